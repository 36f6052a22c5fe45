// The library's own DirectShow filter base classes (no SDK ships them): the
// non-delegating unknown, media types, pin and media-type enumerators, the
// filter, pin, input and output pins, the memory allocator with its samples,
// the renderer and video renderer (clock-scheduled, holding the first sample
// in pause), the transform and in-place transform filters, the sample
// grabber, and the asynchronous reader over a memory stream.
// Include this header last: dshow.h poisons the plain string functions.
#pragma once

#include "HvWinAPI.h"

#include <dshow.h>

#include <new>

// Interface identifiers MinGW declares no __uuidof for.
__CRT_UUID_DECL(IBasicAudio, 0x56a868b3, 0x0ad4, 0x11ce, 0xb0, 0x3a, 0x00, 0x20, 0xaf, 0x0b, 0xa7, 0x70)
__CRT_UUID_DECL(IMediaEvent, 0x56a868b6, 0x0ad4, 0x11ce, 0xb0, 0x3a, 0x00, 0x20, 0xaf, 0x0b, 0xa7, 0x70)
__CRT_UUID_DECL(IQualProp, 0x1bd0ecb0, 0xf8e2, 0x11ce, 0xaa, 0xc6, 0x00, 0x20, 0xaf, 0x0b, 0x99, 0xa3)

namespace Harvo {

// Objects of these classes live in library memory (the leak report sees
// them): made with new (std::nothrow), zero-filled, deleted through delete.
struct K_CLibraryAlloc {
    static void* operator new(size_t size, const std::nothrow_t&) noexcept;
    static void operator delete(void* block) noexcept;
    static void operator delete(void* block, const std::nothrow_t&) noexcept;
};

// Identifiers MinGW does not define.
constexpr GUID CLSID_K_NullRenderer = {0xc1f400a4, 0x3f08, 0x11d3, {0x9f, 0x0b, 0x00, 0x60, 0x08, 0x03, 0x9e, 0x37}};
constexpr GUID CLSID_K_SampleGrabber = {0xc1f400a0, 0x3f08, 0x11d3, {0x9f, 0x0b, 0x00, 0x60, 0x08, 0x03, 0x9e, 0x37}};
constexpr GUID CLSID_K_FilterGraph = {0xe436ebb3, 0x524f, 0x11ce, {0x9f, 0x53, 0x00, 0x20, 0xaf, 0x0b, 0xa7, 0x70}};
constexpr GUID K_MEDIATYPE_Video = {0x73646976, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};
constexpr GUID K_MEDIATYPE_Audio = {0x73647561, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};
constexpr GUID K_MEDIATYPE_Stream = {0xe436eb83, 0x524f, 0x11ce, {0x9f, 0x53, 0x00, 0x20, 0xaf, 0x0b, 0xa7, 0x70}};
constexpr GUID K_MEDIASUBTYPE_MPEG1Audio = {0xe436eb87, 0x524f, 0x11ce, {0x9f, 0x53, 0x00, 0x20, 0xaf, 0x0b, 0xa7, 0x70}};
constexpr GUID K_MEDIASUBTYPE_PCM = {0x00000001, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};
constexpr GUID K_MEDIASUBTYPE_WAVE = {0xe436eb8b, 0x524f, 0x11ce, {0x9f, 0x53, 0x00, 0x20, 0xaf, 0x0b, 0xa7, 0x70}};
// The library's WAVE writer filter.
constexpr GUID CLSID_K_WavDest = {0x3c78b8e2, 0x6c4d, 0x11d1, {0xad, 0xe2, 0x00, 0x00, 0xf8, 0x75, 0x4b, 0x99}};
constexpr GUID K_FORMAT_VideoInfo = {0x05589f80, 0xc356, 0x11ce, {0xbf, 0x01, 0x00, 0xaa, 0x00, 0x55, 0x59, 0x5a}};
constexpr GUID K_FORMAT_VideoInfo2 = {0xf72a76a0, 0xeb0a, 0x11d0, {0xac, 0xe4, 0x00, 0x00, 0xc0, 0xcc, 0x16, 0xba}};
constexpr GUID K_FORMAT_WaveFormatEx = {0x05589f81, 0xc356, 0x11ce, {0xbf, 0x01, 0x00, 0xaa, 0x00, 0x55, 0x59, 0x5a}};
constexpr GUID K_TIME_FORMAT_MEDIA_TIME = {0x7b785574, 0x8c82, 0x11cf, {0xbc, 0x0c, 0x00, 0xaa, 0x00, 0xac, 0x74, 0xf6}};
constexpr GUID K_TIME_FORMAT_FRAME = {0x7b785570, 0x8c82, 0x11cf, {0xbc, 0x0c, 0x00, 0xaa, 0x00, 0xac, 0x74, 0xf6}};

// The IUnknown of an object itself, whatever outer object it is part of.
struct K_INonDelegatingUnknown {
    virtual HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID id, void** out) = 0;
    virtual ULONG STDMETHODCALLTYPE NonDelegatingAddRef() = 0;
    virtual ULONG STDMETHODCALLTYPE NonDelegatingRelease() = 0;
};

