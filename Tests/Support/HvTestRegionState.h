// What the system says of an address: committed, reserved or given back.
#pragma once

#include <windows.h>

#include <cstdint>

namespace HarvoTest {

inline DWORD RegionState(uint64_t address)
{
    MEMORY_BASIC_INFORMATION region = {};
    if (VirtualQuery(reinterpret_cast<void*>(address), &region, sizeof(region)) == 0) return 0;
    return region.State;
}

} // namespace HarvoTest
