// Graphics core services of 3D drawing: the large-coordinate bracket that
// re-bases a shape on its first position (the world matrix, composed in
// double, carries the large offset into view space), the billboard rotation
// of view-plane offsets, and the texture-coordinate transform. Works on
// GRAPHICS_TRANSFORM_STATE through the transform setters; pushes the texture
// transform through the platform layer.
#include "HvGraphics.h"
#include "HvGraphicsPlatform.h"

namespace Harvo {

namespace {

const int ALL_SAMPLERS = -1;

// Stores the texture transform and, on the hardware path, hands it to the back-end.
void ApplyTextureTransform(int enabled, const MAT4& matrix)
{
    GRAPHICS_TRANSFORM_STATE& t = TransformState;
    t.TextureTransformEnabled = enabled;
    t.TextureTransformMatrix = matrix;
    if (!Graphics_HardwarePathUsable()) return;
    Graphics_Platform_SetTextureTransformMatrix(enabled, &t.TextureTransformMatrix, ALL_SAMPLERS);
    t.TextureTransformApplied = 1;
}

MAT4 Multiply(const MAT4& a, const MAT4& b)
{
    MAT4 out;
    Mat4MultiplyOut(&out, &a, &b);
    return out;
}

} // namespace

void Graphics_BeginLarge3DPosDraw(LARGE_3D_POS_DRAW_INFO* info, VEC3D base)
{
    GRAPHICS_TRANSFORM_STATE& t = TransformState;
    info->SavedWorld = t.WorldMatrixD;
    info->SavedView = t.ViewMatrixD;
    MAT4D translation, world, identity;
    Mat4TranslationOutD(&translation, base.x, base.y, base.z);
    Mat4MultiplyOutD(&world, &translation, &t.WorldView);
    Mat4IdentityOutD(&identity);
    Graphics_SetWorldMatrixD(&world);
    Graphics_SetViewMatrixD(&identity);
}

void Graphics_EndLarge3DPosDraw(const LARGE_3D_POS_DRAW_INFO* info)
{
    Graphics_SetWorldMatrixD(&info->SavedWorld);
    Graphics_SetViewMatrixD(&info->SavedView);
}

void Graphics_RotateByBillboardMatrix(VEC3* v, VEC3 offset)
{
    const MAT4& b = TransformState.Billboard;
    float x = v->x, y = v->y;
    v->x = x * b.m[0][0] + y * b.m[1][0] + offset.x;
    v->y = x * b.m[0][1] + y * b.m[1][1] + offset.y;
    v->z = x * b.m[0][2] + y * b.m[1][2] + offset.z;
}

int SetTextureCoordTransform(float offsetU, float offsetV, float scaleU, float scaleV, float centerU, float centerV,
                             float angle)
{
    MAT4 m, step;
    Mat4IdentityOut(&m);
    int enabled = 0;
    // A NaN angle fails the comparison with 0 and counts as a rotation.
    if (!(angle == 0.0f)) {
        MAT4 rotation, back;
        Mat4TranslationOut(&m, -centerU, -centerV, 0.0f);
        Mat4RotationZOut(&rotation, angle);
        Mat4TranslationOut(&back, centerU, centerV, 0.0f);
        m = Multiply(Multiply(m, rotation), back);
        enabled = 1;
    }
    if (offsetU != 0.0f || offsetV != 0.0f) {
        Mat4TranslationOut(&step, offsetU, offsetV, 0.0f);
        m = Multiply(m, step);
        enabled = 1;
    }
    if (scaleU != 1.0f || scaleV != 1.0f) {
        Mat4ScalingOut(&step, scaleU, scaleV, 1.0f);
        m = Multiply(m, step);
        enabled = 1;
    }
    if (enabled == 0 && TransformState.TextureTransformEnabled == 0) return 0;
    ApplyTextureTransform(enabled, m);
    return 0;
}

int SetTextureCoordTransformMatrix(MAT4 matrix)
{
    ApplyTextureTransform(1, matrix);
    return 0;
}

int ResetTextureCoordTransform()
{
    return SetTextureCoordTransform(0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f);
}

} // namespace Harvo
