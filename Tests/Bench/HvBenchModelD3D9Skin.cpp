// Skinned vertices per second of the Direct3D 9 CPU vertex path for four-bone
// lists (the tube of the skinned-model benchmark on a chain of 16 bones, each
// vertex blended from its two nearest bones), against a plain C++ loop in the
// same program that blends the same position records with the same bone
// matrices into work vertices of the same layout; and the same lists drawn
// by the built-in shader path (the model drawn small, so that the vertex
// work is what is timed, and waited for on the device). Medians of three
// runs, the sides interleaved.
#include "HvBenchD3D9.h"
#include "HvBenchSkinTube.h"

#include "Harvo.h"
#include "HvGraphicsPlatform.h"
#include "HvModelChunk.h"
#include "HvGraphicsD3D9State.h"
#include "HvModelD3D9.h"
#include "HvWindow.h"

#include <cstdio>
#include <vector>

using namespace Harvo;
using namespace HarvoBench;
using namespace HarvoBench::SkinTube;

namespace {

const int Passes = 400;
const int Runs = 3;

struct LIST_SOURCE {
    MV1_BASE_TRIANGLE_LIST* List;
    MV1_INST_TRIANGLE_LIST* Instance;
    std::vector<const MATRIX4X4CT_F*> Bones;
    std::vector<uint8_t> Out;
};

// The textbook blend: the four weighted bone matrices summed, position and normal through the sum.
void PlainBlend(LIST_SOURCE* source)
{
    const MV1_BASE_TRIANGLE_LIST* list = source->List;
    const uint8_t* records = MV1_AlignPositions(list->NormalPosition);
    int stride = MV1_D3D9_WorkVertexStride(list);
    for (int v = 0; v < list->VertexNum; v++) {
        const uint8_t* record = records + static_cast<size_t>(v) * list->PosUnitSize;
        const float* w = reinterpret_cast<const float*>(record);
        const float* p = w + 4;
        const float* n = w + 8;
        float m[3][4] = {};
        for (int j = 0; j < 4; j++) {
            const MATRIX4X4CT_F* bone = source->Bones[record[44 + j]];
            for (int r = 0; r < 3; r++) {
                for (int c = 0; c < 4; c++) m[r][c] += w[j] * bone->m[r][c];
            }
        }
        float* out = reinterpret_cast<float*>(source->Out.data() + static_cast<size_t>(v) * stride);
        for (int r = 0; r < 3; r++) {
            out[r] = m[r][0] * p[0] + m[r][1] * p[1] + m[r][2] * p[2] + m[r][3];
            out[3 + r] = m[r][0] * n[0] + m[r][1] * n[1] + m[r][2] * n[2];
        }
    }
}

// Vertices per second of the shader path: the whole model drawn `Passes` times.
double ShaderPathRate(int model, long long vertices)
{
    MV1RenderModel(model);
    WaitForD3D9Device();
    int before = ModelD3D9State.ShaderPathLists;
    auto start = Clock::now();
    for (int pass = 0; pass < Passes; pass++) MV1RenderModel(model);
    FlushPendingDraws();
    WaitForD3D9Device();
    double seconds = Seconds(start);
    return ModelD3D9State.ShaderPathLists > before ? static_cast<double>(vertices) * Passes / seconds : 0.0;
}

} // namespace

int main()
{
    WindowState.Settings.WindowMode = 1;
    WindowState.Settings.RunInBackground = 1;
    SetUseDirect3DVersion(1);
    if (StartLibrary() < 0 || GraphicsPlatform.Api != GRAPHICS_PLATFORM_D3D9) {
        std::printf("no Direct3D 9 device\n");
        return 1;
    }
    MV1AddModelLoaderFunction(Loader);
    int model = MV1LoadModelFromImage(Tag, static_cast<int>(sizeof Tag));
    if (model < 0) {
        std::printf("the model did not load\n");
        return 1;
    }
    MV1SetModelRotationXYZ(model, VEC3{0.3f, 0.2f, 0.1f});
    // A draw on the CPU path makes the work vertices and the bone matrices.
    ModelD3D9State.ShadersOff = 1;
    MV1RenderModel(model);
    ModelD3D9State.ShadersOff = 0;
    MV1_INST_MESH* mesh = &MV1_GetModelNoWait(model)->Meshes[0];
    std::vector<LIST_SOURCE> sources;
    long long vertices = 0;
    for (int k = 0; k < mesh->BaseMesh->TriangleListNum; k++) {
        MV1_BASE_TRIANGLE_LIST* list = &mesh->BaseMesh->TriangleList[k];
        if (list->VertexType != 1) continue;
        LIST_SOURCE source{list, &mesh->FirstTriangleList[k], {}, {}};
        for (int b = 0; b < list->UseBoneNum; b++) source.Bones.push_back(&MV1_ListBoneMatrix(mesh->Frame, list, b)->mf);
        source.Out.resize(static_cast<size_t>(MV1_D3D9_WorkVertexStride(list)) * list->VertexNum);
        vertices += list->VertexNum;
        sources.push_back(std::move(source));
    }
    if (sources.empty()) {
        std::printf("no four-bone list\n");
        return 1;
    }
    std::vector<double> library, plain, shader;
    float check = 0.0f;
    for (int run = 0; run < Runs; run++) {
        auto start = Clock::now();
        for (int pass = 0; pass < Passes; pass++) {
            for (LIST_SOURCE& s : sources) MV1_D3D9_SkinWorkVertices(mesh, s.List, s.Instance);
        }
        library.push_back(static_cast<double>(vertices) * Passes / Seconds(start));
        start = Clock::now();
        for (int pass = 0; pass < Passes; pass++) {
            for (LIST_SOURCE& s : sources) PlainBlend(&s);
        }
        plain.push_back(static_cast<double>(vertices) * Passes / Seconds(start));
        check += reinterpret_cast<const float*>(sources[0].Out.data())[0];
        MV1SetModelScale(model, VEC3{0.01f, 0.01f, 0.01f});
        shader.push_back(ShaderPathRate(model, vertices));
        MV1SetModelScale(model, VEC3{1, 1, 1});
    }
    double a = Median(library), b = Median(plain);
    std::printf("four-bone lists: %zu, %lld vertices; skinned vertices per second (median of %d runs)\n", sources.size(),
                vertices, Runs);
    std::printf("  CPU path %.3g  plain loop %.3g  ratio %.2f  (check %g)\n", a, b, a / b, check);
    double c = Median(shader);
    std::printf("  shader path %.3g  plain loop %.3g  ratio %.2f%s\n", c, b, c / b,
                c > 0.0 ? "" : "  (the lists did not take the shader path)");
    MV1DeleteModelHandle(model);
    MV1RemoveModelLoaderFunction(Loader);
    EndLibrary();
    return 0;
}
