// Tangents and binormals of shader vertices: a table of triangles against
// vectors worked out by hand (plain, turned, skewed and degenerate mappings),
// the three forms agreeing, vertices no triangle uses left alone, opposed
// tangents summing to nothing, arrays past 16-bit indices, and bad input
// refused before anything changes.
#include <gtest/gtest.h>

#include "Public/HarvoShader.h"

#include <cmath>
#include <cstring>
#include <vector>

using namespace Harvo;

namespace {

const VEC3 UNTOUCHED = {9, 9, 9};

SHADER_VERTEX_3D Vertex(VEC3 position, float u, float v)
{
    SHADER_VERTEX_3D out = {};
    out.Position = position;
    out.U = u;
    out.V = v;
    out.Tangent = UNTOUCHED;
    out.Binormal = UNTOUCHED;
    out.Normal = VEC3{0.25f, 0.5f, 0.75f};
    return out;
}

void ExpectVector(VEC3 actual, VEC3 expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-5) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-5) << what;
}

const float G = 0.57735026f;

struct TRIANGLE_CASE {
    const char* Name;
    SHADER_VERTEX_3D Corners[3];
    VEC3 Tangent, Binormal;
};

} // namespace

TEST(VertexTangents, TrianglesAgainstHandComputedVectors)
{
    const TRIANGLE_CASE cases[] = {
        {"u along +x, v along +y",
         {Vertex({0, 0, 0}, 0, 0), Vertex({2, 0, 0}, 1, 0), Vertex({0, 4, 0}, 0, 1)},
         {1, 0, 0},
         {0, 1, 0}},
        // Position = (0, 0, 2) u + (-3, 0, 0) v: t = (0, 0, 1), n = t x (-1, 0, 0) = (0, -1, 0), b = n x t.
        {"u along +z, v along -x",
         {Vertex({0, 0, 0}, 0, 0), Vertex({0, 0, 2}, 1, 0), Vertex({-3, 0, 0}, 0, 1)},
         {0, 0, 1},
         {-1, 0, 0}},
        // Position = (1, 0, 0) u + (-1, 1, 0) v: the binormal is made perpendicular to the tangent.
        {"skewed mapping",
         {Vertex({0, 0, 0}, 0, 0), Vertex({1, 0, 0}, 1, 0), Vertex({0, 1, 0}, 1, 1)},
         {1, 0, 0},
         {0, 1, 0}},
        // Every axis degenerate: each tangent component 1, binormal 0, whose normalisation is (-1, -1, -1).
        {"equal texture coordinates",
         {Vertex({0, 0, 0}, 0.5f, 0.5f), Vertex({1, 0, 0}, 0.5f, 0.5f), Vertex({0, 1, 0}, 0.5f, 0.5f)},
         {G, G, G},
         {-1, -1, -1}},
        // The coordinates on one line: c.x is 0 on every axis with c.c above the limit; degenerate too.
        {"collinear texture coordinates",
         {Vertex({0, 0, 0}, 0, 0), Vertex({1, 0, 0}, 1, 1), Vertex({0, 1, 0}, 2, 2)},
         {G, G, G},
         {-1, -1, -1}},
    };
    const uint16_t indices16[3] = {0, 1, 2};
    const uint32_t indices32[3] = {0, 1, 2};
    for (const TRIANGLE_CASE& c : cases) {
        for (int form = 0; form < 3; form++) {
            SHADER_VERTEX_3D v[3];
            std::memcpy(v, c.Corners, sizeof v);
            int result = form == 0   ? ComputeVertexTangents(v, 1)
                         : form == 1 ? ComputeVertexTangentsIndexed(v, 3, indices16, 1)
                                     : ComputeVertexTangentsIndexed32(v, 3, indices32, 1);
            ASSERT_EQ(result, 0) << c.Name << " form " << form;
            for (const SHADER_VERTEX_3D& out : v) {
                ExpectVector(out.Tangent, c.Tangent, c.Name);
                ExpectVector(out.Binormal, c.Binormal, c.Name);
                ExpectVector(out.Normal, VEC3{0.25f, 0.5f, 0.75f}, "the normal is not touched");
            }
        }
    }
}

TEST(VertexTangents, SharedVerticesSumAndUnusedOnesKeepTheirValues)
{
    // A quad of two triangles in the x-y plane, u along +x and v along +y; vertex 4 is used by none.
    SHADER_VERTEX_3D v[5] = {Vertex({0, 0, 0}, 0, 0), Vertex({1, 0, 0}, 1, 0), Vertex({0, 1, 0}, 0, 1),
                             Vertex({1, 1, 0}, 1, 1), Vertex({5, 5, 5}, 0, 0)};
    const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    ASSERT_EQ(ComputeVertexTangentsIndexed(v, 5, indices, 2), 0);
    for (int i = 0; i < 4; i++) {
        ExpectVector(v[i].Tangent, VEC3{1, 0, 0}, "tangent");
        ExpectVector(v[i].Binormal, VEC3{0, 1, 0}, "binormal");
    }
    ExpectVector(v[4].Tangent, UNTOUCHED, "unused tangent");
    ExpectVector(v[4].Binormal, UNTOUCHED, "unused binormal");
}

