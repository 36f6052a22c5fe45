// The main window: start-up and shut-down of the window, its procedure, and
// the activation events that the procedure queues for the message pass.
// Owns WINDOW_STATE; starts the asynchronous loader and the "File" handle type.
// Calls: HvDirectDraw, HvGraphicsD3D11, HvGraphicsWin, HvInputStringWin,
// HvInputWin, HvMenu, HvResource, HvSoundMidiWin, HvSystemWin, HvToolbar,
// HvWinAPIWrap, HvWindow* (4 files), ../HvASyncLoad, ../HvClock, ../HvFile,
// ../HvGraphics* (4 files), ../HvInput, ../HvInputPad, ../HvInputString,
// ../HvInputTouch, ../HvMask, ../HvMovie, ../HvMoviePlay, ../HvNetwork,
// ../HvRandom, ../HvSound, ../HvSystem, ../HvThreadPool.
#include "../HvWindow.h"

#include "../HvASyncLoad.h"
#include "../HvChar.h"
#include "../HvClock.h"
#include "../HvFile.h"
#include "../HvGraphics.h"
#include "../HvGraphicsPlatform.h"
#include "../HvInput.h"
#include "../HvInputString.h"
#include "../HvLog.h"
#include "../HvMask.h"
#include "../HvMemory.h"
#include "../HvMenu.h"
#include "../HvNetwork.h"
#include "../HvMovie.h"
#include "../HvRandom.h"
#include "../HvSound.h"
#include "../HvWindowShape.h"
#include "../HvToolbar.h"
#include "../HvResource.h"
#include "../HvString.h"
#include "../HvSystem.h"
#include "../HvThreadPool.h"
#include "Harvo.h"
#include "HvWinAPI.h"
#include "HvWinAPIWrap.h"

#include <cstring>
#include <cwchar>

