// What the first skinned-model draw costs on Direct3D 9Ex ("--plain": plain
// Direct3D 9) with the built-in model shaders: the time of the model load and
// of its first draw through the shader path (waited for on the device), the
// model shader code unpacked for it and the process's private memory then.
// The times are medians of three cold rounds: between rounds the model shader
// archive is freed and its shader objects released, as at a new start. Then
// the private memory with every run of the archive unpacked.
#include "HvBenchD3D9.h"
#include "HvBenchSkinTube.h"

#include "HvGraphicsD3D9Shader.h"
#include "HvGraphicsPlatform.h"
#include "HvModelD3D9.h"

#include <cstring>

using namespace Harvo;
using namespace HarvoBench;
using namespace HarvoBench::SkinTube;

namespace {

// Megabytes of model shader code unpacked now.
double UnpackedMB()
{
    return D3D9Shaders.Model.Carried->UnpackedBytes / 1e6;
}

int RunsUnpacked()
{
    const SHADER_BLOCK_ARCHIVE* runs = D3D9Shaders.Model.Carried;
    int count = 0;
    for (int b = 0; b < runs->BlockCount; b++) count += runs->Blocks[b].Code != nullptr ? 1 : 0;
    return count;
}

// The private memory with every run of the model shaders unpacked, as a model load used to unpack them.
void PrintWithEveryRun()
{
    if (!Graphics_D3D9_UnpackModelShaderArchive()) return;
    SHADER_BLOCK_ARCHIVE* runs = D3D9Shaders.Model.Carried;
    for (int i = 0; i < runs->EntryCount; i++) ShaderArchiveText_EntryCode(runs, i);
    double now = 0, peak = 0;
    PrivateMiB(&now, &peak);
    std::printf("  with every run unpacked (%.2f MB): private memory %.1f MiB (peak %.1f)\n", UnpackedMB(), now, peak);
}

struct ROUND {
    double Load, Draw;
    bool ShaderPath;
};

ROUND ColdRound()
{
    Graphics_D3D9_StateCache_ClearVertexShader(0);
    Graphics_D3D9_StateCache_ClearPixelShader(0);
    Graphics_D3D9_ReleaseBlockObjects(1);
    Graphics_D3D9_FreeModelShaderArchive();
    ROUND r = {};
    Clock::time_point start = Clock::now();
    int model = MV1LoadModelFromImage(Tag, static_cast<int>(sizeof Tag));
    r.Load = Seconds(start);
    if (model < 0) return r;
    MV1SetModelPosition(model, VEC3{640, 360, 0});
    int before = ModelD3D9State.ShaderPathLists;
    start = Clock::now();
    MV1RenderModel(model);
    FlushPendingDraws();
    WaitForD3D9Device();
    r.Draw = Seconds(start);
    r.ShaderPath = ModelD3D9State.ShaderPathLists > before;
    MV1DeleteModelHandle(model);
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    const bool plain = argc > 1 && std::strcmp(argv[1], "--plain") == 0;
    SetUseDirect3DVersion(plain ? 1 : 2);
    int width = 0, height = 0;
    if (!StartWindowed(&width, &height, "no Direct3D 9 device") || GraphicsPlatform.Api != GRAPHICS_PLATFORM_D3D9) {
        if (GraphicsPlatform.Api != GRAPHICS_PLATFORM_D3D9) std::printf("no Direct3D 9 device\n");
        return 1;
    }
    MV1AddModelLoaderFunction(Loader);
    double startNow = 0, startPeak = 0;
    PrivateMiB(&startNow, &startPeak);
    std::vector<double> loads, draws;
    double unpacked = 0, now = 0, peak = 0;
    int runs = 0;
    bool shaderPath = true;
    for (int round = 0; round < Rounds; round++) {
        ROUND r = ColdRound();
        loads.push_back(r.Load * 1e3);
        draws.push_back(r.Draw * 1e3);
        shaderPath = shaderPath && r.ShaderPath;
        if (round > 0) continue;
        unpacked = UnpackedMB();
        runs = RunsUnpacked();
        PrivateMiB(&now, &peak);
    }
    std::printf("%s, skinned tube of %d vertices on %d bones (medians of %d cold rounds)\n",
                plain ? "Direct3D 9" : "Direct3D 9Ex", Rings * Around, BoneCount, Rounds);
    std::printf("  model load %.1f ms, first draw %.1f ms, together %.1f ms%s\n", Median(loads), Median(draws),
                Median(loads) + Median(draws), shaderPath ? "" : "  (the lists did not take the shader path)");
    std::printf("  model shader code unpacked: %.2f MB in %d of %d runs; private memory %.1f MiB before the load, "
                "%.1f MiB after the first draw (peak %.1f)\n",
                unpacked, runs, D3D9Shaders.Model.Carried->BlockCount, startNow, now, peak);
    PrintWithEveryRun();
    MV1RemoveModelLoaderFunction(Loader);
    EndLibrary();
    return 0;
}
