// Input devices: the keyboard, mouse, touch and joypad state polled between
// frames, the mouse-button logs the window procedure fills, and the module's
// start and end. The Windows half (HvInputWin, HvInputPadWin) owns the
// DirectInput, XInput and WinMM devices behind the platform part of the record.
#pragma once

#include "HvCommon.h"
#include "Public/HarvoInput.h"

struct IDirectInput8W;
struct IDirectInputDevice8W;
struct IDirectInputEffect;
struct _XINPUT_STATE;
struct _XINPUT_VIBRATION;

namespace Harvo {

constexpr int MOUSE_LOG_MAX = 64;
constexpr int PAD_MAX = 16;
constexpr int PAD_NAME_UNITS = 260;
constexpr int TOUCH_RING_SIZE = 120;
constexpr int TOUCH_POINT_MAX = 16;
// 0.35 of the axis half-range, as a fraction and in 1/65536.
constexpr int PAD_DEFAULT_DEAD_ZONE = 22937;
constexpr double PAD_DEFAULT_DEAD_ZONE_FRACTION = 0.35;

struct MOUSE_BUTTON_EVENT {
    int Kind;
    int Button;
    int X;
    int Y;
    int Synthetic;
};

struct PAD_MOTOR_SLOT {
    int Playing;
    int Power;
    int Duration;
    int Elapsed;
    int LastClock;
    int LastSendTime;
    int LastSentPlaying;
    int LastSentPower;
    IDirectInputEffect* Effect;
};

struct PAD_RECORD {
    uint32_t LastPollTime;
    PAD_MOTOR_SLOT Motors[2];
    int OwnDeadZone;
    int DeadZone;
    double DeadZoneFraction;
    int ButtonCount;
    PAD_FULL_STATE State;
    PAD_XINPUT_RECORD XInput;
    int XInputUser;
    IDirectInputDevice8W* Device;
    HANDLE Event;
    uint32_t WinMMCaps;
    wchar_t InstanceName[PAD_NAME_UNITS];
    wchar_t ProductName[PAD_NAME_UNITS];
};

// For each pad, per bit of GetPadInputBits, four key codes; 0 or below is no key.
struct KEY_ASSIGNMENT_TABLE {
    int Keys[PAD_MAX][32][4];
};

template <typename T>
struct TOUCH_RING {
    T Entries[TOUCH_RING_SIZE];
    int Count;
    int Start;
};

struct TOUCH_STATE {
    TOUCH_RECORD Current;
    TOUCH_RING<TOUCH_RECORD> Records;
    TOUCH_RING<TOUCH_POINT> Downs;
    TOUCH_RING<TOUCH_POINT> Ups;
};

typedef DWORD(WINAPI* XINPUT_GET_STATE_FUNC)(DWORD user, _XINPUT_STATE* state);
typedef DWORD(WINAPI* XINPUT_SET_STATE_FUNC)(DWORD user, _XINPUT_VIBRATION* vibration);

// The Windows device layer. DirectInput null and WinMMMode 0: not started.
struct INPUT_PLATFORM_STATE {
    HMODULE XInputLibrary;
    XINPUT_GET_STATE_FUNC XInputGetState;
    XINPUT_SET_STATE_FUNC XInputSetState;
    int XInputOff;
    int DirectInputOff;
    int DirectInputEverywhere;
    int SkipXInputCheck;
    int MouseWhileInactive;
    IDirectInput8W* DirectInput;
    // The pads are read through the WinMM joystick functions.
    int WinMMMode;
    int XInputPadCount;
    IDirectInputDevice8W* Mouse;
    IDirectInputDevice8W* Keyboard;
    HANDLE KeyboardEvent;
    int KeyboardExclusive;
    int NoKeyboardDevice;
};

struct INPUT_STATE {
    int Started;
    int PadBackgroundShared;
    uint32_t LastKeyboardRefresh;
    uint8_t KeyboardState[256];
    int KeyAssignmentMade;
    KEY_ASSIGNMENT_TABLE KeyAssignment;
    int MouseBytesValid;
    uint8_t MouseButtonBytes[5];
    int DeviceWheel;
    int ClickLogCount;
    MOUSE_BUTTON_EVENT ClickLog[MOUSE_LOG_MAX];
    int EventLogCount;
    MOUSE_BUTTON_EVENT EventLog[MOUSE_LOG_MAX];
    int LastEventValid[3];
    MOUSE_BUTTON_EVENT LastEvent[3];
    PAD_RECORD Pads[PAD_MAX];
    int PadCount;
    int DefaultDeadZoneSet;
    int DefaultDeadZone;
    double DefaultDeadZoneFraction;
    int F10Flag;
    int MessageKeyFlag2;
    TOUCH_STATE Touch;
    INPUT_PLATFORM_STATE Platform;
};

extern INPUT_STATE InputState;

int Input_Initialize();
int Input_Terminate();
int Input_EnsureStarted();
// 1 when the keyboard state was refreshed, else 0.
int Input_UpdateKeyboardState(int processMessages);
void Input_SetF10KeyFlag();
void Input_ClearF10KeyFlag();
void Input_SetMessageKeyFlag2();
void Input_ClearMessageKeyFlag2();
void Input_AddMouseClickLog(int button, int x, int y);
void Input_AddMouseButtonEventLog(int button, int x, int y, int kind, int synthetic);
// The public prologue: waits while paused, then starts input on first use.
// 1 when the caller goes on; 0 with *result set to the start result.
int Input_Prologue(int* result);
void Input_WaitWhilePaused();

// Joypads (HvInputPad.cpp).
int Input_PollPad(int index);
int Input_SetupPads();
int Input_ReleasePads();
int Input_OnDeviceNodesChanged();
int Input_HasVibrationMotor(const PAD_RECORD* pad, int motor);
int Input_UpdatePadVibration();
int Input_ApplyPadVibration();
// Makes the default assignment of pad 1 (arrows, numeric keys, Z X C A S D Q W, Escape, Space).
void Input_MakeDefaultKeyAssignment();
// Gives the pad the default dead zone, setting 0.35 first when none is set.
void Input_TakeDefaultDeadZone(PAD_RECORD* pad);

// Touch (HvInputTouch.cpp): replaces the current points and logs downs and ups.
int Input_UpdateTouchState(const TOUCH_RECORD* record);

// Windows half.
int Input_Platform_Initialize();
int Input_Platform_Terminate();
int Input_Platform_UpdateKeyboardState(int processMessages);
int Input_Platform_GetMouseButtons();
int Input_Platform_UsesDirectInputMouse();
int Input_Platform_SetupPads();
int Input_Platform_ReleasePads();
int Input_Platform_PollPad(int index);
int Input_Platform_ApplyPadVibration();
int Input_Platform_ApplyDeadZone(PAD_RECORD* pad);
int Input_Platform_GetPadControllerKind(int id);
int Input_Platform_IsXInputPad(int id);
int Input_Platform_GetPadGuids(int index, GUID* instance, GUID* product);
int Input_ReacquireDevices();
// 1 while DirectInput is used: its object exists.
int Input_Platform_UsesDirectInput();
// The virtual key of a key code, or the key code of a virtual key; 0xFFFF when the table has none.
int Input_ConvertDikToVirtualKey(int keyCode);
int Input_ConvertVirtualKeyToDik(int virtualKey);

} // namespace Harvo
