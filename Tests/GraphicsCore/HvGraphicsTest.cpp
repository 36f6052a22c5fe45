// Graphics module life: start-up on the recording back-end (defaults, order of
// the platform steps, the start-up presents, failure undone), shut-down, the
// back-end settings refused after start-up, the capability queries, and a
// start-up on the real Direct3D 11 device that aims at both screens and presents.
#include "HvGraphicsCoreFixture.h"

#include "HvHandle.h"
#include "HvMemImg.h"
#include "HvTestLibrary.h"
#include "HvWindow.h"
#include "Public/HarvoGraphics.h"

#include <algorithm>
#include <cmath>

using namespace Harvo;
using HarvoTest::CallNames;
using HarvoTest::Calls;
using HarvoTest::CallsNamed;

namespace {

using Strings = std::vector<std::string>;

// Start-up tests in this group begin from a default graphics state, so each one sees what
// Graphics_Initialize itself puts there.
class GraphicsLife : public HarvoTest::RecordingBackEnd {
protected:
    void SetUp() override
    {
        RecordingBackEnd::SetUp();
        // The order matters: the assignment replaces whatever graphics state the base SetUp left,
        // and it would also wipe the render target count if that were set first.
        GraphicsState = GRAPHICS_SYSTEM_STATE{};
        GraphicsState.Caps.RenderTargetCount = 8;
    }
};

class BackEndSettings : public HarvoTest::RecordingBackEnd {
protected:
    // The video memory test installs its own GetVideoMemorySize body. It is cleared here, before
    // the base tear-down, so that no later test calls it.
    void TearDown() override
    {
        GraphicsD3D11Bodies.GetVideoMemorySize = nullptr;
        RecordingBackEnd::TearDown();
    }
};

} // namespace

TEST_F(GraphicsLife, StartUpRunsThePlatformStepsInOrderAndPresentsSixTimes)
{
    EXPECT_EQ(Graphics_Initialize(), 0);
    EXPECT_EQ(GraphicsState.Initialized, 1);
    EXPECT_EQ(GraphicsState.ScreenWidth, 640);
    EXPECT_EQ(GraphicsState.ScreenHeight, 480);
    EXPECT_EQ(GraphicsState.ScreenWidthOrDefault, 640) << "the size with its defaults is stored with it";
    EXPECT_EQ(GraphicsState.ScreenHeightOrDefault, 480);
    EXPECT_EQ(GraphicsState.ScreenColorBitDepth, 16);
    Strings names = CallNames();
    ASSERT_GE(names.size(), 9u);
    EXPECT_EQ(names[0], "SetupDevice");
    EXPECT_EQ(names[1], "InitDeviceState");
    auto finish = std::find(names.begin(), names.end(), "FinishDeviceSetup");
    // This has to be an ASSERT: without the entry, finish + 1 below would step past the end of the
    // vector.
    ASSERT_NE(finish, names.end());
    Strings clearAndPresent;
    for (int i = 0; i < 6; i++) clearAndPresent.insert(clearAndPresent.end(), {"ClearDrawTarget", "Present"});
    // The whole tail is compared, so it must be exactly twelve names, alternating clear and
    // present. The single SetRenderTarget expected below must therefore come before
    // FinishDeviceSetup.
    EXPECT_EQ(Strings(finish + 1, names.end()), clearAndPresent);
    EXPECT_EQ(CallsNamed("SetRenderTarget").size(), 1u) << "the reset selects the front screen";
    EXPECT_NE(GraphicsState.PresentTime[1], 0u) << "two present times exist from the start";
    EXPECT_EQ(GetDrawTargetScreen(), -4);

    Calls.clear();
    EXPECT_EQ(Graphics_Initialize(), 0);
    EXPECT_TRUE(Calls.empty()) << "a second start-up changes nothing";
}

