// LZ codec: the library's byte-oriented LZ77 format (literal bytes, an escape
// byte chosen per stream, matches of 4 to 8195 bytes at distances up to 16 MiB).
// The decoder checks every token against its input and output. The encoder
// finds near matches with binary search trees over the last 64 KiB and far
// ones (up to 8 MiB back) with trees over positions picked by their content,
// and picks the cheapest tokens for each block by dynamic programming over the
// byte costs. Owns no state; calls the allocator.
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

// Tree search: nodes visited per position, and the length at which a tree
// stops comparing (a match that long is then measured in full).
const int LZ_TREE_DEPTH = 24;
const uint32_t LZ_NICE_LENGTH = 32;
// Positions parsed together; the lengths each match is priced at one by one
// (past them only the one before the extra length byte and its full length).
const uint32_t LZ_BLOCK = 32768;
const uint32_t LZ_PRICED_LENGTHS = 64;
// A match at least this long is taken as it is: the positions it covers are
// neither searched nor added to the trees.
const uint32_t LZ_TAKE_LENGTH = 64;
// After this many searched positions without a match (data that does not
// repeat), only positions whose hash has its low bits clear are searched until
// one matches; both copies of repeated data have the same such positions.
const int LZ_SPARSE_AFTER = 32;
const uint32_t LZ_SPARSE_MASK = 3;
// The far tree holds the positions whose hash has these bits clear (one in
// eight, the same ones in every copy of the same bytes). Inside a match that
// goes on for at least LZ_INSIDE_LENGTH more bytes only such positions are
// searched: later matches that start there are found from one of them and
// followed back to their start (at most LZ_BACK bytes).
const uint32_t LZ_SAMPLE_MASK = 7 << 4;
const uint32_t LZ_INSIDE_LENGTH = 8;
const uint32_t LZ_BACK = 64;
// The trees' reach, the bytes their hash keys cover (shorter matches come
// from a table of the newest position per hash of four bytes) and their hash
// table sizes.
const uint32_t LZ_NEAR_WINDOW = 65536;
const uint32_t LZ_FAR_WINDOW = 8388608;
const uint32_t LZ_NEAR_KEY = 8;
const uint32_t LZ_FAR_KEY = 16;
const int LZ_NEAR_HASH_BITS = 16;
const int LZ_FAR_HASH_BITS = 18;
const int LZ_SHORT_HASH_BITS = 16;
// The hash tables of the position this far ahead are fetched early.
const uint32_t LZ_PREFETCH = 8;

struct LZ_MATCH {
    uint32_t Length;
    uint32_t Distance;
};

// A binary search tree per hash of the first Key bytes of its positions,
// ordered by the bytes that follow them. Nodes are numbered as they are added
// (in the near tree a node's number is its position) and kept in a ring of
// slots: two subtrees, and in the far tree the node's position. Each node
// added becomes the root of its tree.
struct LZ_TREE {
    int32_t* Head;
    int32_t* Slots;
    uint32_t Stride;
    uint32_t Mask;
    uint32_t Window;
    uint32_t Shift;
    uint32_t Key;
    uint32_t Count;
};

// The encoder's work memory: the two trees, the newest position per short
// hash, and per block position the least cost of the bytes before it and the
// token that ends there on that cost (a distance of 0: a literal).
struct LZ_WORK {
    const unsigned char* Input;
    uint32_t Size;
    LZ_TREE Near;
    LZ_TREE Far;
    uint32_t ShortShift;
    int32_t* Short;
    uint32_t* Price;
    LZ_MATCH* Step;
};

// A match that goes on past the position being parsed: where it ends and
// its distance (one per distance width).
struct LZ_RUN {
    uint32_t End;
    uint32_t Distance;
};

uint32_t ShortHashAt(const LZ_WORK* work, uint32_t position)
{
    uint32_t key;
    memcpy(&key, work->Input + position, 4);
    return key * 2654435761u;
}

