// LZ codec: the library's byte-oriented LZ77 format (literal bytes, an escape
// byte chosen per stream, matches of 4 to 8195 bytes at distances up to 16 MiB).
// The decoder checks every token against its input and output. The encoder
// is greedy, in one pass: each position takes the best match of everything up
// to 1 MiB back, found through search trees of the earlier positions, through
// hash chains on inputs that are nearly all long repeats, and through the runs
// of one byte value for positions that start with four equal bytes.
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

// A run of one byte value from Start to End (four bytes or more, not equal
// bytes on either side), and the run of the same value before it.
struct LZ_RUN {
    uint32_t Start;
    uint32_t End;
    uint32_t Previous;
    // The run before it of the same value followed by the same byte.
    uint32_t PreviousAlike;
};

const uint32_t LZ_REPEATS_MAX = 4096;
const uint32_t LZ_REPEAT_MIN = 32;

// Inputs that are nearly all long repeats (most of a search tree's walk is then
// spent inside matches) use chains of the earlier positions whose first Length
// bytes hash alike, one chain set per length, which are cheap to add to.
const int LZ_CHAIN_SHARE = 85;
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
    bool Chains;
    LZ_LEVEL Levels[LZ_LEVELS];
    int RootBits;
    uint32_t* Roots;
    // Each position's smaller and larger subtree, by position modulo twice the
    // window, so that the oldest position in reach keeps its own.
    uint32_t* Children;
    uint32_t RingMask;
    // Stretches by distance modulo their count.
    LZ_REPEAT* Repeats;
    uint32_t RepeatMask;
    // Runs of four or more equal bytes, by number modulo their count, and the
    // latest run of each byte value.
    LZ_RUN* Runs;
    uint32_t RunMask;
    uint32_t RunCount;
    uint32_t LastRun[256];
    // The latest run by value and following byte.
    uint32_t* LastRunAlike;
};

uint32_t WindowFor(uint32_t size)
{
    uint32_t window = 1048576;
    while (window > size && window / 2 > 256 && window / 2 > size) window /= 2;
    return window;
}

