// Joypads on the fake devices: registration, the XInput, DirectInput and
// WinMM conversions, POV, keyboard assignment, dead zones and vibration.
#include <gtest/gtest.h>

#include "Harvo.h"
#include "HvChar.h"
#include "HvClock.h"
#include "HvInput.h"
#include "HvTestInputFakes.h"
#include "HvTestLibrary.h"
#include "HvWindow.h"

#include <climits>
#include <cstring>
#include <string>

using namespace Harvo;
using HarvoTest::FakeInput;
using HarvoTest::SendKey;
using HarvoTest::StartedLibrary;

namespace {

// The library's axis conversions, written out from their definitions.
int ExpectedStick(int v, double fraction)
{
    // The dead zone goes through 16.16 fixed point first, and its truncation matters: 0.35 becomes
    // 22937 and the threshold t becomes 11468.
    int n = static_cast<int>(fraction * 65536);
    int t = static_cast<int>(static_cast<int64_t>(n) * 32767 / 65536);
    // The two ends are caught before the scaling. With a fraction of 1.0 the threshold is 32767
    // and the divisor 0, and -32768 would still lie below -t and reach the division.
    if (v == -32768) return -1000;
    if (v == 32767) return 1000;
    if (v < -t) return -((-v - t) * 1000 / (32767 - t));
    // What lies past the threshold is stretched over the full range: at 0.35 a value of 20000
    // gives (20000 - 11468) * 1000 / 21299 = 400.
    if (v > t) return (v - t) * 1000 / (32767 - t);
    return 0;
}

int ExpectedTrigger(int left, int right, double fraction)
{
    // At 0.35 the threshold is 89 of 255. The left trigger pushes the shared axis up and the right
    // one down: 128 and 0 give 234, 90 and 255 give 6 - 1000 = -994, and two full triggers cancel
    // to 0.
    int t = static_cast<int>(static_cast<int64_t>(static_cast<int>(fraction * 65536)) * 255 / 65536);
    int z = 0;
    if (left > t) z += (left - t) * 1000 / (255 - t);
    if (right > t) z -= (right - t) * 1000 / (255 - t);
    return z;
}

int ExpectedWinMM(unsigned v, double fraction)
{
    // Half the width of the dead band around 32768, 11468 at 0.35. The product is unsigned because
    // a fraction of 1.0 gives 2147483648, one more than an int holds.
    unsigned h = static_cast<unsigned>(static_cast<int>(fraction * 65536)) * 32768 / 65536;
    if (v == 0) return -1000;
    if (v == 32767) return 0;
    // Without this line a dead zone of 0 would give 32767 * 1000 / 32768 = 999 at the top end.
    if (v == 65535) return 1000;
    if (v < 32768 - h) return -static_cast<int>((32768 - h - v) * 1000 / (32768 - h));
    if (v > 32768 + h) return static_cast<int>((v - 32768 - h) * 1000 / (32768 - h));
    return 0;
}

// Reads again on the next query.
void Expire()
{
    // A pad's state is kept between queries, so a test that changes a fake device calls this
    // first; otherwise the next query could still answer with the old state.
    for (int i = 0; i < InputState.PadCount; i++) InputState.Pads[i].LastPollTime = 0;
}

using Pads = HarvoTest::FakeInputLibrary;

} // namespace

