// Graphics platform layer, Windows half: chooses the back-end and runs its
// life-cycle steps, dispatches every back-end operation to the active body
// table (the shader choices to the tables that keep them), and builds the
// monitor table with each monitor's display modes.
// Owns GRAPHICS_PLATFORM_STATE GraphicsPlatform.
// Calls: HvD3D11Wrap, HvD3D11WrapContext, HvDirectDraw, HvEarlyObject,
// HvGraphicsD3D11, HvGraphicsD3D9, HvGraphicsNativeWin, HvGraphicsPresentWin, HvThreadWin,
// HvWinAPIWrap, HvWindowSettings, HvWindowStyle, ../HvASyncLoad, ../HvGraphics,
// ../HvGraphicsDisplay, ../HvSystem; reads the records of HvWindow.
#include "../HvGraphicsPlatform.h"
#include "../HvASyncLoad.h"
#include "HvGraphicsD3D11.h"
#include "HvGraphicsD3D9.h"
#include "../HvLog.h"
#include "../HvMemory.h"
#include "../HvSystem.h"
#include "../HvWindow.h"
#include "../../Public/HarvoGraphicsPlatform.h"
#include "HvDirectDraw.h"
#include "HvEarlyObject.h"
#include "HvWinAPI.h"
#include "HvWinAPIWrap.h"

#include <cstring>
#include <utility>

