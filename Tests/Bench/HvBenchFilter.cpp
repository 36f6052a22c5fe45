// Filter and blend speed on a 1024 x 1024 graph, Mpix/s, medians of three:
// every kind through the CPU bodies end to end (graph read, pixel loop,
// write back; the shaders-ready flag off), the same through the Direct3D 11
// passes, and for a set of kinds a plain C loop of the same formula over a raw
// ARGB buffer in this program. With "soft" it runs on the software renderer,
// where the CPU bodies serve every call, and leaves out the Direct3D 11 passes.
#include "HvBenchD3D11.h"
#include "HvBenchGraph.h"
#include "HvBenchSoft.h"

#include "HvBaseImage.h"
#include "HvGraphFilter.h"
#include "HvGraphicsGraph.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace Harvo;
using HarvoBench::FinishGraph;
using HarvoBench::MedianOfRounds;

namespace {

// A plain loop over raw ARGB words for the blends whose result per channel is
// s + ((t - s) x blend alpha): t from the per-channel formula, alpha kept from the source.
template <typename TARGET>
std::function<void(const uint32_t*, const uint32_t*, uint32_t*, int)> PlainBlend(TARGET target)
{
    // The formula is a template argument captured by value, so the compiler can inline it into the
    // pixel loop; only the outer call for the whole buffer goes through std::function.
    return [target](const uint32_t* s, const uint32_t* b, uint32_t* d, int n) {
        for (int i = 0; i < n; i++) {
            uint32_t out = s[i] & 0xFF000000u;
            // The alpha is scaled by 256 and the product shifted by 16, so it acts as alpha / 256.
            // For s 100, t 200 and alpha 128 the step is (100 x 32768) >> 16 = 50, giving 150.
            int ra = 256 * (b[i] >> 24);
            for (int c = 0; c < 24; c += 8) {
                int sv = (s[i] >> c) & 255, bv = (b[i] >> c) & 255;
                // The shift rounds down, also for negative steps: at alpha 255, going from 0 to
                // 255 stops at 254, while 255 to 0 does reach 0. With a target of 0 to 255 the
                // result stays in that range and cannot spill into the next channel.
                out |= static_cast<uint32_t>(sv + (((target(sv, bv) - sv) * ra) >> 16)) << c;
            }
            d[i] = out;
        }
    };
}

using PLAIN = std::function<void(const uint32_t*, const uint32_t*, uint32_t*, int)>;

// The alpha tables a plain loop would keep: [value][alpha] premultiplied and un-premultiplied.
struct PLAIN_TABLES {
    // Both tables round down. Mul[128][128] is 16384 / 255 = 64. Div gives 0 for alpha 0, where no
    // colour can be recovered, and stops at 255 when a colour exceeds its alpha.
    uint8_t Mul[256][256];
    uint8_t Div[256][256];
    // Soft light's f(s, b), worked out once as a plain loop would.
    uint8_t SoftLight[256][256];
};

// Filled on the first call and kept for the rest of the process. The flag is a plain bool, so
// calls have to come from one thread.
const PLAIN_TABLES& PlainTables()
{
    static PLAIN_TABLES t;
    static bool ready = false;
    if (ready) return t;
    for (int v = 0; v < 256; v++) {
        for (int a = 0; a < 256; a++) {
            t.Mul[v][a] = static_cast<uint8_t>(v * a / 255);
            t.Div[v][a] = static_cast<uint8_t>(a == 0 ? 0 : std::min(v * 255 / a, 255));
            // For soft light the second index is the blend value and sets an exponent from 2 down
            // to 0.5. Source 128 becomes 64 at blend 0 and 180 at blend 255. Blend 0 takes the
            // first branch, so 0.5 / bf never divides by zero.
            const float bf = a / 255.0f, k = a < 128 ? (1.0f - bf) * 2.0f : 0.5f / bf;
            const int f = static_cast<int>(255.0f * static_cast<float>(std::pow(static_cast<double>(v / 255.0f), static_cast<double>(k))));
            t.SoftLight[v][a] = static_cast<uint8_t>(std::max(0, std::min(255, f)));
        }
    }
    ready = true;
    return t;
}

// The premultiplied twins of PlainBlend: each channel un-premultiplied by its
// pixel's alpha, blended, and premultiplied again by the source alpha.
template <typename TARGET>
PLAIN PlainBlendPma(TARGET target)
{
    return [target](const uint32_t* s, const uint32_t* b, uint32_t* d, int n) {
        const PLAIN_TABLES& t = PlainTables();
        for (int i = 0; i < n; i++) {
            const uint32_t sa = s[i] >> 24, ba = b[i] >> 24;
            uint32_t out = s[i] & 0xFF000000u;
            int ra = 256 * ba;
            for (int c = 0; c < 24; c += 8) {
                // Each pixel is divided by its own alpha, so the formula sees straight colours on
                // both sides.
                int sv = t.Div[(s[i] >> c) & 255][sa], bv = t.Div[(b[i] >> c) & 255][ba];
                // The blended value is used as a table index, so a formula passed in here must
                // return 0 to 255.
                out |= static_cast<uint32_t>(t.Mul[sv + (((target(sv, bv) - sv) * ra) >> 16)][sa]) << c;
            }
            d[i] = out;
        }
    };
}

// The alpha kinds at ratio 255 (coverage h is the blend alpha): normal alpha (14)
// mixes colours weighted by the alphas, add alpha (15) adds them, multiple a only (16)
// multiplies the alphas; PM un-premultiplies the colours first and premultiplies by the result alpha.
template <int KIND, int PM>
PLAIN PlainAlphaBlend()
{
    // KIND and PM are template constants, so their tests can be settled at compile time and need
    // not cost anything per pixel.
    return [](const uint32_t* s, const uint32_t* b, uint32_t* d, int n) {
        const PLAIN_TABLES& t = PlainTables();
        for (int i = 0; i < n; i++) {
            const uint32_t sa = s[i] >> 24, h = b[i] >> 24;
            // a: the result alpha; w: what the colour sums are divided by.
            uint32_t a = 0, w = 0;
            if (KIND == 16) {
                const int m = static_cast<int>((sa * h) >> 8);
                // Moves the source alpha towards the product of both alphas by 255 / 256. With
                // alphas 200 and 128 the product is 100, the step is -100 after rounding down, and
                // the result is 100.
                a = static_cast<uint32_t>(static_cast<int>(sa) + (((m - static_cast<int>(sa)) * (256 * 255)) >> 16));
            } else {
                // The result alpha scaled by 256: two alphas of 128 give 16384 + 32768 = 49152, so
                // 192. Two alphas of 255 give 65535, which still shifts down to 255.
                const uint32_t wide = (256 - h) * sa + 256 * h;
                a = wide >> 8;
                // The divisor has to match the scale of the colour sums below: those of kind 14
                // carry the extra factor 256, those of kind 15 do not.
                w = KIND == 14 ? wide : a;
                // Happens only when both alphas are 0. The pixel is written as 0 and the divisions
                // below are skipped.
                if (w == 0) {
                    d[i] = 0;
                    continue;
                }
            }
            uint32_t out = a << 24;
            for (int c = 0; c < 24; c += 8) {
                uint32_t sv = (s[i] >> c) & 255, bv = (b[i] >> c) & 255;
                if (PM) {
                    sv = t.Div[sv][sa];
                    bv = t.Div[bv][h];
                }
                // Kind 14 is a weighted mean and needs no limit: colours 200 and 100 with both
                // alphas 128 give 133. Kind 15 is a sum and does: 200 + 200 at full alpha would be
                // 400 and becomes 255. Kind 16 keeps the source colour and does not divide, so its
                // w of 0 does no harm.
                uint32_t v = KIND == 16 ? sv
                             : KIND == 14 ? ((256 - h) * sa * sv + 256 * h * bv) / w
                                          : std::min(255u, (sa * sv + h * bv) / w);
                out |= static_cast<uint32_t>(PM ? t.Mul[v][a] : v) << c;
            }
            d[i] = out;
        }
    };
}

// The plain loop of a blend kind (17 to 33 the premultiplied twins of 0 to 16).
PLAIN PlainBlendOf(int kind)
{
    // Kind 20, for example, is the premultiplied twin of kind 3. Base 1 has no case below and
    // gives an empty function.
    const int pm = kind >= 17, base = kind % 17;
    // Wraps one formula in either the straight or the premultiplied loop, so each formula below is
    // written once for both.
    auto colour = [pm](auto f) { return pm ? PlainBlendPma(f) : PlainBlend(f); };
    switch (base) {
    case 0: return colour([](int, int bv) { return bv; });
    case 2: return colour([](int sv, int bv) { return (sv * bv) >> 8; });
    case 3: return colour([](int sv, int bv) { return std::max(sv - bv, 0); });
    case 4: return colour([](int sv, int bv) { return std::min(sv + bv, 255); });
    case 5: return colour([](int sv, int bv) { return 255 - (((255 - sv) * (255 - bv)) >> 8); });
    case 6:
    case 12:
        // Overlay and hard light share the arithmetic and differ only in which value is tested
        // against 128, source or blend. Source 200 and blend 100 give 443 - 255 = 188 in overlay.
        // Two values of 255 give 256, hence the limit.
        return colour([base](int sv, int bv) {
            int v = (base == 6 ? sv : bv) >= 128 ? ((512 * sv + 512 * bv - 2 * sv * bv) >> 8) - 255 : sv * bv / 128;
            return std::min(v, 255);
        });
    // A blend value of 255 is answered first, since it would make the divisor zero.
    case 7: return colour([](int sv, int bv) { return bv == 255 ? 255 : std::min(256 * sv / (255 - bv), 255); });
    // Adding 1 to the blend value keeps the divisor above zero. Source 200 and blend 127 give 255
    // - 256 x 55 / 128 = 145.
    case 8: return colour([](int sv, int bv) { return std::max(255 - 256 * (255 - sv) / (bv + 1), 0); });
    case 9: return colour([](int sv, int bv) { return std::min(sv, bv); });
    case 10: return colour([](int sv, int bv) { return std::max(sv, bv); });
    case 11: {
        // Fetching the tables here also fills them while the list of kinds is being built, before
        // main times anything.
        const PLAIN_TABLES* t = &PlainTables();
        return colour([t](int sv, int bv) { return static_cast<int>(t->SoftLight[sv][bv]); });
    }
    case 13: return colour([](int sv, int bv) { return std::min((256 * (sv + bv) - 2 * sv * bv) >> 8, 255); });
    // The alpha kinds cannot use the wrappers above, which keep the source alpha; these compute a
    // new one.
    case 14: return pm ? PlainAlphaBlend<14, 1>() : PlainAlphaBlend<14, 0>();
    case 15: return pm ? PlainAlphaBlend<15, 1>() : PlainAlphaBlend<15, 0>();
    case 16: return pm ? PlainAlphaBlend<16, 1>() : PlainAlphaBlend<16, 0>();
    default: return nullptr;
    }
}

const int SIDE = 1024;
// About 1.05 million pixels, so MPIX divided by the seconds of one run is the rate in Mpix/s.
const double MPIX = SIDE * SIDE / 1e6;

// A plain two-pass blur of a SIDE x SIDE image of ARGB words: per output byte the centre times W0 plus,
// for k = 1 .. half - 1, the four pixels at 2k - 1 and 2k on both sides (clamped to the line's ends)
// times Wk, halved; 16.16 weights from exp(-k k / 2 x), normalised over both sides.
std::function<void(const uint32_t*, const uint32_t*, uint32_t*, int)> PlainGauss(int half, float strength)
{
    // The pixel count is ignored: all buffers must hold SIDE x SIDE words. The arrays below fit a
    // half of 1 to 16; at 16, k reaches 15 and fills all 60 taps.
    return [half, strength](const uint32_t* s, const uint32_t*, uint32_t* d, int) {
        float weight[16], sum = 0.0f;
        for (int i = 0; i < half; i++) {
            weight[i] = static_cast<float>(std::exp(static_cast<double>(static_cast<float>(i * i) * -0.5f / strength)));
            // The centre counts once and every other weight twice, for its two sides. The
            // normalised weights are cut down to integers, so they add up to at most 65536 and a
            // channel cannot exceed 255.
            sum += i == 0 ? weight[i] : 2.0f * weight[i];
        }
        int w[16];
        for (int i = 0; i < half; i++) w[i] = static_cast<int>(weight[i] / sum * 65536.0f);
        // One buffer shared by both blur sizes and kept between calls, so only the first call pays
        // for allocating it. It also means two blurs must not run at the same time.
        static std::vector<uint32_t> work(SIDE * SIDE);
        // Rows top to bottom, pixels left to right; the neighbours along the row or along the column.
        auto pass = [&](const uint32_t* in, uint32_t* out, bool rows) {
            const int along = rows ? 1 : SIDE;
            for (int y = 0; y < SIDE; y++) {
                for (int x = 0; x < SIDE; x++) {
                    const int pos = rows ? x : y, base = rows ? y * SIDE : x;
                    // Positions beyond an edge are clamped to it, so the edge pixel repeats. The
                    // step is 1 along a row and SIDE along a column.
                    auto at = [&](int j) { return in[base + std::max(0, std::min(SIDE - 1, pos + j)) * along]; };
                    uint32_t taps[4 * 15];
                    for (int k = 1; k < half; k++) {
                        taps[4 * k - 4] = at(1 - 2 * k);
                        taps[4 * k - 3] = at(-2 * k);
                        taps[4 * k - 2] = at(2 * k - 1);
                        taps[4 * k - 1] = at(2 * k);
                    }
                    const uint32_t centre = in[y * SIDE + x];
                    uint32_t result = 0;
                    // Runs to 32, so alpha is blurred in the same way as the colours.
                    for (int c = 0; c < 32; c += 8) {
                        int sum = 0;
                        for (int k = 1; k < half; k++) {
                            const uint32_t* g = taps + 4 * k - 4;
                            sum += (((g[0] >> c) & 255) + ((g[1] >> c) & 255) + ((g[2] >> c) & 255) +
                                    ((g[3] >> c) & 255)) * w[k];
                        }
                        // Each weight was applied to two pixels on each side though it was
                        // normalised for one, so the sum is halved before the centre is added.
                        result |= static_cast<uint32_t>((((centre >> c) & 255) * w[0] + (sum >> 1)) >> 16) << c;
                    }
                    out[y * SIDE + x] = result;
                }
            }
        };
        // The second pass reads the finished result of the first. Neither can work in place, since
        // it would read neighbours that are already blurred.
        pass(s, work.data(), true);
        pass(work.data(), d, false);
    };
}

struct KIND_RUN {
    // Only a pointer, so the text must outlive the list: either a literal or a string with static
    // lifetime.
    const char* Name;
    // Receives graph handles, while Plain works on separate raw buffers, so the two are compared
    // for speed and not for equal output. Kinds that need only one input ignore the blend handle.
    std::function<int(int source, int blend, int dest)> Run;
    // The same formula as a plain loop over raw ARGB words; null when not measured.
    std::function<void(const uint32_t* s, const uint32_t* b, uint32_t* d, int n)> Plain;
};

// The weights for blue, green and red add up to 4094, not 4096, so white gives 254 and not 255.
uint32_t Lum(uint32_t p)
{
    return (466 * (p & 255) + 2404 * ((p >> 8) & 255) + 1224 * ((p >> 16) & 255)) >> 12;
}

// ---- Plain loops of the tone kinds (HSL, YUV, channel moves, premultiplied twins), the
// code a user would write over raw words with integer divisions in place of tables.

int Channel(uint32_t p, int shift)
{
    // Shift 0 is blue, 8 green, 16 red and 24 alpha; the three-element colour arrays below follow
    // the same order.
    return static_cast<int>((p >> shift) & 255);
}

// A pixel's colour made straight (c x 255 / a, at most 255) into blue, green, red.
void PlainStraight(uint32_t p, int c[3])
{
    const int a = Channel(p, 24);
    for (int i = 0; i < 3; i++) c[i] = a == 0 ? 0 : std::min(Channel(p, 8 * i) * 255 / a, 255);
}

// Takes straight colours. With premultiply set, each is multiplied by the alpha and divided by
// 255, rounding down.
uint32_t PlainJoin(const int c[3], uint32_t alpha, bool premultiply)
{
    uint32_t out = alpha << 24;
    for (int i = 0; i < 3; i++) {
        const uint32_t v = static_cast<uint32_t>(c[i]) & 255;
        out |= (premultiply ? v * alpha / 255 : v) << (8 * i);
    }
    return out;
}

// The HSL measures of blue, green, red: maximum, minimum, lightness, saturation and hue 0-1535.
struct PLAIN_HSL {
    // Sat runs from 0 to 256. Hue has six sectors of 256 steps, with red at 0, green at 512 and
    // blue at 1024.
    int Max, Min, L, Sat, Hue;
    // If neither is set, blue is the maximum or the colour is grey. Red wins a tie, so at most one
    // flag is true.
    bool RedMax, GreenMax;
    // How far blue, green and red lie below the maximum, scaled so that the distance to the
    // minimum is 256.
    int DB, DG, DR;
};

PLAIN_HSL PlainMeasure(const int c[3])
{
    PLAIN_HSL h = {};
    h.Max = std::max(c[0], std::max(c[1], c[2]));
    h.Min = std::min(c[0], std::min(c[1], c[2]));
    h.L = (h.Max + h.Min) >> 1;
    // Greys leave with saturation and hue 0, before the divisions by the range, which is 0 here.
    if (h.Max == h.Min) return h;
    const int d = h.Max - h.Min;
    h.Sat = d * 256 / (h.L <= 128 ? h.Max + h.Min : 512 - h.Max - h.Min);
    h.DB = (h.Max - c[0]) * 256 / d;
    h.DG = (h.Max - c[1]) * 256 / d;
    h.DR = (h.Max - c[2]) * 256 / d;
    h.RedMax = c[2] == h.Max;
    h.GreenMax = !h.RedMax && c[1] == h.Max;
    // Red 200, green 100 and blue 50 give DB 256 and DG 170, so hue 86, between red and yellow.
    // Only the red case can go negative, when blue exceeds green, and is then wrapped to the upper
    // end.
    h.Hue = h.RedMax ? h.DB - h.DG : h.GreenMax ? 512 + h.DR - h.DB : 1024 + h.DG - h.DR;
    if (h.Hue < 0) h.Hue += 1536;
    return h;
}

void PlainRebuild(const int pure[3], int sat, int l, int out[3])
{
    for (int i = 0; i < 3; i++) {
        // Pulls the pure colour towards 128 as saturation falls; at saturation 0 every channel is
        // exactly 128, whatever the hue.
        const int q = pure[i] + (((128 - pure[i]) * (256 - sat)) >> 8);
        // Up to lightness 128 the colour is scaled towards black, above it moved towards white. A
        // channel of 255 at full saturation gives 127 at lightness 64.
        out[i] = l <= 128 ? (q * l * 2) >> 8 : q + (((255 - q) * (l * 2 - 256)) >> 8);
    }
}

std::function<void(const uint32_t*, const uint32_t*, uint32_t*, int)> PlainBrightnessScale(int lo, int hi)
{
    return [lo, hi](const uint32_t* s, const uint32_t*, uint32_t* d, int n) {
        // 0xFF000 is 255 x 4096, so the factor is a 12-bit fixed-point scale; hi must differ from
        // lo. For 30 and 200 it is 6144, and lightness 115 becomes (85 x 6144) >> 12 = 127.
        const int f = 0xFF000 / (hi - lo);
        for (int i = 0; i < n; i++) {
            const int c[3] = {Channel(s[i], 0), Channel(s[i], 8), Channel(s[i], 16)};
            const PLAIN_HSL h = PlainMeasure(c);
            // Greys keep this start value. It has no effect on them, because their saturation of 0
            // makes PlainRebuild drop the hue.
            int pure[3] = {0, 0, 255};
            if (h.Max != h.Min) {
                // The maximum channel becomes 255, the minimum 0, and the middle one the
                // difference of the two distances. The comparison tells which of the other two
                // channels is the middle one.
                if (h.RedMax) {
                    pure[1] = h.DG < h.DB ? h.DB - h.DG : 0;
                    pure[0] = h.DG < h.DB ? 0 : h.DG - h.DB;
                } else if (h.GreenMax) {
                    pure[2] = h.DB < h.DR ? 0 : h.DB - h.DR;
                    pure[1] = 255;
                    pure[0] = h.DB < h.DR ? h.DR - h.DB : 0;
                } else {
                    pure[2] = h.DR < h.DG ? h.DG - h.DR : 0;
                    pure[1] = h.DR < h.DG ? 0 : h.DR - h.DG;
                    pure[0] = 255;
                }
            }
            int out[3];
            // The clamp sends lightness at or below lo to 0 and at or above hi to 255, so the
            // rebuild gets a value in its range.
            PlainRebuild(pure, h.Sat, std::max(0, std::min(255, ((h.L - lo) * f) >> 12)), out);
            d[i] = PlainJoin(out, s[i] >> 24, false);
        }
    };
}

// Hue shift in degrees, saturation and brightness as the application passes them.
std::function<void(const uint32_t*, const uint32_t*, uint32_t*, int)> PlainHsb(int hue, int saturation, int bright)
{
    return [=](const uint32_t* s, const uint32_t*, uint32_t* d, int n) {
        // Turns degrees into the 1536 hue steps: 90 degrees are 384.
        const int hh = static_cast<int>(hue / 360.0f * 6.0f * 256.0f);
        const float sv = saturation / 255.0f;
        // A positive saturation counts five times, a negative one once: 30 becomes 150, a gain of
        // 406 / 256, while -255 becomes -256 and removes all colour.
        const int ss = static_cast<int>((sv > 0 ? sv * 5.0f : sv) * 256.0f);
        const int bb = static_cast<int>(bright / 255.0f * 256.0f);
        for (int i = 0; i < n; i++) {
            int c[3] = {Channel(s[i], 0), Channel(s[i], 8), Channel(s[i], 16)};
            // Brightness is applied before the hue and saturation are measured. Zero or less
            // scales towards black, more than zero moves towards white: 100 with a bb of 10
            // becomes 106.
            for (int& x : c) x = bb <= 0 ? (x * (bb + 256)) >> 8 : x + (((255 - x) * bb) >> 8);
            const PLAIN_HSL h = PlainMeasure(c);
            int hv = h.Hue + hh;
            // One wrap is enough for shifts of up to a full turn either way; hue 1400 plus 384
            // becomes 248.
            hv = hv < 0 ? hv + 1536 : hv >= 1536 ? hv - 1536 : hv;
            const int sat = std::min((h.Sat * (ss + 256)) >> 8, 256), f = hv & 255;
            int pure[3] = {0, 0, 0};
            // The high part picks one of six sectors and f is the position inside it. One channel
            // is at 255, one at 0 and one rises or falls with f; the default is sector 5.
            switch (hv >> 8) {
            case 0: pure[2] = 255; pure[1] = f; break;
            case 1: pure[1] = 255; pure[2] = 255 - f; break;
            case 2: pure[1] = 255; pure[0] = f; break;
            case 3: pure[0] = 255; pure[1] = 255 - f; break;
            case 4: pure[0] = 255; pure[2] = f; break;
            default: pure[2] = 255; pure[0] = 255 - f; break;
            }
            int out[3];
            PlainRebuild(pure, sat, h.L, out);
            d[i] = PlainJoin(out, s[i] >> 24, false);
        }
    };
}

int PlainYuvChannel(int sum)
{
    // Sums carry 15 fraction bits. Both limits are tested before the shift, so the result is
    // always 0 to 255.
    return sum < 0 ? 0 : sum > 255 * 32768 ? 255 : sum >> 15;
}

// A whole-word luminance test on straight colours of premultiplied pixels.
uint32_t PlainStraightLum(uint32_t p)
{
    int c[3];
    PlainStraight(p, c);
    // Left scaled by 4096. Callers compare it with a threshold times 4096, which gives the same
    // answer as shifting first, or shift it themselves.
    return static_cast<uint32_t>(466 * c[0] + 2404 * c[1] + 1224 * c[2]);
}

void AddToneKinds(std::vector<KIND_RUN>& k, int gradient, int chroma420)
{
    using PLAIN = std::function<void(const uint32_t*, const uint32_t*, uint32_t*, int)>;
    // Gives a plain loop to a kind that is already in the list, found by name. A name that is not
    // found changes nothing, so the names here must match those in Kinds exactly.
    auto plainFor = [&k](const char* name, PLAIN plain) {
        for (KIND_RUN& run : k) {
            if (std::strcmp(run.Name, name) == 0) run.Plain = plain;
        }
    };
    plainFor("brightness scale", PlainBrightnessScale(30, 200));
    plainFor("hsb", PlainHsb(90, 30, 10));
    plainFor("un-premultiply", [](const uint32_t* s, const uint32_t*, uint32_t* d, int n) {
        for (int i = 0; i < n; i++) {
            int c[3];
            PlainStraight(s[i], c);
            d[i] = PlainJoin(c, s[i] >> 24, false);
        }
    });
    plainFor("yuv 4:4:4", [](const uint32_t* s, const uint32_t* b, uint32_t* d, int n) {
        for (int i = 0; i < n; i++) {
            // Luminance comes from the blue channel of the source, the two chroma values from blue
            // and green of the blend pixel, where 128 means no colour.
            const int y = Channel(s[i], 0) * 32768, u = Channel(b[i], 0) - 128, v = Channel(b[i], 8) - 128;
            // The factors are 1.772, 0.344, 0.714 and 1.402 times 32768. Luminance 100 with u at
            // 10 above the middle gives a blue of 117.
            const int c[3] = {PlainYuvChannel(y + 58064 * u), PlainYuvChannel(y - 11272 * u - 23396 * v),
                              PlainYuvChannel(y + 45940 * v)};
            d[i] = PlainJoin(c, 255, false);
        }
    });
    plainFor("rgba mix 2103", [](const uint32_t* s, const uint32_t*, uint32_t* d, int n) {
        // Alpha and green stay in place while red and blue change places: 0x11223344 becomes
        // 0x11443322.
        for (int i = 0; i < n; i++) d[i] = (s[i] & 0xFF00FF00u) | (s[i] >> 16 & 255) | (s[i] & 255) << 16;
    });
    // Ignores the pixel count and writes 256 x 256 pixels without gaps. The printed rate still
    // counts the source pixels, as for every kind.
    plainFor("down scale 4", [](const uint32_t* s, const uint32_t*, uint32_t* d, int) {
        for (int y = 0; y < SIDE / 4; y++) {
            for (int x = 0; x < SIDE / 4; x++) {
                uint32_t out = 0;
                for (int c = 0; c < 32; c += 8) {
                    uint32_t sum = 0;
                    for (int j = 0; j < 4; j++)
                        for (int i = 0; i < 4; i++) sum += (s[(y * 4 + j) * SIDE + x * 4 + i] >> c) & 255;
                    // Sixteen values add up to at most 4080, so the mean fits its byte; alpha is
                    // averaged too.
                    out |= (sum >> 4) << c;
                }
                d[y * (SIDE / 4) + x] = out;
            }
        }
    });
    // The numbers given to the filter and those in the plain loop describe the same job, here
    // threshold 100 and colour 0x102030; change both together.
    k.push_back({"bright clip pma", [](int s, int, int d) {
                     return ApplyGraphFilterTo(s, d, IMAGE_FILTER_BRIGHT_CLIP_PMA, 2, 100, 1, 0x102030, 255);
                 },
                 [](const uint32_t* s, const uint32_t*, uint32_t* d, int n) {
                     for (int i = 0; i < n; i++) d[i] = PlainStraightLum(s[i]) < 100 * 4096 ? 0xFF102030u : s[i];
                 }});
    k.push_back({"invert pma", [](int s, int, int d) { return ApplyGraphFilterTo(s, d, IMAGE_FILTER_INVERT_PMA); },
                 [](const uint32_t* s, const uint32_t*, uint32_t* d, int n) {
                     for (int i = 0; i < n; i++) {
                         int c[3];
                         PlainStraight(s[i], c);
                         // Inversion needs the straight colour. For colour 64 at alpha 128 that is
                         // 127, inverted 128, and 64 again once premultiplied.
                         for (int& x : c) x = 255 - x;
                         d[i] = PlainJoin(c, s[i] >> 24, true);
                     }
                 }});
    k.push_back({"level pma", [](int s, int, int d) {
                     return ApplyGraphFilterTo(s, d, IMAGE_FILTER_LEVEL_PMA, 20, 230, 150, 0, 255);
                 },
                 [](const uint32_t* s, const uint32_t*, uint32_t* d, int n) {
                     // Built inside the timed body, so its 256 powers count in the plain loop's
                     // time.
                     int table[256];
                     for (int i = 0; i < 256; i++) {
                         // 210 is 230 - 20, the input range, so an input of 125 lands at 128.
                         int v = std::max(0, std::min(255, (i - 20) * 256 / 210));
                         // An exponent of 1 / 1.5 for the argument 150. The 128 from input 125
                         // becomes 161 and then 160, as the product with 255 is shifted by 8 and
                         // not divided by 255; the highest entry is 254.
                         table[i] = static_cast<int>(std::pow(v / 255.0f, 1.0f / 1.5f) * 255.0f) * 255 >> 8;
                     }
                     for (int i = 0; i < n; i++) {
                         int c[3];
                         PlainStraight(s[i], c);
                         for (int& x : c) x = table[x];
                         d[i] = PlainJoin(c, s[i] >> 24, true);
                     }
                 }});
    k.push_back({"two colour pma", [](int s, int, int d) {
                     return ApplyGraphFilterTo(s, d, IMAGE_FILTER_TWO_COLOR_PMA, 128, 0, 255, 0xFFFFFF, 255);
                 },
                 [](const uint32_t* s, const uint32_t*, uint32_t* d, int n) {
                     for (int i = 0; i < n; i++) d[i] = PlainStraightLum(s[i]) < 128 * 4096 ? 0xFF000000u : 0xFFFFFFFFu;
                 }});
    k.push_back({"replacement pma", [](int s, int, int d) {
                     return ApplyGraphFilterTo(s, d, IMAGE_FILTER_REPLACEMENT_PMA, 1, 2, 3, 4, 5, 6, 7, 8);
                 },
                 [](const uint32_t* s, const uint32_t*, uint32_t* d, int n) {
                     for (int i = 0; i < n; i++) {
                         int c[3];
                         PlainStraight(s[i], c);
                         const bool match = c[2] == 1 && c[1] == 2 && c[0] == 3 && s[i] >> 24 == 4;
                         // The new colours 5, 6 and 7 premultiplied by alpha 8 all round down to
                         // 0, so only the alpha is left.
                         d[i] = match ? 0x08000000u : s[i];
                     }
                 }});
    // Chroma of half the width and height; the plain loop reads the blend buffer as a 512-wide chroma plane.
    k.push_back({"yuv 4:2:0", [chroma420](int s, int, int d) {
                     // Run has no parameter for a third graph, so the half-size chroma graph is
                     // captured by value.
                     return ApplyGraphFilterTo(s, d, IMAGE_FILTER_Y2UV1_TO_RGB, chroma420);
                 },
                 [](const uint32_t* s, const uint32_t* b, uint32_t* d, int) {
                     for (int y = 0; y < SIDE; y++) {
                         // One chroma pixel serves a 2 x 2 block: pixel (513, 3) reads row 1,
                         // column 256, which is word 768.
                         const uint32_t* chroma = b + (y / 2) * (SIDE / 2);
                         for (int x = 0; x < SIDE; x++) {
                             const int i = y * SIDE + x;
                             const uint32_t c = chroma[x / 2];
                             const int yv = Channel(s[i], 0) * 32768, u = Channel(c, 0) - 128, v = Channel(c, 8) - 128;
                             const int out[3] = {PlainYuvChannel(yv + 58064 * u),
                                                 PlainYuvChannel(yv - 11272 * u - 23396 * v),
                                                 PlainYuvChannel(yv + 45940 * v)};
                             d[i] = PlainJoin(out, 255, false);
                         }
                     }
                 }});
    // Both variants share one body. The lambdas capture pm by value, because they are called long
    // after the loop variable is gone.
    for (int pm : {0, 1}) {
        k.push_back({pm ? "gradient map pma" : "gradient map",
                     [gradient, pm](int s, int, int d) {
                         return ApplyGraphFilterTo(s, d, pm ? IMAGE_FILTER_GRADIENT_MAP_PMA : IMAGE_FILTER_GRADIENT_MAP,
                                                   gradient, 0);
                     },
                     [pm](const uint32_t* s, const uint32_t* b, uint32_t* d, int n) {
                         // The blend buffer's first row stands for the gradient.
                         for (int i = 0; i < n; i++) d[i] = b[(pm ? PlainStraightLum(s[i]) : 466 * Channel(s[i], 0) +
                                                                    2404 * Channel(s[i], 8) + 1224 * Channel(s[i], 16)) >> 12];
                     }});
    }
}

std::vector<KIND_RUN> Kinds(int gradient, int chroma420)
{
    std::vector<KIND_RUN> k;
    k.push_back({"mono", [](int s, int, int d) { return ApplyGraphFilterTo(s, d, IMAGE_FILTER_MONO, 0, 0); },
                 [](const uint32_t* s, const uint32_t*, uint32_t* d, int n) {
                     for (int i = 0; i < n; i++) {
                         uint32_t l = Lum(s[i]);
                         d[i] = (s[i] & 0xFF000000u) | l << 16 | l << 8 | l;
                     }
                 }});
    k.push_back({"gauss 8", [](int s, int, int d) { return ApplyGraphFilterTo(s, d, IMAGE_FILTER_GAUSS, 8, 100); },
                 PlainGauss(4, 1.0f)});
    k.push_back({"gauss 32", [](int s, int, int d) { return ApplyGraphFilterTo(s, d, IMAGE_FILTER_GAUSS, 32, 400); },
                 PlainGauss(16, 4.0f)});
    // The empty plain loops in this function are filled in by AddToneKinds, which finds the
    // entries by name.
    k.push_back({"down scale 4", [](int s, int, int d) { return ApplyGraphFilterTo(s, d, IMAGE_FILTER_DOWN_SCALE, 4); }, nullptr});
    k.push_back({"bright clip", [](int s, int, int d) {
                     return ApplyGraphFilterTo(s, d, IMAGE_FILTER_BRIGHT_CLIP, 2, 100, 1, 0x102030, 255);
                 },
                 [](const uint32_t* s, const uint32_t*, uint32_t* d, int n) {
                     for (int i = 0; i < n; i++) d[i] = Lum(s[i]) < 100 ? 0xFF102030u : s[i];
                 }});
    k.push_back({"brightness scale", [](int s, int, int d) {
                     return ApplyGraphFilterTo(s, d, IMAGE_FILTER_BRIGHTNESS_SCALE, 30, 200);
                 }, nullptr});
    k.push_back({"hsb", [](int s, int, int d) { return ApplyGraphFilterTo(s, d, IMAGE_FILTER_HSB, 0, 90, 30, 10); }, nullptr});
    k.push_back({"invert", [](int s, int, int d) { return ApplyGraphFilterTo(s, d, IMAGE_FILTER_INVERT); },
                 [](const uint32_t* s, const uint32_t*, uint32_t* d, int n) {
                     // Flipping all bits of a byte equals 255 minus its value; the mask leaves
                     // alpha alone.
                     for (int i = 0; i < n; i++) d[i] = s[i] ^ 0x00FFFFFFu;
                 }});
    k.push_back({"level", [](int s, int, int d) { return ApplyGraphFilterTo(s, d, IMAGE_FILTER_LEVEL, 20, 230, 150, 0, 255); },
                 [](const uint32_t* s, const uint32_t*, uint32_t* d, int n) {
                     int table[256];
                     for (int i = 0; i < 256; i++) {
                         int k = std::max(0, std::min(255, (i - 20) * 256 / 210));
                         table[i] = static_cast<int>(std::pow(k / 255.0f, 1.0f / 1.5f) * 255.0f) * 255 >> 8;
                     }
                     for (int i = 0; i < n; i++) {
                         uint32_t p = s[i];
                         d[i] = (p & 0xFF000000u) | table[(p >> 16) & 255] << 16 | table[(p >> 8) & 255] << 8 |
                                table[p & 255];
                     }
                 }});
    k.push_back({"two colour", [](int s, int, int d) {
                     return ApplyGraphFilterTo(s, d, IMAGE_FILTER_TWO_COLOR, 128, 0, 255, 0xFFFFFF, 255);
                 },
                 [](const uint32_t* s, const uint32_t*, uint32_t* d, int n) {
                     for (int i = 0; i < n; i++) d[i] = Lum(s[i]) < 128 ? 0xFF000000u : 0xFFFFFFFFu;
                 }});
    k.push_back({"replacement", [](int s, int, int d) {
                     return ApplyGraphFilterTo(s, d, IMAGE_FILTER_REPLACEMENT, 1, 2, 3, 4, 5, 6, 7, 8);
                 },
                 [](const uint32_t* s, const uint32_t*, uint32_t* d, int n) {
                     // Tests the whole word at once: alpha 4, red 1, green 2, blue 3, in the order
                     // the filter's arguments give them as red, green, blue, alpha.
                     for (int i = 0; i < n; i++) d[i] = s[i] == 0x04010203u ? 0x08050607u : s[i];
                 }});
    k.push_back({"premultiply", [](int s, int, int d) { return ApplyGraphFilterTo(s, d, IMAGE_FILTER_PREMULTIPLIED_ALPHA); },
                 [](const uint32_t* s, const uint32_t*, uint32_t* d, int n) {
                     for (int i = 0; i < n; i++) {
                         uint32_t a = s[i] >> 24, out = s[i] & 0xFF000000u;
                         for (int c = 0; c < 24; c += 8) out |= (((s[i] >> c) & 255) * a >> 8) << c;
                         d[i] = out;
                     }
                 }});
    k.push_back({"un-premultiply", [](int s, int, int d) {
                     return ApplyGraphFilterTo(s, d, IMAGE_FILTER_INTERPOLATED_ALPHA);
                 }, nullptr});
    k.push_back({"yuv 4:4:4", [](int s, int b, int d) { return ApplyGraphFilterTo(s, d, IMAGE_FILTER_Y2UV1_TO_RGB, b); },
                 nullptr});
    k.push_back({"rgba mix 2103", [](int s, int b, int d) {
                     return ApplyGraphBlendTo(s, b, d, 255, IMAGE_BLEND_RGBA_MIX, 2, 1, 0, 3);
                 }, nullptr});
    // Indexed by kind % 17, so a premultiplied twin shares the name of its straight kind. The
    // empty entry belongs to the kinds skipped below.
    static const char* const BLENDS[17] = {"normal", "", "multiple", "difference", "add", "screen", "overlay", "dodge",
                                           "burn", "darken", "lighten", "soft light", "hard light", "exclusion",
                                           "normal alpha", "add alpha", "multiple a only"};
    for (int kind = 0; kind < IMAGE_BLEND_NUM; kind++) {
        // These two have base 1, for which there is neither a name nor a plain formula.
        if (kind == 1 || kind == 18) continue;
        // The entries of k keep pointers into these strings, so the vector is static and gets its
        // full size at once; growing it later could move the strings and leave the pointers
        // dangling.
        static std::vector<std::string> names(IMAGE_BLEND_NUM);
        names[kind] = std::string("blend ") + BLENDS[kind % 17] + (kind >= 17 ? " pma" : "");
        const PLAIN plain = PlainBlendOf(kind);
        k.push_back({names[kind].c_str(),
                     [kind](int s, int b, int d) { return ApplyGraphBlendTo(s, b, d, 255, kind); }, plain});
    }
    // Has to come after the kinds above are in the list, since it looks some of them up by name
    // before adding its own.
    AddToneKinds(k, gradient, chroma420);
    return k;
}

} // namespace

