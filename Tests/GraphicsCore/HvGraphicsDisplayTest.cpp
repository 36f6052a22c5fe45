// Displays and full screen on a display table of the test's own: the choice of
// the display mode for each full-screen resolution mode, the scale rectangle,
// the position conversions, the recorded full-screen display, the display
// queries with bad indices and the screen-mode setters before start-up.
#include <gtest/gtest.h>

#include "HvGraphics.h"
#include "HvGraphicsPlatform.h"
#include "HvSystem.h"
#include "HvTestEntries.h"
#include "HvWinAPI.h"
#include "HvWindow.h"

#include <string>
#include <vector>

using namespace Harvo;
using HarvoTest::CaptureLog;

namespace Harvo {

// Found by argument lookup when the assertions compare display modes.
inline bool operator==(const DISPLAY_MODE& a, const DISPLAY_MODE& b)
{
    return a.Width == b.Width && a.Height == b.Height && a.ColorBitDepth == b.ColorBitDepth &&
           a.RefreshRate == b.RefreshRate;
}

inline std::ostream& operator<<(std::ostream& out, const DISPLAY_MODE& m)
{
    return out << m.Width << "x" << m.Height << "x" << m.ColorBitDepth << "@" << m.RefreshRate;
}

} // namespace Harvo

namespace {

struct FAKE_DISPLAY {
    RECT Rect;
    int Width, Height, Depth, Rate;
    std::vector<DISPLAY_MODE> Modes;
};

// Puts a display table in place of the platform's and the screen settings back afterwards.
class FakeDisplays : public testing::Test {
protected:
    void SetUp() override
    {
        SavedPlatform = GraphicsPlatform;
        SavedGraphics = GraphicsState;
        SavedWindowMode = WindowState.Settings.WindowMode;
        SavedColorType = MemImgDrawState.DefaultColorType;
        GraphicsPlatform.Displays = nullptr;
        GraphicsPlatform.DisplaySelected = 0;
        GraphicsPlatform.PrimaryDisplayIndex = 0;
        WindowState.Settings.WindowMode = 0;
    }

    void TearDown() override
    {
        GraphicsPlatform = SavedPlatform;
        GraphicsState = SavedGraphics;
        WindowState.Settings.WindowMode = SavedWindowMode;
        MemImgDrawState.DefaultColorType = SavedColorType;
    }

    void Use(const std::vector<FAKE_DISPLAY>& displays)
    {
        Fakes = displays;
        Records.assign(Fakes.size(), DISPLAY_MONITOR{});
        for (size_t i = 0; i < Fakes.size(); i++) {
            DISPLAY_MONITOR& m = Records[i];
            const FAKE_DISPLAY& f = Fakes[i];
            m.IsPrimary = i == 0;
            Graphics_SetDisplayRect(&m, f.Rect);
            m.Width = m.DesktopWidth = f.Width;
            m.Height = m.DesktopHeight = f.Height;
            m.ColorBitDepth = f.Depth;
            m.RefreshRate = f.Rate;
            m.ModeCount = static_cast<int>(f.Modes.size());
            m.Modes = Fakes[i].Modes.data();
        }
        GraphicsPlatform.Displays = Records.data();
        GraphicsPlatform.DisplayCount = static_cast<int>(Records.size());
    }

    void Screen(int width, int height, int depth, int rate = 0)
    {
        GraphicsState.ScreenWidth = width;
        GraphicsState.ScreenHeight = height;
        GraphicsState.ScreenColorBitDepth = depth;
        GraphicsState.ScreenRefreshRate = rate;
    }

    // The display mode the resolution mode chooses and the mode then in effect.
    DISPLAY_MODE Choose(int mode, int* inEffect)
    {
        GraphicsState.FullScreenResolutionMode = GraphicsState.FullScreenResolutionModeInEffect = mode;
        GraphicsState.FullScreenDisplayMode = DISPLAY_MODE{};
        EXPECT_EQ(Graphics_SelectFullScreenDisplayMode(), 0);
        *inEffect = GraphicsState.FullScreenResolutionModeInEffect;
        return GraphicsState.FullScreenDisplayMode;
    }

