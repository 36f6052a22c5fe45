// Model base data made ready for drawing: frame matrices from transform parts
// (the local matrix of an animation state and the rest pose of every base
// frame), mesh semi-transparency, instanced-draw extremes, toon-outline
// indices, the packed position data of triangle lists, tangents and
// binormals, and the release and re-creation of every base's back-end
// buffers. No state.
// Calls: HvHandle, HvMath, HvMathMatrix, HvModelMatrix, HvModelRender, Windows/HvGraphicsWin,
// Windows/HvModelWin; reads the records of HvGraphics.
#include "HvModelRead.h"

#include "HvGraphics.h"
#include "HvGraphicsDispatch.h"
#include "HvLog.h"
#include "HvMemory.h"
#include "HvModelDispatch.h"

#include <climits>
#include <cstring>
#include <xmmintrin.h>

namespace Harvo {

namespace {

// These two bounds lie within about one ten-millionth of 1, only a float step or two away, so a
// scale that differs from 1 by rounding alone still counts as unscaled in
// MV1_SetupFrameBaseMatrices.
const float LOCAL_SCALE_LOW = 0.9999999f;
const float LOCAL_SCALE_HIGH = 1.0000001f;
// A vertex takes part in the toon outline only from this outline scale upward; a scale of 0 or a
// negative one leaves it out.
const float OUTLINE_SCALE_MIN = 0.0001f;

bool IsZero(float v)
{
    return v == 0.0f; // false for NaN, true for both zeros
}

bool IsZeroVector(const VEC3& v)
{
    return IsZero(v.x) && IsZero(v.y) && IsZero(v.z);
}

// The reverse order of each rotation order: undoes a rotation when the angles are negated.
const int ReverseOrder[6] = {5, 2, 1, 4, 3, 0};

// When the builder reports failure the output becomes the identity, so callers can multiply the
// result without a check of their own.
void RotationByOrderOrIdentity(MATRIX4X4CT_F* out, int order, const VEC3* angles)
{
    if (!Matrix4X4CTF_RotationByOrder(out, order, angles->x, angles->y, angles->z)) Matrix4X4CTF_Identity(out);
}

// Writes columns 0 to 2 only. Column 3 holds the translation and keeps whatever it had, so the
// caller has to fill it, as MV1_BuildLocalMatrix does at its end.
void SetRowVec3(MATRIX4X4CT_F* m, int row, float x, float y, float z)
{
    m->m[row][0] = x;
    m->m[row][1] = y;
    m->m[row][2] = z;
}

// Rotation of a quaternion, form B (the usual column-vector rotation).
void QuaternionFormB(MATRIX4X4CT_F* out, const VEC4* q)
{
    // The formula expects a unit quaternion and does not normalize. For a quarter turn about z,
    // (0, 0, 0.7071, 0.7071), zz and zw are both 1, so row 0 becomes (0, -1, 0) and row 1 (1, 0,
    // 0): the x axis turns onto y.
    float xx = 2 * q->x * q->x, yy = 2 * q->y * q->y, zz = 2 * q->z * q->z;
    float xy = 2 * q->x * q->y, yz = 2 * q->y * q->z, zx = 2 * q->z * q->x;
    float xw = 2 * q->x * q->w, yw = 2 * q->y * q->w, zw = 2 * q->z * q->w;
    SetRowVec3(out, 0, 1 - yy - zz, xy - zw, zx + yw);
    SetRowVec3(out, 1, xy + zw, 1 - zz - xx, yz - xw);
    SetRowVec3(out, 2, zx - yw, yz + xw, 1 - xx - yy);
}

// The copy goes through memcpy, so the byte address needs no alignment, and exactly 12 bytes are
// written; the fields that follow directly in a packed record rely on that.
void WriteVec3(uint8_t* at, const VEC3& v)
{
    std::memcpy(at, &v, sizeof v);
}

void WriteFloat(uint8_t* at, float v)
{
    std::memcpy(at, &v, sizeof v);
}

// Turns a bone number into its position in this list's own UseBone table, which is what the vertex
// record stores. With UseBone {7, 3, 12}, bone 12 gives 2.
uint8_t BoneSlot(const MV1_BASE_TRIANGLE_LIST* list, int bone)
{
    int j = 0;
    while (j < list->UseBoneNum && list->UseBone[j] != bone) j++;
    return static_cast<uint8_t>(j);
}

// Weights and bone slots of a type 1 or 2 vertex from the position's blend pairs.
void WriteSkinSlots(uint8_t* record, const MV1_BASE_TRIANGLE_LIST* list, const MV1_BASE_FRAME* frame,
                    MV1_SKINBONE_BLEND* blend, int slots)
{
    // Once set, this stays set, so pairs after the end are neither used nor read. With a blend
    // count of 2 and 4 slots, slots 2 and 3 get weight 0 and bone slot 0.
    bool ended = false;
    for (int i = 0; i < slots; i++) {
        // The pairs end at the frame's blend count or at the first bone of -1.
        ended = ended || i >= frame->MaxBoneBlendNum || blend[i].BoneIndex == -1;
        WriteFloat(record + i * 4, ended ? 0.0f : blend[i].BoneWeight);
        // Weights fill the record from byte 0, four bytes each. The first four bone slots are
        // single bytes at 44 to 47, just behind the normal; slots 4 to 7 of a type 2 record are at
        // 60 to 63, just behind its position.
        uint8_t* slotAt = i < 4 ? record + 44 + i : record + 60 + (i - 4);
        *slotAt = ended ? 0 : BoneSlot(list, blend[i].BoneIndex);
    }
}

void WriteFreeBonePairs(uint8_t* record, const MV1_BASE_TRIANGLE_LIST* list, const MV1_BASE_FRAME* frame,
                        MV1_SKINBONE_BLEND* blend)
{
    // The pairs begin after the 32 bytes that position and normal take up in a type 3 record.
    MV1_SKINBONE_BLEND* out = reinterpret_cast<MV1_SKINBONE_BLEND*>(record + 32);
    int copied = 0;
    // The list's limit is tested first because it bounds the room in the record; the frame's limit
    // bounds the source.
    while (copied < list->MaxBoneNum && copied < frame->MaxBoneBlendNum && blend[copied].BoneIndex != -1) {
        out[copied] = blend[copied];
        copied++;
    }
    // Unused places get bone -1, the same end mark the source pairs carry, so each record holds
    // exactly MaxBoneNum defined pairs. With room for 4 and 2 pairs in the source, the last 2
    // become -1 with weight 0.
    for (; copied < list->MaxBoneNum; copied++) out[copied] = MV1_SKINBONE_BLEND{-1, 0.0f};
}

// Lists have at most this many vertices that an outline index can name.
const int OUTLINE_VERTEX_MAX = 65536;

// The packed position records of a list's vertices of one vertex type from
// its mesh's current vertices; with a zeroed mask, also whether each vertex an
// outline index can name is outlined (bit k for list vertex k).
template <int TYPE> void WriteListRecords(const MV1_BASE_TRIANGLE_LIST* list, uint8_t* out, uint64_t* outlined)
{
    // Positions and normals belong to the frame and are reached through the indices of each mesh
    // vertex, so one frame position can be written into several records.
    const MV1_BASE_MESH* mesh = list->Container;
    const MV1_BASE_FRAME* frame = mesh->Container;
    int stride = list->PosUnitSize;
    // Without a mask nothing is marked; with one, vertices beyond 65535 are left out because a
    // 16-bit index cannot reach them.
    const int marked = outlined == nullptr ? 0 : (list->VertexNum < OUTLINE_VERTEX_MAX ? list->VertexNum : OUTLINE_VERTEX_MAX);
    // The flags gather in a register word stored once per 64 vertices: an OR
    // into memory per vertex would wait on the store before it.
    uint64_t word = 0;
    for (int k = 0; k < list->VertexNum; k++) {
        const MV1_MESH_VERTEX* vertex = MV1_MeshVertex(mesh, list->MeshVertexIndex[k]);
        if (k < marked) {
            word |= static_cast<uint64_t>(vertex->PositionOutlineScale >= OUTLINE_SCALE_MIN) << (k & 63);
            // The word is stored when its 64 bits are full and again at the last marked vertex,
            // which may leave it partly filled. With 70 vertices the stores happen at k = 63 and k
            // = 69; without the second, vertices 64 to 69 would be lost.
            if ((k & 63) == 63 || k + 1 == marked) {
                outlined[k >> 6] |= word;
                word = 0;
            }
        }
        MV1_MESH_POSITION* position = MV1_FramePosition(frame, vertex->PositionIndex);
        const VEC3& normal = frame->Normal[vertex->NormalIndex].Normal;
        // The widening comes before the multiplication, so a large list does not overflow int when
        // the offset is formed.
        uint8_t* record = out + static_cast<size_t>(k) * stride;
        if (TYPE == 0 || TYPE == 3) {
            // Two four-float stores: position and 1, normal and 0.
            const VEC3& p = position->Position;
            _mm_storeu_ps(reinterpret_cast<float*>(record), _mm_setr_ps(p.x, p.y, p.z, 1.0f));
            _mm_storeu_ps(reinterpret_cast<float*>(record + 16), _mm_setr_ps(normal.x, normal.y, normal.z, 0.0f));
            if (TYPE == 3) WriteFreeBonePairs(record, list, frame, MV1_PositionBlend(position));
        } else if (TYPE == 1) {
            // Normal and position are written as three floats here, unlike types 0 and 3: a
            // four-float store of the normal at byte 32 would wipe the bone slots at 44 to 47.
            WriteSkinSlots(record, list, frame, MV1_PositionBlend(position), 4);
            WriteVec3(record + 16, position->Position);
            WriteFloat(record + 28, 1.0f);
            WriteVec3(record + 32, normal);
        } else {
            // Type 2 has 32 bytes of weights, so the normal comes before the position here. The
            // position ends at byte 60, where bone slots 4 to 7 start, and therefore gets no
            // fourth component.
            WriteSkinSlots(record, list, frame, MV1_PositionBlend(position), 8);
            WriteVec3(record + 32, normal);
            WriteVec3(record + 48, position->Position);
        }
    }
}

void WriteListPositions(const MV1_BASE_TRIANGLE_LIST* list, uint8_t* out, uint64_t* outlined = nullptr)
{
    // The table is indexed by VertexType, so the type is chosen once per list and not tested again
    // for each vertex. The entries must stay in type order.
    static void (*const WRITERS[4])(const MV1_BASE_TRIANGLE_LIST*, uint8_t*, uint64_t*) = {
        WriteListRecords<0>, WriteListRecords<1>, WriteListRecords<2>, WriteListRecords<3>};
    // A type of 4 or more has no writer: neither the records nor the mask are touched.
    if (list->VertexType < 4) WRITERS[list->VertexType](list, out, outlined);
}

// The list's outline indices from the outlined mask of its vertices: every
// triangle whose three corners are outlined; when all vertices are, the
// whole index run as it stands.
void KeepOutlinedTriangles(MV1_BASE_TRIANGLE_LIST* list, const uint64_t* outlined)
{
    const int vertices = list->VertexNum < OUTLINE_VERTEX_MAX ? list->VertexNum : OUTLINE_VERTEX_MAX;
    // A list with more vertices than the mask covers never takes the shortcut, since its remaining
    // vertices were not looked at.
    bool all = vertices == list->VertexNum;
    for (int w = 0; all && w < vertices / 64; w++) all = outlined[w] == ~0ull;
    // The last, partly used word must equal exactly its low bits: with 70 vertices word 0 has to
    // be all ones and word 1 has to be 63. This needs a mask whose bits beyond the last vertex are
    // zero. The remainder test also keeps a full 65536-vertex list from reading a word past the
    // mask.
    if (all && vertices % 64 != 0) all = outlined[vertices / 64] == (1ull << (vertices % 64)) - 1;
    // Rounds down to whole triangles: 10 indices give 9 corners, and the leftover index is
    // ignored.
    const int corners = list->IndexNum / 3 * 3;
    int count = 0;
    if (all) {
        std::memcpy(list->ToonOutlineIndex, list->Index, sizeof(uint16_t) * static_cast<size_t>(corners));
        count = corners;
    } else {
        // The range test comes before the mask lookup, so an index beyond the list's vertices
        // counts as not outlined and drops its triangle.
        auto on = [&](uint16_t i) { return i < vertices && (outlined[i >> 6] >> (i & 63) & 1) != 0; };
        for (int i = 0; i < corners; i += 3) {
            const uint16_t* corner = list->Index + i;
            if (!on(corner[0]) || !on(corner[1]) || !on(corner[2])) continue;
            for (int c = 0; c < 3; c++) list->ToonOutlineIndex[count++] = corner[c];
        }
    }
    list->ToonOutlineIndexNum = static_cast<uint16_t>(count);
    // The rest of the list's outline area stays defined for copies of the block.
    if (count < list->IndexNum) {
        Memory_Fill(list->ToonOutlineIndex + count, 0, sizeof(uint16_t) * static_cast<size_t>(list->IndexNum - count));
    }
}

// The vertex batch and a waiting instanced model go out while the buffers they draw from still exist.
void FlushBatches()
{
    Graphics_Platform_FlushVertexBatch(0);
    MV1_FlushInstancedDraw();
}

// Every live handle of a type, lowest slot first.
template <typename VISIT> void ForEachHandle(int type, VISIT visit)
{
    // Type records are shared by the whole handle system. An unregistered type is left alone
    // before its slots are touched, and free slots within the used range are skipped.
    HANDLE_TYPE_RECORD& record = HandleTypes[type];
    if (!record.Registered) return;
    for (int i = record.LowestUsed; i <= record.HighestUsed && i < record.MaxCount; i++) {
        HANDLE_HEADER* block = record.Slots[i];
        if (block != nullptr) visit(block->Handle);
    }
}

} // namespace

// ---- Frame matrices from transform parts.

void MV1_BuildLocalMatrix(MATRIX4X4CT_F* out, int flags, const VEC3* translate, const VEC3* scale, int rotateOrder,
                          const VEC3* preRotate, const VEC3* rotate, const VEC3* postRotate, const VEC4* quaternion)
{
    // The rotation source is picked by priority: the X quaternion, then the VMD quaternion, then
    // angles. With either quaternion, the pre- and post-rotation are ignored even when they are
    // passed.
    if (flags & MV1_ANIMVALUE_QUATERNION_X) {
        Matrix4X4CTF_FromQuaternion(out, quaternion);
    } else if (flags & MV1_ANIMVALUE_QUATERNION_VMD) {
        QuaternionFormB(out, quaternion);
    } else if (!(flags & MV1_ANIMVALUE_ROTATE) && preRotate == nullptr && postRotate == nullptr) {
        Matrix4X4CTF_Identity(out);
    } else if (preRotate != nullptr || postRotate != nullptr) {
        MATRIX4X4CT_F r, pre, post, step;
        // Given a pre- or post-rotation, the main angles are read whether or not the ROTATE flag
        // is set, so rotate must point to valid angles in this branch.
        RotationByOrderOrIdentity(&r, rotateOrder, rotate);
        if (preRotate != nullptr) RotationByOrderOrIdentity(&pre, rotateOrder, preRotate);
        if (postRotate != nullptr) {
            // The post-rotation enters as its inverse, which takes negated angles and the opposite
            // axis sequence. Order 0 turns x, y, z; its inverse uses order 5 and turns -z, -y, -x.
            // An order outside 0 to 5 is passed on as it is instead of indexing the table.
            VEC3 negated = {-postRotate->x, -postRotate->y, -postRotate->z};
            int reverse = rotateOrder >= 0 && rotateOrder <= 5 ? ReverseOrder[rotateOrder] : rotateOrder;
            RotationByOrderOrIdentity(&post, reverse, &negated);
        }
        if (preRotate != nullptr && postRotate != nullptr) {
            // The operands run post, rotate, pre because these matrices carry the translation in
            // column 3: the rightmost factor acts first. MV1_ComposeFrameMatrix multiplies the
            // other way round to reach the same sequence of pre, rotate, post.
            Matrix4X4CTF_Mult(&step, &post, &r);
            Matrix4X4CTF_Mult(out, &step, &pre);
        } else if (preRotate != nullptr) {
            Matrix4X4CTF_Mult(out, &r, &pre);
        } else {
            Matrix4X4CTF_Mult(out, &post, &r);
        }
    } else {
        RotationByOrderOrIdentity(out, rotateOrder, rotate);
    }
    // All three translation entries are written even without a translation, since QuaternionFormB
    // leaves column 3 unset. The translate and scale pointers are read only when their flags are
    // set.
    bool hasTranslate = (flags & MV1_ANIMVALUE_TRANSLATE) != 0;
    out->m[0][3] = hasTranslate ? translate->x : 0.0f;
    out->m[1][3] = hasTranslate ? translate->y : 0.0f;
    out->m[2][3] = hasTranslate ? translate->z : 0.0f;
    if (flags & MV1_ANIMVALUE_SCALE) Matrix4X4CTF_ScaleColumns(out, scale);
}

// Multiplies the three axis rotations onto m from the right. With reverse set, both the axis
// sequence and the signs flip, which undoes the forward rotation of the same order and angles.
void MV1_ReadModel_RotateByOrder(MAT4* m, const VEC3* angles, int order, uint8_t reverse)
{
    // Axis sequence of each order's forward product (0 x, 1 y, 2 z).
    static const int Axes[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 2, 0}, {1, 0, 2}, {2, 0, 1}, {2, 1, 0}};
    static int (*const Rotations[3])(MAT4*, float) = {Mat4RotationXOut, Mat4RotationYOut, Mat4RotationZOut};
    // An unknown order leaves m unchanged, the counterpart of the identity fallback in
    // RotationByOrderOrIdentity.
    if (order < 0 || order > 5) return;
    const float values[3] = {angles->x, angles->y, angles->z};
    for (int i = 0; i < 3; i++) {
        int axis = reverse ? Axes[order][2 - i] : Axes[order][i];
        MAT4 rotation, product;
        Rotations[axis](&rotation, reverse ? -values[axis] : values[axis]);
        Mat4MultiplyOut(&product, m, &rotation);
        *m = product;
    }
}

