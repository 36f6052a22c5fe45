// Direct3D 9 back-end, shared between its files: the device layer (d3d9.dll,
// the IDirect3D9 object, the device and swap chain 0, the method wrappers and
// the screen flip) and the back-end state record GRAPHICS_D3D9_STATE with the
// functions each file of the back-end gives the others.
#pragma once

#include "HvCommon.h"

#include <d3d9.h>

namespace Harvo {

struct ASYNC_MAIN_THREAD_CALL;

// ---- Device layer (HvD3D9Wrap.cpp) ---------------------------------------

struct D3D9_DEVICE_STATE {
    HMODULE Library;
    IDirect3D9* Direct3D;
    // The same object seen as IDirect3D9Ex; holds no reference of its own.
    IDirect3D9Ex* Direct3DEx;
    IDirect3DDevice9* Device;
    IDirect3DSwapChain9* SwapChain;
    // Flips after a paint request that still repaint the window's borders.
    int BorderFillCountdown;
    // Test hooks: refuse the Ex object, the Ex device, the mixed vertex
    // processing or every device, so that each fall-back can be reached.
    int RefuseCreate9Ex;
    int RefuseDeviceEx;
    int RefuseMixedVertexProcessing;
    int RefuseDevice;
    // Test hooks: devices with a narrower back buffer are refused; the format checks refuse these formats.
    int RefuseNarrowerThan;
    D3DFORMAT RefuseFormats[8];
};

extern D3D9_DEVICE_STATE D3D9DeviceState;

int Direct3D9_LoadDLL();
int Direct3D9_FreeDLL();
int Direct3D9_Create();
int Direct3D9_Release();
int Direct3D9_IsCreated();
int Direct3D9_IsEx();
// 0, -1 on failure, -2 when the Ex device cannot be made (the Ex-not-allowed flag is then set).
int Direct3D9_CreateDevice();
int Direct3DDevice9_Release();
int Direct3D9_FitMultiSampleTypeAndQuality(D3DFORMAT format, D3DMULTISAMPLE_TYPE* type, DWORD* quality,
                                           int failIfRefused);
int Direct3D9_FitMultiSampleTypeAndQuality_ASync(D3DFORMAT format, D3DMULTISAMPLE_TYPE* type, DWORD* quality,
                                                 int failIfRefused, int onWorker);
int Direct3D9_FitMultiSampleTypeAndQuality_ASyncCallback(ASYNC_MAIN_THREAD_CALL* call);

UINT Direct3D9_GetAdapterCount();
HRESULT Direct3D9_GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER9* identifier);
UINT Direct3D9_GetAdapterModeCount(UINT adapter, D3DFORMAT format);
HRESULT Direct3D9_EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT index, D3DDISPLAYMODE* mode);
HRESULT Direct3D9_GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode);
HRESULT Direct3D9_CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                                    D3DRESOURCETYPE resource, D3DFORMAT format);
HRESULT Direct3D9_CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT format, BOOL windowed,
                                             D3DMULTISAMPLE_TYPE samples, DWORD* qualityLevels);
HRESULT Direct3D9_CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                         D3DFORMAT targetFormat, D3DFORMAT depthFormat);
HRESULT Direct3D9_GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps);
HMONITOR Direct3D9_GetAdapterMonitor(UINT adapter);
// The adapter of the display the application selected, else 0.
UINT Direct3D9_GetDeviceAdapter();

// Device wrappers: the method's arguments and result, on the process-wide device.
int Direct3DDevice9_IsCreated();
IDirect3DDevice9* Direct3DDevice9_GetDevice();
// 1 when the device is lost or waits for a reset.
int Direct3DDevice9_TestCooperativeLevel();

