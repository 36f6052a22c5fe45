// Vertex arrays, 3D shapes and lines, graphs in the 3D scene, the circle
// gauge, coordinate conversions and tangents as an application calls them,
// under a camera on which world x and y are screen pixels (y upwards); what is
// drawn is read back from the screen.
#include "HvHeaderTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

using namespace Harvo;

// Colours are written as 0xRRGGBB without alpha, the same form in which PixelAt returns them.
const unsigned int White = 0xFFFFFF, Red = 0xFF0000;
// All four bytes are equal, so this vertex colour is opaque white whatever the order of its
// channels.
const COLOR_BGRA8 WhiteVertex = {255, 255, 255, 255};

// Drops the upper eight bits, so a comparison depends on red, green and blue only.
unsigned int PixelAt(int x, int y)
{
    return static_cast<unsigned int>(GetScreenPixel(x, y)) & 0xFFFFFF;
}

// The lambda draws with the test's local variables, and the name identifies the call when a shared
// check fails.
struct CALL {
    const char* Name;
    std::function<int()> Draw;
};

// Sets up a view in which one world unit is one pixel, so that a test can work out by hand which
// pixel a shape must cover. ExpectEach then runs a table of calls against one pixel that must be
// lit and one that must stay black.
class PrimitiveHeader : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(0, SetDrawTargetScreen(-2));
        // The camera below is built from this size, so the test stops here if it cannot be read.
        ASSERT_EQ(0, GetMainScreenSize(&Width, &Height));
        // With lighting off, colours reach the screen as given and can be compared exactly.
        EnableLighting(0);
        // Seen from the eye at z = -1000, distances 1 to 3000 cover world z from -999 to 2000.
        SetCameraClipRangeD(1.0, 3000.0);
        // Making the view as high as the screen is what ties one world unit to one pixel.
        UseOrthographicCameraD(Height);
        // The eye and its target share the x and y of the screen centre, so the view runs straight
        // along +z and world x equals the screen column.
        PointCameraD(VEC3D{Width / 2.0, Height / 2.0, -1000.0}, VEC3D{Width / 2.0, Height / 2.0, 0.0});
        ClearDrawTarget(nullptr);
    }

    // Lighting is shared by the whole library, so it is switched back on for the tests that
    // follow.
    void TearDown() override { EnableLighting(1); }

    // World y of screen row y.
    float Up(float y) const { return static_cast<float>(Height) - y; }

    // Each call draws after a clear; colour at (x, y) afterwards, and black at (clearX, clearY).
    void ExpectEach(const std::vector<CALL>& calls, int x, int y, unsigned int colour, int clearX, int clearY)
    {
        for (const CALL& c : calls) {
            // Without a clear before each call, pixels left by the previous one could make a call
            // that draws nothing pass.
            ClearDrawTarget(nullptr);
            EXPECT_EQ(0, c.Draw()) << c.Name;
            EXPECT_EQ(colour, PixelAt(x, y)) << c.Name;
            // The black pixel catches a call that lights the right spot but covers too much of the
            // screen.
            EXPECT_EQ(0u, PixelAt(clearX, clearY)) << c.Name;
        }
    }

    // Filled in by SetUp before each test; Up and the expected positions depend on them.
    int Width = 0, Height = 0;
};

// An 8 x 8 graph of one colour.
int MakeGraph(unsigned int colour)
{
    // Goes from a bitmap in memory to a base image and then to a graph of a single 8 x 8 piece.
    // The 64 entries are one colour for each pixel.
    std::vector<unsigned char> bmp = HarvoHeaderTest::MakeBmp(8, 8, std::vector<unsigned int>(64, colour));
    BASEIMAGE image = {};
    // A fatal assertion cannot be used in a function that returns a value, so failures are only
    // recorded here and the caller has to check the handle.
    EXPECT_EQ(0, BaseImage_LoadFromMem(bmp.data(), static_cast<int>(bmp.size()), &image, 0));
    int graph = -1;
    EXPECT_EQ(0, MakeDivGraphsFromBaseImagesSync(&image, nullptr, 1, 1, 1, 0, 8, 8.0f, 8, 8.0f, &graph, 0, 0));
    // The base image is released on this side once the graph exists; the graph itself belongs to
    // the caller, who disposes of it.
    BaseImage_Free(&image);
    return graph;
}

