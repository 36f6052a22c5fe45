// The main window's settings: mode and style, size and stretch, the settings
// kept across start-up, pumped windows, the cursor and dropped files; the
// system flags' last error, battery charge and precise wait; typed codes and
// desktop depth changes.
#include <gtest/gtest.h>

#include "Harvo.h"
#include "HvChar.h"
#include "HvClock.h"
#include "HvGraphics.h"
#include "HvGraphicsPlatform.h"
#include "HvInputString.h"
#include "HvSystem.h"
#include "HvTestEntries.h"
#include "HvTestLibrary.h"
#include "HvTestWideCodeText.h"
#include "HvWindow.h"
#include "HvWindowShape.h"
#include "HvWinAPI.h"
#include "HvWinAPIWrap.h"

#include <shlobj.h>

#include <string>
#include <vector>

using namespace Harvo;
using HarvoTest::StartedLibrary;

namespace {

class WindowSettingsGuard : public testing::Test {
protected:
    WINDOW_SETTINGS Saved = WindowState.Settings;
    GRAPHICS_SYSTEM_STATE SavedGraphics = GraphicsState;
    void TearDown() override
    {
        WindowState.Settings = Saved;
        GraphicsState = SavedGraphics;
    }
};

// An HDROP as the shell would hand it to WM_DROPFILES.
HGLOBAL MakeDrop(const std::vector<std::wstring>& paths)
{
    size_t units = 1;
    for (const std::wstring& path : paths) units += path.size() + 1;
    HGLOBAL block = GlobalAlloc(GHND, sizeof(DROPFILES) + units * sizeof(wchar_t));
    DROPFILES* drop = static_cast<DROPFILES*>(GlobalLock(block));
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = TRUE;
    wchar_t* text = reinterpret_cast<wchar_t*>(drop + 1);
    for (const std::wstring& path : paths) {
        memcpy(text, path.c_str(), (path.size() + 1) * sizeof(wchar_t));
        text += path.size() + 1;
    }
    *text = 0;
    GlobalUnlock(block);
    return block;
}

} // namespace

using WindowSettings = WindowSettingsGuard;

TEST_F(WindowSettings, StretchRatesAreStoredAndRead)
{
    SetWindowStretchRate(2.0, 0);
    double x, y;
    Window_GetStretchRatio(&x, &y);
    EXPECT_EQ(x, 2.0);
    EXPECT_EQ(y, 2.0);
    WindowState.Settings.StretchRateX = -1;
    WindowState.Settings.StretchRateY = 0;
    Window_GetStretchRatio(&x, &y);
    EXPECT_EQ(x, 1.0);
    EXPECT_EQ(y, 1.0);
    EXPECT_EQ(WindowState.Settings.StretchRateX, 1.0);
}

// The ratio a maximised window fits the screen with keeps its aspect (the
// smaller of the two), unless the size is the application's or resizing does
// not stretch; full screen at a resolution of its own is never stretched.
TEST_F(WindowSettings, StretchRatioOfAFittedOrFullScreenWindow)
{
    SetScreenMode(640, 480, 32, 60);
    const struct {
        const char* Name;
        int WindowMode, FullScreenMode, NoStretch, ClientSizeSet;
        double X, Y;
    } cases[] = {
        {"fitted", 1, 0, 0, 0, 2.25, 2.25},
        {"resizing without stretch", 1, 0, 1, 0, 3.0, 1.5},
        {"a size of the application's", 1, 0, 0, 1, 3.0, 1.5},
        {"full screen at its own resolution", 0, 1, 0, 0, 1.0, 1.0},
        {"full screen at the desktop resolution", 0, 0, 0, 0, 2.25, 2.25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        WindowState.Settings.StretchRateX = 3.0;
        WindowState.Settings.StretchRateY = 1.5;
        WindowState.Settings.WindowMode = c.WindowMode;
        GraphicsState.FullScreenResolutionModeInEffect = c.FullScreenMode;
        WindowState.Settings.ResizeNoStretch = c.NoStretch;
        WindowState.Settings.ClientSizeSet = c.ClientSizeSet;
        WindowState.MaximizedFit = 1;
        WindowState.MaximizedClientRect = RECT{0, 0, 1921, 1081};
        double x = 0, y = 0;
        EXPECT_EQ(Window_GetStretchRatio(&x, &y), c.X);
        EXPECT_EQ(x, c.X);
        EXPECT_EQ(y, c.Y);
    }
    WindowState.MaximizedFit = 0;
}

TEST_F(WindowSettings, RefusedAndTruncatedSettings)
{
    EXPECT_EQ(SelectWindowStyle(12), -1);
    EXPECT_EQ(SelectWindowStyle(-1), -1);
    EXPECT_EQ(SetWindowZOrder(4, 1), -1);
    std::wstring longName(300, L'n');
    EXPECT_EQ(SetWindowClassNameW(longName.c_str()), 0);
    EXPECT_EQ(std::wstring(WindowState.Settings.ClassName), longName.substr(0, 255));
    SetShutdownCallbackW(nullptr, nullptr, L"");
    EXPECT_STREQ(WindowState.Settings.ShutdownReason, L"Wait...");
    SetCharRepeatFilterTime(-1);
    EXPECT_EQ(WindowState.Settings.CharRepeatInterval, 40);
    System_SetNoWindowFlag(1);
    EXPECT_EQ(SystemFlags.NoGraphics, 1);
    System_SetNoGraphicsFlag(0);
    EXPECT_EQ(SystemFlags.NoWindow, 1);
    EXPECT_EQ(SystemFlags.NoGraphics, 0);
    System_SetNoWindowFlag(0);
}

// The class is named after a window text set before start-up, else by the
// default name; an empty text names no class (a class needs a name).
TEST_F(WindowSettings, TheClassNameComesFromTheWindowTextOrTheDefault)
{
    const struct {
        int TextSet;
        const wchar_t* Text;
        const wchar_t* Expected;
    } cases[] = {{0, L"Unset", L"H123987V"}, {1, L"Mine", L"Mine"}, {1, L"", L"H123987V"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "text set " << c.TextSet << ", length " << wcslen(c.Text));
        WindowState.Settings.ClassName[0] = 0;
        WindowState.Settings.WindowTextSet = c.TextSet;
        wcscpy(WindowState.Settings.WindowText, c.Text);
        Window_SetupClassName();
        EXPECT_STREQ(WindowState.Settings.ClassName, c.Expected);
    }
}

// Removing the first of three keeps the other two in their order (a removal
// that moved the last entry into the gap would swap them).
TEST_F(WindowSettings, PumpedWindowListKeepsItsOrder)
{
    WindowState.Settings.PumpedWindowCount = 0;
    HWND a = reinterpret_cast<HWND>(1), b = reinterpret_cast<HWND>(2), c = reinterpret_cast<HWND>(3);
    for (HWND window : {a, b, c}) EXPECT_EQ(AddPumpedWindow(window), 0);
    EXPECT_EQ(RemovePumpedWindow(a), 0);
    ASSERT_EQ(WindowState.Settings.PumpedWindowCount, 2);
    EXPECT_EQ(WindowState.Settings.PumpedWindows[0], b);
    EXPECT_EQ(WindowState.Settings.PumpedWindows[1], c);
    EXPECT_EQ(RemovePumpedWindow(a), -1) << "a window listed and removed before";
    ASSERT_EQ(WindowState.Settings.PumpedWindowCount, 2);
    EXPECT_EQ(WindowState.Settings.PumpedWindows[0], b);
    EXPECT_EQ(WindowState.Settings.PumpedWindows[1], c);
    for (int i = 2; i < 100; i++) EXPECT_EQ(AddPumpedWindow(a), 0);
    EXPECT_EQ(AddPumpedWindow(a), -1) << "the 101st window is refused";
    WindowState.Settings.PumpedWindowCount = 0;
}

TEST_F(WindowSettings, CharacterSetNumbersSelectTheirCodePages)
{
    const int saved = GetCharCodeSetting();
    const struct {
        int Type;
        int Code;
    } cases[] = {{1, CHAR_CODE_CP932}, {2, CHAR_CODE_CP949}, {3, CHAR_CODE_CP950}, {4, CHAR_CODE_CP936},
                 {5, CHAR_CODE_CP1252}, {6, CHAR_CODE_LATIN9}, {0, CHAR_CODE_CP932}, {9, CHAR_CODE_CP932},
                 {-1, CHAR_CODE_CP932}};
    for (const auto& c : cases) {
        SetApplicationCharSet(c.Type == 1 ? 2 : 1);
        EXPECT_EQ(SetApplicationCharSet(c.Type), 0);
        EXPECT_EQ(GetCharCodeSetting(), c.Code) << "type " << c.Type;
    }
    CharCode_SetCharCode(saved);
}

// The last Alt character comes back in the application's code (a two-byte character whole), and
// only a read that clears forgets it.
TEST_F(WindowSettings, LastSysCharConvertsAndClears)
{
    const int saved = GetCharCodeSetting();
    CharCode_SetCharCode(CHAR_CODE_CP932);
    const struct {
        wchar_t Stored;
        int Narrow;
    } cases[] = {{L'a', 'a'}, {0x3042, 0x82A0}, {0xFF71, 0xB1}, {0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "character " << static_cast<int>(c.Stored));
        WindowState.LastSysChar = c.Stored;
        EXPECT_EQ(GetLastSysChar(0), c.Narrow);
        EXPECT_EQ(GetLastSysCharW(0), c.Stored) << "a read without clearing keeps it";
        EXPECT_EQ(GetLastSysCharW(1), c.Stored);
        EXPECT_EQ(GetLastSysChar(0), 0);
        WindowState.LastSysChar = c.Stored;
        EXPECT_EQ(GetLastSysChar(1), c.Narrow);
        EXPECT_EQ(GetLastSysCharW(0), 0);
    }
    CharCode_SetCharCode(saved);
}

// An attached window lends the screen its client size: the child drawn into when there is one, else
// the user window, also when the child is taken away again.
TEST_F(WindowSettings, AttachedWindowsLendTheirClientSize)
{
    ASSERT_EQ(SystemFlags.Started, 0);
    HWND user = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 320, 200, nullptr, nullptr, nullptr, nullptr);
    HWND child = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 160, 96, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(user, nullptr);
    ASSERT_NE(child, nullptr);
    ChangeWindowMode(0);
    SetScreenMode(640, 480, 32, 60);
    const struct {
        int AttachChild;
        HWND Window;
        int Width, Height;
    } steps[] = {{1, child, 160, 96}, {1, nullptr, 160, 96}, {0, user, 320, 200},
                 {1, child, 160, 96}, {1, nullptr, 320, 200}, {0, nullptr, 320, 200}};
    for (const auto& step : steps) {
        SCOPED_TRACE(testing::Message() << (step.AttachChild ? "child " : "user ") << step.Window);
        EXPECT_EQ(step.AttachChild ? AttachUserChildWindow(step.Window) : AttachUserWindow(step.Window), 0);
        int width = 0, height = 0;
        GetMainScreenSize(&width, &height);
        EXPECT_EQ(width, step.Width);
        EXPECT_EQ(height, step.Height);
        EXPECT_EQ(WindowState.Settings.WindowMode, 1);
    }
    EXPECT_EQ(WindowState.Settings.UserWindowMode, 0);
    DestroyWindow(child);
    DestroyWindow(user);
}

