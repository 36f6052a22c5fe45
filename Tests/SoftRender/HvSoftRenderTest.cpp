// The software renderer: with hardware rendering switched off, the screen is a
// software image that clears and boxes draw into under the blend mode, its
// parameter, the bright colour and the clip rectangle.
#include "Harvo.h"
#include "HvGraphics.h"
#include "HvTestLibrary.h"

#include <gtest/gtest.h>

using namespace Harvo;

namespace {

class SoftwareLibrary : public testing::Environment {
public:
    void SetUp() override
    {
        HarvoTest::UseWindowModeInBackground();
        ASSERT_EQ(SetSoftwareRenderingMode(1), 0);
        ASSERT_EQ(StartLibrary(), 0);
    }
    void TearDown() override { EXPECT_EQ(EndLibrary(), 0); }
};

testing::Environment* const Library = testing::AddGlobalTestEnvironment(new SoftwareLibrary);

// The screen is 16 bits deep unless the application asked for more: raw values are R5G6B5.
uint32_t Rgb565(int r, int g, int b)
{
    return static_cast<uint32_t>((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
}

uint32_t ScreenPixel(int x, int y)
{
    return MemImg_GetPixelRaw(&GraphicsState.ScreenImage, x, y);
}

class SoftwareScreen : public testing::Test {
protected:
    void SetUp() override
    {
        SetBlendState(0, 0);
        SetDrawBrightColor(255, 255, 255);
        ResetDrawClipRect();
        SetClearColor(0, 0, 64, 255);
        ClearDrawTarget(nullptr);
    }
};

TEST_F(SoftwareScreen, TheScreenIsASoftwareImage)
{
    EXPECT_EQ(IsSoftwareRenderingInUse(), 1);
    const MEMIMG& screen = GraphicsState.ScreenImage;
    ASSERT_EQ(MemImg_IsValid(&screen), 1);
    EXPECT_EQ(screen.Width, 640);
    EXPECT_EQ(screen.Height, 480);
    EXPECT_EQ(screen.Base->ColorType, MEMIMG_COLOR_R5G6B5);
    EXPECT_EQ(GraphicsState.SoftDrawTarget, &GraphicsState.ScreenImage);
    for (int y = 0; y < 480; y += 53) {
        for (int x = 0; x < 640; x += 71) ASSERT_EQ(ScreenPixel(x, y), Rgb565(0, 0, 64)) << x << "," << y;
    }
}

TEST_F(SoftwareScreen, BoxesAndClearsLandOnTheScreen)
{
    uint32_t red = Rgb565(255, 0, 0);
    EXPECT_EQ(RenderBox(20, 10, 10, 30, red, 1), 0);
    for (int y = 8; y < 32; y++) {
        for (int x = 8; x < 22; x++) {
            bool inside = x >= 10 && x < 20 && y >= 10 && y < 30;
            ASSERT_EQ(ScreenPixel(x, y), inside ? red : Rgb565(0, 0, 64)) << x << "," << y;
        }
    }
    uint32_t green = Rgb565(0, 255, 0);
    EXPECT_EQ(RenderBox(40, 40, 44, 43, green, 0), 0);
    int drawn = 0;
    for (int y = 38; y < 46; y++) {
        for (int x = 38; x < 46; x++) {
            bool border = x >= 40 && x < 44 && y >= 40 && y < 43 && (x == 40 || x == 43 || y == 40 || y == 42);
            EXPECT_EQ(ScreenPixel(x, y) == green, border) << x << "," << y;
            drawn += ScreenPixel(x, y) == green ? 1 : 0;
        }
    }
    EXPECT_EQ(drawn, 10);
    RECT part = {0, 0, 15, 15};
    SetClearColor(255, 255, 255, 255);
    ClearDrawTarget(&part);
    EXPECT_EQ(ScreenPixel(14, 14), 0xFFFFu);
    EXPECT_EQ(ScreenPixel(15, 15), red);
}

TEST_F(SoftwareScreen, DrawStateReachesTheSoftwareDrawers)
{
    // Alpha blend at 128 of white over the background, per channel d + 128 x (s - d) / 255.
    SetBlendState(1, 128);
    RenderBox(0, 0, 4, 4, Rgb565(255, 255, 255), 1);
    uint32_t expected = static_cast<uint32_t>(0 + 128 * 31 / 255) << 11 | static_cast<uint32_t>(128 * 63 / 255) << 5 |
                        static_cast<uint32_t>(8 + 128 * (31 - 8) / 255);
    EXPECT_EQ(ScreenPixel(2, 2), expected);

    SetBlendState(0, 0);
    SetDrawBrightColor(128, 255, 0);
    RenderBox(10, 0, 12, 2, Rgb565(255, 255, 255), 1);
    EXPECT_EQ(ScreenPixel(10, 0), static_cast<uint32_t>((31 * 128 >> 8) << 11 | (63 * 255 >> 8) << 5));

    SetDrawBrightColor(255, 255, 255);
    SetDrawClipRect(100, 100, 103, 102);
    RenderBox(90, 90, 120, 120, 0x1234, 1);
    ResetDrawClipRect();
    int changed = 0;
    for (int y = 95; y < 110; y++) {
        for (int x = 95; x < 110; x++) {
            if (ScreenPixel(x, y) != Rgb565(0, 0, 64)) changed++;
        }
    }
    EXPECT_EQ(changed, 6) << "only the clip rectangle is drawn";
    EXPECT_EQ(ScreenPixel(102, 101), 0x1234u);
}

} // namespace
