// Memory front end over the process heap until the library's own heaps land.
#include "HvMemory.h"
#include "Windows/HvWinAPI.h"

#include <cstring>

namespace Harvo {

void* Memory_Alloc(size_t size, const char*, int)
{
    WinAPI_EnsureLoaded();
    return WinAPI.HeapAlloc(WinAPI.GetProcessHeap(), 0, size != 0 ? size : 1);
}

void* Memory_AllocZero(size_t size, const char* path, int line)
{
    void* block = Memory_Alloc(size, path, line);
    if (block != nullptr) memset(block, 0, size);
    return block;
}

void* Memory_Realloc(void* block, size_t size, const char* path, int line)
{
    if (block == nullptr) return Memory_Alloc(size, path, line);
    return HeapReAlloc(WinAPI.GetProcessHeap(), 0, block, size != 0 ? size : 1);
}

void Memory_Free(void* block)
{
    if (block == nullptr) return;
    WinAPI_EnsureLoaded();
    WinAPI.HeapFree(WinAPI.GetProcessHeap(), 0, block);
}

int Memory_Initialize()
{
    return 0;
}

int Memory_PeriodicUpdate()
{
    return 0;
}

int Memory_DumpAllocations()
{
    return 0;
}

int Memory_Terminate()
{
    return 0;
}

} // namespace Harvo
