// Build-time packing tool: turns an unpacked shader archive into the text the
// library carries, with the library's own LZ and base-64 codecs, and writes it
// as a C++ source defining one SHADER_ARCHIVE_TEXT. The text is checked by
// decoding it again before it is written.
//
//   HvShaderPack <unpacked archive> <output .cpp> <symbol>
//   HvShaderPack --file-archive <named shader list> <output .cpp> <symbol>
//   HvShaderPack --blocks <entries> <entries per block> <unpacked archive> <output .cpp> <symbol>
//
// The second form turns the named list of HvShaderCompiler --named into a
// file archive of the archive module's format (header block unpacked, no
// key, files stored plain), one file per shader. The third packs the size
// table and then each run of entries per block as LZ streams of their own,
// back to back, so the library unpacks only the blocks whose shaders it makes.
#include "HvArchiveCodec.h"
#include "HvArchiveWriter.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Harvo::Archive_DecodeBase64;
using Harvo::Archive_DecodeLZ;
using Harvo::Archive_EncodeBase64;
using Harvo::Archive_EncodeLZ;

bool readFile(const std::string& path, std::vector<uint8_t>* bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// The named list as a file archive; false when the list is damaged.
bool fileArchive(const std::vector<uint8_t>& list, std::vector<uint8_t>* archive)
{
    std::vector<HarvoArchive::ArchiveInput> inputs;
    size_t at = 0;
    auto u16 = [&](size_t* v) {
        if (list.size() - at < 2) return false;
        *v = list[at] | list[at + 1] << 8;
        at += 2;
        return true;
    };
    while (at < list.size()) {
        size_t nameSize = 0, codeSize = 0;
        HarvoArchive::ArchiveInput input;
        if (!u16(&nameSize) || list.size() - at < nameSize) return false;
        input.Path.assign(list.begin() + at, list.begin() + at + nameSize);
        at += nameSize;
        if (!u16(&codeSize) || list.size() - at < codeSize) return false;
        input.Data.assign(list.begin() + at, list.begin() + at + codeSize);
        at += codeSize;
        inputs.push_back(input);
    }
    HarvoArchive::ArchiveOptions options;
    options.NoKey = true;
    options.HeaderUnpacked = true;
    *archive = HarvoArchive::WriteArchive(inputs, options);
    return true;
}

// Appends the LZ stream of size bytes at data; false when it cannot be made.
bool appendLZ(const uint8_t* data, uint32_t size, std::vector<uint8_t>* packed)
{
    uint32_t packedSize = Archive_EncodeLZ(data, size, nullptr);
    if (packedSize == 0) return false;
    size_t at = packed->size();
    packed->resize(at + packedSize);
    Archive_EncodeLZ(data, size, packed->data() + at);
    return true;
}

// The size table and the code of each block of perBlock entries as streams;
// false when the table does not describe the archive.
bool blockStreams(const std::vector<uint8_t>& data, size_t entries, size_t perBlock, std::vector<uint8_t>* packed)
{
    const size_t table = entries * 2;
    if (entries == 0 || perBlock == 0 || data.size() < table) return false;
    if (!appendLZ(data.data(), static_cast<uint32_t>(table), packed)) return false;
    size_t code = table;
    for (size_t first = 0; first < entries; first += perBlock) {
        size_t bytes = 0;
        for (size_t i = first; i < entries && i < first + perBlock; i++) bytes += data[2 * i] | data[2 * i + 1] << 8;
        if (data.size() - code < bytes || !appendLZ(data.data() + code, static_cast<uint32_t>(bytes), packed)) {
            return false;
        }
        code += bytes;
    }
    return code == data.size();
}

// The concatenated streams unpacked again, for the round trip.
bool unpackStreams(const std::vector<uint8_t>& packed, std::vector<uint8_t>* unpacked)
{
    for (size_t at = 0; at < packed.size();) {
        if (packed.size() - at < Harvo::ARCHIVE_LZ_HEADER_SIZE) return false;
        const uint8_t* stream = packed.data() + at;
        uint32_t size = Archive_DecodeLZ(stream, nullptr);
        uint32_t streamSize = stream[4] | stream[5] << 8 | stream[6] << 16 | static_cast<uint32_t>(stream[7]) << 24;
        if (streamSize < Harvo::ARCHIVE_LZ_HEADER_SIZE || packed.size() - at < streamSize) return false;
        size_t end = unpacked->size();
        unpacked->resize(end + size);
        if (Archive_DecodeLZ(stream, unpacked->data() + end) != size) return false;
        at += streamSize;
    }
    return true;
}

// perBlock 0: one stream of the whole archive.
bool pack(const std::vector<uint8_t>& data, size_t entries, size_t perBlock, std::string* text)
{
    std::vector<uint8_t> packed;
    if (perBlock == 0 ? !appendLZ(data.data(), static_cast<uint32_t>(data.size()), &packed)
                      : !blockStreams(data, entries, perBlock, &packed)) {
        return false;
    }
    const uint32_t packedSize = static_cast<uint32_t>(packed.size());
    uint32_t textSize = Archive_EncodeBase64(packed.data(), packedSize, nullptr);
    text->assign(textSize, '\0');
    Archive_EncodeBase64(packed.data(), packedSize, &(*text)[0]);

    // Round trip: what the library will do at run time.
    std::vector<uint8_t> decoded(Archive_DecodeBase64(text->data(), nullptr));
    Archive_DecodeBase64(text->data(), decoded.data());
    if (decoded != packed) return false;
    std::vector<uint8_t> unpacked;
    return unpackStreams(decoded, &unpacked) && unpacked == data;
}

bool writeSource(const std::string& path, const std::string& symbol, const std::string& text, size_t unpacked)
{
    std::ostringstream out;
    out << "// Generated by HvShaderPack: " << unpacked << " bytes unpacked, " << text.size() << " characters.\n"
        << "#include \"HvShaderArchiveText.h\"\n\nnamespace Harvo {\n\nnamespace {\n\n"
        << "unsigned char ArchiveText[] =\n";
    const size_t line = 100;
    for (size_t i = 0; i < text.size(); i += line) out << "    \"" << text.substr(i, line) << "\"\n";
    out << "    \"\";\n\n} // namespace\n\nSHADER_ARCHIVE_TEXT " << symbol
        << " = {ArchiveText, sizeof(ArchiveText) - 1, 0, 0};\n\n"
        << "} // namespace Harvo\n";
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << out.str();
    return static_cast<bool>(file);
}

} // namespace

