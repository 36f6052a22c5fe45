// The Direct3D 9 model CPU vertex path: a list's work vertices in system
// memory (skinned on the CPU for skinned lists, lit by the fixed-function
// pipeline or by the toon lighting) and its outline vertices, drawn from
// memory. The work vertices live in the base list's platform part and are
// shared by every instance, so each draw poses them for its own instance.
// Calls: HvGraphicsD3D9StateCache, HvGraphicsD3D9Transform,
// HvModelD3D9Material, HvModelD3D9Texture, HvModelD3D9Toon, ../HvModelChunk,
// ../HvModelMatrix;
// reads the records of HvModelD3D9, ../HvGraphics.
#include "HvModelD3D9.h"

#include "../HvGraphics.h"
#include "../HvMemory.h"
#include "../HvModelChunk.h"
#include "../HvModelMatrix.h"

#include <cstring>

namespace Harvo {

namespace {

// Direct3D 9 vertex formats hold at most eight texture-coordinate sets. CopiedUVSets leaves two of
// them free, so at most six of the mesh's sets are carried.
const int FVF_SETS_MAX = 8;
// The toon lighting writes texture-coordinate sets 1 and 2, so a work vertex has at least three.
const int TOON_SETS = 3;
const DWORD OUTLINE_FVF = D3DFVF_XYZ | D3DFVF_DIFFUSE;
// Three position floats take 12 bytes and the packed colour takes 4, in the order OUTLINE_FVF
// declares; the two constants have to change together.
const int OUTLINE_STRIDE = 16;

// The mesh's UV sets the work vertex carries: every one, up to the room the format leaves.
int CopiedUVSets(const MV1_BASE_TRIANGLE_LIST* list)
{
    int sets = list->Container->UVSetUnitNum;
    if (sets < 0) return 0;
    return sets > FVF_SETS_MAX - 2 ? FVF_SETS_MAX - 2 : sets;
}

// The result stays within 3 to 8. A mesh with no UV sets gives 0 + 2, raised to 3; one set gives
// 3; seven sets are cut to six and give 8.
int WorkSets(const MV1_BASE_TRIANGLE_LIST* list)
{
    int sets = CopiedUVSets(list) + 2;
    return sets < TOON_SETS ? TOON_SETS : sets;
}

// The offset counts bytes whatever T is, so callers multiply the vertex number by the stride
// themselves.
template <typename T> T* At(void* block, size_t offset)
{
    return reinterpret_cast<T*>(static_cast<uint8_t*>(block) + offset);
}



// A shaped mesh is read from the instance's own deformed records once it has them, otherwise from
// the records shared through the base list. Both go through MV1_AlignPositions, so neither pointer
// may be read raw.
const uint8_t* SourceRecords(const MV1_INST_MESH* mesh, const MV1_BASE_TRIANGLE_LIST* list,
                             const MV1_INST_TRIANGLE_LIST* instanceList)
{
    if (mesh->BaseMesh->Shape && instanceList->OwnPositions != nullptr) return MV1_AlignPositions(instanceList->OwnPositions);
    return MV1_AlignPositions(list->NormalPosition);
}


// The 4x3 matrices of one precision: MATRIX4X4CT_F (float) or MATRIX4X4CT_D (double).
template <typename M> const M& Part(const MATRIX4X4CT* m);
// M has to agree with Matrix4X4CT_IsDouble(). MV1_D3D9_SkinWorkVertices tests that once per list
// and picks the template instance, which keeps the test out of the vertex loops.
template <> const MATRIX4X4CT_F& Part<MATRIX4X4CT_F>(const MATRIX4X4CT* m)
{
    return m->mf;
}
template <> const MATRIX4X4CT_D& Part<MATRIX4X4CT_D>(const MATRIX4X4CT* m)
{
    return m->md;
}

// Overwrites all twelve entries, so it must come before AddScaled: the blend matrix of the
// skinning loops starts uninitialised.
template <typename M> void SetScaled(M* out, const M& m, float w)
{
    for (int r = 0; r < 3; r++) {
        for (int c = 0; c < 4; c++) out->m[r][c] = m.m[r][c] * w;
    }
}

template <typename M> void AddScaled(M* out, const M& m, float w)
{
    for (int r = 0; r < 3; r++) {
        for (int c = 0; c < 4; c++) out->m[r][c] += m.m[r][c] * w;
    }
}

// Position (with translation) and normal (without, not renormalised) through the matrix.
template <typename M> void TransformInto(uint8_t* work, const M& m, const float* position, const float* normal)
{
    // Fills the first 24 bytes of a work vertex, position at 0 and normal at 12. The colours and
    // texture sets from byte 24 on keep what the setup wrote.
    float out[6];
    for (int r = 0; r < 3; r++) {
        out[r] = static_cast<float>(m.m[r][0] * position[0] + m.m[r][1] * position[1] + m.m[r][2] * position[2] +
                                    m.m[r][3]);
        out[3 + r] = static_cast<float>(m.m[r][0] * normal[0] + m.m[r][1] * normal[1] + m.m[r][2] * normal[2]);
    }
    std::memcpy(work, out, sizeof out);
}

// Four- and eight-bone records: weights, then position and normal where the vertex type puts them.
template <typename M, int SLOTS>
void SkinFixedSlots(MV1_BASE_TRIANGLE_LIST* list, const MATRIX4X4CT* const* bones, const uint8_t* records, uint8_t* work,
                    int stride)
{
    // Four weights end at byte 16, where the position follows. Eight weights fill the first 32
    // bytes, so there the position moves behind the normal and the first four slot bytes, to 48.
    const int positionAt = SLOTS == 4 ? 16 : 48;
    const int normalAt = 32;
    for (int v = 0; v < list->VertexNum; v++, work += stride) {
        const uint8_t* record = records + static_cast<size_t>(v) * list->PosUnitSize;
        const float* weights = reinterpret_cast<const float*>(record);
        const float* position = reinterpret_cast<const float*>(record + positionAt);
        const float* normal = reinterpret_cast<const float*>(record + normalAt);
        // Slots 0 to 3 are the bytes at 44 to 47, just behind the normal, in both layouts. Slots 4
        // to 7 are at 60 to 63, behind the eight-bone position.
        auto slot = [record](int j) { return j < 4 ? record[44 + j] : record[60 + j - 4]; };
        // A first weight of exactly 1 uses that bone's matrix directly, without a blend, and the
        // other weights are not looked at.
        if (weights[0] == 1.0f) {
            TransformInto(work, Part<M>(bones[slot(0)]), position, normal);
            continue;
        }
        M blend;
        SetScaled(&blend, Part<M>(bones[slot(0)]), weights[0]);
        for (int j = 1; j < SLOTS; j++) {
            // A zero weight is skipped but does not end the list: weights 0.5, 0, 0.5, 0 blend
            // slots 0 and 2.
            if (weights[j] != 0.0f) AddScaled(&blend, Part<M>(bones[slot(j)]), weights[j]);
        }
        TransformInto(work, blend, position, normal);
    }
}

// Free-bone records: position, normal, then at most MaxBoneNum (skin bone, weight) pairs ending at -1.
template <typename M>
void SkinFreeBones(MV1_BASE_TRIANGLE_LIST* list, const MV1_INST_FRAME* frame, const uint8_t* records, uint8_t* work,
                   int stride)
{
    for (int v = 0; v < list->VertexNum; v++, work += stride) {
        const uint8_t* record = records + static_cast<size_t>(v) * list->PosUnitSize;
        const float* position = reinterpret_cast<const float*>(record);
        const float* normal = reinterpret_cast<const float*>(record + 16);
        const MV1_SKINBONE_BLEND* pairs = reinterpret_cast<const MV1_SKINBONE_BLEND*>(record + 32);
        // A vertex without bones follows the frame itself. MaxBoneNum is tested first because a
        // record with no room for pairs has no pairs[0] to read.
        if (list->MaxBoneNum < 1 || pairs[0].BoneIndex == -1) {
            TransformInto(work, Part<M>(&frame->LocalWorldMatrix), position, normal);
            continue;
        }
        if (pairs[0].BoneWeight == 1.0f) {
            TransformInto(work, Part<M>(MV1_SkinBoneOrFrame(frame, pairs[0].BoneIndex)), position, normal);
            continue;
        }
        M blend;
        SetScaled(&blend, Part<M>(MV1_SkinBoneOrFrame(frame, pairs[0].BoneIndex)), pairs[0].BoneWeight);
        // The count is tested before the pair is read, since a vertex that uses all MaxBoneNum
        // pairs has no -1 behind them.
        for (int k = 1; k < list->MaxBoneNum && pairs[k].BoneIndex != -1; k++) {
            if (pairs[k].BoneWeight != 0.0f) AddScaled(&blend, Part<M>(MV1_SkinBoneOrFrame(frame, pairs[k].BoneIndex)), pairs[k].BoneWeight);
        }
        TransformInto(work, blend, position, normal);
    }
}

template <typename M>
void Skin(MV1_BASE_TRIANGLE_LIST* list, const MV1_INST_FRAME* frame, const uint8_t* records, uint8_t* work, int stride)
{
    if (list->VertexType == 3) {
        SkinFreeBones<M>(list, frame, records, work, stride);
        return;
    }
    // Bone slots come from the file: a slot beyond the list's bones takes its first.
    const MATRIX4X4CT* bones[256];
    // All 256 entries are filled because a slot is one byte, so the vertex loops need no range
    // check. With three bones, slot 2 takes UseBone[2] and slot 7 takes UseBone[0]; with no bones
    // every entry is the frame's matrix.
    for (int s = 0; s < 256; s++) {
        int slot = s < list->UseBoneNum && s < MV1_TRIANGLE_LIST_USE_BONE_MAX ? s : 0;
        bones[s] = list->UseBoneNum > 0 ? MV1_SkinBoneOrFrame(frame, list->UseBone[slot]) : &frame->LocalWorldMatrix;
    }
    if (list->VertexType == 1) {
        SkinFixedSlots<M, 4>(list, bones, records, work, stride);
    } else {
        SkinFixedSlots<M, 8>(list, bones, records, work, stride);
    }
}

// True when a row (skinned) or a column (rigid) of the upper 3x3 part is not of unit length.
bool RowScaled(const MATRIX4X4CT* m)
{
    for (int r = 0; r < 3; r++) {
        double sum = 0.0;
        for (int c = 0; c < 3; c++) {
            double e = Matrix4X4CT_IsDouble() ? m->md.m[r][c] : m->mf.m[r][c];
            sum += e * e;
        }
        // The sum is a squared length, so the tolerance on the length is about half of 0.001: a
        // length of 1.0004 gives 1.0008 and passes, 1.001 gives 1.002 and counts as scaled.
        if (sum < 0.999 || sum > 1.001) return true;
    }
    return false;
}

bool ColumnScaled(const MAT4& m)
{
    for (int c = 0; c < 3; c++) {
        float sum = m.m[0][c] * m.m[0][c] + m.m[1][c] * m.m[1][c] + m.m[2][c] * m.m[2][c];
        if (sum < 0.999f || sum > 1.001f) return true;
    }
    return false;
}

// Free-bone lists test every skin bone of the frame, including bones this list may not use. The
// other types test just the bones in their own table.
bool SkinnedScaled(const MV1_INST_FRAME* frame, const MV1_BASE_TRIANGLE_LIST* list)
{
    if (list->VertexType == 3) {
        for (int b = 0; b < frame->BaseFrame->SkinBoneNum; b++) {
            if (RowScaled(frame->SkinBoneMatrixRefs[b])) return true;
        }
        return false;
    }
    for (int k = 0; k < list->UseBoneNum && k < MV1_TRIANGLE_LIST_USE_BONE_MAX; k++) {
        if (RowScaled(MV1_SkinBoneOrFrame(frame, list->UseBone[k]))) return true;
    }
    return false;
}

bool IsToon(const MV1_INST_MESH* mesh)
{
    int type = mesh->BaseMesh->Material->Type;
    return type == 1 || type == 2;
}

// Converted on first use and kept in the frame. Code that changes LocalWorldMatrix has to clear
// the valid flag, or rigid lists are drawn with the old matrix. The reference points into the
// frame, so its address can be passed on.
const MAT4& FrameMat4(MV1_INST_FRAME* frame)
{
    if (!frame->LocalWorldMatrixMat4Valid) {
        Matrix4X4CT_ToMat4(&frame->LocalWorldMatrixMat4, &frame->LocalWorldMatrix);
        frame->LocalWorldMatrixMat4Valid = 1;
    }
    return frame->LocalWorldMatrixMat4;
}

// The device world matrix for the list: the frame's for rigid lists, the identity for skinned ones.
void ApplyWorld(MV1_INST_FRAME* frame, const MV1_BASE_TRIANGLE_LIST* list)
{
    if (list->VertexType == 0) {
        Graphics_D3D9_StateCache_SetWorldMatrix(MV1_D3D9_ToD3DMatrix(FrameMat4(frame)));
        ModelD3D9State.IdentityWorld = 0;
        return;
    }
    // Skinned vertices are already in world space, and consecutive skinned lists share one
    // identity matrix. The flag holds only while whoever sets another world matrix clears it, as
    // the rigid branch above does.
    if (ModelD3D9State.IdentityWorld) return;
    ModelD3D9State.IdentityWorld = 1;
    const D3DMATRIX identity = {{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}};
    Graphics_D3D9_StateCache_SetWorldMatrix(identity);
}

// Work vertices posed for this instance: the deformed positions of a shaped rigid list, or skinning.
bool PoseWorkVertices(MV1_INST_MESH* mesh, MV1_BASE_TRIANGLE_LIST* list, MV1_INST_TRIANGLE_LIST* instanceList)
{
    // The indices are checked before anything is built or drawn from them, and the work vertices
    // must exist before they can be posed.
    if (!MV1_D3D9_ListIndicesValid(list) || !MV1_D3D9_SetupWorkVertices(list)) return false;
    if (list->VertexType != 0) return MV1_D3D9_SkinWorkVertices(mesh, list, instanceList);
    // A rigid list of an unshaped mesh needs no posing: the setup stored its base positions and
    // the world matrix places them for each instance.
    if (!mesh->BaseMesh->Shape || instanceList->OwnPositions == nullptr) return true;
    const uint8_t* records = MV1_AlignPositions(instanceList->OwnPositions);
    int stride = MV1_D3D9_WorkVertexStride(list);
    void* work = MV1_ListPlatform(list)->WorkVertices;
    for (int v = 0; v < list->VertexNum; v++) {
        // Only the 12 position bytes are replaced; normal, colours and texture sets stay as the
        // setup wrote them.
        std::memcpy(At<uint8_t>(work, static_cast<size_t>(v) * stride), records + static_cast<size_t>(v) * list->PosUnitSize,
                    sizeof(VEC3));
    }
    return true;
}

// The fixed-function pipeline lights and transforms the memory draws: no shader, no declaration.
void ClearShaders()
{
    Graphics_D3D9_StateCache_ClearVertexShader(0);
    Graphics_D3D9_StateCache_ClearPixelShader(0);
}

// A channel of the outline colour as a byte, truncated; a colour outside 0-1 saturates as the
// shader path's target does instead of wrapping into another value.
uint32_t OutlineChannel(float value)
{
    float scaled = value * 255.0f;
    // Written as a negated comparison so that NaN also gives 0. Both limits come before the cast,
    // which is undefined for values out of range. 0.5 gives 127.5 and so 127; 1.2 gives 306 and so
    // 255.
    if (!(scaled > 0.0f)) return 0;
    return scaled >= 255.0f ? 255u : static_cast<uint32_t>(scaled);
}

// Direct3D 9 leaves stream 0 and the index buffer unset after a draw from memory. Both are set to
// null through the state cache first, so a later draw from buffers has to bind its own.
void UnbindForMemoryDraw()
{
    Graphics_D3D9_StateCache_SetVertexShader(nullptr, 0);
    Graphics_D3D9_StateCache_SetPixelShader(nullptr, 0);
    Graphics_D3D9_StateCache_SetIndexBuffer(nullptr);
    Graphics_D3D9_StateCache_SetVertexBuffer(nullptr, 0);
}

} // namespace

bool MV1_D3D9_ListIndicesValid(MV1_BASE_TRIANGLE_LIST* list)
{
    MV1_TRIANGLE_LIST_BASE_PF* pf = MV1_ListPlatform(list);
    // 0 means not checked yet, 1 valid and -1 bad. The scan runs once per list, so changed index
    // data needs the field set back to 0.
    if (pf->IndicesChecked != 0) return pf->IndicesChecked > 0;
    bool valid = true;
    // Each loop stops at the first bad entry. With 100 vertices, index 99 passes and index 100
    // rejects the whole list, for the outline draw too.
    for (int i = 0; i < list->IndexNum && valid; i++) valid = list->Index[i] < list->VertexNum;
    for (int i = 0; i < list->ToonOutlineIndexNum && valid; i++) valid = list->ToonOutlineIndex[i] < list->VertexNum;
    for (int v = 0; v < list->VertexNum && valid; v++) {
        valid = list->MeshVertexIndex[v] >= 0 && list->MeshVertexIndex[v] < list->Container->VertexNum;
    }
    pf->IndicesChecked = valid ? 1 : -1;
    return valid;
}

int MV1_D3D9_WorkVertexStride(const MV1_BASE_TRIANGLE_LIST* list)
{
    // Position 12, normal 12 and two colours of 4 make 32 bytes, and each set is four floats. A
    // mesh with one UV set has three sets and a stride of 80; the largest is 160.
    return 32 + 16 * WorkSets(list);
}

// Describes the same layout as MV1_D3D9_WorkVertexStride. Each set must be declared with four
// floats, because the format's default is two and the device would then read the sets at the wrong
// offsets.
DWORD MV1_D3D9_WorkVertexFVF(const MV1_BASE_TRIANGLE_LIST* list)
{
    int sets = WorkSets(list);
    DWORD fvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_SPECULAR;
    fvf |= static_cast<DWORD>(sets) << D3DFVF_TEXCOUNT_SHIFT;
    for (int i = 0; i < sets; i++) fvf |= D3DFVF_TEXCOORDSIZE4(i);
    return fvf;
}

bool MV1_D3D9_SetupWorkVertices(MV1_BASE_TRIANGLE_LIST* list)
{
    MV1_TRIANGLE_LIST_BASE_PF* pf = MV1_ListPlatform(list);
    if (pf->WorkVertices != nullptr) return true;
    int stride = MV1_D3D9_WorkVertexStride(list);
    // The extra byte keeps the size above zero for a list without vertices. On failure
    // WorkVertices stays null, so the next draw tries again.
    void* block = Memory_AllocZero(static_cast<size_t>(stride) * list->VertexNum + 1, HV_HERE);
    if (block == nullptr) return false;
    const MV1_BASE_MESH* mesh = list->Container;
    const uint8_t* records = MV1_AlignPositions(list->NormalPosition);
    int sets = CopiedUVSets(list);
    int totalSets = WorkSets(list);
    for (int v = 0; v < list->VertexNum; v++) {
        uint8_t* work = At<uint8_t>(block, static_cast<size_t>(v) * stride);
        int index = list->MeshVertexIndex[v];
        // A vertex with a bad mesh index stays all zero. PoseWorkVertices has refused such lists
        // already; this guards direct callers.
        if (index < 0 || index >= mesh->VertexNum) continue;
        MV1_MESH_VERTEX* vertex = MV1_MeshVertex(mesh, index);
        std::memcpy(work + 24, vertex->DiffuseColor, 4);
        std::memcpy(work + 28, vertex->SpecularColor, 4);
        const float* uv = MV1_VertexUV(vertex);
        for (int k = 0; k < totalSets; k++) {
            // With one UV set of (0.25, 0.5), set 0 becomes (0.25, 0.5, 1, 1) and sets 1 and 2
            // become (0, 0, 1, 1).
            const float set[4] = {k < sets ? uv[k * 2] : 0.0f, k < sets ? uv[k * 2 + 1] : 0.0f, 1.0f, 1.0f};
            std::memcpy(work + 32 + 16 * k, set, sizeof set);
        }
        // Rigid records hold the position at 0 and the normal at 16, packed here to 0 and 12.
        // Skinned lists keep zeros there until MV1_D3D9_SkinWorkVertices fills them.
        if (list->VertexType == 0) {
            const uint8_t* record = records + static_cast<size_t>(v) * list->PosUnitSize;
            std::memcpy(work, record, 12);
            std::memcpy(work + 12, record + 16, 12);
        }
    }
    pf->WorkVertices = block;
    return true;
}

bool MV1_D3D9_SetupOutlineVertices(MV1_BASE_TRIANGLE_LIST* list)
{
    MV1_TRIANGLE_LIST_BASE_PF* pf = MV1_ListPlatform(list);
    if (pf->OutlineVertices != nullptr) return true;
    // The 16 spare bytes leave room for MV1_AlignPositions, which the outline draw applies to this
    // block. The field keeps the unaligned start.
    pf->OutlineVertices = Memory_AllocZero(static_cast<size_t>(list->VertexNum) * OUTLINE_STRIDE + 16, HV_HERE);
    return pf->OutlineVertices != nullptr;
}

// Needs the work vertices to exist and does not create them. It returns false without them and for
// rigid lists, whose type is 0.
bool MV1_D3D9_SkinWorkVertices(MV1_INST_MESH* mesh, MV1_BASE_TRIANGLE_LIST* list, MV1_INST_TRIANGLE_LIST* instanceList)
{
    if (list->VertexType < 1 || list->VertexType > 3) return false;
    uint8_t* work = static_cast<uint8_t*>(MV1_ListPlatform(list)->WorkVertices);
    if (work == nullptr) return false;
    const uint8_t* records = SourceRecords(mesh, list, instanceList);
    int stride = MV1_D3D9_WorkVertexStride(list);
    if (Matrix4X4CT_IsDouble()) {
        Skin<MATRIX4X4CT_D>(list, mesh->Frame, records, work, stride);
    } else {
        Skin<MATRIX4X4CT_F>(list, mesh->Frame, records, work, stride);
    }
    return true;
}

void MV1_D3D9_DrawListCPU(MV1_INST_MESH* mesh, MV1_BASE_TRIANGLE_LIST* list, MV1_INST_TRIANGLE_LIST* instanceList,
                          MV1_D3D9_MESH_DRAW* draw)
{
    MV1_INST_FRAME* frame = mesh->Frame;
    if (list->VertexType == 0) ApplyWorld(frame, list);
    // A non-zero PathState means the textures are not yet set up for this path. Clearing it lets
    // later lists drawn with the same record skip the setup.
    if (draw->PathState != 0) {
        MV1_D3D9_SetupMeshTextures(frame->Model->Base, &draw->Blend, mesh, 0, draw->Specular);
        draw->PathState = 0;
    }
    ClearShaders();
    if (list->VertexType != 0) ApplyWorld(frame, list);
    // A list with bad indices or no memory is left out without an error, though the world matrix,
    // textures and shaders are already set by then.
    if (!PoseWorkVertices(mesh, list, instanceList)) return;
    if (IsToon(mesh)) {
        if (list->VertexType == 0) {
            // Rigid work vertices are still in the frame's space, so the lighting gets the frame's
            // matrix; skinned ones are in world space and pass null.
            MV1_D3D9_ComputeToonVertexLighting(list, ColumnScaled(FrameMat4(frame)), &FrameMat4(frame));
        } else {
            MV1_D3D9_ComputeToonVertexLighting(list, SkinnedScaled(frame, list), nullptr);
        }
    }
    UnbindForMemoryDraw();
    Graphics_D3D9_StateCache_SetFVF(MV1_D3D9_WorkVertexFVF(list));
    Graphics_D3D9_StateCache_DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, static_cast<UINT>(list->VertexNum),
                                                    static_cast<UINT>(list->IndexNum / 3), list->Index,
                                                    D3DFMT_INDEX16, MV1_ListPlatform(list)->WorkVertices,
                                                    static_cast<UINT>(MV1_D3D9_WorkVertexStride(list)));
    GraphicsState.DrawCallCount++;
}

