// Software blitters, vector rows: the body of every row, written once over the
// vector type and intrinsic names that the including file gives (SSE2 or AVX2)
// in its own namespace. Channels widen to 16 bits, where s x w + d x (256 - w)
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

const SIMD_ROWS Rows = {{&Row<SIMD_ROW_ALPHA>, &Row<SIMD_ROW_BLEND>, &Row<SIMD_ROW_KEY_COPY>, &Row<SIMD_ROW_KEY_BLEND>}};
