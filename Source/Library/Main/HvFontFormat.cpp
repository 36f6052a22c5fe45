// printf-style string drawing: formats the arguments into a call-local
// buffer (in the drawing font's character code, or UTF-16 for the wide forms)
// and draws the text through the string drawers, horizontally or vertically,
// with or without an edge colour, at integer or float positions. Keeps no
// state.
// Calls: HvCharPrint, HvFontDefault, HvFontDraw, HvFontQuery.
#include "HvFont.h"

#include "HvChar.h"
#include "HvString.h"

#include <array>

namespace Harvo {

namespace {

// Size of the char buffer in bytes, not characters. How many units fit depends on the font's
// character code, so FormatNarrow divides this by the unit size before it formats.
const int FORMAT_BYTES = 2048;
// Counted in wchar_t units, unlike FORMAT_BYTES. The wide buffer therefore takes 2048 *
// sizeof(wchar_t) bytes of stack, for example 4096 bytes where wchar_t has two bytes.
const int FORMAT_UNITS = 2048;

// Where and how the formatted text is drawn.
enum {
    // Must stay 0. AtInt and AtFloat zero the whole target and do not set Placement, so a plain
    // string relies on this value being the zero one.
    FONT_PLACE_PLAIN = 0,
    // Set by Scaled. The drawers then also read RateX and RateY.
    FONT_PLACE_SCALED = 1,
    // Set by QuadAt and QuadAtF. The corner arrays replace the position, and the rates, centre and
    // angle are not read.
    FONT_PLACE_QUAD = 2,
    // Set by Rotated. The drawers read the position, the rates, the centre and the angle.
    FONT_PLACE_ROTATED = 3,
};

// Everything about one draw except the font handle and the text. Placement and Float together
// decide which fields are read; the rest keep the defaults from AtInt and have no effect. It is
// passed by value through the builder functions, so each builder changes its own copy and no
// target outlives the call that made it.
struct FONT_FORMAT_TARGET {
    int Placement;
    // 0: the int position and corners; 1: the float ones.
    int Float;
    // Read when Float is 0, for the plain, scaled and rotated placements. A quad target leaves
    // both at 0.
    int X, Y;
    // Read in place of X and Y when Float is 1. AtFloat fills these and leaves X and Y at 0, so
    // setting Float without them would draw at the origin.
    float XF, YF;
    // Four corners as x, y pairs in the order x1, y1, x2, y2, x3, y3, x4, y4. The third corner is
    // therefore at indexes 4 and 5.
    int Corners[8];
    // Same order as Corners, read in its place when Float is 1.
    float CornersF[8];
    // Read for the scaled and rotated placements. They stay double in both the int and the float
    // forms.
    double RateX, RateY;
    // Read for the rotated placement alone, and passed on to the drawer without any conversion of
    // the angle.
    double CenterX, CenterY, Angle;
    // EdgeColor is 0 for the members that have no edge parameter, apart from the wide vertical
    // members of the default font, which put the text colour here.
    uint32_t Color, EdgeColor;
    // 0 for horizontal and 1 for vertical text in the plain and scaled families. The quad and
    // rotated members hand on their caller's value unchanged.
    int Vertical;
};

// Base of all the builders: AtFloat and QuadAt call it directly, QuadAtF reaches it through
// AtFloat, and Scaled and Rotated receive a target that came from it. A default set here therefore
// reaches every target.
FONT_FORMAT_TARGET AtInt(int x, int y, unsigned int color, unsigned int edgeColor, int vertical)
{
    // The empty braces zero every field, which makes the target plain and integer until a later
    // builder says otherwise. Without them the unset fields would hold indeterminate values, and
    // the drawers would switch on them.
    FONT_FORMAT_TARGET t = {};
    t.X = x;
    t.Y = y;
    t.Color = color;
    t.EdgeColor = edgeColor;
    t.Vertical = vertical;
    // A neutral default. Plain and quad draws do not read the rates, and Scaled and Rotated
    // overwrite both.
    t.RateX = t.RateY = 1.0;
    return t;
}

// Starts from an integer target at 0, 0 so that the colours, the direction and the defaults are
// set in one place, then adds the float position.
FONT_FORMAT_TARGET AtFloat(float x, float y, unsigned int color, unsigned int edgeColor, int vertical)
{
    FONT_FORMAT_TARGET t = AtInt(0, 0, color, edgeColor, vertical);
    t.XF = x;
    t.YF = y;
    // Makes DrawNarrow and DrawWide take the float branch for whichever placement is set later.
    // Scaled and Rotated do not touch this field, so they work on integer and float targets alike.
    t.Float = 1;
    return t;
}

// The draw function of the placement for text in the font's character code.
int DrawNarrow(const FONT_FORMAT_TARGET& t, int handle, const char* text)
{
    // Short names for both corner arrays. Taking them is harmless for other placements, because
    // they are used in the quad case alone.
    const int* c = t.Corners;
    const float* f = t.CornersF;
    // Placement picks the case and Float picks the drawer inside it, which gives eight possible
    // calls. A new placement needs a case here and in DrawWide; without one it would fall to the
    // default and be drawn as a plain string.
    switch (t.Placement) {
    case FONT_PLACE_SCALED:
        // The scaled drawers take the text before the colour, while the quad and rotated ones take
        // it last. Keep to each drawer's own order when a case is copied.
        return t.Float ? RenderScaledStringToHandleF(t.XF, t.YF, t.RateX, t.RateY, text, t.Color, handle, t.EdgeColor,
                                                     t.Vertical)
                       : RenderScaledStringToHandle(t.X, t.Y, t.RateX, t.RateY, text, t.Color, handle, t.EdgeColor,
                                                    t.Vertical);
    // The position fields are not passed here: the four corners alone say where the text goes.
    case FONT_PLACE_QUAD:
        return t.Float ? RenderQuadStringToHandleF(f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], t.Color, handle,
                                                   t.EdgeColor, t.Vertical, text)
                       : RenderQuadStringToHandle(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], t.Color, handle,
                                                  t.EdgeColor, t.Vertical, text);
    // Takes the rates as well as the centre and the angle, so a rotated string can be scaled
    // without going through Scaled.
    case FONT_PLACE_ROTATED:
        return t.Float ? RenderRotatedStringToHandleF(t.XF, t.YF, t.RateX, t.RateY, t.CenterX, t.CenterY, t.Angle,
                                                      t.Color, handle, t.EdgeColor, t.Vertical, text)
                       : RenderRotatedStringToHandle(t.X, t.Y, t.RateX, t.RateY, t.CenterX, t.CenterY, t.Angle,
                                                     t.Color, handle, t.EdgeColor, t.Vertical, text);
    // Handles FONT_PLACE_PLAIN, which has no case of its own.
    default:
        return t.Float ? RenderStringToHandleF(t.XF, t.YF, text, t.Color, handle, t.EdgeColor, t.Vertical)
                       : RenderStringToHandle(t.X, t.Y, text, t.Color, handle, t.EdgeColor, t.Vertical);
    }
}

