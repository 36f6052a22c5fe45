// The keyboard state polled between frames and the mouse-button logs.
#include <gtest/gtest.h>

#include "Harvo.h"
#include "HvInput.h"
#include "HvTestLibrary.h"
#include "HvWindow.h"

#include <cstring>

using namespace Harvo;
using HarvoTest::StartedLibrary;

namespace {

// SendInput feeds the system's input stream, not a given window, so the key reaches whichever
// window has the focus.
void SendKey(WORD virtualKey, bool down)
{
    INPUT key = {};
    key.type = INPUT_KEYBOARD;
    key.ki.wVk = virtualKey;
    key.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
    SendInput(1, &key, sizeof(key));
}

// Lets the message pass take focus changes and injected input into the
// thread's key state (a focus change re-reads the whole keyboard).
void Settle()
{
    // Injected input arrives asynchronously, so one pass could run before the message is queued;
    // five passes with pauses give it time.
    for (int i = 0; i < 5; i++) {
        DispatchWindowMessages();
        Sleep(5);
    }
}

} // namespace

TEST_F(StartedLibrary, KeysReadThroughTheKeyTable)
{
    SetForegroundWindow(WindowState.MainWindow);
    Settle();
    SendKey('A', true);
    Settle();
    EXPECT_EQ(CheckKeyPressed(30), 1) << "A is key code 30";
    EXPECT_EQ(CheckAnyInputPressed(1), 30);
    // The caller's array carries the counts between calls: a held key climbs 1, 2, 3, then the
    // first update after its release gives -1 and the next -2.
    int counters[256] = {};
    for (int expected = 1; expected <= 3; expected++) {
        Sleep(2);
        UpdateKeyPressCounters(counters);
        EXPECT_EQ(counters[30], expected);
    }
    SendKey('A', false);
    Settle();
    UpdateKeyPressCounters(counters);
    EXPECT_EQ(counters[30], -1);
    Sleep(2);
    UpdateKeyPressCounters(counters);
    EXPECT_EQ(counters[30], -2);
    EXPECT_EQ(CheckKeyPressed(30), 0);
    EXPECT_EQ(CheckKeyPressed(300), 0);

    // The A key is already up here, so the 68 can come only from the flag.
    InputState.F10Flag = 1;
    EXPECT_EQ(CheckAnyInputPressed(1), 68) << "a pending F10 reads as key 68";
    InputState.F10Flag = 0;
}

TEST(Input, KeyCodesConvertBackToVirtualKeys)
{
    EXPECT_EQ(Input_ConvertDikToVirtualKey(1), VK_ESCAPE);
    EXPECT_EQ(Input_ConvertDikToVirtualKey(156), 13) << "numeric Enter shares virtual key 13";
    EXPECT_EQ(Input_ConvertDikToVirtualKey(28), 13);
    EXPECT_EQ(Input_ConvertDikToVirtualKey(0), 0xFFFF);
}

TEST(Input, MissedReleasesArePairedSynthetically)
{
    INPUT_STATE saved = InputState;
    memset(&InputState, 0, sizeof(InputState));
    Input_AddMouseButtonEventLog(1, 5, 5, 0, 0);
    // A second press with no release between them makes the log press, synthetic release at -100,
    // press: three entries from two calls.
    Input_AddMouseButtonEventLog(1, 6, 6, 0, 0);
    ASSERT_EQ(InputState.EventLogCount, 3);
    EXPECT_EQ(InputState.EventLog[1].Kind, 1);
    EXPECT_EQ(InputState.EventLog[1].X, -100);
    EXPECT_EQ(InputState.EventLog[1].Synthetic, 1);
    EXPECT_EQ(InputState.EventLog[2].X, 6);

    Input_AddMouseButtonEventLog(1, 7, 7, 1, 0);
    EXPECT_EQ(InputState.EventLogCount, 3) << "a real release after a synthetic one is not logged";
    // The skipped release still updates the button's last event, so that record does not stay at
    // pressed.
    EXPECT_EQ(InputState.LastEvent[0].Kind, 1);

    // The log holds 64 clicks and drops later ones: of x = 0 to 69, the last six are lost. Reading
    // takes the oldest first, hence x = 0, and the final argument of 1 removes it.
    for (int i = 0; i < 70; i++) Input_AddMouseClickLog(1, i, i);
    EXPECT_EQ(InputState.ClickLogCount, 64);
    int button, x, y;
    EXPECT_EQ(ReadMouseClick(&button, &x, &y, 1), 0);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(InputState.ClickLogCount, 63);
    InputState = saved;
}
