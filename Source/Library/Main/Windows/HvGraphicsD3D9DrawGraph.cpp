// Direct3D 9 graph drawing: a graph at its size, stretched, rotated and
// scaled, or onto any four corners, one textured quad per tile of the graph,
// and the textured quad and triangle lists of one-tile graphs,
// through the draw-mode prologue and the vertex batch. Owns nothing; calls
// the batch, the state cache and the graph records of the graphics core.
#include "../HvGraphicsD3D9State.h"
#include "../HvGraphics.h"
#include "../HvGraphicsGraph.h"

#include <cmath>

namespace Harvo {

namespace {

// Texel centres sit on integer coordinates: quad edges lie half a pixel before them.
const float EdgeOffset = -0.5f;

struct CORNER {
    float x, y, u, v;
};

bool NoDevice()
{
    return !Direct3DDevice9_IsCreated();
}

// The prologue of one tile: its texture and the graph's transparency.
void BeginTile(const GRAPH_HANDLE* graph, const GRAPH_DRAW_INFO& tile, int transparent)
{
    const TEXTURE_FORMAT_REQUEST& f = graph->SharedImage->Format;
    int alphaChannel = transparent && f.AlphaChannel ? 1 : 0;
    int alphaTest = transparent && f.UseColorKey && !f.AlphaChannel ? 1 : 0;
    Graphics_D3D9_ApplyDrawMode(Graphics_D3D9_TileTexture(tile.Tile), alphaChannel, alphaTest);
}

// Two triangles of corners in Z order (top-left, top-right, bottom-left, bottom-right).
void AppendQuad(const CORNER (&c)[4], D3DCOLOR colour)
{
    static const int Order[6] = {0, 1, 2, 3, 2, 1};
    auto* out = static_cast<D3D9_VERTEX_2D_TEX*>(Graphics_D3D9_Batch_Reserve(D3D9_FVF_2D_TEX, D3DPT_TRIANGLELIST, 6));
    if (out == nullptr) return;
    float z = GraphicsDrawState.Draw2DDepth;
    for (int i = 0; i < 6; i++) {
        const CORNER& k = c[Order[i]];
        out[i] = D3D9_VERTEX_2D_TEX{k.x + EdgeOffset, k.y + EdgeOffset, z, 1.0f, colour, k.u, k.v};
    }
    Graphics_D3D9_Batch_Advance(6);
}

bool ValidGraph(const GRAPH_HANDLE* graph)
{
    return graph != nullptr && graph->SharedImage != nullptr && graph->DrawInfoCount > 0;
}

// Every tile placed by graph space scaled by (sx, sy) and moved by (fx, fy).
int DrawScaled(float fx, float fy, float sx, float sy, const GRAPH_HANDLE* graph, int transparent)
{
    D3DCOLOR colour = Graphics_D3D9_GetDiffuseColor();
    for (int i = 0; i < graph->DrawInfoCount; i++) {
        const GRAPH_DRAW_INFO& t = graph->DrawInfo[i];
        BeginTile(graph, t, transparent);
        const GRAPH_DRAW_VERTEX& tl = t.Vertex[0];
        float gx[2] = {tl.x, t.Vertex[1].x};
        float gy[2] = {tl.y, t.Vertex[2].y};
        float u[2] = {tl.u, t.Vertex[1].u};
        float v[2] = {tl.v, t.Vertex[2].v};
        CORNER c[4];
        for (int k = 0; k < 4; k++) {
            int h = k & 1;
            int w = k >> 1;
            c[k] = CORNER{gx[h] * sx + fx, gy[w] * sy + fy, u[h], v[w]};
        }
        AppendQuad(c, colour);
    }
    return 0;
}

// Every tile mapped bilinearly onto the quadrangle of corners in Z order.
int DrawOntoQuad(const float (&x)[4], const float (&y)[4], const GRAPH_HANDLE* graph, int transparent, int flipU,
                 int flipV)
{
    D3DCOLOR colour = Graphics_D3D9_GetDiffuseColor();
    double W = graph->WidthF;
    double H = graph->HeightF;
    for (int i = 0; i < graph->DrawInfoCount; i++) {
        const GRAPH_DRAW_INFO& t = graph->DrawInfo[i];
        BeginTile(graph, t, transparent);
        CORNER c[4];
        for (int k = 0; k < 4; k++) {
            double s = t.Vertex[k].x / W;
            double r = t.Vertex[k].y / H;
            if (flipU) s = 1.0 - s;
            if (flipV) r = 1.0 - r;
            double lx = x[0] + (x[2] - x[0]) * r;
            double ly = y[0] + (y[2] - y[0]) * r;
            double rx = x[1] + (x[3] - x[1]) * r;
            double ry = y[1] + (y[3] - y[1]) * r;
            c[k] = CORNER{static_cast<float>(lx + (rx - lx) * s), static_cast<float>(ly + (ry - ly) * s), t.Vertex[k].u,
                          t.Vertex[k].v};
        }
        AppendQuad(c, colour);
    }
    return 0;
}

int DrawGraphBody(int x, int y, float fx, float fy, GRAPH_HANDLE* graph, GRAPH_HANDLE*, int transparent, int intPos)
{
    if (NoDevice() || !ValidGraph(graph)) return -1;
    float px = intPos ? static_cast<float>(x) : fx;
    float py = intPos ? static_cast<float>(y) : fy;
    return DrawScaled(px, py, 1.0f, 1.0f, graph, transparent);
}

int DrawGraphStretchedBody(int x1, int y1, int x2, int y2, float fx1, float fy1, float fx2, float fy2,
                           GRAPH_HANDLE* graph, GRAPH_HANDLE*, int transparent, int intPos)
{
    if (NoDevice() || !ValidGraph(graph) || x1 == x2 || y1 == y2) return -1;
    float l = intPos ? static_cast<float>(x1) : fx1;
    float t = intPos ? static_cast<float>(y1) : fy1;
    float r = intPos ? static_cast<float>(x2) : fx2;
    float b = intPos ? static_cast<float>(y2) : fy2;
    return DrawScaled(l, t, (r - l) / graph->WidthF, (b - t) / graph->HeightF, graph, transparent);
}

int DrawGraphQuadFBody(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                       GRAPH_HANDLE* graph, GRAPH_HANDLE*, int transparent, unsigned char)
{
    if (NoDevice() || !ValidGraph(graph)) return -1;
    const float x[4] = {x1, x2, x4, x3};
    const float y[4] = {y1, y2, y4, y3};
    return DrawOntoQuad(x, y, graph, transparent, 0, 0);
}

int DrawGraphQuadBody(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, GRAPH_HANDLE* graph,
                      GRAPH_HANDLE* blend, int transparent, unsigned char extra)
{
    return DrawGraphQuadFBody(static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2),
                              static_cast<float>(y2), static_cast<float>(x3), static_cast<float>(y3),
                              static_cast<float>(x4), static_cast<float>(y4), graph, blend, transparent, extra);
}

// The graph's centre at (cx, cy), scaled and turned by the angle (radians, clockwise on screen).
int DrawRotated(float cx, float cy, float scale, float angle, const GRAPH_HANDLE* graph, int transparent, int reverseX,
                int reverseY)
{
    float hw = graph->WidthF * 0.5f * scale;
    float hh = graph->HeightF * 0.5f * scale;
    float s = std::sin(angle);
    float c = std::cos(angle);
    const float ox[4] = {-hw, hw, -hw, hw};
    const float oy[4] = {-hh, -hh, hh, hh};
    float x[4];
    float y[4];
    for (int k = 0; k < 4; k++) {
        x[k] = cx + ox[k] * c - oy[k] * s;
        y[k] = cy + ox[k] * s + oy[k] * c;
    }
    return DrawOntoQuad(x, y, graph, transparent, reverseX, reverseY);
}

int DrawGraphRotatedBody(int x, int y, float fx, float fy, double scale, double angle, GRAPH_HANDLE* graph,
                         GRAPH_HANDLE*, int transparent, int reverseX, int reverseY, int intPos)
{
    if (NoDevice() || !ValidGraph(graph) || scale == 0.0) return -1;
    float cx = intPos ? static_cast<float>(x) : fx;
    float cy = intPos ? static_cast<float>(y) : fy;
    return DrawRotated(cx, cy, static_cast<float>(scale), static_cast<float>(angle), graph, transparent, reverseX,
                       reverseY);
}

int DrawGraphRotatedFBody(int, int, float fx, float fy, float scale, float angle, GRAPH_HANDLE* graph, GRAPH_HANDLE*,
                          int transparent, int reverseX, int reverseY, int)
{
    if (NoDevice() || !ValidGraph(graph) || scale == 0.0f) return -1;
    return DrawRotated(fx, fy, scale, angle, graph, transparent, reverseX, reverseY);
}

// Textured lists of one-tile graphs: each element's vertices copied as given (the callers place them on
// this back-end's pixel centres), quads as the triangles 0, 1, 2 and 3, 2, 1, in the draw colour.
template <int PER_ELEMENT>
int DrawList(int elements, const GRAPH_LIST_VERTEX* vertices, const GRAPH_HANDLE* graph, int transparent)
{
    static const int Order[2][6] = {{0, 1, 2}, {0, 1, 2, 3, 2, 1}};
    const int* order = Order[PER_ELEMENT == 4 ? 1 : 0];
    const int emitted = PER_ELEMENT == 4 ? 6 : 3;
    if (NoDevice() || !ValidGraph(graph) || graph->DrawInfoCount != 1) return -1;
    BeginTile(graph, graph->DrawInfo[0], transparent);
    D3DCOLOR colour = Graphics_D3D9_GetDiffuseColor();
    float z = GraphicsDrawState.Draw2DDepth;
    for (int e = 0; e < elements; e++) {
        auto* out = static_cast<D3D9_VERTEX_2D_TEX*>(
            Graphics_D3D9_Batch_Reserve(D3D9_FVF_2D_TEX, D3DPT_TRIANGLELIST, emitted));
        if (out == nullptr) return -1;
        const GRAPH_LIST_VERTEX* in = vertices + static_cast<size_t>(e) * PER_ELEMENT;
        for (int i = 0; i < emitted; i++) {
            const GRAPH_LIST_VERTEX& k = in[order[i]];
            out[i] = D3D9_VERTEX_2D_TEX{k.X, k.Y, z, 1.0f, colour, k.U, k.V};
        }
        Graphics_D3D9_Batch_Advance(emitted);
    }
    return 0;
}

int DrawQuadList2DBody(const GRAPH_QUAD_LIST* list, GRAPH_HANDLE* graph, GRAPH_HANDLE*)
{
    return DrawList<4>(list->QuadCount, list->Vertices, graph, list->TransparencyFlag);
}

int DrawTriangleList2DBody(const GRAPH_TRIANGLE_LIST* list, GRAPH_HANDLE* graph, GRAPH_HANDLE*)
{
    return DrawList<3>(list->TriangleCount, list->Vertices, graph, list->TransparencyFlag);
}

} // namespace

void Graphics_D3D9_FillGraphDrawBodies(GRAPHICS_BACKEND_BODIES* b)
{
    b->DrawQuadList2D = DrawQuadList2DBody;
    b->DrawTriangleList2D = DrawTriangleList2DBody;
    b->DrawGraph = DrawGraphBody;
    b->DrawGraphStretched = DrawGraphStretchedBody;
    b->DrawGraphQuad = DrawGraphQuadBody;
    b->DrawGraphQuadF = DrawGraphQuadFBody;
    b->DrawGraphRotated = DrawGraphRotatedBody;
    b->DrawGraphRotatedF = DrawGraphRotatedFBody;
}

} // namespace Harvo
