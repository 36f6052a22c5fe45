// Graph filters and blends on every Direct3D back-end: the CPU bodies against
// per-pixel references computed here from the formulas (the kinds with vector
// rows, the Gaussian blur among them, at every vector level and row tail), the
// level filter and the blends on values worked out by hand, every hardware pass
// read back against its CPU body on the same fixture, the resizing kinds
// against float references, clipping, the dispatcher's divisor, ratio and
// chroma-size rules, the lightness and hue filters on greys and pure colours
// against hand-worked values, work-texture reuse and refused input;
// on Direct3D 9 also the kinds it leaves undone.
#include "HvGraphFilterTestSupport.h"

#include "HvBaseImage.h"
#include "HvGraphFilter.h"
#include "HvGraphicsGraph.h"
#include "HvMemImgSimd.h"
#include "HvTestGraphs.h"
#include "Windows/HvGraphFilterD3D11.h"
#include "Windows/HvGraphFilterD3D9.h"
#include "Windows/HvGraphFilterShaders.h"
#include "Windows/HvGraphicsD3D11Shader.h"
#include "Windows/HvGraphicsD3D9Shader.h"

#include "../../Source/Library/Public/HarvoFilter.h"
#include "../../Source/Library/Public/HarvoGraph.h"
#include "../../Source/Library/Public/HarvoGraphMemory.h"
#include "../../Source/Library/Public/HarvoGraphics.h"
#include "../../Source/Library/Public/HarvoImage.h"
#include "../../Source/Library/Public/HarvoPrimitive.h"
#include "../../Source/Library/Public/HarvoShader.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace Harvo;
using namespace FilterTest;

namespace {

using Reference = std::function<PX(const PX& s, const PX& b)>;

struct CpuCase {
    std::string Name;
    std::function<int(int source, int blend, int dest)> Run;
    Reference Expect;
};

// ---- references of the formulas.

PX Premultiplied(PX p)
{
    return PX{MUL(p.b, p.a), MUL(p.g, p.a), MUL(p.r, p.a), p.a};
}

PX Straight(const PX& p)
{
    return PX{DIV(p.b, p.a), DIV(p.g, p.a), DIV(p.r, p.a), p.a};
}

int LevelRef(int c, int lo, int hi, float gamma, int outLo, int outHi)
{
    int range = hi - lo;
    auto curve = [&](int i) {
        float v = std::pow(i / 255.0f, 1.0f / gamma) * 255.0f;
        return v > 255.0f ? 255 : static_cast<int>(v);
    };
    int t;
    if (range == 0) {
        t = curve(c >= lo ? 255 : 0);
    } else {
        int k = ((c - lo) * 256) / range;
        t = curve(k < 0 ? 0 : k > 255 ? 255 : k);
    }
    return ((outHi - outLo) * t + outLo * 256) >> 8;
}

// HSL rebuild as the lightness filters define it.
int Rebuild(int p, int sat, int l)
{
    int q = p + (((128 - p) * (256 - sat)) >> 8);
    return (l <= 128 ? (q * l * 2) >> 8 : q + (((255 - q) * (l * 2 - 256)) >> 8)) & 255;
}

PX HsbRef(PX px, int type, int hueDegrees, int satParam, int brightParam)
{
    float h = hueDegrees / 360.0f;
    h = type == 0 ? std::max(-0.5f, std::min(0.5f, h)) : std::max(0.0f, std::min(1.0f, h));
    float s = std::max(-1.0f, std::min(1.0f, (satParam * 100.0f / 255.0f) / 100.0f));
    float v = (brightParam * 100.0f / 255.0f) / 100.0f;
    int H = static_cast<int>(h * 6.0f * 256.0f), S = static_cast<int>((s > 0 ? s * 5.0f : s) * 256.0f);
    int B = static_cast<int>(v * 256.0f);
    if (type == 1 && H >= 1536) H -= 1536;
    int c[3] = {px.b, px.g, px.r};
    for (int& x : c) x = B <= 0 ? (x * (B + 256)) >> 8 : x + (((255 - x) * B) >> 8);
    int mx = std::max(c[0], std::max(c[1], c[2])), mn = std::min(c[0], std::min(c[1], c[2]));
    int l = (mx + mn) >> 1;
    const int divisor = l <= 128 ? mx + mn : 512 - mx - mn;
    int sat = mx == mn ? 0 : divisor == 0 ? 256 : (mx - mn) * 256 / divisor;
    int hue = H;
    if (type != 1) {
        int own = 0;
        if (mx != mn) {
            int d = mx - mn, dB = (mx - c[0]) * 256 / d, dG = (mx - c[1]) * 256 / d, dR = (mx - c[2]) * 256 / d;
            own = c[2] == mx ? dB - dG : c[1] == mx ? 512 + dR - dB : 1024 + dG - dR;
            if (own < 0) own += 1536;
        }
        hue = own + H;
        if (hue < 0) hue += 1536;
        else if (hue >= 1536) hue -= 1536;
    }
    sat = std::min((sat * (S + 256)) >> 8, 256);
    int f = hue & 255, r = 0, g = 0, b = 0;
    switch (hue >> 8) {
    case 0: r = 255; g = f; break;
    case 1: g = 255; r = 255 - f; break;
    case 2: g = 255; b = f; break;
    case 3: b = 255; g = 255 - f; break;
    case 4: b = 255; r = f; break;
    default: r = 255; b = 255 - f; break;
    }
    return PX{Rebuild(b, sat, l), Rebuild(g, sat, l), Rebuild(r, sat, l), px.a};
}

// f(s, b) of the colour blend kinds.
int BlendF(int kind, int s, int b)
{
    switch (kind) {
    case 0: return b;
    case 2: return (s * b) >> 8;
    case 3: return std::max(s - b, 0);
    case 4: return std::min(s + b, 255);
    case 5: return 255 - (((255 - s) * (255 - b)) >> 8);
    case 6: return std::min(s >= 128 ? ((512 * s + 512 * b - 2 * s * b) >> 8) - 255 : s * b / 128, 255);
    case 7: return b == 255 ? 255 : std::min(256 * s / (255 - b), 255);
    case 8: return std::max(255 - 256 * (255 - s) / (b + 1), 0);
    case 9: return s < b ? s : b;
    case 10: return b < s ? s : b;
    case 11: {
        float k = b < 128 ? (1.0f - b / 255.0f) * 2.0f : 0.5f / (b / 255.0f);
        int v = static_cast<int>(255.0f * static_cast<float>(std::pow(static_cast<double>(s / 255.0f), (double)k)));
        return std::max(0, std::min(255, v));
    }
    case 12: return std::min(b >= 128 ? ((512 * s + 512 * b - 2 * s * b) >> 8) - 255 : s * b / 128, 255);
    default: return std::min((256 * (s + b) - 2 * s * b) >> 8, 255);
    }
}

PX BlendRef(int kind, int pm, int ratio, const PX& s, const PX& b)
{
    const int R = ratio == 255 ? 256 : ratio;
    if (kind == 14 || kind == 15) {
        unsigned h = (b.a * R) >> 8;
        unsigned a = kind == 14 ? (256 - h) * s.a + 256 * h : ((256 - h) * s.a + 256 * h) >> 8;
        if (a == 0) return PX{0, 0, 0, 0};
        int outA = kind == 14 ? a >> 8 : a;
        int sc[3] = {s.b, s.g, s.r}, bc[3] = {b.b, b.g, b.r}, d[3];
        for (int i = 0; i < 3; i++) {
            unsigned sv = pm ? DIV(sc[i], s.a) : sc[i], bv = pm ? DIV(bc[i], b.a) : bc[i];
            unsigned c = kind == 14 ? ((256 - h) * s.a * sv + 256 * h * bv) / a
                                    : std::min(255u, (s.a * sv + h * bv) / a);
            d[i] = pm ? MUL(c, outA) : c;
        }
        return PX{d[0], d[1], d[2], outA};
    }
    if (kind == 16) {
        int m = (s.a * b.a) >> 8, a = s.a + (((m - s.a) * (R * 255)) >> 16);
        if (!pm) return PX{s.b, s.g, s.r, a};
        return PX{MUL(DIV(s.b, s.a), a), MUL(DIV(s.g, s.a), a), MUL(DIV(s.r, s.a), a), a};
    }
    int sc[3] = {s.b, s.g, s.r}, bc[3] = {b.b, b.g, b.r}, d[3];
    for (int i = 0; i < 3; i++) {
        int sv = pm ? DIV(sc[i], s.a) : sc[i], bv = pm ? DIV(bc[i], b.a) : bc[i];
        int t = sv + (((BlendF(kind, sv, bv) - sv) * (R * b.a)) >> 16);
        d[i] = pm ? MUL(t, s.a) : t;
    }
    return PX{d[0], d[1], d[2], s.a};
}

int Pick(const PX& s, const PX& b, int selector)
{
    const PX& p = selector >= 4 ? b : s;
    const int k = selector & 3;
    return k == 0 ? p.r : k == 1 ? p.g : k == 2 ? p.b : p.a;
}

std::vector<CpuCase> CpuCases()
{
    std::vector<CpuCase> cases;
    auto filter = [](std::function<int(int, int)> run) {
        return [run](int s, int, int d) { return run(s, d); };
    };
    cases.push_back({"mono 0 0", filter([](int s, int d) { return ApplyGraphFilterTo(s, d, IMAGE_FILTER_MONO, 0, 0); }),
                     [](const PX& s, const PX&) {
                         int l = Lum(s.b, s.g, s.r) >> 12;
                         return PX{l, l, l, s.a};
                     }});
    for (int compare : {2, 5}) {
        cases.push_back({compare == 2 ? "bright clip less 100 fill" : "bright clip greater 100 fill",
                         filter([compare](int s, int d) {
                             return ApplyGraphFilterTo(s, d, IMAGE_FILTER_BRIGHT_CLIP, compare, 100, 1,
                                                       static_cast<int>(0x102030), 200);
                         }),
                         [compare](const PX& s, const PX&) {
                             int l = Lum(s.b, s.g, s.r), t = 100 * 4096;
                             bool clipped = compare == 5 ? l > t : l < t;
                             return clipped ? PX{0x30, 0x20, 0x10, 200} : s;
                         }});
    }
    cases.push_back({"two colour 128", filter([](int s, int d) {
                         return ApplyGraphFilterTo(s, d, IMAGE_FILTER_TWO_COLOR, 128, 0x000010, 20, 0xFFEE00, 250);
                     }),
                     [](const PX& s, const PX&) {
                         return Lum(s.b, s.g, s.r) < 128 * 4096 ? PX{0x10, 0, 0, 20} : PX{0, 0xEE, 0xFF, 250};
                     }});
    for (int pm : {0, 1}) {
        cases.push_back({pm ? "invert pma" : "invert", filter([pm](int s, int d) {
                             return ApplyGraphFilterTo(s, d, pm ? IMAGE_FILTER_INVERT_PMA : IMAGE_FILTER_INVERT);
                         }),
                         [pm](const PX& s, const PX&) {
                             if (!pm) return PX{255 - s.b, 255 - s.g, 255 - s.r, s.a};
                             return PX{MUL(255 - DIV(s.b, s.a), s.a), MUL(255 - DIV(s.g, s.a), s.a),
                                       MUL(255 - DIV(s.r, s.a), s.a), s.a};
                         }});
        cases.push_back({pm ? "level 200..100 pma" : "level 200..100", filter([pm](int s, int d) {
                             return ApplyGraphFilterTo(s, d, pm ? IMAGE_FILTER_LEVEL_PMA : IMAGE_FILTER_LEVEL, 200,
                                                       100, 150, 10, 240);
                         }),
                         [pm](const PX& s, const PX&) {
                             auto ch = [&](int c) {
                                 int v = LevelRef(pm ? DIV(c, s.a) : c, 100, 100, 1.5f, 10, 240);
                                 return pm ? MUL(v, s.a) : v;
                             };
                             return PX{ch(s.b), ch(s.g), ch(s.r), s.a};
                         }});
        for (int type : {0, 1}) {
            static const char* const NAMES[2][2] = {{"hsb shift", "hsb set"}, {"hsb shift pma", "hsb set pma"}};
            cases.push_back({NAMES[pm][type], filter([pm, type](int s, int d) {
                                 return ApplyGraphFilterTo(s, d, pm ? IMAGE_FILTER_HSB_PMA : IMAGE_FILTER_HSB, type,
                                                           type ? 200 : 120, 60, -40);
                             }),
                             [pm, type](const PX& s, const PX&) {
                                 PX in = pm ? PX{DIV(s.b, s.a), DIV(s.g, s.a), DIV(s.r, s.a), s.a} : s;
                                 PX out = HsbRef(in, type, type ? 200 : 120, 60, -40);
                                 return pm ? Premultiplied(out) : out;
                             }});
        }
        // Brightness 258 lifts pure red to (257, 257, 255), whose lightness 256 leaves the saturation no divisor.
        cases.push_back({pm ? "hsb brightness 258 pma" : "hsb brightness 258", filter([pm](int s, int d) {
                             return ApplyGraphFilterTo(s, d, pm ? IMAGE_FILTER_HSB_PMA : IMAGE_FILTER_HSB, 0, 0, 0, 258);
                         }),
                         [pm](const PX& s, const PX&) {
                             PX out = HsbRef(pm ? Straight(s) : s, 0, 0, 0, 258);
                             return pm ? Premultiplied(out) : out;
                         }});
        cases.push_back({pm ? "rgba mix 2 1 0 3 pma" : "rgba mix 2 1 0 3",
                         [pm](int s, int b, int d) {
                             return ApplyGraphBlendTo(s, b, d, 255, pm ? IMAGE_BLEND_RGBA_MIX_PMA : IMAGE_BLEND_RGBA_MIX,
                                                      2, 1, 0, 3);
                         },
                         [](const PX& s, const PX&) { return PX{s.r, s.g, s.b, s.a}; }});
    }
    cases.push_back({"rgba mix 7 7 7 3", [](int s, int b, int d) {
                         return ApplyGraphBlendTo(s, b, d, 100, IMAGE_BLEND_RGBA_MIX, 7, 7, 7, 3);
                     },
                     [](const PX& s, const PX& b) { return PX{Pick(s, b, 7), Pick(s, b, 7), Pick(s, b, 7), s.a}; }});
    cases.push_back({"premultiply", filter([](int s, int d) {
                         return ApplyGraphFilterTo(s, d, IMAGE_FILTER_PREMULTIPLIED_ALPHA);
                     }),
                     [](const PX& s, const PX&) {
                         return PX{(s.b * s.a) >> 8, (s.g * s.a) >> 8, (s.r * s.a) >> 8, s.a};
                     }});
    cases.push_back({"un-premultiply", filter([](int s, int d) {
                         return ApplyGraphFilterTo(s, d, IMAGE_FILTER_INTERPOLATED_ALPHA);
                     }),
                     [](const PX& s, const PX&) { return PX{DIV(s.b, s.a), DIV(s.g, s.a), DIV(s.r, s.a), s.a}; }});
    for (int kind = 0; kind < IMAGE_BLEND_NUM; kind++) {
        if (kind == IMAGE_BLEND_RGBA_MIX || kind == IMAGE_BLEND_RGBA_MIX_PMA) continue;
        const int base = kind >= 17 ? kind - 17 : kind, pm = kind >= 17;
        for (int ratio : {255, 140}) {
            cases.push_back({"blend " + std::to_string(kind) + " ratio " + std::to_string(ratio),
                             [kind, ratio](int s, int b, int d) { return ApplyGraphBlendTo(s, b, d, ratio, kind); },
                             [base, pm, ratio](const PX& s, const PX& b) { return BlendRef(base, pm, ratio, s, b); }});
        }
    }
    return cases;
}

} // namespace

