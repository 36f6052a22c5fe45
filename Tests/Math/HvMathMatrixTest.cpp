// Matrices: products, inverses, camera matrices, Euler angles and the
// by-value functions, checked by what the matrices do to points.
#include <gtest/gtest.h>

#include "HvMath.h"

#include <cmath>
#include <cstring>
#include <random>

using namespace Harvo;

namespace {

// Fixed-seed random inputs and hand-picked cases go through the float and double versions of the
// matrix functions, and the results are compared element by element or by where a known point
// lands. Points are row vectors, so in a product the left matrix acts first and the translation
// sits in row 3. Double matrices are applied to points by arithmetic written out here, float ones
// through the library's own transform. The projection screen size outlives a single call, so the
// tests that depend on it share a fixture that resets it. The Euler tests walk one table of
// function pointers, so the six rotation orders get the same checks.
constexpr double Pi = 3.14159265358979323846;

// Works for MAT4 and MAT4D alike, since both expose m[r][c]. A tolerance of 0 demands equal
// values, though -0 still equals 0. EXPECT rather than ASSERT lets one failing matrix report all
// its wrong elements.
template <typename M> void ExpectMatNear(const M& a, const M& b, double tolerance)
{
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++) EXPECT_NEAR(a.m[r][c], b.m[r][c], tolerance) << "element " << r << "," << c;
}

template <typename M> M Identity4()
{
    // The empty braces zero all the elements, so only the diagonal has to be written.
    M m{};
    for (int i = 0; i < 4; i++) m.m[i][i] = 1;
    return m;
}

// Row vector (x, y, z, w) times m.
VEC4D Apply(const MAT4D& m, VEC4D v)
{
    // There is no division by w here: callers that need a projected point divide themselves.
    // Passing w = 1 includes the translation row, w = 0 leaves it out.
    double in[4] = {v.x, v.y, v.z, v.w}, out[4];
    for (int c = 0; c < 4; c++) out[c] = in[0] * m.m[0][c] + in[1] * m.m[1][c] + in[2] * m.m[2][c] + in[3] * m.m[3][c];
    return VEC4D{out[0], out[1], out[2], out[3]};
}

// Unlike Apply, this goes through the library, so a failure may come from Vec3Transform as well as
// from the matrix.
VEC3 Point(const MAT4& m, VEC3 p) { return Vec3Transform(p, m); }

void ExpectVec(VEC3 v, double x, double y, double z, double tolerance = 1e-6)
{
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
}

MAT4D RandomMatrix(std::mt19937& random)
{
    // The generator is passed by reference, so successive calls continue one sequence and a fixed
    // seed gives the same matrices on each run of the same build.
    std::uniform_real_distribution<double> value(-2, 2);
    MAT4D m;
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++) m.m[r][c] = value(random);
    return m;
}

TEST(MathMatrices, InverseTimesMatrixIsTheIdentity)
{
    std::mt19937 random(5);
    int inverted = 0;
    for (int i = 0; i < 300; i++) {
        MAT4D m = RandomMatrix(random);
        MAT4D inv;
        // A nonzero result means the determinant was too close to zero. The output is not filled
        // in that case, so the rest of the round has to be skipped.
        if (Mat4InverseOutD(&inv, &m) != 0) continue;
        inverted++;
        MAT4D product;
        Mat4MultiplyOutD(&product, &m, &inv);
        // The largest element of the inverse measures how badly rounding is magnified, and the
        // tolerance grows with it. With a largest element of 50 the double product may be off by
        // 1e-13 * 51 = 5.1e-12.
        double scale = 0;
        for (int r = 0; r < 4; r++)
            for (int c = 0; c < 4; c++) scale = std::fmax(scale, std::fabs(inv.m[r][c]));
        ExpectMatNear(product, Identity4<MAT4D>(), 1e-13 * (1 + scale));
        MAT4 f, finv;
        Mat4DToMat4Out(&f, &m);
        // The float inverse makes its own decision on the rounded matrix, so it may refuse one
        // that the double version accepted.
        if (Mat4InverseOut(&finv, &f) != 0) continue;
        // The inverse stands on the left here and on the right in the double check, so between
        // them both orders of the product are covered.
        MAT4 fproduct = Mat4GetMultiply(finv, f);
        // At a scale of 100 the float tolerance would already be about 1e-2, too loose to prove
        // much, so such matrices are left out.
        if (scale < 100) ExpectMatNear(fproduct, Identity4<MAT4>(), 1e-4 * (1 + scale));
    }
    // Without this count the test would also pass if the inverse refused all 300 matrices and each
    // round was skipped.
    EXPECT_GT(inverted, 290);
}

