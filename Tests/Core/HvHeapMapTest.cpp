// The heap usage map: the pixels of a test heap's map against the runs computed from its blocks, the
// black box of a heap without regions, an empty rectangle, and the library's own map drawn while another
// thread allocates, taking the memory lock before a heap's. Run on the back-end the program is given
// (CTest runs the map cases on each).
#include "../Draw/HvDrawTestSupport.h"

#include "Harvo.h"
#include "HvMemory.h"

#include <atomic>
#include <string>
#include <thread>

using namespace Harvo;

namespace {

const int MAP_X = 40, MAP_Y = 30, MAP_WIDTH = 64, MAP_HEIGHT = 16;

// An inline heap that does not grow, over the owner's region (none for a null one).
int StartHeap(HEAPINFO* heap, int mode, void* region, uint64_t size)
{
    return InitializeHeap(heap, mode, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr, region, size, 0, 0, nullptr, 0,
                          nullptr);
}

class HeapMap : public testing::Test {
protected:
    void SetUp() override
    {
        HarvoTest::UseWindowModeInBackground();
        SetScreenMode(640, 480, 32, 60);
        HarvoTest::ApplyBackendChoice();
        ASSERT_EQ(StartLibrary(), 0);
        ASSERT_TRUE(HarvoTest::OnChosenDevice());
        SetDrawTargetScreen(-2);
        ClearDrawTarget(nullptr);
    }
    void TearDown() override { EXPECT_EQ(EndLibrary(), 0); }

    // The map as the test computes it: the regions laid end to end in list order, each block's pixels
    // lit red (used) or green (free), added.
    static std::vector<HarvoTest::PIXEL> Expected(const HEAPINFO& heap)
    {
        std::vector<HarvoTest::PIXEL> map(MAP_WIDTH * MAP_HEIGHT, HarvoTest::PIXEL{0, 0, 0, 0});
        float scale = static_cast<float>(MAP_WIDTH * MAP_HEIGHT) /
                      static_cast<float>(heap.TotalUseSize + heap.TotalFreeSize);
        for (const ALLOCMEMTAG* tag = heap.FirstTag; tag != nullptr; tag = tag->Next) {
            uint64_t offset = reinterpret_cast<uint64_t>(tag) - tag->UseHeapMem->UseStart;
            for (const HEAPMEMINFO* region = heap.FirstHeapMem; region != tag->UseHeapMem; region = region->Next) {
                offset += region->UseSize;
            }
            int64_t first = static_cast<int64_t>(static_cast<float>(offset) * scale);
            int64_t count = static_cast<int64_t>(static_cast<float>(tag->Size) * scale);
            if (count < 1) count = 1;
            bool used = (tag->Flags & HEAP_TAG_USED) != 0;
            for (int64_t p = first; p < first + count && p < MAP_WIDTH * MAP_HEIGHT; p++) {
                (used ? map[p].R : map[p].G) = 255;
            }
        }
        return map;
    }

