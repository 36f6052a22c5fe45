// Locks and threads: owner records, recursion, the self-suspending start and
// the wake rule, priorities and closing a running thread.
#include "HvThread.h"
#include "HvWinAPI.h"
#include "../Support/HvTestEntries.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>

using namespace Harvo;

namespace {

struct SHARED {
    LOCK_RECORD Lock;
    std::atomic<int> Stage{0};
    std::atomic<int> Ran{0};
};

void RecordRun(THREAD_RECORD*, void* argument)
{
    static_cast<SHARED*>(argument)->Ran = 1;
}

void EnterAndMark(THREAD_RECORD*, void* argument)
{
    SHARED* shared = static_cast<SHARED*>(argument);
    Thread_EnterLock(&shared->Lock, "other.cpp", 2);
    shared->Stage = 2;
    Thread_LeaveLock(&shared->Lock);
}

void RecordDepth(THREAD_RECORD*, void* argument)
{
    SHARED* shared = static_cast<SHARED*>(argument);
    shared->Ran = 10 + Thread_LockDepthHere(&shared->Lock);
}

void SpinUntilStage(THREAD_RECORD*, void* argument)
{
    SHARED* shared = static_cast<SHARED*>(argument);
    shared->Ran = 1;
    while (shared->Stage != 9) Thread_SleepFor(1);
}

// Wakes a started thread until the wake is reported; false when it never is.
bool WakeUntilReported(THREAD_RECORD* thread)
{
    for (int i = 0; i < 2000; i++) {
        if (Thread_Wake(thread) == 1) return true;
        Thread_SleepFor(0);
    }
    return false;
}

bool WaitFor(const std::atomic<int>& value, int expected)
{
    for (int i = 0; i < 5000 && value != expected; i++) Thread_SleepFor(1);
    return value == expected;
}

} // namespace

TEST(ThreadLock, EnterRecordsOwnerAndCapsThePath)
{
    LOCK_RECORD lock;
    memset(&lock, 0x55, sizeof(lock));
    Thread_InitLock(&lock);
    for (size_t i = 0; i < sizeof(lock.OwnerFile); i++) ASSERT_EQ(0, lock.OwnerFile[i]);
    std::string longPath(600, 'p');
    Thread_EnterLock(&lock, longPath.c_str(), 42);
    EXPECT_EQ(511u, strlen(lock.OwnerFile));
    EXPECT_EQ(std::string(511, 'p'), lock.OwnerFile);
    EXPECT_EQ(42, lock.OwnerLine);
    EXPECT_EQ(Thread_GetCurrentId(), lock.OwnerThread);
    Thread_EnterLock(&lock, "short.cpp", 7);
    EXPECT_STREQ("short.cpp", lock.OwnerFile);
    EXPECT_EQ(7, lock.OwnerLine);
    Thread_LeaveLock(&lock);
    Thread_LeaveLock(&lock);
    Thread_DeleteLock(&lock);
}

// Paths of every length around the block sizes and the cap, at every start
// alignment, are stored whole up to 511 bytes.
TEST(ThreadLock, EnterStoresPathsOfAnyLengthAndAlignment)
{
    LOCK_RECORD lock;
    Thread_InitLock(&lock);
    alignas(16) char buffer[16 + 600 + 16];
    for (size_t length : {0, 1, 2, 14, 15, 16, 17, 31, 32, 33, 47, 48, 49, 509, 510, 511, 512, 513, 540}) {
        for (size_t offset = 0; offset < 16; offset++) {
            memset(buffer, 'x', sizeof(buffer));
            for (size_t i = 0; i < length; i++) buffer[offset + i] = static_cast<char>('a' + (i % 26));
            buffer[offset + length] = 0;
            Thread_EnterLock(&lock, buffer + offset, 1);
            size_t stored = length < 511 ? length : 511;
            ASSERT_EQ(std::string(buffer + offset, stored), lock.OwnerFile) << length << " at offset " << offset;
            Thread_LeaveLock(&lock);
        }
    }
    Thread_DeleteLock(&lock);
}

