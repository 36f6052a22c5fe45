// Direct3D 11 device layer and back-end: d3d11.dll / dxgi.dll loading, the
// factory, adapter and device, the counted object wrappers with their
// main-thread forms, the adapter table, the swap-chain targets and the
// back-end's life cycle. Shared by HvD3D11Wrap.cpp and HvGraphicsD3D11.cpp.
#pragma once

#include "HvBaseImage.h"

#include "HvCommon.h"
#include "HvGraphicsGraph.h"

#include <d3d11.h>
#include <dxgi1_6.h>

namespace Harvo {

// Live-object counters, one per Direct3D 11 interface the library creates.
enum D3D11_OBJECT_KIND {
    D3D11_OBJECT_BUFFER,
    D3D11_OBJECT_TEXTURE1D,
    D3D11_OBJECT_TEXTURE2D,
    D3D11_OBJECT_TEXTURE3D,
    D3D11_OBJECT_SHADER_RESOURCE_VIEW,
    D3D11_OBJECT_RENDER_TARGET_VIEW,
    D3D11_OBJECT_DEPTH_STENCIL_VIEW,
    D3D11_OBJECT_INPUT_LAYOUT,
    D3D11_OBJECT_VERTEX_SHADER,
    D3D11_OBJECT_GEOMETRY_SHADER,
    D3D11_OBJECT_PIXEL_SHADER,
    D3D11_OBJECT_BLEND_STATE,
    D3D11_OBJECT_DEPTH_STENCIL_STATE,
    D3D11_OBJECT_RASTERIZER_STATE,
    D3D11_OBJECT_SAMPLER_STATE,
    D3D11_OBJECT_KIND_COUNT
};

struct D3D11_OBJECT_COUNT {
    int Count[D3D11_OBJECT_KIND_COUNT];
};

const int DXGI_ADAPTER_MAX = 16;
const int DXGI_ADAPTER_OUTPUT_MAX = 32;

struct DXGI_ADAPTER_INFO {
    DXGI_ADAPTER_DESC Desc;
    int OutputCount;
    DXGI_OUTPUT_DESC Outputs[DXGI_ADAPTER_OUTPUT_MAX];
};

struct D3D11_DEVICE_STATE {
    HMODULE D3D11Library;
    HMODULE DXGILibrary;
    IDXGIDevice1* DXGIDevice;
    IDXGIAdapter* Adapter;
    IDXGIAdapter1* Adapter1;
    IDXGIAdapter2* Adapter2;
    IDXGIAdapter3* Adapter3;
    IDXGIAdapter4* Adapter4;
    IDXGIFactory* Factory;
    IDXGIFactory1* Factory1;
    IDXGIFactory2* Factory2;
    IDXGIFactory6* Factory6;
    ID3D11Device* Device;
    ID3D11DeviceContext* ImmediateContext;
    ID3D11DeviceContext* DeferredContext;
    D3D11_OBJECT_COUNT ObjectCount;
    int FeatureLevel;
    int MinimumFeatureLevel;
    int UseWarp;
    int BgraSupport;
    int AdapterIndex;
    // Adapter table: filled once by Graphics_D3D11_EnumAdapters.
    int AdapterTableBuilt;
    int AdapterCount;
    DXGI_ADAPTER_INFO Adapters[DXGI_ADAPTER_MAX];
};

extern D3D11_DEVICE_STATE D3D11DeviceState;

// The record a loading thread fills to have a call run on the main thread:
// callback, the loader slot, the result and sixteen 8-byte argument slots.
struct D3D11_CALL_REQUEST;
typedef int (*D3D11_CALL_CALLBACK)(D3D11_CALL_REQUEST* request);
struct D3D11_CALL_REQUEST {
    D3D11_CALL_CALLBACK Callback;
    int ThreadSlot;
    int Result;
    uint64_t Params[16];
};

// Hands the request to the main thread and waits for it; -1 (nothing run)
// when the caller is no loading thread.
int D3D11_RunOnMainThread(D3D11_CALL_REQUEST* request);

// Library loading, factory and device (results 0 / -1).
int D3D11_LoadDLL();
int D3D11_FreeDLL();
int DXGI_LoadDLL(int log);
int DXGI_FreeDLL(int log);
int DXGI_CreateFactory(int log);
int DXGI_ReleaseFactory();
// The factory made ahead, on a thread of its own, while the rest of start-up
// runs; the next DXGI_CreateFactory takes it over as its own first attempt.
// Discarding waits for the thread and drops a factory nobody took.
int DXGI_StartEarlyFactory();
void DXGI_DiscardEarlyFactory();
int DXGIFactory_IsCreated();
int DXGIFactory6_IsCreated();
// Feature levels at or above the minimum, highest first; the count written.
int D3D11_BuildFeatureLevelList(int minimum, D3D_FEATURE_LEVEL* list);
// The adapter whose output holds the window, else the one overlapping it most, else current.
int D3D11_ChooseAdapterIndex(const DXGI_ADAPTER_INFO* adapters, int count, int current, const RECT& window);
int D3D11_CreateDevice();
int D3D11_ReleaseDeviceAndAdapters();
int D3D11_IsDeviceCreated();
ID3D11Device* D3D11_GetDevice();
ID3D11DeviceContext* D3D11_GetImmediateContext();
ID3D11DeviceContext* D3D11_GetDeferredContext();
void D3D11_LogObjectCount();

// DXGI wrappers: HRESULT passed through.
HRESULT DXGIFactory_EnumAdapters(UINT index, IDXGIAdapter** adapter);
HRESULT DXGIFactory6_EnumAdapterByGpuPreference(UINT index, DXGI_GPU_PREFERENCE preference, REFIID iid,
                                                void** object);
HRESULT DXGIFactory_MakeWindowAssociation(HWND window, UINT flags);
HRESULT DXGIFactory_CreateSwapChain(DXGI_SWAP_CHAIN_DESC* desc, IDXGISwapChain** swapChain);
HRESULT DXGIFactory2_CreateSwapChainForHwnd(IUnknown* device, HWND window, const DXGI_SWAP_CHAIN_DESC1* desc,
                                            const DXGI_SWAP_CHAIN_FULLSCREEN_DESC* fullscreen,
                                            IDXGIOutput* restrictTo, IDXGISwapChain1** swapChain);
HRESULT DXGIAdapter_EnumOutputs(IDXGIAdapter* adapter, UINT index, IDXGIOutput** output);
HRESULT DXGIAdapter_GetDesc(IDXGIAdapter* adapter, DXGI_ADAPTER_DESC* desc);
HRESULT DXGIAdapter_GetDescOfCurrent(DXGI_ADAPTER_DESC* desc);
HRESULT DXGIOutput_GetDesc(IDXGIOutput* output, DXGI_OUTPUT_DESC* desc);
HRESULT DXGIOutput_WaitForVBlank(IDXGIOutput* output);
HRESULT DXGISwapChain_Present(IDXGISwapChain* swapChain, UINT syncInterval, UINT flags);
HRESULT DXGISwapChain_GetBuffer(IDXGISwapChain* swapChain, UINT buffer, REFIID iid, void** surface);
HRESULT DXGISwapChain_SetFullscreenState(IDXGISwapChain* swapChain, int fullscreen, IDXGIOutput* target);
HRESULT DXGISwapChain_GetDesc(IDXGISwapChain* swapChain, DXGI_SWAP_CHAIN_DESC* desc);
HRESULT DXGISwapChain_ResizeBuffers(IDXGISwapChain* swapChain, UINT count, UINT width, UINT height,
                                    DXGI_FORMAT format, UINT flags);
HRESULT DXGISwapChain_GetContainingOutput(IDXGISwapChain* swapChain, IDXGIOutput** output);
ULONG DXGIObject_Release(IUnknown* object);
int DXGIObject_Release_ASync(IUnknown* object, int onWorker);
int DXGIObject_Release_ASyncCallback(D3D11_CALL_REQUEST* request);

// The counted interfaces: (counter, wrapper name part, interface). Each has a
// release wrapper in the three forms; its create wrapper is declared below.
#define HV_D3D11_COUNTED_OBJECTS(X) \
    X(D3D11_OBJECT_BUFFER, Buffer, ID3D11Buffer) \
    X(D3D11_OBJECT_TEXTURE1D, Texture1D, ID3D11Texture1D) \
    X(D3D11_OBJECT_TEXTURE2D, Texture2D, ID3D11Texture2D) \
    X(D3D11_OBJECT_TEXTURE3D, Texture3D, ID3D11Texture3D) \
    X(D3D11_OBJECT_SHADER_RESOURCE_VIEW, ShaderResourceView, ID3D11ShaderResourceView) \
    X(D3D11_OBJECT_RENDER_TARGET_VIEW, RenderTargetView, ID3D11RenderTargetView) \
    X(D3D11_OBJECT_DEPTH_STENCIL_VIEW, DepthStencilView, ID3D11DepthStencilView) \
    X(D3D11_OBJECT_INPUT_LAYOUT, InputLayout, ID3D11InputLayout) \
    X(D3D11_OBJECT_VERTEX_SHADER, VertexShader, ID3D11VertexShader) \
    X(D3D11_OBJECT_GEOMETRY_SHADER, GeometryShader, ID3D11GeometryShader) \
    X(D3D11_OBJECT_PIXEL_SHADER, PixelShader, ID3D11PixelShader) \
    X(D3D11_OBJECT_BLEND_STATE, BlendState, ID3D11BlendState) \
    X(D3D11_OBJECT_DEPTH_STENCIL_STATE, DepthStencilState, ID3D11DepthStencilState) \
    X(D3D11_OBJECT_RASTERIZER_STATE, RasterizerState, ID3D11RasterizerState) \
    X(D3D11_OBJECT_SAMPLER_STATE, SamplerState, ID3D11SamplerState)

#define HV_D3D11_DECLARE_RELEASE(kind, name, type) \
    ULONG D3D11##name##_Release(type* object); \
    int D3D11##name##_Release_ASync(type* object, int onWorker); \
    int D3D11##name##_Release_ASyncCallback(D3D11_CALL_REQUEST* request);
HV_D3D11_COUNTED_OBJECTS(HV_D3D11_DECLARE_RELEASE)
#undef HV_D3D11_DECLARE_RELEASE

HRESULT D3D11Device_CreateBuffer(const D3D11_BUFFER_DESC* desc, const D3D11_SUBRESOURCE_DATA* data,
                                 ID3D11Buffer** buffer);
HRESULT D3D11Device_CreateTexture1D(const D3D11_TEXTURE1D_DESC* desc, const D3D11_SUBRESOURCE_DATA* data,
                                    ID3D11Texture1D** texture);
HRESULT D3D11Device_CreateTexture2D(const D3D11_TEXTURE2D_DESC* desc, const D3D11_SUBRESOURCE_DATA* data,
                                    ID3D11Texture2D** texture);
HRESULT D3D11Device_CreateTexture3D(const D3D11_TEXTURE3D_DESC* desc, const D3D11_SUBRESOURCE_DATA* data,
                                    ID3D11Texture3D** texture);
HRESULT D3D11Device_CreateShaderResourceView(ID3D11Resource* resource, const D3D11_SHADER_RESOURCE_VIEW_DESC* desc,
                                             ID3D11ShaderResourceView** view);
HRESULT D3D11Device_CreateRenderTargetView(ID3D11Resource* resource, const D3D11_RENDER_TARGET_VIEW_DESC* desc,
                                           ID3D11RenderTargetView** view);
HRESULT D3D11Device_CreateDepthStencilView(ID3D11Resource* resource, const D3D11_DEPTH_STENCIL_VIEW_DESC* desc,
                                           ID3D11DepthStencilView** view);
HRESULT D3D11Device_CreateVertexShader(const void* code, SIZE_T length, ID3D11ClassLinkage* linkage,
                                       ID3D11VertexShader** shader);
HRESULT D3D11Device_CreateGeometryShader(const void* code, SIZE_T length, ID3D11ClassLinkage* linkage,
                                         ID3D11GeometryShader** shader);
HRESULT D3D11Device_CreatePixelShader(const void* code, SIZE_T length, ID3D11ClassLinkage* linkage,
                                      ID3D11PixelShader** shader);
HRESULT D3D11Device_CreateInputLayout(const D3D11_INPUT_ELEMENT_DESC* elements, UINT count, const void* code,
                                      SIZE_T length, ID3D11InputLayout** layout);
HRESULT D3D11Device_CreateBlendState(const D3D11_BLEND_DESC* desc, ID3D11BlendState** state);
HRESULT D3D11Device_CreateDepthStencilState(const D3D11_DEPTH_STENCIL_DESC* desc, ID3D11DepthStencilState** state);
HRESULT D3D11Device_CreateRasterizerState(const D3D11_RASTERIZER_DESC* desc, ID3D11RasterizerState** state);
HRESULT D3D11Device_CreateSamplerState(const D3D11_SAMPLER_DESC* desc, ID3D11SamplerState** state);
HRESULT D3D11Device_CheckFormatSupport(DXGI_FORMAT format, UINT* support);
HRESULT D3D11Device_CheckMultisampleQualityLevels(DXGI_FORMAT format, UINT count, UINT* levels);
// Lowers count until both the format and a 16-bit depth buffer support it, then clamps quality.
int D3D11Device_FitMultiSampleCountAndQuality(DXGI_FORMAT format, UINT* count, UINT* quality, int fail);

// Methods that loading threads may call: (result, wrapper, parameters,
// argument names). Each has its direct form, the form ending _ASync with a
// trailing on-worker flag, and the main-thread callback ending _ASyncCallback.
#define HV_D3D11_MARSHALLED(X) \
    X(HRESULT, D3D11Device_CreateBuffer, \
      (const D3D11_BUFFER_DESC* desc, const D3D11_SUBRESOURCE_DATA* data, ID3D11Buffer** buffer), \
      (desc, data, buffer)) \
    X(HRESULT, D3D11Device_CreateTexture1D, \
      (const D3D11_TEXTURE1D_DESC* desc, const D3D11_SUBRESOURCE_DATA* data, ID3D11Texture1D** texture), \
      (desc, data, texture)) \
    X(HRESULT, D3D11Device_CreateTexture2D, \
      (const D3D11_TEXTURE2D_DESC* desc, const D3D11_SUBRESOURCE_DATA* data, ID3D11Texture2D** texture), \
      (desc, data, texture)) \
    X(HRESULT, D3D11Device_CreateTexture3D, \
      (const D3D11_TEXTURE3D_DESC* desc, const D3D11_SUBRESOURCE_DATA* data, ID3D11Texture3D** texture), \
      (desc, data, texture)) \
    X(HRESULT, D3D11Device_CreateShaderResourceView, \
      (ID3D11Resource * resource, const D3D11_SHADER_RESOURCE_VIEW_DESC* desc, ID3D11ShaderResourceView** view), \
      (resource, desc, view)) \
    X(HRESULT, D3D11Device_CreateRenderTargetView, \
      (ID3D11Resource * resource, const D3D11_RENDER_TARGET_VIEW_DESC* desc, ID3D11RenderTargetView** view), \
      (resource, desc, view)) \
    X(HRESULT, D3D11Device_CreateDepthStencilView, \
      (ID3D11Resource * resource, const D3D11_DEPTH_STENCIL_VIEW_DESC* desc, ID3D11DepthStencilView** view), \
      (resource, desc, view)) \
    X(HRESULT, D3D11Device_CreateVertexShader, \
      (const void* code, SIZE_T length, ID3D11ClassLinkage* linkage, ID3D11VertexShader** shader), \
      (code, length, linkage, shader)) \
    X(HRESULT, D3D11Device_CreateGeometryShader, \
      (const void* code, SIZE_T length, ID3D11ClassLinkage* linkage, ID3D11GeometryShader** shader), \
      (code, length, linkage, shader)) \
    X(HRESULT, D3D11Device_CreatePixelShader, \
      (const void* code, SIZE_T length, ID3D11ClassLinkage* linkage, ID3D11PixelShader** shader), \
      (code, length, linkage, shader)) \
    X(HRESULT, D3D11Device_CheckMultisampleQualityLevels, (DXGI_FORMAT format, UINT count, UINT* levels), \
      (format, count, levels)) \
    X(int, D3D11Device_FitMultiSampleCountAndQuality, (DXGI_FORMAT format, UINT* count, UINT* quality, int fail), \
      (format, count, quality, fail)) \
    X(HRESULT, D3D11DeviceContext_Map, \
      (ID3D11Resource * resource, UINT subresource, D3D11_MAP type, UINT flags, D3D11_MAPPED_SUBRESOURCE* mapped), \
      (resource, subresource, type, flags, mapped)) \
    X(void, D3D11DeviceContext_Unmap, (ID3D11Resource * resource, UINT subresource), (resource, subresource)) \
    X(void, D3D11DeviceContext_UpdateSubresource, \
      (ID3D11Resource * destination, UINT subresource, const D3D11_BOX* box, const void* data, UINT rowPitch, \
       UINT depthPitch), \
      (destination, subresource, box, data, rowPitch, depthPitch)) \
    X(void, D3D11DeviceContext_CopyResource, (ID3D11Resource * destination, ID3D11Resource* source), \
      (destination, source)) \
    X(void, D3D11DeviceContext_ClearDepthStencilView, \
      (ID3D11DepthStencilView * view, UINT flags, float depth, UINT8 stencil), (view, flags, depth, stencil))

#define HV_D3D11_UNPAREN(...) __VA_ARGS__
#define HV_D3D11_DECLARE_MARSHALLED(ret, name, params, args) \
    ret name params; \
    ret name##_ASync(HV_D3D11_UNPAREN params, int onWorker); \
    int name##_ASyncCallback(D3D11_CALL_REQUEST* request);
HV_D3D11_MARSHALLED(HV_D3D11_DECLARE_MARSHALLED)
#undef HV_D3D11_DECLARE_MARSHALLED

// Context wrappers on the immediate context.
// The count of calls that could change a texture's pixels (draws, copies,
// resolves, texture uploads, colour clears): equal counts at two moments mean
// no texture was written between them.
void D3D11DeviceContext_CountPixelWrite();
unsigned D3D11DeviceContext_PixelWriteCount();
void D3D11DeviceContext_ClearState();
void D3D11DeviceContext_Flush();
void D3D11DeviceContext_OMSetRenderTargets(UINT count, ID3D11RenderTargetView* const* views,
                                           ID3D11DepthStencilView* depth);
void D3D11DeviceContext_ClearRenderTargetView(ID3D11RenderTargetView* view, const float color[4]);
void D3D11DeviceContext_ClearRenderTargetView_ASync(ID3D11RenderTargetView* view, const float color[4],
                                                    int onWorker);
int D3D11DeviceContext_ClearRenderTargetView_ASyncCallback(D3D11_CALL_REQUEST* request);
void D3D11DeviceContext_Begin(ID3D11Asynchronous* query);
void D3D11DeviceContext_End(ID3D11Asynchronous* query);
void D3D11DeviceContext_VSSetShader(ID3D11VertexShader* shader, ID3D11ClassInstance* const* instances, UINT count);
void D3D11DeviceContext_PSSetShader(ID3D11PixelShader* shader, ID3D11ClassInstance* const* instances, UINT count);
void D3D11DeviceContext_GSSetShader(ID3D11GeometryShader* shader, ID3D11ClassInstance* const* instances, UINT count);
void D3D11DeviceContext_HSSetShader(ID3D11HullShader* shader, ID3D11ClassInstance* const* instances, UINT count);
void D3D11DeviceContext_DSSetShader(ID3D11DomainShader* shader, ID3D11ClassInstance* const* instances, UINT count);
void D3D11DeviceContext_CSSetShader(ID3D11ComputeShader* shader, ID3D11ClassInstance* const* instances, UINT count);
void D3D11DeviceContext_VSSetConstantBuffers(UINT start, UINT count, ID3D11Buffer* const* buffers);
void D3D11DeviceContext_PSSetConstantBuffers(UINT start, UINT count, ID3D11Buffer* const* buffers);
void D3D11DeviceContext_GSSetConstantBuffers(UINT start, UINT count, ID3D11Buffer* const* buffers);
void D3D11DeviceContext_VSSetShaderResources(UINT start, UINT count, ID3D11ShaderResourceView* const* views);
void D3D11DeviceContext_PSSetShaderResources(UINT start, UINT count, ID3D11ShaderResourceView* const* views);
void D3D11DeviceContext_PSSetSamplers(UINT start, UINT count, ID3D11SamplerState* const* samplers);
void D3D11DeviceContext_IASetInputLayout(ID3D11InputLayout* layout);
void D3D11DeviceContext_IASetVertexBuffers(UINT start, UINT count, ID3D11Buffer* const* buffers, const UINT* strides,
                                           const UINT* offsets);
void D3D11DeviceContext_IASetIndexBuffer(ID3D11Buffer* buffer, DXGI_FORMAT format, UINT offset);
void D3D11DeviceContext_IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY topology);
void D3D11DeviceContext_Draw(UINT count, UINT start);
void D3D11DeviceContext_DrawIndexed(UINT count, UINT start, INT baseVertex);
void D3D11DeviceContext_OMSetBlendState(ID3D11BlendState* state, const FLOAT factor[4], UINT mask);
void D3D11DeviceContext_OMSetDepthStencilState(ID3D11DepthStencilState* state, UINT reference);
void D3D11DeviceContext_RSSetState(ID3D11RasterizerState* state);
void D3D11DeviceContext_RSSetViewports(UINT count, const D3D11_VIEWPORT* viewports);
void D3D11DeviceContext_ResolveSubresource(ID3D11Resource* destination, UINT destinationIndex, ID3D11Resource* source,
                                           UINT sourceIndex, DXGI_FORMAT format);
