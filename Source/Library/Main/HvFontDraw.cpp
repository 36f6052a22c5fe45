// String and number drawing: the four wide cores that open the draw frame and
// let the text engine draw from a font's texture cache, the char, length and
// UTF-16 forms that reach them (horizontal and vertical, plain and scaled,
// integer and float positions), and the integer and real number drawers.
// Keeps no state.
// Calls: HvFont, HvFontDefault, HvFontQuad, HvFontQuery, HvFontSoft,
// HvFontText, HvGraphicsDraw2D, HvGraphicsSoft, HvGraphicsState, HvMask; reads
// the records of HvGraphics.
#include "HvFont.h"

#include "HvChar.h"
#include "HvGraphics.h"
#include "HvLog.h"
#include "HvMask.h"
#include "HvMemImg.h"
#include "HvMemory.h"
#include "HvString.h"
#include "HvUseCLib.h"
#include "Public/HarvoMath.h"

namespace Harvo {

namespace {

// Turns each public string, number or label call into a DRAW_REQUEST and funnels it through
// RenderCore. The builders (AtInt, AtFloat, then Scaled, Rotated or the four-corner ones) fill in
// the placement; char text goes through RenderNarrow to become wide text first, and numbers are
// formatted into stack buffers and join at the wide cores. RenderCore looks up the font, opens the
// 2D frame and wraps the draw in mask and subtraction passes when they are needed. RenderPath then
// picks the texture cache or the software renderer.
const int STACK_UNITS = 512;
// Size of the stack buffers that hold a formatted number or its format string, terminator
// included.
const int NUMBER_UNITS = 256;
// A full-length label of 1792 units leaves 2048 - 1792 = 256 units for the equals sign, the number
// and the terminator.
const int LABELED_UNITS = 2048;
const int LABEL_MAX_UNITS = 1792;

// Where and how one string is placed, apart from its text, colours and font. It is passed by value
// through the builders, and the flags IntPos, Scaled, Rotated and Quad tell the renderers which of
// the other fields to read.
struct DRAW_REQUEST {
    int X, Y;
    float XF, YF;
    // 1 when the integer position or corners are the ones to use, 0 for the float ones. The other
    // set may hold a converted copy or zeros.
    int IntPos;
    int Scaled;
    // Read when Scaled or Rotated is set; the plain paths work at a rate of 1.0.
    double RateX, RateY;
    // Set together with Scaled by the Rotated builder, so code that tells the two apart must test
    // this flag first.
    int Rotated;
    double CenterX, CenterY, Angle;
    // Four-corner strings: int corners with IntPos 1, float corners with IntPos 0.
    int Quad;
    // Four x, y pairs in sequence: indexes 0 and 1 are the first corner, 6 and 7 the last.
    int Corners[8];
    float CornersF[8];
};

// The glyphs of a texture-cache font, drawn through the back-end.
int TextureRenderString(const DRAW_REQUEST& r, const wchar_t* text, int length, uint32_t color,
                        FONT_HANDLE_RECORD* font, uint32_t edgeColor, int vertical)
{
    if (!font->UseTextureCache) return 0;
    // The text engine draws glyphs out of this texture, so it has to be there before the call
    // below.
    Font_CreateCacheTexture(font, 0);
    // Glyphs are clipped to the current draw area, stored as left, top, right, bottom.
    RECT clip = {GraphicsDrawState.DrawArea[0], GraphicsDrawState.DrawArea[1], GraphicsDrawState.DrawArea[2],
                 GraphicsDrawState.DrawArea[3]};
    // Both position forms are handed over, with IntPos saying which one counts. Rates are replaced
    // by 1.0 for a request that is not scaled.
    Font_RenderText(1, r.X, r.Y, r.XF, r.YF, r.IntPos, r.Scaled, r.Scaled ? r.RateX : 1.0, r.Scaled ? r.RateY : 1.0,
                    r.Rotated, static_cast<float>(r.CenterX), static_cast<float>(r.CenterY), r.Angle, text, color,
                    nullptr, &clip, 1, font, edgeColor, length, vertical, nullptr, nullptr, nullptr, 0, nullptr,
                    FontModule.RenderParts);
    return 0;
}

// The glyphs of a memory-cache font, in the software renderer; float positions and corners are truncated.
// -1 in a blend mode the software blitters do not have.
int SoftRenderString(const DRAW_REQUEST& r, const wchar_t* text, int length, uint32_t color, FONT_HANDLE_RECORD* font,
                     uint32_t edgeColor, int vertical)
{
    // Tested before the shapes branch, so an unsupported blend mode stops plain, scaled, rotated
    // and four-corner strings alike, with nothing drawn.
    if (Graphics_SoftCheckBlendMode() < 0) return -1;
    if (r.Quad) {
        int corners[8];
        // IntPos picks the source once for all eight values, so a request never mixes integer and
        // float corners.
        for (int i = 0; i < 8; i++) corners[i] = r.IntPos ? r.Corners[i] : Math_FloatToInt(r.CornersF[i]);
        return Font_SoftRenderQuadString(corners, text, length, color, font, edgeColor, vertical);
    }
    int x = r.IntPos ? r.X : Math_FloatToInt(r.XF), y = r.IntPos ? r.Y : Math_FloatToInt(r.YF);
    // Rotated requests carry the Scaled flag too. If the scaled test came first, they would be
    // drawn upright and lose their centre and angle.
    if (r.Rotated) {
        return Font_SoftRenderRotatedString(x, y, r.RateX, r.RateY, r.CenterX, r.CenterY, r.Angle, text, length, color,
                                            font, edgeColor, vertical);
    }
    if (r.Scaled) return Font_SoftRenderScaledString(x, y, r.RateX, r.RateY, text, length, color, font, edgeColor, vertical);
    return Font_SoftRenderString(x, y, text, length, color, font, edgeColor, vertical);
}

// The path of a font: its texture cache through the back-end, or its memory cache into software images.
int RenderPath(const DRAW_REQUEST& r, const wchar_t* text, int length, uint32_t color, FONT_HANDLE_RECORD* font,
               uint32_t edgeColor, int vertical)
{
    // The font decides the path, not the call: one without a texture cache is drawn in software
    // whatever shape is asked for.
    if (!font->UseTextureCache) return SoftRenderString(r, text, length, color, font, edgeColor, vertical);
    if (!r.Quad) return TextureRenderString(r, text, length, color, font, edgeColor, vertical);
    // The two corner arrays start empty here and are filled by the loop. Both are copied because
    // IntPos travels along and tells the receiver which to read.
    FONT_QUAD_REQUEST quad = {r.IntPos, {}, {}, text, length, color, font, edgeColor, vertical};
    for (int i = 0; i < 8; i++) {
        quad.Corners[i] = r.Corners[i];
        quad.CornersF[i] = r.CornersF[i];
    }
    return Font_TextureRenderQuadString(quad);
}

// The affected rectangle of the plain cores, for the subtraction emulation.
RECT AffectedRect(const DRAW_REQUEST& r, const FONT_HANDLE_RECORD* font, int vertical)
{
    const int* area = GraphicsDrawState.DrawArea;
    // The extent of a turned or distorted string is not worked out; the whole draw area is a bound
    // that holds, since drawing is clipped to it.
    if (r.Rotated || r.Quad) return RECT{area[0], area[1], area[2], area[3]};
    int height = font->Settings.Height, leading = font->Settings.LeadingAdjust;
    RECT rect;
    if (r.Scaled) {
        // The text's length is not measured, so the rectangle runs from the position to the far
        // edge of the draw area. Across the line it takes the scaled height plus 3: height 16,
        // rateY 2.0 and y 10 give s = 32 and a bottom of 45.
        int x = r.IntPos ? r.X : Math_FloatToInt(r.XF), y = r.IntPos ? r.Y : Math_FloatToInt(r.YF);
        int s = Math_DoubleToInt(height * r.RateY);
        rect = vertical ? RECT{x, y, x + s + 3, area[3]} : RECT{x, y, area[2], y + s + 3};
        return rect;
    }
    if (r.IntPos) {
        // Half the leading is an integer division and widens the band on both sides. Height 16,
        // leading 5 and y 100 on a horizontal line give a top of 100 - 2 = 98 and a bottom of 98 +
        // 16 + 2 + 3 = 119.
        rect = vertical ? RECT{r.X + leading / 2, r.Y, r.X + leading / 2 + height + leading / 2 + 3, area[3]}
                        : RECT{r.X, r.Y - leading / 2, area[2], r.Y - leading / 2 + height + leading / 2 + 3};
    } else {
        // Here the half keeps its fraction until the position is converted. With height 16,
        // leading 5 and y 100.0 the top is 97.5, cut to 97, and the bottom is 97 + 16 + 3 = 116.
        float half = leading / 2.0f;
        int left = Math_FloatToInt(r.XF + half), top = Math_FloatToInt(r.YF - half);
        rect = vertical ? RECT{left, Math_FloatToInt(r.YF), left + height + 3, area[3]}
                        : RECT{Math_FloatToInt(r.XF), top, area[2], top + height + 3};
    }
    // Keeps the plain rectangles inside the draw area. A left of -20 in an area starting at 0
    // becomes 0, and a rectangle wholly outside collapses to no width or height instead of turning
    // inside out.
    auto clamp = [](LONG v, int low, int high) { return static_cast<LONG>(v < low ? low : v > high ? high : v); };
    rect.left = clamp(rect.left, area[0], area[2]);
    rect.right = clamp(rect.right, area[0], area[2]);
    rect.top = clamp(rect.top, area[1], area[3]);
    rect.bottom = clamp(rect.bottom, area[1], area[3]);
    return rect;
}

// The one route to the renderers. Returns 0 when there is nothing to draw, -1 for a bad handle,
// and otherwise what the chosen path returns.
int RenderCore(const DRAW_REQUEST& r, const wchar_t* text, size_t length, uint32_t color, int handle,
               uint32_t edgeColor, int vertical)
{
    // Comes before the handle lookup, so empty text with a bad handle counts as success and logs
    // nothing.
    if (text == nullptr || text[0] == 0 || length == 0 || GraphicsDrawState.DrawAreaEmpty) return 0;
    Graphics_WaitWhileInactive();
    // Looked up after the wait above, so the record is the one valid at the time of drawing, not
    // one fetched before the pause.
    FONT_HANDLE_RECORD* font = Font_GetHandleRecord(handle);
    if (font == nullptr) {
        Log_AddTextW(L"フォントハンドル値が異常です\n");
        return -1;
    }
    // The 2D frame is opened once and then reused: a run of strings finds Projection2DApplied set
    // and skips this. Without a usable hardware path there is no frame to open.
    if (!GraphicsDrawState.Projection2DApplied && Graphics_HardwarePathUsable()) Graphics_BeginDraw2D();
    // A length that does not fit an int becomes -1, which reads to the terminator. A negative unit
    // count that RenderNarrow cast to size_t comes back as -1 in this way.
    int units = length > 0x7FFFFFFF ? -1 : static_cast<int>(length);
    // Subtraction is emulated when the device lacks the blend operation, and for texture-cache
    // fonts alone, since software fonts are not blended by the device.
    bool emulate =
        GraphicsDrawState.BlendMode == DRAW_BLEND_SUB && !GraphicsState.Caps.BlendOpSupported && font->UseTextureCache;
    bool masked = MaskState.Active != 0;
    // The common case leaves here, so the rectangle is worked out for masked or emulated draws
    // alone.
    if (!emulate && !masked) return RenderPath(r, text, units, color, font, edgeColor, vertical);
    RECT rect = AffectedRect(r, font, vertical);
    // Text that starts at or past the right edge cannot show. The test also holds for clamped
    // rectangles: with a right edge of 640, x 700 is clamped to a left of exactly 640. Rotated and
    // four-corner strings are exempt, as their rectangle is the whole area.
    if (!r.Rotated && !r.Quad && rect.left >= GraphicsDrawState.DrawArea[2]) return 0;
    // The mask calls take the rectangle by pointer, so they work on a copy and rect stays
    // available for the emulation passes.
    RECT maskRect = rect;
    if (masked) Mask_BeginMaskedDraw(&maskRect);
    // The passes nest: mask begin, emulation before, text, emulation after, mask end. Closing the
    // mask before the second emulation pass would leave that pass outside it.
    if (emulate) Graphics_BlendEmulationPrePass(&rect);
    // The result is held back so that both closing steps run even when rendering fails; a return
    // here would leave the mask open.
    int result = RenderPath(r, text, units, color, font, edgeColor, vertical);
    if (emulate) Graphics_BlendEmulationPostPass(&rect);
    // Filled again because the opening mask call may have changed the copy it was given.
    maskRect = rect;
    if (masked) Mask_EndMaskedDraw(&maskRect);
    return result;
}

// Starts an unscaled, unrotated request at an integer position. The float fields get the same
// position, so an engine that is handed both sees them agree.
DRAW_REQUEST AtInt(int x, int y)
{
    return DRAW_REQUEST{x, y, static_cast<float>(x), static_cast<float>(y), 1, 0, 1.0, 1.0, 0, 0.0, 0.0, 0.0, 0, {}, {}};
}

DRAW_REQUEST AtFloat(float x, float y)
{
    return DRAW_REQUEST{Math_FloatToInt(x), Math_FloatToInt(y), x, y, 0, 0, 1.0, 1.0, 0, 0.0, 0.0, 0.0, 0, {}, {}};
}

// A rotated string: the int form keeps its position, the float form hands the integer one as zeros.
DRAW_REQUEST Rotated(DRAW_REQUEST r, double rateX, double rateY, double centerX, double centerY, double angle)
{
    if (!r.IntPos)
        r.X = r.Y = 0;
    else
        r.XF = r.YF = 0.0f;
    // Needed for the rates to take effect in the texture path, which puts 1.0 in their place when
    // Scaled is 0.
    r.Scaled = 1;
    r.RateX = rateX;
    r.RateY = rateY;
    r.Rotated = 1;
    r.CenterX = centerX;
    r.CenterY = centerY;
    r.Angle = angle;
    return r;
}

// Corners clockwise from the top-left of the upright string; the float form hands int zeros and
// the int form float zeros.
DRAW_REQUEST QuadAtInt(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4)
{
    // Starting from AtInt sets IntPos to 1 and leaves the position and both corner arrays at zero,
    // so the integer corners are all that is left to fill.
    DRAW_REQUEST r = AtInt(0, 0);
    r.Quad = 1;
    const int corners[8] = {x1, y1, x2, y2, x3, y3, x4, y4};
    for (int i = 0; i < 8; i++) r.Corners[i] = corners[i];
    return r;
}

DRAW_REQUEST QuadAtFloat(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4)
{
    // Starting from AtFloat is what makes IntPos 0, and so selects the float corners filled in
    // below.
    DRAW_REQUEST r = AtFloat(0.0f, 0.0f);
    r.Quad = 1;
    const float corners[8] = {x1, y1, x2, y2, x3, y3, x4, y4};
    for (int i = 0; i < 8; i++) r.CornersF[i] = corners[i];
    return r;
}

// Works on either kind of position, because it touches neither the coordinates nor IntPos. A rate
// of 1.0 still marks the request as scaled.
DRAW_REQUEST Scaled(DRAW_REQUEST r, double rateX, double rateY)
{
    r.Scaled = 1;
    r.RateX = rateX;
    r.RateY = rateY;
    return r;
}

// A char string converted in the font's character code, then the core (length -1 = to the terminator).
int RenderNarrow(const DRAW_REQUEST& r, const char* text, int length, uint32_t color, int handle, uint32_t edgeColor,
                 int vertical)
{
    // The callback draws with the font handle it receives, not with the outer one, so that
    // conversion and drawing use the same font.
    return Font_WithWideText(text, length, handle, [&](const wchar_t* wide, int units, int font) {
        return RenderCore(r, wide, static_cast<size_t>(units), color, font, edgeColor, vertical);
    });
}

// Caps a length at the int maximum. A plain cast could turn it negative: 0xFFFFFFFF would become
// -1 and be taken as "to the terminator".
int LengthOf(size_t length)
{
    return length > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(length);
}

} // namespace

// ---------------------------------------------------------------------------
// The four wide cores.

int RenderStringToHandleW(int x, int y, const wchar_t* text, size_t length, unsigned int color, int handle,
                          unsigned int edgeColor, int vertical)
{
    // A length of 0 draws nothing, and one above 0x7FFFFFFF means up to the terminator. These
    // rules hold for all wide forms, as they come from RenderCore.
    return RenderCore(AtInt(x, y), text, length, color, handle, edgeColor, vertical);
}

// The fraction of the position survives for texture-cache fonts; fonts drawn in software land on
// whole pixels.
int RenderStringToHandleFW(float x, float y, const wchar_t* text, size_t length, unsigned int color, int handle,
                           unsigned int edgeColor, int vertical)
{
    return RenderCore(AtFloat(x, y), text, length, color, handle, edgeColor, vertical);
}

// Goes through the scaled renderers even when both rates are 1.0, because the flag and not the
// rate selects them.
int RenderScaledStringToHandleW(int x, int y, double rateX, double rateY, const wchar_t* text, size_t length,
                                unsigned int color, int handle, unsigned int edgeColor, int vertical)
{
    return RenderCore(Scaled(AtInt(x, y), rateX, rateY), text, length, color, handle, edgeColor, vertical);
}

int RenderScaledStringToHandleFW(float x, float y, double rateX, double rateY, const wchar_t* text, size_t length,
                                 unsigned int color, int handle, unsigned int edgeColor, int vertical)
{
    // The position stays a float and the rates are kept as doubles until the renderer takes them.
    return RenderCore(Scaled(AtFloat(x, y), rateX, rateY), text, length, color, handle, edgeColor, vertical);
}

// ---------------------------------------------------------------------------
// Plain members.

int RenderStringToHandle(int x, int y, const char* text, unsigned int color, int handle, unsigned int edgeColor,
                         int vertical)
{
    // -1 tells the conversion to read up to the terminator, so text must be terminated here,
    // unlike in the Len forms.
    return RenderNarrow(AtInt(x, y), text, -1, color, handle, edgeColor, vertical);
}

// Same path as the integer form; the difference is IntPos 0, which makes the renderers take XF and
// YF.
int RenderStringToHandleF(float x, float y, const char* text, unsigned int color, int handle, unsigned int edgeColor,
                          int vertical)
{
    return RenderNarrow(AtFloat(x, y), text, -1, color, handle, edgeColor, vertical);
}

// The length counts char units of the source text, not characters, so a multibyte character uses
// more than one of it.
int RenderStringToHandleLen(int x, int y, const char* text, size_t length, unsigned int color, int handle,
                            unsigned int edgeColor, int vertical)
{
    return RenderNarrow(AtInt(x, y), text, LengthOf(length), color, handle, edgeColor, vertical);
}

// The length is capped before conversion, so an oversized value stays positive and is not mistaken
// for the terminator mark.
int RenderStringToHandleLenF(float x, float y, const char* text, size_t length, unsigned int color, int handle,
                             unsigned int edgeColor, int vertical)
{
    return RenderNarrow(AtFloat(x, y), text, LengthOf(length), color, handle, edgeColor, vertical);
}

// FONT_DEFAULT_HANDLE is passed on as it is and resolved further down, so a default font changed
// between two calls is picked up by the second.
int RenderString(int x, int y, const char* text, unsigned int color, unsigned int edgeColor)
{
    return RenderStringToHandle(x, y, text, color, FONT_DEFAULT_HANDLE, edgeColor, 0);
}

int RenderStringF(float x, float y, const char* text, unsigned int color, unsigned int edgeColor)
{
    return RenderStringToHandleF(x, y, text, color, FONT_DEFAULT_HANDLE, edgeColor, 0);
}

// The final 1 asks for vertical layout; the horizontal sibling passes 0 and is otherwise the same.
int RenderVerticalString(int x, int y, const char* text, unsigned int color, unsigned int edgeColor)
{
    return RenderStringToHandle(x, y, text, color, FONT_DEFAULT_HANDLE, edgeColor, 1);
}

int RenderVerticalStringF(float x, float y, const char* text, unsigned int color, unsigned int edgeColor)
{
    return RenderStringToHandleF(x, y, text, color, FONT_DEFAULT_HANDLE, edgeColor, 1);
}

// Text of a named font in vertical layout; it shares conversion, masking and blending with the
// horizontal form.
int RenderVerticalStringToHandle(int x, int y, const char* text, unsigned int color, int handle, unsigned int edgeColor)
{
    return RenderStringToHandle(x, y, text, color, handle, edgeColor, 1);
}

int RenderVerticalStringToHandleF(float x, float y, const char* text, unsigned int color, int handle,
                                  unsigned int edgeColor)
{
    return RenderStringToHandleF(x, y, text, color, handle, edgeColor, 1);
}

// Char text of a given length in the default font; the limit is applied before conversion to wide
// text.
int RenderStringLen(int x, int y, const char* text, size_t length, unsigned int color, unsigned int edgeColor)
{
    return RenderStringToHandleLen(x, y, text, length, color, FONT_DEFAULT_HANDLE, edgeColor, 0);
}

int RenderStringLenF(float x, float y, const char* text, size_t length, unsigned int color, unsigned int edgeColor)
{
    return RenderStringToHandleLenF(x, y, text, length, color, FONT_DEFAULT_HANDLE, edgeColor, 0);
}

// Fixes the direction and leaves length handling to RenderStringToHandleLen.
int RenderVerticalStringToHandleLen(int x, int y, const char* text, size_t length, unsigned int color, int handle,
                                    unsigned int edgeColor)
{
    return RenderStringToHandleLen(x, y, text, length, color, handle, edgeColor, 1);
}

int RenderVerticalStringToHandleLenF(float x, float y, const char* text, size_t length, unsigned int color, int handle,
                                     unsigned int edgeColor)
{
    return RenderStringToHandleLenF(x, y, text, length, color, handle, edgeColor, 1);
}

// Takes one more step than its siblings, through the vertical handle form, and ends in the same
// call with vertical 1.
int RenderVerticalStringLen(int x, int y, const char* text, size_t length, unsigned int color, unsigned int edgeColor)
{
    return RenderVerticalStringToHandleLen(x, y, text, length, color, FONT_DEFAULT_HANDLE, edgeColor);
}

int RenderVerticalStringLenF(float x, float y, const char* text, size_t length, unsigned int color,
                             unsigned int edgeColor)
{
    return RenderVerticalStringToHandleLenF(x, y, text, length, color, FONT_DEFAULT_HANDLE, edgeColor);
}

// Wide text needs no conversion and so no character code of the font; it goes straight to the wide
// core.
int RenderStringW(int x, int y, const wchar_t* text, size_t length, unsigned int color, unsigned int edgeColor)
{
    return RenderStringToHandleW(x, y, text, length, color, FONT_DEFAULT_HANDLE, edgeColor, 0);
}

int RenderStringFW(float x, float y, const wchar_t* text, size_t length, unsigned int color, unsigned int edgeColor)
{
    return RenderStringToHandleFW(x, y, text, length, color, FONT_DEFAULT_HANDLE, edgeColor, 0);
}

// Skips conversion as well, so the length is in wchar_t units and reaches RenderCore unchanged.
int RenderVerticalStringToHandleW(int x, int y, const wchar_t* text, size_t length, unsigned int color, int handle,
                                  unsigned int edgeColor)
{
    return RenderStringToHandleW(x, y, text, length, color, handle, edgeColor, 1);
}

int RenderVerticalStringToHandleFW(float x, float y, const wchar_t* text, size_t length, unsigned int color, int handle,
                                   unsigned int edgeColor)
{
    return RenderStringToHandleFW(x, y, text, length, color, handle, edgeColor, 1);
}

// Combines the default font with vertical layout on the direct wide route.
int RenderVerticalStringW(int x, int y, const wchar_t* text, size_t length, unsigned int color, unsigned int edgeColor)
{
    return RenderStringToHandleW(x, y, text, length, color, FONT_DEFAULT_HANDLE, edgeColor, 1);
}

int RenderVerticalStringFW(float x, float y, const wchar_t* text, size_t length, unsigned int color,
                           unsigned int edgeColor)
{
    return RenderStringToHandleFW(x, y, text, length, color, FONT_DEFAULT_HANDLE, edgeColor, 1);
}

// ---------------------------------------------------------------------------
// Scaled members.

int RenderScaledStringToHandle(int x, int y, double rateX, double rateY, const char* text, unsigned int color,
                               int handle, unsigned int edgeColor, int vertical)
{
    // The request is built before the text is converted, so the placement stays the same whatever
    // route the text takes.
    return RenderNarrow(Scaled(AtInt(x, y), rateX, rateY), text, -1, color, handle, edgeColor, vertical);
}

int RenderScaledStringToHandleF(float x, float y, double rateX, double rateY, const char* text, unsigned int color,
                                int handle, unsigned int edgeColor, int vertical)
{
    return RenderNarrow(Scaled(AtFloat(x, y), rateX, rateY), text, -1, color, handle, edgeColor, vertical);
}

// Both the rates and the length cap apply here: the first in the request, the second on the source
// text.
int RenderScaledStringToHandleLen(int x, int y, double rateX, double rateY, const char* text, size_t length,
                                  unsigned int color, int handle, unsigned int edgeColor, int vertical)
{
    return RenderNarrow(Scaled(AtInt(x, y), rateX, rateY), text, LengthOf(length), color, handle, edgeColor, vertical);
}

int RenderScaledStringToHandleLenF(float x, float y, double rateX, double rateY, const char* text, size_t length,
                                   unsigned int color, int handle, unsigned int edgeColor, int vertical)
{
    return RenderNarrow(Scaled(AtFloat(x, y), rateX, rateY), text, LengthOf(length), color, handle, edgeColor,
                        vertical);
}

// Horizontal text in the default font; the rates are handed on unchanged, with no range check on
// the way.
int RenderScaledString(int x, int y, double rateX, double rateY, const char* text, unsigned int color,
                       unsigned int edgeColor)
{
    return RenderScaledStringToHandle(x, y, rateX, rateY, text, color, FONT_DEFAULT_HANDLE, edgeColor, 0);
}

int RenderScaledStringF(float x, float y, double rateX, double rateY, const char* text, unsigned int color,
                        unsigned int edgeColor)
{
    return RenderScaledStringToHandleF(x, y, rateX, rateY, text, color, FONT_DEFAULT_HANDLE, edgeColor, 0);
}

// Vertical layout with the same two rates in the same order; they are not swapped for the changed
// direction.
int RenderScaledVerticalString(int x, int y, double rateX, double rateY, const char* text, unsigned int color,
                               unsigned int edgeColor)
{
    return RenderScaledStringToHandle(x, y, rateX, rateY, text, color, FONT_DEFAULT_HANDLE, edgeColor, 1);
}

int RenderScaledVerticalStringF(float x, float y, double rateX, double rateY, const char* text, unsigned int color,
                                unsigned int edgeColor)
{
    return RenderScaledStringToHandleF(x, y, rateX, rateY, text, color, FONT_DEFAULT_HANDLE, edgeColor, 1);
}

// Vertical counterpart for a chosen font, with text read up to its terminator.
int RenderScaledVerticalStringToHandle(int x, int y, double rateX, double rateY, const char* text, unsigned int color,
                                       int handle, unsigned int edgeColor)
{
    return RenderScaledStringToHandle(x, y, rateX, rateY, text, color, handle, edgeColor, 1);
}

int RenderScaledVerticalStringToHandleF(float x, float y, double rateX, double rateY, const char* text,
                                        unsigned int color, int handle, unsigned int edgeColor)
{
    return RenderScaledStringToHandleF(x, y, rateX, rateY, text, color, handle, edgeColor, 1);
}

// The length belongs to the unscaled source text, so the rates have no bearing on how much of it
// is read.
int RenderScaledStringLen(int x, int y, double rateX, double rateY, const char* text, size_t length, unsigned int color,
                          unsigned int edgeColor)
{
    return RenderScaledStringToHandleLen(x, y, rateX, rateY, text, length, color, FONT_DEFAULT_HANDLE, edgeColor, 0);
}

int RenderScaledStringLenF(float x, float y, double rateX, double rateY, const char* text, size_t length,
                           unsigned int color, unsigned int edgeColor)
{
    return RenderScaledStringToHandleLenF(x, y, rateX, rateY, text, length, color, FONT_DEFAULT_HANDLE, edgeColor, 0);
}

int RenderScaledVerticalStringLen(int x, int y, double rateX, double rateY, const char* text, size_t length,
                                  unsigned int color, unsigned int edgeColor)
{
    return RenderScaledStringToHandleLen(x, y, rateX, rateY, text, length, color, FONT_DEFAULT_HANDLE, edgeColor, 1);
}

int RenderScaledVerticalStringLenF(float x, float y, double rateX, double rateY, const char* text, size_t length,
                                   unsigned int color, unsigned int edgeColor)
{
    return RenderScaledStringToHandleLenF(x, y, rateX, rateY, text, length, color, FONT_DEFAULT_HANDLE, edgeColor, 1);
}

// Adds the vertical flag to the scaled length form; the cap on oversized lengths comes from there.
int RenderScaledVerticalStringToHandleLen(int x, int y, double rateX, double rateY, const char* text, size_t length,
                                          unsigned int color, int handle, unsigned int edgeColor)
{
    return RenderScaledStringToHandleLen(x, y, rateX, rateY, text, length, color, handle, edgeColor, 1);
}

int RenderScaledVerticalStringToHandleLenF(float x, float y, double rateX, double rateY, const char* text,
                                           size_t length, unsigned int color, int handle, unsigned int edgeColor)
{
    return RenderScaledStringToHandleLenF(x, y, rateX, rateY, text, length, color, handle, edgeColor, 1);
}

// Wide and scaled in the default font. With no conversion in between, a length of 0 returns 0
// without touching the font.
int RenderScaledStringW(int x, int y, double rateX, double rateY, const wchar_t* text, size_t length,
                        unsigned int color, unsigned int edgeColor)
{
    return RenderScaledStringToHandleW(x, y, rateX, rateY, text, length, color, FONT_DEFAULT_HANDLE, edgeColor, 0);
}

int RenderScaledStringFW(float x, float y, double rateX, double rateY, const wchar_t* text, size_t length,
                         unsigned int color, unsigned int edgeColor)
{
    return RenderScaledStringToHandleFW(x, y, rateX, rateY, text, length, color, FONT_DEFAULT_HANDLE, edgeColor, 0);
}

// Vertical, scaled wide text; ends in the same core as the horizontal form with vertical 1.
int RenderScaledVerticalStringToHandleW(int x, int y, double rateX, double rateY, const wchar_t* text, size_t length,
                                        unsigned int color, int handle, unsigned int edgeColor)
{
    return RenderScaledStringToHandleW(x, y, rateX, rateY, text, length, color, handle, edgeColor, 1);
}

int RenderScaledVerticalStringToHandleFW(float x, float y, double rateX, double rateY, const wchar_t* text,
                                         size_t length, unsigned int color, int handle, unsigned int edgeColor)
{
    return RenderScaledStringToHandleFW(x, y, rateX, rateY, text, length, color, handle, edgeColor, 1);
}

int RenderScaledVerticalStringW(int x, int y, double rateX, double rateY, const wchar_t* text, size_t length,
                                unsigned int color, unsigned int edgeColor)
{
    return RenderScaledStringToHandleW(x, y, rateX, rateY, text, length, color, FONT_DEFAULT_HANDLE, edgeColor, 1);
}

int RenderScaledVerticalStringFW(float x, float y, double rateX, double rateY, const wchar_t* text, size_t length,
                                 unsigned int color, unsigned int edgeColor)
{
    return RenderScaledStringToHandleFW(x, y, rateX, rateY, text, length, color, FONT_DEFAULT_HANDLE, edgeColor, 1);
}

// ---------------------------------------------------------------------------
// Rotated members.

int RenderRotatedStringToHandleW(int x, int y, double rateX, double rateY, double centerX, double centerY, double angle,
                                 unsigned int color, int handle, unsigned int edgeColor, int vertical,
                                 const wchar_t* text, size_t length)
{
    // Masked or emulated rotated strings use the whole draw area as their rectangle, so they can
    // cost more than upright ones of the same length.
    return RenderCore(Rotated(AtInt(x, y), rateX, rateY, centerX, centerY, angle), text, length, color, handle,
                      edgeColor, vertical);
}

// In the rotated and four-corner members the text and its length come last, after the colour, font
// and direction, unlike in the plain and scaled ones.
int RenderRotatedStringToHandleFW(float x, float y, double rateX, double rateY, double centerX, double centerY,
                                  double angle, unsigned int color, int handle, unsigned int edgeColor, int vertical,
                                  const wchar_t* text, size_t length)
{
    return RenderCore(Rotated(AtFloat(x, y), rateX, rateY, centerX, centerY, angle), text, length, color, handle,
                      edgeColor, vertical);
}

// The centre and angle go into the request as doubles. The texture path narrows the centre to
// float, while the software path receives it as given.
int RenderRotatedStringToHandle(int x, int y, double rateX, double rateY, double centerX, double centerY, double angle,
                                unsigned int color, int handle, unsigned int edgeColor, int vertical, const char* text)
{
    return RenderNarrow(Rotated(AtInt(x, y), rateX, rateY, centerX, centerY, angle), text, -1, color, handle, edgeColor,
                        vertical);
}

int RenderRotatedStringToHandleF(float x, float y, double rateX, double rateY, double centerX, double centerY,
                                 double angle, unsigned int color, int handle, unsigned int edgeColor, int vertical,
                                 const char* text)
{
    return RenderNarrow(Rotated(AtFloat(x, y), rateX, rateY, centerX, centerY, angle), text, -1, color, handle,
                        edgeColor, vertical);
}

// Only the text is limited by length; placement is settled in the request before the conversion
// starts.
int RenderRotatedStringToHandleLen(int x, int y, double rateX, double rateY, double centerX, double centerY,
                                   double angle, unsigned int color, int handle, unsigned int edgeColor, int vertical,
                                   const char* text, size_t length)
{
    return RenderNarrow(Rotated(AtInt(x, y), rateX, rateY, centerX, centerY, angle), text, LengthOf(length), color,
                        handle, edgeColor, vertical);
}

int RenderRotatedStringToHandleLenF(float x, float y, double rateX, double rateY, double centerX, double centerY,
                                    double angle, unsigned int color, int handle, unsigned int edgeColor, int vertical,
                                    const char* text, size_t length)
{
    return RenderNarrow(Rotated(AtFloat(x, y), rateX, rateY, centerX, centerY, angle), text, LengthOf(length), color,
                        handle, edgeColor, vertical);
}

// Unlike the plain default-font members, the rotated ones take the direction as a parameter, so
// there are no separate vertical versions.
int RenderRotatedString(int x, int y, double rateX, double rateY, double centerX, double centerY, double angle,
                        unsigned int color, unsigned int edgeColor, int vertical, const char* text)
{
    return RenderRotatedStringToHandle(x, y, rateX, rateY, centerX, centerY, angle, color, FONT_DEFAULT_HANDLE,
                                       edgeColor, vertical,
                                       text);
}

int RenderRotatedStringF(float x, float y, double rateX, double rateY, double centerX, double centerY, double angle,
                         unsigned int color, unsigned int edgeColor, int vertical, const char* text)
{
    return RenderRotatedStringToHandleF(x, y, rateX, rateY, centerX, centerY, angle, color, FONT_DEFAULT_HANDLE,
                                        edgeColor, vertical,
                                        text);
}

// Default font with a limited source length; direction is still the caller's choice.
int RenderRotatedStringLen(int x, int y, double rateX, double rateY, double centerX, double centerY, double angle,
                           unsigned int color, unsigned int edgeColor, int vertical, const char* text, size_t length)
{
    return RenderRotatedStringToHandleLen(x, y, rateX, rateY, centerX, centerY, angle, color, FONT_DEFAULT_HANDLE,
                                          edgeColor, vertical,
                                          text, length);
}

int RenderRotatedStringLenF(float x, float y, double rateX, double rateY, double centerX, double centerY, double angle,
                            unsigned int color, unsigned int edgeColor, int vertical, const char* text, size_t length)
{
    return RenderRotatedStringToHandleLenF(x, y, rateX, rateY, centerX, centerY, angle, color, FONT_DEFAULT_HANDLE,
                                           edgeColor, vertical,
                                           text, length);
}

// The wide default-font form reaches the core without conversion and follows its length rules.
int RenderRotatedStringW(int x, int y, double rateX, double rateY, double centerX, double centerY, double angle,
                         unsigned int color, unsigned int edgeColor, int vertical, const wchar_t* text, size_t length)
{
    return RenderRotatedStringToHandleW(x, y, rateX, rateY, centerX, centerY, angle, color, FONT_DEFAULT_HANDLE,
                                        edgeColor, vertical,
                                        text, length);
}

int RenderRotatedStringFW(float x, float y, double rateX, double rateY, double centerX, double centerY, double angle,
                          unsigned int color, unsigned int edgeColor, int vertical, const wchar_t* text, size_t length)
{
    return RenderRotatedStringToHandleFW(x, y, rateX, rateY, centerX, centerY, angle, color, FONT_DEFAULT_HANDLE,
                                         edgeColor, vertical,
                                         text, length);
}

// ---------------------------------------------------------------------------
// Four-corner members. The corners take the upright string's top-left, top-right, bottom-right and
// bottom-left.

#define HV_QUAD_INT_ARGS int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4
// The parameter names must match those in HV_QUAD_CORNERS and in the integer list, since the
// bodies below pass the corners on by name.
#define HV_QUAD_FLOAT_ARGS float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4
// Expands to bare names, so the one list serves integer and float members; which request is built
// depends on the builder it is given to.
#define HV_QUAD_CORNERS x1, y1, x2, y2, x3, y3, x4, y4

// Corners replace position, rates and angle altogether: the request's position stays at zero and
// its Scaled and Rotated flags stay 0.
int RenderQuadStringToHandleW(HV_QUAD_INT_ARGS, unsigned int color, int handle, unsigned int edgeColor, int vertical,
                              const wchar_t* text, size_t length)
{
    return RenderCore(QuadAtInt(HV_QUAD_CORNERS), text, length, color, handle, edgeColor, vertical);
}

// Float corners reach the texture path with their fractions; the software path converts each of
// the eight values to an integer.
int RenderQuadStringToHandleFW(HV_QUAD_FLOAT_ARGS, unsigned int color, int handle, unsigned int edgeColor,
                               int vertical, const wchar_t* text, size_t length)
{
    return RenderCore(QuadAtFloat(HV_QUAD_CORNERS), text, length, color, handle, edgeColor, vertical);
}

// Converts the text with the font's character code first; the corners are carried along untouched.
int RenderQuadStringToHandle(HV_QUAD_INT_ARGS, unsigned int color, int handle, unsigned int edgeColor, int vertical,
                             const char* text)
{
    return RenderNarrow(QuadAtInt(HV_QUAD_CORNERS), text, -1, color, handle, edgeColor, vertical);
}

int RenderQuadStringToHandleF(HV_QUAD_FLOAT_ARGS, unsigned int color, int handle, unsigned int edgeColor,
                              int vertical, const char* text)
{
    return RenderNarrow(QuadAtFloat(HV_QUAD_CORNERS), text, -1, color, handle, edgeColor, vertical);
}

// The corners fix the shape on screen, while the length just decides how much text is fitted to
// it.
int RenderQuadStringToHandleLen(HV_QUAD_INT_ARGS, unsigned int color, int handle, unsigned int edgeColor,
                                int vertical, const char* text, size_t length)
{
    return RenderNarrow(QuadAtInt(HV_QUAD_CORNERS), text, LengthOf(length), color, handle, edgeColor, vertical);
}

int RenderQuadStringToHandleLenF(HV_QUAD_FLOAT_ARGS, unsigned int color, int handle, unsigned int edgeColor,
                                 int vertical, const char* text, size_t length)
{
    return RenderNarrow(QuadAtFloat(HV_QUAD_CORNERS), text, LengthOf(length), color, handle, edgeColor, vertical);
}

// The whole corner list is forwarded in order, so the top-left to bottom-left sequence must be
// kept at each level.
int RenderQuadString(HV_QUAD_INT_ARGS, unsigned int color, unsigned int edgeColor, int vertical, const char* text)
{
    return RenderQuadStringToHandle(HV_QUAD_CORNERS, color, FONT_DEFAULT_HANDLE, edgeColor, vertical, text);
}

int RenderQuadStringF(HV_QUAD_FLOAT_ARGS, unsigned int color, unsigned int edgeColor, int vertical, const char* text)
{
    return RenderQuadStringToHandleF(HV_QUAD_CORNERS, color, FONT_DEFAULT_HANDLE, edgeColor, vertical, text);
}

int RenderQuadStringLen(HV_QUAD_INT_ARGS, unsigned int color, unsigned int edgeColor, int vertical, const char* text,
                        size_t length)
{
    return RenderQuadStringToHandleLen(HV_QUAD_CORNERS, color, FONT_DEFAULT_HANDLE, edgeColor, vertical, text, length);
}

int RenderQuadStringLenF(HV_QUAD_FLOAT_ARGS, unsigned int color, unsigned int edgeColor, int vertical,
                         const char* text, size_t length)
{
    return RenderQuadStringToHandleLenF(HV_QUAD_CORNERS, color, FONT_DEFAULT_HANDLE, edgeColor, vertical, text, length);
}

// Wide text in the default font, with neither conversion nor length cap before the core.
int RenderQuadStringW(HV_QUAD_INT_ARGS, unsigned int color, unsigned int edgeColor, int vertical, const wchar_t* text,
                      size_t length)
{
    return RenderQuadStringToHandleW(HV_QUAD_CORNERS, color, FONT_DEFAULT_HANDLE, edgeColor, vertical, text, length);
}

int RenderQuadStringFW(HV_QUAD_FLOAT_ARGS, unsigned int color, unsigned int edgeColor, int vertical,
                       const wchar_t* text, size_t length)
{
    return RenderQuadStringToHandleFW(HV_QUAD_CORNERS, color, FONT_DEFAULT_HANDLE, edgeColor, vertical, text, length);
}

#undef HV_QUAD_INT_ARGS
#undef HV_QUAD_FLOAT_ARGS
#undef HV_QUAD_CORNERS

// ---------------------------------------------------------------------------
// Numbers.

namespace {

// False for a radix outside 2 to 36, which writes no text at all: drawing the untouched buffer would read
// whatever the stack held.
bool IntegerText(int value, int radix, wchar_t* number)
{
    // This bound is in bytes: 256 units times the size of wchar_t. A null return is the sign that
    // no digits were written.
    return String_FromIntBoundedW(value, number, NUMBER_UNITS * sizeof(wchar_t), radix) != nullptr;
}

} // namespace

int RenderIntegerToHandle(int x, int y, int value, int radix, unsigned int color, int handle, unsigned int edgeColor)
{
    wchar_t number[NUMBER_UNITS];
    // An invalid radix ends here with -1, before the font is looked up and before anything is
    // drawn.
    if (!IntegerText(value, radix, number)) return -1;
    // The number is already wide text, so it enters at the wide core and needs no character code.
    return RenderStringToHandleW(x, y, number, String_LengthW(number), color, handle, edgeColor, 0);
}

int RenderInteger(int x, int y, int value, int radix, unsigned int color, unsigned int edgeColor)
{
    return RenderIntegerToHandle(x, y, value, radix, color, FONT_DEFAULT_HANDLE, edgeColor);
}

namespace {

void RealText(double value, int digits, wchar_t* number)
{
    wchar_t format[NUMBER_UNITS];
    // Works in two steps: the doubled percent sign yields a literal one, so digits 3 makes the
    // format "%.3f", and formatting 1.5 with it gives "1.500".
    String_FormatBoundedW(format, NUMBER_UNITS, L"%%.%df", digits);
    // The bound matters for large values: 1e300 has 301 digits before the point, more than the 256
    // units of the buffer.
    String_FormatBoundedW(number, NUMBER_UNITS, format, value);
}

// Joins label and number with an equals sign and draws them as one string, so label "hp" and
// number "10" appear as "hp=10".
int RenderLabeled(int x, int y, const wchar_t* label, const wchar_t* number, unsigned int color, int handle,
                  unsigned int edgeColor)
{
    // Checked before the copy so that a long label is refused with -1 instead of crowding out the
    // number. A null label is an error here, whereas null text in the string members returns 0.
    if (label == nullptr || String_LengthW(label) > LABEL_MAX_UNITS) return -1;
    wchar_t text[LABELED_UNITS];
    String_CopyBoundedW(text, sizeof(text), label);
    String_AppendBoundedW(text, sizeof(text), L"=");
    String_AppendBoundedW(text, sizeof(text), number);
    return RenderStringToHandleW(x, y, text, String_LengthW(text), color, handle, edgeColor, 0);
}

// Converts a char label in the font's code, then runs the wide member; -1 when the handle or buffer fails.
template <typename F>
int WithWideLabel(const char* label, int handle, F wide)
{
    // The default handle is resolved once, before its character code is asked for, and the result
    // is handed on, so the label is drawn with the font whose code converted it.
    if (handle == FONT_DEFAULT_HANDLE) handle = Font_ResolveDefaultHandle();
    int code = GetFontHandleCharCode(handle);
    // A negative code means the handle gave no usable font, so the call ends before any
    // conversion.
    if (code < 0 || label == nullptr) return -1;
    wchar_t stack[STACK_UNITS];
    wchar_t* heap = nullptr;
    if (Font_ConvertToWide(label, -1, code, stack, STACK_UNITS, &heap) < 0) return -1;
    // The wide pointer is valid during this call alone; the heap block is released right after it,
    // so the callback must not keep it.
    int result = wide(heap != nullptr ? heap : stack, handle);
    Memory_Free(heap);
    return result;
}

} // namespace

// Formatting has no failure path here, so unlike the integer form the result comes from the
// drawing alone.
int RenderRealToHandle(int x, int y, double value, int digits, unsigned int color, int handle, unsigned int edgeColor)
{
    wchar_t number[NUMBER_UNITS];
    RealText(value, digits, number);
    return RenderStringToHandleW(x, y, number, String_LengthW(number), color, handle, edgeColor, 0);
}

int RenderReal(int x, int y, double value, int digits, unsigned int color, unsigned int edgeColor)
{
    return RenderRealToHandle(x, y, value, digits, color, FONT_DEFAULT_HANDLE, edgeColor);
}

// The number is formatted first, so an invalid radix gives -1 even when the label is unusable too.
int RenderLabeledIntegerToHandleW(int x, int y, const wchar_t* label, int value, int radix, unsigned int color,
                                  int handle, unsigned int edgeColor)
{
    wchar_t number[NUMBER_UNITS];
    if (!IntegerText(value, radix, number)) return -1;
    return RenderLabeled(x, y, label, number, color, handle, edgeColor);
}

int RenderLabeledIntegerW(int x, int y, const wchar_t* label, int value, int radix, unsigned int color,
                          unsigned int edgeColor)
{
    return RenderLabeledIntegerToHandleW(x, y, label, value, radix, color, FONT_DEFAULT_HANDLE, edgeColor);
}

int RenderLabeledIntegerToHandle(int x, int y, const char* label, int value, int radix, unsigned int color, int handle,
                                 unsigned int edgeColor)
{
    // The lambda uses the resolved handle, not the one captured from outside, which may still be
    // FONT_DEFAULT_HANDLE.
    return WithWideLabel(label, handle, [&](const wchar_t* wide, int resolved) {
        return RenderLabeledIntegerToHandleW(x, y, wide, value, radix, color, resolved, edgeColor);
    });
}

int RenderLabeledInteger(int x, int y, const char* label, int value, int radix, unsigned int color,
                         unsigned int edgeColor)
{
    return RenderLabeledIntegerToHandle(x, y, label, value, radix, color, FONT_DEFAULT_HANDLE, edgeColor);
}

// The label must already be wide; its length is checked in RenderLabeled, after the number has
// been formatted.
int RenderLabeledRealToHandleW(int x, int y, const wchar_t* label, double value, int digits, unsigned int color,
                               int handle, unsigned int edgeColor)
{
    wchar_t number[NUMBER_UNITS];
    RealText(value, digits, number);
    return RenderLabeled(x, y, label, number, color, handle, edgeColor);
}

int RenderLabeledRealW(int x, int y, const wchar_t* label, double value, int digits, unsigned int color,
                       unsigned int edgeColor)
{
    return RenderLabeledRealToHandleW(x, y, label, value, digits, color, FONT_DEFAULT_HANDLE, edgeColor);
}

int RenderLabeledRealToHandle(int x, int y, const char* label, double value, int digits, unsigned int color, int handle,
                              unsigned int edgeColor)
{
    // Converts just the label; the number is formatted as wide text in the member called here, so
    // it never depends on the font's character code.
    return WithWideLabel(label, handle, [&](const wchar_t* wide, int resolved) {
        return RenderLabeledRealToHandleW(x, y, wide, value, digits, color, resolved, edgeColor);
    });
}

int RenderLabeledReal(int x, int y, const char* label, double value, int digits, unsigned int color,
                      unsigned int edgeColor)
{
    // Passes the default marker on; WithWideLabel turns it into a real handle before the label is
    // converted.
    return RenderLabeledRealToHandle(x, y, label, value, digits, color, FONT_DEFAULT_HANDLE, edgeColor);
}

} // namespace Harvo
