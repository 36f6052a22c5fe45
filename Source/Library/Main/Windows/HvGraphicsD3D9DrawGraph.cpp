// Direct3D 9 graph drawing: a graph at its size, stretched, rotated and
// scaled (texel for texel at whole positions), or onto any four corners, one
// textured quad per tile of the graph, the caller's quad and triangle lists
// of a one-tile graph, through the draw-mode prologue and the vertex batch,
// and through a blend graph (cross-fade, wipe, alpha mask) when one is set;
// free quadrangles as two affine halves in the two-triangle mode and through
// a blend graph, and float ones that are no parallelogram as a grid drawn at
// once. Owns nothing.
// Calls: HvD3D9Wrap, HvGraphicsD3D9Draw, HvGraphicsD3D9Texture,
// HvGraphicsD3D9VertexArray, ../HvGraphicsDrawGraph, ../HvGraphicsGraph;
// reads the records of HvGraphicsD3D9, HvGraphicsD3D9StateCache,
// ../HvGraphicsState.
#include "HvGraphicsD3D9State.h"
#include "../HvGraphics.h"
#include "../HvGraphicsDrawGraph.h"
#include "../HvGraphicsGraph.h"
#include "../HvMath.h"
#include "../HvUseCLib.h"

#include <algorithm>
#include <cmath>

