// Direct3D 9 drawing with the application's shaders: the device objects of
// shader handles, the state set-up from the graphics core's shader bindings
// (shaders, shader textures, the draw state's blend and alpha test, the
// application's constant registers over the library's) and the draws of
// shader-vertex arrays and buffers with or without indices. Keeps no record
// of its own.
// Calls: HvD3D9Wrap, HvGraphicsD3D9, HvGraphicsD3D9Draw, HvGraphicsD3D9Draw3D,
// HvGraphicsD3D9ShaderConstant, HvGraphicsD3D9ShadowMap,
// HvGraphicsD3D9StateCache, HvGraphicsD3D9Texture, HvGraphicsD3D9Transform,
// ../HvGraphicsBuffer, ../HvGraphicsDraw2D, ../HvGraphicsGraph,
// ../HvGraphicsShader, ../HvGraphicsShadowMap, ../HvModelRender; reads the records of
// HvGraphicsD3D9Shader, ../HvGraphics, ../HvGraphicsState, ../HvHandle.
#include "HvGraphicsD3D9Shader.h"
#include "HvGraphicsD3D9State.h"
#include "../HvGraphics.h"
#include "../HvGraphicsGraph.h"
#include "../HvGraphicsShader.h"
#include "../HvChar.h"
#include "../HvHandle.h"
#include "../HvLog.h"
#include "../HvMemory.h"
#include "../HvModel.h"

#include <cstring>

