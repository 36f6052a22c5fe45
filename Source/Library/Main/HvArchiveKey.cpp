// Archive key: the 7-byte positional key built from a key text by two CRC-32s,
// the scramble that applies it, and the CRC-32 itself. Owns the CRC table.
// Calls: no other module.
#include "HvArchiveCodec.h"

#include <cstring>

namespace Harvo {

// The key only hides archive content from casual reading; it is no protection.
const char ARCHIVE_FILLER_TEXT[9] = "HVKEYFIL";

namespace {

struct CRC_TABLE {
    uint32_t Entries[256];
    CRC_TABLE()
    {
        for (uint32_t i = 0; i < 256; i++) {
            uint32_t c = i;
            for (int k = 0; k < 8; k++) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            Entries[i] = c;
        }
    }
};

} // namespace

uint32_t Archive_Crc32(const void* bytes, size_t count)
{
    static const CRC_TABLE table;
    const unsigned char* p = static_cast<const unsigned char*>(bytes);
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < count; i++) crc = table.Entries[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

void Archive_MakeKey(const void* textData, size_t length, unsigned char* key)
{
    const unsigned char* text = static_cast<const unsigned char*>(textData);
    if (length == 0) length = strlen(static_cast<const char*>(textData));
    // Entry key texts are at most 2,040 bytes; anything longer is cut there.
    unsigned char full[2048 + 8];
    if (length > 2048) length = 2048;
    memcpy(full, text, length);
    if (length < 4) {
        memcpy(full + length, ARCHIVE_FILLER_TEXT, 8);
        length += 8;
    }
    unsigned char half[1028];
    size_t n = 0;
    for (size_t i = 0; i < length; i += 2) half[n++] = full[i];
    uint32_t even = Archive_Crc32(half, n);
    n = 0;
    for (size_t i = 1; i < length; i += 2) half[n++] = full[i];
    uint32_t odd = Archive_Crc32(half, n);
    for (int i = 0; i < 4; i++) key[i] = static_cast<unsigned char>(even >> (8 * i));
    for (int i = 0; i < 3; i++) key[4 + i] = static_cast<unsigned char>(odd >> (8 * i));
}

void Archive_ApplyKey(void* bufferData, int64_t count, int64_t position, const unsigned char* key)
{
    unsigned char* buffer = static_cast<unsigned char*>(bufferData);
    if (count <= 0) return;
    int64_t phase = position % ARCHIVE_KEY_SIZE;
    if (phase < 0) phase += ARCHIVE_KEY_SIZE;
    int64_t i = 0;
    while (i < count && phase != 0) {
        buffer[i++] ^= key[phase];
        phase = (phase + 1) % ARCHIVE_KEY_SIZE;
    }
    uint32_t key4;
    uint16_t key2;
    memcpy(&key4, key, 4);
    memcpy(&key2, key + 4, 2);
    for (; i + ARCHIVE_KEY_SIZE <= count; i += ARCHIVE_KEY_SIZE) {
        uint32_t a;
        uint16_t b;
        memcpy(&a, buffer + i, 4);
        memcpy(&b, buffer + i + 4, 2);
        a ^= key4;
        b ^= key2;
        memcpy(buffer + i, &a, 4);
        memcpy(buffer + i + 4, &b, 2);
        buffer[i + 6] ^= key[6];
    }
    for (int k = 0; i < count; i++, k++) buffer[i] ^= key[k];
}

} // namespace Harvo