// Memory above 2 GiB is counted in 64 bits and reported in megabytes.
TEST_F(WindowSettings, MachineInfoReportsMemoryInMegabytes)
{
    WindowState.Settings.TotalMemory = 3221225472LL;
    WindowState.Settings.FreeMemory = 1048576LL * 5 / 2;
    double total = 0, free = 0;
    ASSERT_EQ(GetMachineInfo(nullptr, nullptr, nullptr, nullptr, &free, &total, nullptr, nullptr, nullptr, nullptr),
              0);
    EXPECT_EQ(total, 3072.0);
    EXPECT_EQ(free, 2.5);
}

// Before start-up a paint fills the window with the background colour, unless the window has a shape
// (its picture stays); a forced paint always fills.
TEST_F(WindowSettings, APaintBeforeStartUpFillsOnlyAnUnshapedWindow)
{
    ASSERT_EQ(SystemFlags.Started, 0);
    WinAPI_EnsureLoaded();
    const struct {
        bool Shaped;
        int Force;
        COLORREF Expected;
    } cases[] = {{false, 0, RGB(0, 0, 0)}, {true, 0, RGB(255, 255, 255)}, {true, 1, RGB(0, 0, 0)}};
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 8, 8);
    HGDIOBJ old = SelectObject(dc, bitmap);
    const RECT rect = {0, 0, 8, 8};
    HRGN savedRegion = WindowShapeState.WindowRegion;
    HRGN shape = CreateRectRgn(0, 0, 8, 8);
    for (const auto& c : cases) {
        FillRect(dc, &rect, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        WindowShapeState.WindowRegion = c.Shaped ? shape : nullptr;
        EXPECT_EQ(Window_OnPaint(dc, &rect, c.Force), 0);
        EXPECT_EQ(GetPixel(dc, 4, 4), c.Expected) << "shaped " << c.Shaped << ", forced " << c.Force;
    }
    WindowShapeState.WindowRegion = savedRegion;
    WindowState.RepaintRequest = 0;
    DeleteObject(shape);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
}

TEST_F(WindowSettings, DesktopCompositionIsAskedForOnlyWhenItsStateChanges)
{
    static std::vector<UINT> calls;
    calls.clear();
    WinAPI_EnsureLoaded();
    auto saved = WinAPI.DwmEnableComposition;
    WinAPI.DwmEnableComposition = [](UINT on) -> HRESULT {
        calls.push_back(on);
        return S_OK;
    };
    WindowState.Settings.DwmCompositionOff = 0;
    for (int on : {1, 0, 0, 1, 1, 0}) Window_EnableDwmComposition(on);
    WinAPI.DwmEnableComposition = saved;
    EXPECT_EQ(calls, (std::vector<UINT>{DWM_EC_DISABLECOMPOSITION, DWM_EC_ENABLECOMPOSITION, DWM_EC_DISABLECOMPOSITION}));
}

