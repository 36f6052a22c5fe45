// Direct3D 11 graph drawing: graphs at a position and stretched, free
// quadrangles (affine halves, or a subdivision grid drawn at once), rotated
// graphs and the prepared quad and triangle lists, tile by tile into the
// vertex batch, with the blend graph's texture as second texture. Keeps no
// state between calls.
// Calls: HvD3D11Wrap, HvGraphicsD3D11Batch, HvGraphicsD3D11GraphTile,
// HvGraphicsD3D11StateCache, HvGraphicsD3D11Submit, ../HvGraphicsDrawGraph,
// ../HvGraphicsGraph; reads the records of HvGraphicsD3D11Draw,
// HvGraphicsD3D11Present, ../HvGraphicsState.
#include "../HvGraphics.h"
#include "HvGraphicsD3D11DrawGraph.h"
#include "HvGraphicsD3D11Resource.h"
#include "HvGraphicsD3D11State.h"
#include "HvGraphicsD3D11Texture.h"
#include "../HvGraphicsDrawGraph.h"
#include "../HvGraphicsGraph.h"
#include "../HvMath.h"

#include <cmath>

namespace Harvo {

namespace {

using CORNER = D3D11_GRAPH_CORNER;

// 2D corners at the 2D draw depth.
void AppendCorners(const CORNER* corners, const int* order, int count)
{
    Graphics_D3D11_AppendGraphCorners(corners, order, count, GraphicsDrawState.Draw2DDepth, 1.0f);
}

const int QUAD_ORDER[6] = {0, 1, 2, 3, 2, 1};
const int QUAD_ORDER_REVERSED[6] = {0, 2, 1, 3, 1, 2};
const int TRIANGLE_ORDER[3] = {0, 1, 2};
const int GRID_SIDE = 8;

int NoDevice()
{
    return !D3D11_IsDeviceCreated();
}

bool InsideDrawArea(int left, int top, int right, int bottom)
{
    const int* a = GraphicsDrawState.DrawArea;
    return left >= a[0] && right <= a[2] && top >= a[1] && bottom <= a[3];
}

bool OverlapsDrawArea(int left, int top, int right, int bottom)
{
    const int* a = GraphicsDrawState.DrawArea;
    return !(left >= a[2] || right <= a[0] || top >= a[3] || bottom <= a[1]);
}

// A further tile of a graph drawn alone commits the draw state afresh; one paired with a blend-graph tile
// commits only when a texture changed.
void BindNextTile(const GRAPH_HANDLE* graph, const GRAPH_HANDLE* blend, int i)
{
    if (blend != nullptr) {
        Graphics_D3D11_BindGraphTilePair(graph, blend, i);
        return;
    }
    Graphics_D3D11_BindGraphTile(graph->DrawInfo[i]);
    Graphics_D3D11_StateCache_ApplyDrawMode();
}

// Moves a corner into the float draw area, its texture and blend coordinates with it (du, dv and bu, bv per
// pixel).
void ClampCorner(CORNER& c, float du, float dv, float bu, float bv)
{
    const float* a = GraphicsDrawState.DrawAreaF;
    float dx = c.X < a[0] ? a[0] - c.X : c.X > a[2] ? a[2] - c.X : 0.0f;
    float dy = c.Y < a[1] ? a[1] - c.Y : c.Y > a[3] ? a[3] - c.Y : 0.0f;
    c.X += dx;
    c.U += dx * du;
    c.BU += dx * bu;
    c.Y += dy;
    c.V += dy * dv;
    c.BV += dy * bv;
}

// A graph scaled by (sx, sy) with its top-left at (fx, fy); (left, top, right, bottom) is the
// ordered integer rectangle it covers, for the clipping decision.
int DrawGraphScaled(int left, int top, int right, int bottom, float fx, float fy, float sx, float sy,
                    GRAPH_HANDLE* graph, GRAPH_HANDLE* blend, int flags)
{
    Graphics_D3D11_BeginGraphDraw(graph, blend, flags);
    bool clip = !GraphicsDrawState.User2DMatrixEnabled && !InsideDrawArea(left, top, right, bottom);
    if (clip && !OverlapsDrawArea(left, top, right, bottom)) return 0;
    for (int i = 0; i < graph->DrawInfoCount; i++) {
        const GRAPH_DRAW_INFO& t = graph->DrawInfo[i];
        if (i > 0) BindNextTile(graph, blend, i);
        const GRAPH_DRAW_VERTEX& tl = t.Vertex[0];
        float gx[2] = {tl.x, t.Vertex[1].x}, gy[2] = {tl.y, t.Vertex[2].y};
        float u[2] = {tl.u, t.Vertex[1].u}, v[2] = {tl.v, t.Vertex[2].v};
        CORNER c[4];
        for (int k = 0; k < 4; k++) {
            int h = k & 1, w = k >> 1;
            c[k] = CORNER{gx[h] * sx + fx, gy[w] * sy + fy, u[h], v[w], 0.0f, 0.0f};
            if (blend == nullptr) continue;
            Graphics_D3D11_SetBlendCoords(c[k], gx[h], gy[w], Graphics_D3D11_BlendTileFor(graph, blend, i).Vertex[0]);
        }
        if (clip) {
            float du = 1.0f / (t.Tile->TextureWidth * sx), dv = 1.0f / (t.Tile->TextureHeight * sy);
            // Blend coordinates of graph mode follow graph pixels, which the scale stretches; those of screen
            // mode follow screen pixels.
            const D3D11_DRAW_SETTINGS& d = D3D11State.Draw;
            bool byScreen = GraphicsDrawState.BlendGraphCoordMode == 1;
            float bu = d.BlendTextureInvWidth / (byScreen ? 1.0f : sx);
            float bv = d.BlendTextureInvHeight / (byScreen ? 1.0f : sy);
            for (CORNER& corner : c) ClampCorner(corner, du, dv, bu, bv);
        }
        AppendCorners(c, QUAD_ORDER, 6);
    }
    return 0;
}

// Each tile drawn with the affine half its corners lie in; corners in Z order.
int DrawGraphQuadAffine(const int* x, const int* y, GRAPH_HANDLE* graph, GRAPH_HANDLE* blend, int transparent)
{
    if (NoDevice()) return -1;
    int flags = Graphics_D3D11_GraphDrawFlags(graph, transparent, DRAW_FLAG_KEEP_ALPHA_TEST);
    Graphics_D3D11_BeginGraphDraw(graph, blend, flags);
    float qx[4], qy[4];
    for (int k = 0; k < 4; k++) {
        qx[k] = static_cast<float>(x[k]);
        qy[k] = static_cast<float>(y[k]);
    }
    for (int i = 0; i < graph->DrawInfoCount; i++) {
        const GRAPH_DRAW_INFO& t = graph->DrawInfo[i];
        if (i > 0) BindNextTile(graph, blend, i);
        CORNER q[4];
        for (int k = 0; k < 4; k++) {
            const GRAPH_DRAW_VERTEX& p = t.Vertex[k];
            q[k] = CORNER{0.0f, 0.0f, p.u, p.v, 0.0f, 0.0f};
            Graphics_MapToAffineHalf(qx, qy, graph->WidthF, graph->HeightF, p, t.DiagonalSide[k], &q[k].X, &q[k].Y);
            if (blend != nullptr) {
                const GRAPH_DRAW_VERTEX& origin = Graphics_D3D11_BlendTileFor(graph, blend, i).Vertex[0];
                Graphics_D3D11_SetBlendCoords(q[k], t.Vertex[k].x, t.Vertex[k].y, origin);
            }
        }
        float cross = (q[1].X - q[0].X) * (q[2].Y - q[0].Y) - (q[2].X - q[0].X) * (q[1].Y - q[0].Y);
        AppendCorners(q, cross > 0 ? QUAD_ORDER : QUAD_ORDER_REVERSED, 6);
    }
    return 0;
}

// The quadrangle subdivided into 7 x 7 cells placed by linear steps along its edges, drawn at once
// by the grid drawer; the tile's coordinates are drawn in by a thousandth of a pixel's step on
// edges inside the texture.
void DrawGrid(const float* x, const float* y, const GRAPH_DRAW_INFO& t)
{
    if (D3D11State.Batch.SubKind != 1) return;
    const GRAPH_DRAW_VERTEX& c0 = t.Vertex[0];
    const GRAPH_DRAW_VERTEX& c3 = t.Vertex[3];
    float uStep = (c3.u - c0.u) / (c3.x - c0.x) * 0.001f;
    float vStep = (c3.v - c0.v) / (c3.y - c0.y) * 0.001f;
    float u0 = c0.u + (c0.u < 1e-6f ? 0.0f : uStep), u1 = c3.u - (c3.u > 0.99999f ? 0.0f : uStep);
    float v0 = c0.v + (c0.v < 1e-6f ? 0.0f : vStep), v1 = c3.v - (c3.v > 0.99999f ? 0.0f : vStep);
    const float last = GRID_SIDE - 1;
    const float z = GraphicsDrawState.Draw2DDepth;
    const uint32_t color = D3D11State.Batch.DrawColor;
    VERTEX_TEX_2D grid[GRID_SIDE * GRID_SIDE];
    // Rows run from the top edge to the bottom edge, columns from the left end of a row to its
    // right end, each by repeated addition of the seventh parts.
    float lx = x[0], ly = y[0], rx = x[1], ry = y[1], v = v0;
    const float dlx = (x[2] - x[0]) / last, dly = (y[2] - y[0]) / last;
    const float drx = (x[3] - x[1]) / last, dry = (y[3] - y[1]) / last;
    const float dv = (v1 - v0) / last, du = (u1 - u0) / last;
    for (int i = 0; i < GRID_SIDE; i++) {
        float px = lx, py = ly, u = u0;
        const float dpx = (rx - lx) / last, dpy = (ry - ly) / last;
        for (int j = 0; j < GRID_SIDE; j++) {
            grid[i * GRID_SIDE + j] = VERTEX_TEX_2D{px, py, z, 1.0f, color, u, v};
            px += dpx;
            py += dpy;
            u += du;
        }
        lx += dlx;
        ly += dly;
        rx += drx;
        ry += dry;
        v += dv;
    }
    Graphics_D3D11_DrawVertexGrid(grid, GRID_SIDE, GRID_SIDE);
}

bool Near(float a, float b)
{
    return std::fabs(a - b) < 1.0f;
}

// One tile of a float quadrangle (screen corners in Z order): two triangles for a
// parallelogram, else the grid.
void DrawGraphQuadTileF(const float* x, const float* y, const GRAPH_DRAW_INFO& t, int noSubdivision)
{
    Graphics_D3D11_BindGraphTile(t);
    if (D3D11State.Draw.TextureChanged) Graphics_D3D11_StateCache_ApplyDrawMode();
    bool edgesMatch = Near(x[1] - x[0], x[3] - x[2]) && Near(y[1] - y[0], y[3] - y[2]) &&
                      Near(x[2] - x[0], x[3] - x[1]) && Near(y[2] - y[0], y[3] - y[1]);
    if (!noSubdivision && !edgesMatch) {
        DrawGrid(x, y, t);
        return;
    }
    float k1 = (x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0]);
    float k2 = (x[2] - x[3]) * (y[1] - y[3]) - (x[1] - x[3]) * (y[2] - y[3]);
    float insetU = 0.0625f / t.Tile->TextureWidth, insetV = 0.0625f / t.Tile->TextureHeight;
    float ul = t.Vertex[0].u + insetU, ur = t.Vertex[1].u - insetU;
    float vt = t.Vertex[0].v + insetV, vb = t.Vertex[2].v - insetV;
    const CORNER c[4] = {{x[0], y[0], ul, vt, 0, 0}, {x[1], y[1], ur, vt, 0, 0}, {x[2], y[2], ul, vb, 0, 0},
                         {x[3], y[3], ur, vb, 0, 0}};
    static const int ANTICLOCKWISE[6] = {0, 2, 1, 3, 1, 2};
    AppendCorners(c, k1 <= 0 && k2 <= 0 ? ANTICLOCKWISE : QUAD_ORDER, 6);
}

// ---- Rotated graphs.

struct ROTATION {
    float CentreX, CentreY;
    float PosX, PosY;
    float ScaleX, ScaleY;
    float Sin, Cos;
    bool Rotating;
    bool Shortcut;
    bool OffGrid;
    bool NearAxis;
    int OddW, OddH;
};

// Pixel placement of the integer-aware rotated draw: where the centre and position sit for odd
// and even sizes, and when the half-pixel adjustment applies.
void PlaceRotation(ROTATION& r, int x, int y, float fx, float fy, double scale, double angle, const GRAPH_HANDLE* g,
                   int intPos)
{
    float w = static_cast<float>(g->Width), h = static_cast<float>(g->Height);
    r.OddW = g->Width % 2;
    r.OddH = g->Height % 2;
    if (!intPos && D3D11CoreDraw.SamplingMode != 0) {
        r.CentreX = g->WidthF * 0.5f;
        r.CentreY = g->HeightF * 0.5f;
        r.PosX = fx;
        r.PosY = fy;
        r.Shortcut = true;
        return;
    }
    r.CentreX = w * 0.5f;
    r.CentreY = h * 0.5f;
    r.PosX = static_cast<float>(x);
    r.PosY = static_cast<float>(y);
    if (std::fabs(fx - x) >= 1e-5f || std::fabs(fy - y) >= 1e-5f) {
        r.PosX += 0.5f;
        r.PosY += 0.5f;
        r.OffGrid = true;
    } else if (scale != 1.0) {
        r.Shortcut = true;
    } else if (r.OddW && r.OddH) {
        // The middle texel's centre on the pixel of the position, as for an odd side beside an even one.
        r.PosX += 0.5f;
        r.PosY += 0.5f;
        r.Shortcut = true;
    } else if (!r.OddW && !r.OddH) {
        r.CentreX = static_cast<float>(g->Width / 2);
        r.CentreY = static_cast<float>(g->Height / 2);
    } else {
        r.CentreX = w * 0.5f - 0.5f * r.OddW;
        r.CentreY = h * 0.5f - 0.5f * r.OddH;
    }
    r.NearAxis = intPos && !r.OffGrid && r.Rotating && (r.OddW || r.OddH) && Graphics_NearQuarterTurn(angle);
}

CORNER RotatedCorner(const ROTATION& r, const GRAPH_DRAW_VERTEX& p, float* offsetX, float* offsetY)
{
    float ox = (p.x - r.CentreX) * r.ScaleX, oy = (p.y - r.CentreY) * r.ScaleY;
    if (r.Rotating) {
        float rx = ox * r.Cos - oy * r.Sin;
        oy = ox * r.Sin + oy * r.Cos;
        ox = rx;
    }
    if (offsetX != nullptr) *offsetX = ox;
    if (offsetY != nullptr) *offsetY = oy;
    return CORNER{r.PosX + ox, r.PosY + oy, 0.0f, 0.0f, 0.0f, 0.0f};
}

bool Close(float a, float b)
{
    return std::fabs(a - b) < 0.01f;
}

// Half a pixel off every x (and y) of a quad whose edges are axis-parallel and that would land
// on pixel edges.
void AdjustHalfPixel(const ROTATION& r, CORNER* c, bool shortcut)
{
    if (!r.OffGrid && !r.NearAxis) return;
    const CORNER &a = c[0], &b = c[1], &d = c[2];
    bool xAxis = Close(d.X, a.X) || Close(b.X, a.X);
    bool yAxis = Close(d.Y, a.Y) || Close(b.Y, a.Y);
    // How far the corner lies from a pixel centre (half-integers here): an edge through pixel centres is moved.
    float cx = a.X - 0.5f, cy = a.Y - 0.5f;
    float fx = std::fabs(cx - std::trunc(cx)), fy = std::fabs(cy - std::trunc(cy));
    // A quarter-turned quad moves only when its edges fall on pixel centres: a graph of odd sides turned by a
    // whole quarter already lands on pixel edges, where the unturned one sits.
    bool shiftX, shiftY;
    if (shortcut && r.OffGrid) {
        shiftX = xAxis && fx < 1e-4f;
        shiftY = yAxis && fy < 1e-4f;
    } else {
        shiftX = xAxis && (fx < 0.001f || fx > 0.999f) && (!r.NearAxis || r.OddW);
        shiftY = yAxis && (fy < 0.001f || fy > 0.999f) && (!r.NearAxis || r.OddH);
    }
    for (int k = 0; k < 4; k++) {
        if (shiftX) c[k].X -= 0.5f;
        if (shiftY) c[k].Y -= 0.5f;
    }
}

int DrawRotated(ROTATION& r, GRAPH_HANDLE* graph, GRAPH_HANDLE* blend, int pixelRules)
{
    bool single = graph->DrawInfoCount == 1 && r.Shortcut;
    for (int i = 0; i < graph->DrawInfoCount; i++) {
        const GRAPH_DRAW_INFO& t = graph->DrawInfo[i];
        if (i > 0) BindNextTile(graph, blend, i);
        CORNER c[4];
        if (single) {
            float ox0, oy0, ox1, oy1;
            c[0] = RotatedCorner(r, t.Vertex[0], &ox0, &oy0);
            c[1] = RotatedCorner(r, t.Vertex[1], &ox1, &oy1);
            c[2] = CORNER{r.PosX - ox1, r.PosY - oy1, 0, 0, 0, 0};
            c[3] = CORNER{r.PosX - ox0, r.PosY - oy0, 0, 0, 0, 0};
        } else {
            for (int k = 0; k < 4; k++) c[k] = RotatedCorner(r, t.Vertex[k], nullptr, nullptr);
        }
        float u[2] = {t.Vertex[0].u, t.Vertex[1].u}, v[2] = {t.Vertex[0].v, t.Vertex[2].v};
        float gx[2] = {t.Vertex[0].x, t.Vertex[1].x}, gy[2] = {t.Vertex[0].y, t.Vertex[2].y};
        for (int k = 0; k < 4; k++) {
            c[k].U = u[k & 1];
            c[k].V = v[k >> 1];
        }
        if (blend != nullptr) {
            const GRAPH_DRAW_VERTEX& origin = Graphics_D3D11_BlendTileFor(graph, blend, i).Vertex[0];
            for (int k = 0; k < 4; k++) Graphics_D3D11_SetBlendCoords(c[k], gx[k & 1], gy[k >> 1], origin);
        } else if (pixelRules && (single || r.Rotating)) {
            AdjustHalfPixel(r, c, single);
        }
        AppendCorners(c, QUAD_ORDER, 6);
    }
    return 0;
}

void StartRotation(ROTATION& r, float sine, float cosine, bool rotating, float scale, int reverseX, int reverseY)
{
    r.Rotating = rotating;
    r.Sin = rotating ? sine : 0.0f;
    r.Cos = rotating ? cosine : 1.0f;
    r.ScaleX = reverseX == 1 ? -scale : scale;
    r.ScaleY = reverseY == 1 ? -scale : scale;
}

// ---- Lists.

template <int N>
int DrawList(int count, const GRAPH_LIST_VERTEX* vertices, int transparent, GRAPH_HANDLE* graph,
             GRAPH_HANDLE* blend)
{
    if (NoDevice() || graph->DrawInfoCount != 1) return -1;
    Graphics_D3D11_BeginGraphDraw(graph, blend, Graphics_D3D11_GraphDrawFlags(graph, transparent));
    static const int* const ORDER = N == 4 ? QUAD_ORDER : TRIANGLE_ORDER;
    const int emitted = N == 4 ? 6 : 3;
    const GRAPH_DRAW_INFO& t = graph->DrawInfo[0];
    for (int i = 0; i < count; i++) {
        CORNER c[N];
        for (int k = 0; k < N; k++) {
            const GRAPH_LIST_VERTEX& p = vertices[i * N + k];
            c[k] = CORNER{p.X, p.Y, p.U, p.V, 0.0f, 0.0f};
            if (blend == nullptr) continue;
            // Both modes measure from the blend tile's first corner: corner k against corner k would give a
            // same-size blend graph one texel for the whole element.
            Graphics_D3D11_SetBlendCoords(c[k], t.Vertex[k].x, t.Vertex[k].y, blend->DrawInfo[0].Vertex[0]);
        }
        AppendCorners(c, ORDER, emitted);
    }
    return 0;
}

int DrawQuadList2DBody(const GRAPH_QUAD_LIST* list, GRAPH_HANDLE* graph, GRAPH_HANDLE* blend)
{
    return DrawList<4>(list->QuadCount, list->Vertices, list->TransparencyFlag, graph, blend);
}

int DrawTriangleList2DBody(const GRAPH_TRIANGLE_LIST* list, GRAPH_HANDLE* graph, GRAPH_HANDLE* blend)
{
    return DrawList<3>(list->TriangleCount, list->Vertices, list->TransparencyFlag, graph, blend);
}

// The blend graph's first tile becomes the blend texture with its parameters; a graph without
// device textures leaves none, and the draw state then holds no blend graph either.
int SetBlendGraphBody(GRAPH_HANDLE* graph, int type, const int* params)
{
    if (NoDevice()) return -1;
    bool textured = graph != nullptr && graph->SharedImage != nullptr && graph->SharedImage->Format.Hardware &&
                    graph->DrawInfoCount > 0;
    if (!textured) {
        Graphics_D3D11_StateCache_SetBlendTexture(nullptr, nullptr, 0, 0);
        if (graph != nullptr) GraphicsDrawState.BlendGraph = -1;
        return 0;
    }
    Graphics_D3D11_BindBlendGraphTile(graph->DrawInfo[0]);
    return Graphics_D3D11_StateCache_SetBlendTextureParam(type, params);
}

} // namespace

