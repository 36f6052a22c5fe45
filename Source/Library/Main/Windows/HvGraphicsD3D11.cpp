// Direct3D 11 back-end: life cycle (set-up, re-creation, release, shut-down),
// the adapter table, the swap-chain targets with their back buffers, the
// back-end's settings and its body table for the platform dispatchers.
// Owns D3D11_BACKEND_STATE D3D11Backend and GraphicsD3D11Bodies.
// Calls: ../HvGraphFilter, ../HvGraphics, ../HvGraphicsBuiltinTexture,
// ../HvGraphicsDisplay, ../HvGraphicsGraph, ../HvGraphicsLight,
// ../HvGraphicsRestore, ../HvGraphicsScreen, ../HvGraphicsShadowMap,
// ../HvGraphicsState, ../HvGraphicsTransform, ../HvInput, ../HvMask,
// ../HvModelBase, ../HvSystem, HvD3D11Wrap, HvD3D11WrapContext,
// HvGraphicsD3D11Billboard, HvGraphicsD3D11Caps, HvGraphicsD3D11Desktop,
// HvGraphicsD3D11Draw, HvGraphicsD3D11DrawGraph, HvGraphicsD3D11DrawShape,
// HvGraphicsD3D11Format, HvGraphicsD3D11Present, HvGraphicsD3D11ReadBack,
// HvGraphicsD3D11Shader, HvGraphicsD3D11ShaderDraw, HvGraphicsD3D11StateCache,
// HvGraphicsD3D11StateConst, HvGraphicsD3D11Target, HvGraphicsD3D11Texture,
// HvGraphicsD3D11VertexArray, HvGraphicsWin,
// HvWindowSettings, HvWindowStyle; reads the records of HvWindow.
#include "../HvChar.h"
#include "../HvGraphics.h"
#include "HvGraphicsD3D11DrawGraph.h"
#include "../HvInput.h"
#include "HvGraphicsD3D11Resource.h"
#include "HvGraphicsD3D11Shape.h"
#include "HvGraphicsD3D11Shader.h"
#include "../HvGraphFilter.h"
#include "HvGraphicsD3D11State.h"
#include "HvGraphicsD3D11Texture.h"
#include "../HvGraphicsPlatform.h"
#include "../HvLog.h"
#include "../HvMask.h"
#include "../HvMemory.h"
#include "../HvModel.h"
#include "../HvString.h"
#include "../HvSystem.h"
#include "../HvWindow.h"
#include "HvWinAPI.h"

