// Font data files ("FNTF"): creates font handles from a file or its image in
// memory (read by HvFontDataFile.cpp), hands a glyph's image to the cache
// writer, and writes such files from a font.
// Calls: HvArchiveLZ, HvASyncLoad, HvFile, HvFont, HvFontCache, HvFontDataFile,
// HvFontQuery, HvHandle, HvSystem, Windows/HvFontWin, Windows/HvWindow.
#include "HvFontDataFile.h"

#include "HvASyncLoad.h"
#include "HvArchive_.h"
#include "HvChar.h"
#include "HvFile.h"
#include "HvLog.h"
#include "HvMemory.h"
#include "HvString.h"
#include "HvSystem.h"
#include "HvWindow.h"

#include <cstring>
#include <string>
#include <vector>

namespace Harvo {

namespace {

// The reads must follow the order in which the pack function of Font_CreateFromDataImageHandle
// writes: settings, handle, image pointer, size, edge size. Each read starts where the one before
// it ended, so the two lists have to change together.
void CreateFromDataAsync(ASYNC_LOAD_REQUEST* request)
{
    const uint8_t* area = AsyncLoad_GetParameters(request);
    int cursor = 0;
    FONT_CREATE_PARAM param;
    int handle = Font_ReadRequestHead(area, &cursor, &param);
    const void* image = AsyncLoad_GetPointer(area, &cursor);
    int imageSize = AsyncLoad_GetInt(area, &cursor);
    int edgeSize = AsyncLoad_GetInt(area, &cursor);
    Handle_EndPendingAsyncLoad(handle, Font_CreateFromDataImage(&param, handle, image, imageSize, edgeSize, 1));
}

int LoadDataFileBody(const FONT_CREATE_PARAM* param, int handle, const wchar_t* path, int edgeSize, int onLoader);

// Mirrors the pack function in CreateFontHandleFromDataFileW: settings, handle, path, edge size.
// The file is opened only here, so an open error shows up after the caller has already been given
// the handle.
void LoadDataFileAsync(ASYNC_LOAD_REQUEST* request)
{
    const uint8_t* area = AsyncLoad_GetParameters(request);
    int cursor = 0;
    FONT_CREATE_PARAM param;
    int handle = Font_ReadRequestHead(area, &cursor, &param);
    const wchar_t* path = AsyncLoad_GetStringW(area, &cursor);
    int edgeSize = AsyncLoad_GetInt(area, &cursor);
    Handle_EndPendingAsyncLoad(handle, LoadDataFileBody(&param, handle, path, edgeSize, 1));
}

// A new font handle (reusing the wanted value) whose body runs now, or on a
// loader when async is set: then the handle comes back at once, pending.
template <typename PACK, typename BODY>
int MakeDataFontHandle(int wanted, int async, ASYNC_LOAD_CALLBACK callback, PACK pack, BODY body)
{
    Window_WaitWhileInactive();
    int handle = Handle_Create(HANDLE_TYPE_FONT, 0, wanted);
    if (handle < 0) return -1;
    if (async) {
        auto packHandle = [&](uint8_t* area, int* cursor) { pack(handle, area, cursor); };
        if (Handle_QueueAsyncRequest(handle, callback, packHandle) == 0) return handle;
        // Nothing was queued, so no loader will finish this handle; it is deleted and the caller
        // gets -1.
        Handle_Delete(handle);
        return -1;
    }
    // A failed body can leave a half-filled record, so the handle goes too: the caller gets either
    // a finished font or -1.
    if (body(handle) < 0) {
        Handle_Delete(handle);
        return -1;
    }
    return handle;
}

} // namespace

// Reads a whole file through the file source, logging the given message with the path when it cannot
// be opened or held; null then. The caller frees the block.
uint8_t* Font_ReadWholeFile(const wchar_t* path, const wchar_t* logPath, int* size, const wchar_t* openError,
                            const wchar_t* memoryError)
{
    uintptr_t stream = File_SourceOpen(path, 0, 1, 0);
    if (stream == 0) {
        Log_AddFormatW(openError, logPath);
        return nullptr;
    }
    File_SourceSeek(stream, 0, SEEK_END);
    int64_t length = File_SourceTell(stream);
    File_SourceSeek(stream, 0, SEEK_SET);
    // Lengths of 0 and of 0x7FFFFFFF or more leave data null without an allocation, so they are
    // logged with the memory message too. The upper bound keeps the size within the int handed
    // back.
    uint8_t* data = length > 0 && length < 0x7FFFFFFF
        ? static_cast<uint8_t*>(Memory_Alloc(static_cast<size_t>(length), HV_HERE))
        : nullptr;
    if (data == nullptr) {
        Log_AddFormatW(memoryError, logPath);
        File_SourceClose(stream);
        return nullptr;
    }
    // The size reported is what was read, which can be less than the block allocated. A read of 0
    // bytes still returns a block, and Font_CreateFromDataImage then turns the size away.
    size_t read = File_SourceRead(data, 1, static_cast<size_t>(length), stream);
    File_SourceClose(stream);
    *size = static_cast<int>(read);
    return data;
}

int Font_CreateFromDataImage(const FONT_CREATE_PARAM* param, int handle, const void* image, int size, int edgeSize,
                             int onLoader)
{
    FONT_HANDLE_RECORD* font = reinterpret_cast<FONT_HANDLE_RECORD*>(Handle_GetDataNoLock(handle));
    if (font == nullptr || image == nullptr || size <= 0) return -1;
    if (edgeSize < 0) edgeSize = 0;
    if (FontData_ReadImage(font, static_cast<const uint8_t*>(image), static_cast<uint32_t>(size), edgeSize) < 0) {
        // The reader may already have stored its block in the record. KerningPairs points into
        // that block, so both pointers are cleared together; otherwise the record would keep an
        // address in freed memory.
        Memory_Free(font->FontDataBlock);
        font->FontDataBlock = nullptr;
        font->KerningPairs = nullptr;
        return -1;
    }
    font->EdgeSize = edgeSize;
    font->CharSpacing = 0;
    font->LineSpacingSet = 0;
    font->LineSpacing = 0;
    font->CharCodeFormat = -1;
    font->DeleteFlagPointer = nullptr;
    // The file holds the name as UTF-16LE, while FontName uses the current wide character code, so
    // it is converted and not just copied. The narrow name is then made from the wide one, which
    // must be complete by then.
    CharCode_ConvertString(font->FontDataHeader + FONT_DATA_NAME_OFFSET, -1, CHAR_CODE_UTF16LE, font->FontName,
                           sizeof(font->FontName), CharCode_GetWCharCode());
    font->FontName[FONT_NAME_UNITS - 1] = 0;
    CharCode_ConvertString(font->FontName, -1, CharCode_GetWCharCode(), font->FontNameNarrow,
                           sizeof(font->FontNameNarrow), CharCode_GetCharCode());
    if (Font_MakeEdgeBrush(font) < 0) return -1;
    // The first call reports failure by anything but 0, the second by a negative value. If either
    // fails, both the platform font and the data block are given up.
    if (Font_Platform_CreateGdiFont(param, font, 0) != 0 || CreateFontToHandle(param, font, onLoader) < 0) {
        Font_Platform_ReleaseGdiFont(font);
        Memory_Free(font->FontDataBlock);
        font->FontDataBlock = nullptr;
        font->KerningPairs = nullptr;
        return -1;
    }
    return 0;
}

int Font_CreateFromDataImageHandle(const FONT_CREATE_PARAM* param, const void* image, int size, int edgeSize,
                                   int wanted, int async)
{
    auto pack = [&](int handle, uint8_t* area, int* cursor) {
        AsyncLoad_PutBlock(area, cursor, param, sizeof(*param));
        AsyncLoad_PutInt(area, cursor, handle);
        // Only the address is queued, not the bytes: with an asynchronous load the caller must
        // keep the image in memory until the load has ended. A direct load is finished with it on
        // return, as the reader copies the file.
        AsyncLoad_PutPointer(area, cursor, image);
        AsyncLoad_PutInt(area, cursor, size);
        AsyncLoad_PutInt(area, cursor, edgeSize);
    };
    auto body = [&](int handle) { return Font_CreateFromDataImage(param, handle, image, size, edgeSize, 0); };
    return MakeDataFontHandle(wanted, async, CreateFromDataAsync, pack, body);
}

namespace {

// Reads the file and makes the font from its image; the reader keeps its own copy.
int LoadDataFileBody(const FONT_CREATE_PARAM* param, int handle, const wchar_t* path, int edgeSize, int onLoader)
{
    int size = 0;
    uint8_t* data = Font_ReadWholeFile(path, path, &size, L"Font Data File Open Error : %s",
                                       L"Font Data File Load : Memory Alloc Error : %s");
    if (data == nullptr) return -1;
    int result = Font_CreateFromDataImage(param, handle, data, size, edgeSize, onLoader);
    Memory_Free(data);
    return result;
}

} // namespace

int Font_WriteDataGlyph(FONT_HANDLE_RECORD* font, FONT_GLYPH_ENTRY* entry, const uint8_t* glyph, int mark)
{
    FONT_DATA_GLYPH g = FontData_ReadGlyph(glyph);
    // An empty glyph keeps the offsets its record gives; nothing of its image (never checked) is read.
    bool empty = g.Width == 0 || g.Height == 0;
    const uint8_t* image = empty ? font->FontDataImages : FontData_GlyphImage(font, g);
    if (!empty && image == nullptr) return -1;
    // The image can lie in the font's single work area, which the next packed glyph overwrites, so
    // its pixels have to be used up in this call.
    Font_WriteCacheGlyph(font, entry, g.Code, 0, 0, font->FontDataImageType, image, g.Width, g.Height,
                         static_cast<int>(g.Pitch), g.OffsetX, g.OffsetY, g.Advance, mark);
    return 0;
}

// ---------------------------------------------------------------------------
// Public loaders.

int CreateFontHandleFromDataMemory(const void* image, int size, int edgeSize)
{
    FONT_CREATE_PARAM param;
    Font_InitCreateParam(&param);
    return Font_CreateFromDataImageHandle(&param, image, size, edgeSize, -1, System_GetAsyncLoadFlag());
}

// The file is read on a loader when the asynchronous switch is on; its path travels in the request.
int CreateFontHandleFromDataFileW(const wchar_t* path, int edgeSize)
{
    if (path == nullptr) return -1;
    FONT_CREATE_PARAM param;
    Font_InitCreateParam(&param);
    auto pack = [&](int handle, uint8_t* area, int* cursor) {
        AsyncLoad_PutBlock(area, cursor, &param, sizeof(param));
        AsyncLoad_PutInt(area, cursor, handle);
        AsyncLoad_PutStringW(area, cursor, path);
        AsyncLoad_PutInt(area, cursor, edgeSize);
    };
    auto body = [&](int handle) { return LoadDataFileBody(&param, handle, path, edgeSize, 0); };
    return MakeDataFontHandle(-1, System_GetAsyncLoadFlag(), LoadDataFileAsync, pack, body);
}

int CreateFontHandleFromDataFileLen(const char* path, size_t length, int edgeSize)
{
    if (path == nullptr) return -1;
    wchar_t stack[512];
    wchar_t* heap = nullptr;
    if (Font_ConvertToWide(path, static_cast<int>(length), CharCode_GetCharCode(), stack, 512, &heap) < 0) return -1;
    int result = CreateFontHandleFromDataFileW(heap != nullptr ? heap : stack, edgeSize);
    // The converted path is released as soon as the handle is made, even if the load is still
    // pending. This relies on the request carrying the path itself and not the address of this
    // buffer.
    Memory_Free(heap);
    return result;
}

int CreateFontHandleFromDataFile(const char* path, int edgeSize)
{
    if (path == nullptr) return -1;
    return CreateFontHandleFromDataFileLen(path, static_cast<size_t>(CharCode_StrLength(CharCode_GetCharCode(), path)),
                                           edgeSize);
}

// ---------------------------------------------------------------------------
// The writer.

namespace {

// 0x2000000 bytes is 32 MiB. The image block starts at this size and gains at least as much
// whenever it grows, so reallocation stays rare.
const uint32_t WRITER_IMAGE_BLOCK = 0x2000000;
const uint32_t WRITER_GLYPH_SLACK = 0x8000;
// Serves both as the source font's cache size and as the number of glyphs requested at once. With
// a batch larger than the cache, glyphs could be pushed out before they are written.
const int WRITER_BATCH = 16;

// Working memory of one write, owned by WriteFontData and released through FreeWriter. WriteGlyph
// may replace Images and Glyph as it goes, so places in the image block are kept as offsets and
// not as pointers.
struct WRITER_BUFFERS {
    uint8_t* Header;
    uint8_t* Images;
    uint32_t ImageCapacity;
    uint8_t* Glyph;
    uint32_t GlyphCapacity;
};

// Low byte first, whatever the byte order of the machine: 0x1234 becomes 34 12. Bits above the
// lowest 16 are dropped.
void PutU16(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void PutU32(uint8_t* p, uint32_t v)
{
    PutU16(p, v & 0xFFFF);
    PutU16(p + 2, v >> 16);
}

void FreeWriter(WRITER_BUFFERS& b)
{
    Memory_Free(b.Header);
    Memory_Free(b.Images);
    Memory_Free(b.Glyph);
}

// The characters to write as code points: the list decoded in the font's code, first occurrences only.
std::vector<uint32_t> WriterCharacters(const char* list, int code)
{
    std::vector<uint32_t> out;
    // No list means the codes from 1 to 0xFFFF; those without a glyph are dropped later by
    // WriteFontData. Characters above 0xFFFF get in only through a list. An empty list is not the
    // same as null and gives no characters.
    if (list == nullptr) {
        for (uint32_t c = 1; c <= 0xFFFF; c++) out.push_back(c);
        return out;
    }
    for (const char* p = list; *p != 0;) {
        int bytes = 0;
        uint32_t value = CharCode_DecodeChar(p, code, &bytes);
        if (bytes <= 0 || value == 0) break;
        p += bytes;
        uint32_t point = CharCode_ConvertChar(value, code, CHAR_CODE_UTF32LE);
        bool seen = false;
        for (uint32_t c : out) seen = seen || c == point;
        if (!seen) out.push_back(point);
    }
    return out;
}

// One glyph's pixels from the cache image at its cell, in the file's image kind.
void ConvertGlyph(const FONT_HANDLE_RECORD* font, const FONT_GLYPH_ENTRY* glyph, int kind, uint32_t pitch, uint8_t* out)
{
    const BASEIMAGE& image = font->CacheImage;
    const COLOR_FORMAT_DESC& f = image.ColorData;
    int cell = font->Settings.CellSize;
    // The image starts one pixel in from the left and top of its cell: with a cell size of 20,
    // column 2 begins at pixel 41.
    int left = glyph->SlotColumn * cell + 1, top = glyph->SlotRow * cell + 1;
    // The 1-bit and 4-bit cases only OR bits in, so the lines must start at zero.
    memset(out, 0, static_cast<size_t>(pitch) * glyph->Height);
    for (int y = 0; y < glyph->Height; y++) {
        const uint8_t* row = static_cast<const uint8_t*>(image.GraphData) + (top + y) * image.Pitch;
        for (int x = 0; x < glyph->Width; x++) {
            const uint8_t* p = row + (left + x) * f.PixelByte;
            uint32_t pixel =
                f.PixelByte == 2 ? *reinterpret_cast<const uint16_t*>(p) : *reinterpret_cast<const uint32_t*>(p);
            uint32_t alpha = (pixel & f.AlphaMask) >> f.AlphaShift;
            uint8_t* line = out + y * pitch;
            // The leftmost pixel takes the highest bit: x = 10 sets 0x20 in byte 1. Any alpha
            // above 0 counts as set.
            if (kind == 0 && alpha != 0) line[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
            // Keeps the top four alpha bits, with even pixels in the high half of the byte. An
            // 8-bit alpha of 0xC8 becomes 0xC, and at x = 3 it lands in the low half of byte 1.
            if (kind == 1) line[x >> 1] |= static_cast<uint8_t>((alpha >> (f.AlphaWidth - 4)) << ((x & 1) ? 0 : 4));
            if (kind == 2) line[x] = static_cast<uint8_t>(alpha >> (f.AlphaWidth - 8));
        }
    }
}

// Adds one glyph's entry and image; 0, or -1 after logging.
int WriteGlyph(const FONT_HANDLE_RECORD* font, const FONT_GLYPH_ENTRY* glyph, int kind, WRITER_BUFFERS& b,
               uint8_t* entries, uint32_t* count, uint32_t* position, uint32_t* largest)
{
    uint32_t pitch = FontData_BytesPerLine(kind == 0 ? 0 : kind == 1 ? 4 : 8, glyph->Width);
    uint32_t size = pitch * glyph->Height;
    if (b.GlyphCapacity < size) {
        Memory_Free(b.Glyph);
        b.GlyphCapacity = size + WRITER_GLYPH_SLACK;
        b.Glyph = static_cast<uint8_t*>(Memory_Alloc(b.GlyphCapacity, HV_HERE));
        if (b.Glyph == nullptr) {
            Log_AddTextW(L"フォントデータ画像一時記憶用メモリの確保に失敗しました\n");
            return -1;
        }
    }
    ConvertGlyph(font, glyph, kind, pitch, b.Glyph);
    // The packer writes straight into the image block before it is known whether packing pays, so
    // room for twice the raw size plus a stream header is secured first: 2000 bytes and the header
    // for a glyph of 1000.
    if (b.ImageCapacity - *position < 2 * size + ARCHIVE_LZ_HEADER_SIZE) {
        uint32_t capacity = b.ImageCapacity + 2 * size + WRITER_IMAGE_BLOCK;
        uint8_t* grown = static_cast<uint8_t*>(Memory_Realloc(b.Images, capacity, HV_HERE));
        if (grown == nullptr) {
            Log_AddTextW(L"フォントデータファイルヘッダ情報一時記憶用メモリの拡張に失敗しました\n");
            return -1;
        }
        b.Images = grown;
        b.ImageCapacity = capacity;
    }
    // Taken only now, because growing the block may have moved it.
    uint8_t* at = b.Images + *position;
    uint32_t stored = size == 0 ? 0 : Archive_EncodeLZ(b.Glyph, size, at);
    // Packing is kept only if it saves space. If 200 bytes pack to 220, the raw pixels are copied
    // over the packed ones and the flag is 0.
    int packed = stored != 0 && stored < size;
    if (!packed) {
        memcpy(at, b.Glyph, size);
        stored = size;
    }
    uint8_t* entry = entries + *count * FONT_DATA_GLYPH_ENTRY_SIZE;
    PutU32(entry, glyph->CodePoint);
    entry[4] = static_cast<uint8_t>(packed);
    PutU16(entry + 6, static_cast<uint16_t>(glyph->DrawOffsetX));
    PutU16(entry + 8, static_cast<uint16_t>(glyph->DrawOffsetY));
    PutU16(entry + 10, static_cast<uint16_t>(glyph->Advance));
    PutU16(entry + 12, glyph->Width);
    PutU16(entry + 14, glyph->Height);
    PutU32(entry + 20, pitch);
    uint32_t offset = *position;
    // Identical images (with identical metrics) are stored once.
    for (uint32_t i = 0; i < *count; i++) {
        const uint8_t* earlier = entries + i * FONT_DATA_GLYPH_ENTRY_SIZE;
        FONT_DATA_GLYPH e = FontData_ReadGlyph(earlier);
        // The 12 bytes from offset 4 hold the packed flag, drawing offsets, advance, width and
        // height. The character code is left out, so different characters can share an image; the
        // pitch need not be compared because it follows from the width.
        if (memcmp(earlier + 4, entry + 4, 12) != 0) continue;
        uint32_t length = e.Packed ? FontData_ReadU32(b.Images + e.ImageOffset + 4) : e.Pitch * e.Height;
        if (length == stored && memcmp(b.Images + e.ImageOffset, at, stored) == 0) {
            offset = e.ImageOffset;
            break;
        }
    }
    PutU32(entry + 16, offset);
    // For a shared image the position stays put, and the next glyph overwrites the copy just made.
    if (offset == *position) *position += stored;
    (*count)++;
    if (size > *largest) *largest = size;
    return 0;
}

// The source font's kerning table behind the glyph entries, already in the file's order.
void WriteKerningPairs(const FONT_KERNING_PAIR* pairs, uint32_t count, uint8_t* out)
{
    for (uint32_t i = 0; i < count; i++, out += FONT_DATA_KERNING_ENTRY_SIZE) {
        PutU32(out, pairs[i].First);
        PutU32(out + 4, pairs[i].Second);
        PutU32(out + 8, static_cast<uint32_t>(pairs[i].Amount));
        PutU32(out + 12, 0);
    }
}

int WriteOut(const wchar_t* path, const uint8_t* head, const uint8_t* packed, uint32_t packedSize,
             const uint8_t* images, uint32_t imageSize)
{
    HANDLE file = File_CreateWriteFile(path);
    if (file == nullptr) {
        Log_AddTextW(L"フォントデータファイルのオープンに失敗しました\n");
        return -1;
    }
    uint64_t written = 0;
    int result = File_WriteData(file, head, FONT_DATA_HEAD_SIZE, &written) |
        File_WriteData(file, packed, packedSize, &written) | File_WriteData(file, images, imageSize, &written);
    File_CloseWriteFile(file);
    return result < 0 ? -1 : 0;
}

// Makes the source font with the writer's cache settings; the handle or -1.
int MakeSourceFont(const char* name, int size, int kind, int thickness, int italic, int charSet)
{
    // The creation settings are shared by the whole font module, so they are changed only around
    // this one call and put back whether or not it succeeds.
    FONT_CREATE_PARAM saved = FontModule.CreateSettings;
    FONT_CREATE_PARAM& s = FontModule.CreateSettings;
    s.NoTextureCache = 0;
    s.CacheCharCount = WRITER_BATCH;
    s.PremultipliedAlpha = 0;
    s.TextureCache16Bit = kind == 0 ? 1 : 0;
    // Kinds 1 and 2 start from the same antialiased font type; ConvertGlyph cuts kind 1 down to
    // four bits.
    int type = kind == 0 ? HV_FONTTYPE_NORMAL : HV_FONTTYPE_ANTIALIASING_8X8;
    int font = CreateFontHandle(name, size, thickness, type, charSet, 0, italic, -1);
    FontModule.CreateSettings = saved;
    return font;
}

// Collects glyph entries and kerning pairs behind the head in one buffer and the images in
// another, then packs all of the first buffer except its head. The file is created only after
// that, so an error while collecting leaves an existing file alone.
int WriteFontData(const wchar_t* path, int source, int kind, const char* list)
{
    FONT_HANDLE_RECORD* font = Font_GetHandleRecord(source);
    if (font == nullptr || !font->UseTextureCache) return -1;
    // A raster font is written with 1 bit per pixel whatever was asked for; the glyph lines and
    // the kind stored in the header both follow the changed value.
    if (font->PlatformData->IsRasterFont) kind = 0;
    int code = GetFontHandleCharCode(source);
    std::vector<uint32_t> characters = WriterCharacters(list, code);
    uint32_t kerning = font->KerningPairs != nullptr ? font->Settings.KerningPairCount : 0;
    size_t headerPart = FONT_DATA_GLYPHS_OFFSET + FONT_DATA_GLYPH_ENTRY_SIZE * characters.size() +
        static_cast<size_t>(FONT_DATA_KERNING_ENTRY_SIZE) * kerning;
    WRITER_BUFFERS b = {};
    // One allocation serves two uses: the first third holds the plain header part, the other two
    // thirds take its packed form. It is zeroed, so fields not set below read as 0 and the name is
    // terminated.
    b.Header = static_cast<uint8_t*>(Memory_AllocZero(headerPart * 3, HV_HERE));
    b.Images = static_cast<uint8_t*>(Memory_AllocZero(WRITER_IMAGE_BLOCK, HV_HERE));
    b.ImageCapacity = WRITER_IMAGE_BLOCK;
    if (b.Header == nullptr || b.Images == nullptr) {
        Log_AddTextW(L"フォントデータファイルヘッダ情報一時記憶用メモリの確保に失敗しました\n");
        FreeWriter(b);
        return -1;
    }
    uint8_t* header = b.Header;
    memcpy(header, "FNTF", 4);
    PutU16(header + 4, 1);
    // The name field ends where the settings begin; its last unit stays the terminator.
    const int nameUnits = (FONT_DATA_SETTINGS_OFFSET - FONT_DATA_NAME_OFFSET) / 2 - 1;
    for (int i = 0; i < nameUnits && font->FontName[i] != 0; i++)
        PutU16(header + FONT_DATA_NAME_OFFSET + i * 2, font->FontName[i]);
    memcpy(header + FONT_DATA_SETTINGS_OFFSET, &font->Settings, sizeof(font->Settings));
    PutU16(header + FONT_DATA_SETTINGS_OFFSET + 14, static_cast<uint32_t>(code));
    PutU32(header + FONT_DATA_KERNING_COUNT_OFFSET, kerning);
    header[FONT_DATA_IMAGE_KIND_OFFSET] = static_cast<uint8_t>(kind);
    uint32_t count = 0, extra = 0, position = 0, largest = 0;
    for (size_t p = 0; p < characters.size(); p++) {
        if (p % WRITER_BATCH == 0) {
            size_t n = characters.size() - p < WRITER_BATCH ? characters.size() - p : WRITER_BATCH;
            std::vector<uint32_t> selectors(n, 0);
            // Each batch is cached and written before the next is requested, since the cache is
            // set up for one batch. 40 characters make batches of 16, 16 and 8.
            Font_CacheGlyphs(static_cast<int>(n), &characters[p], selectors.data(), font, 0);
        }
        // The writer's own new font has no substitute fonts: every glyph found is its own.
        FONT_HANDLE_RECORD* supplier = nullptr;
        int ox = 0, oy = 0;
        const FONT_GLYPH_ENTRY* glyph = Font_LookupGlyph(font, characters[p], 0, &supplier, &ox, &oy, 0);
        // A glyph with no pixels but an advance, such as a space, is kept; one with nothing at all
        // gets no entry.
        if (glyph == nullptr || (glyph->Width == 0 && glyph->Height == 0 && glyph->Advance == 0)) {
            continue;
        }
        if (WriteGlyph(font, glyph, kind, b, header + FONT_DATA_GLYPHS_OFFSET, &count, &position, &largest) < 0) {
            FreeWriter(b);
            return -1;
        }
        // The reader sizes its table for codes from 0x10000 up by this number and refuses a file
        // that has more.
        if (characters[p] >= 0x10000) extra++;
    }
    // The pairs go right behind the last entry really written, because the reader finds them from
    // the glyph count. If 100 characters were asked for and 90 found, they start after entry 90.
    uint8_t* pairs = header + FONT_DATA_GLYPHS_OFFSET + FONT_DATA_GLYPH_ENTRY_SIZE * count;
    WriteKerningPairs(font->KerningPairs, kerning, pairs);
    uint32_t partSize = static_cast<uint32_t>(pairs + FONT_DATA_KERNING_ENTRY_SIZE * kerning - header) -
        FONT_DATA_HEAD_SIZE;
    uint8_t* packed = b.Header + headerPart;
    uint32_t packedSize = Archive_EncodeLZ(header + FONT_DATA_HEAD_SIZE, partSize, packed);
    // These head fields are known only now. They stay outside the packed part because the reader
    // needs them before it unpacks anything; the first tells where the images begin in the file.
    PutU32(header + 8, FONT_DATA_HEAD_SIZE + packedSize);
    PutU32(header + 12, largest);
    PutU32(header + 16, count);
    PutU32(header + 20, extra);
    int result = packedSize == 0 ? -1 : WriteOut(path, header, packed, packedSize, b.Images, position);
    FreeWriter(b);
    return result;
}

} // namespace

int WriteFontDataFile(const char* path, const char* name, int size, int kind, int thickness, int italic, int charSet,
                      const char* list)
{
    if (path == nullptr || kind < 0 || kind > 2) return -1;
    wchar_t stack[512];
    wchar_t* heap = nullptr;
    if (Font_ConvertToWide(path, -1, CharCode_GetCharCode(), stack, 512, &heap) < 0) return -1;
    int source = MakeSourceFont(name, size, kind, thickness, italic, charSet);
    int result = source < 0 ? -1 : WriteFontData(heap != nullptr ? heap : stack, source, kind, list);
    if (source >= 0) DeleteFontHandle(source);
    Memory_Free(heap);
    return result;
}

int WriteFontDataFileLen(const char* path, size_t pathLength, const char* name, size_t nameLength, int size, int kind,
                         int thickness, int italic, int charSet, const char* list, size_t listLength)
{
    // The given text need not end in a zero, so it is copied into strings that do. Null is passed
    // on as null, since a null list asks for the whole range while an empty one asks for nothing.
    std::string p(path != nullptr ? path : "", path != nullptr ? pathLength : 0);
    std::string n(name != nullptr ? name : "", name != nullptr ? nameLength : 0);
    std::string l(list != nullptr ? list : "", list != nullptr ? listLength : 0);
    return WriteFontDataFile(path != nullptr ? p.c_str() : nullptr, name != nullptr ? n.c_str() : nullptr, size, kind,
                             thickness, italic, charSet, list != nullptr ? l.c_str() : nullptr);
}

} // namespace Harvo