TEST_F(GraphicsLife, ScreenDepthFollowsTheUserBufferFormat)
{
    struct CASE {
        int Format, Depth;
    };
    // Only formats 3 and 4 give a 32-bit screen; 2 and 0 give 16 bits.
    for (const CASE& c : {CASE{2, 16}, CASE{3, 32}, CASE{4, 32}, CASE{0, 16}}) {
        // Each pass starts from defaults again, so the depth stored for the previous format cannot
        // satisfy the check for this one.
        GraphicsState = GRAPHICS_SYSTEM_STATE{};
        int width = 0, height = 0;
        GetMainScreenSize(&width, &height);
        // Formats 0 and 4 are drawn into: the buffer holds the whole screen.
        std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
        ASSERT_EQ(SetUserScreenBuffer(pixels.data(), c.Format), 0);
        const int screenType = c.Depth == 32 ? MEMIMG_COLOR_X8R8G8B8 : MEMIMG_COLOR_R5G6B5;
        // The default type is first set to the opposite of the expected one. For format 3 it is
        // R5G6B5 while X8R8G8B8 is expected, so the check passes only if start-up changes it.
        MemImg_SetDefaultColorType(c.Depth == 32 ? MEMIMG_COLOR_R5G6B5 : MEMIMG_COLOR_X8R8G8B8);
        EXPECT_EQ(Graphics_Initialize(), 0);
        EXPECT_EQ(GraphicsState.ScreenColorBitDepth, c.Depth) << c.Format;
        EXPECT_EQ(MemImgDrawState.DefaultColorType, screenType) << "software graphs keep the screen's format " << c.Format;
        // Shut-down runs while the pixel vector is still alive, since the vector ends with this
        // pass.
        Graphics_Terminate();
    }
}

TEST_F(GraphicsLife, AFailedFinishUndoesTheStartUp)
{
    // The replacement body records nothing and only reports failure. Start-up must pass the -1 on,
    // leave Initialized at 0, and make TerminateDevice its last platform call, with no present.
    GraphicsD3D11Bodies.FinishDeviceSetup = [] { return -1; };
    EXPECT_EQ(Graphics_Initialize(), -1);
    EXPECT_EQ(GraphicsState.Initialized, 0);
    EXPECT_EQ(CallNames().back(), "TerminateDevice");
    EXPECT_TRUE(CallsNamed("Present").empty());
}

TEST_F(GraphicsLife, ShutDownEndsTheBackEndOnce)
{
    ASSERT_EQ(Graphics_Initialize(), 0);
    // Dropping the start-up calls lets the list below be compared whole, order included.
    Calls.clear();
    EXPECT_EQ(Graphics_Terminate(), 0);
    EXPECT_EQ(GraphicsState.Initialized, 0);
    EXPECT_EQ(GraphicsState.ShuttingDown, 0);
    // Graphs go first; the pools they used are released before the device ends.
    EXPECT_EQ(Calls, (Strings{"ReleaseSystemMemoryPools()", "TerminateDevice()"}));
    Calls.clear();
    EXPECT_EQ(Graphics_Terminate(), 0);
    EXPECT_TRUE(Calls.empty());
}

// Shut-down deletes the models, model bases and Live2D models that exist, in
// whichever module owns them, before the graphs they draw with.
TEST_F(GraphicsLife, ShutDownDeletesModelAndLive2DHandles)
{
    const int types[] = {13, 14, 20};
    ASSERT_EQ(Graphics_Initialize(), 0);
    for (int type : types) {
        ASSERT_EQ(Handle_RegisterType(type, sizeof(HANDLE_HEADER), 8, nullptr, nullptr, nullptr, L"Test"), 0);
        ASSERT_GE(Handle_Create(type, 0, -1), 0);
        // Two handles of each type exist, so a shut-down that deleted just the first would leave a
        // count of 1.
        ASSERT_GE(Handle_Create(type, 0, -1), 0);
    }
    EXPECT_EQ(Graphics_Terminate(), 0);
    for (int type : types) {
        EXPECT_EQ(Handle_GetCount(type), 0) << "type " << type;
        // The types were registered by this test alone and are removed again, so they do not stay
        // behind for the tests that follow.
        Handle_UnregisterType(type);
    }
}

