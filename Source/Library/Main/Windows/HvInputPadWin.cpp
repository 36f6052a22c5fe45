// Joypads, Windows half: registering the XInput controllers and the DirectInput
// game controllers (telling XInput controllers apart by name and through WMI),
// releasing them, reading a pad from XInput, WinMM or DirectInput with the
// exact conversions, and sending vibration. Works on the pad part of INPUT_STATE.
// Calls: HvInputWin, HvSystemWin, HvWindowSettings, ../HvCharScan, ../HvClock,
// ../HvInputPad; reads the records of HvWindow, ../HvInput.
#include "HvInputDevice.h"

#include "../HvChar.h"
#include "../HvClock.h"
#include "../HvLog.h"
#include "../HvSystem.h"
#include "../HvWindow.h"
#include "HvWinAPI.h"

#include <wbemidl.h>

#include <cstring>
#include <cwchar>

namespace Harvo {

namespace {

// Fills one table of pad records from three sources and turns their readings into one
// joystick-shaped state. XInput controllers are registered first, then either DirectInput devices
// or, without DirectInput, WinMM joysticks; later code relies on that order. A poll picks the
// reader from the pad's XInput user number and the WinMM mode, and scales axes to -1000..1000.
// Vibration goes the other way, from the motor slots to XInput or to DirectInput effects, and
// remembers what was last sent. Records are cleared with memset on registration, so pads must be
// released before they are registered again.
const wchar_t XINPUT_PAD_NAME[] = L"Controller (XBOX 360 For Windows)";
const CLSID WBEM_LOCATOR_CLASS = {0x4590f811, 0x1d3a, 0x11d0, {0x89, 0x1f, 0x00, 0xaa, 0x00, 0x4b, 0x2e, 0x24}};

// Axis offsets in DIJOYSTATE and the names the log gives them.
const DWORD AxisOffsets[6] = {0, 4, 8, 12, 16, 20};
// Runs parallel to AxisOffsets: entry i names the axis at offset i, so both tables must keep the
// same order and length.
const wchar_t* const AxisNames[6] = {L"X軸", L"Y軸", L"Z軸", L"Rx軸", L"Ry軸", L"Rz軸"};

// One row of the lookup that turns a vendor and product pair into the kind number returned by
// Input_Platform_GetPadControllerKind.
struct CONTROLLER_KIND {
    uint16_t Vendor;
    uint16_t Product;
    int Kind;
};

// Several products may share a kind, as the two rows with kind 4 do. A pair that is not listed
// yields 0, and XInput pads never reach this table.
const CONTROLLER_KIND ControllerKinds[] = {
    {0x045E, 0x028E, 1}, {0x045E, 0x02FF, 2}, {0x054C, 0x0268, 3}, {0x054C, 0x05C4, 4}, {0x054C, 0x09CC, 4},
    {0x054C, 0x0CE6, 5}, {0x057E, 0x2006, 6}, {0x057E, 0x2007, 7}, {0x057E, 0x2009, 8}, {0x0F0D, 0x00C1, 9},
};

// XInput button masks of full-state buttons 0 to 9.
const WORD XInputButtonMasks[10] = {0x1000, 0x2000, 0x4000, 0x8000, 0x0100, 0x0200, 0x0020, 0x0010, 0x0040, 0x0080};

INPUT_STATE& State()
{
    return InputState;
}

INPUT_PLATFORM_STATE& Platform()
{
    return InputState.Platform;
}

// Rebuilds the product GUID DirectInput reports for such a device, so it can be compared bytewise.
// The product lands in the high word: vendor 0x045E and product 0x028E give Data1 0x028E045E.
GUID ProductGuid(uint16_t vendor, uint16_t product)
{
    return GUID{static_cast<unsigned long>(vendor | product << 16), 0, 0, {0, 0, 0x50, 0x49, 0x44, 0x56, 0x49, 0x44}};
}

void LogGuid(const wchar_t* label, const GUID& g)
{
    Log_AddFormat(L"%s: %08x,%04x,%04x,%02x,%02x,%02x,%02x,%02x,%02x,%02x,%02x", label,
                  static_cast<unsigned int>(g.Data1), g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3],
                  g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
}

// Resets what was last sent but leaves Effect and LastSendTime alone. ConfigureDevice depends on
// this, because it calls here after CreateEffects has stored the effect pointers.
void ClearMotors(PAD_RECORD* pad, int power)
{
    for (PAD_MOTOR_SLOT& motor : pad->Motors) {
        motor.Playing = 0;
        motor.Power = power;
        motor.LastSentPlaying = 0;
        motor.LastSentPower = 0;
    }
}

void RegisterXInputPads()
{
    INPUT_STATE& s = State();
    INPUT_PLATFORM_STATE& p = Platform();
    Log_AddFormatW(L"XInput 対応コントローラーのチェックを開始します");
    Log_IndentIncrease();
    // Without XInputGetState the loop body never runs and no XInput pad is registered. An
    // unconnected user number is skipped, so users 0 and 2 become pads 0 and 1, and XInputUser
    // keeps the real number.
    for (DWORD user = 0; p.XInputGetState != nullptr && user < 4 && s.PadCount < PAD_MAX; user++) {
        Log_AddFormatW(L"XInput 対応コントローラー No.%d をチェック", static_cast<int>(user));
        XINPUT_STATE state = {};
        if (p.XInputGetState(user, &state) != 0) {
            Log_AddFormatW(L"XInput 対応コントローラー No.%d の接続は確認できませんでした", static_cast<int>(user));
            continue;
        }
        Log_AddFormatW(L"XInput 対応コントローラー No.%d の接続を確認しました", static_cast<int>(user));
        PAD_RECORD& pad = s.Pads[s.PadCount];
        memset(&pad, 0, sizeof(pad));
        pad.XInputUser = static_cast<int>(user);
        Input_TakeDefaultDeadZone(&pad);
        pad.ButtonCount = 16;
        ClearMotors(&pad, 0);
        wcscpy(pad.InstanceName, XINPUT_PAD_NAME);
        wcscpy(pad.ProductName, XINPUT_PAD_NAME);
        Log_AddFormatW(L"XInput 対応コントローラー No.%d を入力ナンバー %d で登録します", static_cast<int>(user),
                       s.PadCount);
        s.PadCount++;
    }
    // The table was empty when this function started, so the total equals the number of XInput
    // pads. ReadWinMM subtracts it to get from a pad index back to a joystick id.
    p.XInputPadCount = s.PadCount;
    Log_IndentDecrease();
    Log_AddFormatW(L"XInput 対応コントローラーのチェック完了");
}

int HasXInputPad()
{
    for (int i = 0; i < State().PadCount; i++) {
        // User 0 is a valid XInput user, so the test is >= 0. A record cleared by memset would
        // pass as user 0, which is why the other two registrations set XInputUser to -1
        // explicitly.
        if (State().Pads[i].XInputUser >= 0) return 1;
    }
    return 0;
}

// The hexadecimal number after a marker such as "VID_"; 0 when absent.
unsigned int ReadHexAfter(const wchar_t* text, const wchar_t* marker, const wchar_t* format)
{
    const wchar_t* at = wcsstr(text, marker);
    unsigned int value = 0;
    if (at == nullptr) return 0;
    // The scan starts at the marker itself, so the format has to repeat it, as "VID_%4X" does.
    // Anything but one converted field counts as absent and gives 0.
    if (CharCode_StrScan(CHAR_CODE_UTF16LE, 1, CharCode_GetCharCode(), CHAR_CODE_UTF16LE, at, format, &value) != 1) {
        return 0;
    }
    return value;
}

int MatchesDeviceId(IWbemClassObject* object, BSTR property, DWORD productField)
{
    VARIANT value;
    WinAPI.VariantInit(&value);
    int match = 0;
    // The property may come back with another type or empty, so the type and pointer are checked
    // before the text is searched. Device ids of XInput devices contain "IG_"; other devices are
    // rejected before any number is read.
    if (SUCCEEDED(object->Get(property, 0, &value, nullptr, nullptr)) && value.vt == VT_BSTR &&
        value.bstrVal != nullptr && wcsstr(value.bstrVal, L"IG_") != nullptr) {
        unsigned int vendor = ReadHexAfter(value.bstrVal, L"VID_", L"VID_%4X");
        unsigned int product = ReadHexAfter(value.bstrVal, L"PID_", L"PID_%4X");
        // Same packing as the first field of a DirectInput product GUID: an id with VID_045E and
        // PID_028E gives 0x028E045E.
        match = (product << 16 | vendor) == productField;
    }
    WinAPI.VariantClear(&value);
    return match;
}

int SearchPnpEntities(IWbemServices* services, BSTR className, BSTR property, DWORD productField)
{
    IEnumWbemClassObject* entities = nullptr;
    if (FAILED(services->CreateInstanceEnum(className, 0, nullptr, &entities)) || entities == nullptr) return 0;
    int match = 0;
    // Takes the entities in batches of up to 20, waiting at most 10 seconds for each batch. A
    // failure, a timeout without objects or the end of the list leaves the loop with no match.
    while (!match) {
        IWbemClassObject* objects[20] = {};
        ULONG returned = 0;
        if (FAILED(entities->Next(10000, 20, objects, &returned)) || returned == 0) break;
        for (ULONG i = 0; i < returned; i++) {
            // After a match the rest of the batch is no longer examined but still walked, because
            // each returned object holds a reference that must be released.
            if (!match && objects[i] != nullptr) match = MatchesDeviceId(objects[i], property, productField);
            if (objects[i] != nullptr) objects[i]->Release();
        }
    }
    entities->Release();
    return match;
}

// Collects what one WMI lookup acquires, so that a single clean-up can undo it however far the
// lookup got. It must start zeroed, since a null or zero field means nothing to release.
struct WMI_QUERY {
    int ComStarted;
    IWbemLocator* Locator;
    IWbemServices* Services;
    BSTR Namespace;
    BSTR ClassName;
    BSTR Property;
};

void CloseWmiQuery(WMI_QUERY* q)
{
    // The COM objects go before CoUninitialize, which may unload the code behind them. ComStarted
    // is set only when CoInitializeEx succeeded, so a failed start is not balanced by an extra
    // CoUninitialize.
    if (q->Services != nullptr) q->Services->Release();
    if (q->Locator != nullptr) q->Locator->Release();
    if (q->Namespace != nullptr) WinAPI.SysFreeString(q->Namespace);
    if (q->ClassName != nullptr) WinAPI.SysFreeString(q->ClassName);
    if (q->Property != nullptr) WinAPI.SysFreeString(q->Property);
    if (q->ComStarted) WinAPI.CoUninitialize();
}

// Dead zone in ten-thousandths of the range for DIPROP_DEADZONE.
void SetDeadZoneProperties(IDirectInputDevice8W* device, int deadZone, int log)
{
    for (int i = 0; i < 6; i++) {
        if (log) Log_AddFormatW(L"DirectInputDevice の %s のデッドゾーンを設定... ", AxisNames[i]);
        DIPROPDWORD zone = {};
        zone.diph.dwSize = sizeof(zone);
        zone.diph.dwHeaderSize = sizeof(zone.diph);
        zone.diph.dwObj = AxisOffsets[i];
        zone.diph.dwHow = DIPH_BYOFFSET;
        // DeadZone is held on a scale of 65536, DirectInput expects 0 to 10000: 16384 becomes
        // 16384 * 10000 / 65536 = 2500, a quarter of the range.
        zone.dwData = static_cast<DWORD>(static_cast<int64_t>(deadZone) * 10000 / 65536);
        HRESULT result = device->SetProperty(DIPROP_DEADZONE, &zone.diph);
        if (log) Input_LogResult(result);
    }
}

void SetAxisRanges(IDirectInputDevice8W* device)
{
    for (int i = 0; i < 6; i++) {
        Log_AddFormatW(L"DirectInputDevice から取得する %s の値の範囲を設定... ", AxisNames[i]);
        DIPROPRANGE range = {};
        range.diph.dwSize = sizeof(range);
        range.diph.dwHeaderSize = sizeof(range.diph);
        range.diph.dwObj = AxisOffsets[i];
        range.diph.dwHow = DIPH_BYOFFSET;
        // Makes the device report the same -1000..1000 scale that ConvertWinMMAxis and
        // ConvertXInputStick produce, so DirectInput readings can be copied unconverted.
        range.lMin = -1000;
        range.lMax = 1000;
        Input_LogResult(device->SetProperty(DIPROP_RANGE, &range.diph));
    }
}

// The two force-feedback effects: a sine for motor 1, a constant force for motor 0.
void CreateEffects(IDirectInputDevice8W* device, PAD_RECORD* pad)
{
    // The offsets of the X and Y axes in the joystick data format, read as such because both
    // effects pass DIEFF_OBJECTOFFSETS. The format must therefore be set on the device before this
    // call.
    DWORD axes[2] = {0, 4};
    LONG directions[2] = {0, 0};
    DIPERIODIC periodic = {10000, 0, 0, 1500000};
    DIENVELOPE envelope = {sizeof(DIENVELOPE), 0, 500000, 0, 1000000};
    DICONSTANTFORCE constant = {10000};
    DIEFFECT effect = {};
    effect.dwSize = sizeof(effect);
    // The effects run without an end of their own; they stop when ApplyEffect or ReleaseEffects
    // stops them.
    effect.dwDuration = INFINITE;
    effect.dwGain = 10000;
    effect.dwTriggerButton = DIEB_NOTRIGGER;
    effect.cAxes = 2;
    effect.rgdwAxes = axes;
    effect.rglDirection = directions;

    Log_AddTextW(L"DirectInputDevice の DirectInputEffect No.0 を作成... ");
    effect.dwFlags = DIEFF_POLAR | DIEFF_OBJECTOFFSETS;
    effect.lpEnvelope = &envelope;
    effect.cbTypeSpecificParams = sizeof(periodic);
    effect.lpvTypeSpecificParams = &periodic;
    if (!Input_LogResult(device->CreateEffect(GUID_Sine, &effect, &pad->Motors[1].Effect, nullptr))) {
        // A null Effect marks the motor as absent. Input_Platform_ApplyPadVibration skips it, and
        // the pad itself stays usable.
        pad->Motors[1].Effect = nullptr;
    }
    Log_AddTextW(L"DirectInputDevice の DirectInputEffect No.1 を作成... ");
    effect.dwFlags = DIEFF_CARTESIAN | DIEFF_OBJECTOFFSETS;
    // The same DIEFFECT serves both effects, so the envelope left over from the sine has to be
    // removed here, and the parameter block and its size replaced.
    effect.lpEnvelope = nullptr;
    effect.cbTypeSpecificParams = sizeof(constant);
    effect.lpvTypeSpecificParams = &constant;
    if (!Input_LogResult(device->CreateEffect(GUID_ConstantForce, &effect, &pad->Motors[0].Effect, nullptr))) {
        pad->Motors[0].Effect = nullptr;
    }
}

int IsXInputController(const PAD_RECORD& pad, const DIDEVICEINSTANCEW& info)
{
    wchar_t upper[PAD_NAME_UNITS];
    for (int i = 0; i < PAD_NAME_UNITS; i++) {
        wchar_t c = pad.InstanceName[i];
        // Folds ASCII letters only, enough for the two names searched below, so the comparison
        // ignores case. The last unit is then forced to 0 so that wcsstr stays inside the buffer.
        upper[i] = c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - 32) : c;
    }
    upper[PAD_NAME_UNITS - 1] = 0;
    Log_AddTextW(L"検出した DirectInput 対応入力装置が Xbox360コントローラーか確認... ");
    if (wcsstr(upper, L"XBOX 360 FOR WINDOWS") != nullptr) {
        Log_AddTextW(L"一致\n");
        return 1;
    }
    Log_AddTextW(L"不一致\n");
    Log_AddTextW(L"検出した DirectInput 対応入力装置が XboxOneコントローラーか確認... ");
    if (wcsstr(upper, L"XBOX ONE FOR WINDOWS") != nullptr) {
        Log_AddTextW(L"一致\n");
        return 1;
    }
    Log_AddTextW(L"不一致\n");
    // The WMI lookup is the slowest test and comes last. With a SystemVersion of 267 or lower it
    // is not made, and the name alone decides.
    if (WindowState.Settings.SystemVersion <= 267) return 0;
    Log_AddTextW(L"検出した DirectInput 対応入力装置が XInput 対応コントローラーか確認... ");
    int match = Input_Platform_IsXInputDeviceByWmi(info.guidProduct.Data1);
    Log_AddTextW(match ? L"一致\n" : L"不一致\n");
    return match;
}

// Joystick format, cooperative level, ranges, dead zone, buttons and effects; -1 aborts the pad.
int ConfigureDevice(IDirectInputDevice8W* device, PAD_RECORD* pad)
{
    HWND window = WindowState.MainWindow;
    Log_AddTextW(L"DirectInputDevice のデータ形式に JOYSTICK 形式を設定... ");
    // Comes first because the ranges, dead zones and effects below address axes by their offset in
    // this format, and a device cannot be acquired without one.
    if (!Input_LogResult(device->SetDataFormat(&InputJoystickFormat))) return -1;
    const wchar_t* backgroundText = L"DirectInputDevice の協調レベルに DISCL_BACKGROUND | DISCL_NONEXCLUSIVE を設定... ";
    HRESULT level;
    if (State().PadBackgroundShared) {
        Log_AddTextW(backgroundText);
        level = device->SetCooperativeLevel(window, COOPERATIVE_BACKGROUND);
    } else {
        Log_AddTextW(L"DirectInputDevice の協調レベルに DISCL_FOREGROUND | DISCL_EXCLUSIVE を設定... ");
        level = device->SetCooperativeLevel(window, COOPERATIVE_EXCLUSIVE);
        // Exclusive access can be refused, so the shared background level is tried next. The final
        // result is only logged: a failure here does not abort the pad, unlike a failed format or
        // capability query.
        if (FAILED(level)) {
            Input_LogResult(level);
            Log_AddTextW(backgroundText);
            level = device->SetCooperativeLevel(window, COOPERATIVE_BACKGROUND);
        }
    }
    Input_LogResult(level);
    SetAxisRanges(device);
    Input_TakeDefaultDeadZone(pad);
    Log_AddTextW(L"DirectInputDevice のボタンの数を取得... ");
    DIDEVCAPS caps = {};
    caps.dwSize = sizeof(caps);
    HRESULT result = device->GetCapabilities(&caps);
    if (FAILED(result)) {
        Input_LogResult(result);
        return -1;
    }
    pad->ButtonCount = static_cast<int>(caps.dwButtons);
    Log_AddFormatW(L"成功　ボタンの数は %d 個です", pad->ButtonCount);
    SetDeadZoneProperties(device, pad->DeadZone, 1);
    // Force feedback needs exclusive access, so a pad opened for shared background use gets no
    // effects and its motor slots stay null.
    if (!State().PadBackgroundShared) CreateEffects(device, pad);
    // Motors start at power 10000 here but at 0 for XInput pads. Nothing vibrates yet, since
    // Playing is 0 and a motor that is not playing counts as strength 0.
    ClearMotors(pad, 10000);
    return 0;
}

// The notification event and the acquisition, falling back to the background level.
int ConnectDevice(IDirectInputDevice8W* device, HANDLE* event)
{
    // The event is created with manual reset, so it stays signalled until ReadDirectInput resets
    // it. Waiting on it in Input_Platform_PollPad therefore does not consume the signal.
    Log_AddTextW(L"DirectInputDevice の通知処理用の Event を作成... ");
    *event = WinAPI.CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (*event == nullptr) {
        Input_LogResult(static_cast<HRESULT>(WinAPI.GetLastError()));
        return -1;
    }
    Log_AddTextW(L"成功\n");
    Log_AddTextW(L"DirectInputDevice の通知処理用の Event を DirectInputDevice に設定... ");
    // Has to precede Acquire, because DirectInput refuses to change the notification event of an
    // acquired device.
    HRESULT notify = device->SetEventNotification(*event);
    // DI_POLLEDDEVICE is a success too: it says the device must be polled before it reports
    // changes, which ReadDirectInput does with Poll before each first read.
    if (notify != DI_OK && notify != DI_POLLEDDEVICE) {
        Input_LogResult(notify);
        return -1;
    }
    Log_AddTextW(L"成功\n");
    Log_AddTextW(L"DirectInputDevice のアクセス権を取得... ");
    HRESULT acquire = device->Acquire();
    if (FAILED(acquire)) {
        Input_LogResult(acquire);
        Log_AddTextW(L"DirectInputDevice の協調レベルを DISCL_BACKGROUND | DISCL_NONEXCLUSIVE に変更... ");
        // The level may be changed here because the failed Acquire left the device unacquired.
        // Only one retry follows; a second failure aborts the pad.
        if (!Input_LogResult(device->SetCooperativeLevel(WindowState.MainWindow, COOPERATIVE_BACKGROUND))) return -1;
        Log_AddTextW(L"DirectInputDevice のアクセス権を取得... ");
        if (!Input_LogResult(device->Acquire())) return -1;
        return 0;
    }
    Log_AddTextW(L"成功\n");
    return 0;
}

void ReleaseEffects(PAD_RECORD* pad)
{
    for (PAD_MOTOR_SLOT& motor : pad->Motors) {
        // Clearing the pointer after the release makes a second call harmless, and slots whose
        // effect was never created are passed over.
        if (motor.Effect == nullptr) continue;
        motor.Effect->Stop();
        motor.Effect->Unload();
        motor.Effect->Release();
        motor.Effect = nullptr;
    }
}

// WinMM joystick ids 0, 1, ... while fewer than 16 pads are registered, up to the first id without capabilities.
void RegisterWinMMPads()
{
    INPUT_STATE& s = State();
    for (UINT id = 0; id < PAD_MAX && s.PadCount < PAD_MAX; id++) {
        JOYCAPSW caps = {};
        // Stopping at the first failing id keeps the registered ids consecutive from 0. ReadWinMM
        // needs that, as it derives the id from the pad's place in the table.
        if (WinAPI.joyGetDevCapsW == nullptr || WinAPI.joyGetDevCapsW(id, &caps, sizeof(caps)) != JOYERR_NOERROR) break;
        PAD_RECORD& pad = s.Pads[s.PadCount];
        memset(&pad, 0, sizeof(pad));
        pad.XInputUser = -1;
        // Kept for ReadWinMM, which uses the flags to tell which of the optional axes and the hat
        // exist.
        pad.WinMMCaps = caps.wCaps;
        Input_TakeDefaultDeadZone(&pad);
        pad.ButtonCount = static_cast<int>(caps.wNumButtons);
        s.PadCount++;
    }
}

BOOL CALLBACK EnumPadDevice(const DIDEVICEINSTANCEW* instance, void*)
{
    return Input_Platform_OnEnumPadDevice(instance);
}

// WinMM positions 0..65535 with the dead zone h = n / 2 around the centre.
int ConvertWinMMAxis(DWORD v, int deadZone)
{
    // Example with deadZone 16384: h is 8192, leaving 24576 steps on each side. A position of
    // 12288 gives -((32768 - 8192 - 12288) * 1000 / 24576) = -500, and 24576 to 40960 give 0.
    uint32_t h = static_cast<uint32_t>(deadZone) * 32768 / 65536;
    if (v == 0) return -1000;
    if (v == 32767) return 0;
    // Without this case the top position would miss the limit: with h = 8192 the formula gives
    // 24575 * 1000 / 24576 = 999.
    if (v == 65535) return 1000;
    if (v < 32768 - h) return -static_cast<int>((32768 - h - v) * 1000 / (32768 - h));
    if (v > 32768 + h) return static_cast<int>((v - 32768 - h) * 1000 / (32768 - h));
    return 0;
}

int ConvertXInputStick(int v, int deadZone)
{
    // Example with deadZone 16384: t is 8191, so a stick at 20479 gives (20479 - 8191) * 1000 /
    // (32767 - 8191) = 500.
    int t = static_cast<int>(static_cast<int64_t>(deadZone) * 32767 / 65536);
    // The end positions always give full deflection, even with a dead zone of 65536. There t is
    // 32767, and -32768 would otherwise reach the division by 32767 - t = 0.
    if (v == -32768) return -1000;
    if (v == 32767) return 1000;
    if (v < -t) return -((-v - t) * 1000 / (32767 - t));
    if (v > t) return (v - t) * 1000 / (32767 - t);
    return 0;
}

uint32_t XInputPov(WORD buttons)
{
    // The result is in hundredths of a degree clockwise from up. Opposite directions do not
    // cancel: up with down gives 0, left with right gives 9000, and the order of the tests decides
    // which wins. No direction gives 0xFFFFFFFF.
    int up = buttons & 1, down = buttons & 2, left = buttons & 4, right = buttons & 8;
    if (up && !left && !right) return 0;
    if (up && right) return 4500;
    if (right && !up && !down) return 9000;
    if (right && down) return 13500;
    if (down && !right && !left) return 18000;
    if (down && left) return 22500;
    if (left && !down && !up) return 27000;
    if (left && up) return 31500;
    return 0xFFFFFFFF;
}

void SetPovCentred(PAD_FULL_STATE* state, int from)
{
    for (int i = from; i < 4; i++) state->Pov[i] = 0xFFFFFFFF;
}

int ReadWinMM(int index)
{
    PAD_RECORD& pad = State().Pads[index];
    JOYINFOEX info = {};
    info.dwSize = sizeof(info);
    info.dwFlags = JOY_RETURNALL;
    // Undoes the registration order: with two XInput pads ahead of it, pad 3 is joystick 1.
    UINT joystick = static_cast<UINT>(index - Platform().XInputPadCount);
    if (WinAPI.joyGetPosEx == nullptr || WinAPI.joyGetPosEx(joystick, &info) != JOYERR_NOERROR) {
        memset(&pad.State, 0, sizeof(pad.State));
        // Needed after the memset, because a hat value of 0 means up, not centred.
        SetPovCentred(&pad.State, 0);
        return 0;
    }
    PAD_FULL_STATE& s = pad.State;
    uint32_t caps = pad.WinMMCaps;
    s.X = ConvertWinMMAxis(info.dwXpos, pad.DeadZone);
    s.Y = ConvertWinMMAxis(info.dwYpos, pad.DeadZone);
    // An axis the joystick lacks reads as centred instead of converting a meaningless position. R,
    // U and V are stored as Rz, Rx and Ry.
    s.Z = caps & JOYCAPS_HASZ ? ConvertWinMMAxis(info.dwZpos, pad.DeadZone) : 0;
    s.Rz = caps & JOYCAPS_HASR ? ConvertWinMMAxis(info.dwRpos, pad.DeadZone) : 0;
    s.Rx = caps & JOYCAPS_HASU ? ConvertWinMMAxis(info.dwUpos, pad.DeadZone) : 0;
    s.Ry = caps & JOYCAPS_HASV ? ConvertWinMMAxis(info.dwVpos, pad.DeadZone) : 0;
    // Pressed is 128, the high bit DirectInput uses for a button in DIJOYSTATE, so callers see the
    // same value from each source.
    for (int n = 0; n < 24; n++) s.Buttons[n] = (info.dwButtons >> n) & 1 ? 128 : 0;
    // WinMM reports a centred hat as 0xFFFF, the joystick state uses 0xFFFFFFFF; other angles are
    // hundredths of a degree in both.
    s.Pov[0] = caps & JOYCAPS_HASPOV && info.dwPOV != 0xFFFF ? info.dwPOV : 0xFFFFFFFF;
    SetPovCentred(&s, 1);
    return 0;
}

int ReadXInput(int index)
{
    PAD_RECORD& pad = State().Pads[index];
    XINPUT_STATE state = {};
    XINPUT_GET_STATE_FUNC getState = Platform().XInputGetState;
    if (getState == nullptr || getState(static_cast<DWORD>(pad.XInputUser), &state) != 0) {
        memset(&pad.XInput, 0, sizeof(pad.XInput));
        SetPovCentred(&pad.State, 0);
        return 0;
    }
    const XINPUT_GAMEPAD& g = state.Gamepad;
    // The raw copy keeps XInput's bit order with 0 or 1, while the joystick state uses the order
    // of XInputButtonMasks with 0 or 128. Mask 0x1000 is therefore raw button 12 but state button
    // 0.
    for (int i = 0; i < 16; i++) pad.XInput.Buttons[i] = (g.wButtons >> i) & 1;
    pad.XInput.LeftTrigger = g.bLeftTrigger;
    pad.XInput.RightTrigger = g.bRightTrigger;
    pad.XInput.ThumbLX = g.sThumbLX;
    pad.XInput.ThumbLY = g.sThumbLY;
    pad.XInput.ThumbRX = g.sThumbRX;
    pad.XInput.ThumbRY = g.sThumbRY;
    PAD_FULL_STATE& s = pad.State;
    s.X = ConvertXInputStick(g.sThumbLX, pad.DeadZone);
    // XInput counts up as positive, a DirectInput joystick counts down as positive, so both
    // vertical axes change sign.
    s.Y = -ConvertXInputStick(g.sThumbLY, pad.DeadZone);
    s.Rx = ConvertXInputStick(g.sThumbRX, pad.DeadZone);
    s.Ry = -ConvertXInputStick(g.sThumbRY, pad.DeadZone);
    for (int n = 0; n < 10; n++) s.Buttons[n] = g.wButtons & XInputButtonMasks[n] ? 128 : 0;
    s.Pov[0] = XInputPov(g.wButtons);
    SetPovCentred(&s, 1);
    // Both triggers share the Z axis, left positive and right negative, so equal pulls cancel out.
    // With deadZone 16384, t is 63 and a left trigger of 159 gives 96 * 1000 / 192 = 500. A
    // trigger at or below t adds nothing, which also keeps 255 - t above 0 in the division.
    int t = static_cast<int>(static_cast<int64_t>(pad.DeadZone) * 255 / 65536);
    s.Z = 0;
    if (g.bLeftTrigger > t) s.Z += (g.bLeftTrigger - t) * 1000 / (255 - t);
    if (g.bRightTrigger > t) s.Z -= (g.bRightTrigger - t) * 1000 / (255 - t);
    return 0;
}

// 0 while the pad still stands after the message pass, -1 when the read must give up.
int StillThere(int index)
{
    // Window messages handled here can change the pads or DirectInput itself, so both are checked
    // again afterwards. Callers must fetch device pointers anew after a 0.
    if (System_DispatchWindowMessages() != 0) return -1;
    if (Platform().DirectInput == nullptr || index >= State().PadCount) return -1;
    return 0;
}

int ReadDirectInput(int index)
{
    DIJOYSTATE state;
    IDirectInputDevice8W* device = State().Pads[index].Device;
    if (device == nullptr) return 0;
    device->Poll();
    int read = SUCCEEDED(device->GetDeviceState(sizeof(state), &state));
    // A failed read usually means the device was lost, for instance with the focus under the
    // exclusive level. It is acquired again, if need be at the background level, and read once
    // more.
    if (!read) {
        if (StillThere(index) != 0) return -1;
        device = State().Pads[index].Device;
        if (device == nullptr) return 0;
        HRESULT acquire = device->Acquire();
        if (FAILED(acquire)) {
            device->SetCooperativeLevel(WindowState.MainWindow, COOPERATIVE_BACKGROUND);
            acquire = device->Acquire();
        }
        if (SUCCEEDED(acquire)) {
            if (StillThere(index) != 0) return -1;
            // The message pass may have replaced or released the device, so the earlier pointer
            // must not be used again.
            device = State().Pads[index].Device;
            read = device != nullptr && SUCCEEDED(device->GetDeviceState(sizeof(state), &state));
        }
    }
    PAD_RECORD& pad = State().Pads[index];
    // The assertion covers the size alone; the memcpy below also needs the fields in DIJOYSTATE
    // order. When no read succeeded, the previous state is kept.
    static_assert(sizeof(PAD_FULL_STATE) == sizeof(DIJOYSTATE), "the full state is a DIJOYSTATE");
    if (read) memcpy(&pad.State, &state, sizeof(state));
    // The event resets only by hand. Left signalled, it would make each later poll count as fresh
    // and defeat the check on the poll time.
    if (pad.Event != nullptr && WinAPI.WaitForSingleObject(pad.Event, 0) == WAIT_OBJECT_0) WinAPI.ResetEvent(pad.Event);
    return 0;
}

void SendXInput(PAD_RECORD& pad, int left, int right, int now)
{
    XINPUT_SET_STATE_FUNC setState = Platform().XInputSetState;
    if (setState == nullptr) return;
    // Scales a strength of 0 to 10000 to the full WORD range: 10000 gives 65535, 5000 gives 32767.
    XINPUT_VIBRATION vibration = {static_cast<WORD>(static_cast<int64_t>(left) * 65535 / 10000),
                                  static_cast<WORD>(static_cast<int64_t>(right) * 65535 / 10000)};
    setState(static_cast<DWORD>(pad.XInputUser), &vibration);
    // One call drives both motors, so slot 0 carries the send time for the pair.
    pad.Motors[0].LastSendTime = now;
}

void ApplyXInputVibration(PAD_RECORD& pad, const int* v, int now, int sending, int background)
{
    // More than 1000 ms since the last send counts as a change, which repeats the current strength
    // even when nothing moved.
    int due = now - pad.Motors[0].LastSendTime > 1000;
    int changed = 0;
    for (int m = 0; m < 2; m++) {
        PAD_MOTOR_SLOT& motor = pad.Motors[m];
        int target = sending ? v[m] : 0;
        if (target != motor.LastSentPower || due) changed = 1;
        motor.LastSentPower = target;
        motor.LastSentPlaying = sending ? motor.Playing : 0;
    }
    // Running in the background sends on each call; otherwise only a change or the refresh does.
    // When sending is off, zeros go out on the change and again at each refresh, so the pad falls
    // silent.
    if (sending && (changed || background)) SendXInput(pad, v[0], v[1], now);
    if (!sending && changed) SendXInput(pad, 0, 0, now);
}

void SetMagnitude(IDirectInputEffect* effect, int magnitude, DWORD flags)
{
    LONG value = magnitude;
    DIEFFECT parameters = {};
    parameters.dwSize = sizeof(parameters);
    parameters.dwFlags = DIEFF_CARTESIAN | DIEFF_OBJECTOFFSETS;
    parameters.cbTypeSpecificParams = sizeof(value);
    parameters.lpvTypeSpecificParams = &value;
    effect->SetParameters(&parameters, flags);
}

void ApplyEffect(PAD_MOTOR_SLOT& motor, int v, int now, int active)
{
    int due = now - motor.LastSendTime > 1000;
    if (!active) {
        // An inactive window returns early only if the motor was already sent strength 0 and is
        // not marked as playing. Otherwise it is stopped and zeroed now, and this repeats once
        // more than a second has passed.
        if (motor.LastSentPower == 0 && motor.LastSentPlaying != 1 && !due) return;
        if (motor.LastSentPlaying == 1 || due) motor.Effect->Stop();
        if (motor.LastSentPower != 0 || due) SetMagnitude(motor.Effect, 0, DIEP_TYPESPECIFICPARAMS);
        motor.LastSentPower = 0;
        motor.LastSentPlaying = 0;
        motor.LastSendTime = now;
        return;
    }
    int on = v >= 1;
    if (v == motor.LastSentPower && on == motor.LastSentPlaying && !due) return;
    int newPower = v != motor.LastSentPower || due;
    if (!on) {
        if (motor.LastSentPlaying == 1 || due) motor.Effect->Stop();
        if (newPower) SetMagnitude(motor.Effect, v, DIEP_TYPESPECIFICPARAMS);
    } else if (motor.LastSentPlaying == 1) {
        // A running effect takes the new strength through DIEP_START in the same call, without a
        // separate Start.
        if (newPower) SetMagnitude(motor.Effect, v, DIEP_START | DIEP_TYPESPECIFICPARAMS);
    } else {
        // The strength is set before Start, so the effect does not begin with the previous one.
        if (newPower) SetMagnitude(motor.Effect, v, DIEP_TYPESPECIFICPARAMS);
        motor.Effect->Start(INFINITE, 0);
    }
    motor.LastSentPower = v;
    motor.LastSentPlaying = motor.Playing;
    motor.LastSendTime = now;
}

} // namespace