// One square is described in several vertex formats, as a strip, as a triangle list and with 16
// and 32 bit indices. Every form must light the same pixels, so a failure points to the one call
// and not to the geometry.
TEST_F(PrimitiveHeader, VertexArraysLightTheirQuad)
{
    // The quad (10, 10) - (30, 30) as two triangles and as four corners in strip order.
    const float x[4] = {10, 30, 10, 30}, y[4] = {10, 10, 30, 30};
    // The triangles 0 1 2 and 2 1 3 share the edge from corner 1 to corner 2, and together they
    // fill the square.
    const int list[6] = {0, 1, 2, 2, 1, 3};
    const uint16_t i16[6] = {0, 1, 2, 2, 1, 3};
    const uint32_t i32[6] = {0, 1, 2, 2, 1, 3};
    VERTEX_2D_COLOR_UV screen[6];
    VERTEX_2D_COMPACT compact[6];
    VERTEX_3D_COLOR_UV simple[6];
    // The fields not set below, such as the normals, stay zero, which does no harm while lighting
    // is off.
    VERTEX_3D_NORMAL lit[6] = {};
    for (int i = 0; i < 6; i++) {
        // Expands the shared corners for the calls without indices: i = 3 takes corner 2, which is
        // (10, 30).
        int c = list[i];
        screen[i] = VERTEX_2D_COLOR_UV{x[c], y[c], 0.0f, 1.0f, WhiteVertex, 0.0f, 0.0f};
        compact[i] = VERTEX_2D_COMPACT{x[c], y[c], 0.0f, 0.0f, WhiteVertex};
        // Screen rows count downwards and world y upwards, so y is flipped: on a screen 480 high,
        // row 10 becomes world y 470.
        simple[i] = VERTEX_3D_COLOR_UV{VEC3{x[c], Up(y[c]), 0.0f}, WhiteVertex, 0.0f, 0.0f};
        lit[i].Position = simple[i].Position;
        lit[i].Diffuse = WhiteVertex;
    }
    // The first four of each array again in corner order, for the strips and the indexed forms.
    VERTEX_2D_COLOR_UV screen4[4];
    VERTEX_3D_COLOR_UV simple4[4];
    VERTEX_3D_NORMAL lit4[4] = {};
    for (int c = 0; c < 4; c++) {
        screen4[c] = VERTEX_2D_COLOR_UV{x[c], y[c], 0.0f, 1.0f, WhiteVertex, 0.0f, 0.0f};
        simple4[c] = VERTEX_3D_COLOR_UV{VEC3{x[c], Up(y[c]), 0.0f}, WhiteVertex, 0.0f, 0.0f};
        lit4[c].Position = simple4[c].Position;
        lit4[c].Diffuse = WhiteVertex;
    }
    // With none in place of a graph handle, the quad must come out in the white of its vertices.
    const int none = -5, strip = PRIMITIVE_TRIANGLE_STRIP, triangles = PRIMITIVE_TRIANGLE_LIST;
    // List calls pass the six expanded vertices and a count of 2 triangles, strips pass the four
    // corners, and indexed calls pass the corners with six indices. Pixel (20, 20) lies where the
    // two triangles meet, and (35, 20) is five pixels beyond the right edge.
    ExpectEach(
        {
            {"RenderPrimitives2D", [&] { return RenderPrimitives2D(screen4, 4, strip, none, 0); }},
            {"RenderTriangleList2D", [&] { return RenderTriangleList2D(screen, 2, none, 0); }},
            {"RenderIndexedPrimitives2D",
             [&] { return RenderIndexedPrimitives2D(screen4, 4, i16, 6, triangles, none, 0); }},
            {"RenderIndexedTriangleList2D", [&] { return RenderIndexedTriangleList2D(screen4, 4, i16, 2, none, 0); }},
            {"RenderIndexedPrimitives2DIndex32",
             [&] { return RenderIndexedPrimitives2DIndex32(screen4, 4, i32, 6, triangles, none, 0); }},
            {"RenderIndexedTriangleList2DIndex32",
             [&] { return RenderIndexedTriangleList2DIndex32(screen4, 4, i32, 2, none, 0); }},
            {"RenderPrimitives2DCompact", [&] { return RenderPrimitives2DCompact(compact, 6, triangles, none, 0, 0); }},
            {"RenderTriangleList2DCompact", [&] { return RenderTriangleList2DCompact(compact, 2, none, 0, 0); }},
            {"RenderPrimitives3DColorUV", [&] { return RenderPrimitives3DColorUV(simple4, 4, strip, none, 0); }},
            {"RenderTriangleList3DColorUV", [&] { return RenderTriangleList3DColorUV(simple, 2, none, 0); }},
            {"RenderTriangleList3DColorUVAlt", [&] { return RenderTriangleList3DColorUVAlt(simple, 2, none, 0); }},
            {"RenderIndexedPrimitives3DColorUV",
             [&] { return RenderIndexedPrimitives3DColorUV(simple4, 4, i16, 6, triangles, none, 0); }},
            {"RenderIndexedPrimitives3DColorUVIndex32",
             [&] { return RenderIndexedPrimitives3DColorUVIndex32(simple4, 4, i32, 6, triangles, none, 0); }},
            {"RenderPrimitives3D", [&] { return RenderPrimitives3D(lit4, 4, strip, none, 0); }},
            {"RenderTriangleList3D", [&] { return RenderTriangleList3D(lit, 2, none, 0); }},
            {"RenderIndexedPrimitives3D",
             [&] { return RenderIndexedPrimitives3D(lit4, 4, i16, 6, triangles, none, 0); }},
            {"RenderIndexedTriangleList3D", [&] { return RenderIndexedTriangleList3D(lit4, 4, i16, 2, none, 0); }},
            {"RenderIndexedPrimitives3DIndex32",
             [&] { return RenderIndexedPrimitives3DIndex32(lit4, 4, i32, 6, triangles, none, 0); }},
            {"RenderIndexedTriangleList3DIndex32",
             [&] { return RenderIndexedTriangleList3DIndex32(lit4, 4, i32, 2, none, 0); }},
        },
        20, 20, White, 35, 20);
    // A null vertex array must be refused even though the triangle count is valid.
    EXPECT_EQ(-1, RenderTriangleList2D(nullptr, 2, none, 0));
}