TEST_F(GraphFilter, CpuBodiesFollowTheFormulas)
{
    const Image s = Fixture(7), b = Fixture(99);
    for (const CpuCase& c : CpuCases()) {
        SCOPED_TRACE(c.Name);
        int dest = MakeTarget(W, H);
        ASSERT_GE(dest, 0);
        {
            Shaders cpu(0);
            ASSERT_EQ(c.Run(source, blend, dest), 0);
        }
        Image out = ReadGraph(dest);
        ASSERT_EQ(out.size(), s.size());
        for (size_t i = 0; i < out.size(); i++) {
            PX want = c.Expect(s[i], b[i]);
            ASSERT_TRUE(Near(out[i], want, 0)) << "pixel " << i << " got " << Show(out[i]) << " want " << Show(want);
        }
        DisposeGraph(dest);
    }
}

namespace {

// Pixels of any size with every byte varied, opaque and transparent ones among
// them, and every sixth the colour REPEATED.
const PX REPEATED = {1, 2, 3, 4};

Image RandomPixels(int w, int h, uint32_t seed)
{
    Image image(static_cast<size_t>(w) * h);
    uint32_t x = seed;
    for (size_t i = 0; i < image.size(); i++) {
        x = x * 1103515245u + 12345u;
        const int a = i % 5 == 0 ? 255 : i % 7 == 0 ? 0 : static_cast<int>((x >> 4) & 255);
        image[i] = PX{static_cast<int>(x >> 24), static_cast<int>((x >> 16) & 255), static_cast<int>((x >> 8) & 255), a};
        if (i % 6 == 3) image[i] = REPEATED;
    }
    return image;
}

// The luminance offsets of the mono kind for its two arguments, as the filter derives them.
PX MonoRef(const PX& s, int cbArg, int crArg)
{
    const float cb = std::max(-0.5f, std::min(0.5f, cbArg * 100.0f / 255.0f / 200.0f));
    const float cr = std::max(-0.5f, std::min(0.5f, crArg * 100.0f / 255.0f / 200.0f));
    const int offR = static_cast<int>(1.402f * cr * 255.0f * 4096.0f);
    const int offG = static_cast<int>((-0.34414f * cb - 0.71414f * cr) * 255.0f * 4096.0f);
    const int offB = static_cast<int>(1.772f * cb * 255.0f * 4096.0f);
    const int l = Lum(s.b, s.g, s.r);
    auto channel = [&](int offset) { return std::max(0, std::min(255, (l + offset) >> 12)); };
    return PX{channel(offB), channel(offG), channel(offR), s.a};
}

std::vector<int> BlendKindsOfWholePixels()
{
    std::vector<int> kinds = {IMAGE_BLEND_DODGE, IMAGE_BLEND_BURN, IMAGE_BLEND_SOFT_LIGHT, IMAGE_BLEND_NORMAL_ALPHA_CH,
                              IMAGE_BLEND_ADD_ALPHA_CH, IMAGE_BLEND_MULTIPLE_A_ONLY};
    for (int kind = IMAGE_BLEND_NORMAL_PMA; kind < IMAGE_BLEND_NUM; kind++) {
        if (kind != IMAGE_BLEND_RGBA_MIX_PMA) kinds.push_back(kind);
    }
    return kinds;
}

// Brightness scale of a straight pixel: the pure colour of its hue, its saturation, its lightness stretched.
PX BrightnessScaleRef(const PX& px, int lo, int hi)
{
    const int c[3] = {px.b, px.g, px.r};
    const int mx = std::max(c[0], std::max(c[1], c[2])), mn = std::min(c[0], std::min(c[1], c[2]));
    const int l = (mx + mn) >> 1;
    const int sat = mx == mn ? 0 : (mx - mn) * 256 / (l <= 128 ? mx + mn : 512 - mx - mn);
    int pure[3] = {0, 0, 255};
    if (mx != mn) {
        int dist[3];
        for (int i = 0; i < 3; i++) dist[i] = (mx - c[i]) * 256 / (mx - mn);
        // The maximum channel (red first, then green) is full; of the other two the nearer one takes the difference.
        const int top = c[2] == mx ? 2 : c[1] == mx ? 1 : 0, a = (top + 1) % 3, b = (top + 2) % 3;
        pure[top] = 255;
        pure[a] = std::max(dist[b] - dist[a], 0);
        pure[b] = std::max(dist[a] - dist[b], 0);
    }
    const int lightness = std::max(0, std::min(255, ((l - lo) * (0xFF000 / (hi - lo))) >> 12));
    return PX{Rebuild(pure[0], sat, lightness), Rebuild(pure[1], sat, lightness), Rebuild(pure[2], sat, lightness),
              px.a};
}

// One channel of the YUV conversion from its sum in 32768ths.
int YuvRef(int sum)
{
    return sum < 0 ? 0 : sum > 255 * 32768 ? 255 : sum >> 15;
}

// The gradient graph's top row in the tone rows' cases: 256 pixels all different.
PX GradientPixel(int x)
{
    return PX{x, 255 - x, (x * 7) & 255, (x * 3 + 1) & 255};
}

struct RowCase {
    std::string Name;
    std::function<int(int source, int blend, int dest)> Run;
    // The result pixel from the source, the blend and the destination's pixel before the call.
    std::function<PX(const PX& s, const PX& b, const PX& before)> Expect;
};

// Brightness scale, HSB and the gradient map, straight and premultiplied.
void AddLightnessCases(std::vector<RowCase>& cases)
{
    for (int pm : {0, 1}) {
        const std::string twin = pm ? " pma" : "";
        auto straight = [pm](const PX& s) { return pm ? Straight(s) : s; };
        auto finish = [pm](const PX& p) { return pm ? Premultiplied(p) : p; };
        for (const auto& range : {std::pair<int, int>{30, 200}, {100, 100}, {220, 15}}) {
            const int lo = range.first, hi = range.second;
            cases.push_back({"brightness scale " + std::to_string(lo) + " " + std::to_string(hi) + twin,
                             [pm, lo, hi](int s, int, int d) {
                                 return ApplyGraphFilterTo(s, d, pm ? IMAGE_FILTER_BRIGHTNESS_SCALE_PMA
                                                                    : IMAGE_FILTER_BRIGHTNESS_SCALE, lo, hi);
                             },
                             [=](const PX& s, const PX&, const PX&) {
                                 // The filter's own bounds: 0-254 and 1-255, the maximum above an equal minimum.
                                 const int a = std::min(lo, 254), b = std::max(hi, 1) == a ? a + 1 : std::max(hi, 1);
                                 return finish(BrightnessScaleRef(straight(s), a, b));
                             }});
        }
        const int hsb[][4] = {{0, 120, 60, -40}, {1, 200, -100, 90}, {0, -170, 255, 255}, {1, 400, 20, -255}, {3, 45, -255, 0}};
        for (const auto& p : hsb) {
            const int type = p[0], hue = p[1], sat = p[2], bright = p[3];
            cases.push_back({"hsb " + std::to_string(type) + " " + std::to_string(hue) + " " + std::to_string(sat) + " " +
                                 std::to_string(bright) + twin,
                             [=](int s, int, int d) {
                                 return ApplyGraphFilterTo(s, d, pm ? IMAGE_FILTER_HSB_PMA : IMAGE_FILTER_HSB, type, hue,
                                                           sat, bright);
                             },
                             [=](const PX& s, const PX&, const PX&) {
                                 return finish(HsbRef(straight(s), type, hue, sat, bright));
                             }});
        }
        for (int reverse : {0, 1}) {
            cases.push_back({"gradient map reverse " + std::to_string(reverse) + twin,
                             [pm, reverse](int s, int, int d) {
                                 Image top(256);
                                 for (int x = 0; x < 256; x++) top[x] = GradientPixel(x);
                                 const int gradient = MakeGraph(top, 256, 1);
                                 const int result = ApplyGraphFilterTo(
                                     s, d, pm ? IMAGE_FILTER_GRADIENT_MAP_PMA : IMAGE_FILTER_GRADIENT_MAP, gradient, reverse);
                                 DisposeGraph(gradient);
                                 return result;
                             },
                             [=](const PX& s, const PX&, const PX&) {
                                 const PX in = straight(s);
                                 const int entry = Lum(in.b, in.g, in.r) >> 12;
                                 return finish(GradientPixel(reverse ? 255 - entry : entry));
                             }});
        }
    }
}

std::vector<RowCase> RowCases()
{
    std::vector<RowCase> cases;
    for (int cb : {0, 60, -255}) {
        const int cr = cb == 0 ? 0 : 255 - cb;
        cases.push_back({"mono " + std::to_string(cb) + " " + std::to_string(cr),
                         [cb, cr](int s, int, int d) { return ApplyGraphFilterTo(s, d, IMAGE_FILTER_MONO, cb, cr); },
                         [cb, cr](const PX& s, const PX&, const PX&) { return MonoRef(s, cb, cr); }});
    }
    for (int compare : {2, 5}) {
        for (int fill : {0, 1}) {
            cases.push_back({"bright clip compare " + std::to_string(compare) + " fill " + std::to_string(fill),
                             [compare, fill](int s, int, int d) {
                                 return ApplyGraphFilterTo(s, d, IMAGE_FILTER_BRIGHT_CLIP, compare, 120, fill,
                                                           static_cast<int>(0x405060), 70);
                             },
                             [compare, fill](const PX& s, const PX&, const PX& before) {
                                 const int l = Lum(s.b, s.g, s.r), t = 120 * 4096;
                                 const bool clipped = compare == 5 ? l > t : l < t;
                                 return !clipped ? s : fill ? PX{0x60, 0x50, 0x40, 70} : before;
                             }});
        }
    }
    cases.push_back({"two colour 90", [](int s, int, int d) {
                         return ApplyGraphFilterTo(s, d, IMAGE_FILTER_TWO_COLOR, 90, 0x102030, 40, 0xA0B0C0, 250);
                     },
                     [](const PX& s, const PX&, const PX&) {
                         return Lum(s.b, s.g, s.r) < 90 * 4096 ? PX{0x30, 0x20, 0x10, 40} : PX{0xC0, 0xB0, 0xA0, 250};
                     }});
    cases.push_back({"replacement", [](int s, int, int d) {
                         return ApplyGraphFilterTo(s, d, IMAGE_FILTER_REPLACEMENT, REPEATED.r, REPEATED.g, REPEATED.b,
                                                   REPEATED.a, 9, 8, 7, 6);
                     },
                     [](const PX& s, const PX&, const PX&) { return Near(s, REPEATED, 0) ? PX{7, 8, 9, 6} : s; }});
    cases.push_back({"premultiply", [](int s, int, int d) { return ApplyGraphFilterTo(s, d, IMAGE_FILTER_PREMULTIPLIED_ALPHA); },
                     [](const PX& s, const PX&, const PX&) {
                         return PX{(s.b * s.a) >> 8, (s.g * s.a) >> 8, (s.r * s.a) >> 8, s.a};
                     }});
    cases.push_back({"invert", [](int s, int, int d) { return ApplyGraphFilterTo(s, d, IMAGE_FILTER_INVERT); },
                     [](const PX& s, const PX&, const PX&) { return PX{255 - s.b, 255 - s.g, 255 - s.r, s.a}; }});
    cases.push_back({"level 20..230 gamma 1.5",
                     [](int s, int, int d) { return ApplyGraphFilterTo(s, d, IMAGE_FILTER_LEVEL, 20, 230, 150, 0, 255); },
                     [](const PX& s, const PX&, const PX&) {
                         // The bounds pass through the filter's 0-1 scale, as the filter takes them.
                         const int lo = static_cast<int>(20 / 255.0f * 255.0f), hi = static_cast<int>(230 / 255.0f * 255.0f);
                         auto ch = [&](int c) { return LevelRef(c, lo, hi, 1.5f, 0, 255); };
                         return PX{ch(s.b), ch(s.g), ch(s.r), s.a};
                     }});
    for (int kind : {IMAGE_BLEND_NORMAL, IMAGE_BLEND_MULTIPLE, IMAGE_BLEND_DIFFERENCE, IMAGE_BLEND_ADD,
                     IMAGE_BLEND_SCREEN, IMAGE_BLEND_DARKEN, IMAGE_BLEND_LIGHTEN, IMAGE_BLEND_OVERLAY,
                     IMAGE_BLEND_HARD_LIGHT, IMAGE_BLEND_EXCLUSION}) {
        for (int ratio : {255, 140, 0}) {
            cases.push_back({"blend " + std::to_string(kind) + " ratio " + std::to_string(ratio),
                             [kind, ratio](int s, int b, int d) { return ApplyGraphBlendTo(s, b, d, ratio, kind); },
                             [kind, ratio](const PX& s, const PX& b, const PX&) { return BlendRef(kind, 0, ratio, s, b); }});
        }
    }
    // The blends worked one pixel to a lane: the straight kinds that divide or look up, the
    // alpha kinds and every premultiplied twin.
    for (int kind : BlendKindsOfWholePixels()) {
        for (int ratio : {255, 140, 0}) {
            cases.push_back({"blend " + std::to_string(kind) + " ratio " + std::to_string(ratio),
                             [kind, ratio](int s, int b, int d) { return ApplyGraphBlendTo(s, b, d, ratio, kind); },
                             [kind, ratio](const PX& s, const PX& b, const PX&) {
                                 return BlendRef(kind % 17, kind >= 17, ratio, s, b);
                             }});
        }
    }
    // Tone rows: lightness and hue, the premultiplied twins, the gradient map, YUV 4:4:4 and the channel mix.
    AddLightnessCases(cases);
    for (int compare : {2, 5}) {
        for (int fill : {0, 1}) {
            cases.push_back({"bright clip pma compare " + std::to_string(compare) + " fill " + std::to_string(fill),
                             [compare, fill](int s, int, int d) {
                                 return ApplyGraphFilterTo(s, d, IMAGE_FILTER_BRIGHT_CLIP_PMA, compare, 120, fill,
                                                           static_cast<int>(0x405060), 70);
                             },
                             [compare, fill](const PX& s, const PX&, const PX& before) {
                                 const PX in = Straight(s);
                                 const int l = Lum(in.b, in.g, in.r), t = 120 * 4096;
                                 const bool clipped = compare == 5 ? l > t : l < t;
                                 return !clipped ? s : fill ? Premultiplied(PX{0x60, 0x50, 0x40, 70}) : before;
                             }});
        }
    }
    cases.push_back({"two colour 90 pma", [](int s, int, int d) {
                         return ApplyGraphFilterTo(s, d, IMAGE_FILTER_TWO_COLOR_PMA, 90, 0x102030, 40, 0xA0B0C0, 250);
                     },
                     [](const PX& s, const PX&, const PX&) {
                         const PX in = Straight(s);
                         return Premultiplied(Lum(in.b, in.g, in.r) < 90 * 4096 ? PX{0x30, 0x20, 0x10, 40}
                                                                                : PX{0xC0, 0xB0, 0xA0, 250});
                     }});
    // The repeated pixel's straight colour.
    const PX repeatedStraight = Straight(REPEATED);
    cases.push_back({"replacement pma", [repeatedStraight](int s, int, int d) {
                         const PX& f = repeatedStraight;
                         return ApplyGraphFilterTo(s, d, IMAGE_FILTER_REPLACEMENT_PMA, f.r, f.g, f.b, f.a, 90, 80, 70, 160);
                     },
                     [repeatedStraight](const PX& s, const PX&, const PX&) {
                         return Near(Straight(s), repeatedStraight, 0) ? Premultiplied(PX{70, 80, 90, 160}) : s;
                     }});
    cases.push_back({"invert pma", [](int s, int, int d) { return ApplyGraphFilterTo(s, d, IMAGE_FILTER_INVERT_PMA); },
                     [](const PX& s, const PX&, const PX&) {
                         const PX in = Straight(s);
                         return Premultiplied(PX{255 - in.b, 255 - in.g, 255 - in.r, s.a});
                     }});
    cases.push_back({"un-premultiply", [](int s, int, int d) { return ApplyGraphFilterTo(s, d, IMAGE_FILTER_INTERPOLATED_ALPHA); },
                     [](const PX& s, const PX&, const PX&) { return Straight(s); }});
    cases.push_back({"level 20..230 gamma 0.6 out 30..200 pma",
                     [](int s, int, int d) {
                         return ApplyGraphFilterTo(s, d, IMAGE_FILTER_LEVEL_PMA, 20, 230, 60, 30, 200);
                     },
                     [](const PX& s, const PX&, const PX&) {
                         const int lo = static_cast<int>(20 / 255.0f * 255.0f), hi = static_cast<int>(230 / 255.0f * 255.0f);
                         const int outLo = static_cast<int>(30 / 255.0f * 255.0f), outHi = static_cast<int>(200 / 255.0f * 255.0f);
                         auto ch = [&](int c) { return MUL(LevelRef(DIV(c, s.a), lo, hi, 0.6f, outLo, outHi), s.a); };
                         return PX{ch(s.b), ch(s.g), ch(s.r), s.a};
                     }});
    cases.push_back({"yuv 4:4:4", [](int s, int b, int d) { return ApplyGraphFilterTo(s, d, IMAGE_FILTER_Y2UV1_TO_RGB, b); },
                     [](const PX& s, const PX& b, const PX&) {
                         const int y = s.b * 32768, u = b.b - 128, v = b.g - 128;
                         return PX{YuvRef(y + 58064 * u), YuvRef(y - 11272 * u - 23396 * v), YuvRef(y + 45940 * v), 255};
                     }});
    const int mixes[][4] = {{2, 1, 0, 3}, {7, 7, 7, 3}, {4, 1, 6, 7}, {3, 5, 0, 4}};
    for (const auto& m : mixes) {
        cases.push_back({"rgba mix " + std::to_string(m[0]) + std::to_string(m[1]) + std::to_string(m[2]) +
                             std::to_string(m[3]),
                         [m](int s, int b, int d) {
                             return ApplyGraphBlendTo(s, b, d, 128, IMAGE_BLEND_RGBA_MIX, m[0], m[1], m[2], m[3]);
                         },
                         [m](const PX& s, const PX& b, const PX&) {
                             return PX{Pick(s, b, m[2]), Pick(s, b, m[1]), Pick(s, b, m[0]), Pick(s, b, m[3])};
                         }});
    }
    return cases;
}

} // namespace

