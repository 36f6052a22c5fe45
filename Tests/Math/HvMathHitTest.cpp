// Distances and hit tests against reference computations of this file: closed
// forms for a point, golden-section searches along a segment (the distance to a
// convex set is convex along a line) and slab clipping for boxes, on seeded
// random cases in both precisions, plus the degenerate and boundary cases.
#include <gtest/gtest.h>

#include "HvMath.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>

using namespace Harvo;

namespace {

// ---- Both precisions behind one set of names.
int SegmentPoint(const VEC3* a, const VEC3* b, const VEC3* p, SEGMENT_POINT_RESULT* r)
{
    // The argument type selects the overload, so a typed test body calls one name and reaches the
    // float function with VEC3 arguments and its D counterpart with VEC3D ones. A wrapper that
    // forwarded to the wrong precision would not compile without a conversion, because the record
    // pointers differ in type too.
    return Geom_SegmentPoint(a, b, p, r);
}
int SegmentPoint(const VEC3D* a, const VEC3D* b, const VEC3D* p, SEGMENT_POINT_RESULTD* r)
{
    return Geom_SegmentPointD(a, b, p, r);
}
float SegmentPointDistSq(VEC3 a, VEC3 b, VEC3 p) { return Geom_SegmentPointDistSq(a, b, p); }
double SegmentPointDistSq(VEC3D a, VEC3D b, VEC3D p) { return Geom_SegmentPointDistSqD(a, b, p); }
float SegmentPointDistance(VEC3 a, VEC3 b, VEC3 p) { return Geom_SegmentPointDistance(a, b, p); }
double SegmentPointDistance(VEC3D a, VEC3D b, VEC3D p) { return Geom_SegmentPointDistanceD(a, b, p); }
VEC3 ClosestOnSegment(VEC3 p, VEC3 a, VEC3 b, float* t) { return Geom_ClosestPointOnSegment(p, a, b, t); }
VEC3D ClosestOnSegment(VEC3D p, VEC3D a, VEC3D b, double* t) { return Geom_ClosestPointOnSegmentD(p, a, b, t); }
void SegmentSegment(const VEC3* a0, const VEC3* a1, const VEC3* b0, const VEC3* b1, SEGMENT_SEGMENT_RESULT* r)
{
    Geom_SegmentSegment(a0, a1, b0, b1, r);
}
void SegmentSegment(const VEC3D* a0, const VEC3D* a1, const VEC3D* b0, const VEC3D* b1, SEGMENT_SEGMENT_RESULTD* r)
{
    Geom_SegmentSegmentD(a0, a1, b0, b1, r);
}
float SegmentSegmentDistSq(VEC3 a0, VEC3 a1, VEC3 b0, VEC3 b1) { return Geom_SegmentSegmentDistSq(a0, a1, b0, b1); }
double SegmentSegmentDistSq(VEC3D a0, VEC3D a1, VEC3D b0, VEC3D b1)
{
    return Geom_SegmentSegmentDistSqD(a0, a1, b0, b1);
}
float SegmentSegmentDistance(VEC3 a0, VEC3 a1, VEC3 b0, VEC3 b1)
{
    return Geom_SegmentSegmentDistance(a0, a1, b0, b1);
}
double SegmentSegmentDistance(VEC3D a0, VEC3D a1, VEC3D b0, VEC3D b1)
{
    return Geom_SegmentSegmentDistanceD(a0, a1, b0, b1);
}
void Barycentric(const VEC3* a, const VEC3* b, const VEC3* c, const VEC3* p, float* w1, float* w2, float* w3)
{
    Geom_TriangleBarycentric(a, b, c, p, w1, w2, w3);
}
void Barycentric(const VEC3D* a, const VEC3D* b, const VEC3D* c, const VEC3D* p, double* w1, double* w2, double* w3)
{
    Geom_TriangleBarycentricD(a, b, c, p, w1, w2, w3);
}
VEC3 ClosestOnTriangle(VEC3 p, VEC3 a, VEC3 b, VEC3 c) { return Geom_ClosestPointOnTriangle(p, a, b, c); }
VEC3D ClosestOnTriangle(VEC3D p, VEC3D a, VEC3D b, VEC3D c) { return Geom_ClosestPointOnTriangleD(p, a, b, c); }
int TrianglePoint(const VEC3* a, const VEC3* b, const VEC3* c, const VEC3* p, TRIANGLE_POINT_RESULT* r)
{
    return Geom_TrianglePoint(a, b, c, p, r);
}
int TrianglePoint(const VEC3D* a, const VEC3D* b, const VEC3D* c, const VEC3D* p, TRIANGLE_POINT_RESULTD* r)
{
    return Geom_TrianglePointD(a, b, c, p, r);
}
float TrianglePointDistSq(VEC3 a, VEC3 b, VEC3 c, VEC3 p) { return Geom_TrianglePointDistSq(a, b, c, p); }
double TrianglePointDistSq(VEC3D a, VEC3D b, VEC3D c, VEC3D p) { return Geom_TrianglePointDistSqD(a, b, c, p); }
// The result record comes first here, unlike the Geom_ wrappers, where it comes last. The weight
// pointers may be null, as the in-plane test below passes them, and crossingOnly selects the
// stricter test that ignores mere touching.
void LineTriangleCore(SEGMENT_HIT* r, VEC3 s, VEC3 e, VEC3 a, VEC3 b, VEC3 c, float* w1, float* w2, float* w3,
                      int crossingOnly)
{
    HitCheck_LineTriangleCore(r, s, e, a, b, c, w1, w2, w3, crossingOnly);
}
void LineTriangleCore(SEGMENT_HITD* r, VEC3D s, VEC3D e, VEC3D a, VEC3D b, VEC3D c, double* w1, double* w2,
                      double* w3, int crossingOnly)
{
    HitCheck_LineTriangleCoreD(r, s, e, a, b, c, w1, w2, w3, crossingOnly);
}
SEGMENT_HIT LineTriangle(VEC3 s, VEC3 e, VEC3 a, VEC3 b, VEC3 c) { return HitCheck_LineTriangle(s, e, a, b, c); }
SEGMENT_HITD LineTriangle(VEC3D s, VEC3D e, VEC3D a, VEC3D b, VEC3D c) { return HitCheck_LineTriangleD(s, e, a, b, c); }
SEGMENT_HIT LineCube(VEC3 s, VEC3 e, VEC3 c1, VEC3 c2) { return HitCheck_LineCube(s, e, c1, c2); }
SEGMENT_HITD LineCube(VEC3D s, VEC3D e, VEC3D c1, VEC3D c2) { return HitCheck_LineCubeD(s, e, c1, c2); }
void SegmentTriangle(const VEC3* s0, const VEC3* s1, const VEC3* a, const VEC3* b, const VEC3* c,
                     SEGMENT_TRIANGLE_RESULT* r)
{
    Geom_SegmentTriangle(s0, s1, a, b, c, r);
}
void SegmentTriangle(const VEC3D* s0, const VEC3D* s1, const VEC3D* a, const VEC3D* b, const VEC3D* c,
                     SEGMENT_TRIANGLE_RESULTD* r)
{
    Geom_SegmentTriangleD(s0, s1, a, b, c, r);
}
float SegmentTriangleDistSqCore(VEC3 s0, VEC3 s1, VEC3 a, VEC3 b, VEC3 c, int* hit)
{
    return Geom_SegmentTriangleDistSqCore(s0, s1, a, b, c, hit);
}
double SegmentTriangleDistSqCore(VEC3D s0, VEC3D s1, VEC3D a, VEC3D b, VEC3D c, int* hit)
{
    return Geom_SegmentTriangleDistSqCoreD(s0, s1, a, b, c, hit);
}
float SegmentTriangleDistance(VEC3 s0, VEC3 s1, VEC3 a, VEC3 b, VEC3 c)
{
    return Geom_SegmentTriangleDistance(s0, s1, a, b, c);
}
double SegmentTriangleDistance(VEC3D s0, VEC3D s1, VEC3D a, VEC3D b, VEC3D c)
{
    return Geom_SegmentTriangleDistanceD(s0, s1, a, b, c);
}
float TriangleTriangleDistance(VEC3 a, VEC3 b, VEC3 c, VEC3 d, VEC3 e, VEC3 f)
{
    return Geom_TriangleTriangleDistance(a, b, c, d, e, f);
}
double TriangleTriangleDistance(VEC3D a, VEC3D b, VEC3D c, VEC3D d, VEC3D e, VEC3D f)
{
    return Geom_TriangleTriangleDistanceD(a, b, c, d, e, f);
}
int TriangleTriangle(VEC3 a, VEC3 b, VEC3 c, VEC3 d, VEC3 e, VEC3 f) { return HitCheck_TriangleTriangle(a, b, c, d, e, f); }
int TriangleTriangle(VEC3D a, VEC3D b, VEC3D c, VEC3D d, VEC3D e, VEC3D f)
{
    return HitCheck_TriangleTriangleD(a, b, c, d, e, f);
}
int TriangleTriangle2D(VEC3 a, VEC3 b, VEC3 c, VEC3 d, VEC3 e, VEC3 f)
{
    return HitCheck_TriangleTriangle2D(a, b, c, d, e, f);
}
int TriangleTriangle2D(VEC3D a, VEC3D b, VEC3D c, VEC3D d, VEC3D e, VEC3D f)
{
    return HitCheck_TriangleTriangle2DD(a, b, c, d, e, f);
}
int SphereSphere(VEC3 a, float r, VEC3 b, float s) { return HitCheck_SphereSphere(a, r, b, s); }
int SphereSphere(VEC3D a, double r, VEC3D b, double s) { return HitCheck_SphereSphereD(a, r, b, s); }
int SphereCapsule(VEC3 c, float r, VEC3 s, VEC3 e, float rc) { return HitCheck_SphereCapsule(c, r, s, e, rc); }
int SphereCapsule(VEC3D c, double r, VEC3D s, VEC3D e, double rc) { return HitCheck_SphereCapsuleD(c, r, s, e, rc); }
int SphereTriangle(VEC3 c, float r, VEC3 a, VEC3 b, VEC3 d) { return HitCheck_SphereTriangle(c, r, a, b, d); }
int SphereTriangle(VEC3D c, double r, VEC3D a, VEC3D b, VEC3D d) { return HitCheck_SphereTriangleD(c, r, a, b, d); }
int LineSphere(VEC3 s, VEC3 e, VEC3 c, float r) { return HitCheck_LineSphere(s, e, c, r); }
int LineSphere(VEC3D s, VEC3D e, VEC3D c, double r) { return HitCheck_LineSphereD(s, e, c, r); }
// The apex comes before the base centre and r is the radius at the base. Swapping the two points
// turns the cone upside down without any compile error.
int PointCone(VEC3 p, VEC3 apex, VEC3 base, float r) { return HitCheck_PointCone(p, apex, base, r); }
int PointCone(VEC3D p, VEC3D apex, VEC3D base, double r) { return HitCheck_PointConeD(p, apex, base, r); }
int CapsuleCapsule(VEC3 a, VEC3 b, float r, VEC3 c, VEC3 d, float s) { return HitCheck_CapsuleCapsule(a, b, r, c, d, s); }
int CapsuleCapsule(VEC3D a, VEC3D b, double r, VEC3D c, VEC3D d, double s)
{
    return HitCheck_CapsuleCapsuleD(a, b, r, c, d, s);
}
int CapsuleTriangle(VEC3 s, VEC3 e, float r, VEC3 a, VEC3 b, VEC3 c) { return HitCheck_CapsuleTriangle(s, e, r, a, b, c); }
int CapsuleTriangle(VEC3D s, VEC3D e, double r, VEC3D a, VEC3D b, VEC3D c)
{
    return HitCheck_CapsuleTriangleD(s, e, r, a, b, c);
}

// Maps a scalar type to the vector and result records of its precision, so that a test templated
// on S can declare its locals. Only float and double are specialised; any other scalar fails to
// compile.
template <typename S> struct Records;
template <> struct Records<float> {
    using Vec = VEC3;
    using SegPoint = SEGMENT_POINT_RESULT;
    using SegSeg = SEGMENT_SEGMENT_RESULT;
    using Hit = SEGMENT_HIT;
    using TriPoint = TRIANGLE_POINT_RESULT;
    using SegTri = SEGMENT_TRIANGLE_RESULT;
    static constexpr double Tolerance = 5e-4; // on distances of cases within a few units
};
template <> struct Records<double> {
    using Vec = VEC3D;
    using SegPoint = SEGMENT_POINT_RESULTD;
    using SegSeg = SEGMENT_SEGMENT_RESULTD;
    using Hit = SEGMENT_HITD;
    using TriPoint = TRIANGLE_POINT_RESULTD;
    using SegTri = SEGMENT_TRIANGLE_RESULTD;
    // Compared with distances and positions rather than squared distances, which is why the tests
    // take square roots before they use it.
    static constexpr double Tolerance = 1e-7;
};

// ---- Reference computations in double.
using R3 = VEC3D;

// Widening a float to double is exact, so the reference works on precisely the coordinates the
// tested function received. Building the reference from the unrounded random doubles would mix
// input rounding into the measured error.
R3 ToRef(VEC3 v) { return Vec3ToVec3D(v); }
R3 ToRef(VEC3D v) { return v; }
R3 Add(R3 a, R3 b) { return Vec3AddD(a, b); }
R3 Sub(R3 a, R3 b) { return Vec3SubD(a, b); }
R3 Scale(R3 a, double s) { return Vec3ScaleD(a, s); }
double Dot(R3 a, R3 b) { return Vec3DotD(a, b); }
R3 Cross(R3 a, R3 b) { return Vec3CrossD(a, b); }
double LengthSq(R3 a) { return Vec3LengthSqD(a); }
// The parameter is not clamped: t = 1.02 extrapolates past b, which the flat triangle test uses to
// grow its triangles about their centres.
R3 Lerp(R3 a, R3 b, double t) { return Add(a, Scale(Sub(b, a), t)); }

// Projects p onto the line through a and b, clamps the parameter to the segment and measures from
// there. For a = (0, 0, 0), b = (10, 0, 0), p = (11, 3, 0) the parameter is 110 / 100 = 1.1,
// clamped to 1, and the result is 1 + 9 = 10.
double RefPointSegmentDistSq(R3 p, R3 a, R3 b)
{
    R3 ab = Sub(b, a);
    double l = LengthSq(ab);
    // A zero-length segment would divide by zero; t = 0 then measures the distance to a.
    double t = l > 0 ? Dot(Sub(p, a), ab) / l : 0;
    t = t < 0 ? 0 : t > 1 ? 1 : t;
    return LengthSq(Sub(p, Lerp(a, b, t)));
}

// Minimum of a convex function on [0, 1] by golden-section search.
double MinimizeConvex(const std::function<double(double)>& f)
{
    // The ratio, about 0.618, satisfies ratio * ratio = 1 - ratio. That makes one of the two inner
    // points of a bracket land on an inner point of the shortened bracket, so each step needs a
    // single new evaluation of f.
    const double ratio = (std::sqrt(5.0) - 1) / 2;
    double lo = 0, hi = 1;
    double x1 = hi - ratio * (hi - lo), x2 = lo + ratio * (hi - lo);
    double f1 = f(x1), f2 = f(x2);
    // Each step keeps 0.618 of the bracket, so 90 steps leave about 1.5e-19 of it, finer than
    // doubles near 1 can resolve. More steps would gain nothing.
    for (int i = 0; i < 90; i++) {
        // For a convex f the minimum cannot lie beyond the worse of the two inner points, so that
        // outer part is dropped. On a tie the left part goes, which is still correct because a
        // minimum then lies between the two points. The surviving inner point and its value must
        // be moved before the new point is computed.
        if (f1 < f2) {
            hi = x2, x2 = x1, f2 = f1;
            x1 = hi - ratio * (hi - lo), f1 = f(x1);
        } else {
            lo = x1, x1 = x2, f1 = f2;
            x2 = lo + ratio * (hi - lo), f2 = f(x2);
        }
    }
    // The inner points only creep towards an end of the interval, so a minimum at 0 or 1 is
    // evaluated directly. The result is a value that f takes, so apart from rounding in f it can
    // only be too large, not too small.
    return std::fmin(std::fmin(f1, f2), std::fmin(f(0), f(1)));
}

// The search runs over the first segment only, as the point-to-segment form already solves the
// second one exactly. The square of a convex, nonnegative distance is convex as well, so searching
// on squares is valid. Degenerate segments need no special case: the searched function is then
// constant, or the inner form falls back to a point.
double RefSegmentSegmentDistSq(R3 a0, R3 a1, R3 b0, R3 b1)
{
    return MinimizeConvex([&](double s) { return RefPointSegmentDistSq(Lerp(a0, a1, s), b0, b1); });
}

// Weights by signed sub-triangle areas; the projection onto the plane.
void RefWeights(R3 p, R3 a, R3 b, R3 c, double w[3])
{
    // Each weight belongs to the corner that its sub-triangle leaves out. Moving p along n changes
    // the cross products only by vectors perpendicular to n, which the dot product removes, hence
    // the projection. For the triangle (0, 0, 0), (1, 0, 0), (0, 1, 0) and p = (0.25, 0.25, 1),
    // w[0] = 0.75 * 0.75 - 0.25 * 0.25 = 0.5.
    R3 n = Cross(Sub(b, a), Sub(c, a));
    // This is the squared length of n, that is, the square of twice the area, which matches the
    // numerators since they carry a factor n as well. It is zero for collinear corners, so the
    // callers filter out triangles with a tiny normal first.
    double area = LengthSq(n);
    w[0] = Dot(n, Cross(Sub(b, p), Sub(c, p))) / area;
    w[1] = Dot(n, Cross(Sub(c, p), Sub(a, p))) / area;
    w[2] = Dot(n, Cross(Sub(a, p), Sub(b, p))) / area;
}

// If the projection falls inside the triangle, the perpendicular foot is nearest and the plane
// distance decides. Otherwise the nearest point lies on the outline, and the smallest of the three
// edge distances is the answer.
double RefPointTriangleDistSq(R3 p, R3 a, R3 b, R3 c)
{
    R3 n = Cross(Sub(b, a), Sub(c, a));
    // h is signed by the side of the plane p lies on; squaring it on return drops the sign.
    double h = Dot(Sub(p, a), n) / std::sqrt(LengthSq(n));
    double w[3];
    RefWeights(p, a, b, c, w);
    if (w[0] >= 0 && w[1] >= 0 && w[2] >= 0) return h * h;
    return std::fmin(RefPointSegmentDistSq(p, a, b),
                     std::fmin(RefPointSegmentDistSq(p, b, c), RefPointSegmentDistSq(p, c, a)));
}

double RefSegmentTriangleDistSq(R3 s0, R3 s1, R3 a, R3 b, R3 c)
{
    return MinimizeConvex([&](double t) { return RefPointTriangleDistSq(Lerp(s0, s1, t), a, b, c); });
}

// Two triangles that are apart have a nearest pair with at least one of the points on an edge, and
// two that intersect have an edge of one meeting the other. Testing the three edges of each
// against the whole other triangle therefore covers both situations, at the cost of six searches.
double RefTriangleTriangleDistSq(const R3 a[3], const R3 b[3])
{
    // A start value far above any squared distance of these scenes, so the first edge replaces it.
    double best = 1e300;
    for (int i = 0; i < 3; i++) {
        best = std::fmin(best, RefSegmentTriangleDistSq(a[i], a[(i + 1) % 3], b[0], b[1], b[2]));
        best = std::fmin(best, RefSegmentTriangleDistSq(b[i], b[(i + 1) % 3], a[0], a[1], a[2]));
    }
    return best;
}

// GoogleTest builds a fresh fixture for each test, so each test starts the generator at the same
// seed. The case number in a failure message therefore identifies the same input on a rerun,
// whatever other tests ran before, as long as the standard library stays the same.
template <typename S> class MathGeometry : public ::testing::Test {
protected:
    using V = typename Records<S>::Vec;
    std::mt19937 random{20261216};
    V RandomPoint(double extent = 2)
    {
        // The coordinates are drawn in double and then narrowed, so both precisions draw the same
        // sequence of values and differ only by the rounding to S.
        std::uniform_real_distribution<double> value(-extent, extent);
        // Elements of a braced list are evaluated from left to right, which fixes the draws to x,
        // y, z order. Function call arguments would leave that order open.
        return V{static_cast<S>(value(random)), static_cast<S>(value(random)), static_cast<S>(value(random))};
    }
    static V Make(double x, double y, double z) { return V{static_cast<S>(x), static_cast<S>(y), static_cast<S>(z)}; }
    static double Tol() { return Records<S>::Tolerance; }
    // The tolerance applies to each axis separately, not to the length of the difference. The
    // checks are nonfatal, so all three axes are reported for a bad point.
    static void ExpectPoint(V v, R3 expected, double tolerance)
    {
        EXPECT_NEAR(v.x, expected.x, tolerance);
        EXPECT_NEAR(v.y, expected.y, tolerance);
        EXPECT_NEAR(v.z, expected.z, tolerance);
    }
};

using Precisions = ::testing::Types<float, double>;
// Runs each typed test once for each precision. Inside those tests the fixture is a dependent base
// class, which is why its members are reached through this-> or TestFixture.
TYPED_TEST_SUITE(MathGeometry, Precisions);

TYPED_TEST(MathGeometry, SegmentPointMatchesTheClosedForm)
{
    using S = TypeParam;
    using V = typename TestFixture::V;
    for (int i = 0; i < 2000; i++) {
        // Each fiftieth case collapses the segment to a point, which gives 40 of the 2000 cases.
        V a = this->RandomPoint(), b = i % 50 == 0 ? a : this->RandomPoint(), p = this->RandomPoint();
        typename Records<S>::SegPoint r;
        // The call must return 0 for a collapsed segment too.
        EXPECT_EQ(SegmentPoint(&a, &b, &p, &r), 0);
        double expected = RefPointSegmentDistSq(ToRef(p), ToRef(a), ToRef(b));
        EXPECT_NEAR(std::sqrt(r.DistanceSq), std::sqrt(expected), this->Tol());
        EXPECT_GE(r.T, 0);
        EXPECT_LE(r.T, 1);
        // Checks that the reported position agrees with the reported parameter, independently of
        // whether the distance is right.
        this->ExpectPoint(r.Position, Lerp(ToRef(a), ToRef(b), r.T), this->Tol());
        // An error of d in a distance D becomes about 2 * D * d in its square, and 2 * D is at
        // most 1 + D * D. Scaling the tolerance this way keeps it equally strict for near and far
        // points.
        EXPECT_NEAR(SegmentPointDistSq(a, b, p), r.DistanceSq, this->Tol() * (1 + r.DistanceSq));
        EXPECT_NEAR(SegmentPointDistance(a, b, p), std::sqrt(r.DistanceSq), this->Tol());
    }
}

TYPED_TEST(MathGeometry, ClosestPointOnSegmentMarksFeetOutsideTheSegment)
{
    using S = TypeParam;
    using V = typename TestFixture::V;
    struct Case {
        double px, py;
        double expectedX, t;
    };
    // The parameter doubles as a marker. A foot on the segment, ends included, gives its true
    // parameter: x = 5 gives 0.5, x = 0 gives 0 and x = 10 gives 1. A foot before a gives -2 and
    // one beyond b gives 2, while the returned point is the clamped end. This differs from
    // SegmentPoint, whose T stays in 0 to 1.
    const Case cases[] = {{5, 3, 5, 0.5}, {0, 3, 0, 0}, {-1, 3, 0, -2}, {11, 3, 10, 2}, {10, -1, 10, 1}};
    const V a = this->Make(0, 0, 0), b = this->Make(10, 0, 0);
    for (const Case& k : cases) {
        // A value outside the possible results, so an output left unwritten shows up in the
        // comparison.
        S t = 99;
        V nearest = ClosestOnSegment(this->Make(k.px, k.py, 0), a, b, &t);
        EXPECT_EQ(t, static_cast<S>(k.t)) << k.px;
        this->ExpectPoint(nearest, {k.expectedX, 0, 0}, 1e-6);
    }
    S t = 99;
    V p = this->Make(1, 2, 3);
    ClosestOnSegment(p, a, a, &t);
    EXPECT_EQ(t, 0); // a zero-length segment
    typename Records<S>::SegPoint r;
    SegmentPoint(&a, &a, &p, &r);
    EXPECT_EQ(r.T, 0);
    // With both ends at the origin the distance is that of the point (1, 2, 3) itself: 1 + 4 + 9 =
    // 14.
    EXPECT_NEAR(r.DistanceSq, 14, 1e-5);
    ClosestOnSegment(p, a, b, static_cast<S*>(nullptr)); // no parameter output
}

TYPED_TEST(MathGeometry, SegmentSegmentMatchesTheReferenceSearch)
{
    using S = TypeParam;
    using V = typename TestFixture::V;
    for (int i = 0; i < 2000; i++) {
        V a0 = this->RandomPoint(), a1 = this->RandomPoint(), b0 = this->RandomPoint(), b1 = this->RandomPoint();
        // Half of the cases take one of five special forms, 200 each, and the rest stay general.
        // The special forms are where the two nearest-point equations lose their unique solution
        // or a segment has no direction.
        switch (i % 10) {
        case 0: a1 = a0; break;                                                  // first degenerate
        case 1: b1 = b0; break;                                                  // second degenerate
        case 2: a1 = a0, b1 = b0; break;                                         // both
        case 3: b1 = Vec_Add(b0, Vec_Sub(a1, a0)); break;                        // parallel
        // The second segment covers the stretch from 0.5 to 1.7 of the first, so the two overlap
        // and the distance is near zero. Rounding to S may push the points slightly off the common
        // line, and the reference sees the same rounded points.
        case 4: b0 = Vec_Add(a0, Vec_Scale(Vec_Sub(a1, a0), static_cast<S>(0.5)));
                b1 = Vec_Add(a0, Vec_Scale(Vec_Sub(a1, a0), static_cast<S>(1.7))); break; // collinear overlap
        default: break;
        }
        typename Records<S>::SegSeg r;
        SegmentSegment(&a0, &a1, &b0, &b1, &r);
        double expected = RefSegmentSegmentDistSq(ToRef(a0), ToRef(a1), ToRef(b0), ToRef(b1));
        // A fatal check, so the first bad case ends the test instead of flooding the log with
        // follow-up failures.
        ASSERT_NEAR(std::sqrt(r.DistanceSq), std::sqrt(expected), this->Tol()) << "case " << i;
        EXPECT_GE(r.SegmentAT, 0);
        EXPECT_LE(r.SegmentAT, 1);
        EXPECT_GE(r.SegmentBT, 0);
        EXPECT_LE(r.SegmentBT, 1);
        // The positions are checked against their own parameters and not against a reference pair,
        // because parallel or overlapping segments have many equally near pairs and any of them is
        // acceptable here.
        this->ExpectPoint(r.SegmentAPosition, Lerp(ToRef(a0), ToRef(a1), r.SegmentAT), this->Tol());
        this->ExpectPoint(r.SegmentBPosition, Lerp(ToRef(b0), ToRef(b1), r.SegmentBT), this->Tol());
        // Exact equality: the short form has to give the very same value as the full record, not
        // merely a close one.
        EXPECT_EQ(SegmentSegmentDistSq(a0, a1, b0, b1), r.DistanceSq);
        EXPECT_NEAR(SegmentSegmentDistance(a0, a1, b0, b1), std::sqrt(r.DistanceSq), 1e-6);
    }
}

// Long segments within rounding of parallel: the solution of the two nearest-point
// equations is noise there (in float, 100-unit segments came out tens of units apart
// where they lie under one apart), so the parallel answer is taken where it is nearer.
TYPED_TEST(MathGeometry, SegmentSegmentNearlyParallelLongSegmentsKeepTheirDistance)
{
    using S = TypeParam;
    using V = typename TestFixture::V;
    for (double tilt : {1e-3, 1e-6}) {
        for (int i = 0; i < 300; i++) {
            V a0 = this->RandomPoint(10), direction = this->RandomPoint(1), offset = this->RandomPoint(0.5);
            // Gives the random direction a length of 100 units, so that tiny changes at the far
            // end mean very small angles.
            direction = Vec_Scale(direction, static_cast<S>(100 / std::sqrt(Vec_Dot(direction, direction))));
            V a1 = Vec_Add(a0, direction);
            // Slides the second segment along the first by 0 to 0.6 of its length, so the pair
            // overlaps to differing degrees and the nearest points fall at various places.
            V b0 = Vec_Add(Vec_Add(a0, offset), Vec_Scale(direction, static_cast<S>(i % 7 / 10.0)));
            // The tilt moves the far end by at most its own value on each axis: 1e-3 over 100
            // units is about 1e-5 radians. The 1e-6 tilt is below the spacing of floats near 100,
            // about 7.6e-6, so in float it often vanishes or turns into rounding.
            V b1 = Vec_Add(Vec_Add(b0, direction), Vec_Scale(this->RandomPoint(1), static_cast<S>(tilt)));
            typename Records<S>::SegSeg r;
            SegmentSegment(&a0, &a1, &b0, &b1, &r);
            double expected = RefSegmentSegmentDistSq(ToRef(a0), ToRef(a1), ToRef(b0), ToRef(b1));
            // The allowance grows with the 100-unit length: 0.05 in float and 1e-5 in double, far
            // below the errors described above this test.
            ASSERT_NEAR(std::sqrt(r.DistanceSq), std::sqrt(expected), 100 * this->Tol()) << tilt << " case " << i;
            EXPECT_EQ(SegmentSegmentDistSq(a0, a1, b0, b1), r.DistanceSq);
        }
    }
}

TYPED_TEST(MathGeometry, SegmentSegmentReportsTheDocumentedPairs)
{
    using S = TypeParam;
    using V = typename TestFixture::V;
    struct Case {
        R3 a0, a1, b0, b1;
        double at, bt, distanceSq;
    };
    // In the second case, parallel segments overlapping from x = 5 to 10, many pairs are equally
    // near, and the expected one starts at b0: parameters 0.5 and 0. The third has ends (1, 0, 0)
    // and (3, 1, 0) nearest, 4 + 1 = 5. In the last, the first segment is 0.00005 long and counts
    // as a point, so its parameter is 0 although its other end is slightly nearer.
    const Case cases[] = {
        {{-1, 0, 0}, {1, 0, 0}, {0, -1, 1}, {0, 1, 1}, 0.5, 0.5, 1},
        {{0, 0, 0}, {10, 0, 0}, {5, 1, 0}, {15, 1, 0}, 0.5, 0, 1},
        {{0, 0, 0}, {1, 0, 0}, {3, 1, 0}, {4, 1, 0}, 1, 0, 5},
        {{0, 0, 0}, {0.00005, 0, 0}, {1, -1, 0}, {1, 1, 0}, 0, 0.5, 1},
    };
    for (const Case& k : cases) {
        V a0 = this->Make(k.a0.x, k.a0.y, k.a0.z), a1 = this->Make(k.a1.x, k.a1.y, k.a1.z);
        V b0 = this->Make(k.b0.x, k.b0.y, k.b0.z), b1 = this->Make(k.b1.x, k.b1.y, k.b1.z);
        typename Records<S>::SegSeg r;
        SegmentSegment(&a0, &a1, &b0, &b1, &r);
        EXPECT_NEAR(r.SegmentAT, k.at, 1e-6);
        EXPECT_NEAR(r.SegmentBT, k.bt, 1e-6);
        EXPECT_NEAR(r.DistanceSq, k.distanceSq, 1e-5);
    }
}

TYPED_TEST(MathGeometry, TriangleNearestPointAndWeights)
{
    using S = TypeParam;
    using V = typename TestFixture::V;
    for (int i = 0; i < 2000; i++) {
        // The point comes from a larger range than the corners, so that edges and corners are
        // often nearest, not just the face.
        V a = this->RandomPoint(), b = this->RandomPoint(), c = this->RandomPoint(), p = this->RandomPoint(3);
        R3 n = Cross(Sub(ToRef(b), ToRef(a)), Sub(ToRef(c), ToRef(a)));
        if (LengthSq(n) < 1e-2) continue; // keep the triangles well shaped for the float form
        typename Records<S>::TriPoint r;
        EXPECT_EQ(TrianglePoint(&a, &b, &c, &p, &r), 0);
        double expected = RefPointTriangleDistSq(ToRef(p), ToRef(a), ToRef(b), ToRef(c));
        EXPECT_NEAR(std::sqrt(r.DistanceSq), std::sqrt(expected), this->Tol());
        // Rebuilds the point from the weights, which ties the order of the weights to the order of
        // the corners: a swapped pair would give a different point.
        R3 fromWeights = Add(Add(Scale(ToRef(a), r.Weight1), Scale(ToRef(b), r.Weight2)), Scale(ToRef(c), r.Weight3));
        this->ExpectPoint(r.Position, fromWeights, this->Tol());
        EXPECT_NEAR(r.Weight1 + r.Weight2 + r.Weight3, 1, this->Tol());
        for (S w : {r.Weight1, r.Weight2, r.Weight3}) {
            // Weights of a nearest point lie in 0 to 1 in exact arithmetic; the slack admits
            // rounding at the edges.
            EXPECT_GE(w, -this->Tol());
            EXPECT_LE(w, 1 + this->Tol());
        }
        V nearest = ClosestOnTriangle(p, a, b, c);
        this->ExpectPoint(nearest, ToRef(r.Position), this->Tol());
        EXPECT_NEAR(TrianglePointDistSq(a, b, c, p), r.DistanceSq, this->Tol() * (1 + r.DistanceSq));
        // The weights of any point are those of its projection into the plane.
        S w1, w2, w3;
        Barycentric(&a, &b, &c, &p, &w1, &w2, &w3);
        double rw[3];
        RefWeights(ToRef(p), ToRef(a), ToRef(b), ToRef(c), rw);
        // The weights divide by the squared normal length, which the filter above lets fall to
        // 1e-2, so their errors are larger than those of positions. They can also lie outside 0 to
        // 1 here, since the point is projected but not clamped to the triangle.
        EXPECT_NEAR(w1, rw[0], 20 * this->Tol());
        EXPECT_NEAR(w2, rw[1], 20 * this->Tol());
    }
}

TYPED_TEST(MathGeometry, TrianglePointRegionsOfTheUnitTriangle)
{
    using S = TypeParam;
    using V = typename TestFixture::V;
    struct Case {
        R3 p, position, weights;
        double distanceSq;
    };
    // One point for each region of the plane around the triangle: the face, corner a, corner b,
    // the edges a-b, b-c and c-a, and corner c. For (1, 1, 0) the nearest point is the middle of
    // edge b-c, (0.5, 0.5, 0), so the weights are 0, 0.5, 0.5 and the squared distance is 0.25 +
    // 0.25 = 0.5.
    const Case cases[] = {
        {{0.25, 0.25, 1}, {0.25, 0.25, 0}, {0.5, 0.25, 0.25}, 1}, {{-1, -1, 0}, {0, 0, 0}, {1, 0, 0}, 2},
        {{2, 0, 0}, {1, 0, 0}, {0, 1, 0}, 1},                      {{0.5, -1, 0}, {0.5, 0, 0}, {0.5, 0.5, 0}, 1},
        {{1, 1, 0}, {0.5, 0.5, 0}, {0, 0.5, 0.5}, 0.5},            {{-1, 0.5, 0}, {0, 0.5, 0}, {0.5, 0, 0.5}, 1},
        {{0, 3, 0}, {0, 1, 0}, {0, 0, 1}, 4},
    };
    const V a = this->Make(0, 0, 0), b = this->Make(1, 0, 0), c = this->Make(0, 1, 0);
    for (const Case& k : cases) {
        V p = this->Make(k.p.x, k.p.y, k.p.z);
        typename Records<S>::TriPoint r;
        TrianglePoint(&a, &b, &c, &p, &r);
        this->ExpectPoint(r.Position, k.position, 1e-6);
        EXPECT_NEAR(r.Weight1, k.weights.x, 1e-6);
        EXPECT_NEAR(r.Weight2, k.weights.y, 1e-6);
        EXPECT_NEAR(r.Weight3, k.weights.z, 1e-6);
        EXPECT_NEAR(r.DistanceSq, k.distanceSq, 1e-6);
    }
}

TYPED_TEST(MathGeometry, SegmentHitsTriangleWhereItCrossesThePlaneInside)
{
    using S = TypeParam;
    using V = typename TestFixture::V;
    int hits = 0, misses = 0;
    for (int i = 0; i < 3000; i++) {
        V a = this->RandomPoint(), b = this->RandomPoint(), c = this->RandomPoint();
        V s = this->RandomPoint(), e = this->RandomPoint();
        R3 ra = ToRef(a), rb = ToRef(b), rc = ToRef(c), rs = ToRef(s), re = ToRef(e);
        R3 n = Cross(Sub(rb, ra), Sub(rc, ra));
        if (LengthSq(n) < 1e-2) continue;
        // Heights of the two ends over the plane, scaled by the length of n. Opposite signs mean
        // that the segment crosses the plane.
        double hs = Dot(Sub(rs, ra), n), he = Dot(Sub(re, ra), n);
        // Heights of 3 and -1 give 3 / 4 = 0.75 of the way. Equal heights make this division
        // meaningless, but x and its weights are used only where crosses holds, and then the signs
        // differ.
        R3 x = Lerp(rs, re, hs / (hs - he));
        double w[3];
        RefWeights(x, ra, rb, rc, w);
        // The margins here and on the weights keep out cases that rounding could decide either
        // way.
        bool crosses = (hs > 1e-3 && he < -1e-3) || (hs < -1e-3 && he > 1e-3);
        bool inside = w[0] > 1e-3 && w[1] > 1e-3 && w[2] > 1e-3;
        S w1, w2, w3;
        typename Records<S>::Hit hit;
        // The flag alternates between cases: for a clear crossing or a clear miss, both settings
        // must give the same answer.
        LineTriangleCore(&hit, s, e, a, b, c, &w1, &w2, &w3, i % 2);
        if (crosses && inside) {
            hits++;
            ASSERT_EQ(hit.Hit, 1) << "case " << i;
            this->ExpectPoint(hit.Position, x, this->Tol());
            EXPECT_NEAR(w1, w[0], 20 * this->Tol());
            EXPECT_NEAR(w2, w[1], 20 * this->Tol());
            EXPECT_NEAR(w3, w[2], 20 * this->Tol());
            EXPECT_EQ(LineTriangle(s, e, a, b, c).Hit, 1);
        } else if (RefSegmentTriangleDistSq(rs, re, ra, rb, rc) > 1e-4) {
            misses++;
            ASSERT_EQ(hit.Hit, 0) << "case " << i;
            EXPECT_EQ(LineTriangle(s, e, a, b, c).Hit, 0);
        }
    }
    // Guards against a vacuous pass: if the filters above rejected nearly everything, the loop
    // would prove nothing.
    EXPECT_GT(hits, 100);
    EXPECT_GT(misses, 1000);
}

TYPED_TEST(MathGeometry, SegmentTriangleHitDegenerateAndPlanarCases)
{
    using S = TypeParam;
    using V = typename TestFixture::V;
    const V a = this->Make(0, 0, 0), b = this->Make(1, 0, 0), c = this->Make(0, 1, 0);
    struct Case {
        R3 s, e;
        int crossingOnly;
        int hit;
        R3 position;
        R3 weights; // x < -1: not checked
    };
    // The pairs that differ only in the flag show its effect. A segment ending 0.0001 above the
    // face is a hit at its projection with flag 0 and none with flag 1, while one ending 0.5 above
    // is a miss either way. Segments in the plane and zero-length ones on the face are hits only
    // in the touching mode. An in-plane segment coming from outside reports its first contact,
    // such as (0, 0.25, 0) on the edge x = 0.
    const Case cases[] = {
        {{0.25, 0.25, 1}, {0.25, 0.25, -1}, 0, 1, {0.25, 0.25, 0}, {0.5, 0.25, 0.25}},
        {{0.25, 0.25, 1}, {0.25, 0.25, 0.5}, 1, 0, {}, {-2, 0, 0}},
        {{0.25, 0.25, 1}, {0.25, 0.25, 0.5}, 0, 0, {}, {-2, 0, 0}},
        {{0.25, 0.25, 1}, {0.25, 0.25, 0.0001}, 0, 1, {0.25, 0.25, 0}, {0.5, 0.25, 0.25}},
        {{0.25, 0.25, 1}, {0.25, 0.25, 0.0001}, 1, 0, {}, {-2, 0, 0}},
        {{0.2, 0.2, 0}, {3, 3, 0}, 0, 1, {0.2, 0.2, 0}, {-2, 0, 0}},             // in the plane, starting inside
        {{-1, 0.25, 0}, {0.25, 0.25, 0}, 0, 1, {0, 0.25, 0}, {0.75, 0, 0.25}},  // entering through p3-p1
        {{-1, 0.25, 0}, {2, 0.25, 0}, 0, 1, {0, 0.25, 0}, {0.75, 0, 0.25}},     // through, first contact wins
        {{-1, 2, 0}, {2, 2, 0}, 0, 0, {}, {-2, 0, 0}},                          // in the plane, beside it
        {{0.3, 0.3, 0}, {0.3, 0.3, 0}, 0, 1, {0.3, 0.3, 0}, {-2, 0, 0}},        // zero length, on the face
        {{0.3, 0.3, 0.1}, {0.3, 0.3, 0.1}, 0, 0, {}, {-2, 0, 0}},               // zero length, above it
        {{0.3, 0.3, 0}, {0.3, 0.3, 0}, 1, 0, {}, {-2, 0, 0}},
    };
    for (const Case& k : cases) {
        typename Records<S>::Hit hit;
        // The weights start outside their range, so outputs left unwritten by a hit would be
        // noticed.
        S w[3] = {-9, -9, -9};
        LineTriangleCore(&hit, this->Make(k.s.x, k.s.y, k.s.z), this->Make(k.e.x, k.e.y, k.e.z), a, b, c, &w[0], &w[1],
                         &w[2], k.crossingOnly);
        ASSERT_EQ(hit.Hit, k.hit) << k.s.x << "," << k.s.y << "," << k.s.z << " flag " << k.crossingOnly;
        // Position and weights are compared for hits only; this test leaves open what a miss
        // writes there.
        if (!k.hit) continue;
        this->ExpectPoint(hit.Position, k.position, 1e-6);
        if (k.weights.x < -1) continue;
        EXPECT_NEAR(w[0], k.weights.x, 1e-6);
        EXPECT_NEAR(w[1], k.weights.y, 1e-6);
        EXPECT_NEAR(w[2], k.weights.z, 1e-6);
    }
    // A triangle whose corners lie on one line is never hit, and nothing breaks.
    const V line[3] = {this->Make(0, 0, 0), this->Make(1, 1, 1), this->Make(2, 2, 2)};
    for (int i = 0; i < 200; i++) {
        V s = this->RandomPoint(), e = this->RandomPoint();
        EXPECT_EQ(LineTriangle(s, e, line[0], line[1], line[2]).Hit, 0);
    }
}

// A 20-unit segment grazes a triangle with 0.1-unit legs halfway along it, at angles down to a fifth
// of a degree: the crossing is found, with or without the crossing-only flag, at its middle. The scene
// lies along the x axis, where most terms of the products vanish, and turned and moved so that the
// segment runs slanted through all three axes, where every term carries rounding.
TYPED_TEST(MathGeometry, AGrazingSegmentHitsASmallTriangleFarAlongIt)
{
    using S = TypeParam;
    const double pi = 3.14159265358979323846;
    struct FRAME {
        const char* Name;
        R3 Axis;  // turning axis, unit length
        double Angle;
        R3 Offset;
    };
    const double third = 1 / std::sqrt(3.0);
    // Each axis must have unit length or the turn would also distort the scene; (0, 0.6, 0.8) has
    // it because 0.36 + 0.64 = 1. The first frame turns by 0 and leaves the scene as it is.
    const FRAME frames[] = {
        {"along the x axis", {1, 0, 0}, 0, {0, 0, 0}},
        {"slanted", {third, third, third}, 0.9, {0, 0, 0}},
        {"slanted and moved", {0, 0.6, 0.8}, 2.1, {-3.5, 7.25, 1.75}},
    };
    for (const FRAME& f : frames) {
        // Rodrigues' turn about the axis, then the offset.
        auto place = [&](R3 v) {
            const double c = std::cos(f.Angle), s = std::sin(f.Angle);
            const R3 k = f.Axis;
            const double dot = k.x * v.x + k.y * v.y + k.z * v.z;
            const R3 cross = {k.y * v.z - k.z * v.y, k.z * v.x - k.x * v.z, k.x * v.y - k.y * v.x};
            return R3{v.x * c + cross.x * s + k.x * dot * (1 - c) + f.Offset.x,
                      v.y * c + cross.y * s + k.y * dot * (1 - c) + f.Offset.y,
                      v.z * c + cross.z * s + k.z * dot * (1 - c) + f.Offset.z};
        };
        // The scene is turned and moved in double and narrowed to S only at the end, so a float
        // run starts with a single rounding of each coordinate.
        auto make = [&](R3 v) {
            R3 w = place(v);
            return this->Make(w.x, w.y, w.z);
        };
        for (double degrees : {0.8, 0.5, 0.2}) {
            const double t = degrees * pi / 180.0;
            // The plane through (10, 0, 0) that the x axis crosses at angle t, spanned by u and (0, 1, 0).
            const R3 u = {std::cos(t), 0, -std::sin(t)};
            // The corner is placed so that the crossing (10, 0, 0) is p1 + 0.03 u + 0.03 y. With
            // legs of 0.1 along u and y that makes weights of 0.3 for p2 and p3 and 0.4 for p1,
            // the values expected below, whatever the angle.
            const R3 p1 = {10 - 0.03 * u.x, -0.03, -0.03 * u.z};
            const R3 p2 = {p1.x + 0.1 * u.x, p1.y, p1.z + 0.1 * u.z}, p3 = {p1.x, p1.y + 0.1, p1.z};
            for (int flag : {1, 0}) {
                // Declared inside the innermost loop, so a failure, including the fatal one, names
                // the frame, angle and flag it happened with.
                SCOPED_TRACE(testing::Message() << f.Name << ", " << degrees << " degrees, flag " << flag);
                typename Records<S>::Hit hit;
                S w[3] = {-9, -9, -9};
                LineTriangleCore(&hit, make(R3{0, 0, 0}), make(R3{20, 0, 0}), make(p1), make(p2), make(p3), &w[0],
                                 &w[1], &w[2], flag);
                ASSERT_EQ(hit.Hit, 1);
                // A shallow angle magnifies errors: at 0.2 degrees, a shift of 1e-6 across the
                // plane moves the crossing by 1e-6 / sin(0.2 degrees), about 2.9e-4, along the
                // segment. That is why the bound is wider than the usual float tolerance.
                this->ExpectPoint(hit.Position, place(R3{10, 0, 0}), 1e-3);
                EXPECT_NEAR(w[0], 0.4, 1e-2);
                EXPECT_NEAR(w[1], 0.3, 1e-2);
                EXPECT_NEAR(w[2], 0.3, 1e-2);
            }
        }
    }
}

// Segments that lie in a slanted triangle's plane beside the triangle, far from
// the origin, cross nothing: the triple products are then rounding noise, and
// the crossing-only test reports no hit for any of them.
TYPED_TEST(MathGeometry, SegmentsInTheTrianglesPlaneBesideItCrossNothing)
{
    using S = TypeParam;
    std::uniform_real_distribution<double> unit(-1, 1);
    int hits = 0;
    for (int i = 0; i < 2000; i++) {
        // A plane through a point some 20 units out, spanned by two random unit directions.
        R3 o = {20 + unit(this->random), -15 + unit(this->random), 12 + unit(this->random)};
        R3 e1 = Vec3GetNormalizedD(R3{unit(this->random), unit(this->random), unit(this->random)});
        // The cross product makes n perpendicular to e1, so e2 on the next line is a unit vector
        // perpendicular to both. The plane coordinates passed to at() are then true lengths.
        R3 n = Vec3GetNormalizedD(Cross(e1, R3{unit(this->random), unit(this->random), unit(this->random)}));
        R3 e2 = Cross(n, e1);
        auto at = [&](double a, double b) { return Add(o, Add(Scale(e1, a), Scale(e2, b))); };
        auto make = [&](R3 v) { return this->Make(v.x, v.y, v.z); };
        // The triangle (0, 0), (1, 0), (0, 1) of the plane; the segment runs along v = 2 or v = -1.
        double v = i % 2 ? 2 : -1;
        typename Records<S>::Hit hit;
        LineTriangleCore(&hit, make(at(-3, v)), make(at(4, v)), make(at(0, 0)), make(at(1, 0)), make(at(0, 1)),
                         static_cast<S*>(nullptr), static_cast<S*>(nullptr), static_cast<S*>(nullptr), 1);
        // Hits are summed and checked once after the loop, so the failure message gives the number
        // of wrong cases.
        hits += hit.Hit;
    }
    EXPECT_EQ(hits, 0);
}

// Nearest entry into (or, from inside, exit out of) the box by slab clipping.
bool RefBoxHit(R3 s, R3 e, R3 lo, R3 hi, R3* point, double* margin)
{
    // t0 and t1 bound the part of the segment inside the slabs handled so far. The margin ends up
    // as the length of that part for a box that is met, and stays 1 when the segment misses the
    // box.
    double t0 = 0, t1 = 1;
    *margin = 1;
    for (int i = 0; i < 3; i++) {
        double a = Vec_At(s, i), d = Vec_At(e, i) - a, l = Vec_At(lo, i), h = Vec_At(hi, i);
        // A segment parallel to the slab would divide by nearly zero. It is either between the two
        // faces all along, so this axis adds no limit, or outside all along, so it misses the box.
        if (std::fabs(d) < 1e-12) {
            if (a < l || a > h) return false;
            continue;
        }
        double u = (l - a) / d, v = (h - a) / d;
        // A segment running towards smaller coordinates meets the upper face first, so the two
        // parameters are put in order of travel. From x = -1 to 2 against the slab 0 to 1 they are
        // 1/3 and 2/3, and the entry at 1/3 is x = 0.
        if (u > v) std::swap(u, v);
        t0 = std::fmax(t0, u), t1 = std::fmin(t1, v);
    }
    if (t0 > t1) return false;
    *margin = t1 - t0;
    // t0 stays at 0 only if no slab is entered later than the start, so the start is inside or on
    // the surface. The exit is then the surface point reported.
    bool startInside = t0 == 0;
    // Both ends inside: the segment does not reach through the surface, which counts as no hit.
    if (startInside && t1 == 1) return false;
    *point = Lerp(s, e, startInside ? t1 : t0);
    return true;
}

TYPED_TEST(MathGeometry, SegmentAgainstBoxFindsTheNearestSurfacePoint)
{
    using S = TypeParam;
    using V = typename TestFixture::V;
    int hits = 0;
    for (int i = 0; i < 2000; i++) {
        // The corners are passed in no particular order on any axis, so LineCube has to sort them
        // itself; the loop below does so for the reference.
        V c1 = this->RandomPoint(), c2 = this->RandomPoint(), s = this->RandomPoint(3), e = this->RandomPoint(3);
        R3 lo, hi;
        for (int k = 0; k < 3; k++) {
            Vec_At(lo, k) = std::fmin(Vec_At(c1, k), Vec_At(c2, k));
            Vec_At(hi, k) = std::fmax(Vec_At(c1, k), Vec_At(c2, k));
        }
        // Boxes thinner than 0.1 on an axis are left out.
        if (hi.x - lo.x < 0.1 || hi.y - lo.y < 0.1 || hi.z - lo.z < 0.1) continue;
        R3 expected;
        double margin;
        bool reference = RefBoxHit(ToRef(s), ToRef(e), lo, hi, &expected, &margin);
        // Skips segments that only clip a corner or an edge over a sliver of their length, where
        // rounding could turn the hit into a miss.
        if (margin < 1e-3) continue;
        typename Records<S>::Hit hit = LineCube(s, e, c1, c2);
        ASSERT_EQ(hit.Hit, reference ? 1 : 0) << "case " << i;
        if (!reference) continue;
        hits++;
        this->ExpectPoint(hit.Position, expected, this->Tol());
    }
    EXPECT_GT(hits, 150);

    const V unit1 = this->Make(1, 1, 1), unit0 = this->Make(0, 0, 0);
    struct Case {
        R3 s, e;
        int hit;
        R3 position;
    };
    // Misses have defined positions too, and they are checked: a segment wholly inside reports its
    // start, (0.2, 0.2, 0.2), and one wholly outside reports (-1, -1, -1). The first two cases run
    // the same line both ways and must find opposite faces. The last starts inside and leaves
    // through y = 1.
    const Case cases[] = {
        {{-1, 0.5, 0.5}, {2, 0.5, 0.5}, 1, {0, 0.5, 0.5}}, {{2, 0.5, 0.5}, {-1, 0.5, 0.5}, 1, {1, 0.5, 0.5}},
        {{0.2, 0.2, 0.2}, {0.8, 0.8, 0.8}, 0, {0.2, 0.2, 0.2}}, {{2, 2, 2}, {3, 3, 3}, 0, {-1, -1, -1}},
        {{0.5, 0.5, 0.5}, {0.5, 3, 0.5}, 1, {0.5, 1, 0.5}},
    };
    for (const Case& k : cases) {
        typename Records<S>::Hit hit = LineCube(this->Make(k.s.x, k.s.y, k.s.z), this->Make(k.e.x, k.e.y, k.e.z), unit1, unit0);
        EXPECT_EQ(hit.Hit, k.hit);
        this->ExpectPoint(hit.Position, k.position, 1e-6);
    }
}

TYPED_TEST(MathGeometry, SegmentTriangleDistancesMatchTheReferenceSearch)
{
    using S = TypeParam;
    using V = typename TestFixture::V;
    for (int i = 0; i < 2000; i++) {
        V a = this->RandomPoint(), b = this->RandomPoint(), c = this->RandomPoint();
        V s = this->RandomPoint(), e = this->RandomPoint();
        R3 n = Cross(Sub(ToRef(b), ToRef(a)), Sub(ToRef(c), ToRef(a)));
        if (LengthSq(n) < 1e-2) continue;
        // Three of every eight cases take a special form: a zero-length segment, one parallel to
        // the plane, or one lying in it. The crossing computation has no unique answer there, so
        // the distance has to come from elsewhere.
        switch (i % 8) {
        case 0: e = s; break; // a point
        case 1: {             // parallel to the plane
            R3 un = Scale(n, 1 / std::sqrt(LengthSq(n)));
            R3 d = Sub(ToRef(e), ToRef(s));
            // Removing the component along the unit normal leaves a direction parallel to the
            // plane; the new end then has the same height as s, up to rounding in S.
            d = Sub(d, Scale(un, Dot(d, un)));
            e = Vec_Add(s, this->Make(d.x, d.y, d.z));
            break;
        }
        case 2: { // in the plane
            R3 un = Scale(n, 1 / std::sqrt(LengthSq(n)));
            // Drops a point perpendicularly onto the triangle's plane. Both ends go through it, so
            // the segment lies in the plane up to rounding and may overlap the triangle or lie
            // beside it.
            auto flatten = [&](V v) {
                R3 r = ToRef(v);
                R3 f = Sub(r, Scale(un, Dot(Sub(r, ToRef(a)), un)));
                return this->Make(f.x, f.y, f.z);
            };
            s = flatten(s), e = flatten(e);
            break;
        }
        default: break;
        }
        double expected = RefSegmentTriangleDistSq(ToRef(s), ToRef(e), ToRef(a), ToRef(b), ToRef(c));
        typename Records<S>::SegTri r;
        SegmentTriangle(&s, &e, &a, &b, &c, &r);
        ASSERT_NEAR(std::sqrt(r.DistanceSq), std::sqrt(expected), 2 * this->Tol()) << "case " << i;
        // Positions are compared with their own parameter and weights, since a parallel or
        // crossing in-plane segment has many nearest pairs. The check further down then ties the
        // two positions to the reported distance.
        this->ExpectPoint(r.SegmentPosition, Lerp(ToRef(s), ToRef(e), r.SegmentT), this->Tol());
        R3 onTriangle = Add(Add(Scale(ToRef(a), r.TriangleWeight1), Scale(ToRef(b), r.TriangleWeight2)),
                            Scale(ToRef(c), r.TriangleWeight3));
        this->ExpectPoint(r.TrianglePosition, onTriangle, 10 * this->Tol());
        EXPECT_NEAR(std::sqrt(LengthSq(Sub(ToRef(r.SegmentPosition), ToRef(r.TrianglePosition)))),
                    std::sqrt(r.DistanceSq), 2 * this->Tol());
        int hit = -1;
        S core = SegmentTriangleDistSqCore(s, e, a, b, c, &hit);
        EXPECT_NEAR(std::sqrt(core), std::sqrt(expected), 2 * this->Tol()) << "case " << i;
        if (hit == 1) {
            // A reported hit must come with a distance of exactly 0, so callers may test either
            // one.
            EXPECT_EQ(core, 0);
        }
        // Beyond a distance of 0.01 a hit is ruled out. Closer cases may report either value, as
        // rounding or a contact tolerance can decide them.
        if (expected > 1e-4) {
            EXPECT_EQ(hit, 0) << "case " << i;
        }
        EXPECT_NEAR(SegmentTriangleDistance(s, e, a, b, c), std::sqrt(core), 1e-6);
    }
}

TYPED_TEST(MathGeometry, SegmentTriangleRecordsOfTheUnitTriangle)
{
    using S = TypeParam;
    using V = typename TestFixture::V;
    const V a = this->Make(0, 0, 0), b = this->Make(1, 0, 0), c = this->Make(0, 1, 0);
    struct Case {
        R3 s, e;
        double distanceSq, t;
        R3 trianglePosition;
    };
    // In the third case the segment runs in the plane from y = -1 to 1 and touches the triangle
    // from y = 0 on; the expected answer is the first contact, at 0.5. The fourth is parallel to
    // the edge a-b at distance 1, a tie along the whole length, and the start wins. In the last,
    // the middle at z = 0 is nearest to (0.5, 0, 0).
    const Case cases[] = {
        {{0.25, 0.25, 1}, {0.25, 0.25, -1}, 0, 0.5, {0.25, 0.25, 0}},
        {{0.2, 0.2, 1}, {0.3, 0.3, 2}, 1, 0, {0.2, 0.2, 0}},
        {{0.5, -1, 0}, {0.5, 1, 0}, 0, 0.5, {0.5, 0, 0}},
        {{0, -1, 0}, {1, -1, 0}, 1, 0, {0, 0, 0}},
        {{0.5, -1, 1}, {0.5, -1, -1}, 1, 0.5, {0.5, 0, 0}},
    };
    for (const Case& k : cases) {
        V s = this->Make(k.s.x, k.s.y, k.s.z), e = this->Make(k.e.x, k.e.y, k.e.z);
        typename Records<S>::SegTri r;
        SegmentTriangle(&s, &e, &a, &b, &c, &r);
        EXPECT_NEAR(r.DistanceSq, k.distanceSq, 1e-6);
        EXPECT_NEAR(r.SegmentT, k.t, 1e-6);
        this->ExpectPoint(r.TrianglePosition, k.trianglePosition, 1e-6);
    }
    int hit = -1;
    EXPECT_EQ(SegmentTriangleDistSqCore(this->Make(0.25, 0.25, 1), this->Make(0.25, 0.25, -1), a, b, c, &hit), 0);
    EXPECT_EQ(hit, 1);
    EXPECT_NEAR(SegmentTriangleDistSqCore(this->Make(0.2, 0.2, 1), this->Make(0.3, 0.3, 2), a, b, c, &hit), 1, 1e-6);
    EXPECT_EQ(hit, 0);
    // Parallel above the face: the two precisions break the tie at opposite ends.
    V s = this->Make(0.2, 0.2, 1), e = this->Make(0.3, 0.3, 1);
    typename Records<S>::SegTri r;
    SegmentTriangle(&s, &e, &a, &b, &c, &r);
    EXPECT_NEAR(r.DistanceSq, 1, 1e-6);
    // sizeof tells the precisions apart. Both ends are at height 1, so the distance is the same
    // either way, and only the choice of end is pinned down here.
    EXPECT_EQ(r.SegmentT, sizeof(S) == sizeof(float) ? 0 : 1);
}

TYPED_TEST(MathGeometry, TriangleTriangleDistance)
{
    using V = typename TestFixture::V;
    for (int i = 0; i < 400; i++) {
        V t1[3] = {this->RandomPoint(), this->RandomPoint(), this->RandomPoint()};
        V t2[3] = {this->RandomPoint(), this->RandomPoint(), this->RandomPoint()};
        R3 r1[3] = {ToRef(t1[0]), ToRef(t1[1]), ToRef(t1[2])}, r2[3] = {ToRef(t2[0]), ToRef(t2[1]), ToRef(t2[2])};
        if (LengthSq(Cross(Sub(r1[1], r1[0]), Sub(r1[2], r1[0]))) < 1e-2) continue;
        if (LengthSq(Cross(Sub(r2[1], r2[0]), Sub(r2[2], r2[0]))) < 1e-2) continue;
        double expected = RefTriangleTriangleDistSq(r1, r2);
        double got = TriangleTriangleDistance(t1[0], t1[1], t1[2], t2[0], t2[1], t2[2]);
        // The reference search approaches zero without having to reach it for triangles that
        // intersect, so a squared distance under 1e-7, about 3e-4 in length, is read as contact,
        // and contact must be reported as exactly 0.
        if (expected < 1e-7) EXPECT_EQ(got, 0);
        else EXPECT_NEAR(got, std::sqrt(expected), 2 * this->Tol()) << "case " << i;
    }
    const V a = this->Make(0, 0, 0), b = this->Make(1, 0, 0), c = this->Make(0, 1, 0);
    EXPECT_NEAR(TriangleTriangleDistance(a, b, c, this->Make(0, 0, 1), this->Make(1, 0, 1), this->Make(0, 1, 1)), 1,
                1e-6);
    EXPECT_EQ(TriangleTriangleDistance(a, b, c, b, this->Make(2, 0, 1), this->Make(2, 1, 0)), 0); // shared vertex
}

// Whether two triangles meet, with a margin: both shrunk by 2% toward their centres
// still meet, or they stay 1e-3 apart.
int RefTrianglesMeet(const R3 a[3], const R3 b[3])
{
    // Each corner moves 2% of the way to the centre, so a pair that still meets overlaps by more
    // than rounding can undo.
    auto shrink = [](const R3 t[3], R3 out[3]) {
        R3 centre = Scale(Add(Add(t[0], t[1]), t[2]), 1.0 / 3);
        for (int i = 0; i < 3; i++) out[i] = Lerp(centre, t[i], 0.98);
    };
    R3 sa[3], sb[3];
    shrink(a, sa);
    shrink(b, sb);
    // The limits are squares: 1e-14 stands for a distance of 1e-7, the noise of the search, and
    // 1e-6 for a gap of 1e-3. Anything between the two conditions returns -1, and the caller skips
    // it.
    if (RefTriangleTriangleDistSq(sa, sb) < 1e-14) return 1;
    if (RefTriangleTriangleDistSq(a, b) > 1e-6) return 0;
    return -1;
}

TYPED_TEST(MathGeometry, TriangleTriangleHitMatchesTheReferenceDistance)
{
    using S = TypeParam;
    using V = typename TestFixture::V;
    int meets = 0, apart = 0;
    for (int i = 0; i < 1500; i++) {
        V t1[3] = {this->RandomPoint(1), this->RandomPoint(1), this->RandomPoint(1)};
        V t2[3] = {this->RandomPoint(1), this->RandomPoint(1), this->RandomPoint(1)};
        R3 r1[3] = {ToRef(t1[0]), ToRef(t1[1]), ToRef(t1[2])}, r2[3] = {ToRef(t2[0]), ToRef(t2[1]), ToRef(t2[2])};
        if (LengthSq(Cross(Sub(r1[1], r1[0]), Sub(r1[2], r1[0]))) < 1e-2) continue;
        if (LengthSq(Cross(Sub(r2[1], r2[0]), Sub(r2[2], r2[0]))) < 1e-2) continue;
        int expected = RefTrianglesMeet(r1, r2);
        if (expected < 0) continue;
        (expected ? meets : apart)++;
        ASSERT_EQ(TriangleTriangle(t1[0], t1[1], t1[2], t2[0], t2[1], t2[2]), expected) << "case " << i;
        // Repeats the call with the triangles exchanged: the answer for a clear case must not
        // depend on which one comes first.
        ASSERT_EQ(TriangleTriangle(t2[0], t2[1], t2[2], t1[0], t1[1], t1[2]), expected) << "case " << i;
        // In float the same pair is also tried 5000 times larger. Meeting does not depend on
        // scale, so a tolerance fixed in absolute units would be exposed here.
        if (sizeof(S) == sizeof(float)) {
            V big[6];
            for (int k = 0; k < 3; k++) big[k] = Vec_Scale(t1[k], static_cast<S>(5000)), big[k + 3] = Vec_Scale(t2[k], static_cast<S>(5000));
            EXPECT_EQ(TriangleTriangle(big[0], big[1], big[2], big[3], big[4], big[5]), expected) << "case " << i;
        }
    }
    EXPECT_GT(meets, 100);
    EXPECT_GT(apart, 100);
}

TYPED_TEST(MathGeometry, TriangleTriangleDocumentedAndNearlyParallelCases)
{
    using S = TypeParam;
    using V = typename TestFixture::V;
    struct Case {
        R3 q1, q2, q3;
        int expected;
        bool scalable;
    };
    // Triangle 1 has the corners (0, 0, 0), (2, 0, 0), (0, 2, 0). Contact is answered by side: a
    // parallel triangle 1e-9 above it counts as meeting and one 1e-9 below does not, while a
    // triangle touching with one corner meets from below and not from above. Cases that rest on
    // tiny offsets are marked not scalable, as multiplying by 5000 would change what they test.
    const Case cases[] = {
        {{0.5, 0.5, -1}, {0.5, 0.5, 1}, {0.5, 1.5, 0}, 1, true},
        {{3, 3, -1}, {3, 3, 1}, {3, 4, 0}, 0, true},
        {{0, 0, 2}, {2, 0, 2}, {0, 2, 2}, 0, true},
        {{0.5, 0.5, 0}, {1.5, 0.5, 0}, {0.5, 1.5, 0}, 1, true},
        {{0.5, 0.5, 1e-9}, {1.5, 0.5, 1e-9}, {0.5, 1.5, 1e-9}, 1, false},
        {{0.5, 0.5, -1e-9}, {1.5, 0.5, -1e-9}, {0.5, 1.5, -1e-9}, 0, false},
        {{0.5, 0.5, 0}, {0.5, 0.5, 1}, {1, 0.5, 1}, 0, true},
        {{0.5, 0.5, 0}, {0.5, 0.5, -1}, {1, 0.5, -1}, 1, true},
        // Planes within 1e-3 radians of each other, still crossing: no line of the two
        // planes can be formed, and the answer rests on the distance of the triangles.
        {{0.2, 0.2, -0.0002}, {1.6, 0.2, 0.0002}, {0.2, 1.6, -0.0002}, 1, false},
        {{0.2, 3.2, -0.0002}, {1.6, 3.2, 0.0002}, {0.2, 4.6, -0.0002}, 0, false},
        // Apart, though their crossing edges pass over triangle 1 away from the planes' line.
        {{0.8, 1.4, -2.5e-5}, {1.6, 2.2, 1.75e-4}, {0.8, 2.4, -2.5e-5}, 0, false},
    };
    const V p1 = this->Make(0, 0, 0), p2 = this->Make(2, 0, 0), p3 = this->Make(0, 2, 0);
    for (const Case& k : cases) {
        V q1 = this->Make(k.q1.x, k.q1.y, k.q1.z), q2 = this->Make(k.q2.x, k.q2.y, k.q2.z),
          q3 = this->Make(k.q3.x, k.q3.y, k.q3.z);
        EXPECT_EQ(TriangleTriangle(p1, p2, p3, q1, q2, q3), k.expected) << k.q1.x << "," << k.q1.z;
        if (!k.scalable || sizeof(S) != sizeof(float)) continue;
        const S f = 5000;
        EXPECT_EQ(TriangleTriangle(Vec_Scale(p1, f), Vec_Scale(p2, f), Vec_Scale(p3, f), Vec_Scale(q1, f),
                                   Vec_Scale(q2, f), Vec_Scale(q3, f)),
                  k.expected)
            << "scaled " << k.q1.x;
    }
}

TEST(MathPlaneLines, LineOfTwoPlanesAndNearestLineParameters)
{
    VEC3 direction, point{7, 7, 7};
    // Planes x = 1 and y = 2 (normals of any length) meet in the line through (1, 2, 0) along z.
    EXPECT_EQ(Geom_PlanePlaneLine({2, 0, 0}, 2, {0, 1, 0}, 2, &direction, &point), 0);
    EXPECT_NEAR(point.x, 1, 1e-6);
    EXPECT_NEAR(point.y, 2, 1e-6);
    EXPECT_NEAR(point.z, 0, 1e-6);
    EXPECT_NEAR(direction.z, 2, 1e-6);
    // Normals within 1e-3 radians: the direction is written, the point is not.
    point = VEC3{7, 7, 7};
    // The second normal leans by 0.00056 / 1.96, about 2.9e-4 radians. The cross product is small
    // but not zero in y, which shows that the direction was written, while the 7s show that the
    // point was not touched.
    EXPECT_EQ(Geom_PlanePlaneLine({0, 0, 1}, 0, Vec3GetNormalized({-0.00056f, 0, 1.96f}), 0.1f, &direction, &point), -1);
    EXPECT_EQ(point.x, 7);
    EXPECT_NE(direction.y, 0);
    VEC3D directionD, pointD{7, 7, 7};
    // Opposite normals of different length are parallel as well and must be refused in the same
    // way.
    EXPECT_EQ(Geom_PlanePlaneLineD({0, 0, 1}, 0, {0, 0, -3}, 1, &directionD, &pointD), -1);
    EXPECT_EQ(pointD.z, 7);

    float s = 0, t = 0;
    // Lines (0, 0, 0) + s (1, 0, 0) and (2, 1, 5) + t (0, 0, 2) come nearest at s = 2, t = -2.5.
    EXPECT_EQ(Geom_LineLineParams({1, 0, 0}, {0, 0, 0}, &s, {0, 0, 2}, {2, 1, 5}, &t), 0);
    EXPECT_NEAR(s, 2, 1e-6);
    EXPECT_NEAR(t, -2.5, 1e-6);
    double td = 0;
    // Either parameter may be left out; a null pointer for the first one must not disturb the
    // second.
    EXPECT_EQ(Geom_LineLineParamsD({1, 0, 0}, {0, 0, 0}, nullptr, {0, 0, 2}, {2, 1, 5}, &td), 0);
    EXPECT_NEAR(td, -2.5, 1e-12);
}

// Overlap of the XY shadows by edge crossings and containment.
double Orient(R3 a, R3 b, R3 c) { return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x); }
bool InsideFlat(R3 p, const R3 t[3])
{
    // Inside means on the same side of all three edges. Both signs are accepted, so the winding of
    // t does not matter, and a zero puts points on the outline inside.
    double d0 = Orient(t[0], t[1], p), d1 = Orient(t[1], t[2], p), d2 = Orient(t[2], t[0], p);
    return (d0 >= 0 && d1 >= 0 && d2 >= 0) || (d0 <= 0 && d1 <= 0 && d2 <= 0);
}
bool FlatOverlap(const R3 a[3], const R3 b[3])
{
    for (int i = 0; i < 3; i++) {
        // Corner containment catches a triangle lying wholly within the other, where no edges
        // cross, as well as corners that merely touch.
        if (InsideFlat(a[i], b) || InsideFlat(b[i], a)) return true;
        for (int j = 0; j < 3; j++) {
            R3 p = a[i], q = a[(i + 1) % 3], r = b[j], s = b[(j + 1) % 3];
            // Two edges cross when each separates the ends of the other. The strict comparisons
            // leave out edges that only touch at an end, which the containment check covers.
            if (Orient(p, q, r) * Orient(p, q, s) < 0 && Orient(r, s, p) * Orient(r, s, q) < 0) return true;
        }
    }
    return false;
}

