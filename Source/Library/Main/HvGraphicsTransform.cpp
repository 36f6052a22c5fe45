// Graphics transforms: the record GRAPHICS_TRANSFORM_STATE (world, view,
// projection, viewport, draw-area viewport, the user 2D and texture transforms,
// the composed matrices with their inverses, billboard and frustum) and the
// setters that flush the batch, store both precisions, recompose and push the
// float copy to the platform layer. Uses the math module for every matrix.
// Calls: HvGraphicsCamera, HvGraphicsConvert, HvGraphicsState, HvMathMatrix,
// Windows/HvGraphicsWin; reads the records of HvGraphics.
#include "HvGraphics.h"
#include "HvGraphicsPlatform.h"
#include "Public/HarvoGraphics.h"

#include <algorithm>
#include <cstring>

namespace Harvo {

// Keeps one shared transform record in double and float precision, and every stored matrix change
// passes through the same steps. A setter flushes the batch, stores both copies, recomposes where
// the 3D product depends on the matrix, and pushes the float copy to the platform layer only if
// the hardware path is usable. Composition always starts from the double copies and ends by
// rebuilding the frustum, which also depends on the draw area in GraphicsDrawState. The applied
// flags tell later draws what the device already holds, so code that changes device state behind
// the record clears them. Graphics_ResetTransformState puts the record into its starting state.
GRAPHICS_TRANSFORM_STATE TransformState;

namespace {

const double DEFAULT_NEAR = 10.0;
const double DEFAULT_FAR = 10000.0;
// About pi / 3, that is 60 degrees in radians.
const double DEFAULT_FIELD_OF_VIEW = 1.0471975803375244;

// Geometry already batched belongs to the old matrices, so the storing setters call this before
// they overwrite anything.
void FlushForMatrixChange()
{
    Graphics_FlushBatch();
}

// Both copies come from the same double source, so they can't drift apart; writing one without the
// other would make the getters and the device disagree with the composed matrices.
void StoreD(MAT4D* doubleCopy, MAT4* floatCopy, const MAT4D* matrix)
{
    *doubleCopy = *matrix;
    Mat4DToMat4Out(floatCopy, matrix);
}

// Graphics_ComposeMatrices returns early while ComposedValid is set, so the flag has to be dropped
// first or the old product would stay.
void Recompose()
{
    TransformState.ComposedValid = 0;
    Graphics_ComposeMatrices();
}

// Unprojects the four corners of the draw area at two screen depths, then lays six planes through
// the eight points. It relies on the matrices having just been composed.
void BuildFrustum()
{
    GRAPHICS_TRANSFORM_STATE& t = TransformState;
    const GRAPHICS_DRAW_STATE& d = GraphicsDrawState;
    // An area without width or height spans no volume. Corners and planes become zero instead of
    // being built from coincident points, whose cross products have no direction.
    if (d.DrawArea[2] == d.DrawArea[0] || d.DrawArea[3] == d.DrawArea[1]) {
        std::memset(t.FrustumCorners, 0, sizeof t.FrustumCorners);
        std::memset(t.FrustumPlanes, 0, sizeof t.FrustumPlanes);
        return;
    }
    // The far corners are taken at screen depth 1, or at -1 when the flag is set; the near corners
    // stay at 0.
    double farDepth = d.FrustumFarDepthNegative ? -1.0 : 1.0;
    for (int depth = 0; depth < 2; depth++) {
        for (int row = 0; row < 2; row++) {
            for (int column = 0; column < 2; column++) {
                // DrawAreaF holds left, top, right, bottom: column 0 picks entry 0 and column 1
                // entry 2, row 0 picks entry 1 and row 1 entry 3. Corner [0][1][0] is therefore
                // near, bottom, left.
                VEC3D screen = {d.DrawAreaF[column == 0 ? 0 : 2], d.DrawAreaF[row == 0 ? 1 : 3],
                                depth == 0 ? 0.0 : farDepth};
                t.FrustumCorners[depth][row][column] = Graphics_UnprojectFromScreenD(screen);
            }
        }
    }
    struct PLANE_RULE {
        int Through[3], A[3], B[3], Base[3];
    };
    // Plane through a corner with the normal (A - Base) x (B - Base); corners as [depth][row][column].
    static const PLANE_RULE rules[6] = {
        {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}}, // left
        {{0, 0, 1}, {0, 1, 1}, {1, 0, 1}, {0, 0, 1}}, // right
        {{0, 1, 0}, {1, 1, 0}, {0, 1, 1}, {0, 1, 0}}, // bottom
        {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 0, 0}}, // top
        {{0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}}, // near
        {{1, 0, 0}, {1, 0, 1}, {1, 1, 0}, {1, 0, 0}}, // far
    };
    auto corner = [&t](const int (&index)[3]) { return t.FrustumCorners[index[0]][index[1]][index[2]]; };
    for (int i = 0; i < 6; i++) {
        const PLANE_RULE& rule = rules[i];
        VEC3D base = corner(rule.Base);
        // The order of A and B decides which way a plane faces. With x right, y up and z into the
        // screen, the near plane has A - Base pointing down (0,-1,0) and B - Base pointing right
        // (1,0,0); their cross product is (0,0,1), into the frustum. Swapping A and B would turn
        // the plane around.
        VEC3D normal = Vec3CrossD(Vec3SubD(corner(rule.A), base), Vec3SubD(corner(rule.B), base));
        VEC3D through = corner(rule.Through);
        Plane_FromPointNormalOutD(&t.FrustumPlanes[i], &through, &normal);
    }
}

} // namespace

