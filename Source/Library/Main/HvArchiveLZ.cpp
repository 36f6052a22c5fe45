// LZ codec: the library's byte-oriented LZ77 format (literal bytes, an escape
// byte chosen per stream, matches of 4 to 8195 bytes at distances up to 16 MiB).
// The decoder checks every token against its input and output. The encoder
// is greedy, in one pass over hash chains of up to 1 MiB back, with lists per
// two bytes, or per three bytes where the input is large enough to pay for it.
// Owns no state.
// Calls: HvByteOrder.h.
#include "HvArchiveCodec.h"
#include "HvMemory.h"
#include "HvByteOrder.h"

#include <cstring>

#include <emmintrin.h>

namespace Harvo {
namespace {

const int LZ_MIN_MATCH = 4;
const int LZ_MAX_MATCH = 8195;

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

// A match's copy with room bytes of output from to: sixteen or eight bytes a
// step where the match is at least that far back and the room takes the last
// step's overshoot (up to fifteen bytes that later tokens replace), else exact.
inline void CopyMatchInRoom(unsigned char* to, uint64_t distance, uint64_t length, uint64_t room)
{
    const unsigned char* from = to - distance;
    if (distance >= 16 && room >= length + 16) {
        for (uint64_t i = 0; i < length; i += 16) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i)));
        }
        return;
    }
    if (distance >= 8 && room >= length + 8) {
        for (uint64_t i = 0; i < length; i += 8) {
            uint64_t word;
            memcpy(&word, from + i, 8);
            memcpy(to + i, &word, 8);
        }
        return;
    }
    CopyMatch(to, distance, length);
}

// The token body: -1 on any token that would read past the body or write past
// the output, or reach before the start of the output. Away from both ends
// literals move sixteen bytes a step: the step is stored, then cut at its first
// escape, and what follows the escape overwrites the rest.
int64_t DecodeBody(const unsigned char* in, const unsigned char* end, unsigned char escape, unsigned char* out,
                   uint64_t capacity)
{
    unsigned char* to = out;
    unsigned char* const limit = out + capacity;
    const __m128i spread = _mm_set1_epi8(static_cast<char>(escape));
    while (in < end) {
        if (end - in >= 16 && limit - to >= 16) {
            __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to), bytes);
            unsigned hits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, spread)));
            if (hits == 0) {
                in += 16;
                to += 16;
                continue;
            }
            unsigned run = static_cast<unsigned>(__builtin_ctz(hits));
            in += run;
            to += run;
        } else if (*in != escape) {
            if (to == limit) return -1;
            *to++ = *in++;
            continue;
        }
        in++;
        if (in >= end) return -1;
        unsigned int code = *in++;
        if (code == escape) {
            if (to == limit) return -1;
            *to++ = escape;
            continue;
        }
        if (code > escape) code--;
        // The extra length byte and the distance bytes, read as one word.
        int extra = (code >> 2) & 1;
        int width = (code & 3) + 1;
        int fieldBytes = extra + width;
        if (width > 3 || end - in < fieldBytes) return -1;
        uint32_t fields = 0;
        if (end - in >= 4) {
            memcpy(&fields, in, 4);
        } else {
            for (int i = 0; i < fieldBytes; i++) fields |= uint32_t(in[i]) << (8 * i);
        }
        in += fieldBytes;
        uint64_t length = (code >> 3) + LZ_MIN_MATCH;
        if (extra) {
            length += (fields & 0xFF) << 5;
            fields >>= 8;
        }
        uint64_t distance = (fields & (0xFFFFFFFFu >> (32 - 8 * width))) + 1;
        uint64_t room = static_cast<uint64_t>(limit - to);
        if (distance > static_cast<uint64_t>(to - out) || length > room) return -1;
        CopyMatchInRoom(to, distance, length, room);
        to += length;
    }
    return to - out;
}

// The encoder's work memory, one block: per two-byte key a flag (a chain
// block is assigned) and a list head, which holds the block's number once the
// flag is set; the chain blocks of 256 list heads, one per third byte; and the
// ring of position nodes. A list head or link is a node number, -1: none.
struct LZ_NODE {
    int32_t Position;
    int32_t Next;
    int32_t Prev;
    // The list head the node is linked to.
    uint32_t List;
};

