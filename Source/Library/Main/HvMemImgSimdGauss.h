// CPU Gaussian blur, vector rows: the widened sums of pixel pairs, and one row of
// output pixels of either pass from the pair sums of its groups, in SSE2 and AVX2
// forms giving the bytes of the scalar body, held in the blitters' SIMD_ROWS and
// so chosen with them.
#pragma once

#include "HvCommon.h"

namespace Harvo {

// n pixels a + b into four 16-bit sums each; the count done, a multiple of the vector width.
typedef int (*SIMD_GAUSS_PAIR_FUNCTION)(const uint8_t* a, const uint8_t* b, uint16_t* sums, int n);

// n output pixels: pairs[2k - 2] and pairs[2k - 1] the pair sums (four words a pixel) of group
// k = 1 .. half - 1 before and after each, centre its own pixels, weights the half 16.16 weights.
// The count done, a multiple of the vector width, the rest left to the scalar body.
typedef int (*SIMD_GAUSS_FUNCTION)(const uint16_t* const* pairs, const uint8_t* centre, const int* weights,
                                   uint8_t* destination, int n);

struct SIMD_GAUSS_ROWS {
    SIMD_GAUSS_PAIR_FUNCTION Pairs;
    // One row per pixel width: 8, 16 and 32 (half 4, 8 and 16).
    SIMD_GAUSS_FUNCTION Row[3];
};

} // namespace Harvo
