// Heap allocator: block layout, tags, TLSF classes, merging, growth and
// region hand-back, resizing, and the faults the checks and stops report.
#include "HvCoreTestSupport.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <random>
#include <regex>
#include <tuple>
#include <vector>

using namespace Harvo;
using HarvoTest::HEAP_STOPPED;
using HarvoTest::LogCapture;

namespace {

// Tallies what the region callbacks do, so a test can tell growth from reuse. The HeapFixture
// constructor resets the whole object; with two fixtures alive at once the counts therefore cover
// both heaps, starting from the construction of the second.
struct REGION_SOURCE {
    int Allocs = 0;
    int Frees = 0;
    bool Refuse = false;
    uint64_t LastSize = 0;
};

// Shared by all fixtures at file scope, because the callbacks are plain functions and nothing in
// their arguments points back to the fixture that uses them.
REGION_SOURCE Source;

// Hands the heap a malloc block as a new region and returns 0, or -1 when it refuses or malloc
// fails. A failed call changes no counter, so Source.Allocs counts only regions that were
// delivered.
int TestAllocRegion(uint32_t, HEAPMEM_CALLBACK_INFO* info, uint64_t size)
{
    if (Source.Refuse) return -1;
    void* memory = malloc(size);
    if (memory == nullptr) return -1;
    // The callback record is the sole link between the three later callbacks and this memory:
    // Data[0] holds the address and Data[1] the size, and both slots must keep that meaning in all
    // four functions.
    info->Data[0] = reinterpret_cast<uint64_t>(memory);
    info->Data[1] = size;
    Source.Allocs++;
    // Kept so that a test can add a region of matching size to a second heap and compare the two.
    Source.LastSize = size;
    return 0;
}

uint64_t TestRegionAddress(uint32_t, HEAPMEM_CALLBACK_INFO* info)
{
    return info->Data[0];
}

uint64_t TestRegionSize(uint32_t, HEAPMEM_CALLBACK_INFO* info)
{
    return info->Data[1];
}

// Counted only here, so Source.Frees equal to Source.Allocs means that each delivered region was
// handed back once.
void TestFreeRegion(uint32_t, HEAPMEM_CALLBACK_INFO* info)
{
    free(reinterpret_cast<void*>(info->Data[0]));
    Source.Frees++;
}

// One row per combination of free-block search (list or TLSF) and tag placement. Separate 0 puts
// the tags inside the region in front of each block; 1 takes them from an array the owner
// supplies.
struct HEAP_LAYOUT {
    const char* Name;
    int Mode;
    int Separate;
};

const HEAP_LAYOUT Layouts[] = {
    {"ListInline", HEAP_MODE_LIST, 0},
    {"TlsfInline", HEAP_MODE_TLSF, 0},
    {"ListSeparate", HEAP_MODE_LIST, 1},
    {"TlsfSeparate", HEAP_MODE_TLSF, 1},
};

// A heap over an owner region of 256 KiB, growing through the test callbacks.
class HeapFixture {
public:
    // The buffers are sized in the initializer list, before the body passes their addresses to
    // InitializeHeap. Separate mode gets 64 tags and 8 region records; inline mode gets empty
    // vectors and counts of 0. With autoAlloc false the heap is limited to the owner region of
    // 262208 bytes.
    explicit HeapFixture(int mode, int separate = 0, bool autoAlloc = true, uint64_t autoAllocSize = 0)
        : Region(256 * 1024 + 64), Tags(separate ? 64 : 0), Infos(separate ? 8 : 0)
    {
        // Resets the counters and clears Refuse, so a test that wants growth refused has to set
        // Refuse after building its fixture.
        Source = REGION_SOURCE();
        EXPECT_EQ(0, InitializeHeap(&Heap, mode, 0, autoAlloc ? 1 : 0, autoAllocSize, 0, TestAllocRegion,
                                    TestRegionAddress, TestRegionSize, TestFreeRegion, Region.data(), Region.size(),
                                    separate, static_cast<uint32_t>(Tags.size()), Tags.data(),
                                    static_cast<uint32_t>(Infos.size()), Infos.data()));
        // From here on a stop throws HEAP_STOPPED instead of running the handler that was
        // installed before. That one is saved and put back by the destructor; nested fixtures
        // unwind correctly because they are destroyed in reverse order.
        Previous = Heap_SetStopHandler(HarvoTest::ThrowOnStop);
    }

    ~HeapFixture()
    {
        // Runs while Region, Tags and Infos still exist, since members are destroyed only after
        // the destructor body.
        TerminateHeap(&Heap);
        Heap_SetStopHandler(Previous);
    }

    // Allocates from the bottom and with the dump-hiding argument 0; tests that need either one
    // changed call AllocMemory directly. The result may be a tag in separate mode, so bytes must
    // be written through User().
    void* Alloc(uint64_t size, uint64_t alignment = 0, const char* path = "Heap.cpp", int line = 1)
    {
        return AllocMemory(&Heap, size, alignment, 0, path, line, 0);
    }

    // The user address whether the heap hands out tags or user pointers.
    uint8_t* User(void* pointer) const
    {
        return static_cast<uint8_t*>(GetAllocMemoryAddress(pointer, Heap.UseSeparateInfo));
    }

    // Accepts what Alloc returned, in either tag placement. Inline, the tag is found from the user
    // address itself, so the bytes just before that address must be intact.
    ALLOCMEMTAG* Tag(void* pointer) const { return GetAllocMemTag(pointer, Heap.UseSeparateInfo); }

    int Free(void* pointer) { return FreeMemory(pointer, Heap.UseSeparateInfo); }

    // Runs the statement and expects it to stop; releases the heap lock the stop left held.
    template <typename Statement>
    void ExpectStop(Statement statement, bool locked)
    {
        EXPECT_THROW(statement(), HEAP_STOPPED);
        if (locked) Thread_LeaveLock(&Heap.Lock);
    }

    HEAPINFO Heap;
    // The heap works directly in these three buffers through raw pointers, so none of them may be
    // resized or reassigned while the fixture lives.
    std::vector<uint8_t> Region;
    std::vector<ALLOCMEMTAG> Tags;
    std::vector<HEAPMEMINFO> Infos;
    HEAP_STOP_HANDLER Previous = nullptr;
};

} // namespace

// Zero has no set bit, so both scans answer -1. With the lowest and highest bit set, the two scans
// must return opposite ends, 0 and 63.
TEST(HeapClasses, BitScansAndClassBoundaries)
{
    EXPECT_EQ(-1, GetMSBIndex(0));
    EXPECT_EQ(-1, GetLSBIndex(0));
    EXPECT_EQ(63, GetMSBIndex(0x8000000000000001ull));
    EXPECT_EQ(0, GetLSBIndex(0x8000000000000001ull));
    // The first level is the index of the top bit, the second the five bits below it. For 228 the
    // top bit is 7 (128), the remainder is 100, and 100 / 4 gives 25; 227 leaves 99 and stays in
    // 24. Sizes 16 and 31 have fewer than five bits below the top one and both land in second
    // level 0.
    struct CASE {
        uint64_t Size;
        int Fli, Sli;
    } cases[] = {{224, 7, 24}, {227, 7, 24}, {228, 7, 25}, {255, 7, 31}, {256, 8, 0}, {192, 7, 16},
                 {16, 4, 0},   {31, 4, 0},   {1ull << 40, 40, 0}, {(1ull << 40) + (3ull << 35), 40, 3}};
    for (const CASE& c : cases) {
        int f, s;
        Heap_GetClass(c.Size, &f, &s);
        EXPECT_EQ(c.Fli, f) << c.Size;
        EXPECT_EQ(c.Sli, s) << c.Size;
    }
}

