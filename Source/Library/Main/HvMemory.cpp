// Memory front end: routes every allocation of the library to the small-block
// or the large-block heap with the caller's source file and line, keeps the
// totals, traces calls and writes the allocation dump. Owns MEMORY_STATE.
// Calls: HvClock, HvHeap, HvHeapMap, HvLog, HvUseCLib,
// Windows/HvMemoryWin, Windows/HvThreadWin.
#include "HvClock.h"
#include "HvMemory.h"
#include "HvThread.h"
#include "HvLog.h"
#include "Public/HarvoCore.h"
#include "HvUseCLib.h"

#include <cwchar>

namespace Harvo {

namespace {

constexpr uint64_t SMALL_HEAP_GROWTH = 0x400000;
constexpr uint64_t LARGE_HEAP_GROWTH = 0x2000000;

void Lock()
{
    if (!MemoryState.LockCreated) {
        Thread_InitLock(&MemoryState.Lock);
        MemoryState.LockCreated = 1;
    }
    Thread_EnterLock(&MemoryState.Lock, HV_HERE);
}

void Unlock()
{
    Thread_LeaveLock(&MemoryState.Lock);
}

// TLSF, 16-byte alignment, inline mode, growing through the platform's region
// callbacks; no first region.
int StartHeap(HEAPINFO* heap, uint64_t growth)
{
    return InitializeHeap(heap, HEAP_MODE_TLSF, 16, 1, growth, 0, Memory_AllocRegion_PF, Memory_GetRegionAddress_PF,
                          Memory_GetRegionSize_PF, Memory_FreeRegion_PF, nullptr, 0, 0, 0, nullptr, 0, nullptr);
}

// The switches first: with tracing off (the usual case) the tag is not looked up.
// Blocks left out of the dump (the log's own buffers) stay out of the trace, so
// that tracing every call while logging cannot feed itself.
bool IsTraced(uint64_t size, void* block)
{
    bool traced = static_cast<int32_t>(MemoryState.TraceSize & 0xFFFFFFFF) < 0 ||
                  static_cast<uint64_t>(MemoryState.TraceSize) == size || MemoryState.LogEachCall == 1;
    return traced && !(GetAllocMemTag(block, 0)->Flags & HEAP_TAG_NO_DUMP);
}

// Under the memory lock.
void Count(uint64_t bytes, int blocks)
{
    MemoryState.AllocatedBytes += bytes;
    MemoryState.AllocCount += blocks;
}

void Trace(const wchar_t* word, void* block)
{
    Log_AddText(word);
    PrintMemTagInfo(block, 0);
}

// Under the memory lock, on both heaps once they exist.
template <typename F> void OnBothHeaps(F step)
{
    Lock();
    if (MemoryState.Started) {
        step(&MemoryState.SmallHeap);
        step(&MemoryState.LargeHeap);
    }
    Unlock();
}

void DumpOnFailure()
{
    if (MemoryState.Dumping) return;
    MemoryState.Dumping = 1;
    Memory_DumpAllocations();
    MemoryState.Dumping = 0;
}

} // namespace

MEMORY_STATE MemoryState;

void* Memory_Alloc(size_t size, const char* path, int line)
{
    return Memory_AllocCore(size, 0, path, line, 0);
}

void* Memory_AllocAligned(size_t size, size_t alignment, const char* path, int line)
{
    return Memory_AllocCore(size, alignment, path, line, 0);
}

void* Memory_AllocZero(size_t size, const char* path, int line)
{
    void* block = Memory_AllocCore(size, 0, path, line, 0);
    if (block != nullptr) Memory_Fill(block, 0, size);
    return block;
}

void* Memory_AllocZeroAligned(size_t size, size_t alignment, const char* path, int line)
{
    void* block = Memory_AllocCore(size, alignment, path, line, 0);
    if (block != nullptr) Memory_Fill(block, 0, size);
    return block;
}

void* Memory_AllocCore(size_t size, size_t alignment, const char* path, int line, int noDump)
{
    if (size != 0 && size == MemoryState.FailSize && Thread_GetCurrentId() == MemoryState.FailThread) return nullptr;
    Lock();
    if (!MemoryState.Started && Memory_Initialize() < 0) {
        Unlock();
        return nullptr;
    }
    if (size == 0) size = 1;
    HEAPINFO* heap = size <= MEMORY_SMALL_BLOCK_LIMIT ? &MemoryState.SmallHeap : &MemoryState.LargeHeap;
    void* block = AllocMemory(heap, size, alignment, 0, path, line, noDump);
    if (block == nullptr) {
        if (!MemoryState.Dumping) {
            DumpOnFailure();
            Memory_CheckHeaps();
        }
        Unlock();
        return nullptr;
    }
    if (IsTraced(size, block)) Trace(L"mem alloc  ", block);
    Count(GetAllocSize(block, 0), 1);
    if (MemoryState.TotalsEachCall == 1) Memory_LogTotals();
    if (MemoryState.CheckEachCall == 1) Memory_CheckHeaps();
    Unlock();
    return block;
}

void* Memory_Realloc(void* block, size_t size, const char* path, int line)
{
    return Memory_ReallocCore(block, size, 0, path, line);
}

void* Memory_ReallocAligned(void* block, size_t size, size_t alignment, const char* path, int line)
{
    return Memory_ReallocCore(block, size, alignment, path, line);
}

void* Memory_ReallocCore(void* block, size_t size, size_t alignment, const char* path, int line)
{
    if (block == nullptr) return Memory_AllocCore(size, alignment, path, line, 0);
    Lock();
    uint64_t oldSize = GetAllocSize(block, 0);
    void* result = ReallocMemory(block, 0, size, alignment, path, line);
    if (result == nullptr) {
        DumpOnFailure();
        Unlock();
        return nullptr;
    }
    Count(GetAllocSize(result, 0) - oldSize, 0);
    if (IsTraced(size, result)) Trace(L"mem realloc  ", result);
    if (MemoryState.TotalsEachCall == 1) Memory_LogTotals();
    if (MemoryState.CheckEachCall == 1) Memory_CheckHeaps();
    Unlock();
    return result;
}

void Memory_Free(void* block)
{
    if (block == nullptr) return;
    Lock();
    if (MemoryState.CheckEachCall == 1) Memory_CheckHeaps();
    uint64_t size = GetAllocSize(block, 0);
    Count(0 - size, -1);
    if (IsTraced(size, block)) Trace(L"mem free  ", block);
    FreeMemory(block, 0);
    if (MemoryState.TotalsEachCall == 1) Memory_LogTotals();
    Unlock();
}

int Memory_GetAllocCount()
{
    return MemoryState.AllocCount;
}

uint64_t Memory_GetAllocTotalSize()
{
    return MemoryState.AllocatedBytes;
}

void Memory_FailAllocationsOfSize(size_t size)
{
    MemoryState.FailThread = Thread_GetCurrentId();
    MemoryState.FailSize = size;
}

void Memory_AddPlatformHold()
{
    __atomic_add_fetch(&MemoryState.PlatformHolds, 1, __ATOMIC_ACQ_REL);
}

void Memory_EndPlatformHold()
{
    __atomic_sub_fetch(&MemoryState.PlatformHolds, 1, __ATOMIC_ACQ_REL);
}

int Memory_GetPlatformHolds()
{
    return __atomic_load_n(&MemoryState.PlatformHolds, __ATOMIC_ACQUIRE);
}

int Memory_LogTotals()
{
    uint64_t bytes = Memory_GetAllocTotalSize();
    Log_AddFormat(L"\tTotal size:%d(%.3fkb)  Alloc num:%d", static_cast<int>(bytes),
                  static_cast<double>(static_cast<float>(bytes) / 1024.0f), Memory_GetAllocCount());
    return 0;
}

// The list of every live block; at shut-down it is the leak report.
int Memory_DumpAllocations()
{
    Lock();
    Log_AddText(L"\n");
    Log_AddText(L"Alloc memory dump\n");
    if (MemoryState.Started) {
        DumpHeapUsedTags(&MemoryState.SmallHeap);
        DumpHeapUsedTags(&MemoryState.LargeHeap);
    }
    Memory_LogTotals();
    Memory_Dump_PF();
    Log_AddText(L"\n");
    Unlock();
    return 0;
}

int Memory_CheckHeaps()
{
    OnBothHeaps(HeapErrorCheck);
    return 0;
}

int Memory_CheckHeapsFull()
{
    Lock();
    Memory_CheckHeaps();
    Memory_ErrorCheck_PF();
    Unlock();
    return 0;
}

// The small heap above the large one, each as high as its share of the total. Drawn under the
// memory lock: the map holds a heap's lock while it draws, and a drawing that allocates must then
// find the memory lock already its own, or it would wait on a thread that holds the memory lock
// and waits for that heap.
int Memory_DrawUsageMap(int x, int y, int width, int height)
{
    Lock();
    if (MemoryState.Started) {
        uint64_t small = static_cast<uint64_t>(GetHeapTotalSize(&MemoryState.SmallHeap));
        uint64_t large = static_cast<uint64_t>(GetHeapTotalSize(&MemoryState.LargeHeap));
        uint64_t total = small + large;
        int smallHeight =
            total > 0 ? static_cast<int>(small * static_cast<uint64_t>(height < 0 ? 0 : height) / total) : 0;
        DrawHeapUsageMap(&MemoryState.SmallHeap, x, y, width, smallHeight);
        DrawHeapUsageMap(&MemoryState.LargeHeap, x, y + smallHeight, width, height - smallHeight);
    }
    Unlock();
    return 0;
}

int DrawMemoryUsageMap(int x, int y, int width, int height)
{
    Memory_DrawUsageMap(x, y, width, height);
    return 0;
}

// A hex and character dump of the range, 16 bytes a row; a zero byte shows as '.',
// since as a character it would end the row's text there.
int Memory_DumpBytes(const void* data, int count)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    auto shown = [](uint8_t value) { return value == 0 ? static_cast<int>('.') : static_cast<int>(value); };
    Log_AddText(L"\n");
    int rows = count > 0 ? count / 16 : 0;
    for (int row = 0; row < rows; row++) {
        const uint8_t* b = bytes + row * 16;
        wchar_t line[256];
        Log_FormatW(line, CountOf(line),
                    L"%08x : %02x %02x %02x %02x  %02x %02x %02x %02x  %02x %02x %02x %02x  %02x %02x %02x %02x "
                    L": %C%C%C%C %C%C%C%C %C%C%C%C %C%C%C%C\n",
                    static_cast<unsigned>(reinterpret_cast<uint64_t>(b) & 0xFFFFFFFF), b[0], b[1], b[2], b[3], b[4],
                    b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15], shown(b[0]), shown(b[1]),
                    shown(b[2]), shown(b[3]), shown(b[4]), shown(b[5]), shown(b[6]), shown(b[7]), shown(b[8]),
                    shown(b[9]), shown(b[10]), shown(b[11]), shown(b[12]), shown(b[13]), shown(b[14]), shown(b[15]));
        Log_AddText(line);
    }
    int rest = count > 0 ? count % 16 : 0;
    if (rest == 0) return 0;
    const uint8_t* b = bytes + rows * 16;
    wchar_t line[128];
    wchar_t characters[17];
    int length =
        Log_FormatW(line, CountOf(line), L"%08x : ", static_cast<unsigned>(reinterpret_cast<uint64_t>(b) & 0xFFFFFFFF));
    for (int i = 0; i < rest; i++) {
        length += Log_FormatW(line + length, CountOf(line) - length, L"%02x ", static_cast<unsigned>(b[i]));
        characters[i] = static_cast<wchar_t>(shown(b[i]));
    }
    characters[rest] = 0;
    Log_FormatW(line + length, CountOf(line) - length, L": %ls\n", characters);
    Log_AddText(line);
    return 0;
}