    std::vector<FAKE_DISPLAY> Fakes;
    std::vector<DISPLAY_MONITOR> Records;

private:
    GRAPHICS_PLATFORM_STATE SavedPlatform{};
    GRAPHICS_SYSTEM_STATE SavedGraphics{};
    int SavedWindowMode = 1;
    int SavedColorType = 0;
};

const FAKE_DISPLAY WIDE = {{0, 0, 1920, 1080}, 1920, 1080, 32, 60,
                           {{640, 480, 16, 60}, {1280, 960, 32, 60}, {1280, 960, 16, 75}, {1920, 1080, 32, 60},
                            {2560, 1440, 16, 60}}};
const FAKE_DISPLAY SMALL = {{1920, 0, 3200, 720}, 1280, 720, 32, 60, {{1280, 720, 32, 60}, {1280, 960, 32, 60}}};

TEST_F(FakeDisplays, EachResolutionModeChoosesItsDisplayMode)
{
    struct CASE {
        const char* Name;
        int ScreenWidth, ScreenHeight, Depth, Rate;
        int Display;
        int Mode;
        DISPLAY_MODE Wanted;
        int InEffect;
    } cases[] = {
        {"0 uses the desktop", 640, 480, 16, 0, 0, 0, {1920, 1080, 32, 60}, 0},
        {"1 with a desktop that holds the screen", 800, 600, 32, 0, 0, 1, {1920, 1080, 32, 60}, 1},
        {"1 with a desktop too small hands over to 3", 1920, 1080, 32, 0, 1, 1, {1280, 960, 32, 60}, 3},
        {"2 with an exact mode keeps 2", 640, 480, 16, 60, 0, 2, {640, 480, 16, 60}, 2},
        {"2 with a multiple only shows it through 3", 640, 480, 32, 0, 1, 2, {1280, 960, 32, 60}, 3},
        {"2 prefers the screen's depth and rate", 640, 480, 16, 75, 0, 2, {1280, 960, 16, 75}, 3},
        {"2 without any multiple falls to 1", 700, 500, 32, 0, 0, 2, {1920, 1080, 32, 60}, 1},
        {"3 takes a larger mode of another depth", 640, 480, 32, 0, 0, 3, {2560, 1440, 16, 60}, 3},
        {"3 takes the largest mode of the screen's depth", 640, 480, 32, 0, 1, 3, {1280, 960, 32, 60}, 3},
    };
    Use({WIDE, SMALL});
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.Name);
        Screen(c.ScreenWidth, c.ScreenHeight, c.Depth, c.Rate);
        ASSERT_EQ(SelectDisplay(c.Display), 0);
        int inEffect = -1;
        EXPECT_EQ(Choose(c.Mode, &inEffect), c.Wanted);
        EXPECT_EQ(inEffect, c.InEffect);
    }
}

TEST_F(FakeDisplays, ADisplayWithoutModesGivesNoModeInMode3)
{
    FAKE_DISPLAY bare = SMALL;
    bare.Modes.clear();
    Use({bare});
    Screen(640, 480, 32);
    int inEffect = -1;
    EXPECT_EQ(Choose(3, &inEffect), (DISPLAY_MODE{-1, -1, -1, -1}));
    int width = -1, height = -1;
    EXPECT_EQ(QueryLargestDisplayMode(&width, &height, 0), 0);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
}

