// File access until the file-access table lands: the current directory goes
// straight to the process's own; archives and the "File" handle type are not
// there yet.
#include "HvFile.h"
#include "Windows/HvWinAPI.h"

namespace Harvo {

int Archive_Initialize()
{
    return 0;
}

int Archive_Terminate()
{
    return 0;
}

int File_SetUserSourceOps(const FILE_SOURCE_OPS*)
{
    return 0;
}

int File_SourceGetCurrentDir(wchar_t* buffer, size_t capacity)
{
    WinAPI_EnsureLoaded();
    DWORD units = static_cast<DWORD>(capacity / sizeof(wchar_t));
    DWORD length = WinAPI.GetCurrentDirectoryW(units, buffer);
    return length != 0 && length < units ? 0 : -1;
}

int File_SourceSetCurrentDir(const wchar_t* directory)
{
    WinAPI_EnsureLoaded();
    return WinAPI.SetCurrentDirectoryW(directory) ? 0 : -1;
}

uintptr_t File_SourceOpen(const wchar_t* path, int, int, int)
{
    WinAPI_EnsureLoaded();
    HANDLE file = WinAPI.CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
    return file == INVALID_HANDLE_VALUE ? 0 : reinterpret_cast<uintptr_t>(file);
}

int File_SourceClose(uintptr_t stream)
{
    WinAPI.CloseHandle(reinterpret_cast<HANDLE>(stream));
    return 0;
}

int64_t File_SourceTell(uintptr_t stream)
{
    LONG high = 0;
    DWORD low = WinAPI.SetFilePointer(reinterpret_cast<HANDLE>(stream), 0, &high, FILE_CURRENT);
    return (static_cast<int64_t>(high) << 32) | low;
}

int File_SourceSeek(uintptr_t stream, int64_t offset, int origin)
{
    LONG high = static_cast<LONG>(offset >> 32);
    DWORD result = WinAPI.SetFilePointer(reinterpret_cast<HANDLE>(stream), static_cast<LONG>(offset & 0xFFFFFFFF),
                                         &high, static_cast<DWORD>(origin));
    return result == INVALID_SET_FILE_POINTER && WinAPI.GetLastError() != NO_ERROR ? -1 : 0;
}

size_t File_SourceRead(void* buffer, size_t size, size_t count, uintptr_t stream)
{
    if (size == 0 || count > 0xFFFFFFFFu / size) return 0;
    DWORD read = 0;
    WinAPI.ReadFile(reinterpret_cast<HANDLE>(stream), buffer, static_cast<DWORD>(size * count), &read, nullptr);
    return read / size;
}

int File_Initialize()
{
    return 0;
}

int File_Terminate()
{
    return 0;
}

} // namespace Harvo
