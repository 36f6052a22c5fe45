// Vector rows of the plain blit: SSE2 and AVX2 give the same bytes as the
// pixel kernels for 32-bit and 16-bit images of every source kind,
// transparency, mode and parameter, on
// random images of odd widths at every clip position, by pixels and by the
// skip table; the forcing switch never goes above the processor.
#include "HvBlitReference.h"
#include "HvMemImg.h"
#include "HvMemImgBlit.h"
#include "HvMemImgSimd.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace Harvo;

namespace {

using namespace BlitReference;

struct SIMD_CASE {
    // 1: X8R8G8B8, 0: R5G6B5 (sources with alpha keep it above the 16-bit colour).
    int ColorType;
    bool Alpha;
    int Trans;
    bool SkipTable;
    int Mode;
    int Param;
};

// Random pixels with runs of each class, as sprites have them.
void FillSource(Image& source, bool alpha, std::mt19937& rng)
{
    std::uniform_int_distribution<uint32_t> any;
    bool wide = source.M.Base->ColorType == 1;
    int alphaShift = wide ? 24 : 16;
    uint32_t colorMask = wide ? 0xFFFFFF : 0xFFFF;
    for (int y = 0; y < source.M.Height; y++) {
        for (int x = 0; x < source.M.Width; x++) {
            uint32_t v = any(rng);
            int pick = (x / 3 + y) % 5;
            uint32_t a = pick == 0 ? 0 : pick == 1 ? 255 : v >> 24;
            if (alpha) v = (v & colorMask) | a << alphaShift;
            else if (pick == 0) v = source.M.Base->TransColor;
            source.Set(x, y, v);
        }
    }
}

// The destination after drawing at every offset in turn with the vector level given.
std::vector<uint32_t> DrawEverywhere(int level, const SIMD_CASE& c, Image& source, int seed)
{
    MemImg_SetSimdLevel(level);
    Image dest(c.ColorType, 48, 12);
    std::mt19937 rng(seed);
    std::uniform_int_distribution<uint32_t> any;
    for (int y = 0; y < 12; y++) {
        for (int x = 0; x < 48; x++) dest.Set(x, y, any(rng));
    }
    ApplySettings({c.Mode, c.Param, 0xFFFFFF}, {0, 0, 48, 12});
    int w = source.M.Width, h = source.M.Height;
    for (int y = -h; y <= 12; y += 3) {
        for (int x = -w; x <= 48; x++) MemImg_Draw(&dest.M, &source.M, x, y, c.Trans, nullptr);
    }
    std::vector<uint32_t> out;
    for (int y = 0; y < 12; y++) {
        for (int x = 0; x < 48; x++) out.push_back(dest.Get(x, y));
    }
    return out;
}

TEST(MemImgSimd, VectorRowsMatchThePixelKernels)
{
    MemImg_InitTables();
    int processor = MemImg_SetSimdLevel(MEMIMG_SIMD_AVX2);
    ASSERT_GE(processor, MEMIMG_SIMD_SSE2);
    std::vector<SIMD_CASE> cases;
    for (int type : {1, 0}) {
        for (bool alpha : {false, true}) {
            for (int trans : {0, 1}) {
                for (bool skip : {false, true}) {
                    for (int mode : {0, 1}) {
                        for (int param : {255, 1, 128, 254}) cases.push_back({type, alpha, trans, skip, mode, param});
                    }
                }
            }
        }
    }
    std::mt19937 rng(29);
    int seed = 0;
    for (const SIMD_CASE& c : cases) {
        for (int width : {1, 3, 7, 9, 17, 30, 41}) {
            Image source(c.ColorType, width, 5, 0, c.Alpha ? 1 : 0, 1);
            source.M.Base->TransColor = c.ColorType == 1 ? 0x00FF00FF : 0xF81F;
            source.M.Base->UseTransColor = 1;
            FillSource(source, c.Alpha, rng);
            if (c.SkipTable) source.BuildSkipTable();
            std::vector<uint32_t> baseline = DrawEverywhere(MEMIMG_SIMD_NONE, c, source, ++seed);
            for (int level = MEMIMG_SIMD_SSE2; level <= processor; level++) {
                std::vector<uint32_t> vector = DrawEverywhere(level, c, source, seed);
                for (size_t i = 0; i < baseline.size(); i++) {
                    ASSERT_EQ(vector[i], baseline[i])
                        << "level " << level << " type " << c.ColorType << " alpha " << c.Alpha << " trans " << c.Trans << " skip " << c.SkipTable
                        << " mode " << c.Mode << " param " << c.Param << " width " << width << " at " << i % 48
                        << "," << i / 48;
                }
            }
        }
    }
    MemImg_SetSimdLevel(processor);
}

TEST(MemImgSimd, TheSwitchStaysWithinTheProcessor)
{
    int processor = MemImg_SetSimdLevel(99);
    EXPECT_GE(processor, MEMIMG_SIMD_SSE2);
    EXPECT_EQ(MemImg_GetSimdLevel(), processor);
    EXPECT_EQ(MemImg_SetSimdLevel(MEMIMG_SIMD_SSE2), MEMIMG_SIMD_SSE2);
    EXPECT_EQ(MemImg_SetSimdLevel(-4), MEMIMG_SIMD_NONE);
    EXPECT_EQ(MemImg_SetSimdLevel(processor), processor);
}

} // namespace
