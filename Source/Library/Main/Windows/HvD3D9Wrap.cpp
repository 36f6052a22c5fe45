// Direct3D 9 device layer: loads d3d9.dll by name, creates the IDirect3D9
// object (the Ex form when allowed) and the one device with swap chain 0,
// wraps every method the back-end calls (those a loading thread may call
// also in the forms that run them on the main thread), and flips the sub
// back buffer to the window. Owns D3D9_DEVICE_STATE D3D9DeviceState.
// Calls: HvGraphicsWin, HvWindow, HvWindowSettings, HvWindowStyle,
// ../HvASyncLoad, ../HvGraphics, ../HvGraphicsDisplay, ../HvMemImg; reads the
// records of HvGraphicsD3D9.
#include "HvGraphicsD3D9.h"
#include "../HvASyncLoad.h"
#include "../HvGraphics.h"
#include "../HvGraphicsPlatform.h"
#include "../HvLog.h"
#include "../HvMemImg.h"
#include "../HvWindow.h"
#include "HvDirectDraw.h"
#include "HvWinAPI.h"
#include "HvWrapMarshal.h"

namespace Harvo {

// Loads d3d9.dll at run time, makes the Direct3D object and then the device, and wraps their
// methods for direct and main-thread use. The order is Direct3D9_LoadDLL, Direct3D9_Create,
// Direct3D9_CreateDevice; teardown goes the other way, device, object, library. Device creation
// fills the presentation parameters for a desktop-style or exclusive screen, fits multisampling,
// then tries vertex processing modes in turn. This record holds the pointers these steps share,
// along with the switches that make a step refuse. Most thin wrappers call through the pointers
// without a null test.
D3D9_DEVICE_STATE D3D9DeviceState;

// A loader's call travels in the main-thread call record of the loader threads.
template <>
struct WRAP_REQUEST_TRAITS<ASYNC_MAIN_THREAD_CALL> {
    // Derived from the size of Data, so the count follows when the record's array grows or
    // shrinks.
    static constexpr size_t SlotCount = sizeof(ASYNC_MAIN_THREAD_CALL::Data) / sizeof(intptr_t);
    static uint64_t Slot(const ASYNC_MAIN_THREAD_CALL* call, size_t slot)
    {
        return static_cast<uint64_t>(call->Data[slot]);
    }
    static void SetSlot(ASYNC_MAIN_THREAD_CALL* call, size_t slot, uint64_t value)
    {
        // A slot is as wide as a pointer: in a 32-bit build the cast keeps the low 32 bits, which
        // holds pointers, DWORDs and enums but would cut a 64-bit argument.
        call->Data[slot] = static_cast<intptr_t>(value);
    }
    static int RunOnMainThread(ASYNC_MAIN_THREAD_CALL* call) { return AsyncLoad_RunOnMainThread(call); }
};

// The function itself is a template argument, so name must have no overloads and needs a
// declaration before the macro is used.
#define D3D9_MARSHAL(name) WRAP_MARSHAL<ASYNC_MAIN_THREAD_CALL, decltype(&name), &name>

namespace {

// Passed as the version argument to both Direct3DCreate9Ex and Direct3DCreate9.
const UINT SdkVersion = 32;

// The creators are reached through GetProcAddress, so these types must match the exported
// signatures and the WINAPI calling convention exactly; no compiler check covers a mismatch.
typedef HRESULT(WINAPI* CREATE9EX)(UINT version, IDirect3D9Ex** object);
typedef IDirect3D9*(WINAPI* CREATE9)(UINT version);

IDirect3DDevice9* Device()
{
    return D3D9DeviceState.Device;
}

// Windowed, or full screen at resolution mode 0: the device is made windowed.
bool DesktopStyle()
{
    // Direct3D9_CreateDevice picks the parameter filler by this answer, and FitPass passes it on
    // as the windowed flag, so the multisample test is made for the kind of device being created.
    return Window_IsWindowed() || Graphics_GetFullScreenModeInEffect() == 0;
}

// An application's screen buffer keeps the depth of its own format: the library draws into it.
void SetScreenDepthFromFormat(D3DFORMAT format)
{
    if (GraphicsState.UserScreenBuffer != nullptr) return;
    // The bit depth and the default colour type of memory images change together, 32 with 1 and 16
    // with 0. A format not listed here leaves both as they were.
    if (format == D3DFMT_X8R8G8B8) {
        GraphicsState.ScreenColorBitDepth = 32;
        MemImg_SetDefaultColorType(1);
    } else if (format == D3DFMT_R5G6B5 || format == D3DFMT_X1R5G5B5 || format == D3DFMT_A1R5G5B5) {
        GraphicsState.ScreenColorBitDepth = 16;
        MemImg_SetDefaultColorType(0);
    }
}

// One pass of the fitting: lowers the type until the format accepts it; false when refused with the fail flag.
bool FitPass(D3DFORMAT format, D3DMULTISAMPLE_TYPE* type, DWORD* levels, DWORD* quality, int failIfRefused)
{
    BOOL windowed = DesktopStyle() ? TRUE : FALSE;
    // Steps through the enum downwards: a request for 4 samples tries 4, 3, 2 and then
    // D3DMULTISAMPLE_NONMASKABLE, whose value is 1, before reaching none. The levels are those of
    // the accepted type; at none they mean nothing, so the caller must test for none first.
    while (*type != D3DMULTISAMPLE_NONE) {
        if (Direct3D9_CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, format, windowed, *type, levels) == S_OK) {
            return true;
        }
        // The type stays at the refused value here, and just the quality is reset.
        if (failIfRefused) {
            *quality = 0;
            return false;
        }
        *type = static_cast<D3DMULTISAMPLE_TYPE>(*type - 1);
    }
    return true;
}

// The presentation parameters of the desktop-style device; -1 when the display mode cannot be read.
int FillDesktopParameters(D3DPRESENT_PARAMETERS* p)
{
    D3DDISPLAYMODE mode = {};
    if (Direct3D9_GetAdapterDisplayMode(0, &mode) != S_OK) return -1;
    p->BackBufferFormat = mode.Format;
    p->BackBufferCount = 1;
    p->Windowed = TRUE;
    // Multisampling demands the discard effect in Direct3D 9. Copy keeps the back buffer's
    // contents over a present and permits a single back buffer, matching the count of 1 above.
    p->SwapEffect = GraphicsState.MultiSampleCount == 0 ? D3DSWAPEFFECT_COPY : D3DSWAPEFFECT_DISCARD;
    // In a window the back buffer has the size of the main screen. At resolution mode 0 it takes
    // the selected display mode, which has to be chosen before its width and height are read.
    if (Window_IsWindowed()) {
        int width = 0;
        int height = 0;
        GetMainScreenSize(&width, &height);
        p->BackBufferWidth = width;
        p->BackBufferHeight = height;
    } else {
        Graphics_SelectFullScreenDisplayMode();
        p->BackBufferWidth = GraphicsState.FullScreenDisplayMode.Width;
        p->BackBufferHeight = GraphicsState.FullScreenDisplayMode.Height;
    }
    SetScreenDepthFromFormat(mode.Format);
    // A composition setting of 2 passes 0; any other setting passes 1.
    Window_EnableDwmComposition(Graphics_Platform_GetDesktopComposition() == 2 ? 0 : 1);
    return 0;
}

// The display mode chosen for full screen gives the back buffer's size, format and refresh rate.
int FillExclusiveParameters(D3DPRESENT_PARAMETERS* p, D3DDISPLAYMODEEX* mode)
{
    // Must come first: chosen is a reference into GraphicsState and shows what this call selects.
    Graphics_SelectFullScreenDisplayMode();
    const DISPLAY_MODE& chosen = GraphicsState.FullScreenDisplayMode;
    int depth = chosen.ColorBitDepth;
    if (depth == 16) {
        // For 16 bits, 5-6-5 is preferred if the adapter lists at least one mode in it; with a
        // mode count of 0 the 5-5-5 format is taken.
        bool has565 = Direct3D9_GetAdapterModeCount(Direct3D9_GetDeviceAdapter(), D3DFMT_R5G6B5) != 0;
        p->BackBufferFormat = has565 ? D3DFMT_R5G6B5 : D3DFMT_X1R5G5B5;
    } else if (depth == 32) {
        p->BackBufferFormat = D3DFMT_X8R8G8B8;
    } else {
        Log_AddTextW(L"非対応のバックバッファービット深度が指定されました\n");
        return -1;
    }
    int rate = chosen.RefreshRate;
    p->BackBufferCount = 1;
    p->Windowed = FALSE;
    p->FullScreen_RefreshRateInHz = rate;
    p->BackBufferWidth = chosen.Width;
    p->BackBufferHeight = chosen.Height;
    p->SwapEffect = D3DSWAPEFFECT_DISCARD;
    // CreateDeviceEx needs this record for a full-screen device, with Size set and the size,
    // format and refresh rate equal to the presentation parameters. That is why the values are
    // copied from p and not chosen again.
    mode->Size = sizeof(D3DDISPLAYMODEEX);
    mode->Width = p->BackBufferWidth;
    mode->Height = p->BackBufferHeight;
    mode->RefreshRate = rate;
    mode->Format = p->BackBufferFormat;
    mode->ScanLineOrdering = D3DSCANLINEORDERING_PROGRESSIVE;
    Log_AddFormatW(L"画面解像度を %u x %u  リフレッシュレートを %dHz に変更します", p->BackBufferWidth,
                   p->BackBufferHeight, rate);
    // Composition is switched off for exclusive full screen unless the setting is 1. The log line
    // depends on the API having been found, so WinAPI_EnsureLoaded must have run earlier.
    if (Graphics_Platform_GetDesktopComposition() != 1) {
        Window_EnableDwmComposition(0);
        if (WinAPI.DwmEnableComposition != nullptr) Log_AddTextW(L"Desktop Window Manager を無効にしました\n");
    }
    return 0;
}

// Needs BackBufferFormat, so it runs after either filler. The swap effect was already chosen from
// the requested sample count and is not revised if the fitting below ends at none.
void FillSampleParameters(D3DPRESENT_PARAMETERS* p)
{
    int requested = GraphicsState.MultiSampleCount;
    p->MultiSampleType = static_cast<D3DMULTISAMPLE_TYPE>(requested);
    p->MultiSampleQuality = static_cast<DWORD>(GraphicsState.MultiSampleQuality);
    p->hDeviceWindow = Window_GetOutputHWND();
    p->PresentationInterval = GraphicsState.VSyncOff ? D3DPRESENT_INTERVAL_IMMEDIATE : D3DPRESENT_INTERVAL_ONE;
    p->EnableAutoDepthStencil = FALSE;
    // Direct3D 9 does not allow a multisampled back buffer to be lockable, so the flag is set just
    // for a request of 0.
    p->Flags = requested == 0 ? D3DPRESENTFLAG_LOCKABLE_BACKBUFFER : 0;
    if (requested == 0) {
        GraphicsState.MultiSampleQuality = 0;
        p->MultiSampleQuality = 0;
        return;
    }
    // With a fail flag of 0 the fitting cannot fail: it lowers the type as far as none.
    Direct3D9_FitMultiSampleTypeAndQuality(p->BackBufferFormat, &p->MultiSampleType, &p->MultiSampleQuality, 0);
    // The granted values replace the request. If 8 samples were asked for and 4 is the first
    // accepted type, MultiSampleCount becomes 4, and the next device creation starts from there.
    GraphicsState.MultiSampleCount = static_cast<int>(p->MultiSampleType);
    GraphicsState.MultiSampleQuality = static_cast<int>(p->MultiSampleQuality);
}

DWORD BehaviourFlags(DWORD vertexProcessing)
{
    DWORD flags = vertexProcessing;
    // Without this flag Direct3D 9 may set the thread's floating-point unit to single precision,
    // which changes double arithmetic elsewhere in the program.
    if (WindowState.Settings.PreserveFpu) flags |= D3DCREATE_FPU_PRESERVE;
    if (Graphics_Platform_GetUseMultiThreadDevice()) flags |= D3DCREATE_MULTITHREADED;
    return flags;
}

// The first attempt's vertex processing, from the adapter's shader versions.
DWORD FirstVertexProcessing()
{
    GRAPHICS_D3D9_STATE& b = D3D9Backend;
    b.HardwareVertexProcessing = 0;
    // Returns before the caps are read, so the stored shader versions keep their earlier values.
    if (b.ShadersForbidden) return D3DCREATE_SOFTWARE_VERTEXPROCESSING;
    D3DCAPS9 caps = {};
    Direct3D9_GetDeviceCaps(Direct3D9_GetDeviceAdapter(), D3DDEVTYPE_HAL, &caps);
    b.VertexShaderVersion = caps.VertexShaderVersion;
    b.PixelShaderVersion = caps.PixelShaderVersion;
    // The low 16 bits hold major and minor version: 0xFFFE0300 gives 0x300 and passes, while a
    // pixel shader value of 0xFFFF0104 gives 0x104 and fails. Both must reach 0x200, otherwise
    // processing is done in software.
    bool model2 = (caps.VertexShaderVersion & 0xFFFF) >= 0x200 && (caps.PixelShaderVersion & 0xFFFF) >= 0x200;
    b.HardwareVertexProcessing = model2 && !b.NoHardwareVertexProcessing ? 1 : 0;
    return b.HardwareVertexProcessing ? D3DCREATE_MIXED_VERTEXPROCESSING : D3DCREATE_SOFTWARE_VERTEXPROCESSING;
}

void LogVertexProcessing(DWORD vertexProcessing)
{
    Log_AddTextW(vertexProcessing == D3DCREATE_MIXED_VERTEXPROCESSING ? L"ハードウエア頂点演算を使用します\n"
                                                                      : L"ソフトウエア頂点演算を使用します\n");
}

HRESULT CreateWith(DWORD vertexProcessing, D3DPRESENT_PARAMETERS* p, D3DDISPLAYMODEEX* mode)
{
    D3D9_DEVICE_STATE& s = D3D9DeviceState;
    // The Refuse settings return a failure without touching Direct3D, so the caller takes the same
    // path as after a real refusal. With RefuseNarrowerThan at 800 a 640-wide back buffer is
    // turned down; at 0 no normal width is. The cast makes the comparison signed.
    if (s.RefuseDevice || static_cast<int>(p->BackBufferWidth) < s.RefuseNarrowerThan) return D3DERR_NOTAVAILABLE;
    if (s.RefuseMixedVertexProcessing && vertexProcessing == D3DCREATE_MIXED_VERTEXPROCESSING) {
        return D3DERR_NOTAVAILABLE;
    }
    // The parameters may come back changed from a refused attempt.
    D3DPRESENT_PARAMETERS copy = *p;
    UINT adapter = Direct3D9_GetDeviceAdapter();
    // Focus belongs to the main window, while the image goes to hDeviceWindow, which comes from
    // Window_GetOutputHWND.
    HWND focus = WindowState.MainWindow;
    DWORD flags = BehaviourFlags(vertexProcessing);
    if (s.Direct3DEx != nullptr) {
        // Applies to the Ex path alone, so creation through a plain IDirect3D9 object can still
        // succeed.
        if (s.RefuseDeviceEx) return D3DERR_NOTAVAILABLE;
        // A local of the derived type is needed because s.Device is a base pointer; s.Device is
        // written on success alone.
        IDirect3DDevice9Ex* device = nullptr;
        HRESULT result = s.Direct3DEx->CreateDeviceEx(adapter, D3DDEVTYPE_HAL, focus, flags, &copy, mode, &device);
        if (result == S_OK) {
            // Lets at most one frame wait in the queue, which shortens the delay between drawing
            // and display.
            device->SetMaximumFrameLatency(1);
            s.Device = device;
        }
        return result;
    }
    // Here Direct3D writes straight into s.Device, so the caller resets it after a failure.
    return s.Direct3D->CreateDevice(adapter, D3DDEVTYPE_HAL, focus, flags, &copy, &s.Device);
}

// Three cleared and presented frames, then one more clear.
void ClearFirstFrames()
{
    // In a window or at full-screen mode 2 the configured clear colour is used; otherwise the
    // frames are cleared to 0, black with zero alpha.
    bool clearColour = Window_IsWindowed() || Graphics_GetFullScreenModeInEffect() == 2;
    D3DCOLOR colour = clearColour ? D3DCOLOR_ARGB(GraphicsState.ClearAlpha, GraphicsState.ClearRed,
                                                  GraphicsState.ClearGreen, GraphicsState.ClearBlue)
                                  : 0;
    Direct3DDevice9_SetRenderState(D3DRS_ZENABLE, TRUE);
    for (int i = 0; i < 3; i++) {
        Direct3DDevice9_Clear(0, nullptr, D3DCLEAR_TARGET, colour, 1.0f, 0);
        Device()->Present(nullptr, nullptr, Window_GetOutputHWND(), nullptr);
    }
    Direct3DDevice9_Clear(0, nullptr, D3DCLEAR_TARGET, colour, 1.0f, 0);
}

// The buffer creators' loader results: 0 for S_OK, else -1; -1 without a device, nothing called.
int CreateVertexBufferChecked(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9** buffer)
{
    // The test sits inside the marshalled function, so it is made when the creation actually runs
    // and not when a loader asks for it. A result other than S_OK becomes -1, even a success code.
    if (!Direct3DDevice9_IsCreated()) return -1;
    return Device()->CreateVertexBuffer(length, usage, fvf, pool, buffer, nullptr) == S_OK ? 0 : -1;
}

int CreateIndexBufferChecked(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool, IDirect3DIndexBuffer9** buffer)
{
    if (!Direct3DDevice9_IsCreated()) return -1;
    return Device()->CreateIndexBuffer(length, usage, format, pool, buffer, nullptr) == S_OK ? 0 : -1;
}

} // namespace

