// Memory front end: routing by size, totals, the trace switches, the dump on
// failure, grown regions handed back, blocks kept for the platform, the leak
// count across shut-down and the fatal double free.
#include "HvCoreTestSupport.h"
#include "HvMemory.h"
#include "HvTestRegionState.h"

#include <cstring>
#include <vector>

using namespace Harvo;
using HarvoTest::CountOccurrences;
using HarvoTest::LogCapture;
using HarvoTest::RegionState;

namespace {

// Restores every switch the tests touch.
class MemorySwitches : public ::testing::Test {
protected:
    void TearDown() override
    {
        SetMemoryLogEachCall(0);
        SetMemoryTotalsEachCall(0);
        SetMemoryCheckEachCall(0);
        SetMemoryTraceSize(0);
    }
};

using MemoryFrontEnd = MemorySwitches;

} // namespace

TEST_F(MemoryFrontEnd, RoutesBySizeAndCountsAskedBytes)
{
    int count = Memory_GetAllocCount();
    uint64_t total = Memory_GetAllocTotalSize();
    void* tiny = Memory_Alloc(0, HV_HERE);
    ASSERT_NE(nullptr, tiny);
    memset(tiny, 1, 1);
    EXPECT_EQ(1u, GetAllocSize(tiny, 0));
    EXPECT_EQ(total + 1, Memory_GetAllocTotalSize());
    void* edge = Memory_Alloc(0x10000, HV_HERE);
    void* large = Memory_Alloc(0x10001, HV_HERE);
    EXPECT_EQ(&MemoryState.SmallHeap, GetAllocMemTag(edge, 0)->OwnerHeap);
    EXPECT_EQ(&MemoryState.LargeHeap, GetAllocMemTag(large, 0)->OwnerHeap);
    EXPECT_EQ(count + 3, Memory_GetAllocCount());
    EXPECT_EQ(total + 1 + 0x10000 + 0x10001, Memory_GetAllocTotalSize());
    // A resize stays in the block's heap.
    void* grown = Memory_Realloc(edge, 0x20000, HV_HERE);
    ASSERT_NE(nullptr, grown);
    EXPECT_EQ(&MemoryState.SmallHeap, GetAllocMemTag(grown, 0)->OwnerHeap);
    EXPECT_EQ(total + 1 + 0x20000 + 0x10001, Memory_GetAllocTotalSize());
    uint8_t* zero = static_cast<uint8_t*>(Memory_AllocZeroAligned(300, 256, HV_HERE));
    EXPECT_EQ(0u, reinterpret_cast<uint64_t>(zero) % 256);
    for (int i = 0; i < 300; i++) ASSERT_EQ(0, zero[i]);
    Memory_Free(zero);
    Memory_Free(tiny);
    Memory_Free(grown);
    Memory_Free(large);
    Memory_Free(nullptr);
    EXPECT_EQ(count, Memory_GetAllocCount());
    EXPECT_EQ(total, Memory_GetAllocTotalSize());
    EXPECT_EQ(0, Memory_CheckHeapsFull());
}

TEST_F(MemoryFrontEnd, ReallocOfNullAllocatesAndToZeroKeepsTheBlock)
{
    LogCapture log(L"MemoryRealloc.txt");
    void* block = Memory_Realloc(nullptr, 24, HV_HERE);
    ASSERT_NE(nullptr, block);
    memcpy(block, "keep", 5);
    uint64_t total = Memory_GetAllocTotalSize();
    EXPECT_EQ(nullptr, Memory_Realloc(block, 0, HV_HERE));
    EXPECT_STREQ("keep", static_cast<char*>(block));
    EXPECT_EQ(total, Memory_GetAllocTotalSize());
    EXPECT_EQ(1u, CountOccurrences(log.Text(), "Alloc memory dump\r\n"));
    Memory_Free(block);
}

TEST_F(MemorySwitches, SettersReturnThePreviousValue)
{
    EXPECT_EQ(0, SetMemoryLogEachCall(1));
    EXPECT_EQ(1, SetMemoryLogEachCall(0));
    EXPECT_EQ(0, SetMemoryTotalsEachCall(2));
    EXPECT_EQ(2, SetMemoryTotalsEachCall(0));
    EXPECT_EQ(0, SetMemoryCheckEachCall(1));
    EXPECT_EQ(1, SetMemoryCheckEachCall(0));
    EXPECT_EQ(0, SetMemoryTraceSize(-1));
    EXPECT_EQ(-1, SetMemoryTraceSize(0));
}

