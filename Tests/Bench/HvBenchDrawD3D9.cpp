// Throughput on Direct3D 9Ex: 20,000 filled 16 x 16 boxes a frame, and 1k,
// 10k and 50k alpha-blended 32 x 32 graphs a frame, through the library
// (RenderBox, RenderGraph: state cache, prologue and vertex batch) against a
// plain Direct3D 9 loop on the same device that writes the same quads into
// one D3DLOCK_DISCARD vertex buffer and draws them with one DrawPrimitive a
// frame. About 100,000 items a run (2 to 60 frames; 60 frames in the long
// run), an event query to finish; medians of three runs, the library and the
// plain loop taking turns, with the CPU seconds of both.
// First both draw through the fixed-function stages (the library with its
// shaders switched off), then through the same shader objects (the library's
// untextured and textured type-0 base shaders, bound by hand in the plain
// loop). Before each case one frame of each is read back: the pictures must
// be equal, or the figures compare different work. Arguments pick cases:
// "boxes", "1000", "10000", "50000", "fixed", "shaders".
#include "Harvo.h"
#include "HvBaseImage.h"
#include "HvBenchD3D9.h"
#include "HvGraphics.h"
#include "HvGraphicsD3D9Shader.h"
#include "HvGraphicsD3D9State.h"
#include "HvGraphicsGraph.h"
#include "HvTestReadBack.h"
#include "HvWindow.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace Harvo;

namespace {

using HarvoBench::Clock;
using HarvoBench::Seconds;

const int Runs = 3;
const int BoxesPerFrame = 20000;
const int BoxSize = 16;
const int SpriteSize = 32;

bool LongRun = false;

// Frames a run for a case of `items` a frame: 60 in the long run, else about 100,000 items.
int FramesFor(int items)
{
    return LongRun ? 60 : std::clamp(100000 / items, 2, 60);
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

double FileTimeSeconds(const FILETIME& t)
{
    return (static_cast<uint64_t>(t.dwHighDateTime) << 32 | t.dwLowDateTime) * 1e-7;
}

// CPU seconds used so far by the whole process and by this thread.
struct CPU_TIMES {
    double Process;
    double Thread;
};

CPU_TIMES CpuTimes()
{
    FILETIME created, exited, kernel, user;
    CPU_TIMES times = {};
    if (GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) {
        times.Process = FileTimeSeconds(kernel) + FileTimeSeconds(user);
    }
    if (GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user)) {
        times.Thread = FileTimeSeconds(kernel) + FileTimeSeconds(user);
    }
    return times;
}

// One run's rate; its CPU seconds (process, this thread) are added to the totals.
template <typename DRAW>
double Timed(DRAW draw, CPU_TIMES& totals)
{
    CPU_TIMES before = CpuTimes();
    double rate = draw();
    CPU_TIMES after = CpuTimes();
    totals.Process += after.Process - before.Process;
    totals.Thread += after.Thread - before.Thread;
    return rate;
}

// The library and the plain loop take turns, so that the load of a shared machine falls on both alike.
template <typename LIBRARY, typename PLAIN>
void Compare(const char* what, LIBRARY library, PLAIN plain)
{
    double libraryRates[Runs];
    double plainRates[Runs];
    CPU_TIMES libraryCpu = {};
    CPU_TIMES plainCpu = {};
    for (int i = 0; i < Runs; i++) {
        libraryRates[i] = Timed(library, libraryCpu);
        plainRates[i] = Timed(plain, plainCpu);
    }
    double l = MedianOf(libraryRates);
    double p = MedianOf(plainRates);
    std::printf("  %-28s library %10.0f  plain %10.0f  ratio %.2f  (CPU s, process/main thread: %.1f/%.1f, "
                "%.1f/%.1f)\n",
                what, l, p, l / p, libraryCpu.Process, libraryCpu.Thread, plainCpu.Process, plainCpu.Thread);
    std::fflush(stdout);
}

const char* SpriteLabel(int count)
{
    static char label[64];
    std::snprintf(label, sizeof(label), "%d 32x32 blended graphs", count);
    return label;
}

double LibraryBoxes(int width, int height, int frames)
{
    auto start = Clock::now();
    for (int frame = 0; frame < frames; frame++) {
        for (int i = 0; i < BoxesPerFrame; i++) {
            int x = PlaceX(i + frame, width, BoxSize);
            int y = PlaceY(i + frame, height, BoxSize);
            RenderBox(x, y, x + BoxSize, y + BoxSize, static_cast<unsigned>(i * 2654435761u >> 8), 1);
        }
        Graphics_D3D9_FlushVertexBatch(0);
    }
    HarvoBench::WaitForD3D9Device();
    return static_cast<double>(BoxesPerFrame) * frames / Seconds(start);
}

double LibrarySprites(int count, int graph, int width, int height, int frames)
{
    SetBlendState(1, 200);
    auto start = Clock::now();
    for (int frame = 0; frame < frames; frame++) {
        for (int i = 0; i < count; i++) {
            RenderGraph(PlaceX(i + frame, width, SpriteSize), PlaceY(i + frame, height, SpriteSize), graph, TRUE);
        }
        Graphics_D3D9_FlushVertexBatch(0);
    }
    HarvoBench::WaitForD3D9Device();
    SetBlendState(0, 255);
    return static_cast<double>(count) * frames / Seconds(start);
}

// The plain loop: one dynamic buffer locked with D3DLOCK_DISCARD, one DrawPrimitive a frame.
template <typename VERTEX, typename FILL>
double PlainLoop(int count, DWORD fvf, IDirect3DPixelShader9* shader, int frames, FILL fill)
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
    for (int frame = 0; frame < frames; frame++) {
        void* data = nullptr;
        if (buffer->Lock(0, bytes, &data, D3DLOCK_DISCARD) != S_OK) break;
        VERTEX* v = static_cast<VERTEX*>(data);
        for (int i = 0; i < count; i++) v = fill(v, i, frame);
        buffer->Unlock();
        device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, count * 2);
    }
    device->EndScene();
    HarvoBench::WaitForD3D9Device();
    double rate = static_cast<double>(count) * frames / Seconds(start);
    device->SetStreamSource(0, nullptr, 0, 0);
    buffer->Release();
    // The library's cache no longer describes the device: its states go back, and nothing may change the
    // device after this (the library would trust a cache that no longer holds).
    Graphics_D3D9_StateCache_RefreshAll();
    return rate;
}