namespace Harvo {

// Runs the main window from start-up to shut-down around the one shared WindowState.
// Window_Initialize clears the run state, loads the API table, starts the timers, creates or
// adopts a window and starts the loader threads; Window_Terminate undoes this in a set order. In
// between, Window_Procedure receives the messages and HandleMessage turns them into input records,
// size fitting, repaints and flags that are acted on later. Activation changes go through
// Window_PostEvent, which queues them during a message pass and otherwise hands them to
// Window_ProcessEvent, where sound, device and topmost state follow the new activity.
// SetupInProgress mutes most of these reactions while the window is being created.
WINDOW_STATE WindowState;

namespace {

const int ERROR_CODE_SECOND_INSTANCE = 0x01010002;
const int ERROR_CODE_WINDOW_FAILED = 0x01010003;
// These bits are or-ed onto the entry of the style table, so a style number that already contains
// one is not changed by it.
const DWORD WINDOW_MODE_STYLE_MAXIMIZE_BOX = 0x10000;
const DWORD WINDOW_MODE_STYLE_VISIBLE = 0x10000000;
const DWORD WINDOW_MODE_STYLE_SIZING = 0x40000;
// A saved normal rectangle sharing less than this with the maximised one is dropped.
const LONG MAXIMIZED_NORMAL_OVERLAP_MIN = 32;

WINDOW_SETTINGS& Settings()
{
    return WindowState.Settings;
}

// Sets the window's own flag as well as the system's: Window_WaitWhileInactive tests QuitFlag and
// does not start a pause once it is set.
void RequestQuit()
{
    WindowState.QuitFlag = 1;
    System_RequestQuit();
}

// Zeroes the run state and the tool bar's; the settings and the library lock come before it.
// The frame widths of the last window-mode apply stay: a window created again with
// the style already applied places its layered picture by them.
void ClearRunState()
{
    WINDOW_STATE& w = WindowState;
    int frame[5] = {w.FrameLeft, w.FrameRight, w.FrameTop, w.FrameBottom, w.CaptionHeight};
    // The clear runs from Instance to the last byte of the structure, so the order of declaration
    // matters: a member placed before Instance outlives a run, one placed after it is zeroed
    // unless it is copied out and back like the frame widths.
    char* begin = reinterpret_cast<char*>(&w.Instance);
    char* end = reinterpret_cast<char*>(&w) + sizeof(w);
    memset(begin, 0, static_cast<size_t>(end - begin));
    w.FrameLeft = frame[0];
    w.FrameRight = frame[1];
    w.FrameTop = frame[2];
    w.FrameBottom = frame[3];
    w.CaptionHeight = frame[4];
    // Starts at -1 rather than at the zero of the clear; Window_WaitWhileInactive stores a
    // millisecond clock reading here.
    w.PauseStartTime = -1;
    // A tool bar of the last run that ended in exclusive full screen went with its window.
    memset(&ToolbarState, 0, sizeof(ToolbarState));
}

// Stores total and free physical memory in the settings and logs them. The extended call is looked
// up at run time, so the program still loads where Kernel32 lacks it; a missing entry point or a
// failing call falls through to the older function. Bytes are divided by 1048576, so 8589934592
// bytes are logged as 8192.00MB.
void LogMemoryStatus()
{
    MEMORYSTATUSEX status = {};
    // The system reads dwLength to recognise the structure, so it has to be filled in before the
    // call.
    status.dwLength = sizeof(status);
    typedef BOOL(WINAPI * GLOBAL_MEMORY_STATUS_EX)(MEMORYSTATUSEX*);
    // GetModuleHandle takes no reference on the library, so there is nothing to release
    // afterwards.
    HMODULE kernel = GetModuleHandle_Wrap(L"Kernel32.dll");
    GLOBAL_MEMORY_STATUS_EX statusEx =
        kernel != nullptr && Settings().SystemVersion > 261
            ? reinterpret_cast<GLOBAL_MEMORY_STATUS_EX>(reinterpret_cast<void*>(GetProcAddress(kernel, "GlobalMemoryStatusEx")))
            : nullptr;
    if (statusEx != nullptr && statusEx(&status)) {
        Settings().TotalMemory = static_cast<int64_t>(status.ullTotalPhys);
        Settings().FreeMemory = static_cast<int64_t>(status.ullAvailPhys);
        Log_AddFormatW(L"メモリ総量:%.2fMB  空きメモリ領域:%.2fMB ", status.ullTotalPhys / 1048576.0,
                       status.ullAvailPhys / 1048576.0);
        return;
    }
    MEMORYSTATUS old = {};
    old.dwLength = sizeof(old);
    WinAPI.GlobalMemoryStatus(&old);
    Settings().TotalMemory = static_cast<int64_t>(old.dwTotalPhys);
    Settings().FreeMemory = static_cast<int64_t>(old.dwAvailPhys);
    Log_AddFormatW(L"メモリ総量:%.2fMB  空きメモリ領域:%.2fMB ", old.dwTotalPhys / 1048576.0, old.dwAvailPhys / 1048576.0);
    wchar_t text[64];
    String_FormatBoundedW(text, CountOf(text), L"%.2fMB\n", old.dwAvailPhys / 1048576.0);
    OutputDebugString_Wrap(text);
}

// Counts how often each clock changes until one changed 60 times or a second passed.
void CheckTimerPrecision()
{
    // Without a performance counter there is nothing to choose between, and the multimedia timer
    // stays in use.
    if (!ClockState.UsePerformanceCounter) return;
    Log_AddTextW(L"タイマーの精度を検査します\n");
    DWORD startTime = WinAPI.timeGetTime();
    DWORD lastTimer = startTime;
    LARGE_INTEGER lastCounter;
    WinAPI.QueryPerformanceCounter(&lastCounter);
    int timerChanges = 0, counterChanges = 0;
    // Both clocks are polled in one busy loop, so the counts are comparable. The unsigned
    // difference stays right when timeGetTime wraps: from 0xFFFFFFF0 to 0x10 gives 32 ms.
    while (timerChanges < 60 && counterChanges < 60 && WinAPI.timeGetTime() - startTime < 1000) {
        DWORD timer = WinAPI.timeGetTime();
        LARGE_INTEGER counter;
        WinAPI.QueryPerformanceCounter(&counter);
        if (timer != lastTimer) timerChanges++;
        if (counter.QuadPart != lastCounter.QuadPart) counterChanges++;
        lastTimer = timer;
        lastCounter = counter;
    }
    Log_AddFormatW(L"精度結果 更新回数 マルチメディアタイマー：%d  パフォーマンスカウンター：%d", timerChanges,
                   counterChanges);
    // A tie keeps the performance counter. With 60 timer changes against 12 counter changes the
    // counter is the coarser clock and is switched off; with 3 against 60 it stays.
    if (counterChanges < timerChanges) {
        Log_AddFormatW(L"Multi Media Timer を使用します Timer 精度 : %d.00 ms ", static_cast<int>(WindowState.TimerPeriod));
        ClockState.UsePerformanceCounter = 0;
        return;
    }
    Log_AddFormatW(L"パフォーマンスカウンターを使用します タイマー精度 : %lf KHz ",
                   ClockState.PerformanceFrequency / 1000.0);
}

// The order matters: the counter is initialised and the timer period raised before
// CheckTimerPrecision measures, since the period sets how often timeGetTime changes and is also
// the value the check logs.
void StartTimers()
{
    System_InitPerformanceCounter();
    TIMECAPS caps = {};
    if (WinAPI.timeGetDevCaps(&caps, sizeof(caps)) == 0) {
        // Kept because timeEndPeriod must be given the same value as timeBeginPeriod. It stays 0
        // when the capabilities cannot be read, and Window_Terminate then skips the matching call.
        WindowState.TimerPeriod = caps.wPeriodMin;
        WinAPI.timeBeginPeriod(caps.wPeriodMin);
    }
    CheckTimerPrecision();
}

// Looks for a window of the same class, whatever its title, so the class name must have been set
// up first. Returns -1, with the quit already requested, only when such a window exists and
// several instances are not allowed.
int CheckSecondInstance()
{
    Log_AddTextW(L"ソフトの二重起動検査... ");
    if (FindWindow_Wrap(Settings().ClassName, nullptr) == nullptr) {
        Log_AddTextW(L"二重起動はされていませんでした\n");
        return 0;
    }
    if (Settings().AllowMultipleInstances) {
        Log_AddTextW(L"二重起動されていますが続行します\n");
        return 0;
    }
    Log_AddErrorFormatW(ERROR_CODE_SECOND_INSTANCE, L"二重起動されています、ソフトを終了します\n");
    RequestQuit();
    return -1;
}

// The application's own icon handle wins over a resource number, which is looked up in the
// program's module. With neither, the null instance makes the system supply one of its predefined
// icons.
HICON ClassIcon()
{
    if (Settings().IconHandle != nullptr) return Settings().IconHandle;
    if (Settings().IconId != 0) return LoadIcon_Wrap(WindowState.Instance, MAKEINTRESOURCEW(Settings().IconId));
    return LoadIcon_Wrap(nullptr, MAKEINTRESOURCEW(0x7F00));
}

void RegisterWindowClass()
{
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    // These two styles make a change of width or height invalidate the whole client area, so a
    // resize leads to a full repaint and not only to one of the newly exposed strip.
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = Window_Procedure;
    windowClass.hInstance = WindowState.Instance;
    windowClass.hIcon = ClassIcon();
    windowClass.hCursor = LoadCursor_Wrap(nullptr, MAKEINTRESOURCEW(0x7F00));
    // With a null brush the system erases nothing before a paint, so the picture does not flash;
    // Window_OnPaint does the filling when a fill is needed.
    windowClass.hbrBackground = static_cast<HBRUSH>(WinAPI.GetStockObject(NULL_BRUSH));
    windowClass.lpszClassName = Settings().ClassName;
    Log_AddTextW(L"ウインドウクラスを登録します... ");
    if (RegisterClassEx_Wrap(&windowClass) != 0) {
        // Tells Window_Terminate that this run registered the class and has to unregister it.
        WindowState.ClassRegistered = 1;
        Log_AddTextW(L"登録に成功しました\n");
        return;
    }
    RequestQuit();
}

// Without ratios of the application's own the stretch is the display's DPI
// scale, for a full-screen start too, so a later switch to a window keeps it.
void ApplyDisplayScale()
{
    WINDOW_SETTINGS& settings = Settings();
    if (settings.StretchRateSet) return;
    int dpiX = 96, dpiY = 96;
    Window_GetDisplayDpi(&dpiX, &dpiY, -1);
    // 96 DPI is a scale of one, so a display at 144 DPI gives a ratio of 1.5.
    settings.StretchRateX = dpiX / 96.0;
    settings.StretchRateY = dpiY / 96.0;
}

// The stretch ratios of the window start-up, stored so that the later fitting
// keeps them: a pending explicit size becomes ratios, and without ratios of
// the application's own they are scaled by the display, so a size asked for
// before start-up is one in the same units as the screen. With free resizing
// the size stays the client size, and the ratios, which bound the fitting and
// the dragging, still take the display's scale.
void ApplyStartUpStretch(int screenWidth, int screenHeight)
{
    WINDOW_SETTINGS& settings = Settings();
    if (!settings.ClientSizeSet || settings.ResizeNoStretch) {
        ApplyDisplayScale();
        return;
    }
    // A client size of 1280 x 960 for a 640 x 480 screen gives 2.0 on both axes. Without ratios of
    // the application's own, a 144 DPI display scales this by 1.5, and 3.0 is stored.
    double ratioX = static_cast<double>(settings.ClientSizeW) / screenWidth;
    double ratioY = static_cast<double>(settings.ClientSizeH) / screenHeight;
    // The size now lives on as ratios. If the flag stayed set, Window_FitSize would take its
    // explicit-size branch and use the unscaled numbers again.
    settings.ClientSizeSet = 0;
    if (!settings.StretchRateSet) {
        // Writes the bare display scale into the settings, where the next two lines pick it up;
        // the combined ratios then replace it.
        ApplyDisplayScale();
        ratioX *= settings.StretchRateX;
        ratioY *= settings.StretchRateY;
    }
    settings.StretchRateX = ratioX;
    settings.StretchRateY = ratioY;
}

// Works out the styles first, then the client size, then the outer size, because the frame that
// the system adds depends on the styles.
HWND CreateWindowModeWindow()
{
    WINDOW_SETTINGS& settings = Settings();
    Log_AddTextW(L"ウインドウモード起動用のウインドウを作成します\n");
    int style = settings.StyleNumber;
    DWORD exStyle = Window_GetStyleTableEntry(style, 1) | WindowShape_GetExtendedStyle();
    DWORD windowStyle = Window_GetStyleTableEntry(style, 0);
    if (settings.UserModeToggle) windowStyle |= WINDOW_MODE_STYLE_MAXIMIZE_BOX;
    if (settings.ShowOnApply) windowStyle |= WINDOW_MODE_STYLE_VISIBLE;
    if (settings.ResizableFrame) windowStyle |= WINDOW_MODE_STYLE_SIZING;

    int screenWidth, screenHeight;
    Window_GetScreenSizeForWindow(&screenWidth, &screenHeight);
    int clientWidth, clientHeight;
    // Has to run before ClientSizeSet is tested below, since it may turn a pending size into
    // ratios and clear that flag.
    ApplyStartUpStretch(screenWidth, screenHeight);
    if (settings.ClientSizeSet && settings.ResizeNoStretch) {
        clientWidth = settings.ClientSizeW;
        clientHeight = settings.ClientSizeH;
    } else {
        double ratioX, ratioY;
        Window_GetStretchRatio(&ratioX, &ratioY);
        clientWidth = static_cast<int>(screenWidth * ratioX);
        clientHeight = static_cast<int>(screenHeight * ratioY);
    }
    RECT rect = {0, 0, clientWidth, clientHeight};
    // Grows the client rectangle by the frame. The left and top edges usually become negative,
    // which is why the outer size is taken as a difference of edges. FALSE means that no menu row
    // is counted.
    WinAPI.AdjustWindowRectEx(&rect, windowStyle, FALSE, exStyle);
    RECT work;
    SystemParametersInfo_Wrap(SPI_GETWORKAREA, 0, &work, 0);
    int windowWidth = rect.right - rect.left, windowHeight = rect.bottom - rect.top;
    // Centres the window in the work area, which leaves out the task bar: a window 816 wide in an
    // area from 0 to 1920 starts at 552.
    int left = work.left + (work.right - work.left - windowWidth) / 2;
    int top = work.top + (work.bottom - work.top - windowHeight) / 2;
    Log_AddFormatW(L"ウインドウ矩形 ( %d, %d )-( %d, %d )", left, top, left + windowWidth, top + windowHeight);
    // A position asked for by the application replaces the centred one. The flag stays set here so
    // that Window_FitSize can apply the position to the fitted window; CreateMainWindow clears it
    // afterwards.
    if (settings.WindowPosSet) {
        left = settings.WindowPosX;
        top = settings.WindowPosY;
    }
    return CreateWindowEx_Wrap(exStyle, settings.ClassName, settings.WindowText, windowStyle, left, top,
                                  windowWidth, windowHeight, nullptr, Menu_GetWindowCreationMenu(), WindowState.Instance,
                                  nullptr);
}

// Creates a topmost window without a frame at the corner of the display, sized to the screen, and
// records its place on the desktop.
HWND CreateFullScreenWindow()
{
    Log_AddTextW(L"フルスクリーンモード用のウインドウを作成します\n");
    ApplyDisplayScale();
    int left = 0, top = 0, width, height;
    Window_GetDisplayInfo(nullptr, nullptr, nullptr, nullptr, &left, &top, nullptr, nullptr, nullptr, nullptr);
    Window_GetScreenSizeForWindow(&width, &height);
    HWND window = CreateWindowEx_Wrap(WS_EX_TOPMOST, Settings().ClassName, Settings().WindowText, WS_POPUP, left,
                                         top, width, height, nullptr, nullptr, WindowState.Instance, nullptr);
    int mode = Graphics_GetFullScreenModeInEffect();
    int displayWidth = width, displayHeight = height;
    Window_GetDisplayInfo(&displayWidth, &displayHeight, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                          nullptr, nullptr);
    // In modes 2 and 3 the recorded area has the size of the screen, otherwise that of the
    // display. It is set here because CreateMainWindow skips UpdateClientScreenRect in exclusive
    // full screen.
    WindowState.ClientScreenRect = mode == 2 || mode == 3 ? RECT{left, top, left + width, top + height}
                                                          : RECT{left, top, left + displayWidth, top + displayHeight};
    return window;
}

// A client rectangle starts at 0, 0, so its right and bottom edges are its width and height; only
// the origin has to be converted to desktop coordinates. When the window cannot be queried the old
// rectangle stays.
void UpdateClientScreenRect()
{
    RECT client;
    if (!WinAPI.GetClientRect(WindowState.MainWindow, &client)) return;
    POINT origin = {0, 0};
    WinAPI.ClientToScreen(WindowState.MainWindow, &origin);
    WindowState.ClientScreenRect = RECT{origin.x, origin.y, origin.x + client.right, origin.y + client.bottom};
}

void ShowMainWindow()
{
    WINDOW_STATE& w = WindowState;
    // The entry point is null on systems without touch windows. Registration comes before the
    // early returns, so a hidden or minimised window is registered for touch too.
    if (WinAPI.RegisterTouchWindow != nullptr) WinAPI.RegisterTouchWindow(w.MainWindow, 0);
    if (Settings().WindowHidden) return;
    if (Settings().StartMinimized) {
        WinAPI.ShowWindow(w.MainWindow, SW_MINIMIZE);
        WinAPI.UpdateWindow(w.MainWindow);
        return;
    }
    Log_AddTextW(L"ウインドウを表示します\n");
    // Style 8 opens maximised, but only in window mode; in full screen the same style number has
    // no effect here.
    int show = Settings().WindowMode && Settings().StyleNumber == 8 ? SW_SHOWMAXIMIZED : SW_SHOW;
    WinAPI.ShowWindow(w.MainWindow, show);
    WinAPI.UpdateWindow(w.MainWindow);
}

void SetImeForWindow(int enable)
{
    if (WinAPI.WINNLSEnableIME != nullptr) WinAPI.WINNLSEnableIME(WindowState.MainWindow, enable ? TRUE : FALSE);
}

// Returns 0, or -1 after requesting the quit. A window supplied by the application is only
// subclassed; otherwise the class is registered and a window created, shown and fitted. The state
// set after that assumes an existing window.
int CreateMainWindow()
{
    WINDOW_STATE& w = WindowState;
    if (CheckSecondInstance() == -1) return -1;
    if (MenuState.InUse) Menu_PrepareForWindow();
    if (Settings().UserWindowMode) {
        w.MainWindow = Settings().UserWindow;
        // The old procedure must be read before it is replaced: Window_Procedure forwards messages
        // to it and Window_Terminate puts it back.
        w.UserWindowProc = reinterpret_cast<WNDPROC>(GetWindowLongPtr_Wrap(w.MainWindow, GWLP_WNDPROC));
        SetWindowLongPtr_Wrap(w.MainWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Window_Procedure));
    } else {
        // While this is set, Window_Procedure adopts the new handle from the first message,
        // Window_ProcessEvent only records the activity, and OnSize does not take a maximised
        // start for a wish to switch modes.
        w.SetupInProgress = 1;
        RegisterWindowClass();
        if (!Settings().WindowTextSet) wcscpy(Settings().WindowText, L"Harvo");
        w.MainWindow = Settings().WindowMode ? CreateWindowModeWindow() : CreateFullScreenWindow();
        if (w.MainWindow == nullptr) {
            RequestQuit();
            Log_AddErrorFormatW(ERROR_CODE_WINDOW_FAILED, L"ウインドウの作成に失敗しました\n");
            return -1;
        }
        Log_AddTextW(L"ウインドウの作成に成功しました\n");
        ShowMainWindow();
    }
    // These are set after the creation, so they replace whatever the messages sent during it left
    // in Active.
    w.ForcedClose = 0;
    w.Destroyed = 0;
    w.Active = 1;
    if (Window_IsExclusiveFullScreen()) {
        Log_AddTextW(L"カーソルを不可視にしました\n");
        WinAPI.ShowCursor(FALSE);
    }
    Log_AddTextW(L"ＩＭＥを無効にしました\n");
    if (!(Settings().StartMinimized && !InputStringState.AppImeSetting)) SetImeForWindow(InputStringState.AppImeSetting);
    if (!Window_IsExclusiveFullScreen()) UpdateClientScreenRect();
    // The cursor starts visible in window mode and hidden in full screen; ApplyMouseCursorDisplay
    // reads this setting on mouse and cursor messages.
    Settings().CursorVisibleSetting = Settings().WindowMode ? 1 : 0;
    w.CursorShown = -1;
    w.CloseState = WINDOW_CLOSE_RUNNING;
    if (!Settings().UserWindowMode) {
        if (!Settings().WindowHidden && !Settings().StartMinimized) {
            Window_BringToFront(w.MainWindow, 0);
            // Runs while SetupInProgress is still set, so the size message caused by the fitting
            // cannot request a mode toggle.
            Window_FitSize();
        }
        w.SetupInProgress = 0;
    }
    // The requested position has been used by the creation and the fitting; left set, it would
    // pull the window back at a later fit.
    Settings().WindowPosSet = 0;
    Window_ApplyDragFileAccept();
    return 0;
}

int IsActivationEventFull()
{
    return WindowState.Events.Count >= WINDOW_EVENT_RING_SIZE;
}

void ResumeMoviesAndSound()
{
    Movie_ResumeAll();
    Sound_SuspendSoundHandles(0);
    Sound_SuspendSoftSoundPlayers(0);
}

// Makes the same three calls as ResumeMoviesAndSound with the opposite argument. A change to one
// has to be matched in the other, or something stays silent after the window is active again.
void PauseMoviesAndSound()
{
    Movie_PauseAll();
    Sound_SuspendSoundHandles(1);
    Sound_SuspendSoftSoundPlayers(1);
}

void SetTopmost(int topmost)
{
    // The flags make the system ignore the zero position and size, so only the stacking changes.
    // SWP_NOACTIVATE matters because this runs inside activation handling and must not cause
    // another activation.
    WinAPI.SetWindowPos(WindowState.MainWindow, topmost ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                        SWP_NOMOVE | SWP_NOSIZE | SWP_NOREDRAW | SWP_NOACTIVATE);
}

// In this state the window covers the desktop without an exclusive display mode, so its topmost
// place is handled by hand: BecomeActive sets it and BecomeInactive drops it, which lets other
// windows come to the front.
int DesktopResolutionFullScreen()
{
    return WindowState.Settings.WindowMode == 0 && Graphics_GetFullScreenModeInEffect() == 0;
}

// Undoes what BecomeInactive did. In exclusive full screen the device is restored before movies
// and sound resume; in a window they resume only if the loss of activity paused them, that is,
// when the program does not run in the background.
void BecomeActive()
{
    WINDOW_STATE& w = WindowState;
    if (InputStringState.ImeEnabled && InputStringState.ImeOpen) InputStringState.ReopenStep = 1;
    if (!Window_IsExclusiveFullScreen()) Graphics_Platform_OnActivate();
    if (Window_IsExclusiveFullScreen() && SystemFlags.Started) {
        // Direct3D 11 only has to put its swap chain back into full screen; the other path sets
        // the device up again.
        if (GraphicsPlatform.Api == GRAPHICS_PLATFORM_D3D11) {
            Graphics_D3D11_SetSwapChainFullScreen(1);
        } else {
            Graphics_ReapplyDeviceSettings();
        }
        w.DeviceReleasedOnDeactivation = 0;
        ResumeMoviesAndSound();
    } else {
        if (!w.Settings.RunInBackground) ResumeMoviesAndSound();
        if (DesktopResolutionFullScreen()) SetTopmost(1);
    }
    // Input devices are acquired according to the activity of the window, so both directions of
    // the change call this.
    Input_ReacquireDevices();
}

void LeaveExclusiveFullScreen()
{
    if (!SystemFlags.NoGraphics) {
        if (GraphicsPlatform.Api == GRAPHICS_PLATFORM_D3D11) {
            Graphics_D3D11_SetSwapChainFullScreen(0);
        } else {
            Graphics_Platform_ReleaseDeviceObjects();
        }
    }
    // A null mode with no flags makes the system return to the display mode stored in the
    // registry. The window is minimised after that, so it does not cover the restored desktop.
    if (WindowState.Settings.SystemVersion >= 264 || GraphicsState.NotUseHardware) {
        ChangeDisplaySettings_Wrap(nullptr, 0);
        WinAPI.ShowWindow(WindowState.MainWindow, SW_MINIMIZE);
    }
}

// Device objects that cannot survive the deactivation: without a restore
// function the application is ended; -1 then.
int LoseDeviceObjects()
{
    WINDOW_STATE& w = WindowState;
    // Composition is asked for before anything else, so the desktop gets it back also when the
    // application is about to be closed.
    Window_EnableDwmComposition(1);
    if (!HasGraphRestoreHandler() && !w.Settings.UserWindowMode) {
        Log_AddTextW(L"復元関数が登録されていないため終了します\n");
        // ForcedClose keeps the close message to one: the other places that post WM_CLOSE test the
        // same flag.
        if (!w.ForcedClose) PostMessage_Wrap(w.MainWindow, WM_CLOSE, 0, 0);
        w.ForcedClose = 1;
        return -1;
    }
    PauseMoviesAndSound();
    w.DeviceReleasedOnDeactivation = 1;
    return 0;
}

// Returns -1 when the application is being closed for want of a restore function;
// Window_ProcessEvent then stops its own handling too.
int BecomeInactive()
{
    WINDOW_STATE& w = WindowState;
    if (Window_IsExclusiveFullScreen()) LeaveExclusiveFullScreen();
    // Asked again after LeaveExclusiveFullScreen. Only with a DirectDraw object present are the
    // device objects given up; otherwise the loss of activity is handled as for a window.
    if (Window_IsExclusiveFullScreen() && Graphics_Platform_GetDirectDraw() != nullptr) {
        if (LoseDeviceObjects() == -1) return -1;
    } else {
        if (!w.Settings.RunInBackground) PauseMoviesAndSound();
        Input_ReacquireDevices();
    }
    if (w.Settings.ConfineCursor) {
        // The cursor clip is shared by the whole desktop, so it has to be lifted or the mouse
        // would stay confined while another program is in use.
        WinAPI.ClipCursor(nullptr);
        w.CursorClipped = 0;
    }
    if (DesktopResolutionFullScreen()) SetTopmost(0);
    return 0;
}

} // namespace