void MV1_D3D9_DrawOutlineCPU(MV1_INST_MESH* mesh, MV1_BASE_TRIANGLE_LIST* list, MV1_INST_TRIANGLE_LIST* instanceList,
                             MV1_D3D9_MESH_DRAW* draw)
{
    MV1_INST_FRAME* frame = mesh->Frame;
    ApplyWorld(frame, list);
    if (draw->PathState != 0) {
        MV1_D3D9_SetupOutlineTextureStages(frame->Model->Base, &draw->Blend, mesh, 0);
        draw->PathState = 0;
    }
    ClearShaders();
    // The work vertices are shared by every instance of the base: pose them for this one again.
    if (!PoseWorkVertices(mesh, list, instanceList) || !MV1_D3D9_SetupOutlineVertices(list)) return;
    const FLOAT_COLOR& c = mesh->Material->OutlineColor;
    // Alpha is fixed at opaque and the material's own is not read. Red 1, green 0.5 and blue 0
    // give 0xffff7f00.
    uint32_t color = 0xff000000u | OutlineChannel(c.r) << 16 | OutlineChannel(c.g) << 8 | OutlineChannel(c.b);
    MV1_TRIANGLE_LIST_BASE_PF* pf = MV1_ListPlatform(list);
    uint8_t* outline = MV1_AlignPositions(pf->OutlineVertices);
    int stride = MV1_D3D9_WorkVertexStride(list);
    float w = draw->OutlineWidth;
    for (int v = 0; v < list->VertexNum; v++) {
        const float* work = At<float>(pf->WorkVertices, static_cast<size_t>(v) * stride);
        // Each vertex moves along its normal by the width: x 2 with normal x 1 and width 0.1 gives
        // 2.1. Skinned normals are not renormalised, so a scaled bone scales the width as well.
        const float vertex[3] = {work[0] + work[3] * w, work[1] + work[4] * w, work[2] + work[5] * w};
        uint8_t* out = outline + static_cast<size_t>(v) * OUTLINE_STRIDE;
        std::memcpy(out, vertex, sizeof vertex);
        std::memcpy(out + 12, &color, sizeof color);
    }
    UnbindForMemoryDraw();
    Graphics_D3D9_StateCache_SetFVF(OUTLINE_FVF);
    // Draws the outline's own index list over the same vertex numbering, so the outline array
    // needs one entry for each work vertex.
    Graphics_D3D9_StateCache_DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, static_cast<UINT>(list->VertexNum),
                                                    static_cast<UINT>(list->ToonOutlineIndexNum / 3),
                                                    list->ToonOutlineIndex, D3DFMT_INDEX16, outline, OUTLINE_STRIDE);
    GraphicsState.DrawCallCount++;
}

} // namespace Harvo
