// Rewrites of model base data: normals recalculated over neighbouring faces
// by a smoothing angle, and equal positions merged.
#include "HvModelChunk.h"
#include "HvModelTestSupport.h"

#include <cmath>
#include <functional>
#include <string>

using namespace Harvo;
using namespace HarvoTest;

namespace {

class BaseRewrites : public ModelLibrary {};

const float DEGREE = 3.14159265f / 180.0f;

VEC3 Unit(VEC3 v)
{
    return Vec3Scale(v, 1.0f / std::sqrt(Vec3Dot(v, v)));
}

// Two triangles over the edge from (0,0,0) to (1,0,0); the second is tilted 60 degrees from the first,
// wound as a neighbour on one surface or, inconsistently, the same way round.
bool BuildFold(MV1_READ_MODEL* m, bool consistent)
{
    const VEC3 tip = {0.5f, -0.5f, 0.8660254f};
    std::vector<std::vector<int>> faces = {{0, 1, 2}, consistent ? std::vector<int>{1, 0, 3} : std::vector<int>{0, 1, 3}};
    AddMesh(m, MV1_ReadModel_AddFrame(m, "fold", nullptr), {VEC3{0, 0, 0}, VEC3{1, 0, 0}, VEC3{0.5f, 1, 0}, tip}, faces);
    return true;
}

// The fold with a shape that lifts the first end of the shared edge.
bool BuildShapedFold(MV1_READ_MODEL* m)
{
    BuildFold(m, true);
    MV1_READ_SHAPE* shape = MV1_ReadModel_AddShape(m, "lift", m->FrameFirst);
    if (shape == nullptr) return false;
    shape->TargetMesh = m->MeshFirst;
    shape->VertexNum = 1;
    shape->Vertex = ChainArray<MV1_READ_SHAPE_VERTEX>(m, 1);
    shape->Vertex[0] = MV1_READ_SHAPE_VERTEX{0, VEC3{0, 0, 1}, VEC3{0, 0, 0}};
    return true;
}

// The normals of a position's vertices.
std::vector<VEC3> NormalsAt(const MV1_BASE_MESH* mesh, int position)
{
    std::vector<VEC3> normals;
    for (int v = 0; v < mesh->VertexNum; v++) {
        const MV1_MESH_VERTEX* vertex = MV1_MeshVertex(mesh, v);
        if (vertex->PositionIndex == position) normals.push_back(mesh->Container->Normal[vertex->NormalIndex].Normal);
    }
    return normals;
}

void ExpectNear(const VEC3& a, const VEC3& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
}

// Every list's packed normals follow its mesh's vertices, and the base's totals add up.
void ExpectConsistent(const MV1_BASE_MODEL* base)
{
    int normals = 0, listVertices = 0;
    for (int f = 0; f < base->FrameNum; f++) normals += base->Frame[f].NormalNum;
    for (int i = 0; i < base->TriangleListNum; i++) {
        const MV1_BASE_TRIANGLE_LIST& list = base->TriangleList[i];
        listVertices += list.VertexNum;
        if (list.VertexType != 0) continue;
        const uint8_t* records = MV1_AlignPositions(list.NormalPosition);
        for (int k = 0; k < list.VertexNum; k++) {
            const MV1_MESH_VERTEX* vertex = MV1_MeshVertex(list.Container, list.MeshVertexIndex[k]);
            VEC3 packed;
            memcpy(&packed, records + static_cast<size_t>(k) * list.PosUnitSize + 16, sizeof packed);
            ExpectNear(packed, list.Container->Container->Normal[vertex->NormalIndex].Normal);
        }
    }
    EXPECT_EQ(base->MeshNormalNum, normals);
    EXPECT_EQ(base->TriangleListVertexNum, listVertices);
}

TEST_F(BaseRewrites, RecalculatedNormalsAreSharedAcrossEdgesWithinTheSmoothingAngle)
{
    const VEC3 first = {0, 0, 1};
    const VEC3 second = {0, 0.8660254f, 0.5f};
    struct Case {
        const char* Name;
        bool Consistent;
        float Degrees;
        bool Shared;
    };
    for (const Case& c : {Case{"within the angle", true, 89.5f, true}, Case{"beyond the angle", true, 45.0f, false},
                          Case{"wound the same way", false, 179.0f, false}}) {
        SCOPED_TRACE(c.Name);
        int model = Load([&c](MV1_READ_MODEL* m) { return BuildFold(m, c.Consistent); });
        ASSERT_GE(model, 0);
        MV1_INST_MODEL* instance = Instance(model);
        ASSERT_EQ(MV1_RecalcModelBaseNormals(instance->BaseHandle, c.Degrees * DEGREE, 0), 0);
        const MV1_BASE_MESH* mesh = &instance->Base->Mesh[0];
        for (int position : {0, 1}) {
            std::vector<VEC3> normals = NormalsAt(mesh, position);
            if (c.Shared) {
                ASSERT_EQ(normals.size(), 1u);
                ExpectNear(normals[0], Unit(Vec3Add(first, second)));
            } else {
                EXPECT_EQ(normals.size(), 2u);
            }
        }
        EXPECT_EQ(mesh->VertexNum, c.Shared ? 4 : 6);
        EXPECT_EQ(mesh->Container->NormalNum, c.Shared ? 4 : 6);
        ExpectConsistent(instance->Base);
        EXPECT_EQ(MV1DeleteModelHandle(model), 0);
    }
}

// Faces on one edge from (0,0,0) to (1,0,0): the flat face A and, wound as its neighbours, B rising 45 degrees
// on A's normal side and C falling 45 degrees on its back side. Turned about the edge towards its normal, A meets
// B first; C joins A only when nothing lies on that side, and a face left out keeps a normal of its own.
TEST_F(BaseRewrites, AtAnEdgeOfThreeFacesTheNormalSideIsTakenFirst)
{
    const VEC3 a = {0, 0, 1};
    const VEC3 b = Unit(VEC3{0, 1, 1});
    const VEC3 c = Unit(VEC3{0, -1, 1});
    struct Case {
        const char* Name;
        std::vector<std::vector<int>> Faces;
        VEC3 Shared; // the normal A shares at both ends of the edge
        VEC3 Alone;  // the normal of the face left out, if any
        size_t NormalsAtEdge;
    };
    const Case cases[] = {
        {"both sides", {{0, 1, 2}, {1, 0, 3}, {1, 0, 4}}, Unit(Vec3Add(a, b)), c, 2},
        {"the back side only", {{0, 1, 2}, {1, 0, 4}}, Unit(Vec3Add(a, c)), VEC3{}, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Name);
        int model = Load([&k](MV1_READ_MODEL* m) {
            AddMesh(m, MV1_ReadModel_AddFrame(m, "fin", nullptr),
                    {VEC3{0, 0, 0}, VEC3{1, 0, 0}, VEC3{0.5f, 1, 0}, VEC3{0.5f, -0.5f, 0.5f}, VEC3{0.5f, -0.5f, -0.5f}},
                    k.Faces);
            return true;
        });
        ASSERT_GE(model, 0);
        MV1_INST_MODEL* instance = Instance(model);
        ASSERT_EQ(MV1_RecalcModelBaseNormals(instance->BaseHandle, 89.5f * DEGREE, 0), 0);
        for (int position : {0, 1}) {
            SCOPED_TRACE(position);
            std::vector<VEC3> normals = NormalsAt(&instance->Base->Mesh[0], position);
            ASSERT_EQ(normals.size(), k.NormalsAtEdge);
            int shared = 0, alone = 0;
            for (const VEC3& n : normals) {
                shared += Vec3Dot(n, k.Shared) > 0.99999f ? 1 : 0;
                alone += k.NormalsAtEdge > 1 && Vec3Dot(n, k.Alone) > 0.99999f ? 1 : 0;
            }
            EXPECT_EQ(shared, 1);
            EXPECT_EQ(alone, k.NormalsAtEdge > 1 ? 1 : 0);
        }
        ExpectConsistent(instance->Base);
        EXPECT_EQ(MV1DeleteModelHandle(model), 0);
    }
}

TEST_F(BaseRewrites, AroundAnInnerVertexTheFanClosesOverAllItsFaces)
{
    // A low pyramid: four faces around an apex, each tilted 20 degrees.
    const float h = std::tan(20.0f * DEGREE);
    int model = Load([h](MV1_READ_MODEL* m) {
        AddMesh(m, MV1_ReadModel_AddFrame(m, "cap", nullptr),
                {VEC3{0, 0, h}, VEC3{1, -1, 0}, VEC3{1, 1, 0}, VEC3{-1, 1, 0}, VEC3{-1, -1, 0}},
                {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 1}});
        return true;
    });
    ASSERT_GE(model, 0);
    MV1_INST_MODEL* instance = Instance(model);
    ASSERT_EQ(MV1_RecalcModelBaseNormals(instance->BaseHandle, 45.0f * DEGREE, 0), 0);
    std::vector<VEC3> apex = NormalsAt(&instance->Base->Mesh[0], 0);
    ASSERT_EQ(apex.size(), 1u);
    ExpectNear(apex[0], VEC3{0, 0, 1});
}