// Only the record is reset: nothing is flushed, composed or sent to the platform layer here, and
// GraphicsDrawState stays as it is.
void Graphics_ResetTransformState()
{
    GRAPHICS_TRANSFORM_STATE& t = TransformState;
    t = GRAPHICS_TRANSFORM_STATE{};
    MAT4D identityD;
    Mat4IdentityOutD(&identityD);
    // The two arrays are paired by position, so a matrix added to one needs its partner at the
    // same index in the other.
    MAT4D* doubles[] = {&t.User2DMatrixD, &t.WorldMatrixD, &t.ViewMatrixD, &t.ProjectionMatrixD,
                        &t.DrawAreaViewportD, &t.DrawAreaViewportInverseD, &t.ViewportMatrixD, &t.ComposedD,
                        &t.ComposedInverseD, &t.BillboardD};
    MAT4* floats[] = {&t.User2DMatrix, &t.WorldMatrix, &t.ViewMatrix, &t.ProjectionMatrix, &t.DrawAreaViewport,
                      &t.DrawAreaViewportInverse, &t.ViewportMatrix, &t.Composed, &t.ComposedInverse, &t.Billboard};
    for (size_t i = 0; i < sizeof doubles / sizeof doubles[0]; i++) StoreD(doubles[i], floats[i], &identityD);
    t.WorldView = t.ViewProjectionViewport = t.ProjectionSource = t.ProjectionViewportInverse = identityD;
    Mat4IdentityOut(&t.TextureTransformMatrix);
    t.ProjectionMode = 0;
    t.NearDistance = DEFAULT_NEAR;
    t.FarDistance = DEFAULT_FAR;
    t.PixelAspect = 1.0;
    t.FieldOfView = DEFAULT_FIELD_OF_VIEW;
    t.OrthoHeight = 1.0;
}

// Builds world x view x projection x viewport for row vectors, so Composed takes a model position
// straight to screen coordinates after the division by w. It does nothing while the last result is
// still valid.
int Graphics_ComposeMatrices()
{
    GRAPHICS_TRANSFORM_STATE& t = TransformState;
    if (t.ComposedValid) return 0;
    Mat4MultiplyOutD(&t.WorldView, &t.WorldMatrixD, &t.ViewMatrixD);
    MAT4D viewProjection;
    Mat4MultiplyOutD(&viewProjection, &t.ViewMatrixD, &t.ProjectionMatrixD);
    Mat4MultiplyOutD(&t.ViewProjectionViewport, &viewProjection, &t.ViewportMatrixD);
    Mat4MultiplyOutD(&t.ComposedD, &t.WorldMatrixD, &t.ViewProjectionViewport);
    Mat4DToMat4Out(&t.Composed, &t.ComposedD);
    // The billboard is the transpose of the view's upper 3x3 part. For a pure rotation the
    // transpose is the inverse, so it cancels the turn of the camera; the view's translation is
    // left out.
    MAT4D billboard = {};
    for (int i = 0; i < 3; i++) {
        for (int j = 0; j < 3; j++) billboard.m[i][j] = t.ViewMatrixD.m[j][i];
    }
    StoreD(&t.BillboardD, &t.Billboard, &billboard);
    // The inverses belong to the previous product, so they are only marked stale here, not
    // recomputed.
    t.ComposedInverseValid = 0;
    t.ComposedValid = 1;
    t.ProjectionViewportInverseValid = 0;
    // The flags are settled before this call, so a compose requested while the corners are
    // unprojected returns at once instead of recursing.
    BuildFrustum();
    return 0;
}

