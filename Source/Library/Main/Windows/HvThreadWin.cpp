// Locks and threads over the Windows critical sections and threads, called
// through the entry-point table.
#include "../HvThread.h"
#include "HvWinAPI.h"

#include <cstring>

namespace Harvo {

namespace {

DWORD WINAPI Thread_Entry(void* parameter)
{
    THREAD_RECORD* thread = static_cast<THREAD_RECORD*>(parameter);
    Thread_SuspendSelf();
    thread->Procedure(thread, thread->Argument);
    WinAPI.ExitThread(0);
    return 0;
}

} // namespace

int Thread_InitLock(LOCK_RECORD* lock)
{
    WinAPI_EnsureLoaded();
    WinAPI.InitializeCriticalSection(&lock->Section);
    memset(lock->OwnerFile, 0, sizeof(lock->OwnerFile));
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
    size_t length = file != nullptr ? strnlen(file, sizeof(lock->OwnerFile) - 1) : 0;
    memcpy(lock->OwnerFile, file, length);
    lock->OwnerFile[length] = 0;
    lock->OwnerLine = line;
    lock->OwnerThread = thread;
    return 0;
}

int Thread_LeaveLock(LOCK_RECORD* lock)
{
    WinAPI_EnsureLoaded();
    WinAPI.LeaveCriticalSection(&lock->Section);
    return 0;
}

int Thread_Start(THREAD_RECORD* thread, THREAD_PROCEDURE procedure, void* argument)
{
    WinAPI_EnsureLoaded();
    thread->Procedure = procedure;
    thread->Argument = argument;
    DWORD id = 0;
    thread->Thread = WinAPI.CreateThread(nullptr, 0, Thread_Entry, thread, 0, &id);
    thread->ThreadId = id;
    return thread->Thread != nullptr ? 0 : -1;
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

} // namespace Harvo
