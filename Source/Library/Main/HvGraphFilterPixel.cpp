// Filter kinds whose CPU bodies work pixel by pixel: luminance filters (mono,
// bright clip, two colour, gradient map), channel filters (invert,
// replacement, to and from premultiplied alpha, RGBA mix), the box
// down-scale, lightness and hue (brightness scale, HSB), the level filter and
// YUV to RGB, and the bicubic and Lanczos3 resizing. Each kind operation normalises its parameters and hands them to
// the hardware pass when shaders are ready, else runs its body here over the
// working images of the front end (HvGraphFilter.cpp), through the vector rows
// of HvMemImgSimd for every kind but the level filter and the down-scale, which
// run table and word loops.
// Calls: HvBaseImage, HvBaseImageDraw, HvGraphFilter, HvGraphics, HvGraphicsGraph,
// HvGraphicsGraphCopy, HvGraphicsGraphCreate, HvGraphicsGraphFormat, HvHandle,
// HvMemImgBlit, Windows/HvGraphFilterPlatform.
#include "HvGraphFilter.h"

#include "HvBaseImage.h"
#include "HvGraphics.h"
#include "HvHandle.h"
#include "HvMath.h"
#include "HvUseCLib.h"
#include "Public/HarvoGraph.h"

#include <cmath>
#include <cstring>

