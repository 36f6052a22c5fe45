// Test fixtures of the file tests: a small writer of packed archives (names in
// UTF-8) and a scratch directory on disk.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace HarvoTest {

struct ArchiveInput {
    std::string Path;  // "DIR/SUB/Name.txt"; a path ending in "/" is an empty directory
    std::vector<uint8_t> Data;
    bool Lz = false;
    bool Huffman = false;
};

struct ArchiveOptions {
    const char* KeyText = nullptr;  // null: the library's default key text
    bool NoKey = false;
    bool HeaderUnpacked = false;
    uint8_t HuffmanPortion = 255;
    uint32_t CodePage = 65001;
};

// Where the writer put things, for tests that damage an archive on purpose.
struct ArchiveLayout {
    uint64_t HeaderBlockSize = 0;
    uint64_t FileTableOffset = 0;
    uint64_t DirectoryTableOffset = 0;
    std::vector<uint8_t> HeaderBlock;  // unpacked
};

std::vector<uint8_t> BuildArchive(const std::vector<ArchiveInput>& inputs, const ArchiveOptions& options,
                                  ArchiveLayout* layout = nullptr);
// An archive whose header block (unpacked, unkeyed) is the given bytes.
std::vector<uint8_t> BuildArchiveWithHeaderBlock(const std::vector<uint8_t>& block, uint64_t fileTableOffset,
                                                 uint64_t directoryTableOffset, const std::vector<uint8_t>& data);

std::vector<uint8_t> Bytes(const std::string& text);
std::vector<uint8_t> RandomBytes(size_t count, uint32_t seed);
std::vector<uint8_t> TextBytes(size_t count, uint32_t seed);
// Asset-like bytes: noise blocks and repeats of earlier blocks.
std::vector<uint8_t> AssetBytes(size_t count, uint32_t seed);

// A fresh directory under the system's temporary folder, removed afterwards.
class ScratchDirectory {
public:
    ScratchDirectory();
    ~ScratchDirectory();
    const std::wstring& Path() const { return path_; }
    std::wstring Join(const std::wstring& relative) const { return path_ + L"\\" + relative; }
    void Write(const std::wstring& relative, const std::vector<uint8_t>& data) const;

private:
    std::wstring path_;
};

} // namespace HarvoTest
