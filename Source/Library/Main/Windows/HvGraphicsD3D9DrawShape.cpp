// Direct3D 9 shapes: filled circles and ovals as one pixel row per scan line,
// their outlines as points, thick rings from the core's span tables, and
// triangles and quadrangles (filled or outlined). The walks are the core's,
// so every path lights the same pixels. Owns nothing.
// Calls: HvD3D9Wrap, HvGraphicsD3D9Draw, ../HvGraphicsSpans, ../HvShapeWalk.h;
// reads the records of ../HvGraphicsState.
#include "HvGraphicsD3D9State.h"
#include "../HvGraphics.h"
#include "../HvShapeWalk.h"

#include <algorithm>
#include <cstring>

namespace Harvo {

namespace {

const int SPAN_INNER_EDGES = 0xC;

bool NoDevice()
{
    return !Direct3DDevice9_IsCreated();
}

// Collects a shape's rows and points inside the draw area.
struct SHAPE_EMITTER {
    RECT Clip;
    D3DCOLOR Color;
    // Fills: one byte per row of the draw area, set once the row has its span.
    uint8_t* Rows;

    void Run(int y, int x1, int x2)
    {
        x1 = std::max(x1, static_cast<int>(Clip.left));
        x2 = std::min(x2, static_cast<int>(Clip.right - 1));
        if (x1 <= x2) Graphics_D3D9_AppendRect(x1, y, x2 + 1, y + 1, Color);
    }

    // A fill's row once; a span whose right lies left of its left marks its row and lights nothing.
    void Span(int y, int x1, int x2)
    {
        if (x2 < Clip.left || x1 >= Clip.right || y < Clip.top || y >= Clip.bottom || Rows[y]) return;
        Rows[y] = 1;
        Run(y, x1, x2);
    }

    void Point(int x, int y)
    {
        if (x < Clip.left || x >= Clip.right || y < Clip.top || y >= Clip.bottom) return;
        Graphics_D3D9_AppendPoint(x, y, Color);
    }

