// Graph drawing, public half: graphs at a position, stretched, flipped, as a
// free quadrangle, tiled, as a region of themselves, rotated and pivoted.
// Each function runs the graph draw frame of the graphics core or ends in one
// that does. Keeps no state of its own; reads the draw state and the graph
// records, calls the graphics core's cores and the platform dispatchers.
// Calls: HvGraphicsDraw2D, HvGraphicsDrawGraph, HvGraphicsGraph,
// HvGraphicsMovie, HvGraphicsSoft, HvGraphicsState, HvMask, HvMemImg,
// Windows/HvGraphicsWin; reads the records of HvGraphics, HvSystem.
#include "HvDraw.h"

#include "HvGraphicsDispatch.h"
#include "HvGraphicsDrawGraph.h"
#include "HvMask.h"
#include "HvMath.h"
#include "Public/HarvoGraph.h"

#include <algorithm>
#include <cmath>

namespace Harvo {

namespace {

// Widens the rectangle of a rotated draw by this many pixels on each side. RotatedRect truncates
// its float corners to LONG, which can move an edge inwards by just under one pixel; the margin
// covers that loss.
const int ROTATED_RECT_MARGIN = 5;

// Brings any non-zero flip argument to exactly 1. The rotated draws pass their flips through it
// for the platform dispatchers, while the software cores get the caller's value as it came.
int Flag(int value)
{
    return value != 0 ? 1 : 0;
}

// Accepts the corners in either order, because a flipped draw arrives with its left and right or
// top and bottom exchanged. Corners (42, 5) and (10, 20) give the rectangle 10, 5, 42, 20, which
// is then cut to the draw area.
RECT OrderedRect(int x1, int y1, int x2, int y2)
{
    RECT r = {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
    Graphics_ClampToDrawArea(&r);
    return r;
}

// Leaves both outputs untouched and returns -1 when the handle has no record, so callers set their
// variables to 0 first and test the result before using the size.
int GraphSize(int graph, int* width, int* height)
{
    const GRAPH_HANDLE* g = Graphics_GetGraphRecord(graph, 0);
    if (g == nullptr) return -1;
    *width = g->Width;
    *height = g->Height;
    return 0;
}

// Reads the float size fields, so a graph whose size has a fraction is flipped over its true width
// and not over a truncated one.
int GraphSizeF(int graph, float* width, float* height)
{
    const GRAPH_HANDLE* g = Graphics_GetGraphRecord(graph, 0);
    if (g == nullptr) return -1;
    *width = g->WidthF;
    *height = g->HeightF;
    return 0;
}

// A graph at its own size: integer position for the rectangle, float position for the vertices.
int DrawGraphAt(int x, int y, float fx, float fy, int graph, int transparent, int intPos, bool testStarted)
{
    // The size comes from the record that the draw frame passes in, so this function needs no
    // lookup of its own. The rectangle is built on the integer position even when the vertices use
    // the float one.
    auto rect = [&](GRAPH_HANDLE* g) { return OrderedRect(x, y, x + g->Width, y + g->Height); };
    // The frame reports through device which path applies. The software core takes the integer
    // position only, so a fraction in fx or fy has an effect only on the platform path.
    auto draw = [&](GRAPH_HANDLE* g, GRAPH_HANDLE* blend, bool device) {
        if (!device) return Graphics_SoftDrawGraph(x, y, g, transparent);
        return Graphics_Platform_DrawGraph(x, y, fx, fy, g, blend, transparent, intPos);
    };
    return Graphics_RunGraphDrawFrame(graph, testStarted, rect, draw);
}

// Shares the frame of DrawGraphAt but takes the target from the two corners instead of the graph's
// size. Corners may be reversed: the rectangle is ordered for the frame, while both draw paths
// receive them as given, since their order carries the flip.
int DrawGraphStretched(int x1, int y1, int x2, int y2, float fx1, float fy1, float fx2, float fy2, int graph,
                       int transparent, int intPos)
{
    auto rect = [&](GRAPH_HANDLE*) { return OrderedRect(x1, y1, x2, y2); };
    auto draw = [&](GRAPH_HANDLE* g, GRAPH_HANDLE* blend, bool device) {
        if (!device) return Graphics_SoftDrawGraphStretched(x1, y1, x2, y2, g, transparent);
        return Graphics_Platform_DrawGraphStretched(x1, y1, x2, y2, fx1, fy1, fx2, fy2, g, blend, transparent,
                                                    intPos);
    };
    return Graphics_RunGraphDrawFrame(graph, false, rect, draw);
}

// ---- Regions.

// Draws the region through a temporary sub-graph; -1 when the region is empty, else 0.
template <typename DRAW>
int WithSubGraph(int x, int y, int width, int height, int graph, DRAW draw)
{
    // This test comes before the sub-graph is made, so an empty region costs no handle.
    if (width <= 0 || height <= 0) return -1;
    int sub = CreateSubGraph(x, y, width, height, graph);
    draw(sub);
    // The sub-graph belongs to this call and is released as soon as the draw returns, so a draw
    // passed in here must not keep the handle. The draw runs also when the creation gave -1, and
    // its own result is dropped.
    if (sub != -1) DisposeGraph(sub, 0);
    return 0;
}

// The float form has no size test and returns 0 in every case; a caller that needs to know about a
// bad handle must look up the record first, as DrawRegionAtF does.
template <typename DRAW>
int WithSubGraphF(float x, float y, float width, float height, int graph, DRAW draw)
{
    int sub = CreateSubGraphF(x, y, width, height, graph);
    draw(sub);
    if (sub != -1) DisposeGraph(sub, 0);
    return 0;
}

// One quad of the region's texture coordinates for a graph held in one texture tile; false when
// the graph is split over several (the caller then takes a sub-graph).
bool DrawRegionQuad(float left, float top, float right, float bottom, float srcX, float srcY, float width,
                    float height, const GRAPH_HANDLE* g, int graph, int transparent, bool floatRegion)
{
    if (!Graphics_GraphInDeviceTextures(g) || g->DrawInfoCount != 1) return false;
    const GRAPH_TEXTURE_TILE* tile = g->DrawInfo[0].Tile;
    // Distance in texels from the tile's origin to the graph's own origin. A sub-graph may start
    // anywhere inside the tile, so the distance has to be added to each source coordinate. The
    // integer form uses the integer position fields, to match regions given in whole pixels.
    float px = floatRegion ? g->UsePosXF - tile->X : static_cast<float>(g->UsePosX - tile->X);
    float py = floatRegion ? g->UsePosYF - tile->Y : static_cast<float>(g->UsePosY - tile->Y);
    float tw = static_cast<float>(tile->TextureWidth), th = static_cast<float>(tile->TextureHeight);
    // With px 36, srcX 10, width 20 and a texture 256 wide, ul is 46 / 256 and ur is 66 / 256. The
    // divisor is the texture's size and not the graph's, since the graph may fill only a part of
    // it.
    float ul = (srcX + px) / tw, ur = (srcX + px + width) / tw;
    float vt = (srcY + py) / th, vb = (srcY + py + height) / th;
    // Z order: top-left, top-right, bottom-left, bottom-right. The texture coordinates stay in
    // this order whatever the positions are, so a caller mirrors the picture by passing left
    // greater than right, or top greater than bottom.
    const GRAPH_LIST_VERTEX vertices[4] = {
        {left, top, ul, vt}, {right, top, ur, vt}, {left, bottom, ul, vb}, {right, bottom, ur, vb}};
    GRAPH_QUAD_LIST list = {1, vertices, graph, transparent, 0};
    Graphics_DrawQuadList2D(&list);
    return true;
}

// Tries the single quad first, which needs no temporary graph, and falls back to a sub-graph when
// the graph is not in exactly one device tile. A handle without a record gives -1; both drawing
// paths end in 0.
int DrawRegionAtF(float x, float y, float srcX, float srcY, float width, float height, int graph, int transparent,
                  int flipX, int flipY, bool floatRegion)
{
    const GRAPH_HANDLE* g = Graphics_GetGraphRecord(graph, 0);
    if (g == nullptr) return -1;
    float left = x, right = x + width, top = y, bottom = y + height;
    if (flipX) std::swap(left, right);
    if (flipY) std::swap(top, bottom);
    if (DrawRegionQuad(left, top, right, bottom, srcX, srcY, width, height, g, graph, transparent, floatRegion)) {
        return 0;
    }
    // Takes the unswapped x and y, not left and top: RenderGraphFlippedF does its own exchange of
    // the edges, and passing the swapped ones would move the picture by its width or height.
    auto draw = [&](int sub) {
        return flipX || flipY ? RenderGraphFlippedF(x, y, sub, transparent, flipX, flipY)
                              : RenderGraphF(x, y, sub, transparent);
    };
    if (floatRegion) return WithSubGraphF(srcX, srcY, width, height, graph, draw);
    // For the integer form the four values began as ints in RenderGraphRegionF, so the casts only
    // bring them back. The sub-graph's result is not passed on.
    WithSubGraph(static_cast<int>(srcX), static_cast<int>(srcY), static_cast<int>(width), static_cast<int>(height),
                 graph, draw);
    return 0;
}

// ---- Rotation.

template <typename REAL>
RECT RotatedRect(REAL x, REAL y, REAL scale, float sine, float cosine, const GRAPH_HANDLE* g)
{
    // The far corners use the size less the truncated half, so an odd size keeps its full extent:
    // a width of 5 gives hw 2 and corners at -2 and 3, not -2 and 2.
    int hw = g->Width / 2, hh = g->Height / 2;
    const REAL ox[4] = {REAL(-hw), REAL(g->Width - hw), REAL(-hw), REAL(g->Width - hw)};
    const REAL oy[4] = {REAL(-hh), REAL(-hh), REAL(g->Height - hh), REAL(g->Height - hh)};
    REAL minX = 0, minY = 0, maxX = 0, maxY = 0;
    // The first corner seeds all four limits. Without the k == 0 tests the starting zeros would
    // count as a corner and stretch the rectangle to the screen's origin.
    for (int k = 0; k < 4; k++) {
        REAL px = (ox[k] * cosine - oy[k] * sine) * scale + x;
        REAL py = (ox[k] * sine + oy[k] * cosine) * scale + y;
        if (k == 0 || px < minX) minX = px;
        if (k == 0 || py < minY) minY = py;
        if (k == 0 || px > maxX) maxX = px;
        if (k == 0 || py > maxY) maxY = py;
    }
    // A 10 by 4 graph at (100, 50) with scale 2 and angle 0 spans 90 to 110 and 46 to 54, which
    // the margin turns into 85 to 115 and 41 to 59 before the cut to the draw area.
    RECT r = {static_cast<LONG>(minX - ROTATED_RECT_MARGIN), static_cast<LONG>(minY - ROTATED_RECT_MARGIN),
              static_cast<LONG>(maxX + ROTATED_RECT_MARGIN), static_cast<LONG>(maxY + ROTATED_RECT_MARGIN)};
    Graphics_ClampToDrawArea(&r);
    return r;
}

// The double form. The rectangle and the software core work from fx and fy; ix and iy go only to
// the platform dispatcher, where intPos travels with them. The angle is narrowed to float just for
// the rectangle's sine, and both draw paths get it in double.
int DrawRotated(int ix, int iy, float fx, float fy, double scale, double angle, int graph, int transparent,
                int flipX, int flipY, int intPos)
{
    auto rect = [&](GRAPH_HANDLE* g) {
        float sine, cosine;
        Math_SinCos(static_cast<float>(angle), &sine, &cosine);
        return RotatedRect<double>(fx, fy, scale, sine, cosine, g);
    };
    auto draw = [&](GRAPH_HANDLE* g, GRAPH_HANDLE* blend, bool device) {
        if (!device) return Graphics_SoftDrawRotatedGraphD(fx, fy, scale, angle, g, transparent, flipX, flipY);
        return Graphics_Platform_DrawGraphRotated(ix, iy, fx, fy, scale, angle, g, blend, transparent, Flag(flipX),
                                                  Flag(flipY), intPos);
    };
    return Graphics_RunGraphDrawFrame(graph, false, rect, draw);
}

// The float twin of DrawRotated. It takes its sine from Math_SinCosFast and ends in the float
// cores, so scale and angle never pass through double on this side. A change to one of the two
// functions usually belongs in the other as well.
int DrawRotatedFast(int ix, int iy, float fx, float fy, float scale, float angle, int graph, int transparent,
                    int flipX, int flipY, int intPos)
{
    auto rect = [&](GRAPH_HANDLE* g) {
        float sine, cosine;
        Math_SinCosFast(angle, &sine, &cosine);
        return RotatedRect<float>(fx, fy, scale, sine, cosine, g);
    };
    auto draw = [&](GRAPH_HANDLE* g, GRAPH_HANDLE* blend, bool device) {
        if (!device) return Graphics_SoftDrawRotatedGraph(fx, fy, scale, angle, g, transparent, flipX, flipY);
        return Graphics_Platform_DrawGraphRotatedF(ix, iy, fx, fy, scale, angle, g, blend, transparent, Flag(flipX),
                                                   Flag(flipY), intPos);
    };
    return Graphics_RunGraphDrawFrame(graph, false, rect, draw);
}

// The rotated cores the planners end in, by precision.
int RotateCentred(float x, float y, double scale, double angle, int graph, int transparent, int flipX, int flipY)
{
    return RenderGraphRotatedF(x, y, scale, angle, graph, transparent, flipX, flipY);
}

// Overload resolution on the type of scale and angle picks between these two, which lets
// PivotedCore and PivotedXYCore be written once for both precisions. Both arguments must have the
// same type, or the call is ambiguous.
int RotateCentred(float x, float y, float scale, float angle, int graph, int transparent, int flipX, int flipY)
{
    return RenderGraphRotatedFastF(x, y, scale, angle, graph, transparent, flipX, flipY);
}

// The two sine forms of the pivoted planners.
struct SINE_EXACT {
    // Passed as a type, so the choice of sine is made at compile time and the pivoted templates
    // need no flag or function pointer.
    static void SinCos(float a, float* s, float* c) { Math_SinCos(a, s, c); }
};
struct SINE_TABLE {
    static void SinCos(float a, float* s, float* c) { Math_SinCosFast(a, s, c); }
};

// The graph's centre relative to the pivot, scaled and rotated.
template <typename SINE>
void PivotToCentre(float w, float h, float cx, float cy, float sx, float sy, float angle, float* rx, float* ry)
{
    // Turning about a pivot equals turning about the centre once the centre has been moved to its
    // turned place, and this finds that place. A 64 by 32 graph with pivot (0, 0), scale 2 and a
    // quarter turn has dx 64 and dy 32, hence rx -32 and ry 64. With y pointing down, a positive
    // angle turns clockwise.
    float sine, cosine;
    SINE::SinCos(angle, &sine, &cosine);
    float dx = (w * 0.5f - cx) * sx, dy = (h * 0.5f - cy) * sy;
    *rx = dx * cosine - dy * sine;
    *ry = dx * sine + dy * cosine;
}

// Angle 0 with some scale: a stretched draw whose box the flips turn over.
int StretchedAtPivot(float x, float y, float cx, float cy, float sx, float sy, float w, float h, int graph,
                     int transparent, int flipX, int flipY)
{
    // The pivot's distance from the left edge grows with the scale, so the pivot itself stays at
    // x. With x 100, cx 16, sx 2 and w 64 the box runs from 68 to 196. The flips exchange its
    // edges, so the picture is mirrored within the same box and not about the pivot.
    float left = x - cx * sx, top = y - cy * sy;
    float right = left + w * sx, bottom = top + h * sy;
    if (flipX) std::swap(left, right);
    if (flipY) std::swap(top, bottom);
    return RenderGraphStretchedF(left, top, right, bottom, graph, transparent);
}

// Picks the simplest draw that can show the result: a free quadrangle for rotation with scaling, a
// rotated draw for rotation alone, a stretched draw for scaling alone, and a plain or flipped draw
// for neither. The quadrangle is needed because the rotated draws take one scale for both axes.
// Only that branch uses intPos.
template <typename SINE, typename REAL>
int PivotedXYCore(float x, float y, float cx, float cy, REAL scaleX, REAL scaleY, REAL angle, int graph,
                  int transparent, int flipX, int flipY, int intPos)
{
    int wi = 0, hi = 0;
    QueryGraphSize(graph, &wi, &hi);
    float w = static_cast<float>(wi), h = static_cast<float>(hi);
    float sx = static_cast<float>(scaleX), sy = static_cast<float>(scaleY), a = static_cast<float>(angle);
    // The scales are compared after narrowing to float, so a double that differs from 1 by less
    // than float can hold, such as 1.000000001, counts as 1 here and in the tests below.
    if (angle != 0 && (sx != 1.0f || sy != 1.0f)) {
        float sine, cosine;
        SINE::SinCos(a, &sine, &cosine);
        // Corner offsets from the pivot are scaled first and rotated afterwards. The other order
        // would stretch along the screen's axes and shear the picture whenever the two scales
        // differ.
        const float ox[4] = {-cx * sx, (w - cx) * sx, -cx * sx, (w - cx) * sx};
        const float oy[4] = {-cy * sy, -cy * sy, (h - cy) * sy, (h - cy) * sy};
        float px[4], py[4];
        for (int k = 0; k < 4; k++) {
            px[k] = ox[k] * cosine - oy[k] * sine + x;
            py[k] = ox[k] * sine + oy[k] * cosine + y;
        }
        // Flips exchange whole corners (Z order: 0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right).
        int swapIndex = (flipX ? 1 : 0) | (flipY ? 2 : 0);
        // XOR with swapIndex exchanges the corners in pairs: 1 swaps 0 with 1 and 2 with 3, 2
        // swaps 0 with 2 and 1 with 3, and 3 swaps them diagonally. As this happens after the
        // rotation, the outline stays where it was and only the picture turns over inside it.
        float qx[4], qy[4];
        for (int k = 0; k < 4; k++) {
            qx[k] = px[k ^ swapIndex];
            qy[k] = py[k ^ swapIndex];
        }
        // The Direct3D back-ends move float quadrangles onto their pixel centres themselves.
        bool centred = GraphicsState.Caps.PixelCenterCoordinates || Graphics_HardwarePathUsable();
        // Half a pixel up and to the left, for positions that came from the integer functions and
        // a back-end that is not covered by the test above. Float positions are passed on
        // unshifted.
        float shift = intPos && !centred ? 0.5f : 0.0f;
        for (int k = 0; k < 4; k++) {
            qx[k] -= shift;
            qy[k] -= shift;
        }
        // The corners go out in the order 0, 1, 3, 2, because the quadrangle is walked around its
        // outline while the arrays are in Z order. Passing 0, 1, 2, 3 would cross two of its
        // edges.
        return Graphics_DrawGraphQuadF(qx[0], qy[0], qx[1], qy[1], qx[3], qy[3], qx[2], qy[2], graph, transparent,
                                       1);
    }
    if (angle != 0) {
        float rx, ry;
        // The scales are 1 at this point, so only the rotation moves the centre.
        PivotToCentre<SINE>(w, h, cx, cy, 1.0f, 1.0f, a, &rx, &ry);
        // REAL(1) gives the scale the same type as the angle, as RotateCentred needs to choose its
        // overload.
        return RotateCentred(x + rx, y + ry, REAL(1), angle, graph, transparent, flipX, flipY);
    }
    if (sx != 1.0f || sy != 1.0f) return StretchedAtPivot(x, y, cx, cy, sx, sy, w, h, graph, transparent, flipX, flipY);
    return RenderGraphFlippedF(x - cx, y - cy, graph, transparent, flipX, flipY);
}

// With a single scale the rotated draw can scale and turn at once, so no quadrangle is needed. The
// centre is moved by the scaled and rotated pivot distance, and the same scale and angle then go
// to RotateCentred. Unlike PivotedXYCore, this tests the scale in its own precision and not after
// narrowing.
template <typename SINE, typename REAL>
int PivotedCore(float x, float y, float cx, float cy, REAL scale, REAL angle, int graph, int transparent, int flipX,
                int flipY)
{
    int wi = 0, hi = 0;
    QueryGraphSize(graph, &wi, &hi);
    float w = static_cast<float>(wi), h = static_cast<float>(hi), s = static_cast<float>(scale);
    if (angle != 0) {
        float rx, ry;
        PivotToCentre<SINE>(w, h, cx, cy, s, s, static_cast<float>(angle), &rx, &ry);
        return RotateCentred(x + rx, y + ry, scale, angle, graph, transparent, flipX, flipY);
    }
    if (scale != 1) return StretchedAtPivot(x, y, cx, cy, s, s, w, h, graph, transparent, flipX, flipY);
    return RenderGraphFlippedF(x - cx, y - cy, graph, transparent, flipX, flipY);
}

} // namespace

// ---- Whole graphs.

int RenderGraph(int x, int y, int graph, int transparent)
{
    // The trailing 1 is intPos, which tells the platform dispatcher that the float position was
    // made from whole pixels; the float variants pass 0.
    return DrawGraphAt(x, y, static_cast<float>(x), static_cast<float>(y), graph, transparent, 1, true);
}

int RenderGraphF(float x, float y, int graph, int transparent)
{
    // The converted position serves the frame's rectangle and the software core, and the exact one
    // goes to the device path.
    return DrawGraphAt(Math_FloatToInt(x), Math_FloatToInt(y), x, y, graph, transparent, 0, true);
}

int RenderGraphStretched(int x1, int y1, int x2, int y2, int graph, int transparent)
{
    return DrawGraphStretched(x1, y1, x2, y2, static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2),
                              static_cast<float>(y2), graph, transparent, 1);
}

// Corners in reversed order mirror the picture; the flipped draws rely on this.
int RenderGraphStretchedF(float x1, float y1, float x2, float y2, int graph, int transparent)
{
    return DrawGraphStretched(Math_FloatToInt(x1), Math_FloatToInt(y1), Math_FloatToInt(x2), Math_FloatToInt(y2), x1,
                              y1, x2, y2, graph, transparent, 0);
}

int RenderGraphFlipped(int x, int y, int graph, int transparent, int flipX, int flipY)
{
    int w = 0, h = 0;
    // The size is read before the no-flip shortcut, so a handle without a record gives -1
    // whichever flips are set.
    if (GraphSize(graph, &w, &h) < 0) return -1;
    if (!flipX && !flipY) return RenderGraph(x, y, graph, transparent);
    // A flip is a stretched draw at the graph's own size with its edges exchanged. With x 10 and w
    // 32, flipX gives left 42 and right 10, so the picture covers the same pixels as the unflipped
    // draw.
    int left = flipX ? x + w : x, right = flipX ? x : x + w;
    int top = flipY ? y + h : y, bottom = flipY ? y : y + h;
    return RenderGraphStretched(left, top, right, bottom, graph, transparent);
}

int RenderGraphFlippedF(float x, float y, int graph, int transparent, int flipX, int flipY)
{
    float w = 0, h = 0;
    if (GraphSizeF(graph, &w, &h) < 0) return -1;
    if (!flipX && !flipY) return RenderGraphF(x, y, graph, transparent);
    // Same exchange as in the integer form, with the float size, so that the flipped picture keeps
    // its fractional width and height.
    float left = flipX ? x + w : x, right = flipX ? x : x + w;
    float top = flipY ? y + h : y, bottom = flipY ? y : y + h;
    return RenderGraphStretchedF(left, top, right, bottom, graph, transparent);
}

int RenderGraphMirrored(int x, int y, int graph, int transparent)
{
    return RenderGraphFlipped(x, y, graph, transparent, 1, 0);
}

int RenderGraphMirroredF(float x, float y, int graph, int transparent)
{
    return RenderGraphFlippedF(x, y, graph, transparent, 1, 0);
}

// ---- Quadrangles and tiles.

int RenderGraphQuad(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, int graph, int transparent)
{
    return Graphics_DrawGraphQuad(x1, y1, x2, y2, x3, y3, x4, y4, graph, transparent, 0);
}

// The corners follow the outline: the picture's top-left, top-right, bottom-right and bottom-left,
// the order in which PivotedXYCore calls the same core.
int RenderGraphQuadF(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4, int graph,
                     int transparent)
{
    return Graphics_DrawGraphQuadF(x1, y1, x2, y2, x3, y3, x4, y4, graph, transparent, 0);
}

// Goes through the steps of a draw by itself instead of handing them to
// Graphics_RunGraphDrawFrame: wait, record lookup, blend graph, choice of path, then the masked
// draw. The record is fetched after the wait, so its pointer is not held across it.
int RenderGraphTiled(int x1, int y1, int x2, int y2, int offsetX, int offsetY, double scale, double angle, int graph,
                     int transparent)
{
    Graphics_WaitWhileInactive();
    GRAPH_HANDLE* g = Graphics_GetGraphRecord(graph, 0);
    if (g == nullptr) return -1;
    // Comes after the lookup, so a handle without a record gives -1 even when the target is empty.
    // An empty target counts as drawn and gives 0.
    if (x1 == x2 || y1 == y2) return 0;
    GRAPH_HANDLE* blend = GraphicsDrawState.BlendGraph > 0 ? Graphics_GetGraphRecord(GraphicsDrawState.BlendGraph, 0)
                                                           : nullptr;
    bool device = Graphics_GraphInDeviceTextures(g);
    // Subtractive blending on a device without the needed blend operation is built from two extra
    // passes. The flag is worked out once, so that the pre-pass and the post-pass run as a pair
    // around the draw. The software path never sets it.
    bool emulate = device && GraphicsDrawState.BlendMode == DRAW_BLEND_SUB && !GraphicsState.Caps.BlendOpSupported;
    RECT area = OrderedRect(x1, y1, x2, y2);
    Graphics_ClampToDrawArea(&area);
    // Both emulation passes stay inside the masked callback, so they work on the same area as the
    // draw. The software core's result is returned, while the device path gives 0.
    return Mask_DrawMasked(area, [&] {
        if (!device) return Graphics_SoftDrawGraphTiledRotated(x1, y1, x2, y2, offsetX, offsetY, scale, angle, g,
                                                               transparent);
        if (emulate) Graphics_BlendEmulationPrePass(&area);
        Graphics_DrawGraphTiledRotated(x1, y1, x2, y2, offsetX, offsetY, scale, angle, g, blend, transparent);
        if (emulate) Graphics_BlendEmulationPostPass(&area);
        return 0;
    });
}

// ---- Regions.

int RenderGraphRegion(int x, int y, int srcX, int srcY, int width, int height, int graph, int transparent, int flipX,
                      int flipY)
{
    if (width <= 0 || height <= 0) return -1;
    // The method further down relies on an upright clip rectangle matching the target, which does
    // not hold for a picture that a user matrix may turn or scale. The region is therefore cut out
    // as a sub-graph and drawn whole.
    if (GraphicsDrawState.User2DMatrixEnabled) {
        return WithSubGraph(srcX, srcY, width, height, graph, [&](int sub) {
            return flipX || flipY ? RenderGraphFlipped(x, y, sub, transparent, flipX, flipY)
                                  : RenderGraph(x, y, sub, transparent);
        });
    }
    NARROWED_AREA area = {};
    // Draws the whole graph shifted, with the draw area cut to the target, so that only the region
    // shows. With x 100 and srcX 32 the graph is placed at 68 and its column 32 lands on 100. No
    // temporary graph is needed.
    area.Narrow(x, y, x + width, y + height);
    int result = -1;
    int w = 0, h = 0;
    if (!flipX && !flipY) {
        result = RenderGraph(x - srcX, y - srcY, graph, transparent);
    } else if (GraphSize(graph, &w, &h) == 0) {
        // Mirroring puts the columns right of the region on its left, so the shift counts them
        // instead. With x 100, srcX 32, width 64 and w 256, gx is -60: column 95 lands on 100 and
        // column 32 on 163, which fills the target exactly. When the size lookup fails, result
        // keeps its -1 and the area is still restored.
        int gx = flipX ? x + srcX + width - w : x - srcX;
        int gy = flipY ? y + srcY + height - h : y - srcY;
        result = RenderGraphFlipped(gx, gy, graph, transparent, flipX, flipY);
    }
    // Under the mask screen the area goes back through the setter, which also brings the back-end along.
    if (MaskState.Active) {
        SetDrawClipRect(area.Saved[0], area.Saved[1], area.Saved[2], area.Saved[3]);
    } else {
        area.Restore();
    }
    return result;
}

int RenderGraphRegionF(float x, float y, int srcX, int srcY, int width, int height, int graph, int transparent,
                       int flipX, int flipY)
{
    // The ints pass through float here, and the closing false makes DrawRegionAtF use the integer
    // texture position and the integer sub-graph.
    return DrawRegionAtF(x, y, static_cast<float>(srcX), static_cast<float>(srcY), static_cast<float>(width),
                         static_cast<float>(height), graph, transparent, flipX, flipY, false);
}

int RenderGraphFloatRegionF(float x, float y, float srcX, float srcY, float width, float height, int graph,
                            int transparent, int flipX, int flipY)
{
    return DrawRegionAtF(x, y, srcX, srcY, width, height, graph, transparent, flipX, flipY, true);
}

int RenderGraphRegionStretched(int x1, int y1, int x2, int y2, int srcX, int srcY, int width, int height, int graph,
                               int transparent)
{
    // The returns for an empty region and a missing record come before the area is narrowed, so
    // none of them can leave it narrowed. The test also keeps zero out of the two divisions below.
    if (width <= 0 || height <= 0) return -1;
    int w = 0, h = 0;
    if (GraphSize(graph, &w, &h) < 0) return -1;
    if (GraphicsDrawState.User2DMatrixEnabled) {
        return WithSubGraph(srcX, srcY, width, height, graph,
                            [&](int sub) { return RenderGraphStretched(x1, y1, x2, y2, sub, transparent); });
    }
    bool flipX = x2 < x1, flipY = y2 < y1;
    int left = std::min(x1, x2), right = std::max(x1, x2), top = std::min(y1, y2), bottom = std::max(y1, y2);
    NARROWED_AREA area = {};
    area.Narrow(left, top, right, bottom);
    // Target pixels per source pixel. The whole graph is enlarged by this factor and placed so
    // that the region falls on the target.
    double sx = static_cast<double>(right - left) / width, sy = static_cast<double>(bottom - top) / height;
    auto part = [](double v) { return static_cast<int>(v); };
    // Both edges are measured from the target's edge where the region begins: left, or right when
    // flipped. For a target of 0 to 128, srcX 32, width 64 and w 256, sx is 2 and the graph runs
    // from -64 to 448. Flipped, it runs from 192 down to -320, and the reversed order mirrors it.
    // The distances are truncated, so edges fall on whole pixels.
    int gx1 = flipX ? right + part(srcX * sx) : left - part(srcX * sx);
    int gx2 = flipX ? right - part((w - srcX) * sx) : left + part((w - srcX) * sx);
    int gy1 = flipY ? bottom + part(srcY * sy) : top - part(srcY * sy);
    int gy2 = flipY ? bottom - part((h - srcY) * sy) : top + part((h - srcY) * sy);
    int result = RenderGraphStretched(gx1, gy1, gx2, gy2, graph, transparent);
    area.Restore();
    return result;
}

int RenderGraphRegionStretchedF(float x1, float y1, float x2, float y2, int srcX, int srcY, int width, int height,
                                int graph, int transparent)
{
    // Works through a sub-graph in every case, since the draw area has whole-pixel edges and could
    // not cut a float target exactly.
    return WithSubGraph(srcX, srcY, width, height, graph,
                        [&](int sub) { return RenderGraphStretchedF(x1, y1, x2, y2, sub, transparent); });
}

int RenderGraphFloatRegionStretchedF(float x1, float y1, float x2, float y2, float srcX, float srcY, float width,
                                     float height, int graph, int transparent)
{
    const GRAPH_HANDLE* g = Graphics_GetGraphRecord(graph, 0);
    if (g == nullptr) return -1;
    // Reversed target corners need no handling: the texture coordinates are tied to the corners,
    // so the quad comes out mirrored, as the stretched draw of the fallback does.
    if (DrawRegionQuad(x1, y1, x2, y2, srcX, srcY, width, height, g, graph, transparent, true)) return 0;
    return WithSubGraphF(srcX, srcY, width, height, graph,
                         [&](int sub) { return RenderGraphStretchedF(x1, y1, x2, y2, sub, transparent); });
}

int RenderGraphRegionQuad(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, int srcX, int srcY,
                          int width, int height, int graph, int transparent)
{
    // Only the source is cut out; the four corners still describe the target, and the whole
    // sub-graph is spread over them. The result is that of WithSubGraph: -1 for an empty region,
    // else 0.
    return WithSubGraph(srcX, srcY, width, height, graph, [&](int sub) {
        return RenderGraphQuad(x1, y1, x2, y2, x3, y3, x4, y4, sub, transparent);
    });
}

int RenderGraphRegionQuadF(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4, int srcX,
                           int srcY, int width, int height, int graph, int transparent)
{
    return WithSubGraph(srcX, srcY, width, height, graph, [&](int sub) {
        return RenderGraphQuadF(x1, y1, x2, y2, x3, y3, x4, y4, sub, transparent);
    });
}

int RenderGraphRegionRotated(int x, int y, int srcX, int srcY, int width, int height, double scale, double angle,
                             int graph, int transparent, int flipX, int flipY)
{
    // The rotated draw takes its centre from the graph it is given, so the region turns about its
    // own centre, which lands on (x, y), and not about that of the full graph.
    return WithSubGraph(srcX, srcY, width, height, graph, [&](int sub) {
        return RenderGraphRotated(x, y, scale, angle, sub, transparent, flipX, flipY);
    });
}

int RenderGraphRegionRotatedF(float x, float y, int srcX, int srcY, int width, int height, double scale,
                              double angle, int graph, int transparent, int flipX, int flipY)
{
    return WithSubGraph(srcX, srcY, width, height, graph, [&](int sub) {
        return RenderGraphRotatedF(x, y, scale, angle, sub, transparent, flipX, flipY);
    });
}

int RenderGraphRegionRotatedFast(int x, int y, int srcX, int srcY, int width, int height, float scale, float angle,
                                 int graph, int transparent, int flipX, int flipY)
{
    return WithSubGraph(srcX, srcY, width, height, graph, [&](int sub) {
        return RenderGraphRotatedFast(x, y, scale, angle, sub, transparent, flipX, flipY);
    });
}

int RenderGraphRegionRotatedFastF(float x, float y, int srcX, int srcY, int width, int height, float scale,
                                  float angle, int graph, int transparent, int flipX, int flipY)
{
    return WithSubGraph(srcX, srcY, width, height, graph, [&](int sub) {
        return RenderGraphRotatedFastF(x, y, scale, angle, sub, transparent, flipX, flipY);
    });
}

int RenderGraphRegionPivoted(int x, int y, int srcX, int srcY, int width, int height, int cx, int cy, double scale,
                             double angle, int graph, int transparent, int flipX, int flipY)
{
    // The pivot is measured from the region's top-left corner. For a region starting at column 32,
    // a cx of 32 means column 64 of the full graph.
    return WithSubGraph(srcX, srcY, width, height, graph, [&](int sub) {
        return RenderGraphPivoted(x, y, cx, cy, scale, angle, sub, transparent, flipX, flipY);
    });
}

int RenderGraphRegionPivotedF(float x, float y, int srcX, int srcY, int width, int height, float cx, float cy,
                              double scale, double angle, int graph, int transparent, int flipX, int flipY)
{
    return WithSubGraph(srcX, srcY, width, height, graph, [&](int sub) {
        return RenderGraphPivotedF(x, y, cx, cy, scale, angle, sub, transparent, flipX, flipY);
    });
}

int RenderGraphRegionPivotedFast(int x, int y, int srcX, int srcY, int width, int height, int cx, int cy,
                                 float scale, float angle, int graph, int transparent, int flipX, int flipY)
{
    return WithSubGraph(srcX, srcY, width, height, graph, [&](int sub) {
        return RenderGraphPivotedFast(x, y, cx, cy, scale, angle, sub, transparent, flipX, flipY);
    });
}

int RenderGraphRegionPivotedFastF(float x, float y, int srcX, int srcY, int width, int height, float cx, float cy,
                                  float scale, float angle, int graph, int transparent, int flipX, int flipY)
{
    return WithSubGraph(srcX, srcY, width, height, graph, [&](int sub) {
        return RenderGraphPivotedFastF(x, y, cx, cy, scale, angle, sub, transparent, flipX, flipY);
    });
}

int RenderGraphRegionPivotedXY(int x, int y, int srcX, int srcY, int width, int height, int cx, int cy,
                               double scaleX, double scaleY, double angle, int graph, int transparent, int flipX,
                               int flipY)
{
    // The identity shortcut and the choice of draw are made inside RenderGraphPivotedXY with the
    // sub-graph's size, so the region variants need no cases of their own.
    return WithSubGraph(srcX, srcY, width, height, graph, [&](int sub) {
        return RenderGraphPivotedXY(x, y, cx, cy, scaleX, scaleY, angle, sub, transparent, flipX, flipY);
    });
}

int RenderGraphRegionPivotedXYF(float x, float y, int srcX, int srcY, int width, int height, float cx, float cy,
                                double scaleX, double scaleY, double angle, int graph, int transparent, int flipX,
                                int flipY)
{
    return WithSubGraph(srcX, srcY, width, height, graph, [&](int sub) {
        return RenderGraphPivotedXYF(x, y, cx, cy, scaleX, scaleY, angle, sub, transparent, flipX, flipY);
    });
}

int RenderGraphRegionPivotedXYFast(int x, int y, int srcX, int srcY, int width, int height, int cx, int cy,
                                   float scaleX, float scaleY, float angle, int graph, int transparent, int flipX,
                                   int flipY)
{
    return WithSubGraph(srcX, srcY, width, height, graph, [&](int sub) {
        return RenderGraphPivotedXYFast(x, y, cx, cy, scaleX, scaleY, angle, sub, transparent, flipX, flipY);
    });
}

int RenderGraphRegionPivotedXYFastF(float x, float y, int srcX, int srcY, int width, int height, float cx, float cy,
                                    float scaleX, float scaleY, float angle, int graph, int transparent, int flipX,
                                    int flipY)
{
    return WithSubGraph(srcX, srcY, width, height, graph, [&](int sub) {
        return RenderGraphPivotedXYFastF(x, y, cx, cy, scaleX, scaleY, angle, sub, transparent, flipX, flipY);
    });
}

// ---- Rotated and pivoted.

int RenderGraphRotated(int x, int y, double scale, double angle, int graph, int transparent, int flipX, int flipY)
{
    // (x, y) is where the graph's centre goes, not its corner as in the unrotated draws.
    return DrawRotated(x, y, static_cast<float>(x), static_cast<float>(y), scale, angle, graph, transparent, flipX,
                       flipY, 1);
}

int RenderGraphRotatedF(float x, float y, double scale, double angle, int graph, int transparent, int flipX,
                        int flipY)
{
    return DrawRotated(Math_FloatToInt(x), Math_FloatToInt(y), x, y, scale, angle, graph, transparent, flipX, flipY,
                       0);
}

int RenderGraphRotatedFast(int x, int y, float scale, float angle, int graph, int transparent, int flipX, int flipY)
{
    return DrawRotatedFast(x, y, static_cast<float>(x), static_cast<float>(y), scale, angle, graph, transparent,
                           flipX, flipY, 1);
}

int RenderGraphRotatedFastF(float x, float y, float scale, float angle, int graph, int transparent, int flipX,
                            int flipY)
{
    return DrawRotatedFast(Math_FloatToInt(x), Math_FloatToInt(y), x, y, scale, angle, graph, transparent, flipX,
                           flipY, 0);
}

int RenderGraphPivoted(int x, int y, int cx, int cy, double scale, double angle, int graph, int transparent,
                       int flipX, int flipY)
{
    // With no rotation or scaling the integer path is kept to the end, so the pixels land as in
    // RenderGraph. Every other case goes on in float, and the draw it ends in is told that its
    // position is a float one.
    if (angle == 0.0 && scale == 1.0) return RenderGraphFlipped(x - cx, y - cy, graph, transparent, flipX, flipY);
    return RenderGraphPivotedF(static_cast<float>(x), static_cast<float>(y), static_cast<float>(cx),
                               static_cast<float>(cy), scale, angle, graph, transparent, flipX, flipY);
}

int RenderGraphPivotedF(float x, float y, float cx, float cy, double scale, double angle, int graph,
                        int transparent, int flipX, int flipY)
{
    // The double arguments also select the double overload of RotateCentred, so the sine form and
    // the rotated core match in precision.
    return PivotedCore<SINE_EXACT>(x, y, cx, cy, scale, angle, graph, transparent, flipX, flipY);
}

int RenderGraphPivotedFast(int x, int y, int cx, int cy, float scale, float angle, int graph, int transparent,
                           int flipX, int flipY)
{
    if (angle == 0.0f && scale == 1.0f) return RenderGraphFlipped(x - cx, y - cy, graph, transparent, flipX, flipY);
    return RenderGraphPivotedFastF(static_cast<float>(x), static_cast<float>(y), static_cast<float>(cx),
                                   static_cast<float>(cy), scale, angle, graph, transparent, flipX, flipY);
}

int RenderGraphPivotedFastF(float x, float y, float cx, float cy, float scale, float angle, int graph,
                            int transparent, int flipX, int flipY)
{
    // The float arguments lead to RenderGraphRotatedFastF, which uses Math_SinCosFast too for its
    // rectangle, so the moved centre and the drawn bounds rest on the same sine function.
    return PivotedCore<SINE_TABLE>(x, y, cx, cy, scale, angle, graph, transparent, flipX, flipY);
}

int RenderGraphPivotedXY(int x, int y, int cx, int cy, double scaleX, double scaleY, double angle, int graph,
                         int transparent, int flipX, int flipY)
{
    if (angle == 0.0 && scaleX == 1.0 && scaleY == 1.0) {
        return RenderGraphFlipped(x - cx, y - cy, graph, transparent, flipX, flipY);
    }
    // Passes intPos as 1, unlike RenderGraphPivoted, because the quadrangle branch of
    // PivotedXYCore needs to know that the position was in whole pixels before it applies its
    // half-pixel shift.
    return Graphics_DrawGraphPivotedXY(static_cast<float>(x), static_cast<float>(y), static_cast<float>(cx),
                                       static_cast<float>(cy), scaleX, scaleY, angle, graph, transparent, flipX,
                                       flipY, 1);
}

int RenderGraphPivotedXYF(float x, float y, float cx, float cy, double scaleX, double scaleY, double angle,
                          int graph, int transparent, int flipX, int flipY)
{
    return Graphics_DrawGraphPivotedXY(x, y, cx, cy, scaleX, scaleY, angle, graph, transparent, flipX, flipY, 0);
}

int RenderGraphPivotedXYFast(int x, int y, int cx, int cy, float scaleX, float scaleY, float angle, int graph,
                             int transparent, int flipX, int flipY)
{
    if (angle == 0.0f && scaleX == 1.0f && scaleY == 1.0f) {
        return RenderGraphFlipped(x - cx, y - cy, graph, transparent, flipX, flipY);
    }
    return Graphics_DrawGraphPivotedXYFast(static_cast<float>(x), static_cast<float>(y), static_cast<float>(cx),
                                           static_cast<float>(cy), scaleX, scaleY, angle, graph, transparent, flipX,
                                           flipY, 1);
}

int RenderGraphPivotedXYFastF(float x, float y, float cx, float cy, float scaleX, float scaleY, float angle,
                              int graph, int transparent, int flipX, int flipY)
{
    return Graphics_DrawGraphPivotedXYFast(x, y, cx, cy, scaleX, scaleY, angle, graph, transparent, flipX, flipY, 0);
}

// The entry with an explicit intPos, shared by the integer and float functions above. The angle is
// narrowed for the pivot's sine, but a pure rotation hands the full double on to the rotated draw.
int Graphics_DrawGraphPivotedXY(float x, float y, float cx, float cy, double scaleX, double scaleY, double angle,
                                int graph, int transparent, int flipX, int flipY, int intPos)
{
    return PivotedXYCore<SINE_EXACT>(x, y, cx, cy, scaleX, scaleY, angle, graph, transparent, flipX, flipY, intPos);
}

int Graphics_DrawGraphPivotedXYFast(float x, float y, float cx, float cy, float scaleX, float scaleY, float angle,
                                    int graph, int transparent, int flipX, int flipY, int intPos)
{
    return PivotedXYCore<SINE_TABLE>(x, y, cx, cy, scaleX, scaleY, angle, graph, transparent, flipX, flipY, intPos);
}

} // namespace Harvo
