// Reference polygons and hit checks: the grid-walking checks find exactly the
// polygons a brute-force test over the world reference list finds with the
// same geometry functions; a list outgrows its first thousand records; the
// grid follows the model only when refreshed; ending the reference list drops
// its grid; bad divisions are refused; a build that cannot grow its entry pool
// is made whole by the next refresh; queries far larger than the grid still
// reach all of it; world vertices blend every bone pair their records carry;
// a grid lists each polygon in exactly the cells its box reaches.
#include "../Model/HvModelTestSupport.h"

#include "HvGraphics.h"
#include "HvMemory.h"
#include "HvModel.h"

#include <algorithm>
#include <cmath>
#include <set>

using namespace Harvo;
using namespace HarvoTest;

namespace {

// A bumpy terrain of n x n cells in two frames: the second frame is moved by (0, 0, 20).
bool BuildTerrain(MV1_READ_MODEL* m)
{
    MV1_READ_FRAME* root = MV1_ReadModel_AddFrame(m, "ground", nullptr);
    MV1_READ_FRAME* distant = MV1_ReadModel_AddFrame(m, "far", nullptr);
    if (root == nullptr || distant == nullptr) return false;
    distant->Translate = VEC3{0, 0, 20};
    const int n = 12;
    std::vector<VEC3> positions;
    for (int z = 0; z <= n; z++) {
        for (int x = 0; x <= n; x++) {
            positions.push_back(VEC3{x - 6.0f, std::sin(x * 0.7f) + std::cos(z * 0.9f), z - 6.0f});
        }
    }
    std::vector<std::vector<int>> faces;
    for (int z = 0; z < n; z++) {
        for (int x = 0; x < n; x++) {
            int a = z * (n + 1) + x, b = a + 1, c = a + n + 1, d = c + 1;
            faces.push_back({a, c, b});
            faces.push_back({b, c, d});
        }
    }
    return AddMesh(m, root, positions, faces) != nullptr && AddMesh(m, distant, positions, faces) != nullptr;
}

class ModelHit : public ModelLibrary {
protected:
    void SetUp() override
    {
        ModelLibrary::SetUp();
        Model = Load(BuildTerrain);
        ASSERT_NE(-1, Model);
    }

    // The polygons a test accepts, over the world positions-only list of the whole model.
    template <typename Test> std::set<int> BruteForce(Test test)
    {
        EXPECT_EQ(0, MV1RefreshRefPoly(Model, -1, 1, 1));
        const MV1_REF_POLY_LIST* list = Instance(Model)->RefPolys[3];
        std::set<int> hits;
        for (int i = 0; i < list->PolygonCount; i++) {
            const MV1_REF_POLY& poly = list->Polygons[i];
            if (test(list->Vertices[poly.VertexIndex[0]].Position, list->Vertices[poly.VertexIndex[1]].Position,
                     list->Vertices[poly.VertexIndex[2]].Position)) {
                hits.insert(i);
            }
        }
        return hits;
    }

    static std::set<int> Indices(MV1_HIT_POLY_LIST list)
    {
        std::set<int> out;
        for (int i = 0; i < list.Count; i++) {
            EXPECT_EQ(1, list.Polys[i].Hit);
            EXPECT_TRUE(out.insert(list.Polys[i].PolygonIndex).second) << "listed twice";
        }
        MV1FreeHitResult(&list);
        return out;
    }

