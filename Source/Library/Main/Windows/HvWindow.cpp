// The main window: start-up and shut-down of the window, its procedure, and
// the activation events that the procedure queues for the message pass.
// Owns WINDOW_STATE; starts the asynchronous loader and the "File" handle type.
#include "../HvWindow.h"

#include "../HvASyncLoad.h"
#include "../HvFile.h"
#include "../HvGraphics.h"
#include "../HvGraphicsPlatform.h"
#include "../HvInput.h"
#include "../HvInputString.h"
#include "../HvLog.h"
#include "../HvMovie.h"
#include "../HvSound.h"
#include "../HvSystem.h"
#include "HvWinAPI.h"

#include <cstring>
#include <cwchar>

namespace Harvo {

WINDOW_STATE WindowState;

namespace {

const int ERROR_CODE_SECOND_INSTANCE = 0x01010002;
const int ERROR_CODE_WINDOW_FAILED = 0x01010003;
const int ERROR_CODE_THREADS_FAILED = 0x01010004;
const DWORD WINDOW_MODE_STYLE = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
const DWORD FULL_SCREEN_STYLE = WS_POPUP;

void RequestQuit()
{
    WindowState.QuitFlag = 1;
    SystemFlags.QuitRequested = 1;
}

// Zeroes the run state; the settings and the library lock come before it.
void ClearRunState()
{
    char* begin = reinterpret_cast<char*>(&WindowState.Instance);
    char* end = reinterpret_cast<char*>(&WindowState) + sizeof(WindowState);
    memset(begin, 0, static_cast<size_t>(end - begin));
    WindowState.PauseStartTime = -1;
}

int CheckSecondInstance()
{
    Log_AddTextW(L"ソフトの二重起動検査... ");
    if (WinAPI.FindWindowW(WindowState.Settings.ClassName, nullptr) == nullptr) {
        Log_AddTextW(L"二重起動はされていませんでした\n");
        return 0;
    }
    if (WindowState.Settings.AllowMultipleInstances) {
        Log_AddTextW(L"二重起動されていますが続行します\n");
        return 0;
    }
    Log_AddErrorFormatW(ERROR_CODE_SECOND_INSTANCE, L"二重起動されています、ソフトを終了します\n");
    RequestQuit();
    return -1;
}

void RegisterWindowClass()
{
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = Window_Procedure;
    windowClass.hInstance = WindowState.Instance;
    windowClass.hIcon = WinAPI.LoadIconW(nullptr, MAKEINTRESOURCEW(0x7F00));
    windowClass.hCursor = WinAPI.LoadCursorW(nullptr, MAKEINTRESOURCEW(0x7F00));
    windowClass.hbrBackground = static_cast<HBRUSH>(WinAPI.GetStockObject(NULL_BRUSH));
    windowClass.lpszClassName = WindowState.Settings.ClassName;
    Log_AddTextW(L"ウインドウクラスを登録します... ");
    if (WinAPI.RegisterClassExW(&windowClass) != 0) {
        WindowState.ClassRegistered = 1;
        Log_AddTextW(L"登録に成功しました\n");
        return;
    }
    RequestQuit();
}

HWND CreateWindowModeWindow(int width, int height)
{
    Log_AddTextW(L"ウインドウモード起動用のウインドウを作成します\n");
    RECT rect = {0, 0, width, height};
    WinAPI.AdjustWindowRectEx(&rect, WINDOW_MODE_STYLE, FALSE, 0);
    RECT work;
    WinAPI.SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    int windowWidth = rect.right - rect.left;
    int windowHeight = rect.bottom - rect.top;
    int left = work.left + (work.right - work.left - windowWidth) / 2;
    int top = work.top + (work.bottom - work.top - windowHeight) / 2;
    Log_AddFormatW(L"ウインドウ矩形 ( %d, %d )-( %d, %d )", left, top, left + windowWidth, top + windowHeight);
    return WinAPI.CreateWindowExW(0, WindowState.Settings.ClassName, WindowState.Settings.WindowText,
                                  WINDOW_MODE_STYLE, left, top, windowWidth, windowHeight, nullptr, nullptr,
                                  WindowState.Instance, nullptr);
}

HWND CreateFullScreenWindow(int width, int height)
{
    Log_AddTextW(L"フルスクリーンモード用のウインドウを作成します\n");
    return WinAPI.CreateWindowExW(0, WindowState.Settings.ClassName, WindowState.Settings.WindowText,
                                  FULL_SCREEN_STYLE, 0, 0, width, height, nullptr, nullptr, WindowState.Instance,
                                  nullptr);
}

void UpdateClientScreenRect()
{
    RECT client;
    if (!WinAPI.GetClientRect(WindowState.MainWindow, &client)) return;
    POINT origin = {0, 0};
    WinAPI.ClientToScreen(WindowState.MainWindow, &origin);
    WindowState.ClientScreenRect = RECT{origin.x, origin.y, origin.x + client.right, origin.y + client.bottom};
}

int CreateMainWindow()
{
    WINDOW_STATE& w = WindowState;
    if (CheckSecondInstance() == -1) return -1;
    w.SetupInProgress = 1;
    RegisterWindowClass();
    if (!w.Settings.WindowTextSet) wcscpy(w.Settings.WindowText, L"Harvo");
    int width, height;
    GetMainScreenSize(&width, &height);
    w.MainWindow = w.Settings.WindowMode ? CreateWindowModeWindow(width, height) : CreateFullScreenWindow(width, height);
    if (w.MainWindow == nullptr) {
        RequestQuit();
        Log_AddErrorFormatW(ERROR_CODE_WINDOW_FAILED, L"ウインドウの作成に失敗しました\n");
        return -1;
    }
    Log_AddTextW(L"ウインドウの作成に成功しました\n");
    if (!w.Settings.StartHidden) {
        Log_AddTextW(L"ウインドウを表示します\n");
        WinAPI.ShowWindow(w.MainWindow, SW_SHOW);
        WinAPI.UpdateWindow(w.MainWindow);
    }
    w.ForcedClose = 0;
    w.Destroyed = 0;
    w.Active = 1;
    if (!Window_IsExclusiveFullScreen()) UpdateClientScreenRect();
    w.CloseState = WINDOW_CLOSE_RUNNING;
    if (!w.Settings.StartHidden) Window_BringToFront(w.MainWindow, 0);
    w.SetupInProgress = 0;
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

void PauseMoviesAndSound()
{
    Movie_PauseAll();
    Sound_SuspendSoundHandles(1);
    Sound_SuspendSoftSoundPlayers(1);
}

void SetTopmost(int topmost)
{
    WinAPI.SetWindowPos(WindowState.MainWindow, topmost ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                        SWP_NOMOVE | SWP_NOSIZE | SWP_NOREDRAW | SWP_NOACTIVATE);
}

int DesktopResolutionFullScreen()
{
    return WindowState.Settings.WindowMode == 0 && Graphics_GetFullScreenModeInEffect() == 0;
}

void BecomeActive()
{
    WINDOW_STATE& w = WindowState;
    if (InputStringState.ImeInUse && InputStringState.ImeSwitchedOn) InputStringState.ImeReapplyRequested = 1;
    if (!Window_IsExclusiveFullScreen()) Graphics_Platform_OnActivate();
    if (Window_IsExclusiveFullScreen() && SystemFlags.Started) {
        if (GraphicsPlatform.Api == GRAPHICS_PLATFORM_D3D11) {
            Graphics_D3D11_SetFullscreenState(1);
        } else {
            Graphics_ReapplyDeviceSettings();
        }
        w.DeviceReleasedOnDeactivation = 0;
        ResumeMoviesAndSound();
    } else {
        if (!w.Settings.RunInBackground) ResumeMoviesAndSound();
        if (DesktopResolutionFullScreen()) SetTopmost(1);
    }
    Input_ReacquireDevices();
}

void LeaveExclusiveFullScreen()
{
    if (!SystemFlags.NoGraphics) {
        if (GraphicsPlatform.Api == GRAPHICS_PLATFORM_D3D11) {
            Graphics_D3D11_SetFullscreenState(0);
        } else {
            Graphics_Platform_ReleaseDeviceObjects();
        }
    }
    if (WindowState.Settings.SystemVersion >= 264 || GraphicsState.NotUseHardware) {
        WinAPI.ChangeDisplaySettingsW(nullptr, 0);
        WinAPI.ShowWindow(WindowState.MainWindow, SW_MINIMIZE);
    }
}

// Device objects that cannot survive the deactivation: without a restore
// function the application is ended; -1 then.
int LoseDeviceObjects()
{
    WINDOW_STATE& w = WindowState;
    Window_EnableDwmComposition(1);
    if (!HasGraphRestoreHandler() && !w.UserWindowMode) {
        Log_AddTextW(L"復元関数が登録されていないため終了します\n");
        if (!w.ForcedClose) WinAPI.PostMessageW(w.MainWindow, WM_CLOSE, 0, 0);
        w.ForcedClose = 1;
        return -1;
    }
    PauseMoviesAndSound();
    w.DeviceReleasedOnDeactivation = 1;
    return 0;
}

int BecomeInactive()
{
    WINDOW_STATE& w = WindowState;
    if (Window_IsExclusiveFullScreen()) LeaveExclusiveFullScreen();
    if (Window_IsExclusiveFullScreen() && Graphics_Platform_GetDirectDraw() != nullptr) {
        if (LoseDeviceObjects() == -1) return -1;
    } else {
        if (!w.Settings.RunInBackground) PauseMoviesAndSound();
        Input_ReacquireDevices();
    }
    if (w.Settings.CursorClip) {
        WinAPI.ClipCursor(nullptr);
        w.CursorClipped = 0;
    }
    if (DesktopResolutionFullScreen()) SetTopmost(0);
    return 0;
}

LRESULT OnClose()
{
    WINDOW_STATE& w = WindowState;
    Log_AddTextW(L"ウインドウを閉じようとしています\n");
    if (!w.Settings.CloseLeftToApplication || w.CloseState == WINDOW_CLOSE_SHUTDOWN) WinAPI.DestroyWindow(w.MainWindow);
    if (w.CloseState == WINDOW_CLOSE_RUNNING) w.CloseState = WINDOW_CLOSE_REQUESTED;
    return 0;
}

void OnDestroy()
{
    WINDOW_STATE& w = WindowState;
    Log_AddTextW(L"ウインドウが破棄されようとしています\n");
    w.Destroyed = 1;
    if (!w.Settings.NoQuitMessage) WinAPI.PostQuitMessage(0);
    RequestQuit();
    Log_AddTextW(L"ソフトを終了する準備が整いました\n");
}

} // namespace

int Window_Initialize()
{
    ClearRunState();
    WinAPI_EnsureLoaded();
    WINDOW_STATE& w = WindowState;
    w.Instance = WinAPI.GetModuleHandleW(nullptr);
    w.MainThreadId = WinAPI.GetCurrentThreadId();
    AsyncLoad_Initialize(w.MainThreadId);
    File_Initialize();
    Window_SetupClassName();
    if (!SystemFlags.NoWindow && CreateMainWindow() == -1) return -1;
    if (AsyncLoad_StartThreads(w.Settings.LogicalProcessors) == -1) {
        Log_AddErrorFormatW(ERROR_CODE_THREADS_FAILED, L"非同期読み込み処理を行うスレッドの立ち上げに失敗しました\n");
        RequestQuit();
        return -1;
    }
    return 0;
}

int Window_Terminate()
{
    WINDOW_STATE& w = WindowState;
    if (w.MainWindow == nullptr && !SystemFlags.NoWindow) {
        AsyncLoad_StopThreads();
        File_Terminate();
        AsyncLoad_Terminate();
        return 0;
    }
    WinAPI_EnsureLoaded();
    Log_AddTextW(L"ウィンドウ関連の終了処理... ");
    if (SystemFlags.NoWindow) {
        RequestQuit();
    } else {
        if (!w.ForcedClose) WinAPI.PostMessageW(w.MainWindow, WM_CLOSE, 0, 0);
        w.ForcedClose = 1;
        while (System_DispatchWindowMessages() == 0 && !w.Destroyed) {
        }
        if (w.ClassRegistered) WinAPI.UnregisterClassW(w.Settings.ClassName, w.Instance);
        w.ClassRegistered = 0;
    }
    AsyncLoad_StopThreads();
    File_Terminate();
    AsyncLoad_Terminate();
    Log_AddTextW(L"完了\n");
    return 0;
}

void Window_SetupClassName()
{
    WINDOW_SETTINGS& settings = WindowState.Settings;
    if (settings.ClassName[0] != 0) return;
    const wchar_t* name = settings.WindowTextSet ? settings.WindowText : L"H123987V";
    wcsncpy(settings.ClassName, name, CountOf(settings.ClassName) - 1);
}

void Window_BringToFront(HWND window, int topmost)
{
    WinAPI_EnsureLoaded();
    HWND foreground = WinAPI.GetForegroundWindow();
    DWORD foregroundThread = WinAPI.GetWindowThreadProcessId(foreground, nullptr);
    DWORD windowThread = WinAPI.GetWindowThreadProcessId(window, nullptr);
    WinAPI.AttachThreadInput(windowThread, foregroundThread, TRUE);
    DWORD timeout = 0;
    WinAPI.SystemParametersInfoW(SPI_GETFOREGROUNDLOCKTIMEOUT, 0, &timeout, 0);
    WinAPI.SystemParametersInfoW(SPI_SETFOREGROUNDLOCKTIMEOUT, 0, nullptr, 0);
    WinAPI.SetForegroundWindow(window);
    WinAPI.SystemParametersInfoW(SPI_SETFOREGROUNDLOCKTIMEOUT, 0, reinterpret_cast<void*>(static_cast<uintptr_t>(timeout)), 0);
    WinAPI.AttachThreadInput(windowThread, foregroundThread, FALSE);
    if (topmost) SetTopmost(1);
}

LRESULT CALLBACK Window_Procedure(HWND window, UINT message, WPARAM first, LPARAM second)
{
    WinAPI_EnsureLoaded();
    switch (message) {
    case WM_DESTROY:
        OnDestroy();
        break;
    case WM_SIZE:
        WindowState.Minimised = first == SIZE_MINIMIZED ? 1 : 0;
        break;
    case WM_ACTIVATE:
        Window_PostEvent(first, static_cast<uint64_t>(second), 0, 0);
        break;
    case WM_ACTIVATEAPP:
        if (first == 0) Window_PostEvent(first, static_cast<uint64_t>(second), 1, 0);
        break;
    case WM_MOVE:
        if (!Window_IsExclusiveFullScreen()) UpdateClientScreenRect();
        break;
    case WM_CLOSE:
        return OnClose();
    default:
        break;
    }
    return WinAPI.DefWindowProcW(window, message, first, second);
}

void Window_EnableDwmComposition(int on)
{
    WinAPI_EnsureLoaded();
    if (WinAPI.DwmEnableComposition == nullptr) return;
    WinAPI.DwmEnableComposition(on ? DWM_EC_ENABLECOMPOSITION : DWM_EC_DISABLECOMPOSITION);
}

int Window_IsExclusiveFullScreen()
{
    return Graphics_IsExclusiveFullScreen();
}

int Window_IsInactive()
{
    WINDOW_STATE& w = WindowState;
    return (!w.Active || w.Minimised) && !w.Settings.RunInBackground;
}

void Window_WaitWhileInactive()
{
    WINDOW_STATE& w = WindowState;
    if (SystemFlags.StartingUp || w.Painting || w.UserWindowMode || SystemFlags.NoWindow) return;
    if (!Window_IsInactive() || w.QuitFlag || w.MainWindow == nullptr) return;
    w.PauseStartTime = System_GetMillisecondClock();
    w.WasPaused = 1;
    while (System_DispatchWindowMessages() == 0 && Window_IsInactive()) {
    }
}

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
    ring.Write = (ring.Write + 1) % WINDOW_EVENT_RING_SIZE;
    ring.Count++;
    return 0;
}

int Window_ProcessEvent(uint64_t activation, uint64_t, int fromAppActivation, int)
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
    if ((activation >> 16 & 0xFFFF) != 0) active = 0;
    if (active == w.Active) {
        w.InsideEventProcessing = 0;
        return 0;
    }
    w.Active = active;
    if (active) {
        BecomeActive();
    } else if (BecomeInactive() == -1) {
        w.InsideEventProcessing = 0;
        return -1;
    }
    Input_ApplyPadVibration();
    if (w.Settings.ActivationCallback != nullptr && !fromAppActivation) {
        w.Settings.ActivationCallback(active, w.Settings.ActivationData);
    }
    w.InsideEventProcessing = 0;
    return 0;
}

} // namespace Harvo