int Input_Platform_SetupPads()
{
    INPUT_STATE& s = State();
    INPUT_PLATFORM_STATE& p = Platform();
    // DirectInput is wanted but has not been created, so nothing can be set up; the existing pads
    // are left as they are.
    if (!p.DirectInputOff && p.DirectInput == nullptr) return -1;
    // Registration clears each record with memset, which would lose the device, effect and event
    // still stored in it.
    Input_ReleasePads();
    Log_AddTextW(L"ジョイパッドの初期化... \n");
    Log_IndentIncrease();
    s.PadCount = 0;
    p.XInputPadCount = 0;
    // Must run before the other sources: the DirectInput callback drops an XInput controller only
    // if an XInput pad is already registered, and ReadWinMM counts from the end of the XInput
    // pads.
    RegisterXInputPads();
    if (p.DirectInput != nullptr) {
        Log_AddFormatW(L"DirectInput 対応ジョイパッドの列挙を開始します");
        Log_IndentIncrease();
        p.DirectInput->EnumDevices(DI8DEVCLASS_GAMECTRL, EnumPadDevice, nullptr, DIEDFL_ATTACHEDONLY);
        Log_IndentDecrease();
        Log_AddFormatW(L"DirectInput 対応ジョイパッドの列挙終了");
    } else {
        // Without DirectInput the WinMM joysticks follow the XInput controllers, here and not only at
        // start-up, so that a re-registration after a device change keeps them.
        RegisterWinMMPads();
    }
    Log_IndentDecrease();
    return 0;
}

