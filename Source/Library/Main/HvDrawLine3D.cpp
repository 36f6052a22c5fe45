// 3D lines, points and triangles in one colour, drawn by the back-end in the
// current world, view and projection (the software renderer refuses them), and the float form
// of the projected-width query.
// Calls: HvGraphics3DDraw, HvGraphicsConvert, HvGraphicsDraw2D, HvGraphicsSoft,
// HvGraphicsState, HvMask, Windows/HvGraphicsWin; reads the records of
// HvGraphics, HvGraphicsTransform, HvSystem.
#include "HvDrawPrimitive.h"

#include "HvGraphicsPlatform.h"
#include "Public/HarvoPrimitive.h"

namespace Harvo {

namespace {

const int DRAW = 1;

// The frame shared by the three primitives: points[0..count) re-based on the first inside the
// large-coordinate bracket when that mode is on, then handed to dispatch(float points) with the
// 3D matrices current, between the mask and emulation passes over the draw area.
template <typename POINT, typename DISPATCH>
int DrawPrimitive3D(POINT* points, int count, DISPATCH dispatch)
{
    if (!SystemFlags.Started) return -1;
    GRAPHICS_DRAW_STATE& d = GraphicsDrawState;
    if (d.DrawAreaEmpty) return 0;
    if (d.BlendGraph > 0) return -1;
    if (!Graphics_HardwarePathUsable()) return Graphics_SoftRefuse(SOFT_REFUSAL_3D);
    bool large = d.LargeCoordinate3DMode != 0;
    LARGE_3D_POS_DRAW_INFO info;
    if (large) {
        VEC3D base = {points[0].x, points[0].y, points[0].z};
        Graphics_BeginLarge3DPosDraw(&info, base);
        for (int i = count - 1; i >= 0; i--) {
            points[i].x -= points[0].x;
            points[i].y -= points[0].y;
            points[i].z -= points[0].z;
        }
    }
    VEC3 converted[3];
    for (int i = 0; i < count; i++) {
        converted[i] = VEC3{static_cast<float>(points[i].x), static_cast<float>(points[i].y),
                            static_cast<float>(points[i].z)};
    }
    Graphics_WaitWhileInactive();
    if (!TransformState.Matrices3DApplied) Graphics_BeginDraw3D(0);
    int result = Graphics_DrawInDrawAreaBracket(Graphics_NeedsBlendEmulation(true), [&] { return dispatch(converted); });
    if (large) Graphics_EndLarge3DPosDraw(&info);
    return result;
}

template <typename POINT>
int DrawLine(POINT start, POINT end, unsigned int color)
{
    POINT points[2] = {start, end};
    return DrawPrimitive3D(points, 2, [&](const VEC3* p) {
        return Graphics_Platform_DrawLine3D(&p[0], &p[1], static_cast<int>(color), DRAW, nullptr);
    });
}

template <typename POINT>
int DrawPixel(POINT position, unsigned int color)
{
    return DrawPrimitive3D(&position, 1, [&](const VEC3* p) {
        return Graphics_Platform_DrawPixel3D(&p[0], static_cast<int>(color), DRAW, nullptr);
    });
}

template <typename POINT>
int DrawTriangle(POINT p1, POINT p2, POINT p3, unsigned int color, int fill)
{
    POINT points[3] = {p1, p2, p3};
    return DrawPrimitive3D(points, 3, [&](const VEC3* p) {
        return Graphics_Platform_DrawTriangle3D(&p[0], &p[1], &p[2], static_cast<int>(color), fill, DRAW, nullptr);
    });
}

} // namespace

int RenderLine3D(VEC3 start, VEC3 end, unsigned int color)
{
    return DrawLine(start, end, color);
}

int RenderLine3DD(VEC3D start, VEC3D end, unsigned int color)
{
    return DrawLine(start, end, color);
}

int RenderPixel3D(VEC3 position, unsigned int color)
{
    return DrawPixel(position, color);
}

int RenderPixel3DD(VEC3D position, unsigned int color)
{
    return DrawPixel(position, color);
}

int RenderTriangle3D(VEC3 p1, VEC3 p2, VEC3 p3, unsigned int color, int fill)
{
    return DrawTriangle(p1, p2, p3, color, fill);
}

int RenderTriangle3DD(VEC3D p1, VEC3D p2, VEC3D p3, unsigned int color, int fill)
{
    return DrawTriangle(p1, p2, p3, color, fill);
}

float GetProjectedLength(VEC3 position, float length)
{
    return static_cast<float>(MeasureProjectedWidthD(Vec3ToVec3D(position), length));
}

} // namespace Harvo
