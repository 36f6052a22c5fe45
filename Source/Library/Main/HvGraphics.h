// Graphics core: screen-mode settings, the back-end selection settings and the
// start-up and shut-down of graphics (drawing lands with the graphics core).
#pragma once

#include "HvBaseImage.h"
#include "HvCommon.h"

namespace Harvo {

struct DISPLAY_MODE {
    int Width;
    int Height;
    int ColorBitDepth;
    int RefreshRate;
};

typedef int (*GRAPHICS_RESTORE_HANDLER)();

struct GRAPHICS_SYSTEM_STATE {
    int ScreenWidth;
    int ScreenHeight;
    int ColorBitDepth;
    int RefreshRate;
    int ScreenModeSet;
    int FullScreenModeRequest;
    int FullScreenModeInEffect;
    int NotUseHardware;
    int HardwareFlag;
    int FullScreenWidth;
    int FullScreenHeight;
    int Screen320x240;
    int ModeChangeRunning;
    int PreviousScreenWidth;
    int PreviousScreenHeight;
    int PresentRunning;
    int ClearColorSet;
    int ClearRed, ClearGreen, ClearBlue, ClearAlpha;
    int VSyncOff;
    uint32_t TransparentColor;
    GRAPHICS_RESTORE_HANDLER RestoreHandler;
    int UserRestoreHandler;
    int DrawTarget;
    int Initialized;
};

extern GRAPHICS_SYSTEM_STATE GraphicsState;

int Graphics_GetFullScreenModeInEffect();
int Graphics_IsExclusiveFullScreen();
int GetScreenBitDepth();
int GetMainScreenSize(int* width, int* height);
int SetScreenMode(int width, int height, int colorBitDepth, int refreshRate);
// Modes of one monitor, building the monitor table on demand; -1 when it cannot be built.
int Graphics_GetDisplayModeCount(int monitor);
int Graphics_GetDisplayMode(DISPLAY_MODE* out, int index, int monitor);
int Graphics_SetRestoreHandler(GRAPHICS_RESTORE_HANDLER handler);
int HasGraphRestoreHandler();
int Graphics_Initialize();
int Graphics_Terminate();
int SetDrawTargetScreen(int screen);
// Stores the requested full-screen resolution mode and makes it the mode in effect; 0 when unchanged.
int SetFullScreenModeRequest(int mode);
int Graphics_SelectFullScreenDisplayMode();
// -1 keeps the current width, height, bits or rate; -2 when it fell back to another mode.
int Graphics_ChangeScreenMode(int width, int height, int colorBits, int modeChanged, int refreshRate,
                              int resolutionModeChanged);
int Graphics_GetScreenModeInfo(int* width, int* height, int* colorBits);
int Graphics_DisplayToScreenPosition(int displayX, int displayY, int* x, int* y);
int Graphics_ScreenToDisplayPosition(int screenX, int screenY, int* x, int* y);
int EnablePresentVSync(int flag);
int IsPresentVSyncEnabled();
int SetClearColor(int red, int green, int blue, int alpha);
int PresentScreen();
// Presents the back buffer again without new drawing.
int RepaintScreen();
int Graphics_ReapplyDeviceSettings();
int GetActiveDrawTarget();
int CaptureDrawTargetToBaseImage(int x1, int y1, int x2, int y2, BASEIMAGE* destination);
int Graphics_CreateGraphFromBaseImages(const BASEIMAGE* colour, const BASEIMAGE* alpha, int textureFlag,
                                       int asyncFlag);
int DisposeGraph(int graph, int ignored);
// The transparent (colour-key) colour as 0x00RRGGBB.
uint32_t Graphics_GetTransparentColor();


} // namespace Harvo
