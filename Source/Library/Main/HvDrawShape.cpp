// 2D shapes: pixels, lines (one pixel wide or thick), circles and ovals
// (filled, outlined, thick, inscribed in a box), triangles, quadrangles,
// rounded boxes, and the lists of pixels, lines and boxes. Each runs the
// draw-call frame and hands the shape to one platform dispatcher or one
// software drawer. Keeps no state; the rounded box narrows the draw area for
// its pieces and puts it back.
// Calls: HvDraw, HvGraphicsAARing, HvGraphicsDraw2D, HvGraphicsDrawGraph,
// HvGraphicsSoft, HvGraphicsState, HvMask, HvMemImg, Windows/HvGraphicsWin;
// reads the records of HvGraphics.
#include "HvDraw.h"

#include "HvGraphicsDispatch.h"
#include "HvUseCLib.h"
#include "Public/HarvoShapesAA.h"

#include <cmath>

namespace Harvo {

namespace {

const int SOFT_RECORD_CHUNK = 256;
// Points per corner of a rounded box drawn anti-aliased under a 2D matrix.
const int ROUNDED_BOX_AA_DIVISION = 16;

RECT WholeTarget()
{
    const GRAPHICS_DRAW_STATE& d = GraphicsDrawState;
    return RECT{0, 0, d.DrawTargetWidth, d.DrawTargetHeight};
}

// The software list drawers take records of their own: the items go over in chunks.
template <typename RECORD, typename ITEM, typename CONVERT, typename DRAW>
int DrawSoftList(const ITEM* items, int count, CONVERT convert, DRAW draw)
{
    RECORD records[SOFT_RECORD_CHUNK];
    for (int first = 0; first < count; first += SOFT_RECORD_CHUNK) {
        int n = std::min(SOFT_RECORD_CHUNK, count - first);
        for (int i = 0; i < n; i++) records[i] = convert(items[first + i]);
        draw(records, n);
    }
    return 0;
}

// Lists draw over the whole target; an empty or negative count draws nothing,
// a null list that claims items is refused rather than read.
template <typename ITEM, typename HARD, typename SOFT>
int DrawList(const ITEM* items, int count, HARD hard, SOFT soft)
{
    if (items == nullptr && count > 0) return -1;
    return Graphics_RunShapeFrame(WholeTarget(), [&](bool hardware) {
        if (count <= 0) return 0;
        return hardware ? hard(items, count) : soft(items, count);
    });
}

// Round shapes grow their draw rectangle by half the thickness of a ring.
RECT RoundRect(int x, int y, int rx, int ry, int thickness)
{
    int grow = thickness == 1 ? 1 : 1 + std::abs(thickness) / 2;
    return RECT{x - rx - grow, y - ry - grow, x + rx + grow, y + ry + grow};
}

int DrawCircle(bool hardware, int x, int y, int r, unsigned int color, int fill, int evenX, int evenY)
{
    return hardware ? Graphics_Platform_DrawCircle(x, y, r, static_cast<int>(color), fill, evenX, evenY)
                    : Graphics_SoftDrawCircle(x, y, r, color, fill, evenX, evenY);
}

int DrawOval(bool hardware, int x, int y, int rx, int ry, unsigned int color, int fill, int evenX, int evenY)
{
    return hardware ? Graphics_Platform_DrawOval(x, y, rx, ry, static_cast<int>(color), fill, evenX, evenY)
                    : Graphics_SoftDrawOval(x, y, rx, ry, color, fill, evenX, evenY);
}

// The quadrangle around a line: the ends moved half the thickness either way across it.
void ThickLineCorners(int x1, int y1, int x2, int y2, int thickness, float (&x)[4], float (&y)[4])
{
    float dy = static_cast<float>(y2 - y1), dx = static_cast<float>(x1 - x2);
    float k = (1.0f / std::sqrt(dy * dy + dx * dx)) * (thickness / 2.0f);
    float nx = dy * k, ny = dx * k;
    const float cx[4] = {x1 + nx, x2 + nx, x2 - nx, x1 - nx};
    const float cy[4] = {y1 + ny, y2 + ny, y2 - ny, y1 - ny};
    std::copy(cx, cx + 4, x);
    std::copy(cy, cy + 4, y);
}

RECT LineRect(int x1, int y1, int x2, int y2, int thickness)
{
    return RECT{std::min(x1, x2) - thickness, std::min(y1, y2) - thickness, std::max(x1, x2) + thickness + 1,
                std::max(y1, y2) + thickness + 1};
}

RECT Intersection(const RECT& a, const int* area)
{
    RECT r = a;
    const RECT clip = {area[0], area[1], area[2], area[3]};
    Rect_Clip(&r, &clip);
    return r;
}

} // namespace

int RenderPixel(int x, int y, unsigned int color)
{
    return Graphics_RunShapeFrame(RECT{x, y, x + 1, y + 1}, [&](bool hardware) {
        return hardware ? Graphics_Platform_DrawPixel(x, y, static_cast<int>(color))
                        : Graphics_SoftDrawPixel(x, y, color);
    });
}

// The software path stores each colour code unblended where the point lies in the draw area.
int RenderPixelList(const PIXEL_DRAW_ITEM* items, int count)
{
    return DrawList(items, count, Graphics_Platform_DrawPixelSet, [](const PIXEL_DRAW_ITEM* list, int n) {
        return DrawSoftList<PIXEL_SET_ENTRY>(
            list, n, [](const PIXEL_DRAW_ITEM& i) { return PIXEL_SET_ENTRY{i.X, i.Y, i.Color, i.Alpha}; },
            Graphics_SoftSetPixelList);
    });
}

int RenderLine(int x1, int y1, int x2, int y2, unsigned int color, int thickness)
{
    if (thickness >= 2) return Graphics_DrawThickLine(x1, y1, x2, y2, color, thickness);
    return Graphics_RunShapeFrame(LineRect(x1, y1, x2, y2, thickness), [&](bool hardware) {
        return hardware ? Graphics_Platform_DrawLine(x1, y1, x2, y2, static_cast<int>(color))
                        : Graphics_SoftDrawLine(x1, y1, x2, y2, color);
    });
}

int Graphics_DrawThickLine(int x1, int y1, int x2, int y2, unsigned int color, int thickness)
{
    int t = thickness;
    if (t <= 1) return RenderLine(x1, y1, x2, y2, color, 1);
    int half = t / 2;
    if (x1 == x2 && t % 2 == 1) return RenderBox(x1 - half, y1, x1 - half + t, y2, color, 1);
    if (y1 == y2 && t % 2 == 1) return RenderBox(x1, y1 - half, x2, y1 - half + t, color, 1);
    // A single point has no direction to widen across: a t x t square around it.
    if (x1 == x2 && y1 == y2) return RenderBox(x1 - half, y1 - half, x1 - half + t, y1 - half + t, color, 1);
    float x[4], y[4];
    ThickLineCorners(x1, y1, x2, y2, t, x, y);
    return Graphics_RunShapeFrame(LineRect(x1, y1, x2, y2, t), [&](bool hardware) {
        if (!hardware) {
            return Graphics_SoftDrawQuadrangle(Math_FloatToInt(x[0]), Math_FloatToInt(y[0]), Math_FloatToInt(x[1]),
                                               Math_FloatToInt(y[1]), Math_FloatToInt(x[2]), Math_FloatToInt(y[2]),
                                               Math_FloatToInt(x[3]), Math_FloatToInt(y[3]), color, 1);
        }
        return Graphics_Platform_DrawQuadrangleF(x[0], y[0], x[1], y[1], x[2], y[2], x[3], y[3],
                                                 static_cast<int>(color), 1);
    });
}

int RenderLineList(const BOX_DRAW_ITEM* items, int count)
{
    return DrawList(items, count, Graphics_Platform_DrawLineSet, [](const BOX_DRAW_ITEM* list, int n) {
        return DrawSoftList<LINE_DRAW_RECORD>(
            list, n, [](const BOX_DRAW_ITEM& i) { return LINE_DRAW_RECORD{i.X1, i.Y1, i.X2, i.Y2, i.Color, i.Alpha}; },
            Graphics_SoftDrawLineList);
    });
}

int RenderBoxList(const BOX_DRAW_ITEM* items, int count)
{
    return DrawList(items, count, Graphics_Platform_DrawBoxSet, [](const BOX_DRAW_ITEM* list, int n) {
        return DrawSoftList<BOX_DRAW_RECORD>(
            list, n, [](const BOX_DRAW_ITEM& i) { return BOX_DRAW_RECORD{i.X1, i.Y1, i.X2, i.Y2, i.Color, i.Alpha}; },
            Graphics_SoftDrawFilledBoxList);
    });
}

int RenderCircle(int x, int y, int radius, unsigned int color, int fill, int thickness)
{
    bool hardware = false;
    if (!Graphics_BeginShapeFrame(&hardware) || radius < 0) return 0;
    return Graphics_FinishShapeFrame(hardware, RoundRect(x, y, radius, radius, thickness), [&](bool hw) {
        if (thickness == 1) return DrawCircle(hw, x, y, radius, color, fill, 0, 0);
        if (!hw) return Graphics_SoftDrawThickCircle(x, y, radius, color, thickness);
        return Graphics_Platform_DrawCircleThick(x, y, radius, static_cast<int>(color), thickness);
    });
}

int RenderOval(int x, int y, int radiusX, int radiusY, unsigned int color, int fill, int thickness)
{
    bool hardware = false;
    if (!Graphics_BeginShapeFrame(&hardware) || radiusX <= 0 || radiusY <= 0) return 0;
    return Graphics_FinishShapeFrame(hardware, RoundRect(x, y, radiusX, radiusY, thickness), [&](bool hw) {
        if (thickness == 1) return DrawOval(hw, x, y, radiusX, radiusY, color, fill, 0, 0);
        if (!hw) return Graphics_SoftDrawThickOval(x, y, radiusX, radiusY, color, thickness);
        return Graphics_Platform_DrawOvalThick(x, y, radiusX, radiusY, static_cast<int>(color), thickness);
    });
}

int RenderOvalInBox(int x1, int y1, int x2, int y2, unsigned int color, int fill)
{
    bool hardware = false;
    if (!Graphics_BeginShapeFrame(&hardware) || x1 >= x2 || y1 >= y2) return 0;
    int w = x2 - x1, h = y2 - y1;
    int rx = w / 2, ry = h / 2;
    int evenX = rx * 2 == w ? 1 : 0, evenY = ry * 2 == h ? 1 : 0;
    return Graphics_FinishShapeFrame(hardware, RECT{x1 - 1, y1 - 1, x2 + 1, y2 + 1}, [&](bool hw) {
        if (rx == ry) return DrawCircle(hw, x1 + rx, y1 + ry, rx, color, fill, evenX, evenY);
        return DrawOval(hw, x1 + rx, y1 + ry, rx, ry, color, fill, evenX, evenY);
    });
}

int RenderTriangle(int x1, int y1, int x2, int y2, int x3, int y3, unsigned int color, int fill)
{
    const int x[3] = {x1, x2, x3}, y[3] = {y1, y2, y3};
    return Graphics_RunShapeFrame(Graphics_PointsBoundingRect(x, y), [&](bool hardware) {
        if (!hardware) return Graphics_SoftDrawTriangle(x1, y1, x2, y2, x3, y3, color, fill);
        return Graphics_Platform_DrawTriangle(x1, y1, x2, y2, x3, y3, static_cast<int>(color), fill);
    });
}

int RenderQuadrangle(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, unsigned int color, int fill)
{
    const int x[4] = {x1, x2, x3, x4}, y[4] = {y1, y2, y3, y4};
    return Graphics_RunShapeFrame(Graphics_PointsBoundingRect(x, y), [&](bool hardware) {
        if (!hardware) return Graphics_SoftDrawQuadrangle(x1, y1, x2, y2, x3, y3, x4, y4, color, fill);
        return Graphics_Platform_DrawQuadrangle(x1, y1, x2, y2, x3, y3, x4, y4, static_cast<int>(color), fill);
    });
}

// Three boxes (or their outlines, each through a draw area that shows only its straight edges) and
// four quarter ovals, each drawn whole through the draw area of its corner.
int RenderRoundedBox(int x1, int y1, int x2, int y2, int radiusX, int radiusY, unsigned int color, int fill)
{
    // The boxes and draw areas cannot follow a 2D matrix; the anti-aliased shape's batch can.
    if (GraphicsDrawState.User2DMatrixEnabled) {
        return RenderRoundRectAA(static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2),
                                 static_cast<float>(y2), static_cast<float>(radiusX), static_cast<float>(radiusY),
                                 ROUNDED_BOX_AA_DIVISION, color, fill, 1.0f);
    }
    // Its pieces report nothing: a blend mode the software drawers lack is refused here.
    if (!Graphics_HardwarePathUsable() && Graphics_SoftCheckBlendMode() < 0) return -1;
    int rx = std::max(radiusX, 1), ry = std::max(radiusY, 1);
    if (x2 < x1) std::swap(x1, x2);
    if (y2 < y1) std::swap(y1, y2);
    if (2 * rx > x2 - x1) rx = (x2 - x1) / 2;
    if (2 * ry > y2 - y1) ry = (y2 - y1) / 2;
    int l = x1 + rx, t = y1 + ry, r = x2 - rx, b = y2 - ry;
    const RECT pieces[3] = {{l, y1, r, y2}, {x1, t, l, b}, {r, t, x2, b}};
    const int* area = GraphicsDrawState.DrawArea;
    const RECT saved = {area[0], area[1], area[2], area[3]};
    for (const RECT& piece : pieces) {
        if (fill) {
            RenderBox(piece.left, piece.top, piece.right, piece.bottom, color, 1);
            continue;
        }
        RECT shown = Intersection(piece, area);
        if (shown.left >= shown.right || shown.top >= shown.bottom) continue;
        SetDrawClipRect(shown.left, shown.top, shown.right, shown.bottom);
        RenderBox(x1, y1, x2, y2, color, 0);
        SetDrawClipRect(saved.left, saved.top, saved.right, saved.bottom);
    }
    const struct {
        RECT Quarter;
        int Cx, Cy;
    } corners[4] = {{{x1, y1, l, t}, l, t},
                    {{r, y1, x2, t}, r - 1, t},
                    {{x1, b, l, y2}, l, b - 1},
                    {{r, b, x2, y2}, r - 1, b - 1}};
    for (const auto& corner : corners) {
        NARROWED_AREA narrowed = {};
        narrowed.Narrow(corner.Quarter.left, corner.Quarter.top, corner.Quarter.right, corner.Quarter.bottom);
        RenderOval(corner.Cx, corner.Cy, rx, ry, color, fill, 1);
        narrowed.Restore();
    }
    return 0;
}

} // namespace Harvo
