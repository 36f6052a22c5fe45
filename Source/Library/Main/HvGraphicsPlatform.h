// Graphics platform layer: the back-end selector and its settings, the
// platform steps of the graphics life cycle, and the table of display
// monitors with their display modes. The dispatchers are in
// HvGraphicsDispatch.h.
#pragma once

#include "HvGraphics.h"
#include "HvGraphicsDispatch.h"

namespace Harvo {

enum GRAPHICS_PLATFORM_API {
    GRAPHICS_PLATFORM_SOFTWARE = 0,
    GRAPHICS_PLATFORM_D3D9 = 1,
    GRAPHICS_PLATFORM_D3D11 = 2,
};

const int DISPLAY_DEVICE_NAME_LENGTH = 128;

struct DISPLAY_MONITOR {
    int IsPrimary;
    HMONITOR Monitor;
    int DpiX;
    int DpiY;
    // Rectangle in desktop coordinates.
    int Left;
    int Top;
    int Right;
    int Bottom;
    int Width;
    int Height;
    int DesktopWidth;
    int DesktopHeight;
    int ColorBitDepth;
    int RefreshRate;
    wchar_t DeviceName[DISPLAY_DEVICE_NAME_LENGTH];
    int ModeCount;
    DISPLAY_MODE* Modes;
};

inline RECT Graphics_DisplayRect(const DISPLAY_MONITOR& display)
{
    return RECT{display.Left, display.Top, display.Right, display.Bottom};
}

inline void Graphics_SetDisplayRect(DISPLAY_MONITOR* display, const RECT& rect)
{
    display->Left = rect.left;
    display->Top = rect.top;
    display->Right = rect.right;
    display->Bottom = rect.bottom;
}

struct GRAPHICS_PLATFORM_STATE {
    int Api;
    // Settings, all read at device creation.
    int NotUseDirect3D11;
    // Kept here for the Direct3D 9 back-end's device creation.
    int NotUseDirect3D9Ex;
    int DesktopComposition;
    int UseMultiThreadDevice;
    int DialogBoxMode;
    // Monitor table: built on first need, freed by the termination.
    DISPLAY_MONITOR* Displays;
    int DisplayCount;
    // Entries allocated: the fill pass never writes beyond it.
    int MonitorCapacity;
    int PrimaryDisplayIndex;
    int DisplaySelected;
    int SelectedDisplayIndex;
    // 1 while the software path has switched the display's resolution; the shut-down puts the desktop back.
    int DisplayModeChanged;
};

extern GRAPHICS_PLATFORM_STATE GraphicsPlatform;

// The software present's target (HvGraphicsPresentWin.cpp).
struct GRAPHICS_PRESENT_STATE {
    // Null: presents go to the output window.
    HWND TargetWindow;
    double ScaleX;
    double ScaleY;
    // Full-screen presents that still paint the display black first.
    int BlackFrameCount;
};

extern GRAPHICS_PRESENT_STATE GraphicsPresentState;

// Settings made before start-up; -1 once the library has started.
int Graphics_Platform_SetUseDirect3D11(int flag);
int Graphics_Platform_SetUseHardware(int flag);
int Graphics_Platform_SetDesktopCompositionOff(int flag);
// 0 never set, 1 keep desktop composition on, 2 switch it off.
int Graphics_Platform_GetDesktopComposition();
int Graphics_Platform_GetUseMultiThreadDevice();

// Shader choices that reach a back end whether or not it is the active one, so that a choice made before
// start-up holds once that back end starts: the Direct3D 9 shader switch, and the alternate 3D shaders of both.
int Graphics_Platform_SetD3D9UseShaders(int flag);
int Graphics_Platform_SetAlternate3DShaders(int value);

// Life cycle. The early device makes the back-end's slowest first object ahead
// (while the system information is gathered); the device set-up uses it, and
// what it did not use is dropped at its end or at shut-down. Waiting lets it
// make its object before the window start-up, whose display requests must not
// run alongside that (Wine's GL set-up and another thread's X request can
// deadlock inside Xlib); the software path's thread then goes on measuring the
// refresh period with its DirectDraw object, which needs no display request.
void Graphics_Platform_StartEarlyDevice();
void Graphics_Platform_WaitEarlyDevice();
void Graphics_Platform_DiscardEarlyDevice();
int Graphics_Platform_SetupDevice();
int Graphics_Platform_FinishDeviceSetup();
int Graphics_Platform_RecreateDevice(int change, int width, int height, int depth, int rate);
void Graphics_Platform_ReleaseDeviceObjects();
void Graphics_Platform_CheckDeviceLost();
void Graphics_Platform_ReleaseIdleSysMemResources();
int Graphics_Platform_SetDialogBoxMode(int flag);
int Graphics_Platform_TerminateDevice();
// 0 none, 1 Direct3D 9, 2 Direct3D 9Ex, 3 Direct3D 11: which device the native-object queries answer for.
int Graphics_Platform_GetDeviceKind();
// Free the kept buffer of the GDI desktop capture (CaptureDesktopRect).
void Graphics_Platform_FreeCaptureBuffer();
int Graphics_Platform_Present();
// 0, or -1 for a window the system rejects or one the Direct3D 11 back-end cannot present to.
int Graphics_Platform_SetPresentTargetWindow(HWND window, double scaleX, double scaleY);
// The software path's parts of two dispatchers: a rectangle of the screen
// image stretched into a rectangle of a window, and the front-screen timer.
int Graphics_Software_CopyScreenRectToWindow(HWND window, const RECT* source, const RECT* destination);
int Graphics_Software_SetupFrontScreenTimer(int screen);
// Repaints the front screen every 32 ms while it is the draw target.
void CALLBACK Graphics_Platform_FrontScreenTimerProc(HWND window, UINT message, UINT_PTR id, DWORD time);
// One tick of the front-screen repaint timer of the main window, re-armed with the given procedure:
// the software path's and the Direct3D 9 back-end's timers run the same steps.
void Graphics_Platform_FrontScreenTick(TIMERPROC rearm);

// Builds the monitor table; -1 when memory runs out.
int Graphics_Platform_SetupDisplayInfo();
BOOL CALLBACK Graphics_Platform_EnumMonitorCallback(HMONITOR monitor, HDC dc, LPRECT rect, LPARAM data);
void Graphics_Platform_FreeDisplayInfo();
// Appends a mode unless it is below 16 bits, a duplicate, or the list is at capacity; 1 when appended.
int Graphics_Platform_AddDisplayMode(DISPLAY_MONITOR* monitor, int capacity, const DISPLAY_MODE& mode);
// The application's chosen monitor when set, else the primary one.
int Graphics_Platform_GetTargetMonitor();
// Full screen at a resolution mode of its own: the desktop rectangle of the monitor in use becomes the
// full-screen display rectangle (the monitor table is built when missing).
void Graphics_Platform_RecordFullScreenDisplay();
// The primary screen's size, depth and refresh rate as the system reports them, for use without a display table.
DISPLAY_MODE Graphics_Platform_GetDesktopMode();
// Switches the display to the full-screen mode the software path shows the screen in; 0, or -1.
int Graphics_Platform_ChangeScreenMode();
// The mouse cursor in desktop coordinates.
POINT Graphics_Platform_GetCursorPosition();
void Graphics_Platform_TrimSurfacePools();
void Graphics_Platform_OnActivate();
// The DirectDraw object of the software and Direct3D 9 paths, null when there is none.
void* Graphics_Platform_GetDirectDraw();
// Enters (1) or leaves (0) exclusive full screen on the Direct3D 11 main swap chain.
void Graphics_D3D11_SetSwapChainFullScreen(int on);

} // namespace Harvo
