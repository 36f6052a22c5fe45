// LZ codec: the library's byte-oriented LZ77 format (literal bytes, an escape
// byte chosen per stream, matches of 4 to 8195 bytes at distances up to 16 MiB).
// The decoder checks every token against its input and output. The encoder
// finds matches with a binary search tree per hash of four bytes and picks the
// cheapest tokens for each block by dynamic programming over the byte costs.
// Owns no state; calls the allocator.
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

// Bytes from in before the next escape (or the end), eight at a time.
size_t LiteralRun(const unsigned char* in, const unsigned char* end, unsigned char escape)
{
    const uint64_t ones = 0x0101010101010101ull;
    const uint64_t spread = ones * escape;
    const unsigned char* p = in;
    while (end - p >= 8) {
        uint64_t word;
        memcpy(&word, p, 8);
        uint64_t x = word ^ spread;
        // The lowest byte of x that is zero sets the lowest bit here.
        uint64_t hit = (x - ones) & ~x & (ones << 7);
        if (hit != 0) return size_t(p - in) + size_t(__builtin_ctzll(hit) >> 3);
        p += 8;
    }
    while (p < end && *p != escape) p++;
    return size_t(p - in);
}

// The token body: -1 on any token that would read past the body or write past
// the output, or reach before the start of the output.
int64_t DecodeBody(const unsigned char* in, const unsigned char* end, unsigned char escape, unsigned char* out,
                   uint64_t capacity)
{
    uint64_t produced = 0;
    while (in < end) {
        size_t run = LiteralRun(in, end, escape);
        if (run != 0) {
            if (run > capacity - produced) return -1;
            memcpy(out + produced, in, run);
            produced += run;
            in += run;
            continue;
        }
        in++;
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
        unsigned char* to = out + produced;
        if (distance >= 8 && capacity - produced >= length + 8) {
            // Eight bytes a step, each read from output already written; the
            // last step may write up to seven bytes that later tokens replace.
            for (uint64_t i = 0; i < length; i += 8) {
                uint64_t word;
                memcpy(&word, to - distance + i, 8);
                memcpy(to + i, &word, 8);
            }
        } else {
            CopyMatch(to, distance, length);
        }
        produced += length;
    }
    return static_cast<int64_t>(produced);
}

// Tree search: nodes visited per position, and the length at which the tree
// stops comparing (a match that long is then measured in full).
const int LZ_TREE_DEPTH = 24;
const uint32_t LZ_NICE_LENGTH = 32;
// Positions parsed together, and the lengths each match is priced at one by
// one (past them only the longest before the extra length byte and its full
// length are).
const uint32_t LZ_BLOCK = 32768;
const uint32_t LZ_PRICED_LENGTHS = 8;
// A match at least this long is taken as it is: the positions it covers are
// neither searched nor added to the tree.
const uint32_t LZ_TAKE_LENGTH = 64;
// After this many searched positions without a match (data that does not
// repeat), only positions whose hash has its low bits clear are searched until
// one matches; both copies of repeated data have the same such positions.
const int LZ_SPARSE_AFTER = 32;
const uint32_t LZ_SPARSE_MASK = 3;
// The trees are keyed by a hash of their first LZ_TREE_KEY bytes; shorter
// matches come from a table of the newest position per hash of four bytes.
const uint32_t LZ_TREE_KEY = 6;
const int LZ_TREE_HASH_BITS = 18;
const int LZ_SHORT_HASH_BITS = 16;

struct LZ_MATCH {
    uint32_t Length;
    uint32_t Distance;
};

// The encoder's work memory: per tree hash the newest position added, and per
// position (a ring as large as the window) the two subtrees of a binary search
// tree of older positions with that hash, ordered by the bytes that follow
// them; each position added becomes the root of its tree. Then the newest
// position per short hash.
struct LZ_WORK {
    const unsigned char* Input;
    uint32_t Size;
    uint32_t Window;
    uint32_t TreeShift;
    uint32_t ShortShift;
    int32_t* Head;
    int32_t* Children;
    int32_t* Short;
    // Per block position: the least cost of the bytes before it, and the token
    // that ends there on that cost (a distance of 0: a literal).
    uint32_t* Price;
    LZ_MATCH* Step;
};