// The order is fixed by what each step reads: the run state is cleared first, the API table must
// be loaded before the first wrapper is used, the loader gets the thread number, and the class
// name must exist before a window is looked for or created. Returns 0, or -1 with the quit
// requested.
int Window_Initialize()
{
    ClearRunState();
    WinAPI_EnsureLoaded();
    WINDOW_STATE& w = WindowState;
    w.Instance = GetModuleHandle_Wrap(nullptr);
    w.MainThreadId = WinAPI.GetCurrentThreadId();
    AsyncLoad_Initialize(w.MainThreadId);
    File_Initialize();
    Window_SetupClassName();
    LogMemoryStatus();
    StartTimers();
    Random_MTSeed(System_GetMillisecondClock());
    // The setting belongs to the system, not to this window; Window_Terminate turns the screen
    // saver on again.
    SystemParametersInfo_Wrap(SPI_SETSCREENSAVEACTIVE, FALSE, nullptr, SPIF_SENDCHANGE);
    if (!SystemFlags.NoWindow && CreateMainWindow() == -1) return -1;
    // The threads start last, when window, files and timers are ready. A failure here leaves the
    // window standing, and the quit request tells the rest of the program to end.
    if (AsyncLoad_StartThreads(Settings().LogicalProcessors) < 0) {
        AsyncLoad_LogStartFailure();
        RequestQuit();
        return -1;
    }
    return 0;
}

