// Direct3D 9 drawing of the caller's 2D vertex arrays (plain, or with 16-bit
// or 32-bit indices), with a graph tile or untextured. The caller's array is
// only read: the copy that is drawn moves every vertex half a pixel so that
// positions name pixel corners as on the other paths, and in texture mode 1
// takes the tile's coordinates for each six-vertex quad; a sprite projected
// from the 3D scene takes the 3D depth settings, and a shadow map's depth
// texture can stand in for the graph. Grids of 2D vertices
// (the free quadrangles') are drawn from memory as indexed triangle strips.
// Keeps no state.
// Calls: HvD3D9Wrap, HvGraphicsD3D9, HvGraphicsD3D9BaseShader, HvGraphicsD3D9Draw, HvGraphicsD3D9Draw3D,
// HvGraphicsD3D9ShadowMap, HvGraphicsD3D9StateCache, HvGraphicsD3D9Texture,
// ../HvGraphicsShadowMap, ../HvGraphicsSpans,
// ../HvGraphicsVertexGrid.h, ../HvModelRender; reads the records of
// ../HvGraphics.
#include "HvGraphicsD3D9State.h"
#include "HvGraphicsD3D9Shader.h"
#include "../HvGraphics.h"
#include "../HvGraphicsGraph.h"
#include "../HvGraphicsShader.h"
#include "../HvGraphicsVertexGrid.h"
#include "../HvModel.h"

#include <cstring>

