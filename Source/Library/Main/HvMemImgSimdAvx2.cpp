// Software blitters, vector rows in AVX2, eight pixels at a time: built with
// -mavx2 and reached only on processors that have it.
// Calls: HvMemImgSimdRows.h.
#include "HvMemImgSimd.h"

#include <immintrin.h>

namespace Harvo {

namespace Avx2 {

#define HV_SIMD_TYPE __m256i
#define HV_SIMD_PREFIX _mm256
#define HV_SIMD_SUFFIX si256
// The packs work within each 128-bit half: the middle quarters change places.
#define HV_SIMD_ORDER(v) _mm256_permute4x64_epi64((v), 0xD8)
#define HV_SIMD_LANES 8
#include "HvMemImgSimdRows.h"

} // namespace Avx2

const SIMD_ROWS MemImgSimdRowsAvx2 = Avx2::Rows;

} // namespace Harvo