TEST_F(FakeDisplays, TheScaleRectangleFitsTheScreenAndPositionsConvertThroughIt)
{
    Use({WIDE, SMALL});
    Screen(640, 480, 32);
    GraphicsState.FullScreenResolutionModeInEffect = 0;
    ASSERT_EQ(Graphics_UpdateFullScreenScaleRect(), 0);
    const RECT& r = GraphicsState.FullScreenScaleRect;
    EXPECT_EQ(r.left, 240);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, 1680);
    EXPECT_EQ(r.bottom, 1080);
    int x = 0, y = 0;
    EXPECT_EQ(Graphics_DisplayToScreenPos(240 + 1440 / 2, 540, &x, &y), 0);
    EXPECT_EQ(x, 320);
    EXPECT_EQ(y, 240);
    EXPECT_EQ(Graphics_ScreenToDisplayPos(320, 240, &x, &y), 0);
    EXPECT_EQ(x, 960);
    EXPECT_EQ(y, 540);
    // A screen wider than the display is fitted by width: 1280 x 720 on 1280 x 960 (mode 3).
    Screen(1280, 720, 32);
    GraphicsState.FullScreenResolutionModeInEffect = 3;
    GraphicsState.FullScreenDisplayMode = DISPLAY_MODE{1280, 960, 32, 60};
    ASSERT_EQ(Graphics_UpdateFullScreenScaleRect(), 0);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 120);
    EXPECT_EQ(r.right, 1280);
    EXPECT_EQ(r.bottom, 840);
    // Full screen on the second display: its origin comes off first, also once another display is selected for
    // the next device; mode 2 keeps positions as they are.
    GraphicsState.FullScreenDisplayRect = SMALL.Rect;
    ASSERT_EQ(SelectDisplay(0), 0);
    GraphicsState.FullScreenResolutionModeInEffect = 2;
    EXPECT_EQ(Graphics_DisplayToScreenPos(1920 + 15, 25, &x, &y), 0);
    EXPECT_EQ(x, 15);
    EXPECT_EQ(y, 25);
    EXPECT_EQ(Graphics_ScreenToDisplayPos(15, 25, &x, &y), 0);
    EXPECT_EQ(x, 15);
    // Any other mode writes nothing.
    GraphicsState.FullScreenResolutionModeInEffect = 7;
    x = y = -9;
    EXPECT_EQ(Graphics_DisplayToScreenPos(5, 5, &x, &y), 0);
    EXPECT_EQ(x, -9);
    EXPECT_EQ(y, -9);
}

// The device's display rectangle: only full screen at a resolution mode of its own records it, from the
// chosen display or else the primary one; a missing display table is built first.
TEST_F(FakeDisplays, FullScreenAtAResolutionModeRecordsTheRectangleOfTheDisplayInUse)
{
    const RECT BEFORE = {1, 2, 3, 4};
    const struct {
        int WindowMode, ModeInEffect, Chosen;
        RECT Expected;
    } cases[] = {
        {1, 3, -1, BEFORE}, {0, 0, -1, BEFORE}, {0, 3, -1, WIDE.Rect}, {0, 1, 1, SMALL.Rect}, {0, 2, 0, WIDE.Rect},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.WindowMode << " " << c.ModeInEffect << " " << c.Chosen);
        Use({WIDE, SMALL});
        WindowState.Settings.WindowMode = c.WindowMode;
        GraphicsState.FullScreenResolutionModeInEffect = c.ModeInEffect;
        GraphicsPlatform.DisplaySelected = c.Chosen >= 0;
        GraphicsPlatform.SelectedDisplayIndex = c.Chosen;
        GraphicsState.FullScreenDisplayRect = BEFORE;
        Graphics_Platform_RecordFullScreenDisplay();
        const RECT& r = GraphicsState.FullScreenDisplayRect;
        EXPECT_EQ(r.left, c.Expected.left);
        EXPECT_EQ(r.top, c.Expected.top);
        EXPECT_EQ(r.right, c.Expected.right);
        EXPECT_EQ(r.bottom, c.Expected.bottom);
    }
    // Without a table the system's displays are read, and the primary one's desktop is the rectangle.
    WindowState.Settings.WindowMode = 0;
    GraphicsState.FullScreenResolutionModeInEffect = 3;
    GraphicsPlatform.DisplaySelected = 0;
    GraphicsPlatform.Displays = nullptr;
    GraphicsPlatform.DisplayCount = 0;
    GraphicsState.FullScreenDisplayRect = BEFORE;
    Graphics_Platform_RecordFullScreenDisplay();
    ASSERT_NE(GraphicsPlatform.Displays, nullptr);
    WinAPI_EnsureLoaded();
    const RECT& r = GraphicsState.FullScreenDisplayRect;
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, WinAPI.GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(r.bottom, WinAPI.GetSystemMetrics(SM_CYSCREEN));
    Graphics_Platform_FreeDisplayInfo();
}

// With no room to scale into, or no screen size, a position has no counterpart: nothing is written.
TEST_F(FakeDisplays, AnEmptyScaleRectangleOrScreenConvertsNoPosition)
{
    Use({WIDE});
    Screen(640, 480, 32);
    GraphicsState.FullScreenResolutionModeInEffect = 3;
    GraphicsState.FullScreenDisplayMode = DISPLAY_MODE{0, 0, 32, 60};
    int x = -9, y = -9;
    EXPECT_EQ(Graphics_DisplayToScreenPos(5, 5, &x, &y), 0);
    EXPECT_EQ(x, -9);
    EXPECT_EQ(y, -9);
    Screen(0, 0, 32);
    EXPECT_EQ(Graphics_ScreenToDisplayPos(5, 5, &x, &y), 0);
    EXPECT_EQ(x, -9);
    EXPECT_EQ(y, -9);
}