class K_CUnknown : public K_INonDelegatingUnknown, public K_CLibraryAlloc {
public:
    K_CUnknown(const wchar_t* name, IUnknown* outer);
    virtual ~K_CUnknown() = default;
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID id, void** out) override;
    ULONG STDMETHODCALLTYPE NonDelegatingAddRef() override;
    ULONG STDMETHODCALLTYPE NonDelegatingRelease() override;
    IUnknown* GetOwner() const { return Owner; }
    const wchar_t* ObjectName;

protected:
    IUnknown* Owner;
    volatile LONG RefCount;
};

// Releases an object when there is one and clears the pointer.
template <class T>
void K_ReleaseAndNull(T*& object)
{
    if (object != nullptr) object->Release();
    object = nullptr;
}

// The object MAKE builds from an HRESULT pointer, with one reference, also
// when its constructor failed (the caller checks both); null when it could not
// be made. hr gets the outcome, E_OUTOFMEMORY for no object.
template <typename MAKE>
auto K_NewReferenced(HRESULT* hr, MAKE make) -> decltype(make(hr))
{
    HRESULT result = S_OK;
    auto* object = make(&result);
    if (object == nullptr) result = E_OUTOFMEMORY;
    else object->NonDelegatingAddRef();
    if (hr != nullptr) *hr = result;
    return object;
}

// As K_NewReferenced, but null also when the constructor failed.
template <typename MAKE>
auto K_CreateReferenced(HRESULT* hr, MAKE make) -> decltype(make(hr))
{
    HRESULT result = S_OK;
    auto* object = K_NewReferenced(&result, make);
    if (object != nullptr && FAILED(result)) {
        object->NonDelegatingRelease();
        object = nullptr;
    }
    if (hr != nullptr) *hr = result;
    return object;
}

// Hands an interface out with a reference: S_OK.
HRESULT K_GetInterface(IUnknown* object, void** out);

// The IUnknown of every COM interface of a class goes to its owner.
#define K_DECLARE_IUNKNOWN                                                                                  \
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** out) override                                \
    {                                                                                                       \
        return GetOwner()->QueryInterface(id, out);                                                         \
    }                                                                                                       \
    ULONG STDMETHODCALLTYPE AddRef() override { return GetOwner()->AddRef(); }                              \
    ULONG STDMETHODCALLTYPE Release() override { return GetOwner()->Release(); }

// A media type that owns its format block (CoTaskMemAlloc) and its IUnknown.
class K_CMediaType : public AM_MEDIA_TYPE {
public:
    K_CMediaType();
    K_CMediaType(const K_CMediaType& other);
    ~K_CMediaType();
    K_CMediaType& operator=(const K_CMediaType& other);
    // Copies a type in; S_OK, or E_OUTOFMEMORY (the type left empty).
    HRESULT Set(const AM_MEDIA_TYPE& other);
    // E_OUTOFMEMORY when the block cannot be had.
    HRESULT AllocFormat(ULONG bytes);
    void Reset();
    bool MatchesPartial(const AM_MEDIA_TYPE& pattern) const;
};

// Deep copy and free of plain media types, and a new task-memory copy.
HRESULT K_CopyMediaType(AM_MEDIA_TYPE* to, const AM_MEDIA_TYPE* from);
void K_FreeMediaType(AM_MEDIA_TYPE* type);
void K_DeleteMediaType(AM_MEDIA_TYPE* type);
AM_MEDIA_TYPE* K_CreateMediaType(const AM_MEDIA_TYPE* from);

// A recursive lock of the filters' state.
class K_CCritSec {
public:
    K_CCritSec();
    ~K_CCritSec();
    void Lock();
    void Unlock();

private:
    CRITICAL_SECTION Section;
};

class K_CAutoLock {
public:
    explicit K_CAutoLock(K_CCritSec* lock) : Held(lock) { Held->Lock(); }
    ~K_CAutoLock() { Held->Unlock(); }
    K_CAutoLock(const K_CAutoLock&) = delete;
    K_CAutoLock& operator=(const K_CAutoLock&) = delete;

private:
    K_CCritSec* Held;
};

class K_CBaseFilter;
class K_CBasePin;
class K_CMemAllocator;

class K_CEnumPins : public IEnumPins, public K_CLibraryAlloc {
public:
    K_CEnumPins(K_CBaseFilter* filter, int position);
    virtual ~K_CEnumPins();
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE Next(ULONG count, IPin** pins, ULONG* fetched) override;
    HRESULT STDMETHODCALLTYPE Skip(ULONG count) override;
    HRESULT STDMETHODCALLTYPE Reset() override;
    HRESULT STDMETHODCALLTYPE Clone(IEnumPins** out) override;

private:
    K_CBaseFilter* Filter;
    int Position;
    volatile LONG RefCount;
};

