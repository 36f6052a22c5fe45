// Blit reference: the channel formulas of every blend mode written out one by
// one, test images, and the table of draw cases that the blit and the
// textured-drawer tests run against it.
#pragma once

#include "HvMemImg.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace BlitReference {

using namespace Harvo;


// What a source pixel holds: an index into the palette, a plain colour, or a colour with its own
// alpha. The first two can be masked by a transparent colour, the last by alpha 0.
enum KIND { KIND_PALETTE, KIND_PLAIN, KIND_ALPHA };
// What happens to one pixel: left as it was, blended without its alpha, or blended with its alpha
// as one more weight.
enum CLASS { CLASS_SKIP, CLASS_OPAQUE, CLASS_TRANSLUCENT };

// The modes that draw. RefEffectiveMode turns other numbers into a draw that changes nothing.
const int MODES[] = {0, 1, 2, 3, 4, 10, 11};

struct DRAW_SETTINGS {
    int Mode;
    int Param;
    uint32_t Bright;
};

inline void ApplySettings(const DRAW_SETTINGS& s, const RECT& area)
{
    // These settings are state kept between draws, so they must be applied again for each case
    // before its draw runs.
    MemImg_SetDrawArea(&area);
    MemImg_SetDrawBlendMode(s.Mode, s.Param);
    MemImg_SetDrawBright(s.Bright);
}

