// Software blitters: every blend mode, source kind, blend image, bright colour
// and transparency setting of the plain and the scaled blit on 16-bit and
// 32-bit images against a reference written from the channel formulas; known
// pixel values; the skip-table walk; clipping, to the destination as well;
// blend images that do not cover the source; stepping and mirroring.
#include "HvBlitReference.h"
#include "HvMemImg.h"
#include "HvMemImgBlit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <sstream>
#include <vector>

using namespace Harvo;

namespace {

using namespace BlitReference;

TEST(MemImgDraw, EveryVariantMatchesTheChannelFormulas)
{
    // A 9 x 5 source at (4, 3).
    ExpectEveryCase(
        7, 9, 5, 16, 10, DRAWER_PLAIN,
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
        11, 4, 3, 10, 8, DRAWER_SCALED,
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

// A draw area reaching past the destination is cut to it, and a blend image
// smaller than the source draws nothing: no draw reads or writes past an image.
TEST(MemImgDraw, DrawsStayInsideTheDestinationAndNeedAWholeBlendImage)
{
    MemImg_InitTables();
    Image source(0, 6, 3);
    for (int y = 0; y < 3; y++) {
        for (int x = 0; x < 6; x++) source.Set(x, y, 0x2222);
    }
    source.M.Base->UseTransColor = 0;
    Image base(0, 8, 4);
    for (int y = 0; y < 4; y++) {
        for (int x = 0; x < 8; x++) base.Set(x, y, 0x1111);
    }
    MEMIMG view{};
    MemImg_MakeSubImage(&view, &base.M, 2, 1, 4, 2);
    ApplySettings({0, 0, 0xFFFFFF}, {-2, -1, 8, 4});
    MemImg_Draw(&view, &source.M, -1, 0, 0, nullptr);
    MemImg_Free(&view);
    for (int y = 0; y < 4; y++) {
        for (int x = 0; x < 8; x++) {
            bool inView = x >= 2 && x < 6 && y >= 1 && y < 3;
            EXPECT_EQ(base.Get(x, y), inView ? 0x2222u : 0x1111u) << "at " << x << ", " << y;
        }
    }

    MemImg_BuildLevelTable(128, 255); // level i = i
    const struct {
        int Width, Height;
        bool Drawn;
    } blends[] = {{6, 3, true}, {5, 3, false}, {6, 2, false}};
    for (const auto& b : blends) {
        Image blend(2, b.Width, b.Height);
        for (int y = 0; y < b.Height; y++) {
            for (int x = 0; x < b.Width; x++) blend.Set(x, y, 255);
        }
        Image dest(0, 6, 3);
        ApplySettings({0, 0, 0xFFFFFF}, {0, 0, 6, 3});
        MemImg_Draw(&dest.M, &source.M, 0, 0, 0, &blend.M);
        for (int y = 0; y < 3; y++) {
            for (int x = 0; x < 6; x++) {
                EXPECT_EQ(dest.Get(x, y) != 0, b.Drawn) << "blend " << b.Width << "x" << b.Height << " at " << x
                                                        << ", " << y;
            }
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

// A turned draw cut by the draw area on its first columns and rows still shows, in each visible pixel, the
// source pixel it shows uncut: column x + i shows source column w - 1 - i, row y + j source row h - 1 - j.
TEST(MemImgDrawScaled, TurnedDrawsCutByTheDrawAreaKeepTheirPixels)
{
    MemImg_InitTables();
    const int w = 5, h = 3, x = 1, y = 1;
    Image source(1, w, h);
    for (int v = 0; v < h; v++) {
        for (int u = 0; u < w; u++) source.Set(u, v, uint32_t(0x010000 * (v + 1) + u + 1));
    }
    for (int turn = 1; turn < 4; turn++) {
        bool tx = turn & 1, ty = turn & 2;
        Image dest(1, 8, 6);
        ApplySettings({0, 0, 0xFFFFFF}, {x + 2, y + 1, 8, 6});
        MemImg_DrawTurned(&dest.M, &source.M, tx, ty, x, y, 0, nullptr);
        for (int dy = 0; dy < 6; dy++) {
            for (int dx = 0; dx < 8; dx++) {
                int i = dx - x, j = dy - y;
                bool drawn = dx >= x + 2 && dy >= y + 1 && i < w && j < h;
                uint32_t want = 0;
                if (drawn) want = source.Get(tx ? w - 1 - i : i, ty ? h - 1 - j : j);
                EXPECT_EQ(want, dest.Get(dx, dy)) << "turn " << turn << " at " << dx << ", " << dy;
            }
        }
    }
}

// A stretched 1x1 source over a 3-pixel destination row with the first two pixels covered: both must hold
// Want and the third keep Dest. Level tables: every blend byte weighs 255 (FULL_WEIGHT), blend byte 0
// weighs 0 (ZERO_WEIGHT), or blend byte 128 weighs 128 (HALF_WEIGHT).
enum SCALED_BLEND { NO_BLEND, FULL_WEIGHT, ZERO_WEIGHT, HALF_WEIGHT };

struct SCALED_CASE {
    bool Wide;
    int Kind;
    int Mode, Param;
    uint32_t Bright;
    int Blend;
    int Trans;
    uint32_t TransColor, Source, Dest, Want;
};

void CheckScaledCase(const SCALED_CASE& c)
{
    int type = c.Wide ? 1 : 0;
    Image source(type, 1, 1, c.Kind == KIND_PALETTE, c.Kind == KIND_ALPHA);
    Image blend(2, 1, 1);
    Image dest(type, 3, 1);
    source.M.Base->UseTransColor = 1;
    source.M.Base->TransColor = c.TransColor;
    if (c.Kind == KIND_PALETTE) {
        // Index 5 holds the colour; only the index meets the transparent colour.
        source.SetPalette(5, c.Source, c.Wide);
        source.Set(0, 0, 5);
    } else {
        source.Set(0, 0, c.Source);
    }
    if (c.Blend == FULL_WEIGHT) MemImg_BuildLevelTable(0, 0);
    if (c.Blend == ZERO_WEIGHT) MemImg_BuildLevelTable(255, 255);
    if (c.Blend == HALF_WEIGHT) {
        MemImg_BuildLevelTable(128, 0);
        blend.Set(0, 0, 128);
    }
    ASSERT_TRUE(c.Blend != HALF_WEIGHT || MemImgLevelTable[128] == 128);
    ASSERT_TRUE(c.Blend != ZERO_WEIGHT || MemImgLevelTable[0] == 0);
    ASSERT_TRUE(c.Blend != FULL_WEIGHT || MemImgLevelTable[0] == 255);
    for (int x = 0; x < 3; x++) dest.Set(x, 0, c.Dest);
    ApplySettings({c.Mode, c.Param, c.Bright}, {0, 0, 3, 1});
    RECT rect = {0, 0, 2, 1};
    MemImg_DrawScaled(&dest.M, &source.M, &rect, c.Trans, c.Blend != NO_BLEND ? &blend.M : nullptr);
    std::ostringstream what;
    what << std::hex << (c.Wide ? "32" : "16") << " kind " << c.Kind << " mode " << c.Mode << " p " << std::dec
         << c.Param << std::hex << " bright " << c.Bright << " source " << c.Source << " over " << c.Dest
         << " trans " << c.Trans;
    EXPECT_EQ(dest.Get(0, 0), c.Want) << what.str();
    EXPECT_EQ(dest.Get(1, 0), c.Want) << what.str();
    EXPECT_EQ(dest.Get(2, 0), c.Dest) << "outside the rectangle: " << what.str();
}

// The alpha blend's corner values through the scaled blit: the largest
// weights without wrapping, the rounding that differs between the parameter
// and the alpha mix, zero weights, a black bright colour, and which bits of a
// pixel meet the transparent colour.
TEST(MemImgDrawScaled, AlphaBlendCornerValues)
{
    MemImg_InitTables();
    const uint32_t W = 0xFFFFFF;
    const SCALED_CASE cases[] = {
        {true, KIND_PLAIN, 1, 254, W, FULL_WEIGHT, 0, 0, 0x00FFFFFF, 0x5A000000, 0x5AFCFCFC},
        {true, KIND_ALPHA, 1, 254, W, FULL_WEIGHT, 0, 0, 0xFFFFFFFF, 0x11000000, 0x11FBFBFB},
        {true, KIND_ALPHA, 1, 254, W, FULL_WEIGHT, 0, 0, 0xFF000000, 0x22FFFFFF, 0x22030303},
        {true, KIND_ALPHA, 1, 254, W, FULL_WEIGHT, 1, 0, 0xFFFFFFFF, 0x11000000, 0x11FCFCFC},
        {true, KIND_PLAIN, 1, 200, W, ZERO_WEIGHT, 0, 0, 0x00FFFFFF, 0x33102030, 0x33102030},
        {true, KIND_ALPHA, 1, 200, W, NO_BLEND, 0, 0, 0x00FFFFFF, 0x44102030, 0x44102030},
        {true, KIND_PLAIN, 1, 128, 0x000000, NO_BLEND, 0, 0, 0x00FFFFFF, 0x66FFFFFF, 0x667F7F7F},
        {true, KIND_PLAIN, 1, 1, W, NO_BLEND, 0, 0, 0x00000000, 0x77FFFFFF, 0x77FEFEFE},
        {true, KIND_PLAIN, 1, 128, W, NO_BLEND, 1, 0x00FF00FF, 0x01FF00FF, 0x00000000, 0x007F007F},
        {true, KIND_PLAIN, 1, 128, W, NO_BLEND, 1, 0x00FF00FF, 0x00FF00FF, 0x12345678, 0x12345678},
        {true, KIND_PALETTE, 1, 128, W, NO_BLEND, 1, 3, 0x00000003, 0x00000000, 0x00000001},
        {false, KIND_PLAIN, 1, 128, W, NO_BLEND, 1, 0x1F81F, 0xF81F, 0x0000, 0x780F},
        {false, KIND_PLAIN, 1, 128, W, NO_BLEND, 1, 0xF81F, 0xF81F, 0x1234, 0x1234},
        {false, KIND_PLAIN, 1, 254, W, FULL_WEIGHT, 0, 0, 0xF800, 0x0000, 0xF000},
        {false, KIND_PLAIN, 1, 1, W, NO_BLEND, 0, 0, 0xFFFF, 0x0000, 0x0000},
        {false, KIND_ALPHA, 1, 254, W, NO_BLEND, 1, 0, 0x00FF0000, 0xF800, 0x0800},
        {false, KIND_ALPHA, 1, 254, W, NO_BLEND, 0, 0, 0x00FF0000, 0xF800, 0x0000},
        {false, KIND_ALPHA, 1, 254, W, FULL_WEIGHT, 0, 0, 0x00FFF800, 0x0000, 0xF000},
        {false, KIND_PALETTE, 1, 200, W, ZERO_WEIGHT, 0, 0, 0xFFFF, 0x1234, 0x1234},
    };
    for (const SCALED_CASE& c : cases) CheckScaledCase(c);
}

// The additive blend stretched: the packed sum's saturation and ORed lowest green and red bits, the top byte
// of 32-bit pixels rewritten with red's carry, parameters 0 and 1, the weights truncating on their scales, the
// alpha shortcuts under the test, alpha before bright on 16-bit sources, and what meets the transparent colour.
TEST(MemImgDrawScaled, AdditiveBlendCornerValues)
{
    MemImg_InitTables();
    const uint32_t W = 0xFFFFFF;
    const SCALED_CASE cases[] = {
        {false, KIND_PLAIN, 2, 0, W, NO_BLEND, 0, 0, 0xFFFF, 0x1234, 0x1234},
        {true, KIND_PLAIN, 2, 0, W, NO_BLEND, 0, 0, 0x00FFFFFF, 0x7F102030, 0x7F102030},
        {false, KIND_PLAIN, 2, 1, W, NO_BLEND, 0, 0, 0xFFFF, 0x1234, 0x1234},
        {true, KIND_PLAIN, 2, 1, W, NO_BLEND, 0, 0, 0x00FF0000, 0x7F000000, 0x00010000},
        {true, KIND_PLAIN, 2, 1, W, FULL_WEIGHT, 0, 0, 0x00FFFFFF, 0x7F123456, 0x00123456},
        {false, KIND_PLAIN, 2, 255, W, NO_BLEND, 0, 0, 0xFFFF, 0xFFFF, 0xFFFF},
        {false, KIND_PLAIN, 2, 255, W, NO_BLEND, 0, 0, 0x8410, 0x8410, 0xFFFF},
        {false, KIND_PALETTE, 2, 255, W, NO_BLEND, 0, 0, 0x0842, 0x0842, 0x0884},
        {false, KIND_PLAIN, 2, 255, W, NO_BLEND, 0, 0, 0x07C0, 0x07C0, 0x0FC0},
        {false, KIND_PLAIN, 2, 255, W, NO_BLEND, 0, 0, 0x07E0, 0x07E0, 0x0FE0},
        {false, KIND_PLAIN, 2, 255, W, NO_BLEND, 0, 0, 0x0020, 0x0020, 0x0020},
        {false, KIND_PLAIN, 2, 255, W, NO_BLEND, 0, 0, 0x001F, 0x0001, 0x003F},
        {false, KIND_PLAIN, 2, 255, W, NO_BLEND, 0, 0, 0x07DF, 0x0001, 0x07FF},
        {false, KIND_PLAIN, 2, 255, W, NO_BLEND, 0, 0, 0xF000, 0x1000, 0xF800},
        {true, KIND_PLAIN, 2, 255, W, NO_BLEND, 0, 0, 0x000000FF, 0x00000001, 0x000001FF},
        {true, KIND_PLAIN, 2, 255, W, NO_BLEND, 0, 0, 0x00010101, 0x00010101, 0x00010102},
        {true, KIND_PLAIN, 2, 255, W, NO_BLEND, 0, 0, 0x00FE0000, 0x00020000, 0x01FF0000},
        {true, KIND_PLAIN, 2, 255, W, NO_BLEND, 0, 0, 0x00808080, 0x00808080, 0x01FFFFFF},
        {true, KIND_PLAIN, 2, 255, W, NO_BLEND, 0, 0, 0x00000000, 0xFF123456, 0x00123456},
        {false, KIND_PLAIN, 2, 255, W, FULL_WEIGHT, 0, 0, 0xFFFF, 0x0000, 0xF7DE},
        {true, KIND_PLAIN, 2, 255, W, FULL_WEIGHT, 0, 0, 0x00FFFFFF, 0x7F000000, 0x00FDFDFD},
        {false, KIND_PLAIN, 2, 255, W, ZERO_WEIGHT, 0, 0, 0xFFFF, 0x1234, 0x1234},
        {true, KIND_PLAIN, 2, 255, W, ZERO_WEIGHT, 0, 0, 0x00FFFFFF, 0x7F102030, 0x00102030},
        {true, KIND_ALPHA, 2, 255, W, NO_BLEND, 0, 0, 0x00FFFFFF, 0x7F102030, 0x00102030},
        {false, KIND_ALPHA, 2, 255, W, NO_BLEND, 0, 0, 0x00FFFFFF, 0x0000, 0xF7DE},
        {true, KIND_ALPHA, 2, 255, W, NO_BLEND, 0, 0, 0xFFFFFFFF, 0x00000000, 0x00FDFDFD},
        {false, KIND_ALPHA, 2, 255, W, NO_BLEND, 1, 0, 0x00FFFFFF, 0x0000, 0xFFFF},
        {true, KIND_ALPHA, 2, 255, W, NO_BLEND, 1, 0xFFFFFFFF, 0xFFFFFFFF, 0x00000000, 0x00FFFFFF},
        {true, KIND_ALPHA, 2, 255, W, NO_BLEND, 1, 0, 0x00FFFFFF, 0x7F102030, 0x7F102030},
        {false, KIND_ALPHA, 2, 255, W, FULL_WEIGHT, 0, 0, 0x00FFFFFF, 0x0000, 0xF7DE},
        {true, KIND_ALPHA, 2, 255, W, FULL_WEIGHT, 0, 0, 0xFFFFFFFF, 0x00000000, 0x00FCFCFC},
        {false, KIND_ALPHA, 2, 255, 0x800000, NO_BLEND, 0, 0, 0x00C8F800, 0x0000, 0x6000},
        {true, KIND_ALPHA, 2, 255, 0x800000, NO_BLEND, 0, 0, 0xC8FF0000, 0x00000000, 0x00630000},
        {false, KIND_PLAIN, 2, 255, 0x12FFFFFF, NO_BLEND, 0, 0, 0xFFFF, 0x0000, 0xFFFF},
        {false, KIND_PLAIN, 2, 255, 0x800000, NO_BLEND, 0, 0, 0xF800, 0x0000, 0x7800},
        {true, KIND_PLAIN, 2, 255, 0x000000, NO_BLEND, 0, 0, 0x00FFFFFF, 0x7F102030, 0x00102030},
        {true, KIND_PLAIN, 2, 255, 0x808080, FULL_WEIGHT, 0, 0, 0x00FFFFFF, 0x00000000, 0x007F7F7F},
        {true, KIND_PALETTE, 2, 255, W, NO_BLEND, 1, 0x105, 0x44102030, 0x00000000, 0x00102030},
        {true, KIND_PALETTE, 2, 255, W, NO_BLEND, 1, 5, 0x44102030, 0x00ABCDEF, 0x00ABCDEF},
        {false, KIND_PLAIN, 2, 255, W, NO_BLEND, 1, 0x1F81F, 0xF81F, 0x0000, 0xF81F},
        {true, KIND_PLAIN, 2, 255, W, NO_BLEND, 1, 0x00102030, 0x01102030, 0x00000000, 0x00102030},
        {true, KIND_PLAIN, 2, 255, W, NO_BLEND, 1, 0x01102030, 0x01102030, 0x00ABCDEF, 0x00ABCDEF},
    };
    for (const SCALED_CASE& c : cases) CheckScaledCase(c);
}

// The subtractive blend stretched: the packed difference's guard bits (the lowest bit of red, and of 32-bit
// green, tells whether the channel below stayed above zero; 16-bit green loses its lowest bit; byte 3 is
// always cleared), a zero subtrahend still rewriting the pixel, parameter 0 drawing only paletted sources,
// the blend-image weight truncating, alpha before bright on 16-bit sources, the alpha shortcuts under the
// test, and what meets the transparent colour.
TEST(MemImgDrawScaled, SubtractiveBlendCornerValues)
{
    MemImg_InitTables();
    const uint32_t W = 0xFFFFFF;
    const SCALED_CASE cases[] = {
        {false, KIND_PLAIN, 3, 255, W, NO_BLEND, 0, 0, 0x0800, 0x8000, 0x8800},
        {false, KIND_PLAIN, 3, 255, W, NO_BLEND, 0, 0, 0x39E7, 0x7BEF, 0x4A08},
        {false, KIND_PLAIN, 3, 255, W, NO_BLEND, 0, 0, 0x0000, 0xFFFF, 0xFFDF},
        {false, KIND_PLAIN, 3, 255, W, NO_BLEND, 0, 0, 0xFFFF, 0x0000, 0x0000},
        {false, KIND_PLAIN, 3, 255, W, NO_BLEND, 0, 0, 0xFFFF, 0x1234, 0x0000},
        {false, KIND_PLAIN, 3, 255, W, NO_BLEND, 0, 0, 0x5A5A, 0x5A5A, 0x0800},
        {true, KIND_PLAIN, 3, 255, W, NO_BLEND, 0, 0, 0x00404040, 0x00808080, 0x00414140},
        {true, KIND_PLAIN, 3, 255, W, NO_BLEND, 0, 0, 0x00000001, 0x00000100, 0x00010000},
        {true, KIND_PLAIN, 3, 255, W, NO_BLEND, 0, 0, 0xFF000000, 0x12345678, 0x00355778},
        {true, KIND_PLAIN, 3, 255, W, NO_BLEND, 0, 0, 0x00123456, 0x7F123456, 0x00010100},
        {false, KIND_PLAIN, 3, 0, W, NO_BLEND, 0, 0, 0xFFFF, 0x1234, 0x1234},
        {true, KIND_PLAIN, 3, 0, W, NO_BLEND, 0, 0, 0x00FFFFFF, 0x7F123456, 0x7F123456},
        {true, KIND_ALPHA, 3, 0, W, NO_BLEND, 0, 0, 0xFFFFFFFF, 0x7F123456, 0x7F123456},
        {false, KIND_PALETTE, 3, 0, W, NO_BLEND, 0, 0, 0xFFFF, 0x1234, 0x1A14},
        {true, KIND_PALETTE, 3, 0, W, NO_BLEND, 0, 0, 0x00FFFFFF, 0x7F123456, 0x00133556},
        {false, KIND_PLAIN, 3, 255, W, ZERO_WEIGHT, 0, 0, 0xFFFF, 0x1234, 0x1A14},
        {true, KIND_ALPHA, 3, 255, W, NO_BLEND, 0, 0, 0x00FFFFFF, 0x7F123456, 0x00133556},
        {true, KIND_ALPHA, 3, 255, W, NO_BLEND, 1, 0, 0x00FFFFFF, 0x7F123456, 0x7F123456},
        {false, KIND_PLAIN, 3, 255, W, FULL_WEIGHT, 0, 0, 0xFFFF, 0xFFFF, 0x0801},
        {true, KIND_PLAIN, 3, 255, W, FULL_WEIGHT, 0, 0, 0x00FF8001, 0x00FFFFFF, 0x000381FF},
        {false, KIND_ALPHA, 3, 255, 0xC8FFFF, NO_BLEND, 0, 0, 0x0080F800, 0xF800, 0xA800},
        {false, KIND_ALPHA, 3, 255, W, NO_BLEND, 1, 0, 0x00FF001F, 0x001F, 0x0800},
        {false, KIND_ALPHA, 3, 255, W, NO_BLEND, 0, 0, 0x00FF001F, 0x001F, 0x0801},
        {true, KIND_ALPHA, 3, 255, W, NO_BLEND, 1, 0, 0xFF0000FF, 0x000000FF, 0x00010100},
        {true, KIND_ALPHA, 3, 255, W, NO_BLEND, 0, 0, 0xFF0000FF, 0x000000FF, 0x00010102},
        {false, KIND_PALETTE, 3, 255, W, NO_BLEND, 1, 0x105, 0xFFFF, 0xFFFF, 0x0800},
        {false, KIND_PALETTE, 3, 255, W, NO_BLEND, 1, 5, 0xFFFF, 0xFFFF, 0xFFFF},
        {false, KIND_PLAIN, 3, 255, W, NO_BLEND, 1, 0x1F81F, 0xF81F, 0xF81F, 0x0800},
        {true, KIND_PLAIN, 3, 255, W, NO_BLEND, 1, 0x00102030, 0x01102030, 0x00102030, 0x00010100},
        {true, KIND_PLAIN, 3, 255, W, NO_BLEND, 1, 0x01102030, 0x01102030, 0x00102030, 0x00102030},
        {true, KIND_ALPHA, 3, 255, W, NO_BLEND, 1, 0xFF102030, 0xFF102030, 0x00102030, 0x00010100},
        {true, KIND_PALETTE, 3, 255, W, NO_BLEND, 0, 0, 0xFF102030, 0x00102030, 0x00010100},
    };
    for (const SCALED_CASE& c : cases) CheckScaledCase(c);
}

// The weighted multiply stretched: parameter 0 and zero weights leave the pixel, the 32-bit form without
// weights divides by 256 where the 16-bit one truncates through the table, the product of all four 8-bit
// factors keeps its exact value beyond 31 bits, alpha 255 drops its factor only under the test, and which
// pixel bits meet the transparent colour (never an alpha source's).
TEST(MemImgDrawScaled, WeightedMultiplyCornerValues)
{
    MemImg_InitTables();
    const uint32_t W = 0xFFFFFF;
    const SCALED_CASE cases[] = {
        {false, KIND_PLAIN, 11, 255, W, FULL_WEIGHT, 0, 0, 0x0000, 0xFFFF, 0x0000},
        {true, KIND_PLAIN, 11, 255, W, FULL_WEIGHT, 0, 0, 0x00000000, 0x5AFFFFFF, 0x5A010101},
        {false, KIND_ALPHA, 11, 255, W, FULL_WEIGHT, 0, 0, 0x00FF0000, 0xFFFF, 0x0000},
        {true, KIND_ALPHA, 11, 255, W, FULL_WEIGHT, 0, 0, 0xFF000000, 0x5AFFFFFF, 0x5A020202},
        {false, KIND_PLAIN, 11, 255, W, HALF_WEIGHT, 0, 0, 0x0000, 0xFFFF, 0x7BEF},
        {true, KIND_PLAIN, 11, 255, W, HALF_WEIGHT, 0, 0, 0x00000000, 0x00FFFFFF, 0x007F7F7F},
        {false, KIND_PLAIN, 11, 255, W, ZERO_WEIGHT, 0, 0, 0x0000, 0xFFFF, 0xFFFF},
        {true, KIND_ALPHA, 11, 255, W, NO_BLEND, 0, 0, 0xFF000000, 0x33FFFFFF, 0x33010101},
        {true, KIND_ALPHA, 11, 255, W, NO_BLEND, 1, 0, 0xFF000000, 0x33FFFFFF, 0x33000000},
        {true, KIND_ALPHA, 11, 255, W, NO_BLEND, 0, 0, 0x00000000, 0x44FFFFFF, 0x44FFFFFF},
        {true, KIND_ALPHA, 11, 255, W, FULL_WEIGHT, 1, 0, 0x00000000, 0x44FFFFFF, 0x44FFFFFF},
        {true, KIND_PLAIN, 11, 0, W, NO_BLEND, 0, 0, 0x00FFFFFF, 0x12FFFFFF, 0x12FFFFFF},
        {true, KIND_PLAIN, 11, 1, W, NO_BLEND, 0, 0, 0x00FFFFFF, 0x12FFFFFF, 0x12FEFEFE},
        {false, KIND_PLAIN, 11, 0, W, FULL_WEIGHT, 0, 0, 0x0000, 0xFFFF, 0xFFFF},
        {true, KIND_PLAIN, 11, 255, W, NO_BLEND, 1, 0x00FF00FF, 0x01FF00FF, 0x00FFFFFF, 0x00FE00FE},
        {true, KIND_PLAIN, 11, 255, W, NO_BLEND, 1, 0x00FF00FF, 0x00FF00FF, 0x00FFFFFF, 0x00FFFFFF},
        {false, KIND_PLAIN, 11, 255, W, NO_BLEND, 1, 0x10000, 0x0000, 0xFFFF, 0x0000},
        {false, KIND_PALETTE, 11, 255, W, NO_BLEND, 1, 0x105, 0x0000, 0xFFFF, 0x0000},
        {false, KIND_PALETTE, 11, 255, W, NO_BLEND, 1, 5, 0x0000, 0xFFFF, 0xFFFF},
        {true, KIND_ALPHA, 11, 255, W, NO_BLEND, 1, 0xFF000000, 0xFF000000, 0x00FFFFFF, 0x00000000},
    };
    for (const SCALED_CASE& c : cases) CheckScaledCase(c);
}

// The unblended copy stretched: the blend-image and alpha weights truncate on their own scales of 256 and 65536,
// the alpha shortcuts store a whole opaque 32-bit pixel (its alpha byte too) only under the test, the bright
// colour's top byte is ignored, and the transparent colour is compared over the source's own width only.
TEST(MemImgDrawScaled, UnblendedCopyCornerValues)
{
    MemImg_InitTables();
    const uint32_t W = 0xFFFFFF;
    const uint32_t NONE = 0x0BADBEEF;
    const SCALED_CASE cases[] = {
        {false, KIND_PLAIN, 0, 0, W, FULL_WEIGHT, 0, NONE, 0xFFFF, 0x0000, 0xF7DE},
        {false, KIND_PLAIN, 0, 0, W, ZERO_WEIGHT, 0, NONE, 0xFFFF, 0x1234, 0x1234},
        {false, KIND_ALPHA, 0, 0, W, NO_BLEND, 0, NONE, 0x0080FFFF, 0x0000, 0x7BEF},
        {false, KIND_ALPHA, 0, 0, W, NO_BLEND, 1, NONE, 0x00FFFFFF, 0x0000, 0xFFFF},
        {false, KIND_ALPHA, 0, 0, W, NO_BLEND, 0, NONE, 0x00FFFFFF, 0x0000, 0xF7DE},
        {false, KIND_ALPHA, 0, 0, W, NO_BLEND, 0, NONE, 0x0000FFFF, 0x1234, 0x1234},
        {false, KIND_ALPHA, 0, 0, W, FULL_WEIGHT, 0, NONE, 0x0000FFFF, 0x1234, 0x1234},
        {false, KIND_PLAIN, 0, 0, 0x808080, NO_BLEND, 0, NONE, 0xFFFF, 0x1234, 0x7BEF},
        {false, KIND_PLAIN, 0, 0, 0x12FFFFFF, NO_BLEND, 0, NONE, 0xFFFF, 0x1234, 0xFFFF},
        {false, KIND_PLAIN, 0, 0, 0xFF000000, NO_BLEND, 0, NONE, 0xFFFF, 0x1234, 0x0000},
        {false, KIND_PLAIN, 0, 0, W, NO_BLEND, 1, 0x1FFFF, 0xFFFF, 0x1234, 0xFFFF},
        {true, KIND_PLAIN, 0, 0, W, FULL_WEIGHT, 0, NONE, 0x00FFFFFF, 0x7F000000, 0x7FFEFEFE},
        {true, KIND_ALPHA, 0, 0, W, FULL_WEIGHT, 0, NONE, 0xFFFFFFFF, 0x7F000000, 0x7FFDFDFD},
        {true, KIND_PLAIN, 0, 0, W, FULL_WEIGHT, 0, NONE, 0x00000000, 0x7FFFFFFF, 0x7F000000},
        {true, KIND_ALPHA, 0, 0, W, FULL_WEIGHT, 0, NONE, 0xFF000000, 0x7FFFFFFF, 0x7F010101},
        {true, KIND_ALPHA, 0, 0, W, NO_BLEND, 1, NONE, 0xFF102030, 0x00000000, 0xFF102030},
        {true, KIND_ALPHA, 0, 0, W, NO_BLEND, 0, NONE, 0xFF102030, 0x00000000, 0x000F1F2F},
        {true, KIND_ALPHA, 0, 0, W, NO_BLEND, 0, NONE, 0x00102030, 0x55ABCDEF, 0x55ABCDEF},
        {true, KIND_PLAIN, 0, 0, W, NO_BLEND, 0, NONE, 0x44102030, 0x00000000, 0x44102030},
        {true, KIND_PLAIN, 0, 0, 0x808080, NO_BLEND, 0, NONE, 0x44FFFFFF, 0x11000000, 0x11808080},
        {true, KIND_PLAIN, 0, 0, W, NO_BLEND, 1, 0x00102030, 0x01102030, 0x00000000, 0x01102030},
        {true, KIND_PLAIN, 0, 0, W, NO_BLEND, 1, 0x01102030, 0x01102030, 0x00ABCDEF, 0x00ABCDEF},
        {true, KIND_PALETTE, 0, 0, W, NO_BLEND, 1, 300, 0x44102030, 0x00000000, 0x44102030},
        {true, KIND_PALETTE, 0, 0, W, NO_BLEND, 1, 5, 0x44102030, 0x00ABCDEF, 0x00ABCDEF},
        {false, KIND_PALETTE, 0, 0, W, NO_BLEND, 1, 5, 0xF81F, 0x1234, 0x1234},
        {true, KIND_PALETTE, 0, 0, 0x808080, FULL_WEIGHT, 0, NONE, 0x44FFFFFF, 0x22000000, 0x227F7F7F},
    };
    for (const SCALED_CASE& c : cases) CheckScaledCase(c);
}
} // namespace
