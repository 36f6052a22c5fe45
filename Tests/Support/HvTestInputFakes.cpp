/*
 * Stands in for the DirectInput, XInput, WinMM joystick and touch entry points, answering reads
 * from the global FakeInput and logging there what the library sends out. InstallFakeInputDevices
 * redirects the table and restarts the input devices, so that creation runs through
 * FakeCoCreateInstance to FakeDirectInput, its devices and their effects. RemoveFakeInputDevices
 * puts the saved entries back and restarts again. The FakeInputLibrary fixture wraps each test in
 * this pair, inside the library's own start and end. The first include makes the headers after it
 * define their GUIDs here rather than only declare them.
 */
#include <initguid.h>

#include "HvTestInputFakes.h"

#include "Harvo.h"
#include "HvInput.h"
#include "HvWinAPI.h"
#include "HvWindow.h"

#include <cstring>
#include <cwchar>

namespace HarvoTest {

FAKE_INPUT FakeInput;

namespace {

using namespace Harvo;

// These ids tie the steps together: enumeration hands them out and CreateDevice turns them back
// into index 0 or 1, so they must differ.
const GUID FakeInstances[2] = {
    {0x1111aaaa, 1, 1, {1, 2, 3, 4, 5, 6, 7, 8}},
    {0x2222bbbb, 2, 2, {1, 2, 3, 4, 5, 6, 7, 8}},
};
const wchar_t* const FakeNames[2] = {L"Controller (XBOX 360 For Windows)", L"Fake Pad Four"};

// Being static, it starts as zeros, so Installed is 0 until the first install.
struct SAVED_ENTRIES {
    decltype(WinAPI.CoCreateInstance) CoCreateInstance;
    decltype(WinAPI.joyGetPosEx) JoyGetPosEx;
    decltype(WinAPI.joyGetDevCapsW) JoyGetDevCaps;
    decltype(WinAPI.GetTouchInputInfo) GetTouchInputInfo;
    decltype(WinAPI.CloseTouchInputHandle) CloseTouchInputHandle;
    int Installed;
} Saved;

// Fills in an interface method the fakes do not support. The variadic part takes the parameter
// types and may be empty, as for Download.
#define HV_FAKE_UNUSED(name, ...) STDMETHOD(name)(__VA_ARGS__) override { return E_NOTIMPL; }

// Reference counting of the fakes; they answer no other interface.
template <typename INTERFACE>
class FakeComObject : public INTERFACE {
public:
    virtual ~FakeComObject() = default;
    STDMETHOD(QueryInterface)(REFIID, void**) override { return E_NOINTERFACE; }
    STDMETHOD_(ULONG, AddRef)() override { return ++References; }
    STDMETHOD_(ULONG, Release)() override
    {
        // Kept in a local because the member is gone once the object deletes itself. The count
        // starts at 1 for the creator's reference.
        ULONG left = --References;
        if (left == 0) delete this;
        return left;
    }

private:
    ULONG References = 1;
};

// Writes to a log inside FakeInput rather than to itself, so a test can still read the counts
// after the library has released the effect.
class FakeEffect : public FakeComObject<IDirectInputEffect> {
public:
    explicit FakeEffect(FAKE_EFFECT_LOG* log) : Log(log) { Log->Created++; }
    HV_FAKE_UNUSED(Initialize, HINSTANCE, DWORD, REFGUID)
    HV_FAKE_UNUSED(GetEffectGuid, LPGUID)
    HV_FAKE_UNUSED(GetParameters, LPDIEFFECT, DWORD)
    STDMETHOD(SetParameters)(LPCDIEFFECT effect, DWORD flags) override
    {
        // Both a constant force and a periodic effect begin their specific block with the
        // magnitude, so the first LONG serves either. A call without that block leaves the last
        // magnitude standing.
        if (effect->cbTypeSpecificParams >= sizeof(LONG)) Log->Magnitude = *static_cast<const LONG*>(effect->lpvTypeSpecificParams);
        Log->SetCount++;
        // A start made through this flag sets Playing but does not add to Starts, which counts
        // Start calls only.
        if (flags & DIEP_START) Log->Playing = 1;
        return DI_OK;
    }
    STDMETHOD(Start)(DWORD, DWORD) override
    {
        Log->Starts++;
        Log->Playing = 1;
        return DI_OK;
    }
    STDMETHOD(Stop)() override
    {
        Log->Stops++;
        Log->Playing = 0;
        return DI_OK;
    }
    HV_FAKE_UNUSED(GetEffectStatus, LPDWORD)
    HV_FAKE_UNUSED(Download)
    STDMETHOD(Unload)() override { return DI_OK; }
    HV_FAKE_UNUSED(Escape, LPDIEFFESCAPE)

private:
    FAKE_EFFECT_LOG* Log;
};

// A controller (index 0 or 1) or the mouse (index -1).
class FakeDevice : public FakeComObject<IDirectInputDevice8W> {
public:
    explicit FakeDevice(int index) : Index(index) {}
    STDMETHOD(GetCapabilities)(LPDIDEVCAPS caps) override
    {
        caps->dwButtons = 12;
        return DI_OK;
    }
    HV_FAKE_UNUSED(EnumObjects, LPDIENUMDEVICEOBJECTSCALLBACKW, LPVOID, DWORD)
    HV_FAKE_UNUSED(GetProperty, REFGUID, LPDIPROPHEADER)
    STDMETHOD(SetProperty)(REFGUID property, LPCDIPROPHEADER header) override
    {
        // DirectInput's predefined properties are small integers cast to GUID references, not real
        // GUIDs. They must be compared by address; comparing contents would read memory at that
        // tiny address.
        if (&property == &DIPROP_DEADZONE && Index >= 0) {
            FakeInput.DeadZone[Index] = reinterpret_cast<const DIPROPDWORD*>(header)->dwData;
        }
        return DI_OK;
    }
    STDMETHOD(Acquire)() override { return DI_OK; }
    STDMETHOD(Unacquire)() override { return DI_OK; }
    STDMETHOD(GetDeviceState)(DWORD size, LPVOID data) override
    {
        if (Index < 0) {
            // SetDataFormat accepts anything, so this size is where a caller reading with a
            // different state structure is turned down.
            if (size != sizeof(DIMOUSESTATE2)) return DIERR_INVALIDPARAM;
            // Only the wheel is cleared after this copy: scripted lX and lY come back on every
            // read until the test changes them.
            memcpy(data, &FakeInput.Mouse, size);
            // The device reports wheel movement once.
            FakeInput.Mouse.lZ = 0;
            FakeInput.MouseReads++;
            return DI_OK;
        }
        if (size != sizeof(DIJOYSTATE)) return DIERR_INVALIDPARAM;
        memcpy(data, &FakeInput.Joystick[Index], size);
        return DI_OK;
    }
    HV_FAKE_UNUSED(GetDeviceData, DWORD, LPDIDEVICEOBJECTDATA, LPDWORD, DWORD)
    STDMETHOD(SetDataFormat)(LPCDIDATAFORMAT) override { return DI_OK; }
    STDMETHOD(SetEventNotification)(HANDLE) override { return DI_OK; }
    STDMETHOD(SetCooperativeLevel)(HWND, DWORD) override { return DI_OK; }
    HV_FAKE_UNUSED(GetObjectInfo, LPDIDEVICEOBJECTINSTANCEW, DWORD, DWORD)
    STDMETHOD(GetDeviceInfo)(LPDIDEVICEINSTANCEW info) override
    {
        // The mouse has no entry in the instance tables, and FillInstance relies on the caller's
        // dwSize.
        if (Index < 0 || info->dwSize != sizeof(DIDEVICEINSTANCEW)) return DIERR_INVALIDPARAM;
        FillInstance(Index, info);
        return DI_OK;
    }
    HV_FAKE_UNUSED(RunControlPanel, HWND, DWORD)
    HV_FAKE_UNUSED(Initialize, HINSTANCE, DWORD, REFGUID)
    STDMETHOD(CreateEffect)(REFGUID kind, LPCDIEFFECT, LPDIRECTINPUTEFFECT* effect, LPUNKNOWN) override
    {
        if (Index < 0) return DIERR_UNSUPPORTED;
        // Log 0 belongs to the constant force; any other effect kind goes to log 1.
        int motor = IsEqualGUID(kind, GUID_ConstantForce) ? 0 : 1;
        *effect = new FakeEffect(&FakeInput.Effects[Index][motor]);
        return DI_OK;
    }
    HV_FAKE_UNUSED(EnumEffects, LPDIENUMEFFECTSCALLBACKW, LPVOID, DWORD)
    HV_FAKE_UNUSED(GetEffectInfo, LPDIEFFECTINFOW, REFGUID)
    HV_FAKE_UNUSED(GetForceFeedbackState, LPDWORD)
    HV_FAKE_UNUSED(SendForceFeedbackCommand, DWORD)
    HV_FAKE_UNUSED(EnumCreatedEffectObjects, LPDIENUMCREATEDEFFECTOBJECTSCALLBACK, LPVOID, DWORD)
    HV_FAKE_UNUSED(Escape, LPDIEFFESCAPE)
    STDMETHOD(Poll)() override { return DI_OK; }
    HV_FAKE_UNUSED(SendDeviceData, DWORD, LPCDIDEVICEOBJECTDATA, LPDWORD, DWORD)
    HV_FAKE_UNUSED(EnumEffectsInFile, LPCWSTR, LPDIENUMEFFECTSINFILECALLBACK, LPVOID, DWORD)
    HV_FAKE_UNUSED(WriteEffectToFile, LPCWSTR, DWORD, LPDIFILEEFFECT, DWORD)
    HV_FAKE_UNUSED(BuildActionMap, LPDIACTIONFORMATW, LPCWSTR, DWORD)
    HV_FAKE_UNUSED(SetActionMap, LPDIACTIONFORMATW, LPCWSTR, DWORD)
    HV_FAKE_UNUSED(GetImageInfo, LPDIDEVICEIMAGEINFOHEADERW)