// The draw function of the placement for UTF-16 text.
int DrawWide(const FONT_FORMAT_TARGET& t, int handle, const wchar_t* text, size_t length)
{
    // Mirrors DrawNarrow case by case, so a change to one usually belongs in the other. The
    // difference is that each wide drawer also takes the text length, directly after the text
    // pointer.
    const int* c = t.Corners;
    const float* f = t.CornersF;
    // The drawers called here end in W or FW. The float choice comes before the W in the name, as
    // in RenderScaledStringToHandleFW.
    switch (t.Placement) {
    case FONT_PLACE_SCALED:
        return t.Float ? RenderScaledStringToHandleFW(t.XF, t.YF, t.RateX, t.RateY, text, length, t.Color, handle,
                                                      t.EdgeColor, t.Vertical)
                       : RenderScaledStringToHandleW(t.X, t.Y, t.RateX, t.RateY, text, length, t.Color, handle,
                                                     t.EdgeColor, t.Vertical);
    case FONT_PLACE_QUAD:
        return t.Float ? RenderQuadStringToHandleFW(f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], t.Color, handle,
                                                    t.EdgeColor, t.Vertical, text, length)
                       : RenderQuadStringToHandleW(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], t.Color, handle,
                                                   t.EdgeColor, t.Vertical, text, length);
    case FONT_PLACE_ROTATED:
        return t.Float ? RenderRotatedStringToHandleFW(t.XF, t.YF, t.RateX, t.RateY, t.CenterX, t.CenterY, t.Angle,
                                                       t.Color, handle, t.EdgeColor, t.Vertical, text, length)
                       : RenderRotatedStringToHandleW(t.X, t.Y, t.RateX, t.RateY, t.CenterX, t.CenterY, t.Angle,
                                                      t.Color, handle, t.EdgeColor, t.Vertical, text, length);
    // Plain text. The handle goes through as given, so FONT_DEFAULT_HANDLE can arrive here
    // unresolved, because FormatWide does not replace it.
    default:
        return t.Float ? RenderStringToHandleFW(t.XF, t.YF, text, length, t.Color, handle, t.EdgeColor, t.Vertical)
                       : RenderStringToHandleW(t.X, t.Y, text, length, t.Color, handle, t.EdgeColor, t.Vertical);
    }
}

