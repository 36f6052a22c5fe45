// Drawing into images: circle spans and outlines, lines, and the fills.
#include "HvImageTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace Harvo;
using namespace HarvoTest;

namespace {

// The image as text, '#' where a pixel was written (non-zero).
std::string Shape(BASEIMAGE* image)
{
    std::string out;
    for (int y = 0; y < image->Height; y++) {
        for (int x = 0; x < image->Width; x++) {
            out += static_cast<uint8_t*>(image->GraphData)[y * image->Pitch + x] != 0 ? '#' : '.';
        }
        out += '\n';
    }
    return out;
}

struct Canvas {
    ImageHolder Image;
    explicit Canvas(int size)
    {
        EXPECT_EQ(BaseImage_CreatePal8(size, size, Image.get(), 0), 0);
        memset(Image->GraphData, 0, static_cast<size_t>(Image->Pitch) * size);
    }
};

TEST(ImageDrawing, CirclesFillSpansAndPlotOutlines)
{
    const struct {
        int Radius, Fill;
        const char* Expected;
    } cases[] = {
        {0, 1, ".....\n.....\n..#..\n.....\n.....\n"},
        {1, 1, ".....\n..#..\n.###.\n..#..\n.....\n"},
        {1, 0, ".....\n..#..\n.#.#.\n..#..\n.....\n"},
        {2, 1, ".###.\n#####\n#####\n#####\n.###.\n"},
        {2, 0, ".###.\n#...#\n#...#\n#...#\n.###.\n"},
        {-1, 0, ".....\n..#..\n.#.#.\n..#..\n.....\n"},
        {-1, 1, ".....\n..#..\n.....\n..#..\n.....\n"},
    };
    for (const auto& c : cases) {
        Canvas canvas(5);
        // Colour index 7 of the colour cube is pure red.
        ASSERT_EQ(BaseImage_DrawCircle(canvas.Image.get(), 2, 2, c.Radius, 255, 0, 0, 0, c.Fill), 0);
        EXPECT_EQ(Shape(canvas.Image.get()), c.Expected) << "radius " << c.Radius << " fill " << c.Fill;
    }
    Canvas red(5);
    BaseImage_DrawCircle(red.Image.get(), 2, 2, 0, 255, 0, 0, 0, 1);
    EXPECT_EQ(static_cast<uint8_t*>(red.Image->GraphData)[2 * red.Image->Pitch + 2], 7) << "the nearest index";

    Canvas clipped(5);
    ASSERT_EQ(BaseImage_DrawCircle(clipped.Image.get(), 2, -2, 3, 255, 0, 0, 0, 1), 0);
    EXPECT_EQ(Shape(clipped.Image.get()), "#####\n.###.\n.....\n.....\n.....\n");
    Canvas outside(5);
    ASSERT_EQ(BaseImage_DrawCircle(outside.Image.get(), 40, 40, 3, 255, 0, 0, 0, 1), 0);
    EXPECT_EQ(Shape(outside.Image.get()), Shape(Canvas(5).Image.get()));

    ImageHolder rgb;
    ASSERT_EQ(BaseImage_CreateRGB8(3, 3, rgb.get()), 0);
    memset(rgb->GraphData, 0, static_cast<size_t>(rgb->Pitch) * 3);
    BaseImage_DrawCircle(rgb.get(), 1, 1, 1, 1, 2, 3, 0, 1);
    EXPECT_EQ(PixelOf(rgb.get(), 0, 1), (RGBA{1, 2, 3, 0})) << "all three bytes";
}

TEST(ImageDrawing, LinesExcludeTheirEndAndChangeLate)
{
    const struct {
        int X1, Y1, X2, Y2;
        const char* Expected;
    } cases[] = {
        {0, 0, 4, 2, "##...\n..##.\n.....\n.....\n.....\n"},
        {0, 0, 1, 1, "#....\n.....\n.....\n.....\n.....\n"},
        {0, 0, 0, 3, "#....\n#....\n#....\n.....\n.....\n"},
        {3, 3, 3, 3, ".....\n.....\n.....\n.....\n.....\n"},
        {-3, 4, 9, 4, ".....\n.....\n.....\n.....\n#####\n"},
        {4, 0, 0, 4, "....#\n...#.\n..#..\n.#...\n.....\n"},
    };
    for (const auto& c : cases) {
        Canvas canvas(5);
        ASSERT_EQ(BaseImage_DrawLine(canvas.Image.get(), c.X1, c.Y1, c.X2, c.Y2, 255, 0, 0, 0), 0);
        EXPECT_EQ(Shape(canvas.Image.get()), c.Expected) << c.X1 << "," << c.Y1 << " to " << c.X2 << "," << c.Y2;
    }
}

TEST(ImageDrawing, RectangleFillsClipAndRefuse)
{
    Canvas canvas(5);
    EXPECT_EQ(BaseImage_FillRect(canvas.Image.get(), -10, 1, 1000, 2, 9, 0, 0, 0), 0);
    EXPECT_EQ(Shape(canvas.Image.get()), ".....\n#####\n#####\n.....\n.....\n");
    EXPECT_EQ(static_cast<uint8_t*>(canvas.Image->GraphData)[canvas.Image->Pitch], 9) << "the red argument itself";
    Canvas untouched(5);
    EXPECT_EQ(BaseImage_FillRect(untouched.Image.get(), -10, 0, 5, 5, 9, 0, 0, 0), 0);
    EXPECT_EQ(Shape(untouched.Image.get()), Shape(Canvas(5).Image.get()));
    EXPECT_EQ(BaseImage_FillRect(untouched.Image.get(), 0, 0, 0, 5, 9, 0, 0, 0), -1);
    EXPECT_EQ(BaseImage_FillRect(untouched.Image.get(), 5, 0, 1, 1, 9, 0, 0, 0), -1);
    ImageHolder xrgb;
    ASSERT_EQ(BaseImage_CreateXRGB8(2, 2, xrgb.get()), 0);
    BaseImage_FillColor(xrgb.get(), 255, 0, 0, 0);
    for (int i = 0; i < 4; i++) EXPECT_EQ(static_cast<uint32_t*>(xrgb->GraphData)[i], 0xFFFF0000u);
}

TEST(ImageTransforms, FillColorWritesEveryPixelButNotThePadding)
{
    ImageHolder image;
    ASSERT_EQ(BaseImage_CreateRGB8(3, 2, image.get()), 0);
    memset(image->GraphData, 0xAB, static_cast<size_t>(image->Pitch) * 2);
    ASSERT_EQ(BaseImage_FillColor(image.get(), 1, 2, 3, 4), 0);
    const uint8_t* p = static_cast<const uint8_t*>(image->GraphData);
    for (int y = 0; y < 2; y++) {
        for (int x = 0; x < 3; x++) EXPECT_EQ(PixelOf(image.get(), x, y), (RGBA{1, 2, 3, 0}));
        EXPECT_EQ(p[y * image->Pitch + 9], 0xAB);
    }
    ImageHolder palette;
    ASSERT_EQ(BaseImage_CreatePal8(2, 1, palette.get(), 0), 0);
    BaseImage_FillColor(palette.get(), 0x123, 0, 0, 0);
    EXPECT_EQ(static_cast<uint8_t*>(palette->GraphData)[1], 0x23) << "palette images take the low byte of red";
    EXPECT_EQ(Math_AbsInt(INT32_MIN), INT32_MIN);
    EXPECT_EQ(Math_AbsInt(-5), 5);
}

} // namespace