// Literal paths, a null path, a path in a buffer that changes between enters
// and a lock started again: each enter leaves its own path in the owner field.
TEST(ThreadLock, EnterStoresEachPathInTurn)
{
    static const char First[] = "Source\\Library\\Main\\HvFirst";
    static const char Second[] = "Source\\Library\\Main\\HvSecond";
    char buffer[32] = "buffer.cpp";
    enum { ENTER, RESTART, CHANGE_BUFFER };
    struct STEP {
        int Action;
        const char* Path;
        const char* Expected;
    } steps[] = {
        {ENTER, First, First},   {ENTER, Second, Second},  {ENTER, First, First},     {ENTER, First, First},
        {ENTER, nullptr, ""},    {ENTER, First, First},    {ENTER, buffer, "buffer.cpp"},
        {CHANGE_BUFFER, nullptr, nullptr}, {ENTER, buffer, "changed.cpp"}, {ENTER, First, First},
        {RESTART, nullptr, ""},  {ENTER, First, First},
    };
    LOCK_RECORD lock;
    Thread_InitLock(&lock);
    int index = 0;
    for (const STEP& step : steps) {
        SCOPED_TRACE(index++);
        if (step.Action == CHANGE_BUFFER) {
            strcpy(buffer, "changed.cpp");
            continue;
        }
        if (step.Action == RESTART) {
            Thread_DeleteLock(&lock);
            Thread_InitLock(&lock);
        } else {
            Thread_EnterLock(&lock, step.Path, index);
            Thread_LeaveLock(&lock);
        }
        EXPECT_STREQ(step.Expected, lock.OwnerFile);
    }
    Thread_DeleteLock(&lock);
}

// A path that ends at the last byte of a page followed by one that cannot be
// read is copied whole: the copy reads no byte past the path's zero there.
TEST(ThreadLock, EnterCopiesAPathThatEndsAtAPageEnd)
{
    const size_t page = 4096;
    char* pages = static_cast<char*>(VirtualAlloc(nullptr, 2 * page, MEM_COMMIT, PAGE_READWRITE));
    ASSERT_NE(nullptr, pages);
    DWORD old = 0;
    ASSERT_TRUE(VirtualProtect(pages + page, page, PAGE_NOACCESS, &old));
    LOCK_RECORD lock;
    Thread_InitLock(&lock);
    for (size_t length : {0, 1, 7, 15, 16, 17, 31, 32, 33, 100, 510, 511, 520}) {
        char* path = pages + page - 1 - length;
        for (size_t i = 0; i < length; i++) path[i] = static_cast<char>('a' + (i % 26));
        path[length] = 0;
        Thread_EnterLock(&lock, path, 3);
        size_t stored = length < 511 ? length : 511;
        ASSERT_EQ(std::string(path, stored), lock.OwnerFile) << length;
        Thread_LeaveLock(&lock);
    }
    Thread_DeleteLock(&lock);
    VirtualFree(pages, 0, MEM_RELEASE);
}

// A recursive enter does not block its owner; the lock stays held until the
// last leave, and only then can another thread enter.
TEST(ThreadLock, RecursiveEnterHoldsUntilLastLeave)
{
    SHARED shared;
    Thread_InitLock(&shared.Lock);
    Thread_EnterLock(&shared.Lock, "a.cpp", 1);
    Thread_EnterLock(&shared.Lock, "a.cpp", 2);
    THREAD_RECORD thread = {};
    ASSERT_EQ(0, Thread_Start(&thread, EnterAndMark, &shared));
    ASSERT_TRUE(WakeUntilReported(&thread));
    Thread_LeaveLock(&shared.Lock);
    Thread_SleepFor(50);
    EXPECT_EQ(0, shared.Stage.load());
    Thread_LeaveLock(&shared.Lock);
    EXPECT_TRUE(WaitFor(shared.Stage, 2));
    WinAPI.WaitForSingleObject(thread.Thread, 5000);
    Thread_Close(&thread);
    Thread_DeleteLock(&shared.Lock);
}