namespace Harvo {

namespace {

// The draw state a draw with the application's shaders takes: smooth shading, specular, culling and the
// sampler addressing, and in 3D the 3D depth settings and the lights and material too. Fog stays off: the
// fixed fog would paint over the output of a vertex shader that writes no fog value.
const int USER_SHADER_PREPARE_2D = D3D9_PREP_GOURAUD | D3D9_PREP_SPECULAR | D3D9_PREP_ADDRESS | D3D9_PREP_CULLING;
const int USER_SHADER_PREPARE = USER_SHADER_PREPARE_2D | D3D9_PREP_LIGHTING | D3D9_PREP_DEPTH_3D;
// Constant sets 0 (the library's) and 3 (the application's, which wins where it is set).
const int USER_SHADER_CONSTANT_SETS = 9;
// The vertex type of the shader vertex arrays; 2D draws take the library's transformed format instead.
const int SHADER_VERTEX_TYPE = 1;
const int FIXED_2D_VERTICES = -1;

const wchar_t* CreationMessage(int kind)
{
    if (kind == SHADER_KIND_VERTEX) return L"頂点シェーダーの作成に失敗しました\n";
    if (kind == SHADER_KIND_PIXEL) return L"ピクセルシェーダーの作成に失敗しました\n";
    return L"対応していないタイプのシェーダーを作成しようとしました\n";
}

// The device object of the code; false for another kind or a refusal.
bool CreateDeviceShader(int kind, const void* code, void** object, int onWorker)
{
    const DWORD* tokens = static_cast<const DWORD*>(code);
    if (kind == SHADER_KIND_VERTEX) {
        IDirect3DVertexShader9* shader = nullptr;
        if (D3D9Shaders.RefuseVertexShaders) return false;
        if (Direct3DDevice9_CreateVertexShader_ASync(tokens, &shader, onWorker) != S_OK) return false;
        *object = shader;
        return true;
    }
    if (kind == SHADER_KIND_PIXEL) {
        IDirect3DPixelShader9* shader = nullptr;
        if (D3D9Shaders.RefusePixelShaders) return false;
        if (Direct3DDevice9_CreatePixelShader_ASync(tokens, &shader, onWorker) != S_OK) return false;
        *object = shader;
        return true;
    }
    return false;
}

// The constant table of the code's leading comment block: records from byte 40, their count at byte 24.
void FindConstantTable(const uint8_t* code, int size, SHADER_BACKEND_PART* part)
{
    part->ConstantCount = 0;
    part->Constants = nullptr;
    if (size < 40 || code[4] != 0xFE || code[5] != 0xFF) return;
    uint32_t count = 0;
    std::memcpy(&count, code + 24, sizeof(count));
    if (count == 0 || count > uint32_t(size - 40) / 20) return;
    part->ConstantCount = int(count);
    part->Constants = code + 40;
}

// One 20-byte record of the constant table: name and default value are offsets from the table's
// header at byte 12 of the code.
struct CONSTANT_RECORD {
    uint32_t Name;
    uint16_t RegisterSet, RegisterIndex, RegisterCount, Reserved;
    uint32_t TypeInfo;
    uint32_t DefaultValue;
};

static_assert(sizeof(CONSTANT_RECORD) == 20, "the table's records are 20 bytes");

const int CONSTANT_TABLE_START = 12;

const int CONSTANT_NAME_BYTES = 512;

// The named constant's record; null when the code has no table or no such name. The table's names are
// one-byte strings, compared with the name in that code. A name or a default value that would lie outside
// the code is not read.
const CONSTANT_RECORD* FindConstant(const wchar_t* name, const SHADER_HANDLE* shader)
{
    if (name == nullptr || shader == nullptr || shader->BackEnd->Constants == nullptr) return nullptr;
    char bytes[CONSTANT_NAME_BYTES] = {};
    CharCode_ConvertString(name, -1, CharCodeSettings.WCharCode, bytes, sizeof(bytes), CHAR_CODE_LATIN1);
    bytes[CONSTANT_NAME_BYTES - 1] = 0;
    const uint8_t* code = static_cast<const uint8_t*>(shader->Code);
    const auto* records = static_cast<const CONSTANT_RECORD*>(shader->BackEnd->Constants);
    const size_t size = static_cast<size_t>(shader->CodeSize);
    for (int i = 0; i < shader->BackEnd->ConstantCount; i++) {
        size_t at = CONSTANT_TABLE_START + size_t(records[i].Name);
        if (at >= size) continue;
        size_t k = 0;
        for (; at + k < size && bytes[k] != 0 && uint8_t(bytes[k]) == code[at + k]; k++) {
        }
        if (bytes[k] == 0 && at + k < size && code[at + k] == 0) return &records[i];
    }
    return nullptr;
}

int GetShaderConstantIndexBody(const wchar_t* name, SHADER_HANDLE* shader)
{
    const CONSTANT_RECORD* record = FindConstant(name, shader);
    return record != nullptr ? record->RegisterIndex : -1;
}

int GetShaderConstantRegisterCountBody(const wchar_t* name, SHADER_HANDLE* shader)
{
    const CONSTANT_RECORD* record = FindConstant(name, shader);
    return record != nullptr ? record->RegisterCount : -1;
}

// The default value inside the kept code; null without one (offset 0) or when it would not fit there.
const float* GetShaderConstantDefaultValueBody(const wchar_t* name, SHADER_HANDLE* shader)
{
    const CONSTANT_RECORD* record = FindConstant(name, shader);
    if (record == nullptr || record->DefaultValue == 0) return nullptr;
    size_t at = CONSTANT_TABLE_START + size_t(record->DefaultValue);
    if (at + sizeof(float) > size_t(shader->CodeSize)) return nullptr;
    return reinterpret_cast<const float*>(static_cast<const uint8_t*>(shader->Code) + at);
}

// Constant-buffer handles belong to Direct3D 11: this back-end refuses each of their operations.
int CreateShaderConstantBufferBody(int, int, int)
{
    return -1;
}

void* GetShaderConstantBufferDataBody(SHADER_CONSTANT_BUFFER_HANDLE*)
{
    return nullptr;
}

int SetShaderConstantBufferBody(SHADER_CONSTANT_BUFFER_HANDLE*, int, int)
{
    return -1;
}

int ShaderConstantBufferRefused(SHADER_CONSTANT_BUFFER_HANDLE*)
{
    return -1;
}

int CreateShaderBody(int shader, int kind, const void* code, int size, int freeCode, int onWorker)
{
    if (Graphics_GetShaderRecord(shader, onWorker) == nullptr) return -1;
    void* object = nullptr;
    if (code == nullptr || size < 4 || !CreateDeviceShader(kind, code, &object, onWorker)) {
        Log_AddTextW(CreationMessage(kind));
    }
    bool kept = object != nullptr && Graphics_KeepShaderCode(shader, kind, code, size, object);
    if (kept) {
        SHADER_HANDLE* record = Graphics_GetShaderRecord(shader, 1);
        FindConstantTable(static_cast<const uint8_t*>(record->Code), size, record->BackEnd);
    } else if (object != nullptr) {
        Direct3D9Object_Release_ASync(static_cast<IUnknown*>(object), onWorker);
    }
    if (freeCode) Memory_Free(const_cast<void*>(code));
    return kept ? 0 : -1;
}

int ReleaseShaderBody(SHADER_HANDLE* shader)
{
    void*& object = shader->BackEnd->Object;
    if (object == nullptr) return 0;
    if (D3D9State.VertexShader == object) Graphics_D3D9_StateCache_SetVertexShader(nullptr, 0);
    if (D3D9State.PixelShader == object) Graphics_D3D9_StateCache_SetPixelShader(nullptr, 0);
    Direct3D9Object_Release(static_cast<IUnknown*>(object));
    object = nullptr;
    return 0;
}

// The texture a shader-texture slot gives: a graph's first texture tile (the cube texture of a cube map), or a
// shadow map's depth texture.
IDirect3DBaseTexture9* SlotTexture(int handle)
{
    if (handle == 0) return nullptr;
    if (Graphics_IsShadowMapHandle(handle)) {
        SHADOW_MAP_HANDLE* shadowMap = Graphics_GetShadowMapRecord(handle, 0);
        return shadowMap != nullptr ? Graphics_D3D9_ShadowMapTexture(shadowMap) : nullptr;
    }
    const GRAPH_HANDLE* graph = Graphics_GetGraphRecord(handle, 0);
    if (graph == nullptr || graph->SharedImage == nullptr || graph->DrawInfoCount <= 0) return nullptr;
    const GRAPH_TEXTURE_D3D9* t = Graphics_D3D9_TileObjects(graph->DrawInfo[0].Tile);
    if (t == nullptr) return nullptr;
    return t->Cube != nullptr ? static_cast<IDirect3DBaseTexture9*>(t->Cube) : t->Texture;
}

// A vertex buffer of the shader vertex type; null for the lit vertices of type 0, which the application's
// shaders do not draw on either back-end.
VERTEX_BUFFER_HANDLE* ShaderVertexBuffer(int buffer)
{
    VERTEX_BUFFER_HANDLE* vertices = Graphics_GetVertexBufferRecord(buffer, 0);
    bool shaderType = vertices != nullptr && vertices->ElementType == SHADER_VERTEX_TYPE;
    return shaderType && vertices->Data != nullptr ? vertices : nullptr;
}

template <typename DEVICE>
DEVICE* DeviceOf(BUFFER_HANDLE* buffer)
{
    return *reinterpret_cast<DEVICE**>(buffer->BackEnd);
}

// Runs the draw between the set-up and the return to the library's own constants; vertexType is
// SHADER_VERTEX_TYPE for 3D vertices, or FIXED_2D_VERTICES.
template <typename DRAW>
int DrawWithUserShaders(int type, DRAW draw, int vertexType = SHADER_VERTEX_TYPE)
{
    if (!Direct3DDevice9_IsCreated() || type < D3DPT_POINTLIST || type > D3DPT_TRIANGLEFAN) return -1;
    bool is2D = vertexType == FIXED_2D_VERTICES;
    if (!is2D) Graphics_BeginDraw3D(0);
    Graphics_D3D9_FlushVertexBatch(0);
    MV1_FlushInstancedDraw();
    Graphics_D3D9_EnsureSceneBegun();
    int sets = D3D9Constants.UseMask;
    Graphics_D3D9_ShaderConstants_SetUseMask(&D3D9Constants, USER_SHADER_CONSTANT_SETS);
    Graphics_D3D9_ApplyShaderBindings(is2D ? USER_SHADER_PREPARE_2D : USER_SHADER_PREPARE, vertexType);
    draw(static_cast<D3DPRIMITIVETYPE>(type));
    Graphics_D3D9_ShaderConstants_SetUseMask(&D3D9Constants, sets);
    GraphicsState.DrawCallCount++;
    return 0;
}

int DrawShaderPrimitiveBufferBody(int buffer, int type, int first, int count)
{
    VERTEX_BUFFER_HANDLE* vertices = ShaderVertexBuffer(buffer);
    if (vertices == nullptr || !Graphics_BufferRunInside(vertices, first, count)) return -1;
    UINT primitives = Graphics_D3D9_PrimitiveCount(type, count);
    return DrawWithUserShaders(
        type,
        [&](D3DPRIMITIVETYPE kind) {
            if (primitives == 0) return;
            UINT stride = static_cast<UINT>(vertices->ElementSize);
            if (IDirect3DVertexBuffer9* device = DeviceOf<IDirect3DVertexBuffer9>(vertices)) {
                Graphics_D3D9_StateCache_SetVertexBuffer(device, stride);
                Direct3DDevice9_DrawPrimitive(kind, static_cast<UINT>(first), primitives);
                return;
            }
            Graphics_D3D9_StateCache_DrawPrimitiveUP(kind, primitives, vertices->Data + size_t(first) * stride, stride);
        });
}

template <typename INDEX>
bool IndicesBelow(const uint8_t* data, int count, int vertices)
{
    const INDEX* indices = reinterpret_cast<const INDEX*>(data);
    for (int i = 0; i < count; i++) {
        if (int64_t(indices[i]) >= vertices) return false;
    }
    return true;
}

// An array from the application's memory, indexed by 16-bit or 32-bit indices or not; unlike the
// buffers it needs the programmable shaders the device was found to have.
// Every index must name a vertex of the array: the device would read past it otherwise.
template <typename INDEX>
int DrawArray(bool is2D, const void* vertices, int vertexCount, bool indexed, const INDEX* indices, int indexCount,
              int type)
{
    if (!Direct3DDevice9_IsCreated() || !GraphicsState.Caps.ApplicationShadersAvailable) return -1;
    if (vertices == nullptr || vertexCount < 0 || (indexed && (indices == nullptr || indexCount < 0))) return -1;
    if (indexed && !IndicesBelow<INDEX>(reinterpret_cast<const uint8_t*>(indices), indexCount, vertexCount)) return -1;
    UINT stride = is2D ? sizeof(VERTEX2DSHADER) : sizeof(VERTEX3DSHADER);
    UINT primitives = Graphics_D3D9_PrimitiveCount(type, indexed ? indexCount : vertexCount);
    D3DFORMAT format = sizeof(INDEX) == sizeof(uint32_t) ? D3DFMT_INDEX32 : D3DFMT_INDEX16;
    return DrawWithUserShaders(
        type,
        [&](D3DPRIMITIVETYPE kind) {
            if (primitives == 0) return;
            if (!indexed) {
                Graphics_D3D9_StateCache_DrawPrimitiveUP(kind, primitives, vertices, stride);
                return;
            }
            Graphics_D3D9_StateCache_DrawIndexedPrimitiveUP(kind, 0, static_cast<UINT>(vertexCount), primitives,
                                                            indices, format, vertices, stride);
        },
        is2D ? FIXED_2D_VERTICES : SHADER_VERTEX_TYPE);
}

int DrawShaderPrimitive2DBody(VERTEX2DSHADER* vertices, int count, int type)
{
    return DrawArray<uint16_t>(true, vertices, count, false, nullptr, 0, type);
}

int DrawIndexedShaderPrimitive2DBody(VERTEX2DSHADER* vertices, int vertexCount, const uint16_t* indices,
                                     int indexCount, int type)
{
    return DrawArray(true, vertices, vertexCount, true, indices, indexCount, type);
}

int DrawIndexed32ShaderPrimitive2DBody(VERTEX2DSHADER* vertices, int vertexCount, const uint32_t* indices,
                                       int indexCount, int type)
{
    return DrawArray(true, vertices, vertexCount, true, indices, indexCount, type);
}

int DrawShaderPrimitive3DBody(VERTEX3DSHADER* vertices, int count, int type)
{
    return DrawArray<uint16_t>(false, vertices, count, false, nullptr, 0, type);
}

int DrawIndexedShaderPrimitive3DBody(VERTEX3DSHADER* vertices, int vertexCount, const uint16_t* indices,
                                     int indexCount, int type)
{
    return DrawArray(false, vertices, vertexCount, true, indices, indexCount, type);
}

int DrawIndexed32ShaderPrimitive3DBody(VERTEX3DSHADER* vertices, int vertexCount, const uint32_t* indices,
                                       int indexCount, int type)
{
    return DrawArray(false, vertices, vertexCount, true, indices, indexCount, type);
}

int DrawIndexedShaderPrimitiveBufferBody(int vertexBuffer, int indexBuffer, int type, int baseVertex, int lowestVertex,
                                         int vertexCount, int firstIndex, int indexCount)
{
    VERTEX_BUFFER_HANDLE* vertices = ShaderVertexBuffer(vertexBuffer);
    INDEX_BUFFER_HANDLE* indices = Graphics_GetIndexBufferRecord(indexBuffer, 0);
    if (vertices == nullptr || indices == nullptr || indices->Data == nullptr) return -1;
    if (!Graphics_IndexedRunInside(vertices, indices, baseVertex, lowestVertex, vertexCount, firstIndex, indexCount)) {
        return -1;
    }
    // The device reads only the indices of the run, each below the vertices after the base.
    const uint8_t* run = indices->Data + size_t(firstIndex) * indices->ElementSize;
    int available = vertices->ElementCount - baseVertex;
    bool wide = indices->ElementType == 1;
    if (!(wide ? IndicesBelow<uint32_t>(run, indexCount, available) : IndicesBelow<uint16_t>(run, indexCount, available))) {
        return -1;
    }
    UINT primitives = Graphics_D3D9_PrimitiveCount(type, indexCount);
    return DrawWithUserShaders(
        type,
        [&](D3DPRIMITIVETYPE kind) {
            if (primitives == 0) return;
            UINT stride = static_cast<UINT>(vertices->ElementSize);
            IDirect3DVertexBuffer9* vertexDevice = DeviceOf<IDirect3DVertexBuffer9>(vertices);
            IDirect3DIndexBuffer9* indexDevice = DeviceOf<IDirect3DIndexBuffer9>(indices);
            if (vertexDevice != nullptr && indexDevice != nullptr) {
                Graphics_D3D9_StateCache_SetVertexBuffer(vertexDevice, stride);
                Graphics_D3D9_StateCache_SetIndexBuffer(indexDevice);
                Direct3DDevice9_DrawIndexedPrimitive(kind, baseVertex, static_cast<UINT>(lowestVertex),
                                                     static_cast<UINT>(vertexCount), static_cast<UINT>(firstIndex),
                                                     primitives);
                return;
            }
            Graphics_D3D9_StateCache_DrawIndexedPrimitiveUP(kind, static_cast<UINT>(lowestVertex),
                                                            static_cast<UINT>(vertexCount), primitives, run,
                                                            wide ? D3DFMT_INDEX32 : D3DFMT_INDEX16,
                                                            vertices->Data + size_t(baseVertex) * stride, stride);
        });
}

} // namespace

int Graphics_D3D9_StateCache_SetVertexShaderHandle(int shader)
{
    auto* object = static_cast<IDirect3DVertexShader9*>(Graphics_ShaderObjectOf(shader, SHADER_KIND_VERTEX));
    if (object == nullptr) return -1;
    return Graphics_D3D9_StateCache_SetVertexShader(object, 0);
}

int Graphics_D3D9_StateCache_SetPixelShaderHandle(int shader)
{
    auto* object = static_cast<IDirect3DPixelShader9*>(Graphics_ShaderObjectOf(shader, SHADER_KIND_PIXEL));
    if (object == nullptr) return -1;
    return Graphics_D3D9_StateCache_SetPixelShader(object, 0);
}

// The blend of the draw state's mode (keeping the target's alpha when it says so), its alpha test (greater
// than 0 unless the application set one) and the shader textures on their stages; then the application's
// shaders over what the record bound.
// 2D vertices (vertex type -1) are the transformed ones of the fixed format: only the pixel shader is the
// application's; 3D ones are read through the declaration of the shader vertex type.
void Graphics_D3D9_ApplyShaderBindings(int prepareFlags, int vertexType)
{
    Graphics_D3D9_PrepareGeometry(prepareFlags);
    Graphics_D3D9_InvalidatePrepare();
    D3D9_DRAW_SETTINGS settings = D3D9State.Draw;
    settings.Texture = nullptr;
    settings.BlendTexture = nullptr;
    // The draw settings take the switch only when the library draws next; the target's alpha is kept now.
    settings.KeepDestAlpha = GraphicsDrawState.KeepDestAlpha;
    D3D9_BLEND_INFO blend;
    IDirect3DPixelShader9* base = nullptr;
    Graphics_D3D9_BuildBlendInfo(settings, &blend, &base);
    blend.AlphaTestEnable = 1;
    blend.AlphaFunc = settings.AlphaTestMode == -1 ? D3DCMP_GREATER : settings.AlphaTestMode;
    blend.AlphaRef = settings.AlphaTestMode == -1 ? 0 : settings.AlphaTestParam;
    blend.FactorColor = 0xFFFFFFFFu;
    blend.UseTextureStageNum = 0;
    for (int i = 0; i < SHADER_TEXTURE_SLOTS && i < D3D9_STAGE_COUNT; i++) {
        D3D9_TEXTURE_STAGE_INFO& stage = blend.TextureStageInfo[i];
        stage.Texture = reinterpret_cast<uintptr_t>(SlotTexture(ShaderDrawBindings.Textures[i]));
        stage.TextureCoordIndex = i;
        if (stage.Texture != 0) blend.UseTextureStageNum = i + 1;
    }
    Graphics_D3D9_StateCache_SetBlendInfo(&blend, 0);
    if (vertexType < 0) {
        Graphics_D3D9_StateCache_SetFVF(D3D9_FVF_2D_BLEND);
        Graphics_D3D9_StateCache_SetVertexShader(nullptr, 0);
    } else {
        Graphics_D3D9_StateCache_SetVertexDeclaration(D3D9Shaders.ShaderBufferDeclarations[vertexType]);
        Graphics_D3D9_StateCache_SetVertexShader(
            static_cast<IDirect3DVertexShader9*>(Graphics_ShaderObjectOf(ShaderDrawBindings.VertexShader, SHADER_KIND_VERTEX)),
            0);
    }
    Graphics_D3D9_StateCache_SetPixelShader(
        static_cast<IDirect3DPixelShader9*>(Graphics_ShaderObjectOf(ShaderDrawBindings.PixelShader, SHADER_KIND_PIXEL)), 0);
}

// Shader objects die with the device; the handles keep their code for the next one.
void Graphics_D3D9_ReleaseShaderHandles()
{
    Handle_ForEachBlock(HANDLE_TYPE_SHADER,
                        [](HANDLE_HEADER* block) { ReleaseShaderBody(reinterpret_cast<SHADER_HANDLE*>(block)); });
}

void Graphics_D3D9_RecreateShaderHandles()
{
    Handle_ForEachBlock(HANDLE_TYPE_SHADER, [](HANDLE_HEADER* block) {
        auto* shader = reinterpret_cast<SHADER_HANDLE*>(block);
        if (shader->BackEnd->Object != nullptr || shader->Code == nullptr) return;
        if (!CreateDeviceShader(shader->Kind, shader->Code, &shader->BackEnd->Object, 0)) {
            shader->BackEnd->Object = nullptr;
            Log_AddTextW(CreationMessage(shader->Kind));
        }
    });
}

void Graphics_D3D9_FillUserShaderBodies(GRAPHICS_BACKEND_BODIES* b)
{
    b->CreateShader = CreateShaderBody;
    b->ReleaseShader = ReleaseShaderBody;
    b->DrawShaderPrimitive2D = DrawShaderPrimitive2DBody;
    b->DrawIndexedShaderPrimitive2D = DrawIndexedShaderPrimitive2DBody;
    b->DrawIndexed32ShaderPrimitive2D = DrawIndexed32ShaderPrimitive2DBody;
    b->DrawShaderPrimitive3D = DrawShaderPrimitive3DBody;
    b->DrawIndexedShaderPrimitive3D = DrawIndexedShaderPrimitive3DBody;
    b->DrawIndexed32ShaderPrimitive3D = DrawIndexed32ShaderPrimitive3DBody;
    b->DrawShaderPrimitiveBuffer = DrawShaderPrimitiveBufferBody;
    b->DrawIndexedShaderPrimitiveBuffer = DrawIndexedShaderPrimitiveBufferBody;
    b->GetShaderConstantIndex = GetShaderConstantIndexBody;
    b->GetShaderConstantRegisterCount = GetShaderConstantRegisterCountBody;
    b->GetShaderConstantDefaultValue = GetShaderConstantDefaultValueBody;
    b->CreateShaderConstantBuffer = CreateShaderConstantBufferBody;
    b->GetShaderConstantBufferData = GetShaderConstantBufferDataBody;
    b->SetShaderConstantBuffer = SetShaderConstantBufferBody;
    b->UpdateShaderConstantBuffer = ShaderConstantBufferRefused;
    b->ReleaseShaderConstantBuffer = ShaderConstantBufferRefused;
}

} // namespace Harvo