int Graphics_D3D11_DrawGraph(int x, int y, float fx, float fy, GRAPH_HANDLE* graph, GRAPH_HANDLE* blend,
                             int transparent, int intPos)
{
    if (NoDevice()) return -1;
    int flags = Graphics_D3D11_GraphDrawFlags(graph, transparent, intPos == 1 ? DRAW_FLAG_KEEP_ALPHA_TEST : 0);
    return DrawGraphScaled(x, y, x + graph->Width, y + graph->Height, fx, fy, 1.0f, 1.0f, graph, blend, flags);
}

int Graphics_D3D11_DrawGraphStretched(int x1, int y1, int x2, int y2, float fx1, float fy1, float fx2, float fy2,
                                      GRAPH_HANDLE* graph, GRAPH_HANDLE* blend, int transparent, int intPos)
{
    if (NoDevice() || x1 == x2 || y1 == y2) return -1;
    bool keep = intPos == 1 && D3D11CoreDraw.SamplingMode != 1;
    int flags = Graphics_D3D11_GraphDrawFlags(graph, transparent, keep ? DRAW_FLAG_KEEP_ALPHA_TEST : 0);
    float sx = (fx2 - fx1) / graph->WidthF, sy = (fy2 - fy1) / graph->HeightF;
    return DrawGraphScaled(x1 < x2 ? x1 : x2, y1 < y2 ? y1 : y2, x1 < x2 ? x2 : x1, y1 < y2 ? y2 : y1, fx1, fy1, sx,
                           sy, graph, blend, flags);
}

