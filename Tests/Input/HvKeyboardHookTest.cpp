// The low-level keyboard hook: what its procedure swallows, and installing
// and removing it through the library's and the built-in library's entry.
#include <gtest/gtest.h>

#include "Harvo.h"
#include "HvTestLibrary.h"
#include "HvWindow.h"

// Calls the hook procedure directly with hand-made key structures, and separately installs and
// removes the hook. The first test injects Ctrl and Shift and waits until the key state shows
// them, because the answer for Escape depends on what is held at the moment of the call. The
// second pairs installing with removing, first with a slot owned by the caller, then through
// SetSystemKeyHook, which keeps the module and handle in WindowState.
extern "C" LRESULT CALLBACK KeyboardHook_Procedure(int code, WPARAM first, LPARAM second);

using namespace Harvo;
using HarvoTest::StartedLibrary;

namespace {

void SetKeys(bool ctrl, bool shift)
{
    // Both keys are injected on each call, as pressed or as released, so no case inherits what the
    // one before it held.
    INPUT keys[2] = {};
    keys[0].type = keys[1].type = INPUT_KEYBOARD;
    keys[0].ki.wVk = VK_CONTROL;
    keys[0].ki.dwFlags = ctrl ? 0 : KEYEVENTF_KEYUP;
    keys[1].ki.wVk = VK_SHIFT;
    keys[1].ki.dwFlags = shift ? 0 : KEYEVENTF_KEYUP;
    SendInput(2, keys, sizeof(INPUT));
    for (int i = 0; i < 5; i++) {
        DispatchWindowMessages();
        Sleep(5);
    }
}

} // namespace

TEST_F(StartedLibrary, HookSwallowsWindowsKeysAndCtrlEscape)
{
    struct CASE {
        int Code;
        DWORD Key;
        bool Ctrl, Shift;
        LRESULT Swallowed;
    };
    // Escape is swallowed with Ctrl alone; plain Escape and Ctrl+Shift+Escape pass. The last row
    // shows that even a Windows key passes when the code is not HC_ACTION.
    const CASE cases[] = {
        {HC_ACTION, VK_LWIN, false, false, 1}, {HC_ACTION, VK_RWIN, true, true, 1},
        {HC_ACTION, VK_ESCAPE, false, false, 0}, {HC_ACTION, VK_ESCAPE, true, false, 1},
        {HC_ACTION, VK_ESCAPE, true, true, 0}, {HC_ACTION, VK_ESCAPE, false, true, 0},
        {HC_ACTION, 'A', true, false, 0}, {HC_ACTION, VK_CONTROL, true, false, 0},
        {1, VK_LWIN, false, false, 0},
    };
    for (const CASE& c : cases) {
        SetKeys(c.Ctrl, c.Shift);
        ASSERT_EQ(GetAsyncKeyState(VK_CONTROL) < 0, c.Ctrl) << "the injected Ctrl reached the key state";
        for (WPARAM message : {WPARAM(WM_KEYDOWN), WPARAM(WM_KEYUP), WPARAM(WM_SYSKEYDOWN)}) {
            KBDLLHOOKSTRUCT key = {};
            key.vkCode = c.Key;
            EXPECT_EQ(KeyboardHook_Procedure(c.Code, message, reinterpret_cast<LPARAM>(&key)), c.Swallowed)
                << "key " << c.Key << " ctrl " << c.Ctrl << " shift " << c.Shift << " code " << c.Code;
        }
    }
    SetKeys(false, false);
}

TEST_F(StartedLibrary, HookInstallsAndRemoves)
{
    HHOOK hook = nullptr;
    ASSERT_EQ(SetMSGHookDll(WindowState.MainWindow, &hook, 1), 1);
    EXPECT_NE(hook, nullptr);
    EXPECT_EQ(SetMSGHookDll(WindowState.MainWindow, &hook, 0), 1);
    EXPECT_EQ(SetMSGHookDll(nullptr, nullptr, 1), 1) << "a null slot installs without storing";
    EXPECT_EQ(SetMSGHookDll(nullptr, &hook, 0), 1) << "removing a removed hook still answers 1";
    EXPECT_EQ(SetMSGHookDll(nullptr, nullptr, 0), 1) << "a null slot to remove is passed over";

    // The built-in hook library is written out, loaded and installs through its own entry.
    ASSERT_EQ(SetSystemKeyHook(1, nullptr), 0);
    EXPECT_NE(WindowState.Settings.Hook.HookModule, nullptr);
    EXPECT_NE(WindowState.Settings.Hook.HookHandle, nullptr);
    // Removing must also clear the stored handle, as the check after it shows.
    ASSERT_EQ(SetSystemKeyHook(0, nullptr), 0);
    EXPECT_EQ(WindowState.Settings.Hook.HookHandle, nullptr);
}
