// LZ codec: the library's byte-oriented LZ77 format (literal bytes, an escape
// byte chosen per stream, matches of 4 to 8195 bytes at distances up to 16 MiB).
// The decoder checks every token against its input and output; the encoder is
// greedy with hash chains. Owns no state; calls the allocator.
#include "HvArchive_.h"
#include "HvMemory.h"

#include <cstring>

namespace Harvo {

namespace {

const int LZ_MIN_MATCH = 4;
const int LZ_MAX_MATCH = 8195;
const uint32_t LZ_MAX_WINDOW = 1048576;

uint32_t ReadU32(const unsigned char* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24);
}

void WriteU32(unsigned char* p, uint32_t value)
{
    p[0] = static_cast<unsigned char>(value);
    p[1] = static_cast<unsigned char>(value >> 8);
    p[2] = static_cast<unsigned char>(value >> 16);
    p[3] = static_cast<unsigned char>(value >> 24);
}

// Copies a match that may overlap its own output in doubling blocks.
void CopyMatch(unsigned char* out, uint64_t distance, uint64_t length)
{
    const unsigned char* from = out - distance;
    if (distance >= length) {
        memcpy(out, from, length);
        return;
    }
    uint64_t block = distance;
    while (length > block) {
        memcpy(out, out - block, block);
        out += block;
        length -= block;
        block *= 2;
    }
    memcpy(out, out - block, length);
}

// The token body: -1 on any token that would read past the body or write past
// the output, or reach before the start of the output.
int64_t DecodeBody(const unsigned char* in, const unsigned char* end, unsigned char escape, unsigned char* out,
                   uint64_t capacity)
{
    uint64_t produced = 0;
    while (in < end) {
        unsigned char b = *in++;
        if (b != escape) {
            if (produced >= capacity) return -1;
            out[produced++] = b;
            continue;
        }
        if (in >= end) return -1;
        unsigned int code = *in++;
        if (code == escape) {
            if (produced >= capacity) return -1;
            out[produced++] = escape;
            continue;
        }
        if (code > escape) code--;
        uint64_t length = code >> 3;
        if (code & 4) {
            if (in >= end) return -1;
            length |= uint64_t(*in++) << 5;
        }
        length += LZ_MIN_MATCH;
        int width = (code & 3) + 1;
        if (width > 3 || end - in < width) return -1;
        uint64_t distance = 0;
        for (int i = 0; i < width; i++) distance |= uint64_t(*in++) << (8 * i);
        distance++;
        if (distance > produced || length > capacity - produced) return -1;
        CopyMatch(out + produced, distance, length);
        produced += length;
    }
    return static_cast<int64_t>(produced);
}

struct LZ_NODE {
    int32_t Position;
    int32_t Next;
    int32_t Previous;
};

// The encoder's work memory: per two-byte key a chain block (or -1) and a
// shared list head, the chain blocks of 256 heads, and the ring of nodes.
struct LZ_WORK {
    int32_t* KeyBlock;
    int32_t* KeyHead;
    int32_t* BlockHeads;
    LZ_NODE* Nodes;
    uint32_t BlockCount;
    uint32_t BlocksUsed;
    uint32_t Window;
    uint32_t Inserted;
};

int32_t* ListOf(LZ_WORK* work, const unsigned char* p)
{
    uint32_t key = p[0] | (p[1] << 8);
    if (work->KeyBlock[key] < 0 && work->BlocksUsed < work->BlockCount) {
        work->KeyBlock[key] = static_cast<int32_t>(work->BlocksUsed++);
    }
    if (work->KeyBlock[key] >= 0) return &work->BlockHeads[size_t(work->KeyBlock[key]) * 256 + p[2]];
    return &work->KeyHead[key];
}

void Insert(LZ_WORK* work, const unsigned char* input, uint32_t position)
{
    uint32_t slot = work->Inserted % work->Window;
    work->Inserted++;
    LZ_NODE* node = &work->Nodes[slot];
    if (node->Position >= 0) {
        // Unlink the node from the list it was in; its head is found through
        // the list the old position belongs to.
        if (node->Previous >= 0) {
            work->Nodes[node->Previous].Next = node->Next;
        } else {
            int32_t* head = ListOf(work, input + node->Position);
            *head = node->Next;
        }
        if (node->Next >= 0) work->Nodes[node->Next].Previous = node->Previous;
    }
    int32_t* head = ListOf(work, input + position);
    node->Position = static_cast<int32_t>(position);
    node->Previous = -1;
    node->Next = *head;
    if (*head >= 0) work->Nodes[*head].Previous = static_cast<int32_t>(slot);
    *head = static_cast<int32_t>(slot);
}

uint32_t MatchLength(const unsigned char* input, uint32_t size, uint32_t p, uint32_t distance)
{
    uint32_t limit = size - p;
    if (limit > LZ_MAX_MATCH) limit = LZ_MAX_MATCH;
    const unsigned char* a = input + p;
    const unsigned char* b = a - distance;
    uint32_t n = 0;
    while (n + 8 <= limit) {
        uint64_t x, y;
        memcpy(&x, a + n, 8);
        memcpy(&y, b + n, 8);
        if (x != y) break;
        n += 8;
    }
    while (n < limit && a[n] == b[n]) n++;
    return n;
}

int DistanceWidth(uint32_t distance)
{
    return distance < 256 ? 0 : distance < 65536 ? 1 : 2;
}

} // namespace

