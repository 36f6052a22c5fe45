// Graphics core, device-resource handles: shader handles with the shader
// drawing bindings SHADER_DRAW_BINDINGS, shader constant buffers, vertex and
// index buffers, and shadow maps. Shared by HvGraphicsShader.cpp,
// HvGraphicsShaderConstant.cpp, HvGraphicsBuffer.cpp, HvGraphicsShadowMap.cpp
// and the back-ends, which own the device objects behind the records.
#pragma once

#include "HvGraphics.h"
#include "HvHandle.h"
#include "Public/HarvoShader.h"

#include <cstddef>

namespace Harvo {

const int SHADER_HANDLE_MAX = 4096;
const int SHADER_CONSTANT_BUFFER_HANDLE_MAX = 0x8000;
const int BUFFER_HANDLE_MAX = 0x4000;
const int SHADOW_MAP_HANDLE_MAX = 8192;
const int SHADER_TEXTURE_SLOTS = 16;
const int SHADOW_MAP_SLOTS = 3;

enum SHADER_KIND {
    SHADER_KIND_VERTEX = 0,
    SHADER_KIND_PIXEL = 1,
    SHADER_KIND_GEOMETRY = 2,
};

// The vertex layouts of vertex arrays and buffers, as the device reads them: the application's
// records unchanged.
struct VERTEX2D : VERTEX_2D_COLOR_UV {
};

struct VERTEX_3D : VERTEX_3D_COLOR_UV {
};

struct VERTEX3D : VERTEX_3D_NORMAL {
};

struct VERTEX3DSHADER : SHADER_VERTEX_3D {
};

struct VERTEX2DSHADER : SHADER_VERTEX_2D {
};

static_assert(sizeof(VERTEX2D) == 28 && offsetof(VERTEX2D, Color) == 16, "2D vertices are a device format");
static_assert(sizeof(VERTEX_3D) == 24 && offsetof(VERTEX_3D, Color) == 12, "3D vertices are a device format");
static_assert(offsetof(VERTEX3D, Diffuse) == 24 && offsetof(VERTEX3D, Specular) == 28, "vertex type 0 colours");
static_assert(sizeof(VERTEX2DSHADER) == 40, "shader 2D vertices are a device format");
static_assert(sizeof(VERTEX3D) == 48, "vertex type 0 is a device format");
static_assert(sizeof(VERTEX3DSHADER) == 88, "vertex type 1 is a device format");

// ---- Shaders.

// The device object, and what the Direct3D 9 back-end finds in the code's constant table.
struct SHADER_BACKEND_PART {
    void* Object;
    int ConstantCount;
    const void* Constants;
    // Direct3D 11 vertex shaders: the shader-vertex input layout made against this shader's own signature.
    void* InputLayout;
};

struct SHADER_HANDLE {
    HANDLE_HEADER Header;
    int Kind;
    void* Code;
    int CodeSize;
    SHADER_BACKEND_PART* BackEnd;
    SHADER_BACKEND_PART BackEndPart;
};

// Handle values, 0 = nothing bound.
struct SHADER_DRAW_BINDINGS {
    int Textures[SHADER_TEXTURE_SLOTS];
    int VertexShader;
    int GeometryShader;
    int PixelShader;
};

extern SHADER_DRAW_BINDINGS ShaderDrawBindings;

// ---- Constant buffers: the back-end keeps size, device buffer and copy in its own record.

struct SHADER_CONSTANT_BUFFER_HANDLE {
    HANDLE_HEADER Header;
    void** BackEnd;
    void* BackEndPart;
};

// ---- Vertex and index buffers: the aligned system-memory copy follows the record in its block.

struct BUFFER_HANDLE {
    HANDLE_HEADER Header;
    int ElementType;
    int ElementSize;
    int ElementCount;
    uint8_t* Data;
    void** BackEnd;
    void* BackEndPart;
};

struct VERTEX_BUFFER_HANDLE : BUFFER_HANDLE {
};

struct INDEX_BUFFER_HANDLE : BUFFER_HANDLE {
};

// ---- Shadow maps.

struct SHADOW_MAP_SAVED_SETTINGS {
    int RenderTargets[RENDER_TARGET_SLOTS];
    int Surfaces[RENDER_TARGET_SLOTS];
    int MipLevels[RENDER_TARGET_SLOTS];
    int MaskScreen;
    int Fog;
    CAMERA_STATE Camera;
    int ProjectionMode;
    double NearDistance, FarDistance, PixelAspect, FieldOfView, OrthoHeight;
    MAT4D ProjectionSource;
};

// Direct3D 11: colour texture, its shader-resource and render-target views, depth texture, depth view.
const int SHADOW_MAP_BACKEND_OBJECTS = 5;

struct SHADOW_MAP_HANDLE {
    HANDLE_HEADER Header;
    int FloatFormat;
    int ChannelBits;
    int BackEndColorFormat;
    int BackEndDepthFormat;
    int CoverAreaSet;
    VEC3 CoverMin, CoverMax;
    VEC3 CoverCorners[8];
    VEC3 ViewVolume[8];
    int Width, Height;
    int Drawing;
    MAT4 LightView;
    MAT4 LightProjection;
    MAT4 LightViewProjection;
    float DepthBias;
    int BlurStrength;
    float FadeRange;
    VEC3 LightDirection;
    MAT4 LightRotation;
    SHADOW_MAP_SAVED_SETTINGS SavedDrawSettings;
    void** BackEndObjects;
    void* BackEndStorage[SHADOW_MAP_BACKEND_OBJECTS];
};

// ---- Shared helpers (HvGraphicsShader.cpp).

// The block of a valid handle of the type, after its pending asynchronous
// creation when noWait is 0; null otherwise.
HANDLE_HEADER* Graphics_GetTypedHandle(int handle, int type, int noWait);
// A loader thread's set-up is done: stores its result, ends the pending load, deletes a failed handle.
void Graphics_FinishHandleAsyncSetup(int handle, int result);
// Registers the shader, constant-buffer, buffer and shadow-map handle types; 0.
int Graphics_InitializeResourceHandles();
// Deletes every shadow map and unregisters the types; 0.
int Graphics_TerminateResourceHandles();

// ---- Shaders (HvGraphicsShader.cpp).
int Graphics_CreateShaderFromImage(int kind, const void* code, int size, int freeCode, int async, int onLoader);
int Graphics_CreateShaderFromFile(int kind, const wchar_t* path, int async);
int Graphics_LoadShaderFileIntoHandle(int shader, int kind, const wchar_t* path, int onLoader);
int Graphics_SetupShaderHandle(int shader, int kind, const void* code, int size, int freeCode, int onLoader);
int Graphics_AllocShaderHandle(int onLoader);
SHADER_HANDLE* Graphics_GetShaderRecord(int shader, int noWait);
// The back-end's object of a shader handle of that kind; null for 0 or below, another kind or none.
void* Graphics_ShaderObjectOf(int shader, int kind);
// The handle keeps a copy of the code beside the back-end's object; false (logged) without memory for it.
bool Graphics_KeepShaderCode(int shader, int kind, const void* code, int size, void* object);
void Graphics_InitShaderHandle(HANDLE_HEADER* block);
int Graphics_TerminateShaderHandle(HANDLE_HEADER* block);

// ---- Constant buffers (HvGraphicsShaderConstant.cpp).
int Graphics_CreateShaderConstantBufferHandle(int size, int async, int onLoader);
int Graphics_AllocShaderConstantBufferHandle(int onLoader);
int Graphics_SetupShaderConstantBufferHandle(int buffer, int size, int onLoader);
SHADER_CONSTANT_BUFFER_HANDLE* Graphics_GetShaderConstantBufferRecord(int buffer, int noWait);
void Graphics_InitShaderConstantBufferHandle(HANDLE_HEADER* block);
int Graphics_TerminateShaderConstantBufferHandle(HANDLE_HEADER* block);

// ---- Vertex and index buffers (HvGraphicsBuffer.cpp).
int Graphics_CreateVertexBufferHandle(int count, int vertexType, int pending);
int Graphics_CreateIndexBufferHandle(int count, int indexType, int pending);
int Graphics_SetupVertexBufferHandle(int buffer, int count, int vertexType);
int Graphics_SetupIndexBufferHandle(int buffer, int count, int indexType);
VERTEX_BUFFER_HANDLE* Graphics_GetVertexBufferRecord(int buffer, int noWait);
INDEX_BUFFER_HANDLE* Graphics_GetIndexBufferRecord(int buffer, int noWait);
// Whether a draw's run of elements lies inside the buffer; the indexed form also
// wants the vertices it names (base vertex, then lowest vertex and count) inside
// the vertex buffer. Both back ends refuse a draw that fails them.
bool Graphics_BufferRunInside(const BUFFER_HANDLE* buffer, int first, int count);
bool Graphics_IndexedRunInside(const VERTEX_BUFFER_HANDLE* vertices, const INDEX_BUFFER_HANDLE* indices,
                               int baseVertex, int lowestVertex, int vertexCount, int firstIndex, int indexCount);
void Graphics_InitVertexBufferHandle(HANDLE_HEADER* block);
void Graphics_InitIndexBufferHandle(HANDLE_HEADER* block);
int Graphics_TerminateVertexBufferHandle(HANDLE_HEADER* block);
int Graphics_TerminateIndexBufferHandle(HANDLE_HEADER* block);

// ---- Shadow maps (HvGraphicsShadowMap.cpp).
int Graphics_CreateShadowMapEx(int width, int height, int async, int onLoader);
int Graphics_SetupShadowMap(int shadowMap, int width, int height, int onLoader);
int Graphics_SetupShadowMapTexture(int shadowMap, int width, int height, int floatFormat, int bits, int onLoader);
SHADOW_MAP_HANDLE* Graphics_GetShadowMapRecord(int shadowMap, int noWait);
// A shadow-map slot as the 3D shaders see it: five values (the map's depth bias and fade range, 1 and 0 for
// an empty slot, then a switch per shadowed light, 0 where the light casts no shadow into the slot), and the
// transposed world-to-map matrix (every row (0, 0, 0, -1) for an empty slot).
void Graphics_ShadowSlotParams(int slot, float* out);
void Graphics_ShadowSlotMatrix(int slot, float* out);
void Graphics_InitShadowMapRecord(HANDLE_HEADER* block);
int Graphics_TerminateShadowMapRecord(HANDLE_HEADER* block);
void Graphics_FitShadowMapCamera(SHADOW_MAP_HANDLE* record);
// 1 when the value names the shadow-map handle type (valid or not).
int Graphics_IsShadowMapHandle(int handle);
// The 2D vertex-array draw takes a shadow-map handle value in place of its graph record when its
// shadow-map flag is set; these carry the value through the pointer argument and back.
inline GRAPH_HANDLE* Graphics_ShadowMapAsGraphArgument(int shadowMap)
{
    return reinterpret_cast<GRAPH_HANDLE*>(static_cast<intptr_t>(shadowMap));
}

inline int Graphics_ShadowMapFromGraphArgument(const GRAPH_HANDLE* argument)
{
    return static_cast<int>(reinterpret_cast<intptr_t>(argument));
}

// Deletes every shadow-map handle; 0.
int Graphics_DeleteAllShadowMaps();

} // namespace Harvo
