// Graphs standing in the 3D scene on Direct3D 11 under the screen camera:
// billboards and projected sprites land centred on the projection of their
// point at their size in world units, the right way up; a graph split into texture tiles gives the same
// picture as one texture, for the billboard and the billboard quad; a sprite
// reaching behind the camera draws nothing.
#include "HvDrawSceneTestSupport.h"

#include <cmath>

using namespace Harvo;
using HarvoTest::PICTURE;
using HarvoTest::PIXEL;
using HarvoTest::ReadPicture;
using HarvoTest::SameColour;

namespace {

// Every texel differs: red along x, green along y.
PIXEL Pattern(int x, int y)
{
    return PIXEL{20 + 12 * x, 20 + 12 * y, 90, 255};
}

class Graphs3D : public HarvoTest::DrawDevice {
protected:
    void SetUp() override
    {
        HV_SKIP_ON_BACKEND(HarvoTest::BACKEND_SOFT, "the software renderer's graphs in the 3D scene return -1 "
                                                    "(README limits)");
        HarvoTest::DrawDevice::SetUp();
    }
    void TearDown() override
    {
        if (IsSkipped()) return;
        SetMaxTextureSize(0);
        HarvoTest::DrawDevice::TearDown();
    }

    // The picture's lit box spans the projections of the point moved by the half extents along the
    // camera plane (the screen camera's plane is the world's x and y), and its corners show the
    // graph's corner texels the right way round (mirrored when flipped).
    static void ExpectCentredOn(VEC3 point, float halfWidth, float halfHeight, bool flipX, const char* name)
    {
        VEC3 corners[2] = {{point.x - halfWidth, point.y + halfHeight, point.z},
                           {point.x + halfWidth, point.y - halfHeight, point.z}};
        float leftX = 0, topY = 0, rightX = 0, bottomY = 0;
        ASSERT_EQ(ProjectPointToScreen(&corners[0], &leftX, &topY), 0) << name;
        ASSERT_EQ(ProjectPointToScreen(&corners[1], &rightX, &bottomY), 0) << name;
        PICTURE p = ReadPicture();
        RECT box = p.LitBox();
        ASSERT_GT(box.right - box.left, 20) << name;
        EXPECT_NEAR(box.left, leftX, 1.0) << name;
        EXPECT_NEAR(box.right, rightX, 1.0) << name;
        EXPECT_NEAR(box.top, topY, 1.0) << name;
        EXPECT_NEAR(box.bottom, bottomY, 1.0) << name;
        int left = flipX ? 15 : 0, right = flipX ? 0 : 15;
        EXPECT_TRUE(SameColour(p.At(box.left + 1, box.top + 1), Pattern(left, 0))) << name;
        EXPECT_TRUE(SameColour(p.At(box.right - 2, box.top + 1), Pattern(right, 0))) << name;
        EXPECT_TRUE(SameColour(p.At(box.left + 1, box.bottom - 2), Pattern(left, 15))) << name;
    }
};

} // namespace

TEST_F(Graphs3D, BillboardsAndSpritesSitOnTheProjectionOfTheirPoint)
{
    const int graph = HarvoTest::MakeTexelGraph(16, 16, Pattern);
    ASSERT_GT(graph, 0);
    const VEC3 point = {300, 250, -300};
    struct CASE {
        const char* Name;
        // Half the picture's width and height in world units.
        float HalfWidth, HalfHeight;
        bool FlipX;
        std::function<int()> Draw;
    };
    const CASE cases[] = {
        {"billboard", 32, 32, false, [&] { return RenderGraphBillboard(point, 0.5f, 0.5f, 64, 0, graph, 1, 0, 0); }},
        {"billboard flipped", 32, 32, true,
         [&] { return RenderGraphBillboard(point, 0.5f, 0.5f, 64, 0, graph, 1, 1, 0); }},
        {"billboard quad", 32, 32, false,
         [&] { return RenderGraphBillboardQuad(point, -32, 32, 32, 32, 32, -32, -32, -32, graph, 1); }},
        {"sprite", 8, 8, false, [&] { return RenderGraphIn3D(point.x, point.y, point.z, graph, 1); }},
        {"scaled sprite", 24, 12, false,
         [&] { return RenderGraphIn3DScaled(point.x, point.y, point.z, 3.0, 1.5, graph, 1); }},
        {"rotated sprite mirrored", 16, 16, true,
         [&] { return RenderGraphIn3DRotated(point.x, point.y, point.z, 2.0, 0.0, graph, 1, 1, 0); }},
        {"rotated sprite with flip 2", 16, 16, false,
         [&] { return RenderGraphIn3DRotated(point.x, point.y, point.z, 2.0, 0.0, graph, 1, 2, 0); }},
        {"pivoted sprite mirrored", 16, 20, true,
         [&] { return RenderGraphIn3DPivoted(point.x, point.y, point.z, 8, 8, 2.0, 2.5, 0.0, graph, 1, 2, 0); }},
    };
    for (const CASE& c : cases) {
        ClearDrawTarget(nullptr);
        ASSERT_EQ(c.Draw(), 0) << c.Name;
        ExpectCentredOn(point, c.HalfWidth, c.HalfHeight, c.FlipX, c.Name);
    }

    // The pivot (0, 0) is the graph's bottom-left corner.
    ClearDrawTarget(nullptr);
    ASSERT_EQ(RenderGraphIn3DPivoted(point.x, point.y, point.z, 0, 0, 2.0, 2.0, 0.0, graph, 1, 0, 0), 0);
    float px = 0, py = 0;
    ProjectPointToScreen(&point, &px, &py);
    RECT box = ReadPicture().LitBox();
    EXPECT_NEAR(box.left, px, 1.0);
    EXPECT_NEAR(box.bottom, py, 1.0);

    EXPECT_EQ(RenderGraphBillboard(point, 0.5f, 0.5f, 64, 0, 4242, 1, 0, 0), -1);
    EXPECT_EQ(RenderGraphIn3D(point.x, point.y, point.z, 4242, 1), -1);
}

