// Frame rate of alpha-blended 32 x 32 sprites on Direct3D 11 at 0, 1000,
// 10000 and 50000 sprites a frame: through the library's RenderGraph (one
// graph, then the cells of one divided graph, which share its texture), and
// through a plain Direct3D 11 loop on the same device that writes the same
// quads into one dynamic vertex buffer and draws them with one call per frame,
// sampling the same texture with the library's own sampler and blend state;
// every frame first clears the colour and depth buffers, as the library does.
// Further runs of the plain loop borrow pieces of the library (its pixel
// shader; its vertex shader with its input layout and pre-transformed 28-byte
// vertex; both), to show what each costs on its own (the long run only).
// Every figure is the median of three rounds in which all of them take turns
// in short chunks.
#include "HvBenchD3D11.h"
#include "HvGraphicsGraph.h"
#include "HvGraphicsPlatform.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace Harvo;
using HarvoBench::Clock;
using HarvoBench::FinishGpu;
using HarvoBench::LIBRARY_BINDINGS;
using HarvoBench::Median;
using HarvoBench::PLAIN_VARIANT;
using HarvoBench::PLAIN_VERTEX;
using HarvoBench::PlainVariantCount;
using HarvoBench::PlainVariants;
using HarvoBench::Seconds;

namespace {

const int SpriteSize = 32;
const int CellsAcross = 4;
const int CellCount = CellsAcross * CellsAcross;
const int Runs = 3;

// How a round is cut into turns: frames a turn and turns a round, fewer frames for the heavy
// counts so that a round lasts about as long; the long run takes about four times the turns.
struct CHUNKS {
    int Frames, Count;
};

CHUNKS ChunksFor(int sprites, bool longRun)
{
    if (longRun) {
        return sprites == 0 ? CHUNKS{50, 12} : sprites <= 1000 ? CHUNKS{20, 15} : sprites <= 10000 ? CHUNKS{4, 10}
                                                                                                 : CHUNKS{1, 10};
    }
    return sprites == 0 ? CHUNKS{50, 4} : sprites <= 1000 ? CHUNKS{10, 4} : sprites <= 10000 ? CHUNKS{2, 4}
                                                                                           : CHUNKS{1, 4};
}

int SpriteX(int i, int frame, int width)
{
    return (i * 37 + frame * 13) % (width - SpriteSize);
}

int SpriteY(int i, int frame, int height)
{
    return (i * 91 + frame * 7) % (height - SpriteSize);
}

// A soft disc, its colour changing across the image, so that blending has work to do.
void PaintImage(BASEIMAGE* image, int width, int height)
{
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            int dx = x % SpriteSize - SpriteSize / 2, dy = y % SpriteSize - SpriteSize / 2;
            int alpha = std::max(0, 255 - (dx * dx + dy * dy) * 255 / (SpriteSize * SpriteSize / 4));
            BaseImage_SetPixelRGBA(image, x, y, x * 255 / width, y * 255 / height, 160, alpha);
        }
    }
}

int MakeGraph()
{
    BASEIMAGE image = {};
    if (BaseImage_CreateARGB8(SpriteSize, SpriteSize, &image) < 0) return -1;
    PaintImage(&image, SpriteSize, SpriteSize);
    int graph = Graphics_CreateGraphFromBaseImages(&image, nullptr, 1, 0);
    BaseImage_Free(&image);
    return graph;
}

bool MakeCells(int* cells)
{
    const int side = SpriteSize * CellsAcross;
    BASEIMAGE image = {};
    if (BaseImage_CreateARGB8(side, side, &image) < 0) return false;
    PaintImage(&image, side, side);
    GRAPH_CREATE_PARAM param;
    Graphics_InitGraphCreateParam(&param);
    int result = Graphics_CreateDivGraphFromBaseImageParam(&param, 0, &image, nullptr, CellCount, CellsAcross,
                                                           CellsAcross, 0, SpriteSize, static_cast<float>(SpriteSize),
                                                           SpriteSize, static_cast<float>(SpriteSize), cells, 1, 0, 0);
    BaseImage_Free(&image);
    return result >= 0;
}

// Frames [first, first + frames) drawn by the library; seconds until the device is done.
double LibraryRun(int sprites, int first, int frames, const int* graphs, int graphCount, int width, int height,
                  int* calls)
{
    SetBlendState(DRAW_BLEND_ALPHA, 255);
    auto start = Clock::now();
    for (int frame = first; frame < first + frames; frame++) {
        int before = GraphicsState.DrawCallCount;
        ClearDrawTarget(nullptr);
        for (int i = 0; i < sprites; i++) {
            RenderGraph(SpriteX(i, frame, width), SpriteY(i, frame, height), graphs[i % graphCount], 1);
        }
        Graphics_Platform_FlushVertexBatch(0);
        *calls = GraphicsState.DrawCallCount - before;
    }
    FinishGpu(D3D11_GetDevice(), D3D11_GetImmediateContext());
    return Seconds(start);
}