uint32_t TreeHashAt(const LZ_WORK* work, const LZ_TREE* tree, uint32_t position)
{
    uint64_t low = 0, high = 0;
    memcpy(&low, work->Input + position, tree->Key < 8 ? tree->Key : 8);
    if (tree->Key > 8) memcpy(&high, work->Input + position + 8, tree->Key - 8);
    uint64_t key = (low ^ (high * 0xC2B2AE3D27D4EB4Full)) * 0x9E3779B185EBCA87ull;
    return static_cast<uint32_t>(key >> 32) >> tree->Shift;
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

// Adds position p to the tree and lists the matches met that are longer than
// *longest (see ListMatch). The walk meets older and older positions whose
// common length with p only grows, and splits the tree into the parts below
// and above the new root.
void InsertAndFind(LZ_WORK* work, LZ_TREE* tree, uint32_t p, LZ_MATCH* found, int* count, uint32_t* longest)
{
    const unsigned char* current = work->Input + p;
    uint32_t remaining = work->Size - p < uint32_t(LZ_MAX_MATCH) ? work->Size - p : uint32_t(LZ_MAX_MATCH);
    uint32_t limit = remaining < LZ_NICE_LENGTH ? remaining : LZ_NICE_LENGTH;
    bool numbered = tree->Stride > 2;
    // Far numbers stay below 2^31 so that -1 marks an empty subtree; near
    // positions from 2^31 on read as empty and find nothing.
    int32_t self = static_cast<int32_t>(numbered ? tree->Count++ & 0x7FFFFFFF : p);
    uint32_t h = TreeHashAt(work, tree, p);
    int32_t candidate = tree->Head[h];
    tree->Head[h] = self;
    int32_t* below = &tree->Slots[size_t(uint32_t(self) & tree->Mask) * tree->Stride];
    if (numbered) below[2] = static_cast<int32_t>(p);
    int32_t* above = below + 1;
    uint32_t belowLength = 0, aboveLength = 0;
    for (int depth = LZ_TREE_DEPTH;; depth--) {
        int32_t* slot = &tree->Slots[size_t(uint32_t(candidate) & tree->Mask) * tree->Stride];
        uint32_t distance = 0;
        if (candidate >= 0 && depth > 0 && uint32_t(self) - uint32_t(candidate) <= tree->Mask) {
            distance = p - (numbered ? uint32_t(slot[2]) : uint32_t(candidate));
        }
        if (distance == 0 || distance > tree->Window) {
            *below = *above = -1;
            return;
        }
        const unsigned char* older = current - distance;
        uint32_t length = belowLength < aboveLength ? belowLength : aboveLength;
        length += CommonLength(older + length, current + length, limit - length);
        if (length > *longest) {
            *longest = length;
            uint32_t full = length;
            if (length == limit) full += CommonLength(older + length, current + length, remaining - length);
            ListMatch(found, count, full, distance);
        }
        if (length == limit) {
            // Equal as far as the tree compares: this node's subtrees become the new one's.
            *below = slot[0];
            *above = slot[1];
            return;
        }
        if (older[length] < current[length]) {
            *below = candidate;
            below = slot + 1;
            candidate = *below;
            belowLength = length;
        } else {
            *above = candidate;
            above = slot;
            candidate = *above;
            aboveLength = length;
        }
    }
}

// Lists the matches at p (see ListMatch) from the short table, the near tree
// and, when asked, the far tree, adding p to each; the count listed.
int FindMatches(LZ_WORK* work, uint32_t p, bool withFar, LZ_MATCH* found)
{
    int count = 0;
    uint32_t longest = LZ_MIN_MATCH - 1;
    uint32_t remaining = work->Size - p;
    uint32_t s = ShortHashAt(work, p) >> work->ShortShift;
    int32_t recent = work->Short[s];
    work->Short[s] = static_cast<int32_t>(p);
    if (recent >= 0 && p - uint32_t(recent) <= work->Near.Window) {
        uint32_t limit = remaining < LZ_NEAR_KEY ? remaining : LZ_NEAR_KEY;
        uint32_t length = CommonLength(work->Input + recent, work->Input + p, limit);
        if (length >= LZ_MIN_MATCH && length < LZ_NEAR_KEY) {
            ListMatch(found, &count, length, p - uint32_t(recent));
            longest = length;
        }
    }
    if (p + LZ_NEAR_KEY <= work->Size) InsertAndFind(work, &work->Near, p, found, &count, &longest);
    if (withFar && p + LZ_FAR_KEY <= work->Size) InsertAndFind(work, &work->Far, p, found, &count, &longest);
    return count;
}

uint32_t PowerAtLeast(uint32_t value, uint32_t high)
{
    uint32_t n = 256;
    while (n < high && n < value) n *= 2;
    return n;
}

int HashBits(uint32_t slots, int high)
{
    int bits = 8;
    while (bits < high && (1u << bits) < slots) bits++;
    return bits;
}

// Sizes a tree for the input; its tables are placed by PlaceTree.
size_t SizeTree(LZ_TREE* tree, uint32_t window, uint32_t slots, int bits, uint32_t key, bool numbered)
{
    tree->Window = window - 1;
    tree->Mask = slots - 1;
    tree->Shift = 32 - bits;
    tree->Key = key;
    tree->Stride = numbered ? 4 : 2;
    return sizeof(int32_t) * ((size_t(1) << (32 - tree->Shift)) + size_t(slots) * tree->Stride);
}

int32_t* PlaceTree(LZ_TREE* tree, int32_t* at)
{
    size_t heads = size_t(1) << (32 - tree->Shift);
    tree->Head = at;
    memset(tree->Head, 0xFF, sizeof(int32_t) * heads);
    tree->Slots = at + heads;
    return tree->Slots + size_t(tree->Mask + 1) * tree->Stride;
}

// Sizes the trees and tables for the input and takes their memory in one
// block (returned; nullptr when it cannot be had).
void* SetUpWork(LZ_WORK* work, const unsigned char* input, uint32_t size)
{
    work->Input = input;
    work->Size = size;
    uint32_t nearWindow = PowerAtLeast(size, LZ_NEAR_WINDOW);
    uint32_t farWindow = PowerAtLeast(size, LZ_FAR_WINDOW);
    uint32_t farSlots = PowerAtLeast(farWindow / ((LZ_SAMPLE_MASK >> 4) + 1), farWindow);
    int shortBits = HashBits(nearWindow, LZ_SHORT_HASH_BITS);
    work->ShortShift = 32 - shortBits;
    size_t shorts = size_t(1) << shortBits;
    size_t bytes = SizeTree(&work->Near, nearWindow, nearWindow, HashBits(nearWindow, LZ_NEAR_HASH_BITS), LZ_NEAR_KEY, false) +
                   SizeTree(&work->Far, farWindow, farSlots, HashBits(farSlots, LZ_FAR_HASH_BITS), LZ_FAR_KEY, true) +
                   sizeof(int32_t) * shorts + (sizeof(uint32_t) + sizeof(LZ_MATCH)) * (LZ_BLOCK + 1);
    int32_t* at = static_cast<int32_t*>(Memory_Alloc(bytes, HV_HERE));
    if (at == nullptr) return nullptr;
    void* memory = at;
    at = PlaceTree(&work->Far, PlaceTree(&work->Near, at));
    work->Short = at;
    memset(work->Short, 0xFF, sizeof(int32_t) * shorts);
    work->Price = reinterpret_cast<uint32_t*>(at + shorts);
    work->Step = reinterpret_cast<LZ_MATCH*>(work->Price + LZ_BLOCK + 1);
    return memory;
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
void OfferMatch(LZ_WORK* work, uint32_t j, uint32_t s, uint32_t length, uint32_t room, uint32_t distance)
{
    if (length > room) length = room;
    if (length > uint32_t(LZ_MAX_MATCH)) length = LZ_MAX_MATCH;
    uint32_t low = j - s + 1 > uint32_t(LZ_MIN_MATCH) ? j - s + 1 : uint32_t(LZ_MIN_MATCH);
    for (uint32_t n = low; n <= length && n <= LZ_PRICED_LENGTHS; n++) Offer(work, s, s + n, distance);
    if (length > 35 && 35 >= low) Offer(work, s, s + 35, distance);
    if (length > LZ_PRICED_LENGTHS) Offer(work, s, s + length, distance);
}

// Offers the rest of a match that goes on for length bytes from block
// position j: whole, and the part before the extra length byte.
void OfferRest(LZ_WORK* work, uint32_t j, uint32_t length, uint32_t distance)
{
    if (length < uint32_t(LZ_MIN_MATCH)) return;
    Offer(work, j, j + length, distance);
    if (length > 35) Offer(work, j, j + 35, distance);
}

// The parse state carried from block to block.
struct LZ_PARSE {
    uint32_t SkipTo;
    int Misses;
    LZ_RUN Runs[3];
};

// Fetches the hash table entries of a later position into the cache.
void Prefetch(const LZ_WORK* work, uint32_t q)
{
    if (q + LZ_FAR_KEY > work->Size) return;
    __builtin_prefetch(&work->Short[ShortHashAt(work, q) >> work->ShortShift]);
    __builtin_prefetch(&work->Near.Head[TreeHashAt(work, &work->Near, q)]);
    __builtin_prefetch(&work->Far.Head[TreeHashAt(work, &work->Far, q)]);
}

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
    Prefetch(work, p + LZ_PREFETCH);
    uint32_t bits = ShortHashAt(work, p) >> 16;
    if (parse->Misses >= LZ_SPARSE_AFTER && (bits & LZ_SPARSE_MASK) != 0) return;
    bool sampled = (bits & LZ_SAMPLE_MASK) == 0;
    if (inside && !sampled) return;
    LZ_MATCH found[2 * LZ_TREE_DEPTH + 2];
    int count = FindMatches(work, p, sampled, found);
    parse->Misses = count == 0 ? parse->Misses + 1 : 0;
    uint32_t end = 0;
    for (int k = 0; k < count; k++) {
        uint32_t distance = found[k].Distance;
        uint32_t back = 0;
        while (back < j && back < LZ_BACK && p - back > distance && input[p - back - 1] == input[p - back - 1 - distance]) {
            back++;
        }
        uint32_t s = j - back;
        OfferMatch(work, j, s, found[k].Length + back, n - s, distance);
        if (back > 0) OfferRest(work, j, found[k].Length < n - j ? found[k].Length : n - j, distance);
        uint32_t runEnd = p + found[k].Length;
        if (runEnd > end) end = runEnd;
        LZ_RUN& run = parse->Runs[DistanceWidth(distance)];
        if (runEnd > run.End) run = {runEnd, distance};
    }
    if (count > 0 && found[count - 1].Length >= LZ_TAKE_LENGTH) parse->SkipTo = end < start + n ? end : start + n;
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
