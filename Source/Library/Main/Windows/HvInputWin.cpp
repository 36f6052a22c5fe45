// Input devices, Windows half: start-up and shut-down of XInput and of
// DirectInput 8 with its mouse and keyboard (or the WinMM joysticks), the
// keyboard refresh in device and default mode, the mouse buttons, the layer's
// settings and the table between virtual keys and key codes. Works on
// INPUT_STATE; the pads themselves live in HvInputPadWin.
// Calls: HvSystemWin, HvWinAPIWrap, ../HvInput, ../HvInputPad; reads the
// records of HvWindow.
#include "HvInputDevice.h"

#include "../HvLog.h"
#include "../HvSystem.h"
#include "../HvWindow.h"
#include "HvWinAPI.h"
#include "HvWinAPIWrap.h"

#include <cstring>

namespace Harvo {

namespace {

struct KEY_PAIR {
    uint16_t VirtualKey;
    uint16_t KeyCode;
};

const KEY_PAIR KeyTable[] = {
    {65, 30}, {66, 48}, {67, 46}, {68, 32}, {69, 18}, {70, 33}, {71, 34}, {72, 35}, {73, 23}, {74, 36},
    {75, 37}, {76, 38}, {77, 50}, {78, 49}, {79, 24}, {80, 25}, {81, 16}, {82, 19}, {83, 31}, {84, 20},
    {85, 22}, {86, 47}, {87, 17}, {88, 45}, {89, 21}, {90, 44},
    {48, 11}, {49, 2}, {50, 3}, {51, 4}, {52, 5}, {53, 6}, {54, 7}, {55, 8}, {56, 9}, {57, 10},
    {37, 203}, {38, 200}, {39, 205}, {40, 208},
    {187, 39}, {186, 146}, {219, 26}, {221, 27}, {192, 145}, {226, 43}, {188, 51}, {222, 144}, {223, 41},
    {189, 12}, {220, 125}, {190, 52}, {191, 53},
    {46, 211}, {27, 1}, {32, 57}, {8, 14}, {9, 15}, {13, 28},
    {144, 69}, {96, 82}, {97, 79}, {98, 80}, {99, 81}, {100, 75}, {101, 76}, {102, 77}, {103, 71}, {104, 72},
    {105, 73}, {106, 55}, {107, 78}, {109, 74}, {110, 83}, {111, 181}, {13, 156},
    {160, 42}, {161, 54}, {162, 29}, {163, 157},
    {33, 201}, {34, 209}, {35, 207}, {36, 199}, {45, 210},
    {164, 56}, {165, 184}, {145, 70}, {93, 221}, {20, 58}, {44, 183}, {19, 197}, {91, 219}, {92, 220},
    {244, 148}, {28, 121}, {29, 123}, {242, 112},
    {112, 59}, {113, 60}, {114, 61}, {115, 62}, {116, 63}, {117, 64}, {118, 65}, {119, 66}, {120, 67},
    {121, 68}, {122, 87}, {123, 88},
};
static_assert(sizeof(KeyTable) / sizeof(KeyTable[0]) == 110, "the key table holds 110 rows");

constexpr DWORD OPTIONAL_OBJECT = DIDFT_OPTIONAL;

// Object lists of the three data formats, built once.
struct DATA_FORMAT_OBJECTS {
    DIOBJECTDATAFORMAT Keyboard[256];
    DIOBJECTDATAFORMAT Mouse[11];
    DIOBJECTDATAFORMAT Joystick[44];
    DATA_FORMAT_OBJECTS();
};

DATA_FORMAT_OBJECTS::DATA_FORMAT_OBJECTS()
{
    for (DWORD i = 0; i < 256; i++) {
        Keyboard[i] = {&GUID_Key, i, OPTIONAL_OBJECT | DIDFT_BUTTON | DIDFT_MAKEINSTANCE(i), 0};
    }
    const GUID* mouseAxes[3] = {&GUID_XAxis, &GUID_YAxis, &GUID_ZAxis};
    for (DWORD i = 0; i < 3; i++) {
        Mouse[i] = {mouseAxes[i], i * 4, (i == 2 ? OPTIONAL_OBJECT : 0) | DIDFT_AXIS | DIDFT_ANYINSTANCE, 0};
    }
    for (DWORD i = 0; i < 8; i++) {
        Mouse[3 + i] = {nullptr, 12 + i, (i >= 2 ? OPTIONAL_OBJECT : 0) | DIDFT_BUTTON | DIDFT_ANYINSTANCE, 0};
    }
    const GUID* axes[8] = {&GUID_XAxis, &GUID_YAxis, &GUID_ZAxis, &GUID_RxAxis,
                           &GUID_RyAxis, &GUID_RzAxis, &GUID_Slider, &GUID_Slider};
    for (DWORD i = 0; i < 8; i++) {
        Joystick[i] = {axes[i], i * 4, OPTIONAL_OBJECT | DIDFT_AXIS | DIDFT_ANYINSTANCE, DIDOI_ASPECTPOSITION};
    }
    for (DWORD i = 0; i < 4; i++) Joystick[8 + i] = {&GUID_POV, 32 + i * 4, OPTIONAL_OBJECT | DIDFT_POV | DIDFT_ANYINSTANCE, 0};
    for (DWORD i = 0; i < 32; i++) {
        Joystick[12 + i] = {nullptr, 48 + i, OPTIONAL_OBJECT | DIDFT_BUTTON | DIDFT_ANYINSTANCE, 0};
    }
}

DATA_FORMAT_OBJECTS FormatObjects;

// Settings and long-lived values that survive the clearing of INPUT_STATE at start-up.
struct KEPT_SETTINGS {
    int Started, PadBackgroundShared, KeyAssignmentMade;
    int DefaultDeadZoneSet, DefaultDeadZone;
    double DefaultDeadZoneFraction;
    int XInputOff, DirectInputOff, DirectInputEverywhere, SkipXInputCheck, MouseWhileInactive;
    int NoKeyboardDevice, KeyboardExclusive;
};

int StartupReentry;

int IsVistaOrLater()
{
    return WindowState.Settings.SystemVersion > 263;
}

// DirectInput reads the keyboard and mouse on request, and always on Windows XP or older.
int DevicesWanted()
{
    return InputState.Platform.DirectInputEverywhere || WindowState.Settings.SystemVersion < 264;
}

void ClearKeepingSettings()
{
    INPUT_STATE& s = InputState;
    INPUT_PLATFORM_STATE& p = s.Platform;
    KEPT_SETTINGS kept = {s.Started, s.PadBackgroundShared, s.KeyAssignmentMade, s.DefaultDeadZoneSet,
                          s.DefaultDeadZone, s.DefaultDeadZoneFraction, p.XInputOff, p.DirectInputOff,
                          p.DirectInputEverywhere, p.SkipXInputCheck, p.MouseWhileInactive, p.NoKeyboardDevice,
                          p.KeyboardExclusive};
    KEY_ASSIGNMENT_TABLE keys = s.KeyAssignment;
    memset(&s, 0, sizeof(s));
    s.KeyAssignment = keys;
    s.Started = kept.Started;
    s.PadBackgroundShared = kept.PadBackgroundShared;
    s.KeyAssignmentMade = kept.KeyAssignmentMade;
    s.DefaultDeadZoneSet = kept.DefaultDeadZoneSet;
    s.DefaultDeadZone = kept.DefaultDeadZone;
    s.DefaultDeadZoneFraction = kept.DefaultDeadZoneFraction;
    p.XInputOff = kept.XInputOff;
    p.DirectInputOff = kept.DirectInputOff;
    p.DirectInputEverywhere = kept.DirectInputEverywhere;
    p.SkipXInputCheck = kept.SkipXInputCheck;
    p.MouseWhileInactive = kept.MouseWhileInactive;
    p.NoKeyboardDevice = kept.NoKeyboardDevice;
    p.KeyboardExclusive = kept.KeyboardExclusive;
}

template <typename T>
T LoadXInputEntry(const char* name)
{
    return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(InputState.Platform.XInputLibrary, name)));
}

