// Present and the virtual screen: the start-up's presents make the virtual
// screen the draw target and keep what was drawn, later frames go on drawing
// into it, every object is released at shut-down, and the screen's depth
// buffer takes the set bit depth and the screen's sampling.
#include "HvDrawTestSupport.h"
#include "HvMemory.h"
#include "HvResource.h"
#include "HvWindow.h"
#include "HvWindowShape.h"
#include "Public/HarvoGraphicsPlatform.h"

#include <cmath>
#include <functional>
#include <vector>

using namespace Harvo;
using HarvoTest::D3D11Device;
using HarvoTest::DrawDevice;
using HarvoTest::PIXEL;
using HarvoTest::ReadDrawTarget;

TEST_F(D3D11Device, StartUpPresentsMakeTheVirtualScreenTheDrawTarget)
{
    ASSERT_NE(D3D11Screen.Sub.Texture, nullptr) << "the start-up presents six times";
    ASSERT_EQ(PresentScreen(), 0);
    EXPECT_EQ(D3D11State.TargetTextures[0], D3D11Screen.Sub.Texture);
    EXPECT_EQ(D3D11State.TargetViews[0], D3D11Screen.Sub.TargetView);
    int width = 0;
    int height = 0;
    GetMainScreenSize(&width, &height);
    EXPECT_EQ(D3D11Screen.Sub.Width, width);
    EXPECT_EQ(D3D11Screen.Sub.Height, height);
    for (int frame = 0; frame < 3; frame++) {
        EXPECT_EQ(ClearDrawTarget(nullptr), 0);
        EXPECT_EQ(PresentScreen(), 0);
    }
    EXPECT_EQ(D3D11State.Draw.ForceResend, 0);
}

// Each flushed batch is one device draw of its frame; the present's own copy,
// if it draws, is the same in every frame and read from an empty one.
TEST_F(D3D11Device, DrawCallsOfTheLastFrameAreCountedAtItsPresent)
{
    ASSERT_EQ(PresentScreen(), 0);
    ASSERT_EQ(PresentScreen(), 0);
    int empty = GetDrawCallCountLastFrame();
    for (int batches : {1, 5, 12}) {
        for (int i = 0; i < batches; i++) {
            ASSERT_EQ(RenderBox(i, 0, i + 4, 4, 0xFFFFFF, TRUE), 0);
            ASSERT_EQ(Graphics_Platform_FlushVertexBatch(0), 0);
        }
        ASSERT_EQ(PresentScreen(), 0);
        EXPECT_EQ(GetDrawCallCountLastFrame(), empty + batches);
    }
    ASSERT_EQ(PresentScreen(), 0);
    EXPECT_EQ(GetDrawCallCountLastFrame(), empty) << "the count starts again with every frame";
}

TEST_F(D3D11Device, PresentWithoutADeviceFails)
{
    Graphics_Platform_TerminateDevice();
    EXPECT_EQ(Graphics_D3D11_Present(), -1);
    EXPECT_EQ(HarvoTest::TotalLiveObjects(), 0);
}

// A multisampled screen: swap chain and virtual screen take the fitted count,
// and the present resolves what was drawn.
TEST_F(D3D11Device, MultisampledScreenIsFittedAndResolvedAtPresent)
{
    Graphics_Platform_TerminateDevice();
    GraphicsState.MultiSampleCount = 4;
    GraphicsState.MultiSampleQuality = 0;
    ASSERT_EQ(Graphics_Platform_SetupDevice(), 0);
    Graphics_Platform_FinishDeviceSetup();
    int fitted = GraphicsState.MultiSampleCount;
    EXPECT_GE(fitted, 1);
    EXPECT_LE(fitted, 4);
    EXPECT_EQ(static_cast<int>(D3D11Backend.Targets[0].Desc.SampleDesc.Count), fitted);
    ASSERT_EQ(RenderBox(10, 10, 200, 200, MakeColorCode(0, 255, 0), 1), 0);
    ASSERT_EQ(PresentScreen(), 0);
    EXPECT_EQ(D3D11Screen.Sub.MultiSampleTexture != nullptr, fitted > 1);
    ASSERT_EQ(RenderBox(10, 10, 200, 200, MakeColorCode(0, 255, 0), 1), 0);
    ASSERT_EQ(PresentScreen(), 0);
    int width = 0;
    std::vector<PIXEL> pixels = HarvoTest::ReadTexture(D3D11Screen.Sub.Texture, &width);
    ASSERT_FALSE(pixels.empty());
    EXPECT_EQ(pixels[100 * width + 100].G, 255);
    EXPECT_EQ(pixels[5 * width + 5].G, 0);
    GraphicsState.MultiSampleCount = 0;
}


