// Input devices: the keyboard state polled between frames, the mouse-button
// logs the window procedure fills, and the module's start and end. Joypads,
// touch and the DirectInput devices join this record with the input subsystem.
#pragma once

#include "HvCommon.h"

namespace Harvo {

constexpr int MOUSE_LOG_MAX = 64;

struct MOUSE_BUTTON_EVENT {
    int Kind;
    int Button;
    int X;
    int Y;
    int Synthetic;
};

constexpr int TOUCH_POINT_MAX = 16;

struct TOUCH_POINT {
    int Device;
    int Id;
    int X;
    int Y;
};

// The touch points of one WM_TOUCH, in screen coordinates of the library.
struct TOUCH_RECORD {
    uint64_t Time;
    int Count;
    TOUCH_POINT Points[TOUCH_POINT_MAX];
};

struct INPUT_STATE {
    int Started;
    uint32_t LastKeyboardRefresh;
    uint8_t KeyboardState[256];
    int MouseBytesValid;
    uint8_t MouseButtonBytes[5];
    int ClickLogCount;
    MOUSE_BUTTON_EVENT ClickLog[MOUSE_LOG_MAX];
    int EventLogCount;
    MOUSE_BUTTON_EVENT EventLog[MOUSE_LOG_MAX];
    int LastEventValid[3];
    MOUSE_BUTTON_EVENT LastEvent[3];
    int F10Flag;
    int MessageKeyFlag2;
    TOUCH_RECORD Touch;
};

extern INPUT_STATE InputState;

int Input_Initialize();
int Input_Terminate();
int Input_EnsureStarted();
// 1 when the keyboard state was refreshed, else 0.
int Input_UpdateKeyboardState(int processMessages);
int Input_UpdatePadVibration();
int Input_ApplyPadVibration();
int Input_ReacquireDevices();
int Input_OnDeviceNodesChanged();
// Replaces the current touch points.
void Input_UpdateTouchState(const TOUCH_RECORD* record);
void Input_SetF10KeyFlag();
void Input_ClearF10KeyFlag();
void Input_SetMessageKeyFlag2();
void Input_ClearMessageKeyFlag2();
void Input_AddMouseClickLog(int button, int x, int y);
void Input_AddMouseButtonEventLog(int button, int x, int y, int kind, int synthetic);

// Windows half: the default-mode refresh from the Windows key state and the key table.
int Input_Platform_UpdateKeyboardState(int processMessages);
int Input_Platform_GetMouseButtons();
// The virtual key of a key code; 0xFFFF when the table has none.
int Input_ConvertDikToVirtualKey(int keyCode);

// The cursor position in screen coordinates of the library; may lie outside the screen.
int GetMouseCursorPosition(int* x, int* y);

} // namespace Harvo
