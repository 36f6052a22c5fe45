// Present and draw screen: a present counts frames and draw calls and keeps its
// result; the frame rate never divides by zero; the present settings refuse
// after start-up, a screen buffer of no known format always; drawing is aimed at the back screen, the front screen and a
// render-target graph, with the draw area and camera reset that go with it.
#include "HvGraphicsCoreFixture.h"

#include "HvGraphicsShader.h"
#include "HvMask.h"
#include "HvTestLibrary.h"
#include "Public/HarvoDraw.h"
#include "Public/HarvoImage.h"
#include "Public/HarvoSystem.h"
#include "Public/HarvoGraphicsPlatform.h"
#include "Public/HarvoGraphics.h"
#include "Public/HarvoShader.h"

#include <cmath>

using namespace Harvo;
using HarvoTest::CallNames;
using HarvoTest::Calls;
using HarvoTest::CallsNamed;

namespace {

using Strings = std::vector<std::string>;

RECT DrawArea()
{
    RECT area;
    GetDrawClipRect(&area);
    return area;
}

bool AreaIs(int left, int top, int right, int bottom)
{
    RECT a = DrawArea();
    return a.left == left && a.top == top && a.right == right && a.bottom == bottom;
}

class Present : public HarvoTest::RecordingBackEnd {
protected:
    void SetUp() override
    {
        RecordingBackEnd::SetUp();
        SystemFlags.Started = 1;
    }
};

class DrawScreen : public Present {};

} // namespace

TEST_F(Present, CountsFramesAndTheDrawCallsOfEachFrame)
{
    for (int i = 0; i < 3; i++) Graphics_Platform_DrawLine(0, 0, 10, 10, 0);
    GraphicsState.PresentTime[0] = 5;
    EXPECT_EQ(PresentScreen(), 0);
    EXPECT_EQ(GetDrawCallCountLastFrame(), 3);
    EXPECT_EQ(GraphicsState.DrawCallCount, 0);
    EXPECT_EQ(GraphicsState.PresentTime[1], 5u);
    EXPECT_GT(GraphicsState.PresentTime[0], 5u);
    EXPECT_EQ(CallsNamed("Present").size(), 1u);
    EXPECT_EQ(GraphicsState.PresentRunning, 0);

    EXPECT_EQ(PresentScreen(), 0);
    EXPECT_EQ(GetDrawCallCountLastFrame(), 0) << "the count restarts with every frame";
}

TEST_F(Present, AFailedPlatformPresentStillCountsTheFrame)
{
    HarvoTest::PresentResult = -1;
    Graphics_Platform_DrawPixel(1, 1, 0);
    EXPECT_EQ(PresentScreen(), -1);
    EXPECT_EQ(GetDrawCallCountLastFrame(), 1);
    EXPECT_NE(GraphicsState.PresentTime[0], 0u);
}

TEST_F(Present, NotStartedOrQuittingShowsNothingAndCountsNothing)
{
    for (int quit = 0; quit < 2; quit++) {
        SystemFlags.Started = quit;
        if (quit) System_RequestQuit();
        GraphicsState.DrawCallCount = 2;
        Calls.clear();
        EXPECT_EQ(PresentScreen(), -1);
        EXPECT_TRUE(Calls.empty());
        EXPECT_EQ(GraphicsState.DrawCallCount, 2);
        EXPECT_EQ(GraphicsState.PresentTime[0], 0u);
        EXPECT_EQ(GraphicsState.PresentRunning, 0);
    }
}

TEST_F(Present, FrameRateFromTheLastTwoPresentsNeverDividesByZero)
{
    uint64_t frequency = System_GetPerformanceFrequency();
    GraphicsState.PresentTime[1] = 1000;
    GraphicsState.PresentTime[0] = 1000 + frequency / 50;
    EXPECT_NEAR(GetFrameRate(), 50.0f, 0.01f);
    GraphicsState.PresentTime[0] = GraphicsState.PresentTime[1];
    float same = GetFrameRate();
    EXPECT_TRUE(std::isfinite(same));
    EXPECT_EQ(same, 0.0f);
    GraphicsState.PresentTime[0] = GraphicsState.PresentTime[1] = 0;
    EXPECT_EQ(GetFrameRate(), 0.0f);
}

