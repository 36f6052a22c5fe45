// The CPU blend kinds (every IMAGE_BLEND_KIND but the RGBA mix) and the CPU
// Gaussian blur with the process-wide weight table the hardware passes share.
// The colour kinds are one template loop instantiated per kind from a table of
// channel formulas; every kind and form has a vector row of HvMemImgSimd that
// does each row but its last few pixels; the blur is one separable pass instantiated per width
// over the vector rows of HvMemImgSimdGauss.
// Calls: HvBaseImage, HvGraphFilter, HvMemImgBlit, Windows/HvGraphFilterPlatform;
// reads the records of HvGraphics.
#include "HvGraphFilter.h"

#include "HvBaseImage.h"
#include "HvGraphics.h"
#include "HvMath.h"
#include "HvMemory.h"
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

// Soft light's power for every pair of channel values at s x 256 + b (as the
// vector rows index it), worked out on first use rather than three times a pixel.
uint8_t SoftLightTable[256 * 256];
bool SoftLightReady = false;

void PrepareSoftLight()
{
    if (SoftLightReady) return;
    for (int s = 0; s < 256; s++) {
        for (int b = 0; b < 256; b++) SoftLightTable[s * 256 + b] = static_cast<uint8_t>(SoftLight(s, b));
    }
    SoftLightReady = true;
}

struct FSoftLight { static int F(int s, int b) { return SoftLightTable[s * 256 + b]; } };
struct FHardLight { static int F(int s, int b) { return OverlayBy(b, s, b); } };
struct FExclusion { static int F(int s, int b) { return AtMost255((256 * (s + b) - 2 * s * b) >> 8); } };

// The vector row of a kind (SIMD_FILTER_KIND) for ratio r; the rows take ratios up to 256 only.
SIMD_FILTER_FUNCTION BlendVector(int vector, int r)
{
    return r >= 0 && r <= 256 ? GraphFilter_VectorRow(vector) : nullptr;
}

SIMD_FILTER_ROW BlendRow(int r)
{
    return SIMD_FILTER_ROW{{0, 0, 0}, 0, 0, {0, 0}, r, SoftLightTable};
}

template <typename K, int PM, int VECTOR>
void ColorKind(const GRAPH_FILTER_INFO* info, int r)
{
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
        BlendVector(VECTOR, r), BlendRow(r));
}

template <int PM, int VECTOR>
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
    }, BlendVector(VECTOR, r), BlendRow(r));
}

template <int PM, int VECTOR>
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
    }, BlendVector(VECTOR, r), BlendRow(r));
}

template <int PM, int VECTOR>
void MultipleAOnly(const GRAPH_FILTER_INFO* info, int r)
{
    GraphFilter_ForEachPixel(info, [r](const uint8_t* s, const uint8_t* b, uint8_t* d) {
        const int m = (s[3] * b[3]) >> 8;
        const int a = s[3] + (((m - s[3]) * (r * 255)) >> 16);
        for (int i = 0; i < 3; i++) d[i] = PM ? ALPHA_MULTIPLY_TABLE[ALPHA_DIVIDE_TABLE[s[i]][s[3]]][a] : s[i];
        d[3] = static_cast<uint8_t>(a);
    }, BlendVector(VECTOR, r), BlendRow(r));
}

using BLEND_LOOP = void (*)(const GRAPH_FILTER_INFO*, int);