void D3D11DeviceContext_CopySubresourceRegion(ID3D11Resource* destination, UINT destinationIndex, UINT x, UINT y,
                                              UINT z, ID3D11Resource* source, UINT sourceIndex, const D3D11_BOX* box);
void D3D11RenderTargetView_GetDesc(ID3D11RenderTargetView* view, D3D11_RENDER_TARGET_VIEW_DESC* desc);
void D3D11Texture2D_GetDesc(ID3D11Texture2D* texture, D3D11_TEXTURE2D_DESC* desc);
void D3D11ShaderResourceView_GetDesc(ID3D11ShaderResourceView* view, D3D11_SHADER_RESOURCE_VIEW_DESC* desc);
// The resource carries a reference added by the platform, not counted.
void D3D11View_GetResource(ID3D11View* view, ID3D11Resource** resource);
HRESULT DXGIAdapter_QueryAdapter3(IDXGIAdapter* adapter, IDXGIAdapter3** adapter3);
HRESULT DXGIAdapter3_QueryVideoMemoryInfoOf(IDXGIAdapter3* adapter, UINT node, DXGI_MEMORY_SEGMENT_GROUP group,
                                            DXGI_QUERY_VIDEO_MEMORY_INFO* info);
HRESULT DXGIAdapter3_QueryVideoMemoryInfo(UINT node, DXGI_MEMORY_SEGMENT_GROUP group,
                                          DXGI_QUERY_VIDEO_MEMORY_INFO* info);