int MV1_ComposeFrameMatrix(const VEC3* preRotate, const VEC3* rotate, const VEC3* postRotate, const VEC3* scale,
                           const VEC3* translate, const VEC3* extraRotate, MAT4* out, int rotateOrder)
{
    // The factors are appended in the order they act: scale, pre-rotation, rotation, inverse
    // post-rotation, extra rotation, translation. Translation comes last so that it is neither
    // scaled nor turned: with scale 2, no rotation and translation (5, 0, 0), the point (1, 0, 0)
    // goes to (7, 0, 0).
    Mat4ScalingOut(out, scale->x, scale->y, scale->z);
    if (preRotate != nullptr) MV1_ReadModel_RotateByOrder(out, preRotate, rotateOrder, 0);
    MV1_ReadModel_RotateByOrder(out, rotate, rotateOrder, 0);
    if (postRotate != nullptr) MV1_ReadModel_RotateByOrder(out, postRotate, rotateOrder, 1);
    MAT4 step, product;
    if (extraRotate != nullptr) {
        Mat4RotationXYZOut(&step, extraRotate->x, extraRotate->y, extraRotate->z);
        Mat4MultiplyOut(&product, out, &step);
        *out = product;
    }
    Mat4TranslationOut(&step, translate->x, translate->y, translate->z);
    Mat4MultiplyOut(&product, out, &step);
    *out = product;
    return 0;
}

