// CPU blends, vector rows with one pixel to a 32-bit lane: the kinds whose
// formula divides or looks up (dodge, burn, soft light), the alpha kinds and the
// premultiplied twins of every kind, which un-premultiply, blend and premultiply
// again. Each gives the pixel bodies' bytes. Included by HvMemImgSimdRows.h
// after its VEC, in the namespace of the vector level.
//
// Divisions go through floats only where the float result truncates to the
// integer quotient: a quotient below 256 that is not whole lies at least
// 1 / divisor below the next integer, which is more than a float's rounding
// error there for every divisor up to 65280.

#define HV_SIMD_DEFINE_LANES_VEC(P, S)                                                                       \
    struct LANES {                                                                                           \
        using V = VEC::V;                                                                                    \
        using F = decltype(HV_SIMD_CALL(P, setzero_ps)());                                                   \
        static V Sub32(V a, V b) { return HV_SIMD_CALL(P, sub_epi32)(a, b); }                                \
        template <int K> static V Shl32(V a) { return HV_SIMD_CALL(P, slli_epi32)(a, K); }                   \
        static F Set(float v) { return HV_SIMD_CALL(P, set1_ps)(v); }                                        \
        static F From(V a) { return HV_SIMD_CALL(P, cvtepi32_ps)(a); }                                       \
        static V Trunc(F a) { return HV_SIMD_CALL(P, cvttps_epi32)(a); }                                     \
        /* For floats that hold whole numbers. */                                                            \
        static V Whole(F a) { return HV_SIMD_CALL(P, cvtps_epi32)(a); }                                      \
        static F Add(F a, F b) { return HV_SIMD_CALL(P, add_ps)(a, b); }                                     \
        static F Mul(F a, F b) { return HV_SIMD_CALL(P, mul_ps)(a, b); }                                     \
        static F Div(F a, F b) { return HV_SIMD_CALL(P, div_ps)(a, b); }                                     \
        static F Min(F a, F b) { return HV_SIMD_CALL(P, min_ps)(a, b); }                                     \
        static F Max(F a, F b) { return HV_SIMD_CALL(P, max_ps)(a, b); }                                     \
        static F Keep(F a, V mask) { return HV_SIMD_CALL(P, and_ps)(a, HV_SIMD_CALL(P, cast##S##_ps)(mask)); } \
    };

// The arguments expand before they are pasted.
#define HV_SIMD_DEFINE_LANES(...) HV_SIMD_DEFINE_LANES_VEC(__VA_ARGS__)
HV_SIMD_DEFINE_LANES(HV_SIMD_PREFIX, HV_SIMD_SUFFIX)

// Blue, green, red and alpha of each pixel, 0-255 in its own 32-bit lane. The
// channels are named rather than indexed, which keeps them in registers.
struct CHANNEL_PLANES {
    LANES::V B, G, R, A;
};

inline CHANNEL_PLANES Split(LANES::V p)
{
    const LANES::V byte = VEC::Set32(255);
    return {VEC::And(p, byte), VEC::And(VEC::Shr32<8>(p), byte), VEC::And(VEC::Shr32<16>(p), byte), VEC::Shr32<24>(p)};
}

inline LANES::V Join(const CHANNEL_PLANES& p)
{
    return VEC::Or(VEC::Or(p.B, LANES::Shl32<8>(p.G)), VEC::Or(LANES::Shl32<16>(p.R), LANES::Shl32<24>(p.A)));
}

// op(s channel, b channel) for blue, green and red, with alpha a.
template <typename OP>
inline CHANNEL_PLANES Colours(const CHANNEL_PLANES& s, const CHANNEL_PLANES& b, LANES::V a, OP op)
{
    return {op(s.B, b.B), op(s.G, b.G), op(s.R, b.R), a};
}

// a x b for lanes of 0-65535 whose product stays below 65536: the 16-bit product of the low halves.
inline LANES::V Product(LANES::V a, LANES::V b)
{
    return VEC::Mul16(a, b);
}

// min(255, floor(n x k)) where n x k stands for a quotient n / d with d of 1-255: the
// whole quotients, which the float product may leave a little short, are lifted by
// 1/512, less than the gap of 1/255 or more that a quotient not whole keeps below the next integer.
inline LANES::V Quotient(LANES::F n, LANES::F k)
{
    const LANES::F q = LANES::Add(LANES::Mul(n, k), LANES::Set(1.0f / 512.0f));
    return LANES::Trunc(LANES::Min(q, LANES::Set(255.0f)));
}

// k / d in every lane, 0 where d is 0.
inline LANES::F Reciprocal(LANES::V d, float k)
{
    const LANES::F r = LANES::Div(LANES::Set(k), LANES::Max(LANES::From(d), LANES::Set(1.0f)));
    return LANES::Keep(r, VEC::CmpGt32(d, VEC::Zero()));
}

// min(255, n / d) truncated (a d of 0 taken as 1): the correctly rounded quotient is exact enough (see the top).
inline LANES::V Divide(LANES::F n, LANES::V d)
{
    const LANES::F q = LANES::Div(n, LANES::Max(LANES::From(d), LANES::Set(1.0f)));
    return LANES::Trunc(LANES::Min(q, LANES::Set(255.0f)));
}

// Each colour c of 0-255 un-premultiplied: min(255, floor(c x 255 / a)), 0 where a is 0.
inline CHANNEL_PLANES Unpremultiplied(const CHANNEL_PLANES& p)
{
    const LANES::F k = Reciprocal(p.A, 255.0f);
    return Colours(p, p, p.A, [k](LANES::V c, LANES::V) { return Quotient(LANES::From(c), k); });
}

// floor(c x a / 255), which is ((c a + 1) x 257) >> 16 for c a of 0-65025.
inline LANES::V Premultiply(LANES::V c, LANES::V a)
{
    return VEC::MulHiU16(VEC::Add32(Product(c, a), VEC::Set32(1)), VEC::Set32(257));
}

// s + ((f - s) x weight >> 16), rounding down; the product stays within 2^24, where floats are exact.
inline LANES::V Mix(LANES::V s, LANES::V f, LANES::F weight)
{
    const LANES::F x = LANES::Mul(LANES::From(LANES::Sub32(f, s)), weight);
    return VEC::Add32(s, VEC::Sar32<16>(LANES::Whole(x)));
}

// table[index] of every lane, read one at a time (faster here than the processor's gathers).
inline LANES::V Lookup(const uint8_t* table, LANES::V index)
{
    alignas(32) int32_t at[VEC::LANES];
    VEC::Store(reinterpret_cast<uint8_t*>(at), index);
#if HV_SIMD_LANES == 8
    return _mm256_setr_epi32(table[at[0]], table[at[1]], table[at[2]], table[at[3]], table[at[4]], table[at[5]],
                             table[at[6]], table[at[7]]);
#else
    return _mm_setr_epi32(table[at[0]], table[at[1]], table[at[2]], table[at[3]]);
#endif
}

// f(s, b) of a colour blend on channels of 0-255.
template <int Form>
inline LANES::V BlendFunction(const SIMD_FILTER_ROW& row, LANES::V s, LANES::V b)
{
    using V = LANES::V;
    const V full = VEC::Set32(255);
    if constexpr (Form == SIMD_FILTER_BLEND_DODGE) {
        // 256 s / (255 - b) at most 255; 255 where b is 255.
        const V d = LANES::Sub32(full, b);
        return VEC::Select(VEC::CmpEq32(d, VEC::Zero()), full, Divide(LANES::From(LANES::Shl32<8>(s)), d));
    } else if constexpr (Form == SIMD_FILTER_BLEND_BURN) {
        // 255 - 256 (255 - s) / (b + 1), at least 0.
        return LANES::Sub32(full, Divide(LANES::From(LANES::Shl32<8>(LANES::Sub32(full, s))), VEC::Add32(b, VEC::Set32(1))));
    } else if constexpr (Form == SIMD_FILTER_BLEND_SOFT_LIGHT) {
        return Lookup(row.Table, VEC::Or(LANES::Shl32<8>(s), b));
    } else {
        // The 16-bit formulas in the low halves; the high halves they leave are cleared.
        return VEC::And(BlendFormula<Form>(s, b), VEC::Set32(0xFFFF));
    }
}

// The straight forms of the premultiplied kinds, in the order of SIMD_FILTER_KIND.
constexpr int PREMULTIPLIED_FORMS[] = {
    SIMD_FILTER_BLEND_NORMAL,       SIMD_FILTER_BLEND_MULTIPLY,    SIMD_FILTER_BLEND_DIFFERENCE,
    SIMD_FILTER_BLEND_ADD,          SIMD_FILTER_BLEND_SCREEN,      SIMD_FILTER_BLEND_OVERLAY,
    SIMD_FILTER_BLEND_DODGE,        SIMD_FILTER_BLEND_BURN,        SIMD_FILTER_BLEND_DARKEN,
    SIMD_FILTER_BLEND_LIGHTEN,      SIMD_FILTER_BLEND_SOFT_LIGHT,  SIMD_FILTER_BLEND_HARD_LIGHT,
    SIMD_FILTER_BLEND_EXCLUSION,    SIMD_FILTER_BLEND_NORMAL_ALPHA, SIMD_FILTER_BLEND_ADD_ALPHA,
    SIMD_FILTER_BLEND_MULTIPLE_A_ONLY,
};
static_assert(sizeof(PREMULTIPLIED_FORMS) / sizeof(int) ==
                  SIMD_FILTER_BLEND_MULTIPLE_A_ONLY_PMA + 1 - SIMD_FILTER_BLEND_NORMAL_PMA,
              "one straight form for every premultiplied kind");

// Colour kinds: s + ((f(s, b) - s) x ratio x blend alpha >> 16), premultiplied again by the source alpha.
template <int Form, bool PM>
inline LANES::V ColourBlend(const SIMD_FILTER_ROW& row, const CHANNEL_PLANES& s, const CHANNEL_PLANES& b)
{
    const LANES::F weight = LANES::From(Product(b.A, VEC::Set32(static_cast<uint32_t>(row.Ratio))));
    return Join(Colours(s, b, s.A, [&](LANES::V sc, LANES::V bc) {
        const LANES::V t = Mix(sc, BlendFunction<Form>(row, sc, bc), weight);
        return PM ? Premultiply(t, s.A) : t;
    }));
}

// The blend's coverage h = blend alpha x ratio >> 8, and (256 - h) x source alpha.
inline LANES::V Coverage(const SIMD_FILTER_ROW& row, const CHANNEL_PLANES& b)
{
    return VEC::Shr32<8>(Product(b.A, VEC::Set32(static_cast<uint32_t>(row.Ratio))));
}

inline LANES::V SourceWeight(const CHANNEL_PLANES& s, LANES::V h)
{
    return Product(LANES::Sub32(VEC::Set32(256), h), s.A);
}

// Normal alpha: the colours' mean weighted by (256 - h) x source alpha and 256 h, whose
// sum A is the result alpha x 256; transparent black where A is 0. The weighted sums stay
// below 2^24, so the floats hold them exactly.
template <bool PM>
inline LANES::V NormalAlphaBlend(const SIMD_FILTER_ROW& row, const CHANNEL_PLANES& s, const CHANNEL_PLANES& b)
{
    const LANES::V h = Coverage(row, b), ws = SourceWeight(s, h), wb = LANES::Shl32<8>(h);
    const LANES::V a = VEC::Add32(ws, wb);
    const LANES::F fs = LANES::From(ws), fb = LANES::From(wb);
    const LANES::V alpha = VEC::Shr32<8>(a);
    const CHANNEL_PLANES d = Colours(s, b, alpha, [&](LANES::V sc, LANES::V bc) {
        const LANES::V c = Divide(LANES::Add(LANES::Mul(fs, LANES::From(sc)), LANES::Mul(fb, LANES::From(bc))), a);
        return PM ? Premultiply(c, alpha) : c;
    });
    return VEC::And(Join(d), VEC::CmpGt32(a, VEC::Zero()));
}

// Add alpha: result alpha A = ((256 - h) x source alpha + 256 h) >> 8, colour
// (source alpha x s + h x b) / A at most 255; transparent black where A is 0.
template <bool PM>
inline LANES::V AddAlphaBlend(const SIMD_FILTER_ROW& row, const CHANNEL_PLANES& s, const CHANNEL_PLANES& b)
{
    const LANES::V h = Coverage(row, b);
    const LANES::V a = VEC::Shr32<8>(VEC::Add32(SourceWeight(s, h), LANES::Shl32<8>(h)));
    const LANES::F k = Reciprocal(a, 1.0f);
    const CHANNEL_PLANES d = Colours(s, b, a, [&](LANES::V sc, LANES::V bc) {
        const LANES::V c = Quotient(LANES::From(VEC::Add32(Product(s.A, sc), Product(h, bc))), k);
        return PM ? Premultiply(c, a) : c;
    });
    return VEC::And(Join(d), VEC::CmpGt32(a, VEC::Zero()));
}

// Multiple a only: the alpha moves toward source alpha x blend alpha >> 8 by ratio x 255;
// the colours stay (premultiplied: are premultiplied again by the new alpha).
template <bool PM>
inline LANES::V MultipleAOnlyBlend(const SIMD_FILTER_ROW& row, LANES::V source, const CHANNEL_PLANES& s, const CHANNEL_PLANES& b)
{
    const LANES::V m = VEC::Shr32<8>(Product(s.A, b.A));
    const LANES::V a = Mix(s.A, m, LANES::Set(static_cast<float>(row.Ratio * 255)));
    if constexpr (PM) return Join(Colours(s, b, a, [a](LANES::V sc, LANES::V) { return Premultiply(sc, a); }));
    else return VEC::Or(VEC::And(source, VEC::Set32(0x00FFFFFF)), LANES::Shl32<24>(a));
}

template <int Kind>
inline LANES::V BlendKindPixels(const SIMD_FILTER_ROW& row, LANES::V source, LANES::V blend)
{
    constexpr bool PM = Kind >= SIMD_FILTER_BLEND_NORMAL_PMA;
    constexpr int FORM = PM ? PREMULTIPLIED_FORMS[Kind - SIMD_FILTER_BLEND_NORMAL_PMA] : Kind;
    CHANNEL_PLANES s = Split(source), b = Split(blend);
    if constexpr (PM) {
        s = Unpremultiplied(s);
        if constexpr (FORM != SIMD_FILTER_BLEND_MULTIPLE_A_ONLY) b = Unpremultiplied(b);
    }
    if constexpr (FORM == SIMD_FILTER_BLEND_NORMAL_ALPHA) return NormalAlphaBlend<PM>(row, s, b);
    else if constexpr (FORM == SIMD_FILTER_BLEND_ADD_ALPHA) return AddAlphaBlend<PM>(row, s, b);
    else if constexpr (FORM == SIMD_FILTER_BLEND_MULTIPLE_A_ONLY) return MultipleAOnlyBlend<PM>(row, source, s, b);
    else return ColourBlend<FORM, PM>(row, s, b);
}

template <int Kind>
int BlendKindRow(const SIMD_FILTER_ROW& row, const uint8_t* source, const uint8_t* blend, uint8_t* destination, int n)
{
    int i = 0;
    for (; i + VEC::LANES <= n; i += VEC::LANES) {
        VEC::Store(destination + 4 * i, BlendKindPixels<Kind>(row, VEC::Load(source + 4 * i), VEC::Load(blend + 4 * i)));
    }
    return i;
}
