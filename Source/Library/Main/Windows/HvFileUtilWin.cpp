// File utility module, Windows half: the ANSI directory, search, file-time and
// directory-creation calls of HvFileUtil.cpp. They come from the import table,
// not the library's table of entry points, so the module works whether or not
// the library is started.
// Calls: no other module.
#include "../HvFileUtil.h"

namespace Harvo {

namespace {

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
    DWORD length = GetCurrentDirectoryA(static_cast<DWORD>(capacity), buffer);
    if (length == 0 || length >= capacity) {
        if (capacity > 0) buffer[0] = 0;
        return -1;
    }
    return 0;
}

HANDLE FileUtilWin_FindFirst(const char* pattern, WIN32_FIND_DATAA* data)
{
    return FindFirstFileA(pattern, data);
}

int FileUtilWin_FindNext(HANDLE find, WIN32_FIND_DATAA* data)
{
    return FindNextFileA(find, data) ? 1 : 0;
}

void FileUtilWin_FindClose(HANDLE find)
{
    FindClose(find);
}

int FileUtilWin_SetFileTimes(const char* path, uint64_t creation, uint64_t lastAccess, uint64_t lastWrite)
{
    HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 0;
    FILETIME c = ToFileTime(creation), a = ToFileTime(lastAccess), w = ToFileTime(lastWrite);
    SetFileTime(file, &c, &a, &w);
    CloseHandle(file);
    return 0;
}

int FileUtilWin_CreateDirectory(const char* path)
{
    return CreateDirectoryA(path, nullptr) ? 0 : -1;
}

} // namespace Harvo