TEST_F(Pads, TheXInputControllerIsRegisteredOnce)
{
    // Pad 1 is the XInput controller and pad 2 the DirectInput one. Most queries count pads from
    // 1, so 0 and numbers past the last pad give -1.
    ASSERT_EQ(GetPadCount(), 2) << "XInput reads the controller that DirectInput also lists";
    EXPECT_EQ(CheckPadIsXInput(1), 1);
    EXPECT_EQ(CheckPadIsXInput(2), 0);
    EXPECT_EQ(CheckPadIsXInput(3), -1);
    EXPECT_EQ(GetPadControllerKind(1), 2);
    EXPECT_EQ(GetPadControllerKind(2), 4) << "the second fake is a DualShock 4";
    EXPECT_EQ(GetPadControllerKind(0), -1);
    EXPECT_EQ(GetPadButtonCount(1), 16);
    EXPECT_EQ(GetPadButtonCount(2), 12);
    EXPECT_EQ(GetPadButtonCount(17), -1);
    wchar_t instance[260], product[260];
    ASSERT_EQ(GetPadNamesW(2, instance, product), 0);
    EXPECT_STREQ(instance, L"Fake Pad Four");
    ASSERT_EQ(GetPadNamesW(1, instance, product), 0);
    EXPECT_STREQ(product, L"Controller (XBOX 360 For Windows)");
    // Four bytes for each of the 260 units leave ample room; the product name is not wanted and is
    // passed as null.
    char narrow[260 * 4];
    ASSERT_EQ(GetPadNames(2, narrow, nullptr), 0);
    EXPECT_STREQ(narrow, "Fake Pad Four");
    EXPECT_EQ(GetPadNames(5, narrow, nullptr), -1);
    GUID guidInstance, guidProduct;
    EXPECT_EQ(GetPadGuids(0, &guidInstance, &guidProduct), -1) << "an XInput pad has no device";
    ASSERT_EQ(GetPadGuids(1, &guidInstance, &guidProduct), 0) << "GUIDs count pads from 0";
    GUID expected = HarvoTest::FakeControllerProduct(1);
    EXPECT_EQ(memcmp(&guidProduct, &expected, sizeof(GUID)), 0);

    // The setting takes effect at registration, so a device change is reported to register the
    // pads anew. The controller then stands once under XInput and once under DirectInput, and with
    // the other pad that makes 3.
    SetSkipXInputDeviceCheck(1);
    Input_OnDeviceNodesChanged();
    EXPECT_EQ(GetPadCount(), 3) << "without the check the controller comes twice";
    EXPECT_EQ(GetPadControllerKind(2), 1) << "the Xbox 360 product GUID";
    SetSkipXInputDeviceCheck(0);
}

// A caller's narrow name buffer holds 260 units of its code: a long name in
// three-byte UTF-8 characters is cut at a whole character inside that room.
TEST_F(Pads, NarrowNamesStayInsideTwoHundredSixtyUnits)
{
    ASSERT_EQ(GetPadCount(), 2);
    // The name is written straight into the registered pad, filling its buffer up to the
    // terminator: 259 characters, or 777 bytes in UTF-8.
    wchar_t* name = InputState.Pads[1].InstanceName;
    for (int i = 0; i < PAD_NAME_UNITS - 1; i++) name[i] = 0x3042;
    name[PAD_NAME_UNITS - 1] = 0;
    int saved = CharCode_GetCharCode();
    ASSERT_EQ(SetCharCodeSetting(CHAR_CODE_UTF8), 0);
    char narrow[4 * PAD_NAME_UNITS];
    // A known fill byte makes any write past the allowed room visible.
    memset(narrow, 0x55, sizeof(narrow));
    int result = GetPadNames(2, narrow, nullptr);
    // The character code is put back before the result is asserted, so a failure here does not
    // leave it changed.
    SetCharCodeSetting(saved);
    ASSERT_EQ(result, 0);
    // Whole characters of three bytes plus the terminator within 260 bytes.
    const size_t whole = (PAD_NAME_UNITS - 1) / 3;
    std::string expected;
    for (size_t i = 0; i < whole; i++) expected += "\xE3\x81\x82";
    EXPECT_EQ(std::string(narrow), expected);
    size_t touched = 0;
    for (size_t i = PAD_NAME_UNITS; i < sizeof(narrow); i++) touched += narrow[i] != 0x55;
    EXPECT_EQ(touched, 0u) << "nothing is written past the 260 units";
}