// The char forms: the text is formatted in the font's character code (so that the format itself is
// read in that code), into a buffer of as many units of that code as 2048 bytes hold; -1 for a bad
// font handle or a failed format, which draws nothing.
int FormatNarrow(const FONT_FORMAT_TARGET& t, int handle, const char* format, va_list args)
{
    // Must come before the character code is asked for, since the code belongs to the actual font.
    // The resolved handle is also the one that is drawn with, so formatting and drawing use the
    // same font.
    if (handle == FONT_DEFAULT_HANDLE) handle = Font_ResolveDefaultHandle();
    int code = GetFontHandleCharCode(handle);
    // A negative code means there is no code to format in. Returning here also keeps it out of the
    // unit size lookup and the division below.
    if (code < 0) return -1;
    // Declared as char because the unit size is known only at run time. The 4-byte alignment lets
    // the same storage hold units of one, two or four bytes. It lives on the stack for this call,
    // so concurrent or nested calls do not share it.
    alignas(4) char text[FORMAT_BYTES];
    text[0] = 0;
    // The formatter's limit is in units, not bytes. One-byte units give 2048, two-byte units 1024
    // and four-byte units 512. Passing 2048 for a two-byte code would allow writing up to 4096
    // bytes into a 2048-byte buffer.
    size_t capacity = static_cast<size_t>(FORMAT_BYTES / CharCode_GetUnitSize(code));
    if (CharCode_StrFormatBoundedVa(code, 0, CharCode_GetCharCode(), CharCode_GetWCharCode(), text, capacity, format,
                                    args) < 0) {
        // Nothing has been drawn at this point, so a failed format leaves no partial text on the
        // screen.
        return -1;
    }
    // The drawer's result becomes the result of the public member. No length is passed, so the
    // text is taken up to its terminator.
    return DrawNarrow(t, handle, text);
}

// The wchar_t counterpart of FormatNarrow. It needs no character code from the font, because
// format and text are both wchar_t, so it neither resolves nor checks the handle. Here -1 comes
// from a failed format, and any other result, including one for a bad handle, comes from the
// drawer.
int FormatWide(const FONT_FORMAT_TARGET& t, int handle, const wchar_t* format, va_list args)
{
    // The element type fixes the unit size, so the capacity passed below is the plain array
    // length, with no division as in FormatNarrow.
    wchar_t text[FORMAT_UNITS];
    text[0] = 0;
    if (String_FormatBoundedVaW(text, FORMAT_UNITS, format, args) < 0) return -1;
    // The wide drawers want an explicit length, so the finished text is measured in the character
    // code used for wchar_t. This has to follow the format check, since after a failure the buffer
    // may not hold usable text.
    size_t length = static_cast<size_t>(CharCode_StrLength(CharCode_GetWCharCode(), text));
    return DrawWide(t, handle, text, length);
}

// Turns a target from AtInt or AtFloat into a scaled one and keeps its position, colours,
// direction and Float. For example, Scaled(AtFloat(10, 20, color, 0, 1), 2.0, 0.5) has Float 1, XF
// 10, YF 20, Vertical 1 and the rates 2.0 and 0.5, and ends in RenderScaledStringToHandleF for
// char text.
FONT_FORMAT_TARGET Scaled(FONT_FORMAT_TARGET t, double rateX, double rateY)
{
    t.Placement = FONT_PLACE_SCALED;
    t.RateX = rateX;
    t.RateY = rateY;
    return t;
}

// Expects eight values at the pointer, in the order described at Corners. There is no length
// parameter to check this with.
FONT_FORMAT_TARGET QuadAt(const int* corners, unsigned int color, unsigned int edgeColor, int vertical)
{
    FONT_FORMAT_TARGET t = AtInt(0, 0, color, edgeColor, vertical);
    t.Placement = FONT_PLACE_QUAD;
    // Copies the values rather than keeping the pointer. HV_AT_QUAD passes the data of a temporary
    // std::array, and the copy leaves the target independent of how long that array lives.
    for (int i = 0; i < 8; i++) t.Corners[i] = corners[i];
    return t;
}

// Must start from AtFloat, not AtInt: with Float at 0 the drawers would read the integer Corners,
// which are all zero here, and ignore the values copied below.
FONT_FORMAT_TARGET QuadAtF(const float* corners, unsigned int color, unsigned int edgeColor, int vertical)
{
    FONT_FORMAT_TARGET t = AtFloat(0.0f, 0.0f, color, edgeColor, vertical);
    t.Placement = FONT_PLACE_QUAD;
    for (int i = 0; i < 8; i++) t.CornersF[i] = corners[i];
    return t;
}