int SetMemoryCheckEachCall(int flag)
{
    int previous = MemoryState.CheckEachCall;
    MemoryState.CheckEachCall = flag;
    return previous;
}

int SetMemoryLogEachCall(int flag)
{
    int previous = MemoryState.LogEachCall;
    MemoryState.LogEachCall = flag;
    return previous;
}

int SetMemoryTotalsEachCall(int flag)
{
    int previous = MemoryState.TotalsEachCall;
    MemoryState.TotalsEachCall = flag;
    return previous;
}

int64_t SetMemoryTraceSize(int64_t size)
{
    int64_t previous = MemoryState.TraceSize;
    MemoryState.TraceSize = size;
    return previous;
}

// Starts both heaps once; 0, or -1 when the platform start hook fails.
int Memory_Initialize()
{
    Lock();
    if (MemoryState.Started) {
        Unlock();
        return 0;
    }
    if (Memory_Initialize_PF() < 0) {
        Unlock();
        return -1;
    }
    if (StartHeap(&MemoryState.SmallHeap, SMALL_HEAP_GROWTH) < 0 ||
        StartHeap(&MemoryState.LargeHeap, LARGE_HEAP_GROWTH) < 0) {
        Unlock();
        return -1;
    }
    MemoryState.Started = 1;
    Unlock();
    return 0;
}

// Stamps the heaps with the clock in whole seconds (16 bits).
int Memory_PeriodicUpdate()
{
    Lock();
    uint16_t stamp = static_cast<uint16_t>(System_GetMillisecondClock() / 1000);
    if (MemoryState.Started) {
        SetHeapTime(&MemoryState.SmallHeap, stamp);
        SetHeapTime(&MemoryState.LargeHeap, stamp);
    }
    int result = Memory_Process_PF();
    Unlock();
    return result < 0 ? -1 : 0;
}

// The heaps stay while a platform thread may still touch a block in them.
int Memory_Terminate()
{
    Lock();
    if (MemoryState.Started && Memory_GetPlatformHolds() == 0) {
        MemoryState.Started = 0;
        TerminateHeap(&MemoryState.SmallHeap);
        TerminateHeap(&MemoryState.LargeHeap);
        Memory_Terminate_PF();
    }
    Unlock();
    return 0;
}

} // namespace Harvo
