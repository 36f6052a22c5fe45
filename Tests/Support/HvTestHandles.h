// Bad handle values made from a live handle, for tests that hand the library
// stale or forged ones.
#pragma once

#include "HvHandle.h"

namespace HarvoTest {

// The same kind and slot with a check part the slot does not hold.
inline int ForgedHandle(int handle)
{
    using namespace Harvo;
    int check = (handle & HANDLE_CHECK_BITS) >> HANDLE_CHECK_SHIFT;
    return (handle & ~HANDLE_CHECK_BITS) | (((check + 1) % HANDLE_CHECK_LIMIT) << HANDLE_CHECK_SHIFT);
}

// The same kind and check part in the last slot, past every table.
inline int PastTheTableHandle(int handle)
{
    return handle | Harvo::HANDLE_INDEX_BITS;
}

} // namespace HarvoTest
