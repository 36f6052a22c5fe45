// Asynchronous loading: the request table, the 32 general loader threads and
// the priority thread, the hand-over of calls to the main thread and the
// main thread's waits. Owns ASYNC_LOAD_STATE.
// Calls: HvClock, Windows/HvSystemWin, Windows/HvThreadWin; reads the records
// of HvSystem.
#include "HvClock.h"
#include "HvASyncLoad.h"
#include "HvLog.h"
#include "Public/HarvoCore.h"
#include "HvMemory.h"
#include "HvSystem.h"

#include <climits>
#include <cstring>
#include <utility>

namespace Harvo {

namespace {

constexpr int WAKE_ATTEMPTS = 3;
// How long a start waits at most for the threads it started to fall asleep.
constexpr int START_SETTLE_LIMIT_MS = 1000;
constexpr int ERROR_CODE_THREADS_FAILED = 0x01010004;
constexpr size_t REQUEST_SPARE_BYTES = 8;
constexpr int PREFIX_LIMIT = 0xFFFF;

int Now()
{
    return System_GetMillisecondClock();
}

void Lock()
{
    Thread_EnterLock(&AsyncLoadState.Lock, HV_HERE);
}

void Unlock()
{
    Thread_LeaveLock(&AsyncLoadState.Lock);
}

int FindSlotByRecord(const THREAD_RECORD* thread)
{
    for (int i = 0; i < ASYNC_LOAD_SLOT_COUNT; i++) {
        if (&AsyncLoadState.Slots[i].Thread == thread) return i;
    }
    return -1;
}

int FindSlotById(uint32_t id)
{
    for (int i = 0; i < ASYNC_LOAD_SLOT_COUNT; i++) {
        const ASYNC_LOAD_THREAD& slot = AsyncLoadState.Slots[i];
        if (Thread_IsValid(&slot.Thread) && slot.Thread.ThreadId == id) return i;
    }
    return -1;
}

// The general request to run next: the oldest not running, the later entry on a tie.
ASYNC_LOAD_REQUEST* PickGeneralRequest()
{
    ASYNC_LOAD_REQUEST* best = nullptr;
    for (int i = 0; i < AsyncLoadState.UsedEnd; i++) {
        ASYNC_LOAD_REQUEST* request = AsyncLoadState.Requests[i];
        if (request == nullptr || request->Running) continue;
        if (best == nullptr || request->TimeStamp <= best->TimeStamp) best = request;
    }
    return best;
}

// Marks the slot asleep under the lock, then suspends outside it. Work that
// arrived since the caller looked (its queuing counted this thread as awake and
// so woke no one) or the end flag keeps the thread running instead.
void SuspendIdle(ASYNC_LOAD_THREAD* slot, bool priority)
{
    Lock();
    bool work = priority ? AsyncLoadState.PriorityPending != 0 : PickGeneralRequest() != nullptr;
    if (work || AsyncLoadState.EndFlag) {
        Unlock();
        return;
    }
    slot->Suspended = 1;
    slot->IdleTime = Now();
    AsyncLoadState.AwakeCount--;
    Unlock();
    Thread_SuspendSelf();
}

// The general slot to wake: a suspended one free to run, a busy one before an
// idle one, then the oldest request or the longest asleep; -1 when none.
int ChooseSlotToWake()
{
    int chosen = -1;
    bool chosenBusy = false;
    for (int i = 0; i < ASYNC_LOAD_GENERAL_THREADS; i++) {
        const ASYNC_LOAD_THREAD& slot = AsyncLoadState.Slots[i];
        if (!Thread_IsValid(&slot.Thread) || slot.Ended || !slot.Suspended || slot.MainCallPending ||
            slot.WaitingForMainThread) {
            continue;
        }
        bool busy = slot.Busy && slot.CurrentRequest != nullptr;
        if (chosen < 0 || (busy && !chosenBusy)) {
            chosen = i;
            chosenBusy = busy;
            continue;
        }
        if (busy != chosenBusy) continue;
        const ASYNC_LOAD_THREAD& best = AsyncLoadState.Slots[chosen];
        if (busy ? slot.CurrentRequest->TimeStamp < best.CurrentRequest->TimeStamp : slot.IdleTime < best.IdleTime) {
            chosen = i;
        }
    }
    return chosen;
}

bool HasServedSlot()
{
    for (int i = 0; i < ASYNC_LOAD_SLOT_COUNT; i++) {
        const ASYNC_LOAD_THREAD& slot = AsyncLoadState.Slots[i];
        if (slot.WaitingForMainThread && !slot.MainCallPending) return true;
    }
    return false;
}

void FreeAllRequests()
{
    for (int i = 0; i < ASYNC_LOAD_REQUEST_LIMIT; i++) {
        if (AsyncLoadState.Requests[i] == nullptr) continue;
        Memory_Free(AsyncLoadState.Requests[i]);
        AsyncLoadState.Requests[i] = nullptr;
    }
    AsyncLoadState.QueuedCount = 0;
    AsyncLoadState.UsedEnd = 0;
}

// Under the lock: resumes a slot marked asleep. A thread marked asleep may not
// have suspended itself yet; then the resume does nothing and the flag stays
// set, so that the caller's next round retries instead of losing the wake-up.
void ResumeIfReported(ASYNC_LOAD_THREAD* slot)
{
    if (!Thread_Wake(&slot->Thread)) return;
    slot->Suspended = 0;
    slot->WaitingForMainThread = 0;
    AsyncLoadState.AwakeCount++;
}

// Wakes a suspended slot until the resume is reported or the slot ended. A
// slot whose main-thread call has not run yet is left to the pump, which
// resumes it once the call's result is in.
void WakeUntilRunning(int index)
{
    ASYNC_LOAD_THREAD* slot = &AsyncLoadState.Slots[index];
    while (!slot->Ended) {
        Lock();
        if (slot->Suspended && !slot->MainCallPending) ResumeIfReported(slot);
        Unlock();
        AsyncLoad_ProcessMainThreadRequests();
        Thread_SleepFor(1);
    }
}

bool CursorFits(int* cursor, size_t bytes)
{
    if (*cursor < 0) return false;
    if (bytes > static_cast<size_t>(INT_MAX - *cursor)) {
        *cursor = -1;
        return false;
    }
    return true;
}

int PutBytes(uint8_t* area, int* cursor, const void* data, size_t bytes)
{
    if (!CursorFits(cursor, bytes)) return -1;
    if (area != nullptr) memcpy(area + *cursor, data, bytes);
    *cursor += static_cast<int>(bytes);
    return 0;
}

template <typename T>
int PutValue(uint8_t* area, int* cursor, T value)
{
    return PutBytes(area, cursor, &value, sizeof(value));
}

template <typename T>
T GetValue(const uint8_t* area, int* cursor)
{
    T value;
    memcpy(&value, area + *cursor, sizeof(value));
    *cursor += static_cast<int>(sizeof(value));
    return value;
}

// A 16-bit length prefix (payload + 2), then the payload; refused when it does not fit.
int PutPrefixed(uint8_t* area, int* cursor, const void* data, size_t bytes)
{
    if (*cursor < 0) return -1;
    if (bytes > static_cast<size_t>(PREFIX_LIMIT - 2)) {
        *cursor = -1;
        return -1;
    }
    uint16_t prefix = static_cast<uint16_t>(bytes + 2);
    if (!CursorFits(cursor, prefix)) return -1;
    PutValue(area, cursor, prefix);
    return PutBytes(area, cursor, data, bytes);
}

// Thread procedures, one per slot, all running the worker body.
template <int Slot>
void SlotProcedure(THREAD_RECORD* thread, void* argument)
{
    AsyncLoad_WorkerMain(thread, argument);
}

template <int... Slots>
struct SLOT_PROCEDURES {
    static constexpr THREAD_PROCEDURE Table[sizeof...(Slots)] = {SlotProcedure<Slots>...};
};

template <int... Slots>
constexpr THREAD_PROCEDURE SLOT_PROCEDURES<Slots...>::Table[sizeof...(Slots)];

template <int... Slots>
constexpr const THREAD_PROCEDURE* MakeProcedures(std::integer_sequence<int, Slots...>)
{
    return SLOT_PROCEDURES<Slots...>::Table;
}

const THREAD_PROCEDURE* const SlotProcedures = MakeProcedures(std::make_integer_sequence<int, ASYNC_LOAD_SLOT_COUNT>{});

// The active limit of a start: an earlier setting, else one fewer than the processors.
void SetStartActiveLimit(int processorCount)
{
    AsyncLoadState.ThreadCount = ASYNC_LOAD_GENERAL_THREADS;
    if (AsyncLoadState.ActiveLimit != 0) {
        SetAsyncLoadThreadCount(AsyncLoadState.ActiveLimit);
    } else {
        AsyncLoadState.ActiveLimit = processorCount - 1 <= 0 ? 1 : processorCount - 1;
    }
}

// Everything of a start but the threads themselves: the active limit and empty slots.
void PrepareStart(int processorCount)
{
    SetStartActiveLimit(processorCount);
    Lock();
    memset(AsyncLoadState.Slots, 0, sizeof(AsyncLoadState.Slots));
    AsyncLoadState.AwakeCount = 0;
    Unlock();
}

// Ends the threads of the slots before the one that could not be started and
// empties every slot. None of them has run anything (each suspends itself
// first); marked ended, each leaves as soon as it is let go, without the
// loader's lock, which the starter may hold.
void GiveUpStartedThreads(int started)
{
    for (int i = 0; i < started; i++) {
        ASYNC_LOAD_THREAD* slot = &AsyncLoadState.Slots[i];
        slot->Ended = 1;
        while (!Thread_Wake(&slot->Thread)) Thread_SleepFor(0);
        Thread_WaitEnd(&slot->Thread);
        Thread_Close(&slot->Thread);
    }
    memset(AsyncLoadState.Slots, 0, sizeof(AsyncLoadState.Slots));
}

// Starts every slot's thread, marked asleep, and waits, a bounded time, until
// each has really suspended itself, so that a wake step finds them asleep
// instead of losing its wake-up to a thread still on its way there. -1, with
// no thread left, when one cannot be started.
int StartSlotThreads()
{
    for (int i = 0; i < ASYNC_LOAD_SLOT_COUNT; i++) {
        ASYNC_LOAD_THREAD* slot = &AsyncLoadState.Slots[i];
        slot->Suspended = 1;
        slot->IdleTime = Now();
        if (Thread_Start(&slot->Thread, SlotProcedures[i], nullptr) < 0) {
            GiveUpStartedThreads(i);
            return -1;
        }
        Thread_SetPriority(&slot->Thread, i == ASYNC_LOAD_PRIORITY_SLOT ? 2 : 1);
    }
    int start = Now();
    for (ASYNC_LOAD_THREAD& slot : AsyncLoadState.Slots) {
        while (!Thread_IsSuspended(&slot.Thread) && Now() - start < START_SETTLE_LIMIT_MS) Thread_SleepFor(0);
    }
    return 0;
}

} // namespace

ASYNC_LOAD_STATE AsyncLoadState;

int AsyncLoad_Initialize(uint32_t mainThreadId)
{
    if (AsyncLoadState.Initialized) return -1;
    Log_AddTextW(L"非同期読み込み処理の初期化...");
    int activeLimit = AsyncLoadState.ActiveLimit;
    memset(&AsyncLoadState, 0, sizeof(AsyncLoadState));
    AsyncLoadState.ActiveLimit = activeLimit;
    AsyncLoadState.MainThreadId = mainThreadId;
    Thread_InitLock(&AsyncLoadState.Lock);
    Log_AddTextW(L"成功\n");
    AsyncLoadState.Initialized = 1;
    return 0;
}

int AsyncLoad_StartThreads(int processorCount)
{
    if (!AsyncLoadState.Initialized) return -1;
    PrepareStart(processorCount);
    return StartSlotThreads();
}

void AsyncLoad_LogStartFailure()
{
    Log_AddErrorFormatW(ERROR_CODE_THREADS_FAILED, L"非同期読み込み処理を行うスレッドの立ち上げに失敗しました\n");
}

int SetAsyncLoadThreadCount(int count)
{
    if (!AsyncLoadState.Initialized) {
        AsyncLoadState.ActiveLimit = count;
        return 0;
    }
    if (count < 1) count = 1;
    if (count > ASYNC_LOAD_GENERAL_THREADS) count = ASYNC_LOAD_GENERAL_THREADS;
    Lock();
    AsyncLoadState.ActiveLimit = count;
    Unlock();
    return 0;
}

// Ends and closes every loader thread, the priority thread included.
int AsyncLoad_StopThreads()
{
    if (!AsyncLoadState.Initialized) return 0;
    AsyncLoadState.EndFlag = 1;
    // Every sleeping thread is woken first so that they all end at once, not one per round below.
    Lock();
    for (int i = 0; i < ASYNC_LOAD_GENERAL_THREADS; i++) {
        ASYNC_LOAD_THREAD* slot = &AsyncLoadState.Slots[i];
        if (Thread_IsValid(&slot->Thread) && slot->Suspended && !slot->MainCallPending) ResumeIfReported(slot);
    }
    Unlock();
    for (int i = 0; i < ASYNC_LOAD_GENERAL_THREADS; i++) {
        ASYNC_LOAD_THREAD* slot = &AsyncLoadState.Slots[i];
        if (!Thread_IsValid(&slot->Thread)) continue;
        while (!slot->Ended) {
            AsyncLoad_ProcessMainThreadRequests();
            Lock();
            // A sleeping thread is woken whatever the awake count says, so it sees the end flag.
            if (slot->Suspended && !slot->MainCallPending) {
                ResumeIfReported(slot);
            } else if (AsyncLoadState.AwakeCount <= 0) {
                AsyncLoad_WakeThreads(0);
            }
            Unlock();
            Thread_SleepFor(1);
        }
        // Ended says the loop is left; the thread still has its own exit to make, which must
        // not outlive the entry-point table that the library unloads at its end.
        Thread_WaitEnd(&slot->Thread);
        Thread_Close(&slot->Thread);
    }
    ASYNC_LOAD_THREAD* priority = &AsyncLoadState.Slots[ASYNC_LOAD_PRIORITY_SLOT];
    if (Thread_IsValid(&priority->Thread)) {
        WakeUntilRunning(ASYNC_LOAD_PRIORITY_SLOT);
        Thread_WaitEnd(&priority->Thread);
        Thread_Close(&priority->Thread);
    }
    AsyncLoadState.EndFlag = 0;
    return 0;
}

int AsyncLoad_Terminate()
{
    if (!AsyncLoadState.Initialized) return -1;
    Lock();
    FreeAllRequests();
    Unlock();
    Thread_DeleteLock(&AsyncLoadState.Lock);
    AsyncLoadState.Initialized = 0;
    return 0;
}

ASYNC_LOAD_REQUEST* AsyncLoad_AllocRequest(int parameterSize)
{
    if (parameterSize < 0) return nullptr;
    size_t bytes = static_cast<size_t>(parameterSize) + sizeof(ASYNC_LOAD_REQUEST) + REQUEST_SPARE_BYTES;
    ASYNC_LOAD_REQUEST* request = static_cast<ASYNC_LOAD_REQUEST*>(Memory_Alloc(bytes, HV_HERE));
    if (request == nullptr) {
        Log_AddFormatW(L"非同期読み込みデータを格納するメモリ領域 %dByte の確保に失敗しました", static_cast<int>(bytes));
    }
    return request;
}

void AsyncLoad_FreeRequest(ASYNC_LOAD_REQUEST* request)
{
    Memory_Free(request);
}

// Queues the request; 0, or -1 when the table is full (the request stays the caller's).
int AsyncLoad_AddRequest(ASYNC_LOAD_REQUEST* request)
{
    if (!AsyncLoadState.Initialized || request == nullptr) return -1;
    Lock();
    if (AsyncLoadState.QueuedCount >= ASYNC_LOAD_REQUEST_LIMIT) {
        Log_AddTextW(L"非同期読み込みデータの数が許容量を越えました終了します");
        Unlock();
        return -1;
    }
    int index = AsyncLoadState.UsedEnd;
    if (index >= ASYNC_LOAD_REQUEST_LIMIT) {
        for (index = 0; AsyncLoadState.Requests[index] != nullptr; index++) {
        }
    }
    request->Index = index;
    request->Running = 0;
    request->DoneFlag = nullptr;
    request->TimeStamp = Now();
    if (index == AsyncLoadState.UsedEnd) AsyncLoadState.UsedEnd++;
    AsyncLoadState.Requests[index] = request;
    AsyncLoadState.QueuedCount++;
    AsyncLoad_WakeThreads(0);
    Unlock();
    return 0;
}

int AsyncLoad_DeleteRequest(int index, int notWhileRunning)
{
    if (!AsyncLoadState.Initialized || index < 0 || index >= ASYNC_LOAD_REQUEST_LIMIT) return -1;
    Lock();
    ASYNC_LOAD_REQUEST* request = AsyncLoadState.Requests[index];
    if (request == nullptr) {
        Unlock();
        return -1;
    }
    if (notWhileRunning && request->Running) {
        Unlock();
        return -2;
    }
    if (request->DoneFlag != nullptr) *request->DoneFlag = 1;
    AsyncLoadState.QueuedCount--;
    Memory_Free(request);
    AsyncLoadState.Requests[index] = nullptr;
    if (index == AsyncLoadState.UsedEnd - 1) {
        if (AsyncLoadState.QueuedCount == 0) {
            AsyncLoadState.UsedEnd = 0;
        } else {
            while (AsyncLoadState.UsedEnd > 0 && AsyncLoadState.Requests[AsyncLoadState.UsedEnd - 1] == nullptr) {
                AsyncLoadState.UsedEnd--;
            }
        }
    }
    Unlock();
    return 0;
}

// Main thread: waits for the request, handing a queued one to the priority
// thread; 0, or -1 off the main thread or for an empty entry.
int AsyncLoad_WaitRequest(int index)
{
    if (!AsyncLoadState.Initialized || !AsyncLoad_IsMainThread()) return -1;
    if (index < 0 || index >= ASYNC_LOAD_REQUEST_LIMIT) return -1;
    ASYNC_LOAD_THREAD* priority = &AsyncLoadState.Slots[ASYNC_LOAD_PRIORITY_SLOT];
    ASYNC_LOAD_REQUEST* request = nullptr;
    // The priority thread takes one request at a time: a hand-over waits until
    // the one before it (say, of a wait that ended on a quit) has finished.
    for (;;) {
        Lock();
        request = AsyncLoadState.Requests[index];
        if (request == nullptr || request->Running) break;
        if (!Thread_IsValid(&priority->Thread) || priority->Ended) break;
        if (!AsyncLoadState.PriorityPending && priority->Suspended) break;
        Unlock();
        if (AsyncLoad_ServeWait() != 0) return -1;
        Thread_SleepFor(1);
    }
    if (request == nullptr) {
        Unlock();
        return -1;
    }
    if (request->Running) {
        volatile int done = 0;
        request->DoneFlag = const_cast<int*>(&done);
        Unlock();
        while (!done) {
            AsyncLoad_ProcessMainThreadRequests();
            Thread_SleepFor(0);
        }
        return 0;
    }
    if (!Thread_IsValid(&priority->Thread) || priority->Ended) {
        Unlock();
        return -1;
    }
    request->Running = 1;
    AsyncLoadState.PriorityIndex = index;
    AsyncLoadState.PriorityPending = 1;
    priority->Suspended = 0;
    AsyncLoadState.AwakeCount++;
    Unlock();
    volatile ASYNC_LOAD_THREAD* watched = priority;
    while (AsyncLoadState.PriorityPending && watched->CurrentRequest == nullptr && Thread_Wake(&priority->Thread) == 0) {
        Thread_SleepFor(0);
    }
    while (*static_cast<volatile int*>(&AsyncLoadState.PriorityPending) && AsyncLoad_ServeWait() == 0) {
        Thread_SleepFor(1);
    }
    while (!watched->Suspended && AsyncLoad_ServeWait() == 0) Thread_SleepFor(1);
    return 0;
}

int AsyncLoad_GetRequestCount()
{
    if (!AsyncLoadState.Initialized) return 0;
    Lock();
    int count = AsyncLoadState.QueuedCount;
    Unlock();
    return count;
}

int AsyncLoad_IsMainThread()
{
    return AsyncLoadState.Initialized && Thread_GetCurrentId() == AsyncLoadState.MainThreadId ? 1 : 0;
}

// Loader threads: queues the call for the main thread and sleeps until it ran;
// the call's result, or -1 on any other thread.
int AsyncLoad_RunOnMainThread(ASYNC_MAIN_THREAD_CALL* call)
{
    if (!AsyncLoadState.Initialized) return -1;
    Lock();
    int index = FindSlotById(Thread_GetCurrentId());
    if (index < 0) {
        Log_AddTextW(L"非同期読み込みスレッド以外からメインスレッドへの処理依頼が行われました");
        Unlock();
        return -1;
    }
    ASYNC_LOAD_THREAD* slot = &AsyncLoadState.Slots[index];
    call->Result = 0;
    call->SlotIndex = index;
    AsyncLoadState.MainThreadQueue[AsyncLoadState.MainThreadQueueLength++] = call;
    slot->MainCallPending = 1;
    AsyncLoad_WakeThreads(1);
    slot->Suspended = 1;
    slot->IdleTime = Now();
    AsyncLoadState.AwakeCount--;
    slot->WaitingForMainThread = 1;
    Unlock();
    Thread_SuspendSelf();
    return call->Result;
}

int AsyncLoad_RunAreaCallOnMainThread(ASYNC_MAIN_THREAD_CALLBACK callback, const void* object, const RECT& area)
{
    ASYNC_MAIN_THREAD_CALL call = {};
    call.Callback = callback;
    call.Data[0] = reinterpret_cast<intptr_t>(object);
    call.Data[1] = area.left;
    call.Data[2] = area.top;
    call.Data[3] = area.right;
    call.Data[4] = area.bottom;
    return AsyncLoad_RunOnMainThread(&call);
}

RECT AsyncLoad_CallArea(const ASYNC_MAIN_THREAD_CALL* call)
{
    return RECT{static_cast<LONG>(call->Data[1]), static_cast<LONG>(call->Data[2]), static_cast<LONG>(call->Data[3]),
                static_cast<LONG>(call->Data[4])};
}

// Main thread: runs the queued calls for up to 3 ms, then wakes loader threads.
// The calls run outside the loader's lock, since they may take handle locks,
// which come first in the lock order.
int AsyncLoad_ProcessMainThreadRequests()
{
    if (!AsyncLoadState.Initialized || !AsyncLoad_IsMainThread()) return -1;
    Lock();
    int start = Now();
    bool first = true;
    while (AsyncLoadState.MainThreadQueueLength > 0) {
        if (!first && Now() - start >= ASYNC_LOAD_MAIN_THREAD_BUDGET) break;
        first = false;
        ASYNC_MAIN_THREAD_CALL* call = AsyncLoadState.MainThreadQueue[0];
        AsyncLoadState.MainThreadQueueLength--;
        memmove(AsyncLoadState.MainThreadQueue, AsyncLoadState.MainThreadQueue + 1,
                sizeof(call) * static_cast<size_t>(AsyncLoadState.MainThreadQueueLength));
        int slot = call->SlotIndex;
        Unlock();
        call->Result = call->Callback(call);
        Lock();
        AsyncLoadState.Slots[slot].MainCallPending = 0;
        AsyncLoad_WakeThreads(0);
    }
    int target = AsyncLoadState.ActiveLimit - 1 <= 0 ? 1 : AsyncLoadState.ActiveLimit - 1;
    if (target > AsyncLoadState.QueuedCount) target = AsyncLoadState.QueuedCount;
    if (AsyncLoadState.QueuedCount > 0 && AsyncLoadState.AwakeCount < target) {
        for (int i = AsyncLoadState.AwakeCount; i < target; i++) AsyncLoad_WakeThreads(0);
    } else if (HasServedSlot()) {
        // A served thread whose resume found it not yet asleep is retried here.
        AsyncLoad_WakeThreads(0);
    }
    Unlock();
    return 0;
}

int AsyncLoad_RunOneRequest(int slot)
{
    if (!AsyncLoadState.Initialized || slot < 0 || slot >= ASYNC_LOAD_SLOT_COUNT) return -1;
    if (AsyncLoadState.UsedEnd == 0) return -2;
    Lock();
    ASYNC_LOAD_REQUEST* request = nullptr;
    for (int i = 0; i < AsyncLoadState.UsedEnd && request == nullptr; i++) {
        if (AsyncLoadState.Requests[i] != nullptr && !AsyncLoadState.Requests[i]->Running) {
            request = AsyncLoadState.Requests[i];
        }
    }
    if (request == nullptr) {
        Unlock();
        return 0;
    }
    request->Running = 1;
    AsyncLoadState.Slots[slot].Busy = 1;
    Unlock();
    request->Callback(request);
    AsyncLoad_DeleteRequest(request->Index, 0);
    Lock();
    AsyncLoadState.Slots[slot].Busy = 0;
    Unlock();
    return 0;
}

// Under the lock: resumes one thread whose main-thread call ran, then wakes one
// general thread when fewer than the allowance plus the active limit are awake.
void AsyncLoad_WakeThreads(int allowance)
{
    for (int i = 0; i < ASYNC_LOAD_SLOT_COUNT; i++) {
        ASYNC_LOAD_THREAD* slot = &AsyncLoadState.Slots[i];
        if (slot->Ended || !slot->Suspended || !slot->Busy || !slot->WaitingForMainThread || slot->MainCallPending) {
            continue;
        }
        if (!Thread_Wake(&slot->Thread)) continue;
        slot->WaitingForMainThread = 0;
        slot->Suspended = 0;
        AsyncLoadState.AwakeCount++;
        break;
    }
    if (AsyncLoadState.AwakeCount >= allowance + AsyncLoadState.ActiveLimit) return;
    int last = -1, failures = 0;
    for (;;) {
        int chosen = ChooseSlotToWake();
        if (chosen < 0) return;
        ASYNC_LOAD_THREAD* slot = &AsyncLoadState.Slots[chosen];
        if (Thread_Wake(&slot->Thread)) {
            slot->Suspended = 0;
            AsyncLoadState.AwakeCount++;
            return;
        }
        failures = chosen == last ? failures + 1 : 1;
        last = chosen;
        if (failures >= WAKE_ATTEMPTS) return;
    }
}

void AsyncLoad_WorkerMain(THREAD_RECORD* thread, void*)
{
    int index = FindSlotByRecord(thread);
    if (index < 0) return;
    ASYNC_LOAD_THREAD* slot = &AsyncLoadState.Slots[index];
    // Ended before it ran: a start that failed gave it up.
    if (slot->Ended) return;
    const bool priority = index == ASYNC_LOAD_PRIORITY_SLOT;
    volatile ASYNC_LOAD_STATE* state = &AsyncLoadState;
    while (!state->EndFlag) {
        if (priority ? state->PriorityPending == 0 : state->UsedEnd == 0) {
            SuspendIdle(slot, priority);
            continue;
        }
        Lock();
        ASYNC_LOAD_REQUEST* request = nullptr;
        if (priority) {
            request = AsyncLoadState.Requests[AsyncLoadState.PriorityIndex];
            if (request == nullptr) AsyncLoadState.PriorityPending = 0;
        } else {
            request = PickGeneralRequest();
        }
        if (request == nullptr) {
            Unlock();
            if (!priority) {
                Lock();
                AsyncLoad_WakeThreads(1);
                Unlock();
            }
            SuspendIdle(slot, priority);
            continue;
        }
        request->Running = 1;
        slot->Busy = 1;
        slot->CurrentRequest = request;
        Unlock();
        request->Callback(request);
        Lock();
        AsyncLoad_DeleteRequest(request->Index, 0);
        slot->Busy = 0;
        slot->CurrentRequest = nullptr;
        if (priority) AsyncLoadState.PriorityPending = 0;
        Unlock();
    }
    Lock();
    slot->Ended = 1;
    AsyncLoadState.AwakeCount--;
    Unlock();
}

int AsyncLoad_ServeWait()
{
    if (!AsyncLoad_IsMainThread()) return 0;
    AsyncLoad_ProcessMainThreadRequests();
    if (SystemFlags.Started) return System_DispatchWindowMessages() == 0 ? 0 : -1;
    return 0;
}

int AsyncLoad_PutByte(uint8_t* area, int* cursor, uint8_t value)
{
    return PutValue(area, cursor, value);
}

int AsyncLoad_PutInt(uint8_t* area, int* cursor, int value)
{
    return PutValue(area, cursor, static_cast<int32_t>(value));
}

int AsyncLoad_PutFloat(uint8_t* area, int* cursor, float value)
{
    return PutValue(area, cursor, value);
}

int AsyncLoad_PutPointer(uint8_t* area, int* cursor, const void* value)
{
    return PutValue(area, cursor, reinterpret_cast<uint64_t>(value));
}

int AsyncLoad_PutInt64(uint8_t* area, int* cursor, int64_t value)
{
    return PutValue(area, cursor, value);
}

int AsyncLoad_PutUInt64(uint8_t* area, int* cursor, uint64_t value)
{
    return PutValue(area, cursor, value);
}

int AsyncLoad_PutSize(uint8_t* area, int* cursor, uint64_t value)
{
    return PutValue(area, cursor, value);
}

int AsyncLoad_PutStringW(uint8_t* area, int* cursor, const wchar_t* text)
{
    if (text == nullptr) return PutPrefixed(area, cursor, nullptr, 0);
    size_t length = wcslen(text);
    if (length > static_cast<size_t>(PREFIX_LIMIT)) {
        *cursor = -1;
        return -1;
    }
    return PutPrefixed(area, cursor, text, (length + 1) * sizeof(wchar_t));
}

int AsyncLoad_PutBlock(uint8_t* area, int* cursor, const void* data, size_t size)
{
    return PutPrefixed(area, cursor, data, size);
}

uint8_t AsyncLoad_GetByte(const uint8_t* area, int* cursor)
{
    return GetValue<uint8_t>(area, cursor);
}

int AsyncLoad_GetInt(const uint8_t* area, int* cursor)
{
    return GetValue<int32_t>(area, cursor);
}

float AsyncLoad_GetFloat(const uint8_t* area, int* cursor)
{
    return GetValue<float>(area, cursor);
}

void* AsyncLoad_GetPointer(const uint8_t* area, int* cursor)
{
    return reinterpret_cast<void*>(GetValue<uint64_t>(area, cursor));
}

int64_t AsyncLoad_GetInt64(const uint8_t* area, int* cursor)
{
    return GetValue<int64_t>(area, cursor);
}

uint64_t AsyncLoad_GetUInt64(const uint8_t* area, int* cursor)
{
    return GetValue<uint64_t>(area, cursor);
}

uint64_t AsyncLoad_GetSize(const uint8_t* area, int* cursor)
{
    return GetValue<uint64_t>(area, cursor);
}

const wchar_t* AsyncLoad_GetStringW(const uint8_t* area, int* cursor)
{
    uint16_t prefix = GetValue<uint16_t>(area, cursor);
    const wchar_t* text = prefix > 2 ? reinterpret_cast<const wchar_t*>(area + *cursor) : nullptr;
    *cursor += prefix - 2;
    return text;
}

const void* AsyncLoad_GetBlock(const uint8_t* area, int* cursor, size_t* size)
{
    uint16_t prefix = GetValue<uint16_t>(area, cursor);
    const void* data = area + *cursor;
    if (size != nullptr) *size = prefix >= 2 ? prefix - 2u : 0;
    *cursor += prefix - 2;
    return data;
}

} // namespace Harvo