// Pins the inline layout byte by byte. Code that finds a tag from a user pointer depends on it, so
// a change to the tag or guard size shows up here first.
TEST(HeapAlloc, InlineLayoutAndAlignment)
{
    for (int mode : {HEAP_MODE_LIST, HEAP_MODE_TLSF}) {
        HeapFixture fixture(mode);
        // A request for zero bytes yields null instead of a block with no user bytes.
        EXPECT_EQ(nullptr, fixture.Alloc(0));
        uint8_t* first = static_cast<uint8_t*>(fixture.Alloc(1));
        ASSERT_NE(nullptr, first);
        ALLOCMEMTAG* tag = fixture.Tag(first);
        EXPECT_EQ(reinterpret_cast<uint8_t*>(tag) + 144, first);
        uint32_t distance;
        // The four bytes just before the user address hold the distance back to the tag. Larger
        // alignments push the user address further from the tag, so the tag can't be found by
        // subtracting a constant.
        memcpy(&distance, first - 4, 4);
        EXPECT_EQ(144u, distance);
        EXPECT_EQ(0, memcmp(tag->MagicID, "KMEM", 4));
        EXPECT_EQ(1u, tag->UserSize);
        // Size covers the whole block with tag and guards and stays a multiple of 16, while
        // UserSize keeps the requested byte count, here 1.
        EXPECT_EQ(0u, tag->Size % 16);
        // Requests below 16 are raised to 16. The value 48 is not a power of two, so rounding with
        // a bit mask would fail here while rounding by division passes.
        for (uint64_t alignment : {0ull, 8ull, 16ull, 64ull, 48ull, 4096ull}) {
            uint8_t* block = static_cast<uint8_t*>(fixture.Alloc(40, alignment));
            ASSERT_NE(nullptr, block);
            uint64_t expected = alignment < 16 ? 16 : alignment;
            EXPECT_EQ(0u, reinterpret_cast<uint64_t>(block) % expected) << alignment;
        }
        EXPECT_EQ(0, HeapErrorCheck(&fixture.Heap));
    }
}

// A block cut from the top of a free block, with an alignment larger than the
// distance from that block's start: its tag stays inside the free block.
TEST(HeapAlloc, FromTopWithALargeAlignmentStaysInsideTheFreeBlock)
{
    const uint64_t alignment = 4096;
    // Growth is off, so the block can only come from the free block measured below.
    HeapFixture fixture(HEAP_MODE_LIST, 0, false);
    // Blocks of 512 bytes are allocated until the last free block starts 200 to 3800 bytes into a
    // 4096-byte page. The next page boundary is then less than one alignment step away but still
    // leaves room for a tag.
    auto lastFree = [&]() { return reinterpret_cast<uint64_t>(fixture.Heap.FreeLastTag); };
    while (lastFree() % alignment < 200 || lastFree() % alignment > 3800) ASSERT_NE(nullptr, fixture.Alloc(512));
    uint64_t start = lastFree();
    uint64_t end = start + fixture.Heap.FreeLastTag->Size;
    // The first aligned address at least 132 bytes past the start, room for what precedes the user
    // data. With a start 200 bytes into a page, 332 rounds up to 4096, so the user address lies
    // 3896 bytes after the start.
    uint64_t user = (start + 132 + alignment - 1) / alignment * alignment;
    // The largest multiple of the alignment that fits between that address and the last 16 bytes.
    // Counting this size back from the end and rounding down to the alignment leads exactly to
    // user, so a cut from the top has just one possible position.
    uint64_t size = (end - 16 - user) / alignment * alignment;
    void* block = AllocMemory(&fixture.Heap, size, alignment, 1, "top.cpp", 1, 0);
    ASSERT_NE(nullptr, block);
    EXPECT_EQ(user, reinterpret_cast<uint64_t>(block));
    // A tag placed a full alignment step before the user address would start in front of the free
    // block, over its neighbour. This catches that case.
    EXPECT_GE(reinterpret_cast<uint64_t>(fixture.Tag(block)), start);
    // Writing each user byte before the check shows that the block's range doesn't reach into
    // guards or tags.
    memset(block, 0x5A, size);
    EXPECT_EQ(0, HeapErrorCheck(&fixture.Heap));
    EXPECT_EQ(0, fixture.Free(block));
    EXPECT_EQ(0, HeapErrorCheck(&fixture.Heap));
}

// The tag keeps the last 17 characters of the path, so a long path loses its front and a
// 17-character one is kept whole. A null path becomes NoName and a negative line becomes 0.
TEST(HeapAlloc, TagRecordsPathLineAndNumber)
{
    HeapFixture fixture(HEAP_MODE_TLSF);
    struct CASE {
        const char* Path;
        int Line;
        const char* Name;
        uint32_t StoredLine;
    } cases[] = {
        {"C:\\Work\\Source\\Library\\Main\\HvGraph.cpp", 12, "\\Main\\HvGraph.cpp", 12},
        {"Exactly17Chars.cp", 5, "Exactly17Chars.cp", 5},
        {"short.cpp", -7, "short.cpp", 0},
        {nullptr, 70000, "NoName", 70000},
    };
    for (const CASE& c : cases) {
        ALLOCMEMTAG* tag = fixture.Tag(fixture.Alloc(8, 0, c.Path, c.Line));
        EXPECT_STREQ(c.Name, tag->FileName);
        // The line number is split: the part above 16 bits sits in the flags. For 70000, which is
        // 65536 + 4464, the flag bits contribute 1 << 16 and the rest comes from Line.
        EXPECT_EQ(c.StoredLine, static_cast<uint32_t>(tag->Line | ((tag->Flags & HEAP_TAG_LINE_HIGH) << 16u)));
    }
    // Relabelling by a same-size resize takes exactly one number and the time set since.
    void* block = fixture.Alloc(8);
    ALLOCMEMTAG* tag = fixture.Tag(block);
    EXPECT_EQ(0, SetHeapTime(&fixture.Heap, 0xBEEF));
    // A new time applies only to tags written afterwards; the block allocated before the call
    // keeps 0.
    EXPECT_EQ(0u, tag->Time);
    EXPECT_EQ(0xBEEFu, fixture.Tag(fixture.Alloc(8))->Time);
    // Sets the counter to the largest 24-bit number, so the first relabelling takes 0xFFFFFF and
    // the second shows the wrap to 0.
    fixture.Heap.NextAllocID = 0xFFFFFF;
    ReallocMemory(block, 0, 8, 0, "a.cpp", 1);
    EXPECT_EQ(0xFFFFFFu, static_cast<uint32_t>(tag->AllocIDLow | (tag->AllocIDHigh << 16u)));
    EXPECT_EQ(0xBEEFu, tag->Time);
    ReallocMemory(block, 0, 8, 0, "a.cpp", 1);
    EXPECT_EQ(0u, static_cast<uint32_t>(tag->AllocIDLow | (tag->AllocIDHigh << 16u)));
}

