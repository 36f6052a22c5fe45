// The Direct3D 9 device end to end: which object and device each setting and
// refusal leads to, the cleared and presented frame, a body missing on the
// started device, and the shut-down.
#include "HvD3D9TestSupport.h"
#include "HvTestEntries.h"
#include "HvWinAPI.h"
#include "HvWinAPIWrap.h"
#include "HvDirectDraw.h"
#include "HvTestGraphs.h"
#include "HvWindow.h"
#include "HvShapeWalk.h"

#include <cwchar>
#include <map>
#include <vector>

using namespace Harvo;
using namespace HarvoTest;

namespace {

struct DEVICE_CASE {
    const char* Name;
    int Plain;
    int RefuseCreate9Ex, RefuseDeviceEx, RefuseMixed, RefuseDevice;
    int Api;
    int Ex;
    int HardwareVertexProcessing;
};

// Wine's adapter offers shader model 2 or better, so the first attempt is mixed vertex processing.
const DEVICE_CASE DeviceCases[] = {
    {"9Ex", 0, 0, 0, 0, 0, GRAPHICS_PLATFORM_D3D9, 1, 1},
    {"plain 9", 1, 0, 0, 0, 0, GRAPHICS_PLATFORM_D3D9, 0, 1},
    {"no Direct3DCreate9Ex", 0, 1, 0, 0, 0, GRAPHICS_PLATFORM_D3D9, 0, 1},
    {"Ex device refused: plain object", 0, 0, 1, 0, 0, GRAPHICS_PLATFORM_D3D9, 0, 1},
    {"mixed refused: software", 0, 0, 0, 1, 0, GRAPHICS_PLATFORM_D3D9, 1, 0},
    {"every device refused: software path", 0, 0, 0, 0, 1, GRAPHICS_PLATFORM_SOFTWARE, 0, 0},
};

} // namespace

TEST(D3D9DeviceChoice, EachSettingAndRefusalEndsOnItsDevice)
{
    for (const DEVICE_CASE& c : DeviceCases) {
        SCOPED_TRACE(c.Name);
        StartOnD3D9(c.Plain);
        D3D9DeviceState.RefuseCreate9Ex = c.RefuseCreate9Ex;
        D3D9DeviceState.RefuseDeviceEx = c.RefuseDeviceEx;
        D3D9DeviceState.RefuseMixedVertexProcessing = c.RefuseMixed;
        D3D9DeviceState.RefuseDevice = c.RefuseDevice;
        ASSERT_EQ(StartLibrary(), 0);
        EXPECT_EQ(GraphicsPlatform.Api, c.Api);
        EXPECT_EQ(Direct3D9_IsEx(), c.Ex);
        EXPECT_EQ(Direct3DDevice9_IsCreated(), c.Api == GRAPHICS_PLATFORM_D3D9 ? 1 : 0);
        if (c.Api == GRAPHICS_PLATFORM_D3D9) {
            EXPECT_EQ(D3D9Backend.HardwareVertexProcessing, c.HardwareVertexProcessing);
            EXPECT_EQ(GraphicsState.HardwareFlag, 1);
        }
        EXPECT_EQ(EndLibrary(), 0);
        EXPECT_EQ(Direct3DDevice9_IsCreated(), 0);
        EXPECT_EQ(Direct3D9_IsCreated(), 0);
        EXPECT_EQ(Direct3D9_IsEx(), 0);
        RestoreD3D11Choice();
    }
}

// A device refused at the requested mode is tried at 32 bits, then at 800 x 600, then at 1024 x 768;
// refused at all of them, the software renderer draws.
TEST(D3D9DeviceChoice, ARefusedDeviceIsTriedAgainAtLargerScreens)
{
    struct CASE {
        int RefuseNarrowerThan;
        int Api;
        int Width, Height;
    };
    const CASE cases[] = {
        {0, GRAPHICS_PLATFORM_D3D9, 640, 480},
        {641, GRAPHICS_PLATFORM_D3D9, 800, 600},
        {801, GRAPHICS_PLATFORM_D3D9, 1024, 768},
        {1025, GRAPHICS_PLATFORM_SOFTWARE, 0, 0},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.RefuseNarrowerThan);
        SetScreenMode(640, 480, 32, 60);
        StartOnD3D9(0);
        D3D9DeviceState.RefuseNarrowerThan = c.RefuseNarrowerThan;
        ASSERT_EQ(StartLibrary(), 0);
        EXPECT_EQ(GraphicsPlatform.Api, c.Api);
        if (c.Api == GRAPHICS_PLATFORM_D3D9) {
            int width = 0, height = 0;
            GetMainScreenSize(&width, &height);
            EXPECT_EQ(width, c.Width);
            EXPECT_EQ(height, c.Height);
            EXPECT_EQ(GraphicsState.ScreenColorBitDepth, 32);
            D3DSURFACE_DESC desc = {};
            Direct3DSurface9_GetDesc(D3D9Backend.BackBuffer, &desc);
            EXPECT_EQ(static_cast<int>(desc.Width), c.Width);
        }
        EXPECT_EQ(EndLibrary(), 0);
        RestoreD3D11Choice();
    }
    SetScreenMode(640, 480, 32, 60);
}

