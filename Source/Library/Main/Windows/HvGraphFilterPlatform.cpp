// Filter dispatch by back-end: each operation calls the Direct3D 11 pass
// while that back-end draws; without one the pass controls behave as the
// built-in plan (one pass straight into the destination, two for the blur)
// and the pass operations do nothing.
#include "HvGraphFilter.h"

#include "HvGraphFilterD3D11.h"
#include "HvGraphicsPlatform.h"

namespace Harvo {

namespace {

bool D3D11Active()
{
    return GraphicsPlatform.Api == GRAPHICS_PLATFORM_D3D11;
}

// The pass controls route through work textures only for the hardware passes;
// the CPU bodies read and write the graphs themselves.
bool D3D11Passes()
{
    return D3D11Active() && GraphicsState.Caps.ShadersAvailable == 1;
}

} // namespace

int GraphFilter_Platform_PlanPasses(GRAPH_FILTER_INFO* info, const GRAPH_FILTER_PARAM* param)
{
    if (D3D11Passes()) return GraphFilter_D3D11_PlanPasses(info, param);
    const bool blur = !info->IsBlend && info->Kind == IMAGE_FILTER_GAUSS;
    info->PassCount = blur ? 2 : 1;
    info->WorkTarget = blur ? 1 : 0;
    if (info->DestX != info->X1 || info->DestY != info->Y1) info->WorkTarget = 1;
    return 0;
}

int GraphFilter_Platform_PreparePass(GRAPH_FILTER_INFO* info, int* source, int* target)
{
    if (D3D11Passes()) return GraphFilter_D3D11_PreparePass(info, source, target);
    *target = info->Target;
    return 0;
}

int GraphFilter_Platform_EndPasses()
{
    return D3D11Passes() ? GraphFilter_D3D11_EndPasses() : 0;
}

int GraphFilter_Platform_FinishPasses(GRAPH_FILTER_INFO* info, int lastTarget, int lastResult)
{
    return D3D11Passes() ? GraphFilter_D3D11_FinishPasses(info, lastTarget, lastResult) : 0;
}

// Reset and End are hooks without work on every back-end.
int GraphFilter_Platform_Reset()
{
    return 0;
}

int GraphFilter_Platform_End()
{
    return 0;
}

int GraphFilter_Platform_Blend(GRAPH_FILTER_INFO* info, int pm)
{
    return D3D11Active() ? GraphFilter_D3D11_Blend(info, pm) : 0;
}

int GraphFilter_Platform_RgbaMix(GRAPH_FILTER_INFO* info, int sr, int sg, int sb, int sa, int pm)
{
    return D3D11Active() ? GraphFilter_D3D11_RgbaMix(info, sr, sg, sb, sa, pm) : 0;
}

int GraphFilter_Platform_Mono(GRAPH_FILTER_INFO* info, float cb, float cr)
{
    return D3D11Active() ? GraphFilter_D3D11_Mono(info, cb, cr) : 0;
}

int GraphFilter_Platform_Gauss(GRAPH_FILTER_INFO* info, int pixelWidth, float strength, const float* weights)
{
    return D3D11Active() ? GraphFilter_D3D11_Gauss(info, pixelWidth, strength, weights) : 0;
}

int GraphFilter_Platform_DownScale(GRAPH_FILTER_INFO* info, int divisor)
{
    return D3D11Active() ? GraphFilter_D3D11_DownScale(info, divisor) : 0;
}

int GraphFilter_Platform_BrightClip(GRAPH_FILTER_INFO* info, int compare, float threshold, int fill, const GRAPH_FILTER_COLOR* color, int pm)
{
    return D3D11Active() ? GraphFilter_D3D11_BrightClip(info, compare, threshold, fill, color, pm) : 0;
}

int GraphFilter_Platform_BrightnessScale(GRAPH_FILTER_INFO* info, int minimum, int maximum, int pm)
{
    return D3D11Active() ? GraphFilter_D3D11_BrightnessScale(info, minimum, maximum, pm) : 0;
}

int GraphFilter_Platform_Hsb(GRAPH_FILTER_INFO* info, int type, float hue, float saturation, float bright, int pm)
{
    return D3D11Active() ? GraphFilter_D3D11_Hsb(info, type, hue, saturation, bright, pm) : 0;
}

int GraphFilter_Platform_Invert(GRAPH_FILTER_INFO* info, int pm)
{
    return D3D11Active() ? GraphFilter_D3D11_Invert(info, pm) : 0;
}

int GraphFilter_Platform_Level(GRAPH_FILTER_INFO* info, float inMin, float inMax, float gamma, float outMin, float outMax, int pm)
{
    return D3D11Active() ? GraphFilter_D3D11_Level(info, inMin, inMax, gamma, outMin, outMax, pm) : 0;
}

int GraphFilter_Platform_TwoColor(GRAPH_FILTER_INFO* info, float threshold, const GRAPH_FILTER_COLOR* dark, const GRAPH_FILTER_COLOR* bright, int pm)
{
    return D3D11Active() ? GraphFilter_D3D11_TwoColor(info, threshold, dark, bright, pm) : 0;
}

int GraphFilter_Platform_GradientMap(GRAPH_FILTER_INFO* info, int gradient, int reverse, int pm)
{
    return D3D11Active() ? GraphFilter_D3D11_GradientMap(info, gradient, reverse, pm) : 0;
}

int GraphFilter_Platform_Replacement(GRAPH_FILTER_INFO* info, uint32_t from, uint32_t to, int pm)
{
    return D3D11Active() ? GraphFilter_D3D11_Replacement(info, from, to, pm) : 0;
}

int GraphFilter_Platform_PremultipliedAlpha(GRAPH_FILTER_INFO* info)
{
    return D3D11Active() ? GraphFilter_D3D11_PremultipliedAlpha(info) : 0;
}

int GraphFilter_Platform_InterpolatedAlpha(GRAPH_FILTER_INFO* info)
{
    return D3D11Active() ? GraphFilter_D3D11_InterpolatedAlpha(info) : 0;
}

int GraphFilter_Platform_YuvToRgb(GRAPH_FILTER_INFO* info, int chroma)
{
    return D3D11Active() ? GraphFilter_D3D11_YuvToRgb(info, chroma) : 0;
}

int GraphFilter_Platform_Bicubic(GRAPH_FILTER_INFO* info, int width, int height)
{
    return D3D11Active() ? GraphFilter_D3D11_Bicubic(info, width, height) : 0;
}

int GraphFilter_Platform_Lanczos3(GRAPH_FILTER_INFO* info, int width, int height)
{
    return D3D11Active() ? GraphFilter_D3D11_Lanczos3(info, width, height) : 0;
}

int GraphFilter_Platform_Ssao(GRAPH_FILTER_INFO* info, int graph, const float values[4], int color, float mix, int mixGraph)
{
    return D3D11Active() ? GraphFilter_D3D11_Ssao(info, graph, values, color, mix, mixGraph) : 0;
}

int GraphFilter_Platform_FloatColorScale(GRAPH_FILTER_INFO* info, GRAPH_FILTER_COLOR first, GRAPH_FILTER_COLOR second)
{
    return D3D11Active() ? GraphFilter_D3D11_FloatColorScale(info, first, second) : 0;
}
} // namespace Harvo
