// The inline helpers, the vector operations, planes, quaternions and rectangles,
// checked against formulas written out here.
#include <gtest/gtest.h>

#include "HvMath.h"

#include <cmath>
#include <cstring>
#include <random>

using namespace Harvo;

namespace {

// Float and double versions of the small math functions are run side by side on hand-worked cases
// and on fixed-seed random input. A local rotation formula serves as the reference for both the
// vector turns and the quaternions, so those two are held to the same direction of turn. Much of
// the checking is about edges: lengths below a floor, outputs that are also inputs, and inverted
// rectangles. The fast sine tests read a shared table that has to be filled before the first
// lookup.
constexpr double Pi = 3.14159265358979323846;

// The expected values are doubles, so they can be written as plain formulas. A tolerance of 0 is
// used where the result must be exact, such as the -1 markers.
void ExpectVec(VEC3 v, double x, double y, double z, double tolerance = 1e-6)
{
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
}

void ExpectVecD(VEC3D v, double x, double y, double z, double tolerance = 1e-12)
{
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
}

// v cos t + (n x v) sin t + n (n . v)(1 - cos t) for the unit axis n.
VEC3D Rodrigues(VEC3D v, VEC3D axis, double angle)
{
    // The axis may have another length than 1 but must not be zero, since it is divided by its
    // length. Turning (1, 0, 0) about (0, 0, 5) by pi/2 gives n = (0, 0, 1), d = 0, cross = (0, 1,
    // 0) and so the result (0, 1, 0).
    double length = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
    VEC3D n{axis.x / length, axis.y / length, axis.z / length};
    double c = std::cos(angle), s = std::sin(angle), d = n.x * v.x + n.y * v.y + n.z * v.z;
    VEC3D cross{n.y * v.z - n.z * v.y, n.z * v.x - n.x * v.z, n.x * v.y - n.y * v.x};
    return VEC3D{v.x * c + cross.x * s + n.x * d * (1 - c), v.y * c + cross.y * s + n.y * d * (1 - c),
                 v.z * c + cross.z * s + n.z * d * (1 - c)};
}

class MathFastSine : public ::testing::Test {
protected:
    // Runs once before the first test of this suite, as the table does not change afterwards.
    static void SetUpTestSuite() { Math_InitSinTable(); }
};

TEST_F(MathFastSine, StaysWithinHalfATableStepOfTheTrueValues)
{
    // Rounding to the nearest 1/65536 turn errs by at most pi/65536 in the angle.
    const double bound = Pi / 65536 + 1e-6;
    double worst = 0;
    // The steps of 5e-5 cover about -10 to 10, the range served by the table. One table step is 2
    // * pi / 65536, about 9.6e-5, so an entry is hit by roughly two samples.
    for (int i = -200000; i <= 200000; i++) {
        float angle = static_cast<float>(i) * 5e-5f;
        float s, c;
        Math_SinCosFast(angle, &s, &c);
        // The reference takes the float angle widened to double, so the rounding of the angle
        // itself is not counted as an error of the table.
        worst = std::fmax(worst, std::fabs(s - std::sin(static_cast<double>(angle))));
        worst = std::fmax(worst, std::fabs(c - std::cos(static_cast<double>(angle))));
    }
    EXPECT_LT(worst, bound);
    EXPECT_GT(worst, 1e-6); // the table really is in use, not the library sine
}

TEST_F(MathFastSine, UsesTheTableOnlyWithinTen)
{
    struct Case {
        float angle;
        int sineIndex; // -1: the result must be the library's own sine and cosine
    };
    // The index is the angle times 10430.378, rounded and cut to 16 bits. For 10 that is 104304 -
    // 65536 = 38768, and for -pi/2 it is -16384, which wraps to 0xC000.
    const Case cases[] = {
        {0.0f, 0}, {-1.5707964f, 0xC000}, {10.0f, static_cast<int>(std::lround(10.0 * 10430.3779296875)) & 0xFFFF},
        {-10.0f, static_cast<int>(std::lround(-10.0 * 10430.3779296875)) & 0xFFFF}, {10.0001f, -1}, {-25.0f, -1},
    };
    for (const Case& k : cases) {
        float s, c;
        Math_SinCosFast(k.angle, &s, &c);
        // Both limits of 10 still use the table, while 10.0001 already gives exactly what
        // Math_SinCos returns.
        if (k.sineIndex < 0) {
            float rs, rc;
            Math_SinCos(k.angle, &rs, &rc);
            EXPECT_EQ(s, rs) << k.angle;
            EXPECT_EQ(c, rc) << k.angle;
            continue;
        }
        EXPECT_EQ(s, Math_SinTable[k.sineIndex]) << k.angle;
        // The cosine is the sine a quarter turn further on, 0x4000 entries, and the mask wraps it
        // round the end. From 0xC000 it arrives at entry 0.
        EXPECT_EQ(c, Math_SinTable[(k.sineIndex + 0x4000) & 0xFFFF]) << k.angle;
    }
    float s, c;
    Math_SinCosFast(-1.5707964f, &s, &c);
    EXPECT_FLOAT_EQ(s, -1.0f);
    EXPECT_EQ(c, Math_SinTable[0]);
}

TEST(MathScalars, AbsKeepsNegativeZeroAndDoubleToIntTruncates)
{
    EXPECT_EQ(Math_Abs(-2.5f), 2.5f);
    // Since -0.0 compares equal to 0.0, only the sign bit can show that the negative zero came
    // through.
    EXPECT_TRUE(std::signbit(Math_Abs(-0.0f)));
    EXPECT_TRUE(std::signbit(Math_AbsD(-0.0)));
    EXPECT_EQ(Math_AbsD(-3.0), 3.0);
    // Truncation goes towards zero, so -2.9 becomes -2, where rounding down would give -3.
    EXPECT_EQ(Math_DoubleToInt(-2.9), -2);
    EXPECT_EQ(Math_DoubleToInt(2.9), 2);
}

TEST(MathRects, ClipBothCopiesNormalizeAndSize)
{
    struct Case {
        RECT in, clip, expected;
    };
    // A rectangle outside the clip area collapses onto its edge: 50 to 60 becomes 40 to 40. One
    // with right below left gets its right side raised to the left, so 30 to 10 becomes 30 to 30.
    // The results are empty but never inverted.
    const Case cases[] = {
        {{-5, -5, 50, 50}, {0, 0, 40, 30}, {0, 0, 40, 30}},
        {{50, 0, 60, 10}, {0, 0, 40, 30}, {40, 0, 40, 10}},
        {{30, 0, 10, 10}, {0, 0, 40, 30}, {30, 0, 30, 10}},
        {{5, -20, 8, -10}, {0, 0, 40, 30}, {5, 0, 8, 0}},
        {{10, 5, 20, 25}, {0, 0, 40, 30}, {10, 5, 20, 25}},
    };
    for (const Case& k : cases) {
        // Both functions change the rectangle in place, so each gets its own copy.
        RECT a = k.in, b = k.in;
        EXPECT_EQ(Rect_Clip(&a, &k.clip), 0);
        EXPECT_EQ(Rect_ClipByRect(&b, &k.clip), 0);
        EXPECT_EQ(std::memcmp(&a, &k.expected, sizeof a), 0) << a.left << "," << a.top << "," << a.right << ","
                                                              << a.bottom;
        EXPECT_EQ(std::memcmp(&b, &k.expected, sizeof b), 0);
    }
    RECT r{10, 20, 0, 5};
    // Left and right, and top and bottom, are swapped where they are in the wrong order.
    Rect_Normalize(&r);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 5);
    EXPECT_EQ(r.right, 10);
    EXPECT_EQ(r.bottom, 20);
    int width = 0;
    // Either dimension can be skipped by passing null; here the height is.
    EXPECT_EQ(Rect_GetSize(&r, &width, nullptr), 0);
    EXPECT_EQ(width, 10);
    RECT inverted{5, 5, 2, 1};
    int height = 0;
    // The size is a plain difference, 2 - 5 = -3 and 1 - 5 = -4, so an inverted rectangle has to
    // be normalized first if a positive size is needed.
    Rect_GetSize(&inverted, &width, &height);
    EXPECT_EQ(width, -3);
    EXPECT_EQ(height, -4);
}

