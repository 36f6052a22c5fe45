// Direct3D 9 pass functions, one per filter and blend kind group: each picks
// its shader by cache slot and file name (the RGBA mixes of one image from
// the compiled table), its sampling, the texture slots it binds and its
// constant registers in set 1 of the constant cache, and draws one quad
// through the pass renderer of HvGraphFilterD3D9.cpp. The shaders
// (Shader/HvD3D9Filter*.asm) compute what the kinds' CPU bodies compute.
// Calls: HvD3D9Wrap, HvGraphFilterD3D9, HvGraphFilterShaders,
// HvGraphicsD3D9Draw, HvGraphicsD3D9ShaderConstant, ../HvGraphicsGraph,
// ../HvGraphicsShader, ../HvGraphicsShadowMap, ../HvGraphicsState;
// reads the records of HvGraphicsD3D9Shader, ../HvGraphFilter.
#include "HvGraphFilterD3D9.h"

#include "HvGraphFilterShaders.h"
#include "HvGraphics.h"
#include "HvGraphicsD3D9Shader.h"
#include "HvGraphicsD3D9State.h"
#include "HvString.h"
#include "Public/HarvoGraph.h"
#include "Public/HarvoGraphics.h"
#include "Public/HarvoShader.h"

#include <algorithm>
#include <cstring>

namespace Harvo {

namespace {

const int REGISTERS = 24;
const int FILTER_SET = 1;
const int SLOT_MONO = 22, SLOT_BRIGHT_CLIP = 3, SLOT_BRIGHTNESS = 11, SLOT_HSB = 16, SLOT_INVERT = 23;
const int SLOT_LEVEL = 25, SLOT_TWO_COLOR = 29, SLOT_GRADIENT = 31, SLOT_REPLACEMENT = 35;
const int SLOT_PREMULTIPLY = 37, SLOT_UNPREMULTIPLY = 38, SLOT_YUV = 39, SLOT_BICUBIC = 43, SLOT_LANCZOS = 44;
const int SLOT_GAUSS = 0, SLOT_DOWN_SCALE = 13, SLOT_BLEND = 50;
// The second axis of Lanczos3 on shader model 2, in the slot no kind uses.
const int SLOT_LANCZOS_DOWN = 48;
// The third HSB stage sets the hue.
const int HSB_SET_HUE = 2;

// The float4 registers a pass writes from c0 up.
struct REGISTER_BLOCK {
    float c[REGISTERS][4];
    int Count = 0;

