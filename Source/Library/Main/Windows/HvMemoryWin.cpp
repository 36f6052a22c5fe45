// Windows half of the memory front end: the heaps' region callbacks over the
// virtual memory functions, which keep the last small and the last large region
// handed back for the next growth of its size, and the platform hooks (the
// message pass releases the large region kept, the end both; the others do
// nothing here).
// Calls: only the base modules.
#include "../HvMemory.h"
#include "HvWinAPI.h"

namespace Harvo {

namespace {

// The last region handed back stays committed for the next growth that asks its
// size: a heap that empties and grows again in turn (a block taken and freed
// over and over while nothing else lives, a file loaded whole again and again)
// would otherwise commit a region each time and fault in its fresh pages, which
// costs several times a read of the same bytes. A small region waits until
// another takes its place; a large one (the large-block heap's 32 MiB and more)
// only until the next message pass or a growth of another size, so a game that
// loaded a large file once and freed it gets its memory back.
constexpr uint64_t KEPT_REGION_LIMIT = 0x640000;
constexpr uint64_t PAGE_BYTES = 0x1000;

struct KEPT_REGION {
    void* Address;
    uint64_t Size;
};

KEPT_REGION KeptSmall = {};
KEPT_REGION KeptLarge = {};

KEPT_REGION* KeptOfSize(uint64_t size)
{
    return size <= KEPT_REGION_LIMIT ? &KeptSmall : &KeptLarge;
}

void ReleaseKept(KEPT_REGION* kept)
{
    if (kept->Address != nullptr) WinAPI.VirtualFree(kept->Address, 0, MEM_RELEASE);
    *kept = {};
}

// The kept region serves when a new one would have its very size; a large one
// of another size goes back first, so that the two are never committed at once.
bool TakeKept(uint64_t size, HEAPMEM_CALLBACK_INFO* info)
{
    if (size > UINT64_MAX - PAGE_BYTES) return false;
    const uint64_t pages = (size + PAGE_BYTES - 1) / PAGE_BYTES * PAGE_BYTES;
    KEPT_REGION* kept = KeptOfSize(pages);
    if (kept->Address == nullptr) return false;
    if (kept->Size != pages) {
        if (kept == &KeptLarge) ReleaseKept(kept);
        return false;
    }
    info->Data[0] = reinterpret_cast<uint64_t>(kept->Address);
    info->Data[1] = kept->Size;
    *kept = {};
    return true;
}

} // namespace

int Memory_Initialize_PF()
{
    return 0;
}

int Memory_Process_PF()
{
    if (KeptLarge.Address == nullptr) return 0;
    WinAPI_EnsureLoaded();
    ReleaseKept(&KeptLarge);
    return 0;
}

int Memory_Terminate_PF()
{
    WinAPI_EnsureLoaded();
    ReleaseKept(&KeptSmall);
    ReleaseKept(&KeptLarge);
    return 0;
}

int Memory_Dump_PF()
{
    return 0;
}

int Memory_ErrorCheck_PF()
{
    return 0;
}

// Commits a region; its address and real (page-rounded) size go into the record.
int Memory_AllocRegion_PF(uint32_t, HEAPMEM_CALLBACK_INFO* info, uint64_t size)
{
    WinAPI_EnsureLoaded();
    if (TakeKept(size, info)) return 0;
    void* address = WinAPI.VirtualAlloc(nullptr, size, MEM_COMMIT, PAGE_READWRITE);
    info->Data[0] = reinterpret_cast<uint64_t>(address);
    if (address == nullptr) return -1;
    MEMORY_BASIC_INFORMATION region;
    if (WinAPI.VirtualQuery(address, &region, sizeof(region)) == 0) {
        WinAPI.VirtualFree(address, 0, MEM_RELEASE);
        return -1;
    }
    info->Data[1] = region.RegionSize;
    return 0;
}

void Memory_FreeRegion_PF(uint32_t, HEAPMEM_CALLBACK_INFO* info)
{
    WinAPI_EnsureLoaded();
    KEPT_REGION* kept = KeptOfSize(info->Data[1]);
    ReleaseKept(kept);
    *kept = {reinterpret_cast<void*>(info->Data[0]), info->Data[1]};
}

uint64_t Memory_GetRegionAddress_PF(uint32_t, HEAPMEM_CALLBACK_INFO* info)
{
    return info->Data[0];
}

uint64_t Memory_GetRegionSize_PF(uint32_t, HEAPMEM_CALLBACK_INFO* info)
{
    return info->Data[1];
}

} // namespace Harvo
