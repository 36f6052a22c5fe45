// Memory front end: every allocation of the library carries its source file
// and line.
#pragma once

#include "HvCommon.h"

namespace Harvo {

void* Memory_Alloc(size_t size, const char* path, int line);
void* Memory_AllocZero(size_t size, const char* path, int line);
// The block's (possibly moved) pointer, or null with the old block still valid.
void* Memory_Realloc(void* block, size_t size, const char* path, int line);
void Memory_Free(void* block);

int Memory_Initialize();
int Memory_PeriodicUpdate();
int Memory_DumpAllocations();
int Memory_Terminate();

} // namespace Harvo
