// Direct3D 11 3D sprites: a graph standing in the scene and facing the
// camera, as a rectangle of a world width around an anchor point or as a free
// quadrangle of four offsets in the camera plane. Each texture tile becomes
// six 3D vertices of the batch, or, with a blend graph (the batch has no 3D
// layout with two textures) or when only the covered screen rectangle is
// asked for, the tile's corners projected on the CPU. Keeps no state; reads
// the transform record, calls the shared graph-drawing steps and the batch.
// Calls: HvD3D11Wrap, HvGraphicsD3D11Batch, HvGraphicsD3D11GraphTile,
// ../HvGraphics3DDraw; reads the records of HvGraphicsD3D11StateCache,
// ../HvGraphicsTransform.
#include "../HvGraphics.h"
#include "HvGraphicsD3D11DrawGraph.h"
#include "../HvGraphicsShader.h"
#include "../HvMath.h"

#include <cstring>

namespace Harvo {

namespace {

const int QUAD_ORDER[6] = {0, 1, 2, 3, 2, 1};
const int SPRITE_FLAGS = DRAW_FLAG_FOG | DRAW_FLAG_DEPTH_3D | DRAW_FLAG_SAMPLER_ADDRESS;
const float BOUNDS_START = 1e8f;

struct SCREEN_BOUNDS {
    float MinX, MinY, MaxX, MaxY;
};

using SPRITE_TILE = BILLBOARD_TILE;

float Column(const VEC3& p, const MAT4& m, int c)
{
    return p.x * m.m[0][c] + p.y * m.m[1][c] + p.z * m.m[2][c] + m.m[3][c];
}

void Append3D(const SPRITE_TILE& tile)
{
    uint8_t* write = Graphics_D3D11_VertexBatch_Reserve(1, D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST, 6);
    if (write == nullptr) return;
    uint32_t color = D3D11State.Batch.DrawColor;
    VERTEX_3D* out = reinterpret_cast<VERTEX_3D*>(write);
    for (int i = 0; i < 6; i++) {
        int k = QUAD_ORDER[i];
        out[i].Position = tile.World[k];
        std::memcpy(&out[i].Color, &color, sizeof color);
        out[i].U = tile.U[k & 1];
        out[i].V = tile.V[k >> 1];
    }
    Graphics_D3D11_VertexBatch_Advance(6, color);
}

// The tile's corners through the composed matrix, every one with the first corner's depth and rhw:
// folded into the bounds when only measuring, else appended as 2D vertices.
void AppendProjected(const SPRITE_TILE& tile, const GRAPH_HANDLE* graph, const GRAPH_HANDLE* blend, int index,
                     int draw, SCREEN_BOUNDS* bounds)
{
    int subKind = D3D11State.Batch.SubKind;
    if (draw != 0 && subKind != 1 && subKind != 2) return;
    const MAT4& m = TransformState.Composed;
    float rhw = 1.0f / Column(tile.World[0], m, 3);
    float z = Column(tile.World[0], m, 2) * rhw;
    D3D11_GRAPH_CORNER c[4];
    for (int k = 0; k < 4; k++) {
        c[k] = D3D11_GRAPH_CORNER{Column(tile.World[k], m, 0) * rhw, Column(tile.World[k], m, 1) * rhw,
                                  tile.U[k & 1], tile.V[k >> 1], 0.0f, 0.0f};
        if (draw == 0) {
            bounds->MinX = c[k].X < bounds->MinX ? c[k].X : bounds->MinX;
            bounds->MaxX = c[k].X > bounds->MaxX ? c[k].X : bounds->MaxX;
            bounds->MinY = c[k].Y < bounds->MinY ? c[k].Y : bounds->MinY;
            bounds->MaxY = c[k].Y > bounds->MaxY ? c[k].Y : bounds->MaxY;
        } else if (subKind == 2 && blend != nullptr) {
            const GRAPH_DRAW_VERTEX& origin = Graphics_D3D11_BlendTileFor(graph, blend, index).Vertex[0];
            Graphics_D3D11_SetBlendCoords(c[k], tile.GraphX[k & 1], tile.GraphY[k >> 1], origin);
        }
    }
    if (draw != 0) Graphics_D3D11_AppendGraphCorners(c, QUAD_ORDER, 6, z, rhw);
}

// The common body of both sprites: place(tile, index) fills each tile's corners and coordinates.
template <typename PLACE>
int DrawSprite(GRAPH_HANDLE* graph, GRAPH_HANDLE* blend, int transparent, int draw, RECT* rect, PLACE place)
{
    if (!D3D11_IsDeviceCreated()) return -1;
    SCREEN_BOUNDS bounds = {BOUNDS_START, BOUNDS_START, -BOUNDS_START, -BOUNDS_START};
    if (draw != 0) {
        Graphics_D3D11_BeginGraphDraw(graph, blend, Graphics_D3D11_GraphDrawFlags(graph, transparent, SPRITE_FLAGS));
    }
    for (int i = 0; i < graph->DrawInfoCount; i++) {
        if (draw != 0 && i > 0) Graphics_D3D11_BindGraphTilePair(graph, blend, i);
        SPRITE_TILE tile;
        place(tile, graph->DrawInfo[i]);
        if (D3D11State.Batch.SubKind == 2 || draw != 1) {
            AppendProjected(tile, graph, blend, i, draw, &bounds);
        } else {
            Append3D(tile);
        }
    }
    if (draw == 0 && rect != nullptr) {
        *rect = RECT{Math_FloatToInt(bounds.MinX) - 1, Math_FloatToInt(bounds.MinY) - 1,
                     Math_FloatToInt(bounds.MaxX) + 1, Math_FloatToInt(bounds.MaxY) + 1};
    }
    return 0;
}

} // namespace

int Graphics_D3D11_DrawBillboard3D(const VEC3* position, float cx, float cy, float size, float angle,
                                   GRAPH_HANDLE* graph, GRAPH_HANDLE* blend, int transparent, int reverseX,
                                   int reverseY, int draw, RECT* rect)
{
    auto place = [&](SPRITE_TILE& tile, const GRAPH_DRAW_INFO& t) {
        Graphics_PlaceBillboardTile(*position, cx, cy, size, angle, graph, t, reverseX, reverseY, &tile);
    };
    return DrawSprite(graph, blend, transparent, draw, rect, place);
}

// Offsets clockwise from the graph's top-left. Each tile is placed at its own part of the
// quadrangle, by bilinear interpolation of its graph-space corners.
int Graphics_D3D11_DrawBillboardQuad3D(const VEC3* position, float x1, float y1, float x2, float y2, float x3,
                                       float y3, float x4, float y4, GRAPH_HANDLE* graph, GRAPH_HANDLE* blend,
                                       int transparent, int draw, RECT* rect)
{
    const float x[4] = {x1, x2, x3, x4}, y[4] = {y1, y2, y3, y4};
    auto place = [&](SPRITE_TILE& tile, const GRAPH_DRAW_INFO& t) {
        Graphics_PlaceBillboardQuadTile(*position, x, y, graph, t, &tile);
    };
    return DrawSprite(graph, blend, transparent, draw, rect, place);
}

void Graphics_D3D11_FillBillboardBodies(GRAPHICS_BACKEND_BODIES* b)
{
    b->DrawBillboard3D = Graphics_D3D11_DrawBillboard3D;
    b->DrawBillboardQuad3D = Graphics_D3D11_DrawBillboardQuad3D;
}

} // namespace Harvo
