// A writer of packed archives (names in UTF-8), shared by the shader packing
// tool and the tests. The caller hands in the codecs of the archive module.
#pragma once

#include "HvArchiveFormat.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace HarvoArchive {

struct ArchiveCodecs {
    uint32_t (*EncodeLZ)(const void* input, uint32_t inputSize, void* output);
    uint64_t (*EncodeHuffman)(const void* input, uint64_t inputSize, void* output);
    void (*MakeKey)(const void* text, size_t length, unsigned char* key);
    void (*ApplyKey)(void* buffer, int64_t count, int64_t position, const unsigned char* key);
    const char* DefaultKeyText;
};

struct ArchiveInput {
    std::string Path;  // "DIR/SUB/Name.txt"; a path ending in "/" is an empty directory
    std::vector<uint8_t> Data;
    bool Lz = false;
    bool Huffman = false;
    uint64_t Time = 132000000000000000ull;  // Windows file time of every time field
};

struct ArchiveOptions {
    const char* KeyText = nullptr;  // null: the library's default key text; only its first 63 bytes count
    bool NoKey = false;
    bool HeaderUnpacked = false;
    uint8_t HuffmanPortion = 255;
    uint32_t CodePage = 65001;
    // Needed for LZ, Huffman, keys or a packed header block; null for plain archives.
    const ArchiveCodecs* Codecs = nullptr;
};

// Where the writer put things, for tests that damage an archive on purpose.
struct ArchiveLayout {
    uint64_t HeaderBlockSize = 0;
    uint64_t FileTableOffset = 0;
    uint64_t DirectoryTableOffset = 0;
    std::vector<uint8_t> HeaderBlock;  // unpacked
};

std::vector<uint8_t> WriteArchive(const std::vector<ArchiveInput>& inputs, const ArchiveOptions& options,
                                  ArchiveLayout* layout = nullptr);
// An archive whose header block (unpacked, unkeyed) is the given bytes.
std::vector<uint8_t> BuildArchiveWithHeaderBlock(const std::vector<uint8_t>& block, uint64_t fileTableOffset,
                                                 uint64_t directoryTableOffset, const std::vector<uint8_t>& data);

} // namespace HarvoArchive