TEST_F(Pads, XInputSticksTriggersButtonsAndPov)
{
    struct CASE {
        SHORT LX, LY, RX, RY;
        BYTE Left, Right;
        WORD Buttons;
        int Pov;
    };
    // The direction buttons combine into one angle in hundredths of a degree. Up with right is
    // 4500; of opposite directions, up wins over down (0) and right over left (9000); none pressed
    // gives -1. The stick values 11468 and 90 lie at the edge of the dead zones.
    const CASE cases[] = {
        {20000, 20000, -20000, 11468, 128, 0, XINPUT_GAMEPAD_A | XINPUT_GAMEPAD_DPAD_UP | XINPUT_GAMEPAD_DPAD_RIGHT, 4500},
        {-32768, -32768, 32767, 32767, 90, 255, XINPUT_GAMEPAD_DPAD_UP | XINPUT_GAMEPAD_DPAD_DOWN, 0},
        {11468, -11469, 0, 0, 255, 255, XINPUT_GAMEPAD_DPAD_LEFT | XINPUT_GAMEPAD_DPAD_RIGHT, 9000},
        {0, 0, 0, 0, 0, 0, XINPUT_GAMEPAD_Y | XINPUT_GAMEPAD_START, -1},
    };
    for (const CASE& c : cases) {
        XINPUT_GAMEPAD& g = FakeInput.XInput.Gamepad;
        g = {c.Buttons, c.Left, c.Right, c.LX, c.LY, c.RX, c.RY};
        Expire();
        PAD_FULL_STATE state;
        ASSERT_EQ(GetPadFullState(1, &state), 0);
        EXPECT_EQ(state.X, ExpectedStick(c.LX, 0.35));
        // XInput counts upwards as positive while the pad state counts downwards, so both vertical
        // axes change sign: 20000 gives -400.
        EXPECT_EQ(state.Y, -ExpectedStick(c.LY, 0.35));
        EXPECT_EQ(state.Rx, ExpectedStick(c.RX, 0.35));
        EXPECT_EQ(state.Ry, -ExpectedStick(c.RY, 0.35));
        EXPECT_EQ(state.Z, ExpectedTrigger(c.Left, c.Right, 0.35));
        EXPECT_EQ(GetPadPovAngle(1, 0), c.Pov);
        EXPECT_EQ(GetPadPovAngle(1, 2), -1);
        int x = 0, y = 0;
        GetPadRightStick(&x, &y, 1);
        EXPECT_EQ(x, state.Rx);
        EXPECT_EQ(y, state.Ry);
        // Bits 0 to 3 are down, left, right and up, and both the stick and the POV feed them. The
        // buttons follow from bit 4 on.
        int bits = 0;
        if (state.X < 0) bits |= 2;
        if (state.X > 0) bits |= 4;
        if (state.Y < 0) bits |= 8;
        if (state.Y > 0) bits |= 1;
        // Indexed by the angle in steps of 45 degrees, clockwise from up; 4500 picks entry 1,
        // which is 12 for up and right. In the first case the stick gives the same 12, and button
        // A adds 16, so the total is 28.
        const int povBits[] = {8, 12, 4, 5, 1, 3, 2, 10};
        if (c.Pov >= 0) bits |= povBits[c.Pov / 4500];
        if (c.Buttons & XINPUT_GAMEPAD_A) bits |= 1 << 4;
        if (c.Buttons & XINPUT_GAMEPAD_Y) bits |= 1 << 7;
        if (c.Buttons & XINPUT_GAMEPAD_START) bits |= 1 << 11;
        EXPECT_EQ(GetPadInputBits(1), bits) << "case with buttons " << c.Buttons;
        PAD_XINPUT_RECORD record;
        ASSERT_EQ(GetPadXInputRecord(1, &record), 0);
        // The record keeps the raw stick value, with neither the dead zone nor the change of sign.
        // Its buttons are indexed by their XInput mask bit, and A is 0x1000, bit 12.
        EXPECT_EQ(record.ThumbLY, c.LY);
        EXPECT_EQ(record.Buttons[12], (c.Buttons & XINPUT_GAMEPAD_A) ? 1 : 0);
    }
    // The last case left Y and START pressed in the fake controller.
    EXPECT_EQ(CheckAnyInputPressed(2), -1) << "a pad button is pressed";
    PAD_XINPUT_RECORD record;
    EXPECT_EQ(GetPadXInputRecord(2, &record), -1) << "the DirectInput pad has no XInput record";
}

TEST_F(Pads, DirectInputStateIsCopiedAndCentredPovReadsMinusOne)
{
    DIJOYSTATE& js = FakeInput.Joystick[1];
    js.lX = -500;
    js.lY = 0;
    js.lZ = 300;
    js.lRz = -700;
    js.rgdwPOV[0] = 27000;
    js.rgbButtons[2] = 0x80;
    js.rgbButtons[30] = 0x80;
    Expire();
    PAD_FULL_STATE state;
    ASSERT_EQ(GetPadFullState(2, &state), 0);
    // The comparison of raw memory below makes sense only while both structures have the same
    // size.
    static_assert(sizeof(state) == sizeof(js), "the full state is the device's state");
    EXPECT_EQ(memcmp(&state, &js, sizeof(js)), 0);
    // Button n sits at bit n + 4, so button 2 gives bit 6, while button 30 would need bit 34 of a
    // 32-bit value.
    EXPECT_EQ(GetPadInputBits(2), 2 | (1 << 6)) << "X and POV both left, button 2; button 30 has no bit";
    int x = 0, y = 0;
    GetPadLeftStick(&x, &y, 2);
    EXPECT_EQ(x, -500);
    GetPadRightStick(&x, &y, 2);
    EXPECT_EQ(x, 300) << "Z and Rz are the right stick of a DirectInput pad";
    EXPECT_EQ(y, -700);
    js.rgdwPOV[0] = 0xFFFFFFFF;
    Expire();
    EXPECT_EQ(GetPadPovAngle(2, 0), -1);
    // A DIJOYSTATE has four POV entries, so index 4 is already outside.
    EXPECT_EQ(GetPadPovAngle(2, 4), -1);
    EXPECT_EQ(GetPadPovAngle(3, 0), -1);

    // A failing query still fills the caller's structure with a neutral state: axes at 0 and each
    // POV centred, not 0, which would mean up.
    ASSERT_EQ(GetPadFullState(9, &state), -1);
    EXPECT_EQ(state.X, 0);
    EXPECT_EQ(state.Pov[3], 0xFFFFFFFFu);
}