int Direct3D9_LoadDLL()
{
    D3D9DeviceState.Library = LoadLibraryW(L"d3d9.dll");
    if (D3D9DeviceState.Library != nullptr) return 0;
    Log_AddTextW(L"d3d9.dll の読み込みに失敗しました\n");
    return -1;
}

// Objects made from the library must be released before this, as their code lives in the DLL. A
// second call finds a null handle and returns 0.
int Direct3D9_FreeDLL()
{
    if (D3D9DeviceState.Library == nullptr) return 0;
    Log_AddTextW(L"d3d9.dll の解放 1\n");
    FreeLibrary(D3D9DeviceState.Library);
    D3D9DeviceState.Library = nullptr;
    return 0;
}

int Direct3D9_Create()
{
    D3D9_DEVICE_STATE& s = D3D9DeviceState;
    if (s.Library == nullptr) return -1;
    // A repeated call drops the previous object first; this also nulls Direct3D, which the
    // fallback test further down relies on.
    if (s.Direct3D != nullptr) Direct3D9_Release();
    s.Direct3DEx = nullptr;
    // Direct3D9_CreateDevice sets this flag when an Ex device cannot be made, so calling this
    // function again then yields the plain object.
    if (!GraphicsPlatform.NotUseDirect3D9Ex) {
        Log_AddTextW(L"IDirect3D9Ex オブジェクトを取得します.... ");
        // GetProcAddress gives null where the DLL has no Ex entry point; that case is no error and
        // falls through to Direct3DCreate9.
        auto create = reinterpret_cast<CREATE9EX>(reinterpret_cast<void*>(GetProcAddress(s.Library, "Direct3DCreate9Ex")));
        IDirect3D9Ex* object = nullptr;
        if (create != nullptr && !s.RefuseCreate9Ex && create(SdkVersion, &object) == S_OK) {
            // Both pointers name the same object, but there is one reference. Direct3D owns it and
            // Direct3DEx is an alias that must never be released separately.
            s.Direct3DEx = object;
            s.Direct3D = object;
        }
    }
    if (s.Direct3D == nullptr) {
        Log_AddTextW(L"IDirect3D9 オブジェクトを取得します.... ");
        auto create = reinterpret_cast<CREATE9>(reinterpret_cast<void*>(GetProcAddress(s.Library, "Direct3DCreate9")));
        if (create == nullptr) {
            Log_AddTextW(L"Direct3DCreate9 APIのアドレス取得に失敗しました\n");
            return -1;
        }
        s.Direct3D = create(SdkVersion);
        if (s.Direct3D == nullptr) {
            Log_AddTextW(L"IDirect3D9 オブジェクトの取得に失敗しました\n");
            return -1;
        }
    }
    Log_AddTextW(L"成功\n");
    return 0;
}