TEST_F(BaseRewrites, RecalculationLeavesShapesWithoutNormalChanges)
{
    int model = Load([](MV1_READ_MODEL* m) { return BuildSkinnedBar(m, BarShape{}); });
    ASSERT_GE(model, 0);
    MV1_INST_MODEL* instance = Instance(model);
    ASSERT_EQ(MV1_RecalcModelBaseNormals(instance->BaseHandle, 89.5f * DEGREE, 0), 0);
    const MV1_BASE_SHAPE_MESH& shape = instance->Base->ShapeMesh[0];
    const MV1_BASE_MESH* mesh = shape.TargetMesh;
    EXPECT_EQ(shape.VertexNum, 12);
    for (int i = 0; i < shape.VertexNum; i++) {
        const MV1_BASE_SHAPE_VERTEX& v = shape.Vertex[i];
        ASSERT_LT(v.TargetMeshVertex, mesh->VertexNum);
        EXPECT_EQ(MV1_MeshVertex(mesh, v.TargetMeshVertex)->PositionIndex / 4, BarShape{}.Segments);
        EXPECT_EQ(v.Position.y, 1.0f);
        EXPECT_EQ(v.Normal.x, 0.0f);
        EXPECT_EQ(v.Normal.y, 0.0f);
        EXPECT_EQ(v.Normal.z, 0.0f);
    }
    ExpectConsistent(instance->Base);
}