TEST_F(Pads, KeyboardAssignmentMergesIntoPadBits)
{
    SetForegroundWindow(WindowState.MainWindow);
    SendKey('Z', true);
    // 0x1000 adds the keyboard to the pad number below it. With number 0 the keys of pad 1 are
    // read alone, hence an exact match; with 0x1001 the pad's own bits may join in, so only the
    // key's bit is compared.
    EXPECT_EQ(GetPadInputBits(0x1000), 0x10) << "Z is button 0 of pad 1's default assignment";
    EXPECT_EQ(GetPadInputBits(0x1001) & 0x10, 0x10);
    EXPECT_EQ(GetPadInputBits(3), 0) << "beyond the pads";
    EXPECT_EQ(GetPadInputBits(0x1003), 0) << "pad 3 has no keys by default";
    // One key can set several bits. Code 44 is the Z key, which is still held down, so both bits
    // appear at once.
    SetPadKeyAssignment(3, 0x20 | 0x40, 44, 0, 0, 0);
    EXPECT_EQ(GetPadInputBits(0x1003), 0x60);
    EXPECT_EQ(GetPadInputBits(0x1000 + 100), 0) << "no assignment exists past pad 16";
    SendKey('Z', false);
    EXPECT_EQ(GetPadInputBits(0x1003), 0);
    SendKey(VK_LEFT, true);
    SendKey(VK_RIGHT, true);
    int x = 0, y = 0;
    GetPadLeftStick(&x, &y, 0x1005);
    // A held direction key counts as full deflection. The two keys do not cancel to 0; right
    // replaces left.
    EXPECT_EQ(x, 1000) << "the later assignment wins, also beyond the pads";
    SendKey(VK_LEFT, false);
    SendKey(VK_RIGHT, false);
    GetPadLeftStick(&x, &y, 0x1005);
    EXPECT_EQ(x, 0);
    // Takes the key off the two bits again by assigning -1.
    SetPadKeyAssignment(3, 0x60, -1, -1, 0, 0);
}

TEST_F(Pads, DeadZonesReachTheDeviceAndTheConversions)
{
    EXPECT_DOUBLE_EQ(GetPadDeadZone(1), 0.35);
    // DirectInput dead zones run from 0 to 10000. The expected value repeats the fixed-point
    // steps, because truncation gives 3499 and not 3500.
    EXPECT_EQ(FakeInput.DeadZone[1], 22937u * 10000 / 65536) << "registration sent the default";
    SetPadDeadZone(2, 0.5);
    EXPECT_EQ(FakeInput.DeadZone[1], 5000u);
    EXPECT_DOUBLE_EQ(GetPadDeadZone(2), 0.5);
    SetDefaultPadDeadZone(0.2);
    EXPECT_DOUBLE_EQ(GetPadDeadZone(2), 0.5) << "a pad's own dead zone stays";
    EXPECT_DOUBLE_EQ(GetPadDeadZone(1), 0.2);
    FakeInput.XInput.Gamepad.sThumbLX = 10000;
    Expire();
    int x = 0, y = 0;
    GetPadLeftStick(&x, &y, 1);
    // At 0.2 the threshold is 6553, so 10000 gives 3447 * 1000 / 26214 = 131; under the earlier
    // 0.35 it would still read 0.
    EXPECT_EQ(x, ExpectedStick(10000, 0.2));
    // The pad already has 0.2 from the default, so this call changes nothing and the pad goes on
    // following the default.
    SetPadDeadZone(1, 0.2);
    SetDefaultPadDeadZone(0.1);
    EXPECT_DOUBLE_EQ(GetPadDeadZone(1), 0.1) << "the same value did not make the dead zone the pad's own";
    SetPadDeadZone(1, 7.0);
    EXPECT_DOUBLE_EQ(GetPadDeadZone(1), 1.0) << "clamped";
    EXPECT_DOUBLE_EQ(GetPadDeadZone(9), -1.0);
    SetDefaultPadDeadZone(0.35);
}