// [kind 0-16][premultiplied]; the RGBA mix (kind 1) is not a loop of this table.
const BLEND_LOOP BLEND_LOOPS[17][2] = {
    {ColorKind<FNormal, 0, SIMD_FILTER_BLEND_NORMAL>, ColorKind<FNormal, 1, SIMD_FILTER_BLEND_NORMAL_PMA>},
    {nullptr, nullptr},
    {ColorKind<FMultiple, 0, SIMD_FILTER_BLEND_MULTIPLY>, ColorKind<FMultiple, 1, SIMD_FILTER_BLEND_MULTIPLY_PMA>},
    {ColorKind<FDifference, 0, SIMD_FILTER_BLEND_DIFFERENCE>,
     ColorKind<FDifference, 1, SIMD_FILTER_BLEND_DIFFERENCE_PMA>},
    {ColorKind<FAdd, 0, SIMD_FILTER_BLEND_ADD>, ColorKind<FAdd, 1, SIMD_FILTER_BLEND_ADD_PMA>},
    {ColorKind<FScreen, 0, SIMD_FILTER_BLEND_SCREEN>, ColorKind<FScreen, 1, SIMD_FILTER_BLEND_SCREEN_PMA>},
    {ColorKind<FOverlay, 0, SIMD_FILTER_BLEND_OVERLAY>, ColorKind<FOverlay, 1, SIMD_FILTER_BLEND_OVERLAY_PMA>},
    {ColorKind<FDodge, 0, SIMD_FILTER_BLEND_DODGE>, ColorKind<FDodge, 1, SIMD_FILTER_BLEND_DODGE_PMA>},
    {ColorKind<FBurn, 0, SIMD_FILTER_BLEND_BURN>, ColorKind<FBurn, 1, SIMD_FILTER_BLEND_BURN_PMA>},
    {ColorKind<FDarken, 0, SIMD_FILTER_BLEND_DARKEN>, ColorKind<FDarken, 1, SIMD_FILTER_BLEND_DARKEN_PMA>},
    {ColorKind<FLighten, 0, SIMD_FILTER_BLEND_LIGHTEN>, ColorKind<FLighten, 1, SIMD_FILTER_BLEND_LIGHTEN_PMA>},
    {ColorKind<FSoftLight, 0, SIMD_FILTER_BLEND_SOFT_LIGHT>, ColorKind<FSoftLight, 1, SIMD_FILTER_BLEND_SOFT_LIGHT_PMA>},
    {ColorKind<FHardLight, 0, SIMD_FILTER_BLEND_HARD_LIGHT>, ColorKind<FHardLight, 1, SIMD_FILTER_BLEND_HARD_LIGHT_PMA>},
    {ColorKind<FExclusion, 0, SIMD_FILTER_BLEND_EXCLUSION>, ColorKind<FExclusion, 1, SIMD_FILTER_BLEND_EXCLUSION_PMA>},
    {NormalAlphaCh<0, SIMD_FILTER_BLEND_NORMAL_ALPHA>, NormalAlphaCh<1, SIMD_FILTER_BLEND_NORMAL_ALPHA_PMA>},
    {AddAlphaCh<0, SIMD_FILTER_BLEND_ADD_ALPHA>, AddAlphaCh<1, SIMD_FILTER_BLEND_ADD_ALPHA_PMA>},
    {MultipleAOnly<0, SIMD_FILTER_BLEND_MULTIPLE_A_ONLY>, MultipleAOnly<1, SIMD_FILTER_BLEND_MULTIPLE_A_ONLY_PMA>},
};

// ---- Gaussian blur.

int SnapGaussWidth(int width)
{
    return width <= 8 ? 8 : width <= 16 ? 16 : 32;
}

// The four neighbours of group k (the pixels 2k - 1 and 2k before and after) are two pairs of
// adjacent pixels: the blur sums each pair of a line once, widened to 16 bits, and an output reads
// the pair runs of its groups, `GAUSS_PAIRS` (for each k the pair before, then the pair after).
template <int HALF>
using GAUSS_PAIRS = const uint16_t* [2 * (HALF - 1)];

void GaussPairSums(const uint8_t* a, const uint8_t* b, uint16_t* sums, int n, const SIMD_GAUSS_ROWS* rows)
{
    for (int i = 4 * (rows != nullptr ? rows->Pairs(a, b, sums, n) : 0); i < 4 * n; i++) {
        sums[i] = static_cast<uint16_t>(a[i] + b[i]);
    }
}