// The shape-target totals, by which a model sizes the shape positions it hands its shaped lists, against
// those lists: each shape mesh counts its mesh's.
void ExpectShapeTotalsCountTheLists(const MV1_BASE_MODEL* base)
{
    int typed[3] = {}, size3 = 0, vertices = 0;
    for (int i = 0; i < base->ShapeMeshNum; i++) {
        const MV1_BASE_MESH* mesh = base->ShapeMesh[i].TargetMesh;
        vertices += mesh->VertexNum;
        for (int k = 0; k < mesh->TriangleListNum; k++) {
            const MV1_BASE_TRIANGLE_LIST& list = mesh->TriangleList[k];
            if (list.VertexType < 3) typed[list.VertexType] += list.VertexNum;
            else size3 += list.VertexNum * list.PosUnitSize;
        }
    }
    for (int t = 0; t < 3; t++) EXPECT_EQ(base->ShapeTriangleListVertexNum[t], typed[t]) << t;
    EXPECT_EQ(base->ShapeTriangleListPositionSize3, size3);
    EXPECT_EQ(base->ShapeTargetMeshVertexNum, vertices);
}

// Normals recalculated beyond the fold's angle split the vertices on its edge, the lifted one too, so the
// shaped mesh's lists grow: a model made afterwards has shape positions for the grown lists, and the
// shape moves both vertices at the lifted position. The recalculation on the base, in a clone and in an
// MV1 read under the load settings.
TEST_F(BaseRewrites, RecalculationThatGrowsShapedListsCountsThemInTheShapeTotals)
{
    const float angle = 45.0f * DEGREE;
    const std::wstring path = TempPath(L"harvo-shaped-fold.mv1");
    auto underLoadSettings = [angle](const std::function<int()>& make) {
        MV1SetLoadModelRecalcNormals(1);
        MV1SetLoadModelSmoothingAngle(angle);
        int made = make();
        MV1SetLoadModelRecalcNormals(0);
        MV1SetLoadModelSmoothingAngle(89.5f * DEGREE);
        return made;
    };
    const struct {
        const char* Name;
        std::function<int(int)> Make;
    } ways[] = {
        {"base recalculated, then copied",
         [angle](int source) {
             EXPECT_EQ(MV1_RecalcModelBaseNormals(Instance(source)->BaseHandle, angle, 0), 0);
             return MV1CopyModel(source);
         }},
        {"cloned", [&](int source) { return underLoadSettings([source] { return MV1CloneModel(source); }); }},
        {"saved and read",
         [&](int source) {
             EXPECT_EQ(MV1WriteMV1FileW(source, path.c_str()), 0);
             std::vector<uint8_t> file = ReadAll(path);
             DeleteFileW(path.c_str());
             return underLoadSettings([&file] { return MV1LoadModelFromImage(file.data(), static_cast<int>(file.size())); });
         }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.Name);
        int source = Load(BuildShapedFold);
        ASSERT_GE(source, 0);
        ASSERT_EQ(Instance(source)->Base->Mesh[0].VertexNum, 4);
        int made = way.Make(source);
        ASSERT_GE(made, 0);
        MV1_INST_MODEL* instance = Instance(made);
        const MV1_BASE_MESH* mesh = &instance->Base->Mesh[0];
        ASSERT_EQ(mesh->VertexNum, 6);
        ExpectShapeTotalsCountTheLists(instance->Base);
        ASSERT_EQ(MV1SetShapeWeight(made, 0, 1.0f), 0);
        MV1_RefreshModelShapes(instance, [](MV1_INST_MODEL*, MV1_INST_MESH*, MV1_INST_TRIANGLE_LIST*) {});
        int lifted = 0;
        for (int v = 0; v < mesh->VertexNum; v++) {
            int position = MV1_MeshVertex(mesh, v)->PositionIndex;
            VEC3 expected = MV1_FramePosition(mesh->Container, position)->Position;
            if (position == 0) {
                expected.z += 1.0f;
                lifted++;
            }
            ExpectNear(instance->Meshes[0].ShapeVertices[2 * v], expected);
        }
        EXPECT_EQ(lifted, 2);
        EXPECT_EQ(MV1DeleteModelHandle(made), 0);
        EXPECT_EQ(MV1DeleteModelHandle(source), 0);
    }
}