HRESULT DXGIOutput1_DuplicateOutput(IDXGIOutput1* output, IUnknown* device, IDXGIOutputDuplication** duplication);
HRESULT DXGISwapChain_ResizeTarget(IDXGISwapChain* swapChain, const DXGI_MODE_DESC* mode);

// What the device can do, by its feature level; copied into the graphics
// core's capability fields by the core once they exist there.
struct D3D11_CAPS {
    int KeepTargetAlphaAvailable;
    int SubtractiveBlendAvailable;
    int SquareTexturesRequired;
    int MaxVertexIndex;
    int NoHalfPixelOffset;
    int MaxRenderTargets;
    int MaxTextureWidth;
    int MaxTextureHeight;
    int TextureSizeLimit;
    int NonPow2Conditional;
    int Pow2Required;
    int VertexColorBGRA;
    int MaxPrimitiveCount;
};

struct D3D11_DEPTH_FORMAT {
    DXGI_FORMAT Texture;
    DXGI_FORMAT View;
    DXGI_FORMAT DepthView;
};

struct D3D11_FORMAT_TABLE {
    DXGI_FORMAT Screen;
    DXGI_FORMAT Roles[STANDARD_COLOR_FORMAT_COUNT];
    DXGI_FORMAT ScreenRender;
    DXGI_FORMAT SingleChannel8;
    D3D11_DEPTH_FORMAT Depth16;
    D3D11_DEPTH_FORMAT Depth24;
    D3D11_DEPTH_FORMAT Depth32;
};