// 1 goes on with the enumeration, 0 stops it at 16 pads.
int Input_Platform_OnEnumPadDevice(const DIDEVICEINSTANCEW* instance)
{
    INPUT_STATE& s = State();
    // The record used below is the first free one. PadCount grows only at the end, so a device
    // that fails on the way leaves its place to the next.
    if (s.PadCount >= PAD_MAX) return 0;
    PAD_RECORD& pad = s.Pads[s.PadCount];
    memset(&pad, 0, sizeof(pad));
    Log_AddFormatW(L"DirectInput 対応入力装置を検出しました");
    Log_IndentIncrease();
    Log_IndentIncrease();
    LogGuid(L"Device Product GUID  ", instance->guidProduct);
    LogGuid(L"Device Instance GUID ", instance->guidInstance);
    Log_IndentDecrease();
    pad.XInputUser = -1;
    Log_AddTextW(L"DirectInputDevice8 の作成... ");
    IDirectInputDevice8W* device = nullptr;
    HRESULT created = Platform().DirectInput->CreateDevice(instance->guidInstance, &device, nullptr);
    if (FAILED(created) || device == nullptr) {
        Log_AddFormatW(L"失敗 Error Code :0x%08x", static_cast<unsigned int>(created));
        Log_IndentDecrease();
        Log_AddFormatW(L"検出した DirectInput 対応入力装置の初期化を中断します");
        return 1;
    }
    Log_AddTextW(L"成功\n");
    HANDLE event = nullptr;
    int ok = 1;
    DIDEVICEINSTANCEW info = {};
    info.dwSize = sizeof(info);
    Log_AddTextW(L"DirectInputDevice の情報を取得します... ");
    HRESULT got = device->GetDeviceInfo(&info);
    if (FAILED(got)) {
        Log_AddFormatW(L"失敗 ErrorCode :%08x", static_cast<unsigned int>(got));
        ok = 0;
    } else {
        Log_AddTextW(L"成功\n");
        memcpy(pad.InstanceName, info.tszInstanceName, sizeof(pad.InstanceName));
        memcpy(pad.ProductName, info.tszProductName, sizeof(pad.ProductName));
        pad.InstanceName[PAD_NAME_UNITS - 1] = 0;
        pad.ProductName[PAD_NAME_UNITS - 1] = 0;
        Log_IndentIncrease();
        Log_AddFormat(L"Device Product Name  : %s", pad.ProductName);
        Log_AddFormat(L"Device Instance Name : %s", pad.InstanceName);
        Log_IndentDecrease();
    }
    // XInput already reads an XInput controller.
    if (ok && !Platform().SkipXInputCheck && IsXInputController(pad, info) && HasXInputPad()) ok = 0;
    // Configuration and connection run in this order and stop at the first failure. The device and
    // event stay in local variables until both succeed, while the effects are already stored in
    // the record.
    if (ok) ok = ConfigureDevice(device, &pad) == 0;
    if (ok) ok = ConnectDevice(device, &event) == 0;
    if (!ok) {
        Log_IndentDecrease();
        Log_AddFormatW(L"検出した DirectInput 対応入力装置の初期化を中断します");
        // Effects are released before the device that made them, and the event is detached before
        // its handle is closed. Returning 1 continues the enumeration, so one bad device does not
        // hide the others.
        ReleaseEffects(&pad);
        if (event != nullptr) {
            device->SetEventNotification(nullptr);
            WinAPI.CloseHandle(event);
        }
        device->Release();
        memset(&pad, 0, sizeof(pad));
        return 1;
    }
    pad.Event = event;
    pad.Device = device;
    memset(&pad.State, 0, sizeof(pad.State));
    Log_AddFormatW(L"検出した DirectInput 対応入力装置を入力ナンバー %d で登録します", s.PadCount);
    s.PadCount++;
    Log_IndentDecrease();
    Log_AddTextW(L"検出した DirectInput 対応入力装置の初期化は正常に終了しました\n");
    return s.PadCount < PAD_MAX ? 1 : 0;
}

