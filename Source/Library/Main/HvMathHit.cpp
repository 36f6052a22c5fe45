// Geometry queries: nearest points and distances of points, segments and
// triangles, segment hits on triangles and boxes, triangle-triangle contact
// and the sphere, capsule and cone contact tests. Each kernel is written once
// for both precisions. No state.
// Calls: HvMath.
#include "HvMath.h"

#include <limits>

namespace Harvo {

namespace {

// Ties a scalar type to the vector type and result structures of the same precision, so a kernel
// written over S can declare its own temporaries. Only float and double are specialized; a kernel
// instantiated with another scalar and naming one of these members will not compile.
template <typename S> struct GeomTypes;
template <> struct GeomTypes<float> {
    using Vec3 = VEC3;
    using SegmentPointResult = SEGMENT_POINT_RESULT;
    using SegmentSegmentResult = SEGMENT_SEGMENT_RESULT;
    using SegmentHit = SEGMENT_HIT;
    using TrianglePointResult = TRIANGLE_POINT_RESULT;
    using SegmentTriangleResult = SEGMENT_TRIANGLE_RESULT;
};
template <> struct GeomTypes<double> {
    using Vec3 = VEC3D;
    using SegmentPointResult = SEGMENT_POINT_RESULTD;
    using SegmentSegmentResult = SEGMENT_SEGMENT_RESULTD;
    using SegmentHit = SEGMENT_HITD;
    using TrianglePointResult = TRIANGLE_POINT_RESULTD;
    using SegmentTriangleResult = SEGMENT_TRIANGLE_RESULTD;
};

// Tolerances, absolute: squared lengths below Tiny count as zero.
template <typename S> constexpr S Tiny = static_cast<S>(1e-8);
// Not a single physical tolerance: it is held against triple products (length cubed) in
// LineCrossing and against squared lengths in LineTriangleCore and TriangleTriangleDistSq. As a
// squared length it corresponds to about 3.2e-4 units, and it does not grow with the geometry.
template <typename S> constexpr S Near = static_cast<S>(1e-7);

// Relative size below which a quantity is rounding noise of the products it came from:
// some hundred units of the last place.
template <typename S> struct Rounding;
template <> struct Rounding<float> {
    static constexpr float Relative = 1e-5f;
};
template <> struct Rounding<double> {
    static constexpr double Relative = 1e-13;
};

// Both ends count as inside. NaN fails both comparisons, so weights that Barycentric got from a
// zero denominator come out as "not inside" here.
template <typename S> bool InUnit(S a) { return a >= 0 && a <= 1; }
// Corners and edges of the triangle count as inside, since a weight of exactly 0 or 1 passes.
template <typename S> bool InsideWeights(const S w[3]) { return InUnit(w[0]) && InUnit(w[1]) && InUnit(w[2]); }
// Leaves out edges and corners. SegmentTriangleDistSqCore uses it for the feet of the segment's
// ends, because a foot on the border is already covered by the edge distances.
template <typename S> bool StrictlyInsideWeights(const S w[3])
{
    return w[0] > 0 && w[0] < 1 && w[1] > 0 && w[1] < 1 && w[2] > 0 && w[2] < 1;
}
// Sorts two projections into an interval; the overlap tests on intervals rely on low <= high.
template <typename S> void Order(S* low, S* high)
{
    if (*low <= *high) return;
    S t = *low;
    *low = *high;
    *high = t;
}
template <typename S> S ClampUnit(S a) { return a > 1 ? 1 : a < 0 ? 0 : a; }

// ---- Segment distances.

// The parameter is 0..1 on the segment, -2 before its start and 2 past its end.
template <typename S, typename V> V ClosestPointOnSegment(V point, V start, V end, S* t)
{
    V line12 = Vec_Sub(end, start);
    // This is the parameter times lengthSq. Keeping it undivided lets both end tests run without a
    // division, so the division below happens only for a point that projects onto the segment.
    S d = Vec_Dot(line12, Vec_Sub(point, start));
    S param;
    V result;
    S lengthSq = Vec_Dot(line12, line12);
    // A segment whose ends coincide gives d == 0 and leaves here with parameter 0, not -2.
    if (d <= 0) {
        param = d == 0 ? 0 : -2;
        result = start;
    } else if (lengthSq == 0) {
        // Reached only when d is positive while the squares underflow to zero, as for a float
        // segment of length 1e-30 seen from a point 1e10 away. The start then stands for the whole
        // segment.
        param = -2;
        result = start;
    } else if (d > lengthSq) {
        // With start x = 0 and end x = 4, lengthSq is 16: a point at x = 6 gives d = 24 and comes
        // here, while one at x = 1 gives d = 4 and parameter 0.25 below. A point level with the
        // end gives exactly 1 by the division.
        param = 2;
        result = end;
    } else {
        param = d / lengthSq;
        result = Vec_Add(start, Vec_Scale(line12, param));
    }
    // The caller may pass null when only the position matters.
    if (t) *t = param;
    return result;
}

// The same projection as ClosestPointOnSegment, but the reported parameter is clamped to 0 or 1
// instead of carrying the -2 and 2 markers, so T and Position always describe the same point.
template <typename S, typename V, typename R> void SegmentPoint(const V& start, const V& end, const V& point, R* out)
{
    V dir = Vec_Sub(end, start);
    S d = Vec_Dot(dir, Vec_Sub(point, start));
    S dd = Vec_Dot(dir, dir);
    // The dd test comes before the division and makes a zero-length segment answer with its start
    // and T = 0.
    if (d <= 0 || dd == 0) {
        out->T = 0;
        out->Position = start;
    } else if (d > dd) {
        out->T = 1;
        out->Position = end;
    } else {
        out->T = d / dd;
        out->Position = Vec_Add(Vec_Scale(dir, out->T), start);
    }
    out->DistanceSq = Vec_LengthSq(Vec_Sub(point, out->Position));
}

// Ignores the parameter, so its out-of-range markers do not matter here; the returned position is
// already clamped to an end.
template <typename S, typename V> S SegmentPointDistSq(V start, V end, V point)
{
    V nearest = ClosestPointOnSegment<S>(point, start, end, static_cast<S*>(nullptr));
    return Vec_LengthSq(Vec_Sub(nearest, point));
}

// The negation of InUnit for ordinary numbers, but NaN counts as in range here and passes through
// ClampedPair unclamped.
template <typename S> bool OutOfUnit(S a) { return a < 0 || a > 1; }
// Valid only for a value already known to be outside 0..1: everything that is not above 1 becomes
// 0, including values inside the range.
template <typename S> S ClampOut(S a) { return a > 1 ? 1 : 0; }

// Clamps the parameters (s, t) into the segments and fills the pair. Parallel segments
// come with s = -0.1, so that the clamping starts from s = 0.
template <typename S, typename V, typename R> void ClampedPair(R* out, const V& a0, const V& b0, const V& u,
                                                               const V& v, S a, S b, S c, S d, S e, S s, S t)
{
    // Minimizing the distance for a fixed s gives t = (b * s + e) / c, and for a fixed t gives s =
    // (b * t - d) / a. After one parameter is clamped the other must be recomputed from it,
    // because its old value belonged to the unclamped point. Callers have already ruled out a and
    // c below Tiny, so both divisions hold.
    if (OutOfUnit(s)) {
        s = ClampOut(s);
        t = (b * s + e) / c;
        // Parallel example: A from (0,0,0) to (2,0,0), B from (5,1,0) to (8,1,0). Here a = 4, b =
        // 6, c = 9, d = -10, e = -15. From s = 0 comes t = -1.67, clamped to 0, then s = 2.5,
        // clamped to 1: the points (2,0,0) and (5,1,0), squared distance 10.
        if (OutOfUnit(t)) {
            t = ClampOut(t);
            s = ClampUnit((b * t - d) / a);
        }
    } else if (OutOfUnit(t)) {
        // Here s was in range and only t is outside, so t is fixed first and s follows. If that
        // pushes s out, s is clamped and t is solved and clamped once more.
        t = ClampOut(t);
        s = (b * t - d) / a;
        if (OutOfUnit(s)) {
            s = ClampOut(s);
            t = ClampUnit((b * s + e) / c);
        }
    }
    // Positions are built from the final parameters, so parameters, positions and distance agree
    // with one another.
    out->SegmentAT = s;
    out->SegmentBT = t;
    out->SegmentAPosition = Vec_Add(Vec_Scale(u, s), a0);
    out->SegmentBPosition = Vec_Add(Vec_Scale(v, t), b0);
    out->DistanceSq = Vec_LengthSq(Vec_Sub(out->SegmentAPosition, out->SegmentBPosition));
}

// Handles segments shrunk to points first, then solves the 2 x 2 system for the nearest points of
// the two infinite lines and lets ClampedPair bring them into the segments. The parameters written
// are always within 0..1 for finite input.
template <typename S, typename V, typename R> void SegmentSegment(const V& a0, const V& a1, const V& b0, const V& b1,
                                                                  R* out)
{
    V u = Vec_Sub(a1, a0), v = Vec_Sub(b1, b0), w = Vec_Sub(a0, b0);
    S a = Vec_Dot(u, u), b = Vec_Dot(u, v), c = Vec_Dot(v, v), d = Vec_Dot(u, w), e = Vec_Dot(v, w);
    // a is a squared length, so a segment shorter than about 1e-4 is treated as the point a0. This
    // must come before any division by a.
    if (Real_Abs(a) < Tiny<S>) {
        out->SegmentAT = 0;
        out->SegmentAPosition = a0;
        if (Real_Abs(c) < Tiny<S>) {
            out->SegmentBT = 0;
            out->SegmentBPosition = b0;
            out->DistanceSq = Vec_LengthSq(Vec_Sub(a0, b0));
            return;
        }
        typename GeomTypes<S>::SegmentPointResult onB;
        // With A reduced to a point, the problem is that point against segment B; the result's T
        // and Position belong to B.
        SegmentPoint<S>(b0, b1, a0, &onB);
        out->SegmentBT = onB.T;
        out->SegmentBPosition = onB.Position;
        out->DistanceSq = onB.DistanceSq;
        return;
    }
    // A has a real length at this point, so only B can still be a point, and the roles are
    // swapped.
    if (Real_Abs(c) < Tiny<S>) {
        typename GeomTypes<S>::SegmentPointResult onA;
        SegmentPoint<S>(a0, a1, b0, &onA);
        out->SegmentAT = onA.T;
        out->SegmentAPosition = onA.Position;
        out->SegmentBT = 0;
        out->SegmentBPosition = b0;
        out->DistanceSq = onA.DistanceSq;
        return;
    }
    // Equals a * c times the squared sine of the angle between the segments, so it nears zero for
    // parallel ones. Rounding can even make it slightly negative, which the next test also
    // catches.
    S den = a * c - b * b;
    if (den < Tiny<S>) return ClampedPair<S>(out, a0, b0, u, v, a, b, c, d, e, static_cast<S>(-0.1), 0);
    // Example: A from (0,0,0) to (2,0,0), B from (1,-1,3) to (1,1,3) gives a = c = 4, b = 0, d =
    // -2, e = 2, den = 16, hence s = t = 0.5 and a squared distance of 9.
    S s = (b * e - c * d) / den, t = (a * e - b * d) / den;
    ClampedPair<S>(out, a0, b0, u, v, a, b, c, d, e, s, t);
    // Within rounding of parallel the solution above is noise; the parallel answer may be nearer.
    if (den >= Rounding<S>::Relative * a * c) return;
    R parallel;
    ClampedPair<S>(&parallel, a0, b0, u, v, a, b, c, d, e, static_cast<S>(-0.1), 0);
    // Replaces the answer only when strictly nearer, so a tie keeps the pair from the general
    // solution.
    if (parallel.DistanceSq < out->DistanceSq) *out = parallel;
}

// Runs the whole SegmentSegment and keeps one field; a caller that also needs positions or
// parameters should call that directly instead of both.
template <typename S, typename V> S SegmentSegmentDistSq(V a0, V a1, V b0, V b1)
{
    typename GeomTypes<S>::SegmentSegmentResult result;
    SegmentSegment<S>(a0, a1, b0, b1, &result);
    return result.DistanceSq;
}

// ---- Triangle weights and nearest points.

// Weights of the point's projection into the triangle's plane.
template <typename S, typename V> void Barycentric(const V& p1, const V& p2, const V& p3, const V& point, S* w1,
                                                   S* w2, S* w3)
{
    // Solves for the point as p1 + w2 * e1 + w3 * e2 in the least-squares sense, which drops the
    // height over the plane. For the corners (0,0,0), (4,0,0), (0,2,0) and the point (1,1,5), den
    // is 64 and the weights are 0.25, 0.25 and 0.5.
    V e1 = Vec_Sub(p2, p1), e2 = Vec_Sub(p3, p1), v = Vec_Sub(point, p1);
    S d00 = Vec_Dot(e1, e1), d01 = Vec_Dot(e2, e1), d11 = Vec_Dot(e2, e2);
    S d20 = Vec_Dot(e1, v), d21 = Vec_Dot(e2, v);
    // Four times the squared area, so it vanishes for a triangle without area. All three output
    // pointers are written without a test, and w2 and w3 are read back to form w1 so that the
    // weights sum to 1.
    S den = d00 * d11 - d01 * d01;
    *w2 = (d20 * d11 - d01 * d21) / den;
    *w3 = (d00 * d21 - d20 * d01) / den;
    *w1 = 1 - *w2 - *w3;
}

template <typename S, typename V> void Weights(const V& p1, const V& p2, const V& p3, const V& point, S w[3])
{
    Barycentric<S>(p1, p2, p3, point, &w[0], &w[1], &w[2]);
}

template <typename S, typename V> V ClosestPointOnTriangle(V point, V p1, V p2, V p3)
{
    // Decides in which region the point's projection lies: a corner, an edge or the face. The
    // tests return early, and each formula below relies on the regions already excluded.
    // TrianglePoint holds the same logic together with weights, so a change in the rules belongs
    // in both.
    V line12 = Vec_Sub(p2, p1), line23 = Vec_Sub(p3, p2), line31 = Vec_Sub(p1, p3);
    V line1P = Vec_Sub(point, p1), line2P = Vec_Sub(point, p2), line3P = Vec_Sub(point, p3);
    // line31 runs from p3 to p1, so products with it have the opposite sign of those with p3 - p1.
    // That is why the conditions on e1, g and h look reversed and why these enter the area terms
    // negated.
    S d1 = Vec_Dot(line12, line1P), e1 = Vec_Dot(line31, line1P);
    // The point lies behind p1 along both edges that leave it, so the corner itself is nearest.
    if (d1 <= 0 && e1 >= 0) return p1;
    S d3 = Vec_Dot(line12, line2P), f3 = Vec_Dot(line23, line2P);
    if (d3 >= 0 && f3 <= 0) return p2;
    S g = Vec_Dot(line31, line2P);
    // Proportional to the signed area weight of p3. When it is zero or negative the projection is
    // on or beyond edge p1-p2, and the signs of d1 and d3 tell whether it falls between the ends.
    S vc = d1 * -g - d3 * -e1;
    // d1 - d3 equals the squared length of line12, so the quotient is the plain projection
    // parameter along that edge.
    if (vc <= 0 && d1 >= 0 && d3 <= 0) return Vec_Add(p1, Vec_Scale(line12, d1 / (d1 - d3)));
    S h = Vec_Dot(line31, line3P), k = Vec_Dot(line23, line3P);
    if (h <= 0 && k >= 0) return p3;
    S d5 = Vec_Dot(line12, line3P);
    S vb = d5 * -e1 - d1 * -h;
    // The edge is walked from p3 towards p1, and h - e1 is its squared length.
    if (vb <= 0 && e1 <= 0 && h >= 0) return Vec_Add(p3, Vec_Scale(line31, h / (h - e1)));
    S va = d3 * -h - d5 * -g;
    // m and n are the projections onto edge p2-p3 measured from either end; together they make its
    // squared length, so m / (m + n) is the parameter from p2.
    S m = -g - d3, n = d5 + h;
    if (va <= 0 && m >= 0 && n >= 0) return Vec_Add(p2, Vec_Scale(line23, m / (m + n)));
    S f = 1 / (va + vb + vc);
    // Only the face is left. The p3 term is subtracted because line31 points from p3 back to p1.
    return Vec_Sub(Vec_Add(p1, Vec_Scale(line12, vb * f)), Vec_Scale(line31, vc * f));
}

// The direction follows the right-hand rule over the corner order, so swapping two corners flips
// the sign of each height measured with it.
template <typename S, typename V> V UnitNormal(const V& p1, const V& p2, const V& p3)
{
    V e1 = Vec_Sub(p2, p1), e2 = Vec_Sub(p3, p1);
    V n = Vec_Cross(e1, e2);
    Vec_NormalizeOut(&n, &n);
    return n;
}

// Weights of a point on edge k (p1->p2, p2->p3, p3->p1) at edge parameter t.
template <typename S> void EdgeWeights(int edge, S t, S w[3])
{
    // The modulo wraps the last edge back to p1: edge 2 at t = 0.25 gives 0.75 for p3, 0.25 for p1
    // and 0 for p2.
    w[edge] = 1 - t;
    w[(edge + 1) % 3] = t;
    w[(edge + 2) % 3] = 0;
}

// Each pointer may be null on its own, which lets callers that want no weights pass null for all
// three.
template <typename S> void WriteWeights(const S w[3], S* w1, S* w2, S* w3)
{
    if (w1) *w1 = w[0];
    if (w2) *w2 = w[1];
    if (w3) *w3 = w[2];
}

// ---- Segment against triangle.

// What rounding can put into the triple product (a x b) . c: a few units of the last place of the sum
// of its six terms' magnitudes.
template <typename S, typename V> S TripleProductRounding(const V& a, const V& b, const V& c)
{
    // Adds up magnitudes where the triple product itself would let them cancel. A tiny product
    // made from large terms is thus recognized as noise, while the same value from tiny terms is
    // not.
    S sum = 0;
    for (int i = 0; i < 3; i++) {
        int j = (i + 1) % 3, k = (i + 2) % 3;
        S ca = Vec_At(a, j) * Vec_At(b, k), cb = Vec_At(a, k) * Vec_At(b, j);
        sum += ((ca < 0 ? -ca : ca) + (cb < 0 ? -cb : cb)) * (Vec_At(c, i) < 0 ? -Vec_At(c, i) : Vec_At(c, i));
    }
    return 8 * std::numeric_limits<S>::epsilon() * sum;
}

// Phase 1: the line crosses the triangle by the signs of three triple products and
// the segment reaches the crossing point.
template <typename S, typename V, typename H> bool LineCrossing(H* out, const V& s1, const V& s2, const V tri[3],
                                                                S w[3])
{
    // The products are taken over the triangle's edges e1, e2 and d = p1 - s1 (equal to those over the
    // corners seen from s1: v = (L x e2) . d, w = (L x d) . e1, u = L . (e1 x e2) - v - w), so that no
    // term is as large as the corners' distance from s1 squared: far along a slanted segment the
    // corners' products lose the few bits that tell a grazing crossing.
    V line = Vec_Sub(s2, s1);
    V e1 = Vec_Sub(tri[1], tri[0]), e2 = Vec_Sub(tri[2], tri[0]), d = Vec_Sub(tri[0], s1);
    S sum = Vec_Dot(line, Vec_Cross(e1, e2));
    // w[1] belongs to tri[1] and w[2] to tri[2]; the first weight follows from the sum. All three
    // are set before the first return, and the caller copies them out even after a miss.
    w[1] = Vec_Dot(Vec_Cross(line, e2), d);
    w[2] = Vec_Dot(Vec_Cross(line, d), e1);
    w[0] = sum - w[1] - w[2];
    // Accepting all-positive as well as all-negative makes the triangle two-sided. Zero fits
    // either sign, so a crossing on an edge or corner counts.
    bool sameSign = (w[0] >= 0 && w[1] >= 0 && w[2] >= 0) || (w[0] <= 0 && w[1] <= 0 && w[2] <= 0);
    bool significant = false;
    for (int i = 0; i < 3; i++) significant = significant || w[i] >= Near<S> || w[i] <= -Near<S>;
    // The three products sum to line . normal. A sum within its rounding says the line runs along
    // the plane, where the signs are noise: no crossing.
    if ((sum < 0 ? -sum : sum) <= TripleProductRounding<S>(e1, e2, line)) return false;
    // At least one product must reach Near in magnitude. This limit is absolute, so very small
    // triangles or very short segments may be turned away here and left to the later phase of
    // LineTriangleCore.
    if (!sameSign || !significant) return false;
    // Dividing by the sum turns the products into weights and removes the common sign. Triangle
    // (0,0,0), (4,0,0), (0,4,0) with a segment from (1,1,1) to (1,1,-1) gives -16, -8, -8 and sum
    // -32, hence 0.5, 0.25, 0.25 and the point (1,1,0).
    S scale = 1 / sum;
    for (int i = 0; i < 3; i++) w[i] *= scale;
    V x = Vec_Add(Vec_Add(Vec_Scale(tri[0], w[0]), Vec_Scale(tri[1], w[1])), Vec_Scale(tri[2], w[2]));
    out->Position = x;
    // A positive product means both ends lie on the same side of the crossing point, so the
    // segment stops short of it. An end exactly on the triangle gives zero and counts. Position
    // has been written by now, so it can hold the line's crossing point while Hit stays 0.
    if (Vec_Dot(Vec_Sub(s1, x), Vec_Sub(s2, x)) > 0) return false;
    out->Hit = 1;
    return true;
}

// Phase 2 for a segment lying in the plane, neither end inside first: the edge contacts.
template <typename S, typename V, typename H> void InPlaneEdges(H* out, const V& s1, const V& s2, const V tri[3],
                                                                bool endInside, S w[3])
{
    // SegmentAT then runs along the tested segment and SegmentBT along the triangle's edge k.
    typename GeomTypes<S>::SegmentSegmentResult edges[3];
    for (int k = 0; k < 3; k++) SegmentSegment<S>(s1, s2, tri[k], tri[(k + 1) % 3], &edges[k]);
    int chosen = -1;
    // One end is outside and the other inside, so the segment must cross the border somewhere; the
    // nearest edge is taken without a tolerance. On equal distances the later edge wins.
    if (endInside) {
        S d0 = edges[0].DistanceSq, d1 = edges[1].DistanceSq, d2 = edges[2].DistanceSq;
        chosen = (d0 < d1 && d0 < d2) ? 0 : (d1 <= d0 && d1 < d2) ? 1 : 2;
    } else {
        for (int k = 0; k < 3; k++) {
            // With both ends outside, the segment may miss the triangle, so only edges touched
            // within Tiny qualify. Of these the one met first on the way from s1 is kept, and on a
            // tie the lower edge number.
            if (edges[k].DistanceSq >= Tiny<S>) continue;
            if (chosen < 0 || edges[k].SegmentAT < edges[chosen].SegmentAT) chosen = k;
        }
    }
    // Leaves Hit at the 0 that LineTriangleCore set.
    if (chosen < 0) return;
    out->Hit = 1;
    out->Position = edges[chosen].SegmentBPosition;
    EdgeWeights(chosen, edges[chosen].SegmentBT, w);
}

// Tries the exact crossing first, then a crossing by heights over the plane, then a segment
// hovering close above the face, and last a segment lying in the plane. Each stage returns as soon
// as it has an answer; w1, w2 and w3 may be null.
template <typename S, typename V, typename H> void LineTriangleCore(H* out, V s1, V s2, V p1, V p2, V p3, S* w1,
                                                                    S* w2, S* w3, int crossingOnly)
{
    const V tri[3] = {p1, p2, p3};
    S w[3];
    out->Hit = 0;
    out->Position = s1;
    bool hit = LineCrossing<S>(out, s1, s2, tri, w);
    // Written on a miss too: the values are then weights of a crossing the segment does not reach,
    // or the raw, unscaled products if the line itself failed.
    WriteWeights(w, w1, w2, w3);
    // A nonzero crossingOnly ends the query here, so near touches and in-plane contacts go
    // unreported.
    if (hit || crossingOnly) return;

    V n = UnitNormal<S>(p1, p2, p3);
    S h1 = Vec_Dot(Vec_Sub(s1, p1), n), h2 = Vec_Dot(Vec_Sub(s2, p1), n);
    V foot1 = Vec_Sub(s1, Vec_Scale(n, h1)), foot2 = Vec_Sub(s2, Vec_Scale(n, h2));
    S fw1[3], fw2[3];
    Weights<S>(p1, p2, p3, foot1, fw1);
    Weights<S>(p1, p2, p3, foot2, fw2);
    bool inside1 = InsideWeights(fw1), inside2 = InsideWeights(fw2);
    S a1 = Real_Abs(h1), a2 = Real_Abs(h2);

    // One end is on the plane within Tiny, or the ends are on opposite sides, but not both ends on
    // the plane. The first condition keeps a1 + a2 away from zero for the division below.
    if ((a1 >= Tiny<S> || a2 >= Tiny<S>) &&
        (a1 < Tiny<S> || a2 < Tiny<S> || (h1 > 0 && h2 < 0) || (h1 < 0 && h2 > 0))) {
        // The heights split the segment in proportion: with h1 = 3 and h2 = -1 the crossing is at
        // 3 / (3 + 1) = 0.75 of the way from s1.
        V x = Vec_Add(s1, Vec_Scale(Vec_Sub(s2, s1), a1 / (a1 + a2)));
        Weights<S>(p1, p2, p3, x, w);
        if (InsideWeights(w)) {
            out->Hit = 1;
            out->Position = x;
            WriteWeights(w, w1, w2, w3);
            return;
        }
    }
    // Both ends hover over the face on one side, or lie in it, so the nearest approach is at the
    // end with the smaller height, s1 on a tie. It counts as a hit below about 3.2e-4 units;
    // Position and the weights are written either way.
    if (inside1 && inside2) {
        bool first = a2 >= a1;
        S height = first ? h1 : h2;
        out->Hit = height * height < Near<S> ? 1 : 0;
        out->Position = first ? foot1 : foot2;
        WriteWeights(first ? fw1 : fw2, w1, w2, w3);
        return;
    }
    // The whole segment lies in the plane and at most one end is inside. If s1 is inside, it is
    // itself the first contact; otherwise the contact is on an edge.
    if (a1 < Tiny<S> && a2 < Tiny<S>) {
        if (inside1) {
            out->Hit = 1;
            out->Position = s1;
            WriteWeights(fw1, w1, w2, w3);
            return;
        }
        InPlaneEdges<S>(out, s1, s2, tri, inside2, w);
        if (out->Hit) WriteWeights(w, w1, w2, w3);
    }
}

// Face triangles of the box as (row, column) pairs into the corner array:
// row 0 at minimum y, row 1 at maximum y; columns (min x, min z), (max x, min z),
// (min x, max z), (max x, max z).
const int8_t BoxFaces[12][3][2] = {
    {{0, 0}, {0, 1}, {0, 2}}, {{0, 3}, {0, 2}, {0, 1}}, {{1, 0}, {1, 1}, {1, 2}}, {{1, 3}, {1, 2}, {1, 1}},
    {{0, 0}, {0, 2}, {1, 0}}, {{1, 2}, {1, 0}, {0, 2}}, {{0, 1}, {0, 3}, {1, 1}}, {{1, 3}, {1, 1}, {0, 3}},
    {{0, 1}, {0, 0}, {1, 1}}, {{1, 0}, {1, 1}, {0, 0}}, {{0, 2}, {0, 3}, {1, 2}}, {{1, 3}, {1, 2}, {0, 3}},
};

// Tests the segment against the twelve face triangles of an axis-aligned box and keeps the hit
// nearest to s1, after two cheap early exits.
template <typename S, typename V, typename H> H LineCube(V s1, V s2, V c1, V c2)
{
    H result;
    result.Hit = 0;
    // The position reported when nothing is hit.
    result.Position = V{-1, -1, -1};
    V lo, hi;
    // The two corners may be any opposite pair; sorting each axis on its own gives the minimum and
    // maximum corner.
    for (int i = 0; i < 3; i++) {
        S a = Vec_At(c1, i), b = Vec_At(c2, i);
        Vec_At(lo, i) = a < b ? a : b;
        Vec_At(hi, i) = a < b ? b : a;
    }
    bool inside = true;
    for (int i = 0; i < 3; i++) {
        S e1 = Vec_At(s1, i), e2 = Vec_At(s2, i);
        // Both ends beyond the same face means no contact is possible. The comparisons are strict,
        // so a segment lying exactly in a face's plane goes on to the triangles.
        if ((e1 < Vec_At(lo, i) && e2 < Vec_At(lo, i)) || (e1 > Vec_At(hi, i) && e2 > Vec_At(hi, i))) return result;
        inside = inside && e1 >= Vec_At(lo, i) && e1 <= Vec_At(hi, i) && e2 >= Vec_At(lo, i) && e2 <= Vec_At(hi, i);
    }
    // A segment wholly inside touches no face in the sense of this query: Hit stays 0, and only
    // Position, set to s1 instead of (-1,-1,-1), tells it from a miss.
    if (inside) {
        result.Position = s1;
        return result;
    }
    // The row and column layout must match the index pairs in BoxFaces.
    V corners[2][4];
    for (int row = 0; row < 2; row++) {
        S y = row ? hi.y : lo.y;
        corners[row][0] = V{lo.x, y, lo.z};
        corners[row][1] = V{hi.x, y, lo.z};
        corners[row][2] = V{lo.x, y, hi.z};
        corners[row][3] = V{hi.x, y, hi.z};
    }
    S best = 0;
    for (const auto& face : BoxFaces) {
        H hit;
        LineTriangleCore<S>(&hit, s1, s2, corners[face[0][0]][face[0][1]], corners[face[1][0]][face[1][1]],
                            corners[face[2][0]][face[2][1]], static_cast<S*>(nullptr), static_cast<S*>(nullptr),
                            static_cast<S*>(nullptr), 0);
        if (!hit.Hit) continue;
        S distanceSq = Vec_LengthSq(Vec_Sub(hit.Position, s1));
        // best means something only once result.Hit is set, hence the first condition. Adjacent
        // triangles share edges, so equal distances occur; the earlier face is kept.
        if (result.Hit && distanceSq >= best) continue;
        result = hit;
        best = distanceSq;
    }
    return result;
}

// ---- Triangle distances.

template <typename S, typename V, typename R> void TrianglePoint(const V& a, const V& b, const V& c, const V& p,
                                                                 R* out)
{
    // Region tests as in ClosestPointOnTriangle, but each branch also fills the weights, which
    // stay consistent with the position and sum to 1.
    V ab = Vec_Sub(b, a), ca = Vec_Sub(a, c), ac = Vec_Sub(c, a);
    V ap = Vec_Sub(p, a), bp = Vec_Sub(p, b), cp = Vec_Sub(p, c), bc = Vec_Sub(c, b);
    S w[3];
    V nearest;
    S d1 = Vec_Dot(ab, ap), d2 = Vec_Dot(ac, ap);
    S d3 = Vec_Dot(ab, bp), d4 = Vec_Dot(ac, bp);
    S d5 = Vec_Dot(ab, cp), d6 = Vec_Dot(ac, cp);
    // Signed area terms for c, b and a in that order; a value of zero or less puts the projection
    // on or beyond the edge opposite that corner.
    S vc = d1 * d4 - d3 * d2, vb = d5 * d2 - d1 * d6, va = d3 * d6 - d5 * d4;
    if (d1 <= 0 && d2 <= 0) {
        nearest = a;
        w[0] = 1, w[1] = 0, w[2] = 0;
    } else if (d3 >= 0 && Vec_Dot(bc, bp) <= 0) {
        nearest = b;
        w[0] = 0, w[1] = 1, w[2] = 0;
    } else if (vc <= 0 && d1 >= 0 && d3 <= 0) {
        S v = d1 / (d1 - d3);
        nearest = Vec_Add(a, Vec_Scale(ab, v));
        w[0] = 1 - v, w[1] = v, w[2] = 0;
    } else if (d6 >= 0 && Vec_Dot(bc, cp) >= 0) {
        nearest = c;
        w[0] = 0, w[1] = 0, w[2] = 1;
    } else if (vb <= 0 && d2 >= 0 && d6 <= 0) {
        // Runs from c towards a, so k is the weight of a. For a = (0,0,0), b = (4,0,0), c =
        // (0,2,0) and p = (-1,1,0), d2 = 2 and d6 = -2 give k = 0.5: the point (0,1,0) with
        // weights 0.5, 0, 0.5.
        S k = -d6 / (d2 - d6);
        nearest = Vec_Add(c, Vec_Scale(ca, k));
        w[0] = k, w[1] = 0, w[2] = 1 - k;
    } else if (va <= 0 && d4 - d3 >= 0 && d5 - d6 >= 0) {
        // The two differences are the projections onto bc from b and from c, and their sum is its
        // squared length.
        S k = (d4 - d3) / ((d4 - d3) + (d5 - d6));
        nearest = Vec_Add(b, Vec_Scale(bc, k));
        w[0] = 0, w[1] = 1 - k, w[2] = k;
    } else {
        // The projection is inside the face, where all three area terms are positive and their sum
        // turns them into weights.
        S f = 1 / (va + vb + vc);
        S v = vb * f, k = vc * f;
        nearest = Vec_Sub(Vec_Add(a, Vec_Scale(ab, v)), Vec_Scale(ca, k));
        w[0] = 1 - v - k, w[1] = v, w[2] = k;
    }
    out->Weight1 = w[0];
    out->Weight2 = w[1];
    out->Weight3 = w[2];
    out->Position = nearest;
    out->DistanceSq = Vec_LengthSq(Vec_Sub(nearest, p));
}

// Goes through ClosestPointOnTriangle, not TrianglePoint, as no weights are needed.
template <typename S, typename V> S TrianglePointDistSq(V p1, V p2, V p3, V point)
{
    return Vec_LengthSq(Vec_Sub(ClosestPointOnTriangle<S>(point, p1, p2, p3), point));
}

// One segment end against the triangle's plane: signed height, foot and its weights.
template <typename S, typename V> struct END_FOOT {
    // Signed along the triangle's unit normal, so ends on opposite sides have opposite signs.
    S Height;
    V Foot;
    S W[3];
};

// The normal must have unit length; otherwise the height is not a distance and the foot misses the
// plane.
template <typename S, typename V> END_FOOT<S, V> FootOf(const V& end, const V tri[3], const V& normal)
{
    END_FOOT<S, V> f;
    f.Height = Vec_Dot(Vec_Sub(end, tri[0]), normal);
    f.Foot = Vec_Sub(end, Vec_Scale(normal, f.Height));
    Weights<S>(tri[0], tri[1], tri[2], f.Foot, f.W);
    return f;
}

// Takes the distance from the caller and does not read Height, so a foot record without a height
// can be passed, as SegmentTriangle does for a crossing.
template <typename R, typename S, typename V> void FillFromEnd(R* out, S distanceSq, S t, const V& end,
                                                               const END_FOOT<S, V>& f)
{
    out->DistanceSq = distanceSq;
    out->SegmentT = t;
    out->SegmentPosition = end;
    out->TriangleWeight1 = f.W[0];
    out->TriangleWeight2 = f.W[1];
    out->TriangleWeight3 = f.W[2];
    out->TrianglePosition = f.Foot;
}

// The double form lets equal heights go to the end S1; the float form to S0.
template <typename S> bool StartIsNearer(S a0, S a1);
// Decides only which end is reported when a segment runs parallel above the face; the distance is
// the same either way.
template <> bool StartIsNearer<float>(float a0, float a1) { return a1 >= a0; }
template <> bool StartIsNearer<double>(double a0, double a1) { return a1 > a0; }

// Looks for a crossing, then for both ends over the face, then for a start inside the plane
// triangle, and only then compares the edges and the usable feet. The order matters: each later
// step assumes that no crossing was found.
template <typename S, typename V, typename R> void SegmentTriangle(const V& s0, const V& s1, const V& p1,
                                                                   const V& p2, const V& p3, R* out)
{
    const V tri[3] = {p1, p2, p3};
    V dS = Vec_Sub(s1, s0);
    V n = UnitNormal<S>(p1, p2, p3);
    END_FOOT<S, V> f0 = FootOf<S>(s0, tri, n), f1 = FootOf<S>(s1, tri, n);
    S a0 = Real_Abs(f0.Height), a1 = Real_Abs(f1.Height);
    bool inside0 = InsideWeights(f0.W), inside1 = InsideWeights(f1.W);
    S h0 = f0.Height, h1 = f1.Height;

    if (!(a0 < Tiny<S> && a1 < Tiny<S>) &&
        (a0 < Tiny<S> || a1 < Tiny<S> || (h0 > 0 && h1 < 0) || (h0 < 0 && h1 > 0))) {
        S k = a0 / (a0 + a1);
        // Only Foot and W are filled, which is all that FillFromEnd reads. The crossing serves as
        // both the segment's and the triangle's point, with distance 0.
        END_FOOT<S, V> cross;
        cross.Foot = Vec_Add(Vec_Scale(dS, k), s0);
        Weights<S>(p1, p2, p3, cross.Foot, cross.W);
        if (InsideWeights(cross.W)) {
            FillFromEnd(out, static_cast<S>(0), k, cross.Foot, cross);
            return;
        }
    }
    // Without a crossing the height changes evenly along the segment and keeps its side, so the
    // smaller end height is the distance and no edge can be nearer.
    if (inside0 && inside1) {
        if (StartIsNearer(a0, a1)) FillFromEnd(out, a0 * a0, static_cast<S>(0), s0, f0);
        else FillFromEnd(out, a1 * a1, static_cast<S>(1), s1, f1);
        return;
    }
    if (a0 < Tiny<S> && a1 < Tiny<S> && inside0) {
        FillFromEnd(out, static_cast<S>(0), static_cast<S>(0), s0, f0);
        return;
    }

    typename GeomTypes<S>::SegmentSegmentResult edges[3];
    for (int k = 0; k < 3; k++) SegmentSegment<S>(s0, s1, tri[k], tri[(k + 1) % 3], &edges[k]);
    // Contacts within Tiny are ranked by position along the segment, not by distance, so that the
    // first touch from s0 is reported instead of whichever edge rounding made smallest.
    int touching = -1;
    for (int k = 0; k < 3; k++) {
        if (edges[k].DistanceSq >= Tiny<S>) continue;
        if (touching < 0 || edges[k].SegmentAT < edges[touching].SegmentAT) touching = k;
    }
    // Candidates 0..2 are the edges, 3 and 4 the feet of S0 and S1.
    int chosen = touching;
    // Stays 0 when an edge is touched, so such a contact reports a distance of exactly 0 even if
    // the edge pair measured, say, 5e-9.
    S best = 0;
    if (touching < 0) {
        chosen = 0;
        best = edges[0].DistanceSq;
        S values[5] = {edges[0].DistanceSq, edges[1].DistanceSq, edges[2].DistanceSq, a0 * a0, a1 * a1};
        // The height of an end is a distance to the triangle only if its foot lies inside;
        // otherwise the true nearest point is on an edge.
        bool usable[5] = {true, true, true, inside0, inside1};
        for (int k = 1; k < 5; k++) {
            // Strictly smaller, so on a tie the edges go before the feet and the lower edge number
            // before the higher.
            if (usable[k] && values[k] < best) {
                best = values[k];
                chosen = k;
            }
        }
    }
    if (chosen == 3) return FillFromEnd(out, best, static_cast<S>(0), s0, f0);
    if (chosen == 4) return FillFromEnd(out, best, static_cast<S>(1), s1, f1);
    const auto& e = edges[chosen];
    S w[3];
    EdgeWeights(chosen, e.SegmentBT, w);
    out->DistanceSq = best;
    out->SegmentT = e.SegmentAT;
    out->SegmentPosition = e.SegmentAPosition;
    out->TriangleWeight1 = w[0];
    out->TriangleWeight2 = w[1];
    out->TriangleWeight3 = w[2];
    out->TrianglePosition = e.SegmentBPosition;
}

// Gives the distance without positions. hit may be null; it becomes 1 only for a crossing, so a
// segment that merely touches an edge can return 0 with hit still 0.
template <typename S, typename V> S SegmentTriangleDistSqCore(V s0, V s1, V p1, V p2, V p3, int* hit)
{
    if (hit) *hit = 0;
    typename GeomTypes<S>::SegmentHit crossing;
    LineTriangleCore<S>(&crossing, s0, s1, p1, p2, p3, static_cast<S*>(nullptr), static_cast<S*>(nullptr),
                        static_cast<S*>(nullptr), 1);
    if (crossing.Hit) {
        if (hit) *hit = 1;
        return 0;
    }
    const V tri[3] = {p1, p2, p3};
    V n = UnitNormal<S>(p1, p2, p3);
    END_FOOT<S, V> f0 = FootOf<S>(s0, tri, n), f1 = FootOf<S>(s1, tri, n);
    bool inside0 = StrictlyInsideWeights(f0.W), inside1 = StrictlyInsideWeights(f1.W);
    S d0 = Vec_LengthSq(Vec_Sub(s0, f0.Foot)), d1 = Vec_LengthSq(Vec_Sub(s1, f1.Foot));
    if (inside0 && inside1) {
        // Both feet are strictly inside: on one side the nearer end decides, on opposite sides the
        // segment must pass through the face even though the first test did not say so. A height
        // of exactly 0 counts with the positive side.
        if ((f0.Height < 0) == (f1.Height < 0)) return d0 < d1 ? d0 : d1;
        if (hit) *hit = 1;
        return 0;
    }
    // The remaining candidates: the three edges always, each end only if its foot is strictly
    // inside.
    S best = SegmentSegmentDistSq<S>(s0, s1, p1, p2);
    S candidates[4] = {SegmentSegmentDistSq<S>(s0, s1, p2, p3), SegmentSegmentDistSq<S>(s0, s1, p3, p1), d0, d1};
    bool usable[4] = {true, true, inside0, inside1};
    for (int k = 0; k < 4; k++)
        if (usable[k] && candidates[k] < best) best = candidates[k];
    return best;
}

template <typename S, typename V> S SegmentTriangleDistSq(V s0, V s1, V p1, V p2, V p3)
{
    return SegmentTriangleDistSqCore<S>(s0, s1, p1, p2, p3, nullptr);
}

// Measures each edge of one triangle against the other triangle, both ways round. For separate
// triangles the nearest pair always involves an edge or corner of one of them, so these six
// queries are enough.
template <typename S, typename V> S TriangleTriangleDistSq(V a1, V a2, V a3, V b1, V b2, V b3)
{
    const V a[3] = {a1, a2, a3}, b[3] = {b1, b2, b3};
    S best = 0;
    for (int k = 0; k < 6; k++) {
        const V* edge = k < 3 ? a : b;
        const V* other = k < 3 ? b : a;
        int i = k % 3;
        S d = SegmentTriangleDistSq<S>(edge[i], edge[(i + 1) % 3], other[0], other[1], other[2]);
        // Stops at the first near contact and rounds it to exactly 0. The result is therefore
        // either 0 or at least Near, which the callers' tighter thresholds inherit.
        if (d < Near<S>) return 0;
        if (k == 0 || d < best) best = d;
    }
    return best;
}

// ---- Triangle against triangle.

template <typename S, typename V> int PlanePlaneLine(V a, S offsetA, V b, S offsetB, V* direction, V* point)
{
    *direction = Vec_Cross(a, b);
    // For unit normals this is the squared sine of the angle between the planes, so planes within
    // about 0.06 degrees count as parallel. On -1 the direction has been written but the point has
    // not.
    if (Vec_Dot(*direction, *direction) < static_cast<S>(1e-6)) return -1;
    // Finds the point of the line as a combination of the two normals that meets a . x = offsetA
    // and b . x = offsetB. Planes x = 3 and y = 2 give the point (3,2,0) and the direction
    // (0,0,1).
    S aa = Vec_Dot(a, a), ab = Vec_Dot(a, b), bb = Vec_Dot(b, b);
    S det = aa * bb - ab * ab;
    S kA = (offsetA * bb - offsetB * ab) / det;
    S kB = (offsetB * aa - offsetA * ab) / det;
    *point = Vec_Add(Vec_Scale(a, kA), Vec_Scale(b, kB));
    return 0;
}

template <typename S, typename V> void LineLineParams(V u, V p, S* s, V v, V q, S* t)
{
    // The nearest points of the lines p + s * u and q + t * v, with no clamping. The lines must
    // not be parallel, as den is then zero. Note that c and d have swapped meanings compared with
    // SegmentSegment. Either output may be null.
    V w = Vec_Sub(p, q);
    S a = Vec_Dot(u, u), b = Vec_Dot(u, v), c = Vec_Dot(u, w), d = Vec_Dot(v, v), e = Vec_Dot(v, w);
    S den = a * d - b * b;
    if (s) *s = (b * e - c * d) / den;
    if (t) *t = (a * e - b * c) / den;
}

// A height of exactly 0 counts as non-negative, so a corner on the plane sides with those above
// it.
enum { PlaneAllNegative, PlaneAllNonNegative, PlaneCrossed };

// Classifies the corners by their heights over a plane; for a crossed plane fills the two
// edges that run from the remaining corners to the lone corner.
template <typename S, typename V> int CrossingEdges(const V tri[3], const S heights[3], V starts[2], V dirs[2])
{
    // starts and dirs are filled only for PlaneCrossed. Heights 2, -1, 3 have one negative, so
    // corner 1 is alone and the edges run from corners 0 and 2 to it; with two negatives the
    // single non-negative corner is the lone one.
    int negatives = 0;
    for (int i = 0; i < 3; i++) negatives += heights[i] < 0;
    if (negatives == 3) return PlaneAllNegative;
    if (negatives == 0) return PlaneAllNonNegative;
    bool loneIsNegative = negatives == 1;
    int lone = 0;
    for (int i = 0; i < 3; i++)
        if ((heights[i] < 0) == loneIsNegative) lone = i;
    static const int8_t StartCorners[3][2] = {{1, 2}, {0, 2}, {1, 0}};
    for (int k = 0; k < 2; k++) {
        starts[k] = tri[StartCorners[lone][k]];
        dirs[k] = Vec_Sub(tri[lone], starts[k]);
    }
    return PlaneCrossed;
}

template <typename S, typename V> int TriangleTriangle(V p1, V p2, V p3, V q1, V q2, V q3, bool rescale)
{
    // The corners are parameters by value, so the rescaling below changes only local copies.
    V* all[6] = {&p1, &p2, &p3, &q1, &q2, &q3};
    for (int axis = 0; rescale && axis < 3; axis++) {
        // An axis on which some corner lies beyond 1000 is shrunk for all six corners alike.
        // Scaling an axis keeps intersections as they are, so the yes-or-no answer survives, but
        // lengths do not; the absolute tolerances below then apply to the shrunk shapes.
        bool large = false;
        for (V* v : all) large = large || Vec_At(*v, axis) > 1000 || Vec_At(*v, axis) < -1000;
        if (!large) continue;
        for (V* v : all) Vec_At(*v, axis) *= static_cast<S>(1e-4);
    }
    // Must follow the rescaling, since these arrays copy the corners.
    const V p[3] = {p1, p2, p3}, q[3] = {q1, q2, q3};
    V n1 = Vec_Normalized(Vec_Cross(Vec_Sub(p2, p1), Vec_Sub(p3, p1)));
    S o1 = Vec_Dot(n1, p1);
    S heights1[3];
    for (int i = 0; i < 3; i++) heights1[i] = Vec_Dot(n1, q[i]) - o1;
    V lp1[2], ld1[2];
    int class1 = CrossingEdges<S>(q, heights1, lp1, ld1);
    if (class1 == PlaneAllNegative) return 0;
    if (class1 == PlaneAllNonNegative) {
        // No height is negative here, so an upper limit alone shows that q lies in p's plane. If
        // only some corners of q rest on the plane, the result is no contact.
        bool coplanar = heights1[0] < Tiny<S> && heights1[1] < Tiny<S> && heights1[2] < Tiny<S>;
        if (!coplanar) return 0;
        // TriangleTriangleDistSq returns 0 for anything below Near, so the contact limit in effect
        // is that 1e-7, not 1e-10.
        return TriangleTriangleDistSq<S>(p1, p2, p3, q1, q2, q3) < static_cast<S>(1e-10) ? 1 : 0;
    }
    V n2 = Vec_Normalized(Vec_Cross(Vec_Sub(q2, q1), Vec_Sub(q3, q1)));
    S o2 = Vec_Dot(n2, q1);
    S heights2[3];
    for (int i = 0; i < 3; i++) heights2[i] = Vec_Dot(n2, p[i]) - o2;
    V lp2[2], ld2[2];
    // Repeats the side test the other way round, so below this line each triangle has corners on
    // both sides of the other's plane.
    if (CrossingEdges<S>(p, heights2, lp2, ld2) != PlaneCrossed) return 0;
    V lineDir, linePos;
    // Planes too near parallel give no usable line; the triangles then lie almost in one
    // plane and meet exactly when some edge of one reaches the other.
    if (PlanePlaneLine<S>(n1, o1, n2, o2, &lineDir, &linePos) < 0) {
        return TriangleTriangleDistSq<S>(p1, p2, p3, q1, q2, q3) < static_cast<S>(1e-10) ? 1 : 0;
    }
    S r1[2], r2[2];
    // Each triangle cuts the common line of the planes in an interval, given by where its two
    // crossing edges meet that line. The edges in ld1 come from q and those in ld2 from p, so r1
    // is q's interval and r2 is p's.
    for (int k = 0; k < 2; k++) {
        LineLineParams<S>(ld1[k], lp1[k], static_cast<S*>(nullptr), lineDir, linePos, &r1[k]);
        LineLineParams<S>(ld2[k], lp2[k], static_cast<S*>(nullptr), lineDir, linePos, &r2[k]);
    }
    Order(&r1[0], &r1[1]);
    Order(&r2[0], &r2[1]);
    // Two intervals meet exactly when one of them starts within the other: 1..4 and 3..6 overlap
    // because 3 lies in 1..4. Touching ends count as contact.
    bool overlap = (r2[0] >= r1[0] && r2[0] <= r1[1]) || (r1[0] >= r2[0] && r1[0] <= r2[1]);
    return overlap ? 1 : 0;
}

// Inclusive at both ends, so triangles that only touch count as overlapping in TriangleTriangle2D.
template <typename S> bool Within(S a, S lo, S hi) { return a >= lo && a <= hi; }

// Separating-axis test in the xy plane: for each of the six edges both triangles are projected
// onto the edge's perpendicular, and a gap on any of them proves the triangles apart.
template <typename S, typename V> int TriangleTriangle2D(V p1, V p2, V p3, V q1, V q2, V q3)
{
    V p[3] = {p1, p2, p3}, q[3] = {q1, q2, q3};
    // Drops z so that the lengths and products below are purely two-dimensional.
    for (int i = 0; i < 3; i++) p[i].z = q[i].z = 0;
    for (int k = 0; k < 6; k++) {
        const V* own = k < 3 ? p : q;
        const V* other = k < 3 ? q : p;
        int i = k % 3;
        const V& f = own[i];
        const V& g = own[(i + 1) % 3];
        const V& h = own[(i + 2) % 3];
        V sub = Vec_Normalized(Vec_Sub(f, g));
        V sep{sub.y, -sub.x, 0};
        // f and g project to the same value on the perpendicular of their own edge, so f and h
        // span the whole triangle.
        S a0 = Vec_Dot(sep, f), a1 = Vec_Dot(sep, h);
        Order(&a0, &a1);
        S b0 = Vec_Dot(sep, other[0]), b1 = Vec_Dot(sep, other[1]), b2 = Vec_Dot(sep, other[2]);
        Order(&b0, &b1);
        // b0 and b1 are already ordered, so the third corner can widen the interval at one end at
        // most.
        if (b2 < b0) b0 = b2;
        else if (b2 > b1) b1 = b2;
        bool overlap = Within(a0, b0, b1) || Within(a1, b0, b1) || Within(b0, a0, a1) || Within(b1, a0, a1);
        // One gap is enough. With the edge (0,0)-(4,0) and third corner (0,2), the own interval is
        // 0..2; another triangle between y = 3 and y = 5 gives 3..5 and ends the test here.
        if (!overlap) return 0;
    }
    return 1;
}

// ---- Contact tests.

template <typename S, typename V> int PointCone(V point, V apex, V base, S baseRadius)
{
    S t;
    // The segment runs from the base to the apex, so t is 0 at the base and 1 at the apex.
    V nearest = ClosestPointOnSegment<S>(point, base, apex, &t);
    S d = Vec_LengthSq(Vec_Sub(nearest, point));
    // The allowed radius shrinks evenly towards the apex: a base radius of 2 leaves 1 at t = 0.5.
    // The point's distance is measured from the axis, square to it.
    S r = baseRadius * (1 - t);
    // The limits of 1.5 separate real parameters in 0..1 from the markers -2 and 2, so points
    // beyond the base or the apex are rejected whatever their distance. Points on the surface
    // count as inside.
    return (t > static_cast<S>(-1.5) && t < static_cast<S>(1.5) && d <= r * r) ? 1 : 0;
}

} // namespace

// Passes the kernel's parameter on unchanged, so callers see -2 or 2 in t for a point beyond an
// end; t may be null.
VEC3 Geom_ClosestPointOnSegment(VEC3 point, VEC3 start, VEC3 end, float* t)
{
    return ClosestPointOnSegment<float>(point, start, end, t);
}
VEC3D Geom_ClosestPointOnSegmentD(VEC3D point, VEC3D start, VEC3D end, double* t)
{
    return ClosestPointOnSegment<double>(point, start, end, t);
}
// The comma expression runs the kernel and then yields 0, so the return value carries no
// information. The inputs are dereferenced and out is written without a null test.
int Geom_SegmentPoint(const VEC3* start, const VEC3* end, const VEC3* point, SEGMENT_POINT_RESULT* out)
{
    return SegmentPoint<float>(*start, *end, *point, out), 0;
}
int Geom_SegmentPointD(const VEC3D* start, const VEC3D* end, const VEC3D* point, SEGMENT_POINT_RESULTD* out)
{
    return SegmentPoint<double>(*start, *end, *point, out), 0;
}
float Geom_SegmentPointDistSq(VEC3 start, VEC3 end, VEC3 point) { return SegmentPointDistSq<float>(start, end, point); }
double Geom_SegmentPointDistSqD(VEC3D start, VEC3D end, VEC3D point)
{
    return SegmentPointDistSq<double>(start, end, point);
}
float Geom_SegmentPointDistance(VEC3 start, VEC3 end, VEC3 point)
{
    return Math_Sqrt(SegmentPointDistSq<float>(start, end, point));
}
double Geom_SegmentPointDistanceD(VEC3D start, VEC3D end, VEC3D point)
{
    return Math_SqrtD(SegmentPointDistSq<double>(start, end, point));
}
int Geom_SegmentSegment(const VEC3* a0, const VEC3* a1, const VEC3* b0, const VEC3* b1, SEGMENT_SEGMENT_RESULT* out)
{
    return SegmentSegment<float>(*a0, *a1, *b0, *b1, out), 0;
}
int Geom_SegmentSegmentD(const VEC3D* a0, const VEC3D* a1, const VEC3D* b0, const VEC3D* b1,
                         SEGMENT_SEGMENT_RESULTD* out)
{
    return SegmentSegment<double>(*a0, *a1, *b0, *b1, out), 0;
}
float Geom_SegmentSegmentDistSq(VEC3 a0, VEC3 a1, VEC3 b0, VEC3 b1)
{
    return SegmentSegmentDistSq<float>(a0, a1, b0, b1);
}
double Geom_SegmentSegmentDistSqD(VEC3D a0, VEC3D a1, VEC3D b0, VEC3D b1)
{
    return SegmentSegmentDistSq<double>(a0, a1, b0, b1);
}
float Geom_SegmentSegmentDistance(VEC3 a0, VEC3 a1, VEC3 b0, VEC3 b1)
{
    return Math_Sqrt(SegmentSegmentDistSq<float>(a0, a1, b0, b1));
}
double Geom_SegmentSegmentDistanceD(VEC3D a0, VEC3D a1, VEC3D b0, VEC3D b1)
{
    return Math_SqrtD(SegmentSegmentDistSq<double>(a0, a1, b0, b1));
}

// The weights are not clamped: outside the triangle some are negative or above 1, while their sum
// stays 1.
void Geom_TriangleBarycentric(const VEC3* p1, const VEC3* p2, const VEC3* p3, const VEC3* point, float* w1,
                              float* w2, float* w3)
{
    Geom_TriangleBarycentricCore(p1, p2, p3, point, w1, w2, w3);
}
void Geom_TriangleBarycentricD(const VEC3D* p1, const VEC3D* p2, const VEC3D* p3, const VEC3D* point, double* w1,
                               double* w2, double* w3)
{
    Geom_TriangleBarycentricCoreD(p1, p2, p3, point, w1, w2, w3);
}
void Geom_TriangleBarycentricCore(const VEC3* p1, const VEC3* p2, const VEC3* p3, const VEC3* point, float* w1,
                                  float* w2, float* w3)
{
    Barycentric<float>(*p1, *p2, *p3, *point, w1, w2, w3);
}
void Geom_TriangleBarycentricCoreD(const VEC3D* p1, const VEC3D* p2, const VEC3D* p3, const VEC3D* point,
                                   double* w1, double* w2, double* w3)
{
    Barycentric<double>(*p1, *p2, *p3, *point, w1, w2, w3);
}
VEC3 Geom_ClosestPointOnTriangle(VEC3 point, VEC3 p1, VEC3 p2, VEC3 p3)
{
    return ClosestPointOnTriangle<float>(point, p1, p2, p3);
}
VEC3D Geom_ClosestPointOnTriangleD(VEC3D point, VEC3D p1, VEC3D p2, VEC3D p3)
{
    return ClosestPointOnTriangle<double>(point, p1, p2, p3);
}
// The full form with weights and the choice to stop after the crossing test; HitCheck_LineTriangle
// is the same query with neither.
void HitCheck_LineTriangleCore(SEGMENT_HIT* out, VEC3 start, VEC3 end, VEC3 p1, VEC3 p2, VEC3 p3, float* w1,
                               float* w2, float* w3, int crossingOnly)
{
    LineTriangleCore<float>(out, start, end, p1, p2, p3, w1, w2, w3, crossingOnly);
}
void HitCheck_LineTriangleCoreD(SEGMENT_HITD* out, VEC3D start, VEC3D end, VEC3D p1, VEC3D p2, VEC3D p3,
                                double* w1, double* w2, double* w3, int crossingOnly)
{
    LineTriangleCore<double>(out, start, end, p1, p2, p3, w1, w2, w3, crossingOnly);
}
SEGMENT_HIT HitCheck_LineTriangle(VEC3 start, VEC3 end, VEC3 p1, VEC3 p2, VEC3 p3)
{
    SEGMENT_HIT out;
    LineTriangleCore<float>(&out, start, end, p1, p2, p3, nullptr, nullptr, nullptr, 0);
    return out;
}
SEGMENT_HITD HitCheck_LineTriangleD(VEC3D start, VEC3D end, VEC3D p1, VEC3D p2, VEC3D p3)
{
    SEGMENT_HITD out;
    LineTriangleCore<double>(&out, start, end, p1, p2, p3, nullptr, nullptr, nullptr, 0);
    return out;
}
// A segment wholly inside the box returns Hit 0 with Position equal to start, so Hit alone does
// not mean "outside".
SEGMENT_HIT HitCheck_LineCube(VEC3 start, VEC3 end, VEC3 corner1, VEC3 corner2)
{
    return LineCube<float, VEC3, SEGMENT_HIT>(start, end, corner1, corner2);
}
SEGMENT_HITD HitCheck_LineCubeD(VEC3D start, VEC3D end, VEC3D corner1, VEC3D corner2)
{
    return LineCube<double, VEC3D, SEGMENT_HITD>(start, end, corner1, corner2);
}

// The float form turns on the shrinking of axes with large coordinates; the double form works on
// the corners as given.
int HitCheck_TriangleTriangle(VEC3 p1, VEC3 p2, VEC3 p3, VEC3 q1, VEC3 q2, VEC3 q3)
{
    return TriangleTriangle<float>(p1, p2, p3, q1, q2, q3, true);
}
int HitCheck_TriangleTriangleD(VEC3D p1, VEC3D p2, VEC3D p3, VEC3D q1, VEC3D q2, VEC3D q3)
{
    return TriangleTriangle<double>(p1, p2, p3, q1, q2, q3, false);
}
int HitCheck_TriangleTriangle2D(VEC3 p1, VEC3 p2, VEC3 p3, VEC3 q1, VEC3 q2, VEC3 q3)
{
    return TriangleTriangle2D<float>(p1, p2, p3, q1, q2, q3);
}
int HitCheck_TriangleTriangle2DD(VEC3D p1, VEC3D p2, VEC3D p3, VEC3D q1, VEC3D q2, VEC3D q3)
{
    return TriangleTriangle2D<double>(p1, p2, p3, q1, q2, q3);
}
// Returns -1 for planes too near parallel, in which case point must not be read; otherwise 0. An
// offset is the dot product of the normal with any point of its plane.
int Geom_PlanePlaneLine(VEC3 normalA, float offsetA, VEC3 normalB, float offsetB, VEC3* direction, VEC3* point)
{
    return PlanePlaneLine<float>(normalA, offsetA, normalB, offsetB, direction, point);
}
int Geom_PlanePlaneLineD(VEC3D normalA, double offsetA, VEC3D normalB, double offsetB, VEC3D* direction,
                         VEC3D* point)
{
    return PlanePlaneLine<double>(normalA, offsetA, normalB, offsetB, direction, point);
}
int Geom_LineLineParams(VEC3 u, VEC3 p, float* s, VEC3 v, VEC3 q, float* t)
{
    return LineLineParams<float>(u, p, s, v, q, t), 0;
}
int Geom_LineLineParamsD(VEC3D u, VEC3D p, double* s, VEC3D v, VEC3D q, double* t)
{
    return LineLineParams<double>(u, p, s, v, q, t), 0;
}

int Geom_TrianglePoint(const VEC3* p1, const VEC3* p2, const VEC3* p3, const VEC3* point, TRIANGLE_POINT_RESULT* out)
{
    return TrianglePoint<float>(*p1, *p2, *p3, *point, out), 0;
}
int Geom_TrianglePointD(const VEC3D* p1, const VEC3D* p2, const VEC3D* p3, const VEC3D* point,
                        TRIANGLE_POINT_RESULTD* out)
{
    return TrianglePoint<double>(*p1, *p2, *p3, *point, out), 0;
}
float Geom_TrianglePointDistSq(VEC3 p1, VEC3 p2, VEC3 p3, VEC3 point)
{
    return TrianglePointDistSq<float>(p1, p2, p3, point);
}
double Geom_TrianglePointDistSqD(VEC3D p1, VEC3D p2, VEC3D p3, VEC3D point)
{
    return TrianglePointDistSq<double>(p1, p2, p3, point);
}
float Geom_TrianglePointDistance(VEC3 p1, VEC3 p2, VEC3 p3, VEC3 point)
{
    return Math_Sqrt(TrianglePointDistSq<float>(p1, p2, p3, point));
}
double Geom_TrianglePointDistanceD(VEC3D p1, VEC3D p2, VEC3D p3, VEC3D point)
{
    return Math_SqrtD(TrianglePointDistSq<double>(p1, p2, p3, point));
}
int Geom_SegmentTriangle(const VEC3* s0, const VEC3* s1, const VEC3* p1, const VEC3* p2, const VEC3* p3,
                         SEGMENT_TRIANGLE_RESULT* out)
{
    return SegmentTriangle<float>(*s0, *s1, *p1, *p2, *p3, out), 0;
}
int Geom_SegmentTriangleD(const VEC3D* s0, const VEC3D* s1, const VEC3D* p1, const VEC3D* p2, const VEC3D* p3,
                          SEGMENT_TRIANGLE_RESULTD* out)
{
    return SegmentTriangle<double>(*s0, *s1, *p1, *p2, *p3, out), 0;
}
// Unlike the plain distance form, this one can tell a crossing from a mere touch, through hit.
float Geom_SegmentTriangleDistSqCore(VEC3 s0, VEC3 s1, VEC3 p1, VEC3 p2, VEC3 p3, int* hit)
{
    return SegmentTriangleDistSqCore<float>(s0, s1, p1, p2, p3, hit);
}
double Geom_SegmentTriangleDistSqCoreD(VEC3D s0, VEC3D s1, VEC3D p1, VEC3D p2, VEC3D p3, int* hit)
{
    return SegmentTriangleDistSqCore<double>(s0, s1, p1, p2, p3, hit);
}
float Geom_SegmentTriangleDistSq(VEC3 s0, VEC3 s1, VEC3 p1, VEC3 p2, VEC3 p3)
{
    return SegmentTriangleDistSq<float>(s0, s1, p1, p2, p3);
}
double Geom_SegmentTriangleDistSqD(VEC3D s0, VEC3D s1, VEC3D p1, VEC3D p2, VEC3D p3)
{
    return SegmentTriangleDistSq<double>(s0, s1, p1, p2, p3);
}
float Geom_SegmentTriangleDistance(VEC3 s0, VEC3 s1, VEC3 p1, VEC3 p2, VEC3 p3)
{
    return Math_Sqrt(SegmentTriangleDistSq<float>(s0, s1, p1, p2, p3));
}
double Geom_SegmentTriangleDistanceD(VEC3D s0, VEC3D s1, VEC3D p1, VEC3D p2, VEC3D p3)
{
    return Math_SqrtD(SegmentTriangleDistSq<double>(s0, s1, p1, p2, p3));
}
float Geom_TriangleTriangleDistSq(VEC3 a1, VEC3 a2, VEC3 a3, VEC3 b1, VEC3 b2, VEC3 b3)
{
    return TriangleTriangleDistSq<float>(a1, a2, a3, b1, b2, b3);
}
double Geom_TriangleTriangleDistSqD(VEC3D a1, VEC3D a2, VEC3D a3, VEC3D b1, VEC3D b2, VEC3D b3)
{
    return TriangleTriangleDistSq<double>(a1, a2, a3, b1, b2, b3);
}
// Since squared distances below 1e-7 come back as 0, gaps smaller than about 3.2e-4 units also
// read as 0 here.
float Geom_TriangleTriangleDistance(VEC3 a1, VEC3 a2, VEC3 a3, VEC3 b1, VEC3 b2, VEC3 b3)
{
    return Math_Sqrt(TriangleTriangleDistSq<float>(a1, a2, a3, b1, b2, b3));
}
double Geom_TriangleTriangleDistanceD(VEC3D a1, VEC3D a2, VEC3D a3, VEC3D b1, VEC3D b2, VEC3D b3)
{
    return Math_SqrtD(TriangleTriangleDistSq<double>(a1, a2, a3, b1, b2, b3));
}

// Compares squares to avoid a root. Spheres that just touch count as a hit.
int HitCheck_SphereSphere(VEC3 center1, float radius1, VEC3 center2, float radius2)
{
    float r = radius1 + radius2;
    return Vec3LengthSq(Vec3Sub(center1, center2)) <= r * r ? 1 : 0;
}
int HitCheck_SphereSphereD(VEC3D center1, double radius1, VEC3D center2, double radius2)
{
    double r = radius1 + radius2;
    return Vec3LengthSqD(Vec3SubD(center1, center2)) <= r * r ? 1 : 0;
}
// A sphere meets a capsule when its center is within the sum of the radii of the capsule's axis
// segment, with equality counting.
int HitCheck_SphereCapsule(VEC3 center, float radius, VEC3 capsuleStart, VEC3 capsuleEnd, float capsuleRadius)
{
    float r = capsuleRadius + radius;
    return SegmentPointDistSq<float>(capsuleStart, capsuleEnd, center) <= r * r ? 1 : 0;
}
int HitCheck_SphereCapsuleD(VEC3D center, double radius, VEC3D capsuleStart, VEC3D capsuleEnd,
                            double capsuleRadius)
{
    double r = capsuleRadius + radius;
    return SegmentPointDistSq<double>(capsuleStart, capsuleEnd, center) <= r * r ? 1 : 0;
}
int HitCheck_SphereTriangle(VEC3 center, float radius, VEC3 p1, VEC3 p2, VEC3 p3)
{
    return TrianglePointDistSq<float>(p1, p2, p3, center) <= radius * radius ? 1 : 0;
}
int HitCheck_SphereTriangleD(VEC3D center, double radius, VEC3D p1, VEC3D p2, VEC3D p3)
{
    return TrianglePointDistSq<double>(p1, p2, p3, center) <= radius * radius ? 1 : 0;
}
// The segment is treated as solid up to its ends: the nearest point is clamped to it, so a sphere
// beyond an end is hit only if that end reaches it.
int HitCheck_LineSphere(VEC3 start, VEC3 end, VEC3 center, float radius)
{
    VEC3 nearest = ClosestPointOnSegment<float>(center, start, end, static_cast<float*>(nullptr));
    return Vec3LengthSq(Vec3Sub(nearest, center)) <= radius * radius ? 1 : 0;
}
int HitCheck_LineSphereD(VEC3D start, VEC3D end, VEC3D center, double radius)
{
    VEC3D nearest = ClosestPointOnSegment<double>(center, start, end, static_cast<double*>(nullptr));
    return Vec3LengthSqD(Vec3SubD(nearest, center)) <= radius * radius ? 1 : 0;
}
int HitCheck_PointCone(VEC3 point, VEC3 apex, VEC3 baseCenter, float baseRadius)
{
    return PointCone<float>(point, apex, baseCenter, baseRadius);
}
int HitCheck_PointConeD(VEC3D point, VEC3D apex, VEC3D baseCenter, double baseRadius)
{
    return PointCone<double>(point, apex, baseCenter, baseRadius);
}
// The comparison is strict, unlike in the sphere tests: capsules that exactly touch do not count,
// and two of zero radius report no contact even when their axes cross.
int HitCheck_CapsuleCapsule(VEC3 start1, VEC3 end1, float radius1, VEC3 start2, VEC3 end2, float radius2)
{
    float r = radius1 + radius2;
    return SegmentSegmentDistSq<float>(start1, end1, start2, end2) < r * r ? 1 : 0;
}
int HitCheck_CapsuleCapsuleD(VEC3D start1, VEC3D end1, double radius1, VEC3D start2, VEC3D end2, double radius2)
{
    double r = radius1 + radius2;
    return SegmentSegmentDistSq<double>(start1, end1, start2, end2) < r * r ? 1 : 0;
}
// Also strict, so a zero radius reports 0 even for a segment passing through the triangle;
// HitCheck_LineTriangle answers that case.
int HitCheck_CapsuleTriangle(VEC3 start, VEC3 end, float radius, VEC3 p1, VEC3 p2, VEC3 p3)
{
    return SegmentTriangleDistSq<float>(start, end, p1, p2, p3) < radius * radius ? 1 : 0;
}
int HitCheck_CapsuleTriangleD(VEC3D start, VEC3D end, double radius, VEC3D p1, VEC3D p2, VEC3D p3)
{
    return SegmentTriangleDistSq<double>(start, end, p1, p2, p3) < radius * radius ? 1 : 0;
}

} // namespace Harvo