TEST(MathMatrices, InverseRefusesNearlySingularAndMayWorkInPlace)
{
    MAT4 tiny, out;
    // The determinant of a scaling is the product of its factors, here 1e-8 * 1 * 1, which is
    // below the bound of 1e-7.
    Mat4ScalingOut(&tiny, 1e-8f, 1, 1);
    // A byte pattern that no result would produce by chance makes a partial write visible in the
    // memcmp below.
    std::memset(&out, 0x5A, sizeof out);
    MAT4 before = out;
    EXPECT_EQ(Mat4InverseOut(&out, &tiny), -1);
    EXPECT_EQ(std::memcmp(&out, &before, sizeof out), 0);
    MAT4D tinyD;
    Mat4ScalingOutD(&tinyD, 1e-8, 1, 1);
    MAT4D outD{};
    EXPECT_EQ(Mat4InverseOutD(&outD, &tinyD), -1);
    // A determinant just above the bound is inverted, and so is one equal to it
    // on either side: only those strictly between -1e-7 and 1e-7 are refused.
    Mat4ScalingOutD(&tinyD, 1.01e-7, 1, 1);
    EXPECT_EQ(Mat4InverseOutD(&outD, &tinyD), 0);
    // The other two factors are 1, so the determinant is exactly the bound, and the first element
    // of the inverse is its reciprocal, 1e7 or -1e7.
    for (double bound : {1e-7, -1e-7}) {
        Mat4ScalingOutD(&tinyD, bound, 1, 1);
        EXPECT_EQ(Mat4InverseOutD(&outD, &tinyD), 0) << bound;
        EXPECT_DOUBLE_EQ(outD.m[0][0], 1 / bound);
    }
    Mat4ScalingOut(&tiny, 1e-7f, 1, 1);
    EXPECT_EQ(Mat4InverseOut(&out, &tiny), 0);
    EXPECT_FLOAT_EQ(out.m[0][0], 1e7f);

    MAT4 m;
    Mat4TranslationOut(&m, 5, -2, 3);
    // Output and input are the same matrix, so the function must not overwrite elements it still
    // has to read.
    EXPECT_EQ(Mat4InverseOut(&m, &m), 0);
    MAT4 expected;
    Mat4TranslationOut(&expected, -5, 2, -3);
    ExpectMatNear(m, expected, 1e-6);

    // The by-value form has no return code to report a singular matrix with, so it hands back the
    // identity instead. Callers cannot tell this apart from a real identity result.
    ExpectMatNear(Mat4GetInverse(MAT4{}), Identity4<MAT4>(), 0);
    MAT4 inverseScale = Mat4GetInverse(Mat4GetScaling({2, 4, 8}));
    ExpectMatNear(inverseScale, Mat4GetScaling({0.5f, 0.25f, 0.125f}), 1e-7);
}

TEST(MathMatrices, ProductAppliesTheLeftMatrixFirst)
{
    MAT4 scale, move, sm, ms;
    Mat4ScalingOut(&scale, 2, 2, 2);
    Mat4TranslationOut(&move, 1, 0, 0);
    Mat4MultiplyOut(&sm, &scale, &move);
    Mat4MultiplyOut(&ms, &move, &scale);
    // Scaling first takes (1, 1, 1) to (2, 2, 2) and the move then gives (3, 2, 2). In the other
    // order the move gives (2, 1, 1), and doubling that gives (4, 2, 2).
    ExpectVec(Point(sm, {1, 1, 1}), 3, 2, 2);
    ExpectVec(Point(ms, {1, 1, 1}), 4, 2, 2);
    // A null output is tolerated, and the call still returns 0.
    EXPECT_EQ(Mat4MultiplyOut(nullptr, &scale, &move), 0);

    std::mt19937 random(9);
    MAT4D a = RandomMatrix(random), b = RandomMatrix(random);
    MAT4D ab;
    Mat4MultiplyOutD(&ab, &a, &b);
    // The output is first the left operand, then the right. Tolerance 0 requires the same result
    // as with a separate output, so the inputs must be read before they are overwritten.
    MAT4D aliasA = a, aliasB = b;
    Mat4MultiplyOutD(&aliasA, &aliasA, &b);
    Mat4MultiplyOutD(&aliasB, &a, &aliasB);
    ExpectMatNear(aliasA, ab, 0);
    ExpectMatNear(aliasB, ab, 0);
    // Transforming by a * b equals transforming by a, then by b.
    VEC4D p{0.3, -1.2, 2.5, 1};
    VEC4D direct = Apply(ab, p), chained = Apply(b, Apply(a, p));
    EXPECT_NEAR(direct.x, chained.x, 1e-12);
    EXPECT_NEAR(direct.w, chained.w, 1e-12);
    MAT4D t = a;
    Mat4TransposeOutD(&t, &t);
    EXPECT_EQ(t.m[1][3], a.m[3][1]);
    EXPECT_EQ(Mat4GetTransposeD(a).m[2][0], a.m[0][2]);
    MAT4D sum = Mat4GetAddD(a, b);
    EXPECT_EQ(sum.m[3][2], a.m[3][2] + b.m[3][2]);
    // The factor multiplies matrix elements directly, which differs from a scaling matrix that
    // acts on x, y and z only.
    EXPECT_EQ(Mat4GetScaleElementsD(a, 3).m[1][1], a.m[1][1] * 3);
}

TEST(MathMatrices, AxisRotationsTurnTheDocumentedWay)
{
    struct Case {
        int axis;
        VEC3 in, expected;
    };
    // A positive quarter turn goes X to Y about Z, Y to Z about X, and Z to X about Y. The last
    // row follows from the third: if Z goes to X, then X goes to -Z.
    const Case cases[] = {
        {2, {1, 0, 0}, {0, 1, 0}},
        {0, {0, 1, 0}, {0, 0, 1}},
        {1, {0, 0, 1}, {1, 0, 0}},
        {1, {1, 0, 0}, {0, 0, -1}},
    };
    // The three arrays are indexed by Case::axis, so their order must stay X, Y, Z.
    int (*builders[3])(MAT4*, float) = {Mat4RotationXOut, Mat4RotationYOut, Mat4RotationZOut};
    MAT4 (*values[3])(float) = {Mat4GetRotationX, Mat4GetRotationY, Mat4GetRotationZ};
    MAT4D (*valuesD[3])(double) = {Mat4GetRotationXD, Mat4GetRotationYD, Mat4GetRotationZD};
    for (const Case& k : cases) {
        MAT4 m;
        builders[k.axis](&m, static_cast<float>(Pi / 2));
        ExpectVec(Point(m, k.in), k.expected.x, k.expected.y, k.expected.z);
        // The by-value and the output-parameter forms must agree exactly, hence tolerance 0.
        ExpectMatNear(values[k.axis](static_cast<float>(Pi / 2)), m, 0);
        VEC4D d = Apply(valuesD[k.axis](Pi / 2), {k.in.x, k.in.y, k.in.z, 1});
        // The cosine of Pi / 2 in double is about 6e-17 rather than 0, so an exact comparison
        // would fail.
        EXPECT_NEAR(d.x, k.expected.x, 1e-15);
        EXPECT_NEAR(d.y, k.expected.y, 1e-15);
        EXPECT_NEAR(d.z, k.expected.z, 1e-15);
    }
}

