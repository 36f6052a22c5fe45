// The packed archive's on-disk records: header, file entry and directory
// entry with their flags. Plain data, shared by the archive module and the
// build's archive writer (Source/Tools/HvShaderPack/HvArchiveWriter.cpp).
#pragma once

#include <cstdint>

namespace Harvo {

const uint16_t ARCHIVE_VERSION = 8;
const uint32_t ARCHIVE_FLAG_NO_KEY = 0x1;
const uint32_t ARCHIVE_FLAG_HEADER_UNPACKED = 0x2;
const uint64_t ARCHIVE_ABSENT = ~0ull;
const uint64_t ARCHIVE_ATTRIBUTE_DIRECTORY = 0x10;

#pragma pack(push, 1)
struct ARCHIVE_HEADER {
    char Magic[2];
    uint16_t Version;
    uint32_t HeaderBlockSize;
    uint64_t DataOffset;
    uint64_t HeaderBlockOffset;
    uint64_t FileTableOffset;
    uint64_t DirectoryTableOffset;
    uint32_t NameCodePage;
    uint32_t Flags;
    uint8_t HuffmanPortion;
    uint8_t Reserved[15];
};

struct ARCHIVE_FILE_ENTRY {
    uint64_t NameOffset;
    uint64_t Attributes;
    uint64_t CreationTime;
    uint64_t LastAccessTime;
    uint64_t LastWriteTime;
    uint64_t DataOffset;
    uint64_t Size;
    uint64_t LZSize;
    uint64_t HuffmanSize;
};

struct ARCHIVE_DIR_ENTRY {
    uint64_t FileEntryOffset;
    uint64_t ParentOffset;
    uint64_t FileCount;
    uint64_t FirstFileOffset;
};
#pragma pack(pop)

static_assert(sizeof(ARCHIVE_HEADER) == 64, "archive header layout");
static_assert(sizeof(ARCHIVE_FILE_ENTRY) == 72, "archive file entry layout");
static_assert(sizeof(ARCHIVE_DIR_ENTRY) == 32, "archive directory entry layout");

} // namespace Harvo
