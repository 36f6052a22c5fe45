// Locks and threads over the Windows critical sections and threads, called
// through the entry-point table.
// Calls: only the base modules.
#include "../HvThread.h"
#include "../HvUseCLib.h"
#include "HvWinAPI.h"

#include <cstring>

namespace Harvo {

namespace {

DWORD WINAPI Thread_RunningEntry(void* parameter)
{
    THREAD_RECORD* thread = static_cast<THREAD_RECORD*>(parameter);
    thread->Procedure(thread, thread->Argument);
    WinAPI.ExitThread(0);
    return 0;
}

DWORD WINAPI Thread_Entry(void* parameter)
{
    Thread_SuspendSelf();
    return Thread_RunningEntry(parameter);
}

int StartWith(THREAD_RECORD* thread, THREAD_PROCEDURE procedure, void* argument, LPTHREAD_START_ROUTINE entry)
{
    WinAPI_EnsureLoaded();
    thread->Procedure = procedure;
    thread->Argument = argument;
    DWORD id = 0;
    thread->Thread = WinAPI.CreateThread(nullptr, 0, entry, thread, 0, &id);
    thread->ThreadId = id;
    return thread->Thread != nullptr ? 0 : -1;
}

// Entries fetched by name beside the entry-point table: conditions, which wait
// in the process where the system can (no round trip to a server per wake-up,
// unlike events and semaphores).
struct FETCHED_ENTRIES {
    BOOL(WINAPI* Sleep)(PCONDITION_VARIABLE, PCRITICAL_SECTION, DWORD);
    VOID(WINAPI* Wake)(PCONDITION_VARIABLE);
    VOID(WINAPI* WakeAll)(PCONDITION_VARIABLE);
};

template <typename T>
void Fetch(T* entry, const char* name)
{
    FARPROC address = WinAPI.Kernel32Module != nullptr ? GetProcAddress(WinAPI.Kernel32Module, name) : nullptr;
    memcpy(entry, &address, sizeof(*entry));
}

const FETCHED_ENTRIES& Entries()
{
    static const FETCHED_ENTRIES entries = [] {
        FETCHED_ENTRIES e = {};
        Fetch(&e.Sleep, "SleepConditionVariableCS");
        Fetch(&e.Wake, "WakeConditionVariable");
        Fetch(&e.WakeAll, "WakeAllConditionVariable");
        return e;
    }();
    return entries;
}

} // namespace

int Thread_InitLock(LOCK_RECORD* lock)
{
    WinAPI_EnsureLoaded();
    WinAPI.InitializeCriticalSection(&lock->Section);
    memset(lock->OwnerFile, 0, sizeof(lock->OwnerFile));
    lock->OwnerThread = 0;
    lock->Depth = 0;
    return 0;
}

int Thread_DeleteLock(LOCK_RECORD* lock)
{
    WinAPI_EnsureLoaded();
    WinAPI.DeleteCriticalSection(&lock->Section);
    return 0;
}

int Thread_EnterLock(LOCK_RECORD* lock, const char* file, int line)
{
    WinAPI_EnsureLoaded();
    uint32_t thread = WinAPI.GetCurrentThreadId();
    WinAPI.EnterCriticalSection(&lock->Section);
    size_t length = file != nullptr ? Memory_ZeroUnitOffset(file, sizeof(lock->OwnerFile) - 1, 1) : 0;
    memcpy(lock->OwnerFile, file, length);
    lock->OwnerFile[length] = 0;
    lock->OwnerLine = line;
    lock->OwnerThread = thread;
    lock->Depth = lock->Depth + 1;
    return 0;
}

int Thread_LeaveLock(LOCK_RECORD* lock)
{
    WinAPI_EnsureLoaded();
    lock->Depth = lock->Depth - 1;
    if (lock->Depth == 0) lock->OwnerThread = 0;
    WinAPI.LeaveCriticalSection(&lock->Section);
    return 0;
}

int Thread_LockDepthHere(const LOCK_RECORD* lock)
{
    WinAPI_EnsureLoaded();
    return lock->OwnerThread == WinAPI.GetCurrentThreadId() ? lock->Depth : 0;
}

int Thread_Start(THREAD_RECORD* thread, THREAD_PROCEDURE procedure, void* argument)
{
    return StartWith(thread, procedure, argument, Thread_Entry);
}

int Thread_StartRunning(THREAD_RECORD* thread, THREAD_PROCEDURE procedure, void* argument)
{
    return StartWith(thread, procedure, argument, Thread_RunningEntry);
}

void Thread_SuspendSelf()
{
    WinAPI_EnsureLoaded();
    WinAPI.SuspendThread(WinAPI.GetCurrentThread());
}

int Thread_Wake(THREAD_RECORD* thread)
{
    WinAPI_EnsureLoaded();
    return WinAPI.ResumeThread(thread->Thread) != 0 ? 1 : 0;
}

void Thread_SetPriority(THREAD_RECORD* thread, int level)
{
    static const int Priorities[] = {THREAD_PRIORITY_LOWEST, THREAD_PRIORITY_BELOW_NORMAL, THREAD_PRIORITY_NORMAL,
                                     THREAD_PRIORITY_HIGHEST};
    if (level < 0 || level >= CountOf(Priorities)) return;
    WinAPI_EnsureLoaded();
    WinAPI.SetThreadPriority(thread->Thread, Priorities[level]);
}

int Thread_IsValid(const THREAD_RECORD* thread)
{
    return thread->Thread != nullptr ? 1 : 0;
}

int Thread_IsSuspended(THREAD_RECORD* thread)
{
    WinAPI_EnsureLoaded();
    DWORD previous = WinAPI.SuspendThread(thread->Thread);
    if (previous == static_cast<DWORD>(-1)) return 0;
    WinAPI.ResumeThread(thread->Thread);
    return previous > 0 ? 1 : 0;
}

void Thread_WaitEnd(THREAD_RECORD* thread)
{
    WinAPI_EnsureLoaded();
    WinAPI.WaitForSingleObject(thread->Thread, INFINITE);
}

void Thread_Close(THREAD_RECORD* thread)
{
    WinAPI_EnsureLoaded();
    WinAPI.CloseHandle(thread->Thread);
    thread->Thread = nullptr;
}

uint32_t Thread_GetId(const THREAD_RECORD* thread)
{
    return thread->ThreadId;
}

uint32_t Thread_GetCurrentId()
{
    WinAPI_EnsureLoaded();
    return WinAPI.GetCurrentThreadId();
}

void Thread_SleepFor(uint32_t milliseconds)
{
    WinAPI_EnsureLoaded();
    WinAPI.Sleep(milliseconds);
}

int Thread_HasConditions()
{
    WinAPI_EnsureLoaded();
    const FETCHED_ENTRIES& e = Entries();
    return e.Sleep != nullptr && e.Wake != nullptr && e.WakeAll != nullptr ? 1 : 0;
}

void Thread_WaitCondition(CONDITION_RECORD* condition, LOCK_RECORD* lock)
{
    if (!Thread_HasConditions()) return;
    // The wait gives the section up whole: so do the owner and depth, until it is back.
    int depth = lock->Depth;
    uint32_t owner = lock->OwnerThread;
    lock->Depth = 0;
    lock->OwnerThread = 0;
    Entries().Sleep(&condition->Variable, &lock->Section, INFINITE);
    lock->OwnerThread = owner;
    lock->Depth = depth;
}

void Thread_WakeOne(CONDITION_RECORD* condition)
{
    if (Thread_HasConditions()) Entries().Wake(&condition->Variable);
}

void Thread_WakeAll(CONDITION_RECORD* condition)
{
    if (Thread_HasConditions()) Entries().WakeAll(&condition->Variable);
}

} // namespace Harvo
