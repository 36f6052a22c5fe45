// The anti-aliased shapes on the software renderer: their textured lists are
// drawn as triangles from the edge masks, aliased, with the edges where the
// geometry puts them and the colour read as an R5G6B5 screen value.
#include "Harvo.h"
#include "HvGraphics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Harvo;

namespace {

// The clear colour's blue of 64 out of 255 becomes 8 out of 31 in the low five bits of R5G6B5, so
// a pixel that nothing has drawn on reads 0x0008.
const uint32_t BACKGROUND = 0x0008;

uint32_t Pixel(int x, int y)
{
    // The coordinates are not checked here. Callers keep them inside the screen, which the tests
    // take to be 640 x 480.
    return MemImg_GetPixelRaw(&GraphicsState.ScreenImage, x, y);
}

int CountOf(uint32_t value, int x1, int y1, int x2, int y2)
{
    int count = 0;
    for (int y = y1; y < y2; y++) {
        for (int x = x1; x < x2; x++) count += Pixel(x, y) == value ? 1 : 0;
    }
    return count;
}

int Changed(int x1, int y1, int x2, int y2)
{
    // The rectangle leaves out x2 and y2, as in CountOf, so its area is exactly the number of
    // pixels looked at, and what is not background must have been drawn.
    return (x2 - x1) * (y2 - y1) - CountOf(BACKGROUND, x1, y1, x2, y2);
}

class SoftwareShapesAA : public testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here makes GoogleTest skip the test body, so no pixel is compared on
        // another renderer.
        ASSERT_EQ(IsSoftwareRenderingInUse(), 1);
        // Blending at the full 255 lets a covered pixel take the shape's exact colour, which the
        // tests compare by equality.
        SetBlendState(DRAW_BLEND_ALPHA, 255);
        SetDrawBrightColor(255, 255, 255);
        ResetDrawClipRect();
        SetClearColor(0, 0, 64, 255);
        ClearDrawTarget(nullptr);
    }
    // The blend state outlives the test, and the last test here ends in mode 20, so it is put back
    // to none for whatever runs next.
    void TearDown() override { SetBlendState(0, 0); }
};

} // namespace

TEST_F(SoftwareShapesAA, FilledBoxCoversItsRectangleToWithinOnePixel)
{
    const uint32_t green = 0x07E0;
    ASSERT_EQ(RenderBoxAA(10, 20, 110, 70, green, 1, 1.0f), 0);
    // Rows 20 and 69 are left out because the top and bottom edges may also be off by one pixel.
    for (int y = 21; y < 69; y++) {
        // A row with nothing lit keeps -1, and |-1 - 10| = 11 then fails the check on the left
        // edge.
        int first = -1, last = -1;
        for (int x = 0; x < 130; x++) {
            if (Pixel(x, y) == BACKGROUND) continue;
            ASSERT_EQ(Pixel(x, y), green) << x << "," << y << ": the edges are aliased";
            if (first < 0) first = x;
            last = x;
        }
        EXPECT_LE(std::abs(first - 10), 1) << y;
        // The right edge is exclusive: a last lit column of 109 gives 110 exactly, and 108 to 110
        // pass.
        EXPECT_LE(std::abs(last + 1 - 110), 1) << y;
    }
    EXPECT_EQ(CountOf(green, 11, 21, 109, 69), 98 * 48) << "the inside is filled whole";
    EXPECT_EQ(Changed(0, 0, 8, 480) + Changed(112, 0, 640, 480), 0) << "nothing two pixels outside";
    EXPECT_EQ(Changed(0, 0, 640, 18) + Changed(0, 72, 640, 480), 0);
}

TEST_F(SoftwareShapesAA, FilledCircleLiesWithinAPixelOfItsRadius)
{
    const uint32_t white = 0xFFFF;
    const double cx = 200, cy = 150, r = 30;
    ASSERT_EQ(RenderCircleAA(float(cx), float(cy), float(r), 64, white, 1, 1.0f), 0);
    int lit = 0;
    for (int y = 110; y < 190; y++) {
        for (int x = 160; x < 240; x++) {
            // Distances are taken from the pixel's centre, hence the half added to each
            // coordinate.
            double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
            uint32_t p = Pixel(x, y);
            lit += p == white ? 1 : 0;
            // The shape's edge lies half a pixel beyond the radius, as on the devices.
            if (d < r + 0.5 - 1.5) {
                ASSERT_EQ(p, white) << x << "," << y;
            }
            // The edge is expected at 30.5. Below 29 a pixel must be lit and above 32 it must be
            // background, while between the two either value passes.
            if (d > r + 0.5 + 1.5) {
                ASSERT_EQ(p, BACKGROUND) << x << "," << y;
            }
        }
    }
    // The area is pi * 30.5 * 30.5, about 2922 pixels, with some 141 allowed either way for the
    // stepped edge.
    EXPECT_NEAR(lit, 3.14159265 * (r + 0.5) * (r + 0.5), 3.14159265 * r * r * 0.05);
    EXPECT_EQ(Changed(0, 0, 640, 110) + Changed(0, 190, 640, 480), 0);
}