TEST_F(Pads, VibrationReachesXInputAndTheEffectsAndEnds)
{
    // Driving both motors spreads the power over them: the first takes the lower half of the range
    // and the second the upper. 750 gives the first motor its full 10000 and the second (750 -
    // 500) * 2 * 10 = 5000; 250 gives 5000 and a stop.
    ASSERT_EQ(StartPadVibration(1, 750, 500, -1), 0);
    EXPECT_EQ(InputState.Pads[0].Motors[0].Power, 10000);
    EXPECT_EQ(InputState.Pads[0].Motors[1].Power, 5000);
    EXPECT_EQ(FakeInput.LastVibration.wLeftMotorSpeed, 65535);
    EXPECT_EQ(FakeInput.LastVibration.wRightMotorSpeed, 5000 * 65535 / 10000);
    StartPadVibration(1, 250, 500, -1);
    EXPECT_EQ(InputState.Pads[0].Motors[1].Playing, 0) << "motor 1 of power 250 stops";
    EXPECT_EQ(FakeInput.LastVibration.wLeftMotorSpeed, 5000 * 65535 / 10000);
    EXPECT_EQ(FakeInput.LastVibration.wRightMotorSpeed, 0);

    // The time runs out at the first pass after 500 ms.
    InputState.Pads[0].Motors[0].LastClock = System_GetMillisecondClock();
    Input_UpdatePadVibration();
    EXPECT_EQ(InputState.Pads[0].Motors[0].Playing, 1);
    // Moves the start of the interval back instead of waiting, which puts the elapsed time just
    // past the 500 ms given above.
    InputState.Pads[0].Motors[0].LastClock -= 501;
    Input_UpdatePadVibration();
    EXPECT_EQ(InputState.Pads[0].Motors[0].Playing, 0);
    EXPECT_EQ(FakeInput.LastVibration.wLeftMotorSpeed, 0);
    EXPECT_EQ(InputState.Pads[0].Motors[0].Power, 10000) << "a stop leaves full power for a negative start";

    // Device 1 in the fakes is pad 2, and the second index is the motor.
    HarvoTest::FAKE_EFFECT_LOG& constant = FakeInput.Effects[1][0];
    ASSERT_GT(constant.Created, 0);
    // A single motor takes the power times 10, and a time of -1 sets no end.
    StartPadVibration(2, 400, -1, 0);
    EXPECT_EQ(constant.Playing, 1);
    EXPECT_EQ(constant.Magnitude, 4000);
    // The effect log counts the sends, so a repeated start can be checked for what it leaves out.
    int sets = constant.SetCount;
    StartPadVibration(2, 400, -1, 0);
    EXPECT_EQ(constant.SetCount, sets) << "the same power restarts the timer without a send";
    StartPadVibration(2, 0, -1, 0);
    EXPECT_EQ(constant.Playing, 0) << "power 0 stops";
    EXPECT_EQ(constant.Magnitude, 0);
    StartPadVibration(2, -1, -1, 1);
    EXPECT_EQ(FakeInput.Effects[1][1].Magnitude, 10000) << "a negative power plays the stored full power";
    StopPadVibration(2, -1);
    EXPECT_EQ(FakeInput.Effects[1][1].Playing, 0);
    EXPECT_EQ(StartPadVibration(7, 500, -1, -1), 0) << "a bad id is ignored";
}