// Looks for a Win32_PNPEntity whose device id carries "IG_" and the controller's vendor and product.
int Input_Platform_IsXInputDeviceByWmi(DWORD productField)
{
    WMI_QUERY q = {};
    // COM may already run on this thread in another mode. The call then fails, but COM stays
    // usable, so the lookup goes on and merely skips the matching CoUninitialize.
    q.ComStarted = SUCCEEDED(WinAPI.CoInitializeEx(nullptr, COINIT_MULTITHREADED));
    void* locator = nullptr;
    int match = 0;
    if (SUCCEEDED(WinAPI.CoCreateInstance(WBEM_LOCATOR_CLASS, nullptr, CLSCTX_INPROC_SERVER, __uuidof(IWbemLocator),
                                          &locator))) {
        q.Locator = static_cast<IWbemLocator*>(locator);
    }
    q.Namespace = WinAPI.SysAllocString(L"\\\\.\\root\\cimv2");
    q.ClassName = WinAPI.SysAllocString(L"Win32_PNPEntity");
    q.Property = WinAPI.SysAllocString(L"DeviceID");
    // Each step needs the one before it, and a failure at any point leaves match at 0, meaning not
    // an XInput device. The proxy settings let WMI act under the caller's identity for the queries
    // that follow.
    if (q.Locator != nullptr && q.Namespace != nullptr && q.ClassName != nullptr && q.Property != nullptr &&
        SUCCEEDED(q.Locator->ConnectServer(q.Namespace, nullptr, nullptr, nullptr, 0, nullptr, nullptr, &q.Services)) &&
        q.Services != nullptr &&
        SUCCEEDED(WinAPI.CoSetProxyBlanket(q.Services, RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr,
                                           RPC_C_AUTHN_LEVEL_CALL, RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE))) {
        match = SearchPnpEntities(q.Services, q.ClassName, q.Property, productField);
    }
    CloseWmiQuery(&q);
    return match;
}

