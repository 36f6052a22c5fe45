// The geometry steps of the intermediate model: polygons split into triangles
// with every index array following its corner, normals of faces without
// area, corners sharing generated normals within the smoothing angle, zero-area
// faces along hard edges, and coincident positions merged when their skin
// influences agree.
#include "HvModelTestSupport.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

using namespace Harvo;
using namespace HarvoTest;

namespace {

using Triangle = std::array<int, 3>;

// An intermediate model of its own, ended with the test.
class ReadGeometry : public StartedLibrary {
protected:
    void SetUp() override
    {
        StartedLibrary::SetUp();
        MV1_ReadModel_Init(&Model);
        Frame = MV1_ReadModel_AddFrame(&Model, "frame", nullptr);
    }
    void TearDown() override
    {
        MV1_ReadModel_Terminate(&Model);
        StartedLibrary::TearDown();
    }
    // A mesh of one polygon per entry; every corner's normal, colour and UV indices are its position index
    // plus 100, 200 and 300 + 10 * set, so a corner copied whole can be told from one copied in part.
    MV1_READ_MESH* Mesh(const std::vector<VEC3>& positions, const std::vector<std::vector<int>>& faces)
    {
        MV1_READ_MESH* mesh = AddMesh(&Model, Frame, positions, faces);
        for (int f = 0; f < mesh->FaceNum; f++) {
            MV1_READ_FACE* face = &mesh->Faces[f];
            for (int k = 0; k < face->IndexNum; k++) {
                int v = face->VertexIndex[k];
                face->NormalIndex[k] = v + 100;
                face->VertexColorIndex[k] = v + 200;
                for (int s = 0; s < MV1_READ_MAX_UV_NUM; s++) face->UVIndex[s][k] = v + 300 + 10 * s;
            }
        }
        return mesh;
    }
    MV1_READ_MODEL Model;
    MV1_READ_FRAME* Frame = nullptr;
};

Triangle Corners(const MV1_READ_FACE& face)
{
    return Triangle{face.VertexIndex[0], face.VertexIndex[1], face.VertexIndex[2]};
}

// ---- Triangulation.

struct PolygonCase {
    const char* Name;
    std::vector<VEC3> Positions; // one polygon of these corners in order
    bool DoubleSided;
    std::vector<Triangle> Expected; // polygon corners of each face, in face order
};

std::vector<VEC3> Regular(int corners)
{
    std::vector<VEC3> points;
    for (int i = 0; i < corners; i++) {
        float angle = 6.2831853f * static_cast<float>(i) / static_cast<float>(corners);
        points.push_back(VEC3{std::cos(angle), std::sin(angle), 0});
    }
    return points;
}

TEST_F(ReadGeometry, PolygonsBecomeTrianglesOfTheirWindingWithWholeCorners)
{
    const std::vector<VEC3> reflex1 = {{0, 0, 0}, {1, 0.5f, 0}, {2, 0, 0}, {1, 2, 0}};
    const std::vector<PolygonCase> cases = {
        {"convex square", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, false, {{0, 1, 2}, {0, 2, 3}}},
        {"reflex corner 1", reflex1, false, {{1, 2, 3}, {0, 1, 3}}},
        {"reflex corner 3", {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {1.5f, 0.5f, 0}}, false, {{1, 2, 3}, {0, 1, 3}}},
        {"pentagon", Regular(5), false, {{0, 1, 2}, {0, 2, 4}, {4, 2, 3}}},
        {"hexagon", Regular(6), false, {{0, 1, 2}, {0, 2, 5}, {5, 2, 3}, {5, 3, 4}}},
        {"double-sided triangle", Regular(3), true, {{0, 1, 2}, {2, 1, 0}}},
        {"double-sided reflex quad", reflex1, true, {{1, 2, 3}, {3, 2, 1}, {0, 1, 3}, {3, 1, 0}}},
        {"double-sided pentagon", Regular(5), true, {{0, 1, 2}, {2, 1, 0}, {0, 2, 4}, {4, 2, 0}, {4, 2, 3}, {3, 2, 4}}},
    };
    for (const PolygonCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<int> corners;
        for (size_t i = 0; i < c.Positions.size(); i++) corners.push_back(static_cast<int>(i));
        MV1_READ_MESH* mesh = Mesh(c.Positions, {corners});
        MV1_READ_MATERIAL* material = MV1_ReadModel_AddMaterial(&Model, c.Name);
        material->DuplicateBackFaces = c.DoubleSided ? 1 : 0;
        mesh->MaterialNum = 1;
        mesh->Materials[0] = material;
        mesh->Faces[0].Normal = VEC3{0, 0, 1};
        ASSERT_EQ(MV1_ReadModel_TriangulateMesh(&Model, mesh), 1);
        ASSERT_EQ(mesh->FaceNum, static_cast<int>(c.Expected.size()));
        EXPECT_EQ(mesh->FaceIndexCapacity, 3);
        for (int f = 0; f < mesh->FaceNum; f++) {
            const MV1_READ_FACE& face = mesh->Faces[f];
            EXPECT_EQ(Corners(face), c.Expected[f]) << "face " << f;
            EXPECT_EQ(face.IndexNum, 3);
            EXPECT_EQ(face.PolygonNum, 1);
            EXPECT_EQ(face.MaterialIndex, 0);
            // Only the polygon's first triangle keeps the polygon's normal.
            EXPECT_EQ(face.Normal.z, f == 0 ? 1.0f : 0.0f) << "face " << f;
            for (int k = 0; k < 3; k++) {
                int v = face.VertexIndex[k];
                EXPECT_EQ(face.NormalIndex[k], v + 100);
                EXPECT_EQ(face.VertexColorIndex[k], v + 200);
                for (int s = 0; s < MV1_READ_MAX_UV_NUM; s++) EXPECT_EQ(face.UVIndex[s][k], v + 300 + 10 * s);
            }
        }
    }
}

TEST_F(ReadGeometry, AMeshOfOneSidedTrianglesIsLeftAsItIs)
{
    MV1_READ_MESH* mesh = Mesh(Regular(4), {{0, 1, 2}, {0, 2, 3}});
    mesh->Faces[1].PolygonNum = 7;
    const MV1_READ_FACE* faces = mesh->Faces;
    ASSERT_EQ(MV1_ReadModel_TriangulateMesh(&Model, mesh), 1);
    EXPECT_EQ(mesh->Faces, faces);
    EXPECT_EQ(mesh->FaceNum, 2);
    EXPECT_EQ(mesh->Faces[1].PolygonNum, 7);
}

// ---- Normals.

TEST_F(ReadGeometry, FacesOfNoAreaLeaveEveryNormalFinite)
{
    // The second triangle has two corners at one place; the third lies on a line.
    MV1_READ_MESH* mesh = Mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {2, 0, 0}}, {{0, 1, 2}, {0, 1, 3}, {0, 1, 4}});
    ASSERT_EQ(MV1_ReadModel_MakeMeshNormals(&Model, mesh), 1);
    ASSERT_GT(mesh->NormalNum, 0);
    for (int i = 0; i < mesh->NormalNum; i++) {
        const VEC3& n = mesh->Normals[i];
        EXPECT_TRUE(std::isfinite(n.x) && std::isfinite(n.y) && std::isfinite(n.z)) << "normal " << i;
    }
    // The triangle with an area keeps its own normal at its corners.
    for (int k = 0; k < 3; k++) {
        const VEC3& n = mesh->Normals[mesh->Faces[0].NormalIndex[k]];
        EXPECT_NEAR(std::fabs(n.z), 1.0f, 1e-6f) << "corner " << k;
    }
}