// Undoes the start-up: first what hangs on the window, then the window, then loader, thread pool
// and files, and last the timer period. Parts that were not started are skipped by their flags,
// and MainWindow is null afterwards, so the window part is not run twice.
int Window_Terminate()
{
    WINDOW_STATE& w = WindowState;
    WinAPI_EnsureLoaded();
    if (w.MainWindow != nullptr || SystemFlags.NoWindow) {
        Log_AddTextW(L"ウィンドウ関連の終了処理... ");
        SystemParametersInfo_Wrap(SPI_SETSCREENSAVEACTIVE, TRUE, nullptr, SPIF_SENDCHANGE);
    }
    if (SystemFlags.NoWindow) {
        RequestQuit();
    } else if (w.MainWindow != nullptr) {
        // Everything up to the tool bar needs a live window handle, so it comes before the window
        // is closed or given back.
        SetImeForWindow(1);
        SetCursorVisible(1);
        Window_RemoveKeyboardHook();
        WindowShape_Terminate();
        SetMenuInUse(0);
        ConfigureToolbarW(nullptr, 0, -1);
        if (Settings().UserWindowMode) {
            // The window belongs to the application and goes on living, so it gets its own
            // procedure back instead of being destroyed.
            SetWindowLongPtr_Wrap(w.MainWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(w.UserWindowProc));
            RequestQuit();
        } else {
            if (!w.ForcedClose) PostMessage_Wrap(w.MainWindow, WM_CLOSE, 0, 0);
            w.ForcedClose = 1;
            // The posted WM_CLOSE is only handled by dispatching, so messages are pumped until
            // OnDestroy sets Destroyed or the dispatcher reports an end. With
            // CloseLeftToApplication set, OnClose destroys the window only in the state
            // WINDOW_CLOSE_SHUTDOWN, so that state has to be in place before this wait.
            while (System_DispatchWindowMessages() == 0 && !w.Destroyed) {
            }
            // A class can only be unregistered once no window of it is left, hence after the wait.
            if (w.ClassRegistered) UnregisterClass_Wrap(Settings().ClassName, w.Instance);
            w.ClassRegistered = 0;
        }
        ClearDroppedFiles();
        Window_ReleaseInactiveImage();
    }
    InputString_DeleteAllHandles();
    // The loader's threads are stopped before the thread pool and the file layer go, so no load is
    // running while they are taken down; the loader's own state follows after them.
    AsyncLoad_StopThreads();
    ThreadPool_Terminate();
    File_Terminate();
    AsyncLoad_Terminate();
    if (w.TimerPeriod != 0) WinAPI.timeEndPeriod(w.TimerPeriod);
    w.TimerPeriod = 0;
    if (w.MainWindow != nullptr || SystemFlags.NoWindow) Log_AddTextW(L"完了\n");
    w.MainWindow = nullptr;
    return 0;
}

// Leaves a name set by the application alone. Otherwise the window text serves as the class name,
// so CheckSecondInstance matches programs with the same text.
void Window_SetupClassName()
{
    WINDOW_SETTINGS& settings = WindowState.Settings;
    if (settings.ClassName[0] != 0) return;
    // An empty window text names no class: a class needs a name.
    const wchar_t* name = settings.WindowTextSet && settings.WindowText[0] != 0 ? settings.WindowText : L"H123987V";
    // wcsncpy writes no terminator when the name fills the count, so a long name is cut and ends
    // at the last unit of the array, which must still be zero.
    wcsncpy(settings.ClassName, name, CountOf(settings.ClassName) - 1);
}

// The system normally refuses the foreground to a background thread. Sharing the input state with
// the foreground thread and setting the lock timeout to 0 for the moment lifts this; both are put
// back right after the call.
void Window_BringToFront(HWND window, int topmost)
{
    WinAPI_EnsureLoaded();
    HWND foreground = WinAPI.GetForegroundWindow();
    DWORD foregroundThread = WinAPI.GetWindowThreadProcessId(foreground, nullptr);
    DWORD windowThread = WinAPI.GetWindowThreadProcessId(window, nullptr);
    WinAPI.AttachThreadInput(windowThread, foregroundThread, TRUE);
    DWORD timeout = 0;
    SystemParametersInfo_Wrap(SPI_GETFOREGROUNDLOCKTIMEOUT, 0, &timeout, 0);
    SystemParametersInfo_Wrap(SPI_SETFOREGROUNDLOCKTIMEOUT, 0, nullptr, 0);
    WinAPI.SetForegroundWindow(window);
    // This action takes the number itself in the pointer argument, not the address of a number,
    // hence the cast. The call above passes 0 in the same way.
    SystemParametersInfo_Wrap(SPI_SETFOREGROUNDLOCKTIMEOUT, 0, reinterpret_cast<void*>(static_cast<uintptr_t>(timeout)), 0);
    WinAPI.AttachThreadInput(windowThread, foregroundThread, FALSE);
    // Acts on the main window, whichever window was passed in.
    if (topmost) SetTopmost(1);
}