// The screen's depth buffer at start-up: the formats of the set bit depth (16 when none was set, which then
// stands as the setting), the screen's size and sampling, and a multisampled view only on a multisampled
// screen.
TEST_F(D3D11Device, TheScreensDepthBufferTakesTheSetDepthAndTheScreensSampling)
{
    const int savedBits = D3D11Screen.DepthBits;
    const struct {
        int Bits, Samples, Kept;
        const D3D11_DEPTH_FORMAT* Format;
    } cases[] = {{0, 0, 16, &D3D11Formats.Depth16},
                 {24, 0, 24, &D3D11Formats.Depth24},
                 {32, 0, 32, &D3D11Formats.Depth32},
                 {0, 4, 16, &D3D11Formats.Depth16}};
    for (const auto& c : cases) {
        Graphics_Platform_TerminateDevice();
        D3D11Screen.DepthBits = c.Bits;
        GraphicsState.MultiSampleCount = c.Samples;
        GraphicsState.MultiSampleQuality = 0;
        ASSERT_EQ(Graphics_Platform_SetupDevice(), 0);
        Graphics_Platform_FinishDeviceSetup();
        const UINT samples = GraphicsState.MultiSampleCount > 1 ? static_cast<UINT>(GraphicsState.MultiSampleCount) : 1;
        if (c.Samples > 1) {
            EXPECT_GT(samples, 1u) << "the device multisamples the screen";
        }
        EXPECT_EQ(D3D11Screen.DepthBits, c.Kept) << c.Bits;
        ASSERT_NE(D3D11Screen.DepthTexture, nullptr) << c.Bits;
        ASSERT_NE(D3D11Screen.DepthView, nullptr) << c.Bits;
        D3D11_TEXTURE2D_DESC desc = {};
        D3D11Screen.DepthTexture->GetDesc(&desc);
        int width = 0, height = 0;
        GetMainScreenSize(&width, &height);
        EXPECT_EQ(desc.Format, c.Format->Texture) << c.Bits;
        EXPECT_EQ(static_cast<int>(desc.Width), width);
        EXPECT_EQ(static_cast<int>(desc.Height), height);
        EXPECT_EQ(D3D11Screen.DepthWidth, width);
        EXPECT_EQ(D3D11Screen.DepthHeight, height);
        EXPECT_EQ(desc.SampleDesc.Count, samples) << c.Bits << ", " << c.Samples << " samples";
        EXPECT_EQ(desc.BindFlags, static_cast<UINT>(D3D11_BIND_DEPTH_STENCIL));
        D3D11_DEPTH_STENCIL_VIEW_DESC view = {};
        D3D11Screen.DepthView->GetDesc(&view);
        EXPECT_EQ(view.Format, c.Format->DepthView) << c.Bits;
        EXPECT_EQ(view.ViewDimension, samples > 1 ? D3D11_DSV_DIMENSION_TEXTURE2DMS : D3D11_DSV_DIMENSION_TEXTURE2D)
            << c.Samples << " samples";
        if (samples == 1) {
            EXPECT_EQ(view.Texture2D.MipSlice, 0u);
        }
    }
    Graphics_Platform_TerminateDevice();
    D3D11Screen.DepthBits = savedBits;
    GraphicsState.MultiSampleCount = 0;
    ASSERT_EQ(Graphics_Platform_SetupDevice(), 0);
    Graphics_Platform_FinishDeviceSetup();
}

TEST_F(D3D11Device, PictureDrawnBeforeTheFirstPresentIsKept)
{
    ASSERT_EQ(RenderBox(10, 10, 200, 200, MakeColorCode(255, 0, 0), 1), 0);
    ASSERT_EQ(PresentScreen(), 0);
    int width = 0;
    std::vector<PIXEL> pixels = ReadDrawTarget(&width);
    EXPECT_EQ(pixels[50 * width + 50].R, 255);
    EXPECT_EQ(pixels[5 * width + 5].R, 0);
    ASSERT_EQ(RenderBox(300, 300, 310, 310, MakeColorCode(0, 0, 255), 1), 0);
    pixels = ReadDrawTarget(&width);
    EXPECT_EQ(pixels[305 * width + 305].B, 255);
    EXPECT_EQ(PresentScreen(), 0);
}


TEST_F(D3D11Device, ResizedBackBufferStaysRenderTargetZero)
{
    SWAP_CHAIN_TARGET& main = D3D11Backend.Targets[0];
    ASSERT_EQ(Graphics_D3D11_StateCache_SetRenderTarget(main.BackBuffer, main.BackBufferRTV, 0), 0);
    ASSERT_EQ(D3D11State.TargetTextures[0], main.BackBuffer);
    ASSERT_EQ(Graphics_D3D11_SwapChainTarget_ResizeBackBuffer(0, 320, 240), 0);
    EXPECT_EQ(main.BackBufferDesc.Width, 320u);
    EXPECT_EQ(D3D11State.TargetTextures[0], main.BackBuffer);
    EXPECT_EQ(D3D11State.TargetViews[0], main.BackBufferRTV);
    EXPECT_EQ(D3D11State.TargetDescs[0].Height, 240u);
    EXPECT_EQ(PresentScreen(), 0);
}