// The piece a split leaves and the first block of a grown region are named
// "Free" with the rest of the name zero; a used block keeps its path's tail.
TEST(HeapAlloc, SplitAndGrowthPiecesAreNamedFree)
{
    // Declared at the full width of the name field, so the comparison below also covers the zero
    // bytes after the word.
    const char expected[sizeof(ALLOCMEMTAG::FileName)] = "Free";
    for (const HEAP_LAYOUT& layout : Layouts) {
        SCOPED_TRACE(layout.Name);
        HeapFixture fixture(layout.Mode, layout.Separate);
        void* kept = fixture.Alloc(40, 0, "kept.cpp");
        fixture.Alloc(200000, 0, "large.cpp");
        // More than the owner region has left: the heap grows.
        fixture.Alloc(100000, 0, "grown.cpp");
        // A second region in the list proves that the last request made the heap grow; without it
        // the loop would only see pieces of the owner region.
        ASSERT_NE(nullptr, fixture.Heap.FirstHeapMem->Next);
        int freeTags = 0;
        for (ALLOCMEMTAG* tag = fixture.Heap.FirstTag; tag != nullptr; tag = tag->Next) {
            if (tag->Flags & HEAP_TAG_USED) continue;
            EXPECT_EQ(0, memcmp(expected, tag->FileName, sizeof(expected)));
            freeTags++;
        }
        // At least the rest of the owner region and the rest of the grown region must be free, so
        // both ways of creating a free tag were examined.
        EXPECT_GE(freeTags, 2);
        EXPECT_STREQ("kept.cpp", fixture.Tag(kept)->FileName);
    }
}

// A free piece cut from memory that held a block's data (or, in separate mode,
// from a spare tag left dirty) starts cleared: no stale bytes pass for the
// user address, the user size or the block start the steps do not set.
TEST(HeapAlloc, SplitPiecesStartCleared)
{
    for (const HEAP_LAYOUT& layout : Layouts) {
        SCOPED_TRACE(layout.Name);
        HeapFixture fixture(layout.Mode, layout.Separate);
        void* kept = fixture.Alloc(40);
        void* dirty = fixture.Alloc(4000);
        // Fills the memory that the next split will cut through. In inline mode the new piece's
        // tag is written on top of these bytes, so any field left unset would read 0x5A.
        memset(fixture.User(dirty), 0x5A, 4000);
        fixture.Free(dirty);
        // The spare list is empty in inline mode. In separate mode a tag comes from the array
        // rather than the region, so the fill above can't dirty it and its fields are set by hand.
        ALLOCMEMTAG* spare = fixture.Heap.SepTagSpare;
        if (spare != nullptr) spare->UserAddress = spare->UserSize = 0x5A5A5A5A5A5A5A5Aull;
        void* block = fixture.Alloc(40);
        ALLOCMEMTAG* piece = fixture.Tag(block)->Next;
        ASSERT_NE(nullptr, piece);
        ASSERT_EQ(0, piece->Flags & HEAP_TAG_USED);
        EXPECT_EQ(0u, piece->UserAddress);
        EXPECT_EQ(0u, piece->UserSize);
        // Skipped in separate mode, where AllocAddress holds the start of the block and is rightly
        // not zero.
        if (!layout.Separate) EXPECT_EQ(0u, piece->AllocAddress);
        EXPECT_EQ(0, HeapErrorCheck(&fixture.Heap));
        fixture.Free(block);
        fixture.Free(kept);
    }
}

// An owner region over memory full of stale bytes: its record starts cleared
// (no neighbour, no used blocks, no flags, an empty callback record), in the
// region itself (inline mode) or from a dirty spare record (separate mode).
TEST(HeapAlloc, RegionRecordsStartCleared)
{
    for (const HEAP_LAYOUT& layout : Layouts) {
        SCOPED_TRACE(layout.Name);
        std::vector<uint8_t> region(64 * 1024, 0x5A);
        std::vector<ALLOCMEMTAG> tags(layout.Separate ? 8 : 0);
        std::vector<HEAPMEMINFO> infos(layout.Separate ? 2 : 0);
        HEAPINFO heap;
        // Starts with no region and no callbacks, so the region added below is the only one and
        // its record can be examined alone.
        ASSERT_EQ(0, InitializeHeap(&heap, layout.Mode, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, 0,
                                    layout.Separate, static_cast<uint32_t>(tags.size()), tags.data(),
                                    static_cast<uint32_t>(infos.size()), infos.data()));
        // Only separate mode needs this: inline, the record is written into the region, which is
        // already full of 0x5A.
        if (layout.Separate) memset(&heap.SepHeapMemSpare->CallbackInfo, 0x5A, sizeof(HEAPMEM_CALLBACK_INFO));
        ASSERT_EQ(0, AddHeapMemory(&heap, region.data(), region.size()));
        const HEAPMEMINFO* record = heap.FirstHeapMem;
        EXPECT_EQ(nullptr, record->Prev);
        EXPECT_EQ(nullptr, record->Next);
        EXPECT_EQ(0u, record->UseMemTagCount);
        EXPECT_EQ(0u, record->Flags);
        const HEAPMEM_CALLBACK_INFO empty = {};
        EXPECT_EQ(0, memcmp(&empty, &record->CallbackInfo, sizeof(empty)));
        EXPECT_EQ(0, HeapErrorCheck(&heap));
        // Called by hand because no fixture owns this heap; it must come before the vectors
        // holding the region, tags and records go away.
        TerminateHeap(&heap);
    }
}

// Freeing the middle of three blocks between two free ones leaves one free tag.
TEST(HeapFree, MergesWithBothNeighbours)
{
    for (const HEAP_LAYOUT& layout : Layouts) {
        SCOPED_TRACE(layout.Name);
        HeapFixture fixture(layout.Mode, layout.Separate);
        void* blocks[4];
        // The fourth block stands between the third and the rest of the region. Without it,
        // freeing the third would merge it with that rest and the counts below would differ.
        for (void*& block : blocks) block = fixture.Alloc(300);
        fixture.Free(blocks[0]);
        fixture.Free(blocks[2]);
        // Three free tags at this point: the first block, the third block and the rest of the
        // region.
        uint32_t before = fixture.Heap.FreeTagNum;
        int64_t freeBefore = fixture.Heap.TotalFreeSize;
        // Read before the free, because merging folds this block into a neighbour and its tag no
        // longer describes it alone.
        int64_t middle = static_cast<int64_t>(fixture.Tag(blocks[1])->Size);
        fixture.Free(blocks[1]);
        // One block becomes free but two free tags disappear into a third, so the count falls from
        // 3 to 2. The free total grows by the middle block's full size, tag included.
        EXPECT_EQ(before - 1, fixture.Heap.FreeTagNum);
        EXPECT_EQ(freeBefore + middle, fixture.Heap.TotalFreeSize);
        EXPECT_EQ(0, HeapErrorCheck(&fixture.Heap));
        fixture.Free(blocks[3]);
        // Freeing the last block joins everything again into the single free tag of an empty
        // region.
        EXPECT_EQ(1u, fixture.Heap.FreeTagNum);
        EXPECT_EQ(0u, fixture.Heap.UseTagNum);
        EXPECT_EQ(0, HeapErrorCheck(&fixture.Heap));
    }
}