TEST_F(BaseRewrites, OptimisationMergesBitIdenticalPositionsOnly)
{
    // Two triangles on their own positions: (1,0,0) appears twice, (0,1,0) once more as (0,1,-0).
    int model = Load([](MV1_READ_MODEL* m) {
        AddMesh(m, MV1_ReadModel_AddFrame(m, "pair", nullptr),
                {VEC3{0, 0, 0}, VEC3{1, 0, 0}, VEC3{0, 1, 0}, VEC3{1, 0, 0}, VEC3{1, 1, 0}, VEC3{0, 1, -0.0f}},
                {{0, 1, 2}, {3, 4, 5}});
        return true;
    });
    ASSERT_GE(model, 0);
    MV1_INST_MODEL* instance = Instance(model);
    const MV1_BASE_FRAME* frame = &instance->Base->Frame[0];
    ASSERT_EQ(frame->PositionNum, 6);
    int positionBytes = instance->Base->MeshPositionSize;
    ASSERT_EQ(MV1_OptimizeModelBaseVertices(instance->BaseHandle), 0);
    EXPECT_EQ(frame->PositionNum, 5);
    EXPECT_EQ(instance->Base->MeshPositionSize, positionBytes - frame->PosUnitSize);
    const MV1_BASE_MESH* mesh = &instance->Base->Mesh[0];
    for (int f = 0; f < mesh->FaceNum; f++) {
        for (uint32_t v : mesh->Face[f].VertexIndex) {
            int position = MV1_MeshVertex(mesh, static_cast<int>(v))->PositionIndex;
            ASSERT_GE(position, 0);
            ASSERT_LT(position, frame->PositionNum);
        }
    }
    int atOne = 0;
    for (int p = 0; p < frame->PositionNum; p++) {
        const VEC3& q = MV1_FramePosition(frame, p)->Position;
        atOne += q.x == 1.0f && q.y == 0.0f;
    }
    EXPECT_EQ(atOne, 1);
    ExpectConsistent(instance->Base);
    // Nothing left to merge: a second pass changes nothing.
    ASSERT_EQ(MV1_OptimizeModelBaseVertices(instance->BaseHandle), 0);
    EXPECT_EQ(frame->PositionNum, 5);
}

