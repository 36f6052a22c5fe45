// Build-host stand-in for the allocator's header: the packing tool allocates
// with the C library (HvShaderPack.cpp defines these).
#pragma once

#include <cstddef>

namespace Harvo {

void* Memory_Alloc(size_t size, const char* path, int line);
void Memory_Free(void* block);

} // namespace Harvo
