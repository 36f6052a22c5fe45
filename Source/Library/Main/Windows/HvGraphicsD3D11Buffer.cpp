// Direct3D 11 device buffers of vertex and index buffer handles: creation
// (also again after a device re-creation, with the system-memory copy sent
// anew), upload of a run of elements and release. The device buffer lives in
// the handle's back-end part.
// Calls: ../HvGraphicsBuffer, HvD3D11Wrap.
#include "HvGraphicsD3D11Resource.h"

#include "../HvLog.h"

namespace Harvo {

namespace {

// Holds what differs between vertex and index buffers, so that CreateDevice can serve both.
// Rewrite takes the handle number of the buffer, not its record.
struct DEVICE_BUFFER_KIND {
    UINT BindFlag;
    const wchar_t* FailureMessage;
    int (*Rewrite)(int first, const void* source, int count, int buffer);
};

const DEVICE_BUFFER_KIND VERTEX_DEVICE = {D3D11_BIND_VERTEX_BUFFER,
                                          L"頂点バッファハンドル用の頂点バッファの作成に失敗しました\n",
                                          WriteVertexBufferData};
const DEVICE_BUFFER_KIND INDEX_DEVICE = {D3D11_BIND_INDEX_BUFFER,
                                         L"インデックスバッファハンドル用のインデックスバッファの作成に失敗しました\n",
                                         WriteIndexBufferData};

// The device pointer is kept in the first bytes of the handle's BackEnd storage. Callers get the
// address of that slot, so creation can write the new pointer straight into it.
ID3D11Buffer** SlotOf(BUFFER_HANDLE* buffer)
{
    return reinterpret_cast<ID3D11Buffer**>(buffer->BackEnd);
}

int CreateDevice(const DEVICE_BUFFER_KIND& kind, BUFFER_HANDLE* buffer, int upload)
{
    // Widened before the multiplication so that an oversized product shows: 65536 elements of
    // 65536 bytes give 4294967296, which the range test below rejects, where 32 bits would wrap to
    // 0.
    uint64_t bytes = static_cast<uint64_t>(buffer->ElementSize) * static_cast<uint64_t>(buffer->ElementCount);
    D3D11_BUFFER_DESC desc = {};
    desc.ByteWidth = static_cast<UINT>(bytes);
    desc.Usage = D3D11_USAGE_DEFAULT;
    desc.BindFlags = kind.BindFlag;
    ID3D11Buffer** slot = SlotOf(buffer);
    // The tests run left to right, so an empty or oversized buffer never reaches the device. On
    // each kind of failure the slot ends as null, the state that Upload and the buffer draws test
    // for.
    if (bytes == 0 || bytes > 0xFFFFFFFFu || D3D11Device_CreateBuffer(&desc, nullptr, slot) < 0 || *slot == nullptr) {
        *slot = nullptr;
        Log_AddTextW(kind.FailureMessage);
        return -1;
    }
    // Runs only once the slot is filled, because Upload does nothing while the slot is null.
    if (upload) kind.Rewrite(0, buffer->Data, buffer->ElementCount, buffer->Header.Handle);
    return 0;
}

int Upload(BUFFER_HANDLE* buffer, int first, const void* data, int count)
{
    ID3D11Buffer* device = *SlotOf(buffer);
    // Having no device buffer counts as success here, not as an error; there is just nothing to
    // send.
    if (device == nullptr) return 0;
    // For a buffer resource the box counts bytes along x: first 10, count 4 and 32-byte elements
    // give left 320 and right 448. Bottom and back must be 1, since an empty box makes
    // UpdateSubresource copy nothing.
    D3D11_BOX box = {};
    box.left = static_cast<UINT>(first * buffer->ElementSize);
    box.right = static_cast<UINT>((first + count) * buffer->ElementSize);
    box.bottom = 1;
    box.back = 1;
    D3D11DeviceContext_UpdateSubresource(device, 0, &box, data, 0, 0);
    return 0;
}

int ReleaseDevice(BUFFER_HANDLE* buffer)
{
    D3D11_ReleaseObject(*SlotOf(buffer), D3D11Buffer_Release);
    return 0;
}

} // namespace

ID3D11Buffer* Graphics_D3D11_DeviceBufferOf(const BUFFER_HANDLE* buffer)
{
    return *reinterpret_cast<ID3D11Buffer* const*>(buffer->BackEnd);
}

int Graphics_D3D11_VertexBuffer_CreateDeviceBuffer(VERTEX_BUFFER_HANDLE* buffer, int upload)
{
    return CreateDevice(VERTEX_DEVICE, buffer, upload);
}

int Graphics_D3D11_IndexBuffer_CreateDeviceBuffer(INDEX_BUFFER_HANDLE* buffer, int upload)
{
    return CreateDevice(INDEX_DEVICE, buffer, upload);
}

int Graphics_D3D11_VertexBuffer_ReleaseDeviceBuffer(VERTEX_BUFFER_HANDLE* buffer)
{
    return ReleaseDevice(buffer);
}

int Graphics_D3D11_IndexBuffer_ReleaseDeviceBuffer(INDEX_BUFFER_HANDLE* buffer)
{
    return ReleaseDevice(buffer);
}

// Passes 0 for upload, so a new buffer gets no data until a later SetVertexBufferData call.
int Graphics_D3D11_CreateVertexBuffer(VERTEX_BUFFER_HANDLE* buffer)
{
    return Graphics_D3D11_VertexBuffer_CreateDeviceBuffer(buffer, 0);
}

int Graphics_D3D11_CreateIndexBuffer(INDEX_BUFFER_HANDLE* buffer)
{
    return Graphics_D3D11_IndexBuffer_CreateDeviceBuffer(buffer, 0);
}

int Graphics_D3D11_SetVertexBufferData(VERTEX_BUFFER_HANDLE* buffer, int first, const void* data, int count)
{
    return Upload(buffer, first, data, count);
}

int Graphics_D3D11_SetIndexBufferData(INDEX_BUFFER_HANDLE* buffer, int first, const void* data, int count)
{
    return Upload(buffer, first, data, count);
}

int Graphics_D3D11_ReleaseVertexBuffer(VERTEX_BUFFER_HANDLE* buffer)
{
    return Graphics_D3D11_VertexBuffer_ReleaseDeviceBuffer(buffer);
}

int Graphics_D3D11_ReleaseIndexBuffer(INDEX_BUFFER_HANDLE* buffer)
{
    return Graphics_D3D11_IndexBuffer_ReleaseDeviceBuffer(buffer);
}

} // namespace Harvo
