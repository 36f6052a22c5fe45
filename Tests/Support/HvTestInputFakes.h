// Fake input devices for the machines without any: a DirectInput 8 with a
// mouse and two game controllers (one named like an XInput controller), one
// XInput controller on user index 0, one WinMM joystick, and scripted touch
// messages. Installing swaps the library's entry points (CoCreateInstance,
// the joystick and touch functions) and its two XInput pointers for fakes.
#pragma once

#define DIRECTINPUT_VERSION 0x0800
#include <windows.h>
#include <mmsystem.h>
#include <dinput.h>
#include <xinput.h>

#include "HvTestLibrary.h"

namespace HarvoTest {

struct FAKE_EFFECT_LOG {
    int Created;
    int Playing;
    int Starts;
    int Stops;
    int SetCount;
    LONG Magnitude;
};

struct FAKE_INPUT {
    // Scripted device states.
    DIJOYSTATE Joystick[2];
    DIMOUSESTATE2 Mouse;
    XINPUT_STATE XInput;
    JOYINFOEX WinMM;
    int WinMMPresent;
    // What the fake DirectInput 8 answers to Initialize (0 succeeds).
    HRESULT DirectInputInitialize;
    // What reached the fakes.
    XINPUT_VIBRATION LastVibration;
    int VibrationSends;
    FAKE_EFFECT_LOG Effects[2][2];
    DWORD DeadZone[2];
    int MouseReads;
    int DirectInputCreations;
    // Touch inputs handed out by the fake GetTouchInputInfo.
    TOUCHINPUT Touch[8];
    UINT TouchCount;
    int TouchHandlesClosed;
};

extern FAKE_INPUT FakeInput;

// Product GUIDs of the two fake controllers.
GUID FakeControllerProduct(int index);

// Clears the scripts, swaps the entry points and restarts input with the
// fakes: with directInput 1 the pads are the XInput controller and the second
// DirectInput controller (the first is the XInput one), the mouse is the
// DirectInput mouse; with 0 the only pad is the WinMM joystick.
void InstallFakeInputDevices(int directInput);
// Restores the entry points and restarts input on the real devices.
void RemoveFakeInputDevices();

// Posts a WM_TOUCH whose inputs the fake GetTouchInputInfo hands out.
void PostFakeTouch(const TOUCHINPUT* inputs, UINT count);

// Injects a key press or release with its scan code (the DirectInput keyboard
// reads scan codes) and lets a few message passes take it in.
void SendKey(WORD virtualKey, bool down);

// A started library on the fake devices; WinMM joysticks when UseDirectInput is 0.
class FakeInputLibrary : public StartedLibrary {
protected:
    virtual int UseDirectInput() const { return 1; }
    void SetUp() override;
    void TearDown() override;
};

} // namespace HarvoTest