// Powers above the range play at full power on one motor and on both; they must not wrap into a negative
// power (which would keep the old one) or a stop.
TEST_F(Pads, PowersPastTheRangePlayAtFullPower)
{
    // 1001 is the first value past the range. Times 10, 300000000 passes INT_MAX, and 1100000000
    // does so as soon as it is doubled for two motors.
    const int powers[] = {1001, 300000000, 1100000000, INT_MAX};
    for (int power : powers) {
        StopPadVibration(1, -1);
        // A low power is played first, so that keeping the old power would show as 1000 and not
        // pass for full power.
        StartPadVibration(1, 100, -1, 0);
        ASSERT_EQ(StartPadVibration(1, power, -1, 0), 0);
        EXPECT_EQ(InputState.Pads[0].Motors[0].Playing, 1) << power;
        EXPECT_EQ(InputState.Pads[0].Motors[0].Power, 10000) << power;
        StopPadVibration(1, -1);
        StartPadVibration(1, 100, -1, -1);
        ASSERT_EQ(StartPadVibration(1, power, -1, -1), 0);
        for (int motor = 0; motor < 2; motor++) {
            EXPECT_EQ(InputState.Pads[0].Motors[motor].Playing, 1) << power << " motor " << motor;
            EXPECT_EQ(InputState.Pads[0].Motors[motor].Power, 10000) << power << " motor " << motor;
        }
        EXPECT_EQ(FakeInput.LastVibration.wLeftMotorSpeed, 65535) << power;
        EXPECT_EQ(FakeInput.LastVibration.wRightMotorSpeed, 65535) << power;
    }
    StopPadVibration(1, -1);
}

// The same fake devices with DirectInput turned off, which leaves the WinMM joystick as the one
// registered pad.
class WinMMPads : public HarvoTest::FakeInputLibrary {
protected:
    int UseDirectInput() const override { return 0; }
};

TEST_F(WinMMPads, JoystickAxesPassTheDeadZone)
{
    ASSERT_EQ(InputState.Platform.WinMMMode, 1);
    ASSERT_EQ(GetPadCount(), 1);
    EXPECT_EQ(CheckPadIsXInput(1), 0);
    EXPECT_EQ(GetPadControllerKind(1), -1) << "a WinMM joystick";
    EXPECT_EQ(GetPadButtonCount(1), 10);
    wchar_t name[260];
    EXPECT_EQ(GetPadNamesW(1, name, name), -1) << "WinMM joysticks carry no names";
    for (double zone : {0.0, 0.35}) {
        SetDefaultPadDeadZone(zone);
        // Covers both ends, the values on either side of the centre and one step below the top.
        // 40000 gives 220 without a dead zone and 0 at 0.35, where the band reaches 11468 from the
        // centre.
        for (DWORD raw : {0u, 16384u, 32767u, 32768u, 40000u, 49152u, 65534u, 65535u}) {
            FakeInput.WinMM.dwXpos = raw;
            // The Z axis gets the mirrored value, so each pass checks both halves of the range and
            // would notice swapped axes.
            FakeInput.WinMM.dwZpos = 65535 - raw;
            FakeInput.WinMM.dwRpos = raw;
            Expire();
            PAD_FULL_STATE state;
            ASSERT_EQ(GetPadFullState(1, &state), 0);
            EXPECT_EQ(state.X, ExpectedWinMM(raw, zone)) << "raw " << raw << " zone " << zone;
            EXPECT_EQ(state.Z, ExpectedWinMM(65535 - raw, zone));
            EXPECT_EQ(state.Rz, 0) << "the joystick has no R axis";
        }
    }
    FakeInput.WinMM.dwButtons = 0x5;
    FakeInput.WinMM.dwPOV = 18000;
    Expire();
    PAD_FULL_STATE state;
    GetPadFullState(1, &state);
    // Bits 0 and 2 of the button mask become the value 128, the same mark that DirectInput uses
    // for a pressed button.
    EXPECT_EQ(state.Buttons[0], 128);
    EXPECT_EQ(state.Buttons[1], 0);
    EXPECT_EQ(state.Buttons[2], 128);
    EXPECT_EQ(GetPadPovAngle(1, 0), 18000);
    FakeInput.WinMMPresent = 0;
    Expire();
    GetPadFullState(1, &state);
    EXPECT_EQ(state.Buttons[0], 0) << "a failed read clears the state";
    // A cleared POV must read as centred and not as 0, which would be up.
    EXPECT_EQ(GetPadPovAngle(1, 0), -1);
    SetDefaultPadDeadZone(0.35);
}

// A device change registers the pads anew; without DirectInput the WinMM joystick comes back with them.
TEST_F(WinMMPads, ADeviceChangeKeepsTheJoystick)
{
    ASSERT_EQ(GetPadCount(), 1);
    Input_OnDeviceNodesChanged();
    EXPECT_EQ(GetPadCount(), 1);
    EXPECT_EQ(GetPadButtonCount(1), 10);
    EXPECT_EQ(CheckPadIsXInput(1), 0);
}
