// Camera: the screen camera of a new draw screen (values and the order its
// matrices reach the back-end), the eye/target and angle setters with the angles
// derived back (and rebuilding the same view), the viewport centre and scale, and the direction queries.
#include "HvGraphicsCoreFixture.h"

#include "Public/HarvoGraphics.h"

#include <cmath>

using namespace Harvo;
using HarvoTest::CallNames;
using HarvoTest::Calls;

namespace {

using Strings = std::vector<std::string>;

const double PI = 3.141592653589793;

// Screen pixel of a world point through the composed matrix.
VEC3D Project(VEC3D world)
{
    // The point goes in as a row vector with w = 1, and the divide by the resulting w gives pixel
    // x and y plus depth z. The matrix is read from TransformState at the time of the call, so the
    // camera must be set up first.
    VEC3D out;
    double w = 1.0, outW;
    Vec3TransformWOutD(&out, &outW, &world, &w, &TransformState.ComposedD);
    return VEC3D{out.x / outW, out.y / outW, out.z / outW};
}

// Keeps the order and the repeats of the remaining calls, so a test can compare the matrix
// sequence without depending on how many batch flushes fall between them.
Strings WithoutFlushes(const Strings& names)
{
    Strings out;
    for (const std::string& name : names) {
        if (name != "FlushVertexBatch") out.push_back(name);
    }
    return out;
}

class Camera : public HarvoTest::RecordingBackEnd {
protected:
    // Writes only the target size into the shared draw state. No matrix is rebuilt here, so each
    // test calls this before the camera or viewport setter whose result it checks.
    void UseDrawSize(int width, int height)
    {
        GraphicsDrawState.DrawTargetWidth = width;
        GraphicsDrawState.DrawTargetHeight = height;
    }
};

} // namespace

TEST_F(Camera, ScreenCameraMapsTheZeroPlaneOntoThePixels)
{
    UseDrawSize(1280, 720);
    Graphics_ResetCameraForDrawScreen();
    // 0.57735026 is tan(30 degrees), so the eye stands where half the height, 360, fills a 30
    // degree half angle: 360 / 0.57735026 is about 623.54. The plane z = 0 then spans exactly 720
    // units vertically, one unit per pixel. Near is a tenth of that, about 62.35, and far is about
    // 20623.54.
    float distance = 360.0f / 0.57735026f;
    VEC3D eye = QueryCameraEyeD();
    EXPECT_DOUBLE_EQ(eye.x, 640.0);
    EXPECT_DOUBLE_EQ(eye.y, 360.0);
    EXPECT_FLOAT_EQ(static_cast<float>(eye.z), -distance);
    EXPECT_FLOAT_EQ(QueryCameraNear(), distance * 0.1f);
    EXPECT_FLOAT_EQ(QueryCameraFar(), distance + 20000.0f);
    double x, y;
    QueryCameraViewportCenterD(&x, &y);
    EXPECT_EQ(x, 640.0);
    EXPECT_EQ(y, 360.0);
    struct POINT_CASE {
        VEC3D World;
        double X, Y;
    };
    // World y points up while pixel y points down, so the world origin lands on the bottom left
    // corner (0, 720) and only the centre keeps both of its coordinates.
    for (const POINT_CASE& p : {POINT_CASE{{0, 0, 0}, 0, 720}, POINT_CASE{{640, 360, 0}, 640, 360},
                                POINT_CASE{{1280, 720, 0}, 1280, 0}}) {
        VEC3D pixel = Project(p.World);
        EXPECT_NEAR(pixel.x, p.X, 1e-2);
        EXPECT_NEAR(pixel.y, p.Y, 1e-2);
    }
}

TEST_F(Camera, ScreenCameraMatricesReachTheBackEndInOrder)
{
    UseDrawSize(640, 480);
    Graphics_ResetCameraForDrawScreen();
    EXPECT_EQ(WithoutFlushes(CallNames()),
              (Strings{"RefreshProjectionMatrix", "SetWorldMatrix", "SetViewportMatrix", "SetViewMatrix",
                       "RefreshProjectionMatrix", "RefreshProjectionMatrix"}));
    EXPECT_EQ(Calls.front(), "FlushVertexBatch(0)") << "nothing reaches the back-end before the batch is drawn";
}

