// Joypads as the application sees them: pad ids, digital bits with the
// keyboard assignment, sticks, POV, full state, names, dead zones and
// vibration with its timed end. Works on the pad part of INPUT_STATE; reading
// a pad and sending vibration go through the Windows half (HvInputPadWin).
// Calls: HvClock, HvInput, Windows/HvInputPadWin.
#include "HvInput.h"

#include "HvChar.h"
#include "HvClock.h"
#include "HvLog.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace Harvo {

namespace {

constexpr int KEYBOARD_FLAG = 0x1000;

// The pad index of an id, or -1 when the id names no registered pad.
int PadIndex(int id)
{
    int index = (id & ~KEYBOARD_FLAG) - 1;
    return index >= 0 && index < InputState.PadCount ? index : -1;
}

// Reads the pad; -1 when the read re-registered the pads and the id is gone.
int ReadPad(int id)
{
    int index = PadIndex(id);
    if (index < 0) return -1;
    Input_PollPad(index);
    return PadIndex(id);
}

// Digital bits of one POV value: bit 0 down, 1 left, 2 right, 3 up.
int PovBits(uint32_t pov)
{
    static const uint32_t Angles[8] = {0, 4500, 9000, 13500, 18000, 22500, 27000, 31500};
    static const int Bits[8] = {8, 8 | 4, 4, 1 | 4, 1, 1 | 2, 2, 8 | 2};
    for (int i = 0; i < 8; i++) {
        if (pov == Angles[i]) return Bits[i];
    }
    return 0;
}

int PadBits(const PAD_FULL_STATE& state)
{
    int bits = 0;
    if (state.X < 0) bits |= 2;
    if (state.X > 0) bits |= 4;
    if (state.Y < 0) bits |= 8;
    if (state.Y > 0) bits |= 1;
    bits |= PovBits(state.Pov[0]);
    for (int n = 0; n < 24; n++) {
        if (state.Buttons[n] & 0x80) bits |= 1 << (n + 4);
    }
    return bits;
}

int KeyDown(int code)
{
    return code > 0 && code < 256 && (InputState.KeyboardState[code] & 0x80) != 0;
}

int KeyboardBits(int pad)
{
    int bits = 0;
    for (int i = 0; i < 32; i++) {
        const int* keys = InputState.KeyAssignment.Keys[pad][i];
        if (KeyDown(keys[0]) || KeyDown(keys[1]) || KeyDown(keys[2]) || KeyDown(keys[3])) bits |= 1 << i;
    }
    return bits;
}

// An id beyond the pads answers nothing unless it merges the keyboard.
int IsOutOfRange(int id)
{
    int index = (id & ~KEYBOARD_FLAG) - 1;
    int count = InputState.PadCount;
    return count != 0 && (index < -1 || index > count - 1) && !(id & KEYBOARD_FLAG);
}

double ClampFraction(double fraction)
{
    return fraction < 0.0 ? 0.0 : (fraction > 1.0 ? 1.0 : fraction);
}

int FixedDeadZone(double fraction)
{
    return static_cast<int>(fraction * 65536);
}

void StopMotor(int index, int motor)
{
    PAD_RECORD& pad = InputState.Pads[index];
    if (motor >= 2 || !Input_HasVibrationMotor(&pad, motor) || !pad.Motors[motor].Playing) return;
    pad.Motors[motor].Playing = 0;
    pad.Motors[motor].Power = 10000;
    Input_ApplyPadVibration();
}

void StartMotor(int index, int power, int time, int motor)
{
    PAD_RECORD& pad = InputState.Pads[index];
    if (motor >= 2 || !Input_HasVibrationMotor(&pad, motor)) return;
    PAD_MOTOR_SLOT& slot = pad.Motors[motor];
    // Widened: a power far past 1000 must still land on full power, not wrap below zero.
    int stored = power < 0 ? slot.Power : static_cast<int>(std::min<int64_t>(int64_t{power} * 10, 10000));
    if (stored == 0) {
        StopMotor(index, motor);
        return;
    }
    slot.LastClock = System_GetMillisecondClock();
    slot.Duration = time;
    slot.Elapsed = 0;
    slot.LastSendTime = -1;
    if (slot.Playing && slot.Power == stored) return;
    slot.Playing = 1;
    slot.Power = stored;
    Input_ApplyPadVibration();
}

} // namespace

