// Glyph cache and glyph rasteriser: adds characters to a font's ring of cache
// slots (from the platform rasteriser or a font data file), turns each glyph
// image into cache pixels (supersampled reduction, level scales, edges grown
// by a kernel, texture and memory pixel formats), links the entry into the
// code index and copies changed slots to the cache texture. Works on
// FONT_HANDLE_RECORD.
// Calls: HvBaseImageCopy, HvBaseImageDraw, HvFontData, HvFontDataFile,
// HvGraphicsGraphCopy, HvGraphicsGraphFormat, Windows/HvFontWin,
// Windows/HvGraphicsWin; reads the records of HvFont.
#include "HvFont.h"

#include "HvGraphicsGraph.h"
#include "HvGraphicsPlatform.h"
#include "Public/HarvoGraph.h"

#include <cstring>

namespace Harvo {

namespace {

// Row widths of the edge kernels of sizes 2 to 4 (centred, centre included).
const int KERNEL_ROWS_2[5] = {3, 5, 5, 5, 3};
// Entry dy + e gives the full width of that kernel row. Widths are odd, so KernelHas can halve
// them evenly about the centre: in row dy = -2 of size 3 the width 5 allows dx from -2 to 2.
const int KERNEL_ROWS_3[7] = {1, 5, 5, 7, 5, 5, 1};
const int KERNEL_ROWS_4[9] = {5, 7, 9, 9, 9, 9, 9, 7, 5};

// C++ division truncates toward zero, so the quotient is lowered by one when a remainder is left
// and the signs differ: -5 / 4 gives -1, which becomes -2. Offsets left of or above the origin
// thus round the same way as positive ones.
int FloorDiv(int a, int b)
{
    int q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Rounds up by negating around FloorDiv: 13 over 4 becomes -(-4) = 4, so a partly filled last
// block still gets a cache pixel.
int CeilDiv(int a, int b)
{
    return -FloorDiv(-a, b);
}

// Sub-pixels per cache pixel along one axis. Formats that already carry one sample per pixel give
// 1, which makes the divisions in Font_WriteCacheGlyph leave their values unchanged.
int ScaleOf(int format)
{
    switch (format) {
    case GLYPH_SOURCE_MONO_4X: return 4;
    case GLYPH_SOURCE_MONO_8X: return 8;
    case GLYPH_SOURCE_MONO_16X: return 16;
    default: return 1;
    }
}

// The top level of the cache's level scale: 1, 16, 64 or 255.
int LevelTop(const FONT_HANDLE_RECORD* font, int format)
{
    if (!Font_IsAntiAliasType(font->FontType)) return 1;
    // The memory cache and texture caches that are not 32-bit keep 17 levels, 0 to 16.
    if (!font->UseTextureCache || font->CacheTextureBitDepth != 32) return 16;
    return format == GLYPH_SOURCE_LEVELS_256 || format == GLYPH_SOURCE_MONO_16X ? 255 : 64;
}

// The leftmost pixel is the top bit of its byte: x = 10 reads byte 1, shifted right by 5.
int SourceBit(const uint8_t* row, int x)
{
    return (row[x >> 3] >> (7 - (x & 7))) & 1;
}

// Set sub-pixels of one s x s block of a supersampled 1-bit image.
int CountBlock(const uint8_t* image, int pitch, int width, int height, int s, int x, int top)
{
    int count = 0;
    const uint8_t* table = FontModule.BitCountTable;
    for (int row = top; row < top + s; row++) {
        // The first block starts above the image when the phase is not zero, and the last may run
        // past its end; such rows count as empty.
        if (row < 0 || row >= height) continue;
        const uint8_t* line = image + static_cast<ptrdiff_t>(row) * pitch;
        int bit = x * s;
        if (bit >= width) continue;
        // Two 4-wide blocks share a byte: an even x takes the high nibble, an odd x the low one.
        if (s == 4) {
            uint8_t byte = line[bit >> 3];
            count += table[(bit & 4) ? (byte & 0x0F) : (byte >> 4)];
        } else if (s == 8) {
            count += table[line[bit >> 3]];
        } else {
            count += table[line[bit >> 3]];
            // A 16-wide block spans two bytes, and the second is read only while it lies inside
            // the pitch. Bits between the image width and the byte end are counted too, so row
            // padding has to be zero.
            if ((bit >> 3) + 1 < pitch) count += table[line[(bit >> 3) + 1]];
        }
    }
    return count;
}

// Brings a block's count of s * s sub-pixels to the level scale. A full block gives 16 for s = 4,
// 64 >> 2 = 16 for s = 8 and 256 >> 4 = 16 for s = 16. On the finer scales it gives 16 * 4 = 64,
// 64, and 256 held at 255 so that it fits a byte.
int ReducedLevel(int count, int s, int top)
{
    if (s == 4) return top == 16 ? count : count * 4;
    if (s == 8) return top == 16 ? count >> 2 : count;
    if (top == 16) return count >> 4;
    return count > 255 ? 255 : count;
}

// One source pixel at the cache's level scale.
int SourceLevel(const uint8_t* image, int pitch, int width, int height, int format, int x, int y, int phase, int top)
{
    int s = ScaleOf(format);
    // Moving the block up by phase sub-rows lines the blocks up with whole pixels of the text line
    // rather than with the top of the image.
    if (s > 1) return ReducedLevel(CountBlock(image, pitch, width, height, s, x, y * s - phase), s, top);
    const uint8_t* row = image + static_cast<ptrdiff_t>(y) * pitch;
    const FONT_MODULE_STATE& m = FontModule;
    switch (format) {
    case GLYPH_SOURCE_MONO: return SourceBit(row, x);
    // A set byte is a fully covered pixel on any scale: level 1 would leave an anti-aliased glyph invisible.
    case GLYPH_SOURCE_BYTE_MASK: return row[x] != 0 ? top : 0;
    case GLYPH_SOURCE_NIBBLE: {
        // Two pixels share a byte, the even x in the high nibble.
        int nibble = (x & 1) ? row[x >> 1] & 0x0F : row[x >> 1] >> 4;
        return top == 16 ? m.Gray4To16Table[nibble] : m.Gray4To64Table[nibble];
    }
    case GLYPH_SOURCE_LEVELS_65: return top == 16 ? row[x] >> 2 : row[x];
    case GLYPH_SOURCE_LEVELS_256: return top == 16 ? m.Level16Table[row[x]] : row[x];
    default: return row[x];
    }
}

// Tells whether a covered pixel spreads its edge to the offset (dx, dy). Both offsets must lie
// within -EdgeSize to EdgeSize, since they index the row tables and the brush unchecked.
bool KernelHas(const FONT_HANDLE_RECORD* font, int dx, int dy)
{
    int e = font->EdgeSize;
    if (e == 1) {
        if (dx == 0 && dy == 0) return false;
        // At size 1 the texture cache grows the edge to all eight neighbours, the memory cache
        // just to the four beside, above and below.
        return font->UseTextureCache || dx == 0 || dy == 0;
    }
    // Larger sizes read a brush of one byte per pixel whose centre is at (e, e); a non-zero byte
    // belongs to the kernel.
    if (e > 4) {
        const BASEIMAGE& brush = font->EdgeBrush;
        return static_cast<const uint8_t*>(brush.GraphData)[(dy + e) * brush.Pitch + dx + e] != 0;
    }
    const int* rows = e == 2 ? KERNEL_ROWS_2 : e == 3 ? KERNEL_ROWS_3 : KERNEL_ROWS_4;
    int half = rows[dy + e] / 2;
    return dx >= -half && dx <= half;
}

// Returns the raw pixel value. Pixels that are not 2 bytes are read as 4, so the cache image must
// use one of those two sizes.
uint32_t ReadPixel(const BASEIMAGE& image, int x, int y)
{
    const uint8_t* p = static_cast<const uint8_t*>(image.GraphData) + y * image.Pitch + x * image.ColorData.PixelByte;
    if (image.ColorData.PixelByte == 2) return *reinterpret_cast<const uint16_t*>(p);
    return *reinterpret_cast<const uint32_t*>(p);
}

void WritePixel(BASEIMAGE& image, int x, int y, uint32_t value)
{
    uint8_t* p = static_cast<uint8_t*>(image.GraphData) + y * image.Pitch + x * image.ColorData.PixelByte;
    if (image.ColorData.PixelByte == 2)
        *reinterpret_cast<uint16_t*>(p) = static_cast<uint16_t>(value);
    else
        *reinterpret_cast<uint32_t*>(p) = value;
}

// Pixel constants of one cache image, worked out once per glyph instead of once per pixel. Format
// points into the image itself, so the terms must not outlive it.
struct PIXEL_TERMS {
    uint32_t White;
    uint32_t OpaqueWhite;
    uint32_t AllBits;
    const COLOR_FORMAT_DESC* Format;
};

PIXEL_TERMS TermsOf(const BASEIMAGE& image)
{
    const COLOR_FORMAT_DESC& f = image.ColorData;
    PIXEL_TERMS t;
    t.White = f.RedMask | f.GreenMask | f.BlueMask;
    t.OpaqueWhite = t.White | f.AlphaMask;
    t.AllBits = f.PixelByte == 2 ? 0xFFFFu : 0xFFFFFFFFu;
    t.Format = &f;
    return t;
}

// v placed at the top n bits of each of the four channels.
uint32_t TopBits(const COLOR_FORMAT_DESC& f, uint32_t v, int n)
{
    auto channel = [v, n](int shift, int width) {
        // For an 8-bit channel at bit 16 and n = 4, the shift is 20, so v = 9 puts 0x90 in that
        // channel. A negative result turns into a right shift, because shifting by a negative
        // count is undefined.
        int at = shift + width - n;
        return at >= 0 ? v << at : v >> -at;
    };
    return channel(f.RedShift, f.RedWidth) | channel(f.GreenShift, f.GreenWidth) | channel(f.BlueShift, f.BlueWidth) |
        channel(f.AlphaShift, f.AlphaWidth);
}

// Unlike TopBits this has no right-shift branch, so the alpha channel's top bit must lie at least
// n bits up.
uint32_t AlphaAt(const COLOR_FORMAT_DESC& f, uint32_t v, int n)
{
    return v << (f.AlphaShift + f.AlphaWidth - n);
}

// A plain glyph's level as a texture pixel.
uint32_t PlainTexel(const PIXEL_TERMS& t, int top, int v, int premultiplied)
{
    const COLOR_FORMAT_DESC& f = *t.Format;
    uint32_t mask = t.AllBits;
    switch (top) {
    // Without premultiplication an empty pixel keeps white colour and zero alpha, so that coverage
    // changes alpha alone.
    case 1: return v ? t.OpaqueWhite : (premultiplied ? 0 : t.White);
    case 16:
        // Level 16 does not fit in four bits, so full coverage is answered separately with all
        // bits set.
        if (premultiplied) return v == 16 ? t.AllBits : v == 0 ? 0 : TopBits(f, static_cast<uint32_t>(v), 4);
        // Subtracting 1 after the shift maps levels 1 to 16 onto alpha 0 to 15 and fills the bits
        // below, which are colour bits already white. With 4-bit alpha at bit 12, v = 16 gives
        // 0x10000 - 1 = 0xFFFF. With 8-bit alpha at bit 24, 16 << 28 wraps to 0 and the
        // subtraction yields all ones, so the arithmetic must stay unsigned.
        return v == 0 ? t.White : (t.White | (AlphaAt(f, static_cast<uint32_t>(v), 4) - 1)) & mask;
    case 64:
        if (premultiplied) return v == 64 ? t.AllBits : v == 0 ? 0 : TopBits(f, static_cast<uint32_t>(v), 6);
        // Levels 1 to 64 become 0 to 63 to fit six bits; level 0 is handled apart, as v - 1 would
        // wrap.
        return v == 0 ? t.White : t.White | AlphaAt(f, static_cast<uint32_t>(v - 1), 6);
    default:
        if (premultiplied) return TopBits(f, static_cast<uint32_t>(v), 8);
        return t.White | AlphaAt(f, static_cast<uint32_t>(v), 8);
    }
}

// One level of an edged glyph's plane (body or edge) as a texture pixel; full is set when B is full.
uint32_t EdgeTexel(const PIXEL_TERMS& t, int top, int v, int premultiplied)
{
    const COLOR_FORMAT_DESC& f = *t.Format;
    const uint8_t* table = FontModule.Level65To256Table;
    switch (top) {
    case 1: return v ? t.OpaqueWhite : (premultiplied ? 0 : t.White);
    case 16:
        if (premultiplied) return v == 16 ? t.AllBits : v == 0 ? 0 : TopBits(f, static_cast<uint32_t>(v), 4);
        return v == 0 ? t.White : (t.White | (AlphaAt(f, static_cast<uint32_t>(v), 4) - 1)) & t.AllBits;
    case 64:
        // The table widens 65 levels to eight bits, for example 32 to 127, so edged glyphs use
        // finer steps here than the six bits of PlainTexel.
        if (premultiplied) return v == 64 ? t.AllBits : v == 0 ? 0 : TopBits(f, table[v], 8);
        return v == 64 ? t.OpaqueWhite : v == 0 ? t.White : t.White | (static_cast<uint32_t>(table[v]) << f.AlphaShift);
    default:
        if (premultiplied) return TopBits(f, static_cast<uint32_t>(v), 8);
        return t.White | (static_cast<uint32_t>(v) << f.AlphaShift);
    }
}

// Adds coverage v to the edge level e already there by filling that share of what remains, so
// overlapping strokes build up without passing the top. On the 16 scale, 8 and 8 give 8 + (8 * 8
// >> 4) = 12. The one-level case returns 1 whatever v is, so callers must skip empty pixels.
int CombineEdge(int e, int v, int top)
{
    switch (top) {
    case 1: return 1;
    case 16: return e + ((16 - e) * v >> 4);
    case 64: return e + ((64 - e) * v >> 6);
    default: return e + ((255 - e) * v >> 8);
    }
}

// Where and how large a glyph is in cache pixels. Width and Height leave out the edge margin,
// which the edged writers add around them.
struct GLYPH_PLACE {
    int X, Y; // where the glyph image starts in the cache
    int Width, Height;
    int Top; // level scale
};

// Touches just the glyph's own rectangle; the border and unused part of the slot keep what
// ClearSlot put there.
void WriteTexturePlain(FONT_HANDLE_RECORD* font, const GLYPH_PLACE& g, const uint8_t* levels)
{
    PIXEL_TERMS t = TermsOf(font->CacheImage);
    for (int y = 0; y < g.Height; y++) {
        for (int x = 0; x < g.Width; x++) {
            WritePixel(font->CacheImage, g.X + x, g.Y + y,
                       PlainTexel(t, g.Top, levels[y * g.Width + x], static_cast<int>(font->CachePremultiplied)));
        }
    }
}

// Works in two passes using the cache image as its own scratch space. The first stores raw levels,
// the body in the left half and the edge CacheWidth pixels to the right; the second turns both
// into texture pixels. Both halves of the slot must be zero beforehand, because the first pass
// reads back and accumulates edge levels.
void WriteTextureEdged(FONT_HANDLE_RECORD* font, const GLYPH_PLACE& g, const uint8_t* levels)
{
    BASEIMAGE& image = font->CacheImage;
    int e = font->EdgeSize, half = font->CacheWidth;
    // The body is moved in by the edge size, so the kernel's leftmost and topmost reach lands
    // exactly on g.X and g.Y.
    int bodyX = g.X + e, bodyY = g.Y + e;
    for (int y = 0; y < g.Height; y++) {
        for (int x = 0; x < g.Width; x++) {
            int v = levels[y * g.Width + x];
            if (v == 0) continue;
            WritePixel(image, bodyX + x, bodyY + y, static_cast<uint32_t>(v));
            for (int dy = -e; dy <= e; dy++) {
                for (int dx = -e; dx <= e; dx++) {
                    if (!KernelHas(font, dx, dy)) continue;
                    int px = half + bodyX + x + dx, py = bodyY + y + dy;
                    int old = static_cast<int>(ReadPixel(image, px, py));
                    WritePixel(image, px, py, static_cast<uint32_t>(CombineEdge(old, v, g.Top)));
                }
            }
        }
    }
    PIXEL_TERMS t = TermsOf(image);
    int premultiplied = static_cast<int>(font->CachePremultiplied);
    // Covers the glyph plus the edge margin on both sides, since the edge levels reach that far.
    for (int y = 0; y < g.Height + 2 * e; y++) {
        for (int x = 0; x < g.Width + 2 * e; x++) {
            int b = static_cast<int>(ReadPixel(image, g.X + x, g.Y + y));
            int edge = static_cast<int>(ReadPixel(image, half + g.X + x, g.Y + y));
            uint32_t body = EdgeTexel(t, g.Top, b, premultiplied);
            uint32_t outline = EdgeTexel(t, g.Top, edge, premultiplied);
            // A full body hides its edge, except on the 256-level scale.
            if (b == g.Top && g.Top != 255) outline = premultiplied ? 0 : t.White;
            WritePixel(image, g.X + x, g.Y + y, body);
            WritePixel(image, half + g.X + x, g.Y + y, outline);
        }
    }
}

// Packs levels into the memory cache in the layout of the font type and returns -1 when the source
// format cannot supply that type. Plain types hold one bit per pixel; the edge type holds a byte
// of 0 empty, 1 body or 2 edge; anti-aliased types hold levels less one. The slot must be cleared
// first, as bits are merged in and edge values compared.
int WriteMemory(FONT_HANDLE_RECORD* font, const GLYPH_PLACE& g, const uint8_t* levels, int format)
{
    int type = font->FontType, e = font->EdgeSize, pitch = font->CacheMemoryPitch;
    uint8_t* base = font->CacheMemory;
    bool oneBitSource = format == GLYPH_SOURCE_MONO || format == GLYPH_SOURCE_BYTE_MASK;
    if (type == HV_FONTTYPE_NORMAL) {
        if (!oneBitSource) return -1;
        for (int y = 0; y < g.Height; y++) {
            uint8_t* row = base + (g.Y + y) * pitch;
            for (int x = 0; x < g.Width; x++) {
                if (levels[y * g.Width + x]) row[(g.X + x) >> 3] |= static_cast<uint8_t>(0x80 >> ((g.X + x) & 7));
            }
        }
        return 0;
    }
    if (type == HV_FONTTYPE_EDGE && !oneBitSource) return -1;
    // The anti-aliased types hold 17 levels, which a one-bit image does not give.
    if (type != HV_FONTTYPE_EDGE && (g.Top != 16 || oneBitSource)) return -1;
    if (!Font_IsEdgeType(type)) {
        for (int y = 0; y < g.Height; y++) {
            for (int x = 0; x < g.Width; x++) {
                int v = levels[y * g.Width + x];
                // Levels 1 to 16 are stored as 0 to 15, so level 1 ends up the same as empty.
                base[(g.Y + y) * pitch + g.X + x] = static_cast<uint8_t>(v > 0 ? v - 1 : 0);
            }
        }
        return 0;
    }
    for (int y = 0; y < g.Height; y++) {
        for (int x = 0; x < g.Width; x++) {
            int v = levels[y * g.Width + x];
            if (v == 0) continue;
            int bx = g.X + e + x, by = g.Y + e + y;
            for (int dy = -e; dy <= e; dy++) {
                for (int dx = -e; dx <= e; dx++) {
                    if (!KernelHas(font, dx, dy)) continue;
                    uint8_t& p = base[(by + dy) * pitch + bx + dx];
                    if (type == HV_FONTTYPE_EDGE) {
                        // A body pixel is never turned back into edge, whichever of the two is
                        // written first.
                        if (p != 1) p = 2;
                    } else if ((p >> 4) < v - 1) {
                        p = static_cast<uint8_t>((p & 0x0F) | (v - 1) << 4);
                    }
                }
            }
            uint8_t& body = base[by * pitch + bx];
            body = type == HV_FONTTYPE_EDGE ? 1 : static_cast<uint8_t>((body & 0xF0) | (v - 1));
        }
    }
    return 0;
}

// Empties an entry's slot to the state its writer expects: zeros for the memory cache, edged
// glyphs and premultiplied pixels, transparent white for other plain texture glyphs.
void ClearSlot(FONT_HANDLE_RECORD* font, const FONT_GLYPH_ENTRY* entry)
{
    int s = font->Settings.CellSize;
    int x = entry->SlotColumn * s, y = entry->SlotRow * s;
    if (!font->UseTextureCache) {
        // Clears whole rows of the cache memory, so a memory cache must hold a single slot per
        // slot row; a second column would be wiped too.
        memset(font->CacheMemory + static_cast<ptrdiff_t>(y) * font->CacheMemoryPitch, 0,
               static_cast<size_t>(s) * font->CacheMemoryPitch);
        return;
    }
    bool edge = Font_IsEdgeType(font->FontType);
    if (font->CachePremultiplied || edge) {
        BaseImage_ZeroRect(&font->CacheImage, x, y, s, s);
        if (edge) BaseImage_ZeroRect(&font->CacheImage, x + font->CacheWidth, y, s, s);
        return;
    }
    BaseImage_FillRect(&font->CacheImage, x, y, s, s, 255, 255, 255, 0);
}

// Takes an entry out of the lookup before its slot is reused, so the old character no longer leads
// to the new pixels. A null IndexCell on a valid entry means it is in the extra list, where
// closing the gap keeps the oldest first.
void Unlink(FONT_HANDLE_RECORD* font, FONT_GLYPH_ENTRY* entry)
{
    if (!entry->Valid) return;
    if (entry->IndexCell != nullptr) {
        entry->IndexCell->Valid = 0;
        entry->IndexCell->Entry = nullptr;
    } else {
        for (int i = 0; i < font->ExtraGlyphCount; i++) {
            if (font->ExtraGlyphs[i] != entry) continue;
            memmove(&font->ExtraGlyphs[i], &font->ExtraGlyphs[i + 1],
                    sizeof(font->ExtraGlyphs[0]) * static_cast<size_t>(font->ExtraGlyphCount - i - 1));
            font->ExtraGlyphCount--;
            break;
        }
    }
    entry->IndexCell = nullptr;
    entry->Valid = 0;
}

// Makes a finished entry findable. Codes up to 0xFFFF without a selector go straight into the
// index table; higher codes and variation sequences go to the end of the extra list.
void Register(FONT_HANDLE_RECORD* font, FONT_GLYPH_ENTRY* entry)
{
    if (entry->CodePoint <= 0xFFFF && entry->VariationSelector == 0) {
        FONT_GLYPH_INDEX_CELL& cell = font->GlyphIndex[entry->CodePoint];
        cell.Valid = 1;
        cell.Entry = entry;
        entry->IndexCell = &cell;
    } else {
        if (font->ExtraGlyphCount == FONT_EXTRA_GLYPHS_MAX) {
            FONT_GLYPH_ENTRY* oldest = font->ExtraGlyphs[0];
            // A full list drops its oldest entry. Clearing Valid makes a later Unlink of that
            // entry return at once instead of searching for it.
            oldest->Valid = 0;
            memmove(&font->ExtraGlyphs[0], &font->ExtraGlyphs[1],
                    sizeof(font->ExtraGlyphs[0]) * (FONT_EXTRA_GLYPHS_MAX - 1));
            font->ExtraGlyphCount--;
        }
        entry->IndexCell = nullptr;
        font->ExtraGlyphs[font->ExtraGlyphCount++] = entry;
    }
    entry->Valid = 1;
    entry->Substitute = 0;
}

// Points the entry at the run of pairs whose first character it is. Counting stops at the first
// different character, so pairs with the same First must be adjacent. The entry borrows the font's
// array and does not own it.
void FindKerning(FONT_HANDLE_RECORD* font, FONT_GLYPH_ENTRY* entry)
{
    entry->Kerning = nullptr;
    entry->KerningCount = 0;
    uint32_t count = font->Settings.KerningPairCount;
    FONT_KERNING_PAIR* pairs = font->KerningPairs;
    if (pairs == nullptr) return;
    uint32_t i = 0;
    while (i < count && pairs[i].First != entry->CodePoint) i++;
    if (i == count) return;
    entry->Kerning = &pairs[i];
    while (i < count && pairs[i].First == entry->CodePoint) {
        entry->KerningCount++;
        i++;
    }
}

} // namespace

// Fills the lookup tables of the module state. CountBlock, SourceLevel and EdgeTexel depend on
// them, so this has to run before glyphs are written.
void Font_BuildTables()
{
    FONT_MODULE_STATE& m = FontModule;
    for (int i = 0; i < 256; i++) {
        int bits = 0;
        for (int b = i; b != 0; b >>= 1) bits += b & 1;
        m.BitCountTable[i] = static_cast<uint8_t>(bits);
        // Rounds down, so 16 is reached by 255 alone: 254 gives 15, and values below 16 give 0.
        m.Level16Table[i] = static_cast<uint8_t>(i * 16 / 255);
        m.Level64Table[i] = static_cast<uint8_t>(i * 64 / 255);
    }
    for (int i = 0; i < 16; i++) {
        // Skips level 1, because the memory cache stores levels less one: nibble 1 becomes 2 and
        // is stored as 1, and 15 becomes 16 and is stored as 15.
        m.Gray4To16Table[i] = static_cast<uint8_t>(i == 0 ? 0 : i + 1);
        m.Gray4To64Table[i] = static_cast<uint8_t>(i * 64 / 15);
    }
    // Spreads 1 to 64 over 3 to 255, since 4 * 64 - 1 = 255 just fits a byte.
    for (int i = 0; i <= 64; i++) m.Level65To256Table[i] = static_cast<uint8_t>(i == 0 ? 0 : 4 * i - 1);
}

// Fills one cache entry and its slot from a glyph image whose sizes and offsets are in source
// sub-pixels. The entry is unlinked first and registered last, so after a failure, reported as -1,
// it cannot be found by lookup.
int Font_WriteCacheGlyph(FONT_HANDLE_RECORD* font, FONT_GLYPH_ENTRY* entry, uint32_t code, uint32_t selector,
                         int noImage, int format, const uint8_t* image, int width, int height, int pitch, int originX,
                         int topOffset, int advance, int mark)
{
    Unlink(font, entry);
    entry->CodePoint = code;
    entry->VariationSelector = selector;
    // Needs the new CodePoint, so it follows the assignment above.
    FindKerning(font, entry);
    int s = ScaleOf(format);
    int edge2 = Font_IsEdgeType(font->FontType) ? 2 * font->EdgeSize : 0;
    // A character without an image, such as a space, still takes an entry for its advance; the
    // slot's pixels are left alone because width and height are 0.
    if (noImage || image == nullptr) {
        entry->DrawOffsetX = entry->DrawOffsetY = 0;
        entry->Width = entry->Height = 0;
        entry->Advance = static_cast<int16_t>(FloorDiv(advance + s / 4, s) + edge2);
        Register(font, entry);
        return 0;
    }
    // Sub-rows between the pixel boundary above and the image top, kept non-negative for negative
    // offsets. With s = 4 and topOffset = -5 the phase is 3 and DrawOffsetY is -2; a height of 10
    // then needs CeilDiv(13, 4) = 4 rows.
    int phase = ((topOffset % s) + s) % s;
    int w = CeilDiv(width, s), h = CeilDiv(height + phase, s);
    // Keep the image inside its slot (with the texture cache's border and the edge margin).
    int room = font->Settings.CellSize - (font->UseTextureCache ? 2 : 0) - edge2;
    // Oversized glyphs are cut at the right and bottom, not scaled. With a cell of 32, a texture
    // cache and edge size 2, the room is 32 - 2 - 4 = 26.
    if (w > room) w = room;
    if (h > room) h = room;
    if (w < 0) w = 0;
    if (h < 0) h = 0;
    // Adding a quarter pixel rounds up from three quarters on: for s = 4, 43 gives 11 but 42 gives
    // 10.
    entry->DrawOffsetX = static_cast<int16_t>(FloorDiv(originX + s / 4, s));
    entry->DrawOffsetY = static_cast<int16_t>(FloorDiv(topOffset, s));
    entry->Advance = static_cast<int16_t>(FloorDiv(advance + s / 4, s));
    ClearSlot(font, entry);
    int cell = font->Settings.CellSize;
    GLYPH_PLACE place;
    // One blank pixel is left around a texture-cache glyph, so sampling at its rim does not pick
    // up the neighbouring slot.
    place.X = entry->SlotColumn * cell + (font->UseTextureCache ? 1 : 0);
    place.Y = entry->SlotRow * cell + (font->UseTextureCache ? 1 : 0);
    place.Width = w;
    place.Height = h;
    place.Top = LevelTop(font, format);
    // Shared scratch buffer of the font, holding one byte per pixel in rows of w; it needs at most
    // CellSize squared bytes here.
    uint8_t* levels = font->WorkBuffer;
    int sourceWidth = s > 1 ? width : w, sourceHeight = s > 1 ? height : h;
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            levels[y * w + x] = static_cast<uint8_t>(
                SourceLevel(image, pitch, sourceWidth, sourceHeight, format, x, y, phase, place.Top));
        }
    }
    int result = 0;
    if (!font->UseTextureCache)
        result = WriteMemory(font, place, levels, format);
    else if (Font_IsEdgeType(font->FontType))
        WriteTextureEdged(font, place, levels);
    else
        WriteTexturePlain(font, place, levels);
    entry->Width = static_cast<uint16_t>(w + edge2);
    entry->Height = static_cast<uint16_t>(h + edge2);
    entry->Advance = static_cast<int16_t>(entry->Advance + edge2);
    if (result < 0) return -1;
    // Other values of mark leave the new pixels in the cache image without scheduling a texture
    // copy.
    if (font->UseTextureCache && mark == 1) {
        int rect[4] = {entry->SlotColumn * cell, entry->SlotRow * cell, (entry->SlotColumn + 1) * cell,
                       (entry->SlotRow + 1) * cell};
        Font_MarkCacheDirty(font, rect);
    }
    Register(font, entry);
    return 0;
}