int Input_Platform_ReleasePads()
{
    INPUT_STATE& s = State();
    for (int i = 0; i < s.PadCount; i++) {
        PAD_RECORD& pad = s.Pads[i];
        if (pad.Device != nullptr) {
            // Unacquiring comes first because the event can be detached only from an unacquired
            // device. The event handle is closed last, when the device no longer refers to it.
            pad.Device->Unacquire();
            pad.Device->SetEventNotification(nullptr);
            ReleaseEffects(&pad);
            pad.Device->Release();
            if (pad.Event != nullptr) WinAPI.CloseHandle(pad.Event);
        }
        memset(&pad, 0, sizeof(pad));
    }
    s.PadCount = 0;
    return 0;
}

int Input_Platform_ApplyDeadZone(PAD_RECORD* pad)
{
    // XInput and WinMM pads apply DeadZone in their conversions on each read, so only a
    // DirectInput device has to be told about a new value.
    if (pad->Device != nullptr) SetDeadZoneProperties(pad->Device, pad->DeadZone, 0);
    return 0;
}

int Input_Platform_GetPadControllerKind(int id)
{
    // Ids count from 1 and may carry the bit 0x1000, which is ignored: 2 and 0x1002 both give
    // index 1. Id 0 gives -1 and is rejected.
    int index = (id & ~0x1000) - 1;
    if (index < 0 || index >= State().PadCount) return -1;
    const PAD_RECORD& pad = State().Pads[index];
    if (pad.XInputUser >= 0) return 2;
    // XInput pads are always kind 2. A pad without a DirectInput device, such as a WinMM joystick,
    // gives -1, while a device that is unlisted or cannot be queried gives 0.
    if (pad.Device == nullptr) return -1;
    DIDEVICEINSTANCEW info = {};
    info.dwSize = sizeof(info);
    if (FAILED(pad.Device->GetDeviceInfo(&info))) return 0;
    for (const CONTROLLER_KIND& kind : ControllerKinds) {
        GUID product = ProductGuid(kind.Vendor, kind.Product);
        if (memcmp(&product, &info.guidProduct, sizeof(GUID)) == 0) return kind.Kind;
    }
    return 0;
}

