// Software textured triangles: every blend mode, source kind, blend image,
// bright colour and transparency setting against the channel formulas; the
// covered pixels and sampled texels of known triangles; flat colours; shared
// edges that neither gap nor overlap; refused input that leaves every pixel.
#include "HvBlitReference.h"
#include "HvMemImg.h"
#include "HvMemImgTextured.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Harvo;

namespace {

using namespace BlitReference;

struct SPAN {
    int Row;
    int Left;
    int Right; // inclusive
    bool operator==(const SPAN& o) const { return Row == o.Row && Left == o.Left && Right == o.Right; }
};

// The rows a flat draw of value 1 reached in a cleared 32-bit destination;
// false when a row has a gap.
bool CoveredRows(Image& dest, std::vector<SPAN>* rows, int* total)
{
    *total = 0;
    for (int y = 0; y < dest.M.Height; y++) {
        SPAN span = {y, -1, -1};
        int count = 0;
        for (int x = 0; x < dest.M.Width; x++) {
            if (dest.Get(x, y) == 0) continue;
            if (span.Left < 0) span.Left = x;
            span.Right = x;
            count++;
        }
        if (count == 0) continue;
        if (count != span.Right - span.Left + 1) return false;
        rows->push_back(span);
        *total += count;
    }
    return true;
}

void FlatState(int width, int height)
{
    MemImg_InitTables();
    ApplySettings({0, 255, 0xFFFFFF}, {0, 0, width, height});
}

TEST(MemImgTexturedTriangle, EveryVariantMatchesTheChannelFormulas)
{
    // A right triangle whose texels step one per pixel from its corner at (2, 1):
    // row y covers x = 2 .. 12 - (y - 1); the 9 x 7 source leaves part of it undrawn.
    ExpectEveryCase(
        13, 9, 7, 16, 13, DRAWER_TEXTURED,
        [](SCENE& scene, const BLIT_CASE& c) {
            MEMIMG_TRIANGLE_VERTEX v[3] = {{2, 1, 0, 0}, {12, 1, 10, 0}, {2, 11, 0, 10}};
            MemImg_DrawTexturedTriangle(&scene.Dest.M, &scene.Source.M, v, c.Trans,
                                        c.Blend ? &scene.Blend.M : nullptr, 0);
        },
        [](int x, int y, int* u, int* v) {
            *u = x - 2;
            *v = y - 1;
            return *v >= 0 && *v < 10 && *u >= 0 && *u <= 10 - *v && *u < 9 && *v < 7;
        });
}

// The spans of known triangles, row by row.
TEST(MemImgTexturedTriangle, CoversTheRowsOfKnownTriangles)
{
    const struct {
        MEMIMG_TRIANGLE_VERTEX V[3];
        int Total;
        std::vector<SPAN> Rows;
    } cases[] = {
        {{{0, 0, 0, 0}, {10, 0, 0, 0}, {0, 10, 0, 0}},
         65,
         {{0, 0, 10}, {1, 0, 9}, {2, 0, 8}, {3, 0, 7}, {4, 0, 6}, {5, 0, 5}, {6, 0, 4}, {7, 0, 3}, {8, 0, 2}, {9, 0, 1}}},
        {{{0, 0, 0, 0}, {10, 0, 0, 0}, {5, 1, 0, 0}}, 11, {{0, 0, 10}}},
        // The middle vertex right of the long edge.
        {{{0, 0, 0, 0}, {4, 2, 0, 0}, {0, 4, 0, 0}}, 12, {{0, 0, 0}, {1, 0, 2}, {2, 0, 4}, {3, 0, 2}}},
        // The right edge's lower part starts one unit right of (10, 3): row 6 reaches 11 only.
        {{{10, 3, 0, 0}, {12, 7, 0, 0}, {4, 0, 0, 0}},
         16,
         {{0, 4, 4}, {1, 5, 6}, {2, 6, 8}, {3, 7, 10}, {4, 9, 11}, {5, 10, 11}, {6, 11, 11}}},
        // Flat bottom with its left vertex listed last.
        {{{3, 2, 0, 0}, {9, 6, 0, 0}, {1, 6, 0, 0}}, 16, {{2, 3, 3}, {3, 3, 5}, {4, 2, 6}, {5, 2, 8}}},
    };
    for (const auto& c : cases) {
        Image dest(1, 16, 12);
        FlatState(16, 12);
        MemImg_DrawTexturedTriangle(&dest.M, nullptr, c.V, 0, nullptr, 1);
        std::vector<SPAN> rows;
        int total;
        ASSERT_TRUE(CoveredRows(dest, &rows, &total));
        EXPECT_EQ(total, c.Total) << c.V[0].x << "," << c.V[0].y;
        EXPECT_TRUE(rows == c.Rows) << c.V[0].x << "," << c.V[0].y;
    }
}

TEST(MemImgTexturedTriangle, SamplesTheTexelOfTheGradients)
{
    MemImg_InitTables();
    Image source(1, 16, 16);
    for (int y = 0; y < 16; y++) {
        for (int x = 0; x < 16; x++) source.Set(x, y, uint32_t(0x100 * y + x + 1));
    }
    Image dest(1, 12, 12);
    ApplySettings({0, 255, 0xFFFFFF}, {0, 0, 12, 12});
    MEMIMG_TRIANGLE_VERTEX v[3] = {{0, 0, 0, 0}, {8, 0, 16, 0}, {0, 8, 0, 16}};
    MemImg_DrawTexturedTriangle(&dest.M, &source.M, v, 0, nullptr, 0);
    // Twice the texels per pixel: (x, y) samples (2x, 2y).
    EXPECT_EQ(dest.Get(3, 2), source.Get(6, 4));
    for (int y = 0; y < 8; y++) {
        for (int x = 0; x <= 8 - y; x++) {
            if (2 * x < 16 && 2 * y < 16) {
                EXPECT_EQ(dest.Get(x, y), source.Get(2 * x, 2 * y)) << x << "," << y;
            }
        }
    }
}

// A gradient past the fixed-point range saturates and the triangle is still
// drawn: its top pixel samples the texel of its vertex, and the saturated
// steps leave the source.
TEST(MemImgTexturedTriangle, GradientsPastTheRangeSaturate)
{
    MemImg_InitTables();
    Image source(1, 8, 8);
    for (int y = 0; y < 8; y++) {
        for (int x = 0; x < 8; x++) source.Set(x, y, uint32_t(0x100 * y + x + 1));
    }
    Image dest(1, 8, 8);
    ApplySettings({0, 255, 0xFFFFFF}, {0, 0, 8, 8});
    // det is 1, so du/dx is 32000 x 2^18, past 2^31; du/dy is -8000 x 2^18.
    MEMIMG_TRIANGLE_VERTEX v[3] = {{0, 0, 0, 0}, {1, 4, 0, 0}, {1, 3, 8000, 0}};
    MemImg_DrawTexturedTriangle(&dest.M, &source.M, v, 0, nullptr, 0);
    for (int y = 0; y < 8; y++) {
        for (int x = 0; x < 8; x++) {
            uint32_t want = x == 0 && y == 0 ? source.Get(0, 0) : 0u;
            EXPECT_EQ(dest.Get(x, y), want) << x << "," << y;
        }
    }
}

TEST(MemImgTexturedTriangle, FlatColourTakesTheBrightColour)
{
    MemImg_InitTables();
    const struct {
        int Type;
        uint32_t Color;
        uint32_t Want;
    } cases[] = {
        {0, 0xFFFF, 0x7BEF},
        // Bits above the 16-bit pixel are dropped, not read as a red beyond 31.
        {0, 0x1FFFF, 0x7BEF},
        {1, 0xAAC08040, 0xAA604020},
    };
    for (const auto& c : cases) {
        Image dest(c.Type, 6, 6);
        ApplySettings({0, 0, 0x808080}, {0, 0, 6, 6});
        MEMIMG_TRIANGLE_VERTEX v[3] = {{0, 0, 0, 0}, {5, 0, 0, 0}, {0, 5, 0, 0}};
        MemImg_DrawTexturedTriangle(&dest.M, nullptr, v, 1, nullptr, c.Color);
        EXPECT_EQ(dest.Get(0, 0), c.Want) << std::hex << c.Color;
        EXPECT_EQ(dest.Get(5, 5), 0u);
    }
}

// One flat-colour triangle over a 6 x 6 image filled with `dest` in the given
// mode; (0, 0) is inside it and (5, 5) outside. With options the transparency
// flag is set and a blend image of weight 0 is given.
namespace {

// A flat-colour case: the image type, parameter, bright colour, the colour drawn, the pixel before and the
// pixel wanted.
struct FLAT_CASE {
    int Type;
    int Param;
    uint32_t Bright, Color, Dest, Want;
};

struct FLAT_RESULT {
    uint32_t Inside, Outside;
};

FLAT_RESULT DrawFlat(int type, int mode, int param, uint32_t bright, uint32_t color, uint32_t dest, bool options)
{
    Image target(type, 6, 6);
    Image blend(2, 6, 6);
    for (int y = 0; y < 6; y++) {
        for (int x = 0; x < 6; x++) target.Set(x, y, dest);
    }
    ApplySettings({mode, param, bright}, {0, 0, 6, 6});
    MEMIMG_TRIANGLE_VERTEX v[3] = {{0, 0, 0, 0}, {5, 0, 0, 0}, {0, 5, 0, 0}};
    MemImg_DrawTexturedTriangle(&target.M, nullptr, v, options ? 1 : 0, options ? &blend.M : nullptr, color);
    return {target.Get(0, 0), target.Get(5, 5)};
}

} // namespace

// The flat colour added to the pixel: its bright colour is applied once, when it
// is converted, the parameter scales it through its row, and the packed add
// saturates each channel; a 32-bit pixel's fourth byte becomes red's carry.
TEST(MemImgTexturedTriangle, FlatColourAddsScaledByTheParameter)
{
    MemImg_InitTables();
    const FLAT_CASE cases[] = {
        // 0x00804020 after the bright colour, 0x00402010 after the parameter.
        {1, 128, 0x808080, 0x00FF8040, 0xAB123456, 0x00525466},
        {1, 255, 0xFFFFFF, 0x00808080, 0x00C0C0C0, 0x01FFFFFF},
        {0, 128, 0xFFFFFF, 0xFFFF, 0x7BEF, 0xEFBE},
        {0, 255, 0x808080, 0xFFFF, 0x7BEF, 0xEFBE},
        // An overflowing blue sets the lowest bit of green.
        {0, 255, 0xFFFFFF, 0x001F, 0x001F, 0x003F},
        {1, 0, 0xFFFFFF, 0x00FFFFFF, 0xAB123456, 0xAB123456},
        {0, 0, 0xFFFFFF, 0xFFFF, 0x1234, 0x1234},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.Type << " param " << c.Param << std::hex << " colour "
                                        << c.Color);
        FLAT_RESULT r = DrawFlat(c.Type, 2, c.Param, c.Bright, c.Color, c.Dest, false);
        EXPECT_EQ(r.Inside, c.Want) << std::hex << r.Inside;
        EXPECT_EQ(r.Outside, c.Dest);
    }
}