typedef BOOL(WINAPI* GET_MODULE_HANDLE_EX_FUNC)(DWORD flags, const wchar_t* name, HMODULE* module);

// Some XInput implementations keep a thread of their own running after
// FreeLibrary; pinned, the library stays mapped for the life of the process.
void PinXInput(HMODULE library)
{
    if (WinAPI.Kernel32Module == nullptr) return;
    GET_MODULE_HANDLE_EX_FUNC getModule = reinterpret_cast<GET_MODULE_HANDLE_EX_FUNC>(
        reinterpret_cast<void*>(GetProcAddress(WinAPI.Kernel32Module, "GetModuleHandleExW")));
    HMODULE pinned = nullptr;
    if (getModule != nullptr) {
        getModule(GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                  reinterpret_cast<const wchar_t*>(library), &pinned);
    }
}

void LoadXInput()
{
    INPUT_PLATFORM_STATE& p = InputState.Platform;
    Log_AddTextW(L"XInput DLL の読み込み中... ");
    static const wchar_t* const Names[] = {L"xinput1_4.dll", L"xinput1_3.dll", L"xinput9_1_0.dll"};
    for (const wchar_t* name : Names) {
        p.XInputLibrary = LoadLibraryW(name);
        if (p.XInputLibrary != nullptr) break;
    }
    if (p.XInputLibrary == nullptr) {
        Log_AddTextW(L"失敗、XInputは使用しません\n");
        return;
    }
    Log_AddTextW(L"成功\n");
    PinXInput(p.XInputLibrary);
    p.XInputGetState = LoadXInputEntry<XINPUT_GET_STATE_FUNC>("XInputGetState");
    p.XInputSetState = LoadXInputEntry<XINPUT_SET_STATE_FUNC>("XInputSetState");
}

