// Filter speed on Direct3D 9Ex against Direct3D 11 in the same run: a
// Gaussian blur (pixel width 16, strength 16) and an HSB pass (hue shift,
// saturation and brightness) of a 1280 x 720 graph into another, Mpix/s,
// medians of three rounds of 20 calls, each round ended by reading a pixel of
// the destination so that the device has finished. The library starts on
// Direct3D 11 and on Direct3D 9Ex by turns, one round each time (after one
// call that makes the shaders and work targets), so that both see the same
// load of the machine.
#include "HvBenchGraph.h"

#include "HvGraphFilter.h"
#include "HvGraphicsGraph.h"
#include "HvGraphicsPlatform.h"
#include "Public/HarvoGraph.h"

#include <cstdio>
#include <functional>
#include <vector>

using namespace Harvo;
using HarvoBench::FinishGraph;

namespace {

const int WIDTH = 1280, HEIGHT = 720, CALLS = 20;
const double MPIX = WIDTH * HEIGHT * CALLS / 1e6;

struct KIND {
    const char* Name;
    std::function<int(int source, int dest)> Run;
};

const KIND KINDS[] = {
    {"gauss 16, strength 16", [](int s, int d) { return ApplyGraphFilterTo(s, d, IMAGE_FILTER_GAUSS, 16, 1600); }},
    {"hsb", [](int s, int d) { return ApplyGraphFilterTo(s, d, IMAGE_FILTER_HSB, 0, 90, 30, 10); }},
};
const int KIND_COUNT = sizeof(KINDS) / sizeof(KINDS[0]);

// Seconds of one round of each kind on the back-end the library starts on; false when it does not start there.
bool Round(int api, double seconds[KIND_COUNT])
{
    int width = 0, height = 0;
    if (!HarvoBench::StartWindowed(&width, &height, "the library did not start") || GraphicsPlatform.Api != api ||
        GraphicsState.Caps.ShadersAvailable != 1) {
        std::printf("no %s device with shaders\n", api == GRAPHICS_PLATFORM_D3D11 ? "Direct3D 11" : "Direct3D 9Ex");
        EndLibrary();
        return false;
    }
    const int source = HarvoBench::MakeNoiseGraph(WIDTH, HEIGHT);
    GRAPH_SETUP_PARAM param = {};
    Graphics_InitScreenSetupParams(&param, 32, 1);
    const int dest = Graphics_CreateEmptyGraph(&param, WIDTH, HEIGHT, 0, 0, 0, 0, 0);
    for (int k = 0; k < KIND_COUNT; k++) {
        if (KINDS[k].Run(source, dest) != 0) {
            std::printf("%s fails\n", KINDS[k].Name);
            EndLibrary();
            return false;
        }
        FinishGraph(dest);
        seconds[k] = HarvoBench::TimeCalls(CALLS, [&] { KINDS[k].Run(source, dest); }, dest);
    }
    EndLibrary();
    return true;
}

} // namespace

int main()
{
    std::vector<double> d3d11[KIND_COUNT], d3d9[KIND_COUNT];
    for (int round = 0; round < HarvoBench::Rounds; round++) {
        double a[KIND_COUNT] = {}, b[KIND_COUNT] = {};
        SetUseDirect3D11(TRUE);
        if (!Round(GRAPHICS_PLATFORM_D3D11, a)) return 1;
        SetUseDirect3D11(FALSE);
        SetUseDirect3D9Ex(TRUE);
        if (!Round(GRAPHICS_PLATFORM_D3D9, b)) return 1;
        for (int k = 0; k < KIND_COUNT; k++) {
            d3d11[k].push_back(a[k]);
            d3d9[k].push_back(b[k]);
        }
    }
    std::printf("%-24s %14s %14s %8s\n", "1280 x 720 (Mpix/s)", "Direct3D 11", "Direct3D 9Ex", "ratio");
    for (int k = 0; k < KIND_COUNT; k++) {
        const double x = MPIX / HarvoBench::Median(d3d11[k]), y = MPIX / HarvoBench::Median(d3d9[k]);
        std::printf("%-24s %14.1f %14.1f %8.2f\n", KINDS[k].Name, x, y, y / x);
    }
    return 0;
}