// The flat colour under mode 10: its bright colour is applied when it is
// converted and the kernel takes the complement of that (a texel is the other
// way round), the parameter moves the pixel toward it (p / 256 on 32-bit
// pixels, p / 255 truncated on 16-bit ones), the fourth byte stays, and a
// blend image (all weight 0 here) and the transparency flag are not read.
TEST(MemImgTexturedTriangle, FlatColourInvertsTheBrightenedColour)
{
    MemImg_InitTables();
    const FLAT_CASE cases[] = {
        // Black stays black under 0x808080, its complement 255 is reached to within one step.
        {1, 255, 0x808080, 0x00000000, 0xAB000000, 0xABFEFEFE},
        // White becomes 128, complement 127, of which 255 / 256 is 126.
        {1, 255, 0x808080, 0x00FFFFFF, 0x00000000, 0x007E7E7E},
        // 55 inverts to 200; half way from 100 is 150.
        {1, 128, 0xFFFFFF, 0x00373737, 0x00646464, 0x00969696},
        {1, 0, 0x808080, 0x00000000, 0xAB123456, 0xAB123456},
        {0, 255, 0x808080, 0x0000, 0x0000, 0xFFFF},
        // 31, 63, 31 under 128 are 15, 31, 15; their complements 16, 32, 16.
        {0, 255, 0x808080, 0xFFFF, 0x0000, 0x8410},
        // Toward black by 9 / 255, truncated: 30, 61, 30.
        {0, 9, 0xFFFFFF, 0xFFFF, 0xFFFF, 0xF7BE},
        {0, 0, 0xFFFFFF, 0x0000, 0x1234, 0x1234},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.Type << " param " << c.Param << std::hex << " bright "
                                        << c.Bright << " colour " << c.Color);
        for (bool options : {false, true}) {
            FLAT_RESULT r = DrawFlat(c.Type, 10, c.Param, c.Bright, c.Color, c.Dest, options);
            EXPECT_EQ(r.Inside, c.Want) << std::hex << r.Inside << (options ? " with options" : "");
            EXPECT_EQ(r.Outside, c.Dest);
        }
    }
}

