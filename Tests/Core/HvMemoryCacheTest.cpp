// Per-thread reuse of freed small blocks: a held block serves the next
// allocation of its size relabelled as a new one, stays out of the totals and
// the dump, goes back to its heap at the dump, at the end of its thread and on
// a second free, and a write after free into its guard area is still caught.
#include "HvCoreTestSupport.h"
#include "HvMemory.h"
#include "HvMemoryCache.h"

#include <cstring>
#include <thread>
#include <vector>

using namespace Harvo;
using HarvoTest::CountOccurrences;
using HarvoTest::LogCapture;

namespace {

uint32_t AllocID(const ALLOCMEMTAG* tag)
{
    return tag->AllocIDLow | (static_cast<uint32_t>(tag->AllocIDHigh) << 16);
}

// Starts every case with nothing held.
class MemoryCache : public ::testing::Test {
protected:
    void SetUp() override
    {
        Memory_Free(Memory_Alloc(1, HV_HERE));
        LogCapture log(L"MemoryCacheSetUp.txt");
        Memory_DumpAllocations();
        ASSERT_EQ(0, MemoryCache_HeldCount());
    }
};

} // namespace

TEST_F(MemoryCache, FreedBlockServesTheNextAllocationOfItsSizeRelabelled)
{
    int count = Memory_GetAllocCount();
    uint64_t total = Memory_GetAllocTotalSize();
    int used = static_cast<int>(MemoryState.SmallHeap.UseTagNum);
    void* first = Memory_Alloc(40, "First.cpp", 11);
    ASSERT_NE(nullptr, first);
    uint32_t firstID = AllocID(Heap_GetAllocMemTag(first, 0));
    // The room of the block: 48, or more when the heap left the rest of a small free block in it.
    uint64_t room = Heap_UserCapacity(Heap_GetAllocMemTag(first, 0));
    ASSERT_GE(room, 48u);
    ASSERT_LT(room, MEMORY_CACHE_LIMIT);
    Memory_Free(first);
    EXPECT_EQ(1, MemoryCache_HeldCount());
    EXPECT_EQ(count, Memory_GetAllocCount());
    EXPECT_EQ(total, Memory_GetAllocTotalSize());
    EXPECT_EQ(used + 1, static_cast<int>(MemoryState.SmallHeap.UseTagNum)) << "a held block stays used in its heap";

    // Another size class leaves it alone; its own size, or a smaller one of the class, takes it.
    void* other = Memory_Alloc(room + 1, HV_HERE);
    EXPECT_NE(first, other);
    EXPECT_EQ(1, MemoryCache_HeldCount());
    void* again = Memory_Alloc(room - 15, "Second.cpp", 70000);
    EXPECT_EQ(first, again);
    EXPECT_EQ(0, MemoryCache_HeldCount());
    const ALLOCMEMTAG* tag = Heap_GetAllocMemTag(again, 0);
    EXPECT_STREQ("Second.cpp", tag->FileName);
    EXPECT_EQ(70000 & 0xFFFF, tag->Line);
    EXPECT_EQ(70000 >> 16, tag->Flags & HEAP_TAG_LINE_HIGH);
    EXPECT_EQ(0, tag->Flags & HEAP_TAG_HELD);
    EXPECT_NE(firstID, AllocID(tag)) << "a reused block gets a new allocation number";
    EXPECT_EQ(room - 15, Heap_GetAllocSize(again, 0));
    EXPECT_EQ(count + 2, Memory_GetAllocCount());
    EXPECT_EQ(total + 2 * room - 14, Memory_GetAllocTotalSize());
    memset(again, 0x5A, room - 15);
    EXPECT_EQ(0, Memory_CheckHeapsFull());

    // Aligned requests and blocks above the limit always take the heap.
    Memory_Free(again);
    void* aligned = Memory_AllocAligned(40, 64, HV_HERE);
    EXPECT_NE(first, aligned);
    void* big = Memory_Alloc(MEMORY_CACHE_LIMIT + 1, HV_HERE);
    Memory_Free(big);
    EXPECT_EQ(1, MemoryCache_HeldCount());
    Memory_Free(aligned);
    Memory_Free(other);
    EXPECT_EQ(count, Memory_GetAllocCount());
    EXPECT_EQ(total, Memory_GetAllocTotalSize());
}