extern D3D11_CAPS D3D11Caps;
extern D3D11_FORMAT_TABLE D3D11Formats;

typedef UINT (*D3D11_FORMAT_SUPPORT_QUERY)(DXGI_FORMAT format);
void Graphics_D3D11_FillCaps(int featureLevel, D3D11_CAPS* caps);
// Chooses every role's format from its candidates by the support the query reports, logging each choice.
void Graphics_D3D11_ChooseFormats(D3D11_FORMAT_SUPPORT_QUERY query, int screenBits, D3D11_FORMAT_TABLE* table);

// Adapter table and device capabilities.
int Graphics_D3D11_EnumAdapters();
// Releases any previous device, then factory, adapter table and device.
int Graphics_D3D11_CreateDeviceAndReadCaps();

// Swap-chain targets: one per window presented into.
const int D3D11_SWAP_CHAIN_TARGET_MAX = 256;

struct SWAP_CHAIN_TARGET {
    int InUse;
    HWND Window;
    int Main;
    int ExclusiveFullScreen;
    IDXGISwapChain* SwapChain;
    DXGI_SWAP_CHAIN_DESC Desc;
    IDXGIOutput* Output;
    IDXGIOutput1* Output1;
    // Desktop duplication of the output (made on first capture) and the copy of its newest frame.
    IDXGIOutputDuplication* Duplication;
    ID3D11Texture2D* DesktopCopy;
    ID3D11ShaderResourceView* DesktopCopyView;
    D3D11_TEXTURE2D_DESC DesktopCopyDesc;
    ID3D11Texture2D* BackBuffer;
    D3D11_TEXTURE2D_DESC BackBufferDesc;
    ID3D11ShaderResourceView* BackBufferSRV;
    ID3D11RenderTargetView* BackBufferRTV;
};

