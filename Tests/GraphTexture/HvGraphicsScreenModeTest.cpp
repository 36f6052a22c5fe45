// Screen-mode changes in window mode on a real device: the re-creating change
// (everything made again, soft images deleted, the default font's settings kept), the
// device-keeping change (graphs and their pixels kept, the back buffer
// resized), sizes no display shows, bad arguments, and the lost and restored
// callbacks.
#include "HvGraphTexels.h"

#include "Harvo.h"
#include "HvGraphicsD3D11.h"
#include "HvGraphicsD3D11State.h"
#include "HvGraphicsPlatform.h"
#include "HvTestEntries.h"
#include "HvTestGraphs.h"
#include "HvWindow.h"
#include "Windows/HvMaskD3D11.h"

using namespace Harvo;

namespace HarvoTest {

namespace {

int LostCalls = 0, RestoredCalls = 0;
uint64_t LostValue = 0, RestoredValue = 0;

class ScreenMode : public DrawDevice {
protected:
    void SetUp() override
    {
        DrawDevice::SetUp();
        Depth = GetScreenBitDepth();
        Rate = GraphicsState.ScreenRefreshRate;
        LostCalls = RestoredCalls = 0;
        SetGraphicsLostCallback(
            [](uint64_t value) {
                LostCalls++;
                LostValue = value;
            },
            11);
        SetGraphicsRestoredCallback(
            [](uint64_t value) {
                RestoredCalls++;
                RestoredValue = value;
            },
            22);
    }

    void TearDown() override
    {
        SetGraphicsLostCallback(nullptr, 0);
        SetGraphicsRestoredCallback(nullptr, 0);
        SetGraphicsResetOnModeChange(1);
        SetScreenMode(640, 480, Depth, Rate);
        DrawDevice::TearDown();
    }

    // The back screen with a line of text in the default font, as read back.
    std::vector<PIXEL> TextPixels()
    {
        EXPECT_EQ(SetDrawTargetScreen(-2), 0);
        ClearDrawTarget(nullptr);
        RenderString(4, 4, "Harvo 123", MakeColorCode(255, 255, 255), 0);
        int width = 0;
        std::vector<PIXEL> all = ReadDrawTarget(&width);
        std::vector<PIXEL> corner;
        for (int y = 0; y < 48 && width > 0; y++) {
            for (int x = 0; x < 160; x++) corner.push_back(all[static_cast<size_t>(y) * width + x]);
        }
        return corner;
    }

    int Depth = 32, Rate = 0;
};

bool SamePixels(const std::vector<PIXEL>& a, const std::vector<PIXEL>& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); i++) {
        if (a[i].R != b[i].R || a[i].G != b[i].G || a[i].B != b[i].B) return false;
    }
    return true;
}

bool AnyLit(const std::vector<PIXEL>& pixels)
{
    for (const PIXEL& p : pixels) {
        if (p.R > 128) return true;
    }
    return false;
}

TEST_F(ScreenMode, TheRecreatingChangeStartsAgainWithTheDefaultFontsSettings)
{
    ASSERT_EQ(ChangeDefaultFontSize(22), 0);
    std::vector<PIXEL> text = TextPixels();
    ASSERT_TRUE(AnyLit(text));
    int graph = MakePatternGraph(16, 16);
    ASSERT_GE(graph, 0);
    int picture = CreateSoftImage(4, 4);
    ASSERT_NE(picture, -1);
    ASSERT_EQ(SetScreenMode(800, 600, Depth, Rate), 0);
    EXPECT_EQ(GetDrawTargetScreen(), -4);
    EXPECT_EQ(Graphics_GetGraphRecord(graph, 0), nullptr);
    EXPECT_EQ(QuerySoftImagePitch(picture), -1) << "soft images go with the graphics resources";
    EXPECT_EQ(D3D11Backend.Targets[0].BackBufferDesc.Width, 800u);
    EXPECT_EQ(D3D11Backend.Targets[0].BackBufferDesc.Height, 600u);
    int width = 0, height = 0;
    GetMainScreenSize(&width, &height);
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 600);
    EXPECT_EQ(GetDefaultFontSize(), 22);
    EXPECT_TRUE(SamePixels(TextPixels(), text));
    ASSERT_EQ(SetScreenMode(640, 480, Depth, Rate), 0);
    EXPECT_EQ(D3D11Backend.Targets[0].BackBufferDesc.Width, 640u);
    EXPECT_TRUE(SamePixels(TextPixels(), text));
}

