// The software renderer's rotated graphs, quadrangles, tile maps, tiled fills,
// triangles and rings: each public form leaves the screen image as the
// software-image drawer called directly on a copy of it does, or as the
// pattern worked out from the tile grid.
#include "Harvo.h"
#include "HvBaseImage.h"
#include "HvGraphics.h"
#include "HvGraphicsGraph.h"
#include "HvMath.h"
#include "HvMemImgBlit.h"
#include "HvMemImgTextured.h"
#include "HvSoftScreen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

using namespace Harvo;

namespace {

// Drives the public drawing calls on one software screen inside Google Test. The fixture makes a
// small picture graph for a test, and ExpectSameAsDirect runs a public call on the screen and a
// MemImg drawer on a copy taken just before it, then compares raw pixels and clears the screen for
// the next pair. The tiled fills, rings and refused calls are checked pixel by pixel against
// BACKGROUND, a computed texel or a rebuilt picture instead. Blend state and clip rectangle
// outlast a call, so a test that changes them sets them back, and a comparison needs the same
// state during both of its draws.
const uint32_t BACKGROUND = HarvoTest::SOFT_BACKGROUND;

// A graph whose pixels all differ, with translucent and transparent ones
// (opaque, without an alpha channel, when alpha is false).
int MakePictureGraph(int width, int height, bool alpha = true)
{
    BASEIMAGE image = {};
    if ((alpha ? BaseImage_CreateARGB8(width, height, &image) : BaseImage_CreateXRGB8(width, height, &image)) < 0) {
        return -1;
    }
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            // The transparent rule is tested first and wins where both match: (0,0) gets 0
            // although it also meets the 128 rule, (2,1) has 2 * 3 + 1 = 7 and gets 128, and (1,0)
            // gets 255.
            int a = (x + y) % 5 == 0 ? 0 : (x * 3 + y) % 7 == 0 ? 128 : 255;
            BaseImage_SetPixelRGBA(&image, x, y, 20 + x * 7, 40 + y * 9, 200 - x * 5, a);
        }
    }
    int graph = Graphics_CreateGraphFromBaseImages(&image, nullptr, 1, 0);
    // The image is freed whether or not the graph was made, so a caller has only the returned
    // handle to dispose of.
    BaseImage_Free(&image);
    return graph;
}

// The pointer leads into the graph's own record, so it must not be used after DisposeGraph. A
// handle without a record gives null.
const MEMIMG* SourceOf(int graph)
{
    GRAPH_HANDLE* g = Graphics_GetGraphRecord(graph, 0);
    return g != nullptr ? &g->SoftwareImage : nullptr;
}

class SoftwareForms : public testing::Test {
protected:
    void SetUp() override
    {
        // Counted before the picture exists, so that TearDown, after disposing of it, must find
        // the same number again. A test that makes a further graph has to dispose of it itself or
        // this check fails.
        Handles = GetGraphHandleCount();
        HarvoTest::ResetSoftScreen();
        Picture = MakePictureGraph(13, 9);
        ASSERT_NE(Picture, -1);
        ASSERT_EQ(MemImg_IsValid(SourceOf(Picture)), 1);
    }
    void TearDown() override
    {
        DisposeGraph(Picture);
        EXPECT_EQ(GetGraphHandleCount(), Handles);
    }

    // Draws through the library and the direct drawer on a copy of the screen; every pixel must agree.
    void ExpectSameAsDirect(const char* what, const std::function<int()>& draw,
                            const std::function<void(MEMIMG*)>& direct)
    {
        MEMIMG& screen = GraphicsState.ScreenImage;
        MEMIMG copy = {};
        // The copy takes the screen's colour type because the pixels are compared as raw values,
        // which mean the same only in one format.
        ASSERT_EQ(MemImg_CreateDefault(&copy, screen.Width, screen.Height, screen.Base->ColorType), 0);
        RECT all = {0, 0, screen.Width, screen.Height};
        // Copied before draw() runs, so both drawers start from the same pixels. This matters for
        // blending, where the result depends on what lies underneath.
        MemImg_CopyRect(&copy, &screen, &all, 0, 0);
        EXPECT_EQ(draw(), 0) << what;
        direct(&copy);
        int differ = 0, changed = 0;
        for (int y = 0; y < screen.Height; y++) {
            for (int x = 0; x < screen.Width; x++) {
                uint32_t got = MemImg_GetPixelRaw(&screen, x, y), want = MemImg_GetPixelRaw(&copy, x, y);
                // The counter rises only on a mismatch, so a wholly wrong picture prints three
                // positions and not one line for each pixel.
                if (got != want && differ++ < 3) ADD_FAILURE() << what << " at " << x << "," << y;
                // Counted on the reference copy, so that two drawers that both leave the screen
                // blank do not pass as equal.
                changed += want != BACKGROUND;
            }
        }
        EXPECT_GT(changed, 40) << what;
        MemImg_Free(&copy);
        // The next comparison in the same test starts from a cleared screen; leftovers would be
        // counted as changed pixels.
        ClearDrawTarget(nullptr);
    }

