// Graphics core services of 3D drawing: the large-coordinate bracket that
// re-bases a shape on its first position (the world matrix, composed in
// double, carries the large offset into view space), the billboard rotation
// of view-plane offsets and the placing of a graph's tiles on a billboard,
// and the texture-coordinate transform. Works on
// GRAPHICS_TRANSFORM_STATE through the transform setters; pushes the texture
// transform through the platform layer.
// Calls: HvGraphicsTransform, HvMathMatrix, Windows/HvGraphicsWin; reads the
// records of HvGraphics.
#include "HvGraphics.h"
#include "HvGraphicsGraph.h"
#include "HvGraphicsPlatform.h"
#include "HvMath.h"

#include <utility>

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

namespace {

VEC3 InBillboardPlane(const VEC3& position, float a, float b)
{
    VEC3 v = {a, b, 0.0f};
    Graphics_RotateByBillboardMatrix(&v, position);
    return v;
}

void SetTileEdges(BILLBOARD_TILE* tile, const GRAPH_DRAW_INFO& t)
{
    tile->U[0] = t.Vertex[0].u;
    tile->U[1] = t.Vertex[1].u;
    tile->V[0] = t.Vertex[0].v;
    tile->V[1] = t.Vertex[2].v;
    tile->GraphX[0] = t.Vertex[0].x;
    tile->GraphX[1] = t.Vertex[1].x;
    tile->GraphY[0] = t.Vertex[0].y;
    tile->GraphY[1] = t.Vertex[2].y;
}

} // namespace

void Graphics_PlaceBillboardTile(const VEC3& position, float cx, float cy, float size, float angle,
                                 const GRAPH_HANDLE* graph, const GRAPH_DRAW_INFO& t, int reverseX, int reverseY,
                                 BILLBOARD_TILE* out)
{
    float w = graph->WidthF, h = graph->HeightF;
    float scale = size / w, ax = cx * w, ay = cy * h;
    float sine = 0.0f, cosine = 1.0f;
    if (angle != 0.0f) Math_SinCos(angle, &sine, &cosine);
    SetTileEdges(out, t);
    if (reverseX) std::swap(out->U[0], out->U[1]);
    if (reverseY) std::swap(out->V[0], out->V[1]);
    // Mirrored, a tile also moves to the mirrored place of its part: its far edge comes first.
    float left = reverseX ? w - t.Vertex[1].x : t.Vertex[0].x;
    float right = reverseX ? w - t.Vertex[0].x : t.Vertex[1].x;
    float top = reverseY ? h - t.Vertex[2].y : t.Vertex[0].y;
    float bottom = reverseY ? h - t.Vertex[0].y : t.Vertex[2].y;
    float lx[2] = {(left - ax) * scale, (right - ax) * scale};
    float ly[2] = {(h - ay - top) * scale, (h - ay - bottom) * scale};
    for (int k = 0; k < 4; k++) {
        float x = lx[k & 1], y = ly[k >> 1];
        if (angle != 0.0f) {
            float turned = x * cosine - y * sine;
            y = x * sine + y * cosine;
            x = turned;
        }
        out->World[k] = InBillboardPlane(position, x, y);
    }
}

void Graphics_PlaceBillboardQuadTile(const VEC3& position, const float (&x)[4], const float (&y)[4],
                                     const GRAPH_HANDLE* graph, const GRAPH_DRAW_INFO& t, BILLBOARD_TILE* out)
{
    // Z order: top-left, top-right, bottom-left, bottom-right.
    const double a[4] = {x[0], x[1], x[3], x[2]}, b[4] = {y[0], y[1], y[3], y[2]};
    double w = graph->WidthF, h = graph->HeightF;
    SetTileEdges(out, t);
    for (int k = 0; k < 4; k++) {
        double s = t.Vertex[k].x / w, v = t.Vertex[k].y / h;
        double leftA = a[0] + (a[2] - a[0]) * v, rightA = a[1] + (a[3] - a[1]) * v;
        double leftB = b[0] + (b[2] - b[0]) * v, rightB = b[1] + (b[3] - b[1]) * v;
        out->World[k] = InBillboardPlane(position, static_cast<float>(leftA + (rightA - leftA) * s),
                                         static_cast<float>(leftB + (rightB - leftB) * s));
    }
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