namespace {

// What the display's device context reports as its depth and refresh rate (0 passes the real value on).
int FakeDisplayBits = 0, FakeDisplayRate = 0;
decltype(WinAPI.GetDeviceCaps) RealGetDeviceCaps = nullptr;

int WINAPI FakeGetDeviceCaps(HDC dc, int index)
{
    if (index == BITSPIXEL && FakeDisplayBits != 0) return FakeDisplayBits;
    if (index == PLANES && FakeDisplayBits != 0) return 1;
    if (index == VREFRESH && FakeDisplayRate != 0) return FakeDisplayRate;
    return RealGetDeviceCaps(dc, index);
}

} // namespace

// Exclusive full screen (window mode off, resolution mode 1: the display's own mode): the back buffer takes
// the size, format and refresh rate of the display mode chosen, whatever the screen's depth and refresh rate
// settings say, and the log names that rate; a chosen mode of 24 bits stops the device, and the library
// starts again afterwards.
TEST(D3D9FullScreen, TheChosenDisplayModeMakesTheBackBuffer)
{
    const int savedRequest = GraphicsState.FullScreenResolutionMode, savedInEffect = GraphicsState.FullScreenResolutionModeInEffect;
    auto start = [](int bits, int rate) {
        StartOnD3D9(0);
        WindowState.Settings.WindowMode = 0;
        EXPECT_EQ(SelectFullScreenMode(1), 0);
        EXPECT_EQ(SetScreenMode(800, 600, 16, 0), 0);
        WinAPI_EnsureLoaded();
        FakeDisplayBits = bits;
        FakeDisplayRate = rate;
        ScopedEntry<decltype(WinAPI.GetDeviceCaps)> caps(WinAPI.GetDeviceCaps, FakeGetDeviceCaps);
        RealGetDeviceCaps = caps.Real;
        return CaptureLog([] { StartLibrary(); });
    };
    const RECT BEFORE = {1, 2, 3, 4};
    // The mark goes when the test does: later conversions of display positions in this program start from it.
    ScopedEntry<RECT> displayRect(GraphicsState.FullScreenDisplayRect, BEFORE);
    std::wstring log = start(0, 60);
    ASSERT_EQ(GraphicsPlatform.Api, GRAPHICS_PLATFORM_D3D9);
    // Display positions convert through the monitor of the adapter in use.
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof(monitor);
    ASSERT_TRUE(GetMonitorInfo_Wrap(Direct3D9_GetAdapterMonitor(0), &monitor));
    const RECT& display = GraphicsState.FullScreenDisplayRect;
    EXPECT_EQ(display.left, monitor.rcMonitor.left);
    EXPECT_EQ(display.top, monitor.rcMonitor.top);
    EXPECT_EQ(display.right, monitor.rcMonitor.right);
    EXPECT_EQ(display.bottom, monitor.rcMonitor.bottom);
    EXPECT_NE(display.right, BEFORE.right);
    const DISPLAY_MODE chosen = GraphicsState.FullScreenDisplayMode;
    EXPECT_EQ(chosen.ColorBitDepth, 32);
    EXPECT_EQ(chosen.RefreshRate, 60);
    D3DPRESENT_PARAMETERS p = {};
    ASSERT_NE(D3D9DeviceState.SwapChain, nullptr);
    ASSERT_EQ(D3D9DeviceState.SwapChain->GetPresentParameters(&p), S_OK);
    EXPECT_FALSE(p.Windowed);
    EXPECT_EQ(static_cast<int>(p.BackBufferWidth), chosen.Width);
    EXPECT_EQ(static_cast<int>(p.BackBufferHeight), chosen.Height);
    EXPECT_EQ(p.BackBufferFormat, D3DFMT_X8R8G8B8);
    EXPECT_EQ(p.FullScreen_RefreshRateInHz, 60u);
    wchar_t line[128];
    std::swprintf(line, 128, L"画面解像度を %d x %d  リフレッシュレートを %dHz に変更します", chosen.Width,
                  chosen.Height, chosen.RefreshRate);
    EXPECT_NE(log.find(line), std::wstring::npos) << "no line for the chosen mode's rate";
    EXPECT_EQ(EndLibrary(), 0);

    log = start(24, 60);
    EXPECT_NE(log.find(L"非対応のバックバッファービット深度が指定されました"), std::wstring::npos);
    EXPECT_NE(GraphicsPlatform.Api, GRAPHICS_PLATFORM_D3D9);
    EndLibrary();
    WindowState.Settings.WindowMode = 1;
    GraphicsState.FullScreenResolutionMode = savedRequest;
    GraphicsState.FullScreenResolutionModeInEffect = savedInEffect;
    SetScreenMode(640, 480, 32, 60);
    // A start after the refused one finds the displays anew.
    StartOnD3D9(0);
    EXPECT_EQ(StartLibrary(), 0);
    EXPECT_EQ(GraphicsPlatform.Api, GRAPHICS_PLATFORM_D3D9);
    EXPECT_EQ(EndLibrary(), 0);
    RestoreD3D11Choice();
}