void MV1_SetupFrameBaseMatrices(MV1_BASE_MODEL* base)
{
    // A child multiplies by its parent's FrameToModelMatrix, so a parent has to stand before its
    // children in the Frame array; otherwise the child would pick up a matrix not computed yet.
    for (int i = 0; i < base->FrameNum; i++) {
        MV1_BASE_FRAME* frame = &base->Frame[i];
        const VEC3& s = frame->Scale;
        frame->LocalScaled = (s.x < LOCAL_SCALE_LOW || s.x > LOCAL_SCALE_HIGH || s.y < LOCAL_SCALE_LOW ||
                              s.y > LOCAL_SCALE_HIGH || s.z < LOCAL_SCALE_LOW || s.z > LOCAL_SCALE_HIGH)
                                 ? 1
                                 : 0;
        bool pre = (frame->Flag & 4) != 0, post = (frame->Flag & 8) != 0;
        MAT4 local;
        // LocalKind records how simple the local matrix is: 0 identity, 1 translation only, 2
        // anything with rotation or scale. A pre- or post-rotation flag forces kind 2 even if its
        // angles are zero.
        if (pre || post || !IsZeroVector(frame->Rotate) || frame->LocalScaled) {
            frame->LocalKind = 2;
            MV1_ComposeFrameMatrix(pre ? &frame->PreRotate : nullptr, &frame->Rotate, post ? &frame->PostRotate : nullptr,
                                   &frame->Scale, &frame->Translate, nullptr, &local, frame->RotateOrder);
        } else if (IsZeroVector(frame->Translate)) {
            frame->LocalKind = 0;
            Mat4IdentityOut(&local);
        } else {
            frame->LocalKind = 1;
            Mat4TranslationOut(&local, frame->Translate.x, frame->Translate.y, frame->Translate.z);
        }
        Matrix4X4CTF_FromMat4(&frame->LocalMatrix, &local);
        MAT4 toModel;
        if (frame->Parent == nullptr) {
            frame->FrameToModelMatrix = frame->LocalMatrix;
            Matrix4X4CTF_ToMat4(&toModel, &frame->FrameToModelMatrix);
        } else {
            MAT4 localMat, parentMat;
            Matrix4X4CTF_ToMat4(&localMat, &frame->LocalMatrix);
            Matrix4X4CTF_ToMat4(&parentMat, &frame->Parent->FrameToModelMatrix);
            // The local matrix stands on the left, so a point passes through the frame's own
            // transform before its parent's.
            Mat4MultiplyOut(&toModel, &localMat, &parentMat);
            Matrix4X4CTF_FromMat4(&frame->FrameToModelMatrix, &toModel);
        }
        // A singular matrix has no inverse: the frame keeps the matrix itself.
        MAT4 inverse = toModel;
        Mat4InverseOut(&inverse, &toModel);
        Matrix4X4CTF_FromMat4(&frame->ModelToFrameMatrix, &inverse);
    }
}

