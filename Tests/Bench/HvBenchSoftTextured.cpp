// Rotated blit and textured triangles into a 1280 x 720 X8R8G8B8 image under
// blend modes 0 and 1: MemImg_DrawRotated (a 256 x 256 source turned by 0.5
// radians at scale 2) against a float inverse-mapping loop, and
// MemImg_DrawTexturedTriangle (two triangles of a 600 x 500 quadrangle)
// against an edge-function loop, both built -O3 -mavx2. Every figure is the
// median of three runs, in megapixels drawn a second.
#include "HvBenchReference.h"
#include "HvMemImg.h"
#include "HvMemImgTextured.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

using namespace Harvo;
using HarvoBench::REFERENCE_IMAGE;

namespace {

// Compares the library's textured drawing with plain reference loops, one blend mode after the
// other. Both sides start from the same texels but draw into separate images, dest for the library
// and screen for the reference. The reference functions also return how many pixels they drew, and
// that count turns the times of both sides into megapixels. Draw area, brightness and blend mode
// are set through MemImg calls that name no image, so they must be in place before the timed
// draws.
const int Width = 1280, Height = 720, Size = 256, Frames = 30, Runs = 3;

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

template <typename RUN>
double MedianMpix(long long pixels, RUN run)
{
    // Each run gives one figure. For example, 300,000 pixels drawn 30 times in 0.009 s give 1000
    // Mpix/s.
    std::vector<double> figures;
    for (int r = 0; r < Runs; r++) {
        Clock::time_point start = Clock::now();
        for (int f = 0; f < Frames; f++) run();
        figures.push_back(double(pixels) * Frames / Seconds(start) / 1e6);
    }
    std::sort(figures.begin(), figures.end());
    // The middle of the sorted figures is the median because Runs is odd; one disturbed run cannot
    // move it to an extreme.
    return figures[Runs / 2];
}

void Report(const char* what, int mode, double library, double reference, const char* against)
{
    // Both figures are speeds, so a ratio above 1 means the library was faster.
    std::printf("%s, mode %d: library %.0f Mpix/s; %s %.0f Mpix/s; ratio %.2f\n", what, mode, library, against,
                reference, library / reference);
}

} // namespace

int main()
{
    MemImg_InitTables();
    std::mt19937 rng(3);
    std::vector<uint32_t> texels(size_t(Size) * Size), screen(size_t(Width) * Height, 0x00202020);
    for (uint32_t& t : texels) t = rng() & 0xFFFFFF;
    MEMIMG source = {}, dest = {};
    // The fourth argument is the row pitch in bytes: 256 texels of 4 bytes make 1024.
    MemImg_Create(&source, Size, Size, Size * 4, 0, MEMIMG_COLOR_X8R8G8B8, 0, 0, 0, texels.data());
    MemImg_Create(&dest, Width, Height, -1, 0, MEMIMG_COLOR_X8R8G8B8, 0, 0, 0, nullptr);
    REFERENCE_IMAGE from = {texels.data(), Size, Size, Size}, to = {screen.data(), Width, Height, Width};
    RECT all = {0, 0, Width, Height};
    MemImg_SetDrawArea(&all);
    MemImg_SetDrawBright(0xFFFFFF);
    // The corners run top left, top right, bottom left, bottom right. Corners 0 to 2 and 1 to 3
    // then form two triangles that share the diagonal, so the second is reached by moving each
    // pointer on by one.
    const float x[4] = {340, 940, 340, 940}, y[4] = {110, 110, 610, 610};
    const float u[4] = {0, Size, 0, Size}, v[4] = {0, 0, Size, Size};
    MEMIMG_TRIANGLE_VERTEX corners[4];
    // The casts lose nothing, since these coordinates are all whole numbers; fractional ones would
    // make the two sides draw different shapes.
    for (int i = 0; i < 4; i++) corners[i] = {int(x[i]), int(y[i]), int(u[i]), int(v[i])};
    for (int mode : {0, 1}) {
        int param = mode == 0 ? 255 : 128;
        MemImg_SetDrawBlendMode(mode, param);
        // An untimed draw that supplies the pixel count. The source at scale 2 is 512 pixels
        // square, and turned by 0.5 radians it reaches about 347 pixels from its centre, less than
        // the 360 to the upper and lower edges, so nothing is clipped.
        long long rotated = HarvoBench::Reference_RotatedBlit(from, to, 640, 360, 0.5f, 2.0f, mode, param);
        double reference = MedianMpix(
            rotated, [&] { HarvoBench::Reference_RotatedBlit(from, to, 640, 360, 0.5f, 2.0f, mode, param); });
        double library = MedianMpix(
            rotated, [&] { MemImg_DrawRotated(&dest, &source, 640, 360, 0.5f, 2.0f, 2.0f, 0, 0, 0, nullptr); });
        Report("rotated blit", mode, library, reference, "float inverse mapping");

        // Half of 600 x 500 for each triangle, so the sum is about 300,000 pixels.
        long long triangles = HarvoBench::Reference_TexturedTriangle(from, to, x, y, u, v, mode, param) +
                              HarvoBench::Reference_TexturedTriangle(from, to, x + 1, y + 1, u + 1, v + 1, mode, param);
        reference = MedianMpix(triangles, [&] {
            HarvoBench::Reference_TexturedTriangle(from, to, x, y, u, v, mode, param);
            HarvoBench::Reference_TexturedTriangle(from, to, x + 1, y + 1, u + 1, v + 1, mode, param);
        });
        library = MedianMpix(triangles, [&] {
            MemImg_DrawTexturedTriangle(&dest, &source, corners, 0, nullptr, 0);
            MemImg_DrawTexturedTriangle(&dest, &source, corners + 1, 0, nullptr, 0);
        });
        Report("textured triangles", mode, library, reference, "edge functions");
    }
    MemImg_Free(&source);
    MemImg_Free(&dest);
    return 0;
}