// The log names each choice as the device made it.
TEST(D3D9DeviceChoice, TheDevicesFormatsAreReportedByName)
{
    StartOnD3D9(0);
    const std::wstring log = CaptureLog([] { ASSERT_EQ(StartLibrary(), 0); });
    const wchar_t* const lines[] = {L"画面のフォーマットは D3DFMT_X8R8G8B8 です",
                                    L"16bit Zバッファフォーマットは D3DFMT_D16 です",
                                    L"32bit カラーフォーマットは D3DFMT_X8R8G8B8 です",
                                    L"アルファ付き 32bit カラーフォーマットは D3DFMT_A8R8G8B8 です",
                                    L"ＤＸＴ１テクスチャフォーマットはD3DFMT_DXT1 です",
                                    L"最大テクスチャサイズ　幅:",
                                    L"ピクセルシェーダーバージョンコード：",
                                    L"Driver:"};
    for (size_t i = 0; i < sizeof(lines) / sizeof(lines[0]); i++) {
        EXPECT_NE(log.find(lines[i]), std::wstring::npos) << "line " << i;
    }
    EXPECT_EQ(EndLibrary(), 0);
    RestoreD3D11Choice();
}

// Start-up times the two ways of reading the back buffer and says which it takes; a multisampled back
// buffer is never locked. The adapter's texts are kept in the graphics core, in the narrow code.
TEST(D3D9DeviceChoice, TheBackBufferReadIsTimedAndTheAdapterTextsKept)
{
    StartOnD3D9(0);
    // Every device measures the display's period afresh (a mark no measurement leaves), and a window
    // records no full-screen display.
    const uint64_t UNTOUCHED = 12345;
    DirectDrawState.RefreshPeriod = UNTOUCHED;
    const RECT BEFORE = {1, 2, 3, 4};
    ScopedEntry<RECT> displayRect(GraphicsState.FullScreenDisplayRect, BEFORE);
    std::wstring log = CaptureLog([] { ASSERT_EQ(StartLibrary(), 0); });
    EXPECT_NE(DirectDrawState.RefreshPeriod, UNTOUCHED);
    EXPECT_EQ(GraphicsState.FullScreenDisplayRect.right, BEFORE.right);
    const bool timed = log.find(L"バックバッファロック転送の時間:") != std::wstring::npos;
    EXPECT_NE(timed, log.find(L"バックバッファはロックできません") != std::wstring::npos);
    const wchar_t* decision = D3D9Backend.UseBackBufferLock ? L"バックバッファロックを使用します"
                                                           : L"バックバッファロックを使用しません";
    if (timed) {
        EXPECT_NE(log.find(decision), std::wstring::npos);
    } else {
        EXPECT_EQ(D3D9Backend.UseBackBufferLock, 0);
    }
    D3DADAPTER_IDENTIFIER9 id = {};
    ASSERT_EQ(Direct3D9_GetAdapterIdentifier(0, 0, &id), S_OK);
    ASSERT_NE(id.Description[0], 0);
    // Wine's texts are ASCII, the same bytes in every narrow code.
    EXPECT_STREQ(GraphicsState.Caps.AdapterDescription, id.Description);
    EXPECT_STREQ(GraphicsState.Caps.AdapterDriverName, id.Driver);
    EXPECT_EQ(EndLibrary(), 0);
    SetSceneMultiSampling(4, 0);
    log = CaptureLog([] { ASSERT_EQ(StartLibrary(), 0); });
    if (GraphicsState.MultiSampleCount != 0) {
        EXPECT_NE(log.find(L"フルシーンアンチエイリアスを使用する場合はバックバッファはロックできません"),
                  std::wstring::npos);
        EXPECT_EQ(log.find(L"バックバッファロック転送の時間:"), std::wstring::npos);
        EXPECT_EQ(D3D9Backend.UseBackBufferLock, 0);
    }
    EXPECT_EQ(EndLibrary(), 0);
    SetSceneMultiSampling(0, 0);
    RestoreD3D11Choice();
}