// The depth is the caller's own: nested enters count up, another thread
// sees 0 while the owner holds the lock, and the last leave clears it.
TEST(ThreadLock, DepthCountsTheCallersEntersOnly)
{
    SHARED shared;
    Thread_InitLock(&shared.Lock);
    EXPECT_EQ(0, Thread_LockDepthHere(&shared.Lock));
    Thread_EnterLock(&shared.Lock, "a.cpp", 1);
    Thread_EnterLock(&shared.Lock, "a.cpp", 2);
    EXPECT_EQ(2, Thread_LockDepthHere(&shared.Lock));
    THREAD_RECORD thread = {};
    ASSERT_EQ(0, Thread_Start(&thread, RecordDepth, &shared));
    ASSERT_TRUE(WakeUntilReported(&thread));
    EXPECT_TRUE(WaitFor(shared.Ran, 10));
    WinAPI.WaitForSingleObject(thread.Thread, 5000);
    Thread_Close(&thread);
    Thread_LeaveLock(&shared.Lock);
    EXPECT_EQ(1, Thread_LockDepthHere(&shared.Lock));
    Thread_LeaveLock(&shared.Lock);
    EXPECT_EQ(0, Thread_LockDepthHere(&shared.Lock));
    EXPECT_EQ(0u, shared.Lock.OwnerThread);
    Thread_DeleteLock(&shared.Lock);
}

// Threads that find the lock held, briefly or for longer than a waiter keeps
// trying before it blocks, still enter one at a time: every enter sees the
// count as the last leave left it, and the owner fields name the caller.
TEST(ThreadLock, ContendedEntersExcludeEachOther)
{
    struct CONTENDED {
        LOCK_RECORD Lock;
        int Count = 0;
        std::atomic<int> Faults{0};
        int HoldMilliseconds = 0;
    };
    const int Threads = 8, Enters = 20000;
    for (int hold : {0, 1}) {
        CONTENDED shared;
        shared.HoldMilliseconds = hold;
        Thread_InitLock(&shared.Lock);
        THREAD_RECORD threads[Threads] = {};
        auto run = [](THREAD_RECORD*, void* argument) {
            CONTENDED* c = static_cast<CONTENDED*>(argument);
            int enters = c->HoldMilliseconds > 0 ? 20 : Enters;
            for (int i = 0; i < enters; i++) {
                Thread_EnterLock(&c->Lock, "contended.cpp", i);
                int seen = c->Count;
                if (c->Lock.OwnerThread != Thread_GetCurrentId() || c->Lock.OwnerLine != i ||
                    Thread_LockDepthHere(&c->Lock) != 1) {
                    c->Faults++;
                }
                if (c->HoldMilliseconds > 0) Thread_SleepFor(static_cast<uint32_t>(c->HoldMilliseconds));
                c->Count = seen + 1;
                Thread_LeaveLock(&c->Lock);
            }
        };
        for (THREAD_RECORD& thread : threads) ASSERT_EQ(0, Thread_StartRunning(&thread, run, &shared));
        for (THREAD_RECORD& thread : threads) {
            Thread_WaitEnd(&thread);
            Thread_Close(&thread);
        }
        EXPECT_EQ(Threads * (hold > 0 ? 20 : Enters), shared.Count) << "hold " << hold;
        EXPECT_EQ(0, shared.Faults.load()) << "hold " << hold;
        Thread_DeleteLock(&shared.Lock);
    }
}

// Nested enters each leave their own path, line and thread in the owner
// fields and count the depth; another thread stays out at every depth until
// the last leave. A thread that left the lock whole and enters it again holds
// it as firmly as at its first enter.
TEST(ThreadLock, NestedEntersRecordTheirOwnerAndKeepOthersOut)
{
    struct ENTER {
        const char* Path;
        int Line;
    } enters[] = {{"outer.cpp", 10}, {"Source\\Library\\Main\\HvInner", 20}, {nullptr, 30}, {"outer.cpp", 40}};
    for (int round = 0; round < 2; round++) {
        SCOPED_TRACE(round);
        SHARED shared;
        Thread_InitLock(&shared.Lock);
        if (round == 1) {
            Thread_EnterLock(&shared.Lock, "before.cpp", 1);
            Thread_LeaveLock(&shared.Lock);
        }
        int depth = 0;
        for (const ENTER& enter : enters) {
            Thread_EnterLock(&shared.Lock, enter.Path, enter.Line);
            depth++;
            EXPECT_STREQ(enter.Path != nullptr ? enter.Path : "", shared.Lock.OwnerFile) << depth;
            EXPECT_EQ(enter.Line, shared.Lock.OwnerLine) << depth;
            EXPECT_EQ(Thread_GetCurrentId(), shared.Lock.OwnerThread) << depth;
            EXPECT_EQ(depth, Thread_LockDepthHere(&shared.Lock));
        }
        THREAD_RECORD thread = {};
        ASSERT_EQ(0, Thread_Start(&thread, EnterAndMark, &shared));
        ASSERT_TRUE(WakeUntilReported(&thread));
        for (; depth > 0; depth--) {
            Thread_SleepFor(20);
            EXPECT_EQ(0, shared.Stage.load()) << "entered beside the owner at depth " << depth;
            EXPECT_EQ(40, shared.Lock.OwnerLine) << "a leave keeps the owner fields";
            Thread_LeaveLock(&shared.Lock);
        }
        EXPECT_TRUE(WaitFor(shared.Stage, 2));
        EXPECT_EQ(2, shared.Lock.OwnerLine);
        WinAPI.WaitForSingleObject(thread.Thread, 5000);
        Thread_Close(&thread);
        Thread_DeleteLock(&shared.Lock);
    }
}

