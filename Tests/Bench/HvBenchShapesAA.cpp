// Throughput of anti-aliased shapes on Direct3D 11 at 1280 x 720: 10,000
// filled circles of radius 8 and 10,000 thick lines per frame through
// RenderCircleAA and RenderLineAA, against a plain Direct3D 11 loop doing the
// same work: it builds the same rings and bands in plain C every frame (the
// unit circle taken once), writes them with their colours into one dynamic
// vertex buffer and draws them in one call, sampling the library's edge
// texture with its sampler and blend state. The last pictures of both are
// compared. Each figure is the median of three interleaved runs of 10 frames
// (30 in the long run).
#include "HvBenchD3D11.h"
#include "HvGraphicsAA.h"
#include "HvGraphicsGraph.h"
#include "HvGraphicsPlatform.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

using namespace Harvo;
using HarvoBench::Clock;
using HarvoBench::FinishGpu;
using HarvoBench::PLAIN_VERTEX;
using HarvoBench::Seconds;

namespace {

const int ShapesPerKind = 10000;
const int Runs = 3;
const float Radius = 8.0f;
const int Division = 32;
const float LineThickness = 3.0f;
// A filled circle: three triangles a segment; a thick line: nine quads of two triangles.
const int CircleVertices = Division * 9;
const int LineVertices = 9 * 6;

int Frames = 10;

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

// The plain loop: the shapes' geometry in clip space, with the colour in each vertex.
struct PLAIN_SHAPES {
    HarvoBench::PLAIN_PIPELINE Pipeline;
    float Cos[Division + 1], Sin[Division + 1];
    float ScaleX = 1, ScaleY = 1, Shift = 0;

    bool Create(int width, int height)
    {
        for (int i = 0; i <= Division; i++) {
            float angle = 6.2831855f * static_cast<float>(i) / Division;
            Cos[i] = std::cos(angle);
            Sin[i] = std::sin(angle);
        }
        ScaleX = 2.0f / static_cast<float>(width);
        ScaleY = -2.0f / static_cast<float>(height);
        // Circles and lines name pixel centres.
        Shift = AAShape_CentreShift();
        UINT bytes = static_cast<UINT>(ShapesPerKind * (CircleVertices + LineVertices) * sizeof(PLAIN_VERTEX));
        return Pipeline.Create(HarvoBench::PlainTexturedShader, HarvoBench::PlainVertexElements, 3, bytes);
    }

    PLAIN_VERTEX* Put(PLAIN_VERTEX* v, float x, float y, float u, float t, uint32_t color) const
    {
        *v = PLAIN_VERTEX{x * ScaleX - 1.0f, y * ScaleY + 1.0f, u, t, color};
        return v + 1;
    }

    // Per segment the band from the transparent ring 2 pixels outside to the opaque one 1 pixel inside,
    // and the fan to the centre.
    PLAIN_VERTEX* Circle(PLAIN_VERTEX* v, float x, float y, uint32_t color) const
    {
        x += Shift, y += Shift;
        const float outer = Radius + 0.5f + 2.0f, inner = Radius + 0.5f - 1.0f, u = 0.375f;
        for (int i = 0; i < Division; i++) {
            const float px0 = x + outer * Cos[i], py0 = y + outer * Sin[i];
            const float qx0 = x + outer * Cos[i + 1], qy0 = y + outer * Sin[i + 1];
            const float px1 = x + inner * Cos[i], py1 = y + inner * Sin[i];
            const float qx1 = x + inner * Cos[i + 1], qy1 = y + inner * Sin[i + 1];
            v = Put(v, qx0, qy0, u, 0.0f, color), v = Put(v, qx1, qy1, u, u, color), v = Put(v, px0, py0, u, 0.0f, color);
            v = Put(v, px1, py1, u, u, color), v = Put(v, px0, py0, u, 0.0f, color), v = Put(v, qx1, qy1, u, u, color);
            v = Put(v, qx1, qy1, u, u, color), v = Put(v, x, y, u, u, color), v = Put(v, px1, py1, u, u, color);
        }
        return v;
    }

    // A 3 x 3 grid across the edge texture: caps 2.5 and 1.5 pixels past the ends, soft bands 3 pixels wide.
    PLAIN_VERTEX* Line(PLAIN_VERTEX* v, const SHAPE_PLACE& p, uint32_t color) const
    {
        const float x1 = p.X + Shift, y1 = p.Y + Shift, x2 = p.X2 + Shift, y2 = p.Y2 + Shift;
        float dx = x2 - x1, dy = y2 - y1;
        const float length = std::sqrt(dx * dx + dy * dy);
        dx /= length, dy /= length;
        const float h = LineThickness / 2.0f;
        const float across[4] = {-h - 2.0f, -h + 1.0f, h - 1.0f, h + 2.0f};
        const float along[4] = {-2.5f, 0.5f, -1.5f, 1.5f};
        const float t[4] = {0.0f, 0.375f, 0.625f, 1.0f};
        const float startX[3] = {x1, x1, x2}, startY[3] = {y1, y1, y2};
        const float endX[3] = {x1, x2, x2}, endY[3] = {y1, y2, y2};
        for (int i = 0; i < 3; i++) {
            for (int j = 0; j < 3; j++) {
                PLAIN_VERTEX corner[4];
                PLAIN_VERTEX* c = corner;
                for (int row = i; row <= i + 1; row++) {
                    const float px = row == i ? startX[i] : endX[i], py = row == i ? startY[i] : endY[i];
                    for (int k = j; k <= j + 1; k++) {
                        c = Put(c, px + dy * across[k] + dx * along[row], py - dx * across[k] + dy * along[row], t[k],
                                t[row], color);
                    }
                }
                const int order[6] = {0, 1, 2, 1, 3, 2};
                for (int n : order) *v++ = corner[n];
            }
        }
        return v;
    }

