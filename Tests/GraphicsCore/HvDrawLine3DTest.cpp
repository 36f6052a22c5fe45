// 3D lines, points and triangles as they reach a recording back-end: the
// points, colour and fill handed on, the refusals (not started, a blend graph
// set) and the empty draw area, the double forms far from the origin re-based
// inside the large-coordinate bracket with the matrices restored after it,
// and the projected-length query.
#include "HvGraphicsCoreFixture.h"

#include "Public/HarvoGraphics.h"
#include "Public/HarvoPrimitive.h"

#include <cstring>

using namespace Harvo;
using HarvoTest::Calls;
using HarvoTest::CallsNamed;

namespace {

// What the primitive bodies last received.
struct RECEIVED {
    VEC3 Points[3];
    int Color, Fill, Draw;
    // The world matrix as it stood inside the back-end call. The large-coordinate path puts the
    // matrices back before it returns, so a test could not read this value afterwards.
    MAT4 World;
    // Counts body calls since SetUp, so zero shows that a refused draw never got as far as the
    // back-end.
    int Count;
};

RECEIVED Received;

// Copies the points by value while the call is running. A line passes null for c and a pixel for b
// and c; those slots become (-7, -7, -7), and shapes without a fill argument record fill as -1.
void Keep(const VEC3* a, const VEC3* b, const VEC3* c, int color, int fill, int draw)
{
    const VEC3* points[3] = {a, b, c};
    for (int i = 0; i < 3; i++) Received.Points[i] = points[i] != nullptr ? *points[i] : VEC3{-7, -7, -7};
    Received.Color = color;
    Received.Fill = fill;
    Received.Draw = draw;
    Received.World = TransformState.WorldMatrix;
    Received.Count++;
}

class Primitives3D : public HarvoTest::RecordingBackEnd {
protected:
    void SetUp() override
    {
        HarvoTest::RecordingBackEnd::SetUp();
        // Without this the draw functions answer -1, which is the first case of the refusal test.
        SystemFlags.Started = 1;
        GraphicsDrawState.DrawTargetWidth = 640;
        GraphicsDrawState.DrawTargetHeight = 480;
        Graphics_ResetCameraForDrawScreen();
        Received = RECEIVED{};
        GRAPHICS_BACKEND_BODIES& b = GraphicsD3D11Bodies;
        b.DrawLine3D = [](const VEC3* s, const VEC3* e, int color, int draw, RECT*) {
            Keep(s, e, nullptr, color, -1, draw);
            return 0;
        };
        b.DrawPixel3D = [](const VEC3* p, int color, int draw, RECT*) {
            Keep(p, nullptr, nullptr, color, -1, draw);
            return 0;
        };
        b.DrawTriangle3D = [](const VEC3* p1, const VEC3* p2, const VEC3* p3, int color, int fill, int draw,
                              RECT*) {
            Keep(p1, p2, p3, color, fill, draw);
            return 0;
        };
    }

    // Exact comparison works because the expected values are small integers, which pass from float
    // to double and back unchanged.
    static void ExpectPoint(VEC3 actual, VEC3 expected)
    {
        EXPECT_EQ(actual.x, expected.x);
        EXPECT_EQ(actual.y, expected.y);
        EXPECT_EQ(actual.z, expected.z);
    }
};

const VEC3 A = {1, 2, 3}, B = {4, 5, 6}, C = {7, 8, 9};

} // namespace

TEST_F(Primitives3D, PointsColourAndFillReachTheBackEnd)
{
    ASSERT_EQ(RenderLine3D(A, B, 0x123456), 0);
    ExpectPoint(Received.Points[0], A);
    ExpectPoint(Received.Points[1], B);
    EXPECT_EQ(Received.Color, 0x123456);
    EXPECT_EQ(Received.Draw, 1);
    ASSERT_EQ(RenderPixel3DD(Vec3ToVec3D(C), 0xFF), 0);
    ExpectPoint(Received.Points[0], C);
    ASSERT_EQ(RenderTriangle3DD(Vec3ToVec3D(A), Vec3ToVec3D(B), Vec3ToVec3D(C), 0x00FF00, 0), 0);
    ExpectPoint(Received.Points[2], C);
    EXPECT_EQ(Received.Fill, 0);
    ASSERT_EQ(RenderTriangle3D(A, B, C, 0x00FF00, 1), 0);
    EXPECT_EQ(Received.Fill, 1);
    // Four draws above, four body calls: no shape is split or sent twice.
    EXPECT_EQ(Received.Count, 4);
}

