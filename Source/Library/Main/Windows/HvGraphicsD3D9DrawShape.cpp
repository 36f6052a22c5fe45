// Direct3D 9 shapes: filled circles and ovals as one pixel row per scan line,
// their outlines as points, thick rings from the core's span tables, all drawn
// at once in chunks; triangles (filled or outlined) into the vertex batch;
// quadrangles at once, each with its own draw call. The walks and their
// clipping are the core's shape emitter, so every path lights the same pixels.
// Owns the shapes' chunk of vertices.
// Calls: HvD3D9Wrap, HvGraphicsD3D9, HvGraphicsD3D9BaseShader, HvGraphicsD3D9Draw, HvGraphicsD3D9StateCache,
// ../HvGraphicsShapeEmit.h, ../HvModelRender,
// ../HvGraphicsSpans; reads the records of ../HvGraphics, ../HvGraphicsState.
#include "HvGraphicsD3D9State.h"
#include "HvGraphicsD3D9Shader.h"
#include "../HvGraphics.h"
#include "../HvGraphicsShapeEmit.h"
#include "../HvLog.h"
#include "../HvModel.h"

#include <utility>

namespace Harvo {

namespace {

bool NoDevice()
{
    return !Direct3DDevice9_IsCreated();
}

// Circles, ovals and rings are drawn at once, after what waits in the batch: fill rows and ring runs as
// one-pixel-high rectangles, 1,000 rows a call, outline points 2,000 a call.
const int ShapeChunkRows = 1000;
const int ShapeChunkPoints = 2000;
D3D9_VERTEX_2D ShapeChunk[ShapeChunkRows * 6];

struct D3D9_SHAPE_SINK {
    D3DCOLOR Color;
    int Kind;
    int Waiting;

    bool Begin(int color, int kind, bool refused)
    {
        Graphics_D3D9_FlushVertexBatch(0);
        if (refused || NoDevice()) return false;
        Graphics_D3D9_EnsureSceneBegun();
        Graphics_D3D9_ApplyDrawMode(nullptr, 0, 0);
        Graphics_D3D9_SelectVertexFormat(1);
        Color = Graphics_D3D9_UserColor(color);
        Kind = kind;
        Waiting = 0;
        return true;
    }

    void Row(int y, int x1, int x2, int)
    {
        const GRAPHICS_D3D9_STATE& b = D3D9Backend;
        Graphics_D3D9_WriteSpanRect(ShapeChunk + Waiting * 6, x1 + b.CircleLeftOffset, y,
                                    x2 + 1 + b.CircleRightOffset, y + 1, Color);
        if (++Waiting == ShapeChunkRows) Draw();
    }

    void Point(int x, int y)
    {
        ShapeChunk[Waiting] = D3D9_VERTEX_2D{static_cast<float>(x), static_cast<float>(y),
                                             GraphicsDrawState.Draw2DDepth, 1.0f, Color};
        if (++Waiting == ShapeChunkPoints) Draw();
    }

    void NoRows() { Log_AddTextW(L"メモリの確保に失敗しました in G_D3D_DrawCircle"); }

    void End()
    {
        if (Waiting > 0) Draw();
    }