int Direct3D9_Release()
{
    D3D9_DEVICE_STATE& s = D3D9DeviceState;
    // The alias is cleared along with the owner, so Direct3D9_IsEx cannot report an object that
    // has gone.
    s.Direct3DEx = nullptr;
    if (s.Direct3D == nullptr) return 0;
    // Returns the references still held elsewhere; 0 means the object was destroyed, or that there
    // was none.
    int count = static_cast<int>(s.Direct3D->Release());
    s.Direct3D = nullptr;
    return count;
}

int Direct3D9_IsCreated()
{
    return D3D9DeviceState.Direct3D != nullptr ? 1 : 0;
}

int Direct3D9_IsEx()
{
    return D3D9DeviceState.Direct3DEx != nullptr ? 1 : 0;
}

// Returns 0 on success, -1 on failure and -2 when an Ex device was refused. After -2 the caller
// can run Direct3D9_Create again and retry with the plain interface. GraphicsState may have
// changed even when the creation fails, since the fitted sample values are stored first.
int Direct3D9_CreateDevice()
{
    D3D9_DEVICE_STATE& s = D3D9DeviceState;
    WinAPI_EnsureLoaded();
    if (s.Direct3D == nullptr) return -1;
    D3DPRESENT_PARAMETERS p = {};
    D3DDISPLAYMODEEX exclusiveMode = {};
    // Stays null for a desktop-style device, as CreateDeviceEx requires for windowed parameters.
    D3DDISPLAYMODEEX* mode = nullptr;
    if (DesktopStyle()) {
        if (FillDesktopParameters(&p) < 0) return -1;
    } else {
        if (FillExclusiveParameters(&p, &exclusiveMode) < 0) return -1;
        mode = &exclusiveMode;
    }
    // The order matters: the fitting tests the back buffer format that one of the fillers has just
    // stored.
    FillSampleParameters(&p);
    DWORD first = FirstVertexProcessing();
    bool ex = s.Direct3DEx != nullptr;
    Log_AddTextW(ex ? L"IDirect3DDevice9Ex オブジェクトを取得します.... " : L"IDirect3DDevice9 オブジェクトを取得します.... ");
    // With shaders forbidden only the software attempt is made.
    if (!D3D9Backend.ShadersForbidden && CreateWith(first, &p, mode) == S_OK) {
        LogVertexProcessing(first);
    } else {
        // The flag must describe the device that results, and from here that is a software one.
        // The pointer is also reset, since a refused attempt may have written to it.
        D3D9Backend.HardwareVertexProcessing = 0;
        s.Device = nullptr;
        if (CreateWith(D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, mode) != S_OK) {
            s.Device = nullptr;
            if (ex) {
                // Turns the Ex path off for the next Direct3D9_Create; the present object is still
                // the Ex one until then.
                GraphicsPlatform.NotUseDirect3D9Ex = 1;
                Log_AddTextW(L"Direct3DDevice9Ex の作成に失敗しました\n");
                return -2;
            }
            Log_AddTextW(L"Direct3DDevice9 の作成に失敗しました\n");
            return -1;
        }
        LogVertexProcessing(D3DCREATE_SOFTWARE_VERTEXPROCESSING);
    }
    ClearFirstFrames();
    // GetSwapChain adds a reference that Direct3DDevice9_Release gives back. Failure here is
    // tolerated: the device stays, and SwapChain is null.
    if (Device()->GetSwapChain(0, &s.SwapChain) != S_OK) s.SwapChain = nullptr;
    Window_SetVideoInfo(L"DirectX 9", nullptr, nullptr);
    return 0;
}