namespace {

// Control codes the text input receives for cursor and editing keys.
int KeyDownControlCode(WPARAM key)
{
    switch (key) {
    case VK_DELETE: return 0x10;
    case VK_LEFT: return 0x1D;
    case VK_RIGHT: return 0x1C;
    case VK_UP: return 0x1E;
    case VK_DOWN: return 0x1F;
    case VK_HOME: return 0x1A;
    case VK_END: return 0x19;
    case VK_PRIOR: return 0x17;
    case VK_NEXT: return 0x15;
    // 0 means that the key has no code; OnKeyDown then leaves it alone, and a printable key
    // arrives through WM_CHAR.
    default: return 0;
    }
}

// In milliseconds. It applies to WM_CHAR; OnKeyDown uses a fixed 40.
int CharRepeatInterval()
{
    return Settings().CharRepeatIntervalSet ? Settings().CharRepeatInterval : 40;
}

// A repeat of the same character within the filter time is dropped on Windows 10 and later.
int IsCharRepeat(wchar_t character, int interval)
{
    WINDOW_STATE& w = WindowState;
    if (Settings().SystemVersion < 268) return 0;
    // With an interval of 40 the same character is dropped 39 ms after the last one and kept after
    // 40. The unsigned difference stays right when the timer wraps.
    return character == w.LastChar && WinAPI.timeGetTime() - w.LastCharTime < static_cast<DWORD>(interval);
}

// OnKeyDown and OnChar share this one record. A dropped repeat does not refresh it, so the
// interval counts from the last character that passed the filter.
void RememberChar(wchar_t character)
{
    WindowState.LastChar = character;
    WindowState.LastCharTime = WinAPI.timeGetTime();
}

void OnKeyDown(WPARAM key)
{
    // A full ring drops the key before it is recorded, so the same key is not taken for a repeat
    // once there is room again.
    if (InputString_IsCharRingFull()) return;
    if (Settings().SystemVersion >= 268 && InputStringState.Composing) return;
    wchar_t code = static_cast<wchar_t>(KeyDownControlCode(key));
    if (code == 0) return;
    if (Settings().SystemVersion >= 268 && code == WindowState.LastChar && WinAPI.timeGetTime() - WindowState.LastCharTime <= 40) {
        return;
    }
    RememberChar(code);
    InputString_PushChar(code);
}

void OnChar(WPARAM parameter)
{
    wchar_t character = static_cast<wchar_t>(parameter);
    if (Settings().SystemVersion >= 268) {
        if (InputStringState.Composing) return;
        // With the input method open, printable characters are left to the composition messages;
        // control characters such as Enter and Backspace still come this way.
        if (InputStringState.ImeEnabled && InputStringState.ImeOpen && character >= 0x20) return;
    }
    if (IsCharRepeat(character, CharRepeatInterval())) return;
    RememberChar(character);
    // A line feed is stored as a carriage return, so the text input sees a single code for a new
    // line. The repeat record above keeps the 10.
    if (character == 10) character = 13;
    // Control codes outside this list are dropped, which keeps them apart from the cursor codes of
    // KeyDownControlCode. Ctrl+Z, for one, arrives as 26, which is 0x1A, the code used for Home.
    static const wchar_t Accepted[] = {1, 3, 8, 9, 13, 16, 22, 24, 27};
    int accepted = character >= 0x20;
    for (wchar_t control : Accepted) accepted = accepted || character == control;
    if (accepted) InputString_PushChar(character);
}

void DrawPosition(LPARAM second, int* x, int* y)
{
    // The halves are signed: a position one pixel left of the client area arrives as 0xFFFF and
    // must become -1, not 65535.
    int px = static_cast<short>(LOWORD(second)), py = static_cast<short>(HIWORD(second));
    // Window_ScreenToDrawPosition takes desktop coordinates, so client coordinates are moved by
    // the recorded client corner and the height of the tool bar. The result is only as current as
    // ClientScreenRect.
    if (!Window_IsExclusiveFullScreen()) {
        px += WindowState.ClientScreenRect.left;
        py += WindowState.ClientScreenRect.top + Window_ToolbarHeight();
    }
    Window_ScreenToDrawPosition(px, py, x, y);
}

// Hides the cursor when the setting says so, but in window mode only over the client area, so it
// stays usable on the frame and outside.
void ApplyMouseCursorDisplay()
{
    int inside = Window_IsCursorInClientArea();
    if (Settings().CursorVisibleSetting == 0 && (!Settings().WindowMode || inside)) {
        WinAPI.SetCursor(nullptr);
        // ShowCursor moves a counter and returns its new value; the cursor is hidden while that is
        // below zero. From a count of 2 the loop makes three calls and stops at -1. The other loop
        // climbs back to at least 0 in the same way.
        while (WinAPI.ShowCursor(FALSE) >= 0) {
        }
        return;
    }
    while (WinAPI.ShowCursor(TRUE) < 0) {
    }
}

// Buttons are logged as 1, 2 and 4, and the argument after the position is 0 for a press and 1 for
// a release. The click log takes presses only. A plain mouse move matches no case and just
// refreshes the cursor display.
void OnMouseButton(UINT message, LPARAM second)
{
    int x, y;
    DrawPosition(second, &x, &y);
    switch (message) {
    case WM_LBUTTONDOWN: Input_AddMouseClickLog(1, x, y); Input_AddMouseButtonEventLog(1, x, y, 0, 0); break;
    case WM_RBUTTONDOWN: Input_AddMouseClickLog(2, x, y); Input_AddMouseButtonEventLog(2, x, y, 0, 0); break;
    case WM_MBUTTONDOWN: Input_AddMouseClickLog(4, x, y); Input_AddMouseButtonEventLog(4, x, y, 0, 0); break;
    case WM_LBUTTONUP: Input_AddMouseButtonEventLog(1, x, y, 1, 0); break;
    case WM_RBUTTONUP: Input_AddMouseButtonEventLog(2, x, y, 1, 0); break;
    case WM_MBUTTONUP: Input_AddMouseButtonEventLog(4, x, y, 1, 0); break;
    default: break;
    }
    ApplyMouseCursorDisplay();
}

// A delta against the current direction restarts the sum.
void AddWheel(int* sum, WPARAM first)
{
    // The delta is the signed upper half. With a sum of 240 from turning up, a step of -120 leaves
    // -120 and not 120, so the new direction counts at once.
    int delta = static_cast<short>(HIWORD(first));
    if ((delta < 0 && *sum > 0) || (delta > 0 && *sum < 0)) {
        *sum = delta;
        return;
    }
    *sum += delta;
}

// Up to 16 points on the stack, more from the heap; points lifted are dropped.
void OnTouch(WPARAM first, LPARAM second)
{
    if (WinAPI.GetTouchInputInfo == nullptr) return;
    UINT count = LOWORD(first);
    HTOUCHINPUT handle = reinterpret_cast<HTOUCHINPUT>(second);
    TOUCHINPUT stackInputs[TOUCH_POINT_MAX];
    TOUCHINPUT* inputs = count <= TOUCH_POINT_MAX
                             ? stackInputs
                             : static_cast<TOUCHINPUT*>(Memory_Alloc(sizeof(TOUCHINPUT) * count, HV_HERE));
    // The pointer is null when the heap block could not be had; the touch state then stays as it
    // was, and the handle is still closed below.
    if (inputs != nullptr && WinAPI.GetTouchInputInfo(handle, count, inputs, sizeof(TOUCHINPUT))) {
        TOUCH_RECORD record = {};
        // The time is widened to 64 bits before the multiplication: 5000000 ms times 1000 no
        // longer fits into 32 bits.
        record.Time = count > 0 ? static_cast<uint64_t>(inputs[0].dwTime) * 1000 : 0;
        for (UINT i = 0; i < count && record.Count < TOUCH_POINT_MAX; i++) {
            if (inputs[i].dwFlags & TOUCHEVENTF_UP) continue;
            TOUCH_POINT& point = record.Points[record.Count++];
            point.Device = 0;
            point.Id = static_cast<int>(inputs[i].dwID);
            // Touch positions come in hundredths of a pixel, so 12345 is pixel 123.
            Window_ScreenToDrawPosition(inputs[i].x / 100, inputs[i].y / 100, &point.X, &point.Y);
        }
        Input_UpdateTouchState(&record);
    }
    if (inputs != stackInputs) Memory_Free(inputs);
    WinAPI.CloseTouchInputHandle(handle);
}

// The system runs its own message loop while a menu is open or a window is dragged, and the
// dispatch call does not return until that ends. The program is therefore treated as inactive, at
// once and without repainting. PausingForMove keeps nested notices from pausing twice.
void PauseForMoveOrMenu()
{
    WINDOW_STATE& w = WindowState;
    if (Window_IsExclusiveFullScreen() || w.PausingForMove) return;
    w.PausingForMove = 1;
    Window_ProcessEvent(0, 0, 0, 1);
}

// Reactivates only after a pause made for a move or a menu. It is also called for WM_SETCURSOR, so
// a loop that ended without its exit message does not leave the program paused.
void EndMoveOrMenuPause()
{
    if (!WindowState.PausingForMove) return;
    WindowState.PausingForMove = 0;
    Window_PostEvent(1, 0, 0, 1);
}

void RecordWindowRect()
{
    WinAPI.GetWindowRect(WindowState.MainWindow, &WindowState.WindowRect);
}

int EqualEdgeCount(const RECT& a, const RECT& b)
{
    return (a.left == b.left) + (a.top == b.top) + (a.right == b.right) + (a.bottom == b.bottom);
}

// True when the two rectangles share less than a 32-pixel strip on either axis.
bool BarelyOverlaps(const RECT& a, const RECT& b)
{
    // With b ending at 1920, a left edge of a at 1900 lies beyond 1888 and counts as barely
    // touching; one at 1880 does not.
    return a.left > b.right - MAXIMIZED_NORMAL_OVERLAP_MIN || a.right < b.left + MAXIMIZED_NORMAL_OVERLAP_MIN ||
           a.top > b.bottom - MAXIMIZED_NORMAL_OVERLAP_MIN || a.bottom < b.top + MAXIMIZED_NORMAL_OVERLAP_MIN;
}

// Records where the system maximised the window. The new window rectangle
// moves by as much as the window was last placed away from the old record;
// a change of at most one edge keeps the old records. A saved normal
// rectangle that the record barely touches belongs to another place and is
// dropped; without one, the record is saved.
void RecordMaximizedRects()
{
    WINDOW_STATE& w = WindowState;
    // The old records are copied first, because the new ones are written before it is decided
    // whether they are kept.
    RECT oldClient = w.MaximizedClientRect;
    RECT oldWindow = w.MaximizedWindowRect;
    WinAPI.GetClientRect(w.MainWindow, &w.MaximizedClientRect);
    // WindowRect is current here because OnSize records it before calling.
    w.MaximizedWindowRect = w.WindowRect;
    // Before the first record there is nothing to measure the shift from.
    if (oldWindow.right > oldWindow.left && oldWindow.bottom > oldWindow.top) {
        // If the record said left 0 and Window_FitSize last placed the window at 10, the new
        // record is moved 10 to the right.
        LONG dx = w.PreviousWindowRect.left - oldWindow.left, dy = w.PreviousWindowRect.top - oldWindow.top;
        w.MaximizedWindowRect.left += dx;
        w.MaximizedWindowRect.right += dx;
        w.MaximizedWindowRect.top += dy;
        w.MaximizedWindowRect.bottom += dy;
    }
    // Three equal edges mean that at most one changed, so both old rectangles are put back
    // together and stay a matching pair.
    if (EqualEdgeCount(w.MaximizedWindowRect, oldWindow) >= 3) {
        w.MaximizedClientRect = oldClient;
        w.MaximizedWindowRect = oldWindow;
    }
    if (w.SavedNormalValid && BarelyOverlaps(w.MaximizedWindowRect, w.SavedNormalWindowRect)) w.SavedNormalValid = 0;
    if (!w.SavedNormalValid) {
        w.SavedNormalClientRect = w.MaximizedClientRect;
        w.SavedNormalWindowRect = w.MaximizedWindowRect;
        w.SavedNormalValid = 1;
    }
}

void OnSize(WPARAM type)
{
    WINDOW_STATE& w = WindowState;
    RecordWindowRect();
    int wasMinimised = w.Minimised;
    // Leaving the maximised state, by minimising too, ends the maximised fit; the next fit places
    // the window by its normal size.
    if (type != SIZE_MAXIMIZED) w.MaximizedFit = 0;
    w.Minimised = type == SIZE_MINIMIZED ? 1 : 0;
    if (type != SIZE_MAXIMIZED) return;
    // When the user may switch modes, maximising asks for full screen instead. Only a flag is set,
    // as the switch should not run inside a size message; a size change made by a mode switch or
    // by start-up does not count.
    if (Settings().UserModeToggle && !w.InModeSwitch && !w.SetupInProgress && !Window_IsExclusiveFullScreen()) {
        w.PendingModeToggle = 1;
        return;
    }
    // Minimising has cleared MaximizedFit, so a return from there to maximised would look like a
    // new one; wasMinimised keeps the old records in that case.
    if (!w.MaximizedFit && !wasMinimised) RecordMaximizedRects();
    // Must be set before the fit, which takes the recorded maximised place only when it sees this
    // flag.
    w.MaximizedFit = 1;
    Window_FitSize();
}

void OnClose()
{
    WINDOW_STATE& w = WindowState;
    Log_AddTextW(L"ウインドウを閉じようとしています\n");
    // DestroyWindow sends WM_DESTROY before it returns, so OnDestroy has already run when the next
    // line is reached. When the closing is left to the application, the request is only recorded.
    if (!Settings().CloseLeftToApplication || w.CloseState == WINDOW_CLOSE_SHUTDOWN) WinAPI.DestroyWindow(w.MainWindow);
    // Moves on from the running state only, so a close during shut-down does not set the state
    // back.
    if (w.CloseState == WINDOW_CLOSE_RUNNING) w.CloseState = WINDOW_CLOSE_REQUESTED;
}

void OnDestroy()
{
    WINDOW_STATE& w = WindowState;
    Log_AddTextW(L"ウインドウが破棄されようとしています\n");
    // Ends the wait in Window_Terminate. NoQuitMessage only holds back the system's quit message;
    // the program's own quit request is made either way.
    w.Destroyed = 1;
    if (!Settings().NoQuitMessage) WinAPI.PostQuitMessage(0);
    RequestQuit();
    Log_AddTextW(L"ソフトを終了する準備が整いました\n");
}

void OnDisplayChange(WPARAM depth)
{
    WINDOW_STATE& w = WindowState;
    // Changes that belong to exclusive full screen or to a running mode switch are not treated as
    // changes from outside.
    if (Window_IsExclusiveFullScreen() || w.InModeSwitch) return;
    int screenDepth = 0;
    Graphics_GetScreenModeInfo(nullptr, nullptr, &screenDepth);
    // With the same colour depth only the size changed, and noting it is enough. Another depth
    // needs the restore function, and 24 or 8 bits end the program even with one.
    if (static_cast<int>(depth) == screenDepth) {
        w.DisplayChanged = 1;
        return;
    }
    if (!HasGraphRestoreHandler() || depth == 24 || depth == 8) {
        Log_AddTextW(L"復元関数が登録されていないためか画面が24ビットカラー、又は8ビットカラーに変更されたため終了します\n");
        if (!w.ForcedClose) PostMessage_Wrap(w.MainWindow, WM_CLOSE, 0, 0);
        w.ForcedClose = 1;
        return;
    }
    Movie_OnWindowMessage();
    Movie_ResumeAll();
    w.DisplayChanged = 1;
}

void OnPaintMessage()
{
    WINDOW_STATE& w = WindowState;
    w.PaintedMark = 1;
    PAINTSTRUCT paint;
    // Called in exclusive full screen as well, because BeginPaint clears the update region;
    // without it the system would send WM_PAINT again and again.
    HDC dc = WinAPI.BeginPaint(w.MainWindow, &paint);
    if (!Window_IsExclusiveFullScreen()) {
        w.Painting = 1;
        Window_OnPaint(dc, &paint.rcPaint, 0);
        w.Painting = 0;
    }
    WinAPI.EndPaint(w.MainWindow, &paint);
}

// Returns -1 to let the default handling go on, and any other value as the result of the message.
int OnSysCommand(WPARAM command)
{
    // The system uses the low four bits for itself: a double click on the caption sends 0xF032,
    // which the mask turns back into SC_MAXIMIZE, 0xF030.
    switch (command & 0xFFF0) {
    case SC_MOVE:
        // Unlike the menu and size loops, a move pauses in exclusive full screen as well.
        if (!WindowState.PausingForMove) {
            WindowState.PausingForMove = 1;
            Window_ProcessEvent(0, 0, 0, 1);
        }
        return -1;
    case SC_MAXIMIZE:
        if (!Settings().CatchMaximize) return -1;
        WindowState.MaximizePressed = 1;
        return 1;
    case SC_KEYMENU:
        return Settings().Hook.HookOn ? 0 : -1;
    case SC_MONITORPOWER:
    case SC_SCREENSAVE:
        // A result without the default handling keeps the monitor from switching off and the
        // screen saver from starting.
        return 1;
    default:
        return -1;
    }
}

// Handles one message; *handled is 1 when the message's result is the one returned.
LRESULT HandleMessage(HWND window, UINT message, WPARAM first, LPARAM second, int* handled)
{
    WINDOW_STATE& w = WindowState;
    *handled = 1;
    // A case that returns keeps *handled at 1, so its value is final. A case that ends in break
    // reaches the bottom, where it becomes 0 and Window_Procedure passes the message on.
    switch (message) {
    case WM_CREATE:
        WindowShape_OnCreate(window);
        break;
    case WM_COMMAND:
        // The tool bar is asked first; the menu gets only the commands that the tool bar does not
        // take.
        if (!Toolbar_OnCommand(LOWORD(first))) Menu_OnCommand(LOWORD(first));
        break;
    case WM_DESTROY:
        if (!Settings().UserWindowMode) OnDestroy();
        break;
    case WM_MOVE:
        RecordWindowRect();
        if (!Window_IsExclusiveFullScreen() && !w.InModeSwitch) Window_OnMove(second);
        break;
    case WM_SIZE:
        OnSize(first);
        Toolbar_OnParentSize(first, second);
        break;
    case WM_ACTIVATE:
        Window_PostEvent(first, static_cast<uint64_t>(second), 0, 0);
        break;
    case WM_ACTIVATEAPP:
        // Only the loss of activity is taken from this message. The third argument marks its
        // source, and Window_ProcessEvent does not call the application's callback for it.
        if (first == 0) Window_PostEvent(first, static_cast<uint64_t>(second), 1, 0);
        break;
    case WM_PAINT:
        OnPaintMessage();
        break;
    case WM_CLOSE:
        if (Settings().UserWindowMode) break;
        OnClose();
        // Returning here keeps the default procedure from destroying the window, which OnClose
        // alone decides.
        return 0;
    case WM_ENDSESSION:
        // The system shows the reason while the callback saves or cleans up, and the block is
        // lifted right after it. Systems without either entry point skip the callback too.
        if (Settings().ShutdownCallback != nullptr && WinAPI.ShutdownBlockReasonCreate != nullptr &&
            WinAPI.ShutdownBlockReasonDestroy != nullptr) {
            WinAPI.ShutdownBlockReasonCreate(window, Settings().ShutdownReason[0] != 0 ? Settings().ShutdownReason : L"Wait...");
            Settings().ShutdownCallback(Settings().ShutdownData);
            WinAPI.ShutdownBlockReasonDestroy(window);
        }
        break;
    case WM_SETCURSOR:
        EndMoveOrMenuPause();
        Menu_OnSetCursor(LOWORD(second));
        ApplyMouseCursorDisplay();
        break;
    case WM_DISPLAYCHANGE:
        OnDisplayChange(first);
        break;
    case WM_NCCALCSIZE:
        // A result of 0 leaves the proposed rectangle as it is, so the client area covers the
        // whole window and no frame is left.
        if (Settings().NoWindowFrame) return 0;
        break;
    case WM_NCHITTEST:
        // Exclusive full screen has no caption: the top strip stands for the menu bar.
        if (GraphicsState.HardwareFlag && Window_IsExclusiveFullScreen() && static_cast<short>(HIWORD(second)) < 8) {
            return HTMENU;
        }
        break;
    case WM_NCRBUTTONDOWN:
    case WM_ENTERMENULOOP:
    case WM_ENTERSIZEMOVE:
        PauseForMoveOrMenu();
        break;
    case WM_EXITMENULOOP:
    case WM_EXITSIZEMOVE:
        EndMoveOrMenuPause();
        break;
    case WM_KEYDOWN:
        OnKeyDown(first);
        break;
    case WM_CHAR:
        OnChar(first);
        break;
    case WM_SYSCHAR:
        w.LastSysChar = static_cast<wchar_t>(first);
        // Alt+Enter. The toggle is only flagged, and the message ends here so that the default
        // procedure does not look for a menu letter.
        if (first == 13 && Settings().UserModeToggle) {
            w.PendingModeToggle = 1;
            return 0;
        }
        if (Settings().Hook.HookOn || MenuState.RootMenu == nullptr) return 0;
        break;
    case WM_IME_STARTCOMPOSITION:
    case WM_IME_ENDCOMPOSITION:
    case WM_IME_COMPOSITION:
    case WM_IME_SETCONTEXT:
    case WM_IME_NOTIFY:
    case WM_IME_REQUEST:
        return InputString_OnImeNotify(window, message, first, second);
    case WM_SYSCOMMAND: {
        int result = OnSysCommand(first);
        if (result >= 0) return result;
        break;
    }
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
        OnMouseButton(message, second);
        break;
    case WM_MOUSEWHEEL:
        AddWheel(&w.WheelVertical, first);
        break;
    case WM_MOUSEHWHEEL:
        AddWheel(&w.WheelHorizontal, first);
        break;
    case WM_SIZING:
        Window_OnSizing(first, reinterpret_cast<RECT*>(second));
        // The rectangle belongs to the drag loop of the system; changing it in place is what
        // limits the drag.
        break;
    case WM_MOVING:
        RecordWindowRect();
        // Handing back the present window rectangle cancels the step of the move.
        if (Window_IsExclusiveFullScreen()) *reinterpret_cast<RECT*>(second) = w.WindowRect;
        break;
    case WM_DEVICECHANGE:
        if (first == 7) Input_OnDeviceNodesChanged();
        break;
    case WM_DROPFILES:
        Window_AddDroppedFiles(first);
        break;
    case WM_TOUCH:
        OnTouch(first, second);
        break;
    case 0x3B9:
        Sound_Platform_OnMciNotify();
        break;
    case 0x46F:
        if (first == 1) {
            Input_SetF10KeyFlag();
        } else {
            Input_ClearF10KeyFlag();
        }
        break;
    case 0x470:
        if (first == 1) {
            Input_SetMessageKeyFlag2();
        } else {
            Input_ClearMessageKeyFlag2();
        }
        break;
    case 0x505:
        return Network_OnSocketMessage(window, message, first, second);
    default:
        break;
    }
    *handled = 0;
    return 0;
}

} // namespace

