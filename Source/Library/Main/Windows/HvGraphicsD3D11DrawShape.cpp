// Direct3D 11 shape bodies. Pixels, lines, triangles and quadrangles go into
// the vertex batch; circles and ovals are rasterised on the CPU into whole-pixel
// spans (fills, thick outlines) and points (thin outlines), collected in work
// buffer 0 and handed to the device 2000 vertices at a time, so that they light
// the pixels the software images light (the walk and its clipping are the
// core's shape emitter). Keeps no state between calls.
// Calls: ../HvGraphicsShapeEmit.h, ../HvGraphicsSpans, ../HvGraphicsTransform,
// HvD3D11Wrap, HvGraphicsD3D11Batch, HvGraphicsD3D11Draw,
// HvGraphicsD3D11StateCache, HvGraphicsD3D11Submit; reads the records of
// ../HvGraphicsState.
#include "../HvGraphics.h"
#include "../HvGraphicsShapeEmit.h"
#include "HvGraphicsD3D11Resource.h"
#include "HvGraphicsD3D11Shape.h"
#include "../HvLog.h"
#include "../HvUseCLib.h"

#include <cstring>

namespace Harvo {

namespace {

const int KIND_2D = 0;
const int KIND_3D = 1;
const int LAYOUT_NOTEX_2D = 0;
const int FLAGS_2D = DRAW_FLAG_UNTEXTURED;
const int FLAGS_3D = DRAW_FLAG_DEPTH_3D | DRAW_FLAG_FOG | DRAW_FLAG_UNTEXTURED;
const int FLAGS_TRIANGLE_3D = DRAW_FLAG_CULLING | FLAGS_3D;
const int POINTS = D3D11_PRIMITIVE_TOPOLOGY_POINTLIST;
const int LINES = D3D11_PRIMITIVE_TOPOLOGY_LINELIST;
const int TRIANGLES = D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST;
// Vertical places of the lines inside their pixel row: fills, thick outlines and points.
const float FILL_ROW_OFFSET = 0.2f;
const float RUN_ROW_OFFSET = 0.1f;
const float PIXEL_OFFSET = 0.1f;

int NoDevice()
{
    return !D3D11_IsDeviceCreated();
}

VERTEX_NOTEX_2D Vertex2D(float x, float y, uint32_t color)
{
    return VERTEX_NOTEX_2D{x, y, GraphicsDrawState.Draw2DDepth, 1.0f, color};
}

// One-pixel lines run between pixel centres, as on Direct3D 9 and in the software
// images; fills keep the corners, whose inside pixel centres they light.
template <typename COORD>
VERTEX_NOTEX_2D LineVertex(COORD x, COORD y, uint32_t color)
{
    return Vertex2D(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f, color);
}

// A one-pixel line that lights its first pixel and not its last: between pixel
// centres, an axis-aligned one moved a tenth back along itself (a start on the
// centre of a line running up or left would not be lit).
void OnePixelLine(int x1, int y1, int x2, int y2, uint32_t color, VERTEX_NOTEX_2D (&line)[2])
{
    line[0] = LineVertex(x1, y1, color);
    line[1] = LineVertex(x2, y2, color);
    if (x1 == x2) {
        float d = y1 < y2 ? -0.1f : 0.1f;
        line[0].Y += d;
        line[1].Y += d;
    } else if (y1 == y2) {
        float d = x1 < x2 ? -0.1f : 0.1f;
        line[0].X += d;
        line[1].X += d;
    }
}

VERTEX_NOTEX_3D Vertex3D(const VEC3& p, uint32_t color)
{
    return VERTEX_NOTEX_3D{p.x, p.y, p.z, color};
}

// One primitive into the batch after the room check; false when the batch has nowhere to write.
template <typename VERTEX, int N>
bool Append(int kind, int topology, const VERTEX (&vertices)[N])
{
    uint8_t* write = Graphics_D3D11_VertexBatch_Reserve(kind, topology, N);
    if (write == nullptr) return false;
    std::memcpy(write, vertices, sizeof(vertices));
    Graphics_D3D11_VertexBatch_Advance(N, 0);
    return true;
}

// The set drawers start from an empty batch and give each item its own colour word; a count of 0 or less
// draws nothing, a null list that claims entries is refused rather than read.
template <typename ITEM, typename EMIT>
int DrawSet(const ITEM* items, int count, EMIT emit)
{
    if (NoDevice() || (items == nullptr && count > 0)) return -1;
    Graphics_D3D11_StateCache_Flush();
    Graphics_D3D11_BeginUntexturedDraw(FLAGS_2D);
    for (int i = 0; i < count; i++) {
        if (!emit(items[i], Graphics_D3D11_SetItemColor(items[i].Color, items[i].Alpha))) break;
    }
    return 0;
}

// ---- Circles and ovals.

// Collects the rows and points of one shape and hands them over as a line list (rows) or a point
// list (points) whenever D3D11_SHAPE_VERTEX_MAX vertices wait, and once more at the end.
struct D3D11_SHAPE_SINK {
    VERTEX_NOTEX_2D* Vertices;
    int Count;
    int Topology;
    uint32_t Color;