    int Model = -1;
};

TEST_F(ModelHit, GridChecksFindWhatABruteForceTestFinds)
{
    MV1SetModelPosition(Model, VEC3{1.5f, -0.5f, 2});
    MV1SetModelRotationXYZ(Model, VEC3{0, 0.4f, 0});
    ASSERT_EQ(0, MV1RefreshHitInfo(Model));
    int nonEmpty = 0;
    for (int k = 0; k < 24; k++) {
        SCOPED_TRACE(k);
        VEC3 a = {std::sin(k * 1.3f) * 9, 3.0f - k % 5, std::cos(k * 0.7f) * 18 + 8};
        VEC3 b = {std::cos(k * 2.1f) * 9, -2.0f + k % 3, std::sin(k * 0.4f) * 18 + 8};
        VEC3 c = {a.x + 1, b.y + 2, (a.z + b.z) / 2};
        float r = 0.3f + (k % 4) * 0.6f;
        std::set<int> line = BruteForce([&](VEC3 p0, VEC3 p1, VEC3 p2) { return HitCheck_LineTriangle(a, b, p0, p1, p2).Hit != 0; });
        EXPECT_EQ(line, Indices(MV1HitCheckLineAll(Model, -1, a, b)));
        std::set<int> sphere = BruteForce([&](VEC3 p0, VEC3 p1, VEC3 p2) {
            VEC3 d = Vec3Sub(a, Geom_ClosestPointOnTriangle(a, p0, p1, p2));
            return r * r >= Vec3Dot(d, d);
        });
        EXPECT_EQ(sphere, Indices(MV1HitCheckSphere(Model, -1, a, r)));
        std::set<int> capsule = BruteForce(
            [&](VEC3 p0, VEC3 p1, VEC3 p2) { return Geom_SegmentTriangleDistSq(a, c, p0, p1, p2) <= r * r; });
        EXPECT_EQ(capsule, Indices(MV1HitCheckCapsule(Model, -1, a, c, r)));
        std::set<int> triangle =
            BruteForce([&](VEC3 p0, VEC3 p1, VEC3 p2) { return HitCheck_TriangleTriangle(a, b, c, p0, p1, p2) != 0; });
        EXPECT_EQ(triangle, Indices(MV1HitCheckTriangle(Model, -1, a, b, c)));
        nonEmpty += !line.empty() + !sphere.empty() + !capsule.empty() + !triangle.empty();
    }
    EXPECT_GT(nonEmpty, 30) << "the queries must hit something";
}

TEST_F(ModelHit, TheNearestLineHitNamesItsPolygonFrameAndWeights)
{
    // Straight down onto the far frame's terrain.
    VEC3 start = {0.25f, 10, 20.25f}, end = {0.25f, -10, 20.25f};
    MV1_HIT_POLY hit = MV1HitCheckLine(Model, -1, start, end);
    ASSERT_EQ(1, hit.Hit);
    EXPECT_EQ(1, hit.FrameIndex);
    for (int k = 0; k < 3; k++) EXPECT_EQ(1, hit.VertexFrameIndices[k]) << "vertex frames are written";
    VEC3 blended = Vec3Add(Vec3Add(Vec3Scale(hit.Positions[0], hit.Weights[0]), Vec3Scale(hit.Positions[1], hit.Weights[1])),
                           Vec3Scale(hit.Positions[2], hit.Weights[2]));
    EXPECT_NEAR(hit.HitPosition.y, blended.y, 1e-4f);
    EXPECT_NEAR(0.25f, hit.HitPosition.x, 1e-4f);
    EXPECT_GT(hit.Normal.y, 0.0f);
    // The first frame alone holds nothing there.
    EXPECT_EQ(0, MV1HitCheckLine(Model, 0, start, end).Hit);
    EXPECT_EQ(1, MV1HitCheckLine(Model, 1, start, end).Hit);
    // Too short a segment, a bad handle and out-of-range indices give nothing.
    EXPECT_EQ(0, MV1HitCheckLine(Model, -1, start, start).Hit);
    EXPECT_EQ(0, MV1HitCheckLine(-1, -1, start, end).Hit);
    EXPECT_EQ(0, MV1HitCheckLineAll(Model, 5, start, end).Count);
    MV1_HIT_POLY_LIST none = MV1HitCheckSphere(Model, 2, start, 1.0f, -1);
    EXPECT_EQ(0, none.Count);
    EXPECT_EQ(nullptr, none.Polys);
    EXPECT_EQ(0, MV1GetHitResultPoly(none, 0).Hit);
    // Frame 5 with mesh 0 counts the mesh among the model's meshes.
    EXPECT_EQ(1, MV1HitCheckLine(Model, 5, VEC3{0.25f, 10, 0.25f}, VEC3{0.25f, -10, 0.25f}, 0).Hit);
}

TEST_F(ModelHit, TheGridFollowsTheModelOnlyWhenRefreshed)
{
    VEC3 start = {0.25f, 10, 0.25f}, end = {0.25f, -10, 0.25f};
    float before = MV1HitCheckLine(Model, -1, start, end).HitPosition.y;
    MV1SetModelPosition(Model, VEC3{0, 5, 0});
    EXPECT_EQ(before, MV1HitCheckLine(Model, -1, start, end).HitPosition.y);
    ASSERT_EQ(0, MV1RefreshHitInfo(Model));
    EXPECT_NEAR(before + 5, MV1HitCheckLine(Model, -1, start, end).HitPosition.y, 1e-4f);
}

TEST_F(ModelHit, EndingTheReferenceListDropsItsGridAndBadDivisionsAreRefused)
{
    MV1_INST_MODEL* model = Instance(Model);
    ASSERT_EQ(0, MV1SetupHitInfo(Model, -1, 4, 2, 4));
    ASSERT_NE(nullptr, model->HitInfo);
    EXPECT_EQ(0, MV1TerminateRefPoly(Model, -1, 1, 1));
    EXPECT_EQ(nullptr, model->HitInfo) << "a grid never points into a freed list";
    EXPECT_EQ(nullptr, model->RefPolys[3]);

    EXPECT_EQ(-1, MV1SetupHitInfo(Model, -1, 0, 8, 8));
    EXPECT_EQ(-1, MV1SetupHitInfo(Model, -1, 8, -1, 8));
    EXPECT_EQ(nullptr, model->HitInfo);
    ASSERT_EQ(0, MV1SetupHitInfo(Model, -1, 2, 2, 2));
    // Larger divisions make a grid of their size that still finds every hit.
    ASSERT_EQ(0, MV1SetupHitInfo(Model, -1, 64, 16, 64));
    VEC3 a = {-5, 0, -5}, b = {5, 0, 25};
    std::set<int> expected =
        BruteForce([&](VEC3 p0, VEC3 p1, VEC3 p2) { return HitCheck_LineTriangle(a, b, p0, p1, p2).Hit != 0; });
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(expected, Indices(MV1HitCheckLineAll(Model, -1, a, b)));
    EXPECT_EQ(0, MV1TerminateHitInfo(Model));
    EXPECT_EQ(-1, MV1TerminateHitInfo(Model, 9));
}

// A grid build that cannot allocate an extra entry block fails and leaves the grid out of date: the
// next refresh builds it whole, and it finds every hit again.
TEST_F(ModelHit, ARefreshAfterAFailedEntryBlockBuildsTheWholeGrid)
{
    ASSERT_EQ(0, MV1RefreshRefPoly(Model, -1, 1, 1));
    const size_t extra = sizeof(MV1_HIT_ENTRY_BLOCK) +
                         sizeof(MV1_HIT_CELL_ENTRY) * static_cast<size_t>(Instance(Model)->RefPolys[3]->PolygonCount);
    Memory_FailAllocationsOfSize(extra);
    EXPECT_EQ(-1, MV1SetupHitInfo(Model, -1, 64, 16, 64));
    Memory_FailAllocationsOfSize(0);
    ASSERT_NE(nullptr, Instance(Model)->HitInfo);
    ASSERT_EQ(0, MV1RefreshHitInfo(Model));
    EXPECT_NE(nullptr, Instance(Model)->HitInfo->FirstBlock->Next) << "the grid needs more than its first block";
    for (float x : {-4.5f, 0.25f, 3.75f}) {
        VEC3 a = {x, 0, -5}, b = {x, 0, 25};
        std::set<int> expected =
            BruteForce([&](VEC3 p0, VEC3 p1, VEC3 p2) { return HitCheck_LineTriangle(a, b, p0, p1, p2).Hit != 0; });
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(expected, Indices(MV1HitCheckLineAll(Model, -1, a, b))) << "x " << x;
    }
}

// More hits than the 1000 records a list starts with: it grows and keeps every one, each once.
TEST_F(ModelHit, MoreThanAThousandHitsAreAllListed)
{
    const int n = 24;
    int fine = Load([n](MV1_READ_MODEL* m) {
        MV1_READ_FRAME* frame = MV1_ReadModel_AddFrame(m, "fine", nullptr);
        if (frame == nullptr) return false;
        std::vector<VEC3> positions;
        for (int z = 0; z <= n; z++) {
            for (int x = 0; x <= n; x++) positions.push_back(VEC3{float(x), 0, float(z)});
        }
        std::vector<std::vector<int>> faces;
        for (int z = 0; z < n; z++) {
            for (int x = 0; x < n; x++) {
                int a = z * (n + 1) + x, b = a + 1, c = a + n + 1, d = c + 1;
                faces.push_back({a, c, b});
                faces.push_back({b, c, d});
            }
        }
        return AddMesh(m, frame, positions, faces) != nullptr;
    });
    ASSERT_NE(-1, fine);
    const int polygons = 2 * n * n;
    MV1_HIT_POLY_LIST all = MV1HitCheckSphere(fine, -1, VEC3{12, 0, 12}, 40.0f);
    ASSERT_EQ(polygons, all.Count);
    std::set<int> listed = Indices(all);
    ASSERT_EQ(size_t(polygons), listed.size());
    EXPECT_EQ(0, *listed.begin());
    EXPECT_EQ(polygons - 1, *listed.rbegin());
}

// Queries reaching far past the grid on every side still visit every cell it has.
TEST_F(ModelHit, QueriesFarLargerThanTheGridReachEveryPolygon)
{
    ASSERT_EQ(0, MV1RefreshHitInfo(Model));
    VEC3 centre = {0, 0, 10};
    std::set<int> every = BruteForce([](VEC3, VEC3, VEC3) { return true; });
    ASSERT_FALSE(every.empty());
    const float radii[] = {100.0f, 1e10f, 1e18f};
    for (float r : radii) {
        SCOPED_TRACE(r);
        EXPECT_EQ(every, Indices(MV1HitCheckSphere(Model, -1, centre, r)));
        EXPECT_EQ(every, Indices(MV1HitCheckCapsule(Model, -1, centre, VEC3{1, 0, 10}, r)));
    }
}

TEST_F(ModelHit, ListsOfTheWholeModelAFrameAndAMeshHoldTheirPolygons)
{
    MV1_INST_MODEL* model = Instance(Model);
    ASSERT_EQ(0, MV1SetupRefPoly(Model, -1, 0, 0));
    ASSERT_EQ(0, MV1SetupRefPoly(Model, 1, 1, 1));
    ASSERT_EQ(0, MV1SetupRefPoly(Model, 1, 1, 1, 0));
    EXPECT_EQ(576, model->RefPolys[0]->PolygonCount);
    EXPECT_EQ(288, model->Frames[1].RefPolys[3]->PolygonCount);
    EXPECT_EQ(169, model->Frames[1].RefPolys[3]->VertexCount);
    EXPECT_EQ(1, model->Frames[1].RefPolys[3]->Polygons[0].FrameLocal);
    // A mesh has no positions-only form: its world list is the full one.
    const MV1_REF_POLY_LIST* mesh = model->Meshes[1].RefPolys[1];
    ASSERT_NE(nullptr, mesh);
    EXPECT_EQ(288, mesh->PolygonCount);
    EXPECT_NEAR(14.0f, mesh->MinPosition.z, 1e-5f);
    EXPECT_EQ(1, mesh->Vertices[0].FrameIndex);
    // The local list keeps the base's positions whatever the model's placement.
    MV1SetModelPosition(Model, VEC3{100, 0, 0});
    ASSERT_EQ(0, MV1RefreshRefPoly(Model, -1, 0, 0));
    EXPECT_NEAR(-6.0f, model->RefPolys[0]->MinPosition.x, 1e-5f);
    EXPECT_EQ(-1, MV1SetupRefPoly(Model, 2, 0, 0));
    EXPECT_EQ(-1, MV1SetupRefPoly(Model, 0, 0, 0, 1));
}

// Every corner blended evenly from more bones than a list's bone table holds: the world lists blend every
// pair the records carry, so bone k at (0, k, 0) lifts the triangle by the mean (n + 1) / 2.
TEST_F(ModelHit, WorldVerticesBlendEveryPairOfAFreeBoneCount)
{
    const int bones = 60;
    int model = Load([](MV1_READ_MODEL* m) { return BuildEvenlyBlendedTriangle(m, bones); });
    ASSERT_GE(model, 0);
    const MV1_BASE_MODEL* base = Instance(model)->Base;
    ASSERT_EQ(1, base->TriangleListNum);
    ASSERT_EQ(3, base->TriangleList[0].VertexType);
    ASSERT_EQ(bones, base->TriangleList[0].MaxBoneNum);
    const float lift = (bones + 1) / 2.0f;
    for (int positionsOnly = 0; positionsOnly < 2; positionsOnly++) {
        SCOPED_TRACE(positionsOnly);
        MV1_REF_POLY_LIST list = MV1GetRefPoly(model, -1, 1, positionsOnly);
        ASSERT_EQ(1, list.PolygonCount);
        for (int c = 0; c < 3; c++) {
            EXPECT_NEAR(lift, list.Vertices[list.Polygons[0].VertexIndex[c]].Position.y, 1e-3f) << c;
        }
        EXPECT_NEAR(lift, list.MinPosition.y, 1e-3f);
        EXPECT_NEAR(lift, list.MaxPosition.y, 1e-3f);
    }
    EXPECT_EQ(0, MV1DeleteModelHandle(model));
}

} // namespace