    static std::vector<HarvoTest::PIXEL> Shown()
    {
        std::vector<HarvoTest::PIXEL> screen = HarvoTest::ReadDrawTarget();
        std::vector<HarvoTest::PIXEL> map;
        for (int y = 0; y < MAP_HEIGHT; y++) {
            for (int x = 0; x < MAP_WIDTH; x++) map.push_back(screen[(MAP_Y + y) * 640 + MAP_X + x]);
        }
        return map;
    }
};

TEST_F(HeapMap, BlocksShowAsRedAndGreenRunsAtTheirOffsets)
{
    alignas(16) static uint8_t region[64 * 1024];
    HEAPINFO heap = {};
    ASSERT_EQ(StartHeap(&heap, HEAP_MODE_LIST, region, sizeof(region)), 0);
    void* a = AllocMemory(&heap, 9000, 0, 0, "Map.cpp", 1, 0);
    void* b = AllocMemory(&heap, 3000, 0, 0, "Map.cpp", 2, 0);
    void* c = AllocMemory(&heap, 20000, 0, 0, "Map.cpp", 3, 0);
    ASSERT_TRUE(a != nullptr && b != nullptr && c != nullptr);
    FreeMemory(b, 0);

    SetDrawClipRect(5, 5, 600, 400);
    EXPECT_EQ(DrawHeapUsageMap(&heap, MAP_X, MAP_Y, MAP_WIDTH, MAP_HEIGHT), 0);
    std::vector<HarvoTest::PIXEL> shown = Shown(), want = Expected(heap);
    int wrong = 0, red = 0, green = 0;
    for (size_t i = 0; i < want.size(); i++) {
        wrong += shown[i].R != want[i].R || shown[i].G != want[i].G || shown[i].B != 0;
        red += want[i].R > 0;
        green += want[i].G > 0;
    }
    EXPECT_GT(red, 100);
    EXPECT_GT(green, 100);
    EXPECT_EQ(wrong, 0);
    RECT area = {};
    GetDrawClipRect(&area);
    EXPECT_EQ(area.right, 600);

    FreeMemory(a, 0);
    FreeMemory(c, 0);
    TerminateHeap(&heap);
}

// A block of a later region comes after every byte of the regions before it in the list.
TEST_F(HeapMap, LaterRegionsFollowTheEarlierOnes)
{
    alignas(16) static uint8_t first[16 * 1024], second[48 * 1024];
    HEAPINFO heap = {};
    ASSERT_EQ(StartHeap(&heap, HEAP_MODE_TLSF, first, sizeof(first)), 0);
    ASSERT_EQ(AddHeapMemory(&heap, second, sizeof(second)), 0);
    // The large block fills most of the large region: one of the two middle ones must go to the other.
    void* blocks[] = {AllocMemory(&heap, 30000, 0, 0, "Map.cpp", 1, 0),
                      AllocMemory(&heap, 12000, 0, 0, "Map.cpp", 2, 0),
                      AllocMemory(&heap, 12000, 0, 0, "Map.cpp", 3, 0)};
    int inFirstListed = 0;
    for (void* block : blocks) {
        ASSERT_NE(block, nullptr);
        inFirstListed += GetAllocMemTag(block, 0)->UseHeapMem == heap.FirstHeapMem;
    }
    ASSERT_TRUE(inFirstListed > 0 && inFirstListed < 3) << "used blocks in both regions";

    EXPECT_EQ(DrawHeapUsageMap(&heap, MAP_X, MAP_Y, MAP_WIDTH, MAP_HEIGHT), 0);
    std::vector<HarvoTest::PIXEL> shown = Shown(), want = Expected(heap);
    int wrong = 0, red = 0;
    for (size_t i = 0; i < want.size(); i++) {
        wrong += shown[i].R != want[i].R || shown[i].G != want[i].G || shown[i].B != 0;
        red += want[i].R > 0;
    }
    EXPECT_GT(red, 600);
    EXPECT_EQ(wrong, 0);
    for (void* block : blocks) FreeMemory(block, 0);
    TerminateHeap(&heap);
}

TEST_F(HeapMap, AHeapWithoutRegionsDrawsTheBlackBox)
{
    HEAPINFO heap = {};
    ASSERT_EQ(StartHeap(&heap, HEAP_MODE_LIST, nullptr, 0), 0);
    RenderBox(0, 0, 640, 480, MakeColorCode(0, 0, 255), 1);
    EXPECT_EQ(DrawHeapUsageMap(&heap, MAP_X, MAP_Y, MAP_WIDTH, MAP_HEIGHT), 0);
    std::vector<HarvoTest::PIXEL> screen = HarvoTest::ReadDrawTarget();
    int black = 0;
    for (int y = 0; y < MAP_HEIGHT; y++) {
        for (int x = 0; x < MAP_WIDTH; x++) {
            const HarvoTest::PIXEL& p = screen[(MAP_Y + y) * 640 + MAP_X + x];
            black += p.R == 0 && p.G == 0 && p.B == 0;
        }
    }
    EXPECT_EQ(black, MAP_WIDTH * MAP_HEIGHT);
    EXPECT_EQ(screen[(MAP_Y - 1) * 640 + MAP_X].B, 255);
    TerminateHeap(&heap);
}

// A rectangle without width or height has no rows to lay the heap out in: nothing is drawn and the
// draw settings stay as they were.
TEST_F(HeapMap, AnEmptyRectangleDrawsNothing)
{
    alignas(16) static uint8_t region[16 * 1024];
    HEAPINFO heap = {};
    ASSERT_EQ(StartHeap(&heap, HEAP_MODE_LIST, region, sizeof(region)), 0);
    void* block = AllocMemory(&heap, 3000, 0, 0, "Map.cpp", 1, 0);
    ASSERT_NE(block, nullptr);
    const struct {
        int Width, Height;
    } sizes[] = {{0, MAP_HEIGHT}, {MAP_WIDTH, 0}, {-MAP_WIDTH, MAP_HEIGHT}, {MAP_WIDTH, -MAP_HEIGHT}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size.Width) + "x" + std::to_string(size.Height));
        RenderBox(0, 0, 640, 480, MakeColorCode(0, 0, 255), 1);
        SetDrawClipRect(5, 5, 600, 400);
        EXPECT_EQ(DrawHeapUsageMap(&heap, MAP_X, MAP_Y, size.Width, size.Height), 0);
        std::vector<HarvoTest::PIXEL> screen = HarvoTest::ReadDrawTarget();
        int changed = 0;
        for (int y = 5; y < 400; y++) {
            for (int x = 5; x < 600; x++) {
                const HarvoTest::PIXEL& p = screen[y * 640 + x];
                changed += p.R != 0 || p.G != 0 || p.B != 255;
            }
        }
        EXPECT_EQ(changed, 0);
        RECT area = {};
        GetDrawClipRect(&area);
        EXPECT_EQ(area.left, 5);
        EXPECT_EQ(area.bottom, 400);
    }
    FreeMemory(block, 0);
    TerminateHeap(&heap);
}