// ---- Smoothing groups of generated normals.

// Triangle (0, 1, 2) in the plane z = 0 and a second one, (1, 0, 3), folded up about their shared edge along x by
// the given angle: their face normals meet at that angle.
std::vector<VEC3> Hinge(double degrees)
{
    double a = degrees * 3.14159265358979 / 180.0;
    return {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.5f, static_cast<float>(-std::cos(a)), static_cast<float>(std::sin(a))}};
}

struct SmoothingCase {
    const char* Name;
    std::vector<VEC3> Positions;
    std::vector<std::vector<int>> Faces;
    float Angle; // the frame's smoothing angle
    std::vector<Triangle> Groups; // a label per corner: corners of one label share one normal, others differ
};

std::vector<SmoothingCase> SmoothingCases()
{
    std::vector<SmoothingCase> cases;
    // A flat 3 x 3 grid of consistently wound triangles: one normal per position.
    std::vector<VEC3> grid;
    for (int y = 0; y < 3; y++) {
        for (int x = 0; x < 3; x++) grid.push_back(VEC3{static_cast<float>(x), static_cast<float>(y), 0});
    }
    std::vector<std::vector<int>> gridFaces;
    std::vector<Triangle> gridGroups;
    for (int y = 0; y < 2; y++) {
        for (int x = 0; x < 2; x++) {
            int p = y * 3 + x;
            for (const Triangle& t : {Triangle{p, p + 1, p + 4}, Triangle{p, p + 4, p + 3}}) {
                gridFaces.push_back({t[0], t[1], t[2]});
                gridGroups.push_back(t);
            }
        }
    }
    cases.push_back({"flat grid", grid, gridFaces, 1.5620697f, gridGroups});
    const std::vector<std::vector<int>> hinge = {{0, 1, 2}, {1, 0, 3}};
    const std::vector<Triangle> joined = {{0, 1, 2}, {1, 0, 3}}, apart = {{0, 1, 2}, {3, 4, 5}};
    cases.push_back({"fold of 80 degrees within 89.5", Hinge(80), hinge, 1.5620697f, joined});
    cases.push_back({"fold of 80 degrees past one radian", Hinge(80), hinge, 1.0f, apart});
    cases.push_back({"a negative angle stands for 89.5 degrees", Hinge(80), hinge, -1.0f, joined});
    cases.push_back({"an angle of 0 joins faces of one plane", Hinge(0), hinge, 0.0f, joined});
    cases.push_back({"an angle of 0 parts a fold of 5 degrees", Hinge(5), hinge, 0.0f, apart});
    // The second face runs the shared edge the same way (it folds back over the first): flipped winding.
    cases.push_back({"a neighbour of flipped winding stays apart", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}},
                     {{0, 1, 2}, {0, 1, 3}}, 1.5620697f, apart});
    // Both faces of the fold are double-sided, the back faces coming later: seen from either front face, the
    // other's back face is met first in the scan and ties with the front face, which takes its place.
    cases.push_back({"a twin of opposite winding replaces the flipped one", Hinge(30),
                     {{0, 1, 2}, {1, 0, 3}, {0, 2, 1}, {0, 1, 3}}, 1.5620697f,
                     {{0, 1, 2}, {1, 0, 3}, {4, 6, 5}, {4, 5, 7}}});
    // A low pyramid off its centre: its top is one closed fan, each base corner joins its two faces.
    cases.push_back({"closed fan", {{0.2f, 0.1f, 0.3f}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}},
                     {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 1}}, 1.5620697f,
                     {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 1}}});
    return cases;
}