// A refresh after a 2D draw gives the back-end the 3D projection again, as a model draw does, and
// leaves the world matrix to the caller.
TEST_F(ModelHit, ARefreshBringsTheThreeDStateBack)
{
    RenderBox(0, 0, 4, 4, 0xFFFFFFu, 1);
    ASSERT_EQ(0, TransformState.ProjectionApplied);
    ASSERT_EQ(0, MV1RefreshRefPoly(Model, -1, 1, 0));
    EXPECT_EQ(1, TransformState.ProjectionApplied);
    EXPECT_EQ(0, GraphicsDrawState.Projection2DApplied);
    EXPECT_EQ(1, TransformState.ViewApplied);
}

namespace {

// A flat floor of uneven quads at y 0 spanning (0, 0, 0) to (8, 0, 4), and a second root frame without meshes.
bool BuildFlatFloorAndEmptyFrame(MV1_READ_MODEL* m)
{
    MV1_READ_FRAME* floor = MV1_ReadModel_AddFrame(m, "floor", nullptr);
    if (floor == nullptr || MV1_ReadModel_AddFrame(m, "empty", nullptr) == nullptr) return false;
    const float xs[] = {0.0f, 1.0f, 3.5f, 8.0f}, zs[] = {0.0f, 2.5f, 4.0f};
    std::vector<VEC3> positions;
    for (float z : zs) {
        for (float x : xs) positions.push_back(VEC3{x, 0.0f, z});
    }
    std::vector<std::vector<int>> faces;
    for (int z = 0; z < 2; z++) {
        for (int x = 0; x < 3; x++) {
            int a = z * 4 + x, b = a + 1, c = a + 4, d = c + 1;
            faces.push_back({a, c, b});
            faces.push_back({b, c, d});
        }
    }
    return AddMesh(m, floor, positions, faces) != nullptr;
}

// The cell of a coordinate on one axis of a grid of div cells over [lo, hi]: a flat axis has cells of
// size 1, and the upper bound belongs to the last cell.
int ExpectedCell(float v, float lo, float hi, int div)
{
    float size = (hi - lo) / static_cast<float>(div);
    if (size < 0.00001f) size = 1.0f;
    int cell = static_cast<int>((v - lo) * (1.0f / size));
    return cell < div ? cell : div - 1;
}

} // namespace

