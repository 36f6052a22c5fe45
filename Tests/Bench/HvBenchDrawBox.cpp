// Throughput of filled 16 x 16 boxes on Direct3D 11: through the library's
// RenderBox (state cache, prologue and vertex batch), and through a plain
// Direct3D 11 loop on the same device that writes the same quads into one
// dynamic vertex buffer and draws them with one call per frame. Further runs
// of the plain loop borrow pieces of the library (its pixel shader; its vertex
// shader with its input layout and pre-transformed 20-byte vertex; both; both
// with its targets and states), to show what each costs on its own. Three
// rounds, in each of which all of them take turns in short chunks; the lines
// print the medians and the ratios.
#include "HvBenchD3D11.h"
#include "HvGraphicsPlatform.h"

#include <cstdio>
#include <vector>

using namespace Harvo;
using HarvoBench::Clock;
using HarvoBench::FinishGpu;
using HarvoBench::LIBRARY_BINDINGS;
using HarvoBench::Median;
using HarvoBench::PLAIN_VARIANT;
using HarvoBench::PlainVariantCount;
using HarvoBench::PlainVariants;
using HarvoBench::Seconds;

namespace {

const int BoxesPerFrame = 20000;
const int Frames = 60;
const int Chunks = 12;
const int BoxSize = 16;
const int Rounds = 3;

int BoxX(int i, int width)
{
    return (i * 37) % (width - BoxSize);
}

int BoxY(int i, int height)
{
    return (i * 91) % (height - BoxSize);
}

uint32_t BoxColor(int i)
{
    return 0xFF000000u | (static_cast<uint32_t>(i) * 2654435761u >> 8);
}

// Frames [first, first + frames) of the library; seconds until the device is done.
double LibraryRun(int first, int frames, int width, int height)
{
    auto start = Clock::now();
    for (int frame = first; frame < first + frames; frame++) {
        for (int i = 0; i < BoxesPerFrame; i++) {
            int x = BoxX(i + frame, width);
            int y = BoxY(i + frame, height);
            RenderBox(x, y, x + BoxSize, y + BoxSize, BoxColor(i), 1);
        }
        Graphics_Platform_FlushVertexBatch(0);
    }
    FinishGpu(D3D11_GetDevice(), D3D11_GetImmediateContext());
    return Seconds(start);
}

const char* PlainShader =
    "struct V { float2 p : POSITION; float4 c : COLOR; };"
    "struct P { float4 p : SV_POSITION; float4 c : COLOR0; float4 s : COLOR1; float2 uv : TEXCOORD0;"
    " float2 uv1 : TEXCOORD1; };"
    "P VS(V v) { P o; o.p = float4(v.p, 0, 1); o.c = v.c; o.s = 0; o.uv = 0; o.uv1 = 0; return o; }"
    "float4 PS(P p) : SV_TARGET { return p.c; }";

struct PLAIN_VERTEX {
    float X, Y;
    uint32_t Color;
};

// The library's own pre-transformed vertex: screen position, depth, rhw and colour.
struct LIBRARY_VERTEX {
    float X, Y, Z, Rhw;
    uint32_t Color;
};

struct PLAIN_LOOP {
    HarvoBench::PLAIN_PIPELINE Pipeline;

    bool Create()
    {
        const D3D11_INPUT_ELEMENT_DESC elements[2] = {
            {"POSITION", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0},
            {"COLOR", 0, DXGI_FORMAT_B8G8R8A8_UNORM, 0, 8, D3D11_INPUT_PER_VERTEX_DATA, 0}};
        return Pipeline.Create(PlainShader, elements, 2, BoxesPerFrame * 6 * sizeof(LIBRARY_VERTEX));
    }

