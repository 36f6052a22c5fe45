// The low-level keyboard hook that swallows the Windows keys and Ctrl+Esc. The
// same three functions make the built-in hook library (a DLL of its own, whose
// entry point is KeyboardHook_EntryPoint) and are compiled into the library,
// which exports SetMSGHookDll too. The hook calls Windows through the import
// table, so the hook library stands alone.
#include <windows.h>

extern "C" {

LRESULT CALLBACK KeyboardHook_Procedure(int code, WPARAM first, LPARAM second);
BOOL WINAPI KeyboardHook_EntryPoint(HINSTANCE instance, DWORD reason, void* reserved);
__declspec(dllexport) int SetMSGHookDll(HWND window, HHOOK* slot, int flag);

}

namespace {

HINSTANCE ModuleInstance;
HHOOK InstalledHook;

} // namespace

// Both presses and releases of the swallowed keys return 1; Ctrl+Shift+Esc passes.
LRESULT CALLBACK KeyboardHook_Procedure(int code, WPARAM first, LPARAM second)
{
    if (code == HC_ACTION) {
        const KBDLLHOOKSTRUCT* key = reinterpret_cast<const KBDLLHOOKSTRUCT*>(second);
        if (key->vkCode == VK_LWIN || key->vkCode == VK_RWIN) return 1;
        if (key->vkCode == VK_ESCAPE && GetAsyncKeyState(VK_CONTROL) < 0 && GetAsyncKeyState(VK_SHIFT) >= 0) return 1;
    }
    return CallNextHookEx(InstalledHook, code, first, second);
}

BOOL WINAPI KeyboardHook_EntryPoint(HINSTANCE instance, DWORD reason, void*)
{
    if (reason == DLL_PROCESS_ATTACH) ModuleInstance = instance;
    return TRUE;
}

// Flag 1 installs a further hook (1 when installed, 0 when not); flag 0 removes
// the hook the slot names and returns 1.
int SetMSGHookDll(HWND, HHOOK* slot, int flag)
{
    if (!flag) {
        // No slot names no hook; reading through it would crash the caller.
        if (slot != nullptr) UnhookWindowsHookEx(*slot);
        return 1;
    }
    InstalledHook = SetWindowsHookExA(WH_KEYBOARD_LL, KeyboardHook_Procedure, ModuleInstance, 0);
    if (slot != nullptr) *slot = InstalledHook;
    return InstalledHook != nullptr ? 1 : 0;
}
