// CPU Gaussian blur, vector rows: the bodies of the pair sums and of the row of every pixel width,
// written once over the VEC of HvMemImgSimdRows.h (included first, in the same namespace). Pair
// sums are kept in pixel order (HV_SIMD_ORDER puts loaded pixels in the order the widening takes
// them). Per channel a group's two pair sums add to at most 1020; a multiply-add takes two groups
// against their weights (below 32768, since W0 + 2 (W1 + ... ) <= 65536), and the centre C x W0 is
// 4C x (W0 >> 2) + C x (W0 & 3), so that W0 = 65536 fits as well; every sum stays below 2^31.

#define HV_SIMD_GAUSS_CALL(P, NAME) HV_SIMD_CALL(P, NAME)

inline typename VEC::V GaussUnpackHi16(typename VEC::V a, typename VEC::V b)
{
    return HV_SIMD_GAUSS_CALL(HV_SIMD_PREFIX, unpackhi_epi16)(a, b);
}

inline typename VEC::V GaussLoadWords(const uint16_t* p)
{
    return VEC::Load(reinterpret_cast<const uint8_t*>(p));
}

// Two 16-bit words as the pair a multiply-add weighs: low word first.
inline typename VEC::V GaussWeightPair(int low, int high)
{
    return VEC::Set32(static_cast<uint32_t>(high) << 16 | static_cast<uint32_t>(low));
}

inline int GaussPairs(const uint8_t* a, const uint8_t* b, uint16_t* sums, int n)
{
    using V = typename VEC::V;
    const V zero = VEC::Zero();
    int i = 0;
    for (; i + VEC::LANES <= n; i += VEC::LANES) {
        const V x = HV_SIMD_ORDER(VEC::Load(a + 4 * i)), y = HV_SIMD_ORDER(VEC::Load(b + 4 * i));
        uint8_t* out = reinterpret_cast<uint8_t*>(sums + 4 * i);
        VEC::Store(out, VEC::Add16(VEC::UnpackLo8(x, zero), VEC::UnpackLo8(y, zero)));
        VEC::Store(out + 4 * VEC::LANES, VEC::Add16(VEC::UnpackHi8(x, zero), VEC::UnpackHi8(y, zero)));
    }
    return i;
}

// The 32-bit products of two word vectors against a weight pair into the four pixel
// accumulators of a vector (per 128-bit half: the low two pixels of each, then the high two).
inline void GaussMulAdd(typename VEC::V* acc, typename VEC::V lowA, typename VEC::V lowB, typename VEC::V highA,
                        typename VEC::V highB, typename VEC::V pair)
{
    acc[0] = VEC::Add32(acc[0], VEC::MulAdd16(VEC::UnpackLo16(lowA, lowB), pair));
    acc[1] = VEC::Add32(acc[1], VEC::MulAdd16(GaussUnpackHi16(lowA, lowB), pair));
    acc[2] = VEC::Add32(acc[2], VEC::MulAdd16(VEC::UnpackLo16(highA, highB), pair));
    acc[3] = VEC::Add32(acc[3], VEC::MulAdd16(GaussUnpackHi16(highA, highB), pair));
}

// The sums of one group for the low and the high pixels of the vector at pixel i.
inline void GaussGroup(const uint16_t* const* pairs, int i, typename VEC::V& low, typename VEC::V& high)
{
    low = VEC::Add16(GaussLoadWords(pairs[0] + 4 * i), GaussLoadWords(pairs[1] + 4 * i));
    high = VEC::Add16(GaussLoadWords(pairs[0] + 4 * i + 2 * VEC::LANES),
                      GaussLoadWords(pairs[1] + 4 * i + 2 * VEC::LANES));
}

template <int HALF>
int GaussRow(const uint16_t* const* pairs, const uint8_t* centre, const int* weights, uint8_t* destination, int n)
{
    using V = typename VEC::V;
    constexpr int GROUPS = HALF - 1;
    constexpr int PAIRS = (GROUPS + 1) / 2;
    V weightPairs[PAIRS];
    for (int j = 0; j < PAIRS; j++) {
        weightPairs[j] = GaussWeightPair(weights[2 * j + 1], 2 * j + 2 <= GROUPS ? weights[2 * j + 2] : 0);
    }
    const V centreWeight = GaussWeightPair(weights[0] >> 2, weights[0] & 3);
    const V zero = VEC::Zero();
    int i = 0;
    for (; i + VEC::LANES <= n; i += VEC::LANES) {
        V acc[4] = {zero, zero, zero, zero};
        // Unrolled whole, so that the accumulators stay in registers and the missing last group drops out.
#pragma GCC unroll 8
        for (int j = 0; j < PAIRS; j++) {
            V lowA, highA, lowB = zero, highB = zero;
            GaussGroup(pairs + 4 * j, i, lowA, highA);
            if (2 * j + 2 <= GROUPS) GaussGroup(pairs + 4 * j + 2, i, lowB, highB);
            GaussMulAdd(acc, lowA, lowB, highA, highB, weightPairs[j]);
        }
#pragma GCC unroll 4
        for (V& a : acc) a = VEC::template Shr32<1>(a);
        const V c = HV_SIMD_ORDER(VEC::Load(centre + 4 * i));
        const V cLow = VEC::UnpackLo8(c, zero), cHigh = VEC::UnpackHi8(c, zero);
        GaussMulAdd(acc, VEC::template Shl16<2>(cLow), cLow, VEC::template Shl16<2>(cHigh), cHigh, centreWeight);
#pragma GCC unroll 4
        for (V& a : acc) a = VEC::template Shr32<16>(a);
        const V out = VEC::Pack16(VEC::PackS32(acc[0], acc[1]), VEC::PackS32(acc[2], acc[3]));
        VEC::Store(destination + 4 * i, HV_SIMD_ORDER(out));
    }
    return i;
}
