// Graphics core: the module record GRAPHICS_SYSTEM_STATE, start-up and shut-down
// of the graphics core, the back-end settings and queries, and the screen-mode
// settings.
// Calls: HvDraw, HvDrawShape3D, HvDrawVertexArray, HvFont,
// HvGraphics* (9 files), HvGraphicsGraph, HvHandle, HvLive2DCubism4, HvMask,
// HvMathMatrix, HvMemImg, HvModel, HvSystem, Windows/HvGraphicsPresentWin,
// Windows/HvGraphicsWin, Windows/HvWindowSettings.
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
#include "Public/HarvoSystem.h"

#include <cstring>

namespace Harvo {

// Holds the single GRAPHICS_SYSTEM_STATE record the graphics modules share, and starts and stops
// the graphics core. Settings stored here before the start are read by Graphics_Initialize, which
// sets up the handle tables, the device, the draw state and then fonts and masks;
// Graphics_Terminate takes them down and also serves as the clean-up of a start that fails late.
// The hardware, multisampling and large-coordinate settings are fixed once the system has started,
// while SetScreenMode stores the mode before the start and changes the running screen after it.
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
    // A plain cast would wrap: 4 GB is 4294967296, whose low 32 bits are 0, so it is reported as
    // 2147483647 instead.
    return value > 2147483647u ? 2147483647 : static_cast<int>(value);
}

} // namespace

int Graphics_GetFullScreenModeInEffect()
{
    return GraphicsState.FullScreenResolutionModeInEffect;
}

// The requested colour depth, 16 when none was set.
int GetScreenBitDepth()
{
    return GraphicsState.ScreenColorBitDepth != 0 ? GraphicsState.ScreenColorBitDepth : 16;
}

// 640 x 480 when no screen mode was set.
int GetMainScreenSize(int* width, int* height)
{
    // Each side falls back on its own, so a stored 800 x 0 reads as 800 x 480.
    int w = GraphicsState.ScreenWidth != 0 ? GraphicsState.ScreenWidth : 640;
    int h = GraphicsState.ScreenHeight != 0 ? GraphicsState.ScreenHeight : 480;
    if (width != nullptr) *width = w;
    if (height != nullptr) *height = h;
    return 0;
}

// 0, -1, or -2 when the change fell back to 640 x 480.
int SetScreenMode(int width, int height, int colorBitDepth, int refreshRate)
{
    GRAPHICS_SYSTEM_STATE& g = GraphicsState;
    if (colorBitDepth == 0) colorBitDepth = 16;
    // Replaces the requested size before the range check, so under emulation the caller's width
    // and height have no effect at all.
    if (g.Emulate320x240) {
        width = 320;
        height = 240;
    }
    if (width <= 0 || height <= 0 || (colorBitDepth != 8 && colorBitDepth != 16 && colorBitDepth != 32)) return -1;
    // Also during start-up: the display-mode search's fallback is a setting of the start that then makes the device.
    if (!System_IsStarted()) {
        Graphics_SetMainScreenSize(width, height);
        g.ScreenColorBitDepth = colorBitDepth;
        g.ScreenRefreshRate = refreshRate;
        // Depths 8 and 16 both select the 16-bit format.
        MemImg_SetDefaultColorType(colorBitDepth == 32 ? MEMIMG_COLOR_X8R8G8B8 : MEMIMG_COLOR_R5G6B5);
        return 0;
    }
    // Success is judged by comparing the state around the change, not by the return value of
    // Graphics_ChangeScreenMode, so the old values must be copied first.
    const int before[4] = {g.ScreenWidth, g.ScreenHeight, g.ScreenColorBitDepth, g.ScreenRefreshRate};
    Graphics_ChangeScreenMode(width, height, colorBitDepth, 0, refreshRate, 0);
    bool fullScreen = Graphics_IsDisplayModeFullScreen() != 0;
    // In full screen a matching size is enough; depth and refresh rate count only in a window.
    if (g.ScreenWidth == width && g.ScreenHeight == height &&
        (fullScreen || (g.ScreenColorBitDepth == colorBitDepth && g.ScreenRefreshRate == refreshRate))) {
        return 0;
    }
    const int after[4] = {g.ScreenWidth, g.ScreenHeight, g.ScreenColorBitDepth, g.ScreenRefreshRate};
    // Nothing moved, so the old mode is still in force. This has to come before the fallback test:
    // a failed change that began and ended at 640 x 480 is -1, not -2.
    if (memcmp(before, after, sizeof(before)) == 0) return -1;
    // Example: a window at 800 x 600 asks for 1920 x 1080 in 32 bits and ends at 640 x 480, 16
    // bits, rate 0; the answer is -2.
    if (g.ScreenWidth == 640 && g.ScreenHeight == 480 && (fullScreen || (g.ScreenColorBitDepth == 16 && g.ScreenRefreshRate == 0))) {
        return -2;
    }
    return -1;
}

