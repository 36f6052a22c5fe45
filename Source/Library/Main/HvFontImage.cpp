// Strings written straight into pixel buffers the caller describes: coloured
// glyphs of a memory-cache font stored or blended into 8-, 16- or 32-bit
// images without any back-end or draw state, and the glyph (and edge) images
// of a texture-cache font copied into base images in their own pixel format.
// Owns the static code-point arrays of its layout.
// Calls: HvBaseImageConvert, HvBaseImagePixel, HvFontDefault, HvFontQuery,
// HvFontText; reads the records of HvBaseImage.
#include "HvFont.h"

#include "HvChar.h"
#include "HvMemory.h"
#include "HvString.h"
#include "Public/HarvoMath.h"

#include <cstring>

namespace Harvo {

namespace {

const int COPY_STACK_BYTES = 512;
// Memory-cache levels run 0 to 15; the blends take 0 to 255.
const int LEVEL_SCALE = 17;

uint32_t RunCodes[FONT_RUN_STATIC_UNITS];
uint32_t RunSelectors[FONT_RUN_STATIC_UNITS];

int Larger(int a, int b)
{
    return a > b ? a : b;
}

// One glyph to put down: the font that holds it, its clipped destination and
// how much the clip cut off its left and top.
struct GLYPH_PUT {
    const FONT_HANDLE_RECORD* Font;
    const FONT_GLYPH_ENTRY* Glyph;
    RECT Dest;
    int CutX, CutY;
};

// The kerning amount between a code and the next one, 0 when there is none.
int KerningAfter(const FONT_HANDLE_RECORD* font, const FONT_GLYPH_ENTRY* glyph, uint32_t next)
{
    if (font->Settings.KerningPairCount == 0) return 0;
    if (glyph != nullptr) {
        for (uint32_t i = 0; i < glyph->KerningCount; i++) {
            if (glyph->Kerning[i].Second == next) return glyph->Kerning[i].Amount;
        }
        return 0;
    }
    for (uint32_t i = 0; i < font->Settings.KerningPairCount; i++) {
        const FONT_KERNING_PAIR& pair = font->KerningPairs[i];
        if (pair.First > 10) break;
        if (pair.First == 10 && pair.Second == next) return pair.Amount;
    }
    return 0;
}

// Lays the string out in whole pixels and hands every visible glyph to put; the extent of the last line
// along the writing direction, or -1 when a glyph cannot be had or the work arrays cannot be allocated.
template <typename PUT>
int LayOutString(FONT_HANDLE_RECORD* font, const wchar_t* text, int length, int x, int y, const RECT& clip,
                 int vertical, int* outSize, PUT put)
{
    if (length < 0) length = static_cast<int>(String_LengthW(text));
    uint32_t *codes = RunCodes, *selectors = RunSelectors, *heap = nullptr;
    if (length >= FONT_RUN_STATIC_UNITS) {
        heap = static_cast<uint32_t*>(Memory_Alloc(sizeof(uint32_t) * 2 * static_cast<size_t>(length), HV_HERE));
        if (heap == nullptr) return -1;
        codes = heap;
        selectors = heap + length;
    }
    int count = 0;
    if (Font_DecodeGlyphRun(font, text, length, codes, selectors, &count) < 0) {
        Memory_Free(heap);
        return -1;
    }
    const int shift = -(font->Settings.LeadingAdjust / 2);
    const int lineAdvance = font->LineSpacingSet ? font->LineSpacing : font->Settings.Height - font->Settings.LeadingAdjust;
    int px = x, py = y, ex = 0, ey = 0, mx = 0, my = 0;
    for (int i = 0; i < count; i++) {
        uint32_t code = codes[i];
        FONT_HANDLE_RECORD* holder = font;
        const FONT_GLYPH_ENTRY* glyph = nullptr;
        if (code == 10) {
            if (vertical) {
                px -= lineAdvance;
                py = y;
                ex += lineAdvance;
                ey = 0;
            } else {
                py += lineAdvance;
                px = x;
                ey += lineAdvance;
                ex = 0;
            }
        } else {
            int sx = 0, sy = 0;
            glyph = Font_LookupGlyph(font, code, selectors[i], &holder, &sx, &sy, 0);
            if (glyph == nullptr) {
                Memory_Free(heap);
                return -1;
            }
            int gx = px + (vertical ? shift : 0), gy = py + (vertical ? 0 : shift);
            if (holder != font) {
                gx = px + (vertical ? sy : sx);
                gy = py + (vertical ? sx : sy);
                int half = holder->Settings.LeadingAdjust / 2;
                if (vertical)
                    gx -= half;
                else
                    gy -= half;
            }
            bool blank = code == 32 || code == 0x3000 || (glyph->Width == 0 && glyph->Height == 0);
            if (!blank) {
                RECT dest = {gx + glyph->DrawOffsetX, gy + glyph->DrawOffsetY, 0, 0};
                dest.right = dest.left + glyph->Width;
                dest.bottom = dest.top + glyph->Height;
                RECT clipped = dest;
                Rect_Clip(&clipped, &clip);
                if (clipped.right > clipped.left && clipped.bottom > clipped.top) {
                    put(GLYPH_PUT{holder, glyph, clipped, static_cast<int>(clipped.left - dest.left),
                                  static_cast<int>(clipped.top - dest.top)});
                }
            }
            int step = glyph->Advance + holder->CharSpacing;
            if (vertical) {
                ey += step;
                ex = Larger(ex, glyph->DrawOffsetX + glyph->Width);
                py += step;
            } else {
                ex += step;
                ey = Larger(ey, glyph->DrawOffsetY + glyph->Height);
                px += step;
            }
        }
        if (i + 1 < count) {
            int kern = KerningAfter(holder, glyph, codes[i + 1]);
            if (vertical) {
                py += kern;
                ey += kern;
            } else {
                px += kern;
                ex += kern;
            }
        }
        mx = Larger(mx, ex);
        my = Larger(my, ey);
    }
    Memory_Free(heap);
    if (outSize != nullptr) {
        outSize[0] = mx;
        outSize[1] = my;
    }
    return vertical ? ey : ex;
}

// ---- Coloured glyphs of the memory cache.

// Where red, green and blue sit in a pixel, and how far the 8-bit channels are shifted down to fit.
struct PIXEL_LAYOUT {
    int Shift[3];
    uint32_t Mask[3];
    int Down[3];
};

const PIXEL_LAYOUT LAYOUT_32 = {{16, 8, 0}, {0xFF, 0xFF, 0xFF}, {0, 0, 0}};
const PIXEL_LAYOUT LAYOUT_565 = {{11, 5, 0}, {0x1F, 0x3F, 0x1F}, {3, 2, 3}};
const PIXEL_LAYOUT LAYOUT_555 = {{10, 5, 0}, {0x1F, 0x1F, 0x1F}, {3, 3, 3}};

// The colours of one call, as pixel values and as channels in the pixel's widths.
struct TEXT_INK {
    uint32_t Color, Edge, EdgeOfEdgeFont;
    int Text[3], EdgeChannels[3];
    const PIXEL_LAYOUT* Layout;
};

// c + (t - c) x level / 256 per channel (arithmetic shifts), from the pixel's channels towards target.
uint32_t BlendToward(uint32_t pixel, const int* target, int level, const PIXEL_LAYOUT& layout)
{
    uint32_t out = 0;
    for (int i = 0; i < 3; i++) {
        int c = static_cast<int>((pixel >> layout.Shift[i]) & layout.Mask[i]);
        int v = c + (((target[i] - c) * level) >> 8);
        out |= (static_cast<uint32_t>(v) & layout.Mask[i]) << layout.Shift[i];
    }
    return out;
}

// An edged anti-aliased pixel: the text and edge levels mixed into one colour first, then blended.
uint32_t BlendEdged(uint32_t pixel, const TEXT_INK& ink, int text, int edge)
{
    if (text == 255) return ink.Color;
    if (text == 0) {
        if (edge == 255) return ink.Edge;
        return edge == 0 ? pixel : BlendToward(pixel, ink.EdgeChannels, edge, *ink.Layout);
    }
    int k = text + (((256 - text) * edge) >> 8);
    int share = static_cast<int>(static_cast<unsigned>(text * 256) / static_cast<unsigned>(k));
    int mixed[3];
    for (int i = 0; i < 3; i++) mixed[i] = ink.EdgeChannels[i] + (((ink.Text[i] - ink.EdgeChannels[i]) * share) >> 8);
    return BlendToward(pixel, mixed, k, *ink.Layout);
}

// The new value of a pixel under one cache pixel, or false when it stays.
template <typename PIXEL>
bool InkPixel(int type, const uint8_t* row, int sx, PIXEL old, const TEXT_INK& ink, PIXEL* out)
{
    if (type == HV_FONTTYPE_NORMAL) {
        if (!((row[sx >> 3] >> (7 - (sx & 7))) & 1)) return false;
        *out = static_cast<PIXEL>(ink.Color);
        return true;
    }
    uint8_t v = row[sx];
    if (v == 0) return false;
    if (type == HV_FONTTYPE_EDGE) {
        *out = static_cast<PIXEL>(v == 1 ? ink.Color : ink.EdgeOfEdgeFont);
        return true;
    }
    if (!Font_IsEdgeType(type)) {
        int level = v * LEVEL_SCALE;
        *out = static_cast<PIXEL>(level == 255 ? ink.Color : BlendToward(old, ink.Text, level, *ink.Layout));
        return true;
    }
    *out = static_cast<PIXEL>(BlendEdged(old, ink, (v & 15) * LEVEL_SCALE, (v >> 4) * LEVEL_SCALE));
    return true;
}

template <typename PIXEL>
void InkGlyph(const GLYPH_PUT& put, const BASEIMAGE* image, const TEXT_INK& ink)
{
    const FONT_HANDLE_RECORD* font = put.Font;
    if (font->CacheMemory == nullptr) return;
    int cell = font->Settings.CellSize;
    int left = put.Glyph->SlotColumn * cell + put.CutX, top = put.Glyph->SlotRow * cell + put.CutY;
    int width = put.Dest.right - put.Dest.left;
    for (int y = put.Dest.top; y < put.Dest.bottom; y++) {
        const uint8_t* source = font->CacheMemory + static_cast<ptrdiff_t>(top + y - put.Dest.top) * font->CacheMemoryPitch;
        PIXEL* dest = reinterpret_cast<PIXEL*>(static_cast<uint8_t*>(image->GraphData) +
                                               static_cast<ptrdiff_t>(y) * image->Pitch) +
                      put.Dest.left;
        for (int x = 0; x < width; x++) InkPixel<PIXEL>(font->FontType, source, left + x, dest[x], ink, &dest[x]);
    }
}

// The texel of a texture-cache font's memory image at (x, y) has its alpha set.
bool TexelSet(const BASEIMAGE& cache, int x, int y)
{
    const uint8_t* p = static_cast<const uint8_t*>(cache.GraphData) + static_cast<ptrdiff_t>(y) * cache.Pitch +
                       static_cast<ptrdiff_t>(x) * cache.ColorData.PixelByte;
    uint32_t texel = cache.ColorData.PixelByte == 2 ? *reinterpret_cast<const uint16_t*>(p)
                                                    : *reinterpret_cast<const uint32_t*>(p);
    return (texel & cache.ColorData.AlphaMask) != 0;
}

// A glyph of the two one-bit types read back from the memory image that a texture cache keeps
// beside its texture: text where the body texel is set, edge where only the edge plane's is.
template <typename PIXEL>
void InkTextureGlyph(const GLYPH_PUT& put, const BASEIMAGE* image, const TEXT_INK& ink)
{
    const FONT_HANDLE_RECORD* font = put.Font;
    const BASEIMAGE& cache = font->CacheImage;
    if (cache.GraphData == nullptr) return;
    int cell = font->Settings.CellSize;
    // Texture slots keep a one-texel border.
    int left = put.Glyph->SlotColumn * cell + 1 + put.CutX, top = put.Glyph->SlotRow * cell + 1 + put.CutY;
    int width = put.Dest.right - put.Dest.left;
    bool edged = font->FontType == HV_FONTTYPE_EDGE;
    for (int y = put.Dest.top; y < put.Dest.bottom; y++) {
        int sy = top + y - put.Dest.top;
        PIXEL* dest = reinterpret_cast<PIXEL*>(static_cast<uint8_t*>(image->GraphData) +
                                               static_cast<ptrdiff_t>(y) * image->Pitch) +
                      put.Dest.left;
        for (int x = 0; x < width; x++) {
            if (TexelSet(cache, left + x, sy))
                dest[x] = static_cast<PIXEL>(ink.Color);
            else if (edged && TexelSet(cache, font->CacheWidth + left + x, sy))
                dest[x] = static_cast<PIXEL>(ink.EdgeOfEdgeFont);
        }
    }
}

// The layout of a 16-bit image the anti-aliased types blend into, or null.
const PIXEL_LAYOUT* Layout16(const COLOR_FORMAT_DESC& format)
{
    if (format.RedMask == 0xF800 && format.GreenMask == 0x07E0 && format.BlueMask == 0x001F) return &LAYOUT_565;
    if (format.RedMask == 0x7C00 && format.GreenMask == 0x03E0 && format.BlueMask == 0x001F) return &LAYOUT_555;
    return nullptr;
}

TEXT_INK MakeInk(const BASEIMAGE* image, uint32_t color, uint32_t edgeColor, int bits)
{
    TEXT_INK ink = {};
    uint32_t mask = bits == 8 ? 0xFF : bits == 16 ? 0xFFFF : 0xFFFFFFFF;
    ink.Color = color & mask;
    ink.Edge = edgeColor & mask;
    ink.EdgeOfEdgeFont = bits == 32 ? ink.Edge & 0x00FFFFFF : ink.Edge;
    ink.Layout = bits == 32 ? &LAYOUT_32 : bits == 16 ? Layout16(image->ColorData) : nullptr;
    int text[3] = {0, 0, 0}, edge[3] = {0, 0, 0}, alpha = 0;
    BaseImage_UnpackColor(&image->ColorData, color, &text[0], &text[1], &text[2], &alpha);
    BaseImage_UnpackColor(&image->ColorData, edgeColor, &edge[0], &edge[1], &edge[2], &alpha);
    for (int i = 0; i < 3; i++) {
        int down = ink.Layout != nullptr ? ink.Layout->Down[i] : 0;
        ink.Text[i] = text[i] >> down;
        ink.EdgeChannels[i] = edge[i] >> down;
    }
    return ink;
}

// Whether a glyph of the font type can be written into pixels of the depth at all.
bool Inkable(int type, int bits, const TEXT_INK& ink)
{
    if (type == HV_FONTTYPE_NORMAL || type == HV_FONTTYPE_EDGE) return true;
    return bits != 8 && ink.Layout != nullptr;
}

int LengthOf(size_t length)
{
    return length > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(length);
}

// ---- Glyph images into base images.

void CopyGlyph(const GLYPH_PUT& put, BASEIMAGE* image, BASEIMAGE* edgeImage)
{
    const FONT_HANDLE_RECORD* font = put.Font;
    const BASEIMAGE& cache = font->CacheImage;
    if (cache.GraphData == nullptr) return;
    int cell = font->Settings.CellSize;
    RECT source = {put.Glyph->SlotColumn * cell + 1 + put.CutX, put.Glyph->SlotRow * cell + 1 + put.CutY, 0, 0};
    source.right = source.left + (put.Dest.right - put.Dest.left);
    source.bottom = source.top + (put.Dest.bottom - put.Dest.top);
    POINT at = {put.Dest.left, put.Dest.top};
    BaseImage_ConvertBlt(image->GraphData, image->Pitch, &image->ColorData, cache.GraphData, cache.Pitch,
                         &cache.ColorData, nullptr, 0, nullptr, at, &source, 0, 0, 0, BaseImageState.DitherMode, 0,
                         0, 0, 0);
    if (edgeImage == nullptr || !Font_IsEdgeType(font->FontType)) return;
    int half = cache.Width / 2;
    source.left += half;
    source.right += half;
    BaseImage_ConvertBlt(edgeImage->GraphData, edgeImage->Pitch, &edgeImage->ColorData, cache.GraphData, cache.Pitch,
                         &cache.ColorData, nullptr, 0, nullptr, at, &source, 0, 0, 0, BaseImageState.DitherMode, 0,
                         0, 0, 0);
}

} // namespace

namespace {

template <typename PIXEL>
void PutGlyph(const GLYPH_PUT& put, const BASEIMAGE* image, const TEXT_INK& ink)
{
    if (put.Font->UseTextureCache)
        InkTextureGlyph<PIXEL>(put, image, ink);
    else
        InkGlyph<PIXEL>(put, image, ink);
}

// The memory-image body; a texture-cache font is drawn only when anyCache is set, and then only its
// one-bit types (the levels of the anti-aliased ones are not read back from the texture's image).
int RenderToMemoryImage(int x, int y, const wchar_t* text, int length, uint32_t color, uint32_t edgeColor,
                        const BASEIMAGE* image, const RECT* clip, int handle, int vertical, int* outSize,
                        bool anyCache)
{
    if (handle == FONT_DEFAULT_HANDLE) handle = Font_ResolveDefaultHandle();
    FONT_HANDLE_RECORD* font = Font_GetHandleRecordNoDefault(handle);
    if (font == nullptr || (font->UseTextureCache && !anyCache) || image == nullptr) return -1;
    if (text == nullptr || text[0] == 0 || length == 0) return 0;
    RECT bounds = {0, 0, image->Width, image->Height};
    if (clip != nullptr) {
        RECT given = *clip;
        Rect_Clip(&given, &bounds);
        bounds = given;
    }
    int bits = image->ColorData.PixelByte * 8;
    TEXT_INK ink = MakeInk(image, color, edgeColor, bits);
    return LayOutString(font, text, length, x, y, bounds, vertical, outSize, [&](const GLYPH_PUT& put) {
        if (image->GraphData == nullptr || !Inkable(put.Font->FontType, bits, ink)) return;
        if (put.Font->UseTextureCache && Font_IsAntiAliasType(put.Font->FontType)) return;
        if (bits == 8)
            PutGlyph<uint8_t>(put, image, ink);
        else if (bits == 16)
            PutGlyph<uint16_t>(put, image, ink);
        else if (bits == 32)
            PutGlyph<uint32_t>(put, image, ink);
    });
}

} // namespace

int Font_RenderStringToMemoryImageW(int x, int y, const wchar_t* text, int length, uint32_t color, uint32_t edgeColor,
                                    const BASEIMAGE* image, const RECT* clip, int handle, int vertical, int* outSize)
{
    return RenderToMemoryImage(x, y, text, length, color, edgeColor, image, clip, handle, vertical, outSize, false);
}

int Font_RenderStringToMemoryImageAnyCacheW(int x, int y, const wchar_t* text, int length, uint32_t color,
                                            uint32_t edgeColor, const BASEIMAGE* image, const RECT* clip, int handle,
                                            int vertical, int* outSize)
{
    return RenderToMemoryImage(x, y, text, length, color, edgeColor, image, clip, handle, vertical, outSize, true);
}

int RenderStringOnMemoryImageToHandle(int x, int y, const char* text, unsigned int color, unsigned int edgeColor,
                                      const BASEIMAGE* image, const RECT* clip, int handle, int vertical,
                                      int* outSize)
{
    return Font_WithWideText(text, -1, handle, [&](const wchar_t* wide, int units, int font) {
        return Font_RenderStringToMemoryImageW(x, y, wide, units, color, edgeColor, image, clip, font, vertical, outSize);
    });
}

int RenderStringOnMemoryImageToHandleLen(int x, int y, const char* text, size_t length, unsigned int color,
                                         unsigned int edgeColor, const BASEIMAGE* image, const RECT* clip, int handle,
                                         int vertical, int* outSize)
{
    return Font_WithWideText(text, LengthOf(length), handle, [&](const wchar_t* wide, int units, int font) {
        return Font_RenderStringToMemoryImageW(x, y, wide, units, color, edgeColor, image, clip, font, vertical, outSize);
    });
}

int RenderStringOnBaseImageToHandleW(int x, int y, const wchar_t* text, int length, BASEIMAGE* image,
                                     BASEIMAGE* edgeImage, int handle, int vertical)
{
    if (handle == FONT_DEFAULT_HANDLE) handle = Font_ResolveDefaultHandle();
    FONT_HANDLE_RECORD* font = Font_GetHandleRecordNoDefault(handle);
    if (font == nullptr || image == nullptr) return -1;
    if (edgeImage != nullptr && (edgeImage->Width != image->Width || edgeImage->Height != image->Height)) return -1;
    if (!font->UseTextureCache) return -1;
    if (text == nullptr || text[0] == 0 || length == 0) return 0;
    const RECT bounds = {0, 0, image->Width, image->Height};
    int result = LayOutString(font, text, length, x, y, bounds, vertical, nullptr, [&](const GLYPH_PUT& put) {
        if (image->GraphData != nullptr) CopyGlyph(put, image, edgeImage);
    });
    return result < 0 ? -1 : 0;
}

int RenderStringOnBaseImageW(int x, int y, const wchar_t* text, int length, BASEIMAGE* image, BASEIMAGE* edgeImage,
                             int vertical)
{
    return RenderStringOnBaseImageToHandleW(x, y, text, length, image, edgeImage, FONT_DEFAULT_HANDLE, vertical);
}

int RenderStringOnBaseImageToHandle(int x, int y, const char* text, BASEIMAGE* image, BASEIMAGE* edgeImage, int handle,
                                    int vertical)
{
    return Font_WithWideText(text, -1, handle, [&](const wchar_t* wide, int units, int font) {
        return RenderStringOnBaseImageToHandleW(x, y, wide, units, image, edgeImage, font, vertical);
    });
}

int RenderStringOnBaseImageToHandleLen(int x, int y, const char* text, size_t length, BASEIMAGE* image,
                                       BASEIMAGE* edgeImage, int handle, int vertical)
{
    return Font_WithWideText(text, LengthOf(length), handle, [&](const wchar_t* wide, int units, int font) {
        return RenderStringOnBaseImageToHandleW(x, y, wide, units, image, edgeImage, font, vertical);
    });
}

int RenderStringOnBaseImage(int x, int y, const char* text, BASEIMAGE* image, BASEIMAGE* edgeImage, int vertical)
{
    return RenderStringOnBaseImageToHandle(x, y, text, image, edgeImage, FONT_DEFAULT_HANDLE, vertical);
}

// The first length units of the string (in the char code setting) drawn with the default font.
int RenderStringOnBaseImageLen(int x, int y, const char* text, size_t length, BASEIMAGE* image, BASEIMAGE* edgeImage,
                               int vertical)
{
    if (text == nullptr) return RenderStringOnBaseImage(x, y, nullptr, image, edgeImage, vertical);
    size_t unit = static_cast<size_t>(CharCode_GetUnitSize(CharCode_GetCharCode()));
    size_t bytes = static_cast<size_t>(LengthOf(length)) * unit;
    char stack[COPY_STACK_BYTES];
    char* heap = nullptr;
    char* copy = stack;
    if (bytes + unit > COPY_STACK_BYTES) {
        copy = heap = static_cast<char*>(Memory_Alloc(bytes + 16 * unit, HV_HERE));
        if (copy == nullptr) return -1;
    }
    std::memcpy(copy, text, bytes);
    std::memset(copy + bytes, 0, unit);
    int result = RenderStringOnBaseImageToHandle(x, y, copy, image, edgeImage, FONT_DEFAULT_HANDLE, vertical);
    Memory_Free(heap);
    return result;
}

} // namespace Harvo