// Derives the viewport from the draw area as centre and size: an area of 100, 50, 300, 250 gives
// the centre 200, 150 and the size 200 x 200. The composed product uses ViewportMatrixD, not this
// matrix, so nothing is recomposed.
void Graphics_SetDrawAreaViewport()
{
    GRAPHICS_TRANSFORM_STATE& t = TransformState;
    const int* area = GraphicsDrawState.DrawArea;
    MAT4D viewport, inverse;
    Mat4ViewportOutD(&viewport, (area[2] - area[0]) / 2.0 + area[0], (area[3] - area[1]) / 2.0 + area[1],
                     area[2] - area[0], area[3] - area[1]);
    StoreD(&t.DrawAreaViewportD, &t.DrawAreaViewport, &viewport);
    // A matrix that can't be inverted leaves the previous inverse in place.
    if (Mat4InverseOutD(&inverse, &viewport) == 0) {
        StoreD(&t.DrawAreaViewportInverseD, &t.DrawAreaViewportInverse, &inverse);
    }
    // The projections depend on the viewport, so the applied flags are cleared to have the
    // matrices sent again.
    GraphicsDrawState.Projection2DApplied = 0;
    t.Matrices3DApplied = 0;
    t.ProjectionApplied = 0;
}

// Widens into a local double matrix and leaves the rest to the double setter, so both precisions
// share one path.
int Graphics_SetWorldMatrix(const MAT4* matrix)
{
    MAT4D copy;
    Mat4ToMat4DOut(&copy, matrix);
    return Graphics_SetWorldMatrixD(&copy);
}

int Graphics_SetWorldMatrixD(const MAT4D* matrix)
{
    GRAPHICS_TRANSFORM_STATE& t = TransformState;
    FlushForMatrixChange();
    StoreD(&t.WorldMatrixD, &t.WorldMatrix, matrix);
    Recompose();
    // Without a usable hardware path the matrix is only stored, and WorldApplied keeps its value.
    if (Graphics_HardwarePathUsable()) {
        Graphics_Platform_SetWorldMatrix(&t.WorldMatrix);
        t.WorldApplied = 1;
    }
    return 0;
}

int Graphics_SetViewMatrix(const MAT4* matrix)
{
    MAT4D copy;
    Mat4ToMat4DOut(&copy, matrix);
    return Graphics_SetViewMatrixD(&copy);
}

int Graphics_SetViewMatrixD(const MAT4D* matrix)
{
    GRAPHICS_TRANSFORM_STATE& t = TransformState;
    FlushForMatrixChange();
    StoreD(&t.ViewMatrixD, &t.ViewMatrix, matrix);
    Recompose();
    if (Graphics_HardwarePathUsable()) {
        Graphics_Platform_SetViewMatrix(&t.ViewMatrix);
        t.ViewApplied = 1;
    }
    return 0;
}

int Graphics_SetViewportMatrix(const MAT4* matrix)
{
    MAT4D copy;
    Mat4ToMat4DOut(&copy, matrix);
    return Graphics_SetViewportMatrixD(&copy);
}

// The viewport has no applied flag of its own: it shares the view's.
int Graphics_SetViewportMatrixD(const MAT4D* matrix)
{
    GRAPHICS_TRANSFORM_STATE& t = TransformState;
    FlushForMatrixChange();
    StoreD(&t.ViewportMatrixD, &t.ViewportMatrix, matrix);
    Recompose();
    if (Graphics_HardwarePathUsable()) {
        Graphics_Platform_SetViewportMatrix(&t.ViewportMatrix);
        t.ViewApplied = 1;
    }
    return 0;
}

// Also switches the device to the 3D projection, so the 2D projection is marked as not applied and
// has to be sent again before the next 2D draw that needs it.
int Graphics_SetProjectionMatrixD(const MAT4D* matrix)
{
    GRAPHICS_TRANSFORM_STATE& t = TransformState;
    FlushForMatrixChange();
    StoreD(&t.ProjectionMatrixD, &t.ProjectionMatrix, matrix);
    Recompose();
    if (!Graphics_HardwarePathUsable()) return 0;
    FlushForMatrixChange();
    GraphicsDrawState.Projection2DApplied = 0;
    t.ProjectionApplied = 1;
    Graphics_Platform_RefreshProjectionMatrix(&t.ProjectionMatrix);
    return 0;
}