// A message passes up to four stations. The application's own procedure sees it first, the message
// hook may end it, HandleMessage may claim it, and what is left goes to the default procedure. For
// a window of the application the result of its procedure stands in for that last step.
LRESULT CALLBACK Window_Procedure(HWND window, UINT message, WPARAM first, LPARAM second)
{
    WinAPI_EnsureLoaded();
    WINDOW_STATE& w = WindowState;
    // Messages sent while CreateWindowEx runs already belong to the main window.
    if (w.MainWindow == nullptr && w.SetupInProgress) w.MainWindow = window;
    LRESULT userResult = 0;
    if (Settings().UserWindowMode && w.UserWindowProc != nullptr) {
        userResult = w.UserWindowProc(window, message, first, second);
    }
    if (Settings().MessageHook != nullptr) {
        // Cleared before the call, so only a hook that has it set while running claims the
        // message; a value left from an earlier message does not count.
        w.MessageHookHandled = 0;
        LRESULT hookResult = Settings().MessageHook(window, message, first, second);
        if (w.MessageHookHandled) return hookResult;
    }
    int returns = 0;
    LRESULT result = HandleMessage(window, message, first, second, &returns);
    if (returns) return result;
    if (Settings().UserWindowMode) return userResult;
    return DefWindowProc_Wrap(window, message, first, second);
}

// Records the client rectangle on the desktop; the mask screen follows the front screen.
int Window_OnMove(LPARAM second)
{
    WINDOW_STATE& w = WindowState;
    if (Settings().UserWindowMode) return 0;
    RECT client;
    WinAPI.GetClientRect(w.MainWindow, &client);
    // Signed, because a monitor to the left of or above the main one has negative coordinates.
    int x = static_cast<short>(LOWORD(second)), y = static_cast<short>(HIWORD(second));
    w.ClientScreenRect = RECT{x, y, x + client.right, y + client.bottom};
    if (GetActiveDrawTarget() == -4) {
        int maskWasOn = Mask_IsScreenEnabled();
        // The end state is the same as before, but switching off and on makes the mask screen be
        // set up again.
        EnableMaskScreen(0);
        EnableMaskScreen(maskWasOn);
    }
    return 0;
}