namespace Harvo {

namespace {

const int QUAD_VERTICES = 6;
const int QUAD_U[QUAD_VERTICES] = {0, 1, 0, 1, 0, 1};
const int QUAD_V[QUAD_VERTICES] = {0, 0, 1, 1, 1, 0};

static_assert(sizeof(VERTEX2D) == sizeof(D3D9_VERTEX_2D_TEX), "the caller's 2D vertex is the device's");

bool UsableType(int type)
{
    return type >= D3DPT_POINTLIST && type <= D3DPT_TRIANGLEFAN;
}

struct UV_REWRITE {
    int On;
    float U[2];
    float V[2];
};

// The shifted copy in work buffer 0; null when it cannot grow.
D3D9_VERTEX_2D_TEX* CopyVertices(const VERTEX2D* vertices, int count, const UV_REWRITE& uv)
{
    if (Graphics_ReserveWorkBuffer(0, static_cast<uint32_t>(count) * sizeof(D3D9_VERTEX_2D_TEX)) < 0) return nullptr;
    auto* out = static_cast<D3D9_VERTEX_2D_TEX*>(Graphics_WorkBuffer(0));
    std::memcpy(out, vertices, static_cast<size_t>(count) * sizeof(D3D9_VERTEX_2D_TEX));
    int quads = uv.On ? count / QUAD_VERTICES * QUAD_VERTICES : 0;
    for (int i = 0; i < count; i++) {
        out[i].x -= 0.5f;
        out[i].y -= 0.5f;
        if (i >= quads) continue;
        out[i].u = uv.U[QUAD_U[i % QUAD_VERTICES]];
        out[i].v = uv.V[QUAD_V[i % QUAD_VERTICES]];
    }
    return out;
}

// The caller's vertices carry their own colours, shaded smoothly across each primitive, and the
// draw state's texture addressing and culling; with the graph's own coordinates only the addressing.
const int ARRAY_2D = D3D9_PREP_GOURAUD | D3D9_PREP_MODULATE_COLOR | D3D9_PREP_MODULATE_ALPHA | 0x10 |
                     D3D9_PREP_ADDRESS | D3D9_PREP_CULLING;
const int GRAPH_UV_2D = D3D9_PREP_ADDRESS;
// Sprites projected from the 3D scene take its depth settings, but no fog: their screen-space vertices
// carry no fog factor, and the fixed-function stages would paint them in the fog colour.
const int PLACED_3D = D3D9_PREP_DEPTH_3D | D3D9_PREP_SCREEN_VERTICES;

// The texture of the graph's tile and the graph's transparency; false for a tile it does not have.
bool Prepare(GRAPH_HANDLE* graph, int tile, int transparent, int flags)
{
    Graphics_D3D9_FlushVertexBatch(0);
    if (graph == nullptr) {
        Graphics_D3D9_PrepareDraw(nullptr, flags);
        return true;
    }
    if (graph->SharedImage == nullptr || tile < 0 || tile >= graph->DrawInfoCount) return false;
    IDirect3DTexture9* texture = Graphics_D3D9_TileTexture(graph->DrawInfo[tile].Tile);
    if (texture == nullptr) return false;
    Graphics_D3D9_PrepareDraw(texture, flags | Graphics_D3D9_GraphPrepareBits(graph, transparent));
    return true;
}

// A shadow map's depth texture in place of a graph; false for a value that names no shadow map.
bool PrepareShadowMap(GRAPH_HANDLE* argument, int flags)
{
    Graphics_D3D9_FlushVertexBatch(0);
    SHADOW_MAP_HANDLE* shadowMap = Graphics_GetShadowMapRecord(Graphics_ShadowMapFromGraphArgument(argument), 0);
    IDirect3DTexture9* texture = shadowMap != nullptr ? Graphics_D3D9_ShadowMapTexture(shadowMap) : nullptr;
    if (texture == nullptr) return false;
    Graphics_D3D9_PrepareDraw(texture, flags | D3D9_PREP_TEXTURED);
    return true;
}

// A count of no primitives is handed on as well: the device refuses it, and the call is counted.
// Vertices projected from 3D positions are screen positions already: the user 2D matrix does not move them.
int DrawFromMemory(const D3D9_VERTEX_2D_TEX* vertices, int count, int type, int placed3D)
{
    UINT primitives = Graphics_D3D9_PrimitiveCount(type, count);
    Graphics_D3D9_EnsureSceneBegun();
    if (placed3D) {
        Graphics_D3D9_SelectFixedVertexFormat(0);
    } else {
        Graphics_D3D9_SelectVertexFormat(0);
    }
    Graphics_D3D9_StateCache_DrawPrimitiveUP(static_cast<D3DPRIMITIVETYPE>(type), primitives, vertices,
                                             sizeof(D3D9_VERTEX_2D_TEX));
    GraphicsState.DrawCallCount++;
    return 0;
}

// With the shadow-map flag set the graph argument carries a shadow-map handle value.
int DrawVertexArray2DBody(VERTEX2D* vertices, int count, int type, GRAPH_HANDLE* graph, int transparent, int uvMode,
                          int placed3D, int reverseX, int reverseY, int tile, int shadowMap)
{
    if (!Direct3DDevice9_IsCreated() || !UsableType(type) || count < 0 || (count > 0 && vertices == nullptr)) {
        return -1;
    }
    int flags = (uvMode == 1 && graph != nullptr ? GRAPH_UV_2D : ARRAY_2D) | (placed3D ? PLACED_3D : 0);
    // The shadow map's caller has put its corners on this device's pixel centres already.
    if (shadowMap) {
        if (!PrepareShadowMap(graph, ARRAY_2D)) return -1;
        return DrawFromMemory(reinterpret_cast<const D3D9_VERTEX_2D_TEX*>(vertices), count, type, 0);
    }
    if (!Prepare(graph, tile, transparent, flags)) return -1;
    UV_REWRITE uv = {};
    if (uvMode == 1 && graph != nullptr) {
        const GRAPH_DRAW_VERTEX* corners = graph->DrawInfo[tile].Vertex;
        uv.On = 1;
        uv.U[reverseX ? 1 : 0] = corners[0].u;
        uv.U[reverseX ? 0 : 1] = corners[3].u;
        uv.V[reverseY ? 1 : 0] = corners[0].v;
        uv.V[reverseY ? 0 : 1] = corners[3].v;
    }
    if (count == 0) return DrawFromMemory(reinterpret_cast<const D3D9_VERTEX_2D_TEX*>(vertices), 0, type, placed3D);
    const D3D9_VERTEX_2D_TEX* copy = CopyVertices(vertices, count, uv);
    return copy != nullptr ? DrawFromMemory(copy, count, type, placed3D) : -1;
}

int DrawPrimitive2DBody(VERTEX2D* vertices, int count, int type, GRAPH_HANDLE* graph, int transparent, int placed3D,
                        int, int, int tile)
{
    return DrawVertexArray2DBody(vertices, count, type, graph, transparent, 0, placed3D, 0, 0, tile, 0);
}

// Every index must name a vertex of the array: the device would read past it otherwise.
template <typename INDEX>
int DrawIndexed2D(VERTEX2D* vertices, int vertexCount, const INDEX* indices, int indexCount, int type,
                  GRAPH_HANDLE* graph, int transparent)
{
    if (!Direct3DDevice9_IsCreated() || !UsableType(type) || vertexCount <= 0 || indexCount < 0 ||
        vertices == nullptr || (indexCount > 0 && indices == nullptr)) {
        return -1;
    }
    for (int i = 0; i < indexCount; i++) {
        if (static_cast<uint64_t>(indices[i]) >= static_cast<uint64_t>(vertexCount)) return -1;
    }
    if (!Prepare(graph, 0, transparent, ARRAY_2D)) return -1;
    // A count of no primitives is handed on as well: the device refuses it, and the call is counted.
    UINT primitives = Graphics_D3D9_PrimitiveCount(type, indexCount);
    const D3D9_VERTEX_2D_TEX* copy = CopyVertices(vertices, vertexCount, UV_REWRITE{});
    if (copy == nullptr) return -1;
    Graphics_D3D9_EnsureSceneBegun();
    Graphics_D3D9_SelectVertexFormat(0);
    Graphics_D3D9_StateCache_DrawIndexedPrimitiveUP(static_cast<D3DPRIMITIVETYPE>(type), 0, vertexCount, primitives,
                                                    indices, sizeof(INDEX) == 2 ? D3DFMT_INDEX16 : D3DFMT_INDEX32,
                                                    copy, sizeof(D3D9_VERTEX_2D_TEX));
    GraphicsState.DrawCallCount++;
    return 0;
}

int DrawIndexedPrimitive2DBody(VERTEX2D* vertices, int vertexCount, const uint16_t* indices, int indexCount, int type,
                               GRAPH_HANDLE* graph, int transparent)
{
    return DrawIndexed2D(vertices, vertexCount, indices, indexCount, type, graph, transparent);
}

int DrawIndexed32Primitive2DBody(VERTEX2D* vertices, int vertexCount, const uint32_t* indices, int indexCount,
                                 int type, GRAPH_HANDLE* graph, int transparent)
{
    return DrawIndexed2D(vertices, vertexCount, indices, indexCount, type, graph, transparent);
}

} // namespace

int Graphics_D3D9_DrawVertexGridStrip(const D3D9_VERTEX_2D_TEX* grid, int columns, int rows)
{
    if (!Direct3DDevice9_IsCreated()) return 0;
    if (!Graphics_VertexGridFits(columns, rows)) return -1;
    Graphics_D3D9_FlushVertexBatch(0);
    MV1_FlushInstancedDraw();
    const UINT vertices = static_cast<UINT>(columns * rows);
    return Graphics_WalkVertexGridStrips(columns, rows, [&](const uint16_t* indices, int count) {
        Graphics_D3D9_EnsureSceneBegun();
        Graphics_D3D9_SelectVertexFormat(0);
        Graphics_D3D9_StateCache_DrawIndexedPrimitiveUP(D3DPT_TRIANGLESTRIP, 0, vertices, static_cast<UINT>(count - 2),
                                                        indices, D3DFMT_INDEX16, grid, sizeof(D3D9_VERTEX_2D_TEX));
        GraphicsState.DrawCallCount++;
        return 0;
    });
}

void Graphics_D3D9_FillVertexArrayBodies(GRAPHICS_BACKEND_BODIES* b)
{
    b->DrawVertexArray2D = DrawVertexArray2DBody;
    b->DrawPrimitive2D = DrawPrimitive2DBody;
    b->DrawIndexedPrimitive2D = DrawIndexedPrimitive2DBody;
    b->DrawIndexed32Primitive2D = DrawIndexed32Primitive2DBody;
}

} // namespace Harvo