int Direct3DDevice9_Release()
{
    D3D9_DEVICE_STATE& s = D3D9DeviceState;
    // The swap chain reference goes before the device, because an outstanding child reference
    // would keep the device alive.
    Direct3D9Object_ReleaseAndClear(s.SwapChain);
    if (s.Device != nullptr) {
        Log_AddTextW(L"Direct3DDevice9 の解放 2\n");
        s.Device->Release();
        s.Device = nullptr;
    }
    return 0;
}

int Direct3D9_FitMultiSampleTypeAndQuality(D3DFORMAT format, D3DMULTISAMPLE_TYPE* type, DWORD* quality,
                                           int failIfRefused)
{
    // Fits the type twice, first for the colour format, then for a 16-bit depth format starting
    // from the type the first pass accepted, so colour and depth buffers can share it. Reaching
    // none in either pass ends with quality 0 and success.
    DWORD colorLevels = 0;
    if (!FitPass(format, type, &colorLevels, quality, failIfRefused)) return -1;
    if (*type == D3DMULTISAMPLE_NONE) {
        *quality = 0;
        return 0;
    }
    DWORD depthLevels = 0;
    if (!FitPass(D3DFMT_D16, type, &depthLevels, quality, failIfRefused)) return -1;
    if (*type == D3DMULTISAMPLE_NONE) {
        *quality = 0;
        return 0;
    }
    DWORD fewest = colorLevels < depthLevels ? colorLevels : depthLevels;
    // Valid qualities run from 0 to levels - 1. With 4 colour levels and 2 depth levels the limit
    // is 1, so a requested 3 becomes 1 and a requested 0 stays.
    if (*quality > fewest - 1) *quality = fewest - 1;
    return 0;
}