TEST_F(PrimitiveHeader, ShapesLinesAndPointsIn3D)
{
    // Everything is centred on screen pixel (100, 100); lighting is off, so the diffuse colour shows.
    const VEC3 c = {100.5f, Up(100.5f), 0.0f};
    const VEC3D cd = {c.x, c.y, c.z};
    const VEC3 left = {c.x - 20, c.y, 0}, right = {c.x + 20, c.y, 0};
    const VEC3 top = {c.x, c.y + 20, 0}, bottom = {c.x, c.y - 20, 0};
    const VEC3D topD = {top.x, top.y, 0}, bottomD = {bottom.x, bottom.y, 0};
    // A triangle whose base runs below the centre.
    const VEC3D baseLeft = {c.x - 20, c.y - 10, 0}, baseRight = {c.x + 20, c.y - 10, 0};
    const VEC3 baseLeftF = {c.x - 20, c.y - 10, 0}, baseRightF = {c.x + 20, c.y - 10, 0};
    // The channels run blue, green, red, alpha, so 0, 0, 255, 255 is opaque red, matching the
    // colour the other calls pass.
    const CUBE_LIST_ENTRY box = {c.x - 10, c.y - 10, -10, c.x + 10, c.y + 10, 10, COLOR_BGRA8{0, 0, 255, 255},
                                 COLOR_BGRA8{0, 0, 0, 0}};
    // The lowest reach belongs to the capsules: their end lies 20 below the centre and the radius
    // adds 8, so they stop at row 128.5 and row 130 stays black.
    ExpectEach(
        {
            {"RenderSphere3D", [&] { return RenderSphere3D(c, 15, 8, Red, 0, 1); }},
            {"RenderSphere3DD", [&] { return RenderSphere3DD(cd, 15, 8, Red, 0, 1); }},
            {"RenderCapsule3D", [&] { return RenderCapsule3D(top, bottom, 8, 8, Red, 0, 1); }},
            {"RenderCapsule3DD", [&] { return RenderCapsule3DD(topD, bottomD, 8, 8, Red, 0, 1); }},
            {"RenderCone3D", [&] { return RenderCone3D(top, bottom, 15, 8, Red, 0, 1); }},
            {"RenderCone3DD", [&] { return RenderCone3DD(topD, bottomD, 15, 8, Red, 0, 1); }},
            {"RenderCube3D",
             [&] { return RenderCube3D(VEC3{c.x - 10, c.y - 10, -10}, VEC3{c.x + 10, c.y + 10, 10}, Red, 0, 1); }},
            {"RenderCube3DD",
             [&] {
                 return RenderCube3DD(VEC3D{cd.x - 10, cd.y - 10, -10}, VEC3D{cd.x + 10, cd.y + 10, 10}, Red, 0, 1);
             }},
            {"RenderCubeList3D", [&] { return RenderCubeList3D(&box, 1, 1); }},
            {"RenderTriangle3D", [&] { return RenderTriangle3D(baseLeftF, top, baseRightF, Red, 1); }},
            {"RenderTriangle3DD", [&] { return RenderTriangle3DD(baseLeft, topD, baseRight, Red, 1); }},
            {"RenderLine3D", [&] { return RenderLine3D(left, right, Red); }},
            {"RenderLine3DD", [&] { return RenderLine3DD(VEC3D{left.x, left.y, 0}, VEC3D{right.x, right.y, 0}, Red); }},
            {"RenderPixel3D", [&] { return RenderPixel3D(c, Red); }},
            {"RenderPixel3DD", [&] { return RenderPixel3DD(cd, Red); }},
        },
        100, 100, Red, 100, 130);
    // On this camera a length is as many pixels wide, at any depth.
    EXPECT_NEAR(10.0f, GetProjectedLength(VEC3{c.x, c.y, 300}, 10), 1e-3f);
    // A negative division count is answered with 0 and not with an error.
    EXPECT_EQ(0, RenderSphere3D(c, 15, -1, Red, 0, 1));
}

