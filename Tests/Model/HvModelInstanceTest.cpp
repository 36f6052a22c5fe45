// Bounding boxes of model base data: the world box under the pose of the
// first model, the boxes of frames and meshes in their own positions, for
// rigid and skinned vertices, computed once for every model of the base;
// and the base handle that the models of one base share.
#include "HvModelTestSupport.h"

using namespace Harvo;
using namespace HarvoTest;

namespace {

class ModelBounds : public ModelLibrary {};

struct Box {
    VEC3 Max;
    VEC3 Min;
};

void ExpectBox(const VEC3& max, const VEC3& min, const Box& expected, const char* what)
{
    SCOPED_TRACE(what);
    EXPECT_NEAR(max.x, expected.Max.x, 1e-5f);
    EXPECT_NEAR(max.y, expected.Max.y, 1e-5f);
    EXPECT_NEAR(max.z, expected.Max.z, 1e-5f);
    EXPECT_NEAR(min.x, expected.Min.x, 1e-5f);
    EXPECT_NEAR(min.y, expected.Min.y, 1e-5f);
    EXPECT_NEAR(min.z, expected.Min.z, 1e-5f);
}

struct BoundsCase {
    const char* Name;
    ModelRecipe Recipe;
    Box Model;
    std::vector<Box> Frames;
    Box Mesh; // of the first mesh, when there is one
};

const Box NoMeshFrame = {{0, 0, 0}, {0, 0, 0}};
const Box Empty = {{-1e8f, -1e8f, -1e8f}, {1e8f, 1e8f, 1e8f}};

TEST_F(ModelBounds, BoxesOfRigidAndSkinnedVerticesInTheirSpaces)
{
    const std::vector<BoundsCase> cases = {
        {"rigid mesh of a moved frame",
         [](MV1_READ_MODEL* m) {
             MV1_READ_FRAME* moved = MV1_ReadModel_AddFrame(m, "moved", MV1_ReadModel_AddFrame(m, "root", nullptr));
             moved->Translate = VEC3{10, 0, 0};
             AddMesh(m, moved, {{1, 3, 5}, {2, 3, 5}, {2, 4, 6}}, {{0, 1, 2}});
             return true;
         },
         {{12, 4, 6}, {11, 3, 5}},
         {NoMeshFrame, {{2, 4, 6}, {1, 3, 5}}},
         {{2, 4, 6}, {1, 3, 5}}},
        {"skinned bar at rest",
         [](MV1_READ_MODEL* m) { return BuildSkinnedBar(m, BarShape{}); },
         {{8, 0.5f, 0.5f}, {0, -0.5f, -0.5f}},
         {{{8, 0.5f, 0.5f}, {0, -0.5f, -0.5f}}, NoMeshFrame},
         {{8, 0.5f, 0.5f}, {0, -0.5f, -0.5f}}},
        // A skinned corner without weights is moved by no matrix at all: it lands on the origin.
        {"skinned corner without weights",
         [](MV1_READ_MODEL* m) {
             MV1_READ_FRAME* root = MV1_ReadModel_AddFrame(m, "root", nullptr);
             MV1_ReadModel_AddFrame(m, "bone", root);
             MV1_READ_MESH* mesh = AddMesh(m, root, {{5, 0, 0}, {6, 0, 0}, {5, 1, 0}}, {{0, 1, 2}});
             AddSkinWeight(m, mesh, 1, Identity(), {{0, 1.0f}, {1, 1.0f}});
             return true;
         },
         {{6, 0, 0}, {0, 0, 0}},
         {{{6, 1, 0}, {5, 0, 0}}, NoMeshFrame},
         {{6, 1, 0}, {5, 0, 0}}},
        {"frames without meshes",
         [](MV1_READ_MODEL* m) {
             MV1_ReadModel_AddFrame(m, "child", MV1_ReadModel_AddFrame(m, "root", nullptr))->Translate = VEC3{3, 0, 0};
             return true;
         },
         Empty,
         {NoMeshFrame, NoMeshFrame},
         {}},
    };
    for (const BoundsCase& c : cases) {
        SCOPED_TRACE(c.Name);
        int model = Load(c.Recipe);
        ASSERT_GE(model, 0);
        VEC3 max, min;
        ASSERT_EQ(MV1GetModelBounds(model, &max, &min), 0);
        ExpectBox(max, min, c.Model, "model");
        const MV1_BASE_MODEL* base = Instance(model)->Base;
        ASSERT_EQ(base->FrameNum, static_cast<int>(c.Frames.size()));
        for (int f = 0; f < base->FrameNum; f++) {
            ExpectBox(base->Frame[f].BoundsMax, base->Frame[f].BoundsMin, c.Frames[f], base->Frame[f].Name);
        }
        if (base->MeshNum > 0) ExpectBox(base->Mesh[0].BoundsMax, base->Mesh[0].BoundsMin, c.Mesh, "mesh");
        EXPECT_EQ(MV1DeleteModelHandle(model), 0);
    }
}

// Every bone number of a four- or eight-bone record (bytes 44-47, and 60-63 for the eight-bone kind).
void SetBoneSlots(uint8_t* record, int vertexType, uint8_t slot)
{
    for (int k = 0; k < 4; k++) {
        record[44 + k] = slot;
        if (vertexType == 2) record[60 + k] = slot;
    }
}

struct BlendCase {
    int Bones;
    int VertexType;
};

// Bones of every skinned vertex kind; a damaged bone number in a record or a list names no bone instead of
// reading past a table.
// A frame's box takes its meshes' maxima and minima apart: a mesh without positions keeps its empty box and
// leaves the frame's as its other meshes make it.
TEST_F(ModelBounds, AMeshWithoutPositionsLeavesItsFramesBoxAlone)
{
    int model = Load([](MV1_READ_MODEL* m) {
        MV1_READ_FRAME* frame = MV1_ReadModel_AddFrame(m, "pair", nullptr);
        AddMesh(m, frame, {{1, 3, 5}, {2, 3, 5}, {2, 4, 6}}, {{0, 1, 2}});
        AddMesh(m, frame, {{7, 7, 7}, {8, 7, 7}, {8, 8, 7}}, {{0, 1, 2}});
        return true;
    });
    ASSERT_GE(model, 0);
    MV1_BASE_MODEL* base = Instance(model)->Base;
    ASSERT_EQ(base->Frame[0].MeshNum, 2);
    MV1_BASE_MESH* empty = &base->Frame[0].Mesh[1];
    for (int k = 0; k < empty->TriangleListNum; k++) empty->TriangleList[k].VertexNum = 0;
    base->BoundsValid = 0;
    VEC3 max, min;
    ASSERT_EQ(MV1GetModelBounds(model, &max, &min), 0);
    ExpectBox(empty->BoundsMax, empty->BoundsMin, Empty, "empty mesh");
    ExpectBox(base->Frame[0].BoundsMax, base->Frame[0].BoundsMin, {{2, 4, 6}, {1, 3, 5}}, "frame");
    ExpectBox(max, min, {{2, 4, 6}, {1, 3, 5}}, "model");
}

TEST_F(ModelBounds, SkinnedKindsBlendTheirBonesAndBoneNumbersOutsideTheTablesAddNothing)
{
    for (BlendCase c : {BlendCase{2, 1}, BlendCase{6, 2}, BlendCase{10, 3}}) {
        SCOPED_TRACE(c.Bones);
        int model = Load([c](MV1_READ_MODEL* m) { return BuildEvenlyBlendedTriangle(m, c.Bones); });
        ASSERT_GE(model, 0);
        MV1_BASE_MODEL* base = Instance(model)->Base;
        ASSERT_EQ(base->TriangleListNum, 1);
        MV1_BASE_TRIANGLE_LIST* list = &base->TriangleList[0];
        ASSERT_EQ(list->VertexType, c.VertexType);
        const float lift = (c.Bones + 1) / 2.0f;
        const Box stored = {{1, 0, 1}, {0, 0, 0}};
        VEC3 max, min;
        ASSERT_EQ(MV1GetModelBounds(model, &max, &min), 0);
        ExpectBox(max, min, {{1, lift, 1}, {0, lift, 0}}, "blended");
        ExpectBox(base->Mesh[0].BoundsMax, base->Mesh[0].BoundsMin, stored, "mesh");

        uint8_t* records = MV1_AlignPositions(list->NormalPosition);
        auto recompute = [&](const char* what, const Box& expected) {
            base->BoundsValid = 0;
            ASSERT_EQ(MV1GetModelBounds(model, &max, &min), 0);
            ExpectBox(max, min, expected, what);
            ExpectBox(base->Mesh[0].BoundsMax, base->Mesh[0].BoundsMin, stored, "mesh");
        };
        if (c.VertexType == 3) {
            // A first weight of exactly 1 takes that bone alone; bone k is frame k.
            for (int v = 0; v < list->VertexNum; v++) {
                reinterpret_cast<MV1_SKINBONE_BLEND*>(records + v * list->PosUnitSize + 32)[0].BoneWeight = 1.0f;
            }
            auto* first = reinterpret_cast<MV1_SKINBONE_BLEND*>(records + 32);
            float y = static_cast<float>(base->Frame[0].SkinBone[first->BoneIndex]->BoneFrame);
            recompute("first weight 1", {{1, y, 1}, {0, y, 0}});
            // That bone alone even when it is not in the frame's table: the other pairs stay out.
            std::vector<int> firstBones;
            for (int v = 0; v < list->VertexNum; v++) {
                auto* pair = reinterpret_cast<MV1_SKINBONE_BLEND*>(records + v * list->PosUnitSize + 32);
                firstBones.push_back(pair->BoneIndex);
                pair->BoneIndex = 99;
            }
            recompute("first weight 1 on a bone outside the table", {{0, 0, 0}, {0, 0, 0}});
            for (int v = 0; v < list->VertexNum; v++) {
                reinterpret_cast<MV1_SKINBONE_BLEND*>(records + v * list->PosUnitSize + 32)->BoneIndex = firstBones[v];
            }
            // A list that says its records hold no pairs reads none, whatever the bytes after the position hold.
            const int pairCount = list->MaxBoneNum;
            list->MaxBoneNum = 0;
            recompute("no pairs", {{0, 0, 0}, {0, 0, 0}});
            list->MaxBoneNum = pairCount;
        }
        for (int v = 0; v < list->VertexNum; v++) {
            uint8_t* record = records + v * list->PosUnitSize;
            if (c.VertexType == 3) {
                auto* pairs = reinterpret_cast<MV1_SKINBONE_BLEND*>(record + 32);
                for (int k = 0; k < list->MaxBoneNum; k++) pairs[k].BoneIndex = 99;
            } else {
                SetBoneSlots(record, list->VertexType, 200);
            }
        }
        recompute("damaged bone numbers", {{0, 0, 0}, {0, 0, 0}});
        if (c.VertexType != 3) {
            for (int v = 0; v < list->VertexNum; v++) {
                uint8_t* record = records + v * list->PosUnitSize;
                SetBoneSlots(record, list->VertexType, 0);
            }
            list->UseBone[0] = 4000;
            recompute("damaged bone table", {{0, 0, 0}, {0, 0, 0}});
        }
        EXPECT_EQ(MV1DeleteModelHandle(model), 0);
    }
}

TEST_F(ModelBounds, TheBoxOfTheFirstPoseServesEveryModelOfTheBase)
{
    int model = Load([](MV1_READ_MODEL* m) { return BuildSkinnedBar(m, BarShape{}); });
    ASSERT_GE(model, 0);
    const Box rest = {{8, 0.5f, 0.5f}, {0, -0.5f, -0.5f}};
    EXPECT_EQ(MV1GetModelBounds(model, nullptr, nullptr), 0);
    // The wave lifts the bone by one: the skinned end rises, the box stays as it was first computed.
    MV1_INST_MODEL* instance = Instance(model);
    int slot = MV1AttachAnimSet(model, 0);
    ASSERT_GE(slot, 0);
    MV1_ApplyAttachedAnimTime(instance, slot, instance->AttachedAnimSlots[slot].Anim, 10.0f);
    UpdateFrames(instance);
    ASSERT_NEAR(FrameWorld(instance, 1).m[3][1], 1.0, 1e-5);
    VEC3 max, min;
    ASSERT_EQ(MV1GetModelBounds(model, &max, &min), 0);
    ExpectBox(max, min, rest, "posed model");
    int copy = MV1CopyModel(model);
    ASSERT_GE(copy, 0);
    ASSERT_EQ(MV1GetModelBounds(copy, &max, &min), 0);
    ExpectBox(max, min, rest, "copy");
    EXPECT_EQ(MV1GetBaseHandleOfModel(copy), MV1GetBaseHandleOfModel(model));
    EXPECT_EQ(MV1GetBaseHandleOfModel(model), Instance(model)->BaseHandle);
    EXPECT_EQ(MV1DeleteModelHandle(copy), 0);
    EXPECT_EQ(MV1DeleteModelHandle(model), 0);
    EXPECT_EQ(MV1GetModelBounds(model, &max, &min), -1);
    EXPECT_EQ(MV1GetBaseHandleOfModel(model), -1);
}

} // namespace
