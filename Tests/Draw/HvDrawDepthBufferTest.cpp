// The depth buffer's bit depth chosen before start-up: boxes a fifth of a
// 16-bit step apart in depth, which a 16-bit buffer stores as one value, keep
// their order in a 24-bit one.
#include "HvDrawTestSupport.h"

#include "Harvo.h"

using namespace Harvo;
using HarvoTest::DrawDevice;
using HarvoTest::PIXEL;

namespace {

const int LESS_EQUAL = 4;

class DepthBits : public HarvoTest::DrawDevice {
protected:
    void SetUp() override
    {
        HV_SKIP_ON_BACKEND(HarvoTest::BACKEND_SOFT, "the software renderer draws without a depth buffer (README limits)");
        ASSERT_EQ(SetDepthBufferBitDepth(24), 0);
        HarvoTest::DrawDevice::SetUp();
    }

    void TearDown() override
    {
        if (HarvoTest::TestBackend == HarvoTest::BACKEND_SOFT) return;
        EnableDepthTest(0);
        EnableDepthWrite(0);
        SetDraw2DDepth(0.0f);
        HarvoTest::DrawDevice::TearDown();
        SetDepthBufferBitDepth(16);
    }
};

// A near green box, then a far red one over it, tested less-or-equal: the near one stays wherever the
// buffer tells the two depths apart.
TEST_F(DepthBits, TwentyFourBitsKeepApartDepthsThatSixteenBitsMerge)
{
    ClearDrawTarget(nullptr);
    EnableDepthTest(1);
    EnableDepthWrite(1);
    SetDepthCompareFunc(LESS_EQUAL);
    const int steps[4] = {1000, 20000, 40000, 60000};
    for (int k = 0; k < 4; k++) {
        const int left = 20 + 60 * k;
        SetDraw2DDepth(static_cast<float>((steps[k] + 0.1) / 65535.0));
        ASSERT_EQ(RenderBox(left, 20, left + 40, 60, MakeColorCode(0, 200, 0), 1), 0);
        SetDraw2DDepth(static_cast<float>((steps[k] + 0.3) / 65535.0));
        ASSERT_EQ(RenderBox(left, 20, left + 40, 60, MakeColorCode(200, 0, 0), 1), 0);
    }
    int width = 0;
    std::vector<PIXEL> pixels = HarvoTest::ReadDrawTarget(&width);
    ASSERT_FALSE(pixels.empty());
    for (int k = 0; k < 4; k++) {
        const PIXEL& p = pixels[static_cast<size_t>(40) * width + 40 + 60 * k];
        EXPECT_EQ(p.G, 200) << "depth step " << steps[k];
        EXPECT_EQ(p.R, 0) << "depth step " << steps[k];
    }
}

// A screen-mode change that keeps the device makes the screen's depth buffer anew at the new size: it is
// bound and starts at the far depth, so a depth-tested box drawn before the next clear is drawn.
TEST_F(DrawDevice, ADeviceKeepingModeChangeLeavesTheNewDepthBufferClearAndBound)
{
    HV_SKIP_ON_BACKEND(HarvoTest::BACKEND_SOFT, "the software renderer draws without a depth buffer (README limits)");
    int width = 0, height = 0;
    GetMainScreenSize(&width, &height);
    ASSERT_EQ(SetGraphicsResetOnModeChange(0), 0);
    ASSERT_EQ(SetScreenMode(width - 64, height - 32, 32, 60), 0);
    EnableDepthTest(1);
    EnableDepthWrite(1);
    SetDepthCompareFunc(LESS_EQUAL);
    SetDraw2DDepth(0.5f);
    ASSERT_EQ(RenderBox(10, 10, 50, 50, MakeColorCode(0, 200, 0), 1), 0);
    int readWidth = 0;
    std::vector<PIXEL> pixels = HarvoTest::ReadDrawTarget(&readWidth);
    EnableDepthTest(0);
    EnableDepthWrite(0);
    SetDraw2DDepth(0.0f);
    SetScreenMode(width, height, 32, 60);
    SetGraphicsResetOnModeChange(1);
    ASSERT_EQ(readWidth, width - 64);
    EXPECT_EQ(pixels[static_cast<size_t>(30) * readWidth + 30].G, 200);
}

// Any depth-test flag but 0 tests depth, on every device back-end alike: a far red box drawn over a near
// green one shows only where the test is off.
TEST_F(DrawDevice, EveryNonZeroDepthTestFlagTestsDepth)
{
    HV_SKIP_ON_BACKEND(HarvoTest::BACKEND_SOFT, "the software renderer draws without a depth buffer (README limits)");
    const struct {
        int Flag, Green, Red;
    } cases[] = {{0, 0, 200}, {1, 200, 0}, {2, 200, 0}, {-1, 200, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE("flag " + std::to_string(c.Flag));
        ClearDrawTarget(nullptr);
        EnableDepthTest(c.Flag);
        EnableDepthWrite(1);
        SetDepthCompareFunc(LESS_EQUAL);
        SetDraw2DDepth(0.2f);
        ASSERT_EQ(RenderBox(20, 20, 60, 60, MakeColorCode(0, 200, 0), 1), 0);
        SetDraw2DDepth(0.6f);
        ASSERT_EQ(RenderBox(20, 20, 60, 60, MakeColorCode(200, 0, 0), 1), 0);
        int width = 0;
        std::vector<PIXEL> pixels = HarvoTest::ReadDrawTarget(&width);
        ASSERT_FALSE(pixels.empty());
        const PIXEL& p = pixels[static_cast<size_t>(40) * width + 40];
        EXPECT_EQ(p.G, c.Green);
        EXPECT_EQ(p.R, c.Red);
    }
    EnableDepthTest(0);
    EnableDepthWrite(0);
    SetDraw2DDepth(0.0f);
}

} // namespace