// The library's own pre-transformed vertex: screen position, depth, rhw, colour, texture coordinate.
struct LIBRARY_VERTEX {
    float X, Y, Z, Rhw;
    uint32_t Color;
    float U, V;
};

struct QUAD_BOX {
    float L, T, R, B, U0, V0, U1, V1;
};

template <typename VERTEX> VERTEX* WriteQuad(VERTEX* v, const QUAD_BOX& q, uint32_t c, float z);

template <> PLAIN_VERTEX* WriteQuad(PLAIN_VERTEX* v, const QUAD_BOX& q, uint32_t c, float)
{
    const PLAIN_VERTEX quad[6] = {{q.L, q.T, q.U0, q.V0, c}, {q.R, q.T, q.U1, q.V0, c}, {q.L, q.B, q.U0, q.V1, c},
                                  {q.R, q.B, q.U1, q.V1, c}, {q.L, q.B, q.U0, q.V1, c}, {q.R, q.T, q.U1, q.V0, c}};
    for (const PLAIN_VERTEX& p : quad) *v++ = p;
    return v;
}

template <> LIBRARY_VERTEX* WriteQuad(LIBRARY_VERTEX* v, const QUAD_BOX& q, uint32_t c, float z)
{
    const LIBRARY_VERTEX quad[6] = {
        {q.L, q.T, z, 1, c, q.U0, q.V0}, {q.R, q.T, z, 1, c, q.U1, q.V0}, {q.L, q.B, z, 1, c, q.U0, q.V1},
        {q.R, q.B, z, 1, c, q.U1, q.V1}, {q.L, q.B, z, 1, c, q.U0, q.V1}, {q.R, q.T, z, 1, c, q.U1, q.V0}};
    for (const LIBRARY_VERTEX& p : quad) *v++ = p;
    return v;
}

// The plain loop: its shader pair and one vertex buffer large enough for the largest count.
struct PLAIN_LOOP {
    HarvoBench::PLAIN_PIPELINE Pipeline;

    bool Create(int maxSprites)
    {
        UINT bytes = static_cast<UINT>(std::max(maxSprites, 1)) * 6 * static_cast<UINT>(sizeof(LIBRARY_VERTEX));
        return Pipeline.Create(HarvoBench::PlainTexturedShader, HarvoBench::PlainVertexElements, 3, bytes);
    }

    // The frame's quads in clip space (plain vertex) or in screen pixels (the library's vertex).
    template <typename VERTEX>
    static void WriteFrame(VERTEX* v, int sprites, int frame, int cellCount, const LIBRARY_BINDINGS& bound,
                           int width, int height)
    {
        const bool clip = sizeof(VERTEX) == sizeof(PLAIN_VERTEX);
        const float sx = clip ? 2.0f / width : 1.0f, sy = clip ? -2.0f / height : 1.0f;
        const float ox = clip ? -1.0f : 0.0f, oy = clip ? 1.0f : 0.0f;
        const float du = SpriteSize / bound.TextureWidth, dv = SpriteSize / bound.TextureHeight;
        const float z = GraphicsDrawState.Draw2DDepth;
        for (int i = 0; i < sprites; i++) {
            QUAD_BOX q;
            q.L = SpriteX(i, frame, width) * sx + ox;
            q.T = SpriteY(i, frame, height) * sy + oy;
            q.R = q.L + SpriteSize * sx;
            q.B = q.T + SpriteSize * sy;
            int cell = cellCount > 0 ? i % cellCount : 0;
            q.U0 = (cell % CellsAcross) * du;
            q.V0 = (cell / CellsAcross) * dv;
            q.U1 = q.U0 + du;
            q.V1 = q.V0 + dv;
            v = WriteQuad(v, q, 0xFFFFFFFFu, z);
        }
    }

    // Frames [first, first + frames): seconds until the device is done. Each frame clears the colour
    // and depth buffers, as the library does. cellCount 0 samples the whole texture, else the cells
    // of a grid.
    double Run(int sprites, int first, int frames, int cellCount, const LIBRARY_BINDINGS& bound, int width,
               int height, const PLAIN_VARIANT& variant)
    {
        ID3D11RenderTargetView* target = D3D11State.TargetViews[0];
        ID3D11DepthStencilView* depth = D3D11State.DepthView != nullptr ? D3D11State.DepthView : D3D11Screen.DepthView;
        ID3D11Buffer* buffer = Pipeline.Buffer;
        UINT stride = variant.LibraryVS ? sizeof(LIBRARY_VERTEX) : sizeof(PLAIN_VERTEX);
        auto drawFrame = [&](ID3D11DeviceContext* context, int frame) {
            const float clear[4] = {0, 0, 0, 0};
            context->ClearRenderTargetView(target, clear);
            if (depth != nullptr) context->ClearDepthStencilView(depth, D3D11_CLEAR_DEPTH, 1.0f, 0);
            if (sprites == 0) return true;
            D3D11_MAPPED_SUBRESOURCE mapped = {};
            if (context->Map(buffer, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped) < 0) return false;
            if (variant.LibraryVS) {
                WriteFrame(static_cast<LIBRARY_VERTEX*>(mapped.pData), sprites, frame, cellCount, bound, width, height);
            } else {
                WriteFrame(static_cast<PLAIN_VERTEX*>(mapped.pData), sprites, frame, cellCount, bound, width, height);
            }
            context->Unmap(buffer, 0);
            context->Draw(static_cast<UINT>(sprites) * 6, 0);
            return true;
        };
        return Pipeline.Run(bound, variant, stride, width, height, first, frames, drawFrame);
    }
};

