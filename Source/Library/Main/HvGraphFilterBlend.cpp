// The CPU blend kinds (every IMAGE_BLEND_KIND but the RGBA mix) and the CPU
// Gaussian blur with the process-wide weight table the hardware passes share.
// The colour kinds are one template loop instantiated per kind from a table of
// channel formulas, the straight forms of those whose formula fits 16 bits with
// a vector row of HvMemImgSimd; the blur is one separable pass instantiated per width
// over the vector rows of HvMemImgSimdGauss.
// Calls: HvBaseImage, HvGraphFilter, HvMemImgBlit, Windows/HvGraphFilterPlatform;
// reads the records of HvGraphics.
#include "HvGraphFilter.h"

#include "HvBaseImage.h"
#include "HvGraphics.h"
#include "HvMath.h"
#include "HvMemImgSimdGauss.h"
#include "HvUseCLib.h"

namespace Harvo {

namespace {

bool ShadersReady()
{
    return GraphicsState.Caps.ShadersAvailable == 1;
}

int AtMost255(int v)
{
    return v > 255 ? 255 : v;
}

// ---- Channel formulas f(s, b) of the colour kinds.

struct FNormal { static int F(int, int b) { return b; } };
struct FMultiple { static int F(int s, int b) { return (s * b) >> 8; } };
struct FDifference { static int F(int s, int b) { return s - b < 0 ? 0 : s - b; } };
struct FAdd { static int F(int s, int b) { return AtMost255(s + b); } };
struct FScreen { static int F(int s, int b) { return 255 - (((255 - s) * (255 - b)) >> 8); } };
inline int OverlayBy(int decide, int s, int b)
{
    return AtMost255(decide >= 128 ? ((512 * s + 512 * b - 2 * s * b) >> 8) - 255 : (s * b) / 128);
}
struct FOverlay { static int F(int s, int b) { return OverlayBy(s, s, b); } };
struct FDodge { static int F(int s, int b) { return b == 255 ? 255 : AtMost255((256 * s) / (255 - b)); } };
struct FBurn {
    static int F(int s, int b)
    {
        int v = 255 - (256 * (255 - s)) / (b + 1);
        return v < 0 ? 0 : v;
    }
};
struct FDarken { static int F(int s, int b) { return s < b ? s : b; } };
struct FLighten { static int F(int s, int b) { return b < s ? s : b; } };
int SoftLight(int s, int b)
{
    float bf = b / 255.0f;
    float k = b < 128 ? (1.0f - bf) * 2.0f : 0.5f / bf;
    float p = static_cast<float>(Math_PowD(static_cast<double>(s / 255.0f), static_cast<double>(k)));
    int v = static_cast<int>(255.0f * p);
    return v < 0 ? 0 : v > 255 ? 255 : v;
}

// Soft light's power for every pair of channel values, worked out on first use
// rather than three times a pixel.
uint8_t SoftLightTable[256][256];
bool SoftLightReady = false;

void PrepareSoftLight()
{
    if (SoftLightReady) return;
    for (int s = 0; s < 256; s++) {
        for (int b = 0; b < 256; b++) SoftLightTable[s][b] = static_cast<uint8_t>(SoftLight(s, b));
    }
    SoftLightReady = true;
}

struct FSoftLight { static int F(int s, int b) { return SoftLightTable[s][b]; } };
struct FHardLight { static int F(int s, int b) { return OverlayBy(b, s, b); } };
struct FExclusion { static int F(int s, int b) { return AtMost255((256 * (s + b) - 2 * s * b) >> 8); } };

// VECTOR: the vector row of the kind (SIMD_FILTER_KIND), -1 for none; it works in
// 16-bit words and so takes ratios up to 256 only.
template <typename K, int PM, int VECTOR = -1>
void ColorKind(const GRAPH_FILTER_INFO* info, int r)
{
    const SIMD_FILTER_FUNCTION vector = VECTOR >= 0 && r >= 0 && r <= 256 ? GraphFilter_VectorRow(VECTOR) : nullptr;
    const SIMD_FILTER_ROW row = {{0, 0, 0}, 0, 0, {0, 0}, r};
    GraphFilter_ForEachPixel(
        info,
        [r](const uint8_t* s, const uint8_t* b, uint8_t* d) {
            const int ra = r * b[3];
            for (int i = 0; i < 3; i++) {
                int sv = PM ? ALPHA_DIVIDE_TABLE[s[i]][s[3]] : s[i];
                int bv = PM ? ALPHA_DIVIDE_TABLE[b[i]][b[3]] : b[i];
                int t = sv + (((K::F(sv, bv) - sv) * ra) >> 16);
                d[i] = PM ? ALPHA_MULTIPLY_TABLE[t][s[3]] : static_cast<uint8_t>(t);
            }
            d[3] = s[3];
        },
        vector, row);
}

template <int PM>
void NormalAlphaCh(const GRAPH_FILTER_INFO* info, int r)
{
    GraphFilter_ForEachPixel(info, [r](const uint8_t* s, const uint8_t* b, uint8_t* d) {
        const uint32_t h = (static_cast<uint32_t>(b[3]) * r) >> 8;
        const uint32_t a = (256 - h) * s[3] + 256 * h;
        if (a == 0) {
            d[0] = d[1] = d[2] = d[3] = 0;  // no coverage: transparent black
            return;
        }
        d[3] = static_cast<uint8_t>(a >> 8);
        for (int i = 0; i < 3; i++) {
            uint32_t sv = PM ? ALPHA_DIVIDE_TABLE[s[i]][s[3]] : s[i];
            uint32_t bv = PM ? ALPHA_DIVIDE_TABLE[b[i]][b[3]] : b[i];
            uint32_t c = ((256 - h) * s[3] * sv + 256 * h * bv) / a;
            d[i] = PM ? ALPHA_MULTIPLY_TABLE[c][d[3]] : static_cast<uint8_t>(c);
        }
    });
}

template <int PM>
void AddAlphaCh(const GRAPH_FILTER_INFO* info, int r)
{
    GraphFilter_ForEachPixel(info, [r](const uint8_t* s, const uint8_t* b, uint8_t* d) {
        const uint32_t h = (static_cast<uint32_t>(b[3]) * r) >> 8;
        const uint32_t a = ((256 - h) * s[3] + 256 * h) >> 8;
        if (a == 0) {
            d[0] = d[1] = d[2] = d[3] = 0;
            return;
        }
        d[3] = static_cast<uint8_t>(a);
        for (int i = 0; i < 3; i++) {
            uint32_t sv = PM ? ALPHA_DIVIDE_TABLE[s[i]][s[3]] : s[i];
            uint32_t bv = PM ? ALPHA_DIVIDE_TABLE[b[i]][b[3]] : b[i];
            uint32_t c = (s[3] * sv + h * bv) / a;
            c = c > 255 ? 255 : c;
            d[i] = PM ? ALPHA_MULTIPLY_TABLE[c][a] : static_cast<uint8_t>(c);
        }
    });
}

template <int PM>
void MultipleAOnly(const GRAPH_FILTER_INFO* info, int r)
{
    GraphFilter_ForEachPixel(info, [r](const uint8_t* s, const uint8_t* b, uint8_t* d) {
        const int m = (s[3] * b[3]) >> 8;
        const int a = s[3] + (((m - s[3]) * (r * 255)) >> 16);
        for (int i = 0; i < 3; i++) d[i] = PM ? ALPHA_MULTIPLY_TABLE[ALPHA_DIVIDE_TABLE[s[i]][s[3]]][a] : s[i];
        d[3] = static_cast<uint8_t>(a);
    });
}

using BLEND_LOOP = void (*)(const GRAPH_FILTER_INFO*, int);

// [kind 0-16][premultiplied]; the RGBA mix (kind 1) is not a loop of this table.
const BLEND_LOOP BLEND_LOOPS[17][2] = {
    {ColorKind<FNormal, 0, SIMD_FILTER_BLEND_NORMAL>, ColorKind<FNormal, 1>},
    {nullptr, nullptr},
    {ColorKind<FMultiple, 0, SIMD_FILTER_BLEND_MULTIPLY>, ColorKind<FMultiple, 1>},
    {ColorKind<FDifference, 0, SIMD_FILTER_BLEND_DIFFERENCE>, ColorKind<FDifference, 1>},
    {ColorKind<FAdd, 0, SIMD_FILTER_BLEND_ADD>, ColorKind<FAdd, 1>},
    {ColorKind<FScreen, 0, SIMD_FILTER_BLEND_SCREEN>, ColorKind<FScreen, 1>},
    {ColorKind<FOverlay, 0, SIMD_FILTER_BLEND_OVERLAY>, ColorKind<FOverlay, 1>},
    {ColorKind<FDodge, 0>, ColorKind<FDodge, 1>},
    {ColorKind<FBurn, 0>, ColorKind<FBurn, 1>},
    {ColorKind<FDarken, 0, SIMD_FILTER_BLEND_DARKEN>, ColorKind<FDarken, 1>},
    {ColorKind<FLighten, 0, SIMD_FILTER_BLEND_LIGHTEN>, ColorKind<FLighten, 1>},
    {ColorKind<FSoftLight, 0>, ColorKind<FSoftLight, 1>},
    {ColorKind<FHardLight, 0, SIMD_FILTER_BLEND_HARD_LIGHT>, ColorKind<FHardLight, 1>},
    {ColorKind<FExclusion, 0, SIMD_FILTER_BLEND_EXCLUSION>, ColorKind<FExclusion, 1>},
    {NormalAlphaCh<0>, NormalAlphaCh<1>},
    {AddAlphaCh<0>, AddAlphaCh<1>},
    {MultipleAOnly<0>, MultipleAOnly<1>},
};

// ---- Gaussian blur.

int SnapGaussWidth(int width)
{
    return width <= 8 ? 8 : width <= 16 ? 16 : 32;
}

// The pixels one output reads, as the runs they start: the centre, then for each group
// k = 1 .. half - 1 the pixels 2k - 1 and 2k before it and after it.
template <int HALF>
using GAUSS_TAPS = const uint8_t* [4 * HALF - 3];

// The output pixel `at` bytes along the taps' runs.
template <int HALF>
void GaussPixel(const GAUSS_TAPS<HALF>& taps, ptrdiff_t at, const int* w, uint8_t* o)
{
    for (int ch = 0; ch < 4; ch++) {
        int sum = 0;
        for (int k = 1; k < HALF; k++) {
            const uint8_t* const* g = taps + 4 * k - 3;
            sum += (g[0][at + ch] + g[1][at + ch] + g[2][at + ch] + g[3][at + ch]) * w[k];
        }
        o[ch] = static_cast<uint8_t>((taps[0][at + ch] * w[0] + (sum >> 1)) >> 16);
    }
}

// The taps of pixel p of a line of n pixels `step` bytes apart, those past its ends on its first and last pixel.
template <int HALF>
void GaussLineTaps(const uint8_t* line, ptrdiff_t step, int p, int n, GAUSS_TAPS<HALF>& taps)
{
    auto at = [&](int j) { return line + (p + j < 0 ? 0 : p + j >= n ? n - 1 : p + j) * step; };
    taps[0] = at(0);
    for (int k = 1; k < HALF; k++) {
        taps[4 * k - 3] = at(1 - 2 * k);
        taps[4 * k - 2] = at(-2 * k);
        taps[4 * k - 1] = at(2 * k - 1);
        taps[4 * k] = at(2 * k);
    }
}

// n outputs along the taps' runs: the vector row as far as it goes, the pixel body the rest.
template <int HALF>
void GaussRun(const GAUSS_TAPS<HALF>& taps, const int* w, uint8_t* out, int n, SIMD_GAUSS_FUNCTION row)
{
    for (int i = row != nullptr ? row(taps, w, out, n) : 0; i < n; i++) GaussPixel<HALF>(taps, 4 * i, w, out + 4 * i);
}

// The horizontal pass S -> work, then the vertical work -> D, rows top to bottom in both. A row's
// pixels within the kernel radius of its ends take clamped taps one by one, those between share
// one set of taps; in the vertical pass every row shares the taps of its (clamped) rows.
template <int HALF>
void Blur(const BASEIMAGE& s, BASEIMAGE& work, BASEIMAGE& d, int width, int height, const int* w,
          SIMD_GAUSS_FUNCTION row)
{
    constexpr int RADIUS = 2 * (HALF - 1);
    const int inner = width < RADIUS ? width : RADIUS;
    const int outer = width - RADIUS > inner ? width - RADIUS : inner;
    GAUSS_TAPS<HALF> taps;
    for (int y = 0; y < height; y++) {
        const uint8_t* in = static_cast<const uint8_t*>(s.GraphData) + static_cast<ptrdiff_t>(y) * s.Pitch;
        uint8_t* out = static_cast<uint8_t*>(work.GraphData) + static_cast<ptrdiff_t>(y) * work.Pitch;
        for (int x = 0; x < width; x = x + 1 == inner ? outer : x + 1) {
            GaussLineTaps<HALF>(in, 4, x, width, taps);
            GaussPixel<HALF>(taps, 0, w, out + 4 * x);
        }
        if (inner == outer) continue;
        GaussLineTaps<HALF>(in, 4, inner, width, taps);
        GaussRun<HALF>(taps, w, out + 4 * inner, outer - inner, row);
    }
    for (int y = 0; y < height; y++) {
        GaussLineTaps<HALF>(static_cast<const uint8_t*>(work.GraphData), work.Pitch, y, height, taps);
        GaussRun<HALF>(taps, w, static_cast<uint8_t*>(d.GraphData) + static_cast<ptrdiff_t>(y) * d.Pitch, width, row);
    }
}

} // namespace

int GraphBlend_Basic(GRAPH_FILTER_INFO* info, int pm)
{
    if (ShadersReady()) return GraphFilter_Platform_Blend(info, pm);
    const int kind = info->Kind >= IMAGE_BLEND_NORMAL_PMA ? info->Kind - IMAGE_BLEND_NORMAL_PMA : info->Kind;
    const BLEND_LOOP loop = kind >= 0 && kind < 17 ? BLEND_LOOPS[kind][pm ? 1 : 0] : nullptr;
    if (loop == nullptr) return -1;
    if (GraphFilter_ReadImages(info, 1, -1, -1, nullptr) < 0) return -1;
    if (kind == IMAGE_BLEND_SOFT_LIGHT) PrepareSoftLight();
    loop(info, static_cast<int>(info->BlendRatio * 256.0f));
    return GraphFilter_WriteResult(info);
}

void GraphFilter_RefreshGaussWeights(int pixelWidth, float strength)
{
    GRAPH_FILTER_STATE& st = GraphFilterState;
    const float d = st.GaussStrength - strength;
    if (d <= 0.0002f && d >= -0.0002f && st.GaussWidth == pixelWidth) return;
    const float x = strength < 1e-10f ? 1e-10f : strength;
    st.GaussStrength = strength;
    st.GaussWidth = pixelWidth;
    const int half = pixelWidth / 2;
    float sum = 0.0f;
    for (int i = 0; i < half; i++) {
        st.GaussWeights[i] = static_cast<float>(Math_ExpD(static_cast<double>(static_cast<float>(i * i) * -0.5f / x)));
        sum += i == 0 ? st.GaussWeights[i] : 2.0f * st.GaussWeights[i];
    }
    for (int i = 0; i < half; i++) st.GaussWeights[i] /= sum;
}

int GraphFilter_Gauss(GRAPH_FILTER_INFO* info, int pixelWidth, float strength)
{
    const int width = SnapGaussWidth(pixelWidth);
    GraphFilter_RefreshGaussWeights(width, strength);
    if (ShadersReady()) return GraphFilter_Platform_Gauss(info, width, strength, GraphFilterState.GaussWeights);
    // One call blurs in both directions; the second pass of the plan has nothing left to do.
    if (info->Pass > 0) return 0;
    const int half = width / 2;
    int w[16] = {0};
    for (int i = 0; i < half; i++) w[i] = static_cast<int>(GraphFilterState.GaussWeights[i] * 65536.0f);
    if (GraphFilter_ReadImages(info, 1, -1, -1, nullptr) < 0) return -1;
    const int iw = info->WorkWidth, ih = info->WorkHeight;
    if (strength < 1e-7f) {
        GraphFilter_ForEachPixel(info, [](const uint8_t* s, const uint8_t*, uint8_t* d) {
            for (int i = 0; i < 4; i++) d[i] = s[i];
        });
        return GraphFilter_WriteResult(info);
    }
    BASEIMAGE work = {};
    if (BaseImage_CreateARGB8(iw, ih, &work) < 0) {
        // Nothing was computed: leave the destination as it is.
        BaseImage_Free(&info->SourceImage);
        BaseImage_Free(&info->ResultImage);
        return -1;
    }
    const SIMD_GAUSS_ROWS* rows = MemImg_GetSimdGaussRows();
    const int index = half == 4 ? 0 : half == 8 ? 1 : 2;
    const SIMD_GAUSS_FUNCTION row = rows != nullptr ? rows->Row[index] : nullptr;
    if (half == 4) Blur<4>(info->SourceImage, work, info->ResultImage, iw, ih, w, row);
    else if (half == 8) Blur<8>(info->SourceImage, work, info->ResultImage, iw, ih, w, row);
    else Blur<16>(info->SourceImage, work, info->ResultImage, iw, ih, w, row);
    BaseImage_Free(&work);
    return GraphFilter_WriteResult(info);
}

} // namespace Harvo
