// Coordinate conversions against the test's own double matrix arithmetic:
// world to screen and back, linear-depth unprojection, view space, the
// projected width, frustum outcodes of points and boxes; the float forms
// against the double ones; the large-coordinate bracket and the billboard
// rotation; the texture-coordinate transform handed to the back-end.
#include "HvGraphicsCoreFixture.h"

#include "Public/HarvoGraphics.h"

#include <cmath>
#include <cstring>

using namespace Harvo;
using HarvoTest::Calls;
using HarvoTest::CallsNamed;
using HarvoTest::LastMatrix;

namespace {

// Row vectors times matrices, as the library composes them: p' = p x M.
MAT4D Multiply(const MAT4D& a, const MAT4D& b)
{
    MAT4D out = {};
    for (int i = 0; i < 4; i++) {
        for (int j = 0; j < 4; j++) {
            for (int k = 0; k < 4; k++) out.m[i][j] += a.m[i][k] * b.m[k][j];
        }
    }
    return out;
}

struct HOMOGENEOUS {
    double x, y, z, w;
};

HOMOGENEOUS Apply(VEC3D p, const MAT4D& m)
{
    const double in[4] = {p.x, p.y, p.z, 1.0};
    double out[4] = {};
    for (int j = 0; j < 4; j++) {
        for (int k = 0; k < 4; k++) out[j] += in[k] * m.m[k][j];
    }
    return HOMOGENEOUS{out[0], out[1], out[2], out[3]};
}

const double NEAR_DISTANCE = 2.0;
const double FAR_DISTANCE = 500.0;

class Conversions : public HarvoTest::RecordingBackEnd {
protected:
    void SetUp() override
    {
        HarvoTest::RecordingBackEnd::SetUp();
        GraphicsDrawState.DrawTargetWidth = 640;
        GraphicsDrawState.DrawTargetHeight = 480;
        const int area[4] = {0, 0, 640, 480};
        for (int i = 0; i < 4; i++) {
            GraphicsDrawState.DrawArea[i] = area[i];
            GraphicsDrawState.DrawAreaF[i] = static_cast<float>(area[i]);
        }
        Graphics_ResetCameraForDrawScreen();
        SetCameraClipRangeD(NEAR_DISTANCE, FAR_DISTANCE);
        UsePerspectiveCameraD(0.9);
        PointCameraD(VEC3D{3, 4, -20}, VEC3D{0, 1, 0});
        MAT4D world;
        Mat4TranslationOutD(&world, 0.5, -0.25, 1.0);
        Graphics_SetWorldMatrixD(&world);
        World = world;
        View = QueryCameraViewMatrixD();
        Projection = QueryCameraProjectionMatrixD();
        Viewport = QueryCameraViewportMatrixD();
    }

    MAT4D Clip() const { return Multiply(Multiply(World, View), Projection); }
    MAT4D Composed() const { return Multiply(Clip(), Viewport); }

    VEC3D Screen(VEC3D p) const
    {
        HOMOGENEOUS h = Apply(p, Composed());
        return VEC3D{h.x / h.w, h.y / h.w, h.z / h.w};
    }

    // Bits left, right, bottom, top, near, far from the clip coordinates.
    int ExpectedOutcode(VEC3D p) const
    {
        HOMOGENEOUS c = Apply(p, Clip());
        return (c.x < -c.w ? 1 : 0) | (c.x > c.w ? 2 : 0) | (c.y < -c.w ? 4 : 0) | (c.y > c.w ? 8 : 0) |
               (c.z < 0 ? 16 : 0) | (c.z > c.w ? 32 : 0);
    }