TYPED_TEST(MathGeometry, FlatTriangleTestMatchesTheShadows)
{
    using V = typename TestFixture::V;
    int overlaps = 0, apart = 0;
    for (int i = 0; i < 2000; i++) {
        V t1[3] = {this->RandomPoint(), this->RandomPoint(), this->RandomPoint()};
        V t2[3] = {this->RandomPoint(), this->RandomPoint(), this->RandomPoint()};
        R3 r1[3], r2[3], grown1[3], grown2[3], small1[3], small2[3];
        for (int k = 0; k < 3; k++) r1[k] = ToRef(t1[k]), r2[k] = ToRef(t2[k]);
        // Leaves out slivers whose shadow has less than 0.025 units of area, even if the triangle
        // itself is large but stands almost upright.
        if (std::fabs(Orient(r1[0], r1[1], r1[2])) < 0.05 || std::fabs(Orient(r2[0], r2[1], r2[2])) < 0.05) continue;
        for (int k = 0; k < 3; k++) {
            R3 c1 = Scale(Add(Add(r1[0], r1[1]), r1[2]), 1.0 / 3), c2 = Scale(Add(Add(r2[0], r2[1]), r2[2]), 1.0 / 3);
            grown1[k] = Lerp(c1, r1[k], 1.02), grown2[k] = Lerp(c2, r2[k], 1.02);
            small1[k] = Lerp(c1, r1[k], 0.98), small2[k] = Lerp(c2, r2[k], 0.98);
        }
        // The case is judged only if shrinking and growing both triangles by 2% give the same
        // answer. Otherwise the shadows barely touch or barely miss, and rounding might decide.
        bool surely = FlatOverlap(small1, small2), maybe = FlatOverlap(grown1, grown2);
        if (surely != maybe) continue;
        (surely ? overlaps : apart)++;
        ASSERT_EQ(TriangleTriangle2D(t1[0], t1[1], t1[2], t2[0], t2[1], t2[2]), surely ? 1 : 0) << "case " << i;
    }
    EXPECT_GT(overlaps, 200);
    EXPECT_GT(apart, 200);

    struct Case {
        R3 q1, q2, q3;
        int expected;
    };
    // Triangle 1 is (0, 0), (1, 0), (0, 1) at z = 5. Touching counts: a shared corner at (1, 0)
    // and a corner (0.5, 0.5) on the slanted edge both overlap, whereas (0.6, 0.6) lies beyond it
    // as 1.2 > 1. The last triangle is at z = 9 and still overlaps, because only x and y matter.
    const Case cases[] = {
        {{1, 1, 0}, {2, 1, 0}, {1, 2, 0}, 0},           {{1, 0, 0}, {2, 0, 0}, {1, 1, 0}, 1},
        {{0.5, 0.5, 0}, {2, 0.5, 0}, {0.5, 2, 0}, 1},   {{0.6, 0.6, 0}, {2, 0.6, 0}, {0.6, 2, 0}, 0},
        {{0.2, 0.2, 9}, {0.3, 0.2, 9}, {0.2, 0.3, 9}, 1},
    };
    const V p1 = this->Make(0, 0, 5), p2 = this->Make(1, 0, 5), p3 = this->Make(0, 1, 5);
    for (const Case& k : cases) {
        EXPECT_EQ(TriangleTriangle2D(p1, p2, p3, this->Make(k.q1.x, k.q1.y, k.q1.z), this->Make(k.q2.x, k.q2.y, k.q2.z),
                                     this->Make(k.q3.x, k.q3.y, k.q3.z)),
                  k.expected)
            << k.q1.x;
    }
}