TEST(MathVectors, FloorsOfNormalizeAndLength)
{
    // A vector too short to normalize becomes (-1, -1, -1), which is not of unit length and so can
    // be told from a real result.
    ExpectVec(Vec3GetNormalized({0, 0, 0}), -1, -1, -1, 0);
    ExpectVec(Vec3GetNormalized({1e-4f, 0, 0}), -1, -1, -1, 0);
    // The double normalization accepts a length of 1e-4 that the float one refuses, yet the double
    // length further down still reads 0 for it. The floors are not the same across these
    // functions.
    ExpectVecD(Vec3GetNormalizedD({1e-4, 0, 0}), 1, 0, 0);
    ExpectVec(Vec3GetNormalized({3, 0, 4}), 0.6, 0, 0.8);
    EXPECT_EQ(Vec3GetLength({1e-4f, 0, 0}), 0.0f);
    EXPECT_EQ(Vec3GetLengthD({1e-4, 0, 0}), 0.0);
    EXPECT_FLOAT_EQ(Vec3GetLength({3, 4, 0}), 5.0f);
    // Without a direction the cosine is reported as -1, so the angle comes out as pi and not as 0.
    EXPECT_FLOAT_EQ(Vec3GetAngleCos({0, 0, 0}, {1, 0, 0}), -1.0f);
    EXPECT_NEAR(Vec3GetAngle({0, 0, 0}, {1, 0, 0}), Pi, 1e-6);
}

