// File utility module, Windows half: the ANSI directory, search, file-time and
// directory-creation calls of HvFileUtil.cpp. The two entries the table does
// not hold are fetched from kernel32 once.
// Calls: only the base modules.
#include "../HvFileUtil.h"

#include "HvWinAPI.h"

namespace Harvo {

namespace {

typedef BOOL(WINAPI* SET_FILE_TIME)(HANDLE, const FILETIME*, const FILETIME*, const FILETIME*);
typedef BOOL(WINAPI* CREATE_DIRECTORY_A)(LPCSTR, LPSECURITY_ATTRIBUTES);

template <typename T>
T Kernel32Entry(const char* name)
{
    WinAPI_EnsureLoaded();
    if (WinAPI.Kernel32Module == nullptr) return nullptr;
    return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(WinAPI.Kernel32Module, name)));
}

FILETIME ToFileTime(uint64_t value)
{
    FILETIME time;
    time.dwLowDateTime = static_cast<DWORD>(value);
    time.dwHighDateTime = static_cast<DWORD>(value >> 32);
    return time;
}

} // namespace

int FileUtilWin_GetCurrentDirectory(char* buffer, size_t capacity)
{
    WinAPI_EnsureLoaded();
    DWORD length = WinAPI.GetCurrentDirectoryA(static_cast<DWORD>(capacity), buffer);
    if (length == 0 || length >= capacity) {
        if (capacity > 0) buffer[0] = 0;
        return -1;
    }
    return 0;
}

HANDLE FileUtilWin_FindFirst(const char* pattern, WIN32_FIND_DATAA* data)
{
    WinAPI_EnsureLoaded();
    return WinAPI.FindFirstFileA(pattern, data);
}

int FileUtilWin_FindNext(HANDLE find, WIN32_FIND_DATAA* data)
{
    WinAPI_EnsureLoaded();
    return WinAPI.FindNextFileA(find, data) ? 1 : 0;
}

void FileUtilWin_FindClose(HANDLE find)
{
    WinAPI_EnsureLoaded();
    WinAPI.FindClose(find);
}

int FileUtilWin_SetFileTimes(const char* path, uint64_t creation, uint64_t lastAccess, uint64_t lastWrite)
{
    static SET_FILE_TIME setFileTime = Kernel32Entry<SET_FILE_TIME>("SetFileTime");
    // The table may have been emptied since the entry was fetched (a library shut-down).
    WinAPI_EnsureLoaded();
    HANDLE file = WinAPI.CreateFileA(path, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 0;
    FILETIME c = ToFileTime(creation), a = ToFileTime(lastAccess), w = ToFileTime(lastWrite);
    if (setFileTime != nullptr) setFileTime(file, &c, &a, &w);
    WinAPI.CloseHandle(file);
    return 0;
}

int FileUtilWin_CreateDirectory(const char* path)
{
    static CREATE_DIRECTORY_A createDirectory = Kernel32Entry<CREATE_DIRECTORY_A>("CreateDirectoryA");
    if (createDirectory == nullptr) return -1;
    return createDirectory(path, nullptr) ? 0 : -1;
}

} // namespace Harvo
