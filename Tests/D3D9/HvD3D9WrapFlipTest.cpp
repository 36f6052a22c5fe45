// The Direct3D 9 full-screen copy of the sub back buffer into the scale
// rectangle: a quad over the sub back buffer's texture, sampled by the nearest
// texel or bilinearly as the screen-stretch filter says, after which the
// back-end draws into its own target again; the display area of a windowed
// flip, cut to the screen; the rectangles of a windowed present, stretched,
// centred in a maximised window or sized for another window.
#include "HvD3D9TestSupport.h"

#include "HvGraphicsD3D9.h"
#include "HvGraphicsPlatform.h"
#include "HvTestGraphs.h"
#include "HvToolbar.h"
#include "HvWindow.h"

#include <cstring>
#include <vector>

using namespace Harvo;
using HarvoTest::D3D9Device;
using HarvoTest::PIXEL;

namespace {

// Black and white columns over the top-left quarter shown in the whole back buffer, twice their size.
TEST_F(D3D9Device, TheFullScreenCopySamplesAsTheScreenStretchFilterSays)
{
    const GRAPHICS_D3D9_STATE& b = D3D9Backend;
    if (b.SubBackBufferTexture == nullptr) GTEST_SKIP() << "the sub back buffer is a plain surface here";
    ASSERT_EQ(SetDrawTargetScreen(-2), 0);
    ASSERT_EQ(RenderBox(0, 0, 320, 240, MakeColorCode(0, 0, 0), 1), 0);
    for (int x = 1; x < 320; x += 2) ASSERT_EQ(RenderBox(x, 0, x + 1, 240, MakeColorCode(255, 255, 255), 1), 0);
    Graphics_Platform_FlushVertexBatch(0);
    // Mode 2 keeps the scale rectangle as given: the whole 640 x 480 back buffer.
    int savedMode = GraphicsState.FullScreenResolutionModeInEffect;
    RECT savedScale = GraphicsState.FullScreenScaleRect;
    GraphicsState.FullScreenResolutionModeInEffect = 2;
    GraphicsState.FullScreenScaleRect = RECT{0, 0, 640, 480};
    const RECT source = {0, 0, 320, 240};
    for (int filter : {0, 1}) {
        ASSERT_EQ(SetFullScreenFilter(filter, 0), 0);
        ASSERT_EQ(Direct3DDevice9_CopySubBackBuffer(&source), 0);
        int width = 0;
        std::vector<PIXEL> pixels = HarvoTest::ReadD3D9Surface(b.BackBuffer, &width);
        ASSERT_EQ(width, 640);
        EXPECT_EQ(HarvoTest::CountStretchedColumnStrays(pixels, width, filter == 1), 0) << "filter " << filter;
    }
    GraphicsState.FullScreenResolutionModeInEffect = savedMode;
    GraphicsState.FullScreenScaleRect = savedScale;
    SetFullScreenFilter(0, 0);
    // The back-end draws into the sub back buffer again.
    EXPECT_EQ(D3D9State.Targets[0], b.SubBackBuffer);
    ASSERT_EQ(RenderBox(400, 300, 410, 310, MakeColorCode(0, 200, 0), 1), 0);
    int width = 0;
    std::vector<PIXEL> drawn = HarvoTest::ReadD3D9DrawTarget(&width);
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn[static_cast<size_t>(305) * width + 405].G, 200);
}