TEST_F(Primitives3D, RefusalsAndTheEmptyDrawArea)
{
    struct STATE_CASE {
        const char* Name;
        void (*Set)();
        int Result;
    };
    const STATE_CASE cases[] = {
        {"not started", [] { SystemFlags.Started = 0; }, -1},
        {"blend graph set", [] { GraphicsDrawState.BlendGraph = 5; }, -1},
        {"empty draw area", [] { GraphicsDrawState.DrawAreaEmpty = 1; }, 0},
    };
    for (const STATE_CASE& c : cases) {
        // The struct copy undoes BlendGraph and DrawAreaEmpty; Started lives in SystemFlags, so it
        // is set back separately below.
        const GRAPHICS_DRAW_STATE saved = GraphicsDrawState;
        c.Set();
        // Float and double forms must agree: -1 for a refusal, 0 for an empty area, which counts
        // as success with nothing to draw.
        const int results[6] = {RenderLine3D(A, B, 1),
                                RenderLine3DD(Vec3ToVec3D(A), Vec3ToVec3D(B), 1),
                                RenderPixel3D(A, 1),
                                RenderPixel3DD(Vec3ToVec3D(A), 1),
                                RenderTriangle3D(A, B, C, 1, 1),
                                RenderTriangle3DD(Vec3ToVec3D(A), Vec3ToVec3D(B), Vec3ToVec3D(C), 1, 1)};
        for (int result : results) EXPECT_EQ(result, c.Result) << c.Name;
        EXPECT_EQ(Received.Count, 0) << c.Name;
        SystemFlags.Started = 1;
        GraphicsDrawState = saved;
    }
}

TEST_F(Primitives3D, DoubleFormsFarAwayAreRebasedAndTheMatricesRestored)
{
    GraphicsDrawState.LargeCoordinate3DMode = 1;
    const MAT4D world = TransformState.WorldMatrixD, view = TransformState.ViewMatrixD;
    // Near 1e9 neighbouring floats are 64 apart, so 1e9 and 1e9 + 1 would both become 1e9 and the
    // line would lose its length. Subtracting the first point in double leaves 0 and 1, which
    // float holds exactly.
    ASSERT_EQ(RenderLine3DD(VEC3D{1e9, 0, 0}, VEC3D{1e9 + 1, 0, 0}, 0xFFFFFF), 0);
    ExpectPoint(Received.Points[0], VEC3{0, 0, 0});
    ExpectPoint(Received.Points[1], VEC3{1, 0, 0});
    // While drawing, the world matrix held the base in view space: 1e9 along x less the camera's own x.
    EXPECT_FLOAT_EQ(Received.World.m[3][0], static_cast<float>(1e9 - QueryCameraEyeD().x));
    // Compared byte for byte, so a matrix that came back with even a rounding difference would
    // fail.
    EXPECT_EQ(std::memcmp(&TransformState.WorldMatrixD, &world, sizeof world), 0);
    EXPECT_EQ(std::memcmp(&TransformState.ViewMatrixD, &view, sizeof view), 0);

    // The first point is the base on all three axes: (1e9 + 2, 6, 1) less (1e9 + 2, 5, 1) gives
    // (0, 1, 0) for the third point.
    ASSERT_EQ(RenderTriangle3DD(VEC3D{1e9 + 2, 5, 1}, VEC3D{1e9 + 3, 5, 1}, VEC3D{1e9 + 2, 6, 1}, 1, 1), 0);
    ExpectPoint(Received.Points[0], VEC3{0, 0, 0});
    ExpectPoint(Received.Points[1], VEC3{1, 0, 0});
    ExpectPoint(Received.Points[2], VEC3{0, 1, 0});
    GraphicsDrawState.LargeCoordinate3DMode = 0;
}

TEST_F(Primitives3D, ProjectedLengthIsTheDoubleQueryInFloat)
{
    // One point on the plane z = 0 and one deeper and off centre; the float form must equal the
    // double result after a single cast.
    for (VEC3 p : {VEC3{320, 240, 0}, VEC3{100, 50, 300}}) {
        float expected = static_cast<float>(MeasureProjectedWidthD(Vec3ToVec3D(p), 20.0));
        EXPECT_EQ(GetProjectedLength(p, 20.0f), expected);
    }
    // On the plane z = 0 the screen camera maps world units one to one onto pixels.
    EXPECT_NEAR(GetProjectedLength(VEC3{320, 240, 0}, 20.0f), 20.0f, 1e-3f);
}
