// The Direct3D 11 device layer: the feature-level list, the adapter choice,
// the counted wrappers and their main-thread forms, multisample fitting, and
// the whole run ending with every live-object count at 0.
#include <gtest/gtest.h>

#include "HvGraphicsD3D11.h"
#include "HvGraphicsPlatform.h"
#include "HvWindow.h"
#include "HvTestLibrary.h"
#include "Public/HarvoGraphicsPlatform.h"

#include <cwchar>
#include <string>
#include <vector>

using namespace Harvo;
using HarvoTest::StartedLibrary;

namespace {

// Runs after every test of the executable: whatever a test created it released.
class ObjectCountsAtZero : public testing::Environment {
public:
    // A count off in either direction fails here, long after the test that caused it. A test that
    // unbalances a counter on purpose has to put it back itself, as
    // CountsFollowCreationAndEveryRelease does.
    void TearDown() override
    {
        for (int i = 0; i < D3D11_OBJECT_KIND_COUNT; i++) {
            EXPECT_EQ(D3D11DeviceState.ObjectCount.Count[i], 0) << "live objects of kind " << i;
        }
    }
};
// The initializer registers the environment before main runs. GoogleTest then owns the object and
// deletes it, so nothing here may delete it through this pointer.
testing::Environment* const CountCheck = testing::AddGlobalTestEnvironment(new ObjectCountsAtZero);

TEST(FeatureLevels, ListHoldsTheLevelsAtOrAboveTheMinimum)
{
    struct CASE {
        int Minimum;
        std::vector<int> Levels;
    };
    // Levels are expected highest first. The lowest minimum, 0x9100, yields all seven levels, and
    // 0xC000 lies above them all, so its list is empty.
    const CASE cases[] = {
        {0xA100, {0xB100, 0xB000, 0xA100}},
        {0x9100, {0xB100, 0xB000, 0xA100, 0xA000, 0x9300, 0x9200, 0x9100}},
        {0xB000, {0xB100, 0xB000}},
        {0xB100, {0xB100}},
        {0xC000, {}},
    };
    for (const CASE& c : cases) {
        // Seven slots is exactly what the 0x9100 case fills; a further feature level in the list
        // would need a larger array here.
        D3D_FEATURE_LEVEL list[7] = {};
        int count = D3D11_BuildFeatureLevelList(c.Minimum, list);
        // Only the first count entries are compared, so a wrong count fails just as a wrong level
        // or a wrong order does.
        EXPECT_EQ(std::vector<int>(list, list + count), c.Levels) << std::hex << c.Minimum;
    }
}

// Before start-up the setter stores any level as given (a minimum above 11_1 makes no device:
// ScreenMode.AFailedDeviceResetTellsOfNoRestoredDevice).
TEST(FeatureLevels, TheMinimumIsStoredAsGiven)
{
    // The device state is shared by every test of the executable. Without the restore below, the
    // loop's last level, 0, would stay in force for later device creations.
    int saved = D3D11DeviceState.MinimumFeatureLevel;
    for (int level : {0xA000, 0xB200, 0xC000, -1, 0xB100, 0}) {
        EXPECT_EQ(SetDirect3D11MinimumFeatureLevel(level), 0) << std::hex << level;
        EXPECT_EQ(D3D11DeviceState.MinimumFeatureLevel, level) << std::hex << level;
    }
    D3D11DeviceState.MinimumFeatureLevel = saved;
}

// Builds an adapter record from pairs of desktop rectangle and attached flag. Everything not set
// here stays zero.
DXGI_ADAPTER_INFO Adapter(std::initializer_list<std::pair<RECT, int>> outputs)
{
    DXGI_ADAPTER_INFO info = {};
    for (const auto& output : outputs) {
        // OutputCount doubles as the index of the slot being filled, so it may only go up after
        // both fields are written.
        info.Outputs[info.OutputCount].DesktopCoordinates = output.first;
        info.Outputs[info.OutputCount].AttachedToDesktop = output.second;
        info.OutputCount++;
    }
    return info;
}

TEST(AdapterChoice, ContainingOutputFirstThenLargestOverlap)
{
    // The left and right screens share the edge x = 1000, so a window across it overlaps both. The
    // third screen is far enough off that no window in the cases touches it.
    const RECT left = {0, 0, 1000, 1000};
    const RECT right = {1000, 0, 2000, 1000};
    const RECT away = {5000, 0, 6000, 1000};
    struct CASE {
        const char* What;
        std::vector<DXGI_ADAPTER_INFO> Adapters;
        int Current;
        RECT Window;
        int Chosen;
    };
    // Holding the window ignores the attached flag, while overlap heeds it. For the window 900 to
    // 1300, 100 high, the left screen covers 100 x 100 = 10000 and the right 300 x 100 = 30000, so
    // index 1 wins. For 900 to 1100 both cover 10000 and index 0 wins, even though the current
    // index, 5, names no adapter in the list.
    const CASE cases[] = {
        {"current adapter holds the window", {Adapter({{left, 1}}), Adapter({{left, 1}})}, 1, {10, 10, 100, 100}, 1},
        {"another adapter holds it", {Adapter({{away, 1}}), Adapter({{right, 1}})}, 0, {1100, 10, 1200, 100}, 1},
        {"edges count as inside", {Adapter({{away, 1}}), Adapter({{left, 1}})}, 0, {0, 0, 1000, 1000}, 1},
        {"unattached output still holds it", {Adapter({{away, 1}}), Adapter({{left, 0}})}, 0, {10, 10, 20, 20}, 1},
        {"straddling: larger overlap wins", {Adapter({{left, 1}}), Adapter({{right, 1}})}, 0, {900, 0, 1300, 100}, 1},
        {"equal overlap: lower index", {Adapter({{right, 1}}), Adapter({{left, 1}})}, 5, {900, 0, 1100, 100}, 0},
        {"unattached outputs give no overlap", {Adapter({{left, 1}}), Adapter({{right, 0}})}, 0, {900, 0, 1300, 100}, 0},
        {"no overlap keeps the index", {Adapter({{left, 1}}), Adapter({{right, 1}})}, 1, {3000, 0, 3100, 100}, 1},
    };
    for (const CASE& c : cases) {
        // The current index matters in two cases: when that adapter itself holds the window it
        // beats a lower index that does too, and when nothing overlaps it is handed back
        // unchanged.
        EXPECT_EQ(D3D11_ChooseAdapterIndex(c.Adapters.data(), static_cast<int>(c.Adapters.size()), c.Current,
                                           c.Window),
                  c.Chosen)
            << c.What;
    }
}

// Stand-ins for the adapter enumeration: a factory of a number of adapters, each of a number of outputs, that
// counts the calls it answers and the objects still alive.
struct FAKE_COUNTS {
    // One set of counts is shared by a factory and all the adapters and outputs that come from it,
    // so OutputCalls is the sum over all adapters.
    int Alive = 0, AdapterCalls = 0, OutputCalls = 0;
};

// Supplies the reference counting and the private-data and parent methods common to the DXGI
// interfaces, so each fake below adds only the methods of its own interface.
template <typename BASE>
class FakeObject : public BASE {
public:
    // The counts are held by pointer and written again by the destructor, so they must outlive
    // every object made with them.
    explicit FakeObject(FAKE_COUNTS* counts) : Counts(counts) { Counts->Alive++; }
    // Virtual because Release deletes through this base; the derived part has to be destroyed with
    // it.
    virtual ~FakeObject() { Counts->Alive--; }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override
    {
        *object = nullptr;
        // Refusing every interface means that code asking for a newer version of an adapter or
        // factory gets null and has to go on with the plain one.
        return E_NOINTERFACE;
    }
    // A plain increment, not an interlocked one: the fakes are for use from one thread.
    ULONG STDMETHODCALLTYPE AddRef() override { return ++References; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The count is copied first because the member is gone once the object deletes itself, yet
        // the new count must still be returned.
        ULONG left = --References;
        // Objects must therefore come from new; one on the stack would be deleted wrongly at its
        // last release.
        if (left == 0) delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE SetPrivateData(REFGUID, UINT, const void*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetPrivateDataInterface(REFGUID, const IUnknown*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetPrivateData(REFGUID, UINT*, void*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetParent(REFIID, void**) override { return E_NOTIMPL; }

protected:
    FAKE_COUNTS* Counts;
    // As with real COM objects, the creator holds the first reference. A new object needs one
    // Release and no AddRef before it.
    ULONG References = 1;
};

class FakeOutput : public FakeObject<IDXGIOutput> {
public:
    FakeOutput(FAKE_COUNTS* counts, int index) : FakeObject(counts), Index(index) {}
    HRESULT STDMETHODCALLTYPE GetDesc(DXGI_OUTPUT_DESC* desc) override
    {
        *desc = DXGI_OUTPUT_DESC{};
        // The index goes into the name so that the test can tell both which output was stored and
        // in which order. 32 is the length of the DeviceName array in characters.
        swprintf(desc->DeviceName, 32, L"Output %d", Index);
        // Outputs lie side by side, each 100 wide: output 3 spans 300 to 400. The left edge alone
        // thus identifies the output.
        desc->DesktopCoordinates = RECT{Index * 100, 0, Index * 100 + 100, 50};
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDisplayModeList(DXGI_FORMAT, UINT, UINT*, DXGI_MODE_DESC*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE FindClosestMatchingMode(const DXGI_MODE_DESC*, DXGI_MODE_DESC*, IUnknown*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE WaitForVBlank() override { return E_NOTIMPL; }
    // WINBOOL is how the MinGW headers spell BOOL; the override has to match the interface's
    // signature.
    HRESULT STDMETHODCALLTYPE TakeOwnership(IUnknown*, WINBOOL) override { return E_NOTIMPL; }
    void STDMETHODCALLTYPE ReleaseOwnership() override {}
    HRESULT STDMETHODCALLTYPE GetGammaControlCapabilities(DXGI_GAMMA_CONTROL_CAPABILITIES*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetGammaControl(const DXGI_GAMMA_CONTROL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetGammaControl(DXGI_GAMMA_CONTROL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetDisplaySurface(IDXGISurface*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetDisplaySurfaceData(IDXGISurface*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetFrameStatistics(DXGI_FRAME_STATISTICS*) override { return E_NOTIMPL; }

private:
    int Index;
};

class FakeAdapter : public FakeObject<IDXGIAdapter> {
public:
    FakeAdapter(FAKE_COUNTS* counts, int index, int outputs) : FakeObject(counts), Index(index), Outputs(outputs) {}
    HRESULT STDMETHODCALLTYPE EnumOutputs(UINT index, IDXGIOutput** output) override
    {
        // Counted before the range check, so the call that finds the end of the list counts as
        // well.
        Counts->OutputCalls++;
        *output = static_cast<int>(index) < Outputs ? new FakeOutput(Counts, static_cast<int>(index)) : nullptr;
        // DXGI_ERROR_NOT_FOUND is how DXGI reports the end of an enumeration, and a caller looping
        // over the outputs stops on it. On success the caller owns the new output and must release
        // it.
        return *output != nullptr ? S_OK : DXGI_ERROR_NOT_FOUND;
    }
    HRESULT STDMETHODCALLTYPE GetDesc(DXGI_ADAPTER_DESC* desc) override
    {
        *desc = DXGI_ADAPTER_DESC{};
        swprintf(desc->Description, 128, L"Adapter %d", Index);
        // Gives each adapter a different, nonzero memory size: 1 MiB for index 0, 2 MiB for index
        // 1.
        desc->DedicatedVideoMemory = static_cast<SIZE_T>(Index + 1) << 20;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE CheckInterfaceSupport(REFGUID, LARGE_INTEGER*) override { return E_NOTIMPL; }

private:
    int Index, Outputs;
};

class FakeFactory : public FakeObject<IDXGIFactory> {
public:
    // The number of outputs is the same for every adapter this factory hands out.
    FakeFactory(FAKE_COUNTS* counts, int adapters, int outputs)
        : FakeObject(counts), Adapters(adapters), Outputs(outputs)
    {
    }
    HRESULT STDMETHODCALLTYPE EnumAdapters(UINT index, IDXGIAdapter** adapter) override
    {
        Counts->AdapterCalls++;
        const int i = static_cast<int>(index);
        *adapter = i < Adapters ? new FakeAdapter(Counts, i, Outputs) : nullptr;
        return *adapter != nullptr ? S_OK : DXGI_ERROR_NOT_FOUND;
    }
    HRESULT STDMETHODCALLTYPE MakeWindowAssociation(HWND, UINT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetWindowAssociation(HWND*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CreateSwapChain(IUnknown*, DXGI_SWAP_CHAIN_DESC*, IDXGISwapChain**) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE CreateSoftwareAdapter(HMODULE, IDXGIAdapter**) override { return E_NOTIMPL; }

private:
    int Adapters, Outputs;
};

// The adapter table keeps at most 16 adapters of at most 32 outputs each, in enumeration order, through the
// factory it finds (left alone afterwards); once built, a second call answers at once without enumerating.
TEST(AdapterTable, KeepsSixteenAdaptersOfThirtyTwoOutputsAndIsBuiltOnce)
{
    D3D11_DEVICE_STATE& s = D3D11DeviceState;
    struct CASE {
        int Adapters, Outputs;
        int Kept, KeptOutputs;
    };
    // The first case exceeds both limits, the second neither. The last two cover an adapter
    // without outputs and a machine without adapters, where an empty table still counts as built.
    const CASE cases[] = {{20, 40, 16, 32}, {3, 2, 3, 2}, {1, 0, 1, 0}, {0, 0, 0, 0}};
    for (const CASE& c : cases) {
        SCOPED_TRACE(std::to_string(c.Adapters) + " adapters of " + std::to_string(c.Outputs) + " outputs");
        // A copy of the whole state, the real factory pointers included. The fields are
        // overwritten below without a release because this copy still stands for their references.
        const D3D11_DEVICE_STATE saved = s;
        FAKE_COUNTS counts;
        FakeFactory* factory = new FakeFactory(&counts, c.Adapters, c.Outputs);
        s.Factory = factory;
        // With this null the fake in Factory is the one asked, which the call counts below
        // confirm.
        s.Factory6 = nullptr;
        // A table built earlier would make the call return at once and leave the fake unused.
        s.AdapterTableBuilt = 0;
        EXPECT_EQ(Graphics_D3D11_EnumAdapters(), 0);
        EXPECT_EQ(s.AdapterTableBuilt, 1);
        // Fatal on a mismatch, since the loop below indexes the table by the expected count.
        ASSERT_EQ(s.AdapterCount, c.Kept);
        for (int i = 0; i < c.Kept; i++) {
            const DXGI_ADAPTER_INFO& info = s.Adapters[i];
            EXPECT_EQ(std::wstring(info.Desc.Description), L"Adapter " + std::to_wstring(i));
            ASSERT_EQ(info.OutputCount, c.KeptOutputs) << i;
            for (int k = 0; k < c.KeptOutputs; k++) {
                EXPECT_EQ(std::wstring(info.Outputs[k].DeviceName), L"Output " + std::to_wstring(k));
                EXPECT_EQ(info.Outputs[k].DesktopCoordinates.left, k * 100);
            }
        }
        // Asked only for what the table keeps, and one more when the enumeration ends short of the limit.
        EXPECT_EQ(counts.AdapterCalls, c.Kept + (c.Adapters > 16 ? 0 : 1));
        EXPECT_EQ(s.Factory, factory) << "the factory found is left alone";
        // The one object left is the factory, through the reference the test holds.
        EXPECT_EQ(counts.Alive, 1) << "every adapter and output is released";
        const int adapterCalls = counts.AdapterCalls, outputCalls = counts.OutputCalls;
        EXPECT_EQ(Graphics_D3D11_EnumAdapters(), 0);
        EXPECT_EQ(counts.AdapterCalls, adapterCalls);
        EXPECT_EQ(counts.OutputCalls, outputCalls);
        // Restored before the factory is released, so the shared state never points at a deleted
        // object.
        s = saved;
        factory->Release();
        EXPECT_EQ(counts.Alive, 0);
    }
}

// Without a factory the table is read through one made for it and released again; dxgi.dll goes with it
// only when it was loaded for the table, so a library the device set-up had loaded stays usable.
TEST(AdapterTable, AFactoryOfItsOwnLeavesTheLibraryAsItFoundIt)
{
    D3D11_DEVICE_STATE& s = D3D11DeviceState;
    for (bool loadedBefore : {true, false}) {
        SCOPED_TRACE(loadedBefore ? "dxgi.dll loaded before" : "dxgi.dll not loaded");
        // The real factories and library handle live on in this copy while the fields are null, so
        // the code under test sees a state in which nothing has been set up.
        const D3D11_DEVICE_STATE saved = s;
        s.Factory = nullptr;
        s.Factory1 = nullptr;
        s.Factory2 = nullptr;
        s.Factory6 = nullptr;
        s.DXGILibrary = nullptr;
        s.AdapterTableBuilt = 0;
        if (loadedBefore) ASSERT_EQ(DXGI_LoadDLL(0), 0);
        EXPECT_EQ(Graphics_D3D11_EnumAdapters(), 0);
        // Real DXGI is used here, so the machine running the test needs at least one adapter.
        EXPECT_GE(s.AdapterCount, 1);
        EXPECT_EQ(s.Factory, nullptr) << "the table's own factory is released";
        EXPECT_EQ(s.Factory6, nullptr);
        // Checks both directions: a library loaded beforehand must still be there, and one loaded
        // for the table must be gone.
        EXPECT_EQ(s.DXGILibrary != nullptr, loadedBefore);
        // A handle that is not null proves little by itself; making a factory shows that the
        // library can still be called.
        if (loadedBefore) EXPECT_EQ(DXGI_CreateFactory(0), 0) << "the library found is still loaded";
        // What this pass made is given up before the saved state returns, because the assignment
        // overwrites the pointers and they could no longer be released.
        DXGI_ReleaseFactory();
        DXGI_FreeDLL(0);
        s = saved;
    }
}

// Wrappers on a device of their own, made through the library's own steps.
class Device : public StartedLibrary {
protected:
    void SetUp() override
    {
        StartedLibrary::SetUp();
        // Any device from the library's start-up is ended first, so that the steps below make the
        // only one. Both DLLs must be loaded before the device is created.
        Graphics_Platform_TerminateDevice();
        ASSERT_EQ(D3D11_LoadDLL(), 0);
        ASSERT_EQ(DXGI_LoadDLL(1), 0);
        ASSERT_EQ(Graphics_D3D11_CreateDeviceAndReadCaps(), 0);
    }
    void TearDown() override
    {
        // Undoes the set-up in reverse: swap chain, then device and adapters, then the DLLs. The
        // objects' code lives in those DLLs, so they have to go last. GoogleTest runs this even
        // when an assertion in SetUp failed.
        Graphics_D3D11_SwapChainTarget_Release(nullptr, 0);
        D3D11_ReleaseDeviceAndAdapters();
        D3D11_FreeDLL();
        DXGI_FreeDLL(1);
        StartedLibrary::TearDown();
    }
    static int Count(D3D11_OBJECT_KIND kind) { return D3D11DeviceState.ObjectCount.Count[kind]; }
};

D3D11_BUFFER_DESC BufferDesc()
{
    D3D11_BUFFER_DESC desc = {};
    desc.ByteWidth = 256;
    desc.Usage = D3D11_USAGE_DEFAULT;
    desc.BindFlags = D3D11_BIND_VERTEX_BUFFER;
    return desc;
}

TEST_F(Device, CreatedOnFeatureLevel11_0WithItsAdapter)
{
    EXPECT_EQ(D3D11_IsDeviceCreated(), 1);
    // Feature levels compare as numbers, so a device of level 11_1 passes too.
    EXPECT_GE(D3D11DeviceState.FeatureLevel, D3D_FEATURE_LEVEL_11_0);
    EXPECT_NE(D3D11DeviceState.Adapter, nullptr);
    EXPECT_NE(D3D11DeviceState.Adapter1, nullptr);
    EXPECT_NE(D3D11_GetImmediateContext(), nullptr);
    EXPECT_EQ(D3D11_GetDeferredContext(), nullptr);
    EXPECT_GE(D3D11DeviceState.AdapterCount, 1);
    EXPECT_EQ(Graphics_D3D11_GetShaderModelLevel(), 500);
}

// The device comes with the swap chain of the window the library draws into, which is the current output.
TEST_F(Device, ComesWithTheOutputWindowsSwapChainAsTheCurrentOutput)
{
    const SWAP_CHAIN_TARGET& target = D3D11Backend.Targets[0];
    EXPECT_EQ(target.InUse, 1);
    EXPECT_NE(target.SwapChain, nullptr);
    EXPECT_EQ(target.Desc.OutputWindow, Window_GetOutputHWND());
    EXPECT_EQ(D3D11Backend.OutputTarget, 0);
}

TEST_F(Device, ReleasingTwiceDoesNothingTheSecondTime)
{
    // The fixture's TearDown releases once more after this test, so it too relies on a repeated
    // release doing no harm.
    EXPECT_EQ(D3D11_ReleaseDeviceAndAdapters(), 0);
    EXPECT_EQ(D3D11_IsDeviceCreated(), 0);
    EXPECT_EQ(DXGIFactory_IsCreated(), 0);
    EXPECT_EQ(D3D11_ReleaseDeviceAndAdapters(), 0);
}

TEST_F(Device, CountsFollowCreationAndEveryRelease)
{
    D3D11_BUFFER_DESC desc = BufferDesc();
    int before = Count(D3D11_OBJECT_BUFFER);
    ID3D11Buffer* buffer = nullptr;
    ASSERT_EQ(D3D11Device_CreateBuffer(&desc, nullptr, &buffer), S_OK);
    EXPECT_EQ(Count(D3D11_OBJECT_BUFFER), before + 1);
    // A failed creation is not counted.
    D3D11_BUFFER_DESC empty = desc;
    // Direct3D rejects a buffer of zero bytes, which makes this a failure that does not depend on
    // the hardware.
    empty.ByteWidth = 0;
    ID3D11Buffer* none = nullptr;
    EXPECT_NE(D3D11Device_CreateBuffer(&empty, nullptr, &none), S_OK);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(Count(D3D11_OBJECT_BUFFER), before + 1);
    // The counter goes down on every release, whatever references remain.
    buffer->AddRef();
    // The buffer had two references, one from creation and one from AddRef. This leaves one, so
    // the object is still alive although it is no longer counted.
    D3D11Buffer_Release(buffer);
    EXPECT_EQ(Count(D3D11_OBJECT_BUFFER), before);
    buffer->AddRef();
    // The same again: the references go from 2 to 1 while the counter drops below its starting
    // value.
    D3D11Buffer_Release(buffer);
    EXPECT_EQ(Count(D3D11_OBJECT_BUFFER), before - 1);
    // The last reference goes through the interface itself, which destroys the buffer without
    // touching the counter.
    buffer->Release();
    // Two counted releases stood against one counted creation, so the counter is put back by hand;
    // otherwise the check at the end of the run would find -1.
    D3D11DeviceState.ObjectCount.Count[D3D11_OBJECT_BUFFER] = before;
}

TEST_F(Device, MarshallingFormsCallAtOnceOnTheMainThreadAndRefuseAWorkerFlag)
{
    D3D11_BUFFER_DESC desc = BufferDesc();
    ID3D11Buffer* buffer = nullptr;
    int before = Count(D3D11_OBJECT_BUFFER);
    // The last argument is the worker flag. With it set the call is refused before anything is
    // made: the pointer stays null and the count stays put.
    EXPECT_EQ(D3D11Device_CreateBuffer_ASync(&desc, nullptr, &buffer, 1), -1);
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(Count(D3D11_OBJECT_BUFFER), before);
    ASSERT_EQ(D3D11Device_CreateBuffer_ASync(&desc, nullptr, &buffer, 0), S_OK);
    EXPECT_EQ(Count(D3D11_OBJECT_BUFFER), before + 1);
    // A refused release keeps the reference, so the buffer is still valid for the release that
    // follows.
    EXPECT_EQ(D3D11Buffer_Release_ASync(buffer, 1), -1);
    EXPECT_EQ(Count(D3D11_OBJECT_BUFFER), before + 1);
    EXPECT_EQ(D3D11Buffer_Release_ASync(buffer, 0), 0);
    EXPECT_EQ(Count(D3D11_OBJECT_BUFFER), before);
}

// The callback reads its arguments back from the request's slots.
TEST_F(Device, CallbackRunsTheCallFromTheRequestSlots)
{
    D3D11_TEXTURE2D_DESC desc = {};
    desc.Width = desc.Height = 4;
    desc.MipLevels = desc.ArraySize = 1;
    desc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    desc.SampleDesc.Count = 1;
    desc.Usage = D3D11_USAGE_DEFAULT;
    desc.BindFlags = D3D11_BIND_RENDER_TARGET;
    ID3D11Texture2D* texture = nullptr;
    // Slot 1, the initial data, stays 0 and so reads as a null pointer. The other slots carry
    // addresses, so the description and the texture pointer must stay alive until the callback has
    // run.
    D3D11_CALL_REQUEST request = {};
    request.Params[0] = reinterpret_cast<uintptr_t>(&desc);
    request.Params[2] = reinterpret_cast<uintptr_t>(&texture);
    EXPECT_EQ(D3D11Device_CreateTexture2D_ASyncCallback(&request), S_OK);
    ASSERT_NE(texture, nullptr);
    D3D11_TEXTURE2D_DESC made = {};
    D3D11Texture2D_GetDesc(texture, &made);
    EXPECT_EQ(made.Width, 4u);
    D3D11_CALL_REQUEST release = {};
    release.Params[0] = reinterpret_cast<uintptr_t>(texture);
    EXPECT_EQ(D3D11Texture2D_Release_ASyncCallback(&release), 0);
}

// Reads texel (0, 0) of a texture back through a staging copy.
template <typename T>
T ReadFirstTexel(ID3D11Texture2D* texture)
{
    D3D11_TEXTURE2D_DESC desc = {};
    // Starting from the texture's own description keeps size, format and mip count equal, which
    // CopyResource requires.
    D3D11Texture2D_GetDesc(texture, &desc);
    desc.Usage = D3D11_USAGE_STAGING;
    // Direct3D allows no bind flags on a staging texture; keeping the original ones would make the
    // creation fail.
    desc.BindFlags = 0;
    desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
    ID3D11Texture2D* staging = nullptr;
    T value = {};
    // On failure the result is a zero value, which differs from both values the clear test
    // expects, so the failure shows there.
    if (D3D11Device_CreateTexture2D(&desc, nullptr, &staging) != S_OK) return value;
    D3D11DeviceContext_CopyResource_ASync(staging, texture, 0);
    D3D11_MAPPED_SUBRESOURCE mapped = {};
    // Map without the do-not-wait flag blocks until the copy is finished, so the value read is the
    // copied one.
    if (D3D11DeviceContext_Map_ASync(staging, 0, D3D11_MAP_READ, 0, &mapped, 0) == S_OK) {
        // T must match the texel format: float for D32_FLOAT, a 32-bit integer for R8G8B8A8. Texel
        // (0, 0) is at the very start of the data, so the row pitch does not matter.
        value = *static_cast<const T*>(mapped.pData);
        D3D11DeviceContext_Unmap_ASync(staging, 0, 0);
    }
    D3D11Texture2D_Release(staging);
    return value;
}

ID3D11Texture2D* MakeTexture(DXGI_FORMAT format, UINT bind)
{
    D3D11_TEXTURE2D_DESC desc = {};
    desc.Width = desc.Height = 4;
    desc.MipLevels = desc.ArraySize = 1;
    desc.Format = format;
    desc.SampleDesc.Count = 1;
    desc.Usage = D3D11_USAGE_DEFAULT;
    desc.BindFlags = bind;
    ID3D11Texture2D* texture = nullptr;
    // The result is not checked here: a failed creation gives null, which callers must test for. A
    // texture returned belongs to the caller, who releases it through the wrapper to keep the
    // count right.
    D3D11Device_CreateTexture2D(&desc, nullptr, &texture);
    return texture;
}

// The float depth travels as the address of the caller's copy; the colour as its array.
TEST_F(Device, ClearCallbacksUseTheValuesFromTheSlots)
{
    ID3D11Texture2D* depth = MakeTexture(DXGI_FORMAT_D32_FLOAT, D3D11_BIND_DEPTH_STENCIL);
    ID3D11Texture2D* color = MakeTexture(DXGI_FORMAT_R8G8B8A8_UNORM, D3D11_BIND_RENDER_TARGET);
    ASSERT_NE(depth, nullptr);
    ASSERT_NE(color, nullptr);
    ID3D11DepthStencilView* depthView = nullptr;
    ID3D11RenderTargetView* colorView = nullptr;
    ASSERT_EQ(D3D11Device_CreateDepthStencilView_ASync(depth, nullptr, &depthView, 0), S_OK);
    ASSERT_EQ(D3D11Device_CreateRenderTargetView_ASync(color, nullptr, &colorView, 0), S_OK);

    // The request holds only the address of this variable, so it has to live until the callback
    // returns.
    float depthValue = 0.25f;
    D3D11_CALL_REQUEST request = {};
    request.Params[0] = reinterpret_cast<uintptr_t>(depthView);
    request.Params[1] = D3D11_CLEAR_DEPTH;
    request.Params[2] = reinterpret_cast<uintptr_t>(&depthValue);
    request.Params[3] = 0;
    EXPECT_EQ(D3D11DeviceContext_ClearDepthStencilView_ASyncCallback(&request), 0);
    EXPECT_EQ(ReadFirstTexel<float>(depth), 0.25f);

    const float rgba[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    D3D11_CALL_REQUEST clear = {};
    clear.Params[0] = reinterpret_cast<uintptr_t>(colorView);
    clear.Params[1] = reinterpret_cast<uintptr_t>(rgba);
    EXPECT_EQ(D3D11DeviceContext_ClearRenderTargetView_ASyncCallback(&clear), 0);
    // Red 1.0 becomes 0xFF in the first byte and alpha 0xFF in the fourth. Read as a little-endian
    // integer, the bytes FF 00 00 FF give 0xFF0000FF.
    EXPECT_EQ(ReadFirstTexel<uint32_t>(color), 0xFF0000FFu);

    D3D11DepthStencilView_Release(depthView);
    D3D11RenderTargetView_Release(colorView);
    D3D11Texture2D_Release(depth);
    D3D11Texture2D_Release(color);
}

TEST_F(Device, MultisampleFitStaysWithinBothFormats)
{
    UINT count = 1;
    UINT quality = 5;
    // One sample per pixel has quality 0 only, so the 5 asked for comes down to 0.
    EXPECT_EQ(D3D11Device_FitMultiSampleCountAndQuality(DXGI_FORMAT_R8G8B8A8_UNORM, &count, &quality, 0), 0);
    EXPECT_EQ(quality, 0u);

    UINT colorLevels = 0;
    UINT depthLevels = 0;
    ASSERT_EQ(D3D11Device_CheckMultisampleQualityLevels(DXGI_FORMAT_R8G8B8A8_UNORM, 4, &colorLevels), S_OK);
    ASSERT_EQ(D3D11Device_CheckMultisampleQualityLevels(DXGI_FORMAT_D16_UNORM, 4, &depthLevels), S_OK);
    // Both must be above zero for the expected value below: the levels are unsigned, and 0 - 1
    // would wrap to 4294967295.
    ASSERT_GT(colorLevels, 0u);
    ASSERT_GT(depthLevels, 0u);
    count = 4;
    quality = 10000;
    EXPECT_EQ(D3D11Device_FitMultiSampleCountAndQuality(DXGI_FORMAT_R8G8B8A8_UNORM, &count, &quality, 1), 0);
    EXPECT_EQ(count, 4u);
    // Qualities run from 0 to levels - 1, and colour and depth must share one. With 3 colour
    // levels and 2 depth levels, for example, the result would be 1.
    EXPECT_EQ(quality, (colorLevels < depthLevels ? colorLevels : depthLevels) - 1);

    // An unsupported count with the fail flag: refused, count unchanged.
    count = 3;
    quality = 2;
    UINT levels = 0;
    // Support for 3 samples depends on the hardware. Where the device offers it there is nothing
    // to refuse, and the block is skipped.
    if (D3D11Device_CheckMultisampleQualityLevels(DXGI_FORMAT_R8G8B8A8_UNORM, 3, &levels) != S_OK || levels == 0) {
        EXPECT_EQ(D3D11Device_FitMultiSampleCountAndQuality(DXGI_FORMAT_R8G8B8A8_UNORM, &count, &quality, 1), -1);
        EXPECT_EQ(count, 3u);
        // The refusal leaves the count alone but still resets the quality, from 2 to 0.
        EXPECT_EQ(quality, 0u);
    }
    // Without the fail flag the count comes down to a supported one.
    count = 3;
    quality = 0;
    EXPECT_EQ(D3D11Device_FitMultiSampleCountAndQuality(DXGI_FORMAT_R8G8B8A8_UNORM, &count, &quality, 0), 0);
    // The result depends on the device: 3 stays where it is supported, otherwise a lower count is
    // taken, down to 1 at the least. Only the range can be checked.
    EXPECT_GE(count, 1u);
    EXPECT_LE(count, 3u);
}

} // namespace