TEST(MathMatrices, PlaneThroughPointWithNormal)
{
    VEC4 plane;
    const VEC3 point{0, 2, 0};
    const VEC3 normals[] = {{0, 10, 0}, {0, 0.0001f, 0}};
    // The normal of length 10 is reduced to (0, 1, 0), and w is minus its dot product with the
    // point: -(1 * 2) = -2.
    Plane_FromPointNormalOut(&plane, &point, &normals[0]);
    EXPECT_FLOAT_EQ(plane.y, 1);
    EXPECT_FLOAT_EQ(plane.w, -2);
    EXPECT_EQ(plane.x, 0);
    // A length of 0.0001 is below what the float normalization accepts. The plane is then filled
    // with -1, so w is -1 and not a distance computed from the point.
    Plane_FromPointNormalOut(&plane, &point, &normals[1]);
    EXPECT_EQ(plane.x, -1);
    EXPECT_EQ(plane.w, -1);
    VEC4D planeD;
    const VEC3D pointD{0, 2, 0}, smallD{0, 0.0001, 0};
    // The double version still normalizes a vector of this length, so the same input gives a
    // proper plane.
    Plane_FromPointNormalOutD(&planeD, &pointD, &smallD);
    EXPECT_NEAR(planeD.y, 1, 1e-15);
    EXPECT_NEAR(planeD.w, -2, 1e-15);
}

class MathProjections : public ::testing::Test {
protected:
    // The size set by Math_SetProjectionScreenSize stays in force after a test ends. Going back to
    // 0 by 0 keeps one test from changing what a negative aspect means in the next.
    void TearDown() override { Math_SetProjectionScreenSize(0, 0); }
};

// Depth after the division by w of a view-space point on the axis.
double Depth(const MAT4D& m, double z)
{
    VEC4D p = Apply(m, {0, 0, z, 1});
    return p.z / p.w;
}

TEST_F(MathProjections, PerspectiveMapsNearAndFarOntoZeroAndOne)
{
    std::mt19937 random(21);
    // The far plane lies at least 1 beyond the near one and the angle stays below pi, so the
    // arguments are in the accepted range and the ASSERTs can demand 0.
    std::uniform_real_distribution<double> nearDist(0.1, 5), span(1, 500), fov(0.2, 2.5);
    for (int i = 0; i < 100; i++) {
        double n = nearDist(random), f = n + span(random), phi = fov(random);
        MAT4D lh, rh;
        ASSERT_EQ(Mat4PerspectiveLHOutD(&lh, phi, n, f, 0.75), 0);
        ASSERT_EQ(Mat4PerspectiveRHOutD(&rh, phi, n, f, 0.75), 0);
        EXPECT_NEAR(Depth(lh, n), 0, 1e-12);
        EXPECT_NEAR(Depth(lh, f), 1, 1e-12);
        // The right-handed view looks along -Z, so its near and far planes lie at -n and -f.
        EXPECT_NEAR(Depth(rh, -n), 0, 1e-12);
        EXPECT_NEAR(Depth(rh, -f), 1, 1e-12);
        // A point on the top edge of the field of view lands on y = 1.
        VEC4D top = Apply(lh, {0, n * std::tan(phi / 2), n, 1});
        EXPECT_NEAR(top.y / top.w, 1, 1e-12);
        // The aspect is height over width, so the right edge lies at the half height divided by
        // 0.75. A half height of 3 goes with a half width of 4.
        VEC4D right = Apply(rh, {n * std::tan(phi / 2) / 0.75, 0, -n, 1});
        EXPECT_NEAR(right.x / right.w, 1, 1e-12);
    }
    MAT4 m;
    // With a quarter-turn angle the cotangent of its half is 1. The depth terms are f / (f - n) =
    // 101 / 100 = 1.01 and -n * f / (f - n) = -1.01.
    ASSERT_EQ(Mat4PerspectiveLHOut(&m, static_cast<float>(Pi / 2), 1, 101, 1), 0);
    EXPECT_NEAR(m.m[0][0], 1, 1e-6);
    EXPECT_NEAR(m.m[2][2], 1.01, 1e-6);
    EXPECT_NEAR(m.m[3][2], -1.01, 1e-6);
    // This element copies the view-space z into w, which is what makes the later division a
    // perspective one. With m[3][3] at 0, w is z alone.
    EXPECT_EQ(m.m[2][3], 1);
    EXPECT_EQ(m.m[3][3], 0);
}

