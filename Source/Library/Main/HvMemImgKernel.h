// Software pixel kernels: what one destination pixel becomes under each blend
// mode, for every source kind, blend image and bright or vertex colour, and
// the one rule on the blend parameter. The blitters (HvMemImgBlit), the
// rotated blit and the textured triangles (HvMemImgTextured), the primitive
// drawers (HvMemImgDrawFunction3) and the 3D triangle (HvMemImgTriangle3D)
// instantiate them inside their own walks; each walk fills a KERNEL_CONTEXT
// once per call from the MEMIMG draw state and tables.
#pragma once

#include "HvMemImg.h"
#include "Public/HarvoGraphics.h"

#include <cstring>
#include <type_traits>

namespace Harvo {
namespace Kernel {

enum SOURCE_KIND { SOURCE_PALETTE, SOURCE_PLAIN, SOURCE_ALPHA, SOURCE_KIND_COUNT };
// What multiplies the source colour: nothing, the draw state's bright colour,
// or a vertex colour interpolated per pixel (the 3D triangle).
enum TINT { TINT_NONE, TINT_BRIGHT, TINT_VERTEX, TINT_COUNT };
enum PIXEL_CLASS { PIXEL_SKIP, PIXEL_OPAQUE, PIXEL_TRANSLUCENT };

// The blend modes the software renderer draws; every other mode draws nothing.
constexpr int MODES[] = {DRAW_BLEND_NONE, DRAW_BLEND_ALPHA, DRAW_BLEND_ADD,   DRAW_BLEND_SUB,
                         DRAW_BLEND_MUL,  DRAW_BLEND_INVSRC, DRAW_BLEND_MULA};
constexpr int MODE_COUNT = CountOf(MODES);

// The per-call values the kernels read.
struct KERNEL_CONTEXT {
    const int32_t* ParamRow;
    // Addressed at column 256, so a signed difference indexes it.
    const int32_t* SignedParamRow;
    // Rows of the bright colour's blue, green and red bytes.
    const int32_t* BrightRow[3];
    int Param;
    const uint8_t* Palette;
    uint32_t TransColor;
    const uint8_t* LevelTable;
};

// A vertex colour at one pixel: blue, green and red 0 .. 255 and the alpha
// that stands in for the blend parameter.
struct VERTEX_TINT {
    int32_t Channel[3];
    int32_t Alpha;
};

constexpr VERTEX_TINT NO_TINT = {};

struct SOURCE_PIXEL {
    uint32_t Color;
    // The value compared with the transparent colour.
    uint32_t Key;
    int Alpha;
};

// The index of a drawn blend mode in MODES, or -1.
inline int ModeIndex(int mode)
{
    for (int i = 0; i < MODE_COUNT; i++) {
        if (MODES[i] == mode) return i;
    }
    return -1;
}

// The index in MODES of the mode a draw runs after the tests on the blend
// parameter, or -1 when it draws nothing: alpha at 255 draws unblended, and
// alpha, add and subtract draw nothing at 0, except that a paletted source
// still subtracts.
inline int DrawnModeIndex(int mode, int param, bool paletted)
{
    if (mode == DRAW_BLEND_ALPHA && param == 255) mode = DRAW_BLEND_NONE;
    if ((mode == DRAW_BLEND_ALPHA || mode == DRAW_BLEND_ADD) && param == 0) return -1;
    if (mode == DRAW_BLEND_SUB && param == 0 && !paletted) return -1;
    return ModeIndex(mode);
}

inline int SourceKind(const MEMIMG_SHARED* base)
{
    if (base->UsePalette == 1) return SOURCE_PALETTE;
    return base->UseAlpha == 1 ? SOURCE_ALPHA : SOURCE_PLAIN;
}

// True when the draw state's bright colour changes colours.
inline bool BrightInUse()
{
    return (MemImgDrawState.DrawBright & 0xFFFFFF) != 0xFFFFFF;
}

// The parameter 0 .. 255 and its table rows.
inline void SetParam(KERNEL_CONTEXT* ctx, int param)
{
    ctx->Param = param;
    ctx->ParamRow = MemImgBlendScaleTable[param];
    ctx->SignedParamRow = MemImgBlendDeltaTable[param] + 256;
}

inline void FillContext(KERNEL_CONTEXT* ctx, const uint8_t* palette, uint32_t transColor)
{
    uint32_t bright = MemImgDrawState.DrawBright;
    SetParam(ctx, MemImgDrawState.BlendParam & 0xFF);
    for (int c = 0; c < 3; c++) ctx->BrightRow[c] = MemImgBlendScaleTable[(bright >> (8 * c)) & 0xFF];
    ctx->Palette = palette;
    ctx->TransColor = transColor;
    ctx->LevelTable = MemImgLevelTable;
}

template <typename T>
T LoadPixel(const uint8_t* p)
{
    T v;
    memcpy(&v, p, sizeof v);
    return v;
}

template <typename T>
void StorePixel(uint8_t* p, T v)
{
    memcpy(p, &v, sizeof v);
}

// Channel layouts of 16-bit R5G6B5 and 32-bit X8R8G8B8 pixels; channel 0 is blue, 1 green, 2 red. A pixel
// with alpha holds it in the byte above the colour.
template <typename PIXEL>
struct PIXEL_LAYOUT {
    using Pixel = PIXEL;
    static constexpr bool Wide = sizeof(PIXEL) == 4;
    static constexpr int Bits[3] = {Wide ? 8 : 5, Wide ? 8 : 6, Wide ? 8 : 5};
    static constexpr int Shift[3] = {0, Bits[0], Bits[0] + Bits[1]};
    // The packed add and subtract keep the lowest bits of green and red out of the sums.
    static constexpr uint32_t SumMask = Wide ? 0xFEFEFF : 0xF7DEF7DF;
    static constexpr uint32_t CarryMask = Wide ? 0x1010100 : 0x08210820;
    static constexpr uint32_t LowBitMask = Wide ? 0x10100 : 0x08210820;
    static constexpr int CarryShift = Wide ? 8 : 5;
    // A pixel read as a whole 32-bit value. A 16-bit one is kept so in its register: GCC would narrow its
    // shifts to 16 bits and spill it as 16 bits, and the wider reload of such a spill stalls.
    static uint32_t Load(const uint8_t* p)
    {
        uint32_t v = LoadPixel<PIXEL>(p);
        if constexpr (!Wide) __asm__("" : "+r"(v));
        return v;
    }
    static uint32_t PaletteEntry(const uint8_t* palette, uint32_t index)
    {
        return Load(palette + index * sizeof(PIXEL));
    }
    static uint32_t AlphaColor(uint32_t v) { return Wide ? v : v & 0xFFFF; }
    static int AlphaOf(uint32_t v) { return static_cast<int>(Wide ? v >> 24 : (v >> 16) & 0xFF); }
    // Blends of 32-bit pixels leave the fourth byte as it was.
    static uint32_t Untouched(uint32_t d) { return Wide ? d & 0xFF000000 : 0; }
};

using FORMAT_R5G6B5 = PIXEL_LAYOUT<uint16_t>;
using FORMAT_X8R8G8B8 = PIXEL_LAYOUT<uint32_t>;

// The layout of MEMIMG_COLOR_R5G6B5 or MEMIMG_COLOR_X8R8G8B8.
template <int ColorType>
using FORMAT_OF = std::conditional_t<ColorType == MEMIMG_COLOR_R5G6B5, FORMAT_R5G6B5, FORMAT_X8R8G8B8>;

template <class F>
inline int Channel(uint32_t v, int c)
{
    return static_cast<int>((v >> F::Shift[c]) & ((1u << F::Bits[c]) - 1));
}

// The saturating sum and difference of two packed pixels, all channels in one
// operation: the guard bits of CarryMask catch each channel's carry or borrow.
template <class F>
uint32_t PackedAdd(uint32_t s, uint32_t d)
{
    uint32_t t = (s & F::SumMask) + (d & F::SumMask);
    uint32_t carry = t & F::CarryMask;
    return t | (carry - (carry >> F::CarryShift)) | ((s | d) & F::LowBitMask);
}

template <class F>
uint32_t PackedSub(uint32_t s, uint32_t d)
{
    uint32_t t = (d | F::CarryMask) - (s & F::SumMask);
    uint32_t carry = t & F::CarryMask;
    return t & (carry - (carry >> F::CarryShift));
}

template <int Tint>
int Tinted(const KERNEL_CONTEXT& ctx, const VERTEX_TINT& tint, int c, int v)
{
    if constexpr (Tint == TINT_BRIGHT) return ctx.BrightRow[c][v];
    if constexpr (Tint == TINT_VERTEX) return (v * tint.Channel[c]) >> 8;
    return v;
}

// d moved toward t by w / 2^k in 32-bit wrap-around arithmetic, as the vertex
// colour's steps are defined.
inline uint32_t Toward32(uint32_t d, uint32_t t, uint32_t w, int k)
{
    return ((d << k) + (t - d) * w) >> k;
}

// None, alpha, inverted source and weighted multiply move each channel toward
// a target by the product of their factors (P, or the vertex alpha, the
// blend-image level Bf, the source alpha Sa).
template <class F, int Mode, bool Blend, int Tint, int Kind, bool UseAlpha>
void Op_Interpolate(const KERNEL_CONTEXT& ctx, uint32_t color, int sa, int bf, uint8_t* dest, const VERTEX_TINT& tint)
{
    using Pixel = typename F::Pixel;
    constexpr bool hasParam = Mode != DRAW_BLEND_NONE;
    constexpr bool vertex = Tint == TINT_VERTEX;
    constexpr int shift = 8 * (hasParam + Blend + UseAlpha);
    if constexpr (shift == 0 && Tint == TINT_NONE) {
        StorePixel<Pixel>(dest, static_cast<Pixel>(color));
        return;
    }
    // 16-bit pixels move by the parameter alone through the signed table row.
    constexpr bool signedRow = !F::Wide && hasParam && !Blend && !UseAlpha && !vertex;
    // Alpha-blended multiply-and-blend of 16-bit pixels keeps five more bits of the green product.
    constexpr bool fineGreen =
        !F::Wide && Mode == DRAW_BLEND_MULA && Kind == SOURCE_ALPHA && UseAlpha && !Blend && Tint == TINT_NONE;
    int64_t factor = 1;
    if (hasParam) factor *= vertex ? tint.Alpha : ctx.Param;
    if (Blend) factor *= bf;
    if (UseAlpha) factor *= sa;
    uint32_t d = F::Load(dest);
    // One 8-bit weight on 32-bit pixels: red and blue move together, as
    // (t w + d (256 - w)) >> 8 never carries out of a channel.
    if constexpr (F::Wide && shift == 8 && Mode != DRAW_BLEND_INVSRC && Mode != DRAW_BLEND_MULA && Tint == TINT_NONE) {
        uint32_t w = uint32_t(factor), keep = 256 - w;
        uint32_t rb = (((color & 0xFF00FF) * w + (d & 0xFF00FF) * keep) >> 8) & 0xFF00FF;
        uint32_t g = (((color & 0xFF00) * w + (d & 0xFF00) * keep) >> 8) & 0xFF00;
        StorePixel<Pixel>(dest, static_cast<Pixel>((d & 0xFF000000) | rb | g));
        return;
    }
    uint32_t out = F::Untouched(d);
    #pragma GCC unroll 3
    for (int c = 0; c < 3; c++) {
        int dc = Channel<F>(d, c);
        int sc = Channel<F>(color, c);
        int target;
        if constexpr (Mode == DRAW_BLEND_INVSRC) {
            target = Tinted<Tint>(ctx, tint, c, (1 << F::Bits[c]) - 1 - sc);
        } else if constexpr (Mode == DRAW_BLEND_MULA && vertex) {
            // The vertex colour's product is shifted once, after both multiplications.
            target = (sc * tint.Channel[c] * dc) >> (F::Bits[c] + 8);
            if constexpr (F::Wide) target &= 0xFF;
        } else if constexpr (Mode == DRAW_BLEND_MULA) {
            target = (Tinted<Tint>(ctx, tint, c, sc) * dc) >> F::Bits[c];
        } else {
            target = Tinted<Tint>(ctx, tint, c, sc);
        }
        int result;
        if constexpr (shift == 0) {
            result = target;
        } else if constexpr (signedRow) {
            result = dc + ctx.SignedParamRow[target - dc];
        } else if constexpr (vertex) {
            result = static_cast<int>(Toward32(uint32_t(dc), uint32_t(target), uint32_t(factor), shift));
        } else {
            if (fineGreen && c == 1) {
                int64_t h = (sc * dc) >> 1;
                result = static_cast<int>(((int64_t(dc) << 21) + (h - 32 * dc) * sa * ctx.Param) >> 21);
            } else {
                result = static_cast<int>(((int64_t(dc) << shift) + int64_t(target - dc) * factor) >> shift);
            }
        }
        // Vertex colours outside 0 .. 255 must not spill into the next channel.
        if constexpr (vertex) result &= (1 << F::Bits[c]) - 1;
        out |= uint32_t(result) << F::Shift[c];
    }
    StorePixel<Pixel>(dest, static_cast<Pixel>(out));
}

// Multiply: source times destination, scaled by powers of two.
template <class F, bool Blend, int Tint, bool UseAlpha>
void Op_Multiply(const KERNEL_CONTEXT& ctx, uint32_t color, int sa, int bf, uint8_t* dest, const VERTEX_TINT& tint)
{
    using Pixel = typename F::Pixel;
    constexpr int shift = 8 * (Blend + UseAlpha);
    uint64_t factor = 1;
    if (Blend) factor *= bf;
    if (UseAlpha) factor *= sa;
    uint32_t d = F::Load(dest);
    uint32_t out = F::Untouched(d);
    #pragma GCC unroll 3
    for (int c = 0; c < 3; c++) {
        if constexpr (Tint == TINT_VERTEX) {
            // In 32 bits: with both weights the vertex colour's product is shifted first.
            uint32_t m = uint32_t(Channel<F>(color, c)) * uint32_t(tint.Channel[c]);
            int n = F::Bits[c] + shift;
            if (Blend && UseAlpha) m >>= 8;
            else n += 8;
            uint32_t product = m * uint32_t(Channel<F>(d, c)) * uint32_t(factor);
            out |= ((product >> n) & ((1u << F::Bits[c]) - 1)) << F::Shift[c];
        } else {
            uint64_t product = uint64_t(Tinted<Tint>(ctx, tint, c, Channel<F>(color, c))) * Channel<F>(d, c) * factor;
            out |= uint32_t(product >> (F::Bits[c] + shift)) << F::Shift[c];
        }
    }
    StorePixel<Pixel>(dest, static_cast<Pixel>(out));
}

// Add and subtract: the source scaled by its factors, packed.
template <class F, bool Blend, int Tint, int Kind, bool UseAlpha>
uint32_t ScaledSource(const KERNEL_CONTEXT& ctx, uint32_t color, int sa, int bf, const VERTEX_TINT& tint = NO_TINT)
{
    constexpr int weightShift = 8 * (Blend + UseAlpha);
    // 16-bit alpha sources with a coloured bright weight the channel before bright.
    constexpr bool alphaFirst = !F::Wide && Kind == SOURCE_ALPHA && UseAlpha && !Blend && Tint == TINT_BRIGHT;
    uint32_t weight = 1;
    if (Blend) weight *= bf;
    if (UseAlpha) weight *= sa;
    uint32_t s = 0;
    #pragma GCC unroll 3
    for (int c = 0; c < 3; c++) {
        int sc = Channel<F>(color, c);
        uint32_t v;
        if constexpr (Tint == TINT_VERTEX) {
            // In 32 bits, the vertex alpha in the parameter's place; with both
            // weights the vertex colour's product is shifted first.
            uint32_t m = uint32_t(sc) * uint32_t(tint.Channel[c]);
            if constexpr (Blend && UseAlpha) m >>= 8;
            constexpr int vertexShift = Blend && UseAlpha ? 24 : 16 + weightShift;
            v = ((m * weight * uint32_t(tint.Alpha)) >> vertexShift) & ((1u << F::Bits[c]) - 1);
        } else if constexpr (F::Wide && weightShift != 0) {
            v = uint32_t((uint64_t(Tinted<Tint>(ctx, tint, c, sc)) * weight * ctx.Param) >> (weightShift + 8));
        } else if constexpr (alphaFirst) {
            v = ctx.ParamRow[ctx.BrightRow[c][(sc * sa) >> 8]];
        } else {
            v = ctx.ParamRow[(uint64_t(Tinted<Tint>(ctx, tint, c, sc)) * weight) >> weightShift];
        }
        s |= v << F::Shift[c];
    }
    return s;
}

// The scaled source added to or subtracted from the pixel, all channels
// saturating in one packed operation.
template <class F, int Mode>
void Op_Combine(uint32_t s, uint8_t* dest)
{
    using Pixel = typename F::Pixel;
    uint32_t d = F::Load(dest);
    StorePixel<Pixel>(dest, static_cast<Pixel>(Mode == DRAW_BLEND_ADD ? PackedAdd<F>(s, d) : PackedSub<F>(s, d)));
}

// The blend of one pixel: the source colour with its alpha sa and blend-image
// level bf (each used when the variant says so) into the pixel at dest.
template <class F, int Mode, bool Blend, int Tint, int Kind, bool UseAlpha>
void Op_Apply(const KERNEL_CONTEXT& ctx, uint32_t color, int sa, int bf, uint8_t* dest,
              const VERTEX_TINT& tint = NO_TINT)
{
    if constexpr (Mode == DRAW_BLEND_ADD || Mode == DRAW_BLEND_SUB) {
        Op_Combine<F, Mode>(ScaledSource<F, Blend, Tint, Kind, UseAlpha>(ctx, color, sa, bf, tint), dest);
    } else if constexpr (Mode == DRAW_BLEND_MUL) {
        Op_Multiply<F, Blend, Tint, UseAlpha>(ctx, color, sa, bf, dest, tint);
    } else {
        Op_Interpolate<F, Mode, Blend, Tint, Kind, UseAlpha>(ctx, color, sa, bf, dest, tint);
    }
}

template <class F, int Mode, bool Blend, int Tint, int Kind>
void Op_Draw(const KERNEL_CONTEXT& ctx, int pixelClass, const SOURCE_PIXEL& s, int bf, uint8_t* dest,
             const VERTEX_TINT& tint = NO_TINT)
{
    if (Kind == SOURCE_ALPHA && pixelClass == PIXEL_TRANSLUCENT) {
        Op_Apply<F, Mode, Blend, Tint, Kind, Kind == SOURCE_ALPHA>(ctx, s.Color, s.Alpha, bf, dest, tint);
    } else {
        Op_Apply<F, Mode, Blend, Tint, Kind, false>(ctx, s.Color, s.Alpha, bf, dest, tint);
    }
}

template <class F, int Kind>
SOURCE_PIXEL Source_Fetch(const KERNEL_CONTEXT& ctx, const uint8_t* p)
{
    if constexpr (Kind == SOURCE_PALETTE) {
        uint32_t index = *p;
        return {F::PaletteEntry(ctx.Palette, index), index, 255};
    } else if constexpr (Kind == SOURCE_PLAIN) {
        uint32_t v = F::Load(p);
        return {v, v, 255};
    } else {
        uint32_t v = LoadPixel<uint32_t>(p);
        return {F::AlphaColor(v), v, F::AlphaOf(v)};
    }
}

// With the test on: the transparent colour, or alpha 0, leaves the pixel
// alone and alpha 255 draws opaque. Alpha 0 skips in every mode: weighing by
// it would leave the pixel in the others, but blacken it under multiply, and
// the skip table leaves it too. With the test off an alpha source blends every
// pixel by its alpha, unless the plain blit copies it (copyAlpha).
template <int Kind, bool Trans, bool CopyAlpha>
int Source_Classify(const KERNEL_CONTEXT& ctx, const SOURCE_PIXEL& s)
{
    if constexpr (Kind != SOURCE_ALPHA) {
        return Trans && s.Key == ctx.TransColor ? PIXEL_SKIP : PIXEL_OPAQUE;
    } else {
        if constexpr (!Trans) return CopyAlpha ? PIXEL_OPAQUE : PIXEL_TRANSLUCENT;
        if (s.Alpha == 0) return PIXEL_SKIP;
        return s.Alpha == 255 ? PIXEL_OPAQUE : PIXEL_TRANSLUCENT;
    }
}

template <bool Blend>
int Blend_Level(const KERNEL_CONTEXT& ctx, const uint8_t* blend)
{
    if constexpr (Blend) return ctx.LevelTable[*blend];
    return 0;
}

// One visited pixel: fetch, the transparency or alpha decision, then the
// mode's operation. CopyAlpha copies an alpha source as it is (the plain blit).
template <class F, int Kind, int Mode, bool Blend, int Tint, bool Trans, bool CopyAlpha = false>
inline void Pixel(const KERNEL_CONTEXT& ctx, const uint8_t* texel, const uint8_t* blend, uint8_t* dest,
                  const VERTEX_TINT& tint = NO_TINT)
{
    SOURCE_PIXEL pixel = Source_Fetch<F, Kind>(ctx, texel);
    int pixelClass = Source_Classify<Kind, Trans, CopyAlpha>(ctx, pixel);
    if (pixelClass == PIXEL_SKIP) return;
    Op_Draw<F, Mode, Blend, Tint, Kind>(ctx, pixelClass, pixel, Blend_Level<Blend>(ctx, blend), dest, tint);
}

} // namespace Kernel
} // namespace Harvo
