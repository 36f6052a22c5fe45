// Graphics coordinate conversions: world positions to screen pixels and back
// through the composed matrices of GRAPHICS_TRANSFORM_STATE (with the lazily
// built inverses it caches), world to view space, on-screen widths, and the
// point and box tests against the six frustum planes. Each kernel is written
// once for both precisions: float forms read the float copies of the matrices,
// double forms the double ones. Uses the math module only.
// Calls: HvMath, HvMathMatrix; reads the records of HvGraphicsTransform.
#include "HvGraphics.h"
#include "HvMath.h"

namespace Harvo {

namespace {

const int FRUSTUM_PLANE_COUNT = 6;
const int LINEAR_DEPTH_ROUNDS = 20;

// The composed matrix and its inverse in the precision of the vector type.
const MAT4& Composed(VEC3)
{
    return TransformState.Composed;
}

const MAT4D& Composed(VEC3D)
{
    return TransformState.ComposedD;
}

const MAT4& ComposedInverse(VEC3)
{
    return TransformState.ComposedInverse;
}

const MAT4D& ComposedInverse(VEC3D)
{
    return TransformState.ComposedInverseD;
}

VEC4 MakeVec4(VEC3, float x, float y, float z, float w)
{
    return VEC4{x, y, z, w};
}

VEC4D MakeVec4(VEC3D, double x, double y, double z, double w)
{
    return VEC4D{x, y, z, w};
}

// (x, y, z, 1) times the matrix, without the division.
template <typename V, typename M>
auto TransformW(V p, const M& m)
{
    auto column = [&](int c) { return p.x * m.m[0][c] + p.y * m.m[1][c] + p.z * m.m[2][c] + m.m[3][c]; };
    return MakeVec4(p, column(0), column(1), column(2), column(3));
}

template <typename V, typename M>
V TransformDivided(V p, const M& m)
{
    auto h = TransformW(p, m);
    auto r = 1 / h.w;
    return V{h.x * r, h.y * r, h.z * r};
}

// The inverse of the composed matrix, built on first use; false while it is singular.
bool EnsureComposedInverse()
{
    GRAPHICS_TRANSFORM_STATE& t = TransformState;
    if (t.ComposedInverseValid) return true;
    if (Mat4InverseOutD(&t.ComposedInverseD, &t.ComposedD) < 0) return false;
    Mat4DToMat4Out(&t.ComposedInverse, &t.ComposedInverseD);
    t.ComposedInverseValid = 1;
    return true;
}

// The inverse of projection x viewport (screen to view space), built on first use.
bool EnsureProjectionViewportInverse()
{
    GRAPHICS_TRANSFORM_STATE& t = TransformState;
    if (t.ProjectionViewportInverseValid) return true;
    MAT4D product;
    Mat4MultiplyOutD(&product, &t.ProjectionMatrixD, &t.ViewportMatrixD);
    if (Mat4InverseOutD(&t.ProjectionViewportInverse, &product) < 0) return false;
    t.ProjectionViewportInverseValid = 1;
    return true;
}

template <typename V>
V Unproject(V screen)
{
    if (!EnsureComposedInverse()) return V{-1, -1, -1};
    return TransformDivided(screen, ComposedInverse(screen));
}

template <typename V, typename R>
int ProjectPoint(const V* position, R* x, R* y)
{
    if (position == nullptr) return -1;
    auto h = TransformW(*position, Composed(*position));
    R r = 1 / h.w;
    if (h.z * r < 0) return -1;
    if (x != nullptr) *x = h.x * r;
    if (y != nullptr) *y = h.y * r;
    return 0;
}

// Bit i set when the point is on the negative side of plane i.
int Outcode(VEC3D p)
{
    int code = 0;
    for (int i = 0; i < FRUSTUM_PLANE_COUNT; i++) {
        const VEC4D& plane = TransformState.FrustumPlanes[i];
        if (plane.x * p.x + plane.y * p.y + plane.z * p.z + plane.w < 0.0) code |= 1 << i;
    }
    return code;
}

int OutsideFrustum(VEC3D p)
{
    for (int i = 0; i < FRUSTUM_PLANE_COUNT; i++) {
        const VEC4D& plane = TransformState.FrustumPlanes[i];
        if (plane.x * p.x + plane.y * p.y + plane.z * p.z + plane.w < 0.0) return 1;
    }
    return 0;
}

template <typename V>
int TestBox(const V* corners)
{
    int common = (1 << FRUSTUM_PLANE_COUNT) - 1;
    for (int i = 0; i < 8; i++) {
        int code = Outcode(VEC3D{corners[i].x, corners[i].y, corners[i].z});
        if (code == 0) return 0;
        common &= code;
    }
    return common != 0 ? 1 : 0;
}

template <typename V>
int BoxOutside(V a, V b)
{
    V corners[8];
    for (int i = 0; i < 8; i++) {
        corners[i] = V{(i & 1) ? b.x : a.x, (i & 2) ? b.y : a.y, (i & 4) ? b.z : a.z};
    }
    return TestBox(corners);
}

} // namespace

VEC3 Graphics_ProjectToScreen(VEC3 position)
{
    return TransformDivided(position, TransformState.Composed);
}

VEC3D Graphics_ProjectToScreenD(VEC3D position)
{
    return TransformDivided(position, TransformState.ComposedD);
}

VEC4 Graphics_ProjectToScreenW(VEC3 position)
{
    return TransformW(position, TransformState.Composed);
}

VEC4D Graphics_ProjectToScreenWD(VEC3D position)
{
    return TransformW(position, TransformState.ComposedD);
}

int ProjectPointToScreen(const VEC3* position, float* x, float* y)
{
    return ProjectPoint(position, x, y);
}

int ProjectPointToScreenD(const VEC3D* position, double* x, double* y)
{
    return ProjectPoint(position, x, y);
}

VEC3 Graphics_UnprojectFromScreen(VEC3 screen)
{
    return Unproject(screen);
}

VEC3D Graphics_UnprojectFromScreenD(VEC3D screen)
{
    return Unproject(screen);
}

VEC3 Graphics_UnprojectLinearDepth(VEC3 screen)
{
    return Vec3DToVec3(Graphics_UnprojectLinearDepthD(Vec3ToVec3D(screen)));
}

// Bisection on the depth-buffer value whose view-space depth is the wanted linear depth.
VEC3D Graphics_UnprojectLinearDepthD(VEC3D screen)
{
    const GRAPHICS_TRANSFORM_STATE& t = TransformState;
    if (!EnsureComposedInverse() || !EnsureProjectionViewportInverse()) return VEC3D{-1.0, -1.0, -1.0};
    const MAT4D& p = t.ProjectionViewportInverse;
    double target = screen.z * (t.FarDistance - t.NearDistance) + t.NearDistance;
    double a = screen.x * p.m[0][2] + screen.y * p.m[1][2] + p.m[3][2];
    double b = screen.x * p.m[0][3] + screen.y * p.m[1][3] + p.m[3][3];
    double tolerance = (t.FarDistance - t.NearDistance) / 100000.0;
    double depthValue = 0.5, low = 0.0, high = 1.0;
    for (int round = 0; round < LINEAR_DEPTH_ROUNDS; round++) {
        double depth = (a + depthValue * p.m[2][2]) / (b + depthValue * p.m[2][3]);
        if (depth > target) {
            high = depthValue;
        } else {
            low = depthValue;
        }
        if (depth - target > -tolerance && depth - target < tolerance) break;
        depthValue = (high + low) * 0.5;
    }
    return TransformDivided(VEC3D{screen.x, screen.y, depthValue}, t.ComposedInverseD);
}

VEC3 Graphics_WorldToViewSpace(VEC3 position)
{
    return Vec3DToVec3(Graphics_WorldToViewSpaceD(Vec3ToVec3D(position)));
}

VEC3D Graphics_WorldToViewSpaceD(VEC3D position)
{
    VEC3D out;
    Vec3TransformOutD(&out, &position, &TransformState.ViewMatrixD);
    return out;
}

double MeasureProjectedWidthD(VEC3D position, double width)
{
    const MAT4D& v = TransformState.ViewMatrixD;
    VEC3D right = Vec3GetNormalizedD(VEC3D{v.m[0][0], v.m[1][0], v.m[2][0]});
    VEC3D centre = Graphics_ProjectToScreenD(position);
    VEC3D left = Graphics_ProjectToScreenD(Vec3SubD(position, Vec3ScaleD(right, width / 2)));
    return (centre.x - left.x) * 2;
}

int IsPointOutsideFrustum(VEC3 point)
{
    return OutsideFrustum(Vec3ToVec3D(point));
}

int IsPointOutsideFrustumD(VEC3D point)
{
    return OutsideFrustum(point);
}

int GetFrustumOutcode(VEC3 point)
{
    return Outcode(Vec3ToVec3D(point));
}

int GetFrustumOutcodeD(VEC3D point)
{
    return Outcode(point);
}

int IsBoxOutsideFrustum(VEC3 corner1, VEC3 corner2)
{
    return BoxOutside(corner1, corner2);
}

int IsBoxOutsideFrustumD(VEC3D corner1, VEC3D corner2)
{
    return BoxOutside(corner1, corner2);
}

int Graphics_TestBoxAgainstFrustum(const VEC3* corners)
{
    return TestBox(corners);
}

int Graphics_TestBoxAgainstFrustumD(const VEC3D* corners)
{
    return TestBox(corners);
}

} // namespace Harvo