TEST_F(WindowSettings, LastErrorMessageStaysTerminated)
{
    std::wstring longText(5000, L'e');
    System_SetLastError(7, longText.c_str());
    EXPECT_EQ(System_GetLastErrorCode(), 7);
    EXPECT_EQ(std::wstring(SystemFlags.LastErrorMessage).size(), 8192 / sizeof(wchar_t) - 1);
    System_SetLastError(0, nullptr);
    EXPECT_EQ(SystemFlags.LastErrorMessage[0], 0);
}

namespace {

SYSTEM_POWER_STATUS ReportedPower;
BOOL ReportedPowerResult;

BOOL WINAPI ReportPower(LPSYSTEM_POWER_STATUS status)
{
    *status = ReportedPower;
    return ReportedPowerResult;
}

} // namespace

// Mains power counts as full; an unknown charge (255) and a status the system
// cannot give are both -1, never read as a charge.
TEST(SystemFlags, BatteryPercentReadsThePowerStatus)
{
    WinAPI_EnsureLoaded();
    HarvoTest::ScopedEntry<decltype(WinAPI.GetSystemPowerStatus)> entry(WinAPI.GetSystemPowerStatus, ReportPower);
    struct CASE {
        BYTE Line, Percent;
        BOOL Read;
        int Expected;
    } cases[] = {{1, 40, TRUE, 100}, {0, 57, TRUE, 57}, {0, 0, TRUE, 0}, {0, 255, TRUE, -1},
                 {255, 255, TRUE, -1}, {0, 57, FALSE, -1}};
    for (const CASE& c : cases) {
        ReportedPower = {};
        ReportedPower.ACLineStatus = c.Line;
        ReportedPower.BatteryLifePercent = c.Percent;
        ReportedPowerResult = c.Read;
        EXPECT_EQ(System_GetBatteryPercent(), c.Expected) << int(c.Line) << " " << int(c.Percent) << " " << c.Read;
    }
}

// Waits of more than 4 ms run message passes, and a pass that ends the run ends
// the wait; shorter waits only spin, so nothing ends them early.
TEST(SystemFlags, PreciseWaitPassesMessagesOnlyForLongWaits)
{
    struct CASE {
        int Milliseconds, Quit;
        double AtLeast, Below;
    } cases[] = {{3, 1, 3.0, 1000.0}, {4, 1, 4.0, 1000.0}, {40, 1, 0.0, 30.0}, {12, 0, 12.0, 1000.0}};
    int savedQuit = WindowState.QuitFlag;
    for (const CASE& c : cases) {
        WindowState.QuitFlag = c.Quit;
        uint64_t start = System_GetPerformanceCounter();
        EXPECT_EQ(WaitMillisecondsPrecise(c.Milliseconds), 0);
        double elapsed = static_cast<double>(System_GetPerformanceCounter() - start) * 1000.0 /
                         static_cast<double>(System_GetPerformanceFrequency());
        EXPECT_GE(elapsed, c.AtLeast) << c.Milliseconds << " ms, quit " << c.Quit;
        EXPECT_LT(elapsed, c.Below) << c.Milliseconds << " ms, quit " << c.Quit;
    }
    WindowState.QuitFlag = savedQuit;
}

TEST_F(WindowSettings, SettingsMadeBeforeStartUpSurviveIt)
{
    HarvoTest::UseWindowModeInBackground();
    SetScreenMode(320, 200, 32, 60);
    SetWindowCaptionW(L"Survivor");
    SetWindowClassNameW(L"");
    SelectWindowStyle(7);
    AllowWindowResize(1, 1);
    SetWindowStretchRate(2.0, 2.0);
    ASSERT_EQ(StartLibrary(), 0);
    HWND window = FindWindowW(L"Survivor", L"Survivor");
    EXPECT_EQ(window, WindowState.MainWindow) << "a window text set before start-up names the class";
    RECT client;
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, 640);
    EXPECT_EQ(client.bottom, 400);
    LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    EXPECT_NE(style & WS_MAXIMIZEBOX, 0);
    EXPECT_NE(style & WS_THICKFRAME, 0);
    EXPECT_EQ(SetWindowClassNameW(L"Late"), -1) << "the class name is fixed once the window exists";
    EXPECT_EQ(EndLibrary(), 0);
    SetWindowCaptionW(L"Harvo");
    WindowState.Settings.WindowTextSet = 0;
    SetWindowClassNameW(L"");
}

class StartedWindow : public StartedLibrary {
protected:
    WINDOW_SETTINGS Saved = WindowState.Settings;
    void TearDown() override
    {
        StartedLibrary::TearDown();
        WindowState.Settings = Saved;
    }
};

TEST_F(StartedWindow, StyleSevenWithTheUserToggleHasNoSizingFrame)
{
    AllowWindowResize(0, 1);
    SelectWindowStyle(7);
    AllowUserWindowModeToggle(1, nullptr, nullptr);
    LONG_PTR style = GetWindowLongPtrW(WindowState.MainWindow, GWL_STYLE);
    EXPECT_NE(style & WS_MINIMIZEBOX, 0);
    EXPECT_NE(style & WS_MAXIMIZEBOX, 0);
    EXPECT_EQ(style & WS_THICKFRAME, 0);
    EXPECT_EQ(ChangeWindowMode(1), 0) << "already in window mode";
}

TEST_F(StartedWindow, ClientSizeAfterStartUpBecomesStretchRates)
{
    SetScreenMode(640, 480, 32, 60);
    SetWindowClientSize(1280, 720);
    double x, y;
    Window_GetStretchRatio(&x, &y);
    EXPECT_DOUBLE_EQ(x, 2.0);
    EXPECT_DOUBLE_EQ(y, 1.5);
    RECT client;
    GetClientRect(WindowState.MainWindow, &client);
    EXPECT_EQ(client.right, 1280);
    EXPECT_EQ(client.bottom, 720);

    SetWindowStretchRate(2.0, 2.0);
    WindowState.ClientScreenRect = RECT{100, 200, 1380, 1160};
    int drawX, drawY;
    Window_ScreenToDrawPosition(300, 400, &drawX, &drawY);
    EXPECT_EQ(drawX, 100);
    EXPECT_EQ(drawY, 100);
}

// Asking again for the rates in force changes nothing: the window keeps the
// size it was given since, where applying the style again would refit it.
TEST_F(StartedWindow, TheStretchRatesInForceAskedAgainLeaveTheWindowAlone)
{
    ASSERT_EQ(SetScreenMode(400, 300, 32, 60), 0);
    ASSERT_EQ(SetWindowStretchRate(2.0, 2.0), 0);
    HWND window = WindowState.MainWindow;
    RECT client;
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, 800);
    EXPECT_EQ(client.bottom, 600);
    SetWindowPos(window, nullptr, 0, 0, 500, 400, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_EQ(SetWindowStretchRate(2.0, 0), 0);
    RECT outer;
    GetWindowRect(window, &outer);
    EXPECT_EQ(outer.right - outer.left, 500);
    EXPECT_EQ(outer.bottom - outer.top, 400);
    SetWindowStretchRate(1.0, 1.0);
}

