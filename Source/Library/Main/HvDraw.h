// Drawing primitives: the frame every shape call runs, boxes, the 2D shapes,
// tile maps and the clearing of the draw target.
#pragma once

#include "HvCommon.h"
#include "HvGraphicsDrawGraph.h"
#include "Public/HarvoDraw.h"
#include "Public/HarvoShapes.h"

#include <algorithm>

namespace Harvo {

// The draw-call frame of the shapes, in two halves so that a shape can test its geometry between
// them. The first answers false (the call then returns 0) for an empty draw area; otherwise it
// decides the hardware path and waits while the application is paused.
inline bool Graphics_BeginShapeFrame(bool* hardware)
{
    if (GraphicsDrawState.DrawAreaEmpty) return false;
    *hardware = Graphics_HardwarePathUsable();
    Graphics_WaitWhileInactive();
    return true;
}

// The second half switches the hardware path to 2D and runs draw(hardware) inside the mask and the
// subtraction emulation of the draw rectangle, clamped into the draw area.
template <typename DRAW>
int Graphics_FinishShapeFrame(bool hardware, RECT rect, DRAW draw)
{
    GRAPHICS_DRAW_STATE& d = GraphicsDrawState;
    if (hardware && !d.Projection2DApplied) Graphics_BeginDraw2D();
    bool emulate = hardware && d.BlendMode == DRAW_BLEND_SUB && !GraphicsState.Caps.BlendOpSupported;
    auto clamped = [&] {
        Graphics_ClampToDrawArea(&rect);
        return rect;
    };
    return Graphics_DrawInBracket(emulate, clamped, [&] { return draw(hardware); });
}

template <typename DRAW>
int Graphics_RunShapeFrame(const RECT& rect, DRAW draw)
{
    bool hardware = false;
    if (!Graphics_BeginShapeFrame(&hardware)) return 0;
    return Graphics_FinishShapeFrame(hardware, rect, draw);
}

// The smallest rectangle holding the points, without widening.
template <int N>
RECT Graphics_PointsBoundingRect(const int (&x)[N], const int (&y)[N])
{
    RECT r = {x[0], y[0], x[0], y[0]};
    for (int i = 1; i < N; i++) {
        r.left = std::min<LONG>(r.left, x[i]);
        r.top = std::min<LONG>(r.top, y[i]);
        r.right = std::max<LONG>(r.right, x[i]);
        r.bottom = std::max<LONG>(r.bottom, y[i]);
    }
    return r;
}

// The draw area narrowed for one call, written into the draw state and the software images' draw
// state without the setter (nothing is pushed to the back-end), and put back by Restore.
struct NARROWED_AREA {
    int Saved[4];
    float SavedF[4];
    int SavedEmpty;

    void Narrow(int left, int top, int right, int bottom)
    {
        GRAPHICS_DRAW_STATE& d = GraphicsDrawState;
        std::copy(d.DrawArea, d.DrawArea + 4, Saved);
        std::copy(d.DrawAreaF, d.DrawAreaF + 4, SavedF);
        SavedEmpty = d.DrawAreaEmpty;
        RECT area = {left, top, right, bottom};
        const RECT clip = {Saved[0], Saved[1], Saved[2], Saved[3]};
        Rect_Clip(&area, &clip);
        Write(area);
        d.DrawAreaEmpty = SavedEmpty || area.left >= area.right || area.top >= area.bottom ? 1 : 0;
    }

    void Restore() const
    {
        Write(RECT{Saved[0], Saved[1], Saved[2], Saved[3]});
        GRAPHICS_DRAW_STATE& d = GraphicsDrawState;
        std::copy(SavedF, SavedF + 4, d.DrawAreaF);
        d.DrawAreaEmpty = SavedEmpty;
    }

    static void Write(const RECT& area)
    {
        GRAPHICS_DRAW_STATE& d = GraphicsDrawState;
        const int values[4] = {area.left, area.top, area.right, area.bottom};
        for (int i = 0; i < 4; i++) {
            d.DrawArea[i] = values[i];
            d.DrawAreaF[i] = static_cast<float>(values[i]);
        }
        MemImg_SetDrawArea(&area);
    }
};

int RenderBox(int x1, int y1, int x2, int y2, unsigned int color, int fill);
// The picture drawn through a temporary graph; 0, or -1 when no graph can be made.
int Graphics_RenderBaseImage(int x, int y, const BASEIMAGE* image);
int Graphics_DrawFilledBox(int x1, int y1, int x2, int y2, unsigned int color);
int Graphics_DrawBoxOutline(int x1, int y1, int x2, int y2, unsigned int color);
int ClearDrawTarget(const RECT* rect);
int ClearWholeDrawTarget();
int ClearDrawTargetDepth(const RECT* rect);
int GetClearColor(int* red, int* green, int* blue, int* alpha);

// A line thicker than one pixel: a box for odd thicknesses along an axis, a square around a single
// point, else a filled quadrangle of the thickness around the line; each inside the frame.
int Graphics_DrawThickLine(int x1, int y1, int x2, int y2, unsigned int color, int thickness);

// The pivoted XY cores: a free quadrangle when turned and scaled unevenly, else the cheaper draw.
int Graphics_DrawGraphPivotedXY(float x, float y, float cx, float cy, double scaleX, double scaleY, double angle,
                                int graph, int transparent, int flipX, int flipY, int intPos);
int Graphics_DrawGraphPivotedXYFast(float x, float y, float cx, float cy, float scaleX, float scaleY, float angle,
                                    int graph, int transparent, int flipX, int flipY, int intPos);

} // namespace Harvo
