// Shared by the skinned-model benchmarks: a tube of Rings x Around vertices on
// a chain of BoneCount bones, each vertex weighted to its two nearest bones,
// built by a model loader that answers the image Tag.
#pragma once

#include "HvChar.h"
#include "HvModel.h"
#include "HvModelRead.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace HarvoBench {
namespace SkinTube {

using namespace Harvo;

// Builds the benchmark model in memory instead of reading it from a file. Loader fills an
// MV1_READ_MODEL with a bone chain along x, a closed grid of quads and one skin weight per bone,
// then converts it to a model base and returns that result. BoneCount and Tag are read afresh at
// each load, so a change to either counts from the next load on. BoneCount must be at least 2,
// because the bone spacing divides by BoneCount - 1.
const int Rings = 312;
const int Around = 16;
const float Length = 8.0f;
inline int BoneCount = 16;
inline char Tag[8] = {'H', 'v', 'S', 'k', 'i', 'n', 0, 0};

inline int Loader(const MV1_LOAD_PARAM* p)
{
    // The size is compared first, so memcmp never reads past an image shorter than Tag.
    if (p->FileSize != static_cast<int>(sizeof Tag) || std::memcmp(p->FileImage, Tag, sizeof Tag) != 0) return -1;
    MV1_READ_MODEL m;
    MV1_ReadModel_Init(&m);
    m.NameCharCode = CharCodeSettings.CharCode;
    const float step = Length / static_cast<float>(BoneCount - 1);
    std::vector<MV1_READ_FRAME*> bones;
    MV1_READ_FRAME* parent = nullptr;
    for (int b = 0; b < BoneCount; b++) {
        parent = MV1_ReadModel_AddFrame(&m, ("bone" + std::to_string(b)).c_str(), parent);
        // The translation is relative to the parent, so bone b ends up at x = b * step and the
        // last one at Length.
        parent->Translate = VEC3{b == 0 ? 0.0f : step, 0, 0};
        bones.push_back(parent);
    }
    MV1_READ_MESH* mesh = MV1_ReadModel_AddMesh(&m, bones[0]);
    mesh->PositionNum = Rings * Around;
    mesh->Positions = static_cast<VEC3*>(MV1_MemChainAlloc(sizeof(VEC3) * mesh->PositionNum, &m.MemChain, HV_HERE));
    for (int r = 0; r < Rings; r++) {
        float x = Length * static_cast<float>(r) / static_cast<float>(Rings - 1);
        for (int a = 0; a < Around; a++) {
            float t = 6.2831853f * static_cast<float>(a) / Around;
            mesh->Positions[r * Around + a] = VEC3{x, 0.3f * std::cos(t), 0.3f * std::sin(t)};
        }
    }
    int faces = (Rings - 1) * Around;
    MV1_ReadModel_SetupMeshFaces(&m, mesh, faces, 4);
    for (int r = 0; r < Rings - 1; r++) {
        for (int a = 0; a < Around; a++) {
            MV1_READ_FACE* face = &mesh->Faces[r * Around + a];
            // The last column wraps to vertex 0 of the ring, which closes the tube without doubled
            // vertices: for a = 15, a1 is 0.
            int a1 = (a + 1) % Around;
            face->IndexNum = 4;
            face->VertexIndex[0] = r * Around + a;
            face->VertexIndex[1] = r * Around + a1;
            face->VertexIndex[2] = (r + 1) * Around + a1;
            face->VertexIndex[3] = (r + 1) * Around + a;
            face->MaterialIndex = 0;
        }
    }
    // Each ring's weight goes to the two bones around it.
    std::vector<std::vector<std::pair<int, float>>> weights(BoneCount);
    for (int r = 0; r < Rings; r++) {
        float at = Length * static_cast<float>(r) / static_cast<float>(Rings - 1) / step;
        // The cap keeps b + 1 a valid bone on the last ring. With 16 bones, ring 100 has at of
        // about 4.82, so bone 4 gets 0.18 and bone 5 gets 0.82.
        int b = std::min(static_cast<int>(at), BoneCount - 2);
        float w = at - static_cast<float>(b);
        for (int a = 0; a < Around; a++) {
            weights[b].emplace_back(r * Around + a, 1.0f - w);
            if (w > 0.0f) weights[b + 1].emplace_back(r * Around + a, w);
        }
    }
    for (int b = 0; b < BoneCount; b++) {
        MV1_READ_SKIN_WEIGHT* skin = MV1_ReadModel_AddSkinWeight(&m);
        skin->TargetFrame = b;
        MAT4 toBone = {};
        for (int k = 0; k < 4; k++) toBone.m[k][k] = 1.0f;
        // Undoes the bone's rest position, with the translation in row 3. For 16 bones, bone 3
        // rests at x = 1.6 and gets -1.6.
        toBone.m[3][0] = -step * static_cast<float>(b);
        skin->ModelLocalMatrix = toBone;
        skin->DataNum = static_cast<int>(weights[b].size());
        // The extra element keeps the request above zero bytes for a bone that received no
        // vertices.
        skin->Data = static_cast<MV1_READ_SKIN_WEIGHT_ONE*>(
            MV1_MemChainAlloc(sizeof(MV1_READ_SKIN_WEIGHT_ONE) * (weights[b].size() + 1), &m.MemChain, HV_HERE));
        for (size_t i = 0; i < weights[b].size(); i++) {
            skin->Data[i] = MV1_READ_SKIN_WEIGHT_ONE{weights[b][i].first, weights[b][i].second};
        }
        mesh->SkinWeights[mesh->SkinWeightNum++] = skin;
    }
    // The conversion reads m, so it must come before the terminate call; a failure result is still
    // returned after that cleanup.
    int base = MV1_ReadModel_ConvertToModelBase(p, &m, nullptr, p->FileCallbacks, 0);
    MV1_ReadModel_Terminate(&m);
    return base;
}

} // namespace SkinTube
} // namespace HarvoBench
