/*
 * Puts a chain of COM wrappers between the library and the real audio objects. The swapped
 * CoCreateInstance wraps the device enumerator, which wraps the default device, which wraps the
 * audio client, whose GetMixFormat gives out the test's format. The swapped CoTaskMemFree knows
 * that format by its address and only counts it. Both entries and the wrapped clients share one
 * static State, so only one FakeMixFormat may be installed at a time.
 */
#include "HvTestAudioFakes.h"

#include "HvSoundWin.h"

namespace HarvoTest {

namespace {

using namespace Harvo;

// The swapped entries are plain functions without an object of their own, so what they need is
// kept here. The counters are changed with interlocked calls because the library may use its audio
// client on another thread.
struct MIX_FORMAT_STATE {
    const WAVEFORMATEX* Format;
    decltype(WinAPI.CoCreateInstance) RealCreate;
    decltype(WinAPI.CoTaskMemFree) RealFree;
    volatile LONG Handed;
    volatile LONG Freed;
} State;

// Reference counting of a wrapper that owns one reference to the real object.
template <typename INTERFACE>
class Wrapper : public INTERFACE {
public:
    // Takes over the caller's reference without adding one. The destructor gives it back.
    explicit Wrapper(INTERFACE* real) : Real(real) {}
    virtual ~Wrapper() { Real->Release(); }
    STDMETHOD(QueryInterface)(REFIID id, void** object) override
    {
        // Other interfaces are refused rather than passed to the real object, which would answer
        // with itself and let the caller get round the wrapper.
        if (!IsEqualIID(id, __uuidof(IUnknown)) && !IsEqualIID(id, __uuidof(INTERFACE))) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        *object = static_cast<INTERFACE*>(this);
        AddRef();
        return S_OK;
    }
    STDMETHOD_(ULONG, AddRef)() override { return static_cast<ULONG>(InterlockedIncrement(&References)); }
    STDMETHOD_(ULONG, Release)() override
    {
        LONG left = InterlockedDecrement(&References);
        // The count was copied to a local first, because the members are gone after the delete.
        if (left == 0) delete this;
        return static_cast<ULONG>(left);
    }

protected:
    INTERFACE* const Real;

private:
    // The first reference belongs to whoever receives the new wrapper, so it is handed out without
    // an AddRef.
    volatile LONG References = 1;
};

// Passes everything on except GetMixFormat. Initialize and IsFormatSupported still reach the real
// client, so that client decides whether a format derived from the test's one is accepted.
class FakeClient : public Wrapper<IAudioClient> {
public:
    using Wrapper::Wrapper;
    STDMETHOD(Initialize)(AUDCLNT_SHAREMODE mode, DWORD flags, REFERENCE_TIME duration, REFERENCE_TIME period,
                          const WAVEFORMATEX* format, LPCGUID session) override
    {
        return Real->Initialize(mode, flags, duration, period, format, session);
    }
    STDMETHOD(GetBufferSize)(UINT32* frames) override { return Real->GetBufferSize(frames); }
    STDMETHOD(GetStreamLatency)(REFERENCE_TIME* latency) override { return Real->GetStreamLatency(latency); }
    STDMETHOD(GetCurrentPadding)(UINT32* frames) override { return Real->GetCurrentPadding(frames); }
    STDMETHOD(IsFormatSupported)(AUDCLNT_SHAREMODE mode, const WAVEFORMATEX* format, WAVEFORMATEX** closest) override
    {
        return Real->IsFormatSupported(mode, format, closest);
    }
    STDMETHOD(GetMixFormat)(WAVEFORMATEX** format) override
    {
        // Each call gives out the same block, so each must be matched by one CoTaskMemFree through
        // the table. The real function must not get the block, as it was never allocated on the
        // COM heap.
        InterlockedIncrement(&State.Handed);
        *format = const_cast<WAVEFORMATEX*>(State.Format);
        return S_OK;
    }
    STDMETHOD(GetDevicePeriod)(REFERENCE_TIME* standard, REFERENCE_TIME* minimum) override
    {
        return Real->GetDevicePeriod(standard, minimum);
    }
    STDMETHOD(Start)() override { return Real->Start(); }
    STDMETHOD(Stop)() override { return Real->Stop(); }
    STDMETHOD(Reset)() override { return Real->Reset(); }
    STDMETHOD(SetEventHandle)(HANDLE event) override { return Real->SetEventHandle(event); }
    STDMETHOD(GetService)(REFIID id, void** service) override { return Real->GetService(id, service); }
};

class FakeDevice : public Wrapper<IMMDevice> {
public:
    using Wrapper::Wrapper;
    STDMETHOD(Activate)(REFIID id, DWORD context, PROPVARIANT* parameters, void** object) override
    {
        HRESULT result = Real->Activate(id, context, parameters, object);
        // Activate serves many interfaces, and only an audio client is wrapped. The wrapper takes
        // over the reference Activate returned, so no extra release is needed.
        if (SUCCEEDED(result) && IsEqualIID(id, __uuidof(IAudioClient)))
            *object = static_cast<IAudioClient*>(new FakeClient(static_cast<IAudioClient*>(*object)));
        return result;
    }
    STDMETHOD(OpenPropertyStore)(DWORD access, IPropertyStore** store) override
    {
        return Real->OpenPropertyStore(access, store);
    }
    STDMETHOD(GetId)(LPWSTR* id) override { return Real->GetId(id); }
    STDMETHOD(GetState)(DWORD* state) override { return Real->GetState(state); }
};

class FakeEnumerator : public Wrapper<IMMDeviceEnumerator> {
public:
    using Wrapper::Wrapper;
    STDMETHOD(EnumAudioEndpoints)(EDataFlow flow, DWORD states, IMMDeviceCollection** devices) override
    {
        return Real->EnumAudioEndpoints(flow, states, devices);
    }
    STDMETHOD(GetDefaultAudioEndpoint)(EDataFlow flow, ERole role, IMMDevice** device) override
    {
        HRESULT result = Real->GetDefaultAudioEndpoint(flow, role, device);
        // Only the default endpoint is wrapped. Devices from GetDevice or EnumAudioEndpoints are
        // the real ones and report their own mix format.
        if (SUCCEEDED(result)) *device = new FakeDevice(*device);
        return result;
    }
    STDMETHOD(GetDevice)(LPCWSTR id, IMMDevice** device) override { return Real->GetDevice(id, device); }
    STDMETHOD(RegisterEndpointNotificationCallback)(IMMNotificationClient* client) override
    {
        return Real->RegisterEndpointNotificationCallback(client);
    }
    STDMETHOD(UnregisterEndpointNotificationCallback)(IMMNotificationClient* client) override
    {
        return Real->UnregisterEndpointNotificationCallback(client);
    }
};

HRESULT WINAPI WrappingCoCreateInstance(REFCLSID classId, LPUNKNOWN outer, DWORD context, REFIID interfaceId,
                                        void** object)
{
    HRESULT result = State.RealCreate(classId, outer, context, interfaceId, object);
    // Only the class is compared, so the cast relies on the caller having asked for
    // IMMDeviceEnumerator itself.
    if (SUCCEEDED(result) && IsEqualGUID(classId, __uuidof(MMDeviceEnumerator)))
        *object = static_cast<IMMDeviceEnumerator*>(new FakeEnumerator(static_cast<IMMDeviceEnumerator*>(*object)));
    return result;
}

void WINAPI SparingCoTaskMemFree(void* block)
{
    // The null test matters once State.Format is null: freeing null then goes to the real
    // function, which ignores it, and is not counted.
    if (block == State.Format && block != nullptr) {
        InterlockedIncrement(&State.Freed);
        return;
    }
    State.RealFree(block);
}

} // namespace

// The table is loaded before its entries are swapped, or its loading would put the real ones back.
FakeMixFormat::FakeMixFormat(const WAVEFORMATEX* format)
    : Create((WinAPI_EnsureLoaded(), WinAPI.CoCreateInstance), WrappingCoCreateInstance),
      Free(WinAPI.CoTaskMemFree, SparingCoTaskMemFree)
{
    // Both entries are already swapped when the body starts, since members are constructed first.
    // State is filled only here, so the library must not be creating COM objects on another thread
    // meanwhile.
    State.Format = format;
    State.RealCreate = Create.Real;
    State.RealFree = Free.Real;
    State.Handed = State.Freed = 0;
}

FakeMixFormat::~FakeMixFormat()
{
    // The body runs before the members put the real entries back. A wrapped client that outlives
    // this object has no format left to give, so the library should have closed its output by now.
    State.Format = nullptr;
}

// Equal to Freed once the library has given back every format it was handed.
int FakeMixFormat::Handed() const
{
    return static_cast<int>(State.Handed);
}

int FakeMixFormat::Freed() const
{
    return static_cast<int>(State.Freed);
}

} // namespace HarvoTest