TEST_F(Present, SettingsRefusedAfterStartUp)
{
    SystemFlags.Started = 0;
    EXPECT_EQ(EnablePresentVSync(0), 0);
    EXPECT_EQ(IsPresentVSyncEnabled(), 0);
    EXPECT_EQ(GraphicsState.VSyncOff, 1);
    EXPECT_EQ(Calls, Strings{"SetPresentVSync(0)"});
    EXPECT_EQ(SetPresentSourceRect(10, 10, 20, 30), 0);
    EXPECT_EQ(GraphicsState.PresentSourceRectEnabled, 1);
    EXPECT_EQ(GraphicsState.PresentSourceRect.bottom, 30);
    EXPECT_EQ(SetPresentSourceRect(10, 10, 10, 30), -1);
    EXPECT_EQ(GraphicsState.PresentSourceRectEnabled, 0);
    uint32_t pixels[4], other[4];
    EXPECT_EQ(SetUserScreenBuffer(pixels, 3), 0);
    EXPECT_EQ(GraphicsState.DrawToUserScreenBuffer, 0);
    EXPECT_EQ(SetUserScreenBuffer(pixels, 4), 0);
    EXPECT_EQ(GraphicsState.DrawToUserScreenBuffer, 1);

    SystemFlags.Started = 1;
    EXPECT_EQ(EnablePresentVSync(1), -1);
    EXPECT_EQ(IsPresentVSyncEnabled(), 0);
    EXPECT_EQ(SetPresentSourceRect(0, 0, 5, 5), -1);
    EXPECT_EQ(GraphicsState.PresentSourceRectEnabled, 0);
    EXPECT_EQ(SetUserScreenBuffer(other, 0), -1);
    EXPECT_EQ(GraphicsState.UserScreenBuffer, pixels);
    EXPECT_EQ(SetUserScreenBuffer(other, 4), 0);
    EXPECT_EQ(GraphicsState.UserScreenBuffer, other);
}

// A format outside the five layouts would have the presents read the buffer with the wrong pixel size.
TEST_F(Present, AScreenBufferOfNoKnownFormatIsRefused)
{
    SystemFlags.Started = 0;
    uint32_t pixels[4];
    for (int format : {-1, 5, 7}) {
        EXPECT_EQ(SetUserScreenBuffer(pixels, format), -1) << "format " << format;
        EXPECT_EQ(GraphicsState.UserScreenBuffer, nullptr);
        EXPECT_EQ(GraphicsState.UserScreenBufferFormat, 0);
        EXPECT_EQ(GraphicsState.DrawToUserScreenBuffer, 0);
    }
}

TEST_F(DrawScreen, LeavingTheFrontScreenPresentsOnceAndResetsAreaAndCamera)
{
    ASSERT_EQ(GetDrawTargetScreen(), -4);
    SetDrawClipRect(5, 5, 50, 50);
    CameraState.CameraEye = VEC3D{1, 2, 3};
    EXPECT_EQ(SetDrawTargetScreen(-2), 0);
    EXPECT_EQ(GetDrawTargetScreen(), -2);
    EXPECT_EQ(GetActiveDrawTarget(), -2);
    EXPECT_EQ(CallsNamed("Present").size(), 1u);
    EXPECT_EQ(CallsNamed("SetRenderTarget"), Strings{"SetRenderTarget(-2,0,0,null,null,null,null)"});
    EXPECT_EQ(CallNames().back(), "SetupFrontScreenTimer");
    EXPECT_TRUE(AreaIs(0, 0, 640, 480));
    EXPECT_EQ(QueryCameraEyeD().x, 320.0);

    Calls.clear();
    EXPECT_EQ(SetDrawTargetScreen(-2), 0);
    EXPECT_TRUE(CallsNamed("Present").empty()) << "the back screen is shown by an explicit present only";
    EXPECT_EQ(SetDrawTargetScreen(-4), 0);
    EXPECT_EQ(CallsNamed("SetupFrontScreenTimer").back(), "SetupFrontScreenTimer(-4)");
}