namespace Harvo {

namespace {

// Texel centres sit on integer coordinates: quad edges lie half a pixel before them.
const float EdgeOffset = -0.5f;

// Screen position, draw-texture and blend-texture coordinates.
struct CORNER {
    float x, y, u, v, bu, bv;
};

bool NoDevice()
{
    return !Direct3DDevice9_IsCreated();
}

// The prologue of one tile: its texture, the blend tile's, and the graph's transparency; intPos marks a
// graph drawn on the pixel grid, whose colour key stays alpha-tested under linear sampling.
void BeginTile(const GRAPH_HANDLE* graph, const GRAPH_DRAW_INFO& tile, const GRAPH_DRAW_INFO* blendTile,
               int transparent, int intPos = 0)
{
    IDirect3DTexture9* blendTexture = blendTile != nullptr ? Graphics_D3D9_TileTexture(blendTile->Tile) : nullptr;
    int flags = Graphics_D3D9_GraphPrepareBits(graph, transparent) | (intPos ? D3D9_PREP_INTEGER_POSITION : 0);
    Graphics_D3D9_PrepareBlendDraw(Graphics_D3D9_TileTexture(tile.Tile), flags, blendTexture);
}

// Tile i begun with the blend graph's tile that goes with it, which it gives back (null without one).
const GRAPH_DRAW_INFO* BeginTileAt(const GRAPH_HANDLE* graph, const GRAPH_HANDLE* blend, int i, int transparent,
                                   int intPos = 0)
{
    const GRAPH_DRAW_INFO* b = Graphics_D3D9_BlendTileFor(graph, blend, i);
    BeginTile(graph, graph->DrawInfo[i], b, transparent, intPos);
    return b;
}

void SetBlendCoords(CORNER& c, float gx, float gy, const GRAPH_DRAW_INFO& blendTile)
{
    Graphics_D3D9_BlendCoords(c.x, c.y, gx, gy, blendTile, &c.bu, &c.bv);
}

// The corners in the given order into the batch as a triangle list, with blend coordinates when blend is set.
void AppendCorners(const CORNER* c, const int* order, int count, D3DCOLOR colour, bool blend,
                   float offset = EdgeOffset)
{
    float z = GraphicsDrawState.Draw2DDepth;
    if (blend) {
        auto* out = static_cast<D3D9_VERTEX_2D_BLEND*>(
            Graphics_D3D9_Batch_Reserve(D3D9_FVF_2D_BLEND, D3DPT_TRIANGLELIST, count));
        if (out == nullptr) return;
        for (int i = 0; i < count; i++) {
            const CORNER& k = c[order[i]];
            out[i] = D3D9_VERTEX_2D_BLEND{k.x + offset, k.y + offset, z, 1.0f, colour, 0xFFFFFFFFu,
                                          k.bu, k.bv, k.u, k.v};
        }
        Graphics_D3D9_Batch_Advance(count);
        return;
    }
    auto* out = static_cast<D3D9_VERTEX_2D_TEX*>(Graphics_D3D9_Batch_Reserve(D3D9_FVF_2D_TEX, D3DPT_TRIANGLELIST, count));
    if (out == nullptr) return;
    for (int i = 0; i < count; i++) {
        const CORNER& k = c[order[i]];
        out[i] = D3D9_VERTEX_2D_TEX{k.x + offset, k.y + offset, z, 1.0f, colour, k.u, k.v};
    }
    Graphics_D3D9_Batch_Advance(count);
}

const int QuadOrder[6] = {0, 1, 2, 3, 2, 1};
const int MirroredQuadOrder[6] = {0, 2, 1, 3, 1, 2};
const int TriangleOrder[3] = {0, 1, 2};

// Two triangles of corners in Z order (top-left, top-right, bottom-left, bottom-right).
void AppendQuad(const CORNER (&c)[4], D3DCOLOR colour, bool blend)
{
    AppendCorners(c, QuadOrder, 6, colour, blend);
}

bool ValidGraph(const GRAPH_HANDLE* graph)
{
    return graph != nullptr && graph->SharedImage != nullptr && graph->DrawInfoCount > 0;
}

enum AREA_FIT { AREA_INSIDE, AREA_OUTSIDE, AREA_CROSSING };

// Where the rectangle lies against the draw area of the draw state, which region draws narrow for one call
// without telling the back-ends; under a 2D transform nothing is clipped here.
AREA_FIT FitDrawArea(float left, float top, float right, float bottom)
{
    if (GraphicsDrawState.User2DMatrixEnabled) return AREA_INSIDE;
    const float* a = GraphicsDrawState.DrawAreaF;
    if (left >= a[2] || right <= a[0] || top >= a[3] || bottom <= a[1]) return AREA_OUTSIDE;
    if (a[0] <= left && right <= a[2] && a[1] <= top && bottom <= a[3]) return AREA_INSIDE;
    return AREA_CROSSING;
}

// The value at `to` on the line through (from, value) with the given slope.
float Along(float from, float to, float value, float slope)
{
    return value + (to - from) * slope;
}

// Cuts an axis-aligned quad (corners in Z order) to the draw area moved by inset, moving its texture and
// blend coordinates with the edges it cuts.
void ClipToDrawArea(CORNER (&c)[4], float inset)
{
    const float* d = GraphicsDrawState.DrawAreaF;
    const float a[4] = {d[0] + inset, d[1] + inset, d[2] + inset, d[3] + inset};
    float dx = c[1].x - c[0].x;
    float dy = c[2].y - c[0].y;
    float du = dx != 0 ? (c[1].u - c[0].u) / dx : 0, dbu = dx != 0 ? (c[1].bu - c[0].bu) / dx : 0;
    float dv = dy != 0 ? (c[2].v - c[0].v) / dy : 0, dbv = dy != 0 ? (c[2].bv - c[0].bv) / dy : 0;
    for (CORNER& k : c) {
        float x = k.x < a[0] ? a[0] : k.x > a[2] ? a[2] : k.x;
        float y = k.y < a[1] ? a[1] : k.y > a[3] ? a[3] : k.y;
        k.u = Along(k.x, x, k.u, du);
        k.bu = Along(k.x, x, k.bu, dbu);
        k.v = Along(k.y, y, k.v, dv);
        k.bv = Along(k.y, y, k.bv, dbv);
        k.x = x;
        k.y = y;
    }
}

// Every tile placed by graph space scaled by (sx, sy) and moved by (fx, fy), cut to the draw area moved by
// clipInset (before the half-pixel edge offset).
int DrawScaled(float fx, float fy, float sx, float sy, const GRAPH_HANDLE* graph, const GRAPH_HANDLE* blend,
               int transparent, int intPos, float clipInset)
{
    float x0 = fx, x1 = fx + graph->WidthF * sx, y0 = fy, y1 = fy + graph->HeightF * sy;
    AREA_FIT fit = FitDrawArea(std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1));
    if (fit == AREA_OUTSIDE) return 0;
    D3DCOLOR colour = Graphics_D3D9_GetDiffuseColor();
    for (int i = 0; i < graph->DrawInfoCount; i++) {
        const GRAPH_DRAW_INFO& t = graph->DrawInfo[i];
        const GRAPH_DRAW_INFO* b = BeginTileAt(graph, blend, i, transparent, intPos);
        const GRAPH_DRAW_VERTEX& tl = t.Vertex[0];
        float gx[2] = {tl.x, t.Vertex[1].x};
        float gy[2] = {tl.y, t.Vertex[2].y};
        float u[2] = {tl.u, t.Vertex[1].u};
        float v[2] = {tl.v, t.Vertex[2].v};
        CORNER c[4];
        for (int k = 0; k < 4; k++) {
            int h = k & 1;
            int w = k >> 1;
            c[k] = CORNER{gx[h] * sx + fx, gy[w] * sy + fy, u[h], v[w], 0.0f, 0.0f};
            if (b != nullptr) SetBlendCoords(c[k], gx[h], gy[w], *b);
        }
        if (fit == AREA_CROSSING) ClipToDrawArea(c, clipInset);
        AppendQuad(c, colour, b != nullptr);
    }
    return 0;
}

// A wipe standing at its end position leaves everything undrawn.
bool WipedOut(const GRAPH_HANDLE* blend)
{
    const D3D9_DRAW_SETTINGS& d = D3D9State.Draw;
    return blend != nullptr && d.BlendGraphType == 1 && d.WipePosition == 255;
}

int Graphics_D3D9_DrawGraph(int x, int y, float fx, float fy, GRAPH_HANDLE* graph, GRAPH_HANDLE* blend, int transparent,
                            int intPos)
{
    if (NoDevice() || !ValidGraph(graph)) return -1;
    if (WipedOut(blend)) return 0;
    float px = intPos ? static_cast<float>(x) : fx;
    float py = intPos ? static_cast<float>(y) : fy;
    // The graph at its size is cut after the half-pixel offset, on the draw area's own edges.
    return DrawScaled(px, py, 1.0f, 1.0f, graph, blend, transparent, intPos, -EdgeOffset);
}

int Graphics_D3D9_DrawGraphStretched(int x1, int y1, int x2, int y2, float fx1, float fy1, float fx2, float fy2,
                                     GRAPH_HANDLE* graph, GRAPH_HANDLE* blend, int transparent, int intPos)
{
    if (NoDevice() || !ValidGraph(graph) || x1 == x2 || y1 == y2) return -1;
    if (WipedOut(blend)) return 0;
    float l = intPos ? static_cast<float>(x1) : fx1;
    float t = intPos ? static_cast<float>(y1) : fy1;
    float r = intPos ? static_cast<float>(x2) : fx2;
    float b = intPos ? static_cast<float>(y2) : fy2;
    int onGrid = intPos && GraphicsDrawState.SamplingMode != 1;
    return DrawScaled(l, t, (r - l) / graph->WidthF, (b - t) / graph->HeightF, graph, blend, transparent, onGrid,
                      0.0f);
}

// Within a pixel of being a parallelogram: the opposite edges of the quadrangle (Z order) agree.
bool IsParallelogram(const float (&x)[4], const float (&y)[4])
{
    return std::fabs((x[1] - x[0]) - (x[3] - x[2])) < 1 && std::fabs((y[1] - y[0]) - (y[3] - y[2])) < 1 &&
           std::fabs((x[2] - x[0]) - (x[3] - x[1])) < 1 && std::fabs((y[2] - y[0]) - (y[3] - y[1])) < 1;
}

const int GridSide = 8;

// A quadrangle that is no parallelogram: an 8 x 8 grid of vertices spread evenly along its edges, drawn at
// once as strips, so that the graph bends with the quadrangle instead of folding along one diagonal. The
// texture coordinates keep a thousandth of the tile off the edges that are not the texture's own.
void DrawGrid(const float (&x)[4], const float (&y)[4], const GRAPH_DRAW_INFO& t, D3DCOLOR colour)
{
    const GRAPH_DRAW_VERTEX& tl = t.Vertex[0];
    const GRAPH_DRAW_VERTEX& br = t.Vertex[3];
    float insetU = 0.001f * (br.u - tl.u) / (br.x - tl.x);
    float insetV = 0.001f * (br.v - tl.v) / (br.y - tl.y);
    float u0 = tl.u + (tl.u < 0.000001f ? 0 : insetU), u1 = br.u - (br.u > 0.99999f ? 0 : insetU);
    float v0 = tl.v + (tl.v < 0.000001f ? 0 : insetV), v1 = br.v - (br.v > 0.99999f ? 0 : insetV);
    const float last = GridSide - 1;
    const float z = GraphicsDrawState.Draw2DDepth;
    D3D9_VERTEX_2D_TEX grid[GridSide * GridSide];
    for (int r = 0; r < GridSide; r++) {
        float lx = x[0] + r * (x[2] - x[0]) / last, ly = y[0] + r * (y[2] - y[0]) / last;
        float rx = x[1] + r * (x[3] - x[1]) / last, ry = y[1] + r * (y[3] - y[1]) / last;
        float v = v0 + r * (v1 - v0) / last;
        for (int c = 0; c < GridSide; c++) {
            grid[r * GridSide + c] = D3D9_VERTEX_2D_TEX{lx + c * (rx - lx) / last + EdgeOffset,
                                                        ly + c * (ry - ly) / last + EdgeOffset, z, 1.0f, colour,
                                                        u0 + c * (u1 - u0) / last, v};
        }
    }
    Graphics_D3D9_DrawVertexGridStrip(grid, GridSide, GridSide);
}

// Both halves of the quadrangle (corners in Z order) turn the other way round: it is mirrored.
bool IsMirrored(const float (&x)[4], const float (&y)[4])
{
    return (x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0]) <= 0 &&
           (x[2] - x[3]) * (y[1] - y[3]) - (x[1] - x[3]) * (y[2] - y[3]) <= 0;
}

