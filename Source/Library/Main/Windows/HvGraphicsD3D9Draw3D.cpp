// Direct3D 9 drawing in the 3D scene through the fixed-function pipeline:
// 3D pixels, lines and triangles into the vertex batch, the caller's 3D
// vertex arrays (plain or lit, with 16-bit or 32-bit indices) drawn at once,
// and the vertex and index buffer handles with their device buffers. Keeps
// no record of its own (device buffers live in the handles).
// Calls: HvD3D9Wrap, HvGraphicsD3D9, HvGraphicsD3D9BaseShader, HvGraphicsD3D9Draw,
// HvGraphicsD3D9Shader, HvGraphicsD3D9StateCache, HvGraphicsD3D9Texture, ../HvGraphicsBuffer,
// ../HvGraphicsBuiltinTexture, ../HvGraphicsGraph, ../HvGraphicsTransform;
// reads the records of ../HvGraphics, ../HvGraphicsState, ../HvHandle.
#include "HvGraphicsD3D9Shader.h"
#include "HvGraphicsD3D9State.h"
#include "../HvGraphics.h"
#include "../HvGraphicsGraph.h"
#include "../HvGraphicsShader.h"
#include "../HvHandle.h"
#include "../HvLog.h"

#include <cstring>

namespace Harvo {

namespace {

const int UNTEXTURED_3D = D3D9_PREP_DEPTH_3D | D3D9_PREP_FOG | D3D9_PREP_MODULATE_COLOR;
const int ARRAY_3D = D3D9_PREP_ADDRESS | D3D9_PREP_CULLING | D3D9_PREP_DEPTH_3D | D3D9_PREP_FOG |
                     D3D9_PREP_MODULATE_ALPHA | D3D9_PREP_MODULATE_COLOR | 0x10 | D3D9_PREP_GOURAUD;
const int LIT_3D = ARRAY_3D | D3D9_PREP_TEXTURED | D3D9_PREP_LIGHTING | D3D9_PREP_SPECULAR;

bool NoDevice()
{
    return !Direct3DDevice9_IsCreated();
}

bool UsableType(int type)
{
    return type >= D3DPT_POINTLIST && type <= D3DPT_TRIANGLEFAN;
}


D3D9_VERTEX_3D Vertex(const VEC3& p, D3DCOLOR color)
{
    return D3D9_VERTEX_3D{p.x, p.y, p.z, color};
}

// Appends world-space untextured vertices; nothing when the batch has no room.
template <int N>
void Append(D3DPRIMITIVETYPE type, const D3D9_VERTEX_3D (&vertices)[N])
{
    auto* out = static_cast<D3D9_VERTEX_3D*>(Graphics_D3D9_Batch_Reserve(D3D9_FVF_3D, type, N));
    if (out == nullptr) return;
    for (int i = 0; i < N; i++) out[i] = vertices[i];
    Graphics_D3D9_Batch_Advance(N);
}

int DrawPixel3DBody(const VEC3* position, int color, int draw, RECT* rect)
{
    const VEC3* points[1] = {position};
    if (!draw) return Graphics_ProjectedPointsRect(points, 1, rect);
    if (NoDevice()) return -1;
    Graphics_D3D9_PrepareDraw(nullptr, UNTEXTURED_3D);
    const D3D9_VERTEX_3D point[1] = {Vertex(*position, Graphics_D3D9_UserColor(color))};
    Append(D3DPT_POINTLIST, point);
    return 0;
}

int DrawLine3DBody(const VEC3* start, const VEC3* end, int color, int draw, RECT* rect)
{
    const VEC3* points[2] = {start, end};
    if (!draw) return Graphics_ProjectedPointsRect(points, 2, rect);
    if (NoDevice()) return -1;
    Graphics_D3D9_PrepareDraw(nullptr, UNTEXTURED_3D);
    D3DCOLOR c = Graphics_D3D9_UserColor(color);
    const D3D9_VERTEX_3D line[2] = {Vertex(*start, c), Vertex(*end, c)};
    Append(D3DPT_LINELIST, line);
    return 0;
}

int DrawTriangle3DBody(const VEC3* p1, const VEC3* p2, const VEC3* p3, int color, int fill, int draw, RECT* rect)
{
    const VEC3* points[3] = {p1, p2, p3};
    if (!draw) return Graphics_ProjectedPointsRect(points, 3, rect, 1);
    if (NoDevice()) return -1;
    Graphics_D3D9_PrepareDraw(nullptr, UNTEXTURED_3D | (fill ? D3D9_PREP_CULLING : 0));
    D3DCOLOR c = Graphics_D3D9_UserColor(color);
    const D3D9_VERTEX_3D a = Vertex(*p1, c), b = Vertex(*p2, c), d = Vertex(*p3, c);
    if (fill) {
        const D3D9_VERTEX_3D triangle[3] = {a, b, d};
        Append(D3DPT_TRIANGLELIST, triangle);
        return 0;
    }
    const D3D9_VERTEX_3D edges[6] = {a, b, b, d, d, a};
    Append(D3DPT_LINELIST, edges);
    return 0;
}

// The at-once prologue of caller geometry: the graph's first texture (or, when lit is set and none is
// given, the white texture) and the preparation word; false when the graph cannot be drawn.
bool PrepareArray(GRAPH_HANDLE* graph, int transparent, int flags, bool lit)
{
    Graphics_D3D9_FlushVertexBatch(0);
    Graphics_D3D9_EnsureSceneBegun();
    if (graph == nullptr && lit) graph = Graphics_GetGraphRecord(Graphics_GetWhiteTexture(), 0);
    if (graph == nullptr) {
        if (lit) return false;
        Graphics_D3D9_PrepareDraw(nullptr, flags | (transparent ? D3D9_PREP_TRANSPARENT : 0));
        return true;
    }
    if (graph->SharedImage == nullptr || graph->DrawInfoCount <= 0) return false;
    IDirect3DTexture9* texture = Graphics_D3D9_TileTexture(graph->DrawInfo[0].Tile);
    if (texture == nullptr) return false;
    Graphics_D3D9_PrepareDraw(texture, flags | Graphics_D3D9_GraphPrepareBits(graph, transparent));
    return true;
}

// The lit 3D vertices of the arrays and buffers: while a shadow map is in use or drawn into, through the
// declaration of format 7 and the standard 3D shaders, which test and write the maps (unless 3D drawing is
// kept on the fixed pipeline); otherwise by their vertex format, drawn as the preparation chose.
void SetLitVertexInput()
{
    const GRAPHICS_DRAW_STATE& g = GraphicsDrawState;
    IDirect3DVertexDeclaration9* declaration = D3D9Shaders.StandardDeclarations[7];
    bool shaders = Graphics_D3D9_BaseShadersActive() && !D3D9Shaders.Standard3DOff && declaration != nullptr;
    if (shaders && (g.ShadowMapSlotCount > 0 || g.ShadowMapDrawing)) {
        Graphics_D3D9_StateCache_SetVertexDeclaration(declaration);
        Graphics_D3D9_Shader_Normal3DDraw_Setup();
        return;
    }
    Graphics_D3D9_StateCache_SetFVF(D3D9_FVF_3D_LIT);
}

template <typename VERTEX> struct ARRAY_KIND;
template <> struct ARRAY_KIND<VERTEX_3D> {
    static const DWORD FVF = D3D9_FVF_3D_TEX;
    static const int Flags = ARRAY_3D;
    static constexpr bool Lit = false;
};
template <> struct ARRAY_KIND<VERTEX3D> {
    static const DWORD FVF = D3D9_FVF_3D_LIT;
    static const int Flags = LIT_3D;
    static constexpr bool Lit = true;
};

template <typename VERTEX>
int DrawArray3D(VERTEX* vertices, int count, int type, GRAPH_HANDLE* graph, int transparent)
{
    using KIND = ARRAY_KIND<VERTEX>;
    if (NoDevice() || !UsableType(type) || count < 0 || (count > 0 && vertices == nullptr)) return -1;
    if (!PrepareArray(graph, transparent, KIND::Flags, KIND::Lit)) return -1;
    // A count of no primitives is handed on as well: the device refuses it, and the call is counted.
    UINT primitives = Graphics_D3D9_PrimitiveCount(type, count);
    if constexpr (KIND::Lit) {
        SetLitVertexInput();
    } else {
        Graphics_D3D9_StateCache_SetFVF(KIND::FVF);
    }
    Graphics_D3D9_StateCache_DrawPrimitiveUP(static_cast<D3DPRIMITIVETYPE>(type), primitives, vertices,
                                             sizeof(VERTEX));
    GraphicsState.DrawCallCount++;
    return 0;
}

// Every index must name a vertex of the array: the device would read past it otherwise.
template <typename INDEX>
bool IndicesInside(const INDEX* indices, int count, int vertices)
{
    for (int i = 0; i < count; i++) {
        if (static_cast<uint64_t>(indices[i]) >= static_cast<uint64_t>(vertices)) return false;
    }
    return true;
}

template <typename VERTEX, typename INDEX>
int DrawIndexed3D(VERTEX* vertices, int vertexCount, const INDEX* indices, int indexCount, int type,
                  GRAPH_HANDLE* graph, int transparent)
{
    using KIND = ARRAY_KIND<VERTEX>;
    if (NoDevice() || !UsableType(type) || vertexCount <= 0 || vertices == nullptr || indexCount < 0 ||
        (indexCount > 0 && indices == nullptr) || !IndicesInside(indices, indexCount, vertexCount)) {
        return -1;
    }
    if (!PrepareArray(graph, transparent, KIND::Flags, KIND::Lit)) return -1;
    // A count of no primitives is handed on as well: the device refuses it, and the call is counted.
    UINT primitives = Graphics_D3D9_PrimitiveCount(type, indexCount);
    if constexpr (KIND::Lit) {
        SetLitVertexInput();
    } else {
        Graphics_D3D9_StateCache_SetFVF(KIND::FVF);
    }
    Graphics_D3D9_StateCache_DrawIndexedPrimitiveUP(static_cast<D3DPRIMITIVETYPE>(type), 0,
                                                    static_cast<UINT>(vertexCount), primitives, indices,
                                                    sizeof(INDEX) == 2 ? D3DFMT_INDEX16 : D3DFMT_INDEX32, vertices,
                                                    sizeof(VERTEX));
    GraphicsState.DrawCallCount++;
    return 0;
}

int DrawPrimitive3DSimpleBody(VERTEX_3D* vertices, int count, int type, GRAPH_HANDLE* graph, int transparent)
{
    return DrawArray3D(vertices, count, type, graph, transparent);
}

int DrawPrimitive3DBody(VERTEX3D* vertices, int count, int type, GRAPH_HANDLE* graph, int transparent)
{
    return DrawArray3D(vertices, count, type, graph, transparent);
}

int DrawIndexedPrimitive3DSimpleBody(VERTEX_3D* vertices, int vertexCount, const uint16_t* indices, int indexCount,
                                     int type, GRAPH_HANDLE* graph, int transparent)
{
    return DrawIndexed3D(vertices, vertexCount, indices, indexCount, type, graph, transparent);
}

int DrawIndexed32Primitive3DSimpleBody(VERTEX_3D* vertices, int vertexCount, const uint32_t* indices,
                                       int indexCount, int type, GRAPH_HANDLE* graph, int transparent)
{
    return DrawIndexed3D(vertices, vertexCount, indices, indexCount, type, graph, transparent);
}

int DrawIndexedPrimitive3DBody(VERTEX3D* vertices, int vertexCount, const uint16_t* indices, int indexCount,
                               int type, GRAPH_HANDLE* graph, int transparent)
{
    return DrawIndexed3D(vertices, vertexCount, indices, indexCount, type, graph, transparent);
}

int DrawIndexed32Primitive3DBody(VERTEX3D* vertices, int vertexCount, const uint32_t* indices, int indexCount,
                                 int type, GRAPH_HANDLE* graph, int transparent)
{
    return DrawIndexed3D(vertices, vertexCount, indices, indexCount, type, graph, transparent);
}

// ---- Vertex and index buffer handles.

// The device buffer of a handle, in the handle's back-end part.
template <typename DEVICE>
DEVICE*& DeviceOf(BUFFER_HANDLE* buffer)
{
    return *reinterpret_cast<DEVICE**>(buffer->BackEnd);
}

// A device that neither processes vertices in hardware nor runs vertex shaders 2.0 gets no device buffers:
// drawing then reads the handles' system-memory copies.
bool DeviceBuffersUsable()
{
    const GRAPHICS_D3D9_STATE& b = D3D9Backend;
    return b.HardwareVertexProcessing || b.VertexShaderVersion >= D3DVS_VERSION(2, 0);
}

// The byte length of a handle's device buffer: 0 when it gets none (no device), -1 when the device cannot
// hold it (an empty or oversized handle, which the device refuses as Direct3D 11 does).
int64_t DeviceBufferBytes(const BUFFER_HANDLE* buffer)
{
    if (NoDevice() || !DeviceBuffersUsable()) return 0;
    uint64_t bytes = static_cast<uint64_t>(buffer->ElementSize) * static_cast<uint64_t>(buffer->ElementCount);
    return bytes == 0 || bytes > 0x7FFFFFFFu ? -1 : static_cast<int64_t>(bytes);
}

// Type 0 holds the standard 3D vertex, type 1 the shader vertex read through a declaration.
int CreateVertexBufferBody(VERTEX_BUFFER_HANDLE* buffer)
{
    IDirect3DVertexBuffer9*& device = DeviceOf<IDirect3DVertexBuffer9>(buffer);
    device = nullptr;
    if (buffer->ElementType != 0 && buffer->ElementType != 1) return -1;
    int64_t bytes = DeviceBufferBytes(buffer);
    if (bytes == 0) return 0;
    DWORD fvf = buffer->ElementType == 0 ? D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX2 : 0;
    if (bytes < 0 || Direct3DDevice9_CreateVertexBuffer(static_cast<UINT>(bytes), D3DUSAGE_WRITEONLY, fvf,
                                                        D3DPOOL_DEFAULT, &device, nullptr) != S_OK) {
        device = nullptr;
        Log_AddTextW(L"頂点バッファの作成に失敗しました\n");
        return -1;
    }
    return 0;
}

int CreateIndexBufferBody(INDEX_BUFFER_HANDLE* buffer)
{
    IDirect3DIndexBuffer9*& device = DeviceOf<IDirect3DIndexBuffer9>(buffer);
    device = nullptr;
    int64_t bytes = DeviceBufferBytes(buffer);
    if (bytes == 0) return 0;
    D3DFORMAT format = buffer->ElementType == 1 ? D3DFMT_INDEX32 : D3DFMT_INDEX16;
    if (bytes < 0 || Direct3DDevice9_CreateIndexBuffer(static_cast<UINT>(bytes), D3DUSAGE_WRITEONLY, format,
                                                       D3DPOOL_DEFAULT, &device, nullptr) != S_OK) {
        device = nullptr;
        Log_AddTextW(L"インデックスバッファの作成に失敗しました\n");
        return -1;
    }
    return 0;
}

// A run of elements into the device buffer; -1 when its lock fails. A run past the buffer's end is
// refused: the lock would reach past the device buffer.
template <typename DEVICE, typename LOCK, typename UNLOCK>
int Upload(BUFFER_HANDLE* buffer, int first, const void* data, int count, LOCK lock, UNLOCK unlock,
           const wchar_t* lockFailure)
{
    DEVICE* device = DeviceOf<DEVICE>(buffer);
    if (device == nullptr || count <= 0) return 0;
    if (first < 0 || first > buffer->ElementCount - count) return -1;
    UINT offset = static_cast<UINT>(first) * static_cast<UINT>(buffer->ElementSize);
    UINT bytes = static_cast<UINT>(count) * static_cast<UINT>(buffer->ElementSize);
    void* target = nullptr;
    if (lock(device, offset, bytes, &target, 0) != S_OK || target == nullptr) {
        Log_AddTextW(lockFailure);
        return -1;
    }
    std::memcpy(target, data, bytes);
    unlock(device);
    return 0;
}

int SetVertexBufferDataBody(VERTEX_BUFFER_HANDLE* buffer, int first, const void* data, int count)
{
    return Upload<IDirect3DVertexBuffer9>(buffer, first, data, count, Direct3DVertexBuffer9_Lock,
                                          Direct3DVertexBuffer9_Unlock, L"頂点バッファのロックに失敗しました\n");
}

int SetIndexBufferDataBody(INDEX_BUFFER_HANDLE* buffer, int first, const void* data, int count)
{
    return Upload<IDirect3DIndexBuffer9>(buffer, first, data, count, Direct3DIndexBuffer9_Lock,
                                         Direct3DIndexBuffer9_Unlock, L"インデックスバッファのロックに失敗しました\n");
}

int ReleaseVertexBufferBody(VERTEX_BUFFER_HANDLE* buffer)
{
    IDirect3DVertexBuffer9*& device = DeviceOf<IDirect3DVertexBuffer9>(buffer);
    if (device != nullptr && D3D9State.StreamBuffer == device) Graphics_D3D9_StateCache_SetVertexBuffer(nullptr, 0);
    Direct3D9Object_ReleaseAndClear(device);
    return 0;
}

int ReleaseIndexBufferBody(INDEX_BUFFER_HANDLE* buffer)
{
    IDirect3DIndexBuffer9*& device = DeviceOf<IDirect3DIndexBuffer9>(buffer);
    if (device != nullptr && D3D9State.IndexBuffer == device) Graphics_D3D9_StateCache_SetIndexBuffer(nullptr);
    Direct3D9Object_ReleaseAndClear(device);
    return 0;
}

// Vertex type 1 is drawn by the application's own shaders, which need the programmable pipeline.
bool DrawableVertices(const VERTEX_BUFFER_HANDLE* vertices)
{
    return vertices != nullptr && vertices->Data != nullptr && vertices->ElementType == 0;
}

int DrawPrimitiveBufferBody(VERTEX_BUFFER_HANDLE* buffer, int type, int first, int count, GRAPH_HANDLE* graph,
                            int transparent)
{
    if (NoDevice() || !UsableType(type) || !DrawableVertices(buffer)) return -1;
    if (!Graphics_BufferRunInside(buffer, first, count)) return -1;
    if (!PrepareArray(graph, transparent, LIT_3D, true)) return -1;
    // A count of no primitives is handed on as well: the device refuses it, and the call is counted.
    UINT primitives = Graphics_D3D9_PrimitiveCount(type, count);
    SetLitVertexInput();
    IDirect3DVertexBuffer9* device = DeviceOf<IDirect3DVertexBuffer9>(buffer);
    auto kind = static_cast<D3DPRIMITIVETYPE>(type);
    if (device != nullptr) {
        Graphics_D3D9_StateCache_SetVertexBuffer(device, static_cast<UINT>(buffer->ElementSize));
        Direct3DDevice9_DrawPrimitive(kind, static_cast<UINT>(first), primitives);
    } else {
        Graphics_D3D9_StateCache_DrawPrimitiveUP(kind, primitives,
                                                 buffer->Data + static_cast<size_t>(first) * buffer->ElementSize,
                                                 static_cast<UINT>(buffer->ElementSize));
    }
    GraphicsState.DrawCallCount++;
    return 0;
}

// Indices of the run checked against the vertices the system-memory draw may read.
bool BufferIndicesInside(const INDEX_BUFFER_HANDLE* indices, int first, int count, int vertices)
{
    const uint8_t* start = indices->Data + static_cast<size_t>(first) * indices->ElementSize;
    if (indices->ElementType == 1) return IndicesInside(reinterpret_cast<const uint32_t*>(start), count, vertices);
    return IndicesInside(reinterpret_cast<const uint16_t*>(start), count, vertices);
}

int DrawIndexedPrimitiveBufferBody(VERTEX_BUFFER_HANDLE* vertices, INDEX_BUFFER_HANDLE* indices, int type,
                                   int baseVertex, int lowestVertex, int vertexCount, int firstIndex, int indexCount,
                                   GRAPH_HANDLE* graph, int transparent)
{
    if (NoDevice() || !UsableType(type) || !DrawableVertices(vertices) || indices == nullptr ||
        indices->Data == nullptr) {
        return -1;
    }
    // The run of indices inside the index buffer, the vertices the call names inside the vertex buffer.
    if (!Graphics_IndexedRunInside(vertices, indices, baseVertex, lowestVertex, vertexCount, firstIndex, indexCount)) {
        return -1;
    }
    if (!PrepareArray(graph, transparent, LIT_3D, true)) return -1;
    // A count of no primitives is handed on as well: the device refuses it, and the call is counted.
    UINT primitives = Graphics_D3D9_PrimitiveCount(type, indexCount);
    SetLitVertexInput();
    auto kind = static_cast<D3DPRIMITIVETYPE>(type);
    IDirect3DVertexBuffer9* vertexDevice = DeviceOf<IDirect3DVertexBuffer9>(vertices);
    IDirect3DIndexBuffer9* indexDevice = DeviceOf<IDirect3DIndexBuffer9>(indices);
    if (vertexDevice != nullptr && indexDevice != nullptr) {
        Graphics_D3D9_StateCache_SetVertexBuffer(vertexDevice, static_cast<UINT>(vertices->ElementSize));
        Graphics_D3D9_StateCache_SetIndexBuffer(indexDevice);
        Direct3DDevice9_DrawIndexedPrimitive(kind, baseVertex, static_cast<UINT>(lowestVertex),
                                             static_cast<UINT>(vertexCount), static_cast<UINT>(firstIndex),
                                             primitives);
    } else {
        int available = vertices->ElementCount - baseVertex;
        if (!BufferIndicesInside(indices, firstIndex, indexCount, available)) return -1;
        Graphics_D3D9_StateCache_DrawIndexedPrimitiveUP(
            kind, static_cast<UINT>(lowestVertex), static_cast<UINT>(vertexCount), primitives,
            indices->Data + static_cast<size_t>(firstIndex) * indices->ElementSize,
            indices->ElementType == 1 ? D3DFMT_INDEX32 : D3DFMT_INDEX16,
            vertices->Data + static_cast<size_t>(baseVertex) * vertices->ElementSize,
            static_cast<UINT>(vertices->ElementSize));
    }
    GraphicsState.DrawCallCount++;
    return 0;
}

} // namespace

UINT Graphics_D3D9_PrimitiveCount(int type, int vertices)
{
    switch (type) {
    case D3DPT_POINTLIST: return static_cast<UINT>(vertices);
    case D3DPT_LINELIST: return static_cast<UINT>(vertices / 2);
    case D3DPT_LINESTRIP: return vertices > 1 ? static_cast<UINT>(vertices - 1) : 0;
    case D3DPT_TRIANGLELIST: return static_cast<UINT>(vertices / 3);
    default: return vertices > 2 ? static_cast<UINT>(vertices - 2) : 0;
    }
}

void Graphics_D3D9_ReleaseBufferHandles()
{
    Handle_ForEachBlock(HANDLE_TYPE_VERTEXBUFFER,
                        [](HANDLE_HEADER* block) { ReleaseVertexBufferBody(reinterpret_cast<VERTEX_BUFFER_HANDLE*>(block)); });
    Handle_ForEachBlock(HANDLE_TYPE_INDEXBUFFER,
                        [](HANDLE_HEADER* block) { ReleaseIndexBufferBody(reinterpret_cast<INDEX_BUFFER_HANDLE*>(block)); });
}

// The device buffers made again and filled from the system-memory copies.
void Graphics_D3D9_RecreateBufferHandles()
{
    Handle_ForEachBlock(HANDLE_TYPE_VERTEXBUFFER, [](HANDLE_HEADER* block) {
        auto* buffer = reinterpret_cast<VERTEX_BUFFER_HANDLE*>(block);
        CreateVertexBufferBody(buffer);
        if (buffer->Data != nullptr) SetVertexBufferDataBody(buffer, 0, buffer->Data, buffer->ElementCount);
    });
    Handle_ForEachBlock(HANDLE_TYPE_INDEXBUFFER, [](HANDLE_HEADER* block) {
        auto* buffer = reinterpret_cast<INDEX_BUFFER_HANDLE*>(block);
        CreateIndexBufferBody(buffer);
        if (buffer->Data != nullptr) SetIndexBufferDataBody(buffer, 0, buffer->Data, buffer->ElementCount);
    });
}

void Graphics_D3D9_FillDraw3DBodies(GRAPHICS_BACKEND_BODIES* b)
{
    b->DrawPixel3D = DrawPixel3DBody;
    b->DrawLine3D = DrawLine3DBody;
    b->DrawTriangle3D = DrawTriangle3DBody;
    b->DrawPrimitive3DSimple = DrawPrimitive3DSimpleBody;
    b->DrawPrimitive3D = DrawPrimitive3DBody;
    b->DrawIndexedPrimitive3DSimple = DrawIndexedPrimitive3DSimpleBody;
    b->DrawIndexed32Primitive3DSimple = DrawIndexed32Primitive3DSimpleBody;
    b->DrawIndexedPrimitive3D = DrawIndexedPrimitive3DBody;
    b->DrawIndexed32Primitive3D = DrawIndexed32Primitive3DBody;
    b->CreateVertexBuffer = CreateVertexBufferBody;
    b->SetVertexBufferData = SetVertexBufferDataBody;
    b->ReleaseVertexBuffer = ReleaseVertexBufferBody;
    b->CreateIndexBuffer = CreateIndexBufferBody;
    b->SetIndexBufferData = SetIndexBufferDataBody;
    b->ReleaseIndexBuffer = ReleaseIndexBufferBody;
    b->DrawPrimitiveBuffer = DrawPrimitiveBufferBody;
    b->DrawIndexedPrimitiveBuffer = DrawIndexedPrimitiveBufferBody;
}

} // namespace Harvo
