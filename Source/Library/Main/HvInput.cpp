// Keyboard and mouse state polled by the application: key queries, press
// counters and the mouse-button logs. Owns INPUT_STATE; refreshes through the
// Windows half and waits through the window module while the application is paused.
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

// Waits while paused, then starts input on first use; 1 when the caller may go on.
int Prologue(int* result)
{
    if (!WindowState.Active && !WindowState.InsideEventProcessing) Window_WaitWhileInactive();
    if (InputState.Started) return 1;
    *result = Input_EnsureStarted();
    return 0;
}

void RemoveOldest(MOUSE_BUTTON_EVENT* log, int* count)
{
    for (int i = 1; i < *count; i++) log[i - 1] = log[i];
    (*count)--;
}

} // namespace

int Input_Initialize()
{
    if (InputState.Started) return 0;
    memset(&InputState, 0, sizeof(InputState));
    InputState.Started = 1;
    return 0;
}

int Input_Terminate()
{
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

int Input_UpdatePadVibration()
{
    return 0;
}

int Input_ApplyPadVibration()
{
    return 0;
}

int Input_ReacquireDevices()
{
    return 0;
}

int Input_OnDeviceNodesChanged()
{
    return 0;
}

void Input_UpdateTouchState(const TOUCH_RECORD* record)
{
    InputState.Touch = *record;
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
    if (!Prologue(&result)) return result;
    Input_UpdateKeyboardState(1);
    if (keyCode < 0 || keyCode > 255) return 0;
    return (InputState.KeyboardState[keyCode] & 0x80) != 0 ? 1 : 0;
}

int GetAllKeyStates(char* states)
{
    int result = 0;
    if (!Prologue(&result)) return result;
    Input_UpdateKeyboardState(1);
    for (int i = 0; i < 256; i++) states[i] = (InputState.KeyboardState[i] & 0x80) != 0 ? 1 : 0;
    return 0;
}

int UpdateKeyPressCounters(int* counters)
{
    int result = 0;
    if (!Prologue(&result)) return result;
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
// for a mouse button over the window; 0 when nothing is pressed.
int CheckAnyInputPressed(int sources)
{
    if (WindowState.MainWindow == nullptr) return -1;
    int result = 0;
    if (!Prologue(&result)) return result;
    if (sources & 1) {
        Input_UpdateKeyboardState(1);
        for (int code = 0; code < 256; code++) {
            if (!IsLockKey(code) && (InputState.KeyboardState[code] & 0x80) != 0) return code;
        }
        if (InputState.F10Flag) return 68;
    }
    if (sources & 4) {
        int x, y;
        Window_GetCursorScreenPosition(&x, &y);
        RECT client = {};
        GetWindowClientSize(reinterpret_cast<int*>(&client.right), reinterpret_cast<int*>(&client.bottom));
        if (x >= 0 && y >= 0 && WindowState.Active && x <= client.right && y <= client.bottom &&
            GetMouseButtons() != 0) {
            return -1;
        }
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

int GetMouseButtons()
{
    return Input_Platform_GetMouseButtons();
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

int ReadMouseButtonEvent(int* button, int* x, int* y, int* kind, int remove)
{
    INPUT_STATE& s = InputState;
    int buttons = GetMouseButtons();
    int cursorX, cursorY;
    Window_GetCursorScreenPosition(&cursorX, &cursorY);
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

} // namespace Harvo