    static void FillInstance(int index, DIDEVICEINSTANCEW* info)
    {
        // The caller must set dwSize first: it bounds the clear and is put back after it.
        DWORD size = info->dwSize;
        memset(info, 0, size);
        info->dwSize = size;
        info->guidInstance = FakeInstances[index];
        info->guidProduct = FakeControllerProduct(index);
        info->dwDevType = DI8DEVTYPE_GAMEPAD;
        wcscpy(info->tszInstanceName, FakeNames[index]);
        wcscpy(info->tszProductName, FakeNames[index]);
    }

private:
    int Index;
};

// The keyboard is left to the Windows key state: the fake makes no keyboard device.
class FakeDirectInput : public FakeComObject<IDirectInput8W> {
public:
    STDMETHOD(CreateDevice)(REFGUID guid, LPDIRECTINPUTDEVICE8W* device, LPUNKNOWN) override
    {
        *device = nullptr;
        if (IsEqualGUID(guid, GUID_SysMouse)) *device = new FakeDevice(-1);
        for (int i = 0; i < 2; i++) {
            if (IsEqualGUID(guid, FakeInstances[i])) *device = new FakeDevice(i);
        }
        // A guid that matched nothing, the keyboard's included, leaves the pointer null and fails.
        return *device != nullptr ? DI_OK : DIERR_DEVICENOTREG;
    }
    STDMETHOD(EnumDevices)(DWORD, LPDIENUMDEVICESCALLBACKW callback, LPVOID context, DWORD) override
    {
        // The class and flags asked for are ignored: both pads are reported, in index order,
        // unless the callback stops after the first.
        for (int i = 0; i < 2; i++) {
            DIDEVICEINSTANCEW info;
            info.dwSize = sizeof(info);
            FakeDevice::FillInstance(i, &info);
            if (callback(&info, context) == DIENUM_STOP) break;
        }
        return DI_OK;
    }
    HV_FAKE_UNUSED(GetDeviceStatus, REFGUID)
    HV_FAKE_UNUSED(RunControlPanel, HWND, DWORD)
    STDMETHOD(Initialize)(HINSTANCE, DWORD) override { return FakeInput.DirectInputInitialize; }
    HV_FAKE_UNUSED(FindDevice, REFGUID, LPCWSTR, LPGUID)
    HV_FAKE_UNUSED(EnumDevicesBySemantics, LPCWSTR, LPDIACTIONFORMATW, LPDIENUMDEVICESBYSEMANTICSCBW, LPVOID, DWORD)
    HV_FAKE_UNUSED(ConfigureDevices, LPDICONFIGUREDEVICESCALLBACK, LPDICONFIGUREDEVICESPARAMSW, DWORD, LPVOID)
};

#undef HV_FAKE_UNUSED

const CLSID WbemLocatorClass = {0x4590f811, 0x1d3a, 0x11d0, {0x89, 0x1f, 0x00, 0xaa, 0x00, 0x4b, 0x2e, 0x24}};

// DirectInput is the fake; WMI knows no XInput device; everything else is real.
HRESULT WINAPI FakeCoCreateInstance(REFCLSID classId, LPUNKNOWN outer, DWORD context, REFIID interfaceId, void** object)
{
    if (IsEqualGUID(classId, CLSID_DirectInput8)) {
        FakeInput.DirectInputCreations++;
        *object = static_cast<IDirectInput8W*>(new FakeDirectInput());
        return S_OK;
    }
    if (IsEqualGUID(classId, WbemLocatorClass)) {
        *object = nullptr;
        return REGDB_E_CLASSNOTREG;
    }
    // Goes through the saved entry, since the table's own now leads back here and would recurse.
    return Saved.CoCreateInstance(classId, outer, context, interfaceId, object);
}

DWORD WINAPI FakeXInputGetState(DWORD user, _XINPUT_STATE* state)
{
    // One XInput pad is present, as user 0.
    if (user != 0) return ERROR_DEVICE_NOT_CONNECTED;
    *state = FakeInput.XInput;
    return ERROR_SUCCESS;
}

DWORD WINAPI FakeXInputSetState(DWORD user, _XINPUT_VIBRATION* vibration)
{
    if (user != 0) return ERROR_DEVICE_NOT_CONNECTED;
    // Holds just the latest values; VibrationSends tells whether a repeated value was sent again.
    FakeInput.LastVibration = *vibration;
    FakeInput.VibrationSends++;
    return ERROR_SUCCESS;
}

MMRESULT WINAPI FakeJoyGetPosEx(UINT id, JOYINFOEX* info)
{
    if (id != 0 || !FakeInput.WinMMPresent || info->dwSize != sizeof(JOYINFOEX)) return JOYERR_UNPLUGGED;
    // The script overwrites the whole structure, and its own size and flags are zero after a
    // reset, so the caller's flags are carried across the copy.
    DWORD flags = info->dwFlags;
    *info = FakeInput.WinMM;
    info->dwSize = sizeof(JOYINFOEX);
    info->dwFlags = flags;
    return JOYERR_NOERROR;
}

MMRESULT WINAPI FakeJoyGetDevCaps(UINT_PTR id, JOYCAPSW* caps, UINT size)
{
    if (id != 0 || size != sizeof(JOYCAPSW)) return JOYERR_UNPLUGGED;
    memset(caps, 0, size);
    caps->wNumButtons = 10;
    caps->wCaps = JOYCAPS_HASZ | JOYCAPS_HASPOV;
    return JOYERR_NOERROR;
}

BOOL WINAPI FakeGetTouchInputInfo(HTOUCHINPUT, UINT count, PTOUCHINPUT inputs, int size)
{
    // The count must match the posted one exactly; asking for fewer points fails too.
    if (size != sizeof(TOUCHINPUT) || count != FakeInput.TouchCount) return FALSE;
    memcpy(inputs, FakeInput.Touch, count * sizeof(TOUCHINPUT));
    return TRUE;
}

BOOL WINAPI FakeCloseTouchInputHandle(HTOUCHINPUT)
{
    FakeInput.TouchHandlesClosed++;
    return TRUE;
}

void ResetScripts()
{
    // Works only while FAKE_INPUT is plain data: a string or vector member would be corrupted by
    // this.
    memset(&FakeInput, 0, sizeof(FakeInput));
    for (DIJOYSTATE& state : FakeInput.Joystick) {
        // A hat value of 0 means pushed up, so the zeroed state needs this value to be centred.
        for (DWORD& pov : state.rgdwPOV) pov = 0xFFFFFFFF;
    }
    // The middle of the 0 to 65535 axis range; zeros would read as a stick held in a corner.
    FakeInput.WinMM.dwXpos = FakeInput.WinMM.dwYpos = FakeInput.WinMM.dwZpos = 32767;
    FakeInput.WinMM.dwPOV = 0xFFFF;
    FakeInput.WinMMPresent = 1;
}

} // namespace

GUID FakeControllerProduct(int index)
{
    // A DualShock 4 behind the second controller.
    unsigned long field = index == 0 ? (0x045E | 0x028E << 16) : (0x054C | 0x05C4 << 16);
    // The first field carries the vendor id in its low word and the product id in its high word:
    // index 0 gives 0x028E045E.
    return GUID{field, 0, 0, {0, 0, 0x50, 0x49, 0x44, 0x56, 0x49, 0x44}};
}

void InstallFakeInputDevices(int directInput)
{
    WinAPI_EnsureLoaded();
    // The script is reset before the restart, so values the library reads while restarting are the
    // defaults. Tests script FakeInput after the install.
    ResetScripts();
    // A repeated install must not save the fakes as the real entries.
    if (!Saved.Installed) {
        Saved.CoCreateInstance = WinAPI.CoCreateInstance;
        Saved.JoyGetPosEx = WinAPI.joyGetPosEx;
        Saved.JoyGetDevCaps = WinAPI.joyGetDevCapsW;
        Saved.GetTouchInputInfo = WinAPI.GetTouchInputInfo;
        Saved.CloseTouchInputHandle = WinAPI.CloseTouchInputHandle;
        Saved.Installed = 1;
    }
    WinAPI.CoCreateInstance = FakeCoCreateInstance;
    WinAPI.joyGetPosEx = FakeJoyGetPosEx;
    WinAPI.joyGetDevCapsW = FakeJoyGetDevCaps;
    WinAPI.GetTouchInputInfo = FakeGetTouchInputInfo;
    WinAPI.CloseTouchInputHandle = FakeCloseTouchInputHandle;
    SetUseDirectInput(directInput);
    // Comes after the table and the DirectInput setting are changed, so the devices it makes are
    // the fake ones.
    RestartInputDevices();
    // Without DirectInput the WinMM joystick is the only pad.
    if (!directInput) return;
    // XInput comes from its own library: the fakes replace what start-up loaded.
    InputState.Platform.XInputGetState = FakeXInputGetState;
    InputState.Platform.XInputSetState = FakeXInputSetState;
    // Called last, once both XInput fakes are in place.
    Input_OnDeviceNodesChanged();
}

void RemoveFakeInputDevices()
{
    if (!Saved.Installed) return;
    WinAPI.CoCreateInstance = Saved.CoCreateInstance;
    WinAPI.joyGetPosEx = Saved.JoyGetPosEx;
    WinAPI.joyGetDevCapsW = Saved.JoyGetDevCaps;
    WinAPI.GetTouchInputInfo = Saved.GetTouchInputInfo;
    WinAPI.CloseTouchInputHandle = Saved.CloseTouchInputHandle;
    Saved.Installed = 0;
    // Both settings are cleared before the restart below, so it does not run with those chosen for
    // the fakes.
    InputState.Platform.DirectInputOff = 0;
    InputState.Platform.DirectInputEverywhere = 0;
    RestartInputDevices();
}

void PostFakeTouch(const TOUCHINPUT* inputs, UINT count)
{
    // The count must fit FakeInput.Touch. The points wait there until the message is handled, so a
    // second post before that replaces the first one's points.
    memcpy(FakeInput.Touch, inputs, count * sizeof(TOUCHINPUT));
    FakeInput.TouchCount = count;
    // The handle is a dummy that the two touch fakes ignore; it would mean nothing to the real
    // entries.
    PostMessageW(WindowState.MainWindow, WM_TOUCH, count, 0x1234);
}

} // namespace HarvoTest

namespace HarvoTest {

// Sends a real key event through Windows, so it reaches whichever window has the keyboard focus.
// Each press needs its own call with down false, or the key stays held.
void SendKey(WORD virtualKey, bool down)
{
    INPUT key = {};
    key.type = INPUT_KEYBOARD;
    key.ki.wVk = virtualKey;
    key.ki.wScan = static_cast<WORD>(MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC));
    key.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
    SendInput(1, &key, sizeof(key));
    // The event arrives some time after SendInput returns, so messages are dispatched five times
    // with a short sleep between, about 25 ms in all.
    for (int i = 0; i < 5; i++) {
        Harvo::DispatchWindowMessages();
        Sleep(5);
    }
}

void FakeInputLibrary::SetUp()
{
    StartedLibrary::SetUp();
    // Needs the started library, because installing restarts its input devices.
    InstallFakeInputDevices(UseDirectInput());
}

void FakeInputLibrary::TearDown()
{
    // Undone in reverse order: the real entries return while the library still runs.
    RemoveFakeInputDevices();
    StartedLibrary::TearDown();
}

} // namespace HarvoTest
