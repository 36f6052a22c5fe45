// Shared base of every module: the platform types, the library's result
// conventions and the source-position arguments that the allocator and the
// locks record.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace Harvo {

// The position of the calling code, handed to the allocator and the locks.
#define HV_HERE __FILE__, __LINE__

template <typename T, size_t N>
constexpr int CountOf(const T (&)[N])
{
    return static_cast<int>(N);
}

} // namespace Harvo
