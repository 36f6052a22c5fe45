// The software primitive drawers into a 1280 x 720 image of 16 and of 32
// bits, in every blend mode they draw (parameter 128, bright white, and mode 1
// also under a coloured bright): frames of 1,000 filled 64 x 64 boxes, of
// 2,000 lines across the image and of 500 filled circles of radius 40, each
// straight into the MEMIMG. Every figure is the median of three runs, in
// milliseconds a frame; the first column names the colour type.
#include "HvMemImg.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

using namespace Harvo;

namespace {

const int Width = 1280, Height = 720, Frames = 10, Runs = 3;
const int Boxes = 1000, BoxSize = 64, Lines = 2000, Circles = 500, Radius = 40;

using Clock = std::chrono::steady_clock;

struct SCENE {
    std::vector<RECT> Boxes;
    std::vector<RECT> Lines;
    std::vector<POINT> Centres;
    std::vector<uint32_t> Colors;
};

SCENE MakeScene()
{
    std::mt19937 rng(7);
    SCENE s;
    for (int i = 0; i < Boxes; i++) {
        int x = int(rng() % (Width - BoxSize)), y = int(rng() % (Height - BoxSize));
        s.Boxes.push_back({x, y, x + BoxSize, y + BoxSize});
    }
    for (int i = 0; i < Lines; i++) {
        s.Lines.push_back({int(rng() % Width), int(rng() % Height), int(rng() % Width), int(rng() % Height)});
    }
    for (int i = 0; i < Circles; i++) s.Centres.push_back({int(rng() % Width), int(rng() % Height)});
    for (int i = 0; i < Boxes + Lines + Circles; i++) s.Colors.push_back(rng() & 0xFFFFFF);
    return s;
}

template <typename RUN>
double MedianMs(RUN run)
{
    std::vector<double> figures;
    for (int r = 0; r < Runs; r++) {
        Clock::time_point start = Clock::now();
        for (int f = 0; f < Frames; f++) run();
        figures.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count() / Frames);
    }
    std::sort(figures.begin(), figures.end());
    return figures[Runs / 2];
}

void Measure(MEMIMG* image, const SCENE& s, const char* type, int mode, uint32_t bright)
{
    MemImg_SetDrawBlendMode(mode, 128);
    MemImg_SetDrawBright(bright);
    bool wide = image->Base->ColorType == MEMIMG_COLOR_X8R8G8B8;
    auto color = [&](int i) { return wide ? s.Colors[i] : s.Colors[i] & 0xFFFF; };
    double boxes = MedianMs([&] {
        for (int i = 0; i < Boxes; i++) MemImg_DrawFilledBox(image, &s.Boxes[i], color(i));
    });
    double lines = MedianMs([&] {
        for (int i = 0; i < Lines; i++) {
            const RECT& l = s.Lines[i];
            MemImg_DrawLine(image, l.left, l.top, l.right, l.bottom, color(Boxes + i));
        }
    });
    double circles = MedianMs([&] {
        for (int i = 0; i < Circles; i++) {
            MemImg_DrawCircle(image, s.Centres[i].x, s.Centres[i].y, Radius, color(Boxes + Lines + i), 1, 0, 0);
        }
    });
    std::printf("%s, mode %2d, bright %06X: boxes %.2f ms, lines %.2f ms, circles %.2f ms a frame\n", type, mode,
                bright, boxes, lines, circles);
}

} // namespace

int main()
{
    MemImg_InitTables();
    SCENE scene = MakeScene();
    RECT all = {0, 0, Width, Height};
    MemImg_SetDrawArea(&all);
    const struct {
        int ColorType;
        const char* Name;
    } types[] = {{MEMIMG_COLOR_R5G6B5, "16-bit"}, {MEMIMG_COLOR_X8R8G8B8, "32-bit"}};
    for (const auto& t : types) {
        MEMIMG image = {};
        if (MemImg_Create(&image, Width, Height, -1, 0, t.ColorType, 0, 0, 0, nullptr) != 0) {
            std::printf("%s: the image was not made\n", t.Name);
            return 1;
        }
        for (int mode : {0, 1, 2, 3, 4, 10, 11}) Measure(&image, scene, t.Name, mode, 0xFFFFFF);
        Measure(&image, scene, t.Name, 1, 0x80C0FF);
        MemImg_Free(&image);
    }
    return 0;
}
