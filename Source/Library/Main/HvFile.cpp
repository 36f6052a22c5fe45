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

int File_Initialize()
{
    return 0;
}

int File_Terminate()
{
    return 0;
}

} // namespace Harvo
