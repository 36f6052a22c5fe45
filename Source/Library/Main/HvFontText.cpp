// Text engine: decodes a string into a glyph run (caching the missing glyphs
// in one batch), lays its characters out line by line in either writing
// direction with spacing, kerning, substitute fonts and scaling, reports the
// extent and per-character placements, and in draw mode hands each glyph to
// the graph drawer (texture caches, substitute images) or copies it from a
// memory cache into a MEMIMG. Keeps only its static work arrays.
// Calls: HvFontCache, HvFontGlyph, HvFontQuery, HvGraphics, HvGraphicsState,
// HvMemImg, Windows/HvGraphicsWin.
#include "HvFont.h"

#include "HvChar.h"
#include "HvGraphics.h"
#include "HvGraphicsGraph.h"
#include "HvGraphicsPlatform.h"
#include "HvMath.h"
#include "HvMemImg.h"
#include "HvMemory.h"
#include "HvString.h"
#include "Public/HarvoMath.h"

#include <cstring>

namespace Harvo {

namespace {

// Used both as the mask of the three colour channels and as the bright value that leaves colours
// unchanged, so MakeColors can skip its multiplication.
const uint32_t WHITE = 0x00FFFFFF;

// Work arrays of strings up to FONT_RUN_STATIC_UNITS units.
uint32_t RunCodes[FONT_RUN_STATIC_UNITS];
uint32_t RunSelectors[FONT_RUN_STATIC_UNITS];
// The batch arrays hold the glyphs still to be cached, apart from the run itself, because a
// repeated character appears once in the batch but each time in the run.
uint32_t BatchCodes[FONT_RUN_STATIC_UNITS];
uint32_t BatchSelectors[FONT_RUN_STATIC_UNITS];
// RenderTextBody keeps its run here while it lays the string out. The decoder's own scratch arrays
// are separate, so a decode without output arrays does not overwrite a run held here. Being
// static, these arrays hold one run at a time.
uint32_t EngineCodes[FONT_RUN_STATIC_UNITS];
uint32_t EngineSelectors[FONT_RUN_STATIC_UNITS];

bool IsSelector(uint32_t code)
{
    return code >= FONT_SELECTOR_FIRST && code <= FONT_SELECTOR_LAST;
}

// Code point and selector must both match, so an image registered for the bare character does not
// serve the same character with a variation selector. The decoder uses this to keep such
// characters out of the caching batch.
bool HasSubstituteImage(const FONT_HANDLE_RECORD* font, uint32_t code, uint32_t selector)
{
    for (int i = 0; i < font->SubstituteImageCount; i++) {
        if (font->SubstituteImages[i].CodePoint == code && font->SubstituteImages[i].VariationSelector == selector) {
            return true;
        }
    }
    return false;
}

// Linear search for the characters that GlyphIndex cannot hold: code points above 0xFFFF and those
// with a variation selector. It looks through the pending batch as well as the cached extras, so a
// repeat within one string is queued once.
bool InBatchOrExtra(const FONT_HANDLE_RECORD* font, const uint32_t* codes, const uint32_t* selectors, int count,
                    uint32_t code, uint32_t selector)
{
    for (int i = 0; i < count; i++) {
        if (codes[i] == code && selectors[i] == selector) return true;
    }
    for (int i = 0; i < font->ExtraGlyphCount; i++) {
        if (font->ExtraGlyphs[i]->CodePoint == code && font->ExtraGlyphs[i]->VariationSelector == selector) {
            return true;
        }
    }
    return false;
}

int LineHeightOf(const FONT_HANDLE_RECORD* font)
{
    return font->Settings.Height - font->Settings.LeadingAdjust;
}

// The distance between line starts. A spacing set on the font wins, even if it is 0; otherwise
// lines follow each other at the line height.
int LineSpacingOf(const FONT_HANDLE_RECORD* font)
{
    return font->LineSpacingSet ? font->LineSpacing : LineHeightOf(font);
}

// The kerning amount after code when next follows, in unscaled pixels.
int KerningAfter(const FONT_HANDLE_RECORD* user, const FONT_GLYPH_ENTRY* glyph, uint32_t code, uint32_t next)
{
    if (user->Settings.KerningPairCount == 0) return 0;
    // A cached glyph carries its own pairs and its answer is final: when no pair matches, the
    // result is 0 and the font's list is not searched.
    if (glyph != nullptr) {
        for (uint32_t i = 0; i < glyph->KerningCount; i++) {
            if (glyph->Kerning[i].Second == next) return glyph->Kerning[i].Amount;
        }
        return 0;
    }
    const FONT_KERNING_PAIR* pairs = user->KerningPairs;
    // The font's list must keep pairs with the same First next to each other, since the second
    // loop stops at the first entry with another First.
    uint32_t count = user->Settings.KerningPairCount, i = 0;
    while (i < count && pairs[i].First != code) i++;
    for (; i < count && pairs[i].First == code; i++) {
        if (pairs[i].Second == next) return pairs[i].Amount;
    }
    return 0;
}

// The three forms of the body and edge colours (Part of the engine's set-up).
struct TEXT_COLORS {
    uint32_t Color, Edge;            // packed values for the software path
    uint32_t BodyBright, EdgeBright; // 0xFFRRGGBB for the graph path
};

// Gives each channel as 0 to 255 whatever the pixel format. Without a format the value is read as
// 0xRRGGBB.
void SplitColor(uint32_t value, const COLOR_FORMAT_DESC* format, int* r, int* g, int* b)
{
    if (format == nullptr) {
        *r = static_cast<int>((value >> 16) & 0xFF);
        *g = static_cast<int>((value >> 8) & 0xFF);
        *b = static_cast<int>(value & 0xFF);
        return;
    }
    // Scales a channel so that its largest value becomes 255. In a 5-bit channel 16 gives 16 * 255
    // / 31 = 131 and 31 gives 255.
    auto channel = [value](uint32_t mask, int shift, int width) {
        return static_cast<int>(((value & mask) >> shift) * 255 / ((1u << width) - 1));
    };
    *r = channel(format->RedMask, format->RedShift, format->RedWidth);
    *g = channel(format->GreenMask, format->GreenShift, format->GreenWidth);
    *b = channel(format->BlueMask, format->BlueShift, format->BlueWidth);
}

// The reverse of SplitColor: narrower channels drop their low bits, so 131 in a 5-bit channel
// becomes 131 >> 3 = 16 again. Bits outside the channels come out set, and MakeColors clears them
// afterwards.
uint32_t PackColor(int r, int g, int b, const COLOR_FORMAT_DESC* format)
{
    if (format == nullptr) return 0xFF000000u | static_cast<uint32_t>(r << 16 | g << 8 | b);
    uint32_t other =
        ~(format->RedMask | format->GreenMask | format->BlueMask) & (format->PixelByte == 2 ? 0xFFFFu : 0xFFFFFFFFu);
    return other | static_cast<uint32_t>(r >> (8 - format->RedWidth)) << format->RedShift |
        static_cast<uint32_t>(g >> (8 - format->GreenWidth)) << format->GreenShift |
        static_cast<uint32_t>(b >> (8 - format->BlueWidth)) << format->BlueShift;
}

TEXT_COLORS MakeColors(uint32_t color, uint32_t edgeColor)
{
    // A null format stands for the graph path, where colours are 0xRRGGBB. The software path takes
    // the format that matches the screen depth, so its packed values can be stored as pixels.
    const COLOR_FORMAT_DESC* format =
        Graphics_HardwarePathUsable() ? nullptr : MemImg_GetColorFormat(GetScreenBitDepth() == 16 ? 0 : 1, 0, 0);
    int c[3], e[3];
    SplitColor(color, format, &c[0], &c[1], &c[2]);
    SplitColor(edgeColor, format, &e[0], &e[1], &e[2]);
    uint32_t bright = GraphicsDrawState.Bright;
    // Under a white bright colour the packed values stay exactly as the caller gave them, without
    // a trip through split and pack.
    if ((bright & WHITE) != WHITE) {
        const int b[3] = {static_cast<int>((bright >> 16) & 0xFF), static_cast<int>((bright >> 8) & 0xFF),
                          static_cast<int>(bright & 0xFF)};
        for (int i = 0; i < 3; i++) {
            // Both factors run from 0 to 255, so a channel of 200 under a bright of 128 gives 128
            // * 200 / 255 = 100.
            c[i] = b[i] * c[i] / 255;
            e[i] = b[i] * e[i] / 255;
        }
        color = PackColor(c[0], c[1], c[2], format);
        edgeColor = PackColor(e[0], e[1], e[2], format);
    }
    // The blitter ORs coverage into the bits above the colour channels. Any bit left there by the
    // caller or by PackColor would mix with that coverage, so everything outside the channels is
    // cleared below.
    uint32_t outside = format == nullptr ? 0xFF000000u : ~(format->RedMask | format->GreenMask | format->BlueMask);
    TEXT_COLORS colors;
    colors.Color = color & ~outside;
    colors.Edge = edgeColor & ~outside;
    // These already contain the draw state's bright colour. RenderTextBody therefore replaces the
    // bright colour with BodyBright instead of multiplying the two.
    colors.BodyBright = 0xFF000000u | static_cast<uint32_t>(c[0] << 16 | c[1] << 8 | c[2]);
    colors.EdgeBright = 0xFF000000u | static_cast<uint32_t>(e[0] << 16 | e[1] << 8 | e[2]);
    return colors;
}

// State of one string while it is laid out. Pen runs along the writing direction and Line across
// it, both in scaled pixels from the string's origin; for vertical text Pen runs down the image
// and Line runs to the left.
struct ENGINE_STATE {
    int Mode;
    int X, Y;
    float XF, YF;
    // Selects the whole-pixel origin X, Y when set, else the fractional XF, YF. Both are carried
    // along so that BaseOf need not know which one is used.
    int IntPos;
    int Scale;
    double RateX, RateY;
    int Rotate;
    float CenterX, CenterY;
    float Sin, Cos;
    MEMIMG* Destination;
    const RECT* Clip;
    int Transparent;
    FONT_HANDLE_RECORD* Font;
    int Vertical;
    int Parts;
    TEXT_COLORS Colors;
    // LargestPen is the furthest Pen of any line, since Pen itself returns to 0 at a line feed.
    double Pen, Line, LargestPen;
    double LineFeed;
    int LineFeeds;
    int Count;
};

// The string's origin corrected for the font that supplies the current glyph, in whole and in
// fractional pixels. It does not contain Pen or Line.
struct GLYPH_BASE {
    int X, Y;
    float XF, YF;
};

GLYPH_BASE BaseOf(const ENGINE_STATE& s, const FONT_HANDLE_RECORD* user, int ox, int oy)
{
    GLYPH_BASE base = {s.X, s.Y, s.XF, s.YF};
    double rx = s.RateX, ry = s.RateY;
    // The offsets ox and oy apply when a substitute font supplies the glyph. Vertical text swaps
    // them, so the offset along the line moves the glyph down instead of right.
    if (user != s.Font) {
        double ax = s.Vertical ? oy * ry : ox * rx, ay = s.Vertical ? ox * rx : oy * ry;
        base.X += Math_DoubleToInt(ax);
        base.Y += Math_DoubleToInt(ay);
        base.XF += static_cast<float>(ax);
        base.YF += static_cast<float>(ay);
    }
    // The halving is done on integers before scaling: an adjustment of 5 shifts by 2 pixels at
    // rate 1.0, and at rate 1.5 by 3.
    double shift = (user->Settings.LeadingAdjust / 2) * ry;
    if (s.Vertical) {
        base.X -= Math_DoubleToInt(shift);
        base.XF -= static_cast<float>(shift);
    } else {
        base.Y -= Math_DoubleToInt(shift);
        base.YF -= static_cast<float>(shift);
    }
    return base;
}

// Fills the record of one character from the state before Advance, so Pen is still at the
// character's start.
void WritePlacement(const ENGINE_STATE& s, DRAW_CHAR_INFO* info, uint32_t code, uint32_t selector,
                    const FONT_HANDLE_RECORD* user, const FONT_GLYPH_ENTRY* glyph, const GLYPH_BASE& base)
{
    memset(info->Text, 0, sizeof(info->Text));
    int wide = CharCode_GetWCharCode(), narrow = CharCode_GetCharCode();
    // The text is given in the narrow character code, not as UTF-16. A failed conversion counts as
    // 0 bytes, and the zeroed buffer then leaves an empty text.
    int bytes = CharCode_EncodeChar(CharCode_ConvertChar(code, wide, narrow), narrow, info->Text, sizeof(info->Text));
    if (bytes < 0) bytes = 0;
    // The selector follows its base character in the same record, limited to the room left in
    // Text.
    if (selector != 0) {
        int more = CharCode_EncodeChar(CharCode_ConvertChar(selector, wide, narrow), narrow, info->Text + bytes,
                                       sizeof(info->Text) - static_cast<size_t>(bytes));
        if (more > 0) bytes += more;
    }
    info->TextBytes = static_cast<uint16_t>(bytes);
    double advanceRate = s.Vertical ? s.RateY : s.RateX;
    double x = (s.IntPos ? base.X : base.XF) + s.Pen, y = (s.IntPos ? base.Y : base.YF) + s.Line;
    double w = 0, h = s.LineFeed;
    // A line feed is tested before the glyph because draw mode looks one up for it as well. Its
    // record is 0 wide and one line feed high.
    if (code == 10) {
        w = 0;
    } else if (glyph != nullptr) {
        x += glyph->DrawOffsetX * advanceRate;
        y += glyph->DrawOffsetY * advanceRate;
        w = glyph->Width * advanceRate;
        h = glyph->Height * advanceRate;
    } else {
        w = user->CharSpacing * advanceRate;
    }
    // Up to here x and w run along the line, y and h across it. Vertical text exchanges both pairs
    // when they are stored.
    if (s.Vertical) {
        info->DrawX = static_cast<float>(y);
        info->DrawY = static_cast<float>(x);
        info->SizeX = static_cast<float>(h);
        info->SizeY = static_cast<float>(w);
    } else {
        info->DrawX = static_cast<float>(x);
        info->DrawY = static_cast<float>(y);
        info->SizeX = static_cast<float>(w);
        info->SizeY = static_cast<float>(h);
    }
}

// Moves the state past one character, and must come after the character has been drawn and
// recorded.
void Advance(ENGINE_STATE& s, uint32_t code, const FONT_HANDLE_RECORD* user, const FONT_GLYPH_ENTRY* glyph,
             const uint32_t* next)
{
    double advanceRate = s.Vertical ? s.RateY : s.RateX;
    if (code == 10) {
        s.Pen = 0;
        s.Line += s.LineFeed;
        s.LineFeeds++;
    } else {
        int advance = glyph != nullptr ? glyph->Advance : 0;
        // The spacing is that of the font that supplied the glyph and scales with the text: an
        // advance of 12 with spacing 2 at rate 1.5 moves Pen by 21. Without a glyph the spacing
        // alone remains.
        s.Pen += (advance + user->CharSpacing) * advanceRate;
    }
    // A line feed has no glyph: a pair (10, next) of the font's list starts the new line.
    if (next != nullptr) s.Pen += KerningAfter(user, glyph, code, *next) * advanceRate;
    // Taken after kerning, so the reported width includes the spacing and kerning that follow a
    // line's last character.
    if (s.Pen > s.LargestPen) s.LargestPen = s.Pen;
}

// ---- Software glyph blitting (memory caches into a MEMIMG).

struct BLIT_WINDOW {
    int SrcLeft, SrcTop, SrcRight, SrcBottom;
    RECT Dest;
};

// Merges body coverage b and edge coverage, each 0 to 15, into one colour with an 8-bit alpha.
// PixelValue calls it with b from 1 to 14, which keeps alpha between 16 and 239 and the division
// below valid.
uint32_t BlendEdgeAA(uint32_t c, uint32_t e, int b, int edge, int bits16)
{
    int alpha = b * 16 + (15 - b) * edge;
    // The body's part of the colour, with 256 as the whole. For b = 8 and edge = 15, alpha is 128
    // + 105 = 233 and share is 32768 / 233 = 140; with edge = 0 it is 256, pure body colour.
    int share = b * 4096 / alpha;
    const int shifts16[3] = {11, 5, 0}, widths16[3] = {5, 6, 5};
    const int shifts32[3] = {16, 8, 0}, widths32[3] = {8, 8, 8};
    uint32_t out = 0;
    for (int i = 0; i < 3; i++) {
        int shift = bits16 ? shifts16[i] : shifts32[i], width = bits16 ? widths16[i] : widths32[i];
        int mask = (1 << width) - 1;
        int bc = static_cast<int>((c >> shift) & static_cast<uint32_t>(mask));
        int ec = static_cast<int>((e >> shift) & static_cast<uint32_t>(mask));
        // With share at most 256 the result stays between the edge and body channels. A body of
        // 255 over an edge of 0 at share 140 gives 139.
        int v = ec + (((bc - ec) * share) >> 8);
        out |= static_cast<uint32_t>(v & mask) << shift;
    }
    // The alpha sits directly above the colour: bits 16 to 23 over a 16-bit colour, bits 24 to 31
    // over a 32-bit one.
    return bits16 ? (out | static_cast<uint32_t>(alpha) << 16) : (out | static_cast<uint32_t>(alpha) << 24);
}

// The value a cache pixel stores, or false when it is empty.
bool PixelValue(int type, int depth, const FONT_HANDLE_RECORD* font, int sx, int sy, uint32_t c, uint32_t e,
                uint32_t* out)
{
    const uint8_t* row = font->CacheMemory + static_cast<ptrdiff_t>(sy) * font->CacheMemoryPitch;
    if (type == HV_FONTTYPE_NORMAL) {
        // Plain caches store one bit per pixel, leftmost in the highest bit: sx = 10 reads bit 5
        // of byte 1.
        if (!((row[sx >> 3] >> (7 - (sx & 7))) & 1)) return false;
        *out = c;
        return true;
    }
    uint8_t v = row[sx];
    // Edged caches store a byte per pixel: 0 is empty, 1 is body, and other values are edge.
    if (type == HV_FONTTYPE_EDGE) {
        if (v == 0) return false;
        *out = v == 1 ? c : e;
        return true;
    }
    bool bits16 = depth == 16;
    // Without an edge the byte is a coverage whose full value is 15. It goes into the upper four
    // bits of the alpha byte, so 15 becomes an alpha of 0xF0.
    if (!Font_IsEdgeType(type)) {
        if (v == 0) return false;
        *out = bits16 ? ((c & 0xFFFF) | static_cast<uint32_t>(v) << 20) : (c | static_cast<uint32_t>(v & 15) << 28);
        return true;
    }
    // The low four bits are body coverage, the high four edge coverage. A byte of 0x95 has b = 5
    // and edge = 9, and blends to an alpha of 80 + 90 = 170.
    int b = v & 15, edge = v >> 4;
    if (b == 15) {
        *out = bits16 ? ((c & 0xFFFF) | 0xFF0000u) : (c | 0xFF000000u);
    } else if (b > 0) {
        *out = BlendEdgeAA(c, e, b, edge, bits16);
    } else if (edge > 0) {
        *out = bits16 ? ((e & 0xFFFF) | static_cast<uint32_t>(edge) << 20) : (e | static_cast<uint32_t>(edge) << 28);
    } else {
        return false;
    }
    return true;
}

// Size comes from DestPixelSize, which leaves 4 as the remaining case. The value replaces the
// pixel without blending.
void StorePixel(uint8_t* p, int size, uint32_t value)
{
    if (size == 1)
        *p = static_cast<uint8_t>(value);
    else if (size == 2)
        *reinterpret_cast<uint16_t*>(p) = static_cast<uint16_t>(value);
    else
        *reinterpret_cast<uint32_t*>(p) = value;
}

// The font types the blitter knows: plain, edged, and the anti-aliased ones with and without an edge.
bool BlittedType(int type)
{
    // Dropping the edge bit lets one comparison cover an anti-aliased type with and without its
    // edge.
    int anti = type & ~FONT_TYPE_EDGE_BIT;
    return type == HV_FONTTYPE_NORMAL || type == HV_FONTTYPE_EDGE || anti == HV_FONTTYPE_ANTIALIASING ||
           anti == HV_FONTTYPE_ANTIALIASING_4X4 || anti == HV_FONTTYPE_ANTIALIASING_8X8 ||
           anti == HV_FONTTYPE_ANTIALIASING_16X16;
}

// Bytes of a destination pixel; 0 draws nothing (other screen depths, other types, anti-aliasing at 8 bits).
int DestPixelSize(int depth, int type)
{
    if (!BlittedType(type)) return 0;
    bool aa = type != HV_FONTTYPE_NORMAL && type != HV_FONTTYPE_EDGE;
    if (depth == 8) return aa ? 0 : 1;
    // Anti-aliased pixels need 4 bytes even at 16 bits, because PixelValue puts the coverage above
    // the 16-bit colour.
    if (depth == 16) return aa ? 4 : 2;
    if (depth == 32) return 4;
    return 0;
}

// Copies a glyph whose top left corner in the cache is sl, st. When the pixel size is 0 or there
// is no destination it draws nothing, and the layout continues as usual.
void BlitGlyph(const ENGINE_STATE& s, const FONT_HANDLE_RECORD* user, const FONT_GLYPH_ENTRY* glyph,
               const GLYPH_BASE& base, int sl, int st)
{
    int depth = GetScreenBitDepth();
    int size = DestPixelSize(depth, user->FontType);
    if (size == 0 || s.Destination == nullptr || s.Destination->Base == nullptr) return;
    int w = glyph->Width, h = glyph->Height;
    RECT dest;
    if (s.Vertical) {
        dest.right = base.X + user->Settings.Height - Math_DoubleToInt(s.Line) - glyph->DrawOffsetY;
        dest.left = dest.right - h;
        dest.top = base.Y + Math_DoubleToInt(s.Pen) + glyph->DrawOffsetX;
        dest.bottom = dest.top + w;
    } else {
        dest.left = base.X + Math_DoubleToInt(s.Pen) + glyph->DrawOffsetX;
        dest.top = base.Y + Math_DoubleToInt(s.Line) + glyph->DrawOffsetY;
        dest.right = dest.left + w;
        dest.bottom = dest.top + h;
    }
    // Only the copy is clipped. The loop below still measures from dest, so a glyph cut at the
    // left or top continues with the right cache pixels.
    RECT clipped = dest;
    RECT bounds = {0, 0, s.Destination->Width, s.Destination->Height};
    if (s.Clip != nullptr) Rect_Clip(&clipped, s.Clip);
    Rect_Clip(&clipped, &bounds);
    if (clipped.right <= clipped.left || clipped.bottom <= clipped.top) return;
    // Pitch belongs to the shared base while Pixels belongs to the image itself, so a view of part
    // of a larger image is written with the base's row length.
    int pitch = s.Destination->Base->Pitch;
    uint8_t* pixels = s.Destination->Pixels;
    uint32_t c = depth == 8 ? s.Colors.Color & 0xFF : depth == 16 ? s.Colors.Color & 0xFFFF : s.Colors.Color;
    uint32_t e = depth == 8 ? s.Colors.Edge & 0xFF : depth == 16 ? s.Colors.Edge & 0xFFFF : s.Colors.Edge;
    for (int dy = clipped.top; dy < clipped.bottom; dy++) {
        for (int dx = clipped.left; dx < clipped.right; dx++) {
            // Maps the destination pixel back to the glyph. In vertical text gx grows downwards
            // and gy from right to left, so the rightmost column, dx = dest.right - 1, reads glyph
            // row 0.
            int gx = s.Vertical ? dy - dest.top : dx - dest.left;
            int gy = s.Vertical ? dest.right - 1 - dx : dy - dest.top;
            uint32_t value = 0;
            uint8_t* p = pixels + static_cast<ptrdiff_t>(dy) * pitch + dx * size;
            if (PixelValue(user->FontType, depth, user, sl + gx, st + gy, c, e, &value))
                StorePixel(p, size, value);
            else if (!s.Transparent)
                StorePixel(p, size, 0);
        }
    }
}

void DrawOne(ENGINE_STATE& s, uint32_t code, const FONT_HANDLE_RECORD* user, const FONT_GLYPH_ENTRY* glyph,
             const GLYPH_BASE& base)
{
    // Line feeds, both kinds of space and empty glyphs draw nothing; Advance still moves past
    // them. The glyph must not be null here, which the caller checks.
    if (code == 10 || code == 32 || code == 0x3000 || (glyph->Width == 0 && glyph->Height == 0)) return;
    int cell = user->Settings.CellSize;
    int margin = user->UseTextureCache ? 1 : 0;
    // Texture caches keep a one-pixel margin in each cell. With cells of 32, column 2 starts at 65
    // in a texture cache and at 64 in a memory cache.
    int sl = glyph->SlotColumn * cell + margin, st = glyph->SlotRow * cell + margin;
    // A substitute image is drawn as a graph even if the font itself has a memory cache, since its
    // pixels are not in CacheMemory.
    if (user->UseTextureCache || glyph->Substitute) {
        FONT_GLYPH_DRAW draw = {};
        draw.Pen = s.Pen;
        draw.Line = s.Line;
        draw.X = base.X;
        draw.Y = base.Y;
        draw.XF = base.XF;
        draw.YF = base.YF;
        draw.IntPos = s.IntPos;
        draw.Scale = s.Scale;
        draw.RateX = s.RateX;
        draw.RateY = s.RateY;
        draw.Rotate = s.Rotate;
        draw.CenterX = s.CenterX;
        draw.CenterY = s.CenterY;
        draw.Sin = s.Sin;
        draw.Cos = s.Cos;
        draw.Vertical = s.Vertical;
        draw.Parts = s.Parts;
        draw.BodyBright = s.Colors.BodyBright;
        draw.EdgeBright = s.Colors.EdgeBright;
        draw.SourceLeft = sl;
        draw.SourceTop = st;
        Font_DrawGlyphGraph(user, glyph, &draw);
        return;
    }
    BlitGlyph(s, user, glyph, base, sl, st);
}

int FinishText(ENGINE_STATE& s, const FONT_HANDLE_RECORD* last, int* outSize, int* outLines, int* outCount)
{
    double crossRate = s.Vertical ? s.RateX : s.RateY;
    // Line feeds have added the distance between lines, and the last line adds its plain height
    // instead. Three lines at spacing 20 and height 16 make 40 + 16 = 56.
    s.Line += LineHeightOf(last) * crossRate;
    if (outSize != nullptr) {
        outSize[0] = Math_DoubleToInt(s.Vertical ? s.Line : s.LargestPen);
        outSize[1] = Math_DoubleToInt(s.Vertical ? s.LargestPen : s.Line);
    }
    if (outLines != nullptr) *outLines = s.LineFeeds + 1;
    if (outCount != nullptr) *outCount = s.Count;
    // The return value is the extent along the writing direction, so for vertical text it is the
    // height.
    return Math_DoubleToInt(s.LargestPen);
}

} // namespace

// Writes one code and one selector per character, 0 for no selector, and caches the glyphs the
// font lacks. Output arrays may be null; given ones need room for length entries. A negative
// length measures the text. Returns -1 when the work memory cannot be allocated, before the font
// is touched.
int Font_DecodeGlyphRun(FONT_HANDLE_RECORD* font, const wchar_t* text, int length, uint32_t* codes, uint32_t* selectors,
                        int* count)
{
    if (length < 0) length = static_cast<int>(String_LengthW(text));
    uint32_t* heap = nullptr;
    uint32_t *runCodes = RunCodes, *runSelectors = RunSelectors, *batchCodes = BatchCodes,
             *batchSelectors = BatchSelectors;
    if (length > FONT_RUN_STATIC_UNITS) {
        heap = static_cast<uint32_t*>(Memory_Alloc(sizeof(uint32_t) * 6 * static_cast<size_t>(length), HV_HERE));
        if (heap == nullptr) return -1;
        runCodes = heap;
        runSelectors = heap + length;
        batchCodes = heap + 2 * length;
        batchSelectors = heap + 3 * length;
    }
    if (codes == nullptr) codes = runCodes;
    if (selectors == nullptr) selectors = runSelectors;
    int wide = CharCode_GetWCharCode();
    int position = 0, characters = 0, batch = 0;
    while (position < length) {
        int bytes = 0;
        uint32_t code = Font_DecodeUtf16Char(text + position, wide, &bytes);
        int units = bytes / 2;
        // A character whose units would pass length is dropped, so a surrogate pair cut in half
        // ends the run.
        if (position + units > length) break;
        position += units;
        uint32_t selector = 0;
        bool cut = false;
        if (position < length) {
            int nextBytes = 0;
            uint32_t next = Font_DecodeUtf16Char(text + position, wide, &nextBytes);
            // A variation selector joins the character before it and takes no entry of its own. If
            // it crosses the end of the range it is still kept, but decoding stops after this
            // character.
            if (IsSelector(next)) {
                selector = next;
                if (position + nextBytes / 2 > length)
                    cut = true;
                else
                    position += nextBytes / 2;
            }
        }
        codes[characters] = code;
        selectors[characters] = selector;
        characters++;
        if (cut) break;
        // The batch never grows beyond the number of characters the cache holds. Characters past
        // that limit stay in the run and are left to the lookup during layout.
        if (HasSubstituteImage(font, code, selector) || batch >= font->CacheCharCount) continue;
        if (code > 0xFFFF || selector != 0) {
            if (InBatchOrExtra(font, batchCodes, batchSelectors, batch, code, selector)) continue;
        } else {
            FONT_GLYPH_INDEX_CELL& cell = font->GlyphIndex[code];
            // Valid is set here as a temporary mark, so repeats are found without searching the
            // batch: "AAB" with nothing cached queues A and B once each.
            if (cell.Valid) continue;
            cell.Valid = 1;
        }
        batchCodes[batch] = code;
        batchSelectors[batch] = selector;
        batch++;
    }
    // The marks must be taken back before Font_CacheGlyphs runs, because these glyphs are not in
    // the cache yet. Extras were never marked and are passed over.
    for (int i = 0; i < batch; i++) {
        if (batchCodes[i] <= 0xFFFF && batchSelectors[i] == 0) font->GlyphIndex[batchCodes[i]].Valid = 0;
    }
    if (batch > 0) Font_CacheGlyphs(batch, batchCodes, batchSelectors, font, 1);
    if (count != nullptr) *count = characters;
    Memory_Free(heap);
    return 0;
}

namespace {

int RenderTextBody(int mode, int x, int y, float xf, float yf, int intPos, int scale, double rateX, double rateY,
                  int rotate, float centerX, float centerY, double angle, const wchar_t* text, uint32_t color,
                  MEMIMG* destination, const RECT* clip, int transparent, FONT_HANDLE_RECORD* font,
                  uint32_t edgeColor, int length, int vertical, int* outSize, int* outLines,
                  DRAW_CHAR_INFO* placements, uint64_t capacity, int* outCount, int parts)
{
    // Cleared first, so an early return for empty text or a refused request reports an extent of
    // 0.
    if (outSize != nullptr) outSize[0] = outSize[1] = 0;
    if (outLines != nullptr) *outLines = 0;
    // Pixels are copied one to one on this path, so scaling and rotation are refused and positions
    // are whole pixels.
    if (destination != nullptr || !font->UseTextureCache) {
        if (scale || rotate) return -1;
        intPos = 1;
    }
    ENGINE_STATE s = {};
    s.Mode = mode;
    s.IntPos = intPos;
    s.Scale = scale;
    // Without the scale flag the passed rates are ignored, and the layout can multiply by the
    // rates without testing the flag.
    s.RateX = scale ? rateX : 1.0;
    s.RateY = scale ? rateY : 1.0;
    s.Rotate = rotate;
    s.Sin = 0.0f;
    s.Cos = 1.0f;
    if (rotate) {
        s.CenterX = centerX;
        s.CenterY = centerY;
        // Vertical glyphs lie turned by a quarter, so that turn is added to the rotation of the
        // string.
        if (vertical) angle += MATH_PI_D / 2;
        Math_SinCos(static_cast<float>(angle), &s.Sin, &s.Cos);
    }
    s.X = x;
    s.Y = y;
    s.XF = xf;
    s.YF = yf;
    s.Destination = destination;
    s.Clip = clip;
    s.Transparent = transparent;
    s.Font = font;
    s.Vertical = vertical ? 1 : 0;
    s.Parts = parts;
    s.Colors = MakeColors(color, edgeColor);
    if (text == nullptr || text[0] == 0) return 0;
    if (length < 0) length = static_cast<int>(String_LengthW(text));
    uint32_t* heap = nullptr;
    uint32_t *codes = EngineCodes, *selectors = EngineSelectors;
    if (length > FONT_RUN_STATIC_UNITS) {
        heap = static_cast<uint32_t*>(Memory_Alloc(sizeof(uint32_t) * 2 * static_cast<size_t>(length), HV_HERE));
        if (heap == nullptr) return -1;
        codes = heap;
        selectors = heap + length;
    }
    double crossRate = s.Vertical ? s.RateX : s.RateY;
    // The line feed comes from the requested font, so a substitute font does not change the
    // distance between lines.
    s.LineFeed = crossRate * LineSpacingOf(font);
    int count = 0;
    // Caches the whole string's missing glyphs in one batch before the loop looks them up one by
    // one.
    if (Font_DecodeGlyphRun(font, text, length, codes, selectors, &count) < 0) {
        Memory_Free(heap);
        return -1;
    }
    bool draw = mode == 1;
    // Saved because drawing changes the bright colour of the draw state; the caller gets it back
    // after the last glyph.
    uint32_t savedBright = GraphicsDrawState.Bright;
    // Glyphs are placed as graphs are: each back-end's graph drawing moves them onto its pixel centres.
    if (draw && !Font_IsEdgeType(font->FontType)) Graphics_PutDrawBright(s.Colors.BodyBright);
    FONT_HANDLE_RECORD* user = font;
    const FONT_GLYPH_ENTRY* glyph = nullptr;
    // A measured line feed looks nothing up and keeps the previous character's font and offsets.
    int ox = 0, oy = 0;
    for (int i = 0; i < count; i++) {
        uint32_t code = codes[i], selector = selectors[i];
        if (code != 10 || draw) {
            glyph = Font_LookupGlyph(font, code, selector, &user, &ox, &oy, 1);
        } else {
            glyph = nullptr;
        }
        GLYPH_BASE base = BaseOf(s, user, ox, oy);
        // Drawing and placement come before Advance, since both need Pen and Line at the start of
        // this character.
        if (draw && glyph != nullptr) DrawOne(s, code, user, glyph, base);
        // Capacity limits the records written, not the characters counted: outCount reports them
        // all, so a caller can tell that its array was too small.
        if (placements != nullptr && static_cast<uint64_t>(i) < capacity) {
            WritePlacement(s, &placements[i], code, selector, user, glyph, base);
        }
        s.Count++;
        // The next code is passed for kerning; the last character has none.
        Advance(s, code, user, glyph, i + 1 < count ? &codes[i + 1] : nullptr);
    }
    // The last character's font closes the extent, so a string that ends in a substitute font
    // takes its last line height from that font.
    int result = FinishText(s, user, outSize, outLines, outCount);
    if (draw) Graphics_PutDrawBright(savedBright);
    Memory_Free(heap);
    return result;
}

} // namespace

int Font_RenderText(int mode, int x, int y, float xf, float yf, int intPos, int scale, double rateX, double rateY,
                    int rotate, float centerX, float centerY, double angle, const wchar_t* text, uint32_t color,
                    MEMIMG* destination, const RECT* clip, int transparent, FONT_HANDLE_RECORD* font,
                    uint32_t edgeColor, int length, int vertical, int* outSize, int* outLines,
                    DRAW_CHAR_INFO* placements, uint64_t capacity, int* outCount, int parts)
{
    // Texture caches need the graphics device, even for measuring. Fonts with a memory cache work
    // without one.
    if (font->UseTextureCache && !Graphics_Platform_IsDeviceCreated()) return -1;
    // The text-drawing flag: the glyphs' colour comes from the bright colour, so Direct3D 9 modulates
    // by it even when it is white. Cleared on every return.
    GraphicsDrawState.ForceDiffuseColor = 1;
    // The body has several early returns. Keeping it in its own function lets the flag be set and
    // cleared in one place around all of them.
    int result = RenderTextBody(mode, x, y, xf, yf, intPos, scale, rateX, rateY, rotate, centerX, centerY, angle, text,
                                color, destination, clip, transparent, font, edgeColor, length, vertical, outSize,
                                outLines, placements, capacity, outCount, parts);
    GraphicsDrawState.ForceDiffuseColor = 0;
    return result;
}

} // namespace Harvo
