// The conversion of intermediate models into model base data: the records
// and counts of a skinned bar, the triangle lists' bone and index limits and
// how bone sets take faces, the generated normals and tangents, merged
// positions with their outline widths and shape moves, vertex colours, bone
// weights and flipped faces, frame matrices folded into their transform parts,
// the vertex block's exact size, the list and position bytes left on the
// intermediate meshes, the frames' change masks, animation key data
// and physics records, and bad intermediate models refused without leftovers.
#include "HvChar.h"
#include "HvMemory.h"
#include "HvModelChunk.h"
#include "HvModelTestSupport.h"
#include "HvTestEntries.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <set>
#include <string>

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
    EXPECT_STREQ(base->Frame[1].NameW, L"bone");
    EXPECT_STREQ(base->Frame[1].Name, "bone");
    EXPECT_STREQ(base->AnimSet[0].NameW, L"wave");
    EXPECT_STREQ(base->Shape[0].NameW, L"lift");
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

// Each corner of a face on its own is a group of its own: its normal is the face's edges' cross product divided
// by its length, and that divided by its own length again, to the last bit.
TEST_F(ModelConversion, ALoneFaceGetsItsCrossProductDividedByItsLength)
{
    const std::vector<VEC3> positions = {VEC3{0, 0, 0}, VEC3{0.9f, 0.4f, 1.6f}, VEC3{0.5f, 1.9f, 0.3f}};
    int model = Load([&](MV1_READ_MODEL* m) {
        AddMesh(m, MV1_ReadModel_AddFrame(m, "face", nullptr), positions, {{0, 1, 2}});
        return true;
    });
    ASSERT_GE(model, 0);
    VEC3 cross = Vec3Cross(Vec3Sub(positions[1], positions[0]), Vec3Sub(positions[2], positions[0]));
    VEC3 face, expected;
    Vec3NormalizeOut(&face, &cross);
    Vec3NormalizeOut(&expected, &face);
    const MV1_BASE_FRAME* frame = BaseOf(model)->Mesh[0].Container;
    ASSERT_EQ(frame->NormalNum, 3);
    for (int i = 0; i < frame->NormalNum; i++) {
        const VEC3& n = frame->Normal[i].Normal;
        EXPECT_EQ(n.x, expected.x) << i;
        EXPECT_EQ(n.y, expected.y) << i;
        EXPECT_EQ(n.z, expected.z) << i;
    }
    EXPECT_EQ(MV1DeleteModelHandle(model), 0);
}

// ---- Triangle lists: the bone limit and the index limit.

// A strip whose stations each follow one of 60 bones, and one triangle whose corners use four bones each.
bool BuildManyBoneStrip(MV1_READ_MODEL* m)
{
    const int bones = 60, segments = 120;
    MV1_READ_FRAME* root = MV1_ReadModel_AddFrame(m, "root", nullptr);
    for (int b = 0; b < bones; b++) MV1_ReadModel_AddFrame(m, ("b" + std::to_string(b)).c_str(), root);
    std::vector<VEC3> positions;
    std::vector<std::vector<int>> faces;
    for (int i = 0; i <= segments; i++) {
        positions.push_back(VEC3{static_cast<float>(i), 0, 0});
        positions.push_back(VEC3{static_cast<float>(i), 1, 0});
        if (i > 0) faces.push_back({2 * i - 2, 2 * i - 1, 2 * i + 1, 2 * i});
    }
    const int greedy = static_cast<int>(positions.size());
    positions.insert(positions.end(), {VEC3{0, 0, 5}, VEC3{1, 0, 5}, VEC3{0, 1, 5}});
    faces.push_back({greedy, greedy + 2, greedy + 1});
    MV1_READ_MESH* mesh = AddMesh(m, root, positions, faces);
    for (int b = 0; b < bones; b++) {
        std::vector<std::pair<int, float>> weights;
        for (int i = b; i <= segments; i += bones) weights.insert(weights.end(), {{2 * i, 1.0f}, {2 * i + 1, 1.0f}});
        if (b < 12) weights.emplace_back(greedy + b / 4, 0.25f);
        AddSkinWeight(m, mesh, 1 + b, Identity(), weights);
    }
    return true;
}

// The frame skin bones the positions of a face use.
std::set<int> FaceBones(const MV1_BASE_MESH* mesh, const MV1_MESH_FACE& face)
{
    const MV1_BASE_FRAME* frame = mesh->Container;
    std::set<int> bones;
    for (uint32_t v : face.VertexIndex) {
        MV1_MESH_POSITION* p = MV1_FramePosition(frame, MV1_MeshVertex(mesh, static_cast<int>(v))->PositionIndex);
        const MV1_SKINBONE_BLEND* blend = MV1_PositionBlend(p);
        for (int k = 0; k < frame->MaxBoneBlendNum && blend[k].BoneIndex != -1; k++) bones.insert(blend[k].BoneIndex);
    }
    return bones;
}

TEST_F(ModelConversion, ListsKeepTheBoneLimitAndFacesOverItGoToAFreeBoneList)
{
    struct Case {
        int Limit;
        bool FreeBoneList; // the triangle of twelve bones cannot share a list
    };
    for (const Case& c : {Case{8, true}, Case{12, false}, Case{54, false}}) {
        SCOPED_TRACE(c.Limit);
        ASSERT_EQ(MV1SetLoadModelTriangleListMaxBones(c.Limit), 0);
        int model = Load(BuildManyBoneStrip);
        ASSERT_GE(model, 0);
        const MV1_BASE_MODEL* base = Instance(model)->Base;
        const MV1_BASE_MESH* mesh = &base->Mesh[0];
        EXPECT_EQ(TotalIndices(base), 3 * mesh->FaceNum);
        bool freeBone = false;
        for (int i = 0; i < mesh->TriangleListNum; i++) {
            const MV1_BASE_TRIANGLE_LIST& list = mesh->TriangleList[i];
            if (list.VertexType == 3) {
                freeBone = true;
            } else {
                EXPECT_LE(list.UseBoneNum, c.Limit);
            }
        }
        EXPECT_EQ(freeBone, c.FreeBoneList);
        // Every face lies in a list that holds all its bones.
        for (int f = 0; f < mesh->FaceNum; f++) {
            const MV1_BASE_TRIANGLE_LIST& list = mesh->TriangleList[mesh->Face[f].TriangleListIndex];
            if (list.VertexType == 3) continue;
            std::set<int> used(list.UseBone, list.UseBone + list.UseBoneNum);
            for (int bone : FaceBones(mesh, mesh->Face[f])) EXPECT_EQ(used.count(bone), 1u) << "face " << f;
        }
        EXPECT_EQ(MV1DeleteModelHandle(model), 0);
    }
    MV1SetLoadModelTriangleListMaxBones(0);
}

// An unweighted triangle and three whose corners follow two bones each: six bones a triangle, so with eight
// bones a list each weighted triangle takes a bone set of its own, and the sets' lists follow a rigid one.
bool BuildRigidAndThreeBoneSets(MV1_READ_MODEL* m)
{
    const int weighted = 3;
    MV1_READ_FRAME* root = MV1_ReadModel_AddFrame(m, "root", nullptr);
    for (int b = 0; b < 6 * weighted; b++) MV1_ReadModel_AddFrame(m, ("b" + std::to_string(b)).c_str(), root);
    std::vector<VEC3> positions;
    std::vector<std::vector<int>> faces;
    for (int t = 0; t <= weighted; t++) {
        float x = 2.0f * static_cast<float>(t);
        positions.insert(positions.end(), {VEC3{x, 0, 0}, VEC3{x, 1, 0}, VEC3{x + 1, 0, 0}});
        faces.push_back({3 * t, 3 * t + 1, 3 * t + 2});
    }
    MV1_READ_MESH* mesh = AddMesh(m, root, positions, faces);
    for (int b = 0; b < 6 * weighted; b++) AddSkinWeight(m, mesh, 1 + b, Identity(), {{3 + b / 2, 0.5f}});
    return true;
}

TEST_F(ModelConversion, BoneSetListsAfterARigidListTakeEachFaceOnce)
{
    ASSERT_EQ(MV1SetLoadModelTriangleListMaxBones(8), 0);
    int model = Load(BuildRigidAndThreeBoneSets);
    MV1SetLoadModelTriangleListMaxBones(0);
    ASSERT_GE(model, 0);
    const MV1_BASE_MESH* mesh = &Instance(model)->Base->Mesh[0];
    ASSERT_EQ(mesh->FaceNum, 4);
    ASSERT_EQ(mesh->TriangleListNum, 4);
    EXPECT_EQ(mesh->TriangleList[0].VertexType, 0);
    int indices = 0;
    for (int i = 0; i < mesh->TriangleListNum; i++) indices += mesh->TriangleList[i].IndexNum;
    EXPECT_EQ(indices, 3 * mesh->FaceNum);
    for (int i = 1; i < mesh->TriangleListNum; i++) {
        EXPECT_EQ(mesh->TriangleList[i].VertexType, 1);
        EXPECT_EQ(mesh->TriangleList[i].IndexNum, 3) << "list " << i;
    }
    for (int f = 1; f < mesh->FaceNum; f++) {
        const MV1_BASE_TRIANGLE_LIST& list = mesh->TriangleList[mesh->Face[f].TriangleListIndex];
        std::set<int> used(list.UseBone, list.UseBone + list.UseBoneNum);
        for (int bone : FaceBones(mesh, mesh->Face[f])) EXPECT_EQ(used.count(bone), 1u) << "face " << f;
    }
    EXPECT_EQ(MV1DeleteModelHandle(model), 0);
}

