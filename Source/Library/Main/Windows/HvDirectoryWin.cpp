// Windows half of the current directory: the platform's entry points through
// the text-converting wrappers, so systems without UTF-16 entry points work too.
// Calls: HvWinAPIWrap.
#include "HvDirectory.h"
#include "HvWinAPI.h"
#include "HvWinAPIWrap.h"

namespace Harvo {

int Directory_SetCurrentUtf16Win(const wchar_t* path)
{
    WinAPI_EnsureLoaded();
    return SetCurrentDirectory_Wrap(path) != 0 ? 1 : 0;
}

int Directory_GetCurrentUtf16Win(wchar_t* buffer, int capacity)
{
    WinAPI_EnsureLoaded();
    DWORD units = GetCurrentDirectory_Wrap(static_cast<DWORD>(capacity), buffer);
    if (units == 0 || units >= static_cast<DWORD>(capacity)) return -1;
    return static_cast<int>(units);
}

} // namespace Harvo