struct D3D11_BACKEND_STATE {
    SWAP_CHAIN_TARGET Targets[D3D11_SWAP_CHAIN_TARGET_MAX];
    int TargetCount;
    int OutputTarget;
    int ExclusiveFullScreen;
    void (*DeviceLostCallback)(uint64_t);
    uint64_t DeviceLostData;
    void (*DeviceRestoreCallback)(uint64_t);
    uint64_t DeviceRestoreData;
    // 128 x 128 x 128 texels: the colour (2x, 2y, 2z) at full brightness, a lookup kept with the device for
    // shaders that need a colour's brightest form (none of the library's own samples it yet). Made with the
    // device; its failure leaves the device usable without it.
    ID3D11Texture3D* MaxLuminanceTexture;
    ID3D11ShaderResourceView* MaxLuminanceView;
};

extern D3D11_BACKEND_STATE D3D11Backend;

int Graphics_D3D11_SwapChainTarget_Setup(HWND window, int mainTarget);
// The two halves of a target's set-up: its swap chain with the output holding it, then the back buffer's views.
int Graphics_D3D11_SwapChainTarget_CreateSwapChain(int index);
int Graphics_D3D11_SwapChainTarget_SetupBackBuffer(int index);
int Graphics_D3D11_SwapChainTarget_ReleaseBackBuffer(int index);
int Graphics_D3D11_SwapChainTarget_ResizeBackBuffer(int index, int width, int height);
int Graphics_D3D11_SwapChainTarget_ResizeTarget(int index, int width, int height, int refreshRate);
// Makes the target's swap chain and back buffer anew; the slot stays in use.
int Graphics_D3D11_SwapChainTarget_Recreate(int index);
int Graphics_D3D11_SwapChainTarget_Release(HWND window, int index);

