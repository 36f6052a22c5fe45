// Main window: the window module's one record WINDOW_STATE with the settings
// the application makes before start-up, the library lock, the window event
// ring and the run state of the main window.
#pragma once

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

// What the application may set before start-up; the window start-up keeps it.
struct WINDOW_SETTINGS {
    wchar_t ClassName[256];
    wchar_t WindowText[256];
    int WindowTextSet;
    int WindowMode;
    int RunInBackground;
    int AllowMultipleInstances;
    int WindowModeSwitchByUser;
    WINDOW_CALLBACK WindowModeChangedCallback;
    void* WindowModeChangedData;
    WINDOW_ACTIVE_CALLBACK ActivationCallback;
    void* ActivationData;
    int CursorClip;
    int CloseLeftToApplication;
    int NoQuitMessage;
    int StartHidden;
    int ScreenWidth;
    int ScreenHeight;
    int SystemVersion;
    int LogicalProcessors;
};

struct WINDOW_STATE {
    WINDOW_SETTINGS Settings;
    LIBRARY_LOCK Lock;

    // Run state: cleared by the window start-up.
    HINSTANCE Instance;
    HWND MainWindow;
    int UserWindowMode;
    uint32_t MainThreadId;
    HACCEL Accelerator;
    HWND DialogWindow;
    HWND PumpedWindows[WINDOW_PUMPED_MAX];
    int PumpedWindowCount;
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
    int TextInputRunning;
    int PendingModeToggle;
    int CursorClipped;
    RECT ClientScreenRect;
    int DeviceReleasedOnDeactivation;
    int64_t PauseStartTime;
    int WasPaused;
    int RepaintRequest;
    uint32_t LastRepaintTime;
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

// Switches desktop composition on (1) or off (0) where the system offers it.
void Window_EnableDwmComposition(int on);
// 1 when the window is in full screen with a display mode of its own.
int Window_IsExclusiveFullScreen();
// The pause test of the message pass: inactive or minimised, not running in the background.
int Window_IsInactive();

} // namespace Harvo
