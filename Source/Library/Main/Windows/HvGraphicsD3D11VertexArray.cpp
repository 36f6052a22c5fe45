// Direct3D 11 drawing of the caller's vertex arrays with the built-in
// shaders: 2D arrays (with a graph, a shadow map's depth picture or no
// texture), 3D arrays without and with normals, each plain or with 16-bit or
// 32-bit indices. Each draw flushes the batch, sets texture and draw state and
// submits at once through the general-purpose buffers. Colour-order swaps are
// made in the copy that is submitted; in texture-coordinate mode 1 the graph's
// coordinates are written into the caller's quads. Keeps no state.
// Calls: ../HvGraphicsShadowMap, HvD3D11Wrap, HvGraphicsD3D11Batch,
// HvGraphicsD3D11BufferDraw, HvGraphicsD3D11Draw, HvGraphicsD3D11ShadowMap,
// HvGraphicsD3D11StateCache, HvGraphicsD3D11Submit; reads the records of
// HvGraphicsD3D11Caps, ../HvGraphicsTransform.
#include "HvGraphicsD3D11Resource.h"
#include "HvGraphicsD3D11Texture.h"
#include "../HvGraphicsGraph.h"

#include <cstddef>
#include <cstring>

namespace Harvo {

namespace {

// Checks, prepares and submits a caller's vertex array within a single call. The public functions
// differ mainly in vertex type, index width and base flags, and pass these to shared templates.
// Setup2D or Setup3D selects the texture and draw flags, then Submit or SubmitIndexed picks the
// input layout from the vertex type and decides whether colours need swapping. Setup has to
// succeed before anything is submitted, and a failure there returns -1. D3D11State and D3D11Caps
// are shared with the rest of the back end.
const int LAYOUT_VERTEX2D = 1;
const int LAYOUT_VERTEX_3D = 4;
const int LAYOUT_VERTEX3D = 5;
const int LIT_FLAGS = DRAW_FLAG_LIGHTING | DRAW_FLAG_SPECULAR;
const int PLACED_3D_FLAGS = DRAW_FLAG_DEPTH_3D | DRAW_FLAG_FOG;
const int PLAIN_2D_FLAGS = DRAW_FLAG_SAMPLER_ADDRESS | DRAW_FLAG_CULLING;
const int QUAD_VERTICES = 6;
// Size in bytes of the local vertex in WriteRewritten. No vertex format sent through it may be
// larger, because the copy there does not check.
const int MAX_STRIDE = 48;

// What the submitted copy changes: the colour words whose red and blue bytes are exchanged.
struct VERTEX_REWRITE {
    // Distance in bytes from one vertex to the next, and also the number of bytes copied for each.
    int Stride;
    int ColorOffsets[2];
    // How many entries of ColorOffsets are in use; the rest are filler. Zero means a plain copy is
    // enough.
    int ColorCount;
};

// Corner of each quad vertex (top-left, top-right, bottom-left, bottom-right, bottom-left, top-right).
const int QUAD_U[QUAD_VERTICES] = {0, 1, 0, 1, 0, 1};
// Read together with QUAD_U: vertex 3 has U 1 and V 1, the bottom-right corner.
const int QUAD_V[QUAD_VERTICES] = {0, 0, 1, 1, 1, 0};

// Texture-coordinate mode 1: the corner coordinates of the graph's first tile into each whole six-vertex quad.
void WriteQuadCoordinates(VERTEX2D* vertices, int count, const float (&u)[2], const float (&v)[2])
{
    // The integer division drops an incomplete last quad. With 15 vertices, 15 / 6 * 6 gives 12,
    // so the last three keep their own coordinates.
    for (int i = 0; i < count / QUAD_VERTICES * QUAD_VERTICES; i++) {
        vertices[i].U = u[QUAD_U[i % QUAD_VERTICES]];
        vertices[i].V = v[QUAD_V[i % QUAD_VERTICES]];
    }
}

// Copy callback that gets its VERTEX_REWRITE through the untyped context. Swapping is done in a
// local vertex, so the caller's array stays unchanged and the destination is written but not read.
void WriteRewritten(uint8_t* destination, const uint8_t* source, int count, const void* context)
{
    const VERTEX_REWRITE& r = *static_cast<const VERTEX_REWRITE*>(context);
    uint8_t vertex[MAX_STRIDE];
    for (int i = 0; i < count; i++) {
        // The index is widened before multiplying, so that a large array does not overflow int.
        std::memcpy(vertex, source + static_cast<size_t>(i) * r.Stride, r.Stride);
        for (int c = 0; c < r.ColorCount; c++) {
            uint8_t* color = vertex + r.ColorOffsets[c];
            // Bytes 0 and 2 trade places while green and alpha stay put: 10, 20, 30, 40 becomes
            // 30, 20, 10, 40.
            uint8_t blue = color[0];
            color[0] = color[2];
            color[2] = blue;
        }
        std::memcpy(destination + static_cast<size_t>(i) * r.Stride, vertex, r.Stride);
    }
}

// The colour words of each vertex format, exchanged when the device wants red first.
template <typename VERTEX> VERTEX_REWRITE RewriteFor();

template <> VERTEX_REWRITE RewriteFor<VERTEX2D>()
{
    return VERTEX_REWRITE{sizeof(VERTEX2D), {offsetof(VERTEX2D, Color), 0}, 1};
}

template <> VERTEX_REWRITE RewriteFor<VERTEX_3D>()
{
    return VERTEX_REWRITE{sizeof(VERTEX_3D), {offsetof(VERTEX_3D, Color), 0}, 1};
}

template <> VERTEX_REWRITE RewriteFor<VERTEX3D>()
{
    // The one format here with two colours, so both diffuse and specular are exchanged.
    return VERTEX_REWRITE{sizeof(VERTEX3D), {offsetof(VERTEX3D, Diffuse), offsetof(VERTEX3D, Specular)}, 2};
}

// Maps a vertex type to its input layout number at compile time. The general template has no body,
// so a new vertex type does not compile until it gets a specialization here, and it needs its own
// RewriteFor as well.
template <typename VERTEX> struct VERTEX_KIND;
template <> struct VERTEX_KIND<VERTEX2D> {
    static const int Layout = LAYOUT_VERTEX2D;
};
template <> struct VERTEX_KIND<VERTEX_3D> {
    static const int Layout = LAYOUT_VERTEX_3D;
};
template <> struct VERTEX_KIND<VERTEX3D> {
    static const int Layout = LAYOUT_VERTEX3D;
};

// The writer of a submit: null (a plain copy) unless something is rewritten.
const D3D11_VERTEX_COPY* CopyFor(VERTEX_REWRITE& rewrite, D3D11_VERTEX_COPY& copy)
{
    // The device already takes the callers' byte order, so the swap is cancelled. This changes the
    // rewrite passed in, which is why callers hand over a copy of their own.
    if (D3D11Caps.VertexColorBGRA) rewrite.ColorCount = 0;
    if (rewrite.ColorCount == 0) return nullptr;
    // The copy record points at rewrite and the result points at copy. Both must therefore live
    // until the submit call has returned.
    copy = D3D11_VERTEX_COPY{WriteRewritten, &rewrite};
    return &copy;
}

// Takes the rewrite by value, so CopyFor may alter it, and keeps both it and the copy record on
// the stack for the length of the submit.
template <typename VERTEX>
int Submit(const VERTEX* vertices, int count, int topology, VERTEX_REWRITE rewrite)
{
    D3D11_VERTEX_COPY copy;
    return Graphics_D3D11_SubmitVertices(VERTEX_KIND<VERTEX>::Layout, topology, vertices, count, 1,
                                         CopyFor(rewrite, copy));
}

template <typename VERTEX, typename INDEX>
int SubmitIndexed(const VERTEX* vertices, int vertexCount, const INDEX* indices, int indexCount, int topology)
{
    VERTEX_REWRITE rewrite = RewriteFor<VERTEX>();
    D3D11_VERTEX_COPY copy;
    // The index type alone decides the format: two-byte indices are R16, anything else R32. Only
    // uint16_t and uint32_t are used here.
    int format = sizeof(INDEX) == 2 ? DXGI_FORMAT_R16_UINT : DXGI_FORMAT_R32_UINT;
    return Graphics_D3D11_SubmitIndexedVertices(VERTEX_KIND<VERTEX>::Layout, topology, vertices, vertexCount, indices,
                                                indexCount, format, 1, CopyFor(rewrite, copy));
}

int CallerFlags(int transparent)
{
    return transparent ? DRAW_FLAG_TRANSPARENT : 0;
}

void BindTexture(void* texture, ID3D11ShaderResourceView* view)
{
    // Skips the state change when the texture is already bound. Only the texture pointer is
    // compared, so the view passed must belong to that texture.
    if (D3D11State.Draw.Texture != texture) Graphics_D3D11_StateCache_SetTexture(texture, view);
}

// Texture and prologue of a 2D array draw; -1 for a graph tile that does not exist.
int Setup2D(GRAPH_HANDLE* graph, int flags, int tile, int shadowMap)
{
    // Starting value for the textured paths; a draw without a texture uses the plain flags
    // instead.
    int textured = flags | DRAW_FLAG_TEXTURED;
    // Tested before graph is touched, because in this mode the argument identifies a shadow map
    // and must not be read as a graph. The tile number plays no part here.
    if (shadowMap) {
        const SHADOW_MAP_HANDLE* record = Graphics_GetShadowMapRecord(Graphics_ShadowMapFromGraphArgument(graph), 0);
        if (record == nullptr) return 0;
        BindTexture(record->BackEndObjects[SHADOW_MAP_D3D11_TEXTURE], Graphics_D3D11_ShadowMapResourceView(record));
        Graphics_D3D11_DrawPrologueIfNeeded(textured);
        return 0;
    }
    if (graph == nullptr) {
        // A texture left by an earlier draw is unbound, and the prologue then runs without the
        // textured flag.
        if (D3D11State.Draw.Texture != nullptr) Graphics_D3D11_StateCache_SetTexture(nullptr, nullptr);
        Graphics_D3D11_DrawPrologueIfNeeded(flags);
        return 0;
    }
    // Tiles run from 0 to DrawInfoCount - 1: a graph with 4 entries accepts 0 to 3.
    if (tile < 0 || tile >= graph->DrawInfoCount) return -1;
    const GRAPH_TEXTURE_D3D11* texture = Graphics_D3D11_TileTexture(graph->DrawInfo[tile].Tile);
    if (texture == nullptr) return -1;
    const TEXTURE_FORMAT_REQUEST& format = graph->SharedImage->Format;
    // Alpha and colour key come from the image shared by the graph's tiles. They are independent,
    // so a graph can carry both flags.
    if (format.AlphaChannel) textured |= DRAW_FLAG_TEXTURE_ALPHA;
    if (format.UseColorKey) textured |= DRAW_FLAG_TEXTURE_ALPHA_TEST;
    BindTexture(texture->Texture, texture->ResourceView);
    Graphics_D3D11_DrawPrologueIfNeeded(textured);
    return 0;
}

// The common start of the 3D array draws: device, topology, batch, texture and prologue.
int Setup3D(int baseFlags, GRAPH_HANDLE* graph, int transparent, int topology)
{
    // Checked before the setup call, so a refused draw leaves the batch and the draw state alone.
    if (!D3D11_IsDeviceCreated() || !Graphics_D3D11_IsDrawableTopology(topology)) return -1;
    return Graphics_D3D11_SetupPrimitiveDraw3D(baseFlags, graph, CallerFlags(transparent), 0);
}

// Indexed 2D draws use tile 0 and the plain 2D flags; they offer no shadow map, coordinate mode or
// 3D placement.
template <typename INDEX>
int DrawIndexed2D(VERTEX2D* vertices, int vertexCount, const INDEX* indices, int indexCount, int topology,
                  GRAPH_HANDLE* graph, int transparent)
{
    if (!D3D11_IsDeviceCreated() || !Graphics_D3D11_IsDrawableTopology(topology)) return -1;
    // Vertices still waiting in the batch were queued under the present state, so they must be
    // drawn before Setup2D changes it.
    Graphics_D3D11_StateCache_Flush();
    if (Setup2D(graph, CallerFlags(transparent) | PLAIN_2D_FLAGS, 0, 0) < 0) return -1;
    return SubmitIndexed(vertices, vertexCount, indices, indexCount, topology);
}

// Serves both 3D vertex types and both index widths. The base flags carry the difference between
// lit and unlit drawing.
template <typename VERTEX, typename INDEX>
int DrawIndexed3D(int baseFlags, VERTEX* vertices, int vertexCount, const INDEX* indices, int indexCount,
                  int topology, GRAPH_HANDLE* graph, int transparent)
{
    if (Setup3D(baseFlags, graph, transparent, topology) < 0) return -1;
    return SubmitIndexed(vertices, vertexCount, indices, indexCount, topology);
}

} // namespace

// The most general 2D draw, to which Graphics_D3D11_DrawPrimitive2D also leads. The vertices are
// not const because mode 1 writes into them; in other modes they are only read.
int Graphics_D3D11_DrawVertexArray2D(VERTEX2D* vertices, int count, int topology, GRAPH_HANDLE* graph,
                                     int transparent, int uvMode, int placed3D, int reverseX, int reverseY, int tile,
                                     int shadowMap)
{
    if (!D3D11_IsDeviceCreated() || !Graphics_D3D11_IsDrawableTopology(topology)) return -1;
    Graphics_D3D11_StateCache_Flush();
    int flags = CallerFlags(transparent) | (placed3D ? PLACED_3D_FLAGS : 0);
    // Mode 1 leaves out the culling flag that the other modes set.
    flags |= uvMode == 1 ? DRAW_FLAG_SAMPLER_ADDRESS : PLAIN_2D_FLAGS;
    if (Setup2D(graph, flags, tile, shadowMap) < 0) return -1;
    // Runs only after Setup2D has succeeded, so a refused draw does not alter the caller's
    // vertices. The shadow map test is needed because graph is then no graph to read corners from.
    // The tile check has also shown that DrawInfo[0] exists.
    if (uvMode == 1 && !shadowMap && graph != nullptr && vertices != nullptr) {
        const GRAPH_DRAW_VERTEX* corners = graph->DrawInfo[0].Vertex;
        float u[2], v[2];
        // Corner 0 is top-left and corner 3 bottom-right. Reversing swaps the places the values go
        // to: with u from 0 to 0.5 and reverseX set, u[0] becomes 0.5 and u[1] becomes 0, so the
        // left vertices sample the right edge.
        u[reverseX ? 1 : 0] = corners[0].u;
        u[reverseX ? 0 : 1] = corners[3].u;
        v[reverseY ? 1 : 0] = corners[0].v;
        v[reverseY ? 0 : 1] = corners[3].v;
        WriteQuadCoordinates(vertices, count, u, v);
    }
    // Vertices projected from 3D positions are screen positions already: the user 2D matrix does not move them.
    bool unmoved = placed3D && D3D11CoreDraw.Transform2D;
    // Passing null leaves the user matrix out of the constants for this draw. It is needed only
    // while the 2D transform is on.
    if (unmoved) Graphics_D3D11_WriteAntiViewport(nullptr);
    int result = Submit(vertices, count, topology, RewriteFor<VERTEX2D>());
    // Puts the user matrix back for later draws. It has to follow the submit, and no return may
    // come between the two writes.
    if (unmoved) Graphics_D3D11_WriteAntiViewport(&TransformState.User2DMatrix);
    return result;
}

// Coordinate mode 0 means the caller's own texture coordinates are used. The two unnamed
// parameters are ignored and keep the signature in step with the table entry.
int Graphics_D3D11_DrawPrimitive2D(VERTEX2D* vertices, int count, int topology, GRAPH_HANDLE* graph, int transparent,
                                   int placed3D, int, int, int tile)
{
    return Graphics_D3D11_DrawVertexArray2D(vertices, count, topology, graph, transparent, 0, placed3D, 0, 0, tile,
                                            0);
}

// Base flags of 0 ask for neither lighting nor specular, as this vertex type is drawn without
// normals.
int Graphics_D3D11_DrawPrimitive3DSimple(VERTEX_3D* vertices, int count, int topology, GRAPH_HANDLE* graph,
                                         int transparent)
{
    if (Setup3D(0, graph, transparent, topology) < 0) return -1;
    return Submit(vertices, count, topology, RewriteFor<VERTEX_3D>());
}

// Lighting and specular are requested, and both vertex colours go through the swap when the device
// needs it.
int Graphics_D3D11_DrawPrimitive3D(VERTEX3D* vertices, int count, int topology, GRAPH_HANDLE* graph,
                                   int transparent)
{
    if (Setup3D(LIT_FLAGS, graph, transparent, topology) < 0) return -1;
    return Submit(vertices, count, topology, RewriteFor<VERTEX3D>());
}

// The pointer type fixes INDEX as uint16_t, which leads to the R16 format. The public indexed
// functions are thin non-template wrappers, so that each has one address for the table.
int Graphics_D3D11_DrawIndexedPrimitive2D(VERTEX2D* vertices, int vertexCount, const uint16_t* indices,
                                          int indexCount, int topology, GRAPH_HANDLE* graph, int transparent)
{
    return DrawIndexed2D(vertices, vertexCount, indices, indexCount, topology, graph, transparent);
}

// Four-byte indices select R32 and can reach vertices beyond 65535.
int Graphics_D3D11_DrawIndexed32Primitive2D(VERTEX2D* vertices, int vertexCount, const uint32_t* indices,
                                            int indexCount, int topology, GRAPH_HANDLE* graph, int transparent)
{
    return DrawIndexed2D(vertices, vertexCount, indices, indexCount, topology, graph, transparent);
}

// Unlit like the version without indices, with the topology and device checks made in Setup3D.
int Graphics_D3D11_DrawIndexedPrimitive3DSimple(VERTEX_3D* vertices, int vertexCount, const uint16_t* indices,
                                                int indexCount, int topology, GRAPH_HANDLE* graph, int transparent)
{
    return DrawIndexed3D(0, vertices, vertexCount, indices, indexCount, topology, graph, transparent);
}

int Graphics_D3D11_DrawIndexed32Primitive3DSimple(VERTEX_3D* vertices, int vertexCount, const uint32_t* indices,
                                                  int indexCount, int topology, GRAPH_HANDLE* graph, int transparent)
{
    return DrawIndexed3D(0, vertices, vertexCount, indices, indexCount, topology, graph, transparent);
}

// LIT_FLAGS is what sets this apart from the Simple version, apart from the vertex type.
int Graphics_D3D11_DrawIndexedPrimitive3D(VERTEX3D* vertices, int vertexCount, const uint16_t* indices,
                                          int indexCount, int topology, GRAPH_HANDLE* graph, int transparent)
{
    return DrawIndexed3D(LIT_FLAGS, vertices, vertexCount, indices, indexCount, topology, graph, transparent);
}

int Graphics_D3D11_DrawIndexed32Primitive3D(VERTEX3D* vertices, int vertexCount, const uint32_t* indices,
                                            int indexCount, int topology, GRAPH_HANDLE* graph, int transparent)
{
    return DrawIndexed3D(LIT_FLAGS, vertices, vertexCount, indices, indexCount, topology, graph, transparent);
}

// Fills only the vertex-array entries of the table and leaves its other fields as they are. A
// changed signature above must be matched in the table's type.
void Graphics_D3D11_FillVertexArrayBodies(GRAPHICS_BACKEND_BODIES* b)
{
    b->DrawVertexArray2D = Graphics_D3D11_DrawVertexArray2D;
    b->DrawPrimitive2D = Graphics_D3D11_DrawPrimitive2D;
    b->DrawPrimitive3DSimple = Graphics_D3D11_DrawPrimitive3DSimple;
    b->DrawPrimitive3D = Graphics_D3D11_DrawPrimitive3D;
    b->DrawIndexedPrimitive2D = Graphics_D3D11_DrawIndexedPrimitive2D;
    b->DrawIndexed32Primitive2D = Graphics_D3D11_DrawIndexed32Primitive2D;
    b->DrawIndexedPrimitive3DSimple = Graphics_D3D11_DrawIndexedPrimitive3DSimple;
    b->DrawIndexed32Primitive3DSimple = Graphics_D3D11_DrawIndexed32Primitive3DSimple;
    b->DrawIndexedPrimitive3D = Graphics_D3D11_DrawIndexedPrimitive3D;
    b->DrawIndexed32Primitive3D = Graphics_D3D11_DrawIndexed32Primitive3D;
}

} // namespace Harvo
