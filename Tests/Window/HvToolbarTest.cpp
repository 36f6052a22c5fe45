// Tool bar on a started library's main window: created from a bitmap resource
// cut into equal images, bounded to 64 entries, buttons report clicks and
// states, commands of its buttons never reach the menu, and an image count of 0
// is refused.
#include <gtest/gtest.h>

#include "HvGraphics.h"
#include "HvASyncLoad.h"
#include "HvChar.h"
#include "HvGraphics.h"
#include "HvInput.h"
#include "HvWindow.h"
#include "Harvo.h"
#include "HvMenu.h"
#include "HvTestLibrary.h"
#include "HvToolbar.h"
#include "HvWinAPI.h"
#include "HvWindow.h"

using namespace Harvo;

namespace {

BOOL CALLBACK TakeFirstBitmap(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR found)
{
    if (!IS_INTRESOURCE(name)) return TRUE;
    *reinterpret_cast<int*>(found) = static_cast<int>(reinterpret_cast<uintptr_t>(name));
    return FALSE;
}

class Toolbar : public HarvoTest::StartedLibrary {
protected:
    void SetUp() override
    {
        HarvoTest::StartedLibrary::SetUp();
        for (const wchar_t* name : {L"comctl32.dll", L"user32.dll", L"shell32.dll"}) {
            HMODULE module = LoadLibraryW(name);
            if (module == nullptr) continue;
            EnumResourceNamesW(module, MAKEINTRESOURCEW(2), TakeFirstBitmap, reinterpret_cast<LONG_PTR>(&BitmapId));
            if (BitmapId < 0) continue;
            SetResourceModule(module);
            break;
        }
        if (BitmapId < 0) GTEST_SKIP() << "no system module with bitmap resources";
        ASSERT_EQ(ConfigureToolbarW(nullptr, 1, BitmapId), 0);
        ASSERT_EQ(ToolbarState.Exists, 1);
    }
    void TearDown() override
    {
        ConfigureToolbarW(nullptr, 0, -1);
        SetResourceModule(nullptr);
        HarvoTest::StartedLibrary::TearDown();
    }
    int BitmapId = -1;
};

TEST_F(Toolbar, IsAChildToolBarOfTheMainWindow)
{
    wchar_t className[64] = {};
    GetClassNameW(ToolbarState.Window, className, 64);
    EXPECT_STREQ(className, L"ToolbarWindow32");
    EXPECT_EQ(GetParent(ToolbarState.Window), WindowState.MainWindow);
    EXPECT_GT(Window_GetToolbarHeight(), 0);

    HWND window = ToolbarState.Window;
    EXPECT_EQ(ConfigureToolbarW(nullptr, 0, -1), 0);
    EXPECT_EQ(ToolbarState.Exists, 0);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(Window_GetToolbarHeight(), 0);
    EXPECT_EQ(AppendToolbarButton(0, 0, 0, 1), -1);
    EXPECT_EQ(PollToolbarButton(1), -1);
}

TEST_F(Toolbar, ImageCountZeroIsRefusedAndChangesNothing)
{
    ASSERT_EQ(AppendToolbarButton(0, 0, 0, 1), 0);
    HBITMAP bitmap = ToolbarState.Bitmap;
    EXPECT_EQ(ConfigureToolbarW(nullptr, 0, BitmapId), -1);
    EXPECT_EQ(ConfigureToolbarW(nullptr, -3, BitmapId), -1);
    EXPECT_EQ(ToolbarState.ButtonCount, 1);
    EXPECT_EQ(ToolbarState.Bitmap, bitmap);
    EXPECT_EQ(ConfigureToolbarW(nullptr, 2, BitmapId), 0) << "a new bitmap replaces the old one";
    EXPECT_EQ(ToolbarState.ButtonCount, 0) << "and deletes the buttons";
    EXPECT_NE(ToolbarState.Bitmap, bitmap);
}

TEST_F(Toolbar, EntriesAreBoundedAndValidated)
{
    struct CASE {
        int Type, State, Result;
    } cases[] = {{4, 0, -1}, {0, 5, -1}, {5, 5, -1}, {-1, 0, -1}, {0, -1, -1}, {3, 3, 0}, {2, 1, 0}};
    for (const CASE& c : cases) EXPECT_EQ(AppendToolbarButton(c.Type, c.State, 0, 50), c.Result) << c.Type << c.State;
    ASSERT_EQ(RemoveAllToolbarButtons(), 0);
    for (int i = 0; i < 32; i++) ASSERT_EQ(AppendToolbarSeparator(), 0);
    for (int i = 0; i < 32; i++) ASSERT_EQ(AppendToolbarButton(0, 0, 0, i + 1), 0);
    EXPECT_EQ(AppendToolbarButton(0, 0, 0, 99), -1);
    EXPECT_EQ(AppendToolbarSeparator(), -1);
    EXPECT_EQ(SendMessageW(ToolbarState.Window, TB_BUTTONCOUNT, 0, 0), 64);
    EXPECT_EQ(PollToolbarButton(0), -1) << "separators are never found";
    EXPECT_EQ(RemoveAllToolbarButtons(), 0);
    EXPECT_EQ(SendMessageW(ToolbarState.Window, TB_BUTTONCOUNT, 0, 0), 0);
}

TEST_F(Toolbar, PushButtonsReportEachClickOnce)
{
    ASSERT_EQ(AppendToolbarButton(0, 0, 0, 7), 0);
    EXPECT_EQ(Toolbar_OnCommand(TOOLBAR_COMMAND_BASE + 7), 1);
    EXPECT_EQ(Toolbar_OnCommand(TOOLBAR_COMMAND_BASE + 7), 1);
    EXPECT_EQ(PollToolbarButton(7), 1);
    EXPECT_EQ(PollToolbarButton(7), 0);
    struct CASE {
        int State, Poll;
    } cases[] = {{1, 1}, {2, 0}, {3, 0}, {0, 1}};
    for (const CASE& c : cases) {
        ASSERT_EQ(ChangeToolbarButtonState(7, c.State), 0);
        Toolbar_OnCommand(TOOLBAR_COMMAND_BASE + 7);
        EXPECT_EQ(PollToolbarButton(7), c.Poll) << c.State;
        EXPECT_EQ(PollToolbarButton(7), c.State == 1 ? 1 : 0) << c.State;
    }
    EXPECT_EQ(ChangeToolbarButtonState(8, 0), -1);
}

TEST_F(Toolbar, CheckButtonsReportTheControlState)
{
    ASSERT_EQ(AppendToolbarButton(1, 1, 0, 3), 0);
    ASSERT_EQ(AppendToolbarButton(1, 0, 0, 4), 0);
    EXPECT_EQ(PollToolbarButton(3), 1);
    EXPECT_EQ(PollToolbarButton(3), 1);
    EXPECT_EQ(PollToolbarButton(4), 0);
    ASSERT_EQ(ChangeToolbarButtonState(3, 0), 0);
    ASSERT_EQ(ChangeToolbarButtonState(4, 1), 0);
    EXPECT_EQ(PollToolbarButton(3), 0);
    EXPECT_EQ(PollToolbarButton(4), 1);
    // A control that lost the button answers -1, every bit set: that is no "down".
    ASSERT_NE(SendMessageW(ToolbarState.Window, TB_DELETEBUTTON, 1, 0), 0);
    EXPECT_EQ(PollToolbarButton(4), 0);
}

TEST_F(Toolbar, ButtonCommandsNeverReachTheMenu)
{
    ASSERT_EQ(AppendToolbarButton(0, 0, 0, 5), 0);
    ASSERT_EQ(AppendToolbarSeparator(), 0);
    struct CASE {
        int Command, Taken;
    } cases[] = {{TOOLBAR_COMMAND_BASE + 5, 1}, {TOOLBAR_COMMAND_BASE + 6, 0}, {TOOLBAR_COMMAND_BASE, 0}, {5, 0}};
    for (const CASE& c : cases) EXPECT_EQ(Toolbar_OnCommand(c.Command), c.Taken) << c.Command;
}

// A stretching re-apply keeps room for the tool bar above the stretched screen.
TEST_F(Toolbar, StretchedClientAreaKeepsTheToolbarHeight)
{
    int screenWidth, screenHeight;
    GetMainScreenSize(&screenWidth, &screenHeight);
    int barHeight = Window_GetToolbarHeight();
    ASSERT_GT(barHeight, 0);
    for (double rate : {2.0, 1.0}) {
        ASSERT_EQ(SetWindowStretchRate(rate, rate), 0);
        RECT client;
        GetClientRect(WindowState.MainWindow, &client);
        EXPECT_EQ(client.right, static_cast<int>(screenWidth * rate)) << rate;
        EXPECT_EQ(client.bottom, static_cast<int>(screenHeight * rate) + barHeight) << rate;
    }
}

// The messages of one kind a window received while it was watched, and the
// last one's second parameter; the window's own procedure is put back at the end.
template <UINT MESSAGE>
struct MESSAGE_WATCH {
    static inline WNDPROC Original;
    static inline int Count;
    static inline LPARAM Last;
    HWND Window;
    explicit MESSAGE_WATCH(HWND window) : Window(window)
    {
        Count = 0;
        Last = 0;
        Original = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Watch)));
    }
    ~MESSAGE_WATCH() { SetWindowLongPtrW(Window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Original)); }
    static LRESULT CALLBACK Watch(HWND window, UINT message, WPARAM first, LPARAM second)
    {
        if (message == MESSAGE) {
            Count++;
            Last = second;
        }
        return CallWindowProcW(Original, window, message, first, second);
    }
};

