// Direct3D 9 shapes: filled circles and ovals as one pixel row per scan line,
// their outlines as points, thick rings from the core's span tables, and
// triangles and quadrangles (filled or outlined). The walks and their clipping
// are the core's shape emitter, so every path lights the same pixels. Owns
// nothing.
// Calls: HvD3D9Wrap, HvGraphicsD3D9Draw, ../HvGraphicsShapeEmit.h,
// ../HvGraphicsSpans; reads the records of ../HvGraphicsState.
#include "HvGraphicsD3D9State.h"
#include "../HvGraphics.h"
#include "../HvGraphicsShapeEmit.h"
#include "../HvLog.h"

namespace Harvo {

namespace {

bool NoDevice()
{
    return !Direct3DDevice9_IsCreated();
}

// Circles and ovals: fill rows and ring runs as one-pixel-high rectangles, outline points as points.
struct D3D9_SHAPE_SINK {
    D3DCOLOR Color;

    bool Begin(int color, int, bool refused)
    {
        if (refused || NoDevice()) return false;
        Graphics_D3D9_ApplyDrawMode(nullptr, 0, 0);
        Color = Graphics_D3D9_UserColor(color);
        return true;
    }

    void Row(int y, int x1, int x2, int) { Graphics_D3D9_AppendRect(x1, y, x2 + 1, y + 1, Color); }
    void Point(int x, int y) { Graphics_D3D9_AppendPoint(x, y, Color); }
    void NoRows() { Log_AddTextW(L"メモリの確保に失敗しました in G_D3D_DrawCircle\n"); }
    // The batch takes each row as it comes: nothing waits for the end.
    void End() {}
};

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

} // namespace

int Graphics_D3D9_DrawTriangle(int x1, int y1, int x2, int y2, int x3, int y3, int color, int fill)
{
    const float x[3] = {static_cast<float>(x1), static_cast<float>(x2), static_cast<float>(x3)};
    const float y[3] = {static_cast<float>(y1), static_cast<float>(y2), static_cast<float>(y3)};
    return DrawPolygon(x, y, color, fill);
}

int Graphics_D3D9_DrawQuadrangleF(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                                  int color, int fill)
{
    const float x[4] = {x1, x2, x3, x4};
    const float y[4] = {y1, y2, y3, y4};
    return DrawPolygon(x, y, color, fill);
}

int Graphics_D3D9_DrawQuadrangle(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, int color, int fill)
{
    return Graphics_D3D9_DrawQuadrangleF(static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2),
                                         static_cast<float>(y2), static_cast<float>(x3), static_cast<float>(y3),
                                         static_cast<float>(x4), static_cast<float>(y4), color, fill);
}

int Graphics_D3D9_DrawCircle(int x, int y, int r, int color, int fill, int evenWidth, int evenHeight)
{
    return SHAPE_EMIT_BODIES<D3D9_SHAPE_SINK>::Circle(x, y, r, color, fill, evenWidth, evenHeight);
}

int Graphics_D3D9_DrawThickCircle(int x, int y, int r, int color, int thickness)
{
    return SHAPE_EMIT_BODIES<D3D9_SHAPE_SINK>::CircleThick(x, y, r, color, thickness);
}

int Graphics_D3D9_DrawOval(int x, int y, int rx, int ry, int color, int fill, int trimRight, int trimBottom)
{
    return SHAPE_EMIT_BODIES<D3D9_SHAPE_SINK>::Oval(x, y, rx, ry, color, fill, trimRight, trimBottom);
}

int Graphics_D3D9_DrawOvalThick(int x, int y, int rx, int ry, int color, int thickness)
{
    return SHAPE_EMIT_BODIES<D3D9_SHAPE_SINK>::OvalThick(x, y, rx, ry, color, thickness);
}

void Graphics_D3D9_FillShapeBodies(GRAPHICS_BACKEND_BODIES* b)
{
    b->DrawCircle = Graphics_D3D9_DrawCircle;
    b->DrawCircleThick = Graphics_D3D9_DrawThickCircle;
    b->DrawOval = Graphics_D3D9_DrawOval;
    b->DrawOvalThick = Graphics_D3D9_DrawOvalThick;
    b->DrawTriangle = Graphics_D3D9_DrawTriangle;
    b->DrawQuadrangle = Graphics_D3D9_DrawQuadrangle;
    b->DrawQuadrangleF = Graphics_D3D9_DrawQuadrangleF;
}

} // namespace Harvo