    MAT4D World{}, View{}, Projection{}, Viewport{};
};

const VEC3D SAMPLE_POINTS[] = {{0, 0, 0}, {5, -3, 10}, {-8, 6, 40}, {1, 1, -5}, {30, -20, 200}};

void ExpectNear(VEC3D a, VEC3D b, double tolerance, const char* what)
{
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

} // namespace

TEST_F(Conversions, ProjectionAndUnprojectionRoundTrip)
{
    for (VEC3D p : SAMPLE_POINTS) {
        VEC3D screen = Screen(p);
        ExpectNear(Graphics_ProjectToScreenD(p), screen, 1e-9, "projected");
        HOMOGENEOUS h = Apply(p, Composed());
        VEC4D w = Graphics_ProjectToScreenWD(p);
        EXPECT_NEAR(w.w, h.w, 1e-9);
        EXPECT_NEAR(w.x, h.x, 1e-6);
        ExpectNear(Graphics_UnprojectFromScreenD(screen), p, 1e-6, "unprojected");

        VEC3 pf = Vec3DToVec3(p);
        VEC4 wf = Graphics_ProjectToScreenW(pf);
        EXPECT_NEAR(wf.w, h.w, std::fabs(h.w) * 1e-5 + 1e-3);
        EXPECT_NEAR(wf.x / wf.w, screen.x, 1e-2);
        VEC3 screenF = Graphics_ProjectToScreen(pf);
        ExpectNear(Vec3ToVec3D(screenF), screen, 1e-2, "float projected");
        ExpectNear(Vec3ToVec3D(Graphics_UnprojectFromScreen(screenF)), p, 1e-2, "float unprojected");

        double x = 0, y = 0;
        float xf = 0, yf = 0;
        int expected = screen.z < 0 ? -1 : 0;
        EXPECT_EQ(ProjectPointToScreenD(&p, &x, &y), expected);
        EXPECT_EQ(ProjectPointToScreen(&pf, &xf, &yf), expected);
        if (expected == 0) {
            EXPECT_NEAR(x, screen.x, 1e-9);
            EXPECT_NEAR(xf, screen.x, 1e-2);
            EXPECT_NEAR(yf, screen.y, 1e-2);
        }
    }
    EXPECT_EQ(ProjectPointToScreenD(nullptr, nullptr, nullptr), -1);
}

TEST_F(Conversions, ViewSpaceLinearDepthAndProjectedWidth)
{
    for (VEC3D p : SAMPLE_POINTS) {
        HOMOGENEOUS v = Apply(p, View);
        ExpectNear(Graphics_WorldToViewSpaceD(p), VEC3D{v.x, v.y, v.z}, 1e-9, "view space");
        ExpectNear(Vec3ToVec3D(Graphics_WorldToViewSpace(Vec3DToVec3(p))), VEC3D{v.x, v.y, v.z}, 1e-3,
                   "float view space");
    }
    // The unprojected point (before the world matrix) lies at the linear depth between near and far,
    // under the screen point.
    for (double depth : {0.0, 0.25, 0.5, 1.0}) {
        VEC3D screen = {100, 300, depth};
        VEC3D point = Graphics_UnprojectLinearDepthD(screen);
        HOMOGENEOUS v = Apply(point, Multiply(World, View));
        double wanted = NEAR_DISTANCE + depth * (FAR_DISTANCE - NEAR_DISTANCE);
        // Within a hundred-thousandth of the range, or as near as twenty halvings of the depth-buffer
        // value come: at the far plane that is the depth of the value 1 - 2^-20.
        const double n = NEAR_DISTANCE, f = FAR_DISTANCE, last = 1.0 - std::ldexp(1.0, -20);
        double tolerance = std::fmax((f - n) / 1e5, f - n * f / (f - last * (f - n)));
        EXPECT_NEAR(v.z, wanted, tolerance * 1.01) << depth;
        VEC3D back = Screen(point);
        EXPECT_NEAR(back.x, 100, 1e-3) << depth;
        EXPECT_NEAR(back.y, 300, 1e-3) << depth;
        VEC3 pointF = Graphics_UnprojectLinearDepth(Vec3DToVec3(screen));
        ExpectNear(Vec3ToVec3D(pointF), point, std::fabs(point.z) * 1e-4 + 1e-2, "float linear depth");
    }
    // Width: the screen x of the point minus that of the point half a width to the camera's left, twice.
    VEC3D right = Vec3GetNormalizedD(VEC3D{View.m[0][0], View.m[1][0], View.m[2][0]});
    for (VEC3D p : {SAMPLE_POINTS[1], SAMPLE_POINTS[2]}) {
        double width = 3.0;
        VEC3D left = {p.x - right.x * width / 2, p.y - right.y * width / 2, p.z - right.z * width / 2};
        double expected = 2 * (Screen(p).x - Screen(left).x);
        EXPECT_NEAR(MeasureProjectedWidthD(p, width), expected, 1e-6);
        EXPECT_GT(expected, 0.0);
    }
}

TEST_F(Conversions, OutcodesOfPointsAndBoxes)
{
    struct POINT_CASE {
        VEC3D Point;
        int Code;
    };
    // Points before the world matrix; the camera looks from (3, 4, -20) towards (0, 1, 0).
    const POINT_CASE points[] = {
        {{0, 1, 0}, 0},           {{3, 4, -19}, 16},          {{0, 1, 1000}, 32},
        {{-200, 1, 0}, 1},        {{100, 1, 100}, 2},         {{0, -200, 0}, 4},
        {{0, 150, 200}, 8},       {{-2000, 2000, 2000}, 1 | 8 | 32},
    };
    for (const POINT_CASE& c : points) {
        ASSERT_EQ(ExpectedOutcode(c.Point), c.Code) << "the table agrees with the clip coordinates";
        EXPECT_EQ(GetFrustumOutcodeD(c.Point), c.Code) << c.Point.x << " " << c.Point.y << " " << c.Point.z;
        EXPECT_EQ(GetFrustumOutcode(Vec3DToVec3(c.Point)), c.Code);
        EXPECT_EQ(IsPointOutsideFrustumD(c.Point), c.Code != 0 ? 1 : 0);
        EXPECT_EQ(IsPointOutsideFrustum(Vec3DToVec3(c.Point)), c.Code != 0 ? 1 : 0);
    }
    struct BOX_CASE {
        VEC3D A, B;
        int Outside;
    };
    const BOX_CASE boxes[] = {
        {{-1, 0, -1}, {1, 2, 1}, 0},
        // Wholly beyond the left plane.
        {{-400, -5, -5}, {-300, 5, 5}, 1},
        // Wholly behind the camera.
        {{-1, -1, -100}, {1, 1, -60}, 1},
        // Beyond the left and the right plane at once but on no single plane's outside: kept.
        {{-2000, 0, 10}, {2000, 2, 12}, 0},
        // Corners outside different planes only, at both sides of the view: still kept.
        {{-300, -300, 50}, {300, 300, 60}, 0},
    };
    for (const BOX_CASE& b : boxes) {
        EXPECT_EQ(IsBoxOutsideFrustumD(b.A, b.B), b.Outside) << b.A.x << " " << b.A.z;
        EXPECT_EQ(IsBoxOutsideFrustum(Vec3DToVec3(b.A), Vec3DToVec3(b.B)), b.Outside);
        VEC3D corners[8];
        VEC3 cornersF[8];
        for (int i = 0; i < 8; i++) {
            corners[i] = VEC3D{(i & 1) ? b.B.x : b.A.x, (i & 2) ? b.B.y : b.A.y, (i & 4) ? b.B.z : b.A.z};
            cornersF[i] = Vec3DToVec3(corners[i]);
        }
        EXPECT_EQ(Graphics_TestBoxAgainstFrustumD(corners), b.Outside);
        EXPECT_EQ(Graphics_TestBoxAgainstFrustum(cornersF), b.Outside);
    }
}

// A singular composed matrix refuses every screen-to-world conversion, on every call: the refusal
// must not leave the inverse of the matrices before it in force.
TEST_F(Conversions, SingularMatricesRefuseUnprojectionOnEveryCall)
{
    VEC3D screen = Screen(SAMPLE_POINTS[1]);
    ExpectNear(Graphics_UnprojectFromScreenD(screen), SAMPLE_POINTS[1], 1e-6, "before");
    ASSERT_NE(Graphics_UnprojectLinearDepthD(VEC3D{100, 300, 0.5}).x, -1.0);
    MAT4D flat = World;
    for (int c = 0; c < 4; c++) flat.m[1][c] = 0.0;
    Graphics_SetWorldMatrixD(&flat);
    const VEC3D refused = {-1, -1, -1};
    for (int call = 0; call < 2; call++) {
        ExpectNear(Graphics_UnprojectFromScreenD(screen), refused, 0.0, "double");
        ExpectNear(Vec3ToVec3D(Graphics_UnprojectFromScreen(Vec3DToVec3(screen))), refused, 0.0, "float");
        ExpectNear(Graphics_UnprojectLinearDepthD(VEC3D{100, 300, 0.5}), refused, 0.0, "linear depth");
    }
    Graphics_SetWorldMatrixD(&World);
    ExpectNear(Graphics_UnprojectFromScreenD(screen), SAMPLE_POINTS[1], 1e-6, "after");
}

// An empty draw area leaves all six planes zero: a point at distance 0 from a plane is inside, so every
// point and every box is visible.
TEST_F(Conversions, AnEmptyDrawAreaKeepsEveryPointAndBoxInside)
{
    GraphicsDrawState.DrawArea[2] = GraphicsDrawState.DrawArea[0];
    GraphicsDrawState.DrawAreaF[2] = GraphicsDrawState.DrawAreaF[0];
    Graphics_SetWorldMatrixD(&World);
    for (VEC3D p : {VEC3D{0, 1, 0}, VEC3D{3, 4, -19}, VEC3D{-2000, 2000, 2000}}) {
        EXPECT_EQ(GetFrustumOutcodeD(p), 0);
        EXPECT_EQ(GetFrustumOutcode(Vec3DToVec3(p)), 0);
        EXPECT_EQ(IsPointOutsideFrustumD(p), 0);
        EXPECT_EQ(IsPointOutsideFrustum(Vec3DToVec3(p)), 0);
    }
    EXPECT_EQ(IsBoxOutsideFrustumD(VEC3D{-400, -5, -5}, VEC3D{-300, 5, 5}), 0);
    EXPECT_EQ(IsBoxOutsideFrustum(VEC3{-1, -1, -100}, VEC3{1, 1, -60}), 0);
}

TEST_F(Conversions, LargeCoordinateBracketKeepsTheScreenAndRestoresTheMatrices)
{
    MAT4D identity;
    Mat4IdentityOutD(&identity);
    Graphics_SetWorldMatrixD(&identity);
    PointCameraD(VEC3D{1e7, 5, -30}, VEC3D{1e7, 0, 0});
    const MAT4D world = TransformState.WorldMatrixD, view = TransformState.ViewMatrixD;
    VEC3D distant = {1e7 + 1, 0.5, 2};
    VEC3D expected = Graphics_ProjectToScreenD(distant);
    LARGE_3D_POS_DRAW_INFO info;
    Graphics_BeginLarge3DPosDraw(&info, VEC3D{1e7, 0, 0});
    // The float world matrix sent to the back-end holds small numbers.
    EXPECT_LT(std::fabs(TransformState.WorldMatrix.m[3][0]), 100.0f);
    VEC3 screen = Graphics_ProjectToScreen(VEC3{1, 0.5f, 2});
    EXPECT_NEAR(screen.x, expected.x, 1e-3);
    EXPECT_NEAR(screen.y, expected.y, 1e-3);
    Graphics_EndLarge3DPosDraw(&info);
    EXPECT_EQ(std::memcmp(&TransformState.WorldMatrixD, &world, sizeof world), 0);
    EXPECT_EQ(std::memcmp(&TransformState.ViewMatrixD, &view, sizeof view), 0);
}

TEST_F(Conversions, BillboardRotationTurnsPlaneOffsetsIntoTheCameraAxes)
{
    VEC3D right = QueryCameraRightD(), up = QueryCameraUpD();
    for (float z : {0.0f, 7.0f}) {
        VEC3 v = {2, 3, z};
        Graphics_RotateByBillboardMatrix(&v, VEC3{10, 20, 30});
        EXPECT_NEAR(v.x, 10 + 2 * right.x + 3 * up.x, 1e-4);
        EXPECT_NEAR(v.y, 20 + 2 * right.y + 3 * up.y, 1e-4);
        EXPECT_NEAR(v.z, 30 + 2 * right.z + 3 * up.z, 1e-4);
    }
}

TEST_F(Conversions, TextureCoordinateTransformIsComposedAndSentOnlyWhenItMatters)
{
    Calls.clear();
    EXPECT_EQ(ResetTextureCoordTransform(), 0);
    EXPECT_TRUE(CallsNamed("SetTextureTransformMatrix").empty()) << "off stays off without a call";

    // Rotation by 90 degrees about (0.5, 0.5), then the offset, then the scale: (u, v) = (1, 0.5) goes
    // to (0.5, 1), plus (0.25, 0), times (2, 3).
    EXPECT_EQ(SetTextureCoordTransform(0.25f, 0.0f, 2.0f, 3.0f, 0.5f, 0.5f, 1.5707964f), 0);
    ASSERT_EQ(CallsNamed("SetTextureTransformMatrix").size(), 1u);
    EXPECT_EQ(CallsNamed("SetTextureTransformMatrix")[0], "SetTextureTransformMatrix(1,M,-1)");
    const MAT4& m = LastMatrix["SetTextureTransformMatrix"];
    float u = 1.0f * m.m[0][0] + 0.5f * m.m[1][0] + m.m[3][0];
    float v = 1.0f * m.m[0][1] + 0.5f * m.m[1][1] + m.m[3][1];
    EXPECT_NEAR(u, (0.5f + 0.25f) * 2.0f, 1e-5);
    EXPECT_NEAR(v, 1.0f * 3.0f, 1e-5);

    EXPECT_EQ(ResetTextureCoordTransform(), 0);
    ASSERT_EQ(CallsNamed("SetTextureTransformMatrix").size(), 2u);
    EXPECT_EQ(CallsNamed("SetTextureTransformMatrix")[1], "SetTextureTransformMatrix(0,M,-1)");
    EXPECT_EQ(LastMatrix["SetTextureTransformMatrix"].m[0][0], 1.0f);
    EXPECT_EQ(TransformState.TextureTransformEnabled, 0);

    MAT4 given = {};
    given.m[0][0] = 4;
    EXPECT_EQ(SetTextureCoordTransformMatrix(given), 0);
    EXPECT_EQ(TransformState.TextureTransformEnabled, 1);
    EXPECT_EQ(LastMatrix["SetTextureTransformMatrix"].m[0][0], 4.0f);
}