// Grows the pending rectangle to the union with the new one: {0, 0, 32, 32} and {64, 32, 96, 64}
// give {0, 0, 96, 64}. The first call after a flush replaces the old bounds. Rectangles refer to
// the body half.
int Font_MarkCacheDirty(FONT_HANDLE_RECORD* font, const int* rect)
{
    if (!font->CacheDirty) {
        font->CacheDirty = 1;
        memcpy(font->CacheDirtyRect, rect, sizeof(font->CacheDirtyRect));
        return 0;
    }
    int* d = font->CacheDirtyRect;
    if (rect[0] < d[0]) d[0] = rect[0];
    if (rect[1] < d[1]) d[1] = rect[1];
    if (rect[2] > d[2]) d[2] = rect[2];
    if (rect[3] > d[3]) d[3] = rect[3];
    return 0;
}

int Font_FlushCacheTexture(FONT_HANDLE_RECORD* font)
{
    if (!font->CacheDirty) return 0;
    font->CacheDirty = 0;
    const int* d = font->CacheDirtyRect;
    RECT rect = {d[0], d[1], d[2], d[3]};
    int colorKey = GetUseTransparentColor();
    Graphics_CopyImagesToGraphRect(&font->CacheImage, nullptr, &rect, d[0], d[1], font->CacheTexture, colorKey, 0);
    // The edge half has the same layout CacheWidth pixels to the right, so the same rectangle is
    // copied again with that shift.
    if (Font_IsEdgeType(font->FontType)) {
        RECT edge = {d[0] + font->CacheWidth, d[1], d[2] + font->CacheWidth, d[3]};
        Graphics_CopyImagesToGraphRect(&font->CacheImage, nullptr, &edge, edge.left, edge.top, font->CacheTexture,
                                       colorKey, 0);
    }
    return 0;
}