// A stretch rate equal to the display's DPI over 96 counts as no stretch, so re-applying the style keeps the outer
// size the window has; at 96 DPI the same rate sizes the client area to the stretched screen.
TEST_F(StartedWindow, StretchMatchingTheDisplayDpiKeepsTheOuterSize)
{
    ASSERT_EQ(SetScreenMode(400, 300, 32, 60), 0);
    if (GraphicsPlatform.Displays == nullptr) Graphics_Platform_SetupDisplayInfo();
    int index = Graphics_Platform_GetTargetMonitor();
    ASSERT_TRUE(index >= 0 && index < GraphicsPlatform.DisplayCount);
    DISPLAY_MONITOR& monitor = GraphicsPlatform.Displays[index];
    const int savedX = monitor.DpiX, savedY = monitor.DpiY;
    struct CASE {
        int Dpi;
        bool KeepsOuterSize;
    };
    const CASE cases[] = {{144, true}, {96, false}};
    HWND window = WindowState.MainWindow;
    for (const CASE& c : cases) {
        monitor.DpiX = monitor.DpiY = c.Dpi;
        SetWindowStretchRate(1.5, 1.5);
        SetWindowPos(window, nullptr, 0, 0, 500, 400, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        SelectWindowStyle(0);
        RECT outer, client;
        GetWindowRect(window, &outer);
        GetClientRect(window, &client);
        if (c.KeepsOuterSize) {
            EXPECT_EQ(outer.right - outer.left, 500) << c.Dpi;
            EXPECT_EQ(outer.bottom - outer.top, 400) << c.Dpi;
        } else {
            EXPECT_EQ(client.right, 600) << c.Dpi;
            EXPECT_EQ(client.bottom, 450) << c.Dpi;
        }
        SetWindowStretchRate(1.0, 1.0);
    }
    monitor.DpiX = savedX;
    monitor.DpiY = savedY;
}

TEST_F(StartedWindow, CentringLeavesRoomForTheTaskBar)
{
    WNDCLASSEXW trayClass = {};
    trayClass.cbSize = sizeof(trayClass);
    trayClass.lpfnWndProc = DefWindowProcW;
    trayClass.hInstance = GetModuleHandleW(nullptr);
    trayClass.lpszClassName = L"Shell_TrayWnd";
    RegisterClassExW(&trayClass);
    int displayWidth = GetSystemMetrics(SM_CXSCREEN), displayHeight = GetSystemMetrics(SM_CYSCREEN);
    HWND tray = CreateWindowExW(0, L"Shell_TrayWnd", L"", WS_POPUP, 0, displayHeight - 40, displayWidth, 40, nullptr,
                                nullptr, trayClass.hInstance, nullptr);
    ASSERT_NE(tray, nullptr);
    SelectWindowStyle(0);
    RECT window;
    GetWindowRect(WindowState.MainWindow, &window);
    int outerWidth = window.right - window.left, outerHeight = window.bottom - window.top;
    EXPECT_EQ(window.left, (displayWidth - outerWidth) / 2);
    EXPECT_EQ(window.top, (displayHeight - 40 - outerHeight) / 2);
    DestroyWindow(tray);
    UnregisterClassW(L"Shell_TrayWnd", trayClass.hInstance);
}

namespace {

// The display count of the cursor: shown while it is 0 or more.
int CursorDisplayCount()
{
    int count = ShowCursor(TRUE) - 1;
    ShowCursor(FALSE);
    return count;
}

RECT ClientOnDesktop(HWND window)
{
    RECT client;
    GetClientRect(window, &client);
    POINT topLeft = {0, 0};
    ClientToScreen(window, &topLeft);
    return RECT{topLeft.x, topLeft.y, topLeft.x + client.right, topLeft.y + client.bottom};
}

bool PointerMovesTo(POINT to)
{
    POINT at;
    return SetCursorPos(to.x, to.y) && GetCursorPos(&at) && at.x == to.x && at.y == to.y;
}

} // namespace

// A hidden cursor in window mode is hidden over the client area only: each
// re-apply shows it over the caption and hides it again over the picture.
TEST_F(StartedWindow, AHiddenCursorShowsOverTheCaptionOnly)
{
    ASSERT_EQ(Window_ToolbarHeight(), 0);
    RECT client = ClientOnDesktop(WindowState.MainWindow);
    POINT inside = {(client.left + client.right) / 2, (client.top + client.bottom) / 2};
    POINT caption = {inside.x, client.top - 4};
    if (caption.y < 0 || !PointerMovesTo(inside)) GTEST_SKIP() << "the pointer cannot be placed over the window";
    ASSERT_EQ(SetCursorVisible(0), 0);
    const struct {
        const char* Over;
        POINT At;
        bool Shown;
    } cases[] = {{"caption", caption, true}, {"client area", inside, false}, {"caption again", caption, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Over);
        ASSERT_TRUE(PointerMovesTo(c.At));
        EXPECT_EQ(SetCursorVisible(-1), 0);
        EXPECT_EQ(CursorDisplayCount() >= 0, c.Shown);
    }
    SetCursorVisible(1);
    EXPECT_GE(CursorDisplayCount(), 0);
}

// Screen positions go to the desktop scaled by the stretch and clamped to the
// stretched screen, and come back as the same screen positions.
TEST_F(StartedWindow, CursorPositionsMapBetweenTheScreenAndTheDesktop)
{
    ASSERT_EQ(SetScreenMode(400, 300, 32, 60), 0);
    ASSERT_EQ(SetWindowStretchRate(2.0, 2.0), 0);
    ASSERT_EQ(Window_ToolbarHeight(), 0);
    RECT client = ClientOnDesktop(WindowState.MainWindow);
    ASSERT_EQ(client.right - client.left, 800);
    if (!PointerMovesTo(POINT{client.left + 1, client.top + 1})) GTEST_SKIP() << "the pointer cannot be moved here";
    const struct {
        int X, Y;
        int DesktopX, DesktopY;
        int BackX, BackY;
    } cases[] = {
        {10, 20, 20, 40, 10, 20},
        {-5, 310, 0, 600, 0, 300},
        {399, -1, 798, 0, 399, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.X << ", " << c.Y);
        EXPECT_EQ(Window_SetCursorScreenPosition(c.X, c.Y), 0);
        POINT at;
        GetCursorPos(&at);
        EXPECT_EQ(at.x, client.left + c.DesktopX);
        EXPECT_EQ(at.y, client.top + c.DesktopY);
        int x = -1, y = -1;
        EXPECT_EQ(Window_GetCursorScreenPosition(&x, &y), 0);
        EXPECT_EQ(x, c.BackX);
        EXPECT_EQ(y, c.BackY);
    }
    SetWindowStretchRate(1.0, 1.0);
}

namespace {

// The clip rectangles asked for, an empty one for a release.
std::vector<RECT> Clips;
BOOL WINAPI RecordClip(const RECT* rect)
{
    Clips.push_back(rect != nullptr ? *rect : RECT{});
    return TRUE;
}

} // namespace

// Confining the cursor while the window is inactive releases it; the next
// message pass of the active window, with the pointer over the client area,
// confines it to that area, and allowing it out releases it again.
TEST_F(StartedWindow, ConfinementWaitsForTheActiveWindowAndThePointerInside)
{
    RECT client = ClientOnDesktop(WindowState.MainWindow);
    if (!PointerMovesTo(POINT{(client.left + client.right) / 2, (client.top + client.bottom) / 2})) {
        GTEST_SKIP() << "the pointer cannot be placed over the window";
    }
    // Activation messages still pending would release the pointer in between: they go first.
    System_DispatchWindowMessages();
    HarvoTest::ScopedEntry<decltype(WinAPI.ClipCursor)> clip(WinAPI.ClipCursor, RecordClip);
    Clips.clear();
    const int active = WindowState.Active;
    WindowState.Active = 0;
    EXPECT_EQ(AllowCursorOutsideWindow(0), 0);
    WindowState.Active = 1;
    ASSERT_FALSE(Clips.empty());
    EXPECT_TRUE(IsRectEmpty(&Clips.back())) << "released while inactive";
    const size_t released = Clips.size();
    System_DispatchWindowMessages();
    ASSERT_GT(Clips.size(), released) << "the message pass confines the pointer";
    EXPECT_TRUE(EqualRect(&Clips.back(), &WindowState.ClientScreenRect));
    const size_t confined = Clips.size();
    EXPECT_EQ(AllowCursorOutsideWindow(1), 0);
    ASSERT_GT(Clips.size(), confined);
    EXPECT_TRUE(IsRectEmpty(&Clips.back()));
    WindowState.Active = active;
}

// A layered window placed at an explicit position takes the screen's size, the
// caption rows on top of it; without the layered mode it keeps its frame.
TEST_F(StartedWindow, ALayeredWindowPlacedAtAPositionTakesTheScreenSize)
{
    ASSERT_EQ(SetScreenMode(640, 480, 32, 60), 0);
    SetWindowStretchRate(1.0, 1.0);
    SelectWindowStyle(0);
    ASSERT_GT(WindowState.CaptionHeight, 0) << "style 0 has a caption";
    const struct {
        int Layered;
        int Width, Height;
    } cases[] = {{1, 640, 480 + WindowState.CaptionHeight}, {0, 640, 480}};
    for (const auto& c : cases) {
        WindowShapeState.LayeredAlpha = c.Layered;
        WindowState.Settings.WindowPosSet = 1;
        WindowState.Settings.WindowPosX = 50;
        WindowState.Settings.WindowPosY = 60;
        EXPECT_EQ(Window_FitSize(), 0);
        RECT outer, client;
        GetWindowRect(WindowState.MainWindow, &outer);
        GetClientRect(WindowState.MainWindow, &client);
        EXPECT_EQ(outer.left, 50) << c.Layered;
        EXPECT_EQ(outer.top, 60) << c.Layered;
        if (c.Layered) {
            EXPECT_EQ(outer.right - outer.left, c.Width);
            EXPECT_EQ(outer.bottom - outer.top, c.Height);
        } else {
            EXPECT_EQ(client.right, c.Width) << "the client area keeps the screen size";
            EXPECT_EQ(client.bottom, c.Height);
        }
    }
    WindowShapeState.LayeredAlpha = 0;
}

// The end of the session runs the callback inside a block reason, and only
// where the system has both halves of the block reason.
TEST_F(StartedWindow, SessionEndRunsTheCallbackOnlyWithBothBlockReasonCalls)
{
    auto destroy = WinAPI.ShutdownBlockReasonDestroy;
    if (WinAPI.ShutdownBlockReasonCreate == nullptr || destroy == nullptr) {
        GTEST_SKIP() << "this system has no shutdown block reasons";
    }
    static int calls;
    calls = 0;
    ASSERT_EQ(SetShutdownCallbackW([](void* data) { *static_cast<int*>(data) += 1; }, &calls, L"Saving"), 0);
    SendMessageW(WindowState.MainWindow, WM_ENDSESSION, FALSE, 0);
    EXPECT_EQ(calls, 1);
    WinAPI.ShutdownBlockReasonDestroy = nullptr;
    SendMessageW(WindowState.MainWindow, WM_ENDSESSION, FALSE, 0);
    WinAPI.ShutdownBlockReasonDestroy = destroy;
    EXPECT_EQ(calls, 1) << "no block reason is made that could not be destroyed";
    SetShutdownCallbackW(nullptr, nullptr, nullptr);
}

TEST_F(StartedWindow, DroppedFilesWaitOldestFirstUpToAThousand)
{
    std::vector<std::wstring> paths;
    for (int i = 0; i < 1005; i++) paths.push_back(L"C:\\drop\\" + std::to_wstring(i) + L".txt");
    SendMessageW(WindowState.MainWindow, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop(paths)), 0);
    EXPECT_EQ(GetDroppedFileCount(), 1000);
    EXPECT_EQ(GetDroppedFilePathW(nullptr, 0), static_cast<int>((paths[0].size() + 1) * sizeof(wchar_t)));
    EXPECT_EQ(GetDroppedFilePathW(reinterpret_cast<wchar_t*>(8), 0), GetDroppedFilePathW(nullptr, 0))
        << "a size of 0 asks for the size and never copies";
    int narrowBytes = GetDroppedFilePath(nullptr, 0);
    EXPECT_EQ(narrowBytes, static_cast<int>(paths[0].size() + 1));
    EXPECT_EQ(GetDroppedFilePath(reinterpret_cast<char*>(8), -1), narrowBytes) << "nor does a negative size";
    EXPECT_EQ(GetDroppedFilePathW(reinterpret_cast<wchar_t*>(8), -1), GetDroppedFilePathW(nullptr, 0));
    EXPECT_EQ(GetDroppedFileCount(), 1000);
    wchar_t path[64];
    EXPECT_EQ(GetDroppedFilePathW(path, sizeof(path)), 0);
    EXPECT_EQ(std::wstring(path), paths[0]);
    EXPECT_EQ(GetDroppedFilePathW(path, 8), 0);
    EXPECT_STREQ(path, L"C:\\") << "a small buffer cuts the path and keeps it terminated";
    EXPECT_EQ(GetDroppedFileCount(), 998);
    EXPECT_EQ(ClearDroppedFiles(), 0);
    EXPECT_EQ(GetDroppedFilePathW(path, sizeof(path)), -1);
}

