// Handle manager: slot tables of the registered handle types, creation,
// validation, deletion (at once, after the last pending load, or in bulk) and
// the list helpers. Owns the HandleTypes table.
// Calls: HvASyncLoad, Windows/HvThreadWin.
#include "HvHandle.h"
#include "HvASyncLoad.h"
#include "HvLog.h"
#include "Public/HarvoCore.h"
#include "HvMemory.h"
#include "HvString.h"

#include <cstring>
#include <cwchar>

namespace Harvo {

namespace {

// Issues integer handles that pack a slot index, a type and a check value, and maps them back to
// heap blocks that begin with a HANDLE_HEADER. Each registered type has its own slot table, list
// and lock, and the lock can be entered again by the thread that holds it, which the nested calls
// here depend on. Asynchronous loads are counted per block: adding a request raises the count,
// finishing lowers it, and the last one to finish runs the pending deletion or the finish
// callback. Waiting for a load always happens with the lock left, because the finishing thread
// needs that same lock. A type must be registered before handles of it are created.
HANDLE_TYPE_RECORD* RegisteredType(int type)
{
    if (type < 0 || type >= HANDLE_TYPE_COUNT || !HandleTypes[type].Registered) return nullptr;
    return &HandleTypes[type];
}

// Negative values, including the -1 of a failed creation, belong to no type. Only the type bits
// are examined; whether the slot still holds this handle is for Handle_IsValid to say.
HANDLE_TYPE_RECORD* TypeOf(int handle)
{
    if (handle < 0) return nullptr;
    return RegisteredType((handle & HANDLE_TYPE_BITS) >> HANDLE_TYPE_SHIFT);
}

// The check counter survives so that a type registered again continues the sequence instead of
// handing out the values of its earlier handles once more.
void ClearKeepingCheckValue(HANDLE_TYPE_RECORD* record)
{
    int next = record->NextCheckValue;
    memset(record, 0, sizeof(*record));
    record->NextCheckValue = next;
}

// Prefers the slot above the highest used one, then the one below the lowest, and only then scans
// for a gap. With slots 0 to 2 in use out of 8 and slot 1 freed, the next handle gets 3, not 1,
// which delays the reuse of freed slots. Returns -1 when no slot is free.
int ChooseSlot(const HANDLE_TYPE_RECORD* type, int wanted)
{
    if (wanted != -1) {
        int index = wanted & HANDLE_INDEX_BITS;
        // A wanted slot outside the table is not used; the rules below pick one.
        if (index < type->MaxCount && type->Slots[index] == nullptr) return index;
    }
    if (type->Count == 0) return 0;
    if (type->HighestUsed + 1 < type->MaxCount) return type->HighestUsed + 1;
    // Slot 0 is not taken by this shortcut; the scan below finds it.
    if (type->LowestUsed - 1 > 0) return type->LowestUsed - 1;
    for (int i = 0; i < type->MaxCount; i++) {
        if (type->Slots[i] == nullptr) return i;
    }
    return -1;
}

// Waits outside the type's lock, serving the loader threads' main-thread calls,
// until the handle has no pending load. Runs with the lock held; returns with it
// held and the block still valid, or with the lock left and null when the
// block went away meanwhile (a failed load deletes its handle).
HANDLE_HEADER* WaitOutsideLock(HANDLE_TYPE_RECORD* type, int handle, uint32_t sleep)
{
    for (;;) {
        // The block is looked up again on each pass, since it may have been deleted or moved by a
        // resize while the lock was left.
        HANDLE_HEADER* block = Handle_IsValid(handle);
        if (block == nullptr) {
            Thread_LeaveLock(&type->Lock);
            return nullptr;
        }
        if (block->PendingLoads <= 0) return block;
        // Nobody can finish the load when no loader runs, nor while the lock
        // stays held across the wait (a callback deleting inside the lock).
        if (!AsyncLoadState.Initialized || Thread_LockDepthHere(&type->Lock) > 1) {
            Thread_LeaveLock(&type->Lock);
            return nullptr;
        }
        // The lock must be free here: Handle_FinishPendingAsyncLoad enters it to lower
        // PendingLoads. Serving the main-thread requests keeps a loader that waits for one of them
        // from blocking this wait.
        Thread_LeaveLock(&type->Lock);
        AsyncLoad_ProcessMainThreadRequests();
        Thread_SleepFor(sleep);
        Thread_EnterLock(&type->Lock, HV_HERE);
    }
}

// Requires the type's lock and a block without pending loads. The list node lies inside the block,
// so it is unlinked before the memory is freed.
void RemoveFromSlot(HANDLE_TYPE_RECORD* type, HANDLE_HEADER* block, int index)
{
    // Tells whoever registered the flag that the handle is gone.
    if (block->DeleteFlag != nullptr) *block->DeleteFlag = -1;
    Handle_ListRemoveNode(&block->ListNode);
    Memory_Free(block);
    type->Slots[index] = nullptr;
    type->Count--;
    // Keeps LowestUsed and HighestUsed tight around the occupied slots. With 2, 5 and 9 in use,
    // removing 9 moves HighestUsed down to 5, while removing 5 changes neither bound. An empty
    // table goes back to 0 and 0.
    if (type->Count == 0) {
        type->LowestUsed = 0;
        type->HighestUsed = 0;
    } else if (index == type->HighestUsed) {
        while (type->HighestUsed > 0 && type->Slots[type->HighestUsed] == nullptr) type->HighestUsed--;
    } else if (index == type->LowestUsed) {
        while (type->LowestUsed < type->MaxCount - 1 && type->Slots[type->LowestUsed] == nullptr) type->LowestUsed++;
    }
}

} // namespace

// Indexed by the type number found in a handle.
HANDLE_TYPE_RECORD HandleTypes[HANDLE_TYPE_COUNT];

// 0, or -1 when the type is registered already or its slot table cannot be had.
int Handle_RegisterType(int type, int blockSize, int maxCount, HANDLE_INIT_CALLBACK init,
                        HANDLE_TERMINATE_CALLBACK terminate, HANDLE_DUMP_CALLBACK dump, const wchar_t* name)
{
    // Type 0 can't be registered, so a handle whose type bits are zero finds no type.
    if (type <= 0 || type >= HANDLE_TYPE_COUNT || HandleTypes[type].Registered) return -1;
    // Every block starts with the header, so it can't be smaller than that, and the highest slot
    // index has to fit into the index bits of a handle.
    if (blockSize < static_cast<int>(sizeof(HANDLE_HEADER)) || maxCount <= 0 || maxCount > HANDLE_INDEX_BITS + 1) {
        return -1;
    }
    HANDLE_TYPE_RECORD* record = &HandleTypes[type];
    ClearKeepingCheckValue(record);
    record->TypeMask = type << HANDLE_TYPE_SHIFT;
    record->BlockSize = blockSize;
    record->MaxCount = maxCount;
    record->InitCallback = init;
    record->TerminateCallback = terminate;
    record->DumpCallback = dump;
    // Name gets a copy, cut to HANDLE_NAME_UNITS - 1 characters and terminated; NamePointer keeps
    // the caller's own pointer.
    record->NamePointer = name;
    if (name != nullptr) {
        size_t length = String_LengthW(name);
        if (length >= HANDLE_NAME_UNITS) length = HANDLE_NAME_UNITS - 1;
        memcpy(record->Name, name, length * sizeof(wchar_t));
        record->Name[length] = 0;
    }
    record->Slots = static_cast<HANDLE_HEADER**>(
        Memory_AllocZero(sizeof(HANDLE_HEADER*) * static_cast<size_t>(maxCount), HV_HERE));
    if (record->Slots == nullptr) {
        ClearKeepingCheckValue(record);
        return -1;
    }
    Handle_ListInit(&record->ListHead, &record->ListTail);
    Thread_InitLock(&record->Lock);
    // Set last, because RegisteredType accepts the type from here on and the slot table, list and
    // lock must exist by then.
    record->Registered = 1;
    return 0;
}

int Handle_UnregisterType(int type)
{
    HANDLE_TYPE_RECORD* record = RegisteredType(type);
    if (record == nullptr) return -1;
    // The blocks go first, while the slot table and the lock that deletion works with still exist.
    Handle_DeleteAll(type, nullptr);
    Memory_Free(record->Slots);
    Thread_DeleteLock(&record->Lock);
    ClearKeepingCheckValue(record);
    return 0;
}

// With wanted -1 the slot and check value are chosen here. Otherwise both come from the wanted
// handle, so a handle of the same type is recreated with the same number if its slot is free.
// Every failure returns -1.
int Handle_Create(int type, int async, int wanted)
{
    HANDLE_TYPE_RECORD* record = RegisteredType(type);
    if (record == nullptr) return -1;
    Thread_EnterLock(&record->Lock, HV_HERE);
    if (record->Count >= record->MaxCount) {
        Thread_LeaveLock(&record->Lock);
        Log_AddFormatW(L"%lsハンドルの数が限界数( %d )に達していて新たなハンドルを作成できません", record->Name,
                       record->MaxCount);
        return -1;
    }
    int index = ChooseSlot(record, wanted);
    HANDLE_HEADER* block =
        index < 0 ? nullptr : static_cast<HANDLE_HEADER*>(Memory_AllocZero(static_cast<size_t>(record->BlockSize), HV_HERE));
    // Covers both a table without a free slot and a failed allocation.
    if (block == nullptr) {
        Thread_LeaveLock(&record->Lock);
        Log_AddFormatW(L"%lsハンドルのデータを格納するメモリ領域の確保に失敗しました", record->Name);
        return -1;
    }
    record->Slots[index] = block;
    int check;
    if (wanted == -1) {
        // Each new handle gets the next check value, going back to 0 at HANDLE_CHECK_LIMIT. An old
        // handle to a reused slot therefore differs from the new one until the counter comes round
        // again.
        check = record->NextCheckValue + 1;
        if (check >= HANDLE_CHECK_LIMIT) check = 0;
        record->NextCheckValue = check;
    } else {
        check = (wanted & HANDLE_CHECK_BITS) >> HANDLE_CHECK_SHIFT;
    }
    block->CheckValue = check;
    block->BlockSize = record->BlockSize;
    block->DeleteRequested = 0;
    // The block is zeroed and 0 would pass for a request index, so "no request" needs an explicit
    // -1.
    block->RequestIndex = -1;
    // An asynchronous handle counts as loading from the start, before any request has been added.
    if (async) block->PendingLoads = 1;
    block->Handle = index | record->TypeMask | (check << HANDLE_CHECK_SHIFT);
    record->Count++;
    if (record->Count == 1) {
        record->LowestUsed = record->HighestUsed = index;
    } else {
        if (index < record->LowestUsed) record->LowestUsed = index;
        if (index > record->HighestUsed) record->HighestUsed = index;
    }
    // Inserted right behind the head, so the list runs from the newest handle to the oldest.
    Handle_ListAddNode(&record->ListHead, &block->ListNode, block->Handle, block);
    // Runs inside the lock, when the handle number, slot and list entry are already in place.
    if (record->InitCallback != nullptr) record->InitCallback(block);
    int handle = block->Handle;
    Thread_LeaveLock(&record->Lock);
    return handle;
}

// The pointer holds only until the handle is deleted or Handle_ResizeData moves the block, so the
// caller has to rule both out while using it.
HANDLE_HEADER* Handle_GetDataNoLock(int handle)
{
    return Handle_IsValid(handle);
}

// Deletes the block, first cancelling its queued load or waiting for a running
// one; 0, or -1 when the handle is (or became) invalid.
int Handle_Delete(int handle)
{
    HANDLE_TYPE_RECORD* type = TypeOf(handle);
    if (type == nullptr) return -1;
    Thread_EnterLock(&type->Lock, HV_HERE);
    HANDLE_HEADER* block = Handle_IsValid(handle);
    if (block == nullptr) {
        Thread_LeaveLock(&type->Lock);
        return -1;
    }
    if (block->PendingLoads > 0) {
        // A cancelled request is one load less; another load of the block may still run.
        if (block->RequestIndex >= 0 && AsyncLoad_DeleteRequest(block->RequestIndex, 1) == 0) block->PendingLoads--;
        // With two loads pending and one cancelled, one is left and has to be waited for.
        if (block->PendingLoads > 0) {
            block = WaitOutsideLock(type, handle, 0);
            // WaitOutsideLock has already left the lock when it returns null.
            if (block == nullptr) return -1;
        }
    }
    // A terminate callback answering 1 stops the removal: the block stays in its slot, and the
    // call still reports 0.
    if (type->TerminateCallback != nullptr && type->TerminateCallback(block) == 1) {
        Thread_LeaveLock(&type->Lock);
        return 0;
    }
    RemoveFromSlot(type, block, handle & HANDLE_INDEX_BITS);
    Thread_LeaveLock(&type->Lock);
    return 0;
}

// Never waits. While a load is pending the block is only marked, and the last
// Handle_FinishPendingAsyncLoad deletes it; without a pending load it is deleted at once.
int Handle_RequestDelete(int handle)
{
    HANDLE_TYPE_RECORD* type = TypeOf(handle);
    if (type == nullptr) return -1;
    Thread_EnterLock(&type->Lock, HV_HERE);
    HANDLE_HEADER* block = Handle_IsValid(handle);
    int result = -1;
    if (block != nullptr && block->PendingLoads > 0) {
        block->DeleteRequested = 1;
        result = 0;
    } else if (block != nullptr) {
        result = Handle_Delete(handle);
    }
    Thread_LeaveLock(&type->Lock);
    return result;
}

// Deletes every handle of the type for which keep answers 0, or all of them when keep is null.
int Handle_DeleteAll(int type, HANDLE_KEEP_PREDICATE keep)
{
    HANDLE_TYPE_RECORD* record = RegisteredType(type);
    if (record == nullptr) return -1;
    Thread_EnterLock(&record->Lock, HV_HERE);
    for (;;) {
        int victim = -1;
        // The scan starts over after each deletion, since slots and bounds may have changed while
        // the lock was left.
        for (int i = record->LowestUsed; record->Count > 0 && i <= record->HighestUsed; i++) {
            HANDLE_HEADER* block = record->Slots[i];
            if (block == nullptr || (keep != nullptr && keep(block) != 0)) continue;
            victim = block->Handle;
            break;
        }
        if (victim == -1) break;
        // Handle_Delete takes the lock itself and may have to wait for a load; WaitOutsideLock
        // gives up when the lock is held more than once.
        Thread_LeaveLock(&record->Lock);
        Handle_Delete(victim);
        Thread_EnterLock(&record->Lock, HV_HERE);
    }
    Thread_LeaveLock(&record->Lock);
    return 0;
}

// RemoveFromSlot writes -1 through the pointer, so the target must outlive the handle or be
// replaced first.
int Handle_SetDeleteFlagPointer(int handle, int* flag)
{
    HANDLE_HEADER* block = Handle_IsValid(handle);
    if (block == nullptr) return -1;
    block->DeleteFlag = flag;
    return 0;
}

namespace {

// Runs body(block) under the type's lock for a valid handle; fallback otherwise.
template <typename Body>
int UnderLock(int handle, int fallback, Body body)
{
    HANDLE_TYPE_RECORD* type = TypeOf(handle);
    if (type == nullptr) return fallback;
    Thread_EnterLock(&type->Lock, HV_HERE);
    HANDLE_HEADER* block = Handle_IsValid(handle);
    // The body runs inside the lock and may delete the block; the block is not touched afterwards.
    int result = block != nullptr ? body(block) : fallback;
    Thread_LeaveLock(&type->Lock);
    return result;
}

} // namespace

int Handle_AddPendingAsyncLoad(int handle, int requestIndex)
{
    return UnderLock(handle, -1, [&](HANDLE_HEADER* block) {
        block->PendingLoads++;
        // Only the latest request is remembered, so Handle_Delete can cancel that one and has to
        // wait for earlier ones.
        block->RequestIndex = requestIndex;
        return 0;
    });
}

// Only the call that brings the count to 0 goes further. A requested deletion then takes
// precedence, and the finish callback is not run for a handle that is going away.
int Handle_FinishPendingAsyncLoad(int handle)
{
    return UnderLock(handle, -1, [&](HANDLE_HEADER* block) {
        block->PendingLoads--;
        if (block->PendingLoads != 0) return 0;
        block->RequestIndex = -1;
        if (block->DeleteRequested) return Handle_Delete(handle);
        if (block->FinishCallback != nullptr) block->FinishCallback(handle, block->FinishData);
        return 0;
    });
}

// A negative result is recorded and turned into a deletion request, so a failed load removes its
// handle as soon as no other load is pending.
int Handle_EndPendingAsyncLoad(int handle, int result)
{
    return UnderLock(handle, -1, [&](HANDLE_HEADER* block) {
        block->LoadResult = result;
        if (result < 0) block->DeleteRequested = 1;
        return Handle_FinishPendingAsyncLoad(handle);
    });
}

// With a load pending the callback is stored and later runs on the thread that finishes the last
// load. Otherwise it runs immediately on the calling thread and is not stored. In both cases the
// type's lock is held.
int Handle_SetAsyncLoadFinishCallback(int handle, HANDLE_FINISH_CALLBACK callback, intptr_t data)
{
    return UnderLock(handle, -1, [&](HANDLE_HEADER* block) {
        if (block->PendingLoads > 0) {
            block->FinishCallback = callback;
            block->FinishData = data;
        } else if (callback != nullptr) {
            callback(handle, data);
        }
        return 0;
    });
}

int Handle_IsAsyncLoading(int handle)
{
    return UnderLock(handle, -1, [](HANDLE_HEADER* block) { return block->PendingLoads > 0 ? 1 : 0; });
}

int Handle_GetAsyncLoadResult(int handle)
{
    return UnderLock(handle, -1, [](HANDLE_HEADER* block) { return block->LoadResult; });
}

int Handle_IsDeleteRequested(int handle)
{
    return UnderLock(handle, -1, [](HANDLE_HEADER* block) { return block->DeleteRequested; });
}

// Main thread: waits, serving the loader threads, until the handle's loads are
// done or it went away; 0, or -1 when the handle is invalid or the wait was
// given up with its load still running.
int Handle_WaitAsyncLoad(int handle)
{
    HANDLE_TYPE_RECORD* type = TypeOf(handle);
    if (type == nullptr) return -1;
    Thread_EnterLock(&type->Lock, HV_HERE);
    if (Handle_IsValid(handle) == nullptr) {
        Thread_LeaveLock(&type->Lock);
        return -1;
    }
    HANDLE_HEADER* block = WaitOutsideLock(type, handle, 1);
    // Null has two meanings here. If the handle went away, Handle_IsAsyncLoading gives -1 and the
    // wait counts as done with 0; if the wait was given up, the load is still pending and the
    // answer is -1.
    if (block == nullptr) return Handle_IsAsyncLoading(handle) == 1 ? -1 : 0;
    Thread_LeaveLock(&type->Lock);
    return 0;
}

// Takes over the request: when it can't be queued it is freed here, so the caller must not free it
// after a failure.
int Handle_AddAsyncRequest(int handle, ASYNC_LOAD_REQUEST* request)
{
    HANDLE_TYPE_RECORD* type = TypeOf(handle);
    if (type == nullptr) {
        AsyncLoad_FreeRequest(request);
        return -1;
    }
    // The lock spans queuing and counting. A loader that finishes the request immediately still
    // can't lower PendingLoads before it has been raised.
    Thread_EnterLock(&type->Lock, HV_HERE);
    if (AsyncLoad_AddRequest(request) < 0) {
        Thread_LeaveLock(&type->Lock);
        AsyncLoad_FreeRequest(request);
        return -1;
    }
    Handle_AddPendingAsyncLoad(handle, request->Index);
    Thread_LeaveLock(&type->Lock);
    return 0;
}

int WaitHandleAsyncLoad(int handle)
{
    return Handle_WaitAsyncLoad(handle);
}

// Stops when no request is left or when AsyncLoad_ServeWait answers nonzero; the result is 0
// either way.
int WaitAllAsyncLoads()
{
    while (AsyncLoad_GetRequestCount() > 0 && AsyncLoad_ServeWait() == 0) Thread_SleepFor(1);
    return 0;
}

// The block may move, so block pointers obtained earlier must be fetched again after a successful
// resize.
int Handle_ResizeData(int handle, uint64_t size)
{
    HANDLE_HEADER* block = Handle_IsValid(handle);
    if (block == nullptr) return -1;
    if (size == static_cast<uint64_t>(block->BlockSize)) return 0;
    // The header has to fit, and BlockSize is an int, which sets the upper limit.
    if (size < sizeof(HANDLE_HEADER) || size > 0x7FFFFFFF) return -1;
    HANDLE_TYPE_RECORD* type = TypeOf(handle);
    Thread_EnterLock(&type->Lock, HV_HERE);
    // Checked again, because the handle could have been deleted before the lock was entered.
    block = Handle_IsValid(handle);
    HANDLE_HEADER* resized =
        block != nullptr ? static_cast<HANDLE_HEADER*>(Memory_Realloc(block, static_cast<size_t>(size), HV_HERE)) : nullptr;
    if (resized == nullptr) {
        Thread_LeaveLock(&type->Lock);
        return -1;
    }
    type->Slots[handle & HANDLE_INDEX_BITS] = resized;
    // The neighbours in the list still point into the old block and have to be turned to the new
    // one.
    Handle_ListMoveNode(&resized->ListNode, resized);
    resized->BlockSize = static_cast<int>(size);
    Thread_LeaveLock(&type->Lock);
    return 0;
}

// Checks only the range, so an unregistered type answers 0 from its cleared record.
int Handle_GetCount(int type)
{
    if (type < 0 || type >= HANDLE_TYPE_COUNT) return -1;
    return HandleTypes[type].Count;
}

int Handle_GetMaxCount(int type)
{
    if (type < 0 || type >= HANDLE_TYPE_COUNT) return -1;
    return HandleTypes[type].MaxCount;
}

// The dump callback runs inside the lock, in slot order rather than list order.
int Handle_Dump(int type)
{
    HANDLE_TYPE_RECORD* record = RegisteredType(type);
    if (record == nullptr) return -1;
    Thread_EnterLock(&record->Lock, HV_HERE);
    for (int i = record->LowestUsed; record->Count > 0 && i <= record->HighestUsed; i++) {
        if (record->Slots[i] != nullptr && record->DumpCallback != nullptr) record->DumpCallback(record->Slots[i]);
    }
    Log_AddFormat(L"Total Count : %d", record->Count);
    Thread_LeaveLock(&record->Lock);
    return 0;
}

// Head and tail are sentinels with the handle -1 and null data. Each real node between them has
// two neighbours, so inserting and removing need no special case at the ends.
void Handle_ListInit(HANDLE_LIST_NODE* head, HANDLE_LIST_NODE* tail)
{
    head->Handle = -1;
    head->Data = nullptr;
    head->Prev = nullptr;
    head->Next = tail;
    tail->Handle = -1;
    tail->Data = nullptr;
    tail->Prev = head;
    tail->Next = nullptr;
}

void Handle_ListAddNode(HANDLE_LIST_NODE* after, HANDLE_LIST_NODE* node, int handle, void* data)
{
    node->Handle = handle;
    node->Data = data;
    node->Prev = after;
    node->Next = after->Next;
    if (after->Next != nullptr) after->Next->Prev = node;
    after->Next = node;
}

// The node's links are cleared, so a second removal does nothing.
void Handle_ListRemoveNode(HANDLE_LIST_NODE* node)
{
    if (node->Prev != nullptr) node->Prev->Next = node->Next;
    if (node->Next != nullptr) node->Next->Prev = node->Prev;
    node->Prev = nullptr;
    node->Next = nullptr;
}

// For a node whose memory has moved: its own Prev and Next came along with the copy, and only the
// neighbours and Data need correcting.
void Handle_ListMoveNode(HANDLE_LIST_NODE* node, void* data)
{
    node->Data = data;
    if (node->Prev != nullptr) node->Prev->Next = node;
    if (node->Next != nullptr) node->Next->Prev = node;
}

// The same sentinel scheme as Handle_ListInit, for nodes that carry no handle.
void Handle_PointerListInit(POINTER_LIST_NODE* head, POINTER_LIST_NODE* tail)
{
    head->Data = nullptr;
    head->Prev = nullptr;
    head->Next = tail;
    tail->Data = nullptr;
    tail->Prev = head;
    tail->Next = nullptr;
}

void Handle_PointerListAdd(POINTER_LIST_NODE* after, POINTER_LIST_NODE* node, void* data)
{
    node->Data = data;
    node->Prev = after;
    node->Next = after->Next;
    if (after->Next != nullptr) after->Next->Prev = node;
    after->Next = node;
}

// Unlike Handle_ListRemoveNode this leaves the node's own links in place, so a walk standing on it
// can still go on to Next, but the node must not be removed twice.
void Handle_PointerListRemove(POINTER_LIST_NODE* node)
{
    if (node->Prev != nullptr) node->Prev->Next = node->Next;
    if (node->Next != nullptr) node->Next->Prev = node->Prev;
}

void Handle_PointerListMoveNode(POINTER_LIST_NODE* node, void* data)
{
    node->Data = data;
    if (node->Prev != nullptr) node->Prev->Next = node;
    if (node->Next != nullptr) node->Next->Prev = node;
}

} // namespace Harvo
