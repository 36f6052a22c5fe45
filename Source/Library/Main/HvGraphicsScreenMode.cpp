// Screen-mode change after start-up: the re-creating change (the graphics core
// ends and starts again in the new mode, falling back to other modes) and the
// device-keeping change (the back end resets its swap chain at the new size),
// the device reset with the current mode, and the application's lost and
// restored callbacks.
// Calls: HvFont, HvFontDefault, HvFontQuery, HvGraphics, HvGraphicsDisplay,
// HvGraphicsScreen, HvGraphicsSoft, HvMemImg, HvModelRender, HvMovie, HvSoftImage,
// HvSystem, Windows/HvGraphicsWin, Windows/HvSystemWin, Windows/HvWindowSettings,
// Windows/HvWindowStyle; reads the records of HvGraphicsState,
// Windows/HvWindow.
#include "HvGraphics.h"
#include "HvFont.h"
#include "HvGraphicsDispatch.h"
#include "HvGraphicsPlatform.h"
#include "HvLog.h"
#include "HvModel.h"
#include "HvMovie.h"
#include "HvSoftImage.h"
#include "HvSystem.h"
#include "HvWindow.h"
#include "Public/HarvoFont.h"

namespace Harvo {

namespace {

// The default font's settings, saved across a re-creating change.
struct SAVED_FONT {
    int Valid;
    wchar_t Name[256];
    int Size, Thickness, Type, CharSet, EdgeSize, Italic, Spacing;
};

SAVED_FONT SaveDefaultFont(bool initialized)
{
    SAVED_FONT f = {};
    if (!initialized || Font_ResolveDefaultHandle() < 0 || !IsFontHandleValid(FONT_DEFAULT_HANDLE)) return f;
    if (GetFontHandleSettingsW(f.Name, &f.Size, &f.Thickness, FONT_DEFAULT_HANDLE, &f.Type, &f.CharSet, &f.EdgeSize,
        &f.Italic) < 0) {
        return f;
    }
    f.Spacing = GetFontHandleCharSpacing(FONT_DEFAULT_HANDLE);
    f.Valid = 1;
    return f;
}

void ApplyDefaultFont(const SAVED_FONT& f)
{
    if (!f.Valid) return;
    ChangeDefaultFontSettingsW(f.Name, f.Size, f.Thickness, f.Type, f.CharSet, f.EdgeSize, f.Italic);
    ChangeDefaultFontCharSpacing(f.Spacing);
}

void StoreMode(int width, int height, int depth, int rate)
{
    Graphics_SetMainScreenSize(width, height);
    GraphicsState.ScreenColorBitDepth = depth;
    GraphicsState.ScreenRefreshRate = rate;
    MemImg_SetDefaultColorType(depth == 32 ? MEMIMG_COLOR_X8R8G8B8 : MEMIMG_COLOR_R5G6B5);
}

bool WindowedOrDesktopMode()
{
    return WindowState.Settings.WindowMode != 0 || GraphicsState.FullScreenResolutionMode == 0;
}

// The device-keeping change; false when the display cannot show the size and nothing changed.
bool KeepDeviceChange(int width, int height, int depth, int rate)
{
    if (WindowedOrDesktopMode() && (GraphicsPlatform.Displays != nullptr || Graphics_Platform_SetupDisplayInfo() == 0)) {
        const GRAPHICS_PLATFORM_STATE& p = GraphicsPlatform;
        int maxWidth = 0, maxHeight = 0;
        for (int i = 0; i < p.DisplayCount; i++) {
            if (p.Displays[i].Width > maxWidth) maxWidth = p.Displays[i].Width;
            if (p.Displays[i].Height > maxHeight) maxHeight = p.Displays[i].Height;
        }
        if (p.DisplaySelected && p.SelectedDisplayIndex >= 0 && p.SelectedDisplayIndex < p.DisplayCount) {
            maxWidth = p.Displays[p.SelectedDisplayIndex].Width;
            maxHeight = p.Displays[p.SelectedDisplayIndex].Height;
        }
        if (width > maxWidth || height > maxHeight) return false;
    }
    Graphics_ApplyScreenMode(1, width, height, depth, rate);
    if (!Graphics_HardwarePathUsable()) {
        Graphics_FreeScreenImages();
        Graphics_CreateScreenImages();
    }
    if (WindowedOrDesktopMode()) Window_ApplyWindowStyle(1);
    return true;
}

// Starts the graphics core in the new mode, then in the fall-back modes; 0, or -1 when none started.
int StartInSomeMode(int width, int height, const int saved[4])
{
    if (Graphics_Initialize() == 0) return 0;
    if (width == 320 && height == 240) {
        Graphics_SetMainScreenSize(640, 480);
        EnableSmallScreenEmulation(1);
        if (Graphics_Initialize() == 0) return 0;
    }
    const int fallBacks[3][4] = {{saved[0], saved[1], saved[2], saved[3]}, {640, 480, 16, 0}, {640, 480, 32, 0}};
    for (const int* mode : fallBacks) {
        StoreMode(mode[0], mode[1], mode[2], mode[3]);
        if (Graphics_Initialize() == 0) return 0;
    }
    return -1;
}

// The re-creating change; 0, or -1 when no mode could be started.
int RecreatingChange(int width, int height, int depth, int rate, const SAVED_FONT& font, const int saved[4])
{
    GRAPHICS_SYSTEM_STATE& g = GraphicsState;
    // The change that ends every graphics resource takes the application's soft images with them.
    if (g.Initialized) {
        SoftImage_DeleteAll();
        Graphics_Terminate();
    }
    g.FullScreenResolutionModeInEffect = g.FullScreenResolutionMode;
    StoreMode(width, height, depth, rate);
    ApplyDefaultFont(font);
    if (StartInSomeMode(width, height, saved) < 0) {
        Log_AddTextW(L"予期せぬ画面モード変更不能現象が起きました2\n");
        Log_IndentDecrease();
        return -1;
    }
    if (WindowedOrDesktopMode()) Window_ApplyWindowStyle(1);
    Log_IndentDecrease();
    Log_AddTextW(L"画面モード変更処理は正常に終了しました\n");
    System_DispatchWindowMessages();
    const GRAPHICS_DRAW_STATE& d = GraphicsDrawState;
    BindShaderRenderTarget(0, d.RenderTargets[0], d.RenderTargetSurfaces[0], d.RenderTargetMipLevels[0]);
    for (int slot = 1; slot < g.Caps.RenderTargetCount && slot < RENDER_TARGET_SLOTS; slot++) {
        BindShaderRenderTarget(slot, -1, 0, 0);
    }
    return 0;
}

int ChangeMode(int width, int height, int depth, int force1, int rate, int force2, bool initialized)
{
    GRAPHICS_SYSTEM_STATE& g = GraphicsState;
    int current[4] = {0, 0, GetScreenBitDepth(), g.ScreenRefreshRate};
    GetMainScreenSize(&current[0], &current[1]);
    if (width == -1) width = current[0];
    if (height == -1) height = current[1];
    if (depth == -1) depth = current[2];
    if (rate == -1) rate = current[3];
    if (width == current[0] && height == current[1] && depth == current[2] && rate == current[3] && force1 == 0 &&
        force2 == 0) {
        return 0;
    }
    Log_AddTextW(L"画面モード変更処理を開始します\n");
    Log_IndentIncrease();
    SAVED_FONT font = SaveDefaultFont(initialized);
    g.PreviousScreenWidth = current[0];
    g.PreviousScreenHeight = current[1];
    if (!System_IsStarted() && !SystemFlags.StartingUp) {
        Log_IndentDecrease();
        return 0;
    }
    if (g.KeepDeviceOnModeChange) {
        bool changed = KeepDeviceChange(width, height, depth, rate);
        Log_IndentDecrease();
        if (changed) Log_AddTextW(L"画面モード変更処理は正常に終了しました\n");
        if (!changed) return 0;
    } else if (RecreatingChange(width, height, depth, rate, font, current) < 0) {
        return -1;
    }
    Window_ApplyDragFileAccept();
    return 0;
}

} // namespace

// -1 for width, height, depth or refresh rate keeps the current value; 0, or -1 when no mode could be started.
int Graphics_ChangeScreenMode(int width, int height, int colorBits, int force1, int refreshRate, int force2)
{
    GRAPHICS_SYSTEM_STATE& g = GraphicsState;
    g.ModeChangeRunning = 1;
    Graphics_Platform_FlushVertexBatch(0);
    // A model instance waiting in the instanced batch is drawn before the device changes.
    if (Graphics_HardwarePathUsable()) MV1_FlushInstancedDraw();
    int result = ChangeMode(width, height, colorBits, force1, refreshRate, force2, g.Initialized != 0);
    g.ModeChangeRunning = 0;
    return result;
}

int Graphics_ApplyScreenMode(int sizeFlag, int width, int height, int colorBits, int refreshRate)
{
    int result = Graphics_Platform_RecreateDevice(sizeFlag, width, height, colorBits, refreshRate);
    if (!System_GetNoGraphicsFlag()) Movie_OnGraphicsRestore();
    return result;
}

int Graphics_ReapplyDeviceSettings()
{
    Graphics_ApplyScreenMode(0, -1, -1, -1, -1);
    return 0;
}

int SetGraphicsLostCallback(GRAPHICS_EVENT_CALLBACK callback, uint64_t data)
{
    Graphics_Platform_SetLostCallback(callback, data);
    return 0;
}

int SetGraphicsRestoredCallback(GRAPHICS_EVENT_CALLBACK callback, uint64_t data)
{
    Graphics_Platform_SetRestoredCallback(callback, data);
    return 0;
}

} // namespace Harvo