TEST_F(DrawScreen, ARenderTargetGraphBecomesTheDrawScreenWithItsSize)
{
    SetDrawTargetScreen(-2);
    int graph = MakeGraph(256, 128);
    Calls.clear();
    EXPECT_EQ(SetDrawTargetScreen(graph), 0);
    EXPECT_EQ(GetDrawTargetScreen(), graph);
    EXPECT_EQ(GraphicsDrawState.DrawTargetWidth, 256);
    EXPECT_EQ(GraphicsDrawState.DrawTargetHeight, 128);
    EXPECT_TRUE(AreaIs(0, 0, 256, 128));
    EXPECT_EQ(CallsNamed("SetRenderTarget"),
              Strings{"SetRenderTarget(" + std::to_string(graph) + ",0,0,p,null,null,null)"});
    EXPECT_EQ(CallsNamed("RefreshDrawTargetAlphaFlag").size(), 1u);

    Calls.clear();
    EXPECT_EQ(SetDrawTargetScreen(-2), 0);
    EXPECT_EQ(CallsNamed("SetRenderTarget"), Strings{"SetRenderTarget(-2,0,0,null,p,null,null)"});
    EXPECT_EQ(GraphicsDrawState.DrawTargetWidth, 640);
}

TEST_F(DrawScreen, RefusedTargetsLeaveTheDrawScreenAlone)
{
    SetDrawTargetScreen(-2);
    int plain = MakeGraph(64, 64, 0);
    int stale = MakeGraph(64, 64);
    DeleteGraph(stale);
    Calls.clear();
    for (int target : {plain, stale, 12345, -1, -5}) {
        EXPECT_EQ(SetDrawTargetScreen(target), -1) << target;
        EXPECT_EQ(GetDrawTargetScreen(), -2);
    }
    EXPECT_TRUE(Calls.empty());
    GraphicsState.Initialized = 0;
    EXPECT_EQ(SetDrawTargetScreen(-2), -1);
}

// A shadow map takes the draw screen like any other target: leaving the front
// screen shows what was drawn there and the platform layer learns of the
// change; while the map is drawn a refused target changes nothing at all.
TEST_F(DrawScreen, ShadowMapDrawingTakesTheScreenAndARefusalLeavesItRunning)
{
    ASSERT_EQ(Graphics_InitializeResourceHandles(), 0);
    int map = Graphics_CreateShadowMapEx(64, 64, 0, 0);
    ASSERT_GE(map, 0);
    ASSERT_EQ(GetDrawTargetScreen(), -4);
    Calls.clear();
    ASSERT_EQ(BeginShadowMapRendering(map), 0);
    EXPECT_EQ(GetDrawTargetScreen(), map);
    EXPECT_EQ(CallsNamed("Present").size(), 1u) << "the front screen is shown before it is left";
    EXPECT_EQ(CallsNamed("SetupFrontScreenTimer"), Strings{"SetupFrontScreenTimer(" + std::to_string(map) + ")"});

    int plain = MakeGraph(64, 64, 0);
    Calls.clear();
    for (int target : {12345, -1, plain, map}) {
        EXPECT_EQ(SetDrawTargetScreen(target), -1) << target;
        EXPECT_EQ(GetDrawTargetScreen(), map) << target;
        EXPECT_EQ(GraphicsDrawState.ShadowMapDrawing, 1) << target;
    }
    EXPECT_TRUE(Calls.empty()) << Calls.front();
    EXPECT_EQ(EndShadowMapRendering(), 0) << "the drawing was still running";
    EXPECT_EQ(GetDrawTargetScreen(), -4);
    EXPECT_EQ(Graphics_TerminateResourceHandles(), 0);
}