int Input_Platform_IsXInputPad(int id)
{
    int index = (id & ~0x1000) - 1;
    return index >= 0 && index < State().PadCount && State().Pads[index].XInputUser >= 0 ? 1 : 0;
}

int Input_Platform_GetPadGuids(int index, GUID* instance, GUID* product)
{
    DIDEVICEINSTANCEW info = {};
    info.dwSize = sizeof(info);
    // The index must belong to a pad with a DirectInput device; XInput and WinMM pads have none.
    // Either output pointer may be null when that GUID is not wanted.
    if (FAILED(State().Pads[index].Device->GetDeviceInfo(&info))) return -1;
    if (instance != nullptr) *instance = info.guidInstance;
    if (product != nullptr) *product = info.guidProduct;
    return 0;
}

// Each pad is read at most once per timeGetTime value (a DirectInput pad also when its event fired).
int Input_Platform_PollPad(int index)
{
    INPUT_STATE& s = State();
    if (index >= s.PadCount) return 0;
    PAD_RECORD& pad = s.Pads[index];
    WinAPI_EnsureLoaded();
    uint32_t now = WinAPI.timeGetTime();
    int direct = pad.XInputUser < 0 && !Platform().WinMMMode;
    // The event lets a DirectInput pad be read again within the same millisecond if it has
    // changed. XInput and WinMM pads have no event and depend on the time alone.
    int fresh = direct && pad.Event != nullptr && WinAPI.WaitForSingleObject(pad.Event, 0) == WAIT_OBJECT_0;
    if (now == pad.LastPollTime && !fresh) return 0;
    pad.LastPollTime = now;
    // The order matters in WinMM mode, where XInput pads are still read through XInput and only
    // the rest as joysticks.
    if (pad.XInputUser >= 0) return ReadXInput(index);
    if (Platform().WinMMMode) return ReadWinMM(index);
    return ReadDirectInput(index);
}

// Sends on a change and refreshes at least once a second; XInput pads every
// call while running in the background.
int Input_Platform_ApplyPadVibration()
{
    INPUT_STATE& s = State();
    if (!Platform().DirectInputOff && Platform().DirectInput == nullptr) return 0;
    int now = System_GetMillisecondClock();
    int background = Window_GetRunInBackground();
    int active = WindowState.Active;
    for (int i = 0; i < s.PadCount; i++) {
        PAD_RECORD& pad = s.Pads[i];
        int v[2];
        // A motor that is not playing counts as strength 0, whatever its stored Power, so both
        // senders need to look at just one number.
        for (int m = 0; m < 2; m++) v[m] = pad.Motors[m].Playing ? pad.Motors[m].Power : 0;
        if (pad.XInputUser >= 0) {
            // XInput pads keep vibrating in an inactive window if the program runs in the
            // background. DirectInput effects below depend on the active window alone.
            ApplyXInputVibration(pad, v, now, active || background, background);
            continue;
        }
        if (pad.Device == nullptr) continue;
        for (int m = 0; m < 2; m++) {
            if (pad.Motors[m].Effect != nullptr) ApplyEffect(pad.Motors[m], v[m], now, active);
        }
    }
    return 0;
}

} // namespace Harvo
