// LZ codec: the library's byte-oriented LZ77 format (literal bytes, an escape
// byte chosen per stream, matches of 4 to 8195 bytes at distances up to 16 MiB).
// The decoder checks every token against its input and output. The encoder
// finds matches up to 8 MiB back in tables of the newest position per hash of
// four and of eight bytes and in tables of positions picked by their content,
// and picks the cheapest tokens for each block by dynamic programming over the
// byte costs.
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

// Match search, up to LZ_FAR_WINDOW back: tables of the newest position per
// hash of four and of eight bytes (kept small enough to stay in the cache;
// past a match of LZ_NICE_LENGTH bytes nothing more is looked for) and tables
// of the newest position per hash of each of LZ_FAR_KEYS bytes. The far
// tables hold only the positions whose short hash has the LZ_SAMPLE_MASK bits
// clear (the same ones in every copy of the same bytes): a long repeat is met
// at one of them and followed back. They are read and written LZ_GROUP
// positions at a time, at least LZ_LEAD positions ahead of the parse, their
// entries fetched one group before that, and the bytes of what they hold
// fetched when read.
const uint32_t LZ_FAR_WINDOW = 8388608;
const uint32_t LZ_NICE_LENGTH = 96;
const int LZ_HEAD_BITS = 14;
const int LZ_LONG_HEAD_BITS = 16;
const int LZ_FAR_BITS = 19;
const int LZ_FAR_TABLES = 3;
const uint32_t LZ_FAR_KEYS[LZ_FAR_TABLES] = {16, 24, 32};
const uint32_t LZ_SAMPLE_MASK = 7 << 4;
const uint32_t LZ_LEAD = 32;
const uint32_t LZ_GROUP = 64;
const uint32_t LZ_AHEAD_GROUPS = 4;
// Positions parsed together; the lengths each match is priced at one by one
// (past them only the one before the extra length byte and its full length).
const uint32_t LZ_BLOCK = 32768;
const uint32_t LZ_PRICED_LENGTHS = 64;
// A match at least this long is taken as it is: the positions it covers are
// not searched.
const uint32_t LZ_TAKE_LENGTH = 64;
// After this many searched positions without a match (data that does not
// repeat), only positions whose hash has its low bits clear are searched until
// one matches; both copies of repeated data have the same such positions.
const int LZ_SPARSE_AFTER = 32;
const uint32_t LZ_SPARSE_MASK = 3;
// Inside a match that goes on for at least LZ_INSIDE_LENGTH more bytes only
// sampled positions are searched: later matches that start there are found
// from one of them and followed back to their start (at most LZ_BACK bytes).
const uint32_t LZ_INSIDE_LENGTH = 8;
const uint32_t LZ_BACK = 64;
const int LZ_MAX_FOUND = 2 + LZ_FAR_TABLES;

struct LZ_MATCH {
    uint32_t Length;
    uint32_t Distance;
};

// A sampled position ahead of the parse: its hash per far table and, once it
// is in the tables, the position each held before (plus one, 0: none).
struct LZ_AHEAD {
    uint32_t Hash[LZ_FAR_TABLES];
    uint32_t Found[LZ_FAR_TABLES];
};

// The encoder's work memory: per hash of four and of eight bytes the newest
// position (plus one, 0: none), the far tables, the positions ahead, the end
// of the match taken whole (no search before it) and whether the parse
// searches sparsely;
// and per block position the least cost of the bytes before it and the token
// that ends there on that cost (a distance of 0: a literal).
struct LZ_WORK {
    const unsigned char* Input;
    uint32_t Size;
    uint32_t* Head;
    uint32_t* LongHead;
    uint32_t* Far[LZ_FAR_TABLES];
    LZ_AHEAD* Ahead;
    uint64_t Sampled[LZ_AHEAD_GROUPS];
    uint32_t HeadShift;
    uint32_t LongHeadShift;
    uint32_t FarShift;
    uint32_t Inserted;
    uint32_t FarInserted;
    uint32_t UnsearchedTo;
    bool Sparse;
    uint32_t* Price;
    LZ_MATCH* Step;
};

// A match that goes on past the position being parsed: where it ends and
// its distance (one per distance width).
struct LZ_RUN {
    uint32_t End;
    uint32_t Distance;
};

uint32_t ShortHashAt(const unsigned char* at)
{
    uint32_t key;
    memcpy(&key, at, 4);
    return key * 2654435761u;
}