// One tile onto the quadrangle of corners in Z order: a parallelogram as two triangles whose texture
// coordinates keep a sixteenth of a texel inside the tile, anything else as the grid.
void Graphics_D3D9_DrawGraphTileQuad(const float (&x)[4], const float (&y)[4], const GRAPH_DRAW_INFO& t,
                                     D3DCOLOR colour)
{
    if (!IsParallelogram(x, y)) {
        DrawGrid(x, y, t, colour);
        return;
    }
    float insetU = 0.0625f / t.Tile->TextureWidth;
    float insetV = 0.0625f / t.Tile->TextureHeight;
    CORNER c[4];
    for (int k = 0; k < 4; k++) {
        const GRAPH_DRAW_VERTEX& g = t.Vertex[k];
        c[k] = CORNER{x[k], y[k], g.u + ((k & 1) ? -insetU : insetU), g.v + ((k & 2) ? -insetV : insetV), 0.0f, 0.0f};
    }
    AppendCorners(c, IsMirrored(x, y) ? MirroredQuadOrder : QuadOrder, 6, colour, false);
}

// Every tile as two triangles, each of its corners placed by the affine half of the graph it lies in
// (the two-triangle mode, and every quadrangle through a blend graph); a mirrored tile turns its
// triangles round.
int DrawGraphQuadAffine(const int (&x)[4], const int (&y)[4], const GRAPH_HANDLE* graph, const GRAPH_HANDLE* blend,
                        int transparent)
{
    float qx[4], qy[4];
    for (int k = 0; k < 4; k++) {
        qx[k] = static_cast<float>(x[k]);
        qy[k] = static_cast<float>(y[k]);
    }
    D3DCOLOR colour = Graphics_D3D9_GetDiffuseColor();
    for (int i = 0; i < graph->DrawInfoCount; i++) {
        const GRAPH_DRAW_INFO& t = graph->DrawInfo[i];
        const GRAPH_DRAW_INFO* b = BeginTileAt(graph, blend, i, transparent);
        CORNER c[4];
        for (int k = 0; k < 4; k++) {
            const GRAPH_DRAW_VERTEX& p = t.Vertex[k];
            c[k] = CORNER{0.0f, 0.0f, p.u, p.v, 0.0f, 0.0f};
            Graphics_MapToAffineHalf(qx, qy, graph->WidthF, graph->HeightF, p, t.DiagonalSide[k], &c[k].x, &c[k].y);
            if (b != nullptr) SetBlendCoords(c[k], p.x, p.y, *b);
        }
        float cross = (c[1].x - c[0].x) * (c[2].y - c[0].y) - (c[2].x - c[0].x) * (c[1].y - c[0].y);
        AppendCorners(c, cross > 0 ? QuadOrder : MirroredQuadOrder, 6, colour, b != nullptr);
    }
    return 0;
}