    void Set(int index, float x, float y, float z, float w)
    {
        c[index][0] = x;
        c[index][1] = y;
        c[index][2] = z;
        c[index][3] = w;
        if (index >= Count) Count = index + 1;
    }
    void Luminance(int index, float w) { Set(index, 0.299f, 0.587f, 0.114f, w); }
    void Color(int index, const GRAPH_FILTER_COLOR& color) { Set(index, color.r, color.g, color.b, color.a); }
};

// How a pass draws: nearest-point sampling (else the plan's bilinear), the texture slots it saves, its
// slot-1 texture (-1 none), the size divisor and the vertices that replace the rectangles.
struct PASS_ARGS {
    int Point = 1;
    int Saved = 1;
    int Second = -1;
    int Divisor = 1;
    const VERTEX_2D_TEX8* Vertices = nullptr;
};

PASS_ARGS TwoSlots(int second, int point)
{
    PASS_ARGS args;
    args.Point = point;
    args.Saved = 2;
    args.Second = second;
    return args;
}

PASS_ARGS Bilinear()
{
    PASS_ARGS args;
    args.Point = 0;
    return args;
}

// Registers, bindings, the draw (and, when given, more draws with the same registers), the bindings and
// registers back; 0 whatever the renderer returned.
template <typename More>
int DrawPass(GRAPH_FILTER_INFO* info, int shader, const REGISTER_BLOCK& r, const PASS_ARGS& args, More more)
{
    // Anything still pending draws before set 1 takes the registers.
    Graphics_D3D9_FlushVertexBatch(0);
    GRAPH_FILTER_D3D9_SHADER_BINDINGS saved = {};
    GraphFilter_D3D9_SaveShaderBindings(&saved, args.Saved);
    if (r.Count > 0) {
        Graphics_D3D9_ShaderConstants_Set(&D3D9Constants, D3D9_CONSTANT_PIXEL_FLOAT, FILTER_SET, 0, r.c, r.Count, 0);
    }
    BindPixelShader(shader);
    if (args.Saved > 1) BindShaderTexture(1, args.Second);
    GraphFilter_D3D9_RenderPass(info, args.Divisor, args.Vertices);
    more();
    GraphFilter_D3D9_RestoreShaderBindings(&saved);
    if (r.Count > 0) Graphics_D3D9_ShaderConstants_Reset(&D3D9Constants, D3D9_CONSTANT_PIXEL_FLOAT, FILTER_SET, 0, r.Count);
    return 0;
}

int DrawPass(GRAPH_FILTER_INFO* info, int shader, const REGISTER_BLOCK& r, const PASS_ARGS& args)
{
    return DrawPass(info, shader, r, args, [] {});
}

// The common shape: device, sampling, the slot's shader by name, then the draw.
int RunPass(GRAPH_FILTER_INFO* info, int slot, const char* name, const REGISTER_BLOCK& r, const PASS_ARGS& args)
{
    if (!Direct3DDevice9_IsCreated()) return -1;
    if (args.Point) SetDrawSamplingMode(0);
    const int shader = GraphFilter_D3D9_SlotShader(slot, name, 0);
    if (shader < 0) return -1;
    return DrawPass(info, shader, r, args);
}

int RunPass(GRAPH_FILTER_INFO* info, int slot, const char* name, const PASS_ARGS& args)
{
    return RunPass(info, slot, name, REGISTER_BLOCK{}, args);
}

// A premultiplied twin's name: the plain name with "_PMA" before the extension.
struct TWIN_NAME {
    char Text[64];
    TWIN_NAME(const char* stem, int pm) { String_FormatBounded(Text, sizeof(Text), "%s%s.pso", stem, pm ? "_PMA" : ""); }
};

// The pre-built shader of an RGBA-mix table entry in its cache slot; -1 (logged) when the table lacks it or
// it cannot be made.
int TableShader(const GRAPH_FILTER_RGBA_MIX_CHOICE& choice)
{
    const int cached = GraphFilterState.Cache[choice.Slot];
    if (cached >= 0) return cached;
    const D3D9_SHADER_STATE& s = D3D9Shaders;
    const DWORD* code = s.FilterTable != nullptr ? s.FilterCodes[choice.Table] : nullptr;
    uint16_t size = 0;
    if (code != nullptr) std::memcpy(&size, s.FilterTable + choice.Table * 2, sizeof(size));
    return GraphFilter_KeepTableShader(choice.Slot, code != nullptr ? CreatePixelShaderFromMemory(code, size) : -1);
}

// Four strip-order vertices over (0, 0)-(w, h) of the target, half a pixel before the pixel corners, each
// pair offset from its corner of the whole source texture by texels of a w x h texture.
void ResampleVertices(VERTEX_2D_TEX8 v[4], int width, int height, float tw, float th, int lanczos)
{
    float offsets[8][2];
    const int pairs = GraphFilter_ResampleTexelOffsets(lanczos, offsets);
    for (int i = 0; i < 4; i++) {
        const float cu = static_cast<float>(i & 1), cv = static_cast<float>(i >> 1);
        v[i] = VERTEX_2D_TEX8{};
        v[i].x = cu * width - 0.5f;
        v[i].y = cv * height - 0.5f;
        v[i].rhw = 1.0f;
        for (int k = 0; k < pairs; k++) {
            v[i].uv[k][0] = cu + offsets[k][0] / tw;
            v[i].uv[k][1] = cv + offsets[k][1] / th;
        }
    }
}

int ResamplePass(GRAPH_FILTER_INFO* info, int slot, const char* name, int width, int height, int lanczos)
{
    int tw = 0, th = 0;
    if (GraphFilter_D3D9_TextureSize(info->Source, &tw, &th) < 0 || tw < 1 || th < 1) return -1;
    const float w = static_cast<float>(tw), h = static_cast<float>(th);
    VERTEX_2D_TEX8 v[4];
    ResampleVertices(v, width, height, w, h, lanczos);
    REGISTER_BLOCK r;
    r.Set(0, w, h, 0, 0);
    r.Set(1, (lanczos ? 1.0f : 2.0f) / w, 0, 0, 0);
    PASS_ARGS args;
    args.Vertices = v;
    return RunPass(info, slot, name, r, args);
}

// One axis of Lanczos3 on shader model 2: across, the source texture's rows resampled to the output width
// into the first pass's half-float target (rows 0 to the texture's height); down, that target's columns
// resampled to the output height. The coordinates lie half a texel before each output position along the
// axis and at texel centres across it.
int LanczosAxisPass(GRAPH_FILTER_INFO* info, int width, int height)
{
    int tw = 0, th = 0;
    if (GraphFilter_D3D9_TextureSize(info->Source, &tw, &th) < 0 || tw < 1 || th < 1) return -1;
    const bool down = info->Pass == 1;
    if (!down) GraphFilterD3D9Plan.Rows = th;
    const int rows = down ? GraphFilterD3D9Plan.Rows : th;
    const float w = static_cast<float>(tw), h = static_cast<float>(th);
    // The corners' coordinates: the whole source across and down, or the first pass's columns 0 to the width
    // and rows 0 to the source's height.
    const float right = down ? width / w : 1.0f, bottom = down ? rows / h : 1.0f;
    VERTEX_2D_TEX8 v[4];
    for (int i = 0; i < 4; i++) {
        const float cu = static_cast<float>(i & 1), cv = static_cast<float>(i >> 1);
        v[i] = VERTEX_2D_TEX8{};
        v[i].x = cu * width - 0.5f;
        v[i].y = cv * (down ? height : rows) - 0.5f;
        v[i].rhw = 1.0f;
        v[i].uv[0][0] = cu * right - (down ? 0.0f : 0.5f / w);
        v[i].uv[0][1] = cv * bottom - (down ? 0.5f / h : 0.0f);
    }
    REGISTER_BLOCK r;
    r.Set(0, w, h, 0, 0);
    PASS_ARGS args;
    args.Vertices = v;
    return down ? RunPass(info, SLOT_LANCZOS_DOWN, "Lanczos3_Y.pso", r, args)
                : RunPass(info, SLOT_LANCZOS, "Lanczos3_X.pso", r, args);
}

} // namespace

// ---- Blends ---------------------------------------------------------------------------

int GraphFilter_D3D9_Blend(GRAPH_FILTER_INFO* info, int)
{
    const float ratio = info->BlendRatio;
    REGISTER_BLOCK r;
    r.Set(0, ratio, ratio, ratio, ratio);
    r.Set(1, 1.0f, 1.0f, 1.0f, 1.0f);
    return RunPass(info, SLOT_BLEND + info->Kind, GRAPH_FILTER_BLEND_NAMES[info->Kind], r, TwoSlots(-1, 0));
}

int GraphFilter_D3D9_RgbaMix(GRAPH_FILTER_INFO* info, int sr, int sg, int sb, int sa, int pm)
{
    if (!Direct3DDevice9_IsCreated()) return -1;
    GRAPH_FILTER_RGBA_MIX_CHOICE choice;
    GraphFilter_ChooseRgbaMix(sr, sg, sb, sa, pm, &choice);
    const int shader = choice.Table >= 0 ? TableShader(choice) : GraphFilter_D3D9_SlotShader(choice.Slot, choice.Name, choice.Pattern);
    if (shader < 0) return -1;
    SetDrawSamplingMode(0);
    const int* s = choice.Selectors;
    REGISTER_BLOCK r;
    r.Set(0, info->BlendRatio, info->BlendRatio, info->BlendRatio, info->BlendRatio);
    r.Set(1, s[0] + 0.5f, s[1] + 0.5f, s[2] + 0.5f, s[3] + 0.5f);
    if (choice.Swap) GraphFilter_SwapSourceAndBlend(info);
    DrawPass(info, shader, r, TwoSlots(-1, 1));
    if (choice.Swap) GraphFilter_SwapSourceAndBlend(info);
    return 0;
}

// ---- Luminance and channel filters --------------------------------------------------------

int GraphFilter_D3D9_Mono(GRAPH_FILTER_INFO* info, float cb, float cr)
{
    REGISTER_BLOCK r;
    r.Luminance(0, 0.0f);
    r.Set(1, 1.402f * cr, -(0.34414f * cb + 0.71414f * cr), 1.772f * cb, 0);
    return RunPass(info, SLOT_MONO, "Mono.pso", r, PASS_ARGS{});
}

int GraphFilter_D3D9_BrightClip(GRAPH_FILTER_INFO* info, int compare, float threshold, int fill,
                                const GRAPH_FILTER_COLOR* color, int pm)
{
    const int index = GraphFilter_BrightClipIndex(compare, fill, pm);
    REGISTER_BLOCK r;
    r.Set(0, threshold, threshold, threshold, threshold);
    r.Luminance(1, 0.0f);
    if (color != nullptr) r.Color(2, *color);
    return RunPass(info, SLOT_BRIGHT_CLIP + index, GRAPH_FILTER_BRIGHT_CLIP_NAMES[index], r, PASS_ARGS{});
}

int GraphFilter_D3D9_TwoColor(GRAPH_FILTER_INFO* info, float threshold, const GRAPH_FILTER_COLOR* dark,
                              const GRAPH_FILTER_COLOR* bright, int pm)
{
    REGISTER_BLOCK r;
    r.Luminance(0, threshold / 255.0f);
    r.Color(1, *dark);
    r.Color(2, *bright);
    return RunPass(info, SLOT_TWO_COLOR + pm, TWIN_NAME("TwoColor", pm).Text, r, PASS_ARGS{});
}

int GraphFilter_D3D9_GradientMap(GRAPH_FILTER_INFO* info, int gradient, int reverse, int pm)
{
    const int index = (reverse != 0 ? 2 : 0) + pm;
    const GRAPH_HANDLE* graph = Graphics_GetGraphRecord(gradient, 0);
    if (graph == nullptr || graph->DrawInfoCount < 1 || graph->DrawInfo[0].Tile == nullptr) return -1;
    // The map reads the top row across the graph's own width, wherever it lies in its texture.
    const GRAPH_DRAW_INFO& piece = graph->DrawInfo[0];
    const float tw = static_cast<float>(piece.Tile->TextureWidth), th = static_cast<float>(piece.Tile->TextureHeight);
    REGISTER_BLOCK r;
    r.Luminance(0, 0.0f);
    r.Set(1, static_cast<float>(graph->Width), 1.0f / tw, (piece.SrcY - piece.DrawY + 0.5f) / th,
          (piece.SrcX - piece.DrawX) / tw);
    return RunPass(info, SLOT_GRADIENT + index, GRAPH_FILTER_GRADIENT_MAP_NAMES[index], r, TwoSlots(gradient, 1));
}

int GraphFilter_D3D9_Invert(GRAPH_FILTER_INFO* info, int pm)
{
    return RunPass(info, SLOT_INVERT + pm, TWIN_NAME("Invert", pm).Text, PASS_ARGS{});
}

int GraphFilter_D3D9_Replacement(GRAPH_FILTER_INFO* info, uint32_t from, uint32_t to, int pm)
{
    REGISTER_BLOCK r;
    for (int i = 0; i < 2; i++) {
        const uint32_t word = i == 0 ? from : to;
        r.Set(i, ((word >> 16) & 255) / 255.0f, ((word >> 8) & 255) / 255.0f, (word & 255) / 255.0f,
              (word >> 24) / 255.0f);
    }
    return RunPass(info, SLOT_REPLACEMENT + pm, TWIN_NAME("Replacement", pm).Text, r, PASS_ARGS{});
}

int GraphFilter_D3D9_PremultipliedAlpha(GRAPH_FILTER_INFO* info)
{
    return RunPass(info, SLOT_PREMULTIPLY, "PremultipliedAlpha.pso", PASS_ARGS{});
}

int GraphFilter_D3D9_InterpolatedAlpha(GRAPH_FILTER_INFO* info)
{
    return RunPass(info, SLOT_UNPREMULTIPLY, "InterpolatedAlpha.pso", PASS_ARGS{});
}

// ---- Lightness, hue and level -------------------------------------------------------------

// The first pass of the kinds shader model 2 splits: hue, saturation, lightness and alpha of each pixel.
const char* const HSB_MEASURE = "Hsb_RGB_TO_HSB";

int GraphFilter_D3D9_BrightnessScale(GRAPH_FILTER_INFO* info, int minimum, int maximum, int pm)
{
    // c1: the scale's integer quotient in two parts whose products with a lightness stay exact.
    const int f = 0xFF000 / (maximum - minimum);
    REGISTER_BLOCK r;
    r.Set(0, minimum / 255.0f, 255.0f / static_cast<float>(maximum - minimum), 0, 0);
    r.Set(1, static_cast<float>(minimum), static_cast<float>(f >> 12), (f & 4095) / 4096.0f, 0);
    if (!GraphFilterD3D9Plan.Split) {
        return RunPass(info, SLOT_BRIGHTNESS + pm, TWIN_NAME("BrightnessScale", pm).Text, r, PASS_ARGS{});
    }
    // Shader model 2: the HSB measure (c0.z, its brightness, is 0), then the rebuild at the scaled lightness.
    if (info->Pass == 0) return RunPass(info, SLOT_HSB + pm, TWIN_NAME(HSB_MEASURE, pm).Text, r, PASS_ARGS{});
    return RunPass(info, SLOT_BRIGHTNESS + pm, TWIN_NAME("BrightnessScale_HSB_TO_RGB", pm).Text, r, PASS_ARGS{});
}

int GraphFilter_D3D9_Hsb(GRAPH_FILTER_INFO* info, int type, float hue, float saturation, float bright, int pm)
{
    // Shader model 3 shifts or sets the hue in one pass; shader model 2 measures first, then rebuilds.
    static const char* const STAGES[3] = {HSB_MEASURE, "Hsb_HSB_TO_RGB", "Hsb_HSB_TO_RGB_HLOCK"};
    const bool split = GraphFilterD3D9Plan.Split != 0;
    const int stage = type == 1 && (!split || info->Pass == 1) ? HSB_SET_HUE : split ? info->Pass : 0;
    const char* const name = split ? STAGES[stage] : type == 1 ? "Hsb_HSB_HLOCK" : "Hsb_HSB_BASE";
    REGISTER_BLOCK r;
    r.Set(0, hue, saturation > 0.0f ? saturation * 5.0f : saturation, bright, 0);
    r.Set(1, 0.5f, 0.5f, 0.5f, 0.5f);
    r.Set(2, 1.0f, 1.0f, 1.0f, 1.0f);
    return RunPass(info, SLOT_HSB + stage * 2 + pm, TWIN_NAME(name, pm).Text, r, PASS_ARGS{});
}

int GraphFilter_D3D9_Level(GRAPH_FILTER_INFO* info, float inMin, float inMax, float, float outMin, float outMax,
                           int pm)
{
    REGISTER_BLOCK r;
    r.Set(0, inMin, 1.0f / (inMax - inMin), outMin, outMax);
    const int gamma = GraphFilterState.Cache[GRAPH_FILTER_SLOT_GAMMA_GRAPH];
    return RunPass(info, SLOT_LEVEL + pm, TWIN_NAME("Level", pm).Text, r, TwoSlots(gamma, 0));
}

// ---- YUV ----------------------------------------------------------------------------------

int GraphFilter_D3D9_YuvToRgb(GRAPH_FILTER_INFO* info, int chroma)
{
    const int rra = GraphFilter_IsYuvRra(info->Kind);
    const int index = rra * 2 + (chroma >= 0 ? 1 : 0);
    float yu = 0, yv = 0, cu = 0, cv = 0;
    GraphFilter_YuvFractions(info->Source, chroma, &yu, &yv, &cu, &cv);
    REGISTER_BLOCK r;
    if (chroma >= 0) {
        r.Set(0, cu / yu, cv / yv, yu / 2.0f, cu / 2.0f);
    } else if (rra) {
        r.Set(0, 0, 0, yu / 2.0f, 0);
    }
    return RunPass(info, SLOT_YUV + index, GRAPH_FILTER_YUV_NAMES[index], r, TwoSlots(chroma, 1));
}

// ---- Gaussian blur and down-scale ---------------------------------------------------------

int GraphFilter_D3D9_Gauss(GRAPH_FILTER_INFO* info, int pixelWidth, float, const float* weights)
{
    int tw = 0, th = 0;
    if (!Direct3DDevice9_IsCreated() || GraphFilter_D3D9_TextureSize(info->Source, &tw, &th) < 0) return -1;
    const int index = GraphFilter_GaussIndex(pixelWidth);
    const int shader = GraphFilter_D3D9_SlotShader(SLOT_GAUSS + index, GRAPH_FILTER_GAUSS_NAMES[index], 0);
    if (shader < 0) return -1;
    const float w = static_cast<float>(tw), h = static_cast<float>(th);
    const bool across = info->Pass == 0;
    REGISTER_BLOCK r;
    r.Set(0, w, h, 0, 0);
    for (int i = 0; i < 4; i++) r.Set(1 + i, weights[i * 4], weights[i * 4 + 1], weights[i * 4 + 2], weights[i * 4 + 3]);
    for (int k = 0; k < 16; k++) {
        const float o = k == 0 ? 0.0f : 2.0f * k - 0.5f;
        r.Set(5 + k, across ? o / w : 0.0f, across ? 0.0f : o / h, 0, 0);
    }
    // Below the horizontal result the rows repeat its last one, and above a result drawn below the top its
    // first one, so that the vertical pass finds that row where it samples past the edge: the same blur of
    // the source's edge row drawn over the rows its taps reach (2 x half - 1 of them), not sampling the
    // target it draws into, which holds older pictures there.
    auto edges = [&] {
        int targetWidth = 0, targetHeight = 0;
        if (!across || GraphFilter_D3D9_TextureSize(info->Target, &targetWidth, &targetHeight) < 0) return;
        const int reach = (4 << index) * 2 - 1, last = info->DestY + (info->Y2 - info->Y1);
        const float right = static_cast<float>(info->DestX + (info->X2 - info->X1));
        auto repeat = [&](int top, int bottom, float row) {
            VERTEX_2D_TEX8 v[4];
            for (int k = 0; k < 4; k++) {
                v[k] = VERTEX_2D_TEX8{};
                v[k].x = ((k & 1) ? right : static_cast<float>(info->DestX)) - 0.5f;
                v[k].y = static_cast<float>((k & 2) ? bottom : top) - 0.5f;
                v[k].rhw = 1.0f;
                v[k].uv[0][0] = ((k & 1) ? info->X2 : info->X1) / w;
                v[k].uv[0][1] = row / h;
            }
            GraphFilter_D3D9_RenderPass(info, 1, v);
        };
        if (info->DestY > 0) repeat(std::max(info->DestY - reach, 0), info->DestY, info->Y1 + 0.5f);
        if (last < targetHeight) repeat(last, std::min(last + reach, targetHeight), info->Y2 - 0.5f);
    };
    return DrawPass(info, shader, r, Bilinear(), edges);
}

int GraphFilter_D3D9_DownScale(GRAPH_FILTER_INFO* info, int divisor)
{
    int tw = 0, th = 0;
    if (!Direct3DDevice9_IsCreated() || Graphics_GetGraphRecord(info->Source, 0) == nullptr ||
        QueryGraphTextureSize(info->Source, &tw, &th) < 0) {
        return -1;
    }
    const int index = GraphFilter_DownScaleIndex(divisor);
    REGISTER_BLOCK r;
    const int n = divisor == 8 ? 4 : divisor == 4 ? 2 : 1;  // taps per axis
    for (int j = 0; j < n; j++) {
        for (int i = 0; i < n; i++) {
            const float x = n == 1 ? 0.0f : 2.0f * i - (n - 1), y = n == 1 ? 0.0f : 2.0f * j - (n - 1);
            r.Set(j * n + i, x / tw, y / th, 0, 0);
        }
    }
    PASS_ARGS args = Bilinear();
    args.Divisor = divisor;
    return RunPass(info, SLOT_DOWN_SCALE + index, GRAPH_FILTER_DOWN_SCALE_NAMES[index], r, args);
}

// ---- Resizing and the kinds Direct3D 9 leaves undone --------------------------------------

int GraphFilter_D3D9_Bicubic(GRAPH_FILTER_INFO* info, int width, int height)
{
    return ResamplePass(info, SLOT_BICUBIC, "Bicubic.pso", width, height, 0);
}

int GraphFilter_D3D9_Lanczos3(GRAPH_FILTER_INFO* info, int width, int height)
{
    if (!GraphFilterD3D9Plan.Split) return ResamplePass(info, SLOT_LANCZOS, "Lanczos3.pso", width, height, 1);
    return LanczosAxisPass(info, width, height);
}

int GraphFilter_D3D9_Ssao(GRAPH_FILTER_INFO*, int, const float*, int, float, int)
{
    return 0;
}

int GraphFilter_D3D9_FloatColorScale(GRAPH_FILTER_INFO*, GRAPH_FILTER_COLOR, GRAPH_FILTER_COLOR)
{
    return 0;
}

} // namespace Harvo