namespace Harvo {

namespace {

// Equality with 1 is the test, so a field holding another value sends the filters here to their
// CPU bodies.
bool ShadersReady()
{
    return GraphicsState.Caps.ShadersAvailable == 1;
}

float Clamp(float v, float lo, float hi)
{
    return v < lo ? lo : v > hi ? hi : v;
}

int ClampByte(int v)
{
    return v < 0 ? 0 : v > 255 ? 255 : v;
}

// Neither index is checked, so both must already be bytes; callers pass pixel bytes, table results
// or values masked to 8 bits.
uint8_t Mul(int c, int a)
{
    return ALPHA_MULTIPLY_TABLE[c][a];
}

// The quotient is read from a table, so an alpha of 0 needs no branch here.
uint8_t Div(int c, int a)
{
    return ALPHA_DIVIDE_TABLE[c][a];
}

// The three colour bytes (blue, green, red), made straight in the premultiplied form.
void StraightColor(const uint8_t* p, int pm, int out[3])
{
    for (int i = 0; i < 3; i++) out[i] = pm ? Div(p[i], p[3]) : p[i];
}

// Luminance in 12-bit fixed point (weights sum to 4094).
int Luminance(const int c[3])
{
    // The result is 4096 times a 0-255 grey, so a threshold has to be scaled by 4096 before it is
    // compared. White gives 255 * 4094 = 1043970, which shifts down by 12 to 254, so for byte
    // channels the shifted value always fits a 256-entry table.
    return 466 * c[0] + 2404 * c[1] + 1224 * c[2];
}

// With pm set the colour is divided by alpha first, so a half-transparent pixel is judged by its
// own colour and not by its darkened stored bytes.
int PixelLuminance(const uint8_t* p, int pm)
{
    int c[3];
    StraightColor(p, pm, c);
    return Luminance(c);
}

// Goes through the same table as the pixels, so a fill colour rounds as the premultiplied pixels
// made here do. The alpha byte itself stays as it was.
uint32_t PremultiplyWord(uint32_t word)
{
    uint8_t b[4];
    std::memcpy(b, &word, 4);
    for (int i = 0; i < 3; i++) b[i] = Mul(b[i], b[3]);
    std::memcpy(&word, b, 4);
    return word;
}

// The copy through memcpy asks no alignment of d and avoids reading bytes through a word pointer.
void PutWord(uint8_t* d, uint32_t word)
{
    std::memcpy(d, &word, 4);
}

// The parameters of a vector row, with those of the tone rows zero.
SIMD_TONE_ROW ToneRow(const SIMD_FILTER_ROW& base)
{
    SIMD_TONE_ROW row = {};
    // The cast assigns the base part alone; the members that the tone row adds keep the zeros of
    // the initialiser.
    static_cast<SIMD_FILTER_ROW&>(row) = base;
    return row;
}

// The row of the straight form, or of the premultiplied one.
SIMD_FILTER_FUNCTION TwinRow(int pm, int straight, int premultiplied)
{
    return GraphFilter_VectorRow(pm ? premultiplied : straight);
}

// ---- HSL helpers (integer).

struct HSL {
    // For byte channels L lies in 0-255 and Sat in 0-256, where 256 is full saturation. The hue is
    // not kept: callers derive it from HueDistances, which needs Max and Min to differ.
    int Max, Min, L, Sat;
};

// Blue 0, green 128, red 255 give Max 255, Min 0, L = 255 >> 1 = 127, and Sat = 255 * 256 / 255 =
// 256.
HSL MeasureHsl(const int c[3])
{
    HSL h;
    h.Max = c[0] > c[1] ? c[0] : c[1];
    h.Max = c[2] > h.Max ? c[2] : h.Max;
    h.Min = c[0] < c[1] ? c[0] : c[1];
    h.Min = c[2] < h.Min ? c[2] : h.Min;
    h.L = (h.Max + h.Min) >> 1;
    if (h.Max == h.Min) {
        h.Sat = 0;
    } else {
        int d = h.L <= 128 ? h.Max + h.Min : 512 - h.Max - h.Min;
        // Channels brightened past 255 can sum to 512: full saturation rather than a division by zero.
        h.Sat = d == 0 ? 256 : (h.Max - h.Min) * 256 / d;
    }
    return h;
}

// The distances of blue, green and red from the maximum, in 256ths of the range.
void HueDistances(const int c[3], const HSL& h, int* dB, int* dG, int* dR)
{
    // Divides by the range, so callers must rule out greys (Max equal to Min) first. The largest
    // channel gets 0 and the smallest 256: blue 0, green 128, red 255 give dB 256, dG 127 and dR
    // 0.
    int d = h.Max - h.Min;
    *dB = (h.Max - c[0]) * 256 / d;
    *dG = (h.Max - c[1]) * 256 / d;
    *dR = (h.Max - c[2]) * 256 / d;
}

// Rebuilds blue, green, red from a pure colour, a saturation and a lightness.
void RebuildHsl(const int pure[3], int sat, int lightness, int out[3])
{
    // First pure is drawn towards the middle grey 128 as sat falls from 256 to 0, then the result
    // is scaled towards black up to lightness 128 and towards 255 above it. A pure 255 at full
    // saturation gives (255 * 64 * 2) >> 8 = 127 at lightness 64; a pure 0 gives (255 * 128) >> 8
    // = 127 at lightness 192.
    for (int i = 0; i < 3; i++) {
        int q = pure[i] + (((128 - pure[i]) * (256 - sat)) >> 8);
        out[i] = lightness <= 128 ? (q * lightness * 2) >> 8 : q + (((255 - q) * (lightness * 2 - 256)) >> 8);
    }
}

// Both forms keep the low byte of a channel; in the premultiplied one the mask also holds the
// table index within 0-255. Alpha is stored as given, since the colour filters leave it alone.
void StoreColor(uint8_t* d, const int c[3], int alpha, int pm)
{
    for (int i = 0; i < 3; i++) d[i] = pm ? Mul(c[i] & 255, alpha) : static_cast<uint8_t>(c[i]);
    d[3] = static_cast<uint8_t>(alpha);
}

// ---- Level curve.

int CurveValue(int i, float gamma)
{
    // Gamma must not be zero, as its reciprocal is the exponent. A gamma of 2 lifts entry 64 to
    // sqrt(64 / 255) * 255 = 127.75, stored as 127.
    float v = Math_Pow(i / 255.0f, 1.0f / gamma) * 255.0f;
    return v > 255.0f ? 255 : static_cast<int>(v);
}

// The 256 x 1 gamma graph the hardware level pass samples, made on first use and
// refilled when the gamma moved.
void RefreshGammaGraph(float gamma)
{
    // The handle and the gamma it was filled for live in two integer slots of the shared cache.
    // The gamma is a float kept by its bits, hence the memcpy calls around it.
    int* cache = GraphFilterState.Cache;
    // Taken by reference, so a new handle is in the cache as soon as it is made, and it is the
    // address of the slot itself that Handle_SetDeleteFlagPointer receives.
    int& graph = cache[GRAPH_FILTER_SLOT_GAMMA_GRAPH];
    float stored = GRAPH_FILTER_NO_GAMMA;
    bool created = false;
    if (graph < 0) {
        GRAPH_SETUP_PARAM param = {};
        Graphics_InitGraphSetupParams(&param, 32, 0, 0);
        graph = Graphics_CreateEmptyGraph(&param, 256, 1, 0, 0, 0, 0, 0);
        if (graph < 0) {
            // Whatever the error code was, the slot goes back to -1, and the next call tries to
            // create the graph again.
            graph = -1;
            return;
        }
        Handle_SetDeleteFlagPointer(graph, &graph);
        // A new graph has no curve in it yet. The slot says so until the fill below is through,
        // even if that fill is cut short.
        std::memcpy(&cache[GRAPH_FILTER_SLOT_GAMMA_VALUE], &stored, sizeof(stored));
        created = true;
    }
    std::memcpy(&stored, &cache[GRAPH_FILTER_SLOT_GAMMA_VALUE], sizeof(stored));
    // A graph just created is filled whatever the slot holds; an older one is kept while the gamma
    // is within 0.0001 of the stored value.
    if (!created && Math_Abs(stored - gamma) <= 0.0001f) return;
    BASEIMAGE image = {};
    if (BaseImage_CreateXRGB8(256, 1, &image) < 0) return;
    uint8_t* row = static_cast<uint8_t*>(image.GraphData);
    // The four bytes of a pixel get the same value, so the curve can be sampled from any channel.
    for (int i = 0; i < 256; i++) std::memset(row + i * 4, CurveValue(i, gamma), 4);
    Graphics_RefillGraphFromImages(nullptr, nullptr, nullptr, 0, &image, nullptr, 0, 0, graph);
    // Stored after the refill: when the image cannot be made the function has returned earlier,
    // the old value stands, and a later call tries again.
    std::memcpy(&cache[GRAPH_FILTER_SLOT_GAMMA_VALUE], &gamma, sizeof(gamma));
    BaseImage_Free(&image);
}

// ---- YUV.

int YuvChannel(int sum)
{
    // Sums are in 15-bit fixed point, and the limits are tested before the shift. Luma 200 with V
    // 50 above centre gives 200 * 32768 + 45940 * 50 = 8850600 for red, past 255 * 32768 =
    // 8355840, so it is held at 255.
    return sum < 0 ? 0 : sum > 255 * 32768 ? 255 : sum >> 15;
}

// Block size along one axis from the luma and chroma sizes: 1, 2 or 4.
int ChromaRatio(int luma, int chroma)
{
    // Half is an integer half, so luma 5 with chroma 2 counts as ratio 2. Any size that is neither
    // equal nor half is taken as 4 without a check.
    return chroma == luma ? 1 : chroma == luma / 2 ? 2 : 4;
}

} // namespace

// ---- Luminance filters ----------------------------------------------------------

int GraphFilter_Mono(GRAPH_FILTER_INFO* info, float cb, float cr)
{
    // Callers give -100 to 100 for the full swing, which becomes -0.5 to 0.5; values beyond are
    // held at the ends.
    cb = Clamp(cb / 200.0f, -0.5f, 0.5f);
    cr = Clamp(cr / 200.0f, -0.5f, 0.5f);
    if (ShadersReady()) return GraphFilter_Platform_Mono(info, cb, cr);
    // The chroma part of the colour is the same for the whole image, so it is worked out once in
    // the scale of Luminance and added per pixel. At cr 0.5 red gets 732180, about 178 grey
    // levels.
    const int offR = static_cast<int>(1.402f * cr * 255.0f * 4096.0f);
    const int offG = static_cast<int>((-0.34414f * cb - 0.71414f * cr) * 255.0f * 4096.0f);
    const int offB = static_cast<int>(1.772f * cb * 255.0f * 4096.0f);
    const SIMD_FILTER_ROW row = {{offB, offG, offR}, 0, 0, {0, 0}, 0};
    return GraphFilter_RunCpu(
        info, 1,
        [&](const uint8_t* s, const uint8_t*, uint8_t* d) {
            // This filter has no premultiplied form: the stored colour bytes are weighed as they
            // are.
            int l = PixelLuminance(s, 0);
            d[0] = static_cast<uint8_t>(ClampByte((l + offB) >> 12));
            d[1] = static_cast<uint8_t>(ClampByte((l + offG) >> 12));
            d[2] = static_cast<uint8_t>(ClampByte((l + offR) >> 12));
            d[3] = s[3];
        },
        GraphFilter_VectorRow(SIMD_FILTER_MONO), row);
}

// Compare 2 clips pixels darker than the threshold and 5 clips brighter ones. Other values are
// refused, as is a fill without a colour, before either path starts.
int GraphFilter_BrightClip(GRAPH_FILTER_INFO* info, int compare, float threshold, int fill,
                           const GRAPH_FILTER_COLOR* color, int pm)
{
    if ((compare != 2 && compare != 5) || (fill != 0 && color == nullptr)) return -1;
    const float x = Clamp(threshold / 255.0f, 0.0f, 1.0f);
    if (ShadersReady()) return GraphFilter_Platform_BrightClip(info, compare, x, fill, color, pm);
    // Both comparisons are strict, so a pixel exactly at t is kept. At threshold 255, t is
    // 1044480, above the 1043970 of white: compare 5 then clips nothing and compare 2 clips white
    // too.
    const int t = static_cast<int>(x * 255.0f * 4096.0f);
    // The colour may be null when fill is 0; the word is then a placeholder that the body below
    // never writes.
    uint32_t fillWord = color != nullptr ? GraphFilter_ColorWord(*color) : 0;
    if (pm) fillWord = PremultiplyWord(fillWord);
    const bool greater = compare == 5;
    const SIMD_FILTER_FUNCTION vector = greater ? TwinRow(pm, SIMD_FILTER_CLIP_ABOVE, SIMD_FILTER_CLIP_ABOVE_PMA)
                                                : TwinRow(pm, SIMD_FILTER_CLIP_BELOW, SIMD_FILTER_CLIP_BELOW_PMA);
    const SIMD_TONE_ROW row = ToneRow({{0, 0, 0}, t, fill != 0, {fillWord, 0}, 0});
    return GraphFilter_RunCpu(
        info, 0,
        [&](const uint8_t* s, const uint8_t*, uint8_t* d) {
            int l = PixelLuminance(s, pm);
            bool clipped = greater ? l > t : l < t;
            // A clipped pixel with fill 0 is not written at all, so the result image keeps what it
            // held there before the body ran.
            if (!clipped) {
                std::memcpy(d, s, 4);
            } else if (fill != 0) {
                PutWord(d, fillWord);
            }
        },
        vector, row);
}

// Each pixel becomes one of two fixed colours, its own alpha included: the word written carries
// the alpha of dark or bright.
int GraphFilter_TwoColor(GRAPH_FILTER_INFO* info, float threshold, const GRAPH_FILTER_COLOR* dark,
                         const GRAPH_FILTER_COLOR* bright, int pm)
{
    if (dark == nullptr || bright == nullptr) return -1;
    if (ShadersReady()) return GraphFilter_Platform_TwoColor(info, threshold, dark, bright, pm);
    // The threshold is on the 0-255 scale and is not clamped on this path. For 128, t is 524288:
    // grey 128 reaches 524032 and goes dark, while grey 129 reaches 528126 and goes bright.
    const int t = static_cast<int>(threshold * 4096.0f);
    uint32_t darkWord = GraphFilter_ColorWord(*dark), brightWord = GraphFilter_ColorWord(*bright);
    if (pm) {
        darkWord = PremultiplyWord(darkWord);
        brightWord = PremultiplyWord(brightWord);
    }
    const SIMD_TONE_ROW row = ToneRow({{0, 0, 0}, t, 0, {darkWord, brightWord}, 0});
    return GraphFilter_RunCpu(
        info, 1,
        [&](const uint8_t* s, const uint8_t*, uint8_t* d) {
            PutWord(d, PixelLuminance(s, pm) < t ? darkWord : brightWord);
        },
        TwinRow(pm, SIMD_FILTER_TWO_COLOR, SIMD_FILTER_TWO_COLOR_PMA), row);
}

// The gradient's top row is boiled down to 256 colours indexed by luminance, so its other rows
// have no effect. The gradient graph must be readable, else the filter fails before touching the
// working images.
int GraphFilter_GradientMap(GRAPH_FILTER_INFO* info, int gradient, int reverse, int pm)
{
    if (ShadersReady()) return GraphFilter_Platform_GradientMap(info, gradient, reverse, pm);
    int w = 0, h = 0;
    BASEIMAGE image = {};
    if (QueryGraphSize(gradient, &w, &h) < 0 || GraphFilter_ReadGraphRect(gradient, &image, nullptr) < 0) return -1;
    // Both the row and the pixel body refer to this local array, so neither may be used after this
    // function returns.
    uint32_t map[256];
    const uint8_t* top = GraphFilter_Row(image, 0);
    for (int i = 0; i < 256; i++) {
        uint32_t word = 0;
        // Spreads the width over 256 entries: a gradient 16 wide repeats each colour 16 times, and
        // one 512 wide is sampled at every second column. The column w * i / 256 always stays
        // below w.
        std::memcpy(&word, top + (w * i / 256) * 4, 4);
        // Reversing is done by filling the map from its far end, so the per-pixel lookup is the
        // same in both directions.
        map[reverse != 0 ? 255 - i : i] = pm ? PremultiplyWord(word) : word;
    }
    BaseImage_Free(&image);
    SIMD_TONE_ROW row = {};
    row.Map = map;
    return GraphFilter_RunCpu(
        info, 1, [&](const uint8_t* s, const uint8_t*, uint8_t* d) { PutWord(d, map[PixelLuminance(s, pm) >> 12]); },
        TwinRow(pm, SIMD_FILTER_GRADIENT_MAP, SIMD_FILTER_GRADIENT_MAP_PMA), row);
}

// ---- Channel filters -----------------------------------------------------------

int GraphFilter_Invert(GRAPH_FILTER_INFO* info, int pm)
{
    // Premultiplied pixels need the longer way: flipping a stored 0 under alpha 128 would give
    // 255, more than its alpha allows. The colour is therefore divided out, inverted and
    // multiplied back.
    if (ShadersReady()) return GraphFilter_Platform_Invert(info, pm);
    if (pm) {
        return GraphFilter_RunCpu(
            info, 1,
            [](const uint8_t* s, const uint8_t*, uint8_t* d) {
                for (int i = 0; i < 3; i++) d[i] = Mul(255 - Div(s[i], s[3]), s[3]);
                d[3] = s[3];
            },
            GraphFilter_VectorRow(SIMD_FILTER_INVERT_PMA), ToneRow({}));
    }
    // Straight colours invert as one word: 255 - c is c with its bits flipped.
    return GraphFilter_RunCpu(
        info, 1,
        [](const uint8_t* s, const uint8_t*, uint8_t* d) {
            uint32_t word;
            std::memcpy(&word, s, 4);
            // The mask spares the top byte, which is the alpha.
            PutWord(d, word ^ 0x00FFFFFFu);
        },
        GraphFilter_VectorRow(SIMD_FILTER_INVERT));
}

// Both colours are given in straight form. For premultiplied images the pixel is straightened
// before it is compared with from, and to is premultiplied once up front. Alpha has to match as
// well, compared as stored.
int GraphFilter_Replacement(GRAPH_FILTER_INFO* info, uint32_t from, uint32_t to, int pm)
{
    if (ShadersReady()) return GraphFilter_Platform_Replacement(info, from, to, pm);
    uint8_t f[4], t[4];
    std::memcpy(f, &from, 4);
    std::memcpy(t, &to, 4);
    const uint32_t toWord = pm ? PremultiplyWord(to) : to;
    // Straight pixels match when their whole word does.
    const SIMD_TONE_ROW row = ToneRow({{0, 0, 0}, 0, 0, {from, toWord}, 0});
    return GraphFilter_RunCpu(
        info, 1,
        [&](const uint8_t* s, const uint8_t*, uint8_t* d) {
            int c[3];
            StraightColor(s, pm, c);
            bool match = c[0] == f[0] && c[1] == f[1] && c[2] == f[2] && s[3] == f[3];
            if (match) {
                PutWord(d, toWord);
            } else {
                std::memcpy(d, s, 4);
            }
        },
        TwinRow(pm, SIMD_FILTER_REPLACEMENT, SIMD_FILTER_REPLACEMENT_PMA), row);
}

int GraphFilter_PremultipliedAlpha(GRAPH_FILTER_INFO* info)
{
    if (ShadersReady()) return GraphFilter_Platform_PremultipliedAlpha(info);
    return GraphFilter_RunCpu(
        info, 1,
        [](const uint8_t* s, const uint8_t*, uint8_t* d) {
            // A plain product and shift rather than the multiply table, so opaque white comes out
            // as 255 * 255 >> 8 = 254.
            for (int i = 0; i < 3; i++) d[i] = static_cast<uint8_t>((s[i] * s[3]) >> 8);
            d[3] = s[3];
        },
        GraphFilter_VectorRow(SIMD_FILTER_PREMULTIPLY));
}

int GraphFilter_InterpolatedAlpha(GRAPH_FILTER_INFO* info)
{
    if (ShadersReady()) return GraphFilter_Platform_InterpolatedAlpha(info);
    return GraphFilter_RunCpu(
        info, 1,
        [](const uint8_t* s, const uint8_t*, uint8_t* d) {
            for (int i = 0; i < 3; i++) {
                // Fully transparent pixels become black, which avoids dividing by zero. A colour
                // above its alpha is held at 255: 200 under alpha 100 would otherwise give 510.
                int v = s[3] == 0 ? 0 : s[i] * 255 / s[3];
                d[i] = static_cast<uint8_t>(v > 255 ? 255 : v);
            }
            d[3] = s[3];
        },
        GraphFilter_VectorRow(SIMD_FILTER_UNPREMULTIPLY), ToneRow({}));
}

int GraphBlend_RgbaMix(GRAPH_FILTER_INFO* info, int sr, int sg, int sb, int sa, int pm)
{
    // The hardware pass accepts selectors up to 15, the CPU body 0-7. The check comes before the
    // dispatch, so one bad selector fails the call without work done.
    const int limit = ShadersReady() ? 15 : 7;
    const int selectors[4] = {sr, sg, sb, sa};
    for (int s : selectors) {
        if (s < 0 || s > limit) return -1;
    }
    if (ShadersReady()) return GraphFilter_Platform_RgbaMix(info, sr, sg, sb, sa, pm);
    // Selector n names byte ORDER[n & 3] (red, green, blue, alpha of a BGRA pixel) of the source or blend pixel.
    static const int ORDER[4] = {2, 1, 0, 3};
    const int outByte[4] = {2, 1, 0, 3};
    SIMD_TONE_ROW row = {};
    for (int i = 0; i < 4; i++) row.Tone[i] = selectors[i];
    return GraphFilter_RunCpu(
        info, 1,
        [&](const uint8_t* s, const uint8_t* b, uint8_t* d) {
            for (int i = 0; i < 4; i++) {
                // Selectors 4-7 read the blend pixel. With sr 6, 6 & 3 is 2 and ORDER[2] is 0, so
                // the red output takes the blue of the blend pixel.
                const uint8_t* from = selectors[i] >= 4 ? b : s;
                d[outByte[i]] = from[ORDER[selectors[i] & 3]];
            }
        },
        GraphFilter_VectorRow(SIMD_FILTER_RGBA_MIX), row);
}

int GraphFilter_DownScale(GRAPH_FILTER_INFO* info, int divisor)
{
    if (ShadersReady()) return GraphFilter_Platform_DownScale(info, divisor);
    // The shift divides by the pixels in a block: 4 for divisor 2, 16 for 4 and 64 for 8. Anything
    // other than 2 or 4 is handled as 8.
    const int shift = divisor == 2 ? 2 : divisor == 4 ? 4 : 6;
    // Columns and rows that do not fill a whole block are dropped: a width of 101 at divisor 4
    // gives 25 and leaves out the last column.
    const int w = (info->X2 - info->X1) / divisor, h = (info->Y2 - info->Y1) / divisor;
    if (GraphFilter_ReadImages(info, 1, w, h, nullptr) < 0) return -1;
    // Blue and red, green and alpha summed two at a time in the 16-bit halves of a word: 64 bytes
    // of 255 stay below 65536, and the mask drops what the shift brings down from the upper half.
    for (int y = 0; y < h; y++) {
        uint8_t* d = GraphFilter_Row(info->ResultImage, y);
        for (int x = 0; x < w; x++, d += 4) {
            uint32_t blueRed = 0, greenAlpha = 0;
            for (int j = 0; j < divisor; j++) {
                const uint8_t* s = GraphFilter_Row(info->SourceImage, y * divisor + j) + x * divisor * 4;
                for (int i = 0; i < divisor; i++) {
                    uint32_t p;
                    std::memcpy(&p, s + 4 * i, 4);
                    blueRed += p & 0x00FF00FFu;
                    greenAlpha += p >> 8 & 0x00FF00FFu;
                }
            }
            // The averages are truncated: blues of 10, 20, 30 and 41 sum to 101, and 101 >> 2
            // gives 25.
            PutWord(d, (blueRed >> shift & 0x00FF00FFu) | (greenAlpha >> shift & 0x00FF00FFu) << 8);
        }
    }
    // When source and target are one graph, the smaller result covers just part of the old
    // picture. The rectangle is blanked after the source has been read and before the result is
    // written; clearing later could wipe the result.
    if (info->ClearSource && info->Source == info->Target && info->Pass == 0) {
        BASEIMAGE zero = {};
        const int cw = info->X2 - info->X1, ch = info->Y2 - info->Y1;
        // If this image cannot be made, the clearing is skipped and the result is still written.
        if (BaseImage_CreateARGB8(cw, ch, &zero) == 0) {
            BaseImage_FillColor(&zero, 0, 0, 0, 0);
            RECT all = {0, 0, cw, ch};
            Graphics_CopyBaseImageToGraph(&all, info->X1, info->Y1, info->Source, &zero, nullptr, 0, 0, 0, 0);
            BaseImage_Free(&zero);
        }
    }
    return GraphFilter_WriteResult(info);
}

// ---- Lightness and hue ---------------------------------------------------------

int GraphFilter_BrightnessScale(GRAPH_FILTER_INFO* info, int minimum, int maximum, int pm)
{
    // After these lines the two limits differ, so the division for f cannot be by zero: 100 and
    // 100 become 100 and 101. A minimum above the maximum is let through and makes f negative,
    // which mirrors the lightness: with 200 and 100, lightness 200 goes to 0 and 100 to 254.
    minimum = minimum < 0 ? 0 : minimum > 254 ? 254 : minimum;
    maximum = maximum < 1 ? 1 : maximum > 255 ? 255 : maximum;
    if (minimum == maximum) maximum = minimum + 1;
    if (ShadersReady()) return GraphFilter_Platform_BrightnessScale(info, minimum, maximum, pm);
    // 0xFF000 is 255 * 4096, so f is a 12-bit gain. For 50 to 150 it is 10444, and lightness 100
    // becomes (50 * 10444) >> 12 = 127.
    const int f = 0xFF000 / (maximum - minimum);
    SIMD_TONE_ROW row = {};
    row.Tone[0] = minimum;
    row.Tone[1] = f;
    return GraphFilter_RunCpu(info, 1, [&](const uint8_t* s, const uint8_t*, uint8_t* d) {
        int c[3];
        StraightColor(s, pm, c);
        HSL h = MeasureHsl(c);
        int pure[3] = {0, 0, 255};  // blue, green, red: red when grey
        if (h.Max != h.Min) {
            int dB, dG, dR;
            HueDistances(c, h, &dB, &dG, &dR);
            // The largest channel is set to 255, the smallest to 0, and the middle one comes from
            // the difference of the distances. Blue 0, green 128, red 255 have dB 256 and dG 127,
            // so pure green is 129. On a tie red is taken before green, and green before blue.
            if (c[2] == h.Max) {
                pure[2] = 255;
                pure[1] = dG < dB ? dB - dG : 0;
                pure[0] = dG < dB ? 0 : dG - dB;
            } else if (c[1] == h.Max) {
                pure[2] = dB < dR ? 0 : dB - dR;
                pure[1] = 255;
                pure[0] = dB < dR ? dR - dB : 0;
            } else {
                pure[2] = dR < dG ? dG - dR : 0;
                pure[1] = dR < dG ? 0 : dR - dG;
                pure[0] = 255;
            }
        }
        int out[3];
        // Hue and saturation are carried over and just the lightness is remapped; below minimum or
        // above maximum it is held at 0 or 255, the range RebuildHsl expects.
        RebuildHsl(pure, h.Sat, ClampByte(((h.L - minimum) * f) >> 12), out);
        StoreColor(d, out, s[3], pm);
    }, TwinRow(pm, SIMD_FILTER_BRIGHTNESS_SCALE, SIMD_FILTER_BRIGHTNESS_SCALE_PMA), row);
}

int GraphFilter_Hsb(GRAPH_FILTER_INFO* info, int type, float hue, float saturation, float bright, int pm)
{
    // Type 0 treats hue as a turn of at most 180 degrees either way, other types as a position
    // from 0 to 360.
    float h = type == 0 ? Clamp(hue / 360.0f, -0.5f, 0.5f) : Clamp(hue / 360.0f, 0.0f, 1.0f);
    float s = Clamp(saturation / 100.0f, -1.0f, 1.0f);
    // Unlike hue and saturation, brightness is not clamped, which is why the range test below is
    // needed before a vector row is chosen.
    float v = bright / 100.0f;
    if (ShadersReady()) return GraphFilter_Platform_Hsb(info, type, h * 6.0f, s, v, pm);
    // A full turn is 1536 units, six sectors of 256, so 90 degrees is 384.
    int hh = static_cast<int>(h * 6.0f * 256.0f);
    // Raising saturation is five times as strong as lowering it. At 100, ss is 1280 and the
    // saturation is multiplied by (1280 + 256) / 256 = 6 before the cap; at -100 it is -256 and
    // the result is grey.
    const int ss = static_cast<int>((s > 0.0f ? s * 5.0f : s) * 256.0f);
    const int bb = static_cast<int>(v * 256.0f);
    // 360 degrees comes out as 1536, one past the last sector, and is the same hue as 0.
    if (type == 1 && hh >= 1536) hh -= 1536;
    SIMD_TONE_ROW row = {};
    row.Tone[0] = hh;
    row.Tone[1] = ss;
    row.Tone[2] = bb;
    // The rows keep channels within 0-255, which brightness steps beyond +-256 leave.
    const bool inRange = bb >= -256 && bb <= 256 && hh >= -1536 && hh < 1536;
    // With no vector row chosen, out-of-range brightness is left to the pixel body below.
    const SIMD_FILTER_FUNCTION vector =
        !inRange ? nullptr
        : type == 1 ? TwinRow(pm, SIMD_FILTER_HSB_SET, SIMD_FILTER_HSB_SET_PMA)
                    : TwinRow(pm, SIMD_FILTER_HSB_SHIFT, SIMD_FILTER_HSB_SHIFT_PMA);
    return GraphFilter_RunCpu(info, 1, [&](const uint8_t* p, const uint8_t*, uint8_t* d) {
        int c[3];
        StraightColor(p, pm, c);
        // Brightness comes before the HSL step, so saturation and lightness are measured on the
        // changed colour. A channel of 200 becomes 100 at bb -128 and 200 + ((55 * 128) >> 8) =
        // 227 at bb 128.
        for (int& x : c) x = bb <= 0 ? (x * (bb + 256)) >> 8 : x + (((255 - x) * bb) >> 8);
        HSL m = MeasureHsl(c);
        int hueValue = hh;
        // For type 1 the hue is hh for the whole image; otherwise hh is added to the pixel's own
        // hue, with greys counted as hue 0.
        if (type != 1) {
            int own = 0;
            if (m.Max != m.Min) {
                int dB, dG, dR;
                HueDistances(c, m, &dB, &dG, &dR);
                // Red sits at 0, green at 512 and blue at 1024, with the other two channels moving
                // the hue up to 256 either way. Blue 0, green 128, red 255 give 256 - 127 = 129.
                // Red leaning to blue is negative and wraps to the top of the circle.
                own = c[2] == m.Max ? dB - dG : c[1] == m.Max ? 512 + dR - dB : 1024 + dG - dR;
                if (own < 0) own += 1536;
            }
            hueValue = own + hh;
            // One wrap is enough, because own lies in 0-1535 and hh is at most one turn away from
            // zero.
            if (hueValue < 0) hueValue += 1536;
            else if (hueValue >= 1536) hueValue -= 1536;
        }
        int sat = (m.Sat * (ss + 256)) >> 8;
        // RebuildHsl takes 256 as full saturation; more would push the pure colour away from grey
        // beyond its range.
        if (sat > 256) sat = 256;
        const int f = hueValue & 255;
        int pure[3] = {0, 0, 0};  // blue, green, red
        // The sector picks which channel is full and which one ramps. Hue 300 is sector 1 with f
        // 44: green 255, red 211, blue 0. The last sector, 1280 to 1535, falls to the default.
        switch (hueValue >> 8) {
        case 0: pure[2] = 255; pure[1] = f; break;
        case 1: pure[1] = 255; pure[2] = 255 - f; break;
        case 2: pure[1] = 255; pure[0] = f; break;
        case 3: pure[0] = 255; pure[1] = 255 - f; break;
        case 4: pure[0] = 255; pure[2] = f; break;
        default: pure[2] = 255; pure[0] = 255 - f; break;
        }
        int out[3];
        RebuildHsl(pure, sat, m.L, out);
        StoreColor(d, out, p[3], pm);
    }, vector, row);
}

// ---- Level ------------------------------------------------------------------------

int GraphFilter_Level(GRAPH_FILTER_INFO* info, float inMin, float inMax, float gamma, float outMin, float outMax,
                      int pm)
{
    float a = Clamp(inMin / 255.0f, 0.0f, 1.0f), b = Clamp(inMax / 255.0f, 0.0f, 1.0f);
    float e = Clamp(outMin / 255.0f, 0.0f, 1.0f), f = Clamp(outMax / 255.0f, 0.0f, 1.0f);
    // The floor keeps the exponent 1 / gamma finite.
    float g = gamma < 0.001f ? 0.001f : gamma;
    // Limits given the wrong way round collapse onto the upper one: an input of 200 to 100 becomes
    // 100 to 100, which the map below treats as a step.
    if (a > b) a = b;
    if (e > f) e = f;
    if (ShadersReady()) {
        // Has to run before the pass, which samples the graph it fills.
        RefreshGammaGraph(g);
        return GraphFilter_Platform_Level(info, a, b, g, e, f, pm);
    }
    GRAPH_FILTER_STATE& st = GraphFilterState;
    // The table is kept between calls, so repeated filtering with one gamma skips the 256 power
    // calculations.
    if (Math_Abs(st.TableGamma - g) > 0.0001f) {
        for (int i = 0; i < 256; i++) st.GammaTable[i] = CurveValue(i, g);
        st.TableGamma = g;
    }
    const int lo = static_cast<int>(a * 255.0f), hi = static_cast<int>(b * 255.0f), range = hi - lo;
    const int outLo = static_cast<int>(e * 255.0f), outRange = static_cast<int>(f * 255.0f) - outLo;
    const int base = outLo * 256;
    const int* table = st.GammaTable;
    // The output of each straight channel value, worked out once rather than with a division per channel.
    uint32_t map[256];
    for (int v = 0; v < 256; v++) {
        int t;
        if (range == 0) {
            // An empty input range is a step at its value.
            t = table[v >= lo ? 255 : 0];
        } else {
            // The input value is stretched to 0-256 and held to a table index: with lo 50 and hi
            // 150, 100 gives 128, and 150 gives 256, which is cut to 255.
            int k = ((v - lo) * 256) / range;
            t = table[k < 0 ? 0 : k > 255 ? 255 : k];
        }
        // The curve value is scaled into the output range. For 20 to 220 and t 255 it is (200 *
        // 255 + 20 * 256) >> 8 = 219.
        map[v] = static_cast<uint8_t>((outRange * t + base) >> 8);
    }
    // Lane by lane the premultiplied form's three table reads a channel ran slower than here.
    if (pm) {
        return GraphFilter_RunCpu(info, 1, [&](const uint8_t* s, const uint8_t*, uint8_t* d) {
            for (int i = 0; i < 3; i++) d[i] = Mul(map[Div(s[i], s[3])], s[3]);
            d[3] = s[3];
        });
    }
    // One word read and one written per pixel: byte stores would make every later read wait on them.
    return GraphFilter_RunCpu(info, 1, [&](const uint8_t* s, const uint8_t*, uint8_t* d) {
        uint32_t p;
        std::memcpy(&p, s, 4);
        PutWord(d, (p & 0xFF000000u) | map[p >> 16 & 255] << 16 | map[p >> 8 & 255] << 8 | map[p & 255]);
    });
}

// Curve value of entry i for a gamma, as the gamma graph of the hardware pass holds it.
int GraphFilter_LevelCurveValue(int i, float gamma)
{
    // Gamma is used as given, without the 0.001 floor that GraphFilter_Level applies, so the
    // caller must not pass zero.
    return CurveValue(i, gamma);
}

// ---- YUV to RGB ----------------------------------------------------------------

int GraphFilter_YuvToRgb(GRAPH_FILTER_INFO* info, int chroma)
{
    if (ShadersReady()) return GraphFilter_Platform_YuvToRgb(info, chroma);
    const bool rra = info->Kind == IMAGE_FILTER_Y2UV2_TO_RGB_RRA || info->Kind == IMAGE_FILTER_Y2UV1_TO_RGB_RRA;
    int lw = 0, lh = 0, cw = 0, ch = 0;
    if (chroma < 0 || QueryGraphSize(info->Source, &lw, &lh) < 0 || QueryGraphSize(chroma, &cw, &ch) < 0) return -1;
    // The right half holds the alpha picture, at a fixed distance from the left one, so these
    // forms accept nothing but the full left half as their rectangle.
    if (rra && (info->X1 != 0 || info->Y1 != 0 || info->X2 != lw / 2 || info->Y2 != lh)) return -1;
    // The RRA forms read the source at full width, since the pixel loop reaches halfW pixels to
    // the right for alpha.
    RECT whole = {0, 0, lw, lh};
    int readResult = rra ? GraphFilter_ReadImages(info, 1, lw / 2, lh, &whole)
                         : GraphFilter_ReadImages(info, 1, -1, -1, nullptr);
    if (readResult < 0) return -1;
    BASEIMAGE chromaImage = {};
    if (GraphFilter_ReadGraphRect(chroma, &chromaImage, nullptr) < 0) {
        // The working images already exist here, and this exit does not reach
        // GraphFilter_WriteResult, so they are freed by hand.
        BaseImage_Free(&info->SourceImage);
        BaseImage_Free(&info->ResultImage);
        return -1;
    }
    // The ratios come from the whole graphs, not the rectangle, so chroma positions below are
    // worked out from absolute coordinates.
    const int bx = ChromaRatio(lw, cw), by = ChromaRatio(lh, ch);
    const int halfW = lw / 2, halfCw = cw / 2;
    // The RRA forms carry their picture in the left half of both graphs.
    const int pictureCw = rra ? halfCw : cw;
    // The vector rows take one or two luma pixels a sample, from the first pixel of a sample on.
    const int first = info->X1 / bx;
    // A rectangle that starts in the middle of a sample, or blocks of four, go through the pixel
    // loop alone.
    const SIMD_FILTER_FUNCTION vector = bx <= 2 && info->X1 % bx == 0 && first < pictureCw
                                            ? GraphFilter_VectorRow(rra ? SIMD_FILTER_YUV_ALPHA : SIMD_FILTER_YUV)
                                            : nullptr;
    SIMD_TONE_ROW row = {};
    row.Tone[0] = bx;
    row.Tone[1] = halfW;
    row.Tone[2] = halfCw;
    row.Tone[3] = pictureCw - first;
    for (int y = 0; y < info->WorkHeight; y++) {
        const uint8_t* luma = GraphFilter_Row(info->SourceImage, y);
        uint8_t* d = GraphFilter_Row(info->ResultImage, y);
        // Pixels past the last whole block take the nearest block's chroma.
        int cy = (info->Y1 + y) / by;
        cy = cy < ch ? cy : ch - 1;
        const uint8_t* crow = GraphFilter_Row(chromaImage, cy);
        // The row function reports how many pixels it finished, and the loop below takes up from
        // there; d moves on with it, while luma stays at the row start and is indexed by x.
        const int done = vector != nullptr ? vector(row, luma, crow + 4 * first, d, info->WorkWidth) : 0;
        d += 4 * done;
        for (int x = done; x < info->WorkWidth; x++, d += 4) {
            int cx = (info->X1 + x) / bx;
            cx = cx < pictureCw ? cx : pictureCw - 1;
            // Byte 0 of a chroma pixel is U and byte 1 is V, both centred on 128.
            const int u = crow[cx * 4] - 128, v = crow[cx * 4 + 1] - 128;
            const int yv = luma[x * 4] * 32768;
            // The factors are in 15-bit fixed point: 58064 / 32768 is 1.772 and 45940 / 32768 is
            // 1.402, the same ones GraphFilter_Mono uses.
            d[0] = static_cast<uint8_t>(YuvChannel(yv + 58064 * u));
            d[1] = static_cast<uint8_t>(YuvChannel(yv - 11272 * u - 23396 * v));
            d[2] = static_cast<uint8_t>(YuvChannel(yv + 45940 * v));
            if (rra) {
                // Alpha is the red channel of the right-hand picture, so it needs that half's luma
                // and V but not its U.
                const int alphaLuma = luma[(x + halfW) * 4];
                const int alphaV = crow[(cx + halfCw) * 4 + 1];
                d[3] = static_cast<uint8_t>(YuvChannel(alphaLuma * 32768 + 45940 * (alphaV - 128)));
            } else {
                d[3] = 255;
            }
        }
    }
    BaseImage_Free(&chromaImage);
    return GraphFilter_WriteResult(info);
}

// ---- Resizing ------------------------------------------------------------------

namespace {

// Sized for Lanczos3, the wider kernel; AxisTaps and GraphFilter_ResampleOnCpu both use 6 taps for
// it and 4 for bicubic, and their counts must agree.
const int RESAMPLE_TAPS_MAX = 6;

// The weight is 1 at the centre and 0 from distance 2 on. Halfway between two pixels the taps
// weigh 0.5625 at distance 0.5 and -0.0625 at 1.5, and the four add up to 1.
double CatmullRom(double x)
{
    x = std::fabs(x);
    return x < 1.0 ? (1.5 * x - 2.5) * x * x + 1.0 : x < 2.0 ? ((-0.5 * x + 2.5) * x - 4.0) * x + 2.0 : 0.0;
}

// Near zero the quotient would be 0 / 0, so its limit 1 is returned.
double Sinc(double x)
{
    double px = 3.14159265358979323846 * x;
    return std::fabs(x) < 0.00001 ? 1.0 : std::sin(px) / px;
}

double LanczosWindow(double x)
{
    return std::fabs(x) < 3.0 ? Sinc(x) * Sinc(x / 3.0) : 0.0;
}

// The taps of one output position along an axis: the source indices, held inside it, and their weights.
struct RESAMPLE_TAPS {
    int Index[RESAMPLE_TAPS_MAX];
    double Weight[RESAMPLE_TAPS_MAX];
};

RESAMPLE_TAPS AxisTaps(int output, int outputSize, int sourceSize, int lanczos)
{
    const int count = lanczos ? 6 : 4, first = lanczos ? -2 : -1;
    // Maps pixel centres, not corners: output 0 of 2 from 4 source pixels lands at 0.5 / 2 * 4 -
    // 0.5 = 0.5, so base is 0, t is 0.5, and the bicubic taps are -1, 0, 1 and 2.
    double at = (output + 0.5) / outputSize * sourceSize - 0.5;
    double base = std::floor(at), t = at - base;
    RESAMPLE_TAPS taps = {};
    for (int k = 0; k < count; k++) {
        double offset = k + first - t;
        int index = int(base) + k + first;
        // Taps beyond an edge repeat the edge pixel and keep their own weight, so -1, 0, 1, 2
        // become 0, 0, 1, 2.
        taps.Index[k] = index < 0 ? 0 : index >= sourceSize ? sourceSize - 1 : index;
        taps.Weight[k] = lanczos ? LanczosWindow(offset) : CatmullRom(offset);
    }
    return taps;
}

} // namespace

int GraphFilter_ResampleOnCpu(GRAPH_FILTER_INFO* info, int width, int height, int lanczos)
{
    int sourceW = 0, sourceH = 0, destW = 0, destH = 0;
    if (QueryGraphSize(info->Source, &sourceW, &sourceH) < 0) return -1;
    // A target of -2 is the main screen, whose size comes from its own call.
    if (info->Target == -2) {
        GetMainScreenSize(&destW, &destH);
    } else if (QueryGraphSize(info->Target, &destW, &destH) < 0) {
        return -1;
    }
    // Only what lands inside the destination is computed.
    const int w = width < destW ? width : destW, h = height < destH ? height : destH;
    const RECT whole = {0, 0, sourceW, sourceH};
    info->DestX = info->DestY = 0;
    if (GraphFilter_ReadImages(info, 1, w, h, &whole) < 0) return -1;
    const int count = lanczos ? 6 : 4;
    for (int y = 0; y < h; y++) {
        // Positions use the full requested height, not the cropped h, so cutting off at the
        // destination does not change the scale. The columns do the same with width.
        const RESAMPLE_TAPS rows = AxisTaps(y, height, sourceH, lanczos);
        uint8_t* d = GraphFilter_Row(info->ResultImage, y);
        for (int x = 0; x < w; x++, d += 4) {
            const RESAMPLE_TAPS columns = AxisTaps(x, width, sourceW, lanczos);
            double sum[4] = {0, 0, 0, 0}, total = 0;
            for (int j = 0; j < count; j++) {
                const uint8_t* row = GraphFilter_Row(info->SourceImage, rows.Index[j]);
                for (int i = 0; i < count; i++) {
                    double weight = rows.Weight[j] * columns.Weight[i];
                    const uint8_t* s = row + columns.Index[i] * 4;
                    for (int c = 0; c < 4; c++) sum[c] += s[c] * weight;
                    total += weight;
                }
            }
            // Dividing by the total evens out weights that do not add up to exactly 1, as with
            // Lanczos. Negative weights can push a channel below 0 or above 255 beside sharp
            // edges, hence the clamp after rounding.
            for (int c = 0; c < 4; c++) d[c] = uint8_t(ClampByte(int(std::lround(sum[c] / total))));
        }
    }
    return GraphFilter_WriteResult(info);
}

} // namespace Harvo