// The graph onto the quadrangle of corners in Z order (top-left, top-right, bottom-left, bottom-right),
// each tile onto the part of it that its corners map to bilinearly; through a blend graph the corners
// are taken as whole pixels and the quadrangle drawn as two affine halves.
int Graphics_D3D9_DrawGraphQuadF(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                                 GRAPH_HANDLE* graph, GRAPH_HANDLE* blend, int transparent, unsigned char)
{
    if (NoDevice() || !ValidGraph(graph)) return -1;
    if (WipedOut(blend)) return 0;
    if (GraphicsDrawState.BlendGraph > 0) {
        const int x[4] = {Math_FloatToInt(x1), Math_FloatToInt(x2), Math_FloatToInt(x3), Math_FloatToInt(x4)};
        const int y[4] = {Math_FloatToInt(y1), Math_FloatToInt(y2), Math_FloatToInt(y3), Math_FloatToInt(y4)};
        return DrawGraphQuadAffine(x, y, graph, blend, transparent);
    }
    const float x[4] = {x1, x2, x3, x4};
    const float y[4] = {y1, y2, y3, y4};
    D3DCOLOR colour = Graphics_D3D9_GetDiffuseColor();
    if (graph->DrawInfoCount == 1) {
        // One tile covers the whole graph: it takes the corners as given.
        BeginTile(graph, graph->DrawInfo[0], nullptr, transparent);
        Graphics_D3D9_DrawGraphTileQuad(x, y, graph->DrawInfo[0], colour);
        return 0;
    }
    for (int i = 0; i < graph->DrawInfoCount; i++) {
        const GRAPH_DRAW_INFO& t = graph->DrawInfo[i];
        BeginTile(graph, t, nullptr, transparent);
        float tx[4];
        float ty[4];
        for (int k = 0; k < 4; k++) {
            double s = static_cast<double>(t.Vertex[k].x) / graph->WidthF;
            double r = static_cast<double>(t.Vertex[k].y) / graph->HeightF;
            double lx = x[0] + (x[2] - x[0]) * r, ly = y[0] + (y[2] - y[0]) * r;
            double rx = x[1] + (x[3] - x[1]) * r, ry = y[1] + (y[3] - y[1]) * r;
            tx[k] = static_cast<float>(lx + (rx - lx) * s);
            ty[k] = static_cast<float>(ly + (ry - ly) * s);
        }
        Graphics_D3D9_DrawGraphTileQuad(tx, ty, t, colour);
    }
    return 0;
}

