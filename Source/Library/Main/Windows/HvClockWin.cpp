// Clocks, Windows half: the performance counter, the multimedia timer (its
// library loaded again when it was missing at start-up) and the local time,
// read through the entry-point table.
// Calls: only the base modules.
#include "../HvClock.h"
#include "HvWinAPI.h"

namespace Harvo {

uint64_t ClockWin_GetCounterFrequency()
{
    WinAPI_EnsureLoaded();
    LARGE_INTEGER frequency;
    frequency.QuadPart = 0;
    WinAPI.QueryPerformanceFrequency(&frequency);
    return static_cast<uint64_t>(frequency.QuadPart);
}

uint64_t ClockWin_GetCounter()
{
    WinAPI_EnsureLoaded();
    LARGE_INTEGER counter;
    WinAPI.QueryPerformanceCounter(&counter);
    return static_cast<uint64_t>(counter.QuadPart);
}

int ClockWin_LoadTimer()
{
    WinAPI_EnsureLoaded();
    // A library without the entry point is no timer: the clocks report it instead of calling null.
    if (WinAPI.WinmmModule != nullptr) return WinAPI.timeGetTime != nullptr;
    // One more try when the timer library was missing.
    WinAPI.WinmmModule = LoadLibraryA("winmm.dll");
    if (WinAPI.WinmmModule == nullptr) return 0;
    WinAPI.timeGetTime = reinterpret_cast<decltype(WinAPI.timeGetTime)>(
        reinterpret_cast<void*>(GetProcAddress(WinAPI.WinmmModule, "timeGetTime")));
    return WinAPI.timeGetTime != nullptr;
}

uint32_t ClockWin_GetTimer()
{
    return WinAPI.timeGetTime();
}

void ClockWin_GetLocalDateTime(DATE_TIME* out)
{
    WinAPI_EnsureLoaded();
    SYSTEMTIME time;
    WinAPI.GetLocalTime(&time);
    *out = DATE_TIME{time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute, time.wSecond};
}

} // namespace Harvo
