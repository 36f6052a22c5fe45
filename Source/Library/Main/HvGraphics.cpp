// Graphics core settings and life cycle. Owns GRAPHICS_SYSTEM_STATE; asks the
// platform layer for the monitor table.
#include "HvGraphics.h"
#include "HvGraphicsPlatform.h"
#include "HvSystem.h"
#include "HvWindow.h"

namespace Harvo {

GRAPHICS_SYSTEM_STATE GraphicsState;

int Graphics_GetFullScreenModeInEffect()
{
    return GraphicsState.FullScreenModeInEffect;
}

int Graphics_IsExclusiveFullScreen()
{
    return WindowState.Settings.WindowMode == 0 && GraphicsState.FullScreenModeInEffect != 0 ? 1 : 0;
}

// The requested colour depth, 16 when none was set.
int GetScreenBitDepth()
{
    return GraphicsState.ColorBitDepth != 0 ? GraphicsState.ColorBitDepth : 16;
}

// 640 x 480 when no screen mode was set.
int GetMainScreenSize(int* width, int* height)
{
    int w = GraphicsState.ScreenWidth != 0 ? GraphicsState.ScreenWidth : 640;
    int h = GraphicsState.ScreenHeight != 0 ? GraphicsState.ScreenHeight : 480;
    if (width != nullptr) *width = w;
    if (height != nullptr) *height = h;
    return 0;
}

int SetScreenMode(int width, int height, int colorBitDepth, int refreshRate)
{
    GraphicsState.ScreenWidth = width;
    GraphicsState.ScreenHeight = height;
    GraphicsState.ColorBitDepth = colorBitDepth;
    GraphicsState.RefreshRate = refreshRate;
    GraphicsState.ScreenModeSet = 1;
    return 0;
}

int Graphics_GetDisplayModeCount(int monitor)
{
    if (GraphicsPlatform.Monitors == nullptr && Graphics_Platform_SetupDisplayInfo() < 0) return -1;
    if (monitor < 0 || monitor >= GraphicsPlatform.MonitorCount) return -1;
    return GraphicsPlatform.Monitors[monitor].ModeCount;
}

// All zero for an index out of range.
int Graphics_GetDisplayMode(DISPLAY_MODE* out, int index, int monitor)
{
    *out = DISPLAY_MODE{};
    if (Graphics_GetDisplayModeCount(monitor) <= index || index < 0) return -1;
    *out = GraphicsPlatform.Monitors[monitor].Modes[index];
    return 0;
}

// Null installs the default restore.
int Graphics_SetRestoreHandler(GRAPHICS_RESTORE_HANDLER handler)
{
    GraphicsState.RestoreHandler = handler;
    GraphicsState.UserRestoreHandler = handler != nullptr ? 1 : 0;
    return 0;
}

int HasGraphRestoreHandler()
{
    return GraphicsState.UserRestoreHandler;
}

int Graphics_Initialize()
{
    GraphicsState.Initialized = 1;
    return 0;
}

// 0 also when graphics never started.
int Graphics_Terminate()
{
    GraphicsState.Initialized = 0;
    Graphics_Platform_FreeDisplayInfo();
    return 0;
}

int SetDrawTargetScreen(int screen)
{
    GraphicsState.DrawTarget = screen;
    return 0;
}

// Nothing to present until a back-end draws.
int RepaintScreen()
{
    return 0;
}

int Graphics_ReapplyDeviceSettings()
{
    return 0;
}

int GetActiveDrawTarget()
{
    return GraphicsState.DrawTarget;
}

} // namespace Harvo
