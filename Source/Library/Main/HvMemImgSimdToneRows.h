// CPU filters, vector rows of the tone kinds: lightness and hue, the premultiplied twins
// made straight lane by lane, the gradient map, YUV to RGB and the RGBA mix. Included by
// HvMemImgSimdRows.h inside its VEC namespace after HvMemImgSimdBlendRows.h, whose channel
// planes and alpha premultiplying both ways the twins share. Each channel sits in a 32-bit lane; the
// integer divisions of the pixel bodies (numerators below 2^24) go through single-precision
// division, whose truncated quotient is the integer one for such operands. The loops over the
// channels are unrolled so that their lanes stay in registers.

#define HV_TONE_PASTE(P, NAME) HV_SIMD_CALL(P, NAME)
#define HV_TONE(NAME) HV_TONE_PASTE(HV_SIMD_PREFIX, NAME)

namespace Tone {

using V = VEC::V;

inline V I(int v)
{
    return VEC::Set32(static_cast<uint32_t>(v));
}

inline V Add(V a, V b)
{
    return VEC::Add32(a, b);
}

inline V Sub(V a, V b)
{
    return HV_TONE(sub_epi32)(a, b);
}

// a x b for lanes within the int16 range: the multiply-add sees b's upper half as 0.
inline V Mul(V a, V b)
{
    return VEC::MulAdd16(a, VEC::And(b, I(0xFFFF)));
}

inline V Eq(V a, V b)
{
    return VEC::CmpEq32(a, b);
}

inline V Gt(V a, V b)
{
    return VEC::CmpGt32(a, b);
}

// m ? a : b lane by lane, m all ones or all zeros; AVX2 has single instructions for it and for
// the 32-bit minimum and maximum, SSE2 none.
inline V Choose(V m, V a, V b)
{
#if HV_SIMD_LANES == 8
    return _mm256_blendv_epi8(b, a, m);
#else
    return VEC::Select(m, a, b);
#endif
}

inline V Min(V a, V b)
{
#if HV_SIMD_LANES == 8
    return _mm256_min_epi32(a, b);
#else
    return VEC::Select(Gt(a, b), b, a);
#endif
}

inline V Max(V a, V b)
{
#if HV_SIMD_LANES == 8
    return _mm256_max_epi32(a, b);
#else
    return VEC::Select(Gt(a, b), a, b);
#endif
}

template <int K> inline V Shl(V a)
{
    return HV_TONE(slli_epi32)(a, K);
}

template <int K> inline V Sar(V a)
{
    return VEC::template Sar32<K>(a);
}

inline V ShiftLeft(V a, int n)
{
    return HV_TONE(sll_epi32)(a, _mm_cvtsi32_si128(n));
}

inline V ShiftRight(V a, int n)
{
    return HV_TONE(srl_epi32)(a, _mm_cvtsi32_si128(n));
}

// trunc(n / d) for 0 <= n < 2^24 and d >= 1.
inline V Quotient(V n, V d)
{
    return HV_TONE(cvttps_epi32)(HV_TONE(div_ps)(HV_TONE(cvtepi32_ps)(n), HV_TONE(cvtepi32_ps)(d)));
}

inline V Byte(V s, int k)
{
    return VEC::And(ShiftRight(s, 8 * k), I(255));
}

// Blue, green, red of a pixel vector, made straight in the premultiplied forms as the blend rows
// make them (the alpha divide table's values).
template <bool Pm>
inline void Channels(V s, V c[3], V& alpha)
{
    CHANNEL_PLANES p = Split(s);
    if constexpr (Pm) p = Unpremultiplied(p);
    c[0] = p.B;
    c[1] = p.G;
    c[2] = p.R;
    alpha = p.A;
}

// Channel lanes back into pixels, each channel's low 8 bits as the pixel bodies store them (a pure
// colour channel of 256 rebuilds to 256 for some inverted lightness ranges), premultiplied in the twins.
template <bool Pm>
inline V Join(V c[3], V alpha)
{
    #pragma GCC unroll 4
    for (int k = 0; k < 3; k++) {
        c[k] = VEC::And(c[k], I(255));
        if constexpr (Pm) c[k] = Premultiply(c[k], alpha);
    }
    return JoinChannels(c[0], c[1], c[2], alpha);
}

// 466 b + 2404 g + 1224 r.
inline V Lum(const V c[3])
{
    return Add(Add(Mul(c[0], I(466)), Mul(c[1], I(2404))), Mul(c[2], I(1224)));
}

// ---- Lightness and hue.

struct HSL {
    V Max, L, Sat;
    // Distances of blue, green, red from the maximum in 256ths of the range, 0 for a grey pixel.
    V D[3];
    // The channel that counts as the maximum: red before green before blue.
    V RedMax, GreenMax, BlueMax;
};

inline HSL Measure(const V c[3])
{
    HSL h;
    h.Max = Max(Max(c[0], c[1]), c[2]);
    const V mn = Min(Min(c[0], c[1]), c[2]), sum = Add(h.Max, mn), range = Sub(h.Max, mn);
    h.L = Sar<1>(sum);
    const V divisor = Choose(Gt(h.L, I(128)), Sub(I(512), sum), sum);
    h.Sat = Choose(Eq(range, I(0)), I(0), Quotient(Shl<8>(range), Max(divisor, I(1))));
    const V step = Max(range, I(1));
    #pragma GCC unroll 4
    for (int k = 0; k < 3; k++) h.D[k] = Quotient(Shl<8>(Sub(h.Max, c[k])), step);
    h.RedMax = Eq(c[2], h.Max);
    h.GreenMax = Choose(h.RedMax, I(0), Eq(c[1], h.Max));
    h.BlueMax = Choose(VEC::Or(h.RedMax, h.GreenMax), I(0), I(-1));
    return h;
}

// The pixel rebuilt from a pure colour, a saturation and a lightness, each channel in place.
inline void Rebuild(V p[3], V sat, V l)
{
    const V high = Gt(l, I(128)), twice = Shl<1>(l), grey = Sub(I(256), sat);
    #pragma GCC unroll 4
    for (int k = 0; k < 3; k++) {
        const V q = Add(p[k], Sar<8>(Mul(Sub(I(128), p[k]), grey)));
        const V dark = Sar<8>(Mul(q, twice));
        const V light = Add(q, Sar<8>(Mul(Sub(I(255), q), Sub(twice, I(256)))));
        p[k] = Choose(high, light, dark);
    }
}

// Brightness scale: the pure colour of the hue at full saturation, the lightness moved from
// minimum-maximum to 0-255. A channel other than the maximum is the other non-maximum's
// distance less its own, at least 0.
template <bool Pm>
inline V BrightnessScale(const SIMD_TONE_ROW& row, V s)
{
    V c[3], alpha;
    Channels<Pm>(s, c, alpha);
    const HSL h = Measure(c);
    const V total = Add(Add(h.D[0], h.D[1]), h.D[2]);
    const V top[3] = {h.BlueMax, h.GreenMax, h.RedMax};
    V p[3];
    #pragma GCC unroll 4
    for (int k = 0; k < 3; k++) p[k] = Choose(top[k], I(255), Max(Sub(total, Shl<1>(h.D[k])), I(0)));
    // (L - minimum) x factor >> 12 with the factor split at 4096 so that each product stays in 16 bits.
    const V x = Sub(h.L, I(row.Tone[0]));
    const V scaled = Add(Mul(x, I(row.Tone[1] >> 12)), Sar<12>(Mul(x, I(row.Tone[1] & 4095))));
    Rebuild(p, h.Sat, Min(Max(scaled, I(0)), I(255)));
    return Join<Pm>(p, alpha);
}

// HSB, for brightness steps of -256 to 256 (channels stay 0-255).
template <bool Pm, bool Set>
inline V Hsb(const SIMD_TONE_ROW& row, V s)
{
    V c[3], alpha;
    Channels<Pm>(s, c, alpha);
    const int bright = row.Tone[2];
    #pragma GCC unroll 4
    for (int k = 0; k < 3; k++) {
        c[k] = bright <= 0 ? Sar<8>(Mul(c[k], I(bright + 256)))
                           : Add(c[k], Sar<8>(Mul(Sub(I(255), c[k]), I(bright))));
    }
    const HSL h = Measure(c);
    V hue = I(row.Tone[0]);
    if constexpr (!Set) {
        const V& dB = h.D[0];
        const V& dG = h.D[1];
        const V& dR = h.D[2];
        V own = Choose(h.RedMax, Sub(dB, dG),
                            Choose(h.GreenMax, Add(I(512), Sub(dR, dB)), Add(I(1024), Sub(dG, dR))));
        own = Add(own, VEC::And(Gt(I(0), own), I(1536)));
        hue = Add(own, hue);
        hue = Add(hue, VEC::And(Gt(I(0), hue), I(1536)));
        hue = Sub(hue, VEC::And(Gt(hue, I(1535)), I(1536)));
    }
    const V sat = Min(Sar<8>(Mul(h.Sat, I(row.Tone[1] + 256))), I(256));
    // The pure colour of the hue, each channel a ramp clamped to 0-255: red full in sectors 0 and 5
    // (of six of 256: red, yellow, green, cyan, blue, magenta), green in 1 and 2, blue in 3 and 4.
    auto clamp = [](V x) { return Min(Max(x, I(0)), I(255)); };
    V p[3];
    p[2] = clamp(Max(Sub(I(511), hue), Sub(hue, I(1024))));
    p[1] = clamp(Min(hue, Sub(I(1023), hue)));
    p[0] = clamp(Min(Sub(hue, I(512)), Sub(I(1535), hue)));
    Rebuild(p, sat, h.L);
    return Join<Pm>(p, alpha);
}

// ---- The premultiplied twins.

// Bright clip and two colour read the luminance of the straight colour; replacement compares it
// with the alpha kept.
template <int Kind>
inline V Twin(const SIMD_TONE_ROW& row, V s, const uint8_t* destination, int i)
{
    V c[3], alpha;
    Channels<true>(s, c, alpha);
    if constexpr (Kind == SIMD_FILTER_CLIP_BELOW_PMA || Kind == SIMD_FILTER_CLIP_ABOVE_PMA) {
        const V l = Lum(c), t = I(row.Threshold);
        const V clipped = Kind == SIMD_FILTER_CLIP_BELOW_PMA ? Gt(t, l) : Gt(l, t);
        const V fill = row.Fill ? VEC::Set32(row.Word[0]) : VEC::Load(destination + 4 * i);
        return Choose(clipped, fill, s);
    } else if constexpr (Kind == SIMD_FILTER_TWO_COLOR_PMA) {
        return Choose(Gt(I(row.Threshold), Lum(c)), VEC::Set32(row.Word[0]), VEC::Set32(row.Word[1]));
    } else if constexpr (Kind == SIMD_FILTER_REPLACEMENT_PMA) {
        const V straight = JoinChannels(c[0], c[1], c[2], alpha);
        return Choose(Eq(straight, VEC::Set32(row.Word[0])), VEC::Set32(row.Word[1]), s);
    } else if constexpr (Kind == SIMD_FILTER_INVERT_PMA) {
        #pragma GCC unroll 4
        for (int k = 0; k < 3; k++) c[k] = Sub(I(255), c[k]);
        return Join<true>(c, alpha);
    } else {
        return JoinChannels(c[0], c[1], c[2], alpha);
    }
}

// ---- Maps of 256 words, looked up lane by lane.

// Gradient map: the word of each luminance >> 12, looked up lane by lane.
template <bool Pm>
inline V Mapped(const SIMD_TONE_ROW& row, V s)
{
    V c[3], alpha;
    Channels<Pm>(s, c, alpha);
    alignas(32) int32_t entry[VEC::LANES];
    alignas(32) uint32_t out[VEC::LANES];
    VEC::Store(reinterpret_cast<uint8_t*>(entry), Sar<12>(Lum(c)));
    for (int j = 0; j < VEC::LANES; j++) out[j] = row.Map[entry[j]];
    return VEC::Load(reinterpret_cast<const uint8_t*>(out));
}

// ---- YUV and the channel mix.

// Each chroma sample for one luma pixel, or for two side by side.
inline V ChromaLanes(const uint8_t* chroma, int step)
{
    const V c = VEC::Load(chroma);
    if (step == 1) return c;
    const V ordered = HV_SIMD_ORDER(c);
    return VEC::UnpackLo32(ordered, ordered);
}

inline V YuvValue(V sum)
{
    return Sar<15>(sum);
}

template <bool Alpha>
inline V Yuv(const SIMD_TONE_ROW& row, const uint8_t* luma, const uint8_t* chroma, int i)
{
    const int step = row.Tone[0];
    const V c = ChromaLanes(chroma + 4 * (i / step), step);
    const V y = Shl<15>(Byte(VEC::Load(luma + 4 * i), 0));
    const V u = Sub(Byte(c, 0), I(128)), v = Sub(Byte(c, 1), I(128));
    // 58064 and 45940 are twice 29032 and 22970, products that fit the 16-bit multiply.
    const V blue = Add(y, Shl<1>(Mul(u, I(29032))));
    const V green = Sub(Sub(y, Mul(u, I(11272))), Mul(v, I(23396)));
    const V red = Add(y, Shl<1>(Mul(v, I(22970))));
    V alpha = I(255 << 15);
    if constexpr (Alpha) {
        const V ca = ChromaLanes(chroma + 4 * (i / step + row.Tone[2]), step);
        const V ya = Shl<15>(Byte(VEC::Load(luma + 4 * (i + row.Tone[1])), 0));
        alpha = Add(ya, Shl<1>(Mul(Sub(Byte(ca, 1), I(128)), I(22970))));
    }
    return JoinChannels(YuvValue(blue), YuvValue(green), YuvValue(red), YuvValue(alpha));
}

// Result byte 2, 1, 0, 3 (red, green, blue, alpha) from byte ORDER[selector & 3] of the source or blend pixel.
inline V Mix(const SIMD_TONE_ROW& row, V s, V b)
{
    static const int ORDER[4] = {2, 1, 0, 3};
    static const int INTO[4] = {2, 1, 0, 3};
    V out = VEC::Zero();
    #pragma GCC unroll 4
    for (int k = 0; k < 4; k++) {
        const int selector = row.Tone[k];
        const V from = selector >= 4 ? b : s;
        out = VEC::Or(out, ShiftLeft(Byte(from, ORDER[selector & 3]), 8 * INTO[k]));
    }
    return out;
}

} // namespace Tone