void FreeXInput()
{
    INPUT_PLATFORM_STATE& p = InputState.Platform;
    if (p.XInputLibrary != nullptr) FreeLibrary(p.XInputLibrary);
    p.XInputLibrary = nullptr;
    p.XInputGetState = nullptr;
    p.XInputSetState = nullptr;
}

// 0 when DirectInput 8 was created and initialised.
int CreateDirectInput()
{
    INPUT_PLATFORM_STATE& p = InputState.Platform;
    Log_AddTextW(L"DirectInput関係初期化処理\n");
    Log_IndentIncrease();
    Log_AddTextW(L"DirectInput8 の取得を試みます...");
    void* object = nullptr;
    if (WinAPI.CoCreateInstance == nullptr ||
        FAILED(WinAPI.CoCreateInstance(CLSID_DirectInput8, nullptr, CLSCTX_INPROC_SERVER, IID_IDirectInput8W,
                                       &object)) ||
        object == nullptr) {
        Log_AddTextW(L"取得に失敗。");
    } else {
        Log_AddTextW(L"成功\n");
        Log_IndentIncrease();
        Log_AddTextW(L"引き続き初期化処理... ");
        p.DirectInput = static_cast<IDirectInput8W*>(object);
        if (SUCCEEDED(p.DirectInput->Initialize(GetModuleHandle_Wrap(nullptr), 0x0800))) {
            Log_AddTextW(L"初期化成功\n");
            Log_IndentDecrease();
            return 0;
        }
        Log_AddTextW(L"初期化に失敗。");
        p.DirectInput->Release();
        p.DirectInput = nullptr;
        Log_IndentDecrease();
    }
    Log_AddTextW(L"DirectInput を使用しません。\n");
    Log_IndentDecrease();
    p.DirectInputOff = 1;
    return -1;
}

void ReleaseDevice(IDirectInputDevice8W** device)
{
    if (*device == nullptr) return;
    (*device)->Release();
    *device = nullptr;
}