class K_CEnumMediaTypes : public IEnumMediaTypes, public K_CLibraryAlloc {
public:
    K_CEnumMediaTypes(K_CBasePin* pin, int position);
    virtual ~K_CEnumMediaTypes();
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE Next(ULONG count, AM_MEDIA_TYPE** types, ULONG* fetched) override;
    HRESULT STDMETHODCALLTYPE Skip(ULONG count) override;
    HRESULT STDMETHODCALLTYPE Reset() override;
    HRESULT STDMETHODCALLTYPE Clone(IEnumMediaTypes** out) override;

private:
    K_CBasePin* Pin;
    int Position;
    volatile LONG RefCount;
};

class K_CBaseFilter : public K_CUnknown, public IBaseFilter, public IAMFilterMiscFlags {
public:
    K_CBaseFilter(const wchar_t* name, IUnknown* outer, K_CCritSec* lock, REFCLSID classId);
    virtual ~K_CBaseFilter();
    K_DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID id, void** out) override;

    HRESULT STDMETHODCALLTYPE GetClassID(CLSID* out) override;
    HRESULT STDMETHODCALLTYPE Stop() override;
    HRESULT STDMETHODCALLTYPE Pause() override;
    HRESULT STDMETHODCALLTYPE Run(REFERENCE_TIME start) override;
    HRESULT STDMETHODCALLTYPE GetState(DWORD timeoutMs, FILTER_STATE* state) override;
    HRESULT STDMETHODCALLTYPE SetSyncSource(IReferenceClock* clock) override;
    HRESULT STDMETHODCALLTYPE GetSyncSource(IReferenceClock** clock) override;
    HRESULT STDMETHODCALLTYPE EnumPins(IEnumPins** out) override;
    HRESULT STDMETHODCALLTYPE FindPin(LPCWSTR id, IPin** out) override;
    HRESULT STDMETHODCALLTYPE QueryFilterInfo(FILTER_INFO* info) override;
    HRESULT STDMETHODCALLTYPE JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) override;
    HRESULT STDMETHODCALLTYPE QueryVendorInfo(LPWSTR* info) override;
    ULONG STDMETHODCALLTYPE GetMiscFlags() override;

    virtual int GetPinCount() = 0;
    virtual K_CBasePin* GetPin(int index) = 0;
    // Sends an event to the graph when the filter is in one.
    HRESULT NotifyEvent(long code, LONG_PTR param1, LONG_PTR param2);
    bool IsStopped() const { return State == State_Stopped; }
    K_CCritSec* FilterLock;
    FILTER_STATE State;
    IReferenceClock* Clock;
    REFERENCE_TIME StartTime;
    IFilterGraph* Graph;
    IMediaEventSink* EventSink;

protected:
    CLSID ClassId;
    wchar_t GraphName[128];
};

class K_CBasePin : public K_CUnknown, public IPin, public IQualityControl {
public:
    K_CBasePin(const wchar_t* name, K_CBaseFilter* filter, K_CCritSec* lock, HRESULT* hr, const wchar_t* pinName,
               PIN_DIRECTION direction);
    virtual ~K_CBasePin();
    K_DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID id, void** out) override;
    // Pins live inside their filter: the filter's count holds them.
    ULONG STDMETHODCALLTYPE NonDelegatingAddRef() override;
    ULONG STDMETHODCALLTYPE NonDelegatingRelease() override;

    HRESULT STDMETHODCALLTYPE Connect(IPin* receivePin, const AM_MEDIA_TYPE* type) override;
    HRESULT STDMETHODCALLTYPE ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* type) override;
    HRESULT STDMETHODCALLTYPE Disconnect() override;
    HRESULT STDMETHODCALLTYPE ConnectedTo(IPin** out) override;
    HRESULT STDMETHODCALLTYPE ConnectionMediaType(AM_MEDIA_TYPE* out) override;
    HRESULT STDMETHODCALLTYPE QueryPinInfo(PIN_INFO* info) override;
    HRESULT STDMETHODCALLTYPE QueryDirection(PIN_DIRECTION* out) override;
    HRESULT STDMETHODCALLTYPE QueryId(LPWSTR* id) override;
    HRESULT STDMETHODCALLTYPE QueryAccept(const AM_MEDIA_TYPE* type) override;
    HRESULT STDMETHODCALLTYPE EnumMediaTypes(IEnumMediaTypes** out) override;
    HRESULT STDMETHODCALLTYPE QueryInternalConnections(IPin** pins, ULONG* count) override;
    HRESULT STDMETHODCALLTYPE EndOfStream() override;
    HRESULT STDMETHODCALLTYPE BeginFlush() override;
    HRESULT STDMETHODCALLTYPE EndFlush() override;
    HRESULT STDMETHODCALLTYPE NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;
    HRESULT STDMETHODCALLTYPE Notify(IBaseFilter* self, Quality quality) override;
    HRESULT STDMETHODCALLTYPE SetSink(IQualityControl* sink) override;

    virtual HRESULT CheckMediaType(const K_CMediaType* type) = 0;
    virtual HRESULT SetMediaType(const K_CMediaType* type);
    // The preferred type at the position: S_OK, or VFW_S_NO_MORE_ITEMS.
    virtual HRESULT GetMediaType(int position, K_CMediaType* type);
    virtual HRESULT CheckConnect(IPin* pin);
    virtual HRESULT BreakConnect();
    virtual HRESULT CompleteConnect(IPin* receivePin);
    virtual HRESULT Active();
    virtual HRESULT Inactive();
    bool IsConnected() const { return Connected != nullptr; }
    IPin* GetConnected() const { return Connected; }
    const K_CMediaType& CurrentMediaType() const { return MediaType; }