// Drawn into the back buffer itself (as when no sub back buffer could be made), the screen read by
// locking the back buffer shows what was drawn, as it does through a copy.
TEST_F(D3D9Device, BothWaysOfReadingTheBackBufferGiveWhatWasDrawn)
{
    IDirect3DSurface9* screen = D3D9State.Targets[0];
    IDirect3DSurface9* sub = D3D9Backend.SubBackBuffer;
    D3D9Backend.SubBackBuffer = nullptr;
    ASSERT_EQ(Graphics_D3D9_StateCache_SetRenderTarget(0, D3D9Backend.BackBuffer), 0);
    RenderBox(10, 10, 30, 20, MakeColorCode(200, 40, 10), 1);
    RenderBox(30, 10, 50, 20, MakeColorCode(5, 90, 250), 1);
    const int saved = D3D9Backend.UseBackBufferLock;
    for (int lock = 0; lock < 2; lock++) {
        D3D9Backend.UseBackBufferLock = lock;
        const RECT area = {20, 12, 40, 14};
        BASEIMAGE view = {};
        ASSERT_EQ(Graphics_LockScreenPixels(&area, &view, -1, 0, 0, 1, 0), 0);
        ASSERT_EQ(view.Width, 20);
        EXPECT_EQ(BaseImage_GetPixelARGB8(&view, 5, 1) & 0xFFFFFFu, 0xC8280Au) << "locked " << lock;
        EXPECT_EQ(BaseImage_GetPixelARGB8(&view, 15, 0) & 0xFFFFFFu, 0x055AFAu) << "locked " << lock;
        Graphics_UnlockScreenPixels();
        EXPECT_EQ(static_cast<unsigned>(GetScreenPixel(45, 15)) & 0xFFFFFFu, 0x055AFAu) << "locked " << lock;
    }
    D3D9Backend.UseBackBufferLock = saved;
    D3D9Backend.SubBackBuffer = sub;
    ASSERT_EQ(Graphics_D3D9_StateCache_SetRenderTarget(0, screen), 0);
}

// With shaders the device holds the colour lookup volume: each colour at full brightness, sampled here
// at a few texels by points drawn from it.
TEST_F(D3D9Device, TheColourLookupVolumeHoldsEachColourAtFullBrightness)
{
    IDirect3DVolumeTexture9* volume = D3D9Backend.MaxLuminanceVolumeTexture;
    ASSERT_NE(volume, nullptr);
    D3DVOLUME_DESC desc = {};
    ASSERT_EQ(volume->GetLevelDesc(0, &desc), S_OK);
    EXPECT_EQ(desc.Width, 128u);
    EXPECT_EQ(desc.Depth, 128u);
    EXPECT_EQ(desc.Format, D3DFMT_X8R8G8B8);
    const int points[][3] = {{0, 0, 0}, {7, 7, 7}, {100, 50, 25}, {50, 0, 0}, {10, 50, 120}, {127, 127, 127}};
    struct POINT_VERTEX {
        float X, Y, Z, Rhw;
        float U, V, W;
    };
    std::vector<POINT_VERTEX> vertices;
    for (int i = 0; i < 6; i++) {
        const int* p = points[i];
        vertices.push_back(POINT_VERTEX{static_cast<float>(10 + 2 * i), 10.0f, 0.0f, 1.0f, (p[0] + 0.5f) / 128.0f,
                                        (p[1] + 0.5f) / 128.0f, (p[2] + 0.5f) / 128.0f});
    }
    Graphics_Platform_FlushVertexBatch(0);
    IDirect3DDevice9* device = Direct3DDevice9_GetDevice();
    Graphics_D3D9_EnsureSceneBegun();
    device->SetVertexShader(nullptr);
    device->SetPixelShader(nullptr);
    device->SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX1 | D3DFVF_TEXCOORDSIZE3(0));
    device->SetTexture(0, volume);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    device->SetRenderState(D3DRS_ZENABLE, FALSE);
    device->DrawPrimitiveUP(D3DPT_POINTLIST, 6, vertices.data(), sizeof(POINT_VERTEX));
    Graphics_D3D9_EnsureSceneEnded();
    ASSERT_EQ(Graphics_D3D9_StateCache_RefreshAll(), 0);
    int width = 0;
    std::vector<PIXEL> pixels = ReadD3D9DrawTarget(&width);
    ASSERT_FALSE(pixels.empty());
    for (int i = 0; i < 6; i++) {
        const int* p = points[i];
        uint8_t r = 255, g = 255, b = 255;
        if (p[0] >= 8 || p[1] >= 8 || p[2] >= 8) Graphics_MaxLuminanceColor(2 * p[0], 2 * p[1], 2 * p[2], &r, &g, &b);
        EXPECT_TRUE(Near(At(pixels, width, 10 + 2 * i, 10), r, g, b, 0)) << p[0] << ", " << p[1] << ", " << p[2];
    }
}

