// The keyboard state in both refresh modes, the mouse buttons, wheels and
// cursor, the mouse-button logs, and a DirectInput that refuses to start.
#include <gtest/gtest.h>

#include "Harvo.h"
#include "HvInput.h"
#include "HvLog.h"
#include "HvTestInputFakes.h"
#include "HvTestLibrary.h"
#include "HvWindow.h"

#include <cstring>

using namespace Harvo;
using HarvoTest::SendKey;
using HarvoTest::StartedLibrary;

namespace {

// Lets the message pass take focus changes and injected input into the
// thread's key state (a focus change re-reads the whole keyboard).
void Settle()
{
    // Injected input and focus changes arrive asynchronously, so a single pass could find the
    // queue still empty; five passes with 5 ms between them give about 25 ms. Nothing is checked
    // here: the caller's own expectations show whether the input arrived.
    for (int i = 0; i < 5; i++) {
        DispatchWindowMessages();
        Sleep(5);
    }
}

class KeyboardModes : public StartedLibrary, public testing::WithParamInterface<int> {
protected:
    void TearDown() override
    {
        // The flag goes back to 0 before the restart so that the devices are made again without
        // it, and both come before the base TearDown, while the library still runs. Otherwise mode
        // 1 would leak into later tests.
        InputState.Platform.DirectInputEverywhere = 0;
        RestartInputDevices();
        StartedLibrary::TearDown();
    }
};

} // namespace

// Mode 0 reads the Windows key state through the key table, mode 1 the DirectInput keyboard.
TEST_P(KeyboardModes, InjectedKeysReachTheQueries)
{
    SetUseDirectInput(GetParam());
    ASSERT_EQ(RestartInputDevices(), 0);
    if (GetParam() == 1) {
        ASSERT_NE(InputState.Platform.Keyboard, nullptr) << "the DirectInput keyboard exists";
    }
    // Injected keys go to the foreground window, so without this the 'A' could land in another
    // program. Settling first keeps the focus change's re-read of the keyboard apart from the key
    // press.
    SetForegroundWindow(WindowState.MainWindow);
    Settle();
    SendKey('A', true);
    Settle();
    EXPECT_EQ(CheckKeyPressed(30), 1) << "A is key code 30";
    EXPECT_EQ(CheckAnyInputPressed(1), 30);
    EXPECT_EQ(CheckAnyInputPressed(2), 0) << "no pads";
    // The counters belong to the caller and carry over between updates, so they must start at
    // zero; each update with the key held adds one, giving 1, 2, 3.
    int counters[256] = {};
    for (int expected = 1; expected <= 3; expected++) {
        Sleep(2);
        UpdateKeyPressCounters(counters);
        EXPECT_EQ(counters[30], expected);
    }
    char states[256];
    GetAllKeyStates(states);
    EXPECT_EQ(states[30], 1);
    EXPECT_EQ(states[31], 0);
    SendKey('A', false);
    Settle();
    // The counter stands at 3 here; the first update after the release sets it to -1 instead of
    // counting down, and the next one goes on to -2.
    UpdateKeyPressCounters(counters);
    EXPECT_EQ(counters[30], -1);
    Sleep(2);
    UpdateKeyPressCounters(counters);
    EXPECT_EQ(counters[30], -2);
    EXPECT_EQ(CheckKeyPressed(30), 0);
    EXPECT_EQ(CheckKeyPressed(300), 0);
    EXPECT_EQ(CheckAnyInputPressed(1), 0);

    InputState.F10Flag = 1;
    EXPECT_EQ(CheckAnyInputPressed(1), 68) << "a pending F10 reads as key 68";
    InputState.F10Flag = 0;
}

INSTANTIATE_TEST_SUITE_P(Input, KeyboardModes, testing::Values(0, 1));

TEST_F(StartedLibrary, PollingBeforeStartUpStartsInputAndAnswersZero)
{
    ASSERT_EQ(Input_Terminate(), 0);
    ASSERT_EQ(InputState.Started, 0);
    EXPECT_EQ(CheckKeyPressed(1), 0);
    EXPECT_EQ(InputState.Started, 1);
    // The comparison is exact, so the getter must answer the double 0.35; 0.35f widened to double
    // would differ.
    EXPECT_EQ(GetDefaultPadDeadZone(), 0.35);
}