// The device methods called on the main thread only: (name, parameters, argument names).
#define HV_D3D9_DEVICE_METHODS(X) \
    X(BeginScene, (), ()) \
    X(EndScene, (), ()) \
    X(Clear, (DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil), \
      (count, rects, flags, color, z, stencil)) \
    X(CreateIndexBuffer, \
      (UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool, IDirect3DIndexBuffer9** buffer, HANDLE* shared), \
      (length, usage, format, pool, buffer, shared)) \
    X(CreateQuery, (D3DQUERYTYPE type, IDirect3DQuery9 * *query), (type, query)) \
    X(CreateVertexBuffer, \
      (UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9** buffer, HANDLE* shared), \
      (length, usage, fvf, pool, buffer, shared)) \
    X(CreateVertexDeclaration, (const D3DVERTEXELEMENT9* elements, IDirect3DVertexDeclaration9** declaration), \
      (elements, declaration)) \
    X(CreateVolumeTexture, \
      (UINT width, UINT height, UINT depth, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool, \
       IDirect3DVolumeTexture9** texture, HANDLE* shared), \
      (width, height, depth, levels, usage, format, pool, texture, shared)) \
    X(DrawIndexedPrimitive, \
      (D3DPRIMITIVETYPE type, INT baseVertex, UINT minIndex, UINT vertexCount, UINT startIndex, UINT count), \
      (type, baseVertex, minIndex, vertexCount, startIndex, count)) \
    X(DrawIndexedPrimitiveUP, \
      (D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount, UINT count, const void* indices, \
       D3DFORMAT indexFormat, const void* vertices, UINT stride), \
      (type, minIndex, vertexCount, count, indices, indexFormat, vertices, stride)) \
    X(DrawPrimitive, (D3DPRIMITIVETYPE type, UINT start, UINT count), (type, start, count)) \
    X(DrawPrimitiveUP, (D3DPRIMITIVETYPE type, UINT count, const void* vertices, UINT stride), \
      (type, count, vertices, stride)) \
    X(GetBackBuffer, (UINT chain, UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** surface), \
      (chain, index, type, surface)) \
    X(GetDepthStencilSurface, (IDirect3DSurface9 * *surface), (surface)) \
    X(GetDeviceCaps, (D3DCAPS9 * caps), (caps)) \
    X(GetMaterial, (D3DMATERIAL9 * material), (material)) \
    X(GetRenderTargetData, (IDirect3DSurface9 * target, IDirect3DSurface9 * system), (target, system)) \
    X(LightEnable, (DWORD index, BOOL enable), (index, enable)) \
    X(SetDepthStencilSurface, (IDirect3DSurface9 * surface), (surface)) \
    X(SetDialogBoxMode, (BOOL enable), (enable)) \
    X(SetFVF, (DWORD fvf), (fvf)) \
    X(SetIndices, (IDirect3DIndexBuffer9 * buffer), (buffer)) \
    X(SetLight, (DWORD index, const D3DLIGHT9* light), (index, light)) \
    X(SetMaterial, (const D3DMATERIAL9* material), (material)) \
    X(SetPixelShader, (IDirect3DPixelShader9 * shader), (shader)) \
    X(SetPixelShaderConstantB, (UINT start, const BOOL* data, UINT count), (start, data, count)) \
    X(SetPixelShaderConstantF, (UINT start, const float* data, UINT count), (start, data, count)) \
    X(SetPixelShaderConstantI, (UINT start, const int* data, UINT count), (start, data, count)) \
    X(SetRenderState, (D3DRENDERSTATETYPE state, DWORD value), (state, value)) \
    X(SetRenderTarget, (DWORD index, IDirect3DSurface9 * surface), (index, surface)) \
    X(SetSamplerState, (DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value), (sampler, type, value)) \
    X(SetScissorRect, (const RECT* rect), (rect)) \
    X(SetStreamSource, (UINT stream, IDirect3DVertexBuffer9 * buffer, UINT offset, UINT stride), \
      (stream, buffer, offset, stride)) \
    X(SetTexture, (DWORD stage, IDirect3DBaseTexture9 * texture), (stage, texture)) \
    X(SetTextureStageState, (DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value), (stage, type, value)) \
    X(SetTransform, (D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix), (state, matrix)) \
    X(SetVertexDeclaration, (IDirect3DVertexDeclaration9 * declaration), (declaration)) \
    X(SetVertexShader, (IDirect3DVertexShader9 * shader), (shader)) \
    X(SetVertexShaderConstantB, (UINT start, const BOOL* data, UINT count), (start, data, count)) \
    X(SetVertexShaderConstantF, (UINT start, const float* data, UINT count), (start, data, count)) \
    X(SetVertexShaderConstantI, (UINT start, const int* data, UINT count), (start, data, count)) \
    X(SetViewport, (const D3DVIEWPORT9* viewport), (viewport)) \
    X(StretchRect, \
      (IDirect3DSurface9 * source, const RECT* sourceRect, IDirect3DSurface9* destination, const RECT* destRect, \
       D3DTEXTUREFILTERTYPE filter), \
      (source, sourceRect, destination, destRect, filter))

