// Main window: the window module's one record WINDOW_STATE with the settings
// the application makes before start-up, the library lock, the window event
// ring and the run state of the main window.
#pragma once

#include "HvClock.h"
#include "HvCommon.h"
#include "HvThread.h"

namespace Harvo {

constexpr int LIBRARY_LOCK_WAITER_MAX = 4096;
constexpr int WINDOW_EVENT_RING_SIZE = 512;
constexpr int WINDOW_PUMPED_MAX = 100;

enum WINDOW_CLOSE_STATE {
    WINDOW_CLOSE_RUNNING = 0,
    WINDOW_CLOSE_SHUTDOWN = 1,
    WINDOW_CLOSE_REQUESTED = 4,
};

// Recursive, first-come-first-served; each queued thread waits on its own event.
struct LIBRARY_LOCK {
    int Count;
    int Locked;
    uint32_t Owner;
    struct {
        uint64_t ThreadId;
        HANDLE Event;
    } Waiters[LIBRARY_LOCK_WAITER_MAX];
    int EventsCreated;
    int WaiterCount;
    LOCK_RECORD Inner;
};

// Activation changes queued by the window procedure for the message pass.
struct WINDOW_EVENT_RING {
    uint64_t Activation[WINDOW_EVENT_RING_SIZE];
    uint64_t Second[WINDOW_EVENT_RING_SIZE];
    int FromAppActivation[WINDOW_EVENT_RING_SIZE];
    int Count;
    int Read;
    int Write;
};

typedef void (*WINDOW_CALLBACK)(void* data);
typedef void (*WINDOW_ACTIVE_CALLBACK)(int active, void* data);
typedef LRESULT (*WINDOW_MESSAGE_HOOK)(HWND window, UINT message, WPARAM first, LPARAM second);

constexpr int WINDOW_DROPPED_FILE_MAX = 1000;
constexpr int WINDOW_TEXT_UNITS = 256;

typedef int (*HOOK_ENTRY)(HWND window, HHOOK* slot, int enable);

// The low-level keyboard hook and the hook library that holds it.
struct WINDOW_HOOK_STATE {
    int HookOn;
    HHOOK HookHandle;
    wchar_t HookLibraryPath[1536];
    int BuiltInWritten;
    int UsesBuiltIn;
    HMODULE HookModule;
    HOOK_ENTRY HookEntry;
    wchar_t HookFolder[1536];
    HANDLE HookFileLock;
};

// What the application may set before start-up; the window start-up keeps it.
struct WINDOW_SETTINGS {
    wchar_t ClassName[WINDOW_TEXT_UNITS];
    wchar_t WindowText[WINDOW_TEXT_UNITS];
    int WindowTextSet;
    wchar_t ShutdownReason[512];

    // Window mode and style.
    int WindowMode;
    int StyleNumber;
    int ZOrderType;
    int UserModeToggle;
    WINDOW_CALLBACK UserModeToggleCallback;
    void* UserModeToggleData;
    int ShowOnApply;
    int WindowHidden;
    int WindowMinimized;
    int StartMinimized;

    // Size, position and stretch.
    int ResizableFrame;
    int ResizeNoStretch;
    double StretchRateX;
    double StretchRateY;
    int StretchRateSet;
    int ClientSizeW, ClientSizeH, ClientSizeSet;
    int WindowPosX, WindowPosY, WindowPosSet;
    int MaxClientW, MaxClientH, MaxClientSet;
    int MinClientW, MinClientH, MinClientSet;

    // Behaviour.
    int RunInBackground;
    int AllowMultipleInstances;
    WINDOW_ACTIVE_CALLBACK ActivationCallback;
    void* ActivationData;
    WINDOW_MESSAGE_HOOK MessageHook;
    WINDOW_CALLBACK ShutdownCallback;
    void* ShutdownData;
    int CloseLeftToApplication;
    int NoQuitMessage;
    int NoWindowFrame;
    int NoPaint;
    int CatchMaximize;
    int CharRepeatInterval;
    int CharRepeatIntervalSet;
    int PreserveFpu;
    int DwmCompositionOff;
    HWND DialogWindow;
    HWND PumpedWindows[WINDOW_PUMPED_MAX];
    int PumpedWindowCount;
    HMODULE ResourceModule;
    HICON IconHandle;
    int IconId;

    // Cursor and dropped files.
    int CursorVisibleSetting;
    int CursorIgnoresMenu;
    int ConfineCursor;
    int DropAccept;

    WINDOW_HOOK_STATE Hook;

    // The application's own window.
    int UserWindowMode;
    HWND UserWindow;
    HWND UserChildWindow;

    // System facts recorded at start-up.
    int SystemVersion;
    int LogicalProcessors;
    wchar_t OsName[256];
    wchar_t CpuName[256];
    int CpuMHz;
    int HasTimeStampCounter;
    uint64_t CpuTicksPerSecond;
    int HasMMX, HasSSE, HasSSE2;
    int DirectXVersion;
    // Named by the back-end that draws when it makes its device.
    wchar_t DirectXText[256];
    wchar_t VideoDriverFile[256];
    wchar_t VideoDriverName[256];
    int64_t TotalMemory;
    int64_t FreeMemory;
};

struct WINDOW_STATE {
    WINDOW_SETTINGS Settings;
    LIBRARY_LOCK Lock;