TEST(MathVectors, AngleOfAVectorWithItselfIsClampedToZero)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> coordinate(-100, 100);
    for (int i = 0; i < 2000; i++) {
        VEC3 v{coordinate(random), coordinate(random), coordinate(random)};
        // Rounding can push the cosine of two equal vectors just above 1, and the arc cosine of
        // such a value is NaN. The clamp prevents that.
        EXPECT_LE(Vec3GetAngleCos(v, v), 1.0f);
        EXPECT_FALSE(std::isnan(Vec3GetAngle(v, v)));
        VEC3D d = Vec3ToVec3D(v);
        EXPECT_LE(Vec3GetAngleCosD(d, d), 1.0);
    }
    EXPECT_NEAR(Vec3GetAngle({1, 0, 0}, {0, 3, 0}), Pi / 2, 1e-6);
    // Near -1 the arc cosine magnifies errors: one of 1e-16 in the cosine shifts the angle by
    // about 1.5e-8, which is why the tolerance is wider than elsewhere.
    EXPECT_NEAR(Vec3GetAngleD({1, 1, 0}, {-1, -1, 0}), Pi, 1e-7);
}

TEST(MathVectors, RotatedAxisMatchesRodriguesFormula)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<double> value(-3, 3);
    for (int i = 0; i < 500; i++) {
        VEC3D v{value(random), value(random), value(random)};
        VEC3D axis{value(random), value(random), value(random)};
        double angle = value(random);
        VEC3D expected = Rodrigues(v, axis, angle);
        ExpectVecD(Vec3GetRotatedAxisD(v, axis, angle), expected.x, expected.y, expected.z, 1e-12);
        VEC3 f = Vec3GetRotatedAxis(Vec3DToVec3(v), Vec3DToVec3(axis), static_cast<float>(angle));
        ExpectVec(f, expected.x, expected.y, expected.z, 2e-5);
    }
    ExpectVec(Vec3GetRotatedAxis({1, 0, 0}, {0, 0, 5}, static_cast<float>(Pi / 2)), 0, 1, 0);
    // An axis of zero length cannot be normalized, and the result is the same (-1, -1, -1) marker,
    // not the unturned vector.
    ExpectVec(Vec3GetRotatedAxis({1, 0, 0}, {0, 0, 0}, 1.0f), -1, -1, -1, 0);
}

TEST(MathVectors, CoordinateTurnsGoTheDocumentedWay)
{
    struct Case {
        int (*turn)(VEC3*, const VEC3*, double);
        int (*turnD)(VEC3D*, const VEC3D*, double);
        VEC3 in;
        VEC3 expected;
    };
    // About Z these turn like the rotation matrices, X to Y. About X and Y they go the other way:
    // Y goes to -Z and X goes to +Z, so they cannot be swapped for the matrix builders without
    // negating the angle.
    const Case cases[] = {
        {Vec3RotateZOut, Vec3RotateZOutD, {1, 0, 0}, {0, 1, 0}},
        {Vec3RotateXOut, Vec3RotateXOutD, {0, 1, 0}, {0, 0, -1}},
        {Vec3RotateYOut, Vec3RotateYOutD, {1, 0, 0}, {0, 0, 1}},
        {Vec3RotateXOut, Vec3RotateXOutD, {5, 0, 0}, {5, 0, 0}},
    };
    for (const Case& k : cases) {
        VEC3 v = k.in; // turned in place: the output is the input
        EXPECT_EQ(k.turn(&v, &v, Pi / 2), 0);
        ExpectVec(v, k.expected.x, k.expected.y, k.expected.z);
        VEC3D d = Vec3ToVec3D(k.in);
        k.turnD(&d, &d, Pi / 2);
        ExpectVecD(d, k.expected.x, k.expected.y, k.expected.z);
    }
}

