// Software blitters and CPU filters, vector rows: the body of every row, written once over the
// vector type and intrinsic names that the including file gives (SSE2 or AVX2,
// with HV_SIMD_ORDER putting packed halves back in order) in its own namespace. Channels widen to 16 bits, where s x w + d x (256 - w)
// never passes 65280, so the shift by 8 equals the kernels' d + ((s - d) x w >> 8).

#define HV_SIMD_CALL(P, NAME) P##_##NAME
#define HV_SIMD_DEFINE_VEC(T, P, S, N)                                                                          \
    struct VEC {                                                                                                \
        using V = T;                                                                                            \
        static constexpr int LANES = N;                                                                         \
        static V Load(const uint8_t* p) { return HV_SIMD_CALL(P, loadu_##S)(reinterpret_cast<const V*>(p)); }   \
        static void Store(uint8_t* p, V v) { HV_SIMD_CALL(P, storeu_##S)(reinterpret_cast<V*>(p), v); }         \
        static V Zero() { return HV_SIMD_CALL(P, setzero_##S)(); }                                              \
        static V Set16(int v) { return HV_SIMD_CALL(P, set1_epi16)(static_cast<short>(v)); }                   \
        static V Set32(uint32_t v) { return HV_SIMD_CALL(P, set1_epi32)(static_cast<int>(v)); }                \
        static V UnpackLo8(V a, V b) { return HV_SIMD_CALL(P, unpacklo_epi8)(a, b); }                          \
        static V UnpackHi8(V a, V b) { return HV_SIMD_CALL(P, unpackhi_epi8)(a, b); }                          \
        static V UnpackLo32(V a, V b) { return HV_SIMD_CALL(P, unpacklo_epi32)(a, b); }                        \
        static V UnpackHi32(V a, V b) { return HV_SIMD_CALL(P, unpackhi_epi32)(a, b); }                        \
        static V Pack16(V a, V b) { return HV_SIMD_CALL(P, packus_epi16)(a, b); }                              \
        static V Mul16(V a, V b) { return HV_SIMD_CALL(P, mullo_epi16)(a, b); }                                \
        static V Add16(V a, V b) { return HV_SIMD_CALL(P, add_epi16)(a, b); }                                  \
        static V Sub16(V a, V b) { return HV_SIMD_CALL(P, sub_epi16)(a, b); }                                  \
        static V Shr16By8(V a) { return HV_SIMD_CALL(P, srli_epi16)(a, 8); }                                   \
        static V Shr32By24(V a) { return HV_SIMD_CALL(P, srli_epi32)(a, 24); }                                 \
        static V Shl32By16(V a) { return HV_SIMD_CALL(P, slli_epi32)(a, 16); }                                 \
        static V And(V a, V b) { return HV_SIMD_CALL(P, and_##S)(a, b); }                                       \
        static V Or(V a, V b) { return HV_SIMD_CALL(P, or_##S)(a, b); }                                         \
        static V CmpEq32(V a, V b) { return HV_SIMD_CALL(P, cmpeq_epi32)(a, b); }                              \
        static V Select(V m, V a, V b) { return Or(And(m, a), HV_SIMD_CALL(P, andnot_##S)(m, b)); }             \
        static V Xor(V a, V b) { return HV_SIMD_CALL(P, xor_##S)(a, b); }                                       \
        static V CmpEq16(V a, V b) { return HV_SIMD_CALL(P, cmpeq_epi16)(a, b); }                              \
        static V MulHiU16(V a, V b) { return HV_SIMD_CALL(P, mulhi_epu16)(a, b); }                             \
        template <int K> static V Shr16(V a) { return HV_SIMD_CALL(P, srli_epi16)(a, K); }                     \
        template <int K> static V Shl16(V a) { return HV_SIMD_CALL(P, slli_epi16)(a, K); }                     \
        template <int K> static V Sar16(V a) { return HV_SIMD_CALL(P, srai_epi16)(a, K); }                     \
        static V Low16Of32(V a) { return HV_SIMD_CALL(P, srai_epi32)(HV_SIMD_CALL(P, slli_epi32)(a, 16), 16); } \
        static V Byte2Of32(V a) { return HV_SIMD_CALL(P, and_##S)(HV_SIMD_CALL(P, srli_epi32)(a, 16), Set32(255)); } \
        /* Two vectors of 32-bit values within the int16 range into one of 16-bit values, in order. */         \
        static V Narrow32(V a, V b) { return HV_SIMD_ORDER(HV_SIMD_CALL(P, packs_epi32)(a, b)); }               \
        /* The forms below work within each 128-bit half, four pixels at a time. */                            \
        static V PackS32(V a, V b) { return HV_SIMD_CALL(P, packs_epi32)(a, b); }                              \
        static V UnpackLo16(V a, V b) { return HV_SIMD_CALL(P, unpacklo_epi16)(a, b); }                        \
        template <int K> static V ShrBytes(V a) { return HV_SIMD_CALL(P, srli_##S)(a, K); }                    \
        static V MulAdd16(V a, V b) { return HV_SIMD_CALL(P, madd_epi16)(a, b); }                              \
        static V Add32(V a, V b) { return HV_SIMD_CALL(P, add_epi32)(a, b); }                                  \
        static V CmpGt32(V a, V b) { return HV_SIMD_CALL(P, cmpgt_epi32)(a, b); }                              \
        template <int K> static V Shr32(V a) { return HV_SIMD_CALL(P, srli_epi32)(a, K); }                     \
        template <int K> static V Sar32(V a) { return HV_SIMD_CALL(P, srai_epi32)(a, K); }                     \
        static V MulHi16(V a, V b) { return HV_SIMD_CALL(P, mulhi_epi16)(a, b); }                              \
        static V Min16(V a, V b) { return HV_SIMD_CALL(P, min_epi16)(a, b); }                                  \
        static V Max16(V a, V b) { return HV_SIMD_CALL(P, max_epi16)(a, b); }                                  \
        static V SubSatU16(V a, V b) { return HV_SIMD_CALL(P, subs_epu16)(a, b); }                             \
        static V CmpGt16(V a, V b) { return HV_SIMD_CALL(P, cmpgt_epi16)(a, b); }                              \
        /* Word 3 of each pixel (its alpha, once widened) in all four words. */                                 \
        static V SpreadWord3(V a)                                                                               \
        {                                                                                                       \
            return HV_SIMD_CALL(P, shufflehi_epi16)(HV_SIMD_CALL(P, shufflelo_epi16)(a, 0xFF), 0xFF);           \
        }                                                                                                       \
    };

// The arguments expand before they are pasted.
#define HV_SIMD_DEFINE(...) HV_SIMD_DEFINE_VEC(__VA_ARGS__)
HV_SIMD_DEFINE(HV_SIMD_TYPE, HV_SIMD_PREFIX, HV_SIMD_SUFFIX, HV_SIMD_LANES)

// The colour bytes blended by the 16-bit weights of the pixels' halves; the fourth byte stays d's.
inline typename VEC::V Blend(typename VEC::V s, typename VEC::V d, typename VEC::V wLow, typename VEC::V wHigh)
{
    using V = typename VEC::V;
    V zero = VEC::Zero();
    V full = VEC::Set16(256);
    V low = VEC::Add16(VEC::Mul16(VEC::UnpackLo8(s, zero), wLow),
                       VEC::Mul16(VEC::UnpackLo8(d, zero), VEC::Sub16(full, wLow)));
    V high = VEC::Add16(VEC::Mul16(VEC::UnpackHi8(s, zero), wHigh),
                        VEC::Mul16(VEC::UnpackHi8(d, zero), VEC::Sub16(full, wHigh)));
    V n = VEC::Pack16(VEC::Shr16By8(low), VEC::Shr16By8(high));
    return VEC::Or(VEC::And(n, VEC::Set32(0x00FFFFFF)), VEC::And(d, VEC::Set32(0xFF000000u)));
}

inline typename VEC::V RowPixels(int kind, const SIMD_ROW& row, typename VEC::V s, typename VEC::V d)
{
    using V = typename VEC::V;
    if (kind == SIMD_ROW_ALPHA) {
        V a = VEC::Shr32By24(s);
        V w = VEC::Or(a, VEC::Shl32By16(a));
        V n = Blend(s, d, VEC::UnpackLo32(w, w), VEC::UnpackHi32(w, w));
        return VEC::Select(VEC::CmpEq32(a, VEC::Set32(255)), s, n);
    }
    V p = VEC::Set16(row.Param);
    V n = kind == SIMD_ROW_KEY_COPY ? s : Blend(s, d, p, p);
    if (kind == SIMD_ROW_BLEND) return n;
    return VEC::Select(VEC::CmpEq32(s, VEC::Set32(row.Key)), d, n);
}

template <int Kind>
int Row(const SIMD_ROW& row, const uint8_t* source, uint8_t* destination, int n)
{
    int i = 0;
    for (; i + VEC::LANES <= n; i += VEC::LANES) {
        typename VEC::V s = VEC::Load(source + 4 * i);
        typename VEC::V d = VEC::Load(destination + 4 * i);
        VEC::Store(destination + 4 * i, RowPixels(Kind, row, s, d));
    }
    return i;
}

// ---- R5G6B5 destinations: each channel in its own 16-bit lanes.

// op(source channel, destination channel) on blue, green and red, joined again.
template <typename OP>
inline typename VEC::V PerChannel16(typename VEC::V s, typename VEC::V d, OP op)
{
    using V = typename VEC::V;
    V five = VEC::Set16(31), six = VEC::Set16(63);
    V b = op(VEC::And(s, five), VEC::And(d, five));
    V g = op(VEC::And(VEC::template Shr16<5>(s), six), VEC::And(VEC::template Shr16<5>(d), six));
    V r = op(VEC::template Shr16<11>(s), VEC::template Shr16<11>(d));
    return VEC::Or(VEC::Or(b, VEC::template Shl16<5>(g)), VEC::template Shl16<11>(r));
}

// d + (s - d) x p / 255 truncated toward zero: |(s - d) x p| <= 16065, where
// ((n + 1) x 257) >> 16 is n / 255 exactly.
inline typename VEC::V Blend16(typename VEC::V s, typename VEC::V d, int param)
{
    using V = typename VEC::V;
    V p = VEC::Set16(param), one = VEC::Set16(1), k = VEC::Set16(257);
    return PerChannel16(s, d, [&](V sc, V dc) {
        V x = VEC::Mul16(VEC::Sub16(sc, dc), p);
        V sign = VEC::template Sar16<15>(x);
        V n = VEC::Sub16(VEC::Xor(x, sign), sign);
        V q = VEC::MulHiU16(VEC::Add16(n, one), k);
        return VEC::Add16(dc, VEC::Sub16(VEC::Xor(q, sign), sign));
    });
}

// (d x 256 + (s - d) x a) >> 8, rounding down; the sum stays within the int16 range.
inline typename VEC::V AlphaBlend16(typename VEC::V s, typename VEC::V d, typename VEC::V a)
{
    using V = typename VEC::V;
    return PerChannel16(s, d, [&](V sc, V dc) {
        return VEC::template Sar16<8>(VEC::Add16(VEC::template Shl16<8>(dc), VEC::Mul16(VEC::Sub16(sc, dc), a)));
    });
}

// The lanes whose source equals the transparent colour; none when the colour has more than 16 bits.
inline typename VEC::V KeyLanes16(const SIMD_ROW& row, typename VEC::V s)
{
    return row.Key > 0xFFFF ? VEC::Zero() : VEC::CmpEq16(s, VEC::Set16(static_cast<int>(row.Key)));
}

template <int Kind>
int Row16(const SIMD_ROW& row, const uint8_t* source, uint8_t* destination, int n)
{
    using V = typename VEC::V;
    constexpr int PIXELS = 2 * VEC::LANES;
    constexpr bool alphaLayout = Kind == SIMD_ROW16_ALPHA || Kind == SIMD_ROW16_COLOR;
    int i = 0;
    for (; i + PIXELS <= n; i += PIXELS) {
        V d = VEC::Load(destination + 2 * i);
        V s, out;
        if constexpr (alphaLayout) {
            V lo = VEC::Load(source + 4 * i), hi = VEC::Load(source + 4 * i + 4 * VEC::LANES);
            s = VEC::Narrow32(VEC::Low16Of32(lo), VEC::Low16Of32(hi));
            if constexpr (Kind == SIMD_ROW16_COLOR) {
                out = s;
            } else {
                V a = VEC::Narrow32(VEC::Byte2Of32(lo), VEC::Byte2Of32(hi));
                out = VEC::Select(VEC::CmpEq16(a, VEC::Set16(255)), s, AlphaBlend16(s, d, a));
            }
        } else {
            s = VEC::Load(source + 2 * i);
            out = Kind == SIMD_ROW16_KEY_COPY ? s : Blend16(s, d, row.Param);
            if constexpr (Kind != SIMD_ROW16_BLEND) out = VEC::Select(KeyLanes16(row, s), d, out);
        }
        VEC::Store(destination + 2 * i, out);
    }
    return i;
}

// ---- Filter rows over straight BGRA pixels.

// 466 b + 2404 g + 1224 r of each pixel as a 32-bit lane: blue and red sit in
// the 16-bit halves of one lane, green alone in the other, so two multiply-adds make it.
inline typename VEC::V Luminance(typename VEC::V s)
{
    using V = typename VEC::V;
    V blueRed = VEC::And(s, VEC::Set32(0x00FF00FF));
    V green = VEC::And(VEC::template Shr32<8>(s), VEC::Set32(255));
    return VEC::Add32(VEC::MulAdd16(blueRed, VEC::Set32((1224u << 16) | 466u)),
                      VEC::MulAdd16(green, VEC::Set32(2404)));
}

// Four 32-bit lanes each of blue, green, red and alpha (within the int16 range)
// into pixels, every channel clamped to 0-255 as the pixel bodies clamp it.
inline typename VEC::V JoinChannels(typename VEC::V b, typename VEC::V g, typename VEC::V r, typename VEC::V a)
{
    using V = typename VEC::V;
    // Bytes per half: four blue, four red, four green, four alpha.
    V planes = VEC::Pack16(VEC::PackS32(b, r), VEC::PackS32(g, a));
    V pairs = VEC::UnpackLo8(planes, VEC::template ShrBytes<8>(planes));
    return VEC::UnpackLo16(pairs, VEC::template ShrBytes<8>(pairs));
}

inline typename VEC::V Mono(const SIMD_FILTER_ROW& row, typename VEC::V s)
{
    using V = typename VEC::V;
    V l = Luminance(s);
    auto channel = [&](int i) { return VEC::template Sar32<12>(VEC::Add32(l, VEC::Set32(row.Offset[i]))); };
    return JoinChannels(channel(0), channel(1), channel(2), VEC::template Shr32<24>(s));
}

// s b / 128 rounded up, for channels of 0-255: s b + 127 still fits an unsigned word.
inline typename VEC::V ProductBy128Up(typename VEC::V s, typename VEC::V b)
{
    return VEC::template Shr16<7>(VEC::Add16(VEC::Mul16(s, b), VEC::Set16(127)));
}

// Overlay decided by one of its inputs, at most 255: from 128 the screen half
// (512 (s + b) - 2 s b) >> 8, which is 2 (s + b) less s b / 128 rounded up, less
// 255; below it the multiply half s b / 128.
inline typename VEC::V OverlayBy(typename VEC::V decide, typename VEC::V s, typename VEC::V b)
{
    using V = typename VEC::V;
    V sum = VEC::Add16(s, b);
    V screen = VEC::Sub16(VEC::Sub16(VEC::Add16(sum, sum), ProductBy128Up(s, b)), VEC::Set16(255));
    V multiply = VEC::template Shr16<7>(VEC::Mul16(s, b));
    V out = VEC::Select(VEC::CmpGt16(decide, VEC::Set16(127)), screen, multiply);
    return VEC::Min16(out, VEC::Set16(255));
}

// The channel formula f(s, b) of a colour blend on 16-bit words of 0-255.
template <int Kind>
inline typename VEC::V BlendFormula(typename VEC::V s, typename VEC::V b)
{
    using V = typename VEC::V;
    V full = VEC::Set16(255);
    if constexpr (Kind == SIMD_FILTER_BLEND_NORMAL) return b;
    else if constexpr (Kind == SIMD_FILTER_BLEND_MULTIPLY) return VEC::Shr16By8(VEC::Mul16(s, b));
    else if constexpr (Kind == SIMD_FILTER_BLEND_DIFFERENCE) return VEC::SubSatU16(s, b);
    else if constexpr (Kind == SIMD_FILTER_BLEND_ADD) return VEC::Min16(VEC::Add16(s, b), full);
    else if constexpr (Kind == SIMD_FILTER_BLEND_SCREEN)
        return VEC::Sub16(full, VEC::Shr16By8(VEC::Mul16(VEC::Sub16(full, s), VEC::Sub16(full, b))));
    else if constexpr (Kind == SIMD_FILTER_BLEND_OVERLAY) return OverlayBy(s, s, b);
    else if constexpr (Kind == SIMD_FILTER_BLEND_DARKEN) return VEC::Min16(s, b);
    else if constexpr (Kind == SIMD_FILTER_BLEND_LIGHTEN) return VEC::Max16(s, b);
    else if constexpr (Kind == SIMD_FILTER_BLEND_HARD_LIGHT) return OverlayBy(b, s, b);
    // Exclusion: (256 (s + b) - 2 s b) >> 8 is s + b less s b / 128 rounded up.
    else return VEC::Min16(VEC::Sub16(VEC::Add16(s, b), ProductBy128Up(s, b)), full);
}

// s + ((f(s, b) - s) x ratio x b alpha >> 16) on the colour words of one half,
// the 16-bit ratio x alpha taken as signed by the multiply and mended where it passes 32767.
template <int Kind>
inline typename VEC::V BlendHalf(typename VEC::V s, typename VEC::V b, typename VEC::V ratio)
{
    using V = typename VEC::V;
    V ra = VEC::Mul16(VEC::SpreadWord3(b), ratio);
    V x = VEC::Sub16(BlendFormula<Kind>(s, b), s);
    V q = VEC::Add16(VEC::MulHi16(x, ra), VEC::And(x, VEC::template Sar16<15>(ra)));
    return VEC::Add16(s, q);
}

// Pixels i onwards; the blend row is read only by the blends (the filters have none).
template <int Kind>
inline typename VEC::V FilterPixels(const SIMD_FILTER_ROW& row, typename VEC::V s, const uint8_t* blend,
                                    const uint8_t* destination, int i)
{
    using V = typename VEC::V;
    if constexpr (Kind == SIMD_FILTER_INVERT) {
        return VEC::Xor(s, VEC::Set32(0x00FFFFFF));
    } else if constexpr (Kind == SIMD_FILTER_MONO) {
        return Mono(row, s);
    } else if constexpr (Kind == SIMD_FILTER_CLIP_BELOW || Kind == SIMD_FILTER_CLIP_ABOVE) {
        V l = Luminance(s), t = VEC::Set32(static_cast<uint32_t>(row.Threshold));
        V clipped = Kind == SIMD_FILTER_CLIP_BELOW ? VEC::CmpGt32(t, l) : VEC::CmpGt32(l, t);
        V fill = row.Fill ? VEC::Set32(row.Word[0]) : VEC::Load(destination + 4 * i);
        return VEC::Select(clipped, fill, s);
    } else if constexpr (Kind == SIMD_FILTER_TWO_COLOR) {
        V dark = VEC::CmpGt32(VEC::Set32(static_cast<uint32_t>(row.Threshold)), Luminance(s));
        return VEC::Select(dark, VEC::Set32(row.Word[0]), VEC::Set32(row.Word[1]));
    } else if constexpr (Kind == SIMD_FILTER_REPLACEMENT) {
        return VEC::Select(VEC::CmpEq32(s, VEC::Set32(row.Word[0])), VEC::Set32(row.Word[1]), s);
    } else if constexpr (Kind == SIMD_FILTER_PREMULTIPLY) {
        V zero = VEC::Zero();
        auto half = [](V c) { return VEC::Shr16By8(VEC::Mul16(c, VEC::SpreadWord3(c))); };
        V n = VEC::Pack16(half(VEC::UnpackLo8(s, zero)), half(VEC::UnpackHi8(s, zero)));
        return VEC::Select(VEC::Set32(0xFF000000u), s, n);
    } else {
        V b = VEC::Load(blend + 4 * i), zero = VEC::Zero(), ratio = VEC::Set16(row.Ratio);
        V lo = BlendHalf<Kind>(VEC::UnpackLo8(s, zero), VEC::UnpackLo8(b, zero), ratio);
        V hi = BlendHalf<Kind>(VEC::UnpackHi8(s, zero), VEC::UnpackHi8(b, zero), ratio);
        return VEC::Select(VEC::Set32(0xFF000000u), s, VEC::Pack16(lo, hi));
    }
}

template <int Kind>
int FilterRow(const SIMD_FILTER_ROW& row, const uint8_t* source, const uint8_t* blend, uint8_t* destination, int n)
{
    int i = 0;
    for (; i + VEC::LANES <= n; i += VEC::LANES) {
        typename VEC::V s = VEC::Load(source + 4 * i);
        VEC::Store(destination + 4 * i, FilterPixels<Kind>(row, s, blend, destination, i));
    }
    return i;
}

#include "HvMemImgSimdBlendRows.h"
#include "HvMemImgSimdGaussRows.h"
#include "HvMemImgSimdToneRows.h"

const SIMD_ROWS Rows = {
    {&Row<SIMD_ROW_ALPHA>, &Row<SIMD_ROW_BLEND>, &Row<SIMD_ROW_KEY_COPY>, &Row<SIMD_ROW_KEY_BLEND>},
    {&Row16<SIMD_ROW16_BLEND>, &Row16<SIMD_ROW16_KEY_COPY>, &Row16<SIMD_ROW16_KEY_BLEND>, &Row16<SIMD_ROW16_ALPHA>,
     &Row16<SIMD_ROW16_COLOR>},
    {&FilterRow<SIMD_FILTER_INVERT>, &FilterRow<SIMD_FILTER_MONO>, &FilterRow<SIMD_FILTER_CLIP_BELOW>,
     &FilterRow<SIMD_FILTER_CLIP_ABOVE>, &FilterRow<SIMD_FILTER_TWO_COLOR>, &FilterRow<SIMD_FILTER_REPLACEMENT>,
     &FilterRow<SIMD_FILTER_PREMULTIPLY>, &FilterRow<SIMD_FILTER_BLEND_NORMAL>, &FilterRow<SIMD_FILTER_BLEND_MULTIPLY>,
     &FilterRow<SIMD_FILTER_BLEND_DIFFERENCE>, &FilterRow<SIMD_FILTER_BLEND_ADD>, &FilterRow<SIMD_FILTER_BLEND_SCREEN>,
     &FilterRow<SIMD_FILTER_BLEND_DARKEN>, &FilterRow<SIMD_FILTER_BLEND_LIGHTEN>, &FilterRow<SIMD_FILTER_BLEND_OVERLAY>,
     &FilterRow<SIMD_FILTER_BLEND_HARD_LIGHT>, &FilterRow<SIMD_FILTER_BLEND_EXCLUSION>,
     &BlendKindRow<SIMD_FILTER_BLEND_DODGE>, &BlendKindRow<SIMD_FILTER_BLEND_BURN>,
     &BlendKindRow<SIMD_FILTER_BLEND_SOFT_LIGHT>, &BlendKindRow<SIMD_FILTER_BLEND_NORMAL_ALPHA>,
     &BlendKindRow<SIMD_FILTER_BLEND_ADD_ALPHA>, &BlendKindRow<SIMD_FILTER_BLEND_MULTIPLE_A_ONLY>,
     &BlendKindRow<SIMD_FILTER_BLEND_NORMAL_PMA>, &BlendKindRow<SIMD_FILTER_BLEND_MULTIPLY_PMA>,
     &BlendKindRow<SIMD_FILTER_BLEND_DIFFERENCE_PMA>, &BlendKindRow<SIMD_FILTER_BLEND_ADD_PMA>,
     &BlendKindRow<SIMD_FILTER_BLEND_SCREEN_PMA>, &BlendKindRow<SIMD_FILTER_BLEND_OVERLAY_PMA>,
     &BlendKindRow<SIMD_FILTER_BLEND_DODGE_PMA>, &BlendKindRow<SIMD_FILTER_BLEND_BURN_PMA>,
     &BlendKindRow<SIMD_FILTER_BLEND_DARKEN_PMA>, &BlendKindRow<SIMD_FILTER_BLEND_LIGHTEN_PMA>,
     &BlendKindRow<SIMD_FILTER_BLEND_SOFT_LIGHT_PMA>, &BlendKindRow<SIMD_FILTER_BLEND_HARD_LIGHT_PMA>,
     &BlendKindRow<SIMD_FILTER_BLEND_EXCLUSION_PMA>, &BlendKindRow<SIMD_FILTER_BLEND_NORMAL_ALPHA_PMA>,
     &BlendKindRow<SIMD_FILTER_BLEND_ADD_ALPHA_PMA>, &BlendKindRow<SIMD_FILTER_BLEND_MULTIPLE_A_ONLY_PMA>,
     // Tone rows.
     &ToneRow<SIMD_FILTER_BRIGHTNESS_SCALE>, &ToneRow<SIMD_FILTER_BRIGHTNESS_SCALE_PMA>, &ToneRow<SIMD_FILTER_HSB_SHIFT>,
     &ToneRow<SIMD_FILTER_HSB_SHIFT_PMA>, &ToneRow<SIMD_FILTER_HSB_SET>, &ToneRow<SIMD_FILTER_HSB_SET_PMA>,
     &ToneRow<SIMD_FILTER_CLIP_BELOW_PMA>, &ToneRow<SIMD_FILTER_CLIP_ABOVE_PMA>, &ToneRow<SIMD_FILTER_INVERT_PMA>,
     &ToneRow<SIMD_FILTER_TWO_COLOR_PMA>, &ToneRow<SIMD_FILTER_REPLACEMENT_PMA>, &ToneRow<SIMD_FILTER_UNPREMULTIPLY>,
     &ToneRow<SIMD_FILTER_GRADIENT_MAP>, &ToneRow<SIMD_FILTER_GRADIENT_MAP_PMA>,
     &ToneRow<SIMD_FILTER_YUV>, &ToneRow<SIMD_FILTER_YUV_ALPHA>, &ToneRow<SIMD_FILTER_RGBA_MIX>},
    {&GaussPairs, {&GaussRow<4>, &GaussRow<8>, &GaussRow<16>}},
};