    // The batch and a waiting instanced model drawn first, then (unless refused) the device, the vertex scratch,
    // the prologue and the colour.
    bool Begin(int color, int kind, bool refused)
    {
        Graphics_D3D11_StateCache_Flush();
        if (refused || NoDevice()) return false;
        if (Graphics_ReserveWorkBuffer(0, D3D11_SHAPE_VERTEX_MAX * sizeof(VERTEX_NOTEX_2D)) < 0) return false;
        Graphics_D3D11_BeginUntexturedDraw(FLAGS_2D);
        Vertices = static_cast<VERTEX_NOTEX_2D*>(Graphics_WorkBuffer(0));
        Count = 0;
        Topology = kind == SHAPE_EMIT_POINTS ? POINTS : LINES;
        Color = Graphics_D3D11_UserColor(color);
        return true;
    }

    void Add(float x, float y) { Vertices[Count++] = Vertex2D(x, y, Color); }

    void Emitted()
    {
        if (Count >= D3D11_SHAPE_VERTEX_MAX) End();
    }

    // The line sits inside its pixel row where the rasteriser lights exactly that row.
    void Row(int y, int x1, int x2, int role)
    {
        const float dy = role == SHAPE_ROW_FILL ? FILL_ROW_OFFSET : RUN_ROW_OFFSET;
        Add(x1 + PIXEL_OFFSET, y + dy);
        Add(x2 + 1 + PIXEL_OFFSET, y + dy);
        Emitted();
    }

    void Point(int x, int y)
    {
        Add(x + PIXEL_OFFSET, y + PIXEL_OFFSET);
        Emitted();
    }

    void NoRows() { Log_AddTextW(L"メモリの確保に失敗しました in G_D3D_DrawCircle"); }

