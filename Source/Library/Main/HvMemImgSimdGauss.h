// CPU Gaussian blur, vector rows: one row of output pixels of either pass from
// the pixel runs its taps start, in SSE2 and AVX2 forms giving the bytes of the
// scalar body, chosen at the vector level of the software blitters.
#pragma once

#include "HvCommon.h"

namespace Harvo {

// n output pixels from the taps of the first: taps[0] the centre, then for each group
// k = 1 .. half - 1 the pixels 2k - 1 and 2k before it and after it, every run stepping
// 4 bytes a pixel; weights the half 16.16 weights. The count done, a multiple of the
// vector width, the rest left to the scalar body.
typedef int (*SIMD_GAUSS_FUNCTION)(const uint8_t* const* taps, const int* weights, uint8_t* destination, int n);

// One row per pixel width: 8, 16 and 32 (half 4, 8 and 16).
struct SIMD_GAUSS_ROWS {
    SIMD_GAUSS_FUNCTION Row[3];
};

extern const SIMD_GAUSS_ROWS MemImgSimdGaussSse2;
extern const SIMD_GAUSS_ROWS MemImgSimdGaussAvx2;

// The rows of the vector level in force (MemImg_SetSimdLevel); null at MEMIMG_SIMD_NONE.
const SIMD_GAUSS_ROWS* MemImg_GetSimdGaussRows();

} // namespace Harvo