    // One frame of both kinds, every vertex written again.
    void DrawFrame(ID3D11DeviceContext* context, const std::vector<SHAPE_PLACE>& places) const
    {
        D3D11_MAPPED_SUBRESOURCE mapped = {};
        if (context->Map(Pipeline.Buffer, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped) < 0) return;
        PLAIN_VERTEX* begin = static_cast<PLAIN_VERTEX*>(mapped.pData);
        PLAIN_VERTEX* v = begin;
        for (const SHAPE_PLACE& p : places) {
            v = Circle(v, p.X, p.Y, p.Color);
            v = Line(v, p, p.Color);
        }
        context->Unmap(Pipeline.Buffer, 0);
        context->Draw(static_cast<UINT>(v - begin), 0);
    }
};

double LibraryRun(const std::vector<SHAPE_PLACE>& places)
{
    FinishGpu(D3D11_GetDevice(), D3D11_GetImmediateContext());
    auto start = Clock::now();
    for (int f = 0; f < Frames; f++) {
        ClearDrawTarget(nullptr);
        DrawShapes(places);
        Graphics_Platform_FlushVertexBatch(0);
    }
    FinishGpu(D3D11_GetDevice(), D3D11_GetImmediateContext());
    return Seconds(start);
}

double PlainRun(PLAIN_SHAPES* plain, const HarvoBench::LIBRARY_BINDINGS& bound, const std::vector<SHAPE_PLACE>& places,
                int width, int height)
{
    const HarvoBench::PLAIN_VARIANT own = HarvoBench::PlainVariants[0];
    return plain->Pipeline.Run(bound, own, sizeof(PLAIN_VERTEX), width, height, 0, Frames,
                               [&](ID3D11DeviceContext* context, int) {
                                   const float clear[4] = {0, 0, 0, 0};
                                   context->ClearRenderTargetView(D3D11State.TargetViews[0], clear);
                                   plain->DrawFrame(context, places);
                                   return true;
                               });
}

} // namespace

int main(int argc, char** argv)
{
    if (HarvoBench::LongRun(&argc, argv)) Frames = 30;
    int width = 0;
    int height = 0;
    if (!HarvoBench::StartOnDirect3D11(&width, &height)) return 1;
    SetBlendState(DRAW_BLEND_ALPHA, 255);
    std::vector<SHAPE_PLACE> places = Places(width, height);
    PLAIN_SHAPES plain;
    if (!plain.Create(width, height)) {
        std::printf("could not make the plain loop\n");
        return 1;
    }
    // The edge texture, its bilinear sampler and the blend state as the library binds them for a circle.
    RenderCircleAA(100, 100, Radius, Division, 0xFFFFFFFF, 1, 1.0f);
    Graphics_Platform_FlushVertexBatch(0);
    HarvoBench::LIBRARY_BINDINGS bound;
    bound.Take(D3D11_GetImmediateContext());
    std::vector<double> library, direct;
    std::vector<uint8_t> libraryPicture, plainPicture;
    for (int run = 0; run < Runs; run++) {
        library.push_back(2.0 * ShapesPerKind * Frames / LibraryRun(places));
        libraryPicture = HarvoBench::ReadDrawTarget();
        direct.push_back(2.0 * ShapesPerKind * Frames / PlainRun(&plain, bound, places, width, height));
        plainPicture = HarvoBench::ReadDrawTarget();
    }
    bound.Release();
    const double a = HarvoBench::Median(library), b = HarvoBench::Median(direct);
    const int drawn = HarvoBench::DifferentPixels(libraryPicture, std::vector<uint8_t>(libraryPicture.size(), 0));
    std::printf("anti-aliased shapes per second, %d circles (radius %g, %d divisions) and %d lines (thickness %g) "
                "per frame, %d frames, %dx%d, median of %d\n",
                ShapesPerKind, Radius, Division, ShapesPerKind, LineThickness, Frames, width, height, Runs);
    std::printf("  RenderCircleAA + RenderLineAA:          %12.0f\n", a);
    std::printf("  plain loop, same geometry:              %12.0f\n", b);
    std::printf("  ratio:                                  %12.2f\n", a / b);
    std::printf("  pixels differing by more than 2 levels: %12d of %d drawn\n",
                HarvoBench::DifferentPixels(libraryPicture, plainPicture), drawn);
    plain.Pipeline.Destroy();
    EndLibrary();
    return 0;
}
