// Input devices, Windows half: what the start-up (HvInputWin) and the pad
// layer (HvInputPadWin) share: the DirectInput declarations and data formats.
#pragma once

#define DIRECTINPUT_VERSION 0x0800
#include <initguid.h>
#include <dinput.h>
#include <xinput.h>

#include "../HvInput.h"

namespace Harvo {

// The data formats of the keyboard (256 bytes), the mouse (DIMOUSESTATE2) and joysticks (DIJOYSTATE).
extern const DIDATAFORMAT InputKeyboardFormat;
extern const DIDATAFORMAT InputMouseFormat;
extern const DIDATAFORMAT InputJoystickFormat;

constexpr DWORD COOPERATIVE_BACKGROUND = DISCL_BACKGROUND | DISCL_NONEXCLUSIVE;
constexpr DWORD COOPERATIVE_EXCLUSIVE = DISCL_FOREGROUND | DISCL_EXCLUSIVE;

// Logs "成功\n" for a zero result, the error code otherwise; 1 on success.
int Input_LogResult(HRESULT result);
// One enumerated game controller: 1 goes on, 0 stops at 16 pads.
int Input_Platform_OnEnumPadDevice(const DIDEVICEINSTANCEW* instance);
// 1 when WMI knows an XInput device with this vendor | product << 16.
int Input_Platform_IsXInputDeviceByWmi(DWORD productField);

} // namespace Harvo
