// Mip-level halving: pairs, 2 x 2 blocks, single pixels and refused sizes.
#include "HvImageTestSupport.h"

#include <gtest/gtest.h>

using namespace Harvo;
using namespace HarvoTest;

namespace {

// Halves small hand-made pixel arrays with BaseImage_HalveForMip and compares the stored bits.
// Described turns one of the describe functions into a format descriptor returned by value, which
// each test then passes along with raw buffers, pitches, positions and the source size. One test
// covers the averages and the single-pixel copy, the other the sizes and pixel widths that are
// refused. Return values are asserted before the pixels are checked, since a refused call gives no
// result to compare.
COLOR_FORMAT_DESC Described(int (*describe)(COLOR_FORMAT_DESC*))
{
    COLOR_FORMAT_DESC f = {};
    describe(&f);
    return f;
}

TEST(MipHalving, AveragesTruncatingPerChannel)
{
    COLOR_FORMAT_DESC argb = Described(BaseImage_DescribeARGB8), xrgb = Described(BaseImage_DescribeXRGB8);
    COLOR_FORMAT_DESC r565 = Described(BaseImage_DescribeR5G6B5);
    // Alpha gives (0xFF + 0x01) / 2 = 0x80 and blue (0 + 1) / 2 = 0, so rounding up would show in
    // the lowest bit.
    uint32_t pair[2] = {0xFF000000, 0x01000001};
    uint32_t out[2] = {0x12345678, 0x12345678};
    ASSERT_EQ(BaseImage_HalveForMip(&argb, reinterpret_cast<uint8_t*>(out), 8, reinterpret_cast<uint8_t*>(pair), 8, 1,
                                    0, 0, 0, 2, 1),
              0);
    EXPECT_EQ(out[1], 0x80000000u);
    EXPECT_EQ(out[0], 0x12345678u) << "only the destination pixel is written";

    // Three white pixels and one black: red and blue give 93 / 4 = 23, green 189 / 4 = 47, which
    // pack to 0xBDF7.
    uint16_t block[4] = {0xFFFF, 0xFFFF, 0xFFFF, 0x0000};
    uint16_t half = 0;
    ASSERT_EQ(BaseImage_HalveForMip(&r565, reinterpret_cast<uint8_t*>(&half), 2, reinterpret_cast<uint8_t*>(block), 4, 0,
                                    0, 0, 0, 2, 2),
              0);
    EXPECT_EQ(half, 0xBDF7);

    uint32_t column[2] = {0xFF102030, 0xFF305070};
    uint32_t one = 0;
    ASSERT_EQ(BaseImage_HalveForMip(&xrgb, reinterpret_cast<uint8_t*>(&one), 4, reinterpret_cast<uint8_t*>(column), 4, 0,
                                    0, 0, 0, 1, 2),
              0);
    EXPECT_EQ(one, 0x00203850u) << "the unused byte comes out 0";
    uint32_t single = 0xAB123456, copy = 0;
    ASSERT_EQ(BaseImage_HalveForMip(&xrgb, reinterpret_cast<uint8_t*>(&copy), 4, reinterpret_cast<uint8_t*>(&single), 4,
                                    0, 0, 0, 0, 1, 1),
              0);
    EXPECT_EQ(copy, 0xAB123456u) << "a 1 x 1 level is copied whole";
}

TEST(MipHalving, RefusesOddSizesAndOtherWidths)
{
    COLOR_FORMAT_DESC argb = Described(BaseImage_DescribeARGB8), rgb = Described(BaseImage_DescribeRGB8);
    uint8_t buffer[64] = {};
    // A width of 3 cannot be split into pairs; only a size of 1 may be odd.
    EXPECT_EQ(BaseImage_HalveForMip(&argb, buffer, 16, buffer, 16, 0, 0, 0, 0, 3, 2), -1);
    EXPECT_EQ(BaseImage_HalveForMip(&rgb, buffer, 16, buffer, 16, 0, 0, 0, 0, 2, 2), -1);
    EXPECT_EQ(BaseImage_HalveForMip(&rgb, buffer, 16, buffer, 16, 0, 0, 0, 0, 1, 1), 0);
    // An even size of 0 halves to nothing: no refusal, nothing written.
    uint8_t source[16] = {9, 9, 9, 9, 9, 9, 9, 9}, target[16] = {};
    EXPECT_EQ(BaseImage_HalveForMip(&argb, target, 16, source, 16, 0, 0, 0, 0, 0, 2), 0);
    EXPECT_EQ(BaseImage_HalveForMip(&argb, target, 16, source, 16, 0, 0, 0, 0, 2, 0), 0);
    EXPECT_EQ(target[0], 0);
}

} // namespace