int Graphics_GetDisplayModeCount(int monitor)
{
    // The display table is built on the first query, so this works before graphics start.
    if (GraphicsPlatform.Displays == nullptr && Graphics_Platform_SetupDisplayInfo() < 0) return -1;
    if (monitor < 0 || monitor >= GraphicsPlatform.DisplayCount) return -1;
    return GraphicsPlatform.Displays[monitor].ModeCount;
}

// All zero for an index out of range.
int Graphics_GetDisplayMode(DISPLAY_MODE* out, int index, int monitor)
{
    *out = DISPLAY_MODE{};
    // One test covers both bad inputs: for a bad monitor the count is -1, which is below any index
    // from 0 up, and negative indices fail the second half.
    if (Graphics_GetDisplayModeCount(monitor) <= index || index < 0) return -1;
    *out = GraphicsPlatform.Displays[monitor].Modes[index];
    return 0;
}

// Null installs the default restore.
int Graphics_SetRestoreHandler(GRAPHICS_RESTORE_HANDLER handler)
{
    GraphicsState.RestoreCallback = handler != nullptr ? handler : Graphics_RestoreAllGraphs;
    return 0;
}

int SetGraphRestoreHandler(GRAPHICS_RESTORE_HANDLER handler)
{
    return Graphics_SetRestoreHandler(handler);
}

int HasGraphRestoreHandler()
{
    // Also 1 after the setter was given null, because that stores the default restore.
    return GraphicsState.RestoreCallback != nullptr ? 1 : 0;
}

