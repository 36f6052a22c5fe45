// Direct3D 11 filter passes, shared header of HvGraphFilterD3D11.cpp (pass
// control, work textures, shader loading, the pass renderer) and
// HvGraphFilterD3D11Pass.cpp (one pass function per kind group).
#pragma once

#include "HvGraphFilter.h"

namespace Harvo {

// [float flag][width exponent][height exponent][slot]; 0 or a graph handle.
extern int GraphFilterWorkTextures[2][18][18][2];

// ---- Pass control and services.
int GraphFilter_D3D11_PlanPasses(GRAPH_FILTER_INFO* info, const GRAPH_FILTER_PARAM* param);
int GraphFilter_D3D11_PreparePass(GRAPH_FILTER_INFO* info, int* source, int* target);
int GraphFilter_D3D11_EndPasses();
int GraphFilter_D3D11_FinishPasses(GRAPH_FILTER_INFO* info, int lastTarget, int lastResult);
// A shader handle made from the named file of the filter shader archive, or -1.
int GraphFilter_D3D11_LoadShader(const char* name, int kind);
// The cached shader of a slot, made from the named file on first use; -1 (logged, with the RGBA-mix
// wording for pattern names) when it cannot be made.
int GraphFilter_D3D11_SlotShader(int slot, const char* name, int patternName);
int GraphFilter_D3D11_GetWorkTexture(int floatFlag, int width, int height, int slot);
int GraphFilter_D3D11_RenderPass(int shader, const GRAPH_FILTER_INFO* info, int bilinear, int divisor, int second,
                                 int depth, const VERTEX_2D_TEX8* vertices, int third, int wrap);
// The filter constant registers c0-c79 (system-memory copy) and their upload.
float* GraphFilter_D3D11_Constants();
void GraphFilter_D3D11_UploadConstants();

// ---- Pass functions.
int GraphFilter_D3D11_Blend(GRAPH_FILTER_INFO* info, int pm);
int GraphFilter_D3D11_RgbaMix(GRAPH_FILTER_INFO* info, int sr, int sg, int sb, int sa, int pm);
int GraphFilter_D3D11_Mono(GRAPH_FILTER_INFO* info, float cb, float cr);
int GraphFilter_D3D11_Gauss(GRAPH_FILTER_INFO* info, int pixelWidth, float strength, const float* weights);
int GraphFilter_D3D11_DownScale(GRAPH_FILTER_INFO* info, int divisor);
int GraphFilter_D3D11_BrightClip(GRAPH_FILTER_INFO* info, int compare, float threshold, int fill, const GRAPH_FILTER_COLOR* color, int pm);
int GraphFilter_D3D11_BrightnessScale(GRAPH_FILTER_INFO* info, int minimum, int maximum, int pm);
int GraphFilter_D3D11_Hsb(GRAPH_FILTER_INFO* info, int type, float hue, float saturation, float bright, int pm);
int GraphFilter_D3D11_Invert(GRAPH_FILTER_INFO* info, int pm);
int GraphFilter_D3D11_Level(GRAPH_FILTER_INFO* info, float inMin, float inMax, float gamma, float outMin, float outMax, int pm);
int GraphFilter_D3D11_TwoColor(GRAPH_FILTER_INFO* info, float threshold, const GRAPH_FILTER_COLOR* dark, const GRAPH_FILTER_COLOR* bright, int pm);
int GraphFilter_D3D11_GradientMap(GRAPH_FILTER_INFO* info, int gradient, int reverse, int pm);
int GraphFilter_D3D11_Replacement(GRAPH_FILTER_INFO* info, uint32_t from, uint32_t to, int pm);
int GraphFilter_D3D11_PremultipliedAlpha(GRAPH_FILTER_INFO* info);
int GraphFilter_D3D11_InterpolatedAlpha(GRAPH_FILTER_INFO* info);
int GraphFilter_D3D11_YuvToRgb(GRAPH_FILTER_INFO* info, int chroma);
int GraphFilter_D3D11_Bicubic(GRAPH_FILTER_INFO* info, int width, int height);
int GraphFilter_D3D11_Lanczos3(GRAPH_FILTER_INFO* info, int width, int height);
int GraphFilter_D3D11_Ssao(GRAPH_FILTER_INFO* info, int graph, const float values[4], int color, float mix, int mixGraph);
int GraphFilter_D3D11_FloatColorScale(GRAPH_FILTER_INFO* info, GRAPH_FILTER_COLOR first, GRAPH_FILTER_COLOR second);

} // namespace Harvo