void CreateMouse()
{
    INPUT_PLATFORM_STATE& p = InputState.Platform;
    HWND window = WindowState.MainWindow;
    Log_AddTextW(L"マウスデバイスの初期化... ");
    if (SUCCEEDED(p.DirectInput->CreateDevice(GUID_SysMouse, &p.Mouse, nullptr)) && p.Mouse != nullptr) {
        if (SUCCEEDED(p.Mouse->SetDataFormat(&InputMouseFormat)) &&
            SUCCEEDED(p.Mouse->SetCooperativeLevel(window, COOPERATIVE_BACKGROUND))) {
            Log_AddTextW(L"初期化成功\n");
        } else {
            ReleaseDevice(&p.Mouse);
        }
    } else {
        p.Mouse = nullptr;
    }
    if (p.Mouse == nullptr) Log_AddTextW(L"マウスデバイスの取得に失敗しました\n");
    InputState.LastKeyboardRefresh = WinAPI.timeGetTime();
}

// Buffered, with a notification event; exclusive when asked and possible.
int SetupKeyboard(IDirectInputDevice8W* keyboard)
{
    INPUT_PLATFORM_STATE& p = InputState.Platform;
    HWND window = WindowState.MainWindow;
    if (FAILED(keyboard->SetDataFormat(&InputKeyboardFormat))) return -1;
    HRESULT level = E_FAIL;
    if (p.KeyboardExclusive) level = keyboard->SetCooperativeLevel(window, COOPERATIVE_EXCLUSIVE);
    if (FAILED(level)) level = keyboard->SetCooperativeLevel(window, COOPERATIVE_BACKGROUND);
    if (FAILED(level)) return -1;
    DIPROPDWORD buffer = {};
    buffer.diph.dwSize = sizeof(buffer);
    buffer.diph.dwHeaderSize = sizeof(buffer.diph);
    buffer.diph.dwHow = DIPH_DEVICE;
    buffer.dwData = 100;
    if (FAILED(keyboard->SetProperty(DIPROP_BUFFERSIZE, &buffer.diph))) {
        Log_AddTextW(L"キーボードのプロパティ設定に失敗しました\n");
    }
    p.KeyboardEvent = WinAPI.CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HRESULT notify = p.KeyboardEvent != nullptr ? keyboard->SetEventNotification(p.KeyboardEvent) : E_FAIL;
    if (notify != DI_OK && notify != DI_POLLEDDEVICE) {
        Log_AddTextW(L"キーボードイベントのセットアップが失敗しました\n");
        return -1;
    }
    if (FAILED(keyboard->Acquire()) && FAILED(keyboard->Acquire())) return -1;
    return 0;
}

void CreateKeyboard()
{
    INPUT_PLATFORM_STATE& p = InputState.Platform;
    Log_AddTextW(L"キーボードデバイスの初期化... ");
    IDirectInputDevice8W* keyboard = nullptr;
    if (SUCCEEDED(p.DirectInput->CreateDevice(GUID_SysKeyboard, &keyboard, nullptr)) && keyboard != nullptr) {
        if (SetupKeyboard(keyboard) == 0) {
            p.Keyboard = keyboard;
            Log_AddTextW(L"初期化成功\n");
        } else {
            keyboard->Release();
            if (p.KeyboardEvent != nullptr) WinAPI.CloseHandle(p.KeyboardEvent);
            p.KeyboardEvent = nullptr;
        }
    }
    if (p.Keyboard == nullptr) Log_AddTextW(L"キーボードデバイスの取得に失敗しました\n");
    InputState.LastKeyboardRefresh = WinAPI.timeGetTime();
}

void StartDirectInputDevices()
{
    System_DispatchWindowMessages();
    Input_SetupPads();
    CreateMouse();
    if (!InputState.Platform.NoKeyboardDevice) CreateKeyboard();
    Log_IndentDecrease();
    Log_AddTextW(L"DirectInput 関連の初期化は正常に終了しました\n");
}

void RegisterWinMMJoysticks()
{
    INPUT_STATE& s = InputState;
    Log_IndentIncrease();
    System_DispatchWindowMessages();
    // The pad registration takes the WinMM joysticks after the XInput controllers.
    Input_SetupPads();
    Log_AddFormatW(L"パッドの数は %d 個です\n", s.PadCount);
    Log_IndentDecrease();
    s.Platform.WinMMMode = 1;
    Log_AddTextW(L"入力関連の初期化をしました\n");
}

