// Clones of models: base data of their own that outlives the source, the
// load settings applied to the copy, and texture graphs made from the file
// images the source kept (none to make them from: no clone).
#include "HvModelTestSupport.h"

#include "HvMemory.h"

#include <cstring>

using namespace Harvo;
using namespace HarvoTest;

namespace {

// Adds nothing to ModelLibrary; the subclass just gives these tests a suite name of their own.
class ModelClones : public ModelLibrary {};

// The range is half open: a pointer to the byte just past the block counts as outside.
bool Inside(const void* pointer, const MV1_BASE_MODEL* base)
{
    const uint8_t* p = static_cast<const uint8_t*>(pointer);
    const uint8_t* start = static_cast<const uint8_t*>(base->DataBuffer);
    return p >= start && p < start + base->DataSize;
}

// Positions and mesh vertices lie in a second block, apart from the records and names in
// DataBuffer, so they need a range check of their own.
bool InsideVertexBlock(const void* pointer, const MV1_BASE_MODEL* base)
{
    const uint8_t* p = static_cast<const uint8_t*>(pointer);
    const uint8_t* start = static_cast<const uint8_t*>(base->VertexBuffer);
    return p >= start && p < start + base->VertexBufferSize;
}

TEST_F(ModelClones, CloneHasBaseDataOfItsOwnThatOutlivesTheSource)
{
    int source = Load([](MV1_READ_MODEL* m) { return BuildSkinnedBar(m, BarShape{}); });
    ASSERT_GE(source, 0);
    const MV1_BASE_MODEL* original = Instance(source)->Base;
    // The counts are copied out now because original must not be read once the source is deleted
    // below.
    const int vertices = original->Mesh[0].VertexNum;
    const int lists = original->TriangleListNum;
    int clone = MV1CloneModel(source);
    ASSERT_GE(clone, 0);
    EXPECT_EQ(MV1DeleteModelHandle(source), 0);
    MV1_INST_MODEL* instance = Instance(clone);
    const MV1_BASE_MODEL* base = instance->Base;
    // With the source deleted, the clone's base is the one left; 2 would mean that the source's
    // base was not released.
    EXPECT_EQ(Handle_GetCount(HANDLE_TYPE_MODELBASE), 1);
    EXPECT_EQ(base->FrameNum, 2);
    EXPECT_EQ(base->Mesh[0].VertexNum, vertices);
    EXPECT_EQ(base->TriangleListNum, lists);
    EXPECT_STREQ(base->Frame[1].NameW, L"bone");
    EXPECT_STREQ(base->AnimSet[0].NameW, L"wave");
    // A pointer copied without being moved to the new block would still aim into the source's
    // block, fail the range check and dangle. The root has no parent, hence the null test.
    for (int i = 0; i < base->FrameNum; i++) {
        EXPECT_TRUE(Inside(base->Frame[i].NameW, base));
        EXPECT_EQ(base->Frame[i].Container, base);
        if (base->Frame[i].Parent != nullptr) {
            EXPECT_TRUE(Inside(base->Frame[i].Parent, base));
        }
    }
    EXPECT_TRUE(InsideVertexBlock(base->Frame[0].Position, base));
    EXPECT_TRUE(InsideVertexBlock(base->Mesh[0].Vertex, base));
    EXPECT_TRUE(Inside(base->Mesh[0].Material, base));
    EXPECT_TRUE(Inside(base->AnimSet[0].Anim[0].KeySet->KeyData, base));
    // Faces rebuilt from the lists name the same positions the lists do.
    const MV1_BASE_MESH* mesh = &base->Mesh[0];
    for (int f = 0; f < mesh->FaceNum; f++) {
        for (uint32_t v : mesh->Face[f].VertexIndex) ASSERT_LT(v, static_cast<uint32_t>(mesh->VertexNum));
    }
    // The copy still animates.
    int slot = MV1AttachAnimSet(clone, 0);
    ASSERT_GE(slot, 0);
    // The time has to be set before the frames are updated, as the world matrix read next comes
    // from that update. Row 3, column 1 is its y translation.
    MV1_ApplyAttachedAnimTime(instance, slot, instance->AttachedAnimSlots[slot].Anim, 10.0f);
    UpdateFrames(instance);
    EXPECT_NEAR(FrameWorld(instance, 1).m[3][1], 1.0, 1e-5);
    EXPECT_EQ(MV1DeleteModelHandle(clone), 0);
    EXPECT_EQ(Handle_GetCount(HANDLE_TYPE_MODELBASE), 0);
}

TEST_F(ModelClones, CloneRecalculatesNormalsWhenTheLoadSettingsSaySo)
{
    // Two faces 60 degrees apart share their edge's normals when loaded.
    int source = Load([](MV1_READ_MODEL* m) {
        // Both faces use the edge from position 0 to 1. Their normals are (0, 0, 1) and (0, 0.866,
        // 0.5), whose dot product 0.5 is the cosine of 60 degrees.
        AddMesh(m, MV1_ReadModel_AddFrame(m, "fold", nullptr),
                {VEC3{0, 0, 0}, VEC3{1, 0, 0}, VEC3{0.5f, 1, 0}, VEC3{0.5f, -0.5f, 0.8660254f}}, {{0, 1, 2}, {1, 0, 3}});
        return true;
    });
    ASSERT_GE(source, 0);
    EXPECT_EQ(Instance(source)->Base->Mesh[0].VertexNum, 4);
    // Changed between the load and the clone, so that the copy alone is made under these settings.
    MV1SetLoadModelRecalcNormals(1);
    MV1SetLoadModelSmoothingAngle(45.0f * 3.14159265f / 180.0f);
    int clone = MV1CloneModel(source);
    // Put back before the clone is asserted: a failed ASSERT leaves the test at once and would
    // pass the changed settings on to later tests.
    MV1SetLoadModelRecalcNormals(0);
    MV1SetLoadModelSmoothingAngle(89.5f * 3.14159265f / 180.0f);
    ASSERT_GE(clone, 0);
    // 60 degrees is over the limit of 45, so the two positions on the edge split and each face has
    // three vertices: 3 + 3 = 6 instead of 4.
    EXPECT_EQ(Instance(clone)->Base->Mesh[0].VertexNum, 6);
    EXPECT_EQ(Instance(source)->Base->Mesh[0].VertexNum, 4);
}

// A clone's texture graphs are made from the file images the source keeps: a source that released them
// (the default) cannot be cloned; one loaded keeping them gives a clone with the same pixels.
TEST_F(ModelClones, CloneMakesItsTexturesFromTheFileImagesTheSourceKept)
{
    std::vector<uint8_t> bmp = SmallBmp(24, 0);
    const ModelImage* image = Image(BuildTexturedQuad);
    for (int keep : {0, 1}) {
        SCOPED_TRACE(keep);
        // The setting is the reverse of keep: 1 releases the file images after the load, 0 keeps
        // them.
        MV1SetLoadModelReleaseTextureFiles(keep ? 0 : 1);
        int source = MV1LoadModelFromImage(image, static_cast<int>(sizeof(ModelImage)), ReadTextureFile,
                                           ReleaseTextureFile, &bmp);
        MV1SetLoadModelReleaseTextureFiles(1);
        ASSERT_GE(source, 0);
        const MV1_BASE_TEXTURE& original = Instance(source)->Base->Texture[0];
        ASSERT_GT(original.GraphHandle, 0);
        EXPECT_EQ(original.ColorImage != nullptr, keep == 1);
        // Counted after the load, so that the comparison below sees just what the failed clone
        // leaves behind.
        const int blocks = Memory_GetAllocCount();
        int clone = MV1CloneModel(source);
        if (!keep) {
            EXPECT_EQ(clone, -1);
            EXPECT_EQ(Memory_GetAllocCount(), blocks) << "the half-made base is deleted";
            EXPECT_EQ(MV1DeleteModelHandle(source), 0);
            continue;
        }
        ASSERT_GE(clone, 0);
        // Read while the source still exists, since its graph may not be used after the deletion
        // below. The check for an empty list matters because two empty lists would compare equal.
        std::vector<int> expected = GraphColours(original.GraphHandle);
        ASSERT_FALSE(expected.empty());
        const MV1_BASE_TEXTURE& copy = Instance(clone)->Base->Texture[0];
        EXPECT_GT(copy.GraphHandle, 0);
        EXPECT_NE(copy.GraphHandle, original.GraphHandle);
        EXPECT_EQ(copy.Width, 2);
        EXPECT_EQ(copy.Height, 2);
        EXPECT_STREQ(copy.NameW, L"paint");
        EXPECT_EQ(MV1DeleteModelHandle(source), 0);
        // Read again after the source is gone, which shows that the clone's pixels do not depend
        // on the source's graph.
        EXPECT_EQ(GraphColours(copy.GraphHandle), expected);
        EXPECT_EQ(MV1DeleteModelHandle(clone), 0);
    }
}

} // namespace