    int Handles = 0;
    int Picture = -1;
};

TEST_F(SoftwareForms, RotatedGraphsMatchTheRotatedBlit)
{
    const MEMIMG* source = SourceOf(Picture);
    const struct {
        double Scale, Angle;
        int FlipX, FlipY;
    } cases[] = {{1.0, 0.0, 0, 0}, {1.5, 0.6, 0, 0}, {0.7, -2.2, 1, 0}, {2.0, 1.1, 1, 1}, {1.0, 0.3, 0, 1}};
    for (const auto& c : cases) {
        for (int blend : {0, 1}) {
            // Set once ahead of the three comparisons, so the public call and the direct drawer
            // run under the same blend state.
            SetBlendState(blend ? 1 : 0, 150);
            auto direct = [&](float x, float y) {
                // The centre is captured by value because x and y end when the outer lambda
                // returns, while this closure runs later. The case and the source outlive it and
                // stay references.
                return [&, x, y](MEMIMG* copy) {
                    MemImg_DrawRotated(copy, source, int(x), int(y), float(c.Angle), float(c.Scale), float(c.Scale), 1,
                                       c.FlipX, c.FlipY, nullptr);
                };
            };
            ExpectSameAsDirect(
                "rotated", [&] { return RenderGraphRotated(60, 50, c.Scale, c.Angle, Picture, 1, c.FlipX, c.FlipY); },
                direct(60, 50));
            // The direct drawer gets int(80.7) = 80 and int(40.2) = 40, so the float form must cut
            // the centre to whole pixels. Rounding to the nearest would put it at 81 and fail.
            ExpectSameAsDirect(
                "rotated, float centre",
                [&] { return RenderGraphRotatedF(80.7f, 40.2f, c.Scale, c.Angle, Picture, 1, c.FlipX, c.FlipY); },
                direct(80.7f, 40.2f));
            ExpectSameAsDirect(
                "rotated fast",
                [&] {
                    return RenderGraphRotatedFast(30, 70, float(c.Scale), float(c.Angle), Picture, 1, c.FlipX, c.FlipY);
                },
                [&](MEMIMG* copy) {
                    MemImg_DrawRotated(copy, source, 30, 70, float(c.Angle), float(c.Scale), float(c.Scale), 1, c.FlipX,
                                       c.FlipY, nullptr);
                });
        }
    }
    SetBlendState(0, 0);
}

TEST_F(SoftwareForms, QuadrangleGraphsMatchTheTexturedQuadrangle)
{
    const MEMIMG* source = SourceOf(Picture);
    // Clockwise from the graph's top-left; the drawer takes them in strip order and maps the graph's
    // corners onto them as two textured triangles, top-left, top-right, bottom-left and then
    // top-right, bottom-left, bottom-right.
    const int x[4] = {40, 90, 84, 35}, y[4] = {20, 28, 70, 61};
    const int w = source->Width, h = source->Height;
    // Corners 2 and 3 change places here: the public call goes round the shape, while a strip
    // needs the last corner opposite the first. Texture corners run to w and h, one past the last
    // texel.
    const MEMIMG_TRIANGLE_VERTEX strip[4] = {{x[0], y[0], 0, 0}, {x[1], y[1], w, 0}, {x[3], y[3], 0, h},
                                             {x[2], y[2], w, h}};
    auto twoTriangles = [&](MEMIMG* copy) {
        MemImg_DrawTexturedTriangle(copy, source, strip, 1, nullptr, 0);
        // Starting one vertex later gives the second triangle, which shares the edge from (90,28)
        // to (35,61) with the first. It is drawn on top of the first one's result, so the order of
        // the two calls counts when blending is on.
        MemImg_DrawTexturedTriangle(copy, source, strip + 1, 1, nullptr, 0);
    };
    for (int mode : {0, 1, 2}) {
        SetBlendState(mode, 120);
        ExpectSameAsDirect(
            "quadrangle",
            [&] { return RenderGraphQuad(x[0], y[0], x[1], y[1], x[2], y[2], x[3], y[3], Picture, 1); },
            twoTriangles);
        ExpectSameAsDirect(
            "quadrangle, float corners",
            [&] {
                // The fractions must be cut off: 40.6, 90.9 and 70.5 have to land on 40, 90 and 70
                // to match the same two triangles.
                return RenderGraphQuadF(x[0] + 0.6f, y[0] + 0.2f, x[1] + 0.9f, float(y[1]), float(x[2]), y[2] + 0.5f,
                                        float(x[3]), float(y[3]), Picture, 1);
            },
            twoTriangles);
    }
    SetBlendState(0, 0);
}

