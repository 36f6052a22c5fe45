// Helper threads for batches of independent jobs. Owns THREAD_POOL_STATE: the
// helpers, the list of open batches and the condition idle helpers wait on. A
// batch lives on its caller's stack and is only touched under the pool's
// lock: its caller unlists it, then waits until the helpers have finished the
// jobs they took. The window module gives the processor count.
// Calls: HvClock, Windows/HvThreadWin; reads the records of Windows/HvWindow.
#include "HvThreadPool.h"

#include "HvClock.h"
#include "HvThread.h"
#include "HvWindow.h"

#include <atomic>

namespace Harvo {

namespace {

const int POOL_HELPERS_MAX = 3;
// A helper out of the jobs of a batch that another follows looks for that one
// this long before it waits to be woken. Only then: a helper that looks keeps
// a processor busy, which would slow whatever its caller does next.
const uint64_t LINGER_MICROSECONDS = 500;
// A start in progress creates a few threads; the end waits this long for it.
const int START_WAIT_MILLISECONDS = 2000;

struct POOL_BATCH {
    POOL_JOB Job;
    void* Context;
    int Count;
    int Next; // the next job to take
    int Done;
    bool Failed;
    bool Followed; // its caller hands in another batch right after it
    POOL_BATCH* Later; // the open batch handed in after this one
};

enum POOL_STAGE { POOL_OFF, POOL_STARTING, POOL_READY, POOL_ENDING };

struct THREAD_POOL_STATE {
    std::atomic<int> Stage;
    std::atomic<int> Spreading; // callers inside a spread batch, helped or not
    LOCK_RECORD Lock;
    CONDITION_RECORD JobListed;
    std::atomic<unsigned> Opened; // batches listed so far
    THREAD_RECORD Helpers[POOL_HELPERS_MAX];
    int HelperCount;
    int Idle; // helpers waiting for a job
    bool Ending;
    POOL_BATCH* Open; // the oldest open batch
};

THREAD_POOL_STATE PoolState;

void Lock()
{
    Thread_EnterLock(&PoolState.Lock, HV_HERE);
}

void Unlock()
{
    Thread_LeaveLock(&PoolState.Lock);
}

// A job of an open batch, oldest batch first, taken under the lock; null when none is left.
POOL_BATCH* TakeOpenJob(int* job)
{
    for (POOL_BATCH* b = PoolState.Open; b != nullptr; b = b->Later) {
        if (b->Next < b->Count) {
            *job = b->Next++;
            return b;
        }
    }
    return nullptr;
}

// Runs a taken job outside the lock; under it again on return. While jobs
// are left, one more idle helper is woken first: each wake-up costs its waker,
// so the helpers share them.
void RunJob(POOL_BATCH* batch, int job)
{
    bool wake = batch->Next < batch->Count && PoolState.Idle > 0;
    Unlock();
    if (wake) Thread_WakeOne(&PoolState.JobListed);
    bool ok = batch->Job(batch->Context, job);
    Lock();
    batch->Failed = batch->Failed || !ok;
    batch->Done++;
}

// Looks outside the lock until a batch is listed or the time is up.
void Linger()
{
    unsigned seen = PoolState.Opened;
    Unlock();
    uint64_t end = System_GetPerformanceCounter() + System_MicrosecondsToTicks(LINGER_MICROSECONDS);
    while (PoolState.Opened == seen && System_GetPerformanceCounter() < end) Thread_SleepFor(0);
    Lock();
}

void HelperMain(THREAD_RECORD*, void*)
{
    bool linger = false;
    Lock();
    while (!PoolState.Ending) {
        int job;
        POOL_BATCH* batch = TakeOpenJob(&job);
        if (batch != nullptr) {
            linger = batch->Followed;
            RunJob(batch, job);
            continue;
        }
        // Whatever came while it looked (a batch, the end or nothing), the loop decides anew.
        if (linger) {
            linger = false;
            Linger();
            continue;
        }
        PoolState.Idle++;
        Thread_WaitCondition(&PoolState.JobListed, &PoolState.Lock);
        PoolState.Idle--;
    }
    Unlock();
}

// Starts the helpers for the first caller; true once they run. A caller that
// comes while they are being started or ended runs its batch alone.
bool EnsureHelpers()
{
    int stage = PoolState.Stage;
    if (stage == POOL_READY) return PoolState.HelperCount > 0;
    int wanted = WindowState.Settings.LogicalProcessors - 1;
    if (stage != POOL_OFF || wanted < 1 || !Thread_HasConditions() ||
        !PoolState.Stage.compare_exchange_strong(stage, POOL_STARTING)) {
        return false;
    }
    Thread_InitLock(&PoolState.Lock);
    PoolState.JobListed = CONDITION_RECORD{};
    if (wanted > POOL_HELPERS_MAX) wanted = POOL_HELPERS_MAX;
    PoolState.HelperCount = 0;
    while (PoolState.HelperCount < wanted &&
           Thread_StartRunning(&PoolState.Helpers[PoolState.HelperCount], HelperMain, nullptr) == 0) {
        PoolState.HelperCount++;
    }
    PoolState.Stage = POOL_READY;
    return PoolState.HelperCount > 0;
}

// Lists the batch for the helpers that look for one and wakes one idle helper.
void Open(POOL_BATCH* batch)
{
    Lock();
    POOL_BATCH** end = &PoolState.Open;
    while (*end != nullptr) end = &(*end)->Later;
    *end = batch;
    PoolState.Opened++;
    bool wake = PoolState.Idle > 0;
    Unlock();
    if (wake) Thread_WakeOne(&PoolState.JobListed);
}

void Unlist(POOL_BATCH* batch)
{
    POOL_BATCH** at = &PoolState.Open;
    while (*at != batch) at = &(*at)->Later;
    *at = batch->Later;
}

bool RunAlone(POOL_JOB job, void* context, int count)
{
    bool ok = true;
    for (int i = 0; i < count; i++) ok = job(context, i) && ok;
    return ok;
}

bool RunSpread(POOL_JOB job, void* context, int count, bool followed)
{
    POOL_BATCH batch = {job, context, count, 0, 0, false, followed, nullptr};
    Open(&batch);
    Lock();
    while (batch.Next < count) RunJob(&batch, batch.Next++);
    Unlist(&batch);
    // The jobs left are at work on helpers; waking this thread would cost them as much.
    while (batch.Done < count) {
        Unlock();
        Thread_SleepFor(0);
        Lock();
    }
    Unlock();
    return !batch.Failed;
}

} // namespace

bool ThreadPool_Run(POOL_JOB job, void* context, int count, POOL_RUN run)
{
    if (run == POOL_RUN_ALONE || count < 2) return RunAlone(job, context, count);
    // Counted before the stage is read, so that the end sees every batch that found the helpers ready.
    PoolState.Spreading++;
    bool ok = EnsureHelpers() ? RunSpread(job, context, count, run == POOL_RUN_SPREAD_FOLLOWED)
                              : RunAlone(job, context, count);
    PoolState.Spreading--;
    return ok;
}

void ThreadPool_Terminate()
{
    // A start on another thread (a batch handed in while the library ends) is
    // waited for, so that its helpers end here rather than outlive the library.
    for (int i = 0; PoolState.Stage == POOL_STARTING && i < START_WAIT_MILLISECONDS; i++) Thread_SleepFor(1);
    int stage = POOL_READY;
    if (!PoolState.Stage.compare_exchange_strong(stage, POOL_ENDING)) return;
    // Batches that found the helpers ready finish with them before the lock goes.
    while (PoolState.Spreading > 0) Thread_SleepFor(1);
    Lock();
    PoolState.Ending = true;
    Unlock();
    Thread_WakeAll(&PoolState.JobListed);
    for (int i = 0; i < PoolState.HelperCount; i++) {
        Thread_WaitEnd(&PoolState.Helpers[i]);
        Thread_Close(&PoolState.Helpers[i]);
    }
    Thread_DeleteLock(&PoolState.Lock);
    PoolState.HelperCount = 0;
    PoolState.Ending = false;
    PoolState.Stage = POOL_OFF;
}

} // namespace Harvo
