// Model base data prepared for drawing: which meshes are drawn
// semi-transparent, which triangles get a toon outline, and the position
// records of skinned triangle lists with their weights and bone slots, and
// the tangents and binormals of each mesh's own normal records.
#include "HvModelTestSupport.h"

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace Harvo;
using namespace HarvoTest;

namespace {

// Builds small models from recipes, loads them through the ModelLibrary fixture and reads the
// prepared data back through Instance(model)->Base. From there the tests follow the index chains
// of a triangle list: list vertex to mesh vertex to position, and bone slot to list bone to skin
// bone to frame. The tangent test loads no model. It fills a TangentFrame with arrays of its own
// and calls MV1_SetupTangents on one mesh at a time, so that records belonging to the other meshes
// show whether a call stayed within its own.
class BaseDataPreparation : public ModelLibrary {};

struct SemiTransCase {
    const char* Name;
    std::function<void(MV1_READ_MATERIAL*)> Change;
    uint8_t TextureAlpha; // 0: a 24-bit texture
    int SemiTrans;
};

TEST_F(BaseDataPreparation, MeshesAreSemiTransparentByTheirMaterialsAndTextures)
{
    // Each row after the first departs from the opaque one in a single property, so a failing
    // trace name points at the property that was misjudged.
    const SemiTransCase cases[] = {
        {"opaque", [](MV1_READ_MATERIAL*) {}, 0, 0},
        {"blend parameter 254", [](MV1_READ_MATERIAL* m) { m->BlendParam = 254; }, 0, 1},
        {"diffuse alpha below one", [](MV1_READ_MATERIAL* m) { m->Diffuse.w = 0.5f; }, 0, 1},
        {"additive blending", [](MV1_READ_MATERIAL* m) { m->BlendMode = 2; }, 0, 1},
        {"semi-transparent texture", [](MV1_READ_MATERIAL*) {}, 128, 1},
    };
    for (const SemiTransCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The alpha value also picks the format: 0 gives 24 bits without an alpha channel, 128
        // gives 32 bits with that alpha. A 32-bit texture of alpha 0 therefore cannot be written
        // as a row.
        std::vector<uint8_t> bmp = SmallBmp(c.TextureAlpha != 0 ? 32 : 24, c.TextureAlpha);
        // The material is changed after the quad is built, because Materials[0] exists only then.
        // Capturing c by reference works because the load runs within the same turn of the loop.
        const ModelImage* image = Image([&c](MV1_READ_MODEL* m) {
            if (!BuildTexturedQuad(m)) return false;
            c.Change(m->MeshFirst->Materials[0]);
            return true;
        });
        // The texture bytes are passed by address, so bmp has to live until the load is done with
        // them.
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
        // The two triangles differ only in their last corner: 0.00009 at vertex 2 drops the first,
        // while 0.0001 at vertex 5 still counts as a scale and keeps the second. That leaves 3
        // outline indices, whose positions have x of 5 or more.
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
        // An outline index names a vertex of the list, not of the mesh, so it goes through
        // MeshVertexIndex before the position can be looked up.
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
        // Frame 2 is weighted before frame 1, so the order of the skin weights differs from the
        // frame order and the two cannot be confused below. 0.3 and 0.7 add up to one.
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
    // The parts of the 48 bytes read below are four float weights at 0, the position at 16 and
    // four one-byte bone slots at 44.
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
        // A slot byte is not a frame number: it indexes the list's UseBone, which indexes the
        // frame's SkinBone, which names the bone's frame. The slot is checked against UseBoneNum
        // first because it is used as an index here.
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


// A frame of positions and normal records and meshes over them, each vertex a
// (position, normal record, u, v) and each face three vertex numbers.
struct TangentMesh {
    std::vector<std::array<float, 4>> Vertices; // position number, normal record, u, v
    std::vector<std::array<uint32_t, 3>> Faces;
};

// Frame and Meshes hold raw pointers into the vectors here, and each mesh points at Frame itself.
// A copied object would still point into the one it came from, so use it where it was constructed.
struct TangentFrame {
    std::vector<VEC3> Positions;
    std::vector<MV1_MESH_NORMAL> Normals;
    std::vector<std::vector<uint8_t>> VertexBlocks;
    std::vector<std::vector<MV1_MESH_FACE>> FaceBlocks;
    MV1_BASE_FRAME Frame = {};
    std::vector<MV1_BASE_MESH> Meshes;

    TangentFrame(std::vector<VEC3> positions, int normals, const std::vector<TangentMesh>& meshes)
        : Positions(std::move(positions)), Normals(static_cast<size_t>(normals))
    {
        // The sevens mark tangents and binormals that no call has written; neither a unit vector
        // nor the faceless value -1 can be mistaken for them.
        for (MV1_MESH_NORMAL& n : Normals) n = {{0, 0, 1}, {7, 7, 7}, {7, 7, 7}};
        // The count is taken from the member, since the parameter of nearly the same name has been
        // moved from.
        Frame.PositionNum = static_cast<int>(Positions.size());
        Frame.PosUnitSize = sizeof(VEC3);
        Frame.Position = reinterpret_cast<MV1_MESH_POSITION*>(Positions.data());
        Frame.NormalNum = normals;
        Frame.Normal = Normals.data();
        // One vertex is the fixed part followed by one UV set of two floats. This must agree with
        // UVSetUnitNum 1 and UVUnitNum 2 below, or vertices are read at wrong offsets.
        const int unit = sizeof(MV1_MESH_VERTEX) + 2 * sizeof(float);
        for (const TangentMesh& mesh : meshes) {
            std::vector<uint8_t> block(mesh.Vertices.size() * unit);
            for (size_t i = 0; i < mesh.Vertices.size(); i++) {
                MV1_MESH_VERTEX* v = reinterpret_cast<MV1_MESH_VERTEX*>(block.data() + i * unit);
                v->PositionIndex = static_cast<int>(mesh.Vertices[i][0]);
                v->NormalIndex = static_cast<int>(mesh.Vertices[i][1]);
                MV1_VertexUV(v)[0] = mesh.Vertices[i][2];
                MV1_VertexUV(v)[1] = mesh.Vertices[i][3];
            }
            VertexBlocks.push_back(std::move(block));
            std::vector<MV1_MESH_FACE> faces;
            for (const auto& f : mesh.Faces) faces.push_back(MV1_MESH_FACE{0, 0, {f[0], f[1], f[2]}});
            FaceBlocks.push_back(std::move(faces));
        }
        // Sized once before the pointers are filled in. The vertex and face blocks are complete by
        // now as well, so their data() addresses stay valid.
        Meshes.resize(meshes.size());
        for (size_t m = 0; m < meshes.size(); m++) {
            MV1_BASE_MESH& mesh = Meshes[m];
            std::memset(&mesh, 0, sizeof mesh);
            mesh.Container = &Frame;
            mesh.UVSetUnitNum = 1;
            mesh.UVUnitNum = 2;
            mesh.VertexNum = static_cast<int>(meshes[m].Vertices.size());
            mesh.VertUnitSize = unit;
            mesh.Vertex = reinterpret_cast<MV1_MESH_VERTEX*>(VertexBlocks[m].data());
            mesh.FaceNum = static_cast<int>(FaceBlocks[m].size());
            mesh.Face = FaceBlocks[m].data();
        }
    }
};

void ExpectVec(const VEC3& got, const VEC3& want, const std::string& what)
{
    EXPECT_NEAR(got.x, want.x, 1e-5f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-5f) << what;
    EXPECT_NEAR(got.z, want.z, 1e-5f) << what;
}

TEST_F(BaseDataPreparation, TangentsFollowTheTextureAxesOfEachMeshsOwnRecords)
{
    // Records 0-3: a quad in the XY plane with u along +X and v along +Y. Record 4: a mesh without faces.
    // Records 5-7: a triangle whose corners share one texture point, so no axis is determined. Record 8: unused.
    const float s = 1.0f / std::sqrt(3.0f);
    // Position and record numbers are kept apart on purpose: the third mesh uses positions 4-6
    // with records 5-7, so mixing up the two indices gives wrong results.
    TangentFrame f({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 2}, {1, 0, 2}, {0, 2, 2}}, 9,
                   {{{{0, 0, 0, 0}, {1, 1, 1, 0}, {2, 2, 1, 1}, {3, 3, 0, 1}}, {{0, 1, 2}, {0, 2, 3}}},
                    {{{0, 4, 0, 0}}, {}},
                    {{{4, 5, 0.5f, 0.5f}, {5, 6, 0.5f, 0.5f}, {6, 7, 0.5f, 0.5f}}, {{0, 1, 2}}}});
    ASSERT_EQ(MV1_SetupTangents(&f.Meshes[0]), 0);
    // In the first face the edge (1,0,0) changes only u, and the step from corner 1 to corner 2,
    // (0,1,0), changes only v. The axes are thus exactly X and Y.
    for (int r = 0; r < 4; r++) {
        ExpectVec(f.Normals[r].Tangent, {1, 0, 0}, "quad tangent " + std::to_string(r));
        ExpectVec(f.Normals[r].Binormal, {0, 1, 0}, "quad binormal " + std::to_string(r));
        ExpectVec(f.Normals[r].Normal, {0, 0, 1}, "normal kept " + std::to_string(r));
    }
    for (int r = 4; r < 9; r++) ExpectVec(f.Normals[r].Tangent, {7, 7, 7}, "not the quad's " + std::to_string(r));
    // The faceless mesh shares position 0 with the quad but changes only its own record.
    ASSERT_EQ(MV1_SetupTangents(&f.Meshes[1]), 0);
    // No face contributes to record 4, yet it is written: its vertex refers to it, and it gets -1
    // in each component instead of keeping the sevens.
    ExpectVec(f.Normals[4].Tangent, {-1, -1, -1}, "faceless tangent");
    ExpectVec(f.Normals[4].Binormal, {-1, -1, -1}, "faceless binormal");
    ExpectVec(f.Normals[0].Tangent, {1, 0, 0}, "quad record after the faceless mesh");
    ASSERT_EQ(MV1_SetupTangents(&f.Meshes[2]), 0);
    for (int r = 5; r < 8; r++) {
        // With equal texture coordinates the UV differences are zero. The expected result is
        // (1,1,1) scaled to unit length, about 0.577 per component.
        ExpectVec(f.Normals[r].Tangent, {s, s, s}, "undetermined tangent " + std::to_string(r));
    }
    ExpectVec(f.Normals[8].Tangent, {7, 7, 7}, "unused tangent");
    ExpectVec(f.Normals[8].Binormal, {7, 7, 7}, "unused binormal");
}

} // namespace