    // Run state: cleared by the window start-up.
    HINSTANCE Instance;
    HWND MainWindow;
    WNDPROC UserWindowProc;
    uint32_t MainThreadId;
    int ClassRegistered;
    int Active;
    int Minimised;
    int QuitFlag;
    int ForcedClose;
    int Destroyed;
    int CloseState;
    int InsideMessagePass;
    int InsideEventProcessing;
    int SetupInProgress;
    int Painting;
    int PaintedMark;
    int TextInputRunning;
    int PendingModeToggle;
    int CursorClipped;
    int CursorShown;
    int DisplayChanged;
    int PausingForMove;
    int MaximizePressed;
    int MessageHookHandled;
    int InModeSwitch;
    int InStretchChange;
    int NoActivateOnApply;
    RECT ClientScreenRect;
    RECT WindowRect;
    int FrameLeft, FrameRight, FrameTop, FrameBottom;
    int CaptionHeight;
    int MaximizedFit;
    RECT MaximizedClientRect;
    RECT MaximizedWindowRect;
    RECT SavedNormalClientRect;
    RECT SavedNormalWindowRect;
    int SavedNormalValid;
    RECT PreviousWindowRect;
    int PendingSizeDeferredClear;
    wchar_t LastSysChar;
    wchar_t LastChar;
    uint32_t LastCharTime;
    int WheelVertical;
    int WheelHorizontal;
    wchar_t* DroppedFiles[WINDOW_DROPPED_FILE_MAX];
    int DroppedFileCount;
    int DeviceReleasedOnDeactivation;
    int64_t PauseStartTime;
    int WasPaused;
    int RepaintRequest;
    uint32_t LastRepaintTime;
    // A paint already repainted the screen in the running message pass.
    int RepaintedInPass;
    UINT TimerPeriod;
    WINDOW_EVENT_RING Events;
};

extern WINDOW_STATE WindowState;

int Window_Initialize();
int Window_Terminate();
void Window_SetupClassName();
void Window_BringToFront(HWND window, int topmost);
LRESULT CALLBACK Window_Procedure(HWND window, UINT message, WPARAM first, LPARAM second);

void Window_WaitWhileInactive();
int Window_PostEvent(uint64_t activation, uint64_t second, int fromAppActivation, int noRepaint);
// 0, or -1 when the application is ended because no restore function is registered.
int Window_ProcessEvent(uint64_t activation, uint64_t second, int fromAppActivation, int noRepaint);

// The DirectX version text and the video driver's file name and description that the system information
// reports; a null text is left as it is.
void Window_SetVideoInfo(const wchar_t* directXText, const wchar_t* driverFile, const wchar_t* driverName);
// The texts of no Direct3D device: "DirectX 7.0" (the recorded version) and no video driver.
void Window_ResetVideoInfo();

// Switches desktop composition on (1) or off (0) where the system offers it.
void Window_EnableDwmComposition(int on);
// The application's child window in user-window mode when one was given, else the main window.
HWND Window_GetOutputHWND();
// The active flag kept from the application's activation messages.
int Window_GetActiveFlag();
// Window mode and a screen of the client size of the window drawn into (the user's child window, else
// the user window), 32 bits and 60 Hz; nothing without either.
int Window_AdoptUserWindowSize();

// Window mode, style, size and stretch.
int Window_SetWindowModeFlag(int flag);
// 1 in window mode, 0 in full screen.
int Window_IsWindowed();
int Window_GetRunInBackground();
int Window_ApplyWindowStyle(int centre);
int Window_FitSize();
double Window_GetStretchRatio(double* x, double* y);
int Window_ScreenToDrawPosition(int x, int y, int* outX, int* outY);
void Window_GetScreenSizeForWindow(int* width, int* height);
int Window_GetDisplayInfo(int* width, int* height, int* colorBits, int* refreshRate, int* left, int* top,
                          int* desktopWidth, int* desktopHeight, int* dpiX, int* dpiY);
int Window_GetDisplayDpi(int* x, int* y, int index);
int Window_GetDrawAreaOnScreen(RECT* rect);

// Cursor and dropped files.
int Window_IsCursorInClientArea();
int Window_GetCursorScreenPosition(int* x, int* y);
int Window_SetCursorScreenPosition(int x, int y);
int Window_ApplyDragFileAccept();
void Window_AddDroppedFiles(WPARAM drop);
int Window_MustPause();
int Window_OnMove(LPARAM second);
int Window_OnPaint(HDC dc, const RECT* rect, int force);
int Window_OnSizing(WPARAM edge, RECT* rect);
// A value of the style table: the window-mode style (extended 0) or extended style (1).
DWORD Window_GetStyleTableEntry(int number, int extended);
// A file time as local calendar time.
void Window_FileTimeToDateTime(const FILETIME* time, DATE_TIME* out);
void Window_SetNoActivateOnApply(int flag);
int Window_GetStyleNumber();
int Window_GetCursorDisplaySetting();
// The module resources are read from: the one set, else the program's own.
HMODULE Window_GetResourceModule();
// Keyboard hook: follows an activation change while the hook is on; removed at shut-down.
void Window_ApplyKeyboardHook(int active);
void Window_RemoveKeyboardHook();
// Height of the tool bar above the draw area, 0 without one.
int Window_ToolbarHeight();
// 1 when the window is in full screen with a display mode of its own.
int Window_IsExclusiveFullScreen();
// The pause test of the message pass: inactive or minimised, not running in the background.
int Window_IsInactive();

} // namespace Harvo