TEST_F(SoftwareForms, TileMapsDrawEachCellOnTheFirstGraphsGrid)
{
    const MEMIMG* source = SourceOf(Picture);
    // Two rows of three cells, where -1 leaves a cell empty.
    const int cells[6] = {0, -1, 0, 0, 0, -1};
    const int graphs[1] = {Picture};
    ExpectSameAsDirect(
        "tile map", [&] { return RenderTileMap(7, 11, 3, 2, cells, 0, 3, graphs, 1); },
        [&](MEMIMG* copy) {
            for (int i = 0; i < 6; i++) {
                // The step is the picture's size, 13 by 9, so cell 4 is column 1 of row 1 and
                // lands at (20,20). A change to the fixture's picture size has to be made here
                // too.
                if (cells[i] == 0) MemImg_Draw(copy, source, 7 + (i % 3) * 13, 11 + (i / 3) * 9, 1, nullptr);
            }
        });
    const int bad[2] = {0, 3};
    const int invalid[1] = {-1};
    // The first cell selects handle -1, and the call has to report that as -1.
    EXPECT_EQ(RenderTileMap(0, 0, 2, 1, bad, 0, 2, invalid, 1), -1);
}

// Unturned at scale 1 the fill repeats the graph from the origin the tile
// count puts left of and above the rectangle's centre; nothing leaves the rectangle.
TEST_F(SoftwareForms, TiledFillsRepeatTheGraphInsideTheRectangle)
{
    int solid = MakePictureGraph(32, 32, false);
    ASSERT_NE(solid, -1);
    const MEMIMG* source = SourceOf(solid);
    MEMIMG& screen = GraphicsState.ScreenImage;
    EXPECT_EQ(RenderGraphTiled(20, 30, 120, 130, 5, 9, 1.0, 0.0, solid, 0), 0);
    // n = trunc(141.42 / 32 + 2) = 6, made odd: 7; origin = centre - scroll - 7 * 32 / 2.
    int ox = 70 - 5 - 112, oy = 80 - 9 - 112;
    for (int y = 25; y < 135; y++) {
        for (int x = 15; x < 125; x++) {
            bool inside = x >= 20 && x < 120 && y >= 30 && y < 130;
            // With ox = -47 and oy = -41 the corner (20,30) shows texel (67 % 32, 71 % 32) =
            // (3,7). The second modulo keeps the index within 0 to 31 should x - ox turn negative
            // with other numbers, since % in C++ keeps the sign of the dividend.
            uint32_t want = inside ? MemImg_GetPixelRaw(source, ((x - ox) % 32 + 32) % 32, ((y - oy) % 32 + 32) % 32)
                                   : BACKGROUND;
            ASSERT_EQ(MemImg_GetPixelRaw(&screen, x, y), want) << x << "," << y;
        }
    }
    ClearDrawTarget(nullptr);
    // Turned, the pattern still stays inside the rectangle and the draw area comes back.
    EXPECT_EQ(RenderGraphTiled(200, 100, 300, 180, 0, 0, 0.8, 0.5, solid, 0), 0);
    RECT clip = {};
    GetDrawClipRect(&clip);
    // The fill is cut to its rectangle, whose right edge is 300; reading 640 shows that this limit
    // did not stay behind as the draw area.
    EXPECT_EQ(clip.right, 640);
    int inside = 0;
    for (int y = 90; y < 190; y++) {
        for (int x = 190; x < 310; x++) {
            bool in = x >= 200 && x < 300 && y >= 100 && y < 180;
            uint32_t p = MemImg_GetPixelRaw(&screen, x, y);
            if (!in) {
                ASSERT_EQ(p, BACKGROUND) << x << "," << y;
            }
            inside += in && p != BACKGROUND;
        }
    }
    // Asks for more than 6000 of the 8000 pixels, because a texel that happens to equal the
    // background is not counted.
    EXPECT_GT(inside, 100 * 80 * 3 / 4);
    DisposeGraph(solid);
}

