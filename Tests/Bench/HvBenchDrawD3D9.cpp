// Throughput on Direct3D 9Ex: 20,000 filled 16 x 16 boxes a frame, and 1k,
// 10k and 50k alpha-blended 32 x 32 graphs a frame, through the library
// (RenderBox, RenderGraph: state cache, prologue and vertex batch) against a
// plain Direct3D 9 loop on the same device that writes the same quads into
// one D3DLOCK_DISCARD vertex buffer and draws them with one DrawPrimitive a
// frame. 60 frames each, an event query to finish; medians of three runs, the
// library and the plain loop taking turns.
// The library draws 2D through the base pixel shaders; the plain loop runs
// once with the fixed-function stages and once with the same shader objects
// bound (the untextured and textured type-0 base shaders, two and three
// instructions), the like-for-like figure.
#include "Harvo.h"
#include "HvBaseImage.h"
#include "HvGraphics.h"
#include "HvGraphicsD3D9Shader.h"
#include "HvGraphicsD3D9State.h"
#include "HvGraphicsGraph.h"
#include "HvWindow.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

using namespace Harvo;

namespace {

using Clock = std::chrono::steady_clock;

const int Frames = 60;
const int Runs = 3;
const int BoxesPerFrame = 20000;
const int BoxSize = 16;
const int SpriteSize = 32;

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// Waits until the device has carried out everything sent so far.
void FinishGpu()
{
    IDirect3DDevice9* device = Direct3DDevice9_GetDevice();
    IDirect3DQuery9* query = nullptr;
    if (device->CreateQuery(D3DQUERYTYPE_EVENT, &query) != S_OK) return;
    query->Issue(D3DISSUE_END);
    while (query->GetData(nullptr, 0, D3DGETDATA_FLUSH) == S_FALSE) {
    }
    query->Release();
}

int PlaceX(int i, int width, int size)
{
    return (i * 37) % (width - size);
}

int PlaceY(int i, int height, int size)
{
    return (i * 91) % (height - size);
}

double MedianOf(double (&rates)[Runs])
{
    std::sort(rates, rates + Runs);
    return rates[Runs / 2];
}

template <typename DRAW>
double Median(DRAW draw)
{
    double rates[Runs];
    for (double& rate : rates) rate = draw();
    return MedianOf(rates);
}

// The library and the plain loop take turns, so that the load of a shared machine falls on both alike.
template <typename LIBRARY, typename PLAIN>
void Compare(const char* what, LIBRARY library, PLAIN plain)
{
    double libraryRates[Runs];
    double plainRates[Runs];
    for (int i = 0; i < Runs; i++) {
        libraryRates[i] = library();
        plainRates[i] = plain();
    }
    double l = MedianOf(libraryRates);
    double p = MedianOf(plainRates);
    std::printf("  %-28s library %12.0f  plain %12.0f  ratio %.2f\n", what, l, p, l / p);
}

const char* SpriteLabel(int count)
{
    static char label[64];
    std::snprintf(label, sizeof(label), "%d 32x32 blended graphs", count);
    return label;
}

double LibraryBoxes(int width, int height)
{
    auto start = Clock::now();
    for (int frame = 0; frame < Frames; frame++) {
        for (int i = 0; i < BoxesPerFrame; i++) {
            int x = PlaceX(i + frame, width, BoxSize);
            int y = PlaceY(i + frame, height, BoxSize);
            RenderBox(x, y, x + BoxSize, y + BoxSize, static_cast<unsigned>(i * 2654435761u >> 8), 1);
        }
        Graphics_D3D9_FlushVertexBatch(0);
    }
    FinishGpu();
    return static_cast<double>(BoxesPerFrame) * Frames / Seconds(start);
}

double LibrarySprites(int count, int graph, int width, int height)
{
    SetBlendState(1, 200);
    auto start = Clock::now();
    for (int frame = 0; frame < Frames; frame++) {
        for (int i = 0; i < count; i++) {
            RenderGraph(PlaceX(i + frame, width, SpriteSize), PlaceY(i + frame, height, SpriteSize), graph, TRUE);
        }
        Graphics_D3D9_FlushVertexBatch(0);
    }
    FinishGpu();
    SetBlendState(0, 255);
    return static_cast<double>(count) * Frames / Seconds(start);
}

// The plain loop: one dynamic buffer locked with D3DLOCK_DISCARD, one DrawPrimitive a frame.
template <typename VERTEX, typename FILL>
double PlainLoop(int count, DWORD fvf, IDirect3DPixelShader9* shader, FILL fill)
{
    IDirect3DDevice9* device = Direct3DDevice9_GetDevice();
    device->SetVertexShader(nullptr);
    device->SetPixelShader(shader);
    IDirect3DVertexBuffer9* buffer = nullptr;
    UINT bytes = static_cast<UINT>(count) * 6 * sizeof(VERTEX);
    if (device->CreateVertexBuffer(bytes, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, fvf, D3DPOOL_DEFAULT, &buffer,
                                   nullptr) != S_OK) {
        return -1;
    }
    device->SetFVF(fvf);
    device->SetStreamSource(0, buffer, 0, sizeof(VERTEX));
    // The library's scene is closed first, so that it opens its own again at its next draw.
    Graphics_D3D9_EnsureSceneEnded();
    device->BeginScene();
    auto start = Clock::now();
    for (int frame = 0; frame < Frames; frame++) {
        void* data = nullptr;
        if (buffer->Lock(0, bytes, &data, D3DLOCK_DISCARD) != S_OK) break;
        VERTEX* v = static_cast<VERTEX*>(data);
        for (int i = 0; i < count; i++) v = fill(v, i, frame);
        buffer->Unlock();
        device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, count * 2);
    }
    device->EndScene();
    FinishGpu();
    double rate = static_cast<double>(count) * Frames / Seconds(start);
    device->SetStreamSource(0, nullptr, 0, 0);
    buffer->Release();
    // The library's cache no longer describes the device.
    Graphics_D3D9_StateCache_RefreshAll();
    return rate;
}

