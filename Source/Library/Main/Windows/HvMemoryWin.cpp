// Windows half of the memory front end: the heaps' region callbacks over the
// virtual memory functions and the platform hooks (which do nothing
// here).
// Calls: only the base modules.
#include "../HvMemory.h"
#include "HvWinAPI.h"

namespace Harvo {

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
