// Fuzz target of one parser of outside data that is not an image, chosen
// when the target is built (HV_FUZZ_PARSER): the archive codecs (LZ and
// Huffman streams, each also into outputs of exactly its size and one byte
// less), the LZ packer on data the input describes, archive images opened from memory, JSON, profile files, the
// tokenizer, font data file images, text conversion with a length, and the
// text reading of file handles (code detection, characters, lines, scans).
#include "HvArchive_.h"
#include "HvChar.h"
#include "HvFileHandle.h"
#include "HvFontDataFile.h"
#include "HvJson.h"
#include "HvProfile.h"
#include "Public/HarvoFile.h"
#include "Public/HarvoTextParser.h"
#include "HvTestPlainLZ.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace Harvo;

namespace {

constexpr uint64_t FUZZ_OUTPUT_BYTES = 1 << 20;

// A bounded unpacker into a large output, then, for what fits a small bound,
// into outputs of exactly the unpacked size and one byte less: the exact one
// must take it all and give the same size, the short one must refuse, and a
// write past either is caught at once.
constexpr int64_t FUZZ_EXACT_BYTES = 1 << 16;

void DecodeBounded(int64_t (*decode)(const void*, uint64_t, void*, uint64_t), const uint8_t* data, size_t size)
{
    std::vector<uint8_t> out(FUZZ_OUTPUT_BYTES);
    int64_t whole = decode(data, size, out.data(), out.size());
    if (whole < 0 || whole > FUZZ_EXACT_BYTES) return;
    std::vector<uint8_t> exact(static_cast<size_t>(whole));
    if (decode(data, size, exact.data(), exact.size()) != whole) __builtin_trap();
    if (whole == 0) return;
    std::vector<uint8_t> shorter(static_cast<size_t>(whole - 1));
    if (decode(data, size, shorter.data(), shorter.size()) >= 0) __builtin_trap();
}

void DecodeLZ(const uint8_t* data, size_t size)
{
    DecodeBounded(Archive_DecodeLZBounded, data, size);
}

void DecodeHuffman(const uint8_t* data, size_t size)
{
    DecodeBounded(Archive_DecodeHuffmanBounded, data, size);
}

// The data an LZ packer input describes: bytes below 0xF0 stand for
// themselves; 0xF0-0xF7 v n append a run of v, (n + 1) << (op & 7) bytes
// long; 0xF8-0xFF d0 d1 n append n + 4 bytes copied from d + 1 back (d from
// the two bytes, op & 7 adding 0-7 times 65536), as far as there is data.
// So short inputs reach long runs, far repeats and the window's edges.
constexpr size_t FUZZ_PACK_BYTES = 1 << 19;

std::vector<uint8_t> PackerInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> in;
    for (size_t i = 0; i < size && in.size() < FUZZ_PACK_BYTES; i++) {
        uint8_t op = data[i];
        if (op < 0xF0 || i + 2 >= size) {
            in.push_back(op);
        } else if (op < 0xF8) {
            size_t n = (size_t(data[i + 2]) + 1) << (op & 7);
            in.insert(in.end(), std::min(n, FUZZ_PACK_BYTES - in.size()), data[i + 1]);
            i += 2;
        } else if (i + 3 < size) {
            size_t back = ((size_t(op & 7) << 16) | data[i + 1] | (size_t(data[i + 2]) << 8)) + 1;
            size_t n = size_t(data[i + 3]) + 4;
            for (size_t k = 0; k < n && back <= in.size() && in.size() < FUZZ_PACK_BYTES; k++) {
                in.push_back(in[in.size() - back]);
            }
            i += 3;
        }
    }
    return in;
}

// Packs the described data: the size asked with a null output is the size
// written, within the bound a caller sizes its buffer by; the stream unpacks
// to the data; a small input packs to the plain search's very bytes.
constexpr size_t FUZZ_PLAIN_PACK_BYTES = 4096;

void PackLZ(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> in = PackerInput(data, size);
    uint32_t n = uint32_t(in.size());
    std::vector<uint8_t> packed(size_t(n) + n / 256 + 9);
    uint32_t asked = Archive_EncodeLZ(in.data(), n, nullptr);
    uint32_t written = Archive_EncodeLZ(in.data(), n, packed.data());
    if (written != asked || written > packed.size() || written < 9) __builtin_trap();
    std::vector<uint8_t> out(n);
    if (Archive_DecodeLZBounded(packed.data(), written, out.data(), out.size()) != int64_t(n) || out != in) {
        __builtin_trap();
    }
    if (n > FUZZ_PLAIN_PACK_BYTES) return;
    packed.resize(written);
    if (packed != PlainEncode(in)) __builtin_trap();
}

