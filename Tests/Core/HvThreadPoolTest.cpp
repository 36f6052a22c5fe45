// The thread pool: every job of a batch runs once, helpers take jobs while the
// caller is busy with one, batches of two callers run at the same time, a
// failed job fails its own batch alone, and the helpers end and start again.
#include "HvThread.h"
#include "HvThreadPool.h"
#include "HvWindow.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace Harvo;

namespace {

const int JOBS = 48;

// A batch's record of its jobs. The first job to start waits until Other is
// set: by a job of the batch on another thread when Other is Elsewhere, or by
// another batch.
struct BATCH {
    std::atomic<int> Runs[JOBS] = {};
    std::atomic<uint32_t> First{0}; // the thread of the first job to start
    std::atomic<bool> Elsewhere{false};
    std::atomic<bool>* Other = &Elsewhere;
    std::atomic<bool> Started{false};
    bool Waited = false;
    int Failing = -1;
};

// Bounded, so that a pool that never brings a second thread fails instead of hanging.
bool WaitFor(const std::atomic<bool>& flag)
{
    for (int i = 0; i < 10000 && !flag; i++) Thread_SleepFor(1);
    return flag;
}

bool Job(void* context, int job)
{
    BATCH* b = static_cast<BATCH*>(context);
    uint32_t self = Thread_GetCurrentId(), none = 0;
    b->Started = true;
    if (b->First.compare_exchange_strong(none, self)) {
        b->Waited = WaitFor(*b->Other);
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
    caller->Result = ThreadPool_Run(Job, caller->Batch, JOBS, true);
}

} // namespace

TEST_F(ThreadPool, HelpersTakeJobsWhileTheCallerIsBusyAndStartAgainAfterTheEnd)
{
    for (int round = 0; round < 2; round++) {
        BATCH batch;
        EXPECT_TRUE(ThreadPool_Run(Job, &batch, JOBS, true)) << round;
        EXPECT_TRUE(batch.Waited) << round;
        ExpectEachJobRanOnce(batch);
        ThreadPool_Terminate();
    }
}

TEST_F(ThreadPool, UnspreadBatchesAndOneProcessorRunOnTheCaller)
{
    BATCH alone;
    alone.Other = &alone.Started; // set already when the first job looks
    EXPECT_TRUE(ThreadPool_Run(Job, &alone, JOBS, false));
    EXPECT_FALSE(alone.Elsewhere);
    ExpectEachJobRanOnce(alone);
    WindowState.Settings.LogicalProcessors = 1;
    BATCH single;
    single.Other = &single.Started;
    single.Failing = 5;
    EXPECT_FALSE(ThreadPool_Run(Job, &single, JOBS, true));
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
    bool firstResult = ThreadPool_Run(Job, &first, JOBS, true);
    Thread_WaitEnd(&thread);
    Thread_Close(&thread);
    EXPECT_FALSE(firstResult);
    EXPECT_TRUE(other.Result);
    EXPECT_TRUE(first.Waited);
    EXPECT_TRUE(second.Waited);
    ExpectEachJobRanOnce(first);
    ExpectEachJobRanOnce(second);
}