namespace Harvo {

// Picks the drawing back-end at start-up, sends later graphics calls through that back-end's table
// of function pointers, and keeps a table of the monitors with their modes. GraphicsPlatform is
// the shared state: SetupBackEnd writes Api, Graphics_Platform_ActiveBodies turns Api into a
// table, and the dispatchers call through it or answer with a neutral value. The software path has
// no table, so operations it supports are branched to by hand. Choices about which back-end may
// start have to be made before the library starts, because they are read during device set-up.
// Graphics_Platform_TerminateDevice undoes the set-up, including a changed display mode and the
// monitor table.
GRAPHICS_PLATFORM_STATE GraphicsPlatform;

namespace {

// Windows reports 0 or 1 when a display runs at its hardware default rate, so a rate below this
// limit is answered as unknown by Graphics_Platform_GetDisplayRefreshRate. The monitor table
// stores the reported rate unfiltered.
const int MinimumDisplayRefreshRate = 20;
// Shared by CountModes and Graphics_Platform_AddDisplayMode. Both have to apply the same limit, or
// the list allocated from the count would not match the modes offered to it.
const int MinimumModeBits = 16;

// A structure the public interface passes by value reaches the body as a
// pointer to the dispatcher's own copy, so the body may change it.
template <typename T>
struct ARG_COPY {
    // A body may alter this copy; the caller's structure keeps its values.
    T Value;
    // Keeps a null argument distinguishable from a structure full of zeros, so the body still
    // receives null.
    bool Present;
    // The pointer leads into the temporary made for the call and dies with the full call
    // expression. A body that needs the value later has to copy it.
    operator const T*() const { return Present ? &Value : nullptr; }
};

// Chosen over the forwarding template for arguments of type const RECT*, because a plain function
// wins when both match equally well. A RECT* without const fits the template better and goes
// through unchanged, so a body can still write a result through it.
ARG_COPY<RECT> PassArg(const RECT* rect)
{
    return rect != nullptr ? ARG_COPY<RECT>{*rect, true} : ARG_COPY<RECT>{RECT{}, false};
}

// The same rule for vectors: a const VEC3* is copied, a VEC3* meant for output is forwarded as it
// is.
ARG_COPY<VEC3> PassArg(const VEC3* vector)
{
    return vector != nullptr ? ARG_COPY<VEC3>{*vector, true} : ARG_COPY<VEC3>{VEC3{}, false};
}

// Takes every argument the two overloads above do not claim and hands it on with its value
// category intact, so references stay references and no copy is made.
template <typename T>
T&& PassArg(T&& value)
{
    return std::forward<T>(value);
}

// Wraps a body pointer so that a call on the wrapper runs each argument through PassArg first. The
// return type is deduced from the body, which lets one template serve bodies returning void,
// integers or structures.
template <typename F>
struct BODY_CALL {
    F Body;
    template <typename... A>
    auto operator()(A&&... args) const
    {
        // The copies made by PassArg are converted to pointers here and live until the body
        // returns.
        return Body(PassArg(std::forward<A>(args))...);
    }
};

// Deduces the pointer type, so a dispatcher can write the call as BodyCall(body) followed by its
// parenthesised argument list.
template <typename F>
BODY_CALL<F> BodyCall(F body)
{
    return BODY_CALL<F>{body};
}

// Guards the setters whose values are read while the device is made; once this gives 1 they refuse
// with -1.
int Started()
{
    return System_IsStarted() ? 1 : 0;
}

// Tests for equal edges, not for order: a mirrored rectangle with left 10 and right 0 counts as
// non-empty and is passed on. Null counts as empty.
int RectEmpty(const RECT* rect)
{
    return rect == nullptr || rect->left == rect->right || rect->top == rect->bottom;
}

// Fills two sizes because they differ under display scaling. For a process that is not DPI aware,
// a 1920 pixel wide monitor at 150% gives Width 1280 and DesktopWidth 1920.
void FillMonitorCaps(DISPLAY_MONITOR& monitor, HDC dc)
{
    monitor.Width = WinAPI.GetDeviceCaps(dc, HORZRES);
    monitor.Height = WinAPI.GetDeviceCaps(dc, VERTRES);
    monitor.DesktopWidth = WinAPI.GetDeviceCaps(dc, DESKTOPHORZRES);
    monitor.DesktopHeight = WinAPI.GetDeviceCaps(dc, DESKTOPVERTRES);
    // A driver that does not know the desktop indices answers 0; the ordinary size then stands in,
    // so later code has no zero size to handle.
    if (monitor.DesktopWidth < 1 || monitor.DesktopHeight < 1) {
        monitor.DesktopWidth = monitor.Width;
        monitor.DesktopHeight = monitor.Height;
    }
    // Depth is the bits per plane times the planes, for instance 32 x 1 = 32; reading one factor
    // alone would be wrong on a planar device.
    monitor.ColorBitDepth = WinAPI.GetDeviceCaps(dc, BITSPIXEL) * WinAPI.GetDeviceCaps(dc, PLANES);
    monitor.RefreshRate = WinAPI.GetDeviceCaps(dc, VREFRESH);
}

// dpi tells whether DpiX and DpiY were filled. On the paths without a DPI query they are still
// zero from the table's clearing, so the shorter line is written.
void LogMonitor(int index, const DISPLAY_MONITOR& m, bool dpi)
{
    if (dpi) {
        Log_AddFormatW(L"No.%d  モニター名：%ls　%dx%d　%dbit　%dHz  %dx%ddpi", index, m.DeviceName, m.DesktopWidth,
                       m.DesktopHeight, m.ColorBitDepth, m.RefreshRate, m.DpiX, m.DpiY);
    } else {
        Log_AddFormatW(L"No.%d  モニター名：%ls　%dx%d　%dbit　%dHz", index, m.DeviceName, m.DesktopWidth,
                       m.DesktopHeight, m.ColorBitDepth, m.RefreshRate);
    }
}

// Cuts a longer name to DISPLAY_DEVICE_NAME_LENGTH - 1 characters and terminates it in every case.
// The destination must hold DISPLAY_DEVICE_NAME_LENGTH characters.
void CopyDeviceName(wchar_t* destination, const wchar_t* source)
{
    int i = 0;
    for (; i < DISPLAY_DEVICE_NAME_LENGTH - 1 && source[i] != 0; i++) destination[i] = source[i];
    destination[i] = 0;
}

// An exact, case-sensitive comparison that reads at most length characters, so a name filling its
// array without a terminator is not overrun. Names equal over the whole length count as the same.
int SameName(const wchar_t* a, const wchar_t* b, int length)
{
    for (int i = 0; i < length; i++) {
        if (a[i] != b[i]) return 0;
        if (a[i] == 0) return 1;
    }
    return 1;
}

// Returns false past the last mode, which is what ends the counting loop. Enumeration has to begin
// at index 0, since that request makes Windows refresh the mode data it serves for the higher
// indices.
bool QueryMode(const wchar_t* device, int index, DEVMODEW* mode)
{
    *mode = DEVMODEW{};
    // Windows reads dmSize to learn which version of the structure it may fill, so it has to be
    // set again after each clearing.
    mode->dmSize = sizeof(DEVMODEW);
    return WinAPI.EnumDisplaySettingsW(device, index, mode) != FALSE;
}

// Counts a device's modes of 16 bits or more, and all modes enumerated.
int CountModes(const wchar_t* device, int* enumerated)
{
    DEVMODEW mode;
    int usable = 0;
    int k = 0;
    // Leaves k at the first index that failed, which equals the number of modes enumerated, usable
    // or not.
    for (; QueryMode(device, k, &mode); k++) {
        if (mode.dmBitsPerPel >= static_cast<DWORD>(MinimumModeBits)) usable++;
    }
    *enumerated = k;
    return usable;
}

// The display table and its mode lists live on the process heap.
void* HeapBlock(size_t bytes)
{
    // The block comes uninitialised. The monitor table is cleared after allocation, and a mode
    // list is valid up to its ModeCount.
    return WinAPI.HeapAlloc(WinAPI.GetProcessHeap(), 0, bytes);
}

// Accepts null because a monitor whose modes were never read has no list.
void FreeHeapBlock(void* block)
{
    if (block != nullptr) WinAPI.HeapFree(WinAPI.GetProcessHeap(), 0, block);
}

// Works in two passes: count the usable modes, allocate for that many, then enumerate again and
// add them. Duplicates are dropped, so ModeCount may end below the capacity: of five modes with
// one at 8 bits and two identical, capacity is 4 and ModeCount 3. Returns -1 when memory runs out.
// A null device means the current display.
int ReadModeList(DISPLAY_MONITOR& monitor, const wchar_t* device)
{
    int enumerated = 0;
    int capacity = CountModes(device, &enumerated);
    // With no usable mode this asks for zero bytes, for which HeapAlloc still returns a block, so
    // a device without modes is not mistaken for a memory failure.
    monitor.Modes = static_cast<DISPLAY_MODE*>(HeapBlock(sizeof(DISPLAY_MODE) * capacity));
    monitor.ModeCount = 0;
    if (monitor.Modes == nullptr) return -1;
    DEVMODEW mode;
    // Bounded by the first pass and by the query itself, because the set of modes can change
    // between the two enumerations.
    for (int k = 0; k < enumerated && QueryMode(device, k, &mode); k++) {
        DISPLAY_MODE entry = {static_cast<int>(mode.dmPelsWidth), static_cast<int>(mode.dmPelsHeight),
                              static_cast<int>(mode.dmBitsPerPel), static_cast<int>(mode.dmDisplayFrequency)};
        Graphics_Platform_AddDisplayMode(&monitor, capacity, entry);
    }
    return 0;
}

// True from Windows 2000 on, the NT line with major version 5 or higher. The version Windows
// reports to programs without a manifest may be lower than the real one, but it still passes this
// test.
int UseMultiMonitorPath()
{
    OSVERSIONINFOA version = {};
    version.dwOSVersionInfoSize = sizeof(version);
    if (!WinAPI.GetVersionExA(&version)) return 0;
    return version.dwPlatformId >= VER_PLATFORM_WIN32_NT && version.dwMajorVersion >= 5;
}

// Describes the whole screen as one monitor through the screen's own device context. The monitor
// handle and DPI stay zero from the table's clearing. The caller sets DisplayCount afterwards.
void FillSingleMonitor(DISPLAY_MONITOR& monitor)
{
    HDC dc = WinAPI.GetDC(nullptr);
    monitor.IsPrimary = 1;
    monitor.Width = WinAPI.GetDeviceCaps(dc, HORZRES);
    monitor.Height = WinAPI.GetDeviceCaps(dc, VERTRES);
    monitor.DesktopWidth = monitor.Width;
    monitor.DesktopHeight = monitor.Height;
    monitor.ColorBitDepth = WinAPI.GetDeviceCaps(dc, BITSPIXEL) * WinAPI.GetDeviceCaps(dc, PLANES);
    monitor.RefreshRate = WinAPI.GetDeviceCaps(dc, VREFRESH);
    WinAPI.ReleaseDC(nullptr, dc);
    Graphics_SetDisplayRect(&monitor, RECT{0, 0, monitor.Width, monitor.Height});
    CopyDeviceName(monitor.DeviceName, L"DISPLAY");
    GraphicsPlatform.PrimaryDisplayIndex = 0;
    LogMonitor(0, monitor, false);
}

// Attaches mode lists by matching each display device's name with the names the monitor
// enumeration stored. A monitor that matches no device keeps a null list and a count of 0. Returns
// -1 as soon as one list cannot be allocated.
int ReadAllModeLists(bool multi, int deviceCount)
{
    if (!multi) return ReadModeList(GraphicsPlatform.Displays[0], nullptr);
    for (int j = 0; j < deviceCount; j++) {
        DISPLAY_DEVICEW device = {};
        device.cb = sizeof(device);
        // The devices were counted earlier; one that has vanished since is skipped.
        if (!WinAPI.EnumDisplayDevicesW(nullptr, j, &device, 0)) continue;
        for (int i = 0; i < GraphicsPlatform.DisplayCount; i++) {
            DISPLAY_MONITOR& monitor = GraphicsPlatform.Displays[i];
            if (!SameName(monitor.DeviceName, device.DeviceName, DISPLAY_DEVICE_NAME_LENGTH)) continue;
            // A monitor that already has its list keeps it; reading again would overwrite the
            // pointer and lose the first block.
            if (monitor.Modes != nullptr) break;
            if (ReadModeList(monitor, device.DeviceName) < 0) return -1;
            break;
        }
    }
    return 0;
}

// Counts display devices whether or not a monitor is attached, so the result can exceed the number
// of monitors. Two monitors may stand beside four devices.
int CountDisplayDevices()
{
    int count = 0;
    for (;; count++) {
        DISPLAY_DEVICEW device = {};
        device.cb = sizeof(device);
        if (!WinAPI.EnumDisplayDevicesW(nullptr, count, &device, 0)) return count;
    }
}

} // namespace

// Null on the software path, which has no table, so callers test the result before use.
GRAPHICS_BACKEND_BODIES* Graphics_Platform_ActiveBodies()
{
    if (GraphicsPlatform.Api == GRAPHICS_PLATFORM_D3D11) return &GraphicsD3D11Bodies;
    if (GraphicsPlatform.Api == GRAPHICS_PLATFORM_D3D9) return &GraphicsD3D9Bodies;
    return nullptr;
}

namespace {

// Relies on the table holding nothing but function pointers of equal size. An offset divided by
// the pointer size is then the slot's index: with 8-byte pointers, offset 16 is slot 2.
constexpr int BODY_SLOT_COUNT = static_cast<int>(sizeof(GRAPHICS_BACKEND_BODIES) / sizeof(void*));

// The missing bodies already reported, per back-end table.
struct MISSING_BODY_REPORTS {
    uint8_t D3D11[BODY_SLOT_COUNT];
    uint8_t D3D9[BODY_SLOT_COUNT];
};

// Static storage starts it at zero, meaning nothing has been reported yet.
MISSING_BODY_REPORTS MissingBodyReports;

// Identifies the table by its address, not by Api, so a table can be looked up while another
// back-end is active.
const GRAPHICS_NEUTRAL_SLOT_LIST* NeutralSlotsOf(const GRAPHICS_BACKEND_BODIES* bodies)
{
    if (bodies == &GraphicsD3D11Bodies) return &GraphicsD3D11NeutralSlots;
    if (bodies == &GraphicsD3D9Bodies) return &GraphicsD3D9NeutralSlots;
    return nullptr;
}

} // namespace

// Looks for the slot's byte offset among those the back-end declares as intentionally empty. Null
// means the slot is not declared, or the table is neither of the two known ones.
const GRAPHICS_NEUTRAL_SLOT* Graphics_Platform_FindNeutralSlot(const GRAPHICS_BACKEND_BODIES* bodies, size_t offset)
{
    const GRAPHICS_NEUTRAL_SLOT_LIST* list = NeutralSlotsOf(bodies);
    for (int i = 0; list != nullptr && i < list->Count; i++) {
        if (list->Slots[i].Offset == offset) return &list->Slots[i];
    }
    return nullptr;
}

// Decides what an empty slot means: 1 if the back-end declares it neutral, 0 if a body is missing.
// The latter is logged once per table and slot, because a dispatcher may run many times per frame
// and would otherwise flood the log.
int Graphics_Platform_EmptySlot(const GRAPHICS_BACKEND_BODIES* bodies, size_t offset, const char* name)
{
    if (Graphics_Platform_FindNeutralSlot(bodies, offset) != nullptr) return 1;
    const bool d3d11 = bodies == &GraphicsD3D11Bodies;
    // A reference into the report array of the right back-end, so setting it below marks this slot
    // for the rest of the run.
    uint8_t& reported = (d3d11 ? MissingBodyReports.D3D11 : MissingBodyReports.D3D9)[offset / sizeof(void*)];
    if (!reported) {
        reported = 1;
        Log_AddFormatW(L"%s の描画処理に %S の処理がありません\n", d3d11 ? L"Direct3D 11" : L"Direct3D 9", name);
    }
    return 0;
}

// Generates one dispatcher per operation. Without an active table the answer is the neutral value;
// with an empty slot, Graphics_Platform_EmptySlot separates a declared gap, answered neutrally
// too, from a missing body, answered by Graphics_Platform_MissingResult. Otherwise the body runs
// through BodyCall, which copies constant RECT and VEC3 arguments. args carries its own
// parentheses.
#define HV_GRAPHICS_DEFINE_DISPATCHER(ret, name, params, args, neutral) \
    ret Graphics_Platform_##name params \
    { \
        GRAPHICS_BACKEND_BODIES* bodies = Graphics_Platform_ActiveBodies(); \
        if (bodies == nullptr) return neutral; \
        if (bodies->name == nullptr) { \
            if (Graphics_Platform_EmptySlot(bodies, offsetof(GRAPHICS_BACKEND_BODIES, name), #name)) return neutral; \
            return Graphics_Platform_MissingResult<ret>(neutral); \
        } \
        return BodyCall(bodies->name) args; \
    }
// Expands the operation list into function definitions. Operations that need a software branch,
// both tables or a special fallback are written out by hand below.
HV_GRAPHICS_DISPATCH(HV_GRAPHICS_DEFINE_DISPATCHER)
#undef HV_GRAPHICS_DEFINE_DISPATCHER

int Graphics_Platform_SetD3D9UseShaders(int flag)
{
    // Goes to the Direct3D 9 table whichever back-end is active, so the choice can be made before
    // start-up. The slot is called without a test and has to be filled.
    return GraphicsD3D9Bodies.SetUse2DShaders(flag);
}

// Both tables receive the value, so the choice holds whichever back-end starts. Both slots have to
// be filled, and the bodies' answers are not passed on.
int Graphics_Platform_SetAlternate3DShaders(int value)
{
    GraphicsD3D9Bodies.SetUsePixelLighting(value);
    GraphicsD3D11Bodies.SetUsePixelLighting(value);
    return 0;
}

namespace {

// An empty slot of a dispatcher written out by hand: 0 when neutral, -1 for a missing body.
int EmptyIntSlot(const GRAPHICS_BACKEND_BODIES* bodies, size_t offset, const char* name)
{
    return Graphics_Platform_EmptySlot(bodies, offset, name) ? 0 : -1;
}

// The flags are kept apart from the sizes because 0 bytes in use is a possible answer. They tell
// the caller which figure still has to come from DirectDraw.
struct VIDEO_MEMORY {
    uint64_t Total = 0, InUse = 0;
    bool HasTotal = false, HasInUse = false;
};

// The adapter driving the monitor in use, asked through a factory of its own when needed: its description
// gives the total even where the usage query is missing. False when that factory cannot be made: a system
// without DXGI reports no sizes rather than DirectDraw's alone.
bool VideoMemoryOfMonitorAdapter(VIDEO_MEMORY* found)
{
    D3D11_DEVICE_STATE& s = D3D11DeviceState;
    bool ownLibrary = false;
    bool ownFactory = false;
    // A device's factory is borrowed if there is one. Otherwise this call makes its own and notes
    // what it made, so that the end releases exactly that and leaves the device's objects alone.
    if (s.Factory == nullptr) {
        // The library may be loaded already without a factory; it is then not this call's to free.
        ownLibrary = s.DXGILibrary == nullptr;
        if (ownLibrary && DXGI_LoadDLL(0) < 0) return false;
        if (DXGI_CreateFactory(0) < 0) {
            if (ownLibrary) DXGI_FreeDLL(0);
            return false;
        }
        ownFactory = true;
    }
    // A failed enumeration leaves both flags false but still reaches the release below, and the
    // true result sends the caller on to DirectDraw's figures.
    if (Graphics_D3D11_EnumAdapters() == 0) {
        // The monitor's device name is the key for finding its adapter, so the table is built here
        // if the query comes before anything else needed it.
        if (GraphicsPlatform.Displays == nullptr) Graphics_Platform_SetupDisplayInfo();
        int monitor = Graphics_Platform_GetTargetMonitor();
        const wchar_t* name = GraphicsPlatform.Displays != nullptr && monitor >= 0 &&
                                      monitor < GraphicsPlatform.DisplayCount
                                  ? GraphicsPlatform.Displays[monitor].DeviceName
                                  : nullptr;
        // Goes on to further adapters until both figures are known. Without a valid monitor index
        // there is no name and nothing is searched.
        for (int a = 0; name != nullptr && !(found->HasTotal && found->HasInUse) && a < s.AdapterCount; a++) {
            for (int o = 0; o < s.Adapters[a].OutputCount; o++) {
                if (WinAPI.lstrcmpW(s.Adapters[a].Outputs[o].DeviceName, name) != 0) continue;
                IDXGIAdapter* adapter = nullptr;
                // The index a has to mean the same adapter here as in s.Adapters, or the total of
                // one card would be paired with the usage of another. The enumeration order
                // therefore matters.
                HRESULT enumerated = s.Factory6 != nullptr
                                         ? DXGIFactory6_EnumAdapterByGpuPreference(
                                               a, DXGI_GPU_PREFERENCE_HIGH_PERFORMANCE, __uuidof(IDXGIAdapter),
                                               reinterpret_cast<void**>(&adapter))
                                         : DXGIFactory_EnumAdapters(a, &adapter);
                if (enumerated < 0 || adapter == nullptr) break;
                // Keeps the first total found if a later adapter is searched just for the usage.
                if (!found->HasTotal) found->Total = s.Adapters[a].Desc.DedicatedVideoMemory;
                found->HasTotal = true;
                IDXGIAdapter3* adapter3 = nullptr;
                DXGI_QUERY_VIDEO_MEMORY_INFO info = {};
                // IDXGIAdapter3 is missing on older systems. The total then stands alone and
                // HasInUse stays false.
                if (DXGIAdapter_QueryAdapter3(adapter, &adapter3) >= 0 && adapter3 != nullptr) {
                    // Asks node 0 for the local segment, the memory on the card itself.
                    // CurrentUsage is what this process uses, not the whole system.
                    if (DXGIAdapter3_QueryVideoMemoryInfoOf(adapter3, 0, DXGI_MEMORY_SEGMENT_GROUP_LOCAL, &info) >= 0) {
                        found->InUse = info.CurrentUsage;
                        found->HasInUse = true;
                    }
                    DXGIObject_Release(adapter3);
                }
                DXGIObject_Release(adapter);
                // Leaves the outputs of this adapter; the outer loop decides whether another
                // adapter is still needed.
                break;
            }
        }
    }
    // Undone in reverse order: the factory goes before the library whose code it runs in.
    if (ownFactory) {
        DXGI_ReleaseFactory();
        if (ownLibrary) DXGI_FreeDLL(0);
    }
    return true;
}

} // namespace

// The device's adapter first, then the monitor's adapter; DirectDraw's figures
// (the Direct3D 9 body's) fill in what those left missing.
int Graphics_Platform_GetVideoMemorySize(uint64_t* total, uint64_t* inUse)
{
    WinAPI_EnsureLoaded();
    // Asked first whichever back-end is active; on success that body has already written the
    // results.
    if (GraphicsD3D11Bodies.GetVideoMemorySize != nullptr && GraphicsD3D11Bodies.GetVideoMemorySize(total, inUse) == 0) {
        return 0;
    }
    VIDEO_MEMORY found;
    if (!VideoMemoryOfMonitorAdapter(&found)) return -1;
    // DirectDraw is asked when at least one figure is missing. If it fails too, the result is -1
    // even when the other figure is known, so a caller does not get half an answer.
    if (!found.HasTotal || !found.HasInUse) {
        uint64_t directTotal = 0, directInUse = 0;
        if (GraphicsD3D9Bodies.GetVideoMemorySize == nullptr ||
            GraphicsD3D9Bodies.GetVideoMemorySize(&directTotal, &directInUse) != 0) {
            return -1;
        }
        // A figure from the adapter takes precedence: with a total but no usage from DXGI, the
        // total stays and just the usage comes from DirectDraw.
        if (!found.HasTotal) found.Total = directTotal;
        if (!found.HasInUse) found.InUse = directInUse;
    }
    if (total != nullptr) *total = found.Total;
    if (inUse != nullptr) *inUse = found.InUse;
    return 0;
}

int Graphics_Platform_CopyScreenRectToWindow(HWND window, const RECT* source, const RECT* destination)
{
    // Empty rectangles are refused before any back-end is reached, so the software path and the
    // bodies need not handle a zero-sized stretch.
    if (RectEmpty(source) || RectEmpty(destination)) return -1;
    // Has to come before the table lookup, which gives null for the software path and would end
    // the call with 0 and no copy.
    if (GraphicsPlatform.Api == GRAPHICS_PLATFORM_SOFTWARE) {
        return Graphics_Software_CopyScreenRectToWindow(window, source, destination);
    }
    GRAPHICS_BACKEND_BODIES* bodies = Graphics_Platform_ActiveBodies();
    if (bodies == nullptr) return 0;
    if (bodies->CopyScreenRectToWindow == nullptr) {
        return EmptyIntSlot(bodies, offsetof(GRAPHICS_BACKEND_BODIES, CopyScreenRectToWindow), "CopyScreenRectToWindow");
    }
    // Through BodyCall, so a body that clips the rectangles works on copies.
    return BodyCall(bodies->CopyScreenRectToWindow)(window, source, destination);
}

int Graphics_Platform_SetupFrontScreenTimer(int screen)
{
    // The software path re-arms its own timer; a back-end with a table brings its own way of
    // refreshing the front screen.
    if (GraphicsPlatform.Api == GRAPHICS_PLATFORM_SOFTWARE) return Graphics_Software_SetupFrontScreenTimer(screen);
    GRAPHICS_BACKEND_BODIES* bodies = Graphics_Platform_ActiveBodies();
    if (bodies == nullptr) return 0;
    if (bodies->SetupFrontScreenTimer == nullptr) {
        return EmptyIntSlot(bodies, offsetof(GRAPHICS_BACKEND_BODIES, SetupFrontScreenTimer), "SetupFrontScreenTimer");
    }
    return bodies->SetupFrontScreenTimer(screen);
}

// Gives the colour both through result, which may be null on the fallback path, and as the return
// value. Without a body, -1 in all four channels marks that no pixel was read.
VEC4 Graphics_Platform_GetPixelF(VEC4* result, int x, int y)
{
    GRAPHICS_BACKEND_BODIES* bodies = Graphics_Platform_ActiveBodies();
    if (bodies != nullptr && bodies->GetPixelF != nullptr) return bodies->GetPixelF(result, x, y);
    VEC4 none = {-1.0f, -1.0f, -1.0f, -1.0f};
    if (result != nullptr) *result = none;
    return none;
}

// Before a back-end is chosen both keep the setting, whatever they answer.
int Graphics_Platform_SetupZBuffer(int width, int height, int depth)
{
    GRAPHICS_BACKEND_BODIES* bodies = Graphics_Platform_ActiveBodies();
    // An active back-end alone receives the setting. An empty slot answers 0 here without the log
    // entry a generated dispatcher would make.
    if (bodies != nullptr) return bodies->SetupZBuffer != nullptr ? bodies->SetupZBuffer(width, height, depth) : 0;
    if (GraphicsD3D11Bodies.SetupZBuffer != nullptr) GraphicsD3D11Bodies.SetupZBuffer(width, height, depth);
    if (GraphicsD3D9Bodies.SetupZBuffer != nullptr) GraphicsD3D9Bodies.SetupZBuffer(width, height, depth);
    return 0;
}

// A Direct3D 9 device-creation option: handed to that back-end whichever is active.
int Graphics_Platform_AllowHardwareVertexProcessing(int flag)
{
    if (GraphicsD3D9Bodies.AllowHardwareVertexProcessing == nullptr) return 0;
    return GraphicsD3D9Bodies.AllowHardwareVertexProcessing(flag);
}

// Returns -1 both when no device context is available and when the rate is below the minimum: a
// reported 1 gives -1, a reported 60 gives 60.
int Graphics_Platform_GetDisplayRefreshRate()
{
    WinAPI_EnsureLoaded();
    HDC dc = WinAPI.GetDC(WindowState.MainWindow);
    if (dc == nullptr) return -1;
    int rate = WinAPI.GetDeviceCaps(dc, VREFRESH);
    WinAPI.ReleaseDC(WindowState.MainWindow, dc);
    return rate >= MinimumDisplayRefreshRate ? rate : -1;
}

// Accepts the colour and ignores it; callers get success on every back-end.
int Graphics_Platform_SetBackgroundColor(int, int, int, int)
{
    return 0;
}

// Registers with both tables, so a callback set before start-up is in place whichever back-end is
// chosen.
int Graphics_Platform_SetLostCallback(GRAPHICS_DEVICE_CALLBACK callback, uint64_t data)
{
    for (GRAPHICS_BACKEND_BODIES* bodies : {&GraphicsD3D11Bodies, &GraphicsD3D9Bodies}) {
        if (bodies->SetDeviceLostCallback != nullptr) bodies->SetDeviceLostCallback(callback, data);
    }
    return 0;
}

int Graphics_Platform_SetRestoredCallback(GRAPHICS_DEVICE_CALLBACK callback, uint64_t data)
{
    for (GRAPHICS_BACKEND_BODIES* bodies : {&GraphicsD3D11Bodies, &GraphicsD3D9Bodies}) {
        if (bodies->SetDeviceRestoreCallback != nullptr) bodies->SetDeviceRestoreCallback(callback, data);
    }
    return 0;
}

int Graphics_Platform_SetUseDirect3D11(int flag)
{
    if (Started()) return -1;
    // Stored inverted: a flag left at zero means Direct3D 11 is allowed.
    GraphicsPlatform.NotUseDirect3D11 = flag ? 0 : 1;
    return 0;
}

// Switching the hardware off also leaves Direct3D 11 and Direct3D 9Ex not allowed.
int Graphics_Platform_SetUseHardware(int flag)
{
    if (Started()) return -1;
    // Passing 1 clears this flag alone. The two set below by an earlier 0 keep their values, so
    // Direct3D 11 has to be allowed again separately.
    GraphicsState.NotUseHardware = flag ? 0 : 1;
    if (!flag) {
        GraphicsPlatform.NotUseDirect3D11 = 1;
        GraphicsPlatform.NotUseDirect3D9Ex = 1;
    }
    return 0;
}

int Graphics_Platform_SetDesktopCompositionOff(int flag)
{
    if (Started()) return -1;
    // Stores 2 for a nonzero flag and 1 for zero, and the getter returns that code, not the flag
    // passed in.
    GraphicsPlatform.DesktopComposition = flag ? 2 : 1;
    return 0;
}

int Graphics_Platform_GetDesktopComposition()
{
    return GraphicsPlatform.DesktopComposition;
}

int Graphics_Platform_GetUseMultiThreadDevice()
{
    return GraphicsPlatform.UseMultiThreadDevice;
}

namespace {

// The software path in full screen with a resolution mode that changes the display.
bool ChangesDisplayMode()
{
    return !Window_IsWindowed() && GraphicsState.FullScreenResolutionModeInEffect != 0;
}

// The full-screen display mode of the software path; a failure gives the DirectDraw object up again.
bool ChangeModeForSoftwarePath()
{
    if (!ChangesDisplayMode() || Graphics_Platform_ChangeScreenMode() >= 0) return true;
    DirectDraw_Release();
    return false;
}

// The first back-end that starts: Direct3D 11, Direct3D 9, else the software path.
int SetupBackEnd()
{
    // Negative means no hardware device yet. Both attempts below and the software path after them
    // are steered by this value.
    int result = -1;
    // A start after one on a device begins on the software path too, not on the earlier back-end.
    GraphicsPlatform.Api = GRAPHICS_PLATFORM_SOFTWARE;
    if (!GraphicsState.NotUseHardware) {
        if (!GraphicsPlatform.NotUseDirect3D11) {
            // Set before the body runs, so that a dispatched call made during set-up reaches this
            // table. A failure puts the software value back.
            GraphicsPlatform.Api = GRAPHICS_PLATFORM_D3D11;
            result = GraphicsD3D11Bodies.SetupDevice != nullptr ? GraphicsD3D11Bodies.SetupDevice() : -1;
            if (result < 0) GraphicsPlatform.Api = GRAPHICS_PLATFORM_SOFTWARE;
        }
        // Reached both when Direct3D 11 failed and when it was not allowed, since result is still
        // -1 in either case.
        if (result < 0) {
            GraphicsPlatform.Api = GRAPHICS_PLATFORM_D3D9;
            result = GraphicsD3D9Bodies.SetupDevice != nullptr ? GraphicsD3D9Bodies.SetupDevice() : -1;
            if (result < 0) GraphicsPlatform.Api = GRAPHICS_PLATFORM_SOFTWARE;
        }
    }
    // A hardware device ends the set-up here; what follows belongs to the software path.
    if (result >= 0) return 0;
    // A back-end that gave up after naming its device leaves no name behind, and the software renderer
    // shifts by half a pixel whatever an earlier Direct3D 11 device needed.
    Window_ResetVideoInfo();
    GraphicsState.Caps.PixelCenterCoordinates = 0;
    // The software path runs without vertical-blank waits when DirectDraw is missing.
    DirectDraw_Create();
    if (!ChangeModeForSoftwarePath()) return -1;
    // Comes after the mode change, because a period measured earlier would belong to the old
    // display mode.
    DirectDraw_MeasureRefreshPeriod();
    // The hardware back-ends record the display in their own device steps.
    Graphics_Platform_RecordFullScreenDisplay();
    return 0;
}

// Workers hand their Direct3D calls to the main thread, so no load may be in
// flight while the device is replaced: their main-thread calls run here until
// the loader has nothing queued or running.
void DrainAsyncLoads()
{
    // On a single processor a real pause is needed to give the loader's threads time to run; with
    // more processors they run alongside and a zero pause is enough.
    const int pause = WindowState.Settings.LogicalProcessors <= 1 ? 2 : 0;
    while (AsyncLoad_GetRequestCount() > 0) {
        // Has to run inside the loop: a worker waiting for its main-thread call cannot finish
        // otherwise, and the count would not reach zero.
        AsyncLoad_ProcessMainThreadRequests();
        Thread_SleepFor(pause);
    }
}

} // namespace

// Switches the display to the mode chosen for full screen, asking for less with each refusal. On
// the software path, 16 bits at 75 Hz is tried as given, then 16 bits with no rate, then 32 bits
// with no rate. Returns -1 if all are refused. Every exit restores the log indentation.
int Graphics_Platform_ChangeScreenMode()
{
    WinAPI_EnsureLoaded();
    GRAPHICS_SYSTEM_STATE& g = GraphicsState;
    Log_AddFormatW(L"画面モードの変更処理を開始します %u x %u  %u bit ", g.ScreenWidth, g.ScreenHeight,
                   g.ScreenColorBitDepth);
    Log_IndentIncrease();
    // Fills FullScreenDisplayMode, which is read through chosen from here on, so it has to come
    // first.
    Graphics_SelectFullScreenDisplayMode();
    const DISPLAY_MODE& chosen = g.FullScreenDisplayMode;
    if (chosen.ColorBitDepth != 16 && chosen.ColorBitDepth != 32) {
        Log_AddTextW(L"失敗しました\n");
        Log_AddErrorW(0x01020003, L"ＨＶライブラリが対応していない画面カラーモードが指定されました\n");
        Log_IndentDecrease();
        return -1;
    }
    Log_AddTextW(L"画面解像度を変更します... ");
    DEVMODEA mode = {};
    mode.dmSize = sizeof(mode);
    // The size comes from the chosen display mode, but the depth from the screen setting; the
    // display can be larger than the screen drawn.
    mode.dmBitsPerPel = g.ScreenColorBitDepth;
    mode.dmPelsWidth = chosen.Width;
    mode.dmPelsHeight = chosen.Height;
    mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
    // 0 means no rate was asked for. The field is then left out of dmFields, and Windows picks the
    // rate.
    if (g.ScreenRefreshRate != 0) {
        mode.dmDisplayFrequency = g.ScreenRefreshRate;
        mode.dmFields |= DM_DISPLAYFREQUENCY;
    }
    // CDS_FULLSCREEN marks the change as temporary, so the user's stored desktop mode is not
    // overwritten.
    bool changed = WinAPI.ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN) == DISP_CHANGE_SUCCESSFUL;
    if (!changed) {
        // The display may refuse the rate only.
        g.ScreenRefreshRate = 0;
        mode.dmDisplayFrequency = 0;
        mode.dmFields &= ~static_cast<DWORD>(DM_DISPLAYFREQUENCY);
        changed = WinAPI.ChangeDisplaySettingsA(&mode, 0) == DISP_CHANGE_SUCCESSFUL;
    }
    // Tried just where hardware is switched off. ScreenColorBitDepth keeps the depth asked for,
    // and GDI converts the picture when it is presented.
    if (!changed && g.NotUseHardware) {
        mode.dmBitsPerPel = 32;
        changed = WinAPI.ChangeDisplaySettingsA(&mode, 0) == DISP_CHANGE_SUCCESSFUL;
    }
    if (!changed) {
        Log_AddErrorW(0x01020004, L"画面モードの変更に失敗しました\n");
        Log_IndentDecrease();
        return -1;
    }
    // Tells Graphics_Platform_TerminateDevice that the desktop mode has to be put back.
    GraphicsPlatform.DisplayModeChanged = 1;
    Log_AddTextW(L"成功しました\n");
    // The next ten full-screen software presents each paint the whole display black before the
    // picture, covering what the mode change left around it.
    GraphicsPresentState.BlackFrameCount = 10;
    Log_IndentDecrease();
    return 0;
}

// Direct3D 11 makes its DXGI factory first, the software path its DirectDraw object (unless the display
// mode changes before it); Direct3D 9 alone starts nothing early.
void Graphics_Platform_StartEarlyDevice()
{
    if (GraphicsState.NotUseHardware) {
        if (!ChangesDisplayMode()) DirectDraw_StartEarly();
        return;
    }
    if (!GraphicsPlatform.NotUseDirect3D11 && GraphicsD3D11Bodies.SetupDevice != nullptr) DXGI_StartEarlyFactory();
}

void Graphics_Platform_WaitEarlyDevice()
{
    EarlyObject_WaitAll();
}

// Called once the back-end is settled, to drop early objects that nothing took over. Both kinds
// are discarded, since a fallback may have made either one superfluous.
void Graphics_Platform_DiscardEarlyDevice()
{
    DXGI_DiscardEarlyFactory();
    DirectDraw_DiscardEarly();
}

// Display positions convert through the display the device went full screen on, whatever is selected later.
void Graphics_Platform_RecordFullScreenDisplay()
{
    // In a window, or in a full screen that keeps the desktop's mode, no display was taken over
    // and the recorded rectangle stays as it was.
    if (Window_IsWindowed() || !Graphics_GetFullScreenModeInEffect()) return;
    if (GraphicsPlatform.Displays == nullptr) Graphics_Platform_SetupDisplayInfo();
    int index = Graphics_Platform_GetTargetMonitor();
    // The table may have failed to build and a selected index is not checked where it is stored,
    // so both are tested before the entry is read.
    if (GraphicsPlatform.Displays == nullptr || index < 0 || index >= GraphicsPlatform.DisplayCount) return;
    GraphicsState.FullScreenDisplayRect = Graphics_DisplayRect(GraphicsPlatform.Displays[index]);
}

// Early objects are discarded after SetupBackEnd, since that is where they can be put to use. A
// hardware failure falls through to the next back-end, so -1 comes just from a failed display mode
// change on the software path.
int Graphics_Platform_SetupDevice()
{
    int result = SetupBackEnd();
    Graphics_Platform_DiscardEarlyDevice();
    return result;
}

// The second stage of start-up, for a back-end that has work left after its device exists. A
// back-end without the step succeeds, and any negative answer becomes -1.
int Graphics_Platform_FinishDeviceSetup()
{
    GRAPHICS_BACKEND_BODIES* bodies = Graphics_Platform_ActiveBodies();
    if (bodies == nullptr || bodies->FinishDeviceSetup == nullptr) return 0;
    return bodies->FinishDeviceSetup() < 0 ? -1 : 0;
}

// A hardware back-end does the whole job in its body. The software path rebuilds by hand: release
// DirectDraw, store the new screen values if change is 1, then create, switch mode and measure
// again. Unlike at start-up, a missing DirectDraw is a failure here.
int Graphics_Platform_RecreateDevice(int change, int width, int height, int depth, int rate)
{
    // Comes first, before any device object is touched.
    DrainAsyncLoads();
    GRAPHICS_BACKEND_BODIES* bodies = Graphics_Platform_ActiveBodies();
    if (GraphicsState.HardwareFlag) {
        if (bodies == nullptr || bodies->RecreateDevice == nullptr) return 0;
        return bodies->RecreateDevice(change, width, height, depth, rate);
    }
    if (!System_GetNoGraphicsFlag()) DirectDraw_Release();
    // Stored even when graphics are switched off, so the screen size stays right although no
    // device follows.
    if (change == 1) {
        Graphics_SetMainScreenSize(width, height);
        GraphicsState.ScreenColorBitDepth = depth;
        GraphicsState.ScreenRefreshRate = rate;
    }
    if (System_GetNoGraphicsFlag()) return 0;
    // The requested mode takes effect here. ChangeModeForSoftwarePath reads the effective value,
    // so this has to precede it.
    GraphicsState.FullScreenResolutionModeInEffect = GraphicsState.FullScreenResolutionMode;
    if (DirectDraw_Create() < 0) return -1;
    if (!ChangeModeForSoftwarePath()) return -1;
    DirectDraw_MeasureRefreshPeriod();
    Graphics_Platform_RecordFullScreenDisplay();
    return 0;
}

void Graphics_Platform_ReleaseDeviceObjects()
{
    GRAPHICS_BACKEND_BODIES* bodies = Graphics_Platform_ActiveBodies();
    if (bodies != nullptr && bodies->ReleaseDeviceObjects != nullptr) bodies->ReleaseDeviceObjects();
}

void Graphics_Platform_CheckDeviceLost()
{
    GRAPHICS_BACKEND_BODIES* bodies = Graphics_Platform_ActiveBodies();
    if (bodies != nullptr && bodies->CheckDeviceLost != nullptr) bodies->CheckDeviceLost();
}

// Applies to Direct3D 9 alone, which keeps system-memory textures and surfaces for reuse. On
// another back-end the call does nothing.
void Graphics_Platform_ReleaseIdleSysMemResources()
{
    if (GraphicsPlatform.Api != GRAPHICS_PLATFORM_D3D9) return;
    if (GraphicsD3D9Bodies.ReleaseIdleSysMemTextures != nullptr) GraphicsD3D9Bodies.ReleaseIdleSysMemTextures();
    if (GraphicsD3D9Bodies.ReleaseIdleSysMemSurfaces != nullptr) GraphicsD3D9Bodies.ReleaseIdleSysMemSurfaces();
}

// Not tied to the selector: the Direct3D 9 body tests for its own device.
int Graphics_Platform_SetDialogBoxMode(int flag)
{
    if (GraphicsD3D9Bodies.SetDialogBoxMode == nullptr) return 0;
    return GraphicsD3D9Bodies.SetDialogBoxMode(flag);
}

// Takes things down in order: device, capture buffer, DirectDraw, display mode, monitor table. The
// result is that of the Direct3D 11 body; the other paths report 0. Api keeps its value until
// SetupBackEnd resets it at the next start.
int Graphics_Platform_TerminateDevice()
{
    int result = 0;
    if (GraphicsPlatform.Api == GRAPHICS_PLATFORM_D3D11 && GraphicsD3D11Bodies.TerminateDevice != nullptr) {
        result = GraphicsD3D11Bodies.TerminateDevice();
    } else if (GraphicsPlatform.Api == GRAPHICS_PLATFORM_D3D9 && GraphicsD3D9Bodies.TerminateDevice != nullptr) {
        GraphicsD3D9Bodies.TerminateDevice();
    }
    Graphics_Platform_FreeCaptureBuffer();
    // The DirectDraw object would otherwise outlive the library.
    DirectDraw_Release();
    if (GraphicsPlatform.DisplayModeChanged) {
        // A null mode restores the desktop mode stored in the registry.
        WinAPI.ChangeDisplaySettingsA(nullptr, 0);
        GraphicsPlatform.DisplayModeChanged = 0;
    }
    Graphics_Platform_FreeDisplayInfo();
    return result;
}

// Adds the mode and returns 1, or returns 0 if it is too shallow, already listed or beyond the
// capacity. Windows can list one mode several times, differing in fields not kept here: 1920x1080
// at 32 bits and 60 Hz is stored once, while the same size at 59 Hz is a separate entry.
// monitor->Modes must have room for capacity entries.
int Graphics_Platform_AddDisplayMode(DISPLAY_MONITOR* monitor, int capacity, const DISPLAY_MODE& mode)
{
    if (mode.ColorBitDepth < MinimumModeBits || monitor->ModeCount >= capacity) return 0;
    for (int i = 0; i < monitor->ModeCount; i++) {
        const DISPLAY_MODE& m = monitor->Modes[i];
        if (m.Width == mode.Width && m.Height == mode.Height && m.ColorBitDepth == mode.ColorBitDepth &&
            m.RefreshRate == mode.RefreshRate) {
            return 0;
        }
    }
    monitor->Modes[monitor->ModeCount++] = mode;
    return 1;
}

// Counts a monitor; with the table present fills its entry, never beyond the
// entries allocated (a monitor attached between the passes is left out).
BOOL CALLBACK Graphics_Platform_EnumMonitorCallback(HMONITOR handle, HDC, LPRECT, LPARAM)
{
    WinAPI_EnsureLoaded();
    GRAPHICS_PLATFORM_STATE& p = GraphicsPlatform;
    // A null table marks the counting pass. Graphics_Platform_SetupDisplayInfo relies on this to
    // use one callback for both passes.
    if (p.Displays == nullptr) {
        p.DisplayCount++;
        return TRUE;
    }
    if (p.DisplayCount >= p.MonitorCapacity) return TRUE;
    DISPLAY_MONITOR& monitor = p.Displays[p.DisplayCount];
    MONITORINFOEXW info = {};
    info.cbSize = sizeof(info);
    // The wrapper fills the wide record from the narrow entry point on systems without the wide one.
    GetMonitorInfo_Wrap(handle, &info);
    monitor.IsPrimary = (info.dwFlags & MONITORINFOF_PRIMARY) ? 1 : 0;
    // DisplayCount is still the index of the entry being filled; it goes up at the end.
    if (monitor.IsPrimary) p.PrimaryDisplayIndex = p.DisplayCount;
    Graphics_SetDisplayRect(&monitor, info.rcMonitor);
    CopyDeviceName(monitor.DeviceName, info.szDevice);
    HDC dc = WinAPI.CreateDCW(monitor.DeviceName, nullptr, nullptr, nullptr);
    // If the device cannot be opened, the sizes, depth and rate stay zero, but the monitor is
    // still listed with its rectangle and name.
    if (dc != nullptr) {
        FillMonitorCaps(monitor, dc);
        WinAPI.DeleteDC(dc);
    }
    monitor.Monitor = handle;
    // Systems before Windows 8.1 lack this function. The pointer is then null and the DPI fields
    // stay zero.
    bool dpi = WinAPI.GetDpiForMonitor != nullptr;
    if (dpi) {
        UINT x = 0;
        UINT y = 0;
        WinAPI.GetDpiForMonitor(handle, MDT_EFFECTIVE_DPI, &x, &y);
        monitor.DpiX = static_cast<int>(x);
        monitor.DpiY = static_cast<int>(y);
    }
    LogMonitor(p.DisplayCount, monitor, dpi);
    p.DisplayCount++;
    return TRUE;
}

// Builds the table in two passes: the first enumeration counts monitors, the second fills the
// allocated entries, and then the mode lists are read. With two monitors, the capacity is 2 and a
// third attached in between is ignored. Returns -1 when memory runs out, either for the table or
// for a mode list; in the latter case the table itself remains.
int Graphics_Platform_SetupDisplayInfo()
{
    WinAPI_EnsureLoaded();
    GRAPHICS_PLATFORM_STATE& p = GraphicsPlatform;
    // Frees an older table and also sets Displays to null, without which the callback would start
    // filling instead of counting.
    Graphics_Platform_FreeDisplayInfo();
    Log_AddTextW(L"ディスプレイ情報のセットアップ開始");
    Log_IndentIncrease();
    bool multi = UseMultiMonitorPath() != 0;
    int deviceCount = 1;
    p.DisplayCount = 1;
    if (multi) {
        p.DisplayCount = 0;
        WinAPI.EnumDisplayMonitors(nullptr, nullptr, Graphics_Platform_EnumMonitorCallback, 0);
        deviceCount = CountDisplayDevices();
        // Without any monitor reported the screen's own device context describes the desktop.
        if (p.DisplayCount < 1) multi = false;
    }
    if (!multi) p.DisplayCount = 1;
    Log_AddFormatW(L"モニターの数：%d  ディスプレイデバイスの数：%d", p.DisplayCount, deviceCount);
    int capacity = p.DisplayCount;
    // The callback uses DisplayCount as its write index, so it starts again from zero once the
    // capacity is saved.
    p.DisplayCount = 0;
    p.Displays = static_cast<DISPLAY_MONITOR*>(HeapBlock(sizeof(DISPLAY_MONITOR) * capacity));
    if (p.Displays == nullptr) {
        Log_AddTextW(L"[エラー]ディスプレイ情報保存用のメモリ確保に失敗しました");
        Log_IndentDecrease();
        return -1;
    }
    // The cleared Modes pointers matter: ReadAllModeLists takes a non-null one as already read,
    // and Graphics_Platform_FreeDisplayInfo would free it.
    std::memset(p.Displays, 0, sizeof(DISPLAY_MONITOR) * capacity);
    // Set before the second pass, because the callback refuses entries at or beyond it.
    p.MonitorCapacity = capacity;
    if (multi) {
        WinAPI.EnumDisplayMonitors(nullptr, nullptr, Graphics_Platform_EnumMonitorCallback, 0);
    } else {
        FillSingleMonitor(p.Displays[0]);
        p.DisplayCount = 1;
    }
    int result = ReadAllModeLists(multi, deviceCount);
    Log_IndentDecrease();
    if (result < 0) return -1;
    Log_AddTextW(L"ディスプレイ情報のセットアップ完了");
    return 0;
}

// Can be called with no table present. The loop runs over the allocated entries, not the filled
// ones; unfilled entries have null lists, which FreeHeapBlock skips.
void Graphics_Platform_FreeDisplayInfo()
{
    GRAPHICS_PLATFORM_STATE& p = GraphicsPlatform;
    if (p.Displays != nullptr) {
        for (int i = 0; i < p.MonitorCapacity; i++) FreeHeapBlock(p.Displays[i].Modes);
        FreeHeapBlock(p.Displays);
    }
    p.Displays = nullptr;
    p.DisplayCount = 0;
    p.MonitorCapacity = 0;
}

// The index is returned unchecked, so a caller has to compare it with DisplayCount before reading
// the table.
int Graphics_Platform_GetTargetMonitor()
{
    return GraphicsPlatform.DisplaySelected ? GraphicsPlatform.SelectedDisplayIndex : GraphicsPlatform.PrimaryDisplayIndex;
}

DISPLAY_MODE Graphics_Platform_GetDesktopMode()
{
    WinAPI_EnsureLoaded();
    // The size comes from the system metrics and needs no device context. If none is available,
    // depth and rate stay 0.
    DISPLAY_MODE mode = {WinAPI.GetSystemMetrics(SM_CXSCREEN), WinAPI.GetSystemMetrics(SM_CYSCREEN), 0, 0};
    HDC dc = WinAPI.GetDC(nullptr);
    if (dc == nullptr) return mode;
    mode.ColorBitDepth = WinAPI.GetDeviceCaps(dc, BITSPIXEL) * WinAPI.GetDeviceCaps(dc, PLANES);
    mode.RefreshRate = WinAPI.GetDeviceCaps(dc, VREFRESH);
    WinAPI.ReleaseDC(nullptr, dc);
    return mode;
}

POINT Graphics_Platform_GetCursorPosition()
{
    WinAPI_EnsureLoaded();
    // If the query fails, this position far outside any monitor is what the caller gets.
    POINT cursor = {-1000000, -1000000};
    WinAPI.GetCursorPos(&cursor);
    return cursor;
}

void Graphics_Platform_TrimSurfacePools()
{
    Graphics_Platform_ReleaseIdleSysMemResources();
}

void Graphics_Platform_OnActivate()
{
    Graphics_Platform_CheckDeviceLost();
}

// Accepts 0 to 3 before start-up and otherwise returns -1. 0 selects the software path, 1 and 2
// allow hardware and set Direct3D 9Ex off or on, and 3 allows Direct3D 11, with Direct3D 9 still
// tried by SetupBackEnd if that fails.
int SetUseDirect3DVersion(int version)
{
    if (Started() || version < 0 || version > 3) return -1;
    switch (version) {
    case 0:
        GraphicsState.NotUseHardware = 1;
        Graphics_Platform_SetUseHardware(0);
        Graphics_Platform_SetUseDirect3D11(0);
        break;
    case 1:
    case 2:
        GraphicsState.NotUseHardware = 0;
        SetUseDirect3D9Ex(version == 2 ? 1 : 0);
        break;
    default:
        GraphicsState.NotUseHardware = 0;
        Graphics_Platform_SetUseHardware(1);
        Graphics_Platform_SetUseDirect3D11(1);
        break;
    }
    return 0;
}

int SetUseDirect3D9Ex(int flag)
{
    return Graphics_D3D9_SetUseDirect3D9Ex(flag);
}

int SetUseDirect3D11(int flag)
{
    return Graphics_Platform_SetUseDirect3D11(flag);
}

int SetUseHardware(int flag)
{
    return Graphics_Platform_SetUseHardware(flag);
}

int SetDirect3D11MinimumFeatureLevel(int level)
{
    return Graphics_D3D11_SetMinFeatureLevel(level);
}

int SetDesktopCompositionOff(int flag)
{
    return Graphics_Platform_SetDesktopCompositionOff(flag);
}

int SetUseMultiThreadDevice(int flag)
{
    if (Started()) return -1;
    GraphicsPlatform.UseMultiThreadDevice = flag;
    return 0;
}

// The flag is remembered on every back-end, but passed to a body just while Direct3D 9 is the
// active hardware.
int SetDialogBoxModeFlag(int flag)
{
    GraphicsPlatform.DialogBoxMode = flag;
    if (GraphicsState.HardwareFlag && GraphicsPlatform.Api == GRAPHICS_PLATFORM_D3D9) {
        // Switched off first even when the flag is on, so a repeated request enters the mode
        // afresh.
        Graphics_Platform_SetDialogBoxMode(0);
        if (flag) Graphics_Platform_SetDialogBoxMode(1);
    }
    return 0;
}

int GetDialogBoxModeFlag()
{
    return GraphicsPlatform.DialogBoxMode;
}

// -1 before start-up, after a quit request and in a full screen that is not
// stretched from a window (mode 0).
int CopyScreenRectToWindow(HWND window, const RECT* source, const RECT* destination)
{
    if (!Started() || System_IsQuitRequested()) return -1;
    if (!Window_IsWindowed() && Graphics_GetFullScreenModeInEffect() != 0) return -1;
    return Graphics_Platform_CopyScreenRectToWindow(window, source, destination);
}

// The whole screen with its top-left corner at (x, y) of the client area; the
// parts outside the client area are cut from both rectangles alike.
int CopyScreenToWindowAt(HWND window, int x, int y)
{
    WinAPI_EnsureLoaded();
    RECT client = {};
    // If this fails, client stays all zero, everything is cut away below and the result is -1.
    WinAPI.GetClientRect(window, &client);
    int width = 0;
    int height = 0;
    GetMainScreenSize(&width, &height);
    RECT source = {0, 0, width, height};
    RECT destination = {client.left + x, client.top + y, client.left + x + width, client.top + y + height};
    // Source and destination move together, so the copy stays unscaled. A 640x480 screen at (-100,
    // 50) starts from source x 100 and lands at (0, 50), 540 pixels wide.
    if (destination.left < client.left) {
        source.left += client.left - destination.left;
        destination.left = client.left;
    }
    if (destination.top < client.top) {
        source.top += client.top - destination.top;
        destination.top = client.top;
    }
    // The same for the far edges: at x 300 in an 800 pixel wide client area, the right edge 940 is
    // cut by 140, leaving source columns 0 to 499.
    if (destination.right > client.right) {
        source.right -= destination.right - client.right;
        destination.right = client.right;
    }
    if (destination.bottom > client.bottom) {
        source.bottom -= destination.bottom - client.bottom;
        destination.bottom = client.bottom;
    }
    // A screen placed wholly outside the client area leaves nothing to copy.
    if (destination.left >= destination.right || destination.top >= destination.bottom) return -1;
    return CopyScreenRectToWindow(window, &source, &destination);
}

int RefreshDeviceState()
{
    return Graphics_Platform_RefreshDeviceState();
}

} // namespace Harvo
