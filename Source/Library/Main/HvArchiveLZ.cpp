// LZ codec: the library's byte-oriented LZ77 format (literal bytes, an escape
// byte chosen per stream, matches of 4 to 8195 bytes at distances up to 16 MiB).
// The decoder checks every token against its input and output. The encoder
// is greedy, in one pass: each position takes the best match of everything up
// to 1 MiB back, found through search trees of the earlier positions.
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

// The encoder gives each position the match a search of every earlier
// position in the window would: the one that saves the most bytes, the
// nearest among equal savings. The earlier positions whose first four bytes
// hash alike form a search tree ordered by the bytes that follow them, the
// newest at the root and each node newer than those below it. Inserting p
// walks from the root towards p's place in the order and splits the tree
// there. For every length, the nearest position that matches p at least that
// far is the newest of the stretch of the order between it and p, so the walk
// meets it: the best match is among the positions met.
const int LZ_ROOT_BITS_MIN = 10;
const int LZ_ROOT_BITS_MAX = 20;
const uint32_t LZ_NONE = 0xFFFFFFFF;

// A stretch that repeats the bytes Distance before it: input[x] equals
// input[x - Distance] for From <= x < To, and not at To (or To is the end).
// Inside a long match every later position meets its source again; the
// stretch tells their common length without comparing the bytes once more.
struct LZ_REPEAT {
    uint32_t Distance;
    uint32_t From;
    uint32_t To;
};

const uint32_t LZ_REPEATS_MAX = 4096;
const uint32_t LZ_REPEAT_MIN = 32;

struct LZ_WORK {
    const unsigned char* Input;
    uint32_t Size;
    uint32_t Window;
    int RootBits;
    uint32_t* Roots;
    // Each position's smaller and larger subtree, by position modulo twice the
    // window, so that the oldest position in reach keeps its own.
    uint32_t* Children;
    uint32_t RingMask;
    // Stretches by distance modulo their count.
    LZ_REPEAT* Repeats;
    uint32_t RepeatMask;
};

uint32_t WindowFor(uint32_t size)
{
    uint32_t window = 1048576;
    while (window > size && window / 2 > 256 && window / 2 > size) window /= 2;
    return window;
}

// One block of work memory for the roots, the stretches and the ring of subtrees.
void* SetUpWork(LZ_WORK* work, const unsigned char* input, uint32_t size)
{
    work->Input = input;
    work->Size = size;
    work->Window = WindowFor(size);
    work->RootBits = LZ_ROOT_BITS_MIN;
    while (work->RootBits < LZ_ROOT_BITS_MAX && (1u << work->RootBits) < work->Window) work->RootBits++;
    work->RingMask = 2 * work->Window - 1;
    work->RepeatMask = (work->Window < LZ_REPEATS_MAX ? work->Window : LZ_REPEATS_MAX) - 1;
    size_t roots = size_t(1) << work->RootBits;
    size_t repeats = size_t(work->RepeatMask) + 1;
    size_t bytes = (roots + size_t(4) * work->Window) * sizeof(uint32_t) + repeats * sizeof(LZ_REPEAT);
    void* memory = Memory_Alloc(bytes, HV_HERE);
    if (memory == nullptr) return nullptr;
    work->Roots = static_cast<uint32_t*>(memory);
    work->Children = work->Roots + roots;
    work->Repeats = reinterpret_cast<LZ_REPEAT*>(work->Children + size_t(4) * work->Window);
    memset(work->Roots, 0xFF, roots * sizeof(uint32_t));
    memset(work->Repeats, 0, repeats * sizeof(LZ_REPEAT));
    return memory;
}

inline uint32_t Word32(const unsigned char* at)
{
    uint32_t word;
    memcpy(&word, at, 4);
    return word;
}

inline uint64_t Word64(const unsigned char* at)
{
    uint64_t word;
    memcpy(&word, at, 8);
    return word;
}

// Equal bytes of a and b from n on, at most limit; sixteen at a time while they last.
inline uint32_t CommonLength(const unsigned char* a, const unsigned char* b, uint32_t n, uint32_t limit)
{
    while (n + 16 <= limit) {
        __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + n));
        __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + n));
        unsigned same = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y)));
        if (same != 0xFFFF) return n + static_cast<uint32_t>(__builtin_ctz(~same));
        n += 16;
    }
    while (n + 8 <= limit) {
        uint64_t x = Word64(a + n), y = Word64(b + n);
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

// The common length of the bytes at q and at m (before q), at most limit,
// known to be at least from.
inline uint32_t CommonLengthAt(LZ_WORK* work, uint32_t q, uint32_t m, uint32_t from, uint32_t limit)
{
    uint32_t distance = q - m;
    LZ_REPEAT& repeat = work->Repeats[distance & work->RepeatMask];
    if (repeat.Distance == distance && q >= repeat.From && q < repeat.To) {
        return repeat.To - q < limit ? repeat.To - q : limit;
    }
    const unsigned char* at = work->Input + q;
    const unsigned char* back = work->Input + m;
    uint32_t length = CommonLength(at, back, from, limit);
    if (length >= LZ_REPEAT_MIN) {
        uint32_t to = length < limit ? q + length : q + CommonLength(at, back, length, work->Size - q);
        repeat = {distance, q, to};
    }
    return length;
}

// Inserts q (q + 4 below the size) at the root of its tree; with a match,
// also takes the best match of the positions met, which come newest first.
// Bytes past the limit cannot be compared, so a position equal to q up to it
// gives q its subtrees and leaves: no later search can tell the two apart,
// and q is nearer. A position out of the window ends the walk, and with it
// its subtrees, which are older still.
template <bool Record>
inline void Walk(LZ_WORK* work, uint32_t q, LZ_MATCH* best)
{
    const unsigned char* at = work->Input + q;
    uint32_t rest = work->Size - q;
    uint32_t limit = rest < LZ_MAX_MATCH ? rest : LZ_MAX_MATCH;
    uint32_t oldest = q > work->Window ? q - work->Window : 0;
    uint32_t* root = &work->Roots[(Word32(at) * 2654435761u) >> (32 - work->RootBits)];
    uint32_t m = *root;
    *root = q;
    uint32_t* smaller = &work->Children[2 * (q & work->RingMask)];
    uint32_t* larger = smaller + 1;
    uint32_t smallerLength = 0, largerLength = 0;
    int bestSaving = -1;
    while (m != LZ_NONE && m >= oldest) {
        const unsigned char* back = work->Input + m;
        uint32_t length = CommonLengthAt(work, q, m, smallerLength < largerLength ? smallerLength : largerLength, limit);
        if (Record && length >= LZ_MIN_MATCH) {
            uint32_t distance = q - m;
            int saving = static_cast<int>(length) - 3 - (length - 4 >= 32 ? 1 : 0) - DistanceWidth(distance);
            if (saving > bestSaving) {
                bestSaving = saving;
                *best = {length, distance};
            }
        }
        uint32_t* node = &work->Children[2 * (m & work->RingMask)];
        if (length == limit) {
            *smaller = node[0];
            *larger = node[1];
            return;
        }
        if (back[length] < at[length]) {
            *smaller = m;
            smaller = node + 1;
            m = node[1];
            smallerLength = length;
        } else {
            *larger = m;
            larger = node;
            m = node[0];
            largerLength = length;
        }
    }
    *smaller = LZ_NONE;
    *larger = LZ_NONE;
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
            Walk<true>(&work, p, &t);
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
            for (uint32_t q = p + 1; q < end && q + 4 < size; q++) Walk<false>(&work, q, nullptr);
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
