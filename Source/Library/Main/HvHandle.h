// Handle manager: one table of slots per registered handle type, handle values
// that encode type, check value and slot, block allocation, pending
// asynchronous loads and deletion. Owning subsystems validate inline with
// Handle_IsValid against the shared type table.
#pragma once

#include "HvASyncLoad.h"
#include "HvThread.h"

namespace Harvo {

enum HANDLE_TYPE {
    HANDLE_TYPE_GRAPH = 1,
    HANDLE_TYPE_SOFTIMAGE = 2,
    HANDLE_TYPE_SOUND = 3,
    HANDLE_TYPE_SOFTSOUND = 4,
    HANDLE_TYPE_MUSIC = 5,
    HANDLE_TYPE_MOVIE = 6,
    HANDLE_TYPE_MASK = 7,
    HANDLE_TYPE_FONT = 8,
    HANDLE_TYPE_KEYINPUT = 9,
    HANDLE_TYPE_NETWORK = 10,
    HANDLE_TYPE_LIGHT = 11,
    HANDLE_TYPE_SHADER = 12,
    HANDLE_TYPE_MODELBASE = 13,
    HANDLE_TYPE_MODEL = 14,
    HANDLE_TYPE_VERTEXBUFFER = 15,
    HANDLE_TYPE_INDEXBUFFER = 16,
    HANDLE_TYPE_FILE = 17,
    HANDLE_TYPE_SHADOWMAP = 18,
    HANDLE_TYPE_SHADERCONSTANTBUFFER = 19,
    HANDLE_TYPE_LIVE2DMODEL = 20,
    HANDLE_TYPE_COUNT = 32,
};

constexpr int HANDLE_TYPE_SHIFT = 26;
constexpr int HANDLE_TYPE_BITS = 0x7C000000;
constexpr int HANDLE_CHECK_SHIFT = 18;
constexpr int HANDLE_CHECK_BITS = 0x03FC0000;
constexpr int HANDLE_INDEX_BITS = 0x0003FFFF;
// Check values run 0 to 254.
constexpr int HANDLE_CHECK_LIMIT = 255;
constexpr int HANDLE_NAME_UNITS = 64;

struct HANDLE_LIST_NODE {
    int Handle;
    void* Data;
    HANDLE_LIST_NODE* Prev;
    HANDLE_LIST_NODE* Next;
};

struct POINTER_LIST_NODE {
    void* Data;
    POINTER_LIST_NODE* Prev;
    POINTER_LIST_NODE* Next;
};

typedef void (*HANDLE_FINISH_CALLBACK)(int handle, intptr_t data);

struct HANDLE_HEADER {
    int CheckValue;
    int Handle;
    int BlockSize;
    int* DeleteFlag;
    int PendingLoads;
    int LoadResult;
    int RequestIndex;
    int DeleteRequested;
    HANDLE_FINISH_CALLBACK FinishCallback;
    intptr_t FinishData;
    HANDLE_LIST_NODE ListNode;
};

typedef void (*HANDLE_INIT_CALLBACK)(HANDLE_HEADER* block);
// 1 keeps the block (a reference count that is not used up yet).
typedef int (*HANDLE_TERMINATE_CALLBACK)(HANDLE_HEADER* block);
typedef void (*HANDLE_DUMP_CALLBACK)(HANDLE_HEADER* block);
// Non-zero keeps the block in Handle_DeleteAll.
typedef int (*HANDLE_KEEP_PREDICATE)(HANDLE_HEADER* block);

struct HANDLE_TYPE_RECORD {
    int Registered;
    HANDLE_HEADER** Slots;
    HANDLE_LIST_NODE ListHead;
    HANDLE_LIST_NODE ListTail;
    int TypeMask;
    int BlockSize;
    int MaxCount;
    int Count;
    int LowestUsed;
    int HighestUsed;
    int NextCheckValue;
    LOCK_RECORD Lock;
    HANDLE_INIT_CALLBACK InitCallback;
    HANDLE_TERMINATE_CALLBACK TerminateCallback;
    HANDLE_DUMP_CALLBACK DumpCallback;
    const wchar_t* NamePointer;
    wchar_t Name[HANDLE_NAME_UNITS];
};

extern HANDLE_TYPE_RECORD HandleTypes[HANDLE_TYPE_COUNT];

// Calls visit with the block of every live handle of the type.
template <typename VISIT>
void Handle_ForEachBlock(int type, VISIT visit)
{
    const HANDLE_TYPE_RECORD& record = HandleTypes[type];
    if (!record.Registered || record.Slots == nullptr || record.Count == 0) return;
    for (int i = record.LowestUsed; i <= record.HighestUsed && i < record.MaxCount; i++) {
        if (i >= 0 && record.Slots[i] != nullptr) visit(record.Slots[i]);
    }
}

// Whether the value carries the type bits of `type`; says nothing of whether it is live.
inline bool Handle_HasType(int handle, int type)
{
    return handle >= 0 && (handle & HANDLE_TYPE_BITS) >> HANDLE_TYPE_SHIFT == type;
}

// The block of a valid handle, null otherwise; the inline rule every owner uses.
inline HANDLE_HEADER* Handle_IsValid(int handle)
{
    if (handle < 0) return nullptr;
    const HANDLE_TYPE_RECORD& type = HandleTypes[(handle & HANDLE_TYPE_BITS) >> HANDLE_TYPE_SHIFT];
    if (!type.Registered || (handle & HANDLE_TYPE_BITS) != type.TypeMask) return nullptr;
    int index = handle & HANDLE_INDEX_BITS;
    if (index >= type.MaxCount) return nullptr;
    HANDLE_HEADER* block = type.Slots[index];
    if (block == nullptr || (block->CheckValue << HANDLE_CHECK_SHIFT) != (handle & HANDLE_CHECK_BITS)) return nullptr;
    return block;
}

int Handle_RegisterType(int type, int blockSize, int maxCount, HANDLE_INIT_CALLBACK init,
                        HANDLE_TERMINATE_CALLBACK terminate, HANDLE_DUMP_CALLBACK dump, const wchar_t* name);
int Handle_UnregisterType(int type);
// The new handle, or -1; wanted is -1 or a handle value whose slot and check value to reuse.
int Handle_Create(int type, int async, int wanted);
HANDLE_HEADER* Handle_GetDataNoLock(int handle);
int Handle_Delete(int handle);
int Handle_RequestDelete(int handle);
int Handle_DeleteAll(int type, HANDLE_KEEP_PREDICATE keep);
int Handle_SetDeleteFlagPointer(int handle, int* flag);
int Handle_AddPendingAsyncLoad(int handle, int requestIndex);
int Handle_FinishPendingAsyncLoad(int handle);
// Ends a pending load with its result; a failed one deletes the handle under the
// same lock, so no reader sees it finished but not yet deleted.
int Handle_EndPendingAsyncLoad(int handle, int result);
int Handle_SetAsyncLoadFinishCallback(int handle, HANDLE_FINISH_CALLBACK callback, intptr_t data);
int Handle_IsAsyncLoading(int handle);
int Handle_GetAsyncLoadResult(int handle);
int Handle_IsDeleteRequested(int handle);
int Handle_WaitAsyncLoad(int handle);
// Queues a request and counts it as the handle's pending load, under the
// type's lock so that no loader finishes it before it is counted; 0, or -1
// with the request freed.
int Handle_AddAsyncRequest(int handle, ASYNC_LOAD_REQUEST* request);
int Handle_ResizeData(int handle, uint64_t size);
int Handle_GetCount(int type);
int Handle_GetMaxCount(int type);
int Handle_Dump(int type);

// Packs the parameters with pack(area, cursor) (a sizing pass with a null area
// first) and queues them for the handle; 0, or -1 when nothing was queued.
template <typename PACK>
int Handle_QueueAsyncRequest(int handle, ASYNC_LOAD_CALLBACK callback, PACK pack)
{
    int size = 0;
    pack(static_cast<uint8_t*>(nullptr), &size);
    if (size < 0) return -1;
    ASYNC_LOAD_REQUEST* request = AsyncLoad_AllocRequest(size);
    if (request == nullptr) return -1;
    request->Callback = callback;
    int cursor = 0;
    pack(AsyncLoad_GetParameters(request), &cursor);
    if (cursor != size) {
        AsyncLoad_FreeRequest(request);
        return -1;
    }
    return Handle_AddAsyncRequest(handle, request);
}

void Handle_ListInit(HANDLE_LIST_NODE* head, HANDLE_LIST_NODE* tail);
void Handle_ListAddNode(HANDLE_LIST_NODE* after, HANDLE_LIST_NODE* node, int handle, void* data);
void Handle_ListRemoveNode(HANDLE_LIST_NODE* node);
void Handle_ListMoveNode(HANDLE_LIST_NODE* node, void* data);
void Handle_PointerListInit(POINTER_LIST_NODE* head, POINTER_LIST_NODE* tail);
void Handle_PointerListAdd(POINTER_LIST_NODE* after, POINTER_LIST_NODE* node, void* data);
void Handle_PointerListRemove(POINTER_LIST_NODE* node);
void Handle_PointerListMoveNode(POINTER_LIST_NODE* node, void* data);

} // namespace Harvo