TEST(ThreadStart, ProcedureWaitsForTheWake)
{
    SHARED shared;
    THREAD_RECORD thread = {};
    ASSERT_EQ(0, Thread_Start(&thread, RecordRun, &shared));
    EXPECT_EQ(1, Thread_IsValid(&thread));
    EXPECT_NE(0u, Thread_GetId(&thread));
    EXPECT_NE(Thread_GetCurrentId(), Thread_GetId(&thread));
    Thread_SleepFor(50);
    EXPECT_EQ(0, shared.Ran.load());
    ASSERT_TRUE(WakeUntilReported(&thread));
    EXPECT_TRUE(WaitFor(shared.Ran, 1));
    EXPECT_EQ(WAIT_OBJECT_0, WinAPI.WaitForSingleObject(thread.Thread, 5000));
    Thread_Close(&thread);
    EXPECT_EQ(0, Thread_IsValid(&thread));
}

HANDLE WINAPI RefuseThread(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE, LPVOID, DWORD, LPDWORD)
{
    return nullptr;
}

// A record whose thread cannot be made keeps no id of an earlier use, which could name another thread.
TEST(ThreadStart, ARefusedCreationLeavesNoId)
{
    WinAPI_EnsureLoaded();
    THREAD_RECORD thread = {};
    thread.ThreadId = Thread_GetCurrentId();
    HarvoTest::ScopedEntry<decltype(WinAPI.CreateThread)> refused(WinAPI.CreateThread, RefuseThread);
    EXPECT_EQ(-1, Thread_Start(&thread, RecordRun, nullptr));
    EXPECT_EQ(0u, Thread_GetId(&thread));
}

TEST(ThreadStart, WakeOfARunningThreadIsNotReported)
{
    SHARED shared;
    THREAD_RECORD thread = {};
    ASSERT_EQ(0, Thread_Start(&thread, SpinUntilStage, &shared));
    ASSERT_TRUE(WakeUntilReported(&thread));
    ASSERT_TRUE(WaitFor(shared.Ran, 1));
    EXPECT_EQ(0, Thread_Wake(&thread));
    int before = WinAPI.GetThreadPriority(thread.Thread);
    for (int level : {4, -1, 100}) {
        Thread_SetPriority(&thread, level);
        EXPECT_EQ(before, WinAPI.GetThreadPriority(thread.Thread)) << level;
    }
    struct CASE {
        int Level, Priority;
    } levels[] = {{0, THREAD_PRIORITY_LOWEST}, {1, THREAD_PRIORITY_BELOW_NORMAL}, {2, THREAD_PRIORITY_NORMAL},
                  {3, THREAD_PRIORITY_HIGHEST}};
    for (const CASE& c : levels) {
        Thread_SetPriority(&thread, c.Level);
        EXPECT_EQ(c.Priority, WinAPI.GetThreadPriority(thread.Thread)) << c.Level;
    }
    // Closing the handle neither waits for nor ends the thread.
    HANDLE copy = nullptr;
    DuplicateHandle(GetCurrentProcess(), thread.Thread, GetCurrentProcess(), &copy, 0, FALSE, DUPLICATE_SAME_ACCESS);
    Thread_Close(&thread);
    EXPECT_EQ(0, Thread_IsValid(&thread));
    EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WinAPI.WaitForSingleObject(copy, 20));
    shared.Stage = 9;
    EXPECT_EQ(WAIT_OBJECT_0, WinAPI.WaitForSingleObject(copy, 5000));
    CloseHandle(copy);
}