TEST(HeapGrowth, GrownRegionGoesBackOwnerRegionStays)
{
    for (const HEAP_LAYOUT& layout : Layouts) {
        SCOPED_TRACE(layout.Name);
        HeapFixture fixture(layout.Mode, layout.Separate);
        int64_t ownerSize = GetHeapTotalSize(&fixture.Heap);
        // Twice the owner region, so it can only be met by a region from the callback.
        void* big = fixture.Alloc(512 * 1024);
        ASSERT_NE(nullptr, big);
        EXPECT_EQ(1, Source.Allocs);
        memset(fixture.User(big), 0x5A, 512 * 1024);
        EXPECT_EQ(0, HeapErrorCheck(&fixture.Heap));
        fixture.Free(big);
        // The region is returned inside the free that empties it, not at a later allocation or at
        // termination.
        EXPECT_EQ(1, Source.Frees);
        EXPECT_EQ(ownerSize, GetHeapTotalSize(&fixture.Heap));
        void* small = fixture.Alloc(100);
        // The small block fits the owner region and needs no growth. Freeing it empties that
        // region too, yet the total stays the same, because only regions obtained from the
        // callback are given back.
        EXPECT_EQ(1, Source.Allocs);
        fixture.Free(small);
        EXPECT_EQ(ownerSize, GetHeapTotalSize(&fixture.Heap));
    }
}

// Whatever order frees the blocks of two grown regions and the owner region,
// each emptied region goes back whole, the heap stays consistent after every
// free, and the free index, the tag list and the totals end as they started.
// The small block in the owner region leaves too little room there for the
// next request; the two grown regions' whole free blocks share a class.
TEST(HeapGrowth, EmptiedRegionsLeaveTheFreeIndexAsBefore)
{
    // The free index, the tag list, the region list and the free totals.
    auto index = [](const HEAPINFO& heap) {
        // Copies the bitmaps and the class heads and tails by value, so the snapshot doesn't
        // change with the heap. It holds tag addresses and can only be compared with another
        // snapshot of the same heap.
        return std::make_tuple(heap.FirstLevelBitmap,
                               std::vector<uint32_t>(heap.SecondLevelBitmap, heap.SecondLevelBitmap + 64),
                               std::vector<ALLOCMEMTAG*>(&heap.ClassHead[0][0], &heap.ClassHead[0][0] + 64 * 32),
                               std::vector<ALLOCMEMTAG*>(&heap.ClassTail[0][0], &heap.ClassTail[0][0] + 64 * 32),
                               heap.FreeFirstTag, heap.FreeLastTag, heap.FirstTag, heap.LastTag, heap.FirstHeapMem,
                               heap.FreeTagNum, heap.TotalFreeSize);
    };
    // 250 KiB leaves 6208 of the owner region's 262208 bytes, even before tags, so 20 KiB forces
    // the first growth. The 100-byte request fits what is there, and 1100 KiB forces the second.
    const uint64_t Sizes[] = {250 * 1024, 20 * 1024, 100, 1100 * 1024};
    for (const HEAP_LAYOUT& layout : Layouts) {
        // next_permutation visits all 24 orders only when it starts from the sorted one.
        std::vector<int> order = {0, 1, 2, 3};
        do {
            SCOPED_TRACE(::testing::Message() << layout.Name << " order " << order[0] << order[1] << order[2]
                                              << order[3]);
            // Building a fixture per order also resets the callback counters, so the two
            // allocations and two frees expected below belong to this order alone.
            HeapFixture fixture(layout.Mode, layout.Separate);
            const auto before = index(fixture.Heap);
            void* blocks[4];
            for (int i = 0; i < 4; i++) ASSERT_NE(nullptr, blocks[i] = fixture.Alloc(Sizes[i]));
            ASSERT_EQ(2, Source.Allocs);
            for (int i = 0; i < 4; i++) {
                fixture.Free(blocks[order[i]]);
                // Checking after each free names the step that broke the structure; the final
                // snapshot alone would only say that one of them did.
                ASSERT_EQ(0, HeapErrorCheck(&fixture.Heap)) << "after free " << i;
            }
            EXPECT_EQ(2, Source.Frees);
            // Compared as a whole tuple, so a class bit left set or a list head left pointing into
            // a returned region fails, even when the counts are right.
            EXPECT_TRUE(before == index(fixture.Heap));
        } while (std::next_permutation(order.begin(), order.end()));
    }
}

