// Image records: the fixed descriptors and their create twins, descriptors
// from masks, sub-image views, unused bits, the lookup tables and the
// application's reader list.
#include "HvImageTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Harvo;
using namespace HarvoTest;

namespace {

// One row of expected values for a fixed format. Only some shifts and widths are listed, so blue's
// position and the alpha width are checked through the masks alone. A shift of 0 is ambiguous:
// R5G5B5A1 has its alpha at bit 0, while RGB8 has no alpha, and only the Alpha mask tells them
// apart.
struct DESCRIBE_CASE {
    const char* Name;
    int (*Describe)(COLOR_FORMAT_DESC*);
    int Bits, Bytes;
    uint32_t Red, Green, Blue, Alpha, Unused;
    int RedShift, RedWidth, GreenWidth, AlphaShift, UnusedShift, UnusedWidth;
};

// Masks, shifts and widths must agree within a row: 0x7C00 covers bits 10 to 14, hence shift 10
// and width 5. In the two 8-bit rows the masks describe the 32-bit palette entries, not the
// one-byte pixel, which is why they reach past bit 7.
const DESCRIBE_CASE DESCRIBE_CASES[] = {
    {"A1R5G5B5", BaseImage_DescribeA1R5G5B5, 16, 2, 0x7C00, 0x3E0, 0x1F, 0x8000, 0, 10, 5, 5, 15, 0, 0},
    {"X1R5G5B5", BaseImage_DescribeX1R5G5B5, 16, 2, 0x7C00, 0x3E0, 0x1F, 0, 0x8000, 10, 5, 5, 0, 15, 1},
    {"A4R4G4B4", BaseImage_DescribeA4R4G4B4, 16, 2, 0xF00, 0xF0, 0xF, 0xF000, 0, 8, 4, 4, 12, 0, 0},
    {"R5G6B5", BaseImage_DescribeR5G6B5, 16, 2, 0xF800, 0x7E0, 0x1F, 0, 0, 11, 5, 6, 0, 0, 0},
    {"R5G5B5A1", BaseImage_DescribeR5G5B5A1, 16, 2, 0xF800, 0x7C0, 0x3E, 0x1, 0, 11, 5, 5, 0, 0, 0},
    {"RGB8", BaseImage_DescribeRGB8, 24, 3, 0xFF0000, 0xFF00, 0xFF, 0, 0, 16, 8, 8, 0, 0, 0},
    {"BGR8", BaseImage_DescribeBGR8, 24, 3, 0xFF, 0xFF00, 0xFF0000, 0, 0, 0, 8, 8, 0, 0, 0},
    {"ARGB8", BaseImage_DescribeARGB8, 32, 4, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u, 0, 16, 8, 8, 24, 0, 0},
    {"XRGB8", BaseImage_DescribeXRGB8, 32, 4, 0xFF0000, 0xFF00, 0xFF, 0, 0xFF000000u, 16, 8, 8, 0, 24, 8},
    {"ABGR8", BaseImage_DescribeABGR8, 32, 4, 0xFF, 0xFF00, 0xFF0000, 0xFF000000u, 0, 0, 8, 8, 24, 0, 0},
    {"BGRA8", BaseImage_DescribeBGRA8, 32, 4, 0xFF00, 0xFF0000, 0xFF000000u, 0xFF, 0, 8, 8, 8, 0, 0, 0},
    {"RGBA8", BaseImage_DescribeRGBA8, 32, 4, 0xFF000000u, 0xFF0000, 0xFF00, 0xFF, 0, 24, 8, 8, 0, 0, 0},
    {"Gray8", BaseImage_DescribeGray8, 8, 1, 0xFF0000, 0xFF00, 0xFF, 0, 0xFF000000u, 16, 8, 8, 0, 24, 8},
    {"Pal8KeepPalette", BaseImage_DescribePal8KeepPalette, 8, 1, 0xFF0000, 0xFF00, 0xFF, 0, 0xFF000000u, 16, 8, 8,
     0, 24, 8},
};

TEST(ImageDescriptors, FixedFormatsFollowTheirMasks)
{
    for (const DESCRIBE_CASE& c : DESCRIBE_CASES) {
        SCOPED_TRACE(c.Name);
        COLOR_FORMAT_DESC f;
        // The non-zero fill exposes a describer that leaves a field unwritten: an expected 0 would
        // then read as 0x5A bytes. It also marks the palette for the last check in the loop.
        memset(&f, 0x5A, sizeof(f));
        EXPECT_EQ(c.Describe(&f), 0);
        EXPECT_EQ(f.FormatKind, 0);
        EXPECT_EQ(f.ChannelNum, 0);
        EXPECT_EQ(f.FloatTypeFlag, 0);
        EXPECT_EQ(f.ColorBitDepth, c.Bits);
        EXPECT_EQ(f.PixelByte, c.Bytes);
        EXPECT_EQ(f.RedMask, c.Red);
        EXPECT_EQ(f.GreenMask, c.Green);
        EXPECT_EQ(f.BlueMask, c.Blue);
        EXPECT_EQ(f.AlphaMask, c.Alpha);
        EXPECT_EQ(f.NoneMask, c.Unused);
        EXPECT_EQ(f.RedShift, c.RedShift);
        EXPECT_EQ(f.RedWidth, c.RedWidth);
        EXPECT_EQ(f.GreenWidth, c.GreenWidth);
        EXPECT_EQ(f.AlphaShift, c.AlphaShift);
        EXPECT_EQ(f.NoneLoc, c.UnusedShift);
        EXPECT_EQ(f.NoneWidth, c.UnusedWidth);
        EXPECT_EQ(f.MaxPaletteNo, c.Bits == 8 ? 255 : 0);
        // The first letter of the name selects the expectation, and Gray8 is the only row starting
        // with G. A new row with that initial would be expected to write the ramp too.
        // Pal8KeepPalette must leave the fill in place.
        EXPECT_EQ(f.Palette[9], c.Name[0] == 'G' ? 0x00090909u : 0x5A5A5A5Au) << "only the grey ramp writes entries";
    }
}

TEST(ImageDescriptors, MaskFormatsKeepThePaletteFloatFormatsClearIt)
{
    COLOR_FORMAT_DESC f;
    memset(&f, 0, sizeof(f));
    f.Palette[7] = 0x12345678;
    BaseImage_DescribeR5G6B5(&f);
    EXPECT_EQ(f.Palette[7], 0x12345678u);
    // The same record is reused on purpose, so the marker in entry 7 is still there for the float
    // describer to wipe.
    BaseImage_DescribeRGBAF32(&f);
    EXPECT_EQ(f.Palette[7], 0u);
    EXPECT_EQ(f.ChannelNum, 4);
    EXPECT_EQ(f.ChannelBitDepth, 32);
    EXPECT_EQ(f.FloatTypeFlag, 1);
    // Float pixel size comes from the channels: 4 channels of 32 bits are 16 bytes, and 4 of 16
    // bits are 8. ColorBitDepth stays 0 for these formats.
    EXPECT_EQ(f.PixelByte, 16);
    EXPECT_EQ(f.ColorBitDepth, 0);
    BaseImage_DescribeRGBAF16(&f);
    EXPECT_EQ(f.PixelByte, 8);
}

TEST(ImageDescriptors, PalettesAreTheColourCubeAndTheGreyRamp)
{
    COLOR_FORMAT_DESC f = {};
    // The last argument decides who owns the top byte of an entry. With 1 it is alpha, 0xFF in the
    // entries checked; with 0 it is zero and counted as unused, so AlphaMask and NoneMask trade
    // places.
    BaseImage_DescribePal8(&f, 1);
    EXPECT_EQ(f.Palette[255], 0xFFFFFFFFu);
    EXPECT_EQ(f.Palette[7], 0xFFFF0000u);
    EXPECT_EQ(f.Palette[0x40], 0xFF0000AAu);
    // Entries do not simply brighten with the index: 0x40 gives blue 0xAA, yet 0x80 alone is
    // opaque black.
    EXPECT_EQ(f.Palette[0x80], 0xFF000000u);
    EXPECT_EQ(f.AlphaMask, 0xFF000000u);
    EXPECT_EQ(f.NoneMask, 0u);
    BaseImage_DescribePal8(&f, 0);
    EXPECT_EQ(f.Palette[255], 0x00FFFFFFu);
    EXPECT_EQ(f.AlphaWidth, 0);
    EXPECT_EQ(f.NoneMask, 0xFF000000u);
    BaseImage_DescribeGray8(&f);
    EXPECT_EQ(f.Palette[0x80], 0x00808080u);
}

TEST(ImageDescriptors, FromMasksTakesTheLowestRunAndChannelCounts)
{
    COLOR_FORMAT_DESC f;
    // Red 0x0F0F has two runs, and the lower one, bits 0 to 3, gives shift 0 and width 4. The bits
    // no channel claims within the 16-bit depth form NoneMask 0xF0F0, whose lowest run starts at
    // bit 4.
    BaseImage_DescribeFromMasks(&f, 16, 0x0F0F, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(f.RedWidth, 4);
    EXPECT_EQ(f.RedShift, 0);
    EXPECT_EQ(f.NoneMask, 0xF0F0u);
    EXPECT_EQ(f.NoneLoc, 4);
    EXPECT_EQ(f.NoneWidth, 4) << "only the lowest run of the unused mask";
    BaseImage_DescribeFromMasks(&f, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u, 0, 0, 0);
    EXPECT_EQ(f.NoneMask, 0u);
    EXPECT_EQ(f.NoneLoc, 0);
    // A non-zero channel count overrides the depth and masks passed with it: 2 channels of 16 bits
    // make 4 bytes, and the 0xF800 given for red is dropped.
    BaseImage_DescribeFromMasks(&f, 16, 0xF800, 0x7E0, 0x1F, 0, 2, 16, 0);
    EXPECT_EQ(f.ChannelNum, 2);
    EXPECT_EQ(f.PixelByte, 4);
    EXPECT_EQ(f.ColorBitDepth, 0);
    EXPECT_EQ(f.RedMask, 0u);
}

TEST(ImageRecords, CreatePitchesRoundUpToFourBytes)
{
    // Pitch is width times pixel bytes, rounded up to a multiple of 4: one RGB8 pixel takes 3
    // bytes and becomes 4, three R5G6B5 pixels take 6 and become 8, while five ARGB8 pixels are
    // already at 20.
    const struct {
        int (*Create)(int, int, BASEIMAGE*);
        int Width, Pitch;
    } cases[] = {
        {BaseImage_CreateRGB8, 1, 4}, {BaseImage_CreateR5G6B5, 3, 8}, {BaseImage_CreateARGB8, 5, 20},
        {BaseImage_CreateRGBAF32, 3, 48}, {BaseImage_CreateXRGB8, 2, 8},
    };
    for (const auto& c : cases) {
        ImageHolder image;
        ASSERT_EQ(c.Create(c.Width, 2, image.get()), 0);
        EXPECT_EQ(image->Pitch, c.Pitch);
        EXPECT_NE(image->GraphData, nullptr);
        EXPECT_EQ(image->MipMapCount, 0);
    }
    ImageHolder palette;
    ASSERT_EQ(BaseImage_CreatePal8(5, 1, palette.get(), 0), 0);
    EXPECT_EQ(palette->Pitch, 8);
    EXPECT_EQ(palette->ColorData.Palette[7], 0x00FF0000u);
    ImageHolder refused;
    // 0x40000000 pixels of 4 bytes need 2^32 bytes a row, which would wrap to 0 in 32-bit
    // arithmetic.
    EXPECT_EQ(BaseImage_CreateARGB8(0x40000000, 4, refused.get()), -1) << "a pitch past 2^31 is refused";
    EXPECT_EQ(refused->GraphData, nullptr);
}

TEST(ImageRecords, SubImageViewsShareThePixelsAndRefuseBadRectangles)
{
    ImageHolder image;
    ASSERT_EQ(BaseImage_CreateARGB8(8, 4, image.get()), 0);
    BASEIMAGE view;
    ASSERT_EQ(BaseImage_MakeSubImageView(image.get(), 0, 0, 8, 4, &view), 0);
    EXPECT_EQ(view.GraphData, image->GraphData);
    // The rectangle is left, top, right, bottom, with right and bottom exclusive, so 2 to 5 is 3
    // pixels wide. The view starts one 32-byte row and two 4-byte pixels in, and keeps the
    // parent's pitch to step between rows. Its pointer lies inside the image's buffer, so the view
    // is not freed here.
    ASSERT_EQ(BaseImage_MakeSubImageView(image.get(), 2, 1, 5, 3, &view), 0);
    EXPECT_EQ(static_cast<uint8_t*>(view.GraphData), static_cast<uint8_t*>(image->GraphData) + 32 + 8);
    EXPECT_EQ(view.Width, 3);
    EXPECT_EQ(view.Pitch, 32);
    // In order: zero width, negative left edge, right edge past the width of 8, and bottom above
    // top.
    const int refused[][4] = {{2, 0, 2, 4}, {-1, 0, 4, 4}, {0, 0, 9, 4}, {0, 3, 8, 2}};
    for (const auto& r : refused) EXPECT_EQ(BaseImage_MakeSubImageView(image.get(), r[0], r[1], r[2], r[3], &view), -1);
    // An image that reports mip levels is refused even for a valid rectangle. The count is forced
    // only for this check and put back afterwards, since no levels were created.
    image->MipMapCount = 2;
    EXPECT_EQ(BaseImage_MakeSubImageView(image.get(), 0, 0, 1, 1, &view), -1);
    image->MipMapCount = 0;
}

TEST(ImageRecords, FreeClearsTheRecordAndIsSafeOnZero)
{
    BASEIMAGE zero = {};
    EXPECT_EQ(BaseImage_Free(&zero), 0);
    // A plain record is used because the test frees it itself and then inspects what is left.
    BASEIMAGE image = {};
    ASSERT_EQ(BaseImage_CreateRGB8(2, 2, &image), 0);
    BaseImage_FreeLoaded(&image);
    EXPECT_EQ(image.GraphData, nullptr);
    EXPECT_EQ(image.Width, 0);
    EXPECT_EQ(image.ColorData.PixelByte, 0);
}

TEST(ImageRecords, FillUnusedBitsSetsOnlyTheUnusedBits)
{
    ImageHolder image;
    ASSERT_EQ(BaseImage_CreateXRGB8(3, 2, image.get()), 0);
    memset(image->GraphData, 0x11, static_cast<size_t>(image->Pitch) * 2);
    // The corners are passed in reverse order, and all six pixels are still expected to change.
    // Three 4-byte pixels fill the 12-byte pitch exactly, so the rows have no padding and can be
    // read as one array.
    BaseImage_FillUnusedBits(3, 2, 0, 0, image->GraphData, image->Pitch, &image->ColorData, 255);
    const uint32_t* pixels = static_cast<const uint32_t*>(image->GraphData);
    for (int i = 0; i < 6; i++) EXPECT_EQ(pixels[i], 0xFF111111u);
    ImageHolder x1;
    ASSERT_EQ(BaseImage_CreateX1R5G5B5(2, 1, x1.get()), 0);
    memset(x1->GraphData, 0, 4);
    // The fill value is placed at the unused field's position: 1 in the single bit 15 gives
    // 0x8000.
    BaseImage_FillUnusedBits(0, 0, 1, 1, x1->GraphData, x1->Pitch, &x1->ColorData, 1);
    const uint16_t* words = static_cast<const uint16_t*>(x1->GraphData);
    EXPECT_EQ(words[0], 0x8000);
    EXPECT_EQ(words[1], 0) << "outside the rectangle";
    ImageHolder argb;
    ASSERT_EQ(BaseImage_CreateARGB8(1, 1, argb.get()), 0);
    *static_cast<uint32_t*>(argb->GraphData) = 0x01020304;
    // ARGB8 has an empty NoneMask, so the call must leave the pixel as it was.
    BaseImage_FillUnusedBits(0, 0, 1, 1, argb->GraphData, argb->Pitch, &argb->ColorData, 255);
    EXPECT_EQ(*static_cast<uint32_t*>(argb->GraphData), 0x01020304u);
}

TEST(ImageModule, StartsOnceAndBuildsTheTables)
{
    EXPECT_EQ(BaseImage_Initialize(), -1) << "already started by the environment";
    EXPECT_EQ(YUV_CLAMP_TABLE[0], 0);
    // The clamp table is indexed with an offset of 512, so negative sums can be looked up: 600
    // stands for 88, 0 for -512, which clamps to 0, and 1279 for 767, which clamps to 255.
    EXPECT_EQ(YUV_CLAMP_TABLE[600], 88);
    EXPECT_EQ(YUV_CLAMP_TABLE[1279], 255);
    EXPECT_EQ(YUV_TO_RGB_TABLES[0][0], -128 * 26148);
    EXPECT_EQ(YUV_TO_RGB_TABLES[4][16], 0);
    EXPECT_EQ(ALPHA_MULTIPLY_TABLE[255][128], 128);
    // Multiply is a * b / 255, so 100 * 100 gives 39. Divide is first index * 255 / second,
    // truncated and capped: 64 over 128 gives 127, 200 over 100 would be 510 and becomes 255, and
    // a zero divisor yields 0.
    EXPECT_EQ(ALPHA_MULTIPLY_TABLE[100][100], 39);
    EXPECT_EQ(ALPHA_DIVIDE_TABLE[64][128], 127);
    EXPECT_EQ(ALPHA_DIVIDE_TABLE[200][100], 255);
    EXPECT_EQ(ALPHA_DIVIDE_TABLE[5][0], 0);
    EXPECT_EQ(BaseImage_Terminate(), 0);
    EXPECT_EQ(BaseImage_Terminate(), -1);
    // The module must be left started, as the environment had it, for whatever test runs next.
    EXPECT_EQ(BaseImage_Initialize(), 0);
}

int ReaderA(DATA_STREAM*, BASEIMAGE*) { return 1; }
int ReaderB(DATA_STREAM*, BASEIMAGE*) { return 1; }
// Each N instantiates its own function, giving the reader test distinct pointers to register.
// Nothing here calls them; the list is checked by address.
template <int N>
int Numbered(DATA_STREAM*, BASEIMAGE*) { return N; }

TEST(ImageReaders, TenSlotsNoDuplicatesRemovalLeavesAGap)
{
    EXPECT_EQ(AddUserImageReader(ReaderA), 0);
    EXPECT_EQ(AddUserImageReader(ReaderA), -1);
    EXPECT_EQ(AddUserImageReader(ReaderB), 0);
    EXPECT_EQ(RemoveUserImageReader(ReaderA), 0);
    // Removal empties the slot without moving later entries, so ReaderB stays in slot 1 and Count
    // no longer marks the end of the used slots.
    EXPECT_EQ(BaseImageState.UserReaders.Readers[0], nullptr);
    EXPECT_EQ(BaseImageState.UserReaders.Count, 1);
    USER_IMAGE_READER more[] = {Numbered<1>, Numbered<2>, Numbered<3>, Numbered<4>, Numbered<5>,
                                Numbered<6>, Numbered<7>, Numbered<8>, Numbered<9>, Numbered<10>};
    // Nine more readers beside ReaderB fill all ten slots, the first of them landing in the gap at
    // slot 0.
    for (int i = 0; i < 9; i++) EXPECT_EQ(AddUserImageReader(more[i]), 0);
    EXPECT_EQ(BaseImageState.UserReaders.Readers[0], more[0]) << "the first empty slot is filled";
    EXPECT_EQ(AddUserImageReader(more[9]), -1) << "an eleventh reader";
    EXPECT_EQ(RemoveUserImageReader(more[9]), -1);
    // The list is global state, so it is emptied again to keep these readers out of other tests.
    for (int i = 0; i < 9; i++) RemoveUserImageReader(more[i]);
    RemoveUserImageReader(ReaderB);
    EXPECT_EQ(BaseImageState.UserReaders.Count, 0);
}

} // namespace