// ---- Drawing preparation.

void MV1_SetupMeshBaseSemiTransFlags(MV1_BASE_MODEL* base)
{
    for (int i = 0; i < base->MeshNum; i++) {
        MV1_BASE_MESH* mesh = &base->Mesh[i];
        const MV1_BASE_MATERIAL* material = mesh->Material;
        // A mesh counts as semi-transparent until every test below shows it opaque, so a missing
        // material or any other blend setting keeps the 1.
        mesh->SemiTrans = 1;
        if (material == nullptr || material->BlendMode != 1 || material->BlendParam != 255) continue;
        // Vertex colors replace the material's alpha when the mesh uses them: with no vertex alpha
        // differing from one, the mesh passes here even if the material's diffuse alpha is 0.5.
        bool alphaOne = mesh->UseVertexDiffuse ? mesh->NotOneDiffuseAlpha == 0 : material->Diffuse.a == 1.0f;
        if (!alphaOne) continue;
        if (material->DiffuseLayerNum > 0) {
            int texture = material->DiffuseLayer[0].Texture;
            // Only the first diffuse layer is looked at, and a texture index outside the base's
            // table counts as having no semi-transparent texture.
            if (texture >= 0 && texture < base->TextureNum && base->Texture[texture].SemiTransFlag) continue;
        }
        mesh->SemiTrans = 0;
    }
}