// A TLSF heap that grows for a request ends exactly as one given the same
// region first and asked afterwards: the block, the piece split off and the
// free index lie alike in the new region, with the same numbers and classes.
// The separate heap with one spare tag left has none for the block: both fail
// and keep the region's free tag.
TEST(HeapGrowth, GrowingForARequestEqualsAddingTheRegionFirst)
{
    const struct {
        int Separate;
        uint64_t Size;
        uint64_t Alignment;
        bool OneSpareTag;
    } cases[] = {{0, 300 * 1024, 0, false}, {0, 300 * 1024, 4096, false}, {0, 1024 * 1024, 0, false},
                 {0, 2 * 1024 * 1024 + 1, 65536, false}, {1, 300 * 1024, 0, false}, {1, 1024 * 1024 + 7, 256, false},
                 {1, 300 * 1024, 0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "separate " << c.Separate << " size " << c.Size << " alignment "
                                          << c.Alignment << " one spare " << c.OneSpareTag);
        HeapFixture grown(HEAP_MODE_TLSF, c.Separate);
        HeapFixture added(HEAP_MODE_TLSF, c.Separate);
        std::vector<void*> fillers;
        if (c.OneSpareTag) {
            for (HeapFixture* fixture : {&grown, &added}) {
                // Each small block uses up one more tag through its split. Of 64 tags, 62 fillers
                // and the free rest take 63 and leave one.
                while (fixture->Heap.SepTagArrayLength - fixture->Heap.SepTagArrayUseNum > 1) {
                    fixture->Alloc(16);
                }
            }
        }
        // The growth records its region size in Source.LastSize, which the next step uses to give
        // the other heap a region of its own.
        void* block = grown.Alloc(c.Size, c.Alignment, "Grow.cpp", 5);
        ASSERT_EQ(1, Source.Allocs);
        // With a null address the region comes from the callback. The count of 2 after the
        // following allocation shows that the request itself found room and didn't grow the heap
        // again.
        ASSERT_EQ(0, AddHeapMemory(&added.Heap, nullptr, Source.LastSize - 16));
        void* other = added.Alloc(c.Size, c.Alignment, "Grow.cpp", 5);
        ASSERT_EQ(2, Source.Allocs);
        // Failure is expected exactly in the case with one spare tag: the new region's free tag
        // uses it up, and splitting a block off needs another.
        ASSERT_EQ(c.OneSpareTag, block == nullptr);
        ASSERT_EQ(block == nullptr, other == nullptr);
        EXPECT_EQ(0, HeapErrorCheck(&grown.Heap));
        EXPECT_EQ(0, HeapErrorCheck(&added.Heap));
        const HEAPINFO& a = grown.Heap;
        const HEAPINFO& b = added.Heap;
        // The two heaps lie at different addresses, so positions are compared as offsets from the
        // start of each heap's region.
        const uint64_t startA = a.FirstHeapMem->UseStart, startB = b.FirstHeapMem->UseStart;
        // Null maps to UINT64_MAX instead of a wrapped difference, so the zero user address of a
        // free piece compares equal in both heaps.
        auto offset = [](const void* pointer, uint64_t start) {
            return pointer == nullptr ? UINT64_MAX : reinterpret_cast<uint64_t>(pointer) - start;
        };
        // Where a tag's block lies: in the grown (1) or the owner region (0), and how far in.
        auto place = [&](const ALLOCMEMTAG* tag) {
            if (tag == nullptr) return std::make_pair(-1, uint64_t{0});
            // In separate mode the tag lies in the owner's array and its own address says nothing
            // about the block, so the block start comes from AllocAddress. Inline, the tag is the
            // block start.
            uint64_t block = c.Separate ? tag->AllocAddress : reinterpret_cast<uint64_t>(tag);
            return std::make_pair(static_cast<int>(tag->UseHeapMem->Flags & HEAP_REGION_FROM_CALLBACK),
                                  block - tag->UseHeapMem->UseStart);
        };
        EXPECT_EQ(a.FirstLevelBitmap, b.FirstLevelBitmap);
        EXPECT_EQ(0, memcmp(a.SecondLevelBitmap, b.SecondLevelBitmap, sizeof(a.SecondLevelBitmap)));
        EXPECT_EQ(a.FreeTagNum, b.FreeTagNum);
        EXPECT_EQ(a.UseTagNum, b.UseTagNum);
        EXPECT_EQ(a.TotalFreeSize, b.TotalFreeSize);
        EXPECT_EQ(a.TotalUseSize, b.TotalUseSize);
        EXPECT_EQ(a.NextAllocID, b.NextAllocID);
        for (int f = 0; f < 64; f++) {
            for (int s = 0; s < 32; s++) {
                EXPECT_EQ(place(a.ClassHead[f][s]), place(b.ClassHead[f][s])) << f << " " << s;
                EXPECT_EQ(place(a.ClassTail[f][s]), place(b.ClassTail[f][s])) << f << " " << s;
            }
        }
        // The region's tags in order: every field but the addresses, which lie alike.
        int count = 0;
        for (const ALLOCMEMTAG *x = a.FirstHeapMem->FirstMemTag, *y = b.FirstHeapMem->FirstMemTag;
             x != nullptr && y != nullptr && count < 4; x = x->Next, y = y->Next) {
            SCOPED_TRACE(count++);
            // Compares the fields declared before Size as raw bytes. This relies on ALLOCMEMTAG
            // keeping its address fields from Size onwards; a pointer moved in front of it would
            // differ between the heaps and fail here.
            EXPECT_EQ(0, memcmp(x, y, offsetof(ALLOCMEMTAG, Size)));
            EXPECT_EQ(x->Size, y->Size);
            EXPECT_EQ(x->UserSize, y->UserSize);
            EXPECT_EQ(offset(reinterpret_cast<void*>(x->UserAddress), startA),
                      offset(reinterpret_cast<void*>(y->UserAddress), startB));
            EXPECT_EQ(place(x->ListPrev), place(y->ListPrev));
            EXPECT_EQ(place(x->ListNext), place(y->ListNext));
            // Without this flag the next tag in the list doesn't continue this region, so the walk
            // must end. The limit of 4 in the loop bounds it if a flag is wrong.
            if (!(x->Flags & HEAP_TAG_NEXT_ADJACENT)) break;
        }
        // Makes sure the loop compared at least one pair of tags and didn't pass by running zero
        // times.
        EXPECT_GE(count, 1);
    }
}

// A heap without a growth size grows by the request alone: the new region must
// hold the block with its tag, guards and alignment in every mode.
TEST(HeapGrowth, GrowsForLargeRequestsWithoutGrowthSize)
{
    // The sizes lie on, just below and just above whole MiB values, where the added bytes for tag,
    // guards and alignment decide whether a computed region size is still large enough.
    const struct {
        uint64_t Size;
        uint64_t Alignment;
    } cases[] = {{1024 * 1024, 0}, {1024 * 1024 - 100, 0}, {3 * 1024 * 1024 + 1, 0}, {1024 * 1024, 4096},
                 {2 * 1024 * 1024, 65536}};
    for (const HEAP_LAYOUT& layout : Layouts) {
        for (const auto& c : cases) {
            SCOPED_TRACE(::testing::Message() << layout.Name << " size " << c.Size << " alignment " << c.Alignment);
            HeapFixture fixture(layout.Mode, layout.Separate, true, 0);
            void* block = fixture.Alloc(c.Size, c.Alignment);
            ASSERT_NE(nullptr, block);
            // One callback call has to be enough; a region that came out too small would need a
            // further attempt.
            EXPECT_EQ(1, Source.Allocs);
            uint8_t* user = fixture.User(block);
            // Alignment 0 means the default and can't be used as a divisor.
            if (c.Alignment != 0) {
                EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(user) % c.Alignment);
            }
            // Touches the full requested size, so a region that is short by only a few bytes
            // damages a guard and the check stops.
            memset(user, 0x5A, c.Size);
            EXPECT_EQ(0, HeapErrorCheck(&fixture.Heap));
            fixture.Free(block);
            EXPECT_EQ(1, Source.Frees);
        }
    }
}

TEST(HeapGrowth, RefusedGrowthLogsEveryAttemptAndFails)
{
    LogCapture log(L"HeapGrowth.txt");
    HeapFixture fixture(HEAP_MODE_TLSF, 0, true, 0x400000);
    // Set after the fixture, whose constructor clears it.
    Source.Refuse = true;
    EXPECT_EQ(nullptr, fixture.Alloc(1024 * 1024));
    // Growth is tried three times before the request fails, and each refusal writes its own line.
    EXPECT_EQ(3u, HarvoTest::CountOccurrences(log.Text(), HarvoTest::Utf8(L"ヒープ用メモリの確保に失敗しました")));
    // This second fixture resets Source, so the callback would now deliver memory. Source.Allocs
    // staying at 0 shows that a heap with growth off doesn't ask for it.
    HeapFixture fixed(HEAP_MODE_LIST, 0, false);
    EXPECT_EQ(nullptr, fixed.Alloc(1024 * 1024));
    EXPECT_EQ(0, Source.Allocs);
}

