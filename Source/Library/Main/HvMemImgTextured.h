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

// A corner at a float position, pixel centres on whole coordinates, and its source position in texels.
struct MEMIMG_TRIANGLE_VERTEX_F {
    float x;
    float y;
    float u;
    float v;
};

// Coordinates of this magnitude or more are refused: fixed point leaves 32 bits there.
constexpr int MEMIMG_TEXTURED_MAX_COORD = 8192;

// Three vertices; without a source the triangle is filled with color (a
// destination pixel value). Draws nothing on refused input.
void MemImg_DrawTexturedTriangle(MEMIMG* destination, const MEMIMG* source, const MEMIMG_TRIANGLE_VERTEX* vertices,
                                 int transFlag, const MEMIMG* blendImage, uint32_t color);
// Three float vertices, filled as the Direct3D back-ends fill (the pixels whose centre lies inside or on a
// top or left edge) and sampled at pixel centres, so that triangles sharing an edge draw its pixels once.
void MemImg_DrawTexturedTriangleF(MEMIMG* destination, const MEMIMG* source, const MEMIMG_TRIANGLE_VERTEX_F* vertices,
                                  int transFlag, const MEMIMG* blendImage, uint32_t color);
// The whole source onto four points (its top-left, top-right, bottom-left and
// bottom-right corners) as two triangles; pixels on their shared edge are drawn once.
void MemImg_DrawTexturedQuad(MEMIMG* destination, const MEMIMG* source, const POINT* points, int transFlag,
                             const MEMIMG* blendImage);
// Triangles (0, 1, 2) and (1, 2, 3) of four vertices; pixels on their shared edge are drawn once.
void MemImg_DrawTrianglePair(MEMIMG* destination, const MEMIMG* source, const MEMIMG_TRIANGLE_VERTEX* vertices,
                             int transFlag, const MEMIMG* blendImage, uint32_t color);
// The whole source with its centre on (x, y), turned by angle (radians,
// clockwise on the screen), scaled, and mirrored by the turn flags.
void MemImg_DrawRotated(MEMIMG* destination, const MEMIMG* source, int x, int y, float angle, float scaleX,
                        float scaleY, int transFlag, int turnX, int turnY, const MEMIMG* blendImage);

} // namespace Harvo