// Fitting the window tells the tool bar the client size, also when the window's
// own size stays (no size message of the window's then reaches the bar).
TEST_F(Toolbar, FittingTheWindowTellsTheToolbarTheClientSize)
{
    using SIZE_WATCH = MESSAGE_WATCH<WM_SIZE>;
    {
        SIZE_WATCH watch(ToolbarState.Window);
        EXPECT_EQ(Window_FitSize(), 0);
    }
    RECT client;
    GetClientRect(WindowState.MainWindow, &client);
    ASSERT_GE(SIZE_WATCH::Count, 1);
    EXPECT_EQ(LOWORD(SIZE_WATCH::Last), client.right);
    EXPECT_EQ(HIWORD(SIZE_WATCH::Last), client.bottom);
}

// Each button image is one equal slice of the strip: the strip's width over
// the image count, and its whole height.
TEST_F(Toolbar, EachImageIsAnEqualSliceOfTheStrip)
{
    HWND bar = ToolbarState.Window;
    for (int count : {1, 3, 10}) {
        using BITMAP_SIZE_WATCH = MESSAGE_WATCH<TB_SETBITMAPSIZE>;
        int result = 0;
        {
            BITMAP_SIZE_WATCH watch(bar);
            result = ConfigureToolbarW(nullptr, count, BitmapId);
        }
        ASSERT_EQ(result, 0) << count;
        ASSERT_EQ(ToolbarState.Window, bar) << "a new bitmap keeps the window";
        BITMAP strip = {};
        ASSERT_NE(GetObjectW(ToolbarState.Bitmap, sizeof(strip), &strip), 0);
        ASSERT_EQ(BITMAP_SIZE_WATCH::Count, 1) << count;
        EXPECT_EQ(LOWORD(BITMAP_SIZE_WATCH::Last), strip.bmWidth / count) << count;
        EXPECT_EQ(HIWORD(BITMAP_SIZE_WATCH::Last), strip.bmHeight) << count;
    }
}