void MV1_SetupInstancedDraw(MV1_BASE_MODEL* base)
{
    // Instanced drawing is ruled out by missing shaders, by shapes and by type 3 position data.
    // This function only ever clears UseInstancedDraw; when the tests pass, the flag is left as it
    // was.
    if (base->TriangleListNum == 0 || !GraphicsState.Caps.ShadersAvailable || base->TriangleListPositionSize3 > 0 ||
        base->ShapeNum > 0) {
        base->UseInstancedDraw = 0;
        return;
    }
    base->InstancedVertexMax = base->InstancedIndexMax = base->InstancedBoneMax = 0;
    // The minima start at the largest int, so the first list folded in always replaces them.
    base->InstancedVertexMin = base->InstancedIndexMin = base->InstancedBoneMin = 2147483647;
    auto fold = [](int value, int* max, int* min) {
        if (value > *max) *max = value;
        if (value < *min) *min = value;
    };
    for (int i = 0; i < base->TriangleListNum; i++) {
        const MV1_BASE_TRIANGLE_LIST* list = &base->TriangleList[i];
        if (list->VertexType == 3) continue;
        // A type 0 list has no bone table and counts as using one matrix.
        fold(list->VertexType == 0 ? 1 : list->UseBoneNum, &base->InstancedBoneMax, &base->InstancedBoneMin);
        // Outline indices count along with the normal ones, so the outline indices must be built
        // before this runs. A list with 300 indices and 120 outline indices enters as 420.
        fold(list->IndexNum + list->ToonOutlineIndexNum, &base->InstancedIndexMax, &base->InstancedIndexMin);
        fold(list->VertexNum, &base->InstancedVertexMax, &base->InstancedVertexMin);
    }
    if (base->InstancedVertexMax == 0 || base->InstancedIndexMax == 0 || base->InstancedBoneMax == 0) {
        base->UseInstancedDraw = 0;
        return;
    }
    MV1_Platform_SetupInstancedDrawLimits(base);
    base->InstanceMatrixNum = base->SkinBoneNum + base->FrameNum;
}

