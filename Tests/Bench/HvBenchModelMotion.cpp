// Frame times of a 3D scene with a PMX model playing its baked VMD motion, half
// a motion frame a screen frame, drawn and presented 320 times: the worst
// frame against the median frame, and where the worst frames fall. Rows: the
// model's rigid bodies baked into the motion, its textures filtered
// anisotropically up to the model's default of 16; the same with a maximum
// anisotropy of 1; the motion without the simulated bodies. At a few frames
// (20 and 257 at 1280 x 720) the baked bodies turn a quad of the strip edge-on
// to the camera: a triangle hundredths of a pixel wide, whose texture
// coordinates change by a whole texture across it. Mesa's llvmpipe (under
// Wine's Direct3D here) filters such a pixel anisotropically by visiting every
// texel of the footprint those derivatives span, where a device takes at most
// 16 samples, and that one frame takes 0.3 to 1.5 s.
// Each run starts the library afresh, so that nothing made for the device
// outlives it; medians of three runs, on the back-end named by
// --backend=d3d9ex or d3d9 (Direct3D 11 otherwise).
#include "HvBenchCommon.h"
#include "HvTestModelFiles.h"

#include "HvGraphics.h"

#include <string>

using namespace Harvo;
using namespace HarvoTest;

namespace {

const int Frames = 320;
enum { BAKED_PHYSICS, NO_ANISOTROPY, NO_PHYSICS };
const char* const SCENES[] = {"rigid bodies baked in", "the same, anisotropy 1", "no rigid bodies simulated"};

void WriteBytes(const std::wstring& path, const std::vector<uint8_t>& bytes)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

// The sample model spread into a strip of 64 quadrangles, each of the two materials on half of them.
PmxFile Model()
{
    PmxFile f = SamplePmx();
    PmxFile out = f;
    out.Vertices.clear();
    out.Indices.clear();
    for (int q = 0; q < 64; q++) {
        uint32_t first = static_cast<uint32_t>(out.Vertices.size());
        for (PmxVertex v : f.Vertices) {
            v.Position[0] += static_cast<float>(q % 8) - 4.0f;
            v.Position[1] += static_cast<float>(q / 8) - 4.0f;
            out.Vertices.push_back(v);
        }
        for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) out.Indices.push_back(first + i);
    }
    out.Materials[0].IndexCount = 6 * 32;
    out.Materials[1].IndexCount = 6 * 32;
    return out;
}

// The centre bone swaying and the leg turning, keyed every ten frames to frame 300, and the morph.
VmdFile Motion()
{
    VmdFile v;
    for (uint32_t frame = 0; frame <= 300; frame += 10) {
        float s = static_cast<float>(frame % 20 == 0 ? 1 : -1);
        VmdBoneKey center = {"\x83\x5a\x83\x93\x83\x5e\x81\x5b", frame, {0.2f * s, 0, 0}, {0, 0, 0, 1}, {}, false};
        VmdBoneKey leg = {"leg", frame, {0, 0, 0}, {0, 0, 0.2f * s, 0.98f}, {}, false};
        for (VmdBoneKey* k : {&center, &leg}) {
            for (auto& c : k->Curve) {
                c[0] = 20;
                c[1] = 20;
                c[2] = 107;
                c[3] = 107;
            }
            v.Bones.push_back(*k);
        }
        v.Morphs.push_back({"smile", frame, s > 0 ? 1.0f : 0.0f});
    }
    return v;
}

struct RUN {
    double Median;
    double Worst;
    int WorstFrame;
};

// One run: start, load, draw the frames; false when the library did not start or the model did not load.
bool Run(const std::wstring& model, int scene, RUN* out)
{
    int width = 0, height = 0;
    if (!HarvoBench::StartWindowed(&width, &height, "the library did not start")) return false;
    // Mode 0 bakes the rigid bodies into the motion; mode 2 leaves them to steps the program does not make.
    MV1SetLoadModelUsePhysicsMode(scene == NO_PHYSICS ? 2 : 0);
    int handle = MV1LoadModelFromFileW(model.c_str());
    if (handle < 0) {
        std::printf("the model did not load\n");
        EndLibrary();
        return false;
    }
    SetDrawTargetScreen(-2);
    SetCameraClipRange(1.0f, 200.0f);
    PointCamera(VEC3{0, 0, -20}, VEC3{0, 0, 0});
    int slot = MV1AttachAnimSet(handle, 0);
    if (scene == NO_ANISOTROPY) MV1SetMaxAnisotropy(handle, 1);
    std::vector<double> times;
    for (int frame = 0; frame < Frames; frame++) {
        HarvoBench::Clock::time_point start = HarvoBench::Clock::now();
        MV1SetAttachedAnimTime(handle, slot, 0.5f * static_cast<float>(frame));
        ClearDrawTarget(nullptr);
        MV1RenderModel(handle);
        PresentScreen();
        times.push_back(HarvoBench::Seconds(start));
    }
    MV1DeleteModelHandle(handle);
    EndLibrary();
    // The first frames make the buffers and the shaders every model needs at its first draw.
    std::vector<double> steady(times.begin() + 5, times.end());
    out->Median = HarvoBench::Median(steady);
    out->Worst = 0;
    out->WorstFrame = -1;
    for (int i = 5; i < Frames; i++) {
        if (times[i] <= out->Worst) continue;
        out->Worst = times[i];
        out->WorstFrame = i;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--backend=d3d9ex") == 0) SetUseDirect3D11(FALSE);
        if (std::strcmp(argv[i], "--backend=d3d9") == 0) SetUseDirect3DVersion(1);
    }
    wchar_t folder[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, folder);
    const std::wstring model = std::wstring(folder) + L"hv_bench_motion.pmx", motion = std::wstring(folder) + L"hv_bench_motion000.vmd";
    WriteBytes(model, WritePmx(Model()));
    WriteBytes(motion, WriteVmd(Motion()));
    std::printf("A PMX model playing its baked VMD motion, %d frames after 5 untimed ones (medians of %d runs)\n", Frames - 5,
                HarvoBench::Rounds);
    std::printf("  %-28s  %10s  %10s  %6s  %s\n", "scene", "median ms", "worst ms", "ratio", "worst frames");
    for (int scene : {BAKED_PHYSICS, NO_ANISOTROPY, NO_PHYSICS}) {
        std::vector<double> medians, worsts;
        std::string frames;
        for (int r = 0; r < HarvoBench::Rounds; r++) {
            RUN run;
            if (!Run(model, scene, &run)) return 1;
            medians.push_back(run.Median * 1000.0);
            worsts.push_back(run.Worst * 1000.0);
            frames += (r > 0 ? " " : "") + std::to_string(run.WorstFrame);
        }
        double median = HarvoBench::Median(medians), worst = HarvoBench::Median(worsts);
        std::printf("  %-28s  %10.2f  %10.2f  %6.1f  %s\n", SCENES[scene], median, worst, worst / median, frames.c_str());
    }
    MV1SetLoadModelUsePhysicsMode(0);
    DeleteFileW(model.c_str());
    DeleteFileW(motion.c_str());
    return 0;
}