// While a shadow-map drawing is being set up only a shadow map is taken; taking it goes the way of every draw
// screen: the draw-target state is refreshed, the platform layer learns the old draw screen (a render-target
// graph here) beside the map, and mask use is back as it was.
TEST_F(DrawScreen, AShadowMapSetUpTakesOnlyAShadowMapAndHandsOverTheOldDrawScreen)
{
    ASSERT_EQ(Graphics_InitializeResourceHandles(), 0);
    ASSERT_EQ(Mask_Initialize(), 0);
    ASSERT_EQ(OpenMaskScreen(), 0);
    int graph = MakeGraph(256, 128);
    int map = Graphics_CreateShadowMapEx(64, 64, 0, 0);
    ASSERT_GE(map, 0);
    ASSERT_EQ(SetDrawTargetScreen(graph), 0);
    GraphicsDrawState.ShadowMapSetupRequested = 1;
    Calls.clear();
    for (int target : {graph, -2, -4}) {
        EXPECT_EQ(SetDrawTargetScreen(target), -1) << target;
        EXPECT_EQ(GetDrawTargetScreen(), graph) << target;
    }
    EXPECT_TRUE(Calls.empty()) << Calls.front();
    ASSERT_EQ(SetDrawTargetScreen(map), 0);
    EXPECT_EQ(GetDrawTargetScreen(), map);
    EXPECT_EQ(CallsNamed("SetRenderTarget"), Strings{"SetRenderTarget(" + std::to_string(map) + ",0,0,null,p,p,null)"});
    EXPECT_EQ(CallsNamed("RefreshDrawTargetAlphaFlag").size(), 1u);
    EXPECT_EQ(GraphicsDrawState.DrawTargetWidth, 64);
    EXPECT_TRUE(AreaIs(0, 0, 64, 64));
    EXPECT_EQ(GraphicsDrawState.ShadowMapSetupRequested, 0);
    EXPECT_EQ(GraphicsDrawState.ShadowMapDrawing, 1);
    EXPECT_EQ(QueryMaskScreenEnabled(), 1);
    EXPECT_EQ(MaskState.Width, 640) << "the mask screen keeps the screen's size";
    // No drawing was begun on the map's own record: the drawing ends with the next draw screen.
    GraphicsDrawState.ShadowMapDrawing = 0;
    EXPECT_EQ(SetDrawTargetScreen(-2), 0);
    EXPECT_EQ(Mask_Terminate(), 0);
    EXPECT_EQ(Graphics_TerminateResourceHandles(), 0);
}

TEST_F(DrawScreen, MaskUseSurvivesAChangeOfDrawScreen)
{
    ASSERT_EQ(Mask_Initialize(), 0);
    ASSERT_EQ(OpenMaskScreen(), 0);
    for (int on : {1, 0}) {
        EXPECT_EQ(EnableMaskScreen(on), 0);
        EXPECT_EQ(SetDrawTargetScreen(-2), 0);
        EXPECT_EQ(QueryMaskScreenEnabled(), on);
        EXPECT_EQ(MaskState.Active, on);
    }
    EXPECT_EQ(Mask_Terminate(), 0);
}

// -3 and -16 select the screen like -2 but have no size of their own.
TEST_F(DrawScreen, OtherScreenValuesAreAcceptedAndKeepTheDrawSize)
{
    SetDrawTargetScreen(-2);
    for (int target : {-3, -16}) {
        EXPECT_EQ(SetDrawTargetScreen(target), 0);
        EXPECT_EQ(GraphicsDrawState.DrawTargetWidth, 640);
    }
}

TEST_F(DrawScreen, WithoutTheResetTheRequestedAreaIsClippedToEachScreen)
{
    SetDrawTargetScreen(-2);
    SetResetOnDrawTargetChange(0);
    SetDrawClipRect(0, 0, 400, 300);
    VEC3D eye = QueryCameraEyeD();
    int graph = MakeGraph(256, 256);
    EXPECT_EQ(SetDrawTargetScreen(graph), 0);
    EXPECT_TRUE(AreaIs(0, 0, 256, 256));
    EXPECT_EQ(QueryCameraEyeD().x, eye.x);
    EXPECT_EQ(SetDrawTargetScreen(-2), 0);
    EXPECT_TRUE(AreaIs(0, 0, 400, 300));
}

