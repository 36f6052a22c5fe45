// Graph drawing cores: the quadrangle cores (integer and float corners), the
// tile map and the rotated, scaled and scrolled tiled fill, handed to the
// platform dispatchers, the quarter-turn angles of the back-ends' rotated
// graphs, and the monitor a rectangle lies on most. Keeps no
// state of its own; reads GRAPHICS_DRAW_STATE, the graph records and the
// monitor table.
// Calls: HvGraphicsDraw2D, HvGraphicsGraph, HvGraphicsMovie, HvGraphicsSoft,
// HvGraphicsState, HvMask, Windows/HvGraphicsWin; reads the records of
// HvGraphics, HvHandle.
#include "HvGraphicsDrawGraph.h"

#include "HvGraphicsDispatch.h"
#include "HvGraphicsPlatform.h"
#include "HvMath.h"

#include <algorithm>
#include <cmath>

namespace Harvo {

namespace {

const int QUAD_RECT_MIN_START_INT = 0xFFFFFF;
const int QUAD_RECT_MIN_START_FLOAT = 0x0FFFFFFF;
// Beyond this many tiles per side a fill would only cost time: 513 x 513 tiles cover any screen
// at the smallest scale that still shows a pixel of each tile.
const int TILED_FILL_COUNT_MAX = 513;

// Whether either start lies in the other span; then *length is the overlap of [a0, a1) with [b0, b1).
bool Overlap(LONG a0, LONG a1, LONG b0, LONG b1, LONG* length)
{
    if (!((a0 >= b0 && a0 < b1) || (b0 >= a0 && b0 < a1))) return false;
    *length = std::min(a1, b1) - std::max(a0, b0);
    return true;
}

RECT BoundingRect(const int* x, const int* y, int minStart)
{
    RECT r = {minStart, minStart, 0, 0};
    for (int k = 0; k < 4; k++) {
        r.left = std::min<LONG>(r.left, x[k]);
        r.top = std::min<LONG>(r.top, y[k]);
        r.right = std::max<LONG>(r.right, x[k]);
        r.bottom = std::max<LONG>(r.bottom, y[k]);
    }
    return r;
}

} // namespace

void Graphics_ClampToDrawArea(RECT* rect)
{
    const int* a = GraphicsDrawState.DrawArea;
    auto clamp = [](LONG v, int low, int high) { return v < low ? low : v > high ? high : v; };
    rect->left = clamp(rect->left, a[0], a[2]);
    rect->right = clamp(rect->right, a[0], a[2]);
    rect->top = clamp(rect->top, a[1], a[3]);
    rect->bottom = clamp(rect->bottom, a[1], a[3]);
}

bool Graphics_GraphInDeviceTextures(const GRAPH_HANDLE* graph)
{
    return graph->SharedImage != nullptr && graph->SharedImage->Format.Hardware;
}

bool Graphics_NearQuarterTurn(double angle)
{
    const double band = 0.06981317007977318;
    static const double LIMITS[][2] = {{1.5009831567151235, 1.6406094968746698},
                                       {3.07177948351002, 3.2114058236695664},
                                       {4.642575810304916, 4.782202150464463},
                                       {6.213372137099813, 6.3529984772593595}};
    if (angle < -band || angle > 6.3529984772593595 || std::fabs(angle) < band) return true;
    for (const auto& l : LIMITS) {
        if (angle > l[0] && angle < l[1]) return true;
    }
    return false;
}

int Graphics_DrawGraphQuad(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, int graph,
                           int transparent, int extra)
{
    const int x[4] = {x1, x2, x3, x4}, y[4] = {y1, y2, y3, y4};
    auto rect = [&](GRAPH_HANDLE*) {
        RECT r = BoundingRect(x, y, QUAD_RECT_MIN_START_INT);
        Graphics_ClampToDrawArea(&r);
        return r;
    };
    auto draw = [&](GRAPH_HANDLE* g, GRAPH_HANDLE* blend, bool device) {
        if (!device) return Graphics_SoftDrawGraphQuad(x1, y1, x2, y2, x4, y4, x3, y3, g, transparent);
        return Graphics_Platform_DrawGraphQuad(x1, y1, x2, y2, x4, y4, x3, y3, g, blend, transparent,
                                               static_cast<unsigned char>(extra));
    };
    return Graphics_RunGraphDrawFrame(graph, false, rect, draw);
}

// The emulation rectangle of the float core is not clamped into the draw area.
int Graphics_DrawGraphQuadF(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                            int graph, int transparent, int extra)
{
    auto rect = [&](GRAPH_HANDLE*) {
        const int x[4] = {Math_FloatToInt(x1), Math_FloatToInt(x2), Math_FloatToInt(x3), Math_FloatToInt(x4)};
        const int y[4] = {Math_FloatToInt(y1), Math_FloatToInt(y2), Math_FloatToInt(y3), Math_FloatToInt(y4)};
        return BoundingRect(x, y, QUAD_RECT_MIN_START_FLOAT);
    };
    auto draw = [&](GRAPH_HANDLE* g, GRAPH_HANDLE* blend, bool device) {
        if (!device) return Graphics_SoftDrawGraphQuadF(x1, y1, x2, y2, x4, y4, x3, y3, g, transparent);
        return Graphics_Platform_DrawGraphQuadF(x1, y1, x2, y2, x4, y4, x3, y3, g, blend, transparent,
                                                static_cast<unsigned char>(extra));
    };
    return Graphics_RunGraphDrawFrame(graph, false, rect, draw);
}

namespace {

// The graph that fixes the tile size, waited for; null when graphs are not
// registered yet or it is invalid.
const GRAPH_HANDLE* TileMapFirstGraph(const int* graphs)
{
    if (!HandleTypes[HANDLE_TYPE_GRAPH].Registered) return nullptr;
    return Graphics_GetGraphRecord(graphs[0], 0);
}

// Walks the map's cells on the grid of the first graph's size, integer and float
// positions by repeated addition; draw(x, y, fx, fy, cell) draws one.
template <typename DRAW>
int WalkTileMap(const GRAPH_HANDLE* first, int x, int y, int columns, int rows, const int* map, int pitch,
                const int* graphs, DRAW draw)
{
    const int cellW = first->Width, cellH = first->Height;
    const float cellWF = first->WidthF, cellHF = first->HeightF;
    int iy = y;
    float fy = static_cast<float>(y);
    for (int r = 0; r < rows; r++, iy += cellH, fy += cellHF) {
        int ix = x;
        float fx = static_cast<float>(x);
        for (int c = 0; c < columns; c++, ix += cellW, fx += cellWF) {
            int entry = map[static_cast<ptrdiff_t>(r) * pitch + c];
            if (entry == -1) continue;
            if (entry < -1) return -1;
            GRAPH_HANDLE* cell = Graphics_GetGraphRecord(graphs[entry], 0);
            if (cell == nullptr) return -1;
            draw(ix, iy, fx, fy, cell);
        }
    }
    return 0;
}

} // namespace

int Graphics_DrawGraphTileMap(int x, int y, int columns, int rows, const int* map, int pitch, int,
                              const int* graphs, int transparent)
{
    if (!Graphics_Platform_IsDeviceCreated()) return -1;
    const GRAPH_HANDLE* first = TileMapFirstGraph(graphs);
    if (first == nullptr) return -1;
    // Looked up only once the first graph is known good: an invalid map waits for no blend graph's load.
    GRAPH_HANDLE* blend = GraphicsDrawState.BlendGraph > 0 ? Graphics_GetGraphRecord(GraphicsDrawState.BlendGraph, 0)
                                                           : nullptr;
    return WalkTileMap(first, x, y, columns, rows, map, pitch, graphs,
                       [&](int ix, int iy, float fx, float fy, GRAPH_HANDLE* g) {
        Graphics_Platform_DrawGraph(ix, iy, fx, fy, g, blend, transparent, 1);
    });
}

int Graphics_SoftDrawGraphTileMap(int x, int y, int columns, int rows, const int* map, int pitch, int,
                                  const int* graphs, int transparent)
{
    if (Graphics_SoftCheckBlendMode() < 0) return -1;
    const GRAPH_HANDLE* first = TileMapFirstGraph(graphs);
    if (first == nullptr) return -1;
    return WalkTileMap(first, x, y, columns, rows, map, pitch, graphs,
                       [&](int ix, int iy, float, float, GRAPH_HANDLE* g) {
        Graphics_SoftDrawGraph(ix, iy, g, transparent);
    });
}

const DISPLAY_MONITOR* Graphics_FindMonitorForRect(const RECT& rect)
{
    const DISPLAY_MONITOR* best = nullptr;
    LONG bestArea = 0;
    for (int i = 0; GraphicsPlatform.Displays != nullptr && i < GraphicsPlatform.DisplayCount; i++) {
        const DISPLAY_MONITOR& m = GraphicsPlatform.Displays[i];
        LONG w = 0, h = 0;
        if (!Overlap(m.Left, m.Right, rect.left, rect.right, &w) ||
            !Overlap(m.Top, m.Bottom, rect.top, rect.bottom, &h)) {
            continue;
        }
        if (best == nullptr || w * h > bestArea) {
            best = &m;
            bestArea = w * h;
        }
    }
    return best;
}

int Graphics_TiledFillCount(int x1, int y1, int x2, int y2, int width, int height, double scale)
{
    double s = scale <= 0.0 ? 0.0001 : scale;
    double dx = x2 - x1, dy = y2 - y1;
    double count = std::sqrt(dx * dx + dy * dy) / (std::min(width, height) * s) + 2.0;
    int n = count >= TILED_FILL_COUNT_MAX ? TILED_FILL_COUNT_MAX : static_cast<int>(count);
    return n % 2 == 0 ? n + 1 : n;
}

namespace {

// Fills the rectangle as its draw area with n x n tiles of the graph, each
// handed to drawTile(P, P + C, P + R, P + C + R) as eight floats. A scale of 0
// or less draws nothing: every tile would collapse to a point.
template <typename DRAW_TILE>
void TiledFill(int x1, int y1, int x2, int y2, int scrollX, int scrollY, double scale, double angle,
               const GRAPH_HANDLE* graph, bool hardware, DRAW_TILE drawTile)
{
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    if (scale <= 0.0 || graph->Width <= 0 || graph->Height <= 0) return;
    int w = graph->Width, h = graph->Height;
    int sx = scrollX % w, sy = scrollY % h;
    float s = static_cast<float>(scale);
    float sinA, cosA, sinB, cosB;
    Math_SinCos(static_cast<float>(angle), &sinA, &cosA);
    Math_SinCos(static_cast<float>(angle + 1.5707964), &sinB, &cosB);
    // Unturned, the quarter turn is taken exactly: the float cosine of 1.5707964 is a hair below 0, and
    // the software body's truncated corners would then move or shrink tiles by a pixel.
    if (angle == 0.0) sinB = 1.0f, cosB = 0.0f;
    const float colX = w * cosA * s, colY = w * sinA * s;
    const float rowX = h * cosB * s, rowY = h * sinB * s;
    int n = Graphics_TiledFillCount(x1, y1, x2, y2, w, h, scale);
    float cx = x1 + (x2 - x1) / 2.0f, cy = y1 + (y2 - y1) / 2.0f;
    RECT saved = {};
    GetDrawClipRect(&saved);
    SetDrawClipRect(x1, y1, x2, y2);
    if (hardware && !GraphicsDrawState.Projection2DApplied) Graphics_BeginDraw2D();
    float fx = (-sx - (n * w) / 2) * s, fy = (-sy - (n * h) / 2) * s;
    float rowStartX = fx * cosA - fy * sinA + cx, rowStartY = fx * sinA + fy * cosA + cy;
    for (int row = 0; row < n; row++, rowStartX += rowX, rowStartY += rowY) {
        float px = rowStartX, py = rowStartY;
        for (int col = 0; col < n; col++, px += colX, py += colY) {
            drawTile(px, py, px + colX, py + colY, px + rowX, py + rowY, px + colX + rowX, py + colY + rowY);
        }
    }
    SetDrawClipRect(saved.left, saved.top, saved.right, saved.bottom);
    if (hardware && !GraphicsDrawState.Projection2DApplied) Graphics_BeginDraw2D();
}

} // namespace

int Graphics_DrawGraphTiledRotated(int x1, int y1, int x2, int y2, int scrollX, int scrollY, double scale,
                                   double angle, GRAPH_HANDLE* graph, GRAPH_HANDLE* blend, int transparent)
{
    TiledFill(x1, y1, x2, y2, scrollX, scrollY, scale, angle, graph, Graphics_HardwarePathUsable(),
              [&](float ax, float ay, float bx, float by, float cx, float cy, float dx, float dy) {
                  Graphics_Platform_DrawGraphQuadF(ax, ay, bx, by, cx, cy, dx, dy, graph, blend, transparent, 1);
              });
    return 0;
}

// Unturned tiles are stretched blits, turned ones quadrangles; -1 in a blend mode without a software form.
int Graphics_SoftDrawGraphTiledRotated(int x1, int y1, int x2, int y2, int scrollX, int scrollY, double scale,
                                       double angle, const GRAPH_HANDLE* graph, int transparent)
{
    if (Graphics_SoftCheckBlendMode() < 0) return -1;
    TiledFill(x1, y1, x2, y2, scrollX, scrollY, scale, angle, graph, false,
              [&](float ax, float ay, float bx, float by, float cx, float cy, float dx, float dy) {
                  auto whole = [](float v) { return std::fabs(v) < 1.0e9f; };
                  if (!whole(ax) || !whole(ay) || !whole(bx) || !whole(cy)) return;
                  if (angle == 0.0) {
                      Graphics_SoftDrawGraphStretched(Math_FloatToInt(ax), Math_FloatToInt(ay), Math_FloatToInt(bx),
                                                      Math_FloatToInt(cy), graph, transparent);
                  } else {
                      Graphics_SoftDrawGraphQuadF(ax, ay, bx, by, cx, cy, dx, dy, graph, transparent);
                  }
              });
    return 0;
}

} // namespace Harvo
