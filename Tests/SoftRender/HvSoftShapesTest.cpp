// The 2D shapes on the software renderer: lists with a colour per item, the
// circles and ovals of the software images, box outlines of no width or of one
// pixel,
// triangles and quadrangles as the software images draw them, and thick rings
// and slanted lines covering their bands.
#include "Harvo.h"
#include "HvGraphics.h"
#include "HvGraphicsGraph.h"
#include "HvMemImg.h"
#include "HvMemImgTextured.h"
#include "HvTestGraphs.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Harvo;

namespace {

const uint32_t BACKGROUND = 0x0008;

uint32_t Pixel(int x, int y)
{
    return MemImg_GetPixelRaw(&GraphicsState.ScreenImage, x, y);
}

// Counts drawn pixels in a rectangle that leaves out x2 and y2. A pixel drawn in the background's
// own colour would not be counted, so the tests use other colours.
int Changed(int x1, int y1, int x2, int y2)
{
    int changed = 0;
    for (int y = y1; y < y2; y++) {
        for (int x = x1; x < x2; x++) changed += Pixel(x, y) != BACKGROUND ? 1 : 0;
    }
    return changed;
}

class SoftwareShapes : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(IsSoftwareRenderingInUse(), 1);
        SetBlendState(0, 0);
        ResetDrawClipRect();
        SetClearColor(0, 0, 64, 255);
        ClearDrawTarget(nullptr);
        // Changed compares with this value, so a clear that gave anything else would make it count
        // untouched pixels. The test stops here instead.
        ASSERT_EQ(Pixel(0, 0), BACKGROUND);
    }
};

} // namespace

TEST_F(SoftwareShapes, ListsStoreOrDrawEachItemsColour)
{
    // Half-strength blending is on while the lists are drawn, which is what tells a stored colour
    // from a blended one afterwards.
    SetBlendState(1, 128);
    // The third item lies to the right of the 640-pixel screen and must not make the call fail.
    // The last values 0 and 10 must not weaken the first two pixels either.
    const PIXEL_DRAW_ITEM pixels[] = {{3, 3, 0xF800, 0}, {4, 3, 0x07E0, 10}, {700, 3, 0xFFFF, 255}};
    const BOX_DRAW_ITEM lines[] = {{10, 10, 20, 10, 0xF800, 255}};
    // The corners are given in reverse, right and bottom first. The box must still cover 10 x 10
    // pixels, and the wider window of the count would show an extra row or column.
    const BOX_DRAW_ITEM boxes[] = {{40, 40, 30, 30, 0x001F, 255}};
    ASSERT_EQ(RenderPixelList(pixels, 3), 0);
    ASSERT_EQ(RenderLineList(lines, 1), 0);
    ASSERT_EQ(RenderBoxList(boxes, 1), 0);
    SetBlendState(0, 0);
    EXPECT_EQ(Pixel(3, 3), 0xF800u) << "pixels are stored unblended";
    EXPECT_EQ(Pixel(4, 3), 0x07E0u);
    // From x = 10 to 20 the line lights columns 10 to 19, so the window of 11 columns holds 10
    // drawn pixels.
    EXPECT_EQ(Changed(10, 10, 21, 11), 10) << "the line leaves out its end";
    EXPECT_NE(Pixel(15, 10), 0xF800u) << "lines are blended";
    EXPECT_EQ(Changed(28, 28, 42, 42), 100);
}

TEST_F(SoftwareShapes, CirclesAndOvalsAreTheSoftwareImagesShapes)
{
    ASSERT_EQ(RenderCircle(50, 50, 5, 0xFFFF, 1, 1), 0);
    // A radius of 5 around a pixel spans 11 pixels, and 97 is near pi * 5.5 * 5.5 = 95. The oval
    // below fits a box 10 wide, hence its smaller 76.
    EXPECT_EQ(Changed(40, 40, 61, 61), 97);
    ASSERT_EQ(RenderOvalInBox(100, 100, 110, 110, 0xFFFF, 1), 0);
    EXPECT_EQ(Changed(98, 98, 112, 112), 76) << "the 10 x 10 circle of radius 5";
    // Right and bottom are exclusive: columns and rows 110 and 111 stay untouched.
    EXPECT_EQ(Changed(110, 98, 112, 112) + Changed(98, 110, 112, 112), 0);
}

