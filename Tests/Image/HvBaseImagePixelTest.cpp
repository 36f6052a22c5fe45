// Colour values and pixel access: colour codes of the screen, packing and
// unpacking per format, single-pixel reads and writes, half floats, data
// sizes and the in-place transforms.
#include "HvGraphics.h"
#include "HvImageTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <limits>

using namespace Harvo;
using namespace HarvoTest;

namespace {

// The screen the colour codes are made for: hardware drawing or a software screen of a depth.
class ScreenFormat : public testing::Test {
protected:
    // The tests overwrite two fields of the global GraphicsState, so their values are kept here
    // before each test and put back in TearDown.
    void SetUp() override
    {
        savedHardware_ = GraphicsState.HardwareFlag;
        savedDepth_ = GraphicsState.ScreenColorBitDepth;
    }
    // Runs after a failed assertion too, so a failing test does not leave its screen mode behind
    // for the tests that follow in the same process.
    void TearDown() override
    {
        GraphicsState.HardwareFlag = savedHardware_;
        GraphicsState.ScreenColorBitDepth = savedDepth_;
    }
    // Checks that the depth set here is the one GetScreenBitDepth reports, because the expected
    // codes depend on it. A failed ASSERT returns from this helper only; the calling test goes on.
    void Use(int hardware, int depth)
    {
        GraphicsState.HardwareFlag = hardware;
        GraphicsState.ScreenColorBitDepth = depth;
        ASSERT_EQ(GetScreenBitDepth(), depth);
    }
    int savedHardware_ = 0;
    int savedDepth_ = 0;
};

TEST_F(ScreenFormat, ColourCodesFollowTheScreen)
{
    // A 16-bit code is used only when hardware drawing is off and the depth is 16. There 17
    // becomes 17 >> 3 = 2 for red and blue and 17 >> 2 = 4 for green, giving 0x1082. The other
    // modes give 8 bits per channel under a top byte of 0xFF. A level of 0x100 keeps its low 8
    // bits only and so counts as 0.
    const struct {
        int Hardware, Depth, R, G, B;
        unsigned Code;
    } cases[] = {
        {0, 16, 17, 17, 17, 0x1082}, {1, 16, 17, 17, 17, 0xFF111111}, {0, 32, 17, 17, 17, 0xFF111111},
        {0, 16, 255, 255, 255, 0xFFFF}, {0, 32, 255, 255, 255, 0xFFFFFFFF}, {1, 32, 0x100, 0, 0, 0xFF000000},
    };
    for (const auto& c : cases) {
        Use(c.Hardware, c.Depth);
        EXPECT_EQ(MakeColorCode(c.R, c.G, c.B), c.Code) << c.Hardware << " " << c.Depth << " " << c.R;
    }
    Use(0, 16);
    int r = -1, g = -1, b = -1;
    // The way back scales to 0-255 and truncates: 2 * 255 / 31 and 4 * 255 / 63 both give 16, so
    // the 17 packed above does not return exactly.
    SplitColorCode(0x1082, &r, &g, &b);
    EXPECT_EQ(r, 16);
    EXPECT_EQ(g, 16);
    EXPECT_EQ(b, 16);
    // Red and blue hold 16 of 31, giving 131, while green holds 32 of 63, giving 129: a grey code
    // need not split into equal levels.
    SplitColorCode(0x8410, &r, &g, &b);
    EXPECT_EQ(r, 131);
    EXPECT_EQ(g, 129);
    EXPECT_EQ(b, 131);
    Use(1, 32);
    // The top byte 0x80 has no output and must not leak into red.
    SplitColorCode(0x80123456, &r, &g, &b);
    EXPECT_EQ(r, 0x12);
    EXPECT_EQ(g, 0x34);
    EXPECT_EQ(b, 0x56);
}

COLOR_FORMAT_DESC Described(int (*describe)(COLOR_FORMAT_DESC*))
{
    COLOR_FORMAT_DESC f = {};
    describe(&f);
    return f;
}

TEST(PixelValues, PackKeepsTopBitsAndSetsUnusedBits)
{
    // Each channel is cut to 8 bits, then its top bits are kept: 0x1F, 0x2F, 0x3F and alpha 0x4F
    // become 1, 2, 3 and 4 in a 4-bit format, packed as 0x4123. Bits that belong to no channel are
    // set, which turns the 0x7C00 of X1R5G5B5 red into 0xFC00. The red of 0x107 is cut to 7, and 7
    // >> 3 leaves 0.
    const struct {
        int (*Describe)(COLOR_FORMAT_DESC*);
        unsigned R, G, B, A;
        uint32_t Packed;
    } cases[] = {
        {BaseImage_DescribeXRGB8, 255, 0, 0, 0, 0xFFFF0000},   {BaseImage_DescribeR5G6B5, 255, 0, 0, 0, 0xF800},
        {BaseImage_DescribeX1R5G5B5, 255, 0, 0, 0, 0xFC00},    {BaseImage_DescribeA4R4G4B4, 0x1F, 0x2F, 0x3F, 0x4F, 0x4123},
        {BaseImage_DescribeARGB8, 1, 2, 3, 4, 0x04010203},     {BaseImage_DescribeRGBA8, 1, 2, 3, 4, 0x01020304},
        {BaseImage_DescribeA1R5G5B5, 0, 0, 0, 0x80, 0x8000},   {BaseImage_DescribeR5G6B5, 0x107, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        COLOR_FORMAT_DESC f = Described(c.Describe);
        EXPECT_EQ(BaseImage_PackColor(&f, c.R, c.G, c.B, c.A), c.Packed) << std::hex << c.Packed;
    }
    COLOR_FORMAT_DESC channels;
    // With no masks, the format is two channels of 8 bits: red goes to the low byte, green to the
    // next, and blue and alpha are dropped.
    BaseImage_DescribeFromMasks(&channels, 0, 0, 0, 0, 0, 2, 8, 0);
    EXPECT_EQ(BaseImage_PackColor(&channels, 0x11, 0x22, 0x33, 0x44), 0x2211u);
}

TEST(PixelValues, PalettePackingTakesTheNearestLowestEntry)
{
    COLOR_FORMAT_DESC f = {};
    BaseImage_DescribePal8KeepPalette(&f);
    EXPECT_EQ(BaseImage_PackColor(&f, 200, 10, 30, 0), 0u) << "all entries zero";
    f.Palette[3] = 0x00102030;
    f.Palette[7] = 0xFF102030;
    f.Palette[9] = 0x00112030;
    // Entries 3 and 7 differ only in the top byte, which does not count in the comparison, so both
    // match exactly and the lower index wins.
    EXPECT_EQ(BaseImage_PackColor(&f, 0x10, 0x20, 0x30, 0), 3u);
    EXPECT_EQ(BaseImage_PackColor(&f, 0x11, 0x20, 0x30, 0), 9u);
}

TEST(PixelValues, UnpackWidensEveryWidth)
{
    // A field of w bits is scaled by 255 / (2^w - 1), so a full field gives 255. For 0x8F70 in
    // A4R4G4B4, alpha 8 becomes 136, red 15 becomes 255 and green 7 becomes 119. A format without
    // alpha bits reports alpha 0, not 255.
    const struct {
        int (*Describe)(COLOR_FORMAT_DESC*);
        uint32_t Value;
        int R, G, B, A;
    } cases[] = {
        {BaseImage_DescribeR5G6B5, 0xFFFF, 255, 255, 255, 0},   {BaseImage_DescribeA1R5G5B5, 0x8000, 0, 0, 0, 255},
        {BaseImage_DescribeR5G6B5, 0x8410, 131, 129, 131, 0},   {BaseImage_DescribeA4R4G4B4, 0x8F70, 255, 119, 0, 136},
        {BaseImage_DescribeABGR8, 0x80112233, 0x33, 0x22, 0x11, 0x80},
    };
    for (const auto& c : cases) {
        COLOR_FORMAT_DESC f = Described(c.Describe);
        // No case expects -1, so an output that was never written shows up in the comparison.
        int r = -1, g = -1, b = -1, a = -1;
        BaseImage_UnpackColor(&f, c.Value, &r, &g, &b, &a);
        EXPECT_EQ((RGBA{r, g, b, a}), (RGBA{c.R, c.G, c.B, c.A})) << std::hex << c.Value;
    }
    COLOR_FORMAT_DESC f = Described(BaseImage_DescribeRGB8);
    int g = -1;
    // Null outputs are allowed, so a caller can ask for one channel alone.
    EXPECT_EQ(BaseImage_UnpackColor(&f, 0x123456, nullptr, &g, nullptr, nullptr), 0);
    EXPECT_EQ(g, 0x34);
}

TEST(PixelValues, PackThenUnpackRoundTripsEveryMaskFormat)
{
    int (*formats[])(COLOR_FORMAT_DESC*) = {BaseImage_DescribeA1R5G5B5, BaseImage_DescribeX1R5G5B5,
                                            BaseImage_DescribeA4R4G4B4, BaseImage_DescribeR5G6B5,
                                            BaseImage_DescribeR5G5B5A1, BaseImage_DescribeRGB8,
                                            BaseImage_DescribeBGR8,     BaseImage_DescribeARGB8,
                                            BaseImage_DescribeXRGB8,    BaseImage_DescribeABGR8,
                                            BaseImage_DescribeBGRA8,    BaseImage_DescribeRGBA8};
    for (auto describe : formats) {
        COLOR_FORMAT_DESC f = Described(describe);
        // Seeded anew for each format, so every format meets the same colours and a failure can be
        // repeated.
        uint32_t seed = 7;
        for (int i = 0; i < 64; i++) {
            unsigned c[4];
            for (unsigned& v : c) v = NextRandom(&seed) >> 24;
            int out[4];
            BaseImage_UnpackColor(&f, BaseImage_PackColor(&f, c[0], c[1], c[2], c[3]), &out[0], &out[1], &out[2],
                                  &out[3]);
            const int widths[4] = {f.RedWidth, f.GreenWidth, f.BlueWidth, f.AlphaWidth};
            for (int k = 0; k < 4; k++) {
                int w = widths[k];
                // Packing drops the low 8 - w bits and unpacking scales what is left: 200 in a
                // 5-bit channel is stored as 25 and returns as 25 * 255 / 31 = 205. A width of 0
                // is handled first because the divisor would be 0.
                int expected = w == 0 ? 0 : static_cast<int>((c[k] >> (8 - w)) * 255 / ((1u << w) - 1));
                EXPECT_EQ(out[k], expected) << "bits " << int(f.ColorBitDepth) << " channel " << k;
            }
        }
    }
}

TEST(PixelValues, ConvertPixelValueShiftsWithoutSpreading)
{
    COLOR_FORMAT_DESC r565 = Described(BaseImage_DescribeR5G6B5);
    COLOR_FORMAT_DESC argb = Described(BaseImage_DescribeARGB8);
    COLOR_FORMAT_DESC xrgb = Described(BaseImage_DescribeXRGB8);
    // The 5 and 6-bit fields move to the top of their bytes with zeros below, so full red is 0xF8,
    // where BaseImage_UnpackColor gives 255. The source has no alpha, and the result is opaque.
    EXPECT_EQ(BaseImage_ConvertPixelValue(&argb, &r565, 0xFFFF), 0xFFF8FCF8u);
    EXPECT_EQ(BaseImage_ConvertPixelValue(&r565, &argb, 0x12FF8040), 0xFC08u);
    // Equal formats are no shortcut for a plain copy: the unused byte still comes out set.
    EXPECT_EQ(BaseImage_ConvertPixelValue(&xrgb, &xrgb, 0x00123456), 0xFF123456u);
}

TEST(PixelAccess, ReadsEveryPixelKindAndRefusesOutside)
{
    ImageHolder image;
    ASSERT_EQ(BaseImage_CreateR5G6B5(2, 2, image.get()), 0);
    // Green 128 is stored as 32 and reads back as 129; the alpha of 9 has no bits to go to and
    // reads back as 0.
    ASSERT_EQ(BaseImage_SetPixelRGBA(image.get(), 1, 1, 255, 128, 0, 9), 0);
    EXPECT_EQ(PixelOf(image.get(), 1, 1), (RGBA{255, 129, 0, 0}));
    EXPECT_EQ(BaseImage_GetPixelARGB8(image.get(), 1, 1), 0x00F88000u) << "left-aligned, not widened";
    int r = 77;
    // Valid coordinates run from 0 to size - 1, so x = 2 is the first column outside a width of 2.
    EXPECT_EQ(BaseImage_GetPixelRGBA(image.get(), 2, 0, &r, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(BaseImage_GetPixelRGBA(image.get(), -1, 0, &r, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(r, 77) << "outputs untouched on failure";
    EXPECT_EQ(BaseImage_SetPixelRGBA(image.get(), 0, 2, 1, 1, 1, 1), -1);

    ImageHolder floats;
    ASSERT_EQ(BaseImage_CreateRGBAF32(1, 1, floats.get()), 0);
    float* f = static_cast<float*>(floats->GraphData);
    f[0] = f[1] = f[2] = f[3] = 0.5f;
    EXPECT_EQ(PixelOf(floats.get(), 0, 0), (RGBA{127, 127, 127, 127}));
    // Values a file holds past the int range saturate; NaN reads as 0.
    f[0] = 3e37f;
    f[1] = -3e37f;
    f[2] = std::numeric_limits<float>::quiet_NaN();
    f[3] = 2.0f;
    // Float channels are scaled by 255 but not limited to 255: 2.0 reads as 510, and only the int
    // range bounds the result.
    EXPECT_EQ(PixelOf(floats.get(), 0, 0), (RGBA{INT_MAX, INT_MIN, 0, 510}));
    f[0] = f[1] = f[2] = f[3] = 0.5f;
    float rf = 0, af = 0;
    BaseImage_GetPixelRGBAF(floats.get(), 0, 0, &rf, nullptr, nullptr, &af);
    EXPECT_FLOAT_EQ(rf, 0.5f);

    // Built by hand to get a one-channel float format. Its pixel block is a local variable, so
    // this image must not go to code that frees pixel data.
    BASEIMAGE one = {};
    BaseImage_DescribeFromMasks(&one.ColorData, 0, 0, 0, 0, 0, 1, 32, 1);
    float value = 0.25f;
    one.Width = one.Height = 1;
    one.Pitch = 4;
    one.GraphData = &value;
    int g = 55;
    EXPECT_EQ(BaseImage_GetPixelRGBA(&one, 0, 0, &r, &g, nullptr, nullptr), 0);
    EXPECT_EQ(r, 63);
    EXPECT_EQ(g, 55) << "a one-channel float image leaves green untouched";

    ImageHolder palette;
    // The palette created with a last argument of 1 already holds pure red at entry 7. The write
    // stores that index, and the read returns the entry's own alpha of 255, not the 0 that was
    // passed.
    ASSERT_EQ(BaseImage_CreatePal8(2, 1, palette.get(), 1), 0);
    ASSERT_EQ(BaseImage_SetPixelRGBA(palette.get(), 0, 0, 255, 0, 0, 0), 0);
    EXPECT_EQ(BaseImage_GetPixelPaletteCode(palette.get(), 0, 0), 7);
    EXPECT_EQ(PixelOf(palette.get(), 0, 0), (RGBA{255, 0, 0, 255}));
    EXPECT_EQ(BaseImage_SetPixelPaletteCode(image.get(), 0, 0, 1), -1) << "not a palette image";
    EXPECT_EQ(BaseImage_SetPaletteEntry(palette.get(), 256, 1, 2, 3, 4), -1);
    EXPECT_EQ(BaseImage_SetPaletteEntry(palette.get(), 3, 1, 2, 3, 4), 0);
    int pr = 0, pa = 0;
    BaseImage_GetPaletteEntry(palette.get(), 3, &pr, nullptr, nullptr, &pa);
    EXPECT_EQ(pr, 1);
    EXPECT_EQ(pa, 4);
}

TEST(PixelAccess, FloatWritesStoreHalvesAndClampByteFormats)
{
    ImageHolder half;
    ASSERT_EQ(BaseImage_CreateRGBAF16(1, 1, half.get()), 0);
    ASSERT_EQ(BaseImage_SetPixelRGBA(half.get(), 0, 0, 255, 0, 0, 255), 0);
    const uint16_t* h = static_cast<const uint16_t*>(half->GraphData);
    EXPECT_EQ(h[0], 0x3C00);
    EXPECT_EQ(h[1], 0);
    EXPECT_EQ(h[3], 0x3C00);
    ImageHolder bytes;
    ASSERT_EQ(BaseImage_CreateXRGB8(1, 1, bytes.get()), 0);
    // Float input for a byte format is limited to 0-1 before scaling: -0.5 gives 0, 1.5 gives 255,
    // and 0.5 gives 127.
    ASSERT_EQ(BaseImage_SetPixelRGBAF(bytes.get(), 0, 0, -0.5f, 1.5f, 0.5f, 0), 0);
    EXPECT_EQ(*static_cast<uint32_t*>(bytes->GraphData), 0xFF00FF7Fu);
}

TEST(HalfFloats, ConvertAsTheLibraryDefinesThem)
{
    // Extra bits are cut off, and there is no infinity: 70000 is 65536 * 1.068, stored with the
    // top exponent and a fraction of 69, hence 0x7C45. Values too small for the format become 0
    // and lose their sign.
    const struct {
        float Value;
        uint16_t Half;
    } toHalf[] = {{1.0f, 0x3C00}, {0.5f, 0x3800}, {-2.0f, 0xC000}, {65504.0f, 0x7BFF}, {70000.0f, 0x7C45},
                  {-1.0e-6f, 0}, {-0.0f, 0}, {0.0f, 0}};
    for (const auto& c : toHalf) EXPECT_EQ(BaseImage_FloatToHalf(c.Value), c.Half) << c.Value;
    EXPECT_EQ(BaseImage_HalfToFloat(0x3C00), 1.0f);
    EXPECT_EQ(BaseImage_HalfToFloat(0), 0.0f);
    // The top exponent is read as an ordinary one, where IEEE 754 has infinity.
    EXPECT_EQ(BaseImage_HalfToFloat(0x7C00), 65536.0f);
    // Only the all-zero word reads as 0. Any other word with exponent 0 is taken as a normal
    // number with an implied leading one, so 0x8000 is -2^-15 and 0x0001 is slightly more than
    // 2^-15.
    EXPECT_FLOAT_EQ(BaseImage_HalfToFloat(0x8000), -1.0f / 32768.0f);
    EXPECT_NEAR(BaseImage_HalfToFloat(0x0001), 3.05e-5f, 1e-7f);
}

// The size of what an image's pixel block holds: whole blocks (rounded up),
// every mip level from its own size (a 9-pixel level halves to 4, not to 6),
// and all six faces of a cube map.
TEST(ImageSizes, DataSizesCoverBlocksLevelsAndFaces)
{
    // Kind 1 takes 8 bytes for each 4 x 4 block and kind 5 takes 16: 256 x 256 in kind 1 is 64 x
    // 64 blocks, or 32768 bytes. Kind 0 uses the pitch for its first level. A count of 0 for Mips
    // or Faces still means one level or one face, and an unknown kind gives -1.
    struct CASE {
        int Kind, Width, Height, Pitch, Mips, Faces;
        int64_t Bytes;
    } cases[] = {
        {1, 256, 256, 0, 3, 0, 32768 + 8192 + 2048},
        {5, 256, 256, 0, 0, 0, 65536},
        {1, 6, 6, 0, 0, 0, 4 * 8},                // partial blocks count whole
        {5, 8, 8, 0, 3, 0, 4 * 16 + 16 + 16},     // the 2 x 2 level is one block
        {1, 4, 4, 0, 2, 6, (8 + 8) * 6},          // a cube map holds six faces
        {1, 9, 9, 0, 4, 6, (9 + 1 + 1 + 1) * 8 * 6}, // levels of 4, 2 and 1 pixels: one block each
        {5, 12, 12, 0, 4, 0, (9 + 4 + 1 + 1) * 16}, // levels of 6 and 3 pixels: 2 x 2 blocks and one
        {0, 4, 4, 16, 4, 0, 64 + 16 + 4 + 4},     // levels of 2 x 2 and 1 x 1 pixels
        {0, 5, 3, 24, 2, 0, 24 * 3 + 2 * 1 * 4},  // a padded first level, packed ones after
        {0, 4, 4, 16, 0, 6, 64 * 6},
        {9, 4, 4, 16, 0, 0, -1},
    };
    for (const CASE& c : cases) {
        // Only header fields are filled in; the size is worked out without any pixel block.
        BASEIMAGE image = {};
        BaseImage_DescribeARGB8(&image.ColorData);
        image.ColorData.FormatKind = static_cast<uint8_t>(c.Kind);
        image.Width = c.Width;
        image.Height = c.Height;
        image.Pitch = c.Pitch;
        image.MipMapCount = c.Mips;
        image.GraphDataCount = c.Faces;
        EXPECT_EQ(BaseImage_GetDataSize(&image), c.Bytes) << c.Kind << " " << c.Width << "x" << c.Height;
    }
}

TEST(ImageSizes, HighestPaletteCodeScansAllRows)
{
    ImageHolder image;
    ASSERT_EQ(BaseImage_CreatePal8(3, 2, image.get(), 0), 0);
    // Clears the padding along with the pixels, so that 17 is the only code above 0 until the
    // padding is changed below.
    memset(image->GraphData, 0, static_cast<size_t>(image->Pitch) * 2);
    static_cast<uint8_t*>(image->GraphData)[image->Pitch + 2] = 17;
    EXPECT_EQ(BaseImage_GetHighestPaletteCode(image.get()), 17);
    // Byte 3 follows the three pixels of the first row. The check relies on a pitch above 3;
    // otherwise this byte would be the first pixel of the second row.
    static_cast<uint8_t*>(image->GraphData)[3] = 200;
    EXPECT_EQ(BaseImage_GetHighestPaletteCode(image.get()), 17) << "row padding is not scanned";
    ImageHolder rgb;
    ASSERT_EQ(BaseImage_CreateRGB8(1, 1, rgb.get()), 0);
    EXPECT_EQ(BaseImage_GetHighestPaletteCode(rgb.get()), -1);
}

// Fills a 3 x 3 ARGB image with values y * 16 + x.
void FillIndexed(BASEIMAGE* image)
{
    for (int y = 0; y < image->Height; y++) {
        // The value goes into blue alone and is unique per position while the width is at most 16;
        // pixel (2, 1) holds 18.
        for (int x = 0; x < image->Width; x++) BaseImage_SetPixelRGBA(image, x, y, 0, 0, y * 16 + x, 255);
    }
}

TEST(ImageTransforms, TurnMirrorAndFlipMoveWholePixels)
{
    const struct {
        const char* Name;
        int (*Transform)(BASEIMAGE*);
        int MapX, MapY; // 1: mirrored
    } cases[] = {
        {"turn", BaseImage_Turn180, 1, 1},
        {"mirror", BaseImage_MirrorHorizontal, 1, 0},
        {"mirror plain", BaseImage_MirrorHorizontalPlain, 1, 0},
        {"flip", BaseImage_FlipVertical, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The transforms work in place, so each case needs a freshly filled image.
        ImageHolder image;
        ASSERT_EQ(BaseImage_CreateRGB8(3, 3, image.get()), 0);
        FillIndexed(image.get());
        ASSERT_EQ(c.Transform(image.get()), 0);
        for (int y = 0; y < 3; y++) {
            for (int x = 0; x < 3; x++) {
                // Maps a target position back to where its pixel came from: after the turn, (0, 0)
                // must hold the 34 that stood at (2, 2). With an odd size the middle row and
                // column map to themselves, and the 3-byte pixels reveal a swap that splits a
                // pixel.
                int fromX = c.MapX ? 2 - x : x, fromY = c.MapY ? 2 - y : y;
                EXPECT_EQ(PixelOf(image.get(), x, y).B, fromY * 16 + fromX) << x << "," << y;
            }
        }
    }
    BASEIMAGE empty = {};
    BaseImage_DescribeARGB8(&empty.ColorData);
    empty.Height = 5;
    // The two mirror functions give the same pixels but differ on an image of zero width: this one
    // fails, while the plain one succeeds with nothing to do.
    EXPECT_EQ(BaseImage_MirrorHorizontal(&empty), -1);
    EXPECT_EQ(BaseImage_MirrorHorizontalPlain(&empty), 0);
}

TEST(ImageTransforms, UnusedMaskFollowsTheWidths)
{
    COLOR_FORMAT_DESC f = Described(BaseImage_DescribeXRGB8);
    f.NoneMask = 0;
    // The mask is worked out again from the channel widths: three 8-bit channels of 32 bits leave
    // the top byte unused. With alpha in use nothing is left over, and the old value below is
    // replaced, not added to.
    BaseImage_UpdateUnusedMask(&f);
    EXPECT_EQ(f.NoneMask, 0xFF000000u);
    f = Described(BaseImage_DescribeARGB8);
    f.NoneMask = 0x1234;
    BaseImage_UpdateUnusedMask(&f);
    EXPECT_EQ(f.NoneMask, 0u);
}

TEST(ImageTransforms, ScaledCopiesSampleNearestOrBilinear)
{
    ImageHolder source, dest;
    ASSERT_EQ(BaseImage_CreateXRGB8(2, 1, source.get()), 0);
    ASSERT_EQ(BaseImage_CreateXRGB8(4, 2, dest.get()), 0);
    BaseImage_SetPixelRGBA(source.get(), 0, 0, 10, 0, 0, 0);
    BaseImage_SetPixelRGBA(source.get(), 1, 0, 200, 0, 0, 0);
    // Both rectangles are given by their edges, with right and bottom exclusive, not by sizes. The
    // last argument chooses nearest (0) or bilinear (1) sampling.
    ASSERT_EQ(BaseImage_ScaleCopyRect(0, 0, 2, 1, source.get(), 0, 0, 4, 1, dest.get(), 0), 0);
    const int nearest[4] = {10, 10, 200, 200};
    for (int x = 0; x < 4; x++) EXPECT_EQ(PixelOf(dest.get(), x, 0).R, nearest[x]) << x;
    ASSERT_EQ(BaseImage_ScaleCopyRect(0, 0, 2, 1, source.get(), 0, 1, 4, 2, dest.get(), 1), 0);
    EXPECT_EQ(PixelOf(dest.get(), 0, 1).R, 9) << "weights add to slightly less than one";
    // 10 * 32766 + 200 * 32767 is 6881060, and shifting by 16 leaves 104, one below the true mean
    // of 105.
    EXPECT_EQ(PixelOf(dest.get(), 1, 1).R, (10 * 32766 + 200 * 32767) >> 16) << "halfway: weights 0x7FFE and 0x7FFF";
    EXPECT_EQ(PixelOf(dest.get(), 3, 1).R, 199) << "the neighbour past the edge is the edge pixel";
    // Two source pixels go to two target pixels with bilinear sampling asked for. A result of 10
    // instead of 9 shows that equal sizes skip the weighting.
    ASSERT_EQ(BaseImage_ScaleCopyRect(0, 0, 2, 1, source.get(), 2, 0, 4, 1, dest.get(), 1), 0);
    EXPECT_EQ(PixelOf(dest.get(), 2, 0).R, 10) << "equal sizes copy";
    // A source edge past the image is refused, not clipped, and so is the rectangle of zero width
    // in the next check.
    EXPECT_EQ(BaseImage_ScaleCopyRect(0, 0, 3, 1, source.get(), 0, 0, 4, 1, dest.get(), 0), -1);
    EXPECT_EQ(BaseImage_ScaleCopyRect(1, 0, 1, 1, source.get(), 0, 0, 4, 1, dest.get(), 0), -1);
}

} // namespace