// Input's shut-down lets go of the XInput library, which stays mapped: the
// platform's XInput ends its device thread after it has reported its unload,
// so unmapping it would pull code from under that thread.
TEST_F(StartedLibrary, ShutDownLeavesXInputMappedForItsThread)
{
    HMODULE library = InputState.Platform.XInputLibrary;
    if (library == nullptr) GTEST_SKIP() << "no XInput library here";
    wchar_t path[MAX_PATH] = {};
    ASSERT_GT(GetModuleFileNameW(library, path, MAX_PATH), 0u);
    ASSERT_EQ(Input_Terminate(), 0);
    EXPECT_EQ(InputState.Platform.XInputLibrary, nullptr);
    EXPECT_EQ(InputState.Platform.XInputGetState, nullptr);
    HMODULE still = nullptr;
    // This flag looks the module up without adding a reference, so the check itself cannot be what
    // keeps the library mapped; the call fails if the module is no longer loaded.
    EXPECT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT, path, &still));
    EXPECT_EQ(still, library);
    EXPECT_EQ(CheckKeyPressed(1), 0);
    EXPECT_EQ(InputState.Platform.XInputLibrary, library) << "the next start takes it again";
}

TEST(Input, KeyCodesConvertBothWays)
{
    EXPECT_EQ(Input_ConvertDikToVirtualKey(1), VK_ESCAPE);
    // Key codes 156 and 28 both give 13, so the way back cannot be exact: 13 gives 28, and 156
    // does not come back as itself. 0xFFFF marks a code without a counterpart, in either
    // direction.
    EXPECT_EQ(Input_ConvertDikToVirtualKey(156), 13) << "numeric Enter shares virtual key 13";
    EXPECT_EQ(Input_ConvertDikToVirtualKey(28), 13);
    EXPECT_EQ(Input_ConvertDikToVirtualKey(0), 0xFFFF);
    EXPECT_EQ(Input_ConvertVirtualKeyToDik(13), 28) << "the first row wins";
    EXPECT_EQ(Input_ConvertVirtualKeyToDik('Z'), 44);
    EXPECT_EQ(Input_ConvertVirtualKeyToDik(7), 0xFFFF);
}

TEST(Input, MissedReleasesArePairedSynthetically)
{
    INPUT_STATE saved = InputState;
    memset(&InputState, 0, sizeof(InputState));
    // The fourth argument is the kind, 0 for a press and 1 for a release. Two presses in a row
    // mean that a release was missed, so three entries result: press at 5, synthetic release at
    // -100, press at 6.
    Input_AddMouseButtonEventLog(1, 5, 5, 0, 0);
    Input_AddMouseButtonEventLog(1, 6, 6, 0, 0);
    ASSERT_EQ(InputState.EventLogCount, 3);
    EXPECT_EQ(InputState.EventLog[1].Kind, 1);
    EXPECT_EQ(InputState.EventLog[1].X, -100);
    EXPECT_EQ(InputState.EventLog[1].Synthetic, 1);
    EXPECT_EQ(InputState.EventLog[2].X, 6);

    Input_AddMouseButtonEventLog(1, 7, 7, 1, 0);
    EXPECT_EQ(InputState.EventLogCount, 3) << "a real release after a synthetic one is not logged";
    EXPECT_EQ(InputState.LastEvent[0].Kind, 1);

    // Of 70 clicks the log holds 64, and the first one read has x 0: a full log keeps its oldest
    // click, where the touch rings lose theirs.
    for (int i = 0; i < 70; i++) Input_AddMouseClickLog(1, i, i);
    EXPECT_EQ(InputState.ClickLogCount, 64);
    int button, x, y;
    EXPECT_EQ(ReadMouseClick(&button, &x, &y, 1), 0);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(InputState.ClickLogCount, 63);
    InputState = saved;
}