int KeyboardDeviceMode()
{
    const INPUT_PLATFORM_STATE& p = InputState.Platform;
    return p.DirectInput != nullptr && !p.NoKeyboardDevice && p.Keyboard != nullptr && DevicesWanted();
}

int EventSignalled(HANDLE event)
{
    return event != nullptr && WinAPI.WaitForSingleObject(event, 0) == WAIT_OBJECT_0;
}

int ReadDevice(IDirectInputDevice8W* device, DWORD size, void* data)
{
    if (SUCCEEDED(device->GetDeviceState(size, data))) return 0;
    if (FAILED(device->Acquire())) return -1;
    return SUCCEEDED(device->GetDeviceState(size, data)) ? 0 : -1;
}

int RefreshFromDevice(int processMessages)
{
    INPUT_STATE& s = InputState;
    INPUT_PLATFORM_STATE& p = s.Platform;
    uint32_t now = WinAPI.timeGetTime();
    if (now == s.LastKeyboardRefresh && !EventSignalled(p.KeyboardEvent)) return 0;
    if (processMessages && System_DispatchWindowMessages() != 0) return 0;
    if (p.DirectInput == nullptr || p.Keyboard == nullptr) return 0;
    if (ReadDevice(p.Keyboard, sizeof(s.KeyboardState), s.KeyboardState) != 0) return 0;
    s.LastKeyboardRefresh = now;
    if (EventSignalled(p.KeyboardEvent)) WinAPI.ResetEvent(p.KeyboardEvent);
    BYTE keys[256] = {};
    WinAPI.GetKeyboardState(keys);
    s.KeyboardState[54] = keys[VK_RSHIFT];
    return 1;
}

int RefreshFromKeyState(int processMessages)
{
    INPUT_STATE& s = InputState;
    if (WinAPI.GetCurrentThreadId() != WindowState.MainThreadId) return 0;
    uint32_t now = WinAPI.timeGetTime();
    if (now == s.LastKeyboardRefresh) return 0;
    s.LastKeyboardRefresh = now;
    if (processMessages && System_DispatchWindowMessages() != 0) return 0;
    BYTE keys[256] = {};
    WinAPI.GetKeyboardState(keys);
    memset(s.KeyboardState, 0, sizeof(s.KeyboardState));
    for (const KEY_PAIR& pair : KeyTable) s.KeyboardState[pair.KeyCode] = keys[pair.VirtualKey];
    s.MouseButtonBytes[0] = (keys[VK_LBUTTON] & 0x80) != 0;
    s.MouseButtonBytes[1] = (keys[VK_RBUTTON] & 0x80) != 0;
    s.MouseButtonBytes[2] = (keys[VK_MBUTTON] & 0x80) != 0;
    if (IsVistaOrLater()) {
        s.MouseButtonBytes[3] = (keys[VK_XBUTTON1] & 0x80) != 0;
        s.MouseButtonBytes[4] = (keys[VK_XBUTTON2] & 0x80) != 0;
    }
    s.MouseBytesValid = 1;
    return 1;
}

int ButtonsFromDevice()
{
    INPUT_STATE& s = InputState;
    DIMOUSESTATE2 state = {};
    if (ReadDevice(s.Platform.Mouse, sizeof(state), &state) != 0) return 0;
    int bits = 0;
    for (int n = 0; n < 8; n++) {
        if (state.rgbButtons[n] & 0x80) bits |= 1 << n;
    }
    s.DeviceWheel += state.lZ;
    return bits;
}

int ButtonsFromKeyState()
{
    const INPUT_STATE& s = InputState;
    Input_UpdateKeyboardState(1);
    int bytes[5] = {};
    if (s.MouseBytesValid) {
        for (int i = 0; i < 5; i++) bytes[i] = s.MouseButtonBytes[i];
    } else {
        BYTE keys[256] = {};
        WinAPI.GetKeyboardState(keys);
        const int virtualKeys[5] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON, VK_XBUTTON1, VK_XBUTTON2};
        for (int i = 0; i < 5; i++) bytes[i] = (keys[virtualKeys[i]] & 0x80) != 0;
    }
    int buttons = (bytes[0] ? 1 : 0) | (bytes[1] ? 2 : 0) | (bytes[2] ? 4 : 0);
    if (IsVistaOrLater()) buttons |= (bytes[3] ? 8 : 0) | (bytes[4] ? 16 : 0);
    return buttons;
}