namespace Harvo {

// Targets[0] is taken for the main window's swap chain by Graphics_D3D11_Device_Terminate,
// Graphics_D3D11_WaitVSync and Graphics_D3D11_SetSwapChainFullScreen. The main target gets that
// index because it is set up while the table is empty.
D3D11_BACKEND_STATE D3D11Backend;

namespace {

// Swap-chain creation, sample fitting and both resize calls share this format; a sample count
// fitted for one format need not hold for another.
const DXGI_FORMAT BackBufferFormat = DXGI_FORMAT_R8G8B8A8_UNORM;
const UINT BackBufferCount = 2;
// Shader input is needed for the shader resource view that
// Graphics_D3D11_SwapChainTarget_SetupBackBuffer makes of the back buffer; without it that view
// cannot be created.
const UINT BackBufferUsage = DXGI_USAGE_SHADER_INPUT | DXGI_USAGE_RENDER_TARGET_OUTPUT;
const int DefaultRefreshRate = 60;

// Takes the pointer by reference and clears it, so a second call on the same member does nothing.
template <typename T>
void ReleaseAndClear(T*& object)
{
    if (object == nullptr) return;
    object->Release();
    object = nullptr;
}

int ValidTarget(int index)
{
    return index >= 0 && index < D3D11_SWAP_CHAIN_TARGET_MAX;
}

// Views go before their texture and the swap chain goes last. Every member is tested or cleared on
// its own, so this also serves a half-built target. Window, Main, InUse and the target count stay
// untouched; callers that give up the slot must change the last two themselves.
void ReleaseTargetObjects(SWAP_CHAIN_TARGET& target)
{
    if (target.BackBufferSRV != nullptr) D3D11ShaderResourceView_Release(target.BackBufferSRV);
    if (target.BackBufferRTV != nullptr) D3D11RenderTargetView_Release(target.BackBufferRTV);
    if (target.BackBuffer != nullptr) D3D11Texture2D_Release(target.BackBuffer);
    target.BackBufferSRV = nullptr;
    target.BackBufferRTV = nullptr;
    target.BackBuffer = nullptr;
    ReleaseAndClear(target.Output);
    ReleaseAndClear(target.Output1);
    Graphics_D3D11_ReleaseDesktopCapture(&target);
    ReleaseAndClear(target.SwapChain);
}

int RefreshRateOrDefault()
{
    // A stored rate of 0 means none was chosen.
    return GraphicsState.ScreenRefreshRate != 0 ? GraphicsState.ScreenRefreshRate : DefaultRefreshRate;
}

// The screen's sample count fitted to the device (1 below feature level 10_0), written back. A request of 0
// stays 0: to Direct3D 9, which reads the same request, 1 asks for non-maskable multisampling.
DXGI_SAMPLE_DESC FitScreenSamples()
{
    GRAPHICS_SYSTEM_STATE& g = GraphicsState;
    UINT count = 1;
    UINT quality = 0;
    // A request of 4 on feature level 9_3 skips this block, so one sample with quality 0 is used
    // and written back in place of the 4.
    if (g.MultiSampleCount > 1 && D3D11DeviceState.FeatureLevel >= D3D_FEATURE_LEVEL_10_0) {
        count = static_cast<UINT>(g.MultiSampleCount);
        quality = static_cast<UINT>(g.MultiSampleQuality);
        D3D11Device_FitMultiSampleCountAndQuality(BackBufferFormat, &count, &quality, 0);
    }
    if (g.MultiSampleCount != 0) g.MultiSampleCount = static_cast<int>(count);
    g.MultiSampleQuality = static_cast<int>(quality);
    return DXGI_SAMPLE_DESC{count, quality};
}

} // namespace

// Needs Window and Main set in the target. Picks size and mode, creates the chain through the
// newest factory at hand, then fetches its output. Each failure after the index check releases the
// target's objects; the back-buffer views are a separate step, and InUse is the caller's matter.
int Graphics_D3D11_SwapChainTarget_CreateSwapChain(int index)
{
    if (!ValidTarget(index)) return -1;
    SWAP_CHAIN_TARGET& target = D3D11Backend.Targets[index];
    int rate = RefreshRateOrDefault();
    int width = 0;
    int height = 0;
    int windowed = 1;
    // Only the main target can go exclusive. The display mode has to be selected first, because
    // width and height are read from what that selection stores.
    if (target.Main && Graphics_IsDisplayModeFullScreen()) {
        Graphics_SelectFullScreenDisplayMode();
        width = GraphicsState.FullScreenDisplayMode.Width;
        height = GraphicsState.FullScreenDisplayMode.Height;
        windowed = 0;
        D3D11Backend.ExclusiveFullScreen = 1;
        Log_AddFormatW(L"[フルスクリーンモード %dx%d]", width, height);
    } else if (target.Main) {
        GetMainScreenSize(&width, &height);
        D3D11Backend.ExclusiveFullScreen = 0;
        const RECT& client = WindowState.ClientScreenRect;
        Log_AddFormatW(L"[ウインドウモード %dx%d ( %d, %d )-( %d, %d )]", width, height, static_cast<int>(client.left),
                       static_cast<int>(client.top), static_cast<int>(client.right), static_cast<int>(client.bottom));
    } else {
        // Another window's chain takes the size of its client area; the frame rectangle is fetched
        // just for the log line.
        RECT client = {};
        RECT frame = {};
        WinAPI.GetClientRect(target.Window, &client);
        WinAPI.GetWindowRect(target.Window, &frame);
        width = client.right - client.left;
        height = client.bottom - client.top;
        D3D11Backend.ExclusiveFullScreen = 0;
        Log_AddFormatW(L"[ウインドウモード %dx%d ( %d, %d )-( %d, %d ) Not Main Target]", width, height,
                       static_cast<int>(frame.left), static_cast<int>(frame.top), static_cast<int>(frame.right),
                       static_cast<int>(frame.bottom));
    }
    // Kept per target, because Graphics_D3D11_SwapChainTarget_Recreate must know whether this very
    // chain has to leave full screen before its release.
    target.ExclusiveFullScreen = windowed ? 0 : 1;
    // Besides the description for the chain, this writes the fitted sample count and quality back
    // to GraphicsState.
    DXGI_SAMPLE_DESC samples = FitScreenSamples();

    HRESULT result;
    D3D11_DEVICE_STATE& device = D3D11DeviceState;
    if (device.Factory2 != nullptr) {
        Log_AddTextW(L"IDXGISwapChain2 を作成します.... ");
        DXGI_SWAP_CHAIN_DESC1 desc = {};
        desc.Width = width;
        desc.Height = height;
        desc.Format = BackBufferFormat;
        desc.SampleDesc = samples;
        desc.BufferUsage = BackBufferUsage;
        desc.BufferCount = BackBufferCount;
        desc.Scaling = DXGI_SCALING_STRETCH;
        // The discard model accepts a multisampled back buffer, which flip-model chains refuse,
        // and SampleDesc may ask for several samples.
        desc.SwapEffect = DXGI_SWAP_EFFECT_DISCARD;
        desc.Flags = DXGI_SWAP_CHAIN_FLAG_ALLOW_MODE_SWITCH;
        DXGI_SWAP_CHAIN_FULLSCREEN_DESC fullscreen = {};
        fullscreen.RefreshRate = DXGI_RATIONAL{static_cast<UINT>(rate), 1};
        fullscreen.Windowed = windowed;
        IDXGISwapChain1* chain = nullptr;
        result = DXGIFactory2_CreateSwapChainForHwnd(device.Device, target.Window, &desc, &fullscreen, nullptr, &chain);
        // IDXGISwapChain1 derives from IDXGISwapChain, so the later code works with one pointer
        // type whichever factory made the chain.
        target.SwapChain = result >= 0 ? chain : nullptr;
    } else {
        Log_AddTextW(L"IDXGISwapChain を作成します.... ");
        DXGI_SWAP_CHAIN_DESC desc = {};
        desc.BufferDesc.Width = width;
        desc.BufferDesc.Height = height;
        desc.BufferDesc.RefreshRate = DXGI_RATIONAL{static_cast<UINT>(rate), 1};
        desc.BufferDesc.Format = BackBufferFormat;
        desc.SampleDesc = samples;
        desc.BufferUsage = BackBufferUsage;
        desc.BufferCount = BackBufferCount;
        desc.OutputWindow = target.Window;
        desc.Windowed = windowed;
        desc.SwapEffect = DXGI_SWAP_EFFECT_DISCARD;
        desc.Flags = DXGI_SWAP_CHAIN_FLAG_ALLOW_MODE_SWITCH;
        result = DXGIFactory_CreateSwapChain(&desc, &target.SwapChain);
        if (result < 0) target.SwapChain = nullptr;
    }
    // Both branches leave a null pointer on failure, so this one test covers them.
    if (target.SwapChain == nullptr) {
        Log_AddFormatW(L"失敗 エラーコード：0x%08x", static_cast<unsigned>(result));
        ReleaseTargetObjects(target);
        return -1;
    }
    // Otherwise DXGI would answer Alt+Enter and window changes itself and switch modes behind the
    // ExclusiveFullScreen flags.
    DXGIFactory_MakeWindowAssociation(target.Window, DXGI_MWA_NO_WINDOW_CHANGES | DXGI_MWA_NO_ALT_ENTER);
    Log_AddTextW(L"成功\n");
    Log_AddFormatW(device.Factory2 != nullptr ? L"IDXGIFactory2->CreateSwapChainForHwnd の戻り値：0x%08x"
                                              : L"IDXGIFactory->CreateSwapChain の戻り値：0x%08x",
                   static_cast<unsigned>(result));
    // The stored description matters beyond logging: Graphics_D3D11_SwapChainTarget_Setup and
    // Graphics_D3D11_SwapChainTarget_Release find a window's target by Desc.OutputWindow.
    DXGISwapChain_GetDesc(target.SwapChain, &target.Desc);
    Log_AddTextW(L"IDXGIOutput を取得します.... ");
    // The output is what full-screen switches and vertical-blank waits use, so a chain without one
    // is given up altogether.
    result = DXGISwapChain_GetContainingOutput(target.SwapChain, &target.Output);
    if (result < 0) {
        target.Output = nullptr;
        Log_AddFormatW(L"失敗 エラーコード：0x%08x", static_cast<unsigned>(result));
        ReleaseTargetObjects(target);
        return -1;
    }
    // IDXGIOutput1 is optional: older DXGI versions lack it, and the target then works on with a
    // null Output1.
    if (target.Output->QueryInterface(__uuidof(IDXGIOutput1), reinterpret_cast<void**>(&target.Output1)) < 0) {
        target.Output1 = nullptr;
    }
    Log_AddTextW(L"成功\n");
    return 0;
}

// Fetches buffer 0 of an existing chain and makes both views of it. On failure, pieces already
// made stay in the target, so the caller has to release them, as
// Graphics_D3D11_SwapChainTarget_Setup does.
int Graphics_D3D11_SwapChainTarget_SetupBackBuffer(int index)
{
    if (!ValidTarget(index)) return -1;
    SWAP_CHAIN_TARGET& target = D3D11Backend.Targets[index];
    void* buffer = nullptr;
    if (DXGISwapChain_GetBuffer(target.SwapChain, 0, __uuidof(ID3D11Texture2D), &buffer) != S_OK) {
        Log_AddTextW(L"スワップチェインのバッファの ID3D11Texture2D の取得に失敗しました\n");
        return -1;
    }
    target.BackBuffer = static_cast<ID3D11Texture2D*>(buffer);
    D3D11Texture2D_GetDesc(target.BackBuffer, &target.BackBufferDesc);
    // A null description gives the view the texture's own format and dimension, so multisampled
    // buffers need no case of their own. The same goes for the render-target view.
    if (D3D11Device_CreateShaderResourceView(target.BackBuffer, nullptr, &target.BackBufferSRV) != S_OK) {
        target.BackBufferSRV = nullptr;
        Log_AddTextW(L"スワップチェインのバッファの ID3D11ShaderResourceView の作成に失敗しました\n");
        return -1;
    }
    if (D3D11Device_CreateRenderTargetView(target.BackBuffer, nullptr, &target.BackBufferRTV) != S_OK) {
        target.BackBufferRTV = nullptr;
        Log_AddTextW(L"スワップチェインのバッファの ID3D11RenderTargetView の作成に失敗しました\n");
        return -1;
    }
    return 0;
}

namespace {

// Unbinds the target's back buffer from the first render-target slot holding it; that slot, or -1.
int UnbindBackBuffer(const SWAP_CHAIN_TARGET& target)
{
    if (target.BackBuffer == nullptr) return -1;
    for (int i = 0; i < D3D11_TARGET_SLOTS; i++) {
        if (D3D11State.TargetTextures[i] != target.BackBuffer) continue;
        // The caller keeps the returned slot number and binds the new back buffer there once it
        // exists.
        Graphics_D3D11_StateCache_SetRenderTarget(nullptr, nullptr, i);
        return i;
    }
    return -1;
}

void ReleaseAllTargets()
{
    // A null window makes the release go by index; the -1 returned for unused slots is of no
    // interest here.
    for (int i = 0; i < D3D11_SWAP_CHAIN_TARGET_MAX; i++) Graphics_D3D11_SwapChainTarget_Release(nullptr, i);
}

int Started()
{
    // Gates the set-up functions below, which refuse to change their settings once the library
    // runs.
    return System_IsStarted() ? 1 : 0;
}

// Fixed answers of operations this back-end does not support.
int AnswerZero()
{
    return 0;
}

int NotSupported()
{
    return 2;
}

int ReleaseDeviceObjectsBody()
{
    Graphics_D3D11_ReleaseDeviceObjects();
    return 0;
}

int CheckDeviceLostBody()
{
    Graphics_D3D11_CheckDeviceLost();
    return 0;
}

// Only the depth is kept, and only before the device exists.
int SetupZBuffer(int, int, int depth)
{
    // The order of the tests decides the answer. A depth of 20 returns -1 before the device
    // exists, but 0 afterwards, as the value is then not looked at. A depth of 0 or less leaves
    // the earlier setting in place.
    if (D3D11_IsDeviceCreated()) return 0;
    if (depth <= 0) return 0;
    if (depth != 16 && depth != 24 && depth != 32) return -1;
    D3D11Screen.DepthBits = depth;
    return 0;
}

// Like the stubs after it, this fills a table slot and does no work. The plain 0 does not tell the
// caller that nothing happened.
int CheckZBufferGraph(int, GRAPH_HANDLE*)
{
    return 0;
}

int CopyGraphZBuffer(GRAPH_HANDLE*, GRAPH_HANDLE*)
{
    return 0;
}

int CopyMovieFrameToGraph(MOVIE_HANDLE_RECORD*, GRAPH_HANDLE*)
{
    return 0;
}

int CopyScreenRectToWindow(HWND, const RECT*, const RECT*)
{
    return 0;
}

int FloodFill(int, int, int, uint64_t)
{
    return NotSupported();
}

int IgnoreInt(int)
{
    return AnswerZero();
}

int ShaderConstantQuery(const wchar_t*, SHADER_HANDLE*)
{
    return 0;
}

const float* ShaderConstantDefault(const wchar_t*, SHADER_HANDLE*)
{
    return nullptr;
}

int SetShaderConstants(int, int, int, const void*, int, int)
{
    return 0;
}

int ResetShaderConstants(int, int, int, int)
{
    return 0;
}

// The current adapter's dedicated memory and its present usage.
int GetVideoMemorySize(uint64_t* total, uint64_t* inUse)
{
    D3D11_DEVICE_STATE& s = D3D11DeviceState;
    // The query interface comes with newer DXGI versions; without it there is no usage figure and
    // the whole call fails.
    if (s.Adapter3 == nullptr || s.Adapter == nullptr) return -1;
    DXGI_QUERY_VIDEO_MEMORY_INFO info = {};
    // CurrentUsage is this process's own use of the local segment of node 0. Subtracting it from
    // the total does not give the memory left free by other programs.
    if (s.Adapter3->QueryVideoMemoryInfo(0, DXGI_MEMORY_SEGMENT_GROUP_LOCAL, &info) < 0) return -1;
    DXGI_ADAPTER_DESC desc = {};
    if (DXGIAdapter_GetDescOfCurrent(&desc) < 0) return -1;
    // Results are written after both queries have succeeded, so a failed call leaves the caller's
    // variables as they were. Either pointer may be null.
    if (total != nullptr) *total = desc.DedicatedVideoMemory;
    if (inUse != nullptr) *inUse = info.CurrentUsage;
    return 0;
}

UINT DeviceFormatSupport(DXGI_FORMAT format)
{
    UINT support = 0;
    // A failed query counts as no support at all. Graphics_D3D11_ChooseFormats gets this function
    // as its probe, so a device must exist by then.
    return D3D11Device_CheckFormatSupport(format, &support) >= 0 ? support : 0;
}

const wchar_t* FeatureLevelName(int level)
{
    switch (level) {
    case D3D_FEATURE_LEVEL_9_1: return L"D3D_FEATURE_LEVEL_9_1";
    case D3D_FEATURE_LEVEL_9_2: return L"D3D_FEATURE_LEVEL_9_2";
    case D3D_FEATURE_LEVEL_9_3: return L"D3D_FEATURE_LEVEL_9_3";
    case D3D_FEATURE_LEVEL_10_0: return L"D3D_FEATURE_LEVEL_10_0";
    case D3D_FEATURE_LEVEL_10_1: return L"D3D_FEATURE_LEVEL_10_1";
    case D3D_FEATURE_LEVEL_11_0: return L"D3D_FEATURE_LEVEL_11_0";
    case D3D_FEATURE_LEVEL_11_1: return L"D3D_FEATURE_LEVEL_11_1";
    default: return L"";
    }
}

GRAPHICS_BACKEND_BODIES MakeBodies()
{
    // Starting from an empty record leaves each slot that nobody fills null. The Fill functions
    // run last and would replace a body set above for the same slot.
    GRAPHICS_BACKEND_BODIES b = {};
    b.SetupDevice = Graphics_D3D11_SetupDevice;
    b.FinishDeviceSetup = Graphics_D3D11_SetupDeviceInfo;
    b.RecreateDevice = Graphics_D3D11_RecreateDevice;
    b.ReleaseDeviceObjects = ReleaseDeviceObjectsBody;
    b.CheckDeviceLost = CheckDeviceLostBody;
    b.TerminateDevice = Graphics_D3D11_TerminateDevice;
    b.Present = Graphics_D3D11_Present;
    b.IsDeviceCreated = Graphics_D3D11_IsDeviceCreated;
    b.GetShaderModelLevel = Graphics_D3D11_GetShaderModelLevel;
    b.SetDeviceLostCallback = Graphics_SetDeviceLostCallbackOf<D3D11_BACKEND_STATE, D3D11Backend>;
    b.SetDeviceRestoreCallback = Graphics_SetDeviceRestoreCallbackOf<D3D11_BACKEND_STATE, D3D11Backend>;
    b.ReleaseSystemMemoryPools = AnswerZero;
    b.WaitVerticalBlank = Graphics_D3D11_WaitVSync;
    b.CopyGraphZBuffer = CopyGraphZBuffer;
    b.CopyMovieFrameToGraph = CopyMovieFrameToGraph;
    b.FloodFill = FloodFill;
    b.CheckZBufferGraph = CheckZBufferGraph;
    b.SetGraphCreateFlag = IgnoreInt;
    b.GetShaderConstantIndex = ShaderConstantQuery;
    b.GetShaderConstantRegisterCount = ShaderConstantQuery;
    b.GetShaderConstantDefaultValue = ShaderConstantDefault;
    b.SetShaderConstants = SetShaderConstants;
    b.ResetShaderConstants = ResetShaderConstants;
    b.GetVideoMemorySize = GetVideoMemorySize;
    b.CopyScreenRectToWindow = CopyScreenRectToWindow;
    b.SetupZBuffer = SetupZBuffer;
    Graphics_D3D11_FillDrawBodies(&b);
    Graphics_D3D11_FillShapeBodies(&b);
    Graphics_D3D11_FillTextureBodies(&b);
    Graphics_D3D11_FillGraphDrawBodies(&b);
    Graphics_D3D11_FillResourceBodies(&b);
    Graphics_D3D11_FillVertexArrayBodies(&b);
    Graphics_D3D11_FillBillboardBodies(&b);
    return b;
}

} // namespace

// Filled during static initialisation, before main runs. MakeBodies and the Fill functions must
// therefore not rely on globals of other source files that need a constructor to run.
GRAPHICS_BACKEND_BODIES GraphicsD3D11Bodies = MakeBodies();

namespace {

// Pairs each slot with the reason this back-end gives it no body. MakeBodies sets none of these; a
// slot that gains a body should leave this list.
const GRAPHICS_NEUTRAL_SLOT D3D11NeutralSlots[] = {
    HV_GRAPHICS_NEUTRAL_SLOT(ReleaseIdleSysMemTextures, "system-memory transfer pools belong to Direct3D 9"),
    HV_GRAPHICS_NEUTRAL_SLOT(ReleaseIdleSysMemSurfaces, "system-memory transfer pools belong to Direct3D 9"),
    HV_GRAPHICS_NEUTRAL_SLOT(SetDialogBoxMode, "the dialog-box mode is a Direct3D 9 device setting"),
    HV_GRAPHICS_NEUTRAL_SLOT(SetPresentVSync, "an empty step on every back-end: presents read the setting"),
    HV_GRAPHICS_NEUTRAL_SLOT(SetUseShaders, "the switch of the shaders is a Direct3D 9 setting"),
    HV_GRAPHICS_NEUTRAL_SLOT(SetUse2DShaders, "the switch of the built-in 2D shaders is a Direct3D 9 setting"),
    HV_GRAPHICS_NEUTRAL_SLOT(AllowHardwareVertexProcessing,
                             "a Direct3D 9 device-creation option, handed to that back-end whichever is active"),
};

} // namespace

// The count comes from the array itself, so rows can be added or removed without touching it.
const GRAPHICS_NEUTRAL_SLOT_LIST GraphicsD3D11NeutralSlots = {
    D3D11NeutralSlots, static_cast<int>(sizeof(D3D11NeutralSlots) / sizeof(D3D11NeutralSlots[0]))};

// Fills the adapter table once; later calls return at once. It runs during device creation, with
// the factory already there, and from Graphics_D3D11_SetAdapterIndex before the start, when it may
// have to load the library and make a factory just for this.
int Graphics_D3D11_EnumAdapters()
{
    D3D11_DEVICE_STATE& s = D3D11DeviceState;
    if (s.AdapterTableBuilt) return 0;
    bool ownFactory = false;
    bool ownLibrary = false;
    if (s.Factory == nullptr) {
        // The two flags record what this call brought in, so that the end, and the failure path
        // below, undo exactly that and nothing another caller still uses.
        ownLibrary = s.DXGILibrary == nullptr;
        if (ownLibrary && DXGI_LoadDLL(1) < 0) return -1;
        if (DXGI_CreateFactory(1) < 0) {
            if (ownLibrary) DXGI_FreeDLL(1);
            return -1;
        }
        ownFactory = true;
    }
    Log_AddTextW(L"IDXGIAdapter を列挙\n");
    s.AdapterCount = 0;
    while (s.AdapterCount < DXGI_ADAPTER_MAX) {
        IDXGIAdapter* adapter = nullptr;
        // With IDXGIFactory6 the fastest GPU comes first; otherwise the system's own order holds.
        // An adapter index is thus a position in this table and can differ from the plain
        // enumeration.
        HRESULT result = s.Factory6 != nullptr
                             ? DXGIFactory6_EnumAdapterByGpuPreference(s.AdapterCount,
                                                                       DXGI_GPU_PREFERENCE_HIGH_PERFORMANCE,
                                                                       __uuidof(IDXGIAdapter),
                                                                       reinterpret_cast<void**>(&adapter))
                             : DXGIFactory_EnumAdapters(s.AdapterCount, &adapter);
        // DXGI reports the end of the list as a failing result, so leaving here is the normal way
        // out.
        if (result < 0 || adapter == nullptr) break;
        DXGI_ADAPTER_INFO& info = s.Adapters[s.AdapterCount];
        // Clears the entry so that OutputCount starts from 0 for the inner loop, which uses it as
        // both index and count.
        info = DXGI_ADAPTER_INFO{};
        DXGIAdapter_GetDesc(adapter, &info.Desc);
        // The shift turns bytes into megabytes: 8589934592 >> 20 is 8192.
        Log_AddFormatW(L"\tAdapter No.%d Desc:%ls  VRAM:%dMB", s.AdapterCount, info.Desc.Description,
                       static_cast<int>(info.Desc.DedicatedVideoMemory >> 20));
        while (info.OutputCount < DXGI_ADAPTER_OUTPUT_MAX) {
            IDXGIOutput* output = nullptr;
            if (DXGIAdapter_EnumOutputs(adapter, info.OutputCount, &output) < 0 || output == nullptr) break;
            DXGI_OUTPUT_DESC& desc = info.Outputs[info.OutputCount];
            DXGIOutput_GetDesc(output, &desc);
            const RECT& r = desc.DesktopCoordinates;
            Log_AddFormatW(L"\t\tOutput Device No.%d Name:%ls ( %d, %d )-( %d, %d )", info.OutputCount,
                           desc.DeviceName, static_cast<int>(r.left), static_cast<int>(r.top),
                           static_cast<int>(r.right), static_cast<int>(r.bottom));
            // The table keeps descriptions, not interfaces, so the output can go at once, and the
            // adapter after its outputs.
            DXGIObject_Release(output);
            info.OutputCount++;
        }
        DXGIObject_Release(adapter);
        s.AdapterCount++;
    }
    // A library loaded before the table stays with whoever loaded it.
    if (ownFactory) DXGI_ReleaseFactory();
    if (ownLibrary) DXGI_FreeDLL(1);
    // Set even when no adapter was found; the count is then 0 and the call still succeeds.
    s.AdapterTableBuilt = 1;
    return 0;
}

// Each step needs the one before: factory, adapter table, device, the main window's swap chain,
// then capabilities and formats read from the device. A failure returns without cleaning up, which
// Graphics_D3D11_Device_Setup does by calling Graphics_D3D11_Device_Terminate.
int Graphics_D3D11_CreateDeviceAndReadCaps()
{
    D3D11_ReleaseDeviceAndAdapters();
    D3D11State.ViewportRequest = 0;
    if (DXGI_CreateFactory(1) < 0) return -1;
    if (Graphics_D3D11_EnumAdapters() < 0) return -1;
    if (D3D11_CreateDevice() < 0) return -1;
    if (Graphics_D3D11_SwapChainTarget_Setup(Window_GetOutputHWND(), 1) < 0) return -1;
    D3D11Backend.OutputTarget = 0;
    Graphics_Platform_RecordFullScreenDisplay();
    D3D11_DEVICE_STATE& s = D3D11DeviceState;
    Graphics_D3D11_FillCaps(s.FeatureLevel, &D3D11Caps);
    D3D11State.Draw.SettingsChanged = 1;
    // An index outside the table, such as a negative one, leaves the adapter's description
    // unreported.
    if (s.AdapterIndex >= 0 && s.AdapterIndex < s.AdapterCount) {
        Log_AddFormatW(L"Graphics Device:%ls", s.Adapters[s.AdapterIndex].Desc.Description);
        Window_SetVideoInfo(nullptr, nullptr, s.Adapters[s.AdapterIndex].Desc.Description);
    }
    Graphics_D3D11_ChooseFormats(DeviceFormatSupport, GetScreenBitDepth(), &D3D11Formats);
    Log_AddFormatW(L"使用する機能レベル:%ls", FeatureLevelName(s.FeatureLevel));
    Log_AddFormatW(L"同時にレンダリングできるバッファの数:%d", D3D11Caps.MaxRenderTargets);
    Log_AddFormatW(L"最大テクスチャサイズ　幅:%d 高さ:%d", D3D11Caps.MaxTextureWidth, D3D11Caps.MaxTextureHeight);
    // The format descriptions are filled here, before any loader thread can ask for one.
    Graphics_D3D11_GetDxgiColorFormat(DXGI_FORMAT_R8G8B8A8_UNORM);
    return 0;
}

// Returns the index of the window's target, making one if it has none. For a window already in the
// table mainTarget is ignored and the existing index comes back.
int Graphics_D3D11_SwapChainTarget_Setup(HWND window, int mainTarget)
{
    WinAPI_EnsureLoaded();
    D3D11_BACKEND_STATE& b = D3D11Backend;
    int candidate = -1;
    int seen = 0;
    // Stops as soon as all targets in use have been seen. With one target in slot 0 it ends after
    // a single turn and no free slot noted, which is why a second search follows.
    for (int i = 0; i < D3D11_SWAP_CHAIN_TARGET_MAX && seen < b.TargetCount; i++) {
        if (!b.Targets[i].InUse) {
            candidate = i;
            continue;
        }
        seen++;
        if (b.Targets[i].Desc.OutputWindow == window) return i;
    }
    if (b.TargetCount >= D3D11_SWAP_CHAIN_TARGET_MAX) return -1;
    if (candidate < 0) {
        for (int i = 0; i < D3D11_SWAP_CHAIN_TARGET_MAX; i++) {
            if (!b.Targets[i].InUse) {
                candidate = i;
                break;
            }
        }
    }
    if (candidate < 0) return -1;
    SWAP_CHAIN_TARGET& target = b.Targets[candidate];
    // Resets what an earlier window left in the slot, such as its description and flags.
    target = SWAP_CHAIN_TARGET{};
    target.Window = window;
    target.Main = mainTarget;
    if (Graphics_D3D11_SwapChainTarget_CreateSwapChain(candidate) < 0) return -1;
    if (Graphics_D3D11_SwapChainTarget_SetupBackBuffer(candidate) < 0) {
        // Needed here because the back-buffer step leaves its pieces behind, whereas a failed
        // chain creation has already released them.
        ReleaseTargetObjects(target);
        return -1;
    }
    // Marked and counted after both steps have succeeded, so a failure leaves the slot free and
    // TargetCount right.
    target.InUse = 1;
    b.TargetCount++;
    return candidate;
}

// Drops just the back buffer and its views and keeps the swap chain and outputs, which is the
// state that resizing the buffers requires.
int Graphics_D3D11_SwapChainTarget_ReleaseBackBuffer(int index)
{
    if (!ValidTarget(index)) return -1;
    SWAP_CHAIN_TARGET& target = D3D11Backend.Targets[index];
    if (target.BackBufferSRV != nullptr) D3D11ShaderResourceView_Release(target.BackBufferSRV);
    if (target.BackBufferRTV != nullptr) D3D11RenderTargetView_Release(target.BackBufferRTV);
    if (target.BackBuffer != nullptr) D3D11Texture2D_Release(target.BackBuffer);
    target.BackBufferSRV = nullptr;
    target.BackBufferRTV = nullptr;
    target.BackBuffer = nullptr;
    return 0;
}

int Graphics_D3D11_SwapChainTarget_ResizeBackBuffer(int index, int width, int height)
{
    if (width == 0 || height == 0 || !ValidTarget(index)) return -1;
    SWAP_CHAIN_TARGET& target = D3D11Backend.Targets[index];
    if (target.SwapChain == nullptr) return -1;
    // ResizeBuffers fails while anything still refers to the old buffers. So the order is fixed:
    // unbind, release, resize, fetch the new buffer, and bind it where the old one was.
    int slot = UnbindBackBuffer(target);
    Graphics_D3D11_SwapChainTarget_ReleaseBackBuffer(index);
    if (DXGISwapChain_ResizeBuffers(target.SwapChain, BackBufferCount, width, height, BackBufferFormat, 0) < 0) {
        Log_AddTextW(L"バックバッファのサイズ変更に失敗しました\n");
        return -1;
    }
    if (Graphics_D3D11_SwapChainTarget_SetupBackBuffer(index) < 0) return -1;
    // The texture and view pointers are new after the resize; the slot number is the one thing
    // carried over. With -1 the back buffer was not bound before and is not bound now.
    if (slot >= 0) Graphics_D3D11_StateCache_SetRenderTarget(target.BackBuffer, target.BackBufferRTV, slot);
    return 0;
}

// Resizes the window, or in full screen changes the display mode. The buffers keep their size;
// Graphics_D3D11_SwapChainTarget_ResizeBackBuffer changes those.
int Graphics_D3D11_SwapChainTarget_ResizeTarget(int index, int width, int height, int refreshRate)
{
    if (width == 0 || height == 0 || !ValidTarget(index)) return -1;
    SWAP_CHAIN_TARGET& target = D3D11Backend.Targets[index];
    if (target.SwapChain == nullptr) return -1;
    DXGI_MODE_DESC mode = {};
    mode.Width = width;
    mode.Height = height;
    mode.RefreshRate = DXGI_RATIONAL{static_cast<UINT>(refreshRate != 0 ? refreshRate : DefaultRefreshRate), 1};
    mode.Format = BackBufferFormat;
    if (DXGISwapChain_ResizeTarget(target.SwapChain, &mode) < 0) {
        Log_AddTextW(L"ターゲットのサイズ変更に失敗しました\n");
        return -1;
    }
    return 0;
}

// Builds a new chain in the same slot, choosing size and mode afresh from the current settings.
// Window and Main survive the release and steer that choice; InUse and the target count do not
// change.
int Graphics_D3D11_SwapChainTarget_Recreate(int index)
{
    if (!ValidTarget(index)) return -1;
    SWAP_CHAIN_TARGET& target = D3D11Backend.Targets[index];
    int slot = UnbindBackBuffer(target);
    // DXGI requires a swap chain to leave full screen before its last reference goes.
    if (target.ExclusiveFullScreen && target.SwapChain != nullptr) {
        DXGISwapChain_SetFullscreenState(target.SwapChain, 0, nullptr);
    }
    ReleaseTargetObjects(target);
    if (Graphics_D3D11_SwapChainTarget_CreateSwapChain(index) < 0) return -1;
    if (Graphics_D3D11_SwapChainTarget_SetupBackBuffer(index) < 0) return -1;
    if (slot >= 0) Graphics_D3D11_StateCache_SetRenderTarget(target.BackBuffer, target.BackBufferRTV, slot);
    return 0;
}

// Releases by window if one is given, otherwise by index.
int Graphics_D3D11_SwapChainTarget_Release(HWND window, int index)
{
    D3D11_BACKEND_STATE& b = D3D11Backend;
    if (window != nullptr) {
        // The passed index is discarded first, so a window that has no target ends in -1 instead
        // of releasing some other slot.
        index = -1;
        for (int i = 0; i < D3D11_SWAP_CHAIN_TARGET_MAX; i++) {
            if (b.Targets[i].InUse && b.Targets[i].Desc.OutputWindow == window) {
                index = i;
                break;
            }
        }
    }
    // An unused slot is refused, so releasing the same target twice does not lower TargetCount
    // twice.
    if (!ValidTarget(index) || !b.Targets[index].InUse) return -1;
    ReleaseTargetObjects(b.Targets[index]);
    b.Targets[index].InUse = 0;
    b.TargetCount--;
    return 0;
}

int Graphics_D3D11_SetMinFeatureLevel(int level)
{
    // After the start the call is refused and the earlier level stays.
    if (Started()) return -1;
    D3D11DeviceState.MinimumFeatureLevel = level;
    return 0;
}

int Graphics_D3D11_SetUseWARPDriver(int flag)
{
    if (Started()) return -1;
    D3D11DeviceState.UseWarp = flag;
    return 0;
}

int Graphics_D3D11_SetUseBGRASupport(int flag)
{
    if (Started()) return -1;
    D3D11DeviceState.BgraSupport = flag;
    return 0;
}

int Graphics_D3D11_GetBgraSupport()
{
    return D3D11DeviceState.BgraSupport;
}

// Chooses an adapter before the start and makes the first display attached to it the selected one,
// matching the two tables by device name.
int Graphics_D3D11_SetAdapterIndex(int index)
{
    if (Started()) return -1;
    D3D11_DEVICE_STATE& s = D3D11DeviceState;
    if (Graphics_D3D11_EnumAdapters() < 0) return -1;
    // The match below runs over the display table, so that has to exist first.
    if (GraphicsPlatform.Displays == nullptr) Graphics_Platform_SetupDisplayInfo();
    if (index < 0 || index >= s.AdapterCount || s.Adapters[index].OutputCount <= 0) return -1;
    // Stored before the display search, so the adapter stays chosen even if no display name
    // matches and the call returns -1.
    s.AdapterIndex = index;
    const DXGI_ADAPTER_INFO& adapter = s.Adapters[index];
    for (int m = 0; m < GraphicsPlatform.DisplayCount; m++) {
        for (int o = 0; o < adapter.OutputCount; o++) {
            // Code unit by code unit: the locale's word order would take names differing by a hyphen as one.
            if (CharCode_StrCompare(CharCode_GetWCharCode(), GraphicsPlatform.Displays[m].DeviceName,
                                    adapter.Outputs[o].DeviceName) != 0) {
                continue;
            }
            GraphicsPlatform.DisplaySelected = 1;
            GraphicsPlatform.SelectedDisplayIndex = m;
            return 0;
        }
    }
    return -1;
}

// Doubles as clean-up for a half-built pair, since each pointer is tested and then cleared. The
// view goes before the texture it refers to.
void Graphics_D3D11_MaxLuminanceTexture_Release()
{
    D3D11_BACKEND_STATE& b = D3D11Backend;
    if (b.MaxLuminanceView != nullptr) D3D11ShaderResourceView_Release(b.MaxLuminanceView);
    if (b.MaxLuminanceTexture != nullptr) D3D11Texture3D_Release(b.MaxLuminanceTexture);
    b.MaxLuminanceView = nullptr;
    b.MaxLuminanceTexture = nullptr;
}

namespace {

// Null when the memory could not be had.
uint8_t* FillMaxLuminanceTexels()
{
    // The volume has side x side x side texels of 4 bytes: a row takes side * 4 bytes and a slice
    // side * side * 4. The caller frees the block with Memory_Free.
    const size_t side = MAX_LUMINANCE_SIDE;
    uint8_t* texels = static_cast<uint8_t*>(Memory_Alloc(sizeof(uint32_t) * side * side * side, HV_HERE));
    if (texels == nullptr) return nullptr;
    Graphics_FillMaxLuminanceVolume(texels, side * 4, side * side * 4);
    return texels;
}

} // namespace

// Builds the maximum-luminance volume texture and its view; 0, or -1 with nothing left made.
int Graphics_D3D11_MaxLuminanceTexture_Setup()
{
    const int side = MAX_LUMINANCE_SIDE;
    D3D11_BACKEND_STATE& b = D3D11Backend;
    if (!D3D11_IsDeviceCreated()) return -1;
    // Lets the set-up run again without leaking an earlier texture.
    Graphics_D3D11_MaxLuminanceTexture_Release();
    D3D11_TEXTURE3D_DESC desc = {};
    desc.Width = desc.Height = desc.Depth = side;
    desc.MipLevels = 1;
    desc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    desc.Usage = D3D11_USAGE_DEFAULT;
    desc.BindFlags = D3D11_BIND_SHADER_RESOURCE;
    if (D3D11Device_CreateTexture3D(&desc, nullptr, &b.MaxLuminanceTexture) < 0) {
        b.MaxLuminanceTexture = nullptr;
        Log_AddTextW(L"RGBカラーを輝度を最大にしたRGB値に変換するためのボリュームテクスチャの作成に失敗しました\n");
        return -1;
    }
    D3D11_SHADER_RESOURCE_VIEW_DESC view = {};
    view.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    view.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE3D;
    view.Texture3D.MostDetailedMip = 0;
    view.Texture3D.MipLevels = 1;
    if (D3D11Device_CreateShaderResourceView(b.MaxLuminanceTexture, &view, &b.MaxLuminanceView) < 0) {
        // Cleared first, so that the release below frees the texture and skips the view that was
        // not made.
        b.MaxLuminanceView = nullptr;
        Graphics_D3D11_MaxLuminanceTexture_Release();
        Log_AddTextW(L"RGBカラーを輝度を最大にしたRGB値に変換する為のボリュームテクスチャ用シェーダーリソースビューの作成に失敗しました");
        return -1;
    }
    uint8_t* texels = FillMaxLuminanceTexels();
    if (texels == nullptr) {
        Graphics_D3D11_MaxLuminanceTexture_Release();
        Log_AddTextW(L"RGBカラーを輝度を最大にしたRGB値に変換するための転送元用メモリの確保に失敗しました\n");
        return -1;
    }
    D3D11_BOX box = {0, 0, 0, side, side, side};
    // A default-usage texture cannot be mapped for writing, so the texels go in through an update.
    // The call takes its own copy of the data, and the block can be freed straight after.
    D3D11DeviceContext_UpdateSubresource(b.MaxLuminanceTexture, 0, &box, texels, side * 4, side * side * 4);
    Memory_Free(texels);
    return 0;
}

int Graphics_D3D11_WaitVSync(int count)
{
    // Waits on the display of the main target. Without an output it returns at once, so a loop
    // paced by this call runs unthrottled; a count of 0 or less does not wait either.
    IDXGIOutput* output = D3D11Backend.Targets[0].Output;
    if (output == nullptr) return 0;
    for (int i = 0; i < count; i++) DXGIOutput_WaitForVBlank(output);
    return 0;
}

// Fills one element of per-vertex data; the step rate must be 0 for that class. The semantic
// string is stored as a pointer, so it has to live until the input layout is created.
D3D11_INPUT_ELEMENT_DESC* Graphics_D3D11_MakeInputElementDesc(D3D11_INPUT_ELEMENT_DESC* desc, const char* semantic,
                                                              UINT index, DXGI_FORMAT format, UINT slot,
                                                              UINT offset)
{
    *desc = D3D11_INPUT_ELEMENT_DESC{semantic, index, format, slot, offset, D3D11_INPUT_PER_VERTEX_DATA, 0};
    return desc;
}

namespace {

// The device capabilities as the graphics core reads them.
void PublishCaps()
{
    // Copies what Graphics_D3D11_FillCaps has stored, so it has to follow device creation.
    const D3D11_CAPS& c = D3D11Caps;
    GRAPHICS_CAPABILITIES& out = GraphicsState.Caps;
    out.RenderTargetCount = c.MaxRenderTargets;
    out.MaxTextureWidth = c.MaxTextureWidth;
    out.MaxTextureHeight = c.MaxTextureHeight;
    // The single size limit is the smaller side: 16384 x 8192 would be published as 8192.
    out.MaxTextureSize = c.MaxTextureWidth < c.MaxTextureHeight ? c.MaxTextureWidth : c.MaxTextureHeight;
    out.MaxPrimitiveCount = c.MaxPrimitiveCount;
    out.MaxVertexIndex = c.MaxVertexIndex;
    out.TextureSquareOnly = c.SquareTexturesRequired;
    out.TexturePow2Required = c.Pow2Required;
    out.TextureNonPow2Conditional = c.NonPow2Conditional;
    out.BlendOpSupported = c.SubtractiveBlendAvailable;
    out.SeparateAlphaBlendSupported = c.KeepTargetAlphaAvailable;
    out.PixelCenterCoordinates = c.NoHalfPixelOffset;
    out.ShadersAvailable = 1;
    // Feature levels 9_x take no application 3D shaders.
    out.ApplicationShadersAvailable = D3D11DeviceState.FeatureLevel >= D3D_FEATURE_LEVEL_10_0 ? 1 : 0;
}

// The new device knows no light, no global ambient colour and the default material: every enabled light,
// the colour and the material go again.
void ReapplyLighting()
{
    const FLOAT_COLOR& a = LightingState.GlobalAmbient;
    const float ambient[4] = {a.r, a.g, a.b, a.a};
    Graphics_D3D11_StateCache_SetAmbientLight(ambient);
    // Without these two marks the lights and the material would count as already sent, though the
    // new device has neither.
    LightingState.ForceLightPush = 1;
    LightingState.MaterialChanged = 1;
    // Passes the current on or off state again; LightingOff is the inverse of what the call takes.
    EnableLighting(!LightingState.LightingOff);
}

bool DeviceStays()
{
    // Graphics_D3D11_RecreateDevice and Graphics_D3D11_Device_Setup both ask this during one mode
    // change and must get the same answer. The three values must therefore not change between the
    // two calls.
    return GraphicsState.ModeChangeRunning && GraphicsState.KeepDeviceOnModeChange && D3D11_IsDeviceCreated();
}

// The set-up of a device-keeping mode change: the depth buffer and the virtual screen (when there was one)
// at the new size. Both are usually bound: each is unbound before it goes and its successor bound after; a
// graph's own depth buffer bound before stays.
int SetupKeptDevice()
{
    SUB_BACK_BUFFER_STATE& sub = D3D11Screen.Sub;
    // Noted before the release below clears the pointer; it then tells the screen set-up whether
    // to make a virtual screen again.
    bool hadSub = sub.Texture != nullptr;
    int slot = -1;
    for (int i = 0; i < D3D11_TARGET_SLOTS && hadSub; i++) {
        if (D3D11State.TargetTextures[i] != sub.Texture) continue;
        Graphics_D3D11_StateCache_SetRenderTarget(nullptr, nullptr, i);
        slot = i;
        break;
    }
    // Remembered so that a depth buffer other than the screen's own can be bound again at the end.
    ID3D11Texture2D* depthTexture = D3D11State.DepthTexture;
    ID3D11DepthStencilView* depthView = D3D11State.DepthView;
    bool depthBound = depthView != nullptr && depthView == D3D11Screen.DepthView;
    // Unbound first, since a bound buffer would be kept alive by the context after its release.
    if (depthBound) Graphics_D3D11_StateCache_SetDepthTarget(nullptr, nullptr);
    Graphics_D3D11_ReleaseSubBackBuffer();
    if (Graphics_D3D11_ScreenObjects_Setup(hadSub) < 0) {
        // The handles' objects go too: the kept device had them, and they would hold it past its end.
        Graphics_D3D11_ReleaseDeviceObjects();
        return -1;
    }
    // If the screen's own buffer was bound, the saved pointers now refer to a released object and
    // must not be used, so the binding made by the screen set-up stands.
    if (!depthBound) Graphics_D3D11_StateCache_SetDepthTarget(depthTexture, depthView);
    // sub is a reference, so these are the members of the newly made virtual screen, bound in the
    // slot the old one had.
    if (slot >= 0) Graphics_D3D11_StateCache_SetRenderTarget(sub.Texture, sub.TargetView, slot);
    return 0;
}

} // namespace

int Graphics_D3D11_SetupDevice()
{
    return Graphics_D3D11_Device_Setup() < 0 ? -1 : 0;
}

// Either refreshes the size-bound objects of a kept device or builds everything: libraries, device
// with main swap chain, draw objects, published capabilities. A failed full build is taken down
// again, so -1 means that no device is left.
int Graphics_D3D11_Device_Setup()
{
    if (DeviceStays()) return SetupKeptDevice();
    // Evaluated left to right and stopped at the first failure, so Graphics_D3D11_Device_Terminate
    // has to cope with each stage of a partial set-up.
    if (D3D11_LoadDLL() < 0 || DXGI_LoadDLL(1) < 0 || Graphics_D3D11_CreateDeviceAndReadCaps() < 0) {
        Graphics_D3D11_Device_Terminate();
        return -1;
    }
    if (Graphics_D3D11_DrawObjects_Setup() < 0) {
        Graphics_D3D11_Device_Terminate();
        return -1;
    }
    GraphicsState.HardwareFlag = 1;
    PublishCaps();
    // Filter shaders and work resources of the old device are gone.
    GraphFilter_ResetTables();
    return 0;
}

// Takes everything down in reverse order of dependence: objects made from the device first, then
// the swap chains, the device, the factory and last the libraries. It also runs after a failed
// set-up, when much of this was not created.
int Graphics_D3D11_Device_Terminate()
{
    D3D11_BACKEND_STATE& b = D3D11Backend;
    SWAP_CHAIN_TARGET& main = b.Targets[0];
    MV1_ReleaseAllVertexBuffers();
    Graphics_D3D11_UnlockDrawTarget();
    // Graph textures would outlive the device at shut-down.
    Graphics_D3D11_ReleaseGraphHandleTextures();
    Graphics_D3D11_DrawObjects_Release();
    // The main chain has to leave full screen while it still exists; ReleaseAllTargets below drops
    // it. The flag is cleared even if there is no chain.
    if (b.ExclusiveFullScreen) {
        b.ExclusiveFullScreen = 0;
        if (main.SwapChain != nullptr) DXGISwapChain_SetFullscreenState(main.SwapChain, 0, nullptr);
    }
    Graphics_D3D11_ScreenObjects_Release();
    Graphics_D3D11_MaxLuminanceTexture_Release();
    // Covers the targets of additional windows too, as their chains come from the same device.
    ReleaseAllTargets();
    D3D11_ReleaseDeviceAndAdapters();
    D3D11State.ViewportRequest = 0;
    // Native objects the application was given belong to the device that goes.
    D3D11Screen.Uniform = UNIFORM_SCREEN_STATE{};
    DXGI_ReleaseFactory();
    // The libraries hold the code behind every interface released above, so they may be unloaded
    // only after the last release.
    D3D11_FreeDLL();
    DXGI_FreeDLL(1);
    // Counted after all releases, so a number above zero points to objects somebody still holds.
    D3D11_LogObjectCount();
    // The cache still describes bindings of the device that has gone. Left in place, they could
    // pass for the state of the next device and suppress needed calls.
    Graphics_D3D11_StateCache_Forget();
    GraphicsState.HardwareFlag = 0;
    return 0;
}

// The finishing step of the set-up: sends the cached state to the device before the first clear,
// which then works on the right target.
int Graphics_D3D11_SetupDeviceInfo()
{
    Graphics_D3D11_StateCache_RefreshAll();
    Graphics_D3D11_ClearDrawTarget(nullptr);
    Window_SetVideoInfo(L"DirectX 11", nullptr, nullptr);
    return 0;
}

// Device_Terminate alone frees graph textures and draw objects; the mask screen and the other
// handles' device objects have to go first, while the device still exists.
void Graphics_D3D11_ReleaseDeviceObjects()
{
    Mask_ReleaseScreen();
    Graphics_D3D11_ReleaseHandleDeviceObjects();
    Graphics_D3D11_Device_Terminate();
}

namespace {

void StoreNewMode(int change, int width, int height, int depth, int rate)
{
    // For a change other than 1 the size, depth and rate passed in are ignored and the stored
    // screen settings stay.
    if (change != 1) {
        // A new device without a new screen size restarts the input devices.
        Input_Terminate();
        Input_Initialize();
        return;
    }
    Graphics_SetMainScreenSize(width, height);
    GraphicsState.ScreenColorBitDepth = depth;
    GraphicsState.ScreenRefreshRate = rate;
}

// A mode change that keeps the device: only what has the screen's size is made again. No device object is
// lost, so neither the lost nor the restored callback runs.
int ResizeKeepingDevice(int change, int width, int height, int depth, int rate)
{
    // Vertices still waiting in the batch were made for the old size and targets, so they are
    // drawn before anything changes.
    Graphics_D3D11_FlushVertexBatch(0);
    StoreNewMode(change, width, height, depth, rate);
    if (System_GetNoGraphicsFlag()) return 0;
    GraphicsState.FullScreenResolutionModeInEffect = GraphicsState.FullScreenResolutionMode;
    // Replaces the parameters with the stored size, because for a change other than 1 the values
    // passed in were not taken over.
    GetMainScreenSize(&width, &height);
    // A failed step has ended the device; the failure shows in the log and in later -1s.
    if (Graphics_D3D11_Device_Setup() < 0) return 0;
    Mask_RestoreScreen();
    // In a window it is enough to resize the buffers. Full screen needs a new chain, because the
    // display mode is picked during its creation.
    if (Window_IsWindowed()) {
        Graphics_D3D11_SwapChainTarget_ResizeBackBuffer(0, width, height);
    } else {
        Graphics_D3D11_SwapChainTarget_Recreate(0);
    }
    Graphics_D3D11_StateCache_RefreshAll();
    // The old clip rectangle was measured on the former size, so it is reset to the whole new
    // screen.
    SetDrawClipRect(0, 0, width, height);
    return 0;
}

// The draw screen bound as render target 0 after a device reset, before the graphs and the application
// restore their pictures into it (the application's own view of the old device is gone, so that one falls
// back to the back screen).
void BindDrawScreenAgain()
{
    GRAPHICS_DRAW_STATE& d = GraphicsDrawState;
    if (d.RenderTargets[0] == DRAW_SCREEN_SIZED) {
        SetDrawTargetScreen(DRAW_SCREEN_BACK);
        return;
    }
    // The draw target may be a graph, a shadow map or a screen. The lookup that does not fit
    // yields null, and for a screen both do.
    GRAPH_HANDLE* graph = Graphics_GetGraphRecord(d.RenderTargets[0], 0);
    SHADOW_MAP_HANDLE* shadowMap = Graphics_GetShadowMapRecord(d.RenderTargets[0], 0);
    Graphics_D3D11_ApplyDrawTarget(d.RenderTargets[0], graph, nullptr, shadowMap, nullptr, nullptr);
}

// The end of a device reset: the draw area, the world matrix and, when the size stayed, the view,
// projection and viewport matrices, then render targets 1 and up with their surfaces.
void PutBackDrawSettings(const GRAPHICS_KEPT_DRAW_STATE& kept, int change)
{
    GRAPHICS_DRAW_STATE& d = GraphicsDrawState;
    Graphics_PutBackDrawState(kept, change == 0);
    // Slot 0 was bound by BindDrawScreenAgain. The limit is the lower of what the device offers
    // and what the slot array holds.
    for (int i = 1; i < D3D11Caps.MaxRenderTargets && i < D3D11_TARGET_SLOTS; i++) {
        // Slots without a living graph are skipped; the handle may have been deleted by the
        // restored callback in the meantime.
        if (Graphics_GetGraphRecord(d.RenderTargets[i], 0) == nullptr) continue;
        Graphics_D3D11_SetShaderRenderTarget(i, d.RenderTargets[i], d.RenderTargetSurfaces[i],
                                             d.RenderTargetMipLevels[i]);
    }
}

} // namespace

// Saves the settings, lets the application release its objects, destroys the device, builds a new
// one and puts everything back in an order where each step finds what it needs. Returns 0 even
// when the new device could not be made.
int Graphics_D3D11_RecreateDevice(int change, int width, int height, int depth, int rate)
{
    D3D11_BACKEND_STATE& b = D3D11Backend;
    if (DeviceStays()) return ResizeKeepingDevice(change, width, height, depth, rate);
    // All three copies must be taken before the release, which wipes the cached state, and before
    // the set-up, which starts from defaults.
    const GRAPHICS_KEPT_DRAW_STATE kept = Graphics_KeepDrawState();
    const D3D11_KEPT_SETTINGS settings = Graphics_D3D11_StateCache_KeepSettings();
    const D3D11_CORE_DRAW_STATE core = D3D11CoreDraw;
    // Called while the old device is still alive, so the application can release what it made from
    // it.
    if (b.DeviceLostCallback != nullptr) b.DeviceLostCallback(b.DeviceLostData);
    if (!System_GetNoGraphicsFlag()) Graphics_D3D11_ReleaseDeviceObjects();
    StoreNewMode(change, width, height, depth, rate);
    if (System_GetNoGraphicsFlag()) return 0;
    GraphicsState.FullScreenResolutionModeInEffect = GraphicsState.FullScreenResolutionMode;
    // Without a new device nothing is restored: the graphs and the application's restored callback
    // would be told of a device that is not there. The failure shows in the log and in later -1s.
    if (Graphics_D3D11_Device_Setup() < 0) return 0;
    // The new device starts from the library's defaults; the settings made before go back onto it,
    // and the graphics core's draw settings, which outlive the device, are mirrored again.
    D3D11CoreDraw = core;
    // Forces the restored values to be sent, as the new device has not received them although they
    // equal the old ones.
    D3D11CoreDraw.SettingsChanged = 1;
    Graphics_D3D11_StateCache_PutBackSettings(settings);
    Graphics_D3D11_StateCache_Restore();
    // The setters send no bright colour or blend parameter that has not changed: the vertex colour of the
    // new device is made from the core's now.
    Graphics_D3D11_UpdateDiffuseColor(0);
    // Gives the surviving handles their device objects again, before the pictures are restored
    // into them further down.
    Graphics_D3D11_RecreateHandleResources();
    Graphics_D3D11_RecreateHandleDeviceObjects();
    Graphics_DeleteDiscardableGraphs();
    Mask_RestoreScreen();
    // Before the restored callback: a model it draws would have no buffers to draw from.
    MV1_RecreateAllVertexBuffers(0);
    // A device reset brings the graphs' pictures back, and the application draws its own into the draw
    // screen; a mode change has dropped or keeps them itself.
    const bool reset = !GraphicsState.ModeChangeRunning;
    // ModeChangeRunning separates a plain device reset from a mode change; just the reset restores
    // pictures and calls the application back.
    if (reset) {
        BindDrawScreenAgain();
        Graphics_RestoreAllResources();
        // The new device knows nothing of the frame's draw area: what the callback draws belongs in it.
        Graphics_PutBackDrawArea(kept);
    }
    // A re-creating mode change has dropped the graphs: there is nothing the application restores.
    if (b.DeviceRestoreCallback != nullptr && reset) b.DeviceRestoreCallback(b.DeviceRestoreData);
    // Runs after the callback, whose own drawing may have changed states, so the device ends up
    // matching the cache.
    Graphics_D3D11_StateCache_RefreshAll();
    ReapplyLighting();
    // Last, because the restored callback may have switched targets or matrices: the state from
    // before the reset wins.
    if (reset) PutBackDrawSettings(kept, change);
    return 0;
}

// The final shut-down, as opposed to Graphics_D3D11_Device_Terminate, which also runs on each
// reset and on failed set-ups.
int Graphics_D3D11_TerminateDevice()
{
    Graphics_D3D11_Device_Terminate();
    // A device reset keeps the unpacked shader archives; only the end frees them.
    Graphics_D3D11_ShaderArchive_ReleaseBase();
    Graphics_D3D11_ShaderArchive_ReleaseDefault();
    Graphics_D3D11_ShaderArchive_ReleaseModel();
    // This buffer, too, outlives a device reset and is freed just here.
    Graphics_D3D11_FreeDesktopCaptureBuffer();
    return 0;
}

// Does nothing: this back-end has no polling for a lost device. CheckDeviceLostBody calls it to
// fill the dispatcher's slot and reports 0.
void Graphics_D3D11_CheckDeviceLost()
{
}

int Graphics_D3D11_IsDeviceCreated()
{
    return D3D11_IsDeviceCreated();
}

int Graphics_D3D11_GetShaderModelLevel()
{
    switch (D3D11DeviceState.FeatureLevel) {
    case D3D_FEATURE_LEVEL_9_1:
    case D3D_FEATURE_LEVEL_9_2:
    case D3D_FEATURE_LEVEL_9_3:
        return 200;
    case D3D_FEATURE_LEVEL_10_0:
    case D3D_FEATURE_LEVEL_10_1:
        return 400;
    case D3D_FEATURE_LEVEL_11_0:
    case D3D_FEATURE_LEVEL_11_1:
        return 500;
    default:
        // A level that is not listed, such as 0, yields 0.
        return 0;
    }
}

void Graphics_D3D11_SetSwapChainFullScreen(int on)
{
    D3D11_BACKEND_STATE& b = D3D11Backend;
    SWAP_CHAIN_TARGET& main = b.Targets[0];
    // Nothing to do without a chain or when the state already matches. on is reduced to 0 or 1
    // first, so a value of 2 still equals a stored 1.
    if (main.SwapChain == nullptr || (on ? 1 : 0) == b.ExclusiveFullScreen) return;
    // The output is named only on the way into full screen; DXGI demands a null output when
    // returning to a window.
    DXGISwapChain_SetFullscreenState(main.SwapChain, on, on ? main.Output : nullptr);
    b.ExclusiveFullScreen = on ? 1 : 0;
}

} // namespace Harvo
