// Drawing primitives: the draw-call frame (pause wait, hardware or software
// path) around boxes, and the clearing of the draw target and its depth.
// Keeps no state of its own; calls the graphics core's state, the window
// module and the platform dispatchers.
#include "HvDraw.h"
#include "HvGraphics.h"
#include "HvGraphicsDispatch.h"
#include "HvMask.h"
#include "HvWindow.h"

namespace Harvo {

namespace {

// Hardware path: a Direct3D back-end is in use; otherwise drawing lands in the software draw target.
int HardwarePath()
{
    return Graphics_HardwarePathUsable() ? 1 : 0;
}

void WaitWhileInactive()
{
    if (!WindowState.Active) Window_WaitWhileInactive();
}

// The pixels a box covers, in either corner order.
RECT BoxRect(int x1, int y1, int x2, int y2)
{
    return RECT{x1 < x2 ? x1 : x2, y1 < y2 ? y1 : y2, x1 < x2 ? x2 : x1, y1 < y2 ? y2 : y1};
}

const RECT* ClearRect(const RECT* rect)
{
    return rect != nullptr && (rect->left < 0 || rect->top < 0) ? nullptr : rect;
}

} // namespace

int RenderBox(int x1, int y1, int x2, int y2, unsigned int color, int fill)
{
    return fill ? Graphics_DrawFilledBox(x1, y1, x2, y2, color) : Graphics_DrawBoxOutline(x1, y1, x2, y2, color);
}

int Graphics_DrawFilledBox(int x1, int y1, int x2, int y2, unsigned int color)
{
    int hardware = HardwarePath();
    WaitWhileInactive();
    return Mask_DrawMasked(BoxRect(x1, y1, x2, y2), [&] {
        return hardware ? Graphics_Platform_FillBox(x1, y1, x2, y2, static_cast<int>(color))
                        : Graphics_SoftDrawFilledBox(x1, y1, x2, y2, color);
    });
}

int Graphics_DrawBoxOutline(int x1, int y1, int x2, int y2, unsigned int color)
{
    int hardware = HardwarePath();
    WaitWhileInactive();
    return Mask_DrawMasked(BoxRect(x1, y1, x2, y2), [&] {
        if (hardware) return Graphics_Platform_DrawLineBox(x1, y1, x2, y2, static_cast<int>(color));
        RECT box = BoxRect(x1, y1, x2, y2);
        return Graphics_SoftDrawBoxOutline(box.left, box.top, box.right, box.bottom, color);
    });
}

int ClearDrawTarget(const RECT* rect)
{
    Mask_ClosePendingDraw();
    if (HardwarePath()) {
        Graphics_Platform_ClearDrawTarget(ClearRect(rect));
    } else {
        Graphics_SoftClearDrawTarget(ClearRect(rect));
    }
    return 0;
}

int ClearWholeDrawTarget()
{
    return ClearDrawTarget(nullptr);
}

int ClearDrawTargetDepth(const RECT* rect)
{
    if (HardwarePath()) Graphics_Platform_ClearDepthBuffer(ClearRect(rect));
    return 0;
}

int GetClearColor(int* red, int* green, int* blue, int* alpha)
{
    if (red != nullptr) *red = GraphicsState.ClearRed;
    if (green != nullptr) *green = GraphicsState.ClearGreen;
    if (blue != nullptr) *blue = GraphicsState.ClearBlue;
    if (alpha != nullptr) *alpha = GraphicsState.ClearAlpha;
    return 0;
}

} // namespace Harvo
