// Direct3D 11 wrappers, second half: the immediate-context and object
// wrappers, the DXGI adapter and output helpers, and the main-thread forms of
// the methods loading threads call (one marshalling kernel for all of them).
// Works on D3D11_DEVICE_STATE D3D11DeviceState (HvD3D11Wrap.cpp).
// Calls: HvD3D11Wrap.
#include "HvGraphicsD3D11.h"
#include "HvWrapMarshal.h"

namespace Harvo {

// Forwards calls to D3D11DeviceState.ImmediateContext and gives the listed wrappers a form that
// can hand the call to the main thread. The traits tell the shared kernel how arguments are stored
// in a D3D11_CALL_REQUEST and how it is submitted; the macro below builds a callback and an _ASync
// function around a direct wrapper. The context wrappers make no null test, so the immediate
// context must exist first. Draws, resolves and region copies call
// D3D11DeviceContext_CountPixelWrite before the real call. The view and DXGI helpers work on the
// object passed in, apart from the one that reads the stored Adapter3.
template <>
struct WRAP_REQUEST_TRAITS<D3D11_CALL_REQUEST> {
    // Must not exceed the length of Params, since Slot and SetSlot index the array without a range
    // test.
    static constexpr size_t SlotCount = 16;
    static uint64_t Slot(const D3D11_CALL_REQUEST* request, size_t slot) { return request->Params[slot]; }
    static void SetSlot(D3D11_CALL_REQUEST* request, size_t slot, uint64_t value) { request->Params[slot] = value; }
    static int RunOnMainThread(D3D11_CALL_REQUEST* request) { return D3D11_RunOnMainThread(request); }
};

// params and args arrive in parentheses so that their commas pass as one macro argument;
// HV_D3D11_UNPAREN strips them where onWorker has to follow in the same list.
#define HV_D3D11_DEFINE_MARSHALLED(ret, name, params, args) \
    int name##_ASyncCallback(D3D11_CALL_REQUEST* request) \
    { \
        return WRAP_MARSHAL<D3D11_CALL_REQUEST, decltype(&name), &name>::Callback(request); \
    } \
    ret name##_ASync(HV_D3D11_UNPAREN params, int onWorker) \
    { \
        typedef WRAP_MARSHAL<D3D11_CALL_REQUEST, decltype(&name), &name> KERNEL; \
        return KERNEL::Run(name##_ASyncCallback, HV_D3D11_UNPAREN args, onWorker); \
    }
// A listed name must be one function without overloads, because decltype(&name) and &name become
// template arguments. The kernel is thereby instantiated per wrapper, and the callback needs
// nothing but the request to know its target.
HV_D3D11_MARSHALLED(HV_D3D11_DEFINE_MARSHALLED)
#undef HV_D3D11_DEFINE_MARSHALLED

void D3D11DeviceContext_ClearDepthStencilView(ID3D11DepthStencilView* view, UINT flags, float depth, UINT8 stencil)
{
    // A clear is not counted as a pixel write, unlike the draws and copies below.
    D3D11DeviceState.ImmediateContext->ClearDepthStencilView(view, flags, depth, stencil);
}

void D3D11DeviceContext_Begin(ID3D11Asynchronous* query)
{
    // Opens the span that End closes. Timestamp and event queries have no span and take End alone.
    D3D11DeviceState.ImmediateContext->Begin(query);
}

void D3D11DeviceContext_End(ID3D11Asynchronous* query)
{
    D3D11DeviceState.ImmediateContext->End(query);
}

void D3D11DeviceContext_VSSetShader(ID3D11VertexShader* shader, ID3D11ClassInstance* const* instances, UINT count)
{
    // A null shader switches the stage off. Without class linkage, instances is null and count is
    // 0; the same holds for the other stages.
    D3D11DeviceState.ImmediateContext->VSSetShader(shader, instances, count);
}

void D3D11DeviceContext_PSSetShader(ID3D11PixelShader* shader, ID3D11ClassInstance* const* instances, UINT count)
{
    D3D11DeviceState.ImmediateContext->PSSetShader(shader, instances, count);
}

void D3D11DeviceContext_GSSetShader(ID3D11GeometryShader* shader, ID3D11ClassInstance* const* instances, UINT count)
{
    D3D11DeviceState.ImmediateContext->GSSetShader(shader, instances, count);
}

void D3D11DeviceContext_HSSetShader(ID3D11HullShader* shader, ID3D11ClassInstance* const* instances, UINT count)
{
    D3D11DeviceState.ImmediateContext->HSSetShader(shader, instances, count);
}

void D3D11DeviceContext_DSSetShader(ID3D11DomainShader* shader, ID3D11ClassInstance* const* instances, UINT count)
{
    D3D11DeviceState.ImmediateContext->DSSetShader(shader, instances, count);
}

void D3D11DeviceContext_CSSetShader(ID3D11ComputeShader* shader, ID3D11ClassInstance* const* instances, UINT count)
{
    D3D11DeviceState.ImmediateContext->CSSetShader(shader, instances, count);
}

void D3D11DeviceContext_VSSetConstantBuffers(UINT start, UINT count, ID3D11Buffer* const* buffers)
{
    // Fills slots start to start + count - 1: start 2 with count 3 sets slots 2, 3 and 4 and
    // leaves the rest as they were. A null entry unbinds its slot.
    D3D11DeviceState.ImmediateContext->VSSetConstantBuffers(start, count, buffers);
}

void D3D11DeviceContext_PSSetConstantBuffers(UINT start, UINT count, ID3D11Buffer* const* buffers)
{
    D3D11DeviceState.ImmediateContext->PSSetConstantBuffers(start, count, buffers);
}

void D3D11DeviceContext_GSSetConstantBuffers(UINT start, UINT count, ID3D11Buffer* const* buffers)
{
    D3D11DeviceState.ImmediateContext->GSSetConstantBuffers(start, count, buffers);
}

void D3D11DeviceContext_VSSetShaderResources(UINT start, UINT count, ID3D11ShaderResourceView* const* views)
{
    D3D11DeviceState.ImmediateContext->VSSetShaderResources(start, count, views);
}

void D3D11DeviceContext_PSSetShaderResources(UINT start, UINT count, ID3D11ShaderResourceView* const* views)
{
    // A resource still bound for output cannot be read here: the runtime binds null in its place,
    // so the render target has to be changed first.
    D3D11DeviceState.ImmediateContext->PSSetShaderResources(start, count, views);
}

void D3D11DeviceContext_PSSetSamplers(UINT start, UINT count, ID3D11SamplerState* const* samplers)
{
    D3D11DeviceState.ImmediateContext->PSSetSamplers(start, count, samplers);
}

void D3D11DeviceContext_IASetInputLayout(ID3D11InputLayout* layout)
{
    D3D11DeviceState.ImmediateContext->IASetInputLayout(layout);
}

void D3D11DeviceContext_IASetVertexBuffers(UINT start, UINT count, ID3D11Buffer* const* buffers, const UINT* strides,
                                           const UINT* offsets)
{
    // The three arrays run in parallel with count entries; strides and offsets are in bytes.
    D3D11DeviceState.ImmediateContext->IASetVertexBuffers(start, count, buffers, strides, offsets);
}

void D3D11DeviceContext_IASetIndexBuffer(ID3D11Buffer* buffer, DXGI_FORMAT format, UINT offset)
{
    // The offset is in bytes, whereas the start passed to DrawIndexed counts indices.
    D3D11DeviceState.ImmediateContext->IASetIndexBuffer(buffer, format, offset);
}

void D3D11DeviceContext_IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY topology)
{
    D3D11DeviceState.ImmediateContext->IASetPrimitiveTopology(topology);
}

void D3D11DeviceContext_Draw(UINT count, UINT start)
{
    D3D11DeviceContext_CountPixelWrite();
    D3D11DeviceState.ImmediateContext->Draw(count, start);
}

void D3D11DeviceContext_DrawIndexed(UINT count, UINT start, INT baseVertex)
{
    D3D11DeviceContext_CountPixelWrite();
    // baseVertex is added to the index read: index 5 with baseVertex 100 fetches vertex 105.
    D3D11DeviceState.ImmediateContext->DrawIndexed(count, start, baseVertex);
}

void D3D11DeviceContext_OMSetBlendState(ID3D11BlendState* state, const FLOAT factor[4], UINT mask)
{
    // A null state restores default blending, and a null factor counts as 1, 1, 1, 1.
    D3D11DeviceState.ImmediateContext->OMSetBlendState(state, factor, mask);
}

void D3D11DeviceContext_OMSetDepthStencilState(ID3D11DepthStencilState* state, UINT reference)
{
    D3D11DeviceState.ImmediateContext->OMSetDepthStencilState(state, reference);
}

void D3D11DeviceContext_RSSetState(ID3D11RasterizerState* state)
{
    D3D11DeviceState.ImmediateContext->RSSetState(state);
}

void D3D11DeviceContext_RSSetViewports(UINT count, const D3D11_VIEWPORT* viewports)
{
    // Replaces the whole set, so viewports beyond count are disabled.
    D3D11DeviceState.ImmediateContext->RSSetViewports(count, viewports);
}

void D3D11DeviceContext_ResolveSubresource(ID3D11Resource* destination, UINT destinationIndex, ID3D11Resource* source,
                                           UINT sourceIndex, DXGI_FORMAT format)
{
    D3D11DeviceContext_CountPixelWrite();
    D3D11DeviceState.ImmediateContext->ResolveSubresource(destination, destinationIndex, source, sourceIndex, format);
}

void D3D11DeviceContext_CopySubresourceRegion(ID3D11Resource* destination, UINT destinationIndex, UINT x, UINT y,
                                              UINT z, ID3D11Resource* source, UINT sourceIndex, const D3D11_BOX* box)
{
    D3D11DeviceContext_CountPixelWrite();
    // x, y and z place the copy in the destination, while box cuts out the source; a null box
    // takes the whole source subresource.
    D3D11DeviceState.ImmediateContext->CopySubresourceRegion(destination, destinationIndex, x, y, z, source,
                                                             sourceIndex, box);
}

void D3D11RenderTargetView_GetDesc(ID3D11RenderTargetView* view, D3D11_RENDER_TARGET_VIEW_DESC* desc)
{
    view->GetDesc(desc);
}

void D3D11View_GetResource(ID3D11View* view, ID3D11Resource** resource)
{
    // Adds a reference to the resource, which the caller must release.
    view->GetResource(resource);
}

HRESULT DXGIAdapter_QueryAdapter3(IDXGIAdapter* adapter, IDXGIAdapter3** adapter3)
{
    // Fails on systems without IDXGIAdapter3; on success the caller owns the new reference.
    return adapter->QueryInterface(__uuidof(IDXGIAdapter3), reinterpret_cast<void**>(adapter3));
}

HRESULT DXGIAdapter3_QueryVideoMemoryInfoOf(IDXGIAdapter3* adapter, UINT node, DXGI_MEMORY_SEGMENT_GROUP group,
                                            DXGI_QUERY_VIDEO_MEMORY_INFO* info)
{
    return adapter->QueryVideoMemoryInfo(node, group, info);
}

HRESULT DXGIAdapter3_QueryVideoMemoryInfo(UINT node, DXGI_MEMORY_SEGMENT_GROUP group,
                                          DXGI_QUERY_VIDEO_MEMORY_INFO* info)
{
    // -1 is a failing HRESULT, so FAILED catches it; info is left unwritten, and the caller must
    // test the result before reading it.
    if (D3D11DeviceState.Adapter3 == nullptr) return -1;
    return D3D11DeviceState.Adapter3->QueryVideoMemoryInfo(node, group, info);
}

HRESULT DXGIOutput1_DuplicateOutput(IDXGIOutput1* output, IUnknown* device, IDXGIOutputDuplication** duplication)
{
    return output->DuplicateOutput(device, duplication);
}

HRESULT DXGISwapChain_ResizeTarget(IDXGISwapChain* swapChain, const DXGI_MODE_DESC* mode)
{
    return swapChain->ResizeTarget(mode);
}

} // namespace Harvo
