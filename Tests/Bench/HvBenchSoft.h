// Shared by the software-renderer benchmark programs: the start in a 1280 x 720
// window of 32 bits on the software renderer, with the clock and the rounds of
// all benchmarks and the header of a 32-bit top-down frame for GDI.
#pragma once

#include "HvBenchCommon.h"
#include "HvGraphics.h"
#include "HvTestBitmapInfo.h"

namespace HarvoBench {

// The library started windowed at 1280 x 720, 32 bits, on the software renderer, and the screen size it
// got; false (said on the output) when it did not start. Settings made before stay.
inline bool StartOnSoftware(int* width, int* height)
{
    Harvo::SetSoftwareRenderingMode(1);
    return StartWindowed(width, height, "the library did not start");
}

} // namespace HarvoBench
