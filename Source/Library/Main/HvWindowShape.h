// Window shape and layered window: a window region cut from a mask bitmap or
// from the draw screen's transparent colour, and the layered window that shows
// the screen picture through the desktop window manager.
#pragma once

#include "HvCommon.h"
#include "HvASyncLoad.h"
#include "HvChar.h"
#include "HvGraphics.h"
#include "HvInput.h"
#include "HvWindow.h"
#include "../Public/HarvoWindow.h"

namespace Harvo {

struct WINDOW_SHAPE_STATE {
    HRGN WindowRegion;
    // 1 once a window has taken WindowRegion (the system then owns it).
    int RegionTaken;
    int LayeredColorKey;
    int LayeredAlpha;
    int LayeredClickThrough;
    HBITMAP LayeredBitmap;
    uint32_t* LayeredBits;
    int LayeredWidth;
    int LayeredHeight;
    COLOR_FORMAT_DESC LayeredFormat;
};

extern WINDOW_SHAPE_STATE WindowShapeState;

// Runs of pixels with any non-zero byte (1 to 4 bytes per pixel; other sizes: all opaque).
HRGN Window_CreateRegionFromMask(int width, int height, const void* pixels, int pitch, int bytesPerPixel);
// Runs of pixels whose colour differs from (r, g, b).
HRGN Window_CreateRegionFromImage(const BASEIMAGE* image, int r, int g, int b);
// 0, or -1 when the source rectangle cannot be taken or the picture cannot be shown.
int Window_UpdateLayeredWindowFromImage(const BASEIMAGE* image, const RECT* sourceRect, int perPixelAlpha,
                                        int premultiplied);
// Window procedure, WM_CREATE: the stored region goes onto the new window (no redraw).
void WindowShape_OnCreate(HWND window);
// Rows of the caption above the client area: the caption height for a style with a caption, else 0.
int WindowShape_CaptionRows();
// 1 while a layered mode (colour key or alpha) is on.
int WindowShape_IsLayered();
// Window creation: the extended style bits of the layered settings.
DWORD WindowShape_GetExtendedStyle();
// Window shut-down: removes the region and the layered section.
void WindowShape_Terminate();

} // namespace Harvo
