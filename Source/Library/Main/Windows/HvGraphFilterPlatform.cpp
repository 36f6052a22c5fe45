// Filter dispatch by back-end: one table of pass functions per Direct3D
// back-end, chosen by the graphics API in use. On Direct3D 11 the pass
// controls route through the table only while the library's shaders run;
// otherwise they behave as the built-in plan (one pass straight into the
// destination, two for the blur) and the CPU bodies do the work. Without a
// Direct3D back-end the pass operations do nothing.
// Calls: HvGraphFilterD3D11, HvGraphFilterD3D11Pass, HvGraphFilterD3D9,
// HvGraphFilterD3D9Pass; reads the records of HvGraphicsWin, ../HvGraphics.
#include "HvGraphFilter.h"

#include "HvGraphFilterD3D11.h"
#include "HvGraphFilterD3D9.h"
#include "HvGraphicsPlatform.h"

namespace Harvo {

namespace {

// One back-end's full set of pass functions, filled by position from the macro below. The first
// four entries control a run of passes and the rest each draw one filter or blend kind. A new
// entry needs the same place here and in the macro: several entries share a signature, such as
// Bicubic and Lanczos3 or BrightnessScale and GradientMap, so swapping two of them would still
// compile and run the wrong filter.
struct GRAPH_FILTER_PASSES {
    int (*PlanPasses)(GRAPH_FILTER_INFO*, const GRAPH_FILTER_PARAM*);
    int (*PreparePass)(GRAPH_FILTER_INFO*, int*, int*);
    int (*EndPasses)();
    int (*FinishPasses)(GRAPH_FILTER_INFO*, int, int);
    int (*Blend)(GRAPH_FILTER_INFO*, int);
    int (*RgbaMix)(GRAPH_FILTER_INFO*, int, int, int, int, int);
    int (*Mono)(GRAPH_FILTER_INFO*, float, float);
    int (*Gauss)(GRAPH_FILTER_INFO*, int, float, const float*);
    int (*DownScale)(GRAPH_FILTER_INFO*, int);
    int (*BrightClip)(GRAPH_FILTER_INFO*, int, float, int, const GRAPH_FILTER_COLOR*, int);
    int (*BrightnessScale)(GRAPH_FILTER_INFO*, int, int, int);
    int (*Hsb)(GRAPH_FILTER_INFO*, int, float, float, float, int);
    int (*Invert)(GRAPH_FILTER_INFO*, int);
    int (*Level)(GRAPH_FILTER_INFO*, float, float, float, float, float, int);
    int (*TwoColor)(GRAPH_FILTER_INFO*, float, const GRAPH_FILTER_COLOR*, const GRAPH_FILTER_COLOR*, int);
    int (*GradientMap)(GRAPH_FILTER_INFO*, int, int, int);
    int (*Replacement)(GRAPH_FILTER_INFO*, uint32_t, uint32_t, int);
    int (*PremultipliedAlpha)(GRAPH_FILTER_INFO*);
    int (*InterpolatedAlpha)(GRAPH_FILTER_INFO*);
    int (*YuvToRgb)(GRAPH_FILTER_INFO*, int);
    int (*Bicubic)(GRAPH_FILTER_INFO*, int, int);
    int (*Lanczos3)(GRAPH_FILTER_INFO*, int, int);
    int (*Ssao)(GRAPH_FILTER_INFO*, int, const float*, int, float, int);
    int (*FloatColorScale)(GRAPH_FILTER_INFO*, GRAPH_FILTER_COLOR, GRAPH_FILTER_COLOR);
};

#define HV_GRAPH_FILTER_PASSES(API)                                                                             \
    {GraphFilter_##API##_PlanPasses, GraphFilter_##API##_PreparePass, GraphFilter_##API##_EndPasses,             \
     GraphFilter_##API##_FinishPasses, GraphFilter_##API##_Blend, GraphFilter_##API##_RgbaMix,                   \
     GraphFilter_##API##_Mono, GraphFilter_##API##_Gauss, GraphFilter_##API##_DownScale,                         \
     GraphFilter_##API##_BrightClip, GraphFilter_##API##_BrightnessScale, GraphFilter_##API##_Hsb,               \
     GraphFilter_##API##_Invert, GraphFilter_##API##_Level, GraphFilter_##API##_TwoColor,                        \
     GraphFilter_##API##_GradientMap, GraphFilter_##API##_Replacement, GraphFilter_##API##_PremultipliedAlpha,   \
     GraphFilter_##API##_InterpolatedAlpha, GraphFilter_##API##_YuvToRgb, GraphFilter_##API##_Bicubic,           \
     GraphFilter_##API##_Lanczos3, GraphFilter_##API##_Ssao, GraphFilter_##API##_FloatColorScale}

// Both tables are built whichever API runs, so a function named in the macro must exist for D3D11
// and for D3D9, even if it only returns 0 as the Direct3D 9 Ssao does.
const GRAPH_FILTER_PASSES D3D11_PASSES = HV_GRAPH_FILTER_PASSES(D3D11);
const GRAPH_FILTER_PASSES D3D9_PASSES = HV_GRAPH_FILTER_PASSES(D3D9);
#undef HV_GRAPH_FILTER_PASSES

// The passes of the back-end in use, null without a Direct3D back-end.
const GRAPH_FILTER_PASSES* Passes()
{
    if (GraphicsPlatform.Api == GRAPHICS_PLATFORM_D3D11) return &D3D11_PASSES;
    if (GraphicsPlatform.Api == GRAPHICS_PLATFORM_D3D9) return &D3D9_PASSES;
    return nullptr;
}

// The pass controls of the back-end in use. Direct3D 9's own plan keeps the CPU bodies on the
// destination when the shaders are not ready; Direct3D 11's would send them through work targets a
// skipped pass never fills, so without its shaders the built-in plan runs.
const GRAPH_FILTER_PASSES* HardwarePasses()
{
    // Any value other than 1 counts as not ready. The test runs again on each call, so the API and
    // this flag must stay the same from PlanPasses to FinishPasses, or one run would mix two
    // plans.
    if (GraphicsPlatform.Api == GRAPHICS_PLATFORM_D3D11 && GraphicsState.Caps.ShadersAvailable != 1) return nullptr;
    return Passes();
}

} // namespace

int GraphFilter_Platform_PlanPasses(GRAPH_FILTER_INFO* info, const GRAPH_FILTER_PARAM* param)
{
    if (const GRAPH_FILTER_PASSES* p = HardwarePasses()) return p->PlanPasses(info, param);
    // IsBlend is tested first because Kind also numbers the blends, and a blend with the same
    // number as the blur must not get two passes.
    const bool blur = !info->IsBlend && info->Kind == IMAGE_FILTER_GAUSS;
    info->PassCount = blur ? 2 : 1;
    info->WorkTarget = blur ? 1 : 0;
    // A result that lands at another position than its source also goes through a work target.
    // With X1 = 10 and DestX = 0, a one-pass filter keeps PassCount 1 but gets WorkTarget 1.
    if (info->DestX != info->X1 || info->DestY != info->Y1) info->WorkTarget = 1;
    return 0;
}

int GraphFilter_Platform_PreparePass(GRAPH_FILTER_INFO* info, int* source, int* target)
{
    const GRAPH_FILTER_PASSES* p = HardwarePasses();
    // The built-in plan draws straight into the destination. The caller's source value and the
    // rectangle stay as they were, in the second blur pass too.
    if (p == nullptr) {
        *target = info->Target;
        return 0;
    }
    // Every pass draws at the destination position, so the passes after the first read their source there.
    if (info->Pass > 0) {
        // The far corner must move before the near one, since the width is still read from X1.
        // With X1 = 10, X2 = 50 and DestX = 100, X2 becomes 140 and then X1 100; the other order
        // would give X2 = 50. The change stays in info, and a third pass finds X1 equal to DestX
        // and moves nothing.
        info->X2 = info->DestX + (info->X2 - info->X1);
        info->Y2 = info->DestY + (info->Y2 - info->Y1);
        info->X1 = info->DestX;
        info->Y1 = info->DestY;
    }
    return p->PreparePass(info, source, target);
}

int GraphFilter_Platform_EndPasses()
{
    const GRAPH_FILTER_PASSES* p = HardwarePasses();
    return p != nullptr ? p->EndPasses() : 0;
}

int GraphFilter_Platform_FinishPasses(GRAPH_FILTER_INFO* info, int lastTarget, int lastResult)
{
    // Without a table the answer is 0 and lastResult has no effect on it.
    const GRAPH_FILTER_PASSES* p = HardwarePasses();
    return p != nullptr ? p->FinishPasses(info, lastTarget, lastResult) : 0;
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
    // The filter functions from here on use Passes, not HardwarePasses, so on Direct3D 11 they
    // reach its table even while the pass controls follow the built-in plan. The 0 given without a
    // back-end is also what a drawn Direct3D 9 pass returns, so it does not prove that something
    // was drawn.
    const GRAPH_FILTER_PASSES* p = Passes();
    return p != nullptr ? p->Blend(info, pm) : 0;
}

int GraphFilter_Platform_RgbaMix(GRAPH_FILTER_INFO* info, int sr, int sg, int sb, int sa, int pm)
{
    const GRAPH_FILTER_PASSES* p = Passes();
    return p != nullptr ? p->RgbaMix(info, sr, sg, sb, sa, pm) : 0;
}

int GraphFilter_Platform_Mono(GRAPH_FILTER_INFO* info, float cb, float cr)
{
    const GRAPH_FILTER_PASSES* p = Passes();
    return p != nullptr ? p->Mono(info, cb, cr) : 0;
}

// weights must hold 16 floats, which the Direct3D 9 pass loads as four registers. That pass
// ignores strength and takes its axis from info->Pass: across in pass 0, down after it.
int GraphFilter_Platform_Gauss(GRAPH_FILTER_INFO* info, int pixelWidth, float strength, const float* weights)
{
    const GRAPH_FILTER_PASSES* p = Passes();
    return p != nullptr ? p->Gauss(info, pixelWidth, strength, weights) : 0;
}

// On Direct3D 9 the divisor also sets the taps: 8 gives 4 x 4, 4 gives 2 x 2, and other values a
// single one.
int GraphFilter_Platform_DownScale(GRAPH_FILTER_INFO* info, int divisor)
{
    const GRAPH_FILTER_PASSES* p = Passes();
    return p != nullptr ? p->DownScale(info, divisor) : 0;
}

// color may be null on Direct3D 9, which then leaves its colour register unwritten.
int GraphFilter_Platform_BrightClip(GRAPH_FILTER_INFO* info, int compare, float threshold, int fill, const GRAPH_FILTER_COLOR* color, int pm)
{
    const GRAPH_FILTER_PASSES* p = Passes();
    return p != nullptr ? p->BrightClip(info, compare, threshold, fill, color, pm) : 0;
}

// maximum must differ from minimum, because the Direct3D 9 pass divides by their difference. For 0
// to 255 its integer quotient is 0xFF000 / 255 = 4096, which it splits into 1 and 0/4096.
int GraphFilter_Platform_BrightnessScale(GRAPH_FILTER_INFO* info, int minimum, int maximum, int pm)
{
    const GRAPH_FILTER_PASSES* p = Passes();
    return p != nullptr ? p->BrightnessScale(info, minimum, maximum, pm) : 0;
}

// On Direct3D 9, type 1 sets the hue and other types shift it, and a positive saturation is
// multiplied by 5, so 0.5 reaches the shader as 2.5.
int GraphFilter_Platform_Hsb(GRAPH_FILTER_INFO* info, int type, float hue, float saturation, float bright, int pm)
{
    const GRAPH_FILTER_PASSES* p = Passes();
    return p != nullptr ? p->Hsb(info, type, hue, saturation, bright, pm) : 0;
}

int GraphFilter_Platform_Invert(GRAPH_FILTER_INFO* info, int pm)
{
    const GRAPH_FILTER_PASSES* p = Passes();
    return p != nullptr ? p->Invert(info, pm) : 0;
}

// The Direct3D 9 pass does not use the gamma number; it binds the graph held in the filter cache's
// gamma slot, which must be filled before this call.
int GraphFilter_Platform_Level(GRAPH_FILTER_INFO* info, float inMin, float inMax, float gamma, float outMin, float outMax, int pm)
{
    const GRAPH_FILTER_PASSES* p = Passes();
    return p != nullptr ? p->Level(info, inMin, inMax, gamma, outMin, outMax, pm) : 0;
}

// threshold is on a 0 to 255 scale: Direct3D 9 divides it by 255, so 51 becomes 0.2. Both colours
// are read through their pointers and must not be null.
int GraphFilter_Platform_TwoColor(GRAPH_FILTER_INFO* info, float threshold, const GRAPH_FILTER_COLOR* dark, const GRAPH_FILTER_COLOR* bright, int pm)
{
    const GRAPH_FILTER_PASSES* p = Passes();
    return p != nullptr ? p->TwoColor(info, threshold, dark, bright, pm) : 0;
}

int GraphFilter_Platform_GradientMap(GRAPH_FILTER_INFO* info, int gradient, int reverse, int pm)
{
    const GRAPH_FILTER_PASSES* p = Passes();
    return p != nullptr ? p->GradientMap(info, gradient, reverse, pm) : 0;
}

// from and to carry alpha in the top byte, then red, green and blue. 0xFF800000 becomes red
// 128/255, green and blue 0, alpha 1.
int GraphFilter_Platform_Replacement(GRAPH_FILTER_INFO* info, uint32_t from, uint32_t to, int pm)
{
    const GRAPH_FILTER_PASSES* p = Passes();
    return p != nullptr ? p->Replacement(info, from, to, pm) : 0;
}

int GraphFilter_Platform_PremultipliedAlpha(GRAPH_FILTER_INFO* info)
{
    const GRAPH_FILTER_PASSES* p = Passes();
    return p != nullptr ? p->PremultipliedAlpha(info) : 0;
}

int GraphFilter_Platform_InterpolatedAlpha(GRAPH_FILTER_INFO* info)
{
    const GRAPH_FILTER_PASSES* p = Passes();
    return p != nullptr ? p->InterpolatedAlpha(info) : 0;
}

// A negative chroma means there is no separate chroma graph, and Direct3D 9 then picks another
// shader.
int GraphFilter_Platform_YuvToRgb(GRAPH_FILTER_INFO* info, int chroma)
{
    const GRAPH_FILTER_PASSES* p = Passes();
    return p != nullptr ? p->YuvToRgb(info, chroma) : 0;
}

int GraphFilter_Platform_Bicubic(GRAPH_FILTER_INFO* info, int width, int height)
{
    const GRAPH_FILTER_PASSES* p = Passes();
    return p != nullptr ? p->Bicubic(info, width, height) : 0;
}

// When Direct3D 9 splits this filter, pass 0 must run before pass 1, because it stores the row
// count that the second pass reads.
int GraphFilter_Platform_Lanczos3(GRAPH_FILTER_INFO* info, int width, int height)
{
    const GRAPH_FILTER_PASSES* p = Passes();
    return p != nullptr ? p->Lanczos3(info, width, height) : 0;
}

int GraphFilter_Platform_Ssao(GRAPH_FILTER_INFO* info, int graph, const float values[4], int color, float mix, int mixGraph)
{
    const GRAPH_FILTER_PASSES* p = Passes();
    return p != nullptr ? p->Ssao(info, graph, values, color, mix, mixGraph) : 0;
}

int GraphFilter_Platform_FloatColorScale(GRAPH_FILTER_INFO* info, GRAPH_FILTER_COLOR first, GRAPH_FILTER_COLOR second)
{
    const GRAPH_FILTER_PASSES* p = Passes();
    return p != nullptr ? p->FloatColorScale(info, first, second) : 0;
}

} // namespace Harvo