TEST(HeapRealloc, SameSizeShrinkGrowInPlaceAndMove)
{
    for (const HEAP_LAYOUT& layout : Layouts) {
        SCOPED_TRACE(layout.Name);
        HeapFixture fixture(layout.Mode, layout.Separate);
        void* block = fixture.Alloc(100, 0, "first.cpp", 1);
        uint8_t* data = fixture.User(block);
        for (int i = 0; i < 100; i++) data[i] = static_cast<uint8_t>(i);
        // Remembered to show that a resize to the same size counts as a new labelling: the address
        // stays, while number, time and path change.
        uint32_t id = fixture.Tag(block)->AllocIDLow;
        fixture.Heap.Time = 77;
        EXPECT_EQ(block, ReallocMemory(block, layout.Separate, 100, 0, "again.cpp", 2));
        EXPECT_NE(id, fixture.Tag(block)->AllocIDLow);
        EXPECT_EQ(77, fixture.Tag(block)->Time);
        EXPECT_STREQ("again.cpp", fixture.Tag(block)->FileName);
        // Size 0 returns null but does not free the block, which the next line confirms with its
        // unchanged size. Callers must still free it themselves.
        EXPECT_EQ(nullptr, ReallocMemory(block, layout.Separate, 0, 0, "zero.cpp", 3));
        EXPECT_EQ(100u, GetAllocSize(block, layout.Separate));

        // The rest of the region is free after the block: grows in place.
        void* grown = ReallocMemory(block, layout.Separate, 5000, 0, "grow.cpp", 4);
        EXPECT_EQ(block, grown);
        EXPECT_EQ(5000u, fixture.Tag(grown)->UserSize);
        for (int i = 0; i < 100; i++) ASSERT_EQ(static_cast<uint8_t>(i), fixture.User(grown)[i]);
        EXPECT_EQ(0, HeapErrorCheck(&fixture.Heap));

        // Takes the memory right behind the block, so the next resize can't extend it and has to
        // copy it elsewhere.
        void* wall = fixture.Alloc(64);
        void* moved = ReallocMemory(grown, layout.Separate, 20000, 0, "move.cpp", 5);
        ASSERT_NE(nullptr, moved);
        EXPECT_NE(grown, moved);
        for (int i = 0; i < 100; i++) ASSERT_EQ(static_cast<uint8_t>(i), fixture.User(moved)[i]);
        // Only the moved block and the wall count as used, so the move released the old block.
        EXPECT_EQ(2u, fixture.Heap.UseTagNum);
        void* shrunk = ReallocMemory(moved, layout.Separate, 10, 0, "shrink.cpp", 6);
        // Shrinking keeps the address, so pointers into the first 10 bytes stay valid.
        EXPECT_EQ(moved, shrunk);
        for (int i = 0; i < 10; i++) ASSERT_EQ(static_cast<uint8_t>(i), fixture.User(shrunk)[i]);
        EXPECT_EQ(0, HeapErrorCheck(&fixture.Heap));
        fixture.Free(shrunk);
        fixture.Free(wall);
        EXPECT_EQ(0u, fixture.Heap.UseTagNum);
    }
}

// A resize that asks for a stricter alignment than the block's address meets
// moves the block, keeping its data.
TEST(HeapRealloc, AStricterAlignmentMovesTheBlock)
{
    for (const HEAP_LAYOUT& layout : Layouts) {
        SCOPED_TRACE(layout.Name);
        HeapFixture fixture(layout.Mode, layout.Separate);
        void* block = fixture.Alloc(100);
        // The first block may happen to lie on a 4096-byte boundary, which would make the test
        // meaningless. The following one lies only a few hundred bytes further and can't be on a
        // boundary as well.
        if (reinterpret_cast<uintptr_t>(fixture.User(block)) % 4096 == 0) block = fixture.Alloc(100);
        ASSERT_NE(0u, reinterpret_cast<uintptr_t>(fixture.User(block)) % 4096);
        for (int i = 0; i < 100; i++) fixture.User(block)[i] = static_cast<uint8_t>(i);
        // 200 bytes would fit in place, since the memory behind the block is free; only the
        // alignment forces the move.
        void* resized = ReallocMemory(block, layout.Separate, 200, 4096, "align.cpp", 1);
        ASSERT_NE(nullptr, resized);
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(fixture.User(resized)) % 4096);
        for (int i = 0; i < 100; i++) ASSERT_EQ(static_cast<uint8_t>(i), fixture.User(resized)[i]);
        EXPECT_EQ(0, HeapErrorCheck(&fixture.Heap));
    }
}

// Random allocations, resizes and frees against a shadow copy of each block's
// contents; the heap must stay consistent and keep every byte.
TEST(HeapStress, RandomOperationsKeepDataAndStructure)
{
    for (const HEAP_LAYOUT& layout : Layouts) {
        SCOPED_TRACE(layout.Name);
        HeapFixture fixture(layout.Mode, layout.Separate);
        struct LIVE {
            void* Block;
            uint64_t Size;
            uint8_t Seed;
        };
        std::vector<LIVE> live;
        // The fixed seed gives the same sequence of numbers on each run, so a failing step can be
        // reached again.
        std::mt19937 random(1234);
        // Writes a pattern that depends on the seed and the position, wrapping at 256, so bytes
        // from another block or from a shifted copy are noticed.
        auto fill = [&](LIVE& entry) {
            uint8_t* data = fixture.User(entry.Block);
            for (uint64_t i = 0; i < entry.Size; i++) data[i] = static_cast<uint8_t>(entry.Seed + i);
        };
        // The size is passed separately because after a resize only the smaller of the old and new
        // sizes is promised to survive.
        auto verify = [&](const LIVE& entry, uint64_t size) {
            const uint8_t* data = fixture.User(entry.Block);
            for (uint64_t i = 0; i < size; i++) {
                if (data[i] != static_cast<uint8_t>(entry.Seed + i)) return false;
            }
            return true;
        };
        // In separate mode the 64 tags are shared by used blocks and the free pieces between them,
        // so fewer blocks are kept alive there.
        size_t limit = layout.Separate ? 20 : 200;
        for (int step = 0; step < 3000; step++) {
            // Values 0 to 4 allocate, 5 to 7 free and 8 or 9 resize. Once the limit is reached, 0
            // to 4 fall through to the free branch, which brings the number of blocks down again.
            int action = static_cast<int>(random() % 10);
            if (action < 5 && live.size() < limit) {
                // One size in eight is drawn from up to 300000 bytes, which can exceed the whole
                // owner region and so exercises growth and hand-back; the others stay within 2000.
                uint64_t size = 1 + random() % (random() % 8 == 0 ? 300000 : 2000);
                uint64_t alignment = (random() % 4 == 0) ? 64 : 0;
                int fromTop = static_cast<int>(random() % 3 == 0);
                void* block = AllocMemory(&fixture.Heap, size, alignment, fromTop, "s.cpp", step, 0);
                // Running out of tags or region records is a permitted result here; the step is
                // skipped and the heap must simply remain consistent.
                if (block == nullptr) continue;
                live.push_back({block, size, static_cast<uint8_t>(random())});
                fill(live.back());
            } else if (action < 8 && !live.empty()) {
                size_t at = random() % live.size();
                ASSERT_TRUE(verify(live[at], live[at].Size));
                fixture.Free(live[at].Block);
                live.erase(live.begin() + static_cast<long>(at));
            } else if (!live.empty()) {
                LIVE& entry = live[random() % live.size()];
                uint64_t size = 1 + random() % 6000;
                void* block = ReallocMemory(entry.Block, layout.Separate, size, 0, "r.cpp", 1);
                // A failed resize leaves the old block valid, so the entry keeps its block, size
                // and pattern and is verified again later.
                if (block == nullptr) continue;
                entry.Block = block;
                ASSERT_TRUE(verify(entry, size < entry.Size ? size : entry.Size));
                entry.Size = size;
                // Refilled to the new size, because the bytes added by growing hold no pattern
                // yet.
                fill(entry);
            }
            // The check walks the heap, so it runs only at every fiftieth step.
            if (step % 50 == 0) {
                ASSERT_EQ(0, HeapErrorCheck(&fixture.Heap));
            }
        }
        for (const LIVE& entry : live) {
            ASSERT_TRUE(verify(entry, entry.Size));
            fixture.Free(entry.Block);
        }
        EXPECT_EQ(0, HeapErrorCheck(&fixture.Heap));
        EXPECT_EQ(0u, fixture.Heap.UseTagNum);
        // With no block left, each grown region must have gone back through the callback.
        EXPECT_EQ(Source.Allocs, Source.Frees);
    }
}