// Unblended draws in both drawers, single values worked out by hand: the key is
// compared whole (a palette's by index, before the lookup), a source with alpha
// is weighted by it unless the test is in force, the bright colour and the
// blend-image weight scale as shifts, and which bytes of a 32-bit pixel change.
TEST(MemImgTexturedTriangle, UnblendedDrawsInBothDrawersGiveTheWorkedValues)
{
    MemImg_InitTables();
    const uint32_t W = 0xFFFFFF;
    enum { SKIP = -1 };
    const struct {
        const char* Name;
        bool Wide;
        int Kind;
        int Trans, UseKey;
        uint32_t Key, Texel, Bright;
        // Blend-image weight: -1 none, else 0 or 255 for every byte.
        int Weight;
        int Param;
        uint32_t Dest;
        int64_t Want;
    } cases[] = {
        {"key compares all 32 bits", true, KIND_PLAIN, 1, 1, 0x00ABCDEF, 0x01ABCDEF, W, -1, 255, 0, 0x01ABCDEF},
        {"the whole key is skipped", true, KIND_PLAIN, 1, 1, 0x00ABCDEF, 0x00ABCDEF, W, -1, 255, 0, SKIP},
        {"a 16-bit key above 0xFFFF never matches", false, KIND_PLAIN, 1, 1, 0x1F81F, 0xF81F, W, -1, 255, 0, 0xF81F},
        {"a palette key is an index", true, KIND_PALETTE, 1, 1, 5, 5, W, -1, 255, 0, SKIP},
        {"another index of the same colour is drawn", true, KIND_PALETTE, 1, 1, 5, 6, W, -1, 255, 0, 0x00405060},
        {"a palette key of 256 or more never matches", true, KIND_PALETTE, 1, 1, 261, 5, W, -1, 255, 0,
         0x00405060},
        {"parameter 0 draws as 255", true, KIND_PLAIN, 0, 0, 0, 0x00112233, W, -1, 0, 0, 0x00112233},
        {"white bright copies all four bytes", true, KIND_PLAIN, 0, 0, 0, 0x12345678, W, -1, 255, 0x7F000000,
         0x12345678},
        {"bright FFFFFE scales blue only and keeps byte 3", true, KIND_PLAIN, 0, 0, 0, 0x00FFFFFF, 0xFFFFFE, -1, 255,
         0x7F000000, 0x7FFFFFFE},
        {"alpha 255 without the test weighs 255 / 256", true, KIND_ALPHA, 0, 1, 0, 0xFFFFFFFF, W, -1, 255,
         0x7F000000, 0x7FFEFEFE},
        {"alpha 255 under the test copies all four bytes", true, KIND_ALPHA, 1, 1, 0, 0xFFFFFFFF, W, -1, 255,
         0x7F000000, 0xFFFFFFFF},
        {"no key in use: weighed even when the test is asked", true, KIND_ALPHA, 1, 0, 0, 0xFFFFFFFF, W, -1, 255,
         0x7F000000, 0x7FFEFEFE},
        {"alpha 0 under the test is skipped", true, KIND_ALPHA, 1, 1, 0, 0x00FFFFFF, W, -1, 255, 0x7F000000, SKIP},
        {"alpha 0 without the test weighs 0", true, KIND_ALPHA, 0, 1, 0, 0x00FFFFFF, W, -1, 255, 0x7F102030,
         0x7F102030},
        {"16-bit red 31 at alpha 255 without the test", false, KIND_ALPHA, 0, 1, 0, 0x00FFF800, W, -1, 255, 0,
         0xF000},
        {"blend weight 0 keeps the pixel", true, KIND_PLAIN, 0, 0, 0, 0x00FFFFFF, W, 0, 255, 0x7F102030, 0x7F102030},
        {"blend weight 255 weighs 255 / 256", true, KIND_PLAIN, 0, 0, 0, 0x00FFFFFF, W, 255, 255, 0x7F000000,
         0x7FFEFEFE},
    };
    for (const auto& c : cases) {
        for (int drawer : {0, 1}) {
            SCOPED_TRACE(std::string(c.Name) + (drawer == 0 ? " (triangle)" : " (rotated)"));
            Image source(c.Wide ? 1 : 0, 8, 8, c.Kind == KIND_PALETTE, c.Kind == KIND_ALPHA);
            source.M.Base->UseTransColor = c.UseKey;
            source.M.Base->TransColor = c.Key;
            if (c.Kind == KIND_PALETTE) {
                source.SetPalette(5, 0x00405060, c.Wide);
                source.SetPalette(6, 0x00405060, c.Wide);
            }
            Image blend(2, 8, 8);
            for (int v = 0; v < 8; v++) {
                for (int u = 0; u < 8; u++) {
                    source.Set(u, v, c.Texel);
                    blend.Set(u, v, 0);
                }
            }
            // Border level 0 weighs every byte 255; level 255 over the whole range weighs byte 0 as 0.
            MemImg_BuildLevelTable(c.Weight == 255 ? 0 : 255, 255);
            Image dest(c.Wide ? 1 : 0, 16, 16);
            for (int y = 0; y < 16; y++) {
                for (int x = 0; x < 16; x++) dest.Set(x, y, c.Dest);
            }
            ApplySettings({0, c.Param, c.Bright}, {0, 0, 16, 16});
            const MEMIMG* blendImage = c.Weight < 0 ? nullptr : &blend.M;
            if (drawer == 0) {
                MEMIMG_TRIANGLE_VERTEX v[3] = {{2, 2, 0, 0}, {14, 2, 7, 0}, {2, 14, 0, 7}};
                MemImg_DrawTexturedTriangle(&dest.M, &source.M, v, c.Trans, blendImage, 0);
            } else {
                MemImg_DrawRotated(&dest.M, &source.M, 8, 8, 0.0f, 1.0f, 1.0f, c.Trans, 0, 0, blendImage);
            }
            // The pixels the same draw reaches with a texel that differs from the destination.
            const uint32_t want = c.Want == SKIP ? c.Dest : uint32_t(c.Want);
            int reached = 0;
            for (int y = 0; y < 16; y++) {
                for (int x = 0; x < 16; x++) {
                    uint32_t got = dest.Get(x, y);
                    ASSERT_TRUE(got == c.Dest || got == want) << x << "," << y << " " << std::hex << got;
                    if (x == 4 && y == 4) EXPECT_EQ(got, want) << std::hex << got;
                    if (got != c.Dest) reached++;
                }
            }
            if (want != c.Dest) EXPECT_GT(reached, 30);
        }
    }
}