// The output pixel i along the pair runs and the centre run.
template <int HALF>
void GaussPixel(const GAUSS_PAIRS<HALF>& pairs, const uint8_t* centre, ptrdiff_t i, const int* w, uint8_t* o)
{
    for (int ch = 0; ch < 4; ch++) {
        int sum = 0;
        for (int k = 1; k < HALF; k++) sum += (pairs[2 * k - 2][4 * i + ch] + pairs[2 * k - 1][4 * i + ch]) * w[k];
        o[4 * i + ch] = static_cast<uint8_t>((centre[4 * i + ch] * w[0] + (sum >> 1)) >> 16);
    }
}

// The pair runs of position p of a line of n: pair(m) holds the sums of pixels m and m + 1; a pair
// reaching past the line's start is twice its first pixel (first), past its end twice its last (last).
template <int HALF, typename PAIR>
void GaussLinePairs(PAIR pair, const uint16_t* first, const uint16_t* last, int p, int n, GAUSS_PAIRS<HALF>& pairs)
{
    for (int k = 1; k < HALF; k++) {
        pairs[2 * k - 2] = p - 2 * k >= 0 ? pair(p - 2 * k) : first;
        pairs[2 * k - 1] = p + 2 * k < n ? pair(p + 2 * k - 1) : last;
    }
}

// n outputs along the runs: the vector row as far as it goes, the pixel body the rest.
template <int HALF>
void GaussRun(const GAUSS_PAIRS<HALF>& pairs, const uint8_t* centre, const int* w, uint8_t* out, int n,
              const SIMD_GAUSS_ROWS* rows)
{
    constexpr int INDEX = HALF == 4 ? 0 : HALF == 8 ? 1 : 2;
    for (int i = rows != nullptr ? rows->Row[INDEX](pairs, centre, w, out, n) : 0; i < n; i++) {
        GaussPixel<HALF>(pairs, centre, i, w, out);
    }
}

// Words the pair sums of one blur take: the vertical pass keeps the pair rows of twice the kernel
// radius in a ring and the doubled first and last rows; the horizontal pass, one row's, in the same block.
size_t GaussPairWords(int half, int width)
{
    return static_cast<size_t>(2 * 2 * (half - 1) + 2) * width * 4 + 8;
}

// The horizontal pass, rows top to bottom: a row's pixels within the kernel radius of its ends read
// clamped pairs one by one, those between one run of pairs. The buffer holds the row's pair sums.
template <int HALF>
void GaussHorizontal(const BASEIMAGE& s, BASEIMAGE& out, int width, int height, const int* w,
                     const SIMD_GAUSS_ROWS* rows, uint16_t* buffer)
{
    constexpr int RADIUS = 2 * (HALF - 1);
    const int inner = width < RADIUS ? width : RADIUS;
    const int outer = width - RADIUS > inner ? width - RADIUS : inner;
    uint16_t* first = buffer;
    uint16_t* last = buffer + 4;
    uint16_t* line = buffer + 8;
    auto linePair = [&](int m) { return line + 4 * m; };
    GAUSS_PAIRS<HALF> pairs;
    for (int y = 0; y < height; y++) {
        const uint8_t* in = static_cast<const uint8_t*>(s.GraphData) + static_cast<ptrdiff_t>(y) * s.Pitch;
        uint8_t* o = static_cast<uint8_t*>(out.GraphData) + static_cast<ptrdiff_t>(y) * out.Pitch;
        GaussPairSums(in, in, first, 1, nullptr);
        GaussPairSums(in + 4 * (width - 1), in + 4 * (width - 1), last, 1, nullptr);
        GaussPairSums(in, in + 4, line, width - 1, rows);
        for (int x = 0; x < width; x = x + 1 == inner ? outer : x + 1) {
            GaussLinePairs<HALF>(linePair, first, last, x, width, pairs);
            GaussPixel<HALF>(pairs, in + 4 * x, 0, w, o + 4 * x);
        }
        if (inner == outer) continue;
        GaussLinePairs<HALF>(linePair, first, last, inner, width, pairs);
        GaussRun<HALF>(pairs, in + 4 * inner, w, o + 4 * inner, outer - inner, rows);
    }
}