int Direct3D9_FitMultiSampleTypeAndQuality_ASyncCallback(ASYNC_MAIN_THREAD_CALL* call)
{
    return D3D9_MARSHAL(Direct3D9_FitMultiSampleTypeAndQuality)::Callback(call);
}

// Marshals only for a flag of exactly 1.
int Direct3D9_FitMultiSampleTypeAndQuality_ASync(D3DFORMAT format, D3DMULTISAMPLE_TYPE* type, DWORD* quality,
                                                 int failIfRefused, int onWorker)
{
    // The comparison reduces the flag to 0 or 1 before the kernel sees it; the macro-made forms
    // below pass onWorker on unchanged.
    return D3D9_MARSHAL(Direct3D9_FitMultiSampleTypeAndQuality)::Run(
        Direct3D9_FitMultiSampleTypeAndQuality_ASyncCallback, format, type, quality, failIfRefused, onWorker == 1);
}

UINT Direct3D9_GetAdapterCount()
{
    return D3D9DeviceState.Direct3D->GetAdapterCount();
}

HRESULT Direct3D9_GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER9* identifier)
{
    return D3D9DeviceState.Direct3D->GetAdapterIdentifier(adapter, flags, identifier);
}

UINT Direct3D9_GetAdapterModeCount(UINT adapter, D3DFORMAT format)
{
    return D3D9DeviceState.Direct3D->GetAdapterModeCount(adapter, format);
}