int main(int argc, char** argv)
{
    const bool soft = argc > 1 && std::strcmp(argv[1], "soft") == 0;
    int width = 0, height = 0;
    if (soft ? !HarvoBench::StartOnSoftware(&width, &height) : !HarvoBench::StartOnDirect3D11(&width, &height)) return 1;
    const int source = HarvoBench::MakeNoiseGraph(SIDE, SIDE), blend = HarvoBench::MakeNoiseGraph(SIDE, SIDE);
    const int gradient = HarvoBench::MakeNoiseGraph(256, 4), chroma420 = HarvoBench::MakeNoiseGraph(SIDE / 2, SIDE / 2);
    GRAPH_SETUP_PARAM param = {};
    Graphics_InitScreenSetupParams(&param, 32, 1);
    const int dest = Graphics_CreateEmptyGraph(&param, SIDE, SIDE, 0, 0, 0, 0, 0);
    // The plain loops use these buffers and never touch the graphs, so their times hold no library
    // work.
    std::vector<uint32_t> s(SIDE * SIDE), b(SIDE * SIDE), d(SIDE * SIDE);
    for (int i = 0; i < SIDE * SIDE; i++) {
        // The unsigned product wraps and spreads the index over all four bytes, so alphas and
        // colours vary from pixel to pixel and the data is the same on every run.
        s[i] = i * 2654435761u;
        b[i] = i * 40503u + 7;
    }
    std::printf("%s\n%-26s %12s %12s %12s %8s\n", soft ? "software renderer" : "Direct3D 11", "kind (Mpix/s)",
                "CPU body", "plain loop", soft ? "" : "Direct3D 11", "ratio");
    for (const KIND_RUN& k : Kinds(gradient, chroma420)) {
        double cpu = 0, gpu = 0, plain = 0;
        {
            const int saved = GraphicsState.Caps.ShadersAvailable;
            GraphicsState.Caps.ShadersAvailable = 0;
            cpu = MedianOfRounds([&] { k.Run(source, blend, dest); });
            // Must be put back before the next timing, which would otherwise not go through the
            // shaders.
            GraphicsState.Caps.ShadersAvailable = saved;
        }
        if (!soft) {
            gpu = MedianOfRounds([&] {
                k.Run(source, blend, dest);
                // Direct3D 11 calls mostly queue work, so the graph is finished inside the timed
                // body; otherwise only the issuing of the calls would be measured.
                FinishGraph(dest);
            });
        }
        // The test is needed because calling an empty std::function throws.
        if (k.Plain) plain = MedianOfRounds([&] { k.Plain(s.data(), b.data(), d.data(), SIDE * SIDE); });
        char gpuText[32] = "";
        // Stays empty on the software renderer, where gpu is 0 and must not be used as a divisor.
        if (!soft) std::snprintf(gpuText, sizeof(gpuText), "%.1f", MPIX / gpu);
        const char* slower = !soft && gpu > cpu ? "  (Direct3D 11 slower than CPU)" : "";
        if (k.Plain) {
            // The ratio is the plain loop's time over the CPU body's, so above 1 the library's CPU
            // body is faster; the Direct3D 11 figure plays no part in it.
            std::printf("%-26s %12.1f %12.1f %12s %8.2f%s\n", k.Name, MPIX / cpu, MPIX / plain, gpuText, plain / cpu,
                        slower);
        } else {
            std::printf("%-26s %12.1f %12s %12s %8s%s\n", k.Name, MPIX / cpu, "-", gpuText, "-", slower);
        }
    }
    EndLibrary();
    return 0;
}