double PlainBoxes(int width, int height, IDirect3DPixelShader9* shader = nullptr)
{
    IDirect3DDevice9* device = Direct3DDevice9_GetDevice();
    device->SetTexture(0, nullptr);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    return PlainLoop<D3D9_VERTEX_2D>(BoxesPerFrame, D3D9_FVF_2D, shader, [width, height](D3D9_VERTEX_2D* v, int i, int frame) {
        float l = PlaceX(i + frame, width, BoxSize) - 0.5f;
        float t = PlaceY(i + frame, height, BoxSize) - 0.5f;
        float r = l + BoxSize;
        float b = t + BoxSize;
        D3DCOLOR c = 0xFF000000u | (i * 2654435761u >> 8);
        const D3D9_VERTEX_2D quad[6] = {{l, t, 0, 1, c}, {r, t, 0, 1, c}, {l, b, 0, 1, c},
                                        {r, b, 0, 1, c}, {l, b, 0, 1, c}, {r, t, 0, 1, c}};
        for (const D3D9_VERTEX_2D& q : quad) *v++ = q;
        return v;
    });
}

double PlainSprites(int count, IDirect3DTexture9* texture, int width, int height, IDirect3DPixelShader9* shader = nullptr)
{
    IDirect3DDevice9* device = Direct3DDevice9_GetDevice();
    device->SetTexture(0, texture);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    double rate = PlainLoop<D3D9_VERTEX_2D_TEX>(
        count, D3D9_FVF_2D_TEX, shader, [width, height](D3D9_VERTEX_2D_TEX* v, int i, int frame) {
            float l = PlaceX(i + frame, width, SpriteSize) - 0.5f;
            float t = PlaceY(i + frame, height, SpriteSize) - 0.5f;
            float r = l + SpriteSize;
            float b = t + SpriteSize;
            D3DCOLOR c = 0xC8FFFFFFu;
            const D3D9_VERTEX_2D_TEX quad[6] = {{l, t, 0, 1, c, 0, 0}, {r, t, 0, 1, c, 1, 0}, {l, b, 0, 1, c, 0, 1},
                                                {r, b, 0, 1, c, 1, 1}, {l, b, 0, 1, c, 0, 1}, {r, t, 0, 1, c, 1, 0}};
            for (const D3D9_VERTEX_2D_TEX& q : quad) *v++ = q;
            return v;
        });
    device->SetTexture(0, nullptr);
    return rate;
}