// Turned, each tile is the integer quadrangle of its corners truncated toward
// zero: n x n tiles from the rotated origin, cut at the rectangle.
TEST_F(SoftwareForms, TurnedTiledFillsDrawTheTruncatedQuadrangles)
{
    int solid = MakePictureGraph(32, 32, false);
    ASSERT_NE(solid, -1);
    MEMIMG& screen = GraphicsState.ScreenImage;
    const int x1 = 100, y1 = 90, x2 = 150, y2 = 140;
    const float s = 2.0f;
    ASSERT_EQ(RenderGraphTiled(x1, y1, x2, y2, 5, 3, s, 0.5, solid, 0), 0);
    std::vector<uint32_t> filled;
    for (int y = 0; y < screen.Height; y++)
        for (int x = 0; x < screen.Width; x++) filled.push_back(MemImg_GetPixelRaw(&screen, x, y));
    ClearDrawTarget(nullptr);

    // sqrt(50^2 + 50^2) / (32 x 2) + 2 = 3.1: three tiles a side.
    const int n = 3;
    float sinA, cosA, sinB, cosB;
    Math_SinCos(0.5f, &sinA, &cosA);
    // The row axis lies a quarter turn on from the column axis. The sum is made in double and
    // narrowed once, as a difference in the last bits can move a truncated corner by a pixel.
    Math_SinCos(static_cast<float>(0.5 + 1.5707964), &sinB, &cosB);
    const float colX = 32 * cosA * s, colY = 32 * sinA * s, rowX = 32 * cosB * s, rowY = 32 * sinB * s;
    const float cx = x1 + (x2 - x1) / 2.0f, cy = y1 + (y2 - y1) / 2.0f;
    const float fx = (-5 - (n * 32) / 2) * s, fy = (-3 - (n * 32) / 2) * s;
    // Here fx = -106 and fy = -102, and turning them about the centre (125,115) gives a start near
    // (80.88, -25.33).
    float rowStartX = fx * cosA - fy * sinA + cx, rowStartY = fx * sinA + fy * cosA + cy;
    SetDrawClipRect(x1, y1, x2, y2);
    for (int row = 0; row < n; row++, rowStartX += rowX, rowStartY += rowY) {
        float px = rowStartX, py = rowStartY;
        for (int col = 0; col < n; col++, px += colX, py += colY) {
            // Truncation goes toward zero, not down: the first corner becomes (80,-25), where
            // rounding down would give -26. Along a row, a tile's right corners are the next
            // tile's left ones before truncation, so both cut to the same pixels.
            auto t = [](float v) { return static_cast<int>(v); };
            ASSERT_EQ(RenderGraphQuad(t(px), t(py), t(px + colX), t(py + colY), t(px + colX + rowX),
                                      t(py + colY + rowY), t(px + rowX), t(py + rowY), solid, 0),
                      0);
        }
    }
    SetDrawClipRect(0, 0, screen.Width, screen.Height);
    int differ = 0, drawn = 0;
    for (int y = 0; y < screen.Height; y++) {
        for (int x = 0; x < screen.Width; x++) {
            uint32_t want = MemImg_GetPixelRaw(&screen, x, y), got = filled[y * screen.Width + x];
            if (got != want && differ++ < 3) ADD_FAILURE() << "at " << x << "," << y;
            drawn += want != BACKGROUND;
        }
    }
    EXPECT_EQ(differ, 0);
    // Two blank screens would also agree, so more than 1875 of the 2500 pixels must have been
    // drawn.
    EXPECT_GT(drawn, 50 * 50 * 3 / 4);
    ClearDrawTarget(nullptr);
    DisposeGraph(solid);
}