// Deltas posted as window messages, then steps (with reset) and amounts.
TEST_F(StartedLibrary, WheelsCountNotches)
{
    // Deltas are posted in order, with 0 for an unused place. Steps are whole notches of 120, cut
    // toward zero, and Left is the rest in delta units: 250 gives 2 steps and 10 left.
    struct CASE {
        int Deltas[3];
        int Steps;
        int Left;
    };
    const CASE cases[] = {
        {{120, 120, 0}, 2, 0},
        {{120, 120, -120}, -1, 0},
        {{250, 0, 0}, 2, 10},
        {{-130, -110, 0}, -2, 0},
    };
    for (UINT message : {UINT(WM_MOUSEWHEEL), UINT(WM_MOUSEHWHEEL)}) {
        int horizontal = message == WM_MOUSEHWHEEL;
        for (const CASE& c : cases) {
            GetMouseWheelAmount(1);
            GetMouseHorizontalWheelAmount(1);
            int sum = 0;
            for (int delta : c.Deltas) {
                if (delta == 0) continue;
                // The delta travels in the high word as 16 bits, so -120 goes out as 0xFF88 and
                // must be read back signed.
                PostMessageW(WindowState.MainWindow, message, MAKEWPARAM(0, static_cast<WORD>(delta)), 0);
                // Mirrors the library's rule that turning the wheel the other way drops what was
                // gathered: 120 + 120 gives 240, then -120 starts again at -120, which is -1 step
                // and not 1.
                sum = (delta < 0) != (sum < 0) && sum != 0 ? delta : sum + delta;
            }
            DispatchWindowMessages();
            // The order of the reads matters: the amount is read without reset, the steps reset
            // takes only the whole notches, and the amount reset then finds the rest. For 250 that
            // is 2.083, 2 and 0.083.
            float amount = horizontal ? GetMouseHorizontalWheelAmount(0) : GetMouseWheelAmount(0);
            EXPECT_FLOAT_EQ(amount, static_cast<float>(sum / 120.0));
            int steps = horizontal ? GetMouseHorizontalWheelSteps(1) : GetMouseWheelSteps(1);
            EXPECT_EQ(steps, c.Steps) << "first delta " << c.Deltas[0];
            EXPECT_FLOAT_EQ(horizontal ? GetMouseHorizontalWheelAmount(1) : GetMouseWheelAmount(1), c.Left / 120.0f);
            EXPECT_EQ(horizontal ? GetMouseHorizontalWheelSteps(0) : GetMouseWheelSteps(0), 0) << "amount reset empties";
        }
    }
}

TEST_F(StartedLibrary, CursorPositionIsSetInLibraryCoordinates)
{
    POINT origin = {0, 0};
    ClientToScreen(WindowState.MainWindow, &origin);
    ASSERT_EQ(SetMouseCursorPosition(100, 50), 0);
    POINT cursor;
    GetCursorPos(&cursor);
    EXPECT_EQ(cursor.x, origin.x + 100);
    EXPECT_EQ(cursor.y, origin.y + 50);
    int x = 0, y = 0;
    GetMouseCursorPosition(&x, &y);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 50);
}

using FakeDevices = HarvoTest::FakeInputLibrary;

TEST_F(FakeDevices, DirectInputMouseGivesEightButtonsAndItsWheel)
{
    ASSERT_EQ(Input_Platform_UsesDirectInputMouse(), 1);
    // DirectInput marks a held button with the high bit of its byte, and button i becomes bit i of
    // the answer: 0, 3 and 7 give 1 + 8 + 128 = 137. The 0x81 shows that the low bits do not
    // count.
    HarvoTest::FakeInput.Mouse.rgbButtons[0] = 0x80;
    HarvoTest::FakeInput.Mouse.rgbButtons[3] = 0x80;
    HarvoTest::FakeInput.Mouse.rgbButtons[7] = 0x81;
    EXPECT_EQ(GetMouseButtons(), 1 | 8 | 128);
    HarvoTest::FakeInput.Mouse.lZ = 240;
    EXPECT_EQ(GetMouseWheelSteps(0), 2) << "the device's wheel feeds the vertical wheel";
    EXPECT_FLOAT_EQ(GetMouseWheelAmount(1), 2.0f);
    EXPECT_EQ(GetMouseWheelSteps(0), 0);
    EXPECT_EQ(CheckAnyInputPressed(4), -1) << "a button over the window";
    HarvoTest::FakeInput.Mouse.rgbButtons[0] = 0;
    HarvoTest::FakeInput.Mouse.rgbButtons[3] = 0;
    HarvoTest::FakeInput.Mouse.rgbButtons[7] = 0;
    int button = 0, kind = -1;
    EXPECT_EQ(ReadMouseButtonEvent(&button, nullptr, nullptr, &kind, 1), -1) << "nothing held, nothing logged";
    HarvoTest::FakeInput.Mouse.rgbButtons[1] = 0x80;
    EXPECT_EQ(ReadMouseButtonEvent(&button, nullptr, nullptr, &kind, 1), 0) << "a held button is caught up";
    EXPECT_EQ(button, 2);
    EXPECT_EQ(kind, 0);
}

