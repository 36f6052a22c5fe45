// Throughput of filled 16 x 16 boxes on Direct3D 11: through the library's
// RenderBox (state cache, prologue and vertex batch), and through a plain
// Direct3D 11 loop on the same device that writes the same quads into one
// dynamic vertex buffer and draws them with one call per frame, once with its
// own pixel shader and once with the one the library drew its boxes with (to
// show what that shader costs on its own). Library and plain loop take turns
// for three rounds; the lines print the medians and the ratios.
#include "HvBenchD3D11.h"
#include "HvGraphicsPlatform.h"

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Harvo;
using HarvoBench::Clock;
using HarvoBench::FinishGpu;
using HarvoBench::Seconds;

namespace {

const int BoxesPerFrame = 20000;
const int Frames = 60;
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

double LibraryBoxesPerSecond(int width, int height)
{
    auto start = Clock::now();
    for (int frame = 0; frame < Frames; frame++) {
        for (int i = 0; i < BoxesPerFrame; i++) {
            int x = BoxX(i + frame, width);
            int y = BoxY(i + frame, height);
            RenderBox(x, y, x + BoxSize, y + BoxSize, 0xFF000000u | static_cast<unsigned>(i * 2654435761u >> 8), 1);
        }
        Graphics_Platform_FlushVertexBatch(0);
    }
    FinishGpu(D3D11_GetDevice(), D3D11_GetImmediateContext());
    return static_cast<double>(BoxesPerFrame) * Frames / Seconds(start);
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

// libraryShader: the pixel shader the library has bound, with its constants as they are.
double PlainBoxesPerSecond(int width, int height, ID3D11PixelShader* libraryShader)
{
    const D3D11_INPUT_ELEMENT_DESC elements[2] = {
        {"POSITION", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0},
        {"COLOR", 0, DXGI_FORMAT_B8G8R8A8_UNORM, 0, 8, D3D11_INPUT_PER_VERTEX_DATA, 0}};
    HarvoBench::PLAIN_SHADERS shaders;
    if (!shaders.Create(PlainShader, elements, 2)) {
        shaders.Release();
        return -1;
    }
    ID3D11Device* device = D3D11_GetDevice();
    ID3D11DeviceContext* context = D3D11_GetImmediateContext();
    ID3D11Buffer* buffer = nullptr;
    UINT bytes = BoxesPerFrame * 6 * sizeof(PLAIN_VERTEX);
    D3D11_BUFFER_DESC desc = {bytes, D3D11_USAGE_DYNAMIC, D3D11_BIND_VERTEX_BUFFER, D3D11_CPU_ACCESS_WRITE, 0, 0};
    device->CreateBuffer(&desc, nullptr, &buffer);
    shaders.Bind(buffer, sizeof(PLAIN_VERTEX), width, height);
    if (libraryShader != nullptr) context->PSSetShader(libraryShader, nullptr, 0);
    context->OMSetBlendState(nullptr, nullptr, 0xFFFFFFFF);
    float sx = 2.0f / width;
    float sy = -2.0f / height;
    auto start = Clock::now();
    for (int frame = 0; frame < Frames; frame++) {
        D3D11_MAPPED_SUBRESOURCE mapped = {};
        if (context->Map(buffer, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped) < 0) break;
        auto* v = static_cast<PLAIN_VERTEX*>(mapped.pData);
        for (int i = 0; i < BoxesPerFrame; i++) {
            float l = BoxX(i + frame, width) * sx - 1.0f;
            float t = BoxY(i + frame, height) * sy + 1.0f;
            float r = l + BoxSize * sx;
            float b = t + BoxSize * sy;
            uint32_t c = 0xFF000000u | (i * 2654435761u >> 8);
            PLAIN_VERTEX quad[6] = {{l, t, c}, {r, t, c}, {l, b, c}, {r, b, c}, {l, b, c}, {r, t, c}};
            for (const PLAIN_VERTEX& q : quad) *v++ = q;
        }
        context->Unmap(buffer, 0);
        context->Draw(BoxesPerFrame * 6, 0);
    }
    FinishGpu(device, context);
    double rate = static_cast<double>(BoxesPerFrame) * Frames / Seconds(start);
    buffer->Release();
    shaders.Release();
    // The library's state cache sends everything again on its next draw.
    Graphics_D3D11_StateCache_RefreshAll();
    return rate;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main()
{
    int width = 0;
    int height = 0;
    if (!HarvoBench::StartOnDirect3D11(&width, &height)) return 1;
    LibraryBoxesPerSecond(width, height);
    std::vector<double> library, plain, shaded;
    for (int round = 0; round < Rounds; round++) {
        library.push_back(LibraryBoxesPerSecond(width, height));
        ID3D11PixelShader* shader = nullptr;
        D3D11_GetImmediateContext()->PSGetShader(&shader, nullptr, nullptr);
        plain.push_back(PlainBoxesPerSecond(width, height, nullptr));
        shaded.push_back(PlainBoxesPerSecond(width, height, shader));
        if (shader != nullptr) shader->Release();
    }
    double a = Median(library), b = Median(plain), c = Median(shaded);
    std::printf("16x16 filled boxes per second, %d per frame, %d frames, %dx%d, median of %d rounds\n", BoxesPerFrame,
                Frames, width, height, Rounds);
    std::printf("  %-24s %12s  %12s  %6s\n", "", "library", "plain", "ratio");
    std::printf("  %-24s %12.0f  %12.0f  %6.2f\n", "RenderBox", a, b, a / b);
    std::printf("  %-24s %12.0f  %12.0f  %6.2f\n", "plain, library's shader", c, b, c / b);
    std::printf("  built-in shaders: %s\n", Graphics_D3D11_ShadersAvailable() ? "yes" : "no");
    EndLibrary();
    return 0;
}