struct LZ_WORK {
    const unsigned char* Input;
    uint32_t Size;
    uint8_t* Assigned;
    int32_t* Heads;
    LZ_NODE* Nodes;
    uint32_t Window;
    uint32_t Blocks;
    uint32_t BlocksGiven;
    uint32_t Inserted;
};

const uint32_t LZ_KEYS = 65536;

uint32_t WindowFor(uint32_t size)
{
    uint32_t window = 1048576;
    while (window > size && window / 2 > 256 && window / 2 > size) window /= 2;
    return window;
}

uint32_t BlocksFor(uint32_t size)
{
    return size < 102400 ? 1 : size < 3145728 ? 21845 : 65536;
}

void* SetUpWork(LZ_WORK* work, const unsigned char* input, uint32_t size)
{
    work->Input = input;
    work->Size = size;
    work->Window = WindowFor(size);
    work->Blocks = BlocksFor(size);
    uint64_t heads = LZ_KEYS + static_cast<uint64_t>(work->Blocks) * 256;
    uint64_t bytes = LZ_KEYS + heads * sizeof(int32_t) + static_cast<uint64_t>(work->Window) * sizeof(LZ_NODE);
    void* memory = Memory_Alloc(static_cast<size_t>(bytes), HV_HERE);
    if (memory == nullptr) return nullptr;
    work->Assigned = static_cast<uint8_t*>(memory);
    work->Heads = reinterpret_cast<int32_t*>(work->Assigned + LZ_KEYS);
    work->Nodes = reinterpret_cast<LZ_NODE*>(work->Heads + heads);
    memset(work->Assigned, 0, LZ_KEYS);
    memset(work->Heads, 0xFF, static_cast<size_t>(heads * sizeof(int32_t)));
    for (uint32_t n = 0; n < work->Window; n++) work->Nodes[n] = {-1, -1, -1, 0};
    return memory;
}

// The list of position q (q + 2 below the size): the key's chain block head
// for the third byte, a block given to the key now while any are left, else
// the key's own list.
uint32_t ListOf(LZ_WORK* work, uint32_t q)
{
    const unsigned char* at = work->Input + q;
    uint32_t key = static_cast<uint32_t>(at[0]) << 8 | at[1];
    if (!work->Assigned[key]) {
        if (work->BlocksGiven >= work->Blocks) return key;
        work->Assigned[key] = 1;
        work->Heads[key] = static_cast<int32_t>(work->BlocksGiven++);
    }
    return LZ_KEYS + static_cast<uint32_t>(work->Heads[key]) * 256 + at[2];
}

// Takes the next ring node (out of its old list) and links it with q at the head of the list.
void Insert(LZ_WORK* work, uint32_t list, uint32_t q)
{
    int32_t n = static_cast<int32_t>(work->Inserted++ % work->Window);
    LZ_NODE& node = work->Nodes[n];
    if (node.Position != -1) {
        if (node.Prev != -1) work->Nodes[node.Prev].Next = node.Next;
        else work->Heads[node.List] = node.Next;
        if (node.Next != -1) work->Nodes[node.Next].Prev = node.Prev;
    }
    int32_t head = work->Heads[list];
    node = {static_cast<int32_t>(q), head, -1, list};
    if (head != -1) work->Nodes[head].Prev = n;
    work->Heads[list] = n;
}

// Equal bytes of a and b, at most limit; eight at a time while they last.
inline uint32_t CommonLength(const unsigned char* a, const unsigned char* b, uint32_t limit)
{
    uint32_t n = 0;
    while (n + 8 <= limit) {
        uint64_t x, y;
        memcpy(&x, a + n, 8);
        memcpy(&y, b + n, 8);
        if (x != y) return n + static_cast<uint32_t>(__builtin_ctzll(x ^ y) >> 3);
        n += 8;
    }
    while (n < limit && a[n] == b[n]) n++;
    return n;
}

int DistanceWidth(uint32_t distance)
{
    return distance < 256 ? 0 : distance < 65536 ? 1 : 2;
}

struct LZ_MATCH {
    uint32_t Length;
    uint32_t Distance;
};