// The device methods a loading thread may call: each has its direct form, the form ending _ASync with a
// trailing on-worker flag and the main-thread callback ending _ASyncCallback.
#define HV_D3D9_DEVICE_MARSHALLED(X) \
    X(ColorFill, (IDirect3DSurface9 * surface, const RECT* rect, D3DCOLOR color), (surface, rect, color)) \
    X(CreateCubeTexture, \
      (UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool, IDirect3DCubeTexture9** texture, \
       HANDLE* shared), \
      (edge, levels, usage, format, pool, texture, shared)) \
    X(CreateDepthStencilSurface, \
      (UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE samples, DWORD quality, BOOL discard, \
       IDirect3DSurface9** surface, HANDLE* shared), \
      (width, height, format, samples, quality, discard, surface, shared)) \
    X(CreateOffscreenPlainSurface, \
      (UINT width, UINT height, D3DFORMAT format, D3DPOOL pool, IDirect3DSurface9** surface, HANDLE* shared), \
      (width, height, format, pool, surface, shared)) \
    X(CreatePixelShader, (const DWORD* code, IDirect3DPixelShader9** shader), (code, shader)) \
    X(CreateRenderTarget, \
      (UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE samples, DWORD quality, BOOL lockable, \
       IDirect3DSurface9** surface, HANDLE* shared), \
      (width, height, format, samples, quality, lockable, surface, shared)) \
    X(CreateTexture, \
      (UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool, \
       IDirect3DTexture9** texture, HANDLE* shared), \
      (width, height, levels, usage, format, pool, texture, shared)) \
    X(CreateVertexShader, (const DWORD* code, IDirect3DVertexShader9** shader), (code, shader)) \
    X(UpdateSurface, \
      (IDirect3DSurface9 * source, const RECT* sourceRect, IDirect3DSurface9* destination, const POINT* point), \
      (source, sourceRect, destination, point)) \
    X(UpdateTexture, (IDirect3DBaseTexture9 * source, IDirect3DBaseTexture9 * destination), (source, destination))

#define HV_D3D9_UNPAREN(...) __VA_ARGS__
#define HV_D3D9_DECLARE_DEVICE_METHOD(name, params, args) HRESULT Direct3DDevice9_##name params;
#define HV_D3D9_DECLARE_DEVICE_MARSHALLED(name, params, args) \
    HRESULT Direct3DDevice9_##name params; \
    HRESULT Direct3DDevice9_##name##_ASync(HV_D3D9_UNPAREN params, int onWorker); \
    int Direct3DDevice9_##name##_ASyncCallback(ASYNC_MAIN_THREAD_CALL* call);
HV_D3D9_DEVICE_METHODS(HV_D3D9_DECLARE_DEVICE_METHOD)
HV_D3D9_DEVICE_MARSHALLED(HV_D3D9_DECLARE_DEVICE_MARSHALLED)
#undef HV_D3D9_DECLARE_DEVICE_METHOD
#undef HV_D3D9_DECLARE_DEVICE_MARSHALLED
UINT Direct3DDevice9_GetAvailableTextureMem();

// The buffer creators' loader forms take no shared handle and answer 0 for S_OK, else -1 (-1 without a device).
int Direct3DDevice9_CreateVertexBuffer_ASync(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                             IDirect3DVertexBuffer9** buffer, int onWorker);
int Direct3DDevice9_CreateVertexBuffer_ASyncCallback(ASYNC_MAIN_THREAD_CALL* call);
int Direct3DDevice9_CreateIndexBuffer_ASync(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                            IDirect3DIndexBuffer9** buffer, int onWorker);
int Direct3DDevice9_CreateIndexBuffer_ASyncCallback(ASYNC_MAIN_THREAD_CALL* call);