double PlainBoxes(int width, int height, IDirect3DPixelShader9* shader, int frames)
{
    IDirect3DDevice9* device = Direct3DDevice9_GetDevice();
    device->SetTexture(0, nullptr);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    return PlainLoop<D3D9_VERTEX_2D>(BoxesPerFrame, D3D9_FVF_2D, shader, frames, [width, height](D3D9_VERTEX_2D* v, int i, int frame) {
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

double PlainSprites(int count, IDirect3DTexture9* texture, int width, int height, IDirect3DPixelShader9* shader,
                    int frames)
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
        count, D3D9_FVF_2D_TEX, shader, frames, [width, height](D3D9_VERTEX_2D_TEX* v, int i, int frame) {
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

// The cases to run: all, or those named on the command line, so that one figure can be timed alone.
struct CASE_FILTER {
    int Count;
    char** Names;
};

bool Wanted(const CASE_FILTER& filter, const char* name, const char* group)
{
    bool named = false;
    bool grouped = false;
    bool anyName = false;
    bool anyGroup = false;
    for (int i = 0; i < filter.Count; i++) {
        bool isGroup = std::strcmp(filter.Names[i], "fixed") == 0 || std::strcmp(filter.Names[i], "shaders") == 0;
        (isGroup ? anyGroup : anyName) = true;
        if (std::strcmp(filter.Names[i], isGroup ? group : name) == 0) (isGroup ? grouped : named) = true;
    }
    return (!anyName || named) && (!anyGroup || grouped);
}

// One frame of each on a cleared target: the figures compare like work only when both draw the same picture.
template <typename LIBRARY, typename PLAIN>
int DifferingPixels(LIBRARY library, PLAIN plain)
{
    SetClearColor(0, 0, 0, 0);
    ClearDrawTarget(nullptr);
    library();
    std::vector<HarvoTest::PIXEL> first = HarvoTest::ReadD3D9DrawTarget();
    ClearDrawTarget(nullptr);
    plain();
    std::vector<HarvoTest::PIXEL> second = HarvoTest::ReadD3D9DrawTarget();
    if (first.empty() || first.size() != second.size()) return -1;
    int differing = 0;
    for (size_t i = 0; i < first.size(); i++) {
        const HarvoTest::PIXEL& a = first[i];
        const HarvoTest::PIXEL& b = second[i];
        differing += a.R != b.R || a.G != b.G || a.B != b.B;
    }
    return differing;
}

// Checks the pictures first, then times the case of `items` a frame.
template <typename LIBRARY, typename PLAIN>
void CheckAndCompare(const char* what, int items, LIBRARY library, PLAIN plain)
{
    int differing = DifferingPixels([&] { library(1); }, [&] { plain(1); });
    if (differing != 0) std::printf("  %s: the pictures differ (%d pixels)\n", what, differing);
    const int frames = FramesFor(items);
    Compare(what, [&] { return library(frames); }, [&] { return plain(frames); });
}

void CompareAll(const CASE_FILTER& filter, const char* group, int sprite, IDirect3DTexture9* texture, int width,
                int height, IDirect3DPixelShader9* boxShader, IDirect3DPixelShader9* spriteShader)
{
    if (Wanted(filter, "boxes", group)) {
        CheckAndCompare("20,000 16x16 boxes", BoxesPerFrame, [&](int frames) { return LibraryBoxes(width, height, frames); },
                        [&](int frames) { return PlainBoxes(width, height, boxShader, frames); });
    }
    for (int count : {1000, 10000, 50000}) {
        char name[16];
        std::snprintf(name, sizeof(name), "%d", count);
        if (!Wanted(filter, name, group)) continue;
        CheckAndCompare(
            SpriteLabel(count), count, [&](int frames) { return LibrarySprites(count, sprite, width, height, frames); },
            [&](int frames) { return PlainSprites(count, texture, width, height, spriteShader, frames); });
    }
}

} // namespace

int main(int argc, char** argv)
{
    LongRun = HarvoBench::LongRun(&argc, argv);
    CASE_FILTER filter = {argc - 1, argv + 1};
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
    std::printf("Direct3D 9%s, %dx%d, %s a run, medians of %d runs (items per second)\n",
                Direct3D9_IsEx() ? "Ex" : "", width, height, LongRun ? "60 frames" : "about 100,000 items", Runs);
    IDirect3DPixelShader9* boxShader = Graphics_D3D9_BasePixelShader(0, 0, 0, 1);
    IDirect3DPixelShader9* spriteShader = Graphics_D3D9_BasePixelShader(1, 0, 0, 0);
    bool shaders = D3D9Backend.UseProgrammableShaders && boxShader != nullptr && spriteShader != nullptr;
    // One unmeasured run of each first, so that first-use costs fall outside the figures.
    SetUseShadersOnD3D9(FALSE);
    LibraryBoxes(width, height, FramesFor(BoxesPerFrame));
    PlainBoxes(width, height, nullptr, FramesFor(BoxesPerFrame));
    LibrarySprites(1000, sprite, width, height, FramesFor(1000));
    PlainSprites(1000, texture, width, height, nullptr, FramesFor(1000));
    std::printf("fixed-function stages in both (library: %s)\n",
                Graphics_D3D9_BaseShadersActive() ? "base shaders" : "stage programs");
    CompareAll(filter, "fixed", sprite, texture, width, height, nullptr, nullptr);
    if (shaders) {
        // The library's own base shaders, bound by hand in the plain loop.
        SetUseShadersOnD3D9(TRUE);
        LibrarySprites(1000, sprite, width, height, FramesFor(1000));
        PlainSprites(1000, texture, width, height, spriteShader, FramesFor(1000));
        std::printf("base shaders in both (library: %s)\n",
                    Graphics_D3D9_BaseShadersActive() ? "base shaders" : "stage programs");
        CompareAll(filter, "shaders", sprite, texture, width, height, boxShader, spriteShader);
    }
    DisposeGraph(sprite);
    EndLibrary();
    return 0;
}
