// DirectDraw timing of the software path: owns DIRECTDRAW_STATE, the one
// DirectDraw object made through COM, and paces presents by its vertical-blank
// waits.
// Calls: HvEarlyObject, HvGraphicsWin, HvSystemWin, HvWindow, ../HvClock.
#include <initguid.h>

#include "HvDirectDraw.h"

#include <ddraw.h>

#include "HvEarlyObject.h"
#include "HvWinAPI.h"
#include "../HvClock.h"
#include "../HvGraphicsPlatform.h"
#include "../HvLog.h"
#include "../HvSystem.h"
#include "../HvWindow.h"

namespace Harvo {

namespace {

constexpr DWORD DIRECTDRAW_CLSCTX_ALL = 0x17;
constexpr int MEASURE_AGREEING = 10;
constexpr int MEASURE_ROUNDS = 60;

bool DirectDraw_InVerticalBlank()
{
    BOOL inBlank = FALSE;
    if (DirectDrawState.Object == nullptr) return false;
    DirectDrawState.Object->GetVerticalBlankStatus(&inBlank);
    return inBlank != FALSE;
}

// Polls until the display is (or is no longer) in the vertical blank; with
// pumping, message processing runs before each poll and a non-zero result
// stops the wait, as does the object going away.
void DirectDraw_PollBlank(bool wantInBlank, bool pump)
{
    for (;;) {
        if (pump && System_DispatchWindowMessages() != 0) return;
        if (DirectDrawState.Object == nullptr) return;
        if (DirectDraw_InVerticalBlank() == wantInBlank) return;
    }
}

void DirectDraw_BlockingWait()
{
    DirectDrawState.Object->WaitForVerticalBlank(DDWAITVB_BLOCKBEGIN, nullptr);
    DirectDrawState.LastWaitTime = System_GetPerformanceCounter();
}

typedef HRESULT(WINAPI* DIRECTDRAW_CREATE_EX)(GUID* driver, void** object, REFIID iid, IUnknown* outer);

HRESULT MakeEarlyDirectDraw(FARPROC entry, void** object)
{
    return reinterpret_cast<DIRECTDRAW_CREATE_EX>(reinterpret_cast<void*>(entry))(nullptr, object, IID_IDirectDraw7,
                                                                                  nullptr);
}

// The mean of the first run of agreeing intervals between vertical blanks, or not measured.
uint64_t MeasurePeriod(IDirectDraw7* object)
{
    uint64_t period = DIRECTDRAW_PERIOD_UNMEASURED;
    uint64_t tolerance = System_MillisecondsToTicks(1);
    uint64_t previous = 0;
    uint64_t sum = 0;
    int agreeing = 0;
    object->WaitForVerticalBlank(DDWAITVB_BLOCKBEGIN, nullptr);
    uint64_t start = System_GetPerformanceCounter();
    for (int round = 0; agreeing < MEASURE_AGREEING && round < MEASURE_ROUNDS; round++) {
        object->WaitForVerticalBlank(DDWAITVB_BLOCKBEGIN, nullptr);
        uint64_t now = System_GetPerformanceCounter();
        uint64_t interval = now - start;
        uint64_t difference = previous > interval ? previous - interval : interval - previous;
        if (difference < tolerance) {
            sum += interval;
            agreeing++;
        } else {
            sum = 0;
            agreeing = 0;
        }
        start = now;
        previous = interval;
        if (agreeing >= MEASURE_AGREEING) period = sum / agreeing;
        WinAPI.Sleep(5);
    }
    return period;
}

// What the early thread measured with its object, and whether it did: the
// measurement needs nothing of the window, so it runs there while the window
// starts, and the set-up's measurement of that same object takes it over.
struct PERIOD_AHEAD {
    bool Measured;
    uint64_t Period;
};

PERIOD_AHEAD MeasuredByEarlyThread;
PERIOD_AHEAD PeriodOfCreatedObject;

void MeasureEarlyObject(void* object)
{
    MeasuredByEarlyThread = {true, MeasurePeriod(static_cast<IDirectDraw7*>(object))};
}

EARLY_OBJECT Early = {"ddraw.dll", "DirectDrawCreateEx", MakeEarlyDirectDraw, nullptr, {}, MeasureEarlyObject, nullptr};

// Waits for the early thread and ends it; its object (owned by the caller from
// then on) with the period measured with it, or null when it made none. Once an
// object was made the thread's reference to ddraw.dll is kept for the life of
// the process, as the object made through COM keeps the library: unloading it
// under Wine ends the process.
IDirectDraw7* TakeEarlyObject(PERIOD_AHEAD* period)
{
    EARLY_OBJECT_OUTCOME outcome;
    *period = PERIOD_AHEAD{};
    if (!EarlyObject_Take(&Early, &outcome)) return nullptr;
    *period = MeasuredByEarlyThread;
    MeasuredByEarlyThread = PERIOD_AHEAD{};
    IDirectDraw7* object = SUCCEEDED(outcome.Result) ? static_cast<IDirectDraw7*>(outcome.Object) : nullptr;
    if (object == nullptr && outcome.Library != nullptr) FreeLibrary(outcome.Library);
    return object;
}

} // namespace

DIRECTDRAW_STATE DirectDrawState = {nullptr, DIRECTDRAW_PERIOD_UNMEASURED, 0};

int DirectDraw_Create()
{
    WinAPI_EnsureLoaded();
    DirectDraw_Release();
    Log_AddTextW(L"DirectDraw オブジェクトの取得を行います....  ");
    IDirectDraw7* object = TakeEarlyObject(&PeriodOfCreatedObject);
    bool early = object != nullptr;
    if (!early) {
        HRESULT result = WinAPI.CoCreateInstance(CLSID_DirectDraw7, nullptr, DIRECTDRAW_CLSCTX_ALL, IID_IDirectDraw7,
                                                 reinterpret_cast<void**>(&object));
        if (FAILED(result) || object == nullptr) {
            Log_AddErrorW(0x01020001, L"オブジェクトの取得に失敗しました\n");
            return -1;
        }
    }
    Log_AddTextW(L"成功\n");
    Log_AddTextW(L"引き続き初期化処理... ");
    // The early object was initialised as it was made.
    if (!early && FAILED(object->Initialize(nullptr))) {
        Log_AddErrorW(0x01020002, L"DirectDrawオブジェクトの初期化に失敗しました\n");
        object->Release();
        return -1;
    }
    Log_AddTextW(L"初期化に成功しました\n");
    DirectDrawState.Object = object;
    DWORD flags = DDSCL_NORMAL;
    if (WindowState.Settings.PreserveFpu) flags |= DDSCL_FPUPRESERVE;
    // The object only times the display, which the normal level allows without a window. Named with the
    // main window, it watches that window beside the Direct3D 9 device, and the window is then exposed
    // after every present: each repaint presents again, and Direct3D 9 draws at a tenth of its rate.
    object->SetCooperativeLevel(nullptr, flags);
    if (Graphics_Platform_GetDesktopComposition() == 2) Window_EnableDwmComposition(0);
    return 0;
}

int DirectDraw_Release()
{
    if (DirectDrawState.Object != nullptr) DirectDrawState.Object->Release();
    DirectDrawState.Object = nullptr;
    PeriodOfCreatedObject = PERIOD_AHEAD{};
    return 0;
}

int DirectDraw_StartEarly()
{
    return EarlyObject_Start(&Early);
}

void DirectDraw_DiscardEarly()
{
    PERIOD_AHEAD period;
    IDirectDraw7* object = TakeEarlyObject(&period);
    if (object != nullptr) object->Release();
}

IDirectDraw7* DirectDraw_GetObject()
{
    return DirectDrawState.Object;
}

void* Graphics_Platform_GetDirectDraw()
{
    return DirectDrawState.Object;
}

int DirectDraw_GetAvailableVidMem(int* total, int* free)
{
    if (DirectDrawState.Object == nullptr) return -1;
    DDSCAPS2 caps = {};
    caps.dwCaps = DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM;
    DWORD totalBytes = 0;
    DWORD freeBytes = 0;
    if (FAILED(DirectDrawState.Object->GetAvailableVidMem(&caps, &totalBytes, &freeBytes))) return -1;
    if (total != nullptr) *total = static_cast<int>(totalBytes);
    if (free != nullptr) *free = static_cast<int>(freeBytes);
    return 0;
}

void DirectDraw_WaitForVerticalBlank()
{
    if (DirectDrawState.Object == nullptr) return;
    WinAPI_EnsureLoaded();
    uint64_t spacing = System_MillisecondsToTicks(4);
    if (DirectDrawState.RefreshPeriod != DIRECTDRAW_PERIOD_UNMEASURED) {
        // A display faster than 333 Hz leaves no spacing at all.
        uint64_t margin = System_MillisecondsToTicks(3);
        spacing = DirectDrawState.RefreshPeriod > margin ? DirectDrawState.RefreshPeriod - margin : 0;
    }
    if (System_GetPerformanceCounter() - DirectDrawState.LastWaitTime >= spacing) {
        DirectDraw_BlockingWait();
        WinAPI.Sleep(0);
        return;
    }
    WinAPI.Sleep(0);
    while (System_GetPerformanceCounter() - DirectDrawState.LastWaitTime < spacing) WinAPI.Sleep(1);
    DirectDraw_BlockingWait();
}

int DirectDraw_WaitVerticalBlankCount(int count)
{
    if (count < 0) return 0;
    if (count == 1) {
        DirectDraw_PollBlank(false, false);
        DirectDraw_PollBlank(true, false);
        return 0;
    }
    if (!WindowState.Active) Window_WaitWhileInactive();
    if (DirectDrawState.Object == nullptr) return -1;
    if (count == 0) {
        DirectDraw_PollBlank(true, true);
        return 0;
    }
    for (int i = 0; i < count; i++) {
        DirectDraw_PollBlank(false, true);
        DirectDraw_PollBlank(true, true);
        if (System_DispatchWindowMessages() < 0) return -1;
    }
    return 0;
}

void DirectDraw_MeasureRefreshPeriod()
{
    DirectDrawState.RefreshPeriod = DIRECTDRAW_PERIOD_UNMEASURED;
    if (DirectDrawState.Object != nullptr) {
        const PERIOD_AHEAD& ahead = PeriodOfCreatedObject;
        DirectDrawState.RefreshPeriod = ahead.Measured ? ahead.Period : MeasurePeriod(DirectDrawState.Object);
    }
    PeriodOfCreatedObject = PERIOD_AHEAD{};
    DirectDraw_WaitForVerticalBlank();
}

} // namespace Harvo
