// Direct3D 11 and DXGI device layer: loads d3d11.dll and dxgi.dll by name,
// creates the factory, adapter and device, and wraps every method the library
// calls, counting live objects. Owns D3D11_DEVICE_STATE D3D11DeviceState.
// Calls: HvEarlyObject, HvGraphicsWin, HvWindow, ../HvASyncLoad, ../HvGraphics.
#include "HvGraphicsD3D11.h"
#include "../HvGraphics.h"
#include "../HvLog.h"
#include "../HvGraphicsPlatform.h"
#include "../HvWindow.h"
#include "HvEarlyObject.h"
#include "HvWinAPI.h"
#include "../HvASyncLoad.h"

namespace Harvo {

// Brings up Direct3D 11 in a fixed order and forwards later calls to the interfaces it holds. The
// two libraries load first, then DXGI_CreateFactory fills the factory pointers, and
// D3D11_CreateDevice picks an adapter for the window and builds the device and its contexts; each
// stage returns -1 when the one before it is absent. Those pointers live in this one shared state,
// which the thin wrappers read without a null check in nearly every case. Creation wrappers raise
// a counter per object kind and the release wrappers lower it, so objects must come and go through
// them. The ASync variants pack their arguments into a request and hand it to the main thread.
D3D11_DEVICE_STATE D3D11DeviceState;

namespace {

// Highest level first: the runtime tries the levels in list order and takes the first one it can
// give, and D3D11_BuildFeatureLevelList keeps this order.
const D3D_FEATURE_LEVEL FeatureLevelTable[] = {
    D3D_FEATURE_LEVEL_11_1, D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_10_1, D3D_FEATURE_LEVEL_10_0,
    D3D_FEATURE_LEVEL_9_3,  D3D_FEATURE_LEVEL_9_2,  D3D_FEATURE_LEVEL_9_1,
};
const int FeatureLevelCount = sizeof(FeatureLevelTable) / sizeof(FeatureLevelTable[0]);

// Indexed by D3D11_OBJECT_KIND, so the order must follow that enumeration. A kind added without a
// name here leaves a null pointer that D3D11_LogObjectCount would pass to %ls.
const wchar_t* const ObjectNames[D3D11_OBJECT_KIND_COUNT] = {
    L"ID3D11Buffer",          L"ID3D11Texture1D",        L"ID3D11Texture2D",         L"ID3D11Texture3D",
    L"ID3D11ShaderResourceView", L"ID3D11RenderTargetView", L"ID3D11DepthStencilView", L"ID3D11InputLayout",
    L"ID3D11VertexShader",    L"ID3D11GeometryShader",   L"ID3D11PixelShader",       L"ID3D11BlendState",
    L"ID3D11DepthStencilState", L"ID3D11RasterizerState", L"ID3D11SamplerState",
};

// Only CreateDXGIFactory2 takes the leading flags argument. Calling an entry point through the
// wrong one of these two types would shift its arguments.
typedef HRESULT(WINAPI* CREATE_FACTORY2)(UINT flags, REFIID iid, void** factory);
typedef HRESULT(WINAPI* CREATE_FACTORY)(REFIID iid, void** factory);

// Takes the pointer by reference so that it is null afterwards; a second cleanup pass over the
// same field then does nothing.
template <typename T>
void ReleaseAndClear(T*& object)
{
    if (object == nullptr) return;
    object->Release();
    object = nullptr;
}

// The step through void* keeps compilers from warning about a cast between unrelated function
// types. A missing export gives null, which the caller has to test.
template <typename FUNC>
FUNC LookUp(HMODULE module, const char* name)
{
    return reinterpret_cast<FUNC>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

void CountCreated(D3D11_OBJECT_KIND kind, HRESULT result)
{
    // Only S_OK counts. Creation methods return S_FALSE when they merely validate arguments for a
    // null output pointer, and no object exists then.
    if (result == S_OK) D3D11DeviceState.ObjectCount.Count[kind]++;
}

// "成功\n" / "失敗\n" after a step line; the step's result passed through.
int LogOutcome(bool success)
{
    Log_AddTextW(success ? L"成功\n" : L"失敗\n");
    return success ? 0 : -1;
}

// The early factory: the first attempt of the factory creation (CreateDXGIFactory2
// for IDXGIFactory2), made by a thread of its own with its own reference to dxgi.dll.
HRESULT MakeEarlyFactory(FARPROC entry, void** object)
{
    // Must pass the same flags value, 0, as the direct call in TryCreateFactory, because
    // TakeEarlyFactory treats the two calls as interchangeable.
    return reinterpret_cast<CREATE_FACTORY2>(reinterpret_cast<void*>(entry))(0, __uuidof(IDXGIFactory2), object);
}

// Names the same library and function as the first attempt in DXGI_CreateFactory. If the two drift
// apart, the entry comparison fails and the early object is thrown away.
EARLY_OBJECT EarlyFactory = {"dxgi.dll", "CreateDXGIFactory2", MakeEarlyFactory, nullptr, {}, nullptr, nullptr};

// Waits for the early factory and ends it; true with its outcome when it made the same call as
// `address` for `iid`. An object not handed over is released.
bool TakeEarlyFactory(FARPROC address, REFIID iid, void** object, HRESULT* result)
{
    EARLY_OBJECT_OUTCOME e;
    if (!EarlyObject_Take(&EarlyFactory, &e)) return false;
    // The null test matters for DXGI_DiscardEarlyFactory, which passes a null address: without it,
    // an outcome with no entry point would compare equal to that.
    bool same = e.Entry != nullptr && e.Entry == address && iid == __uuidof(IDXGIFactory2);
    if (same) {
        *object = e.Object;
        *result = e.Result;
    } else if (e.Object != nullptr) {
        // Done before FreeLibrary below, since Release runs code inside dxgi.dll and this may be
        // the last reference that keeps the library loaded.
        static_cast<IUnknown*>(e.Object)->Release();
    }
    // The taker holds dxgi.dll through its own reference.
    if (e.Library != nullptr) FreeLibrary(e.Library);
    // On true the caller owns the object's reference, and the result may still be a failure code;
    // on false neither output has been written.
    return same;
}

// A factory creation step: look the function up, then create the interface.
template <typename FACTORY>
void TryCreateFactory(const wchar_t* apiLine, const char* function, const wchar_t* createLine, bool flags,
                      FACTORY*& out, int log)
{
    if (log) Log_AddTextW(apiLine);
    FARPROC address = GetProcAddress(D3D11DeviceState.DXGILibrary, function);
    // A missing export is an ordinary outcome on older systems: out and the shared Factory stay as
    // they were, and DXGI_CreateFactory moves on to the next function.
    if (address == nullptr) {
        if (log) Log_AddTextW(L"失敗\n");
        return;
    }
    if (log) Log_AddTextW(L"成功\n");
    if (log) Log_AddTextW(createLine);
    void* object = nullptr;
    HRESULT result = S_OK;
    // A matching early outcome replaces the call even when it failed, so the same creation is not
    // tried twice. In the other case flags selects the signature that fits the function.
    if (!TakeEarlyFactory(address, __uuidof(FACTORY), &object, &result)) {
        result = flags ? reinterpret_cast<CREATE_FACTORY2>(reinterpret_cast<void*>(address))(0, __uuidof(FACTORY), &object)
                       : reinterpret_cast<CREATE_FACTORY>(reinterpret_cast<void*>(address))(__uuidof(FACTORY), &object);
    }
    if (log) Log_AddTextW(result >= 0 && object != nullptr ? L"成功\n" : L"失敗\n");
    if (result < 0 || object == nullptr) return;
    out = static_cast<FACTORY*>(object);
    // Stores the same pointer under its base interface without AddRef. That is why
    // DXGI_ReleaseFactory releases Factory once and only clears Factory1 and Factory2.
    D3D11DeviceState.Factory = out;
}

// Edges are inclusive: a window of exactly 0,0 to 1920,1080 is contained in an output with those
// same coordinates.
int OutputContains(const RECT& output, const RECT& window)
{
    return window.left >= output.left && window.top >= output.top && window.right <= output.right &&
           window.bottom <= output.bottom;
}

int AdapterContains(const DXGI_ADAPTER_INFO& adapter, const RECT& window)
{
    // OutputCount may be larger than the fixed Outputs array, so the loop is bounded by both.
    for (int i = 0; i < adapter.OutputCount && i < DXGI_ADAPTER_OUTPUT_MAX; i++) {
        if (OutputContains(adapter.Outputs[i].DesktopCoordinates, window)) return 1;
    }
    return 0;
}

// Joins the attached outputs into one bounding box, clamps the window to it and returns the
// remaining area. Outputs 0,0 to 1920,1080 and 1920,0 to 3840,1080 join to 0,0 to 3840,1080; a
// window 3740,100 to 4240,500 is cut to 100 by 400, giving 40000.
int OverlapArea(const DXGI_ADAPTER_INFO& adapter, const RECT& window)
{
    RECT mix = {};
    bool any = false;
    for (int i = 0; i < adapter.OutputCount && i < DXGI_ADAPTER_OUTPUT_MAX; i++) {
        const DXGI_OUTPUT_DESC& output = adapter.Outputs[i];
        if (!output.AttachedToDesktop) continue;
        const RECT& r = output.DesktopCoordinates;
        // The first attached output replaces the empty rectangle instead of joining it; otherwise
        // the point 0,0 would be pulled into the box of an adapter whose monitors lie elsewhere.
        if (!any) {
            mix = r;
            any = true;
            continue;
        }
        mix.left = r.left < mix.left ? r.left : mix.left;
        mix.top = r.top < mix.top ? r.top : mix.top;
        mix.right = r.right > mix.right ? r.right : mix.right;
        mix.bottom = r.bottom > mix.bottom ? r.bottom : mix.bottom;
    }
    RECT clipped = window;
    // An inverted window rectangle is flattened to zero width or height, so the product at the end
    // cannot come out negative.
    if (clipped.right < clipped.left) clipped.right = clipped.left;
    if (clipped.bottom < clipped.top) clipped.bottom = clipped.top;
    // Each edge is clamped into the box separately. A window wholly outside has both edges land on
    // the same side, so its area is 0; with no attached output the box is empty and the result is
    // 0 as well.
    clipped.left = clipped.left < mix.left ? mix.left : (clipped.left > mix.right ? mix.right : clipped.left);
    clipped.right = clipped.right < mix.left ? mix.left : (clipped.right > mix.right ? mix.right : clipped.right);
    clipped.top = clipped.top < mix.top ? mix.top : (clipped.top > mix.bottom ? mix.bottom : clipped.top);
    clipped.bottom =
        clipped.bottom < mix.top ? mix.top : (clipped.bottom > mix.bottom ? mix.bottom : clipped.bottom);
    return (clipped.right - clipped.left) * (clipped.bottom - clipped.top);
}

// Queries the next adapter interface from the previous one, logging the step.
template <typename FROM, typename TO>
void QueryAdapter(const wchar_t* line, FROM* from, TO*& to)
{
    Log_AddTextW(line);
    // Cleared before the null test, so one failed query leaves the rest of the chain null: without
    // Adapter1, the Adapter2, Adapter3 and Adapter4 fields also end up null.
    to = nullptr;
    if (from == nullptr) return;
    // QueryInterface adds a reference, so unlike the factory pointers each adapter pointer has to
    // be released on its own.
    HRESULT result = from->QueryInterface(__uuidof(TO), reinterpret_cast<void**>(&to));
    if (result < 0) to = nullptr;
    Log_AddTextW(result < 0 ? L"失敗\n" : L"成功\n");
}

// Undoes a half-finished D3D11_CreateDevice. The factory and both libraries are kept, unlike in
// D3D11_ReleaseDeviceAndAdapters, so creation can be tried again.
void ReleaseDeviceObjectsOnFailure()
{
    D3D11_DEVICE_STATE& s = D3D11DeviceState;
    ReleaseAndClear(s.DeferredContext);
    ReleaseAndClear(s.ImmediateContext);
    ReleaseAndClear(s.Device);
    ReleaseAndClear(s.Adapter);
    ReleaseAndClear(s.Adapter1);
    ReleaseAndClear(s.Adapter2);
    ReleaseAndClear(s.Adapter3);
    ReleaseAndClear(s.Adapter4);
    ReleaseAndClear(s.DXGIDevice);
}

// The loader's main-thread call carries the Direct3D request and runs its callback.
int RunRequestOnMainThread(ASYNC_MAIN_THREAD_CALL* call)
{
    // Data[0] holds the address put there by D3D11_RunOnMainThread. The callback's value is kept
    // in the request and also returned to the loader.
    D3D11_CALL_REQUEST* request = reinterpret_cast<D3D11_CALL_REQUEST*>(call->Data[0]);
    request->Result = request->Callback(request);
    return request->Result;
}

template <typename T>
T SlotPointer(const D3D11_CALL_REQUEST* request, int slot)
{
    // Goes through uintptr_t so that a 32-bit build narrows the slot to pointer width before the
    // cast; PointerSlot is the inverse.
    return reinterpret_cast<T>(static_cast<uintptr_t>(request->Params[slot]));
}

uint64_t PointerSlot(const void* pointer)
{
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(pointer));
}

} // namespace

// The request travels by address, and the callers here build it on their own stack, so it has to
// stay alive until the callback has run.
int D3D11_RunOnMainThread(D3D11_CALL_REQUEST* request)
{
    ASYNC_MAIN_THREAD_CALL call = {};
    call.Callback = RunRequestOnMainThread;
    call.Data[0] = reinterpret_cast<intptr_t>(request);
    return AsyncLoad_RunOnMainThread(&call);
}

int D3D11_LoadDLL()
{
    Log_AddTextW(L"d3d11.dll の読み込み.... ");
    D3D11DeviceState.D3D11Library = LoadLibraryW(L"d3d11.dll");
    return LogOutcome(D3D11DeviceState.D3D11Library != nullptr);
}

int D3D11_FreeDLL()
{
    // Makes a repeated call, or one after DXGI_LoadDLL has already dropped the library, return
    // without freeing twice.
    if (D3D11DeviceState.D3D11Library == nullptr) return 0;
    Log_AddTextW(L"d3d11.dll の解放 1\n");
    FreeLibrary(D3D11DeviceState.D3D11Library);
    D3D11DeviceState.D3D11Library = nullptr;
    return 0;
}

int DXGI_LoadDLL(int log)
{
    if (log) Log_AddTextW(L"dxgi.dll の読み込み.... ");
    D3D11DeviceState.DXGILibrary = LoadLibraryW(L"dxgi.dll");
    if (D3D11DeviceState.DXGILibrary != nullptr) {
        if (log) Log_AddTextW(L"成功\n");
        return 0;
    }
    // The two libraries are used as a pair: when dxgi.dll cannot be loaded, d3d11.dll is given up
    // too, so the caller has nothing left to free.
    if (D3D11DeviceState.D3D11Library != nullptr) FreeLibrary(D3D11DeviceState.D3D11Library);
    D3D11DeviceState.D3D11Library = nullptr;
    if (log) Log_AddTextW(L"失敗\n");
    return -1;
}

int DXGI_FreeDLL(int log)
{
    if (D3D11DeviceState.DXGILibrary == nullptr) return 0;
    if (log) Log_AddTextW(L"dxgi.dll の解放 1\n");
    FreeLibrary(D3D11DeviceState.DXGILibrary);
    D3D11DeviceState.DXGILibrary = nullptr;
    return 0;
}

// Tries the newest creation function first and falls back while Factory is still null. Factory1
// and Factory2 are set only when their own attempt succeeded, so after a fallback to IDXGIFactory1
// the Factory2 pointer is null.
int DXGI_CreateFactory(int log)
{
    D3D11_DEVICE_STATE& s = D3D11DeviceState;
    // Drops the earlier factories first; otherwise the fallback tests below would see the old
    // pointer and its reference would be lost on overwrite.
    if (s.Factory != nullptr) DXGI_ReleaseFactory();
    if (s.DXGILibrary == nullptr) return -1;
    TryCreateFactory(L"API CreateDXGIFactory2 のアドレスを取得します.... ", "CreateDXGIFactory2",
                     L"IDXGIFactory2 を作成します.... ", true, s.Factory2, log);
    if (s.Factory == nullptr) {
        TryCreateFactory(L"API CreateDXGIFactory1 のアドレスを取得します.... ", "CreateDXGIFactory1",
                         L"IDXGIFactory1 を作成します.... ", false, s.Factory1, log);
    }
    if (s.Factory == nullptr) {
        // This local can be dropped without a release because TryCreateFactory has already put the
        // pointer, with its one reference, into the shared Factory.
        IDXGIFactory* plain = nullptr;
        TryCreateFactory(L"API CreateDXGIFactory のアドレスを取得します.... ", "CreateDXGIFactory",
                         L"IDXGIFactory を作成します.... ", false, plain, log);
        if (s.Factory == nullptr) return -1;
    }
    if (log) Log_AddTextW(L"API CreateDXGIFactory6 のアドレスを取得します.... ");
    // Factory6 is optional: a failed query still returns 0, and D3D11_CreateDevice then enumerates
    // through the plain factory.
    HRESULT result = s.Factory->QueryInterface(__uuidof(IDXGIFactory6), reinterpret_cast<void**>(&s.Factory6));
    if (result < 0) s.Factory6 = nullptr;
    if (log) Log_AddTextW(result < 0 ? L"失敗\n" : L"成功\n");
    return 0;
}

// Meant to run before DXGI_CreateFactory, which collects the outcome. If no factory gets created,
// DXGI_DiscardEarlyFactory has to end it instead.
int DXGI_StartEarlyFactory()
{
    return EarlyObject_Start(&EarlyFactory);
}

void DXGI_DiscardEarlyFactory()
{
    void* object = nullptr;
    HRESULT result;
    // A null address can match no early call, so TakeEarlyFactory releases the object and the
    // library reference, and the two outputs are not read.
    TakeEarlyFactory(nullptr, __uuidof(IUnknown), &object, &result);
}

// The factory and factory 1 / 2 share one reference.
int DXGI_ReleaseFactory()
{
    D3D11_DEVICE_STATE& s = D3D11DeviceState;
    if (s.Factory != nullptr) {
        DXGIObject_Release(s.Factory);
        s.Factory = nullptr;
        s.Factory1 = nullptr;
        s.Factory2 = nullptr;
    }
    // Factory6 came from QueryInterface and so carries a reference of its own, separate from the
    // one released above.
    if (s.Factory6 != nullptr) {
        DXGIObject_Release(s.Factory6);
        s.Factory6 = nullptr;
    }
    return 0;
}

int DXGIFactory_IsCreated()
{
    return D3D11DeviceState.Factory != nullptr ? 1 : 0;
}

int DXGIFactory6_IsCreated()
{
    return D3D11DeviceState.Factory6 != nullptr ? 1 : 0;
}

// The list needs room for all seven table entries. A minimum of D3D_FEATURE_LEVEL_10_1 yields
// 11_1, 11_0 and 10_1 and returns 3; a minimum above 11_1 returns 0.
int D3D11_BuildFeatureLevelList(int minimum, D3D_FEATURE_LEVEL* list)
{
    int count = 0;
    for (int i = 0; i < FeatureLevelCount; i++) {
        if (static_cast<int>(FeatureLevelTable[i]) >= minimum) list[count++] = FeatureLevelTable[i];
    }
    return count;
}

int D3D11_ChooseAdapterIndex(const DXGI_ADAPTER_INFO* adapters, int count, int current, const RECT& window)
{
    // The current adapter wins whenever one of its outputs holds the whole window, even if an
    // earlier adapter in the list would fit too.
    if (current >= 0 && current < count && AdapterContains(adapters[current], window)) return current;
    for (int i = 0; i < count; i++) {
        if (AdapterContains(adapters[i], window)) return i;
    }
    int best = -1;
    int bestArea = 0;
    for (int i = 0; i < count; i++) {
        int area = OverlapArea(adapters[i], window);
        // The strict comparison gives a tie to the lower index and keeps adapters with no overlap
        // out; if none overlaps, current is returned unchanged.
        if (area > bestArea) {
            bestArea = area;
            best = i;
        }
    }
    return best >= 0 ? best : current;
}

// Needs d3d11.dll loaded and a factory created. Failures from the adapter enumeration onwards go
// through ReleaseDeviceObjectsOnFailure, so -1 leaves no device, context or adapter behind.
int D3D11_CreateDevice()
{
    D3D11_DEVICE_STATE& s = D3D11DeviceState;
    if (s.D3D11Library == nullptr) return -1;
    if (WindowState.Settings.WindowMode == 1 || Graphics_GetFullScreenModeInEffect() == 0) {
        Window_EnableDwmComposition(Graphics_Platform_GetDesktopComposition() == 2 ? 0 : 1);
    }
    Log_AddTextW(L"API D3D11CreateDevice のアドレスを取得します.... ");
    PFN_D3D11_CREATE_DEVICE create = LookUp<PFN_D3D11_CREATE_DEVICE>(s.D3D11Library, "D3D11CreateDevice");
    if (LogOutcome(create != nullptr) < 0) return -1;

    Log_AddTextW(L"IDXGIAdapter を取得します.... ");
    if (s.Factory == nullptr) return LogOutcome(false);
    // The choice is written back, so the next call starts from it and stays on that adapter while
    // the window still fits there.
    s.AdapterIndex = D3D11_ChooseAdapterIndex(s.Adapters, s.AdapterCount, s.AdapterIndex, WindowState.WindowRect);
    HRESULT result;
    if (s.Factory6 != nullptr) {
        result = s.Factory6->EnumAdapterByGpuPreference(s.AdapterIndex, DXGI_GPU_PREFERENCE_HIGH_PERFORMANCE,
                                                        __uuidof(IDXGIAdapter), reinterpret_cast<void**>(&s.Adapter));
    } else {
        result = s.Factory->EnumAdapters(s.AdapterIndex, &s.Adapter);
    }
    if (result < 0) {
        s.Adapter = nullptr;
        Log_AddTextW(L"失敗\n");
        ReleaseDeviceObjectsOnFailure();
        return -1;
    }
    Log_AddTextW(L"成功\n");
    // Each query starts from the interface found just before it, so the order of these four calls
    // matters. None of them is required: a failure is logged and creation continues.
    QueryAdapter(L"IDXGIAdapter1 を取得します.... ", s.Adapter, s.Adapter1);
    QueryAdapter(L"IDXGIAdapter2 を取得します.... ", s.Adapter1, s.Adapter2);
    QueryAdapter(L"IDXGIAdapter3 を取得します.... ", s.Adapter2, s.Adapter3);
    QueryAdapter(L"IDXGIAdapter4 を取得します.... ", s.Adapter3, s.Adapter4);

    D3D_FEATURE_LEVEL levels[FeatureLevelCount];
    int levelCount;
    if (s.MinimumFeatureLevel > 0 || s.UseWarp) {
        // WARP without an explicit minimum accepts level 10_0 and up, lower than the 11_0 default
        // below. The value is stored in the shared state, so later calls see it as well.
        if (s.MinimumFeatureLevel == 0) s.MinimumFeatureLevel = D3D_FEATURE_LEVEL_10_0;
        Log_AddTextW(L"指定の Direct3D 11 FeatureLevel 以上を対象とします\n");
        levelCount = D3D11_BuildFeatureLevelList(s.MinimumFeatureLevel, levels);
    } else {
        Log_AddTextW(L"Direct3D 11 FeatureLevel 11_0 以上を対象とします\n");
        levelCount = D3D11_BuildFeatureLevelList(D3D_FEATURE_LEVEL_11_0, levels);
    }

    Log_AddTextW(L"ID3D11Device オブジェクトを取得します.... ");
    // An empty list would let the runtime pick its own default levels.
    if (levelCount == 0) {
        Log_AddTextW(L"失敗\n");
        ReleaseDeviceObjectsOnFailure();
        return -1;
    }
    // Without the multi-thread setting the device skips its internal locking, so it must be used
    // by one thread at a time. Such a device cannot create deferred contexts, which is why the
    // deferred context below depends on the same setting.
    UINT flags = (s.BgraSupport ? D3D11_CREATE_DEVICE_BGRA_SUPPORT : 0) |
                 (Graphics_Platform_GetUseMultiThreadDevice() ? 0 : D3D11_CREATE_DEVICE_SINGLETHREADED);
    D3D_FEATURE_LEVEL obtained = D3D_FEATURE_LEVEL_9_1;
    // The runtime demands D3D_DRIVER_TYPE_UNKNOWN with an explicit adapter and a null adapter with
    // the WARP type; other pairings fail with an invalid-argument error.
    result = create(s.UseWarp ? nullptr : s.Adapter, s.UseWarp ? D3D_DRIVER_TYPE_WARP : D3D_DRIVER_TYPE_UNKNOWN,
                    nullptr, flags, levels, levelCount, D3D11_SDK_VERSION, &s.Device, &obtained,
                    &s.ImmediateContext);
    if (result != S_OK) {
        Log_AddTextW(L"失敗\n");
        ReleaseDeviceObjectsOnFailure();
        return -1;
    }
    s.FeatureLevel = obtained;
    Log_AddTextW(L"成功\n");

    if (Graphics_Platform_GetUseMultiThreadDevice()) {
        Log_AddTextW(L"ID3D11DeviceContext( DeferredContext ) オブジェクトを取得します.... ");
        if (s.Device->CreateDeferredContext(0, &s.DeferredContext) != S_OK) {
            s.DeferredContext = nullptr;
            Log_AddTextW(L"失敗\n");
            ReleaseDeviceObjectsOnFailure();
            return -1;
        }
        Log_AddTextW(L"成功\n");
    }
    Log_AddTextW(L"IDXGIDevice1 を取得します.... ");
    // Not fatal when it fails: the device is kept and only the latency setting is skipped.
    result = s.Device->QueryInterface(__uuidof(IDXGIDevice1), reinterpret_cast<void**>(&s.DXGIDevice));
    if (result < 0) s.DXGIDevice = nullptr;
    Log_AddTextW(result < 0 ? L"失敗\n" : L"成功\n");
    if (s.DXGIDevice != nullptr) {
        // Lets at most one frame queue up instead of the default of three, which shortens the
        // delay between input and display.
        s.DXGIDevice->SetMaximumFrameLatency(1);
        Log_AddTextW(L"IDXGIDevice1->SetMaximunFrameLatency( 1 ); を実行しました\n");
    }
    return 0;
}

// Contexts go first, then the device, the adapters and finally the factory. The libraries stay
// loaded and must be freed after this, since each Release runs code in them.
int D3D11_ReleaseDeviceAndAdapters()
{
    D3D11_DEVICE_STATE& s = D3D11DeviceState;
    if (s.DeferredContext != nullptr) {
        s.DeferredContext->ClearState();
        s.DeferredContext->Flush();
        ReleaseAndClear(s.DeferredContext);
    }
    if (s.ImmediateContext != nullptr) {
        // These wrappers use the shared ImmediateContext, so they must run before it is cleared.
        // ClearState drops the bindings that keep resources alive, and Flush lets the runtime
        // carry out destruction it had put off.
        D3D11DeviceContext_ClearState();
        D3D11DeviceContext_Flush();
        ReleaseAndClear(s.ImmediateContext);
    }
    ReleaseAndClear(s.DXGIDevice);
    ReleaseAndClear(s.Device);
    ReleaseAndClear(s.Adapter);
    ReleaseAndClear(s.Adapter1);
    ReleaseAndClear(s.Adapter2);
    ReleaseAndClear(s.Adapter3);
    ReleaseAndClear(s.Adapter4);
    DXGI_ReleaseFactory();
    return 0;
}

int D3D11_IsDeviceCreated()
{
    return D3D11DeviceState.Device != nullptr ? 1 : 0;
}

// Hands out the shared pointer without adding a reference, as do the two context getters below;
// the caller must not release it.
ID3D11Device* D3D11_GetDevice()
{
    return D3D11DeviceState.Device;
}

ID3D11DeviceContext* D3D11_GetImmediateContext()
{
    return D3D11DeviceState.ImmediateContext;
}

// Null unless the multi-thread setting was on when the device was created.
ID3D11DeviceContext* D3D11_GetDeferredContext()
{
    return D3D11DeviceState.DeferredContext;
}

// The geometry-shader counter is written and totalled like the others.
void D3D11_LogObjectCount()
{
    Log_AddTextW(L"Direct3D11 のオブジェクト数を出力\n");
    int total = 0;
    for (int i = 0; i < D3D11_OBJECT_KIND_COUNT; i++) {
        int count = D3D11DeviceState.ObjectCount.Count[i];
        // Kinds with a zero or negative counter are neither listed nor added to the total.
        if (count <= 0) continue;
        total += count;
        Log_AddFormatW(L"%ls : %d", ObjectNames[i], count);
    }
    Log_AddFormatW(L"Direct3D11 のオブジェクト合計数 : %d", total);
}

// Past the last adapter this returns DXGI_ERROR_NOT_FOUND, which ends an enumeration loop. A
// returned adapter carries a reference for the caller to release.
HRESULT DXGIFactory_EnumAdapters(UINT index, IDXGIAdapter** adapter)
{
    return D3D11DeviceState.Factory->EnumAdapters(index, adapter);
}

// Call only when DXGIFactory6_IsCreated returns 1, because Factory6 can be null next to a working
// Factory.
HRESULT DXGIFactory6_EnumAdapterByGpuPreference(UINT index, DXGI_GPU_PREFERENCE preference, REFIID iid,
                                                void** object)
{
    return D3D11DeviceState.Factory6->EnumAdapterByGpuPreference(index, preference, iid, object);
}

HRESULT DXGIFactory_MakeWindowAssociation(HWND window, UINT flags)
{
    return D3D11DeviceState.Factory->MakeWindowAssociation(window, flags);
}

HRESULT DXGIFactory_CreateSwapChain(DXGI_SWAP_CHAIN_DESC* desc, IDXGISwapChain** swapChain)
{
    // For Direct3D 11 the swap chain is tied to the device, so D3D11_CreateDevice has to succeed
    // first. Swap chains are not part of the object counters.
    return D3D11DeviceState.Factory->CreateSwapChain(D3D11DeviceState.Device, desc, swapChain);
}

HRESULT DXGIFactory2_CreateSwapChainForHwnd(IUnknown* device, HWND window, const DXGI_SWAP_CHAIN_DESC1* desc,
                                            const DXGI_SWAP_CHAIN_FULLSCREEN_DESC* fullscreen,
                                            IDXGIOutput* restrictTo, IDXGISwapChain1** swapChain)
{
    // Factory2 is set only when CreateDXGIFactory2 succeeded, so a caller must have another route
    // for the fallback factories.
    return D3D11DeviceState.Factory2->CreateSwapChainForHwnd(device, window, desc, fullscreen, restrictTo, swapChain);
}

HRESULT DXGIAdapter_EnumOutputs(IDXGIAdapter* adapter, UINT index, IDXGIOutput** output)
{
    return adapter->EnumOutputs(index, output);
}

HRESULT DXGIAdapter_GetDesc(IDXGIAdapter* adapter, DXGI_ADAPTER_DESC* desc)
{
    return adapter->GetDesc(desc);
}

HRESULT DXGIAdapter_GetDescOfCurrent(DXGI_ADAPTER_DESC* desc)
{
    // The -1 is negative as an HRESULT, so the usual failure test catches a call made before an
    // adapter was chosen.
    if (D3D11DeviceState.Adapter == nullptr) return -1;
    return D3D11DeviceState.Adapter->GetDesc(desc);
}

HRESULT DXGIOutput_GetDesc(IDXGIOutput* output, DXGI_OUTPUT_DESC* desc)
{
    return output->GetDesc(desc);
}

HRESULT DXGIOutput_WaitForVBlank(IDXGIOutput* output)
{
    return output->WaitForVBlank();
}

HRESULT DXGISwapChain_Present(IDXGISwapChain* swapChain, UINT syncInterval, UINT flags)
{
    // Returned unchanged because success codes carry meaning too: DXGI_STATUS_OCCLUDED, for one,
    // says the window content is not visible.
    return swapChain->Present(syncInterval, flags);
}

// The buffer comes back through D3D11Texture2D_Release, so it is counted here.
HRESULT DXGISwapChain_GetBuffer(IDXGISwapChain* swapChain, UINT buffer, REFIID iid, void** surface)
{
    HRESULT result = swapChain->GetBuffer(buffer, iid, surface);
    // Counted as a 2D texture whatever iid says, so the interface asked for should be
    // ID3D11Texture2D.
    CountCreated(D3D11_OBJECT_TEXTURE2D, result);
    return result;
}

HRESULT DXGISwapChain_SetFullscreenState(IDXGISwapChain* swapChain, int fullscreen, IDXGIOutput* target)
{
    return swapChain->SetFullscreenState(fullscreen ? TRUE : FALSE, target);
}

HRESULT DXGISwapChain_GetDesc(IDXGISwapChain* swapChain, DXGI_SWAP_CHAIN_DESC* desc)
{
    return swapChain->GetDesc(desc);
}

HRESULT DXGISwapChain_ResizeBuffers(IDXGISwapChain* swapChain, UINT count, UINT width, UINT height,
                                    DXGI_FORMAT format, UINT flags)
{
    // DXGI refuses the resize while references to the old back buffers remain, so buffers from
    // DXGISwapChain_GetBuffer and views on them must be released beforehand.
    return swapChain->ResizeBuffers(count, width, height, format, flags);
}

HRESULT DXGISwapChain_GetContainingOutput(IDXGISwapChain* swapChain, IDXGIOutput** output)
{
    // The output comes back with a reference that the caller gives up through DXGIObject_Release.
    return swapChain->GetContainingOutput(output);
}

ULONG DXGIObject_Release(IUnknown* object)
{
    return object->Release();
}

int DXGIObject_Release_ASyncCallback(D3D11_CALL_REQUEST* request)
{
    // Passing 0 for onWorker makes the call run directly; passing on a non-zero value would queue
    // the request again without end.
    return DXGIObject_Release_ASync(SlotPointer<IUnknown*>(request, 0), 0);
}

// On the main thread the release happens at once and the remaining reference count is returned. On
// a worker the pointer goes into slot 0, and the callback repeats this call on the main thread.
int DXGIObject_Release_ASync(IUnknown* object, int onWorker)
{
    if (!onWorker) return static_cast<int>(DXGIObject_Release(object));
    D3D11_CALL_REQUEST request = {};
    request.Callback = DXGIObject_Release_ASyncCallback;
    request.Params[0] = PointerSlot(object);
    return D3D11_RunOnMainThread(&request);
}

// Release: the counter goes down on every call, whatever references remain.
#define HV_D3D11_DEFINE_RELEASE(kind, name, type) \
    ULONG D3D11##name##_Release(type* object) \
    { \
        D3D11DeviceState.ObjectCount.Count[kind]--; \
        return object->Release(); \
    } \
    int D3D11##name##_Release_ASync(type* object, int onWorker) \
    { \
        if (!onWorker) return static_cast<int>(D3D11##name##_Release(object)); \
        D3D11_CALL_REQUEST request = {}; \
        request.Callback = D3D11##name##_Release_ASyncCallback; \
        request.Params[0] = PointerSlot(object); \
        return D3D11_RunOnMainThread(&request); \
    } \
    int D3D11##name##_Release_ASyncCallback(D3D11_CALL_REQUEST* request) \
    { \
        return D3D11##name##_Release_ASync(SlotPointer<type*>(request, 0), 0); \
    }
// Expands to three functions for each listed kind: the counted release, its ASync form and the
// main-thread callback. The ASync form names the callback before its definition, so the callback
// needs an earlier declaration.
HV_D3D11_COUNTED_OBJECTS(HV_D3D11_DEFINE_RELEASE)
#undef HV_D3D11_DEFINE_RELEASE

HRESULT D3D11Device_CreateBuffer(const D3D11_BUFFER_DESC* desc, const D3D11_SUBRESOURCE_DATA* data,
                                 ID3D11Buffer** buffer)
{
    // The data pointer may be null, which leaves the contents undefined; an immutable buffer has
    // to receive its data here.
    HRESULT result = D3D11DeviceState.Device->CreateBuffer(desc, data, buffer);
    CountCreated(D3D11_OBJECT_BUFFER, result);
    return result;
}

HRESULT D3D11Device_CreateTexture1D(const D3D11_TEXTURE1D_DESC* desc, const D3D11_SUBRESOURCE_DATA* data,
                                    ID3D11Texture1D** texture)
{
    HRESULT result = D3D11DeviceState.Device->CreateTexture1D(desc, data, texture);
    CountCreated(D3D11_OBJECT_TEXTURE1D, result);
    return result;
}

HRESULT D3D11Device_CreateTexture2D(const D3D11_TEXTURE2D_DESC* desc, const D3D11_SUBRESOURCE_DATA* data,
                                    ID3D11Texture2D** texture)
{
    HRESULT result = D3D11DeviceState.Device->CreateTexture2D(desc, data, texture);
    CountCreated(D3D11_OBJECT_TEXTURE2D, result);
    return result;
}

HRESULT D3D11Device_CreateTexture3D(const D3D11_TEXTURE3D_DESC* desc, const D3D11_SUBRESOURCE_DATA* data,
                                    ID3D11Texture3D** texture)
{
    HRESULT result = D3D11DeviceState.Device->CreateTexture3D(desc, data, texture);
    CountCreated(D3D11_OBJECT_TEXTURE3D, result);
    return result;
}

HRESULT D3D11Device_CreateShaderResourceView(ID3D11Resource* resource, const D3D11_SHADER_RESOURCE_VIEW_DESC* desc,
                                             ID3D11ShaderResourceView** view)
{
    // A null desc makes a view of the whole resource in its own format. The view holds a reference
    // to the resource, so releasing the texture alone does not free its memory.
    HRESULT result = D3D11DeviceState.Device->CreateShaderResourceView(resource, desc, view);
    CountCreated(D3D11_OBJECT_SHADER_RESOURCE_VIEW, result);
    return result;
}

HRESULT D3D11Device_CreateRenderTargetView(ID3D11Resource* resource, const D3D11_RENDER_TARGET_VIEW_DESC* desc,
                                           ID3D11RenderTargetView** view)
{
    HRESULT result = D3D11DeviceState.Device->CreateRenderTargetView(resource, desc, view);
    CountCreated(D3D11_OBJECT_RENDER_TARGET_VIEW, result);
    return result;
}

HRESULT D3D11Device_CreateDepthStencilView(ID3D11Resource* resource, const D3D11_DEPTH_STENCIL_VIEW_DESC* desc,
                                           ID3D11DepthStencilView** view)
{
    HRESULT result = D3D11DeviceState.Device->CreateDepthStencilView(resource, desc, view);
    CountCreated(D3D11_OBJECT_DEPTH_STENCIL_VIEW, result);
    return result;
}

HRESULT D3D11Device_CreateVertexShader(const void* code, SIZE_T length, ID3D11ClassLinkage* linkage,
                                       ID3D11VertexShader** shader)
{
    HRESULT result = D3D11DeviceState.Device->CreateVertexShader(code, length, linkage, shader);
    CountCreated(D3D11_OBJECT_VERTEX_SHADER, result);
    return result;
}

HRESULT D3D11Device_CreateGeometryShader(const void* code, SIZE_T length, ID3D11ClassLinkage* linkage,
                                         ID3D11GeometryShader** shader)
{
    HRESULT result = D3D11DeviceState.Device->CreateGeometryShader(code, length, linkage, shader);
    CountCreated(D3D11_OBJECT_GEOMETRY_SHADER, result);
    return result;
}

HRESULT D3D11Device_CreatePixelShader(const void* code, SIZE_T length, ID3D11ClassLinkage* linkage,
                                      ID3D11PixelShader** shader)
{
    HRESULT result = D3D11DeviceState.Device->CreatePixelShader(code, length, linkage, shader);
    CountCreated(D3D11_OBJECT_PIXEL_SHADER, result);
    return result;
}

HRESULT D3D11Device_CreateInputLayout(const D3D11_INPUT_ELEMENT_DESC* elements, UINT count, const void* code,
                                      SIZE_T length, ID3D11InputLayout** layout)
{
    // Here code is the bytecode of a vertex shader whose input signature the elements are checked
    // against, not a shader to be created.
    HRESULT result = D3D11DeviceState.Device->CreateInputLayout(elements, count, code, length, layout);
    CountCreated(D3D11_OBJECT_INPUT_LAYOUT, result);
    return result;
}

HRESULT D3D11Device_CreateBlendState(const D3D11_BLEND_DESC* desc, ID3D11BlendState** state)
{
    // For a description already in use the runtime returns the existing state object with one more
    // reference. The counter thus counts references handed out, which balances with one release
    // per create; the three state creators below work alike.
    HRESULT result = D3D11DeviceState.Device->CreateBlendState(desc, state);
    CountCreated(D3D11_OBJECT_BLEND_STATE, result);
    return result;
}

HRESULT D3D11Device_CreateDepthStencilState(const D3D11_DEPTH_STENCIL_DESC* desc, ID3D11DepthStencilState** state)
{
    HRESULT result = D3D11DeviceState.Device->CreateDepthStencilState(desc, state);
    CountCreated(D3D11_OBJECT_DEPTH_STENCIL_STATE, result);
    return result;
}

HRESULT D3D11Device_CreateRasterizerState(const D3D11_RASTERIZER_DESC* desc, ID3D11RasterizerState** state)
{
    HRESULT result = D3D11DeviceState.Device->CreateRasterizerState(desc, state);
    CountCreated(D3D11_OBJECT_RASTERIZER_STATE, result);
    return result;
}

HRESULT D3D11Device_CreateSamplerState(const D3D11_SAMPLER_DESC* desc, ID3D11SamplerState** state)
{
    HRESULT result = D3D11DeviceState.Device->CreateSamplerState(desc, state);
    CountCreated(D3D11_OBJECT_SAMPLER_STATE, result);
    return result;
}

HRESULT D3D11Device_CheckFormatSupport(DXGI_FORMAT format, UINT* support)
{
    return D3D11DeviceState.Device->CheckFormatSupport(format, support);
}

HRESULT D3D11Device_CheckMultisampleQualityLevels(DXGI_FORMAT format, UINT count, UINT* levels)
{
    // S_OK alone does not mean support: an unsupported combination can succeed with zero levels,
    // so FitPass tests both.
    return D3D11DeviceState.Device->CheckMultisampleQualityLevels(format, count, levels);
}

namespace {

// Lowers count until the format reports quality levels at it; false when fail is set and it does not.
bool FitPass(DXGI_FORMAT format, UINT* count, UINT* levels, int fail)
{
    *levels = 0;
    // With a count of 8 and a format that first reports levels at 4, the loop tries 8, 7, 6 and 5,
    // then stops with count 4 and the levels of that count.
    for (;;) {
        if (D3D11Device_CheckMultisampleQualityLevels(format, *count, levels) == S_OK && *levels > 0) return true;
        if (fail) return false;
        (*count)--;
        // Reaching 1 means no multisampling and still returns true, with no usable level count;
        // the caller tests the count again before it uses levels.
        if (*count <= 1) return true;
    }
}

} // namespace

// Fits the count to the colour format first, then to a D16 depth buffer, so both can share it.
// With fail set an unsupported count is refused with -1; without it the count sinks as far as 1,
// which is a success with quality 0.
int D3D11Device_FitMultiSampleCountAndQuality(DXGI_FORMAT format, UINT* count, UINT* quality, int fail)
{
    UINT ColorBufferQuality = 0;
    UINT ZBufferQuality = 0;
    // The order of the tests matters: each pass is followed by a look at the count, so the depth
    // query is skipped once multisampling has been ruled out.
    if (*count <= 1 || !FitPass(format, count, &ColorBufferQuality, fail) || *count <= 1 ||
        !FitPass(DXGI_FORMAT_D16_UNORM, count, &ZBufferQuality, fail) || *count <= 1) {
        // Only a refusing FitPass can arrive here with a count still above 1; an initial or
        // lowered count of 1 is not an error.
        bool refused = *count > 1;
        *quality = 0;
        return refused ? -1 : 0;
    }
    UINT levels = ColorBufferQuality < ZBufferQuality ? ColorBufferQuality : ZBufferQuality;
    // Valid qualities run from 0 to levels - 1. With 4 colour levels, 8 depth levels and a
    // requested quality of 5, levels is 4 and quality becomes 3. Both level counts are above 0
    // here, so the subtraction cannot wrap.
    if (*quality > levels - 1) *quality = levels - 1;
    return 0;
}

namespace {

// Context calls so far that could change a texture's pixels.
unsigned PixelWrites = 0;

} // namespace

// For pixel changes made by other means than the wrappers below that already count themselves.
void D3D11DeviceContext_CountPixelWrite()
{
    PixelWrites++;
}

unsigned D3D11DeviceContext_PixelWriteCount()
{
    // Compare two readings for equality rather than order, as the unsigned counter wraps to 0
    // after its largest value.
    return PixelWrites;
}

void D3D11DeviceContext_ClearState()
{
    D3D11DeviceState.ImmediateContext->ClearState();
}

void D3D11DeviceContext_Flush()
{
    D3D11DeviceState.ImmediateContext->Flush();
}

HRESULT D3D11DeviceContext_Map(ID3D11Resource* resource, UINT subresource, D3D11_MAP type, UINT flags,
                               D3D11_MAPPED_SUBRESOURCE* mapped)
{
    // Mapping does not advance the pixel-write counter; D3D11DeviceContext_CountPixelWrite is
    // there for a caller that needs it to.
    return D3D11DeviceState.ImmediateContext->Map(resource, subresource, type, flags, mapped);
}

void D3D11DeviceContext_Unmap(ID3D11Resource* resource, UINT subresource)
{
    D3D11DeviceState.ImmediateContext->Unmap(resource, subresource);
}

void D3D11DeviceContext_UpdateSubresource(ID3D11Resource* destination, UINT subresource, const D3D11_BOX* box,
                                          const void* data, UINT rowPitch, UINT depthPitch)
{
    D3D11_RESOURCE_DIMENSION dimension = D3D11_RESOURCE_DIMENSION_UNKNOWN;
    // Asks the resource for its type because buffers come through here too, and a constant or
    // vertex buffer update changes no texture.
    destination->GetType(&dimension);
    if (dimension != D3D11_RESOURCE_DIMENSION_BUFFER) PixelWrites++;
    D3D11DeviceState.ImmediateContext->UpdateSubresource(destination, subresource, box, data, rowPitch, depthPitch);
}

void D3D11DeviceContext_CopyResource(ID3D11Resource* destination, ID3D11Resource* source)
{
    // Counted without looking at the resource type, so a buffer copy advances the counter as well.
    PixelWrites++;
    D3D11DeviceState.ImmediateContext->CopyResource(destination, source);
}

void D3D11DeviceContext_OMSetRenderTargets(UINT count, ID3D11RenderTargetView* const* views,
                                           ID3D11DepthStencilView* depth)
{
    // Replaces the whole set: slots from count upwards are unbound, and a count of 0 with a null
    // depth view unbinds everything.
    D3D11DeviceState.ImmediateContext->OMSetRenderTargets(count, views, depth);
}

void D3D11DeviceContext_ClearRenderTargetView(ID3D11RenderTargetView* view, const float color[4])
{
    PixelWrites++;
    D3D11DeviceState.ImmediateContext->ClearRenderTargetView(view, color);
}

void D3D11DeviceContext_ClearRenderTargetView_ASync(ID3D11RenderTargetView* view, const float color[4],
                                                    int onWorker)
{
    if (!onWorker) {
        D3D11DeviceContext_ClearRenderTargetView(view, color);
        return;
    }
    D3D11_CALL_REQUEST request = {};
    request.Callback = D3D11DeviceContext_ClearRenderTargetView_ASyncCallback;
    request.Params[0] = PointerSlot(view);
    // Only the address of the colour is stored, so the caller's array must stay valid until the
    // callback has copied it.
    request.Params[1] = PointerSlot(color);
    D3D11_RunOnMainThread(&request);
}

// The colour is copied off the caller's stack before the call.
int D3D11DeviceContext_ClearRenderTargetView_ASyncCallback(D3D11_CALL_REQUEST* request)
{
    const float* source = SlotPointer<const float*>(request, 1);
    float color[4] = {source[0], source[1], source[2], source[3]};
    // The final 0 selects the direct path, so the clear runs here on the main thread and is
    // counted once.
    D3D11DeviceContext_ClearRenderTargetView_ASync(SlotPointer<ID3D11RenderTargetView*>(request, 0), color, 0);
    return 0;
}

void D3D11Texture2D_GetDesc(ID3D11Texture2D* texture, D3D11_TEXTURE2D_DESC* desc)
{
    texture->GetDesc(desc);
}

void D3D11ShaderResourceView_GetDesc(ID3D11ShaderResourceView* view, D3D11_SHADER_RESOURCE_VIEW_DESC* desc)
{
    view->GetDesc(desc);
}

} // namespace Harvo