    void Draw()
    {
        bool rows = Kind == SHAPE_EMIT_ROWS;
        Graphics_D3D9_StateCache_DrawPrimitiveUP(rows ? D3DPT_TRIANGLELIST : D3DPT_POINTLIST,
                                                 static_cast<UINT>(rows ? Waiting * 2 : Waiting), ShapeChunk,
                                                 sizeof(D3D9_VERTEX_2D));
        GraphicsState.DrawCallCount++;
        Waiting = 0;
    }
};

D3D9_VERTEX_2D Corner(float x, float y, D3DCOLOR c)
{
    return D3D9_VERTEX_2D{x, y, GraphicsDrawState.Draw2DDepth, 1.0f, c};
}

// Pixel edges lie half a pixel before the centres, where the other back-ends have them.
const float EdgeOffset = -0.5f;

// Filled: the triangle of the corners; outlined: its edges.
int DrawTriangleInBatch(const float (&x)[3], const float (&y)[3], int color, int fill)
{
    if (NoDevice()) return -1;
    Graphics_D3D9_ApplyDrawMode(nullptr, 0, 0);
    D3DCOLOR c = Graphics_D3D9_UserColor(color);
    if (!fill) {
        for (int i = 0; i < 3; i++) Graphics_D3D9_AppendLine(x[i], y[i], x[(i + 1) % 3], y[(i + 1) % 3], c);
        return 0;
    }
    auto* out = static_cast<D3D9_VERTEX_2D*>(Graphics_D3D9_Batch_Reserve(D3D9_FVF_2D, D3DPT_TRIANGLELIST, 3));
    if (out == nullptr) return -1;
    for (int i = 0; i < 3; i++) out[i] = Corner(x[i] + EdgeOffset, y[i] + EdgeOffset, c);
    Graphics_D3D9_Batch_Advance(3);
    return 0;
}

// Filled: a strip of the corners 1, 2, 4, 3, with 2 and 4 exchanged when the corners run the other way
// round (or the first three are in a line and the last three not the first way); outlined: the closed
// strip of its edges.
int DrawQuadrangleAtOnce(const float (&x)[4], const float (&y)[4], int color, int fill)
{
    Graphics_D3D9_FlushVertexBatch(0);
    MV1_FlushInstancedDraw();
    if (NoDevice()) return -1;
    Graphics_D3D9_EnsureSceneBegun();
    Graphics_D3D9_ApplyDrawMode(nullptr, 0, 0);
    D3DCOLOR c = Graphics_D3D9_UserColor(color);
    D3D9_VERTEX_2D v[5];
    int primitives = 4;
    D3DPRIMITIVETYPE type = D3DPT_LINESTRIP;
    if (fill) {
        static const int order[4] = {0, 1, 3, 2};
        for (int i = 0; i < 4; i++) v[i] = Corner(x[order[i]] + EdgeOffset, y[order[i]] + EdgeOffset, c);
        float f = (v[1].x - v[0].x) * (v[2].y - v[0].y) - (v[2].x - v[0].x) * (v[1].y - v[0].y);
        float g = (v[1].y - v[3].y) * (v[2].x - v[3].x) - (v[1].x - v[3].x) * (v[2].y - v[3].y);
        if (f < 0.0f || (f == 0.0f && g <= 0.0f)) std::swap(v[1], v[2]);
        primitives = 2;
        type = D3DPT_TRIANGLESTRIP;
    } else {
        for (int i = 0; i < 5; i++) v[i] = Corner(x[i % 4], y[i % 4], c);
    }
    Graphics_D3D9_SelectVertexFormat(1);
    Graphics_D3D9_StateCache_DrawPrimitiveUP(type, static_cast<UINT>(primitives), v, sizeof(D3D9_VERTEX_2D));
    GraphicsState.DrawCallCount++;
    return 0;
}

} // namespace

int Graphics_D3D9_DrawTriangle(int x1, int y1, int x2, int y2, int x3, int y3, int color, int fill)
{
    // A filled triangle turns to face the culling mode, so that it is never culled.
    const int cull = GraphicsDrawState.CullMode;
    if (fill && (cull == 1 || cull == 2)) {
        const long long g = static_cast<long long>(x2 - x1) * (y3 - y1) - static_cast<long long>(y2 - y1) * (x3 - x1);
        if (cull == 1 ? g <= 0 : g >= 0) {
            std::swap(x2, x3);
            std::swap(y2, y3);
        }
    }
    const float x[3] = {static_cast<float>(x1), static_cast<float>(x2), static_cast<float>(x3)};
    const float y[3] = {static_cast<float>(y1), static_cast<float>(y2), static_cast<float>(y3)};
    return DrawTriangleInBatch(x, y, color, fill);
}

int Graphics_D3D9_DrawQuadrangleF(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                                  int color, int fill)
{
    const float x[4] = {x1, x2, x3, x4};
    const float y[4] = {y1, y2, y3, y4};
    return DrawQuadrangleAtOnce(x, y, color, fill);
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

// A ring of one pixel or less is the plain shape's to draw: refused here.
int Graphics_D3D9_DrawThickCircle(int x, int y, int r, int color, int thickness)
{
    if (thickness <= 1) return -1;
    return SHAPE_EMIT_BODIES<D3D9_SHAPE_SINK>::CircleThick(x, y, r, color, thickness);
}

int Graphics_D3D9_DrawOval(int x, int y, int rx, int ry, int color, int fill, int trimRight, int trimBottom)
{
    return SHAPE_EMIT_BODIES<D3D9_SHAPE_SINK>::Oval(x, y, rx, ry, color, fill, trimRight, trimBottom);
}

int Graphics_D3D9_DrawOvalThick(int x, int y, int rx, int ry, int color, int thickness)
{
    if (thickness <= 1) return -1;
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
