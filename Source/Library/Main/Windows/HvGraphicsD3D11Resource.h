// Direct3D 11 back-end, device resources of the graphics core's handles: the
// device buffers of vertex and index buffers, user shaders and shader
// constant buffers, shadow-map textures with their constant buffers, and the
// drawing of vertex buffers with the bound user shaders. Shared by
// HvGraphicsD3D11Buffer.cpp, HvGraphicsD3D11UserShader.cpp,
// HvGraphicsD3D11ShadowMap.cpp and HvGraphicsD3D11ShaderDraw.cpp.
#pragma once

#include "HvGraphicsD3D11State.h"
#include "HvGraphicsShader.h"

namespace Harvo {

// ---- Vertex and index buffers (HvGraphicsD3D11Buffer.cpp).
// Creates the device buffer into the record's slot; with upload set, writes the whole copy again. 0 or -1.
int Graphics_D3D11_VertexBuffer_CreateDeviceBuffer(VERTEX_BUFFER_HANDLE* buffer, int upload);
int Graphics_D3D11_IndexBuffer_CreateDeviceBuffer(INDEX_BUFFER_HANDLE* buffer, int upload);
int Graphics_D3D11_VertexBuffer_ReleaseDeviceBuffer(VERTEX_BUFFER_HANDLE* buffer);
int Graphics_D3D11_IndexBuffer_ReleaseDeviceBuffer(INDEX_BUFFER_HANDLE* buffer);
int Graphics_D3D11_CreateVertexBuffer(VERTEX_BUFFER_HANDLE* buffer);
int Graphics_D3D11_CreateIndexBuffer(INDEX_BUFFER_HANDLE* buffer);
int Graphics_D3D11_SetVertexBufferData(VERTEX_BUFFER_HANDLE* buffer, int first, const void* data, int count);
int Graphics_D3D11_SetIndexBufferData(INDEX_BUFFER_HANDLE* buffer, int first, const void* data, int count);
int Graphics_D3D11_ReleaseVertexBuffer(VERTEX_BUFFER_HANDLE* buffer);
int Graphics_D3D11_ReleaseIndexBuffer(INDEX_BUFFER_HANDLE* buffer);
ID3D11Buffer* Graphics_D3D11_DeviceBufferOf(const BUFFER_HANDLE* buffer);

// ---- User shaders and constant buffers (HvGraphicsD3D11UserShader.cpp).
int Graphics_D3D11_CreateShader(int shader, int kind, const void* code, int size, int freeCode, int onWorker);
int Graphics_D3D11_ReleaseShader(SHADER_HANDLE* shader);
// Makes the device shader again from the handle's copy of the code; 0 or -1.
int Graphics_D3D11_RecreateShaderObject(SHADER_HANDLE* shader);
int Graphics_D3D11_ShaderConstantBuffer_Create(int buffer, int size, int onWorker);
void* Graphics_D3D11_ShaderConstantBuffer_GetData(SHADER_CONSTANT_BUFFER_HANDLE* buffer);
int Graphics_D3D11_ShaderConstantBuffer_Bind(SHADER_CONSTANT_BUFFER_HANDLE* buffer, int stage, int slot);
int Graphics_D3D11_ShaderConstantBuffer_Update(SHADER_CONSTANT_BUFFER_HANDLE* buffer);
int Graphics_D3D11_ShaderConstantBuffer_Release(SHADER_CONSTANT_BUFFER_HANDLE* buffer);
int Graphics_D3D11_SetupModelShaders();
// Bind the object of a valid shader handle of the kind; -1 (nothing bound) for anything else.
// The shader-vertex input layout for the bound application vertex shader (its own signature).
ID3D11InputLayout* Graphics_D3D11_ShaderVertexInputLayout();
int Graphics_D3D11_StateCache_SetVertexShaderHandle(int shader);
int Graphics_D3D11_StateCache_SetGeometryShaderHandle(int shader);
int Graphics_D3D11_StateCache_SetPixelShaderHandle(int shader);

// ---- Shadow maps (HvGraphicsD3D11ShadowMap.cpp).
enum SHADOW_MAP_D3D11_OBJECT {
    SHADOW_MAP_D3D11_TEXTURE,
    SHADOW_MAP_D3D11_RESOURCE_VIEW,
    SHADOW_MAP_D3D11_TARGET_VIEW,
    SHADOW_MAP_D3D11_DEPTH_TEXTURE,
    SHADOW_MAP_D3D11_DEPTH_VIEW,
};

// Shader-resource slot of shadow-map slot 0; the three maps are read from here on.
const int D3D11_SHADOW_MAP_RESOURCE_SLOT = 8;

int Graphics_D3D11_CreateShadowMapTexture(SHADOW_MAP_HANDLE* shadowMap, int onWorker);
int Graphics_D3D11_ReleaseShadowMapTexture(SHADOW_MAP_HANDLE* shadowMap);
int Graphics_D3D11_UpdateShadowMapParams();
int Graphics_D3D11_UpdateShadowMapMatrices();
int Graphics_D3D11_SetShadowMapSlot(int slot, SHADOW_MAP_HANDLE* shadowMap);
int Graphics_D3D11_BeginShadowMapDraw(SHADOW_MAP_HANDLE* shadowMap);
int Graphics_D3D11_EndShadowMapDraw(SHADOW_MAP_HANDLE* shadowMap);
int Graphics_D3D11_ShadowMap_PrepareDelete();
// The map's colour texture with its render-target view, and its depth texture with its depth-stencil view.
void Graphics_D3D11_ShadowMapTarget(const SHADOW_MAP_HANDLE* shadowMap, ID3D11Texture2D** texture,
                                    ID3D11RenderTargetView** view);
void Graphics_D3D11_ShadowMapDepth(const SHADOW_MAP_HANDLE* shadowMap, ID3D11Texture2D** texture,
                                   ID3D11DepthStencilView** view);
ID3D11ShaderResourceView* Graphics_D3D11_ShadowMapResourceView(const SHADOW_MAP_HANDLE* shadowMap);
// Binds the views of the shadow maps in the draw state's slots for the 3D shaders; 1 when any slot holds one.
int Graphics_D3D11_BindShadowMapViews();
// With shadow maps in use: puts each slot's view at resource 8 + slot with a clamped linear sampler; returns
// the resource count, count unchanged when no slot resolves.
int Graphics_D3D11_AddShadowMapResources(ID3D11ShaderResourceView** views, int count);

// ---- Vertex buffers drawn with the built-in 3D shading (HvGraphicsD3D11BufferDraw.cpp).
// The view constant, and the projection constant rebuilt from the transform record; 0, -1 without a device.
int Graphics_D3D11_ApplyViewMatrix(const MAT4* matrix);
int Graphics_D3D11_RefreshProjectionMatrix(const MAT4* ignored);
// Flushes, sets the graph's texture (the white texture without one) and runs the prologue; 0 or -1.
int Graphics_D3D11_SetupPrimitiveDraw3D(int baseFlags, GRAPH_HANDLE* graph, int callerFlags, int tile);
int Graphics_D3D11_DrawPrimitiveBuffer(VERTEX_BUFFER_HANDLE* buffer, int primitive, int first, int count,
                                       GRAPH_HANDLE* graph, int transparent);
int Graphics_D3D11_DrawIndexedPrimitiveBuffer(VERTEX_BUFFER_HANDLE* vertices, INDEX_BUFFER_HANDLE* indices,
                                              int primitive, int baseVertex, int lowestVertex, int vertexCount,
                                              int firstIndex, int indexCount, GRAPH_HANDLE* graph, int transparent);

// A primitive type the device draws: point and line lists, line strips, triangle lists and strips
// (their numbers are the device's topologies); a fan or any other number would draw nothing.
inline bool Graphics_D3D11_IsDrawableTopology(int primitive)
{
    return primitive >= 1 && primitive <= 5;
}

// The draw call of a set-up buffer draw: the vertices alone, or through the index buffer's indices; 0.
int Graphics_D3D11_DrawFromVertexBuffer(int first, int count);
int Graphics_D3D11_DrawFromIndexBuffer(INDEX_BUFFER_HANDLE* indices, int firstIndex, int indexCount, int baseVertex);

// ---- Immediate submits (HvGraphicsD3D11Submit.cpp). The caller has drawn the batch already.
// How the caller's vertices are written into the mapped buffer when they are not copied as they are:
// count vertices from source to destination; the caller's array is only read.
struct D3D11_VERTEX_COPY {
    void (*Write)(uint8_t* destination, const uint8_t* source, int count, const void* context);
    const void* Context;
};

// Layout 0-7, a D3D11_PRIMITIVE_TOPOLOGY value, built-in-shader flag, an optional writer; 0, or -1
// when nothing was drawn.
int Graphics_D3D11_SubmitVertices(int layout, int topology, const void* vertices, int count, int builtInShader,
                                  const D3D11_VERTEX_COPY* copy = nullptr);
// Index format DXGI_FORMAT_R16_UINT or DXGI_FORMAT_R32_UINT.
int Graphics_D3D11_SubmitIndexedVertices(int layout, int topology, const void* vertices, int vertexCount,
                                         const void* indices, int indexCount, int format, int builtInShader,
                                         const D3D11_VERTEX_COPY* copy = nullptr);
// A grid of 2D vertices (row after row, columns x rows) drawn at once as indexed triangle strips, the
// vertex batch drawn first; 0 (also without a device), -1 for fewer than 2 columns or rows, more
// than 499 columns, more vertices than 16-bit indices reach, or a failed submit.
int Graphics_D3D11_DrawVertexGrid(const VERTEX_TEX_2D* grid, int columns, int rows);
// A dynamic, CPU-written buffer of at least bytes plus 16 KiB headroom, rounded up to 16; 0, or -1 after
// logging the failure text (a format with the byte width tried).
int Graphics_D3D11_CreateGeneralBuffer(uint32_t bytes, UINT bindFlag, const wchar_t* failure, ID3D11Buffer** buffer,
                                       UINT* byteWidth);
int Graphics_D3D11_GeneralIndexBuffer_Grow(uint32_t bytes, int format);
int Graphics_D3D11_GeneralIndexBuffer_Release(int format);

// ---- The caller's vertex arrays with the built-in shaders (HvGraphicsD3D11VertexArray.cpp). 0, or -1
// without a device, for a topology the device has not (a fan), a missing texture or a failed submit.
// With the shadow-map flag the graph argument carries a shadow-map handle value.
int Graphics_D3D11_DrawVertexArray2D(VERTEX2D* vertices, int count, int topology, GRAPH_HANDLE* graph,
                                     int transparent, int uvMode, int placed3D, int reverseX, int reverseY, int tile,
                                     int shadowMap);
int Graphics_D3D11_DrawPrimitive2D(VERTEX2D* vertices, int count, int topology, GRAPH_HANDLE* graph, int transparent,
                                   int placed3D, int unused1, int unused2, int tile);
int Graphics_D3D11_DrawPrimitive3DSimple(VERTEX_3D* vertices, int count, int topology, GRAPH_HANDLE* graph,
                                         int transparent);
int Graphics_D3D11_DrawPrimitive3D(VERTEX3D* vertices, int count, int topology, GRAPH_HANDLE* graph,
                                   int transparent);
int Graphics_D3D11_DrawIndexedPrimitive2D(VERTEX2D* vertices, int vertexCount, const uint16_t* indices,
                                          int indexCount, int topology, GRAPH_HANDLE* graph, int transparent);
int Graphics_D3D11_DrawIndexed32Primitive2D(VERTEX2D* vertices, int vertexCount, const uint32_t* indices,
                                            int indexCount, int topology, GRAPH_HANDLE* graph, int transparent);
int Graphics_D3D11_DrawIndexedPrimitive3DSimple(VERTEX_3D* vertices, int vertexCount, const uint16_t* indices,
                                                int indexCount, int topology, GRAPH_HANDLE* graph, int transparent);
int Graphics_D3D11_DrawIndexed32Primitive3DSimple(VERTEX_3D* vertices, int vertexCount, const uint32_t* indices,
                                                  int indexCount, int topology, GRAPH_HANDLE* graph, int transparent);
int Graphics_D3D11_DrawIndexedPrimitive3D(VERTEX3D* vertices, int vertexCount, const uint16_t* indices,
                                          int indexCount, int topology, GRAPH_HANDLE* graph, int transparent);
int Graphics_D3D11_DrawIndexed32Primitive3D(VERTEX3D* vertices, int vertexCount, const uint32_t* indices,
                                            int indexCount, int topology, GRAPH_HANDLE* graph, int transparent);
void Graphics_D3D11_FillVertexArrayBodies(GRAPHICS_BACKEND_BODIES* bodies);

// ---- Drawing with user shaders (HvGraphicsD3D11ShaderDraw.cpp).
int Graphics_D3D11_SetupUserShaderDraw(int baseFlags, int is2D);
int Graphics_D3D11_DrawShaderPrimitive2D(VERTEX2DSHADER* vertices, int count, int primitive);
int Graphics_D3D11_DrawIndexedShaderPrimitive2D(VERTEX2DSHADER* vertices, int vertexCount, const uint16_t* indices,
                                                int indexCount, int primitive);
int Graphics_D3D11_DrawIndexed32ShaderPrimitive2D(VERTEX2DSHADER* vertices, int vertexCount, const uint32_t* indices,
                                                  int indexCount, int primitive);
int Graphics_D3D11_DrawShaderPrimitive3D(VERTEX3DSHADER* vertices, int count, int primitive);
int Graphics_D3D11_DrawIndexedShaderPrimitive3D(VERTEX3DSHADER* vertices, int vertexCount, const uint16_t* indices,
                                                int indexCount, int primitive);
int Graphics_D3D11_DrawIndexed32ShaderPrimitive3D(VERTEX3DSHADER* vertices, int vertexCount, const uint32_t* indices,
                                                  int indexCount, int primitive);
int Graphics_D3D11_DrawShaderPrimitiveBuffer(int buffer, int primitive, int first, int count);
int Graphics_D3D11_DrawIndexedShaderPrimitiveBuffer(int vertices, int indices, int primitive, int baseVertex,
                                                    int lowestVertex, int vertexCount, int firstIndex,
                                                    int indexCount);

// Device re-creation: the handles' device objects go before the old device
// and come back on the new one from what the handles keep (code, contents, size).
void Graphics_D3D11_ReleaseHandleDeviceObjects();
void Graphics_D3D11_RecreateHandleDeviceObjects();

// Fills the body-table entries of the operations these files provide.
void Graphics_D3D11_FillResourceBodies(GRAPHICS_BACKEND_BODIES* bodies);

} // namespace Harvo