TEST(HeapSeparate, EmptyTagPoolFailsCleanly)
{
    HeapFixture fixture(HEAP_MODE_TLSF, 1);
    std::vector<void*> blocks;
    for (void* block; (block = fixture.Alloc(32)) != nullptr;) blocks.push_back(block);
    // Each block holds one tag and the last tag belongs to the remaining free memory: 63 blocks
    // from 64 tags.
    EXPECT_EQ(fixture.Tags.size() - 1, blocks.size());
    EXPECT_EQ(0, HeapErrorCheck(&fixture.Heap));
    // A resize that would need a new tag moves or fails, never half done.
    EXPECT_EQ(nullptr, ReallocMemory(blocks[0], 1, 10, 0, "x.cpp", 1));
    // The shrink to 10 bytes returned null, and the block still reports its old 32 bytes.
    EXPECT_EQ(32u, GetAllocSize(blocks[0], 1));
    // A new region needs a tag for its free memory. With none left the call fails, and the check
    // after it shows that no half-entered region remains.
    EXPECT_EQ(-1, AddHeapMemory(&fixture.Heap, nullptr, 0x100000));
    EXPECT_EQ(0, HeapErrorCheck(&fixture.Heap));
    for (void* block : blocks) fixture.Free(block);
    EXPECT_EQ(0, HeapErrorCheck(&fixture.Heap));
}

TEST(HeapInfo, LineShowsFieldsAndDataAndHonoursNoDump)
{
    LogCapture log(L"HeapInfo.txt");
    HeapFixture fixture(HEAP_MODE_TLSF);
    uint8_t* block = static_cast<uint8_t*>(fixture.Alloc(5, 0, "Info.cpp", 70000));
    memcpy(block, "\x01\x02\xab\xcd\xef", 5);
    PrintMemTagInfo(block, 0);
    // The last argument marks the block as hidden: neither the direct print nor the dump of used
    // tags below may mention it.
    void* hidden = AllocMemory(&fixture.Heap, 5, 0, 0, "Hidden.cpp", 9, 1);
    PrintMemTagInfo(hidden, 0);
    DumpHeapUsedTags(&fixture.Heap);
    // A free piece cut off by a split shows no stale user data.
    PrintMemTagInfo(reinterpret_cast<ALLOCMEMTAG*>(fixture.Tag(hidden))->Next, 1);
    std::string text = log.Text();
    // The 1 in the last print call says that the pointer is already a tag. Its user size of 0
    // keeps leftover bytes from being shown as data.
    EXPECT_NE(std::string::npos, text.find("user size:         0(     0.000kb)  time:00000  file:Free "));
    // The visible block appears twice, once from the direct print and once from the dump.
    EXPECT_EQ(2u, HarvoTest::CountOccurrences(text, "  data:[01 02 ab cd ef]\r\n"));
    EXPECT_EQ(0u, HarvoTest::CountOccurrences(text, "Hidden.cpp"));
    EXPECT_NE(std::string::npos, text.find("user size:         5(     0.005kb)"));
    EXPECT_NE(std::string::npos, text.find("file:Info.cpp" + std::string(20, ' ') + "line:70000 "));
    EXPECT_EQ(0u, text.find("\tsize:"));
}

