// Shared by the Direct3D 11 and Direct3D 9 filter passes: the file names of
// the kinds' filter shaders and their cache slots' loading, the choice of the
// RGBA-mix shader for a set of channel selectors, the work targets' cells,
// the texture-coordinate offsets of the resampling vertices and the texture
// fractions of the YUV graphs. Built in HvGraphFilterShaders.cpp.
#pragma once

#include "HvGraphFilter.h"

namespace Harvo {

// By IMAGE_BLEND_KIND; null for the RGBA mix kinds.
extern const char* const GRAPH_FILTER_BLEND_NAMES[IMAGE_BLEND_NUM];
// greater x 4 + fill x 2 + premultiplied.
extern const char* const GRAPH_FILTER_BRIGHT_CLIP_NAMES[8];
// Pixel width 8, 16, 32.
extern const char* const GRAPH_FILTER_GAUSS_NAMES[3];
// Divisor 2, 4, 8.
extern const char* const GRAPH_FILTER_DOWN_SCALE_NAMES[3];
// reverse x 2 + premultiplied.
extern const char* const GRAPH_FILTER_GRADIENT_MAP_NAMES[4];
// RRA form x 2 + (chroma graph given).
extern const char* const GRAPH_FILTER_YUV_NAMES[4];

// The gauss shader of a pixel width: 0, 1, 2 for 8, 16, 32 (any other width takes 8's).
int GraphFilter_GaussIndex(int pixelWidth);
// The down-scale shader of a divisor: 0, 1, 2 for 2, 4, 8.
int GraphFilter_DownScaleIndex(int divisor);
int GraphFilter_BrightClipIndex(int compare, int fill, int pm);
// 1 for the two YUV kinds that carry alpha in the right half.
int GraphFilter_IsYuvRra(int kind);

// The shader an RGBA mix takes: from the compiled table (Table >= 0, its index and cache slot), by a name
// built from the selector pattern, or the general shader; with the selectors as the shader reads them
// and whether source and blend graph trade places for the pass.
struct GRAPH_FILTER_RGBA_MIX_CHOICE {
    int Selectors[4];
    int Swap;
    int Slot;
    int Table;
    int Pattern;
    char Name[64];
};

void GraphFilter_ChooseRgbaMix(int sr, int sg, int sb, int sa, int pm, GRAPH_FILTER_RGBA_MIX_CHOICE* out);

// The shader of a cache slot, made on first use by the back-end's loader from the named file; -1 (logged, with
// the RGBA-mix wording for pattern names) when it cannot be made, the slot staying empty.
int GraphFilter_CachedShader(int slot, const char* name, int patternName, int (*load)(const char* name, int kind));
// Puts a back-end's pre-built RGBA-mix shader (-1 when its table lacks it or it could not be made) into the cache
// slot; the shader, or -1 (logged) with the slot staying empty.
int GraphFilter_KeepTableShader(int slot, int shader);

// The exponent e (at most 17) of the smallest 2^e at least the size.
int GraphFilter_SizeExponent(int size);
// The empty render-target graph of 2^we x 2^he with the set-up into a work-target cell, registered so that
// deleting it empties the cell; -1 (logged) when it cannot be made.
int GraphFilter_CreateWorkTarget(int* cell, const GRAPH_SETUP_PARAM* param, int we, int he);

// The fractions of their textures the luma graph and the chroma graph (0 for none) fill across and down.
void GraphFilter_YuvFractions(int luma, int chroma, float* yu, float* yv, float* cu, float* cv);

// Swaps the info's source and blend graph.
void GraphFilter_SwapSourceAndBlend(GRAPH_FILTER_INFO* info);

// The texture-coordinate offsets, in texels, of the resampling vertices: bicubic's eight pairs (two columns
// of four rows) and Lanczos3's six (one column); returns the pair count.
int GraphFilter_ResampleTexelOffsets(int lanczos, float offsets[8][2]);

} // namespace Harvo