TEST_F(SoftwareShapes, BoxOutlinesOfNoWidthOrHeightDrawNothing)
{
    // Left equals right here, and top equals bottom in the next call. Both are accepted with 0 and
    // draw nothing.
    EXPECT_EQ(RenderBox(10, 10, 10, 40, 0xFFFF, 0), 0);
    EXPECT_EQ(RenderBox(20, 15, 60, 15, 0xFFFF, 0), 0);
    EXPECT_EQ(Changed(0, 0, 80, 60), 0);
    // One column by two rows, so the outline is exactly two pixels.
    EXPECT_EQ(RenderBox(10, 10, 11, 12, 0xFFFF, 0), 0);
    EXPECT_EQ(Changed(0, 0, 80, 60), 2);
    // A box one pixel wide or high is its one line: blended, each of its pixels takes the colour once.
    SetBlendState(1, 128);
    // The first box is one pixel wide and five high, the second six wide and one high, so both
    // directions are tried.
    for (const RECT& box : {RECT{20, 20, 21, 25}, RECT{30, 30, 36, 31}}) {
        ASSERT_EQ(RenderBox(box.left, box.top, box.right, box.bottom, 0xF800, 0), 0);
        // The first pixel serves as the measure for the rest. A pixel blended once more than it
        // would lie nearer to 0xF800 and differ.
        const uint32_t first = Pixel(box.left, box.top);
        EXPECT_NE(first, BACKGROUND);
        for (int y = box.top; y < box.bottom; y++) {
            for (int x = box.left; x < box.right; x++) EXPECT_EQ(Pixel(x, y), first) << x << "," << y;
        }
    }
    SetBlendState(0, 0);
}

// Triangles and quadrangles are the software images' own drawers on the screen: a copy of the screen
// given the same calls directly holds the same pixels.
TEST_F(SoftwareShapes, TrianglesAndQuadranglesAreTheSoftwareImagesDrawers)
{
    const MEMIMG& screen = GraphicsState.ScreenImage;
    MEMIMG copy = {};
    // The copy takes the screen's size and colour type, because raw pixel values can only be
    // compared between images of one format.
    ASSERT_EQ(MemImg_CreateDefault(&copy, screen.Width, screen.Height, screen.Base->ColorType), 0);
    const RECT whole = {0, 0, screen.Width, screen.Height};
    // The copy must start from the same background as the screen, since blended drawing depends on
    // what is already there. The fill comes before the blend mode is set below.
    MemImg_DrawFilledBox(&copy, &whole, BACKGROUND);
    SetBlendState(1, 160);
    ASSERT_EQ(RenderTriangle(10, 3, 120, 7, 40, 90, 0xF800, 1), 0);
    ASSERT_EQ(RenderQuadrangle(200, 20, 300, 40, 290, 120, 190, 100, 0x07E0, 1), 0);
    ASSERT_EQ(RenderTriangle(400, 10, 500, 30, 420, 90, 0x001F, 0), 0);
    ASSERT_EQ(RenderQuadrangle(20, 200, 120, 210, 110, 300, 10, 280, 0xFFE0, 0), 0);
    ASSERT_EQ(RenderTriangle(400, 200, 500, 220, 420, 290, 0xFFFF, 2), 0) << "fill flags other than 1 outline";
    // No source image is passed in the call below, so the texture coordinates stay 0 and the
    // colour alone fills the triangle.
    const MEMIMG_TRIANGLE_VERTEX triangle[3] = {{10, 3, 0, 0}, {120, 7, 0, 0}, {40, 90, 0, 0}};
    MemImg_DrawTexturedTriangle(&copy, nullptr, triangle, 0, nullptr, 0xF800);
    // RenderQuadrangle takes its corners around the outline, while the triangle pair takes them in
    // strip order, so the last two change places: (190, 100) comes before (290, 120).
    const MEMIMG_TRIANGLE_VERTEX quad[4] = {{200, 20, 0, 0}, {300, 40, 0, 0}, {190, 100, 0, 0}, {290, 120, 0, 0}};
    MemImg_DrawTrianglePair(&copy, nullptr, quad, 0, nullptr, 0x07E0);
    auto outline = [&](const int* x, const int* y, int n, uint32_t color) {
        // The remainder closes the outline: with three points, the line from point 2 returns to
        // point 0. The points keep the order of the Render calls, since blended lines that meet
        // depend on how each one treats its ends.
        for (int i = 0; i < n; i++) MemImg_DrawLine(&copy, x[i], y[i], x[(i + 1) % n], y[(i + 1) % n], color);
    };
    const int tx[3] = {400, 500, 420}, ty[3] = {10, 30, 90};
    outline(tx, ty, 3, 0x001F);
    const int qx[4] = {20, 120, 110, 10}, qy[4] = {200, 210, 300, 280};
    outline(qx, qy, 4, 0xFFE0);
    const int ox[3] = {400, 500, 420}, oy[3] = {200, 220, 290};
    outline(ox, oy, 3, 0xFFFF);
    // The direct calls take no blend argument, so the mode has to stay set until the last outline
    // is on the copy.
    SetBlendState(0, 0);
    int differing = 0;
    for (int y = 0; y < screen.Height; y++) {
        for (int x = 0; x < screen.Width; x++) differing += Pixel(x, y) != MemImg_GetPixelRaw(&copy, x, y) ? 1 : 0;
    }
    EXPECT_EQ(differing, 0);
    // Two untouched images would also be equal. This triangle's area is 4725 pixels, so more than
    // 3000 shows that it was really filled.
    EXPECT_GT(Changed(10, 3, 120, 90), 3000) << "the filled triangle is there";
    MemImg_Free(&copy);
}

