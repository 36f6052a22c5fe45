// Direct3D 11 pass functions, one per filter and blend kind group: each picks
// its shader by file name and cache slot, writes its constant registers and
// draws one quad through the pass renderer of HvGraphFilterD3D11.cpp. The
// shaders (Shader/HvFilter*.hlsl) compute what the kinds' CPU bodies compute.
// Calls: HvD3D11Wrap, HvGraphFilterD3D11, HvGraphFilterShaders,
// ../HvBaseImagePixel, ../HvGraphicsBuiltinTexture, ../HvGraphicsGraph,
// ../HvGraphicsShader, ../HvMathMatrix; reads the records of
// HvGraphicsD3D11Shader, ../HvGraphFilter, ../HvGraphicsTransform.
#include "HvGraphFilterD3D11.h"

#include "HvGraphFilterShaders.h"

#include "HvGraphics.h"
#include "HvGraphicsD3D11.h"
#include "HvGraphicsD3D11Shader.h"
#include "HvGraphicsShader.h"
#include "HvString.h"
#include "Public/HarvoGraph.h"
#include "Public/HarvoImage.h"
#include "Public/HarvoMath.h"
#include "Public/HarvoShader.h"

#include <cmath>
#include <cstring>

namespace Harvo {

namespace {

// The renderer arguments of a pass; the defaults are the common ones.
struct PASS_ARGS {
    int Bilinear = 0;
    // Divides the size of the drawn rectangle; the source rectangle keeps its full size.
    int Divisor = 1;
    // Used by filters only, since the renderer takes a blend's second texture from info.
    int Second = -1;
    int Depth = 0;
    // Not copied here. The passes point this at local arrays, which is enough because the draw is
    // issued before RunPass returns.
    const VERTEX_2D_TEX8* Vertices = nullptr;
    int Third = -1;
    int Wrap = 0;
};

// Register 2, for example, covers floats 8 to 11.
void SetRegister(float* c, int index, float x, float y, float z, float w)
{
    c[index * 4] = x;
    c[index * 4 + 1] = y;
    c[index * 4 + 2] = z;
    c[index * 4 + 3] = w;
}

// The BT.601 luma weights, which add up to 1 so that white stays at full brightness. The free
// fourth component can carry another value, such as the threshold of the two-colour filter.
void SetLuminanceWeights(float* c, int index, float w)
{
    SetRegister(c, index, 0.299f, 0.587f, 0.114f, w);
}

void SetColor(float* c, int index, const GRAPH_FILTER_COLOR& color)
{
    SetRegister(c, index, color.r, color.g, color.b, color.a);
}

// The common frame: device, shader of the slot, the registers the writer
// fills (none when it is null), one draw; 0 whatever the renderer returned.
template <typename Writer>
int RunPass(GRAPH_FILTER_INFO* info, int slot, const char* name, Writer writer, const PASS_ARGS& args)
{
    // The registers must be written and uploaded before the draw that uses them, so this order
    // matters.
    if (!D3D11_IsDeviceCreated()) return -1;
    // The cache goes by slot and not by name: a slot that already holds a shader returns it
    // whatever name is passed. Each shader file therefore needs a slot of its own, and the fixed
    // numbers in this file must not overlap.
    int shader = GraphFilter_D3D11_SlotShader(slot, name, 0);
    if (shader < 0) return -1;
    float* c = GraphFilter_D3D11_Constants();
    if (writer(c)) GraphFilter_D3D11_UploadConstants();
    GraphFilter_D3D11_RenderPass(shader, info, args.Bilinear, args.Divisor, args.Second, args.Depth, args.Vertices,
                                 args.Third, args.Wrap);
    return 0;
}

// Returning false skips the upload, so the registers of the previous upload stay in force. The
// edge draws of the Gaussian blur depend on that.
const auto NO_REGISTERS = [](float*) { return false; };

// Gives the size as floats, so that dividing a texel distance by it yields a texture fraction and
// not an integer quotient. The outputs stay unwritten on failure.
int TextureSize(int graph, float* w, float* h)
{
    int iw = 0, ih = 0;
    if (QueryGraphTextureSize(graph, &iw, &ih) < 0) return -1;
    *w = static_cast<float>(iw);
    *h = static_cast<float>(ih);
    return 0;
}

// Four strip-order vertices over (0, 0)-(w, h) of the target with the whole
// source texture, each pair offset from the corner's (u, v).
void ResampleVertices(VERTEX_2D_TEX8 v[4], int w, int h, const float offsets[8][2], int pairs)
{
    // The order is top left, top right, bottom left, bottom right, as a triangle strip needs it.
    const float corners[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (int i = 0; i < 4; i++) {
        v[i] = VERTEX_2D_TEX8{};
        v[i].x = corners[i][0] * w;
        v[i].y = corners[i][1] * h;
        v[i].rhw = 1.0f;
        for (int k = 0; k < pairs; k++) {
            // Each corner repeats its own coordinate once per pair with a different shift, so the
            // interpolated pairs point at different groups of texels around the same place.
            v[i].uv[k][0] = corners[i][0] + offsets[k][0];
            v[i].uv[k][1] = corners[i][1] + offsets[k][1];
        }
    }
}

// A resample into (0, 0)-(w, h) of the pass target, not into the info's rectangle.
int ResamplePass(GRAPH_FILTER_INFO* info, int slot, const char* name, int width, int height, int lanczos)
{
    float w = 0, h = 0;
    if (TextureSize(info->Source, &w, &h) < 0) return -1;
    float offsets[8][2];
    const int pairs = GraphFilter_ResampleTexelOffsets(lanczos, offsets);
    for (float* pair : offsets) {
        // The offsets come in texels and the vertices need fractions: one texel of a 256-wide
        // texture becomes 0.0039.
        pair[0] /= w;
        pair[1] /= h;
    }
    VERTEX_2D_TEX8 v[4];
    ResampleVertices(v, width, height, offsets, pairs);
    PASS_ARGS args;
    args.Vertices = v;
    return RunPass(info, slot, name, [&](float* c) {
        // The third value is a step along x as a fraction of the width, one texel for Lanczos and
        // two for bicubic. For a width of 256 that is 0.0039 and 0.0078.
        SetRegister(c, 0, w, h, (lanczos ? 1.0f : 2.0f) / w, 0);
        return true;
    }, args);
}

} // namespace

// ---- Simple kinds ----------------------------------------------------------------

int GraphFilter_D3D11_Mono(GRAPH_FILTER_INFO* info, float cb, float cr)
{
    return RunPass(info, 22, "Mono.pso", [&](float* c) {
        SetLuminanceWeights(c, 0, 0.0f);
        // The red, green and blue shifts that a fixed Cb and Cr produce in the BT.601 conversion.
        // With cb 0 and cr 0.1 they are 0.1402, -0.0714 and 0; with both zero the picture stays
        // grey.
        SetRegister(c, 1, 1.402f * cr, -(0.34414f * cb + 0.71414f * cr), 1.772f * cb, 0);
        return true;
    }, PASS_ARGS{});
}

int GraphFilter_D3D11_BrightClip(GRAPH_FILTER_INFO* info, int compare, float threshold, int fill,
                                 const GRAPH_FILTER_COLOR* color, int pm)
{
    // One index selects both the name and the cache slot, so the two always match.
    const int index = GraphFilter_BrightClipIndex(compare, fill, pm);
    return RunPass(info, 3 + index, GRAPH_FILTER_BRIGHT_CLIP_NAMES[index], [&](float* c) {
        SetRegister(c, 0, threshold, threshold, threshold, threshold);
        SetLuminanceWeights(c, 1, 0.0f);
        // Without a colour, c2 keeps what an earlier pass wrote.
        if (color != nullptr) SetColor(c, 2, *color);
        return true;
    }, PASS_ARGS{});
}

int GraphFilter_D3D11_BrightnessScale(GRAPH_FILTER_INFO* info, int minimum, int maximum, int pm)
{
    return RunPass(info, 11 + pm, pm ? "BrightnessScale_PMA.pso" : "BrightnessScale.pso", [&](float* c) {
        // An offset and a factor that stretch minimum to 0 and maximum to 1. For 64 and 191 they
        // are 0.251 and 2.008, so 191 gives (0.749 - 0.251) * 2.008 = 1. Equal limits would make
        // the factor infinite.
        SetRegister(c, 0, minimum / 255.0f, 255.0f / (maximum - minimum), 0, 0);
        return true;
    }, PASS_ARGS{});
}

int GraphFilter_D3D11_Hsb(GRAPH_FILTER_INFO* info, int type, float hue, float saturation, float bright, int pm)
{
    static const char* const NAMES[4] = {"Hsb_HSB_BASE.pso", "Hsb_HSB_BASE_PMA.pso", "Hsb_HSB_HLOCK.pso",
                                         "Hsb_HSB_HLOCK_PMA.pso"};
    // Type 1 selects the second pair of names and pm the second of each pair, so type 1 with pm 1
    // gives index 3 and slot 19. pm must be 0 or 1 here and in the other kinds that add it to a
    // slot.
    const int index = (type == 1 ? 2 : 0) + pm;
    return RunPass(info, 16 + index, NAMES[index], [&](float* c) {
        // Positive saturation is widened five times and negative is passed on as it is: 0.4
        // becomes 2.0, while -0.4 stays -0.4.
        SetRegister(c, 0, hue, saturation > 0.0f ? saturation * 5.0f : saturation, bright, 0);
        SetRegister(c, 1, 0.5f, 0.5f, 0.5f, 0.5f);
        SetRegister(c, 2, 1.0f, 1.0f, 1.0f, 1.0f);
        return true;
    }, PASS_ARGS{});
}

int GraphFilter_D3D11_Invert(GRAPH_FILTER_INFO* info, int pm)
{
    return RunPass(info, 23 + pm, pm ? "Invert_PMA.pso" : "Invert.pso", NO_REGISTERS, PASS_ARGS{});
}

int GraphFilter_D3D11_Level(GRAPH_FILTER_INFO* info, float inMin, float inMax, float, float outMin, float outMax,
                            int pm)
{
    PASS_ARGS args;
    args.Bilinear = 1;
    // The gamma argument is unnamed because the curve comes from this cached graph, which must be
    // in its slot before the pass runs.
    args.Second = GraphFilterState.Cache[GRAPH_FILTER_SLOT_GAMMA_GRAPH];
    return RunPass(info, 25 + pm, pm ? "Level_PMA.pso" : "Level.pso", [&](float* c) {
        // The factor replaces a division in the shader: limits 0.2 and 0.7 give 2, which takes an
        // input of 0.45 to 0.5. The input limits must differ.
        SetRegister(c, 0, inMin, 1.0f / (inMax - inMin), outMin, outMax);
        return true;
    }, args);
}

int GraphFilter_D3D11_TwoColor(GRAPH_FILTER_INFO* info, float threshold, const GRAPH_FILTER_COLOR* dark,
                               const GRAPH_FILTER_COLOR* bright, int pm)
{
    return RunPass(info, 29 + pm, pm ? "TwoColor_PMA.pso" : "TwoColor.pso", [&](float* c) {
        // The threshold arrives on the 0-255 scale and travels beside the weights: 128 becomes
        // 0.502. Unlike the bright clip's colour, both colours are dereferenced without a test and
        // must not be null.
        SetLuminanceWeights(c, 0, threshold / 255.0f);
        SetColor(c, 1, *dark);
        SetColor(c, 2, *bright);
        return true;
    }, PASS_ARGS{});
}

int GraphFilter_D3D11_GradientMap(GRAPH_FILTER_INFO* info, int gradient, int reverse, int pm)
{
    // Reversal is a separate shader and not a register, so it takes part in the choice of slot and
    // name.
    const int index = (reverse != 0 ? 2 : 0) + pm;
    PASS_ARGS args;
    args.Second = gradient;
    return RunPass(info, 31 + index, GRAPH_FILTER_GRADIENT_MAP_NAMES[index], [&](float* c) {
        SetLuminanceWeights(c, 0, 0.0f);
        return true;
    }, args);
}

int GraphFilter_D3D11_Replacement(GRAPH_FILTER_INFO* info, uint32_t from, uint32_t to, int pm)
{
    auto set = [](float* c, int index, uint32_t word) {
        // The word is laid out as alpha, red, green, blue from the top byte down. 0xFF804020 gives
        // 0.502, 0.251, 0.125 and alpha 1.
        SetRegister(c, index, ((word >> 16) & 255) / 255.0f, ((word >> 8) & 255) / 255.0f, (word & 255) / 255.0f,
                    (word >> 24) / 255.0f);
    };
    return RunPass(info, 35 + pm, pm ? "Replacement_PMA.pso" : "Replacement.pso", [&](float* c) {
        set(c, 0, from);
        set(c, 1, to);
        return true;
    }, PASS_ARGS{});
}

int GraphFilter_D3D11_PremultipliedAlpha(GRAPH_FILTER_INFO* info)
{
    return RunPass(info, 37, "PremultipliedAlpha.pso", NO_REGISTERS, PASS_ARGS{});
}

int GraphFilter_D3D11_InterpolatedAlpha(GRAPH_FILTER_INFO* info)
{
    return RunPass(info, 38, "InterpolatedAlpha.pso", NO_REGISTERS, PASS_ARGS{});
}

int GraphFilter_D3D11_FloatColorScale(GRAPH_FILTER_INFO* info, GRAPH_FILTER_COLOR first, GRAPH_FILTER_COLOR second)
{
    return RunPass(info, 49, "FloatColorScale.pso", [&](float* c) {
        SetColor(c, 0, first);
        SetColor(c, 1, second);
        return true;
    }, PASS_ARGS{});
}

int GraphFilter_D3D11_Blend(GRAPH_FILTER_INFO* info, int)
{
    const float r = info->BlendRatio;
    PASS_ARGS args;
    args.Bilinear = info->Bilinear;
    // Blend kinds take the slots from 50 upward, one per kind. The second texture is left at its
    // default because the renderer reads info->BlendGraph for a blend.
    return RunPass(info, 50 + info->Kind, GRAPH_FILTER_BLEND_NAMES[info->Kind], [&](float* c) {
        SetRegister(c, 0, r, r, r, r);
        return true;
    }, args);
}

// ---- RGBA mix ----------------------------------------------------------------------

namespace {

// The pre-built shader of an RGBA-mix table entry in its cache slot; -1 (logged) when the table is not
// unpacked or the shader cannot be made, so that the pass fails and its unrendered target is not copied.
int TableShader(const GRAPH_FILTER_RGBA_MIX_CHOICE& choice)
{
    const int cached = GraphFilterState.Cache[choice.Slot];
    if (cached >= 0) return cached;
    const D3D11_BASE_SHADER_ARCHIVE& a = D3D11BaseShaderArchive;
    const SHADER_BLOB_REF* blob = a.FilterBuffer != nullptr ? &a.FilterPS[choice.Table] : nullptr;
    const bool present = blob != nullptr && blob->Code != nullptr;
    // A missing blob is passed on as -1 and not returned early, so that this failure takes the
    // same path as a shader that could not be made.
    return GraphFilter_KeepTableShader(choice.Slot, present ? CreatePixelShaderFromMemory(blob->Code, blob->Size) : -1);
}

} // namespace

// Keeps its own frame instead of using RunPass, because the shader may come from the pre-built
// table and the two pictures may have to change places around the draw.
int GraphFilter_D3D11_RgbaMix(GRAPH_FILTER_INFO* info, int sr, int sg, int sb, int sa, int pm)
{
    if (!D3D11_IsDeviceCreated()) return -1;
    GRAPH_FILTER_RGBA_MIX_CHOICE choice;
    GraphFilter_ChooseRgbaMix(sr, sg, sb, sa, pm, &choice);
    const int shader = choice.Table >= 0 ? TableShader(choice)
                                         : GraphFilter_D3D11_SlotShader(choice.Slot, choice.Name, choice.Pattern);
    if (shader < 0) return -1;
    const int* s = choice.Selectors;
    float* c = GraphFilter_D3D11_Constants();
    // The half puts each selector midway between two integers, 2 becoming 2.5, so that float
    // rounding cannot turn it into a neighbouring index.
    SetRegister(c, 0, s[0] + 0.5f, s[1] + 0.5f, s[2] + 0.5f, s[3] + 0.5f);
    GraphFilter_D3D11_UploadConstants();
    if (choice.Swap) GraphFilter_SwapSourceAndBlend(info);
    GraphFilter_D3D11_RenderPass(shader, info, info->Bilinear, 1, -1, 0, nullptr, -1, 0);
    // The second swap undoes the first, so the caller gets info back in its own order. No return
    // may be placed between the two.
    if (choice.Swap) GraphFilter_SwapSourceAndBlend(info);
    return 0;
}

// ---- Gaussian blur and down-scale ---------------------------------------------------

int GraphFilter_D3D11_Gauss(GRAPH_FILTER_INFO* info, int pixelWidth, float, const float* weights)
{
    if (!D3D11_IsDeviceCreated()) return -1;
    const int index = GraphFilter_GaussIndex(pixelWidth);
    float w = 0, h = 0;
    if (TextureSize(info->Source, &w, &h) < 0) return -1;
    PASS_ARGS args;
    args.Bilinear = 1;
    const int pass = info->Pass;
    if (RunPass(info, index, GRAPH_FILTER_GAUSS_NAMES[index], [&](float* c) {
            for (int i = 0; i < 16; i++) c[i] = weights[i];
            for (int k = 0; k < 16; k++) {
                // Sample 0 sits on the centre texel and sample k at 2k - 0.5 texels: 1.5, 3.5, 5.5
                // and so on. Each of these lies between two texels, so one bilinear read averages
                // both, which is why Bilinear must be on.
                const float o = k == 0 ? 0.0f : 2.0f * k - 0.5f;
                // Pass 0 shifts along x and the next pass along y; the other axis stays 0. The 32
                // floats fill c4-c11, behind the 16 weights in c0-c3.
                c[16 + k * 2] = pass == 0 ? o / w : 0.0f;
                c[16 + k * 2 + 1] = pass == 0 ? 0.0f : o / h;
            }
            return true;
        }, args) < 0) {
        return -1;
    }
    if (pass != 0) return 0;
    // Outside the horizontal result the rows repeat its first and last rows for the vertical pass, which
    // samples there (the work texture holds older pictures): the same blur of the source's edge row drawn over
    // the rows above and below, as the CPU blur takes the edge rows of its horizontal result.
    int tw = 0, th = 0;
    if (info->Target == -2 || QueryGraphTextureSize(info->Target, &tw, &th) < 0) return -1;
    const int right = info->DestX + (info->X2 - info->X1), bottom = info->DestY + (info->Y2 - info->Y1);
    // Stretches one source row over the target rows from top to end: all four vertices share the
    // same v, and u runs over the source rectangle as in the main draw.
    auto repeat = [&](int top, int end, float row) {
        VERTEX_2D_TEX8 v[4];
        for (int k = 0; k < 4; k++) {
            v[k] = VERTEX_2D_TEX8{};
            v[k].x = static_cast<float>((k & 1) ? right : info->DestX);
            v[k].y = static_cast<float>((k & 2) ? end : top);
            v[k].rhw = 1.0f;
            v[k].uv[0][0] = ((k & 1) ? info->X2 : info->X1) / w;
            v[k].uv[0][1] = row / h;
        }
        PASS_ARGS edge = args;
        edge.Vertices = v;
        // The registers still hold the weights and horizontal offsets from the draw above, so
        // these rows get the same blur.
        return RunPass(info, index, GRAPH_FILTER_GAUSS_NAMES[index], NO_REGISTERS, edge);
    };
    // Half a row inside the rectangle is the centre of its first or last row, where bilinear
    // reading does not mix in a neighbour. With DestY 16, height 100 and a target 128 high, rows
    // 0-15 and 116-127 are filled.
    if (info->DestY > 0 && repeat(0, info->DestY, info->Y1 + 0.5f) < 0) return -1;
    if (bottom < th && repeat(bottom, th, info->Y2 - 0.5f) < 0) return -1;
    return 0;
}

int GraphFilter_D3D11_DownScale(GRAPH_FILTER_INFO* info, int divisor)
{
    // A shadow map is refused here, although the renderer itself would accept one as a source.
    if (Graphics_GetGraphRecord(info->Source, 0) == nullptr) return -1;
    const int index = GraphFilter_DownScaleIndex(divisor);
    float w = 0, h = 0;
    if (TextureSize(info->Source, &w, &h) < 0) return -1;
    PASS_ARGS args;
    args.Bilinear = 1;
    args.Divisor = divisor;
    return RunPass(info, 13 + index, GRAPH_FILTER_DOWN_SCALE_NAMES[index], [&](float* c) {
        const int n = divisor / 2;  // samples per axis
        for (int j = 0; j < n; j++) {
            for (int i = 0; i < n; i++) {
                const int k = j * n + i;
                // Offsets are counted from the middle of the block that becomes one pixel. Divisor
                // 4 gives -1 and 1 on each axis, divisor 8 gives -3, -1, 1 and 3. Each lies on a
                // texel corner, so a bilinear read averages four texels and n * n reads cover the
                // block.
                c[k * 2] = (divisor == 2 ? 0.0f : 2.0f * i - (n - 1)) / w;
                c[k * 2 + 1] = (divisor == 2 ? 0.0f : 2.0f * j - (n - 1)) / h;
            }
        }
        return true;
    }, args);
}

// ---- Resizing, YUV, SSAO -----------------------------------------------------------------

int GraphFilter_D3D11_Bicubic(GRAPH_FILTER_INFO* info, int width, int height)
{
    return ResamplePass(info, 43, "Bicubic.pso", width, height, 0);
}

int GraphFilter_D3D11_Lanczos3(GRAPH_FILTER_INFO* info, int width, int height)
{
    return ResamplePass(info, 44, "Lanczos3.pso", width, height, 1);
}

namespace {

// Returns 0 for a handle without a graph, which equals neither of the counts it is compared with.
int ChannelCountOf(int graph)
{
    const GRAPH_HANDLE* record = Graphics_GetGraphRecord(graph, 0);
    return record != nullptr && record->SharedImage != nullptr ? record->SharedImage->Format.ChannelCount : 0;
}

} // namespace

int GraphFilter_D3D11_YuvToRgb(GRAPH_FILTER_INFO* info, int chroma)
{
    const bool rra = GraphFilter_IsYuvRra(info->Kind) != 0;
    const int index = (rra ? 2 : 0) + (chroma >= 0 ? 1 : 0);
    float yu = 0, yv = 0, cu = 0, cv = 0;
    GraphFilter_YuvFractions(info->Source, chroma, &yu, &yv, &cu, &cv);
    // Graphs of one or two 8-bit channels (a decoder's planes) sample their first channel as red, where a
    // colour graph holds it in blue: c1 says which.
    const float lumaRed = ChannelCountOf(info->Source) == 1 ? 1.0f : 0.0f;
    const float chromaRed = ChannelCountOf(chroma) == 2 ? 1.0f : 0.0f;
    PASS_ARGS args;
    args.Second = chroma;
    return RunPass(info, 39 + index, GRAPH_FILTER_YUV_NAMES[index], [&](float* c) {
        if (chroma >= 0) {
            // The first two values turn a luma coordinate into a chroma one: if the picture fills
            // 0.75 of the luma texture and 0.375 of the chroma texture, the factor is 0.5. The
            // last two are half of each used width.
            SetRegister(c, 0, cu / yu, cv / yv, yu / 2.0f, cu / 2.0f);
            SetRegister(c, 1, lumaRed, chromaRed, 0, 0);
            return true;
        }
        // Without a chroma graph only the kinds of the second group need a register, so the others
        // skip the upload.
        if (!rra) return false;
        SetRegister(c, 0, 0, 0, yu / 2.0f, 0);
        return true;
    }, args);
}

namespace {

// The kernel fills c10-c73 in the first SSAO pass, and the filter buffer ends at c79, which limits
// how far this can grow.
const int SSAO_KERNEL_SIZE = 64;

// 64 directions of the half space z >= 0 from a fixed generator, vector i of length 0.1 + 0.9 (i / 64)^2,
// so that the samples crowd near the centre.
struct SSAO_KERNEL {
    float v[SSAO_KERNEL_SIZE][4];
};

SSAO_KERNEL BuildSsaoKernel()
{
    SSAO_KERNEL k = {};
    // The fixed seed makes the kernel the same in every run, so the picture does not change
    // between starts.
    uint32_t seed = 0x2545F491u;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        // Dropping the low 8 bits leaves 24, which a float holds exactly, so the result lies from
        // 0 up to but not including 1.
        return static_cast<float>(seed >> 8) / 16777216.0f;
    };
    for (int i = 0; i < SSAO_KERNEL_SIZE; i++) {
        float x = 0, y = 0, z = 0, length2 = 0;
        // Points outside the unit sphere are drawn again, since keeping the corners of the box
        // would favour diagonal directions. The lower limit keeps the division by the length away
        // from zero, and the starting value of 0 forces the first draw.
        while (length2 < 1e-4f || length2 > 1.0f) {
            x = next() * 2 - 1;
            y = next() * 2 - 1;
            z = next();
            length2 = x * x + y * y + z * z;
        }
        float t = static_cast<float>(i) / SSAO_KERNEL_SIZE;
        // Dividing by the length leaves the direction alone, and the new length depends on i: 0.1
        // for vector 0, 0.325 for vector 32 and about 0.97 for vector 63.
        float scale = (0.1f + 0.9f * t * t) / std::sqrt(length2);
        k.v[i][0] = x * scale;
        k.v[i][1] = y * scale;
        k.v[i][2] = z * scale;
        k.v[i][3] = 1.0f;
    }
    return k;
}

void SetColumns(float* c, int first, const MAT4& m)
{
    // Each register receives one column, so a dot product of a row vector with register j gives
    // component j of the transformed vector.
    for (int j = 0; j < 4; j++) SetRegister(c, first + j, m.m[0][j], m.m[1][j], m.m[2][j], m.m[3][j]);
}

} // namespace

int GraphFilter_D3D11_Ssao(GRAPH_FILTER_INFO* info, int graph, const float* values, int color, float mix,
                           int mixGraph)
{
    static const char* const NAMES[3] = {"SSAO.pso", "SSAO_Blur.pso", "SSAO_MIX.pso"};
    // Built on the first call and kept for later ones.
    static const SSAO_KERNEL kernel = BuildSsaoKernel();
    // A pass number outside 0-2 is treated as pass 0, which keeps the index into the names and
    // slots in range.
    const int pass = info->Pass < 0 || info->Pass > 2 ? 0 : info->Pass;
    float w = 0, h = 0;
    if (TextureSize(info->Source, &w, &h) < 0) return -1;
    PASS_ARGS args;
    // The first two passes read the depth of the given graph; the last reads the colour of the mix
    // graph.
    args.Second = pass == 2 ? mixGraph : graph;
    args.Depth = pass == 2 ? 0 : 1;
    if (pass == 0) {
        args.Third = Graphics_GetFloatNoiseTexture();
        // Wrapping lets the noise repeat where its coordinates go beyond 1.
        args.Wrap = 1;
        if (args.Third < 0) return -1;
    }
    return RunPass(info, 45 + pass, NAMES[pass], [&](float* c) {
        if (pass == 0) {
            // The matrix and the near and far distances are read at the time of the call, so they
            // must still be those the depth picture was drawn with.
            const MAT4& projection = TransformState.ProjectionMatrix;
            MAT4 inverse = projection;
            Mat4InverseOut(&inverse, &projection);
            SetRegister(c, 0, values[0], values[1], values[2], values[3]);
            SetRegister(c, 1, static_cast<float>(TransformState.NearDistance),
                        static_cast<float>(TransformState.FarDistance), w, h);
            SetColumns(c, 2, projection);
            SetColumns(c, 6, inverse);
            for (int i = 0; i < SSAO_KERNEL_SIZE; i++) {
                SetRegister(c, 10 + i, kernel.v[i][0], kernel.v[i][1], kernel.v[i][2], kernel.v[i][3]);
            }
        } else if (pass == 1) {
            SetRegister(c, 0, 0.1f, 0, 0, 0);
            SetRegister(c, 1, w, h, 0, 0);
        } else {
            int r = 0, g = 0, b = 0;
            SplitColorCode(static_cast<unsigned int>(color), &r, &g, &b);
            SetRegister(c, 0, r / 255.0f, g / 255.0f, b / 255.0f, 0);
            // Float 4 is the first component of c1; the other three keep their older values.
            c[4] = mix;
        }
        return true;
    }, args);
}

} // namespace Harvo
