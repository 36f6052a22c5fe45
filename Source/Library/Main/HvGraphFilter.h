// Graph filters and blends, shared internal header: the per-call record
// GRAPH_FILTER_INFO, the decoded parameters GRAPH_FILTER_PARAM, the module
// state GRAPH_FILTER_STATE (cache of hardware resources, options, CPU tables),
// the kind operations and the dispatch of their hardware passes by back-end.
// The front end is HvGraphFilter.cpp, the CPU bodies HvGraphFilterPixel.cpp
// and HvGraphFilterBlend.cpp, the dispatch Windows/HvGraphFilterPlatform.cpp
// and the Direct3D 11 passes Windows/HvGraphFilterD3D11*.cpp.
#pragma once

#include "HvCommon.h"
#include "HvGraphicsGraph.h"
#include "HvMemImgSimd.h"
#include "Public/HarvoFilter.h"
#include "Public/HarvoImage.h"

namespace Harvo {

const int GRAPH_FILTER_CACHE_SLOTS = 638;
// Slots of the level filter's gamma graph and of the gamma it holds.
const int GRAPH_FILTER_SLOT_GAMMA_GRAPH = 27;
const int GRAPH_FILTER_SLOT_GAMMA_VALUE = 28;
const float GRAPH_FILTER_NO_GAMMA = -10000000.0f;

struct GRAPH_FILTER_COLOR {
    float r, g, b, a;
};

// The vertex a resampling pass hands its renderer: the target position, then
// eight coordinate pairs in the whole source texture.
struct VERTEX_2D_TEX8 {
    float x, y, z, rhw;
    uint32_t Diffuse;
    float uv[8][2];
};

struct GRAPH_FILTER_PARAM {
    struct { int PixelWidth; float Strength; } Gauss;
    struct { int Compare; float Threshold; int Fill; GRAPH_FILTER_COLOR Color; } BrightClip;
    struct { int Min; int Max; } BrightnessScale;
    struct { int Type; float Hue; float Saturation; float Bright; } Hsb;
    struct { float Cb; float Cr; } Mono;
    struct { float InMin, InMax, Gamma, OutMin, OutMax; } Level;
    struct { float Threshold; GRAPH_FILTER_COLOR Dark; GRAPH_FILTER_COLOR Bright; } TwoColor;
    struct { int Graph; int Reverse; } GradientMap;
    struct { int ChromaGraph; } Yuv;
    struct { int Width; int Height; } Resize;
    struct { uint8_t From[4]; uint8_t To[4]; } Replacement;  // blue, green, red, alpha
    struct { int Graph; float Values[4]; int Color; float Mix; int MixGraph; } Ssao;
    struct { GRAPH_FILTER_COLOR First; GRAPH_FILTER_COLOR Second; } FloatColorScale;
    int Premultiplied;
    int Selectors[4];  // RGBA mix
};

struct GRAPH_FILTER_INFO {
    int Bilinear;
    int AlphaBlendOutput;
    int IsBlend;
    int Kind;
    int Source;
    int BlendGraph;
    int Target;  // -2 the draw screen
    int ClearSource;
    float BlendRatio;
    int Pass;
    int X1, Y1, X2, Y2;
    int Divisor;
    int BlendX, BlendY;
    int BlendPosition;
    int BlendX2, BlendY2;
    int BlendRect;
    int DestX, DestY;
    int PassCount;
    int WorkTarget;
    int WorkWidth, WorkHeight;
    BASEIMAGE SourceImage;
    BASEIMAGE BlendImage;
    BASEIMAGE ResultImage;
    GRAPH_HANDLE* SourceGraph;
    GRAPH_HANDLE* DestGraph;
    GRAPH_HANDLE* BlendGraphRecord;
    GRAPH_HANDLE* MultiSampleTarget;
};

struct GRAPH_FILTER_STATE {
    int Cache[GRAPH_FILTER_CACHE_SLOTS];
    int BilinearOff;
    int AlphaBlendOutput;
    // Gaussian weights (shared with the hardware passes).
    float GaussStrength;
    int GaussWidth;
    float GaussWeights[16];
    // CPU gamma curve of the level filter.
    float TableGamma;
    int GammaTable[256];
};

extern GRAPH_FILTER_STATE GraphFilterState;

// ---- Front end (HvGraphFilter.cpp).
int GraphFilter_Dispatch(int isBlend, int source, int blendGraph, int destination, int ratio, int kind, int x1, int y1,
                         int x2, int y2, int blendX1, int blendY1, int blendPosition, int blendX2, int blendY2,
                         int blendRect, int destX, int destY, va_list args);
// Prepares the CPU working images; working size -1 takes the rectangle's; 0 or -1.
int GraphFilter_ReadImages(GRAPH_FILTER_INFO* info, int newResult, int workWidth, int workHeight, const RECT* rect);
// Frees the input images and writes the result image at the destination position; 0, or -1 when it cannot be written.
int GraphFilter_WriteResult(GRAPH_FILTER_INFO* info);
// A rectangle of a graph (or -2, the draw screen) into a new ARGB8 image; 0 or -1.
int GraphFilter_ReadGraphRect(int graph, BASEIMAGE* out, const RECT* rect);
int GraphFilter_ResetTables();
int GraphFilter_End();
// A colour record as a pixel word (blue, green, red, alpha in memory order).
uint32_t GraphFilter_ColorWord(const GRAPH_FILTER_COLOR& color);

// ---- Kind operations: hardware pass when shaders are ready, else the CPU body.
int GraphFilter_Mono(GRAPH_FILTER_INFO* info, float cb, float cr);
int GraphFilter_Gauss(GRAPH_FILTER_INFO* info, int pixelWidth, float strength);
int GraphFilter_DownScale(GRAPH_FILTER_INFO* info, int divisor);
int GraphFilter_BrightClip(GRAPH_FILTER_INFO* info, int compare, float threshold, int fill,
                           const GRAPH_FILTER_COLOR* color, int pm);
int GraphFilter_BrightnessScale(GRAPH_FILTER_INFO* info, int minimum, int maximum, int pm);
int GraphFilter_Hsb(GRAPH_FILTER_INFO* info, int type, float hue, float saturation, float bright, int pm);
int GraphFilter_Invert(GRAPH_FILTER_INFO* info, int pm);
int GraphFilter_Level(GRAPH_FILTER_INFO* info, float inMin, float inMax, float gamma, float outMin, float outMax,
                      int pm);
int GraphFilter_TwoColor(GRAPH_FILTER_INFO* info, float threshold, const GRAPH_FILTER_COLOR* dark,
                         const GRAPH_FILTER_COLOR* bright, int pm);
int GraphFilter_GradientMap(GRAPH_FILTER_INFO* info, int gradient, int reverse, int pm);
int GraphFilter_Replacement(GRAPH_FILTER_INFO* info, uint32_t from, uint32_t to, int pm);
int GraphFilter_PremultipliedAlpha(GRAPH_FILTER_INFO* info);
int GraphFilter_InterpolatedAlpha(GRAPH_FILTER_INFO* info);
int GraphFilter_YuvToRgb(GRAPH_FILTER_INFO* info, int chroma);
int GraphFilter_Bicubic(GRAPH_FILTER_INFO* info, int width, int height);
int GraphFilter_Lanczos3(GRAPH_FILTER_INFO* info, int width, int height);
// Without shaders, as the devices' passes resample: the whole source into (0, 0)-(width, height) of the
// destination, each output pixel centre mapped onto the source and weighted over 4 x 4 texels by the
// Catmull-Rom curve or over 6 x 6 by the three-lobe Lanczos window, normalised, edge texels held; 0 or -1.
int GraphFilter_ResampleOnCpu(GRAPH_FILTER_INFO* info, int width, int height, int lanczos);
int GraphFilter_Ssao(GRAPH_FILTER_INFO* info, int graph, const float values[4], int color, float mix, int mixGraph);
int GraphFilter_FloatColorScale(GRAPH_FILTER_INFO* info, GRAPH_FILTER_COLOR first, GRAPH_FILTER_COLOR second);
int GraphBlend_Basic(GRAPH_FILTER_INFO* info, int pm);
int GraphBlend_RgbaMix(GRAPH_FILTER_INFO* info, int sr, int sg, int sb, int sa, int pm);
// The level curve value of entry i (0-255) for a gamma.
int GraphFilter_LevelCurveValue(int i, float gamma);
// The Gaussian weight table for a snapped width and a strength, refreshed when they moved.
void GraphFilter_RefreshGaussWeights(int pixelWidth, float strength);

// ---- Dispatch by back-end (Windows/HvGraphFilterPlatform.cpp). With no
// Direct3D back-end the pass controls behave as the built-in plan.
int GraphFilter_Platform_PlanPasses(GRAPH_FILTER_INFO* info, const GRAPH_FILTER_PARAM* param);
int GraphFilter_Platform_PreparePass(GRAPH_FILTER_INFO* info, int* source, int* target);
int GraphFilter_Platform_EndPasses();
int GraphFilter_Platform_FinishPasses(GRAPH_FILTER_INFO* info, int lastTarget, int lastResult);
int GraphFilter_Platform_Reset();
int GraphFilter_Platform_End();
int GraphFilter_Platform_Blend(GRAPH_FILTER_INFO* info, int pm);
int GraphFilter_Platform_RgbaMix(GRAPH_FILTER_INFO* info, int sr, int sg, int sb, int sa, int pm);
int GraphFilter_Platform_Mono(GRAPH_FILTER_INFO* info, float cb, float cr);
int GraphFilter_Platform_Gauss(GRAPH_FILTER_INFO* info, int pixelWidth, float strength, const float* weights);
int GraphFilter_Platform_DownScale(GRAPH_FILTER_INFO* info, int divisor);
int GraphFilter_Platform_BrightClip(GRAPH_FILTER_INFO* info, int compare, float threshold, int fill,
                                    const GRAPH_FILTER_COLOR* color, int pm);
int GraphFilter_Platform_BrightnessScale(GRAPH_FILTER_INFO* info, int minimum, int maximum, int pm);
int GraphFilter_Platform_Hsb(GRAPH_FILTER_INFO* info, int type, float hue, float saturation, float bright, int pm);
int GraphFilter_Platform_Invert(GRAPH_FILTER_INFO* info, int pm);
int GraphFilter_Platform_Level(GRAPH_FILTER_INFO* info, float inMin, float inMax, float gamma, float outMin,
                               float outMax, int pm);
int GraphFilter_Platform_TwoColor(GRAPH_FILTER_INFO* info, float threshold, const GRAPH_FILTER_COLOR* dark,
                                  const GRAPH_FILTER_COLOR* bright, int pm);
int GraphFilter_Platform_GradientMap(GRAPH_FILTER_INFO* info, int gradient, int reverse, int pm);
int GraphFilter_Platform_Replacement(GRAPH_FILTER_INFO* info, uint32_t from, uint32_t to, int pm);
int GraphFilter_Platform_PremultipliedAlpha(GRAPH_FILTER_INFO* info);
int GraphFilter_Platform_InterpolatedAlpha(GRAPH_FILTER_INFO* info);
int GraphFilter_Platform_YuvToRgb(GRAPH_FILTER_INFO* info, int chroma);
int GraphFilter_Platform_Bicubic(GRAPH_FILTER_INFO* info, int width, int height);
int GraphFilter_Platform_Lanczos3(GRAPH_FILTER_INFO* info, int width, int height);
int GraphFilter_Platform_Ssao(GRAPH_FILTER_INFO* info, int graph, const float values[4], int color, float mix,
                              int mixGraph);
int GraphFilter_Platform_FloatColorScale(GRAPH_FILTER_INFO* info, GRAPH_FILTER_COLOR first,
                                         GRAPH_FILTER_COLOR second);

} // namespace Harvo