VEC3D UnitFaceNormal(const std::vector<VEC3>& p, const std::vector<int>& f)
{
    VEC3D a{p[f[1]].x - p[f[0]].x, p[f[1]].y - p[f[0]].y, p[f[1]].z - p[f[0]].z};
    VEC3D b{p[f[2]].x - p[f[0]].x, p[f[2]].y - p[f[0]].y, p[f[2]].z - p[f[0]].z};
    VEC3D n{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    double length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    return VEC3D{n.x / length, n.y / length, n.z / length};
}

TEST_F(ReadGeometry, CornersShareANormalAcrossEdgesWithinTheAngleAndOfMatchingWinding)
{
    for (const SmoothingCase& c : SmoothingCases()) {
        SCOPED_TRACE(c.Name);
        MV1_ReadModel_Terminate(&Model);
        MV1_ReadModel_Init(&Model);
        Frame = MV1_ReadModel_AddFrame(&Model, "frame", nullptr);
        Frame->SmoothingAngle = c.Angle;
        MV1_READ_MESH* mesh = Mesh(c.Positions, c.Faces);
        ASSERT_NE(mesh, nullptr);
        ASSERT_EQ(MV1_ReadModel_MakeMeshNormals(&Model, mesh), 1);
        int labels = 0;
        for (const Triangle& g : c.Groups) labels = std::max(labels, *std::max_element(g.begin(), g.end()) + 1);
        EXPECT_EQ(mesh->NormalNum, labels);
        // Each group's normal: the sum of its faces' unit normals, made unit.
        std::vector<VEC3D> sums(static_cast<size_t>(labels), VEC3D{0, 0, 0});
        for (size_t f = 0; f < c.Faces.size(); f++) {
            VEC3D n = UnitFaceNormal(c.Positions, c.Faces[f]);
            for (int k = 0; k < 3; k++) {
                VEC3D& s = sums[static_cast<size_t>(c.Groups[f][k])];
                s = VEC3D{s.x + n.x, s.y + n.y, s.z + n.z};
            }
        }
        for (size_t f = 0; f < c.Faces.size(); f++) {
            for (int k = 0; k < 3; k++) {
                const int index = mesh->Faces[f].NormalIndex[k];
                ASSERT_GE(index, 0);
                ASSERT_LT(index, mesh->NormalNum);
                for (size_t g = 0; g < c.Faces.size(); g++) {
                    for (int j = 0; j < 3; j++) {
                        EXPECT_EQ(index == mesh->Faces[g].NormalIndex[j], c.Groups[f][k] == c.Groups[g][j])
                            << "face " << f << " corner " << k << ", face " << g << " corner " << j;
                    }
                }
                const VEC3D& s = sums[static_cast<size_t>(c.Groups[f][k])];
                double length = std::sqrt(s.x * s.x + s.y * s.y + s.z * s.z);
                const VEC3& n = mesh->Normals[index];
                EXPECT_NEAR(n.x, s.x / length, 1e-5) << "face " << f << " corner " << k;
                EXPECT_NEAR(n.y, s.y / length, 1e-5) << "face " << f << " corner " << k;
                EXPECT_NEAR(n.z, s.z / length, 1e-5) << "face " << f << " corner " << k;
            }
        }
    }
}

// ---- Degenerate polygons along hard edges.

struct SeamCase {
    const char* Name;
    Triangle BCorners;  // positions of face B; face A is (0, 1, 2)
    Triangle BNormals;  // normal indices of face B; face A has 0, 1, 2
    std::vector<Triangle> AddedPositions;
    std::vector<Triangle> AddedNormals;
};

TEST_F(ReadGeometry, EdgesWhoseSidesDifferInANormalGetTwoZeroAreaFaces)
{
    const std::vector<SeamCase> cases = {
        {"shared normals", {2, 1, 3}, {2, 1, 3}, {}, {}},
        // Edge 1-2 of A is corners 1 and 0 of B, whose corner 0 has a normal of its own.
        {"opposite winding", {2, 1, 3}, {5, 1, 3}, {{1, 1, 2}, {2, 1, 2}}, {{1, 1, 2}, {2, 1, 5}}},
        // A flipped neighbour runs along the edge the same way; corners 0 and 1 of B.
        {"same winding", {1, 2, 3}, {1, 7, 3}, {{1, 1, 2}, {2, 1, 2}}, {{1, 1, 2}, {2, 1, 7}}},
        // The same triangle turned: every edge is shared, and each has one end of two normals.
        {"three edges", {1, 2, 0}, {6, 2, 7}, {{0, 0, 1}, {1, 0, 1}, {1, 1, 2}, {2, 1, 2}, {2, 2, 0}, {0, 2, 0}},
         {{0, 7, 1}, {1, 7, 6}, {1, 6, 2}, {2, 6, 2}, {2, 2, 0}, {0, 2, 7}}},
    };
    const std::vector<VEC3> positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    for (const SeamCase& c : cases) {
        SCOPED_TRACE(c.Name);
        MV1_READ_MESH* mesh = Mesh(positions, {{0, 1, 2}, {c.BCorners[0], c.BCorners[1], c.BCorners[2]}});
        for (int k = 0; k < 3; k++) {
            mesh->Faces[0].NormalIndex[k] = k;
            mesh->Faces[1].NormalIndex[k] = c.BNormals[k];
        }
        mesh->Faces[0].MaterialIndex = 1;
        ASSERT_EQ(MV1_ReadModel_AddDegeneratePolygons(&Model, mesh), 1);
        ASSERT_EQ(mesh->FaceNum, 2 + static_cast<int>(c.AddedPositions.size()));
        EXPECT_EQ(Corners(mesh->Faces[0]), (Triangle{0, 1, 2}));
        EXPECT_EQ(Corners(mesh->Faces[1]), c.BCorners);
        for (size_t i = 0; i < c.AddedPositions.size(); i++) {
            const MV1_READ_FACE& face = mesh->Faces[2 + i];
            EXPECT_EQ(Corners(face), c.AddedPositions[i]) << "added face " << i;
            EXPECT_EQ((Triangle{face.NormalIndex[0], face.NormalIndex[1], face.NormalIndex[2]}), c.AddedNormals[i])
                << "added face " << i;
            // The lower-numbered face gives its material.
            EXPECT_EQ(face.MaterialIndex, 1);
        }
    }
}

// A cube whose six sides each have a normal of their own: each of its 12 edges is a seam, the diagonal
// inside each side is not, and a fully smooth cube (one normal per position) has none.
TEST_F(ReadGeometry, ACubeGetsTwoZeroAreaFacesPerHardEdgeOnly)
{
    std::vector<VEC3> positions;
    for (int i = 0; i < 8; i++) positions.push_back(VEC3{float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1)});
    const int sides[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
    std::vector<std::vector<int>> triangles;
    for (const int* q : sides) {
        triangles.push_back({q[0], q[1], q[2]});
        triangles.push_back({q[0], q[2], q[3]});
    }
    for (bool hard : {false, true}) {
        SCOPED_TRACE(hard ? "a normal per side" : "a normal per position");
        MV1_ReadModel_Terminate(&Model);
        MV1_ReadModel_Init(&Model);
        Frame = MV1_ReadModel_AddFrame(&Model, "frame", nullptr);
        MV1_READ_MESH* mesh = Mesh(positions, triangles);
        if (hard) {
            for (int f = 0; f < 12; f++)
                for (int k = 0; k < 3; k++) mesh->Faces[f].NormalIndex[k] = f / 2;
        }
        ASSERT_EQ(MV1_ReadModel_AddDegeneratePolygons(&Model, mesh), 1);
        ASSERT_EQ(mesh->FaceNum, hard ? 36 : 12);
        for (int f = 12; f < mesh->FaceNum; f++) {
            const MV1_READ_FACE& face = mesh->Faces[f];
            // Two corners at one position from the two sides, so the face has no area.
            Triangle v = Corners(face);
            EXPECT_TRUE(v[0] == v[1] || v[1] == v[2] || v[0] == v[2]) << "added face " << f;
            Triangle n = {face.NormalIndex[0], face.NormalIndex[1], face.NormalIndex[2]};
            EXPECT_FALSE(n[0] == n[1] && n[1] == n[2]) << "added face " << f << " joins two sides";
        }
    }
}

// Eight faces around one edge, each with normals of its own: every pair of them is a seam, 28 in all, more
// than the seam table's first room of three a face; each still gets its two faces.
TEST_F(ReadGeometry, AnEdgeSharedByManyFacesGetsASeamForEveryPair)
{
    const int fan = 8;
    std::vector<VEC3> positions = {{0, 0, 0}, {1, 0, 0}};
    std::vector<std::vector<int>> triangles;
    for (int i = 0; i < fan; i++) {
        positions.push_back(VEC3{0.5f, std::cos(float(i)), std::sin(float(i))});
        triangles.push_back({0, 1, 2 + i});
    }
    MV1_READ_MESH* mesh = Mesh(positions, triangles);
    for (int f = 0; f < fan; f++)
        for (int k = 0; k < 3; k++) mesh->Faces[f].NormalIndex[k] = 3 * f + k;
    ASSERT_EQ(MV1_ReadModel_AddDegeneratePolygons(&Model, mesh), 1);
    const int seams = fan * (fan - 1) / 2;
    ASSERT_EQ(mesh->FaceNum, fan + 2 * seams);
    // The last seam joins faces 6 and 7 along their corners 0 and 1.
    const MV1_READ_FACE& first = mesh->Faces[mesh->FaceNum - 2];
    const MV1_READ_FACE& second = mesh->Faces[mesh->FaceNum - 1];
    EXPECT_EQ(Corners(first), (Triangle{0, 0, 1}));
    EXPECT_EQ((Triangle{first.NormalIndex[0], first.NormalIndex[1], first.NormalIndex[2]}), (Triangle{18, 21, 19}));
    EXPECT_EQ(Corners(second), (Triangle{1, 0, 1}));
    EXPECT_EQ((Triangle{second.NormalIndex[0], second.NormalIndex[1], second.NormalIndex[2]}), (Triangle{19, 21, 22}));
}

// ---- Coincident positions.

struct MergeCase {
    const char* Name;
    std::vector<VEC3> Positions;
    std::vector<float> WeightOfPosition; // one skin weight: each position's weight, 0 for none
    std::vector<int> Remaining;          // the original position each new position comes from
};

TEST_F(ReadGeometry, PositionsWithinATolerancesOfEachOtherMergeWhenTheirInfluencesAgree)
{
    const float close = 0.9e-5f, apart = 1.2e-5f;
    const float w = 0.5f, wNext = std::nextafter(0.5f, 1.0f);
    const std::vector<MergeCase> cases = {
        {"both join the first", {{0, 0, 0}, {close, 0, 0}, {0, -close, 0}}, {}, {0}},
        {"a chain is measured from its first", {{0, 0, 0}, {close, 0, 0}, {2 * close, 0, 0}}, {}, {0, 2}},
        {"beyond the tolerance", {{0, 0, 0}, {0, 0, apart}, {0, 0, 0}}, {}, {0, 1}},
        {"equal weights", {{0, 0, 0}, {0, 0, 0}, {5, 0, 0}}, {w, w, 0}, {0, 2}},
        {"weights a bit apart", {{0, 0, 0}, {0, 0, 0}, {5, 0, 0}}, {w, wNext, 0}, {0, 1, 2}},
        {"one weighted, one not", {{0, 0, 0}, {0, 0, 0}, {5, 0, 0}}, {w, 0, 0}, {0, 1, 2}},
    };
    for (const MergeCase& c : cases) {
        SCOPED_TRACE(c.Name);
        MV1_READ_MESH* mesh = Mesh(c.Positions, {{0, 1, 2}, {2, 1, 0}});
        std::vector<std::pair<int, float>> weights;
        for (size_t i = 0; i < c.WeightOfPosition.size(); i++) {
            if (c.WeightOfPosition[i] != 0) weights.emplace_back(static_cast<int>(i), c.WeightOfPosition[i]);
        }
        MAT4 identity;
        Mat4IdentityOut(&identity);
        if (!weights.empty()) AddSkinWeight(&Model, mesh, 0, identity, weights);
        ASSERT_EQ(MV1_ReadModel_OptimizeMeshPositions(&Model, mesh), 1);
        ASSERT_EQ(mesh->PositionNum, static_cast<int>(c.Remaining.size()));
        for (size_t i = 0; i < c.Remaining.size(); i++) {
            EXPECT_EQ(mesh->Positions[i].x, c.Positions[c.Remaining[i]].x);
            EXPECT_EQ(mesh->Positions[i].z, c.Positions[c.Remaining[i]].z);
        }
        // Every corner names the new number of the position it named, or of the one that took it over.
        for (int f = 0; f < 2; f++) {
            for (int k = 0; k < 3; k++) {
                int v = mesh->Faces[f].VertexIndex[k];
                ASSERT_GE(v, 0);
                ASSERT_LT(v, mesh->PositionNum);
                const VEC3& now = mesh->Positions[v];
                const VEC3& was = c.Positions[f == 0 ? k : 2 - k];
                EXPECT_LE(std::fabs(now.x - was.x), 1e-5f);
                EXPECT_LE(std::fabs(now.y - was.y), 1e-5f);
                EXPECT_LE(std::fabs(now.z - was.z), 1e-5f);
            }
        }
        // A merged position's weight entry is switched off; the others follow their positions.
        for (int e = 0; e < mesh->SkinWeightNum * static_cast<int>(weights.size()); e++) {
            const MV1_READ_SKIN_WEIGHT_ONE& one = mesh->SkinWeights[0]->Data[e];
            int original = weights[static_cast<size_t>(e)].first;
            bool kept = std::find(c.Remaining.begin(), c.Remaining.end(), original) != c.Remaining.end();
            EXPECT_EQ(one.Weight, kept ? weights[static_cast<size_t>(e)].second : 0.0f) << "entry " << e;
            if (kept) {
                EXPECT_EQ(c.Remaining[static_cast<size_t>(one.TargetVertex)], original) << "entry " << e;
            }
        }
    }
}

// ---- Seams of a whole model.

class DegenerateModels : public ModelLibrary {
protected:
    void TearDown() override
    {
        MV1SetLoadModelInsertDegeneratePolygons(0);
        MV1SetLoadModelSmoothingAngle(1.5620697f);
        ModelLibrary::TearDown();
    }
};

bool BuildCube(MV1_READ_MODEL* m)
{
    std::vector<VEC3> corners;
    for (int i = 0; i < 8; i++) corners.push_back(VEC3{static_cast<float>(i & 1), static_cast<float>((i >> 1) & 1), static_cast<float>(i >> 2)});
    AddMesh(m, MV1_ReadModel_AddFrame(m, "cube", nullptr), corners,
            {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}});
    return true;
}