// A user 2D matrix moves 2D drawing only: graphs placed in the 3D scene, as world-space billboards or as
// sprites projected to the screen, stay on the projection of their point.
TEST_F(Graphs3D, PlacedGraphsIgnoreTheUser2DMatrix)
{
    const int graph = HarvoTest::MakeTexelGraph(16, 16, Pattern);
    ASSERT_GT(graph, 0);
    const VEC3 point = {300, 250, -300};
    struct CASE {
        const char* Name;
        float HalfWidth, HalfHeight;
        std::function<int()> Draw;
    };
    const CASE cases[] = {
        {"billboard", 32, 32, [&] { return RenderGraphBillboard(point, 0.5f, 0.5f, 64, 0, graph, 1, 0, 0); }},
        {"sprite", 8, 8, [&] { return RenderGraphIn3D(point.x, point.y, point.z, graph, 1); }},
        {"scaled sprite", 24, 12, [&] { return RenderGraphIn3DScaled(point.x, point.y, point.z, 3.0, 1.5, graph, 1); }},
    };
    const MAT4 shift = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {40, 30, 0, 1}}};
    ASSERT_EQ(Graphics_Set2DMatrix(&shift), 0);
    for (const CASE& c : cases) {
        ClearDrawTarget(nullptr);
        ASSERT_EQ(c.Draw(), 0) << c.Name;
        ExpectCentredOn(point, c.HalfWidth, c.HalfHeight, false, c.Name);
    }
    Graphics_Reset2DMatrix();
}

TEST_F(Graphs3D, TiledGraphsLookLikeOneTexture)
{
    // 40 x 24 texels: with 16-texel textures that is six tiles of three sizes.
    auto texel = [](int x, int y) { return PIXEL{5 * x + 10, 9 * y + 10, 128, 255}; };
    const VEC3 point = {320, 240, 50};
    auto draw = [&](int graph) {
        std::vector<PICTURE> pictures;
        ClearDrawTarget(nullptr);
        EXPECT_EQ(RenderGraphBillboard(point, 0.3f, 0.6f, 200, 0.4f, graph, 1, 0, 1), 0);
        pictures.push_back(ReadPicture());
        // A parallelogram, so that the tiles' bilinear places agree with the single texture's.
        ClearDrawTarget(nullptr);
        EXPECT_EQ(RenderGraphBillboardQuad(point, -150, 60, 90, 100, 150, -60, -90, -100, graph, 1), 0);
        pictures.push_back(ReadPicture());
        ClearDrawTarget(nullptr);
        EXPECT_EQ(RenderGraphIn3DRotated(point.x, point.y, point.z, 4.0, 0.4, graph, 1, 1, 0), 0);
        pictures.push_back(ReadPicture());
        ClearDrawTarget(nullptr);
        EXPECT_EQ(RenderGraphIn3DPivoted(point.x, point.y, point.z, 10, 4, 3.0, 5.0, -0.3, graph, 1, 0, 1), 0);
        pictures.push_back(ReadPicture());
        return pictures;
    };
    const int whole = HarvoTest::MakeTexelGraph(40, 24, texel);
    ASSERT_GT(whole, 0);
    std::vector<PICTURE> expected = draw(whole);
    SetMaxTextureSize(16);
    const int tiled = HarvoTest::MakeTexelGraph(40, 24, texel);
    ASSERT_GT(tiled, 0);
    GRAPH_HANDLE* record = Graphics_GetGraphRecord(tiled, 0);
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(record->DrawInfoCount, 6);
    std::vector<PICTURE> actual = draw(tiled);
    for (size_t form = 0; form < expected.size(); form++) {
        int differing = 0;
        for (size_t i = 0; i < expected[form].Pixels.size(); i++) {
            if (!SameColour(expected[form].Pixels[i], actual[form].Pixels[i])) differing++;
        }
        EXPECT_GT(expected[form].LitBox().right - expected[form].LitBox().left, 100) << form;
        const char* names[] = {"billboard", "billboard quad", "rotated sprite", "pivoted sprite"};
        EXPECT_EQ(differing, 0) << names[form];
    }
}