int MakeSprite()
{
    BASEIMAGE image = {};
    if (BaseImage_CreateARGB8(SpriteSize, SpriteSize, &image) < 0) return -1;
    for (int y = 0; y < SpriteSize; y++) {
        for (int x = 0; x < SpriteSize; x++) BaseImage_SetPixelRGBA(&image, x, y, x * 8, y * 8, 128, 160);
    }
    int graph = Graphics_CreateGraphFromBaseImages(&image, nullptr, 1, 0);
    BaseImage_Free(&image);
    return graph;
}

} // namespace

int main()
{
    WindowState.Settings.WindowMode = 1;
    WindowState.Settings.RunInBackground = 1;
    SetScreenMode(1280, 720, 32, 60);
    SetUseDirect3D11(FALSE);
    if (StartLibrary() < 0 || !Direct3DDevice9_IsCreated()) {
        std::printf("no Direct3D 9 device\n");
        return 1;
    }
    int width = 0;
    int height = 0;
    GetMainScreenSize(&width, &height);
    int sprite = MakeSprite();
    GRAPH_HANDLE* record = Graphics_GetGraphRecord(sprite, 0);
    if (record == nullptr || record->DrawInfoCount != 1) {
        std::printf("no sprite graph\n");
        EndLibrary();
        return 1;
    }
    IDirect3DTexture9* texture = Graphics_D3D9_TileTexture(record->DrawInfo[0].Tile);
    std::printf("Direct3D 9%s, %dx%d, %d frames a run, medians of %d runs (items per second)\n",
                Direct3D9_IsEx() ? "Ex" : "", width, height, Frames, Runs);
    // One unmeasured run of each first, so that first-use costs fall outside the figures.
    LibraryBoxes(width, height);
    PlainBoxes(width, height);
    LibrarySprites(1000, sprite, width, height);
    PlainSprites(1000, texture, width, height);
    Compare("20,000 16x16 boxes", [&] { return LibraryBoxes(width, height); },
            [&] { return PlainBoxes(width, height); });
    for (int count : {1000, 10000, 50000}) {
        Compare(SpriteLabel(count), [&] { return LibrarySprites(count, sprite, width, height); },
                [&] { return PlainSprites(count, texture, width, height); });
    }
    // The same figures against the plain loop running the library's own base shaders.
    IDirect3DPixelShader9* boxShader = Graphics_D3D9_BasePixelShader(0, 0, 0, 1);
    IDirect3DPixelShader9* spriteShader = Graphics_D3D9_BasePixelShader(1, 0, 0, 0);
    if (D3D9Backend.UseProgrammableShaders && boxShader != nullptr && spriteShader != nullptr) {
        std::printf("with the base shaders in both (library: %s)\n",
                    Graphics_D3D9_BaseShadersActive() ? "base shaders" : "stage programs");
        PlainBoxes(width, height, boxShader);
        Compare("20,000 16x16 boxes", [&] { return LibraryBoxes(width, height); },
                [&] { return PlainBoxes(width, height, boxShader); });
        for (int count : {1000, 10000, 50000}) {
            Compare(SpriteLabel(count), [&] { return LibrarySprites(count, sprite, width, height); },
                    [&] { return PlainSprites(count, texture, width, height, spriteShader); });
        }
        // The library with its stage programs, for the record.
        SetUseShadersOnD3D9(FALSE);
        double stagedBoxes = Median([&] { return LibraryBoxes(width, height); });
        double stagedSprites = Median([&] { return LibrarySprites(10000, sprite, width, height); });
        std::printf("  stage programs: boxes %.0f, 10000 graphs %.0f\n", stagedBoxes, stagedSprites);
        SetUseShadersOnD3D9(TRUE);
    }
    DisposeGraph(sprite);
    EndLibrary();
    return 0;
}