template <int Kind>
int ToneRow(const SIMD_FILTER_ROW& base, const uint8_t* source, const uint8_t* blend, uint8_t* destination, int n)
{
    // Only the tone kinds' bodies call these rows, each with its SIMD_TONE_ROW.
    using V = Tone::V;
    const SIMD_TONE_ROW& row = static_cast<const SIMD_TONE_ROW&>(base);
    int end = n;
    if constexpr (Kind == SIMD_FILTER_YUV || Kind == SIMD_FILTER_YUV_ALPHA) {
        // A whole vector of chroma is read: stop where it would pass the samples given.
        const int lanes = row.Tone[3] < VEC::LANES ? 0 : (row.Tone[3] - VEC::LANES) * row.Tone[0] + VEC::LANES;
        end = lanes < n ? lanes : n;
    }
    int i = 0;
    for (; i + VEC::LANES <= end; i += VEC::LANES) {
        const V s = VEC::Load(source + 4 * i);
        V out;
        if constexpr (Kind == SIMD_FILTER_BRIGHTNESS_SCALE) out = Tone::BrightnessScale<false>(row, s);
        else if constexpr (Kind == SIMD_FILTER_BRIGHTNESS_SCALE_PMA) out = Tone::BrightnessScale<true>(row, s);
        else if constexpr (Kind == SIMD_FILTER_HSB_SHIFT) out = Tone::Hsb<false, false>(row, s);
        else if constexpr (Kind == SIMD_FILTER_HSB_SHIFT_PMA) out = Tone::Hsb<true, false>(row, s);
        else if constexpr (Kind == SIMD_FILTER_HSB_SET) out = Tone::Hsb<false, true>(row, s);
        else if constexpr (Kind == SIMD_FILTER_HSB_SET_PMA) out = Tone::Hsb<true, true>(row, s);
        else if constexpr (Kind == SIMD_FILTER_GRADIENT_MAP) out = Tone::Mapped<false>(row, s);
        else if constexpr (Kind == SIMD_FILTER_GRADIENT_MAP_PMA) out = Tone::Mapped<true>(row, s);
        else if constexpr (Kind == SIMD_FILTER_YUV) out = Tone::Yuv<false>(row, source, blend, i);
        else if constexpr (Kind == SIMD_FILTER_YUV_ALPHA) out = Tone::Yuv<true>(row, source, blend, i);
        else if constexpr (Kind == SIMD_FILTER_RGBA_MIX)
            out = Tone::Mix(row, s, blend != nullptr ? VEC::Load(blend + 4 * i) : s);
        else out = Tone::Twin<Kind>(row, s, destination, i);
        VEC::Store(destination + 4 * i, out);
    }
    return i;
}

#undef HV_TONE
#undef HV_TONE_PASTE
