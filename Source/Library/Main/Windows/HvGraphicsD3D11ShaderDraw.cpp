// Direct3D 11 drawing with the application's shaders: the state set-up from
// the graphics core's shader bindings (shaders, shader textures, blend and
// alpha test straight into the state cache) and the draws of vertex buffers
// of shader vertices, with or without an index buffer. Also the body table
// entries of the device-resource files.
// Calls: ../HvGraphicsBuffer, ../HvGraphicsDraw2D, ../HvGraphicsGraph,
// ../HvGraphicsShadowMap, ../HvHandle, HvD3D11Wrap, HvGraphicsD3D11Batch,
// HvGraphicsD3D11Buffer, HvGraphicsD3D11BufferDraw, HvGraphicsD3D11ShadowMap,
// HvGraphicsD3D11StateCache, HvGraphicsD3D11StateConst,
// HvGraphicsD3D11StateShaders, HvGraphicsD3D11Submit,
// HvGraphicsD3D11Texture, HvGraphicsD3D11UserShader; reads the records of
// ../HvGraphicsShader, HvGraphicsD3D11Draw.
#include "HvGraphicsD3D11Resource.h"
#include "HvGraphicsD3D11Texture.h"
#include "../HvGraphicsGraph.h"

namespace Harvo {

namespace {

// Two routes lead to a draw here, and both pass through Graphics_D3D11_SetupUserShaderDraw, which
// turns ShaderDrawBindings and D3D11CoreDraw into state-cache calls. Array draws run
// SetupArrayDraw and then hand the caller's vertices to the submit functions with a layout number.
// Buffer draws first check the handle and the requested run, then SetupBufferDraw binds the device
// buffer and the draw reads from it directly. The later part walks the handle tables by type to
// release device objects and to make them again, using the records that the release step keeps.
const int SHADER_DRAW_FLAGS =
    DRAW_FLAG_SPECULAR | DRAW_FLAG_SAMPLER_ADDRESS | DRAW_FLAG_USER_SHADER | DRAW_FLAG_CULLING;
// Added for 3D draws only; 2D array draws pass 0 as their base flags.
const int SHADER_DRAW_3D_FLAGS = DRAW_FLAG_LIGHTING | DRAW_FLAG_FOG;
// The layout numbers go both to the submit functions and to Graphics_D3D11_BatchVertexShader, so
// the library vertex shader used as a fallback matches the vertices being sent.
const int LAYOUT_VERTEX3DSHADER = 6;
const int LAYOUT_VERTEX2DSHADER = 7;
const int ALPHA_TEST_GREATER = 5;
const int BLEND_SUB = 3;
// Blend mode 3 is the one mode whose row differs from its own number: 3 becomes 16, while 1 stays
// 1.
const int BLEND_SUB_ROW = 16;

// The view a shader-texture slot gives: the texture of a graph's first tile, or a shadow map's depth colour.
// The tile is the graph's own: a part of a graph cut into several textures may begin in any of them.
ID3D11ShaderResourceView* ShaderTextureView(int handle)
{
    // Shadow maps are tested first because their handles lead to a different record type from
    // graphs.
    if (Graphics_IsShadowMapHandle(handle)) {
        const SHADOW_MAP_HANDLE* shadowMap = Graphics_GetShadowMapRecord(handle, 0);
        return shadowMap != nullptr ? Graphics_D3D11_ShadowMapResourceView(shadowMap) : nullptr;
    }
    const GRAPH_HANDLE* graph = Graphics_GetGraphRecord(handle, 0);
    // DrawInfo[0] is read just below, so a graph without tiles has to be turned away here. A null
    // view simply leaves that slot empty.
    if (graph == nullptr || graph->SharedImage == nullptr || graph->DrawInfoCount <= 0) return nullptr;
    const GRAPH_TEXTURE_D3D11* texture = Graphics_D3D11_TileTexture(graph->DrawInfo[0].Tile);
    return texture != nullptr ? texture->ResourceView : nullptr;
}

// Gathers one view per slot and binds them in a single call starting at slot 0.
void BindShaderTextures()
{
    ID3D11ShaderResourceView* views[SHADER_TEXTURE_SLOTS] = {};
    int count = 0;
    for (int i = 0; i < SHADER_TEXTURE_SLOTS; i++) {
        views[i] = ShaderTextureView(ShaderDrawBindings.Textures[i]);
        // count ends as the last filled slot plus one, not the number of textures. With textures
        // in slots 0 and 2 it is 3, and the null in slot 1 is passed along, so each view keeps the
        // slot number the shader expects.
        if (views[i] != nullptr) count = i + 1;
    }
    // With no texture in any slot nothing is sent to the cache.
    if (count > 0) Graphics_D3D11_StateCache_SetShaderResources(0, count, views);
}

// The 3D set-up of a vertex-buffer draw: transforms, batch, user shaders, then the buffer itself.
int SetupBufferDraw(VERTEX_BUFFER_HANDLE* vertices, int primitive)
{
    // Tested before any state is touched, so a refused primitive type changes nothing.
    if (!Graphics_D3D11_IsDrawableTopology(primitive)) return -1;
    Graphics_BeginDraw3D(0);
    // Flushed before the shaders and blend mode change, so that earlier batched work is not drawn
    // with this draw's state.
    Graphics_D3D11_StateCache_Flush();
    Graphics_D3D11_SetupUserShaderDraw(SHADER_DRAW_3D_FLAGS, 0);
    Graphics_D3D11_StateCache_SetPrimitiveTopology(primitive);
    Graphics_D3D11_StateCache_SetInputLayout(Graphics_D3D11_ShaderVertexInputLayout());
    // The fixed stride holds because ShaderVertexBuffer lets through only records with ElementType
    // 1. Accepting another element type there would need another stride and input layout here.
    Graphics_D3D11_StateCache_SetVertexBuffer(Graphics_D3D11_DeviceBufferOf(vertices),
                                              static_cast<UINT>(sizeof(VERTEX3DSHADER)));
    return 0;
}

// The set-up of an array draw: 2D arrays keep the library's vertex shader, 3D ones take the bound one.
// A primitive type the device cannot draw is refused here, as the buffer draws refuse it, not drawn as nothing.
int SetupArrayDraw(bool is2D, int primitive)
{
    // The device is tested here because the array entry points do not test it themselves; the
    // buffer entry points do so before calling SetupBufferDraw.
    if (!D3D11_IsDeviceCreated() || !Graphics_D3D11_IsDrawableTopology(primitive)) return -1;
    Graphics_D3D11_StateCache_Flush();
    Graphics_D3D11_SetupUserShaderDraw(is2D ? 0 : SHADER_DRAW_3D_FLAGS, is2D ? 1 : 0);
    if (!is2D) Graphics_BeginDraw3D(0);
    return 0;
}

// Shared body of the four indexed array draws; the index pointer's type selects the instance, and
// with it the index format.
template <typename INDEX>
int DrawIndexedArray(bool is2D, const void* vertices, int vertexCount, const INDEX* indices, int indexCount,
                     int primitive)
{
    if (SetupArrayDraw(is2D, primitive) < 0) return -1;
    // An empty draw succeeds, but only after the set-up, so a missing device or an undrawable
    // primitive type still gives -1 and the state is already applied.
    if (indexCount == 0) return 0;
    // uint16_t indices are 2 bytes wide and give R16_UINT; uint32_t indices give R32_UINT.
    DXGI_FORMAT format = sizeof(INDEX) == 2 ? DXGI_FORMAT_R16_UINT : DXGI_FORMAT_R32_UINT;
    return Graphics_D3D11_SubmitIndexedVertices(is2D ? LAYOUT_VERTEX2DSHADER : LAYOUT_VERTEX3DSHADER, primitive,
                                                vertices, vertexCount, indices, indexCount, format, is2D ? 1 : 0);
}

// Looks up a buffer that a shader draw can use. Null covers an unknown handle, a buffer of another
// vertex type and one that has no device buffer at present, so callers need one test only.
VERTEX_BUFFER_HANDLE* ShaderVertexBuffer(int buffer)
{
    VERTEX_BUFFER_HANDLE* record = Graphics_GetVertexBufferRecord(buffer, 0);
    if (record == nullptr || record->ElementType != 1 || Graphics_D3D11_DeviceBufferOf(record) == nullptr) {
        return nullptr;
    }
    return record;
}

} // namespace

// Applies the whole state of a shader draw and returns 0. is2D decides two things: whether the 3D
// depth flag is added, and which library vertex shader is used when the application's cannot be
// set.
int Graphics_D3D11_SetupUserShaderDraw(int baseFlags, int is2D)
{
    D3D11_STATE_CACHE& s = D3D11State;
    const D3D11_CORE_DRAW_STATE& core = D3D11CoreDraw;
    int flags = baseFlags | SHADER_DRAW_FLAGS | (is2D ? 0 : DRAW_FLAG_DEPTH_3D);
    // Shader draws take their textures from ShaderDrawBindings, so the texture of ordinary draws
    // is dropped before the prologue runs.
    if (s.Draw.Texture != nullptr) Graphics_D3D11_StateCache_SetTexture(nullptr, nullptr);
    Graphics_D3D11_DrawPrologueIfNeeded(flags);
    // A mode of -1 means no alpha test. The cache then gets reference -1 with "greater", a
    // comparison that any alpha from 0 upwards passes.
    if (core.AlphaTestMode != -1) {
        Graphics_D3D11_StateCache_SetAlphaTestRef(core.AlphaTestRef);
        Graphics_D3D11_StateCache_SetAlphaTestFunc(core.AlphaTestMode);
    } else {
        Graphics_D3D11_StateCache_SetAlphaTestRef(-1);
        Graphics_D3D11_StateCache_SetAlphaTestFunc(ALPHA_TEST_GREATER);
    }
    int row = core.BlendMode == BLEND_SUB ? BLEND_SUB_ROW : core.BlendMode;
    Graphics_D3D11_StateCache_SetBlendMode(row, core.CustomBlend, core.KeepDestAlpha);
    BindShaderTextures();
    const SHADER_DRAW_BINDINGS& bindings = ShaderDrawBindings;
    // A negative result means the bound handle gave no vertex shader, so the library's own for
    // this layout is set instead. The pixel shader below has no such fallback, and its result is
    // not looked at.
    if (Graphics_D3D11_StateCache_SetVertexShaderHandle(bindings.VertexShader) < 0) {
        int layout = is2D ? LAYOUT_VERTEX2DSHADER : LAYOUT_VERTEX3DSHADER;
        Graphics_D3D11_StateCache_SetVertexShader(Graphics_D3D11_BatchVertexShader(layout), 0);
    }
    // A geometry shader left from an earlier draw would go on processing this draw's primitives,
    // so it is removed when the current bindings supply none. The cache test skips the reset when
    // none is set.
    if (Graphics_D3D11_StateCache_SetGeometryShaderHandle(bindings.GeometryShader) < 0 && s.GeometryShader != nullptr) {
        Graphics_D3D11_StateCache_ResetGeometryShader();
    }
    Graphics_D3D11_StateCache_SetPixelShaderHandle(bindings.PixelShader);
    return 0;
}

int Graphics_D3D11_DrawShaderPrimitive2D(VERTEX2DSHADER* vertices, int count, int primitive)
{
    // The set-up comes before the empty check, as in DrawIndexedArray, so both kinds of array draw
    // treat a count of 0 alike.
    if (SetupArrayDraw(true, primitive) < 0) return -1;
    if (count == 0) return 0;
    return Graphics_D3D11_SubmitVertices(LAYOUT_VERTEX2DSHADER, primitive, vertices, count, 1);
}

int Graphics_D3D11_DrawIndexedShaderPrimitive2D(VERTEX2DSHADER* vertices, int vertexCount, const uint16_t* indices,
                                                int indexCount, int primitive)
{
    return DrawIndexedArray(true, vertices, vertexCount, indices, indexCount, primitive);
}

int Graphics_D3D11_DrawIndexed32ShaderPrimitive2D(VERTEX2DSHADER* vertices, int vertexCount, const uint32_t* indices,
                                                  int indexCount, int primitive)
{
    return DrawIndexedArray(true, vertices, vertexCount, indices, indexCount, primitive);
}

int Graphics_D3D11_DrawShaderPrimitive3D(VERTEX3DSHADER* vertices, int count, int primitive)
{
    if (SetupArrayDraw(false, primitive) < 0) return -1;
    if (count == 0) return 0;
    return Graphics_D3D11_SubmitVertices(LAYOUT_VERTEX3DSHADER, primitive, vertices, count, 0);
}

int Graphics_D3D11_DrawIndexedShaderPrimitive3D(VERTEX3DSHADER* vertices, int vertexCount, const uint16_t* indices,
                                                int indexCount, int primitive)
{
    return DrawIndexedArray(false, vertices, vertexCount, indices, indexCount, primitive);
}

int Graphics_D3D11_DrawIndexed32ShaderPrimitive3D(VERTEX3DSHADER* vertices, int vertexCount, const uint32_t* indices,
                                                  int indexCount, int primitive)
{
    return DrawIndexedArray(false, vertices, vertexCount, indices, indexCount, primitive);
}

// Draws count vertices from first on, straight from the device buffer. The handle, the device and
// the run are all checked before any state changes.
int Graphics_D3D11_DrawShaderPrimitiveBuffer(int buffer, int primitive, int first, int count)
{
    VERTEX_BUFFER_HANDLE* vertices = ShaderVertexBuffer(buffer);
    // The order matters: the run check receives the record, so the null test has to come first.
    if (vertices == nullptr || !D3D11_IsDeviceCreated() || !Graphics_BufferRunInside(vertices, first, count)) {
        return -1;
    }
    if (SetupBufferDraw(vertices, primitive) < 0) return -1;
    return Graphics_D3D11_DrawFromVertexBuffer(first, count);
}

// lowestVertex and vertexCount serve only the range check; the draw itself takes firstIndex,
// indexCount and baseVertex. Direct3D adds baseVertex to each index it reads, so index 5 with a
// baseVertex of 100 fetches vertex 105.
int Graphics_D3D11_DrawIndexedShaderPrimitiveBuffer(int vertexBuffer, int indexBuffer, int primitive, int baseVertex,
                                                    int lowestVertex, int vertexCount, int firstIndex, int indexCount)
{
    VERTEX_BUFFER_HANDLE* vertices = ShaderVertexBuffer(vertexBuffer);
    INDEX_BUFFER_HANDLE* indices = Graphics_GetIndexBufferRecord(indexBuffer, 0);
    if (vertices == nullptr || indices == nullptr || Graphics_D3D11_DeviceBufferOf(indices) == nullptr ||
        !D3D11_IsDeviceCreated()) {
        return -1;
    }
    // Kept apart from the test above because it needs both records to be present.
    if (!Graphics_IndexedRunInside(vertices, indices, baseVertex, lowestVertex, vertexCount, firstIndex, indexCount)) {
        return -1;
    }
    // Only the vertex side is bound here; the index buffer goes to the draw call below.
    if (SetupBufferDraw(vertices, primitive) < 0) return -1;
    return Graphics_D3D11_DrawFromIndexBuffer(indices, firstIndex, indexCount, baseVertex);
}

namespace {

// As Handle_ForEachBlock, after each handle's loads are done: a load still running
// would write into the objects being released.
template <typename VISIT>
void ForEachLoadedHandle(int type, VISIT visit)
{
    Handle_ForEachBlock(type, [&visit](HANDLE_HEADER* block) {
        Handle_WaitAsyncLoad(block->Handle);
        visit(block);
    });
}

D3D11_CONSTANT_BUFFER* ConstantsOf(HANDLE_HEADER* block)
{
    // BackEnd points to the slot that holds the back-end's object, hence the extra dereference.
    // The slot can be null, which both callers test for.
    return static_cast<D3D11_CONSTANT_BUFFER*>(*reinterpret_cast<SHADER_CONSTANT_BUFFER_HANDLE*>(block)->BackEnd);
}

} // namespace

// Releases the device objects of each handle type in turn, while the handles stay valid for
// Graphics_D3D11_RecreateHandleDeviceObjects.
void Graphics_D3D11_ReleaseHandleDeviceObjects()
{
    // The empty visit is there for its wait alone: loads of all graphs finish first, then the next
    // call releases their textures together.
    ForEachLoadedHandle(HANDLE_TYPE_GRAPH, [](HANDLE_HEADER*) {});
    Graphics_D3D11_ReleaseGraphHandleTextures();
    ForEachLoadedHandle(HANDLE_TYPE_SHADOWMAP, [](HANDLE_HEADER* block) {
        Graphics_D3D11_ReleaseShadowMapTexture(reinterpret_cast<SHADOW_MAP_HANDLE*>(block));
    });
    ForEachLoadedHandle(HANDLE_TYPE_VERTEXBUFFER, [](HANDLE_HEADER* block) {
        Graphics_D3D11_ReleaseVertexBuffer(reinterpret_cast<VERTEX_BUFFER_HANDLE*>(block));
    });
    ForEachLoadedHandle(HANDLE_TYPE_INDEXBUFFER, [](HANDLE_HEADER* block) {
        Graphics_D3D11_ReleaseIndexBuffer(reinterpret_cast<INDEX_BUFFER_HANDLE*>(block));
    });
    ForEachLoadedHandle(HANDLE_TYPE_SHADER, [](HANDLE_HEADER* block) {
        Graphics_D3D11_ReleaseShader(reinterpret_cast<SHADER_HANDLE*>(block));
    });
    // Constant buffers keep their records and copies; only the device buffer goes with the device.
    ForEachLoadedHandle(HANDLE_TYPE_SHADERCONSTANTBUFFER, [](HANDLE_HEADER* block) {
        D3D11_CONSTANT_BUFFER* constants = ConstantsOf(block);
        if (constants != nullptr) D3D11_ReleaseObject(constants->Buffer, D3D11Buffer_Release);
    });
}

// After the graphs: shadow maps, vertex buffers, index buffers, shaders, constant buffers.
void Graphics_D3D11_RecreateHandleDeviceObjects()
{
    // Expects the old objects to have been released already; each walk finds the same handle
    // records again and gives them new device objects.
    Handle_ForEachBlock(HANDLE_TYPE_SHADOWMAP, [](HANDLE_HEADER* block) {
        Graphics_D3D11_CreateShadowMapTexture(reinterpret_cast<SHADOW_MAP_HANDLE*>(block), 0);
    });
    Handle_ForEachBlock(HANDLE_TYPE_VERTEXBUFFER, [](HANDLE_HEADER* block) {
        Graphics_D3D11_VertexBuffer_CreateDeviceBuffer(reinterpret_cast<VERTEX_BUFFER_HANDLE*>(block), 1);
    });
    Handle_ForEachBlock(HANDLE_TYPE_INDEXBUFFER, [](HANDLE_HEADER* block) {
        Graphics_D3D11_IndexBuffer_CreateDeviceBuffer(reinterpret_cast<INDEX_BUFFER_HANDLE*>(block), 1);
    });
    Handle_ForEachBlock(HANDLE_TYPE_SHADER, [](HANDLE_HEADER* block) {
        Graphics_D3D11_RecreateShaderObject(reinterpret_cast<SHADER_HANDLE*>(block));
    });
    Handle_ForEachBlock(HANDLE_TYPE_SHADERCONSTANTBUFFER, [](HANDLE_HEADER* block) {
        D3D11_CONSTANT_BUFFER* constants = ConstantsOf(block);
        // The new buffer is made from the D3D11_CONSTANT_BUFFER record that the release step left
        // in place.
        if (constants != nullptr) Graphics_D3D11_ConstantBuffer_RecreateDevice(constants);
    });
}

// Fills only the resource and shader-draw entries of the table and leaves the other members as
// they were. Code that calls through the table reaches the functions of this back-end, so a new
// body has to be entered here to be found.
void Graphics_D3D11_FillResourceBodies(GRAPHICS_BACKEND_BODIES* b)
{
    b->CreateVertexBuffer = Graphics_D3D11_CreateVertexBuffer;
    b->SetVertexBufferData = Graphics_D3D11_SetVertexBufferData;
    b->ReleaseVertexBuffer = Graphics_D3D11_ReleaseVertexBuffer;
    b->CreateIndexBuffer = Graphics_D3D11_CreateIndexBuffer;
    b->SetIndexBufferData = Graphics_D3D11_SetIndexBufferData;
    b->ReleaseIndexBuffer = Graphics_D3D11_ReleaseIndexBuffer;
    b->CreateShader = Graphics_D3D11_CreateShader;
    b->ReleaseShader = Graphics_D3D11_ReleaseShader;
    b->CreateShaderConstantBuffer = Graphics_D3D11_ShaderConstantBuffer_Create;
    b->GetShaderConstantBufferData = Graphics_D3D11_ShaderConstantBuffer_GetData;
    b->SetShaderConstantBuffer = Graphics_D3D11_ShaderConstantBuffer_Bind;
    b->UpdateShaderConstantBuffer = Graphics_D3D11_ShaderConstantBuffer_Update;
    b->ReleaseShaderConstantBuffer = Graphics_D3D11_ShaderConstantBuffer_Release;
    b->LoadModelShaders = Graphics_D3D11_SetupModelShaders;
    b->CreateShadowMap = Graphics_D3D11_CreateShadowMapTexture;
    b->ReleaseShadowMap = Graphics_D3D11_ReleaseShadowMapTexture;
    b->BeginShadowMapDraw = Graphics_D3D11_BeginShadowMapDraw;
    b->EndShadowMapDraw = Graphics_D3D11_EndShadowMapDraw;
    b->SetUseShadowMap = Graphics_D3D11_SetShadowMapSlot;
    b->UpdateShadowMapParams = Graphics_D3D11_UpdateShadowMapParams;
    b->UpdateShadowMapMatrices = Graphics_D3D11_UpdateShadowMapMatrices;
    b->DrawShaderPrimitive2D = Graphics_D3D11_DrawShaderPrimitive2D;
    b->DrawIndexedShaderPrimitive2D = Graphics_D3D11_DrawIndexedShaderPrimitive2D;
    b->DrawIndexed32ShaderPrimitive2D = Graphics_D3D11_DrawIndexed32ShaderPrimitive2D;
    b->DrawShaderPrimitive3D = Graphics_D3D11_DrawShaderPrimitive3D;
    b->DrawIndexedShaderPrimitive3D = Graphics_D3D11_DrawIndexedShaderPrimitive3D;
    b->DrawIndexed32ShaderPrimitive3D = Graphics_D3D11_DrawIndexed32ShaderPrimitive3D;
    b->ApplyViewMatrix = Graphics_D3D11_ApplyViewMatrix;
    b->RefreshProjectionMatrix = Graphics_D3D11_RefreshProjectionMatrix;
    b->DrawPrimitiveBuffer = Graphics_D3D11_DrawPrimitiveBuffer;
    b->DrawIndexedPrimitiveBuffer = Graphics_D3D11_DrawIndexedPrimitiveBuffer;
    b->DrawShaderPrimitiveBuffer = Graphics_D3D11_DrawShaderPrimitiveBuffer;
    b->DrawIndexedShaderPrimitiveBuffer = Graphics_D3D11_DrawIndexedShaderPrimitiveBuffer;
}

} // namespace Harvo