TEST(MathVectors, OutParameterOperationsMayWriteOverTheirInputs)
{
    VEC3 a{1, 2, 3};
    const VEC3 b{-4, 5, 0.5f};
    // Each component needs two others of the old vector, so writing into an input works only if
    // the results are held back until all are computed. The expected values are (-14, -12.5, 13).
    Vec3CrossOut(&a, &a, &b);
    ExpectVec(a, 2 * 0.5 - 3 * 5, 3 * -4 - 1 * 0.5, 1 * 5 - 2 * -4);

    MAT4 m{};
    // The elements count from 1 to 16, so a mixed-up row or column changes the sums below.
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++) m.m[r][c] = static_cast<float>(r * 4 + c + 1);
    VEC3 v{1, -1, 2};
    Vec3TransformOut(&v, &v, &m);
    // (1, -1, 2, 1) times rows (1..4), (5..8), (9..12), (13..16)
    ExpectVec(v, 1 - 5 + 18 + 13, 2 - 6 + 20 + 14, 3 - 7 + 22 + 15);
    VEC3 t = Vec3Transform({1, -1, 2}, m);
    ExpectVec(t, v.x, v.y, v.z, 0);

    VEC3 d{1, -1, 2};
    Vec3TransformNoTranslationOut(&d, &d, &m);
    ExpectVec(d, 1 - 5 + 18, 2 - 6 + 20, 3 - 7 + 22);

    VEC3 w{1, -1, 2};
    // An input w of 0 removes the translation row from the result. The output w starts at -7, so
    // that the expected 4 - 8 + 24 = 20 can only come from a write.
    float inW = 0, outW = -7;
    Vec3TransformWOut(&w, &outW, &w, &inW, &m);
    ExpectVec(w, 1 - 5 + 18, 2 - 6 + 20, 3 - 7 + 22);
    EXPECT_FLOAT_EQ(outW, 4 - 8 + 24);
    VEC3 origin{0, 0, 0};
    // The origin picks out the translation row. The w of this matrix would be 16, and the unscaled
    // 13, 14, 15 show that the function does not divide by it.
    Vec3TransformOut(&origin, &origin, &m);
    ExpectVec(origin, 13, 14, 15, 0);

    VEC3 n{0, 3, 4};
    Vec3NormalizeOut(&n, &n);
    ExpectVec(n, 0, 0.6, 0.8);
    VEC3D s{1, 2, 3};
    Vec3ScaleOutD(&s, &s, -2);
    ExpectVecD(s, -2, -4, -6);
    VEC3 p{1, 2, 3};
    // All three arguments are the same vector, which squares each component.
    Vec3MultiplyOut(&p, &p, &p);
    ExpectVec(p, 1, 4, 9, 0);
}