TEST_F(MathProjections, RefusedArgumentsLeaveTheOutputAlone)
{
    MAT4 out;
    std::memset(&out, 0x33, sizeof out);
    MAT4 before = out;
    // The refused inputs are an angle of 0 and depth ranges that are empty or nearly so: 0.00005
    // for the perspective call, 0 and 0.00001 for the orthographic ones. The memcmp after the four
    // calls covers them together.
    EXPECT_EQ(Mat4PerspectiveLHOut(&out, 0, 1, 100, 1), -1);
    EXPECT_EQ(Mat4PerspectiveRHOut(&out, 1, 5, 5.00005f, 1), -1);
    EXPECT_EQ(Mat4OrthoLHOut(&out, 2, 3, 3, 1), -1);
    EXPECT_EQ(Mat4OrthoRHOut(&out, 2, 3, 3.00001f, 1), -1);
    EXPECT_EQ(std::memcmp(&out, &before, sizeof out), 0);
    MAT4D outD{};
    // Half of this angle is pi, whose sine is zero just as for an angle of 0, so no usable field
    // of view is left.
    EXPECT_EQ(Mat4PerspectiveLHOutD(&outD, 2 * Pi, 1, 100, 1), -1);
}

TEST_F(MathProjections, NegativeAspectTakesTheScreenSize)
{
    struct Case {
        int width, height;
        double aspect;
    };
    // Height over width is used when both are set: 720 / 1280 = 0.5625. A missing size, or a
    // height of 0 alone, falls back to 0.75. A portrait screen gives a value above 1.
    const Case cases[] = {{0, 0, 0.75}, {1280, 720, 0.5625}, {1280, 0, 0.75}, {600, 800, 800.0 / 600.0}};
    for (const Case& k : cases) {
        Math_SetProjectionScreenSize(k.width, k.height);
        MAT4 m;
        // The angle Pi / 2 makes the vertical scale 1, so m[0][0] is the aspect itself. The
        // orthographic size of 2 below has the same effect.
        ASSERT_EQ(Mat4PerspectiveLHOut(&m, static_cast<float>(Pi / 2), 1, 10, -1), 0);
        EXPECT_NEAR(m.m[0][0], k.aspect, 1e-6);
        MAT4D o;
        ASSERT_EQ(Mat4OrthoRHOutD(&o, 2, 1, 10, -1), 0);
        EXPECT_NEAR(o.m[0][0], k.aspect, 1e-12);
    }
}

TEST_F(MathProjections, OrthographicAndViewport)
{
    MAT4 lh, rh;
    // The arguments are size, near, far and aspect. A size of 2 spans -1 to 1 and the depth range
    // is already 0 to 1, so nothing needs to change.
    ASSERT_EQ(Mat4OrthoLHOut(&lh, 2, 0, 1, 1), 0);
    ExpectMatNear(lh, Identity4<MAT4>(), 0);
    ASSERT_EQ(Mat4OrthoRHOut(&rh, 2, 0, 1, 1), 0);
    MAT4 expected = Identity4<MAT4>();
    // The right-handed form differs only in that depth grows along -Z.
    expected.m[2][2] = -1;
    ExpectMatNear(rh, expected, 0);
    MAT4D o;
    Mat4OrthoLHOutD(&o, 10, 2, 50, 0.5);
    EXPECT_NEAR(Apply(o, {0, 0, 2, 1}).z, 0, 1e-15);
    EXPECT_NEAR(Apply(o, {0, 0, 50, 1}).z, 1, 1e-15);
    EXPECT_NEAR(Apply(o, {10, 5, 2, 1}).x, 1, 1e-15); // half the width is size / aspect / 2
    EXPECT_NEAR(Apply(o, {10, 5, 2, 1}).y, 1, 1e-15);
    Mat4OrthoRHOutD(&o, 10, 2, 50, 0.5);
    EXPECT_NEAR(Apply(o, {0, 0, -2, 1}).z, 0, 1e-15);
    EXPECT_NEAR(Apply(o, {0, 0, -50, 1}).z, 1, 1e-15);

    MAT4 vp;
    Mat4ViewportOut(&vp, 320, 240, 640, 480);
    // The first two arguments are the centre and the last two the full size, so x = -1 gives 320 -
    // 320 = 0. The y axis is flipped: y = 1 gives 240 - 240 = 0, the top row. Depth passes through
    // unchanged.
    ExpectVec(Point(vp, {-1, 1, 0.25f}), 0, 0, 0.25, 0);
    ExpectVec(Point(vp, {1, -1, 0.5f}), 640, 480, 0.5, 0);
    MAT4D vpD;
    Mat4ViewportOutD(&vpD, 320, 240, 640, 480);
    EXPECT_EQ(vpD.m[1][1], -240);
}