int Graphics_GetScreenModeInfo(int* width, int* height, int* colorBits)
{
    GetMainScreenSize(width, height);
    if (colorBits != nullptr) *colorBits = GetScreenBitDepth();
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
    // One missing side replaces both, unlike GetMainScreenSize, so the projection set next gets a
    // complete size.
    if (g.ScreenWidth == 0 || g.ScreenHeight == 0) Graphics_SetMainScreenSize(640, 480);
    Math_SetProjectionScreenSize(g.ScreenWidth, g.ScreenHeight);
    // The user buffer's format overrides a depth stored by SetScreenMode.
    if (g.UserScreenBuffer != nullptr) g.ScreenColorBitDepth = UserBufferColorDepth(g.UserScreenBufferFormat);
    if (g.ScreenColorBitDepth == 0) g.ScreenColorBitDepth = 16;
    // Also when a user buffer set the depth: software graphs in another format than the screen would lose colour.
    MemImg_SetDefaultColorType(g.ScreenColorBitDepth == 32 ? MEMIMG_COLOR_X8R8G8B8 : MEMIMG_COLOR_R5G6B5);
    Graphics_InitializeGraphs();
    Graphics_InitializeResourceHandles();
    // Initialized is still 0 here, so Graphics_Terminate would return early; the two handle
    // set-ups are undone by hand in reverse order.
    if (Graphics_Platform_SetupDevice() < 0) {
        Graphics_TerminateResourceHandles();
        Graphics_TerminateGraphs();
        return -1;
    }
    // Set before the remaining steps so that a failure in Graphics_FinishDeviceSetup's platform
    // call can be undone by a full Graphics_Terminate.
    g.Initialized = 1;
    if (g.HardwareFlag) Graphics_Platform_InitDeviceState();
    // Must follow the device set-up, which decides HardwareFlag. The images are also needed with a
    // device present when drawing goes to the user buffer.
    if (!Graphics_HardwarePathUsable()) Graphics_CreateScreenImages();
    Graphics_InitDrawState();
    Graphics_InitLighting();
    MemImg_InitTables();
    Font_InitializeManager();
    Mask_Initialize();
    if (Graphics_Platform_FinishDeviceSetup() < 0) {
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
    // A start-up that failed before the device set-up leaves the early device behind, and the display
    // table the window was placed by, whose memory goes with the library's.
    Graphics_Platform_DiscardEarlyDevice();
    // The font manager and the early device are handled above this test, so they are released even
    // when graphics never started.
    if (!g.Initialized) {
        Graphics_Platform_FreeDisplayInfo();
        return 0;
    }
    g.ShuttingDown = 1;
    Mask_Terminate();
    MV1DeleteAllModels();
    MV1DeleteAllModelBases();
    Live2DCloseAllModels();
    // Models go before the graphs, buffers and shaders, and all of these go before the device and
    // the handle tables.
    Graphics_DeleteAllGraphs(nullptr);
    Graphics_DeleteAllVertexBuffers();
    Graphics_DeleteAllIndexBuffers();
    Graphics_DeleteAllShaderConstantBuffers();
    Graphics_DeleteAllShaders();
    Graphics_TerminateLighting();
    Graphics_FreeScreenImages();
    Graphics_Platform_TerminateDevice();
    Graphics_TerminateResourceHandles();
    Graphics_TerminateGraphs();
    Graphics_ReleaseWorkBuffers();
    Graphics_ReleaseVertexWorkBuffer();
    Graphics_ReleaseShapeWorkBuffers();
    g.ShuttingDown = 0;
    // Cleared last: the shader and constant-buffer deletions above do nothing once Initialized is
    // 0.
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
    // Stored inverted: flag 0 sets NotUseHardware to 1.
    GraphicsState.NotUseHardware = flag == 0 ? 1 : 0;
    return 0;
}

int EnableHardwareRendering(int flag)
{
    return SetHardwareRenderingFlag(flag);
}

int SetSoftwareRenderingMode(int mode)
{
    // Only mode 1 selects software; any other value asks for hardware.
    return EnableHardwareRendering(mode == 1 ? 0 : 1);
}

int SetHardwareDisabled(int value)
{
    if (SystemFlags.Started) return -1;
    // Takes the stored sense directly, so 1 here equals SetHardwareRenderingFlag(0).
    GraphicsState.NotUseHardware = value;
    return 0;
}

int GetHardwareRenderingFlag()
{
    // Before the start this is the request; afterwards it is the path in use, so it can read 0
    // although hardware was requested.
    if (!SystemFlags.Started) return GraphicsState.NotUseHardware ? 0 : 1;
    return Graphics_HardwarePathUsable() ? 1 : 0;
}

int IsSoftwareRenderingInUse()
{
    return Graphics_HardwarePathUsable() ? 0 : 1;
}

int SetSceneMultiSampling(int samples, int quality)
{
    // After the start the values are ignored, yet the answer is 0, where the hardware setters
    // answer -1.
    if (SystemFlags.Started) return 0;
    GraphicsState.MultiSampleCount = samples;
    GraphicsState.MultiSampleQuality = quality;
    return 0;
}

int SetGraphicsResetOnModeChange(int flag)
{
    // Inverted as well: flag 0 makes a mode change keep every resource.
    GraphicsState.KeepDeviceOnModeChange = flag == 0 ? 1 : 0;
    return 0;
}

// The device then keeps the processor's double precision, whatever the flag.
int SetLargeCoordinate3DMode(int flag)
{
    if (SystemFlags.Started) return -1;
    GraphicsDrawState.LargeCoordinate3DMode = flag;
    SetPreserveFpuPrecision(1);
    return 0;
}

int QueryMaxTextureSize(int* width, int* height)
{
    // The capabilities are filled when the back-end creates its device; until then they read 0.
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
    // The subtraction is unsigned, so a used size above the total is reported as 0 free instead of
    // wrapping to a huge number.
    if (free != nullptr) *free = ClampToInt(used < all ? all - used : 0);
    return 0;
}

int QueryVideoMemory64(uint64_t* total, uint64_t* used)
{
    // The second value is the memory used, not the free memory QueryVideoMemory gives, and neither
    // is clamped.
    return Graphics_Platform_GetVideoMemorySize(total, used);
}

int IsReservedSettingOff()
{
    return 1;
}

} // namespace Harvo
