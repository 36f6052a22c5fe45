// Direct3D 9 filter passes, shared header of HvGraphFilterD3D9.cpp (pass
// control, the saved device state and shader bindings, work render targets,
// shader loading, the pass renderer) and HvGraphFilterD3D9Pass.cpp (one pass
// function per kind group).
#pragma once

#include "HvGraphFilter.h"

#include <d3d9.h>

namespace Harvo {

// The vertex of an ordinary pass: pre-transformed, two colours, the source's
// and the blend graph's texture coordinates (FVF 0x2C4, 40 bytes).
struct GRAPH_FILTER_D3D9_VERTEX {
    float x, y, z, rhw;
    uint32_t Diffuse;
    uint32_t Specular;
    float u0, v0;
    float u1, v1;
};

static_assert(sizeof(GRAPH_FILTER_D3D9_VERTEX) == 40, "the pass vertex is the device's 0x2C4 format");
static_assert(sizeof(VERTEX_2D_TEX8) == 84, "the resampling vertex is the device's 0x844 format");

constexpr DWORD GRAPH_FILTER_D3D9_FVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX2;
constexpr DWORD GRAPH_FILTER_D3D9_FVF_TEX8 = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX8;
constexpr int GRAPH_FILTER_D3D9_TARGETS = 8;

// The draw state of the application while the passes of one call run.
struct GRAPH_FILTER_D3D9_SAVED_STATE {
    IDirect3DSurface9* RenderTargets[GRAPH_FILTER_D3D9_TARGETS];
    IDirect3DSurface9* DepthStencil;
    int BlendMode, BlendParam;
    int AlphaTestMode, AlphaTestRef;
    int DepthTest3D;
    int SamplingMode;
    int Fog;
    int Lighting;
    // The face culling the passes switch off: the gathering of a tiled source draws through the vertex-array
    // path, which culls as the application set.
    int CullMode;
    // The constant sets in use, the viewport and the scissor (the draw area) of the state cache.
    int ConstantSets;
    D3DVIEWPORT9 Viewport;
    RECT Scissor;
};

// The application's shader bindings around one pass.
struct GRAPH_FILTER_D3D9_SHADER_BINDINGS {
    int VertexShader;
    int PixelShader;
    int Textures[8];
    int Count;
};

// What the plan of one call tells its passes. Split: 1 when the first of two passes hands values, not colours,
// to the second through a half-float work target (the kinds that shader model 2 runs in two passes). Width:
// the width that first target covers (a resize's output width). Rows: the height of the texture the first pass
// of a resize read, which its target carries down to the second.
struct GRAPH_FILTER_D3D9_PLAN {
    int Split;
    int Width;
    int Rows;
};

// [float class][32-bit float][width exponent][height exponent][slot]; 0 or a graph handle.
extern int GraphFilterD3D9WorkTextures[2][2][18][18][2];
extern GRAPH_FILTER_D3D9_SAVED_STATE GraphFilterD3D9SavedState;
extern GRAPH_FILTER_D3D9_PLAN GraphFilterD3D9Plan;

// ---- Pass control and services.
int GraphFilter_D3D9_PlanPasses(GRAPH_FILTER_INFO* info, const GRAPH_FILTER_PARAM* param);
int GraphFilter_D3D9_PreparePass(GRAPH_FILTER_INFO* info, int* source, int* target);
int GraphFilter_D3D9_RenderPass(const GRAPH_FILTER_INFO* info, int divisor, const VERTEX_2D_TEX8* vertices);
int GraphFilter_D3D9_FinishPasses(GRAPH_FILTER_INFO* info, int lastTarget, int lastResult);
int GraphFilter_D3D9_EndPasses();
// A work render target of 2^e x 2^f covering the size, of the float class and channel depth; -1 (logged) when
// it cannot be made.
int GraphFilter_D3D9_GetWorkTexture(int floatClass, int bitDepth, int width, int height, int slot);
// A shader handle made from the named file of the filter shader archive, or -1.
int GraphFilter_D3D9_LoadShader(const char* name, int kind);
// The cached shader of a slot, made from the named file on first use; -1 (logged, with the RGBA-mix
// wording for pattern names) when it cannot be made.
int GraphFilter_D3D9_SlotShader(int slot, const char* name, int patternName);
void GraphFilter_D3D9_SaveDeviceState(GRAPH_FILTER_D3D9_SAVED_STATE* state, int blendMode);
void GraphFilter_D3D9_RestoreDeviceState(GRAPH_FILTER_D3D9_SAVED_STATE* state);
void GraphFilter_D3D9_SaveShaderBindings(GRAPH_FILTER_D3D9_SHADER_BINDINGS* bindings, int count);
void GraphFilter_D3D9_RestoreShaderBindings(const GRAPH_FILTER_D3D9_SHADER_BINDINGS* bindings);
// 1 when the device runs pixel shader model 3.
int GraphFilter_D3D9_ShaderModel3();
// The texture size of a graph or of a shadow map; -1 for anything else.
int GraphFilter_D3D9_TextureSize(int handle, int* width, int* height);

// ---- Pass functions.
int GraphFilter_D3D9_Blend(GRAPH_FILTER_INFO* info, int pm);
int GraphFilter_D3D9_RgbaMix(GRAPH_FILTER_INFO* info, int sr, int sg, int sb, int sa, int pm);
int GraphFilter_D3D9_Mono(GRAPH_FILTER_INFO* info, float cb, float cr);
int GraphFilter_D3D9_Gauss(GRAPH_FILTER_INFO* info, int pixelWidth, float strength, const float* weights);
int GraphFilter_D3D9_DownScale(GRAPH_FILTER_INFO* info, int divisor);
int GraphFilter_D3D9_BrightClip(GRAPH_FILTER_INFO* info, int compare, float threshold, int fill,
                                const GRAPH_FILTER_COLOR* color, int pm);
int GraphFilter_D3D9_BrightnessScale(GRAPH_FILTER_INFO* info, int minimum, int maximum, int pm);
int GraphFilter_D3D9_Hsb(GRAPH_FILTER_INFO* info, int type, float hue, float saturation, float bright, int pm);
int GraphFilter_D3D9_Invert(GRAPH_FILTER_INFO* info, int pm);
int GraphFilter_D3D9_Level(GRAPH_FILTER_INFO* info, float inMin, float inMax, float gamma, float outMin, float outMax,
                           int pm);
int GraphFilter_D3D9_TwoColor(GRAPH_FILTER_INFO* info, float threshold, const GRAPH_FILTER_COLOR* dark,
                              const GRAPH_FILTER_COLOR* bright, int pm);
int GraphFilter_D3D9_GradientMap(GRAPH_FILTER_INFO* info, int gradient, int reverse, int pm);
int GraphFilter_D3D9_Replacement(GRAPH_FILTER_INFO* info, uint32_t from, uint32_t to, int pm);
int GraphFilter_D3D9_PremultipliedAlpha(GRAPH_FILTER_INFO* info);
int GraphFilter_D3D9_InterpolatedAlpha(GRAPH_FILTER_INFO* info);
int GraphFilter_D3D9_YuvToRgb(GRAPH_FILTER_INFO* info, int chroma);
int GraphFilter_D3D9_Bicubic(GRAPH_FILTER_INFO* info, int width, int height);
int GraphFilter_D3D9_Lanczos3(GRAPH_FILTER_INFO* info, int width, int height);
int GraphFilter_D3D9_Ssao(GRAPH_FILTER_INFO* info, int graph, const float values[4], int color, float mix,
                          int mixGraph);
int GraphFilter_D3D9_FloatColorScale(GRAPH_FILTER_INFO* info, GRAPH_FILTER_COLOR first, GRAPH_FILTER_COLOR second);

} // namespace Harvo