TEST(MathViews, LookAtPutsTheTargetOnTheViewAxis)
{
    std::mt19937 random(31);
    std::uniform_real_distribution<double> value(-10, 10);
    for (int i = 0; i < 200; i++) {
        VEC3D eye{value(random), value(random), value(random)};
        VEC3D target{value(random), value(random), value(random)};
        VEC3D up{0, 1, 0};
        double dx = target.x - eye.x, dy = target.y - eye.y, dz = target.z - eye.z;
        double distance = std::sqrt(dx * dx + dy * dy + dz * dz);
        // When the view direction comes close to the up vector, their cross product shrinks and
        // the side axis loses accuracy. Such pairs, and targets nearer than 1, would not meet the
        // 1e-12 tolerance reliably.
        if (distance < 1 || std::fabs(dy) > 0.9 * distance) continue;
        MAT4D lh, rh;
        Mat4LookAtLHOutD(&lh, &eye, &target, &up);
        Mat4LookAtRHOutD(&rh, &eye, &target, &up);
        VEC4D e = Apply(lh, {eye.x, eye.y, eye.z, 1});
        VEC4D t = Apply(lh, {target.x, target.y, target.z, 1});
        VEC4D tr = Apply(rh, {target.x, target.y, target.z, 1});
        // With w = 0 the eye position has no influence, so only the direction of world up is
        // tested.
        VEC4D above = Apply(lh, {0, 1, 0, 0});
        EXPECT_NEAR(e.x, 0, 1e-12);
        EXPECT_NEAR(e.z, 0, 1e-12);
        EXPECT_NEAR(t.x, 0, 1e-12);
        EXPECT_NEAR(t.y, 0, 1e-12);
        EXPECT_NEAR(t.z, distance, 1e-12);
        EXPECT_NEAR(tr.z, -distance, 1e-12);
        EXPECT_GT(above.y, 0); // world up stays up in view space
        // Left-handed: +X is to the right of +Z with +Y up, so X = Y x Z.
        VEC3D x{lh.m[0][0], lh.m[1][0], lh.m[2][0]}, y{lh.m[0][1], lh.m[1][1], lh.m[2][1]},
            z{lh.m[0][2], lh.m[1][2], lh.m[2][2]};
        // The view axes are read from the columns, since a row vector times the matrix yields its
        // dot product with each column.
        VEC3D yz = Vec3CrossD(y, z);
        EXPECT_NEAR(yz.x, x.x, 1e-12);
        EXPECT_NEAR(yz.z, x.z, 1e-12);
    }
    MAT4 l, r;
    VEC3 eye{0, 0, -5}, target{0, 0, 0}, up{0, 1, 0};
    // The eye sits 5 behind the origin and already looks along +Z, so the rotation is the identity
    // and the origin ends up 5 ahead.
    Mat4LookAtLHOut(&l, &eye, &target, &up);
    Mat4LookAtRHOut(&r, &eye, &target, &up);
    MAT4 expected = Identity4<MAT4>();
    expected.m[3][2] = 5;
    ExpectMatNear(l, expected, 0);
    // Turning the view axis round to keep it right-handed flips the side axis too, so x and z both
    // change sign while y stays.
    EXPECT_EQ(r.m[0][0], -1);
    EXPECT_EQ(r.m[2][2], -1);
    EXPECT_EQ(r.m[3][2], -5);
}

TEST(MathViews, ViewAnglesLookAlongTheTurnedXAxis)
{
    MAT4 m;
    VEC3 eye{0, 0, 0};
    Mat4ViewAnglesOut(&m, &eye, 0, 0);
    // At zero angles the view looks along world +X, and world +Z lies to the left, at view x = -1.
    ExpectVec(Point(m, {1, 0, 0}), 0, 0, 1);
    ExpectVec(Point(m, {0, 0, 1}), -1, 0, 0);
    struct Case {
        double h, v;
        VEC3D direction;
    };
    // The direction is (cos h * cos v, sin v, sin h * cos v). For h = Pi and v = 0.3 that gives
    // (-cos 0.3, sin 0.3, 0).
    const Case cases[] = {{Pi / 2, 0, {0, 0, 1}}, {0, Pi / 4, {std::sqrt(0.5), std::sqrt(0.5), 0}},
                          {-Pi / 2, 0, {0, 0, -1}}, {Pi, 0.3, {-std::cos(0.3), std::sin(0.3), 0}}};
    for (const Case& k : cases) {
        MAT4D d;
        VEC3D e{1, 2, 3};
        Mat4ViewAnglesOutD(&d, &e, k.h, k.v);
        // A point 2 units from the eye along the expected direction must land at (0, 0, 2). The
        // eye is away from the origin so that the translation row is tested too.
        VEC4D ahead = Apply(d, {e.x + 2 * k.direction.x, e.y + 2 * k.direction.y, e.z + 2 * k.direction.z, 1});
        EXPECT_NEAR(ahead.x, 0, 1e-12);
        EXPECT_NEAR(ahead.y, 0, 1e-12);
        EXPECT_NEAR(ahead.z, 2, 1e-12);
    }
}

// One rotation order with its double and float builder and extractor. The functions take the
// angles as x, y, z whatever the order is; axes tells which of them is applied when, with 0, 1, 2
// for X, Y, Z.
struct EulerForm {
    const char* name;
    int (*build)(MAT4D*, double, double, double);
    int (*extract)(const MAT4D*, double*, double*, double*);
    int (*buildF)(MAT4*, float, float, float);
    int (*extractF)(const MAT4*, float*, float*, float*);
    int axes[3]; // applied first, middle, last
};

const EulerForm EulerForms[] = {
    {"XYZ", Mat4RotationXYZOutD, Mat4ToEulerXYZD, Mat4RotationXYZOut, Mat4ToEulerXYZ, {0, 1, 2}},
    {"XZY", Mat4RotationXZYOutD, Mat4ToEulerXZYD, Mat4RotationXZYOut, Mat4ToEulerXZY, {0, 2, 1}},
    {"YXZ", Mat4RotationYXZOutD, Mat4ToEulerYXZD, Mat4RotationYXZOut, Mat4ToEulerYXZ, {1, 0, 2}},
    {"YZX", Mat4RotationYZXOutD, Mat4ToEulerYZXD, Mat4RotationYZXOut, Mat4ToEulerYZX, {1, 2, 0}},
    {"ZXY", Mat4RotationZXYOutD, Mat4ToEulerZXYD, Mat4RotationZXYOut, Mat4ToEulerZXY, {2, 0, 1}},
    {"ZYX", Mat4RotationZYXOutD, Mat4ToEulerZYXD, Mat4RotationZYXOut, Mat4ToEulerZYX, {2, 1, 0}},
};

