// Software renderer at 1280 x 720, 32 bits: frames of a clear and 10,000
// alpha-blended 32 x 32 sprites through RenderGraph (the present left out),
// against a plain per-pixel C blitter built with the library's flags that
// clears a buffer of the same size and blends the same sprites with
// d = (s a + d (255 - a)) / 255. The two take turns for three rounds; every
// figure is the median, in sprites a second.
#include "HvBenchSoft.h"
#include "HvGraphicsGraph.h"

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Harvo;

namespace {

const int SpriteSize = 32, Sprites = 10000, Frames = 12;

int SpriteX(int i, int frame, int width)
{
    return (i * 37 + frame * 13) % (width - SpriteSize);
}

int SpriteY(int i, int frame, int height)
{
    return (i * 91 + frame * 7) % (height - SpriteSize);
}

// A soft disc whose colour changes across it.
uint32_t SpritePixel(int x, int y, int* alpha)
{
    int dx = x - SpriteSize / 2, dy = y - SpriteSize / 2;
    *alpha = std::max(0, 255 - (dx * dx + dy * dy) * 255 / (SpriteSize * SpriteSize / 4));
    return uint32_t(x * 255 / SpriteSize) << 16 | uint32_t(y * 255 / SpriteSize) << 8 | 160;
}

void PlainBlit(uint32_t* screen, int pitch, const uint32_t* sprite, int x, int y)
{
    for (int row = 0; row < SpriteSize; row++) {
        uint32_t* d = screen + (y + row) * pitch + x;
        const uint32_t* s = sprite + row * SpriteSize;
        for (int col = 0; col < SpriteSize; col++) {
            uint32_t sp = s[col], dp = d[col], a = sp >> 24, out = 0;
            for (int c = 0; c < 32; c += 8) {
                uint32_t sc = (sp >> c) & 255, dc = (dp >> c) & 255;
                out |= ((sc * a + dc * (255 - a)) / 255) << c;
            }
            d[col] = out;
        }
    }
}

int MakeSprite()
{
    BASEIMAGE image = {};
    if (BaseImage_CreateARGB8(SpriteSize, SpriteSize, &image) < 0) return -1;
    for (int y = 0; y < SpriteSize; y++) {
        for (int x = 0; x < SpriteSize; x++) {
            int alpha;
            uint32_t c = SpritePixel(x, y, &alpha);
            BaseImage_SetPixelRGBA(&image, x, y, int(c >> 16), int(c >> 8) & 255, int(c & 255), alpha);
        }
    }
    int graph = Graphics_CreateGraphFromBaseImages(&image, nullptr, 1, 0);
    BaseImage_Free(&image);
    return graph;
}

} // namespace

int main()
{
    int width = 0, height = 0;
    if (!HarvoBench::StartOnSoftware(&width, &height)) return 1;
    int sprite = MakeSprite();
    std::vector<uint32_t> screen(size_t(width) * height), pixels(SpriteSize * SpriteSize);
    for (int y = 0; y < SpriteSize; y++) {
        for (int x = 0; x < SpriteSize; x++) {
            int alpha;
            pixels[size_t(y) * SpriteSize + x] = SpritePixel(x, y, &alpha) | uint32_t(alpha) << 24;
        }
    }
    double librarySeconds = 0, plainSeconds = 0;
    HarvoBench::TimeInTurns(
        Frames,
        [&](int f) {
            ClearDrawTarget(nullptr);
            for (int i = 0; i < Sprites; i++) RenderGraph(SpriteX(i, f, width), SpriteY(i, f, height), sprite, 1);
        },
        [&](int f) {
            std::fill(screen.begin(), screen.end(), 0x00000040u);
            for (int i = 0; i < Sprites; i++) {
                PlainBlit(screen.data(), width, pixels.data(), SpriteX(i, f, width), SpriteY(i, f, height));
            }
        },
        &librarySeconds, &plainSeconds);
    double library = double(Sprites) * Frames / librarySeconds, plain = double(Sprites) * Frames / plainSeconds;
    std::printf("%d x %d, %d bits, software renderer: %.0f sprites/s; plain C blitter %.0f sprites/s; ratio %.2f\n",
                width, height, GraphicsState.ScreenColorBitDepth, library, plain, library / plain);
    DisposeGraph(sprite);
    EndLibrary();
    return 0;
}
