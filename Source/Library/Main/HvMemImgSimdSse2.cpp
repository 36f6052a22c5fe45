// Software blitters, vector rows in SSE2, which every x64 processor has.
// Calls: HvMemImgSimdRows.h.
#include "HvMemImgSimd.h"

#include <emmintrin.h>

namespace Harvo {

namespace Sse2 {

#define HV_SIMD_TYPE __m128i
#define HV_SIMD_PREFIX _mm
#define HV_SIMD_SUFFIX si128
#define HV_SIMD_ORDER(v) (v)
#define HV_SIMD_LANES 4
#include "HvMemImgSimdRows.h"

} // namespace Sse2

const SIMD_ROWS MemImgSimdRowsSse2 = Sse2::Rows;

} // namespace Harvo