MAT4D AxisRotationD(int axis, double angle)
{
    // The axis must be 0, 1 or 2, because for another value no builder fills m.
    MAT4D m;
    if (axis == 0) Mat4RotationXOutD(&m, angle);
    if (axis == 1) Mat4RotationYOutD(&m, angle);
    if (axis == 2) Mat4RotationZOutD(&m, angle);
    return m;
}

TEST(MathEuler, BuildersAreTheProductsInTheirOrder)
{
    std::mt19937 random(41);
    std::uniform_real_distribution<double> angle(-Pi, Pi);
    for (const EulerForm& form : EulerForms) {
        for (int i = 0; i < 50; i++) {
            double a[3] = {angle(random), angle(random), angle(random)};
            MAT4D built;
            form.build(&built, a[0], a[1], a[2]);
            // The angles are stored by axis and not by order of use, so they are looked up through
            // axes. For ZXY the product is Z(a[2]) * X(a[0]) * Y(a[1]).
            MAT4D product = AxisRotationD(form.axes[0], a[form.axes[0]]);
            product = Mat4GetMultiplyD(product, AxisRotationD(form.axes[1], a[form.axes[1]]));
            product = Mat4GetMultiplyD(product, AxisRotationD(form.axes[2], a[form.axes[2]]));
            ExpectMatNear(built, product, 1e-15);
            MAT4 builtF, productF;
            form.buildF(&builtF, static_cast<float>(a[0]), static_cast<float>(a[1]), static_cast<float>(a[2]));
            // The product is computed in double and narrowed once, so the float tolerance has to
            // cover only the rounding of the float builder.
            Mat4DToMat4Out(&productF, &product);
            ExpectMatNear(builtF, productF, 1e-6);
        }
    }
}

TEST(MathEuler, AnglesComeBackOutInEveryOrder)
{
    std::mt19937 random(43);
    // Staying inside pi/2 on both sides keeps the middle angle away from the lock and makes the
    // three angles unique, so they can be compared directly.
    std::uniform_real_distribution<double> angle(-1.5, 1.5);
    for (const EulerForm& form : EulerForms) {
        SCOPED_TRACE(form.name);
        for (int i = 0; i < 100; i++) {
            double a[3] = {angle(random), angle(random), angle(random)};
            MAT4D m;
            form.build(&m, a[0], a[1], a[2]);
            double x, y, z;
            EXPECT_EQ(form.extract(&m, &x, &y, &z), 0);
            EXPECT_NEAR(x, a[0], 1e-9);
            EXPECT_NEAR(y, a[1], 1e-9);
            EXPECT_NEAR(z, a[2], 1e-9);
            MAT4 f;
            form.buildF(&f, static_cast<float>(a[0]), static_cast<float>(a[1]), static_cast<float>(a[2]));
            float fx, fy, fz;
            if (form.extractF(&f, &fx, &fy, &fz) != 0) continue; // middle angle within the float lock band
            // Near 1.5 the cosine of the middle angle is only about 0.07, so float rounding weighs
            // far more on the recovered angles than on the matrix elements.
            EXPECT_NEAR(fx, a[0], 2e-3);
            EXPECT_NEAR(fy, a[1], 2e-3);
            EXPECT_NEAR(fz, a[2], 2e-3);
        }
        // First and last angles beyond pi/2 come back as other angles of the same rotation.
        MAT4D m, rebuilt;
        // The order decides which of these is the middle angle. For YXZ it is x = 2.5, which has
        // the same sine as pi - 2.5 = 0.6416, so the angles may differ and only the matrices are
        // compared.
        form.build(&m, 2.5, -0.4, -2.8);
        double x, y, z;
        form.extract(&m, &x, &y, &z);
        form.build(&rebuilt, x, y, z);
        ExpectMatNear(rebuilt, m, 1e-12);
    }
}

TEST(MathEuler, GimbalLockSetsTheFirstAngleToZeroAndKeepsTheRotation)
{
    for (const EulerForm& form : EulerForms) {
        SCOPED_TRACE(form.name);
        for (double middle : {Pi / 2, -Pi / 2}) {
            double a[3] = {0.7, -0.3, 0.4};
            // The list position of the middle angle depends on the order, so its placeholder is
            // overwritten through axes.
            a[form.axes[1]] = middle;
            MAT4D m;
            form.build(&m, a[0], a[1], a[2]);
            double out[3];
            // The -1 reports the lock but does not mean that the outputs are missing: all three
            // angles are still written.
            EXPECT_EQ(form.extract(&m, &out[0], &out[1], &out[2]), -1);
            EXPECT_EQ(out[form.axes[0]], 0);
            EXPECT_NEAR(out[form.axes[1]], middle, 1e-15);
            // In the lock the first and last rotations share one axis, so a single angle can carry
            // both. The rebuilt matrix proves that nothing was lost by zeroing the first.
            MAT4D rebuilt;
            form.build(&rebuilt, out[0], out[1], out[2]);
            ExpectMatNear(rebuilt, m, 1e-12);
            MAT4 f;
            form.buildF(&f, static_cast<float>(a[0]), static_cast<float>(a[1]), static_cast<float>(a[2]));
            float fo[3];
            // Null outputs are accepted, so a caller can ask only whether the matrix is in the
            // lock.
            EXPECT_EQ(form.extractF(&f, nullptr, nullptr, nullptr), -1);
            EXPECT_EQ(form.extractF(&f, &fo[0], &fo[1], &fo[2]), -1);
            // The float version returns a constant for the middle angle, so the comparison is
            // exact.
            EXPECT_EQ(fo[form.axes[1]], middle > 0 ? 1.5707964f : -1.5707964f);
        }
    }
    // XYZ with y = pi/2: z comes back as z - x.
    MAT4D m;
    // With y at a quarter turn, x and z act about the same line in opposite senses, which leaves
    // 0.9 - 0.2 = 0.7.
    Mat4RotationXYZOutD(&m, 0.2, Pi / 2, 0.9);
    double x, y, z;
    Mat4ToEulerXYZD(&m, &x, &y, &z);
    EXPECT_NEAR(z, 0.7, 1e-12);
}