// Opens the archive image, lists its root and reads every file found.
void OpenArchive(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> image(data, data + size);
    ARCHIVE_READER reader;
    Archive_InitRecord(&reader);
    if (Archive_OpenFromMemory(&reader, image.data(), static_cast<int>(image.size()), 0, 0, nullptr, nullptr) != 0) {
        return;
    }
    // Patterns and names go to the reader in the archive's own character code.
    char pattern[16] = {};
    CharCode_ConvertString("*", -1, CHAR_CODE_UTF8, pattern, sizeof(pattern), reader.NameCodePage);
    FILE_FIND_INFO_W info;
    ARCHIVE_SEARCH* search = Archive_FindFirst(&reader, pattern, &info);
    if (search != reinterpret_cast<ARCHIVE_SEARCH*>(intptr_t(-1))) {
        int files = 0;
        do {
            char name[512] = {};
            CharCode_ConvertString(info.Name, -1, CharCode_GetWCharCode(), name, sizeof(name), reader.NameCodePage);
            ARCHIVE_FILE_STREAM file;
            if (ArchiveFile_Open(&file, &reader, name, 0) == 0) {
                uint8_t buffer[4096];
                while (ArchiveFile_Read(&file, buffer, sizeof(buffer)) > 0 && !ArchiveFile_Eof(&file)) {
                }
                ArchiveFile_Close(&file);
            }
        } while (++files < 64 && Archive_FindNext(search, &info) == 0);
        Archive_FindClose(search);
    }
    Archive_Close(&reader);
}

void ParseJson(const uint8_t* data, size_t size)
{
    JSON_DOCUMENT document;
    memset(&document, 0, sizeof(document));
    Json_Parse(&document, data, size);
    Json_Release(&document);
}

// The first text line names the section and the key; the rest is the file.
void ReadProfile(const uint8_t* data, size_t size)
{
    char buffer[256];
    ReadIniStringFromMemory("Section", "Key", "none", buffer, sizeof(buffer), data, size, 65001);
    ReadIniIntFromMemory("Section", "Number", -1, data, size, 932);
}

void Tokenize(const uint8_t* data, size_t size)
{
    std::vector<char> text(data, data + size);
    text.push_back(0);
    K_TextParserT<char> parser;
    if (!parser.SetMemory(text.data(), static_cast<int>(size))) return;
    parser.SetCommentEnable(true);
    char token[TEXT_PARSER_TOKEN_UNITS];
    for (int i = 0; i < 4096 && parser.GetToken(token, false); i++) {
        if (token[0] == '{') parser.SkipBlock("{", "}");
    }
    parser.Rewind();
    int value = 0;
    float real = 0;
    while (parser.GetInt(&value) || parser.GetFloat(&real) || parser.SkipLine()) {
    }
}

// Reads the image and every glyph image it holds, as drawing would.
void ReadFontImage(const uint8_t* data, size_t size)
{
    FONT_HANDLE_RECORD* font = static_cast<FONT_HANDLE_RECORD*>(calloc(1, sizeof(FONT_HANDLE_RECORD)));
    if (font == nullptr) return;
    if (FontData_ReadImage(font, data, static_cast<uint32_t>(size), data[size - 1] & 1) == 0) {
        volatile uint8_t sum = 0;
        for (uint32_t code = 0; code < 0x10000; code++) {
            const uint8_t* entry = Font_FindDataGlyph(font, code, 0);
            if (entry == nullptr) continue;
            FONT_DATA_GLYPH g = FontData_ReadGlyph(entry);
            const uint8_t* image = g.Width == 0 || g.Height == 0 ? nullptr : FontData_GlyphImage(font, g);
            if (image == nullptr) continue;
            for (uint64_t i = 0; i < static_cast<uint64_t>(g.Pitch) * g.Height; i++) sum = sum + image[i];
        }
    }
    free(font->FontDataBlock);
    free(font);
}

// The header part of a font data image comes LZ-packed; so that mutations
// reach its fields, the input holds it unpacked after the 24-byte head and
// a 4-byte length, and is packed here before the image is read.
void ReadFontData(const uint8_t* data, size_t size)
{
    if (size < FONT_DATA_HEAD_SIZE + 4 || size > FUZZ_OUTPUT_BYTES) return;
    uint32_t part = FontData_ReadU32(data + FONT_DATA_HEAD_SIZE);
    const uint8_t* unpacked = data + FONT_DATA_HEAD_SIZE + 4;
    size_t rest = size - FONT_DATA_HEAD_SIZE - 4;
    if (part > rest) part = static_cast<uint32_t>(rest);
    uint32_t packed = Archive_EncodeLZ(unpacked, part, nullptr);
    if (packed == 0) return;
    std::vector<uint8_t> image(FONT_DATA_HEAD_SIZE + packed + rest - part);
    memcpy(image.data(), data, FONT_DATA_HEAD_SIZE);
    Archive_EncodeLZ(unpacked, part, image.data() + FONT_DATA_HEAD_SIZE);
    memcpy(image.data() + FONT_DATA_HEAD_SIZE + packed, unpacked + part, rest - part);
    // The image offset counts from the start of the file as written.
    uint32_t imageOffset = FontData_ReadU32(data + 8) + FONT_DATA_HEAD_SIZE + packed;
    for (int i = 0; i < 4; i++) image[8 + i] = static_cast<uint8_t>(imageOffset >> (8 * i));
    ReadFontImage(image.data(), image.size());
}

