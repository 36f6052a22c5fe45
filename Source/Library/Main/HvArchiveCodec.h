// The archive module's codecs, apart from the platform: the LZ and Huffman
// codecs, the text codecs and the archive key with its CRC-32. The build's host
// tools (Source/Tools) compile their sources as they stand.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Harvo {

// ---- LZ codec (HvArchiveLZ.cpp) -------------------------------------------

const uint32_t ARCHIVE_LZ_HEADER_SIZE = 9;
const uint32_t ARCHIVE_LZ_DAMAGED = 0xFFFFFFFF;

// The unpacked size from the header; with an output, also unpacks, bounded by
// the header's own sizes. ARCHIVE_LZ_DAMAGED when the stream is damaged.
uint32_t Archive_DecodeLZ(const void* source, void* output);
// Unpacks a stream of sourceSize bytes into at most capacity bytes: the unpacked
// size, or -1 when the stream is damaged, truncated or larger than the output.
int64_t Archive_DecodeLZBounded(const void* source, uint64_t sourceSize, void* output, uint64_t capacity);
// The packed size (header included); with an output, also packs. 0 when the
// work memory cannot be had.
uint32_t Archive_EncodeLZ(const void* input, uint32_t inputSize, void* output);

// ---- Huffman codec (HvArchiveHuffman.cpp) ---------------------------------

struct BIT_STREAM {
    unsigned char* Buffer;
    uint64_t ByteIndex;
    uint32_t BitIndex;
};

struct HUFFMAN_NODE {
    uint64_t Weight;
    int CodeLength;
    unsigned char Code[32];
    int Bit;
    int Parent;
    int Child[2];
};

const uint64_t ARCHIVE_HUFFMAN_DAMAGED = ~0ull;

void BitStream_Init(BIT_STREAM* stream, void* buffer, int read);
uint64_t BitStream_ReadBits(BIT_STREAM* stream, int count);
void BitStream_WriteBits(BIT_STREAM* stream, int count, uint64_t value);
uint64_t BitStream_GetBytes(const BIT_STREAM* stream);
int BitStream_GetBitWidth(uint64_t value);

// The unpacked size from the header; with an output, also decodes, bounded by
// the sizes the header gives. ARCHIVE_HUFFMAN_DAMAGED on damaged data.
uint64_t Archive_DecodeHuffman(const void* source, void* output);
// Decodes a stream of sourceSize bytes into at most capacity bytes: the
// unpacked size, or -1 when the stream is damaged, truncated or too large.
int64_t Archive_DecodeHuffmanBounded(const void* source, uint64_t sourceSize, void* output, uint64_t capacity);
// Bytes of the stream a decode reads (header and coded data), or 0 when the
// header does not fit in sourceSize.
uint64_t Archive_GetHuffmanStreamSize(const void* source, uint64_t sourceSize);
uint64_t Archive_EncodeHuffman(const void* input, uint64_t inputSize, void* output);

// ---- Base64 and base-128 (HvArchiveText.cpp) ------------------------------

uint32_t Archive_DecodeBase64(const void* text, void* output);
uint32_t Archive_EncodeBase64(const void* data, uint32_t size, void* output);
uint32_t Archive_DecodeBase128(const void* text, void* output);
uint32_t Archive_EncodeBase128(const void* data, uint32_t size, void* output);

// ---- Archive key (HvArchiveKey.cpp) ---------------------------------------

const int ARCHIVE_KEY_SIZE = 7;
const int ARCHIVE_KEY_TEXT_MAX = 63;

// The filler text appended to short key texts; also the default key text.
extern const char ARCHIVE_FILLER_TEXT[9];

void Archive_MakeKey(const void* text, size_t length, unsigned char* key);
void Archive_ApplyKey(void* buffer, int64_t count, int64_t position, const unsigned char* key);
uint32_t Archive_Crc32(const void* bytes, size_t count);

} // namespace Harvo