TEST_F(MemorySwitches, TraceSizeSelectsCalls)
{
    struct CASE {
        int64_t TraceSize;
        int LogEachCall;
        size_t Allocs, Reallocs, Frees;
    } cases[] = {{-1, 0, 2, 1, 2}, {100, 0, 1, 1, 1}, {0, 1, 2, 1, 2}, {0, 2, 0, 0, 0}, {0, 0, 0, 0, 0}};
    for (const CASE& c : cases) {
        LogCapture log(L"MemoryTrace.txt");
        SetMemoryTraceSize(c.TraceSize);
        SetMemoryLogEachCall(c.LogEachCall);
        void* a = Memory_Alloc(100, HV_HERE);
        void* b = Memory_Alloc(50, HV_HERE);
        b = Memory_Realloc(b, 100, HV_HERE);
        Memory_Free(a);
        SetMemoryTraceSize(c.TraceSize == 100 ? 7 : c.TraceSize);
        Memory_Free(b);
        SetMemoryTraceSize(0);
        SetMemoryLogEachCall(0);
        std::string text = log.Text();
        EXPECT_EQ(c.Allocs, CountOccurrences(text, "mem alloc  \tsize:")) << c.TraceSize << text;
        EXPECT_EQ(c.Reallocs, CountOccurrences(text, "mem realloc  \tsize:")) << c.TraceSize;
        EXPECT_EQ(c.Frees, CountOccurrences(text, "mem free  \tsize:")) << c.TraceSize;
    }
}

// The log's own buffers for a long line stay out of the trace, so tracing
// every call while logging cannot feed itself.
TEST_F(MemorySwitches, TraceLeavesTheLogBuffersOut)
{
    LogCapture log(L"MemoryTraceLog.txt");
    SetMemoryTraceSize(-1);
    std::wstring longText(3000, L'z');
    Log_AddTextW((longText + L"\n").c_str());
    SetMemoryTraceSize(0);
    std::string text = log.Text();
    EXPECT_EQ(0u, CountOccurrences(text, "mem alloc"));
    EXPECT_EQ(0u, CountOccurrences(text, "mem free"));
    EXPECT_EQ(1u, CountOccurrences(text, std::string(3000, 'z') + "\r\n"));
}

TEST_F(MemorySwitches, TotalsLineAndCheckEachCall)
{
    ASSERT_EQ(0, Memory_GetAllocCount()) << "a block of an earlier test is still allocated";
    LogCapture log(L"MemoryTotals.txt");
    void* a = Memory_Alloc(10, HV_HERE);
    void* b = Memory_Alloc(20, HV_HERE);
    Memory_LogTotals();
    SetMemoryTotalsEachCall(1);
    SetMemoryCheckEachCall(1);
    Memory_Free(a);
    SetMemoryTotalsEachCall(0);
    SetMemoryCheckEachCall(0);
    Memory_Free(b);
    std::string text = log.Text();
    EXPECT_EQ(0u, text.find("\tTotal size:30(0.029kb)  Alloc num:2\r\n")) << text;
    EXPECT_NE(std::string::npos, text.find("\tTotal size:20(0.020kb)  Alloc num:1\r\n"));
}

TEST_F(MemoryFrontEnd, FailedAllocationDumpsOnceAndReturnsNull)
{
    LogCapture log(L"MemoryFail.txt");
    void* live = Memory_Alloc(33, "Live.cpp", 5);
    EXPECT_EQ(nullptr, Memory_Alloc(1ull << 60, HV_HERE));
    std::string text = log.Text();
    EXPECT_EQ(6u, CountOccurrences(text, HarvoTest::Utf8(L"ヒープ用メモリの確保に失敗しました")));
    EXPECT_EQ(1u, CountOccurrences(text, "Alloc memory dump\r\n"));
    EXPECT_EQ(1u, CountOccurrences(text, "file:Live.cpp"));
    EXPECT_NE(std::string::npos, text.find("Alloc num:"));
    Memory_Free(live);
}

