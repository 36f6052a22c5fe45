// Vertex and index buffer handles: a system-memory copy inside the handle's
// block, which is the master, and the device buffer the back-end fills from
// it; creation, writes, commits and the memory getters. Records are
// VERTEX_BUFFER_HANDLE and INDEX_BUFFER_HANDLE (HvGraphicsShader.h).
// Calls: HvGraphicsShader, HvHandle, HvSystem, Windows/HvGraphicsWin; reads the
// records of HvGraphics.
#include "HvGraphicsShader.h"

#include "HvGraphicsPlatform.h"
#include "HvLog.h"
#include "HvSystem.h"

#include <cstring>

namespace Harvo {

namespace {

// Buffer requests from the public functions pass through one shared set of routines, which take a
// BUFFER_KIND table to reach the vertex or index version of each device call. Setup creates the
// device buffer, then enlarges the handle's block so that the element data sits behind the record.
// Write changes that copy and sends the changed run on, Commit sends a run that the caller changed
// through the pointer from MemoryOf, and both check the run against the element count first.
// Positions and counts are in elements throughout and become byte offsets only when the copy is
// addressed.
const uintptr_t DATA_ALIGNMENT = 32;

// The platform operations that differ between the two buffer kinds.
struct BUFFER_KIND {
    int Type;
    const wchar_t* TypeMessage;
    int (*ElementSize)(int elementType);
    int (*Create)(BUFFER_HANDLE* buffer);
    int (*Send)(BUFFER_HANDLE* buffer, int first, const void* data, int count);
};

// Bytes per vertex, or -1 for an unknown type, which Setup logs and rejects.
int VertexSize(int vertexType)
{
    if (vertexType == 0) return static_cast<int>(sizeof(VERTEX3D));
    if (vertexType == 1) return static_cast<int>(sizeof(VERTEX3DSHADER));
    return -1;
}

int IndexSize(int indexType)
{
    if (indexType == 0) return 2;
    if (indexType == 1) return 4;
    return -1;
}

// The downcast holds because this function is reached only through VERTEX_KIND, whose lookups ask
// for vertex buffer handles.
int CreateVertexDevice(BUFFER_HANDLE* buffer)
{
    return Graphics_Platform_CreateVertexBuffer(static_cast<VERTEX_BUFFER_HANDLE*>(buffer));
}

int CreateIndexDevice(BUFFER_HANDLE* buffer)
{
    return Graphics_Platform_CreateIndexBuffer(static_cast<INDEX_BUFFER_HANDLE*>(buffer));
}

int SendVertices(BUFFER_HANDLE* buffer, int first, const void* data, int count)
{
    return Graphics_Platform_SetVertexBufferData(static_cast<VERTEX_BUFFER_HANDLE*>(buffer), first, data, count);
}

int SendIndices(BUFFER_HANDLE* buffer, int first, const void* data, int count)
{
    return Graphics_Platform_SetIndexBufferData(static_cast<INDEX_BUFFER_HANDLE*>(buffer), first, data, count);
}

const BUFFER_KIND VERTEX_KIND = {HANDLE_TYPE_VERTEXBUFFER, L"頂点タイプの値が不正です\n", VertexSize,
                                 CreateVertexDevice, SendVertices};
const BUFFER_KIND INDEX_KIND = {HANDLE_TYPE_INDEXBUFFER, L"インデックスタイプの値が不正です\n", IndexSize,
                                CreateIndexDevice, SendIndices};

BUFFER_HANDLE* RecordOf(const BUFFER_KIND& kind, int buffer, int noWait)
{
    return reinterpret_cast<BUFFER_HANDLE*>(Graphics_GetTypedHandle(buffer, kind.Type, noWait));
}

// Rounds the first byte behind the record up to the next multiple of 32: an end at 1000 gives
// 1024, and 1024 stays 1024. recordSize must be the size of the full vertex or index record, not
// of BUFFER_HANDLE, or the data would overlie the derived fields.
uint8_t* AlignedDataOf(BUFFER_HANDLE* record, size_t recordSize)
{
    uintptr_t address = reinterpret_cast<uintptr_t>(record) + recordSize;
    return reinterpret_cast<uint8_t*>((address + DATA_ALIGNMENT - 1) & ~(DATA_ALIGNMENT - 1));
}

int Setup(const BUFFER_KIND& kind, size_t recordSize, int buffer, int count, int elementType)
{
    // Looked up with noWait 1 because Create calls this before it finishes the handle's pending
    // load.
    BUFFER_HANDLE* record = RecordOf(kind, buffer, 1);
    if (record == nullptr) return -1;
    // Shader vertices exist only while programmable shaders are in use.
    if (kind.Type == HANDLE_TYPE_VERTEXBUFFER && elementType == 1 && !GraphicsState.Caps.ApplicationShadersAvailable) return -1;
    int elementSize = kind.ElementSize(elementType);
    if (elementSize < 0) {
        Log_AddTextW(kind.TypeMessage);
        return -1;
    }
    // A block size that does not fit an int can never be allocated.
    if (count < 0 || static_cast<uint64_t>(count) * static_cast<uint64_t>(elementSize) > 0x7FFF0000u) return -1;
    // The device creation below receives nothing but the record, so type, count and size have to
    // be stored before it.
    record->ElementType = elementType;
    record->ElementCount = count;
    record->ElementSize = elementSize;
    if (kind.Create(record) < 0) return -1;
    // The extra 32 bytes cover the rounding in AlignedDataOf, which skips at most 31. The cast
    // makes the product 64 bits wide.
    uint64_t blockSize = recordSize + DATA_ALIGNMENT + static_cast<uint64_t>(count) * elementSize;
    if (Handle_ResizeData(buffer, blockSize) < 0) {
        Log_AddTextW(L"メモリの確保に失敗しました");
        return -1;
    }
    // The resize can change the block's address, so the record is fetched again and both pointers
    // into the block, BackEnd and Data, are derived from the new one.
    record = RecordOf(kind, buffer, 1);
    record->BackEnd = &record->BackEndPart;
    record->Data = AlignedDataOf(record, recordSize);
    return 0;
}

int Create(const BUFFER_KIND& kind, size_t recordSize, int count, int elementType, int pending)
{
    int buffer = Handle_Create(kind.Type, pending, -1);
    if (buffer < 0) return -1;
    int result = Setup(kind, recordSize, buffer, count, elementType);
    // Runs whether Setup succeeded or not, so a failed buffer is no longer pending when it is
    // deleted.
    if (pending) Handle_FinishPendingAsyncLoad(buffer);
    if (result < 0) {
        Handle_Delete(buffer);
        return -1;
    }
    return buffer;
}

// Updates the system copy first and sends from there, so the device receives the same bytes the
// copy holds. A null source is accepted only with a count of 0, which succeeds without sending.
// When the send fails the result is -1, but the copy keeps the new data.
int Write(const BUFFER_KIND& kind, int first, const void* source, int count, int buffer)
{
    BUFFER_HANDLE* record = RecordOf(kind, buffer, 0);
    if (record == nullptr || !Graphics_BufferRunInside(record, first, count)) return -1;
    if (source == nullptr && count > 0) return -1;
    if (count == 0) return 0;
    uint8_t* target = record->Data + static_cast<size_t>(first) * record->ElementSize;
    // memmove, since the source may overlap the target when the caller passes a pointer obtained
    // from MemoryOf.
    std::memmove(target, source, static_cast<size_t>(count) * record->ElementSize);
    return kind.Send(record, first, target, count) < 0 ? -1 : 0;
}

int Commit(const BUFFER_KIND& kind, int buffer, int first, int count)
{
    BUFFER_HANDLE* record = RecordOf(kind, buffer, 0);
    if (record == nullptr || !Graphics_BufferRunInside(record, first, count)) return -1;
    if (count == 0) return 0;
    const uint8_t* source = record->Data + static_cast<size_t>(first) * record->ElementSize;
    return kind.Send(record, first, source, count) < 0 ? -1 : 0;
}

// The pointer leads into the handle's block, so it must not be kept across another Setup or the
// deletion of the handle. Changes made through it reach the device only when their run is sent.
void* MemoryOf(const BUFFER_KIND& kind, int buffer)
{
    BUFFER_HANDLE* record = RecordOf(kind, buffer, 0);
    return record != nullptr ? record->Data : nullptr;
}

// BackEnd points into its own block and so holds only while the block stays in place; Setup renews
// it after resizing.
void InitRecord(HANDLE_HEADER* block)
{
    BUFFER_HANDLE* record = reinterpret_cast<BUFFER_HANDLE*>(block);
    record->BackEnd = &record->BackEndPart;
}

} // namespace

int Graphics_CreateVertexBufferHandle(int count, int vertexType, int pending)
{
    return Create(VERTEX_KIND, sizeof(VERTEX_BUFFER_HANDLE), count, vertexType, pending);
}

int Graphics_CreateIndexBufferHandle(int count, int indexType, int pending)
{
    return Create(INDEX_KIND, sizeof(INDEX_BUFFER_HANDLE), count, indexType, pending);
}

int Graphics_SetupVertexBufferHandle(int buffer, int count, int vertexType)
{
    return Setup(VERTEX_KIND, sizeof(VERTEX_BUFFER_HANDLE), buffer, count, vertexType);
}

int Graphics_SetupIndexBufferHandle(int buffer, int count, int indexType)
{
    return Setup(INDEX_KIND, sizeof(INDEX_BUFFER_HANDLE), buffer, count, indexType);
}

// Subtracting the count instead of adding it to first avoids integer overflow. With 10 elements,
// first 8 and count 2 passes (8 <= 8), count 3 fails (8 <= 7). An empty run may start right at the
// end.
bool Graphics_BufferRunInside(const BUFFER_HANDLE* buffer, int first, int count)
{
    return first >= 0 && count >= 0 && first <= buffer->ElementCount - count;
}

bool Graphics_IndexedRunInside(const VERTEX_BUFFER_HANDLE* vertices, const INDEX_BUFFER_HANDLE* indices,
                               int baseVertex, int lowestVertex, int vertexCount, int firstIndex, int indexCount)
{
    if (!Graphics_BufferRunInside(indices, firstIndex, indexCount)) return false;
    if (baseVertex < 0 || baseVertex > vertices->ElementCount) return false;
    // lowestVertex counts from baseVertex. With 100 vertices and base 40, lowest 10 and count 50
    // just fits (10 <= 10), while count 51 does not.
    return lowestVertex >= 0 && vertexCount >= 0 && lowestVertex <= vertices->ElementCount - baseVertex - vertexCount;
}

VERTEX_BUFFER_HANDLE* Graphics_GetVertexBufferRecord(int buffer, int noWait)
{
    return static_cast<VERTEX_BUFFER_HANDLE*>(RecordOf(VERTEX_KIND, buffer, noWait));
}

INDEX_BUFFER_HANDLE* Graphics_GetIndexBufferRecord(int buffer, int noWait)
{
    return static_cast<INDEX_BUFFER_HANDLE*>(RecordOf(INDEX_KIND, buffer, noWait));
}

void Graphics_InitVertexBufferHandle(HANDLE_HEADER* block)
{
    InitRecord(block);
}

void Graphics_InitIndexBufferHandle(HANDLE_HEADER* block)
{
    InitRecord(block);
}

// Only the device buffer is released here; the system copy is part of the block itself.
int Graphics_TerminateVertexBufferHandle(HANDLE_HEADER* block)
{
    Graphics_Platform_ReleaseVertexBuffer(reinterpret_cast<VERTEX_BUFFER_HANDLE*>(block));
    return 0;
}

int Graphics_TerminateIndexBufferHandle(HANDLE_HEADER* block)
{
    Graphics_Platform_ReleaseIndexBuffer(reinterpret_cast<INDEX_BUFFER_HANDLE*>(block));
    return 0;
}

int MakeVertexBuffer(int count, int vertexType)
{
    return Graphics_CreateVertexBufferHandle(count, vertexType, System_GetAsyncLoadFlag());
}

int MakeIndexBuffer(int count, int indexType)
{
    return Graphics_CreateIndexBufferHandle(count, indexType, System_GetAsyncLoadFlag());
}

int WriteVertexBufferData(int first, const void* source, int count, int buffer)
{
    return Write(VERTEX_KIND, first, source, count, buffer);
}

int WriteIndexBufferData(int first, const void* source, int count, int buffer)
{
    return Write(INDEX_KIND, first, source, count, buffer);
}

void* GetVertexBufferMemory(int buffer)
{
    return MemoryOf(VERTEX_KIND, buffer);
}

void* GetIndexBufferMemory(int buffer)
{
    return MemoryOf(INDEX_KIND, buffer);
}

int CommitVertexBufferRange(int buffer, int first, int count)
{
    return Commit(VERTEX_KIND, buffer, first, count);
}

int CommitIndexBufferRange(int buffer, int first, int count)
{
    return Commit(INDEX_KIND, buffer, first, count);
}

int DisposeVertexBuffer(int buffer)
{
    return Handle_Delete(buffer);
}

int DisposeIndexBuffer(int buffer)
{
    return Handle_Delete(buffer);
}

} // namespace Harvo