// Like Scaled, it keeps the position, colours, direction and Float of the target it is given. It
// sets both rates itself, so it is applied directly to AtInt or AtFloat, and applying it after
// Scaled would replace the rates.
FONT_FORMAT_TARGET Rotated(FONT_FORMAT_TARGET t, double rateX, double rateY, double centerX, double centerY,
                                      double angle)
{
    t.Placement = FONT_PLACE_ROTATED;
    t.RateX = rateX;
    t.RateY = rateY;
    t.CenterX = centerX;
    t.CenterY = centerY;
    t.Angle = angle;
    return t;
}

} // namespace

// The Va form, for callers that already hold a va_list. The caller still owns the list and must
// call va_end on it. Formatting reads the arguments, so the list can't be used again afterwards
// without a va_copy made beforehand.
int RenderFormattedStringVa(int x, int y, unsigned int color, const char* format, va_list args)
{
    // The two zeros are the edge colour and the horizontal direction. The members below differ
    // from this one in these values, in the handle and in AtInt or AtFloat.
    return FormatNarrow(AtInt(x, y, color, 0, 0), FONT_DEFAULT_HANDLE, format, args);
}

// Wraps the Va form, as the other handwritten char members do, so behaviour changed in the Va form
// reaches both.
int RenderFormattedString(int x, int y, unsigned int color, const char* format, ...)
{
    va_list args;
    // va_start has to name the last parameter before the ellipsis. If a parameter is added after
    // format, this line must change with it.
    va_start(args, format);
    // The result is stored instead of returned directly, because va_end has to run in the same
    // function before it returns.
    int result = RenderFormattedStringVa(x, y, color, format, args);
    va_end(args);
    return result;
}

int RenderFormattedStringFVa(float x, float y, unsigned int color, const char* format, va_list args)
{
    // AtFloat sets Float, so the fractional part of the position reaches the float drawer instead
    // of being cut to an integer.
    return FormatNarrow(AtFloat(x, y, color, 0, 0), FONT_DEFAULT_HANDLE, format, args);
}

int RenderFormattedStringF(float x, float y, unsigned int color, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = RenderFormattedStringFVa(x, y, color, format, args);
    va_end(args);
    return result;
}

int RenderFormattedStringToHandleVa(int x, int y, unsigned int color, int handle, const char* format, va_list args)
{
    // A caller may also pass FONT_DEFAULT_HANDLE here: FormatNarrow resolves it the same way as
    // for the members without a handle parameter.
    return FormatNarrow(AtInt(x, y, color, 0, 0), handle, format, args);
}

int RenderFormattedStringToHandle(int x, int y, unsigned int color, int handle, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = RenderFormattedStringToHandleVa(x, y, color, handle, format, args);
    va_end(args);
    return result;
}

int RenderFormattedStringToHandleFVa(float x, float y, unsigned int color, int handle, const char* format, va_list args)
{
    return FormatNarrow(AtFloat(x, y, color, 0, 0), handle, format, args);
}

int RenderFormattedStringToHandleF(float x, float y, unsigned int color, int handle, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = RenderFormattedStringToHandleFVa(x, y, color, handle, format, args);
    va_end(args);
    return result;
}

int RenderFormattedStringWithEdgeVa(int x, int y, unsigned int color, unsigned int edgeColor, const char* format,
                                    va_list args)
{
    // The edge colour takes the place of the 0 used by the members without an edge. The route
    // through FormatNarrow is otherwise the same.
    return FormatNarrow(AtInt(x, y, color, edgeColor, 0), FONT_DEFAULT_HANDLE, format, args);
}

int RenderFormattedStringWithEdge(int x, int y, unsigned int color, unsigned int edgeColor, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = RenderFormattedStringWithEdgeVa(x, y, color, edgeColor, format, args);
    va_end(args);
    return result;
}

int RenderFormattedStringWithEdgeFVa(float x, float y, unsigned int color, unsigned int edgeColor, const char* format,
                                     va_list args)
{
    return FormatNarrow(AtFloat(x, y, color, edgeColor, 0), FONT_DEFAULT_HANDLE, format, args);
}

int RenderFormattedStringWithEdgeF(float x, float y, unsigned int color, unsigned int edgeColor, const char* format,
                                   ...)
{
    va_list args;
    va_start(args, format);
    int result = RenderFormattedStringWithEdgeFVa(x, y, color, edgeColor, format, args);
    va_end(args);
    return result;
}

int RenderFormattedStringWithEdgeToHandleVa(int x, int y, unsigned int color, unsigned int edgeColor, int handle,
                                            const char* format, va_list args)
{
    // The colour, edge colour and handle are all of integer type, so a call with them swapped
    // still compiles. The order in the signature is color, edgeColor, handle.
    return FormatNarrow(AtInt(x, y, color, edgeColor, 0), handle, format, args);
}

