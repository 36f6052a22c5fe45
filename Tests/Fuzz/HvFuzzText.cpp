// Fuzz target of one parser of outside data that is not an image, chosen
// when the target is built (HV_FUZZ_PARSER): the archive codecs (LZ and
// Huffman streams), archive images opened from memory, JSON, profile files
// and the tokenizer.
#include "HvArchive_.h"
#include "HvJson.h"
#include "HvProfile.h"
#include "HvTokenizer.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace Harvo;

namespace {

constexpr uint64_t FUZZ_OUTPUT_BYTES = 1 << 20;

void DecodeLZ(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> out(FUZZ_OUTPUT_BYTES);
    Archive_DecodeLZBounded(data, size, out.data(), out.size());
}

void DecodeHuffman(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> out(FUZZ_OUTPUT_BYTES);
    Archive_DecodeHuffmanBounded(data, size, out.data(), out.size());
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
    FILE_FIND_INFO_W info;
    ARCHIVE_SEARCH* search = Archive_FindFirst(&reader, "*", &info);
    if (search != nullptr) {
        int files = 0;
        do {
            char name[512];
            size_t i = 0;
            for (; info.Name[i] != 0 && i < sizeof(name) - 1; i++) name[i] = static_cast<char>(info.Name[i]);
            name[i] = 0;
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

void (*const PARSERS[])(const uint8_t*, size_t) = {DecodeLZ, DecodeHuffman, OpenArchive, ParseJson, ReadProfile,
                                                   Tokenize};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PARSERS[HV_FUZZ_PARSER](data, size);
    return 0;
}
