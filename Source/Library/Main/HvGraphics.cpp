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

// Chooses and creates the back-end; -1 when no back-end could be set up.
int Graphics_Initialize()
{
    if (Graphics_Platform_SetupDevice() == -1) return -1;
    if (Graphics_Platform_FinishDeviceSetup() == -1) return -1;
    GraphicsState.Initialized = 1;
    return 0;
}

// 0 also when graphics never started.
int Graphics_Terminate()
{
    GraphicsState.Initialized = 0;
    Graphics_Platform_TerminateDevice();
    return 0;
}

int SetDrawTargetScreen(int screen)
{
    GraphicsState.DrawTarget = screen;
    return 0;
}

int RepaintScreen()
{
    return Graphics_Platform_Present();
}

int Graphics_ReapplyDeviceSettings()
{
    return 0;
}

int SetFullScreenModeRequest(int mode)
{
    if (GraphicsState.FullScreenModeRequest == mode && GraphicsState.FullScreenModeInEffect == mode) return 0;
    GraphicsState.FullScreenModeRequest = mode;
    GraphicsState.FullScreenModeInEffect = mode;
    if (WindowState.MainWindow != nullptr && WindowState.Settings.WindowMode == 0) {
        Window_FitSize();
        Graphics_ChangeScreenMode(-1, -1, -1, 1, -1, 1);
    }
    return 0;
}

// Full screen shows the screen on the chosen monitor at its desktop size.
int Graphics_SelectFullScreenDisplayMode()
{
    int monitor = Graphics_Platform_GetTargetMonitor();
    if (GraphicsPlatform.Monitors == nullptr) Graphics_Platform_SetupDisplayInfo();
    if (GraphicsPlatform.Monitors == nullptr || monitor >= GraphicsPlatform.MonitorCount) {
        GetMainScreenSize(&GraphicsState.FullScreenWidth, &GraphicsState.FullScreenHeight);
        return 0;
    }
    const DISPLAY_MONITOR& display = GraphicsPlatform.Monitors[monitor];
    if (GraphicsState.FullScreenModeInEffect == 0) {
        GraphicsState.FullScreenWidth = display.DesktopWidth;
        GraphicsState.FullScreenHeight = display.DesktopHeight;
    } else {
        GetMainScreenSize(&GraphicsState.FullScreenWidth, &GraphicsState.FullScreenHeight);
    }
    return 0;
}

// Until a back-end exists the screen is only its settings: the new mode is
// stored and the window re-fitted to it.
int Graphics_ChangeScreenMode(int width, int height, int colorBits, int, int refreshRate, int)
{
    GetMainScreenSize(&GraphicsState.PreviousScreenWidth, &GraphicsState.PreviousScreenHeight);
    GraphicsState.ModeChangeRunning = 1;
    if (width != -1) GraphicsState.ScreenWidth = width;
    if (height != -1) GraphicsState.ScreenHeight = height;
    if (colorBits != -1) GraphicsState.ColorBitDepth = colorBits;
    if (refreshRate != -1) GraphicsState.RefreshRate = refreshRate;
    if (GraphicsState.FullScreenModeInEffect == 0) Window_ApplyWindowStyle(1);
    GraphicsState.ModeChangeRunning = 0;
    return 0;
}

int Graphics_GetScreenModeInfo(int* width, int* height, int* colorBits)
{
    GetMainScreenSize(width, height);
    if (colorBits != nullptr) *colorBits = GetScreenBitDepth();
    return 0;
}

namespace {

// The screen's place inside the display in full screen: modes 0, 1 and 3 centre
// it scaled to fit, mode 2 shows it at the origin unscaled. 0 for the identity.
int ScreenPlacement(double* scale, double* left, double* top)
{
    int width, height;
    GetMainScreenSize(&width, &height);
    int displayWidth = GraphicsState.FullScreenWidth, displayHeight = GraphicsState.FullScreenHeight;
    if (GraphicsState.FullScreenModeInEffect == 2 || displayWidth <= 0 || displayHeight <= 0) return 0;
    *scale = static_cast<double>(displayWidth) / width;
    if (static_cast<double>(displayHeight) / height < *scale) *scale = static_cast<double>(displayHeight) / height;
    *left = (displayWidth - width * *scale) / 2;
    *top = (displayHeight - height * *scale) / 2;
    return 1;
}

} // namespace

int Graphics_DisplayToScreenPosition(int displayX, int displayY, int* x, int* y)
{
    double scale = 1, left = 0, top = 0;
    ScreenPlacement(&scale, &left, &top);
    *x = static_cast<int>((displayX - left) / scale);
    *y = static_cast<int>((displayY - top) / scale);
    return 0;
}

int Graphics_ScreenToDisplayPosition(int screenX, int screenY, int* x, int* y)
{
    double scale = 1, left = 0, top = 0;
    ScreenPlacement(&scale, &left, &top);
    *x = static_cast<int>(screenX * scale + left);
    *y = static_cast<int>(screenY * scale + top);
    return 0;
}

// Refused once the library has started.
int EnablePresentVSync(int flag)
{
    if (SystemFlags.Started) return -1;
    GraphicsState.VSyncOff = flag ? 0 : 1;
    return 0;
}

int IsPresentVSyncEnabled()
{
    return GraphicsState.VSyncOff ? 0 : 1;
}

int SetClearColor(int red, int green, int blue, int alpha)
{
    GraphicsState.ClearColorSet = 1;
    GraphicsState.ClearRed = red;
    GraphicsState.ClearGreen = green;
    GraphicsState.ClearBlue = blue;
    GraphicsState.ClearAlpha = alpha;
    return 0;
}

int PresentScreen()
{
    GraphicsState.PresentRunning = 1;
    int result = Graphics_Platform_Present();
    GraphicsState.PresentRunning = 0;
    return result;
}

int GetActiveDrawTarget()
{
    return GraphicsState.DrawTarget;
}

// Graphs and draw targets come with the graphics core: until then these fail.
int CaptureDrawTargetToBaseImage(int, int, int, int, BASEIMAGE*)
{
    return -1;
}

int Graphics_CreateGraphFromBaseImages(const BASEIMAGE*, const BASEIMAGE*, int, int)
{
    return -1;
}

int DisposeGraph(int, int)
{
    return -1;
}

uint32_t Graphics_GetTransparentColor()
{
    return GraphicsState.TransparentColor;
}


} // namespace Harvo