TEST_F(Camera, PointingDerivesYawAndPitch)
{
    UseDrawSize(640, 480);
    struct CASE {
        VEC3D Target;
        double Yaw, Pitch;
    };
    // Yaw is atan2(dx, dz), and pitch is atan2(-dy, horizontal length), positive when looking
    // down. For (3, -2, 4) the horizontal length is 5, so pitch is atan2(2, 5), about 0.38. The
    // last target lies behind and above, which checks that yaw lands in the right quadrant: -3/4
    // PI.
    const CASE cases[] = {
        {{3, 0, 4}, std::atan2(3.0, 4.0), 0.0},
        {{3, -2, 4}, std::atan2(3.0, 4.0), std::atan2(2.0, 5.0)},
        {{-1, 1, -1}, std::atan2(-1.0, -1.0), std::atan2(-1.0, std::sqrt(2.0))},
    };
    for (const CASE& c : cases) {
        EXPECT_EQ(PointCameraD(VEC3D{0, 0, 0}, c.Target), 0);
        EXPECT_NEAR(QueryCameraYawD(), c.Yaw, 1e-9);
        EXPECT_NEAR(QueryCameraPitchD(), c.Pitch, 1e-9);
        EXPECT_NEAR(QueryCameraRollD(), 0.0, 1e-9);
        VEC3D up = QueryCameraUpD();
        EXPECT_NEAR(Vec3DotD(up, Vec3SubD(c.Target, VEC3D{0, 0, 0})), 0.0, 1e-9) << "up is orthogonal";
    }
    EXPECT_EQ(CameraState.CameraViewMatrix.m[3][3], 1.0);
}

TEST_F(Camera, OrientingStraightDownKeepsTheAnglesGiven)
{
    UseDrawSize(640, 480);
    // Looking straight down, forward has no horizontal part from which a yaw could be read, so the
    // pitch must come back exactly as given.
    EXPECT_EQ(OrientCameraD(VEC3D{1, 10, 2}, PI / 2, 0.0, 0.0), 0);
    EXPECT_EQ(QueryCameraPitchD(), PI / 2);
    VEC3D forward = QueryCameraForwardD();
    EXPECT_NEAR(forward.y, -1.0, 1e-12);
    VEC3D target = QueryCameraTargetD();
    // The derived target lies one unit along forward from the eye: 10 - 1 = 9.
    EXPECT_NEAR(target.y, 9.0, 1e-12);
    // A point straight below the eye is in front of the camera at the view centre.
    VEC3D view;
    VEC3D below = {1, 0, 2};
    Vec3TransformOutD(&view, &below, &TransformState.ViewMatrixD);
    EXPECT_NEAR(view.x, 0.0, 1e-9);
    EXPECT_NEAR(view.z, 10.0, 1e-9);
}

// The angles read back from a view describe that same view: upright views give the angles they were built
// from; upside-down and straight up or down views give an equivalent set that builds the same matrix.
TEST_F(Camera, DerivedAnglesRebuildTheView)
{
    UseDrawSize(640, 480);
    struct CASE {
        double Pitch, Yaw, Roll;
        bool Upright;
    };
    // Rolls of 3.0 and -2.5 exceed a quarter turn and put the view upside down, so only the
    // rebuilt matrix is compared for them. At a pitch of exactly PI/2 or -PI/2, yaw and roll turn
    // about the same line and the matrix fixes only their combination; these entries use yaw 0
    // with the whole turn in roll, the split expected back.
    const CASE cases[] = {
        {0.3, 0.5, 0.2, true},          {-0.7, -2.5, -1.0, true},     {PI / 2 - 1e-3, 1.0, 0.4, true},
        {PI / 2, 0.0, -PI / 2, true},   {-PI / 2, 0.0, -PI / 2, true}, {0.3, 0.5, 3.0, false},
        {1.2, 2.0, -2.5, false},
    };
    const VEC3D eye = {1, 2, 3};
    for (const CASE& c : cases) {
        SCOPED_TRACE(testing::Message() << "pitch " << c.Pitch << " yaw " << c.Yaw << " roll " << c.Roll);
        OrientCameraD(eye, c.Pitch, c.Yaw, c.Roll);
        // Copied by value, because the second OrientCameraD below overwrites the view matrix.
        const MAT4D built = TransformState.ViewMatrixD;
        // Must run before the queries, so that they report angles recovered from the matrix and
        // not those just passed in.
        Graphics_DeriveCameraAngles();
        double pitch = QueryCameraPitchD(), yaw = QueryCameraYawD(), roll = QueryCameraRollD();
        if (c.Upright) {
            EXPECT_NEAR(pitch, c.Pitch, 1e-9);
            EXPECT_NEAR(yaw, c.Yaw, 1e-9);
            EXPECT_NEAR(roll, c.Roll, 1e-9);
        }
        OrientCameraD(eye, pitch, yaw, roll);
        for (int r = 0; r < 4; r++) {
            for (int k = 0; k < 4; k++) EXPECT_NEAR(TransformState.ViewMatrixD.m[r][k], built.m[r][k], 1e-9);
        }
    }
}

