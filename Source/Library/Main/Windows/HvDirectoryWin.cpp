// Windows half of the current directory: the platform's wide entry points
// through the entry-point table.
#include "HvDirectory.h"
#include "HvWinAPI.h"

namespace Harvo {

int Directory_SetCurrentUtf16Win(const wchar_t* path)
{
    WinAPI_EnsureLoaded();
    return WinAPI.SetCurrentDirectoryW(path) != 0 ? 1 : 0;
}

int Directory_GetCurrentUtf16Win(wchar_t* buffer, int capacity)
{
    WinAPI_EnsureLoaded();
    DWORD units = WinAPI.GetCurrentDirectoryW(static_cast<DWORD>(capacity), buffer);
    if (units == 0 || units >= static_cast<DWORD>(capacity)) return -1;
    return static_cast<int>(units);
}

} // namespace Harvo