HRESULT Direct3D9_EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT index, D3DDISPLAYMODE* mode)
{
    return D3D9DeviceState.Direct3D->EnumAdapterModes(adapter, format, index, mode);
}

HRESULT Direct3D9_GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode)
{
    return D3D9DeviceState.Direct3D->GetAdapterDisplayMode(adapter, mode);
}

HRESULT Direct3D9_CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                                    D3DRESOURCETYPE resource, D3DFORMAT format)
{
    // Formats listed in RefuseFormats are reported as unavailable without asking the driver.
    // D3DFMT_UNKNOWN marks an empty entry and is skipped, or a query for that format would match
    // it.
    for (D3DFORMAT refused : D3D9DeviceState.RefuseFormats) {
        if (refused != D3DFMT_UNKNOWN && refused == format) return D3DERR_NOTAVAILABLE;
    }
    return D3D9DeviceState.Direct3D->CheckDeviceFormat(adapter, type, adapterFormat, usage, resource, format);
}

HRESULT Direct3D9_CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT format, BOOL windowed,
                                             D3DMULTISAMPLE_TYPE samples, DWORD* qualityLevels)
{
    return D3D9DeviceState.Direct3D->CheckDeviceMultiSampleType(adapter, type, format, windowed, samples,
                                                                qualityLevels);
}