// With a multisampled screen the sub back buffer is a plain surface: the copy clears the back buffer
// around the scale rectangle and stretches into it. The clear goes through the state cache, so a graph
// bound as render target 1 is not cleared with it, and the device's viewport, scissor rectangle and
// targets are what the cache holds afterwards.
TEST(D3D9FullScreenCopy, TheMultisampledCopyLeavesTheDeviceAsTheCacheSays)
{
    HarvoTest::StartOnD3D9(0);
    SetSceneMultiSampling(4, 0);
    ASSERT_EQ(StartLibrary(), 0);
    const GRAPHICS_D3D9_STATE& b = D3D9Backend;
    ASSERT_EQ(Graphics_D3D9_CreateSubBackBuffer(), 0);
    if (b.SubBackBuffer == nullptr || b.SubBackBufferTexture != nullptr || GraphicsState.MultiSampleCount == 0 ||
        GraphicsState.Caps.RenderTargetCount < 2) {
        EndLibrary();
        SetSceneMultiSampling(0, 0);
        HarvoTest::RestoreD3D11Choice();
        GTEST_SKIP() << "the device draws no multisampled screen with two targets";
    }
    const int graph = HarvoTest::MakeRenderTarget(64, 64);
    ASSERT_GT(graph, 0);
    ASSERT_EQ(FillGraph(graph, 0, 200, 0, 255), 0);
    ASSERT_EQ(BindShaderRenderTarget(1, graph, 0, 0), 0);
    ASSERT_EQ(SetDrawClipRect(10, 20, 200, 100), 0);
    SetClearColor(0, 0, 255, 255);
    // Mode 2 keeps the scale rectangle as given: a multisampled surface is copied at its size.
    int savedMode = GraphicsState.FullScreenResolutionModeInEffect;
    RECT savedScale = GraphicsState.FullScreenScaleRect;
    GraphicsState.FullScreenResolutionModeInEffect = 2;
    const RECT source = {0, 0, b.SubWidth, b.SubHeight};
    GraphicsState.FullScreenScaleRect = source;
    EXPECT_EQ(Direct3DDevice9_CopySubBackBuffer(&source), 0);
    GraphicsState.FullScreenResolutionModeInEffect = savedMode;
    GraphicsState.FullScreenScaleRect = savedScale;
    IDirect3DDevice9* device = Direct3DDevice9_GetDevice();
    D3DVIEWPORT9 viewport = {};
    device->GetViewport(&viewport);
    EXPECT_EQ(std::memcmp(&viewport, &D3D9State.Viewport, sizeof(viewport)), 0)
        << viewport.X << ", " << viewport.Y << " " << viewport.Width << " x " << viewport.Height;
    RECT scissor = {};
    device->GetScissorRect(&scissor);
    EXPECT_TRUE(EqualRect(&scissor, &D3D9State.Scissor));
    for (DWORD i = 0; i < 2; i++) {
        IDirect3DSurface9* bound = nullptr;
        device->GetRenderTarget(i, &bound);
        EXPECT_EQ(bound, D3D9State.Targets[i]) << "target " << i;
        if (bound != nullptr) bound->Release();
    }
    ASSERT_EQ(BindShaderRenderTarget(1, -1, 0, 0), 0);
    int width = 0;
    std::vector<PIXEL> pixels = HarvoTest::ReadD3D9Graph(graph, &width);
    ASSERT_EQ(width, 64);
    EXPECT_TRUE(HarvoTest::Is(HarvoTest::At(pixels, width, 32, 32), 0xFF00C800u)) << "target 1 is not cleared";
    SetClearColor(0, 0, 0, 0);
    EXPECT_EQ(EndLibrary(), 0);
    SetSceneMultiSampling(0, 0);
    HarvoTest::RestoreD3D11Choice();
}

