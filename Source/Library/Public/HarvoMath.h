// Public functions: vectors, matrices and geometry.
// Row vectors: a point p is transformed as (x, y, z, 1) times the matrix, the
// translation stands in row 3, and a * b applies a first. Angles in radians.
// Every operation has a float form and a double form named with a trailing D.
#pragma once

#include <windows.h>

#include <cstdint>

namespace Harvo {

struct VEC3 {
    float x, y, z;
};

struct VEC3D {
    double x, y, z;
};

// Also a plane (a, b, c, d) and a rotation quaternion (x, y, z vector part, w scalar part).
struct VEC4 {
    float x, y, z, w;
};

struct VEC4D {
    double x, y, z, w;
};

// m[row][column], stored row by row.
struct MAT4 {
    float m[4][4];
};

struct MAT4D {
    double m[4][4];
};

struct PLANE_POINT_RESULT {
    int Front;
    float DistanceSq;
    VEC3 Position;
};

struct PLANE_POINT_RESULTD {
    int Front;
    double DistanceSq;
    VEC3D Position;
};

struct SEGMENT_POINT_RESULT {
    float DistanceSq;
    float T;
    VEC3 Position;
};

struct SEGMENT_POINT_RESULTD {
    double DistanceSq;
    double T;
    VEC3D Position;
};

struct SEGMENT_SEGMENT_RESULT {
    float DistanceSq;
    float SegmentAT;
    float SegmentBT;
    VEC3 SegmentAPosition;
    VEC3 SegmentBPosition;
};

struct SEGMENT_SEGMENT_RESULTD {
    double DistanceSq;
    double SegmentAT;
    double SegmentBT;
    VEC3D SegmentAPosition;
    VEC3D SegmentBPosition;
};

// Position is defined only when Hit is 1.
struct SEGMENT_HIT {
    int32_t Hit;
    VEC3 Position;
};

struct SEGMENT_HITD {
    int32_t Hit;
    VEC3D Position;
};

struct TRIANGLE_POINT_RESULT {
    float DistanceSq;
    float Weight1, Weight2, Weight3;
    VEC3 Position;
};

struct TRIANGLE_POINT_RESULTD {
    double DistanceSq;
    double Weight1, Weight2, Weight3;
    VEC3D Position;
};

struct SEGMENT_TRIANGLE_RESULT {
    float DistanceSq;
    float SegmentT;
    VEC3 SegmentPosition;
    float TriangleWeight1, TriangleWeight2, TriangleWeight3;
    VEC3 TrianglePosition;
};

struct SEGMENT_TRIANGLE_RESULTD {
    double DistanceSq;
    double SegmentT;
    VEC3D SegmentPosition;
    double TriangleWeight1, TriangleWeight2, TriangleWeight3;
    VEC3D TrianglePosition;
};

// ---- Inline helpers by value.
inline VEC3 Vec3Make(float x, float y, float z) { return VEC3{x, y, z}; }
inline VEC3D Vec3MakeD(double x, double y, double z) { return VEC3D{x, y, z}; }
inline VEC4 Vec4Make(float x, float y, float z, float w) { return VEC4{x, y, z, w}; }
inline VEC4D Vec4MakeD(double x, double y, double z, double w) { return VEC4D{x, y, z, w}; }
inline VEC3 Vec3Add(VEC3 a, VEC3 b) { return VEC3{a.x + b.x, a.y + b.y, a.z + b.z}; }
inline VEC3D Vec3AddD(VEC3D a, VEC3D b) { return VEC3D{a.x + b.x, a.y + b.y, a.z + b.z}; }
inline VEC3 Vec3Sub(VEC3 a, VEC3 b) { return VEC3{a.x - b.x, a.y - b.y, a.z - b.z}; }
inline VEC3D Vec3SubD(VEC3D a, VEC3D b) { return VEC3D{a.x - b.x, a.y - b.y, a.z - b.z}; }
inline VEC3 Vec3Scale(VEC3 v, float s) { return VEC3{v.x * s, v.y * s, v.z * s}; }
inline VEC3D Vec3ScaleD(VEC3D v, double s) { return VEC3D{v.x * s, v.y * s, v.z * s}; }
inline float Vec3Dot(VEC3 a, VEC3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline double Vec3DotD(VEC3D a, VEC3D b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline VEC3 Vec3Cross(VEC3 a, VEC3 b)
{
    return VEC3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline VEC3D Vec3CrossD(VEC3D a, VEC3D b)
{
    return VEC3D{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float Vec3LengthSq(VEC3 v) { return v.x * v.x + v.y * v.y + v.z * v.z; }
inline double Vec3LengthSqD(VEC3D v) { return v.x * v.x + v.y * v.y + v.z * v.z; }
inline VEC3 Vec3DToVec3(VEC3D v)
{
    return VEC3{static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}
inline VEC3D Vec3ToVec3D(VEC3 v) { return VEC3D{v.x, v.y, v.z}; }
// Point transform: (x, y, z, 1) times m, no division.
inline VEC3 Vec3Transform(VEC3 v, MAT4 m)
{
    return VEC3{v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0] + m.m[3][0],
                v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1] + m.m[3][1],
                v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2] + m.m[3][2]};
}
// Direction transform: (x, y, z, 0) times m.
inline VEC3 Vec3TransformNoTranslation(VEC3 v, MAT4 m)
{
    return VEC3{v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0],
                v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1],
                v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2]};
}

// ---- Scalars. Only values below zero are negated, so -0 stays -0.
inline float Math_Abs(float x) { return x < 0.0f ? -x : x; }
inline double Math_AbsD(double x) { return x < 0.0 ? -x : x; }
// Truncates toward zero; saturates out of range, 0 for NaN (as Math_FloatToInt).
inline int Math_DoubleToInt(double x)
{
    if (x != x) return 0;
    if (x >= 2147483648.0) return INT32_MAX;
    if (x <= -2147483648.0) return INT32_MIN;
    return static_cast<int>(x);
}

// ---- Integer rectangles. Clips rect by clip; always 0.
inline int Rect_Clip(RECT* rect, const RECT* clip)
{
    if (rect->left > rect->right) rect->right = rect->left;
    if (rect->top > rect->bottom) rect->bottom = rect->top;
    LONG* edges[4] = {&rect->bottom, &rect->top, &rect->right, &rect->left};
    for (int i = 0; i < 4; i++) {
        LONG low = i < 2 ? clip->top : clip->left;
        LONG high = i < 2 ? clip->bottom : clip->right;
        if (*edges[i] > high) *edges[i] = high;
        else if (*edges[i] < low) *edges[i] = low;
    }
    return 0;
}

// Width and height into the non-null outputs, unclamped; always 0.
inline int Rect_GetSize(const RECT* rect, int* width, int* height)
{
    if (width) *width = rect->right - rect->left;
    if (height) *height = rect->bottom - rect->top;
    return 0;
}

// ---- Vectors by value. Normalising below the floor gives (-1, -1, -1).
VEC3 Vec3GetNormalized(VEC3 v);
VEC3D Vec3GetNormalizedD(VEC3D v);
// 0 for a squared length below 1e-7.
float Vec3GetLength(VEC3 v);
double Vec3GetLengthD(VEC3D v);
// Cosine of the angle between a and b, clamped to [-1, 1].
float Vec3GetAngleCos(VEC3 a, VEC3 b);
double Vec3GetAngleCosD(VEC3D a, VEC3D b);
// Angle between a and b, 0 to pi.
float Vec3GetAngle(VEC3 a, VEC3 b);
double Vec3GetAngleD(VEC3D a, VEC3D b);
// v turned about the axis by the angle; (-1, -1, -1) for an axis too short to normalise.
VEC3 Vec3GetRotatedAxis(VEC3 v, VEC3 axis, float angle);
VEC3D Vec3GetRotatedAxisD(VEC3D v, VEC3D axis, double angle);
VEC3 Vec3GetCross(VEC3 a, VEC3 b);
VEC3D Vec3GetCrossD(VEC3D a, VEC3D b);
float Vec3GetDot(VEC3 a, VEC3 b);
double Vec3GetDotD(VEC3D a, VEC3D b);
VEC3 Vec3GetSub(VEC3 a, VEC3 b);
VEC3D Vec3GetSubD(VEC3D a, VEC3D b);

// ---- Vectors through an out-parameter; each returns 0. out may be an input.
int Vec3AddOut(VEC3* out, const VEC3* a, const VEC3* b);
int Vec3AddOutD(VEC3D* out, const VEC3D* a, const VEC3D* b);
int Vec3SubOut(VEC3* out, const VEC3* a, const VEC3* b);
int Vec3SubOutD(VEC3D* out, const VEC3D* a, const VEC3D* b);
// Component-wise product.
int Vec3MultiplyOut(VEC3* out, const VEC3* a, const VEC3* b);
int Vec3MultiplyOutD(VEC3D* out, const VEC3D* a, const VEC3D* b);
int Vec3ScaleOut(VEC3* out, const VEC3* v, float s);
int Vec3ScaleOutD(VEC3D* out, const VEC3D* v, double s);
// Divides by the length with no test for zero.
int Vec3NormalizeOut(VEC3* out, const VEC3* v);
int Vec3NormalizeOutD(VEC3D* out, const VEC3D* v);
int Vec3CrossOut(VEC3* out, const VEC3* a, const VEC3* b);
int Vec3CrossOutD(VEC3D* out, const VEC3D* a, const VEC3D* b);
// Turns about X and Y go the opposite way to the X and Y rotation matrices; about Z the same way.
int Vec3RotateXOut(VEC3* out, const VEC3* v, double angle);
int Vec3RotateXOutD(VEC3D* out, const VEC3D* v, double angle);
int Vec3RotateYOut(VEC3* out, const VEC3* v, double angle);
int Vec3RotateYOutD(VEC3D* out, const VEC3D* v, double angle);
int Vec3RotateZOut(VEC3* out, const VEC3* v, double angle);
int Vec3RotateZOutD(VEC3D* out, const VEC3D* v, double angle);
// Point transform (w = 1), no division.
int Vec3TransformOut(VEC3* out, const VEC3* v, const MAT4* m);
int Vec3TransformOutD(VEC3D* out, const VEC3D* v, const MAT4D* m);
// Direction transform (w = 0).
int Vec3TransformNoTranslationOut(VEC3* out, const VEC3* v, const MAT4* m);
int Vec3TransformNoTranslationOutD(VEC3D* out, const VEC3D* v, const MAT4D* m);
// (x, y, z, w) times m, no division.
int Vec3TransformWOut(VEC3* out, float* outW, const VEC3* v, const float* inW, const MAT4* m);
int Vec3TransformWOutD(VEC3D* out, double* outW, const VEC3D* v, const double* inW, const MAT4D* m);
int Vec3DToVec3Out(VEC3* out, const VEC3D* v);
int Vec3ToVec3DOut(VEC3D* out, const VEC3* v);

// ---- Matrix construction; each returns 0 unless noted, and writes the whole output.
int Mat4DToMat4Out(MAT4* out, const MAT4D* in);
int Mat4ToMat4DOut(MAT4D* out, const MAT4* in);
int Mat4IdentityOut(MAT4* out);
int Mat4IdentityOutD(MAT4D* out);
// 0, or -1 with out untouched when |determinant| < 1e-7.
int Mat4InverseOut(MAT4* out, const MAT4* in);
int Mat4InverseOutD(MAT4D* out, const MAT4D* in);
// out = a * b; a null out writes nothing.
int Mat4MultiplyOut(MAT4* out, const MAT4* a, const MAT4* b);
int Mat4MultiplyOutD(MAT4D* out, const MAT4D* a, const MAT4D* b);
int Mat4TransposeOut(MAT4* out, const MAT4* in);
int Mat4TransposeOutD(MAT4D* out, const MAT4D* in);
int Mat4RotationXOut(MAT4* out, float angle);
int Mat4RotationXOutD(MAT4D* out, double angle);
int Mat4RotationYOut(MAT4* out, float angle);
int Mat4RotationYOutD(MAT4D* out, double angle);
int Mat4RotationZOut(MAT4* out, float angle);
int Mat4RotationZOutD(MAT4D* out, double angle);
int Mat4ScalingOut(MAT4* out, float sx, float sy, float sz);
int Mat4ScalingOutD(MAT4D* out, double sx, double sy, double sz);
int Mat4TranslationOut(MAT4* out, float x, float y, float z);
int Mat4TranslationOutD(MAT4D* out, double x, double y, double z);
// The plane through the point with the unit normal; (-1, -1, -1, -1) for a normal too short.
// out must not overlap the point or the normal.
void Plane_FromPointNormalOut(VEC4* out, const VEC3* point, const VEC3* normal);
void Plane_FromPointNormalOutD(VEC4D* out, const VEC3D* point, const VEC3D* normal);

// ---- View, projection and viewport matrices. Aspect is height / width; a negative
// aspect takes the stored projection screen size, or 0.75 while none is set.
int Mat4LookAtLHOut(MAT4* out, const VEC3* eye, const VEC3* target, const VEC3* up);
int Mat4LookAtLHOutD(MAT4D* out, const VEC3D* eye, const VEC3D* target, const VEC3D* up);
int Mat4LookAtRHOut(MAT4* out, const VEC3* eye, const VEC3* target, const VEC3* up);
int Mat4LookAtRHOutD(MAT4D* out, const VEC3D* eye, const VEC3D* target, const VEC3D* up);
// Looks along (1, 0, 0) turned up by the vertical angle, then about Y by the horizontal one.
int Mat4ViewAnglesOut(MAT4* out, const VEC3* eye, double horizontalAngle, double verticalAngle);
int Mat4ViewAnglesOutD(MAT4D* out, const VEC3D* eye, double horizontalAngle, double verticalAngle);
// 0, or -1 with out untouched when near and far differ by less than 1e-4.
int Mat4OrthoLHOut(MAT4* out, float size, float nearZ, float farZ, float aspect);
int Mat4OrthoLHOutD(MAT4D* out, double size, double nearZ, double farZ, double aspect);
int Mat4OrthoRHOut(MAT4* out, float size, float nearZ, float farZ, float aspect);
int Mat4OrthoRHOutD(MAT4D* out, double size, double nearZ, double farZ, double aspect);
// 0, or -1 with out untouched when near and far differ by less than 1e-4 or
// |sin(fieldOfView / 2)| < 1e-4.
int Mat4PerspectiveLHOut(MAT4* out, float fieldOfView, float nearZ, float farZ, float aspect);
int Mat4PerspectiveLHOutD(MAT4D* out, double fieldOfView, double nearZ, double farZ, double aspect);
int Mat4PerspectiveRHOut(MAT4* out, float fieldOfView, float nearZ, float farZ, float aspect);
int Mat4PerspectiveRHOutD(MAT4D* out, double fieldOfView, double nearZ, double farZ, double aspect);
// Maps x -1..1 onto the rectangle's left..right and y 1..-1 onto top..bottom.
int Mat4ViewportOut(MAT4* out, float centerX, float centerY, float width, float height);
int Mat4ViewportOutD(MAT4D* out, double centerX, double centerY, double width, double height);
void Math_SetProjectionScreenSize(int width, int height);

// ---- Euler angles. Builders: the named order applies its first letter's axis first.
int Mat4RotationXYZOut(MAT4* out, float x, float y, float z);
int Mat4RotationXYZOutD(MAT4D* out, double x, double y, double z);
int Mat4RotationXZYOut(MAT4* out, float x, float y, float z);
int Mat4RotationXZYOutD(MAT4D* out, double x, double y, double z);
int Mat4RotationYXZOut(MAT4* out, float x, float y, float z);
int Mat4RotationYXZOutD(MAT4D* out, double x, double y, double z);
int Mat4RotationYZXOut(MAT4* out, float x, float y, float z);
int Mat4RotationYZXOutD(MAT4D* out, double x, double y, double z);
int Mat4RotationZXYOut(MAT4* out, float x, float y, float z);
int Mat4RotationZXYOutD(MAT4D* out, double x, double y, double z);
int Mat4RotationZYXOut(MAT4* out, float x, float y, float z);
int Mat4RotationZYXOutD(MAT4D* out, double x, double y, double z);
// Angles of the order back out of a rotation matrix; null outputs are skipped.
// 0, or -1 in gimbal lock (the first angle is then 0; the angles are still written).
int Mat4ToEulerXYZ(const MAT4* m, float* x, float* y, float* z);
int Mat4ToEulerXYZD(const MAT4D* m, double* x, double* y, double* z);
int Mat4ToEulerXZY(const MAT4* m, float* x, float* y, float* z);
int Mat4ToEulerXZYD(const MAT4D* m, double* x, double* y, double* z);
int Mat4ToEulerYXZ(const MAT4* m, float* x, float* y, float* z);
int Mat4ToEulerYXZD(const MAT4D* m, double* x, double* y, double* z);
int Mat4ToEulerYZX(const MAT4* m, float* x, float* y, float* z);
int Mat4ToEulerYZXD(const MAT4D* m, double* x, double* y, double* z);
int Mat4ToEulerZXY(const MAT4* m, float* x, float* y, float* z);
int Mat4ToEulerZXYD(const MAT4D* m, double* x, double* y, double* z);
int Mat4ToEulerZYX(const MAT4* m, float* x, float* y, float* z);
int Mat4ToEulerZYXD(const MAT4D* m, double* x, double* y, double* z);

// ---- Matrices by value.
MAT4 Mat4GetAdd(MAT4 a, MAT4 b);
MAT4D Mat4GetAddD(MAT4D a, MAT4D b);
// Rows x, y, z, then the position.
MAT4 Mat4GetFromAxes(VEC3 xAxis, VEC3 yAxis, VEC3 zAxis, VEC3 position);
MAT4D Mat4GetFromAxesD(VEC3D xAxis, VEC3D yAxis, VEC3D zAxis, VEC3D position);
// The inverse of Mat4GetFromAxes for orthonormal axes.
MAT4 Mat4GetFromAxesInverse(VEC3 xAxis, VEC3 yAxis, VEC3 zAxis, VEC3 position);
MAT4D Mat4GetFromAxesInverseD(VEC3D xAxis, VEC3D yAxis, VEC3D zAxis, VEC3D position);
MAT4 Mat4GetIdentity();
MAT4D Mat4GetIdentityD();
MAT4 Mat4GetRotationAxis(VEC3 axis, float angle);
MAT4D Mat4GetRotationAxisD(VEC3D axis, double angle);
// The upper 3x3 with the last column and row 3 reset to those of the identity.
MAT4 Mat4GetRotationPart(MAT4 m);
MAT4D Mat4GetRotationPartD(MAT4D m);
// The rotation that turns the direction from into the direction to.
MAT4 Mat4GetRotationBetween(VEC3 from, VEC3 to);
MAT4D Mat4GetRotationBetweenD(VEC3D from, VEC3D to);
MAT4 Mat4GetRotationX(float angle);
MAT4D Mat4GetRotationXD(double angle);
MAT4 Mat4GetRotationY(float angle);
MAT4D Mat4GetRotationYD(double angle);
MAT4 Mat4GetRotationZ(float angle);
MAT4D Mat4GetRotationZD(double angle);
MAT4 Mat4GetScaling(VEC3 scale);
MAT4D Mat4GetScalingD(VEC3D scale);
// Lengths of the first three columns of the upper 3x3.
VEC3 Mat4GetScaleFactors(MAT4 m);
VEC3D Mat4GetScaleFactorsD(MAT4D m);
MAT4 Mat4GetTranslation(VEC3 position);
MAT4D Mat4GetTranslationD(VEC3D position);
// The inverse, or the identity for a matrix that cannot be inverted.
MAT4 Mat4GetInverse(MAT4 m);
MAT4D Mat4GetInverseD(MAT4D m);
MAT4 Mat4GetMultiply(MAT4 a, MAT4 b);
MAT4D Mat4GetMultiplyD(MAT4D a, MAT4D b);
MAT4 Mat4GetScaleElements(MAT4 m, float factor);
MAT4D Mat4GetScaleElementsD(MAT4D m, double factor);
MAT4 Mat4GetTranspose(MAT4 m);
MAT4D Mat4GetTransposeD(MAT4D m);

// ---- Planes given by a point and a normal (any non-zero length), quaternions, rectangles.
int Geom_PlanePoint(const VEC3* planePoint, const VEC3* planeNormal, const VEC3* point, PLANE_POINT_RESULT* out);
int Geom_PlanePointD(const VEC3D* planePoint, const VEC3D* planeNormal, const VEC3D* point,
                     PLANE_POINT_RESULTD* out);
// 0 for a point closer than about 3.16e-4.
float Geom_PlanePointDistance(VEC3 planePoint, VEC3 planeNormal, VEC3 point);
double Geom_PlanePointDistanceD(VEC3D planePoint, VEC3D planeNormal, VEC3D point);
VEC3 Geom_ProjectPointOnPlane(VEC3 planePoint, VEC3 planeNormal, VEC3 point);
VEC3D Geom_ProjectPointOnPlaneD(VEC3D planePoint, VEC3D planeNormal, VEC3D point);
// (-1, -1, -1, -1) for an axis too short to normalise.
VEC4 QuatGetFromAxisAngle(VEC3 axis, float angle);
VEC4D QuatGetFromAxisAngleD(VEC3D axis, double angle);
// Puts left <= right and top <= bottom; 0.
int Rect_Normalize(RECT* rect);
// Clips rect by clip; a rectangle wholly outside ends empty on the nearest clip edge; 0.
int Rect_ClipByRect(RECT* rect, const RECT* clip);

// ---- Segment distances. Parameters run 0 at the start to 1 at the end.
// Nearest point of the segment; the parameter is -2 or 2 for a foot before the start or past the end.
VEC3 Geom_ClosestPointOnSegment(VEC3 point, VEC3 start, VEC3 end, float* t);
VEC3D Geom_ClosestPointOnSegmentD(VEC3D point, VEC3D start, VEC3D end, double* t);
int Geom_SegmentPoint(const VEC3* start, const VEC3* end, const VEC3* point, SEGMENT_POINT_RESULT* out);
int Geom_SegmentPointD(const VEC3D* start, const VEC3D* end, const VEC3D* point, SEGMENT_POINT_RESULTD* out);
float Geom_SegmentPointDistSq(VEC3 start, VEC3 end, VEC3 point);
double Geom_SegmentPointDistSqD(VEC3D start, VEC3D end, VEC3D point);
float Geom_SegmentPointDistance(VEC3 start, VEC3 end, VEC3 point);
double Geom_SegmentPointDistanceD(VEC3D start, VEC3D end, VEC3D point);
int Geom_SegmentSegment(const VEC3* a0, const VEC3* a1, const VEC3* b0, const VEC3* b1,
                        SEGMENT_SEGMENT_RESULT* out);
int Geom_SegmentSegmentD(const VEC3D* a0, const VEC3D* a1, const VEC3D* b0, const VEC3D* b1,
                         SEGMENT_SEGMENT_RESULTD* out);
float Geom_SegmentSegmentDistSq(VEC3 a0, VEC3 a1, VEC3 b0, VEC3 b1);
double Geom_SegmentSegmentDistSqD(VEC3D a0, VEC3D a1, VEC3D b0, VEC3D b1);
float Geom_SegmentSegmentDistance(VEC3 a0, VEC3 a1, VEC3 b0, VEC3 b1);
double Geom_SegmentSegmentDistanceD(VEC3D a0, VEC3D a1, VEC3D b0, VEC3D b1);

// ---- Triangles and segment hits. Weights w1..w3 belong to the corners p1..p3.
void Geom_TriangleBarycentric(const VEC3* p1, const VEC3* p2, const VEC3* p3, const VEC3* point,
                              float* w1, float* w2, float* w3);
void Geom_TriangleBarycentricD(const VEC3D* p1, const VEC3D* p2, const VEC3D* p3, const VEC3D* point,
                               double* w1, double* w2, double* w3);
void Geom_TriangleBarycentricCore(const VEC3* p1, const VEC3* p2, const VEC3* p3, const VEC3* point,
                                  float* w1, float* w2, float* w3);
void Geom_TriangleBarycentricCoreD(const VEC3D* p1, const VEC3D* p2, const VEC3D* p3, const VEC3D* point,
                                   double* w1, double* w2, double* w3);
VEC3 Geom_ClosestPointOnTriangle(VEC3 point, VEC3 p1, VEC3 p2, VEC3 p3);
VEC3D Geom_ClosestPointOnTriangleD(VEC3D point, VEC3D p1, VEC3D p2, VEC3D p3);
// Segment against triangle; crossingOnly != 0 skips the test of a segment lying in or
// near the plane. The weights (each may be null) are those of the hit point.
void HitCheck_LineTriangleCore(SEGMENT_HIT* out, VEC3 start, VEC3 end, VEC3 p1, VEC3 p2, VEC3 p3,
                               float* w1, float* w2, float* w3, int crossingOnly);
void HitCheck_LineTriangleCoreD(SEGMENT_HITD* out, VEC3D start, VEC3D end, VEC3D p1, VEC3D p2, VEC3D p3,
                                double* w1, double* w2, double* w3, int crossingOnly);
SEGMENT_HIT HitCheck_LineTriangle(VEC3 start, VEC3 end, VEC3 p1, VEC3 p2, VEC3 p3);
SEGMENT_HITD HitCheck_LineTriangleD(VEC3D start, VEC3D end, VEC3D p1, VEC3D p2, VEC3D p3);
// The hit of the box surface nearest to the start; a segment wholly inside is no hit
// (Position = start); a rejected one has Position (-1, -1, -1).
SEGMENT_HIT HitCheck_LineCube(VEC3 start, VEC3 end, VEC3 corner1, VEC3 corner2);
SEGMENT_HITD HitCheck_LineCubeD(VEC3D start, VEC3D end, VEC3D corner1, VEC3D corner2);

// ---- Triangle against triangle.
// 1 when the triangles touch or pass through each other.
int HitCheck_TriangleTriangle(VEC3 p1, VEC3 p2, VEC3 p3, VEC3 q1, VEC3 q2, VEC3 q3);
int HitCheck_TriangleTriangleD(VEC3D p1, VEC3D p2, VEC3D p3, VEC3D q1, VEC3D q2, VEC3D q3);
// 1 when the triangles' XY shadows overlap or touch; z is ignored.
int HitCheck_TriangleTriangle2D(VEC3 p1, VEC3 p2, VEC3 p3, VEC3 q1, VEC3 q2, VEC3 q3);
int HitCheck_TriangleTriangle2DD(VEC3D p1, VEC3D p2, VEC3D p3, VEC3D q1, VEC3D q2, VEC3D q3);
// Line of the planes a . x = offsetA and b . x = offsetB; 0, or -1 (point unwritten) when parallel.
int Geom_PlanePlaneLine(VEC3 normalA, float offsetA, VEC3 normalB, float offsetB, VEC3* direction, VEC3* point);
int Geom_PlanePlaneLineD(VEC3D normalA, double offsetA, VEC3D normalB, double offsetB, VEC3D* direction,
                         VEC3D* point);
// Parameters of the nearest points of the lines p + s u and q + t v; no guard for parallel lines.
int Geom_LineLineParams(VEC3 u, VEC3 p, float* s, VEC3 v, VEC3 q, float* t);
int Geom_LineLineParamsD(VEC3D u, VEC3D p, double* s, VEC3D v, VEC3D q, double* t);

// ---- Triangle distances.
int Geom_TrianglePoint(const VEC3* p1, const VEC3* p2, const VEC3* p3, const VEC3* point,
                       TRIANGLE_POINT_RESULT* out);
int Geom_TrianglePointD(const VEC3D* p1, const VEC3D* p2, const VEC3D* p3, const VEC3D* point,
                        TRIANGLE_POINT_RESULTD* out);
float Geom_TrianglePointDistSq(VEC3 p1, VEC3 p2, VEC3 p3, VEC3 point);
double Geom_TrianglePointDistSqD(VEC3D p1, VEC3D p2, VEC3D p3, VEC3D point);
float Geom_TrianglePointDistance(VEC3 p1, VEC3 p2, VEC3 p3, VEC3 point);
double Geom_TrianglePointDistanceD(VEC3D p1, VEC3D p2, VEC3D p3, VEC3D point);
int Geom_SegmentTriangle(const VEC3* s0, const VEC3* s1, const VEC3* p1, const VEC3* p2, const VEC3* p3,
                         SEGMENT_TRIANGLE_RESULT* out);
int Geom_SegmentTriangleD(const VEC3D* s0, const VEC3D* s1, const VEC3D* p1, const VEC3D* p2, const VEC3D* p3,
                          SEGMENT_TRIANGLE_RESULTD* out);
// Squared distance; *hit (when given) is 1 when the segment passes through the triangle.
float Geom_SegmentTriangleDistSqCore(VEC3 s0, VEC3 s1, VEC3 p1, VEC3 p2, VEC3 p3, int* hit);
double Geom_SegmentTriangleDistSqCoreD(VEC3D s0, VEC3D s1, VEC3D p1, VEC3D p2, VEC3D p3, int* hit);
float Geom_SegmentTriangleDistSq(VEC3 s0, VEC3 s1, VEC3 p1, VEC3 p2, VEC3 p3);
double Geom_SegmentTriangleDistSqD(VEC3D s0, VEC3D s1, VEC3D p1, VEC3D p2, VEC3D p3);
float Geom_SegmentTriangleDistance(VEC3 s0, VEC3 s1, VEC3 p1, VEC3 p2, VEC3 p3);
double Geom_SegmentTriangleDistanceD(VEC3D s0, VEC3D s1, VEC3D p1, VEC3D p2, VEC3D p3);
float Geom_TriangleTriangleDistSq(VEC3 a1, VEC3 a2, VEC3 a3, VEC3 b1, VEC3 b2, VEC3 b3);
double Geom_TriangleTriangleDistSqD(VEC3D a1, VEC3D a2, VEC3D a3, VEC3D b1, VEC3D b2, VEC3D b3);
float Geom_TriangleTriangleDistance(VEC3 a1, VEC3 a2, VEC3 a3, VEC3 b1, VEC3 b2, VEC3 b3);
double Geom_TriangleTriangleDistanceD(VEC3D a1, VEC3D a2, VEC3D a3, VEC3D b1, VEC3D b2, VEC3D b3);

// ---- Contact tests: 1 on contact, 0 otherwise. Only squares of radii enter a test.
int HitCheck_SphereSphere(VEC3 center1, float radius1, VEC3 center2, float radius2);
int HitCheck_SphereSphereD(VEC3D center1, double radius1, VEC3D center2, double radius2);
int HitCheck_SphereCapsule(VEC3 center, float radius, VEC3 capsuleStart, VEC3 capsuleEnd, float capsuleRadius);
int HitCheck_SphereCapsuleD(VEC3D center, double radius, VEC3D capsuleStart, VEC3D capsuleEnd,
                            double capsuleRadius);
int HitCheck_SphereTriangle(VEC3 center, float radius, VEC3 p1, VEC3 p2, VEC3 p3);
int HitCheck_SphereTriangleD(VEC3D center, double radius, VEC3D p1, VEC3D p2, VEC3D p3);
int HitCheck_LineSphere(VEC3 start, VEC3 end, VEC3 center, float radius);
int HitCheck_LineSphereD(VEC3D start, VEC3D end, VEC3D center, double radius);
// The cone narrows from the base radius at the base centre to a point at the apex.
int HitCheck_PointCone(VEC3 point, VEC3 apex, VEC3 baseCenter, float baseRadius);
int HitCheck_PointConeD(VEC3D point, VEC3D apex, VEC3D baseCenter, double baseRadius);
// Touching capsules are no contact.
int HitCheck_CapsuleCapsule(VEC3 start1, VEC3 end1, float radius1, VEC3 start2, VEC3 end2, float radius2);
int HitCheck_CapsuleCapsuleD(VEC3D start1, VEC3D end1, double radius1, VEC3D start2, VEC3D end2, double radius2);
int HitCheck_CapsuleTriangle(VEC3 start, VEC3 end, float radius, VEC3 p1, VEC3 p2, VEC3 p3);
int HitCheck_CapsuleTriangleD(VEC3D start, VEC3D end, double radius, VEC3D p1, VEC3D p2, VEC3D p3);

} // namespace Harvo