HRESULT Direct3D9_CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                         D3DFORMAT targetFormat, D3DFORMAT depthFormat)
{
    return D3D9DeviceState.Direct3D->CheckDepthStencilMatch(adapter, type, adapterFormat, targetFormat, depthFormat);
}

HRESULT Direct3D9_GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps)
{
    return D3D9DeviceState.Direct3D->GetDeviceCaps(adapter, type, caps);
}

HMONITOR Direct3D9_GetAdapterMonitor(UINT adapter)
{
    return D3D9DeviceState.Direct3D->GetAdapterMonitor(adapter);
}

// Translates the selected display into a Direct3D adapter number by comparing monitor handles,
// because the two lists need not share an order: display 1 may be adapter 0. No selection, an
// index out of range or no matching monitor gives adapter 0. The Direct3D object must exist once a
// display is selected.
UINT Direct3D9_GetDeviceAdapter()
{
    if (!GraphicsPlatform.DisplaySelected || GraphicsPlatform.Displays == nullptr) return 0;
    int chosen = GraphicsPlatform.SelectedDisplayIndex;
    if (chosen < 0 || chosen >= GraphicsPlatform.DisplayCount) return 0;
    HMONITOR monitor = GraphicsPlatform.Displays[chosen].Monitor;
    UINT count = Direct3D9_GetAdapterCount();
    for (UINT a = 0; a < count; a++) {
        if (Direct3D9_GetAdapterMonitor(a) == monitor) return a;
    }
    return 0;
}

int Direct3DDevice9_IsCreated()
{
    return D3D9DeviceState.Device != nullptr ? 1 : 0;
}

IDirect3DDevice9* Direct3DDevice9_GetDevice()
{
    return D3D9DeviceState.Device;
}

int Direct3DDevice9_TestCooperativeLevel()
{
    // Folds the result to 0 for a usable device and 1 otherwise, so a lost device and one ready
    // for reset look the same to the caller.
    return Device()->TestCooperativeLevel() != D3D_OK ? 1 : 0;
}

// params and args keep their parentheses here and are pasted straight in as the parameter list and
// the call's arguments.
#define HV_D3D9_DEFINE_DEVICE_METHOD(name, params, args) \
    HRESULT Direct3DDevice9_##name params \
    { \
        return Device()->name args; \
    }
// Both lists get direct wrappers; the marshalled list is expanded again further down for its
// loader forms, which need these functions to wrap.
HV_D3D9_DEVICE_METHODS(HV_D3D9_DEFINE_DEVICE_METHOD)
HV_D3D9_DEVICE_MARSHALLED(HV_D3D9_DEFINE_DEVICE_METHOD)
#undef HV_D3D9_DEFINE_DEVICE_METHOD