int Reacquire(IDirectInputDevice8W* device, DWORD level)
{
    device->Unacquire();
    if (FAILED(device->SetCooperativeLevel(WindowState.MainWindow, level)) && level != COOPERATIVE_BACKGROUND) {
        device->SetCooperativeLevel(WindowState.MainWindow, COOPERATIVE_BACKGROUND);
    }
    return device->Acquire();
}

} // namespace

const DIDATAFORMAT InputKeyboardFormat = {sizeof(DIDATAFORMAT), sizeof(DIOBJECTDATAFORMAT), DIDF_RELAXIS, 256, 256,
                                          FormatObjects.Keyboard};
const DIDATAFORMAT InputMouseFormat = {sizeof(DIDATAFORMAT), sizeof(DIOBJECTDATAFORMAT), DIDF_RELAXIS,
                                       sizeof(DIMOUSESTATE2), 11, FormatObjects.Mouse};
const DIDATAFORMAT InputJoystickFormat = {sizeof(DIDATAFORMAT), sizeof(DIOBJECTDATAFORMAT), DIDF_ABSAXIS,
                                          sizeof(DIJOYSTATE), 44, FormatObjects.Joystick};

int Input_LogResult(HRESULT result)
{
    if (result == 0) {
        Log_AddTextW(L"成功\n");
        return 1;
    }
    Log_AddFormatW(L"失敗 Error Code :0x%08x", static_cast<unsigned int>(result));
    return 0;
}

// Always 0: without DirectInput the pads come from WinMM and the keyboard and
// mouse from the Windows key state.
int Input_Platform_Initialize()
{
    INPUT_PLATFORM_STATE& p = InputState.Platform;
    if (p.DirectInput != nullptr || p.WinMMMode || StartupReentry) return 0;
    StartupReentry = 1;
    WinAPI_EnsureLoaded();
    ClearKeepingSettings();
    if (!p.XInputOff) LoadXInput();
    if (!p.DirectInputOff && CreateDirectInput() == 0) {
        StartDirectInputDevices();
    } else {
        RegisterWinMMJoysticks();
    }
    if (!InputState.KeyAssignmentMade) {
        Input_MakeDefaultKeyAssignment();
        InputState.KeyAssignmentMade = 1;
    }
    StartupReentry = 0;
    return 0;
}

int Input_Platform_Terminate()
{
    INPUT_PLATFORM_STATE& p = InputState.Platform;
    if (p.DirectInput == nullptr && !p.WinMMMode) return 0;
    if (p.WinMMMode) {
        Log_AddTextW(L"入力関連の終了処理... 完了\n");
        p.WinMMMode = 0;
        FreeXInput();
        return 0;
    }
    Log_AddTextW(L"DirectInput 関連の終了処理... 完了\n");
    Input_ReleasePads();
    if (p.Keyboard != nullptr) {
        p.Keyboard->SetEventNotification(nullptr);
        p.Keyboard->Unacquire();
        ReleaseDevice(&p.Keyboard);
    }
    if (p.KeyboardEvent != nullptr) WinAPI.CloseHandle(p.KeyboardEvent);
    p.KeyboardEvent = nullptr;
    if (p.Mouse != nullptr) {
        p.Mouse->Unacquire();
        ReleaseDevice(&p.Mouse);
    }
    p.DirectInput->Release();
    p.DirectInput = nullptr;
    FreeXInput();
    return 0;
}

int Input_Platform_UsesDirectInput()
{
    return InputState.Platform.DirectInput != nullptr;
}

int Input_Platform_UpdateKeyboardState(int processMessages)
{
    WinAPI_EnsureLoaded();
    return KeyboardDeviceMode() ? RefreshFromDevice(processMessages) : RefreshFromKeyState(processMessages);
}

