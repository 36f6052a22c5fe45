// The mask screen on the software path: while the mask is active drawing goes
// into the work image, a masked draw saves the target's pixels there first and
// its end carries the work image back where the mask lets drawing through;
// only an invert flag of exactly 1 inverts here.
#include <gtest/gtest.h>

#include "HvGraphics.h"
#include "HvGraphicsGraph.h"
#include "HvMask.h"
#include "HvMemImg.h"
#include "HvTestGraphs.h"
#include "HvTestLibrary.h"

#include "Harvo.h"

using namespace Harvo;

namespace {

class SoftwareMask : public testing::Test {
protected:
    void SetUp() override
    {
        HarvoTest::UseWindowModeInBackground();
        ASSERT_EQ(SetHardwareRenderingFlag(0), 0);
        ASSERT_EQ(StartLibrary(), 0);
    }

    void TearDown() override
    {
        SetMaskInvert(0);
        CloseMaskScreen();
        EXPECT_EQ(EndLibrary(), 0);
        SetHardwareRenderingFlag(1);
    }
};

} // namespace

TEST_F(SoftwareMask, EndCarriesTheWorkImageBackWhereTheMaskLetsIt)
{
    ASSERT_EQ(GraphicsState.HardwareFlag, 0);
    int graph = HarvoTest::MakeRenderTarget(64, 32);
    ASSERT_GT(graph, 0);
    ASSERT_EQ(SetDrawTargetScreen(graph), 0);
    ASSERT_EQ(OpenMaskScreen(), 0);
    ASSERT_TRUE(MemImg_IsValid(&MaskState.WorkImage));
    MEMIMG* target = &Graphics_GetGraphRecord(graph, 0)->SoftwareImage;
    ASSERT_TRUE(MemImg_IsValid(target));
    uint8_t protect[32 * 32];
    for (uint8_t& b : protect) b = 9;
    ASSERT_EQ(RenderMaskData(0, 0, 32, 32, protect, 2), 0);
    const RECT whole = {0, 0, 64, 32};
    const uint32_t before = 0x1111, drawn = 0x2222;
    for (int invert : {0, 1, 2}) {
        SetMaskInvert(invert);
        MemImg_FillRectRaw(target, &whole, before);
        RECT begin = whole;
        Mask_BeginMaskedDraw(&begin);
        EXPECT_EQ(MemImg_GetPixelRaw(&MaskState.WorkImage, 40, 5), before);
        // What drawing redirected into the work image leaves there.
        MemImg_FillRectRaw(&MaskState.WorkImage, &whole, drawn);
        RECT end = whole;
        Mask_EndMaskedDraw(&end);
        for (int x : {0, 31, 32, 63}) {
            bool through = (x >= 32) != (invert == 1);
            EXPECT_EQ(MemImg_GetPixelRaw(target, x, 7), through ? drawn : before) << x << " invert " << invert;
        }
    }
    SetDrawTargetScreen(DRAW_SCREEN_BACK);
}

// A box drawn on the software screen through a mask that protects its left half.
TEST_F(SoftwareMask, BoxesOnTheSoftwareScreenFollowTheMask)
{
    MEMIMG* screen = &GraphicsState.ScreenImage;
    ASSERT_TRUE(MemImg_IsValid(screen));
    const unsigned int white = MakeColorCode(255, 255, 255);
    ClearDrawTarget(nullptr);
    uint32_t background = MemImg_GetPixelRaw(screen, 30, 30);
    ASSERT_EQ(RenderBox(0, 0, 4, 4, white, 1), 0);
    uint32_t drawn = MemImg_GetPixelRaw(screen, 1, 1);
    ASSERT_NE(drawn, background);
    ClearDrawTarget(nullptr);
    ASSERT_EQ(OpenMaskScreen(), 0);
    EXPECT_EQ(GraphicsState.SoftDrawTarget, &MaskState.WorkImage);
    uint8_t protect[20 * 40];
    for (uint8_t& b : protect) b = 255;
    ASSERT_EQ(RenderMaskData(10, 10, 20, 40, protect, 2), 0);
    ASSERT_EQ(RenderBox(10, 10, 50, 50, white, 1), 0);
    for (int x : {9, 10, 29, 30, 49, 50}) {
        bool inBox = x >= 10 && x < 50;
        bool through = inBox && x >= 30;
        EXPECT_EQ(MemImg_GetPixelRaw(screen, x, 20), through ? drawn : background) << x;
    }
    ASSERT_EQ(CloseMaskScreen(), 0);
    EXPECT_EQ(GraphicsState.SoftDrawTarget, screen);
}