// The loader forms of a wrapper: its main-thread callback and the form with the on-worker flag, both around the
// direct call given.
#define HV_D3D9_DEFINE_LOADER_FORMS(ret, name, direct, params, args) \
    int name##_ASyncCallback(ASYNC_MAIN_THREAD_CALL* call) \
    { \
        return D3D9_MARSHAL(direct)::Callback(call); \
    } \
    ret name##_ASync(HV_D3D9_UNPAREN params, int onWorker) \
    { \
        return D3D9_MARSHAL(direct)::Run(name##_ASyncCallback, HV_D3D9_UNPAREN args, onWorker); \
    }
#define HV_D3D9_DEFINE_MARSHALLED(ret, name, params, args) HV_D3D9_DEFINE_LOADER_FORMS(ret, name, name, params, args)
#define HV_D3D9_DEFINE_DEVICE_MARSHALLED(name, params, args) \
    HV_D3D9_DEFINE_MARSHALLED(HRESULT, Direct3DDevice9_##name, params, args)
HV_D3D9_DEVICE_MARSHALLED(HV_D3D9_DEFINE_DEVICE_MARSHALLED)
HV_D3D9_RESOURCE_MARSHALLED(HV_D3D9_DEFINE_MARSHALLED)
HV_D3D9_DEFINE_LOADER_FORMS(int, Direct3DDevice9_CreateVertexBuffer, CreateVertexBufferChecked,
                            (UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9** buffer),
                            (length, usage, fvf, pool, buffer))
HV_D3D9_DEFINE_LOADER_FORMS(int, Direct3DDevice9_CreateIndexBuffer, CreateIndexBufferChecked,
                            (UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool, IDirect3DIndexBuffer9** buffer),
                            (length, usage, format, pool, buffer))
#undef HV_D3D9_DEFINE_DEVICE_MARSHALLED
#undef HV_D3D9_DEFINE_MARSHALLED
#undef HV_D3D9_DEFINE_LOADER_FORMS

UINT Direct3DDevice9_GetAvailableTextureMem()
{
    return Device()->GetAvailableTextureMem();
}

ULONG Direct3D9Object_Release(IUnknown* object)
{
    // Returns the remaining reference count. The caller's pointer is not cleared and must not be
    // used after its last reference is gone.
    return object->Release();
}

HRESULT Direct3DTexture9_GetSurfaceLevel(IDirect3DTexture9* texture, UINT level, IDirect3DSurface9** surface)
{
    // The surface comes back with its own reference, which the caller must release apart from the
    // texture's.
    return texture->GetSurfaceLevel(level, surface);
}

HRESULT Direct3DTexture9_LockRect(IDirect3DTexture9* texture, UINT level, D3DLOCKED_RECT* locked, const RECT* rect,
                                  DWORD flags)
{
    // A null rect locks the whole level. Rows must be stepped by the returned Pitch, which can be
    // larger than the width in bytes.
    return texture->LockRect(level, locked, rect, flags);
}

HRESULT Direct3DTexture9_UnlockRect(IDirect3DTexture9* texture, UINT level)
{
    return texture->UnlockRect(level);
}

HRESULT Direct3DCubeTexture9_GetCubeMapSurface(IDirect3DCubeTexture9* texture, D3DCUBEMAP_FACES face, UINT level,
                                               IDirect3DSurface9** surface)
{
    return texture->GetCubeMapSurface(face, level, surface);
}

HRESULT Direct3DCubeTexture9_LockRect(IDirect3DCubeTexture9* texture, D3DCUBEMAP_FACES face, UINT level,
                                      D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags)
{
    return texture->LockRect(face, level, locked, rect, flags);
}

HRESULT Direct3DCubeTexture9_UnlockRect(IDirect3DCubeTexture9* texture, D3DCUBEMAP_FACES face, UINT level)
{
    return texture->UnlockRect(face, level);
}

HRESULT Direct3DVolumeTexture9_LockBox(IDirect3DVolumeTexture9* texture, UINT level, D3DLOCKED_BOX* locked,
                                       const D3DBOX* box, DWORD flags)
{
    // Two steps are returned: RowPitch between rows and SlicePitch between depth slices.
    return texture->LockBox(level, locked, box, flags);
}

HRESULT Direct3DVolumeTexture9_UnlockBox(IDirect3DVolumeTexture9* texture, UINT level)
{
    return texture->UnlockBox(level);
}

HRESULT Direct3DSurface9_GetDesc(IDirect3DSurface9* surface, D3DSURFACE_DESC* desc)
{
    return surface->GetDesc(desc);
}

HRESULT Direct3DSurface9_LockRect(IDirect3DSurface9* surface, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags)
{
    // For a back buffer this works when the device was created with a sample count of 0, as
    // FillSampleParameters requests a lockable one in that case.
    return surface->LockRect(locked, rect, flags);
}

HRESULT Direct3DSurface9_UnlockRect(IDirect3DSurface9* surface)
{
    return surface->UnlockRect();
}

HRESULT Direct3DVertexBuffer9_Lock(IDirect3DVertexBuffer9* buffer, UINT offset, UINT size, void** data, DWORD flags)
{
    // Offset 0 with size 0 locks the whole buffer; both are in bytes.
    return buffer->Lock(offset, size, data, flags);
}

HRESULT Direct3DVertexBuffer9_Unlock(IDirect3DVertexBuffer9* buffer)
{
    return buffer->Unlock();
}

HRESULT Direct3DIndexBuffer9_Lock(IDirect3DIndexBuffer9* buffer, UINT offset, UINT size, void** data, DWORD flags)
{
    return buffer->Lock(offset, size, data, flags);
}

HRESULT Direct3DIndexBuffer9_Unlock(IDirect3DIndexBuffer9* buffer)
{
    return buffer->Unlock();
}

HRESULT Direct3DQuery9_Issue(IDirect3DQuery9* query, DWORD flags)
{
    return query->Issue(flags);
}

HRESULT Direct3DQuery9_GetData(IDirect3DQuery9* query, void* data, DWORD size, DWORD flags)
{
    // S_FALSE means the result is not ready yet. It passes SUCCEEDED, so a caller has to compare
    // with S_OK before it uses data.
    return query->GetData(data, size, flags);
}

} // namespace Harvo