namespace Harvo {

// ---- The CPU pixel walk, shared by the CPU bodies.

inline uint8_t* GraphFilter_Row(const BASEIMAGE& image, int y)
{
    return static_cast<uint8_t*>(image.GraphData) + static_cast<size_t>(y) * image.Pitch;
}

// The vector row of a filter kind at the software renderer's vector level; null
// when the pixel bodies do every pixel.
inline SIMD_FILTER_FUNCTION GraphFilter_VectorRow(int kind)
{
    const SIMD_ROWS* rows = MemImg_GetSimdRows();
    return rows != nullptr ? rows->Filter[kind] : nullptr;
}

// Calls body(source, blend, result) for every pixel of the working size, with
// pointers to 4 bytes blue, green, red, alpha (blend null for filters). A vector
// row given does the first pixels of each row, giving the body's bytes; the body the rest.
template <typename Body>
void GraphFilter_ForEachPixel(const GRAPH_FILTER_INFO* info, Body body, SIMD_FILTER_FUNCTION vector = nullptr,
                              const SIMD_FILTER_ROW& row = SIMD_FILTER_ROW{})
{
    const bool blend = info->BlendImage.GraphData != nullptr;
    for (int y = 0; y < info->WorkHeight; y++) {
        const uint8_t* s = GraphFilter_Row(info->SourceImage, y);
        const uint8_t* b = blend ? GraphFilter_Row(info->BlendImage, y) : nullptr;
        uint8_t* d = GraphFilter_Row(info->ResultImage, y);
        const int done = vector != nullptr ? vector(row, s, b, d, info->WorkWidth) : 0;
        s += 4 * done;
        d += 4 * done;
        if (blend) b += 4 * done;
        for (int x = done; x < info->WorkWidth; x++, s += 4, d += 4) {
            body(s, b, d);
            if (blend) b += 4;
        }
    }
}

// The frame of most CPU bodies: read, walk, write; 0 or -1.
template <typename Body>
int GraphFilter_RunCpu(GRAPH_FILTER_INFO* info, int newResult, Body body, SIMD_FILTER_FUNCTION vector = nullptr,
                       const SIMD_FILTER_ROW& row = SIMD_FILTER_ROW{})
{
    if (GraphFilter_ReadImages(info, newResult, -1, -1, nullptr) < 0) return -1;
    GraphFilter_ForEachPixel(info, body, vector, row);
    return GraphFilter_WriteResult(info);
}

} // namespace Harvo