TEST_F(Camera, ViewportCentreAndScale)
{
    UseDrawSize(640, 480);
    SetCameraViewportCenterD(100.0, 50.0);
    EXPECT_EQ(TransformState.ViewportMatrixD.m[3][0], 100.0);
    // The diagonal holds half the target size times the scale, with y negated to flip it: 640 / 2
    // = 320, and at scale 2, 640 and -480. Row 3 holds the centre, which a change of scale must
    // leave alone.
    EXPECT_EQ(TransformState.ViewportMatrixD.m[0][0], 320.0);
    SetCameraViewportScale(2.0f);
    EXPECT_EQ(TransformState.ViewportMatrixD.m[0][0], 640.0);
    EXPECT_EQ(TransformState.ViewportMatrixD.m[1][1], -480.0);
    EXPECT_EQ(TransformState.ViewportMatrixD.m[3][1], 50.0);
    // A scale of zero is stored as 1, so the matrix returns to 320 instead of collapsing to a
    // point.
    SetCameraViewportScale(0.0f);
    EXPECT_EQ(GraphicsDrawState.ViewportScale, 1.0f);
    EXPECT_EQ(TransformState.ViewportMatrixD.m[0][0], 320.0);
}

TEST_F(Camera, DirectionQueries)
{
    UseDrawSize(640, 480);
    PointCameraD(VEC3D{0, 0, 0}, VEC3D{0, 0, 5});
    VEC3D forward = QueryCameraForwardD(), backward = QueryCameraBackwardD();
    VEC3D right = QueryCameraRightD(), left = QueryCameraLeftD(), down = QueryCameraDownD();
    EXPECT_NEAR(forward.z, 1.0, 1e-12);
    EXPECT_NEAR(backward.z, -1.0, 1e-12);
    EXPECT_NEAR(right.x, 1.0, 1e-12);
    EXPECT_NEAR(left.x, -1.0, 1e-12);
    EXPECT_NEAR(down.y, -1.0, 1e-12);
    VEC3 forwardF = QueryCameraForward();
    EXPECT_FLOAT_EQ(forwardF.z, 1.0f);

    // With eye and target equal there is no direction to normalize, and the query answers (-1, -1,
    // -1). That is not a unit vector, so callers have to check for it before using the result.
    CameraState.CameraTarget = CameraState.CameraEye;
    VEC3D none = QueryCameraForwardD();
    EXPECT_EQ(none.x, -1.0);
    EXPECT_EQ(none.y, -1.0);
    EXPECT_EQ(none.z, -1.0);
}

TEST_F(Camera, ViewTransformLeavesTheDescriptionAndQueriesShowTheMatrixInUse)
{
    UseDrawSize(640, 480);
    PointCameraD(VEC3D{1, 2, 3}, VEC3D{1, 2, 4});
    MAT4D m;
    Mat4TranslationOutD(&m, 5, 6, 7);
    // Replaces the matrix alone: the eye still reads z = 3 from PointCameraD, while both matrix
    // queries and CameraViewMatrix show the new translation (5, 6, 7). Eye and matrix disagree
    // from here on.
    SetCameraViewTransformD(m);
    EXPECT_EQ(QueryCameraEyeD().z, 3.0);
    EXPECT_EQ(QueryCameraViewMatrixD().m[3][2], 7.0);
    EXPECT_FLOAT_EQ(QueryCameraViewMatrix().m[3][1], 6.0f);
    EXPECT_EQ(CameraState.CameraViewMatrix.m[3][0], 5.0);
}

TEST_F(Camera, ResetSwitchAndScreenTransforms)
{
    EXPECT_EQ(GetResetOnDrawTargetChange(), 1);
    SetResetOnDrawTargetChange(0);
    EXPECT_EQ(GetResetOnDrawTargetChange(), 0);
    // The field stores the inverse of the switch, so 1 here means that the reset is off.
    EXPECT_EQ(TransformState.ResetOnDrawTargetChangeOff, 1);

    UseDrawSize(640, 480);
    Math_SetProjectionScreenSize(640, 480);
    EXPECT_EQ(ResetTransformsToScreen(), 0);
    EXPECT_EQ(TransformState.ProjectionMode, 2);
    // The centre maps to itself whichever way y runs, so this checks scale and offset together but
    // not the direction of the y axis.
    VEC3D centre = Project(VEC3D{320, 240, 0});
    EXPECT_NEAR(centre.x, 320.0, 1e-6);
    EXPECT_NEAR(centre.y, 240.0, 1e-6);
}