// The whole list, nearest first; a candidate must save strictly more than the
// best so far, so it needs at least bestSaving + 4 + its width equal bytes,
// and its last needed byte is compared first. Farther candidates are no
// narrower: once that need passes the limit, none of them can save more.
LZ_MATCH Search(const LZ_WORK* work, uint32_t list, uint32_t p)
{
    LZ_MATCH best = {0, 0};
    int bestSaving = -1;
    uint32_t rest = work->Size - p;
    uint32_t limit = rest < LZ_MAX_MATCH ? rest : LZ_MAX_MATCH;
    const unsigned char* at = work->Input + p;
    for (int32_t n = work->Heads[list]; n != -1; n = work->Nodes[n].Next) {
        uint32_t from = static_cast<uint32_t>(work->Nodes[n].Position);
        uint32_t distance = p - from;
        int width = DistanceWidth(distance);
        uint32_t need = static_cast<uint32_t>(bestSaving + 4 + width);
        if (need > limit) break;
        if (need < LZ_MIN_MATCH) need = LZ_MIN_MATCH;
        const unsigned char* back = at - distance;
        if (at[need - 1] != back[need - 1]) continue;
        uint32_t length = CommonLength(at, back, limit);
        int saving = static_cast<int>(length) - 3 - (length - 4 >= 32 ? 1 : 0) - width;
        if (length < LZ_MIN_MATCH || saving <= bestSaving) continue;
        bestSaving = saving;
        best = {length, distance};
    }
    return best;
}

} // namespace

uint32_t Archive_DecodeLZ(const void* source, void* output)
{
    const unsigned char* in = static_cast<const unsigned char*>(source);
    uint32_t unpacked = Bytes_ReadLE32(in);
    if (output == nullptr) return unpacked;
    uint32_t packed = Bytes_ReadLE32(in + 4);
    int64_t result = Archive_DecodeLZBounded(source, packed, output, unpacked);
    return result < 0 ? ARCHIVE_LZ_DAMAGED : unpacked;
}

int64_t Archive_DecodeLZBounded(const void* source, uint64_t sourceSize, void* output, uint64_t capacity)
{
    if (source == nullptr || sourceSize < ARCHIVE_LZ_HEADER_SIZE) return -1;
    const unsigned char* in = static_cast<const unsigned char*>(source);
    uint32_t unpacked = Bytes_ReadLE32(in);
    uint32_t packed = Bytes_ReadLE32(in + 4);
    if (packed < ARCHIVE_LZ_HEADER_SIZE || packed > sourceSize || unpacked > capacity) return -1;
    if (output == nullptr) return unpacked;
    int64_t produced = DecodeBody(in + ARCHIVE_LZ_HEADER_SIZE, in + packed, in[8],
                                  static_cast<unsigned char*>(output), unpacked);
    return produced == static_cast<int64_t>(unpacked) ? produced : -1;
}

// Greedy, one pass: each position takes the best match its list offers, or a literal.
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
    void* memory = SetUpWork(&work, input, size);
    if (memory == nullptr) return 0;

    uint64_t written = ARCHIVE_LZ_HEADER_SIZE;
    auto emit = [&](unsigned char b) {
        if (out) out[written] = b;
        written++;
    };

    for (uint32_t p = 0; p < size;) {
        LZ_MATCH t = {0, 0};
        if (p + 4 < size) {
            uint32_t list = ListOf(&work, p);
            t = Search(&work, list, p);
            Insert(&work, list, p);
        }
        if (t.Length == 0) {
            emit(input[p]);
            if (input[p] == escape) emit(static_cast<unsigned char>(escape));
            p++;
            continue;
        }
        uint32_t lengthCode = t.Length - 4;
        int extra = lengthCode >= 32 ? 1 : 0;
        int width = DistanceWidth(t.Distance);
        unsigned int code = ((lengthCode & 31) << 3) | (extra << 2) | width;
        if (code >= unsigned(escape)) code++;
        emit(static_cast<unsigned char>(escape));
        emit(static_cast<unsigned char>(code));
        if (extra) emit(static_cast<unsigned char>(lengthCode >> 5));
        for (int i = 0; i <= width; i++) emit(static_cast<unsigned char>((t.Distance - 1) >> (8 * i)));
        uint32_t end = p + t.Length;
        if (end < size) {
            for (uint32_t q = p + 1; q < end && q + 2 < size; q++) Insert(&work, ListOf(&work, q), q);
        }
        p = end;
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