TEST_F(BackEndSettings, HardwareRenderingRequestsBeforeAndAfterStartUp)
{
    SystemFlags.Started = 0;
    struct CASE {
        int (*Set)(int);
        int Value, NotUseHardware, Flag;
    };
    // Each row leaves a different NotUseHardware from the row before (1, 0, 1, 0, 5, 0), so a
    // setter that did nothing would fail. SetHardwareDisabled stores its argument as given, here
    // 5, and the flag reads 0 for any non-zero value in the table. The last row leaves 0, which
    // the checks after start-up rely on.
    for (const CASE& c : {CASE{SetHardwareRenderingFlag, 0, 1, 0}, CASE{EnableHardwareRendering, 1, 0, 1},
                          CASE{SetSoftwareRenderingMode, 1, 1, 0}, CASE{SetSoftwareRenderingMode, 2, 0, 1},
                          CASE{SetHardwareDisabled, 5, 5, 0}, CASE{SetHardwareDisabled, 0, 0, 1}}) {
        EXPECT_EQ(c.Set(c.Value), 0);
        EXPECT_EQ(GraphicsState.NotUseHardware, c.NotUseHardware);
        EXPECT_EQ(GetHardwareRenderingFlag(), c.Flag);
    }
    EXPECT_EQ(SetSceneMultiSampling(4, 2), 0);
    EXPECT_EQ(GraphicsState.MultiSampleCount, 4);
    // Either flag asks for the processor's precision to be kept by the device.
    for (int flag : {0, 1}) {
        // Cleared on each pass; otherwise the 1 left by flag 0 would hide a missing write for flag
        // 1.
        WindowState.Settings.PreserveFpu = 0;
        EXPECT_EQ(SetLargeCoordinate3DMode(flag), 0);
        EXPECT_EQ(GraphicsDrawState.LargeCoordinate3DMode, flag);
        EXPECT_EQ(WindowState.Settings.PreserveFpu, 1) << flag;
    }
    WindowState.Settings.PreserveFpu = 0;

    SystemFlags.Started = 1;
    for (int (*set)(int) : {SetHardwareRenderingFlag, EnableHardwareRendering, SetSoftwareRenderingMode,
                            SetHardwareDisabled, SetLargeCoordinate3DMode}) {
        EXPECT_EQ(set(0), -1);
    }
    // The refused calls must also leave the value alone: SetHardwareRenderingFlag(0) stores 1 when
    // it is accepted, as the first row of the table shows.
    EXPECT_EQ(GraphicsState.NotUseHardware, 0);
    // Unlike the five setters above, this one answers 0 after start-up, yet the count stays at the
    // earlier 4. The return value does not tell whether the request took effect.
    EXPECT_EQ(SetSceneMultiSampling(8, 0), 0);
    EXPECT_EQ(GraphicsState.MultiSampleCount, 4);
    EXPECT_EQ(GetHardwareRenderingFlag(), 1);
    EXPECT_EQ(IsSoftwareRenderingInUse(), 0);
    GraphicsState.HardwareFlag = 0;
    EXPECT_EQ(GetHardwareRenderingFlag(), 0) << "requested, but the software renderer runs";
    EXPECT_EQ(IsSoftwareRenderingInUse(), 1);
    EXPECT_EQ(SetGraphicsResetOnModeChange(0), 0);
    // The stored flag has the opposite sense to the argument: 0 asks for no reset and is kept as
    // 1.
    EXPECT_EQ(GraphicsState.KeepDeviceOnModeChange, 1);
}