// The graph is plain red, so scaling, turning or mirroring cannot change the colour of a covered
// pixel and only the placement is tested.
TEST_F(PrimitiveHeader, GraphsInTheSceneAndTheGauge)
{
    const int graph = MakeGraph(Red);
    // MakeGraph reports problems without stopping, so a handle that cannot be used ends the test
    // here.
    ASSERT_GT(graph, 0);
    const VEC3 c = {100, Up(100), 0};
    // Pixel (101, 101) is one step from the centre and inside even the unscaled 8 x 8 graph. Row
    // 125 is 25 below the centre, beyond the 16 that the gauge reaches.
    ExpectEach(
        {
            {"RenderGraphIn3D", [&] { return RenderGraphIn3D(c.x, c.y, c.z, graph, 0); }},
            {"RenderGraphIn3DScaled", [&] { return RenderGraphIn3DScaled(c.x, c.y, c.z, 2.0, 2.0, graph, 0); }},
            {"RenderGraphIn3DRotated",
             [&] { return RenderGraphIn3DRotated(c.x, c.y, c.z, 2.0, 0.5, graph, 0, 0, 0); }},
            {"RenderGraphIn3DPivoted",
             [&] { return RenderGraphIn3DPivoted(c.x, c.y, c.z, 4, 4, 2.0, 2.0, 0.5, graph, 0, 1, 0); }},
            {"RenderGraphBillboard", [&] { return RenderGraphBillboard(c, 0.5f, 0.5f, 16, 0.5f, graph, 0, 0, 0); }},
            {"RenderGraphBillboardQuad",
             [&] { return RenderGraphBillboardQuad(c, -8, 8, 8, 8, 8, -8, -8, -8, graph, 0); }},
            // The whole sweep, four times the graph's size: a disc of radius 16 around the centre.
            {"RenderCircleGauge", [&] { return RenderCircleGauge(100, 100, 100, graph, 0, 4.0, 0, 0); }},
            {"RenderCircleGaugeF", [&] { return RenderCircleGaugeF(100.0f, 100.0f, 100, graph, 0, 4.0, 0, 0); }},
        },
        101, 101, Red, 100, 125);
    // Without shaders of the application's the billboard of its shaders draws nothing, and still succeeds.
    ClearDrawTarget(nullptr);
    EXPECT_EQ(0, RenderGraphBillboardShader(c, 0.5f, 0.5f, 16, 0, graph, 0, 0, 0));
    EXPECT_EQ(-1, RenderGraphIn3D(c.x, c.y, c.z, -1, 0));
    EXPECT_EQ(0, DisposeGraph(graph));
}

