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

// The match a code (escape adjustment undone) and the little-endian word of
// the bytes after it describe: the count of those bytes it takes, 0 for the
// distance-byte count that is never written.
inline unsigned ReadMatch(unsigned code, uint32_t fields, uint64_t* length, uint64_t* distance)
{
    static const uint32_t DISTANCE_MASKS[4] = {0xFF, 0xFFFF, 0xFFFFFF, 0};
    unsigned extra = (code >> 2) & 1;
    unsigned width = code & 3;
    *length = (code >> 3) + LZ_MIN_MATCH + ((fields & (0u - extra) & 0xFF) << 5);
    *distance = ((fields >> (8 * extra)) & DISTANCE_MASKS[width]) + 1;
    return width == 3 ? 0 : extra + width + 1;
}

// Copies a match to *to and moves *to past it; false when it reaches before
// the output or runs past the limit. Sixteen bytes a step where the match is
// at least that far back and the room takes the overshoot (up to 31 bytes
// that later tokens replace), else exactly, in growing blocks.
inline bool PlaceMatch(const unsigned char* out, unsigned char** to, const unsigned char* limit, uint64_t distance,
                       uint64_t length)
{
    unsigned char* at = *to;
    uint64_t room = static_cast<uint64_t>(limit - at);
    if (distance > static_cast<uint64_t>(at - out) || length > room) return false;
    *to = at + length;
    if (distance < 16 || room < length + 32) {
        CopyMatch(at, distance, length);
        return true;
    }
    const unsigned char* from = at - distance;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at), _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at + 16), _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16)));
    for (uint64_t i = 32; i < length; i += 16) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at + i), _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i)));
    }
    return true;
}

// The token body: -1 on any token that would read past the body or write past
// the output, or reach before the start of the output. While sixteen bytes of
// input and output remain, the literals before an escape are found a word at a
// time (a byte of word ^ escapes is zero at an escape), stored whole and cut
// at the escape (what follows overwrites the rest); a run with no escape in
// its first eight bytes moves sixteen bytes a step. The last tokens are read
// one byte at a time, each read checked.
int64_t DecodeBody(const unsigned char* in, const unsigned char* end, unsigned char escape, unsigned char* out,
                   uint64_t capacity)
{
    const uint64_t ones = 0x0101010101010101ull;
    const uint64_t escapes = ones * escape;
    const __m128i spread = _mm_set1_epi8(static_cast<char>(escape));
    unsigned char* to = out;
    unsigned char* const limit = out + capacity;
    uint64_t length, distance;
    while (end - in >= 16 && limit - to >= 16) {
        uint64_t word;
        memcpy(&word, in, 8);
        if ((word & 0xFF) != escape) {
            uint64_t x = word ^ escapes;
            uint64_t found = (x - ones) & ~x & (ones << 7);
            if (found == 0) {
                unsigned hits = 0;
                while (hits == 0 && end - in >= 16 && limit - to >= 16) {
                    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), bytes);
                    hits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, spread)));
                    unsigned run = hits == 0 ? 16 : static_cast<unsigned>(__builtin_ctz(hits));
                    in += run;
                    to += run;
                }
                continue;
            }
            memcpy(to, &word, 8);
            unsigned run = static_cast<unsigned>(__builtin_ctzll(found) >> 3);
            in += run;
            to += run;
        }
        unsigned code = in[1];
        if (code == escape) {
            *to++ = escape;
            in += 2;
            continue;
        }
        code -= code > escape;
        uint32_t fields;
        memcpy(&fields, in + 2, 4);
        unsigned fieldBytes = ReadMatch(code, fields, &length, &distance);
        in += 2 + fieldBytes;
        if (fieldBytes == 0 || !PlaceMatch(out, &to, limit, distance, length)) return -1;
    }
    while (in < end) {
        if (*in != escape) {
            if (to == limit) return -1;
            *to++ = *in++;
            continue;
        }
        if (end - in < 2) return -1;
        unsigned code = in[1];
        in += 2;
        if (code == escape) {
            if (to == limit) return -1;
            *to++ = escape;
            continue;
        }
        code -= code > escape;
        uint32_t fields = 0;
        for (int i = 0; i < 4 && i < end - in; i++) fields |= uint32_t(in[i]) << (8 * i);
        unsigned fieldBytes = ReadMatch(code, fields, &length, &distance);
        if (fieldBytes == 0 || end - in < fieldBytes) return -1;
        in += fieldBytes;
        if (!PlaceMatch(out, &to, limit, distance, length)) return -1;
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