// Adds characters to the slot ring and returns the entry of the last one, or null if that one
// failed or count is 0; earlier successes stay cached. A returned entry is valid until the ring
// comes round to its slot again, which happens within one call if count exceeds CacheCharCount.
FONT_GLYPH_ENTRY* Font_CacheGlyphs(int count, const uint32_t* codes, const uint32_t* selectors,
                                   FONT_HANDLE_RECORD* font, int mark)
{
    if (font->UseTextureCache && !Graphics_Platform_IsDeviceCreated()) return nullptr;
    bool platform = !font->IsFontDataFile;
    if (platform && Font_Platform_BeginTextCache(font) < 0) return nullptr;
    FONT_GLYPH_ENTRY* result = nullptr;
    for (int i = 0; i < count; i++) {
        FONT_GLYPH_ENTRY* candidate = &font->GlyphCache[font->CacheNextSlot];
        int made = -1;
        if (platform) {
            made = Font_Platform_RenderGlyph(font, candidate, codes[i], selectors[i], mark);
        } else {
            const uint8_t* glyph = Font_FindDataGlyph(font, codes[i], selectors[i]);
            if (glyph != nullptr) made = Font_WriteDataGlyph(font, candidate, glyph, mark);
        }
        if (made < 0) {
            result = nullptr;
            // The ring does not advance on failure, so the next character tries the same slot.
            continue;
        }
        result = candidate;
        font->CacheNextSlot++;
        if (static_cast<int>(font->CacheNextSlot) >= font->CacheCharCount) font->CacheNextSlot = 0;
    }
    // One copy after the loop covers the slots marked during the whole batch.
    Font_FlushCacheTexture(font);
    if (platform && Font_Platform_EndTextCache(font) < 0) return nullptr;
    return result;
}

} // namespace Harvo
