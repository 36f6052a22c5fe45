// Movies: the check of an AVI file's RIFF header. A RIFF AVI starts with the
// "hdrl" list; the check reads the chunk headers of that list through a
// bounded cursor over the file's first bytes and the file's size.
// Calls: HvByteOrder.h.
#include "HvMovieRiff.h"
#include "HvByteOrder.h"

#include <cstring>

namespace Harvo {

namespace {

constexpr size_t RIFF_HEAD = 12;
constexpr size_t CHUNK_HEAD = 8;

bool IsTag(const uint8_t* p, const char* tag)
{
    return memcmp(p, tag, 4) == 0;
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

} // namespace Harvo