// The kinds with vector rows, at every vector level the processor has, on widths
// that leave every tail length of the rows (SSE2 four pixels, AVX2 eight: 0 to 7).
TEST_F(GraphFilter, VectorRowsFollowTheFormulasAtEveryLevel)
{
    const int processor = MemImg_SetSimdLevel(MEMIMG_SIMD_AVX2);
    const int sizes[][2] = {{1, 2}, {7, 3}, {13, 2}, {8, 1}, {45, 3}, {10, 2}, {19, 1}, {12, 2}, {22, 1}};
    for (const auto& size : sizes) {
        const int w = size[0], h = size[1];
        const Image s = RandomPixels(w, h, 3 + w), b = RandomPixels(w, h, 77 + w);
        const int sourceGraph = MakeGraph(s, w, h), blendGraph = MakeGraph(b, w, h);
        ASSERT_GE(sourceGraph, 0);
        ASSERT_GE(blendGraph, 0);
        // One destination per size, filled again before each case: the rows read it as they found it.
        const int dest = MakeTarget(w, h);
        ASSERT_GE(dest, 0);
        ASSERT_EQ(Graphics_FillGraph(dest, 9, 19, 29, 39, 0), 0);
        const Image before = ReadGraph(dest);
        ASSERT_EQ(before.size(), s.size());
        for (int level = MEMIMG_SIMD_NONE; level <= processor; level++) {
            MemImg_SetSimdLevel(level);
            for (const RowCase& c : RowCases()) {
                SCOPED_TRACE(c.Name + " level " + std::to_string(level) + " width " + std::to_string(w));
                ASSERT_EQ(Graphics_FillGraph(dest, 9, 19, 29, 39, 0), 0);
                {
                    Shaders cpu(0);
                    ASSERT_EQ(c.Run(sourceGraph, blendGraph, dest), 0);
                }
                const Image out = ReadGraph(dest);
                ASSERT_EQ(out.size(), s.size());
                for (size_t i = 0; i < out.size(); i++) {
                    const PX want = c.Expect(s[i], b[i], before[i]);
                    ASSERT_TRUE(Near(out[i], want, 0)) << "pixel " << i << " got " << Show(out[i]) << " want " << Show(want);
                }
            }
        }
        DisposeGraph(dest);
        DisposeGraph(sourceGraph);
        DisposeGraph(blendGraph);
    }
    MemImg_SetSimdLevel(processor);
}

namespace {

int Channel(const PX& p, int c)
{
    return c == 0 ? p.b : c == 1 ? p.g : c == 2 ? p.r : p.a;
}

// The blur from its definition: 16.16 weights trunc(65536 e^(-i i / 2x) / sum), the sum counting every weight
// but the first twice; per line and byte out = (C W0 + ((G1 W1 + ... ) >> 1)) >> 16, Gk the sum of the four
// pixels 2k - 1 and 2k before and after, those past the line's ends taken from its first or last pixel;
// rows first, then columns. Below strength 1e-7 the pixels stay as they are.
Image GaussRef(const Image& s, int w, int h, int pixelWidth, int strengthParam)
{
    const float x = strengthParam / 100.0f;
    if (x < 1e-7f) return s;
    const int half = (pixelWidth <= 8 ? 8 : pixelWidth <= 16 ? 16 : 32) / 2;
    float weight[16], sum = 0.0f;
    for (int i = 0; i < half; i++) {
        weight[i] = static_cast<float>(std::exp(static_cast<double>(static_cast<float>(i * i) * -0.5f / x)));
        sum += i == 0 ? weight[i] : 2.0f * weight[i];
    }
    int wt[16];
    for (int i = 0; i < half; i++) wt[i] = static_cast<int>(weight[i] / sum * 65536.0f);
    auto pass = [&](const Image& in, bool rows) {
        Image out(in.size());
        for (int y = 0; y < h; y++) {
            for (int xx = 0; xx < w; xx++) {
                const int n = rows ? w : h, p = rows ? xx : y;
                auto at = [&](int j, int c) {
                    const int q = std::max(0, std::min(n - 1, p + j));
                    return Channel(in[rows ? y * w + q : q * w + xx], c);
                };
                int v[4];
                for (int c = 0; c < 4; c++) {
                    int taps = 0;
                    for (int k = 1; k < half; k++) {
                        taps += (at(1 - 2 * k, c) + at(-2 * k, c) + at(2 * k - 1, c) + at(2 * k, c)) * wt[k];
                    }
                    v[c] = (at(0, c) * wt[0] + (taps >> 1)) >> 16;
                }
                out[y * w + xx] = PX{v[0], v[1], v[2], v[3]};
            }
        }
        return out;
    };
    return pass(pass(s, true), false);
}

} // namespace

// The CPU blur against its definition at every vector level: each width, strengths from none and the one that
// leaves W0 = 65536 to one that spreads the weights almost evenly, on one pixel, single rows and columns,
// widths that leave every tail of the vector rows in both passes, images and a region of a larger graph
// smaller than the kernel radius.
TEST_F(GraphFilter, GaussianBlurFollowsItsDefinitionAtEveryLevel)
{
    struct Setting {
        int PixelWidth, Strength;
    };
    const Setting settings[] = {{8, 100}, {16, 100}, {32, 100}, {8, 2}, {32, 2}, {16, 0},
                                {3, 300}, {17, 250}, {16, 700}, {32, 5000}};
    struct Size {
        int W, H;
        // The region filtered, onto the same place of the destination; all zero for the whole graph.
        int X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
    };
    const Size sizes[] = {{1, 1},  {1, 37}, {67, 1}, {5, 4},  {61, 2}, {62, 3},  {63, 2},
                          {64, 3}, {65, 2}, {66, 3}, {67, 2}, {68, 3}, {13, 70}, {40, 30, 17, 9, 21, 14}};
    const int processor = MemImg_SetSimdLevel(MEMIMG_SIMD_AVX2);
    for (const Size& size : sizes) {
        const Image s = RandomPixels(size.W, size.H, 5 + size.W * size.H);
        const int sourceGraph = MakeGraph(s, size.W, size.H);
        ASSERT_GE(sourceGraph, 0);
        const bool region = size.X2 > 0;
        const int x1 = region ? size.X1 : 0, y1 = region ? size.Y1 : 0;
        const int x2 = region ? size.X2 : size.W, y2 = region ? size.Y2 : size.H;
        Image cut;
        for (int y = y1; y < y2; y++) {
            for (int x = x1; x < x2; x++) cut.push_back(s[y * size.W + x]);
        }
        for (const Setting& setting : settings) {
            const Image blurred = GaussRef(cut, x2 - x1, y2 - y1, setting.PixelWidth, setting.Strength);
            for (int level = MEMIMG_SIMD_NONE; level <= processor; level++) {
                MemImg_SetSimdLevel(level);
                SCOPED_TRACE("width " + std::to_string(setting.PixelWidth) + " strength " +
                             std::to_string(setting.Strength) + " size " + std::to_string(size.W) + " x " +
                             std::to_string(size.H) + (region ? " region" : "") + " level " + std::to_string(level));
                const int dest = MakeTarget(size.W, size.H);
                ASSERT_GE(dest, 0);
                ASSERT_EQ(Graphics_FillGraph(dest, 9, 19, 29, 39, 0), 0);
                const Image before = ReadGraph(dest);
                {
                    Shaders cpu(0);
                    ASSERT_EQ(ApplyGraphFilterRect(sourceGraph, dest, x1, y1, x2, y2, x1, y1, IMAGE_FILTER_GAUSS,
                                                   setting.PixelWidth, setting.Strength),
                              0);
                }
                const Image out = ReadGraph(dest);
                ASSERT_EQ(out.size(), s.size());
                for (int y = 0; y < size.H; y++) {
                    for (int x = 0; x < size.W; x++) {
                        const bool inside = x >= x1 && x < x2 && y >= y1 && y < y2;
                        const PX want = inside ? blurred[(y - y1) * (x2 - x1) + x - x1] : before[y * size.W + x];
                        const PX got = out[y * size.W + x];
                        ASSERT_TRUE(Near(got, want, 0))
                            << "pixel " << x << ", " << y << " got " << Show(got) << " want " << Show(want);
                    }
                }
                DisposeGraph(dest);
            }
        }
        DisposeGraph(sourceGraph);
    }
    MemImg_SetSimdLevel(processor);
}