// An axis-aligned rectangle is a stretched draw; any other quadrangle two affine halves in the two-triangle
// mode or through a blend graph, else the float one's.
int Graphics_D3D9_DrawGraphQuad(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, GRAPH_HANDLE* graph,
                                GRAPH_HANDLE* blend, int transparent, unsigned char extra)
{
    if (x1 == x3 && x2 == x4 && y1 == y2 && y3 == y4) {
        return Graphics_D3D9_DrawGraphStretched(x1, y1, x4, y4, static_cast<float>(x1), static_cast<float>(y1),
                                                static_cast<float>(x4), static_cast<float>(y4), graph, blend,
                                                transparent, 1);
    }
    if (D3D9Backend.TwoTriangleQuads || GraphicsDrawState.BlendGraph > 0) {
        if (NoDevice() || !ValidGraph(graph)) return -1;
        if (WipedOut(blend)) return 0;
        const int x[4] = {x1, x2, x3, x4};
        const int y[4] = {y1, y2, y3, y4};
        return DrawGraphQuadAffine(x, y, graph, blend, transparent);
    }
    return Graphics_D3D9_DrawGraphQuadF(static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2),
                                        static_cast<float>(y2), static_cast<float>(x3), static_cast<float>(y3),
                                        static_cast<float>(x4), static_cast<float>(y4), graph, blend, transparent,
                                        extra);
}

// ---- Rotated graphs: graph point (Hx, Hy) lands on screen point (Cx, Cy), the graph scaled by (Sx, Sy)
// about it (negative to mirror) and turned clockwise by the angle.
struct ROTATION {
    float Hx, Hy, Cx, Cy;
    float Sx, Sy;
    float Sin, Cos;
    bool Rotated;
    // One quad for a one-tile graph, its lower corners the reflections of the upper ones through the centre.
    bool Single;
    // Half-pixel snapping of quads with axis-parallel edges: off the pixel grid (Exact), or turned by about
    // a quarter with an odd side (Axis).
    bool Exact, Axis;
    int OddW, OddH;
};

void StartRotation(ROTATION& r, bool rotated, float sine, float cosine, float scale, int reverseX, int reverseY)
{
    r.Rotated = rotated;
    r.Sin = rotated ? sine : 0.0f;
    r.Cos = rotated ? cosine : 1.0f;
    r.Sx = reverseX == 1 ? -scale : scale;
    r.Sy = reverseY == 1 ? -scale : scale;
}