TEST_F(StartedWindow, CloseLeftToTheApplicationKeepsTheWindow)
{
    SetDestroyOnClose(0);
    SendMessageW(WindowState.MainWindow, WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(WindowState.MainWindow));
    EXPECT_EQ(IsWindowCloseRequested(1), 1);
    EXPECT_EQ(IsWindowCloseRequested(0), 0);
    EXPECT_EQ(DispatchWindowMessages(), 0);
    SetDestroyOnClose(1);
}

// A system that exposes the whole window after every present of the back screen, as Wine does when a
// second presenter shares the window: the window procedure is wrapped so that a paint that presented
// leaves the window invalid again (at most 50 times, so that a pass that never ends still does).
struct EXPOSING_SYSTEM {
    WNDPROC Original = nullptr;
    uint64_t LastPresent = 0;
    int Presents = 0;
};
EXPOSING_SYSTEM Exposing;

LRESULT CALLBACK ExposeAfterPresent(HWND window, UINT message, WPARAM first, LPARAM second)
{
    LRESULT result = CallWindowProcW(Exposing.Original, window, message, first, second);
    if (message == WM_PAINT && GraphicsState.PresentTime[0] != Exposing.LastPresent) {
        Exposing.LastPresent = GraphicsState.PresentTime[0];
        if (++Exposing.Presents < 50) InvalidateRect(window, nullptr, FALSE);
    }
    return result;
}

