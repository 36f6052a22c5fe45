// Tangents and binormals of the application's shader vertices for normal
// mapping: per triangle the partial derivatives of the position along u and
// v, summed at each vertex and made orthonormal. Keeps no state; a per-call
// mark array (and the index array of the non-indexed form) comes from the
// allocator. Uses the math module.
// Calls: HvMath.
#include "HvGraphicsShader.h"

#include "HvLog.h"
#include "HvMemory.h"

#include <climits>

namespace Harvo {

namespace {

const float DEGENERATE_LIMIT = 1e-7f;

// Axis a of P, the position component and the texture coordinates as one point (position.a, u, v).
VEC3 PlanePoint(const SHADER_VERTEX_3D& p, int axis)
{
    float position = axis == 0 ? p.Position.x : axis == 1 ? p.Position.y : p.Position.z;
    return VEC3{position, p.U, p.V};
}

// Adds the triangle's tangent and binormal to its three corners. An axis whose plane is degenerate
// (its texture coordinates collinear or coincident) gives the tangent component 1 and the binormal 0.
void AddTriangle(SHADER_VERTEX_3D* vertices, uint32_t i0, uint32_t i1, uint32_t i2)
{
    SHADER_VERTEX_3D* corners[3] = {&vertices[i0], &vertices[i1], &vertices[i2]};
    float tangent[3], binormal[3];
    for (int axis = 0; axis < 3; axis++) {
        VEC3 p = PlanePoint(*corners[0], axis);
        VEC3 c = Vec3Cross(Vec3Sub(PlanePoint(*corners[1], axis), p), Vec3Sub(PlanePoint(*corners[2], axis), p));
        tangent[axis] = 1.0f;
        binormal[axis] = 0.0f;
        if (Vec3Dot(c, c) < DEGENERATE_LIMIT || c.x == 0.0f) continue;
        tangent[axis] = -c.y / c.x;
        binormal[axis] = -c.z / c.x;
    }
    for (SHADER_VERTEX_3D* v : corners) {
        v->Tangent = Vec3Add(v->Tangent, VEC3{tangent[0], tangent[1], tangent[2]});
        v->Binormal = Vec3Add(v->Binormal, VEC3{binormal[0], binormal[1], binormal[2]});
    }
}

template <typename INDEX>
int ComputeTangents(SHADER_VERTEX_3D* vertices, int vertexCount, const INDEX* indices, int triangleCount)
{
    if (vertexCount < 0 || triangleCount < 0 || triangleCount > INT_MAX / 3) return -1;
    if (triangleCount > 0 && (vertices == nullptr || indices == nullptr)) return -1;
    size_t indexCount = static_cast<size_t>(triangleCount) * 3;
    uint8_t* marks = static_cast<uint8_t*>(Memory_AllocZero(static_cast<size_t>(vertexCount) + 1, HV_HERE));
    if (marks == nullptr) {
        Log_AddFormatW(L"頂点の接線と従法線の作成作業に必要なメモリ領域の確保に失敗しました\n");
        return -1;
    }
    for (size_t i = 0; i < indexCount; i++) {
        if (indices[i] >= static_cast<uint32_t>(vertexCount)) {
            Memory_Free(marks);
            return -1;
        }
        marks[indices[i]] = 1;
    }
    for (int i = 0; i < vertexCount; i++) {
        if (!marks[i]) continue;
        vertices[i].Tangent = VEC3{0.0f, 0.0f, 0.0f};
        vertices[i].Binormal = VEC3{0.0f, 0.0f, 0.0f};
    }
    for (size_t i = 0; i < indexCount; i += 3) AddTriangle(vertices, indices[i], indices[i + 1], indices[i + 2]);
    for (int i = 0; i < vertexCount; i++) {
        if (!marks[i]) continue;
        VEC3 t = Vec3GetNormalized(vertices[i].Tangent);
        VEC3 n = Vec3GetNormalized(Vec3Cross(t, vertices[i].Binormal));
        vertices[i].Tangent = t;
        vertices[i].Binormal = Vec3GetNormalized(Vec3Cross(n, t));
    }
    Memory_Free(marks);
    return 0;
}

} // namespace

int ComputeVertexTangentsIndexed(SHADER_VERTEX_3D* vertices, int vertexCount, const uint16_t* indices,
                                 int triangleCount)
{
    return ComputeTangents(vertices, vertexCount, indices, triangleCount);
}

int ComputeVertexTangentsIndexed32(SHADER_VERTEX_3D* vertices, int vertexCount, const uint32_t* indices,
                                   int triangleCount)
{
    return ComputeTangents(vertices, vertexCount, indices, triangleCount);
}

// The vertices three by three as triangles; the indices are 32-bit so that any count is served.
int ComputeVertexTangents(SHADER_VERTEX_3D* vertices, int triangleCount)
{
    if (triangleCount < 0 || triangleCount > INT_MAX / 3) return -1;
    size_t count = static_cast<size_t>(triangleCount) * 3;
    uint32_t* indices = static_cast<uint32_t*>(Memory_Alloc((count + 1) * sizeof(uint32_t), HV_HERE));
    if (indices == nullptr) {
        Log_AddFormatW(L"頂点インデックスを格納するメモリ領域の確保に失敗しました\n");
        return -1;
    }
    for (size_t i = 0; i < count; i++) indices[i] = static_cast<uint32_t>(i);
    int result = ComputeTangents(vertices, static_cast<int>(count), indices, triangleCount);
    Memory_Free(indices);
    return result;
}

} // namespace Harvo