// The display-area cases below on the started library; false when it has no windowed sub back buffer.
bool ShowDisplayAreas()
{
    const GRAPHICS_D3D9_STATE& b = D3D9Backend;
    // A windowed screen is drawn through the sub back buffer that the first present makes.
    if (!Window_IsWindowed() || Graphics_D3D9_CreateSubBackBuffer() < 0 || b.SubBackBuffer == nullptr) return false;
    EXPECT_EQ(SetDrawTargetScreen(-2), 0);
    EXPECT_EQ(RenderBox(0, 0, 640, 480, MakeColorCode(0, 0, 0), 1), 0);
    for (int x = 1; x < 640; x += 2) RenderBox(x, 0, x + 1, 480, MakeColorCode(255, 255, 255), 1);
    Graphics_Platform_FlushVertexBatch(0);
    enum SHOWN { ONE_TO_ONE, TWICE, UNTOUCHED };
    struct AREA_CASE {
        const char* Name;
        int Enabled;
        RECT Area;
        int Result;
        SHOWN Shown;
    } const cases[] = {
        {"no display area", 0, {}, 0, ONE_TO_ONE},
        {"the top-left quarter", 1, {0, 0, 320, 240}, 0, TWICE},
        // Cut to the bottom-right quarter; uncut it would reach past the sub back buffer.
        {"past the screen's corner", 1, {320, 240, 960, 720}, 0, TWICE},
        {"off the screen", 1, {700, 500, 800, 600}, -1, UNTOUCHED},
    };
    const D3DCOLOR MARK = D3DCOLOR_XRGB(0, 255, 0);
    GRAPHICS_SYSTEM_STATE& g = GraphicsState;
    const int savedMinimised = WindowState.Minimised, savedVSyncOff = g.VSyncOff;
    WindowState.Minimised = 1;
    g.VSyncOff = 1;
    for (const AREA_CASE& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Direct3DDevice9_ColorFill(b.BackBuffer, nullptr, MARK), S_OK);
        g.PresentSourceRectEnabled = c.Enabled;
        g.PresentSourceRect = c.Area;
        EXPECT_EQ(Direct3DDevice9_ScreenFlip(), c.Result);
        int width = 0;
        std::vector<PIXEL> shown = HarvoTest::ReadD3D9Surface(b.BackBuffer, &width);
        EXPECT_EQ(width, 640);
        if (width != 640) break;
        if (c.Shown == TWICE) {
            EXPECT_EQ(HarvoTest::CountStretchedColumnStrays(shown, width, true), 0);
            continue;
        }
        int strays = 0;
        for (int y : {2, 240, 479}) {
            for (int x = 0; x < 640; x++) {
                const PIXEL& p = HarvoTest::At(shown, width, x, y);
                bool ok = c.Shown == UNTOUCHED ? HarvoTest::Is(p, 0x00FF00u)
                                               : HarvoTest::Is(p, x % 2 == 1 ? 0xFFFFFFu : 0x000000u);
                strays += ok ? 0 : 1;
            }
        }
        EXPECT_EQ(strays, 0);
    }
    g.PresentSourceRectEnabled = 0;
    WindowState.Minimised = savedMinimised;
    g.VSyncOff = savedVSyncOff;
    return true;
}

// A windowed flip copies the display area, cut to the screen, over the whole back buffer; without one the
// screen 1:1; an area wholly off the screen fails the flip and leaves the back buffer alone. The screen
// holds black and white columns (white on the odd ones), the same on every row; a minimised window keeps
// the copy in the back buffer, as it presents nothing. The flip is Direct3D 9's own: the other back-ends
// present through code of their own.
TEST(D3D9WindowedFlip, TheDisplayAreaIsCutToTheScreen)
{
    for (int plain : {0, 1}) {
        SCOPED_TRACE(plain ? "Direct3D 9" : "Direct3D 9Ex");
        HarvoTest::StartOnD3D9(plain);
        ASSERT_EQ(StartLibrary(), 0);
        EXPECT_EQ(GraphicsPlatform.Api, GRAPHICS_PLATFORM_D3D9);
        SetClearColor(0, 0, 0, 0);
        bool shown = ShowDisplayAreas();
        EXPECT_EQ(EndLibrary(), 0);
        HarvoTest::RestoreD3D11Choice();
        if (!shown) GTEST_SKIP() << "the window has no sub back buffer here";
    }
}

} // namespace