TEST_F(MemoryFrontEnd, DumpBytesWritesRowsAndTheRest)
{
    LogCapture log(L"MemoryDump.txt");
    unsigned char bytes[20];
    for (int i = 0; i < 20; i++) bytes[i] = static_cast<unsigned char>('A' + i);
    bytes[1] = 0;
    bytes[2] = '\t';
    Memory_DumpBytes(bytes, 20);
    std::string text = log.Text();
    EXPECT_NE(std::string::npos,
              text.find(" : 41 00 09 44  45 46 47 48  49 4a 4b 4c  4d 4e 4f 50 : A.\tD EFGH IJKL MNOP\r\n"))
        << "a zero byte shows as '.', other bytes as their characters";
    EXPECT_NE(std::string::npos, text.find(" : 51 52 53 54 : QRST\r\n"));
    EXPECT_EQ(2u, CountOccurrences(text, "\r\n") - 1);
}

// The information line shows a source path's bytes as the Shift-JIS text they
// are, like the library's own messages.
TEST_F(MemoryFrontEnd, InformationLineReadsThePathAsShiftJis)
{
    LogCapture log(L"MemoryPathName.txt");
    void* block = Memory_Alloc(24, "\x83\x65\x83\x58\x83\x67.cpp", 5);
    ASSERT_NE(nullptr, block);
    Memory_DumpAllocations();
    Memory_Free(block);
    EXPECT_EQ(1u, CountOccurrences(log.Text(), "file:\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88.cpp")) << log.Text();
}

// A freed block goes back to its heap at once: the heap's used blocks and used
// bytes, which the usage map and the dump show, drop with it.
TEST_F(MemoryFrontEnd, FreedBlockGoesBackToItsHeap)
{
    for (size_t size : {size_t(1), size_t(40), size_t(1000), size_t(0x10000), size_t(0x10001)}) {
        HEAPINFO* heap = size <= MEMORY_SMALL_BLOCK_LIMIT ? &MemoryState.SmallHeap : &MemoryState.LargeHeap;
        void* block = Memory_Alloc(size, HV_HERE);
        ASSERT_NE(nullptr, block);
        uint32_t used = heap->UseTagNum;
        int64_t usedBytes = heap->TotalUseSize;
        Memory_Free(block);
        EXPECT_EQ(used - 1, heap->UseTagNum) << size;
        EXPECT_LT(heap->TotalUseSize, usedBytes) << size;
        void* again = Memory_Alloc(size, HV_HERE);
        EXPECT_EQ(used, heap->UseTagNum) << size;
        Memory_Free(again);
    }
}

// While a platform thread that may still touch library memory lives, the end
// keeps the heaps: its blocks stay readable and writable.
TEST_F(MemoryFrontEnd, TerminateKeepsTheHeapsWhileAPlatformThreadHoldsThem)
{
    char* block = static_cast<char*>(Memory_Alloc(32, HV_HERE));
    ASSERT_NE(nullptr, block);
    Memory_AddPlatformHold();
    Memory_Terminate();
    EXPECT_EQ(1, MemoryState.Started);
    memset(block, 0x33, 32);
    EXPECT_EQ(0, Memory_CheckHeapsFull());
    Memory_EndPlatformHold();
    Memory_Free(block);
}

TEST_F(MemoryFrontEnd, CountSurvivesTerminateAndMemoryRestarts)
{
    int count = Memory_GetAllocCount();
    void* lost = Memory_Alloc(64, HV_HERE);
    ASSERT_NE(nullptr, lost);
    Memory_Terminate();
    EXPECT_EQ(count + 1, Memory_GetAllocCount());
    EXPECT_EQ(0, MemoryState.Started);
    void* again = Memory_Alloc(64, HV_HERE);
    ASSERT_NE(nullptr, again);
    EXPECT_EQ(1, MemoryState.Started);
    Memory_Free(again);
    // The lost block went with its region; take it out of the totals by hand.
    MemoryState.AllocCount--;
    MemoryState.AllocatedBytes -= 64;
    EXPECT_EQ(count, Memory_GetAllocCount());
}