// Every blend kind at every vector level on a source that holds every pair of
// colour and alpha (blue x over alpha y) and a blend that holds them transposed,
// so that every un-premultiplying, every quotient of dodge, burn and the alpha kinds
// and every entry of soft light's table is met once.
// The weight table against figures worked out by hand (so that a slip shared by the blur and the reference
// above still shows), and its cache: a strength that moves by 0.0002 or less at the same width keeps the old
// table, one that moves further or a new width computes it again; the cached strength is the one asked for.
TEST(GaussWeights, WidthEightStrengthOneAndTheCacheThatKeepsThem)
{
    GRAPH_FILTER_STATE& st = GraphFilterState;
    GraphFilter_RefreshGaussWeights(16, 1.0f);
    GraphFilter_RefreshGaussWeights(8, 1.0f);
    const float weights[4] = {0.39905f, 0.24204f, 0.05401f, 0.00443f};
    const int fixed[4] = {26152, 15862, 3539, 290};
    for (int i = 0; i < 4; i++) {
        EXPECT_NEAR(st.GaussWeights[i], weights[i], 0.00001f) << i;
        EXPECT_EQ(static_cast<int>(st.GaussWeights[i] * 65536.0f), fixed[i]) << i;
    }
    struct Step {
        int Width;
        float Strength;
        bool Recomputes;
    };
    const Step steps[] = {
        {8, 1.0001f, false}, {8, 0.9999f, false}, {8, 1.0003f, true}, {8, 0.9997f, true}, {16, 0.9997f, true},
        {8, 0.9997f, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE("width " + std::to_string(step.Width) + " strength " + std::to_string(step.Strength));
        const float before = st.GaussStrength;
        const float first = st.GaussWeights[1];
        GraphFilter_RefreshGaussWeights(step.Width, step.Strength);
        EXPECT_EQ(st.GaussWidth, step.Width);
        EXPECT_EQ(st.GaussStrength, step.Recomputes ? step.Strength : before);
        const float x = step.Recomputes ? step.Strength : before;
        float sum = 1.0f;
        for (int i = 1; i < step.Width / 2; i++) sum += 2.0f * static_cast<float>(std::exp(-0.5 * i * i / x));
        EXPECT_NEAR(st.GaussWeights[1], static_cast<float>(std::exp(-0.5 / x)) / sum, 1e-6f);
        if (!step.Recomputes) EXPECT_EQ(st.GaussWeights[1], first);
    }
}

// A uniform 255 loses one step per pass at width 8, strength 1.0: the fixed-point weights sum to 65534.
TEST_F(GraphFilter, UniformWhiteLosesOneStepPerPass)
{
    const int w = 20, h = 12;
    const int white = MakeGraph(Image(w * h, PX{255, 255, 255, 255}), w, h);
    const int dest = MakeTarget(w, h);
    ASSERT_GE(white, 0);
    ASSERT_GE(dest, 0);
    {
        Shaders cpu(0);
        ASSERT_EQ(ApplyGraphFilterRect(white, dest, 0, 0, w, h, 0, 0, IMAGE_FILTER_GAUSS, 8, 100), 0);
    }
    const Image out = ReadGraph(dest);
    ASSERT_EQ(out.size(), size_t(w * h));
    for (size_t i = 0; i < out.size(); i++) ASSERT_TRUE(Near(out[i], PX{253, 253, 253, 253}, 0)) << i << " " << Show(out[i]);
    DisposeGraph(dest);
    DisposeGraph(white);
}

// Known values of the level filter, worked out by hand rather than by a copy of its formula: the curve entry
// is scaled by 255 and shifted by 8, so even the identity settings lose a step; a gamma of 0 or below acts
// as 0.001; an output minimum above the maximum acts as both at the maximum.
TEST_F(GraphFilter, LevelFilterGivesItsKnownValues)
{
    struct CASE {
        const char* Name;
        int InMin, InMax, Gamma, OutMin, OutMax;
        std::vector<int> In, Out;
    };
    const CASE cases[] = {
        {"identity settings", 0, 255, 100, 0, 255, {1, 100, 128, 200, 254, 255}, {0, 99, 127, 199, 253, 254}},
        {"gamma 0", 0, 255, 0, 0, 255, {0, 100, 253, 254, 255}, {0, 0, 0, 4, 254}},
        {"negative gamma", 0, 255, -50, 0, 255, {0, 100, 253, 254, 255}, {0, 0, 0, 4, 254}},
        {"output minimum above the maximum", 0, 255, 100, 200, 100, {0, 1, 128, 255}, {100, 100, 100, 100}},
    };
    for (int kind : {IMAGE_FILTER_LEVEL, IMAGE_FILTER_LEVEL_PMA}) {
        for (const CASE& c : cases) {
            SCOPED_TRACE(std::string(c.Name) + (kind == IMAGE_FILTER_LEVEL ? "" : " pma"));
            const int w = static_cast<int>(c.In.size());
            Image pixels;
            for (int v : c.In) pixels.push_back(PX{v, v, v, 255});
            const int graph = MakeGraph(pixels, w, 1), dest = MakeTarget(w, 1);
            ASSERT_GE(graph, 0);
            ASSERT_GE(dest, 0);
            {
                Shaders cpu(0);
                ASSERT_EQ(ApplyGraphFilterTo(graph, dest, kind, c.InMin, c.InMax, c.Gamma, c.OutMin, c.OutMax), 0);
            }
            const Image out = ReadGraph(dest);
            ASSERT_EQ(out.size(), pixels.size());
            for (int i = 0; i < w; i++) {
                const PX want = {c.Out[i], c.Out[i], c.Out[i], 255};
                EXPECT_TRUE(Near(out[i], want, 0)) << c.In[i] << " gave " << Show(out[i]);
            }
            DisposeGraph(dest);
            DisposeGraph(graph);
        }
    }
}

// Known values of the CPU blends, worked out by hand: the weight of a full ratio over an opaque blend is
// 65280/65536 and the mix rounds down, so most full-strength results stop one step short.
TEST_F(GraphFilter, BlendKindsGiveTheirKnownValues)
{
    struct CASE {
        const char* Name;
        int Kind, Ratio;
        PX Source, Blend, Want;
    };
    const PX white = {255, 255, 255, 255}, black = {0, 0, 0, 255};
    const CASE cases[] = {
        {"normal, white over black", IMAGE_BLEND_NORMAL, 255, black, white, {254, 254, 254, 255}},
        {"normal, black over white", IMAGE_BLEND_NORMAL, 255, white, black, {0, 0, 0, 255}},
        {"normal, ratio 0", IMAGE_BLEND_NORMAL, 0, {10, 20, 30, 200}, white, {10, 20, 30, 200}},
        {"add, transparent blend", IMAGE_BLEND_ADD, 255, {10, 20, 30, 200}, {90, 90, 90, 0}, {10, 20, 30, 200}},
        {"premultiplied normal, ratio 0", IMAGE_BLEND_NORMAL_PMA, 0, {100, 100, 100, 200}, white, {99, 99, 99, 200}},
        {"multiple, white on white", IMAGE_BLEND_MULTIPLE, 255, white, white, {254, 254, 254, 255}},
        {"difference subtracts the blend", IMAGE_BLEND_DIFFERENCE, 255, {100, 200, 50, 255}, {200, 100, 50, 255},
         {0, 100, 0, 255}},
        {"dodge by 255", IMAGE_BLEND_DODGE, 255, {0, 77, 200, 255}, white, {254, 254, 254, 255}},
        {"burn by 0", IMAGE_BLEND_BURN, 255, {255, 254, 0, 255}, black, {255, 0, 0, 255}},
        // Soft light's own results: 16 (blend 0, source 64), 127 and 180 (blend 255, sources 64 and 128).
        {"soft light at the ends", IMAGE_BLEND_SOFT_LIGHT, 255, {64, 64, 128, 255}, {0, 255, 255, 255},
         {16, 126, 179, 255}},
        {"soft light in the middle", IMAGE_BLEND_SOFT_LIGHT, 255, {128, 0, 0, 255}, {128, 0, 255, 255},
         {128, 0, 0, 255}},
        {"normal alpha, transparent source", IMAGE_BLEND_NORMAL_ALPHA_CH, 255, {10, 20, 30, 0}, {200, 100, 50, 255},
         {200, 100, 50, 255}},
        {"normal alpha, ratio 0", IMAGE_BLEND_NORMAL_ALPHA_CH, 0, {10, 20, 30, 100}, white, {10, 20, 30, 100}},
        {"normal alpha, black under white", IMAGE_BLEND_NORMAL_ALPHA_CH, 255, black, white, {254, 254, 254, 255}},
        {"add alpha, 100 and 100", IMAGE_BLEND_ADD_ALPHA_CH, 255, {100, 100, 100, 255}, {100, 100, 100, 255},
         {200, 200, 200, 255}},
        {"multiple alpha only", IMAGE_BLEND_MULTIPLE_A_ONLY, 255, {10, 20, 30, 255}, {200, 100, 50, 255},
         {10, 20, 30, 254}},
    };
    const int dest = MakeTarget(W, 1);
    ASSERT_GE(dest, 0);
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.Name);
        // A whole row of the pixel, so that the vector rows and the pixel loop both give it.
        const int s = MakeGraph(Image(W, c.Source), W, 1), b = MakeGraph(Image(W, c.Blend), W, 1);
        ASSERT_GE(s, 0);
        ASSERT_GE(b, 0);
        {
            Shaders cpu(0);
            ASSERT_EQ(ApplyGraphBlendTo(s, b, dest, c.Ratio, c.Kind), 0);
        }
        const Image out = ReadGraph(dest);
        ASSERT_EQ(out.size(), static_cast<size_t>(W));
        for (int i = 0; i < W; i++) EXPECT_TRUE(Near(out[i], c.Want, 0)) << i << " gave " << Show(out[i]);
        DisposeGraph(b);
        DisposeGraph(s);
    }
    DisposeGraph(dest);
}

TEST_F(GraphFilter, BlendRowsFollowTheFormulasOnEveryPairOfValues)
{
    const int side = 256;
    Image s(side * side), b(side * side);
    for (int y = 0; y < side; y++) {
        for (int x = 0; x < side; x++) {
            s[y * side + x] = PX{x, y, 255 - x, y};
            b[y * side + x] = PX{y, x, x ^ y, x};
        }
    }
    const int sourceGraph = MakeGraph(s, side, side), blendGraph = MakeGraph(b, side, side);
    const int dest = MakeTarget(side, side);
    ASSERT_GE(sourceGraph, 0);
    ASSERT_GE(blendGraph, 0);
    ASSERT_GE(dest, 0);
    const int processor = MemImg_SetSimdLevel(MEMIMG_SIMD_AVX2);
    for (int level = MEMIMG_SIMD_NONE; level <= processor; level++) {
        MemImg_SetSimdLevel(level);
        for (int kind = 0; kind < IMAGE_BLEND_NUM; kind++) {
            if (kind == IMAGE_BLEND_RGBA_MIX || kind == IMAGE_BLEND_RGBA_MIX_PMA) continue;
            for (int ratio : {255, 140}) {
                SCOPED_TRACE("blend " + std::to_string(kind) + " ratio " + std::to_string(ratio) + " level " +
                             std::to_string(level));
                {
                    Shaders cpu(0);
                    ASSERT_EQ(ApplyGraphBlendTo(sourceGraph, blendGraph, dest, ratio, kind), 0);
                }
                const Image out = ReadGraph(dest);
                ASSERT_EQ(out.size(), s.size());
                for (size_t i = 0; i < out.size(); i++) {
                    const PX want = BlendRef(kind % 17, kind >= 17, ratio, s[i], b[i]);
                    ASSERT_TRUE(Near(out[i], want, 0)) << "pixel " << i << " got " << Show(out[i]) << " want " << Show(want);
                }
            }
        }
    }
    MemImg_SetSimdLevel(processor);
    DisposeGraph(sourceGraph);
    DisposeGraph(blendGraph);
    DisposeGraph(dest);
}

// The lightness and hue rows on the colours where their branches meet: channels tied at the
// maximum or minimum, at 0, 127-129, 234 and 255, opaque, half and nearly transparent.
TEST_F(GraphFilter, LightnessRowsOnEdgeColoursAtEveryLevel)
{
    const int processor = MemImg_SetSimdLevel(MEMIMG_SIMD_AVX2);
    const int values[] = {0, 1, 127, 128, 129, 234, 254, 255};
    Image colours;
    for (int a : {255, 128, 3})
        for (int b : values)
            for (int g : values)
                for (int r : values) colours.push_back(PX{b, g, r, a});
    // Rows of 45 pixels leave a tail at both vector widths.
    const int w = 45, h = static_cast<int>((colours.size() + w - 1) / w);
    colours.resize(static_cast<size_t>(w) * h, PX{10, 20, 30, 40});
    const int sourceGraph = MakeGraph(colours, w, h);
    ASSERT_GE(sourceGraph, 0);
    std::vector<RowCase> cases;
    AddLightnessCases(cases);
    for (int level = MEMIMG_SIMD_NONE; level <= processor; level++) {
        MemImg_SetSimdLevel(level);
        for (const RowCase& c : cases) {
            SCOPED_TRACE(c.Name + " level " + std::to_string(level));
            const int dest = MakeTarget(w, h);
            ASSERT_GE(dest, 0);
            {
                Shaders cpu(0);
                ASSERT_EQ(c.Run(sourceGraph, -1, dest), 0);
            }
            const Image out = ReadGraph(dest);
            ASSERT_EQ(out.size(), colours.size());
            for (size_t i = 0; i < out.size(); i++) {
                const PX want = c.Expect(colours[i], PX{}, PX{});
                ASSERT_TRUE(Near(out[i], want, 0)) << Show(colours[i]) << " got " << Show(out[i]) << " want " << Show(want);
            }
            DisposeGraph(dest);
        }
    }
    DisposeGraph(sourceGraph);
    MemImg_SetSimdLevel(processor);
}

