// Locks and threads over the Windows critical sections and threads, called
// through the entry-point table.
// Calls: only the base modules.
#include "../HvThread.h"
#include "HvWinAPI.h"

#include <emmintrin.h>

#include <cstring>

extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace Harvo {

namespace {

constexpr size_t OWNER_PATH_LIMIT = sizeof(LOCK_RECORD::OwnerFile) - 1;
constexpr int ENTER_TRIES = 4;
constexpr int ENTER_PAUSES = 16;
constexpr int ENTER_YIELDS = 1024;

// The bytes 0 to count-1 of from, the last 16 of them in one step when there are as many.
void CopyTail(char* to, const char* from, size_t count)
{
    if (count < 16) {
        for (size_t i = 0; i < count; i++) to[i] = from[i];
        return;
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + count - 16),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + count - 16)));
}

// Copies the path, at most 511 bytes, and a zero after them, finding its end as
// it copies, 16 bytes a step: an enter with a path the lock does not hold yet
// copies it, and a length scan followed by the C runtime's memcpy cost more
// than the rest of the enter. A step's read never crosses into the next page (where the path
// cannot go on once its end lies before it); near a page end or the cap the
// bytes go one by one.
__attribute__((no_sanitize_address)) void CopyOwnerPath(char* to, const char* from)
{
    size_t at = 0;
    while (at + 16 <= OWNER_PATH_LIMIT && (reinterpret_cast<uintptr_t>(from + at) & 4095) <= 4096 - 16) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + at));
        unsigned zeros = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_setzero_si128())));
        if (zeros != 0) {
            size_t end = at + static_cast<size_t>(__builtin_ctz(zeros));
            CopyTail(to, from, end);
            to[end] = 0;
            return;
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + at), bytes);
        at += 16;
    }
    while (at < OWNER_PATH_LIMIT && from[at] != 0) {
        to[at] = from[at];
        at++;
    }
    to[at] = 0;
}

// A thread that finds the section held tries again for a while before it
// blocks: a blocked thread sleeps and waits for a wake of some microseconds,
// many times the hold of a lock such as the allocator's, and while one waits
// every leave must hand the section to it. Between tries it pauses while the
// section has an owner, so that it does not take the section's line from the
// holder; then it gives up its time slice, over and over, for a holder that
// waits for a processor (more threads than processors), and blocks only when
// the section stays held that long (about a millisecond).
void EnterSection(CRITICAL_SECTION* section)
{
    for (int tries = 0; tries < ENTER_TRIES; tries++) {
        if (WinAPI.TryEnterCriticalSection(section)) return;
        for (int i = 0; i < ENTER_PAUSES && *static_cast<void* volatile*>(&section->OwningThread) != nullptr; i++) {
            _mm_pause();
        }
    }
    for (int yields = 0; yields < ENTER_YIELDS; yields++) {
        WinAPI.Sleep(0);
        if (WinAPI.TryEnterCriticalSection(section)) return;
    }
    WinAPI.EnterCriticalSection(section);
}

// The program's read-only data, where the literals lie that callers pass as
// their paths: text there cannot change between two enters.
struct READ_ONLY_RANGE {
    uintptr_t Start;
    uintptr_t End;
};

READ_ONLY_RANGE FindReadOnlyData()
{
    const char* base = reinterpret_cast<const char*>(&__ImageBase);
    const IMAGE_NT_HEADERS* headers = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + __ImageBase.e_lfanew);
    const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(headers);
    for (int i = 0; i < headers->FileHeader.NumberOfSections; i++, section++) {
        if (memcmp(section->Name, ".rdata", 7) != 0 || (section->Characteristics & IMAGE_SCN_MEM_WRITE)) continue;
        uintptr_t start = reinterpret_cast<uintptr_t>(base + section->VirtualAddress);
        return {start, start + section->Misc.VirtualSize};
    }
    return {0, 0};
}

bool IsConstantText(const char* text)
{
    static const READ_ONLY_RANGE range = FindReadOnlyData();
    uintptr_t at = reinterpret_cast<uintptr_t>(text);
    return at >= range.Start && at < range.End;
}

void StoreOwnerPath(LOCK_RECORD* lock, const char* file)
{
    if (file == nullptr) {
        lock->OwnerFile[0] = 0;
        lock->OwnerSource = nullptr;
        return;
    }
    if (file == lock->OwnerSource) return;
    CopyOwnerPath(lock->OwnerFile, file);
    lock->OwnerSource = IsConstantText(file) ? file : nullptr;
}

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
    // The creation call writes the id straight into the record; a failed one leaves no old id there.
    thread->ThreadId = 0;
    static_assert(sizeof(DWORD) == sizeof(thread->ThreadId), "the id field holds a DWORD");
    thread->Thread = WinAPI.CreateThread(nullptr, 0, entry, thread, 0, reinterpret_cast<DWORD*>(&thread->ThreadId));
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

// The owner thread is read outside the lock (by a thread asking whether it
// holds it), so it is read and written as one word.
inline uint32_t OwnerOf(const LOCK_RECORD* lock)
{
    return __atomic_load_n(&lock->OwnerThread, __ATOMIC_RELAXED);
}

inline void SetOwner(LOCK_RECORD* lock, uint32_t thread)
{
    __atomic_store_n(&lock->OwnerThread, thread, __ATOMIC_RELAXED);
}

} // namespace

int Thread_InitLock(LOCK_RECORD* lock)
{
    WinAPI_EnsureLoaded();
    WinAPI.InitializeCriticalSection(&lock->Section);
    memset(lock->OwnerFile, 0, sizeof(lock->OwnerFile));
    lock->OwnerSource = nullptr;
    SetOwner(lock, 0);
    lock->Depth = 0;
    return 0;
}

int Thread_DeleteLock(LOCK_RECORD* lock)
{
    WinAPI_EnsureLoaded();
    WinAPI.DeleteCriticalSection(&lock->Section);
    return 0;
}

// The section is entered once per holding, by the first enter; the depth
// counts the enters inside it. So an enter by the thread that holds the lock
// (the owner field names only a holder, and a thread finds its own id there
// only while it holds the lock) and all its leaves but the last skip the
// section, whose calls cost most of a lock round trip: the heap's growth and
// hand-back run their enters inside the heap's own.
int Thread_EnterLock(LOCK_RECORD* lock, const char* file, int line)
{
    WinAPI_EnsureLoaded();
    uint32_t thread = WinAPI.GetCurrentThreadId();
    if (OwnerOf(lock) != thread) EnterSection(&lock->Section);
    StoreOwnerPath(lock, file);
    lock->OwnerLine = line;
    SetOwner(lock, thread);
    lock->Depth = lock->Depth + 1;
    return 0;
}

int Thread_LeaveLock(LOCK_RECORD* lock)
{
    WinAPI_EnsureLoaded();
    lock->Depth = lock->Depth - 1;
    if (lock->Depth != 0) return 0;
    SetOwner(lock, 0);
    WinAPI.LeaveCriticalSection(&lock->Section);
    return 0;
}

int Thread_LockDepthHere(const LOCK_RECORD* lock)
{
    WinAPI_EnsureLoaded();
    return OwnerOf(lock) == WinAPI.GetCurrentThreadId() ? lock->Depth : 0;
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
    uint32_t owner = OwnerOf(lock);
    lock->Depth = 0;
    SetOwner(lock, 0);
    Entries().Sleep(&condition->Variable, &lock->Section, INFINITE);
    SetOwner(lock, owner);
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