TYPED_TEST(MathGeometry, ContactTestsMatchTheReferenceDistances)
{
    using S = TypeParam;
    using V = typename TestFixture::V;
    std::uniform_real_distribution<double> radius(0.05, 1.5);
    // Returns false for distances within 1e-3 of the limit and then leaves expected unset, so it
    // may be read only after a true result. Exact contact is tested separately in
    // ContactBoundaries.
    auto decide = [](double distance, double limit, int* expected) {
        if (std::fabs(distance - limit) < 1e-3) return false;
        *expected = distance < limit ? 1 : 0;
        return true;
    };
    int contacts = 0, total = 0;
    for (int i = 0; i < 2000; i++) {
        V a = this->RandomPoint(), b = this->RandomPoint(), c = this->RandomPoint(), d = this->RandomPoint();
        V e = this->RandomPoint();
        S r1 = static_cast<S>(radius(this->random)), r2 = static_cast<S>(radius(this->random));
        R3 ra = ToRef(a), rb = ToRef(b), rc = ToRef(c), rd = ToRef(d), re = ToRef(e);
        int expected;
        if (decide(std::sqrt(LengthSq(Sub(ra, rb))), r1 + r2, &expected)) {
            EXPECT_EQ(SphereSphere(a, r1, b, r2), expected);
            contacts += expected, total++;
        }
        // A sphere meets a capsule when its centre is nearer to the capsule's axis than the two
        // radii together. The capsule pair and the capsule against a triangle below reduce to axis
        // distances in the same way.
        if (decide(std::sqrt(RefPointSegmentDistSq(ra, rb, rc)), r1 + r2, &expected)) {
            EXPECT_EQ(SphereCapsule(a, r1, b, c, r2), expected);
            contacts += expected, total++;
        }
        if (decide(std::sqrt(RefPointSegmentDistSq(ra, rb, rc)), r1, &expected)) {
            EXPECT_EQ(LineSphere(b, c, a, r1), expected);
        }
        if (decide(std::sqrt(RefSegmentSegmentDistSq(ra, rb, rc, rd)), r1 + r2, &expected)) {
            EXPECT_EQ(CapsuleCapsule(a, b, r1, c, d, r2), expected) << "case " << i;
            contacts += expected, total++;
        }
        // Collinear corners would make the triangle reference divide by zero, so both triangle
        // tests depend on this check.
        if (LengthSq(Cross(Sub(rc, rb), Sub(rd, rb))) > 1e-2) {
            if (decide(std::sqrt(RefPointTriangleDistSq(ra, rb, rc, rd)), r1, &expected)) {
                EXPECT_EQ(SphereTriangle(a, r1, b, c, d), expected);
                EXPECT_EQ(SphereTriangle(a, -r1, b, c, d), expected); // only the square of the radius counts
            }
            if (decide(std::sqrt(RefSegmentTriangleDistSq(ra, re, rb, rc, rd)), r1, &expected)) {
                EXPECT_EQ(CapsuleTriangle(a, e, r1, b, c, d), expected) << "case " << i;
                contacts += expected, total++;
            }
        }
        // Cone from the base centre b to the apex c.
        R3 axis = Sub(rc, rb);
        // h is the position along the axis as a fraction, 0 at the base centre and 1 at the apex.
        // The radial distance is what remains after removing that part.
        double h = Dot(Sub(ra, rb), axis) / LengthSq(axis);
        double radial = std::sqrt(LengthSq(Sub(Sub(ra, rb), Scale(axis, h))));
        // The radius shrinks in a straight line from r1 at the base to 0 at the apex: halfway up,
        // half of r1 is allowed.
        double allowed = r1 * (1 - h);
        // Skips points near the base plane, the apex plane or the slanted surface, where the
        // answer hangs on rounding.
        if (std::fabs(h) > 1e-3 && std::fabs(h - 1) > 1e-3 && std::fabs(radial - allowed) > 1e-3) {
            int inside = h > 0 && h < 1 && radial < allowed;
            EXPECT_EQ(PointCone(a, c, b, r1), inside) << "case " << i;
        }
    }
    // Both outcomes must occur often, so a function returning a constant could not pass unnoticed.
    EXPECT_GT(contacts, 500);
    EXPECT_GT(total - contacts, 500);
}

