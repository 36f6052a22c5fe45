// Software blitters: every blend mode, source kind, blend image, bright colour
// and transparency setting of the plain and the scaled blit on 16-bit and
// 32-bit images against a reference written from the channel formulas; known
// pixel values; the skip-table walk; clipping; stepping and mirroring.
#include "HvMemImg.h"
#include "HvMemImgBlit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

using namespace Harvo;

namespace {

enum KIND { KIND_PALETTE, KIND_PLAIN, KIND_ALPHA };
enum CLASS { CLASS_SKIP, CLASS_OPAQUE, CLASS_TRANSLUCENT };

const int MODES[] = {0, 1, 2, 3, 4, 10, 11};

struct DRAW_SETTINGS {
    int Mode;
    int Param;
    uint32_t Bright;
};

void ApplySettings(const DRAW_SETTINGS& s, const RECT& area)
{
    MemImg_SetDrawArea(&area);
    MemImg_SetDrawBlendMode(s.Mode, s.Param);
    MemImg_SetDrawBright(s.Bright);
}

// ---- Reference: the channel formulas written out one by one.
int64_t FloorDiv(int64_t a, int64_t b)
{
    int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

struct CHANNELS {
    int V[3]; // blue, green, red
};

int Width16(int c)
{
    return c == 1 ? 6 : 5;
}

CHANNELS Split(bool wide, uint32_t v)
{
    if (wide) return {{int(v & 255), int((v >> 8) & 255), int((v >> 16) & 255)}};
    return {{int(v & 31), int((v >> 5) & 63), int((v >> 11) & 31)}};
}

uint32_t Join(bool wide, const CHANNELS& c)
{
    if (wide) return uint32_t(c.V[0]) | uint32_t(c.V[1]) << 8 | uint32_t(c.V[2]) << 16;
    return uint32_t(c.V[0]) | uint32_t(c.V[1]) << 5 | uint32_t(c.V[2]) << 11;
}

int BrightByte(uint32_t bright, int c)
{
    return (bright >> (8 * c)) & 255;
}

bool IsWhite(uint32_t bright)
{
    return (bright & 0xFFFFFF) == 0xFFFFFF;
}

int ApplyBright(uint32_t bright, int c, int v)
{
    return IsWhite(bright) ? v : BrightByte(bright, c) * v / 255;
}

struct REF_PIXEL {
    bool Wide;
    int Kind;
    DRAW_SETTINGS S; // mode after the parameter shortcut
    bool Blend;
    int Level;
    bool UseAlpha;
    uint32_t Color; // palette entry or pixel (32-bit: all four bytes)
    int Alpha;
    uint32_t Dest;
};

uint32_t RefInterpolate(const REF_PIXEL& p)
{
    int mode = p.S.Mode;
    bool white = IsWhite(p.S.Bright);
    if (mode == 0 && !p.Blend && !p.UseAlpha && white) return p.Wide ? p.Color : p.Color & 0xFFFF;
    CHANNELS d = Split(p.Wide, p.Dest), s = Split(p.Wide, p.Color), out;
    int64_t product = 1;
    int count = 0;
    if (mode != 0) product *= p.S.Param, count++;
    if (p.Blend) product *= p.Level, count++;
    if (p.UseAlpha) product *= p.Alpha, count++;
    for (int c = 0; c < 3; c++) {
        int n = p.Wide ? 8 : Width16(c);
        int max = (1 << n) - 1;
        int x = mode == 10 ? ApplyBright(p.S.Bright, c, max - s.V[c])
                : mode == 11 ? ApplyBright(p.S.Bright, c, s.V[c]) * d.V[c] / (1 << n)
                             : ApplyBright(p.S.Bright, c, s.V[c]);
        int dc = d.V[c];
        if (count == 0) {
            out.V[c] = x;
        } else if (!p.Wide && count == 1 && mode != 0) {
            out.V[c] = dc + (x - dc) * p.S.Param / 255; // truncated toward zero
        } else if (!p.Wide && mode == 11 && p.Kind == KIND_ALPHA && p.UseAlpha && !p.Blend && white && c == 1) {
            int h = s.V[c] * dc / 2;
            out.V[c] = int(FloorDiv(int64_t(dc) * (1 << 21) + int64_t(h - 32 * dc) * p.Alpha * p.S.Param, 1 << 21));
        } else {
            out.V[c] = int(dc + FloorDiv(int64_t(x - dc) * product, int64_t(1) << (8 * count)));
        }
    }
    uint32_t keep = p.Wide ? p.Dest & 0xFF000000 : 0;
    return keep | Join(p.Wide, out);
}

uint32_t RefMultiply(const REF_PIXEL& p)
{
    CHANNELS d = Split(p.Wide, p.Dest), s = Split(p.Wide, p.Color), out;
    uint64_t weight = 1;
    int count = 0;
    if (p.Blend) weight *= p.Level, count++;
    if (p.UseAlpha) weight *= p.Alpha, count++;
    for (int c = 0; c < 3; c++) {
        int n = p.Wide ? 8 : Width16(c);
        uint64_t v = uint64_t(ApplyBright(p.S.Bright, c, s.V[c])) * d.V[c] * weight;
        out.V[c] = int(v / (uint64_t(1) << (n + 8 * count)));
    }
    return (p.Wide ? p.Dest & 0xFF000000 : 0) | Join(p.Wide, out);
}

// The scaled source of the add and subtract modes, channel by channel.
CHANNELS RefAddSource(const REF_PIXEL& p)
{
    CHANNELS s = Split(p.Wide, p.Color), out;
    int P = p.S.Param;
    for (int c = 0; c < 3; c++) {
        int x = s.V[c];
        int b = ApplyBright(p.S.Bright, c, x);
        int v;
        if (p.Wide) {
            if (!p.Blend && !p.UseAlpha) v = P * b / 255;
            else if (p.Blend && p.UseAlpha) v = int(uint64_t(b) * p.Level * p.Alpha * P >> 24);
            else v = int(uint64_t(b) * (p.Blend ? p.Level : p.Alpha) * P >> 16);
        } else {
            int t;
            if (p.Blend && p.UseAlpha) t = int(uint64_t(b) * p.Level * p.Alpha >> 16);
            else if (p.Blend) t = b * p.Level >> 8;
            else if (p.UseAlpha) t = ApplyBright(p.S.Bright, c, x * p.Alpha >> 8);
            else t = b;
            v = P * t / 255;
        }
        out.V[c] = v;
    }
    return out;
}

uint32_t RefAdd(const REF_PIXEL& p)
{
    CHANNELS s = RefAddSource(p), d = Split(p.Wide, p.Dest), out;
    if (p.Wide) {
        int carry = 0;
        for (int c = 0; c < 3; c++) {
            int sum = c == 0 ? s.V[c] + d.V[c] : (s.V[c] & 0xFE) + (d.V[c] & 0xFE) + carry;
            carry = sum > 255;
            out.V[c] = sum > 255 ? 255 : sum;
            if (c > 0) out.V[c] |= (s.V[c] | d.V[c]) & 1;
        }
        return uint32_t(carry) << 24 | Join(true, out);
    }
    int carryB = s.V[0] + d.V[0] > 31;
    out.V[0] = carryB ? 31 : s.V[0] + d.V[0];
    int highG = (s.V[1] >> 1) + (d.V[1] >> 1);
    int carryG = highG > 31;
    out.V[1] = (carryG ? 62 : highG << 1) | ((s.V[1] | d.V[1]) & 1) | carryB;
    int highR = (s.V[2] >> 1) + (d.V[2] >> 1);
    out.V[2] = highR > 15 ? 31 : (highR << 1) | ((s.V[2] | d.V[2]) & 1) | carryG;
    return Join(false, out);
}

uint32_t RefSub(const REF_PIXEL& p)
{
    CHANNELS s = RefAddSource(p), d = Split(p.Wide, p.Dest), out;
    if (p.Wide) {
        int borrow = 0;
        for (int c = 0; c < 3; c++) {
            int v = c == 0 ? d.V[c] - s.V[c] : (d.V[c] | 1) - (s.V[c] & 0xFE) - borrow;
            borrow = v < 0;
            out.V[c] = v < 0 ? 0 : v;
        }
        return Join(true, out);
    }
    out.V[0] = d.V[0] >= s.V[0] ? d.V[0] - s.V[0] : 0;
    int g = (d.V[1] >> 1) - (s.V[1] >> 1);
    out.V[1] = g < 0 ? 0 : 2 * g;
    int r = (d.V[2] | 1) - (s.V[2] & 30) - (g < 0 ? 1 : 0);
    out.V[2] = r < 0 ? 0 : r;
    return Join(false, out);
}

uint32_t RefBlend(const REF_PIXEL& p)
{
    switch (p.S.Mode) {
    case 2: return RefAdd(p);
    case 3: return RefSub(p);
    case 4: return RefMultiply(p);
    default: return RefInterpolate(p);
    }
}

// Which operation a source pixel gets. A plain draw with the test off copies
// alpha sources in mode 0 without blend image or bright.
int RefClass(int kind, bool trans, uint32_t key, uint32_t transColor, int alpha, bool plainCopy)
{
    if (kind != KIND_ALPHA) return trans && key == transColor ? CLASS_SKIP : CLASS_OPAQUE;
    if (!trans) return plainCopy ? CLASS_OPAQUE : CLASS_TRANSLUCENT;
    if (alpha == 0) return CLASS_SKIP;
    return alpha == 255 ? CLASS_OPAQUE : CLASS_TRANSLUCENT;
}

// The mode a draw runs, or -1 when it draws nothing.
int RefEffectiveMode(int mode, int param, int kind)
{
    if (mode == 1 && param == 255) return 0;
    if ((mode == 1 || mode == 2) && param == 0) return -1;
    if (mode == 3 && param == 0 && kind != KIND_PALETTE) return -1;
    for (int m : MODES) {
        if (m == mode) return mode;
    }
    return -1;
}

// ---- Images.
class Image {
public:
    Image(int type, int width, int height, int palette = 0, int alpha = 0, int extra = 0)
    {
        EXPECT_EQ(MemImg_Create(&M, width, height, -1, 0, type, palette, alpha, extra, nullptr), 0);
        for (int y = 0; y < height; y++) memset(Row(y), 0, size_t(M.Base->Pitch));
    }
    ~Image() { MemImg_Free(&M); }
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    uint8_t* Row(int y) { return M.Pixels + ptrdiff_t(y) * M.Base->Pitch; }
    int Bytes() const { return MemImg_PixelBytes(&M); }
    uint32_t Get(int x, int y) { return MemImg_GetPixelRaw(&M, x, y); }
    void Set(int x, int y, uint32_t v) { memcpy(Row(y) + x * Bytes(), &v, size_t(Bytes())); }
    void SetPalette(int i, uint32_t v, bool wide) { memcpy(M.Base->Palette + i * (wide ? 4 : 2), &v, wide ? 4 : 2); }
    uint32_t PaletteEntry(int i, bool wide)
    {
        uint32_t v = 0;
        memcpy(&v, M.Base->Palette + i * (wide ? 4 : 2), wide ? 4 : 2);
        return v;
    }
    // Builds the run table of the current pixels as the image module does.
    void BuildSkipTable()
    {
        uint8_t* out = M.Base->SkipTable;
        for (int y = 0; y < M.Height; y++) {
            int x = 0;
            while (x < M.Width) {
                int kind = PixelRunKind(x, y), n = 1;
                while (x + n < M.Width && n < 64 && PixelRunKind(x + n, y) == kind) n++;
                *out++ = uint8_t((kind << 6) | (n - 1));
                x += n;
            }
            *out++ = 0xC0;
        }
        M.Base->SkipTableValid = 1;
    }
    MEMIMG M{};

private:
    int PixelRunKind(int x, int y)
    {
        uint32_t v = Get(x, y);
        if (M.Base->UseAlpha) {
            int a = M.Base->ColorType == 1 ? int(v >> 24) : int((v >> 16) & 255);
            return a == 0 ? 0 : a == 255 ? 1 : 2;
        }
        return v == M.Base->TransColor ? 0 : 1;
    }
};

struct BLIT_CASE {
    bool Wide;
    int Kind;
    DRAW_SETTINGS S;
    bool Blend;
    int Trans;
};

std::string Describe(const BLIT_CASE& c)
{
    char text[160];
    snprintf(text, sizeof text, "%s kind %d mode %d param %d bright %06X blend %d trans %d", c.Wide ? "32" : "16",
             c.Kind, c.S.Mode, c.S.Param, unsigned(c.S.Bright & 0xFFFFFF), c.Blend, c.Trans);
    return text;
}

// A source with every class of pixel, its palette, a destination and a blend image, all random.
struct SCENE {
    SCENE(const BLIT_CASE& c, int width, int height, int destWidth, int destHeight, std::mt19937& rng)
        : Case(c), Source(c.Wide ? 1 : 0, width, height, c.Kind == KIND_PALETTE, c.Kind == KIND_ALPHA, 1),
          Dest(c.Wide ? 1 : 0, destWidth, destHeight), Blend(2, width, height)
    {
        std::uniform_int_distribution<uint32_t> any;
        Source.M.Base->TransColor = c.Kind == KIND_PALETTE ? 3 : (c.Wide ? 0x00FF00FFu : 0xF81Fu);
        for (int i = 0; i < 256 && c.Kind == KIND_PALETTE; i++) Source.SetPalette(i, any(rng), c.Wide);
        for (int y = 0; y < height; y++) {
            for (int x = 0; x < width; x++) {
                uint32_t v = any(rng);
                int pick = (x + 3 * y) % 7;
                if (c.Kind == KIND_PALETTE) v = pick == 0 ? 3 : v & 255;
                else if (c.Kind == KIND_PLAIN) v = pick == 0 ? Source.M.Base->TransColor : v;
                else {
                    uint32_t alpha = pick == 0 ? 0 : pick == 1 ? 255 : (v >> 24);
                    v = c.Wide ? (v & 0xFFFFFF) | alpha << 24 : (v & 0xFFFF) | alpha << 16 | (v & 0xFF000000);
                }
                Source.Set(x, y, v);
                Blend.Set(x, y, any(rng) & 255);
            }
        }
        for (int y = 0; y < destHeight; y++) {
            for (int x = 0; x < destWidth; x++) Dest.Set(x, y, any(rng));
        }
        // A ramp of levels with both ends present.
        MemImg_BuildLevelTable(100, 80);
    }

    uint32_t Expected(int sx, int sy, uint32_t dest, bool plain)
    {
        const BLIT_CASE& c = Case;
        int mode = RefEffectiveMode(c.S.Mode, c.S.Param, c.Kind);
        if (mode < 0) return dest;
        uint32_t raw = Source.Get(sx, sy);
        REF_PIXEL p = {};
        p.Wide = c.Wide;
        p.Kind = c.Kind;
        p.S = {mode, c.S.Param, c.S.Bright};
        p.Blend = c.Blend;
        p.Level = MemImgLevelTable[Blend.Get(sx, sy)];
        p.Dest = dest;
        p.Alpha = c.Kind != KIND_ALPHA ? 255 : c.Wide ? int(raw >> 24) : int((raw >> 16) & 255);
        p.Color = c.Kind == KIND_PALETTE ? Source.PaletteEntry(int(raw), c.Wide)
                  : c.Kind == KIND_ALPHA && !c.Wide ? raw & 0xFFFF
                                                    : raw;
        bool plainCopy = plain && mode == 0 && !c.Blend && IsWhite(c.S.Bright);
        int cls = RefClass(c.Kind, c.Trans != 0, raw, Source.M.Base->TransColor, p.Alpha, plainCopy);
        if (cls == CLASS_SKIP) return dest;
        p.UseAlpha = cls == CLASS_TRANSLUCENT;
        return RefBlend(p);
    }

    BLIT_CASE Case;
    Image Source;
    Image Dest;
    Image Blend;
};

std::vector<BLIT_CASE> AllCases()
{
    std::vector<BLIT_CASE> cases;
    const DRAW_SETTINGS extra[] = {{1, 255, 0xFFFFFF}, {1, 0, 0xFFFFFF}, {2, 0, 0xFFFFFF},
                                   {3, 0, 0xFFFFFF},   {5, 200, 0xFFFFFF}, {12, 200, 0xFFFFFF}};
    for (int wide = 0; wide < 2; wide++) {
        for (int kind = 0; kind < 3; kind++) {
            for (int blend = 0; blend < 2; blend++) {
                for (int trans = 0; trans < 2; trans++) {
                    for (int mode : MODES) {
                        for (uint32_t bright : {0xFFFFFFu, 0xFF2080C0u}) {
                            for (int param : {200, 77}) {
                                cases.push_back({wide == 1, kind, {mode, param, bright}, blend == 1, trans});
                            }
                        }
                    }
                    for (const DRAW_SETTINGS& s : extra) cases.push_back({wide == 1, kind, s, blend == 1, trans});
                }
            }
        }
    }
    return cases;
}

// Draws every case and compares each destination pixel with the reference: a
// pixel at (x, y) whose source pixel map() gives is blended, the rest kept.
template <class DRAW, class MAP>
void ExpectEveryCase(int seed, int width, int height, int destWidth, int destHeight, bool plain, DRAW draw, MAP map)
{
    MemImg_InitTables();
    std::mt19937 rng(seed);
    for (const BLIT_CASE& c : AllCases()) {
        SCENE scene(c, width, height, destWidth, destHeight, rng);
        std::vector<uint32_t> before;
        for (int y = 0; y < destHeight; y++) {
            for (int x = 0; x < destWidth; x++) before.push_back(scene.Dest.Get(x, y));
        }
        ApplySettings(c.S, {0, 0, destWidth, destHeight});
        draw(scene, c);
        int wrong = 0;
        for (int y = 0; y < destHeight && wrong < 3; y++) {
            for (int x = 0; x < destWidth && wrong < 3; x++) {
                uint32_t old = before[size_t(y * destWidth + x)];
                int u, v;
                uint32_t want = map(x, y, &u, &v) ? scene.Expected(u, v, old, plain) : old;
                if (scene.Dest.Get(x, y) != want) {
                    ADD_FAILURE() << Describe(c) << " at (" << x << ", " << y << ") got " << std::hex
                                  << scene.Dest.Get(x, y) << " want " << want << " over " << old;
                    wrong++;
                }
            }
        }
    }
}

TEST(MemImgDraw, EveryVariantMatchesTheChannelFormulas)
{
    // A 9 x 5 source at (4, 3).
    ExpectEveryCase(
        7, 9, 5, 16, 10, true,
        [](SCENE& scene, const BLIT_CASE& c) {
            MemImg_Draw(&scene.Dest.M, &scene.Source.M, 4, 3, c.Trans, c.Blend ? &scene.Blend.M : nullptr);
        },
        [](int x, int y, int* u, int* v) {
            *u = x - 4;
            *v = y - 3;
            return *u >= 0 && *u < 9 && *v >= 0 && *v < 5;
        });
}

TEST(MemImgDrawScaled, EveryVariantMatchesTheChannelFormulas)
{
    // A 4 x 3 source twice the size, mirrored left to right, at (1, 1).
    ExpectEveryCase(
        11, 4, 3, 10, 8, false,
        [](SCENE& scene, const BLIT_CASE& c) {
            RECT rect = {9, 1, 1, 7};
            MemImg_DrawScaled(&scene.Dest.M, &scene.Source.M, &rect, c.Trans, c.Blend ? &scene.Blend.M : nullptr);
        },
        [](int x, int y, int* u, int* v) {
            *u = 3 - (x - 1) / 2;
            *v = (y - 1) / 2;
            return x >= 1 && x < 9 && y >= 1 && y < 7;
        });
}

// Single pixels with values worked out by hand.
TEST(MemImgDraw, KnownPixelValues)
{
    MemImg_InitTables();
    const uint32_t W = 0xFFFFFF;
    const struct {
        bool Wide;
        int Kind;
        int Mode, Param;
        uint32_t Bright;
        int Trans;
        uint32_t Source, Dest, Want;
        bool PlainOnly;
    } cases[] = {
        {false, KIND_PLAIN, 0, 0, 0x808080, 0, 0xFFFF, 0x1234, 0x7BEF, false},
        {false, KIND_PLAIN, 1, 128, W, 0, 0xF800, 0x0000, 0x7800, false},
        {false, KIND_PLAIN, 1, 128, W, 0, 0x0000, 0xF800, 0x8000, false},
        {false, KIND_PLAIN, 2, 255, W, 0, 0x0020, 0x0020, 0x0020, false},
        {false, KIND_PLAIN, 2, 255, W, 0, 0x07E0, 0x0020, 0x07E0, false},
        {false, KIND_PLAIN, 2, 255, W, 0, 0x001F, 0x0001, 0x003F, false},
        {false, KIND_PLAIN, 2, 255, W, 0, 0x0800, 0x0800, 0x0800, false},
        {false, KIND_PLAIN, 2, 255, W, 0, 0x8000, 0x8000, 0xF800, false},
        {false, KIND_PLAIN, 2, 255, W, 0, 0x0000, 0xFFFF, 0xFFFF, false},
        {false, KIND_PLAIN, 2, 255, W, 0, 0x07DF, 0x0001, 0x07FF, false},
        {false, KIND_PLAIN, 3, 255, W, 0, 0x0001, 0x0000, 0x0800, false},
        {false, KIND_PLAIN, 3, 255, W, 0, 0x1800, 0x2000, 0x1800, false},
        {false, KIND_PLAIN, 3, 255, W, 0, 0x1800, 0x1800, 0x0800, false},
        {false, KIND_PLAIN, 3, 255, W, 0, 0x39E7, 0x7BEF, 0x4A08, false},
        {false, KIND_PALETTE, 3, 0, W, 0, 0xFFFF, 0xFFFF, 0xFFDF, false},
        {false, KIND_PALETTE, 3, 0, W, 0, 0xFFFF, 0x0000, 0x0800, false},
        {false, KIND_PLAIN, 3, 0, W, 0, 0xFFFF, 0x1234, 0x1234, false},
        {false, KIND_PLAIN, 4, 0, W, 0, 0xFFFF, 0xFFFF, 0xF7DE, false},
        {false, KIND_PLAIN, 11, 255, W, 0, 0xFFFF, 0xFFFF, 0xF7DE, false},
        {false, KIND_PLAIN, 11, 254, W, 0, 0xFFFF, 0xFFFF, 0xFFFF, false},
        {false, KIND_PLAIN, 11, 128, W, 0, 0x0000, 0xFFFF, 0x8410, false},
        {false, KIND_PLAIN, 11, 255, 0x800000, 0, 0xFFFF, 0xFFFF, 0x7000, false},
        {false, KIND_PLAIN, 10, 255, W, 0, 0xF800, 0x1234, 0x07FF, false},
        {false, KIND_ALPHA, 0, 0, W, 0, 0x0000F800, 0x001F, 0xF800, true},
        {false, KIND_ALPHA, 0, 0, 0xFEFEFE, 0, 0x0000F800, 0x001F, 0x001F, false},
        {false, KIND_ALPHA, 0, 0, 0xFEFEFE, 0, 0x00FFF800, 0x001F, 0xE800, false},
        {false, KIND_ALPHA, 1, 200, W, 0, 0x00FFF800, 0x0000, 0xC000, false},
        {false, KIND_ALPHA, 11, 100, W, 0, 0x00FF0020, 0x03E0, 19 << 5, false},
        {false, KIND_ALPHA, 11, 100, 0xFEFFFF, 0, 0x00FF0020, 0x03E0, 18 << 5, false},
        {false, KIND_ALPHA, 11, 128, W, 0, 0x00FF0000, 0xFFFF, 0x7BEF, false},
        {false, KIND_ALPHA, 11, 128, W, 1, 0x00FF0000, 0xFFFF, 0x8410, false},
        {false, KIND_ALPHA, 4, 0, W, 1, 0x00000000, 0x1234, 0x1234, false},
        {true, KIND_PLAIN, 1, 128, W, 0, 0x003264C8, 0x00000000, 0x00193264, false},
        {true, KIND_PLAIN, 2, 255, W, 0, 0x00808080, 0x00903010, 0x01FFB090, false},
        {true, KIND_PLAIN, 2, 255, W, 0, 0x00010101, 0x00010101, 0x00010102, false},
        {true, KIND_PLAIN, 3, 255, W, 0, 0x00000040, 0x00102030, 0x00112000, false},
        {true, KIND_PLAIN, 3, 255, W, 0, 0x00404040, 0x00808080, 0x00414140, false},
        {true, KIND_PALETTE, 3, 0, W, 0, 0x00FFFFFF, 0x7F102030, 0x00112130, false},
        {true, KIND_PLAIN, 3, 0, W, 0, 0x00FFFFFF, 0x7F102030, 0x7F102030, false},
        {true, KIND_PLAIN, 10, 255, W, 0, 0x00000000, 0x00000000, 0x00FEFEFE, false},
        {true, KIND_PLAIN, 11, 200, W, 0, 0x00404040, 0xAB808080, 0xAB353535, false},
        {true, KIND_PLAIN, 4, 0, W, 0, 0x00FFFFFF, 0x55FFFFFF, 0x55FEFEFE, false},
        {true, KIND_ALPHA, 0, 0, W, 0, 0x00FF0000, 0x7F00FF00, 0x00FF0000, true},
        {true, KIND_ALPHA, 1, 254, W, 1, 0xFFFFFFFF, 0x00000000, 0x00FDFDFD, false},
        {true, KIND_ALPHA, 1, 254, W, 0, 0xFFFFFFFF, 0x00000000, 0x00FCFCFC, false},
        {true, KIND_ALPHA, 4, 0, W, 1, 0x00FFFFFF, 0x12345678, 0x12345678, false},
    };
    for (const auto& c : cases) {
        for (int scaled = 0; scaled < 2; scaled++) {
            if (scaled && c.PlainOnly) continue;
            int type = c.Wide ? 1 : 0;
            Image source(type, 1, 1, c.Kind == KIND_PALETTE, c.Kind == KIND_ALPHA);
            Image dest(type, 2, 1);
            source.M.Base->UseTransColor = 1;
            source.M.Base->TransColor = 0x0BADBEEF;
            if (c.Kind == KIND_PALETTE) {
                source.SetPalette(5, c.Source, c.Wide);
                source.Set(0, 0, 5);
            } else {
                source.Set(0, 0, c.Source);
            }
            dest.Set(0, 0, c.Dest);
            dest.Set(1, 0, c.Dest);
            ApplySettings({c.Mode, c.Param, c.Bright}, {0, 0, 2, 1});
            if (scaled) {
                RECT rect = {0, 0, 2, 1};
                MemImg_DrawScaled(&dest.M, &source.M, &rect, c.Trans, nullptr);
            } else {
                MemImg_Draw(&dest.M, &source.M, 0, 0, c.Trans, nullptr);
            }
            EXPECT_EQ(dest.Get(0, 0), c.Want) << std::hex << "mode " << c.Mode << " source " << c.Source << " dest "
                                              << c.Dest << (scaled ? " scaled" : " plain");
            EXPECT_EQ(dest.Get(1, 0), scaled ? c.Want : c.Dest);
        }
    }
}

// The skip table gives the pixels the per-pixel walk gives with the test on
// (switch 2 is on but never walks the table), for alpha sources in every mode.
TEST(MemImgDraw, SkipTableWalkMatchesThePixelWalk)
{
    MemImg_InitTables();
    std::mt19937 rng(3);
    for (int wide = 0; wide < 2; wide++) {
        for (int kind : {KIND_PLAIN, KIND_ALPHA, KIND_PALETTE}) {
            for (int mode : MODES) {
                BLIT_CASE c = {wide == 1, kind, {mode, 150, 0xFFFFFF}, false, 1};
                SCENE scene(c, 70, 3, 72, 3, rng);
                scene.Source.BuildSkipTable();
                Image copy(wide ? 1 : 0, 72, 3);
                for (int y = 0; y < 3; y++) memcpy(copy.Row(y), scene.Dest.Row(y), size_t(scene.Dest.M.Base->Pitch));
                ApplySettings(c.S, {0, 0, 72, 3});
                MemImg_Draw(&scene.Dest.M, &scene.Source.M, 1, 0, 1, nullptr);
                MemImg_Draw(&copy.M, &scene.Source.M, 1, 0, 2, nullptr);
                for (int y = 0; y < 3; y++) {
                    for (int x = 0; x < 72; x++) {
                        ASSERT_EQ(scene.Dest.Get(x, y), copy.Get(x, y)) << Describe(c) << " at " << x << ", " << y;
                    }
                }
            }
        }
    }
}

// A table that is consulted only where it may be: a whole, fully visible image
// with switch 1. A run reaching past the row is cut at the row's end.
TEST(MemImgDraw, SkipTableIsUsedOnlyForWholeVisibleImages)
{
    MemImg_InitTables();
    Image source(1, 4, 2, 0, 0, 1);
    for (int y = 0; y < 2; y++) {
        for (int x = 0; x < 4; x++) source.Set(x, y, 0x00112233);
    }
    source.M.Base->TransColor = 0x00FFFFFF;
    // Claims every pixel is transparent.
    uint8_t* table = source.M.Base->SkipTable;
    const uint8_t allSkip[] = {0x03, 0xC0, 0x03, 0xC0};
    memcpy(table, allSkip, sizeof allSkip);
    source.M.Base->SkipTableValid = 1;
    ApplySettings({0, 0, 0xFFFFFF}, {0, 0, 8, 4});
    const struct {
        int X, Y, Trans;
        bool ViewOnly;
        uint32_t WantAt11;
    } cases[] = {
        {1, 1, 1, false, 0x00000000}, // the table says skip
        {1, 1, 2, false, 0x00112233}, // switch 2 tests pixels
        {1, 1, 0, false, 0x00112233},
        {-1, 1, 1, false, 0x00112233}, // clipped: per pixel
        {1, 1, 1, true, 0x00112233},   // a view on part of the image: per pixel
    };
    for (const auto& c : cases) {
        Image dest(1, 8, 4);
        MEMIMG view{};
        MemImg_MakeSubImage(&view, &source.M, 0, 0, 4, 1);
        MemImg_Draw(&dest.M, c.ViewOnly ? &view : &source.M, c.X, c.Y, c.Trans, nullptr);
        EXPECT_EQ(dest.Get(1, 1), c.WantAt11) << c.X << " trans " << c.Trans << " view " << c.ViewOnly;
        MemImg_Free(&view);
    }
    // Runs of 64 pixels on rows of 4: each row draws its own 4 pixels only.
    const uint8_t longRuns[] = {0x7F, 0xC0, 0x7F, 0xC0};
    memcpy(table, longRuns, sizeof longRuns);
    Image dest(1, 8, 4);
    MemImg_Draw(&dest.M, &source.M, 2, 1, 1, nullptr);
    for (int y = 0; y < 4; y++) {
        for (int x = 0; x < 8; x++) {
            bool inside = x >= 2 && x < 6 && y >= 1 && y < 3;
            EXPECT_EQ(dest.Get(x, y), inside ? 0x00112233u : 0u) << x << ", " << y;
        }
    }
}

TEST(MemImgDraw, ClippingAndRefusals)
{
    MemImg_InitTables();
    Image source(0, 4, 3);
    Image blend(2, 4, 3);
    for (int y = 0; y < 3; y++) {
        for (int x = 0; x < 4; x++) {
            source.Set(x, y, uint32_t(0x0841 * (1 + x + 4 * y)));
            blend.Set(x, y, uint32_t(x * 80));
        }
    }
    MemImg_BuildLevelTable(128, 255); // level i = i
    source.M.Base->UseTransColor = 0;
    const struct {
        int X, Y;
        RECT Area;
        int Mode;
        bool UseBlend;
    } cases[] = {
        {-2, -1, {0, 0, 6, 5}, 0, false}, {3, 3, {0, 0, 6, 5}, 0, false},  {-2, -1, {0, 0, 6, 5}, 0, true},
        {9, 0, {0, 0, 6, 5}, 0, false},   {-4, 0, {0, 0, 6, 5}, 0, false}, {1, 1, {2, 2, 4, 4}, 0, true},
        {0, 0, {0, 0, 6, 5}, 5, false},   {0, 0, {3, 3, 3, 5}, 0, false},
    };
    for (const auto& c : cases) {
        Image dest(0, 6, 5);
        for (int y = 0; y < 5; y++) {
            for (int x = 0; x < 6; x++) dest.Set(x, y, 0x1111);
        }
        ApplySettings({c.Mode, 0, 0xFFFFFF}, c.Area);
        MemImg_Draw(&dest.M, &source.M, c.X, c.Y, 1, c.UseBlend ? &blend.M : nullptr);
        for (int y = 0; y < 5; y++) {
            for (int x = 0; x < 6; x++) {
                int u = x - c.X, v = y - c.Y;
                bool drawn = c.Mode == 0 && u >= 0 && u < 4 && v >= 0 && v < 3 && x >= c.Area.left &&
                             x < c.Area.right && y >= c.Area.top && y < c.Area.bottom;
                uint32_t want = 0x1111;
                if (drawn) {
                    REF_PIXEL p = {};
                    p.S = {0, 0, 0xFFFFFF};
                    p.Blend = c.UseBlend;
                    p.Level = u * 80;
                    p.Color = source.Get(u, v);
                    p.Dest = 0x1111;
                    want = RefBlend(p);
                }
                EXPECT_EQ(dest.Get(x, y), want) << "origin " << c.X << ", " << c.Y << " at " << x << ", " << y;
            }
        }
    }
    // Images that cannot be drawn into, and sources that are not drawn.
    Image wide(1, 4, 3), withAlpha(0, 4, 3, 0, 1), mono(2, 4, 3), monoDest(2, 4, 3);
    MEMIMG empty{};
    MemImg_MakeSubImage(&empty, &source.M, 1, 1, 0, 2);
    ApplySettings({0, 0, 0xFFFFFF}, {0, 0, 4, 3});
    Image dest(0, 4, 3);
    MemImg_Draw(&wide.M, &source.M, 0, 0, 0, nullptr);
    MemImg_Draw(&withAlpha.M, &source.M, 0, 0, 0, nullptr);
    MemImg_Draw(&monoDest.M, &mono.M, 0, 0, 0, nullptr);
    MemImg_Draw(&dest.M, &empty, 0, 0, 0, nullptr);
    MemImg_Free(&empty);
    RECT rect = {0, 0, 3, 0};
    MemImg_DrawScaled(&dest.M, &source.M, &rect, 0, nullptr);
    rect = {0, 0, 4, 6};
    MemImg_DrawScaled(&wide.M, &source.M, &rect, 0, nullptr);
    for (int y = 0; y < 3; y++) {
        for (int x = 0; x < 4; x++) {
            EXPECT_EQ(wide.Get(x, y), 0u);
            EXPECT_EQ(withAlpha.Get(x, y), 0u);
            EXPECT_EQ(monoDest.Get(x, y), 0u);
            EXPECT_EQ(dest.Get(x, y), 0u);
        }
    }
}

// Source columns shown by each destination column, clipped or not, forward and mirrored.
TEST(MemImgDrawScaled, NearestPixelStepping)
{
    MemImg_InitTables();
    const struct {
        int Width, SourceWidth, ClipLeft;
        std::vector<int> Forward;
    } cases[] = {
        {4, 2, 0, {0, 0, 1, 1}},
        {5, 3, 0, {0, 0, 1, 1, 2}},
        {7, 3, 0, {0, 0, 0, 1, 1, 2, 2}},
        {3, 5, 0, {0, 1, 3}},
        {2, 4, 0, {0, 2}},
        {1, 3, 0, {0}},
        {8, 4, 3, {-1, -1, -1, 1, 2, 2, 3, 3}},
        {6, 4, 1, {-1, 0, 1, 2, 2, 3}},
        {6, 4, 0, {0, 0, 1, 2, 2, 3}},
    };
    for (const auto& c : cases) {
        for (int mirrored = 0; mirrored < 2; mirrored++) {
            Image source(1, c.SourceWidth, 2);
            for (int x = 0; x < c.SourceWidth; x++) {
                source.Set(x, 0, uint32_t(x + 1));
                source.Set(x, 1, uint32_t(x + 101));
            }
            Image dest(1, 10, 4);
            ApplySettings({0, 0, 0xFFFFFF}, {1 + c.ClipLeft, 0, 10, 4});
            RECT rect = {1, 1, 1 + c.Width, 3};
            if (mirrored) std::swap(rect.left, rect.right);
            MemImg_DrawScaled(&dest.M, &source.M, &rect, 0, nullptr);
            for (int i = 0; i < c.Width; i++) {
                int want = c.Forward[size_t(i)];
                if (want >= 0 && mirrored) want = c.SourceWidth - 1 - want;
                uint32_t top = want < 0 ? 0 : uint32_t(want + 1);
                uint32_t bottom = want < 0 ? 0 : uint32_t(want + 101);
                EXPECT_EQ(dest.Get(1 + i, 1), top) << c.Width << " from " << c.SourceWidth << " column " << i;
                EXPECT_EQ(dest.Get(1 + i, 2), bottom) << c.Width << " from " << c.SourceWidth << " column " << i;
            }
            EXPECT_EQ(dest.Get(0, 1), 0u);
            EXPECT_EQ(dest.Get(1 + c.Width, 1), 0u);
        }
    }
}

// A same-size rectangle goes to the plain blit (which refuses nothing the
// scaled one would draw); turned draws mirror each axis, the blend image with it.
TEST(MemImgDrawScaled, SameSizeAndTurnedDraws)
{
    MemImg_InitTables();
    MemImg_BuildLevelTable(128, 255);
    Image source(1, 3, 2, 0, 1);
    Image blend(2, 3, 2);
    for (int y = 0; y < 2; y++) {
        for (int x = 0; x < 3; x++) {
            source.Set(x, y, 0x80000000u | uint32_t(0x10 * (1 + x + 3 * y)));
            blend.Set(x, y, uint32_t(40 * (1 + x + 3 * y)));
        }
    }
    ApplySettings({0, 0, 0xFFFFFF}, {0, 0, 8, 4});
    for (int turn = 0; turn < 4; turn++) {
        bool tx = turn & 1, ty = turn & 2;
        Image turned(1, 8, 4), reference(1, 8, 4);
        MemImg_DrawTurned(&turned.M, &source.M, tx ? -1 : 0, ty ? 2 : 0, 2, 1, 0, &blend.M);
        // The plain blit, fed mirrored copies, must show the same pixels.
        Image flipped(1, 3, 2, 0, 1), flippedBlend(2, 3, 2);
        for (int y = 0; y < 2; y++) {
            for (int x = 0; x < 3; x++) {
                int u = tx ? 2 - x : x, v = ty ? 1 - y : y;
                flipped.Set(x, y, source.Get(u, v));
                flippedBlend.Set(x, y, blend.Get(u, v));
            }
        }
        if (turn == 0) {
            MemImg_Draw(&reference.M, &source.M, 2, 1, 0, &blend.M);
        } else {
            // A scaled draw of a same-size, unturned rectangle is the plain blit.
            RECT rect = {2, 1, 5, 3};
            MemImg_DrawScaled(&reference.M, &flipped.M, &rect, 0, &flippedBlend.M);
        }
        for (int y = 0; y < 4; y++) {
            for (int x = 0; x < 8; x++) {
                EXPECT_EQ(turned.Get(x, y), reference.Get(x, y)) << "turn " << turn << " at " << x << ", " << y;
            }
        }
    }
    // The plain copy of an alpha source keeps the whole pixel; so does the hand-off.
    Image dest(1, 8, 4);
    MemImg_DrawScaledXY(&dest.M, &source.M, 0, 0, 3, 2, 0, nullptr);
    EXPECT_EQ(dest.Get(0, 0), source.Get(0, 0));
    EXPECT_EQ(dest.Get(2, 1), source.Get(2, 1));
}

} // namespace