TEST_F(BackEndSettings, CapabilityAndVideoMemoryQueries)
{
    GraphicsState.Caps.MaxTextureWidth = 16384;
    GraphicsState.Caps.MaxTextureHeight = 8192;
    GraphicsState.Caps.MaxPrimitiveCount = 1000;
    GraphicsState.Caps.MaxVertexIndex = 65535;
    int width = 0, height = 0;
    // Either output pointer may be null; each call fills just the one it is given.
    EXPECT_EQ(QueryMaxTextureSize(&width, nullptr), 0);
    EXPECT_EQ(QueryMaxTextureSize(nullptr, &height), 0);
    EXPECT_EQ(width, 16384);
    EXPECT_EQ(height, 8192);
    EXPECT_EQ(QueryMaxPrimitivesPerDraw(), 1000);
    EXPECT_EQ(QueryMaxVertexIndex(), 65535);
    EXPECT_EQ(QueryPixelCenterFlag(), 1);
    EXPECT_EQ(IsReservedSettingOff(), 1);
    EXPECT_EQ(Graphics_GetReservedSetting(), 0);

    struct CASE {
        uint64_t Total, Used;
        int ExpectTotal, ExpectFree;
    };
    // Static because the lambda below has no captures and can still name it. The loop fills it
    // before each query.
    static CASE current;
    GraphicsD3D11Bodies.GetVideoMemorySize = [](uint64_t* total, uint64_t* used) {
        *total = current.Total;
        *used = current.Used;
        return 0;
    };
    const uint64_t gb = 1ull << 30;
    // The int form clamps at 2147483647: with 6 GB total and 1 GB used, both 6 GB and the free 5
    // GB exceed it. With 1 GB and a quarter used, free is 3 << 28, or 805306368. When 2 GB are
    // used of 1 GB, free must be 0, where a plain unsigned subtraction would wrap to a huge
    // number.
    for (const CASE& c : {CASE{6 * gb, gb, 2147483647, 2147483647}, CASE{gb, gb / 4, 1 << 30, 3 << 28},
                          CASE{gb, 2 * gb, 1 << 30, 0}}) {
        current = c;
        // Starting at -1 shows that the expected free value of 0 was really written.
        int total = -1, free = -1;
        EXPECT_EQ(QueryVideoMemory(&total, &free), 0);
        EXPECT_EQ(total, c.ExpectTotal);
        EXPECT_EQ(free, c.ExpectFree);
        EXPECT_EQ(QueryVideoMemory(nullptr, nullptr), 0);
        uint64_t total64 = 0, used64 = 0;
        EXPECT_EQ(QueryVideoMemory64(&total64, &used64), 0);
        EXPECT_EQ(total64, c.Total);
        EXPECT_EQ(used64, c.Used);
    }
}

// The real device under Wine: both screens can be selected and presents count frames.
class RealDevice : public HarvoTest::StartedLibrary {};

TEST_F(RealDevice, StartsOnTheHardwarePathAimsAtBothScreensAndPresents)
{
    ASSERT_EQ(GraphicsState.Initialized, 1);
    // Stops the test here, as the checks below are about the hardware path.
    ASSERT_EQ(GraphicsState.HardwareFlag, 1) << "Direct3D 11 did not start";
    EXPECT_EQ(GetHardwareRenderingFlag(), 1);
    EXPECT_GT(GetShaderModelLevel(), 0);
    int width = 0;
    QueryMaxTextureSize(&width, nullptr);
    // The real limit depends on the device, so only a lower bound is checked.
    EXPECT_GE(width, 2048);
    EXPECT_GE(GraphicsState.Caps.RenderTargetCount, 1);
    EXPECT_EQ(GetDrawTargetScreen(), -4);

    EXPECT_EQ(SetDrawTargetScreen(-2), 0);
    RECT area;
    // After the switch to the other screen, the clip area must reach the full screen size.
    GetDrawClipRect(&area);
    EXPECT_EQ(area.right, GraphicsState.ScreenWidth);
    EXPECT_EQ(area.bottom, GraphicsState.ScreenHeight);
    uint64_t before = GraphicsState.PresentTime[0];
    EXPECT_EQ(PresentScreen(), 0);
    EXPECT_EQ(PresentScreen(), 0);
    EXPECT_NE(GraphicsState.PresentTime[0], before);
    EXPECT_TRUE(std::isfinite(GetFrameRate()));
    // Nothing is drawn between the two presents, so the last finished frame counts no draw calls.
    EXPECT_EQ(GetDrawCallCountLastFrame(), 0);
    EXPECT_EQ(SetDrawTargetScreen(-4), 0);
    EXPECT_EQ(GetDrawTargetScreen(), -4);
}