TEST_F(SoftwareForms, TrianglesQuadranglesAndRingsReachTheScreen)
{
    uint32_t red = 0xF800;
    SetBlendState(1, 100);
    ExpectSameAsDirect(
        "filled triangle", [&] { return Graphics_SoftDrawTriangle(10, 10, 60, 20, 25, 50, red, 1); },
        [&](MEMIMG* copy) {
            const MEMIMG_TRIANGLE_VERTEX v[3] = {{10, 10, 0, 0}, {60, 20, 0, 0}, {25, 50, 0, 0}};
            MemImg_DrawTexturedTriangle(copy, nullptr, v, 0, nullptr, red);
        });
    // Clockwise corners 1 to 4, filled as triangles (1, 2, 4) and (2, 4, 3), their diagonal blended once.
    ExpectSameAsDirect(
        "filled quadrangle", [&] { return Graphics_SoftDrawQuadrangle(10, 10, 60, 12, 55, 50, 8, 44, red, 1); },
        [&](MEMIMG* copy) {
            // Strip order again: the fourth corner (8,44) comes before the third (55,50).
            const MEMIMG_TRIANGLE_VERTEX v[4] = {{10, 10, 0, 0}, {60, 12, 0, 0}, {8, 44, 0, 0}, {55, 50, 0, 0}};
            MemImg_DrawTrianglePair(copy, nullptr, v, 0, nullptr, red);
        });
    // Blending is off for the outline, so a corner pixel drawn by two of the three lines ends up
    // the same as if drawn once.
    SetBlendState(0, 0);
    ExpectSameAsDirect(
        "triangle outline", [&] { return Graphics_SoftDrawTriangle(10, 10, 60, 20, 25, 50, red, 0); },
        [&](MEMIMG* copy) {
            MemImg_DrawLine(copy, 10, 10, 60, 20, red);
            MemImg_DrawLine(copy, 60, 20, 25, 50, red);
            MemImg_DrawLine(copy, 25, 50, 10, 10, red);
        });

    // A ring of thickness 4 about (100, 100): its centre and its inside stay, its rim is drawn,
    // and rows below the clip rectangle are left.
    MEMIMG& screen = GraphicsState.ScreenImage;
    SetDrawClipRect(0, 0, 640, 105);
    EXPECT_EQ(Graphics_SoftDrawThickCircle(100, 100, 20, red, 4), 0);
    EXPECT_EQ(Graphics_SoftDrawThickOval(200, 100, 30, 15, red, 3), 0);
    EXPECT_EQ(MemImg_GetPixelRaw(&screen, 100, 100), BACKGROUND);
    EXPECT_EQ(MemImg_GetPixelRaw(&screen, 100, 90), BACKGROUND);
    // This pixel and the two beside the centre lie 19 from it, within the rim of 16 to 20, while
    // (100,90) at 10 lies in the hole. The lower rim is not probed because the clip ends at row
    // 105.
    EXPECT_EQ(MemImg_GetPixelRaw(&screen, 100, 81), red);
    EXPECT_EQ(MemImg_GetPixelRaw(&screen, 81, 100), red);
    EXPECT_EQ(MemImg_GetPixelRaw(&screen, 119, 100), red);
    EXPECT_EQ(MemImg_GetPixelRaw(&screen, 171, 100), red);
    EXPECT_EQ(MemImg_GetPixelRaw(&screen, 200, 100), BACKGROUND);
    // The columns span both the circle and the oval, and the rows go past their lower ends at 120
    // and 115, so an unclipped rim would be met here.
    for (int y = 105; y < 130; y++) {
        for (int x = 70; x < 240; x++) ASSERT_EQ(MemImg_GetPixelRaw(&screen, x, y), BACKGROUND) << x << "," << y;
    }
    ResetDrawClipRect();
}

TEST_F(SoftwareForms, RefusedRotationsLeaveTheScreen)
{
    MEMIMG& screen = GraphicsState.ScreenImage;
    // A position, angle or scale that cannot be drawn counts as nothing to draw and returns 0;
    // only the missing graph further down returns -1. NaN and 1e20 have no int value, and
    // converting them would be undefined in C++.
    EXPECT_EQ(RenderGraphRotated(60, 50, 1.0, NAN, Picture, 1, 0, 0), 0);
    EXPECT_EQ(RenderGraphRotatedF(1e20f, 50.0f, 1.0, 0.5, Picture, 1, 0, 0), 0);
    EXPECT_EQ(RenderGraphRotated(60, 50, 0.0, 0.5, Picture, 1, 1, 0), 0);
    EXPECT_EQ(RenderGraphQuadF(NAN, 0, 10, 0, 10, 10, 0, 10, Picture, 1), 0);
    EXPECT_EQ(RenderGraphRotated(60, 50, 1.0, 0.5, -1, 1, 0, 0), -1);
    // Looking at one pixel in three each way is enough to meet any drawn block of 3 by 3.
    for (int y = 0; y < screen.Height; y += 3) {
        for (int x = 0; x < screen.Width; x += 3) ASSERT_EQ(MemImg_GetPixelRaw(&screen, x, y), BACKGROUND);
    }
}

} // namespace