uint32_t LongHashAt(const unsigned char* at)
{
    uint64_t key;
    memcpy(&key, at, 8);
    return static_cast<uint32_t>(key * 0x9E3779B185EBCA87ull >> 32);
}

bool IsSampled(const unsigned char* at)
{
    return (ShortHashAt(at) >> 16 & LZ_SAMPLE_MASK) == 0;
}

// The far tables' hashes of the bytes at a, each over its key's length; one
// pass, as every key is a multiple of eight bytes and longer than the one before.
void FarHashesAt(const unsigned char* at, uint32_t available, uint32_t* hashes, uint32_t shift)
{
    uint64_t h = 0;
    uint32_t done = 0;
    for (int t = 0; t < LZ_FAR_TABLES; t++) {
        if (available < LZ_FAR_KEYS[t]) {
            hashes[t] = UINT32_MAX;
            continue;
        }
        for (; done < LZ_FAR_KEYS[t]; done += 8) {
            uint64_t word;
            memcpy(&word, at + done, 8);
            h = (h ^ word) * 0x9E3779B185EBCA87ull;
            h ^= h >> 29;
        }
        hashes[t] = static_cast<uint32_t>(h >> 32) >> shift;
    }
}

// Equal bytes at the start of the two, up to limit.
inline uint32_t CommonLength(const unsigned char* a, const unsigned char* b, uint32_t limit)
{
    uint32_t n = 0;
    while (n + 8 <= limit) {
        uint64_t x, y;
        memcpy(&x, a + n, 8);
        memcpy(&y, b + n, 8);
        if (x != y) return n + (__builtin_ctzll(x ^ y) >> 3);
        n += 8;
    }
    while (n < limit && a[n] == b[n]) n++;
    return n;
}

// Equal bytes just before a and b, up to limit.
inline uint32_t CommonLengthBack(const unsigned char* a, const unsigned char* b, uint32_t limit)
{
    uint32_t n = 0;
    while (n + 8 <= limit) {
        uint64_t x, y;
        memcpy(&x, a - n - 8, 8);
        memcpy(&y, b - n - 8, 8);
        if (x != y) return n + (__builtin_clzll(x ^ y) >> 3);
        n += 8;
    }
    while (n < limit && a[-1 - int64_t(n)] == b[-1 - int64_t(n)]) n++;
    return n;
}

int DistanceWidth(uint32_t distance)
{
    return int(distance >= 256) + int(distance >= 65536);
}

// Keeps the list of matches longer and farther one after the other, so that
// for every length the nearest match is the first one listed that long.
void ListMatch(LZ_MATCH* found, int* count, uint32_t length, uint32_t distance)
{
    while (*count > 0 && found[*count - 1].Distance >= distance) --*count;
    found[(*count)++] = {length, distance};
}

// Marks the sampled positions of the 64 from base (bit i: base + i), hashes
// them for the far tables and fetches their entries. While the parse meets no
// matches only the sampled positions its sparse search visits go into the
// tables (later copies are met there too).
void LookAhead(LZ_WORK* work, uint32_t base)
{
    uint32_t last = work->Size >= 4 ? work->Size - 3 : 0;
    uint32_t count = base >= last ? 0 : last - base < LZ_GROUP ? last - base : LZ_GROUP;
    uint64_t bits = 0;
    for (uint32_t i = 0; i < count; i++) bits |= uint64_t(IsSampled(work->Input + base + i)) << i;
    work->Sampled[base / LZ_GROUP % LZ_AHEAD_GROUPS] = bits;
    for (; bits != 0; bits &= bits - 1) {
        uint32_t a = base + uint32_t(__builtin_ctzll(bits));
        LZ_AHEAD* ahead = &work->Ahead[a % (LZ_GROUP * LZ_AHEAD_GROUPS)];
        if (work->Sparse && (ShortHashAt(work->Input + a) >> 16 & LZ_SPARSE_MASK) != 0) {
            for (uint32_t& hash : ahead->Hash) hash = UINT32_MAX;
            continue;
        }
        FarHashesAt(work->Input + a, work->Size - a, ahead->Hash, work->FarShift);
        for (int t = 0; t < LZ_FAR_TABLES; t++) {
            if (ahead->Hash[t] != UINT32_MAX) __builtin_prefetch(&work->Far[t][ahead->Hash[t]]);
        }
    }
}