// Thick outlines and thick slanted lines: every pixel within the ring or the band is lit, none beyond it.
TEST_F(SoftwareShapes, ThickRingsAndLinesCoverTheirBand)
{
    ASSERT_EQ(RenderCircle(100, 100, 30, 0xFFFF, 0, 6), 0);
    ASSERT_EQ(RenderOval(300, 100, 50, 25, 0xFFFF, 1, 4), 0) << "a thick oval ignores the fill flag";
    ASSERT_EQ(RenderLine(100, 300, 300, 400, 0xFFFF, 7), 0);
    for (int y = 0; y < 480; y++) {
        for (int x = 0; x < 640; x++) {
            bool lit = Pixel(x, y) != BACKGROUND;
            // Pixel positions are used without a half added, so the circle's centre is pixel (100,
            // 100) itself.
            double ring = std::hypot(x - 100.0, y - 100.0);
            // Dividing by the two radii makes this 1 on the oval. A step of 0.02 is one pixel at
            // the left and right ends but half a pixel at the top and bottom.
            double oval = std::hypot((x - 300.0) / 50.0, (y - 100.0) / 25.0);
            // Distance from the segment's line, and the position along it.
            double along = ((x - 100.0) * 200 + (y - 300.0) * 100) / (200.0 * 200 + 100 * 100);
            // Along runs from 0 at (100, 300) to 1 at (300, 400), and across is in pixels. At
            // (200, 350) they are 0.5 and 0.
            double across = std::fabs((x - 100.0) * 100 - (y - 300.0) * 200) / std::hypot(200.0, 100.0);
            // Each shape has a narrow band that must be lit and a wider one that may be. Pixels
            // between the two pass either way, which leaves room for rounding at the edges.
            bool mustRing = ring > 28.5 && ring < 32.5;
            bool mayRing = ring > 26 && ring < 34.5;
            // The flat top and bottom are left out of the strict check, while the looser band
            // still covers them.
            bool mustOval = oval > 0.98 && oval < 1.02 && std::fabs(y - 100.0) < 20;
            bool mayOval = oval > 0.85 && oval < 1.15;
            bool mustLine = along > 0.02 && along < 0.98 && across < 2.5;
            bool mayLine = along > -0.05 && along < 1.05 && across < 5;
            if (mustRing || mustOval || mustLine) {
                ASSERT_TRUE(lit) << x << "," << y;
            }
            // The three shapes share one screen, so a pixel must be dark only when it lies outside
            // all three outer bands.
            if (!mayRing && !mayOval && !mayLine) {
                ASSERT_FALSE(lit) << x << "," << y;
            }
        }
    }
    EXPECT_EQ(Pixel(100, 100), BACKGROUND) << "the ring's middle stays empty";
    EXPECT_EQ(Pixel(300, 100), BACKGROUND);
}