TEST_F(FakeDisplays, DisplayQueriesRefuseBadIndices)
{
    Use({WIDE, SMALL});
    EXPECT_EQ(CountDisplays(), 2);
    int x = -1, y = -1, w = -1, h = -1, primary = -1, rate = -1;
    EXPECT_EQ(DescribeDisplay(1, &x, &y, &w, &h, &primary, &rate), 0);
    EXPECT_EQ(x, 1920);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 720);
    EXPECT_EQ(primary, 0);
    EXPECT_EQ(rate, 60);
    EXPECT_EQ(CountDisplayModes(0), 5);
    EXPECT_EQ(QueryDisplayModeAt(3, 0), (DISPLAY_MODE{1920, 1080, 32, 60}));
    const DISPLAY_MODE none = {-1, -1, -1, -1};
    for (int bad : {-1, 2, 1000}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(DescribeDisplay(bad, &x, nullptr, nullptr, nullptr, nullptr, nullptr), -1);
        EXPECT_EQ(CountDisplayModes(bad), -1);
        EXPECT_EQ(QueryDisplayModeAt(0, bad), none);
        EXPECT_EQ(QueryLargestDisplayMode(nullptr, nullptr, bad), -1);
    }
    EXPECT_EQ(QueryDisplayModeAt(5, 0), none);
    EXPECT_EQ(QueryDisplayModeAt(-1, 0), none);
    int width = 0, height = 0;
    EXPECT_EQ(QueryLargestDisplayMode(&width, &height, 0), 0);
    EXPECT_EQ(width, 2560);
    EXPECT_EQ(height, 1440);
    // A bad index leaves the selection as it was.
    ASSERT_EQ(SelectDisplay(1), 0);
    EXPECT_EQ(SelectDisplay(2), -1);
    EXPECT_EQ(Graphics_Platform_GetTargetMonitor(), 1);
}

TEST_F(FakeDisplays, FullScreenDisplayModeIsNoModeInWindowModeOrMode0)
{
    Use({WIDE});
    Screen(640, 480, 16, 60);
    GraphicsState.FullScreenResolutionModeInEffect = 0;
    EXPECT_EQ(QueryFullScreenDisplayMode(), (DISPLAY_MODE{-1, -1, -1, -1}));
    GraphicsState.FullScreenResolutionModeInEffect = 2;
    GraphicsState.FullScreenDisplayMode = DISPLAY_MODE{};
    EXPECT_EQ(QueryFullScreenDisplayMode(), (DISPLAY_MODE{640, 480, 16, 60}));
    WindowState.Settings.WindowMode = 1;
    EXPECT_EQ(QueryFullScreenDisplayMode(), (DISPLAY_MODE{-1, -1, -1, -1}));
}

// The software path switches the display itself: to the desktop mode it succeeds, a 24-bit choice is refused
// before any change is tried.
TEST_F(FakeDisplays, TheSoftwarePathSwitchesTheDisplayToSupportedDepthsOnly)
{
    WinAPI_EnsureLoaded();
    DISPLAY_MODE desktop = Graphics_Platform_GetDesktopMode();
    ASSERT_GT(desktop.Width, 0);
    FAKE_DISPLAY same = {{0, 0, desktop.Width, desktop.Height}, desktop.Width, desktop.Height, 32, 0, {}};
    FAKE_DISPLAY deep = same;
    deep.Depth = 24;
    Use({deep});
    Screen(640, 480, 32);
    GraphicsState.FullScreenResolutionModeInEffect = 0;
    int refused = 0;
    std::wstring refusedLog = CaptureLog([&] { refused = Graphics_Platform_ChangeScreenMode(); });
    Use({same});
    int changed = 0;
    std::wstring captured = CaptureLog([&] { changed = Graphics_Platform_ChangeScreenMode(); });
    WinAPI.ChangeDisplaySettingsA(nullptr, 0);
    EXPECT_EQ(refused, -1);
    EXPECT_NE(refusedLog.find(L"ＨＶライブラリが対応していない画面カラーモードが指定されました"), std::wstring::npos);
    EXPECT_EQ(refusedLog.find(L"画面解像度を変更します"), std::wstring::npos);
    EXPECT_EQ(changed, 0);
    EXPECT_NE(captured.find(L"成功しました"), std::wstring::npos);
    EXPECT_EQ(GraphicsPlatform.DisplayModeChanged, 1);
    EXPECT_EQ(GraphicsPresentState.BlackFrameCount, 10);
    GraphicsPresentState.BlackFrameCount = 0;
}