int RenderFormattedStringWithEdgeToHandle(int x, int y, unsigned int color, unsigned int edgeColor, int handle,
                                          const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = RenderFormattedStringWithEdgeToHandleVa(x, y, color, edgeColor, handle, format, args);
    va_end(args);
    return result;
}

int RenderFormattedStringWithEdgeToHandleFVa(float x, float y, unsigned int color, unsigned int edgeColor, int handle,
                                             const char* format, va_list args)
{
    return FormatNarrow(AtFloat(x, y, color, edgeColor, 0), handle, format, args);
}

int RenderFormattedStringWithEdgeToHandleF(float x, float y, unsigned int color, unsigned int edgeColor, int handle,
                                           const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = RenderFormattedStringWithEdgeToHandleFVa(x, y, color, edgeColor, handle, format, args);
    va_end(args);
    return result;
}

// The wide members have no Va form, so each one formats from its own argument list directly.
int RenderFormattedStringW(int x, int y, unsigned int color, const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    // Passes FONT_DEFAULT_HANDLE on as it is. Unlike the char members, nothing on this path in
    // FormatWide turns it into a real handle before the drawer gets it.
    int result = FormatWide(AtInt(x, y, color, 0, 0), FONT_DEFAULT_HANDLE, format, args);
    va_end(args);
    return result;
}

int RenderFormattedStringFW(float x, float y, unsigned int color, const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = FormatWide(AtFloat(x, y, color, 0, 0), FONT_DEFAULT_HANDLE, format, args);
    va_end(args);
    return result;
}

int RenderFormattedStringToHandleW(int x, int y, unsigned int color, int handle, const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = FormatWide(AtInt(x, y, color, 0, 0), handle, format, args);
    va_end(args);
    return result;
}

int RenderFormattedStringToHandleFW(float x, float y, unsigned int color, int handle, const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = FormatWide(AtFloat(x, y, color, 0, 0), handle, format, args);
    va_end(args);
    return result;
}

int RenderFormattedVerticalStringVa(int x, int y, unsigned int color, const char* format, va_list args)
{
    // The last argument, 1, selects vertical text. The placement stays plain, so the call uses the
    // same drawer as horizontal text, with a different flag.
    return FormatNarrow(AtInt(x, y, color, 0, 1), FONT_DEFAULT_HANDLE, format, args);
}

int RenderFormattedVerticalString(int x, int y, unsigned int color, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = RenderFormattedVerticalStringVa(x, y, color, format, args);
    va_end(args);
    return result;
}

int RenderFormattedVerticalStringFVa(float x, float y, unsigned int color, const char* format, va_list args)
{
    return FormatNarrow(AtFloat(x, y, color, 0, 1), FONT_DEFAULT_HANDLE, format, args);
}

int RenderFormattedVerticalStringF(float x, float y, unsigned int color, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = RenderFormattedVerticalStringFVa(x, y, color, format, args);
    va_end(args);
    return result;
}

int RenderFormattedVerticalStringToHandleVa(int x, int y, unsigned int color, int handle, const char* format,
                                            va_list args)
{
    return FormatNarrow(AtInt(x, y, color, 0, 1), handle, format, args);
}

int RenderFormattedVerticalStringToHandle(int x, int y, unsigned int color, int handle, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = RenderFormattedVerticalStringToHandleVa(x, y, color, handle, format, args);
    va_end(args);
    return result;
}

int RenderFormattedVerticalStringToHandleFVa(float x, float y, unsigned int color, int handle, const char* format,
                                             va_list args)
{
    return FormatNarrow(AtFloat(x, y, color, 0, 1), handle, format, args);
}

int RenderFormattedVerticalStringToHandleF(float x, float y, unsigned int color, int handle, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = RenderFormattedVerticalStringToHandleFVa(x, y, color, handle, format, args);
    va_end(args);
    return result;
}

int RenderFormattedVerticalStringWithEdgeVa(int x, int y, unsigned int color, unsigned int edgeColor,
                                            const char* format, va_list args)
{
    // Combines an edge colour with vertical text. Both are just values in the target, so this
    // needs no drawing path of its own.
    return FormatNarrow(AtInt(x, y, color, edgeColor, 1), FONT_DEFAULT_HANDLE, format, args);
}

int RenderFormattedVerticalStringWithEdge(int x, int y, unsigned int color, unsigned int edgeColor, const char* format,
                                          ...)
{
    va_list args;
    va_start(args, format);
    int result = RenderFormattedVerticalStringWithEdgeVa(x, y, color, edgeColor, format, args);
    va_end(args);
    return result;
}

int RenderFormattedVerticalStringWithEdgeFVa(float x, float y, unsigned int color, unsigned int edgeColor,
                                             const char* format, va_list args)
{
    return FormatNarrow(AtFloat(x, y, color, edgeColor, 1), FONT_DEFAULT_HANDLE, format, args);
}