TEST_F(ScreenMode, TheDeviceKeepingChangeKeepsGraphsAndTheirPixels)
{
    int graph = MakePatternGraph(16, 16);
    ASSERT_GE(graph, 0);
    int picture = CreateSoftImage(4, 4);
    ASSERT_NE(picture, -1);
    SetGraphicsResetOnModeChange(0);
    IDXGISwapChain* chain = D3D11Backend.Targets[0].SwapChain;
    ASSERT_EQ(SetScreenMode(800, 600, Depth, Rate), 0);
    // The device, its swap chain and every graph's texture stay: the application is told of no loss.
    EXPECT_EQ(D3D11Backend.Targets[0].SwapChain, chain);
    EXPECT_EQ(LostCalls, 0);
    EXPECT_EQ(RestoredCalls, 0);
    EXPECT_EQ(D3D11Backend.Targets[0].BackBufferDesc.Width, 800u);
    EXPECT_EQ(D3D11Backend.Targets[0].BackBufferDesc.Height, 600u);
    ASSERT_NE(Graphics_GetGraphRecord(graph, 0), nullptr);
    EXPECT_EQ(QuerySoftImagePitch(picture), 16) << "a soft image outlives the change that keeps the device";
    DisposeSoftImage(picture);
    TEXELS texels = ReadGraph(graph);
    ASSERT_GE(texels.Width, 16);
    for (int y = 0; y < 16; y++) {
        for (int x = 0; x < 16; x++) ASSERT_EQ(texels.At(x, y), Pattern(x, y)) << x << ", " << y;
    }
    // The whole new screen is drawn on: a box at its far corner reads back.
    ASSERT_EQ(SetDrawTargetScreen(-2), 0);
    ClearDrawTarget(nullptr);
    RenderGraph(784, 584, graph, FALSE);
    int width = 0;
    std::vector<PIXEL> screen = ReadDrawTarget(&width);
    ASSERT_EQ(width, 800);
    const PIXEL& p = screen[static_cast<size_t>(584 + 3) * width + 784 + 5];
    RGBA wanted = Pattern(5, 3);
    EXPECT_EQ(p.R, wanted.R);
    EXPECT_EQ(p.G, wanted.G);
    EXPECT_EQ(p.B, wanted.B);
}

// A device-keeping change whose virtual screen cannot be made again at the new size ends the device, leaving
// nothing made, instead of drawing on without the screen the present copies from; in full screen the change
// then stops too, as there is no device to make a swap chain with. The handles' objects go with the device:
// one left would hold the ended device and be used with the next one.
TEST_F(ScreenMode, ADeviceKeepingChangeWhoseVirtualScreenFailsEndsTheDevice)
{
    SetGraphicsResetOnModeChange(0);
    const int windowMode = WindowState.Settings.WindowMode;
    int width = 0, height = 0;
    GetMainScreenSize(&width, &height);
    for (int windowed : {1, 0}) {
        SCOPED_TRACE(testing::Message() << "window mode " << windowed);
        if (!D3D11_IsDeviceCreated()) {
            Graphics_SetMainScreenSize(width, height);
            Graphics_Platform_TerminateDevice();
            ASSERT_EQ(Graphics_Platform_SetupDevice(), 0);
        }
        ASSERT_EQ(PresentScreen(), 0);
        ASSERT_NE(D3D11Screen.Sub.Texture, nullptr);
        const int buffer = MakeVertexBuffer(6, 1);
        ASSERT_GE(buffer, 0);
        int result = -1;
        // Wider than any texture the device makes; the public change would refuse a size no display shows.
        std::wstring captured = CaptureLog([&] {
            WindowState.Settings.WindowMode = windowed;
            GraphicsState.ModeChangeRunning = 1;
            result = Graphics_Platform_RecreateDevice(1, 16400, 64, Depth, Rate);
            GraphicsState.ModeChangeRunning = 0;
            WindowState.Settings.WindowMode = windowMode;
        });
        EXPECT_EQ(result, 0);
        EXPECT_NE(captured.find(L"サブバックバッファ用テクスチャの作成に失敗しました"), std::wstring::npos);
        EXPECT_EQ(D3D11_IsDeviceCreated(), 0);
        EXPECT_EQ(D3D11Backend.TargetCount, 0);
        EXPECT_EQ(D3D11Screen.DepthTexture, nullptr);
        EXPECT_EQ(D3D11DeviceState.ObjectCount.Count[D3D11_OBJECT_BUFFER], 0);
        EXPECT_EQ(LostCalls, 0);
        DisposeVertexBuffer(buffer);
    }
}

// A device-keeping change into full screen that scales the picture makes the virtual screen the present copies
// from, though there was none before.
TEST_F(ScreenMode, ADeviceKeepingChangeIntoScaledFullScreenMakesTheVirtualScreen)
{
    SetGraphicsResetOnModeChange(0);
    const int windowMode = WindowState.Settings.WindowMode;
    const int request = GraphicsState.FullScreenResolutionMode;
    const int inEffect = GraphicsState.FullScreenResolutionModeInEffect;
    Graphics_D3D11_ReleaseSubBackBuffer();
    ASSERT_EQ(D3D11Screen.Sub.Texture, nullptr);
    WindowState.Settings.WindowMode = 0;
    GraphicsState.FullScreenResolutionMode = 1;
    GraphicsState.ModeChangeRunning = 1;
    const int result = Graphics_Platform_RecreateDevice(1, 800, 600, Depth, Rate);
    GraphicsState.ModeChangeRunning = 0;
    const bool made = D3D11Screen.Sub.Texture != nullptr;
    Graphics_D3D11_SetSwapChainFullScreen(0);
    WindowState.Settings.WindowMode = windowMode;
    GraphicsState.FullScreenResolutionMode = request;
    GraphicsState.FullScreenResolutionModeInEffect = inEffect;
    EXPECT_EQ(result, 0);
    EXPECT_EQ(D3D11_IsDeviceCreated(), 1);
    EXPECT_TRUE(made);
    EXPECT_EQ(LostCalls, 0);
}