// Two triangles of a quadrangle leave no gap in any row, and the shape only
// moves with its offset, negative ones included: no row shifts, no seam opens.
TEST(MemImgTexturedTriangle, SharedEdgesNeitherGapNorOverlap)
{
    MemImg_InitTables();
    const MEMIMG_TRIANGLE_VERTEX quad[4] = {{3, 1, 0, 0}, {17, 4, 0, 0}, {14, 15, 0, 0}, {1, 11, 0, 0}};
    auto draw = [&](Image& dest, int ox, int oy) {
        ApplySettings({0, 255, 0xFFFFFF}, {0, 0, 24, 20});
        const int ia[3] = {0, 1, 2}, ib[3] = {0, 2, 3};
        MEMIMG_TRIANGLE_VERTEX a[3], b[3];
        for (int i = 0; i < 3; i++) {
            a[i] = {quad[ia[i]].x + ox, quad[ia[i]].y + oy, 0, 0};
            b[i] = {quad[ib[i]].x + ox, quad[ib[i]].y + oy, 0, 0};
        }
        MemImg_DrawTexturedTriangle(&dest.M, nullptr, a, 0, nullptr, 1);
        MemImg_DrawTexturedTriangle(&dest.M, nullptr, b, 0, nullptr, 1);
    };
    Image reference(1, 24, 20);
    draw(reference, 0, 0);
    std::vector<SPAN> rows;
    int total;
    ASSERT_TRUE(CoveredRows(reference, &rows, &total));
    EXPECT_EQ(rows.size(), 14u);
    EXPECT_GT(total, 140);
    for (int oy = -9; oy <= 3; oy += 4) {
        for (int ox = -10; ox <= 3; ox += 3) {
            Image dest(1, 24, 20);
            draw(dest, ox, oy);
            for (int y = 0; y < 20; y++) {
                for (int x = 0; x < 24; x++) {
                    uint32_t got = dest.Get(x, y);
                    int rx = x - ox, ry = y - oy;
                    uint32_t want = rx >= 0 && rx < 24 && ry >= 0 && ry < 20 ? reference.Get(rx, ry) : got;
                    ASSERT_EQ(got, want) << ox << "," << oy << " at " << x << "," << y;
                }
            }
        }
    }
}

