// The test's ASIO driver DLL: one driver object per load, whatever class it
// is registered under, with the buffer sizes, sample type and rate the test
// set, double buffers for two output channels, and a buffer switch the test
// calls. Everything the library asks of it is recorded for the test.
#include "HvTestFakeAsio.h"

#include <cstring>

using namespace Harvo;
using namespace HarvoTest;

namespace {

// A byte no mixer writes by chance: what a half holds before the library filled it.
constexpr unsigned char UNTOUCHED = 0xAB;

// In field order: sample type 16, buffers from 64 to 2048 frames, 512 preferred in steps of 64,
// rate changes accepted, 44100 Hz. This holds until the test passes a setup of its own.
FAKE_ASIO_SETUP Setup = {16, 64, 2048, 512, 64, 0, 44100.0};
FAKE_ASIO_SEEN Seen;
// Indexed by channel, then half. Eight bytes is the widest sample FakeAsioSampleBytes knows, so a
// half of 4096 frames fits in any type.
unsigned char Buffers[2][2][FAKE_ASIO_MAX_FRAMES * 8];
// Kept apart from Setup.Rate because setSampleRate changes it, while CreateInstance goes back to
// the setup's rate.
double Rate = 44100.0;

class FakeDriver : public K_IASIO {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override
    {
        if (object == nullptr) return E_POINTER;
        *object = nullptr;
        // An ASIO host passes the driver's class id as the interface id too, so the class last
        // asked of DllGetClassObject is accepted as an interface.
        if (id != IID_IUnknown && id != Seen.Class) return E_NOINTERFACE;
        AddRef();
        *object = this;
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&References)); }
    // The driver is a static object, so a count of zero destroys nothing. It is only recorded, and
    // the next CreateInstance can raise the count again.
    ULONG STDMETHODCALLTYPE Release() override
    {
        LONG count = InterlockedDecrement(&References);
        if (count == 0) Seen.Released++;
        return static_cast<ULONG>(count);
    }
    K_ASIO_BOOL init(void* window) override
    {
        Seen.Initialised++;
        Seen.Window = window;
        return 1;
    }
    void getDriverName(char* name) override { strcpy(name, "Harvo test"); }
    long getDriverVersion() override { return 1; }
    void getErrorMessage(char* text) override { text[0] = '\0'; }
    K_ASIO_ERROR start() override
    {
        Seen.Started++;
        return K_ASE_OK;
    }
    K_ASIO_ERROR stop() override
    {
        Seen.Stopped++;
        return K_ASE_OK;
    }
    K_ASIO_ERROR getChannels(long* inputs, long* outputs) override
    {
        *inputs = 0;
        *outputs = 2;
        return K_ASE_OK;
    }
    K_ASIO_ERROR getLatencies(long* input, long* output) override
    {
        *input = *output = Setup.Preferred;
        return K_ASE_OK;
    }
    K_ASIO_ERROR getBufferSize(long* minimum, long* maximum, long* preferred, long* granularity) override
    {
        *minimum = Setup.Minimum;
        *maximum = Setup.Maximum;
        *preferred = Setup.Preferred;
        *granularity = Setup.Granularity;
        return K_ASE_OK;
    }
    K_ASIO_ERROR canSampleRate(K_ASIO_SAMPLE_RATE) override { return K_ASE_OK; }
    K_ASIO_ERROR getSampleRate(K_ASIO_SAMPLE_RATE* rate) override
    {
        *rate = Rate;
        return K_ASE_OK;
    }
    K_ASIO_ERROR setSampleRate(K_ASIO_SAMPLE_RATE rate) override
    {
        // Noted before the refusal, so the test sees the rate asked for even when the driver stays
        // at the old one.
        Seen.RateAsked = rate;
        if (Setup.RefuseRate) return -995;
        Rate = rate;
        return K_ASE_OK;
    }
    K_ASIO_ERROR getClockSources(void*, long* count) override
    {
        *count = 0;
        return K_ASE_OK;
    }
    K_ASIO_ERROR setClockSource(long) override { return K_ASE_OK; }
    K_ASIO_ERROR getSamplePosition(void*, void*) override { return K_ASE_OK; }
    K_ASIO_ERROR getChannelInfo(K_ASIO_CHANNEL_INFO* info) override
    {
        info->IsActive = 0;
        info->ChannelGroup = 0;
        // The info passed in is not read, so both channels are described alike.
        info->Type = Setup.SampleType;
        strcpy(info->Name, "Out");
        return K_ASE_OK;
    }
    K_ASIO_ERROR createBuffers(K_ASIO_BUFFER_INFO* infos, long channels, long size,
                               K_ASIO_CALLBACKS* callbacks) override
    {
        // The halves are static memory, so a size beyond their room is refused before anything is
        // recorded.
        if (channels != 2 || size <= 0 || size > FAKE_ASIO_MAX_FRAMES) return -997;
        Seen.BufferSize = size;
        Seen.Channels = channels;
        Seen.Callbacks = callbacks;
        // Both halves of both channels get the mark, so the test can tell which half the library
        // has written.
        memset(Buffers, UNTOUCHED, sizeof(Buffers));
        for (int c = 0; c < 2; c++) {
            infos[c].Buffers[0] = Buffers[c][0];
            infos[c].Buffers[1] = Buffers[c][1];
            // Copied after the pointers are set, so the test reaches the sample memory through
            // Seen.
            Seen.Infos[c] = infos[c];
        }
        return K_ASE_OK;
    }
    K_ASIO_ERROR disposeBuffers() override
    {
        Seen.Disposed++;
        // A buffer switch after this calls nothing, since the library may have dropped its
        // callbacks.
        Seen.Callbacks = nullptr;
        return K_ASE_OK;
    }
    K_ASIO_ERROR controlPanel() override { return K_ASE_OK; }
    K_ASIO_ERROR future(long, void*) override { return -998; }
    K_ASIO_ERROR outputReady() override
    {
        Seen.OutputReady++;
        return K_ASE_OK;
    }

