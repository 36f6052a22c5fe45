// Model vertex buffer chunks: packs a model base's triangle lists, by device
// vertex layout, into the chunk lists of the base (the fields the base record
// keeps for them), frees them again, and works out the instanced-draw copy
// limits. Shared by the hardware back-ends, which create and fill the device
// buffers. No state of its own; calls the allocator.
#include "HvModel.h"
#include "HvModelChunk.h"

#include "HvMemory.h"

namespace Harvo {

namespace {

const int COPY_INDEX_RANGE = 65536;

bool HasNormalMap(const MV1_BASE_TRIANGLE_LIST* list)
{
    return list->Container->Material != nullptr && list->Container->Material->NormalLayerNum != 0;
}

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

} // namespace

int MV1_ChunkKey(int kind, int normalMap, int texCoords)
{
    return (kind * 2 + normalMap) * 9 + texCoords;
}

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

int MV1_PackChunks(MV1_BASE_MODEL* base, int value, const MV1_CHUNK_RULES& rules)
{
    base->ChunkBuildValue = value;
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
        if (chunk == nullptr || chunk->UsedIndexCount + indices >= MV1_CHUNK_INDEX_LIMIT ||
            chunk->UsedVertexCount + vertices >= MV1_CHUNK_VERTEX_LIMIT) {
            chunk = NewChunk(base, key, rules);
            if (chunk == nullptr) {
                MV1_FreeChunks(base, nullptr);
                return -1;
            }
        }
        list->VertexBufferChunk = chunk;
        list->ChunkVertexStart = chunk->UsedVertexCount;
        list->ChunkIndexStart = chunk->UsedIndexCount;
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
        if (list->VertexType == 3) continue;
        int bones = list->VertexType == 0 ? 1 : list->UseBoneNum;
        int copies = ratio(COPY_INDEX_RANGE, list->VertexNum);
        int byListIndex = ratio(COPY_INDEX_RANGE, list->IndexNum + list->ToonOutlineIndexNum);
        int byListBone = ratio(MV1_TRIANGLE_LIST_USE_BONE_MAX, bones);
        copies = byListIndex < copies ? byListIndex : copies;
        copies = byListBone < copies ? byListBone : copies;
        list->MaxInstanceCount = copies > 0 ? copies : 1;
    }
}

} // namespace Harvo