// Puts the sampled positions of the next 64 into the far tables, noting what
// each entry held and fetching its bytes where the parse will search, after
// looking ahead at the 64 after them.
void FarInsertGroup(LZ_WORK* work)
{
    uint32_t base = work->FarInserted;
    LookAhead(work, base + LZ_GROUP);
    for (uint64_t bits = work->Sampled[base / LZ_GROUP % LZ_AHEAD_GROUPS]; bits != 0; bits &= bits - 1) {
        uint32_t q = base + uint32_t(__builtin_ctzll(bits));
        LZ_AHEAD* ahead = &work->Ahead[q % (LZ_GROUP * LZ_AHEAD_GROUPS)];
        for (int t = 0; t < LZ_FAR_TABLES; t++) {
            ahead->Found[t] = 0;
            if (ahead->Hash[t] == UINT32_MAX) continue;
            uint32_t* entry = &work->Far[t][ahead->Hash[t]];
            if (q < work->UnsearchedTo) {
                *entry = q + 1;
                continue;
            }
            ahead->Found[t] = *entry;
            *entry = q + 1;
            // The tables often hold the same position: its bytes are fetched once.
            if (ahead->Found[t] != 0 && (t == 0 || ahead->Found[t] != ahead->Found[t - 1])) {
                __builtin_prefetch(work->Input + ahead->Found[t] - 1);
            }
        }
    }
    work->FarInserted = base + LZ_GROUP;
}

// Adds the positions before end to the tables of four and eight bytes.
void InsertUpTo(LZ_WORK* work, uint32_t end)
{
    uint32_t shortEnd = work->Size >= 4 ? work->Size - 3 : 0;
    uint32_t longEnd = work->Size >= 8 ? work->Size - 7 : 0;
    if (end > shortEnd) end = shortEnd;
    for (uint32_t q = work->Inserted; q < end; q++) {
        work->Head[ShortHashAt(work->Input + q) >> work->HeadShift] = q + 1;
        if (q < longEnd) work->LongHead[LongHashAt(work->Input + q) >> work->LongHeadShift] = q + 1;
    }
    if (end > work->Inserted) work->Inserted = end;
}

// Lists the matches at p (see ListMatch) from the tables of four and eight
// bytes and, when asked, the far tables, after adding the positions before p;
// the count listed.
int FindMatches(LZ_WORK* work, uint32_t p, bool withFar, LZ_MATCH* found)
{
    InsertUpTo(work, p);
    while (work->FarInserted < p + LZ_LEAD) FarInsertGroup(work);
    int count = 0;
    uint32_t longest = LZ_MIN_MATCH - 1;
    const unsigned char* current = work->Input + p;
    uint32_t remaining = work->Size - p;
    uint32_t head = work->Head[ShortHashAt(current) >> work->HeadShift];
    if (head != 0 && p - (head - 1) <= LZ_FAR_WINDOW) {
        uint32_t length = CommonLength(work->Input + head - 1, current, remaining);
        if (length > longest) {
            longest = length;
            found[count++] = {length, p - (head - 1)};
            if (length >= LZ_NICE_LENGTH || length == remaining) return count;
        }
    }
    // Where the newest four equal bytes go on for eight, they are the newest
    // eight equal bytes too.
    if (remaining >= 8 && longest < 8) {
        uint32_t seen = work->LongHead[LongHashAt(current) >> work->LongHeadShift];
        if (seen != 0 && seen != head && p - (seen - 1) <= LZ_FAR_WINDOW) {
            uint32_t length = CommonLength(work->Input + seen - 1, current, remaining);
            if (length > longest) {
                longest = length;
                ListMatch(found, &count, length, p - (seen - 1));
            }
        }
    }
    const LZ_AHEAD* ahead = &work->Ahead[p % (LZ_GROUP * LZ_AHEAD_GROUPS)];
    for (int t = 0; withFar && t < LZ_FAR_TABLES; t++) {
        uint32_t seen = ahead->Found[t];
        if (seen == 0 || p - (seen - 1) > LZ_FAR_WINDOW || (t > 0 && seen == ahead->Found[t - 1])) continue;
        uint32_t length = CommonLength(work->Input + seen - 1, current, remaining);
        if (length <= longest) continue;
        longest = length;
        ListMatch(found, &count, length, p - (seen - 1));
    }
    return count;
}

