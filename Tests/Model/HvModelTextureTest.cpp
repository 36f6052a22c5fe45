// The colour images of model textures: sides raised to powers of two, colour
// and alpha images brought to one size, height maps turned into normal maps
// (or left alone when they are not grey), images turned by 180 degrees, and
// files that do not decode refused without leftovers.
#include "HvModelTestSupport.h"

#include "HvBaseImage.h"

using namespace Harvo;
using namespace HarvoTest;

namespace {

using PixelOf = std::function<uint32_t(int x, int y)>; // 0xRRGGBB

// Fixed at 24 bits, so the files carry no alpha channel of their own; an alpha image can only come
// from a second file.
std::vector<uint8_t> Bmp(int width, int height, const PixelOf& pixel)
{
    return MakeBmp(width, height, 24, pixel);
}

// The product copies v into each of the three bytes, 90 (0x5a) becoming 0x5a5a5a. This holds for 0
// to 255; a larger v would carry into the next channel.
uint32_t Grey(int v)
{
    return static_cast<uint32_t>(v) * 0x010101u;
}

// Packs the channels in the order PixelOf uses and drops alpha, so a result compares directly with
// the colour a test file was made from.
uint32_t Rgb(BASEIMAGE* image, int x, int y)
{
    int r, g, b, a;
    BaseImage_GetPixelRGBA(image, x, y, &r, &g, &b, &a);
    return static_cast<uint32_t>(r << 16 | g << 8 | b);
}

// A started library is enough: the tests hand file bytes straight to
// MV1CreateTextureColorBaseImage and load no model.
class TextureColourImages : public StartedLibrary {};

// A width of 0 leaves that file's vector empty, and the call then gets a null pointer and size 0
// for it. The expected alpha size is read only when there is an alpha file.
struct SizeCase {
    const char* Name;
    int ColourWidth, ColourHeight; // 0: no colour file
    int AlphaWidth, AlphaHeight;   // 0: no alpha file
    int ExpectColourWidth, ExpectColourHeight;
    int ExpectAlphaWidth, ExpectAlphaHeight;
};

TEST_F(TextureColourImages, SidesBecomePowersOfTwoAndColourAndAlphaShareASize)
{
    // Each side rises on its own to the next power of two, 300 to 512 and 200 to 256. The shared
    // size is not the larger of each side: 256 x 128 with 128 x 256 gives 256 x 128, so the
    // alpha's height shrinks.
    const SizeCase cases[] = {
        {"300 x 200", 300, 200, 0, 0, 512, 256, 0, 0},
        {"256 x 256 as it is", 256, 256, 0, 0, 256, 256, 0, 0},
        {"smaller alpha is scaled up", 256, 256, 128, 128, 256, 256, 256, 256},
        {"smaller colour is scaled up", 128, 128, 256, 256, 256, 256, 256, 256},
        {"narrower alpha takes the colour's size", 256, 128, 128, 256, 256, 128, 256, 128},
        {"alpha alone under white", 0, 0, 16, 8, 16, 8, 16, 8},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<uint8_t> colour, alpha;
        // The mask keeps the ramp within Grey's range: in the 300 x 200 image x + y reaches 498,
        // which wraps to 242.
        if (c.ColourWidth > 0) colour = Bmp(c.ColourWidth, c.ColourHeight, [](int x, int y) { return Grey((x + y) & 255); });
        if (c.AlphaWidth > 0) alpha = Bmp(c.AlphaWidth, c.AlphaHeight, [](int, int) { return Grey(128); });
        BASEIMAGE colourImage, alphaImage;
        // Both images are uninitialised until this call fills them, so a failure has to end the
        // test before their fields are read.
        ASSERT_EQ(MV1CreateTextureColorBaseImage(&colourImage, &alphaImage, colour.empty() ? nullptr : colour.data(),
                                                 static_cast<int>(colour.size()), alpha.empty() ? nullptr : alpha.data(),
                                                 static_cast<int>(alpha.size()), 0, 1.0f, 0),
                  0);
        EXPECT_EQ(colourImage.Width, c.ExpectColourWidth);
        EXPECT_EQ(colourImage.Height, c.ExpectColourHeight);
        // With no colour file the colour image is still made, white and in the alpha's size.
        if (c.ColourWidth == 0) {
            EXPECT_EQ(Rgb(&colourImage, 3, 2), 0xffffffu);
        }
        if (c.AlphaWidth > 0) {
            EXPECT_EQ(alphaImage.Width, c.ExpectAlphaWidth);
            EXPECT_EQ(alphaImage.Height, c.ExpectAlphaHeight);
            // A filtered scale may round a flat image down by one step.
            EXPECT_NEAR(static_cast<int>(Rgb(&alphaImage, 1, 1) & 0xff), 128, 1);
            BaseImage_Free(&alphaImage);
        } else {
            // Without an alpha file there are no pixels to free, which is why only the other
            // branch calls BaseImage_Free.
            EXPECT_EQ(alphaImage.GraphData, nullptr);
        }
        BaseImage_Free(&colourImage);
    }
}

// Expected holds normals packed as colours: x in red, y in green, z in blue, with -1 to 1 spread
// over 0 to 255 and fractions cut off, so 0 becomes 0x7f.
struct BumpCase {
    const char* Name;
    int Width, Height;
    PixelOf Pixel;
    float Distance;
    std::vector<uint32_t> Expected; // row by row
};

TEST_F(TextureColourImages, GreyHeightMapsBecomeNormalMapsAndColouredOnesStayColour)
{
    // A step from 0 to 255 at distance 1 is a slope of 1, giving the normal (-0.707, 0, 0.707):
    // -0.707 * 127.5 + 127.5 is 37 (0x25), and 0.707 gives 217 (0xd9). The wrapped neighbour makes
    // the opposite slope, hence 0xd9 in red for the second pixel.
    const BumpCase cases[] = {
        {"flat", 2, 2, [](int, int) { return Grey(90); }, 1.0f, {0x7f7fff, 0x7f7fff, 0x7f7fff, 0x7f7fff}},
        // The right neighbour of the last column is the first one.
        {"a step up to the right", 2, 1, [](int x, int) { return Grey(x == 0 ? 0 : 255); }, 1.0f, {0x257fd9, 0xd97fd9}},
        {"a step up below", 1, 2, [](int, int y) { return Grey(y == 0 ? 0 : 255); }, 1.0f, {0x7f25d9, 0x7fd9d9}},
        // One pixel that is not grey keeps the whole image as it was, earlier rows included.
        {"a coloured pixel", 2, 2, [](int x, int y) { return x == 1 && y == 1 ? 0x102030u : Grey(40); }, 1.0f,
         {Grey(40), Grey(40), Grey(40), 0x102030}},
    };
    for (const BumpCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<uint8_t> file = Bmp(c.Width, c.Height, c.Pixel);
        BASEIMAGE colour, alpha;
        ASSERT_EQ(MV1CreateTextureColorBaseImage(&colour, &alpha, file.data(), static_cast<int>(file.size()), nullptr, 0, 1,
                                                 c.Distance, 0),
                  0);
        // The sizes must match before the loop, which uses the case's width and height to index
        // both the image and Expected.
        ASSERT_EQ(colour.Width, c.Width);
        ASSERT_EQ(colour.Height, c.Height);
        for (int y = 0; y < c.Height; y++)
            for (int x = 0; x < c.Width; x++)
                EXPECT_EQ(Rgb(&colour, x, y), c.Expected[static_cast<size_t>(y * c.Width + x)]) << x << "," << y;
        BaseImage_Free(&colour);
    }
}

TEST_F(TextureColourImages, TheReverseFlagTurnsBothImages)
{
    // The column sets red and the row sets blue, so the four pixels all differ, from 0x400040 to
    // 0x800080, and a flip along one axis alone would not pass.
    const PixelOf pixel = [](int x, int y) { return static_cast<uint32_t>(0x400000 * (x + 1) + 0x40 * (y + 1)); };
    std::vector<uint8_t> colour = Bmp(2, 2, pixel), alpha = Bmp(2, 2, pixel);
    BASEIMAGE colourImage, alphaImage;
    ASSERT_EQ(MV1CreateTextureColorBaseImage(&colourImage, &alphaImage, colour.data(), static_cast<int>(colour.size()),
                                             alpha.data(), static_cast<int>(alpha.size()), 0, 1.0f, 1),
              0);
    for (int y = 0; y < 2; y++) {
        for (int x = 0; x < 2; x++) {
            // A half turn swaps opposite corners: (0, 0) must now hold 0x800080, the colour
            // written at (1, 1).
            EXPECT_EQ(Rgb(&colourImage, x, y), pixel(1 - x, 1 - y)) << x << "," << y;
            EXPECT_EQ(Rgb(&alphaImage, x, y), pixel(1 - x, 1 - y)) << x << "," << y;
        }
    }
    BaseImage_Free(&colourImage);
    BaseImage_Free(&alphaImage);
}

TEST_F(TextureColourImages, FilesThatDoNotDecodeAreRefusedWithoutLeftovers)
{
    std::vector<uint8_t> good = Bmp(2, 2, [](int, int) { return Grey(7); });
    const uint8_t junk[16] = {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'};
    // Counted once the input files are built, so the comparison at the end covers just the two
    // refused calls.
    const int blocks = Memory_GetAllocCount();
    BASEIMAGE colour, alpha;
    // The good file is paired with the junk one both ways round, so an image decoded before the
    // failure has to be released whichever of the two is at fault.
    EXPECT_EQ(MV1CreateTextureColorBaseImage(&colour, &alpha, junk, sizeof junk, good.data(), static_cast<int>(good.size()),
                                             0, 1.0f, 0),
              -1);
    EXPECT_EQ(MV1CreateTextureColorBaseImage(&colour, &alpha, good.data(), static_cast<int>(good.size()), junk, sizeof junk,
                                             0, 1.0f, 0),
              -1);
    EXPECT_EQ(Memory_GetAllocCount(), blocks);
}

} // namespace