TYPED_TEST(MathGeometry, ContactBoundaries)
{
    using S = TypeParam;
    const auto P = [](double x, double y, double z) { return TestFixture::Make(x, y, z); };
    // Exact contact is not treated alike by all the tests. Spheres with centres 2 apart and radii
    // 1 + 1 touch and count as a hit, and so does a line tangent to a sphere. Two capsules at the
    // same distance, or a capsule resting on a triangle, do not count until the radii exceed the
    // gap, as 1.01 does.
    EXPECT_EQ(SphereSphere(P(0, 0, 0), S(1), P(2, 0, 0), S(1)), 1);
    EXPECT_EQ(CapsuleCapsule(P(0, 0, 0), P(0, 1, 0), S(1), P(2, 0, 0), P(2, 1, 0), S(1)), 0);
    EXPECT_EQ(CapsuleCapsule(P(0, 0, 0), P(0, 1, 0), S(1.01), P(2, 0, 0), P(2, 1, 0), S(1)), 1);
    EXPECT_EQ(LineSphere(P(-1, 1, 0), P(1, 1, 0), P(0, 0, 0), S(1)), 1);
    EXPECT_EQ(CapsuleTriangle(P(0, 0, 1), P(1, 0, 1), S(1), P(0, 0, 0), P(1, 0, 0), P(0, 1, 0)), 0);
    // The triangle lies in the plane x = 1 and its edge passes through (1, 0, 0), exactly one unit
    // from the centre. Touching counts here, and the radius of -1 acts as 1.
    EXPECT_EQ(SphereTriangle(P(0, 0, 0), S(-1), P(1, -1, 0), P(1, 1, 0), P(1, 0, 1)), 1);
    struct Case {
        R3 point;
        int inside;
    };
    // The apex is at y = 10 and the base of radius 5 at y = 0, so at y = 5 the allowed radius is
    // 2.5: x = 2 is inside and x = 3 is outside. The apex itself and the rim of the base belong to
    // the cone, while points just past either end do not.
    const Case cone[] = {{{2, 5, 0}, 1}, {{3, 5, 0}, 0}, {{0, -0.1, 0}, 0}, {{0, 10, 0}, 1}, {{0, 10.1, 0}, 0},
                         {{5, 0, 0}, 1}, {{5.1, 0, 0}, 0}};
    for (const Case& k : cone) {
        EXPECT_EQ(PointCone(P(k.point.x, k.point.y, k.point.z), P(0, 10, 0), P(0, 0, 0), S(5)), k.inside) << k.point.y;
    }
}

} // namespace
