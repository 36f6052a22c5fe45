// Software textured drawers: a triangle mapped affinely from one MEMIMG into
// another or filled with one colour, a MEMIMG mapped onto a quadrangle, and a
// whole MEMIMG rotated and scaled about a centre, under the MEMIMG draw state.
#pragma once

#include "HvCommon.h"

namespace Harvo {

struct MEMIMG;

// One corner: destination pixel (x, y) and source texel (u, v).
struct MEMIMG_TRIANGLE_VERTEX {
    int x;
    int y;
    int u;
    int v;
};

// Coordinates of this magnitude or more are refused: fixed point leaves 32 bits there.
constexpr int MEMIMG_TEXTURED_MAX_COORD = 8192;

// Three vertices; without a source the triangle is filled with color (a
// destination pixel value). Draws nothing on refused input.
void MemImg_DrawTexturedTriangle(MEMIMG* destination, const MEMIMG* source, const MEMIMG_TRIANGLE_VERTEX* vertices,
                                 int transFlag, const MEMIMG* blendImage, uint32_t color);

} // namespace Harvo