// A list whose vertices come to name one mesh vertex twice merges them; its outline indices are made
// again from the merged list, not left in the old numbering.
TEST_F(BaseRewrites, MergedListVerticesGetOutlineIndicesOfTheMergedList)
{
    int model = Load([](MV1_READ_MODEL* m) {
        AddMesh(m, MV1_ReadModel_AddFrame(m, "pair", nullptr),
                {VEC3{0, 0, 0}, VEC3{1, 0, 0}, VEC3{0, 1, 0}, VEC3{1, 0, 0}, VEC3{1, 1, 0}, VEC3{0, 1, 1}},
                {{0, 1, 2}, {3, 4, 5}});
        return true;
    });
    ASSERT_GE(model, 0);
    MV1_INST_MODEL* instance = Instance(model);
    MV1_BASE_MESH* mesh = &instance->Base->Mesh[0];
    ASSERT_EQ(mesh->TriangleListNum, 1);
    MV1_BASE_TRIANGLE_LIST* list = &mesh->TriangleList[0];
    // The two corners at (1, 0, 0) get one normal: once their positions merge, so do their vertices.
    int one = -1, other = -1;
    for (int v = 0; v < mesh->VertexNum; v++) {
        const VEC3& p = MV1_FramePosition(mesh->Container, MV1_MeshVertex(mesh, v)->PositionIndex)->Position;
        if (p.x == 1.0f && p.y == 0.0f) (one < 0 ? one : other) = v;
    }
    ASSERT_GE(other, 0);
    MV1_MeshVertex(mesh, other)->NormalIndex = MV1_MeshVertex(mesh, one)->NormalIndex;
    const int vertices = list->VertexNum;
    ASSERT_EQ(MV1_OptimizeModelBaseVertices(instance->BaseHandle), 0);
    ASSERT_EQ(list->VertexNum, vertices - 1);
    std::vector<uint16_t> outline(list->ToonOutlineIndex, list->ToonOutlineIndex + list->ToonOutlineIndexNum);
    for (uint16_t index : outline) EXPECT_LT(index, list->VertexNum);
    MV1_SetupToonOutlineIndices(list);
    EXPECT_EQ(std::vector<uint16_t>(list->ToonOutlineIndex, list->ToonOutlineIndex + list->ToonOutlineIndexNum), outline);
    ExpectConsistent(instance->Base);
}

} // namespace