TEST_F(ModelConversion, ListsCloseOnceTheyReach65500Indices)
{
    const int columns = 200, rows = 120;
    int model = Load([](MV1_READ_MODEL* m) {
        std::vector<VEC3> positions;
        std::vector<std::vector<int>> faces;
        for (int y = 0; y <= rows; y++)
            for (int x = 0; x <= columns; x++) positions.push_back(VEC3{static_cast<float>(x), static_cast<float>(y), 0});
        for (int y = 0; y < rows; y++) {
            for (int x = 0; x < columns; x++) {
                int a = y * (columns + 1) + x;
                faces.push_back({a, a + columns + 1, a + columns + 2, a + 1});
            }
        }
        AddMesh(m, MV1_ReadModel_AddFrame(m, "grid", nullptr), positions, faces);
        return true;
    });
    ASSERT_GE(model, 0);
    const MV1_BASE_MODEL* base = Instance(model)->Base;
    const int indices = 6 * columns * rows;
    EXPECT_EQ(TotalIndices(base), indices);
    EXPECT_EQ(base->TriangleListNum, (indices + 65499) / 65500);
    // A list takes faces while it holds fewer than 65500 indices: the last face may take it to 65502.
    for (int i = 0; i < base->TriangleListNum; i++) {
        const MV1_BASE_TRIANGLE_LIST& list = base->TriangleList[i];
        EXPECT_LE(list.IndexNum, 65502);
        if (i + 1 < base->TriangleListNum) {
            EXPECT_GE(list.IndexNum, 65500);
        }
        for (int k = 0; k < list.IndexNum; k++) ASSERT_LT(list.Index[k], list.VertexNum);
    }
}

// ---- Shape meshes.

// One move of a shape: the quad, the quad's corner and the offset.
struct ShapeMove {
    const char* Name;
    int Quad;
    int Corner;
    VEC3 Offset;
};

// Listed against the mesh order: the first and the last shape move the second quad.
const ShapeMove SHAPE_MOVES[] = {
    {"raise right", 1, 0, VEC3{0, 1, 0}},
    {"raise left", 0, 0, VEC3{0, 2, 0}},
    {"push right", 1, 2, VEC3{0, 0, 3}},
};

// Two quads of one frame, two meshes, at x 0 and x 4, and the shapes above.
bool BuildTwoQuadsWithShapes(MV1_READ_MODEL* m)
{
    MV1_READ_FRAME* frame = MV1_ReadModel_AddFrame(m, "quads", nullptr);
    MV1_READ_MESH* quads[2];
    for (int q = 0; q < 2; q++) {
        float x = 4.0f * static_cast<float>(q);
        quads[q] = AddMesh(m, frame, {VEC3{x, 0, 0}, VEC3{x + 1, 0, 0}, VEC3{x + 1, 1, 0}, VEC3{x, 1, 0}}, {{0, 1, 2, 3}});
        if (quads[q] == nullptr) return false;
    }
    for (const ShapeMove& move : SHAPE_MOVES) {
        MV1_READ_SHAPE* shape = MV1_ReadModel_AddShape(m, move.Name, frame);
        shape->TargetMesh = quads[move.Quad];
        shape->VertexNum = 1;
        shape->Vertex = ChainArray<MV1_READ_SHAPE_VERTEX>(m, 1);
        shape->Vertex[0] = MV1_READ_SHAPE_VERTEX{move.Corner, move.Offset, VEC3{0, 0, 0}};
    }
    return true;
}

void KeepListPositions(MV1_INST_MODEL*, MV1_INST_MESH*, MV1_INST_TRIANGLE_LIST*) {}

// The shape vertex positions of every mesh against the quads' corners moved by the shapes' weights.
void ExpectShapedPositions(int model, const float* weights)
{
    MV1_INST_MODEL* instance = Instance(model);
    MV1_RefreshModelShapes(instance, KeepListPositions);
    const MV1_BASE_MODEL* base = instance->Base;
    for (int q = 0; q < base->MeshNum; q++) {
        const MV1_BASE_MESH* mesh = &base->Mesh[q];
        const MV1_BASE_FRAME* frame = mesh->Container;
        for (int v = 0; v < mesh->VertexNum; v++) {
            VEC3 expected = MV1_FramePosition(frame, MV1_MeshVertex(mesh, v)->PositionIndex)->Position;
            bool right = expected.x - 4.0f * static_cast<float>(q) > 0.5f, top = expected.y > 0.5f;
            int corner = top ? (right ? 2 : 3) : (right ? 1 : 0);
            for (size_t s = 0; s < std::size(SHAPE_MOVES); s++) {
                if (SHAPE_MOVES[s].Quad != q || SHAPE_MOVES[s].Corner != corner) continue;
                expected = Vec3Add(expected, Vec3Scale(SHAPE_MOVES[s].Offset, weights[s]));
            }
            const VEC3& shaped = instance->Meshes[q].ShapeVertices[2 * v];
            EXPECT_FLOAT_EQ(shaped.x, expected.x) << "mesh " << q << " vertex " << v;
            EXPECT_FLOAT_EQ(shaped.y, expected.y) << "mesh " << q << " vertex " << v;
            EXPECT_FLOAT_EQ(shaped.z, expected.z) << "mesh " << q << " vertex " << v;
        }
    }
}

// The shape meshes follow the meshes they move, and each adds its mesh's counts to the shape-target totals, so
// the same holds for the model read back from a file and the shapes still move their own corners.
TEST_F(ModelConversion, ShapeMeshesFollowTheirMeshesAndEachCountsItsMesh)
{
    int converted = Load(BuildTwoQuadsWithShapes);
    ASSERT_GE(converted, 0);
    const std::wstring path = TempPath(L"harvo-shape-meshes.mv1");
    ASSERT_EQ(MV1WriteMV1FileW(converted, path.c_str()), 0);
    std::vector<uint8_t> file = ReadAll(path);
    DeleteFileW(path.c_str());
    int read = MV1LoadModelFromImage(file.data(), static_cast<int>(file.size()));
    ASSERT_GE(read, 0);
    for (int model : {converted, read}) {
        SCOPED_TRACE(model == converted ? "converted" : "read back");
        const MV1_BASE_MODEL* base = BaseOf(model);
        ASSERT_EQ(base->MeshNum, 2);
        ASSERT_EQ(base->ShapeNum, 3);
        ASSERT_EQ(base->ShapeMeshNum, 3);
        // The left quad's shape first, then the right quad's two in the frame's order.
        const int order[] = {1, 0, 2};
        for (int i = 0; i < 3; i++) {
            const MV1_BASE_SHAPE* shape = &base->Shape[order[i]];
            EXPECT_EQ(shape->MeshNum, 1) << SHAPE_MOVES[order[i]].Name;
            EXPECT_EQ(shape->Mesh, &base->ShapeMesh[i]) << SHAPE_MOVES[order[i]].Name;
            EXPECT_EQ(base->ShapeMesh[i].TargetMesh, &base->Mesh[SHAPE_MOVES[order[i]].Quad]);
        }
        int vertices = 0, listVertices = 0;
        for (int i = 0; i < 3; i++) {
            const MV1_BASE_MESH* mesh = &base->Mesh[SHAPE_MOVES[i].Quad];
            vertices += mesh->VertexNum;
            for (int k = 0; k < mesh->TriangleListNum; k++) listVertices += mesh->TriangleList[k].VertexNum;
        }
        EXPECT_EQ(base->ShapeTargetMeshVertexNum, vertices);
        EXPECT_EQ(base->ShapeTriangleListVertexNum[0], listVertices);
        const float weights[] = {0.5f, 1.0f, 0.25f};
        for (int s = 0; s < 3; s++) EXPECT_EQ(MV1SetShapeWeight(model, s, weights[s], 0), 0);
        ExpectShapedPositions(model, weights);
    }
    MV1DeleteModelHandle(read);
}

// A rate under 1e-7, negative ones included, moves nothing; from 1e-7 up the shape moves by its rate.
TEST_F(ModelConversion, ShapeRatesUnderTheThresholdMoveNothing)
{
    int model = Load(BuildTwoQuadsWithShapes);
    ASSERT_GE(model, 0);
    struct Case {
        float Rate;
        float Applied;
    };
    const Case cases[] = {{5e-8f, 0.0f}, {-0.5f, 0.0f}, {1e-7f, 1e-7f}, {0.5f, 0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Rate);
        const float weights[] = {c.Applied, c.Applied, c.Applied};
        for (int s = 0; s < 3; s++) ASSERT_EQ(MV1SetShapeWeight(model, s, c.Rate, 0), 0);
        ExpectShapedPositions(model, weights);
    }
    MV1DeleteModelHandle(model);
}