void Input_MakeDefaultKeyAssignment()
{
    KEY_ASSIGNMENT_TABLE& table = InputState.KeyAssignment;
    for (auto& pad : table.Keys) {
        for (auto& entry : pad) {
            entry[0] = -1;
            entry[1] = -1;
        }
    }
    static const int Pairs[4][2] = {{80, 208}, {75, 203}, {77, 205}, {72, 200}};
    for (int i = 0; i < 4; i++) {
        table.Keys[0][i][0] = Pairs[i][0];
        table.Keys[0][i][1] = Pairs[i][1];
    }
    static const int Singles[10] = {44, 45, 46, 30, 31, 32, 16, 17, 1, 57};
    for (int i = 0; i < 10; i++) table.Keys[0][4 + i][0] = Singles[i];
}

void Input_TakeDefaultDeadZone(PAD_RECORD* pad)
{
    INPUT_STATE& s = InputState;
    if (!s.DefaultDeadZoneSet) {
        s.DefaultDeadZoneSet = 1;
        s.DefaultDeadZone = PAD_DEFAULT_DEAD_ZONE;
        s.DefaultDeadZoneFraction = PAD_DEFAULT_DEAD_ZONE_FRACTION;
    }
    pad->DeadZone = s.DefaultDeadZone;
    pad->DeadZoneFraction = s.DefaultDeadZoneFraction;
}

int Input_PollPad(int index)
{
    if (index < 0 || index >= PAD_MAX) return -1;
    return Input_Platform_PollPad(index);
}

int Input_SetupPads()
{
    if (!InputState.Started) return -1;
    if (Input_Platform_SetupPads() != 0) return -1;
    Log_AddTextW(L"ジョイパッドの初期化は正常に終了しました\n");
    return 0;
}

int Input_OnDeviceNodesChanged()
{
    Input_SetupPads();
    return 0;
}

int Input_ReleasePads()
{
    if (!InputState.Started) return -1;
    Input_Platform_ReleasePads();
    return 0;
}

int Input_HasVibrationMotor(const PAD_RECORD* pad, int motor)
{
    return pad->XInputUser >= 0 || (pad->Device != nullptr && pad->Motors[motor].Effect != nullptr) ? 1 : 0;
}

// Ends the motors whose time ran out, then lets the device layer send (it
// also refreshes a running vibration once a second).
int Input_UpdatePadVibration()
{
    INPUT_STATE& s = InputState;
    if (!s.Started) return 0;
    int clock = System_GetMillisecondClock();
    for (int index = 0; index < s.PadCount; index++) {
        for (int motor = 0; motor < 2; motor++) {
            PAD_MOTOR_SLOT& slot = s.Pads[index].Motors[motor];
            if (!Input_HasVibrationMotor(&s.Pads[index], motor) || !slot.Playing || slot.Duration < 0) continue;
            if (clock == slot.LastClock) continue;
            if (clock < slot.LastClock) slot.LastClock = clock;
            slot.Elapsed += clock - slot.LastClock;
            slot.LastClock = clock;
            if (slot.Elapsed >= slot.Duration) StopMotor(index, motor);
        }
    }
    Input_ApplyPadVibration();
    return 0;
}

int Input_ApplyPadVibration()
{
    if (!InputState.Started) return 0;
    return Input_Platform_ApplyPadVibration();
}

int GetPadCount()
{
    int result = 0;
    if (!Input_Prologue(&result)) return result;
    return InputState.PadCount;
}

int GetPadInputBits(int id)
{
    int result = 0;
    if (!Input_Prologue(&result)) return result;
    if (IsOutOfRange(id)) return 0;
    int index = (id & ~KEYBOARD_FLAG) - 1;
    int bits = 0;
    if (PadIndex(id) >= 0) {
        int read = ReadPad(id);
        if (read < 0) return 0;
        bits = PadBits(InputState.Pads[read].State);
    }
    if (!(id & KEYBOARD_FLAG)) return bits;
    // The keyboard assignment exists for 16 pads only.
    int pad = std::max(index, 0);
    if (pad >= PAD_MAX) return bits;
    Input_UpdateKeyboardState(1);
    return bits | KeyboardBits(pad);
}

