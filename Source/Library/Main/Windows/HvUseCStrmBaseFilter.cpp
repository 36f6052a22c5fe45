// The library's DirectShow filter base classes (see the header). Objects
// live in library memory; the filters' state is guarded by the filter lock,
// a renderer's streaming state by its render lock.
// Calls: ../HvClock.
#include "HvWinAPI.h"

#include <cstring>

#include "../HvClock.h"
#include "../HvMemory.h"
#include "HvUseCStrmBaseFilter.h"

namespace Harvo {

namespace {

// The longest a streaming thread sleeps before it looks at the state again.
constexpr DWORD STREAM_WAKE_MS = 1000;
// Reference time counts in units of 100 ns, which makes ten million to the second. It is 64 bits
// wide so that products with it do not overflow an int.
constexpr LONGLONG UNITS = 10000000;

// Copies at most capacity - 1 characters and terminates the result in each case; a null source
// gives an empty name. With capacity 4, "Input" becomes "Inp". The capacity must be at least 1.
void CopyName(wchar_t* to, size_t capacity, const wchar_t* from)
{
    size_t i = 0;
    for (; from != nullptr && from[i] != 0 && i + 1 < capacity; i++) to[i] = from[i];
    to[i] = 0;
}

bool NamesEqual(const wchar_t* a, const wchar_t* b)
{
    for (; *a != 0 && *a == *b; a++, b++) {
    }
    // The loop stops at the first difference or at the end of the first string. The characters
    // there are equal only if both strings ended together, so "In" does not match "Input". Case
    // matters.
    return *a == *b;
}

// GUID_NULL stands for "not specified" in a media type. Connect tries a type as it is only when
// none of the three ids is left open.
bool FullySpecified(const AM_MEDIA_TYPE& type)
{
    return type.majortype != GUID_NULL && type.subtype != GUID_NULL && type.formattype != GUID_NULL;
}

HANDLE NewEvent(BOOL manualReset)
{
    // The event is unnamed and starts unsignalled. Manual-reset events stay set until reset and
    // wake all waiters; the others wake one waiter and clear themselves.
    return WinAPI.CreateEventA(nullptr, manualReset, FALSE, nullptr);
}

void CloseEvent(HANDLE event)
{
    if (event != nullptr) WinAPI.CloseHandle(event);
}

} // namespace

// ---- Library memory

void* K_CLibraryAlloc::operator new(size_t size, const std::nothrow_t&) noexcept
{
    // Objects start out zero-filled. Being noexcept, this form lets the new expression yield null
    // instead of running a constructor on a failed allocation, so callers test the result.
    return Memory_AllocZero(size, HV_HERE);
}

void K_CLibraryAlloc::operator delete(void* block) noexcept
{
    if (block != nullptr) Memory_Free(block);
}

void K_CLibraryAlloc::operator delete(void* block, const std::nothrow_t&) noexcept
{
    // The counterpart of the nothrow new, which the language calls if a constructor throws during
    // such a new expression.
    if (block != nullptr) Memory_Free(block);
}

// ---- K_CUnknown

K_CUnknown::K_CUnknown(const wchar_t* name, IUnknown* outer)
    : ObjectName(name),
      Owner(outer != nullptr ? outer : reinterpret_cast<IUnknown*>(static_cast<K_INonDelegatingUnknown*>(this))),
      RefCount(0)
{
}

// Answers IUnknown with the non-delegating interface, cast to IUnknown. This works because both
// begin with the same three virtual functions in the same order. An outer object thus gets the
// real counter, while other interfaces count on the owner.
HRESULT K_CUnknown::NonDelegatingQueryInterface(REFIID id, void** out)
{
    if (out == nullptr) return E_POINTER;
    if (id == __uuidof(IUnknown)) {
        return K_GetInterface(reinterpret_cast<IUnknown*>(static_cast<K_INonDelegatingUnknown*>(this)), out);
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG K_CUnknown::NonDelegatingAddRef()
{
    return static_cast<ULONG>(InterlockedIncrement(&RefCount));
}

ULONG K_CUnknown::NonDelegatingRelease()
{
    // A new object starts with a count of 0, so whoever creates one must call NonDelegatingAddRef
    // once before a release. The result of the decrement is kept because RefCount may change on
    // another thread.
    LONG count = InterlockedDecrement(&RefCount);
    if (count != 0) return static_cast<ULONG>(count);
    // Guard against a release from inside the destructor.
    RefCount = 1;
    // With the count at 1, an AddRef and Release pair made while the destructor runs goes to 2 and
    // back to 1, and so does not delete the object a second time.
    delete this;
    return 0;
}

HRESULT K_GetInterface(IUnknown* object, void** out)
{
    *out = object;
    // The reference is taken through the interface that is handed out, so for an aggregated object
    // or a pin it is counted where that interface counts.
    object->AddRef();
    return S_OK;
}

// ---- Media types

HRESULT K_CopyMediaType(AM_MEDIA_TYPE* to, const AM_MEDIA_TYPE* from)
{
    *to = *from;
    // The struct copy above has duplicated the source's pointer. It is cleared before the
    // allocation so that a failure cannot leave two types owning one format block. Whatever the
    // target held before is overwritten without being freed.
    to->pbFormat = nullptr;
    to->cbFormat = 0;
    if (from->cbFormat != 0 && from->pbFormat != nullptr) {
        to->pbFormat = static_cast<BYTE*>(WinAPI.CoTaskMemAlloc(from->cbFormat));
        if (to->pbFormat == nullptr) {
            // No reference has been taken yet, so the pointer must not remain in the target, where
            // a later free would release it.
            to->pUnk = nullptr;
            return E_OUTOFMEMORY;
        }
        memcpy(to->pbFormat, from->pbFormat, from->cbFormat);
        to->cbFormat = from->cbFormat;
    }
    // The copy owns its own reference to pUnk, matched by the release in K_FreeMediaType.
    if (to->pUnk != nullptr) to->pUnk->AddRef();
    return S_OK;
}

// Frees what the type points to and leaves the struct itself. The pointers are cleared, so a
// second call does nothing.
void K_FreeMediaType(AM_MEDIA_TYPE* type)
{
    if (type->pbFormat != nullptr) WinAPI.CoTaskMemFree(type->pbFormat);
    type->pbFormat = nullptr;
    type->cbFormat = 0;
    K_ReleaseAndNull(type->pUnk);
}

// For types that were themselves allocated with CoTaskMemAlloc, such as those of K_CreateMediaType
// or an enumerator. A type on the stack or inside an object takes K_FreeMediaType instead.
void K_DeleteMediaType(AM_MEDIA_TYPE* type)
{
    if (type == nullptr) return;
    K_FreeMediaType(type);
    WinAPI.CoTaskMemFree(type);
}

AM_MEDIA_TYPE* K_CreateMediaType(const AM_MEDIA_TYPE* from)
{
    AM_MEDIA_TYPE* type = static_cast<AM_MEDIA_TYPE*>(WinAPI.CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
    if (type == nullptr) return nullptr;
    if (FAILED(K_CopyMediaType(type, from))) {
        // K_CopyMediaType leaves nothing owned behind when it fails, so freeing the bare struct is
        // enough.
        WinAPI.CoTaskMemFree(type);
        return nullptr;
    }
    return type;
}

K_CMediaType::K_CMediaType()
{
    // The pointers must be null before anything else runs, because Set and the destructor free
    // whatever they find there.
    memset(static_cast<AM_MEDIA_TYPE*>(this), 0, sizeof(AM_MEDIA_TYPE));
    lSampleSize = 1;
    bFixedSizeSamples = TRUE;
}

K_CMediaType::K_CMediaType(const K_CMediaType& other) : K_CMediaType()
{
    // The default constructor has run first, so Set finds valid empty fields to free. A failed
    // copy leaves an empty type, as a constructor has no result to return.
    Set(other);
}

K_CMediaType::~K_CMediaType()
{
    K_FreeMediaType(this);
}

K_CMediaType& K_CMediaType::operator=(const K_CMediaType& other)
{
    if (&other != this) Set(other);
    return *this;
}

HRESULT K_CMediaType::Set(const AM_MEDIA_TYPE& other)
{
    // Without this test a self-assignment would free the format block and then try to copy from
    // it.
    if (&other == this) return S_OK;
    K_FreeMediaType(this);
    HRESULT hr = K_CopyMediaType(this, &other);
    // The failed copy has already taken over the ids of the source. Resetting avoids a type that
    // names a format but has no format block.
    if (FAILED(hr)) Reset();
    return hr;
}

HRESULT K_CMediaType::AllocFormat(ULONG bytes)
{
    if (pbFormat != nullptr) WinAPI.CoTaskMemFree(pbFormat);
    // The size is 0 until the new block exists, so a failure leaves pointer and size in agreement.
    // The old format is lost in either case.
    cbFormat = 0;
    pbFormat = static_cast<BYTE*>(WinAPI.CoTaskMemAlloc(bytes));
    if (pbFormat == nullptr) return E_OUTOFMEMORY;
    memset(pbFormat, 0, bytes);
    cbFormat = bytes;
    return S_OK;
}

void K_CMediaType::Reset()
{
    K_FreeMediaType(this);
    memset(static_cast<AM_MEDIA_TYPE*>(this), 0, sizeof(AM_MEDIA_TYPE));
    lSampleSize = 1;
    bFixedSizeSamples = TRUE;
}

// The pattern's major type, subtype and format type, where given, are this type's.
bool K_CMediaType::MatchesPartial(const AM_MEDIA_TYPE& pattern) const
{
    // GUID_NULL in the pattern matches anything. A pattern with only the audio major type set
    // therefore accepts each audio subtype and format.
    if (pattern.majortype != GUID_NULL && pattern.majortype != majortype) return false;
    if (pattern.subtype != GUID_NULL && pattern.subtype != subtype) return false;
    if (pattern.formattype == GUID_NULL) return true;
    // Once the pattern names a format type, its format block has to match byte for byte, and the
    // sizes are compared first to keep memcmp within both blocks.
    if (pattern.formattype != formattype || pattern.cbFormat != cbFormat) return false;
    return cbFormat == 0 || memcmp(pattern.pbFormat, pbFormat, cbFormat) == 0;
}

// ---- Locks

K_CCritSec::K_CCritSec()
{
    // The critical section functions are reached through the WinAPI table, so the table has to be
    // loaded before the first lock is built.
    WinAPI_EnsureLoaded();
    WinAPI.InitializeCriticalSection(&Section);
}

K_CCritSec::~K_CCritSec()
{
    WinAPI.DeleteCriticalSection(&Section);
}

void K_CCritSec::Lock()
{
    // A critical section may be entered again by the thread that holds it. The code relies on
    // this, for example when Run calls Pause or when a locked stream is read.
    WinAPI.EnterCriticalSection(&Section);
}

void K_CCritSec::Unlock()
{
    WinAPI.LeaveCriticalSection(&Section);
}

// ---- Enumerators

K_CEnumPins::K_CEnumPins(K_CBaseFilter* filter, int position) : Filter(filter), Position(position), RefCount(1)
{
    // The enumerator keeps the whole filter alive, since it refers to the filter's pins by
    // position and asks for them on each call. Its own count starts at 1, which is the caller's
    // reference.
    Filter->GetOwner()->AddRef();
}

K_CEnumPins::~K_CEnumPins()
{
    Filter->GetOwner()->Release();
}

HRESULT K_CEnumPins::QueryInterface(REFIID id, void** out)
{
    if (out == nullptr) return E_POINTER;
    if (id == __uuidof(IUnknown) || id == __uuidof(IEnumPins)) return K_GetInterface(this, out);
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG K_CEnumPins::AddRef()
{
    return static_cast<ULONG>(InterlockedIncrement(&RefCount));
}

ULONG K_CEnumPins::Release()
{
    LONG count = InterlockedDecrement(&RefCount);
    if (count == 0) delete this;
    // The count is returned from the local variable because the object may be gone by now.
    return static_cast<ULONG>(count);
}

HRESULT K_CEnumPins::Next(ULONG count, IPin** pins, ULONG* fetched)
{
    // The caller may omit the fetched count only when asking for one pin, where the result code
    // alone tells whether it came.
    if (pins == nullptr || (count > 1 && fetched == nullptr)) return E_POINTER;
    ULONG done = 0;
    for (; done < count && Position < Filter->GetPinCount(); done++, Position++) {
        pins[done] = Filter->GetPin(Position);
        // Each pin returned carries a reference that the caller has to release.
        pins[done]->AddRef();
    }
    if (fetched != nullptr) *fetched = done;
    // S_FALSE means fewer pins than requested; those that were found are still valid. With two
    // pins, a request for 3 from the start yields 2 and S_FALSE.
    return done == count ? S_OK : S_FALSE;
}

HRESULT K_CEnumPins::Skip(ULONG count)
{
    int left = Filter->GetPinCount() - Position;
    // A skip beyond the last pin changes nothing: with two pins and position 1, skipping 2 returns
    // S_FALSE and the position stays 1.
    if (static_cast<int>(count) > left) return S_FALSE;
    Position += static_cast<int>(count);
    return S_OK;
}

HRESULT K_CEnumPins::Reset()
{
    Position = 0;
    return S_OK;
}

HRESULT K_CEnumPins::Clone(IEnumPins** out)
{
    if (out == nullptr) return E_POINTER;
    *out = new (std::nothrow) K_CEnumPins(Filter, Position);
    return *out != nullptr ? S_OK : E_OUTOFMEMORY;
}

K_CEnumMediaTypes::K_CEnumMediaTypes(K_CBasePin* pin, int position) : Pin(pin), Position(position), RefCount(1)
{
    // A pin passes its references on to its filter's owner, so this too keeps the filter alive.
    Pin->AddRef();
}

K_CEnumMediaTypes::~K_CEnumMediaTypes()
{
    Pin->Release();
}

HRESULT K_CEnumMediaTypes::QueryInterface(REFIID id, void** out)
{
    if (out == nullptr) return E_POINTER;
    if (id == __uuidof(IUnknown) || id == __uuidof(IEnumMediaTypes)) return K_GetInterface(this, out);
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG K_CEnumMediaTypes::AddRef()
{
    return static_cast<ULONG>(InterlockedIncrement(&RefCount));
}

ULONG K_CEnumMediaTypes::Release()
{
    LONG count = InterlockedDecrement(&RefCount);
    if (count == 0) delete this;
    return static_cast<ULONG>(count);
}

HRESULT K_CEnumMediaTypes::Next(ULONG count, AM_MEDIA_TYPE** types, ULONG* fetched)
{
    if (types == nullptr || (count > 1 && fetched == nullptr)) return E_POINTER;
    ULONG done = 0;
    while (done < count) {
        K_CMediaType type;
        // The pin decides how many types there are: any result other than S_OK ends the list. The
        // position advances only after a type has been copied, so a failed copy can be asked for
        // again.
        if (Pin->GetMediaType(Position, &type) != S_OK) break;
        // The caller receives an allocated copy and frees it with K_DeleteMediaType or its
        // equivalent, since the local type ends with this pass.
        types[done] = K_CreateMediaType(&type);
        if (types[done] == nullptr) break;
        done++;
        Position++;
    }
    if (fetched != nullptr) *fetched = done;
    return done == count ? S_OK : S_FALSE;
}

HRESULT K_CEnumMediaTypes::Skip(ULONG count)
{
    // Unlike the pin enumerator, this one moves as it goes. When the types run out, the position
    // stays at the first one that does not exist.
    for (ULONG i = 0; i < count; i++, Position++) {
        K_CMediaType type;
        if (Pin->GetMediaType(Position, &type) != S_OK) return S_FALSE;
    }
    return S_OK;
}

HRESULT K_CEnumMediaTypes::Reset()
{
    Position = 0;
    return S_OK;
}

HRESULT K_CEnumMediaTypes::Clone(IEnumMediaTypes** out)
{
    if (out == nullptr) return E_POINTER;
    *out = new (std::nothrow) K_CEnumMediaTypes(Pin, Position);
    return *out != nullptr ? S_OK : E_OUTOFMEMORY;
}

// ---- K_CBaseFilter

K_CBaseFilter::K_CBaseFilter(const wchar_t* name, IUnknown* outer, K_CCritSec* lock, REFCLSID classId)
    : K_CUnknown(name, outer), FilterLock(lock), State(State_Stopped), Clock(nullptr), StartTime(0), Graph(nullptr),
      EventSink(nullptr), ClassId(classId)
{
    GraphName[0] = 0;
}

K_CBaseFilter::~K_CBaseFilter()
{
    // The clock is the one outside object the filter holds a reference to; the graph and the event
    // sink are kept without one.
    K_ReleaseAndNull(Clock);
}

HRESULT K_CBaseFilter::NonDelegatingQueryInterface(REFIID id, void** out)
{
    if (out == nullptr) return E_POINTER;
    // IBaseFilter derives from IMediaFilter and that from IPersist, so one pointer serves all
    // three.
    if (id == __uuidof(IBaseFilter) || id == __uuidof(IMediaFilter) || id == __uuidof(IPersist)) {
        return K_GetInterface(static_cast<IBaseFilter*>(this), out);
    }
    if (id == __uuidof(IAMFilterMiscFlags)) return K_GetInterface(static_cast<IAMFilterMiscFlags*>(this), out);
    return K_CUnknown::NonDelegatingQueryInterface(id, out);
}

HRESULT K_CBaseFilter::GetClassID(CLSID* out)
{
    if (out == nullptr) return E_POINTER;
    *out = ClassId;
    return S_OK;
}

HRESULT K_CBaseFilter::Stop()
{
    K_CAutoLock lock(FilterLock);
    HRESULT result = S_OK;
    // Inactive is harmless twice, so a derived filter may set the state first.
    for (int i = 0; i < GetPinCount(); i++) {
        K_CBasePin* pin = GetPin(i);
        // Unconnected pins are passed over: they were not activated by Pause, and an output pin
        // without an allocator would report an error.
        if (pin->IsConnected()) {
            HRESULT hr = pin->Inactive();
            // The first failure is remembered, but the remaining pins are still made inactive and
            // the state still becomes stopped.
            if (FAILED(hr) && SUCCEEDED(result)) result = hr;
        }
    }
    State = State_Stopped;
    return result;
}

HRESULT K_CBaseFilter::Pause()
{
    K_CAutoLock lock(FilterLock);
    // Pins are activated only on the way out of the stopped state. Going from running to paused
    // leaves allocators committed and the stream intact.
    if (State == State_Stopped) {
        for (int i = 0; i < GetPinCount(); i++) {
            K_CBasePin* pin = GetPin(i);
            if (!pin->IsConnected()) continue;
            HRESULT hr = pin->Active();
            // The filter stays in the stopped state when a pin refuses, as the state is written
            // only after the loop.
            if (FAILED(hr)) return hr;
        }
    }
    State = State_Paused;
    return S_OK;
}

HRESULT K_CBaseFilter::Run(REFERENCE_TIME start)
{
    K_CAutoLock lock(FilterLock);
    // The start time is what sample times are relative to: a sample stamped 0 is due when the
    // clock shows exactly this value.
    StartTime = start;
    if (State == State_Stopped) {
        // Pause is virtual, so a derived filter's own preparation also runs when the graph goes
        // straight from stopped to running. The nested locking is fine, as the same thread holds
        // the lock.
        HRESULT hr = Pause();
        if (FAILED(hr)) return hr;
    }
    State = State_Running;
    return S_OK;
}

HRESULT K_CBaseFilter::GetState(DWORD /*timeoutMs*/, FILTER_STATE* state)
{
    if (state == nullptr) return E_POINTER;
    *state = State;
    return S_OK;
}

HRESULT K_CBaseFilter::SetSyncSource(IReferenceClock* clock)
{
    K_CAutoLock lock(FilterLock);
    // The new clock is referenced before the old one is released, so setting the same clock again
    // cannot destroy it in between.
    if (clock != nullptr) clock->AddRef();
    K_ReleaseAndNull(Clock);
    Clock = clock;
    return S_OK;
}

HRESULT K_CBaseFilter::GetSyncSource(IReferenceClock** clock)
{
    if (clock == nullptr) return E_POINTER;
    K_CAutoLock lock(FilterLock);
    *clock = Clock;
    if (Clock != nullptr) Clock->AddRef();
    return S_OK;
}

HRESULT K_CBaseFilter::EnumPins(IEnumPins** out)
{
    if (out == nullptr) return E_POINTER;
    *out = new (std::nothrow) K_CEnumPins(this, 0);
    return *out != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT K_CBaseFilter::FindPin(LPCWSTR id, IPin** out)
{
    if (id == nullptr || out == nullptr) return E_POINTER;
    for (int i = 0; i < GetPinCount(); i++) {
        K_CBasePin* pin = GetPin(i);
        PIN_INFO info;
        pin->QueryPinInfo(&info);
        // QueryPinInfo has added a reference to the filter for its caller. Only the name is needed
        // here, so the reference is given back at once.
        K_ReleaseAndNull(info.pFilter);
        // A pin's name doubles as its id, in agreement with QueryId. The comparison is exact.
        if (NamesEqual(info.achName, id)) return K_GetInterface(static_cast<IPin*>(pin), reinterpret_cast<void**>(out));
    }
    *out = nullptr;
    return VFW_E_NOT_FOUND;
}

HRESULT K_CBaseFilter::QueryFilterInfo(FILTER_INFO* info)
{
    if (info == nullptr) return E_POINTER;
    CopyName(info->achName, MAX_FILTER_NAME, GraphName);
    info->pGraph = Graph;
    // The reference passes to the caller, who releases pGraph after use.
    if (Graph != nullptr) Graph->AddRef();
    return S_OK;
}

// The graph holds the filter; the filter keeps the graph and its event sink without references.
HRESULT K_CBaseFilter::JoinFilterGraph(IFilterGraph* graph, LPCWSTR name)
{
    K_CAutoLock lock(FilterLock);
    Graph = graph;
    EventSink = nullptr;
    // A graph without an event sink leaves EventSink null, and NotifyEvent then returns E_NOTIMPL.
    // A null graph means that the filter is leaving, which clears the sink and the name too.
    if (graph != nullptr && SUCCEEDED(graph->QueryInterface(__uuidof(IMediaEventSink), reinterpret_cast<void**>(&EventSink)))) {
        // The reference gained by the query is dropped at once. Keeping it would form a cycle,
        // graph to filter and back, and neither could ever be destroyed.
        EventSink->Release();
    }
    CopyName(GraphName, sizeof(GraphName) / sizeof(GraphName[0]), graph != nullptr ? name : nullptr);
    return S_OK;
}

HRESULT K_CBaseFilter::QueryVendorInfo(LPWSTR* /*info*/)
{
    return E_NOTIMPL;
}

ULONG K_CBaseFilter::GetMiscFlags()
{
    return 0;
}

HRESULT K_CBaseFilter::NotifyEvent(long code, LONG_PTR param1, LONG_PTR param2)
{
    // The sink is read into a local first, so the test and the call use the same pointer.
    IMediaEventSink* sink = EventSink;
    if (sink == nullptr) return E_NOTIMPL;
    // For these two events the second parameter is replaced with this filter, so the callers in
    // this code simply pass 0.
    if (code == EC_COMPLETE || code == EC_ERRORABORT) param2 = reinterpret_cast<LONG_PTR>(static_cast<IBaseFilter*>(this));
    return sink->Notify(code, param1, param2);
}

// ---- K_CBasePin

K_CBasePin::K_CBasePin(const wchar_t* name, K_CBaseFilter* filter, K_CCritSec* lock, HRESULT* /*hr*/,
                       const wchar_t* pinName, PIN_DIRECTION direction)
    : K_CUnknown(name, nullptr), Filter(filter), PinLock(lock), Direction(direction), Connected(nullptr),
      SegmentStart(0), SegmentStop(0x7fffffffffffffffLL), SegmentRate(1.0), QualitySink(nullptr)
{
    CopyName(PinName, sizeof(PinName) / sizeof(PinName[0]), pinName);
}

K_CBasePin::~K_CBasePin()
{
    // Covers a pin destroyed while still connected: the reference to the other pin must not be
    // left behind.
    K_ReleaseAndNull(Connected);
}

HRESULT K_CBasePin::NonDelegatingQueryInterface(REFIID id, void** out)
{
    if (out == nullptr) return E_POINTER;
    if (id == __uuidof(IPin)) return K_GetInterface(static_cast<IPin*>(this), out);
    if (id == __uuidof(IQualityControl)) return K_GetInterface(static_cast<IQualityControl*>(this), out);
    return K_CUnknown::NonDelegatingQueryInterface(id, out);
}

ULONG K_CBasePin::NonDelegatingAddRef()
{
    // A pin has no lifetime of its own. References to it count on the filter's owner, and the
    // filter destroys its pins itself, so a held pin keeps the filter alive.
    return Filter->GetOwner()->AddRef();
}

ULONG K_CBasePin::NonDelegatingRelease()
{
    return Filter->GetOwner()->Release();
}

HRESULT K_CBasePin::Connect(IPin* receivePin, const AM_MEDIA_TYPE* type)
{
    if (receivePin == nullptr) return E_POINTER;
    K_CAutoLock lock(PinLock);
    if (Connected != nullptr) return VFW_E_ALREADY_CONNECTED;
    // Connections change only while the filter is stopped; a streaming thread may otherwise be
    // using the allocator and type that this replaces.
    if (!Filter->IsStopped()) return VFW_E_NOT_STOPPED;
    HRESULT hr = CheckConnect(receivePin);
    if (FAILED(hr)) {
        // CheckConnect may have acquired something before it failed, such as the input interface
        // of an output pin, and BreakConnect gives that back.
        BreakConnect();
        return hr;
    }
    // A complete type is the one and only candidate. A missing or partial type starts a search, in
    // which it serves as the pattern.
    if (type != nullptr && FullySpecified(*type)) {
        hr = AttemptConnection(receivePin, type);
    } else {
        hr = VFW_E_NO_ACCEPTABLE_TYPES;
        // The other pin's types first, then this pin's own.
        for (int round = 0; round < 2 && FAILED(hr); round++) {
            IEnumMediaTypes* types = nullptr;
            HRESULT got = round == 0 ? receivePin->EnumMediaTypes(&types) : EnumMediaTypes(&types);
            // A pin that cannot list its types is passed over, and the result of the earlier round
            // stands.
            if (FAILED(got) || types == nullptr) continue;
            hr = TryMediaTypes(receivePin, type, types);
            types->Release();
        }
    }
    // Called once after all candidates have failed and not after each one, because what
    // CheckConnect acquired is needed for each attempt.
    if (FAILED(hr)) BreakConnect();
    return hr;
}

HRESULT K_CBasePin::TryMediaTypes(IPin* receivePin, const AM_MEDIA_TYPE* pattern, IEnumMediaTypes* types)
{
    HRESULT hr = VFW_E_NO_ACCEPTABLE_TYPES;
    AM_MEDIA_TYPE* candidate = nullptr;
    ULONG fetched = 0;
    // Returns on the first type that connects. Types that do not fit the pattern are passed over,
    // and after a full pass the result is that of the last attempt, or "no acceptable types" if
    // none was tried.
    while (types->Next(1, &candidate, &fetched) == S_OK && fetched == 1) {
        K_CMediaType type;
        HRESULT copied = type.Set(*candidate);
        // The type came from the enumerator and belongs to this loop. It is freed straight after
        // copying, so that none of the exits below has to deal with it.
        K_DeleteMediaType(candidate);
        if (FAILED(copied)) return copied;
        if (pattern != nullptr && !type.MatchesPartial(*pattern)) continue;
        hr = AttemptConnection(receivePin, &type);
        if (SUCCEEDED(hr)) return hr;
    }
    return hr;
}

HRESULT K_CBasePin::AttemptConnection(IPin* receivePin, const AM_MEDIA_TYPE* candidate)
{
    K_CMediaType type;
    HRESULT hr = type.Set(*candidate);
    if (FAILED(hr)) return hr;
    // This pin's own check comes first and is cheap: nothing has changed yet, so there is nothing
    // to undo.
    if (CheckMediaType(&type) != S_OK) return VFW_E_TYPE_NOT_ACCEPTED;
    // Set before the other pin is called, so that anything it asks of this pin during the
    // handshake already sees the connection.
    Connected = receivePin;
    Connected->AddRef();
    hr = SetMediaType(&type);
    // The other pin checks the type and completes its side inside this call. This side completes
    // only afterwards, which is when an output pin settles the allocator.
    if (SUCCEEDED(hr)) hr = receivePin->ReceiveConnection(static_cast<IPin*>(this), &type);
    if (SUCCEEDED(hr)) {
        hr = CompleteConnect(receivePin);
        if (SUCCEEDED(hr)) return hr;
        // The other pin regards itself as connected by now and has to be told. On the earlier
        // failures it has undone its own side itself.
        receivePin->Disconnect();
    }
    // Returns the pin to its unconnected state but leaves BreakConnect to Connect, which may still
    // try further types.
    K_ReleaseAndNull(Connected);
    MediaType.Reset();
    return FAILED(hr) ? hr : VFW_E_TYPE_NOT_ACCEPTED;
}

// The passive half of a connection, called by the pin that runs Connect. It repeats the same
// checks for this pin and either completes its side or leaves the pin as if nothing had happened.
HRESULT K_CBasePin::ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* candidate)
{
    if (connector == nullptr || candidate == nullptr) return E_POINTER;
    K_CAutoLock lock(PinLock);
    if (Connected != nullptr) return VFW_E_ALREADY_CONNECTED;
    if (!Filter->IsStopped()) return VFW_E_NOT_STOPPED;
    HRESULT hr = CheckConnect(connector);
    if (FAILED(hr)) {
        BreakConnect();
        return hr;
    }
    K_CMediaType type;
    hr = type.Set(*candidate);
    if (SUCCEEDED(hr) && CheckMediaType(&type) != S_OK) hr = VFW_E_TYPE_NOT_ACCEPTED;
    if (SUCCEEDED(hr)) {
        Connected = connector;
        Connected->AddRef();
        hr = SetMediaType(&type);
        if (SUCCEEDED(hr)) hr = CompleteConnect(connector);
        // On success the reference to the connector and the accepted type stay until Disconnect.
        if (SUCCEEDED(hr)) return S_OK;
        K_ReleaseAndNull(Connected);
        MediaType.Reset();
    }
    BreakConnect();
    return hr;
}

HRESULT K_CBasePin::Disconnect()
{
    K_CAutoLock lock(PinLock);
    if (!Filter->IsStopped()) return VFW_E_NOT_STOPPED;
    if (Connected == nullptr) return S_FALSE;
    // BreakConnect runs while Connected is still set, so an override can still reach the other
    // pin. Each pin drops only its own half; the other one has to be disconnected separately.
    BreakConnect();
    K_ReleaseAndNull(Connected);
    MediaType.Reset();
    return S_OK;
}

HRESULT K_CBasePin::ConnectedTo(IPin** out)
{
    if (out == nullptr) return E_POINTER;
    K_CAutoLock lock(PinLock);
    *out = Connected;
    // The output pointer has been set to null by then, so the caller has nothing to release.
    if (Connected == nullptr) return VFW_E_NOT_CONNECTED;
    Connected->AddRef();
    return S_OK;
}

HRESULT K_CBasePin::ConnectionMediaType(AM_MEDIA_TYPE* out)
{
    if (out == nullptr) return E_POINTER;
    K_CAutoLock lock(PinLock);
    if (Connected == nullptr) {
        // The caller's struct is cleared on failure, so freeing it afterwards is harmless. On
        // success the caller owns the copied format block.
        memset(out, 0, sizeof(*out));
        return VFW_E_NOT_CONNECTED;
    }
    return K_CopyMediaType(out, &MediaType);
}

HRESULT K_CBasePin::QueryPinInfo(PIN_INFO* info)
{
    if (info == nullptr) return E_POINTER;
    info->pFilter = static_cast<IBaseFilter*>(Filter);
    // The caller has to release pFilter, as FindPin does.
    info->pFilter->AddRef();
    info->dir = Direction;
    CopyName(info->achName, MAX_PIN_NAME, PinName);
    return S_OK;
}

HRESULT K_CBasePin::QueryDirection(PIN_DIRECTION* out)
{
    if (out == nullptr) return E_POINTER;
    *out = Direction;
    return S_OK;
}

HRESULT K_CBasePin::QueryId(LPWSTR* id)
{
    if (id == nullptr) return E_POINTER;
    size_t length = 0;
    while (PinName[length] != 0) length++;
    *id = static_cast<LPWSTR>(WinAPI.CoTaskMemAlloc((length + 1) * sizeof(wchar_t)));
    // The length includes the terminator: the name "In" takes (2 + 1) * 2 = 6 bytes. The caller
    // frees the block with CoTaskMemFree.
    if (*id == nullptr) return E_OUTOFMEMORY;
    memcpy(*id, PinName, (length + 1) * sizeof(wchar_t));
    return S_OK;
}

HRESULT K_CBasePin::QueryAccept(const AM_MEDIA_TYPE* candidate)
{
    if (candidate == nullptr) return E_POINTER;
    K_CMediaType type;
    if (FAILED(type.Set(*candidate))) return E_OUTOFMEMORY;
    // S_FALSE and not an error means "not this type". The answer follows CheckMediaType and does
    // not change the connection.
    return CheckMediaType(&type) == S_OK ? S_OK : S_FALSE;
}

HRESULT K_CBasePin::EnumMediaTypes(IEnumMediaTypes** out)
{
    if (out == nullptr) return E_POINTER;
    *out = new (std::nothrow) K_CEnumMediaTypes(this, 0);
    return *out != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT K_CBasePin::QueryInternalConnections(IPin** /*pins*/, ULONG* /*count*/)
{
    // By DirectShow convention this answer means that each input pin is connected inside the
    // filter to each output pin.
    return E_NOTIMPL;
}

HRESULT K_CBasePin::EndOfStream()
{
    return S_OK;
}

HRESULT K_CBasePin::BeginFlush()
{
    return S_OK;
}

HRESULT K_CBasePin::EndFlush()
{
    return S_OK;
}

HRESULT K_CBasePin::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate)
{
    // The segment is only recorded here. A derived pin that has to pass it on does so itself.
    SegmentStart = start;
    SegmentStop = stop;
    SegmentRate = rate;
    return S_OK;
}

HRESULT K_CBasePin::Notify(IBaseFilter* /*self*/, Quality quality)
{
    // Quality messages go to the sink if one was set, with this filter as the sender. Without one,
    // the sender learns that nobody handles them.
    return QualitySink != nullptr ? QualitySink->Notify(static_cast<IBaseFilter*>(Filter), quality) : E_NOTIMPL;
}

HRESULT K_CBasePin::SetSink(IQualityControl* sink)
{
    // Kept without a reference, so the sink has to outlive its use here or be set back to null.
    QualitySink = sink;
    return S_OK;
}

HRESULT K_CBasePin::SetMediaType(const K_CMediaType* type)
{
    return MediaType.Set(*type);
}

HRESULT K_CBasePin::GetMediaType(int /*position*/, K_CMediaType* /*type*/)
{
    // The default pin proposes no types of its own, so a connection then depends on what the other
    // pin lists.
    return VFW_S_NO_MORE_ITEMS;
}

HRESULT K_CBasePin::CheckConnect(IPin* pin)
{
    PIN_DIRECTION direction;
    if (FAILED(pin->QueryDirection(&direction))) return E_FAIL;
    // A connection needs one input and one output, so equal directions are refused. A pin that
    // cannot tell its direction fails as well.
    return direction == Direction ? VFW_E_INVALID_DIRECTION : S_OK;
}

HRESULT K_CBasePin::BreakConnect()
{
    return S_OK;
}

HRESULT K_CBasePin::CompleteConnect(IPin* /*receivePin*/)
{
    return S_OK;
}

HRESULT K_CBasePin::Active()
{
    return S_OK;
}

HRESULT K_CBasePin::Inactive()
{
    return S_OK;
}

// ---- K_CBaseInputPin

K_CBaseInputPin::K_CBaseInputPin(const wchar_t* name, K_CBaseFilter* filter, K_CCritSec* lock, HRESULT* hr,
                                 const wchar_t* pinName)
    : K_CBasePin(name, filter, lock, hr, pinName, PINDIR_INPUT), Allocator(nullptr), ReadOnly(0), Flushing(0),
      RunTimeError(0)
{
}

K_CBaseInputPin::~K_CBaseInputPin()
{
    K_ReleaseAndNull(Allocator);
}

HRESULT K_CBaseInputPin::NonDelegatingQueryInterface(REFIID id, void** out)
{
    if (out == nullptr) return E_POINTER;
    if (id == __uuidof(IMemInputPin)) return K_GetInterface(static_cast<IMemInputPin*>(this), out);
    return K_CBasePin::NonDelegatingQueryInterface(id, out);
}

// Creates the pin's own allocator on the first request and returns the same one afterwards, until
// NotifyAllocator replaces it or the connection is broken.
HRESULT K_CBaseInputPin::GetAllocator(IMemAllocator** out)
{
    if (out == nullptr) return E_POINTER;
    K_CAutoLock lock(PinLock);
    if (Allocator == nullptr) {
        HRESULT hr = S_OK;
        K_CMemAllocator* made = new (std::nothrow) K_CMemAllocator(L"Input allocator", nullptr, &hr);
        if (made == nullptr) return E_OUTOFMEMORY;
        // The object starts with a count of 0. This reference belongs to the Allocator field; the
        // one added below belongs to the caller.
        made->NonDelegatingAddRef();
        if (FAILED(hr)) {
            made->NonDelegatingRelease();
            return hr;
        }
        Allocator = made;
    }
    *out = Allocator;
    Allocator->AddRef();
    return S_OK;
}

HRESULT K_CBaseInputPin::NotifyAllocator(IMemAllocator* allocator, BOOL readOnly)
{
    if (allocator == nullptr) return E_POINTER;
    K_CAutoLock lock(PinLock);
    // Referenced before the old allocator is released, because the output pin often passes back
    // the very one that GetAllocator returned.
    allocator->AddRef();
    K_ReleaseAndNull(Allocator);
    Allocator = allocator;
    ReadOnly = readOnly ? 1 : 0;
    return S_OK;
}

HRESULT K_CBaseInputPin::GetAllocatorRequirements(ALLOCATOR_PROPERTIES* /*props*/)
{
    // States no wishes, which leaves size, count and alignment to the output pin.
    return E_NOTIMPL;
}

HRESULT K_CBaseInputPin::CheckStreaming()
{
    // The order sets which answer wins. Errors tell upstream that something is wrong, whereas
    // S_FALSE during a flush only asks it to stop sending for now.
    if (!IsConnected()) return VFW_E_NOT_CONNECTED;
    if (Filter->IsStopped()) return VFW_E_WRONG_STATE;
    if (Flushing) return S_FALSE;
    if (RunTimeError) return VFW_E_RUNTIME_ERROR;
    return S_OK;
}

// A sample that carries a new media type switches the pin to it, or stops the stream.
HRESULT K_CBaseInputPin::TakeSampleType(IMediaSample* sample)
{
    AM_MEDIA_TYPE* changed = nullptr;
    // Samples carry a type only when the format changes, so the usual case ends here.
    if (sample->GetMediaType(&changed) != S_OK || changed == nullptr) return S_OK;
    K_CMediaType type;
    HRESULT hr = type.Set(*changed);
    K_DeleteMediaType(changed);
    if (SUCCEEDED(hr) && CheckMediaType(&type) != S_OK) hr = VFW_E_INVALIDMEDIATYPE;
    if (SUCCEEDED(hr)) hr = SetMediaType(&type);
    if (FAILED(hr)) {
        // From now on CheckStreaming refuses samples, until the end of a flush or a stop clears
        // the flag. The graph is told once, here, and not for each refused sample.
        RunTimeError = 1;
        Filter->NotifyEvent(EC_ERRORABORT, hr, 0);
    }
    return hr;
}

HRESULT K_CBaseInputPin::Receive(IMediaSample* sample)
{
    if (sample == nullptr) return E_POINTER;
    HRESULT hr = CheckStreaming();
    // S_FALSE has to be returned as well as errors, so the test is against S_OK and not FAILED.
    // Derived pins test this function's result in the same way.
    if (hr != S_OK) return hr;
    return TakeSampleType(sample);
}

HRESULT K_CBaseInputPin::ReceiveMultiple(IMediaSample** samples, long count, long* processed)
{
    if (samples == nullptr || processed == nullptr) return E_POINTER;
    HRESULT hr = S_OK;
    *processed = 0;
    while (*processed < count) {
        // Receive is virtual, so a derived pin handles batches with no further code. The count
        // covers fully accepted samples only; the one that stopped the loop is not in it.
        hr = Receive(samples[*processed]);
        if (hr != S_OK) break;
        (*processed)++;
    }
    return hr;
}

HRESULT K_CBaseInputPin::ReceiveCanBlock()
{
    // S_OK means that Receive may block, so upstream should not call it from a thread that must
    // not wait.
    return S_OK;
}

HRESULT K_CBaseInputPin::BeginFlush()
{
    // Set atomically and without a lock, since a streaming thread may be inside Receive at this
    // moment.
    InterlockedExchange(&Flushing, 1);
    return S_OK;
}

HRESULT K_CBaseInputPin::EndFlush()
{
    InterlockedExchange(&Flushing, 0);
    RunTimeError = 0;
    return S_OK;
}

HRESULT K_CBaseInputPin::BreakConnect()
{
    // Decommitting wakes a thread that waits for a buffer and makes it fail, which has to happen
    // before the last reference from this side goes.
    if (Allocator != nullptr) Allocator->Decommit();
    K_ReleaseAndNull(Allocator);
    return S_OK;
}

HRESULT K_CBaseInputPin::Inactive()
{
    // A stop clears an earlier stream error, so the next start begins with a fresh attempt.
    RunTimeError = 0;
    if (Allocator != nullptr) Allocator->Decommit();
    return S_OK;
}

// ---- K_CBaseOutputPin

K_CBaseOutputPin::K_CBaseOutputPin(const wchar_t* name, K_CBaseFilter* filter, K_CCritSec* lock, HRESULT* hr,
                                   const wchar_t* pinName)
    : K_CBasePin(name, filter, lock, hr, pinName, PINDIR_OUTPUT), Allocator(nullptr), InputPin(nullptr)
{
}

K_CBaseOutputPin::~K_CBaseOutputPin()
{
    K_ReleaseAndNull(Allocator);
    K_ReleaseAndNull(InputPin);
}

HRESULT K_CBaseOutputPin::EndOfStream()
{
    // These three stream calls travel downstream and so are meant for input pins. An output pin
    // passes them on with the Deliver functions instead.
    return E_UNEXPECTED;
}

HRESULT K_CBaseOutputPin::BeginFlush()
{
    return E_UNEXPECTED;
}

HRESULT K_CBaseOutputPin::EndFlush()
{
    return E_UNEXPECTED;
}

HRESULT K_CBaseOutputPin::CheckConnect(IPin* pin)
{
    HRESULT hr = K_CBasePin::CheckConnect(pin);
    if (FAILED(hr)) return hr;
    // Left over from an earlier check, if any. Without the release the query below would overwrite
    // a counted pointer.
    K_ReleaseAndNull(InputPin);
    // The other pin has to offer IMemInputPin, or the connection ends here. The interface is kept
    // for DecideAllocator and Deliver.
    return pin->QueryInterface(__uuidof(IMemInputPin), reinterpret_cast<void**>(&InputPin));
}

HRESULT K_CBaseOutputPin::BreakConnect()
{
    if (Allocator != nullptr) Allocator->Decommit();
    K_ReleaseAndNull(Allocator);
    K_ReleaseAndNull(InputPin);
    return S_OK;
}

HRESULT K_CBaseOutputPin::CompleteConnect(IPin* /*receivePin*/)
{
    return DecideAllocator(InputPin, &Allocator);
}

// The input pin's allocator when it takes our sizes, else one of our own.
HRESULT K_CBaseOutputPin::DecideAllocator(IMemInputPin* pin, IMemAllocator** out)
{
    ALLOCATOR_PROPERTIES props = {};
    // The result is ignored on purpose: an input pin without wishes returns an error and leaves
    // the zeros. An alignment of 0 is then made 1, the smallest valid value.
    pin->GetAllocatorRequirements(&props);
    if (props.cbAlign == 0) props.cbAlign = 1;
    *out = nullptr;
    HRESULT hr = pin->GetAllocator(out);
    if (SUCCEEDED(hr)) {
        // The derived pin sets sizes on the offered allocator. If that fails, or if the input pin
        // rejects the outcome, the offer is dropped and an allocator of our own gets the same
        // treatment.
        hr = DecideBufferSize(*out, &props);
        if (SUCCEEDED(hr)) hr = pin->NotifyAllocator(*out, FALSE);
        if (SUCCEEDED(hr)) return S_OK;
    }
    // Works for both failures: the pointer is null if no allocator was offered.
    K_ReleaseAndNull(*out);
    K_CMemAllocator* own = new (std::nothrow) K_CMemAllocator(L"Output allocator", nullptr, &hr);
    if (own == nullptr) return E_OUTOFMEMORY;
    own->NonDelegatingAddRef();
    *out = own;
    hr = DecideBufferSize(*out, &props);
    if (SUCCEEDED(hr)) hr = pin->NotifyAllocator(*out, FALSE);
    // On failure the caller's field is null again, so Active cannot commit an allocator that the
    // input pin never agreed to.
    if (FAILED(hr)) K_ReleaseAndNull(*out);
    return hr;
}

HRESULT K_CBaseOutputPin::Active()
{
    // Committing makes the buffers available. It happens on leaving the stopped state, before a
    // streaming thread asks for one.
    return Allocator != nullptr ? Allocator->Commit() : VFW_E_NO_ALLOCATOR;
}

HRESULT K_CBaseOutputPin::Inactive()
{
    return Allocator != nullptr ? Allocator->Decommit() : VFW_E_NO_ALLOCATOR;
}

HRESULT K_CBaseOutputPin::GetDeliveryBuffer(IMediaSample** out, REFERENCE_TIME* start, REFERENCE_TIME* stop,
                                            DWORD flags)
{
    if (Allocator == nullptr) return VFW_E_NO_ALLOCATOR;
    return Allocator->GetBuffer(out, start, stop, flags);
}

HRESULT K_CBaseOutputPin::Deliver(IMediaSample* sample)
{
    // The sample goes directly into the other filter's Receive on this thread, so the call lasts
    // as long as the downstream work or wait does.
    return InputPin != nullptr ? InputPin->Receive(sample) : VFW_E_NOT_CONNECTED;
}

HRESULT K_CBaseOutputPin::DeliverEndOfStream()
{
    return Connected != nullptr ? Connected->EndOfStream() : VFW_E_NOT_CONNECTED;
}

HRESULT K_CBaseOutputPin::DeliverBeginFlush()
{
    return Connected != nullptr ? Connected->BeginFlush() : VFW_E_NOT_CONNECTED;
}

HRESULT K_CBaseOutputPin::DeliverEndFlush()
{
    return Connected != nullptr ? Connected->EndFlush() : VFW_E_NOT_CONNECTED;
}

HRESULT K_CBaseOutputPin::DeliverNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate)
{
    return Connected != nullptr ? Connected->NewSegment(start, stop, rate) : VFW_E_NOT_CONNECTED;
}

// ---- K_CMediaSample

K_CMediaSample::K_CMediaSample(K_CMemAllocator* allocator, BYTE* buffer, long size)
    : NextFree(nullptr), Owner(allocator), Buffer(buffer), Size(size), Length(0), Start(0), Stop(0), MediaStart(0),
      MediaStop(0), HasTime(0), HasStop(0), HasMediaTime(0), SyncPoint(0), Preroll(0), Discontinuity(0), Type(nullptr),
      RefCount(0)
{
}

K_CMediaSample::~K_CMediaSample()
{
    // The type attached to the sample is owned by it; null is accepted.
    K_DeleteMediaType(Type);
}

// Called as the sample leaves the free list, so that no time, flag or type of its previous use
// shows through. The buffer contents are left as they were.
void K_CMediaSample::ResetProperties()
{
    HasTime = HasStop = HasMediaTime = SyncPoint = Preroll = Discontinuity = 0;
    Length = 0;
    K_DeleteMediaType(Type);
    Type = nullptr;
}

HRESULT K_CMediaSample::QueryInterface(REFIID id, void** out)
{
    if (out == nullptr) return E_POINTER;
    if (id == __uuidof(IUnknown) || id == __uuidof(IMediaSample)) return K_GetInterface(this, out);
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG K_CMediaSample::AddRef()
{
    return static_cast<ULONG>(InterlockedIncrement(&RefCount));
}

ULONG K_CMediaSample::Release()
{
    LONG count = InterlockedDecrement(&RefCount);
    // A sample is not deleted at a count of 0 but goes back to its allocator's free list. After
    // this call it may already be in use again or gone, which is why the result comes from the
    // local count.
    if (count == 0) Owner->ReturnSample(this);
    return static_cast<ULONG>(count);
}

HRESULT K_CMediaSample::GetPointer(BYTE** out)
{
    if (out == nullptr) return E_POINTER;
    *out = Buffer;
    return S_OK;
}

long K_CMediaSample::GetSize()
{
    return Size;
}

HRESULT K_CMediaSample::GetTime(REFERENCE_TIME* start, REFERENCE_TIME* stop)
{
    if (start == nullptr || stop == nullptr) return E_POINTER;
    // With only a start time set, the stop is reported as start + 1 and the result code says so.
    // It is a success code, so callers that test FAILED take both times as usable.
    if (!HasTime) return VFW_E_SAMPLE_TIME_NOT_SET;
    *start = Start;
    *stop = HasStop ? Stop : Start + 1;
    return HasStop ? S_OK : VFW_S_NO_STOP_TIME;
}

HRESULT K_CMediaSample::SetTime(REFERENCE_TIME* start, REFERENCE_TIME* stop)
{
    // A null start removes both times. A stop without a start is not marked as present.
    HasTime = start != nullptr;
    HasStop = start != nullptr && stop != nullptr;
    if (start != nullptr) Start = *start;
    if (stop != nullptr) Stop = *stop;
    return S_OK;
}

HRESULT K_CMediaSample::IsSyncPoint()
{
    return SyncPoint ? S_OK : S_FALSE;
}

HRESULT K_CMediaSample::SetSyncPoint(BOOL value)
{
    SyncPoint = value ? 1 : 0;
    return S_OK;
}

HRESULT K_CMediaSample::IsPreroll()
{
    return Preroll ? S_OK : S_FALSE;
}

HRESULT K_CMediaSample::SetPreroll(BOOL value)
{
    Preroll = value ? 1 : 0;
    return S_OK;
}

long K_CMediaSample::GetActualDataLength()
{
    return Length;
}

HRESULT K_CMediaSample::SetActualDataLength(long length)
{
    // The length can range from 0 to the buffer size. Refusing anything larger keeps readers that
    // trust this length inside the buffer.
    if (length < 0 || length > Size) return VFW_E_BUFFER_OVERFLOW;
    Length = length;
    return S_OK;
}

HRESULT K_CMediaSample::GetMediaType(AM_MEDIA_TYPE** out)
{
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    // S_FALSE is the normal answer and means that the format has not changed. On S_OK the caller
    // owns the copy and deletes it.
    if (Type == nullptr) return S_FALSE;
    *out = K_CreateMediaType(Type);
    return *out != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT K_CMediaSample::SetMediaType(AM_MEDIA_TYPE* type)
{
    // The old type goes first, and the field is cleared so that a failed copy does not leave a
    // dangling pointer. Passing null just removes the type.
    K_DeleteMediaType(Type);
    Type = nullptr;
    if (type == nullptr) return S_OK;
    Type = K_CreateMediaType(type);
    return Type != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT K_CMediaSample::IsDiscontinuity()
{
    return Discontinuity ? S_OK : S_FALSE;
}

HRESULT K_CMediaSample::SetDiscontinuity(BOOL value)
{
    Discontinuity = value ? 1 : 0;
    return S_OK;
}

HRESULT K_CMediaSample::GetMediaTime(LONGLONG* start, LONGLONG* stop)
{
    if (start == nullptr || stop == nullptr) return E_POINTER;
    if (!HasMediaTime) return VFW_E_MEDIA_TIME_NOT_SET;
    *start = MediaStart;
    *stop = MediaStop;
    return S_OK;
}

HRESULT K_CMediaSample::SetMediaTime(LONGLONG* start, LONGLONG* stop)
{
    // Media times exist only as a pair: passing null for either one clears them.
    HasMediaTime = start != nullptr && stop != nullptr;
    if (HasMediaTime) {
        MediaStart = *start;
        MediaStop = *stop;
    }
    return S_OK;
}

// ---- K_CMemAllocator

K_CMemAllocator::K_CMemAllocator(const wchar_t* name, IUnknown* outer, HRESULT* hr)
    : K_CUnknown(name, outer), FreeEvent(NewEvent(TRUE)), Props(), Memory(nullptr),
      Free(nullptr), SampleCount(0), OutCount(0), Committed(0), DecommitPending(0)
{
    // The constructor cannot return a failure, so it reports through hr. The creator still owns an
    // object that it has to release.
    if (FreeEvent == nullptr && hr != nullptr) *hr = E_OUTOFMEMORY;
}

K_CMemAllocator::~K_CMemAllocator()
{
    // No sample can be out at this point, since each one holds a reference to the allocator's
    // owner. FreeIfIdle therefore frees everything now instead of deferring it.
    Committed = 0;
    FreeIfIdle();
    CloseEvent(FreeEvent);
}

HRESULT K_CMemAllocator::NonDelegatingQueryInterface(REFIID id, void** out)
{
    if (out == nullptr) return E_POINTER;
    if (id == __uuidof(IMemAllocator)) {
        return K_GetInterface(static_cast<IMemAllocator*>(this), out);
    }
    return K_CUnknown::NonDelegatingQueryInterface(id, out);
}

HRESULT K_CMemAllocator::SetProperties(ALLOCATOR_PROPERTIES* request, ALLOCATOR_PROPERTIES* actual)
{
    if (request == nullptr || actual == nullptr) return E_POINTER;
    K_CAutoLock lock(&Lock);
    // Sizes are fixed while buffers exist. After a decommit the memory may live on until the last
    // sample returns, and the second test covers that time.
    if (Committed) return VFW_E_ALREADY_COMMITTED;
    if (OutCount > 0 || Memory != nullptr) return VFW_E_BUFFERS_OUTSTANDING;
    long align = request->cbAlign == 0 ? 1 : request->cbAlign;
    // The alignment has to be a power of two: 16 & 15 is 0 and passes, 12 & 11 is 8 and is
    // refused.
    if ((align & (align - 1)) != 0 || request->cBuffers < 0 || request->cbBuffer < 0 || request->cbPrefix < 0) {
        return VFW_E_BADALIGN;
    }
    Props = *request;
    Props.cbAlign = align;
    if (Props.cBuffers == 0) Props.cBuffers = 1;
    *actual = Props;
    return S_OK;
}

HRESULT K_CMemAllocator::GetProperties(ALLOCATOR_PROPERTIES* out)
{
    if (out == nullptr) return E_POINTER;
    K_CAutoLock lock(&Lock);
    *out = Props;
    return S_OK;
}

HRESULT K_CMemAllocator::Commit()
{
    K_CAutoLock lock(&Lock);
    // The sizes must have been set by SetProperties first; a fresh allocator has none.
    if (Props.cbBuffer <= 0 || Props.cBuffers <= 0) return VFW_E_SIZENOTSET;
    Committed = 1;
    DecommitPending = 0;
    // Either already committed, or decommitted with samples still out. In the second case the old
    // buffers simply go back into service, and clearing the pending flag above stops the last
    // return from freeing them.
    if (Memory != nullptr) return S_OK;
    // Each buffer: the prefix, then the data rounded up to the alignment.
    uint64_t stride = (static_cast<uint64_t>(Props.cbPrefix) + Props.cbBuffer + Props.cbAlign - 1) /
                      Props.cbAlign * Props.cbAlign;
    // With a prefix of 8, data of 100 and alignment 16, one buffer takes (8 + 100 + 15) / 16 * 16
    // = 112 bytes, so three take 336. The 64-bit arithmetic keeps the test below meaningful for
    // huge requests.
    uint64_t total = stride * static_cast<uint64_t>(Props.cBuffers);
    if (total > 0x7fffffffu) {
        Committed = 0;
        return E_OUTOFMEMORY;
    }
    Memory = static_cast<BYTE*>(Memory_Alloc(static_cast<size_t>(total), HV_HERE));
    if (Memory == nullptr) {
        Committed = 0;
        return E_OUTOFMEMORY;
    }
    for (long i = 0; i < Props.cBuffers; i++) {
        K_CMediaSample* sample = new (std::nothrow)
            K_CMediaSample(this, Memory + stride * static_cast<uint64_t>(i) + Props.cbPrefix, Props.cbBuffer);
        // Running out of memory here is tolerated as long as at least one sample was made; the
        // stream then works with fewer buffers.
        if (sample == nullptr) break;
        // New samples are pushed onto the head of a linked list, so the last one made is the first
        // one handed out.
        sample->NextFree = Free;
        Free = sample;
        SampleCount++;
    }
    if (SampleCount == 0) {
        Committed = 0;
        FreeIfIdle();
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

HRESULT K_CMemAllocator::Decommit()
{
    K_CAutoLock lock(&Lock);
    Committed = 0;
    // Wakes the threads blocked in GetBuffer. They find Committed cleared and return an error;
    // without the signal they would notice only after the wait times out.
    WinAPI.SetEvent(FreeEvent);
    FreeIfIdle();
    return S_OK;
}

// The buffers go once none is out; until then the last returned one frees them.
void K_CMemAllocator::FreeIfIdle()
{
    // The samples that are out still point into Memory, so nothing may be freed yet. ReturnSample
    // sees the flag and calls this function again when they come back.
    if (OutCount > 0) {
        DecommitPending = 1;
        return;
    }
    while (Free != nullptr) {
        K_CMediaSample* next = Free->NextFree;
        delete Free;
        Free = next;
    }
    SampleCount = 0;
    if (Memory != nullptr) Memory_Free(Memory);
    Memory = nullptr;
    DecommitPending = 0;
}

HRESULT K_CMemAllocator::GetBuffer(IMediaSample** out, REFERENCE_TIME* /*start*/, REFERENCE_TIME* /*stop*/,
                                   DWORD flags)
{
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    for (;;) {
        {
            K_CAutoLock lock(&Lock);
            // Tested on each pass and not just at entry, because Decommit may run while this
            // thread sleeps.
            if (!Committed) return VFW_E_NOT_COMMITTED;
            if (Free != nullptr) {
                K_CMediaSample* sample = Free;
                Free = sample->NextFree;
                sample->NextFree = nullptr;
                // The old properties are wiped here, under the lock and before the caller sees the
                // sample.
                sample->ResetProperties();
                OutCount++;
                // An outstanding sample keeps its allocator alive.
                GetOwner()->AddRef();
                sample->AddRef();
                *out = sample;
                return S_OK;
            }
            if (flags & AM_GBF_NOWAIT) return VFW_E_TIMEOUT;
            // Reset while the lock is held: a sample is returned under the same lock, so its
            // signal comes either before the list was found empty or after this reset, and is not
            // lost.
            WinAPI.ResetEvent(FreeEvent);
        }
        // The wait is outside the lock; otherwise ReturnSample could not enter to put a buffer
        // back. After waking, the list is looked at again, since another thread may have taken the
        // buffer.
        WinAPI.WaitForSingleObject(FreeEvent, STREAM_WAKE_MS);
    }
}

HRESULT K_CMemAllocator::ReleaseBuffer(IMediaSample* /*sample*/)
{
    // Nothing to do: samples come back through their own Release, which calls ReturnSample.
    return S_OK;
}

void K_CMemAllocator::ReturnSample(K_CMediaSample* sample)
{
    {
        K_CAutoLock lock(&Lock);
        sample->NextFree = Free;
        Free = sample;
        OutCount--;
        WinAPI.SetEvent(FreeEvent);
        // Needed for a decommit that found samples out. FreeIfIdle itself checks whether this was
        // the last one, and it may delete the sample just returned.
        if (!Committed && DecommitPending) FreeIfIdle();
    }
    // Gives back the reference that GetBuffer took. It comes after the lock is released, since
    // this may destroy the allocator together with the lock.
    GetOwner()->Release();
}

// ---- K_CBaseRenderer and its input pin

K_CRendererInputPin::K_CRendererInputPin(K_CBaseRenderer* renderer, HRESULT* hr, const wchar_t* pinName)
    : K_CBaseInputPin(L"Renderer input pin", renderer, renderer->FilterLock, hr, pinName), Renderer(renderer)
{
}

HRESULT K_CRendererInputPin::Receive(IMediaSample* sample)
{
    HRESULT hr = K_CBaseInputPin::Receive(sample);
    // The base class checks state, flush and type changes. Only a plain S_OK lets the sample
    // through to the renderer, where this thread may wait until the sample is due.
    if (hr != S_OK) return hr;
    return Renderer->ReceiveSample(sample);
}

HRESULT K_CRendererInputPin::EndOfStream()
{
    // An end of stream that arrives during a flush belongs to the data being discarded and must
    // not complete the stream.
    if (IsFlushing()) return S_OK;
    return Renderer->EndOfStreamReached();
}

HRESULT K_CRendererInputPin::BeginFlush()
{
    // The pin starts refusing samples before the renderer drops the one it holds and wakes the
    // waiting thread, so no further sample slips in behind.
    K_CBaseInputPin::BeginFlush();
    Renderer->BeginFlushing();
    return S_OK;
}

HRESULT K_CRendererInputPin::EndFlush()
{
    // The reverse order of BeginFlush: the renderer is ready again before the pin lets samples
    // through.
    Renderer->EndFlushing();
    return K_CBaseInputPin::EndFlush();
}

HRESULT K_CRendererInputPin::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate)
{
    return K_CBasePin::NewSegment(start, stop, rate);
}

HRESULT K_CRendererInputPin::CheckMediaType(const K_CMediaType* type)
{
    return Renderer->CheckMediaType(type);
}

HRESULT K_CRendererInputPin::SetMediaType(const K_CMediaType* type)
{
    HRESULT hr = K_CBaseInputPin::SetMediaType(type);
    // The pin records the type first and then lets the renderer react. The renderer can still
    // refuse, which fails the connection or the type change.
    return FAILED(hr) ? hr : Renderer->SetMediaType(type);
}

HRESULT K_CRendererInputPin::CompleteConnect(IPin* receivePin)
{
    return K_CBaseInputPin::CompleteConnect(receivePin);
}

HRESULT K_CRendererInputPin::BreakConnect()
{
    // Drops the held sample first, so its buffer is back with the allocator before the base class
    // decommits and releases that.
    Renderer->ResetStreaming();
    return K_CBaseInputPin::BreakConnect();
}

K_CBaseRenderer::K_CBaseRenderer(REFCLSID classId, const wchar_t* name, IUnknown* outer, HRESULT* hr)
    : K_CBaseFilter(name, outer, &InterfaceLock, classId), InputPin(nullptr), WakeEvent(NewEvent(FALSE)),
      ClockEvent(NewEvent(FALSE)), ReadyEvent(NewEvent(TRUE)), HeldSample(nullptr), HeldShown(0), EndOfStreamSeen(0),
      CompleteSent(0), Flushing(0)
{
    InputPin = new (std::nothrow) K_CRendererInputPin(this, hr, L"In");
    // The pin reports its own failure through hr; this adds a missing pin or event. The object has
    // to be released by its creator even then.
    if (hr != nullptr && (InputPin == nullptr || WakeEvent == nullptr || ClockEvent == nullptr || ReadyEvent == nullptr)) {
        *hr = E_OUTOFMEMORY;
    }
}

K_CBaseRenderer::~K_CBaseRenderer()
{
    // The held sample is released while the pin and its allocator still exist.
    K_ReleaseAndNull(HeldSample);
    delete InputPin;
    CloseEvent(WakeEvent);
    CloseEvent(ClockEvent);
    CloseEvent(ReadyEvent);
}

HRESULT K_CBaseRenderer::NonDelegatingQueryInterface(REFIID id, void** out)
{
    if (out == nullptr) return E_POINTER;
    if (id == __uuidof(IMediaSeeking)) return K_GetInterface(static_cast<IMediaSeeking*>(this), out);
    return K_CBaseFilter::NonDelegatingQueryInterface(id, out);
}

ULONG K_CBaseRenderer::GetMiscFlags()
{
    return AM_FILTER_MISC_FLAGS_IS_RENDERER;
}

int K_CBaseRenderer::GetPinCount()
{
    // If the pin could not be made, the count is 0, so the loops over the pins do not meet a null
    // pointer.
    return InputPin != nullptr ? 1 : 0;
}

K_CBasePin* K_CBaseRenderer::GetPin(int index)
{
    return index == 0 ? InputPin : nullptr;
}

void K_CBaseRenderer::WakeStreaming()
{
    WinAPI.SetEvent(WakeEvent);
}

void K_CBaseRenderer::SendComplete()
{
    // The graph is to hear of the end once per stream. The flag is cleared by ResetStreaming, that
    // is by a stop, a flush or a new start.
    if (CompleteSent) return;
    CompleteSent = 1;
    NotifyEvent(EC_COMPLETE, S_OK, 0);
}

// Forgets the held sample and the end of the stream. A thread waiting in ReceiveSample finds that
// its sample is no longer the held one and leaves; the event that marks a finished pause is
// cleared too.
void K_CBaseRenderer::ResetStreaming()
{
    K_CAutoLock lock(&RenderLock);
    K_ReleaseAndNull(HeldSample);
    EndOfStreamSeen = 0;
    CompleteSent = 0;
    WinAPI.ResetEvent(ReadyEvent);
}

HRESULT K_CBaseRenderer::Stop()
{
    // Stop, Pause and Run take the interface lock first and the render lock second. Code holding
    // the render lock must not ask for the interface lock, or the two could block each other.
    K_CAutoLock lock(&InterfaceLock);
    {
        K_CAutoLock render(&RenderLock);
        // The state changes before the held sample is dropped. A sample that arrives in between is
        // refused and cannot be held again after the reset.
        State = State_Stopped;
    }
    ResetStreaming();
    // The streaming thread has to leave its wait; otherwise it would look at the state again only
    // after its timeout.
    WakeStreaming();
    return K_CBaseFilter::Stop();
}

// S_FALSE until a sample (or the end of the stream) has arrived.
HRESULT K_CBaseRenderer::Pause()
{
    K_CAutoLock lock(&InterfaceLock);
    // Only a start from stopped forgets the old stream. A pause while running keeps the held
    // sample and the end-of-stream mark.
    if (State == State_Stopped) ResetStreaming();
    HRESULT hr = K_CBaseFilter::Pause();
    if (FAILED(hr)) return hr;
    K_CAutoLock render(&RenderLock);
    // An unconnected renderer will get no sample, so its pause is complete at once; otherwise a
    // graph would wait for it in vain.
    bool ready = HeldSample != nullptr || EndOfStreamSeen || !InputPin->IsConnected();
    if (ready) {
        WinAPI.SetEvent(ReadyEvent);
    } else {
        WinAPI.ResetEvent(ReadyEvent);
    }
    WakeStreaming();
    return ready ? S_OK : S_FALSE;
}

HRESULT K_CBaseRenderer::Run(REFERENCE_TIME start)
{
    K_CAutoLock lock(&InterfaceLock);
    if (State == State_Stopped) {
        HRESULT hr = Pause();
        // The S_FALSE of an incomplete pause is not a failure, so running goes ahead without
        // waiting for the first sample.
        if (FAILED(hr)) return hr;
    }
    K_CAutoLock render(&RenderLock);
    HRESULT hr = K_CBaseFilter::Run(start);
    // The stream ended while paused, when EndOfStreamReached only noted the fact. The graph is
    // told now that the filter runs.
    if (EndOfStreamSeen && HeldSample == nullptr) SendComplete();
    WakeStreaming();
    return hr;
}

HRESULT K_CBaseRenderer::GetState(DWORD timeoutMs, FILTER_STATE* state)
{
    if (state == nullptr) return E_POINTER;
    *state = State;
    // Only a pause can be incomplete. The call then waits on ReadyEvent, and on a timeout it
    // reports the paused state as intermediate, which is a success code.
    if (State != State_Paused) return S_OK;
    return WinAPI.WaitForSingleObject(ReadyEvent, timeoutMs) == WAIT_OBJECT_0 ? S_OK : VFW_S_STATE_INTERMEDIATE;
}

// Waits until the clock reaches the sample's start time. True means show it now; false means that
// the wait was cut short or timed out, and the caller has to look at the state again.
bool K_CBaseRenderer::WaitUntilDue(IMediaSample* sample)
{
    REFERENCE_TIME start = 0, stop = 0;
    IReferenceClock* clock = nullptr;
    REFERENCE_TIME base = 0;
    {
        K_CAutoLock lock(&InterfaceLock);
        clock = Clock;
        base = StartTime;
        // The clock may be replaced by SetSyncSource while this thread waits. The extra reference
        // keeps this one alive without holding the lock.
        if (clock != nullptr) clock->AddRef();
    }
    // Without a clock, or without a time on the sample, there is nothing to wait for, and the
    // sample counts as due.
    if (clock == nullptr || FAILED(sample->GetTime(&start, &stop))) {
        K_ReleaseAndNull(clock);
        return true;
    }
    // An earlier request may have fired after it was given up. Its signal is cleared, so that it
    // does not make this sample look due.
    WinAPI.ResetEvent(ClockEvent);
    DWORD_PTR cookie = 0;
    // The due time is the sum of the two: run at 50000000 and stamped 10000000, a sample is due at
    // 60000000, one second after the start.
    if (FAILED(clock->AdviseTime(base, start, reinterpret_cast<HEVENT>(ClockEvent), &cookie))) {
        clock->Release();
        return true;
    }
    HANDLE events[2] = {ClockEvent, WakeEvent};
    // ClockEvent comes first, so WAIT_OBJECT_0 means due. WakeEvent signals a change of state, and
    // the time limit covers a signal that was missed.
    DWORD woke = WinAPI.WaitForMultipleObjects(2, events, FALSE, STREAM_WAKE_MS);
    // The clock must not signal the event later for a sample that is no longer being waited for.
    if (woke != WAIT_OBJECT_0) clock->Unadvise(cookie);
    clock->Release();
    return woke == WAIT_OBJECT_0;
}

// Holds the sample until its time (shown at once when paused with nothing shown yet).
HRESULT K_CBaseRenderer::ReceiveSample(IMediaSample* sample)
{
    {
        K_CAutoLock lock(&RenderLock);
        if (State == State_Stopped) return VFW_E_WRONG_STATE;
        if (Flushing) return S_FALSE;
        // Data after the end of the stream is refused until a flush, a stop or a new start clears
        // the mark.
        if (EndOfStreamSeen) return VFW_E_SAMPLE_REJECTED_EOS;
        // Referenced before the previous one is released, since both might be the same sample.
        sample->AddRef();
        K_ReleaseAndNull(HeldSample);
        HeldSample = sample;
        HeldShown = 0;
        // A paused filter shows the sample before it reports the pause complete.
        if (State == State_Paused) {
            DoRenderSample(sample);
            OnRenderEnd(sample);
            HeldShown = 1;
        }
        // Completes a pending pause: GetState stops waiting as soon as a sample is held.
        WinAPI.SetEvent(ReadyEvent);
    }
    for (;;) {
        FILTER_STATE state;
        {
            K_CAutoLock lock(&RenderLock);
            // A stop, a flush or a broken connection has dropped the sample. S_FALSE tells
            // upstream to stop sending without reporting an error.
            if (HeldSample != sample) return S_FALSE;
            state = State;
            // Reached when a running filter is paused before the sample was due: it is shown so
            // that the paused picture is current, and the thread then goes on waiting.
            if (state == State_Paused && !HeldShown) {
                DoRenderSample(sample);
                OnRenderEnd(sample);
                HeldShown = 1;
            }
        }
        if (state == State_Running) {
            if (!WaitUntilDue(sample)) continue;
            K_CAutoLock lock(&RenderLock);
            // No lock was held during the wait, so the sample may have been dropped or the filter
            // paused. In that case the loop starts over and decides anew.
            if (HeldSample != sample || State != State_Running) continue;
            // A sample already shown during the pause is not drawn again. It still had to wait for
            // its time, which keeps the following samples on schedule.
            if (!HeldShown) {
                DoRenderSample(sample);
                OnRenderEnd(sample);
            }
            K_ReleaseAndNull(HeldSample);
            return S_OK;
        }
        // Paused: the thread sleeps here without locks, and the upstream filter is held back until
        // Run, Stop or a flush wakes it.
        WinAPI.WaitForSingleObject(WakeEvent, STREAM_WAKE_MS);
    }
}

HRESULT K_CBaseRenderer::EndOfStreamReached()
{
    K_CAutoLock lock(&RenderLock);
    if (State == State_Stopped) return S_OK;
    EndOfStreamSeen = 1;
    // An empty stream must also be able to finish a pause, though no sample ever arrived.
    WinAPI.SetEvent(ReadyEvent);
    // When paused, the message is left to Run.
    if (State == State_Running) SendComplete();
    return S_OK;
}

void K_CBaseRenderer::BeginFlushing()
{
    {
        K_CAutoLock lock(&RenderLock);
        // Raised before the held sample is dropped. In the other order, a sample arriving in
        // between would be held and survive the flush.
        Flushing = 1;
    }
    ResetStreaming();
    WakeStreaming();
}

void K_CBaseRenderer::EndFlushing()
{
    K_CAutoLock lock(&RenderLock);
    Flushing = 0;
}

HRESULT K_CBaseRenderer::SetMediaType(const K_CMediaType* /*type*/)
{
    return S_OK;
}

void K_CBaseRenderer::OnRenderEnd(IMediaSample* /*sample*/)
{
}

// Finds the seeking interface of the connected output pin, or null if there is no connection or no
// such interface. The reference returned is released by PassUp.
IMediaSeeking* K_CBaseRenderer::Upstream()
{
    IPin* peer = nullptr;
    if (InputPin == nullptr || FAILED(InputPin->ConnectedTo(&peer))) return nullptr;
    IMediaSeeking* seeking = nullptr;
    if (FAILED(peer->QueryInterface(__uuidof(IMediaSeeking), reinterpret_cast<void**>(&seeking)))) seeking = nullptr;
    peer->Release();
    return seeking;
}

namespace {

// Runs one seeking call on the upstream pin; E_NOTIMPL without one.
template <class CALL>
HRESULT PassUp(IMediaSeeking* upstream, CALL call)
{
    if (upstream == nullptr) return E_NOTIMPL;
    HRESULT hr = call(upstream);
    upstream->Release();
    return hr;
}

} // namespace

// The renderer keeps no position of its own: this and the other seeking calls are forwarded to the
// pin upstream with their arguments and results unchanged.
HRESULT K_CBaseRenderer::GetCapabilities(DWORD* out)
{
    return PassUp(Upstream(), [&](IMediaSeeking* s) { return s->GetCapabilities(out); });
}

HRESULT K_CBaseRenderer::CheckCapabilities(DWORD* caps)
{
    return PassUp(Upstream(), [&](IMediaSeeking* s) { return s->CheckCapabilities(caps); });
}

HRESULT K_CBaseRenderer::IsFormatSupported(const GUID* format)
{
    return PassUp(Upstream(), [&](IMediaSeeking* s) { return s->IsFormatSupported(format); });
}

HRESULT K_CBaseRenderer::QueryPreferredFormat(GUID* format)
{
    return PassUp(Upstream(), [&](IMediaSeeking* s) { return s->QueryPreferredFormat(format); });
}

HRESULT K_CBaseRenderer::GetTimeFormat(GUID* format)
{
    return PassUp(Upstream(), [&](IMediaSeeking* s) { return s->GetTimeFormat(format); });
}

HRESULT K_CBaseRenderer::IsUsingTimeFormat(const GUID* format)
{
    return PassUp(Upstream(), [&](IMediaSeeking* s) { return s->IsUsingTimeFormat(format); });
}

HRESULT K_CBaseRenderer::SetTimeFormat(const GUID* format)
{
    return PassUp(Upstream(), [&](IMediaSeeking* s) { return s->SetTimeFormat(format); });
}

HRESULT K_CBaseRenderer::GetDuration(LONGLONG* out)
{
    return PassUp(Upstream(), [&](IMediaSeeking* s) { return s->GetDuration(out); });
}

HRESULT K_CBaseRenderer::GetStopPosition(LONGLONG* out)
{
    return PassUp(Upstream(), [&](IMediaSeeking* s) { return s->GetStopPosition(out); });
}

HRESULT K_CBaseRenderer::GetCurrentPosition(LONGLONG* out)
{
    return PassUp(Upstream(), [&](IMediaSeeking* s) { return s->GetCurrentPosition(out); });
}

HRESULT K_CBaseRenderer::ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat, LONGLONG source,
                                           const GUID* sourceFormat)
{
    return PassUp(Upstream(),
                  [&](IMediaSeeking* s) { return s->ConvertTimeFormat(target, targetFormat, source, sourceFormat); });
}

// Only passes the request on. The renderer notices a seek through the flush and the new samples
// that follow from it.
HRESULT K_CBaseRenderer::SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags)
{
    return PassUp(Upstream(), [&](IMediaSeeking* s) { return s->SetPositions(current, currentFlags, stop, stopFlags); });
}

HRESULT K_CBaseRenderer::GetPositions(LONGLONG* current, LONGLONG* stop)
{
    return PassUp(Upstream(), [&](IMediaSeeking* s) { return s->GetPositions(current, stop); });
}

HRESULT K_CBaseRenderer::GetAvailable(LONGLONG* earliest, LONGLONG* latest)
{
    return PassUp(Upstream(), [&](IMediaSeeking* s) { return s->GetAvailable(earliest, latest); });
}

HRESULT K_CBaseRenderer::SetRate(double rate)
{
    return PassUp(Upstream(), [&](IMediaSeeking* s) { return s->SetRate(rate); });
}

HRESULT K_CBaseRenderer::GetRate(double* rate)
{
    return PassUp(Upstream(), [&](IMediaSeeking* s) { return s->GetRate(rate); });
}

HRESULT K_CBaseRenderer::GetPreroll(LONGLONG* out)
{
    return PassUp(Upstream(), [&](IMediaSeeking* s) { return s->GetPreroll(out); });
}

// ---- K_CBaseVideoRenderer

K_CBaseVideoRenderer::K_CBaseVideoRenderer(REFCLSID classId, const wchar_t* name, IUnknown* outer, HRESULT* hr)
    : K_CBaseRenderer(classId, name, outer, hr), FramesDrawn(0), FramesDropped(0), FirstFrameTime(0), LastFrameTime(0)
{
}

HRESULT K_CBaseVideoRenderer::NonDelegatingQueryInterface(REFIID id, void** out)
{
    if (out == nullptr) return E_POINTER;
    if (id == __uuidof(IQualProp)) return K_GetInterface(static_cast<IQualProp*>(this), out);
    return K_CBaseRenderer::NonDelegatingQueryInterface(id, out);
}

// Called after each drawn sample, with the render lock held. A sample without a time counts as a
// frame but leaves the time span as it is.
void K_CBaseVideoRenderer::OnRenderEnd(IMediaSample* sample)
{
    REFERENCE_TIME start = 0, stop = 0;
    if (SUCCEEDED(sample->GetTime(&start, &stop))) {
        if (FramesDrawn == 0) FirstFrameTime = start;
        LastFrameTime = start;
    }
    FramesDrawn++;
}

HRESULT K_CBaseVideoRenderer::get_FramesDroppedInRenderer(int* out)
{
    if (out == nullptr) return E_POINTER;
    *out = FramesDropped;
    return S_OK;
}

HRESULT K_CBaseVideoRenderer::get_FramesDrawn(int* out)
{
    if (out == nullptr) return E_POINTER;
    *out = FramesDrawn;
    return S_OK;
}

// Frames per 100 seconds of stream time.
HRESULT K_CBaseVideoRenderer::get_AvgFrameRate(int* out)
{
    if (out == nullptr) return E_POINTER;
    // The span runs from the start of the first frame to the start of the last, so it covers one
    // interval fewer than there are frames.
    REFERENCE_TIME span = LastFrameTime - FirstFrameTime;
    *out = span > 0 && FramesDrawn > 1 ? static_cast<int>((FramesDrawn - 1) * UNITS * 100 / span) : 0;
    return S_OK;
}

HRESULT K_CBaseVideoRenderer::get_Jitter(int* out)
{
    if (out == nullptr) return E_POINTER;
    *out = 0;
    return S_OK;
}

HRESULT K_CBaseVideoRenderer::get_AvgSyncOffset(int* out)
{
    if (out == nullptr) return E_POINTER;
    *out = 0;
    return S_OK;
}

HRESULT K_CBaseVideoRenderer::get_DevSyncOffset(int* out)
{
    if (out == nullptr) return E_POINTER;
    *out = 0;
    return S_OK;
}

// ---- K_CTransformFilter and its pins

K_CTransformInputPin::K_CTransformInputPin(K_CTransformFilter* filter, HRESULT* hr)
    : K_CBaseInputPin(L"Transform input pin", filter, &filter->FilterSection, hr, L"Input"), Transform(filter)
{
}

HRESULT K_CTransformInputPin::Receive(IMediaSample* sample)
{
    // Held for the whole transform and delivery, so samples, the end of the stream and the final
    // step of Stop follow one another and do not overlap.
    K_CAutoLock lock(&Transform->ReceiveSection);
    HRESULT hr = K_CBaseInputPin::Receive(sample);
    if (hr != S_OK) return hr;
    return Transform->Receive(sample);
}

HRESULT K_CTransformInputPin::EndOfStream()
{
    // Waits for a sample still being processed, so the end of the stream cannot overtake it.
    K_CAutoLock lock(&Transform->ReceiveSection);
    if (!IsConnected()) return VFW_E_NOT_CONNECTED;
    return Transform->EndOfStream();
}

HRESULT K_CTransformInputPin::BeginFlush()
{
    // Taken without the receive lock: a thread in Receive may be blocked downstream while holding
    // it, and passing the flush on is what sets that thread free.
    K_CBaseInputPin::BeginFlush();
    return Transform->BeginFlush();
}

HRESULT K_CTransformInputPin::EndFlush()
{
    K_CBaseInputPin::EndFlush();
    return Transform->EndFlush();
}

HRESULT K_CTransformInputPin::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate)
{
    K_CBasePin::NewSegment(start, stop, rate);
    return Transform->NewSegment(start, stop, rate);
}

HRESULT K_CTransformInputPin::GetAllocator(IMemAllocator** out)
{
    return K_CBaseInputPin::GetAllocator(out);
}

HRESULT K_CTransformInputPin::NotifyAllocator(IMemAllocator* allocator, BOOL readOnly)
{
    return K_CBaseInputPin::NotifyAllocator(allocator, readOnly);
}

HRESULT K_CTransformInputPin::CheckMediaType(const K_CMediaType* type)
{
    HRESULT hr = Transform->CheckInputType(type);
    if (hr != S_OK) return hr;
    // With the output already connected, a new input type must also be convertible to the type
    // agreed there. Otherwise only the input check counts.
    if (Transform->Output != nullptr && Transform->Output->IsConnected()) {
        return Transform->CheckTransform(type, &Transform->Output->CurrentMediaType());
    }
    return S_OK;
}

HRESULT K_CTransformInputPin::SetMediaType(const K_CMediaType* type)
{
    HRESULT hr = K_CBaseInputPin::SetMediaType(type);
    return FAILED(hr) ? hr : Transform->SetMediaType(PINDIR_INPUT, type);
}

HRESULT K_CTransformInputPin::GetMediaType(int /*position*/, K_CMediaType* /*type*/)
{
    // Proposes nothing, so the types come from the filter upstream.
    return VFW_S_NO_MORE_ITEMS;
}

HRESULT K_CTransformInputPin::CompleteConnect(IPin* receivePin)
{
    HRESULT hr = K_CBaseInputPin::CompleteConnect(receivePin);
    return FAILED(hr) ? hr : Transform->CompleteConnect(PINDIR_INPUT, receivePin);
}

HRESULT K_CTransformInputPin::BreakConnect()
{
    return K_CBaseInputPin::BreakConnect();
}

K_CTransformOutputPin::K_CTransformOutputPin(K_CTransformFilter* filter, HRESULT* hr)
    : K_CBaseOutputPin(L"Transform output pin", filter, &filter->FilterSection, hr, L"Output"), Transform(filter)
{
}

HRESULT K_CTransformOutputPin::CheckMediaType(const K_CMediaType* type)
{
    // What the output can offer depends on the input's type, so the input has to be connected
    // first. CheckConnect and GetMediaType refuse for the same reason.
    if (!Transform->Input->IsConnected()) return E_UNEXPECTED;
    return Transform->CheckTransform(&Transform->Input->CurrentMediaType(), type);
}

HRESULT K_CTransformOutputPin::SetMediaType(const K_CMediaType* type)
{
    HRESULT hr = K_CBaseOutputPin::SetMediaType(type);
    return FAILED(hr) ? hr : Transform->SetMediaType(PINDIR_OUTPUT, type);
}

HRESULT K_CTransformOutputPin::GetMediaType(int position, K_CMediaType* type)
{
    if (!Transform->Input->IsConnected()) return E_UNEXPECTED;
    return Transform->GetMediaType(position, type);
}

HRESULT K_CTransformOutputPin::CheckConnect(IPin* pin)
{
    if (!Transform->Input->IsConnected()) return E_UNEXPECTED;
    return K_CBaseOutputPin::CheckConnect(pin);
}

HRESULT K_CTransformOutputPin::CompleteConnect(IPin* receivePin)
{
    HRESULT hr = K_CBaseOutputPin::CompleteConnect(receivePin);
    // The base class has settled the allocator by now, so the filter's own hook finds it in place.
    return FAILED(hr) ? hr : Transform->CompleteConnect(PINDIR_OUTPUT, receivePin);
}

HRESULT K_CTransformOutputPin::BreakConnect()
{
    return K_CBaseOutputPin::BreakConnect();
}

HRESULT K_CTransformOutputPin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* props)
{
    return Transform->DecideBufferSize(allocator, props);
}

// The in-place form hands the input's own allocator downstream when it is taken.
HRESULT K_CTransformOutputPin::DecideAllocator(IMemInputPin* pin, IMemAllocator** out)
{
    IMemAllocator* shared = Transform->Input->PeerAllocator();
    // A filter that writes a separate output sample needs a second set of buffers, so sharing is
    // limited to the in-place kind. The allocator is offered as writable; if downstream declines,
    // the usual negotiation follows.
    if (dynamic_cast<K_CTransInPlaceFilter*>(Transform) != nullptr && shared != nullptr &&
        SUCCEEDED(pin->NotifyAllocator(shared, FALSE))) {
        // The output pin holds its own reference, apart from the input pin's, as each releases the
        // allocator by itself.
        shared->AddRef();
        *out = shared;
        return S_OK;
    }
    return K_CBaseOutputPin::DecideAllocator(pin, out);
}

K_CTransformFilter::K_CTransformFilter(const wchar_t* name, IUnknown* outer, REFCLSID classId)
    : K_CBaseFilter(name, outer, &FilterSection, classId), Input(nullptr), Output(nullptr), EndOfStreamSent(0)
{
}

K_CTransformFilter::~K_CTransformFilter()
{
    delete Input;
    delete Output;
}

// Called from the constructors of the derived filters, which report a failure through their hr.
// Whatever was made stays in the fields for the destructor to delete.
bool K_CTransformFilter::MakePins()
{
    HRESULT hr = S_OK;
    Input = new (std::nothrow) K_CTransformInputPin(this, &hr);
    Output = new (std::nothrow) K_CTransformOutputPin(this, &hr);
    return Input != nullptr && Output != nullptr && SUCCEEDED(hr);
}

int K_CTransformFilter::GetPinCount()
{
    // Both pins or none: if one is missing, the filter shows no pins, so the loops over them never
    // meet a null pointer.
    return Input != nullptr && Output != nullptr ? 2 : 0;
}

K_CBasePin* K_CTransformFilter::GetPin(int index)
{
    if (index == 0) return Input;
    return index == 1 ? Output : nullptr;
}

HRESULT K_CTransformFilter::Stop()
{
    K_CAutoLock lock(&FilterSection);
    if (State == State_Stopped) return S_OK;
    // A receive in progress ends before the pins go inactive.
    Input->BeginFlush();
    {
        // The flush above makes a blocked delivery return. Taking the lock then waits until
        // Receive is really over, and only after that is the flush ended.
        K_CAutoLock receive(&ReceiveSection);
        Input->EndFlush();
    }
    // The pins can now decommit their allocators with no transform still using the buffers.
    return K_CBaseFilter::Stop();
}

HRESULT K_CTransformFilter::Pause()
{
    K_CAutoLock lock(&FilterSection);
    if (State == State_Stopped) EndOfStreamSent = 0;
    // With an input but no output connected, the stream ends here.
    if (Input->IsConnected() && !Output->IsConnected() && !EndOfStreamSent) {
        EndOfStreamSent = 1;
        NotifyEvent(EC_COMPLETE, S_OK, 0);
    }
    return K_CBaseFilter::Pause();
}

HRESULT K_CTransformFilter::SetMediaType(PIN_DIRECTION /*direction*/, const K_CMediaType* /*type*/)
{
    return S_OK;
}

HRESULT K_CTransformFilter::CompleteConnect(PIN_DIRECTION /*direction*/, IPin* /*receivePin*/)
{
    return S_OK;
}

// Gets an empty output buffer and gives it the input's times and flags. The data, its length and
// any attached type are left to the caller. On failure there is no sample to release.
HRESULT K_CTransformFilter::InitializeOutputSample(IMediaSample* in, IMediaSample** out)
{
    REFERENCE_TIME start = 0, stop = 0;
    bool timed = SUCCEEDED(in->GetTime(&start, &stop));
    HRESULT hr = Output->GetDeliveryBuffer(out, timed ? &start : nullptr, timed ? &stop : nullptr, 0);
    if (FAILED(hr)) return hr;
    // GetTime also succeeds for a sample without a stop time, and the output then carries the
    // start + 1 it reported as a real stop.
    if (timed) (*out)->SetTime(&start, &stop);
    (*out)->SetSyncPoint(in->IsSyncPoint() == S_OK);
    (*out)->SetPreroll(in->IsPreroll() == S_OK);
    (*out)->SetDiscontinuity(in->IsDiscontinuity() == S_OK);
    LONGLONG mediaStart = 0, mediaStop = 0;
    if (SUCCEEDED(in->GetMediaTime(&mediaStart, &mediaStop))) (*out)->SetMediaTime(&mediaStart, &mediaStop);
    return S_OK;
}

HRESULT K_CTransformFilter::Receive(IMediaSample* sample)
{
    // With nothing downstream, samples are accepted and dropped, so the filter upstream keeps
    // running.
    if (!Output->IsConnected()) return S_OK;
    IMediaSample* out = nullptr;
    HRESULT hr = InitializeOutputSample(sample, &out);
    if (FAILED(hr)) return hr;
    hr = Transform(sample, out);
    if (hr == S_OK) hr = Output->Deliver(out);
    else if (hr == S_FALSE) hr = S_OK;
    // Released on each path; if downstream keeps the sample, it holds its own reference.
    out->Release();
    return hr;
}

HRESULT K_CTransformFilter::EndOfStream()
{
    // The calls for end of stream, flush and segment simply pass through, and count as done when
    // there is no output connection.
    return Output->IsConnected() ? Output->DeliverEndOfStream() : S_OK;
}

HRESULT K_CTransformFilter::BeginFlush()
{
    return Output->IsConnected() ? Output->DeliverBeginFlush() : S_OK;
}

HRESULT K_CTransformFilter::EndFlush()
{
    return Output->IsConnected() ? Output->DeliverEndFlush() : S_OK;
}

HRESULT K_CTransformFilter::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate)
{
    return Output->IsConnected() ? Output->DeliverNewSegment(start, stop, rate) : S_OK;
}

// ---- K_CTransInPlaceFilter

K_CTransInPlaceFilter::K_CTransInPlaceFilter(const wchar_t* name, IUnknown* outer, REFCLSID classId, HRESULT* hr,
                                             int modifiesData)
    : K_CTransformFilter(name, outer, classId), ModifiesData(modifiesData)
{
    if (!MakePins() && hr != nullptr) *hr = E_OUTOFMEMORY;
}

HRESULT K_CTransInPlaceFilter::Transform(IMediaSample* /*in*/, IMediaSample* out)
{
    // The copying form of the base class works on the output sample alone here, as the in-place
    // form changes one buffer.
    return Transform(out);
}

HRESULT K_CTransInPlaceFilter::CheckTransform(const K_CMediaType* in, const K_CMediaType* out)
{
    // Compares the three ids and not the format blocks, so types that differ only in format
    // details pass.
    return in->majortype == out->majortype && in->subtype == out->subtype && in->formattype == out->formattype
               ? S_OK
               : VFW_E_TYPE_NOT_ACCEPTED;
}

namespace {

// Output buffers as large and as many as the input's, and of at least the given size.
HRESULT SetBuffersLikeInput(IMemAllocator* allocator, IMemAllocator* input, ALLOCATOR_PROPERTIES* props, long least)
{
    ALLOCATOR_PROPERTIES wanted = *props;
    ALLOCATOR_PROPERTIES inputProps = {};
    // Raises size and count to the input's where those are larger. With nothing asked for and an
    // input of 4 buffers of 4096 bytes, the result is 4 of 4096; with no input allocator it is 1
    // of 65536.
    if (input != nullptr && SUCCEEDED(input->GetProperties(&inputProps))) {
        if (inputProps.cbBuffer > wanted.cbBuffer) wanted.cbBuffer = inputProps.cbBuffer;
        if (inputProps.cBuffers > wanted.cBuffers) wanted.cBuffers = inputProps.cBuffers;
    }
    if (wanted.cbBuffer <= 0) wanted.cbBuffer = 65536;
    // Applied after the default, so the minimum holds in each case. K_CWavDestFilter passes its
    // header size here.
    if (wanted.cbBuffer < least) wanted.cbBuffer = least;
    if (wanted.cBuffers <= 0) wanted.cBuffers = 1;
    ALLOCATOR_PROPERTIES actual;
    HRESULT hr = allocator->SetProperties(&wanted, &actual);
    if (FAILED(hr)) return hr;
    // An allocator may grant less than requested. Too small a buffer is refused here, before a
    // sample would fail to fit; fewer buffers are accepted.
    return actual.cbBuffer < wanted.cbBuffer ? E_FAIL : S_OK;
}

} // namespace

// Used only when the allocators differ: buffers as large as the input's.
HRESULT K_CTransInPlaceFilter::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* props)
{
    return SetBuffersLikeInput(allocator, Input->PeerAllocator(), props, 0);
}

HRESULT K_CTransInPlaceFilter::GetMediaType(int position, K_CMediaType* type)
{
    // Data is changed in place, so the only type that can go out is the one that came in.
    if (position != 0) return VFW_S_NO_MORE_ITEMS;
    return type->Set(Input->CurrentMediaType());
}

// The sample itself goes on, or a copy when downstream took another allocator.
HRESULT K_CTransInPlaceFilter::Receive(IMediaSample* sample)
{
    HRESULT hr = Transform(sample);
    // S_FALSE drops the sample, which upstream must see as success, as in
    // K_CTransformFilter::Receive.
    if (hr == S_FALSE) return S_OK;
    if (FAILED(hr) || !Output->IsConnected()) return hr;
    // The same allocator on both sides means that downstream agreed to these very buffers, so no
    // copy is made. The allocator decision of the output pin sets this up.
    if (Output->OutputAllocator() == Input->PeerAllocator()) return Output->Deliver(sample);
    IMediaSample* copy = nullptr;
    hr = InitializeOutputSample(sample, &copy);
    if (FAILED(hr)) return hr;
    BYTE* from = nullptr;
    BYTE* to = nullptr;
    long length = sample->GetActualDataLength();
    sample->GetPointer(&from);
    copy->GetPointer(&to);
    // The copy's buffer comes from another allocator and may be smaller. The test comes before the
    // memcpy, and the sample is given back on this path too.
    if (length > copy->GetSize()) {
        copy->Release();
        return VFW_E_BUFFER_OVERFLOW;
    }
    memcpy(to, from, static_cast<size_t>(length));
    copy->SetActualDataLength(length);
    hr = Output->Deliver(copy);
    copy->Release();
    return hr;
}

// ---- K_CSampleGrabber

K_CSampleGrabber::K_CSampleGrabber(IUnknown* outer, HRESULT* hr, int modifiesData)
    : K_CTransInPlaceFilter(L"SampleGrabber", outer, CLSID_K_SampleGrabber, hr, modifiesData), Callback(nullptr),
      CallbackValue(nullptr)
{
}

HRESULT K_CSampleGrabber::CheckInputType(const K_CMediaType* type)
{
    if (type == nullptr) return E_POINTER;
    // An id left at GUID_NULL accepts anything, so a fresh grabber takes each type. The format
    // block itself is not looked at.
    if (Accepted.majortype != GUID_NULL && Accepted.majortype != type->majortype) return VFW_E_TYPE_NOT_ACCEPTED;
    if (Accepted.subtype != GUID_NULL && Accepted.subtype != type->subtype) return VFW_E_TYPE_NOT_ACCEPTED;
    if (Accepted.formattype != GUID_NULL && Accepted.formattype != type->formattype) return VFW_E_TYPE_NOT_ACCEPTED;
    return S_OK;
}

HRESULT K_CSampleGrabber::Transform(IMediaSample* sample)
{
    K_GRABBER_CALLBACK callback = Callback;
    // Without a callback the samples pass through untouched.
    if (callback == nullptr) return S_OK;
    REFERENCE_TIME start = 0, stop = 0;
    // A sample without times leaves both at 0, so the callback cannot tell it from one stamped 0
    // unless it asks the sample itself.
    sample->GetTime(&start, &stop);
    AM_MEDIA_TYPE* changed = nullptr;
    int typeChanged = sample->GetMediaType(&changed) == S_OK ? 1 : 0;
    // Only the fact of a change is passed on. The copy made by GetMediaType is freed here, and the
    // callback can fetch the type from the sample.
    K_DeleteMediaType(changed);
    // The callback's result steers the stream: S_OK delivers the sample, S_FALSE drops it without
    // an error, and a failure goes back upstream.
    return callback(sample, &start, &stop, typeChanged, CallbackValue);
}

HRESULT K_CSampleGrabber::SetAcceptedMediaType(const AM_MEDIA_TYPE* type)
{
    if (type == nullptr) return E_POINTER;
    K_CAutoLock lock(&FilterSection);
    // Takes effect when types are next checked; a connection already made is not tested again.
    return Accepted.Set(*type);
}

HRESULT K_CSampleGrabber::GetConnectedMediaType(AM_MEDIA_TYPE* out)
{
    if (out == nullptr) return E_POINTER;
    K_CAutoLock lock(&FilterSection);
    if (!Input->IsConnected()) return VFW_E_NOT_CONNECTED;
    // The caller receives its own copy of the format block and has to free it.
    return K_CopyMediaType(out, &Input->CurrentMediaType());
}

HRESULT K_CSampleGrabber::SetCallback(K_GRABBER_CALLBACK callback, void* value)
{
    K_CAutoLock lock(&FilterSection);
    Callback = callback;
    CallbackValue = value;
    return S_OK;
}

// ---- K_CWavDestFilter

namespace {

// "RIFF", a 4-byte size and "WAVE".
constexpr long RIFF_HEAD_BYTES = 12;
// A 4-byte tag and a 4-byte size, which do not count towards the chunk's size.
constexpr long CHUNK_HEAD_BYTES = 8;

void PutTag(BYTE* at, const char* tag)
{
    memcpy(at, tag, 4);
}

void PutU32(BYTE* at, uint64_t value)
{
    // Sizes beyond 32 bits are written as the largest value instead of wrapping round to a small,
    // misleading one.
    uint32_t v = value > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(value);
    // Lowest byte first, as RIFF files require: 0x124 is written as 24 01 00 00.
    for (int i = 0; i < 4; i++) at[i] = static_cast<BYTE>(v >> (8 * i));
}

} // namespace

K_CWavDestFilter::K_CWavDestFilter(IUnknown* outer, HRESULT* hr)
    : K_CTransformFilter(L"WavDest filter", outer, CLSID_K_WavDest), Written(0)
{
    if (!MakePins() && hr != nullptr) *hr = E_OUTOFMEMORY;
}

// Any wave format the input's type describes, with its bits per sample.
HRESULT K_CWavDestFilter::CheckInputType(const K_CMediaType* type)
{
    if (type == nullptr) return E_POINTER;
    // The size check makes sure that at least the basic wave fields are there before other
    // functions read them.
    if (type->majortype != K_MEDIATYPE_Audio || type->formattype != K_FORMAT_WaveFormatEx ||
        type->pbFormat == nullptr || type->cbFormat < sizeof(PCMWAVEFORMAT))
        return VFW_E_TYPE_NOT_ACCEPTED;
    return S_OK;
}

HRESULT K_CWavDestFilter::CheckTransform(const K_CMediaType* /*in*/, const K_CMediaType* out)
{
    if (out->majortype != K_MEDIATYPE_Stream) return VFW_E_TYPE_NOT_ACCEPTED;
    // An open subtype is accepted too, since the output can be only one thing.
    return out->subtype == K_MEDIASUBTYPE_WAVE || out->subtype == GUID_NULL ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT K_CWavDestFilter::GetMediaType(int position, K_CMediaType* type)
{
    if (position < 0) return E_INVALIDARG;
    if (position > 0) return VFW_S_NO_MORE_ITEMS;
    type->Reset();
    // The output is a plain byte stream. On such a connection the sample times are byte positions
    // in the file, which Transform and DeliverBytes rely on.
    type->majortype = K_MEDIATYPE_Stream;
    type->subtype = K_MEDIASUBTYPE_WAVE;
    return S_OK;
}

// The header and any input sample must fit one buffer.
HRESULT K_CWavDestFilter::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* props)
{
    return SetBuffersLikeInput(allocator, Input->PeerAllocator(), props, HeaderBytes());
}

// The fmt chunk's body: 16 bytes for PCM, else the whole WAVEFORMATEX and its extra bytes as the type holds them.
long K_CWavDestFilter::FormatBytes() const
{
    const K_CMediaType& type = Input->CurrentMediaType();
    if (type.pbFormat == nullptr || type.cbFormat < sizeof(PCMWAVEFORMAT)) return 0;
    const WAVEFORMATEX* f = reinterpret_cast<const WAVEFORMATEX*>(type.pbFormat);
    // PCM leaves out the extra-size field, hence 16. The size test comes first, because a shorter
    // block has no cbSize to read.
    if (type.cbFormat < sizeof(WAVEFORMATEX) || f->wFormatTag == WAVE_FORMAT_PCM) return 16;
    ULONG bytes = sizeof(WAVEFORMATEX) + f->cbSize;
    // With 22 extra bytes the body takes 18 + 22 = 40. A block that claims more than it holds is
    // cut to its real size, so the later copy stays inside it.
    return static_cast<long>(bytes < type.cbFormat ? bytes : type.cbFormat);
}

long K_CWavDestFilter::HeaderBytes() const
{
    long format = FormatBytes();
    // For PCM this is 12 + 8 + 16 + 0 + 8 = 44 bytes. An odd body gets one padding byte, as chunks
    // start at even positions: a body of 19 gives 48.
    return RIFF_HEAD_BYTES + CHUNK_HEAD_BYTES + format + (format & 1) + CHUNK_HEAD_BYTES;
}

HRESULT K_CWavDestFilter::Transform(IMediaSample* in, IMediaSample* out)
{
    BYTE* from = nullptr;
    BYTE* to = nullptr;
    long length = in->GetActualDataLength();
    if (FAILED(in->GetPointer(&from)) || FAILED(out->GetPointer(&to))) return E_POINTER;
    if (length > out->GetSize()) return VFW_E_BUFFER_OVERFLOW;
    memcpy(to, from, static_cast<size_t>(length));
    out->SetActualDataLength(length);
    // Leaves room for the header, which is written last. With a 44-byte header, a first sample of
    // 4410 bytes takes 44 to 4454 and the next one starts at 4454.
    REFERENCE_TIME start = HeaderBytes() + Written, stop = start + length;
    out->SetTime(&start, &stop);
    // Removes the media times that InitializeOutputSample copied over, which no longer mean
    // anything for file bytes.
    out->SetMediaTime(nullptr, nullptr);
    Written += length;
    return S_OK;
}

// One sample of the bytes at their file position.
HRESULT K_CWavDestFilter::DeliverBytes(const BYTE* bytes, long count, LONGLONG at)
{
    IMediaSample* sample = nullptr;
    HRESULT hr = Output->GetDeliveryBuffer(&sample, nullptr, nullptr, 0);
    if (FAILED(hr)) return hr;
    BYTE* to = nullptr;
    // DecideBufferSize asked for at least the header's size, so this is met by an agreed
    // allocator; the check guards the memcpy.
    if (FAILED(sample->GetPointer(&to)) || sample->GetSize() < count) {
        sample->Release();
        return VFW_E_BUFFER_OVERFLOW;
    }
    memcpy(to, bytes, static_cast<size_t>(count));
    sample->SetActualDataLength(count);
    REFERENCE_TIME start = at, stop = at + count;
    sample->SetTime(&start, &stop);
    sample->SetSyncPoint(TRUE);
    hr = Output->Deliver(sample);
    sample->Release();
    return hr;
}

HRESULT K_CWavDestFilter::EndOfStream()
{
    if (!Output->IsConnected()) return S_OK;
    // The sizes of the data are known only now, so the header is delivered after the data, at
    // position 0. Downstream must be able to go back and write there.
    long format = FormatBytes();
    long header = HeaderBytes();
    BYTE* head = static_cast<BYTE*>(Memory_AllocZero(static_cast<size_t>(header), HV_HERE));
    if (head == nullptr) {
        NotifyEvent(EC_ERRORABORT, E_OUTOFMEMORY, 0);
        // The end of the stream is passed on even after an error, so the filters downstream do not
        // wait for more data.
        return Output->DeliverEndOfStream();
    }
    // An odd amount of data is followed by one zero byte, which counts in the RIFF size but not in
    // the size of the data chunk.
    LONGLONG pad = Written & 1;
    PutTag(head, "RIFF");
    // The RIFF size leaves out its own tag and size field. With a 44-byte header and 1001 data
    // bytes it is 44 - 8 + 1001 + 1 = 1038, for a file of 1046 bytes.
    PutU32(head + 4, static_cast<uint64_t>(header - CHUNK_HEAD_BYTES + Written + pad));
    PutTag(head + 8, "WAVE");
    PutTag(head + 12, "fmt ");
    PutU32(head + 16, static_cast<uint64_t>(format));
    memcpy(head + 20, Input->CurrentMediaType().pbFormat, static_cast<size_t>(format));
    // The format body starts at 12 + 8 = 20, and the data chunk's head follows it and its padding.
    // The zeroed block already supplies that padding byte.
    BYTE* data = head + 20 + format + (format & 1);
    PutTag(data, "data");
    PutU32(data + 4, static_cast<uint64_t>(Written));
    HRESULT hr = DeliverBytes(head, header, 0);
    Memory_Free(head);
    const BYTE zero = 0;
    // Placed right behind the last data byte, in the example at position 44 + 1001 = 1045.
    if (SUCCEEDED(hr) && pad) hr = DeliverBytes(&zero, 1, header + Written);
    if (FAILED(hr)) NotifyEvent(EC_ERRORABORT, hr, 0);
    return Output->DeliverEndOfStream();
}

HRESULT K_CWavDestFilter::Pause()
{
    K_CAutoLock lock(&FilterSection);
    // Positions start over for a new file only when coming from stopped. Pausing in the middle of
    // a recording must keep the count.
    if (State == State_Stopped) Written = 0;
    return K_CTransformFilter::Pause();
}

// ---- K_CMemStream

K_CMemStream::K_CMemStream(const BYTE* data, LONGLONG length, DWORD kbPerSec)
    : Data(data), Length(length), Position(0), BytesPerMs(kbPerSec),
      StartTick(static_cast<DWORD>(System_GetMillisecondClock()))
{
}

HRESULT K_CMemStream::SetPointer(LONGLONG position)
{
    // The end itself is a valid position, from which a read returns 0 bytes. A refused position
    // leaves the old one in place.
    if (position < 0 || position > Length) return S_FALSE;
    Position = position;
    return S_OK;
}

HRESULT K_CMemStream::Read(BYTE* buffer, DWORD count, BOOL /*alignRequired*/, DWORD* read)
{
    // The caller may already hold this lock through Lock, which it needs to keep SetPointer and
    // Read together.
    K_CAutoLock lock(&StreamLock);
    LONGLONG left = Length - Position;
    // Cut to what is left, so a read near the end returns fewer bytes and still succeeds.
    DWORD n = left < static_cast<LONGLONG>(count) ? static_cast<DWORD>(left) : count;
    // A limited rate: a read waits until the bytes would have arrived.
    if (BytesPerMs != static_cast<DWORD>(-1) && BytesPerMs != 0) {
        // Kilobytes per second equal bytes per millisecond, so at 500 the first 100000 bytes are
        // due 200 ms after the stream was created. Values of 0 and -1 mean no limit.
        LONGLONG due = (Position + n) / BytesPerMs;
        // The number of sleeps is limited, so a read eventually goes ahead even if the clock does
        // not advance as expected.
        for (int spins = 0; spins < 10000; spins++) {
            LONGLONG elapsed = static_cast<DWORD>(System_GetMillisecondClock()) - StartTick;
            if (elapsed >= due) break;
            WinAPI.Sleep(1);
        }
    }
    // The data is read from the memory given to the constructor, which has not been copied and so
    // has to stay valid as long as the stream is used.
    memcpy(buffer, Data + Position, n);
    Position += n;
    *read = n;
    return S_OK;
}

LONGLONG K_CMemStream::Size(LONGLONG* available)
{
    if (available != nullptr) *available = Length;
    return Length;
}

DWORD K_CMemStream::Alignment()
{
    return 1;
}

void K_CMemStream::Lock()
{
    StreamLock.Lock();
}

void K_CMemStream::Unlock()
{
    StreamLock.Unlock();
}

// ---- K_CAsyncReader and its output pin

K_CAsyncOutputPin::K_CAsyncOutputPin(HRESULT* hr, K_CAsyncReader* reader, K_CCritSec* lock)
    : K_CBasePin(L"Async output pin", reader, lock, hr, L"Output", PINDIR_OUTPUT), Reader(reader),
      QueueEvent(NewEvent(TRUE)), Queue(), QueueHead(0), QueueCount(0), QueueFlushing(0), QueriedForAsyncReader(0)
{
    if (QueueEvent == nullptr && hr != nullptr) *hr = E_OUTOFMEMORY;
}

K_CAsyncOutputPin::~K_CAsyncOutputPin()
{
    CloseEvent(QueueEvent);
}

HRESULT K_CAsyncOutputPin::NonDelegatingQueryInterface(REFIID id, void** out)
{
    if (out == nullptr) return E_POINTER;
    if (id == __uuidof(IAsyncReader)) {
        // Records that the other side asked for this interface. CompleteConnect takes it as the
        // sign that the peer will pull its data.
        QueriedForAsyncReader = 1;
        return K_GetInterface(static_cast<IAsyncReader*>(this), out);
    }
    return K_CBasePin::NonDelegatingQueryInterface(id, out);
}

HRESULT K_CAsyncOutputPin::Connect(IPin* receivePin, const AM_MEDIA_TYPE* type)
{
    // An earlier query must not count, so the mark is cleared before the handshake in which the
    // peer is expected to ask.
    QueriedForAsyncReader = 0;
    return K_CBasePin::Connect(receivePin, type);
}

HRESULT K_CAsyncOutputPin::CheckMediaType(const K_CMediaType* type)
{
    const K_CMediaType* own = Reader->LoadType();
    // A reader whose own subtype is open accepts any subtype of its major type. Formats are not
    // compared.
    return type->majortype == own->majortype && (own->subtype == GUID_NULL || type->subtype == own->subtype) ? S_OK
                                                                                                             : S_FALSE;
}

HRESULT K_CAsyncOutputPin::GetMediaType(int position, K_CMediaType* type)
{
    if (position != 0) return VFW_S_NO_MORE_ITEMS;
    return type->Set(*Reader->LoadType());
}

HRESULT K_CAsyncOutputPin::CheckConnect(IPin* pin)
{
    QueriedForAsyncReader = 0;
    return K_CBasePin::CheckConnect(pin);
}

// The downstream filter must read through IAsyncReader.
HRESULT K_CAsyncOutputPin::CompleteConnect(IPin* /*receivePin*/)
{
    return QueriedForAsyncReader ? S_OK : VFW_E_NO_TRANSPORT;
}

HRESULT K_CAsyncOutputPin::BreakConnect()
{
    QueriedForAsyncReader = 0;
    return S_OK;
}

HRESULT K_CAsyncOutputPin::RequestAllocator(IMemAllocator* preferred, ALLOCATOR_PROPERTIES* props,
                                            IMemAllocator** actual)
{
    // Prefers the caller's allocator if it accepts the sizes, else makes one. In both cases the
    // caller receives a reference of its own.
    if (props == nullptr || actual == nullptr) return E_POINTER;
    ALLOCATOR_PROPERTIES got;
    if (props->cbAlign == 0) props->cbAlign = 1;
    if (preferred != nullptr && SUCCEEDED(preferred->SetProperties(props, &got))) {
        preferred->AddRef();
        *actual = preferred;
        return S_OK;
    }
    HRESULT hr = S_OK;
    K_CMemAllocator* own = new (std::nothrow) K_CMemAllocator(L"Reader allocator", nullptr, &hr);
    if (own == nullptr) return E_OUTOFMEMORY;
    own->NonDelegatingAddRef();
    if (SUCCEEDED(hr)) hr = own->SetProperties(props, &got);
    if (FAILED(hr)) {
        // The only reference is the one just taken, so this destroys the allocator.
        own->NonDelegatingRelease();
        return hr;
    }
    *actual = own;
    return S_OK;
}

// Reads at once; the result waits in the queue for WaitForNext.
HRESULT K_CAsyncOutputPin::Request(IMediaSample* sample, DWORD_PTR user)
{
    if (sample == nullptr) return E_POINTER;
    K_CAutoLock lock(&QueueLock);
    if (QueueFlushing) return VFW_E_WRONG_STATE;
    // A full queue is refused instead of overwriting a request that still waits.
    if (QueueCount == QUEUE_SIZE) return E_OUTOFMEMORY;
    // The queue is a ring: with the head at the last slot and one request waiting, the next one
    // goes to slot 0.
    REQUEST& slot = Queue[(QueueHead + QueueCount) % QUEUE_SIZE];
    // No reference is taken, so the sample has to stay alive until WaitForNext hands it back.
    slot.Sample = sample;
    slot.User = user;
    QueueCount++;
    WinAPI.SetEvent(QueueEvent);
    return S_OK;
}

HRESULT K_CAsyncOutputPin::WaitForNext(DWORD timeoutMs, IMediaSample** sample, DWORD_PTR* user)
{
    if (sample == nullptr || user == nullptr) return E_POINTER;
    *sample = nullptr;
    *user = 0;
    // The event stays set while requests wait or a flush is on, so this returns at once in those
    // cases.
    if (WinAPI.WaitForSingleObject(QueueEvent, timeoutMs) != WAIT_OBJECT_0) return VFW_E_TIMEOUT;
    REQUEST request;
    {
        K_CAutoLock lock(&QueueLock);
        // The event was set but another thread took the request, or a flush woke this one. The
        // first case reports a timeout even if the time is not up; the second reports the wrong
        // state.
        if (QueueCount == 0) {
            if (!QueueFlushing) WinAPI.ResetEvent(QueueEvent);
            return QueueFlushing ? VFW_E_WRONG_STATE : VFW_E_TIMEOUT;
        }
        request = Queue[QueueHead];
        QueueHead = (QueueHead + 1) % QUEUE_SIZE;
        QueueCount--;
        // The event must go back to unset with the last request, under the same lock in which
        // Request sets it. During a flush it stays set to release all waiters.
        if (QueueCount == 0 && !QueueFlushing) WinAPI.ResetEvent(QueueEvent);
    }
    *sample = request.Sample;
    *user = request.User;
    // The bytes are read here, on the waiting thread, after the queue lock is free. The sample and
    // the user value are returned even if the read fails, so the caller can tell which request it
    // was.
    return SyncReadAligned(request.Sample);
}

// The sample's times are byte positions in 100-ns units of a second.
HRESULT K_CAsyncOutputPin::SyncReadAligned(IMediaSample* sample)
{
    if (sample == nullptr) return E_POINTER;
    REFERENCE_TIME start = 0, stop = 0;
    HRESULT hr = sample->GetTime(&start, &stop);
    if (FAILED(hr)) return hr;
    // A start of 40960000000 is byte 4096, and a stop 5120000000 later makes the length 512.
    LONGLONG position = start / UNITS;
    LONGLONG length = (stop - start) / UNITS;
    LONGLONG total = Reader->Stream->Size(nullptr);
    if (position < 0 || length < 0 || length > sample->GetSize()) return E_INVALIDARG;
    if (position > total) position = total;
    // A read past the end is shortened: at position 4096 of 4300 bytes, a request for 512 yields
    // 204.
    if (position + length > total) length = total - position;
    BYTE* buffer = nullptr;
    sample->GetPointer(&buffer);
    DWORD read = 0;
    // Position and read have to be one step, since another thread may read from the same stream
    // through this pin.
    Reader->Stream->Lock();
    Reader->Stream->SetPointer(position);
    hr = Reader->Stream->Read(buffer, static_cast<DWORD>(length), TRUE, &read);
    Reader->Stream->Unlock();
    if (FAILED(hr)) return hr;
    sample->SetActualDataLength(static_cast<long>(read));
    // Compared with the length originally requested, so a read shortened at the end returns
    // S_FALSE.
    return (stop - start) / UNITS == static_cast<LONGLONG>(read) ? S_OK : S_FALSE;
}

HRESULT K_CAsyncOutputPin::SyncRead(LONGLONG position, LONG length, BYTE* buffer)
{
    if (buffer == nullptr) return E_POINTER;
    if (position < 0 || length < 0) return E_INVALIDARG;
    LONGLONG total = Reader->Stream->Size(nullptr);
    // The same shortening as above, but with plain byte positions. At or past the end nothing is
    // read, and the result is S_FALSE unless 0 bytes were requested.
    LONGLONG n = position >= total ? 0 : (position + length > total ? total - position : length);
    DWORD read = 0;
    Reader->Stream->Lock();
    HRESULT hr = n > 0 ? Reader->Stream->SetPointer(position) : S_OK;
    if (SUCCEEDED(hr) && n > 0) hr = Reader->Stream->Read(buffer, static_cast<DWORD>(n), FALSE, &read);
    Reader->Stream->Unlock();
    if (FAILED(hr)) return hr;
    return read == static_cast<DWORD>(length) ? S_OK : S_FALSE;
}

HRESULT K_CAsyncOutputPin::Length(LONGLONG* total, LONGLONG* available)
{
    if (total == nullptr || available == nullptr) return E_POINTER;
    *total = Reader->Stream->Size(available);
    return S_OK;
}

HRESULT K_CAsyncOutputPin::BeginFlush()
{
    K_CAutoLock lock(&QueueLock);
    QueueFlushing = 1;
    // Wakes the threads in WaitForNext. Requests already queued are still handed out during the
    // flush, and once they are gone the callers get an error.
    WinAPI.SetEvent(QueueEvent);
    return S_OK;
}

HRESULT K_CAsyncOutputPin::EndFlush()
{
    K_CAutoLock lock(&QueueLock);
    QueueFlushing = 0;
    // Requests still in the queue keep the event set, so they are not forgotten after the flush.
    if (QueueCount == 0) WinAPI.ResetEvent(QueueEvent);
    return S_OK;
}

K_CAsyncReader::K_CAsyncReader(const wchar_t* name, IUnknown* outer, K_CAsyncStream* stream, HRESULT* hr)
    : K_CBaseFilter(name, outer, &Section, GUID_NULL), Stream(stream), OutputPin(hr, this, &Section)
{
}

K_CAsyncReader::~K_CAsyncReader() = default;

int K_CAsyncReader::GetPinCount()
{
    return 1;
}

K_CBasePin* K_CAsyncReader::GetPin(int index)
{
    // The pin is a member of the filter and not a separate allocation, so it lives exactly as long
    // as the filter.
    return index == 0 ? &OutputPin : nullptr;
}

K_CMemReader::K_CMemReader(K_CMemStream* stream, const AM_MEDIA_TYPE* type, HRESULT* hr)
    : K_CAsyncReader(L"Mem Reader", nullptr, stream, hr)
{
    // The output pin offers this type to the other side. A missing type is reported as an error,
    // since the pin would have nothing to propose.
    HRESULT copied = type != nullptr ? Type.Set(*type) : E_POINTER;
    if (FAILED(copied) && hr != nullptr) *hr = copied;
}

} // namespace Harvo