// A held button counts as input only with the cursor over the client area,
// both edges included.
TEST_F(FakeDevices, AnyInputSeesTheMouseOnlyOverTheClientArea)
{
    ASSERT_EQ(Input_Platform_UsesDirectInputMouse(), 1);
    POINT origin = {0, 0};
    ClientToScreen(WindowState.MainWindow, &origin);
    RECT client = {};
    GetClientRect(WindowState.MainWindow, &client);
    const int width = client.right, height = client.bottom;
    ASSERT_GT(width, 2);
    ASSERT_GT(height, 2);
    HarvoTest::FakeInput.Mouse.rgbButtons[0] = 0x80;
    const POINT cases[] = {{0, 0}, {width / 2, height / 2}, {width, height}, {width + 1, 0},
                           {0, height + 1}, {-1, 0}, {0, -1}};
    int tried = 0;
    for (const POINT& c : cases) {
        SetCursorPos(origin.x + c.x, origin.y + c.y);
        int x = 0, y = 0;
        GetMouseCursorPosition(&x, &y);
        // The desktop may end before the window does.
        if (x != c.x || y != c.y) continue;
        tried++;
        int inside = x >= 0 && y >= 0 && x <= width && y <= height;
        EXPECT_EQ(CheckAnyInputPressed(4), inside ? -1 : 0) << "cursor at " << c.x << ", " << c.y;
    }
    // Three of the seven points lie inside, edges included, and four lie one pixel outside, so
    // four tried cases include at least one outside.
    EXPECT_GE(tried, 4);
    HarvoTest::FakeInput.Mouse.rgbButtons[0] = 0;
    SetCursorPos(origin.x + width / 2, origin.y + height / 2);
    EXPECT_EQ(CheckAnyInputPressed(4), 0) << "no button held";
}

// A DirectInput 8 that is made but refuses Initialize leaves the pads to WinMM
// until SetUseDirectInput(1), and takes back every log indent it made.
TEST_F(FakeDevices, ARefusedDirectInputIsNotTriedAgain)
{
    HarvoTest::FAKE_INPUT& fake = HarvoTest::FakeInput;
    fake.DirectInputInitialize = DIERR_NOTINITIALIZED;
    const int made = fake.DirectInputCreations;
    const int depth = LogState.IndentDepth;
    ASSERT_EQ(RestartInputDevices(), 0);
    EXPECT_EQ(fake.DirectInputCreations, made + 1);
    EXPECT_EQ(InputState.Platform.DirectInput, nullptr);
    EXPECT_EQ(InputState.Platform.WinMMMode, 1);
    EXPECT_EQ(LogState.IndentDepth, depth) << "the failed start-up leaves the log indented";
    ASSERT_EQ(RestartInputDevices(), 0);
    EXPECT_EQ(fake.DirectInputCreations, made + 1) << "a later start-up does not try again";
    EXPECT_EQ(InputState.Platform.WinMMMode, 1);
    // The device would now accept Initialize, but it is SetUseDirectInput(1) that lets the next
    // start-up make DirectInput a second time.
    fake.DirectInputInitialize = DI_OK;
    SetUseDirectInput(1);
    ASSERT_EQ(RestartInputDevices(), 0);
    EXPECT_EQ(fake.DirectInputCreations, made + 2);
    EXPECT_NE(InputState.Platform.DirectInput, nullptr);
}