int RenderFormattedVerticalStringWithEdgeF(float x, float y, unsigned int color, unsigned int edgeColor,
                                           const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = RenderFormattedVerticalStringWithEdgeFVa(x, y, color, edgeColor, format, args);
    va_end(args);
    return result;
}

int RenderFormattedVerticalStringWithEdgeToHandleVa(int x, int y, unsigned int color, unsigned int edgeColor,
                                                    int handle, const char* format, va_list args)
{
    return FormatNarrow(AtInt(x, y, color, edgeColor, 1), handle, format, args);
}

int RenderFormattedVerticalStringWithEdgeToHandle(int x, int y, unsigned int color, unsigned int edgeColor, int handle,
                                                  const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = RenderFormattedVerticalStringWithEdgeToHandleVa(x, y, color, edgeColor, handle, format, args);
    va_end(args);
    return result;
}

int RenderFormattedVerticalStringWithEdgeToHandleFVa(float x, float y, unsigned int color, unsigned int edgeColor,
                                                     int handle, const char* format, va_list args)
{
    return FormatNarrow(AtFloat(x, y, color, edgeColor, 1), handle, format, args);
}

int RenderFormattedVerticalStringWithEdgeToHandleF(float x, float y, unsigned int color, unsigned int edgeColor,
                                                   int handle, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = RenderFormattedVerticalStringWithEdgeToHandleFVa(x, y, color, edgeColor, handle, format, args);
    va_end(args);
    return result;
}

int RenderFormattedVerticalStringW(int x, int y, unsigned int color, const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    // The text colour is passed a second time as the edge colour. The char form
    // RenderFormattedVerticalString passes 0 there, so the two are not interchangeable for a font
    // that draws edges.
    int result = FormatWide(AtInt(x, y, color, color, 1), FONT_DEFAULT_HANDLE, format, args);
    va_end(args);
    return result;
}

int RenderFormattedVerticalStringFW(float x, float y, unsigned int color, const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    // Uses the text colour as the edge colour, as the integer form above does.
    int result = FormatWide(AtFloat(x, y, color, color, 1), FONT_DEFAULT_HANDLE, format, args);
    va_end(args);
    return result;
}

int RenderFormattedVerticalStringToHandleW(int x, int y, unsigned int color, int handle, const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    // With an explicit handle the edge colour is 0, not the text colour as in
    // RenderFormattedVerticalStringW. Passing FONT_DEFAULT_HANDLE here is therefore not quite the
    // same call as that member.
    int result = FormatWide(AtInt(x, y, color, 0, 1), handle, format, args);
    va_end(args);
    return result;
}

int RenderFormattedVerticalStringToHandleFW(float x, float y, unsigned int color, int handle, const wchar_t* format,
                                            ...)
{
    va_list args;
    va_start(args, format);
    int result = FormatWide(AtFloat(x, y, color, 0, 1), handle, format, args);
    va_end(args);
    return result;
}

// ---------------------------------------------------------------------------
// Scaled, four-corner and rotated members, generated: each char line makes the variadic member and
// its Va form, each wide line the variadic UTF-16 member.

#define HV_UNPAREN(...) __VA_ARGS__
// PARAMS is a parameter list in its own parentheses, so that its commas do not split the macro
// arguments; HV_UNPAREN removes them again. TARGET is pasted into both bodies as an expression, so
// it must use the parameter names from PARAMS. For example, the name RenderFormattedScaledStringF
// also gives RenderFormattedScaledStringFVa. Unlike the handwritten members, the variadic one
// calls FormatNarrow itself, so a change has to be made in both bodies.
#define HV_FORMAT_CHAR(NAME, PARAMS, TARGET, HANDLE)                                                         \
    int NAME##Va(HV_UNPAREN PARAMS, const char* format, va_list args)                                        \
    {                                                                                                        \
        return FormatNarrow(TARGET, HANDLE, format, args);                                                   \
    }                                                                                                        \
    int NAME(HV_UNPAREN PARAMS, const char* format, ...)                                                     \
    {                                                                                                        \
        va_list args;                                                                                        \
        va_start(args, format);                                                                              \
        int result = FormatNarrow(TARGET, HANDLE, format, args);                                             \
        va_end(args);                                                                                        \
        return result;                                                                                       \
    }
// Takes the same arguments as HV_FORMAT_CHAR, but format is wchar_t and no Va member is made. NAME
// must already carry its W or FW ending, since nothing is appended to it.
#define HV_FORMAT_WIDE(NAME, PARAMS, TARGET, HANDLE)                                                         \
    int NAME(HV_UNPAREN PARAMS, const wchar_t* format, ...)                                                  \
    {                                                                                                        \
        va_list args;                                                                                        \
        va_start(args, format);                                                                              \
        int result = FormatWide(TARGET, HANDLE, format, args);                                               \
        va_end(args);                                                                                        \
        return result;                                                                                       \
    }