private:
    volatile LONG References = 0;
};

FakeDriver Driver;

// Static like the driver, so its reference counts are constants and no release ends it.
class Factory : public IClassFactory {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override
    {
        if (id != IID_IUnknown && id != IID_IClassFactory) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        *object = this;
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID id, void** object) override
    {
        if (outer != nullptr) return CLASS_E_NOAGGREGATION;
        Seen.Created++;
        // A new instance starts at the setup's rate, whatever an earlier one was switched to.
        Rate = Setup.Rate;
        return Driver.QueryInterface(id, object);
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

Factory TheFactory;

} // namespace

extern "C" HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID id, REFIID interfaceId, void** object)
{
    // Stored first, because the driver's QueryInterface compares against it once the factory
    // creates an instance.
    Seen.Class = id;
    return TheFactory.QueryInterface(interfaceId, object);
}

extern "C" HRESULT STDAPICALLTYPE DllCanUnloadNow()
{
    // COM therefore does not unload the DLL when it frees unused libraries, and the record stays
    // readable after the last release.
    return S_FALSE;
}

// A new setup also clears what was seen so far.
extern "C" void HvFakeAsio_Setup(const FAKE_ASIO_SETUP* setup)
{
    Setup = *setup;
    Rate = setup->Rate;
    // This clears the callbacks as well, so switches do nothing until buffers are created again.
    memset(&Seen, 0, sizeof(Seen));
}

extern "C" const FAKE_ASIO_SEEN* HvFakeAsio_Seen()
{
    // This is the live record, not a copy: its values change with later driver calls.
    return &Seen;
}

// Runs the library's callback on the calling thread, so the half is filled by the time this
// returns if the callback fills it itself.
extern "C" void HvFakeAsio_Switch(long half)
{
    if (Seen.Callbacks != nullptr) Seen.Callbacks->BufferSwitch(half, 1);
}