// Step 5 of the set-up on an R5G6B5 screen: channels widened to 8 bits, scaled by the bright colour, then
// the white mask is drawn in that bright colour.
TEST_F(SoftwareShapesAA, ScreenValueIsReadAsR5G6B5UnderTheBrightColour)
{
    struct CASE {
        uint32_t Color;
        int BrightR, BrightG, BrightB;
    };
    const CASE cases[] = {{0xF800, 255, 255, 255}, {0x8410, 255, 255, 255}, {0xFFFF, 128, 64, 255},
                          {0x4A69, 200, 100, 50}};
    for (const CASE& c : cases) {
        // Each case starts from a cleared screen, so a box left by the case before cannot satisfy
        // the check.
        ClearDrawTarget(nullptr);
        SetDrawBrightColor(c.BrightR, c.BrightG, c.BrightB);
        ASSERT_EQ(RenderBoxAA(100, 100, 140, 130, c.Color, 1, 1.0f), 0);
        int widths[3] = {5, 6, 5}, shifts[3] = {11, 5, 0}, bright[3] = {c.BrightR, c.BrightG, c.BrightB};
        uint32_t want = 0;
        // Each division truncates, so the order of the steps matters. For 0x4A69 under (200, 100,
        // 50), red 9 widens to 74, scales to 58 and packs to 7; green 19 goes 76, 29, 7; blue 9
        // goes 74, 14, 1. Together they make 0x38E1.
        for (int i = 0; i < 3; i++) {
            int max = (1 << widths[i]) - 1;
            int channel = int((c.Color >> shifts[i]) & uint32_t(max)) * 255 / max * bright[i] / 255;
            want |= uint32_t(max * channel / 255) << shifts[i];
        }
        EXPECT_EQ(Pixel(120, 115), want) << std::hex << c.Color;
        int r, g, b;
        QueryDrawBright(&r, &g, &b);
        EXPECT_EQ(r, c.BrightR) << "the bright colour is given back";
        EXPECT_EQ(b, c.BrightB);
    }
}

TEST_F(SoftwareShapesAA, OtherShapesAndBadInputDrawOnlyWhereTheyShould)
{
    ASSERT_EQ(RenderTriangleAA(300, 300, 400, 300, 300, 400, 0xFFFF, 1, 1.0f), 0);
    int triangle = CountOf(0xFFFF, 290, 290, 410, 410);
    // Two legs of 100 pixels enclose 5000, and 5% is allowed for the pixels along the edges.
    EXPECT_NEAR(triangle, 5000, 250);
    EXPECT_EQ(Pixel(302, 302), 0xFFFFu);
    // This point is inside the bounding box but beyond the slanted side, where x + y = 700, so a
    // filled box would light it.
    EXPECT_EQ(Pixel(398, 398), BACKGROUND);
    ClearDrawTarget(nullptr);
    ASSERT_EQ(RenderLineAA(50, 400, 250, 400, 0xFFFF, 6.0f), 0);
    EXPECT_EQ(Pixel(150, 400), 0xFFFFu);
    // A width of 6 about y = 400 reaches about 397 to 403, so rows 394 and 406 lie clear of both
    // edges.
    EXPECT_EQ(Pixel(150, 394), BACKGROUND);
    EXPECT_EQ(Pixel(150, 406), BACKGROUND);
    ClearDrawTarget(nullptr);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Values that are not finite count as nothing to draw: the call reports success and leaves the
    // screen alone, unlike the blend modes below, which return -1.
    EXPECT_EQ(RenderCircleAA(nan, 100, 20, 32, 0xFFFF, 1, 1.0f), 0);
    EXPECT_EQ(RenderCircleAA(100, 100, -std::numeric_limits<float>::infinity(), 32, 0xFFFF, 1, 1.0f), 0);
    EXPECT_EQ(RenderLineAA(10, 10, 200, 10, 0xFFFF, nan), 0);
    SetBlendState(17, 255);
    EXPECT_EQ(RenderBoxAA(10, 10, 100, 60, 0xFFFF, 1, 1.0f), -1) << "mode 17 has no software form";
    SetBlendState(20, 255);
    EXPECT_EQ(RenderBoxAA(10, 10, 100, 60, 0xFFFF, 1, 1.0f), -1) << "mode 20 draws in 17";
    // Nothing has been cleared since the NaN cases began, so this one check covers all five calls
    // above.
    EXPECT_EQ(Changed(0, 0, 640, 480), 0);
}