// ---- Tangents.

// A flat square of two triangles, (0, 0) to (1, 1) in the xy plane, whose corners take the UVs given per
// position; normals and tangents made by the conversion.
MV1_READ_MESH* AddMappedSquare(MV1_READ_MODEL* m, const std::vector<VEC4>& uvs)
{
    MV1_READ_MESH* mesh = AddMesh(m, MV1_ReadModel_AddFrame(m, "square", nullptr),
                                  {VEC3{0, 0, 0}, VEC3{1, 0, 0}, VEC3{1, 1, 0}, VEC3{0, 1, 0}}, {{0, 1, 2}, {0, 2, 3}});
    if (mesh == nullptr) return nullptr;
    mesh->UVNum[0] = static_cast<int>(uvs.size());
    mesh->UVs[0] = ChainArray<VEC4>(m, uvs.size());
    for (size_t i = 0; i < uvs.size(); i++) mesh->UVs[0][i] = uvs[i];
    for (int f = 0; f < mesh->FaceNum; f++)
        for (int k = 0; k < 3; k++) mesh->Faces[f].UVIndex[0][k] = mesh->Faces[f].VertexIndex[k];
    return mesh;
}

float Length(const VEC3& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

struct MappingCase {
    const char* Name;
    std::vector<VEC4> UVs; // per position
};

// UVs along one line give a face no texture direction, so its axes count as undetermined: tangents stay unit,
// and binormals unit or, where no face gives them a direction, the (-1, -1, -1) of a vector too short to scale.
TEST_F(ModelConversion, TangentsOfFacesWhoseUVsLieOnALineAreFinite)
{
    const std::vector<MappingCase> cases = {
        {"along u", {VEC4{0, 0, 0, 0}, VEC4{1, 0, 0, 0}, VEC4{2, 0, 0, 0}, VEC4{3, 0, 0, 0}}},
        {"along a diagonal", {VEC4{0, 0, 0, 0}, VEC4{1, 1, 0, 0}, VEC4{2, 2, 0, 0}, VEC4{3, 3, 0, 0}}},
        {"one face mapped, one along a line", {VEC4{0, 0, 0, 0}, VEC4{1, 0, 0, 0}, VEC4{1, 1, 0, 0}, VEC4{2, 2, 0, 0}}},
    };
    for (const MappingCase& c : cases) {
        SCOPED_TRACE(c.Name);
        int model = Load([&c](MV1_READ_MODEL* m) { return AddMappedSquare(m, c.UVs) != nullptr; });
        ASSERT_GE(model, 0);
        const MV1_BASE_FRAME* frame = &BaseOf(model)->Frame[0];
        ASSERT_GT(frame->NormalNum, 0);
        for (int i = 0; i < frame->NormalNum; i++) {
            SCOPED_TRACE(i);
            const VEC3& t = frame->Normal[i].Tangent;
            const VEC3& b = frame->Normal[i].Binormal;
            for (float v : {t.x, t.y, t.z, b.x, b.y, b.z}) ASSERT_TRUE(std::isfinite(v));
            EXPECT_NEAR(Length(t), 1.0f, 1e-5f);
            if (b.x != -1.0f || b.y != -1.0f || b.z != -1.0f) EXPECT_NEAR(Length(b), 1.0f, 1e-5f);
        }
        EXPECT_EQ(MV1DeleteModelHandle(model), 0);
    }
}

// The square mapped like its positions, with normals and tangents of its own that the conversion makes anew:
// the tangents it makes are those of the mapping whatever the mesh held before.
TEST_F(ModelConversion, TangentsMadeWithNewNormalsReplaceTheMeshsOwn)
{
    for (int own : {8, 1}) {
        SCOPED_TRACE(own == 8 ? "more tangents of its own than normals made" : "fewer tangents of its own");
        int model = Load([own](MV1_READ_MODEL* m) {
            MV1_READ_MESH* mesh =
                AddMappedSquare(m, {VEC4{0, 0, 0, 0}, VEC4{1, 0, 0, 0}, VEC4{1, 1, 0, 0}, VEC4{0, 1, 0, 0}});
            if (mesh == nullptr) return false;
            m->AutoCreateNormal = 1;
            mesh->NormalNum = own;
            mesh->Normals = ChainArray<VEC3>(m, static_cast<size_t>(own));
            mesh->Tangents = ChainArray<VEC3>(m, static_cast<size_t>(own));
            mesh->Binormals = ChainArray<VEC3>(m, static_cast<size_t>(own));
            for (int i = 0; i < own; i++) {
                mesh->Normals[i] = VEC3{0, 0, 1};
                mesh->Tangents[i] = VEC3{0, 0, 9};
                mesh->Binormals[i] = VEC3{9, 0, 0};
            }
            return true;
        });
        ASSERT_GE(model, 0);
        const MV1_BASE_FRAME* frame = &BaseOf(model)->Frame[0];
        EXPECT_EQ(frame->NormalNum, 4);
        for (int i = 0; i < frame->NormalNum; i++) {
            SCOPED_TRACE(i);
            const VEC3& t = frame->Normal[i].Tangent;
            const VEC3& b = frame->Normal[i].Binormal;
            EXPECT_NEAR(t.x, 1.0f, 1e-6f);
            EXPECT_NEAR(t.y, 0.0f, 1e-6f);
            EXPECT_NEAR(t.z, 0.0f, 1e-6f);
            EXPECT_NEAR(b.x, 0.0f, 1e-6f);
            EXPECT_NEAR(b.y, 1.0f, 1e-6f);
            EXPECT_NEAR(b.z, 0.0f, 1e-6f);
        }
        EXPECT_EQ(MV1DeleteModelHandle(model), 0);
    }
}

// ---- Merged positions.

// Two squares side by side, each with positions of its own, so that the second one's left edge repeats the
// first one's right edge; every position's outline width and shape move are functions of where it lies.
float OutlineWidthAt(const VEC3& p)
{
    return 1.0f + p.x + 2.0f * p.y;
}

VEC3 ShapeMoveAt(const VEC3& p)
{
    return VEC3{0, 0, p.x * p.x};
}

bool BuildSquaresWithARepeatedEdge(MV1_READ_MODEL* m)
{
    MV1_READ_FRAME* frame = MV1_ReadModel_AddFrame(m, "squares", nullptr);
    MV1_READ_MESH* mesh = AddMesh(m, frame,
                                  {VEC3{0, 0, 0}, VEC3{1, 0, 0}, VEC3{1, 1, 0}, VEC3{0, 1, 0}, VEC3{1, 0, 0},
                                   VEC3{2, 0, 0}, VEC3{2, 1, 0}, VEC3{1, 1, 0}},
                                  {{0, 1, 2, 3}, {4, 5, 6, 7}});
    if (mesh == nullptr) return false;
    mesh->PositionOutlineScale = ChainArray<float>(m, static_cast<size_t>(mesh->PositionNum));
    for (int i = 0; i < mesh->PositionNum; i++) mesh->PositionOutlineScale[i] = OutlineWidthAt(mesh->Positions[i]);
    // The shape moves every position off the left edge.
    MV1_READ_SHAPE* shape = MV1_ReadModel_AddShape(m, "stretch", frame);
    shape->TargetMesh = mesh;
    shape->Vertex = ChainArray<MV1_READ_SHAPE_VERTEX>(m, static_cast<size_t>(mesh->PositionNum));
    for (int i = 0; i < mesh->PositionNum; i++) {
        const VEC3& p = mesh->Positions[i];
        if (p.x > 0) shape->Vertex[shape->VertexNum++] = MV1_READ_SHAPE_VERTEX{i, ShapeMoveAt(p), VEC3{0, 0, 0}};
    }
    return true;
}

// Merging the repeated positions renumbers the ones after them; their outline widths and shape moves go along.
TEST_F(ModelConversion, MergedPositionsKeepTheirOutlineWidthsAndShapeMoves)
{
    MV1SetLoadModelPositionOptimize(1);
    int model = Load(BuildSquaresWithARepeatedEdge);
    MV1SetLoadModelPositionOptimize(0);
    ASSERT_GE(model, 0);
    EXPECT_EQ(MV1SetShapeWeight(model, 0, 1.0f, 0), 0);
    MV1_INST_MODEL* instance = Instance(model);
    MV1_RefreshModelShapes(instance, KeepListPositions);
    const MV1_BASE_MESH* mesh = &instance->Base->Mesh[0];
    const MV1_BASE_FRAME* frame = mesh->Container;
    EXPECT_EQ(frame->PositionNum, 6);
    ASSERT_EQ(instance->Base->ShapeMeshNum, 1);
    for (int v = 0; v < mesh->VertexNum; v++) {
        SCOPED_TRACE(v);
        const MV1_MESH_VERTEX* vertex = MV1_MeshVertex(mesh, v);
        const VEC3 p = MV1_FramePosition(frame, vertex->PositionIndex)->Position;
        EXPECT_EQ(vertex->PositionOutlineScale, OutlineWidthAt(p));
        const VEC3 expected = Vec3Add(p, ShapeMoveAt(p));
        const VEC3& shaped = instance->Meshes[0].ShapeVertices[2 * v];
        EXPECT_FLOAT_EQ(shaped.x, expected.x);
        EXPECT_FLOAT_EQ(shaped.y, expected.y);
        EXPECT_FLOAT_EQ(shaped.z, expected.z);
    }
    EXPECT_EQ(MV1DeleteModelHandle(model), 0);
}

// ---- Bad intermediate models.

struct BadModel {
    const char* Name;
    std::function<void(MV1_READ_MODEL*)> Break;
};

bool BuildAndBreak(MV1_READ_MODEL* m, const BadModel& bad)
{
    BuildSkinnedBar(m, BarShape{});
    bad.Break(m);
    return true;
}

// Frame matrices fold into translate, rotate (with the order that rebuilds them) and scale; parts the matrix
// leaves alone keep the intermediate frame's values. A matrix that flattens an axis folds into a scale of 0
// there and finite angles, where dividing its zero row by its length would leave every part undefined.
TEST_F(ModelConversion, FrameMatricesFoldIntoTheirTransformParts)
{
    struct Case {
        const char* Name;
        MAT4 Matrix;
        VEC3 Translate, Rotate, Scale;
        int RotateOrder;
    };
    MAT4 rotated, scaled, nearOne, flat, moved;
    Mat4RotationXYZOut(&rotated, 0.3f, 0.5f, 0.2f);
    Mat4ScalingOut(&scaled, 2, 2, 2);
    Mat4ScalingOut(&nearOne, 1.000005f, 1, 1);
    Mat4ScalingOut(&flat, 0, 1, 1);
    moved = rotated;
    moved.m[3][0] = 4;
    moved.m[3][1] = 5;
    moved.m[3][2] = 6;
    const VEC3 presetT = {1, 2, 3}, presetR = {0.1f, 0.2f, 0.3f}, presetS = {2, 1, 1};
    const Case cases[] = {
        {"identity", Identity(), presetT, presetR, presetS, 3},
        {"rotated", rotated, presetT, {0.3f, 0.5f, 0.2f}, presetS, 0},
        {"scaled", scaled, presetT, presetR, {2, 2, 2}, 3},
        {"near one", nearOne, presetT, presetR, presetS, 3},
        {"flat", flat, presetT, {0, 0, 0}, {0, 1, 1}, 0},
        {"moved", moved, {4, 5, 6}, {0.3f, 0.5f, 0.2f}, presetS, 0},
    };
    int model = Load([&](MV1_READ_MODEL* m) {
        for (const Case& c : cases) {
            MV1_READ_FRAME* frame = MV1_ReadModel_AddFrame(m, c.Name, nullptr);
            frame->Matrix = c.Matrix;
            frame->Translate = presetT;
            frame->Rotate = presetR;
            frame->Scale = presetS;
            frame->RotateOrder = 3;
        }
        return true;
    });
    ASSERT_NE(model, -1);
    const MV1_BASE_MODEL* base = BaseOf(model);
    ASSERT_EQ(base->FrameNum, static_cast<int>(std::size(cases)));
    for (int i = 0; i < base->FrameNum; i++) {
        const Case& c = cases[i];
        const MV1_BASE_FRAME& f = base->Frame[i];
        SCOPED_TRACE(c.Name);
        const VEC3 got[3] = {f.Translate, f.Rotate, f.Scale}, wanted[3] = {c.Translate, c.Rotate, c.Scale};
        for (int k = 0; k < 3; k++) {
            EXPECT_NEAR(got[k].x, wanted[k].x, 1e-4) << k;
            EXPECT_NEAR(got[k].y, wanted[k].y, 1e-4) << k;
            EXPECT_NEAR(got[k].z, wanted[k].z, 1e-4) << k;
        }
        EXPECT_EQ(f.RotateOrder, c.RotateOrder);
    }
    EXPECT_EQ(MV1DeleteModelHandle(model), 0);
}

// Root frames link in their order. A frame's matrix mask runs over its frame and the frames below it, in the
// instance's matrix flags that hold one bit per frame; its draw mask runs over those frames and their meshes
// too, in the draw flags that hold one bit per frame and mesh. Forty meshes under the first frame put the
// later frames' draw bits in a second word while the matrix flags keep one.
TEST_F(ModelConversion, FramesLinkAndTheirChangeMasksCoverWhatLiesBelowThem)
{
    const int meshes = 40;
    int model = Load([](MV1_READ_MODEL* m) {
        MV1_READ_FRAME* many = MV1_ReadModel_AddFrame(m, "many", nullptr);
        for (int i = 0; i < meshes; i++) {
            if (AddMesh(m, many, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}) == nullptr) return false;
        }
        if (MV1_ReadModel_AddFrame(m, "child", many) == nullptr) return false;
        return MV1_ReadModel_AddFrame(m, "second", nullptr) != nullptr;
    });
    ASSERT_NE(model, -1);
    MV1_INST_MODEL* instance = Instance(model);
    ASSERT_EQ(instance->Base->FrameNum, 3);
    ASSERT_EQ(instance->Base->MeshNum, meshes);
    ASSERT_EQ(instance->MatrixFlagsSize, 4);
    ASSERT_EQ(instance->DrawStateFlagsSize, 8);
    // The roots are linked in their order, the child under its parent.
    const MV1_BASE_MODEL* base = instance->Base;
    EXPECT_EQ(base->TopFrameNum, 2);
    EXPECT_EQ(base->Frame[0].Next, &base->Frame[2]);
    EXPECT_EQ(base->Frame[2].Prev, &base->Frame[0]);
    EXPECT_EQ(base->Frame[1].Parent, &base->Frame[0]);
    for (int i = 0; i < 3; i++) {
        SCOPED_TRACE(i);
        const MV1_CHANGE_INFO& matrix = instance->Frames[i].MatrixChange;
        const MV1_CHANGE_INFO& draw = instance->Frames[i].DrawStateChange;
        ASSERT_LE(4 * (matrix.Mask->WordIndex + static_cast<int>(matrix.Mask->WordCount)), instance->MatrixFlagsSize);
        ASSERT_LE(4 * (draw.Mask->WordIndex + static_cast<int>(draw.Mask->WordCount)), instance->DrawStateFlagsSize);
    }
    // Bit 0 of each table is the model's own.
    Memory_Fill(instance->MatrixFlags, 0, static_cast<size_t>(instance->MatrixFlagsSize));
    Memory_Fill(instance->DrawStateFlags, 0, static_cast<size_t>(instance->DrawStateFlagsSize));
    MV1_SetChangeFlags(&instance->Frames[0].MatrixChange);
    MV1_SetChangeFlags(&instance->Frames[0].DrawStateChange);
    EXPECT_EQ(instance->MatrixFlags[0], 0x6u) << "the first frame and its child";
    EXPECT_EQ(instance->DrawStateFlags[0], 0xfffffffeu);
    EXPECT_EQ(instance->DrawStateFlags[1], 0x7ffu) << "the meshes and the child, not the second root";
    MV1_SetChangeFlags(&instance->Frames[2].MatrixChange);
    MV1_SetChangeFlags(&instance->Frames[2].DrawStateChange);
    EXPECT_EQ(instance->MatrixFlags[0], 0xeu);
    EXPECT_EQ(instance->DrawStateFlags[1], 0xfffu);
    EXPECT_EQ(MV1DeleteModelHandle(model), 0);
}