TEST(D3D9DeviceChoice, SettingsAfterStartAreRefused)
{
    StartOnD3D9(0);
    ASSERT_EQ(StartLibrary(), 0);
    EXPECT_EQ(SetUseDirect3D9Ex(FALSE), -1);
    EXPECT_EQ(SetUseDirect3D11(TRUE), -1);
    EXPECT_EQ(Direct3D9_IsEx(), 1);
    EXPECT_EQ(EndLibrary(), 0);
    RestoreD3D11Choice();
}

// The multisample fitting never leaves a type the adapter refuses, nor a quality beyond its levels.
TEST_F(D3D9Device, MultiSampleFittingKeepsWhatTheAdapterTakes)
{
    for (int requested : {0, 1, 2, 4, 8, 16}) {
        D3DMULTISAMPLE_TYPE type = static_cast<D3DMULTISAMPLE_TYPE>(requested);
        DWORD quality = 1000;
        EXPECT_EQ(Direct3D9_FitMultiSampleTypeAndQuality(D3DFMT_X8R8G8B8, &type, &quality, 0), 0);
        EXPECT_LE(type, requested);
        if (type == D3DMULTISAMPLE_NONE) {
            EXPECT_EQ(quality, 0u);
            continue;
        }
        DWORD levels = 0;
        EXPECT_EQ(Direct3D9_CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, TRUE, type, &levels), S_OK);
        EXPECT_LT(quality, levels);
    }
    // Wine offers 4 samples; asked with the fail flag for a refused count, the type stays and the quality is 0.
    D3DMULTISAMPLE_TYPE refused = D3DMULTISAMPLE_3_SAMPLES;
    DWORD quality = 5;
    DWORD levels = 0;
    if (Direct3D9_CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, TRUE, refused, &levels) != S_OK) {
        EXPECT_EQ(Direct3D9_FitMultiSampleTypeAndQuality(D3DFMT_X8R8G8B8, &refused, &quality, 1), -1);
        EXPECT_EQ(refused, D3DMULTISAMPLE_3_SAMPLES);
        EXPECT_EQ(quality, 0u);
    }
}

// The multisample quality of the graphs made now: one sample has quality 0, a negative count is refused, and
// without the device (the adapter alone is there) there is no answer.
TEST_F(D3D9Device, MultiSampleQualityNeedsTheDevice)
{
    EXPECT_EQ(Graphics_Platform_GetMultiSampleQuality(1), 0);
    EXPECT_EQ(Graphics_Platform_GetMultiSampleQuality(-1), -1);
    IDirect3DDevice9* device = D3D9DeviceState.Device;
    D3D9DeviceState.Device = nullptr;
    const int without = Graphics_Platform_GetMultiSampleQuality(1);
    D3D9DeviceState.Device = device;
    EXPECT_EQ(without, -1);
}

TEST_F(D3D9Device, CapsAndFormatsAsTheAdapterReportsThem)
{
    EXPECT_EQ(D3D9Backend.DisplayFormat, D3DFMT_X8R8G8B8);
    EXPECT_EQ(GraphicsState.ScreenColorBitDepth, 32);
    EXPECT_GE(GraphicsState.Caps.MaxTextureSize, 2048);
    // Each depth takes a format the device has; 32 bits fall to 24 where there is no D32.
    EXPECT_NE(D3D9Backend.DepthFormats[2], D3DFMT_UNKNOWN);
    EXPECT_NE(D3D9Backend.DepthFormats[1], D3DFMT_UNKNOWN);
    EXPECT_EQ(D3D9Backend.DepthFormats[0], D3DFMT_D16);
    EXPECT_NE(D3D9Backend.ZBuffer, nullptr);
    // The built-in shaders run, and with them the library's filter and model shader paths.
    EXPECT_EQ(D3D9Backend.UseProgrammableShaders, 1);
    EXPECT_EQ(GraphicsState.Caps.ShadersAvailable, 1);
}

// The cleared frame reaches the device's back buffer through the sub back buffer.
TEST_F(D3D9Device, ClearedFrameIsPresentedThroughTheSubBackBuffer)
{
    SetClearColor(30, 60, 90, 0);
    ASSERT_EQ(ClearDrawTarget(nullptr), 0);
    int width = 0;
    std::vector<PIXEL> drawn = ReadD3D9DrawTarget(&width);
    ASSERT_FALSE(drawn.empty());
    EXPECT_TRUE(Near(At(drawn, width, 0, 0), 30, 60, 90, 0));
    EXPECT_TRUE(Near(drawn.back(), 30, 60, 90, 0));
    ASSERT_EQ(PresentScreen(), 0);
    ASSERT_NE(D3D9Backend.SubBackBuffer, nullptr);
    EXPECT_EQ(D3D9State.Targets[0], D3D9Backend.SubBackBuffer);
    // A second clear shows only after the next present.
    SetClearColor(200, 10, 20, 0);
    ClearDrawTarget(nullptr);
    std::vector<PIXEL> back = ReadD3D9Surface(D3D9Backend.BackBuffer, &width);
    ASSERT_FALSE(back.empty());
    EXPECT_FALSE(Near(At(back, width, 320, 240), 200, 10, 20, 0));
    ASSERT_EQ(PresentScreen(), 0);
    back = ReadD3D9Surface(D3D9Backend.BackBuffer, &width);
    EXPECT_TRUE(Near(At(back, width, 320, 240), 200, 10, 20, 0));
    EXPECT_TRUE(Near(At(back, width, 639, 479), 200, 10, 20, 0));
    SetClearColor(0, 0, 0, 0);
}