TEST_F(DrawScreen, ShaderRenderTargets)
{
    SetDrawTargetScreen(-2);
    int graph = MakeGraph(256, 128);
    EXPECT_EQ(BindShaderRenderTarget(8, graph, 0, 0), -1);
    EXPECT_EQ(BindShaderRenderTarget(-1, graph, 0, 0), -1);
    Calls.clear();
    EXPECT_EQ(BindShaderRenderTarget(0, graph, 0, 2), 0);
    EXPECT_EQ(GraphicsDrawState.DrawTargetWidth, 64);
    EXPECT_EQ(GraphicsDrawState.DrawTargetHeight, 32);
    EXPECT_TRUE(AreaIs(0, 0, 64, 32)) << "the area is clipped to the mip level drawn into";
    EXPECT_EQ(CallsNamed("SetShaderRenderTarget"),
              Strings{"SetShaderRenderTarget(0," + std::to_string(graph) + ",0,2)"});

    EXPECT_EQ(BindShaderRenderTarget(3, -1, 0, 0), 0);
    EXPECT_EQ(GraphicsDrawState.RenderTargets[3], -1);
    EXPECT_EQ(BindShaderRenderTarget(0, graph, 0, 0), 0) << "slot 0 plain is the draw screen";
    EXPECT_EQ(GetDrawTargetScreen(), graph);

    GraphicsState.DrawToUserScreenBuffer = 1;
    EXPECT_EQ(BindShaderRenderTarget(1, graph, 0, 0), -1);
}

TEST_F(DrawScreen, DepthBufferGraph)
{
    int graph = MakeGraph(64, 64);
    EXPECT_EQ(SetDrawTargetDepthBuffer(graph), 0);
    EXPECT_EQ(GraphicsDrawState.DepthBufferGraph, graph);
    EXPECT_EQ(Calls, (Strings{"CheckZBufferGraph(" + std::to_string(graph) + ",p)", "SetupDrawTargetDepthBuffer()"}));
    GraphicsState.Initialized = 0;
    EXPECT_EQ(SetDrawTargetDepthBuffer(0), -1);
}

// The application's 32-bit screen buffer on the real library, with and without
// a device: the library draws into it, and after start-up into the buffer of
// the same format that replaces it; the old buffer is left alone from then on.
TEST(UserScreenBuffer, DrawingFollowsTheBufferSwappedInAfterStartUp)
{
    const int W = 64, H = 48;
    const uint32_t UNTOUCHED = 0x12345678;
    int savedWidth = 0, savedHeight = 0;
    GetMainScreenSize(&savedWidth, &savedHeight);
    int savedDepth = GetScreenBitDepth();
    for (int hardware : {1, 0}) {
        SCOPED_TRACE(hardware);
        std::vector<uint32_t> first(W * H, UNTOUCHED), second(W * H, UNTOUCHED);
        HarvoTest::UseWindowModeInBackground();
        ASSERT_EQ(SetUseHardware(hardware), 0);
        ASSERT_EQ(SetScreenMode(W, H, 32, 60), 0);
        ASSERT_EQ(SetUserScreenBuffer(first.data(), 4), 0);
        ASSERT_EQ(StartLibrary(), 0);
        ASSERT_EQ(SetDrawTargetScreen(-2), 0);
        // Draw settings outlive a restart: earlier cases may have left others.
        ASSERT_EQ(SetBlendState(0, 255), 0);
        ASSERT_EQ(SetDrawBrightColor(255, 255, 255), 0);
        unsigned int red = MakeColorCode(255, 0, 0), blue = MakeColorCode(0, 0, 255);
        ASSERT_EQ(RenderBox(2, 2, 6, 6, red, 1), 0);
        EXPECT_EQ(first[3 * W + 3] & 0xFFFFFF, 0xFF0000u) << "drawn into the buffer set before start-up";

        EXPECT_EQ(SetUserScreenBuffer(nullptr, 4), -1) << "the screen has no pixels of its own to go back to";
        EXPECT_EQ(SetUserScreenBuffer(second.data(), 4), 0);
        std::vector<uint32_t> firstBefore = first;
        ASSERT_EQ(RenderBox(10, 20, 30, 40, blue, 1), 0);
        EXPECT_EQ(second[25 * W + 15] & 0xFFFFFF, 0x0000FFu) << "inside the box, in the new buffer";
        EXPECT_EQ(second[5 * W + 5], UNTOUCHED) << "outside the box";
        EXPECT_EQ(first, firstBefore) << "the old buffer is no longer drawn into";
        EXPECT_EQ(PresentScreen(), 0);
        EXPECT_EQ(EndLibrary(), 0);
        // Format 3 is not drawn into: the next start-up takes the hardware path again.
        ASSERT_EQ(SetUserScreenBuffer(nullptr, 3), 0);
    }
    ASSERT_EQ(SetUseHardware(1), 0);
    SetScreenMode(savedWidth, savedHeight, savedDepth, 60);
}