// The brightness scale and the HSB filter on greys and pure colours, against values worked out by hand from
// their integer HSL rules: the lightness stretched or kept, hues shifted and set (a set hue of 360 or more is
// red), saturation removed, brightness taken to either end; at every vector level.
TEST_F(GraphFilter, LightnessAndHueFiltersOnGreysAndPureColours)
{
    // grey 100, grey 101, grey 200, yellow, red, green (blue, green, red, alpha)
    const Image colours = {{100, 100, 100, 255}, {101, 101, 101, 255}, {200, 200, 200, 255},
                           {0, 255, 255, 255},   {0, 0, 255, 255},     {0, 255, 0, 255}};
    const int sourceGraph = MakeGraph(colours, 6, 1);
    ASSERT_GE(sourceGraph, 0);
    const PX grey100 = {100, 100, 100, 255}, grey101 = {101, 101, 101, 255}, grey199 = {199, 199, 199, 255};
    const PX black = {0, 0, 0, 255}, grey127 = {127, 127, 127, 255}, grey254 = {254, 254, 254, 255};
    const PX red253 = {0, 0, 253, 255}, green253 = {0, 253, 0, 255};
    const struct {
        const char* Name;
        int Kind, A, B, C, D;
        PX Expected[6];
    } cases[] = {
        {"scale 0-255", IMAGE_FILTER_BRIGHTNESS_SCALE, 0, 255, 0, 0,
         {grey100, grey101, grey199, {0, 254, 253, 255}, red253, green253}},
        // 100 to 100 acts as 100 to 101; yellow's pure green of 256 is brought down by an arithmetic shift.
        {"scale 100-100", IMAGE_FILTER_BRIGHTNESS_SCALE, 100, 100, 0, 0,
         {black, grey254, grey254, {253, 255, 255, 255}, {253, 253, 255, 255}, {253, 255, 253, 255}}},
        {"shift hue 120", IMAGE_FILTER_HSB, 0, 120, 0, 0,
         {grey100, grey101, grey199, {253, 253, 0, 255}, green253, {253, 0, 0, 255}}},
        {"set hue 360", IMAGE_FILTER_HSB, 1, 360, 0, 0, {grey100, grey101, grey199, red253, red253, red253}},
        {"set hue 400", IMAGE_FILTER_HSB, 1, 400, 0, 0, {grey100, grey101, grey199, red253, red253, red253}},
        {"saturation -255", IMAGE_FILTER_HSB, 0, 0, -255, 0, {grey100, grey101, grey199, grey127, grey127, grey127}},
        {"brightness -255", IMAGE_FILTER_HSB, 0, 0, 0, -255, {black, black, black, black, black, black}},
        {"brightness 255", IMAGE_FILTER_HSB, 0, 0, 0, 255, {grey254, grey254, grey254, grey254, grey254, grey254}},
    };
    const int processor = MemImg_SetSimdLevel(MEMIMG_SIMD_AVX2);
    for (int level = MEMIMG_SIMD_NONE; level <= processor; level++) {
        MemImg_SetSimdLevel(level);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.Name) + " level " + std::to_string(level));
            const int dest = MakeTarget(6, 1);
            ASSERT_GE(dest, 0);
            {
                Shaders cpu(0);
                const int result = c.Kind == IMAGE_FILTER_HSB
                                       ? ApplyGraphFilterTo(sourceGraph, dest, c.Kind, c.A, c.B, c.C, c.D)
                                       : ApplyGraphFilterTo(sourceGraph, dest, c.Kind, c.A, c.B);
                ASSERT_EQ(result, 0);
            }
            const Image out = ReadGraph(dest);
            ASSERT_EQ(out.size(), 6u);
            for (size_t i = 0; i < 6; i++) {
                EXPECT_TRUE(Near(out[i], c.Expected[i], 0))
                    << Show(colours[i]) << " got " << Show(out[i]) << " want " << Show(c.Expected[i]);
            }
            DisposeGraph(dest);
        }
    }
    MemImg_SetSimdLevel(processor);
    DisposeGraph(sourceGraph);
}

// YUV to RGB with chroma shared by 1, 2 or 4 luma pixels across and 1 or 2 down, the alpha form
// and rectangles starting on and between samples, at every vector level and row tail.
TEST_F(GraphFilter, YuvRowsFollowTheFormulaAtEveryLevel)
{
    const int processor = MemImg_SetSimdLevel(MEMIMG_SIMD_AVX2);
    const int ratios[][2] = {{1, 1}, {2, 2}, {2, 1}, {4, 1}};
    for (int alpha : {0, 1}) {
        for (int w : {4, 9, 10, 11, 12, 13, 14, 15, 16, 21}) {
            for (const auto& ratio : ratios) {
                const int bx = ratio[0], by = ratio[1], h = 4, lw = alpha ? 2 * w : w;
                const int cw = lw / bx, ch = h / by;
                const Image luma = RandomPixels(lw, h, 5 + w), chroma = RandomPixels(cw, ch, 40 + w);
                const int lumaGraph = MakeGraph(luma, lw, h), chromaGraph = MakeGraph(chroma, cw, ch);
                ASSERT_GE(lumaGraph, 0);
                ASSERT_GE(chromaGraph, 0);
                for (int x1 : {0, 1, 2}) {
                    // The alpha form takes exactly the left half.
                    if (alpha && x1 != 0) continue;
                    const int pictureCw = alpha ? cw / 2 : cw, outW = w - x1;
                    for (int level = MEMIMG_SIMD_NONE; level <= processor; level++) {
                        MemImg_SetSimdLevel(level);
                        SCOPED_TRACE("alpha " + std::to_string(alpha) + " width " + std::to_string(w) + " ratio " +
                                     std::to_string(bx) + "x" + std::to_string(by) + " x1 " + std::to_string(x1) +
                                     " level " + std::to_string(level));
                        const int dest = MakeTarget(outW, h);
                        ASSERT_GE(dest, 0);
                        {
                            Shaders cpu(0);
                            ASSERT_EQ(ApplyGraphFilterRect(lumaGraph, dest, x1, 0, w, h, 0, 0,
                                                           alpha ? IMAGE_FILTER_Y2UV1_TO_RGB_RRA : IMAGE_FILTER_Y2UV1_TO_RGB,
                                                           chromaGraph),
                                      0);
                        }
                        const Image out = ReadGraph(dest);
                        ASSERT_EQ(out.size(), static_cast<size_t>(outW * h));
                        for (int y = 0; y < h; y++) {
                            for (int x = 0; x < outW; x++) {
                                const int cx = std::min((x1 + x) / bx, pictureCw - 1), cy = std::min(y / by, ch - 1);
                                const PX& c = chroma[cy * cw + cx];
                                const int yv = luma[y * lw + x1 + x].b * 32768, u = c.b - 128, v = c.g - 128;
                                int a = 255;
                                if (alpha) {
                                    const int ya = luma[y * lw + x + lw / 2].b, va = chroma[cy * cw + cx + cw / 2].g;
                                    a = YuvRef(ya * 32768 + 45940 * (va - 128));
                                }
                                const PX want = {YuvRef(yv + 58064 * u), YuvRef(yv - 11272 * u - 23396 * v),
                                                 YuvRef(yv + 45940 * v), a};
                                ASSERT_TRUE(Near(out[y * outW + x], want, 0))
                                    << "pixel " << x << "," << y << " got " << Show(out[y * outW + x]) << " want " << Show(want);
                            }
                        }
                        DisposeGraph(dest);
                    }
                }
                DisposeGraph(lumaGraph);
                DisposeGraph(chromaGraph);
            }
        }
    }
    MemImg_SetSimdLevel(processor);
}

// The YUV kinds without a chroma graph (13, and 15 with its alpha from the right half) read U and V from the
// luma pixel's green and red, on the device only. On Direct3D 11 they write no register but the alpha form's
// luma half width in c0.z, and a c1 left by an earlier pass does not change what they draw.
TEST_F(GraphFilter, YuvKindsWithoutChromaGraphOnTheDevice)
{
    HV_SKIP_ON_BACKEND(HarvoTest::BACKEND_SOFT, "the CPU bodies convert only with a chroma graph");
    const Image s = Fixture(7);
    int lw = 0, lh = 0, tw = 1, th = 1;
    QueryGraphSize(source, &lw, &lh);
    QueryGraphTextureSize(source, &tw, &th);
    const float left = 1.0f, halfWidth = static_cast<float>(lw) / static_cast<float>(tw) / 2.0f;
    for (int kind : {IMAGE_FILTER_Y2UV2_TO_RGB, IMAGE_FILTER_Y2UV2_TO_RGB_RRA}) {
        const bool alpha = kind == IMAGE_FILTER_Y2UV2_TO_RGB_RRA;
        SCOPED_TRACE(kind);
        const int w = alpha ? W / 2 : W, dest = MakeTarget(w, H);
        // c1.x of 1 is what makes the chroma forms take a one-channel luma graph's red.
        float* c = HarvoTest::TestBackend == HarvoTest::BACKEND_D3D11 ? GraphFilter_D3D11_Constants() : nullptr;
        if (c != nullptr) {
            for (int i = 0; i < 8; i++) c[i] = left;
            GraphFilter_D3D11_UploadConstants();
        }
        ASSERT_EQ(ApplyGraphFilterRect(source, dest, 0, 0, w, H, 0, 0, kind), 0);
        if (c != nullptr) {
            const float want[8] = {alpha ? 0.0f : left, alpha ? 0.0f : left, alpha ? halfWidth : left,
                                   alpha ? 0.0f : left, left, left, left, left};
            for (int i = 0; i < 8; i++) EXPECT_EQ(c[i], want[i]) << "register c" << i / 4 << " component " << i % 4;
        }
        const Image out = ReadGraph(dest);
        ASSERT_EQ(out.size(), static_cast<size_t>(w * H));
        for (int y = 0; y < H; y++) {
            for (int x = 0; x < w; x++) {
                const PX& p = s[y * W + x];
                const int yv = p.b * 32768, u = p.g - 128, v = p.r - 128;
                int a = 255;
                if (alpha) {
                    const PX& q = s[y * W + x + W / 2];
                    a = YuvRef(q.b * 32768 + 45940 * (q.r - 128));
                }
                const PX want = {YuvRef(yv + 58064 * u), YuvRef(yv - 11272 * u - 23396 * v), YuvRef(yv + 45940 * v), a};
                ASSERT_TRUE(Near(out[y * w + x], want, 0))
                    << "pixel " << x << "," << y << " got " << Show(out[y * w + x]) << " want " << Show(want);
            }
        }
        DisposeGraph(dest);
    }
}

// The CPU down-scale: each result channel the sum of its block shifted right, on a source whose
// top-left 8 x 8 block is white so that the largest sums are met, and sizes that leave a remainder.
TEST_F(GraphFilter, DownScaleSumsEachBlockOnTheCpu)
{
    const int w = 29, h = 19;
    Image s = RandomPixels(w, h, 21);
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++) s[y * w + x] = PX{255, 255, 255, 255};
    const int sourceGraph = MakeGraph(s, w, h);
    ASSERT_GE(sourceGraph, 0);
    for (int d : {2, 4, 8}) {
        SCOPED_TRACE("divisor " + std::to_string(d));
        const int ow = w / d, oh = h / d, shift = d == 2 ? 2 : d == 4 ? 4 : 6;
        const int dest = MakeTarget(ow, oh);
        ASSERT_GE(dest, 0);
        {
            Shaders cpu(0);
            ASSERT_EQ(ApplyGraphFilterTo(sourceGraph, dest, IMAGE_FILTER_DOWN_SCALE, d), 0);
        }
        const Image out = ReadGraph(dest);
        ASSERT_EQ(out.size(), static_cast<size_t>(ow * oh));
        for (int y = 0; y < oh; y++) {
            for (int x = 0; x < ow; x++) {
                int sum[4] = {0, 0, 0, 0};
                for (int j = 0; j < d; j++) {
                    for (int i = 0; i < d; i++) {
                        const PX& p = s[(y * d + j) * w + x * d + i];
                        sum[0] += p.b;
                        sum[1] += p.g;
                        sum[2] += p.r;
                        sum[3] += p.a;
                    }
                }
                const PX want = {sum[0] >> shift, sum[1] >> shift, sum[2] >> shift, sum[3] >> shift};
                ASSERT_TRUE(Near(out[y * ow + x], want, 0))
                    << "pixel " << x << "," << y << " got " << Show(out[y * ow + x]) << " want " << Show(want);
            }
        }
        DisposeGraph(dest);
    }
    DisposeGraph(sourceGraph);
}