// One display change as the display was asked for it.
struct MODE_CHANGE {
    DWORD Bits, Frequency, Fields, Flags;
    bool operator==(const MODE_CHANGE& o) const
    {
        return Bits == o.Bits && Frequency == o.Frequency && Fields == o.Fields && Flags == o.Flags;
    }
};

void PrintTo(const MODE_CHANGE& c, std::ostream* out)
{
    *out << c.Bits << " bit @" << c.Frequency << " fields 0x" << std::hex << c.Fields << std::dec << " flags "
         << c.Flags;
}

std::vector<MODE_CHANGE> ModeChanges;
int ModeChangesAccepted = 0;

// Accepts the attempt of this number (1 = the first) and refuses every other; 0 refuses them all.
LONG WINAPI RecordModeChange(DEVMODEA* mode, DWORD flags)
{
    EXPECT_EQ(mode->dmSize, 156);
    EXPECT_EQ(mode->dmPelsWidth, 1280u);
    EXPECT_EQ(mode->dmPelsHeight, 960u);
    ModeChanges.push_back({mode->dmBitsPerPel, mode->dmDisplayFrequency, mode->dmFields, flags});
    return static_cast<int>(ModeChanges.size()) == ModeChangesAccepted ? DISP_CHANGE_SUCCESSFUL : DISP_CHANGE_BADMODE;
}

// The software path asks for the chosen mode at the screen's rate first, then without a rate, then (when it
// runs alone) at 32 bits; every refusal but the rate's fails the change.
TEST_F(FakeDisplays, TheSoftwarePathFallsBackWithoutTheRateThenAt32Bits)
{
    const DWORD sized = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
    const MODE_CHANGE atRate = {16, 75, sized | DM_DISPLAYFREQUENCY, CDS_FULLSCREEN};
    const MODE_CHANGE anyRate = {16, 0, sized, 0};
    const MODE_CHANGE deeper = {32, 0, sized, 0};
    const struct {
        const char* Name;
        int Depth, Rate, SoftwareOnly, Accepted;
        std::vector<MODE_CHANGE> Tried;
        int Result, RateAfter;
    } cases[] = {
        {"the rate taken", 32, 75, 0, 1, {atRate}, 0, 75},
        {"no rate asked", 32, 0, 0, 1, {{16, 0, sized, CDS_FULLSCREEN}}, 0, 0},
        {"the rate refused", 32, 75, 0, 2, {atRate, anyRate}, 0, 0},
        {"32 bits when running alone", 32, 75, 1, 3, {atRate, anyRate, deeper}, 0, 0},
        {"no 32 bits with a device allowed", 32, 75, 0, 3, {atRate, anyRate}, -1, 0},
        {"every attempt refused", 32, 75, 1, 0, {atRate, anyRate, deeper}, -1, 0},
        {"a 24-bit display", 24, 75, 1, 1, {}, -1, 75},
    };
    WinAPI_EnsureLoaded();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        FAKE_DISPLAY display = {{0, 0, 1280, 960}, 1280, 960, c.Depth, 60, {}};
        Use({display});
        Screen(640, 480, 16, c.Rate);
        GraphicsState.FullScreenResolutionModeInEffect = 0;
        GraphicsState.NotUseHardware = c.SoftwareOnly;
        GraphicsPlatform.DisplayModeChanged = 0;
        GraphicsPresentState.BlackFrameCount = 0;
        ModeChanges.clear();
        ModeChangesAccepted = c.Accepted;
        int result = 1;
        std::wstring log;
        {
            HarvoTest::ScopedEntry<decltype(WinAPI.ChangeDisplaySettingsA)> fake(WinAPI.ChangeDisplaySettingsA,
                                                                                 RecordModeChange);
            log = CaptureLog([&] { result = Graphics_Platform_ChangeScreenMode(); });
        }
        EXPECT_EQ(result, c.Result);
        EXPECT_EQ(ModeChanges, c.Tried);
        EXPECT_EQ(GraphicsState.ScreenRefreshRate, c.RateAfter);
        EXPECT_EQ(GraphicsPlatform.DisplayModeChanged, c.Result == 0 ? 1 : 0);
        EXPECT_EQ(GraphicsPresentState.BlackFrameCount, c.Result == 0 ? 10 : 0);
        const bool failedChange = c.Result != 0 && !c.Tried.empty();
        EXPECT_EQ(log.find(L"画面モードの変更に失敗しました\n") != std::wstring::npos, failedChange) << log;
        EXPECT_EQ(log.find(L"成功しました\n") != std::wstring::npos, c.Result == 0) << log;
    }
    GraphicsPresentState.BlackFrameCount = 0;
}