// Converts a model that build makes into model (which the caller ends) straight from its intermediate form.
int ConvertBuilt(MV1_READ_MODEL* model, const std::function<bool(MV1_READ_MODEL*)>& build, const wchar_t* directory,
                 int async)
{
    MV1_LOAD_PARAM param;
    MV1_InitLoadParam(&param);
    MV1_ReadModel_Init(model);
    model->NameCharCode = CharCodeSettings.CharCode;
    return build(model) ? MV1_ReadModel_ConvertToModelBase(&param, model, directory, nullptr, async) : -1;
}

// Converts a model straight from its intermediate form, hands the intermediate model and the new base to
// inspect, and releases both.
void ConvertDirectly(const std::function<bool(MV1_READ_MODEL*)>& build, const wchar_t* directory,
                     const std::function<void(const MV1_READ_MODEL&, const MV1_BASE_MODEL&)>& inspect)
{
    MV1_READ_MODEL model;
    int handle = ConvertBuilt(&model, build, directory, 0);
    EXPECT_GE(handle, 0);
    const MV1_BASE_MODEL* base = handle >= 0 ? MV1_CheckModelBaseHandle(handle) : nullptr;
    EXPECT_EQ(base == nullptr, handle < 0);
    if (base != nullptr) inspect(model, *base);
    MV1_ReadModel_Terminate(&model);
    if (handle >= 0) MV1_DeleteModelBase(handle);
}

