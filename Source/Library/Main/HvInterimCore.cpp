// Interim system services: file times to local calendar dates through the
// Windows entry-point table.
#include "HvInterimCore.h"

#include "Windows/HvWinAPI.h"

namespace Harvo {

void System_FileTimeToDate(const FILETIME* time, FILE_DATE* out)
{
    WinAPI_EnsureLoaded();
    FILETIME local;
    SYSTEMTIME calendar = {};
    WinAPI.FileTimeToLocalFileTime(time, &local);
    WinAPI.FileTimeToSystemTime(&local, &calendar);
    out->Year = calendar.wYear;
    out->Month = calendar.wMonth;
    out->Day = calendar.wDay;
    out->Hour = calendar.wHour;
    out->Minute = calendar.wMinute;
    out->Second = calendar.wSecond;
}

} // namespace Harvo