// One world point goes through each conversion in its float and double forms, with results worked
// out from the fixture's camera. Float results get wider tolerances than double ones.
TEST_F(PrimitiveHeader, ConversionsOnThePixelCamera)
{
    // World (x, y, z) is screen (x, height - y) with depth (z + 999) / 2999.
    const VEC3D world = {100, Up(50), 500};
    // The point is 1500 from the eye; less the near distance 1 that leaves 1499 of the 2999
    // between the planes, a depth of about 0.4998.
    const double depth = (500.0 + 999.0) / 2999.0;
    VEC3D s = Graphics_ProjectToScreenD(world);
    EXPECT_NEAR(100.0, s.x, 1e-6);
    EXPECT_NEAR(50.0, s.y, 1e-6);
    EXPECT_NEAR(depth, s.z, 1e-6);
    VEC3 sf = Graphics_ProjectToScreen(VEC3{100, Up(50), 500});
    EXPECT_NEAR(50.0f, sf.y, 1e-2f);
    // An orthographic view has no perspective division, so w stays 1 for any point.
    EXPECT_NEAR(1.0, Graphics_ProjectToScreenWD(world).w, 1e-9);
    EXPECT_NEAR(1.0f, Graphics_ProjectToScreenW(VEC3{1, 2, 3}).w, 1e-6f);
    double x = 0, y = 0;
    float xf = 0, yf = 0;
    const VEC3 worldF = {100, Up(50), 500};
    EXPECT_EQ(0, ProjectPointToScreenD(&world, &x, &y));
    EXPECT_EQ(0, ProjectPointToScreen(&worldF, &xf, &yf));
    EXPECT_NEAR(50.0, y, 1e-6);
    EXPECT_NEAR(100.0f, xf, 1e-2f);
    // Feeds the projected point back in, so the original z of 500 has to return.
    EXPECT_NEAR(500.0, Graphics_UnprojectFromScreenD(s).z, 1e-4);
    // Going back multiplies the depth by 2999, and a small float error grows with it, hence the
    // wide tolerance.
    EXPECT_NEAR(500.0f, Graphics_UnprojectFromScreen(sf).z, 0.5f);
    // A linear depth of one half lies half way between near (1) and far (3000) from the eye at -1000.
    EXPECT_NEAR(500.5, Graphics_UnprojectLinearDepthD(VEC3D{100, 50, 0.5}).z, 0.05);
    EXPECT_NEAR(500.5f, Graphics_UnprojectLinearDepth(VEC3{100, 50, 0.5f}).z, 0.5f);
    // View space measures from the eye: 500 - (-1000) = 1500.
    EXPECT_NEAR(1500.0, Graphics_WorldToViewSpaceD(world).z, 1e-6);
    EXPECT_NEAR(1500.0f, Graphics_WorldToViewSpace(worldF).z, 1e-2f);
    EXPECT_NEAR(10.0, MeasureProjectedWidthD(world, 10), 1e-6);

    const VEC3D behind = {100, 100, -2000};
    EXPECT_EQ(0, IsPointOutsideFrustumD(world));
    EXPECT_EQ(1, IsPointOutsideFrustum(VEC3{100, 100, -2000}));
    // The point lies within the view in x and y and only fails the near plane, so a single bit is
    // set.
    EXPECT_EQ(16, GetFrustumOutcodeD(behind)) << "in front of the near plane only";
    EXPECT_EQ(0, GetFrustumOutcode(worldF));
    // The whole box lies behind the eye at z = -1000, while the box in the next check surrounds z
    // = 0 and is in view.
    EXPECT_EQ(1, IsBoxOutsideFrustumD(VEC3D{0, 0, -3000}, VEC3D{10, 10, -2000}));
    EXPECT_EQ(0, IsBoxOutsideFrustum(VEC3{0, 0, -10}, VEC3{10, 10, 10}));
    VEC3D corners[8];
    VEC3 cornersF[8];
    for (int i = 0; i < 8; i++) {
        // The bits of i choose the corner: bit 0 gives x, bit 1 gives y and bit 2 gives z, so i =
        // 5 is (1, 0, 5001).
        corners[i] = VEC3D{static_cast<double>(i & 1), static_cast<double>((i >> 1) & 1), 5000.0 + (i >> 2)};
        // The float corners all get z = 0, which flattens the box and brings it into view, so the
        // two tests expect opposite answers.
        cornersF[i] = VEC3{static_cast<float>(corners[i].x), static_cast<float>(corners[i].y), 0.0f};
    }
    // The far plane is at world z 2000, and the nearest corner is at 5000.
    EXPECT_EQ(1, Graphics_TestBoxAgainstFrustumD(corners)) << "beyond the far plane";
    EXPECT_EQ(0, Graphics_TestBoxAgainstFrustum(cornersF));

    EXPECT_EQ(0, SetTextureCoordTransform(0.5f, 0, 1, 1, 0, 0, 0));
    MAT4 identity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    EXPECT_EQ(0, SetTextureCoordTransformMatrix(identity));
    // The transform applies to the whole library, so it is reset before later tests draw with
    // textures.
    EXPECT_EQ(0, ResetTextureCoordTransform());
}