// A 16-bit screen buffer of the application on a 32-bit desktop: the library draws into it in its own format
// and stays inside it, on both kinds of device.
TEST(D3D9UserScreen, SixteenBitBuffersAreDrawnInTheirOwnFormat)
{
    const int W = 64, H = 48;
    const uint16_t UNTOUCHED = 0x1234;
    int savedWidth = 0, savedHeight = 0;
    GetMainScreenSize(&savedWidth, &savedHeight);
    const int savedDepth = GetScreenBitDepth();
    for (int plain : {0, 1}) {
        SCOPED_TRACE(plain);
        // The second half stands for whatever the heap holds past the buffer.
        std::vector<uint16_t> pixels(static_cast<size_t>(W) * H * 2, UNTOUCHED);
        HarvoTest::StartOnD3D9(plain);
        ASSERT_EQ(SetScreenMode(W, H, 32, 60), 0);
        ASSERT_EQ(SetUserScreenBuffer(pixels.data(), 0), 0);
        ASSERT_EQ(StartLibrary(), 0);
        EXPECT_EQ(GraphicsPlatform.Api, GRAPHICS_PLATFORM_D3D9);
        EXPECT_EQ(GetScreenBitDepth(), 16);
        ASSERT_EQ(SetDrawTargetScreen(-2), 0);
        ASSERT_EQ(SetBlendState(0, 255), 0);
        ASSERT_EQ(SetDrawBrightColor(255, 255, 255), 0);
        // The colour code of red on a 16-bit screen.
        ASSERT_EQ(RenderBox(0, 0, W, H, 0xF800, 1), 0);
        EXPECT_EQ(pixels[0], 0xF800) << "red in R5G6B5";
        EXPECT_EQ(pixels[static_cast<size_t>(W) * H - 1], 0xF800) << "the last pixel";
        EXPECT_EQ(PresentScreen(), 0);
        // The present shows the buffer: a texture of its own kind, copied to the back buffer.
        const GRAPHICS_D3D9_STATE& b = D3D9Backend;
        EXPECT_EQ(b.SubFormat, D3DFMT_R5G6B5);
        int width = 0;
        std::vector<PIXEL> shown = HarvoTest::ReadD3D9Surface(b.BackBuffer, &width);
        ASSERT_GE(width, W);
        EXPECT_TRUE(HarvoTest::Near(HarvoTest::At(shown, width, 0, 0), 255, 0, 0));
        EXPECT_TRUE(HarvoTest::Near(HarvoTest::At(shown, width, W - 1, H - 1), 255, 0, 0));
        size_t outside = 0;
        for (size_t i = static_cast<size_t>(W) * H; i < pixels.size(); i++) outside += pixels[i] != UNTOUCHED;
        EXPECT_EQ(outside, 0u) << "nothing is written past the buffer";
        EXPECT_EQ(EndLibrary(), 0);
        ASSERT_EQ(SetUserScreenBuffer(nullptr, 3), 0);
        HarvoTest::RestoreD3D11Choice();
    }
    SetScreenMode(savedWidth, savedHeight, savedDepth, 60);
}

// A device refused at the buffer's size is not tried at other screen sizes: the library's screen stays the
// buffer's size and depth, whichever renderer takes it.
TEST(D3D9UserScreen, RefusedDevicesKeepTheBuffersSizeAndDepth)
{
    const int W = 64, H = 48;
    const uint16_t UNTOUCHED = 0x1234;
    int savedWidth = 0, savedHeight = 0;
    GetMainScreenSize(&savedWidth, &savedHeight);
    const int savedDepth = GetScreenBitDepth();
    std::vector<uint16_t> pixels(static_cast<size_t>(W) * H * 2, UNTOUCHED);
    HarvoTest::StartOnD3D9(0);
    D3D9DeviceState.RefuseNarrowerThan = W + 1;
    ASSERT_EQ(SetScreenMode(W, H, 32, 60), 0);
    ASSERT_EQ(SetUserScreenBuffer(pixels.data(), 0), 0);
    if (StartLibrary() == 0) {
        int width = 0, height = 0;
        GetMainScreenSize(&width, &height);
        EXPECT_EQ(width, W);
        EXPECT_EQ(height, H);
        EXPECT_EQ(GetScreenBitDepth(), 16);
        ASSERT_EQ(SetDrawTargetScreen(-2), 0);
        ASSERT_EQ(SetBlendState(0, 255), 0);
        ASSERT_EQ(RenderBox(0, 0, 1000, 1000, 0xF800, 1), 0);
        PresentScreen();
        EXPECT_EQ(EndLibrary(), 0);
    }
    size_t outside = 0;
    for (size_t i = static_cast<size_t>(W) * H; i < pixels.size(); i++) outside += pixels[i] != UNTOUCHED;
    EXPECT_EQ(outside, 0u) << "nothing is written past the buffer";
    ASSERT_EQ(SetUserScreenBuffer(nullptr, 3), 0);
    HarvoTest::RestoreD3D11Choice();
    SetScreenMode(savedWidth, savedHeight, savedDepth, 60);
}