namespace {

// Used in two ways: a present this recent makes a repaint needless, and a repaint request must be
// older than this before it is carried out.
const uint32_t REPAINT_INTERVAL_MS = 64;

// The window shows the current picture already: a present ran in the last
// repaint interval, or a paint of this message pass repainted. Some systems
// expose the whole window after every present; repainting those exposes
// would present again and again, and the message pass would never end.
bool ScreenShownJustNow()
{
    // RepaintedInPass counts only inside a message pass, since it describes that pass alone.
    if (WindowState.InsideMessagePass && WindowState.RepaintedInPass) return true;
    uint64_t last = GraphicsState.PresentTime[0];
    // PresentTime holds counter ticks, so the interval is converted to ticks before comparing. 0
    // means that nothing has been presented yet.
    return last != 0 && System_GetPerformanceCounter() - last < System_MillisecondsToTicks(REPAINT_INTERVAL_MS);
}

} // namespace

int Window_OnPaint(HDC dc, const RECT* rect, int force)
{
    WINDOW_STATE& w = WindowState;
    w.PaintedMark = 1;
    if (Settings().NoPaint) return 0;
    // An inactive window that does not run in the background shows its replacement picture instead
    // of the screen, and nothing at all while minimised.
    if (!w.Active && ResourceState.InactiveImage.GraphData != nullptr && !Settings().RunInBackground) {
        if (!w.Minimised) Window_DrawInactiveImage();
        return 0;
    }
    // A shaped window keeps its picture before start-up: no background fill over it.
    const bool unshapedBeforeStart = !SystemFlags.Started && WindowShapeState.WindowRegion == nullptr;
    if (unshapedBeforeStart || force) {
        HBRUSH brush = GraphicsState.ClearColorSet
                           ? WinAPI.CreateSolidBrush(RGB(GraphicsState.ClearRed, GraphicsState.ClearGreen,
                                                         GraphicsState.ClearBlue))
                           : static_cast<HBRUSH>(WinAPI.GetStockObject(BLACK_BRUSH));
        WinAPI.FillRect(dc, rect, brush);
        // A created brush must be deleted after use, or each fill would leak one; the stock brush
        // belongs to the system and is left alone.
        if (GraphicsState.ClearColorSet) WinAPI.DeleteObject(brush);
    }
    if (unshapedBeforeStart || GetActiveDrawTarget() != -2) return 0;
    int vsyncOff = GraphicsState.VSyncOff;
    // A repaint from a message should not wait for the vertical blank. The old value is put back
    // at the end, past every path from here on.
    GraphicsState.VSyncOff = 1;
    RECT client = {};
    WinAPI.GetClientRect(w.MainWindow, &client);
    uint32_t now = static_cast<uint32_t>(System_GetMillisecondClock());
    // An exposure of the whole client area is repainted at once. A partial one waits for a request
    // older than 64 ms: asked for at 1000, a paint at 1050 does nothing and one at 1065 repaints.
    bool due = EqualRect(&client, rect) || (w.RepaintRequest && now - w.LastRepaintTime > REPAINT_INTERVAL_MS);
    if (due && !ScreenShownJustNow()) {
        // Set before the repaint, so a paint message caused by it already finds the flag.
        if (w.InsideMessagePass) w.RepaintedInPass = 1;
        RepaintScreen();
    } else if (!w.RepaintRequest) {
        // Only the first partial paint stamps the time. If later ones renewed it, a steady stream
        // of them would put off the repaint for ever.
        w.RepaintRequest = 1;
        w.LastRepaintTime = now;
    }
    GraphicsState.VSyncOff = vsyncOff;
    return 0;
}

namespace {

int Clamp(int value, int low, int high)
{
    // Expects low to be at most high.
    return value < low ? low : (value > high ? high : value);
}

// Free resizing: the client size between the minimum and the stretched screen
// (or the application's maximum); 1 when a limit cut the size.
int LimitFreeSize(int* width, int* height, int screenWidth, int screenHeight)
{
    WINDOW_SETTINGS& settings = Settings();
    int minWidth = settings.MinClientSet ? settings.MinClientW : 16;
    int minHeight = settings.MinClientSet ? settings.MinClientH : 16;
    double ratioX, ratioY;
    Window_GetStretchRatio(&ratioX, &ratioY);
    // The stretched screen is the upper bound, and the application's maximum can only lower it:
    // 640 at a ratio of 1.5 allows 960, a maximum of 800 cuts that to 800, and one of 1200 changes
    // nothing.
    int maxWidth = static_cast<int>(screenWidth * ratioX), maxHeight = static_cast<int>(screenHeight * ratioY);
    if (settings.MaxClientSet && settings.MaxClientW < maxWidth) maxWidth = settings.MaxClientW;
    if (settings.MaxClientSet && settings.MaxClientH < maxHeight) maxHeight = settings.MaxClientH;
    int limitedWidth = Clamp(*width, minWidth, maxWidth), limitedHeight = Clamp(*height, minHeight, maxHeight);
    int limited = limitedWidth != *width || limitedHeight != *height;
    *width = limitedWidth;
    *height = limitedHeight;
    return limited;
}

// Keep-aspect resizing: the leading dimension decides the ratio; a height (or
// width) that breaks the application's limits takes the lead itself.
void FitAspect(WPARAM edge, int* width, int* height, int screenWidth, int screenHeight, int maxWidth, int maxHeight)
{
    WINDOW_SETTINGS& settings = Settings();
    // The height passed in and out includes the tool bar, but the ratio applies to the picture
    // below it, so the bar is taken off before dividing and added after multiplying.
    int toolbar = Window_ToolbarHeight();
    int minWidth = settings.MinClientSet ? settings.MinClientW : 0, minHeight = settings.MinClientSet ? settings.MinClientH : 0;
    if (settings.MaxClientSet) {
        if (settings.MaxClientW < maxWidth) maxWidth = settings.MaxClientW;
        if (settings.MaxClientH < maxHeight) maxHeight = settings.MaxClientH;
    }
    // A side edge lets the width lead, the top or bottom edge the height, and a corner whichever
    // gives the larger ratio.
    int widthLeads = edge == WMSZ_LEFT || edge == WMSZ_RIGHT ||
                     (edge != WMSZ_TOP && edge != WMSZ_BOTTOM &&
                      static_cast<double>(*width) / screenWidth >= static_cast<double>(*height - toolbar) / screenHeight);
    double ratio;
    if (widthLeads) {
        // A 640 x 480 screen dragged to a width of 960 gives a ratio of 1.5 and a height of 720
        // plus the tool bar.
        int w = Clamp(*width, minWidth, maxWidth);
        ratio = static_cast<double>(w) / screenWidth;
        int h = static_cast<int>(screenHeight * ratio) + toolbar;
        if (h < minHeight || h > maxHeight) {
            // If the height may be 600 at most and there is no tool bar, those 720 are too many:
            // the height leads with 600, the ratio becomes 1.25 and the width 800.
            widthLeads = 0;
            *height = Clamp(h, minHeight, maxHeight);
        }
    }
    if (!widthLeads) ratio = static_cast<double>(Clamp(*height, minHeight, maxHeight) - toolbar) / screenHeight;
    // Keeps the shorter side of the picture at about 16 pixels: for 640 x 480 the ratio becomes 16
    // / 480.
    if (screenWidth * ratio < 16 || screenHeight * ratio < 16) {
        ratio = screenWidth < screenHeight ? 16.0 / screenWidth : 16.0 / screenHeight;
    }
    *width = static_cast<int>(screenWidth * ratio);
    *height = static_cast<int>(screenHeight * ratio) + toolbar;
    // The stored ratio lets Window_FitSize arrive at the same size after the drag instead of
    // jumping back.
    settings.StretchRateX = ratio;
    settings.StretchRateY = ratio;
}

} // namespace

// Keeps the dragged client size within the limits and rebuilds the dragged
// rectangle from the edge that moves.
int Window_OnSizing(WPARAM edge, RECT* rect)
{
    WINDOW_STATE& w = WindowState;
    WINDOW_SETTINGS& settings = Settings();
    if (Window_IsExclusiveFullScreen() || settings.UserWindowMode) return 0;
    // Refreshes WindowRect, from which the frame size is measured below; it must belong to the
    // same moment as the client rectangle.
    RecordWindowRect();
    int displayWidth, displayHeight;
    Window_GetDisplayInfo(&displayWidth, &displayHeight, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                          nullptr, nullptr);
    int screenWidth, screenHeight;
    GetMainScreenSize(&screenWidth, &screenHeight);
    RECT client;
    WinAPI.GetClientRect(w.MainWindow, &client);
    int frameWidth = (w.WindowRect.right - w.WindowRect.left) - client.right;
    int frameHeight = (w.WindowRect.bottom - w.WindowRect.top) - client.bottom;
    int width = rect->right - rect->left - frameWidth;
    int height = rect->bottom - rect->top - frameHeight;
    int largestWidth = displayWidth - frameWidth, largestHeight = displayHeight - frameHeight;
    // Remembered because LimitFreeSize is given the size already cut to the display and would
    // report no change for it.
    int cut = width > largestWidth || height > largestHeight;
    if (width > largestWidth) width = largestWidth;
    if (height > largestHeight) height = largestHeight;
    int moveLeft, moveTop;
    if (settings.ResizeNoStretch || settings.ClientSizeSet) {
        // Without a cut the dragged rectangle is left exactly as the system proposed it.
        if (!LimitFreeSize(&width, &height, screenWidth, screenHeight) && !cut) return 0;
        moveLeft = edge != WMSZ_RIGHT && edge != WMSZ_TOPRIGHT && edge != WMSZ_BOTTOMRIGHT;
        moveTop = edge != WMSZ_BOTTOM && edge != WMSZ_BOTTOMLEFT && edge != WMSZ_BOTTOMRIGHT;
    } else {
        FitAspect(edge, &width, &height, screenWidth, screenHeight, largestWidth, largestHeight);
        moveLeft = edge == WMSZ_LEFT || edge == WMSZ_BOTTOMLEFT || edge == WMSZ_TOPLEFT;
        moveTop = edge == WMSZ_TOP || edge == WMSZ_TOPLEFT || edge == WMSZ_TOPRIGHT;
    }
    int outerWidth = width + frameWidth, outerHeight = height + frameHeight;
    if (moveLeft) {
        // The side opposite the dragged one stays put: for a rectangle from 100 to 900 limited to
        // 700 wide, a drag on the left edge ends with left at 200.
        rect->left = rect->right - outerWidth;
    } else {
        rect->right = rect->left + outerWidth;
    }
    if (moveTop) {
        rect->top = rect->bottom - outerHeight;
    } else {
        rect->bottom = rect->top + outerHeight;
    }
    return 0;
}

