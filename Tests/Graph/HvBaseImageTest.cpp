// Base-image helpers the graph loading relies on: pixel data sizes of block
// and mip-mapped images, channel access in 16- and 32-bit formats, mirroring,
// Windows bitmaps, and the reader-table load with its colour-key clearing and
// alpha images.
#include <gtest/gtest.h>

#include "HvBaseImage.h"
#include "HvGraphicsGraph.h"

#include <cstring>
#include <vector>

using namespace Harvo;

namespace {

TEST(BaseImageHelpers, PixelDataSizeCountsBlocksMipLevelsAndFaces)
{
    // Zero MipMapCount or GraphDataCount counts as one level or one face. Kind 0 is pitch times
    // height, 40 * 3 = 120. Kind 1 takes 8 bytes and kind 3 16 bytes for each 4 x 4 block, with
    // sides rounded up: 10 x 10 gives 3 * 3 blocks, 72 bytes. Levels of 4, 2 and 1 texels still
    // take one whole block each, hence 8 + 8 + 8.
    struct CASE {
        int Kind, Width, Height, Pitch, Mips, Faces;
        size_t Bytes;
    };
    const CASE cases[] = {
        {0, 10, 3, 40, 0, 0, 120},      {1, 8, 8, 0, 0, 0, 32},          {3, 8, 8, 0, 0, 0, 64},
        {1, 10, 10, 0, 0, 0, 72},       {3, 16, 16, 0, 3, 0, 256 + 64 + 16}, {1, 4, 4, 0, 3, 0, 8 + 8 + 8},
        {0, 4, 4, 16, 0, 6, 6 * 64},
    };
    for (const CASE& c : cases) {
        // No pixels are attached, so the size has to come from the description fields alone.
        BASEIMAGE image = {};
        image.ColorData.FormatKind = c.Kind;
        image.Width = c.Width;
        image.Height = c.Height;
        image.Pitch = c.Pitch;
        image.MipMapCount = c.Mips;
        image.GraphDataCount = c.Faces;
        EXPECT_EQ(BaseImage_GetPixelDataSize(&image), c.Bytes) << c.Kind << " " << c.Width;
    }
}

TEST(BaseImageHelpers, ChannelsRoundTripThroughSixteenAndThirtyTwoBitFormats)
{
    BASEIMAGE image;
    const COLOR_FORMAT_DESC* r5g6b5 = MemImg_GetColorFormat(0, 0, 0);
    ASSERT_EQ(BaseImage_CreateWithFormat(3, 2, r5g6b5, &image), 0);
    // Three 16-bit pixels take 6 bytes, and the row is padded to a multiple of 4.
    EXPECT_EQ(image.Pitch, 8);
    EXPECT_EQ(BaseImage_SetPixelRGBA(&image, 2, 1, 255, 0, 255, 0), 0);
    // Row 1 starts 8 bytes in, which is 4 pixels of 16 bits, and column 2 follows; full red and
    // blue without green give 0xF81F.
    EXPECT_EQ(static_cast<uint16_t*>(image.GraphData)[4 + 2], 0xF81Fu);
    // Each start value differs from the value expected below, so a channel that is not written
    // fails the test.
    int r = 0, g = -1, b = 0, a = -1;
    EXPECT_EQ(BaseImage_GetPixelRGBA(&image, 2, 1, &r, &g, &b, &a), 0);
    EXPECT_EQ(r, 255);
    EXPECT_EQ(g, 0);
    EXPECT_EQ(b, 255);
    EXPECT_EQ(a, 0);
    // Column 3 is the first one outside a width of 3.
    EXPECT_EQ(BaseImage_GetPixelRGBA(&image, 3, 0, &r, &g, &b, &a), -1);
    EXPECT_EQ(BaseImage_GetPixelARGB8(&image, 2, 1), 0x00FF00FFu);
    BaseImage_Free(&image);

    ASSERT_EQ(BaseImage_CreateARGB8(3, 1, &image), 0);
    // Pixel 2 becomes 2, 4, 6 with alpha 102, which is 0x66020406; pixel 0 is black with alpha
    // 100, 0x64000000. Mirroring must swap these two, alpha included.
    for (int x = 0; x < 3; x++) BaseImage_SetPixelRGBA(&image, x, 0, x, 2 * x, 3 * x, 100 + x);
    BaseImage_MirrorHorizontal(&image);
    EXPECT_EQ(BaseImage_GetPixelARGB8(&image, 0, 0), 0x66020406u);
    EXPECT_EQ(BaseImage_GetPixelARGB8(&image, 2, 0), 0x64000000u);
    BaseImage_Free(&image);
}

TEST(BaseImageHelpers, BitmapsWithBitFieldsKeepTheirMasks)
{
    // With BI_BITFIELDS the three masks are read directly behind the header, so they have to
    // follow it without a gap.
    struct {
        BITMAPINFOHEADER Header;
        DWORD Masks[3];
    } info = {};
    info.Header.biSize = sizeof(info.Header);
    info.Header.biWidth = 2;
    info.Header.biHeight = -1;
    info.Header.biBitCount = 16;
    info.Header.biCompression = BI_BITFIELDS;
    info.Masks[0] = 0xF800;
    info.Masks[1] = 0x07E0;
    info.Masks[2] = 0x001F;
    uint16_t pixels[2] = {0xF800, 0x001F};
    BASEIMAGE image;
    // Success is 1 here, not 0 as with the creating functions above.
    ASSERT_EQ(BaseImage_CreateFromBitmapInfo(reinterpret_cast<BITMAPINFO*>(&info), pixels, &image, 1), 1);
    EXPECT_EQ(image.ColorData.GreenMask, 0x07E0u);
    EXPECT_EQ(BaseImage_GetPixelARGB8(&image, 0, 0), 0x00FF0000u);
    EXPECT_EQ(BaseImage_GetPixelARGB8(&image, 1, 0), 0x000000FFu);
    BaseImage_Free(&image);
    // Bit fields do not go with 8 bits per pixel, so the same description is now refused.
    info.Header.biBitCount = 8;
    EXPECT_EQ(BaseImage_CreateFromBitmapInfo(reinterpret_cast<BITMAPINFO*>(&info), pixels, &image, 1), -1);
}

// Reads "RAW1" followed by one 32-bit pixel as a 1 x 1 image.
int ReadOnePixel(const void* data, size_t size, BASEIMAGE* out)
{
    // The size is tested first, so the compare never reads past a shorter buffer.
    if (size != 8 || memcmp(data, "RAW1", 4) != 0) return -1;
    if (BaseImage_CreateWithFormat(1, 1, MemImg_GetColorFormat(1, 0, 0), out) < 0) return -1;
    memcpy(out->GraphData, static_cast<const uint8_t*>(data) + 4, 4);
    return 0;
}

std::vector<uint8_t> OnePixel(uint32_t value)
{
    std::vector<uint8_t> bytes(8);
    memcpy(bytes.data(), "RAW1", 4);
    memcpy(bytes.data() + 4, &value, 4);
    return bytes;
}

TEST(BaseImageHelpers, ReaderTableLoadsClearTheTransparentColourAndTakeAlphaImages)
{
    const BASEIMAGE_READER readers[] = {ReadOnePixel};
    BASEIMAGE_LOAD_PARAM param = {1, 1, 0x123456, readers, 1};
    std::vector<uint8_t> keyed = OnePixel(0x123456), plain = OnePixel(0x654321), junk(3, 0);
    BASEIMAGE color, alpha;
    EXPECT_EQ(BaseImage_LoadColorAlphaWithParamW(&param, nullptr, keyed.data(), keyed.size(), 1, plain.data(),
                                                 plain.size(), 1, &color, &alpha, 0, 0),
              0);
    // The pixel equals the colour key, so all four channels are cleared, not just its alpha.
    EXPECT_EQ(BaseImage_GetPixelARGB8(&color, 0, 0), 0u);
    EXPECT_EQ(BaseImage_GetPixelARGB8(&alpha, 0, 0) & 0xFFFFFF, 0x654321u);
    BaseImage_Free(&color);
    BaseImage_Free(&alpha);
    // An unreadable alpha image is reported as 1 instead of failing the load; in this call the
    // pixel keeps the key colour.
    EXPECT_EQ(BaseImage_LoadColorAlphaWithParamW(&param, nullptr, keyed.data(), keyed.size(), 1, junk.data(),
                                                 junk.size(), 1, &color, &alpha, 0, 1),
              1);
    EXPECT_EQ(BaseImage_GetPixelARGB8(&color, 0, 0) & 0xFFFFFF, 0x123456u);
    BaseImage_Free(&color);
    EXPECT_EQ(BaseImage_LoadColorAlphaWithParamW(&param, nullptr, junk.data(), junk.size(), 1, nullptr, 0, 1, &color,
                                                 nullptr, 0, 0),
              -1);
    // Without a reader even well-formed data cannot be loaded.
    param.ReaderCount = 0;
    EXPECT_EQ(BaseImage_LoadColorAlphaWithParamW(&param, nullptr, plain.data(), plain.size(), 1, nullptr, 0, 1,
                                                 &color, nullptr, 0, 0),
              -1);
}

} // namespace