// Resource wrappers a loading thread may call, object first: (result, wrapper, parameters, argument names),
// with the same three forms.
#define HV_D3D9_RESOURCE_MARSHALLED(X) \
    X(ULONG, Direct3D9Object_Release, (IUnknown * object), (object)) \
    X(HRESULT, Direct3DTexture9_GetSurfaceLevel, \
      (IDirect3DTexture9 * texture, UINT level, IDirect3DSurface9** surface), (texture, level, surface)) \
    X(HRESULT, Direct3DTexture9_LockRect, \
      (IDirect3DTexture9 * texture, UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags), \
      (texture, level, locked, rect, flags)) \
    X(HRESULT, Direct3DTexture9_UnlockRect, (IDirect3DTexture9 * texture, UINT level), (texture, level)) \
    X(HRESULT, Direct3DCubeTexture9_GetCubeMapSurface, \
      (IDirect3DCubeTexture9 * texture, D3DCUBEMAP_FACES face, UINT level, IDirect3DSurface9** surface), \
      (texture, face, level, surface)) \
    X(HRESULT, Direct3DCubeTexture9_LockRect, \
      (IDirect3DCubeTexture9 * texture, D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* locked, \
       const RECT* rect, DWORD flags), \
      (texture, face, level, locked, rect, flags)) \
    X(HRESULT, Direct3DCubeTexture9_UnlockRect, (IDirect3DCubeTexture9 * texture, D3DCUBEMAP_FACES face, UINT level), \
      (texture, face, level)) \
    X(HRESULT, Direct3DSurface9_LockRect, \
      (IDirect3DSurface9 * surface, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags), \
      (surface, locked, rect, flags)) \
    X(HRESULT, Direct3DSurface9_UnlockRect, (IDirect3DSurface9 * surface), (surface)) \
    X(HRESULT, Direct3DVertexBuffer9_Lock, \
      (IDirect3DVertexBuffer9 * buffer, UINT offset, UINT size, void** data, DWORD flags), \
      (buffer, offset, size, data, flags)) \
    X(HRESULT, Direct3DVertexBuffer9_Unlock, (IDirect3DVertexBuffer9 * buffer), (buffer)) \
    X(HRESULT, Direct3DIndexBuffer9_Lock, \
      (IDirect3DIndexBuffer9 * buffer, UINT offset, UINT size, void** data, DWORD flags), \
      (buffer, offset, size, data, flags)) \
    X(HRESULT, Direct3DIndexBuffer9_Unlock, (IDirect3DIndexBuffer9 * buffer), (buffer))

#define HV_D3D9_DECLARE_RESOURCE_MARSHALLED(ret, name, params, args) \
    ret name params; \
    ret name##_ASync(HV_D3D9_UNPAREN params, int onWorker); \
    int name##_ASyncCallback(ASYNC_MAIN_THREAD_CALL* call);
HV_D3D9_RESOURCE_MARSHALLED(HV_D3D9_DECLARE_RESOURCE_MARSHALLED)
#undef HV_D3D9_DECLARE_RESOURCE_MARSHALLED

// Resource wrappers of the main thread only.
HRESULT Direct3DVolumeTexture9_LockBox(IDirect3DVolumeTexture9* texture, UINT level, D3DLOCKED_BOX* locked,
                                       const D3DBOX* box, DWORD flags);
HRESULT Direct3DVolumeTexture9_UnlockBox(IDirect3DVolumeTexture9* texture, UINT level);
HRESULT Direct3DSurface9_GetDesc(IDirect3DSurface9* surface, D3DSURFACE_DESC* desc);
HRESULT Direct3DQuery9_Issue(IDirect3DQuery9* query, DWORD flags);
HRESULT Direct3DQuery9_GetData(IDirect3DQuery9* query, void* data, DWORD size, DWORD flags);

// Releases and clears the pointer when it is set.
template <typename T>
void Direct3D9Object_ReleaseAndClear(T*& object)
{
    if (object == nullptr) return;
    Direct3D9Object_Release(object);
    object = nullptr;
}

// Screen flip and copies to windows (results 0 / -1).
// The rectangles the flip presents a windowed screen with.
void Direct3DDevice9_WindowedPresentRects(RECT* source, RECT* destination);
int Direct3DDevice9_ScreenFlip();
int Direct3DDevice9_CopySubBackBuffer(const RECT* source);
int Direct3DDevice9_PresentRect(HWND window, const RECT* source, const RECT* destination);
int Direct3DDevice9_SetupFrontScreenTimer(int flag);

// ---- Back-end state (HvGraphicsD3D9.cpp) ---------------------------------

typedef void (*GRAPHICS_D3D9_CALLBACK)(uint64_t data);

