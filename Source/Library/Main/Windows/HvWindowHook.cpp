// The low-level keyboard hook: the application's hook library or the built-in
// one, which is written into a fresh folder of its own under the temporary
// folder, held open against changes and loaded by its full path while the
// application is active. Works on the hook part of WINDOW_STATE.
// Calls: HvWinAPIWrap, ../HvRandom; reads the records of HvWindow.
#include "../HvWindow.h"

#include "../HvMemory.h"
#include "../HvRandom.h"
#include "Harvo.h"
#include "HvWinAPI.h"
#include "HvWinAPIWrap.h"

#include <cstring>
#include <cwchar>

namespace Harvo {

extern const unsigned char HookLibraryImage[];
extern const size_t HookLibraryImageSize;

namespace {

const wchar_t HOOK_FILE_NAME[] = L"hhvv_MesHoooooook.dll";
const int HOOK_PATH_UNITS = 1536;

typedef BOOL(WINAPI* DIRECTORY_FUNC)(const wchar_t* path, SECURITY_ATTRIBUTES* security);
typedef BOOL(WINAPI* REMOVE_DIRECTORY_FUNC)(const wchar_t* path);

WINDOW_HOOK_STATE& Hook()
{
    return WindowState.Settings.Hook;
}

void* KernelEntry(const char* name)
{
    return WinAPI.Kernel32Module != nullptr ? reinterpret_cast<void*>(GetProcAddress(WinAPI.Kernel32Module, name))
                                            : nullptr;
}

int AppendPath(wchar_t* path, const wchar_t* part)
{
    size_t length = wcslen(path), extra = wcslen(part);
    if (length + extra + 1 > static_cast<size_t>(HOOK_PATH_UNITS)) return -1;
    memcpy(path + length, part, (extra + 1) * sizeof(wchar_t));
    return 0;
}

// A folder no one else can have prepared: a random name, created anew.
int CreateFreshFolder(wchar_t* folder)
{
    DIRECTORY_FUNC createDirectory = reinterpret_cast<DIRECTORY_FUNC>(KernelEntry("CreateDirectoryW"));
    if (createDirectory == nullptr) return -1;
    DWORD length = GetTempPath_Wrap(HOOK_PATH_UNITS, folder);
    if (length == 0 || length >= static_cast<DWORD>(HOOK_PATH_UNITS)) return -1;
    if (folder[length - 1] != L'\\' && AppendPath(folder, L"\\") == -1) return -1;
    size_t base = wcslen(folder);
    for (int attempt = 0; attempt < 16; attempt++) {
        folder[base] = 0;
        wchar_t name[64];
        uint32_t a = Random_MTNext() ^ WinAPI.GetTickCount(), b = Random_MTNext() ^ static_cast<uint32_t>(GetCurrentProcessId());
        const wchar_t* digits = L"0123456789abcdef";
        wcscpy(name, L"Harvo-");
        for (int i = 0; i < 8; i++) {
            name[6 + i] = digits[(a >> (i * 4)) & 15];
            name[14 + i] = digits[(b >> (i * 4)) & 15];
        }
        name[22] = 0;
        if (AppendPath(folder, name) == -1) return -1;
        if (createDirectory(folder, nullptr)) return 0;
    }
    return -1;
}

// Reads the file back through the held handle: nothing may have changed it.
int MatchesImage(HANDLE file)
{
    unsigned char buffer[4096];
    size_t offset = 0;
    for (;;) {
        DWORD read = 0;
        if (!WinAPI.ReadFile(file, buffer, sizeof(buffer), &read, nullptr)) return 0;
        if (read == 0) return offset == HookLibraryImageSize;
        if (offset + read > HookLibraryImageSize || memcmp(buffer, HookLibraryImage + offset, read) != 0) return 0;
        offset += read;
    }
}

void DiscardBuiltIn()
{
    WINDOW_HOOK_STATE& hook = Hook();
    if (hook.HookFileLock != nullptr) WinAPI.CloseHandle(hook.HookFileLock);
    hook.HookFileLock = nullptr;
    if (hook.BuiltInWritten) DeleteFile_Wrap(hook.HookLibraryPath);
    REMOVE_DIRECTORY_FUNC removeDirectory = reinterpret_cast<REMOVE_DIRECTORY_FUNC>(KernelEntry("RemoveDirectoryW"));
    if (hook.HookFolder[0] != 0 && removeDirectory != nullptr) removeDirectory(hook.HookFolder);
    hook.HookFolder[0] = 0;
    hook.BuiltInWritten = 0;
}

// Writes the built-in hook library and keeps it open without write or delete
// sharing, so that what is loaded is what was written; -1 on failure.
int WriteBuiltInLibrary()
{
    WINDOW_HOOK_STATE& hook = Hook();
    DiscardBuiltIn();
    if (CreateFreshFolder(hook.HookFolder) == -1) {
        hook.HookFolder[0] = 0;
        return -1;
    }
    wcscpy(hook.HookLibraryPath, hook.HookFolder);
    if (AppendPath(hook.HookLibraryPath, L"\\") == -1 || AppendPath(hook.HookLibraryPath, HOOK_FILE_NAME) == -1) {
        DiscardBuiltIn();
        return -1;
    }
    HANDLE file = CreateFile_Wrap(hook.HookLibraryPath, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                     nullptr);
    // The wrapper fails with a null handle when it cannot convert the path.
    if (file == INVALID_HANDLE_VALUE || file == nullptr) {
        DiscardBuiltIn();
        return -1;
    }
    hook.BuiltInWritten = 1;
    DWORD written = 0;
    BOOL wrote = WinAPI.WriteFile(file, HookLibraryImage, static_cast<DWORD>(HookLibraryImageSize), &written, nullptr);
    WinAPI.CloseHandle(file);
    if (!wrote || written != HookLibraryImageSize) {
        DiscardBuiltIn();
        return -1;
    }
    hook.HookFileLock = CreateFile_Wrap(hook.HookLibraryPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hook.HookFileLock == INVALID_HANDLE_VALUE) hook.HookFileLock = nullptr;
    if (hook.HookFileLock == nullptr || !MatchesImage(hook.HookFileLock)) {
        DiscardBuiltIn();
        return -1;
    }
    return 0;
}

void InstallHook()
{
    WINDOW_HOOK_STATE& hook = Hook();
    if (hook.HookHandle != nullptr) return;
    // The built-in file is removed at shut-down; a later start-up writes it anew.
    if (hook.UsesBuiltIn && !hook.BuiltInWritten && WriteBuiltInLibrary() == -1) return;
    if (hook.HookModule == nullptr) hook.HookModule = LoadLibraryW(hook.HookLibraryPath);
    if (hook.HookModule == nullptr) return;
    hook.HookEntry = reinterpret_cast<HOOK_ENTRY>(reinterpret_cast<void*>(GetProcAddress(hook.HookModule, "SetMSGHookDll")));
    if (hook.HookEntry != nullptr) hook.HookEntry(WindowState.MainWindow, &hook.HookHandle, 1);
}

void UninstallHook()
{
    WINDOW_HOOK_STATE& hook = Hook();
    if (hook.HookModule == nullptr) return;
    if (hook.HookEntry != nullptr) hook.HookEntry(WindowState.MainWindow, &hook.HookHandle, 0);
    FreeLibrary(hook.HookModule);
    hook.HookEntry = nullptr;
    hook.HookModule = nullptr;
    hook.HookHandle = nullptr;
}

// Windows 3.1 to Me have no low-level hook: the system is told a screen saver runs.
void Switch(int on)
{
    if (WindowState.Settings.SystemVersion < 260) {
        UINT scratch = 0;
        SystemParametersInfo_Wrap(SPI_SETSCREENSAVERRUNNING, on && WindowState.Active ? 1 : 0, &scratch, 0);
        return;
    }
    if (on) {
        InstallHook();
    } else {
        UninstallHook();
    }
}

} // namespace

int SetSystemKeyHookW(int flag, const wchar_t* path)
{
    WINDOW_HOOK_STATE& hook = Hook();
    if (flag == hook.HookOn) return 0;
    WinAPI_EnsureLoaded();
    if (flag == 1 && path != nullptr) {
        DiscardBuiltIn();
        hook.UsesBuiltIn = 0;
        wcsncpy(hook.HookLibraryPath, path, HOOK_PATH_UNITS - 1);
        hook.HookLibraryPath[HOOK_PATH_UNITS - 1] = 0;
    } else if (flag == 1) {
        if (WriteBuiltInLibrary() == -1) return -1;
        hook.UsesBuiltIn = 1;
    }
    Switch(flag);
    hook.HookOn = flag;
    return 0;
}

int SetSystemKeyHook(int flag, const char* path)
{
    return SetSystemKeyHookLen(flag, path, APP_TEXT_TO_TERMINATOR);
}

int SetSystemKeyHookLen(int flag, const char* path, size_t length)
{
    APP_TEXT_W wide;
    if (wide.Convert(path, length) != 0) return -1;
    return SetSystemKeyHookW(flag, wide.Text);
}

void Window_ApplyKeyboardHook(int active)
{
    if (!Hook().HookOn) return;
    Switch(active);
}

// The hook setting stays; a later start-up installs the hook again when active.
void Window_RemoveKeyboardHook()
{
    WinAPI_EnsureLoaded();
    UninstallHook();
    DiscardBuiltIn();
}

} // namespace Harvo