TEST_F(GraphFilter, HardwarePassesMatchTheCpuBodies)
{
    int gradient = MakeGraph(Fixture(5), W, H);
    int chroma = MakeGraph(Fixture(11), W / 2, H / 2);
    ASSERT_GE(gradient, 0);
    ASSERT_GE(chroma, 0);
    std::vector<CpuCase> cases = CpuCases();
    auto filter = [](std::string name, std::function<int(int, int)> run) {
        return CpuCase{name, [run](int s, int, int d) { return run(s, d); }, nullptr};
    };
    cases.push_back(filter("brightness scale", [](int s, int d) {
        return ApplyGraphFilterTo(s, d, IMAGE_FILTER_BRIGHTNESS_SCALE, 30, 200);
    }));
    cases.push_back(filter("brightness scale pma", [](int s, int d) {
        return ApplyGraphFilterTo(s, d, IMAGE_FILTER_BRIGHTNESS_SCALE_PMA, 100, 100);
    }));
    cases.push_back(filter("mono tone", [](int s, int d) { return ApplyGraphFilterTo(s, d, IMAGE_FILTER_MONO, 60, -90); }));
    // A type other than 0 and 1 shifts the hue as type 0 does, through its shader and not one of the slots
    // after the HSB ones (the mono shader's, made just before).
    cases.push_back(filter("hsb type 3 pma", [](int s, int d) {
        return ApplyGraphFilterTo(s, d, IMAGE_FILTER_HSB_PMA, 3, 300, 40, 20);
    }));
    cases.push_back(filter("gradient map", [gradient](int s, int d) {
        return ApplyGraphFilterTo(s, d, IMAGE_FILTER_GRADIENT_MAP, gradient, 0);
    }));
    cases.push_back(filter("gradient map reversed pma", [gradient](int s, int d) {
        return ApplyGraphFilterTo(s, d, IMAGE_FILTER_GRADIENT_MAP_PMA, gradient, 1);
    }));
    cases.push_back(filter("replacement", [](int s, int d) {
        return ApplyGraphFilterTo(s, d, IMAGE_FILTER_REPLACEMENT, 255, 255, 255, 255, 1, 2, 3, 4);
    }));
    cases.push_back(filter("bright clip less no fill pma", [](int s, int d) {
        return ApplyGraphFilterTo(s, d, IMAGE_FILTER_BRIGHT_CLIP_PMA, 2, 90, 1, 0x405060, 128);
    }));
    cases.push_back(filter("level gamma 0.5", [](int s, int d) {
        return ApplyGraphFilterTo(s, d, IMAGE_FILTER_LEVEL, 20, 230, 50, 0, 255);
    }));
    cases.push_back(filter("two colour pma", [](int s, int d) {
        return ApplyGraphFilterTo(s, d, IMAGE_FILTER_TWO_COLOR_PMA, 60, 0x102030, 100, 0x405060, 200);
    }));
    cases.push_back(filter("replacement pma", [](int s, int d) {
        return ApplyGraphFilterTo(s, d, IMAGE_FILTER_REPLACEMENT_PMA, 255, 255, 255, 255, 9, 8, 7, 6);
    }));
    cases.push_back(filter("yuv 4:2:0", [chroma](int s, int d) {
        return ApplyGraphFilterTo(s, d, IMAGE_FILTER_Y2UV1_TO_RGB, chroma);
    }));
    // The alpha form reads its picture from the left half and its alpha from the right.
    cases.push_back(filter("yuv 4:2:0 rra", [chroma](int s, int d) {
        return ApplyGraphFilterRect(s, d, 0, 0, W / 2, H, 0, 0, IMAGE_FILTER_Y2UV1_TO_RGB_RRA, chroma);
    }));
    cases.push_back(filter("down scale 2", [](int s, int d) { return ApplyGraphFilterTo(s, d, IMAGE_FILTER_DOWN_SCALE, 2); }));
    cases.push_back(filter("down scale 4", [](int s, int d) { return ApplyGraphFilterTo(s, d, IMAGE_FILTER_DOWN_SCALE, 4); }));
    cases.push_back(filter("down scale 8", [](int s, int d) { return ApplyGraphFilterTo(s, d, IMAGE_FILTER_DOWN_SCALE, 8); }));
    cases.push_back(filter("gauss 8", [](int s, int d) { return ApplyGraphFilterTo(s, d, IMAGE_FILTER_GAUSS, 8, 100); }));
    cases.push_back(filter("gauss 16", [](int s, int d) { return ApplyGraphFilterTo(s, d, IMAGE_FILTER_GAUSS, 16, 300); }));
    cases.push_back(filter("gauss 32", [](int s, int d) { return ApplyGraphFilterTo(s, d, IMAGE_FILTER_GAUSS, 32, 500); }));
    for (const CpuCase& c : cases) {
        SCOPED_TRACE(c.Name);
        int gpu = MakeTarget(W, H), cpu = MakeTarget(W, H);
        ASSERT_GE(gpu, 0);
        ASSERT_GE(cpu, 0);
        ASSERT_EQ(c.Run(source, blend, gpu), 0);
        {
            Shaders off(0);
            ASSERT_EQ(c.Run(source, blend, cpu), 0);
        }
        Image a = ReadGraph(gpu), b = ReadGraph(cpu);
        ASSERT_EQ(a.size(), b.size());
        int bad = 0;
        for (size_t i = 0; i < a.size(); i++) {
            // The blur's edge columns sample the texture edge the same way; compare everything.
            if (!Near(a[i], b[i], 2) && bad++ < 3) {
                ADD_FAILURE() << "pixel " << i << " gpu " << Show(a[i]) << " cpu " << Show(b[i]);
            }
        }
        DisposeGraph(gpu);
        DisposeGraph(cpu);
    }
}

// The resizing kinds run as shader passes, and on the CPU without shaders (the software renderer, or with
// the shaders switched off here): both against the same references.
TEST_F(GraphFilter, ResizingAndFloatKindsAgainstFloatReferences)
{
    // A horizontal ramp: bicubic (Catmull-Rom) keeps a linear ramp linear inside.
    Image ramp(W * H);
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) ramp[y * W + x] = PX{x * 16, x * 16, x * 16, 255};
    int rampGraph = MakeGraph(ramp);
    int flat = MakeGraph(Image(W * H, PX{90, 150, 30, 255}));
    int bowlGraph = MakeGraph(BowlImage());
    int big = MakeTarget(32, 16);
    ASSERT_GE(big, 0);
    for (int shaders : {1, 0}) {
        if (shaders == 1 && OnSoft()) continue;
        Shaders use(shaders == 1 ? GraphicsState.Caps.ShadersAvailable : 0);
        ASSERT_EQ(ApplyGraphFilterTo(rampGraph, big, IMAGE_FILTER_BICUBIC, 32, 16), 0);
        Image out = ReadGraph(big);
        ASSERT_EQ(out.size(), 32u * 16u);
        for (int x = 4; x < 28; x++) {
            // Output centre x + 0.5 lies at source position (x + 0.5) / 2 - 0.5.
            float want = ((x + 0.5f) / 2.0f - 0.5f) * 16.0f;
            EXPECT_NEAR(out[5 * 32 + x].b, want, 2.0f) << x << ", shaders " << shaders;
        }
        ASSERT_EQ(ApplyGraphFilterTo(flat, big, IMAGE_FILTER_LANCZOS3, 32, 16), 0);
        out = ReadGraph(big);
        for (const PX& p : out) ASSERT_TRUE(Near(p, PX{90, 150, 30, 255}, 1)) << Show(p) << ", shaders " << shaders;
        // A curved surface against the normalised three-lobe window of 6 x 6 taps, where every tap lies inside.
        ASSERT_EQ(ApplyGraphFilterTo(bowlGraph, big, IMAGE_FILTER_LANCZOS3, 32, 16), 0);
        out = ReadGraph(big);
        for (int oy = 5; oy <= 10; oy++) {
            for (int ox = 5; ox <= 26; ox++) {
                EXPECT_NEAR(out[oy * 32 + ox].g, LanczosReference(ox, oy), 2.0) << ox << "," << oy << ", shaders "
                                                                                   << shaders;
            }
        }
    }
    DisposeGraph(bowlGraph);
    DisposeGraph(rampGraph);
    // The float colour scale has no CPU form: Direct3D 9 and the software renderer do nothing.
    int scaled = MakeTarget(W, H);
    ASSERT_EQ(ApplyGraphFilterTo(flat, scaled, IMAGE_FILTER_FLOAT_COLOR_SCALE, 0.5, 1.0, 2.0, 1.0, 0.1, 0.0, -0.1, 0.0), 0);
    Image out = ReadGraph(scaled);
    const PX want = OnD3D9() || OnSoft() ? PX{0, 0, 0, 0}
                                         : PX{std::lround((90 / 255.0 * 2.0 - 0.1) * 255), 150,
                                              std::lround((30 / 255.0 * 0.5 + 0.1) * 255), 255};
    for (const PX& p : out) ASSERT_TRUE(Near(p, want, 1)) << Show(p);
    // A resize into a smaller destination fills it from (0, 0) and writes nothing past it.
    Shaders off(0);
    Image before = ReadGraph(scaled);
    EXPECT_EQ(ApplyGraphFilterTo(flat, scaled, IMAGE_FILTER_BICUBIC, 8, 32), 0);
    Image after = ReadGraph(scaled);
    for (int y = 0; y < H; y++) {
        for (int x = 0; x < W; x++) {
            const PX expected = x < 8 ? PX{90, 150, 30, 255} : before[y * W + x];
            ASSERT_TRUE(Near(after[y * W + x], expected, 1)) << x << "," << y << " " << Show(after[y * W + x]);
        }
    }
    DisposeGraph(scaled);
    DisposeGraph(flat);
    DisposeGraph(big);
}

// Every scaling kind fills a render-target graph made without alpha from a picture: the box down-scale, the
// bicubic and the Lanczos3 resize, each to the size it makes.
TEST_F(GraphFilter, ScalingKindsFillRenderTargetGraphs)
{
    const PX colour = {40, 120, 200, 255};
    int picture = MakeGraph(Image(W * H, colour));
    const int tolerance = SixteenBitScreen() ? 8 : 1;
    struct CASE {
        int Kind, Width, Height;
    };
    const CASE cases[] = {{IMAGE_FILTER_DOWN_SCALE, W / 2, H / 2}, {IMAGE_FILTER_BICUBIC, 3 * W, 3 * H},
                          {IMAGE_FILTER_LANCZOS3, 3 * W, 3 * H}};
    for (const CASE& c : cases) {
        int target = MakeRenderTargetGraph(c.Width, c.Height);
        ASSERT_GE(target, 0);
        int result = c.Kind == IMAGE_FILTER_DOWN_SCALE ? ApplyGraphFilterTo(picture, target, c.Kind, 2)
                                                       : ApplyGraphFilterTo(picture, target, c.Kind, c.Width, c.Height);
        EXPECT_EQ(result, 0) << c.Kind;
        Image out = ReadGraph(target);
        ASSERT_EQ(out.size(), size_t(c.Width) * c.Height);
        for (const PX& p : out) {
            ASSERT_TRUE(Near(PX{p.b, p.g, p.r, 255}, colour, tolerance)) << c.Kind << " " << Show(p);
        }
        DisposeGraph(target);
    }
    DisposeGraph(picture);
}

// A captured screen carries the screen's alpha (255 where the screen keeps none: the software screen and the
// Direct3D 9 back buffer) and a filter into the screen writes colour and alpha as they come out: blurred back
// onto the screen it shows the blurred picture on every back-end, also where the screen's alpha was 0.
TEST_F(GraphFilter, CapturedScreenBlurredBackShowsTheBlurredPicture)
{
    ASSERT_EQ(SetDrawTargetScreen(-2), 0);
    const bool keepsAlpha = !OnSoft() && HarvoTest::DrawTargetKeepsAlpha();
    SetClearColor(128, 64, 32, 0);
    ClearDrawTarget(nullptr);
    SetClearColor(0, 0, 0, 0);
    ASSERT_EQ(RenderBox(20, 20, 60, 60, MakeColorCode(255, 255, 255), 1), 0);
    int capture = MakeEmptyGraph(100, 100);
    ASSERT_GE(capture, 0);
    ASSERT_EQ(CaptureDrawTargetToGraph(0, 0, 100, 100, capture), 0);
    Image captured = ReadGraph(capture);
    ASSERT_EQ(captured.size(), 100u * 100u);
    const int tolerance = SixteenBitScreen() ? 8 : 0;
    EXPECT_TRUE(Near(captured[5 * 100 + 5], PX{32, 64, 128, keepsAlpha ? 0 : 255}, tolerance)) << Show(captured[505]);
    EXPECT_TRUE(Near(captured[40 * 100 + 40], PX{255, 255, 255, 255}, 0)) << Show(captured[4040]);
    ASSERT_EQ(ApplyGraphFilterRect(capture, -2, 0, 0, 100, 100, 0, 0, IMAGE_FILTER_GAUSS, 16, 400), 0);
    int width = 0;
    std::vector<HarvoTest::PIXEL> screen = HarvoTest::ReadBackScreen(&width);
    ASSERT_FALSE(screen.empty());
    auto at = [&](int x, int y) { return screen[static_cast<size_t>(y) * width + x]; };
    // The CPU blur's 16.16 weights lose up to two levels of a flat area.
    const HarvoTest::PIXEL distant = at(5, 5), inside = at(40, 40);
    EXPECT_NEAR(distant.R, 128, tolerance + 3);
    EXPECT_NEAR(distant.G, 64, tolerance + 3);
    EXPECT_NEAR(distant.B, 32, tolerance + 3);
    EXPECT_GE(inside.R, 250);
    if (keepsAlpha) {
        EXPECT_EQ(distant.A, 0);
        EXPECT_GE(inside.A, 250);
    }
    // Across the box's edge the blur runs from the background to white.
    int previous = -1;
    for (int x = 8; x <= 32; x++) {
        const HarvoTest::PIXEL p = at(x, 40);
        EXPECT_GE(p.R, previous) << x;
        EXPECT_GE(p.B, 29 - tolerance) << x;
        previous = p.R;
    }
    EXPECT_GT(at(20, 40).R, 160);
    EXPECT_LT(at(20, 40).R, 240);
    DisposeGraph(capture);
}