TEST(MathEuler, LockBandAndSmallCosinePath)
{
    // The lock element m[0][2] of XYZ is -sin y; set it directly.
    MAT4 m = Identity4<MAT4>();
    m.m[0][2] = 0.99999f;
    // The limit itself still counts as unlocked; 0.999995 just above it is locked. The matrix need
    // not be a real rotation, because only the return code is looked at.
    EXPECT_EQ(Mat4ToEulerXYZ(&m, nullptr, nullptr, nullptr), 0);
    m.m[0][2] = 0.999995f;
    EXPECT_EQ(Mat4ToEulerXYZ(&m, nullptr, nullptr, nullptr), -1);
    // The band also ends on its far side: a sine that is slightly larger than 1 in size is not
    // reported as a lock.
    m.m[0][2] = -1.000001f;
    EXPECT_EQ(Mat4ToEulerXYZ(&m, nullptr, nullptr, nullptr), 0);

    MAT4D z;
    // The middle angle of ZXY is x = 0.3, so there is no lock. The first angle, z, has a cosine of
    // about 6e-17, and a plain division by it would ruin the result.
    Mat4RotationZXYOutD(&z, 0.3, 0.2, Pi / 2);
    double ax, ay, az;
    EXPECT_EQ(Mat4ToEulerZXYD(&z, &ax, &ay, &az), 0);
    EXPECT_NEAR(ax, 0.3, 1e-12);
    EXPECT_NEAR(ay, 0.2, 1e-12);
    EXPECT_NEAR(az, Pi / 2, 1e-12);
    MAT4 identity = Identity4<MAT4>();
    // Starting from 1 shows that the zeros below were really written.
    float fx = 1, fy = 1, fz = 1;
    EXPECT_EQ(Mat4ToEulerXYZ(&identity, &fx, &fy, &fz), 0);
    EXPECT_EQ(fx, 0);
    EXPECT_EQ(fy, 0);
    EXPECT_EQ(fz, 0);
}

VEC3D Turn(const MAT4D& m, VEC3D v)
{
    // With w = 0 the translation row drops out, as is right for directions.
    VEC4D r = Apply(m, {v.x, v.y, v.z, 0});
    return VEC3D{r.x, r.y, r.z};
}

void ExpectRotation(const MAT4D& m, double tolerance)
{
    // A matrix times its transpose is the identity only if its rows are perpendicular and of unit
    // length. Row 3 is included, so a leftover translation fails as well.
    MAT4D product = Mat4GetMultiplyD(m, Mat4GetTransposeD(m));
    ExpectMatNear(product, Identity4<MAT4D>(), tolerance);
    VEC3D r0{m.m[0][0], m.m[0][1], m.m[0][2]}, r1{m.m[1][0], m.m[1][1], m.m[1][2]},
        r2{m.m[2][0], m.m[2][1], m.m[2][2]};
    // A mirror such as diag(-1, 1, 1) passes the first check too. The triple product of the rows
    // is its determinant, -1, and tells it apart from a rotation.
    EXPECT_NEAR(Vec3DotD(Vec3CrossD(r0, r1), r2), 1, tolerance);
}

TEST(MathValueMatrices, RotationAboutAnAxisMatchesRodriguesFormula)
{
    std::mt19937 random(51);
    std::uniform_real_distribution<double> value(-3, 3);
    for (int i = 0; i < 300; i++) {
        VEC3D axis{value(random), value(random), value(random)};
        if (i % 10 == 0) axis = VEC3D{0.001 * axis.x, 4, 0.001 * axis.z}; // near the Y axis: the other frame
        double angle = value(random);
        MAT4D m = Mat4GetRotationAxisD(axis, angle);
        ExpectRotation(m, 1e-12);
        VEC3D v{value(random), value(random), value(random)};
        double length = std::sqrt(Vec3LengthSqD(axis));
        // The axis is drawn with arbitrary length and the function gets it as it is, but the
        // formula needs a unit vector.
        VEC3D n = Vec3ScaleD(axis, 1 / length);
        double c = std::cos(angle), s = std::sin(angle);
        VEC3D expected = Vec3AddD(Vec3AddD(Vec3ScaleD(v, c), Vec3ScaleD(Vec3CrossD(n, v), s)),
                                  Vec3ScaleD(n, Vec3DotD(n, v) * (1 - c)));
        VEC3D turned = Turn(m, v);
        EXPECT_NEAR(turned.x, expected.x, 1e-12);
        EXPECT_NEAR(turned.y, expected.y, 1e-12);
        EXPECT_NEAR(turned.z, expected.z, 1e-12);
    }
    // A length of 5 must not matter, and the turn goes the same way as Mat4RotationYOut: Z to X
    // and X to -Z.
    MAT4 y = Mat4GetRotationAxis({0, 5, 0}, static_cast<float>(Pi / 2));
    ExpectVec(Vec3TransformNoTranslation({0, 0, 1}, y), 1, 0, 0);
    ExpectVec(Vec3TransformNoTranslation({1, 0, 0}, y), 0, 0, -1);
}

