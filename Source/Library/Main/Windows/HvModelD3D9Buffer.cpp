// Direct3D 9 model vertex and index buffers: the write-only default-pool
// buffers of a model base's chunks, filled through Lock; the model's own
// vertex buffers of lists whose meshes have shapes, and the deformed positions
// the CPU path draws from; the release of all of it before a device reset and
// the per-list work memory of the CPU path. No state of its own.
// Calls: HvD3D9Wrap, HvModelWin, ../HvModel, ../HvModelChunk; reads the records
// of HvGraphicsD3D9, HvModelD3D9, ../HvGraphics.
#include "HvModelD3D9.h"

#include "../HvGraphics.h"
#include "../HvLog.h"
#include "../HvMemory.h"
#include "../HvModelChunk.h"
#include "../HvModelDispatch.h"

#include <cstring>

namespace Harvo {

namespace {

// The cap keeps the count within the last digit of a chunk key, which CreateChunkBuffers reads
// back as key % 9, so 0 to 8 fits and 9 would spill into the normal map digit.
const int TEX_COORD_MAX = 8;

int D3D9TexCoords(const MV1_BASE_MESH* mesh)
{
    return MV1_D3D9_ChunkTexCoords(mesh);
}

// Free-bone lists get no chunk here: the CPU path draws them.
const MV1_CHUNK_RULES D3D9_CHUNK_RULES = {sizeof(MV1_VERTEX_BUFFER_CHUNK_D3D9), -1, D3D9TexCoords, HV_HERE};

// Copies bytes, so the cursor needs no alignment, and moves the caller's cursor on by the size of
// T. The order of the Put calls and the exact type of each argument therefore define the device
// vertex layout.
template <typename T> void Put(uint8_t** cursor, const T& value)
{
    std::memcpy(*cursor, &value, sizeof value);
    *cursor += sizeof value;
}

// The built-in model shaders draw the layouts the fixed pipeline cannot.
bool ShadersUsable()
{
    return D3D9Backend.UseProgrammableShaders != 0;
}

// Each coordinate set is declared as four floats, 16 bytes, to match the 16 * texCoords in
// MV1_D3D9_VertexStride. With two sets the format describes 12 + 12 + 4 + 4 + 32 = 64 bytes, the
// stride of kind 0 without a normal map.
DWORD ChunkFVF(int texCoords)
{
    DWORD fvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_SPECULAR;
    fvf |= static_cast<DWORD>(texCoords) << D3DFVF_TEXCOUNT_SHIFT;
    for (int i = 0; i < texCoords; i++) fvf |= D3DFVF_TEXCOORDSIZE4(i);
    return fvf;
}

// One list vertex in the layout of (kind, normal map, k coordinates); copy c of an instanced base
// addresses its own bones. False when the list names a mesh vertex or normal that does not exist.
bool PutVertex(uint8_t** cursor, const MV1_BASE_TRIANGLE_LIST* list, int v, const VEC3& position, int kind,
               int normalMap, int texCoords, int copy)
{
    const MV1_BASE_MESH* mesh = list->Container;
    const MV1_BASE_FRAME* frame = mesh->Container;
    int index = list->MeshVertexIndex[v];
    // Both index checks come before the first Put, so a rejected vertex has written nothing and
    // the caller can clear its whole slot.
    if (index < 0 || index >= mesh->VertexNum) return false;
    MV1_MESH_VERTEX* vertex = MV1_MeshVertex(mesh, index);
    if (vertex->NormalIndex < 0 || vertex->NormalIndex >= frame->NormalNum) return false;
    const MV1_MESH_NORMAL& normal = frame->Normal[vertex->NormalIndex];
    const uint8_t* record = MV1_AlignPositions(list->NormalPosition) + static_cast<size_t>(v) * list->PosUnitSize;
    Put(cursor, position);
    if (kind >= 1) {
        // Four slots take 4 index bytes and 16 weight bytes, eight take 8 and 32. These are the 20
        // and 40 bytes by which the strides of kinds 1 and 2 exceed kind 0.
        int slots = kind == 2 ? 8 : 4;
        uint8_t bones[8] = {};
        float weights[8] = {};
        if (list->VertexType == 0) {
            // A rigid list has one bone per copy, at full weight. The index is stored times three,
            // so copy 2 gets 6.
            bones[0] = static_cast<uint8_t>(copy * 3);
            weights[0] = 1.0f;
        } else {
            const float* recordWeights = reinterpret_cast<const float*>(record);
            int recordSlots = list->VertexType == 2 ? 8 : 4;
            // The loop stops at the smaller of the record's slots and the layout's. A four-slot
            // record in an eight-slot layout leaves the last four at bone 0 and weight 0 from the
            // initialisers.
            for (int i = 0; i < recordSlots && i < slots; i++) {
                // The bone bytes lie in two groups of the record, slots 0 to 3 at offset 44 and
                // slots 4 to 7 at offset 60; slot 5 reads byte 61.
                uint8_t local = i < 4 ? record[44 + i] : record[60 + i - 4];
                // A slot naming no bone of the list keeps bone 0 with no weight.
                bool valid = local < list->UseBoneNum;
                // With 10 bones in the list, local bone 4 of copy 2 becomes (4 + 20) * 3 = 72. The
                // result is stored in one byte, so the bone number before the multiplication must
                // not exceed 85.
                bones[i] = static_cast<uint8_t>(((valid ? local : 0) + copy * list->UseBoneNum) * 3);
                weights[i] = valid ? recordWeights[i] : 0.0f;
            }
        }
        for (int i = 0; i < slots; i++) Put(cursor, bones[i]);
        for (int i = 0; i < slots; i++) Put(cursor, weights[i]);
    }
    // Tangent and binormal stand before the normal and add 24 bytes, the difference between the
    // two columns of the stride table.
    if (normalMap) {
        Put(cursor, normal.Tangent);
        Put(cursor, normal.Binormal);
    }
    Put(cursor, normal.Normal);
    Put(cursor, vertex->DiffuseColor);
    Put(cursor, vertex->SpecularColor);
    const float* uv = MV1_VertexUV(vertex);
    for (int g = 0; g < texCoords; g++) {
        // A mesh with one set still gets two device coordinates, and both repeat set 0. With more
        // sets, g stays below the mesh's own count because MV1_D3D9_ChunkTexCoords does not return
        // more than that.
        int set = mesh->UVSetUnitNum == 1 ? 0 : g;
        const float coordinate[4] = {uv[set * 2], uv[set * 2 + 1], 1.0f, 1.0f};
        Put(cursor, coordinate);
    }
    return true;
}

// The blended position of list vertex v from its mesh's shape vertices.
VEC3 ShapePosition(const MV1_INST_MESH* mesh, const MV1_BASE_TRIANGLE_LIST* list, int v)
{
    int index = list->MeshVertexIndex[v];
    bool valid = index >= 0 && index < mesh->BaseMesh->VertexNum;
    // The array has two elements for each mesh vertex and the position is the first, so vertex 7
    // reads element 14. A bad index gives the origin.
    return valid ? mesh->ShapeVertices[static_cast<size_t>(index) * 2] : VEC3{0, 0, 0};
}

// Writes `copies` copies of the list's vertices; positions from the shape vertices of `shaped` when given,
// else from the position records. A vertex that names nothing stays zero: a degenerate point, not a stray read.
void WriteListVertices(const MV1_BASE_MODEL* base, const MV1_BASE_TRIANGLE_LIST* list, uint8_t* out, int copies,
                       const MV1_INST_MESH* shaped, int stride)
{
    // These three values must agree with the chunk key from which the stride was made. PutVertex
    // advances by what it writes and does not look at the stride, so a mismatch would run into the
    // next vertex.
    int kind = MV1_ChunkVertexKind(base, list, -1);
    int normalMap = list->Container->Material != nullptr && list->Container->Material->NormalLayerNum != 0 ? 1 : 0;
    int texCoords = MV1_D3D9_ChunkTexCoords(list->Container);
    const uint8_t* records = MV1_AlignPositions(list->NormalPosition);
    int positionAt = MV1_RecordPositionOffset(list->VertexType);
    for (int copy = 0; copy < copies; copy++) {
        for (int v = 0; v < list->VertexNum; v++) {
            uint8_t* cursor = out + (static_cast<size_t>(copy) * list->VertexNum + v) * stride;
            const VEC3 position = shaped != nullptr
                                      ? ShapePosition(shaped, list, v)
                                      : *reinterpret_cast<const VEC3*>(records + static_cast<size_t>(v) * list->PosUnitSize + positionAt);
            if (!PutVertex(&cursor, list, v, position, kind, normalMap, texCoords, copy)) {
                // The target is locked buffer memory with undefined contents, and PutVertex wrote
                // nothing here, so the slot has to be cleared explicitly.
                std::memset(out + (static_cast<size_t>(copy) * list->VertexNum + v) * stride, 0, stride);
            }
        }
    }
}

// Repeats the list's indices once per instanced copy, each shifted to that copy's vertices: with
// 100 vertices, index 5 of copy 2 becomes 205. ChunkVertexStart is not added, so the indices count
// from the list's first vertex. They are 16 bits wide, so copies times vertices must not exceed
// 65536.
void WriteListIndices(const MV1_BASE_MODEL* base, const MV1_BASE_TRIANGLE_LIST* list, uint16_t* image)
{
    int copies = base->UseInstancedDraw ? list->MaxInstanceCount : 1;
    for (int copy = 0; copy < copies; copy++) {
        uint16_t offset = static_cast<uint16_t>(copy * list->VertexNum);
        uint16_t* triangles = image + list->ChunkIndexStart + copy * list->IndexNum;
        for (int i = 0; i < list->IndexNum; i++) triangles[i] = static_cast<uint16_t>(list->Index[i] + offset);
        uint16_t* outline = image + list->ChunkOutlineIndexStart + copy * list->ToonOutlineIndexNum;
        for (int i = 0; i < list->ToonOutlineIndexNum; i++) {
            outline[i] = static_cast<uint16_t>(list->ToonOutlineIndex[i] + offset);
        }
    }
}

// Needs both images of the chunk locked, so it belongs between CreateChunkBuffers and
// FinishChunks. The vertex start is counted in vertices and becomes a byte offset through the
// chunk's stride.
void FillList(const MV1_BASE_MODEL* base, const MV1_BASE_TRIANGLE_LIST* list)
{
    MV1_VERTEX_BUFFER_CHUNK* chunk = list->VertexBufferChunk;
    uint8_t* out = static_cast<uint8_t*>(chunk->VertexImage) + static_cast<size_t>(list->ChunkVertexStart) * chunk->Stride;
    WriteListVertices(base, list, out, base->UseInstancedDraw ? list->MaxInstanceCount : 1, nullptr, chunk->Stride);
    WriteListIndices(base, list, chunk->IndexImage);
}

void ReleaseOwnVertexBuffer(MV1_INST_TRIANGLE_LIST* list)
{
    Direct3D9Object_ReleaseAndClear(MV1_D3D9_List(list)->OwnVertexBuffer);
}

// Clearing the pointer makes a second release do nothing, which lets the cleanup run over chunks
// that were only partly created.
template <typename T>
void ReleaseAndClearFrom(T*& object, int onWorker)
{
    if (object == nullptr) return;
    Direct3D9Object_Release_ASync(object, onWorker);
    object = nullptr;
}

// Unlocks what is locked and releases both buffers; the images point into the buffers and go with them.
template <int ON_WORKER>
void ReleaseChunkBuffersFrom(MV1_VERTEX_BUFFER_CHUNK* chunk)
{
    // The worker flag is a template argument because MV1_FreeChunks takes a plain function of the
    // chunk, with no room for another parameter.
    MV1_VERTEX_BUFFER_CHUNK_D3D9* part = MV1_D3D9_Chunk(chunk);
    // A non-null image is the sign that the buffer is locked. If creation succeeded but the lock
    // failed, the image is still null and the buffer is released without an unlock.
    if (part->VertexBuffer != nullptr && chunk->VertexImage != nullptr) {
        Direct3DVertexBuffer9_Unlock_ASync(part->VertexBuffer, ON_WORKER);
    }
    if (part->IndexBuffer != nullptr && chunk->IndexImage != nullptr) {
        Direct3DIndexBuffer9_Unlock_ASync(part->IndexBuffer, ON_WORKER);
    }
    chunk->VertexImage = nullptr;
    chunk->IndexImage = nullptr;
    ReleaseAndClearFrom(part->VertexBuffer, ON_WORKER);
    ReleaseAndClearFrom(part->IndexBuffer, ON_WORKER);
}

void ReleaseChunkBuffers(MV1_VERTEX_BUFFER_CHUNK* chunk)
{
    ReleaseChunkBuffersFrom<0>(chunk);
}

// Strides and formats of every chunk, and its buffers created and locked where its layout can be drawn;
// false at the first device failure.
bool CreateChunkBuffers(MV1_BASE_MODEL* base, int onWorker)
{
    for (int key = 0; key < MV1_VERTEX_BUFFER_KINDS; key++) {
        // The key packs three digits. Key 31 gives kind 1, normal map 1 and 4 coordinates, hence a
        // stride of 76 + 64 = 140 bytes.
        int kind = key / 18, normalMap = (key / 9) % 2, texCoords = key % 9;
        bool fixedLayout = kind == 0 && !normalMap;
        for (MV1_VERTEX_BUFFER_CHUNK* c = base->VertexBufferFirst[key]; c != nullptr; c = c->NextChunk) {
            // A skipped chunk keeps null buffers and images; FillList is then not called for its
            // lists, and FinishChunks unlinks it.
            if (!fixedLayout && !ShadersUsable()) continue;
            MV1_VERTEX_BUFFER_CHUNK_D3D9* part = MV1_D3D9_Chunk(c);
            c->Stride = MV1_D3D9_VertexStride(kind, normalMap, texCoords);
            part->FVFCode = fixedLayout ? ChunkFVF(texCoords) : 0;
            UINT vertexBytes = static_cast<UINT>(c->Stride) * static_cast<UINT>(c->UsedVertexCount);
            UINT indexBytes = static_cast<UINT>(sizeof(uint16_t)) * static_cast<UINT>(c->UsedIndexCount);
            void* vertices = nullptr;
            void* indices = nullptr;
            if (Direct3DDevice9_CreateVertexBuffer_ASync(vertexBytes, D3DUSAGE_WRITEONLY, part->FVFCode,
                                                         D3DPOOL_DEFAULT, &part->VertexBuffer, onWorker) < 0) {
                // A failed creation must leave null here, since the cleanup releases whatever the
                // pointer holds.
                part->VertexBuffer = nullptr;
                return false;
            }
            if (Direct3DVertexBuffer9_Lock_ASync(part->VertexBuffer, 0, 0, &vertices, 0, onWorker) != D3D_OK) {
                return false;
            }
            // Stored as soon as the lock succeeds, before the index buffer is tried, so that a
            // failure further down still unlocks this vertex buffer during cleanup.
            c->VertexImage = vertices;
            if (Direct3DDevice9_CreateIndexBuffer_ASync(indexBytes, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16,
                                                        D3DPOOL_DEFAULT, &part->IndexBuffer, onWorker) < 0) {
                part->IndexBuffer = nullptr;
                return false;
            }
            if (Direct3DIndexBuffer9_Lock_ASync(part->IndexBuffer, 0, 0, &indices, 0, onWorker) != D3D_OK) {
                return false;
            }
            c->IndexImage = static_cast<uint16_t*>(indices);
        }
    }
    return true;
}

// Chunks left without buffers (layouts that need shaders) go; the others are unlocked.
void FinishChunks(MV1_BASE_MODEL* base, int onWorker)
{
    for (int key = 0; key < MV1_VERTEX_BUFFER_KINDS; key++) {
        MV1_VERTEX_BUFFER_CHUNK* c = base->VertexBufferFirst[key];
        while (c != nullptr) {
            // Read before the branch, because unlinking takes c out of the chain that the loop is
            // walking.
            MV1_VERTEX_BUFFER_CHUNK* next = c->NextChunk;
            MV1_VERTEX_BUFFER_CHUNK_D3D9* part = MV1_D3D9_Chunk(c);
            if (part->VertexBuffer == nullptr || part->IndexBuffer == nullptr) {
                onWorker ? ReleaseChunkBuffersFrom<1>(c) : ReleaseChunkBuffers(c);
                MV1_UnlinkChunk(base, key, c);
            } else {
                Direct3DVertexBuffer9_Unlock_ASync(part->VertexBuffer, onWorker);
                Direct3DIndexBuffer9_Unlock_ASync(part->IndexBuffer, onWorker);
                // The addresses are invalid after the unlock, and a null image also keeps a later
                // ReleaseChunkBuffers from unlocking a second time.
                c->VertexImage = nullptr;
                c->IndexImage = nullptr;
            }
            c = next;
        }
    }
}



// Rigid lists take their own buffer through the fixed layout; the others only with shaders.
bool QualifiesForOwnBuffer(const MV1_BASE_TRIANGLE_LIST* list)
{
    return list->VertexType == 0 ? MV1_D3D9_HardwareCondition() : ShadersUsable();
}

// Only the position of each record changes.
void WriteDeformedPositions(const MV1_INST_MESH* mesh, MV1_INST_TRIANGLE_LIST* instanceList)
{
    const MV1_BASE_TRIANGLE_LIST* list = instanceList->BaseTriangleList;
    if (instanceList->OwnPositions == nullptr) return;
    uint8_t* records = MV1_AlignPositions(instanceList->OwnPositions);
    int positionAt = MV1_RecordPositionOffset(list->VertexType);
    for (int v = 0; v < list->VertexNum; v++) {
        int index = list->MeshVertexIndex[v];
        bool valid = index >= 0 && index < mesh->BaseMesh->VertexNum;
        VEC3 position = valid ? mesh->ShapeVertices[static_cast<size_t>(index) * 2] : VEC3{0, 0, 0};
        // Copies just the position into the record, so the weights and bone numbers that the CPU
        // skinning shares with it stay as they are.
        std::memcpy(records + static_cast<size_t>(v) * list->PosUnitSize + positionAt, &position, sizeof position);
    }
}

void RefreshShapedList(MV1_INST_MODEL* model, MV1_INST_MESH* mesh, MV1_INST_TRIANGLE_LIST* instanceList)
{
    const MV1_BASE_TRIANGLE_LIST* list = instanceList->BaseTriangleList;
    // Any list may fall back to the CPU path (no own buffer, shaders that cannot be bound): it always
    // finds the blended positions there.
    WriteDeformedPositions(mesh, instanceList);
    IDirect3DVertexBuffer9* own = MV1_D3D9_List(instanceList)->OwnVertexBuffer;
    // The condition is tested again at each refresh because it can change after creation: for a
    // rigid list it includes the device's cooperative level.
    if (own == nullptr || list->VertexBufferChunk == nullptr || !QualifiesForOwnBuffer(list)) return;
    void* vertices = nullptr;
    // Discarding hands back memory without the old contents, so every vertex must be rewritten.
    // The flag requires a buffer created as dynamic, as MV1_D3D9_CreateModelVertexBuffer does. If
    // the lock fails, the CPU positions are already up to date.
    if (Direct3DVertexBuffer9_Lock(own, 0, 0, &vertices, D3DLOCK_DISCARD) != D3D_OK) return;
    // One copy, whatever the base's instancing, since the own buffer is sized for VertexNum
    // vertices.
    WriteListVertices(model->Base, list, static_cast<uint8_t*>(vertices), 1, mesh, list->VertexBufferChunk->Stride);
    Direct3DVertexBuffer9_Unlock(own);
}

} // namespace

bool MV1_D3D9_HardwareCondition()
{
    const GRAPHICS_D3D9_STATE& b = D3D9Backend;
    // The low word of a Direct3D shader version holds major and minor, so 0xfffe0300 masks to
    // 0x300 and passes. Vertex shader 2 alone is enough when shaders are not forbidden; with pixel
    // shader 2 as well, that switch does not matter here.
    bool shaderModel2 = (b.VertexShaderVersion & 0xffff) >= 0x200 && (b.PixelShaderVersion & 0xffff) >= 0x200;
    bool vertexShader2 = (b.VertexShaderVersion & 0xffff) >= 0x200 && !b.ShadersForbidden;
    return Graphics_HardwarePathUsable() && Direct3DDevice9_IsCreated() && Direct3DDevice9_TestCooperativeLevel() == 0 &&
           (shaderModel2 || vertexShader2);
}

// Maps the set count to device coordinates: 0 stays 0, 1 becomes 2, 3 stays 3, 12 is cut to 8 and
// a negative count gives 0.
int MV1_D3D9_ChunkTexCoords(const MV1_BASE_MESH* mesh)
{
    int sets = mesh->UVSetUnitNum;
    if (sets == 1) return 2;
    if (sets < 0) return 0;
    return sets > TEX_COORD_MAX ? TEX_COORD_MAX : sets;
}

int MV1_D3D9_VertexStride(int kind, int normalMap, int texCoords)
{
    // The base of 32 bytes is position 12, normal 12 and two colours of 4. The table must equal
    // what PutVertex writes: kind 2 with a normal map and two coordinates is 96 + 32 = 128 bytes.
    static const int strides[3][2] = {{32, 56}, {52, 76}, {72, 96}};
    return strides[kind][normalMap] + 16 * texCoords;
}

void MV1_D3D9_SetupInstancedDrawLimits(MV1_BASE_MODEL* base)
{
    MV1_SetupInstancedDrawLimitsCommon(base);
}

int MV1_D3D9_SetupModelBaseVertexBuffer(int handle, int value, int onWorker)
{
    // Unusable hardware is not reported as an error: the call returns 0 and leaves
    // SetupVertexBuffer unset, so a later call can still build the buffers. A bad handle or a
    // failed creation returns -1.
    if (!MV1_D3D9_HardwareCondition()) return 0;
    MV1_BASE_MODEL* base = onWorker ? MV1_GetModelBaseNoWait(handle) : MV1_CheckModelBaseHandle(handle);
    if (base == nullptr) return -1;
    if (base->SetupVertexBuffer) return 0;
    if (MV1_PackChunks(base, value, D3D9_CHUNK_RULES) < 0) return -1;
    // One failure gives up the chunks of the whole base, including those already created and
    // locked.
    if (!CreateChunkBuffers(base, onWorker)) {
        MV1_FreeChunks(base, onWorker ? ReleaseChunkBuffersFrom<1> : ReleaseChunkBuffers);
        return -1;
    }
    for (int i = 0; i < base->TriangleListNum; i++) {
        const MV1_BASE_TRIANGLE_LIST* list = &base->TriangleList[i];
        const MV1_VERTEX_BUFFER_CHUNK* chunk = list->VertexBufferChunk;
        if (chunk != nullptr && chunk->VertexImage != nullptr && chunk->IndexImage != nullptr) FillList(base, list);
    }
    FinishChunks(base, onWorker);
    base->SetupVertexBuffer = 1;
    // Comes last because a model's own buffers take their size and format from the chunks' Stride
    // and FVFCode, which are set by now.
    MV1_ForEachReadyModel(base, [onWorker](MV1_INST_MODEL* model) {
        MV1_Platform_CreateModelVertexBuffer(model->Header.Handle, onWorker);
    });
    return 0;
}

int MV1_D3D9_CreateModelVertexBuffer(int handle, int onWorker)
{
    if (!MV1_D3D9_HardwareCondition() && !ShadersUsable()) return 0;
    MV1_INST_MODEL* model = onWorker ? MV1_GetModelNoWait(handle) : MV1_CheckModelHandle(handle);
    if (model == nullptr) return -1;
    MV1_BASE_MODEL* base = model->Base;
    for (int m = 0; m < base->MeshNum; m++) {
        MV1_BASE_MESH* mesh = &base->Mesh[m];
        if (!mesh->Shape || mesh->Container->ShapeNum == 0) continue;
        MV1_INST_MESH* instanceMesh = &model->Meshes[m];
        for (int k = 0; k < mesh->TriangleListNum; k++) {
            MV1_BASE_TRIANGLE_LIST* list = &mesh->TriangleList[k];
            MV1_INST_TRIANGLE_LIST_D3D9* part = MV1_D3D9_List(&instanceMesh->FirstTriangleList[k]);
            // Skipping a list that already has its buffer lets this run repeatedly for the same
            // model, as when the base is set up after the model.
            if (part->OwnVertexBuffer != nullptr || list->VertexBufferChunk == nullptr || !QualifiesForOwnBuffer(list)) {
                continue;
            }
            const MV1_VERTEX_BUFFER_CHUNK* chunk = list->VertexBufferChunk;
            UINT bytes = static_cast<UINT>(chunk->Stride) * static_cast<UINT>(list->VertexNum);
            int result = ModelD3D9State.RefuseOwnVertexBuffers
                             ? -1
                             : Direct3DDevice9_CreateVertexBuffer_ASync(bytes, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY,
                                                                        MV1_D3D9_Chunk(chunk)->FVFCode,
                                                                        D3DPOOL_DEFAULT, &part->OwnVertexBuffer,
                                                                        onWorker);
            // A list that keeps no buffer is drawn by the CPU path from the deformed positions.
            if (result < 0) part->OwnVertexBuffer = nullptr;
            // A new buffer has no contents until RefreshShapedList fills it. The flags are raised
            // even when creation failed, and the function still returns 0, as losing this buffer
            // is not an error.
            model->ShapeChanged = 1;
            instanceMesh->Frame->ShapeChanged = 1;
        }
    }
    return 0;
}

int MV1_D3D9_SetupModelVertexBuffer(int handle)
{
    return MV1_SetupModelShapes(handle, RefreshShapedList);
}

// Releases the chunk buffers of the base alone; the own buffers of its models go through
// MV1_D3D9_ReleaseModelVertexBuffer. Both kinds are in the default pool, and Direct3D 9 refuses a
// device reset while any such resource remains.
int MV1_D3D9_ReleaseModelBaseVertexBuffer(int handle)
{
    return MV1_ReleaseModelBaseChunks(handle, ReleaseChunkBuffers);
}

int MV1_D3D9_ReleaseModelVertexBuffer(int handle)
{
    return MV1_ReleaseModelLists(handle, ReleaseOwnVertexBuffer);
}

// Frees the CPU path's work memory and leaves the chunk buffers untouched. The pointers are
// cleared so that the list does not keep freed addresses.
int MV1_D3D9_ReleaseTriangleListVertexWork(MV1_BASE_TRIANGLE_LIST* list)
{
    MV1_TRIANGLE_LIST_BASE_PF* pf = MV1_ListPlatform(list);
    Memory_Free(pf->WorkVertices);
    pf->WorkVertices = nullptr;
    Memory_Free(pf->OutlineVertices);
    pf->OutlineVertices = nullptr;
    return 0;
}

// Does not release device buffers: a base's chunks must go through
// MV1_D3D9_ReleaseModelBaseVertexBuffer.
int MV1_D3D9_TerminateModelBase(MV1_BASE_MODEL*)
{
    return 0;
}

int MV1_D3D9_EndModelSystem()
{
    return 0;
}

} // namespace Harvo