uint32_t PowerAtLeast(uint32_t value, uint32_t low, uint32_t high)
{
    uint32_t n = low;
    while (n < high && n < value) n *= 2;
    return n;
}

// Sizes the tables for the input and takes their memory in one block
// (returned; nullptr when it cannot be had).
void* SetUpWork(LZ_WORK* work, const unsigned char* input, uint32_t size)
{
    *work = {};
    work->Input = input;
    work->Size = size;
    uint32_t heads = PowerAtLeast(size, 256, 1u << LZ_HEAD_BITS);
    uint32_t longHeads = PowerAtLeast(size, 256, 1u << LZ_LONG_HEAD_BITS);
    uint32_t fars = PowerAtLeast(size / 8, 256, 1u << LZ_FAR_BITS);
    work->HeadShift = 32 - __builtin_ctz(heads);
    work->LongHeadShift = 32 - __builtin_ctz(longHeads);
    work->FarShift = 32 - __builtin_ctz(fars);
    size_t cleared = sizeof(uint32_t) * (size_t(heads) + size_t(longHeads) + size_t(LZ_FAR_TABLES) * fars);
    // Small inputs need no more of the block than they hold.
    uint32_t block = size < LZ_BLOCK ? size : LZ_BLOCK;
    size_t bytes = cleared + sizeof(LZ_AHEAD) * LZ_GROUP * LZ_AHEAD_GROUPS +
                   (sizeof(uint32_t) + sizeof(LZ_MATCH)) * (block + 1);
    uint32_t* at = static_cast<uint32_t*>(Memory_Alloc(bytes, HV_HERE));
    if (at == nullptr) return nullptr;
    memset(at, 0, cleared);
    work->Head = at;
    at += heads;
    work->LongHead = at;
    at += longHeads;
    for (uint32_t*& table : work->Far) {
        table = at;
        at += fars;
    }
    work->Ahead = reinterpret_cast<LZ_AHEAD*>(at);
    work->Price = reinterpret_cast<uint32_t*>(work->Ahead + LZ_GROUP * LZ_AHEAD_GROUPS);
    work->Step = reinterpret_cast<LZ_MATCH*>(work->Price + block + 1);
    LookAhead(work, 0);
    return work->Head;
}

// Offers the token from block position from to position to, if it is the
// cheapest way there yet.
inline void Offer(LZ_WORK* work, uint32_t from, uint32_t to, uint32_t distance)
{
    uint32_t length = to - from;
    uint32_t cost = work->Price[from] + 3 + uint32_t(DistanceWidth(distance)) + (length >= 36 ? 1 : 0);
    if (cost >= work->Price[to]) return;
    work->Price[to] = cost;
    work->Step[to] = {length, distance};
}

// Offers a match of the given length (at most room and the longest a token
// holds) that starts at block position s, at the lengths that end after block
// position j: each of the first LZ_PRICED_LENGTHS, the longest before the
// extra length byte, and the whole match.
void OfferMatch(LZ_WORK* work, uint32_t j, uint32_t s, uint32_t length, uint32_t room, uint32_t distance, uint32_t from)
{
    if (length > room) length = room;
    if (length > uint32_t(LZ_MAX_MATCH)) length = LZ_MAX_MATCH;
    uint32_t low = j - s + 1 > uint32_t(LZ_MIN_MATCH) ? j - s + 1 : uint32_t(LZ_MIN_MATCH);
    if (from > low) low = from;
    for (uint32_t n = low; n <= length && n <= LZ_PRICED_LENGTHS; n++) Offer(work, s, s + n, distance);
    if (length > 35 && 35 >= low) Offer(work, s, s + 35, distance);
    if (length > LZ_PRICED_LENGTHS) Offer(work, s, s + length, distance);
}

// Offers the rest of a match that goes on for length bytes from block
// position j: whole (up to the longest a token holds), and the part before
// the extra length byte.
void OfferRest(LZ_WORK* work, uint32_t j, uint32_t length, uint32_t distance)
{
    if (length < uint32_t(LZ_MIN_MATCH)) return;
    if (length > uint32_t(LZ_MAX_MATCH)) length = LZ_MAX_MATCH;
    Offer(work, j, j + length, distance);
    if (length > 35) Offer(work, j, j + 35, distance);
}

// The parse state carried from block to block.
struct LZ_PARSE {
    uint32_t SkipTo;
    int Misses;
    LZ_RUN Runs[3];
};

