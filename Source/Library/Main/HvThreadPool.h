// A few helper threads for work that splits into independent jobs: started by
// the first batch that asks for them, woken per batch and waiting between
// batches. The thread that hands a batch in runs its jobs too, so a batch
// never waits for a helper to wake; batches of several threads run at once.
#pragma once

#include "HvCommon.h"

namespace Harvo {

// One job of a batch; false when it failed.
typedef bool (*POOL_JOB)(void* context, int job);

// Where a batch runs: on its caller alone, or on the helper threads too; a
// followed batch is one whose caller hands in another right after it, which
// the helpers look for rather than wait to be woken.
enum POOL_RUN { POOL_RUN_ALONE, POOL_RUN_SPREAD, POOL_RUN_SPREAD_FOLLOWED };

// Jobs 0 to count - 1 on the calling thread and, when spread, on the helper
// threads too (there are none on a single processor); every job runs. False
// when a job failed.
bool ThreadPool_Run(POOL_JOB job, void* context, int count, POOL_RUN run);
// Ends the helper threads once the spread batches handed in have finished; the
// next batch that asks for helpers starts them again.
void ThreadPool_Terminate();

} // namespace Harvo