// Where the integer-aware form puts a graph so that it stays texel-exact at whole positions: an even side
// centred between pixels, an odd side on a pixel centre (pixel centres lie on whole coordinates here).
void PlaceRotation(ROTATION& r, int x, int y, float fx, float fy, double scale, double angle, const GRAPH_HANDLE* g,
                   int intPos)
{
    if (!intPos && GraphicsDrawState.SamplingMode != 0) {
        r.Hx = g->WidthF * 0.5f;
        r.Hy = g->HeightF * 0.5f;
        r.Cx = fx - 0.5f;
        r.Cy = fy - 0.5f;
        r.Single = true;
        return;
    }
    r.OddW = g->Width % 2;
    r.OddH = g->Height % 2;
    r.Hx = g->Width * 0.5f;
    r.Hy = g->Height * 0.5f;
    r.Cx = static_cast<float>(x);
    r.Cy = static_cast<float>(y);
    bool whole = std::fabs(fx - static_cast<float>(x)) < 0.00001f && std::fabs(fy - static_cast<float>(y)) < 0.00001f;
    if (!whole) {
        r.Exact = true;
    } else if (scale != 1.0) {
        r.Cx -= 0.5f;
        r.Cy -= 0.5f;
        r.Single = true;
    } else if (r.OddW && r.OddH) {
        r.Single = true;
    } else {
        // Even sides centred between pixels; with one odd side the graph turns about the point half a texel
        // before that side's middle, as on Direct3D 11, so that both sides still land texel for texel.
        r.Hx -= 0.5f * r.OddW;
        r.Hy -= 0.5f * r.OddH;
        r.Cx -= 0.5f;
        r.Cy -= 0.5f;
    }
    r.Axis = intPos && !r.Exact && r.Rotated && (r.OddW || r.OddH) && Graphics_NearQuarterTurn(angle);
}

// The offset of graph point (px, py) from the centre, scaled and turned.
void RotatedOffset(const ROTATION& r, float px, float py, float* a, float* b)
{
    float ox = (px - r.Hx) * r.Sx, oy = (py - r.Hy) * r.Sy;
    *a = r.Rotated ? ox * r.Cos - oy * r.Sin : ox;
    *b = r.Rotated ? ox * r.Sin + oy * r.Cos : oy;
}

bool Near(float p, float q)
{
    return p == q || std::fabs(p - q) < 0.01f;
}

// On a pixel centre (whole coordinates here), within a thousandth.
bool OnWhole(float v)
{
    float f = std::fabs(v - std::trunc(v));
    return f < 0.001f || f > 0.999f;
}

// Half a pixel off every x (y) of a quad whose edges are axis-parallel, so that an edge that falls on pixel
// centres moves onto pixel edges. A quarter-turned graph needs that test too: with odd sides turned by a
// whole quarter it already lands on pixel edges, where the unturned one sits.
void SnapHalfPixel(const ROTATION& r, CORNER (&c)[4])
{
    if (!r.Exact && !r.Axis) return;
    bool xAxis = Near(c[0].x, c[2].x) || Near(c[0].x, c[1].x);
    bool yAxis = Near(c[0].y, c[2].y) || Near(c[0].y, c[1].y);
    const bool shiftX = (r.Exact || r.OddW) && xAxis && OnWhole(c[0].x);
    const bool shiftY = (r.Exact || r.OddH) && yAxis && OnWhole(c[0].y);
    for (CORNER& k : c) {
        if (shiftX) k.x -= 0.5f;
        if (shiftY) k.y -= 0.5f;
    }
}

