// Present and the virtual screen: the start-up's presents make the virtual
// screen the draw target and keep what was drawn, later frames go on drawing
// into it, and every object is released at shut-down.
#include "HvDrawTestSupport.h"

using namespace Harvo;
using HarvoTest::DrawDevice;
using HarvoTest::PIXEL;
using HarvoTest::ReadDrawTarget;

TEST_F(DrawDevice, StartUpPresentsMakeTheVirtualScreenTheDrawTarget)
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

TEST_F(DrawDevice, PresentWithoutADeviceFails)
{
    Graphics_Platform_TerminateDevice();
    EXPECT_EQ(Graphics_D3D11_Present(), -1);
    EXPECT_EQ(HarvoTest::TotalLiveObjects(), 0);
}

// A multisampled screen: swap chain and virtual screen take the fitted count,
// and the present resolves what was drawn.
TEST_F(DrawDevice, MultisampledScreenIsFittedAndResolvedAtPresent)
{
    Graphics_Platform_TerminateDevice();
    D3D11Backend.SampleCount = 4;
    D3D11Backend.SampleQuality = 0;
    ASSERT_EQ(Graphics_Platform_SetupDevice(), 0);
    Graphics_Platform_FinishDeviceSetup();
    int fitted = D3D11Backend.SampleCount;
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
    D3D11Backend.SampleCount = 0;
}


TEST_F(DrawDevice, PictureDrawnBeforeTheFirstPresentIsKept)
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


TEST_F(DrawDevice, ResizedBackBufferStaysRenderTargetZero)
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

TEST_F(DrawDevice, AnotherOutputWindowGetsItsOwnSwapChainAndNullReturnsToTheMainOne)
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
