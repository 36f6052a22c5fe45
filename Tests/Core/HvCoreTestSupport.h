// Shared helpers of the core tests: the test file helpers and a heap stop that
// throws instead of ending the process.
#pragma once

#include "HvHeap.h"
#include "HvTestFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <windows.h>

namespace HarvoTest {

struct HEAP_STOPPED {};

inline void ThrowOnStop()
{
    throw HEAP_STOPPED{};
}

} // namespace HarvoTest