TEST_F(StartedWindow, ExposedAfterEveryPresentAPassRepaintsOnceAndReturns)
{
    ASSERT_EQ(SetDrawTargetScreen(-2), 0);
    HWND window = WindowState.MainWindow;
    Exposing = EXPOSING_SYSTEM{};
    Exposing.Original = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ExposeAfterPresent)));
    for (int pass = 0; pass < 3; pass++) {
        // The last present long ago: the window shows an old picture, and the first paint repaints it.
        GraphicsState.PresentTime[0] = 0;
        Exposing.LastPresent = 0;
        Exposing.Presents = 0;
        InvalidateRect(window, nullptr, FALSE);
        EXPECT_EQ(DispatchWindowMessages(), 0);
        EXPECT_EQ(Exposing.Presents, 1) << "pass " << pass;
        EXPECT_EQ(WindowState.RepaintRequest, 1) << "the expose of the repaint waits as a request";
    }
    SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Exposing.Original));
}

// The main window maximised and restored by the system, with the maximise
// bookkeeping set up beforehand as a case needs it.
class MaximizedWindow : public StartedWindow {
protected:
    RECT Maximized{}; // where the system maximises the window

    void SetUp() override
    {
        StartedWindow::SetUp();
        ClearRecords();
        Maximize();
        Maximized = WindowState.WindowRect;
        Restore();
    }
    void ClearRecords()
    {
        WindowState.MaximizedWindowRect = RECT{};
        WindowState.MaximizedClientRect = RECT{};
        WindowState.SavedNormalValid = 0;
    }
    void Maximize() { ShowWindow(WindowState.MainWindow, SW_MAXIMIZE); }
    void Restore() { ShowWindow(WindowState.MainWindow, SW_RESTORE); }
    RECT WindowNow()
    {
        RECT r;
        GetWindowRect(WindowState.MainWindow, &r);
        return r;
    }
    RECT ClientNow()
    {
        RECT r;
        GetClientRect(WindowState.MainWindow, &r);
        return r;
    }
};

RECT Shifted(RECT r, LONG dx, LONG dy)
{
    return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

bool operator==(const RECT& a, const RECT& b)
{
    return EqualRect(&a, &b) != 0;
}

void PrintTo(const RECT& r, std::ostream* out)
{
    *out << "(" << r.left << ", " << r.top << ")-(" << r.right << ", " << r.bottom << ")";
}

TEST_F(MaximizedWindow, FirstMaximizeRecordsAndSavesRestoreClearsTheLatch)
{
    ASSERT_GT(Maximized.right - Maximized.left, 0);
    ClearRecords();
    Maximize();
    EXPECT_EQ(WindowState.MaximizedFit, 1);
    EXPECT_EQ(WindowState.MaximizedWindowRect, Maximized);
    EXPECT_EQ(WindowState.MaximizedClientRect, ClientNow());
    EXPECT_EQ(WindowNow(), Maximized) << "the fitting keeps the recorded placement";
    EXPECT_EQ(WindowState.PreviousWindowRect, Maximized);
    EXPECT_EQ(WindowState.SavedNormalValid, 1);
    EXPECT_EQ(WindowState.SavedNormalWindowRect, Maximized);
    EXPECT_EQ(WindowState.SavedNormalClientRect, WindowState.MaximizedClientRect);
    Restore();
    EXPECT_EQ(WindowState.MaximizedFit, 0);
    EXPECT_EQ(WindowState.MaximizedWindowRect, Maximized) << "the record outlives the restore";
}

TEST_F(MaximizedWindow, RecordShiftsByTheLastPlacementUnlessThreeEdgesStay)
{
    const RECT marker = {0, 0, 3, 3}; // an old client record no real maximise produces
    const RECT shorter = {Maximized.left, Maximized.top, Maximized.right, Maximized.bottom - 40};
    struct CASE {
        const char* Name;
        RECT OldWindow;
        RECT Previous;
        RECT WantWindow;
        bool KeepsOldClient;
    } cases[] = {
        {"same place: old records kept", Maximized, Maximized, Maximized, true},
        {"one edge moved: old records kept", shorter, shorter, shorter, true},
        {"placed away: shifted by as much", Maximized, Shifted(Maximized, 30, 20), Shifted(Maximized, 30, 20), false},
        {"other monitor: new record", Shifted(Maximized, 1920, 0), Shifted(Maximized, 1920, 0), Maximized, false},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.Name);
        WindowState.MaximizedWindowRect = c.OldWindow;
        WindowState.MaximizedClientRect = marker;
        WindowState.PreviousWindowRect = c.Previous;
        Maximize();
        EXPECT_EQ(WindowState.MaximizedWindowRect, c.WantWindow);
        EXPECT_EQ(WindowState.MaximizedClientRect, c.KeepsOldClient ? marker : ClientNow());
        EXPECT_EQ(WindowNow(), c.WantWindow);
        Restore();
    }
}

TEST_F(MaximizedWindow, SavedNormalRectangleIsDroppedWhenBarelyTouched)
{
    const RECT& m = Maximized;
    struct CASE {
        const char* Name;
        RECT Saved;
        bool Kept;
    } cases[] = {
        {"well inside", RECT{m.left + 100, m.top + 100, m.left + 400, m.top + 300}, true},
        {"32 pixels shared", RECT{m.right - 32, m.top, m.right + 500, m.bottom}, true},
        {"31 pixels shared on the right", RECT{m.right - 31, m.top, m.right + 500, m.bottom}, false},
        {"31 pixels shared at the top", RECT{m.left, m.top - 400, m.right, m.top + 31}, false},
        {"beside it", RECT{m.right + 10, m.top, m.right + 600, m.bottom}, false},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.Name);
        ClearRecords();
        WindowState.SavedNormalValid = 1;
        WindowState.SavedNormalWindowRect = c.Saved;
        Maximize();
        EXPECT_EQ(WindowState.SavedNormalValid, 1);
        EXPECT_EQ(WindowState.SavedNormalWindowRect, c.Kept ? c.Saved : Maximized);
        Restore();
    }
}

