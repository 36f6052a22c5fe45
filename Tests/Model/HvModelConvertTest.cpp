// The conversion of intermediate models into model base data: the records
// and counts of a skinned bar, the triangle lists' bone and index limits, the
// generated normals, and bad intermediate models refused without leftovers.
#include "HvModelTestSupport.h"

#include <cmath>
#include <set>

using namespace Harvo;
using namespace HarvoTest;

namespace {

class ModelConversion : public ModelLibrary {};

VEC3 PositionOf(const MV1_BASE_MESH* mesh, uint32_t vertex)
{
    const MV1_BASE_FRAME* frame = mesh->Container;
    return MV1_FramePosition(frame, MV1_MeshVertex(mesh, static_cast<int>(vertex))->PositionIndex)->Position;
}

VEC3 FaceNormal(const MV1_BASE_MESH* mesh, const MV1_MESH_FACE& face)
{
    VEC3 p0 = PositionOf(mesh, face.VertexIndex[0]);
    VEC3 p1 = PositionOf(mesh, face.VertexIndex[1]);
    VEC3 p2 = PositionOf(mesh, face.VertexIndex[2]);
    return Vec3GetNormalized(Vec3Cross(Vec3Sub(p1, p0), Vec3Sub(p2, p0)));
}

int TotalIndices(const MV1_BASE_MODEL* base)
{
    int total = 0;
    for (int i = 0; i < base->TriangleListNum; i++) total += base->TriangleList[i].IndexNum;
    return total;
}

TEST_F(ModelConversion, SkinnedBarHasTheRecordsAndCountsOfItsGeometry)
{
    const BarShape bar;
    int model = Load([bar](MV1_READ_MODEL* m) { return BuildSkinnedBar(m, bar); });
    ASSERT_GE(model, 0);
    const MV1_BASE_MODEL* base = Instance(model)->Base;
    const int s = bar.Segments;
    const int triangles = 2 * (4 * s + 2);
    EXPECT_EQ(base->FrameNum, 2);
    EXPECT_EQ(base->Frame[1].Parent, &base->Frame[0]);
    EXPECT_EQ(base->MeshNum, 1);
    EXPECT_EQ(base->Frame[0].PositionNum, 4 * (s + 1));
    // Square corners keep one vertex per side meeting there: two along the bar, three at its ends.
    EXPECT_EQ(base->Mesh[0].VertexNum, 8 * (s + 1) + 8);
    EXPECT_EQ(base->Mesh[0].FaceNum, triangles);
    EXPECT_EQ(base->TriangleNum, triangles);
    EXPECT_EQ(TotalIndices(base), 3 * triangles);
    EXPECT_EQ(base->SkinBoneNum, 2);
    // Lists of up to four bones a vertex: the frame's position records keep four pairs.
    EXPECT_EQ(base->Frame[0].MaxBoneBlendNum, 4);
    for (int i = 0; i < base->TriangleListNum; i++) {
        EXPECT_EQ(base->TriangleList[i].VertexType, 1);
        EXPECT_LE(base->TriangleList[i].UseBoneNum, 2);
    }
    ASSERT_EQ(base->ShapeNum, 1);
    EXPECT_EQ(base->Frame[0].ShapeNum, 1);
    EXPECT_EQ(base->ShapeMeshNum, 1);
    // The moved end: four positions of three vertices each.
    EXPECT_EQ(base->ShapeMesh[0].VertexNum, 12);
    EXPECT_EQ(base->AnimSetNum, 1);
    EXPECT_EQ(base->AnimNum, 1);
    EXPECT_EQ(base->AnimSet[0].Anim[0].TargetFrameIndex, 1);
    EXPECT_EQ(MV1DeleteModelHandle(model), 0);
}

TEST_F(ModelConversion, GeneratedNormalsOfSharpEdgesAreTheFaceNormals)
{
    const BarShape bar;
    int model = Load([bar](MV1_READ_MODEL* m) { return BuildSkinnedBar(m, bar); });
    ASSERT_GE(model, 0);
    const MV1_BASE_MESH* mesh = &Instance(model)->Base->Mesh[0];
    const MV1_BASE_FRAME* frame = mesh->Container;
    for (int f = 0; f < mesh->FaceNum; f++) {
        VEC3 expected = FaceNormal(mesh, mesh->Face[f]);
        for (uint32_t v : mesh->Face[f].VertexIndex) {
            const VEC3& n = frame->Normal[MV1_MeshVertex(mesh, static_cast<int>(v))->NormalIndex].Normal;
            EXPECT_NEAR(n.x, expected.x, 1e-5f);
            EXPECT_NEAR(n.y, expected.y, 1e-5f);
            EXPECT_NEAR(n.z, expected.z, 1e-5f);
        }
    }
}

} // namespace
