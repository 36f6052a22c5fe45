// Information beside the samples: the side-car loop file ("name_loop.txt"),
// ID3 version 1 and 2.2-2.4 tags (texts and the cover picture) and the
// comments of Ogg Vorbis files. Every parser reads through a bounded cursor
// over bytes held in memory.
// Calls: HvBaseImage, HvBaseImageLoad, HvFile, HvGraphicsGraph,
// HvGraphicsGraphCopy, HvSoundConvertOgg.
#include "HvSound.h"
#include "HvChar.h"
#include "HvCharName.h"
#include "HvFile.h"
#include "HvLog.h"
#include "HvMemory.h"
#include "HvString.h"
#include "Public/HarvoGraph.h"
#include "Public/HarvoImage.h"

#include <cstdio>
#include <cstring>

namespace Harvo {

namespace {

constexpr int LOOP_TEXT_UNITS = 240;
// More bytes than any encoding of a loop text of that many units needs.
constexpr size_t LOOP_TEXT_BYTES = LOOP_TEXT_UNITS * 4;
constexpr size_t ID3V1_BYTES = 128;
// A version 2 tag larger than this (28 bits of size allow 256 MB) is not read into memory.
constexpr uint32_t ID3V2_TAG_MAX = 0x0FFFFFFF;

// ---- Side-car loop file ------------------------------------------------------------------------

// The decimal digits after the next "=" from at; -1 when there are none or nothing follows them.
int ReadLoopValue(const wchar_t* text, int length, int* at, int* value)
{
    int i = *at;
    while (i < length && text[i] != L'=') i++;
    while (i < length && (text[i] < L'0' || text[i] > L'9')) i++;
    if (i >= length) return -1;
    int64_t v = 0;
    while (i < length && text[i] >= L'0' && text[i] <= L'9') {
        v = v * 10 + (text[i] - L'0');
        if (v > INT32_MAX) v = INT32_MAX;
        i++;
    }
    if (i >= length) return -1;
    *value = static_cast<int>(v);
    *at = i;
    return 0;
}

bool StartsWith(const wchar_t* text, int length, int at, const wchar_t* word)
{
    int n = static_cast<int>(String_LengthW(word));
    return at + n <= length && String_CompareUnitsW(text + at, word, n) == 0;
}

int NextL(const wchar_t* text, int length, int at)
{
    while (at < length && text[at] != L'L') at++;
    return at;
}

// The loop-file text as UTF-16 after its byte-order mark; at most 240 units with the terminator.
int DecodeLoopText(const uint8_t* data, size_t size, wchar_t* text)
{
    int code = CHAR_CODE_CP932;
    size_t skip = 0;
    if (size >= 2 && data[0] == 0xFF && data[1] == 0xFE) {
        code = CHAR_CODE_UTF16LE;
        skip = 2;
    } else if (size >= 2 && data[0] == 0xFE && data[1] == 0xFF) {
        code = CHAR_CODE_UTF16BE;
        skip = 2;
    } else if (size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) {
        code = CHAR_CODE_UTF8;
        skip = 3;
    }
    int unit = code == CHAR_CODE_UTF16LE || code == CHAR_CODE_UTF16BE ? 2 : 1;
    size_t bytes = size - skip < LOOP_TEXT_BYTES ? size - skip : LOOP_TEXT_BYTES;
    memset(text, 0, LOOP_TEXT_UNITS * sizeof(wchar_t));
    CharCode_ConvertString(data + skip, static_cast<int>(bytes / unit), code, text, LOOP_TEXT_UNITS * sizeof(wchar_t),
                           CHAR_CODE_UTF16LE);
    text[LOOP_TEXT_UNITS - 1] = 0;
    return static_cast<int>(String_LengthW(text));
}

// ---- ID3 ------------------------------------------------------------------------------------------

// Text in a code into a field, in the application's character code, cut to the field's size.
void StoreText(ID3_FIELD* field, const void* text, int units, int code)
{
    if (field->Buffer == nullptr || field->Size == 0) return;
    CharCode_ConvertString(text, units, code, field->Buffer, field->Size, CharCode_GetCharCode());
}

uint32_t BigEndian(const uint8_t* p, int bytes, int bitsPerByte)
{
    uint32_t v = 0;
    for (int i = 0; i < bytes; i++) v = (v << bitsPerByte) | (p[i] & ((1u << bitsPerByte) - 1));
    return v;
}

void ReadVersion1(const uint8_t* tag, ID3_OUT* out)
{
    static const struct {
        int Field, Offset, Width;
    } layout[] = {{TAG_TITLE, 3, 30}, {TAG_ARTIST, 33, 30}, {TAG_ALBUM, 63, 30}, {TAG_YEAR, 93, 4}, {TAG_COMMENT, 97, 30}};
    for (const auto& f : layout) {
        int width = 0;
        while (width < f.Width && tag[f.Offset + width] != 0) width++;
        StoreText(&out->Fields[f.Field], tag + f.Offset, width, CHAR_CODE_CP932);
    }
}

// Decodes the text at offset by the frame's encoding byte into out (may be
// null); the bytes the text spans, byte-order mark and terminator included.
size_t Sound_ID3DecodeText(const uint8_t* frame, size_t size, ID3_FIELD* out, size_t offset)
{
    if (offset >= size) return 0;
    int encoding = frame[0];
    const uint8_t* text = frame + offset;
    size_t room = size - offset;
    if (encoding == 0 || encoding == 3) {
        size_t n = 0;
        while (n < room && text[n] != 0) n++;
        if (out != nullptr) StoreText(out, text, static_cast<int>(n), encoding == 0 ? CHAR_CODE_LATIN1 : CHAR_CODE_UTF8);
        return n < room ? n + 1 : n;
    }
    if (encoding != 1 && encoding != 2) return 0;
    int code = CHAR_CODE_UTF16BE;
    size_t mark = 0;
    if (encoding == 1 && room >= 2) {
        code = text[0] == 0xFE && text[1] == 0xFF ? CHAR_CODE_UTF16BE : CHAR_CODE_UTF16LE;
        if ((text[0] == 0xFE && text[1] == 0xFF) || (text[0] == 0xFF && text[1] == 0xFE)) mark = 2;
    }
    size_t n = mark;
    while (n + 1 < room && (text[n] != 0 || text[n + 1] != 0)) n += 2;
    if (out != nullptr) StoreText(out, text + mark, static_cast<int>((n - mark) / 2), code);
    return n + 1 < room ? n + 2 : room;
}

// Picture bytes as a graph; only the last picture's graph is kept.
void MakePicture(const uint8_t* image, size_t size, int* picture)
{
    if (picture == nullptr || size == 0 || size > INT32_MAX) return;
    BASEIMAGE color;
    if (BaseImage_LoadFromMem(image, static_cast<int>(size), &color, 0) < 0) return;
    int graph = MakeGraphForBaseImages(&color, nullptr, 1);
    BaseImage_Free(&color);
    if (graph == -1) return;
    if (*picture != -1) DisposeGraph(*picture);
    *picture = graph;
}

const char* const FRAME_NAMES[2][TAG_FIELD_COUNT + 1] = {
    {"TT2", "TP1", "TAL", "TYE", "COM", "TRK", "TCO", "PIC"},
    {"TIT2", "TPE1", "TALB", "TYER", "COMM", "TRCK", "TCON", "APIC"},
};

void ReadFrame(int major, const char* name, const uint8_t* data, size_t size, ID3_OUT* out)
{
    int form = major == 2 ? 0 : 1;
    size_t nameLength = form == 0 ? 3 : 4;
    int which = -1;
    for (int i = 0; i <= TAG_FIELD_COUNT; i++)
        if (memcmp(name, FRAME_NAMES[form][i], nameLength) == 0) which = i;
    if (which < 0 || size == 0) return;
    if (which == TAG_FIELD_COUNT) {
        if (out->Picture == nullptr) return;
        size_t at = 1;
        if (form == 0) {
            at += 3;
        } else {
            while (at < size && data[at] != 0) at++;
            at++;
        }
        at++;
        if (at >= size) return;
        at += Sound_ID3DecodeText(data, size, nullptr, at);
        if (at < size) MakePicture(data + at, size - at, out->Picture);
        return;
    }
    size_t at = 1;
    if (which == TAG_COMMENT) {
        at += 3;
        if (at >= size) return;
        at += Sound_ID3DecodeText(data, size, nullptr, at);
        if (at >= size) return;
    }
    Sound_ID3DecodeText(data, size, &out->Fields[which], at);
}

// The frames of a version 2 tag held in memory; each frame's size is bounded by the tag. Padding
// reads as frames of size 0 and is passed over like any unknown frame.
void ReadVersion2(const uint8_t* tag, size_t size, int major, int flags, ID3_OUT* out)
{
    size_t at = 0;
    if (flags & 0x40) {
        if (size < 4) return;
        uint32_t extended = BigEndian(tag, 4, major == 4 ? 7 : 8);
        at = major == 4 ? (extended > 4 ? extended : 4) : 4 + static_cast<size_t>(extended);
    }
    size_t header = major == 2 ? 6 : 10;
    while (at <= size && size - at >= header) {
        const uint8_t* frame = tag + at;
        uint32_t frameSize = major == 2 ? BigEndian(frame + 3, 3, 8) : BigEndian(frame + 4, 4, major == 4 ? 7 : 8);
        if (frameSize > size - at - header) return;
        ReadFrame(major, reinterpret_cast<const char*>(frame), frame + header, frameSize, out);
        at += header + frameSize;
    }
}

// Reads size bytes at offset of the stream into a new block with two zero bytes after them.
uint8_t* ReadBlock(const DATA_STREAM* stream, int64_t offset, size_t size)
{
    uint8_t* block = static_cast<uint8_t*>(Memory_Alloc(size + 2, HV_HERE));
    if (block == nullptr) return nullptr;
    stream->Ops.Seek(stream->Stream, offset, SEEK_SET);
    size_t read = stream->Ops.Read(block, 1, size, stream->Stream);
    memset(block + read, 0, size + 2 - read);
    return block;
}

} // namespace

// ---- Internal operations ------------------------------------------------------------------------

// The version 1 tag at the end and the version 2 tag at the start of the
// stream into the fields; 0 when either was found, -1 otherwise.
int Sound_ReadID3Tags(const DATA_STREAM* stream, ID3_OUT* out)
{
    stream->Ops.Seek(stream->Stream, 0, SEEK_END);
    int64_t length = stream->Ops.Tell(stream->Stream);
    int found = -1;
    if (length > static_cast<int64_t>(ID3V1_BYTES)) {
        uint8_t tail[ID3V1_BYTES];
        stream->Ops.Seek(stream->Stream, length - static_cast<int64_t>(ID3V1_BYTES), SEEK_SET);
        if (stream->Ops.Read(tail, 1, sizeof(tail), stream->Stream) == sizeof(tail) && memcmp(tail, "TAG", 3) == 0) {
            ReadVersion1(tail, out);
            found = 0;
        }
    }
    uint8_t head[10];
    stream->Ops.Seek(stream->Stream, 0, SEEK_SET);
    if (stream->Ops.Read(head, 1, sizeof(head), stream->Stream) != sizeof(head) || memcmp(head, "ID3", 3) != 0)
        return found;
    // Versions other than 2.2 and 2.4 are read in the layout of 2.3.
    int major = head[3];
    uint32_t size = BigEndian(head + 6, 4, 7);
    // The tag cannot pass the end of the file.
    if (size > ID3V2_TAG_MAX || static_cast<int64_t>(size) > length - 10) size = static_cast<uint32_t>(length > 10 ? length - 10 : 0);
    uint8_t* tag = ReadBlock(stream, 10, size);
    if (tag == nullptr) return -1;
    ReadVersion2(tag, size, major, head[5], out);
    Memory_Free(tag);
    return 0;
}

// The sound path up to its last "." (or all of it), then "_loop.txt"; -1 when it does not fit.
int Sound_MakeLoopTextFileName(const wchar_t* path, wchar_t* out, size_t capacity)
{
    const wchar_t* dot = String_FindLastCharW(path, L'.');
    size_t stem = dot != nullptr ? static_cast<size_t>(dot - path) : String_LengthW(path);
    const wchar_t suffix[] = L"_loop.txt";
    size_t units = capacity / sizeof(wchar_t);
    if (stem + sizeof(suffix) / sizeof(wchar_t) > units) return -1;
    memcpy(out, path, stem * sizeof(wchar_t));
    memcpy(out + stem, suffix, sizeof(suffix));
    return 0;
}

// The loop points of a side-car text held in memory; 0 with start < end, else -1.
int Sound_ParseLoopText(const void* data, size_t size, int* start, int* end)
{
    if (data == nullptr || size <= 2) return -1;
    wchar_t text[LOOP_TEXT_UNITS];
    int length = DecodeLoopText(static_cast<const uint8_t*>(data), size, text);
    int at = NextL(text, length, 0);
    if (!StartsWith(text, length, at, L"LOOPSTART")) return -1;
    at += 9;
    int first = 0, second = 0;
    if (ReadLoopValue(text, length, &at, &first) < 0) return -1;
    at = NextL(text, length, at + 1);
    bool isEnd = StartsWith(text, length, at, L"LOOPEND");
    if (!isEnd && !StartsWith(text, length, at, L"LOOPLENGTH")) return -1;
    at += isEnd ? 7 : 10;
    if (ReadLoopValue(text, length, &at, &second) < 0) return -1;
    int64_t last = isEnd ? second : static_cast<int64_t>(first) + second;
    if (first >= last || last > INT32_MAX) return -1;
    *start = first;
    *end = static_cast<int>(last);
    return 0;
}

int Sound_ReadLoopTextFile(const wchar_t* path, int* start, int* end)
{
    uintptr_t stream = File_SourceOpen(path, 0, 1, 0);
    if (stream == 0) return -1;
    // Enough bytes for the 240 units looked at in any encoding: a text of wide UTF-8 or code page 932
    // characters needs up to three bytes a unit, behind a mark of up to three.
    uint8_t bytes[LOOP_TEXT_BYTES + 3];
    size_t size = File_SourceRead(bytes, 1, sizeof(bytes), stream);
    File_SourceClose(stream);
    return Sound_ParseLoopText(bytes, size, start, end);
}

// ---- Public functions ---------------------------------------------------------------------------

// 0 when an ID3v1 or ID3v2 tag was found; the buffers get the texts in the application's code.
int ReadSoundFileTagsW(const wchar_t* path, char* title, size_t titleSize, char* artist, size_t artistSize,
                       char* album, size_t albumSize, char* year, size_t yearSize, char* comment, size_t commentSize,
                       char* track, size_t trackSize, char* genre, size_t genreSize, int* picture)
{
    if (path == nullptr) return -1;
    uintptr_t stream = File_SourceOpen(path, 0, 1, 0);
    if (stream == 0) return -1;
    if (picture != nullptr) *picture = -1;
    ID3_OUT out{{{title, titleSize},
                 {artist, artistSize},
                 {album, albumSize},
                 {year, yearSize},
                 {comment, commentSize},
                 {track, trackSize},
                 {genre, genreSize}},
                picture};
    DATA_STREAM source{*File_GetFileStreamOps(), stream};
    int result = Sound_ReadID3Tags(&source, &out);
    File_SourceClose(stream);
    return result;
}

int ReadSoundFileTags(const char* path, char* title, size_t titleSize, char* artist, size_t artistSize,
                      char* album, size_t albumSize, char* year, size_t yearSize, char* comment, size_t commentSize,
                      char* track, size_t trackSize, char* genre, size_t genreSize, int* picture)
{
    return CharCode_CallWithWide(path, [&](const wchar_t* w) {
        return ReadSoundFileTagsW(w, title, titleSize, artist, artistSize, album, albumSize, year, yearSize, comment,
                                  commentSize, track, trackSize, genre, genreSize, picture);
    });
}

int ReadSoundFileTagsLen(const char* path, size_t length, char* title, size_t titleSize, char* artist,
                         size_t artistSize, char* album, size_t albumSize, char* year, size_t yearSize, char* comment,
                         size_t commentSize, char* track, size_t trackSize, char* genre, size_t genreSize,
                         int* picture)
{
    return CharCode_CallWithWideLen(path, length, [&](const wchar_t* w) {
        return ReadSoundFileTagsW(w, title, titleSize, artist, artistSize, album, albumSize, year, yearSize, comment,
                                  commentSize, track, trackSize, genre, genreSize, picture);
    });
}

int GetOggCommentW(const wchar_t* path, int index, char* name, int nameSize, char* value, int valueSize)
{
    uintptr_t file = path != nullptr ? File_SourceOpen(path, 0, 1, 0) : 0;
    if (file == 0) {
        Log_AddTextW(L"GetOggComment Sound File Open Error\n");
        return -1;
    }
    DATA_STREAM stream{*File_GetFileStreamOps(), file};
    int result = GetOggComment(&stream, index, name, nameSize, value, valueSize);
    File_SourceClose(file);
    return result;
}

int GetOggCommentFromFile(const char* path, int index, char* name, int nameSize, char* value, int valueSize)
{
    return CharCode_CallWithWide(
        path, [&](const wchar_t* w) { return GetOggCommentW(w, index, name, nameSize, value, valueSize); });
}

int GetOggCommentFromFileLen(const char* path, size_t length, int index, char* name, int nameSize, char* value,
                             int valueSize)
{
    return CharCode_CallWithWideLen(
        path, length, [&](const wchar_t* w) { return GetOggCommentW(w, index, name, nameSize, value, valueSize); });
}

int GetOggCommentNumW(const wchar_t* path)
{
    uintptr_t file = path != nullptr ? File_SourceOpen(path, 0, 1, 0) : 0;
    if (file == 0) {
        Log_AddTextW(L"GetOggCommentNum Sound File Open Error\n");
        return -1;
    }
    DATA_STREAM stream{*File_GetFileStreamOps(), file};
    int result = GetOggCommentNum(&stream);
    File_SourceClose(file);
    return result;
}

int GetOggCommentNumFromFile(const char* path)
{
    return CharCode_CallWithWide(path, [](const wchar_t* w) { return GetOggCommentNumW(w); });
}

int GetOggCommentNumFromFileLen(const char* path, size_t length)
{
    return CharCode_CallWithWideLen(path, length, [](const wchar_t* w) { return GetOggCommentNumW(w); });
}

} // namespace Harvo
