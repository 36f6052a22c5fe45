// Direct3D 11 graph drawing, shared internal header: the tile binding, draw
// flags, blend-texture pairing and corner writing that the graph drawers
// (HvGraphicsD3D11DrawGraph.cpp) and the 3D sprites
// (HvGraphicsD3D11Billboard.cpp) have in common. Defined in
// HvGraphicsD3D11GraphTile.cpp.
#pragma once

#include "HvGraphicsD3D11State.h"
#include "HvGraphicsGraph.h"

namespace Harvo {

// One corner as the drawers build it: screen position, graph and blend texture coordinates.
struct D3D11_GRAPH_CORNER {
    float X, Y, U, V, BU, BV;
};

void Graphics_D3D11_BindGraphTile(const GRAPH_DRAW_INFO& tile);
void Graphics_D3D11_BindBlendGraphTile(const GRAPH_DRAW_INFO& tile);
// Tile i of the graph pairs with tile i of the blend graph when both have as many, else with its first.
const GRAPH_DRAW_INFO& Graphics_D3D11_BlendTileFor(const GRAPH_HANDLE* graph, const GRAPH_HANDLE* blend, int i);
// The textured flags of the graph, with extra; any non-zero transparency flag counts as the transparent bit.
int Graphics_D3D11_GraphDrawFlags(const GRAPH_HANDLE* graph, int transparent, int extra = 0);
// Binds tile i (and its blend tile) and commits the draw mode when a texture changed.
void Graphics_D3D11_BindGraphTilePair(const GRAPH_HANDLE* graph, const GRAPH_HANDLE* blend, int i);
// The common start of every graph drawer: the first tile pair bound (a stale blend texture
// unbound) and the prologue run under its call rule.
void Graphics_D3D11_BeginGraphDraw(const GRAPH_HANDLE* graph, const GRAPH_HANDLE* blend, int flags);
// Appends the corners in the given order, with depth z and rhw, in the layout of the current
// sub-kind; textured sub-kinds only.
void Graphics_D3D11_AppendGraphCorners(const D3D11_GRAPH_CORNER* corners, const int* order, int count, float z,
                                       float rhw);
// Blend coordinates: from the final screen position in position mode 1, else from the corner's
// position in the graph; origin is the blend tile's corner the coordinates are taken against.
void Graphics_D3D11_SetBlendCoords(D3D11_GRAPH_CORNER& c, float graphX, float graphY,
                                   const GRAPH_DRAW_VERTEX& origin);

// ---- 3D sprites (HvGraphicsD3D11Billboard.cpp). Draw flag 1 draws, 0 only writes the screen
// rectangle the sprite covers, any other value draws with the corners projected on the CPU. 0, or
// -1 without a device.
int Graphics_D3D11_DrawBillboard3D(const VEC3* position, float cx, float cy, float size, float angle,
                                   GRAPH_HANDLE* graph, GRAPH_HANDLE* blend, int transparent, int reverseX,
                                   int reverseY, int draw, RECT* rect);
// Offsets in the camera plane, clockwise from the graph's top-left.
int Graphics_D3D11_DrawBillboardQuad3D(const VEC3* position, float x1, float y1, float x2, float y2, float x3,
                                       float y3, float x4, float y4, GRAPH_HANDLE* graph, GRAPH_HANDLE* blend,
                                       int transparent, int draw, RECT* rect);
void Graphics_D3D11_FillBillboardBodies(GRAPHICS_BACKEND_BODIES* bodies);

} // namespace Harvo
