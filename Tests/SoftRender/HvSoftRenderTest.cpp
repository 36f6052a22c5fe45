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

TEST_F(SoftwareScreen, CapturesIntoSoftImages)
{
    RenderBox(5, 5, 8, 7, Rgb565(255, 0, 0), 1);
    int image = CreateSoftImageX8R8G8B8(6, 6);
    ASSERT_NE(image, -1);
    ClearSoftImageToColor(image, 1, 2, 3, 0);
    EXPECT_EQ(CaptureDrawTargetToSoftImageAt(4, 4, 9, 8, image, 1, 1), 0);
    int r, g, b;
    ReadSoftImagePixel(image, 2, 2, &r, &g, &b, nullptr);
    EXPECT_GE(r, 248) << "screen (5, 5) is red";
    EXPECT_EQ(g + b, 0);
    ReadSoftImagePixel(image, 1, 1, &r, &g, &b, nullptr);
    EXPECT_EQ(r + g, 0) << "screen (4, 4) is the background";
    EXPECT_GE(b, 64);
    ReadSoftImagePixel(image, 5, 4, &r, &g, &b, nullptr);
    EXPECT_EQ(r + g, 0) << "the last column and row captured are x2 - 1 and y2 - 1";
    ReadSoftImagePixel(image, 0, 0, &r, &g, &b, nullptr);
    EXPECT_EQ(r + g + b, 1 + 2 + 3) << "outside the destination rectangle nothing changes";
    ReadSoftImagePixel(image, 5, 5, &r, &g, &b, nullptr);
    EXPECT_EQ(r + g + b, 1 + 2 + 3);

    EXPECT_EQ(CaptureDrawTargetToSoftImage(5, 5, 5, 8, image), -1);
    EXPECT_EQ(CaptureDrawTargetToSoftImage(0, 0, 7, 2, image), -1) << "wider than the soft image";
    EXPECT_EQ(CaptureDrawTargetToSoftImageAt(0, 0, 4, 4, image, 3, 0), -1);
    EXPECT_EQ(CaptureDrawTargetToSoftImage(636, 0, 642, 2, image), -1) << "past the screen";
    EXPECT_EQ(CaptureDrawTargetToSoftImage(0, 0, 2, 2, -1), -1);
    EXPECT_EQ(CaptureDrawTargetToSoftImage(0, 0, 6, 6, image), 0);
    DisposeSoftImage(image);
}

// Graphs keep software pixels and are drawn into the screen at their size and stretched.
TEST_F(SoftwareScreen, GraphsAndSoftImagesAreDrawnIntoTheScreen)
{
    int picture = CreateSoftImageX8R8G8B8(4, 3);
    ASSERT_NE(picture, -1);
    for (int y = 0; y < 3; y++) {
        for (int x = 0; x < 4; x++) WriteSoftImagePixel(picture, x, y, 40 + x * 60, 30 + y * 80, 200 - x * 40, 255);
    }
    auto expected = [&](int x, int y) {
        int r, g, b;
        ReadSoftImagePixel(picture, x, y, &r, &g, &b, nullptr);
        return Rgb565(r, g, b);
    };
    EXPECT_EQ(RenderSoftImage(50, 60, picture), 0);
    for (int y = 0; y < 3; y++) {
        for (int x = 0; x < 4; x++) EXPECT_EQ(ScreenPixel(50 + x, 60 + y), expected(x, y)) << x << "," << y;
    }
    EXPECT_EQ(ScreenPixel(49, 60), Rgb565(0, 0, 64));
    EXPECT_EQ(ScreenPixel(54, 62), Rgb565(0, 0, 64));
    EXPECT_EQ(ScreenPixel(53, 63), Rgb565(0, 0, 64));

    int copy = CreateSoftImageR5G6B5(4, 3);
    CopySoftImageRect(0, 0, 4, 3, picture, 0, 0, copy);
    const uint16_t* source = static_cast<const uint16_t*>(QuerySoftImagePixelAddress(copy));
    ASSERT_NE(source, nullptr);
    SetDrawClipRect(0, 0, 102, 200);
    EXPECT_EQ(RenderSoftImage(100, 100, copy), 0) << "drawn clipped by the clip rectangle";
    EXPECT_EQ(ScreenPixel(101, 100), static_cast<uint32_t>(source[1])) << "a 16-bit picture is copied as it is";
    EXPECT_EQ(ScreenPixel(102, 100), Rgb565(0, 0, 64));
    ResetDrawClipRect();
    DisposeSoftImage(copy);
    DisposeSoftImage(picture);
}

} // namespace