protected:
    HRESULT TryMediaTypes(IPin* receivePin, const AM_MEDIA_TYPE* pattern, IEnumMediaTypes* types);
    HRESULT AttemptConnection(IPin* receivePin, const AM_MEDIA_TYPE* type);
    K_CBaseFilter* Filter;
    K_CCritSec* PinLock;
    wchar_t PinName[64];
    PIN_DIRECTION Direction;
    IPin* Connected;
    K_CMediaType MediaType;
    REFERENCE_TIME SegmentStart, SegmentStop;
    double SegmentRate;
    IQualityControl* QualitySink;
};

class K_CBaseInputPin : public K_CBasePin, public IMemInputPin {
public:
    K_CBaseInputPin(const wchar_t* name, K_CBaseFilter* filter, K_CCritSec* lock, HRESULT* hr, const wchar_t* pinName);
    virtual ~K_CBaseInputPin();
    K_DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID id, void** out) override;

    HRESULT STDMETHODCALLTYPE GetAllocator(IMemAllocator** out) override;
    HRESULT STDMETHODCALLTYPE NotifyAllocator(IMemAllocator* allocator, BOOL readOnly) override;
    HRESULT STDMETHODCALLTYPE GetAllocatorRequirements(ALLOCATOR_PROPERTIES* props) override;
    HRESULT STDMETHODCALLTYPE Receive(IMediaSample* sample) override;
    HRESULT STDMETHODCALLTYPE ReceiveMultiple(IMediaSample** samples, long count, long* processed) override;
    HRESULT STDMETHODCALLTYPE ReceiveCanBlock() override;
    HRESULT STDMETHODCALLTYPE BeginFlush() override;
    HRESULT STDMETHODCALLTYPE EndFlush() override;
    HRESULT BreakConnect() override;
    HRESULT Inactive() override;
    // The state and type checks every Receive starts with: S_OK to go on.
    HRESULT CheckStreaming();
    bool IsFlushing() const { return Flushing != 0; }

protected:
    HRESULT TakeSampleType(IMediaSample* sample);
    IMemAllocator* Allocator;
    int ReadOnly;
    volatile LONG Flushing;
    int RunTimeError;
};

class K_CBaseOutputPin : public K_CBasePin {
public:
    K_CBaseOutputPin(const wchar_t* name, K_CBaseFilter* filter, K_CCritSec* lock, HRESULT* hr, const wchar_t* pinName);
    virtual ~K_CBaseOutputPin();
    HRESULT STDMETHODCALLTYPE EndOfStream() override;
    HRESULT STDMETHODCALLTYPE BeginFlush() override;
    HRESULT STDMETHODCALLTYPE EndFlush() override;
    HRESULT CompleteConnect(IPin* receivePin) override;
    HRESULT CheckConnect(IPin* pin) override;
    HRESULT BreakConnect() override;
    HRESULT Active() override;
    HRESULT Inactive() override;
    virtual HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* props) = 0;
    virtual HRESULT DecideAllocator(IMemInputPin* pin, IMemAllocator** out);
    HRESULT GetDeliveryBuffer(IMediaSample** out, REFERENCE_TIME* start, REFERENCE_TIME* stop, DWORD flags);
    HRESULT Deliver(IMediaSample* sample);
    HRESULT DeliverEndOfStream();
    HRESULT DeliverBeginFlush();
    HRESULT DeliverEndFlush();
    HRESULT DeliverNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate);
    IMemAllocator* OutputAllocator() const { return Allocator; }
    IMemInputPin* OutputInput() const { return InputPin; }

protected:
    IMemAllocator* Allocator;
    IMemInputPin* InputPin;
};