// The matrix is dereferenced here, so it must not be null.
int Graphics_ApplyProjectionMatrix(const MAT4* matrix)
{
    return UseCustomProjection(*matrix);
}

int Graphics_ApplyProjectionMatrixD(const MAT4D* matrix)
{
    return UseCustomProjectionD(*matrix);
}

int Graphics_Set2DMatrix(const MAT4* matrix)
{
    MAT4D copy;
    Mat4ToMat4DOut(&copy, matrix);
    return Graphics_Set2DMatrixD(&copy);
}

// The user 2D matrix is no factor of the composed 3D product, so clearing Projection2DApplied is
// enough and no recompose follows.
int Graphics_Set2DMatrixD(const MAT4D* matrix)
{
    FlushForMatrixChange();
    GraphicsDrawState.User2DMatrixEnabled = 1;
    StoreD(&TransformState.User2DMatrixD, &TransformState.User2DMatrix, matrix);
    GraphicsDrawState.Projection2DApplied = 0;
    return 0;
}

int Graphics_Reset2DMatrix()
{
    FlushForMatrixChange();
    GraphicsDrawState.User2DMatrixEnabled = 0;
    MAT4D identity;
    Mat4IdentityOutD(&identity);
    StoreD(&TransformState.User2DMatrixD, &TransformState.User2DMatrix, &identity);
    GraphicsDrawState.Projection2DApplied = 0;
    return 0;
}

// Per-mesh matrices of the model back-ends: pushed, not stored, so the next 3D draw sends the stored one.
GRAPHICS_KEPT_DRAW_STATE Graphics_KeepDrawState()
{
    const GRAPHICS_TRANSFORM_STATE& t = TransformState;
    // Only the double matrices are kept; the setters derive the float copies again when the state
    // is put back.
    GRAPHICS_KEPT_DRAW_STATE kept = {t.WorldMatrixD, t.ViewMatrixD, t.ProjectionMatrixD, t.ViewportMatrixD, {}};
    for (int i = 0; i < 4; i++) kept.DrawArea[i] = GraphicsDrawState.RequestedDrawArea[i];
    return kept;
}

void Graphics_PutBackDrawArea(const GRAPHICS_KEPT_DRAW_STATE& kept)
{
    SetDrawClipRect(kept.DrawArea[0], kept.DrawArea[1], kept.DrawArea[2], kept.DrawArea[3]);
}

// The frustum depends on the draw area, so the area is put back before the setters recompose. With
// viewToo 0 the current view, projection and viewport remain.
void Graphics_PutBackDrawState(const GRAPHICS_KEPT_DRAW_STATE& kept, int viewToo)
{
    Graphics_PutBackDrawArea(kept);
    Graphics_SetWorldMatrixD(&kept.World);
    if (!viewToo) return;
    Graphics_SetViewMatrixD(&kept.View);
    Graphics_SetProjectionMatrixD(&kept.Projection);
    Graphics_SetViewportMatrixD(&kept.Viewport);
}

// The stored world matrix, the composed product and the frustum keep describing the old matrix, so
// queries don't see the pushed one. Clearing both flags is what brings the stored matrix back to
// the device.
int Graphics_SetWorldMatrixDirect(const MAT4* matrix)
{
    Graphics_Platform_SetWorldMatrix(matrix);
    TransformState.WorldApplied = 0;
    TransformState.Matrices3DApplied = 0;
    return 0;
}

int Graphics_SetTextureTransformDirect(int enable, const MAT4* matrix, int sampler)
{
    Graphics_Platform_SetTextureTransformMatrix(enable, matrix, sampler);
    TransformState.TextureTransformApplied = 0;
    TransformState.Matrices3DApplied = 0;
    return 0;
}

// Answers with the stored matrix, even after Graphics_SetWorldMatrixDirect has sent another one to
// the device.
int Graphics_GetWorldMatrix(MAT4* out)
{
    *out = TransformState.WorldMatrix;
    return 0;
}

int Graphics_GetWorldMatrixD(MAT4D* out)
{
    *out = TransformState.WorldMatrixD;
    return 0;
}

// Narrows the double copy anew, which gives the same values as the stored float copy.
int Graphics_GetViewMatrix(MAT4* out)
{
    return Mat4DToMat4Out(out, &TransformState.ViewMatrixD);
}

int Graphics_GetViewMatrixD(MAT4D* out)
{
    *out = TransformState.ViewMatrixD;
    return 0;
}