// A 16-bit screen buffer is drawn in software with a device or without: colour codes take the
// software screen's R5G6B5 form, and a red box paints red. Nothing lands past the screen's rows.
TEST(UserScreenBuffer, SixteenBitBufferColourCodesAreTheSoftwareScreens)
{
    const int W = 64, H = 48;
    const uint16_t GUARD = 0x5A5A;
    int savedWidth = 0, savedHeight = 0;
    GetMainScreenSize(&savedWidth, &savedHeight);
    int savedDepth = GetScreenBitDepth();
    for (int hardware : {1, 0}) {
        SCOPED_TRACE(hardware);
        std::vector<uint16_t> pixels(W * H * 2, GUARD);
        auto guardKept = [&] {
            return std::all_of(pixels.begin() + W * H, pixels.end(), [&](uint16_t v) { return v == GUARD; });
        };
        HarvoTest::UseWindowModeInBackground();
        ASSERT_EQ(SetUseHardware(hardware), 0);
        // Switching the hardware off also switched Direct3D 11 off.
        if (hardware) ASSERT_EQ(SetUseDirect3D11(1), 0);
        ASSERT_EQ(SetScreenMode(W, H, 16, 60), 0);
        ASSERT_EQ(SetUserScreenBuffer(pixels.data(), 0), 0);
        ASSERT_EQ(StartLibrary(), 0);
        ASSERT_EQ(SetDrawTargetScreen(-2), 0);
        ASSERT_EQ(SetBlendState(0, 255), 0);
        ASSERT_EQ(SetDrawBrightColor(255, 255, 255), 0);
        ASSERT_EQ(GetScreenBitDepth(), 16);
        EXPECT_EQ(MakeColorCode(17, 17, 17), 0x1082u);
        int r = -1, g = -1, b = -1;
        EXPECT_EQ(SplitColorCode(0x8410, &r, &g, &b), 0);
        EXPECT_EQ(r, 131);
        EXPECT_EQ(g, 129);
        EXPECT_EQ(b, 131);
        ASSERT_EQ(RenderBox(2, 2, 6, 6, MakeColorCode(255, 0, 0), 1), 0);
        EXPECT_EQ(pixels[3 * W + 3], 0xF800) << "red";
        EXPECT_NE(pixels[10 * W + 20], 0xF800) << "outside the box";
        EXPECT_EQ(PresentScreen(), 0);
        EXPECT_EQ(EndLibrary(), 0);
        EXPECT_TRUE(guardKept());
        ASSERT_EQ(SetUserScreenBuffer(nullptr, 3), 0);
    }
    ASSERT_EQ(SetUseHardware(1), 0);
    SetScreenMode(savedWidth, savedHeight, savedDepth, 60);
}