// Every tile as a quad (one for a one-tile graph that may take it), the graph's texture coordinates on its
// corners; through a blend graph with the blend coordinates and without snapping.
int DrawRotated(const ROTATION& r, const GRAPH_HANDLE* graph, const GRAPH_HANDLE* blend, int transparent)
{
    if (WipedOut(blend)) return 0;
    D3DCOLOR colour = Graphics_D3D9_GetDiffuseColor();
    bool single = graph->DrawInfoCount == 1 && r.Single;
    for (int i = 0; i < graph->DrawInfoCount; i++) {
        const GRAPH_DRAW_INFO& t = graph->DrawInfo[i];
        const GRAPH_DRAW_INFO* b = BeginTileAt(graph, blend, i, transparent);
        const GRAPH_DRAW_VERTEX* v = t.Vertex;
        const float u[2] = {v[0].u, v[1].u}, tv[2] = {v[0].v, v[2].v};
        const float gx[2] = {v[0].x, v[1].x}, gy[2] = {v[0].y, v[2].y};
        CORNER c[4];
        for (int k = 0; k < 4; k++) {
            float a = 0, d = 0;
            if (single && k >= 2) {
                RotatedOffset(r, gx[3 - k], gy[0], &a, &d);
                a = -a;
                d = -d;
            } else {
                RotatedOffset(r, gx[k & 1], gy[k >> 1], &a, &d);
            }
            c[k] = CORNER{r.Cx + a, r.Cy + d, u[k & 1], tv[k >> 1], 0.0f, 0.0f};
        }
        if (b != nullptr) {
            for (int k = 0; k < 4; k++) SetBlendCoords(c[k], gx[k & 1], gy[k >> 1], *b);
        } else if (r.Rotated) {
            SnapHalfPixel(r, c);
        }
        AppendCorners(c, QuadOrder, 6, colour, b != nullptr, 0.0f);
    }
    return 0;
}

int Graphics_D3D9_DrawGraphRotated(int x, int y, float fx, float fy, double scale, double angle, GRAPH_HANDLE* graph,
                                   GRAPH_HANDLE* blend, int transparent, int reverseX, int reverseY, int intPos)
{
    if (NoDevice() || !ValidGraph(graph) || scale == 0.0) return -1;
    ROTATION r = {};
    float sine = 0.0f, cosine = 1.0f;
    if (angle != 0.0) Math_SinCos(static_cast<float>(angle), &sine, &cosine);
    StartRotation(r, angle != 0.0, sine, cosine, static_cast<float>(scale), reverseX, reverseY);
    PlaceRotation(r, x, y, fx, fy, scale, angle, graph, intPos);
    return DrawRotated(r, graph, blend, transparent);
}

// The fast form places the graph by its float size alone and never snaps.
int Graphics_D3D9_DrawGraphRotatedF(int, int, float fx, float fy, float scale, float angle, GRAPH_HANDLE* graph,
                                    GRAPH_HANDLE* blend, int transparent, int reverseX, int reverseY, int)
{
    if (NoDevice() || !ValidGraph(graph) || scale == 0.0f) return -1;
    ROTATION r = {};
    float sine = 0.0f, cosine = 1.0f;
    if (angle != 0.0f) Math_SinCosFast(angle, &sine, &cosine);
    StartRotation(r, angle != 0.0f, sine, cosine, scale, reverseX, reverseY);
    r.Hx = graph->WidthF * 0.5f;
    r.Hy = graph->HeightF * 0.5f;
    r.Cx = fx - 0.5f;
    r.Cy = fy - 0.5f;
    r.Single = true;
    return DrawRotated(r, graph, blend, transparent);
}

// Quads or triangles of the caller's screen positions and texture coordinates, of a one-tile graph; corner k
// reads the blend graph at the tile's corner k (graph mode) or at its own screen position.
template <int N>
int DrawList(int count, const GRAPH_LIST_VERTEX* vertices, int transparent, int centred, GRAPH_HANDLE* graph,
             GRAPH_HANDLE* blend)
{
    if (NoDevice() || !ValidGraph(graph) || graph->DrawInfoCount != 1) return -1;
    if (count > 0 && vertices == nullptr) return -1;
    if (WipedOut(blend)) return 0;
    const GRAPH_DRAW_INFO& t = graph->DrawInfo[0];
    const GRAPH_DRAW_INFO* b = Graphics_D3D9_BlendTileFor(graph, blend, 0);
    BeginTile(graph, t, b, transparent);
    D3DCOLOR colour = Graphics_D3D9_GetDiffuseColor();
    for (int i = 0; i < count; i++) {
        CORNER c[N];
        for (int k = 0; k < N; k++) {
            const GRAPH_LIST_VERTEX& p = vertices[i * N + k];
            c[k] = CORNER{p.X, p.Y, p.U, p.V, 0.0f, 0.0f};
            if (b == nullptr) continue;
            SetBlendCoords(c[k], t.Vertex[k].x, t.Vertex[k].y, *b);
        }
        AppendCorners(c, N == 4 ? QuadOrder : TriangleOrder, N == 4 ? 6 : 3, colour, b != nullptr,
                      centred ? 0.0f : EdgeOffset);
    }
    return 0;
}