// A captured part of the screen blurred back onto the screen at a destination other than (0, 0) lands in
// place: every pixel of the destination rectangle holds the software renderer's blur of the capture (the CPU
// body), and the screen around it keeps the backdrop, on every back-end. Bars of colour across and down make
// both passes show.
TEST_F(GraphFilter, CapturedScreenBlurredIntoTheScreenLandsAtItsDestination)
{
    ASSERT_EQ(SetDrawTargetScreen(-2), 0);
    SetClearColor(0, 0, 0, 0);
    ClearDrawTarget(nullptr);
    const unsigned colours[] = {MakeColorCode(255, 0, 0), MakeColorCode(0, 255, 0), MakeColorCode(0, 0, 255),
                                MakeColorCode(255, 255, 255), MakeColorCode(128, 128, 128), MakeColorCode(255, 255, 0),
                                MakeColorCode(0, 0, 0), MakeColorCode(0, 200, 255)};
    for (int i = 0; i < 8; i++) ASSERT_EQ(RenderBox(i * 32, 0, i * 32 + 32, 192, colours[i], 1), 0);
    ASSERT_EQ(RenderBox(20, 110, 236, 150, MakeColorCode(96, 40, 160), 1), 0);
    int width = 0;
    const std::vector<HarvoTest::PIXEL> backdrop = HarvoTest::ReadBackScreen(&width);
    ASSERT_FALSE(backdrop.empty());
    int capture = MakeEmptyGraph(128, 96), expected = MakeTarget(128, 96);
    ASSERT_GE(capture, 0);
    ASSERT_GE(expected, 0);
    ASSERT_EQ(CaptureDrawTargetToGraph(64, 48, 192, 144, capture), 0);
    {
        Shaders cpu(0);
        ASSERT_EQ(ApplyGraphFilterTo(capture, expected, IMAGE_FILTER_GAUSS, 8, 200), 0);
    }
    const Image blurred = ReadGraph(expected);
    ASSERT_EQ(blurred.size(), 128u * 96u);
    ASSERT_EQ(ApplyGraphFilterRect(capture, -2, 0, 0, 128, 96, 64, 48, IMAGE_FILTER_GAUSS, 8, 200), 0);
    const std::vector<HarvoTest::PIXEL> screen = HarvoTest::ReadBackScreen(&width);
    ASSERT_EQ(screen.size(), backdrop.size());
    const int tolerance = SixteenBitScreen() ? 10 : 3;
    int bad = 0;
    for (int y = 0; y < 192; y++) {
        for (int x = 0; x < 256; x++) {
            const HarvoTest::PIXEL got = screen[static_cast<size_t>(y) * width + x];
            const bool inside = x >= 64 && x < 192 && y >= 48 && y < 144;
            const HarvoTest::PIXEL want = inside ? HarvoTest::PIXEL{blurred[(y - 48) * 128 + x - 64].r,
                                                                    blurred[(y - 48) * 128 + x - 64].g,
                                                                    blurred[(y - 48) * 128 + x - 64].b, 0}
                                                 : backdrop[static_cast<size_t>(y) * width + x];
            if ((std::abs(got.R - want.R) > tolerance || std::abs(got.G - want.G) > tolerance ||
                 std::abs(got.B - want.B) > tolerance) &&
                bad++ < 4) {
                ADD_FAILURE() << x << "," << y << " drawn " << got.R << " " << got.G << " " << got.B << " want "
                              << want.R << " " << want.G << " " << want.B;
            }
        }
    }
    EXPECT_EQ(bad, 0);
    DisposeGraph(expected);
    DisposeGraph(capture);
}

// The CPU bodies read a graph held in several texture tiles, and a part of a larger image, at the graph's
// own pixels, and write a part back there: an inversion gives the inverted picture of that place only.
TEST_F(GraphFilter, CpuBodiesReadTiledGraphsAndPartsAtTheirOwnPixels)
{
    const int w = 30, h = 21, px = 5, py = 3, pw = 20, ph = 12;
    Image picture(w * h);
    for (int i = 0; i < w * h; i++) picture[i] = PX{(i * 7) & 255, (i * 13) & 255, (i * 29) & 255, 255};
    SetMaxTextureSize(16);
    const int tiled = MakeGraph(picture, w, h);
    SetMaxTextureSize(0);
    ASSERT_GE(tiled, 0);
    const int part = CreateSubGraph(px, py, pw, ph, tiled);
    ASSERT_GE(part, 0);
    const int whole = MakeGraph(picture, w, h);
    ASSERT_GE(whole, 0);
    const int wholePart = CreateSubGraph(px, py, pw, ph, whole);
    ASSERT_GE(wholePart, 0);
    const struct {
        const char* Name;
        int Graph, X, Y, Width, Height;
    } cases[] = {{"tiled graph", tiled, 0, 0, w, h},
                 {"part of a tiled graph", part, px, py, pw, ph},
                 {"part of a one-texture graph", wholePart, px, py, pw, ph}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const int dest = MakeTarget(c.Width, c.Height);
        ASSERT_GE(dest, 0);
        int result = -1;
        {
            Shaders cpu(0);
            result = ApplyGraphFilterTo(c.Graph, dest, IMAGE_FILTER_INVERT);
        }
        const Image out = ReadGraph(dest);
        DisposeGraph(dest);
        EXPECT_EQ(result, 0);
        ASSERT_EQ(out.size(), static_cast<size_t>(c.Width * c.Height));
        int wrong = 0;
        for (int y = 0; y < c.Height; y++) {
            for (int x = 0; x < c.Width; x++) {
                const PX& p = picture[(c.Y + y) * w + c.X + x];
                const PX want = {255 - p.b, 255 - p.g, 255 - p.r, p.a};
                if (!Near(out[y * c.Width + x], want, 0) && wrong++ == 0) {
                    ADD_FAILURE() << x << "," << y << ": " << Show(out[y * c.Width + x]) << " not " << Show(want);
                }
            }
        }
        EXPECT_EQ(wrong, 0);
    }
    // Inverted in place, a part changes only its own place in the larger image.
    for (const auto& c : {cases[1], cases[2]}) {
        SCOPED_TRACE(std::string(c.Name) + " in place");
        const int image = c.Graph == part ? tiled : whole;
        {
            Shaders cpu(0);
            EXPECT_EQ(ApplyGraphFilter(c.Graph, IMAGE_FILTER_INVERT), 0);
        }
        const Image out = ReadGraph(image);
        ASSERT_EQ(out.size(), static_cast<size_t>(w * h));
        int wrong = 0;
        for (int y = 0; y < h; y++) {
            for (int x = 0; x < w; x++) {
                const PX& p = picture[y * w + x];
                const bool inside = x >= px && x < px + pw && y >= py && y < py + ph;
                const PX want = inside ? PX{255 - p.b, 255 - p.g, 255 - p.r, p.a} : p;
                if (!Near(out[y * w + x], want, 0) && wrong++ == 0) {
                    ADD_FAILURE() << x << "," << y << ": " << Show(out[y * w + x]) << " not " << Show(want);
                }
            }
        }
        EXPECT_EQ(wrong, 0);
    }
    DisposeGraph(wholePart);
    DisposeGraph(whole);
    DisposeGraph(part);
    DisposeGraph(tiled);
}

TEST_F(GraphFilter, RectanglesClipAndWorkTexturesAreReused)
{
    struct Case {
        int x1, y1, x2, y2, dx, dy;
        int result;
        int firstDestX;  // first destination column written, -1 for none
    };
    const Case cases[] = {
        {-10, 0, 6, H, 0, 0, 0, 10},     // source column 0 lands at destination column 10
        {0, 0, W, H, W, 0, 0, -1},       // destination position past the graph
        {5, 0, 5, H, 0, 0, -1, -1},      // empty rectangle
        {0, 0, 4, H, -2, 0, 0, 0},       // source columns 2-3 land at 0-1
    };
    for (const Case& c : cases) {
        int dest = MakeTarget(W, H);
        Shaders cpu(0);
        EXPECT_EQ(ApplyGraphFilterRect(source, dest, c.x1, c.y1, c.x2, c.y2, c.dx, c.dy, IMAGE_FILTER_INVERT), c.result);
        Image out = ReadGraph(dest);
        const Image s = Fixture(7);
        int first = -1;
        for (int x = 0; x < W && first < 0; x++) {
            if (out[x].a != 0 || out[x].r != 0) first = x;
        }
        EXPECT_EQ(first, c.firstDestX) << c.x1 << "," << c.dx;
        if (c.firstDestX >= 0) {
            int sx = std::max(c.x1, 0) + (c.dx < 0 ? -c.dx : 0);
            EXPECT_EQ(out[first].r, 255 - s[sx].r);
        }
        DisposeGraph(dest);
    }
    // A 300 x 200 graph filtered in place uses 512 x 256 work textures, reused on the next call.
    int large = MakeGraph(Image(300 * 200, PX{10, 20, 30, 255}), 300, 200);
    auto workTexture = [](int slot) {
        return OnD3D9() ? GraphFilterD3D9WorkTextures[0][0][9][8][slot] : GraphFilterWorkTextures[0][9][8][slot];
    };
    // The software renderer blurs on the CPU, whose truncated weights take up to 2 levels a pass (4 in all).
    ASSERT_EQ(ApplyGraphFilter(large, IMAGE_FILTER_GAUSS, 8, 100), 0);
    int slot0 = workTexture(0), slot1 = workTexture(1);
    EXPECT_TRUE(OnSoft() || (slot0 > 0 && slot1 > 0));
    ASSERT_EQ(ApplyGraphFilter(large, IMAGE_FILTER_GAUSS, 8, 100), 0);
    EXPECT_EQ(workTexture(0), slot0);
    EXPECT_EQ(workTexture(1), slot1);
    Image out = ReadGraph(large);
    EXPECT_TRUE(Near(out[100 * 300 + 150], PX{10, 20, 30, 255}, OnSoft() ? 4 : 2));
}

// The dispatcher's own arithmetic on whichever path the back-end takes: down-scale divisors round up to 2, 4
// or 8; an in-place down-scale leaves the reduced picture at the corner and transparent black in the rest of
// the rectangle; blend ratios outside 0 to 255 act as the nearer end; a chroma graph must be the luma's
// size, a half or a quarter of it on each axis.
TEST_F(GraphFilter, DivisorsRatiosAndChromaSizesOfTheDispatcher)
{
    const PX colour = {40, 80, 120, 255};
    const int tolerance = OnSoft() ? 0 : 2;
    const int uniform = MakeGraph(Image(32 * 8, colour), 32, 8);
    ASSERT_GE(uniform, 0);
    const struct {
        int Asked, Used;
    } divisors[] = {{-7, 2}, {0, 2}, {1, 2}, {2, 2}, {3, 4}, {4, 4}, {5, 8}, {100, 8}};
    for (const auto& d : divisors) {
        SCOPED_TRACE("divisor " + std::to_string(d.Asked));
        const int dest = MakeTarget(W, H);
        ASSERT_EQ(ApplyGraphFilterTo(uniform, dest, IMAGE_FILTER_DOWN_SCALE, d.Asked), 0);
        const Image out = ReadGraph(dest);
        ASSERT_EQ(out.size(), static_cast<size_t>(W * H));
        for (int y = 0; y < H; y++) {
            for (int x = 0; x < W; x++) {
                const bool inside = x < 32 / d.Used && y < 8 / d.Used;
                const PX want = inside ? colour : PX{0, 0, 0, 0};
                ASSERT_TRUE(Near(out[y * W + x], want, inside ? tolerance : 0))
                    << x << "," << y << ": " << Show(out[y * W + x]) << " not " << Show(want);
            }
        }
        DisposeGraph(dest);
    }
    DisposeGraph(uniform);

    const int square = MakeGraph(Image(64 * 64, colour), 64, 64);
    ASSERT_GE(square, 0);
    ASSERT_EQ(ApplyGraphFilter(square, IMAGE_FILTER_DOWN_SCALE, 2), 0);
    const Image reduced = ReadGraph(square);
    ASSERT_EQ(reduced.size(), 64u * 64u);
    for (int y = 0; y < 64; y++) {
        for (int x = 0; x < 64; x++) {
            const bool inside = x < 32 && y < 32;
            ASSERT_TRUE(Near(reduced[y * 64 + x], inside ? colour : PX{0, 0, 0, 0}, inside ? tolerance : 0))
                << x << "," << y << ": " << Show(reduced[y * 64 + x]);
        }
    }
    DisposeGraph(square);

    const struct {
        int Asked, Used;
    } ratios[] = {{300, 255}, {256, 255}, {-5, 0}, {-1000, 0}};
    for (const auto& r : ratios) {
        SCOPED_TRACE("ratio " + std::to_string(r.Asked));
        const int asked = MakeTarget(W, H), used = MakeTarget(W, H);
        ASSERT_EQ(ApplyGraphBlendTo(source, blend, asked, r.Asked, IMAGE_BLEND_MULTIPLE), 0);
        ASSERT_EQ(ApplyGraphBlendTo(source, blend, used, r.Used, IMAGE_BLEND_MULTIPLE), 0);
        const Image a = ReadGraph(asked), u = ReadGraph(used);
        ASSERT_EQ(a.size(), u.size());
        for (size_t i = 0; i < a.size(); i++) ASSERT_TRUE(Near(a[i], u[i], 0)) << i << ": " << Show(a[i]);
        DisposeGraph(asked);
        DisposeGraph(used);
    }

    const int luma = MakeGraph(Image(640 * 480, PX{100, 100, 100, 255}), 640, 480);
    const int out = MakeTarget(640, 480);
    ASSERT_GE(luma, 0);
    ASSERT_GE(out, 0);
    const struct {
        int Width, Height, Result;
    } chroma[] = {{640, 480, 0}, {320, 240, 0}, {160, 120, 0}, {640, 120, 0}, {160, 480, 0},
                  {200, 240, -1}, {320, 200, -1}, {80, 240, -1}, {1280, 480, -1}};
    for (const auto& c : chroma) {
        SCOPED_TRACE(std::to_string(c.Width) + " x " + std::to_string(c.Height));
        const int uv = MakeGraph(Image(c.Width * c.Height, PX{128, 128, 128, 255}), c.Width, c.Height);
        ASSERT_GE(uv, 0);
        EXPECT_EQ(ApplyGraphFilterTo(luma, out, IMAGE_FILTER_Y2UV1_TO_RGB, uv), c.Result);
        // The alpha form reads its picture from the left half.
        EXPECT_EQ(ApplyGraphFilterRect(luma, out, 0, 0, 320, 480, 0, 0, IMAGE_FILTER_Y2UV1_TO_RGB_RRA, uv), c.Result);
        DisposeGraph(uv);
    }
    DisposeGraph(luma);
    DisposeGraph(out);
}