// Refused draws leave every pixel; a draw area wider than the destination view
// reaches only the view.
TEST(MemImgTexturedTriangle, RefusedInputAndGuardRows)
{
    MemImg_InitTables();
    Image big(1, 20, 20);
    for (int y = 0; y < 20; y++) {
        for (int x = 0; x < 20; x++) big.Set(x, y, 0x55000000u + uint32_t(y * 20 + x));
    }
    Image source(1, 8, 8), small(2, 4, 4), wide(0, 8, 8), alphaDest(1, 20, 20, 0, 1);
    Image fullBlend(2, 8, 8), wrongBlend(0, 8, 8);
    for (int y = 0; y < 8; y++) {
        for (int x = 0; x < 8; x++) source.Set(x, y, 0x00FFFFFF);
    }
    MEMIMG view = {};
    MemImg_MakeSubImage(&view, &big.M, 4, 5, 8, 6);
    MEMIMG_TRIANGLE_VERTEX cover[3] = {{-30, -30, 0, 0}, {60, -30, 0, 0}, {-30, 60, 0, 0}};
    MEMIMG_TRIANGLE_VERTEX huge[3] = {{0, 0, 0, 0}, {8192, 0, 8, 0}, {0, 8, 0, 8}};
    MEMIMG_TRIANGLE_VERTEX line[3] = {{0, 0, 0, 0}, {5, 5, 3, 3}, {10, 10, 7, 7}};
    MEMIMG_TRIANGLE_VERTEX plain[3] = {{0, 0, 0, 0}, {6, 0, 6, 0}, {0, 6, 0, 6}};
    const struct {
        const char* What;
        MEMIMG* Dest;
        const MEMIMG* Source;
        const MEMIMG_TRIANGLE_VERTEX* V;
        const MEMIMG* Blend;
        int Mode;
    } refused[] = {
        {"huge coordinate", &view, &source.M, huge, nullptr, 0},
        {"collinear", &view, &source.M, line, nullptr, 0},
        {"small blend image", &view, &source.M, plain, &small.M, 0},
        {"two-byte blend image", &view, &source.M, plain, &wrongBlend.M, 0},
        {"colour types differ", &view, &wide.M, plain, nullptr, 0},
        {"destination with alpha", &alphaDest.M, &source.M, plain, nullptr, 0},
        {"blend mode 7", &view, &source.M, plain, nullptr, 7},
        {"no vertices", &view, &source.M, nullptr, nullptr, 0},
    };
    for (const auto& r : refused) {
        std::vector<uint32_t> before;
        for (int i = 0; i < 400; i++) before.push_back(r.Dest == &alphaDest.M ? 0 : big.Get(i % 20, i / 20));
        ApplySettings({r.Mode, 255, 0xFFFFFF}, {0, 0, 20, 20});
        MemImg_DrawTexturedTriangle(r.Dest, r.Source, r.V, 0, r.Blend, 0);
        for (int i = 0; i < 400; i++) {
            uint32_t now = r.Dest == &alphaDest.M ? alphaDest.Get(i % 20, i / 20) : big.Get(i % 20, i / 20);
            ASSERT_EQ(now, before[size_t(i)]) << r.What << " at " << i % 20 << "," << i / 20;
        }
    }
    // The same blend image of the source's size draws.
    MemImg_BuildLevelTable(0, 0);
    ApplySettings({0, 255, 0xFFFFFF}, {0, 0, 20, 20});
    MemImg_DrawTexturedTriangle(&view, &source.M, plain, 0, &fullBlend.M, 0);
    EXPECT_NE(big.Get(4, 5), 0x55000000u + 5 * 20 + 4);
    // A flat draw over everything, with the draw area past the view, stays in the view.
    MemImg_DrawTexturedTriangle(&view, nullptr, cover, 0, nullptr, 0x12345678);
    for (int y = 0; y < 20; y++) {
        for (int x = 0; x < 20; x++) {
            bool inside = x >= 4 && x < 12 && y >= 5 && y < 11;
            uint32_t want = inside ? 0x12345678u : 0x55000000u + uint32_t(y * 20 + x);
            ASSERT_EQ(big.Get(x, y), want) << x << "," << y;
        }
    }
}

} // namespace