// Each fault the allocator must refuse: the statement, whether the heap lock is
// held when it stops, and the message the log must show.
TEST(HeapStops, FaultsAreLoggedWithTheirMessages)
{
    // InfoLine says whether a line describing the tag accompanies the message. Fault is a plain
    // function pointer, so the lambdas below can't capture and receive all they need through the
    // fixture.
    struct CASE {
        const char* Name;
        const wchar_t* Message;
        bool Locked;
        bool InfoLine;
        void (*Fault)(HeapFixture& fixture);
    } cases[] = {
        {"DoubleFree", L"FreeMemory Error : 解放済みのメモリに対して再度解放しようとしました", true, true,
         [](HeapFixture& f) {
             // Stays in use in front of the block, so the freed block can only merge forwards. Its
             // tag then remains at its address, and the second free can read it and find it marked
             // free.
             void* keep = f.Alloc(64);
             void* block = f.Alloc(64);
             (void)keep;
             f.Free(block);
             f.Free(block);
         }},
        {"GuardOnFree", L"FreeMemory Error : デバッグ領域の破壊を確認しました", true, true,
         [](HeapFixture& f) {
             uint8_t* block = static_cast<uint8_t*>(f.Alloc(64));
             // The first byte behind the 64 user bytes belongs to the guard.
             block[64] = 0;
             f.Free(block);
         }},
        {"BadMagicOnFree", L"FreeMemory Error : メモリタグの MagicID が不正です", false, false,
         [](HeapFixture& f) {
             uint8_t* block = static_cast<uint8_t*>(f.Alloc(64));
             // The magic is tested before the lock is taken, and a tag that fails it is not
             // described in the log; hence both flags are false.
             f.Tag(block)->MagicID[0] = 'X';
             f.Free(block);
         }},
        {"GetSizeOfFreed", L"GetAllocSize Error : 解放済みのメモリに対して確保メモリサイズの取得を行おうとしました", false,
         true,
         [](HeapFixture& f) {
             void* keep = f.Alloc(64);
             void* block = f.Alloc(64);
             (void)keep;
             f.Free(block);
             // Reading the size stops without holding the lock, but the tag is still readable and
             // gets its line in the log.
             GetAllocSize(block, 0);
         }},
        {"ReallocFreed", L"ReallocMemory Error : 解放済みのメモリに対して再確保をしようとしました", true, true,
         [](HeapFixture& f) {
             void* keep = f.Alloc(64);
             void* block = f.Alloc(64);
             (void)keep;
             f.Free(block);
             ReallocMemory(block, 0, 128, 0, "x", 1);
         }},
        {"CheckGuardAfterTag", L"HeapErrorCheck Error : デバッグ領域の破壊を確認しました", true, true,
         [](HeapFixture& f) {
             uint8_t* block = static_cast<uint8_t*>(f.Alloc(64));
             // A byte of the guard between the tag and the user data, reached from the tag.
             reinterpret_cast<uint8_t*>(f.Tag(block))[sizeof(ALLOCMEMTAG) + 3] = 0;
             HeapErrorCheck(&f.Heap);
         }},
        // A free that merges blocks leaves their guards as they are, so damage to a free
        // block's guard still shows in the next check.
        {"CheckGuardOfAFreeBlockMergedBackwards", L"HeapErrorCheck Error : デバッグ領域の破壊を確認しました", true,
         true,
         [](HeapFixture& f) {
             void* first = f.Alloc(64);
             void* second = f.Alloc(64);
             // Keeps the second block apart from the free rest, so the free below merges only with
             // the block before it.
             f.Alloc(64);
             ALLOCMEMTAG* tag = f.Tag(first);
             f.Free(first);
             // Damaged after its own free has already checked it, so the fault can only be
             // reported by a later check.
             reinterpret_cast<uint8_t*>(tag)[sizeof(ALLOCMEMTAG) + 5] = 0;
             f.Free(second);
             HeapErrorCheck(&f.Heap);
         }},
        {"CheckGuardOfAFreeBlockMergedForwards", L"HeapErrorCheck Error : デバッグ領域の破壊を確認しました", true, true,
         [](HeapFixture& f) {
             void* first = f.Alloc(64);
             void* second = f.Alloc(64);
             f.Alloc(64);
             ALLOCMEMTAG* tag = f.Tag(second);
             f.Free(second);
             // Size still covers the second block alone, because the third one stops it from
             // merging with the rest. The last byte of the block is therefore its rear guard.
             reinterpret_cast<uint8_t*>(tag)[tag->Size - 1] = 0;
             f.Free(first);
             HeapErrorCheck(&f.Heap);
         }},
        {"CheckTotals", L"HeapErrorCheck Error : 総メモリサイズが一致しません  TotalSize:", true, false,
         [](HeapFixture& f) {
             f.Alloc(64);
             // The recorded sum no longer matches the regions, while all tags stay intact; no
             // single tag is at fault, so no tag line is expected.
             f.Heap.TotalUseSize += 16;
             HeapErrorCheck(&f.Heap);
         }},
        {"CheckUseCount", L"HeapErrorCheck Error : 使用メモリタグの数が一致しません  UseNum:1  Heap->UseTagNum:2", true,
         false,
         [](HeapFixture& f) {
             f.Alloc(64);
             f.Heap.UseTagNum++;
             HeapErrorCheck(&f.Heap);
         }},
        {"CheckFreeCount", L"HeapErrorCheck Error : 空きメモリタグの数が一致しません  FreeNum:1  Heap->FreeTagNum:3", true,
         false,
         [](HeapFixture& f) {
             f.Alloc(64);
             f.Heap.FreeTagNum += 2;
             HeapErrorCheck(&f.Heap);
         }},
        {"CheckClassInfo", L"HeapErrorCheck Error : TLSFエラー　　空きメモリタグカテゴリ情報エラー", true, false,
         [](HeapFixture& f) {
             f.Alloc(64);
             // The tag after the only block is the free rest. Flipping the lowest bit of its
             // second level makes it disagree with the class computed from its size.
             f.Heap.FirstTag->Next->SLI ^= 1;
             HeapErrorCheck(&f.Heap);
         }},
        {"CheckLinks", L"HeapErrorCheck Error : メモリタグの連結情報が不正です  ( MemTag->Prev + MemTag->Prev->Size ):0x",
         true, true,
         [](HeapFixture& f) {
             void* block = f.Alloc(64);
             // The block is the first one in its region, so no block can touch it from below, and
             // the flag contradicts the list.
             f.Tag(block)->Flags |= HEAP_TAG_PREV_ADJACENT;
             HeapErrorCheck(&f.Heap);
         }},
        {"CheckFreeNeighbours", L"HeapErrorCheck Error : 空きメモリタグが上位メモリアドレス方向に連続しています", true,
         true,
         [](HeapFixture& f) {
             void* block = f.Alloc(64);
             f.Tag(block)->Flags &= ~HEAP_TAG_USED;
             // The used list is emptied along with the flag, so the block is no longer listed as
             // used and the check gets as far as the two free neighbours.
             f.Heap.UseFirstTag = f.Heap.UseLastTag = nullptr;
             HeapErrorCheck(&f.Heap);
         }},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.Name);
        LogCapture log(L"HeapStops.txt");
        HeapFixture fixture(HEAP_MODE_TLSF);
        // The lock is released here if the case says so, before the fixture's destructor
        // terminates the damaged heap.
        fixture.ExpectStop([&] { c.Fault(fixture); }, c.Locked);
        std::string text = log.Text();
        // The message must be the first thing in the log, so another check that fires earlier
        // makes the case fail even if the expected text follows.
        EXPECT_EQ(0u, text.find(HarvoTest::Utf8(c.Message))) << text;
        EXPECT_EQ(c.InfoLine, text.find("\tsize:") != std::string::npos) << text;
        // Addresses in the messages are written as 16 hex digits.
        if (strcmp(c.Name, "CheckLinks") == 0) {
            EXPECT_TRUE(std::regex_search(text, std::regex("\\):0x[0-9a-f]{16}  MemTag:0x[0-9a-f]{16}\r\n"))) << text;
        }
    }
}

TEST(HeapCheck, ConsistentHeapPassesSilently)
{
    // Opened outside the loop, so the final comparison covers all four layouts.
    LogCapture log(L"HeapCheck.txt");
    for (const HEAP_LAYOUT& layout : Layouts) {
        HeapFixture fixture(layout.Mode, layout.Separate);
        void* a = fixture.Alloc(10);
        // Larger than the owner region, so the check passes over two regions; freeing the first
        // block afterwards leaves free and used tags in the same heap.
        fixture.Alloc(300000);
        fixture.Free(a);
        EXPECT_EQ(0, HeapErrorCheck(&fixture.Heap));
    }
    EXPECT_EQ("", log.Text());
}
