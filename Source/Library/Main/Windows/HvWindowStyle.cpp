// Window mode, style, size, position and stretch: the table of the twelve
// window styles and Window_ApplyWindowStyle, which turns the settings into
// Windows styles, a size and a position. Works on WINDOW_STATE; asks the
// graphics core for the screen size and the platform layer for the monitors.
// Calls: HvGraphicsWin, HvToolbar, HvWinAPIWrap, HvWindow, HvWindowSettings, HvWindowShape,
// ../HvGraphics, ../HvGraphicsDisplay, ../HvGraphicsScreenMode; reads the
// records of HvMenu.
#include "../HvWindow.h"

#include "../HvGraphics.h"
#include "../HvGraphicsPlatform.h"
#include "../HvLog.h"
#include "../HvMenu.h"
#include "../HvToolbar.h"
#include "../HvSystem.h"
#include "Harvo.h"
#include "HvWinAPI.h"
#include "HvWinAPIWrap.h"
#include "../HvWindowShape.h"

#include <cmath>

namespace Harvo {

namespace {

// One row of the style table. Visibility, a resizable frame and the layered bits are not part of
// it; ApplyWindowModeStyle adds them from the settings.
struct WINDOW_STYLE_ENTRY {
    DWORD Style;
    DWORD ExStyle;
};

const DWORD STYLE_FRAMED = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
const DWORD STYLE_MAXIMIZABLE = STYLE_FRAMED | WS_MAXIMIZEBOX;

// Indexed by the style number. The length is tied to the 0 to 11 checks in SelectWindowStyle and
// Window_GetStyleTableEntry, so a new row needs both limits raised.
const WINDOW_STYLE_ENTRY WindowStyles[12] = {
    {STYLE_FRAMED, WS_EX_WINDOWEDGE},
    {WS_POPUP | WS_SYSMENU, WS_EX_WINDOWEDGE},
    {WS_POPUP | WS_SYSMENU, 0},
    {STYLE_FRAMED, WS_EX_TOOLWINDOW},
    {WS_POPUP | WS_SYSMENU, WS_EX_TOOLWINDOW},
    {WS_POPUP | WS_CAPTION | WS_SYSMENU, WS_EX_WINDOWEDGE},
    {STYLE_FRAMED, WS_EX_WINDOWEDGE},
    {STYLE_MAXIMIZABLE, WS_EX_WINDOWEDGE},
    {STYLE_MAXIMIZABLE | WS_MAXIMIZE, WS_EX_WINDOWEDGE},
    {STYLE_FRAMED, WS_EX_WINDOWEDGE},
    {STYLE_MAXIMIZABLE, WS_EX_WINDOWEDGE},
    {WS_POPUP | WS_CAPTION, WS_EX_WINDOWEDGE},
};

// Indexed by ZOrderType, which SetWindowZOrder limits to 0 to 3. Type 0 also needs the topmost
// state removed, which PlaceWindow does in a separate call.
const HWND ZOrderInsertAfter[4] = {HWND_TOP, HWND_BOTTOM, HWND_TOP, HWND_TOPMOST};

WINDOW_SETTINGS& Settings()
{
    return WindowState.Settings;
}

int IsFullScreenExclusive()
{
    return Graphics_IsDisplayModeFullScreen();
}

// The style applies now in window mode and in full screen at the desktop resolution.
int StyleAppliesNow()
{
    return Settings().WindowMode == 1 || Graphics_GetFullScreenModeInEffect() == 0;
}

// False also for a window in user window mode, so the setters below then record their value and
// leave the window itself alone.
int HasWindow()
{
    return WindowState.MainWindow != nullptr && !Settings().UserWindowMode;
}

// Sets up the display list on first use. The result points into that list, and null tells the
// caller to fall back to other values.
const DISPLAY_MONITOR* ChosenMonitor()
{
    if (GraphicsPlatform.Displays == nullptr && Graphics_Platform_SetupDisplayInfo() < 0) return nullptr;
    int index = Graphics_Platform_GetTargetMonitor();
    if (index < 0 || index >= GraphicsPlatform.DisplayCount) return nullptr;
    return &GraphicsPlatform.Displays[index];
}

// A ratio counts as unscaled when it is 1.0 or when it merely follows the display's DPI: at 144
// DPI, 1.5 passes because 144 / 96 is 1.5. The tolerance absorbs floating-point rounding.
int IsUnscaled(double x, double y, int dpiX, int dpiY)
{
    if (std::fabs(x - 1.0) < 1e-7 && std::fabs(y - 1.0) < 1e-7) return 1;
    if (dpiX == 96 && dpiY == 96) return 0;
    return std::fabs(x - dpiX / 96.0) < 1e-7 && std::fabs(y - dpiY / 96.0) < 1e-7;
}

void PlaceWindow(int x, int y, int width, int height)
{
    UINT flags = WindowState.NoActivateOnApply ? SWP_NOACTIVATE : 0;
    HWND window = WindowState.MainWindow;
    if (Settings().ZOrderType == 0) {
        // HWND_TOP does not end the topmost state, so HWND_NOTOPMOST has to come first; the second
        // call then raises the window among the ordinary ones.
        WinAPI.SetWindowPos(window, HWND_NOTOPMOST, x, y, width, height, flags);
        WinAPI.SetWindowPos(window, HWND_TOP, x, y, width, height, flags);
        return;
    }
    WinAPI.SetWindowPos(window, ZOrderInsertAfter[Settings().ZOrderType], x, y, width, height, flags);
}

// Stores the client area in screen coordinates. Mouse conversion and the draw area query read this
// stored rectangle, so it has to be refreshed after the window is moved.
void ReadClientRectOnScreen()
{
    RECT client;
    WinAPI.GetClientRect(WindowState.MainWindow, &client);
    POINT topLeft = {client.left, client.top}, bottomRight = {client.right, client.bottom};
    WinAPI.ClientToScreen(WindowState.MainWindow, &topLeft);
    WinAPI.ClientToScreen(WindowState.MainWindow, &bottomRight);
    WindowState.ClientScreenRect = RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
}

// Centred on the display, leaving room for a task bar along one of its edges.
void CentredPosition(int outerWidth, int outerHeight, int displayWidth, int displayHeight, int originX, int originY,
                     int* x, int* y)
{
    // An outer width of 800 on a display 1920 wide gives 560; the origin then shifts the result
    // onto the chosen display.
    int centredX = (displayWidth - outerWidth) / 2 + originX;
    int centredY = (displayHeight - outerHeight) / 2 + originY;
    HWND taskBar = FindWindow_Wrap(L"Shell_TrayWnd", nullptr);
    RECT bar;
    if (taskBar == nullptr || !WinAPI.GetWindowRect(taskBar, &bar)) {
        *x = centredX;
        *y = centredY;
        return;
    }
    // The edge is told from which sides of the display the bar reaches. The window is centred in
    // the remaining space: with height 1080, a bar of 40 at the top and an outer height of 600, y
    // is 220 + 40 = 260. If no case matches, the caller's x and y stay unchanged.
    int barWidth = bar.right - bar.left, barHeight = bar.bottom - bar.top;
    if (bar.left <= 0 && bar.top <= 0 && bar.right >= displayWidth) {
        *x = centredX;
        *y = (displayHeight - barHeight - outerHeight) / 2 + barHeight + originY;
    } else if (bar.top <= 0 && bar.right >= displayWidth && bar.bottom >= displayHeight) {
        *x = (displayWidth - barWidth - outerWidth) / 2 + originX;
        *y = centredY;
    } else if (bar.left <= 0 && bar.bottom >= displayHeight && bar.right >= displayWidth) {
        *x = centredX;
        *y = (displayHeight - barHeight - outerHeight) / 2 + originY;
    } else if (bar.left <= 0 && bar.top <= 0 && bar.bottom >= displayHeight) {
        *x = (displayWidth - barWidth - outerWidth) / 2 + barWidth + originX;
        *y = centredY;
    }
}

// The client size is the one read before the new styles were set.
void ApplyWindowModeStyle(int centre, int width, int height, const RECT& previous, const RECT& currentClient)
{
    WINDOW_STATE& w = WindowState;
    WINDOW_SETTINGS& settings = Settings();
    Log_AddTextW(L"ウインドウスタイルをウインドウモード用に変更します... ");
    // The number is used without a check here; SelectWindowStyle rejects values outside the table
    // before they are stored.
    const WINDOW_STYLE_ENTRY& entry = WindowStyles[settings.StyleNumber];
    DWORD style = entry.Style;
    if (settings.UserModeToggle) style |= WS_MAXIMIZEBOX;
    // The style is replaced as a whole below, so WS_VISIBLE must be included or the window would
    // lose its visible state.
    if (settings.ShowOnApply) style |= WS_VISIBLE;
    if (settings.ResizableFrame) style |= WS_THICKFRAME;
    // The layered bits are merged in for the same reason: writing the table's value alone would
    // switch layering off at each style change.
    DWORD exStyle = entry.ExStyle | WindowShape_GetExtendedStyle();
    SetWindowLongPtr_Wrap(w.MainWindow, GWL_EXSTYLE, static_cast<LONG_PTR>(exStyle));
    SetWindowLongPtr_Wrap(w.MainWindow, GWL_STYLE, static_cast<LONG_PTR>(style));

    int dpiX = 96, dpiY = 96;
    Window_GetDisplayDpi(&dpiX, &dpiY, -1);
    double ratioX, ratioY;
    Window_GetStretchRatio(&ratioX, &ratioY);
    int unscaled = IsUnscaled(ratioX, ratioY, dpiX, dpiY);

    int clientWidth, clientHeight;
    // A fixed client size wins. Next, a window that resizes without stretching keeps its present
    // client area. Otherwise the screen size is scaled: 640 x 480 at 1.5 gives 960 x 720, plus the
    // toolbar height.
    if (settings.ClientSizeSet) {
        clientWidth = settings.ClientSizeW;
        clientHeight = settings.ClientSizeH;
    } else if (settings.ResizeNoStretch) {
        // A client rectangle starts at 0, 0, so right and bottom are its width and height.
        clientWidth = currentClient.right;
        clientHeight = currentClient.bottom;
    } else {
        clientWidth = static_cast<int>(width * ratioX);
        clientHeight = static_cast<int>(height * ratioY) + Window_ToolbarHeight();
    }

    int displayWidth, displayHeight, originX, originY;
    Window_GetDisplayInfo(&displayWidth, &displayHeight, nullptr, nullptr, &originX, &originY, nullptr, nullptr,
                          nullptr, nullptr);
    RECT frame = {0, 0, clientWidth, clientHeight};
    WinAPI.AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    // The frame is measured around a client area at 0, 0, so left and top come back negative: a
    // left edge of -8 means a border of 8.
    w.FrameLeft = -frame.left;
    w.FrameTop = -frame.top;
    w.FrameRight = frame.right - clientWidth;
    w.FrameBottom = frame.bottom - clientHeight;
    // This is the whole top frame, border included. WindowShape_CaptionRows uses it to place a
    // layered picture on the client area.
    w.CaptionHeight = w.FrameTop;

    int currentOuterWidth = previous.right - previous.left, currentOuterHeight = previous.bottom - previous.top;
    int outerWidth = clientWidth + w.FrameLeft + w.FrameRight;
    int outerHeight = clientHeight + w.FrameTop + w.FrameBottom;
    // An unscaled window keeps its current outer size unless a stretch or mode switch is running.
    // Those two must compute the size afresh, as the old one belongs to another ratio or to full
    // screen.
    if (!w.InStretchChange && !w.InModeSwitch && unscaled) {
        if (GraphicsState.ModeChangeRunning) {
            // The real frame is taken as the old outer size less the old screen size: with outer
            // width 656, old screen 640 and new client 800, the new outer width is 816.
            outerWidth = clientWidth + currentOuterWidth - GraphicsState.PreviousScreenWidth;
            outerHeight = clientHeight + currentOuterHeight - GraphicsState.PreviousScreenHeight;
        } else {
            outerWidth = currentOuterWidth;
            outerHeight = currentOuterHeight;
        }
    }

    // The old position is the starting value because CentredPosition may leave both untouched, and
    // because without centring the window should stay where it is.
    int x = previous.left, y = previous.top;
    if (centre) CentredPosition(outerWidth, outerHeight, displayWidth, displayHeight, originX, originY, &x, &y);
    // Comes after the centring so that a position set by the program wins.
    if (settings.WindowPosSet) {
        x = settings.WindowPosX;
        y = settings.WindowPosY;
    }
    PlaceWindow(x, y, outerWidth, outerHeight);
    ReadClientRectOnScreen();
    // Moves a window back when its client area begins left of or above the display, as a window
    // taller than the display does when centred. A position set by the program is respected even
    // there.
    if (!settings.WindowPosSet && (w.ClientScreenRect.left < originX || w.ClientScreenRect.top < originY)) {
        int dx = w.ClientScreenRect.left < originX ? originX - w.ClientScreenRect.left : 0;
        int dy = w.ClientScreenRect.top < originY ? originY - w.ClientScreenRect.top : 0;
        OffsetRect(&w.ClientScreenRect, dx, dy);
        // The plain table entry is enough for type 0 here, since PlaceWindow has already ended the
        // topmost state.
        WinAPI.SetWindowPos(w.MainWindow, ZOrderInsertAfter[settings.ZOrderType], x + dx, y + dy, outerWidth,
                            outerHeight, w.NoActivateOnApply ? SWP_NOACTIVATE : 0);
    }
    SetCursorVisible(-1);
    Log_AddTextW(L"完了\n");
}

void ApplyFullScreenStyle(int width, int height)
{
    WINDOW_STATE& w = WindowState;
    const DISPLAY_MONITOR* display = ChosenMonitor();
    Log_AddTextW(L"ウインドウスタイルをフルスクリーンモード用に変更します... ");
    // Both style words are replaced outright, so neither the style table nor the layered bits play
    // a part in full screen.
    SetWindowLongPtr_Wrap(w.MainWindow, GWL_EXSTYLE, WS_EX_TOPMOST);
    SetWindowLongPtr_Wrap(w.MainWindow, GWL_STYLE, static_cast<LONG_PTR>(WS_POPUP));
    RECT rect = display != nullptr ? Graphics_DisplayRect(*display) : RECT{0, 0, width, height};
    int mode = Graphics_GetFullScreenModeInEffect();
    // In these two modes the stored rectangle shrinks to the requested size, anchored at the
    // display's corner; otherwise it covers the whole display.
    if (mode == 2 || mode == 3) {
        rect.right = rect.left + width;
        rect.bottom = rect.top + height;
    }
    w.ClientScreenRect = rect;
    // The style set above lacks WS_VISIBLE, so the window has to be shown again explicitly.
    WinAPI.ShowWindow(w.MainWindow, SW_SHOW);
    WinAPI.UpdateWindow(w.MainWindow);
    WinAPI.SetWindowPos(w.MainWindow, HWND_TOPMOST, rect.left, rect.top, width, height, SWP_NOREDRAW);
    SetCursorVisible(0);
    Log_AddTextW(L"完了\n");
}

} // namespace

// A number outside the table falls back to style 0, so the lookup cannot run past the array.
DWORD Window_GetStyleTableEntry(int number, int extended)
{
    if (number < 0 || number > 11) number = 0;
    return extended ? WindowStyles[number].ExStyle : WindowStyles[number].Style;
}

// Stays in force for later style changes until it is set again; SetWindowZOrder also clears it
// when it finishes.
void Window_SetNoActivateOnApply(int flag)
{
    WindowState.NoActivateOnApply = flag;
}

int Window_GetStyleNumber()
{
    return Settings().StyleNumber;
}

int Window_ToolbarHeight()
{
    return Window_GetToolbarHeight();
}

int ChangeWindowMode(int windowMode)
{
    WINDOW_STATE& w = WindowState;
    Log_AddTextW(L"ChangeWindowMode実行 \n");
    if (Settings().WindowMode == windowMode) return 0;
    Settings().ShowOnApply = 1;
    w.DisplayChanged = 0;
    // The flag must change before the style is applied, because Window_ApplyWindowStyle chooses
    // between the two modes by it.
    Window_SetWindowModeFlag(windowMode);
    if (w.MainWindow == nullptr || Settings().UserWindowMode) return 0;
    // Stays raised through the style change and the screen mode change, so the window size is
    // computed from the settings. Without it, an unscaled window would inherit the outer size it
    // had in the mode being left.
    w.InModeSwitch = 1;
    Window_ApplyWindowStyle(1);
    int result = Graphics_ChangeScreenMode(-1, -1, -1, 1, -1, 0);
    w.InModeSwitch = 0;
    if (windowMode == 0) MenuState.FullScreenMenuShown = 0;
    return result;
}

// A menu in use stays on the window in window mode and leaves it in full screen.
// A hidden bar stays off, and the menu's record of what the window carries
// follows, so the full-screen bar can be set again and a hidden one stays hidden.
int Window_SetWindowModeFlag(int flag)
{
    Settings().WindowMode = flag;
    Log_AddTextW(flag ? L"ウインドウモードフラグが立てられました\n" : L"ウインドウモードフラグが倒されました\n");
    if (MenuState.InUse && WindowState.MainWindow != nullptr) {
        WinAPI_EnsureLoaded();
        // The bar is attached only in window mode and only when it is not hidden; in every other
        // case SetMenu receives null, which removes it.
        int attach = flag && !MenuState.Hidden ? 1 : 0;
        WinAPI.SetMenu(WindowState.MainWindow, attach ? MenuState.RootMenu : nullptr);
        MenuState.Attached = attach;
        MenuState.LastShown = attach;
    }
    return 0;
}

int Window_IsWindowed()
{
    return Settings().WindowMode;
}

int Window_ApplyWindowStyle(int centre)
{
    if (!HasWindow()) return 0;
    WinAPI_EnsureLoaded();
    WINDOW_STATE& w = WindowState;
    RECT previous;
    // Both rectangles are read before any style changes, since a new frame alters the client area
    // and the old sizes are needed to work out the new ones.
    WinAPI.GetWindowRect(w.MainWindow, &previous);
    w.PreviousWindowRect = previous;
    RECT client;
    WinAPI.GetClientRect(w.MainWindow, &client);
    int width, height;
    // In full screen this also selects the display mode, so it has to run before the style is
    // applied.
    Window_GetScreenSizeForWindow(&width, &height);
    if (Settings().WindowMode) {
        ApplyWindowModeStyle(centre, width, height, previous, client);
    } else {
        ApplyFullScreenStyle(width, height);
    }
    if (!w.NoActivateOnApply) WinAPI.SetActiveWindow(w.MainWindow);
    Window_ApplyDragFileAccept();
    // Posted rather than sent, so the cursor is dealt with when the message queue is next
    // processed, after the style change is complete.
    PostMessage_Wrap(w.MainWindow, WM_SETCURSOR, reinterpret_cast<WPARAM>(w.MainWindow), 0);
    return 0;
}

int SelectWindowStyle(int number)
{
    if (number < 0 || number > 11) return -1;
    // Stored even when there is no window or the style cannot apply yet, so the next style change
    // picks it up.
    Settings().StyleNumber = number;
    if (!HasWindow()) return 0;
    if (StyleAppliesNow()) Window_ApplyWindowStyle(1);
    // Windows caches frame data, and changed style bits take effect only after a SetWindowPos with
    // SWP_FRAMECHANGED. The zeros are ignored because of the no-move and no-size flags.
    WinAPI.SetWindowPos(WindowState.MainWindow, nullptr, 0, 0, 0, 0,
                        SWP_FRAMECHANGED | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
    WinAPI.UpdateWindow(WindowState.MainWindow);
    return 0;
}

int SetWindowZOrder(int type, int activate)
{
    if (type < 0 || type > 3) return -1;
    Settings().ZOrderType = type;
    if (!HasWindow()) return 0;
    // Suppresses activation for this one change; the flag is lowered again below, whichever way
    // the call was made.
    if (!activate) WindowState.NoActivateOnApply = 1;
    // Passes 0 for centring, so a change of stacking order leaves the window where it is.
    if (StyleAppliesNow()) Window_ApplyWindowStyle(0);
    WinAPI.UpdateWindow(WindowState.MainWindow);
    WindowState.NoActivateOnApply = 0;
    return 0;
}

int SetWindowShown(int show)
{
    WINDOW_SETTINGS& settings = Settings();
    int hidden = show ? 0 : 1;
    if (settings.WindowHidden == hidden) return 0;
    settings.WindowHidden = hidden;
    if (!HasWindow()) return 0;
    HWND window = WindowState.MainWindow;
    if (show) {
        WinAPI.ShowWindow(window, SW_SHOW);
        WinAPI.UpdateWindow(window);
        // ShowOnApply is 0 after the window was hidden, so the styles set meanwhile lack
        // WS_VISIBLE; they are applied again with it included.
        if (StyleAppliesNow() && !settings.ShowOnApply) {
            settings.ShowOnApply = 1;
            Window_ApplyWindowStyle(1);
        }
        return 0;
    }
    // Without this, the next style change would add WS_VISIBLE and bring the hidden window back.
    settings.ShowOnApply = 0;
    WinAPI.ShowWindow(window, SW_HIDE);
    WinAPI.UpdateWindow(window);
    return 0;
}

int SetWindowMinimized(int minimized)
{
    // Compares with the last requested state and does not ask the window, so repeating a request
    // does nothing.
    if (Settings().WindowMinimized == minimized) return 0;
    Settings().WindowMinimized = minimized;
    if (!HasWindow()) return 0;
    WinAPI.ShowWindow(WindowState.MainWindow, minimized ? SW_MINIMIZE : SW_RESTORE);
    WinAPI.UpdateWindow(WindowState.MainWindow);
    return 0;
}

int AllowUserWindowModeToggle(int allow, void (*callback)(void* data), void* data)
{
    Settings().UserModeToggle = allow;
    // The permission shows up as a maximize box, which ApplyWindowModeStyle adds, so the style has
    // to be applied again.
    if (HasWindow() && StyleAppliesNow()) Window_ApplyWindowStyle(1);
    Settings().UserModeToggleCallback = callback;
    // Only the pointer is kept, so the data must stay valid for as long as the callback may be
    // used.
    Settings().UserModeToggleData = data;
    return 0;
}

int SetWindowClientSize(int width, int height)
{
    WINDOW_SETTINGS& settings = Settings();
    if (WindowState.MainWindow == nullptr || settings.ResizeNoStretch) {
        settings.ClientSizeW = width;
        settings.ClientSizeH = height;
        settings.ClientSizeSet = 1;
        Window_FitSize();
        return 0;
    }
    int screenWidth, screenHeight;
    GetMainScreenSize(&screenWidth, &screenHeight);
    return SetWindowStretchRate(static_cast<double>(width) / screenWidth, static_cast<double>(height) / screenHeight);
}

int SetWindowStretchRate(double x, double y)
{
    WINDOW_SETTINGS& settings = Settings();
    // A y of 0 or less means the same rate as x, so 1.5 and 0 give 1.5 both ways. An x of 0 or
    // less is stored as 1.0.
    if (y <= 0) y = x;
    if (settings.StretchRateX == x && settings.StretchRateY == y) return 0;
    settings.StretchRateSet = 1;
    settings.StretchRateX = x > 0 ? x : 1.0;
    settings.StretchRateY = y > 0 ? y : 1.0;
    // A fixed client size would take priority over the rate in ApplyWindowModeStyle, so it is
    // dropped here.
    settings.ClientSizeSet = 0;
    if (HasWindow() && StyleAppliesNow()) {
        // Needed above all when the rate returns to 1.0: the window then counts as unscaled and
        // would otherwise keep its stretched outer size.
        WindowState.InStretchChange = 1;
        Window_ApplyWindowStyle(1);
        WindowState.InStretchChange = 0;
    }
    return 0;
}

int AllowWindowResize(int resizable, int stretch)
{
    WINDOW_SETTINGS& settings = Settings();
    // Only the value 1 turns stretching on; the setting is stored inverted, and
    // GetWindowResizeSettings turns it back.
    int noStretch = stretch != 1 ? 1 : 0;
    if (settings.ResizableFrame == resizable && settings.ResizeNoStretch == noStretch) return 0;
    settings.ResizableFrame = resizable;
    settings.ResizeNoStretch = noStretch;
    if (HasWindow() && StyleAppliesNow()) Window_ApplyWindowStyle(1);
    return 0;
}

int SetWindowPosition(int x, int y)
{
    Settings().WindowPosX = x;
    Settings().WindowPosY = y;
    Settings().WindowPosSet = 1;
    // Applies the position through Window_FitSize; PresetWindowPosition stores the same three
    // fields but skips this step.
    Window_FitSize();
    return 0;
}

int PresetWindowPosition(int x, int y)
{
    Settings().WindowPosX = x;
    Settings().WindowPosY = y;
    Settings().WindowPosSet = 1;
    return 0;
}

// Only records the limit, with a flag that tells a limit set by the program from none; the window
// is not resized here.
int SetWindowMaxClientSize(int width, int height)
{
    Settings().MaxClientW = width;
    Settings().MaxClientH = height;
    Settings().MaxClientSet = 1;
    return 0;
}

int SetWindowMinClientSize(int width, int height)
{
    Settings().MinClientW = width;
    Settings().MinClientH = height;
    Settings().MinClientSet = 1;
    return 0;
}

int GetWindowResizeSettings(int* stretch)
{
    if (stretch != nullptr) *stretch = Settings().ResizeNoStretch ? 0 : 1;
    return Settings().ResizableFrame;
}

int IsWindowMaximized()
{
    return WindowState.MaximizedFit;
}

// Gives the corner of the outer window, frame included. Either pointer may be null.
int GetWindowPosition(int* x, int* y)
{
    WinAPI_EnsureLoaded();
    RECT rect = {};
    WinAPI.GetWindowRect(WindowState.MainWindow, &rect);
    if (x != nullptr) *x = rect.left;
    if (y != nullptr) *y = rect.top;
    return 0;
}

int GetWindowClientSize(int* width, int* height)
{
    WinAPI_EnsureLoaded();
    RECT client = {};
    WinAPI.GetClientRect(Window_GetOutputHWND(), &client);
    if (width != nullptr) *width = client.right - client.left;
    if (height != nullptr) *height = client.bottom - client.top;
    return 0;
}

// These are the sizes from the last change to a window-mode style; ApplyFullScreenStyle does not
// touch them.
int GetWindowFrameSizes(int* left, int* right, int* top, int* bottom)
{
    if (left != nullptr) *left = WindowState.FrameLeft;
    if (right != nullptr) *right = WindowState.FrameRight;
    if (top != nullptr) *top = WindowState.FrameTop;
    if (bottom != nullptr) *bottom = WindowState.FrameBottom;
    return 0;
}

// The window manager's bounds leave out the invisible resize borders that GetWindowRect would
// count. Where the function is absent or fails, the stored window rectangle is used.
int GetWindowFrameBounds(RECT* rect)
{
    WinAPI_EnsureLoaded();
    if (WinAPI.DwmGetWindowAttribute != nullptr &&
        SUCCEEDED(WinAPI.DwmGetWindowAttribute(WindowState.MainWindow, DWMWA_EXTENDED_FRAME_BOUNDS, rect,
                                               sizeof(RECT)))) {
        return 0;
    }
    *rect = WindowState.WindowRect;
    return 0;
}

int GetDrawAreaOnScreen(RECT* rect)
{
    return Window_GetDrawAreaOnScreen(rect);
}

int Window_GetDrawAreaOnScreen(RECT* rect)
{
    *rect = WindowState.ClientScreenRect;
    // ClientScreenRect covers the full client area, so its top is lowered by the toolbar height to
    // reach the picture.
    rect->top += Window_ToolbarHeight();
    rect->bottom += Window_ToolbarHeight();
    return 0;
}

double Window_GetStretchRatio(double* x, double* y)
{
    WINDOW_SETTINGS& settings = Settings();
    WINDOW_STATE& w = WindowState;
    // Rates of 0 or less are repaired in the settings themselves, so callers can divide by the
    // result.
    if (settings.StretchRateX <= 0) settings.StretchRateX = 1.0;
    if (settings.StretchRateY <= 0) settings.StretchRateY = 1.0;
    double rx = settings.StretchRateX, ry = settings.StretchRateY;
    if (IsFullScreenExclusive()) {
        rx = ry = 1.0;
    } else if (w.MaximizedFit && !settings.ResizeNoStretch && !settings.ClientSizeSet) {
        int width, height;
        GetMainScreenSize(&width, &height);
        // A maximized window uses the smaller of the two fits, which keeps the picture's
        // proportions. A client area of 1920 x 1040 with a 640 x 480 screen gives 1919 / 640 =
        // 2.998 and 1039 / 480 = 2.165, so both ratios become 2.165.
        double fitX = (w.MaximizedClientRect.right - w.MaximizedClientRect.left - 1) / static_cast<double>(width);
        double fitY = (w.MaximizedClientRect.bottom - w.MaximizedClientRect.top - 1) / static_cast<double>(height);
        rx = ry = fitX < fitY ? fitX : fitY;
    }
    if (x != nullptr) *x = rx;
    if (y != nullptr) *y = ry;
    return rx;
}

int Window_ScreenToDrawPosition(int x, int y, int* outX, int* outY)
{
    WINDOW_STATE& w = WindowState;
    WINDOW_SETTINGS& settings = Settings();
    if (!settings.WindowMode) {
        // If the graphics core cannot map the position, the screen coordinates are passed through
        // unchanged.
        if (Graphics_DisplayToScreenPos(x, y, outX, outY) == 0) return 0;
        *outX = x;
        *outY = y;
        return 0;
    }
    x -= w.ClientScreenRect.left;
    y -= w.ClientScreenRect.top + Window_ToolbarHeight();
    double rx, ry;
    Window_GetStretchRatio(&rx, &ry);
    // Must match the condition in Window_GetStretchRatio, since only the maximized fit leaves
    // margins around the picture.
    if (w.MaximizedFit && !settings.ResizeNoStretch && !settings.ClientSizeSet) {
        int width, height;
        GetMainScreenSize(&width, &height);
        // Takes off the margin beside the centred picture: 640 * 2.165 is about 1385, and (1920 -
        // 1385) / 2 leaves 267 pixels on the left. Positions in the margin are not clamped and
        // come out negative or beyond the screen size.
        x -= (w.MaximizedClientRect.right - w.MaximizedClientRect.left - static_cast<int>(width * rx)) / 2;
        y -= (w.MaximizedClientRect.bottom - w.MaximizedClientRect.top - static_cast<int>(height * ry)) / 2;
    }
    *outX = static_cast<int>(x / rx);
    *outY = static_cast<int>(y / ry);
    return 0;
}

void Window_GetScreenSizeForWindow(int* width, int* height)
{
    if (!Settings().WindowMode) {
        // The mode has to be selected first, because the two fields read next are its result.
        Graphics_SelectFullScreenDisplayMode();
        *width = GraphicsState.FullScreenDisplayMode.Width;
        *height = GraphicsState.FullScreenDisplayMode.Height;
        return;
    }
    if (GraphicsState.Emulate320x240) {
        *width = 640;
        *height = 480;
        return;
    }
    GetMainScreenSize(width, height);
}

int Window_GetDisplayInfo(int* width, int* height, int* colorBits, int* refreshRate, int* left, int* top,
                          int* desktopWidth, int* desktopHeight, int* dpiX, int* dpiY)
{
    WinAPI_EnsureLoaded();
    // Holds the values when no monitor entry is available. It lives only for this call, so the
    // display pointer must not be handed out.
    DISPLAY_MONITOR fallback = {};
    const DISPLAY_MONITOR* display = ChosenMonitor();
    if (display == nullptr) {
        HDC screen = WinAPI.GetDC(nullptr);
        Graphics_SetDisplayRect(&fallback, RECT{0, 0, WinAPI.GetSystemMetrics(SM_CXSCREEN), WinAPI.GetSystemMetrics(SM_CYSCREEN)});
        // The depth is bits per pixel times colour planes, because a device may split its colour
        // bits over several planes.
        fallback.ColorBitDepth = WinAPI.GetDeviceCaps(screen, BITSPIXEL) * WinAPI.GetDeviceCaps(screen, PLANES);
        fallback.RefreshRate = WinAPI.GetDeviceCaps(screen, VREFRESH);
        fallback.DpiX = WinAPI.GetDeviceCaps(screen, LOGPIXELSX);
        fallback.DpiY = WinAPI.GetDeviceCaps(screen, LOGPIXELSY);
        WinAPI.ReleaseDC(nullptr, screen);
        // The fallback rectangle starts at 0, 0, so its right and bottom edges also serve as the
        // desktop size.
        fallback.DesktopWidth = fallback.Right;
        fallback.DesktopHeight = fallback.Bottom;
        display = &fallback;
    }
    if (width != nullptr) *width = display->Right - display->Left;
    if (height != nullptr) *height = display->Bottom - display->Top;
    if (colorBits != nullptr) *colorBits = display->ColorBitDepth;
    if (refreshRate != nullptr) *refreshRate = display->RefreshRate;
    if (left != nullptr) *left = display->Left;
    if (top != nullptr) *top = display->Top;
    if (desktopWidth != nullptr) *desktopWidth = display->DesktopWidth;
    if (desktopHeight != nullptr) *desktopHeight = display->DesktopHeight;
    if (dpiX != nullptr) *dpiX = display->DpiX;
    if (dpiY != nullptr) *dpiY = display->DpiY;
    return 0;
}

// -1 when the index is past the list of displays.
int Window_GetDisplayDpi(int* x, int* y, int index)
{
    // A negative index stands for the chosen monitor, including the fallback to the screen DC when
    // the display list gives none.
    if (index < 0) return Window_GetDisplayInfo(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                nullptr, x, y);
    // This path reads the list directly, so the list has to be set up here first.
    if (GraphicsPlatform.Displays == nullptr) Graphics_Platform_SetupDisplayInfo();
    if (index >= GraphicsPlatform.DisplayCount) return -1;
    if (x != nullptr) *x = GraphicsPlatform.Displays[index].DpiX;
    if (y != nullptr) *y = GraphicsPlatform.Displays[index].DpiY;
    return 0;
}

} // namespace Harvo