// A new device at a new mode takes the size through the core's setter, so the size the core draws and
// projects with follows too, there and back.
TEST_F(D3D9Device, ANewModeSetsTheWholeScreenSize)
{
    int width = 0, height = 0;
    GetMainScreenSize(&width, &height);
    const int sizes[][2] = {{width - 32, height - 16}, {width, height}};
    for (const auto& size : sizes) {
        ASSERT_EQ(Graphics_Platform_RecreateDevice(1, size[0], size[1], 32, 0), 0);
        ASSERT_EQ(Direct3DDevice9_IsCreated(), 1);
        EXPECT_EQ(GraphicsState.ScreenWidth, size[0]);
        EXPECT_EQ(GraphicsState.ScreenHeight, size[1]);
        EXPECT_EQ(GraphicsState.ScreenWidthOrDefault, size[0]);
        EXPECT_EQ(GraphicsState.ScreenHeightOrDefault, size[1]);
    }
}

// A slot emptied on the started device fails and says so in the log the first time; a slot the back-end
// leaves neutral answers 0 without a word.
TEST_F(D3D9Device, AMissingBodyFailsAndIsLoggedOnce)
{
    const GRAPHICS_BACKEND_BODIES saved = GraphicsD3D9Bodies;
    GraphicsD3D9Bodies.SetFogColor = nullptr;
    int first = 0, second = 0;
    const std::wstring once = CaptureLog([&] { first = Graphics_Platform_SetFogColor(0xFF102030); });
    const std::wstring again = CaptureLog([&] { second = Graphics_Platform_SetFogColor(0xFF102030); });
    GraphicsD3D9Bodies = saved;
    EXPECT_EQ(first, -1);
    EXPECT_EQ(second, -1);
    EXPECT_NE(once.find(L"Direct3D 9"), std::wstring::npos) << std::string(once.begin(), once.end());
    EXPECT_NE(once.find(L" SetFogColor "), std::wstring::npos);
    EXPECT_TRUE(again.empty());
    ASSERT_EQ(GraphicsD3D9Bodies.SetPresentVSync, nullptr);
    int neutral = -1;
    EXPECT_TRUE(CaptureLog([&] { neutral = Graphics_Platform_SetPresentVSync(1); }).empty());
    EXPECT_EQ(neutral, 0);
    EXPECT_EQ(Graphics_Platform_SetFogColor(0xFF102030), 0) << "the body is back";
}

// Formats the device refuses send each role along its row: DXT to the alpha formats, 32-bit colour to
// the 16-bit one, the drawable two-channel format to four channels; a colour role that must exist fails.
TEST_F(D3D9Device, MissingFormatsFallBackAlongTheirRows)
{
    struct CASE {
        const char* What;
        std::vector<D3DFORMAT> Refused;
        int Role;
        int Expected;  // a role whose format is expected, or -1 for the format below
        D3DFORMAT Format;
    };
    const CASE cases[] = {
        {"DXT1 missing: the alpha-test format", {D3DFMT_DXT1}, 12, 10, D3DFMT_UNKNOWN},
        {"DXT5 missing: the alpha format", {D3DFMT_DXT5}, 16, 9, D3DFMT_UNKNOWN},
        {"32-bit colour missing: the 16-bit one", {D3DFMT_X8R8G8B8}, 7, 6, D3DFMT_UNKNOWN},
        {"two 8-bit channels to draw into without A8L8", {D3DFMT_A8L8}, 45, -1, D3DFMT_A8R8G8B8},
        {"two 8-bit channels", {}, 31, -1, D3DFMT_A8R8G8B8},
        {"the two further block kinds", {}, 17, 9, D3DFMT_UNKNOWN},
        {"the two further block kinds", {}, 18, 9, D3DFMT_UNKNOWN},
        {"palette colour at screen depth", {}, 1, 7, D3DFMT_UNKNOWN},
        {"palette alpha at screen depth", {}, 3, 9, D3DFMT_UNKNOWN},
        {"palette alpha test at screen depth", {}, 5, 11, D3DFMT_UNKNOWN},
        {"drawable colour at screen depth", {}, D3D9_ROLE_DRAWABLE_SCREEN, 36, D3DFMT_UNKNOWN},
        {"alpha-test colour at screen depth", {}, D3D9_ROLE_ALPHA_TEST_SCREEN, 11, D3DFMT_UNKNOWN},
        {"no 16-bit float: the next candidate", {D3DFMT_R16F}, 29, -1, D3DFMT_G16R16F},
    };
    for (const CASE& c : cases) {
        for (size_t i = 0; i < c.Refused.size(); i++) D3D9DeviceState.RefuseFormats[i] = c.Refused[i];
        EXPECT_TRUE(Graphics_D3D9_ChooseTextureFormats()) << c.What;
        const D3DFORMAT expected = c.Expected >= 0 ? Graphics_D3D9_FormatOfRole(c.Expected) : c.Format;
        EXPECT_NE(expected, D3DFMT_UNKNOWN) << c.What;
        EXPECT_EQ(Graphics_D3D9_FormatOfRole(c.Role), expected) << c.What;
        for (D3DFORMAT& format : D3D9DeviceState.RefuseFormats) format = D3DFMT_UNKNOWN;
    }
    D3D9DeviceState.RefuseFormats[0] = D3DFMT_R5G6B5;
    D3D9DeviceState.RefuseFormats[1] = D3DFMT_X1R5G5B5;
    std::wstring log;
    log = CaptureLog([] { EXPECT_FALSE(Graphics_D3D9_ChooseTextureFormats()); });
    EXPECT_NE(log.find(L"使用できる 16bit カラーフォーマットが見つかりませんでした\n"), std::wstring::npos);
    for (D3DFORMAT& format : D3D9DeviceState.RefuseFormats) format = D3DFMT_UNKNOWN;
    EXPECT_TRUE(Graphics_D3D9_ChooseTextureFormats());
}