struct GRAPHICS_D3D9_STATE {
    // Set by SetUseShaders before start-up: the device is made with software vertex processing.
    int ShadersForbidden;
    // The built-in and application shaders are in use (constants then reach the device).
    int UseProgrammableShaders;
    int HardwareVertexProcessing;
    // Set by AllowHardwareVertexProcessing: 0 keeps the device on software vertex processing.
    int NoHardwareVertexProcessing;
    DWORD VertexShaderVersion;
    DWORD PixelShaderVersion;
    int DeviceSetUp;
    D3DCAPS9 Caps;
    D3DFORMAT DisplayFormat;
    // Back buffer 0's format: the device's format tests are made against it.
    D3DFORMAT BackBufferFormat;
    D3DFORMAT ZBufferFormat;
    // Depth formats for 16, 24 and 32 bits; the 32-bit slot stays unknown (24 bits serve it).
    D3DFORMAT DepthFormats[3];
    // The Z buffer's size (powers of two) and bits; the flags tell what the application set, the rest
    // follows the screen and 16 bits at each device creation.
    int ZBufferWidth, ZBufferHeight, ZBufferBits;
    int ZBufferSizeSet, ZBufferDepthSet;
    IDirect3DSurface9* ZBuffer;
    IDirect3DSurface9* BackBuffer;
    IDirect3DTexture9* SubBackBufferTexture;
    IDirect3DSurface9* SubBackBuffer;
    int SubWidth, SubHeight;
    D3DFORMAT SubFormat;
    // Added to the left and right x of each filled circle and oval span; the left one is measured at
    // start-up, since some drivers place span ends a fraction off.
    float CircleLeftOffset, CircleRightOffset;
    int SceneOpen;
    // Reading the back buffer by locking it was measured faster than through a render target.
    int UseBackBufferLock;
    // The colour lookup of the shaders: each colour at full brightness (made with programmable shaders).
    IDirect3DVolumeTexture9* MaxLuminanceVolumeTexture;
    // Graph quadrangles are drawn as two affine triangles (the quad-mapping setting).
    int TwoTriangleQuads;
    // The filter passes' set-up mark; a new device starts without it.
    int FilterFlag;
    GRAPHICS_D3D9_CALLBACK DeviceLostCallback;
    uint64_t DeviceLostData;
    GRAPHICS_D3D9_CALLBACK DeviceRestoreCallback;
    uint64_t DeviceRestoreData;
};

extern GRAPHICS_D3D9_STATE D3D9Backend;

int Graphics_D3D9_SetupDevice();
int Graphics_D3D9_CreateDeviceObjects();
int Graphics_D3D9_FinishDeviceSetup();
int Graphics_D3D9_IsDeviceCreated();
int Graphics_D3D9_RecreateDevice(int change, int width, int height, int depth, int rate);
void Graphics_D3D9_ReleaseDeviceObjects();
int Graphics_D3D9_ReleaseDevice();
int Graphics_D3D9_TerminateDevice();
int Graphics_D3D9_CreateSubBackBuffer();
// Before start-up only (else -1): Direct3D 9 on the hardware, its Ex interfaces tried when flag is non-zero.
int Graphics_D3D9_SetUseDirect3D9Ex(int flag);
int Graphics_D3D9_ClearFilterFlag();
int Graphics_D3D9_Present();
// Direct3D 9 presents to the target window as it flips; nothing to make here.
int Graphics_D3D9_SetPresentTargetWindow(HWND window, double scaleX, double scaleY);
int Graphics_D3D9_EnsureSceneBegun();
int Graphics_D3D9_EnsureSceneEnded();
// 0, or -1 with no lookup texture left (the device stays usable).
int Graphics_D3D9_CreateMaxLuminanceVolumeTexture();

// ---- Adapter list (HvGraphicsD3D9Adapter.cpp): read on first use, without a device when needed, and kept
// while the library runs.
int Graphics_D3D9_GetAdapterCount();
// Copies at most the 512 bytes of the description field (terminated); 0, or -1 for a bad index.
int Graphics_D3D9_GetAdapterDescription(int index, char* buffer);
const GUID* Graphics_D3D9_GetAdapterIdentifier(int index);
int Graphics_D3D9_SelectDisplayByDeviceIdentifier(const GUID* identifier);

} // namespace Harvo