// Multiply (mode 4) with the transparency test on leaves every pixel under a
// texel of alpha 0 as it was, in both drawers and both depths: a transparent
// part of a sprite does not blacken what lies below it. With the test off the
// alpha is a factor like any other and turns the colour channels to 0.
TEST(MemImgTexturedTriangle, MultiplyLeavesPixelsUnderTexelsOfAlphaZero)
{
    MemImg_InitTables();
    for (bool wide : {false, true}) {
        for (int trans : {1, 0}) {
            for (int drawer : {0, 1}) {
                SCOPED_TRACE(std::string(wide ? "32" : "16") + " trans " + std::to_string(trans) +
                             (drawer == 0 ? " triangle" : " rotated"));
                Image source(wide ? 1 : 0, 8, 8, 0, 1);
                // White colour, alpha 0: byte 3 of a 32-bit texel, byte 2 of a 4-byte 16-bit one.
                for (int v = 0; v < 8; v++) {
                    for (int u = 0; u < 8; u++) source.Set(u, v, wide ? 0x00FFFFFFu : 0x0000FFFFu);
                }
                const uint32_t below = wide ? 0x5A806040u : 0x8A52u;
                Image dest(wide ? 1 : 0, 16, 16);
                for (int y = 0; y < 16; y++) {
                    for (int x = 0; x < 16; x++) dest.Set(x, y, below);
                }
                ApplySettings({4, 255, 0xFFFFFF}, {0, 0, 16, 16});
                if (drawer == 0) {
                    MEMIMG_TRIANGLE_VERTEX v[3] = {{2, 2, 0, 0}, {14, 2, 7, 0}, {2, 14, 0, 7}};
                    MemImg_DrawTexturedTriangle(&dest.M, &source.M, v, trans, nullptr, 0);
                } else {
                    MemImg_DrawRotated(&dest.M, &source.M, 8, 8, 0.0f, 1.0f, 1.0f, trans, 0, 0, nullptr);
                }
                const uint32_t blackened = wide ? below & 0xFF000000u : 0u;
                int drawn = 0;
                for (int y = 0; y < 16; y++) {
                    for (int x = 0; x < 16; x++) {
                        uint32_t got = dest.Get(x, y);
                        ASSERT_TRUE(got == below || (!trans && got == blackened)) << x << "," << y << " " << got;
                        if (got != below) drawn++;
                    }
                }
                if (trans) EXPECT_EQ(drawn, 0);
                else EXPECT_GT(drawn, 30) << "the drawer reached the pixels";
            }
        }
    }
}