// Deleting the work textures and the cached shader of a filter empties their cells: the next call makes them
// afresh and draws, instead of drawing into a handle that is gone.
TEST_F(GraphFilter, DeletedWorkTexturesAndShadersAreMadeAfresh)
{
    if (OnSoft()) GTEST_SKIP() << "the software renderer filters on the CPU, without work textures or shaders";
    const int INVERT_SHADER_SLOT = 23;
    auto liveCells = [] {
        std::vector<int*> cells;
        int* first = OnD3D9() ? &GraphFilterD3D9WorkTextures[0][0][0][0][0] : &GraphFilterWorkTextures[0][0][0][0];
        const size_t count = OnD3D9() ? sizeof(GraphFilterD3D9WorkTextures) / sizeof(int)
                                      : sizeof(GraphFilterWorkTextures) / sizeof(int);
        for (size_t i = 0; i < count; i++) {
            if (first[i] > 0 && Graphics_GetGraphRecord(first[i], 0) != nullptr) cells.push_back(first + i);
        }
        return cells;
    };
    const Image before = ReadGraph(source);
    ASSERT_EQ(ApplyGraphFilter(source, IMAGE_FILTER_INVERT), 0);
    const std::vector<int*> cells = liveCells();
    ASSERT_FALSE(cells.empty()) << "a loaded graph is filtered in place through a work texture";
    const int shader = GraphFilterState.Cache[INVERT_SHADER_SLOT];
    ASSERT_GE(shader, 0);
    for (int* cell : cells) {
        ASSERT_EQ(DisposeGraph(*cell), 0);
        EXPECT_EQ(*cell, -1);
    }
    ASSERT_EQ(DisposeShader(shader), 0);
    EXPECT_EQ(GraphFilterState.Cache[INVERT_SHADER_SLOT], -1);
    ASSERT_EQ(ApplyGraphFilter(source, IMAGE_FILTER_INVERT), 0);
    EXPECT_FALSE(liveCells().empty());
    EXPECT_GE(GraphFilterState.Cache[INVERT_SHADER_SLOT], 0);
    const Image twice = ReadGraph(source);
    ASSERT_EQ(twice.size(), before.size());
    for (size_t i = 0; i < twice.size(); i++) {
        ASSERT_TRUE(Near(twice[i], before[i], 0)) << i << ": " << Show(twice[i]) << " not " << Show(before[i]);
    }
}

// A mix whose pre-built shader cannot be had fails its pass: the graph mixed in place keeps its pixels,
// and what an earlier filter of a graph of its size left in the work texture is not copied over them.
TEST_F(GraphFilter, MixWithoutItsPrebuiltShaderLeavesTheGraph)
{
    if (OnSoft()) GTEST_SKIP() << "the software renderer mixes on the CPU, without pre-built shaders";
    const int other = MakeGraph(Fixture(31));
    ASSERT_GE(other, 0);
    ASSERT_EQ(ApplyGraphFilter(other, IMAGE_FILTER_INVERT), 0);
    GRAPH_FILTER_RGBA_MIX_CHOICE choice;
    GraphFilter_ChooseRgbaMix(2, 1, 0, 3, 0, &choice);
    ASSERT_GE(choice.Table, 0) << "blue, green, red and alpha of the source come from the pre-built table";
    int& slot = GraphFilterState.Cache[choice.Slot];
    const int cached = slot;
    slot = -1;
    unsigned char*& table = OnD3D9() ? D3D9Shaders.FilterTable : D3D11BaseShaderArchive.FilterBuffer;
    unsigned char* const unpacked = table;
    table = nullptr;
    const Image before = ReadGraph(source);
    const int result = ApplyGraphBlendTo(source, blend, source, 255, IMAGE_BLEND_RGBA_MIX, 2, 1, 0, 3);
    table = unpacked;
    const int left = slot;
    slot = cached;
    EXPECT_EQ(result, -1);
    EXPECT_EQ(left, -1) << "the slot stays empty, so the next mix tries again";
    const Image after = ReadGraph(source);
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); i++) {
        ASSERT_TRUE(Near(after[i], before[i], 0)) << i << ": " << Show(after[i]) << " not " << Show(before[i]);
    }
    DisposeGraph(other);
}

TEST_F(GraphFilter, BadInputIsRefusedAndChangesNothing)
{
    int dest = MakeTarget(W, H);
    int oddChroma = MakeGraph(Image(9, PX{1, 2, 3, 4}), 3, 3);
    int smallBlend = MakeGraph(Image(4, PX{5, 6, 7, 8}), 2, 2);
    ApplyGraphFilterTo(source, dest, IMAGE_FILTER_INVERT);
    const Image before = ReadGraph(dest);
    const int handles = GraphicsState.Caps.ShadersAvailable;
    struct Bad {
        const char* Name;
        std::function<int()> Run;
        int cpu;
    };
    const Bad cases[] = {
        {"unknown filter", [&] { return ApplyGraphFilterTo(source, dest, 29); }, 0},
        {"unknown blend", [&] { return ApplyGraphBlendTo(source, blend, dest, 255, 34); }, 0},
        {"bad source", [&] { return ApplyGraphFilterTo(-5, dest, IMAGE_FILTER_INVERT); }, 0},
        {"bad blend graph", [&] { return ApplyGraphBlendTo(source, 12345, dest, 255, IMAGE_BLEND_ADD); }, 0},
        {"selector 9 on the CPU", [&] { return ApplyGraphBlendTo(source, blend, dest, 255, 1, 9, 0, 0, 0); }, 1},
        {"selector 16", [&] { return ApplyGraphBlendTo(source, blend, dest, 255, 1, 0, 16, 0, 0); }, 0},
        {"inverted rectangle", [&] { return ApplyGraphFilterRect(source, dest, 8, 0, 2, H, 0, 0, 6); }, 0},
        {"bright clip compare 3", [&] { return ApplyGraphFilterTo(source, dest, IMAGE_FILTER_BRIGHT_CLIP, 3, 9, 0); }, 0},
        {"negative output size", [&] { return ApplyGraphFilterTo(source, dest, IMAGE_FILTER_BICUBIC, -4, 8); }, 0},
        {"200000-wide output", [&] { return ApplyGraphFilterTo(source, dest, IMAGE_FILTER_LANCZOS3, 200000, 8); }, 0},
        {"chroma of a wrong size", [&] { return ApplyGraphFilterTo(source, dest, IMAGE_FILTER_Y2UV1_TO_RGB, oddChroma); }, 1},
        // The blend graph is read over the source rectangle even when the mix takes nothing from it.
        {"source-only mix, blend graph smaller than the rectangle",
         [&] { return ApplyGraphBlendTo(source, smallBlend, dest, 255, IMAGE_BLEND_RGBA_MIX, 2, 1, 0, 3); }, 1},
    };
    EXPECT_EQ(handles, OnSoft() ? 0 : 1);
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.Name);
        Shaders mode(c.cpu || OnSoft() ? 0 : 1);
        EXPECT_EQ(c.Run(), -1);
        Image now = ReadGraph(dest);
        for (size_t i = 0; i < now.size(); i++) ASSERT_TRUE(Near(now[i], before[i], 0));
    }
    EXPECT_EQ(SetGraphFilterAlphaBlendOutput(2), -1);
    EXPECT_EQ(SetGraphFilterBilinearSampling(5), 0);
    EXPECT_EQ(GraphFilterState.BilinearOff, 0);
}

namespace {

const int SCENE_W = 640, SCENE_H = 480;

// A quad of the scene: corners in view space, drawn with depth into the current target.
void DrawSceneQuad(int texture, VEC3 a, VEC3 b, VEC3 c, VEC3 d)
{
    const COLOR_BGRA8 white = {255, 255, 255, 255};
    const VERTEX_3D_COLOR_UV v[6] = {{a, white, 0, 0}, {b, white, 1, 0}, {c, white, 0, 1},
                                     {c, white, 0, 1}, {b, white, 1, 0}, {d, white, 1, 1}};
    RenderTriangleList3DColorUV(v, 2, texture, 0);
}

} // namespace

// The occlusion of a scene rendered with a 24-bit depth buffer: flat planes, facing the camera or tilted,
// keep their colour; beside a step the far side darkens toward the occlusion colour.
TEST_F(GraphFilter, AmbientOcclusionOfFlatPlanesAndAStep)
{
    if (OnD3D9() || OnSoft()) {
        // Direct3D 9 and the software renderer have no ambient occlusion: the call succeeds and changes nothing.
        int out = MakeTarget(W, H);
        ASSERT_EQ(ApplyGraphFilterTo(source, out, IMAGE_FILTER_SSAO, source, 40.0, 1.0, 1000.0, 1.0, 0, 1.0), 0);
        for (const PX& p : ReadGraph(out)) ASSERT_TRUE(Near(p, PX{0, 0, 0, 0}, 0)) << Show(p);
        ASSERT_EQ(ApplyGraphFilter(source, IMAGE_FILTER_SSAO, source, 40.0, 1.0, 1000.0, 1.0, 0, 1.0), 0);
        const Image s = Fixture(7), now = ReadGraph(source);
        for (size_t i = 0; i < now.size(); i++) ASSERT_TRUE(Near(now[i], s[i], 0)) << i;
        DisposeGraph(out);
        return;
    }
    SetRenderTargetDepthBitDepth(24);
    int scene = HarvoTest::MakeRenderTarget(SCENE_W, SCENE_H);
    SetRenderTargetDepthBitDepth(16);
    int out = MakeTarget(SCENE_W, SCENE_H);
    int grey = HarvoTest::MakeSolidGraph(4, 4, 200, 160, 120);
    ASSERT_GE(scene, 0);
    ASSERT_GE(out, 0);
    ASSERT_GE(grey, 0);
    // A change of draw screen puts the camera back to its defaults: it is set after each.
    auto camera = [] {
        PointCamera(VEC3{0, 0, 0}, VEC3{0, 0, 1});
        UsePerspectiveCamera(60.0f * 3.14159265f / 180.0f);
        SetCameraClipRange(10.0f, 3000.0f);
    };
    EnableDepthTest3D(1);
    EnableDepthWrite3D(1);
    // The filtered scene; drawn holds the scene's own pixels.
    Image drawn;
    auto render = [&](const std::function<void()>& draw) {
        SetDrawTargetScreen(scene);
        camera();
        ClearDrawTarget(nullptr);
        ClearDrawTargetDepth(nullptr);
        draw();
        SetDrawTargetScreen(-2);
        camera();
        drawn = ReadGraph(scene);
        EXPECT_EQ(ApplyGraphFilterTo(scene, out, IMAGE_FILTER_SSAO, scene, 40.0, 1.0, 1000.0, 1.0, 0, 1.0), 0);
        return ReadGraph(out);
    };
    struct PLANE {
        const char* Name;
        VEC3 a, b, c, d;
    };
    const PLANE planes[] = {
        {"facing", {-3000, 3000, 600}, {3000, 3000, 600}, {-3000, -3000, 600}, {3000, -3000, 600}},
        {"tilted", {-3000, 1500, 900}, {3000, 1500, 900}, {-3000, -1500, 300}, {3000, -1500, 300}},
    };
    for (const PLANE& p : planes) {
        Image image = render([&] { DrawSceneQuad(grey, p.a, p.b, p.c, p.d); });
        ASSERT_EQ(image.size(), size_t(SCENE_W * SCENE_H)) << p.Name;
        ASSERT_EQ(drawn.size(), image.size());
        EXPECT_GT(drawn[240 * SCENE_W + 320].g, 40) << p.Name << ": the plane is drawn";
        int strays = 0;
        for (size_t i = 0; i < image.size(); i++) strays += Near(image[i], drawn[i], 2) ? 0 : 1;
        EXPECT_EQ(strays, 0) << p.Name;
    }
    // A near quad over the left half in front of a far plane, drawn first: the depth test keeps it in front.
    int red = HarvoTest::MakeSolidGraph(4, 4, 200, 40, 40);
    ASSERT_GE(red, 0);
    Image step = render([&] {
        DrawSceneQuad(red, {-1000, 1000, 400}, {0, 1000, 400}, {-1000, -1000, 400}, {0, -1000, 400});
        DrawSceneQuad(grey, {-3000, 3000, 800}, {3000, 3000, 800}, {-3000, -3000, 800}, {3000, -3000, 800});
    });
    DisposeGraph(red);
    ASSERT_EQ(step.size(), size_t(SCENE_W * SCENE_H));
    auto at = [&](int x, int y) { return step[size_t(y) * SCENE_W + x]; };
    auto scenePixel = [&](int x, int y) { return drawn[size_t(y) * SCENE_W + x]; };
    EXPECT_GT(scenePixel(160, 240).r, scenePixel(160, 240).g + 60) << "the near quad stays in front";
    EXPECT_LT(at(324, 240).r, scenePixel(324, 240).r - 20) << "the far side next to the step is occluded";
    EXPECT_TRUE(Near(at(600, 240), scenePixel(600, 240), 2)) << Show(at(600, 240));
    EXPECT_TRUE(Near(at(160, 240), scenePixel(160, 240), 2)) << "the near quad sees nothing above it: " << Show(at(160, 240));
    EnableDepthTest3D(0);
    EnableDepthWrite3D(0);
    // Without shaders the filter changes nothing.
    Shaders off(0);
    Image before = ReadGraph(out);
    EXPECT_EQ(ApplyGraphFilterTo(scene, out, IMAGE_FILTER_SSAO, scene, 40.0, 1.0, 1000.0, 1.0, 0xFFFFFF, 1.0), 0);
    Image after = ReadGraph(out);
    for (size_t i = 0; i < after.size(); i += 97) ASSERT_TRUE(Near(after[i], before[i], 0));
    DisposeGraph(grey);
    DisposeGraph(out);
    DisposeGraph(scene);
}
