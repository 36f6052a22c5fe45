// Drawing primitives: boxes inside the draw-call frame, and the clearing of
// the draw target and its depth. Keeps no state of its own.
// Calls: HvGraphicsDraw2D, HvGraphicsDrawGraph, HvGraphicsSoft,
// HvGraphicsState, HvMask, HvModelRender, Windows/HvGraphicsWin; reads the records of
// HvGraphics.
#include "HvDraw.h"
#include "HvGraphics.h"
#include "HvGraphicsDispatch.h"
#include "HvMask.h"
#include "HvModel.h"

namespace Harvo {

namespace {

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
    return Graphics_RunShapeFrame(BoxRect(x1, y1, x2, y2), [&](bool hardware) {
        return hardware ? Graphics_Platform_FillBox(x1, y1, x2, y2, static_cast<int>(color))
                        : Graphics_SoftDrawFilledBox(x1, y1, x2, y2, color);
    });
}

int Graphics_DrawBoxOutline(int x1, int y1, int x2, int y2, unsigned int color)
{
    RECT box = BoxRect(x1, y1, x2, y2);
    return Graphics_RunShapeFrame(box, [&](bool hardware) {
        if (hardware) return Graphics_Platform_DrawLineBox(x1, y1, x2, y2, static_cast<int>(color));
        return Graphics_SoftDrawBoxOutline(box.left, box.top, box.right, box.bottom, color);
    });
}

// What waits to be drawn (a model's instanced batch too) is drawn first, and cleared with the rest.
int ClearDrawTarget(const RECT* rect)
{
    if (Graphics_HardwarePathUsable()) MV1_FlushInstancedDraw();
    Mask_ClosePendingDraw();
    const RECT* area = ClearRect(rect);
    if (!Graphics_HardwarePathUsable()) {
        Graphics_SoftClearDrawTarget(area);
        return 0;
    }
    // The draw target itself is cleared under the mask screen too: every masked draw starts from a copy
    // of it, so a clear of the mask screen alone would be lost.
    bool masked = MaskState.Active != 0;
    if (masked) Mask_RedirectDrawing(false);
    Graphics_Platform_ClearDrawTarget(area);
    if (masked) Mask_RedirectDrawing(true);
    return 0;
}

int ClearWholeDrawTarget()
{
    return ClearDrawTarget(nullptr);
}

int ClearDrawTargetDepth(const RECT* rect)
{
    if (!Graphics_HardwarePathUsable()) return 0;
    MV1_FlushInstancedDraw();
    Graphics_Platform_ClearDepthBuffer(ClearRect(rect));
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
