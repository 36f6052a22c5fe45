// Helper threads for batches of independent jobs. Owns THREAD_POOL_STATE: the
// helpers, the semaphore that wakes them and the list of open batches. A batch
// lives on its caller's stack; helpers take its jobs only under the pool's
// lock while it is listed, and the caller unlists it before it waits for the
// jobs the helpers took. Calls the locks and threads.
#include "HvThreadPool.h"

#include "HvThread.h"
#include "HvWindow.h"

#include <atomic>

namespace Harvo {

namespace {

const int POOL_HELPERS_MAX = 3;

struct POOL_BATCH {
    POOL_JOB Job;
    void* Context;
    int Count;
    std::atomic<int> Next; // the next job to take
    std::atomic<int> Done;
    std::atomic<bool> Failed;
    POOL_BATCH* Later; // the open batch handed in after this one
};

enum POOL_STAGE { POOL_OFF, POOL_STARTING, POOL_READY };

struct THREAD_POOL_STATE {
    std::atomic<int> Stage;
    std::atomic<bool> Ending;
    LOCK_RECORD Lock;
    SEMAPHORE_RECORD Wake;
    THREAD_RECORD Helpers[POOL_HELPERS_MAX];
    int HelperCount;
    POOL_BATCH* Open; // the oldest open batch
};

THREAD_POOL_STATE PoolState;

void RunJob(POOL_BATCH* batch, int job)
{
    if (!batch->Job(batch->Context, job)) batch->Failed = true;
    batch->Done++; // the helper's last touch of the batch
}

// A job of an open batch, oldest batch first; false when none is left.
bool TakeOpenJob(POOL_BATCH** batch, int* job)
{
    Thread_EnterLock(&PoolState.Lock, HV_HERE);
    for (POOL_BATCH* b = PoolState.Open; b != nullptr; b = b->Later) {
        int taken = b->Next++;
        if (taken < b->Count) {
            *batch = b;
            *job = taken;
            Thread_LeaveLock(&PoolState.Lock);
            return true;
        }
    }
    Thread_LeaveLock(&PoolState.Lock);
    return false;
}

void HelperMain(THREAD_RECORD*, void*)
{
    for (;;) {
        Thread_WaitSemaphore(&PoolState.Wake);
        if (PoolState.Ending) return;
        POOL_BATCH* batch;
        int job;
        while (TakeOpenJob(&batch, &job)) RunJob(batch, job);
    }
}

// True once the helpers run; the first caller starts them, and a caller that
// comes while they are being started runs its batch alone.
bool Started()
{
    int stage = PoolState.Stage;
    if (stage == POOL_READY) return PoolState.HelperCount > 0;
    int wanted = WindowState.Settings.LogicalProcessors - 1;
    if (stage != POOL_OFF || wanted < 1 || !PoolState.Stage.compare_exchange_strong(stage, POOL_STARTING)) return false;
    Thread_InitLock(&PoolState.Lock);
    if (Thread_InitSemaphore(&PoolState.Wake) != 0) {
        Thread_DeleteLock(&PoolState.Lock);
        PoolState.Stage = POOL_OFF;
        return false;
    }
    if (wanted > POOL_HELPERS_MAX) wanted = POOL_HELPERS_MAX;
    PoolState.HelperCount = 0;
    while (PoolState.HelperCount < wanted &&
           Thread_StartRunning(&PoolState.Helpers[PoolState.HelperCount], HelperMain, nullptr) == 0) {
        PoolState.HelperCount++;
    }
    PoolState.Stage = POOL_READY;
    return PoolState.HelperCount > 0;
}

void List(POOL_BATCH* batch)
{
    Thread_EnterLock(&PoolState.Lock, HV_HERE);
    POOL_BATCH** end = &PoolState.Open;
    while (*end != nullptr) end = &(*end)->Later;
    *end = batch;
    Thread_LeaveLock(&PoolState.Lock);
}

void Unlist(POOL_BATCH* batch)
{
    Thread_EnterLock(&PoolState.Lock, HV_HERE);
    POOL_BATCH** at = &PoolState.Open;
    while (*at != batch) at = &(*at)->Later;
    *at = batch->Later;
    Thread_LeaveLock(&PoolState.Lock);
}

} // namespace

bool ThreadPool_Run(POOL_JOB job, void* context, int count, int helpers)
{
    POOL_BATCH batch;
    batch.Job = job;
    batch.Context = context;
    batch.Count = count;
    batch.Next = 0;
    batch.Done = 0;
    batch.Failed = false;
    batch.Later = nullptr;
    if (helpers > count - 1) helpers = count - 1;
    bool spread = helpers > 0 && Started();
    if (spread) {
        List(&batch);
        Thread_ReleaseSemaphore(&PoolState.Wake, helpers < PoolState.HelperCount ? helpers : PoolState.HelperCount);
    }
    for (int taken = batch.Next++; taken < count; taken = batch.Next++) RunJob(&batch, taken);
    if (spread) {
        Unlist(&batch);
        // What is left runs on helpers that took it; each is already at work.
        while (batch.Done < count) Thread_SleepFor(0);
    }
    return !batch.Failed;
}

void ThreadPool_Terminate()
{
    if (PoolState.Stage != POOL_READY) return;
    PoolState.Ending = true;
    Thread_ReleaseSemaphore(&PoolState.Wake, PoolState.HelperCount);
    for (int i = 0; i < PoolState.HelperCount; i++) {
        Thread_WaitEnd(&PoolState.Helpers[i]);
        Thread_Close(&PoolState.Helpers[i]);
    }
    Thread_DeleteSemaphore(&PoolState.Wake);
    Thread_DeleteLock(&PoolState.Lock);
    PoolState.HelperCount = 0;
    PoolState.Ending = false;
    PoolState.Stage = POOL_OFF;
}

} // namespace Harvo