// Each list vertex's outline flag is looked up once rather than once per corner.
void MV1_SetupToonOutlineIndices(MV1_BASE_TRIANGLE_LIST* list)
{
    const MV1_BASE_MESH* mesh = list->Container;
    const int vertices = list->VertexNum < OUTLINE_VERTEX_MAX ? list->VertexNum : OUTLINE_VERTEX_MAX;
    // The mask takes 1024 words, 8 KB on the stack, for the largest case; only the words in use
    // are cleared, for example 2 for 70 vertices.
    uint64_t outlined[OUTLINE_VERTEX_MAX / 64];
    std::memset(outlined, 0, sizeof(uint64_t) * static_cast<size_t>((vertices + 63) / 64));
    for (int k = 0; k < vertices; k++) {
        bool on = MV1_MeshVertex(mesh, list->MeshVertexIndex[k])->PositionOutlineScale >= OUTLINE_SCALE_MIN;
        outlined[k >> 6] |= static_cast<uint64_t>(on) << (k & 63);
    }
    KeepOutlinedTriangles(list, outlined);
}

// Rewrites the packed positions from the current mesh vertices and leaves the outline indices
// alone, as no mask is passed.
int MV1_SetupTriangleListPositions(MV1_BASE_TRIANGLE_LIST* list)
{
    WriteListPositions(list, MV1_AlignPositions(list->NormalPosition));
    return 0;
}