// One buffer of a K_CMemAllocator; goes back to its allocator when released.
class K_CMediaSample : public IMediaSample, public K_CLibraryAlloc {
public:
    K_CMediaSample(K_CMemAllocator* allocator, BYTE* buffer, long size);
    virtual ~K_CMediaSample();
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE GetPointer(BYTE** out) override;
    long STDMETHODCALLTYPE GetSize() override;
    HRESULT STDMETHODCALLTYPE GetTime(REFERENCE_TIME* start, REFERENCE_TIME* stop) override;
    HRESULT STDMETHODCALLTYPE SetTime(REFERENCE_TIME* start, REFERENCE_TIME* stop) override;
    HRESULT STDMETHODCALLTYPE IsSyncPoint() override;
    HRESULT STDMETHODCALLTYPE SetSyncPoint(BOOL value) override;
    HRESULT STDMETHODCALLTYPE IsPreroll() override;
    HRESULT STDMETHODCALLTYPE SetPreroll(BOOL value) override;
    long STDMETHODCALLTYPE GetActualDataLength() override;
    HRESULT STDMETHODCALLTYPE SetActualDataLength(long length) override;
    HRESULT STDMETHODCALLTYPE GetMediaType(AM_MEDIA_TYPE** out) override;
    HRESULT STDMETHODCALLTYPE SetMediaType(AM_MEDIA_TYPE* type) override;
    HRESULT STDMETHODCALLTYPE IsDiscontinuity() override;
    HRESULT STDMETHODCALLTYPE SetDiscontinuity(BOOL value) override;
    HRESULT STDMETHODCALLTYPE GetMediaTime(LONGLONG* start, LONGLONG* stop) override;
    HRESULT STDMETHODCALLTYPE SetMediaTime(LONGLONG* start, LONGLONG* stop) override;
    // Clears the per-delivery settings before the sample is handed out again.
    void ResetProperties();
    K_CMediaSample* NextFree;

private:
    K_CMemAllocator* Owner;
    BYTE* Buffer;
    long Size, Length;
    REFERENCE_TIME Start, Stop;
    LONGLONG MediaStart, MediaStop;
    int HasTime, HasStop, HasMediaTime, SyncPoint, Preroll, Discontinuity;
    AM_MEDIA_TYPE* Type;
    volatile LONG RefCount;
};

class K_CMemAllocator : public K_CUnknown, public IMemAllocator {
public:
    K_CMemAllocator(const wchar_t* name, IUnknown* outer, HRESULT* hr);
    virtual ~K_CMemAllocator();
    K_DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID id, void** out) override;
    HRESULT STDMETHODCALLTYPE SetProperties(ALLOCATOR_PROPERTIES* request, ALLOCATOR_PROPERTIES* actual) override;
    HRESULT STDMETHODCALLTYPE GetProperties(ALLOCATOR_PROPERTIES* out) override;
    HRESULT STDMETHODCALLTYPE Commit() override;
    HRESULT STDMETHODCALLTYPE Decommit() override;
    HRESULT STDMETHODCALLTYPE GetBuffer(IMediaSample** out, REFERENCE_TIME* start, REFERENCE_TIME* stop,
                                        DWORD flags) override;
    HRESULT STDMETHODCALLTYPE ReleaseBuffer(IMediaSample* sample) override;
    // A released sample comes back to the free list.
    void ReturnSample(K_CMediaSample* sample);

private:
    void FreeIfIdle();
    K_CCritSec Lock;
    HANDLE FreeEvent;
    ALLOCATOR_PROPERTIES Props;
    BYTE* Memory;
    K_CMediaSample* Free;
    int SampleCount;
    int OutCount;
    int Committed;
    int DecommitPending;
};

class K_CBaseRenderer;

class K_CRendererInputPin : public K_CBaseInputPin {
public:
    K_CRendererInputPin(K_CBaseRenderer* renderer, HRESULT* hr, const wchar_t* pinName);
    HRESULT STDMETHODCALLTYPE Receive(IMediaSample* sample) override;
    HRESULT STDMETHODCALLTYPE EndOfStream() override;
    HRESULT STDMETHODCALLTYPE BeginFlush() override;
    HRESULT STDMETHODCALLTYPE EndFlush() override;
    HRESULT STDMETHODCALLTYPE NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;
    HRESULT CheckMediaType(const K_CMediaType* type) override;
    HRESULT SetMediaType(const K_CMediaType* type) override;
    HRESULT CompleteConnect(IPin* receivePin) override;
    HRESULT BreakConnect() override;

private:
    K_CBaseRenderer* Renderer;
};