// The names x, y, rateX, rateY and color are used by HV_AT_SCALED in the generated bodies, so
// renaming one here means renaming it there too.
#define HV_SCALED_INT int x, int y, double rateX, double rateY, unsigned int color
// Differs from the integer list in the type of the position alone. It must be paired with AtFloat:
// with AtInt the code would still compile, but the position would be converted to int.
#define HV_SCALED_FLOAT float x, float y, double rateX, double rateY, unsigned int color
// AT is the name of a builder, AtInt or AtFloat. EDGE is pasted as text, so it can be a constant
// such as 0 or the name of a parameter, edgeColor or color, which is looked up inside the
// generated member.
#define HV_AT_SCALED(AT, EDGE, VERTICAL) Scaled(AT(x, y, color, EDGE, VERTICAL), rateX, rateY)

// Both directions of the scaled family; the wide default-font vertical members edge in their colour.
#define HV_SCALED_FAMILY(DIRECTION, VERTICAL, WIDE_EDGE)                                                             \
    HV_FORMAT_CHAR(RenderFormattedScaled##DIRECTION##String, (HV_SCALED_INT), HV_AT_SCALED(AtInt, 0, VERTICAL),      \
                   FONT_DEFAULT_HANDLE)                                                                              \
    HV_FORMAT_CHAR(RenderFormattedScaled##DIRECTION##StringF, (HV_SCALED_FLOAT), HV_AT_SCALED(AtFloat, 0, VERTICAL), \
                   FONT_DEFAULT_HANDLE)                                                                              \
    HV_FORMAT_CHAR(RenderFormattedScaled##DIRECTION##StringToHandle, (HV_SCALED_INT, int handle),                   \
                   HV_AT_SCALED(AtInt, 0, VERTICAL), handle)                                                        \
    HV_FORMAT_CHAR(RenderFormattedScaled##DIRECTION##StringToHandleF, (HV_SCALED_FLOAT, int handle),                \
                   HV_AT_SCALED(AtFloat, 0, VERTICAL), handle)                                                      \
    HV_FORMAT_CHAR(RenderFormattedScaled##DIRECTION##StringWithEdge, (HV_SCALED_INT, unsigned int edgeColor),       \
                   HV_AT_SCALED(AtInt, edgeColor, VERTICAL), FONT_DEFAULT_HANDLE)                                    \
    HV_FORMAT_CHAR(RenderFormattedScaled##DIRECTION##StringWithEdgeF, (HV_SCALED_FLOAT, unsigned int edgeColor),    \
                   HV_AT_SCALED(AtFloat, edgeColor, VERTICAL), FONT_DEFAULT_HANDLE)                                  \
    HV_FORMAT_CHAR(RenderFormattedScaled##DIRECTION##StringWithEdgeToHandle,                                        \
                   (HV_SCALED_INT, unsigned int edgeColor, int handle), HV_AT_SCALED(AtInt, edgeColor, VERTICAL),   \
                   handle)                                                                                          \
    HV_FORMAT_CHAR(RenderFormattedScaled##DIRECTION##StringWithEdgeToHandleF,                                       \
                   (HV_SCALED_FLOAT, unsigned int edgeColor, int handle), HV_AT_SCALED(AtFloat, edgeColor, VERTICAL), \
                   handle)                                                                                          \
    HV_FORMAT_WIDE(RenderFormattedScaled##DIRECTION##StringW, (HV_SCALED_INT), HV_AT_SCALED(AtInt, WIDE_EDGE, VERTICAL), \
                   FONT_DEFAULT_HANDLE)                                                                              \
    HV_FORMAT_WIDE(RenderFormattedScaled##DIRECTION##StringFW, (HV_SCALED_FLOAT),                                   \
                   HV_AT_SCALED(AtFloat, WIDE_EDGE, VERTICAL), FONT_DEFAULT_HANDLE)                                  \
    HV_FORMAT_WIDE(RenderFormattedScaled##DIRECTION##StringToHandleW, (HV_SCALED_INT, int handle),                  \
                   HV_AT_SCALED(AtInt, 0, VERTICAL), handle)                                                        \
    HV_FORMAT_WIDE(RenderFormattedScaled##DIRECTION##StringToHandleFW, (HV_SCALED_FLOAT, int handle),               \
                   HV_AT_SCALED(AtFloat, 0, VERTICAL), handle)

// The empty first argument adds nothing to the names, giving RenderFormattedScaledString, while
// Vertical gives RenderFormattedScaledVerticalString. Each use makes 20 functions: eight char
// lines with two each and four wide lines with one each. The last argument is the edge colour of
// the wide default-font members, 0 here and the parameter color in the vertical use.
HV_SCALED_FAMILY(, 0, 0)
HV_SCALED_FAMILY(Vertical, 1, color)