float FaceArea(const MV1_BASE_MESH* mesh, const MV1_MESH_FACE& face)
{
    VEC3 p[3];
    for (int k = 0; k < 3; k++) {
        p[k] = MV1_FramePosition(mesh->Container, MV1_MeshVertex(mesh, static_cast<int>(face.VertexIndex[k]))->PositionIndex)->Position;
    }
    return 0.5f * Vec3GetLength(Vec3Cross(Vec3Sub(p[1], p[0]), Vec3Sub(p[2], p[0])));
}

TEST_F(DegenerateModels, ACubeOfHardEdgesGainsTwoZeroAreaFacesAnEdge)
{
    struct Case {
        const char* Name;
        int Insert;
        float SmoothingAngle;
        int Faces;
    };
    for (const Case& c : {Case{"not asked for", 0, 1.5620697f, 12}, Case{"hard edges", 1, 1.5620697f, 36},
                          Case{"smooth all round", 1, 3.0f, 12}}) {
        SCOPED_TRACE(c.Name);
        MV1SetLoadModelInsertDegeneratePolygons(c.Insert);
        MV1SetLoadModelSmoothingAngle(c.SmoothingAngle);
        int model = Load(BuildCube);
        ASSERT_GE(model, 0);
        const MV1_BASE_MESH* mesh = &Instance(model)->Base->Mesh[0];
        ASSERT_EQ(mesh->FaceNum, c.Faces);
        int flat = 0;
        for (int f = 0; f < mesh->FaceNum; f++) {
            float area = FaceArea(mesh, mesh->Face[f]);
            if (area == 0.0f) flat++;
            else EXPECT_NEAR(area, 0.5f, 1e-6f);
        }
        EXPECT_EQ(flat, c.Faces - 12);
        EXPECT_EQ(MV1DeleteModelHandle(model), 0);
    }
}

} // namespace