TEST_F(MaximizedWindow, FromMinimisedOrWithTheUserToggleNothingIsRecorded)
{
    const RECT earlier = {50, 60, 850, 660};
    ClearRecords();
    WindowState.MaximizedWindowRect = earlier;
    ShowWindow(WindowState.MainWindow, SW_MINIMIZE);
    EXPECT_EQ(WindowState.Minimised, 1);
    Maximize();
    EXPECT_EQ(WindowState.Minimised, 0);
    EXPECT_EQ(WindowState.MaximizedFit, 1);
    EXPECT_EQ(WindowState.MaximizedWindowRect, earlier);
    EXPECT_EQ(WindowState.SavedNormalValid, 0);
    EXPECT_EQ(WindowNow(), earlier) << "placed at the earlier record";
    Restore();

    ClearRecords();
    WindowState.Settings.UserModeToggle = 1;
    WindowState.PendingModeToggle = 0;
    Maximize();
    EXPECT_EQ(WindowState.PendingModeToggle, 1);
    EXPECT_EQ(WindowState.MaximizedFit, 0);
    EXPECT_EQ(WindowState.SavedNormalValid, 0);
    WindowState.PendingModeToggle = 0;
    WindowState.Settings.UserModeToggle = 0;
    Restore();
}

// Dragging with the screen's aspect kept: the edge's own dimension leads (at a
// corner the one stretched more), the other follows the screen's aspect, the
// smaller side never drops below 16, and the edges opposite the drag stay put.
TEST_F(StartedWindow, DraggingKeepsTheScreenAspectFromTheDraggedEdge)
{
    int screenWidth = 0, screenHeight = 0;
    GetMainScreenSize(&screenWidth, &screenHeight);
    ASSERT_EQ(screenWidth * 3, screenHeight * 4) << "the cases below are worked out for a 4:3 screen";
    HWND window = WindowState.MainWindow;
    RECT outer, client;
    GetWindowRect(window, &outer);
    GetClientRect(window, &client);
    const int frameWidth = (outer.right - outer.left) - client.right;
    const int frameHeight = (outer.bottom - outer.top) - client.bottom;
    struct CASE {
        WPARAM Edge;
        int Width, Height;       // the dragged client size
        int WantWidth, WantHeight;
    } cases[] = {
        {WMSZ_RIGHT, screenWidth * 5 / 4, 100, screenWidth * 5 / 4, screenHeight * 5 / 4},
        {WMSZ_BOTTOM, 100, screenHeight / 2, screenWidth / 2, screenHeight / 2},
        {WMSZ_BOTTOMRIGHT, screenWidth * 3 / 2, screenHeight / 2, screenWidth * 3 / 2, screenHeight * 3 / 2},
        {WMSZ_TOPLEFT, screenWidth / 4, screenHeight * 3 / 4, screenWidth * 3 / 4, screenHeight * 3 / 4},
        // Smaller than 16 either way: the height (the smaller side) gets 16, the width follows.
        {WMSZ_TOPLEFT, 8, 4, 16 * 4 / 3, 16},
    };
    for (const CASE& c : cases) {
        const LONG left = 100, top = 80;
        RECT dragged = {left, top, left + c.Width + frameWidth, top + c.Height + frameHeight};
        const RECT before = dragged;
        SendMessageW(window, WM_SIZING, c.Edge, reinterpret_cast<LPARAM>(&dragged));
        EXPECT_EQ(dragged.right - dragged.left - frameWidth, c.WantWidth) << "edge " << c.Edge;
        EXPECT_EQ(dragged.bottom - dragged.top - frameHeight, c.WantHeight) << "edge " << c.Edge;
        bool movesLeft = c.Edge == WMSZ_LEFT || c.Edge == WMSZ_TOPLEFT || c.Edge == WMSZ_BOTTOMLEFT;
        bool movesTop = c.Edge == WMSZ_TOP || c.Edge == WMSZ_TOPLEFT || c.Edge == WMSZ_TOPRIGHT;
        EXPECT_EQ(movesLeft ? dragged.right : dragged.left, movesLeft ? before.right : before.left) << "edge " << c.Edge;
        EXPECT_EQ(movesTop ? dragged.bottom : dragged.top, movesTop ? before.bottom : before.top) << "edge " << c.Edge;
    }
}

TEST_F(StartedWindow, WheelSumRestartsOnAChangeOfDirection)
{
    WindowState.WheelVertical = 0;
    for (int delta : {120, 120, -120}) {
        SendMessageW(WindowState.MainWindow, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(delta)), 0);
    }
    EXPECT_EQ(WindowState.WheelVertical, -120);
}

// Editing keys and characters reach the text-input ring as their codes. From
// version code 268 on, an auto-repeat of the same code within 40 ms is dropped
// (sent back to back, every repeat below is); older systems keep each one.
TEST_F(StartedWindow, TypedCodesReachTheRingAndQuickRepeatsAreDroppedFrom268)
{
    INPUT_STRING_STATE savedInput = InputStringState;
    InputStringState.Composing = 0;
    InputStringState.ImeOpen = 0;
    struct STROKE {
        UINT Message;
        WPARAM Code;
    } strokes[] = {{WM_KEYDOWN, VK_LEFT}, {WM_KEYDOWN, VK_LEFT}, {WM_KEYDOWN, VK_NEXT}, {WM_KEYDOWN, 'A'},
                   {WM_CHAR, 'a'},       {WM_CHAR, 'a'},       {WM_CHAR, 10},         {WM_CHAR, 2},
                   {WM_CHAR, 27}};
    struct CASE {
        int Version;
        std::wstring Ring;
    } cases[] = {{268, L"\x1D\x15" L"a\r\x1B"}, {267, L"\x1D\x1D\x15" L"aa\r\x1B"}};
    for (const CASE& c : cases) {
        WindowState.Settings.SystemVersion = c.Version;
        WindowState.LastChar = 0;
        InputStringState.RingRead = InputStringState.RingWrite = 0;
        for (const STROKE& stroke : strokes) SendMessageW(WindowState.MainWindow, stroke.Message, stroke.Code, 0);
        std::wstring ring(InputStringState.Ring, InputStringState.Ring + InputStringState.RingWrite);
        EXPECT_EQ(ring, c.Ring) << "version " << c.Version;
    }
    InputStringState = savedInput;
}

// A desktop that changes to 8 or 24 bits ends the run: the message is logged
// and one close is posted however often the change is reported; a change to
// the screen's own depth only marks the display as changed.
TEST_F(StartedWindow, ADesktopOfEightOrTwentyFourBitsClosesTheWindowOnce)
{
    int screenDepth = 0;
    Graphics_GetScreenModeInfo(nullptr, nullptr, &screenDepth);
    ASSERT_NE(screenDepth, 24);
    ASSERT_NE(screenDepth, 8);
    HWND window = WindowState.MainWindow;
    const std::wstring closing =
        L"復元関数が登録されていないためか画面が24ビットカラー、又は8ビットカラーに変更されたため終了します\n";
    struct CASE {
        int Depth;
        bool Closes;
    } cases[] = {{screenDepth, false}, {24, true}, {8, true}};
    for (const CASE& c : cases) {
        WindowState.ForcedClose = 0;
        WindowState.DisplayChanged = 0;
        std::wstring log = HarvoTest::CaptureLog([&] {
            for (int report = 0; report < 2; report++) SendMessageW(window, WM_DISPLAYCHANGE, c.Depth, 0);
        });
        int closes = 0;
        MSG message;
        while (PeekMessageW(&message, window, WM_CLOSE, WM_CLOSE, PM_REMOVE)) closes++;
        EXPECT_EQ(closes, c.Closes ? 1 : 0) << c.Depth;
        EXPECT_EQ(log.find(closing) != std::wstring::npos, c.Closes) << c.Depth << ": " << log;
        EXPECT_EQ(WindowState.DisplayChanged, c.Closes ? 0 : 1) << c.Depth;
    }
    WindowState.ForcedClose = 0;
}

