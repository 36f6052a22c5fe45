// Direct3D 11 graph drawing, the shared steps: binding a graph's texture
// tiles and their blend-graph partners, the draw flags of a graph, writing
// prepared corners into the vertex batch, and the blend-texture coordinates.
// Keeps no state.
// Calls: HvGraphicsD3D11Batch, HvGraphicsD3D11StateCache; reads the records of
// ../HvGraphicsState.
#include "HvGraphicsD3D11DrawGraph.h"

#include "../HvGraphics.h"
#include "HvGraphicsD3D11Texture.h"

namespace Harvo {

// Binds the texture tiles of a graph, with an optional blend graph, and writes its corners as
// vertices. BeginGraphDraw binds tile 0 and runs the draw prologue, BindGraphTilePair moves on to
// tile i, and AppendGraphCorners fills the vertex batch. All of them work through D3D11State.
// SetBlendCoords scales by the inverse blend-texture size held there, so the blend graph has to be
// in place before coordinates are worked out.
void Graphics_D3D11_BindGraphTile(const GRAPH_DRAW_INFO& tile)
{
    const GRAPH_TEXTURE_D3D11* t = Graphics_D3D11_TileTexture(tile.Tile);
    Graphics_D3D11_StateCache_SetTexture(t->Texture, t->ResourceView);
}

void Graphics_D3D11_BindBlendGraphTile(const GRAPH_DRAW_INFO& tile)
{
    const GRAPH_TEXTURE_D3D11* t = Graphics_D3D11_TileTexture(tile.Tile);
    Graphics_D3D11_StateCache_SetBlendTexture(t->Texture, t->ResourceView, tile.Tile->TextureWidth,
                                              tile.Tile->TextureHeight);
}

// Tiles pair by index only when both graphs have the same count. Otherwise blend tile 0 serves the
// whole graph: with 4 graph tiles and 1 blend tile, i = 3 still gives blend tile 0.
const GRAPH_DRAW_INFO& Graphics_D3D11_BlendTileFor(const GRAPH_HANDLE* graph, const GRAPH_HANDLE* blend, int i)
{
    return blend->DrawInfoCount == graph->DrawInfoCount ? blend->DrawInfo[i] : blend->DrawInfo[0];
}

int Graphics_D3D11_GraphDrawFlags(const GRAPH_HANDLE* graph, int transparent, int extra)
{
    const TEXTURE_FORMAT_REQUEST& f = graph->SharedImage->Format;
    int flags = (transparent ? DRAW_FLAG_TRANSPARENT : 0) | extra | DRAW_FLAG_TEXTURED;
    if (f.AlphaChannel) flags |= DRAW_FLAG_TEXTURE_ALPHA;
    if (f.UseColorKey) flags |= DRAW_FLAG_TEXTURE_ALPHA_TEST;
    return flags;
}

void Graphics_D3D11_BindGraphTilePair(const GRAPH_HANDLE* graph, const GRAPH_HANDLE* blend, int i)
{
    Graphics_D3D11_BindGraphTile(graph->DrawInfo[i]);
    if (blend != nullptr) Graphics_D3D11_BindBlendGraphTile(Graphics_D3D11_BlendTileFor(graph, blend, i));
    // Tested after both binds, so one call covers a change of either texture.
    if (D3D11State.Draw.TextureChanged) Graphics_D3D11_StateCache_ApplyDrawMode();
}

void Graphics_D3D11_BeginGraphDraw(const GRAPH_HANDLE* graph, const GRAPH_HANDLE* blend, int flags)
{
    Graphics_D3D11_BindGraphTile(graph->DrawInfo[0]);
    if (blend != nullptr) {
        Graphics_D3D11_BindBlendGraphTile(Graphics_D3D11_BlendTileFor(graph, blend, 0));
    } else if (D3D11State.Draw.BlendTexture != nullptr) {
        // Without this, the blend texture of an earlier draw would stay bound for a draw that has
        // none.
        Graphics_D3D11_StateCache_SetBlendTexture(nullptr, nullptr, 0, 0);
    }
    Graphics_D3D11_DrawPrologueIfNeeded(flags);
    if (D3D11State.Draw.TextureChanged) Graphics_D3D11_StateCache_ApplyDrawMode();
}

void Graphics_D3D11_AppendGraphCorners(const D3D11_GRAPH_CORNER* corners, const int* order, int count, float z,
                                       float rhw)
{
    // The sub-kind decides the vertex record: 1 is VERTEX_TEX_2D, 2 is VERTEX_BLENDTEX_2D. For
    // other values nothing is reserved or written.
    int subKind = D3D11State.Batch.SubKind;
    if (subKind != 1 && subKind != 2) return;
    uint8_t* write = Graphics_D3D11_VertexBatch_Reserve(0, D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST, count);
    if (write == nullptr) return;
    uint32_t color = D3D11State.Batch.DrawColor;
    // Output vertex i takes corner order[i], so four corners can give the two triangles of a quad
    // with count 6 and an order such as 0, 1, 2, 2, 1, 3.
    for (int i = 0; i < count; i++) {
        const D3D11_GRAPH_CORNER& c = corners[order[i]];
        if (subKind == 2) {
            reinterpret_cast<VERTEX_BLENDTEX_2D*>(write)[i] = {c.X, c.Y, z, rhw, color, 0, c.BU, c.BV, c.U, c.V};
        } else {
            reinterpret_cast<VERTEX_TEX_2D*>(write)[i] = {c.X, c.Y, z, rhw, color, c.U, c.V};
        }
    }
    Graphics_D3D11_VertexBatch_Advance(count, color);
}

void Graphics_D3D11_SetBlendCoords(D3D11_GRAPH_CORNER& c, float graphX, float graphY,
                                   const GRAPH_DRAW_VERTEX& origin)
{
    const GRAPHICS_DRAW_STATE& s = GraphicsDrawState;
    const D3D11_DRAW_SETTINGS& d = D3D11State.Draw;
    // Mode 1 ties the blend texture to the drawn position and subtracts the offset; otherwise it
    // follows the position in the graph and adds it. With origin 100, offset 2 and a width of 64,
    // a position of 110 gives 8/64 = 0.125 in mode 1 and 12/64 = 0.1875 otherwise.
    if (s.BlendGraphCoordMode == 1) {
        c.BU = (c.X - origin.x - s.BlendGraphOffsetX) * d.BlendTextureInvWidth;
        c.BV = (c.Y - origin.y - s.BlendGraphOffsetY) * d.BlendTextureInvHeight;
        return;
    }
    c.BU = (graphX - origin.x + s.BlendGraphOffsetX) * d.BlendTextureInvWidth;
    c.BV = (graphY - origin.y + s.BlendGraphOffsetY) * d.BlendTextureInvHeight;
}

} // namespace Harvo
