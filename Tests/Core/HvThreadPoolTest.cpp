// The thread pool: every job of a batch runs once, helpers take jobs while the
// caller is busy with one, batches of two callers run at the same time, a
// failed job fails its own batch alone, and the helpers end and start again,
// also right after a followed batch and while another thread starts them.
#include "HvThread.h"
#include "HvThreadPool.h"
#include "HvWinAPI.h"
#include "HvWindow.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace Harvo;

namespace {

const int JOBS = 48;

// A batch's record of its jobs. The first job to start waits until Other is
// set: by a job of the batch on another thread when Other is Elsewhere, or by
// another batch. A spinning wait goes on at once, so the caller's part of the
// batch ends about when the helpers' part does.
struct BATCH {
    std::atomic<int> Runs[JOBS] = {};
    std::atomic<uint32_t> First{0}; // the thread of the first job to start
    std::atomic<bool> Elsewhere{false};
    std::atomic<bool>* Other = &Elsewhere;
    std::atomic<bool> Started{false};
    bool Waited = false;
    bool Spins = false;
    int Failing = -1;
};

// Bounded, so that a pool that never brings a second thread fails instead of hanging.
bool WaitFor(const std::atomic<bool>& flag)
{
    for (int i = 0; i < 10000 && !flag; i++) Thread_SleepFor(1);
    return flag;
}

bool SpinFor(const std::atomic<bool>& flag)
{
    for (int i = 0; i < 1000000 && !flag; i++) Thread_SleepFor(0);
    return flag;
}

bool Job(void* context, int job)
{
    BATCH* b = static_cast<BATCH*>(context);
    uint32_t self = Thread_GetCurrentId(), none = 0;
    b->Started = true;
    if (b->First.compare_exchange_strong(none, self)) {
        b->Waited = b->Spins ? SpinFor(*b->Other) : WaitFor(*b->Other);
    } else if (b->First != self) {
        b->Elsewhere = true;
    }
    b->Runs[job]++;
    return job != b->Failing;
}

void ExpectEachJobRanOnce(const BATCH& b)
{
    for (int j = 0; j < JOBS; j++) EXPECT_EQ(b.Runs[j], 1) << j;
}

class ThreadPool : public ::testing::Test {
protected:
    int Processors = 0;
    void SetUp() override
    {
        Processors = WindowState.Settings.LogicalProcessors;
        WindowState.Settings.LogicalProcessors = 4;
    }
    void TearDown() override
    {
        ThreadPool_Terminate();
        WindowState.Settings.LogicalProcessors = Processors;
    }
};

struct CALLER {
    BATCH* Batch;
    bool Result;
};

void RunBatch(THREAD_RECORD*, void* argument)
{
    CALLER* caller = static_cast<CALLER*>(argument);
    caller->Result = ThreadPool_Run(Job, caller->Batch, JOBS, POOL_RUN_SPREAD);
}

// The pool's first thread creation starts a thread that ends the pool, and
// goes on only once that end waits (sleeps): the end then meets a start in
// progress. Every other creation is counted.
struct START_RACE {
    decltype(WinAPI.CreateThread) CreateThread;
    decltype(WinAPI.Sleep) Sleep;
    THREAD_RECORD Ender = {};
    std::atomic<uint32_t> EnderId{0};
    std::atomic<bool> EnderWaited{false};
    bool Launching = false;
    bool Launched = false;
    std::atomic<int> Creates{0};
};

START_RACE* Race;

void EndPool(THREAD_RECORD*, void*)
{
    Race->EnderId = Thread_GetCurrentId();
    ThreadPool_Terminate();
}

VOID WINAPI SleepNotingTheEnder(DWORD milliseconds)
{
    if (Thread_GetCurrentId() == Race->EnderId) Race->EnderWaited = true;
    Race->Sleep(milliseconds);
}

HANDLE WINAPI CreateThreadEndingThePool(LPSECURITY_ATTRIBUTES security, SIZE_T stack,
                                        LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD flags, LPDWORD id)
{
    if (!Race->Launched && !Race->Launching) {
        Race->Launching = true;
        EXPECT_EQ(Thread_StartRunning(&Race->Ender, EndPool, nullptr), 0);
        Race->Launching = false;
        Race->Launched = true;
        EXPECT_TRUE(WaitFor(Race->EnderWaited));
    }
    if (!Race->Launching) Race->Creates++;
    return Race->CreateThread(security, stack, start, parameter, flags, id);
}

class RaceFakes {
public:
    explicit RaceFakes(START_RACE* race)
    {
        Race = race;
        race->CreateThread = WinAPI.CreateThread;
        race->Sleep = WinAPI.Sleep;
        WinAPI.CreateThread = CreateThreadEndingThePool;
        WinAPI.Sleep = SleepNotingTheEnder;
    }
    ~RaceFakes()
    {
        WinAPI.CreateThread = Race->CreateThread;
        WinAPI.Sleep = Race->Sleep;
    }
};

} // namespace