TEST(MathPlanes, PointAgainstPlaneGivesSideDistanceAndFoot)
{
    struct Case {
        VEC3 normal, point;
        int front;
        float distanceSq;
        VEC3 foot;
    };
    const VEC3 origin{0, 0, 0};
    // The first two rows differ only in the length of the normal, which must not affect the
    // distance. A point on the plane counts as in front. In the last row the point lies 2 along
    // -Z, the side the normal faces, so the squared distance is 4.
    const Case cases[] = {
        {{0, 2, 0}, {3, -4, 5}, 0, 16, {3, 0, 5}},
        {{0, 1, 0}, {3, -4, 5}, 0, 16, {3, 0, 5}},
        {{0, 1, 0}, {1, 0, 2}, 1, 0, {1, 0, 2}},
        {{0, 0, -3}, {1, 1, -2}, 1, 4, {1, 1, 0}},
    };
    for (const Case& k : cases) {
        PLANE_POINT_RESULT r;
        EXPECT_EQ(Geom_PlanePoint(&origin, &k.normal, &k.point, &r), 0);
        EXPECT_EQ(r.Front, k.front);
        EXPECT_FLOAT_EQ(r.DistanceSq, k.distanceSq);
        ExpectVec(r.Position, k.foot.x, k.foot.y, k.foot.z);
        ExpectVec(Geom_ProjectPointOnPlane(origin, k.normal, k.point), k.foot.x, k.foot.y, k.foot.z);
        EXPECT_NEAR(Geom_PlanePointDistance(origin, k.normal, k.point), std::sqrt(k.distanceSq), 1e-6);
        PLANE_POINT_RESULTD rd;
        VEC3D o{0, 0, 0}, nd = Vec3ToVec3D(k.normal), pd = Vec3ToVec3D(k.point);
        Geom_PlanePointD(&o, &nd, &pd, &rd);
        EXPECT_EQ(rd.Front, k.front);
        EXPECT_NEAR(rd.DistanceSq, k.distanceSq, 1e-12);
    }
    // Below the length floor of 1e-7 (squared) the distance reads 0.
    EXPECT_EQ(Geom_PlanePointDistance(origin, {0, 1, 0}, {0, 0.0003f, 0}), 0.0f);
    // 0.0004 squared is 1.6e-7 and passes the floor, while 0.0003 squared is 9e-8 and does not.
    // The double version applies the same floor.
    EXPECT_NEAR(Geom_PlanePointDistance(origin, {0, 1, 0}, {0, 0.0004f, 0}), 0.0004, 1e-9);
    EXPECT_EQ(Geom_PlanePointDistanceD({0, 0, 0}, {0, 1, 0}, {0, 0.0003, 0}), 0.0);
    PLANE_POINT_RESULT r;
    const VEC3 normal{0, 1, 0}, close{0, 0.0003f, 0};
    // DistanceSq is not subject to the floor, so it still shows the 9e-8 for which the distance
    // function returns 0.
    Geom_PlanePoint(&origin, &normal, &close, &r);
    EXPECT_NEAR(r.DistanceSq, 9e-8, 1e-12);
}

TEST(MathPlanes, QuaternionRotatesAsTheAxisAngleTurn)
{
    std::mt19937 random(3);
    std::uniform_real_distribution<double> value(-3, 3);
    for (int i = 0; i < 200; i++) {
        VEC3D axis{value(random), value(random), value(random)};
        double angle = value(random);
        VEC4D q = QuatGetFromAxisAngleD(axis, angle);
        // The axis is drawn with arbitrary length, so a unit quaternion shows that it was
        // normalized on the way in.
        EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1, 1e-12);
        // q v q*, with v = (1, 0, 0): compare with the turn of the vector.
        VEC3D v{1, 0, 0};
        VEC3D u{q.x, q.y, q.z};
        // For a unit quaternion with vector part u, the rotated vector is v + 2 * (w * (u x v) + u
        // x (u x v)). That avoids two full quaternion products; uv and uuv hold the two cross
        // products.
        VEC3D uv{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
        VEC3D uuv{u.y * uv.z - u.z * uv.y, u.z * uv.x - u.x * uv.z, u.x * uv.y - u.y * uv.x};
        VEC3D rotated{v.x + 2 * (q.w * uv.x + uuv.x), v.y + 2 * (q.w * uv.y + uuv.y), v.z + 2 * (q.w * uv.z + uuv.z)};
        VEC3D expected = Rodrigues(v, axis, angle);
        ExpectVecD(rotated, expected.x, expected.y, expected.z, 1e-12);
        VEC4 f = QuatGetFromAxisAngle(Vec3DToVec3(axis), static_cast<float>(angle));
        EXPECT_NEAR(f.x, q.x, 1e-5);
        EXPECT_NEAR(f.w, q.w, 1e-5);
    }
    // At angle 0 the vector part vanishes whatever the axis is, and w is 1.
    VEC4 identity = QuatGetFromAxisAngle({0, 0, 5}, 0);
    EXPECT_EQ(identity.z, 0.0f);
    EXPECT_EQ(identity.w, 1.0f);
    // A zero axis gives the -1 marker even in w. This is not a unit quaternion, so it must not be
    // used as a rotation.
    VEC4 bad = QuatGetFromAxisAngle({0, 0, 0}, 2);
    EXPECT_EQ(bad.x, -1.0f);
    EXPECT_EQ(bad.w, -1.0f);
    EXPECT_EQ(QuatGetFromAxisAngleD({0, 0, 0}, 2).w, -1.0);
}

} // namespace