// Another thread allocating and freeing while the main thread draws both maps must neither deadlock
// nor upset the heaps.
TEST_F(HeapMap, TheLibrarysMapIsDrawnWhileAnotherThreadAllocates)
{
    std::atomic<bool> stop(false);
    std::atomic<int> rounds(0);
    std::thread worker([&] {
        while (!stop) {
            void* block = Memory_Alloc(static_cast<size_t>(64 + rounds % 4000), "Map.cpp", 1);
            Memory_Free(block);
            rounds++;
        }
    });
    for (int wait = 0; wait < 5000 && rounds == 0; wait++) Sleep(1);
    for (int i = 0; i < 40; i++) {
        EXPECT_EQ(DrawMemoryUsageMap(0, 0, 320, 200), 0);
        FlushPendingDraws();
    }
    stop = true;
    worker.join();
    EXPECT_GT(rounds.load(), 0);
    EXPECT_EQ(HeapErrorCheck(&MemoryState.SmallHeap), 0);
    EXPECT_EQ(HeapErrorCheck(&MemoryState.LargeHeap), 0);
}

// The library's map holds the memory lock while it waits for a heap's lock, the
// order every allocation takes them in: a drawing that allocates while it holds
// a heap's lock then cannot wait on a thread that holds the memory lock.
TEST_F(HeapMap, TheLibrarysMapTakesTheMemoryLockBeforeAHeapsLock)
{
    const uint32_t drawer = Thread_GetCurrentId();
    std::atomic<bool> holding(false);
    std::atomic<bool> memoryLockHeld(false);
    std::thread holder([&] {
        Thread_EnterLock(&MemoryState.SmallHeap.Lock, HV_HERE);
        Thread_EnterLock(&MemoryState.LargeHeap.Lock, HV_HERE);
        holding = true;
        bool seen = false;
        for (int wait = 0; wait < 2000 && !seen; wait++) {
            seen = MemoryState.Lock.OwnerThread == drawer;
            if (!seen) Sleep(1);
        }
        // Still held a while later: the drawer waits with it, not merely passing through.
        if (seen) Sleep(100);
        memoryLockHeld = seen && MemoryState.Lock.OwnerThread == drawer;
        Thread_LeaveLock(&MemoryState.LargeHeap.Lock);
        Thread_LeaveLock(&MemoryState.SmallHeap.Lock);
    });
    while (!holding) Sleep(1);
    EXPECT_EQ(DrawMemoryUsageMap(0, 0, 320, 200), 0);
    holder.join();
    EXPECT_TRUE(memoryLockHeld.load());
}

} // namespace