TEST_F(Toolbar, NothingInExclusiveFullScreen)
{
    ASSERT_EQ(ConfigureToolbarW(nullptr, 0, -1), 0);
    WindowState.Settings.WindowMode = 0;
    GraphicsState.FullScreenResolutionModeInEffect = 2;
    EXPECT_EQ(ConfigureToolbarW(nullptr, 1, BitmapId), 0);
    EXPECT_EQ(ToolbarState.Exists, 0);
    GraphicsState.FullScreenResolutionModeInEffect = 0;
    WindowState.Settings.WindowMode = 1;
}

// A run that ends in exclusive full screen cannot take its tool bar down (there is none to configure there), and
// its window goes with the main window: the next start begins without one.
TEST(ToolbarStartUp, AStartForgetsTheToolBarOfTheLastRun)
{
    ToolbarState.Exists = 1;
    ToolbarState.Window = nullptr;
    ToolbarState.ButtonCount = 3;
    HarvoTest::UseWindowModeInBackground();
    HarvoTest::ApplyBackendChoice();
    ASSERT_EQ(StartLibrary(), 0);
    EXPECT_EQ(ToolbarState.Exists, 0);
    EXPECT_EQ(ToolbarState.ButtonCount, 0);
    EXPECT_EQ(AppendToolbarButton(0, 0, 0, 1), -1) << "no tool bar to add to";
    EXPECT_EQ(EndLibrary(), 0);
}

} // namespace