// The copies at screen depth follow the screen's colour depth: the sampled ones take the 16-bit formats only
// at 16 bits, the drawable and alpha-test ones the 32-bit formats only at 32 bits (an 8-bit screen draws at 16).
TEST_F(D3D9Device, ScreenDepthCopiesFollowTheColourDepth)
{
    struct CASE {
        int Depth;
        int Plain, Alpha, AlphaTest, Drawable, DrawableAlphaTest;
    };
    const CASE cases[] = {
        {16, 6, 8, 10, 35, 10},
        {32, 7, 9, 11, 36, 11},
        {8, 7, 9, 11, 35, 10},
    };
    const int saved = GraphicsState.ScreenColorBitDepth;
    for (const CASE& c : cases) {
        GraphicsState.ScreenColorBitDepth = c.Depth;
        ASSERT_TRUE(Graphics_D3D9_ChooseTextureFormats()) << c.Depth;
        // The 16-bit and 32-bit choices differ, so that a copy of the wrong one shows.
        ASSERT_NE(Graphics_D3D9_FormatOfRole(6), Graphics_D3D9_FormatOfRole(7));
        ASSERT_NE(Graphics_D3D9_FormatOfRole(35), Graphics_D3D9_FormatOfRole(36));
        ASSERT_NE(Graphics_D3D9_FormatOfRole(10), Graphics_D3D9_FormatOfRole(11));
        EXPECT_EQ(Graphics_D3D9_FormatOfRole(0), Graphics_D3D9_FormatOfRole(c.Plain)) << c.Depth;
        EXPECT_EQ(Graphics_D3D9_FormatOfRole(2), Graphics_D3D9_FormatOfRole(c.Alpha)) << c.Depth;
        EXPECT_EQ(Graphics_D3D9_FormatOfRole(4), Graphics_D3D9_FormatOfRole(c.AlphaTest)) << c.Depth;
        EXPECT_EQ(Graphics_D3D9_FormatOfRole(D3D9_ROLE_DRAWABLE_SCREEN), Graphics_D3D9_FormatOfRole(c.Drawable))
            << c.Depth;
        EXPECT_EQ(Graphics_D3D9_FormatOfRole(D3D9_ROLE_ALPHA_TEST_SCREEN),
                  Graphics_D3D9_FormatOfRole(c.DrawableAlphaTest))
            << c.Depth;
    }
    GraphicsState.ScreenColorBitDepth = saved;
    EXPECT_TRUE(Graphics_D3D9_ChooseTextureFormats());
}

// A render-target graph of two 8-bit channels is made, and drawing into it lands in its first channel.
TEST_F(D3D9Device, GraphsOfTwoEightBitChannelsAreMade)
{
    SetRenderTargetChannelCount(2);
    SetGraphChannelBitDepth(8);
    const int graph = MakeRenderTarget(16, 16);
    SetRenderTargetChannelCount(0);
    SetGraphChannelBitDepth(0);
    ASSERT_GT(graph, 0);
    ASSERT_EQ(SetDrawTargetScreen(graph), 0);
    RenderBox(0, 0, 16, 16, MakeColorCode(120, 40, 200), 1);
    ASSERT_EQ(SetDrawTargetScreen(-2), 0);
    int pitch = 0;
    void* pixels = nullptr;
    const COLOR_FORMAT_DESC* format = nullptr;
    ASSERT_EQ(LockGraphPixels(graph, &pitch, &pixels, &format, 0), 0);
    const unsigned char* p = static_cast<const unsigned char*>(pixels) + 8 * pitch + 8 * format->PixelByte;
    const int first = format->PixelByte == 2 ? p[0] : p[2];
    UnlockGraphPixels(graph);
    EXPECT_EQ(first, 120);
}