TEST_F(D3D11Device, AnotherOutputWindowGetsItsOwnSwapChainAndNullReturnsToTheMainOne)
{
    HWND other = CreateWindowExW(0, L"STATIC", L"output", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr,
                                 nullptr, nullptr, nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(Graphics_D3D11_SetOutputWindow(reinterpret_cast<HWND>(static_cast<intptr_t>(0x7654321)), 1, 1), -1);
    EXPECT_EQ(D3D11Backend.OutputTarget, 0);
    ASSERT_EQ(Graphics_D3D11_SetOutputWindow(other, 0.5, 0.5), 0);
    EXPECT_EQ(D3D11Backend.TargetCount, 2);
    EXPECT_GT(D3D11Backend.OutputTarget, 0);
    EXPECT_EQ(D3D11Backend.Targets[D3D11Backend.OutputTarget].Desc.OutputWindow, other);
    EXPECT_NE(D3D11Screen.Sub.Texture, nullptr);
    EXPECT_EQ(PresentScreen(), 0);
    ASSERT_EQ(Graphics_D3D11_SetOutputWindow(nullptr, 1, 1), 0);
    EXPECT_EQ(D3D11Backend.OutputTarget, 0);
    EXPECT_EQ(PresentScreen(), 0);
    EXPECT_EQ(Graphics_D3D11_SwapChainTarget_Release(other, -1), 0);
    DestroyWindow(other);
    EXPECT_EQ(Graphics_D3D11_GetBackBufferTexture2D(), D3D11Screen.Sub.Texture);
    EXPECT_EQ(Graphics_D3D11_GetBackBufferRenderTargetView(), D3D11Screen.Sub.TargetView);
    EXPECT_NE(Graphics_D3D11_GetDepthBufferTexture2D(), nullptr);
}

// The public present-target setting gives another window a swap chain of its
// own that presents the screen; null goes back to the main window.
TEST_F(D3D11Device, PresentTargetWindowReceivesThePresents)
{
    if (HarvoTest::TestBackend != HarvoTest::BACKEND_D3D11) GTEST_SKIP() << "the Direct3D 11 swap chains";
    HWND other = CreateWindowExW(0, L"STATIC", L"target", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr,
                                 nullptr, nullptr, nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(SetPresentTargetWindow(reinterpret_cast<HWND>(static_cast<intptr_t>(0x7654321)), 1, 1), -1);
    ASSERT_EQ(SetPresentTargetWindow(other, 1, 1), 0);
    const int index = D3D11Backend.OutputTarget;
    ASSERT_GT(index, 0);
    EXPECT_EQ(D3D11Backend.Targets[index].Desc.OutputWindow, other);
    ASSERT_EQ(RenderBox(0, 0, 640, 480, MakeColorCode(255, 0, 0), 1), 0);
    ASSERT_EQ(PresentScreen(), 0);
    ASSERT_EQ(Graphics_D3D11_PrepareBackBuffer(index), 0);
    int width = 0;
    std::vector<PIXEL> pixels = HarvoTest::ReadTexture(D3D11Backend.Targets[index].BackBuffer, &width);
    ASSERT_FALSE(pixels.empty());
    EXPECT_EQ(pixels[10 * width + 10].R, 255);
    EXPECT_EQ(pixels[10 * width + 10].G, 0);
    ASSERT_EQ(SetPresentTargetWindow(nullptr, 1, 1), 0);
    EXPECT_EQ(D3D11Backend.OutputTarget, 0);
    EXPECT_EQ(PresentScreen(), 0);
    EXPECT_EQ(Graphics_D3D11_SwapChainTarget_Release(other, -1), 0);
    DestroyWindow(other);
}

namespace {

// What the next swap-chain present would show.
std::vector<PIXEL> ReadBackBuffer(int* width)
{
    return HarvoTest::ReadTexture(D3D11Backend.Targets[0].BackBuffer, width);
}

// Makes the virtual screen again after a test changed what it is made from.
void RemakeVirtualScreen()
{
    SWAP_CHAIN_TARGET& main = D3D11Backend.Targets[0];
    ASSERT_EQ(Graphics_D3D11_StateCache_SetRenderTarget(main.BackBuffer, main.BackBufferRTV, 0), 0);
    Graphics_D3D11_ReleaseSubBackBuffer();
    ASSERT_EQ(Graphics_D3D11_SetupSubBackBuffer(), 0);
}

struct USER_IMAGE_CASE {
    int Format;
    uint32_t Pixel;
    int R, G, B;
};

} // namespace

// The application's screen image reaches the window in each of its formats,
// converted where the texture holds another one.
TEST_F(D3D11Device, UserScreenImageIsUploadedAtEveryPresent)
{
    const USER_IMAGE_CASE cases[] = {
        {0, 0xF800, 255, 0, 0},      {1, 0x07C0 | 1, 0, 255, 0}, {2, 0x001F, 0, 0, 255},
        {3, 0xFF00FF00u, 0, 255, 0}, {4, 0x00FF0000, 255, 0, 0},
    };
    int width = 0;
    int height = 0;
    GetMainScreenSize(&width, &height);
    for (const USER_IMAGE_CASE& c : cases) {
        SCOPED_TRACE(c.Format);
        std::vector<uint32_t> image(static_cast<size_t>(width) * height);
        if (c.Format <= 2) {
            uint16_t* half = reinterpret_cast<uint16_t*>(image.data());
            for (int i = 0; i < width * height; i++) half[i] = static_cast<uint16_t>(c.Pixel);
        } else {
            for (uint32_t& p : image) p = c.Pixel;
        }
        GraphicsState.UserScreenBuffer = image.data();
        GraphicsState.UserScreenBufferFormat = c.Format;
        RemakeVirtualScreen();
        EXPECT_EQ(D3D11Screen.Sub.TargetView, nullptr);
        if (c.Format == 1) {
            EXPECT_NE(D3D11Screen.Sub.ConversionBuffer, nullptr);
        }
        if (c.Format == 3) {
            EXPECT_EQ(D3D11Screen.Sub.ConversionBuffer, nullptr);
        }
        ASSERT_EQ(Graphics_D3D11_PrepareBackBuffer(0), 0);
        int backWidth = 0;
        std::vector<PIXEL> pixels = ReadBackBuffer(&backWidth);
        ASSERT_FALSE(pixels.empty());
        const PIXEL& p = pixels[100 * backWidth + 100];
        EXPECT_NEAR(p.R, c.R, 8);
        EXPECT_NEAR(p.G, c.G, 8);
        EXPECT_NEAR(p.B, c.B, 8);
    }
    GraphicsState.UserScreenBuffer = nullptr;
    GraphicsState.UserScreenBufferFormat = 0;
    RemakeVirtualScreen();
    EXPECT_NE(D3D11Screen.Sub.TargetView, nullptr);
}

// A set-up that fails after reserving the conversion buffer keeps it until the next one, which lets it go
// before reserving another: repeated failures hold one buffer, and a later set-up still succeeds.
TEST_F(D3D11Device, ARepeatedlyFailingVirtualScreenHoldsOneConversionBuffer)
{
    SWAP_CHAIN_TARGET& main = D3D11Backend.Targets[0];
    ASSERT_EQ(Graphics_D3D11_StateCache_SetRenderTarget(main.BackBuffer, main.BackBufferRTV, 0), 0);
    int width = 0;
    int height = 0;
    GetMainScreenSize(&width, &height);
    std::vector<uint16_t> image(static_cast<size_t>(width) * height, 0xF800);
    GraphicsState.UserScreenBuffer = image.data();
    GraphicsState.UserScreenBufferFormat = 0;
    // The device's 16-bit colour format, which user format 0 converts into: no texture can be made in none.
    DXGI_FORMAT& role16 = D3D11Formats.Roles[6];
    const DXGI_FORMAT saved = role16;
    role16 = DXGI_FORMAT_UNKNOWN;
    Graphics_D3D11_ReleaseSubBackBuffer();
    const int blocks = Memory_GetAllocCount();
    const int objects = HarvoTest::TotalLiveObjects();
    for (int attempt = 0; attempt < 3; attempt++) {
        EXPECT_EQ(Graphics_D3D11_SetupSubBackBuffer(), -1) << attempt;
        EXPECT_NE(D3D11Screen.Sub.ConversionBuffer, nullptr) << attempt;
        EXPECT_EQ(Memory_GetAllocCount(), blocks + 1) << "attempt " << attempt << " reserved another buffer";
    }
    EXPECT_EQ(HarvoTest::TotalLiveObjects(), objects);
    role16 = saved;
    EXPECT_EQ(Graphics_D3D11_SetupSubBackBuffer(), 0);
    EXPECT_NE(D3D11Screen.Sub.Texture, nullptr);
    GraphicsState.UserScreenBuffer = nullptr;
    RemakeVirtualScreen();
    EXPECT_EQ(Memory_GetAllocCount(), blocks);
    EXPECT_NE(D3D11Screen.Sub.TargetView, nullptr);
}

// The platform's sub-back-buffer step makes one only for a full screen in a resolution mode that scales it;
// a windowed screen or a full screen at the display's own size gets its virtual screen from the present.
TEST_F(D3D11Device, TheSubBackBufferStepMakesOneOnlyForAScaledFullScreen)
{
    struct CASE {
        int WindowMode;
        int FullScreenMode;
        bool Made;
    };
    const int savedWindowMode = WindowState.Settings.WindowMode;
    const int savedMode = GraphicsState.FullScreenResolutionModeInEffect;
    for (const CASE& c : {CASE{1, 0, false}, CASE{1, 1, false}, CASE{1, 2, false}, CASE{0, 0, false},
                          CASE{0, 1, true}, CASE{0, 2, true}}) {
        SWAP_CHAIN_TARGET& main = D3D11Backend.Targets[0];
        ASSERT_EQ(Graphics_D3D11_StateCache_SetRenderTarget(main.BackBuffer, main.BackBufferRTV, 0), 0);
        Graphics_D3D11_ReleaseSubBackBuffer();
        WindowState.Settings.WindowMode = c.WindowMode;
        GraphicsState.FullScreenResolutionModeInEffect = c.FullScreenMode;
        const int result = Graphics_Platform_SetupSubBackBuffer(0);
        WindowState.Settings.WindowMode = savedWindowMode;
        GraphicsState.FullScreenResolutionModeInEffect = savedMode;
        EXPECT_EQ(result, 0) << c.WindowMode << " " << c.FullScreenMode;
        EXPECT_EQ(D3D11Screen.Sub.Texture != nullptr, c.Made) << c.WindowMode << " " << c.FullScreenMode;
    }
    RemakeVirtualScreen();
    EXPECT_NE(D3D11Screen.Sub.TargetView, nullptr);
}

// A valid area is what the present shows, scaled to the window; an empty one
// fails the present.
TEST_F(D3D11Device, ValidAreaIsPresentedAndAnEmptyOneFails)
{
    ASSERT_EQ(RenderBox(0, 0, 50, 50, MakeColorCode(255, 0, 0), 1), 0);
    ASSERT_EQ(RenderBox(50, 0, 100, 50, MakeColorCode(0, 0, 255), 1), 0);
    GraphicsState.PresentSourceRectEnabled = 1;
    GraphicsState.PresentSourceRect = RECT{0, 0, 100, 50};
    ASSERT_EQ(Graphics_D3D11_PrepareBackBuffer(0), 0);
    int width = 0;
    std::vector<PIXEL> pixels = ReadBackBuffer(&width);
    ASSERT_FALSE(pixels.empty());
    int height = static_cast<int>(pixels.size()) / width;
    const PIXEL& left = pixels[(height / 2) * width + width / 4];
    const PIXEL& right = pixels[(height / 2) * width + width * 3 / 4];
    EXPECT_EQ(left.R, 255);
    EXPECT_EQ(right.B, 255);
    GraphicsState.PresentSourceRect = RECT{10, 10, 10, 50};
    EXPECT_EQ(Graphics_D3D11_Present(), -1);
    GraphicsState.PresentSourceRectEnabled = 0;
}

// Black and white columns (white on the odd ones) over the top-left quarter
// shown through the valid area at twice its size: nearest sampling (the 320 x
// 240 emulation, pixel art) repeats each column, smooth sampling mixes
// neighbours by a quarter and three quarters.
TEST_F(D3D11Device, TheScreenStretchFilterDecidesHowTheScaledScreenIsSampled)
{
    if (HarvoTest::TestBackend != HarvoTest::BACKEND_D3D11) GTEST_SKIP() << "the Direct3D 11 present's scaling";
    ASSERT_EQ(RenderBox(0, 0, 320, 240, MakeColorCode(0, 0, 0), 1), 0);
    for (int x = 1; x < 320; x += 2) ASSERT_EQ(RenderBox(x, 0, x + 1, 240, MakeColorCode(255, 255, 255), 1), 0);
    GraphicsState.PresentSourceRectEnabled = 1;
    GraphicsState.PresentSourceRect = RECT{0, 0, 320, 240};
    for (int filter : {0, 1}) {
        ASSERT_EQ(SetFullScreenFilter(filter, 0), 0);
        ASSERT_EQ(Graphics_D3D11_PrepareBackBuffer(0), 0);
        int width = 0;
        std::vector<PIXEL> pixels = ReadBackBuffer(&width);
        ASSERT_EQ(width, 640);
        EXPECT_EQ(HarvoTest::CountStretchedColumnStrays(pixels, width, filter == 1), 0) << "filter " << filter;
    }
    SetFullScreenFilter(0, 0);
    GraphicsState.PresentSourceRectEnabled = 0;
}

// A maximised window that fits the screen shows it centred with its aspect
// kept, the sides in the background colour.
TEST_F(D3D11Device, FittedMaximisedWindowCentresThePicture)
{
    int width = 0;
    int height = 0;
    GetMainScreenSize(&width, &height);
    ASSERT_EQ(RenderBox(0, 0, width, height, MakeColorCode(0, 255, 0), 1), 0);
    WINDOW_STATE& w = WindowState;
    RECT client = w.ClientScreenRect;
    int clientWidth = width * 2;
    int clientHeight = height * 3 / 2;
    w.ClientScreenRect = RECT{0, 0, clientWidth, clientHeight};
    w.MaximizedClientRect = RECT{0, 0, clientWidth + 1, clientHeight + 1};
    w.MaximizedFit = 1;
    SetClearColor(0, 0, 255, 0);
    EXPECT_EQ(Graphics_D3D11_PrepareBackBuffer(0), 0);
    int backWidth = 0;
    std::vector<PIXEL> pixels = ReadBackBuffer(&backWidth);
    w.MaximizedFit = 0;
    w.ClientScreenRect = client;
    ASSERT_EQ(backWidth, clientWidth);
    int scaledWidth = static_cast<int>(width * 1.5);
    int x0 = (clientWidth - scaledWidth) / 2;
    int row = clientHeight / 2;
    EXPECT_EQ(pixels[row * backWidth + x0 / 2].B, 255) << "left margin";
    EXPECT_EQ(pixels[row * backWidth + x0 + 4].G, 255) << "picture";
    EXPECT_EQ(pixels[row * backWidth + x0 + scaledWidth + x0 / 2].B, 255) << "right margin";
    EXPECT_EQ(Graphics_D3D11_Present(), 0);
}

// While the application is inactive and shows its pause image, presents do
// not reach the window unless they draw that image.
TEST_F(D3D11Device, PresentWaitsWhileThePauseImageIsShown)
{
    SWAP_CHAIN_TARGET& main = D3D11Backend.Targets[0];
    const float marker[4] = {1, 0, 1, 1};
    D3D11DeviceContext_ClearRenderTargetView(main.BackBufferRTV, marker);
    int active = WindowState.Active;
    uint32_t dummy = 0;
    WindowState.Active = 0;
    ResourceState.InactiveImage.GraphData = &dummy;
    EXPECT_EQ(Graphics_D3D11_Present(), 0);
    int width = 0;
    std::vector<PIXEL> pixels = ReadBackBuffer(&width);
    EXPECT_EQ(pixels[5 * width + 5].R, 255);
    EXPECT_EQ(pixels[5 * width + 5].B, 255);
    ResourceState.DrawingInactiveImage = 1;
    EXPECT_EQ(Graphics_D3D11_Present(), 0);
    pixels = ReadBackBuffer(&width);
    EXPECT_EQ(pixels[5 * width + 5].R, 0);
    ResourceState.DrawingInactiveImage = 0;
    ResourceState.InactiveImage.GraphData = nullptr;
    WindowState.Active = active;
}

// A layered window gets the back screen's pixels instead of a swap-chain present.
TEST_F(D3D11Device, LayeredWindowIsUpdatedFromTheBackScreen)
{
    HWND window = WindowState.MainWindow;
    LONG_PTR style = GetWindowLongPtrW(window, GWL_EXSTYLE);
    SetWindowLongPtrW(window, GWL_EXSTYLE, style | WS_EX_LAYERED);
    WindowShapeState.LayeredAlpha = 1;
    ASSERT_EQ(RenderBox(0, 0, 20, 100, MakeColorCode(255, 0, 0), 1), 0);
    int result = Graphics_D3D11_Present();
    WindowShapeState.LayeredAlpha = 0;
    SetWindowLongPtrW(window, GWL_EXSTYLE, style);
    ASSERT_EQ(result, 0);
    ASSERT_NE(WindowShapeState.LayeredBits, nullptr);
    // Row 50 lies inside the box below any caption rows the section starts with.
    uint32_t pixel = WindowShapeState.LayeredBits[50 * WindowShapeState.LayeredWidth + 5];
    EXPECT_EQ((pixel >> 16) & 0xFF, 255u);
    EXPECT_EQ(pixel & 0xFF, 0u);
}

// A frame that is not cleared starts from the last one: boxes drawn before
// earlier presents are all still on the back screen, and nothing else is.
TEST_F(DrawDevice, ThePresentKeepsTheBackScreenForTheNextFrame)
{
    struct BOX {
        int X, R, G, B;
    };
    const BOX boxes[] = {{20, 255, 0, 0}, {100, 0, 255, 0}, {180, 0, 0, 255}};
    ASSERT_EQ(ClearDrawTarget(nullptr), 0);
    for (const BOX& box : boxes) {
        ASSERT_EQ(RenderBox(box.X, 20, box.X + 40, 60, MakeColorCode(box.R, box.G, box.B), 1), 0);
        ASSERT_EQ(PresentScreen(), 0);
    }
    ASSERT_EQ(PresentScreen(), 0);
    int width = 0;
    std::vector<PIXEL> pixels = HarvoTest::ReadBackScreen(&width);
    ASSERT_FALSE(pixels.empty());
    for (const BOX& box : boxes) {
        SCOPED_TRACE(box.X);
        const PIXEL& inside = pixels[40 * width + box.X + 20];
        EXPECT_EQ(inside.R, box.R);
        EXPECT_EQ(inside.G, box.G);
        EXPECT_EQ(inside.B, box.B);
        const PIXEL& between = pixels[40 * width + box.X + 60];
        EXPECT_EQ(between.R + between.G + between.B, 0);
    }
    EXPECT_EQ(pixels[5 * width + 5].R + pixels[5 * width + 5].G + pixels[5 * width + 5].B, 0);
}

namespace {

// The main swap chain as the device describes it now, not as it was made.
DXGI_SWAP_CHAIN_DESC LiveMainSwapChainDesc()
{
    DXGI_SWAP_CHAIN_DESC desc = {};
    DXGISwapChain_GetDesc(D3D11Backend.Targets[0].SwapChain, &desc);
    return desc;
}

// Makes the main swap chain again through the plain factory, as on a system without the newer one.
int RecreateThroughThePlainFactory()
{
    IDXGIFactory2* newer = D3D11DeviceState.Factory2;
    D3D11DeviceState.Factory2 = nullptr;
    int result = Graphics_D3D11_SwapChainTarget_Recreate(0);
    D3D11DeviceState.Factory2 = newer;
    return result;
}

struct SWAP_CHAIN_STEP {
    const char* Name;
    std::function<int()> Run;
};

} // namespace

// The main window's swap chain has two buffers that a present discards, so the
// screen is drawn into a virtual screen of its own, which the present copies
// into the back buffer: after every present, back-buffer resize or swap-chain
// re-creation the picture is still there, and the window shows it.
TEST_F(D3D11Device, TheMainSwapChainDiscardsTwoBuffersAndTheScreenIsDrawnApart)
{
    const SWAP_CHAIN_STEP steps[] = {
        {"start", [] { return 0; }},
        {"resize", [] { return Graphics_D3D11_SwapChainTarget_ResizeBackBuffer(0, 320, 240); }},
        {"recreate", [] { return Graphics_D3D11_SwapChainTarget_Recreate(0); }},
        {"plain factory", RecreateThroughThePlainFactory},
    };
    SWAP_CHAIN_TARGET& main = D3D11Backend.Targets[0];
    const SUB_BACK_BUFFER_STATE& sub = D3D11Screen.Sub;
    ASSERT_EQ(ClearDrawTarget(nullptr), 0);
    ASSERT_EQ(RenderBox(20, 20, 60, 60, MakeColorCode(255, 0, 0), 1), 0);
    for (const SWAP_CHAIN_STEP& step : steps) {
        SCOPED_TRACE(step.Name);
        ASSERT_EQ(step.Run(), 0);
        for (int i = 0; i < 3; i++) ASSERT_EQ(PresentScreen(), 0);
        EXPECT_EQ(main.Desc.BufferCount, 2u);
        EXPECT_EQ(main.Desc.SwapEffect, DXGI_SWAP_EFFECT_DISCARD);
        DXGI_SWAP_CHAIN_DESC live = LiveMainSwapChainDesc();
        EXPECT_EQ(live.BufferCount, 2u);
        EXPECT_EQ(live.SwapEffect, DXGI_SWAP_EFFECT_DISCARD);
        ASSERT_NE(sub.Texture, nullptr);
        EXPECT_NE(sub.Texture, main.BackBuffer);
        EXPECT_EQ(D3D11State.TargetTextures[0], sub.Texture);
        int width = 0;
        std::vector<PIXEL> drawn = ReadDrawTarget(&width);
        ASSERT_FALSE(drawn.empty());
        EXPECT_EQ(drawn[40 * width + 40].R, 255);
        EXPECT_EQ(drawn[5 * width + 5].R, 0);
        ASSERT_EQ(Graphics_D3D11_PrepareBackBuffer(0), 0);
        std::vector<PIXEL> shown = ReadBackBuffer(&width);
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown[40 * width + 40].R, 255);
        EXPECT_EQ(shown[5 * width + 5].R, 0);
    }
}

// The front screen's repaint timer goes on while the front screen is drawn, and stops once the window is
// layered (its presents update it themselves).
TEST_F(D3D11Device, TheFrontScreenRepaintStopsForALayeredWindow)
{
    const UINT_PTR repaintTimer = 0x7FFF;
    HWND window = WindowState.MainWindow;
    struct CASE {
        int Layered;
        BOOL TimerLeft;
    };
    for (const CASE& c : {CASE{0, TRUE}, CASE{1, FALSE}}) {
        ASSERT_EQ(SetDrawTargetScreen(-4), 0);
        WindowShapeState.LayeredAlpha = c.Layered;
        Graphics_D3D11_RepaintTimerProc(window, WM_TIMER, repaintTimer, 0);
        WindowShapeState.LayeredAlpha = 0;
        ASSERT_EQ(SetDrawTargetScreen(-2), 0);
        EXPECT_EQ(KillTimer(window, repaintTimer), c.TimerLeft) << "layered " << c.Layered;
    }
}

namespace {

struct CLEAR_FRAME_CASE {
    const char* Name;
    std::function<void()> Draw;
    // The shown picture is one colour, this one (else the drawn screen decides it).
    int Uniform;
    PIXEL Color;
};

bool SamePixels(const std::vector<PIXEL>& a, const std::vector<PIXEL>& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); i++) {
        if (a[i].R != b[i].R || a[i].G != b[i].G || a[i].B != b[i].B || a[i].A != b[i].A) return false;
    }
    return true;
}