// ---- Reference: the channel formulas written out one by one.
inline int64_t FloorDiv(int64_t a, int64_t b)
{
    // C++ division truncates toward zero, but an arithmetic right shift rounds down. The
    // correction gives the shift's result: -7 / 2 is -3 and becomes -4.
    int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

struct CHANNELS {
    int V[3]; // blue, green, red
};

inline int Width16(int c)
{
    // In 16-bit pixels green has six bits, while blue and red have five.
    return c == 1 ? 6 : 5;
}

inline CHANNELS Split(bool wide, uint32_t v)
{
    // The fourth byte of a 32-bit pixel is dropped here, so a formula that keeps it must add it
    // again after Join.
    if (wide) return {{int(v & 255), int((v >> 8) & 255), int((v >> 16) & 255)}};
    return {{int(v & 31), int((v >> 5) & 63), int((v >> 11) & 31)}};
}

inline uint32_t Join(bool wide, const CHANNELS& c)
{
    // Nothing is masked, so each channel must already be within its range or it would spill into
    // its neighbour.
    if (wide) return uint32_t(c.V[0]) | uint32_t(c.V[1]) << 8 | uint32_t(c.V[2]) << 16;
    return uint32_t(c.V[0]) | uint32_t(c.V[1]) << 5 | uint32_t(c.V[2]) << 11;
}

inline int BrightByte(uint32_t bright, int c)
{
    return (bright >> (8 * c)) & 255;
}

inline bool IsWhite(uint32_t bright)
{
    return (bright & 0xFFFFFF) == 0xFFFFFF;
}

inline int ApplyBright(uint32_t bright, int c, int v)
{
    // Scales by the bright byte of the same channel and truncates. With a bright byte of 0x80, 200
    // becomes 25600 / 255 = 100. The top byte of bright plays no part.
    return IsWhite(bright) ? v : BrightByte(bright, c) * v / 255;
}

// All that a formula needs for one pixel. Blend and UseAlpha say whether Level and Alpha count as
// weights; when they are false, those values are ignored.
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

inline uint32_t RefInterpolate(const REF_PIXEL& p)
{
    int mode = p.S.Mode;
    bool white = IsWhite(p.S.Bright);
    // The pure copy is the only path here that takes the source's fourth byte. The others put the
    // destination's back.
    if (mode == 0 && !p.Blend && !p.UseAlpha && white) return p.Wide ? p.Color : p.Color & 0xFFFF;
    CHANNELS d = Split(p.Wide, p.Dest), s = Split(p.Wide, p.Color), out;
    int64_t product = 1;
    int count = 0;
    // Each active weight (parameter, blend level, alpha) joins one product, and count records how
    // many factors of 256 must be divided out at the end.
    if (mode != 0) product *= p.S.Param, count++;
    if (p.Blend) product *= p.Level, count++;
    if (p.UseAlpha) product *= p.Alpha, count++;
    for (int c = 0; c < 3; c++) {
        int n = p.Wide ? 8 : Width16(c);
        int max = (1 << n) - 1;
        // Mode 10 inverts the source before bright is applied. Mode 11 multiplies by the
        // destination after it: 200 over 100 in 32 bits gives 20000 / 256 = 78.
        int x = mode == 10 ? ApplyBright(p.S.Bright, c, max - s.V[c])
                : mode == 11 ? ApplyBright(p.S.Bright, c, s.V[c]) * d.V[c] / (1 << n)
                             : ApplyBright(p.S.Bright, c, s.V[c]);
        int dc = d.V[c];
        if (count == 0) {
            out.V[c] = x;
        } else if (!p.Wide && count == 1 && mode != 0) {
            // With the parameter as the only weight, 16-bit pixels divide by 255 and truncate
            // toward zero. A difference of -10 at parameter 77 gives -770 / 255 = -3, where the
            // general formula below would give -4.
            out.V[c] = dc + (x - dc) * p.S.Param / 255; // truncated toward zero
        } else if (!p.Wide && mode == 11 && p.Kind == KIND_ALPHA && p.UseAlpha && !p.Blend && white && c == 1) {
            // This one case keeps the green product unrounded until the weights are applied. h -
            // 32 * dc has five fraction bits, and the two weights add sixteen, hence 1 << 21. With
            // source 40, destination 20, alpha 128 and parameter 200 the result is 17; rounding
            // the product to 12 first would give 16.
            int h = s.V[c] * dc / 2;
            out.V[c] = int(FloorDiv(int64_t(dc) * (1 << 21) + int64_t(h - 32 * dc) * p.Alpha * p.S.Param, 1 << 21));
        } else {
            // Needs 64 bits: a difference of 255 times three weights of 255 exceeds an int.
            // Rounding down makes darkening steps one larger whenever a remainder is left.
            out.V[c] = int(dc + FloorDiv(int64_t(x - dc) * product, int64_t(1) << (8 * count)));
        }
    }
    uint32_t keep = p.Wide ? p.Dest & 0xFF000000 : 0;
    return keep | Join(p.Wide, out);
}

inline uint32_t RefMultiply(const REF_PIXEL& p)
{
    CHANNELS d = Split(p.Wide, p.Dest), s = Split(p.Wide, p.Color), out;
    uint64_t weight = 1;
    int count = 0;
    if (p.Blend) weight *= p.Level, count++;
    if (p.UseAlpha) weight *= p.Alpha, count++;
    for (int c = 0; c < 3; c++) {
        int n = p.Wide ? 8 : Width16(c);
        uint64_t v = uint64_t(ApplyBright(p.S.Bright, c, s.V[c])) * d.V[c] * weight;
        // The weights scale the product itself instead of moving the destination toward it, so a
        // weight of 0 gives black. There is one truncation at the end: 200 * 100 at level 128 is
        // 2560000 / 65536 = 39. The draw parameter is not used.
        out.V[c] = int(v / (uint64_t(1) << (n + 8 * count)));
    }
    return (p.Wide ? p.Dest & 0xFF000000 : 0) | Join(p.Wide, out);
}

// The scaled source of the add and subtract modes, channel by channel.
inline CHANNELS RefAddSource(const REF_PIXEL& p)
{
    CHANNELS s = Split(p.Wide, p.Color), out;
    int P = p.S.Param;
    for (int c = 0; c < 3; c++) {
        int x = s.V[c];
        int b = ApplyBright(p.S.Bright, c, x);
        int v;
        if (p.Wide) {
            // Without other weights the parameter is divided by 255, so 255 leaves the source
            // unchanged. With weights, each factor counts as 256 and is truncated once at the end:
            // 255 with level 255 and parameter 255 gives 253.
            if (!p.Blend && !p.UseAlpha) v = P * b / 255;
            else if (p.Blend && p.UseAlpha) v = int(uint64_t(b) * p.Level * p.Alpha * P >> 24);
            else v = int(uint64_t(b) * (p.Blend ? p.Level : p.Alpha) * P >> 16);
        } else {
            // 16-bit sources truncate after each step, so the order matters. With alpha alone,
            // alpha comes before bright: 21 at alpha 200 becomes 16, then 8 at a bright byte of
            // 0x80. Bright first would give 10, then 7.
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

inline uint32_t RefAdd(const REF_PIXEL& p)
{
    CHANNELS s = RefAddSource(p), d = Split(p.Wide, p.Dest), out;
    if (p.Wide) {
        int carry = 0;
        for (int c = 0; c < 3; c++) {
            // Blue is added exactly. Green and red are added without their lowest bits, which are
            // ORed in afterwards, and an overflow below adds 1. Blue 200 + 100 saturates at 255
            // and carries, so green 11 + 21 becomes 10 + 20 + 1 = 31 instead of 32.
            int sum = c == 0 ? s.V[c] + d.V[c] : (s.V[c] & 0xFE) + (d.V[c] & 0xFE) + carry;
            carry = sum > 255;
            out.V[c] = sum > 255 ? 255 : sum;
            if (c > 0) out.V[c] |= (s.V[c] | d.V[c]) & 1;
        }
        // The carry out of red lands in bit 24, and the destination's fourth byte is not kept. The
        // tests compare whole pixels, so this bit counts.
        return uint32_t(carry) << 24 | Join(true, out);
    }
    // In 16 bits the carries are ORed into the lowest bit of the next channel instead of being
    // added.
    int carryB = s.V[0] + d.V[0] > 31;
    out.V[0] = carryB ? 31 : s.V[0] + d.V[0];
    int highG = (s.V[1] >> 1) + (d.V[1] >> 1);
    int carryG = highG > 31;
    // Green works on its upper five bits and saturates at 62, reaching 63 only when a low bit or
    // the carry from blue is set: 40 + 30 without either gives 62.
    out.V[1] = (carryG ? 62 : highG << 1) | ((s.V[1] | d.V[1]) & 1) | carryB;
    int highR = (s.V[2] >> 1) + (d.V[2] >> 1);
    out.V[2] = highR > 15 ? 31 : (highR << 1) | ((s.V[2] | d.V[2]) & 1) | carryG;
    return Join(false, out);
}

inline uint32_t RefSub(const REF_PIXEL& p)
{
    CHANNELS s = RefAddSource(p), d = Split(p.Wide, p.Dest), out;
    if (p.Wide) {
        int borrow = 0;
        for (int c = 0; c < 3; c++) {
            // Blue is subtracted exactly. For green and red the destination's lowest bit is set
            // and the source's cleared, which leaves room for the borrow from the channel below:
            // 10 - 10 gives 1 without a borrow and 0 with one.
            int v = c == 0 ? d.V[c] - s.V[c] : (d.V[c] | 1) - (s.V[c] & 0xFE) - borrow;
            borrow = v < 0;
            out.V[c] = v < 0 ? 0 : v;
        }
        // The result has a fourth byte of 0, whatever the destination held.
        return Join(true, out);
    }
    out.V[0] = d.V[0] >= s.V[0] ? d.V[0] - s.V[0] : 0;
    // Green is subtracted without its lowest bit and so always comes out even: 21 - 10 gives 2 *
    // (10 - 5) = 10. Only green passes a borrow on to red; blue's underflow does not reach green.
    int g = (d.V[1] >> 1) - (s.V[1] >> 1);
    out.V[1] = g < 0 ? 0 : 2 * g;
    int r = (d.V[2] | 1) - (s.V[2] & 30) - (g < 0 ? 1 : 0);
    out.V[2] = r < 0 ? 0 : r;
    return Join(false, out);
}

inline uint32_t RefBlend(const REF_PIXEL& p)
{
    switch (p.S.Mode) {
    case 2: return RefAdd(p);
    case 3: return RefSub(p);
    case 4: return RefMultiply(p);
    // Modes 0, 1, 10 and 11 share the interpolation. A mode of -1 must be filtered out before this
    // point, as Expected does, because it would end up here too.
    default: return RefInterpolate(p);
    }
}

// Which operation a source pixel gets. A plain draw with the test off copies
// alpha sources in mode 0 without blend image or bright.
inline int RefClass(int kind, bool trans, uint32_t key, uint32_t transColor, int alpha, bool plainCopy)
{
    // The key is the raw pixel, which for palette sources means the index and not the colour it
    // stands for.
    if (kind != KIND_ALPHA) return trans && key == transColor ? CLASS_SKIP : CLASS_OPAQUE;
    // With the test off, even alpha 0 is not skipped. It runs as a weight of 0, or is copied
    // outright in a plain copy.
    if (!trans) return plainCopy ? CLASS_OPAQUE : CLASS_TRANSLUCENT;
    if (alpha == 0) return CLASS_SKIP;
    return alpha == 255 ? CLASS_OPAQUE : CLASS_TRANSLUCENT;
}

// How a drawer treats the draw state: the plain blit copies alpha sources in
// mode 0 without blend image or bright; the textured drawers refuse mode 3 at
// parameter 0 for palette sources too.
enum DRAWER { DRAWER_PLAIN, DRAWER_SCALED, DRAWER_TEXTURED };

// The mode a draw runs, or -1 when it draws nothing.
inline int RefEffectiveMode(int mode, int param, int kind, int drawer)
{
    // A full parameter becomes a real copy. Left as a weight it would go through the
    // interpolation, which does not return the source exactly in 32 bits.
    if (mode == 1 && param == 255) return 0;
    if ((mode == 1 || mode == 2) && param == 0) return -1;
    // Subtracting nothing is not a no-op in RefSub: in 32 bits it sets the low bit of green and
    // red and clears the fourth byte. Whether a draw is refused therefore shows in the pixels.
    if (mode == 3 && param == 0 && (kind != KIND_PALETTE || drawer == DRAWER_TEXTURED)) return -1;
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
        // The callers use type 0 for 16-bit pixels, 1 for 32-bit and 2 for blend levels. Failure
        // is reported with EXPECT because a constructor cannot return early through ASSERT.
        EXPECT_EQ(MemImg_Create(&M, width, height, -1, 0, type, palette, alpha, extra, nullptr), 0);
        for (int y = 0; y < height; y++) memset(Row(y), 0, size_t(M.Base->Pitch));
    }
    ~Image() { MemImg_Free(&M); }
    // The destructor frees M, so a copy would free the same image twice.
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    uint8_t* Row(int y) { return M.Pixels + ptrdiff_t(y) * M.Base->Pitch; }
    int Bytes() const { return MemImg_PixelBytes(&M); }
    uint32_t Get(int x, int y) { return MemImg_GetPixelRaw(&M, x, y); }
    // Writes only the low bytes of v that the pixel size calls for, relying on little-endian
    // order.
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
        // Each byte holds the run kind in its top two bits and the length minus one in the lower
        // six, and 0xC0 ends a row. Seventy opaque pixels give 0x7F for 64 and 0x45 for the other
        // 6. Call this after the last Set, since the table describes the pixels as they are now.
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
        // Alpha sits in bits 24 to 31 of a 32-bit pixel and in bits 16 to 23 beside a 16-bit
        // colour. The results 0, 1 and 2 follow the order of CLASS.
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

inline std::string Describe(const BLIT_CASE& c)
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
        // For palette sources the transparent value is index 3. Otherwise it is a full pixel
        // value, compared with all its bits.
        Source.M.Base->TransColor = c.Kind == KIND_PALETTE ? 3 : (c.Wide ? 0x00FF00FFu : 0xF81Fu);
        for (int i = 0; i < 256 && c.Kind == KIND_PALETTE; i++) Source.SetPalette(i, any(rng), c.Wide);
        for (int y = 0; y < height; y++) {
            for (int x = 0; x < width; x++) {
                uint32_t v = any(rng);
                // Shifts the pattern by three pixels per row, so any seven neighbours in a row
                // contain a forced transparent pixel and, for alpha sources, a forced opaque one.
                // Random values alone would seldom hit the key or the alpha limits.
                int pick = (x + 3 * y) % 7;
                if (c.Kind == KIND_PALETTE) v = pick == 0 ? 3 : v & 255;
                else if (c.Kind == KIND_PLAIN) v = pick == 0 ? Source.M.Base->TransColor : v;
                else {
                    uint32_t alpha = pick == 0 ? 0 : pick == 1 ? 255 : (v >> 24);
                    // For 16-bit sources the bits above the alpha stay random, so a draw that let
                    // them into the result would be noticed.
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

    uint32_t Expected(int sx, int sy, uint32_t dest, int drawer)
    {
        const BLIT_CASE& c = Case;
        // Follows one pixel through the rules: settle the mode, fetch the raw source pixel,
        // classify it, then blend. Source position and blend level share the same coordinates,
        // since the blend image has the source's size. A draw or pixel that does nothing returns
        // dest unchanged.
        int mode = RefEffectiveMode(c.S.Mode, c.S.Param, c.Kind, drawer);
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
        bool plainCopy = drawer == DRAWER_PLAIN && mode == 0 && !c.Blend && IsWhite(c.S.Bright);
        int cls = RefClass(c.Kind, c.Trans != 0, raw, Source.M.Base->TransColor, p.Alpha, plainCopy);
        if (cls == CLASS_SKIP) return dest;
        // An opaque pixel leaves alpha out altogether. Used as a weight, 255 would count as 255 /
        // 256 and turn 255 over 0 into 254.
        p.UseAlpha = cls == CLASS_TRANSLUCENT;
        return RefBlend(p);
    }

    BLIT_CASE Case;
    Image Source;
    Image Dest;
    Image Blend;
};

inline std::vector<BLIT_CASE> AllCases()
{
    std::vector<BLIT_CASE> cases;
    // The edge settings that the main grid leaves out: parameters at which a mode turns into a
    // copy or may draw nothing, and the unknown modes 5 and 12.
    const DRAW_SETTINGS extra[] = {{1, 255, 0xFFFFFF}, {1, 0, 0xFFFFFF}, {2, 0, 0xFFFFFF},
                                   {3, 0, 0xFFFFFF},   {5, 200, 0xFFFFFF}, {12, 200, 0xFFFFFF}};
    for (int wide = 0; wide < 2; wide++) {
        for (int kind = 0; kind < 3; kind++) {
            for (int blend = 0; blend < 2; blend++) {
                for (int trans = 0; trans < 2; trans++) {
                    for (int mode : MODES) {
                        // One white value for the shortcuts and one with a different factor per
                        // channel. The second also has its top byte set, which must make no
                        // difference.
                        for (uint32_t bright : {0xFFFFFFu, 0xFF2080C0u}) {
                            for (int param : {200, 77}) {
                                cases.push_back({wide == 1, kind, {mode, param, bright}, blend == 1, trans});
                            }
                        }
                    }
                    // Each of the 24 combinations outside the modes gets 7 * 2 * 2 = 28 grid cases
                    // and these 6, which makes 816 cases in all.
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
inline void ExpectEveryCase(int seed, int width, int height, int destWidth, int destHeight, int drawer, DRAW draw, MAP map)
{
    MemImg_InitTables();
    // One generator runs through all the cases, so each gets its own pixels, and the same seed
    // repeats them exactly.
    std::mt19937 rng(seed);
    for (const BLIT_CASE& c : AllCases()) {
        SCENE scene(c, width, height, destWidth, destHeight, rng);
        // The old destination must be saved before the draw, because the blend formulas need it
        // and the draw overwrites it. It is stored row by row, destWidth entries per row.
        std::vector<uint32_t> before;
        for (int y = 0; y < destHeight; y++) {
            for (int x = 0; x < destWidth; x++) before.push_back(scene.Dest.Get(x, y));
        }
        ApplySettings(c.S, {0, 0, destWidth, destHeight});
        draw(scene, c);
        int wrong = 0;
        // Stops after three wrong pixels, so a broken mode does not flood the log, and then goes
        // on with the next case.
        for (int y = 0; y < destHeight && wrong < 3; y++) {
            for (int x = 0; x < destWidth && wrong < 3; x++) {
                uint32_t old = before[size_t(y * destWidth + x)];
                int u, v;
                // map sets u and v only when it returns true, and they are read only in that
                // branch. Pixels outside the drawn shape must keep their old value, so overdrawing
                // fails as well.
                uint32_t want = map(x, y, &u, &v) ? scene.Expected(u, v, old, drawer) : old;
                if (scene.Dest.Get(x, y) != want) {
                    ADD_FAILURE() << Describe(c) << " at (" << x << ", " << y << ") got " << std::hex
                                  << scene.Dest.Get(x, y) << " want " << want << " over " << old;
                    wrong++;
                }
            }
        }
    }
}

} // namespace BlitReference