// A filter with one input pin that shows each sample when the graph clock
// reaches its start time, holds the first sample while paused, reports
// EC_COMPLETE and passes seeking to the filter upstream.
class K_CBaseRenderer : public K_CBaseFilter, public IMediaSeeking {
public:
    K_CBaseRenderer(REFCLSID classId, const wchar_t* name, IUnknown* outer, HRESULT* hr);
    virtual ~K_CBaseRenderer();
    K_DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID id, void** out) override;
    HRESULT STDMETHODCALLTYPE Stop() override;
    HRESULT STDMETHODCALLTYPE Pause() override;
    HRESULT STDMETHODCALLTYPE Run(REFERENCE_TIME start) override;
    HRESULT STDMETHODCALLTYPE GetState(DWORD timeoutMs, FILTER_STATE* state) override;
    ULONG STDMETHODCALLTYPE GetMiscFlags() override;
    int GetPinCount() override;
    K_CBasePin* GetPin(int index) override;

    // IMediaSeeking, passed to the pin this renderer is connected to.
    HRESULT STDMETHODCALLTYPE GetCapabilities(DWORD* out) override;
    HRESULT STDMETHODCALLTYPE CheckCapabilities(DWORD* caps) override;
    HRESULT STDMETHODCALLTYPE IsFormatSupported(const GUID* format) override;
    HRESULT STDMETHODCALLTYPE QueryPreferredFormat(GUID* format) override;
    HRESULT STDMETHODCALLTYPE GetTimeFormat(GUID* format) override;
    HRESULT STDMETHODCALLTYPE IsUsingTimeFormat(const GUID* format) override;
    HRESULT STDMETHODCALLTYPE SetTimeFormat(const GUID* format) override;
    HRESULT STDMETHODCALLTYPE GetDuration(LONGLONG* out) override;
    HRESULT STDMETHODCALLTYPE GetStopPosition(LONGLONG* out) override;
    HRESULT STDMETHODCALLTYPE GetCurrentPosition(LONGLONG* out) override;
    HRESULT STDMETHODCALLTYPE ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat, LONGLONG source,
                                                const GUID* sourceFormat) override;
    HRESULT STDMETHODCALLTYPE SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop,
                                           DWORD stopFlags) override;
    HRESULT STDMETHODCALLTYPE GetPositions(LONGLONG* current, LONGLONG* stop) override;
    HRESULT STDMETHODCALLTYPE GetAvailable(LONGLONG* earliest, LONGLONG* latest) override;
    HRESULT STDMETHODCALLTYPE SetRate(double rate) override;
    HRESULT STDMETHODCALLTYPE GetRate(double* rate) override;
    HRESULT STDMETHODCALLTYPE GetPreroll(LONGLONG* out) override;

    virtual HRESULT CheckMediaType(const K_CMediaType* type) = 0;
    virtual HRESULT SetMediaType(const K_CMediaType* type);
    virtual HRESULT DoRenderSample(IMediaSample* sample) = 0;
    // Called for each shown sample; the video renderer counts frames here.
    virtual void OnRenderEnd(IMediaSample* sample);

    // The pin's side, on the streaming thread.
    HRESULT ReceiveSample(IMediaSample* sample);
    HRESULT EndOfStreamReached();
    void BeginFlushing();
    void EndFlushing();
    void ResetStreaming();
    K_CRendererInputPin* InputPin;

protected:
    // The upstream pin's seeking, with a reference, or null.
    IMediaSeeking* Upstream();
    // Waits until the sample's time on the clock or a state change; true when due.
    bool WaitUntilDue(IMediaSample* sample);
    void WakeStreaming();
    void SendComplete();
    K_CCritSec InterfaceLock;
    K_CCritSec RenderLock;
    HANDLE WakeEvent;
    HANDLE ClockEvent;
    HANDLE ReadyEvent;
    IMediaSample* HeldSample;
    int HeldShown;
    int EndOfStreamSeen;
    int CompleteSent;
    int Flushing;
};

class K_CBaseVideoRenderer : public K_CBaseRenderer, public IQualProp {
public:
    K_CBaseVideoRenderer(REFCLSID classId, const wchar_t* name, IUnknown* outer, HRESULT* hr);
    K_DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID id, void** out) override;
    HRESULT STDMETHODCALLTYPE get_FramesDroppedInRenderer(int* out) override;
    HRESULT STDMETHODCALLTYPE get_FramesDrawn(int* out) override;
    HRESULT STDMETHODCALLTYPE get_AvgFrameRate(int* out) override;
    HRESULT STDMETHODCALLTYPE get_Jitter(int* out) override;
    HRESULT STDMETHODCALLTYPE get_AvgSyncOffset(int* out) override;
    HRESULT STDMETHODCALLTYPE get_DevSyncOffset(int* out) override;
    void OnRenderEnd(IMediaSample* sample) override;

protected:
    int FramesDrawn;
    int FramesDropped;
    REFERENCE_TIME FirstFrameTime, LastFrameTime;
};

class K_CTransformFilter;

class K_CTransformInputPin : public K_CBaseInputPin {
public:
    K_CTransformInputPin(K_CTransformFilter* filter, HRESULT* hr);
    HRESULT STDMETHODCALLTYPE Receive(IMediaSample* sample) override;
    HRESULT STDMETHODCALLTYPE EndOfStream() override;
    HRESULT STDMETHODCALLTYPE BeginFlush() override;
    HRESULT STDMETHODCALLTYPE EndFlush() override;
    HRESULT STDMETHODCALLTYPE NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;
    HRESULT STDMETHODCALLTYPE GetAllocator(IMemAllocator** out) override;
    HRESULT STDMETHODCALLTYPE NotifyAllocator(IMemAllocator* allocator, BOOL readOnly) override;
    HRESULT CheckMediaType(const K_CMediaType* type) override;
    HRESULT SetMediaType(const K_CMediaType* type) override;
    HRESULT GetMediaType(int position, K_CMediaType* type) override;
    HRESULT CompleteConnect(IPin* receivePin) override;
    HRESULT BreakConnect() override;
    IMemAllocator* PeerAllocator() const { return Allocator; }

private:
    K_CTransformFilter* Transform;
};

