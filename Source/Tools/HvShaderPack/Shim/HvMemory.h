// Build-host stand-in for the allocator's header: the host tools compile the
// library's codec sources beside it and allocate with the C library.
#pragma once

#include <cstddef>
#include <cstdlib>

#define HV_HERE __FILE__, __LINE__

namespace Harvo {

inline void* Memory_Alloc(size_t size, const char*, int)
{
    return std::malloc(size);
}

inline void Memory_Free(void* block)
{
    std::free(block);
}

} // namespace Harvo