// The first byte picks the source and destination codes; the rest is the text,
// converted with its length in units and no terminator after it.
void ConvertText(const uint8_t* data, size_t size)
{
    static const int codes[] = {CHAR_CODE_CP932,   CHAR_CODE_CP936,  CHAR_CODE_CP949,   CHAR_CODE_CP950,
                                CHAR_CODE_CP1252,  CHAR_CODE_UTF16LE, CHAR_CODE_UTF16BE, CHAR_CODE_UTF8,
                                CHAR_CODE_LATIN9,  CHAR_CODE_LATIN1, CHAR_CODE_UTF32LE, CHAR_CODE_UTF32BE};
    const int count = static_cast<int>(sizeof(codes) / sizeof(codes[0]));
    if (size < 1) return;
    int from = codes[(data[0] & 15) % count], to = codes[(data[0] >> 4) % count];
    int units = static_cast<int>((size - 1) / CharCode_GetUnitSize(from));
    std::vector<uint8_t> out(4096);
    CharCode_ConvertString(data + 1, units, from, out.data(), out.size(), to);
    CharCode_ConvertString(data + 1, units, from, nullptr, 0, to);
}

// The 16-bit form of the scan, over 16-bit units without detection.
int ScanUnits(int handle, const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = File_ScanStreamW(File_GetHandle(handle, 0), format, args);
    va_end(args);
    return result;
}

// A file handle over the text after the first byte: its low bits pick the
// text code (or detection), and each step reads a character, a line into a
// buffer of a size the step picks, or scans with one of a set of formats
// (one of them in the 16-bit form), each into buffers of exactly its widths.
void ReadFileText(const uint8_t* data, size_t size)
{
    static const int codes[] = {0, CHAR_CODE_CP932, CHAR_CODE_UTF8, CHAR_CODE_UTF16LE, CHAR_CODE_UTF16BE,
                                CHAR_CODE_UTF32LE, CHAR_CODE_CP1252, CHAR_CODE_CP936};
    static const int lineBytes[] = {1, 2, 3, 16, 300};
    if (size < 1) return;
    int handle = OpenMemoryToHandle(data + 1, size - 1);
    if (handle < 0) return;
    SetFileHandleCharCode(handle, codes[data[0] % 8]);
    std::vector<char> line;
    int number = 0;
    double real = 0;
    unsigned hex = 0;
    char word[8] = {}, chars[3] = {}, set[6] = {};
    wchar_t units[4] = {}, unit[1] = {}, pair[3] = {};
    for (int step = data[0] >> 3; step < 96 && IsFileHandleAtEnd(handle) == 0; step += 5) {
        switch (step % 8) {
        case 0: GetFileHandleChar(handle); break;
        case 1:
            line.assign(static_cast<size_t>(lineBytes[step % 5]), 0);
            GetFileHandleLine(line.data(), static_cast<int>(line.size()), handle);
            break;
        case 2: ScanFileHandle(handle, "%d %lf", &number, &real); break;
        case 3: ScanFileHandle(handle, "%7s %3c", word, chars); break;
        case 4: ScanFileHandle(handle, "%5[^,],%x", set, &hex); break;
        case 5: ScanFileHandle(handle, "%i%n %*s", &number, &number); break;
        case 6: ScanFileHandle(handle, "%2[a-z0-9]%o", chars, &hex); break;
        default: ScanUnits(handle, L"%3s %c%2[a-z\xD83D\xDE00]%d", units, unit, pair, &number); break;
        }
    }
    CloseFileHandle(handle);
}

void (*const PARSERS[])(const uint8_t*, size_t) = {DecodeLZ,    DecodeHuffman, OpenArchive,  ParseJson,
                                                   ReadProfile, Tokenize,      ReadFontData, ConvertText,
                                                   ReadFileText, PackLZ};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // File handles over memory come from the handle manager.
    return File_RegisterHandleType() < 0 ? -1 : 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PARSERS[HV_FUZZ_PARSER](data, size);
    return 0;
}
