// Memory front end: every allocation of the library carries its source file
// and line; small and large blocks come from two heaps.
#pragma once

#include "HvHeap.h"

namespace Harvo {

// Blocks of up to this many bytes come from the small-block heap.
constexpr uint64_t MEMORY_SMALL_BLOCK_LIMIT = 0x10000;

struct MEMORY_STATE {
    LOCK_RECORD Lock;
    int LockCreated;
    int Started;
    HEAPINFO SmallHeap;
    HEAPINFO LargeHeap;
    uint64_t AllocatedBytes;
    int AllocCount;
    int LogEachCall;
    int TotalsEachCall;
    int CheckEachCall;
    int64_t TraceSize;
    // Set while a failed allocation writes its dump, so that a failure inside
    // the dump does not dump again.
    int Dumping;
    // The count of platform threads that may touch library memory: while one
    // lives, the heaps outlive the library's end.
    int PlatformHolds;
    // Allocations of exactly FailSize bytes made by thread FailThread fail (0: none do).
    size_t FailSize;
    uint32_t FailThread;
};

extern MEMORY_STATE MemoryState;

void* Memory_Alloc(size_t size, const char* path, int line);
void* Memory_AllocAligned(size_t size, size_t alignment, const char* path, int line);
void* Memory_AllocZero(size_t size, const char* path, int line);
void* Memory_AllocZeroAligned(size_t size, size_t alignment, const char* path, int line);
// The user pointer or null; alignment 0 takes the heap's; no-dump blocks are
// left out of the dump and the trace.
void* Memory_AllocCore(size_t size, size_t alignment, const char* path, int line, int noDump);
// The block's (possibly moved) pointer, or null with the old block still valid.
void* Memory_Realloc(void* block, size_t size, const char* path, int line);
void* Memory_ReallocAligned(void* block, size_t size, size_t alignment, const char* path, int line);
void* Memory_ReallocCore(void* block, size_t size, size_t alignment, const char* path, int line);
void Memory_Free(void* block);

int Memory_GetAllocCount();
uint64_t Memory_GetAllocTotalSize();
// Makes every later allocation of exactly `size` bytes by the calling thread fail, until it is called
// with 0: the tests walk the paths a failed allocation takes with it.
void Memory_FailAllocationsOfSize(size_t size);
int Memory_LogTotals();
int Memory_DumpAllocations();
int Memory_CheckHeaps();
int Memory_CheckHeapsFull();
// Draws both heaps' usage maps.
int Memory_DrawUsageMap(int x, int y, int width, int height);
int Memory_DumpBytes(const void* data, int count);

// A platform thread that may touch library memory starts and ends; while any
// lives, Memory_Terminate keeps the heaps (and the library its entry points).
void Memory_AddPlatformHold();
void Memory_EndPlatformHold();
int Memory_GetPlatformHolds();

int Memory_Initialize();
int Memory_PeriodicUpdate();
int Memory_Terminate();


// Platform part (Windows half).
int Memory_Initialize_PF();
int Memory_Process_PF();
int Memory_Terminate_PF();
int Memory_Dump_PF();
int Memory_ErrorCheck_PF();
int Memory_AllocRegion_PF(uint32_t value, HEAPMEM_CALLBACK_INFO* info, uint64_t size);
void Memory_FreeRegion_PF(uint32_t value, HEAPMEM_CALLBACK_INFO* info);
uint64_t Memory_GetRegionAddress_PF(uint32_t value, HEAPMEM_CALLBACK_INFO* info);
uint64_t Memory_GetRegionSize_PF(uint32_t value, HEAPMEM_CALLBACK_INFO* info);

} // namespace Harvo