uint32_t ShortHashAt(const LZ_WORK* work, uint32_t position)
{
    uint32_t key;
    memcpy(&key, work->Input + position, 4);
    return key * 2654435761u;
}

uint32_t TreeHashAt(const LZ_WORK* work, uint32_t position)
{
    uint64_t key = 0;
    memcpy(&key, work->Input + position, LZ_TREE_KEY);
    return static_cast<uint32_t>((key * 0x9E3779B185EBCA87ull) >> 32);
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

int DistanceWidth(uint32_t distance)
{
    return distance < 256 ? 0 : distance < 65536 ? 1 : 2;
}

// Keeps the list of matches longer and farther one after the other, so that
// for every length the nearest match is the first one listed that long.
void ListMatch(LZ_MATCH* found, int* count, uint32_t length, uint32_t distance)
{
    while (*count > 0 && found[*count - 1].Distance >= distance) --*count;
    found[(*count)++] = {length, distance};
}

// Adds the position to the short table and its tree and lists the matches met
// (see ListMatch); the count listed. The tree walk meets older and older
// positions whose common length with this one only grows, and splits the
// tree into the parts below and above the new root.
int InsertAndFind(LZ_WORK* work, uint32_t p, LZ_MATCH* found)
{
    const unsigned char* current = work->Input + p;
    uint32_t mask = work->Window - 1;
    uint32_t remaining = work->Size - p < uint32_t(LZ_MAX_MATCH) ? work->Size - p : uint32_t(LZ_MAX_MATCH);
    uint32_t limit = remaining < LZ_NICE_LENGTH ? remaining : LZ_NICE_LENGTH;
    int count = 0;
    uint32_t longest = LZ_MIN_MATCH - 1;
    uint32_t s = ShortHashAt(work, p) >> work->ShortShift;
    int32_t recent = work->Short[s];
    work->Short[s] = static_cast<int32_t>(p);
    if (recent >= 0 && p - uint32_t(recent) <= mask) {
        uint32_t length = CommonLength(work->Input + recent, current, remaining < LZ_TREE_KEY ? remaining : LZ_TREE_KEY);
        if (length >= LZ_MIN_MATCH && length < LZ_TREE_KEY) {
            ListMatch(found, &count, length, p - uint32_t(recent));
            longest = length;
        }
    }
    if (p + LZ_TREE_KEY > work->Size) return count;
    uint32_t h = TreeHashAt(work, p) >> work->TreeShift;
    int32_t candidate = work->Head[h];
    work->Head[h] = static_cast<int32_t>(p);
    int32_t* below = &work->Children[size_t(p & mask) * 2];
    int32_t* above = below + 1;
    uint32_t belowLength = 0, aboveLength = 0;
    for (int depth = LZ_TREE_DEPTH;; depth--) {
        uint32_t distance = p - static_cast<uint32_t>(candidate);
        if (candidate < 0 || depth == 0 || distance > mask) {
            *below = *above = -1;
            return count;
        }
        int32_t* pair = &work->Children[size_t((p - distance) & mask) * 2];
        const unsigned char* older = current - distance;
        uint32_t length = belowLength < aboveLength ? belowLength : aboveLength;
        length += CommonLength(older + length, current + length, limit - length);
        if (length > longest) {
            longest = length;
            uint32_t full = length;
            if (length == limit) full += CommonLength(older + length, current + length, remaining - length);
            ListMatch(found, &count, full, distance);
        }
        if (length == limit) {
            // Equal as far as the tree compares: this node's subtrees become the new one's.
            *below = pair[0];
            *above = pair[1];
            return count;
        }
        if (older[length] < current[length]) {
            *below = candidate;
            below = pair + 1;
            candidate = *below;
            belowLength = length;
        } else {
            *above = candidate;
            above = pair;
            candidate = *above;
            aboveLength = length;
        }
    }
}

// Offers the tokens that start at block position j to the positions they end
// at: each length up to LZ_PRICED_LENGTHS at the nearest match that long, and
// the full length of each longer match; none runs past the block (room).
void PriceMatches(LZ_WORK* work, uint32_t j, uint32_t room, const LZ_MATCH* found, int count)
{
    uint32_t base = work->Price[j];
    uint32_t* price = work->Price + j;
    LZ_MATCH* step = work->Step + j;
    uint32_t length = LZ_MIN_MATCH;
    for (int k = 0; k < count; k++) {
        uint32_t distance = found[k].Distance;
        uint32_t top = found[k].Length < room ? found[k].Length : room;
        uint32_t cost = base + 3 + uint32_t(DistanceWidth(distance));
        auto offer = [&](uint32_t at, uint32_t atCost) {
            if (atCost >= price[at]) return;
            price[at] = atCost;
            step[at] = {at, distance};
        };
        for (; length <= top && length <= LZ_PRICED_LENGTHS; length++) offer(length, cost);
        // The longest length before the extra length byte.
        if (top > 35) offer(35, cost);
        if (top > LZ_PRICED_LENGTHS) offer(top, top >= 36 ? cost + 1 : cost);
    }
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
    work.Input = input;
    work.Size = size;
    work.Window = 256;
    while (work.Window < LZ_MAX_WINDOW && work.Window < size) work.Window *= 2;
    int treeBits = 8, shortBits = 8;
    while (treeBits < LZ_TREE_HASH_BITS && (1u << treeBits) < work.Window) treeBits++;
    while (shortBits < LZ_SHORT_HASH_BITS && (1u << shortBits) < work.Window) shortBits++;
    work.TreeShift = 32 - treeBits;
    work.ShortShift = 32 - shortBits;
    size_t heads = size_t(1) << treeBits, shorts = size_t(1) << shortBits;
    size_t bytes = sizeof(int32_t) * (heads + size_t(work.Window) * 2 + shorts) +
                   (sizeof(uint32_t) + sizeof(LZ_MATCH)) * (LZ_BLOCK + 1);
    unsigned char* memory = static_cast<unsigned char*>(Memory_Alloc(bytes, HV_HERE));
    if (memory == nullptr) return 0;
    work.Head = reinterpret_cast<int32_t*>(memory);
    work.Children = work.Head + heads;
    work.Short = work.Children + size_t(work.Window) * 2;
    work.Price = reinterpret_cast<uint32_t*>(work.Short + shorts);
    memset(work.Short, 0xFF, sizeof(int32_t) * shorts);
    work.Step = reinterpret_cast<LZ_MATCH*>(work.Price + LZ_BLOCK + 1);
    memset(work.Head, 0xFF, sizeof(int32_t) * heads);

    uint64_t written = ARCHIVE_LZ_HEADER_SIZE;
    auto emit = [&](unsigned char b) {
        if (out) out[written] = b;
        written++;
    };

    LZ_MATCH found[LZ_TREE_DEPTH + 1];
    uint32_t skipTo = 0;
    int misses = 0;
    for (uint32_t start = 0; start < size; start += LZ_BLOCK) {
        uint32_t n = size - start < LZ_BLOCK ? size - start : LZ_BLOCK;
        work.Price[0] = 0;
        for (uint32_t j = 1; j <= n; j++) work.Price[j] = UINT32_MAX;
        for (uint32_t j = 0; j < n; j++) {
            uint32_t p = start + j;
            uint32_t literal = work.Price[j] + (input[p] == escape ? 2 : 1);
            if (literal < work.Price[j + 1]) {
                work.Price[j + 1] = literal;
                work.Step[j + 1] = {1, 0};
            }
            if (p < skipTo || p + LZ_MIN_MATCH >= size) continue;
            if (misses >= LZ_SPARSE_AFTER && ((ShortHashAt(&work, p) >> 16) & LZ_SPARSE_MASK) != 0) continue;
            int count = InsertAndFind(&work, p, found);
            misses = count == 0 ? misses + 1 : 0;
            if (count == 0) continue;
            PriceMatches(&work, j, n - j, found, count);
            if (found[count - 1].Length >= LZ_TAKE_LENGTH) skipTo = p + (found[count - 1].Length < n - j ? found[count - 1].Length : n - j);
        }
        // The cheapest path, known from its end, is turned round: each token
        // moves from the position it ends at to the one it starts at.
        LZ_MATCH token = work.Step[n];
        for (uint32_t j = n; j > 0;) {
            uint32_t from = j - token.Length;
            LZ_MATCH before = work.Step[from];
            work.Step[from] = token;
            token = before;
            j = from;
        }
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
