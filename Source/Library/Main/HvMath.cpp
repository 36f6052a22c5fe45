// Vector operations by value and through out-parameters, the relation of a
// point to a plane, rotation quaternions and integer-rectangle ordering and
// clipping. Each kernel is written once for both precisions. No state.
// Calls: only the base modules.
#include "HvMath.h"

namespace Harvo {

namespace {

// The squared length below which normalising gives (-1, -1, -1); the other floors of
// this module are 1e-7 in both precisions.
template <typename S> struct VectorFloors;
// Compared with the squared length, so in float a vector shorter than about 0.000316 counts as
// having no direction.
template <> struct VectorFloors<float> {
    static constexpr float Normalize = 1e-7f;
};
// The lower floor for double corresponds to a length of about 0.0000316, so a vector between the
// two floors is normalised in double but not in float.
template <> struct VectorFloors<double> {
    static constexpr double Normalize = 1e-9;
};

// (3, 0, 4) has the squared length 25 and gives (0.6, 0, 0.8). The (-1, -1, -1) for a vector that
// is too short is a marker and not a unit vector, so callers that may pass such vectors have to
// test for it.
template <typename S, typename V> V GetNormalized(V v)
{
    S s = v.x * v.x + v.y * v.y + v.z * v.z;
    if (s < VectorFloors<S>::Normalize) return V{-1, -1, -1};
    S length = Real_Sqrt(s);
    return V{v.x / length, v.y / length, v.z / length};
}

template <typename S, typename V> S GetLength(V v)
{
    S s = v.x * v.x + v.y * v.y + v.z * v.z;
    // The floor applies to the square: lengths below about 0.000316 come back as exactly 0, in
    // double as well.
    if (s < static_cast<S>(1e-7)) return 0;
    return Real_Sqrt(s);
}

// A vector that is too short enters as (-1, -1, -1). If both are, the dot product is 3 and the
// result is held at 1, which reads as an angle of 0.
template <typename S, typename V> S GetAngleCos(V a, V b)
{
    V nb = GetNormalized<S>(b);
    V na = GetNormalized<S>(a);
    S r = Vec_Dot(na, nb);
    // Rounding can push the dot product of two unit vectors slightly past 1, and the arc cosine
    // taken by Vec3GetAngle is undefined there.
    if (r < -1) return -1;
    if (r > 1) return 1;
    return r;
}

// The axis may have any length above the floor, as it is normalised here; below it the result is
// the marker (-1, -1, -1) and not v.
template <typename S, typename V> V GetRotatedAxis(V v, V axis, S angle)
{
    S s = axis.x * axis.x + axis.y * axis.y + axis.z * axis.z;
    if (s < static_cast<S>(1e-7)) return V{-1, -1, -1};
    S length = Real_Sqrt(s);
    // The angle is negated because the product below has the conjugate on the left. A quarter turn
    // of (1, 0, 0) about (0, 0, 1) gives w = 0.707 and qz = -0.707, then t1 = t2 = 0.707, and the
    // result (0, 1, 0).
    S half = static_cast<S>(0.5) * -angle;
    S sinHalf, cosHalf;
    Real_SinCos(half, &sinHalf, &cosHalf);
    S w = cosHalf;
    S qx = axis.x / length * sinHalf;
    S qy = axis.y / length * sinHalf;
    S qz = axis.z / length * sinHalf;
    // conj(q) * v, then times q: the vector part of the sandwich product.
    S t0 = v.x * qx + qy * v.y + qz * v.z;
    S t1 = v.x * w - qy * v.z + qz * v.y;
    S t2 = v.y * w - qz * v.x + qx * v.z;
    S t3 = v.z * w - qx * v.y + qy * v.x;
    return V{qx * t0 + t1 * w + (t2 * qz - t3 * qy), qy * t0 + t2 * w + (t3 * qx - t1 * qz),
             qz * t0 + t3 * w + (t1 * qy - t2 * qx)};
}

// Each component is read before the same one is written and is not needed again, so out may be a
// or b. The same holds for SubOut, MultiplyOut and ScaleOut.
template <typename V> void AddOut(V* out, const V* a, const V* b)
{
    out->x = a->x + b->x;
    out->y = a->y + b->y;
    out->z = a->z + b->z;
}

template <typename V> void SubOut(V* out, const V* a, const V* b)
{
    out->x = a->x - b->x;
    out->y = a->y - b->y;
    out->z = a->z - b->z;
}

template <typename V> void MultiplyOut(V* out, const V* a, const V* b)
{
    out->x = a->x * b->x;
    out->y = a->y * b->y;
    out->z = a->z * b->z;
}

template <typename S, typename V> void ScaleOut(V* out, const V* v, S s)
{
    out->x = v->x * s;
    out->y = v->y * s;
    out->z = v->z * s;
}

// Applies no floor, unlike GetNormalized: the vector must not be zero, or each component becomes 0
// / 0. The length is complete before the first write, so out may be v.
template <typename S, typename V> void NormalizeOut(V* out, const V* v)
{
    S length = Real_Sqrt(v->x * v->x + v->y * v->y + v->z * v->z);
    out->x = v->x / length;
    out->y = v->y / length;
    out->z = v->z / length;
}

template <typename V> void CrossOut(V* out, const V* a, const V* b)
{
    V u = *a;
    V v = *b;
    *out = Vec_Cross(u, v);
}

// Turns the two components (first, second) of v in their plane: first' = first c - second s,
// second' = first s + second c; the third is copied.
template <typename S, typename V> void TurnOut(V* out, const V* v, S angle, int first, int second, int kept)
{
    S s, c;
    Real_SinCos(angle, &s, &c);
    // Copied first, so out may be v: both turned components need both old values.
    V in = *v;
    S a = Vec_At(in, first);
    S b = Vec_At(in, second);
    Vec_At(*out, kept) = Vec_At(in, kept);
    Vec_At(*out, first) = a * c - b * s;
    Vec_At(*out, second) = a * s + b * c;
}

// Treats v as a row vector, so the translation sits in row 3 of the matrix and is scaled by inW.
// With a translation of (10, 0, 0) and an otherwise identity matrix, (1, 2, 3) becomes (11, 2, 3)
// for inW 1 and stays (1, 2, 3) for inW 0.
template <typename S, typename V, typename M> void TransformWOut(V* out, S* outW, const V* v, S inW, const M* m)
{
    // The copy lets out be the same vector as v, since each output component needs all three
    // inputs.
    V in = *v;
    S w = inW;
    for (int j = 0; j < 3; j++) {
        Vec_At(*out, j) = in.x * m->m[0][j] + in.y * m->m[1][j] + in.z * m->m[2][j] + w * m->m[3][j];
    }
    // The fourth column goes into outW alone, which may be null. No division by it takes place
    // here.
    if (outW) *outW = in.x * m->m[0][3] + in.y * m->m[1][3] + in.z * m->m[2][3] + w * m->m[3][3];
}

// With translate set this is the transform of a point, without it that of a direction. Column 3 of
// the matrix is not read, so a projection's W is lost; TransformWOut keeps it.
template <typename S, typename V, typename M> void TransformOut(V* out, const V* v, const M* m, bool translate)
{
    V in = *v;
    for (int j = 0; j < 3; j++) {
        S sum = in.x * m->m[0][j] + in.y * m->m[1][j] + in.z * m->m[2][j];
        Vec_At(*out, j) = translate ? sum + m->m[3][j] : sum;
    }
}

// d = N . (Q - P0); t = d / (N . N); the foot is Q - N t.
template <typename S, typename V> S PlaneFoot(V planePoint, V normal, V point, V* foot, V* offset)
{
    // For the plane through the origin with normal (0, 2, 0) and the point (3, 4, 5), d is 8, t is
    // 8 / 4 = 2, the offset is (0, 4, 0) and the foot is (3, 0, 5). The normal need not have unit
    // length but must not be zero.
    S d = Vec_Dot(normal, Vec_Sub(point, planePoint));
    S t = d / Vec_Dot(normal, normal);
    *offset = Vec_Scale(normal, t);
    *foot = Vec_Sub(point, *offset);
    // This value is scaled by the normal's length, 8 in that example where the distance is 4. Its
    // sign tells the side; the distance has to come from the offset.
    return d;
}

template <typename S, typename V, typename R> void PlanePoint(const V* planePoint, const V* normal, const V* point,
                                                              R* out)
{
    V foot, offset;
    S d = PlaneFoot<S>(*planePoint, *normal, *point, &foot, &offset);
    // A point exactly on the plane counts as in front.
    out->Front = d >= 0 ? 1 : 0;
    out->Position = foot;
    out->DistanceSq = Vec_LengthSq(offset);
}

// The axis is normalised here, and the parts are stored as x, y, z, w. A quarter turn about (0, 0,
// 2) gives (0, 0, 0.707, 0.707). An axis below the floor gives -1 in all four parts, which is no
// rotation.
template <typename S, typename V, typename Q> Q QuatFromAxisAngle(V axis, S angle)
{
    S s = axis.x * axis.x + axis.y * axis.y + axis.z * axis.z;
    if (s < static_cast<S>(1e-7)) return Q{-1, -1, -1, -1};
    S length = Real_Sqrt(s);
    S sine, cosine;
    Real_SinCos(static_cast<S>(0.5) * angle, &sine, &cosine);
    return Q{axis.x / length * sine, axis.y / length * sine, axis.z / length * sine, cosine};
}

} // namespace

VEC3 Vec3GetNormalized(VEC3 v) { return GetNormalized<float>(v); }
VEC3D Vec3GetNormalizedD(VEC3D v) { return GetNormalized<double>(v); }
float Vec3GetLength(VEC3 v) { return GetLength<float>(v); }
double Vec3GetLengthD(VEC3D v) { return GetLength<double>(v); }
float Vec3GetAngleCos(VEC3 a, VEC3 b) { return GetAngleCos<float>(a, b); }
double Vec3GetAngleCosD(VEC3D a, VEC3D b) { return GetAngleCos<double>(a, b); }
// GetAngleCos has already held the value within -1 to 1, the range in which the arc cosine is
// defined.
float Vec3GetAngle(VEC3 a, VEC3 b) { return Math_Acos(GetAngleCos<float>(a, b)); }
double Vec3GetAngleD(VEC3D a, VEC3D b) { return Math_AcosD(GetAngleCos<double>(a, b)); }
VEC3 Vec3GetRotatedAxis(VEC3 v, VEC3 axis, float angle) { return GetRotatedAxis<float>(v, axis, angle); }
VEC3D Vec3GetRotatedAxisD(VEC3D v, VEC3D axis, double angle) { return GetRotatedAxis<double>(v, axis, angle); }
VEC3 Vec3GetCross(VEC3 a, VEC3 b) { return Vec3Cross(a, b); }
VEC3D Vec3GetCrossD(VEC3D a, VEC3D b) { return Vec3CrossD(a, b); }
float Vec3GetDot(VEC3 a, VEC3 b) { return Vec3Dot(a, b); }
double Vec3GetDotD(VEC3D a, VEC3D b) { return Vec3DotD(a, b); }
VEC3 Vec3GetSub(VEC3 a, VEC3 b) { return Vec3Sub(a, b); }
VEC3D Vec3GetSubD(VEC3D a, VEC3D b) { return Vec3SubD(a, b); }

// The out-parameter forms run the kernel and then yield 0 through the comma operator, so their
// result carries no error; pointers are not checked.
int Vec3AddOut(VEC3* out, const VEC3* a, const VEC3* b) { return AddOut(out, a, b), 0; }
int Vec3AddOutD(VEC3D* out, const VEC3D* a, const VEC3D* b) { return AddOut(out, a, b), 0; }
int Vec3SubOut(VEC3* out, const VEC3* a, const VEC3* b) { return SubOut(out, a, b), 0; }
int Vec3SubOutD(VEC3D* out, const VEC3D* a, const VEC3D* b) { return SubOut(out, a, b), 0; }
int Vec3MultiplyOut(VEC3* out, const VEC3* a, const VEC3* b) { return MultiplyOut(out, a, b), 0; }
int Vec3MultiplyOutD(VEC3D* out, const VEC3D* a, const VEC3D* b) { return MultiplyOut(out, a, b), 0; }
int Vec3ScaleOut(VEC3* out, const VEC3* v, float s) { return ScaleOut(out, v, s), 0; }
int Vec3ScaleOutD(VEC3D* out, const VEC3D* v, double s) { return ScaleOut(out, v, s), 0; }
int Vec3NormalizeOut(VEC3* out, const VEC3* v) { return NormalizeOut<float>(out, v), 0; }
int Vec3NormalizeOutD(VEC3D* out, const VEC3D* v) { return NormalizeOut<double>(out, v), 0; }
int Vec3CrossOut(VEC3* out, const VEC3* a, const VEC3* b) { return CrossOut(out, a, b), 0; }
int Vec3CrossOutD(VEC3D* out, const VEC3D* a, const VEC3D* b) { return CrossOut(out, a, b), 0; }

// About X: y' = y c + z s, z' = z c - y s, that is (z, y) turned by the angle.
int Vec3RotateXOut(VEC3* out, const VEC3* v, double angle)
{
    // The angle comes in as a double and is narrowed here so that the whole turn runs in float.
    return TurnOut(out, v, static_cast<float>(angle), 2, 1, 0), 0;
}
int Vec3RotateXOutD(VEC3D* out, const VEC3D* v, double angle) { return TurnOut(out, v, angle, 2, 1, 0), 0; }
// x' = x c - z s and z' = x s + z c, so a quarter turn takes (1, 0, 0) to (0, 0, 1).
int Vec3RotateYOut(VEC3* out, const VEC3* v, double angle)
{
    return TurnOut(out, v, static_cast<float>(angle), 0, 2, 1), 0;
}
int Vec3RotateYOutD(VEC3D* out, const VEC3D* v, double angle) { return TurnOut(out, v, angle, 0, 2, 1), 0; }
// x' = x c - y s and y' = x s + y c, so a quarter turn takes (1, 0, 0) to (0, 1, 0).
int Vec3RotateZOut(VEC3* out, const VEC3* v, double angle)
{
    return TurnOut(out, v, static_cast<float>(angle), 0, 1, 2), 0;
}
int Vec3RotateZOutD(VEC3D* out, const VEC3D* v, double angle) { return TurnOut(out, v, angle, 0, 1, 2), 0; }

int Vec3TransformOut(VEC3* out, const VEC3* v, const MAT4* m) { return TransformOut<float>(out, v, m, true), 0; }
int Vec3TransformOutD(VEC3D* out, const VEC3D* v, const MAT4D* m)
{
    return TransformOut<double>(out, v, m, true), 0;
}
int Vec3TransformNoTranslationOut(VEC3* out, const VEC3* v, const MAT4* m)
{
    return TransformOut<float>(out, v, m, false), 0;
}
int Vec3TransformNoTranslationOutD(VEC3D* out, const VEC3D* v, const MAT4D* m)
{
    return TransformOut<double>(out, v, m, false), 0;
}
// inW must not be null, as it is read here without a test, while outW may be. It is passed on by
// value, so both may point to the same float.
int Vec3TransformWOut(VEC3* out, float* outW, const VEC3* v, const float* inW, const MAT4* m)
{
    return TransformWOut(out, outW, v, *inW, m), 0;
}
int Vec3TransformWOutD(VEC3D* out, double* outW, const VEC3D* v, const double* inW, const MAT4D* m)
{
    return TransformWOut(out, outW, v, *inW, m), 0;
}

int Vec3DToVec3Out(VEC3* out, const VEC3D* v)
{
    *out = Vec3DToVec3(*v);
    return 0;
}

int Vec3ToVec3DOut(VEC3D* out, const VEC3* v)
{
    *out = Vec3ToVec3D(*v);
    return 0;
}

int Geom_PlanePoint(const VEC3* planePoint, const VEC3* planeNormal, const VEC3* point, PLANE_POINT_RESULT* out)
{
    return PlanePoint<float>(planePoint, planeNormal, point, out), 0;
}

int Geom_PlanePointD(const VEC3D* planePoint, const VEC3D* planeNormal, const VEC3D* point,
                     PLANE_POINT_RESULTD* out)
{
    return PlanePoint<double>(planePoint, planeNormal, point, out), 0;
}

// The distance has no sign, since it is the length of the offset. Vec3GetLength applies its floor,
// so a point nearer than about 0.000316 is reported as lying on the plane.
float Geom_PlanePointDistance(VEC3 planePoint, VEC3 planeNormal, VEC3 point)
{
    VEC3 foot, offset;
    PlaneFoot<float>(planePoint, planeNormal, point, &foot, &offset);
    return Vec3GetLength(offset);
}

double Geom_PlanePointDistanceD(VEC3D planePoint, VEC3D planeNormal, VEC3D point)
{
    VEC3D foot, offset;
    PlaneFoot<double>(planePoint, planeNormal, point, &foot, &offset);
    return Vec3GetLengthD(offset);
}

VEC3 Geom_ProjectPointOnPlane(VEC3 planePoint, VEC3 planeNormal, VEC3 point)
{
    VEC3 foot, offset;
    PlaneFoot<float>(planePoint, planeNormal, point, &foot, &offset);
    return foot;
}

VEC3D Geom_ProjectPointOnPlaneD(VEC3D planePoint, VEC3D planeNormal, VEC3D point)
{
    VEC3D foot, offset;
    PlaneFoot<double>(planePoint, planeNormal, point, &foot, &offset);
    return foot;
}

VEC4 QuatGetFromAxisAngle(VEC3 axis, float angle) { return QuatFromAxisAngle<float, VEC3, VEC4>(axis, angle); }

VEC4D QuatGetFromAxisAngleD(VEC3D axis, double angle)
{
    return QuatFromAxisAngle<double, VEC3D, VEC4D>(axis, angle);
}

// Puts the sides in order, each axis on its own: left 10, top 5, right 2, bottom 8 becomes left 2,
// top 5, right 10, bottom 8. Equal sides are left alone, so an empty rectangle stays empty.
int Rect_Normalize(RECT* rect)
{
    if (rect->left > rect->right) {
        LONG t = rect->left;
        rect->left = rect->right;
        rect->right = t;
    }
    if (rect->top > rect->bottom) {
        LONG t = rect->top;
        rect->top = rect->bottom;
        rect->bottom = t;
    }
    return 0;
}

// The same clip as the inline Rect_Clip, kept as a library entry point.
int Rect_ClipByRect(RECT* rect, const RECT* clip) { return Rect_Clip(rect, clip); }

} // namespace Harvo
