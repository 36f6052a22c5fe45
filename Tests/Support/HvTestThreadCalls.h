// Which thread calls the methods of a COM object (a device or a device
// context): the object's method table swapped for a copy whose hooked entries
// note the caller's thread first, put back when the recorder goes; the swap
// itself serves other replaced entries too.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstring>
#include <vector>

namespace HarvoTest {

// The table index of a virtual method, read from its member pointer (1 + the byte offset in this ABI).
template <typename M>
size_t MethodIndex(M method)
{
    uintptr_t raw = 0;
    std::memcpy(&raw, &method, sizeof raw);
    return (raw - 1) / sizeof(void*);
}

// Hooked calls made while a recorder is in: how many, and the name of the last made off the main thread.
struct THREAD_CALLS {
    DWORD MainThread;
    std::atomic<int> Count;
    std::atomic<int> OffMainThread;
    const char* LastOffMainThread;
    void* const* Original;
};

inline THREAD_CALLS& ThreadCalls()
{
    static THREAD_CALLS calls;
    return calls;
}

inline void NoteThreadCall(const char* name)
{
    THREAD_CALLS& calls = ThreadCalls();
    calls.Count++;
    if (GetCurrentThreadId() == calls.MainThread) return;
    calls.OffMainThread++;
    calls.LastOffMainThread = name;
}

template <typename M, M METHOD>
struct THREAD_HOOK;

template <typename I, typename R, typename... A, R (STDMETHODCALLTYPE I::*METHOD)(A...)>
struct THREAD_HOOK<R (STDMETHODCALLTYPE I::*)(A...), METHOD> {
    typedef R(STDMETHODCALLTYPE* ENTRY)(I*, A...);
    static const char* Name;

    static R STDMETHODCALLTYPE Call(I* self, A... args)
    {
        NoteThreadCall(Name);
        return reinterpret_cast<ENTRY>(ThreadCalls().Original[MethodIndex(METHOD)])(self, args...);
    }
};

template <typename I, typename R, typename... A, R (STDMETHODCALLTYPE I::*METHOD)(A...)>
const char* THREAD_HOOK<R (STDMETHODCALLTYPE I::*)(A...), METHOD>::Name = nullptr;

// A copy of the first entries of a COM object's method table, some of them replaced, in force from Start
// until it goes, when the object's own table is put back.
class METHOD_TABLE_SWAP {
public:
    METHOD_TABLE_SWAP(void* object, size_t entries) : Object(object), Real(*static_cast<void* const**>(object))
    {
        Table.assign(Real, Real + entries);
    }

    METHOD_TABLE_SWAP(const METHOD_TABLE_SWAP&) = delete;
    METHOD_TABLE_SWAP& operator=(const METHOD_TABLE_SWAP&) = delete;

    ~METHOD_TABLE_SWAP() { *static_cast<void* const**>(Object) = Real; }

    template <typename M>
    void Replace(M method, void* entry)
    {
        Table[MethodIndex(method)] = entry;
    }

    void Start() { *static_cast<void**>(Object) = Table.data(); }

    void* const* Original() const { return Real; }

private:
    void* Object;
    void* const* Real;
    std::vector<void*> Table;
};

// Copies the first entries of the object's table; Hook the methods to note, then Start.
class THREAD_CALL_RECORDER : public METHOD_TABLE_SWAP {
public:
    THREAD_CALL_RECORDER(void* object, size_t entries) : METHOD_TABLE_SWAP(object, entries)
    {
        THREAD_CALLS& calls = ThreadCalls();
        calls.MainThread = GetCurrentThreadId();
        calls.Count = 0;
        calls.OffMainThread = 0;
        calls.LastOffMainThread = "";
        calls.Original = Original();
    }

    template <typename M, M METHOD>
    void Hook(const char* name)
    {
        THREAD_HOOK<M, METHOD>::Name = name;
        Replace(METHOD, reinterpret_cast<void*>(&THREAD_HOOK<M, METHOD>::Call));
    }
};

} // namespace HarvoTest

// Hooks one method of the interface in the recorder.
#define HV_HOOK_THREAD_CALL(recorder, Interface, name) \
    (recorder).Hook<decltype(&Interface::name), &Interface::name>(#name)
