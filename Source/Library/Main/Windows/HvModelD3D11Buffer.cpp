// Direct3D 11 model vertex and index buffers: the device buffers of a model
// base's chunks, filled from the triangle lists and uploaded once; the model's
// own vertices of lists whose meshes have shapes, refreshed before drawing;
// the CPU skinning of free-bone lists; and the growing work buffer the refresh
// stages through. Owns the work buffer.
// Calls: HvD3D11Wrap, HvD3D11WrapContext, HvModelD3D11, HvModelWin, ../HvModel,
// ../HvModelChunk, ../HvModelMatrix.
#include "HvModelD3D11.h"

#include "../HvLog.h"
#include "../HvMemory.h"
#include "../HvModelChunk.h"
#include "../HvModelDispatch.h"

#include <cstring>

namespace Harvo {

namespace {

// Extra bytes added whenever the work buffer grows, so that a slightly larger list later on fits
// without another allocation.
const int WORK_BUFFER_SLACK = 16384;
// The last two floats of each texture coordinate: a UV set goes out as u, v, 1, 1, which takes 16
// bytes.
const float ONE_ONE[2] = {1.0f, 1.0f};

struct MODEL_WORK_BUFFER {
    void* Block;
    int Size;
};

// One block shared by the refreshes of shaped lists. It starts as null with size 0, and its
// contents count only until the next reserve or free.
MODEL_WORK_BUFFER ModelWorkBuffer;

// The vertex layout has room for two UV sets whatever the mesh holds, so the mesh is not looked
// at.
int TwoTexCoords(const MV1_BASE_MESH*)
{
    return 2;
}

const MV1_CHUNK_RULES D3D11_CHUNK_RULES = {sizeof(MV1_VERTEX_BUFFER_CHUNK_D3D11), 0, TwoTexCoords, HV_HERE};

// Copies the bytes and moves the cursor on by the size of T. The cursor needs no alignment, but
// the argument's type decides how many bytes are written, so a changed type shifts every later
// field.
template <typename T> void Put(uint8_t** cursor, const T& value)
{
    std::memcpy(*cursor, &value, sizeof value);
    *cursor += sizeof value;
}

void PutColor(uint8_t** cursor, const uint8_t* bgra)
{
    // Swaps blue and red: stored bytes 10, 20, 30, 255 go out as 30, 20, 10, 255.
    const uint8_t rgba[4] = {bgra[2], bgra[1], bgra[0], bgra[3]};
    Put(cursor, rgba);
}

void PutTexCoord(uint8_t** cursor, const float* uv)
{
    const float zero[2] = {0.0f, 0.0f};
    // A missing set is written as 0, 0, so the vertex keeps its size.
    const float* value = uv != nullptr ? uv : zero;
    Put(cursor, value[0]);
    Put(cursor, value[1]);
    Put(cursor, ONE_ONE);
}

void PutBones(uint8_t** cursor, const uint8_t* bones, const float* weights)
{
    // The tripled number is stored in one byte, so it stays exact up to bone 85 (255). The cast
    // also makes Put write one byte for each bone; with the four float weights, a group takes 20
    // bytes.
    for (int i = 0; i < 4; i++) Put(cursor, static_cast<uint8_t>(bones[i] * 3));
    for (int i = 0; i < 4; i++) Put(cursor, weights[i]);
}

int ListCopies(const MV1_BASE_MODEL* base, const MV1_BASE_TRIANGLE_LIST* list)
{
    // Instanced bases hold the list's vertices and indices once for each instance a draw can take;
    // other bases hold them once.
    return base->UseInstancedDraw ? list->MaxInstanceCount : 1;
}

// The bone numbers and weights of a skinned record, offset for copy `copy`; a slot naming no bone of
// the list is written with weight 0.
void RecordBones(const MV1_BASE_TRIANGLE_LIST* list, const uint8_t* record, int copy, uint8_t bones[8],
                 float weights[8])
{
    // Type 2 records carry eight bones, the others read here four. Weights are floats from the
    // start of the record; bone numbers are bytes at 44 to 47 and, for the second four, at 60 to
    // 63.
    int slots = list->VertexType == 2 ? 8 : 4;
    const float* recordWeights = reinterpret_cast<const float*>(record);
    for (int i = 0; i < 8; i++) {
        uint8_t local = i < slots ? (i < 4 ? record[44 + i] : record[60 + i - 4]) : 0;
        bool valid = i < slots && local < list->UseBoneNum;
        // Each copy uses its own run of UseBoneNum matrices. With 10 bones, local bone 3 of copy 2
        // becomes 23, which PutBones writes as 69. An invalid slot becomes 20, still inside the
        // copy's run, and its zero weight cancels it.
        bones[i] = static_cast<uint8_t>((valid ? local : 0) + copy * list->UseBoneNum);
        weights[i] = valid ? recordWeights[i] : 0.0f;
    }
}

// Writes `copies` copies of a list's vertices at the cursor; the position comes from the shape vertices of
// `shaped` when given, else from the position records.
void WriteListVertices(const MV1_BASE_MODEL* base, const MV1_BASE_TRIANGLE_LIST* list, uint8_t* out, int copies,
                       const MV1_INST_MESH* shaped, int stride)
{
    const uint8_t* records = MV1_AlignPositions(list->NormalPosition);
    int positionAt = MV1_RecordPositionOffset(list->VertexType);
    // The kind chosen here must agree with the one the chunk's stride was made from, since it
    // decides how many bone groups each vertex gets.
    int kind = MV1_ChunkVertexKind(base, list, 0);
    for (int copy = 0; copy < copies; copy++) {
        for (int v = 0; v < list->VertexNum; v++) {
            // The address comes from the copy and vertex numbers, not from a running cursor, so a
            // skipped vertex does not shift the next ones. With 100 vertices and a stride of 84,
            // vertex 5 of copy 1 starts at 105 * 84 = 8820.
            uint8_t* vertex = out + (static_cast<size_t>(copy) * list->VertexNum + v) * stride;
            uint8_t* cursor = vertex;
            const uint8_t* record = records + static_cast<size_t>(v) * list->PosUnitSize;
            MV1_D3D11_VERTEX_SOURCE source;
            // A vertex naming no mesh vertex or normal is zero: a degenerate point, not a stray read.
            if (!MV1_D3D11_ListVertexSource(list, v, &source)) {
                std::memset(vertex, 0, static_cast<size_t>(stride));
                continue;
            }
            // ShapeVertices holds two VEC3 for each mesh vertex, and the first is the position.
            // The index was range-checked by MV1_D3D11_ListVertexSource just above, so this must
            // stay after that call.
            source.Position = shaped != nullptr ? &shaped->ShapeVertices[static_cast<size_t>(list->MeshVertexIndex[v]) * 2]
                                                : reinterpret_cast<const VEC3*>(record + positionAt);
            uint8_t bones[8];
            float weights[8];
            if (list->VertexType == 1 || list->VertexType == 2) {
                RecordBones(list, record, copy, bones, weights);
            } else {
                // A list without bone slots of its own hangs wholly on one matrix, the one
                // numbered after its copy, with full weight. For kind 0 these values are not
                // written at all.
                std::memset(bones, 0, sizeof bones);
                std::memset(weights, 0, sizeof weights);
                bones[0] = static_cast<uint8_t>(copy);
                weights[0] = 1.0f;
            }
            // Bone pointers left null are skipped by MV1_D3D11_PutVertex: kind 0 writes no group,
            // kind 1 one and kind 2 both, matching the 0, 20 or 40 bytes in the stride.
            if (kind >= 1) {
                source.Bones0 = bones;
                source.Weights0 = weights;
            }
            if (kind >= 2) {
                source.Bones1 = bones + 4;
                source.Weights1 = weights + 4;
            }
            MV1_D3D11_PutVertex(&cursor, source);
        }
    }
}

void WriteListIndices(const MV1_BASE_MODEL* base, const MV1_BASE_TRIANGLE_LIST* list, uint16_t* image)
{
    int copies = ListCopies(base, list);
    for (int copy = 0; copy < copies; copy++) {
        // Moves the indices to the copy's own vertices: with 100 vertices, index 7 of copy 2
        // becomes 207. ChunkVertexStart is not added. The sum must fit 16 bits, so copies times
        // vertices may not exceed 65536.
        uint16_t offset = static_cast<uint16_t>(copy * list->VertexNum);
        uint16_t* triangles = image + list->ChunkIndexStart + copy * list->IndexNum;
        for (int i = 0; i < list->IndexNum; i++) triangles[i] = static_cast<uint16_t>(list->Index[i] + offset);
        // Outline indices have their own range in the same index image but point at the same
        // vertices, hence the same offset.
        uint16_t* outline = image + list->ChunkOutlineIndexStart + copy * list->ToonOutlineIndexNum;
        for (int i = 0; i < list->ToonOutlineIndexNum; i++) {
            outline[i] = static_cast<uint16_t>(list->ToonOutlineIndex[i] + offset);
        }
    }
}

void FillList(const MV1_BASE_MODEL* base, const MV1_BASE_TRIANGLE_LIST* list)
{
    MV1_VERTEX_BUFFER_CHUNK* chunk = list->VertexBufferChunk;
    uint8_t* out = static_cast<uint8_t*>(chunk->VertexImage) + static_cast<size_t>(list->ChunkVertexStart) * chunk->Stride;
    // Free-bone lists are skinned on the CPU for each draw; instanced bases leave their room empty.
    if (!(list->VertexType == 3 && base->UseInstancedDraw)) {
        // A free-bone list gets one unskinned copy here; MV1_D3D11_TransformFreeBoneVertices later
        // overwrites that range of the device buffer.
        WriteListVertices(base, list, out, list->VertexType == 3 ? 1 : ListCopies(base, list), nullptr, chunk->Stride);
    } else {
        // The whole image is uploaded, so the room left empty is zeroed rather than sent with
        // whatever the allocation held.
        std::memset(out, 0, static_cast<size_t>(chunk->Stride) * list->VertexNum * ListCopies(base, list));
    }
    WriteListIndices(base, list, chunk->IndexImage);
}

void ReleaseChunkBuffersFrom(MV1_VERTEX_BUFFER_CHUNK* chunk, int onWorker)
{
    // Either buffer may be null when a build failed halfway. Clearing both pointers afterwards
    // makes a second call do nothing.
    MV1_VERTEX_BUFFER_CHUNK_D3D11* part = MV1_D3D11_Chunk(chunk);
    if (part->VertexBuffer != nullptr) D3D11Buffer_Release_ASync(part->VertexBuffer, onWorker);
    if (part->IndexBuffer != nullptr) D3D11Buffer_Release_ASync(part->IndexBuffer, onWorker);
    part->VertexBuffer = part->IndexBuffer = nullptr;
}

void ReleaseChunkBuffers(MV1_VERTEX_BUFFER_CHUNK* chunk)
{
    ReleaseChunkBuffersFrom(chunk, 0);
}

// A build undone on a loader thread hands its releases to the main thread, as its creations were.
void ReleaseChunkBuffersOnWorker(MV1_VERTEX_BUFFER_CHUNK* chunk)
{
    ReleaseChunkBuffersFrom(chunk, 1);
}

// A default-usage buffer without initial contents.
HRESULT CreateDefaultBuffer(size_t bytes, UINT bind, ID3D11Buffer** buffer, int onWorker)
{
    D3D11_BUFFER_DESC desc = {};
    desc.ByteWidth = static_cast<UINT>(bytes);
    desc.Usage = D3D11_USAGE_DEFAULT;
    desc.BindFlags = bind;
    return D3D11Device_CreateBuffer_ASync(&desc, nullptr, buffer, onWorker);
}

void Upload(ID3D11Buffer* buffer, const void* data, size_t bytes, int onWorker)
{
    // For a buffer the box counts bytes from left to right, while its other two extents must be 0
    // to 1; an empty box would copy nothing. The row and depth pitches are 0 because a buffer has
    // neither.
    D3D11_BOX box = {0, 0, 0, static_cast<UINT>(bytes), 1, 1};
    D3D11DeviceContext_UpdateSubresource_ASync(buffer, 0, &box, data, 0, 0, onWorker);
}

size_t VertexImageBytes(const MV1_VERTEX_BUFFER_CHUNK* chunk)
{
    return static_cast<size_t>(chunk->Stride) * chunk->UsedVertexCount;
}

size_t IndexImageBytes(const MV1_VERTEX_BUFFER_CHUNK* chunk)
{
    return sizeof(uint16_t) * static_cast<size_t>(chunk->UsedIndexCount);
}

// Each chunk's vertex buffer and image, then its index buffer and image; false at the first failure.
bool CreateChunkStorage(MV1_BASE_MODEL* base, int onWorker)
{
    for (int key = 0; key < MV1_VERTEX_BUFFER_KINDS; key++) {
        // Each kind spans 18 keys, of which the upper nine have normal maps. Key 31 gives kind 1
        // with a normal map, so a stride of 108.
        int kind = key / 18, normalMap = (key / 9) % 2;
        for (MV1_VERTEX_BUFFER_CHUNK* c = base->VertexBufferFirst[key]; c != nullptr; c = c->NextChunk) {
            MV1_VERTEX_BUFFER_CHUNK_D3D11* part = MV1_D3D11_Chunk(c);
            // The stride must be set before the sizes below are taken, because VertexImageBytes
            // multiplies by it.
            c->Stride = MV1_D3D11_VertexStride(normalMap, kind);
            // A failure returns at once and leaves what was already made in the chunks; the caller
            // undoes it through MV1_FreeChunks.
            if (CreateDefaultBuffer(VertexImageBytes(c), D3D11_BIND_VERTEX_BUFFER, &part->VertexBuffer, onWorker) < 0) {
                return false;
            }
            c->VertexImage = Memory_Alloc(VertexImageBytes(c), HV_HERE);
            if (c->VertexImage == nullptr) return false;
            if (CreateDefaultBuffer(IndexImageBytes(c), D3D11_BIND_INDEX_BUFFER, &part->IndexBuffer, onWorker) < 0) {
                return false;
            }
            c->IndexImage = static_cast<uint16_t*>(Memory_Alloc(IndexImageBytes(c), HV_HERE));
            if (c->IndexImage == nullptr) return false;
        }
    }
    return true;
}

void FreeChunkImages(MV1_VERTEX_BUFFER_CHUNK* chunk)
{
    Memory_Free(chunk->VertexImage);
    Memory_Free(chunk->IndexImage);
    chunk->VertexImage = nullptr;
    chunk->IndexImage = nullptr;
}

void ReleaseListStorage(MV1_INST_TRIANGLE_LIST* list)
{
    // A list uses one of the two fields, depending on its vertex type; both are handled here, so
    // the type need not be known.
    MV1_INST_TRIANGLE_LIST_D3D11* part = MV1_D3D11_List(list);
    Memory_Free(part->SkinPositions);
    part->SkinPositions = nullptr;
    if (part->OwnVertexBuffer != nullptr) D3D11Buffer_Release(part->OwnVertexBuffer);
    part->OwnVertexBuffer = nullptr;
}

void RefreshShapedList(MV1_INST_MODEL* model, MV1_INST_MESH* mesh, MV1_INST_TRIANGLE_LIST* list)
{
    const MV1_BASE_TRIANGLE_LIST* base = list->BaseTriangleList;
    MV1_INST_TRIANGLE_LIST_D3D11* part = MV1_D3D11_List(list);
    if (base->VertexType == 3) {
        // Free-bone lists have no vertex buffer of their own: the shaped positions are kept in
        // memory, and the CPU skinning reads them in place of the file's records.
        if (part->SkinPositions != nullptr) MV1_GatherShapePositions(mesh, base, part->SkinPositions);
        return;
    }
    if (part->OwnVertexBuffer == nullptr || base->VertexBufferChunk == nullptr) return;
    int stride = base->VertexBufferChunk->Stride;
    int bytes = stride * base->VertexNum;
    // When the work buffer cannot grow, the list's own buffer keeps its earlier contents.
    if (MV1_D3D11_ReserveWorkBuffer(bytes) < 0) return;
    uint8_t* vertices = static_cast<uint8_t*>(ModelWorkBuffer.Block);
    // Rewrites whole vertices, not just positions, as one copy laid out with the chunk's stride.
    // The own buffer starts at the list's first vertex, so the upload goes to offset 0.
    WriteListVertices(model->Base, base, vertices, 1, mesh, stride);
    Upload(part->OwnVertexBuffer, vertices, static_cast<size_t>(bytes), 0);
}

} // namespace

int MV1_D3D11_VertexStride(int normalMap, int kind)
{
    // The base 64 bytes are position 12, normal 12, two colours of 4 and two UV sets of 16.
    // Tangent and binormal add 24, and each bone group adds 20: a normal-mapped vertex of kind 2
    // takes 128. Any change must be matched in MV1_D3D11_PutVertex.
    int stride = normalMap ? 88 : 64;
    if (kind == 1) return stride + 20;
    if (kind == 2) return stride + 40;
    return stride;
}

void MV1_D3D11_PutVertex(uint8_t** cursor, const MV1_D3D11_VERTEX_SOURCE& s)
{
    // The order of these writes is the vertex layout. Position, normal and both colours are read
    // without a null test, so the caller must set them.
    Put(cursor, *s.Position);
    Put(cursor, *s.Normal);
    PutColor(cursor, s.Diffuse);
    PutColor(cursor, s.Specular);
    PutTexCoord(cursor, s.UV0);
    // A mesh with one UV set repeats it in the second; with none, both become zero coordinates.
    PutTexCoord(cursor, s.UV1 != nullptr ? s.UV1 : s.UV0);
    // Optional fields are left out without padding, so which pointers are null must agree with the
    // stride the caller steps by.
    if (s.Tangent != nullptr) Put(cursor, *s.Tangent);
    if (s.Binormal != nullptr) Put(cursor, *s.Binormal);
    if (s.Bones0 != nullptr) PutBones(cursor, s.Bones0, s.Weights0);
    if (s.Bones1 != nullptr) PutBones(cursor, s.Bones1, s.Weights1);
}

bool MV1_D3D11_ListVertexSource(const MV1_BASE_TRIANGLE_LIST* list, int vertex, MV1_D3D11_VERTEX_SOURCE* source)
{
    // Stands in until the caller sets its own position. It is static because the source keeps its
    // address after the return.
    static const VEC3 ZERO = {0, 0, 0};
    *source = MV1_D3D11_VERTEX_SOURCE{};
    const MV1_BASE_MESH* mesh = list->Container;
    const MV1_BASE_FRAME* frame = mesh->Container;
    int index = list->MeshVertexIndex[vertex];
    // On failure the source is left with null fields and must not be passed to
    // MV1_D3D11_PutVertex.
    if (index < 0 || index >= mesh->VertexNum) return false;
    MV1_MESH_VERTEX* meshVertex = MV1_MeshVertex(mesh, index);
    if (meshVertex->NormalIndex < 0 || meshVertex->NormalIndex >= frame->NormalNum) return false;
    const MV1_MESH_NORMAL& normal = frame->Normal[meshVertex->NormalIndex];
    const float* uv = MV1_VertexUV(meshVertex);
    source->Position = &ZERO;
    // The source points into the base model's data and copies nothing, so it is good only as long
    // as that data stays in place.
    source->Normal = &normal.Normal;
    source->Diffuse = meshVertex->DiffuseColor;
    source->Specular = meshVertex->SpecularColor;
    source->UV0 = mesh->UVSetUnitNum >= 1 ? uv : nullptr;
    // The second set follows the first directly, two floats further on.
    source->UV1 = mesh->UVSetUnitNum >= 2 ? uv + 2 : nullptr;
    // Tangents are given only for a material with normal layers. This has to agree with the
    // normal-map half of the chunk's key, or the vertex would not fill its stride exactly.
    if (mesh->Material != nullptr && mesh->Material->NormalLayerNum != 0) {
        source->Tangent = &normal.Tangent;
        source->Binormal = &normal.Binormal;
    }
    return true;
}

int MV1_D3D11_ReserveWorkBuffer(int bytes)
{
    if (ModelWorkBuffer.Size >= bytes) return 0;
    // The old block is freed, not copied: growing loses its contents, and pointers taken earlier
    // become invalid.
    MV1_D3D11_FreeWorkBuffer();
    // Adds the slack and rounds up to a multiple of 16: a request for 1000 bytes gives 17392.
    int size = (bytes + WORK_BUFFER_SLACK + 15) & ~15;
    ModelWorkBuffer.Block = Memory_Alloc(static_cast<size_t>(size), HV_HERE);
    // The free above has already set the size to 0, so after a failure the next call tries to
    // allocate again.
    if (ModelWorkBuffer.Block == nullptr) {
        Log_AddFormatW(L"モデル処理用の汎用バッファの作成に失敗しました( サイズ %d byte )\n", size);
        return -1;
    }
    ModelWorkBuffer.Size = size;
    return 0;
}

int MV1_D3D11_FreeWorkBuffer()
{
    Memory_Free(ModelWorkBuffer.Block);
    ModelWorkBuffer.Block = nullptr;
    // The size must drop with the block, or the next reserve would take the missing block for a
    // large enough one.
    ModelWorkBuffer.Size = 0;
    return 0;
}

// A skinned list's blend of bone matrices for one free-bone record, in the matrices' own precision.
int MV1_D3D11_TransformFreeBoneVertices(MV1_BASE_FRAME*, MV1_BASE_TRIANGLE_LIST* list,
                                        MV1_INST_FRAME* frame, MV1_INST_TRIANGLE_LIST* instanceList)
{
    MV1_TRIANGLE_LIST_BASE_PF* pf = MV1_ListPlatform(list);
    // The flag and the work vertices belong to the base list, which its instances share. While the
    // flag is set the earlier result stands, so it must be cleared before another instance or pose
    // is skinned.
    if (pf->SkinFreeBoneVertexValid) return 0;
    MV1_VERTEX_BUFFER_CHUNK* chunk = list->VertexBufferChunk;
    if (chunk == nullptr) return -1;
    size_t stride = static_cast<size_t>(chunk->Stride);
    // The first call writes complete vertices with colours and UV sets. Later calls replace just
    // the position and normal, the first 24 bytes of each. The extra byte keeps the request above
    // zero for a list without vertices.
    if (pf->WorkVertices == nullptr) {
        pf->WorkVertices = Memory_AllocZero(stride * list->VertexNum + 1, HV_HERE);
        if (pf->WorkVertices == nullptr) return -1;
        WriteListVertices(frame->Model->Base, list, static_cast<uint8_t*>(pf->WorkVertices), 1, nullptr,
                          chunk->Stride);
    }
    // Null when the model has no shaped positions for this list; the positions then come from the
    // records.
    const VEC3* skinPositions = MV1_D3D11_List(instanceList)->SkinPositions;
    const uint8_t* records = MV1_AlignPositions(list->NormalPosition);
    for (int v = 0; v < list->VertexNum; v++) {
        const uint8_t* record = records + static_cast<size_t>(v) * list->PosUnitSize;
        // A free-bone record has its position at byte 0, its normal at 16 and its bone and weight
        // pairs from 32 on.
        const MV1_SKINBONE_BLEND* pairs = reinterpret_cast<const MV1_SKINBONE_BLEND*>(record + 32);
        MATRIX4X4CT blend;
        // The blend must start at zero because the scaled matrices are added onto it.
        std::memset(&blend, 0, sizeof blend);
        // Bone numbers come from the file: a vertex without a first bone, or a number naming no bone of the
        // frame, takes the frame's own matrix.
        auto bone = [&](int k) { return MV1_SkinBoneOrFrame(frame, pairs[k].BoneIndex); };
        if (list->MaxBoneNum < 1 || pairs[0].BoneIndex == -1) {
            Matrix4X4CT_Copy(&blend, &frame->LocalWorldMatrix);
        } else if (pairs[0].BoneWeight == 1.0f) {
            Matrix4X4CT_Copy(&blend, bone(0));
        } else {
            // Weights are used as stored, without scaling their sum to 1: 0.75 and 0.25 give three
            // quarters of the first matrix plus a quarter of the second. The pairs end at bone
            // number -1 or at MaxBoneNum.
            Matrix4X4CT_AddScaled(&blend, bone(0), pairs[0].BoneWeight);
            for (int k = 1; k < list->MaxBoneNum && pairs[k].BoneIndex != -1; k++) {
                if (pairs[k].BoneWeight != 0.0f) Matrix4X4CT_AddScaled(&blend, bone(k), pairs[k].BoneWeight);
            }
        }
        VEC3 position = skinPositions != nullptr ? skinPositions[v] : *reinterpret_cast<const VEC3*>(record);
        VEC3 normal = *reinterpret_cast<const VEC3*>(record + 16);
        uint8_t* vertex = static_cast<uint8_t*>(pf->WorkVertices) + stride * v;
        VEC3 out;
        Matrix4X4CT_TransformVector(&out, &position, &blend);
        std::memcpy(vertex, &out, sizeof out);
        Matrix4X4CT_TransformNormal(&out, &normal, &blend);
        std::memcpy(vertex + sizeof(VEC3), &out, sizeof out);
    }
    pf->SkinFreeBoneVertexValid = 1;
    MV1_VERTEX_BUFFER_CHUNK_D3D11* part = MV1_D3D11_Chunk(chunk);
    // Replaces just this list's byte range, leaving the chunk's other lists alone. A start of 200,
    // 50 vertices and a stride of 64 give bytes 12800 to 16000.
    D3D11_BOX box = {static_cast<UINT>(list->ChunkVertexStart * stride), 0, 0,
                     static_cast<UINT>((list->ChunkVertexStart + list->VertexNum) * stride), 1, 1};
    D3D11DeviceContext_UpdateSubresource(part->VertexBuffer, 0, &box, pf->WorkVertices, 0, 0);
    return 0;
}

void MV1_D3D11_SetupInstancedDrawLimits(MV1_BASE_MODEL* base)
{
    MV1_SetupInstancedDrawLimitsCommon(base);
}

int MV1_D3D11_SetupModelBaseVertexBuffer(int handle, int value, int onWorker)
{
    MV1_BASE_MODEL* base = MV1_CheckModelBaseHandle(handle);
    if (base == nullptr) return -1;
    // A base that is already built counts as success, so repeated calls do no work.
    if (base->SetupVertexBuffer) return 0;
    // Packing comes first: it gives the chunks and the lists' places in them, which the storage
    // sizes and the filling below depend on.
    if (MV1_PackChunks(base, value, D3D11_CHUNK_RULES) < 0) return -1;
    if (!CreateChunkStorage(base, onWorker)) {
        // The base stays unmarked after this, so a later call can build it from the start.
        MV1_FreeChunks(base, onWorker ? ReleaseChunkBuffersOnWorker : ReleaseChunkBuffers);
        return -1;
    }
    for (int i = 0; i < base->TriangleListNum; i++) {
        const MV1_BASE_TRIANGLE_LIST* list = &base->TriangleList[i];
        if (list->VertexBufferChunk != nullptr) FillList(base, list);
    }
    // After the upload only the device buffers hold the data.
    for (int key = 0; key < MV1_VERTEX_BUFFER_KINDS; key++) {
        for (MV1_VERTEX_BUFFER_CHUNK* c = base->VertexBufferFirst[key]; c != nullptr; c = c->NextChunk) {
            MV1_VERTEX_BUFFER_CHUNK_D3D11* part = MV1_D3D11_Chunk(c);
            Upload(part->VertexBuffer, c->VertexImage, VertexImageBytes(c), onWorker);
            Upload(part->IndexBuffer, c->IndexImage, IndexImageBytes(c), onWorker);
            // The images go right after the upload calls, also on a loader thread, so an upload
            // must have finished with its data by the time it returns.
            FreeChunkImages(c);
        }
    }
    base->SetupVertexBuffer = 1;
    // A model whose own storage fails keeps what it made and its refresh mark; the base is built all the same.
    MV1_ForEachReadyModel(base, [&](MV1_INST_MODEL* model) {
        // Runs after the chunks are complete, because a model's own buffers take their stride from
        // them.
        MV1_Platform_CreateModelVertexBuffer(model->Header.Handle, onWorker);
    });
    return 0;
}

int MV1_D3D11_CreateModelVertexBuffer(int handle, int onWorker)
{
    MV1_INST_MODEL* model = onWorker ? MV1_GetModelNoWait(handle) : MV1_CheckModelHandle(handle);
    if (model == nullptr) return -1;
    MV1_BASE_MODEL* base = model->Base;
    for (int m = 0; m < base->MeshNum; m++) {
        MV1_BASE_MESH* mesh = &base->Mesh[m];
        // Without shapes, a mesh draws from the base's chunk and needs no storage in the model.
        if (!mesh->Shape || mesh->Container->ShapeNum == 0) continue;
        MV1_INST_MESH* instanceMesh = &model->Meshes[m];
        for (int k = 0; k < mesh->TriangleListNum; k++) {
            MV1_BASE_TRIANGLE_LIST* list = &mesh->TriangleList[k];
            MV1_INST_TRIANGLE_LIST_D3D11* part = MV1_D3D11_List(&instanceMesh->FirstTriangleList[k]);
            if (list->VertexType == 3) {
                // Storage that exists is kept, so a call after a partial failure fills in just
                // what is missing.
                if (part->SkinPositions != nullptr) continue;
                part->SkinPositions =
                    static_cast<VEC3*>(Memory_AllocZero(sizeof(VEC3) * static_cast<size_t>(list->VertexNum) + 1, HV_HERE));
                if (part->SkinPositions == nullptr) return -1;
            } else {
                if (part->OwnVertexBuffer != nullptr || list->VertexBufferChunk == nullptr) continue;
                // Room for one copy, even on an instanced base, as RefreshShapedList writes one.
                UINT bytes = static_cast<UINT>(list->VertexBufferChunk->Stride * list->VertexNum);
                if (CreateDefaultBuffer(bytes, D3D11_BIND_VERTEX_BUFFER, &part->OwnVertexBuffer, onWorker) < 0) {
                    return -1;
                }
            }
            // New storage holds no shaped vertices yet, so the model and the frame are marked for
            // a refresh. Marking inside the loop covers the lists already made if a later one
            // fails.
            model->ShapeChanged = 1;
            instanceMesh->Frame->ShapeChanged = 1;
        }
    }
    return 0;
}

int MV1_D3D11_SetupModelVertexBuffer(int handle)
{
    // The common code picks the lists to refresh and calls RefreshShapedList for them.
    return MV1_SetupModelShapes(handle, RefreshShapedList);
}

int MV1_D3D11_ReleaseModelBaseVertexBuffer(int handle)
{
    return MV1_ReleaseModelBaseChunks(handle, ReleaseChunkBuffers);
}

int MV1_D3D11_ReleaseModelVertexBuffer(int handle)
{
    return MV1_ReleaseModelLists(handle, ReleaseListStorage);
}

int MV1_D3D11_ReleaseTriangleListVertexWork(MV1_BASE_TRIANGLE_LIST* list)
{
    MV1_TRIANGLE_LIST_BASE_PF* pf = MV1_ListPlatform(list);
    Memory_Free(pf->WorkVertices);
    pf->WorkVertices = nullptr;
    // Clearing the flag with the block makes the next skinning build the vertices anew; left set,
    // it would return before doing so.
    pf->SkinFreeBoneVertexValid = 0;
    return 0;
}

int MV1_D3D11_TerminateModelBase(MV1_BASE_MODEL*)
{
    return 0;
}

int MV1_D3D11_EndModelSystem()
{
    MV1_D3D11_ReleaseBoneBuffer();
    return MV1_D3D11_FreeWorkBuffer();
}

} // namespace Harvo
