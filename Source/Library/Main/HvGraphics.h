// Graphics core: screen-mode settings, the back-end selection settings and the
// start-up and shut-down of graphics (drawing lands with the graphics core).
#pragma once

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
// Presents the back buffer again without new drawing.
int RepaintScreen();
int Graphics_ReapplyDeviceSettings();
int GetActiveDrawTarget();

} // namespace Harvo