TEST_F(FakeDisplays, ScreenModeSettersBeforeStartUp)
{
    ASSERT_EQ(System_IsStarted(), 0);
    ASSERT_EQ(WindowState.MainWindow, nullptr);
    Screen(0, 0, 0);
    int width = -1, height = -1, depth = -1;
    EXPECT_EQ(GetStoredScreenMode(&width, &height, &depth), 0);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(depth, 0);
    GetMainScreenSize(&width, &height);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    EXPECT_EQ(GetScreenBitDepth(), 16);
    EXPECT_EQ(SetScreenMode(800, 600, 24, 0), -1);
    EXPECT_EQ(SetScreenMode(0, 600, 32, 0), -1);
    GetStoredScreenMode(&width, nullptr, nullptr);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(SetScreenMode(800, 600, 0, 0), 0);
    GetStoredScreenMode(&width, &height, &depth);
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 600);
    EXPECT_EQ(depth, 16);
    EXPECT_EQ(EnableSmallScreenEmulation(1), 0);
    EXPECT_EQ(SetScreenMode(1024, 768, 32, 0), 0);
    GetStoredScreenMode(&width, &height, &depth);
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 240);
    EXPECT_EQ(depth, 32);
    EXPECT_EQ(GraphicsState.FullScreenScalingFilter, 1);
}

} // namespace

namespace {

int MonitorPass = 0;
int MonitorsInFillPass = 1;

// The real primary monitor, reported once while counting and MonitorsInFillPass times while filling.
BOOL WINAPI ReportPrimary(HDC, LPCRECT, MONITORENUMPROC callback, LPARAM data)
{
    HMONITOR primary = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    int times = MonitorPass++ == 0 ? 1 : MonitorsInFillPass;
    for (int i = 0; i < times; i++) callback(primary, nullptr, nullptr, data);
    return TRUE;
}

BOOL WINAPI ReportNone(HDC, LPCRECT, MONITORENUMPROC, LPARAM)
{
    return TRUE;
}

// Builds the real table with the monitor enumeration replaced; its monitor count.
int BuildTableWith(decltype(WinAPI.EnumDisplayMonitors) enumerate)
{
    WinAPI_EnsureLoaded();
    const GRAPHICS_PLATFORM_STATE saved = GraphicsPlatform;
    GraphicsPlatform.Displays = nullptr;
    MonitorPass = 0;
    int count = -1;
    {
        HarvoTest::ScopedEntry<decltype(WinAPI.EnumDisplayMonitors)> fake(WinAPI.EnumDisplayMonitors, enumerate);
        if (Graphics_Platform_SetupDisplayInfo() == 0) count = GraphicsPlatform.DisplayCount;
    }
    if (count == 1) {
        EXPECT_EQ(GraphicsPlatform.Displays[0].IsPrimary, 1);
        EXPECT_GT(GraphicsPlatform.Displays[0].Width, 0);
    }
    Graphics_Platform_FreeDisplayInfo();
    GraphicsPlatform = saved;
    return count;
}

} // namespace

// A monitor attached between the counting and the filling pass is left out: the table holds the monitors
// counted, and nothing is written past it.
TEST(DisplayTable, AMonitorAttachedBetweenThePassesIsLeftOut)
{
    MonitorsInFillPass = 2;
    EXPECT_EQ(BuildTableWith(ReportPrimary), 1);
    MonitorsInFillPass = 1;
}

// A system that reports no monitor gets the one the screen's device context describes, not an empty table
// whose primary index names no entry.
TEST(DisplayTable, NoReportedMonitorGivesTheScreenAsTheOnlyOne)
{
    EXPECT_EQ(BuildTableWith(ReportNone), 1);
}