int Graphics_D3D11_DrawGraphQuad(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, GRAPH_HANDLE* graph,
                                 GRAPH_HANDLE* blend, int transparent, unsigned char extra)
{
    if (x1 == x3 && x2 == x4 && y1 == y2 && y3 == y4) {
        return Graphics_D3D11_DrawGraphStretched(x1, y1, x4, y4, static_cast<float>(x1), static_cast<float>(y1),
                                                 static_cast<float>(x4), static_cast<float>(y4), graph, blend,
                                                 transparent, 1);
    }
    if (!D3D11Screen.QuadMappingMode && GraphicsDrawState.BlendGraph <= 0) {
        return Graphics_D3D11_DrawGraphQuadF(static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2),
                                             static_cast<float>(y2), static_cast<float>(x3), static_cast<float>(y3),
                                             static_cast<float>(x4), static_cast<float>(y4), graph, blend,
                                             transparent, extra);
    }
    const int x[4] = {x1, x2, x3, x4}, y[4] = {y1, y2, y3, y4};
    return DrawGraphQuadAffine(x, y, graph, blend, transparent);
}

int Graphics_D3D11_DrawGraphQuadF(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                                  GRAPH_HANDLE* graph, GRAPH_HANDLE* blend, int transparent, unsigned char extra)
{
    if (NoDevice()) return -1;
    if (GraphicsDrawState.BlendGraph > 0) {
        return Graphics_D3D11_DrawGraphQuad(Math_FloatToInt(x1), Math_FloatToInt(y1), Math_FloatToInt(x2),
                                            Math_FloatToInt(y2), Math_FloatToInt(x3), Math_FloatToInt(y3),
                                            Math_FloatToInt(x4), Math_FloatToInt(y4), graph, blend, transparent,
                                            extra);
    }
    Graphics_D3D11_BeginGraphDraw(graph, nullptr, Graphics_D3D11_GraphDrawFlags(graph, transparent));
    const float x[4] = {x1, x2, x3, x4}, y[4] = {y1, y2, y3, y4};
    if (graph->DrawInfoCount == 1) {
        DrawGraphQuadTileF(x, y, graph->DrawInfo[0], 0);
        return 0;
    }
    double W = graph->WidthF, H = graph->HeightF;
    for (int i = 0; i < graph->DrawInfoCount; i++) {
        const GRAPH_DRAW_INFO& t = graph->DrawInfo[i];
        float px[4], py[4];
        for (int k = 0; k < 4; k++) {
            double tt = t.Vertex[k].y / H, s = t.Vertex[k].x / W;
            double lx = x[0] + static_cast<double>(x[2] - x[0]) * tt, ly = y[0] + static_cast<double>(y[2] - y[0]) * tt;
            double rx = x[1] + static_cast<double>(x[3] - x[1]) * tt, ry = y[1] + static_cast<double>(y[3] - y[1]) * tt;
            px[k] = static_cast<float>(lx + (rx - lx) * s);
            py[k] = static_cast<float>(ly + (ry - ly) * s);
        }
        DrawGraphQuadTileF(px, py, t, 0);
    }
    return 0;
}