// Summed apart first, so that a total the int cannot hold leaves them all as they were: the
// instances size their shape positions by them.
bool MV1_AddShapeTargetCounts(MV1_BASE_MODEL* base, const MV1_BASE_MESH* mesh)
{
    // The order of this table matters: entries 0 to 2 are indexed directly by vertex type, entry 3
    // counts bytes for type 3 lists because their record size varies, and entry 4 counts mesh
    // vertices. A type 3 list of 1000 vertices with 64-byte records adds 64000 to entry 3.
    int* totals[5] = {&base->ShapeTriangleListVertexNum[0], &base->ShapeTriangleListVertexNum[1],
                      &base->ShapeTriangleListVertexNum[2], &base->ShapeTriangleListPositionSize3,
                      &base->ShapeTargetMeshVertexNum};
    int64_t sums[5];
    for (int t = 0; t < 5; t++) sums[t] = *totals[t];
    for (int k = 0; k < mesh->TriangleListNum; k++) {
        const MV1_BASE_TRIANGLE_LIST* list = &mesh->TriangleList[k];
        if (list->VertexType < 3) sums[list->VertexType] += list->VertexNum;
        else sums[3] += static_cast<int64_t>(list->VertexNum) * list->PosUnitSize;
    }
    sums[4] += mesh->VertexNum;
    // All sums are checked before the first total is written, so a failing mesh adds nothing at
    // all.
    for (int64_t sum : sums) {
        if (sum > INT_MAX) return false;
    }
    for (int t = 0; t < 5; t++) *totals[t] = static_cast<int>(sums[t]);
    return true;
}

// Recounts from zero, so it can be repeated without counting twice. On failure the totals hold
// just the meshes before the one that did not fit. A mesh targeted by several shape meshes is
// counted once for each of them.
bool MV1_CountShapeTargets(MV1_BASE_MODEL* base)
{
    for (int t = 0; t < 3; t++) base->ShapeTriangleListVertexNum[t] = 0;
    base->ShapeTriangleListPositionSize3 = 0;
    base->ShapeTargetMeshVertexNum = 0;
    for (int i = 0; i < base->ShapeMeshNum; i++) {
        if (!MV1_AddShapeTargetCounts(base, base->ShapeMesh[i].TargetMesh)) return false;
    }
    return true;
}

// Gives the results of MV1_SetupTriangleListPositions and MV1_SetupToonOutlineIndices in a single
// walk over the vertices. The mask must be cleared first because the record writer ORs its words
// into it.
void MV1_SetupTriangleListPositionsAndOutline(MV1_BASE_TRIANGLE_LIST* list)
{
    const int vertices = list->VertexNum < OUTLINE_VERTEX_MAX ? list->VertexNum : OUTLINE_VERTEX_MAX;
    uint64_t outlined[OUTLINE_VERTEX_MAX / 64];
    std::memset(outlined, 0, sizeof(uint64_t) * static_cast<size_t>((vertices + 63) / 64));
    WriteListPositions(list, MV1_AlignPositions(list->NormalPosition), outlined);
    KeepOutlinedTriangles(list, outlined);
}

// An instance list has no vertices of its own to read: the records come from the base list's mesh
// and only the destination belongs to the instance.
int MV1_SetupInstTriangleListPositions(MV1_INST_TRIANGLE_LIST* list)
{
    WriteListPositions(list->BaseTriangleList, MV1_AlignPositions(list->OwnPositions));
    return 0;
}

int MV1_ReleaseAllVertexBuffers()
{
    // Must come first: pending draws still refer to the buffers released below.
    FlushBatches();
    ForEachHandle(HANDLE_TYPE_MODELBASE, [](int handle) {
        // An asynchronous load may still be filling this handle's data, so it is waited for before
        // the buffer goes.
        Handle_WaitAsyncLoad(handle);
        MV1_Platform_ReleaseModelBaseVertexBuffer(handle);
    });
    ForEachHandle(HANDLE_TYPE_MODEL, [](int handle) {
        Handle_WaitAsyncLoad(handle);
        MV1_Platform_ReleaseModelVertexBuffer(handle);
    });
    return 0;
}

int MV1_RecreateAllVertexBuffers(int onWorker)
{
    if (!HandleTypes[HANDLE_TYPE_MODELBASE].Registered) return -1;
    FlushBatches();
    ForEachHandle(HANDLE_TYPE_MODELBASE,
                  [onWorker](int handle) { MV1_Platform_SetupModelBaseVertexBuffer(handle, 1, onWorker); });
    return 0;
}

