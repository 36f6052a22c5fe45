// Drawing the application's vertex arrays: 2D and 3D vertices, plain or with
// 16-bit or 32-bit indices, with a graph or untextured (graph -5) through the
// library's shading, the compact 2D form, and the same with the application's
// own shaders; each with its triangle-list form. Owns the vertex work buffer
// the colour adjustment (draw bright, blend parameter) writes its copies into;
// the application's arrays are only read.
// Calls: HvGraphicsDraw2D, HvGraphicsDrawGraph, HvGraphicsGraph,
// HvGraphicsMovie, HvGraphicsSoft, HvGraphicsState, HvMask, HvMemImg,
// HvMemImgTriangle3D, Windows/HvGraphicsWin; reads the records of HvGraphics,
// HvGraphicsTransform.
#include "HvDrawPrimitive.h"

#include "HvGraphicsPlatform.h"
#include "HvGraphicsShader.h"
#include "HvMemory.h"
#include "HvUseCLib.h"
#include "Public/HarvoPrimitive.h"

#include <climits>
#include <type_traits>

namespace Harvo {

namespace {

const int TRIANGLE_LIST = PRIMITIVE_TRIANGLE_LIST;
const int NO_TEXTURE = -5;
const uint32_t WHITE = 0x00FFFFFF;
const float BOUNDS_START = 1e8f;

// The vertex work buffer: grows to the largest adjusted array, freed at graphics shut-down.
struct VERTEX_WORK_BUFFER {
    void* Block;
    size_t Capacity;
};

VERTEX_WORK_BUFFER VertexWorkBuffer;

// The vertices or indices of a triangle list; -1 (refused by every form) for a count out of range.
int ListCount(int triangleCount)
{
    return triangleCount < 0 || triangleCount > INT_MAX / 3 ? -1 : triangleCount * 3;
}

// The vertices or indices of the whole primitives among count: what is left over is not drawn, as a
// device draws no primitive it has too few vertices for (and a strip of fewer than one primitive is
// handed on as none, not as a negative primitive count). -1 for a negative count or a type outside 1-6.
int WholePrimitiveCount(int type, int count)
{
    if (count < 0) return -1;
    switch (type) {
    case PRIMITIVE_POINT_LIST: return count;
    case PRIMITIVE_LINE_LIST: return count - count % 2;
    case PRIMITIVE_LINE_STRIP: return count >= 2 ? count : 0;
    case PRIMITIVE_TRIANGLE_LIST: return count - count % 3;
    case PRIMITIVE_TRIANGLE_STRIP:
    case PRIMITIVE_TRIANGLE_FAN: return count >= 3 ? count : 0;
    default: return -1;
    }
}

// The vertices drawn from the array, or -1 when it cannot be drawn.
int DrawnVertexCount(const void* vertices, int vertexCount, int type)
{
    int count = WholePrimitiveCount(type, vertexCount);
    return count > 0 && vertices == nullptr ? -1 : count;
}

// The indices drawn from the array, or -1 when it cannot be drawn.
template <typename INDEX>
int DrawnIndexCount(const void* vertices, int vertexCount, const INDEX* indices, int indexCount, int type)
{
    int count = WholePrimitiveCount(type, indexCount);
    if (vertexCount < 0 || count < 0) return -1;
    if (count > 0 && indices == nullptr) return -1;
    return vertices != nullptr || vertexCount == 0 ? count : -1;
}

// The colours are rewritten when the draw bright is not white or a blend with a parameter below 255 is set.
bool ColourAdjustmentNeeded()
{
    const GRAPHICS_DRAW_STATE& d = GraphicsDrawState;
    return (d.Bright & WHITE) != WHITE || (d.BlendMode != DRAW_BLEND_NONE && d.BlendParam != 255);
}

uint8_t Product(uint32_t a, uint8_t b)
{
    return static_cast<uint8_t>(a * b / 255);
}

COLOR_BGRA8 Adjusted(COLOR_BGRA8 c)
{
    const GRAPHICS_DRAW_STATE& d = GraphicsDrawState;
    uint32_t bright = d.Bright;
    uint8_t alpha = d.BlendMode != DRAW_BLEND_NONE ? Product(static_cast<uint32_t>(d.BlendParam), c.A) : c.A;
    return COLOR_BGRA8{Product(bright & 0xFF, c.B), Product((bright >> 8) & 0xFF, c.G),
                       Product((bright >> 16) & 0xFF, c.R), alpha};
}

void AdjustVertex(VERTEX_2D_COLOR_UV& v)
{
    v.Color = Adjusted(v.Color);
}

void AdjustVertex(VERTEX_3D_COLOR_UV& v)
{
    v.Color = Adjusted(v.Color);
}

void AdjustVertex(VERTEX_3D_NORMAL& v)
{
    v.Diffuse = Adjusted(v.Diffuse);
    v.Specular = Adjusted(v.Specular);
}

// The work buffer holding at least bytes; null (and empty) when it cannot grow.
void* ReserveWorkBuffer(size_t bytes)
{
    VERTEX_WORK_BUFFER& w = VertexWorkBuffer;
    if (bytes <= w.Capacity && w.Block != nullptr) return w.Block;
    Memory_Free(w.Block);
    w.Block = Memory_Alloc(bytes, HV_HERE);
    w.Capacity = w.Block != nullptr ? bytes : 0;
    return w.Block;
}

// The array handed to the back-end: the application's own, or its colour-adjusted copy; null when
// the copy cannot be made.
template <typename VERTEX>
const VERTEX* HandedVertices(const VERTEX* vertices, int count)
{
    if (!ColourAdjustmentNeeded() || count == 0) return vertices;
    VERTEX* copy = static_cast<VERTEX*>(ReserveWorkBuffer(sizeof(VERTEX) * static_cast<size_t>(count)));
    if (copy == nullptr) return nullptr;
    for (int i = 0; i < count; i++) {
        copy[i] = vertices[i];
        AdjustVertex(copy[i]);
    }
    return copy;
}

// The software branch of the 2D forms: each triangle of the array (index(k) gives its k-th vertex) drawn
// with its vertex colours into the software draw target; triangles with an index outside the array are
// not drawn. 0, or -1 for points and lines and in a blend mode the software drawers do not have.
template <typename INDEX_AT>
int SoftDrawTriangles2D(const VERTEX_2D_COLOR_UV* vertices, int vertexCount, int count, int type, INDEX_AT index,
                        const GRAPH_HANDLE* g, int transparent)
{
    bool triangleType = type == PRIMITIVE_TRIANGLE_LIST || type == PRIMITIVE_TRIANGLE_STRIP ||
                        type == PRIMITIVE_TRIANGLE_FAN;
    if (!triangleType) return Graphics_SoftRefuse(SOFT_REFUSAL_POINTS_LINES);
    if (Graphics_SoftCheckBlendMode() < 0) return -1;
    MEMIMG* target = GraphicsState.SoftDrawTarget;
    if (target == nullptr || !MemImg_IsValid(target)) return 0;
    // Texture coordinates span the whole image that holds the graph, as they span a device texture.
    const MEMIMG* texture = g != nullptr && g->SharedImage != nullptr ? &g->SharedImage->SoftwareImage : nullptr;
    if (g != nullptr && (texture == nullptr || !MemImg_IsValid(texture))) return 0;
    int triangles = type == PRIMITIVE_TRIANGLE_LIST ? count / 3 : count >= 3 ? count - 2 : 0;
    for (int t = 0; t < triangles; t++) {
        int k[3] = {t, t + 1, t + 2};
        if (type == PRIMITIVE_TRIANGLE_LIST) k[0] = 3 * t, k[1] = 3 * t + 1, k[2] = 3 * t + 2;
        if (type == PRIMITIVE_TRIANGLE_FAN) k[0] = 0;
        VERTEX_2D_COLOR_UV triangle[3];
        bool inside = true;
        for (int j = 0; j < 3; j++) {
            int64_t i = index(k[j]);
            inside = inside && i >= 0 && i < vertexCount;
            if (inside) triangle[j] = vertices[i];
        }
        if (inside) MemImg_DrawTriangle3D(target, nullptr, texture, triangle, transparent, nullptr, 0, 0, 1, 0);
    }
    return 0;
}

int SoftDrawTriangles2D(const VERTEX_2D_COLOR_UV* vertices, int vertexCount, int type, const GRAPH_HANDLE* g,
                        int transparent)
{
    return SoftDrawTriangles2D(vertices, vertexCount, vertexCount, type, [](int k) { return int64_t{k}; }, g,
                               transparent);
}

// No software branch: the forms whose vertices are not 2D are refused there.
struct NO_SOFT_PATH {
    template <typename VERTEX>
    int operator()(const VERTEX*, GRAPH_HANDLE*) const
    {
        return Graphics_SoftRefuse(SOFT_REFUSAL_3D);
    }
};

// The graph forms' frame: pause, graph, prologue, colour adjustment, then dispatch(vertices, graph
// record) between the mask and emulation passes over the draw area, or soft(vertices, graph record)
// without a hardware back-end. 0 without the draw flag, and when drawn (the vertices or indices of whole
// primitives) is 0: the graph is still checked.
template <typename VERTEX, typename DISPATCH, typename SOFT = NO_SOFT_PATH>
int DrawGraphForm(bool is3D, const VERTEX* vertices, int vertexCount, int drawn, int graph, DISPATCH dispatch,
                  SOFT soft = SOFT{})
{
    Graphics_WaitWhileInactive();
    GRAPH_HANDLE* record = nullptr;
    int draw = Graphics_ResolveDrawGraph(graph, &record, true);
    if (draw < 0) return -1;
    if (drawn == 0) return 0;
    bool hardware = Graphics_HardwarePathUsable();
    if (is3D && hardware && !TransformState.Matrices3DApplied) Graphics_BeginDraw3D(0);
    const VERTEX* handed = HandedVertices(vertices, vertexCount);
    if (handed == nullptr) return -1;
    if (!is3D && hardware && !GraphicsDrawState.Projection2DApplied) Graphics_BeginDraw2D();
    if (!hardware) return soft(handed, record);
    if (!draw) return 0;
    return Graphics_DrawInDrawAreaBracket(Graphics_NeedsBlendEmulation(true),
                                          [&] { return dispatch(handed, record); });
}

// The back-end's records are the application's, read only.
VERTEX2D* BackEnd(const VERTEX_2D_COLOR_UV* v)
{
    return static_cast<VERTEX2D*>(const_cast<VERTEX_2D_COLOR_UV*>(v));
}

VERTEX_3D* BackEnd(const VERTEX_3D_COLOR_UV* v)
{
    return static_cast<VERTEX_3D*>(const_cast<VERTEX_3D_COLOR_UV*>(v));
}

VERTEX3D* BackEnd(const VERTEX_3D_NORMAL* v)
{
    return static_cast<VERTEX3D*>(const_cast<VERTEX_3D_NORMAL*>(v));
}

// The indexed graph forms of one vertex record, both index widths.
template <typename VERTEX>
struct INDEXED_DISPATCH;

template <>
struct INDEXED_DISPATCH<VERTEX_2D_COLOR_UV> {
    static int Draw(const VERTEX_2D_COLOR_UV* v, int count, const uint16_t* i, int indexCount, int type,
                    GRAPH_HANDLE* g, int trans)
    {
        return Graphics_Platform_DrawIndexedPrimitive2D(BackEnd(v), count, i, indexCount, type, g, trans);
    }
    static int Draw(const VERTEX_2D_COLOR_UV* v, int count, const uint32_t* i, int indexCount, int type,
                    GRAPH_HANDLE* g, int trans)
    {
        return Graphics_Platform_DrawIndexed32Primitive2D(BackEnd(v), count, i, indexCount, type, g, trans);
    }
};

template <>
struct INDEXED_DISPATCH<VERTEX_3D_COLOR_UV> {
    static int Draw(const VERTEX_3D_COLOR_UV* v, int count, const uint16_t* i, int indexCount, int type,
                    GRAPH_HANDLE* g, int trans)
    {
        return Graphics_Platform_DrawIndexedPrimitive3DSimple(BackEnd(v), count, i, indexCount, type, g, trans);
    }
    static int Draw(const VERTEX_3D_COLOR_UV* v, int count, const uint32_t* i, int indexCount, int type,
                    GRAPH_HANDLE* g, int trans)
    {
        return Graphics_Platform_DrawIndexed32Primitive3DSimple(BackEnd(v), count, i, indexCount, type, g, trans);
    }
};

template <>
struct INDEXED_DISPATCH<VERTEX_3D_NORMAL> {
    static int Draw(const VERTEX_3D_NORMAL* v, int count, const uint16_t* i, int indexCount, int type,
                    GRAPH_HANDLE* g, int trans)
    {
        return Graphics_Platform_DrawIndexedPrimitive3D(BackEnd(v), count, i, indexCount, type, g, trans);
    }
    static int Draw(const VERTEX_3D_NORMAL* v, int count, const uint32_t* i, int indexCount, int type,
                    GRAPH_HANDLE* g, int trans)
    {
        return Graphics_Platform_DrawIndexed32Primitive3D(BackEnd(v), count, i, indexCount, type, g, trans);
    }
};

template <typename VERTEX, typename INDEX>
int DrawIndexed(const VERTEX* vertices, int vertexCount, const INDEX* indices, int givenIndexCount, int type,
                int graph, int transparent)
{
    const int indexCount = DrawnIndexCount(vertices, vertexCount, indices, givenIndexCount, type);
    if (indexCount < 0) return -1;
    auto dispatch = [&](const VERTEX* handed, GRAPH_HANDLE* record) {
        return INDEXED_DISPATCH<VERTEX>::Draw(handed, vertexCount, indices, indexCount, type, record, transparent);
    };
    if constexpr (std::is_same<VERTEX, VERTEX_2D_COLOR_UV>::value) {
        auto soft = [&](const VERTEX* handed, GRAPH_HANDLE* record) {
            return SoftDrawTriangles2D(handed, vertexCount, indexCount, type,
                                       [&](int k) { return static_cast<int64_t>(indices[k]); }, record, transparent);
        };
        return DrawGraphForm(false, vertices, vertexCount, indexCount, graph, dispatch, soft);
    } else {
        return DrawGraphForm(true, vertices, vertexCount, indexCount, graph, dispatch);
    }
}

// The compact form's texture mapping onto the graph's place in its texture (in the software image the
// graph shares, on the software renderer); false when the coordinates are used as they are.
bool GraphMapping(const GRAPH_HANDLE* g, float* su, float* ou, float* sv, float* ov)
{
    if (g != nullptr && !Graphics_GraphInDeviceTextures(g) && g->SharedImage != nullptr) {
        const MEMIMG& image = g->SharedImage->SoftwareImage;
        if (!MemImg_IsValid(&image) || (g->Width == image.Width && g->Height == image.Height)) return false;
        float w = static_cast<float>(image.Width), h = static_cast<float>(image.Height);
        *su = g->WidthF / w;
        *ou = g->UsePosXF / w;
        *sv = g->HeightF / h;
        *ov = g->UsePosYF / h;
        return true;
    }
    if (g == nullptr || !Graphics_GraphInDeviceTextures(g) || g->DrawInfoCount <= 0) return false;
    const GRAPH_TEXTURE_TILE* tile = g->DrawInfo[0].Tile;
    if (g->DrawInfoCount == 1 && g->Width == tile->TextureWidth && g->Height == tile->TextureHeight) return false;
    float tw = static_cast<float>(tile->TextureWidth), th = static_cast<float>(tile->TextureHeight);
    *su = g->WidthF / tw;
    *ou = static_cast<float>(g->UsePosX - tile->X) / tw;
    *sv = g->HeightF / th;
    *ov = static_cast<float>(g->UsePosY - tile->Y) / th;
    return true;
}

// The converted vertices' box widened by a pixel, clamped into the draw area unless wholly inside it. The
// edges saturate: a vertex past the int range would otherwise turn the box inside out, and the mask would
// show nothing of the draw.
RECT CompactDrawRect(const VERTEX_2D_COLOR_UV* vertices, int count)
{
    float minX = BOUNDS_START, minY = BOUNDS_START, maxX = -BOUNDS_START, maxY = -BOUNDS_START;
    for (int i = 0; i < count; i++) {
        minX = vertices[i].X < minX ? vertices[i].X : minX;
        maxX = vertices[i].X > maxX ? vertices[i].X : maxX;
        minY = vertices[i].Y < minY ? vertices[i].Y : minY;
        maxY = vertices[i].Y > maxY ? vertices[i].Y : maxY;
    }
    RECT r = {Math_FloatToInt(minX - 1), Math_FloatToInt(minY - 1), Math_FloatToInt(maxX + 1),
              Math_FloatToInt(maxY + 1)};
    Graphics_ClampToDrawArea(&r);
    return r;
}

VERTEX2DSHADER* Vertices2D(const SHADER_VERTEX_2D* vertices)
{
    return static_cast<VERTEX2DSHADER*>(const_cast<SHADER_VERTEX_2D*>(vertices));
}

VERTEX3DSHADER* Vertices3D(const SHADER_VERTEX_3D* vertices)
{
    return static_cast<VERTEX3DSHADER*>(const_cast<SHADER_VERTEX_3D*>(vertices));
}

void Begin2D()
{
    if (!GraphicsDrawState.Projection2DApplied && Graphics_HardwarePathUsable()) Graphics_BeginDraw2D();
}

} // namespace

int Graphics_ResolveDrawGraph(int graph, GRAPH_HANDLE** record, bool refreshMovie)
{
    *record = nullptr;
    if (graph == NO_TEXTURE) return Graphics_HardwarePathUsable() ? 1 : 0;
    *record = Graphics_GetGraphRecord(graph, 0);
    if (*record == nullptr) return -1;
    if (refreshMovie) Graphics_RefreshGraphMovie(*record);
    return Graphics_GraphInDeviceTextures(*record) && Graphics_HardwarePathUsable() ? 1 : 0;
}

void Graphics_ReleaseVertexWorkBuffer()
{
    Memory_Free(VertexWorkBuffer.Block);
    VertexWorkBuffer = VERTEX_WORK_BUFFER{};
}

int RenderPrimitives2D(const VERTEX_2D_COLOR_UV* vertices, int givenCount, int type, int graph, int transparent)
{
    const int vertexCount = DrawnVertexCount(vertices, givenCount, type);
    if (vertexCount < 0) return -1;
    return DrawGraphForm(
        false, vertices, vertexCount, vertexCount, graph,
        [&](const VERTEX_2D_COLOR_UV* v, GRAPH_HANDLE* g) {
            return Graphics_Platform_DrawPrimitive2D(BackEnd(v), vertexCount, type, g, transparent, 0, 0, 0, 0);
        },
        [&](const VERTEX_2D_COLOR_UV* v, GRAPH_HANDLE* g) {
            return SoftDrawTriangles2D(v, vertexCount, type, g, transparent);
        });
}

int RenderTriangleList2D(const VERTEX_2D_COLOR_UV* vertices, int triangleCount, int graph, int transparent)
{
    return RenderPrimitives2D(vertices, ListCount(triangleCount), TRIANGLE_LIST, graph, transparent);
}

int RenderIndexedPrimitives2D(const VERTEX_2D_COLOR_UV* vertices, int vertexCount, const uint16_t* indices,
                              int indexCount, int type, int graph, int transparent)
{
    return DrawIndexed(vertices, vertexCount, indices, indexCount, type, graph, transparent);
}

int RenderIndexedTriangleList2D(const VERTEX_2D_COLOR_UV* vertices, int vertexCount, const uint16_t* indices,
                                int triangleCount, int graph, int transparent)
{
    return RenderIndexedPrimitives2D(vertices, vertexCount, indices, ListCount(triangleCount), TRIANGLE_LIST, graph,
                                     transparent);
}

int RenderIndexedPrimitives2DIndex32(const VERTEX_2D_COLOR_UV* vertices, int vertexCount, const uint32_t* indices,
                                     int indexCount, int type, int graph, int transparent)
{
    return DrawIndexed(vertices, vertexCount, indices, indexCount, type, graph, transparent);
}

int RenderIndexedTriangleList2DIndex32(const VERTEX_2D_COLOR_UV* vertices, int vertexCount, const uint32_t* indices,
                                       int triangleCount, int graph, int transparent)
{
    return RenderIndexedPrimitives2DIndex32(vertices, vertexCount, indices, ListCount(triangleCount),
                                            TRIANGLE_LIST, graph, transparent);
}

int RenderPrimitives2DCompact(const VERTEX_2D_COMPACT* vertices, int givenCount, int type, int graph,
                              int transparent, int graphUV)
{
    const int vertexCount = DrawnVertexCount(vertices, givenCount, type);
    if (vertexCount < 0) return -1;
    Graphics_WaitWhileInactive();
    GRAPH_HANDLE* record = nullptr;
    int draw = Graphics_ResolveDrawGraph(graph, &record, true);
    if (draw < 0) return -1;
    if (vertexCount == 0) return 0;
    float su = 1.0f, ou = 0.0f, sv = 1.0f, ov = 0.0f;
    bool mapped = graphUV && GraphMapping(record, &su, &ou, &sv, &ov);
    size_t bytes = sizeof(VERTEX_2D_COLOR_UV) * static_cast<size_t>(vertexCount);
    VERTEX_2D_COLOR_UV* converted = static_cast<VERTEX_2D_COLOR_UV*>(Memory_Alloc(bytes, HV_HERE));
    if (converted == nullptr) return -1;
    bool adjust = ColourAdjustmentNeeded();
    for (int i = 0; i < vertexCount; i++) {
        const VERTEX_2D_COMPACT& in = vertices[i];
        VERTEX_2D_COLOR_UV& out = converted[i];
        const COLOR_BGRA8 color = adjust ? Adjusted(in.Color) : in.Color;
        out = VERTEX_2D_COLOR_UV{in.X, in.Y, GraphicsDrawState.Draw2DDepth, 1.0f, color,
                                 mapped ? in.U * su + ou : in.U, mapped ? in.V * sv + ov : in.V};
    }
    bool hardware = Graphics_HardwarePathUsable();
    if (hardware && !GraphicsDrawState.Projection2DApplied) Graphics_BeginDraw2D();
    bool emulate = Graphics_NeedsBlendEmulation(draw != 0);
    auto area = [&] { return CompactDrawRect(converted, vertexCount); };
    int result = Graphics_DrawInBracket(emulate, area, [&] {
        if (!hardware) return SoftDrawTriangles2D(converted, vertexCount, type, record, transparent);
        if (!draw) return 0;
        return Graphics_Platform_DrawVertexArray2D(BackEnd(converted), vertexCount, type, record, transparent, 0, 0,
                                                   0, 0, 0, 0);
    });
    Memory_Free(converted);
    return result;
}

int RenderTriangleList2DCompact(const VERTEX_2D_COMPACT* vertices, int triangleCount, int graph, int transparent,
                                int graphUV)
{
    return RenderPrimitives2DCompact(vertices, ListCount(triangleCount), TRIANGLE_LIST, graph, transparent, graphUV);
}

int RenderPrimitives3DColorUV(const VERTEX_3D_COLOR_UV* vertices, int givenCount, int type, int graph,
                              int transparent)
{
    const int vertexCount = DrawnVertexCount(vertices, givenCount, type);
    if (vertexCount < 0) return -1;
    return DrawGraphForm(true, vertices, vertexCount, vertexCount, graph, [&](const VERTEX_3D_COLOR_UV* v, GRAPH_HANDLE* g) {
        return Graphics_Platform_DrawPrimitive3DSimple(BackEnd(v), vertexCount, type, g, transparent);
    });
}

int RenderTriangleList3DColorUV(const VERTEX_3D_COLOR_UV* vertices, int triangleCount, int graph, int transparent)
{
    return RenderPrimitives3DColorUV(vertices, ListCount(triangleCount), TRIANGLE_LIST, graph, transparent);
}

int RenderTriangleList3DColorUVAlt(const VERTEX_3D_COLOR_UV* vertices, int triangleCount, int graph,
                                   int transparent)
{
    return RenderTriangleList3DColorUV(vertices, triangleCount, graph, transparent);
}

int RenderIndexedPrimitives3DColorUV(const VERTEX_3D_COLOR_UV* vertices, int vertexCount, const uint16_t* indices,
                                     int indexCount, int type, int graph, int transparent)
{
    return DrawIndexed(vertices, vertexCount, indices, indexCount, type, graph, transparent);
}

int RenderIndexedPrimitives3DColorUVIndex32(const VERTEX_3D_COLOR_UV* vertices, int vertexCount,
                                            const uint32_t* indices, int indexCount, int type, int graph,
                                            int transparent)
{
    return DrawIndexed(vertices, vertexCount, indices, indexCount, type, graph, transparent);
}

int RenderPrimitives3D(const VERTEX_3D_NORMAL* vertices, int givenCount, int type, int graph, int transparent)
{
    const int vertexCount = DrawnVertexCount(vertices, givenCount, type);
    if (vertexCount < 0) return -1;
    return DrawGraphForm(true, vertices, vertexCount, vertexCount, graph, [&](const VERTEX_3D_NORMAL* v, GRAPH_HANDLE* g) {
        return Graphics_Platform_DrawPrimitive3D(BackEnd(v), vertexCount, type, g, transparent);
    });
}

int RenderTriangleList3D(const VERTEX_3D_NORMAL* vertices, int triangleCount, int graph, int transparent)
{
    return RenderPrimitives3D(vertices, ListCount(triangleCount), TRIANGLE_LIST, graph, transparent);
}

int RenderIndexedPrimitives3D(const VERTEX_3D_NORMAL* vertices, int vertexCount, const uint16_t* indices,
                              int indexCount, int type, int graph, int transparent)
{
    return DrawIndexed(vertices, vertexCount, indices, indexCount, type, graph, transparent);
}

int RenderIndexedTriangleList3D(const VERTEX_3D_NORMAL* vertices, int vertexCount, const uint16_t* indices,
                                int triangleCount, int graph, int transparent)
{
    return RenderIndexedPrimitives3D(vertices, vertexCount, indices, ListCount(triangleCount), TRIANGLE_LIST, graph,
                                     transparent);
}

int RenderIndexedPrimitives3DIndex32(const VERTEX_3D_NORMAL* vertices, int vertexCount, const uint32_t* indices,
                                     int indexCount, int type, int graph, int transparent)
{
    return DrawIndexed(vertices, vertexCount, indices, indexCount, type, graph, transparent);
}

int RenderIndexedTriangleList3DIndex32(const VERTEX_3D_NORMAL* vertices, int vertexCount, const uint32_t* indices,
                                       int triangleCount, int graph, int transparent)
{
    return RenderIndexedPrimitives3DIndex32(vertices, vertexCount, indices, ListCount(triangleCount),
                                            TRIANGLE_LIST, graph, transparent);
}

int RenderPrimitives2DShader(const SHADER_VERTEX_2D* vertices, int vertexCount, int type)
{
    Begin2D();
    return Graphics_Platform_DrawShaderPrimitive2D(Vertices2D(vertices), vertexCount, type);
}

int RenderTriangleList2DShader(const SHADER_VERTEX_2D* vertices, int triangleCount)
{
    return RenderPrimitives2DShader(vertices, ListCount(triangleCount), TRIANGLE_LIST);
}

int RenderIndexedPrimitives2DShader(const SHADER_VERTEX_2D* vertices, int vertexCount, const uint16_t* indices,
                                    int indexCount, int type)
{
    Begin2D();
    return Graphics_Platform_DrawIndexedShaderPrimitive2D(Vertices2D(vertices), vertexCount, indices, indexCount,
                                                          type);
}

int RenderIndexedTriangleList2DShader(const SHADER_VERTEX_2D* vertices, int vertexCount, const uint16_t* indices,
                                      int triangleCount)
{
    return RenderIndexedPrimitives2DShader(vertices, vertexCount, indices, ListCount(triangleCount), TRIANGLE_LIST);
}

int RenderIndexedPrimitives2DShaderIndex32(const SHADER_VERTEX_2D* vertices, int vertexCount, const uint32_t* indices,
                                           int indexCount, int type)
{
    Begin2D();
    return Graphics_Platform_DrawIndexed32ShaderPrimitive2D(Vertices2D(vertices), vertexCount, indices, indexCount,
                                                            type);
}

int RenderIndexedTriangleList2DShaderIndex32(const SHADER_VERTEX_2D* vertices, int vertexCount,
                                             const uint32_t* indices, int triangleCount)
{
    return RenderIndexedPrimitives2DShaderIndex32(vertices, vertexCount, indices, ListCount(triangleCount),
                                                  TRIANGLE_LIST);
}

int RenderPrimitives3DShader(const SHADER_VERTEX_3D* vertices, int vertexCount, int type)
{
    return Graphics_Platform_DrawShaderPrimitive3D(Vertices3D(vertices), vertexCount, type);
}

int RenderTriangleList3DShader(const SHADER_VERTEX_3D* vertices, int triangleCount)
{
    return RenderPrimitives3DShader(vertices, ListCount(triangleCount), TRIANGLE_LIST);
}

int RenderIndexedPrimitives3DShader(const SHADER_VERTEX_3D* vertices, int vertexCount, const uint16_t* indices,
                                    int indexCount, int type)
{
    return Graphics_Platform_DrawIndexedShaderPrimitive3D(Vertices3D(vertices), vertexCount, indices, indexCount,
                                                          type);
}

int RenderIndexedTriangleList3DShader(const SHADER_VERTEX_3D* vertices, int vertexCount, const uint16_t* indices,
                                      int triangleCount)
{
    return RenderIndexedPrimitives3DShader(vertices, vertexCount, indices, ListCount(triangleCount), TRIANGLE_LIST);
}

int RenderIndexedPrimitives3DShaderIndex32(const SHADER_VERTEX_3D* vertices, int vertexCount, const uint32_t* indices,
                                           int indexCount, int type)
{
    return Graphics_Platform_DrawIndexed32ShaderPrimitive3D(Vertices3D(vertices), vertexCount, indices, indexCount,
                                                            type);
}

int RenderIndexedTriangleList3DShaderIndex32(const SHADER_VERTEX_3D* vertices, int vertexCount,
                                             const uint32_t* indices, int triangleCount)
{
    return RenderIndexedPrimitives3DShaderIndex32(vertices, vertexCount, indices, ListCount(triangleCount),
                                                  TRIANGLE_LIST);
}

} // namespace Harvo