// An ambient colour set before start-up, with no device to take it, reaches the first device.
TEST(D3D9DeviceChoice, AnAmbientColourSetBeforeStartReachesTheFirstDevice)
{
    ASSERT_EQ(SetAmbientLightColor(FLOAT_COLOR{0.5f, 0.25f, 1.0f, 1.0f}), 0);
    StartOnD3D9(0);
    ASSERT_EQ(StartLibrary(), 0);
    DWORD ambient = 0;
    Direct3DDevice9_GetDevice()->GetRenderState(D3DRS_AMBIENT, &ambient);
    EXPECT_EQ(ambient & 0xFFFFFF, 0x7F3FFFu) << std::hex << ambient;
    SetAmbientLightColor(FLOAT_COLOR{0.0f, 0.0f, 0.0f, 0.0f});
    EXPECT_EQ(EndLibrary(), 0);
    RestoreD3D11Choice();
}

// The span offsets of filled circles are measured afresh at every start-up, from half a pixel, so that a value
// an earlier device left behind shifts no row; the measuring circle's square is then covered in the background
// colour. The second start-up begins on the background colour the first one set, which must not read as lit. Only Direct3D 9 carries span offsets: the other back-ends fill
// whole pixels from the same rows.
TEST(D3D9CircleOffsets, EachStartUpMeasuresFromHalfAPixelAndCoversItsSquare)
{
    const int cx = 60, cy = 40, radius = 12;
    std::map<int, std::pair<int, int>> rows;
    ShapeWalk_FilledCircle(cx, cy, radius, 0, 0, [&](int y, int x1, int x2) { rows.emplace(y, std::make_pair(x1, x2)); });
    SetClearColor(0, 0, 0, 0);
    for (int plain : {0, 1}) {
        SCOPED_TRACE(plain ? "plain" : "9Ex");
        StartOnD3D9(plain);
        ASSERT_EQ(StartLibrary(), 0);
        SetClearColor(20, 40, 60, 0);
        // What a device that placed its span ends a pixel off would have left.
        D3D9Backend.CircleLeftOffset = 0.6f;
        D3D9Backend.CircleRightOffset = -1.6f;
        ASSERT_EQ(Graphics_D3D9_FinishDeviceSetup(), 0);
        EXPECT_EQ(D3D9Backend.CircleLeftOffset, -0.5f);
        EXPECT_EQ(D3D9Backend.CircleRightOffset, -0.5f);
        ASSERT_EQ(RenderCircle(cx, cy, radius, MakeColorCode(250, 200, 10), 1, 1), 0);
        int width = 0;
        const std::vector<PIXEL> pixels = ReadD3D9DrawTarget(&width);
        ASSERT_GE(width, 100);
        int wrong = 0;
        for (int y = 0; y < 80; y++) {
            for (int x = 0; x < 100; x++) {
                auto row = rows.find(y);
                const bool inside = row != rows.end() && x >= row->second.first && x <= row->second.second;
                const bool square = x >= 5 && x < 28 && y >= 5 && y < 28;
                const unsigned rest = plain ? 0x14283Cu : 0u;
                const unsigned expected = inside ? 0xFAC80Au : square ? 0x14283Cu : rest;
                if (!Is(At(pixels, width, x, y), expected)) wrong++;
            }
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(EndLibrary(), 0);
        RestoreD3D11Choice();
    }
    SetClearColor(0, 0, 0, 0);
}

namespace {

WNDPROC PaintCountedProc = nullptr;
int PaintsSeen = 0;

LRESULT CALLBACK CountPaints(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT) PaintsSeen++;
    return CallWindowProcW(PaintCountedProc, window, message, wParam, lParam);
}

} // namespace

// Presents leave the window as it is: a run of frames brings no paint of the window per present, each of
// which would present the frame again.
TEST_F(D3D9Device, PresentsBringNoPaintOfTheWindow)
{
    HWND window = WindowState.MainWindow;
    ASSERT_NE(window, nullptr);
    DispatchWindowMessages();
    PaintCountedProc =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(CountPaints)));
    PaintsSeen = 0;
    for (int frame = 0; frame < 20; frame++) {
        ClearDrawTarget(nullptr);
        ASSERT_EQ(PresentScreen(), 0);
        DispatchWindowMessages();
    }
    SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(PaintCountedProc));
    // A few may come from other windows uncovering this one; one a present would make 20.
    EXPECT_LT(PaintsSeen, 10);
}