// Model textures are graphs and come back with the graph restore; models keep nothing else on the device.
int MV1_RestoreGraphicsResources()
{
    return 0;
}

// ---- Tangents and binormals.

int MV1_SetupTangents(MV1_BASE_MESH* mesh)
{
    MV1_BASE_FRAME* frame = mesh->Container;
    // One flag per normal of the frame. The extra byte keeps the request from being zero-sized
    // when the frame has no normals.
    uint8_t* used = static_cast<uint8_t*>(Memory_AllocZero(static_cast<size_t>(frame->NormalNum) + 1, HV_HERE));
    if (used == nullptr) {
        Log_AddTextW(L"頂点の接線と従法線の作成作業に必要なメモリ領域の確保に失敗しました\n");
        return -1;
    }
    for (int i = 0; i < mesh->VertexNum; i++) {
        int normal = MV1_MeshVertex(mesh, i)->NormalIndex;
        if (normal >= 0 && normal < frame->NormalNum) used[normal] = 1;
    }
    // The accumulators must start at zero because faces add into them. Only normals this mesh uses
    // are cleared, so those used solely by the frame's other meshes keep their tangents.
    for (int i = 0; i < frame->NormalNum; i++) {
        if (!used[i]) continue;
        frame->Normal[i].Tangent = VEC3{0, 0, 0};
        frame->Normal[i].Binormal = VEC3{0, 0, 0};
    }
    for (int f = 0; f < mesh->FaceNum; f++) {
        MV1_MESH_VERTEX* v[3];
        for (int c = 0; c < 3; c++) v[c] = MV1_MeshVertex(mesh, static_cast<int>(mesh->Face[f].VertexIndex[c]));
        const VEC3& pa = MV1_FramePosition(frame, v[0]->PositionIndex)->Position;
        const VEC3& pb = MV1_FramePosition(frame, v[1]->PositionIndex)->Position;
        const VEC3& pc = MV1_FramePosition(frame, v[2]->PositionIndex)->Position;
        const float* ua = MV1_VertexUV(v[0]);
        const float* ub = MV1_VertexUV(v[1]);
        const float* uc = MV1_VertexUV(v[2]);
        const float dpb[3] = {pb.x - pa.x, pb.y - pa.y, pb.z - pa.z};
        const float dpc[3] = {pc.x - pa.x, pc.y - pa.y, pc.z - pa.z};
        float tangent[3], binormal[3];
        for (int k = 0; k < 3; k++) {
            // For each axis k the three corners span a plane in (position, u, v) space, and its
            // normal n gives the slopes: position changes by -n.y / n.x per u and -n.z / n.x per
            // v. With position steps 2 and 0 and UV steps (1, 0) and (0, 1), n is (1, -2, 0), so
            // the tangent component is 2 and the binormal component 0.
            VEC3 n = Vec3Cross(VEC3{dpb[k], ub[0] - ua[0], ub[1] - ua[1]}, VEC3{dpc[k], uc[0] - ua[0], uc[1] - ua[1]});
            tangent[k] = 1.0f;
            binormal[k] = 0.0f;
            // Coordinates along one line give n.x 0: that axis counts as undetermined, like a short n.
            if (Vec3LengthSq(n) >= 1e-7f && n.x != 0.0f) {
                tangent[k] = -n.y / n.x;
                binormal[k] = -n.z / n.x;
            }
        }
        for (int c = 0; c < 3; c++) {
            // Corners that share a normal add up the unnormalized vectors of all their faces, so a
            // face with a steeper position change per UV weighs more in the average.
            MV1_MESH_NORMAL& record = frame->Normal[v[c]->NormalIndex];
            record.Tangent = Vec3Add(record.Tangent, VEC3{tangent[0], tangent[1], tangent[2]});
            record.Binormal = Vec3Add(record.Binormal, VEC3{binormal[0], binormal[1], binormal[2]});
        }
    }
    for (int i = 0; i < frame->NormalNum; i++) {
        if (!used[i]) continue;
        MV1_MESH_NORMAL& record = frame->Normal[i];
        VEC3 t = Vec3GetNormalized(record.Tangent);
        // Two cross products make the binormal perpendicular to the tangent while keeping it on
        // its original side. Tangent (1, 0, 0) and binormal (1, 1, 0) give r = (0, 0, 1) and a
        // final binormal of (0, 1, 0). The tangent keeps its direction.
        VEC3 r = Vec3GetNormalized(Vec3Cross(t, record.Binormal));
        record.Tangent = t;
        record.Binormal = Vec3GetNormalized(Vec3Cross(r, t));
    }
    Memory_Free(used);
    return 0;
}

} // namespace Harvo