// Settings made before start-up; -1 once the library has started.
// A minimum above 11_1 is refused: no device could meet it.
int Graphics_D3D11_SetMinFeatureLevel(int level);
int Graphics_D3D11_SetUseWARPDriver(int flag);
int Graphics_D3D11_SetUseBGRASupport(int flag);
int Graphics_D3D11_GetBgraSupport();
// Chooses the adapter and selects the first display it drives; -1 when none matches.
int Graphics_D3D11_SetAdapterIndex(int index);

// The colour of the same hue and saturation at full brightness, for each RGB colour in a volume texture.
int Graphics_D3D11_MaxLuminanceTexture_Setup();
void Graphics_D3D11_MaxLuminanceTexture_Release();

// Desktop captures (HvGraphicsD3D11Desktop.cpp). The frame: 0 when the copy holds the newest frame (or none was
// ready, or the window is gone), -1 on failure. The captures clip to the copy; the graph and image forms answer
// 0 when the window is gone, -1 on failure; the buffer form null then.
int Graphics_D3D11_CaptureDesktopFrame();
void Graphics_D3D11_ReleaseDesktopCapture(SWAP_CHAIN_TARGET* target);
void Graphics_D3D11_FreeDesktopCaptureBuffer();
int Graphics_D3D11_CaptureDesktopToBaseImage(int x1, int y1, int x2, int y2, BASEIMAGE* destination, int destX,
                                             int destY);