int Graphics_GetProjectionMatrix(MAT4* out)
{
    *out = TransformState.ProjectionMatrix;
    return 0;
}

int Graphics_GetProjectionMatrixD(MAT4D* out)
{
    *out = TransformState.ProjectionMatrixD;
    return 0;
}

int Graphics_GetViewportMatrix(MAT4* out)
{
    *out = TransformState.ViewportMatrix;
    return 0;
}

int Graphics_GetViewportMatrixD(MAT4D* out)
{
    *out = TransformState.ViewportMatrixD;
    return 0;
}

int Graphics_GetDrawAreaViewportMatrix(MAT4* out)
{
    *out = TransformState.DrawAreaViewport;
    return 0;
}

int Graphics_GetDrawAreaViewportMatrixD(MAT4D* out)
{
    *out = TransformState.DrawAreaViewportD;
    return 0;
}

// A builder that refuses (near equal to far, a degenerate field of view) keeps the previous projection source.
int Graphics_RebuildProjection()
{
    // Mode 0 builds a perspective and mode 1 an orthographic projection; mode 2 leaves
    // ProjectionSource untouched. In every case the source is then set again, which flushes,
    // recomposes and resends it.
    GRAPHICS_TRANSFORM_STATE& t = TransformState;
    // A draw screen without a width has no aspect: treated like a refusing builder.
    if (t.ProjectionMode != 2 && GraphicsDrawState.DrawTargetWidth > 0) {
        // The aspect is height over width: a 640 x 480 target with a pixel aspect of 1 gives 0.75.
        double aspect = static_cast<double>(GraphicsDrawState.DrawTargetHeight) /
                        static_cast<double>(GraphicsDrawState.DrawTargetWidth) * t.PixelAspect;
        if (t.ProjectionMode == 0) {
            Mat4PerspectiveLHOutD(&t.ProjectionSource, t.FieldOfView, t.NearDistance, t.FarDistance, aspect);
        } else if (t.ProjectionMode == 1) {
            Mat4OrthoLHOutD(&t.ProjectionSource, t.OrthoHeight, t.NearDistance, t.FarDistance, aspect);
        }
    }
    MAT4D source = t.ProjectionSource;
    return Graphics_SetProjectionMatrixD(&source);
}

// Any nonzero flag counts as 1. The matrices don't change, but the far corners do, so a real
// change needs a recompose to rebuild the frustum.
int SetFrustumFarDepthNegative(int flag)
{
    int value = flag != 0 ? 1 : 0;
    if (GraphicsDrawState.FrustumFarDepthNegative == value) return 0;
    GraphicsDrawState.FrustumFarDepthNegative = value;
    Recompose();
    return 0;
}

int GetFrustumFarDepthNegative()
{
    return GraphicsDrawState.FrustumFarDepthNegative;
}

// Projects the points with the composed matrix and returns their bounding rectangle, widened by
// one pixel on each side: points landing on (10, 20) and (30, 40) give 9, 19, 31, 41.
int Graphics_ProjectedPointsRect(const VEC3* const* points, int count, RECT* rect, int reciprocal)
{
    if (rect == nullptr) return -1;
    Graphics_ComposeMatrices();
    const float(&m)[4][4] = TransformState.Composed.m;
    // The bounds start inverted, so the first ordinary point replaces all four. With a count of 0
    // they stay that way, and left ends up at 99999999 and right at -99999999.
    float minX = 1e8f, minY = 1e8f, maxX = -1e8f, maxY = -1e8f;
    for (int i = 0; i < count; i++) {
        const VEC3& p = *points[i];
        const float w = p.x * m[0][3] + p.y * m[1][3] + p.z * m[2][3] + m[3][3], inverse = 1.0f / w;
        float x = p.x * m[0][0] + p.y * m[1][0] + p.z * m[2][0] + m[3][0];
        float y = p.x * m[0][1] + p.y * m[1][1] + p.z * m[2][1] + m[3][1];
        // Multiplying by the rounded reciprocal and dividing directly can differ in the last bits,
        // so the caller chooses which result it needs.
        x = reciprocal ? x * inverse : x / w;
        y = reciprocal ? y * inverse : y / w;
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    *rect = RECT{Math_FloatToInt(minX) - 1, Math_FloatToInt(minY) - 1, Math_FloatToInt(maxX) + 1,
                 Math_FloatToInt(maxY) + 1};
    return 0;
}

} // namespace Harvo