TEST_F(MemoryCache, DumpHandsHeldBlocksBackAndListsOnlyLiveOnes)
{
    int used = static_cast<int>(MemoryState.SmallHeap.UseTagNum);
    void* live = Memory_Alloc(24, "StillLive.cpp", 3);
    std::vector<void*> blocks;
    for (int i = 0; i < 20; i++) blocks.push_back(Memory_Alloc(16 + 24 * (i % 10), "FreedAgain.cpp", i));
    for (void* block : blocks) Memory_Free(block);
    EXPECT_GT(MemoryCache_HeldCount(), 0);
    LogCapture log(L"MemoryCacheDump.txt");
    Memory_DumpAllocations();
    std::string text = log.Text();
    EXPECT_EQ(0, MemoryCache_HeldCount());
    EXPECT_EQ(used + 1, static_cast<int>(MemoryState.SmallHeap.UseTagNum));
    EXPECT_EQ(1u, CountOccurrences(text, "file:StillLive.cpp"));
    EXPECT_EQ(0u, CountOccurrences(text, "file:FreedAgain.cpp")) << text;
    EXPECT_EQ(0, Memory_CheckHeapsFull());
    Memory_Free(live);
}

TEST_F(MemoryCache, SwitchesTakeTheLockedPath)
{
    struct CASE {
        int CheckEachCall, TotalsEachCall, LogEachCall;
        int64_t TraceSize;
    } cases[] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, -1}, {0, 0, 0, 48}};
    for (const CASE& c : cases) {
        void* block = Memory_Alloc(48, HV_HERE);
        SetMemoryCheckEachCall(c.CheckEachCall);
        SetMemoryTotalsEachCall(c.TotalsEachCall);
        SetMemoryLogEachCall(c.LogEachCall);
        SetMemoryTraceSize(c.TraceSize);
        {
            LogCapture log(L"MemoryCacheSwitch.txt");
            Memory_Free(block);
        }
        SetMemoryCheckEachCall(0);
        SetMemoryTotalsEachCall(0);
        SetMemoryLogEachCall(0);
        SetMemoryTraceSize(0);
        EXPECT_EQ(0, MemoryCache_HeldCount()) << c.CheckEachCall << c.TotalsEachCall << c.LogEachCall << c.TraceSize;
    }
}

TEST_F(MemoryCache, ThreadsHandTheirBlocksBackWhenTheyEnd)
{
    int count = Memory_GetAllocCount();
    uint64_t total = Memory_GetAllocTotalSize();
    int used = static_cast<int>(MemoryState.SmallHeap.UseTagNum);
    // More threads than the cache has records, in waves, so that records come back for reuse.
    for (int wave = 0; wave < 12; wave++) {
        // What this thread holds itself; the workers' blocks must all be back after they end.
        int ownHeld = MemoryCache_HeldCount();
        std::vector<void*> handed(8);
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; t++) {
            threads.emplace_back([t, &handed] {
                void* blocks[16];
                for (int round = 0; round < 50; round++) {
                    for (int i = 0; i < 16; i++) {
                        blocks[i] = Memory_Alloc(1 + (i * 37 + t) % MEMORY_CACHE_LIMIT, HV_HERE);
                        memset(blocks[i], t, 1);
                    }
                    for (int i = 15; i >= 0; i--) Memory_Free(blocks[i]);
                }
                handed[t] = Memory_Alloc(64, "Handed.cpp", t);
            });
        }
        for (std::thread& thread : threads) thread.join();
        EXPECT_EQ(ownHeld, MemoryCache_HeldCount()) << "wave " << wave;
        // Blocks made on one thread are freed on another.
        for (void* block : handed) Memory_Free(block);
    }
    EXPECT_EQ(count, Memory_GetAllocCount());
    EXPECT_EQ(total, Memory_GetAllocTotalSize());
    Memory_DumpAllocations();
    EXPECT_EQ(used, static_cast<int>(MemoryState.SmallHeap.UseTagNum));
    EXPECT_EQ(0, Memory_CheckHeapsFull());
}

// Stops in a child process; the child's log names the fault.
TEST(MemoryCacheDeath, WriteAfterFreeIntoAGuardIsCaughtAtTheHandBack)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    std::wstring path = HarvoTest::StartDeathLog(L"CacheDeathLog.txt");
    EXPECT_DEATH(
        {
            char* block = static_cast<char*>(Memory_Alloc(32, "Scribbled.cpp", 9));
            uint64_t room = Heap_UserCapacity(Heap_GetAllocMemTag(block, 0));
            Memory_Free(block);
            block[room] = 0;
            Memory_DumpAllocations();
        },
        "");
    std::string text = HarvoTest::ReadFileBytes(path);
    EXPECT_NE(std::string::npos,
              text.find(HarvoTest::Utf8(L"FreeMemory Error : デバッグ領域の破壊を確認しました")))
        << text;
    EXPECT_NE(std::string::npos, text.find("file:Scribbled.cpp"));
    Log_CloseFile();
    SetLogTimeStamp(1);
    DeleteFileW(path.c_str());
}