uint32_t Archive_DecodeLZ(const void* source, void* output)
{
    const unsigned char* in = static_cast<const unsigned char*>(source);
    uint32_t unpacked = ReadU32(in);
    if (output == nullptr) return unpacked;
    uint32_t packed = ReadU32(in + 4);
    int64_t result = Archive_DecodeLZBounded(source, packed, output, unpacked);
    return result < 0 ? ARCHIVE_LZ_DAMAGED : unpacked;
}

int64_t Archive_DecodeLZBounded(const void* source, uint64_t sourceSize, void* output, uint64_t capacity)
{
    if (source == nullptr || sourceSize < ARCHIVE_LZ_HEADER_SIZE) return -1;
    const unsigned char* in = static_cast<const unsigned char*>(source);
    uint32_t unpacked = ReadU32(in);
    uint32_t packed = ReadU32(in + 4);
    if (packed < ARCHIVE_LZ_HEADER_SIZE || packed > sourceSize || unpacked > capacity) return -1;
    if (output == nullptr) return unpacked;
    int64_t produced = DecodeBody(in + ARCHIVE_LZ_HEADER_SIZE, in + packed, in[8],
                                  static_cast<unsigned char*>(output), unpacked);
    return produced == static_cast<int64_t>(unpacked) ? produced : -1;
}

uint32_t Archive_EncodeLZ(const void* inputData, uint32_t size, void* output)
{
    const unsigned char* input = static_cast<const unsigned char*>(inputData);
    unsigned char* out = static_cast<unsigned char*>(output);

    uint32_t counts[256] = {};
    for (uint32_t i = 0; i < size; i++) counts[input[i]]++;
    int escape = 255;
    for (int v = 254; v >= 0; v--) {
        if (counts[v] < counts[escape]) escape = v;
    }

    LZ_WORK work = {};
    work.Window = LZ_MAX_WINDOW;
    while (work.Window > size && work.Window / 2 > 256 && work.Window / 2 > size) work.Window /= 2;
    work.BlockCount = size < 102400 ? 1 : size < 3145728 ? 21845 : 65536;
    size_t bytes = sizeof(int32_t) * (65536 * 2 + size_t(work.BlockCount) * 256) + sizeof(LZ_NODE) * work.Window;
    unsigned char* memory = static_cast<unsigned char*>(Memory_Alloc(bytes, HV_HERE));
    if (memory == nullptr) return 0;
    work.KeyBlock = reinterpret_cast<int32_t*>(memory);
    work.KeyHead = work.KeyBlock + 65536;
    work.BlockHeads = work.KeyHead + 65536;
    work.Nodes = reinterpret_cast<LZ_NODE*>(work.BlockHeads + size_t(work.BlockCount) * 256);
    memset(memory, 0xFF, bytes);

    uint64_t written = ARCHIVE_LZ_HEADER_SIZE;
    auto emit = [&](unsigned char b) {
        if (out) out[written] = b;
        written++;
    };

    uint32_t p = 0;
    while (p < size) {
        uint32_t bestLength = 0, bestDistance = 0;
        if (p + 4 < size) {
            int bestSaving = -1;
            uint32_t limit = size - p < uint32_t(LZ_MAX_MATCH) ? size - p : uint32_t(LZ_MAX_MATCH);
            for (int32_t n = *ListOf(&work, input + p); n >= 0; n = work.Nodes[n].Next) {
                uint32_t distance = p - static_cast<uint32_t>(work.Nodes[n].Position);
                // Nodes come nearest first, so a later candidate needs a longer
                // match to save more; one that differs at the best length cannot.
                if (bestLength != 0 && input[p + bestLength] != input[p - distance + bestLength]) continue;
                uint32_t length = MatchLength(input, size, p, distance);
                if (length < uint32_t(LZ_MIN_MATCH)) continue;
                int width = DistanceWidth(distance);
                int saving = int(length) - 3 - (length - 4 >= 32 ? 1 : 0) - width;
                if (saving > bestSaving) {
                    bestSaving = saving;
                    bestLength = length;
                    bestDistance = distance;
                    // Farther candidates cannot save more than a full-length match.
                    if (length == limit) break;
                }
            }
            Insert(&work, input, p);
        }
        if (bestLength == 0) {
            emit(input[p]);
            if (input[p] == escape) emit(static_cast<unsigned char>(escape));
            p++;
            continue;
        }
        uint32_t lengthCode = bestLength - 4;
        int extra = lengthCode >= 32 ? 1 : 0;
        int width = DistanceWidth(bestDistance);
        unsigned int code = ((lengthCode & 31) << 3) | (extra << 2) | width;
        if (code >= unsigned(escape)) code++;
        emit(static_cast<unsigned char>(escape));
        emit(static_cast<unsigned char>(code));
        if (extra) emit(static_cast<unsigned char>(lengthCode >> 5));
        for (int i = 0; i <= width; i++) emit(static_cast<unsigned char>((bestDistance - 1) >> (8 * i)));
        if (p + bestLength < size) {
            for (uint32_t q = p + 1; q < p + bestLength && q + 2 < size; q++) Insert(&work, input, q);
        }
        p += bestLength;
    }
    Memory_Free(memory);

    if (out) {
        WriteU32(out, size);
        WriteU32(out + 4, static_cast<uint32_t>(written));
        out[8] = static_cast<unsigned char>(escape);
    }
    return static_cast<uint32_t>(written);
}

} // namespace Harvo