// The grid a first hit check makes spans the list's box in 32 x 8 x 32 cells, and every cell lists exactly the
// polygons whose boxes reach it, the later ones first; a frame without polygons gets an empty grid.
TEST_F(ModelHit, TheGridListsEachPolygonInTheCellsOfItsBox)
{
    int model = Load(BuildFlatFloorAndEmptyFrame);
    ASSERT_GE(model, 0);
    EXPECT_EQ(1, MV1HitCheckLine(model, -1, VEC3{0.5f, 1, 0.5f}, VEC3{0.5f, -1, 0.5f}).Hit);
    const MV1_HIT_INFO* grid = Instance(model)->HitInfo;
    ASSERT_NE(nullptr, grid);
    const int div[3] = {grid->DivisionX, grid->DivisionY, grid->DivisionZ};
    EXPECT_EQ(32, div[0]);
    EXPECT_EQ(8, div[1]);
    EXPECT_EQ(32, div[2]);
    const VEC3 lo = {0, 0, 0}, hi = {8, 0, 4}, cell = {0.25f, 1.0f, 0.125f};
    for (int a = 0; a < 3; a++) {
        SCOPED_TRACE(a);
        EXPECT_EQ((&lo.x)[a], (&grid->MinPosition.x)[a]);
        EXPECT_EQ((&hi.x)[a], (&grid->MaxPosition.x)[a]);
        EXPECT_EQ((&cell.x)[a], (&grid->CellSize.x)[a]) << "a flat axis has cells of size 1";
        EXPECT_EQ(1.0f / (&cell.x)[a], (&grid->UnitDiv.x)[a]);
    }
    const MV1_REF_POLY_LIST* list = Instance(model)->RefPolys[3];
    ASSERT_EQ(12, list->PolygonCount);
    std::vector<std::vector<int>> expected(static_cast<size_t>(div[0]) * div[1] * div[2]);
    for (int p = list->PolygonCount - 1; p >= 0; p--) {
        VEC3 pmin = list->Vertices[list->Polygons[p].VertexIndex[0]].Position, pmax = pmin;
        for (int c = 1; c < 3; c++) {
            const VEC3& v = list->Vertices[list->Polygons[p].VertexIndex[c]].Position;
            pmin = VEC3{std::min(pmin.x, v.x), std::min(pmin.y, v.y), std::min(pmin.z, v.z)};
            pmax = VEC3{std::max(pmax.x, v.x), std::max(pmax.y, v.y), std::max(pmax.z, v.z)};
        }
        int first[3], last[3];
        for (int a = 0; a < 3; a++) {
            first[a] = ExpectedCell((&pmin.x)[a], (&lo.x)[a], (&hi.x)[a], div[a]);
            last[a] = ExpectedCell((&pmax.x)[a], (&lo.x)[a], (&hi.x)[a], div[a]);
        }
        for (int z = first[2]; z <= last[2]; z++) {
            for (int y = first[1]; y <= last[1]; y++) {
                for (int x = first[0]; x <= last[0]; x++) expected[x + y * div[0] + z * div[0] * div[1]].push_back(p);
            }
        }
    }
    for (size_t c = 0; c < expected.size(); c++) {
        std::vector<int> listed;
        for (const MV1_HIT_CELL_ENTRY* e = grid->Cells[c]; e != nullptr; e = e->Next) {
            listed.push_back(static_cast<int>(e->Polygon - list->Polygons));
        }
        EXPECT_EQ(expected[c], listed) << "cell " << c;
    }
    EXPECT_FALSE(expected[31 + 31 * div[0] * div[1]].empty()) << "the far corner holds the polygons reaching it";

    ASSERT_EQ(0, MV1RefreshHitInfo(model, 1));
    const MV1_HIT_INFO* empty = Instance(model)->Frames[1].HitInfo;
    ASSERT_NE(nullptr, empty);
    EXPECT_EQ(0, empty->FirstBlock->Capacity);
    for (int a = 0; a < 3; a++) {
        EXPECT_FLOAT_EQ(-1e13f, (&empty->MinPosition.x)[a]);
        EXPECT_FLOAT_EQ(-1e13f, (&empty->MaxPosition.x)[a]);
    }
    int listed = 0;
    for (int c = 0; c < 32 * 8 * 32; c++) listed += empty->Cells[c] != nullptr ? 1 : 0;
    EXPECT_EQ(0, listed);
    EXPECT_EQ(0, MV1HitCheckLine(model, 1, VEC3{0.5f, 1, 0.5f}, VEC3{0.5f, -1, 0.5f}).Hit);
    EXPECT_EQ(0, MV1DeleteModelHandle(model));
}
