// Model base data prepared for drawing: which meshes are drawn
// semi-transparent, which triangles get a toon outline, and the position
// records of skinned triangle lists with their weights and bone slots.
#include "HvModelTestSupport.h"

#include <cstring>

using namespace Harvo;
using namespace HarvoTest;

namespace {

class BaseDataPreparation : public ModelLibrary {};

struct SemiTransCase {
    const char* Name;
    std::function<void(MV1_READ_MATERIAL*)> Change;
    uint8_t TextureAlpha; // 0: a 24-bit texture
    int SemiTrans;
};

TEST_F(BaseDataPreparation, MeshesAreSemiTransparentByTheirMaterialsAndTextures)
{
    const SemiTransCase cases[] = {
        {"opaque", [](MV1_READ_MATERIAL*) {}, 0, 0},
        {"blend parameter 254", [](MV1_READ_MATERIAL* m) { m->BlendParam = 254; }, 0, 1},
        {"diffuse alpha below one", [](MV1_READ_MATERIAL* m) { m->Diffuse.w = 0.5f; }, 0, 1},
        {"additive blending", [](MV1_READ_MATERIAL* m) { m->BlendMode = 2; }, 0, 1},
        {"semi-transparent texture", [](MV1_READ_MATERIAL*) {}, 128, 1},
    };
    for (const SemiTransCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<uint8_t> bmp = SmallBmp(c.TextureAlpha != 0 ? 32 : 24, c.TextureAlpha);
        const ModelImage* image = Image([&c](MV1_READ_MODEL* m) {
            if (!BuildTexturedQuad(m)) return false;
            c.Change(m->MeshFirst->Materials[0]);
            return true;
        });
        int model = MV1LoadModelFromImage(image, static_cast<int>(sizeof(ModelImage)), ReadTextureFile, ReleaseTextureFile, &bmp);
        ASSERT_GE(model, 0);
        EXPECT_EQ(Instance(model)->Base->Mesh[0].SemiTrans, c.SemiTrans);
        EXPECT_EQ(MV1DeleteModelHandle(model), 0);
    }
}

TEST_F(BaseDataPreparation, TrianglesWithACornerOfNoOutlineScaleGetNoOutline)
{
    int model = Load([](MV1_READ_MODEL* m) {
        MV1_READ_MESH* mesh = AddMesh(m, MV1_ReadModel_AddFrame(m, "toon", nullptr),
                                      {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 0, 0}, {6, 0, 0}, {5, 1, 0}},
                                      {{0, 1, 2}, {3, 4, 5}});
        mesh->PositionOutlineScale = ChainArray<float>(m, 6);
        const float scales[6] = {1, 1, 0.00009f, 1, 1, 0.0001f};
        std::memcpy(mesh->PositionOutlineScale, scales, sizeof scales);
        return true;
    });
    ASSERT_GE(model, 0);
    const MV1_BASE_MESH* mesh = &Instance(model)->Base->Mesh[0];
    ASSERT_EQ(mesh->TriangleListNum, 1);
    const MV1_BASE_TRIANGLE_LIST& list = mesh->TriangleList[0];
    ASSERT_EQ(list.ToonOutlineIndexNum, 3);
    for (int c = 0; c < 3; c++) {
        const MV1_MESH_VERTEX* vertex = MV1_MeshVertex(mesh, list.MeshVertexIndex[list.ToonOutlineIndex[c]]);
        EXPECT_GE(MV1_FramePosition(mesh->Container, vertex->PositionIndex)->Position.x, 5.0f);
    }
}

TEST_F(BaseDataPreparation, FourBoneRecordsHoldTheWeightsAndTheListSlotsOfTheirBones)
{
    int model = Load([](MV1_READ_MODEL* m) {
        MV1_READ_FRAME* root = MV1_ReadModel_AddFrame(m, "root", nullptr);
        MV1_ReadModel_AddFrame(m, "first", root);
        MV1_ReadModel_AddFrame(m, "second", root);
        MV1_READ_MESH* mesh = AddMesh(m, root, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
        AddSkinWeight(m, mesh, 2, Identity(), {{0, 0.3f}, {1, 0.3f}, {2, 0.3f}});
        AddSkinWeight(m, mesh, 1, Identity(), {{0, 0.7f}, {1, 0.7f}, {2, 0.7f}});
        return true;
    });
    ASSERT_GE(model, 0);
    const MV1_BASE_MODEL* base = Instance(model)->Base;
    const MV1_BASE_MESH* mesh = &base->Mesh[0];
    const MV1_BASE_FRAME* frame = mesh->Container;
    ASSERT_EQ(mesh->TriangleListNum, 1);
    const MV1_BASE_TRIANGLE_LIST& list = mesh->TriangleList[0];
    ASSERT_EQ(list.VertexType, 1);
    ASSERT_EQ(list.PosUnitSize, 48);
    const uint8_t* records = MV1_AlignPositions(list.NormalPosition);
    for (int v = 0; v < list.VertexNum; v++) {
        SCOPED_TRACE(v);
        const uint8_t* record = records + static_cast<size_t>(v) * list.PosUnitSize;
        float weight[4];
        std::memcpy(weight, record, sizeof weight);
        // The weights in the order of the mesh's skin weights: the bone of frame 2 first.
        EXPECT_NEAR(weight[0], 0.3f, 1e-6f);
        EXPECT_NEAR(weight[1], 0.7f, 1e-6f);
        EXPECT_EQ(weight[2], 0.0f);
        EXPECT_EQ(weight[3], 0.0f);
        ASSERT_LT(record[44], list.UseBoneNum);
        ASSERT_LT(record[45], list.UseBoneNum);
        EXPECT_EQ(frame->SkinBone[list.UseBone[record[44]]]->BoneFrame, 2);
        EXPECT_EQ(frame->SkinBone[list.UseBone[record[45]]]->BoneFrame, 1);
        EXPECT_EQ(record[46], 0);
        EXPECT_EQ(record[47], 0);
        VEC3 position;
        std::memcpy(&position, record + 16, sizeof position);
        const MV1_MESH_VERTEX* vertex = MV1_MeshVertex(mesh, list.MeshVertexIndex[v]);
        const VEC3& expected = MV1_FramePosition(frame, vertex->PositionIndex)->Position;
        EXPECT_EQ(position.x, expected.x);
        EXPECT_EQ(position.y, expected.y);
        EXPECT_EQ(position.z, expected.z);
    }
}

} // namespace