#define HV_QUAD_INT int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, unsigned int color
#define HV_QUAD_FLOAT float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4, unsigned int color
#define HV_QUAD_TAIL unsigned int edgeColor, int vertical
#define HV_AT_QUAD(TYPE, MAKE) MAKE(std::array<TYPE, 8>{x1, y1, x2, y2, x3, y3, x4, y4}.data(), color, edgeColor, vertical)

HV_FORMAT_CHAR(RenderFormattedQuadString, (HV_QUAD_INT, HV_QUAD_TAIL), HV_AT_QUAD(int, QuadAt),
               FONT_DEFAULT_HANDLE)
HV_FORMAT_CHAR(RenderFormattedQuadStringF, (HV_QUAD_FLOAT, HV_QUAD_TAIL), HV_AT_QUAD(float, QuadAtF),
               FONT_DEFAULT_HANDLE)
HV_FORMAT_CHAR(RenderFormattedQuadStringToHandle, (HV_QUAD_INT, int handle, HV_QUAD_TAIL),
               HV_AT_QUAD(int, QuadAt), handle)
HV_FORMAT_CHAR(RenderFormattedQuadStringToHandleF, (HV_QUAD_FLOAT, int handle, HV_QUAD_TAIL),
               HV_AT_QUAD(float, QuadAtF), handle)
HV_FORMAT_WIDE(RenderFormattedQuadStringW, (HV_QUAD_INT, HV_QUAD_TAIL), HV_AT_QUAD(int, QuadAt),
               FONT_DEFAULT_HANDLE)
HV_FORMAT_WIDE(RenderFormattedQuadStringFW, (HV_QUAD_FLOAT, HV_QUAD_TAIL), HV_AT_QUAD(float, QuadAtF),
               FONT_DEFAULT_HANDLE)
HV_FORMAT_WIDE(RenderFormattedQuadStringToHandleW, (HV_QUAD_INT, int handle, HV_QUAD_TAIL),
               HV_AT_QUAD(int, QuadAt), handle)
HV_FORMAT_WIDE(RenderFormattedQuadStringToHandleFW, (HV_QUAD_FLOAT, int handle, HV_QUAD_TAIL),
               HV_AT_QUAD(float, QuadAtF), handle)

#define HV_ROTATED_INT                                                                                       \
    int x, int y, double rateX, double rateY, double centerX, double centerY, double angle, unsigned int color
#define HV_ROTATED_FLOAT                                                                                     \
    float x, float y, double rateX, double rateY, double centerX, double centerY, double angle, unsigned int color
#define HV_AT_ROTATED(AT) Rotated(AT(x, y, color, edgeColor, vertical), rateX, rateY, centerX, centerY, angle)

HV_FORMAT_CHAR(RenderFormattedRotatedString, (HV_ROTATED_INT, HV_QUAD_TAIL), HV_AT_ROTATED(AtInt), FONT_DEFAULT_HANDLE)
HV_FORMAT_CHAR(RenderFormattedRotatedStringF, (HV_ROTATED_FLOAT, HV_QUAD_TAIL), HV_AT_ROTATED(AtFloat),
               FONT_DEFAULT_HANDLE)
HV_FORMAT_CHAR(RenderFormattedRotatedStringToHandle, (HV_ROTATED_INT, int handle, HV_QUAD_TAIL),
               HV_AT_ROTATED(AtInt), handle)
HV_FORMAT_CHAR(RenderFormattedRotatedStringToHandleF, (HV_ROTATED_FLOAT, int handle, HV_QUAD_TAIL),
               HV_AT_ROTATED(AtFloat), handle)
HV_FORMAT_WIDE(RenderFormattedRotatedStringW, (HV_ROTATED_INT, HV_QUAD_TAIL), HV_AT_ROTATED(AtInt), FONT_DEFAULT_HANDLE)
HV_FORMAT_WIDE(RenderFormattedRotatedStringFW, (HV_ROTATED_FLOAT, HV_QUAD_TAIL), HV_AT_ROTATED(AtFloat),
               FONT_DEFAULT_HANDLE)
HV_FORMAT_WIDE(RenderFormattedRotatedStringToHandleW, (HV_ROTATED_INT, int handle, HV_QUAD_TAIL),
               HV_AT_ROTATED(AtInt), handle)
HV_FORMAT_WIDE(RenderFormattedRotatedStringToHandleFW, (HV_ROTATED_FLOAT, int handle, HV_QUAD_TAIL),
               HV_AT_ROTATED(AtFloat), handle)

} // namespace Harvo
