// Model vertex buffer chunks: packs a model base's triangle lists, by device
// vertex layout, into the chunk lists of the base (the fields the base record
// keeps for them), frees them again, and works out the instanced-draw copy
// limits; the blending of a model's shapes into its shape vertices; and the
// matrix, outline and texture helpers of their drawing. Shared by the hardware
// back-ends, which create, fill and refresh the device buffers. No state of
// its own.
// Calls: HvGraphicsConvert, HvModel, HvModelApiMesh, HvModelMatrix,
// Windows/HvModelWin; reads the records of HvGraphicsState,
// HvGraphicsTransform.
#include "HvModel.h"
#include "HvModelChunk.h"

#include "HvGraphics.h"
#include "HvMemory.h"
#include "HvModelDispatch.h"
#include "HvModelMatrix.h"

#include <cmath>

namespace Harvo {

namespace {

// Sorts a base's triangle lists into one chain of chunks per layout key and records in each list
// where its vertices and indices start. For an instanced base the copy limits must be set before
// packing, because the copy count scales the space a list takes. Shape blending works on models
// instead: changed meshes are reset, weighted deltas are added, and the affected lists go to the
// back-end's callback. The other helpers choose the matrices, graphs and outline width for
// drawing.
const int COPY_INDEX_RANGE = 65536;
const float OUTLINE_DOT_DEFAULT = 1.125f;

bool HasNormalMap(const MV1_BASE_TRIANGLE_LIST* list)
{
    return list->Container->Material != nullptr && list->Container->Material->NormalLayerNum != 0;
}

// The record and the back-end's part are one allocation, so a single Memory_Free releases both.
// The chunk joins the tail of its chain, where MV1_PackChunks looks for room, and its used counts
// start at 0 from the zeroed memory.
MV1_VERTEX_BUFFER_CHUNK* NewChunk(MV1_BASE_MODEL* base, int key, const MV1_CHUNK_RULES& rules)
{
    auto* chunk = static_cast<MV1_VERTEX_BUFFER_CHUNK*>(
        Memory_AllocZero(sizeof(MV1_VERTEX_BUFFER_CHUNK) + rules.PlatformSize, rules.File, rules.Line));
    if (chunk == nullptr) return nullptr;
    chunk->Platform = chunk + 1;
    chunk->PrevChunk = base->VertexBufferLast[key];
    if (chunk->PrevChunk != nullptr) {
        chunk->PrevChunk->NextChunk = chunk;
    } else {
        base->VertexBufferFirst[key] = chunk;
    }
    base->VertexBufferLast[key] = chunk;
    base->VertexBufferNum[key]++;
    base->TotalVertexBufferNum++;
    return chunk;
}

// Lists packed only into instanced copies count MaxInstanceCount times.
int Copies(const MV1_BASE_MODEL* base, const MV1_BASE_TRIANGLE_LIST* list)
{
    return base->UseInstancedDraw ? list->MaxInstanceCount : 1;
}

void ClearListsOf(MV1_BASE_MODEL* base, const MV1_VERTEX_BUFFER_CHUNK* chunk)
{
    for (int i = 0; i < base->TriangleListNum; i++) {
        MV1_BASE_TRIANGLE_LIST* list = &base->TriangleList[i];
        if (list->VertexBufferChunk != chunk) continue;
        list->VertexBufferChunk = nullptr;
        list->ChunkVertexStart = list->ChunkIndexStart = list->ChunkOutlineIndexStart = 0;
    }
}

// The shape vertices of a mesh back at the base positions and normals.
void ResetShapeVertices(MV1_INST_MESH* mesh)
{
    const MV1_BASE_MESH* base = mesh->BaseMesh;
    const MV1_BASE_FRAME* frame = base->Container;
    for (int v = 0; v < base->VertexNum; v++) {
        const MV1_MESH_VERTEX* vertex = MV1_MeshVertex(base, v);
        // Each vertex takes two entries, the position at 2v and the normal at 2v + 1, so vertex 3
        // uses entries 6 and 7.
        VEC3* out = &mesh->ShapeVertices[static_cast<size_t>(v) * 2];
        bool position = vertex->PositionIndex >= 0 && vertex->PositionIndex < frame->PositionNum;
        bool normal = vertex->NormalIndex >= 0 && vertex->NormalIndex < frame->NormalNum;
        out[0] = position ? MV1_FramePosition(frame, vertex->PositionIndex)->Position : VEC3{0, 0, 0};
        out[1] = normal ? frame->Normal[vertex->NormalIndex].Normal : VEC3{0, 0, 0};
    }
}

// Adds to what the shape vertices already hold, so the meshes must be reset first or the deltas
// pile up. A delta of 2 at rate 0.25 moves a vertex by 0.5. Blended normals are not brought back
// to unit length here.
void BlendFrameShapes(MV1_INST_MODEL* model, MV1_INST_FRAME* frame)
{
    MV1_BASE_FRAME* base = frame->BaseFrame;
    MV1_BASE_MODEL* modelBase = model->Base;
    for (int s = 0; s < base->ShapeNum; s++) {
        float rate = MV1_ShapeRate(model, &frame->FirstShape[s]);
        // The negated test also skips a NaN rate, along with zero, tiny and negative ones.
        if (!(rate >= 1e-7f)) continue;
        const MV1_BASE_SHAPE& shape = base->Shape[s];
        for (int m = 0; m < shape.MeshNum; m++) {
            const MV1_BASE_SHAPE_MESH& block = shape.Mesh[m];
            MV1_INST_MESH* mesh = &model->Meshes[block.TargetMesh - modelBase->Mesh];
            if (mesh->ShapeVertices == nullptr) continue;
            for (int k = 0; k < block.VertexNum; k++) {
                const MV1_BASE_SHAPE_VERTEX& delta = block.Vertex[k];
                if (delta.TargetMeshVertex < 0 || delta.TargetMeshVertex >= block.TargetMesh->VertexNum) continue;
                VEC3* out = &mesh->ShapeVertices[static_cast<size_t>(delta.TargetMeshVertex) * 2];
                out[0] = VEC3{out[0].x + rate * delta.Position.x, out[0].y + rate * delta.Position.y,
                              out[0].z + rate * delta.Position.z};
                out[1] = VEC3{out[1].x + rate * delta.Normal.x, out[1].y + rate * delta.Normal.y,
                              out[1].z + rate * delta.Normal.z};
            }
        }
    }
}

// The row-vector view matrix as a 4x3 model matrix (rows are output coordinates).
MATRIX4X4CT_D ViewAsModelMatrix()
{
    const MAT4D& v = TransformState.ViewMatrixD;
    MATRIX4X4CT_D out;
    // The rotation part is transposed, and the translation goes from row 3 of the view to column 3
    // of the result.
    for (int r = 0; r < 3; r++) {
        for (int c = 0; c < 3; c++) out.m[r][c] = v.m[c][r];
        out.m[r][3] = v.m[3][r];
    }
    return out;
}

} // namespace

// Keys stay distinct while normalMap is 0 or 1 and texCoords lies in 0 to 8. Kind 1 with a normal
// map and 2 coordinates gives (1 * 2 + 1) * 9 + 2 = 29.
int MV1_ChunkKey(int kind, int normalMap, int texCoords)
{
    return (kind * 2 + normalMap) * 9 + texCoords;
}

// In an instanced base a type 0 list takes kind 1 and so can share chunks with type 1 lists. Type
// 3 takes the kind the back-end chose; a negative kind keeps the list out of the chunks.
int MV1_ChunkVertexKind(const MV1_BASE_MODEL* base, const MV1_BASE_TRIANGLE_LIST* list, int freeBoneKind)
{
    switch (list->VertexType) {
    case 0:
        return base->UseInstancedDraw ? 1 : 0;
    case 1:
        return 1;
    case 2:
        return 2;
    case 3:
        return freeBoneKind;
    default:
        return -1;
    }
}

int MV1_ChunkKeyOfList(const MV1_BASE_MODEL* base, const MV1_BASE_TRIANGLE_LIST* list, const MV1_CHUNK_RULES& rules)
{
    int kind = MV1_ChunkVertexKind(base, list, rules.FreeBoneKind);
    if (kind < 0) return -1;
    return MV1_ChunkKey(kind, HasNormalMap(list) ? 1 : 0, rules.TexCoordCount(list->Container));
}

// The key must be the one the chunk was created under, or the wrong chain's ends and counts
// change. Only the record is freed, so its images and device objects have to be gone already or
// never made.
void MV1_UnlinkChunk(MV1_BASE_MODEL* base, int key, MV1_VERTEX_BUFFER_CHUNK* chunk)
{
    if (chunk->PrevChunk != nullptr) {
        chunk->PrevChunk->NextChunk = chunk->NextChunk;
    } else {
        base->VertexBufferFirst[key] = chunk->NextChunk;
    }
    if (chunk->NextChunk != nullptr) {
        chunk->NextChunk->PrevChunk = chunk->PrevChunk;
    } else {
        base->VertexBufferLast[key] = chunk->PrevChunk;
    }
    ClearListsOf(base, chunk);
    base->VertexBufferNum[key]--;
    base->TotalVertexBufferNum--;
    Memory_Free(chunk);
}

// Packs greedily in list order: only the last chunk of a key is tried, and a list is not split
// between chunks. If a chunk cannot be allocated, the whole packing is undone and -1 returned.
int MV1_PackChunks(MV1_BASE_MODEL* base, int value, const MV1_CHUNK_RULES& rules)
{
    base->ChunkBuildValue = value;
    // No release callback is passed, so device objects of earlier chunks must have been released
    // before packing again.
    MV1_FreeChunks(base, nullptr);
    for (int i = 0; i < base->TriangleListNum; i++) {
        MV1_BASE_TRIANGLE_LIST* list = &base->TriangleList[i];
        list->VertexBufferChunk = nullptr;
        int key = MV1_ChunkKeyOfList(base, list, rules);
        if (key < 0) continue;
        int copies = Copies(base, list);
        int vertices = list->VertexNum * copies;
        int indices = (list->IndexNum + list->ToonOutlineIndexNum) * copies;
        MV1_VERTEX_BUFFER_CHUNK* chunk = base->VertexBufferLast[key];
        if (chunk == nullptr) chunk = NewChunk(base, key, rules);
        if (chunk != nullptr && (chunk->UsedIndexCount + indices >= MV1_CHUNK_INDEX_LIMIT ||
                                 chunk->UsedVertexCount + vertices >= MV1_CHUNK_VERTEX_LIMIT)) {
            chunk = NewChunk(base, key, rules);
        }
        if (chunk == nullptr) {
            MV1_FreeChunks(base, nullptr);
            return -1;
        }
        list->VertexBufferChunk = chunk;
        list->ChunkVertexStart = chunk->UsedVertexCount;
        list->ChunkIndexStart = chunk->UsedIndexCount;
        // The outline indices of all copies follow the ordinary indices of all copies. With 300
        // indices, 60 outline indices and 2 copies in a chunk already holding 1000, the ordinary
        // part starts at 1000, the outline part at 1600 and the next list at 1720.
        list->ChunkOutlineIndexStart = chunk->UsedIndexCount + list->IndexNum * copies;
        chunk->UsedVertexCount += vertices;
        chunk->UsedIndexCount += indices;
    }
    // A tail left without indices draws nothing: drop it.
    for (int key = 0; key < MV1_VERTEX_BUFFER_KINDS; key++) {
        MV1_VERTEX_BUFFER_CHUNK* tail = base->VertexBufferLast[key];
        if (tail != nullptr && tail->UsedIndexCount == 0) MV1_UnlinkChunk(base, key, tail);
    }
    return 0;
}

// The callback runs before the memory goes, because the platform part lies in the same block as
// the chunk. The next pointer is read first for the same reason.
void MV1_FreeChunks(MV1_BASE_MODEL* base, void (*releasePlatform)(MV1_VERTEX_BUFFER_CHUNK* chunk))
{
    for (int key = 0; key < MV1_VERTEX_BUFFER_KINDS; key++) {
        MV1_VERTEX_BUFFER_CHUNK* chunk = base->VertexBufferFirst[key];
        while (chunk != nullptr) {
            MV1_VERTEX_BUFFER_CHUNK* next = chunk->NextChunk;
            if (releasePlatform != nullptr) releasePlatform(chunk);
            Memory_Free(chunk->VertexImage);
            Memory_Free(chunk->IndexImage);
            Memory_Free(chunk);
            chunk = next;
        }
        base->VertexBufferFirst[key] = base->VertexBufferLast[key] = nullptr;
        base->VertexBufferNum[key] = 0;
    }
    base->TotalVertexBufferNum = 0;
    for (int i = 0; i < base->TriangleListNum; i++) {
        MV1_BASE_TRIANGLE_LIST* list = &base->TriangleList[i];
        list->VertexBufferChunk = nullptr;
        list->ChunkVertexStart = list->ChunkIndexStart = list->ChunkOutlineIndexStart = 0;
    }
}

// Empty lists and rigid lists without bones have no copy limit of their own: they never divide.
void MV1_SetupInstancedDrawLimitsCommon(MV1_BASE_MODEL* base)
{
    auto ratio = [](int range, int count) { return count > 0 ? range / count : range; };
    int limit = ratio(COPY_INDEX_RANGE, base->InstancedVertexMin);
    int byIndex = ratio(COPY_INDEX_RANGE, base->InstancedIndexMin);
    int byBone = ratio(MV1_TRIANGLE_LIST_USE_BONE_MAX, base->InstancedBoneMin);
    limit = byIndex < limit ? byIndex : limit;
    limit = byBone < limit ? byBone : limit;
    base->InstancedBatchMax = limit > 0 ? limit : 1;
    for (int i = 0; i < base->TriangleListNum; i++) {
        MV1_BASE_TRIANGLE_LIST* list = &base->TriangleList[i];
        // Type 3 lists keep the MaxInstanceCount they already have.
        if (list->VertexType == 3) continue;
        int bones = list->VertexType == 0 ? 1 : list->UseBoneNum;
        // The tightest limit wins: 1000 vertices allow 65536 / 1000 = 65 copies and 3000 indices
        // allow 21, so the list gets 21 unless its bones allow fewer. A result of 0 is raised to
        // 1.
        int copies = ratio(COPY_INDEX_RANGE, list->VertexNum);
        int byListIndex = ratio(COPY_INDEX_RANGE, list->IndexNum + list->ToonOutlineIndexNum);
        int byListBone = ratio(MV1_TRIANGLE_LIST_USE_BONE_MAX, bones);
        copies = byListIndex < copies ? byListIndex : copies;
        copies = byListBone < copies ? byListBone : copies;
        list->MaxInstanceCount = copies > 0 ? copies : 1;
    }
}

// An index outside the frame's skin bones, negative included, gives the frame's own world matrix.
const MATRIX4X4CT* MV1_SkinBoneOrFrame(const MV1_INST_FRAME* frame, int bone)
{
    if (bone < 0 || bone >= frame->BaseFrame->SkinBoneNum) return &frame->LocalWorldMatrix;
    return frame->SkinBoneMatrixRefs[bone];
}

// The list's vertex positions from its mesh's shape vertices.
void MV1_GatherShapePositions(const MV1_INST_MESH* mesh, const MV1_BASE_TRIANGLE_LIST* list, VEC3* out)
{
    for (int v = 0; v < list->VertexNum; v++) {
        int index = list->MeshVertexIndex[v];
        bool valid = index >= 0 && index < mesh->BaseMesh->VertexNum;
        out[v] = valid ? mesh->ShapeVertices[static_cast<size_t>(index) * 2] : VEC3{0, 0, 0};
    }
}


void MV1_RefreshModelShapes(MV1_INST_MODEL* model,
                            void (*refreshList)(MV1_INST_MODEL* model, MV1_INST_MESH* mesh, MV1_INST_TRIANGLE_LIST* list))
{
    if (!model->ShapeChanged) return;
    model->ShapeChanged = 0;
    MV1_BASE_MODEL* base = model->Base;
    // All resets come before any blending, because nothing ties a shape's target mesh to the
    // shape's own frame, and a later reset would wipe out deltas already added. The frame flags
    // read here are cleared only in the second loop.
    for (int m = 0; m < base->MeshNum; m++) {
        MV1_INST_MESH* mesh = &model->Meshes[m];
        if (mesh->BaseMesh->Shape && mesh->ShapeVertices != nullptr && mesh->Frame->ShapeChanged) {
            ResetShapeVertices(mesh);
        }
    }
    for (int f = 0; f < base->FrameNum; f++) {
        MV1_INST_FRAME* frame = &model->Frames[f];
        if (frame->BaseFrame->ShapeNum == 0 || !frame->ShapeChanged) continue;
        frame->ShapeChanged = 0;
        // With shapes disabled the lists are still refreshed, which takes them back to the
        // unblended base vertices.
        if (!model->ShapeDisabled) BlendFrameShapes(model, frame);
        for (int m = 0; m < frame->BaseFrame->MeshNum; m++) {
            MV1_INST_MESH* mesh = &frame->FirstMesh[m];
            if (!mesh->BaseMesh->Shape || mesh->ShapeVertices == nullptr) continue;
            for (int k = 0; k < mesh->BaseMesh->TriangleListNum; k++) {
                refreshList(model, mesh, &mesh->FirstTriangleList[k]);
            }
        }
    }
}

int MV1_SetupModelShapes(int handle,
                         void (*refreshList)(MV1_INST_MODEL* model, MV1_INST_MESH* mesh, MV1_INST_TRIANGLE_LIST* list))
{
    MV1_INST_MODEL* model = MV1_CheckModelHandle(handle);
    if (model == nullptr) return -1;
    MV1_RefreshModelShapes(model, refreshList);
    return 0;
}

// Returns 0 at once when no buffers are set up, so a repeated call does nothing. Once the shared
// chunks are gone, the base's ready models have their own vertex buffers released too.
int MV1_ReleaseModelBaseChunks(int handle, void (*releasePlatform)(MV1_VERTEX_BUFFER_CHUNK* chunk))
{
    MV1_BASE_MODEL* base = MV1_GetModelBaseNoWait(handle);
    if (base == nullptr) return -1;
    if (!base->SetupVertexBuffer) return 0;
    MV1_FreeChunks(base, releasePlatform);
    base->SetupVertexBuffer = 0;
    MV1_ForEachReadyModel(base, [](MV1_INST_MODEL* model) { MV1_Platform_ReleaseModelVertexBuffer(model->Header.Handle); });
    return 0;
}

int MV1_ReleaseModelLists(int handle, void (*releaseList)(MV1_INST_TRIANGLE_LIST* list))
{
    MV1_INST_MODEL* model = MV1_GetModelNoWait(handle);
    if (model == nullptr) return -1;
    for (int i = 0; i < model->Base->TriangleListNum; i++) releaseList(&model->TriangleLists[i]);
    return 0;
}

// In single precision the matrix is returned unchanged and combineView is ignored. In double
// precision the view is multiplied in before narrowing to float, so large world translations can
// cancel against the camera's before digits are lost.
MATRIX4X4CT_F MV1_DrawMatrix(const MATRIX4X4CT* m, bool combineView)
{
    MATRIX4X4CT_F out;
    if (!Matrix4X4CT_IsDouble()) return m->mf;
    if (!combineView) {
        Matrix4X4CTF_FromD(&out, &m->md);
        return out;
    }
    MATRIX4X4CT_D view = ViewAsModelMatrix(), product;
    Matrix4X4CTD_Mult(&product, &m->md, &view);
    Matrix4X4CTF_FromD(&out, &product);
    return out;
}

// Here k is a place in the list's bone table, not a skin bone number, and must be a valid place in
// it.
const MATRIX4X4CT* MV1_ListBoneMatrix(const MV1_INST_FRAME* frame, const MV1_BASE_TRIANGLE_LIST* list, int k)
{
    int bone = list->UseBone[k];
    if (bone < 0 || bone >= frame->BaseFrame->SkinBoneNum) return &frame->LocalWorldMatrix;
    return frame->SkinBoneMatrixRefs[bone];
}

float MV1_OutlineWorldWidth(const MV1_INST_MESH* mesh)
{
    const MV1_INST_MATERIAL* material = mesh->Material;
    const MATRIX4X4CT& m = mesh->Frame->LocalWorldMatrix;
    VEC3D p = Matrix4X4CT_IsDouble() ? VEC3D{m.md.m[0][3], m.md.m[1][3], m.md.m[2][3]}
                                     : VEC3D{m.mf.m[0][3], m.mf.m[1][3], m.mf.m[2][3]};
    const MAT4D& v = TransformState.ViewMatrixD;
    double width = material->OutlineWidth;
    // The second point lies one outline width away along the camera's horizontal axis, column 0 of
    // the view matrix, so the difference in screen x is the outline's width in pixels.
    VEC3D q = {p.x + width * v.m[0][0], p.y + width * v.m[1][0], p.z + width * v.m[2][0]};
    double d = std::fabs(Graphics_ProjectToScreenD(q).x - Graphics_ProjectToScreenD(p).x);
    double dot = material->OutlinePixelWidth < 1e-7f ? OUTLINE_DOT_DEFAULT : material->OutlinePixelWidth;
    // The width is only ever raised: 0.5 covering 0.75 pixels with 1.5 wanted is doubled to 1. For
    // a distance near zero a fixed factor replaces the division.
    if (dot > d) width *= d < 1e-8 ? 10000000.0 : dot / d;
    return static_cast<float>(width);
}

// A nonzero shader switch turns its pass off. Beyond that, the base material must be of type 1 or
// 2, no shadow map may be being drawn, and one of the two widths must exceed 1e-6.
bool MV1_OutlinePassOn(const MV1_INST_MESH* mesh)
{
    const MV1_INST_MODEL* model = mesh->Frame->Model;
    // The outline pass of the built-in shaders, or of the application's (exactly 1); none otherwise.
    int shader = ModelState.UseUserShader;
    bool passOn = shader == 0 ? model->ShaderSwitches[1] == 0 : shader == 1 && model->ShaderSwitches[2] == 0;
    int type = mesh->BaseMesh->Material->Type;
    const MV1_INST_MATERIAL* material = mesh->Material;
    return passOn && (type == 1 || type == 2) && !GraphicsDrawState.ShadowMapDrawing &&
           (material->OutlineWidth > 1e-6f || material->OutlinePixelWidth > 1e-6f);
}

// The order of the tests is the priority: the model's user graph, its own images, the base's user
// graph, and last the graph loaded with the base.
int MV1_TextureGraphHandle(const MV1_INST_TEXTURE* texture)
{
    const MV1_BASE_TEXTURE* base = texture->BaseTexture;
    if (texture->UseUserGraphHandle) return texture->UserGraphHandle;
    if (texture->UseOwnImages) return texture->OwnGraphHandle;
    if (base->UseUserGraphHandle) return base->UserGraphHandle;
    return base->GraphHandle;
}

// Unlike MV1_TextureGraphHandle, this passes over own images that ended up as the default texture.
// The failed flag is set only when the base's loaded graph is returned and is itself a default
// texture.
int MV1_SphereMapGraphHandle(const MV1_INST_TEXTURE* texture, bool* failed)
{
    const MV1_BASE_TEXTURE* base = texture->BaseTexture;
    *failed = false;
    if (texture->UseUserGraphHandle) return texture->UserGraphHandle;
    if (texture->UseOwnImages && !texture->DefaultTextureFlag) return texture->OwnGraphHandle;
    if (base->UseUserGraphHandle) return base->UserGraphHandle;
    *failed = base->DefaultTextureFlag != 0;
    return base->GraphHandle;
}

// An index that names no texture, such as -1, gives null, so callers have to test the result.
const MV1_INST_TEXTURE* MV1_MeshTexture(const MV1_INST_MESH* mesh, int index)
{
    const MV1_INST_MODEL* model = mesh->Frame->Model;
    return index >= 0 && index < model->Base->TextureNum ? &model->Textures[index] : nullptr;
}

// The pointer difference turns each bone matrix into its index in the model's matrix array; an
// index out of range becomes 0. For a type 0 list nothing is written to out.
void MV1_ListBatchBones(const MV1_INST_MESH* mesh, const MV1_BASE_TRIANGLE_LIST* list, int* out)
{
    const MV1_INST_MODEL* model = mesh->Frame->Model;
    for (int k = 0; k < list->UseBoneNum && k < MV1_TRIANGLE_LIST_USE_BONE_MAX && list->VertexType != 0; k++) {
        out[k] = static_cast<int>(MV1_ListBoneMatrix(mesh->Frame, list, k) - model->SkinBoneMatrices);
        if (out[k] < 0 || out[k] >= model->Base->SkinBoneNum) out[k] = 0;
    }
}

} // namespace Harvo