void* Graphics_D3D11_CaptureDesktopToBuffer(int x1, int y1, int x2, int y2, int* width, int* height, int* pitch,
                                            int bits);
int Graphics_D3D11_CaptureDesktopToGraph(int x1, int y1, int x2, int y2, int graph, int destX, int destY);
// Waits count vertical blanks on the main target's output; 0.
int Graphics_D3D11_WaitVSync(int count);
D3D11_INPUT_ELEMENT_DESC* Graphics_D3D11_MakeInputElementDesc(D3D11_INPUT_ELEMENT_DESC* desc, const char* semantic,
                                                              UINT index, DXGI_FORMAT format, UINT slot,
                                                              UINT offset);

// Back-end life cycle.
int Graphics_D3D11_SetupDevice();
int Graphics_D3D11_Device_Setup();
int Graphics_D3D11_Device_Terminate();
int Graphics_D3D11_SetupDeviceInfo();
void Graphics_D3D11_ReleaseDeviceObjects();
int Graphics_D3D11_RecreateDevice(int change, int width, int height, int depth, int rate);
int Graphics_D3D11_TerminateDevice();
void Graphics_D3D11_CheckDeviceLost();
int Graphics_D3D11_IsDeviceCreated();
int Graphics_D3D11_GetShaderModelLevel();
int Graphics_D3D11_Present();
// Enters (1) or leaves (0) exclusive full screen on the main swap chain.
void Graphics_D3D11_SetSwapChainFullScreen(int on);

// Releases a counted object through its release wrapper and clears the
// pointer; nothing for null.
template <typename OBJECT>
void D3D11_ReleaseObject(OBJECT*& object, ULONG (*release)(OBJECT*))
{
    if (object == nullptr) return;
    release(object);
    object = nullptr;
}

// The same for every entry of an array.
template <typename OBJECT>
void D3D11_ReleaseObjectArray(OBJECT** objects, int count, ULONG (*release)(OBJECT*))
{
    for (int i = 0; i < count; i++) D3D11_ReleaseObject(objects[i], release);
}

// The colour-format description of one of the seventeen texture formats the
// back-end converts; null for any other format.
const COLOR_FORMAT_DESC* Graphics_D3D11_GetDxgiColorFormat(DXGI_FORMAT format);

} // namespace Harvo