    void End()
    {
        if (Count > 0) Graphics_D3D11_SubmitVertices(LAYOUT_NOTEX_2D, Topology, Vertices, Count, 1);
        Count = 0;
    }
};

// ---- Triangles and quadrangles.

template <typename COORD>
int DrawQuad(const COORD (&x)[4], const COORD (&y)[4], int color, int fill)
{
    if (NoDevice()) return -1;
    Graphics_D3D11_BeginUntexturedDraw(FLAGS_2D);
    uint32_t c = Graphics_D3D11_UserColor(color);
    VERTEX_NOTEX_2D p[4];
    for (int i = 0; i < 4; i++) p[i] = Vertex2D(static_cast<float>(x[i]), static_cast<float>(y[i]), c);
    if (fill) {
        const VERTEX_NOTEX_2D triangles[6] = {p[0], p[1], p[3], p[2], p[3], p[1]};
        Append(KIND_2D, TRIANGLES, triangles);
        return 0;
    }
    for (int i = 0; i < 4; i++) {
        int j = (i + 1) % 4;
        const VERTEX_NOTEX_2D edge[2] = {LineVertex(x[i], y[i], c), LineVertex(x[j], y[j], c)};
        Append(KIND_2D, LINES, edge);
    }
    return 0;
}

} // namespace

int Graphics_D3D11_DrawLine(int x1, int y1, int x2, int y2, int color)
{
    if (NoDevice()) return -1;
    if (x1 == x2 && y1 == y2) return 0;
    Graphics_D3D11_BeginUntexturedDraw(FLAGS_2D);
    VERTEX_NOTEX_2D line[2];
    OnePixelLine(x1, y1, x2, y2, Graphics_D3D11_UserColor(color), line);
    Append(KIND_2D, LINES, line);
    return 0;
}

// Each item lights the pixels its line would light drawn alone.
int Graphics_D3D11_DrawLineSet(const LINE_SET_ITEM* items, int count)
{
    return DrawSet(items, count, [](const LINE_SET_ITEM& item, uint32_t c) {
        VERTEX_NOTEX_2D line[2];
        OnePixelLine(item.X1, item.Y1, item.X2, item.Y2, c, line);
        return Append(KIND_2D, LINES, line);
    });
}

int Graphics_D3D11_DrawPixel(int x, int y, int color)
{
    if (NoDevice()) return -1;
    Graphics_D3D11_BeginUntexturedDraw(FLAGS_2D);
    const VERTEX_NOTEX_2D point[1] = {Vertex2D(x + PIXEL_OFFSET, y + PIXEL_OFFSET, Graphics_D3D11_UserColor(color))};
    Append(KIND_2D, POINTS, point);
    return 0;
}

int Graphics_D3D11_DrawPixelSet(const PIXEL_SET_ITEM* items, int count)
{
    return DrawSet(items, count, [](const PIXEL_SET_ITEM& item, uint32_t c) {
        const VERTEX_NOTEX_2D point[1] = {Vertex2D(item.X + PIXEL_OFFSET, item.Y + PIXEL_OFFSET, c)};
        return Append(KIND_2D, POINTS, point);
    });
}

int Graphics_D3D11_DrawPixel3D(const VEC3* position, int color, int draw, RECT* rect)
{
    const VEC3* points[1] = {position};
    if (!draw) return Graphics_ProjectedPointsRect(points, 1, rect);
    if (NoDevice()) return -1;
    Graphics_D3D11_BeginUntexturedDraw(FLAGS_3D);
    const VERTEX_NOTEX_3D point[1] = {Vertex3D(*position, Graphics_D3D11_UserColor(color))};
    Append(KIND_3D, POINTS, point);
    return 0;
}

int Graphics_D3D11_DrawLine3D(const VEC3* start, const VEC3* end, int color, int draw, RECT* rect)
{
    const VEC3* points[2] = {start, end};
    if (!draw) return Graphics_ProjectedPointsRect(points, 2, rect);
    if (NoDevice()) return -1;
    Graphics_D3D11_BeginUntexturedDraw(FLAGS_3D);
    uint32_t c = Graphics_D3D11_UserColor(color);
    const VERTEX_NOTEX_3D line[2] = {Vertex3D(*start, c), Vertex3D(*end, c)};
    Append(KIND_3D, LINES, line);
    return 0;
}

int Graphics_D3D11_DrawTriangle3D(const VEC3* p1, const VEC3* p2, const VEC3* p3, int color, int fill, int draw,
                                  RECT* rect)
{
    const VEC3* points[3] = {p1, p2, p3};
    if (!draw) return Graphics_ProjectedPointsRect(points, 3, rect);
    if (NoDevice()) return -1;
    Graphics_D3D11_BeginUntexturedDraw(FLAGS_TRIANGLE_3D);
    uint32_t c = Graphics_D3D11_UserColor(color);
    const VERTEX_NOTEX_3D a = Vertex3D(*p1, c), b = Vertex3D(*p2, c), d = Vertex3D(*p3, c);
    if (fill) {
        const VERTEX_NOTEX_3D triangle[3] = {a, b, d};
        Append(KIND_3D, TRIANGLES, triangle);
        return 0;
    }
    const VERTEX_NOTEX_3D edges[6] = {a, b, b, d, d, a};
    Append(KIND_3D, LINES, edges);
    return 0;
}

// The first vertex stays; the other two change places when the culling mode would drop the triangle.
int Graphics_D3D11_DrawTriangle(int x1, int y1, int x2, int y2, int x3, int y3, int color, int fill)
{
    if (NoDevice()) return -1;
    Graphics_D3D11_BeginUntexturedDraw(FLAGS_2D);
    uint32_t c = Graphics_D3D11_UserColor(color);
    const VERTEX_NOTEX_2D a = Vertex2D(static_cast<float>(x1), static_cast<float>(y1), c);
    const VERTEX_NOTEX_2D b = Vertex2D(static_cast<float>(x2), static_cast<float>(y2), c);
    const VERTEX_NOTEX_2D d = Vertex2D(static_cast<float>(x3), static_cast<float>(y3), c);
    if (!fill) {
        const VERTEX_NOTEX_2D pa = LineVertex(x1, y1, c), pb = LineVertex(x2, y2, c), pd = LineVertex(x3, y3, c);
        const VERTEX_NOTEX_2D edges[6] = {pa, pb, pb, pd, pd, pa};
        Append(KIND_2D, LINES, edges);
        return 0;
    }
    int64_t cross = static_cast<int64_t>(x2 - x1) * (y3 - y1) - static_cast<int64_t>(y2 - y1) * (x3 - x1);
    int cull = GraphicsDrawState.CullMode;
    bool swap = (cull == 1 && cross <= 0) || (cull == 2 && cross >= 0);
    const VERTEX_NOTEX_2D triangle[3] = {a, swap ? d : b, swap ? b : d};
    Append(KIND_2D, TRIANGLES, triangle);
    return 0;
}

int Graphics_D3D11_DrawQuadrangle(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, int color,
                                  int fill)
{
    const int x[4] = {x1, x2, x3, x4}, y[4] = {y1, y2, y3, y4};
    return DrawQuad(x, y, color, fill);
}

int Graphics_D3D11_DrawQuadrangleF(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                                   int color, int fill)
{
    const float x[4] = {x1, x2, x3, x4}, y[4] = {y1, y2, y3, y4};
    return DrawQuad(x, y, color, fill);
}

int Graphics_D3D11_DrawCircle(int x, int y, int r, int color, int fill, int evenWidth, int evenHeight)
{
    return SHAPE_EMIT_BODIES<D3D11_SHAPE_SINK>::Circle(x, y, r, color, fill, evenWidth, evenHeight);
}

int Graphics_D3D11_DrawCircleThick(int x, int y, int r, int color, int thickness)
{
    return SHAPE_EMIT_BODIES<D3D11_SHAPE_SINK>::CircleThick(x, y, r, color, thickness);
}

int Graphics_D3D11_DrawOval(int x, int y, int rx, int ry, int color, int fill, int evenWidth, int evenHeight)
{
    return SHAPE_EMIT_BODIES<D3D11_SHAPE_SINK>::Oval(x, y, rx, ry, color, fill, evenWidth, evenHeight);
}

int Graphics_D3D11_DrawOvalThick(int x, int y, int rx, int ry, int color, int thickness)
{
    return SHAPE_EMIT_BODIES<D3D11_SHAPE_SINK>::OvalThick(x, y, rx, ry, color, thickness);
}

void Graphics_D3D11_FillShapeBodies(GRAPHICS_BACKEND_BODIES* b)
{
    b->DrawPixel = Graphics_D3D11_DrawPixel;
    b->DrawPixelSet = Graphics_D3D11_DrawPixelSet;
    b->DrawLine = Graphics_D3D11_DrawLine;
    b->DrawLineSet = Graphics_D3D11_DrawLineSet;
    b->DrawPixel3D = Graphics_D3D11_DrawPixel3D;
    b->DrawLine3D = Graphics_D3D11_DrawLine3D;
    b->DrawTriangle3D = Graphics_D3D11_DrawTriangle3D;
    b->DrawCircle = Graphics_D3D11_DrawCircle;
    b->DrawCircleThick = Graphics_D3D11_DrawCircleThick;
    b->DrawOval = Graphics_D3D11_DrawOval;
    b->DrawOvalThick = Graphics_D3D11_DrawOvalThick;
    b->DrawTriangle = Graphics_D3D11_DrawTriangle;
    b->DrawQuadrangle = Graphics_D3D11_DrawQuadrangle;
    b->DrawQuadrangleF = Graphics_D3D11_DrawQuadrangleF;
}

} // namespace Harvo
