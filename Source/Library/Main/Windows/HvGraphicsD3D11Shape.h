// Direct3D 11 shape bodies (HvGraphicsD3D11DrawShape.cpp): pixels, lines and
// their sets, 3D points, lines and triangles, circles and ovals, triangles and
// quadrangles. Colours are colour codes scaled by the draw colour, set items
// carry their own colour and alpha. Every body answers 0 when done (also when
// clipping left nothing) and -1 without a device.
#pragma once

#include "HvGraphicsD3D11State.h"

namespace Harvo {

// Work buffer 0 holds this many shape vertices, drawn at once when it is full.
const int D3D11_SHAPE_VERTEX_MAX = 2000;

// A line with equal ends draws nothing.
int Graphics_D3D11_DrawLine(int x1, int y1, int x2, int y2, int color);
// -1 also for a null array or a negative count.
int Graphics_D3D11_DrawLineSet(const LINE_SET_ITEM* items, int count);
int Graphics_D3D11_DrawPixel(int x, int y, int color);
int Graphics_D3D11_DrawPixelSet(const PIXEL_SET_ITEM* items, int count);
// Draw flag 0 draws nothing and only writes the screen rectangle the shape covers, widened by one
// pixel on every side; it needs no device.
int Graphics_D3D11_DrawPixel3D(const VEC3* position, int color, int draw, RECT* rect);
int Graphics_D3D11_DrawLine3D(const VEC3* start, const VEC3* end, int color, int draw, RECT* rect);
int Graphics_D3D11_DrawTriangle3D(const VEC3* p1, const VEC3* p2, const VEC3* p3, int color, int fill, int draw,
                                  RECT* rect);
int Graphics_D3D11_DrawTriangle(int x1, int y1, int x2, int y2, int x3, int y3, int color, int fill);
int Graphics_D3D11_DrawQuadrangle(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, int color,
                                  int fill);
int Graphics_D3D11_DrawQuadrangleF(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                                   int color, int fill);
// Fills the body-table entries of the shape operations.
void Graphics_D3D11_FillShapeBodies(GRAPHICS_BACKEND_BODIES* bodies);

} // namespace Harvo