// The model's directory is stored ending in one slash: none is added behind a slash or a backslash, and no
// directory stores an empty one.
TEST_F(ModelConversion, TheDirectoryIsStoredEndingInOneSlash)
{
    const struct {
        const wchar_t* Given;
        const wchar_t* Stored;
    } cases[] = {{nullptr, L""}, {L"models", L"models/"}, {L"models/", L"models/"}, {L"C:\\models\\", L"C:\\models\\"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Stored);
        ConvertDirectly([](MV1_READ_MODEL* m) { return BuildSkinnedBar(m, BarShape{}); }, c.Given,
                        [&c](const MV1_READ_MODEL&, const MV1_BASE_MODEL& base) {
                            EXPECT_STREQ(base.DirectoryPath, c.Stored);
                        });
    }
}

// After the conversion each intermediate mesh holds the bytes its planned lists take: 6 index bytes a
// triangle, and its frame positions of 12 bytes and 8 a blended bone each.
TEST_F(ModelConversion, IntermediateMeshesKeepTheirListAndPositionBytes)
{
    const struct {
        const char* Name;
        std::function<bool(MV1_READ_MODEL*)> Build;
        int BonesAPosition;
    } cases[] = {
        {"skinned bar", [](MV1_READ_MODEL* m) { return BuildSkinnedBar(m, BarShape{}); }, 4},
        {"rigid triangle",
         [](MV1_READ_MODEL* m) {
             return AddMesh(m, MV1_ReadModel_AddFrame(m, "one", nullptr), {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}) !=
                    nullptr;
         },
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ConvertDirectly(c.Build, nullptr, [&c](const MV1_READ_MODEL& model, const MV1_BASE_MODEL&) {
            ASSERT_NE(model.MeshFirst, nullptr);
            for (const MV1_READ_MESH* mesh = model.MeshFirst; mesh != nullptr; mesh = mesh->Next) {
                EXPECT_EQ(mesh->TListIndexSize, 6 * mesh->TriangleNum);
                EXPECT_EQ(mesh->TListDataSize, mesh->PositionNum * (12 + 8 * c.BonesAPosition));
            }
        });
    }
}

// The vertex data a model reports is its arrays back to back and the 16 bytes the aligned start may need,
// for arrays of any length (a lone triangle's are not whole multiples of 16); a model of frames alone has no
// vertex block at all, and one of frame data alone keeps the block it was made with.
TEST_F(ModelConversion, TheVertexBlockHoldsItsArraysBackToBack)
{
    const BarShape bar;
    const int models[2] = {Load([bar](MV1_READ_MODEL* m) { return BuildSkinnedBar(m, bar); }), Load([](MV1_READ_MODEL* m) {
                               return AddMesh(m, MV1_ReadModel_AddFrame(m, "one", nullptr),
                                              {VEC3{0, 0, 0}, VEC3{1, 0, 0}, VEC3{0, 1, 0}}, {{0, 1, 2}}) != nullptr;
                           })};
    for (int model : models) {
        ASSERT_GE(model, 0);
        const MV1_BASE_MODEL* b = Instance(model)->Base;
        const int arrays = 32 * b->TriangleListPositionNum[0] + 48 * b->TriangleListPositionNum[1] +
                           64 * b->TriangleListPositionNum[2] + b->TriangleListPositionSize3 +
                           4 * b->TriangleListMeshVertexIndexNum + 16 * b->MeshFaceNum + 36 * b->MeshNormalNum +
                           b->MeshPositionSize + b->MeshVertexSize + 28 * b->ShapeVertexNum;
        EXPECT_EQ(MV1GetModelDataSize(model, 1), arrays + 16) << b->FrameNum;
        // Every array lies inside the block, the positions at a 16-byte boundary.
        const uint8_t* end = static_cast<const uint8_t*>(b->VertexBuffer) + b->VertexBufferSize;
        EXPECT_LE(reinterpret_cast<const uint8_t*>(b->MeshVertex) + b->MeshVertexSize, end);
        EXPECT_LE(reinterpret_cast<const uint8_t*>(b->ShapeVertex + b->ShapeVertexNum), end);
        for (int t = 0; t < 4; t++) EXPECT_EQ(reinterpret_cast<uintptr_t>(b->TriangleListPosition[t]) % 16, 0u) << t;
        // The arrays start where the first frame's and the first mesh's records are.
        EXPECT_EQ(b->MeshPosition, b->Frame[0].Position);
        EXPECT_EQ(b->MeshNormal, b->Frame[0].Normal);
        EXPECT_EQ(b->MeshVertex, b->Mesh[0].Vertex);
        EXPECT_EQ(b->MeshFace, b->Mesh[0].Face);
        EXPECT_EQ(b->TriangleListMeshVertexIndex, b->TriangleList[0].MeshVertexIndex);
    }
    int bare = Load([](MV1_READ_MODEL* m) {
        MV1_READ_FRAME* root = MV1_ReadModel_AddFrame(m, "root", nullptr);
        return root != nullptr && MV1_ReadModel_AddFrame(m, "child", root) != nullptr;
    });
    ASSERT_GE(bare, 0);
    const MV1_BASE_MODEL* e = Instance(bare)->Base;
    EXPECT_EQ(e->VertexBuffer, nullptr);
    EXPECT_EQ(MV1GetModelDataSize(bare, 1), 0);
    EXPECT_EQ(e->MeshPosition, nullptr);
    EXPECT_EQ(e->MeshNormal, nullptr);
    EXPECT_EQ(e->TriangleListMeshVertexIndex, nullptr);
    // A mesh without faces plans no lists: its block keeps the size it was made with, which counts the normals
    // once for the mesh's one material and once more, and the positions rounded up to 16 bytes.
    int faceless = Load([](MV1_READ_MODEL* m) {
        MV1_READ_MESH* mesh = AddMesh(m, MV1_ReadModel_AddFrame(m, "dots", nullptr), {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {});
        if (mesh == nullptr) return false;
        mesh->NormalNum = 3;
        mesh->Normals = ChainArray<VEC3>(m, 3);
        for (int i = 0; i < 3; i++) mesh->Normals[i] = VEC3{0, 0, 1};
        return true;
    });
    ASSERT_GE(faceless, 0);
    const MV1_BASE_MODEL* f = Instance(faceless)->Base;
    EXPECT_EQ(f->MeshNormalNum, 3);
    EXPECT_EQ(f->MeshPositionSize, 36);
    EXPECT_EQ(MV1GetModelDataSize(faceless, 1), 16 + 2 * 3 * 36 + 48);
    EXPECT_EQ(f->MeshNormal, f->Frame[0].Normal);
    EXPECT_EQ(f->MeshPosition, f->Frame[0].Position);
    EXPECT_EQ(f->MeshFace, nullptr);
}

// A skin weight that names no frame fails the conversion after its handle was made, naming the mesh's frame;
// the handle goes again, also when the conversion runs as an asynchronous load that the handle waits for.
TEST_F(ModelConversion, ASkinWeightWithoutAFrameFailsAndLeavesNoHandle)
{
    for (int async : {0, 1}) {
        SCOPED_TRACE(async);
        MV1_READ_MODEL model;
        int handle = 0;
        std::wstring log = CaptureLog([&] {
            handle = ConvertBuilt(
                &model,
                [](MV1_READ_MODEL* m) {
                    if (!BuildSkinnedBar(m, BarShape{})) return false;
                    m->MeshFirst->SkinWeights[1]->TargetFrame = -1;
                    return true;
                },
                nullptr, async);
        });
        MV1_ReadModel_Terminate(&model);
        EXPECT_EQ(handle, -1);
        EXPECT_NE(log.find(L"フレーム root のスキニングメッシュのスキンウエイト情報で一致するノードの無いリンク情報がありました"),
                  std::wstring::npos)
            << log;
        EXPECT_EQ(Handle_GetCount(HANDLE_TYPE_MODELBASE), 0);
    }
}

// Frames take their skin matrices from the merged, sorted skin bones: without the merge's work block the
// conversion fails rather than hand over a base whose frames name no skin bones.
TEST_F(ModelConversion, ASkinBoneMergeWithoutItsWorkBlockFailsTheConversion)
{
    const BarShape bar;
    auto recipe = [bar](MV1_READ_MODEL* m) { return BuildSkinnedBar(m, bar); };
    int plain = Load(recipe);
    ASSERT_GE(plain, 0);
    const MV1_BASE_MODEL* base = Instance(plain)->Base;
    const size_t bones = static_cast<size_t>(base->SkinBoneNum), uses = static_cast<size_t>(base->SkinBoneUseFrameNum);
    const size_t work = sizeof(MV1_BASE_SKIN_BONE) * bones + sizeof(int) * (3 * bones + uses) +
                        sizeof(MV1_SKIN_BONE_USE_FRAME) * uses + 16;
    int model = 0;
    Memory_FailAllocationsOfSize(work);
    std::wstring log = CaptureLog([&] { model = Load(recipe); });
    Memory_FailAllocationsOfSize(0);
    EXPECT_NE(log.find(L"スキニングメッシュ情報最適化処理で使用するテンポラリバッファの確保に失敗しました"), std::wstring::npos);
    EXPECT_EQ(model, -1);
}

TEST_F(ModelConversion, BadIntermediateModelsFailWithoutLeavingAnything)
{
    const std::vector<BadModel> cases = {
        {"frame count past the list", [](MV1_READ_MODEL* m) { m->FrameNum++; }},
        {"face position index", [](MV1_READ_MODEL* m) { m->MeshFirst->Faces[3].VertexIndex[1] = 999; }},
        {"face of two corners", [](MV1_READ_MODEL* m) { m->MeshFirst->Faces[0].IndexNum = 2; }},
        {"parent cycle", [](MV1_READ_MODEL* m) { m->FrameFirst->Parent = m->FrameLast; }},
        {"skin weight frame", [](MV1_READ_MODEL* m) { m->MeshFirst->SkinWeights[1]->TargetFrame = 7; }},
        {"skin weight position", [](MV1_READ_MODEL* m) { m->MeshFirst->SkinWeights[0]->Data[0].TargetVertex = -1; }},
        {"mesh materials past 1024", [](MV1_READ_MODEL* m) { m->MeshFirst->MaterialNum = 1025; }},
        {"animation frame", [](MV1_READ_MODEL* m) { m->AnimFirst->TargetFrameIndex = 2; }},
        // A position that no face uses may carry more weights than the frame's position records have room for.
        {"weights past the frame's slots",
         [](MV1_READ_MODEL* m) {
             MV1_READ_MESH* mesh = m->MeshFirst;
             const int stray = mesh->PositionNum;
             VEC3* positions = ChainArray<VEC3>(m, static_cast<size_t>(stray) + 1);
             for (int i = 0; i < stray; i++) positions[i] = mesh->Positions[i];
             positions[stray] = VEC3{0, 9, 9};
             mesh->Positions = positions;
             mesh->PositionNum = stray + 1;
             for (int w = 0; w < 5; w++) AddSkinWeight(m, mesh, w % 2, Identity(), {{stray, 0.2f}});
         }},
        {"shape position", [](MV1_READ_MODEL* m) { m->ShapeFirst->Vertex[0].TargetPosition = 1000; }},
        {"texture layers past 8",
         [](MV1_READ_MODEL* m) {
             MV1_READ_MATERIAL* material = MV1_ReadModel_AddMaterial(m, "layered");
             MV1_READ_TEXTURE* texture = MV1_ReadModel_AddTexture(m, "t", nullptr, nullptr, 0, 0, false, false, false, false);
             material->DiffuseTextureNum = 9;
             for (int i = 0; i < 9; i++) material->DiffuseTextures[i] = texture;
         }},
        {"joint body",
         [](MV1_READ_MODEL* m) {
             MV1_ReadModel_AddRigidBody(m, "body", m->FrameFirst);
             MV1_ReadModel_AddPhysicsJoint(m, "joint")->RigidBodyB = 3;
         }},
    };
    // A first load sets up what every model load shares; it stays until the library ends.
    int good = Load([](MV1_READ_MODEL* m) { return BuildSkinnedBar(m, BarShape{}); });
    ASSERT_GE(good, 0);
    EXPECT_EQ(MV1DeleteModelHandle(good), 0);
    for (const BadModel& bad : cases) {
        SCOPED_TRACE(bad.Name);
        int blocks = Memory_GetAllocCount();
        int model = Load([&bad](MV1_READ_MODEL* m) { return BuildAndBreak(m, bad); });
        EXPECT_EQ(model, -1);
        EXPECT_EQ(Handle_GetCount(HANDLE_TYPE_MODELBASE), 0);
        EXPECT_EQ(Handle_GetCount(HANDLE_TYPE_MODEL), 0);
        EXPECT_EQ(Memory_GetAllocCount(), blocks);
    }
}

// ---- Bone sets.

// A frame "root" with bone frames "b0" onwards below it.
MV1_READ_FRAME* AddBoneFrames(MV1_READ_MODEL* m, int bones)
{
    MV1_READ_FRAME* root = MV1_ReadModel_AddFrame(m, "root", nullptr);
    for (int b = 0; b < bones; b++) MV1_ReadModel_AddFrame(m, ("b" + std::to_string(b)).c_str(), root);
    return root;
}

// Skin weights of a mesh from the bones of each position (bone b is frame 1 + b), every pair weighing 0.5.
void AddPositionBones(MV1_READ_MODEL* m, MV1_READ_MESH* mesh, int bones, const std::vector<std::vector<int>>& byPosition)
{
    std::vector<std::vector<std::pair<int, float>>> pairs(static_cast<size_t>(bones));
    for (size_t p = 0; p < byPosition.size(); p++) {
        for (int b : byPosition[p]) pairs[static_cast<size_t>(b)].emplace_back(static_cast<int>(p), 0.5f);
    }
    for (int b = 0; b < bones; b++) {
        if (!pairs[static_cast<size_t>(b)].empty()) AddSkinWeight(m, mesh, 1 + b, Identity(), pairs[static_cast<size_t>(b)]);
    }
}

// Two triangles whose corners take five bones two, two and one: bones 0 to 4 for the first, and for the second
// `shared` of those followed by bones from 5 on. At eight bones a list, set 0 has room for three more bones.
bool BuildTwoFiveBoneTriangles(MV1_READ_MODEL* m, int shared)
{
    MV1_READ_MESH* mesh = AddMesh(m, AddBoneFrames(m, 10),
                                  {VEC3{0, 0, 0}, VEC3{1, 0, 0}, VEC3{0, 1, 0}, VEC3{3, 0, 0}, VEC3{4, 0, 0}, VEC3{3, 1, 0}},
                                  {{0, 1, 2}, {3, 4, 5}});
    if (mesh == nullptr) return false;
    std::vector<int> second;
    for (int b = 0; b < shared; b++) second.push_back(b);
    for (int b = 5; second.size() < 5; b++) second.push_back(b);
    AddPositionBones(m, mesh, 10,
                     {{0, 1}, {2, 3}, {4}, {second[0], second[1]}, {second[2], second[3]}, {second[4]}});
    return true;
}

// The second triangle joins set 0 when the bones it lacks fit under the limit; otherwise set 0 keeps the bones
// it took on trying, up to the limit, and the triangle opens set 1.
TEST_F(ModelConversion, AFaceJoinsABoneSetOnlyWhenAllItsBonesFitUnderTheLimit)
{
    const struct {
        int Shared;
        int Lists;
    } cases[] = {{2, 1}, {1, 2}};
    ASSERT_EQ(MV1SetLoadModelTriangleListMaxBones(8), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Shared);
        int model = Load([&c](MV1_READ_MODEL* m) { return BuildTwoFiveBoneTriangles(m, c.Shared); });
        ASSERT_GE(model, 0);
        const MV1_BASE_MESH* mesh = &BaseOf(model)->Mesh[0];
        ASSERT_EQ(mesh->TriangleListNum, c.Lists);
        for (int i = 0; i < mesh->TriangleListNum; i++) EXPECT_EQ(mesh->TriangleList[i].VertexType, 1) << i;
        EXPECT_EQ(mesh->TriangleList[0].UseBoneNum, 8);
        if (c.Lists == 2) {
            EXPECT_EQ(mesh->TriangleList[1].UseBoneNum, 5);
        }
        EXPECT_EQ(mesh->Face[0].TriangleListIndex, 0);
        EXPECT_EQ(mesh->Face[1].TriangleListIndex, c.Lists - 1);
        EXPECT_EQ(MV1DeleteModelHandle(model), 0);
    }
    MV1SetLoadModelTriangleListMaxBones(0);
}

// A strip of 21,833 triangles on one bone fills set 0 to 65,499 indices: a last triangle on the same bone would
// take it to 65,502, so it opens set 1.
TEST_F(ModelConversion, AFaceThatWouldTakeABoneSetPastTheIndexLimitOpensAnother)
{
    const int strip = 21833;
    int model = Load([](MV1_READ_MODEL* m) {
        std::vector<VEC3> positions;
        std::vector<std::vector<int>> faces;
        for (int i = 0; i < strip + 2; i++) positions.push_back(VEC3{static_cast<float>(i / 2), static_cast<float>(i % 2), 0});
        for (int i = 0; i < strip; i++) faces.push_back({i, i + 1, i + 2});
        positions.insert(positions.end(), {VEC3{0, 0, 5}, VEC3{1, 0, 5}, VEC3{0, 1, 5}});
        faces.push_back({strip + 2, strip + 3, strip + 4});
        MV1_READ_MESH* mesh = AddMesh(m, AddBoneFrames(m, 1), positions, faces);
        if (mesh == nullptr) return false;
        std::vector<std::pair<int, float>> all;
        for (int p = 0; p < mesh->PositionNum; p++) all.emplace_back(p, 1.0f);
        AddSkinWeight(m, mesh, 1, Identity(), all);
        return true;
    });
    ASSERT_GE(model, 0);
    const MV1_BASE_MESH* mesh = &BaseOf(model)->Mesh[0];
    ASSERT_EQ(mesh->TriangleListNum, 2);
    EXPECT_EQ(mesh->TriangleList[0].IndexNum, 3 * strip);
    EXPECT_EQ(mesh->TriangleList[1].IndexNum, 3);
    EXPECT_EQ(mesh->Face[strip].TriangleListIndex, 1);
    EXPECT_EQ(MV1DeleteModelHandle(model), 0);
}

// ---- Mesh vertices.

// Colour components become bytes: 1.0 and above 255, negative ones 0, the rest times 255 cut down. The
// material gives the diffuse colour unless the mesh has corner colours; the specular one always.
TEST_F(ModelConversion, VertexColoursComeFromTheCornersOrTheMaterial)
{
    const struct {
        const char* Name;
        bool CornerColours;
        uint8_t Diffuse[4], Specular[4]; // b, g, r, a
        int NotOneDiffuseAlpha;
    } cases[] = {
        {"material", false, {0, 127, 255, 255}, {0, 254, 255, 76}, 0},
        {"corners", true, {63, 191, 127, 127}, {0, 254, 255, 76}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        int model = Load([&c](MV1_READ_MODEL* m) {
            MV1_READ_MATERIAL* material = MV1_ReadModel_AddMaterial(m, "paint");
            material->Diffuse = VEC4{2.0f, 0.5f, -0.25f, 1.0f};
            material->Specular = VEC4{1.0f, 0.999f, 0.0f, 0.3f};
            MV1_READ_MESH* mesh = AddMesh(m, MV1_ReadModel_AddFrame(m, "face", nullptr),
                                          {VEC3{0, 0, 0}, VEC3{1, 0, 0}, VEC3{0, 1, 0}}, {{0, 1, 2}});
            if (mesh == nullptr) return false;
            mesh->MaterialNum = 1;
            mesh->Materials[0] = material;
            if (c.CornerColours) {
                mesh->VertexColorNum = 1;
                mesh->VertexColors = ChainArray<VEC4>(m, 1);
                mesh->VertexColors[0] = VEC4{0.5f, 0.75f, 0.25f, 0.5f};
                for (int k = 0; k < 3; k++) mesh->Faces[0].VertexColorIndex[k] = 0;
            }
            return true;
        });
        ASSERT_GE(model, 0);
        const MV1_BASE_MESH* mesh = &BaseOf(model)->Mesh[0];
        ASSERT_EQ(mesh->VertexNum, 3);
        for (int v = 0; v < mesh->VertexNum; v++) {
            const MV1_MESH_VERTEX* vertex = MV1_MeshVertex(mesh, v);
            for (int k = 0; k < 4; k++) {
                EXPECT_EQ(vertex->DiffuseColor[k], c.Diffuse[k]) << "vertex " << v << " byte " << k;
                EXPECT_EQ(vertex->SpecularColor[k], c.Specular[k]) << "vertex " << v << " byte " << k;
            }
        }
        EXPECT_EQ(mesh->NotOneDiffuseAlpha, c.NotOneDiffuseAlpha);
        EXPECT_EQ(MV1DeleteModelHandle(model), 0);
    }
}

// A position's weights are scaled to sum to 1 and end with a slot {-1, 0} when the frame has room; a weight of
// 0 gives no influence, so a position with only that one is left without bones.
TEST_F(ModelConversion, PositionWeightsSumToOneAndEndInAnEmptySlot)
{
    int model = Load([](MV1_READ_MODEL* m) {
        MV1_READ_MESH* mesh = AddMesh(m, AddBoneFrames(m, 2), {VEC3{0, 0, 0}, VEC3{1, 0, 0}, VEC3{0, 1, 0}, VEC3{1, 1, 0}},
                                      {{0, 1, 2}, {1, 3, 2}});
        if (mesh == nullptr) return false;
        AddSkinWeight(m, mesh, 1, Identity(), {{0, 0.5f}, {1, 1.0f}});
        AddSkinWeight(m, mesh, 2, Identity(), {{0, 0.25f}, {2, 0.0f}});
        return true;
    });
    ASSERT_GE(model, 0);
    const MV1_BASE_FRAME* frame = &BaseOf(model)->Frame[0];
    ASSERT_EQ(frame->MaxBoneBlendNum, 4);
    const std::vector<std::vector<float>> expected = {{2.0f / 3.0f, 1.0f / 3.0f}, {1.0f}, {}, {}};
    for (size_t p = 0; p < expected.size(); p++) {
        SCOPED_TRACE(p);
        const MV1_SKINBONE_BLEND* blend = MV1_PositionBlend(MV1_FramePosition(frame, static_cast<int>(p)));
        const size_t count = expected[p].size();
        std::vector<float> weights;
        for (size_t k = 0; k < count; k++) {
            EXPECT_NE(blend[k].BoneIndex, -1);
            weights.push_back(blend[k].BoneWeight);
        }
        std::sort(weights.begin(), weights.end(), std::greater<float>());
        for (size_t k = 0; k < count; k++) EXPECT_NEAR(weights[k], expected[p][k], 1e-6f) << k;
        EXPECT_EQ(blend[count].BoneIndex, -1);
        EXPECT_EQ(blend[count].BoneWeight, 0.0f);
    }
    EXPECT_EQ(MV1DeleteModelHandle(model), 0);
}

// With the flip set, stored faces have their second and third corners swapped, and the lists draw them so.
TEST_F(ModelConversion, FlippedFacesSwapTheirLastTwoCornersInTheListsToo)
{
    const std::vector<VEC3> positions = {VEC3{0, 0, 0}, VEC3{1, 0, 0}, VEC3{1, 1, 0}, VEC3{0, 1, 0}};
    const std::vector<std::vector<int>> faces = {{0, 1, 2}, {0, 2, 3}};
    for (int flip : {0, 1}) {
        SCOPED_TRACE(flip);
        int model = Load([&](MV1_READ_MODEL* m) {
            m->FaceNormalFlip = flip;
            return AddMesh(m, MV1_ReadModel_AddFrame(m, "quad", nullptr), positions, faces) != nullptr;
        });
        ASSERT_GE(model, 0);
        const MV1_BASE_MESH* mesh = &BaseOf(model)->Mesh[0];
        ASSERT_EQ(mesh->FaceNum, 2);
        ASSERT_EQ(mesh->TriangleListNum, 1);
        const MV1_BASE_TRIANGLE_LIST& list = mesh->TriangleList[0];
        ASSERT_EQ(list.IndexNum, 6);
        for (int f = 0; f < 2; f++) {
            for (int k = 0; k < 3; k++) {
                const uint32_t v = mesh->Face[f].VertexIndex[k];
                const VEC3 want = positions[static_cast<size_t>(faces[f][flip && k > 0 ? 3 - k : k])];
                const VEC3 got = PositionOf(mesh, v);
                EXPECT_EQ(got.x, want.x) << "face " << f << " corner " << k;
                EXPECT_EQ(got.y, want.y) << "face " << f << " corner " << k;
                EXPECT_EQ(list.MeshVertexIndex[list.Index[3 * f + k]], static_cast<int>(v)) << "face " << f << " corner " << k;
            }
        }
        EXPECT_EQ(MV1DeleteModelHandle(model), 0);
    }
}

// Two triangles of eight bones each meet at position 0, whose corners have one normal and no colours or UVs to
// tell them apart: they share one vertex when one bone set takes both, and each set has its own otherwise.
TEST_F(ModelConversion, CornersMergeOnlyWithinOneBoneSet)
{
    const struct {
        int Limit;
        int Lists;
        int Vertices;
    } cases[] = {{8, 2, 6}, {54, 1, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Limit);
        ASSERT_EQ(MV1SetLoadModelTriangleListMaxBones(c.Limit), 0);
        int model = Load([](MV1_READ_MODEL* m) {
            MV1_READ_MESH* mesh = AddMesh(m, AddBoneFrames(m, 15),
                                          {VEC3{0, 0, 0}, VEC3{1, 0, 0}, VEC3{0, 1, 0}, VEC3{-1, 0, 0}, VEC3{0, -1, 0}},
                                          {{0, 1, 2}, {0, 3, 4}});
            if (mesh == nullptr) return false;
            mesh->NormalNum = 1;
            mesh->Normals = ChainArray<VEC3>(m, 1);
            mesh->Normals[0] = VEC3{0, 0, 1};
            for (int f = 0; f < mesh->FaceNum; f++)
                for (int k = 0; k < 3; k++) mesh->Faces[f].NormalIndex[k] = 0;
            AddPositionBones(m, mesh, 15, {{0}, {1, 2, 3, 4}, {5, 6, 7}, {8, 9, 10, 11}, {12, 13, 14}});
            return true;
        });
        MV1SetLoadModelTriangleListMaxBones(0);
        ASSERT_GE(model, 0);
        const MV1_BASE_MESH* mesh = &BaseOf(model)->Mesh[0];
        EXPECT_EQ(mesh->TriangleListNum, c.Lists);
        EXPECT_EQ(mesh->VertexNum, c.Vertices);
        int atZero = 0;
        for (int v = 0; v < mesh->VertexNum; v++) atZero += MV1_MeshVertex(mesh, v)->PositionIndex == 0 ? 1 : 0;
        EXPECT_EQ(atZero, c.Vertices - 4);
        EXPECT_EQ(MV1DeleteModelHandle(model), 0);
    }
}

// ---- Animations and physics.

// The values of the scale and move keys of the arm, three keys each at uneven times so that none is dropped.
const float ARM_SCALES[] = {1, 1, 1, 2, 2, 2, 5, 5, 5};
const float ARM_MOVES[] = {0, 0, 0, 1, 4, 0, 2, 0, 9};

// Frames root, arm, leg and tail; set "walk" scales and moves the arm, set "wag" moves the tail. Bodies "upper"
// and "lower" lie on the leg and "hand" on the arm, and joint "knee" joins "upper" to "hand".
bool BuildWalkerWithBodies(MV1_READ_MODEL* m)
{
    MV1_READ_FRAME* root = MV1_ReadModel_AddFrame(m, "root", nullptr);
    MV1_READ_FRAME* arm = MV1_ReadModel_AddFrame(m, "arm", root);
    MV1_READ_FRAME* leg = MV1_ReadModel_AddFrame(m, "leg", root);
    MV1_ReadModel_AddFrame(m, "tail", root);
    MV1_READ_ANIM* walk = AddAnim(m, MV1_ReadModel_AddAnimSet(m, "walk"), 1, 7.0f);
    AddKeys(m, walk, MV1_ANIMKEY_TYPE_VECTOR, MV1_ANIMKEY_DATATYPE_SCALE, {0, 1, 7},
            std::vector<float>(std::begin(ARM_SCALES), std::end(ARM_SCALES)));
    AddKeys(m, walk, MV1_ANIMKEY_TYPE_VECTOR, MV1_ANIMKEY_DATATYPE_TRANSLATE, {0, 3, 4},
            std::vector<float>(std::begin(ARM_MOVES), std::end(ARM_MOVES)));
    AddKeys(m, AddAnim(m, MV1_ReadModel_AddAnimSet(m, "wag"), 3, 2.0f), MV1_ANIMKEY_TYPE_VECTOR,
            MV1_ANIMKEY_DATATYPE_TRANSLATE, {0, 2}, {0, 0, 0, 1, 2, 3});
    const struct {
        const char* Name;
        MV1_READ_FRAME* Frame;
        float Mass;
    } bodies[] = {{"upper", leg, 1}, {"lower", leg, 2}, {"hand", arm, 3}};
    for (const auto& b : bodies) {
        MV1_READ_RIGIDBODY* body = MV1_ReadModel_AddRigidBody(m, b.Name, b.Frame);
        if (body == nullptr) return false;
        body->Mass = b.Mass;
        body->ShapeType = 2;
    }
    MV1_READ_JOINT* knee = MV1_ReadModel_AddPhysicsJoint(m, "knee");
    if (knee == nullptr) return false;
    knee->RigidBodyA = 0;
    knee->RigidBodyB = 2;
    knee->LinearSpring = VEC3{1, 2, 3};
    knee->AngularLimitMax = VEC3{4, 5, 6};
    return true;
}

const MV1_BASE_KEYSET* KeySetOf(const MV1_BASE_ANIM* anim, int dataType)
{
    for (int k = 0; k < anim->KeySetNum; k++) {
        if (anim->KeySet[k].DataType == dataType) return &anim->KeySet[k];
    }
    return nullptr;
}

// Each set's animations sit in the target table at their frames only; key times follow the key values in the
// key data, and the set's key data size counts both. With scaling ignored the arm's scale keys read (1, 1, 1)
// at the times the keys had, and its move keys stay as they were. Bodies and the joint find their frames and
// bodies by index; of two bodies on one frame the frame names the later one.
TEST_F(ModelConversion, AnimationsAndBodiesCopyIntoTheModelBase)
{
    int models[2];
    for (int ignore : {0, 1}) {
        ASSERT_EQ(MV1SetLoadModelIgnoreScaling(ignore), 0);
        ASSERT_EQ(MV1SetLoadModelPhysicsWorldGravity(ignore ? -9.5f : -122.5f), 0);
        models[ignore] = Load(BuildWalkerWithBodies);
    }
    MV1SetLoadModelIgnoreScaling(0);
    // The load settings outlive the library: the gravity goes back to never set.
    ModelState.Load.PhysicsGravitySet = 0;
    for (int ignore : {0, 1}) {
        SCOPED_TRACE(ignore ? "scaling ignored" : "as given");
        ASSERT_GE(models[ignore], 0);
        const MV1_BASE_MODEL* base = BaseOf(models[ignore]);
        ASSERT_EQ(base->FrameNum, 4);
        ASSERT_EQ(base->AnimSetNum, 2);
        EXPECT_STREQ(base->AnimSet[1].NameW, L"wag");
        const int animated[2] = {1, 3};
        for (int s = 0; s < 2; s++) {
            const MV1_BASE_ANIMSET& set = base->AnimSet[s];
            ASSERT_EQ(set.AnimNum, 1);
            EXPECT_EQ(set.Anim[0].TargetFrame, &base->Frame[animated[s]]);
            for (int f = 0; f < base->FrameNum; f++) {
                EXPECT_EQ(base->AnimTargetFrameTable[s * base->FrameNum + f], f == animated[s] ? &set.Anim[0] : nullptr)
                    << "set " << s << " frame " << f;
            }
            int bytes = 0;
            for (int k = 0; k < set.Anim[0].KeySetNum; k++) {
                const MV1_BASE_KEYSET& keys = set.Anim[0].KeySet[k];
                ASSERT_EQ(keys.TimeType, 1);
                const int size = MV1_AnimKeyValueSize(keys.Type);
                EXPECT_EQ(reinterpret_cast<const uint8_t*>(keys.KeyTime), static_cast<const uint8_t*>(keys.KeyData) + keys.Num * size);
                bytes += keys.Num * (size + 4);
            }
            EXPECT_EQ(set.KeyDataSize, bytes) << "set " << s;
        }
        const MV1_BASE_KEYSET* scales = KeySetOf(&base->AnimSet[0].Anim[0], MV1_ANIMKEY_DATATYPE_SCALE);
        const MV1_BASE_KEYSET* moves = KeySetOf(&base->AnimSet[0].Anim[0], MV1_ANIMKEY_DATATYPE_TRANSLATE);
        ASSERT_NE(scales, nullptr);
        ASSERT_NE(moves, nullptr);
        ASSERT_EQ(scales->Num, 3);
        ASSERT_EQ(moves->Num, 3);
        const float times[] = {0, 1, 7};
        for (int i = 0; i < 3; i++) EXPECT_EQ(scales->KeyTime[i], times[i]) << i;
        for (int i = 0; i < 9; i++) {
            EXPECT_EQ(static_cast<const float*>(scales->KeyData)[i], ignore ? 1.0f : ARM_SCALES[i]) << i;
            EXPECT_EQ(static_cast<const float*>(moves->KeyData)[i], ARM_MOVES[i]) << i;
        }
        ASSERT_EQ(base->PhysicsRigidBodyNum, 3);
        const int frames[] = {2, 2, 1};
        for (int b = 0; b < 3; b++) {
            EXPECT_EQ(base->PhysicsRigidBody[b].TargetFrame, &base->Frame[frames[b]]) << b;
            EXPECT_EQ(base->PhysicsRigidBody[b].Mass, static_cast<float>(b + 1)) << b;
            EXPECT_EQ(base->PhysicsRigidBody[b].ShapeType, 2) << b;
        }
        EXPECT_STREQ(base->PhysicsRigidBody[2].NameW, L"hand");
        EXPECT_EQ(base->Frame[2].PhysicsRigidBody, &base->PhysicsRigidBody[1]);
        EXPECT_EQ(base->Frame[1].PhysicsRigidBody, &base->PhysicsRigidBody[2]);
        EXPECT_EQ(base->Frame[0].PhysicsRigidBody, nullptr);
        ASSERT_EQ(base->PhysicsJointNum, 1);
        const MV1_BASE_JOINT& knee = base->PhysicsJoint[0];
        EXPECT_STREQ(knee.NameW, L"knee");
        EXPECT_EQ(knee.RigidBodyA, &base->PhysicsRigidBody[0]);
        EXPECT_EQ(knee.RigidBodyB, &base->PhysicsRigidBody[2]);
        EXPECT_EQ(knee.LinearSpring.z, 3.0f);
        EXPECT_EQ(knee.AngularLimitMax.x, 4.0f);
        EXPECT_EQ(base->PhysicsGravity, ignore ? -9.5f : -122.5f);
        EXPECT_EQ(MV1DeleteModelHandle(models[ignore]), 0);
    }
}

} // namespace