// Works out the wanted client size, adds the measured frame, and moves the window there. Does
// nothing without a window, for a window of the application, or in exclusive full screen. It can
// run from within a size message, and the move may send another one.
int Window_FitSize()
{
    WINDOW_STATE& w = WindowState;
    WINDOW_SETTINGS& settings = Settings();
    if (w.MainWindow == nullptr || settings.UserWindowMode || Window_IsExclusiveFullScreen()) return 0;
    WinAPI_EnsureLoaded();
    int targetWidth, targetHeight;
    if (!settings.WindowMode) {
        Window_GetDisplayInfo(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &targetWidth, &targetHeight,
                              nullptr, nullptr);
    } else {
        int screenWidth, screenHeight;
        Window_GetScreenSizeForWindow(&screenWidth, &screenHeight);
        double ratioX, ratioY;
        Window_GetStretchRatio(&ratioX, &ratioY);
        targetWidth = static_cast<int>(screenWidth * ratioX);
        targetHeight = static_cast<int>(screenHeight * ratioY);
    }
    RECT windowRect, client;
    WinAPI.GetWindowRect(w.MainWindow, &windowRect);
    if (!WinAPI.GetClientRect(w.MainWindow, &client)) return 0;
    int frameWidth = (windowRect.right - windowRect.left) - client.right;
    int frameHeight = (windowRect.bottom - windowRect.top) - client.bottom;
    int width, height;
    // Free resizing keeps the client size as it is or takes a pending one; otherwise the size
    // follows from screen and ratio.
    if (settings.ResizeNoStretch || settings.ClientSizeSet) {
        width = settings.ClientSizeSet ? settings.ClientSizeW : client.right;
        height = settings.ClientSizeSet ? settings.ClientSizeH : client.bottom;
        if (settings.ClientSizeSet && (settings.ResizableFrame || settings.ResizeNoStretch)) {
            // A pending size is used once. During start-up the fitting may run several times, so
            // the clearing is only noted for later.
            if (SystemFlags.StartingUp) {
                w.PendingSizeDeferredClear = 1;
            } else {
                settings.ClientSizeSet = 0;
            }
        }
        if (width > targetWidth) width = targetWidth;
        if (height > targetHeight) height = targetHeight;
        if (settings.MinClientSet) {
            if (width < settings.MinClientW) width = settings.MinClientW;
            if (height < settings.MinClientH) height = settings.MinClientH;
        }
        // Applied after the display limit and the minimum, so the maximum wins where they
        // contradict each other.
        if (settings.MaxClientSet) {
            if (width > settings.MaxClientW) width = settings.MaxClientW;
            if (height > settings.MaxClientH) height = settings.MaxClientH;
        }
    } else {
        width = targetWidth;
        height = targetHeight + Window_ToolbarHeight();
    }
    // Only the size is updated; the corner stays as last recorded and follows with the next move
    // message.
    w.ClientScreenRect.right = w.ClientScreenRect.left + width;
    w.ClientScreenRect.bottom = w.ClientScreenRect.top + height;
    RECT placed = {windowRect.left, windowRect.top, windowRect.left + width + frameWidth,
                   windowRect.top + height + frameHeight};
    if (settings.WindowPosSet) {
        OffsetRect(&placed, settings.WindowPosX - placed.left, settings.WindowPosY - placed.top);
        // During start-up or a mode change the position stays pending, so the next fit applies it
        // again.
        if (!SystemFlags.StartingUp && !GraphicsState.ModeChangeRunning) settings.WindowPosSet = 0;
        // A layered window shows the screen picture as it is: the window takes its size.
        if (WindowShape_IsLayered()) {
            int screenWidth, screenHeight;
            GetMainScreenSize(&screenWidth, &screenHeight);
            placed.right = placed.left + screenWidth;
            placed.bottom = placed.top + screenHeight + WindowShape_CaptionRows();
        }
    } else if (w.MaximizedFit) {
        placed = w.MaximizedWindowRect;
        // Remembers where the window was put, from which RecordMaximizedRects measures the shift
        // of the next record.
        w.PreviousWindowRect = placed;
    }
    WinAPI.MoveWindow(w.MainWindow, placed.left, placed.top, placed.right - placed.left, placed.bottom - placed.top,
                      TRUE);
    if ((settings.WindowMode || Graphics_GetFullScreenModeInEffect() == 0) && !settings.ShowOnApply &&
        !settings.WindowHidden) {
        // Set before the style is applied, so this first showing happens once, even if applying
        // the style leads to another fit.
        settings.ShowOnApply = 1;
        Window_ApplyWindowStyle(0);
    }
    // The tool bar takes the client size the window got, also where a maximised fit keeps its own.
    WinAPI.GetClientRect(w.MainWindow, &client);
    Toolbar_OnParentSize(SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
    return 0;
}

// Asks the system only when the state differs from the one last asked for (on at first).
void Window_EnableDwmComposition(int on)
{
    int off = on ? 0 : 1;
    if (WindowState.Settings.DwmCompositionOff == off) return;
    WindowState.Settings.DwmCompositionOff = off;
    WinAPI_EnsureLoaded();
    // The wish is recorded even where the system has no such entry point, so later calls with the
    // same state return early.
    if (WinAPI.DwmEnableComposition == nullptr) return;
    WinAPI.DwmEnableComposition(on ? DWM_EC_ENABLECOMPOSITION : DWM_EC_DISABLECOMPOSITION);
}

int Window_IsExclusiveFullScreen()
{
    return Graphics_IsDisplayModeFullScreen();
}

// Minimised counts as inactive, but a program set to run in the background is never inactive in
// this sense.
int Window_IsInactive()
{
    WINDOW_STATE& w = WindowState;
    return (!w.Active || w.Minimised) && !w.Settings.RunInBackground;
}

void Window_WaitWhileInactive()
{
    WINDOW_STATE& w = WindowState;
    // A quit in progress or a missing window must not start a wait, since no activation would
    // arrive to end it.
    if (SystemFlags.StartingUp || !Window_MustPause() || w.QuitFlag || w.MainWindow == nullptr) return;
    w.PauseStartTime = System_GetMillisecondClock();
    w.WasPaused = 1;
    // Dispatching is what lets the activation message in, so the loop ends when the window becomes
    // active again or when the dispatcher reports an end.
    while (System_DispatchWindowMessages() == 0 && Window_IsInactive()) {
    }
}

// Queues an activation change during a message pass, so that devices and sound do not change in
// the middle of dispatching. Outside a pass, during the set-up or with a full ring it is processed
// at once, in the last case ahead of those still queued. The ring does not store noRepaint; it
// takes effect on the direct path only.
int Window_PostEvent(uint64_t activation, uint64_t second, int fromAppActivation, int noRepaint)
{
    WINDOW_STATE& w = WindowState;
    if (!w.InsideMessagePass || w.SetupInProgress || IsActivationEventFull()) {
        Window_ProcessEvent(activation, second, fromAppActivation, noRepaint);
        return 0;
    }
    WINDOW_EVENT_RING& ring = w.Events;
    ring.Activation[ring.Write] = activation;
    ring.Second[ring.Write] = second;
    ring.FromAppActivation[ring.Write] = fromAppActivation;
    // The index wraps at the end of the ring; Count, not the index, tells a full ring from an
    // empty one.
    ring.Write = (ring.Write + 1) % WINDOW_EVENT_RING_SIZE;
    ring.Count++;
    return 0;
}

// Applies one activation change: 0 when done or nothing changed, -1 when the program is being
// closed instead. InsideEventProcessing is set throughout, so each way out has to clear it.
int Window_ProcessEvent(uint64_t activation, uint64_t, int fromAppActivation, int noRepaint)
{
    WINDOW_STATE& w = WindowState;
    WinAPI_EnsureLoaded();
    w.InsideEventProcessing = 1;
    int active = (activation & 0xFFFF) != 0 ? 1 : 0;
    if (w.SetupInProgress) {
        w.Active = active;
        w.InsideEventProcessing = 0;
        return 0;
    }
    // The upper half tells that the window is minimised, and that outweighs an activation: 0x10001
    // says activated and minimised, and counts as inactive.
    if ((activation >> 16 & 0xFFFF) != 0) active = 0;
    // The same change may be reported by several messages; only the first one has an effect, so
    // sound and devices are not paused or resumed twice.
    if (active == w.Active) {
        w.InsideEventProcessing = 0;
        return 0;
    }
    // Recorded before the reactions, because painting and pausing read Active while they run.
    w.Active = active;
    if (active) {
        BecomeActive();
    } else if (BecomeInactive() == -1) {
        w.InsideEventProcessing = 0;
        return -1;
    } else if (!noRepaint) {
        Window_DrawInactiveImage();
    }
    Input_ApplyPadVibration();
    if (w.Settings.ActivationCallback != nullptr && !fromAppActivation) {
        // Called after devices and sound have changed over, so the application's callback finds
        // the new state in place.
        w.Settings.ActivationCallback(active, w.Settings.ActivationData);
    }
    Window_ApplyKeyboardHook(active);
    w.InsideEventProcessing = 0;
    return 0;
}

} // namespace Harvo