int main(int argc, char** argv)
{
    const bool files = argc == 5 && std::strcmp(argv[1], "--file-archive") == 0;
    const bool blocks = argc == 7 && std::strcmp(argv[1], "--blocks") == 0;
    if (argc != 4 && !files && !blocks) {
        std::cerr << "usage: HvShaderPack [--file-archive | --blocks <entries> <per block>] <input> <output .cpp> "
                     "<symbol>\n";
        return 2;
    }
    const int skip = files ? 1 : blocks ? 3 : 0;
    const size_t entries = blocks ? std::strtoul(argv[2], nullptr, 10) : 0;
    const size_t perBlock = blocks ? std::strtoul(argv[3], nullptr, 10) : 0;
    if (blocks && (entries == 0 || perBlock == 0)) {
        std::cerr << "--blocks needs two counts above zero\n";
        return 2;
    }
    const char* input = argv[1 + skip];
    const char* output = argv[2 + skip];
    const char* symbol = argv[3 + skip];
    std::vector<uint8_t> data;
    if (!readFile(input, &data) || (!files && data.empty())) {
        std::cerr << input << ": cannot be read or is empty\n";
        return 1;
    }
    if (files && !fileArchive(std::vector<uint8_t>(data), &data)) {
        std::cerr << input << ": damaged shader list\n";
        return 1;
    }
    std::string text;
    if (data.size() > 0x7FFFFFFF || !pack(data, entries, perBlock, &text)) {
        std::cerr << input << ": packing failed\n";
        return 1;
    }
    if (text.find_first_of("\"\\?") != std::string::npos) {
        std::cerr << "the text alphabet needs escaping in C++ source\n";
        return 1;
    }
    if (!writeSource(output, symbol, text, data.size())) {
        std::cerr << output << ": cannot be written\n";
        return 1;
    }
    return 0;
}
