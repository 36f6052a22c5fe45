// CPU Gaussian blur, vector rows: the body of the row of every pixel width, written once over the
// VEC of HvMemImgSimdRows.h (included first, in the same namespace). Per channel the four pixels of
// a group sum to at most 1020 in 16 bits; a multiply-add takes two groups against their weights
// (below 32768, since W0 + 2 (W1 + ... ) <= 65536), and the centre C x W0 is 4C x (W0 >> 2) + C x (W0 & 3),
// so that W0 = 65536 fits as well; every sum stays below 2^31.

#define HV_SIMD_GAUSS_CALL(P, NAME) HV_SIMD_CALL(P, NAME)

inline typename VEC::V GaussUnpackHi16(typename VEC::V a, typename VEC::V b)
{
    return HV_SIMD_GAUSS_CALL(HV_SIMD_PREFIX, unpackhi_epi16)(a, b);
}

// Two 16-bit words as the pair a multiply-add weighs: low word first.
inline typename VEC::V GaussWeightPair(int low, int high)
{
    return VEC::Set32(static_cast<uint32_t>(high) << 16 | static_cast<uint32_t>(low));
}

// The widened sum of the four runs of one group, pixels at `at` bytes on: low and high halves.
inline void GaussGroupSum(const uint8_t* const* group, int at, typename VEC::V& low, typename VEC::V& high)
{
    using V = typename VEC::V;
    const V zero = VEC::Zero();
    const V a = VEC::Load(group[0] + at), b = VEC::Load(group[1] + at);
    const V c = VEC::Load(group[2] + at), d = VEC::Load(group[3] + at);
    low = VEC::Add16(VEC::Add16(VEC::UnpackLo8(a, zero), VEC::UnpackLo8(b, zero)),
                     VEC::Add16(VEC::UnpackLo8(c, zero), VEC::UnpackLo8(d, zero)));
    high = VEC::Add16(VEC::Add16(VEC::UnpackHi8(a, zero), VEC::UnpackHi8(b, zero)),
                      VEC::Add16(VEC::UnpackHi8(c, zero), VEC::UnpackHi8(d, zero)));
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

template <int HALF>
int GaussRow(const uint8_t* const* taps, const int* weights, uint8_t* destination, int n)
{
    using V = typename VEC::V;
    constexpr int GROUPS = HALF - 1;
    constexpr int PAIRS = (GROUPS + 1) / 2;
    V pairs[PAIRS];
    for (int j = 0; j < PAIRS; j++) pairs[j] = GaussWeightPair(weights[2 * j + 1], 2 * j + 2 <= GROUPS ? weights[2 * j + 2] : 0);
    const V centre = GaussWeightPair(weights[0] >> 2, weights[0] & 3);
    const V zero = VEC::Zero();
    int i = 0;
    for (; i + VEC::LANES <= n; i += VEC::LANES) {
        const int at = 4 * i;
        V acc[4] = {zero, zero, zero, zero};
        // Unrolled whole, so that the accumulators stay in registers and the missing last group drops out.
#pragma GCC unroll 8
        for (int j = 0; j < PAIRS; j++) {
            V lowA, highA, lowB = zero, highB = zero;
            GaussGroupSum(taps + 1 + 8 * j, at, lowA, highA);
            if (2 * j + 2 <= GROUPS) GaussGroupSum(taps + 5 + 8 * j, at, lowB, highB);
            GaussMulAdd(acc, lowA, lowB, highA, highB, pairs[j]);
        }
#pragma GCC unroll 4
        for (V& a : acc) a = VEC::template Shr32<1>(a);
        const V c = VEC::Load(taps[0] + at);
        const V cLow = VEC::UnpackLo8(c, zero), cHigh = VEC::UnpackHi8(c, zero);
        GaussMulAdd(acc, VEC::template Shl16<2>(cLow), cLow, VEC::template Shl16<2>(cHigh), cHigh, centre);
#pragma GCC unroll 4
        for (V& a : acc) a = VEC::template Shr32<16>(a);
        VEC::Store(destination + at, VEC::Pack16(VEC::PackS32(acc[0], acc[1]), VEC::PackS32(acc[2], acc[3])));
    }
    return i;
}

const SIMD_GAUSS_ROWS GaussRows = {{&GaussRow<4>, &GaussRow<8>, &GaussRow<16>}};
