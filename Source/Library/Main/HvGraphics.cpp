// Graphics core: the module record GRAPHICS_SYSTEM_STATE, start-up and shut-down
// of the graphics core, the back-end settings and queries, and the screen-mode
// settings. Calls the platform layer for the back-end life cycle, the handle
// manager for the delete-all helpers, the draw-state module for its reset and
// the light module for the default light.
#include "HvGraphics.h"
#include "HvFont.h"
#include "HvLive2DCubism4.h"
#include "HvModel.h"
#include "HvGraphicsGraph.h"
#include "HvDraw.h"
#include "HvDrawPrimitive.h"
#include "HvGraphicsPlatform.h"
#include "HvGraphicsShader.h"
#include "HvHandle.h"
#include "HvMask.h"
#include "HvSystem.h"
#include "HvWindow.h"
#include "Public/HarvoGraphics.h"

namespace Harvo {

GRAPHICS_SYSTEM_STATE GraphicsState;

namespace {

const int STARTUP_PRESENT_COUNT = 6;

// The screen depth a user screen buffer format implies.
int UserBufferColorDepth(int format)
{
    return format <= 2 ? 16 : 32;
}

int ClampToInt(uint64_t value)
{
    return value > 2147483647u ? 2147483647 : static_cast<int>(value);
}

} // namespace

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
    MemImg_SetDefaultColorType(colorBitDepth == 32 ? MEMIMG_COLOR_X8R8G8B8 : MEMIMG_COLOR_R5G6B5);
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

int SetGraphRestoreHandler(GRAPHICS_RESTORE_HANDLER handler)
{
    return Graphics_SetRestoreHandler(handler);
}

int HasGraphRestoreHandler()
{
    return GraphicsState.UserRestoreHandler;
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
    MemImg_SetDefaultColorType(GetScreenBitDepth() == 32 ? MEMIMG_COLOR_X8R8G8B8 : MEMIMG_COLOR_R5G6B5);
    if (GraphicsState.FullScreenModeInEffect == 0) Window_ApplyWindowStyle(1);
    GraphicsState.ModeChangeRunning = 0;
    Movie_OnGraphicsRestore();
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

int Graphics_GetFullScreenScaleRect(RECT* rect)
{
    int width, height;
    GetMainScreenSize(&width, &height);
    double scale = 1, left = 0, top = 0;
    ScreenPlacement(&scale, &left, &top);
    rect->left = static_cast<LONG>(left);
    rect->top = static_cast<LONG>(top);
    rect->right = static_cast<LONG>(left + width * scale);
    rect->bottom = static_cast<LONG>(top + height * scale);
    return 0;
}

uint32_t Graphics_GetTransparentColor()
{
    return GraphicsState.TransparentColor;
}


int Graphics_Initialize()
{
    GRAPHICS_SYSTEM_STATE& g = GraphicsState;
    if (g.Initialized) return 0;
    if (g.ScreenWidth == 0 || g.ScreenHeight == 0) {
        g.ScreenWidth = 640;
        g.ScreenHeight = 480;
    }
    Math_SetProjectionScreenSize(g.ScreenWidth, g.ScreenHeight);
    if (g.UserScreenBuffer != nullptr) g.ColorBitDepth = UserBufferColorDepth(g.UserScreenBufferFormat);
    if (g.ColorBitDepth == 0) g.ColorBitDepth = 16;
    MemImg_SetDefaultColorType(g.ColorBitDepth == 32 ? MEMIMG_COLOR_X8R8G8B8 : MEMIMG_COLOR_R5G6B5);
    MemImg_InitTables();
    Graphics_InitializeGraphs();
    Graphics_InitializeResourceHandles();
    if (Graphics_Platform_SetupDevice() < 0) {
        Graphics_TerminateResourceHandles();
        Graphics_TerminateGraphs();
        return -1;
    }
    g.Initialized = 1;
    if (g.HardwareFlag) Graphics_Platform_InitDeviceState();
    if (!Graphics_HardwarePathUsable()) Graphics_CreateScreenImages();
    Graphics_InitDrawState();
    Font_InitializeManager();
    Mask_Initialize();
    if (Graphics_InitLighting() < 0 || Graphics_Platform_FinishDeviceSetup() < 0) {
        Graphics_Terminate();
        return -1;
    }
    for (int i = 0; i < STARTUP_PRESENT_COUNT; i++) {
        ClearDrawTarget(nullptr);
        g.PresentRunning = 1;
        Graphics_Platform_Present();
        g.PresentRunning = 0;
        Graphics_RecordPresentTime();
    }
    return 0;
}

int Graphics_Terminate()
{
    GRAPHICS_SYSTEM_STATE& g = GraphicsState;
    Font_TerminateManager();
    if (!g.Initialized) return 0;
    g.ShuttingDown = 1;
    Mask_Terminate();
    MV1DeleteAllModels();
    MV1DeleteAllModelBases();
    Live2DCloseAllModels();
    Graphics_DeleteAllShadowMaps();
    Graphics_DeleteAllGraphs(nullptr);
    Graphics_DeleteAllVertexBuffers();
    Graphics_DeleteAllIndexBuffers();
    Graphics_DeleteAllShaderConstantBuffers();
    Graphics_DeleteAllShaders();
    Graphics_TerminateLighting();
    Graphics_Platform_TerminateDevice();
    Graphics_TerminateResourceHandles();
    Graphics_FreeScreenImages();
    Graphics_TerminateGraphs();
    Graphics_ReleaseWorkBuffers();
    Graphics_ReleaseVertexWorkBuffer();
    Graphics_ReleaseShapeWorkBuffers();
    g.ShuttingDown = 0;
    g.Initialized = 0;
    return 0;
}

int Graphics_DeleteAllShaders()
{
    return GraphicsState.Initialized ? Handle_DeleteAll(HANDLE_TYPE_SHADER, nullptr) : 0;
}

int Graphics_DeleteAllShaderConstantBuffers()
{
    return GraphicsState.Initialized ? Handle_DeleteAll(HANDLE_TYPE_SHADERCONSTANTBUFFER, nullptr) : 0;
}

int Graphics_DeleteAllVertexBuffers()
{
    return Handle_DeleteAll(HANDLE_TYPE_VERTEXBUFFER, nullptr);
}

int Graphics_DeleteAllIndexBuffers()
{
    return Handle_DeleteAll(HANDLE_TYPE_INDEXBUFFER, nullptr);
}

int Graphics_GetReservedSetting()
{
    return 0;
}

int SetHardwareRenderingFlag(int flag)
{
    if (SystemFlags.Started) return -1;
    GraphicsState.NotUseHardware = flag == 0 ? 1 : 0;
    return 0;
}

int EnableHardwareRendering(int flag)
{
    return SetHardwareRenderingFlag(flag);
}

int SetSoftwareRenderingMode(int mode)
{
    return EnableHardwareRendering(mode == 1 ? 0 : 1);
}

int SetHardwareDisabled(int value)
{
    if (SystemFlags.Started) return -1;
    GraphicsState.NotUseHardware = value;
    return 0;
}

int GetHardwareRenderingFlag()
{
    if (!SystemFlags.Started) return GraphicsState.NotUseHardware ? 0 : 1;
    return Graphics_HardwarePathUsable() ? 1 : 0;
}

int IsSoftwareRenderingInUse()
{
    return Graphics_HardwarePathUsable() ? 0 : 1;
}

int SetSceneMultiSampling(int samples, int quality)
{
    if (SystemFlags.Started) return 0;
    GraphicsState.MultiSampleCount = samples;
    GraphicsState.MultiSampleQuality = quality;
    return 0;
}

int SetGraphicsResetOnModeChange(int flag)
{
    GraphicsState.KeepDeviceOnModeChange = flag == 0 ? 1 : 0;
    return 0;
}

int SetLargeCoordinate3DMode(int flag)
{
    if (SystemFlags.Started) return -1;
    GraphicsDrawState.LargeCoordinate3DMode = flag;
    return 0;
}

int QueryMaxTextureSize(int* width, int* height)
{
    if (width != nullptr) *width = GraphicsState.Caps.MaxTextureWidth;
    if (height != nullptr) *height = GraphicsState.Caps.MaxTextureHeight;
    return 0;
}

int QueryMaxPrimitivesPerDraw()
{
    return GraphicsState.Caps.MaxPrimitiveCount;
}

int QueryMaxVertexIndex()
{
    return GraphicsState.Caps.MaxVertexIndex;
}

int GetShaderModelLevel()
{
    return Graphics_Platform_GetShaderModelLevel();
}

int QueryVideoMemory(int* total, int* free)
{
    uint64_t all = 0, used = 0;
    if (Graphics_Platform_GetVideoMemorySize(&all, &used) < 0) return -1;
    if (total != nullptr) *total = ClampToInt(all);
    if (free != nullptr) *free = ClampToInt(used < all ? all - used : 0);
    return 0;
}

int QueryVideoMemory64(uint64_t* total, uint64_t* used)
{
    return Graphics_Platform_GetVideoMemorySize(total, used);
}

int IsReservedSettingOff()
{
    return 1;
}

} // namespace Harvo
