// The 2D shapes on the software renderer: lists with a colour per item, the
// circles and ovals of the software images, box outlines of no width, and the
// shapes the software renderer does not draw yet answering -1.
#include "Harvo.h"
#include "HvGraphics.h"
#include "HvGraphicsGraph.h"
#include "HvTestGraphs.h"

#include <gtest/gtest.h>

using namespace Harvo;

namespace {

const uint32_t BACKGROUND = 0x0008;

uint32_t Pixel(int x, int y)
{
    return MemImg_GetPixelRaw(&GraphicsState.ScreenImage, x, y);
}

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
        ASSERT_EQ(Pixel(0, 0), BACKGROUND);
    }
};

} // namespace

TEST_F(SoftwareShapes, ListsStoreOrDrawEachItemsColour)
{
    SetBlendState(1, 128);
    const PIXEL_SET_ITEM pixels[] = {{3, 3, 0xF800, 0}, {4, 3, 0x07E0, 10}, {700, 3, 0xFFFF, 255}};
    const LINE_SET_ITEM lines[] = {{10, 10, 20, 10, 0xF800, 255}};
    const BOX_SET_ITEM boxes[] = {{40, 40, 30, 30, 0x001F, 255}};
    ASSERT_EQ(RenderPixelList(pixels, 3), 0);
    ASSERT_EQ(RenderLineList(lines, 1), 0);
    ASSERT_EQ(RenderBoxList(boxes, 1), 0);
    SetBlendState(0, 0);
    EXPECT_EQ(Pixel(3, 3), 0xF800u) << "pixels are stored unblended";
    EXPECT_EQ(Pixel(4, 3), 0x07E0u);
    EXPECT_EQ(Changed(10, 10, 21, 11), 10) << "the line leaves out its end";
    EXPECT_NE(Pixel(15, 10), 0xF800u) << "lines are blended";
    EXPECT_EQ(Changed(28, 28, 42, 42), 100);
}

TEST_F(SoftwareShapes, CirclesAndOvalsAreTheSoftwareImagesShapes)
{
    ASSERT_EQ(RenderCircle(50, 50, 5, 0xFFFF, 1, 1), 0);
    EXPECT_EQ(Changed(40, 40, 61, 61), 97);
    ASSERT_EQ(RenderOvalInBox(100, 100, 110, 110, 0xFFFF, 1), 0);
    EXPECT_EQ(Changed(98, 98, 112, 112), 76) << "the 10 x 10 circle of radius 5";
    EXPECT_EQ(Changed(110, 98, 112, 112) + Changed(98, 110, 112, 112), 0);
}

TEST_F(SoftwareShapes, BoxOutlinesOfNoWidthOrHeightDrawNothing)
{
    EXPECT_EQ(RenderBox(10, 10, 10, 40, 0xFFFF, 0), 0);
    EXPECT_EQ(RenderBox(20, 15, 60, 15, 0xFFFF, 0), 0);
    EXPECT_EQ(Changed(0, 0, 80, 60), 0);
    EXPECT_EQ(RenderBox(10, 10, 11, 12, 0xFFFF, 0), 0);
    EXPECT_EQ(Changed(0, 0, 80, 60), 2);
}

TEST_F(SoftwareShapes, ShapesNotDrawnInSoftwareAnswerMinusOne)
{
    const int results[] = {
        RenderTriangle(0, 0, 30, 5, 3, 30, 0xFFFF, 1),
        RenderQuadrangle(0, 0, 30, 0, 30, 30, 0, 30, 0xFFFF, 0),
        RenderCircle(50, 50, 10, 0xFFFF, 0, 3),
        RenderOval(50, 50, 10, 5, 0xFFFF, 0, 3),
        RenderLine(0, 0, 40, 30, 0xFFFF, 4),
    };
    for (int result : results) EXPECT_EQ(result, -1);
    EXPECT_EQ(Changed(0, 0, 80, 80), 0);
}
