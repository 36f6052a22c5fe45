// What the first standard 3D draws hold of the built-in standard 3D shaders,
// on Direct3D 11 or ("--d3d9") Direct3D 9Ex: four scenes of lit quads (no
// lighting, one directional light, a point light with fog, four lights),
// then the shader code unpacked for them and the process's private memory.
// Direct3D 11 unpacks its whole archive on the first 3D draw; Direct3D 9Ex
// unpacks blocks, so its line also gives the blocks the code lies in and the
// memory with every block unpacked.
#include "HvBenchD3D11.h"
#include "HvBenchD3D9.h"

#include "HvGraphicsD3D11Shader.h"
#include "HvGraphicsD3D9Shader.h"
#include "HvGraphicsPlatform.h"

#include <cstring>
#include <vector>

using namespace Harvo;
using namespace HarvoBench;

namespace {

// An orthographic camera on which world x and y are screen pixels.
void PixelCamera(int width, int height)
{
    SetCameraClipRangeD(1.0, 3000.0);
    UseOrthographicCameraD(height);
    PointCameraD(VEC3D{width / 2.0, height / 2.0, -1000.0}, VEC3D{width / 2.0, height / 2.0, 0.0});
}

// A row of eight quads facing the camera at height y.
void Quads(float y)
{
    std::vector<VERTEX_3D_NORMAL> v;
    auto vertex = [](float x, float y) {
        VERTEX_3D_NORMAL p = {};
        p.Position = VEC3{x, y, 0};
        p.Normal = VEC3{0, 0, -1};
        p.Diffuse = COLOR_BGRA8{255, 255, 255, 255};
        p.Specular = COLOR_BGRA8{255, 255, 255, 255};
        return p;
    };
    for (int i = 0; i < 8; i++) {
        float x = 40.0f + 120.0f * i;
        for (const VEC3& c : {VEC3{0, 0, 0}, VEC3{100, 0, 0}, VEC3{0, 100, 0}, VEC3{0, 100, 0}, VEC3{100, 0, 0},
                              VEC3{100, 100, 0}}) {
            v.push_back(vertex(x + c.x, y + c.y));
        }
    }
    // Graph -5 draws untextured.
    if (RenderPrimitives3D(v.data(), static_cast<int>(v.size()), 4, -5, 0) != 0) std::printf("a draw failed\n");
}

void DrawScenes()
{
    EnableLighting(0);
    Quads(40);
    EnableLighting(1);
    SetDefaultLightDirectional(VEC3{0.3f, -0.2f, 1.0f});
    Quads(160);
    SetDefaultLightPoint(VEC3{400, 300, -60}, 600.0f, 0.2f, 0.002f, 0.0f);
    EnableFog(1);
    SetFogRange(500.0f, 1500.0f);
    Quads(280);
    EnableFog(0);
    int lights[3] = {CreatePointLight(VEC3{200, 400, -50}, 500, 1, 0, 0), CreatePointLight(VEC3{600, 400, -50}, 500, 1, 0, 0),
                     CreatePointLight(VEC3{900, 400, -50}, 500, 1, 0, 0)};
    Quads(400);
    for (int l : lights) DisposeLight(l);
    EnableLighting(0);
    FlushPendingDraws();
}

int BlocksUnpacked(const SHADER_BLOCK_ARCHIVE* a)
{
    int count = 0;
    for (int b = 0; b < a->BlockCount; b++) count += a->Blocks[b].Code != nullptr ? 1 : 0;
    return count;
}

// Every block unpacked through the back-end's own entry look-up.
void UnpackEveryBlock(SHADER_BLOCK_ARCHIVE* runs)
{
    for (int i = 0; i < runs->EntryCount; i++) ShaderArchiveText_EntryCode(runs, i);
}

} // namespace

int main(int argc, char** argv)
{
    const bool d3d9 = argc > 1 && std::strcmp(argv[1], "--d3d9") == 0;
    int width = 0, height = 0;
    if (d3d9) {
        SetUseDirect3DVersion(2);
        if (!StartWindowed(&width, &height, "no Direct3D 9 device") || GraphicsPlatform.Api != GRAPHICS_PLATFORM_D3D9) {
            std::printf("no Direct3D 9 device\n");
            return 1;
        }
    } else if (!StartOnDirect3D11(&width, &height)) {
        return 1;
    }
    PixelCamera(width, height);
    double before = 0, beforePeak = 0;
    PrivateMiB(&before, &beforePeak);
    DrawScenes();
    if (d3d9) WaitForD3D9Device();
    double now = 0, peak = 0;
    PrivateMiB(&now, &peak);
    std::printf("%s, standard 3D shaders after four scenes (unlit, directional, point and fog, four lights)\n",
                d3d9 ? "Direct3D 9Ex" : "Direct3D 11");
    if (!d3d9) {
        std::printf("  code unpacked: %.2f MB (the whole archive); private memory %.1f MiB before the draws, "
                    "%.1f MiB after them\n",
                    D3D11DefaultShaderArchive.Base.BufferSize / 1e6, before, now);
        EndLibrary();
        return 0;
    }
    SHADER_BLOCK_ARCHIVE* held = D3D9Shaders.Default.Carried;
    const double unpacked = held->UnpackedBytes / 1e6;
    const int blocks = BlocksUnpacked(held);
    UnpackEveryBlock(held);
    double all = 0, allPeak = 0;
    PrivateMiB(&all, &allPeak);
    std::printf("  code unpacked: %.2f MB in %d of %d blocks of %d; private memory %.1f MiB before the draws, "
                "%.1f MiB after them\n",
                unpacked, blocks, held->BlockCount, held->BlockEntries, before, now);
    std::printf("  with every block unpacked (%.2f MB): private memory %.1f MiB\n", held->UnpackedBytes / 1e6,
                all);
    EndLibrary();
    return 0;
}
