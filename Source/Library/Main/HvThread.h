// Locks and threads: the library's thin layer over critical sections and
// threads. Records are owned by their users; the layer keeps no state.
#pragma once

#include "HvCommon.h"

namespace Harvo {

// A recursive lock that remembers where and by whom it was last entered.
struct LOCK_RECORD {
    CRITICAL_SECTION Section;
    char OwnerFile[512];
    int OwnerLine;
    uint32_t OwnerThread;
    // How often the owner has entered; with OwnerThread (0 while nobody holds
    // the lock) it answers Thread_LockDepthHere without the section's internals.
    volatile int Depth;
    // The constant text (a literal in the program's read-only data) that
    // OwnerFile holds a copy of, null when it holds another text: an enter with
    // the same literal finds its bytes there already.
    const char* OwnerSource;
};

struct THREAD_RECORD;
typedef void (*THREAD_PROCEDURE)(THREAD_RECORD* thread, void* argument);

struct THREAD_RECORD {
    THREAD_PROCEDURE Procedure;
    void* Argument;
    HANDLE Thread;
    uint32_t ThreadId;
};

// What threads holding one lock wait on until another wakes them; all zero is a
// valid start.
struct CONDITION_RECORD {
    CONDITION_VARIABLE Variable;
};

int Thread_InitLock(LOCK_RECORD* lock);
int Thread_DeleteLock(LOCK_RECORD* lock);
int Thread_EnterLock(LOCK_RECORD* lock, const char* file, int line);
int Thread_LeaveLock(LOCK_RECORD* lock);
// How often the calling thread holds the lock: 0 when it does not hold it.
int Thread_LockDepthHere(const LOCK_RECORD* lock);

// 0, or -1 when no thread was created. The new thread suspends itself before
// running the procedure; release it with Thread_Wake.
int Thread_Start(THREAD_RECORD* thread, THREAD_PROCEDURE procedure, void* argument);
// 0, or -1 when no thread was created. The new thread runs the procedure at
// once: for threads that need nothing of their creator's set-up.
int Thread_StartRunning(THREAD_RECORD* thread, THREAD_PROCEDURE procedure, void* argument);
void Thread_SuspendSelf();
// 1 when the thread had been suspended (or the call failed), 0 when it was running.
int Thread_Wake(THREAD_RECORD* thread);
// Levels 0 lowest, 1 below normal, 2 normal, 3 highest; others change nothing.
void Thread_SetPriority(THREAD_RECORD* thread, int level);
int Thread_IsValid(const THREAD_RECORD* thread);
// 1 when the thread is suspended, probed by a suspension of the caller's own
// that the probe's resume takes back; 0 when it runs or the probe failed.
int Thread_IsSuspended(THREAD_RECORD* thread);
// Waits until the thread has ended.
void Thread_WaitEnd(THREAD_RECORD* thread);
void Thread_Close(THREAD_RECORD* thread);
uint32_t Thread_GetId(const THREAD_RECORD* thread);
uint32_t Thread_GetCurrentId();
void Thread_SleepFor(uint32_t milliseconds);

// 1 when this system has conditions (the calls below do nothing without them).
int Thread_HasConditions();
// Leaves the lock (entered once by the caller) while it waits; holds it again on return.
void Thread_WaitCondition(CONDITION_RECORD* condition, LOCK_RECORD* lock);
void Thread_WakeOne(CONDITION_RECORD* condition);
void Thread_WakeAll(CONDITION_RECORD* condition);

} // namespace Harvo
