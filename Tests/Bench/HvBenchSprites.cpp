// Frame rate of alpha-blended 32 x 32 sprites on Direct3D 11 at 0, 1000,
// 10000 and 50000 sprites a frame: through the library's RenderGraph (one
// graph, then the cells of one divided graph, which share its texture), and
// through a plain Direct3D 11 loop on the same device that writes the same
// quads into one dynamic vertex buffer and draws them with one call per frame,
// sampling the same texture with the library's own sampler and blend state;
// every frame first clears the colour and depth buffers, as the library does.
// A third run of the plain loop draws with the library's own pixel shader, to
// show what that shader (colour offset, alpha test) costs on its own.
// Every figure is the median of three runs.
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

const int SpriteSize = 32;
const int CellsAcross = 4;
const int CellCount = CellsAcross * CellsAcross;
const int Runs = 3;

// Frames a run draws, fewer for the heavy counts so that a run lasts about as long.
int FramesFor(int sprites)
{
    return sprites == 0 ? 2000 : sprites <= 1000 ? 300 : sprites <= 10000 ? 40 : 10;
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

// One run of the library: frames per second, and the draw calls of its last frame.
double LibraryFramesPerSecond(int sprites, const int* graphs, int graphCount, int width, int height, int* calls)
{
    int frames = FramesFor(sprites);
    SetBlendState(DRAW_BLEND_ALPHA, 255);
    auto start = Clock::now();
    for (int frame = 0; frame < frames; frame++) {
        int before = GraphicsState.DrawCallCount;
        ClearDrawTarget(nullptr);
        for (int i = 0; i < sprites; i++) {
            RenderGraph(SpriteX(i, frame, width), SpriteY(i, frame, height), graphs[i % graphCount], 1);
        }
        Graphics_Platform_FlushVertexBatch(0);
        *calls = GraphicsState.DrawCallCount - before;
    }
    FinishGpu(D3D11_GetDevice(), D3D11_GetImmediateContext());
    return frames / Seconds(start);
}

const char* PlainShader =
    "Texture2D t : register(t0); SamplerState s : register(s0);"
    "struct V { float2 p : POSITION; float2 uv : TEXCOORD; float4 c : COLOR; };"
    "struct P { float4 p : SV_POSITION; float4 c : COLOR0; float4 s : COLOR1; float2 uv : TEXCOORD0;"
    " float2 uv1 : TEXCOORD1; };"
    "P VS(V v) { P o; o.p = float4(v.p, 0, 1); o.c = v.c; o.s = 0; o.uv = v.uv; o.uv1 = 0; return o; }"
    "float4 PS(P p) : SV_TARGET { return t.Sample(s, p.uv) * p.c; }";

struct PLAIN_VERTEX {
    float X, Y, U, V;
    uint32_t Color;
};

// What the library had bound for its sprites: texture, sampler, blend state and pixel shader, taken
// over as they are.
struct LIBRARY_BINDINGS {
    ID3D11PixelShader* PixelShader = nullptr;
    ID3D11ShaderResourceView* Texture = nullptr;
    ID3D11SamplerState* Sampler = nullptr;
    ID3D11BlendState* Blend = nullptr;
    float TextureWidth = 1, TextureHeight = 1;

    void Take(ID3D11DeviceContext* context)
    {
        Release();
        context->PSGetShaderResources(0, 1, &Texture);
        context->PSGetSamplers(0, 1, &Sampler);
        float factor[4];
        UINT mask = 0;
        context->OMGetBlendState(&Blend, factor, &mask);
        context->PSGetShader(&PixelShader, nullptr, nullptr);
        if (Texture == nullptr) return;
        ID3D11Resource* resource = nullptr;
        Texture->GetResource(&resource);
        D3D11_TEXTURE2D_DESC desc = {};
        static_cast<ID3D11Texture2D*>(resource)->GetDesc(&desc);
        resource->Release();
        TextureWidth = static_cast<float>(desc.Width);
        TextureHeight = static_cast<float>(desc.Height);
    }

    void Release()
    {
        if (Texture != nullptr) Texture->Release();
        if (Sampler != nullptr) Sampler->Release();
        if (Blend != nullptr) Blend->Release();
        if (PixelShader != nullptr) PixelShader->Release();
        PixelShader = nullptr;
        Texture = nullptr;
        Sampler = nullptr;
        Blend = nullptr;
    }
};

struct PLAIN_LOOP {
    HarvoBench::PLAIN_SHADERS Shaders;
    ID3D11Buffer* Buffer = nullptr;

    bool Create(int maxSprites)
    {
        const D3D11_INPUT_ELEMENT_DESC elements[3] = {
            {"POSITION", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0},
            {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 8, D3D11_INPUT_PER_VERTEX_DATA, 0},
            {"COLOR", 0, DXGI_FORMAT_B8G8R8A8_UNORM, 0, 16, D3D11_INPUT_PER_VERTEX_DATA, 0}};
        if (!Shaders.Create(PlainShader, elements, 3)) return false;
        UINT bytes = static_cast<UINT>(std::max(maxSprites, 1)) * 6 * static_cast<UINT>(sizeof(PLAIN_VERTEX));
        D3D11_BUFFER_DESC desc = {bytes, D3D11_USAGE_DYNAMIC, D3D11_BIND_VERTEX_BUFFER, D3D11_CPU_ACCESS_WRITE, 0, 0};
        D3D11_GetDevice()->CreateBuffer(&desc, nullptr, &Buffer);
        return Buffer != nullptr;
    }

    void Destroy()
    {
        if (Buffer != nullptr) Buffer->Release();
        Buffer = nullptr;
        Shaders.Release();
    }

    // One run: frames per second. cellCount 0 samples the whole texture, else the cells of a grid;
    // libraryShader draws with the library's pixel shader (its constants as the library left them).
    double FramesPerSecond(int sprites, int cellCount, const LIBRARY_BINDINGS& bound, int width, int height,
                           bool libraryShader)
    {
        ID3D11Device* device = D3D11_GetDevice();
        ID3D11DeviceContext* context = D3D11_GetImmediateContext();
        ID3D11RenderTargetView* target = D3D11State.TargetViews[0];
        Shaders.Bind(Buffer, sizeof(PLAIN_VERTEX), width, height);
        if (libraryShader) context->PSSetShader(bound.PixelShader, nullptr, 0);
        context->PSSetShaderResources(0, 1, &bound.Texture);
        context->PSSetSamplers(0, 1, &bound.Sampler);
        context->OMSetBlendState(bound.Blend, nullptr, 0xFFFFFFFF);
        context->OMSetDepthStencilState(nullptr, 0);
        const float sx = 2.0f / width, sy = -2.0f / height;
        const float du = SpriteSize / bound.TextureWidth, dv = SpriteSize / bound.TextureHeight;
        const float clear[4] = {0, 0, 0, 0};
        // The depth buffer the library clears with the screen.
        ID3D11DepthStencilView* depth = D3D11State.DepthView != nullptr ? D3D11State.DepthView : D3D11Screen.DepthView;
        const uint32_t white = 0xFFFFFFFFu;
        int frames = FramesFor(sprites);
        auto start = Clock::now();
        for (int frame = 0; frame < frames; frame++) {
            context->ClearRenderTargetView(target, clear);
            if (depth != nullptr) context->ClearDepthStencilView(depth, D3D11_CLEAR_DEPTH, 1.0f, 0);
            if (sprites > 0) {
                D3D11_MAPPED_SUBRESOURCE mapped = {};
                if (context->Map(Buffer, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped) < 0) break;
                auto* v = static_cast<PLAIN_VERTEX*>(mapped.pData);
                for (int i = 0; i < sprites; i++) {
                    float l = SpriteX(i, frame, width) * sx - 1.0f;
                    float t = SpriteY(i, frame, height) * sy + 1.0f;
                    float r = l + SpriteSize * sx;
                    float b = t + SpriteSize * sy;
                    int cell = cellCount > 0 ? i % cellCount : 0;
                    float u0 = (cell % CellsAcross) * du, v0 = (cell / CellsAcross) * dv;
                    float u1 = u0 + du, v1 = v0 + dv;
                    const PLAIN_VERTEX quad[6] = {{l, t, u0, v0, white}, {r, t, u1, v0, white}, {l, b, u0, v1, white},
                                                  {r, b, u1, v1, white}, {l, b, u0, v1, white}, {r, t, u1, v0, white}};
                    for (const PLAIN_VERTEX& q : quad) *v++ = q;
                }
                context->Unmap(Buffer, 0);
                context->Draw(static_cast<UINT>(sprites) * 6, 0);
            }
        }
        FinishGpu(device, context);
        double rate = frames / Seconds(start);
        // The library's state cache sends everything again on its next draw.
        Graphics_D3D11_StateCache_RefreshAll();
        return rate;
    }
};

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Library and plain loop taking turns, three runs each; prints one line of medians.
void Measure(const char* what, int sprites, const int* graphs, int graphCount, int cellCount, PLAIN_LOOP* plain,
             int width, int height)
{
    std::vector<double> library, direct, shaded;
    int calls = 0;
    LIBRARY_BINDINGS bound;
    for (int run = 0; run < Runs; run++) {
        library.push_back(LibraryFramesPerSecond(sprites, graphs, graphCount, width, height, &calls));
        // The bindings of one sprite drawn the library's way.
        RenderGraph(0, 0, graphs[0], 1);
        Graphics_Platform_FlushVertexBatch(0);
        bound.Take(D3D11_GetImmediateContext());
        direct.push_back(plain->FramesPerSecond(sprites, cellCount, bound, width, height, false));
        shaded.push_back(plain->FramesPerSecond(sprites, cellCount, bound, width, height, true));
    }
    bound.Release();
    double a = Median(library), b = Median(direct), c = Median(shaded);
    std::printf("  %-14s %6d  %10.1f  %10.1f  %6.2f  %6d  %10.1f  %6.2f\n", what, sprites, a, b, a / b, calls, c, c / b);
}

} // namespace

int main()
{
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
    std::printf("32x32 alpha-blended sprites, frames per second (median of %d runs), %dx%d\n", Runs, width, height);
    std::printf("  %-14s %6s  %10s  %10s  %6s  %6s  %10s  %6s\n", "graph", "count", "library", "plain", "ratio", "calls",
                "plain+libPS", "ratio");
    int warmCalls = 0;
    LibraryFramesPerSecond(1000, &graph, 1, width, height, &warmCalls);
    for (int sprites : counts) Measure("one graph", sprites, &graph, 1, 0, &plain, width, height);
    for (int sprites : counts) {
        if (sprites > 0) Measure("divided cells", sprites, cells, CellCount, CellCount, &plain, width, height);
    }
    std::printf("  calls: the library's draw calls in its last frame; plain+libPS: the plain loop drawing with the\n"
                "  library's pixel shader, against the plain loop; built-in shaders: %s\n",
                Graphics_D3D11_ShadersAvailable() ? "yes" : "no");
    plain.Destroy();
    EndLibrary();
    return 0;
}