namespace {

struct WINDOWED_RECT_CASE {
    const char* Name;
    double StoredX, StoredY;
    int Maximized;
    RECT MaximizedClient;
    int NoStretch;
    int Target;
    double ScaleX, ScaleY;
    RECT Destination;
};

} // namespace

// The 640 x 480 screen's windowed present: the source is always the whole screen; the destination follows
// the stored ratios, the fit to a maximised client area (centred, edges within a pixel snapped onto it), or,
// for another window, the stored ratios times that window's scale whatever the main window's fit.
TEST_F(D3D9Device, WindowedPresentRectanglesFollowTheWindow)
{
    int width = 0, height = 0;
    GetMainScreenSize(&width, &height);
    ASSERT_EQ(width, 640);
    ASSERT_EQ(height, 480);
    if (!Window_IsWindowed() || Window_GetToolbarHeight() != 0) GTEST_SKIP() << "a plain window is needed";
    const WINDOWED_RECT_CASE cases[] = {
        {"stored ratios", 1.5, 1.25, 0, {}, 0, 0, 1, 1, {0, 0, 960, 600}},
        {"fit, edges snapped", 1, 1, 1, {0, 0, 1281, 961}, 0, 0, 1, 1, {0, 0, 1281, 961}},
        // min(1400 / 640, 960 / 480) = 2: 1280 x 960 centred at x 60; the bottom snaps onto 961.
        {"fit, centred", 1, 1, 1, {0, 0, 1401, 961}, 0, 0, 1, 1, {60, 0, 1340, 961}},
        {"maximised without stretching", 1.5, 1.5, 1, {0, 0, 1401, 961}, 1, 0, 1, 1, {0, 0, 960, 720}},
        {"another window", 2, 2, 0, {}, 0, 1, 0.5, 0.25, {0, 0, 640, 240}},
        {"another window beside a fitted one", 1, 1, 1, {0, 0, 1401, 961}, 0, 1, 1, 1, {0, 0, 640, 480}},
    };
    WINDOW_STATE& w = WindowState;
    const WINDOW_SETTINGS savedSettings = w.Settings;
    const int savedMaximized = w.MaximizedFit;
    const RECT savedClient = w.MaximizedClientRect;
    const GRAPHICS_PRESENT_STATE savedPresent = GraphicsPresentState;
    for (const WINDOWED_RECT_CASE& c : cases) {
        w.Settings.StretchRateX = c.StoredX;
        w.Settings.StretchRateY = c.StoredY;
        w.Settings.ResizeNoStretch = c.NoStretch;
        w.Settings.ClientSizeSet = 0;
        w.MaximizedFit = c.Maximized;
        w.MaximizedClientRect = c.MaximizedClient;
        GraphicsPresentState.TargetWindow = c.Target ? w.MainWindow : nullptr;
        GraphicsPresentState.ScaleX = c.ScaleX;
        GraphicsPresentState.ScaleY = c.ScaleY;
        RECT source = {}, destination = {};
        Direct3DDevice9_WindowedPresentRects(&source, &destination);
        EXPECT_EQ(std::vector<LONG>({source.left, source.top, source.right, source.bottom}),
                  std::vector<LONG>({0, 0, 640, 480}))
            << c.Name;
        const RECT& d = c.Destination;
        EXPECT_EQ(std::vector<LONG>({destination.left, destination.top, destination.right, destination.bottom}),
                  std::vector<LONG>({d.left, d.top, d.right, d.bottom}))
            << c.Name;
    }
    w.Settings = savedSettings;
    w.MaximizedFit = savedMaximized;
    w.MaximizedClientRect = savedClient;
    GraphicsPresentState = savedPresent;
}