// A projected sprite is tested and written with the 3D depth settings, not the 2D ones: a nearer 3D quad
// hides the sprite's left half, and a farther one drawn afterwards leaves its right half in front. Fog
// leaves its texels as they are, as on Direct3D 11.
TEST_F(Graphs3D, ProjectedSpritesTakeTheDepthSettingsOf3D)
{
    HarvoTest::UsePixelOrthographicCamera();
    const int height = GraphicsState.ScreenHeight;
    const int graph = HarvoTest::MakeTexelGraph(16, 16, Pattern);
    ASSERT_GT(graph, 0);
    const unsigned nearer = MakeColorCode(0, 200, 0), farther = MakeColorCode(0, 0, 200);
    // The pixel rectangle [x1, x2) x [y1, y2) as two triangles at depth z.
    auto quad = [height](int x1, int y1, int x2, int y2, float z, unsigned colour) {
        auto at = [&](int x, int y) { return VEC3{static_cast<float>(x), static_cast<float>(height - y), z}; };
        EXPECT_EQ(RenderTriangle3D(at(x1, y1), at(x2, y1), at(x1, y2), colour, 1), 0);
        EXPECT_EQ(RenderTriangle3D(at(x1, y2), at(x2, y1), at(x2, y2), colour, 1), 0);
    };
    ASSERT_EQ(EnableDepthTest3D(1), 0);
    ASSERT_EQ(EnableDepthWrite3D(1), 0);
    ASSERT_EQ(ChangeFogColor(255, 0, 0), 0);
    ASSERT_EQ(SetFogRange(1000.0f, 2000.0f), 0);
    ClearDrawTarget(nullptr);
    // The sprite covers pixels [168, 232) x [168, 232) at depth 500, half-way into the fog.
    quad(100, 100, 200, 300, 100.0f, nearer);
    ASSERT_EQ(EnableFog(1), 0);
    ASSERT_EQ(RenderGraphIn3DScaled(200, static_cast<float>(height - 200), 500, 4.0, 4.0, graph, 1), 0);
    ASSERT_EQ(EnableFog(0), 0);
    quad(200, 100, 300, 300, 900.0f, farther);
    PICTURE p = ReadPicture();
    EXPECT_TRUE(SameColour(p.At(180, 200), PIXEL{0, 200, 0, 255}));
    EXPECT_TRUE(SameColour(p.At(220, 200), Pattern(13, 8), 2));
    EXPECT_TRUE(SameColour(p.At(220, 240), PIXEL{0, 0, 200, 255}));
    ASSERT_EQ(EnableDepthTest3D(0), 0);
    ASSERT_EQ(EnableDepthWrite3D(0), 0);
}

TEST_F(Graphs3D, SpriteReachingBehindTheCameraDrawsNothing)
{
    // The world matrix turns the sprite's plane about the eye, so that its width runs obliquely along
    // the view: one side of the sprite lies in front of the eye and the other behind it (W < 0). Divided
    // through, the corners behind would come out mirrored and the triangles span the screen.
    const int graph = HarvoTest::MakeTexelGraph(16, 16, Pattern);
    const VEC3D eye = QueryCameraEyeD();
    MAT4D toEye, turn, back, world;
    Mat4TranslationOutD(&toEye, -eye.x, -eye.y, -eye.z);
    Mat4RotationYOutD(&turn, 1.0);
    Mat4TranslationOutD(&back, eye.x, eye.y, eye.z);
    Mat4MultiplyOutD(&world, &toEye, &turn);
    Mat4MultiplyOutD(&world, &world, &back);
    Graphics_SetWorldMatrixD(&world);
    // Of the two points beside the eye, the one the turn puts in front of it.
    VEC3D point = {};
    for (double side : {-30.0, 30.0}) {
        VEC3D candidate = {eye.x + side, eye.y, eye.z + 20}, turned;
        Vec3TransformOutD(&turned, &candidate, &world);
        if (turned.z > eye.z) point = candidate;
    }
    ASSERT_NE(point.x, 0.0);
    EXPECT_EQ(RenderGraphIn3DScaled(static_cast<float>(point.x), static_cast<float>(point.y),
                                    static_cast<float>(point.z), 10.0, 1.0, graph, 1),
              0);
    EXPECT_EQ(ReadPicture().LitBox().right, 0);
}