int GetPadLeftStick(int* x, int* y, int id)
{
    Input_WaitWhilePaused();
    if (x != nullptr) *x = 0;
    if (y != nullptr) *y = 0;
    if (!InputState.Started) return Input_EnsureStarted();
    if (IsOutOfRange(id)) return 0;
    int sx = 0, sy = 0;
    if (PadIndex(id) >= 0) {
        int read = ReadPad(id);
        if (read < 0) return 0;
        sx = InputState.Pads[read].State.X;
        sy = InputState.Pads[read].State.Y;
    }
    if (id & KEYBOARD_FLAG) {
        Input_UpdateKeyboardState(1);
        if (KeyDown(75) || KeyDown(203)) sx = -1000;
        if (KeyDown(77) || KeyDown(205)) sx = 1000;
        if (KeyDown(80) || KeyDown(208)) sy = 1000;
        if (KeyDown(72) || KeyDown(200)) sy = -1000;
    }
    if (x != nullptr) *x = sx;
    if (y != nullptr) *y = sy;
    return 0;
}

int GetPadRightStick(int* x, int* y, int id)
{
    Input_WaitWhilePaused();
    if (x != nullptr) *x = 0;
    if (y != nullptr) *y = 0;
    if (!InputState.Started) return Input_EnsureStarted();
    int read = ReadPad(id);
    if (read < 0) return 0;
    const PAD_RECORD& pad = InputState.Pads[read];
    int xinput = pad.XInputUser >= 0;
    if (x != nullptr) *x = xinput ? pad.State.Rx : pad.State.Z;
    if (y != nullptr) *y = xinput ? pad.State.Ry : pad.State.Rz;
    return 0;
}

int GetPadPovAngle(int id, int index)
{
    Input_WaitWhilePaused();
    if (!InputState.Started) {
        Input_EnsureStarted();
        return -1;
    }
    if (index < 0 || index > 3) return -1;
    int read = ReadPad(id);
    if (read < 0) return -1;
    uint32_t pov = InputState.Pads[read].State.Pov[index];
    return (pov & 0xFFFF) == 0xFFFF ? -1 : static_cast<int>(pov);
}

int GetPadFullState(int id, PAD_FULL_STATE* state)
{
    int result = 0;
    if (!Input_Prologue(&result)) return result;
    int read = ReadPad(id);
    if (read < 0) {
        if (state != nullptr) {
            memset(state, 0, sizeof(*state));
            for (uint32_t& pov : state->Pov) pov = 0xFFFFFFFF;
        }
        return -1;
    }
    if (state != nullptr) *state = InputState.Pads[read].State;
    return 0;
}

int GetPadXInputRecord(int id, PAD_XINPUT_RECORD* record)
{
    int result = 0;
    if (!Input_Prologue(&result)) return result;
    int index = PadIndex(id);
    int read = index >= 0 && InputState.Pads[index].XInputUser >= 0 ? ReadPad(id) : -1;
    if (read < 0 || InputState.Pads[read].XInputUser < 0) {
        if (record != nullptr) memset(record, 0, sizeof(*record));
        return -1;
    }
    if (record != nullptr) *record = InputState.Pads[read].XInput;
    return 0;
}

int GetPadButtonCount(int id)
{
    int result = 0;
    if (!Input_Prologue(&result)) return result;
    int index = PadIndex(id);
    return index < 0 ? -1 : InputState.Pads[index].ButtonCount;
}

int CheckPadIsXInput(int id)
{
    int result = 0;
    if (!Input_Prologue(&result)) return result;
    if (PadIndex(id) < 0) return -1;
    return Input_Platform_IsXInputPad(id);
}

int GetPadControllerKind(int id)
{
    int result = 0;
    if (!Input_Prologue(&result)) return result;
    if (PadIndex(id) < 0) return -1;
    return Input_Platform_GetPadControllerKind(id);
}

int GetPadNamesW(int id, wchar_t* instanceName, wchar_t* productName)
{
    int result = 0;
    if (!Input_Prologue(&result)) return result;
    int index = PadIndex(id);
    if (index < 0) return -1;
    const PAD_RECORD& pad = InputState.Pads[index];
    if (pad.Device == nullptr && pad.XInputUser < 0) return -1;
    if (instanceName != nullptr) {
        wcsncpy(instanceName, pad.InstanceName, PAD_NAME_UNITS - 1);
        instanceName[PAD_NAME_UNITS - 1] = 0;
    }
    if (productName != nullptr) {
        wcsncpy(productName, pad.ProductName, PAD_NAME_UNITS - 1);
        productName[PAD_NAME_UNITS - 1] = 0;
    }
    return 0;
}

