// Throughput of anti-aliased shapes on Direct3D 11 at 1280 x 720: 10,000
// filled circles of radius 8 and 10,000 thick lines per frame through
// RenderCircleAA and RenderLineAA, against the same vertices (taken once from
// the shapes themselves) submitted as one plain textured list of each kind.
// Each figure is the median of three runs.
#include "HvBenchD3D11.h"
#include "HvGraphicsGraph.h"
#include "HvGraphicsPlatform.h"

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Harvo;
using HarvoBench::Clock;
using HarvoBench::FinishGpu;
using HarvoBench::Seconds;

namespace {

const int ShapesPerKind = 10000;
const int Frames = 10;
const int Runs = 3;
const float Radius = 8.0f;
const int Division = 32;
const float LineThickness = 3.0f;

struct SHAPE_PLACE {
    float X, Y, X2, Y2;
    unsigned int Color;
};

std::vector<SHAPE_PLACE> Places(int width, int height)
{
    std::vector<SHAPE_PLACE> places;
    uint32_t seed = 12345;
    auto next = [&seed] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
    for (int i = 0; i < ShapesPerKind; i++) {
        float x = static_cast<float>(next() % (width - 40) + 20), y = static_cast<float>(next() % (height - 40) + 20);
        float dx = static_cast<float>(next() % 31) - 15.0f, dy = static_cast<float>(next() % 31) - 15.0f;
        places.push_back(SHAPE_PLACE{x, y, x + dx + 2.0f, y + dy, 0xFF000000u | (next() & 0xFFFFFF)});
    }
    return places;
}

void DrawShapes(const std::vector<SHAPE_PLACE>& places)
{
    for (const SHAPE_PLACE& p : places) {
        RenderCircleAA(p.X, p.Y, Radius, Division, p.Color, 1, 1.0f);
        RenderLineAA(p.X, p.Y, p.X2, p.Y2, p.Color, LineThickness);
    }
}

// The vertices the shapes hand to the back-end, gathered once into one list of each kind.
struct GATHERED {
    std::vector<GRAPH_LIST_VERTEX> Triangles, Quads;
    int TriangleGraph = -1, QuadGraph = -1;
};

GATHERED* Gathering = nullptr;

GATHERED Gather(const std::vector<SHAPE_PLACE>& places)
{
    GATHERED g;
    Graphics_Platform_FlushVertexBatch(0);
    GRAPHICS_BACKEND_BODIES saved = GraphicsD3D11Bodies;
    Gathering = &g;
    GraphicsD3D11Bodies.DrawTriangleList2D = [](const GRAPH_TRIANGLE_LIST* l, GRAPH_HANDLE*, GRAPH_HANDLE*) {
        Gathering->Triangles.insert(Gathering->Triangles.end(), l->Vertices, l->Vertices + l->TriangleCount * 3);
        Gathering->TriangleGraph = l->GraphHandle;
        return 0;
    };
    GraphicsD3D11Bodies.DrawQuadList2D = [](const GRAPH_QUAD_LIST* l, GRAPH_HANDLE*, GRAPH_HANDLE*) {
        Gathering->Quads.insert(Gathering->Quads.end(), l->Vertices, l->Vertices + l->QuadCount * 4);
        Gathering->QuadGraph = l->GraphHandle;
        return 0;
    };
    DrawShapes(places);
    GraphicsD3D11Bodies = saved;
    Gathering = nullptr;
    return g;
}

template <typename FRAME>
double ShapesPerSecond(FRAME frame)
{
    std::vector<double> rates;
    for (int run = 0; run < Runs; run++) {
        FinishGpu(D3D11_GetDevice(), D3D11_GetImmediateContext());
        auto start = Clock::now();
        for (int f = 0; f < Frames; f++) {
            ClearDrawTarget(nullptr);
            frame();
            Graphics_Platform_FlushVertexBatch(0);
        }
        FinishGpu(D3D11_GetDevice(), D3D11_GetImmediateContext());
        rates.push_back(2.0 * ShapesPerKind * Frames / Seconds(start));
    }
    std::sort(rates.begin(), rates.end());
    return rates[Runs / 2];
}

} // namespace

int main()
{
    int width = 0;
    int height = 0;
    if (!HarvoBench::StartOnDirect3D11(&width, &height)) return 1;
    SetBlendState(DRAW_BLEND_ALPHA, 255);
    SetDrawSamplingMode(1);
    std::vector<SHAPE_PLACE> places = Places(width, height);
    GATHERED g = Gather(places);
    double shapes = ShapesPerSecond([&] { DrawShapes(places); });
    double plain = ShapesPerSecond([&] {
        GRAPH_TRIANGLE_LIST triangles = {static_cast<int>(g.Triangles.size() / 3), g.Triangles.data(),
                                         g.TriangleGraph, 1, 1};
        GRAPH_QUAD_LIST quads = {static_cast<int>(g.Quads.size() / 4), g.Quads.data(), g.QuadGraph, 1, 1};
        Graphics_DrawTriangleList2D(&triangles);
        Graphics_DrawQuadList2D(&quads);
    });
    std::printf("anti-aliased shapes per second, %d circles (radius %g, %d divisions) and %d lines (thickness %g) "
                "per frame, %d frames, %dx%d, median of %d\n",
                ShapesPerKind, Radius, Division, ShapesPerKind, LineThickness, Frames, width, height, Runs);
    std::printf("  RenderCircleAA + RenderLineAA:          %12.0f\n", shapes);
    std::printf("  the same vertices as two plain lists:   %12.0f\n", plain);
    std::printf("  ratio:                                  %12.2f\n", shapes / plain);
    EndLibrary();
    return 0;
}
