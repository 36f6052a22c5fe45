// The built-in keyboard-hook library: a low-level keyboard hook that swallows
// the Windows keys and Ctrl+Esc while the application is active. The library
// writes this DLL out and loads it when the application asks for the hook.
#include <windows.h>

namespace {

HHOOK InstalledHook;

int IsSwallowed(const KBDLLHOOKSTRUCT* key)
{
    if (key->vkCode == VK_LWIN || key->vkCode == VK_RWIN) return 1;
    int ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
    int shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    return key->vkCode == VK_ESCAPE && ctrl && !shift;
}

LRESULT CALLBACK KeyboardProcedure(int code, WPARAM first, LPARAM second)
{
    if (code == HC_ACTION && IsSwallowed(reinterpret_cast<const KBDLLHOOKSTRUCT*>(second))) return 1;
    return CallNextHookEx(InstalledHook, code, first, second);
}

HMODULE ThisModule()
{
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&KeyboardProcedure), &module);
    return module;
}

} // namespace

// Enable 1 installs the hook and stores its handle (1 when installed); enable 0
// removes the hook the slot holds and returns 1.
extern "C" __declspec(dllexport) int SetMSGHookDll(HWND, HHOOK* slot, int enable)
{
    if (!enable) {
        if (slot != nullptr && *slot != nullptr) UnhookWindowsHookEx(*slot);
        InstalledHook = nullptr;
        return 1;
    }
    InstalledHook = SetWindowsHookExW(WH_KEYBOARD_LL, KeyboardProcedure, ThisModule(), 0);
    if (slot != nullptr && InstalledHook != nullptr) *slot = InstalledHook;
    return InstalledHook != nullptr ? 1 : 0;
}