namespace {

// Bytes of the regions the heap grew by that hold no used block.
uint64_t EmptyGrownBytes(const HEAPINFO& heap)
{
    uint64_t bytes = 0;
    for (const HEAPMEMINFO* region = heap.FirstHeapMem; region != nullptr; region = region->Next) {
        if ((region->Flags & HEAP_REGION_FROM_CALLBACK) && region->UseMemTagCount == 0) bytes += region->Size;
    }
    return bytes;
}

} // namespace

// A region either heap grew by goes back to the system with its last block, so
// a game that loaded a large file once and freed it has its memory back.
TEST_F(MemoryFrontEnd, GrownRegionsGoBackWithTheirLastBlock)
{
    const struct {
        const char* Name;
        HEAPINFO* Heap;
        size_t Block;
        int Count;
    } cases[] = {
        // 80 blocks of 64 KiB outgrow one 4 MiB growth step of the small heap.
        {"small heap", &MemoryState.SmallHeap, 0x10000, 80},
        {"large heap, 8 MiB blocks", &MemoryState.LargeHeap, 8 << 20, 3},
        {"large heap, one 64 MiB block", &MemoryState.LargeHeap, 64 << 20, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        void* warm = Memory_Alloc(16, HV_HERE);
        Memory_Free(warm);
        int64_t before = GetHeapTotalSize(c.Heap);
        std::vector<void*> blocks;
        for (int i = 0; i < c.Count; i++) {
            blocks.push_back(Memory_Alloc(c.Block, HV_HERE));
            ASSERT_NE(nullptr, blocks.back());
            memset(blocks.back(), 0x5A, c.Block);
        }
        EXPECT_GT(GetHeapTotalSize(c.Heap), before) << "the heap grew";
        for (void* block : blocks) Memory_Free(block);
        EXPECT_EQ(0u, EmptyGrownBytes(*c.Heap));
        EXPECT_EQ(before, GetHeapTotalSize(c.Heap));
        EXPECT_EQ(0, Memory_CheckHeapsFull());
    }
}

// A small region handed back stays committed for the next growth that asks its
// size, which gets it with the size a new region would have; other sizes get
// regions of their own, a large region handed back leaves it kept, and the end
// of the memory system gives both back.
TEST_F(MemoryFrontEnd, TheLastSmallRegionHandedBackServesTheNextGrowthOfItsSize)
{
    const uint64_t small = 0x500000 + 123;
    const uint64_t pageRounded = 0x501000;
    HEAPMEM_CALLBACK_INFO first = {};
    ASSERT_EQ(0, Memory_AllocRegion_PF(0, &first, small));
    EXPECT_EQ(pageRounded, Memory_GetRegionSize_PF(0, &first));
    memset(reinterpret_cast<void*>(first.Data[0]), 0x5A, pageRounded);
    Memory_FreeRegion_PF(0, &first);
    EXPECT_EQ(static_cast<DWORD>(MEM_COMMIT), RegionState(first.Data[0])) << "kept";

    HEAPMEM_CALLBACK_INFO other = {};
    ASSERT_EQ(0, Memory_AllocRegion_PF(0, &other, small + 0x1000));
    EXPECT_NE(first.Data[0], other.Data[0]) << "another size gets a region of its own";
    EXPECT_EQ(pageRounded + 0x1000, Memory_GetRegionSize_PF(0, &other));

    HEAPMEM_CALLBACK_INFO again = {};
    ASSERT_EQ(0, Memory_AllocRegion_PF(0, &again, small - 100));
    EXPECT_EQ(first.Data[0], again.Data[0]) << "the same page-rounded size takes the kept region";
    EXPECT_EQ(pageRounded, Memory_GetRegionSize_PF(0, &again));
    Memory_FreeRegion_PF(0, &other);
    EXPECT_EQ(static_cast<DWORD>(MEM_COMMIT), RegionState(other.Data[0]));
    EXPECT_EQ(static_cast<DWORD>(MEM_COMMIT), RegionState(again.Data[0])) << "still in use";
    Memory_FreeRegion_PF(0, &again);
    EXPECT_EQ(static_cast<DWORD>(MEM_FREE), RegionState(other.Data[0])) << "only one region is kept";

    HEAPMEM_CALLBACK_INFO large = {};
    ASSERT_EQ(0, Memory_AllocRegion_PF(0, &large, 0x2100000));
    Memory_FreeRegion_PF(0, &large);

    EXPECT_EQ(static_cast<DWORD>(MEM_COMMIT), RegionState(again.Data[0]));
    EXPECT_EQ(0, Memory_Terminate_PF());
    EXPECT_EQ(static_cast<DWORD>(MEM_FREE), RegionState(again.Data[0]));
    EXPECT_EQ(static_cast<DWORD>(MEM_FREE), RegionState(large.Data[0]));
}

// A large region handed back stays committed for a growth of its size (a file
// loaded whole again and again), but only until the next message pass, and a
// growth of another size gives it back before it commits its own region.
TEST_F(MemoryFrontEnd, TheLastLargeRegionHandedBackWaitsOnlyForTheNextMessagePass)
{
    const uint64_t large = 0x2100000 + 123;
    const uint64_t pageRounded = 0x2101000;
    HEAPMEM_CALLBACK_INFO first = {};
    ASSERT_EQ(0, Memory_AllocRegion_PF(0, &first, large));
    memset(reinterpret_cast<void*>(first.Data[0]), 0x5A, pageRounded);
    Memory_FreeRegion_PF(0, &first);
    EXPECT_EQ(static_cast<DWORD>(MEM_COMMIT), RegionState(first.Data[0])) << "kept";

    HEAPMEM_CALLBACK_INFO again = {};
    ASSERT_EQ(0, Memory_AllocRegion_PF(0, &again, large - 100));
    EXPECT_EQ(first.Data[0], again.Data[0]) << "the same page-rounded size takes the kept region";
    EXPECT_EQ(pageRounded, Memory_GetRegionSize_PF(0, &again));
    Memory_FreeRegion_PF(0, &again);

    HEAPMEM_CALLBACK_INFO other = {};
    ASSERT_EQ(0, Memory_AllocRegion_PF(0, &other, large + 0x1000));
    // The system may hand the dropped region's address out again at once.
    EXPECT_TRUE(other.Data[0] == first.Data[0] || RegionState(first.Data[0]) == MEM_FREE)
        << "another size drops the kept one";
    EXPECT_EQ(pageRounded + 0x1000, Memory_GetRegionSize_PF(0, &other));
    Memory_FreeRegion_PF(0, &other);
    EXPECT_EQ(static_cast<DWORD>(MEM_COMMIT), RegionState(other.Data[0]));
    EXPECT_EQ(0, Memory_PeriodicUpdate());
    EXPECT_EQ(static_cast<DWORD>(MEM_FREE), RegionState(other.Data[0])) << "the message pass gives it back";
}

// The second free stops the process; the child's log names the fault and the block.
TEST(MemoryFrontEndDeath, DoubleFreeStopsTheProcess)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    std::wstring path = HarvoTest::StartDeathLog(L"DeathLog.txt");
    void* block = Memory_Alloc(16, "Twice.cpp", 3);
    void* keep = Memory_Alloc(16, HV_HERE);
    EXPECT_DEATH(
        {
            Memory_Free(block);
            Memory_Free(block);
        },
        "");
    std::string text = HarvoTest::ReadFileBytes(path);
    EXPECT_NE(std::string::npos,
              text.find(HarvoTest::Utf8(L"GetAllocSize Error : 解放済みのメモリに対して確保メモリサイズの取得を行おうとしました\r\n"
                                        L"\tsize:")))
        << text;
    EXPECT_NE(std::string::npos, text.find("file:Twice.cpp"));
    Memory_Free(block);
    Memory_Free(keep);
    Log_CloseFile();
    SetLogTimeStamp(1);
    DeleteFileW(path.c_str());
}

namespace {

// At the end of the run every block of the library must be back: the leak
// report lists nothing.
class LeakReport : public ::testing::Environment {
public:
    void TearDown() override
    {
        LogCapture log(L"LeakReport.txt");
        Memory_DumpAllocations();
        EXPECT_EQ(0, Memory_GetAllocCount());
        EXPECT_EQ(0u, Memory_GetAllocTotalSize());
        EXPECT_EQ(0u, CountOccurrences(log.Text(), "\tsize:")) << log.Text();
    }
};

const ::testing::Environment* const LeakReportEnvironment = ::testing::AddGlobalTestEnvironment(new LeakReport);

} // namespace