class K_CTransformOutputPin : public K_CBaseOutputPin {
public:
    K_CTransformOutputPin(K_CTransformFilter* filter, HRESULT* hr);
    HRESULT CheckMediaType(const K_CMediaType* type) override;
    HRESULT SetMediaType(const K_CMediaType* type) override;
    HRESULT GetMediaType(int position, K_CMediaType* type) override;
    HRESULT CheckConnect(IPin* pin) override;
    HRESULT CompleteConnect(IPin* receivePin) override;
    HRESULT BreakConnect() override;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* props) override;
    HRESULT DecideAllocator(IMemInputPin* pin, IMemAllocator** out) override;

private:
    K_CTransformFilter* Transform;
};

// One input and one output pin; each input sample becomes one output sample.
class K_CTransformFilter : public K_CBaseFilter {
public:
    K_CTransformFilter(const wchar_t* name, IUnknown* outer, REFCLSID classId);
    virtual ~K_CTransformFilter();
    int GetPinCount() override;
    K_CBasePin* GetPin(int index) override;
    HRESULT STDMETHODCALLTYPE Stop() override;
    HRESULT STDMETHODCALLTYPE Pause() override;

    virtual HRESULT Transform(IMediaSample* in, IMediaSample* out) = 0;
    virtual HRESULT CheckInputType(const K_CMediaType* type) = 0;
    virtual HRESULT CheckTransform(const K_CMediaType* in, const K_CMediaType* out) = 0;
    virtual HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* props) = 0;
    virtual HRESULT GetMediaType(int position, K_CMediaType* type) = 0;
    virtual HRESULT SetMediaType(PIN_DIRECTION direction, const K_CMediaType* type);
    virtual HRESULT CompleteConnect(PIN_DIRECTION direction, IPin* receivePin);
    virtual HRESULT Receive(IMediaSample* sample);
    virtual HRESULT EndOfStream();
    virtual HRESULT BeginFlush();
    virtual HRESULT EndFlush();
    virtual HRESULT NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate);
    // An output sample with the input sample's times and flags.
    HRESULT InitializeOutputSample(IMediaSample* in, IMediaSample** out);
    K_CTransformInputPin* Input;
    K_CTransformOutputPin* Output;
    K_CCritSec FilterSection;
    K_CCritSec ReceiveSection;

protected:
    // Makes the two pins; false when either cannot be had.
    bool MakePins();
    int EndOfStreamSent;
};

// A transform that works on the input sample itself and passes it on.
class K_CTransInPlaceFilter : public K_CTransformFilter {
public:
    K_CTransInPlaceFilter(const wchar_t* name, IUnknown* outer, REFCLSID classId, HRESULT* hr, int modifiesData);
    virtual HRESULT Transform(IMediaSample* sample) = 0;
    HRESULT Transform(IMediaSample* in, IMediaSample* out) override;
    HRESULT CheckTransform(const K_CMediaType* in, const K_CMediaType* out) override;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* props) override;
    HRESULT GetMediaType(int position, K_CMediaType* type) override;
    HRESULT Receive(IMediaSample* sample) override;
    int ModifiesData;
};

// Writes the audio it receives as a WAVE file through a downstream byte-stream
// writer: every output sample carries its byte position in the file as its
// time, the samples go on behind the header, and at the end of the stream the
// header, now with its sizes, goes to position 0 (and a pad byte after odd data).
class K_CWavDestFilter : public K_CTransformFilter {
public:
    K_CWavDestFilter(IUnknown* outer, HRESULT* hr);
    HRESULT Transform(IMediaSample* in, IMediaSample* out) override;
    HRESULT CheckInputType(const K_CMediaType* type) override;
    HRESULT CheckTransform(const K_CMediaType* in, const K_CMediaType* out) override;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* props) override;
    HRESULT GetMediaType(int position, K_CMediaType* type) override;
    HRESULT EndOfStream() override;
    HRESULT STDMETHODCALLTYPE Pause() override;
    // Bytes in front of the samples: the RIFF head, the fmt chunk and the data chunk's head.
    long HeaderBytes() const;
    // Sample bytes written since the stream started.
    LONGLONG DataBytes() const { return Written; }

private:
    long FormatBytes() const;
    HRESULT DeliverBytes(const BYTE* bytes, long count, LONGLONG at);
    LONGLONG Written;
};

// The sample grabber's callback: sample, start and stop time, type changed, user value.
typedef HRESULT (*K_GRABBER_CALLBACK)(IMediaSample* sample, REFERENCE_TIME* start, REFERENCE_TIME* stop,
                                      int typeChanged, void* value);

