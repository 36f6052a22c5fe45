// Direct3D 9 3D sprites: a graph standing in the scene and facing the
// camera, as a rectangle of a world width around an anchor point or as a free
// quadrangle of four offsets in the camera plane. Each texture tile becomes
// six world-space textured vertices of the batch, or, through a blend graph,
// six screen-space vertices of its corners projected on the CPU (the blend
// stages read pre-transformed vertices); when only the covered screen
// rectangle is asked for, the corners are projected too. Keeps no state;
// reads the transform record, calls the draw preparation and the batch.
// Calls: HvD3D9Wrap, HvGraphicsD3D9Draw, HvGraphicsD3D9DrawGraph,
// HvGraphicsD3D9Texture, ../HvGraphics3DDraw, ../HvGraphicsTransform.
#include "HvGraphicsD3D9State.h"
#include "../HvGraphics.h"
#include "../HvGraphicsGraph.h"
#include "../HvGraphicsShader.h"

#include <cstring>

namespace Harvo {

namespace {

const int SPRITE_FLAGS = D3D9_PREP_DEPTH_3D | D3D9_PREP_FOG | D3D9_PREP_ADDRESS | D3D9_PREP_TEXTURED;
const int QUAD_ORDER[6] = {0, 1, 2, 3, 2, 1};

using SPRITE_TILE = BILLBOARD_TILE;

void Append(const SPRITE_TILE& tile, D3DCOLOR colour)
{
    auto* out = static_cast<VERTEX_3D*>(Graphics_D3D9_Batch_Reserve(D3D9_FVF_3D_TEX, D3DPT_TRIANGLELIST, 6));
    if (out == nullptr) return;
    for (int i = 0; i < 6; i++) {
        int k = QUAD_ORDER[i];
        out[i] = VERTEX_3D{};
        out[i].Position = tile.World[k];
        std::memcpy(&out[i].Color, &colour, sizeof colour);
        out[i].U = tile.U[k & 1];
        out[i].V = tile.V[k >> 1];
    }
    Graphics_D3D9_Batch_Advance(6);
}

float Column(const VEC3& p, const MAT4& m, int c)
{
    return p.x * m.m[0][c] + p.y * m.m[1][c] + p.z * m.m[2][c] + m.m[3][c];
}

// The tile's corners through the composed matrix, all at the first corner's depth and rhw (the quad faces
// the camera), with the blend tile's coordinates. Behind the camera the rhw comes out negative, and the
// device clips the corners away.
void AppendThroughBlend(const SPRITE_TILE& tile, const GRAPH_DRAW_INFO& blendTile, D3DCOLOR colour)
{
    Graphics_ComposeMatrices();
    const MAT4& m = TransformState.Composed;
    float rhw = 1.0f / Column(tile.World[0], m, 3), z = Column(tile.World[0], m, 2) * rhw;
    auto* out = static_cast<D3D9_VERTEX_2D_BLEND*>(Graphics_D3D9_Batch_Reserve(D3D9_FVF_2D_BLEND, D3DPT_TRIANGLELIST, 6));
    if (out == nullptr) return;
    for (int i = 0; i < 6; i++) {
        int k = QUAD_ORDER[i];
        float x = Column(tile.World[k], m, 0) * rhw, y = Column(tile.World[k], m, 1) * rhw;
        out[i] = D3D9_VERTEX_2D_BLEND{x, y, z, rhw, colour, 0xFFFFFFFFu, 0.0f, 0.0f, tile.U[k & 1], tile.V[k >> 1]};
        Graphics_D3D9_BlendCoords(x, y, tile.GraphX[k & 1], tile.GraphY[k >> 1], blendTile, &out[i].bu, &out[i].bv);
    }
    Graphics_D3D9_Batch_Advance(6);
}

// The common body of both sprites: place(tile, drawInfo) fills each tile's corners and coordinates.
template <typename PLACE>
int DrawSprite(const GRAPH_HANDLE* graph, const GRAPH_HANDLE* blend, int transparent, int draw, RECT* rect,
               PLACE place)
{
    if (graph == nullptr || graph->SharedImage == nullptr || graph->DrawInfoCount <= 0) return -1;
    if (!Direct3DDevice9_IsCreated()) return -1;
    if (draw == 0) {
        if (rect == nullptr) return 0;
        // The bounds of every tile's projected corners.
        VEC3 corners[4];
        RECT all = {0, 0, 0, 0};
        for (int i = 0; i < graph->DrawInfoCount; i++) {
            SPRITE_TILE tile;
            place(tile, graph->DrawInfo[i]);
            for (int k = 0; k < 4; k++) corners[k] = tile.World[k];
            const VEC3* points[4] = {&corners[0], &corners[1], &corners[2], &corners[3]};
            RECT r = {};
            Graphics_ProjectedPointsRect(points, 4, &r);
            if (i == 0) {
                all = r;
                continue;
            }
            all.left = r.left < all.left ? r.left : all.left;
            all.top = r.top < all.top ? r.top : all.top;
            all.right = r.right > all.right ? r.right : all.right;
            all.bottom = r.bottom > all.bottom ? r.bottom : all.bottom;
        }
        *rect = all;
        return 0;
    }
    const int flags = SPRITE_FLAGS | Graphics_D3D9_GraphPrepareBits(graph, transparent);
    for (int i = 0; i < graph->DrawInfoCount; i++) {
        const GRAPH_DRAW_INFO& t = graph->DrawInfo[i];
        const GRAPH_DRAW_INFO* blendTile = Graphics_D3D9_BlendTileFor(graph, blend, i);
        SPRITE_TILE tile;
        place(tile, t);
        if (blendTile == nullptr) {
            Graphics_D3D9_PrepareDraw(Graphics_D3D9_TileTexture(t.Tile), flags);
            Append(tile, Graphics_D3D9_GetDiffuseColor());
            continue;
        }
        Graphics_D3D9_PrepareBlendDraw(Graphics_D3D9_TileTexture(t.Tile), flags,
                                       Graphics_D3D9_TileTexture(blendTile->Tile));
        AppendThroughBlend(tile, *blendTile, Graphics_D3D9_GetDiffuseColor());
    }
    return 0;
}

int Graphics_D3D9_DrawBillboard3D(const VEC3* position, float cx, float cy, float size, float angle,
                                  GRAPH_HANDLE* graph, GRAPH_HANDLE* blend, int transparent, int reverseX, int reverseY,
                                  int draw, RECT* rect)
{
    if (graph == nullptr || position == nullptr) return -1;
    auto place = [&](SPRITE_TILE& tile, const GRAPH_DRAW_INFO& t) {
        Graphics_PlaceBillboardTile(*position, cx, cy, size, angle, graph, t, reverseX, reverseY, &tile);
    };
    return DrawSprite(graph, blend, transparent, draw, rect, place);
}

int Graphics_D3D9_DrawBillboardQuad3D(const VEC3* position, float x1, float y1, float x2, float y2, float x3, float y3,
                                      float x4, float y4, GRAPH_HANDLE* graph, GRAPH_HANDLE* blend, int transparent,
                                      int draw, RECT* rect)
{
    if (graph == nullptr || position == nullptr) return -1;
    const float x[4] = {x1, x2, x3, x4}, y[4] = {y1, y2, y3, y4};
    auto place = [&](SPRITE_TILE& tile, const GRAPH_DRAW_INFO& t) {
        Graphics_PlaceBillboardQuadTile(*position, x, y, graph, t, &tile);
    };
    return DrawSprite(graph, blend, transparent, draw, rect, place);
}

} // namespace

void Graphics_D3D9_FillBillboardBodies(GRAPHICS_BACKEND_BODIES* b)
{
    b->DrawBillboard3D = Graphics_D3D9_DrawBillboard3D;
    b->DrawBillboardQuad3D = Graphics_D3D9_DrawBillboardQuad3D;
}

} // namespace Harvo
