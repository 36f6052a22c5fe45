// Per-thread cache of freed small blocks. Each thread that frees a small block
// claims one record of a fixed pool; the record keeps a few held blocks per
// 16-byte size class. A record's busy flag is taken by its owner around every
// take and put and by a hand-back around its walk, always after the memory
// lock, so the two never wait on each other the other way round.
// Calls: HvHeap, Windows/HvThreadWin.
#include "HvMemoryCache.h"
#include "HvMemory.h"
#include "HvThread.h"

namespace Harvo {

namespace {

constexpr int CACHE_CLASSES = static_cast<int>(MEMORY_CACHE_LIMIT / 16);
// Blocks a size class holds; a burst of frees beyond that goes to the heap.
constexpr int CACHE_SLOTS = 8;
// Threads that can cache at once; later threads use the locked path.
constexpr int CACHE_RECORDS = 64;

struct CACHE_RECORD {
    int Busy;
    int Claimed;
    // Frees the cache took minus allocations it served, in blocks and asked
    // bytes: what the totals lack. Written by the owner only, summed by the getters.
    int FreedBlocks;
    uint64_t FreedBytes;
    int Count[CACHE_CLASSES];
    ALLOCMEMTAG* Blocks[CACHE_CLASSES][CACHE_SLOTS];
};

CACHE_RECORD Records[CACHE_RECORDS];

bool TryBusy(CACHE_RECORD* record)
{
    return __atomic_exchange_n(&record->Busy, 1, __ATOMIC_ACQUIRE) == 0;
}

void WaitBusy(CACHE_RECORD* record)
{
    while (!TryBusy(record)) __builtin_ia32_pause();
}

void EndBusy(CACHE_RECORD* record)
{
    __atomic_store_n(&record->Busy, 0, __ATOMIC_RELEASE);
}

// With the memory lock and the record's busy flag held.
int HandBack(CACHE_RECORD* record)
{
    int count = 0;
    for (int c = 0; c < CACHE_CLASSES; c++) {
        for (int i = 0; i < record->Count[c]; i++) {
            ALLOCMEMTAG* tag = record->Blocks[c][i];
            tag->Flags &= ~HEAP_TAG_HELD;
            Heap_FreeMemory(tag, 1);
            count++;
        }
        record->Count[c] = 0;
    }
    return count;
}

// Marks a thread that found every record taken; it uses the locked path.
CACHE_RECORD NoRecord;

int Slot = -1;

// Runs on a thread as it ends: its held blocks go back and its record is free
// again. A record left busy under the memory lock this thread holds means the
// thread stopped inside a hand-back; it is left as it is.
void ReleaseRecord(void* value)
{
    CACHE_RECORD* record = static_cast<CACHE_RECORD*>(value);
    if (record == &NoRecord) return;
    bool holds = false;
    for (int c = 0; c < CACHE_CLASSES && !holds; c++) holds = __atomic_load_n(&record->Count[c], __ATOMIC_RELAXED) > 0;
    if (holds) {
        Thread_EnterLock(&MemoryState.Lock, HV_HERE);
        if (TryBusy(record)) {
            HandBack(record);
            __atomic_store_n(&record->Claimed, 0, __ATOMIC_RELEASE);
            EndBusy(record);
        }
        Thread_LeaveLock(&MemoryState.Lock);
        return;
    }
    // Nothing held: no memory lock, which a thread killed at process exit may
    // still hold. A hand-back walking the record ends within moments.
    WaitBusy(record);
    __atomic_store_n(&record->Claimed, 0, __ATOMIC_RELEASE);
    EndBusy(record);
}

CACHE_RECORD* ThreadRecord()
{
    if (Slot < 0) return nullptr;
    CACHE_RECORD* record = static_cast<CACHE_RECORD*>(Thread_GetLocal(Slot));
    return record == &NoRecord ? nullptr : record;
}

CACHE_RECORD* ClaimedRecord()
{
    if (Slot < 0) return nullptr;
    void* value = Thread_GetLocal(Slot);
    if (value != nullptr) return value == &NoRecord ? nullptr : static_cast<CACHE_RECORD*>(value);
    for (CACHE_RECORD& record : Records) {
        int expected = 0;
        if (__atomic_compare_exchange_n(&record.Claimed, &expected, 1, false, __ATOMIC_ACQ_REL, __ATOMIC_RELAXED)) {
            if (Thread_SetLocal(Slot, &record) == 0) return &record;
            __atomic_store_n(&record.Claimed, 0, __ATOMIC_RELEASE);
            return nullptr;
        }
    }
    Thread_SetLocal(Slot, &NoRecord);
    return nullptr;
}

} // namespace

void MemoryCache_Start()
{
    if (Slot < 0) Slot = Thread_CreateLocalSlot(ReleaseRecord);
}

void* MemoryCache_Take(uint64_t size, const char* path, int line, int noDump)
{
    CACHE_RECORD* record = ThreadRecord();
    if (record == nullptr || size == 0 || size > MEMORY_CACHE_LIMIT) return nullptr;
    int c = static_cast<int>((size + 15) / 16) - 1;
    if (!TryBusy(record)) return nullptr;
    if (record->Count[c] == 0) {
        EndBusy(record);
        return nullptr;
    }
    ALLOCMEMTAG* tag = record->Blocks[c][--record->Count[c]];
    Heap_RelabelHeldTag(tag, size, path, line, noDump);
    __atomic_store_n(&record->FreedBlocks, record->FreedBlocks - 1, __ATOMIC_RELAXED);
    __atomic_store_n(&record->FreedBytes, record->FreedBytes - size, __ATOMIC_RELAXED);
    EndBusy(record);
    return reinterpret_cast<void*>(tag->UserAddress);
}

bool MemoryCache_Put(ALLOCMEMTAG* tag)
{
    uint64_t capacity = Heap_UserCapacity(tag);
    if (capacity < 16 || capacity > MEMORY_CACHE_LIMIT || capacity % 16 != 0 || tag->UserAddress % 16 != 0) {
        return false;
    }
    CACHE_RECORD* record = ClaimedRecord();
    if (record == nullptr || !TryBusy(record)) return false;
    int c = static_cast<int>(capacity / 16) - 1;
    if (record->Count[c] == CACHE_SLOTS) {
        EndBusy(record);
        return false;
    }
    tag->Flags |= HEAP_TAG_HELD;
    record->Blocks[c][record->Count[c]++] = tag;
    __atomic_store_n(&record->FreedBlocks, record->FreedBlocks + 1, __ATOMIC_RELAXED);
    __atomic_store_n(&record->FreedBytes, record->FreedBytes + tag->UserSize, __ATOMIC_RELAXED);
    EndBusy(record);
    return true;
}

int MemoryCache_FlushAll()
{
    int count = 0;
    for (CACHE_RECORD& record : Records) {
        if (!__atomic_load_n(&record.Claimed, __ATOMIC_ACQUIRE)) continue;
        WaitBusy(&record);
        count += HandBack(&record);
        EndBusy(&record);
    }
    return count;
}

int MemoryCache_FreedBlocks()
{
    int count = 0;
    for (const CACHE_RECORD& record : Records) count += __atomic_load_n(&record.FreedBlocks, __ATOMIC_RELAXED);
    return count;
}

uint64_t MemoryCache_FreedBytes()
{
    uint64_t bytes = 0;
    for (const CACHE_RECORD& record : Records) bytes += __atomic_load_n(&record.FreedBytes, __ATOMIC_RELAXED);
    return bytes;
}

int MemoryCache_HeldCount()
{
    int count = 0;
    for (const CACHE_RECORD& record : Records) {
        for (int c = 0; c < CACHE_CLASSES; c++) count += __atomic_load_n(&record.Count[c], __ATOMIC_RELAXED);
    }
    return count;
}

} // namespace Harvo