    // One run per row, or two around the ring's hole.
    void SpanTable(const SCAN_SPAN* table)
    {
        for (int y = Clip.top; y < Clip.bottom; y++) {
            const SCAN_SPAN& s = table[y];
            if (s.Flags == 0) continue;
            if ((s.Flags & SPAN_INNER_EDGES) == 0 || s.InnerRight <= s.InnerLeft) {
                Run(y, s.OuterLeft, s.OuterRight);
                continue;
            }
            Run(y, s.OuterLeft, s.InnerLeft);
            Run(y, s.InnerRight, s.OuterRight);
        }
    }
};

bool BeginShape(SHAPE_EMITTER* e, int color)
{
    if (NoDevice()) return false;
    Graphics_D3D9_ApplyDrawMode(nullptr, 0, 0);
    const int* a = GraphicsDrawState.DrawArea;
    *e = SHAPE_EMITTER{RECT{a[0], a[1], a[2], a[3]}, Graphics_D3D9_UserColor(color), nullptr};
    return true;
}

// Work buffer 1 cleared over the draw area's rows; null (logged) when it cannot grow.
void* ReserveRows(const SHAPE_EMITTER& e, uint32_t bytesPerRow)
{
    uint32_t bytes = static_cast<uint32_t>(std::max(0L, e.Clip.bottom)) * bytesPerRow;
    if (Graphics_ReserveWorkBuffer(1, bytes) < 0) return nullptr;
    void* rows = Graphics_WorkBuffer(1);
    if (bytes > 0) std::memset(rows, 0, bytes);
    return rows;
}

template <typename FILL_WALK, typename OUTLINE_WALK>
int DrawRound(int color, int fill, bool refused, FILL_WALK fillWalk, OUTLINE_WALK outlineWalk)
{
    SHAPE_EMITTER e;
    if (refused || !BeginShape(&e, color)) return -1;
    if (!fill) {
        outlineWalk([&](int x, int y) { e.Point(x, y); });
        return 0;
    }
    e.Rows = static_cast<uint8_t*>(ReserveRows(e, 1));
    if (e.Rows == nullptr) return -1;
    fillWalk([&](int y, int x1, int x2) { e.Span(y, x1, x2); });
    return 0;
}

template <typename BUILD>
int DrawRing(int color, int thickness, BUILD build)
{
    if (thickness <= 1) return -1;
    SHAPE_EMITTER e;
    if (!BeginShape(&e, color)) return -1;
    auto* table = static_cast<SCAN_SPAN*>(ReserveRows(e, sizeof(SCAN_SPAN)));
    if (table == nullptr || build(table) < 0) return -1;
    e.SpanTable(table);
    return 0;
}

int DrawCircleBody(int x, int y, int r, int color, int fill, int evenWidth, int evenHeight)
{
    int ex = evenWidth ? 1 : 0;
    int ey = evenHeight ? 1 : 0;
    return DrawRound(
        color, fill, false, [&](auto span) { ShapeWalk_FilledCircle(x, y, r, ex, ey, span); },
        [&](auto plot) { ShapeWalk_CircleOutline(x, y, r, ex, ey, plot); });
}

int DrawCircleThickBody(int x, int y, int r, int color, int thickness)
{
    return DrawRing(color, thickness,
                    [&](SCAN_SPAN* table) { return Graphics_BuildCircleSpans(x, y, r, thickness, table); });
}

int DrawOvalBody(int x, int y, int rx, int ry, int color, int fill, int evenWidth, int evenHeight)
{
    int ex = evenWidth ? 1 : 0;
    int ey = evenHeight ? 1 : 0;
    int ax = rx < 0 ? -rx : rx;
    int ay = ry < 0 ? -ry : ry;
    return DrawRound(
        color, fill, rx == 0 || ry == 0, [&](auto span) { ShapeWalk_FilledOval(x, y, ax, ay, ex, ey, span); },
        [&](auto plot) { ShapeWalk_OvalOutline(x, y, ax, ay, ex, ey, plot); });
}

int DrawOvalThickBody(int x, int y, int rx, int ry, int color, int thickness)
{
    return DrawRing(color, thickness,
                    [&](SCAN_SPAN* table) { return Graphics_BuildOvalSpans(x, y, rx, ry, thickness, table); });
}

D3D9_VERTEX_2D Corner(float x, float y, D3DCOLOR c)
{
    return D3D9_VERTEX_2D{x, y, GraphicsDrawState.Draw2DDepth, 1.0f, c};
}

// Filled: triangles of the corners (pixel edges half a pixel before the centres); outlined: the edges.
template <int N>
int DrawPolygon(const float (&x)[N], const float (&y)[N], int color, int fill)
{
    if (NoDevice()) return -1;
    Graphics_D3D9_ApplyDrawMode(nullptr, 0, 0);
    D3DCOLOR c = Graphics_D3D9_UserColor(color);
    if (!fill) {
        for (int i = 0; i < N; i++) Graphics_D3D9_AppendLine(x[i], y[i], x[(i + 1) % N], y[(i + 1) % N], c);
        return 0;
    }
    const int count = (N - 2) * 3;
    auto* out = static_cast<D3D9_VERTEX_2D*>(Graphics_D3D9_Batch_Reserve(D3D9_FVF_2D, D3DPT_TRIANGLELIST, count));
    if (out == nullptr) return -1;
    // Quadrangles in drawing order 1-2-3-4: triangles (1, 2, 4) and (3, 4, 2) meet on their diagonal.
    static const int Quad[6] = {0, 1, 3, 2, 3, 1};
    for (int i = 0; i < count; i++) {
        int k = N == 3 ? i : Quad[i];
        out[i] = Corner(x[k] - 0.5f, y[k] - 0.5f, c);
    }
    Graphics_D3D9_Batch_Advance(count);
    return 0;
}

int DrawTriangleBody(int x1, int y1, int x2, int y2, int x3, int y3, int color, int fill)
{
    const float x[3] = {static_cast<float>(x1), static_cast<float>(x2), static_cast<float>(x3)};
    const float y[3] = {static_cast<float>(y1), static_cast<float>(y2), static_cast<float>(y3)};
    return DrawPolygon(x, y, color, fill);
}

int DrawQuadrangleFBody(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4, int color,
                        int fill)
{
    const float x[4] = {x1, x2, x3, x4};
    const float y[4] = {y1, y2, y3, y4};
    return DrawPolygon(x, y, color, fill);
}

int DrawQuadrangleBody(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, int color, int fill)
{
    return DrawQuadrangleFBody(static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2),
                               static_cast<float>(y2), static_cast<float>(x3), static_cast<float>(y3),
                               static_cast<float>(x4), static_cast<float>(y4), color, fill);
}

} // namespace

void Graphics_D3D9_FillShapeBodies(GRAPHICS_BACKEND_BODIES* b)
{
    b->DrawCircle = DrawCircleBody;
    b->DrawCircleThick = DrawCircleThickBody;
    b->DrawOval = DrawOvalBody;
    b->DrawOvalThick = DrawOvalThickBody;
    b->DrawTriangle = DrawTriangleBody;
    b->DrawQuadrangle = DrawQuadrangleBody;
    b->DrawQuadrangleF = DrawQuadrangleFBody;
}

} // namespace Harvo