int DrawQuadList2DBody(const GRAPH_QUAD_LIST* list, GRAPH_HANDLE* graph, GRAPH_HANDLE* blend)
{
    if (list == nullptr) return -1;
    return DrawList<4>(list->QuadCount, list->Vertices, list->TransparencyFlag, list->OnPixelCentres, graph, blend);
}

int DrawTriangleList2DBody(const GRAPH_TRIANGLE_LIST* list, GRAPH_HANDLE* graph, GRAPH_HANDLE* blend)
{
    if (list == nullptr) return -1;
    return DrawList<3>(list->TriangleCount, list->Vertices, list->TransparencyFlag, list->OnPixelCentres, graph,
                      blend);
}

// The kind and values of the blend graph kept for the graph draws; a graph without device textures
// leaves none, and the draw state then holds no blend graph either.
int Graphics_D3D9_SetBlendGraph(GRAPH_HANDLE* graph, int type, const int* params)
{
    if (NoDevice()) return -1;
    bool textured = graph != nullptr && graph->SharedImage != nullptr && graph->SharedImage->Format.Hardware &&
                    graph->DrawInfoCount > 0;
    if (graph != nullptr && !textured) GraphicsDrawState.BlendGraph = -1;
    D3D9_DRAW_SETTINGS& d = D3D9State.Draw;
    if (!textured || type < 0 || type > 2) return 0;
    bool same = d.BlendGraphType == type && (type == 2 || (type == 0 && d.CrossFadeRatio == params[0]) ||
                                            (type == 1 && d.WipePosition == params[0] && d.WipeRange == params[1]));
    if (same) return 0;
    Graphics_D3D9_FlushVertexBatch(0);
    d.BlendGraphType = type;
    if (type == 0) d.CrossFadeRatio = params[0];
    if (type == 1) {
        d.WipePosition = params[0];
        d.WipeRange = params[1];
    }
    d.BlendDirty = 1;
    return 0;
}

} // namespace

const GRAPH_DRAW_INFO* Graphics_D3D9_BlendTileFor(const GRAPH_HANDLE* graph, const GRAPH_HANDLE* blend, int i)
{
    if (blend == nullptr || blend->DrawInfoCount <= 0) return nullptr;
    return blend->DrawInfoCount == graph->DrawInfoCount ? &blend->DrawInfo[i] : &blend->DrawInfo[0];
}

// By graph position, or by screen position in the blend graph's screen mode, both moved by the blend offset.
void Graphics_D3D9_BlendCoords(float x, float y, float gx, float gy, const GRAPH_DRAW_INFO& blendTile, float* bu,
                               float* bv)
{
    const GRAPHICS_DRAW_STATE& s = GraphicsDrawState;
    const GRAPH_DRAW_VERTEX& origin = blendTile.Vertex[0];
    float iw = 1.0f / blendTile.Tile->TextureWidth;
    float ih = 1.0f / blendTile.Tile->TextureHeight;
    if (s.BlendGraphCoordMode == 1) {
        *bu = (x - origin.x - s.BlendGraphOffsetX) * iw;
        *bv = (y - origin.y - s.BlendGraphOffsetY) * ih;
        return;
    }
    *bu = (gx - origin.x + s.BlendGraphOffsetX) * iw;
    *bv = (gy - origin.y + s.BlendGraphOffsetY) * ih;
}

void Graphics_D3D9_FillGraphDrawBodies(GRAPHICS_BACKEND_BODIES* b)
{
    b->DrawGraph = Graphics_D3D9_DrawGraph;
    b->DrawGraphStretched = Graphics_D3D9_DrawGraphStretched;
    b->DrawGraphQuad = Graphics_D3D9_DrawGraphQuad;
    b->DrawGraphQuadF = Graphics_D3D9_DrawGraphQuadF;
    b->DrawGraphRotated = Graphics_D3D9_DrawGraphRotated;
    b->DrawGraphRotatedF = Graphics_D3D9_DrawGraphRotatedF;
    b->SetBlendGraph = Graphics_D3D9_SetBlendGraph;
    b->DrawQuadList2D = DrawQuadList2DBody;
    b->DrawTriangleList2D = DrawTriangleList2DBody;
}

} // namespace Harvo
