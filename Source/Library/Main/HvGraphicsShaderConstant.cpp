// Shader constants: the register setters and clears of the vertex and pixel
// stages (kept by the Direct3D 9 back-end, without effect on Direct3D 11) and
// the shader constant buffer handles of Direct3D 11. Part of the shader
// module (HvGraphicsShader.h).
// Calls: HvASyncLoad, HvGraphicsShader, HvHandle, HvMathMatrix, HvSystem,
// Windows/HvGraphicsWin; reads the records of HvGraphics,
// Windows/HvGraphicsD3D11.
#include "HvGraphicsShader.h"

#include "HvASyncLoad.h"
#include "HvGraphicsPlatform.h"
#include "HvSystem.h"

namespace Harvo {

namespace {

enum SHADER_CONSTANT_KIND {
    CONSTANT_VERTEX_FLOAT = 0,
    CONSTANT_VERTEX_INT = 1,
    CONSTANT_VERTEX_BOOL = 2,
    CONSTANT_PIXEL_FLOAT = 3,
    CONSTANT_PIXEL_INT = 4,
    CONSTANT_PIXEL_BOOL = 5,
    CONSTANT_KIND_COUNT = 6,
};

// The application's values go to the highest of the back-end's register sets.
const int APPLICATION_SET = 3;
const int SETTER_LIMIT[CONSTANT_KIND_COUNT] = {256, 16, 16, 224, 16, 16};
const int CLEAR_LIMIT[CONSTANT_KIND_COUNT] = {256, 16, 16, 256, 16, 16};
const int REGISTER_LIMIT = 256;

struct FLOAT4 {
    float v[4];
};

struct INT4 {
    int v[4];
};

bool InRange(int first, int count, int limit)
{
    return first >= 0 && count >= 0 && first <= limit - count;
}

int SetRegisters(int kind, int first, const void* data, int count)
{
    if (!GraphicsState.Caps.ShadersAvailable) return 0;
    if (!InRange(first, count, SETTER_LIMIT[kind])) return -1;
    Graphics_Platform_SetShaderConstants(kind, APPLICATION_SET, first, data, count, 1);
    return 0;
}

// The transposed-matrix forms: each matrix becomes four registers of its columns.
int SetTransposedMatrices(int kind, int first, const MAT4* matrices, int count)
{
    if (!GraphicsState.Caps.ShadersAvailable) return 0;
    if (count < 0 || count > REGISTER_LIMIT / 4 || !InRange(first, count * 4, SETTER_LIMIT[kind])) return -1;
    MAT4 transposed[REGISTER_LIMIT / 4];
    for (int i = 0; i < count; i++) Mat4TransposeOut(&transposed[i], &matrices[i]);
    return SetRegisters(kind, first, transposed, count * 4);
}

// The splat forms: one value in all four components of each register.
template <typename VALUE, typename REGISTER>
int SetSplats(int kind, int first, const VALUE* values, int count)
{
    if (!GraphicsState.Caps.ShadersAvailable) return 0;
    if (!InRange(first, count, SETTER_LIMIT[kind])) return -1;
    REGISTER registers[REGISTER_LIMIT];
    for (int i = 0; i < count; i++) {
        for (VALUE& component : registers[i].v) component = values[i];
    }
    return SetRegisters(kind, first, registers, count);
}

int ClearRegisters(int kind, int first, int count)
{
    if (!GraphicsState.Caps.ShadersAvailable) return 0;
    if (!InRange(first, count, CLEAR_LIMIT[kind])) return -1;
    Graphics_Platform_ResetShaderConstants(kind, APPLICATION_SET, first, count);
    return 0;
}

void CreateConstantBufferAsyncCallback(ASYNC_LOAD_REQUEST* request)
{
    const uint8_t* area = AsyncLoad_GetParameters(request);
    int cursor = 0;
    int handle = AsyncLoad_GetInt(area, &cursor);
    int size = AsyncLoad_GetInt(area, &cursor);
    Graphics_FinishHandleAsyncSetup(handle, Graphics_SetupShaderConstantBufferHandle(handle, size, 1));
}

} // namespace

// ---------------------------------------------------------------------------
// Register setters and clears.

int SetVertexConstantBool(int first, int value)
{
    return SetRegisters(CONSTANT_VERTEX_BOOL, first, &value, 1);
}

int SetVertexConstantBoolArray(int first, const int* values, int count)
{
    return SetRegisters(CONSTANT_VERTEX_BOOL, first, values, count);
}

int SetVertexConstantFloat4(int first, const float* value)
{
    return SetRegisters(CONSTANT_VERTEX_FLOAT, first, value, 1);
}

int SetVertexConstantFloat4Array(int first, const float* values, int count)
{
    return SetRegisters(CONSTANT_VERTEX_FLOAT, first, values, count);
}

int SetVertexConstantMatrix(int first, const MAT4* matrix)
{
    return SetRegisters(CONSTANT_VERTEX_FLOAT, first, matrix, 4);
}

int SetVertexConstantMatrixArray(int first, const MAT4* matrices, int count)
{
    if (count < 0 || count > REGISTER_LIMIT / 4) return GraphicsState.Caps.ShadersAvailable ? -1 : 0;
    return SetRegisters(CONSTANT_VERTEX_FLOAT, first, matrices, count * 4);
}

int SetVertexConstantMatrixTransposed(int first, const MAT4* matrix)
{
    return SetTransposedMatrices(CONSTANT_VERTEX_FLOAT, first, matrix, 1);
}

int SetVertexConstantMatrixTransposedArray(int first, const MAT4* matrices, int count)
{
    return SetTransposedMatrices(CONSTANT_VERTEX_FLOAT, first, matrices, count);
}

int SetVertexConstantInt4(int first, const int* value)
{
    return SetRegisters(CONSTANT_VERTEX_INT, first, value, 1);
}

int SetVertexConstantInt4Array(int first, const int* values, int count)
{
    return SetRegisters(CONSTANT_VERTEX_INT, first, values, count);
}

int SetVertexConstantFloatSplat(int first, float value)
{
    return SetSplats<float, FLOAT4>(CONSTANT_VERTEX_FLOAT, first, &value, 1);
}

int SetVertexConstantFloatSplatArray(int first, const float* values, int count)
{
    return SetSplats<float, FLOAT4>(CONSTANT_VERTEX_FLOAT, first, values, count);
}

int SetVertexConstantIntSplat(int first, int value)
{
    return SetSplats<int, INT4>(CONSTANT_VERTEX_INT, first, &value, 1);
}

int SetVertexConstantIntSplatArray(int first, const int* values, int count)
{
    return SetSplats<int, INT4>(CONSTANT_VERTEX_INT, first, values, count);
}

int SetPixelConstantBool(int first, int value)
{
    return SetRegisters(CONSTANT_PIXEL_BOOL, first, &value, 1);
}

int SetPixelConstantBoolArray(int first, const int* values, int count)
{
    return SetRegisters(CONSTANT_PIXEL_BOOL, first, values, count);
}

int SetPixelConstantFloat4(int first, const float* value)
{
    return SetRegisters(CONSTANT_PIXEL_FLOAT, first, value, 1);
}

int SetPixelConstantFloat4Array(int first, const float* values, int count)
{
    return SetRegisters(CONSTANT_PIXEL_FLOAT, first, values, count);
}

int SetPixelConstantMatrix(int first, const MAT4* matrix)
{
    return SetRegisters(CONSTANT_PIXEL_FLOAT, first, matrix, 4);
}

int SetPixelConstantMatrixArray(int first, const MAT4* matrices, int count)
{
    if (count < 0 || count > REGISTER_LIMIT / 4) return GraphicsState.Caps.ShadersAvailable ? -1 : 0;
    return SetRegisters(CONSTANT_PIXEL_FLOAT, first, matrices, count * 4);
}

int SetPixelConstantMatrixTransposed(int first, const MAT4* matrix)
{
    return SetTransposedMatrices(CONSTANT_PIXEL_FLOAT, first, matrix, 1);
}

int SetPixelConstantMatrixTransposedArray(int first, const MAT4* matrices, int count)
{
    return SetTransposedMatrices(CONSTANT_PIXEL_FLOAT, first, matrices, count);
}

int SetPixelConstantInt4(int first, const int* value)
{
    return SetRegisters(CONSTANT_PIXEL_INT, first, value, 1);
}

int SetPixelConstantInt4Array(int first, const int* values, int count)
{
    return SetRegisters(CONSTANT_PIXEL_INT, first, values, count);
}

int SetPixelConstantFloatSplat(int first, float value)
{
    return SetSplats<float, FLOAT4>(CONSTANT_PIXEL_FLOAT, first, &value, 1);
}

int SetPixelConstantFloatSplatArray(int first, const float* values, int count)
{
    return SetSplats<float, FLOAT4>(CONSTANT_PIXEL_FLOAT, first, values, count);
}

int SetPixelConstantIntSplat(int first, int value)
{
    return SetSplats<int, INT4>(CONSTANT_PIXEL_INT, first, &value, 1);
}

int SetPixelConstantIntSplatArray(int first, const int* values, int count)
{
    return SetSplats<int, INT4>(CONSTANT_PIXEL_INT, first, values, count);
}

int ClearVertexConstantFloats(int first, int count)
{
    return ClearRegisters(CONSTANT_VERTEX_FLOAT, first, count);
}

int ClearVertexConstantInts(int first, int count)
{
    return ClearRegisters(CONSTANT_VERTEX_INT, first, count);
}

int ClearVertexConstantBools(int first, int count)
{
    return ClearRegisters(CONSTANT_VERTEX_BOOL, first, count);
}

int ClearPixelConstantFloats(int first, int count)
{
    return ClearRegisters(CONSTANT_PIXEL_FLOAT, first, count);
}

int ClearPixelConstantInts(int first, int count)
{
    return ClearRegisters(CONSTANT_PIXEL_INT, first, count);
}

int ClearPixelConstantBools(int first, int count)
{
    return ClearRegisters(CONSTANT_PIXEL_BOOL, first, count);
}

// ---------------------------------------------------------------------------
// Constant buffers.

int Graphics_AllocShaderConstantBufferHandle(int onLoader)
{
    if (!GraphicsState.Initialized || !GraphicsState.Caps.ShadersAvailable) return -1;
    return Handle_Create(HANDLE_TYPE_SHADERCONSTANTBUFFER, onLoader, -1);
}

SHADER_CONSTANT_BUFFER_HANDLE* Graphics_GetShaderConstantBufferRecord(int buffer, int noWait)
{
    return reinterpret_cast<SHADER_CONSTANT_BUFFER_HANDLE*>(
        Graphics_GetTypedHandle(buffer, HANDLE_TYPE_SHADERCONSTANTBUFFER, noWait));
}

int Graphics_SetupShaderConstantBufferHandle(int buffer, int size, int onLoader)
{
    return Graphics_Platform_CreateShaderConstantBuffer(buffer, size, onLoader);
}

int Graphics_CreateShaderConstantBufferHandle(int size, int async, int onLoader)
{
    if (!Graphics_Platform_IsDeviceCreated() || !GraphicsState.Caps.ShadersAvailable) return -1;
    int buffer = Graphics_AllocShaderConstantBufferHandle(onLoader);
    if (buffer < 0) return -1;
    if (async && !onLoader) {
        auto write = [&](uint8_t* area, int* cursor) {
            AsyncLoad_PutInt(area, cursor, buffer);
            AsyncLoad_PutInt(area, cursor, size);
        };
        int queued = Handle_QueueAsyncRequest(buffer, CreateConstantBufferAsyncCallback, write);
        if (queued == 0) return buffer;
    } else if (Graphics_SetupShaderConstantBufferHandle(buffer, size, onLoader) == 0) {
        if (onLoader) Handle_FinishPendingAsyncLoad(buffer);
        return buffer;
    }
    if (onLoader) Handle_FinishPendingAsyncLoad(buffer);
    DisposeShaderConstantBuffer(buffer);
    return -1;
}

void Graphics_InitShaderConstantBufferHandle(HANDLE_HEADER* block)
{
    SHADER_CONSTANT_BUFFER_HANDLE* record = reinterpret_cast<SHADER_CONSTANT_BUFFER_HANDLE*>(block);
    record->BackEnd = &record->BackEndPart;
}

int Graphics_TerminateShaderConstantBufferHandle(HANDLE_HEADER* block)
{
    Graphics_Platform_ReleaseShaderConstantBuffer(reinterpret_cast<SHADER_CONSTANT_BUFFER_HANDLE*>(block));
    return 0;
}

int MakeShaderConstantBuffer(int size)
{
    return Graphics_CreateShaderConstantBufferHandle(size, System_GetAsyncLoadFlag(), 0);
}

void* GetShaderConstantBufferMemory(int buffer)
{
    SHADER_CONSTANT_BUFFER_HANDLE* record = Graphics_GetShaderConstantBufferRecord(buffer, 0);
    return record != nullptr ? Graphics_Platform_GetShaderConstantBufferData(record) : nullptr;
}

int CommitShaderConstantBuffer(int buffer)
{
    SHADER_CONSTANT_BUFFER_HANDLE* record = Graphics_GetShaderConstantBufferRecord(buffer, 0);
    if (record == nullptr || Graphics_Platform_ActiveBodies() != &GraphicsD3D11Bodies) return -1;
    return Graphics_Platform_UpdateShaderConstantBuffer(record);
}

int BindShaderConstantBuffer(int buffer, int stage, int slot)
{
    SHADER_CONSTANT_BUFFER_HANDLE* record = Graphics_GetShaderConstantBufferRecord(buffer, 0);
    if (record == nullptr || Graphics_Platform_ActiveBodies() != &GraphicsD3D11Bodies) return -1;
    return Graphics_Platform_SetShaderConstantBuffer(record, stage, slot);
}

int DisposeShaderConstantBuffer(int buffer)
{
    return Handle_Delete(buffer);
}

} // namespace Harvo
