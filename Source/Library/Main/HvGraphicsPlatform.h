// Graphics platform layer: the back-end selector and the table of display
// monitors with their display modes.
#pragma once

#include "HvGraphics.h"

namespace Harvo {

enum GRAPHICS_PLATFORM_API {
    GRAPHICS_PLATFORM_SOFTWARE = 0,
    GRAPHICS_PLATFORM_D3D9 = 1,
    GRAPHICS_PLATFORM_D3D11 = 2,
};

struct DISPLAY_MONITOR {
    RECT Rect;
    int DesktopWidth;
    int DesktopHeight;
    int ColorBitDepth;
    int RefreshRate;
    int DpiX;
    int DpiY;
    int ModeCount;
    DISPLAY_MODE* Modes;
};

struct GRAPHICS_PLATFORM_STATE {
    int Api;
    DISPLAY_MONITOR* Monitors;
    int MonitorCount;
    int PrimaryMonitor;
    int MonitorChosen;
    int ChosenMonitor;
};

extern GRAPHICS_PLATFORM_STATE GraphicsPlatform;

// Builds the monitor table; -1 when memory runs out.
int Graphics_Platform_SetupDisplayInfo();
void Graphics_Platform_FreeDisplayInfo();
// The application's chosen monitor when set, else the primary one.
int Graphics_Platform_GetTargetMonitor();
void Graphics_Platform_TrimSurfacePools();
void Graphics_Platform_OnActivate();
void Graphics_Platform_ReleaseDeviceObjects();
// The DirectDraw object of the software and Direct3D 9 paths, null when there is none.
void* Graphics_Platform_GetDirectDraw();
// Switches the Direct3D 11 swap chain into or out of full screen.
void Graphics_D3D11_SetFullscreenState(int on);

} // namespace Harvo