// Each output holds at most 260 units of the application's code with its terminator.
int GetPadNames(int id, char* instanceName, char* productName)
{
    wchar_t instance[PAD_NAME_UNITS], product[PAD_NAME_UNITS];
    int result = GetPadNamesW(id, instance, product);
    if (result != 0) return result;
    int code = CharCode_GetCharCode();
    size_t room = static_cast<size_t>(PAD_NAME_UNITS) * CharCode_GetUnitSize(code);
    int wide = CharCode_GetWCharCode();
    if (instanceName != nullptr) CharCode_ConvertString(instance, -1, wide, instanceName, room, code);
    if (productName != nullptr) CharCode_ConvertString(product, -1, wide, productName, room, code);
    return 0;
}

int GetPadGuids(int index, GUID* instance, GUID* product)
{
    if (index < 0 || index >= InputState.PadCount || InputState.Pads[index].Device == nullptr) return -1;
    return Input_Platform_GetPadGuids(index, instance, product);
}

double GetPadDeadZone(int id)
{
    int result = 0;
    Input_Prologue(&result);
    int index = PadIndex(id);
    return index < 0 ? -1.0 : InputState.Pads[index].DeadZoneFraction;
}

double GetDefaultPadDeadZone()
{
    return InputState.DefaultDeadZoneFraction;
}

int SetPadDeadZone(int id, double fraction)
{
    fraction = ClampFraction(fraction);
    int result = 0;
    if (!Input_Prologue(&result)) return result;
    int index = PadIndex(id);
    if (index < 0) return 0;
    PAD_RECORD& pad = InputState.Pads[index];
    int fixed = FixedDeadZone(fraction);
    pad.DeadZoneFraction = fraction;
    if (fixed == pad.DeadZone) return 0;
    pad.DeadZone = fixed;
    pad.OwnDeadZone = 1;
    Input_Platform_ApplyDeadZone(&pad);
    return 0;
}

int SetDefaultPadDeadZone(double fraction)
{
    fraction = ClampFraction(fraction);
    Input_WaitWhilePaused();
    INPUT_STATE& s = InputState;
    int fixed = FixedDeadZone(fraction);
    if (s.DefaultDeadZoneSet && fixed == s.DefaultDeadZone) return 0;
    s.DefaultDeadZoneSet = 1;
    s.DefaultDeadZone = fixed;
    s.DefaultDeadZoneFraction = fraction;
    for (int i = 0; i < s.PadCount; i++) {
        PAD_RECORD& pad = s.Pads[i];
        if (pad.OwnDeadZone) continue;
        pad.DeadZone = fixed;
        pad.DeadZoneFraction = fraction;
        Input_Platform_ApplyDeadZone(&pad);
    }
    return 0;
}

int SetPadKeyAssignment(int id, int bits, int key1, int key2, int key3, int key4)
{
    int pad = (id & ~KEYBOARD_FLAG) - 1;
    if (pad < 0 || pad >= PAD_MAX) return 0;
    for (int i = 0; i < 32; i++) {
        if (!(bits & (1 << i))) continue;
        int* keys = InputState.KeyAssignment.Keys[pad][i];
        keys[0] = key1;
        keys[1] = key2;
        keys[2] = key3;
        keys[3] = key4;
    }
    return 0;
}

// Both motors split one power: motor 0 takes the first half of the range doubled, motor 1 the second.
int StartPadVibration(int id, int power, int time, int motor)
{
    int result = 0;
    if (!Input_Prologue(&result)) return result;
    int index = PadIndex(id);
    if (index < 0) return 0;
    if (motor >= 0) {
        StartMotor(index, power, time, motor);
        return 0;
    }
    if (power < 0) {
        StartMotor(index, -1, time, 0);
        StartMotor(index, -1, time, 1);
        return 0;
    }
    const int64_t doubled = int64_t{power} * 2;
    StartMotor(index, static_cast<int>(std::min<int64_t>(doubled, 1000)), time, 0);
    StartMotor(index, static_cast<int>(std::clamp<int64_t>(doubled - 1000, 0, 1000)), time, 1);
    return 0;
}

int StopPadVibration(int id, int motor)
{
    int result = 0;
    if (!Input_Prologue(&result)) return result;
    int index = PadIndex(id);
    if (index < 0) return 0;
    if (motor >= 0) {
        StopMotor(index, motor);
        return 0;
    }
    StopMotor(index, 0);
    StopMotor(index, 1);
    return 0;
}

int SetPadExclusiveForeground(int flag)
{
    InputState.PadBackgroundShared = flag == 0 ? 1 : 0;
    return 0;
}

} // namespace Harvo
