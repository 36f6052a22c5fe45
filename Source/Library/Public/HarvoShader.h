// Public functions: the application's own shaders and their bindings, shader
// constant registers and constant buffers, vertex and index buffers kept on
// the device and their drawing, and shadow maps.
#pragma once

#include "HarvoMath.h"

#include <cstdint>

namespace Harvo {

// ---- Vertex records the application hands over (packed, the device reads them as they are).

// A vertex colour; read as a little-endian 32-bit value it is 0xAARRGGBB.
struct COLOR_BGRA8 {
    uint8_t B, G, R, A;
};

// Primitive types of the vertex-array and vertex-buffer draws (Direct3D 11 has no fan).
enum PRIMITIVE_TYPE {
    PRIMITIVE_POINT_LIST = 1,
    PRIMITIVE_LINE_LIST = 2,
    PRIMITIVE_LINE_STRIP = 3,
    PRIMITIVE_TRIANGLE_LIST = 4,
    PRIMITIVE_TRIANGLE_STRIP = 5,
    PRIMITIVE_TRIANGLE_FAN = 6,
};

// 2D vertices in screen pixels: 28 bytes.
struct VERTEX_2D_COLOR_UV {
    float X, Y, Z, Rhw;
    COLOR_BGRA8 Color;
    float U, V;
};
static_assert(sizeof(VERTEX_2D_COLOR_UV) == 28, "the 2D vertex is 28 bytes");

// 2D vertices of the compact forms: 20 bytes; depth and rhw come from the library.
struct VERTEX_2D_COMPACT {
    float X, Y;
    float U, V;
    COLOR_BGRA8 Color;
};

// 3D vertices without normals: 24 bytes.
struct VERTEX_3D_COLOR_UV {
    VEC3 Position;
    COLOR_BGRA8 Color;
    float U, V;
};

// Vertex type 0: 48 bytes.
struct VERTEX_3D_NORMAL {
    VEC3 Position;
    VEC3 Normal;
    COLOR_BGRA8 Diffuse;
    COLOR_BGRA8 Specular;
    float U, V;
    float SU, SV;
};

// 2D vertices of shader drawing: 40 bytes, positions in screen pixels.
struct SHADER_VERTEX_2D {
    float X, Y, Z, Rhw;
    COLOR_BGRA8 Diffuse;
    COLOR_BGRA8 Specular;
    float U, V;
    float SU, SV;
};

// Vertex type 1: 88 bytes, read by the application's vertex shader.
struct SHADER_VERTEX_3D {
    VEC3 Position;
    float SecondPosition[4];
    VEC3 Normal;
    VEC3 Tangent;
    VEC3 Binormal;
    COLOR_BGRA8 Diffuse;
    COLOR_BGRA8 Specular;
    float U, V;
    float SU, SV;
};

// ---- Shaders: compiled Direct3D 11 byte code; each creation gives a handle or -1.
int ReadVertexShaderFromFile(const char* path);
int ReadVertexShaderFromFileLen(const char* path, size_t length);
int ReadVertexShaderFromFileW(const wchar_t* path);
int ReadPixelShaderFromFile(const char* path);
int ReadPixelShaderFromFileLen(const char* path, size_t length);
int ReadPixelShaderFromFileW(const wchar_t* path);
int ReadGeometryShaderFromFile(const char* path);
int ReadGeometryShaderFromFileLen(const char* path, size_t length);
int ReadGeometryShaderFromFileW(const wchar_t* path);
// With asynchronous loading on, the bytes must stay valid until the load has run.
int CreateVertexShaderFromMemory(const void* code, int size);
int CreatePixelShaderFromMemory(const void* code, int size);
int CreateGeometryShaderFromMemory(const void* code, int size);
// 0 or a negative handle unbinds; -1 when a positive handle is not a shader of the kind.
int BindVertexShader(int shader);
int BindPixelShader(int shader);
int BindGeometryShader(int shader);
// Constant lookups by name: Direct3D 11 keeps no constant table (0, 0, null); -1 / null for a bad handle.
int FindShaderConstantRegister(const char* name, int shader);
int FindShaderConstantRegisterLen(const char* name, size_t length, int shader);
int FindShaderConstantRegisterW(const wchar_t* name, int shader);
int FindShaderConstantRegisterCount(const char* name, int shader);
int FindShaderConstantRegisterCountLen(const char* name, size_t length, int shader);
int FindShaderConstantRegisterCountW(const wchar_t* name, int shader);
const float* FindShaderConstantDefaultValue(const char* name, int shader);
const float* FindShaderConstantDefaultValueLen(const char* name, size_t length, int shader);
const float* FindShaderConstantDefaultValueW(const wchar_t* name, int shader);
int GetBindableRenderTargetCount();
// The highest quality level usable with the sample count (above 16 taken as 16); -1 when none.
int QueryMultiSampleQuality(int samples);
// The deleters of this header and DisposeGraph delete any valid handle given, whatever its kind; 0, or -1
// for a handle that is not valid.
int DisposeShader(int shader);
// Texture slot 0-15 of shader drawing: a graph or shadow-map handle, -1 to empty it.
int BindShaderTexture(int index, int handle);

// ---- Shader constant registers (Direct3D 9 only; 0 without effect elsewhere, -1 for a range past the limit).
int SetVertexConstantBool(int first, int value);
int SetVertexConstantBoolArray(int first, const int* values, int count);
int SetVertexConstantFloat4(int first, const float* value);
int SetVertexConstantFloat4Array(int first, const float* values, int count);
int SetVertexConstantMatrix(int first, const MAT4* matrix);
int SetVertexConstantMatrixArray(int first, const MAT4* matrices, int count);
int SetVertexConstantMatrixTransposed(int first, const MAT4* matrix);
int SetVertexConstantMatrixTransposedArray(int first, const MAT4* matrices, int count);
int SetVertexConstantInt4(int first, const int* value);
int SetVertexConstantInt4Array(int first, const int* values, int count);
int SetVertexConstantFloatSplat(int first, float value);
int SetVertexConstantFloatSplatArray(int first, const float* values, int count);
int SetVertexConstantIntSplat(int first, int value);
int SetVertexConstantIntSplatArray(int first, const int* values, int count);
int SetPixelConstantBool(int first, int value);
int SetPixelConstantBoolArray(int first, const int* values, int count);
int SetPixelConstantFloat4(int first, const float* value);
int SetPixelConstantFloat4Array(int first, const float* values, int count);
int SetPixelConstantMatrix(int first, const MAT4* matrix);
int SetPixelConstantMatrixArray(int first, const MAT4* matrices, int count);
int SetPixelConstantMatrixTransposed(int first, const MAT4* matrix);
int SetPixelConstantMatrixTransposedArray(int first, const MAT4* matrices, int count);
int SetPixelConstantInt4(int first, const int* value);
int SetPixelConstantInt4Array(int first, const int* values, int count);
int SetPixelConstantFloatSplat(int first, float value);
int SetPixelConstantFloatSplatArray(int first, const float* values, int count);
int SetPixelConstantIntSplat(int first, int value);
int SetPixelConstantIntSplatArray(int first, const int* values, int count);
int ClearVertexConstantFloats(int first, int count);
int ClearVertexConstantInts(int first, int count);
int ClearVertexConstantBools(int first, int count);
int ClearPixelConstantFloats(int first, int count);
int ClearPixelConstantInts(int first, int count);
int ClearPixelConstantBools(int first, int count);

// ---- Shader constant buffers (Direct3D 11): the size is a multiple of 16.
int MakeShaderConstantBuffer(int size);
// The system-memory copy the application writes; null for a bad handle.
void* GetShaderConstantBufferMemory(int buffer);
// Sends the whole copy to the device; 0, or -1 for a bad handle.
int CommitShaderConstantBuffer(int buffer);
// Stage 0 vertex, 1 pixel, 2 geometry; slots 0-13 (others bind nothing). 0, or -1 for a bad handle.
int BindShaderConstantBuffer(int buffer, int stage, int slot);
int DisposeShaderConstantBuffer(int buffer);

// ---- Vertex and index buffers. Vertex type 0 VERTEX_3D_NORMAL, 1 SHADER_VERTEX_3D; index type 0 16-bit, 1 32-bit.
int MakeVertexBuffer(int count, int vertexType);
int MakeIndexBuffer(int count, int indexType);
// Copy into the buffer's system-memory copy and the device; 0, or -1 for a bad handle or range.
int WriteVertexBufferData(int first, const void* source, int count, int buffer);
int WriteIndexBufferData(int first, const void* source, int count, int buffer);
void* GetVertexBufferMemory(int buffer);
void* GetIndexBufferMemory(int buffer);
// Sends a range of the system-memory copy to the device.
int CommitVertexBufferRange(int buffer, int first, int count);
int CommitIndexBufferRange(int buffer, int first, int count);
int DisposeVertexBuffer(int buffer);
int DisposeIndexBuffer(int buffer);

// ---- Drawing vertex buffers. type is the primitive type (1 points ... 5 triangle strip); graph -5 = untextured.
int RenderVertexBufferRange(int vertexBuffer, int type, int first, int count, int graph, int transparent);
int RenderVertexBuffer(int vertexBuffer, int type, int graph, int transparent);
int RenderVertexBufferTriangles(int vertexBuffer, int graph, int transparent);
int RenderIndexedVertexBufferRange(int vertexBuffer, int indexBuffer, int type, int baseVertex, int lowestVertex,
                                   int vertexCount, int firstIndex, int indexCount, int graph, int transparent);
int RenderIndexedVertexBuffer(int vertexBuffer, int indexBuffer, int type, int graph, int transparent);
int RenderIndexedVertexBufferTriangles(int vertexBuffer, int indexBuffer, int graph, int transparent);
// With the bound shaders, textures and constant buffers.
int RenderVertexBufferRangeShader(int vertexBuffer, int type, int first, int count);
int RenderVertexBufferShader(int vertexBuffer, int type);
int RenderVertexBufferTrianglesShader(int vertexBuffer);
int RenderIndexedVertexBufferRangeShader(int vertexBuffer, int indexBuffer, int type, int baseVertex,
                                         int lowestVertex, int vertexCount, int firstIndex, int indexCount);
int RenderIndexedVertexBufferShader(int vertexBuffer, int indexBuffer, int type);
int RenderIndexedVertexBufferTrianglesShader(int vertexBuffer, int indexBuffer);

// ---- Drawing arrays with the bound shaders (2D: the library's vertex shader, 3D: the bound one).
int RenderPrimitives2DShader(const SHADER_VERTEX_2D* vertices, int vertexCount, int type);
int RenderTriangleList2DShader(const SHADER_VERTEX_2D* vertices, int triangleCount);
int RenderIndexedPrimitives2DShader(const SHADER_VERTEX_2D* vertices, int vertexCount, const uint16_t* indices,
                                    int indexCount, int type);
int RenderIndexedTriangleList2DShader(const SHADER_VERTEX_2D* vertices, int vertexCount, const uint16_t* indices,
                                      int triangleCount);
int RenderIndexedPrimitives2DShaderIndex32(const SHADER_VERTEX_2D* vertices, int vertexCount, const uint32_t* indices,
                                           int indexCount, int type);
int RenderIndexedTriangleList2DShaderIndex32(const SHADER_VERTEX_2D* vertices, int vertexCount,
                                             const uint32_t* indices, int triangleCount);
int RenderPrimitives3DShader(const SHADER_VERTEX_3D* vertices, int vertexCount, int type);
int RenderTriangleList3DShader(const SHADER_VERTEX_3D* vertices, int triangleCount);
int RenderIndexedPrimitives3DShader(const SHADER_VERTEX_3D* vertices, int vertexCount, const uint16_t* indices,
                                    int indexCount, int type);
int RenderIndexedTriangleList3DShader(const SHADER_VERTEX_3D* vertices, int vertexCount, const uint16_t* indices,
                                      int triangleCount);
int RenderIndexedPrimitives3DShaderIndex32(const SHADER_VERTEX_3D* vertices, int vertexCount, const uint32_t* indices,
                                           int indexCount, int type);
int RenderIndexedTriangleList3DShaderIndex32(const SHADER_VERTEX_3D* vertices, int vertexCount,
                                             const uint32_t* indices, int triangleCount);

// ---- Shadow maps: depth textures drawn from a directional light.
int CreateShadowMap(int width, int height);
int DisposeShadowMap(int shadowMap);
int QueryShadowMapViewProjection(int shadowMap, MAT4* out);
int SetShadowMapLightDir(int shadowMap, VEC3 direction);
// The world box the map covers; -1 for a box flat on any axis.
int SetShadowMapCoverArea(int shadowMap, VEC3 cornerA, VEC3 cornerB);
int ClearShadowMapCoverArea(int shadowMap);
int SetShadowMapDepthBias(int shadowMap, float bias);
int SetShadowMapFadeRange(int shadowMap, float range);
// Strength of the Gaussian filter (8 pixels wide, strength / 100 as its deviation setting) that softens the
// map after each EndShadowMapRendering; 0 (the default) leaves it sharp.
int SetShadowMapBlur(int shadowMap, int strength);
int BeginShadowMapRendering(int shadowMap);
int EndShadowMapRendering();
// Slot 0-2; a negative handle empties the slot.
int BindShadowMap(int slot, int shadowMap);
// Shows the map's depth texture in the rectangle of the draw target (x1 > x2 mirrors it); 0, or -1 for
// an invalid handle.
int RenderShadowMapTexture(int shadowMap, int x1, int y1, int x2, int y2);

// ---- Tangents and binormals from positions and first texture coordinates, triangle by triangle;
// vertices no triangle uses are left alone. -1, with nothing changed, for a negative count, a null
// array or an index not below the vertex count.
int ComputeVertexTangentsIndexed(SHADER_VERTEX_3D* vertices, int vertexCount, const uint16_t* indices,
                                 int triangleCount);
int ComputeVertexTangentsIndexed32(SHADER_VERTEX_3D* vertices, int vertexCount, const uint32_t* indices,
                                   int triangleCount);
// The vertices three by three as triangles.
int ComputeVertexTangents(SHADER_VERTEX_3D* vertices, int triangleCount);

} // namespace Harvo
