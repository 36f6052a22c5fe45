// Huffman codec: a static byte-wise coder whose stream carries the 256 symbol
// weights, with the bit reader and writer of its header. Both directions work
// in a fixed area of 511 nodes; the decoder checks every bit it takes against
// the stream's size. Owns no state.
// Calls: no other module.
#include "HvArchiveCodec.h"

#include <cstring>

namespace Harvo {

namespace {

const int HUFFMAN_NODE_COUNT = 511;
const int HUFFMAN_ROOT = 510;
// The largest header: two 6-bit counts, two 64-bit sizes, 256 entries of 20 bits.
const int HUFFMAN_HEADER_MAX = (6 + 64 + 6 + 64 + 256 * 20 + 7) / 8;

// Builds the tree over the leaf weights already in nodes 0 to 255 and gives
// every node its code (root first, from bit 0 of the first byte upward).
void BuildTree(HUFFMAN_NODE* nodes)
{
    for (int i = 0; i < HUFFMAN_NODE_COUNT; i++) {
        nodes[i].Parent = -1;
        nodes[i].Child[0] = nodes[i].Child[1] = -1;
        nodes[i].CodeLength = 0;
        nodes[i].Bit = 0;
        memset(nodes[i].Code, 0, sizeof(nodes[i].Code));
    }
    for (int next = 256; next < HUFFMAN_NODE_COUNT; next++) {
        int pick[2] = {-1, -1};
        for (int i = 0; i < next; i++) {
            if (nodes[i].Parent != -1) continue;
            if (pick[0] < 0 || nodes[i].Weight < nodes[pick[0]].Weight) {
                pick[1] = pick[0];
                pick[0] = i;
            } else if (pick[1] < 0 || nodes[i].Weight < nodes[pick[1]].Weight) {
                pick[1] = i;
            }
        }
        nodes[next].Weight = nodes[pick[0]].Weight + nodes[pick[1]].Weight;
        for (int b = 0; b < 2; b++) {
            nodes[next].Child[b] = pick[b];
            nodes[pick[b]].Parent = next;
            nodes[pick[b]].Bit = b;
        }
    }
    // Parents are numbered above their children, so walking down from the root
    // gives every parent its code before its children.
    for (int i = HUFFMAN_ROOT - 1; i >= 0; i--) {
        const HUFFMAN_NODE& parent = nodes[nodes[i].Parent];
        nodes[i].CodeLength = parent.CodeLength + 1;
        memcpy(nodes[i].Code, parent.Code, sizeof(parent.Code));
        int bit = parent.CodeLength;
        if (nodes[i].Bit) nodes[i].Code[bit / 8] |= static_cast<unsigned char>(1 << (bit % 8));
    }
}

int CodeBit(const HUFFMAN_NODE& node, int index)
{
    return (node.Code[index / 8] >> (index % 8)) & 1;
}

int ChooseMagnitudeClass(uint32_t magnitude)
{
    return (BitStream_GetBitWidth(magnitude) + 1) / 2 - 1;
}

// A bit reader over the coded data: bits from the least significant upward.
struct CODED_READER {
    const unsigned char* Data;
    uint64_t BitCount;
    uint64_t BitPosition;
};

int NextBit(CODED_READER* reader)
{
    if (reader->BitPosition >= reader->BitCount) return -1;
    uint64_t p = reader->BitPosition++;
    return (reader->Data[p >> 3] >> (p & 7)) & 1;
}

uint32_t PeekWindow(const CODED_READER* reader)
{
    uint64_t p = reader->BitPosition;
    const unsigned char* d = reader->Data + (p >> 3);
    return ((d[0] | (d[1] << 8)) >> (p & 7)) & 0x1FF;
}

struct HUFFMAN_HEADER_INFO {
    uint64_t UnpackedSize;
    uint64_t CodedSize;
    uint64_t HeaderBytes;
};

// An MSB-first reader over the header that fails instead of passing the end.
struct HEADER_READER {
    const unsigned char* Data;
    uint64_t Size;
    uint64_t BitPosition;
    int Failed;
};

uint64_t ReadHeaderBits(HEADER_READER* reader, int count)
{
    uint64_t value = 0;
    for (int i = 0; i < count; i++) {
        uint64_t p = reader->BitPosition++;
        if ((p >> 3) >= reader->Size) {
            reader->Failed = 1;
            return 0;
        }
        value = (value << 1) | uint64_t((reader->Data[p >> 3] >> (7 - (p & 7))) & 1);
    }
    return value;
}

// Reads the header and, with nodes, the leaf weights; -1 when it does not fit.
int ReadHeader(const unsigned char* source, uint64_t sourceSize, HUFFMAN_NODE* nodes, HUFFMAN_HEADER_INFO* info)
{
    HEADER_READER bits = {source, sourceSize, 0, 0};
    int a = static_cast<int>(ReadHeaderBits(&bits, 6)) + 1;
    info->UnpackedSize = ReadHeaderBits(&bits, a);
    int b = static_cast<int>(ReadHeaderBits(&bits, 6)) + 1;
    info->CodedSize = ReadHeaderBits(&bits, b);
    uint32_t weight = 0;
    for (int v = 0; v < 256 && !bits.Failed; v++) {
        int c = static_cast<int>(ReadHeaderBits(&bits, 3));
        int negative = static_cast<int>(ReadHeaderBits(&bits, 1));
        uint32_t magnitude = static_cast<uint32_t>(ReadHeaderBits(&bits, 2 * c + 2));
        if (v == 0) weight = magnitude & 0xFFFF;
        else weight = (negative ? weight - magnitude : weight + magnitude) & 0xFFFF;
        if (nodes) nodes[v].Weight = weight;
    }
    info->HeaderBytes = (bits.BitPosition + 7) / 8;
    return bits.Failed ? -1 : 0;
}

} // namespace

void BitStream_Init(BIT_STREAM* stream, void* buffer, int read)
{
    stream->Buffer = static_cast<unsigned char*>(buffer);
    stream->ByteIndex = 0;
    stream->BitIndex = 0;
    if (!read) stream->Buffer[0] = 0;
}

uint64_t BitStream_ReadBits(BIT_STREAM* stream, int count)
{
    uint64_t value = 0;
    for (int i = 0; i < count; i++) {
        int bit = (stream->Buffer[stream->ByteIndex] >> (7 - stream->BitIndex)) & 1;
        value = (value << 1) | uint64_t(bit);
        if (++stream->BitIndex == 8) {
            stream->BitIndex = 0;
            stream->ByteIndex++;
        }
    }
    return value;
}

void BitStream_WriteBits(BIT_STREAM* stream, int count, uint64_t value)
{
    for (int i = count - 1; i >= 0; i--) {
        if ((value >> i) & 1) stream->Buffer[stream->ByteIndex] |= static_cast<unsigned char>(0x80 >> stream->BitIndex);
        if (++stream->BitIndex == 8) {
            stream->BitIndex = 0;
            stream->ByteIndex++;
            stream->Buffer[stream->ByteIndex] = 0;
        }
    }
}

uint64_t BitStream_GetBytes(const BIT_STREAM* stream)
{
    return stream->ByteIndex + (stream->BitIndex != 0 ? 1 : 0);
}

int BitStream_GetBitWidth(uint64_t value)
{
    int n = 1;
    while (n < 64 && (value >> n) != 0) n++;
    return n;
}

uint64_t Archive_GetHuffmanStreamSize(const void* source, uint64_t sourceSize)
{
    HUFFMAN_HEADER_INFO info;
    if (source == nullptr || ReadHeader(static_cast<const unsigned char*>(source), sourceSize, nullptr, &info) < 0) {
        return 0;
    }
    if (info.CodedSize > ~0ull - info.HeaderBytes) return 0;
    return info.HeaderBytes + info.CodedSize;
}

uint64_t Archive_DecodeHuffman(const void* source, void* output)
{
    HUFFMAN_HEADER_INFO info;
    ReadHeader(static_cast<const unsigned char*>(source), ~0ull, nullptr, &info);
    if (output == nullptr) return info.UnpackedSize;
    // The caller vouches for the stream; the header's own sizes bound the decode.
    uint64_t streamSize = Archive_GetHuffmanStreamSize(source, ~0ull);
    if (streamSize == 0) return ARCHIVE_HUFFMAN_DAMAGED;
    int64_t result = Archive_DecodeHuffmanBounded(source, streamSize, output, info.UnpackedSize);
    return result < 0 ? ARCHIVE_HUFFMAN_DAMAGED : info.UnpackedSize;
}

int64_t Archive_DecodeHuffmanBounded(const void* source, uint64_t sourceSize, void* output, uint64_t capacity)
{
    if (source == nullptr) return -1;
    const unsigned char* in = static_cast<const unsigned char*>(source);
    HUFFMAN_NODE nodes[HUFFMAN_NODE_COUNT];
    HUFFMAN_HEADER_INFO info;
    if (ReadHeader(in, sourceSize, nodes, &info) < 0) return -1;
    if (info.UnpackedSize > capacity || info.UnpackedSize > uint64_t(INT64_MAX)) return -1;
    if (output == nullptr) return static_cast<int64_t>(info.UnpackedSize);
    if (info.UnpackedSize == 0) return 0;
    BuildTree(nodes);

    // Window table: the lowest-numbered node whose code is a prefix of the
    // next nine bits.
    uint16_t table[512];
    for (int w = 0; w < 512; w++) {
        table[w] = 0xFFFF;
        for (int n = 0; n < HUFFMAN_ROOT; n++) {
            if (nodes[n].CodeLength > 9) continue;
            bool match = true;
            for (int i = 0; i < nodes[n].CodeLength && match; i++) match = CodeBit(nodes[n], i) == ((w >> i) & 1);
            if (match) { table[w] = static_cast<uint16_t>(n); break; }
        }
    }

    // The coded data is what is left of the stream (the header's own count of
    // it is not trusted beyond that).
    uint64_t available = sourceSize - info.HeaderBytes;
    CODED_READER reader = {in + info.HeaderBytes, available > (~0ull >> 3) ? ~0ull : available * 8, 0};
    unsigned char* out = static_cast<unsigned char*>(output);
    for (uint64_t i = 0; i < info.UnpackedSize; i++) {
        int node = HUFFMAN_ROOT;
        // The fast path needs two bytes of look-ahead and room for a long code.
        if (reader.BitPosition + 16 + 256 <= reader.BitCount) {
            node = table[PeekWindow(&reader)];
            reader.BitPosition += nodes[node].CodeLength;
        }
        while (node >= 256) {
            int bit = NextBit(&reader);
            if (bit < 0) return -1;
            node = nodes[node].Child[bit];
        }
        out[i] = static_cast<unsigned char>(node);
    }
    return static_cast<int64_t>(info.UnpackedSize);
}

uint64_t Archive_EncodeHuffman(const void* inputData, uint64_t size, void* output)
{
    if (inputData == nullptr || size == 0) return 0;
    const unsigned char* input = static_cast<const unsigned char*>(inputData);
    HUFFMAN_NODE nodes[HUFFMAN_NODE_COUNT];
    uint64_t counts[256] = {};
    for (uint64_t i = 0; i < size; i++) counts[input[i]]++;
    for (int v = 0; v < 256; v++) nodes[v].Weight = counts[v] * 65535 / size;
    BuildTree(nodes);

    uint64_t codedBits = 0;
    for (int v = 0; v < 256; v++) codedBits += counts[v] * uint64_t(nodes[v].CodeLength);
    uint64_t codedBytes = (codedBits + 7) / 8;

    unsigned char header[HUFFMAN_HEADER_MAX + 8];
    BIT_STREAM bits;
    BitStream_Init(&bits, header, 0);
    int a = BitStream_GetBitWidth(size);
    BitStream_WriteBits(&bits, 6, a - 1);
    BitStream_WriteBits(&bits, a, size);
    int b = BitStream_GetBitWidth(codedBytes);
    BitStream_WriteBits(&bits, 6, b);
    BitStream_WriteBits(&bits, b + 1, codedBytes);
    uint32_t previous = 0;
    for (int v = 0; v < 256; v++) {
        uint32_t weight = static_cast<uint32_t>(nodes[v].Weight);
        int negative = v > 0 && weight < previous;
        uint32_t magnitude = v == 0 ? weight : negative ? previous - weight : weight - previous;
        int c = ChooseMagnitudeClass(magnitude);
        BitStream_WriteBits(&bits, 3, c);
        BitStream_WriteBits(&bits, 1, negative);
        BitStream_WriteBits(&bits, 2 * c + 2, magnitude);
        previous = weight;
    }
    uint64_t headerBytes = BitStream_GetBytes(&bits);
    if (output == nullptr) return headerBytes + codedBytes;

    unsigned char* out = static_cast<unsigned char*>(output);
    memcpy(out, header, headerBytes);
    unsigned char* coded = out + headerBytes;
    memset(coded, 0, codedBytes);
    uint64_t position = 0;
    for (uint64_t i = 0; i < size; i++) {
        const HUFFMAN_NODE& leaf = nodes[input[i]];
        for (int k = 0; k < leaf.CodeLength; k++, position++) {
            if (CodeBit(leaf, k)) coded[position >> 3] |= static_cast<unsigned char>(1 << (position & 7));
        }
    }
    return headerBytes + codedBytes;
}

} // namespace Harvo