TEST_F(StartedWindow, BuiltInHookLibraryIsWrittenGuardedAndRemoved)
{
    WindowState.Active = 1;
    ASSERT_EQ(SetSystemKeyHookW(1, nullptr), 0);
    const WINDOW_HOOK_STATE& hook = WindowState.Settings.Hook;
    std::wstring path = hook.HookLibraryPath;
    std::wstring folder = hook.HookFolder;
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    EXPECT_EQ(path.rfind(temp, 0), 0u) << "written under the temporary folder";
    EXPECT_NE(folder.find(L"\\Harvo-"), std::wstring::npos) << "in a folder of its own";
    EXPECT_EQ(path, folder + L"\\hhvv_MesHoooooook.dll");
    EXPECT_EQ(hook.BuiltInWritten, 1);
    EXPECT_NE(hook.HookModule, nullptr);
    EXPECT_NE(hook.HookHandle, nullptr) << "the hook is installed while the window is active";

    HANDLE writer = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(writer, INVALID_HANDLE_VALUE) << "nobody may change the library that gets loaded";
    if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
    EXPECT_FALSE(DeleteFileW(path.c_str()));

    Window_ProcessEvent(0, 0, 1, 1);
    EXPECT_EQ(hook.HookModule, nullptr) << "deactivation removes the hook";
    Window_ProcessEvent(1, 0, 1, 1);
    EXPECT_NE(hook.HookModule, nullptr) << "activation installs it again";

    EXPECT_EQ(SetSystemKeyHookW(0, nullptr), 0);
    EXPECT_EQ(hook.HookModule, nullptr);
    EXPECT_EQ(hook.HookHandle, nullptr);
    EXPECT_NE(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES) << "the file stays until shut-down";
    EXPECT_EQ(EndLibrary(), 0);
    EXPECT_EQ(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributesW(folder.c_str()), INVALID_FILE_ATTRIBUTES);
    HarvoTest::UseWindowModeInBackground();
    ASSERT_EQ(StartLibrary(), 0);
}

// The narrow forms hand the application's library path on as the wide form
// gets it: converted from the application's code, to its length, long ones whole.
TEST_F(StartedWindow, NarrowHookLibraryPathsArriveConverted)
{
    int savedCode = CharCodeSettings.CharCode;
    CharCodeSettings.CharCode = CHAR_CODE_CP932;
    const std::string longPath = "C:\\" + std::string(700, 'd') + "\\h.dll";
    struct CASE {
        std::string Path;
        size_t Length;
        std::wstring Stored;
    } cases[] = {
        {"C:\\hooks\\mine.dll", APP_TEXT_TO_TERMINATOR, L"C:\\hooks\\mine.dll"},
        {"C:\\\x95\x5C\\\x83\x74\x83\x62\x83\x4E.dll", APP_TEXT_TO_TERMINATOR, L"C:\\表\\フック.dll"},
        {"C:\\a.dllXYZ", 8, L"C:\\a.dll"},
        {longPath, APP_TEXT_TO_TERMINATOR, std::wstring(longPath.begin(), longPath.end())},
        {std::string(2000, 'p'), APP_TEXT_TO_TERMINATOR, std::wstring(1535, L'p')},
    };
    const WINDOW_HOOK_STATE& hook = WindowState.Settings.Hook;
    for (const CASE& c : cases) {
        int switched = c.Length == APP_TEXT_TO_TERMINATOR ? SetSystemKeyHook(1, c.Path.c_str())
                                                          : SetSystemKeyHookLen(1, c.Path.c_str(), c.Length);
        EXPECT_EQ(switched, 0) << c.Path.size();
        EXPECT_EQ(hook.HookOn, 1) << c.Path.size();
        EXPECT_EQ(std::wstring(hook.HookLibraryPath), c.Stored) << c.Path.size();
        EXPECT_EQ(hook.BuiltInWritten, 0);
        EXPECT_EQ(SetSystemKeyHook(0, nullptr), 0);
    }
    // Two- and four-byte codes hold zero bytes in their units and are measured in units; a four-byte
    // unit past the basic plane becomes a surrogate pair.
    const HarvoTest::WIDE_CODE_TEXT wideCases[] = {
        {CHAR_CODE_UTF16LE, {'q', 0}, 300, std::wstring(300, L'q')},
        {CHAR_CODE_UTF32LE, {0xB7, 0x0B, 0x02, 0x00}, 600, HarvoTest::Repeated(L"\xD842\xDFB7", 600)},
    };
    for (const HarvoTest::WIDE_CODE_TEXT& c : wideCases) {
        SCOPED_TRACE(c.Code);
        CharCodeSettings.CharCode = c.Code;
        std::vector<char> text = HarvoTest::NarrowText(c);
        EXPECT_EQ(SetSystemKeyHook(1, text.data()), 0);
        EXPECT_EQ(std::wstring(hook.HookLibraryPath), c.Expected.substr(0, 1535)) << "terminated form";
        EXPECT_EQ(SetSystemKeyHook(0, nullptr), 0);
        EXPECT_EQ(SetSystemKeyHookLen(1, text.data(), static_cast<size_t>(c.Units)), 0);
        EXPECT_EQ(std::wstring(hook.HookLibraryPath), c.Expected.substr(0, 1535)) << "form with a length";
        EXPECT_EQ(SetSystemKeyHook(0, nullptr), 0);
    }
    CharCodeSettings.CharCode = savedCode;
}

TEST_F(StartedWindow, ClipboardTextRoundTripsAndSizesAreAskedNotAssumed)
{
    ASSERT_EQ(SetClipboardTextW(L"clip 日本"), 0);
    int needed = GetClipboardTextW(nullptr, 0);
    EXPECT_GE(needed, static_cast<int>(sizeof(L"clip 日本")) + 1);
    wchar_t wide[32];
    EXPECT_EQ(GetClipboardTextW(wide, sizeof(wide)), 0);
    EXPECT_STREQ(wide, L"clip 日本");
    wchar_t guard[4] = {L'x', L'x', L'x', L'x'};
    EXPECT_EQ(GetClipboardTextW(guard, 0), needed) << "a size of 0 asks for the size";
    EXPECT_EQ(GetClipboardTextW(guard, -1), needed) << "a negative size copies nothing, bounded or not";
    EXPECT_EQ(guard[0], L'x');
    EXPECT_EQ(GetClipboardTextW(guard, 6), 0);
    EXPECT_STREQ(guard, L"cl");
    EXPECT_EQ(guard[3], L'x') << "nothing is written past the buffer";

    ASSERT_EQ(SetClipboardText("plain"), 0);
    char narrow[16];
    EXPECT_EQ(GetClipboardText(nullptr, 0), 6 + 1);
    EXPECT_EQ(GetClipboardText(narrow, sizeof(narrow)), 0);
    EXPECT_STREQ(narrow, "plain");
}
