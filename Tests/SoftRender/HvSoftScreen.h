// Shared by the software-renderer tests: the screen put back to a known state
// (no blending, white bright, the whole screen as draw area, cleared to the
// background (0, 0, 64), R5G6B5 0x0008) before each case.
#pragma once

#include "Harvo.h"

#include <cstdint>

namespace HarvoTest {

const uint32_t SOFT_BACKGROUND = 0x0008;

inline void ResetSoftScreen()
{
    Harvo::SetBlendState(0, 0);
    Harvo::SetDrawBrightColor(255, 255, 255);
    Harvo::ResetDrawClipRect();
    Harvo::SetClearColor(0, 0, 64, 255);
    Harvo::ClearDrawTarget(nullptr);
}

} // namespace HarvoTest
