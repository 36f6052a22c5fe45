// Direct3D 11 immediate submits: vertex arrays (and index arrays) that
// already sit in a caller's memory are copied into the back-end's dynamic
// general-purpose buffers and drawn with one call, outside the vertex batch;
// grids of 2D vertices go the same way as indexed triangle strips.
// Owns the two general index buffers (16-bit and 32-bit indices); the general
// vertex buffer belongs to the screen buffers.
// Calls: ../HvGraphicsVertexGrid.h, HvD3D11Wrap, HvD3D11WrapContext,
// HvGraphicsD3D11Present, HvGraphicsD3D11Shader, HvGraphicsD3D11StateCache,
// HvGraphicsD3D11StateShaders, HvGraphicsD3D11UserShader; reads the records of
// HvGraphicsD3D11Batch, ../HvGraphics.
#include "HvGraphicsD3D11Resource.h"

#include "../HvGraphicsVertexGrid.h"
#include "../HvLog.h"

#include <cstring>

namespace Harvo {

namespace {

const UINT GENERAL_BUFFER_SLACK = 16384;
const int LAYOUT_VERTEX2D = 1;
const int LAYOUT_VERTEX3D = 5;
const int LAYOUT_VERTEX3DSHADER = 6;
// The most bytes one submit copies: a buffer's byte width must fit a signed 32-bit size.
const uint64_t SUBMIT_BYTE_LIMIT = 0x7FFFFFFF;

struct GENERAL_INDEX_BUFFER {
    ID3D11Buffer* Buffer;
    UINT Bytes;
};

GENERAL_INDEX_BUFFER GeneralIndexBuffers[2];

int FormatIndex(int format)
{
    return format == DXGI_FORMAT_R16_UINT ? 0 : 1;
}

int IndexSize(int format)
{
    return format == DXGI_FORMAT_R16_UINT ? 2 : 4;
}

// Maps a dynamic buffer for a full rewrite and copies the bytes in, through the copy's writer
// when there is one; 0 or -1.
int Fill(ID3D11Buffer* buffer, const void* data, size_t bytes, int count = 0, const D3D11_VERTEX_COPY* copy = nullptr)
{
    D3D11_MAPPED_SUBRESOURCE mapped = {};
    if (D3D11DeviceContext_Map(buffer, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped) < 0 || mapped.pData == nullptr) {
        return -1;
    }
    if (copy != nullptr) {
        copy->Write(static_cast<uint8_t*>(mapped.pData), static_cast<const uint8_t*>(data), count, copy->Context);
    } else {
        std::memcpy(mapped.pData, data, bytes);
    }
    D3D11DeviceContext_Unmap(buffer, 0);
    return 0;
}

// The vertices into the general vertex buffer; -1 when there are none, too many or the buffer is missing.
int FillVertices(int layout, const void* vertices, int count, const D3D11_VERTEX_COPY* copy)
{
    // No array, or more bytes than one buffer can hold: nothing to copy from or into.
    uint64_t size = uint64_t(count) * uint64_t(VERTEX_LAYOUT_STRIDE[layout]);
    if (count <= 0 || vertices == nullptr || size > SUBMIT_BYTE_LIMIT) return -1;
    UINT bytes = static_cast<UINT>(size);
    if (Graphics_D3D11_GeneralVertexBuffer_Grow(bytes) < 0) return -1;
    return Fill(D3D11Screen.GeneralVertexBuffer, vertices, bytes, count, copy);
}

// Topology, layout, shaders and the vertex buffer of a submit; -1 when the 3D shaders cannot be set up.
int BindSubmit(int layout, int topology, int builtInShader, bool indexed)
{
    Graphics_D3D11_StateCache_SetPrimitiveTopology(topology);
    // Without the library's shader the application's vertex shader reads the 3D shader vertices.
    ID3D11InputLayout* input = builtInShader || layout != LAYOUT_VERTEX3DSHADER
                                   ? Graphics_D3D11_BatchInputLayout(layout)
                                   : Graphics_D3D11_ShaderVertexInputLayout();
    Graphics_D3D11_StateCache_SetInputLayout(input);
    if (builtInShader) {
        if (layout == LAYOUT_VERTEX3D) {
            if (!Graphics_D3D11_Shader_Normal3DDraw_Setup()) return -1;
        } else {
            Graphics_D3D11_StateCache_SetVertexShader(Graphics_D3D11_BatchVertexShader(layout), 1);
            if (indexed) Graphics_D3D11_StateCache_ResetGeometryShader();
        }
    }
    Graphics_D3D11_StateCache_SetVertexBuffer(D3D11Screen.GeneralVertexBuffer,
                                              static_cast<UINT>(VERTEX_LAYOUT_STRIDE[layout]));
    return 0;
}

} // namespace

int Graphics_D3D11_CreateGeneralBuffer(uint32_t bytes, UINT bindFlag, const wchar_t* failure, ID3D11Buffer** buffer,
                                       UINT* byteWidth)
{
    D3D11_BUFFER_DESC desc = {};
    desc.ByteWidth = (bytes + GENERAL_BUFFER_SLACK + 15) / 16 * 16;
    desc.Usage = D3D11_USAGE_DYNAMIC;
    desc.BindFlags = bindFlag;
    desc.CPUAccessFlags = D3D11_CPU_ACCESS_WRITE;
    if (D3D11Device_CreateBuffer(&desc, nullptr, buffer) < 0 || *buffer == nullptr) {
        *buffer = nullptr;
        *byteWidth = 0;
        Log_AddFormatW(failure, static_cast<int>(desc.ByteWidth));
        return -1;
    }
    *byteWidth = desc.ByteWidth;
    return 0;
}

int Graphics_D3D11_GeneralIndexBuffer_Grow(uint32_t bytes, int format)
{
    GENERAL_INDEX_BUFFER& general = GeneralIndexBuffers[FormatIndex(format)];
    if (general.Buffer != nullptr && general.Bytes >= bytes) return 0;
    Graphics_D3D11_GeneralIndexBuffer_Release(format);
    return Graphics_D3D11_CreateGeneralBuffer(bytes, D3D11_BIND_INDEX_BUFFER,
                                             L"汎用描画用のインデックスバッファの作成に失敗しました( サイズ %d byte )\n",
                                             &general.Buffer, &general.Bytes);
}

int Graphics_D3D11_GeneralIndexBuffer_Release(int format)
{
    GENERAL_INDEX_BUFFER& general = GeneralIndexBuffers[FormatIndex(format)];
    if (general.Buffer != nullptr && D3D11State.IndexBuffer == general.Buffer) {
        Graphics_D3D11_StateCache_SetIndexBuffer(nullptr, DXGI_FORMAT_R16_UINT);
    }
    D3D11_ReleaseObject(general.Buffer, D3D11Buffer_Release);
    general.Bytes = 0;
    return 0;
}

int Graphics_D3D11_SubmitVertices(int layout, int topology, const void* vertices, int count, int builtInShader,
                                  const D3D11_VERTEX_COPY* copy)
{
    if (FillVertices(layout, vertices, count, copy) < 0) return -1;
    if (BindSubmit(layout, topology, builtInShader, false) < 0) return -1;
    Graphics_D3D11_StateCache_CommitForDraw();
    D3D11DeviceContext_Draw(static_cast<UINT>(count), 0);
    GraphicsState.DrawCallCount++;
    return 0;
}

int Graphics_D3D11_SubmitIndexedVertices(int layout, int topology, const void* vertices, int vertexCount,
                                         const void* indices, int indexCount, int format, int builtInShader,
                                         const D3D11_VERTEX_COPY* copy)
{
    uint64_t size = uint64_t(indexCount) * uint64_t(IndexSize(format));
    if (indexCount <= 0 || indices == nullptr || size > SUBMIT_BYTE_LIMIT) return -1;
    if (FillVertices(layout, vertices, vertexCount, copy) < 0) return -1;
    UINT bytes = static_cast<UINT>(size);
    if (Graphics_D3D11_GeneralIndexBuffer_Grow(bytes, format) < 0) return -1;
    ID3D11Buffer* indexBuffer = GeneralIndexBuffers[FormatIndex(format)].Buffer;
    if (Fill(indexBuffer, indices, bytes) < 0) return -1;
    if (BindSubmit(layout, topology, builtInShader, true) < 0) return -1;
    Graphics_D3D11_StateCache_SetIndexBuffer(indexBuffer, static_cast<DXGI_FORMAT>(format));
    Graphics_D3D11_StateCache_CommitForDraw();
    D3D11DeviceContext_DrawIndexed(static_cast<UINT>(indexCount), 0, 0);
    GraphicsState.DrawCallCount++;
    return 0;
}

int Graphics_D3D11_DrawVertexGrid(const VERTEX_TEX_2D* grid, int columns, int rows)
{
    if (!D3D11_IsDeviceCreated()) return 0;
    if (!Graphics_VertexGridFits(columns, rows)) return -1;
    Graphics_D3D11_StateCache_Flush();
    return Graphics_WalkVertexGridStrips(columns, rows, [&](const uint16_t* indices, int count) {
        return Graphics_D3D11_SubmitIndexedVertices(LAYOUT_VERTEX2D, D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP, grid,
                                                    columns * rows, indices, count, DXGI_FORMAT_R16_UINT, 1);
    });
}

} // namespace Harvo
