// The YUV frame kernels: the fixed-point colour rule, each layout's sample
// positions, whole groups only, and the plane splitters.
#include "HvImageTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Harvo;
using namespace HarvoTest;

namespace {

uint32_t PixelAt(BASEIMAGE* image, int x, int y)
{
    uint32_t v;
    memcpy(&v, static_cast<uint8_t*>(image->GraphData) + y * image->Pitch + x * 4, 4);
    return v;
}

TEST(YuvKernels, ColourRuleAndPackedLayouts)
{
    const struct {
        uint8_t Y, U, V;
        uint32_t Pixel;
    } colours[] = {{255, 128, 128, 0xFFFFFFFF}, {0, 255, 128, 0xFF0000E1}, {128, 128, 255, 0xFFFF2580}};
    const struct {
        const char* Name;
        int (*Kernel)(const void*, int, int, BASEIMAGE*);
        int Y0, U, Y1, V;
    } layouts[] = {{"UYVY", BaseImage_UYVYToBGRX, 1, 0, 3, 2},
                   {"YUY2", BaseImage_YUY2ToBGRX, 0, 1, 2, 3},
                   {"YVYU", BaseImage_YVYUToBGRX, 0, 3, 2, 1}};
    for (const auto& layout : layouts) {
        for (const auto& c : colours) {
            uint8_t frame[4];
            frame[layout.Y0] = c.Y;
            frame[layout.Y1] = 0;
            frame[layout.U] = c.U;
            frame[layout.V] = c.V;
            ImageHolder image;
            ASSERT_EQ(BaseImage_CreateXRGB8(2, 1, image.get()), 0);
            layout.Kernel(frame, 2, 1, image.get());
            EXPECT_EQ(PixelAt(image.get(), 0, 0), c.Pixel) << layout.Name << " Y " << int(c.Y);
        }
    }
}

TEST(YuvKernels, PlanarLayoutsShareChromaAndConvertWholeGroups)
{
    // NV11 6 x 1: Y 10..60, one U/V pair per 4 pixels; the last 2 pixels are not whole groups.
    const uint8_t nv11[] = {10, 20, 30, 40, 50, 60, 128, 128, 200, 200, 0, 0};
    ImageHolder image;
    ASSERT_EQ(BaseImage_CreateXRGB8(6, 1, image.get()), 0);
    for (int x = 0; x < 6; x++) reinterpret_cast<uint32_t*>(image->GraphData)[x] = 0x12345678;
    BaseImage_NV11ToBGRX(nv11, 6, 1, image.get());
    EXPECT_EQ(PixelAt(image.get(), 3, 0), 0xFF282828u);
    EXPECT_EQ(PixelAt(image.get(), 4, 0), 0x12345678u);

    // NV12 and YV12 2 x 2 (stride 2): one chroma pair for the block.
    const uint8_t nv12[] = {255, 255, 255, 0, 128, 255};
    const uint8_t yv12[] = {255, 255, 255, 0, 255, 128};
    for (auto kernel : {BaseImage_NV12ToBGRX, BaseImage_YV12ToBGRX}) {
        ImageHolder block;
        ASSERT_EQ(BaseImage_CreateXRGB8(2, 2, block.get()), 0);
        kernel(kernel == BaseImage_NV12ToBGRX ? nv12 : yv12, 2, 2, block.get());
        EXPECT_EQ(PixelAt(block.get(), 0, 1) & 0xFF0000, 0xFF0000u) << "V saturates red";
        EXPECT_EQ(PixelAt(block.get(), 1, 1) & 0xFF0000, 178u << 16) << "Y 0: 127 x 45940 >> 15";
        EXPECT_EQ(PixelAt(block.get(), 0, 0), PixelAt(block.get(), 1, 0));
    }
}

TEST(YuvKernels, SplittersInterleaveChroma)
{
    const uint8_t yuy2[] = {1, 2, 3, 4, 5, 6, 7, 8};
    uint8_t y[4] = {}, uv[4] = {};
    BaseImage_SplitYUY2(yuy2, 4, 1, y, uv);
    const uint8_t yExpected[4] = {1, 3, 5, 7}, uvExpected[4] = {2, 4, 6, 8};
    EXPECT_EQ(0, memcmp(y, yExpected, 4));
    EXPECT_EQ(0, memcmp(uv, uvExpected, 4));
    BaseImage_SplitYVYU(yuy2, 4, 1, y, uv);
    const uint8_t vuSwapped[4] = {4, 2, 8, 6};
    EXPECT_EQ(0, memcmp(uv, vuSwapped, 4));
    const uint8_t yv12[] = {1, 2, 3, 4, 9, 7};
    uint8_t py[4] = {}, puv[2] = {};
    BaseImage_SplitYV12(yv12, 2, 2, py, puv);
    EXPECT_EQ(puv[0], 7) << "U first";
    EXPECT_EQ(puv[1], 9);
    // A frame of no pixels is no failure: every splitter answers 0 and writes nothing.
    uint8_t untouched[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(BaseImage_SplitYUY2(yuy2, 0, 1, untouched, untouched), 0);
    EXPECT_EQ(BaseImage_SplitUYVY(yuy2, 4, 0, untouched, untouched), 0);
    EXPECT_EQ(BaseImage_SplitYVYU(yuy2, 0, 0, untouched, untouched), 0);
    EXPECT_EQ(BaseImage_SplitNV11(yuy2, 0, 1, untouched, untouched), 0);
    EXPECT_EQ(BaseImage_SplitNV12(yv12, 0, 2, untouched, untouched), 0);
    EXPECT_EQ(BaseImage_SplitYV12(yv12, 2, 0, untouched, untouched), 0);
    EXPECT_EQ(untouched[0], 0xEE);
}

} // namespace
