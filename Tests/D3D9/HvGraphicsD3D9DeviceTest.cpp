// The Direct3D 9 device end to end: which object and device each setting and
// refusal leads to, the cleared and presented frame, a body missing on the
// started device, and the shut-down.
#include "HvD3D9TestSupport.h"
#include "HvTestEntries.h"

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

TEST_F(D3D9Device, CapsAndFormatsAsTheAdapterReportsThem)
{
    EXPECT_EQ(D3D9Backend.DisplayFormat, D3DFMT_X8R8G8B8);
    EXPECT_EQ(GraphicsState.ColorBitDepth, 32);
    EXPECT_GE(GraphicsState.Caps.MaxTextureSize, 2048);
    // No 32-bit depth format: that slot stays unknown and 24 bits serve it.
    EXPECT_EQ(D3D9Backend.DepthFormats[2], D3DFMT_UNKNOWN);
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