// Vertex 0 is shared by a triangle whose u grows along +x and one whose u grows along -x, both with v along
// +y: its tangents sum to (0, 0, 0), which normalises to (-1, -1, -1); the binormal follows from that
// tangent: n = normalize(t x (0, 2, 0)) = (1, 0, -1) / sqrt 2, b = normalize(n x t) = (-1, 2, -1) / sqrt 6.
TEST(VertexTangents, OpposedTangentsSumToTheFallBackDirection)
{
    SHADER_VERTEX_3D v[5] = {Vertex({0, 0, 0}, 0, 0), Vertex({1, 0, 0}, 1, 0), Vertex({0, 1, 0}, 0, 1),
                             Vertex({-1, 0, 0}, 1, 0), Vertex({0, 1, 0}, 0, 1)};
    const uint32_t indices[6] = {0, 1, 2, 0, 3, 4};
    ASSERT_EQ(ComputeVertexTangentsIndexed32(v, 5, indices, 2), 0);
    const float s6 = 1.0f / std::sqrt(6.0f);
    ExpectVector(v[0].Tangent, VEC3{-1, -1, -1}, "summed tangent");
    ExpectVector(v[0].Binormal, VEC3{-s6, 2 * s6, -s6}, "binormal of the fall-back tangent");
    ExpectVector(v[1].Tangent, VEC3{1, 0, 0}, "first triangle alone");
    ExpectVector(v[3].Tangent, VEC3{-1, 0, 0}, "second triangle alone");
    ExpectVector(v[3].Binormal, VEC3{0, 1, 0}, "second triangle alone");
}

TEST(VertexTangents, ArraysBeyondSixteenBitIndicesAreServedWhole)
{
    // 21846 triangles are 65538 vertices: the last triangle's vertices lie past 16-bit indices.
    const int triangles = 21846;
    std::vector<SHADER_VERTEX_3D> v;
    for (int i = 0; i < triangles; i++) {
        float x = static_cast<float>(i);
        v.push_back(Vertex({x, 0, 0}, 0, 0));
        v.push_back(Vertex({x, 0, 2}, 1, 0));
        v.push_back(Vertex({x - 3, 0, 0}, 0, 1));
    }
    ASSERT_EQ(ComputeVertexTangents(v.data(), triangles), 0);
    for (size_t i : {size_t{0}, v.size() - 3, v.size() - 1}) {
        ExpectVector(v[i].Tangent, VEC3{0, 0, 1}, "tangent");
        ExpectVector(v[i].Binormal, VEC3{-1, 0, 0}, "binormal");
    }
}

TEST(VertexTangents, BadInputIsRefusedBeforeAnythingChanges)
{
    SHADER_VERTEX_3D v[3] = {Vertex({0, 0, 0}, 0, 0), Vertex({1, 0, 0}, 1, 0), Vertex({0, 1, 0}, 0, 1)};
    SHADER_VERTEX_3D before[3];
    std::memcpy(before, v, sizeof v);
    // The index past the vertex count comes after valid triangles, which must not have been worked on.
    const uint16_t beyond16[6] = {0, 1, 2, 0, 1, 3};
    const uint32_t beyond32[6] = {0, 1, 2, 0, 1, 70000};
    const uint16_t valid[3] = {0, 1, 2};
    struct CASE {
        const char* Name;
        int Result;
    };
    const CASE cases[] = {
        {"16-bit index past the vertices", ComputeVertexTangentsIndexed(v, 3, beyond16, 2)},
        {"32-bit index past the vertices", ComputeVertexTangentsIndexed32(v, 3, beyond32, 2)},
        {"negative vertex count", ComputeVertexTangentsIndexed(v, -1, valid, 1)},
        {"negative triangle count", ComputeVertexTangentsIndexed(v, 3, valid, -1)},
        {"null indices", ComputeVertexTangentsIndexed(v, 3, nullptr, 1)},
        {"null vertices", ComputeVertexTangentsIndexed32(nullptr, 3, beyond32, 1)},
        {"negative triangles, plain form", ComputeVertexTangents(v, -2)},
    };
    for (const CASE& c : cases) {
        EXPECT_EQ(c.Result, -1) << c.Name;
        EXPECT_EQ(std::memcmp(v, before, sizeof v), 0) << c.Name;
    }
    EXPECT_EQ(ComputeVertexTangentsIndexed(v, 3, valid, 0), 0) << "no triangles is no work";
    EXPECT_EQ(std::memcmp(v, before, sizeof v), 0);
}