// Runs without the fixture, because tangents are computed from the vertices alone and need no
// camera.
TEST(PrimitiveHeaderTangents, FlatQuadAndShadowMapPicture)
{
    // The quad in the x-y plane with u along +x and v along +y: tangent (1, 0, 0), binormal (0, 1, 0).
    const float corner[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    const int list[6] = {0, 1, 2, 2, 1, 3};
    SHADER_VERTEX_3D quad[4] = {}, triangles[6] = {};
    for (int i = 0; i < 4; i++) {
        quad[i].Position = VEC3{corner[i][0], corner[i][1], 0};
        // Texture coordinates equal the position, so u grows with x and v with y, which gives the
        // tangent and binormal expected below.
        quad[i].U = corner[i][0];
        quad[i].V = corner[i][1];
    }
    // The form without indices needs each corner written out; its last vertex, triangles[5], is a
    // copy of corner 3.
    for (int i = 0; i < 6; i++) triangles[i] = quad[list[i]];
    const uint16_t i16[6] = {0, 1, 2, 2, 1, 3};
    const uint32_t i32[6] = {0, 1, 2, 2, 1, 3};
    SHADER_VERTEX_3D quad32[4];
    // Tangents are written into the vertices themselves, so the 32 bit form gets its own copy and
    // cannot pass on results left by the 16 bit form.
    for (int i = 0; i < 4; i++) quad32[i] = quad[i];
    EXPECT_EQ(0, ComputeVertexTangentsIndexed(quad, 4, i16, 2));
    EXPECT_EQ(0, ComputeVertexTangentsIndexed32(quad32, 4, i32, 2));
    EXPECT_EQ(0, ComputeVertexTangents(triangles, 2));
    // Takes one vertex from each of the three results, at different corners; in a flat quad every
    // corner has the same tangent.
    for (const SHADER_VERTEX_3D* v : {&quad[3], &quad32[0], &triangles[5]}) {
        EXPECT_NEAR(1.0f, v->Tangent.x, 1e-5f);
        EXPECT_NEAR(0.0f, v->Tangent.y, 1e-5f);
        EXPECT_NEAR(1.0f, v->Binormal.y, 1e-5f);
    }
    // With three vertices the valid indices are 0 to 2, so the list has to be checked against the
    // count before anything is read.
    EXPECT_EQ(-1, ComputeVertexTangentsIndexed(quad, 3, i16, 2)) << "index 3 names no vertex";

    const int map = CreateShadowMap(64, 64);
    ASSERT_GT(map, 0);
    EXPECT_EQ(0, RenderShadowMapTexture(map, 0, 0, 32, 32));
    EXPECT_EQ(0, DisposeShadowMap(map));
    // The handle was valid two lines earlier, so this shows that disposing of the map also ends
    // the use of its handle.
    EXPECT_EQ(-1, RenderShadowMapTexture(map, 0, 0, 32, 32));
}

} // namespace
