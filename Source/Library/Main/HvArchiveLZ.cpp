// LZ codec: the library's byte-oriented LZ77 format (literal bytes, an escape
// byte chosen per stream, matches of 4 to 8195 bytes at distances up to 16 MiB).
// The decoder checks every token against its input and output. The encoder
// is greedy, in one pass: each position takes the best match of everything up
// to 1 MiB back, found through hash chains of several prefix lengths.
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
// nearest among equal savings. It walks chains of the earlier positions whose
// first Length bytes hash alike, one chain set per length. Candidates are met
// nearest first; once a winner would need as many equal bytes as a longer
// level's length, the walk goes on in that level's chain, which holds every
// farther position that can still win and skips the many that cannot.
const int LZ_LEVELS = 10;
const uint32_t LZ_LEVEL_LENGTHS[LZ_LEVELS] = {4, 6, 8, 12, 16, 24, 32, 64, 256, 4096};
const int LZ_LEVEL_BITS[LZ_LEVELS] = {20, 16, 16, 16, 16, 16, 16, 16, 16, 16};

struct LZ_LEVEL {
    int32_t* Heads;
    // The position before each position in its chain, by position modulo the window.
    int32_t* Prev;
};

struct LZ_WORK {
    const unsigned char* Input;
    uint32_t Size;
    uint32_t Window;
    LZ_LEVEL Levels[LZ_LEVELS];
};

uint32_t WindowFor(uint32_t size)
{
    uint32_t window = 1048576;
    while (window > size && window / 2 > 256 && window / 2 > size) window /= 2;
    return window;
}

// One block of work memory for every level's heads and ring.
void* SetUpWork(LZ_WORK* work, const unsigned char* input, uint32_t size)
{
    work->Input = input;
    work->Size = size;
    work->Window = WindowFor(size);
    size_t total = 0;
    for (int i = 0; i < LZ_LEVELS; i++) total += (size_t(1) << LZ_LEVEL_BITS[i]) + work->Window;
    void* memory = Memory_Alloc(total * sizeof(int32_t), HV_HERE);
    if (memory == nullptr) return nullptr;
    int32_t* words = static_cast<int32_t*>(memory);
    for (int i = 0; i < LZ_LEVELS; i++) {
        LZ_LEVEL& level = work->Levels[i];
        level.Heads = words;
        level.Prev = words + (size_t(1) << LZ_LEVEL_BITS[i]);
        memset(level.Heads, 0xFF, sizeof(int32_t) << LZ_LEVEL_BITS[i]);
        words += (size_t(1) << LZ_LEVEL_BITS[i]) + work->Window;
    }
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

// A hash of words within the first length bytes only: equal first bytes, equal hash.
inline uint32_t LevelHash(const unsigned char* at, uint32_t length, int bits)
{
    uint64_t h;
    if (length < 8) {
        h = (uint64_t(Word32(at)) << 32 | Word32(at + length - 4)) * 0x9E3779B97F4A7C15ull;
    } else {
        h = Word64(at) * 0x9E3779B97F4A7C15ull;
        h = (h ^ Word64(at + length / 2 - 4)) * 0xC2B2AE3D27D4EB4Full;
        h = (h ^ Word64(at + length - 8)) * 0x165667B19E3779F9ull;
    }
    return static_cast<uint32_t>(h >> (64 - bits));
}

// Links q at the head of its chain on every level it has the bytes for.
void Insert(LZ_WORK* work, uint32_t q)
{
    uint32_t slot = q & (work->Window - 1);
    for (int i = 0; i < LZ_LEVELS && q + LZ_LEVEL_LENGTHS[i] <= work->Size; i++) {
        LZ_LEVEL& level = work->Levels[i];
        uint32_t hash = LevelHash(work->Input + q, LZ_LEVEL_LENGTHS[i], LZ_LEVEL_BITS[i]);
        level.Prev[slot] = level.Heads[hash];
        level.Heads[hash] = static_cast<int32_t>(q);
    }
}

// Equal bytes of a and b, at most limit; eight at a time while they last.
inline uint32_t CommonLength(const unsigned char* a, const unsigned char* b, uint32_t limit)
{
    uint32_t n = 0;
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

// The window's oldest position seen from p.
inline uint32_t OldestFor(const LZ_WORK* work, uint32_t p)
{
    return p > work->Window ? p - work->Window : 0;
}

// The nearest position of level i's chain of p at or before from, -1 when the
// window holds none.
int32_t LevelStart(const LZ_WORK* work, int i, uint32_t p, uint32_t from)
{
    const LZ_LEVEL& level = work->Levels[i];
    int32_t q = level.Heads[LevelHash(work->Input + p, LZ_LEVEL_LENGTHS[i], LZ_LEVEL_BITS[i])];
    while (q != -1 && static_cast<uint32_t>(q) > from) q = level.Prev[static_cast<uint32_t>(q) & (work->Window - 1)];
    return q != -1 && static_cast<uint32_t>(q) >= OldestFor(work, p) ? q : -1;
}

// Every earlier position of the window, nearest first. A candidate must save
// strictly more than the best so far, so it needs at least bestSaving + 4 +
// its width equal bytes, and its last needed byte is compared first. Farther
// candidates are no narrower: once that need passes the limit none of them
// can save more, and once it reaches a level's length only that level's chain
// can hold them.
LZ_MATCH Search(const LZ_WORK* work, uint32_t p)
{
    LZ_MATCH best = {0, 0};
    int bestSaving = -1;
    uint32_t rest = work->Size - p;
    uint32_t limit = rest < LZ_MAX_MATCH ? rest : LZ_MAX_MATCH;
    uint32_t oldest = OldestFor(work, p);
    const unsigned char* at = work->Input + p;
    int level = 0;
    int32_t q = LevelStart(work, 0, p, p - 1);
    while (q != -1) {
        uint32_t from = static_cast<uint32_t>(q);
        uint32_t distance = p - from;
        int width = DistanceWidth(distance);
        uint32_t need = static_cast<uint32_t>(bestSaving + 4 + width);
        if (need > limit) break;
        if (level + 1 < LZ_LEVELS && need >= LZ_LEVEL_LENGTHS[level + 1]) {
            while (level + 1 < LZ_LEVELS && need >= LZ_LEVEL_LENGTHS[level + 1]) level++;
            q = LevelStart(work, level, p, from);
            continue;
        }
        if (need < LZ_MIN_MATCH) need = LZ_MIN_MATCH;
        const unsigned char* back = at - distance;
        if (at[need - 1] == back[need - 1]) {
            uint32_t length = CommonLength(at, back, limit);
            int saving = static_cast<int>(length) - 3 - (length - 4 >= 32 ? 1 : 0) - width;
            if (length >= LZ_MIN_MATCH && saving > bestSaving) {
                bestSaving = saving;
                best = {length, distance};
            }
        }
        q = work->Levels[level].Prev[from & (work->Window - 1)];
        if (q != -1 && static_cast<uint32_t>(q) < oldest) q = -1;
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
            t = Search(&work, p);
            Insert(&work, p);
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
            for (uint32_t q = p + 1; q < end && q + 2 < size; q++) Insert(&work, q);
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