// One block of work memory for the runs and either the chains or the roots,
// the stretches and the ring of subtrees.
void* SetUpWork(LZ_WORK* work, const unsigned char* input, uint32_t size, bool chains)
{
    work->Input = input;
    work->Size = size;
    work->Window = WindowFor(size);
    work->Chains = chains;
    work->RootBits = LZ_ROOT_BITS_MIN;
    while (work->RootBits < LZ_ROOT_BITS_MAX && (1u << work->RootBits) < work->Window) work->RootBits++;
    work->RingMask = 2 * work->Window - 1;
    work->RepeatMask = (work->Window < LZ_REPEATS_MAX ? work->Window : LZ_REPEATS_MAX) - 1;
    size_t roots = size_t(1) << work->RootBits;
    size_t repeats = size_t(work->RepeatMask) + 1;
    size_t levels = 0;
    for (int i = 0; i < LZ_LEVELS; i++) levels += (size_t(1) << LZ_LEVEL_BITS[i]) + work->Window;
    // Runs are four bytes or more, so a window meets at most a quarter as many.
    work->RunMask = work->Window / 2 - 1;
    size_t runs = size_t(work->RunMask) + 1;
    size_t words = 65536 + (chains ? levels : roots + size_t(4) * work->Window);
    size_t bytes = words * sizeof(uint32_t) + runs * sizeof(LZ_RUN) + (chains ? 0 : repeats * sizeof(LZ_REPEAT));
    void* memory = Memory_Alloc(bytes, HV_HERE);
    if (memory == nullptr) return nullptr;
    work->LastRunAlike = static_cast<uint32_t*>(memory);
    memset(work->LastRunAlike, 0xFF, 65536 * sizeof(uint32_t));
    work->RunCount = 0;
    memset(work->LastRun, 0xFF, sizeof(work->LastRun));
    uint32_t* next = work->LastRunAlike + 65536;
    if (chains) {
        for (int i = 0; i < LZ_LEVELS; i++) {
            LZ_LEVEL& level = work->Levels[i];
            level.Heads = reinterpret_cast<int32_t*>(next);
            level.Prev = level.Heads + (size_t(1) << LZ_LEVEL_BITS[i]);
            memset(level.Heads, 0xFF, sizeof(int32_t) << LZ_LEVEL_BITS[i]);
            next += (size_t(1) << LZ_LEVEL_BITS[i]) + work->Window;
        }
        work->Runs = reinterpret_cast<LZ_RUN*>(next);
        return memory;
    }
    work->Roots = next;
    work->Children = work->Roots + roots;
    work->Runs = reinterpret_cast<LZ_RUN*>(work->Children + size_t(4) * work->Window);
    work->Repeats = reinterpret_cast<LZ_REPEAT*>(work->Runs + runs);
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

// The bytes a match saves over its literals: less its escape, code, extra
// length byte and distance bytes beyond the first.
inline int SavingOf(uint32_t distance, uint32_t length)
{
    return static_cast<int>(length) - 3 - (length - 4 >= 32 ? 1 : 0) - DistanceWidth(distance);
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
            int saving = SavingOf(distance, length);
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
void InsertInChains(LZ_WORK* work, uint32_t q)
{
    uint32_t slot = q & (work->Window - 1);
    for (int i = 0; i < LZ_LEVELS && q + LZ_LEVEL_LENGTHS[i] <= work->Size; i++) {
        LZ_LEVEL& level = work->Levels[i];
        uint32_t hash = LevelHash(work->Input + q, LZ_LEVEL_LENGTHS[i], LZ_LEVEL_BITS[i]);
        level.Prev[slot] = level.Heads[hash];
        level.Heads[hash] = static_cast<int32_t>(q);
    }
}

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
LZ_MATCH ChainSearch(const LZ_WORK* work, uint32_t p)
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
            uint32_t length = CommonLength(at, back, 0, limit);
            int saving = SavingOf(distance, length);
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

// Positions whose first four bytes are one value stay out of the trees (inside
// a run each would walk down the tails of every earlier run); only they can
// match each other, and the runs they lie in tell their common lengths.
inline bool StartsRun(const LZ_WORK* work, uint32_t q)
{
    return Word32(work->Input + q) == work->Input[q] * 0x01010101u;
}

// Notes the run starting at q, when q is its first byte.
void NoteRun(LZ_WORK* work, uint32_t q)
{
    const unsigned char* input = work->Input;
    unsigned char value = input[q];
    if (q > 0 && input[q - 1] == value) return;
    uint32_t end = q + 4;
    while (end < work->Size && input[end] == value) end++;
    uint32_t number = work->RunCount++;
    uint32_t alike = LZ_NONE;
    if (end < work->Size) {
        uint32_t* last = &work->LastRunAlike[value << 8 | input[end]];
        alike = *last;
        *last = number;
    }
    work->Runs[number & work->RunMask] = {q, end, work->LastRun[value], alike};
    work->LastRun[value] = number;
}

struct LZ_CHOICE {
    LZ_MATCH Match;
    int Saving;
};

// Takes a candidate saving strictly more, or as much and nearer.
inline void Consider(LZ_CHOICE* choice, uint32_t distance, uint32_t length)
{
    int saving = SavingOf(distance, length);
    if (saving > choice->Saving || (saving == choice->Saving && distance < choice->Match.Distance)) {
        *choice = {{length, distance}, saving};
    }
}

// The best match of p, whose first four bytes are one value. Its run has k
// bytes left. In an earlier run ending at e, the position t bytes before e
// matches p for t bytes when t < k, and for k plus the common length of the
// bytes at e and at p + k when t = k. Along one run the saving rises by one
// with each t except where t reaches 36 or the distance a width step, so the
// best t of a run is one of those or the largest. The nearest run of k bytes
// or more matches at least k; past it only runs followed by the same byte as
// p's run can match longer. Inside its own run p meets the byte before it for
// all k bytes, which only such a longer match can beat.
LZ_MATCH RunSearch(LZ_WORK* work, uint32_t p)
{
    const unsigned char* input = work->Input;
    unsigned char value = input[p];
    uint32_t rest = work->Size - p;
    uint32_t limit = rest < LZ_MAX_MATCH ? rest : LZ_MAX_MATCH;
    const LZ_RUN& own = work->Runs[work->LastRun[value] & work->RunMask];
    uint32_t k = own.End - p;
    uint32_t reach = k < limit ? k : limit;
    LZ_CHOICE choice = {{0, 0}, -1};
    auto held = [&](uint32_t number) { return number != LZ_NONE && work->RunCount - number <= work->RunMask + 1; };
    auto extended = [&](const LZ_RUN& run) {
        return k < limit ? k + CommonLength(input + run.End, input + own.End, 0, limit - k) : k;
    };
    if (own.Start < p) {
        Consider(&choice, 1, reach);
        if (k >= limit) return choice.Match;
    } else {
        for (uint32_t number = own.Previous; held(number);) {
            const LZ_RUN& run = work->Runs[number & work->RunMask];
            uint32_t gap = p - run.End;
            if (gap + LZ_MIN_MATCH > work->Window || SavingOf(gap + LZ_MIN_MATCH, reach) <= choice.Saving) break;
            uint32_t length = run.End - run.Start;
            uint32_t most = length < reach ? length : reach;
            if (most > work->Window - gap) most = work->Window - gap;
            const uint32_t steps[4] = {LZ_MIN_MATCH, 35, 255 - gap, 65535 - gap};
            for (uint32_t t : steps) {
                if (t >= LZ_MIN_MATCH && t < most && t < 65536) Consider(&choice, gap + t, t);
            }
            if (most == k) {
                Consider(&choice, gap + k, extended(run));
                break;
            }
            Consider(&choice, gap + most, most);
            number = run.Previous;
        }
        if (k >= limit) return choice.Match;
    }
    for (uint32_t number = own.PreviousAlike; held(number);) {
        const LZ_RUN& run = work->Runs[number & work->RunMask];
        uint32_t gap = p - run.End;
        if (gap + k > work->Window) break;
        if (run.End - run.Start >= k) Consider(&choice, gap + k, extended(run));
        number = run.PreviousAlike;
    }
    return choice.Match;
}

// The share, in percent, of the input that a quick parse finds in repeats of
// 32 bytes or more within the window: each position is looked up by a hash of
// its first 32 bytes among the latest position of each hash. -1 when its
// table cannot be had.
int RepeatShare(const unsigned char* input, uint32_t size, uint32_t window)
{
    const int bits = 16;
    uint32_t* latest = static_cast<uint32_t*>(Memory_Alloc(sizeof(uint32_t) << bits, HV_HERE));
    if (latest == nullptr) return -1;
    memset(latest, 0xFF, sizeof(uint32_t) << bits);
    uint64_t covered = 0;
    for (uint32_t p = 0; p + 32 <= size;) {
        uint64_t h = (Word64(input + p) * 0x9E3779B97F4A7C15ull) ^ (Word64(input + p + 24) * 0xC2B2AE3D27D4EB4Full);
        uint32_t* slot = &latest[h >> (64 - bits)];
        uint32_t q = *slot;
        *slot = p;
        if (q != LZ_NONE && p - q <= window && memcmp(input + q, input + p, 32) == 0) {
            uint32_t length = CommonLength(input + p, input + q, 32, size - p);
            covered += length;
            p += length;
        } else {
            p++;
        }
    }
    Memory_Free(latest);
    return size == 0 ? 0 : static_cast<int>(covered * 100 / size);
}

// The best match of p (p + 4 below the size), adding p to what later searches see.
LZ_MATCH SearchAndAdd(LZ_WORK* work, uint32_t p)
{
    LZ_MATCH best = {0, 0};
    if (StartsRun(work, p)) {
        NoteRun(work, p);
        return RunSearch(work, p);
    }
    if (work->Chains) {
        best = ChainSearch(work, p);
        InsertInChains(work, p);
        return best;
    }
    Walk<true>(work, p, &best);
    return best;
}

// Adds q, inside a match, to what later searches see.
void Add(LZ_WORK* work, uint32_t q)
{
    if (StartsRun(work, q)) {
        NoteRun(work, q);
    } else if (work->Chains) {
        InsertInChains(work, q);
    } else {
        Walk<false>(work, q, nullptr);
    }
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

    int share = RepeatShare(input, size, WindowFor(size));
    if (share < 0) return 0;
    LZ_WORK work = {};
    void* memory = SetUpWork(&work, input, size, share >= LZ_CHAIN_SHARE);
    if (memory == nullptr) return 0;

    uint64_t written = ARCHIVE_LZ_HEADER_SIZE;
    auto emit = [&](unsigned char b) {
        if (out) out[written] = b;
        written++;
    };

    for (uint32_t p = 0; p < size;) {
        LZ_MATCH t = {0, 0};
        if (p + 4 < size) {
            t = SearchAndAdd(&work, p);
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
            for (uint32_t q = p + 1; q < end && q + 4 < size; q++) Add(&work, q);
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
