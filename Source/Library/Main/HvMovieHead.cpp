// Movies: the checks of a movie file's first bytes. A RIFF AVI starts with the
// "hdrl" list; the check reads the chunk headers of that list through a
// bounded cursor over the file's first bytes and the file's size. An MP4 file
// is a row of boxes (32-bit big-endian size, four-character type; size 1 puts
// a 64-bit size after the type, size 0 runs to the end of the file).
// Calls: HvByteOrder.h.
#include "HvMovieHead.h"
#include "HvByteOrder.h"

#include <cstring>

namespace Harvo {

namespace {

constexpr size_t RIFF_HEAD = 12;
constexpr size_t CHUNK_HEAD = 8;
constexpr uint64_t BOX_HEAD = 8;
constexpr uint64_t LONG_BOX_HEAD = 16;

bool IsTag(const uint8_t* p, const char* tag)
{
    return memcmp(p, tag, 4) == 0;
}

bool IsBoxType(const uint8_t* p)
{
    for (int i = 0; i < 4; i++) {
        if (p[i] < 0x20 || p[i] > 0x7E) return false;
    }
    return true;
}

} // namespace

int Movie_IsBrokenAviHeader(const uint8_t* head, size_t size, uint64_t fileSize)
{
    if (head == nullptr || size < RIFF_HEAD || !IsTag(head, "RIFF") || !IsTag(head + 8, "AVI ")) return 0;
    // The header list: "LIST", its size, "hdrl", all inside the file.
    if (size < RIFF_HEAD + CHUNK_HEAD + 4) return 1;
    const uint8_t* list = head + RIFF_HEAD;
    uint64_t listSize = Bytes_ReadLE32(list + 4);
    if (!IsTag(list, "LIST") || !IsTag(list + 8, "hdrl") || listSize < 4) return 1;
    uint64_t listEnd = RIFF_HEAD + CHUNK_HEAD + listSize;
    if (listEnd > fileSize) return 1;
    // Its chunks, as far as the head holds them: each one inside the list.
    uint64_t at = RIFF_HEAD + CHUNK_HEAD + 4;
    while (at + CHUNK_HEAD <= listEnd && at + CHUNK_HEAD <= size) {
        uint64_t chunkSize = Bytes_ReadLE32(head + at + 4);
        uint64_t next = at + CHUNK_HEAD + chunkSize + (chunkSize & 1);
        if (at + CHUNK_HEAD + chunkSize > listEnd) return 1;
        at = next;
    }
    return 0;
}

int Movie_IsBrokenMp4Boxes(const uint8_t* head, size_t size, uint64_t fileSize)
{
    if (head == nullptr || size < BOX_HEAD || !IsTag(head + 4, "ftyp")) return 0;
    uint64_t at = 0;
    while (at < fileSize && at + BOX_HEAD <= size) {
        const uint8_t* box = head + at;
        uint64_t boxSize = Bytes_ReadBE32(box), headBytes = BOX_HEAD;
        if (boxSize == 0) return IsBoxType(box + 4) ? 0 : 1;
        if (boxSize == 1) {
            if (at + LONG_BOX_HEAD > size) return 0;
            boxSize = static_cast<uint64_t>(Bytes_ReadBE32(box + 8)) << 32 | Bytes_ReadBE32(box + 12);
            headBytes = LONG_BOX_HEAD;
        }
        if (boxSize < headBytes || !IsBoxType(box + 4)) return 1;
        if (boxSize > fileSize - at) return IsTag(box + 4, "mdat") ? 0 : 1;
        at += boxSize;
    }
    return 0;
}

int Movie_IsBrokenHead(const uint8_t* head, size_t size, uint64_t fileSize)
{
    if (Movie_IsBrokenAviHeader(head, size, fileSize) == 1) return 1;
    return Movie_IsBrokenMp4Boxes(head, size, fileSize);
}

} // namespace Harvo