TEST_F(ScreenMode, ASizeNoDisplayShowsChangesNothing)
{
    SetGraphicsResetOnModeChange(0);
    int graph = MakePatternGraph(16, 16);
    ASSERT_GE(graph, 0);
    int largest = 0;
    for (int i = 0; i < CountDisplays(); i++) {
        int w = 0;
        DescribeDisplay(i, nullptr, nullptr, &w, nullptr, nullptr, nullptr);
        if (w > largest) largest = w;
    }
    EXPECT_EQ(SetScreenMode(largest + 16, 480, Depth, Rate), -1);
    int width = 0, height = 0;
    GetMainScreenSize(&width, &height);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    EXPECT_EQ(D3D11Backend.Targets[0].BackBufferDesc.Width, 640u);
    EXPECT_EQ(LostCalls, 0);
    EXPECT_NE(Graphics_GetGraphRecord(graph, 0), nullptr);
}

TEST_F(ScreenMode, BadSizesAndDepthsAreRefusedAndStoreNothing)
{
    const int bad[][3] = {{0, 480, 32}, {640, -1, 32}, {-5, -5, 16}, {800, 600, 24}, {800, 600, 15}};
    for (const auto& b : bad) {
        SCOPED_TRACE(testing::Message() << b[0] << " x " << b[1] << " x " << b[2]);
        EXPECT_EQ(SetScreenMode(b[0], b[1], b[2], 0), -1);
        int width = 0, height = 0, depth = 0;
        GetStoredScreenMode(&width, &height, &depth);
        EXPECT_EQ(width, 640);
        EXPECT_EQ(height, 480);
        EXPECT_EQ(depth, Depth);
    }
    EXPECT_EQ(LostCalls, 0);
}

TEST_F(ScreenMode, AForcedDeviceResetRunsBothCallbacksOnce)
{
    ASSERT_EQ(Graphics_ReapplyDeviceSettings(), 0);
    EXPECT_EQ(LostCalls, 1);
    EXPECT_EQ(RestoredCalls, 1);
    EXPECT_EQ(LostValue, 11u);
    EXPECT_EQ(RestoredValue, 22u);
    EXPECT_EQ(D3D11_IsDeviceCreated(), 1);
}

// The restored callback of a device reset draws into the draw screen the application had: a render-target
// graph gets what it draws there.
TEST_F(ScreenMode, TheRestoredCallbackDrawsIntoTheDrawScreen)
{
    int graph = MakeRenderTarget(32, 16);
    ASSERT_GE(graph, 0);
    ASSERT_EQ(SetDrawTargetScreen(graph), 0);
    SetGraphicsRestoredCallback([](uint64_t) { RenderBox(0, 0, 4, 4, MakeColorCode(255, 255, 255), 1); }, 0);
    ASSERT_EQ(Graphics_ReapplyDeviceSettings(), 0);
    ASSERT_EQ(GraphicsDrawState.RenderTargets[0], graph);
    ASSERT_EQ(SetDrawTargetScreen(-2), 0);
    EXPECT_EQ(ReadGraph(graph).At(2, 2), Stored(graph, RGBA{255, 255, 255, 255}));
    DisposeGraph(graph, 0);
}

// After a device reset with the mask on, drawing goes to the mask screen again, not past the mask.
TEST_F(ScreenMode, ADeviceResetWhileMaskingBindsTheMaskScreen)
{
    ASSERT_EQ(OpenMaskScreen(), 0);
    ASSERT_EQ(EnableMaskScreen(1), 0);
    ASSERT_EQ(Graphics_ReapplyDeviceSettings(), 0);
    ASSERT_NE(MaskD3D11.ScreenTexture, nullptr);
    EXPECT_EQ(D3D11State.TargetTextures[0], MaskD3D11.ScreenTexture);
    EnableMaskScreen(0);
    CloseMaskScreen();
}

// A reset whose new device cannot be made restores nothing: the application hears of the loss, not of a
// device that is not there.
TEST_F(ScreenMode, AFailedDeviceResetTellsOfNoRestoredDevice)
{
    const int saved = D3D11DeviceState.MinimumFeatureLevel;
    // Above every feature level: the device creation has no level to ask for.
    D3D11DeviceState.MinimumFeatureLevel = 0xC000;
    EXPECT_EQ(Graphics_ReapplyDeviceSettings(), 0);
    const int created = D3D11_IsDeviceCreated();
    D3D11DeviceState.MinimumFeatureLevel = saved;
    EXPECT_EQ(created, 0);
    EXPECT_EQ(LostCalls, 1);
    EXPECT_EQ(RestoredCalls, 0);
}

} // namespace

} // namespace HarvoTest
