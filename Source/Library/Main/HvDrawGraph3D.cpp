// Graphs standing in the 3D scene, always facing the camera: the projected
// sprites (corners laid in the camera plane, projected on the CPU, drawn as
// two pre-transformed triangles with the 3D depth settings), the billboards
// the back-end builds, and the billboard of the application's shaders.
// Calls: HvDrawVertexArray, HvGraphics3DDraw, HvGraphicsDraw2D,
// HvGraphicsDrawGraph, HvGraphicsGraph, HvGraphicsMovie, HvGraphicsShadowMap,
// HvGraphicsSoft, HvGraphicsState, HvMask, HvMath, Windows/HvGraphicsWin; reads
// the records of HvGraphics, HvGraphicsTransform, HvSystem.
#include "HvDrawPrimitive.h"

#include "HvGraphicsPlatform.h"
#include "HvGraphicsShader.h"
#include "HvMath.h"
#include "HvUseCLib.h"
#include "Public/HarvoPrimitive.h"
#include "Public/HarvoShader.h"

#include <cstring>

namespace Harvo {

namespace {

const int CORNERS = 4;
const int QUAD_VERTICES = 6;
// Top-left, top-right, bottom-left, bottom-right, bottom-left, top-right.
const int QUAD_ORDER[QUAD_VERTICES] = {0, 1, 2, 3, 2, 1};
const float BOUNDS_START = 100000000.0f;

struct PLANE_POINT {
    float x, y;
};

COLOR_BGRA8 VertexColor()
{
    uint32_t packed = Graphics_GetDrawDiffuseColor();
    return COLOR_BGRA8{static_cast<uint8_t>(packed), static_cast<uint8_t>(packed >> 8),
                       static_cast<uint8_t>(packed >> 16), static_cast<uint8_t>(packed >> 24)};
}

void Turn(PLANE_POINT* corners, double angle)
{
    float s, c;
    Math_SinCos(static_cast<float>(angle), &s, &c);
    for (int i = 0; i < CORNERS; i++) {
        PLANE_POINT p = corners[i];
        corners[i] = PLANE_POINT{p.x * c - p.y * s, p.x * s + p.y * c};
    }
}

// The plane point placed in the world around the position by the billboard axes.
VEC3 InWorld(PLANE_POINT p, VEC3 position)
{
    VEC3 v = {p.x, p.y, 0.0f};
    Graphics_RotateByBillboardMatrix(&v, position);
    return v;
}

// A point of the graph (fractions s of its width and t of its height from the top-left) inside the
// sprite whose graph corners lie at c: the sprite is a parallelogram, so this is exact.
PLANE_POINT AtGraphPoint(const PLANE_POINT* c, float s, float t)
{
    float topX = c[0].x + (c[1].x - c[0].x) * s, topY = c[0].y + (c[1].y - c[0].y) * s;
    float bottomX = c[2].x + (c[3].x - c[2].x) * s, bottomY = c[2].y + (c[3].y - c[2].y) * s;
    return PLANE_POINT{topX + (bottomX - topX) * t, topY + (bottomY - topY) * t};
}

// The plane point projected to a screen vertex; false behind the camera or on its plane, where the
// division would mirror the point.
bool ToScreen(PLANE_POINT p, VEC3 position, COLOR_BGRA8 color, VERTEX_2D_COLOR_UV* out)
{
    VEC3 world = InWorld(p, position), projected;
    float one = 1.0f, w = 0.0f;
    Vec3TransformWOut(&projected, &w, &world, &one, &TransformState.Composed);
    if (!(w > 0.0f)) return false;
    float rhw = 1.0f / w;
    *out = VERTEX_2D_COLOR_UV{projected.x * rhw, projected.y * rhw, projected.z * rhw, rhw, color, 0.0f, 0.0f};
    return true;
}

// The four corners (top-left, top-right, bottom-left, bottom-right of the graph) given by
// corners(graph, out) around the position, projected and drawn as two screen triangles per texture
// tile, each tile at its own part of the sprite. Nothing is drawn when a corner is behind the camera.
template <typename CORNERS_OF>
int DrawProjected(float x, float y, float z, int graphHandle, int transparent, CORNERS_OF cornersOf)
{
    GRAPHICS_DRAW_STATE& d = GraphicsDrawState;
    if (d.DrawAreaEmpty) return 0;
    Graphics_WaitWhileInactive();
    GRAPH_HANDLE* graph = Graphics_GetGraphRecord(graphHandle, 0);
    if (graph == nullptr) return -1;
    if (!Graphics_HardwarePathUsable()) return Graphics_SoftRefuse(SOFT_REFUSAL_3D);
    Graphics_RefreshGraphMovie(graph);
    if (!d.Projection2DApplied) Graphics_BeginDraw2D();
    PLANE_POINT corners[CORNERS];
    cornersOf(*graph, corners);
    const VEC3 position = {x, y, z};
    const COLOR_BGRA8 color = VertexColor();
    float minX = BOUNDS_START, minY = BOUNDS_START, maxX = -BOUNDS_START, maxY = -BOUNDS_START;
    for (int i = 0; i < CORNERS; i++) {
        VERTEX_2D_COLOR_UV screen;
        if (!ToScreen(corners[i], position, color, &screen)) return 0;
        minX = screen.X - 1 < minX ? screen.X - 1 : minX;
        maxX = screen.X + 1 > maxX ? screen.X + 1 : maxX;
        minY = screen.Y - 1 < minY ? screen.Y - 1 : minY;
        maxY = screen.Y + 1 > maxY ? screen.Y + 1 : maxY;
    }
    auto area = [&] {
        // Saturating: a corner just in front of the camera projects far outside the int range.
        RECT r = {Math_FloatToInt(minX), Math_FloatToInt(minY), Math_FloatToInt(maxX), Math_FloatToInt(maxY)};
        Graphics_ClampToDrawArea(&r);
        return r;
    };
    // Placeholder texture coordinates by corner: the back-end writes each tile's own into its six vertices.
    auto drawTiles = [&] {
        int result = 0;
        for (int tile = 0; tile < graph->DrawInfoCount && result == 0; tile++) {
            const GRAPH_DRAW_VERTEX* v = graph->DrawInfo[tile].Vertex;
            VERTEX_2D_COLOR_UV screen[CORNERS];
            for (int k = 0; k < CORNERS; k++) {
                ToScreen(AtGraphPoint(corners, v[k].x / graph->WidthF, v[k].y / graph->HeightF), position, color,
                         &screen[k]);
                screen[k].U = static_cast<float>(k & 1);
                screen[k].V = static_cast<float>(k >> 1);
            }
            VERTEX2D vertices[QUAD_VERTICES];
            for (int i = 0; i < QUAD_VERTICES; i++) {
                static_cast<VERTEX_2D_COLOR_UV&>(vertices[i]) = screen[QUAD_ORDER[i]];
            }
            result = Graphics_Platform_DrawVertexArray2D(vertices, QUAD_VERTICES, PRIMITIVE_TRIANGLE_LIST, graph,
                                                         transparent, 1, 1, 0, 0, tile, 0);
        }
        return result;
    };
    bool emulate = Graphics_NeedsBlendEmulation(Graphics_GraphInDeviceTextures(graph));
    return Graphics_DrawInBracket(emulate, area, drawTiles);
}

// Corners from half extents: (-hw, hh), (hw, hh), (-hw, -hh), (hw, -hh).
void CentredCorners(float hw, float hh, PLANE_POINT* out)
{
    out[0] = PLANE_POINT{-hw, hh};
    out[1] = PLANE_POINT{hw, hh};
    out[2] = PLANE_POINT{-hw, -hh};
    out[3] = PLANE_POINT{hw, -hh};
}

// The billboards' frame around dispatch(graph, blend): 0 without device textures, -1 on the software
// renderer.
template <typename DISPATCH>
int DrawBillboard(int graphHandle, DISPATCH dispatch)
{
    if (!SystemFlags.Started) return -1;
    GRAPHICS_DRAW_STATE& d = GraphicsDrawState;
    if (d.DrawAreaEmpty) return 0;
    Graphics_WaitWhileInactive();
    GRAPH_HANDLE* graph = Graphics_GetGraphRecord(graphHandle, 0);
    if (graph == nullptr) return -1;
    if (!Graphics_HardwarePathUsable()) return Graphics_SoftRefuse(SOFT_REFUSAL_3D);
    GRAPH_HANDLE* blend = nullptr;
    if (d.BlendGraph > 0) {
        blend = Graphics_GetGraphRecord(d.BlendGraph, 0);
        if (Graphics_CheckBlendGraphSize(graph) != 0) return -1;
        if (!d.Projection2DApplied) Graphics_BeginDraw2D();
    } else if (!TransformState.Matrices3DApplied) {
        Graphics_BeginDraw3D(0);
    }
    Graphics_RefreshGraphMovie(graph);
    bool device = Graphics_GraphInDeviceTextures(graph);
    return Graphics_DrawInDrawAreaBracket(Graphics_NeedsBlendEmulation(device),
                                          [&] { return device ? dispatch(graph, blend) : 0; });
}

} // namespace

int RenderGraphIn3D(float x, float y, float z, int graph, int transparent)
{
    return DrawProjected(x, y, z, graph, transparent, [](const GRAPH_HANDLE& g, PLANE_POINT* out) {
        CentredCorners(g.WidthF * 0.5f, g.HeightF * 0.5f, out);
    });
}

int RenderGraphIn3DScaled(float x, float y, float z, double scaleX, double scaleY, int graph, int transparent)
{
    return DrawProjected(x, y, z, graph, transparent, [&](const GRAPH_HANDLE& g, PLANE_POINT* out) {
        CentredCorners(g.WidthF * static_cast<float>(scaleX) * 0.5f, g.HeightF * static_cast<float>(scaleY) * 0.5f,
                       out);
    });
}

int RenderGraphIn3DRotated(float x, float y, float z, double scale, double angle, int graph, int transparent,
                           int flipX, int flipY)
{
    return DrawProjected(x, y, z, graph, transparent, [&](const GRAPH_HANDLE& g, PLANE_POINT* out) {
        float mx = flipX == 1 ? -1.0f : 1.0f, my = flipY == 1 ? -1.0f : 1.0f, s = static_cast<float>(scale);
        CentredCorners(g.WidthF * 0.5f * mx * s, g.HeightF * 0.5f * my * s, out);
        Turn(out, angle);
    });
}

int RenderGraphIn3DPivoted(float x, float y, float z, float pivotX, float pivotY, double scaleX, double scaleY,
                           double angle, int graph, int transparent, int flipX, int flipY)
{
    return DrawProjected(x, y, z, graph, transparent, [&](const GRAPH_HANDLE& g, PLANE_POINT* out) {
        float sx = static_cast<float>(scaleX), sy = static_cast<float>(scaleY);
        float left = -pivotX * sx, right = (g.WidthF - pivotX) * sx;
        float top = (g.HeightF - pivotY) * sy, bottom = -pivotY * sy;
        // The flips exchange the corners, so the mirrored picture fills the same box.
        if (flipX) {
            float t = left;
            left = right;
            right = t;
        }
        if (flipY) {
            float t = top;
            top = bottom;
            bottom = t;
        }
        out[0] = PLANE_POINT{left, top};
        out[1] = PLANE_POINT{right, top};
        out[2] = PLANE_POINT{left, bottom};
        out[3] = PLANE_POINT{right, bottom};
        Turn(out, angle);
    });
}

int RenderGraphBillboard(VEC3 position, float cx, float cy, float size, float angle, int graph, int transparent,
                         int flipX, int flipY)
{
    return DrawBillboard(graph, [&](GRAPH_HANDLE* g, GRAPH_HANDLE* blend) {
        return Graphics_Platform_DrawBillboard3D(&position, cx, cy, size, angle, g, blend, transparent, flipX,
                                                 flipY, 1, nullptr);
    });
}

int RenderGraphBillboardQuad(VEC3 position, float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                             float y4, int graph, int transparent)
{
    return DrawBillboard(graph, [&](GRAPH_HANDLE* g, GRAPH_HANDLE* blend) {
        return Graphics_Platform_DrawBillboardQuad3D(&position, x1, y1, x2, y2, x3, y3, x4, y4, g, blend,
                                                     transparent, 1, nullptr);
    });
}

int RenderGraphBillboardShader(VEC3 position, float cx, float cy, float size, float angle, int graph,
                               int transparent, int flipX, int flipY)
{
    (void)transparent;
    if (!SystemFlags.Started) return -1;
    if (GraphicsDrawState.DrawAreaEmpty) return 0;
    BindShaderTexture(0, graph);
    Graphics_WaitWhileInactive();
    GRAPH_HANDLE* g = Graphics_GetGraphRecord(graph, 0);
    if (g == nullptr) return -1;
    Graphics_RefreshGraphMovie(g);
    if (Graphics_Platform_IsDeviceCreated() == 0 || g->DrawInfoCount <= 0) return -1;
    const GRAPH_DRAW_INFO& tile = g->DrawInfo[0];
    const float fw = g->WidthF, fh = g->HeightF;
    const float height = size * fh / fw;
    auto planeX = [&](float edge) { return (edge - cx * fw) * size / fw; };
    auto planeY = [&](float edge) { return (fh - cy * fh - edge) * height / fh; };
    float left = planeX(tile.Vertex[0].x), right = planeX(tile.Vertex[1].x);
    float top = planeY(tile.Vertex[0].y), bottom = planeY(tile.Vertex[2].y);
    PLANE_POINT corners[CORNERS] = {{left, top}, {right, top}, {left, bottom}, {right, bottom}};
    if (angle != 0.0f) Turn(corners, angle);
    float u[2] = {tile.Vertex[0].u, tile.Vertex[1].u}, v[2] = {tile.Vertex[0].v, tile.Vertex[2].v};
    if (flipX) u[0] = tile.Vertex[1].u, u[1] = tile.Vertex[0].u;
    if (flipY) v[0] = tile.Vertex[2].v, v[1] = tile.Vertex[0].v;
    const COLOR_BGRA8 color = VertexColor();
    SHADER_VERTEX_3D vertices[QUAD_VERTICES];
    std::memset(static_cast<void*>(vertices), 0, sizeof vertices);
    for (int i = 0; i < QUAD_VERTICES; i++) {
        int corner = QUAD_ORDER[i];
        vertices[i].Position = InWorld(corners[corner], position);
        vertices[i].Diffuse = color;
        vertices[i].U = u[corner & 1];
        vertices[i].V = v[corner >> 1];
    }
    RenderPrimitives3DShader(vertices, QUAD_VERTICES, PRIMITIVE_TRIANGLE_LIST);
    return 0;
}

} // namespace Harvo
