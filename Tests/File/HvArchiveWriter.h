// Test fixtures of the file tests: a small writer of packed archives (names in
// UTF-8) and a scratch directory on disk.
#pragma once

#include "../../Source/Tools/HvShaderPack/HvArchiveWriter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace HarvoTest {

using HarvoArchive::ArchiveInput;
using HarvoArchive::ArchiveLayout;
using HarvoArchive::ArchiveOptions;
using HarvoArchive::BuildArchiveWithHeaderBlock;

// The shared writer with the library's codecs unless the options name others.
std::vector<uint8_t> BuildArchive(const std::vector<ArchiveInput>& inputs, ArchiveOptions options,
                                  ArchiveLayout* layout = nullptr);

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
