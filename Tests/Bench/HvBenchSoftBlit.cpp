// Alpha blit of a 1280 x 720 A8R8G8B8 image into an X8R8G8B8 one: the
// library's MemImg_Draw (transparency on, as graphs draw) at its vector level
// and forced to SSE2 and to the pixel kernels, against the C loop
// d = (s a + d (255 - a)) / 255 on four channels (built -O3 -mavx2). Two
// pictures: random alpha, and a sprite sheet of discs (21 % alpha 0). Every
// figure is the median of three runs, in megapixels a second.
#include "HvBenchReference.h"
#include "HvMemImg.h"
#include "HvMemImgBlit.h"
#include "HvMemImgSimd.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

using namespace Harvo;

namespace {

const int Width = 1280, Height = 720, Frames = 60, Runs = 3;

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

template <typename RUN>
double MedianMpix(RUN run)
{
    std::vector<double> figures;
    for (int r = 0; r < Runs; r++) {
        Clock::time_point start = Clock::now();
        for (int f = 0; f < Frames; f++) run();
        figures.push_back(double(Width) * Height * Frames / Seconds(start) / 1e6);
    }
    std::sort(figures.begin(), figures.end());
    return figures[Runs / 2];
}

uint32_t Pixel(int x, int y, bool sheet, std::mt19937& rng)
{
    uint32_t color = rng() & 0xFFFFFF;
    if (!sheet) return color | (rng() & 0xFF) << 24;
    int dx = x % 32 - 16, dy = y % 32 - 16, r2 = dx * dx + dy * dy;
    uint32_t alpha = r2 >= 256 ? 0 : r2 < 144 ? 255 : 255 - (r2 - 144) * 2;
    return color | alpha << 24;
}

void Measure(const char* name, bool sheet)
{
    std::mt19937 rng(5);
    std::vector<uint32_t> source(size_t(Width) * Height), dest(source.size(), 0x00404040);
    int zero = 0;
    for (int y = 0; y < Height; y++) {
        for (int x = 0; x < Width; x++) {
            uint32_t p = Pixel(x, y, sheet, rng);
            source[size_t(y) * Width + x] = p;
            zero += (p >> 24) == 0;
        }
    }
    MEMIMG from = {}, to = {};
    MemImg_Create(&from, Width, Height, Width * 4, 0, MEMIMG_COLOR_X8R8G8B8, 0, 1, 0, source.data());
    MemImg_Create(&to, Width, Height, -1, 0, MEMIMG_COLOR_X8R8G8B8, 0, 0, 0, nullptr);
    RECT all = {0, 0, Width, Height};
    MemImg_SetDrawArea(&all);
    MemImg_SetDrawBlendMode(0, 255);
    MemImg_SetDrawBright(0xFFFFFF);
    int level = MemImg_SetSimdLevel(MEMIMG_SIMD_AVX2);
    double library = MedianMpix([&] { MemImg_Draw(&to, &from, 0, 0, 1, nullptr); });
    MemImg_SetSimdLevel(MEMIMG_SIMD_SSE2);
    double sse2 = MedianMpix([&] { MemImg_Draw(&to, &from, 0, 0, 1, nullptr); });
    MemImg_SetSimdLevel(MEMIMG_SIMD_NONE);
    double kernels = MedianMpix([&] { MemImg_Draw(&to, &from, 0, 0, 1, nullptr); });
    MemImg_SetSimdLevel(level);
    double reference = MedianMpix(
        [&] { HarvoBench::Reference_AlphaBlit(source.data(), Width, dest.data(), Width, Width, Height); });
    std::printf("%s (%.1f %% alpha 0): library %.0f Mpix/s (level %d), SSE2 %.0f, pixel kernels %.0f; C loop %.0f "
                "Mpix/s; ratio %.2f\n",
                name, 100.0 * zero / (double(Width) * Height), library, level, sse2, kernels, reference,
                library / reference);
    MemImg_Free(&from);
    MemImg_Free(&to);
}

} // namespace

int main()
{
    MemImg_InitTables();
    Measure("random alpha", false);
    Measure("sprite sheet", true);
    return 0;
}