int Graphics_D3D11_DrawGraphRotated(int x, int y, float fx, float fy, double scale, double angle,
                                    GRAPH_HANDLE* graph, GRAPH_HANDLE* blend, int transparent, int reverseX,
                                    int reverseY, int intPos)
{
    if (NoDevice() || scale == 0.0) return -1;
    Graphics_D3D11_BeginGraphDraw(graph, blend, Graphics_D3D11_GraphDrawFlags(graph, transparent));
    ROTATION r = {};
    float sine = 0.0f, cosine = 1.0f;
    if (angle != 0.0) Math_SinCos(static_cast<float>(angle), &sine, &cosine);
    StartRotation(r, sine, cosine, angle != 0.0, static_cast<float>(scale), reverseX, reverseY);
    PlaceRotation(r, x, y, fx, fy, scale, angle, graph, intPos);
    return DrawRotated(r, graph, blend, 1);
}

int Graphics_D3D11_DrawGraphRotatedF(int, int, float fx, float fy, float scale, float angle, GRAPH_HANDLE* graph,
                                     GRAPH_HANDLE* blend, int transparent, int reverseX, int reverseY, int)
{
    if (NoDevice() || scale == 0.0f) return -1;
    Graphics_D3D11_BeginGraphDraw(graph, blend, Graphics_D3D11_GraphDrawFlags(graph, transparent));
    ROTATION r = {};
    float sine = 0.0f, cosine = 1.0f;
    if (angle != 0.0f) Math_SinCosFast(angle, &sine, &cosine);
    StartRotation(r, sine, cosine, angle != 0.0f, scale, reverseX, reverseY);
    r.CentreX = graph->WidthF * 0.5f;
    r.CentreY = graph->HeightF * 0.5f;
    r.PosX = fx;
    r.PosY = fy;
    r.Shortcut = true;
    return DrawRotated(r, graph, blend, 0);
}

void Graphics_D3D11_FillGraphDrawBodies(GRAPHICS_BACKEND_BODIES* b)
{
    b->DrawGraph = Graphics_D3D11_DrawGraph;
    b->DrawGraphStretched = Graphics_D3D11_DrawGraphStretched;
    b->DrawGraphQuad = Graphics_D3D11_DrawGraphQuad;
    b->DrawGraphQuadF = Graphics_D3D11_DrawGraphQuadF;
    b->DrawGraphRotated = Graphics_D3D11_DrawGraphRotated;
    b->DrawGraphRotatedF = Graphics_D3D11_DrawGraphRotatedF;
    b->DrawQuadList2D = DrawQuadList2DBody;
    b->DrawTriangleList2D = DrawTriangleList2DBody;
    b->SetBlendGraph = SetBlendGraphBody;
}

} // namespace Harvo