// Passes samples through unchanged and hands each to a callback; accepts only
// the media type set on it (its major type and subtype when given).
class K_CSampleGrabber : public K_CTransInPlaceFilter {
public:
    K_CSampleGrabber(IUnknown* outer, HRESULT* hr, int modifiesData);
    HRESULT CheckInputType(const K_CMediaType* type) override;
    HRESULT Transform(IMediaSample* sample) override;
    using K_CTransInPlaceFilter::Transform;
    // S_OK; E_POINTER for a null type.
    HRESULT SetAcceptedMediaType(const AM_MEDIA_TYPE* type);
    // The connected input type; VFW_E_NOT_CONNECTED before connection.
    HRESULT GetConnectedMediaType(AM_MEDIA_TYPE* out);
    HRESULT SetCallback(K_GRABBER_CALLBACK callback, void* value);

private:
    K_CMediaType Accepted;
    K_GRABBER_CALLBACK Callback;
    void* CallbackValue;
};

// A random-access byte source of the asynchronous reader.
class K_CAsyncStream : public K_CLibraryAlloc {
public:
    virtual ~K_CAsyncStream() = default;
    virtual HRESULT SetPointer(LONGLONG position) = 0;
    virtual HRESULT Read(BYTE* buffer, DWORD count, BOOL alignRequired, DWORD* read) = 0;
    virtual LONGLONG Size(LONGLONG* available) = 0;
    virtual DWORD Alignment() = 0;
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
};

// A stream over a block of memory the caller keeps; reads limited to a rate
// in bytes per millisecond, or unlimited for -1.
class K_CMemStream : public K_CAsyncStream {
public:
    K_CMemStream(const BYTE* data, LONGLONG length, DWORD kbPerSec);
    HRESULT SetPointer(LONGLONG position) override;
    HRESULT Read(BYTE* buffer, DWORD count, BOOL alignRequired, DWORD* read) override;
    LONGLONG Size(LONGLONG* available) override;
    DWORD Alignment() override;
    void Lock() override;
    void Unlock() override;

private:
    K_CCritSec StreamLock;
    const BYTE* Data;
    LONGLONG Length;
    LONGLONG Position;
    DWORD BytesPerMs;
    DWORD StartTick;
};

class K_CAsyncReader;

class K_CAsyncOutputPin : public K_CBasePin, public IAsyncReader {
public:
    K_CAsyncOutputPin(HRESULT* hr, K_CAsyncReader* reader, K_CCritSec* lock);
    virtual ~K_CAsyncOutputPin();
    K_DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID id, void** out) override;
    HRESULT STDMETHODCALLTYPE Connect(IPin* receivePin, const AM_MEDIA_TYPE* type) override;
    HRESULT STDMETHODCALLTYPE RequestAllocator(IMemAllocator* preferred, ALLOCATOR_PROPERTIES* props,
                                               IMemAllocator** actual) override;
    HRESULT STDMETHODCALLTYPE Request(IMediaSample* sample, DWORD_PTR user) override;
    HRESULT STDMETHODCALLTYPE WaitForNext(DWORD timeoutMs, IMediaSample** sample, DWORD_PTR* user) override;
    HRESULT STDMETHODCALLTYPE SyncReadAligned(IMediaSample* sample) override;
    HRESULT STDMETHODCALLTYPE SyncRead(LONGLONG position, LONG length, BYTE* buffer) override;
    HRESULT STDMETHODCALLTYPE Length(LONGLONG* total, LONGLONG* available) override;
    HRESULT STDMETHODCALLTYPE BeginFlush() override;
    HRESULT STDMETHODCALLTYPE EndFlush() override;
    HRESULT CheckMediaType(const K_CMediaType* type) override;
    HRESULT GetMediaType(int position, K_CMediaType* type) override;
    HRESULT CheckConnect(IPin* pin) override;
    HRESULT CompleteConnect(IPin* receivePin) override;
    HRESULT BreakConnect() override;

private:
    // One request waiting for WaitForNext.
    struct REQUEST {
        IMediaSample* Sample;
        DWORD_PTR User;
    };
    static constexpr int QUEUE_SIZE = 64;
    K_CAsyncReader* Reader;
    K_CCritSec QueueLock;
    HANDLE QueueEvent;
    REQUEST Queue[QUEUE_SIZE];
    int QueueHead, QueueCount;
    int QueueFlushing;
    int QueriedForAsyncReader;
};

// A source filter whose one output pin serves a K_CAsyncStream through IAsyncReader.
class K_CAsyncReader : public K_CBaseFilter {
public:
    K_CAsyncReader(const wchar_t* name, IUnknown* outer, K_CAsyncStream* stream, HRESULT* hr);
    virtual ~K_CAsyncReader();
    int GetPinCount() override;
    K_CBasePin* GetPin(int index) override;
    const K_CMediaType* LoadType() const { return &Type; }
    K_CAsyncStream* Stream;
    K_CCritSec Section;

protected:
    K_CMediaType Type;
    K_CAsyncOutputPin OutputPin;
};

class K_CMemReader : public K_CAsyncReader {
public:
    K_CMemReader(K_CMemStream* stream, const AM_MEDIA_TYPE* type, HRESULT* hr);
};

} // namespace Harvo
