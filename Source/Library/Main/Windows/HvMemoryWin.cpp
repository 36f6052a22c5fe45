// Windows half of the memory front end: the heaps' region callbacks over the
// virtual memory functions, which keep the last small region handed back for
// the next growth of its size, and the platform hooks (the end releases that
// region; the others do nothing here).
// Calls: only the base modules.
#include "../HvMemory.h"
#include "HvWinAPI.h"

namespace Harvo {

namespace {

// The last small region handed back, still committed, for the next growth that
// asks its size: a heap that empties and grows again in turn (a block taken and
// freed over and over while nothing else lives) would otherwise commit and
// release a region each time. Regions of the large-block heap (32 MiB and
// more) go back to the system at once.
constexpr uint64_t KEPT_REGION_LIMIT = 0x640000;
constexpr uint64_t PAGE_BYTES = 0x1000;

struct KEPT_REGION {
    void* Address;
    uint64_t Size;
};

KEPT_REGION KeptRegion = {};

void ReleaseKeptRegion()
{
    if (KeptRegion.Address != nullptr) WinAPI.VirtualFree(KeptRegion.Address, 0, MEM_RELEASE);
    KeptRegion = {};
}

} // namespace

int Memory_Initialize_PF()
{
    return 0;
}

int Memory_Process_PF()
{
    return 0;
}

int Memory_Terminate_PF()
{
    WinAPI_EnsureLoaded();
    ReleaseKeptRegion();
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
    // The kept region serves when a new one would have its very size.
    if (KeptRegion.Address != nullptr && size <= UINT64_MAX - PAGE_BYTES &&
        KeptRegion.Size == (size + PAGE_BYTES - 1) / PAGE_BYTES * PAGE_BYTES) {
        info->Data[0] = reinterpret_cast<uint64_t>(KeptRegion.Address);
        info->Data[1] = KeptRegion.Size;
        KeptRegion = {};
        return 0;
    }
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
    if (info->Data[1] <= KEPT_REGION_LIMIT) {
        ReleaseKeptRegion();
        KeptRegion = {reinterpret_cast<void*>(info->Data[0]), info->Data[1]};
        return;
    }
    WinAPI.VirtualFree(reinterpret_cast<void*>(info->Data[0]), 0, MEM_RELEASE);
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