TEST(MathValueMatrices, RotationBetweenTurnsOneDirectionOntoTheOther)
{
    std::mt19937 random(53);
    std::uniform_real_distribution<double> value(-3, 3);
    auto check = [](VEC3D from, VEC3D to) {
        MAT4D m = Mat4GetRotationBetweenD(from, to);
        ExpectRotation(m, 1e-9);
        // A rotation keeps lengths, so both directions are normalized before they are compared.
        VEC3D turned = Turn(m, Vec3GetNormalizedD(from));
        VEC3D target = Vec3GetNormalizedD(to);
        EXPECT_NEAR(turned.x, target.x, 1e-6) << from.x << " " << from.y << " " << from.z;
        EXPECT_NEAR(turned.y, target.y, 1e-6);
        EXPECT_NEAR(turned.z, target.z, 1e-6);
        MAT4 f = Mat4GetRotationBetween(Vec3DToVec3(from), Vec3DToVec3(to));
        VEC3 turnedF = Vec3TransformNoTranslation(Vec3GetNormalized(Vec3DToVec3(from)), f);
        EXPECT_NEAR(turnedF.x, target.x, 1e-3);
        EXPECT_NEAR(turnedF.y, target.y, 1e-3);
        EXPECT_NEAR(turnedF.z, target.z, 1e-3);
    };
    for (int i = 0; i < 200; i++) {
        VEC3D from{value(random), value(random), value(random)};
        VEC3D to{value(random), value(random), value(random)};
        check(from, to);
        // A half turn has no unique axis, so the check asks only for a rotation that ends on the
        // target and leaves the choice of axis open.
        check(from, Vec3ScaleD(from, -2.5)); // opposite directions: a half turn
        check(from, Vec3ScaleD(from, 0.5));  // equal directions: no turn
    }
    // The last pair is not opposite but short: a length of 0.001 squares to 1e-6, still above the
    // 1e-7 below which a float vector counts as having no length.
    const VEC3D opposite[][2] = {{{1, 0, 0}, {-1, 0, 0}}, {{0, 1, 0}, {0, -1, 0}}, {{0, 0, 2}, {0, 0, -1}},
                                 {{-3, 0, 0}, {1, 0, 0}}, {{0.001, 0, 0}, {0, 0.001, 0}}};
    for (const auto& pair : opposite) check(pair[0], pair[1]);
    MAT4D same = Mat4GetRotationBetweenD({0, 0, 1}, {0, 0, 1});
    ExpectMatNear(same, Identity4<MAT4D>(), 1e-15);
}

TEST(MathValueMatrices, ScaleFactorsAxesAndRotationPart)
{
    // The factors are the lengths of the columns. Scaling first and then turning X onto Y moves
    // the 2 into the second column and the 3 into the first. With the rotation first, the columns
    // keep 2, 3, 4.
    VEC3 a = Mat4GetScaleFactors(Mat4GetMultiply(Mat4GetScaling({2, 3, 4}), Mat4GetRotationZ(static_cast<float>(Pi / 2))));
    ExpectVec(a, 3, 2, 4, 1e-6);
    VEC3 b = Mat4GetScaleFactors(Mat4GetMultiply(Mat4GetRotationZ(static_cast<float>(Pi / 2)), Mat4GetScaling({2, 3, 4})));
    ExpectVec(b, 2, 3, 4, 1e-6);
    // The origin is moved to (1, 0, 0) first and then turned about Z onto (0, 1, 0).
    ExpectVec(Point(Mat4GetMultiply(Mat4GetTranslation({1, 0, 0}), Mat4GetRotationZ(static_cast<float>(Pi / 2))),
                    {0, 0, 0}),
              0, 1, 0);

    std::mt19937 random(57);
    std::uniform_real_distribution<double> value(-3, 3);
    for (int i = 0; i < 50; i++) {
        // Rows taken from a rotation are perpendicular unit vectors, so they can serve as the axes
        // of a rigid frame.
        MAT4D r = Mat4GetRotationAxisD({value(random), value(random), value(random)}, value(random));
        VEC3D x{r.m[0][0], r.m[0][1], r.m[0][2]}, y{r.m[1][0], r.m[1][1], r.m[1][2]}, z{r.m[2][0], r.m[2][1], r.m[2][2]};
        VEC3D p{value(random), value(random), value(random)};
        MAT4D product = Mat4GetMultiplyD(Mat4GetFromAxesInverseD(x, y, z, p), Mat4GetFromAxesD(x, y, z, p));
        ExpectMatNear(product, Identity4<MAT4D>(), 1e-12);
    }
    // With the world axes as frame, the inverse only has to undo the position, so row 3 is its
    // negative.
    MAT4 inv = Mat4GetFromAxesInverse({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 2, 3});
    EXPECT_EQ(inv.m[3][0], -1);
    EXPECT_EQ(inv.m[3][1], -2);
    EXPECT_EQ(inv.m[3][2], -3);

    MAT4 m = Mat4GetRotationX(0.4f);
    // Column 3, the translation and the corner are filled with values that a rotation does not
    // have. The rotation part must drop them all and keep the upper 3 by 3 block bit for bit.
    for (int r = 0; r < 3; r++) m.m[r][3] = 0.5f;
    m.m[3][0] = 7, m.m[3][1] = 8, m.m[3][2] = 9, m.m[3][3] = 2;
    MAT4 part = Mat4GetRotationPart(m);
    MAT4 expected = Mat4GetRotationX(0.4f);
    ExpectMatNear(part, expected, 0);
    ExpectMatNear(Mat4GetIdentityD(), Identity4<MAT4D>(), 0);
}

} // namespace
