// Harvo: keyboard, mouse, joypads, touch, key-input handles, IME text input
// and the blocking text prompts.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace Harvo {

// ---- Keyboard and mouse (key codes of the DirectInput numbering: 1 is Escape).
// Each polls after a message pass; the first call before start-up starts input and returns 0.
int CheckKeyPressed(int keyCode);
int GetAllKeyStates(char* states);
// Per key: 1, 2, 3... while held, -1, -2... after release.
int UpdateKeyPressCounters(int* counters);
// Sources: 1 keyboard, 2 pads, 4 mouse. The first pressed key code, -1 for a
// pad or a mouse button; 0 when nothing is pressed.
int CheckAnyInputPressed(int sources);
// Screen coordinates of the library; may lie outside the screen.
int GetMouseCursorPosition(int* x, int* y);
int SetMouseCursorPosition(int x, int y);
// Bits: 1 left, 2 right, 4 middle, 8 and 16 the extra buttons.
int GetMouseButtons();
// Whole notches (120 each) since the last reset; reset keeps the remainder.
int GetMouseWheelSteps(int reset);
float GetMouseWheelAmount(int reset);
int GetMouseHorizontalWheelSteps(int reset);
float GetMouseHorizontalWheelAmount(int reset);
int ReadMouseClick(int* button, int* x, int* y, int remove);
int ReadMouseButtonEvent(int* button, int* x, int* y, int* kind, int remove);
int RestartInputDevices();

// ---- Joypads: ids 1..16; adding 0x1000 merges the keyboard into the answer.
struct PAD_FULL_STATE {
    int X, Y, Z, Rx, Ry, Rz;
    int Slider[2];
    // Hundredths of a degree; all bits set when centred.
    uint32_t Pov[4];
    uint8_t Buttons[32];
};

struct PAD_XINPUT_RECORD {
    uint8_t Buttons[16];
    uint8_t LeftTrigger;
    uint8_t RightTrigger;
    int16_t ThumbLX, ThumbLY, ThumbRX, ThumbRY;
};

int GetPadCount();
int GetPadInputBits(int id);
int GetPadLeftStick(int* x, int* y, int id);
int GetPadRightStick(int* x, int* y, int id);
// -1 when centred.
int GetPadPovAngle(int id, int index);
int GetPadFullState(int id, PAD_FULL_STATE* state);
int GetPadXInputRecord(int id, PAD_XINPUT_RECORD* record);
int GetPadButtonCount(int id);
int CheckPadIsXInput(int id);
// -1 bad id or a WinMM joystick, 0 other, 1 Xbox 360, 2 XInput or Xbox One, 3..9 the known others.
int GetPadControllerKind(int id);
int GetPadNamesW(int id, wchar_t* instanceName, wchar_t* productName);
int GetPadNames(int id, char* instanceName, char* productName);
// Counts pads from 0; only DirectInput pads have GUIDs.
int GetPadGuids(int index, GUID* instance, GUID* product);
double GetPadDeadZone(int id);
double GetDefaultPadDeadZone();
int SetPadDeadZone(int id, double fraction);
int SetDefaultPadDeadZone(double fraction);
int SetPadKeyAssignment(int id, int bits, int key1, int key2, int key3, int key4);
// Power 0..1000 (negative keeps it), time in ms (negative until stopped), motor 0, 1 or negative for both.
int StartPadVibration(int id, int power, int time, int motor);
int StopPadVibration(int id, int motor);
int SetPadExclusiveForeground(int flag);

// ---- The device layer's settings.
int SetUseXInput(int flag);
int SetUseDirectInput(int flag);
int SetSkipXInputDeviceCheck(int flag);
int SetMouseReadWhileInactive(int flag);
int SetNoKeyboardDevice(int flag);
int SetKeyboardExclusive(int flag);
int DiscardKeyboardDeviceBuffer();

// ---- Touch.
struct TOUCH_POINT {
    int Device;
    int Id;
    int X;
    int Y;
    float Extra;
};

struct TOUCH_RECORD {
    int64_t Time;
    int Count;
    TOUCH_POINT Points[16];
};

int GetTouchPointCount();
int GetTouchPoint(int index, int* x, int* y, int* id, int* device, float* extra);
int GetTouchRecordCount();
TOUCH_RECORD ReadTouchRecord(int peek);
int ReadTouchRecords(TOUCH_RECORD* buffer, int count, int peek);
int ClearTouchRecordLog();
int GetTouchDownEventCount();
TOUCH_POINT ReadTouchDownEvent(int peek);
int ReadTouchDownEvents(TOUCH_POINT* buffer, int count, int peek);
int ClearTouchDownLog();
int GetTouchUpEventCount();
TOUCH_POINT ReadTouchUpEvent(int peek);
int ReadTouchUpEvents(TOUCH_POINT* buffer, int count, int peek);
int ClearTouchUpLog();

} // namespace Harvo

// The low-level keyboard hook that swallows the Windows keys and Ctrl+Esc:
// flag 1 installs it (1 when installed), 0 removes the hook the slot names (1).
extern "C" __declspec(dllexport) int SetMSGHookDll(HWND window, HHOOK* slot, int flag);
