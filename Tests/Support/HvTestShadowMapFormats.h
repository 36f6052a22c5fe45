// Shared table: the colour and depth formats a shadow map takes by its float flag and channel bits, which
// every back-end's shadow-map test checks.
#pragma once

namespace HarvoTest {

// Colour is the graphics core's colour-format index, Depth the depth-format index (0 16 bits, 2 32 bits).
struct SHADOW_MAP_FORMAT_CASE {
    int FloatFormat, Bits, Colour, Depth;
};

// A 16-bit map takes the one-channel 16-bit integer or float format by its float flag and a 16-bit depth
// buffer; any other depth the 32-bit float format and a 32-bit depth buffer.
const SHADOW_MAP_FORMAT_CASE ShadowMapFormatCases[] = {
    {0, 16, 42, 0}, {1, 16, 43, 0}, {1, 32, 44, 2}, {0, 32, 44, 2}, {1, 24, 44, 2},
};

} // namespace HarvoTest
