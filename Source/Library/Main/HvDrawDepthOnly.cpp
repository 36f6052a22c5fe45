// Depth-only drawing: shapes, graphs and strings stamped into the Z buffer at
// depth 0.0 or 0.9 while the colour target keeps its pixels (a blend that keeps
// the destination, an alpha test that skips transparent pixels, depth written
// always). Owns the one saved-settings record.
// Calls: HvBaseImagePixel, HvDraw, HvDrawGraph, HvDrawShape, HvFontDraw,
// HvGraphicsSoft, HvGraphicsState; reads the records of HvGraphics.
#include "HvFont.h"
#include "HvGraphics.h"
#include "HvLog.h"
#include "HvString.h"
#include "Public/HarvoDepthOnly.h"
#include "Public/HarvoDraw.h"
#include "Public/HarvoGraphics.h"
#include "Public/HarvoImage.h"
#include "Public/HarvoShapes.h"

#include <array>

namespace Harvo {

namespace {

// The blend that keeps the destination colour, and the alpha test "greater than the reference".
const int KEEP_DESTINATION_BLEND = 8;
const int ALPHA_TEST_GREATER = 5;
const int COMPARE_ALWAYS = 8;
// Characters of a formatted member's text, its terminator included; the zero bytes after it end the
// text also for a font that reads it in units of up to four bytes.
const int FORMATTED_TEXT_CAPACITY = 2048;
const int FORMATTED_TEXT_TAIL = 4;

// Graphics_BeginDepthOnlyDraw fills this by position, so the order of the members must match its
// initialiser. Two int members swapped in only one of the two places would still compile and would
// restore the wrong settings.
struct DEPTH_ONLY_SAVED_STATE {
    float Depth2D;
    int BlendMode, BlendParam;
    int AlphaTestMode, AlphaTestRef;
    // The 2D and 3D depth settings are kept apart because they can differ, for example depth
    // writing off for 2D and on for 3D; one shared value could not bring both back.
    int ZWrite2D, ZCompare2D;
    int ZWrite3D, ZCompare3D;
};

// One record is enough because only the outermost begin writes it and only the matching end reads
// it. If a nested begin saved as well, it would replace the caller's settings with the depth-only
// ones, and the last end would leave those in force.
DEPTH_ONLY_SAVED_STATE DepthOnlySaved;
// Begins not matched by an end yet; only the outermost pair switches the state.
int DepthOnlyDepth;

// Runs the drawer in depth-only state with the white and black of the screen; members give 0, or -1 on
// the software renderer, which has no depth buffer (there the drawer would paint the colour target).
template <typename DRAW>
int DepthOnly(int depthFlag, DRAW draw)
{
    // Tested before the begin, so a refusal leaves the drawing settings and the nesting count as
    // they were, and the drawer does not run.
    if (!Graphics_HardwarePathUsable()) return Graphics_SoftRefuse(SOFT_REFUSAL_DEPTH);
    Graphics_BeginDepthOnlyDraw(depthFlag);
    // The drawer's own result is dropped. A return of 0 therefore says that the depth-only bracket
    // ran, not that pixels were stamped: a box drawn while the draw area is empty touches nothing,
    // and the member still gives 0.
    draw(MakeColorCode(255, 255, 255), MakeColorCode(0, 0, 0));
    Graphics_EndDepthOnlyDraw();
    return 0;
}

// Formats into a text of its own, bounded, before the state changes; the drawer gets the text, white and black.
template <typename DRAW>
int DepthOnlyFormatted(int depth, const char* format, va_list args, DRAW draw)
{
    // The initialiser clears the whole array, and the formatter is told only of the first 2048
    // bytes, so the last four stay zero even when the text fills its capacity.
    char text[FORMATTED_TEXT_CAPACITY + FORMATTED_TEXT_TAIL] = {};
    // This uses up args, which may not be read a second time without va_copy; the text is
    // therefore formatted once here and the drawer works from the buffer. It also runs before the
    // renderer is tested, so the arguments must fit the format even when the draw is then refused.
    String_FormatBoundedVa(text, FORMATTED_TEXT_CAPACITY, format, args);
    // The lambda holds text by reference into this stack frame. That is valid because DepthOnly
    // calls the drawer before it returns; a drawer kept for later would need its own copy.
    return DepthOnly(depth, [&](unsigned int white, unsigned int black) { draw(text, white, black); });
}

} // namespace

// One saved record: a begin inside a begin is ignored (and logged), and so is its end.
void Graphics_BeginDepthOnlyDraw(int depthFlag)
{
    // The count rises for an ignored begin too, so that its end can be paired with it. Begin,
    // begin, end, end runs 0 to 1 (saved and switched), 1 to 2 (logged), 2 to 1 (nothing), 1 to 0
    // (restored). The outer depth stays in force throughout: after a begin with flag 0, a
    // RenderBoxDepthOnly with depth 1 still stamps at 0.0 and adds a log line.
    if (DepthOnlyDepth++ > 0) {
        Log_AddTextW(L"Graphics_BeginDepthOnlyDraw: depth-only drawing is already on; the nested call is ignored\n");
        return;
    }
    const GRAPHICS_DRAW_STATE& d = GraphicsDrawState;
    // Taken before the first setter below, since the setters change the very settings being saved.
    DepthOnlySaved = DEPTH_ONLY_SAVED_STATE{d.Draw2DDepth, d.BlendMode,   d.BlendParam, d.AlphaTestMode, d.AlphaTestRef,
                                            d.ZWrite2D,    d.ZCompare2D, d.ZWrite3D,   d.ZCompare3D};
    // The flag is a choice between two depths, not a depth value: 1 and 2 both give 0.9, and only
    // 0 gives 0.0.
    SetDraw2DDepth(depthFlag ? 0.9f : 0.0f);
    SetBlendState(KEEP_DESTINATION_BLEND, 255);
    // With reference 0 a pixel of alpha 0 fails and one of alpha 1 passes. The stamp is all or
    // nothing for each pixel, so a half-transparent pixel writes the same depth as an opaque one.
    SetAlphaTestMode(ALPHA_TEST_GREATER, 0);
    // Forced on because the caller may have had depth writing off for 2D. The blend already keeps
    // the colour, so without depth writes the draw would leave no trace at all.
    EnableDepthWrite(1);
    SetDepthCompareFunc(COMPARE_ALWAYS);
}

void Graphics_EndDepthOnlyDraw()
{
    // The test for 0 comes first, so an end without a begin returns before the decrement and the
    // count cannot go negative. Otherwise the next begin would find -1 and switch the state
    // without being counted as open. At the outermost end, changes the caller made to the saved
    // settings inside the bracket are replaced by the values from the begin.
    if (DepthOnlyDepth == 0 || --DepthOnlyDepth > 0) return;
    const DEPTH_ONLY_SAVED_STATE& s = DepthOnlySaved;
    // The plain depth setters run first with the 2D values, and the 3D setters follow at the end.
    // In that order the saved 3D values have the last word, whatever the plain setters do to the
    // 3D pair. Keep the 3D calls after these two.
    SetDepthCompareFunc(s.ZCompare2D);
    EnableDepthWrite(s.ZWrite2D);
    SetAlphaTestMode(s.AlphaTestMode, s.AlphaTestRef);
    SetBlendState(s.BlendMode, s.BlendParam);
    // Puts back the exact depth the caller had, which need not be one of the two stamp depths.
    SetDraw2DDepth(s.Depth2D);
    SetDepthCompareFunc3D(s.ZCompare3D);
    EnableDepthWrite3D(s.ZWrite3D);
}

// ---- Shapes, in white.

int RenderBoxDepthOnly(int x1, int y1, int x2, int y2, int fill, int depth)
{
    // With fill 0 RenderBox draws only the outline, so only the border pixels receive depth and
    // the inside keeps what it had. The corners may come in either order. White is just a colour
    // to draw with; the blend keeps it out of the target.
    return DepthOnly(depth, [&](unsigned int white, unsigned int) { RenderBox(x1, y1, x2, y2, white, fill); });
}

int RenderCircleDepthOnly(int x, int y, int radius, int fill, int depth)
{
    // The final 1 is fixed here, so callers of this member have no say in that argument of
    // RenderCircle.
    return DepthOnly(depth, [&](unsigned int white, unsigned int) { RenderCircle(x, y, radius, white, fill, 1); });
}

int RenderTriangleDepthOnly(int x1, int y1, int x2, int y2, int x3, int y3, int fill, int depth)
{
    // fill and depth are neighbouring ints at the end of the list; swapping them compiles without
    // complaint and changes both the shape and the depth of the stamp.
    return DepthOnly(depth,
                     [&](unsigned int white, unsigned int) { RenderTriangle(x1, y1, x2, y2, x3, y3, white, fill); });
}

int RenderQuadrangleDepthOnly(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, int fill, int depth)
{
    // The four corners are handed on in the order given, with no sorting such as the box gets.
    return DepthOnly(depth, [&](unsigned int white, unsigned int) {
        RenderQuadrangle(x1, y1, x2, y2, x3, y3, x4, y4, white, fill);
    });
}

int RenderRoundedBoxDepthOnly(int x1, int y1, int x2, int y2, int radiusX, int radiusY, int fill, int depth)
{
    // Both radii go to RenderRoundedBox unchanged; no limit against the size of the box is applied
    // here.
    return DepthOnly(depth, [&](unsigned int white, unsigned int) {
        RenderRoundedBox(x1, y1, x2, y2, radiusX, radiusY, white, fill);
    });
}

// ---- Graphs, always with transparency so that alpha 0 writes no depth.

int RenderGraphDepthOnly(int x, int y, int graph, int depth)
{
    // The drawer ignores both colours, as the graph brings its own pixels. In the graph members
    // depth stands where the plain draw call takes its transparency flag, and that flag is fixed
    // at 1; with it off, the clear parts of a picture could be stamped as well.
    return DepthOnly(depth, [&](unsigned int, unsigned int) { RenderGraph(x, y, graph, 1); });
}

int RenderGraphStretchedDepthOnly(int x1, int y1, int x2, int y2, int graph, int depth)
{
    // Takes two corners, so the stamp covers the stretched size and not the graph's own.
    return DepthOnly(depth, [&](unsigned int, unsigned int) { RenderGraphStretched(x1, y1, x2, y2, graph, 1); });
}

int RenderGraphQuadDepthOnly(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, int graph, int depth)
{
    // As with the quadrangle shape, the corner order is the caller's and must be the one used for
    // the visible draw if the stamp is to cover the same pixels.
    return DepthOnly(depth, [&](unsigned int, unsigned int) {
        RenderGraphQuad(x1, y1, x2, y2, x3, y3, x4, y4, graph, 1);
    });
}

int RenderGraphFlippedDepthOnly(int x, int y, int graph, int depth, int flipX, int flipY)
{
    // The flips come after depth in the parameter list, and RenderGraphFlipped receives them after
    // the fixed transparency flag.
    return DepthOnly(depth, [&](unsigned int, unsigned int) { RenderGraphFlipped(x, y, graph, 1, flipX, flipY); });
}

int RenderGraphMirroredDepthOnly(int x, int y, int graph, int depth)
{
    // Has no flip arguments; RenderGraphMirrored decides the direction by itself.
    return DepthOnly(depth, [&](unsigned int, unsigned int) { RenderGraphMirrored(x, y, graph, 1); });
}

int RenderGraphRotatedDepthOnly(int x, int y, double scale, double angle, int graph, int depth, int flipX, int flipY)
{
    // Scale and angle stay double all the way, unlike in the Fast member below. To mask a visible
    // graph exactly, stamp with the counterpart of the call that draws it, since the two routes
    // may round edge pixels differently.
    return DepthOnly(depth, [&](unsigned int, unsigned int) {
        RenderGraphRotated(x, y, scale, angle, graph, 1, flipX, flipY);
    });
}

int RenderGraphRotatedFastDepthOnly(int x, int y, float scale, float angle, int graph, int depth, int flipX, int flipY)
{
    // Takes float scale and angle, matching RenderGraphRotatedFast, so double arguments from a
    // caller are narrowed at this call.
    return DepthOnly(depth, [&](unsigned int, unsigned int) {
        RenderGraphRotatedFast(x, y, scale, angle, graph, 1, flipX, flipY);
    });
}

int RenderGraphPivotedDepthOnly(int x, int y, int cx, int cy, double scale, double angle, int graph, int depth,
                                int flipX, int flipY)
{
    // The position and the pivot are two separate int pairs passed on in that order; exchanging
    // them compiles but moves the stamp.
    return DepthOnly(depth, [&](unsigned int, unsigned int) {
        RenderGraphPivoted(x, y, cx, cy, scale, angle, graph, 1, flipX, flipY);
    });
}

int RenderGraphPivotedXYDepthOnly(int x, int y, int cx, int cy, double scaleX, double scaleY, double angle, int graph,
                                  int depth, int flipX, int flipY)
{
    // Carries one scale for each axis; equal values describe the same even scaling as the
    // single-scale member above.
    return DepthOnly(depth, [&](unsigned int, unsigned int) {
        RenderGraphPivotedXY(x, y, cx, cy, scaleX, scaleY, angle, graph, 1, flipX, flipY);
    });
}

int RenderGraphPivotedFastDepthOnly(int x, int y, int cx, int cy, float scale, float angle, int graph, int depth,
                                    int flipX, int flipY)
{
    // The float counterpart of RenderGraphPivotedDepthOnly, with the same argument order, so the
    // two can be exchanged at a call site without reordering.
    return DepthOnly(depth, [&](unsigned int, unsigned int) {
        RenderGraphPivotedFast(x, y, cx, cy, scale, angle, graph, 1, flipX, flipY);
    });
}

int RenderGraphPivotedXYFastDepthOnly(int x, int y, int cx, int cy, float scaleX, float scaleY, float angle,
                                      int graph, int depth, int flipX, int flipY)
{
    // Float scales for each axis. Like the other graph members it gives 0 even when
    // RenderGraphPivotedXYFast fails, so a bad graph handle does not show in the result.
    return DepthOnly(depth, [&](unsigned int, unsigned int) {
        RenderGraphPivotedXYFast(x, y, cx, cy, scaleX, scaleY, angle, graph, 1, flipX, flipY);
    });
}

// ---- Strings, white with a black edge.

#define HV_DEPTH_STRING(NAME, PARAMS, CALL)                                                                  \
    int NAME PARAMS                                                                                          \
    {                                                                                                        \
        return DepthOnly(depth, [&](unsigned int white, unsigned int black) { CALL; });                    \
    }

// These fragments keep the parameter lists of the string members uniform. The names inside them
// matter, because the call given to the generating macro refers to rateX and rateY directly; the
// formatted members further down use them too.
#define HV_SCALED double rateX, double rateY
// Declares the corners under the names HV_AT_CORNERS passes on; the two lists must keep the same
// names and the same order, or corners would be exchanged in every four-corner member at once.
#define HV_CORNERS int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4
#define HV_AT_CORNERS x1, y1, x2, y2, x3, y3, x4, y4
// Paired with HV_AT_ROTATED in the same way. All five are doubles, so a changed order in one list
// alone would compile.
#define HV_ROTATED double rateX, double rateY, double centerX, double centerY, double angle
#define HV_AT_ROTATED rateX, rateY, centerX, centerY, angle

// Each use defines a whole function, hence no semicolon after it. The parameter list is wrapped in
// parentheses so that its commas do not split the macro's arguments. It must contain a parameter
// named depth, which the macro body reads, while white and black in the call are the parameters of
// the generated lambda. Strings and lengths are handed on untouched; only the formatted members
// copy their text into a buffer.
HV_DEPTH_STRING(RenderStringDepthOnly, (int x, int y, const char* text, int depth),
                RenderString(x, y, text, white, black))
HV_DEPTH_STRING(RenderStringToHandleDepthOnly, (int x, int y, const char* text, int handle, int depth, int vertical),
                RenderStringToHandle(x, y, text, white, handle, black, vertical))
HV_DEPTH_STRING(RenderStringLenDepthOnly, (int x, int y, const char* text, size_t length, int depth),
                RenderStringLen(x, y, text, length, white, black))
HV_DEPTH_STRING(RenderStringToHandleLenDepthOnly,
                (int x, int y, const char* text, size_t length, int handle, int depth, int vertical),
                RenderStringToHandleLen(x, y, text, length, white, handle, black, vertical))
HV_DEPTH_STRING(RenderVerticalStringDepthOnly, (int x, int y, const char* text, int depth),
                RenderVerticalString(x, y, text, white, black))
HV_DEPTH_STRING(RenderVerticalStringToHandleDepthOnly, (int x, int y, const char* text, int handle, int depth),
                RenderVerticalStringToHandle(x, y, text, white, handle, black))
HV_DEPTH_STRING(RenderVerticalStringLenDepthOnly, (int x, int y, const char* text, size_t length, int depth),
                RenderVerticalStringLen(x, y, text, length, white, black))
HV_DEPTH_STRING(RenderVerticalStringToHandleLenDepthOnly,
                (int x, int y, const char* text, size_t length, int handle, int depth),
                RenderVerticalStringToHandleLen(x, y, text, length, white, handle, black))
HV_DEPTH_STRING(RenderScaledStringDepthOnly, (int x, int y, HV_SCALED, const char* text, int depth),
                RenderScaledString(x, y, rateX, rateY, text, white, black))
HV_DEPTH_STRING(RenderScaledStringToHandleDepthOnly,
                (int x, int y, HV_SCALED, const char* text, int handle, int depth, int vertical),
                RenderScaledStringToHandle(x, y, rateX, rateY, text, white, handle, black, vertical))
HV_DEPTH_STRING(RenderScaledStringLenDepthOnly, (int x, int y, HV_SCALED, const char* text, size_t length, int depth),
                RenderScaledStringLen(x, y, rateX, rateY, text, length, white, black))
HV_DEPTH_STRING(RenderScaledStringToHandleLenDepthOnly,
                (int x, int y, HV_SCALED, const char* text, size_t length, int handle, int depth, int vertical),
                RenderScaledStringToHandleLen(x, y, rateX, rateY, text, length, white, handle, black, vertical))
HV_DEPTH_STRING(RenderScaledVerticalStringDepthOnly, (int x, int y, HV_SCALED, const char* text, int depth),
                RenderScaledVerticalString(x, y, rateX, rateY, text, white, black))
HV_DEPTH_STRING(RenderScaledVerticalStringToHandleDepthOnly,
                (int x, int y, HV_SCALED, const char* text, int handle, int depth),
                RenderScaledVerticalStringToHandle(x, y, rateX, rateY, text, white, handle, black))
HV_DEPTH_STRING(RenderScaledVerticalStringLenDepthOnly,
                (int x, int y, HV_SCALED, const char* text, size_t length, int depth),
                RenderScaledVerticalStringLen(x, y, rateX, rateY, text, length, white, black))
HV_DEPTH_STRING(RenderScaledVerticalStringToHandleLenDepthOnly,
                (int x, int y, HV_SCALED, const char* text, size_t length, int handle, int depth),
                RenderScaledVerticalStringToHandleLen(x, y, rateX, rateY, text, length, white, handle, black))
HV_DEPTH_STRING(RenderQuadStringDepthOnly, (HV_CORNERS, int depth, int vertical, const char* text),
                RenderQuadString(HV_AT_CORNERS, white, black, vertical, text))
HV_DEPTH_STRING(RenderQuadStringToHandleDepthOnly, (HV_CORNERS, int handle, int depth, int vertical, const char* text),
                RenderQuadStringToHandle(HV_AT_CORNERS, white, handle, black, vertical, text))
HV_DEPTH_STRING(RenderQuadStringLenDepthOnly,
                (HV_CORNERS, int depth, int vertical, const char* text, size_t length),
                RenderQuadStringLen(HV_AT_CORNERS, white, black, vertical, text, length))
HV_DEPTH_STRING(RenderQuadStringToHandleLenDepthOnly,
                (HV_CORNERS, int handle, int depth, int vertical, const char* text, size_t length),
                RenderQuadStringToHandleLen(HV_AT_CORNERS, white, handle, black, vertical, text, length))
HV_DEPTH_STRING(RenderRotatedStringDepthOnly, (int x, int y, HV_ROTATED, int depth, int vertical, const char* text),
                RenderRotatedString(x, y, HV_AT_ROTATED, white, black, vertical, text))
HV_DEPTH_STRING(RenderRotatedStringToHandleDepthOnly,
                (int x, int y, HV_ROTATED, int handle, int depth, int vertical, const char* text),
                RenderRotatedStringToHandle(x, y, HV_AT_ROTATED, white, handle, black, vertical, text))
HV_DEPTH_STRING(RenderRotatedStringLenDepthOnly,
                (int x, int y, HV_ROTATED, int depth, int vertical, const char* text, size_t length),
                RenderRotatedStringLen(x, y, HV_AT_ROTATED, white, black, vertical, text, length))
HV_DEPTH_STRING(RenderRotatedStringToHandleLenDepthOnly,
                (int x, int y, HV_ROTATED, int handle, int depth, int vertical, const char* text, size_t length),
                RenderRotatedStringToHandleLen(x, y, HV_AT_ROTATED, white, handle, black, vertical, text, length))

// ---- Formatted strings: formatted first, in the narrow-string code, then drawn white through the plain
// form of their placement; plain and scaled text without an edge, four-corner and rotated text with a
// black one. Each line makes the variadic member and its Va form.

#define HV_UNPAREN(...) __VA_ARGS__
#define HV_DEPTH_FORMAT_CALL(CALL)                                                                           \
    DepthOnlyFormatted(depth, format, args, [&](const char* text, unsigned int white, unsigned int black) {  \
        (void)black;                                                                                         \
        CALL;                                                                                                \
    })
#define HV_DEPTH_FORMAT(BASE, PARAMS, CALL)                                                                  \
    int BASE##VaDepthOnly(HV_UNPAREN PARAMS, const char* format, va_list args)                               \
    {                                                                                                        \
        return HV_DEPTH_FORMAT_CALL(CALL);                                                                   \
    }                                                                                                        \
    int BASE##DepthOnly(HV_UNPAREN PARAMS, const char* format, ...)                                          \
    {                                                                                                        \
        va_list args;                                                                                        \
        va_start(args, format);                                                                              \
        int result = HV_DEPTH_FORMAT_CALL(CALL);                                                             \
        va_end(args);                                                                                        \
        return result;                                                                                       \
    }

HV_DEPTH_FORMAT(RenderFormattedString, (int x, int y, int depth), RenderString(x, y, text, white, 0))
HV_DEPTH_FORMAT(RenderFormattedStringToHandle, (int x, int y, int handle, int depth),
                RenderStringToHandle(x, y, text, white, handle, 0, 0))
HV_DEPTH_FORMAT(RenderFormattedVerticalString, (int x, int y, int depth), RenderVerticalString(x, y, text, white, 0))
HV_DEPTH_FORMAT(RenderFormattedVerticalStringToHandle, (int x, int y, int handle, int depth),
                RenderVerticalStringToHandle(x, y, text, white, handle, 0))
HV_DEPTH_FORMAT(RenderFormattedScaledString, (int x, int y, HV_SCALED, int depth),
                RenderScaledString(x, y, rateX, rateY, text, white, 0))
HV_DEPTH_FORMAT(RenderFormattedScaledStringToHandle, (int x, int y, HV_SCALED, int handle, int depth),
                RenderScaledStringToHandle(x, y, rateX, rateY, text, white, handle, 0, 0))
HV_DEPTH_FORMAT(RenderFormattedScaledVerticalString, (int x, int y, HV_SCALED, int depth),
                RenderScaledVerticalString(x, y, rateX, rateY, text, white, 0))
HV_DEPTH_FORMAT(RenderFormattedScaledVerticalStringToHandle, (int x, int y, HV_SCALED, int handle, int depth),
                RenderScaledVerticalStringToHandle(x, y, rateX, rateY, text, white, handle, 0))
HV_DEPTH_FORMAT(RenderFormattedQuadString, (HV_CORNERS, int depth, int vertical),
                RenderQuadString(HV_AT_CORNERS, white, black, vertical, text))
HV_DEPTH_FORMAT(RenderFormattedQuadStringToHandle, (HV_CORNERS, int handle, int depth, int vertical),
                RenderQuadStringToHandle(HV_AT_CORNERS, white, handle, black, vertical, text))
HV_DEPTH_FORMAT(RenderFormattedRotatedString, (int x, int y, HV_ROTATED, int depth, int vertical),
                RenderRotatedString(x, y, HV_AT_ROTATED, white, black, vertical, text))
HV_DEPTH_FORMAT(RenderFormattedRotatedStringToHandle, (int x, int y, HV_ROTATED, int handle, int depth, int vertical),
                RenderRotatedStringToHandle(x, y, HV_AT_ROTATED, white, handle, black, vertical, text))

} // namespace Harvo