    // The frame's boxes in clip space (plain vertex) or in screen pixels (the library's vertex).
    template <typename VERTEX>
    static void WriteFrame(VERTEX* v, int frame, int width, int height)
    {
        const bool clip = sizeof(VERTEX) == sizeof(PLAIN_VERTEX);
        const float sx = clip ? 2.0f / width : 1.0f, sy = clip ? -2.0f / height : 1.0f;
        const float ox = clip ? -1.0f : 0.0f, oy = clip ? 1.0f : 0.0f;
        const float z = GraphicsDrawState.Draw2DDepth;
        for (int i = 0; i < BoxesPerFrame; i++) {
            float l = BoxX(i + frame, width) * sx + ox;
            float t = BoxY(i + frame, height) * sy + oy;
            float r = l + BoxSize * sx;
            float b = t + BoxSize * sy;
            uint32_t c = BoxColor(i);
            if constexpr (clip) {
                const VERTEX quad[6] = {{l, t, c}, {r, t, c}, {l, b, c}, {r, b, c}, {l, b, c}, {r, t, c}};
                for (const VERTEX& q : quad) *v++ = q;
            } else {
                const VERTEX quad[6] = {{l, t, z, 1, c}, {r, t, z, 1, c}, {l, b, z, 1, c},
                                        {r, b, z, 1, c}, {l, b, z, 1, c}, {r, t, z, 1, c}};
                for (const VERTEX& q : quad) *v++ = q;
            }
        }
    }

    // Frames [first, first + frames): seconds until the device is done.
    double Run(int first, int frames, const LIBRARY_BINDINGS& bound, int width, int height,
               const PLAIN_VARIANT& variant)
    {
        ID3D11Buffer* buffer = Pipeline.Buffer;
        UINT stride = variant.LibraryVS ? sizeof(LIBRARY_VERTEX) : sizeof(PLAIN_VERTEX);
        auto drawFrame = [&](ID3D11DeviceContext* context, int frame) {
            D3D11_MAPPED_SUBRESOURCE mapped = {};
            if (context->Map(buffer, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped) < 0) return false;
            if (variant.LibraryVS) {
                WriteFrame(static_cast<LIBRARY_VERTEX*>(mapped.pData), frame, width, height);
            } else {
                WriteFrame(static_cast<PLAIN_VERTEX*>(mapped.pData), frame, width, height);
            }
            context->Unmap(buffer, 0);
            context->Draw(BoxesPerFrame * 6, 0);
            return true;
        };
        return Pipeline.Run(bound, variant, stride, width, height, first, frames, drawFrame);
    }
};

} // namespace

int main()
{
    int width = 0;
    int height = 0;
    if (!HarvoBench::StartOnDirect3D11(&width, &height)) return 1;
    PLAIN_LOOP plain;
    if (!plain.Create()) {
        std::printf("could not make the plain loop\n");
        return 1;
    }
    LibraryRun(0, Frames / Chunks, width, height);
    const int frames = Frames / Chunks;
    std::vector<double> library, pairs;
    std::vector<double> plainRates[PlainVariantCount];
    LIBRARY_BINDINGS bound;
    int frame = 0;
    for (int round = 0; round < Rounds; round++) {
        double libraryTime = 0;
        double plainTime[PlainVariantCount] = {};
        for (int chunk = 0; chunk < Chunks; chunk++, frame += frames) {
            double own = LibraryRun(frame, frames, width, height);
            libraryTime += own;
            bound.Take(D3D11_GetImmediateContext());
            for (int v = 0; v < PlainVariantCount; v++) {
                double seconds = plain.Run(frame, frames, bound, width, height, PlainVariants[v]);
                if (v == 0) pairs.push_back(seconds / own);
                plainTime[v] += seconds;
            }
        }
        const double boxes = static_cast<double>(BoxesPerFrame) * Frames;
        library.push_back(boxes / libraryTime);
        for (int v = 0; v < PlainVariantCount; v++) plainRates[v].push_back(boxes / plainTime[v]);
    }
    bound.Release();
    double a = Median(library), b = Median(plainRates[0]);
    std::printf("16x16 filled boxes per second, %d per frame, %d frames a round, %dx%d, median of %d interleaved "
                "rounds\n", BoxesPerFrame, Frames, width, height, Rounds);
    std::printf("  %12s  %12s  %6s  %6s", "library", "plain", "ratio", "pairs");
    for (int v = 1; v < PlainVariantCount; v++) std::printf("  %6s", PlainVariants[v].Name);
    std::printf("\n  %12.0f  %12.0f  %6.2f  %6.2f", a, b, a / b, Median(pairs));
    for (int v = 1; v < PlainVariantCount; v++) std::printf("  %6.2f", Median(plainRates[v]) / b);
    std::printf("\n  pairs: the median of the ratios of each chunk of the library and the plain loop's next one.\n"
                "%s  Built-in shaders: %s\n", HarvoBench::PlainVariantLegend,
                Graphics_D3D11_ShadersAvailable() ? "yes" : "no");
    plain.Pipeline.Destroy();
    EndLibrary();
    return 0;
}