void ClearTo(int r, int g, int b)
{
    SetClearColor(r, g, b, 0);
    ASSERT_EQ(ClearDrawTarget(nullptr), 0);
}

} // namespace

// A frame that only cleared the screen shows the clear colour through a clear
// of the back buffer, and a second clear to the same colour is left out; what
// the back buffer and the screen hold is in every case what the copy gives.
TEST_F(D3D11Device, AFrameOfOneClearColourShowsWhatTheCopyWouldShow)
{
    const CLEAR_FRAME_CASE cases[] = {
        {"clear only", [] { ClearTo(40, 80, 120); }, 1, {40, 80, 120, 0}},
        {"the same clear again",
         [] {
             unsigned writes = D3D11DeviceContext_PixelWriteCount();
             ClearTo(40, 80, 120);
             EXPECT_EQ(D3D11DeviceContext_PixelWriteCount(), writes) << "the clear was left out";
         },
         1, {40, 80, 120, 0}},
        {"a box after a left-out clear",
         [] {
             ClearTo(40, 80, 120);
             ASSERT_EQ(RenderBox(10, 10, 50, 50, MakeColorCode(255, 0, 0), 1), 0);
         },
         0, {}},
        {"a clear over the box", [] { ClearTo(40, 80, 120); }, 1, {40, 80, 120, 0}},
        {"another colour", [] { ClearTo(200, 10, 30); }, 1, {200, 10, 30, 0}},
        {"no clear, the last picture kept", [] {}, 1, {200, 10, 30, 0}},
    };
    for (const CLEAR_FRAME_CASE& c : cases) {
        SCOPED_TRACE(c.Name);
        c.Draw();
        ASSERT_EQ(Graphics_D3D11_PrepareBackBuffer(0), 0);
        int width = 0;
        std::vector<PIXEL> shown = HarvoTest::ReadTexture(D3D11Backend.Targets[0].BackBuffer, &width, true);
        std::vector<PIXEL> drawn = HarvoTest::ReadTexture(D3D11Screen.Sub.Texture, &width, true);
        ASSERT_FALSE(shown.empty());
        EXPECT_TRUE(SamePixels(shown, drawn));
        if (c.Uniform) {
            EXPECT_EQ(shown.front().R, c.Color.R);
            EXPECT_EQ(shown.back().G, c.Color.G);
            EXPECT_EQ(shown[shown.size() / 2].B, c.Color.B);
        } else {
            EXPECT_EQ(shown[30 * width + 30].R, 255);
            EXPECT_EQ(shown[5 * width + 5].B, 120);
        }
        ASSERT_EQ(PresentScreen(), 0);
    }
    SetClearColor(0, 0, 0, 0);
}

// Once the application holds the device's context its own draws can change the
// screen unseen: clears are made and the present copies again.
TEST_F(D3D11Device, AScreenTheApplicationCanDrawIntoIsCopiedAtEveryPresent)
{
    ClearTo(40, 80, 120);
    ASSERT_EQ(PresentScreen(), 0);
    ID3D11DeviceContext* context = GetD3D11DeviceContext();
    ASSERT_NE(context, nullptr);
    const float own[4] = {0, 1, 0, 1};
    context->ClearRenderTargetView(D3D11Screen.Sub.TargetView, own);
    ClearTo(40, 80, 120);
    int width = 0;
    std::vector<PIXEL> drawn = ReadDrawTarget(&width);
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn[5 * width + 5].G, 80) << "the library's clear was made";
    ClearTo(40, 80, 120);
    context->ClearRenderTargetView(D3D11Screen.Sub.TargetView, own);
    ASSERT_EQ(Graphics_D3D11_PrepareBackBuffer(0), 0);
    std::vector<PIXEL> shown = ReadBackBuffer(&width);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown[5 * width + 5].G, 255) << "the application's clear is shown";
    EXPECT_EQ(shown[5 * width + 5].R, 0);
    SetClearColor(0, 0, 0, 0);
}