TEST_F(ThreadPool, HelpersTakeJobsWhileTheCallerIsBusyAndStartAgainAfterTheEnd)
{
    for (int round = 0; round < 2; round++) {
        BATCH batch;
        EXPECT_TRUE(ThreadPool_Run(Job, &batch, JOBS, POOL_RUN_SPREAD)) << round;
        EXPECT_TRUE(batch.Waited) << round;
        ExpectEachJobRanOnce(batch);
        ThreadPool_Terminate();
    }
}

TEST_F(ThreadPool, UnspreadBatchesAndOneProcessorRunOnTheCaller)
{
    BATCH alone;
    alone.Other = &alone.Started; // set already when the first job looks
    EXPECT_TRUE(ThreadPool_Run(Job, &alone, JOBS, POOL_RUN_ALONE));
    EXPECT_FALSE(alone.Elsewhere);
    ExpectEachJobRanOnce(alone);
    WindowState.Settings.LogicalProcessors = 1;
    BATCH single;
    single.Other = &single.Started;
    single.Failing = 5;
    EXPECT_FALSE(ThreadPool_Run(Job, &single, JOBS, POOL_RUN_SPREAD));
    EXPECT_FALSE(single.Elsewhere);
    ExpectEachJobRanOnce(single);
}

TEST_F(ThreadPool, BatchesOfTwoCallersRunAtOnceAndFailApart)
{
    BATCH first, second;
    first.Other = &second.Started;
    second.Other = &first.Started;
    first.Failing = JOBS - 1;
    CALLER other = {&second, false};
    THREAD_RECORD thread = {};
    ASSERT_EQ(Thread_StartRunning(&thread, RunBatch, &other), 0);
    bool firstResult = ThreadPool_Run(Job, &first, JOBS, POOL_RUN_SPREAD);
    Thread_WaitEnd(&thread);
    Thread_Close(&thread);
    EXPECT_FALSE(firstResult);
    EXPECT_TRUE(other.Result);
    EXPECT_TRUE(first.Waited);
    EXPECT_TRUE(second.Waited);
    ExpectEachJobRanOnce(first);
    ExpectEachJobRanOnce(second);
}

// A helper that looks for the batch after a followed one must still see the
// end that came while it looked, or the end waits for it forever.
TEST_F(ThreadPool, TheEndRightAfterAFollowedBatchEndsTheHelpers)
{
    for (int round = 0; round < 20; round++) {
        BATCH batch;
        batch.Spins = true;
        EXPECT_TRUE(ThreadPool_Run(Job, &batch, JOBS, POOL_RUN_SPREAD_FOLLOWED)) << round;
        EXPECT_TRUE(batch.Waited) << round;
        ExpectEachJobRanOnce(batch);
        ThreadPool_Terminate();
    }
}

// An end that meets a start in progress waits for it and for its batch, then
// ends the helpers: the next batch starts them anew.
TEST_F(ThreadPool, AnEndDuringTheStartEndsTheHelpersOnceTheirBatchIsDone)
{
    WinAPI_EnsureLoaded();
    START_RACE race;
    RaceFakes fakes(&race);
    BATCH first;
    EXPECT_TRUE(ThreadPool_Run(Job, &first, JOBS, POOL_RUN_SPREAD));
    EXPECT_TRUE(first.Waited);
    ExpectEachJobRanOnce(first);
    Thread_WaitEnd(&race.Ender);
    Thread_Close(&race.Ender);
    EXPECT_TRUE(race.EnderWaited);
    EXPECT_EQ(race.Creates, 3);
    BATCH second;
    EXPECT_TRUE(ThreadPool_Run(Job, &second, JOBS, POOL_RUN_SPREAD));
    EXPECT_TRUE(second.Waited);
    ExpectEachJobRanOnce(second);
    EXPECT_EQ(race.Creates, 6);
}
