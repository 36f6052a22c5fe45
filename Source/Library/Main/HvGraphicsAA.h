// Anti-aliased shapes: the set-up and restore every shape runs around its
// geometry, the pixel-centre shift, and the vertex writer the shape files
// share (HvGraphicsAA.cpp, HvGraphicsAARing.cpp, HvGraphicsAAPolygon.cpp).
#pragma once

#include "HvGraphics.h"

#include <cmath>

namespace Harvo {

// What one shape call changed, put back by AAShape_End; -1 = not changed.
struct AA_SHAPE_SAVE {
    int SamplingMode;
    int BlendMode;
    int BlendParam;
    uint32_t Bright;
    // The colour value as the colour step rewrote it (the fallbacks draw with it).
    unsigned int Color;
    // The edge textures' variant for the blend mode in force during the shape.
    int Premultiplied;
    // The shape's result: -1 when the software path has no form of the blend mode in force during it.
    int Result;
};

// Save, sampling and blend override, the colour into the draw bright colour, the texture variant.
void AAShape_Begin(AA_SHAPE_SAVE* save, unsigned int color);
// Puts back what AAShape_Begin changed; the shape's result.
int AAShape_End(const AA_SHAPE_SAVE& save);

// Box, rounded rectangle, quadrangle and triangle: coordinates name pixel corners.
inline float AAShape_CornerShift()
{
    return GraphicsState.Caps.PixelCenterCoordinates ? 0.0f : -0.5f;
}

// Circle, oval and line: coordinates name pixel centres.
inline float AAShape_CentreShift()
{
    return GraphicsState.Caps.PixelCenterCoordinates ? 0.5f : 0.0f;
}

// True when every value is a finite number; shapes given anything else draw
// nothing, as their vertices would lie nowhere. Zero and negative sizes are
// drawn as given (a negative radius mirrors the points).
template <typename... T>
bool AAShape_Finite(T... values)
{
    return (std::isfinite(values) && ...);
}

inline GRAPH_LIST_VERTEX* AAShape_Put(GRAPH_LIST_VERTEX* out, float x, float y, float u, float v)
{
    *out = GRAPH_LIST_VERTEX{x, y, u, v};
    return out + 1;
}

// Submits the vertices from begin to end as one list of quads (four each) or of triangles (three each).
void AAShape_Submit(const GRAPH_LIST_VERTEX* begin, const GRAPH_LIST_VERTEX* end, bool triangles, int texture);

// Edge texture coordinates: transparent border, opaque centre, opaque centre, transparent border.
const float AA_EDGE_T[4] = {0.0f, 0.375f, 0.625f, 1.0f};

int Graphics_FillCircleAA(float x, float y, float radius, int division, unsigned int color);
int Graphics_OutlineCircleAA(float x, float y, float radius, int division, unsigned int color, float thickness);
int Graphics_FillOvalAA(float x, float y, float rx, float ry, int division, unsigned int color);
int Graphics_OutlineOvalAA(float x, float y, float rx, float ry, int division, unsigned int color, float thickness);
int Graphics_FillRoundRectAA(float x1, float y1, float x2, float y2, float rx, float ry, int division,
                             unsigned int color);
int Graphics_OutlineRoundRectAA(float x1, float y1, float x2, float y2, float rx, float ry, int division,
                                unsigned int color, float thickness);
int Graphics_FillBoxAA(float x1, float y1, float x2, float y2, unsigned int color);
int Graphics_OutlineBoxAA(float x1, float y1, float x2, float y2, unsigned int color, float thickness);
int Graphics_FillQuadrangleAA(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                              unsigned int color);
int Graphics_OutlineQuadrangleAA(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                                 unsigned int color, float thickness);
int Graphics_FillTriangleAA(float x1, float y1, float x2, float y2, float x3, float y3, unsigned int color);
int Graphics_OutlineTriangleAA(float x1, float y1, float x2, float y2, float x3, float y3, unsigned int color,
                               float thickness);

} // namespace Harvo
