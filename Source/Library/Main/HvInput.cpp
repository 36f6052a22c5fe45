// Keyboard and mouse state polled by the application: key queries, press
// counters, wheels and the mouse-button logs, and the start and end of input.
// Owns INPUT_STATE; reaches the devices through the Windows half and waits
// through the window module while the application is paused.
// Calls: HvInputPad, Windows/HvInputWin, Windows/HvWindow,
// Windows/HvWindowSettings.
#include "HvInput.h"

#include "HvWindow.h"
#include "Harvo.h"

#include <cstring>
#include <initializer_list>

namespace Harvo {

INPUT_STATE InputState;

namespace {

int ReentryGuard;

// Keys whose toggle state would read as held: Kanji, Caps Lock, Kana.
int IsLockKey(int code)
{
    return code == 148 || code == 58 || code == 112;
}

int ButtonSlot(int button)
{
    return button == 2 ? 1 : (button == 4 ? 2 : 0);
}

void AppendEvent(const MOUSE_BUTTON_EVENT& event)
{
    InputState.EventLog[InputState.EventLogCount++] = event;
    InputState.LastEvent[ButtonSlot(event.Button)] = event;
    InputState.LastEventValid[ButtonSlot(event.Button)] = 1;
}

void RemoveOldest(MOUSE_BUTTON_EVENT* log, int* count)
{
    for (int i = 1; i < *count; i++) log[i - 1] = log[i];
    (*count)--;
}

int* WheelSum(int horizontal)
{
    if (horizontal) return &WindowState.WheelHorizontal;
    if (!Input_Platform_UsesDirectInputMouse()) return &WindowState.WheelVertical;
    // Reading the device feeds its wheel movement into the accumulator.
    GetMouseButtons();
    return &InputState.DeviceWheel;
}

int WheelSteps(int horizontal, int reset)
{
    int* sum = WheelSum(horizontal);
    int steps = *sum / 120;
    if (reset) *sum -= steps * 120;
    return steps;
}

float WheelAmount(int horizontal, int reset)
{
    int* sum = WheelSum(horizontal);
    float amount = static_cast<float>(*sum / 120.0);
    if (reset) *sum = 0;
    return amount;
}

} // namespace

void Input_WaitWhilePaused()
{
    if (!WindowState.Active && !WindowState.InsideEventProcessing) Window_WaitWhileInactive();
}

int Input_Prologue(int* result)
{
    Input_WaitWhilePaused();
    if (InputState.Started) return 1;
    *result = Input_EnsureStarted();
    return 0;
}

int Input_Initialize()
{
    INPUT_STATE& s = InputState;
    if (s.Started) return 0;
    s.Started = 1;
    if (!s.DefaultDeadZoneSet) {
        s.DefaultDeadZoneSet = 1;
        s.DefaultDeadZone = PAD_DEFAULT_DEAD_ZONE;
        s.DefaultDeadZoneFraction = PAD_DEFAULT_DEAD_ZONE_FRACTION;
    }
    if (Input_Platform_Initialize() != 0) {
        s.Started = 0;
        return -1;
    }
    for (PAD_RECORD& pad : s.Pads) {
        for (uint32_t& pov : pad.State.Pov) pov = 0xFFFFFFFF;
    }
    return 0;
}

int Input_Terminate()
{
    if (!InputState.Started) return 0;
    if (Input_Platform_Terminate() != 0) return -1;
    InputState.Started = 0;
    return 0;
}

// 0 without starting once the window was asked to close.
int Input_EnsureStarted()
{
    if (WindowState.CloseState == WINDOW_CLOSE_REQUESTED) return 0;
    return Input_Initialize();
}

int Input_UpdateKeyboardState(int processMessages)
{
    if (ReentryGuard) return 0;
    ReentryGuard = 1;
    int result = Input_Platform_UpdateKeyboardState(processMessages);
    ReentryGuard = 0;
    return result;
}

void Input_SetF10KeyFlag()
{
    InputState.F10Flag = 1;
}

void Input_ClearF10KeyFlag()
{
    InputState.F10Flag = 0;
}

void Input_SetMessageKeyFlag2()
{
    InputState.MessageKeyFlag2 = 1;
}

void Input_ClearMessageKeyFlag2()
{
    InputState.MessageKeyFlag2 = 0;
}

void Input_AddMouseClickLog(int button, int x, int y)
{
    if (InputState.ClickLogCount >= MOUSE_LOG_MAX) return;
    InputState.ClickLog[InputState.ClickLogCount++] = MOUSE_BUTTON_EVENT{0, button, x, y, 0};
}

// Keeps presses and releases paired: a missed opposite event is inserted as a
// synthetic entry at (-100, -100).
void Input_AddMouseButtonEventLog(int button, int x, int y, int kind, int synthetic)
{
    INPUT_STATE& s = InputState;
    if (s.EventLogCount >= MOUSE_LOG_MAX) return;
    int slot = ButtonSlot(button);
    if (!synthetic) {
        for (int i = s.EventLogCount - 1; i >= 0; i--) {
            const MOUSE_BUTTON_EVENT& entry = s.EventLog[i];
            if (entry.Button != button || entry.Kind != kind) continue;
            if (entry.Synthetic) {
                s.LastEvent[slot] = MOUSE_BUTTON_EVENT{kind, button, x, y, 0};
                s.LastEventValid[slot] = 1;
                return;
            }
            break;
        }
        if (s.LastEventValid[slot] && s.LastEvent[slot].Kind == kind) {
            AppendEvent(MOUSE_BUTTON_EVENT{kind ? 0 : 1, button, -100, -100, 1});
            if (s.EventLogCount >= MOUSE_LOG_MAX) return;
        }
    }
    AppendEvent(MOUSE_BUTTON_EVENT{kind, button, x, y, synthetic});
}

int CheckKeyPressed(int keyCode)
{
    int result = 0;
    if (!Input_Prologue(&result)) return result;
    Input_UpdateKeyboardState(1);
    if (keyCode < 0 || keyCode > 255) return 0;
    return (InputState.KeyboardState[keyCode] & 0x80) != 0 ? 1 : 0;
}

int GetAllKeyStates(char* states)
{
    int result = 0;
    if (!Input_Prologue(&result)) return result;
    Input_UpdateKeyboardState(1);
    for (int i = 0; i < 256; i++) states[i] = (InputState.KeyboardState[i] & 0x80) != 0 ? 1 : 0;
    return 0;
}

int UpdateKeyPressCounters(int* counters)
{
    int result = 0;
    if (!Input_Prologue(&result)) return result;
    Input_UpdateKeyboardState(1);
    for (int i = 0; i < 256; i++) {
        int& c = counters[i];
        if ((InputState.KeyboardState[i] & 0x80) != 0) {
            c = c <= 0 ? 1 : (c < 2147483647 ? c + 1 : c);
        } else if (c > 0) {
            c = -1;
        } else if (c < 0 && c > -2147483647) {
            c--;
        }
    }
    return 0;
}

// The first pressed key code (lock keys skipped), 68 for a pending F10, -1
// for a pad or a mouse button over the window; 0 when nothing is pressed.
int CheckAnyInputPressed(int sources)
{
    if (WindowState.MainWindow == nullptr) return -1;
    int result = 0;
    if (!Input_Prologue(&result)) return result;
    if (sources & 1) {
        Input_UpdateKeyboardState(1);
        for (int code = 0; code < 256; code++) {
            if (!IsLockKey(code) && (InputState.KeyboardState[code] & 0x80) != 0) return code;
        }
        if (InputState.F10Flag) return 68;
    }
    if (sources & 2) {
        for (int id = 1; id <= InputState.PadCount; id++) {
            if (GetPadInputBits(id) != 0) return -1;
        }
    }
    if (sources & 4) {
        int x, y;
        GetMouseCursorPosition(&x, &y);
        const RECT& client = WindowState.ClientScreenRect;
        int width = client.right - client.left, height = client.bottom - client.top;
        if (x >= 0 && y >= 0 && WindowState.Active && x <= width && y <= height && GetMouseButtons() != 0) return -1;
    }
    return 0;
}

int GetMouseCursorPosition(int* x, int* y)
{
    int cursorX, cursorY;
    Window_GetCursorScreenPosition(&cursorX, &cursorY);
    if (x != nullptr) *x = cursorX;
    if (y != nullptr) *y = cursorY;
    return 0;
}

int SetMouseCursorPosition(int x, int y)
{
    Window_SetCursorScreenPosition(x, y);
    return 0;
}

int GetMouseButtons()
{
    return Input_Platform_GetMouseButtons();
}

int GetMouseWheelSteps(int reset)
{
    return WheelSteps(0, reset);
}

float GetMouseWheelAmount(int reset)
{
    return WheelAmount(0, reset);
}

int GetMouseHorizontalWheelSteps(int reset)
{
    return WheelSteps(1, reset);
}

float GetMouseHorizontalWheelAmount(int reset)
{
    return WheelAmount(1, reset);
}

int ReadMouseClick(int* button, int* x, int* y, int remove)
{
    INPUT_STATE& s = InputState;
    if (s.ClickLogCount == 0) return -1;
    const MOUSE_BUTTON_EVENT& entry = s.ClickLog[0];
    if (button != nullptr) *button = entry.Button;
    if (x != nullptr) *x = entry.X;
    if (y != nullptr) *y = entry.Y;
    if (remove) RemoveOldest(s.ClickLog, &s.ClickLogCount);
    return 0;
}

// First logs what the log missed of the buttons' current state.
int ReadMouseButtonEvent(int* button, int* x, int* y, int* kind, int remove)
{
    INPUT_STATE& s = InputState;
    int buttons = GetMouseButtons();
    int cursorX, cursorY;
    GetMouseCursorPosition(&cursorX, &cursorY);
    for (int bit : {1, 2, 4}) {
        int slot = ButtonSlot(bit);
        int down = (buttons & bit) != 0;
        int pressed = s.LastEventValid[slot] && s.LastEvent[slot].Kind == 0;
        if (pressed && !down) Input_AddMouseButtonEventLog(bit, cursorX, cursorY, 1, 0);
        if (!pressed && down) Input_AddMouseButtonEventLog(bit, cursorX, cursorY, 0, 0);
    }
    if (s.EventLogCount == 0) return -1;
    const MOUSE_BUTTON_EVENT& entry = s.EventLog[0];
    if (button != nullptr) *button = entry.Button;
    if (x != nullptr) *x = entry.X;
    if (y != nullptr) *y = entry.Y;
    if (kind != nullptr) *kind = entry.Kind;
    if (remove) RemoveOldest(s.EventLog, &s.EventLogCount);
    return 0;
}

int RestartInputDevices()
{
    Input_Terminate();
    return Input_Initialize();
}

} // namespace Harvo
