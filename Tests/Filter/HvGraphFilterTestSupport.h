// Shared by the filter tests: a fixture image with every byte varied, graphs
// made from images, render targets, the read-back, the comparison, the
// shaders-ready switch and the fixture of a started library with a source
// and a blend graph.
#pragma once

#include "../Draw/HvDrawTestSupport.h"

#include "HvBaseImage.h"
#include "HvGraphFilter.h"
#include "HvGraphicsGraph.h"

#include "../../Source/Library/Public/HarvoFilter.h"
#include "../../Source/Library/Public/HarvoGraph.h"
#include "../../Source/Library/Public/HarvoSystem.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace FilterTest {

using namespace Harvo;

const int W = 16, H = 8;

struct PX {
    int b, g, r, a;
};

using Image = std::vector<PX>;

// A fixture with every byte varied, alpha included (some pixels opaque, one transparent).
inline Image Fixture(uint32_t seed)
{
    Image image(W * H);
    uint32_t x = seed;
    for (PX& p : image) {
        x = x * 1103515245u + 12345u;
        p = PX{static_cast<int>(x >> 24), static_cast<int>((x >> 16) & 255), static_cast<int>((x >> 8) & 255),
               static_cast<int>((x >> 4) & 255)};
    }
    image[0] = PX{255, 255, 255, 255};
    image[1] = PX{0, 0, 0, 255};
    image[2] = PX{10, 20, 30, 0};
    image[3] = PX{0, 0, 255, 255};
    image[4] = PX{128, 128, 128, 128};
    return image;
}

inline int MakeGraph(const Image& pixels, int w = W, int h = H)
{
    BASEIMAGE image = {};
    if (BaseImage_CreateARGB8(w, h, &image) < 0) return -1;
    for (int y = 0; y < h; y++) {
        uint8_t* row = static_cast<uint8_t*>(image.GraphData) + y * image.Pitch;
        for (int x = 0; x < w; x++) {
            const PX& p = pixels[y * w + x];
            const uint8_t bytes[4] = {uint8_t(p.b), uint8_t(p.g), uint8_t(p.r), uint8_t(p.a)};
            std::memcpy(row + x * 4, bytes, 4);
        }
    }
    int graph = Graphics_CreateGraphFromBaseImages(&image, nullptr, 1, 0);
    BaseImage_Free(&image);
    return graph;
}

// A render-target graph with an alpha channel, all bytes 0.
inline int MakeTarget(int w = W, int h = H)
{
    GRAPH_SETUP_PARAM param = {};
    Graphics_InitScreenSetupParams(&param, 32, 1);
    int graph = Graphics_CreateEmptyGraph(&param, w, h, 0, 0, 0, 0, 0);
    if (graph >= 0) Graphics_FillGraph(graph, 0, 0, 0, 0, 0);
    return graph;
}

inline Image ReadGraph(int graph)
{
    BASEIMAGE image = {};
    Image out;
    if (GraphFilter_ReadGraphRect(graph, &image, nullptr) < 0) return out;
    for (int y = 0; y < image.Height; y++) {
        const uint8_t* row = static_cast<const uint8_t*>(image.GraphData) + y * image.Pitch;
        for (int x = 0; x < image.Width; x++) out.push_back(PX{row[x * 4], row[x * 4 + 1], row[x * 4 + 2], row[x * 4 + 3]});
    }
    BaseImage_Free(&image);
    return out;
}

inline bool OnD3D9()
{
    return HarvoTest::TestBackend == HarvoTest::BACKEND_D3D9EX || HarvoTest::TestBackend == HarvoTest::BACKEND_D3D9;
}

// Direct3D 11 makes the screen, and render targets without alpha, at the screen's 16 bits (5, 6 and 5 per
// channel); Direct3D 9 and the software renderer keep 8 bits there.
inline bool SixteenBitScreen()
{
    return HarvoTest::TestBackend == HarvoTest::BACKEND_D3D11 && GetScreenBitDepth() == 16;
}

// The software renderer: no shaders, so every filter takes its CPU body.
inline bool OnSoft()
{
    return HarvoTest::TestBackend == HarvoTest::BACKEND_SOFT;
}

inline int MUL(int c, int a) { return c * a / 255; }
inline int DIV(int c, int a) { return a == 0 ? 0 : std::min(c * 255 / a, 255); }
inline int Lum(int b, int g, int r) { return 466 * b + 2404 * g + 1224 * r; }

// Runs a filter or blend with the shaders-ready flag as given.
struct Shaders {
    explicit Shaders(int on) : saved(GraphicsState.Caps.ShadersAvailable) { GraphicsState.Caps.ShadersAvailable = on; }
    ~Shaders() { GraphicsState.Caps.ShadersAvailable = saved; }
    int saved;
};

class GraphFilter : public HarvoTest::DrawDevice {
protected:
    void SetUp() override
    {
        DrawDevice::SetUp();
        source = MakeGraph(Fixture(7));
        blend = MakeGraph(Fixture(99));
        ASSERT_GE(source, 0);
        ASSERT_GE(blend, 0);
    }
    void TearDown() override
    {
        SetGraphFilterBilinearSampling(1);
        DisposeGraph(source);
        DisposeGraph(blend);
        DrawDevice::TearDown();
    }
    int source = -1, blend = -1;
};

inline bool Near(const PX& a, const PX& b, int tolerance)
{
    return std::abs(a.b - b.b) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.r - b.r) <= tolerance &&
           std::abs(a.a - b.a) <= tolerance;
}

inline std::string Show(const PX& p)
{
    return "(b " + std::to_string(p.b) + " g " + std::to_string(p.g) + " r " + std::to_string(p.r) + " a " +
           std::to_string(p.a) + ")";
}

// A surface whose curvature the Lanczos3 window follows closely, and the window's normalised 6 x 6 sum at the
// centre of output pixel (ox, oy) of a resize by 2, where every tap lies inside the source.
inline int Bowl(int x, int y)
{
    return std::min(255, x * x + 25 * y);
}

inline double LanczosReference(int ox, int oy)
{
    auto window = [](double t) {
        const double pi = 3.14159265358979, a = std::fabs(t);
        if (a < 1e-6) return 1.0;
        return a < 3.0 ? std::sin(pi * t) / (pi * t) * std::sin(pi * t / 3.0) / (pi * t / 3.0) : 0.0;
    };
    const double px = (ox + 0.5) / 2.0 - 0.5, py = (oy + 0.5) / 2.0 - 0.5;
    const int bx = static_cast<int>(std::floor(px)), by = static_cast<int>(std::floor(py));
    double sum = 0, total = 0;
    for (int j = by - 2; j <= by + 3; j++) {
        for (int i = bx - 2; i <= bx + 3; i++) {
            const double w = window(px - i) * window(py - j);
            sum += w * Bowl(i, j);
            total += w;
        }
    }
    return sum / total;
}

inline Image BowlImage()
{
    Image bowl(W * H);
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) bowl[y * W + x] = PX{Bowl(x, y), Bowl(x, y), Bowl(x, y), 255};
    return bowl;
}

} // namespace FilterTest