// The vertical pass, rows top to bottom, each one run across the whole width over the pair rows
// it reads: the doubled first and last rows, and the pair rows within the kernel radius, summed
// as they come into reach into a ring of twice the radius.
template <int HALF>
void GaussVertical(const BASEIMAGE& in, BASEIMAGE& out, int width, int height, const int* w,
                   const SIMD_GAUSS_ROWS* rows, uint16_t* buffer)
{
    constexpr int RADIUS = 2 * (HALF - 1);
    auto inRow = [&](int y) { return static_cast<const uint8_t*>(in.GraphData) + static_cast<ptrdiff_t>(y) * in.Pitch; };
    const size_t rowWords = static_cast<size_t>(width) * 4;
    uint16_t* first = buffer;
    uint16_t* last = buffer + rowWords;
    uint16_t* ring = buffer + 2 * rowWords;
    auto ringRow = [&](int r) { return ring + (r % (2 * RADIUS)) * rowWords; };
    GaussPairSums(inRow(0), inRow(0), first, width, rows);
    GaussPairSums(inRow(height - 1), inRow(height - 1), last, width, rows);
    GAUSS_PAIRS<HALF> pairs;
    int summed = 0;
    for (int y = 0; y < height; y++) {
        for (; summed <= y + RADIUS - 1 && summed <= height - 2; summed++) {
            GaussPairSums(inRow(summed), inRow(summed + 1), ringRow(summed), width, rows);
        }
        GaussLinePairs<HALF>(ringRow, first, last, y, height, pairs);
        uint8_t* o = static_cast<uint8_t*>(out.GraphData) + static_cast<ptrdiff_t>(y) * out.Pitch;
        GaussRun<HALF>(pairs, inRow(y), w, o, width, rows);
    }
}

template <int HALF>
void Blur(const BASEIMAGE& s, BASEIMAGE& work, BASEIMAGE& d, int width, int height, const int* w,
          const SIMD_GAUSS_ROWS* rows, uint16_t* buffer)
{
    GaussHorizontal<HALF>(s, work, width, height, w, rows, buffer);
    GaussVertical<HALF>(work, d, width, height, w, rows, buffer);
}

} // namespace

int GraphBlend_Basic(GRAPH_FILTER_INFO* info, int pm)
{
    if (ShadersReady()) return GraphFilter_Platform_Blend(info, pm);
    // The premultiplied kinds take their premultiplied loops whatever flag comes with them.
    const bool pmaKind = info->Kind >= IMAGE_BLEND_NORMAL_PMA;
    const int kind = pmaKind ? info->Kind - IMAGE_BLEND_NORMAL_PMA : info->Kind;
    const BLEND_LOOP loop = kind >= 0 && kind < 17 ? BLEND_LOOPS[kind][pm || pmaKind ? 1 : 0] : nullptr;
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
    auto* pairs = static_cast<uint16_t*>(Memory_Alloc(GaussPairWords(half, iw) * sizeof(uint16_t), HV_HERE));
    if (pairs == nullptr || BaseImage_CreateARGB8(iw, ih, &work) < 0) {
        // Nothing was computed: leave the destination as it is.
        Memory_Free(pairs);
        BaseImage_Free(&info->SourceImage);
        BaseImage_Free(&info->ResultImage);
        return -1;
    }
    const SIMD_ROWS* simd = MemImg_GetSimdRows();
    const SIMD_GAUSS_ROWS* rows = simd != nullptr ? &simd->Gauss : nullptr;
    if (half == 4) Blur<4>(info->SourceImage, work, info->ResultImage, iw, ih, w, rows, pairs);
    else if (half == 8) Blur<8>(info->SourceImage, work, info->ResultImage, iw, ih, w, rows, pairs);
    else Blur<16>(info->SourceImage, work, info->ResultImage, iw, ih, w, rows, pairs);
    Memory_Free(pairs);
    BaseImage_Free(&work);
    return GraphFilter_WriteResult(info);
}

} // namespace Harvo
