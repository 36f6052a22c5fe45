// Software blitters, vector rows: the hot rows of the plain blit of 32-bit and
// 16-bit images (blend modes 0 and 1, no blend image, white bright colour) and
// of the CPU graph filters in SSE2 and AVX2 forms, each giving the same bytes
// as the pixel kernels. The level is picked once from the processor and can be
// forced lower.
#pragma once

#include "HvCommon.h"
#include "HvMemImgSimdGauss.h"

namespace Harvo {

enum MEMIMG_SIMD_LEVEL { MEMIMG_SIMD_NONE = 0, MEMIMG_SIMD_SSE2 = 1, MEMIMG_SIMD_AVX2 = 2 };

// Caps the vector level (MEMIMG_SIMD_NONE: the pixel kernels only); the level in force,
// never above what the processor has.
int MemImg_SetSimdLevel(int level);
int MemImg_GetSimdLevel();

// What a vector row reads besides the pixels: the transparent colour and the blend parameter.
struct SIMD_ROW {
    uint32_t Key;
    int Param;
};

// A row of n pixels from source onto destination; the count done, a multiple
// of the vector width, the rest left to the pixel kernels.
typedef int (*SIMD_ROW_FUNCTION)(const SIMD_ROW& row, const uint8_t* source, uint8_t* destination, int n);

enum SIMD_ROW_KIND {
    // Source with alpha, mode 0 with the test: alpha 255 copies, any other blends by it.
    SIMD_ROW_ALPHA,
    // Plain source, mode 1: blended by the parameter.
    SIMD_ROW_BLEND,
    // Plain source with the transparent colour skipped: mode 0 copies, mode 1 blends.
    SIMD_ROW_KEY_COPY,
    SIMD_ROW_KEY_BLEND,
    SIMD_ROW_KIND_COUNT,
};

// Rows of R5G6B5 destinations: n 16-bit pixels from 16-bit plain sources, or
// from the 32-bit pixels of sources with alpha (colour below, alpha above).
enum SIMD_ROW16_KIND {
    // Plain source, mode 1 blended by the parameter; with the transparent colour skipped, mode 0 and 1.
    SIMD_ROW16_BLEND,
    SIMD_ROW16_KEY_COPY,
    SIMD_ROW16_KEY_BLEND,
    // Source with alpha, mode 0 with the test: alpha 255 copies, any other blends by it.
    SIMD_ROW16_ALPHA,
    // Source with alpha, its colour copied (mode 0 without the test, and opaque runs).
    SIMD_ROW16_COLOR,
    SIMD_ROW16_KIND_COUNT,
};

// What a filter row reads besides the pixels. Luminance is 466 b + 2404 g + 1224 r (12-bit fixed point).
struct SIMD_FILTER_ROW {
    // Mono: added to the luminance for blue, green and red before the shift by 12.
    int Offset[3];
    // Bright clip and two colour: the luminance bound. Bright clip fills with Word[0] when Fill is set, else
    // clipped pixels keep the destination's.
    int Threshold;
    int Fill;
    // Two colour: the dark and the bright word. Replacement: the word replaced and its replacement.
    uint32_t Word[2];
    // Colour blends: the ratio, 0-256, scaled by each blend pixel's alpha.
    int Ratio;
    // Soft light: its 256 x 256 table of f(s, b), at s x 256 + b.
    const uint8_t* Table = nullptr;
};

// A row of n straight BGRA pixels of a working image (and of the blend image) into the
// result; the count done, a multiple of the vector width, the rest left to the pixel bodies.
typedef int (*SIMD_FILTER_FUNCTION)(const SIMD_FILTER_ROW& row, const uint8_t* source, const uint8_t* blend,
                                    uint8_t* destination, int n);

enum SIMD_FILTER_KIND {
    SIMD_FILTER_INVERT,
    SIMD_FILTER_MONO,
    // Pixels whose luminance is below (above) the bound are clipped.
    SIMD_FILTER_CLIP_BELOW,
    SIMD_FILTER_CLIP_ABOVE,
    SIMD_FILTER_TWO_COLOR,
    SIMD_FILTER_REPLACEMENT,
    SIMD_FILTER_PREMULTIPLY,
    // Colour blends whose channel formula stays within 16 bits.
    SIMD_FILTER_BLEND_NORMAL,
    SIMD_FILTER_BLEND_MULTIPLY,
    SIMD_FILTER_BLEND_DIFFERENCE,
    SIMD_FILTER_BLEND_ADD,
    SIMD_FILTER_BLEND_SCREEN,
    SIMD_FILTER_BLEND_DARKEN,
    SIMD_FILTER_BLEND_LIGHTEN,
    SIMD_FILTER_BLEND_OVERLAY,
    SIMD_FILTER_BLEND_HARD_LIGHT,
    SIMD_FILTER_BLEND_EXCLUSION,
    // Blends with one pixel to a 32-bit lane: the straight kinds that divide or look up and the
    // alpha kinds, then the premultiplied twins of every blend kind but the RGBA mix, in kind order.
    SIMD_FILTER_BLEND_DODGE,
    SIMD_FILTER_BLEND_BURN,
    SIMD_FILTER_BLEND_SOFT_LIGHT,
    SIMD_FILTER_BLEND_NORMAL_ALPHA,
    SIMD_FILTER_BLEND_ADD_ALPHA,
    SIMD_FILTER_BLEND_MULTIPLE_A_ONLY,
    SIMD_FILTER_BLEND_NORMAL_PMA,
    SIMD_FILTER_BLEND_MULTIPLY_PMA,
    SIMD_FILTER_BLEND_DIFFERENCE_PMA,
    SIMD_FILTER_BLEND_ADD_PMA,
    SIMD_FILTER_BLEND_SCREEN_PMA,
    SIMD_FILTER_BLEND_OVERLAY_PMA,
    SIMD_FILTER_BLEND_DODGE_PMA,
    SIMD_FILTER_BLEND_BURN_PMA,
    SIMD_FILTER_BLEND_DARKEN_PMA,
    SIMD_FILTER_BLEND_LIGHTEN_PMA,
    SIMD_FILTER_BLEND_SOFT_LIGHT_PMA,
    SIMD_FILTER_BLEND_HARD_LIGHT_PMA,
    SIMD_FILTER_BLEND_EXCLUSION_PMA,
    SIMD_FILTER_BLEND_NORMAL_ALPHA_PMA,
    SIMD_FILTER_BLEND_ADD_ALPHA_PMA,
    SIMD_FILTER_BLEND_MULTIPLE_A_ONLY_PMA,
    // Tone rows, reading a SIMD_TONE_ROW. Lightness and hue, straight and premultiplied.
    SIMD_FILTER_BRIGHTNESS_SCALE,
    SIMD_FILTER_BRIGHTNESS_SCALE_PMA,
    SIMD_FILTER_HSB_SHIFT,
    SIMD_FILTER_HSB_SHIFT_PMA,
    SIMD_FILTER_HSB_SET,
    SIMD_FILTER_HSB_SET_PMA,
    // The premultiplied twins, each pixel made straight first, and un-premultiply.
    SIMD_FILTER_CLIP_BELOW_PMA,
    SIMD_FILTER_CLIP_ABOVE_PMA,
    SIMD_FILTER_INVERT_PMA,
    SIMD_FILTER_TWO_COLOR_PMA,
    SIMD_FILTER_REPLACEMENT_PMA,
    SIMD_FILTER_UNPREMULTIPLY,
    // The gradient map's 256 words by luminance.
    SIMD_FILTER_GRADIENT_MAP,
    SIMD_FILTER_GRADIENT_MAP_PMA,
    // Luma rows with their chroma row as the blend row; the alpha form reads both again further right.
    SIMD_FILTER_YUV,
    SIMD_FILTER_YUV_ALPHA,
    SIMD_FILTER_RGBA_MIX,
    SIMD_FILTER_KIND_COUNT,
};

struct SIMD_ROWS {
    SIMD_ROW_FUNCTION Row[SIMD_ROW_KIND_COUNT];
    SIMD_ROW_FUNCTION Row16[SIMD_ROW16_KIND_COUNT];
    SIMD_FILTER_FUNCTION Filter[SIMD_FILTER_KIND_COUNT];
    SIMD_GAUSS_ROWS Gauss;
};

extern const SIMD_ROWS MemImgSimdRowsSse2;
extern const SIMD_ROWS MemImgSimdRowsAvx2;

// What the tone rows read besides the common fields; they are handed one as their SIMD_FILTER_ROW.
struct SIMD_TONE_ROW : SIMD_FILTER_ROW {
    // Brightness scale: the minimum and the factor (in 4096ths). HSB: the hue step (0-1535 for the set form),
    // the saturation and the brightness steps (256ths). YUV: the chroma step (1 or 2 luma pixels a sample),
    // the distance in pixels to the alpha picture in the luma and in the chroma row, and the chroma samples
    // the row may read. RGBA mix: the selector of red, green, blue and alpha (0-3 source, 4-7 blend).
    int Tone[4];
    // Gradient map: the word of each luminance >> 12.
    const uint32_t* Map;
};

// The rows of the level in force; null at MEMIMG_SIMD_NONE.
const SIMD_ROWS* MemImg_GetSimdRows();

} // namespace Harvo