int Input_Platform_UsesDirectInputMouse()
{
    const INPUT_PLATFORM_STATE& p = InputState.Platform;
    return p.DirectInput != nullptr && p.Mouse != nullptr && DevicesWanted();
}

int Input_Platform_GetMouseButtons()
{
    WinAPI_EnsureLoaded();
    if (Input_Platform_UsesDirectInputMouse() && (WindowState.Active || InputState.Platform.MouseWhileInactive)) {
        return ButtonsFromDevice();
    }
    return ButtonsFromKeyState();
}

// Pads take the foreground exclusive level while the window is active and may have it.
int Input_ReacquireDevices()
{
    INPUT_STATE& s = InputState;
    if (s.Platform.DirectInput == nullptr) return 0;
    int background = s.PadBackgroundShared || !WindowState.Active;
    for (int i = 0; i < s.PadCount; i++) {
        IDirectInputDevice8W* device = s.Pads[i].Device;
        if (device == nullptr) continue;
        if (FAILED(Reacquire(device, background ? COOPERATIVE_BACKGROUND : COOPERATIVE_EXCLUSIVE))) {
            device->SetCooperativeLevel(WindowState.MainWindow, COOPERATIVE_BACKGROUND);
            device->Acquire();
        }
    }
    if (s.Platform.Keyboard != nullptr) {
        s.Platform.Keyboard->Unacquire();
        s.Platform.Keyboard->Acquire();
    }
    return 0;
}

int Input_ConvertDikToVirtualKey(int keyCode)
{
    for (const KEY_PAIR& pair : KeyTable) {
        if (pair.KeyCode == keyCode) return pair.VirtualKey;
    }
    return 0xFFFF;
}

int Input_ConvertVirtualKeyToDik(int virtualKey)
{
    for (const KEY_PAIR& pair : KeyTable) {
        if (pair.VirtualKey == virtualKey) return pair.KeyCode;
    }
    return 0xFFFF;
}

int SetUseXInput(int flag)
{
    InputState.Platform.XInputOff = flag == 0 ? 1 : 0;
    return 0;
}

int SetUseDirectInput(int flag)
{
    InputState.Platform.DirectInputOff = flag == 0 ? 1 : 0;
    InputState.Platform.DirectInputEverywhere = flag;
    return 0;
}

int SetSkipXInputDeviceCheck(int flag)
{
    InputState.Platform.SkipXInputCheck = flag;
    return 0;
}

int SetMouseReadWhileInactive(int flag)
{
    InputState.Platform.MouseWhileInactive = flag;
    return 0;
}

int SetNoKeyboardDevice(int flag)
{
    InputState.Platform.NoKeyboardDevice = flag != 0 ? 1 : 0;
    return 0;
}

// -1 when the keyboard cannot be acquired again; the setting then stays.
int SetKeyboardExclusive(int flag)
{
    INPUT_PLATFORM_STATE& p = InputState.Platform;
    if (p.Keyboard == nullptr) {
        p.KeyboardExclusive = flag;
        return 0;
    }
    if (flag == p.KeyboardExclusive) return 0;
    p.Keyboard->Unacquire();
    HRESULT level = flag ? p.Keyboard->SetCooperativeLevel(WindowState.MainWindow, COOPERATIVE_EXCLUSIVE) : E_FAIL;
    if (FAILED(level)) p.Keyboard->SetCooperativeLevel(WindowState.MainWindow, COOPERATIVE_BACKGROUND);
    if (FAILED(p.Keyboard->Acquire()) && FAILED(p.Keyboard->Acquire())) {
        Log_AddTextW(L"キーボードデバイスの取得に失敗しました");
        return -1;
    }
    p.KeyboardExclusive = flag;
    return 0;
}

int DiscardKeyboardDeviceBuffer()
{
    IDirectInputDevice8W* keyboard = InputState.Platform.Keyboard;
    if (keyboard == nullptr) return 0;
    for (;;) {
        DIDEVICEOBJECTDATA data[5];
        DWORD count = 5;
        if (FAILED(keyboard->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), data, &count, 0)) || count < 5) break;
    }
    return 0;
}

} // namespace Harvo