// Offers the rests of the earlier matches from block position j (input
// position start + j), then searches it and offers what it finds; n is the
// block's length.
void ParsePosition(LZ_WORK* work, LZ_PARSE* parse, uint32_t start, uint32_t j, uint32_t n)
{
    const unsigned char* input = work->Input;
    uint32_t p = start + j;
    bool inside = false;
    for (LZ_RUN& run : parse->Runs) {
        if (run.End < p + LZ_MIN_MATCH) continue;
        if (run.End >= p + LZ_INSIDE_LENGTH) inside = true;
        OfferRest(work, j, run.End - p < n - j ? run.End - p : n - j, run.Distance);
    }
    if (p < parse->SkipTo) return;
    if (p + LZ_MIN_MATCH >= work->Size) return;
    uint32_t bits = ShortHashAt(input + p) >> 16;
    if (parse->Misses >= LZ_SPARSE_AFTER && (bits & LZ_SPARSE_MASK) != 0) return;
    bool sampled = (bits & LZ_SAMPLE_MASK) == 0;
    if (inside && !sampled) return;
    LZ_MATCH found[LZ_MAX_FOUND];
    int count = FindMatches(work, p, sampled, found);
    parse->Misses = count == 0 ? parse->Misses + 1 : 0;
    work->Sparse = parse->Misses >= LZ_SPARSE_AFTER;
    uint32_t end = 0;
    uint32_t lastBack = UINT32_MAX, lastLength = 0;
    for (int k = 0; k < count; k++) {
        uint32_t distance = found[k].Distance;
        uint32_t limit = j < LZ_BACK ? j : LZ_BACK;
        uint32_t back = CommonLengthBack(input + p, input + p - distance, p - distance < limit ? p - distance : limit);
        uint32_t s = j - back;
        // From the same start the nearer match listed before costs no more up to its length.
        uint32_t from = back == lastBack ? lastLength + back + 1 : 0;
        lastBack = back;
        lastLength = found[k].Length;
        OfferMatch(work, j, s, found[k].Length + back, n - s, distance, from);
        if (back > 0) OfferRest(work, j, found[k].Length < n - j ? found[k].Length : n - j, distance);
        uint32_t runEnd = p + found[k].Length;
        if (runEnd > end) end = runEnd;
        LZ_RUN& run = parse->Runs[DistanceWidth(distance)];
        if (runEnd > run.End) run = {runEnd, distance};
    }
    if (count > 0 && found[count - 1].Length >= LZ_TAKE_LENGTH) {
        parse->SkipTo = end < start + n ? end : start + n;
        work->UnsearchedTo = parse->SkipTo;
    }
}

// The cheapest path through the block, known from its end, turned round:
// each token moves from the position it ends at to the one it starts at.
void TurnPath(LZ_WORK* work, uint32_t n)
{
    LZ_MATCH token = work->Step[n];
    for (uint32_t j = n; j > 0;) {
        uint32_t from = j - token.Length;
        LZ_MATCH before = work->Step[from];
        work->Step[from] = token;
        token = before;
        j = from;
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

// Parses the input block by block: every searched position offers its
// matches, and the path of least cost through the block is written out.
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

    LZ_PARSE parse = {};
    for (uint32_t start = 0; start < size; start += LZ_BLOCK) {
        uint32_t n = size - start < LZ_BLOCK ? size - start : LZ_BLOCK;
        work.Price[0] = 0;
        for (uint32_t j = 1; j <= n; j++) work.Price[j] = UINT32_MAX;
        for (uint32_t j = 0; j < n; j++) {
            uint32_t literal = work.Price[j] + (input[start + j] == escape ? 2 : 1);
            if (literal < work.Price[j + 1]) {
                work.Price[j + 1] = literal;
                work.Step[j + 1] = {1, 0};
            }
            // Inside a match taken whole nothing new is found; where the
            // cheapest way here is a literal, the rests of the earlier
            // matches offered a byte before cost less.
            if (start + j < parse.SkipTo && j != 0 && work.Step[j].Distance == 0) continue;
            ParsePosition(&work, &parse, start, j, n);
        }
        TurnPath(&work, n);
        for (uint32_t j = 0; j < n; j += work.Step[j].Length) {
            LZ_MATCH t = work.Step[j];
            uint32_t p = start + j;
            if (t.Distance == 0) {
                emit(input[p]);
                if (input[p] == escape) emit(static_cast<unsigned char>(escape));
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
        }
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