// Three rounds; in each the library and the plain loop (in the long run every plain variant) take
// turns in short chunks, so that a change of machine load falls on all of them alike. Prints one line
// of median frame rates.
void Measure(const char* what, int sprites, const int* graphs, int graphCount, int cellCount, PLAIN_LOOP* plain,
             int width, int height, bool longRun)
{
    const int chunks = ChunksFor(sprites, longRun).Count;
    const int frames = ChunksFor(sprites, longRun).Frames;
    const int variants = longRun ? PlainVariantCount : 1;
    std::vector<double> library, pairs;
    std::vector<double> plainRates[PlainVariantCount];
    int calls = 0;
    int frame = 0;
    LIBRARY_BINDINGS bound;
    for (int run = 0; run < Runs; run++) {
        double libraryTime = 0;
        double plainTime[PlainVariantCount] = {};
        for (int chunk = 0; chunk < chunks; chunk++, frame += frames) {
            double own = LibraryRun(sprites, frame, frames, graphs, graphCount, width, height, &calls);
            libraryTime += own;
            // The bindings of one sprite drawn the library's way.
            RenderGraph(0, 0, graphs[0], 1);
            Graphics_Platform_FlushVertexBatch(0);
            bound.Take(D3D11_GetImmediateContext());
            for (int v = 0; v < variants; v++) {
                double seconds = plain->Run(sprites, frame, frames, cellCount, bound, width, height, PlainVariants[v]);
                if (v == 0) pairs.push_back(seconds / own);
                plainTime[v] += seconds;
            }
        }
        library.push_back(frames * chunks / libraryTime);
        for (int v = 0; v < variants; v++) plainRates[v].push_back(frames * chunks / plainTime[v]);
    }
    bound.Release();
    double a = Median(library), b = Median(plainRates[0]);
    std::printf("  %-14s %6d  %9.1f  %9.1f  %6.2f  %6.2f  %5d", what, sprites, a, b, a / b, Median(pairs), calls);
    for (int v = 1; v < variants; v++) std::printf("  %6.2f", Median(plainRates[v]) / b);
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv)
{
    // "one" measures only the single graph, "cells" only the divided one; a second argument names
    // the one sprite count to measure.
    const bool longRun = HarvoBench::LongRun(&argc, argv);
    const char* only = argc > 1 ? argv[1] : "";
    const int onlyCount = argc > 2 ? std::atoi(argv[2]) : -1;
    int width = 0;
    int height = 0;
    if (!HarvoBench::StartOnDirect3D11(&width, &height)) return 1;
    const int counts[] = {0, 1000, 10000, 50000};
    int graph = MakeGraph();
    int cells[CellCount] = {};
    PLAIN_LOOP plain;
    if (graph < 0 || !MakeCells(cells) || !plain.Create(counts[3])) {
        std::printf("could not make the graphs or the plain loop\n");
        return 1;
    }
    std::printf("32x32 alpha-blended sprites, frames per second (median of %d interleaved rounds), %dx%d\n", Runs,
                width, height);
    std::printf("  %-14s %6s  %9s  %9s  %6s  %6s  %5s", "graph", "count", "library", "plain", "ratio", "pairs",
                "calls");
    for (int v = 1; v < (longRun ? PlainVariantCount : 1); v++) std::printf("  %6s", PlainVariants[v].Name);
    std::printf("\n");
    int warmCalls = 0;
    LibraryRun(1000, 0, 100, &graph, 1, width, height, &warmCalls);
    if (std::strcmp(only, "cells") != 0) {
        for (int sprites : counts) {
            if (onlyCount < 0 || sprites == onlyCount) Measure("one graph", sprites, &graph, 1, 0, &plain, width, height, longRun);
        }
    }
    if (std::strcmp(only, "one") != 0) {
        for (int sprites : counts) {
            if (sprites > 0 && (onlyCount < 0 || sprites == onlyCount)) Measure("divided cells", sprites, cells, CellCount, CellCount, &plain, width, height, longRun);
        }
    }
    std::printf("  pairs: the median of the ratios of each chunk of the library and the plain loop's next one;\n"
                "  calls: the library's draw calls in its last frame.\n%s  Built-in shaders: %s\n",
                longRun ? HarvoBench::PlainVariantLegend : "", Graphics_D3D11_ShadersAvailable() ? "yes" : "no");
    plain.Pipeline.Destroy();
    EndLibrary();
    return 0;
}
