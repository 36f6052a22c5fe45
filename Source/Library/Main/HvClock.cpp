// Clocks over the multimedia timer and the performance counter; conversions
// form 128-bit products so that large tick counts never overflow. Owns
// CLOCK_STATE; reads the entry-point table.
#include "HvClock.h"

#include "HvUseCLib.h"
#include "Windows/HvWinAPI.h"

namespace Harvo {

CLOCK_STATE ClockState;

namespace {

void SplitWords(uint64_t value, uint32_t words[2])
{
    words[0] = static_cast<uint32_t>(value);
    words[1] = static_cast<uint32_t>(value >> 32);
}

uint64_t JoinWords(const uint32_t words[2])
{
    return (static_cast<uint64_t>(words[1]) << 32) | words[0];
}

// a x b / c with a 128-bit intermediate product.
uint64_t MultiplyDivide(uint64_t a, uint64_t b, uint64_t c)
{
    uint32_t left[2], right[2], divisor[2], quotient[2] = {0, 0};
    SplitWords(a, left);
    SplitWords(b, right);
    SplitWords(c, divisor);
    INT128_WORDS product;
    Int128_Multiply64(left, right, &product);
    if (product.Words[2] == 0 && product.Words[3] == 0) {
        return c != 0 ? JoinWords(product.Words) / c : 0;
    }
    Int128_Divide64(&product, divisor, quotient);
    return JoinWords(quotient);
}

uint64_t TimeToTicks(uint64_t value, uint64_t unit)
{
    return MultiplyDivide(value, System_GetPerformanceFrequency(), unit);
}

uint64_t TicksToTime(uint64_t ticks, uint64_t unit, uint64_t threshold)
{
    uint64_t frequency = System_GetPerformanceFrequency();
    if (ticks < threshold) return ticks * unit / frequency;
    return MultiplyDivide(ticks, unit, frequency);
}

int LoadTimer()
{
    WinAPI_EnsureLoaded();
    if (WinAPI.WinmmModule != nullptr) return 1;
    // One more try when the timer library was missing.
    WinAPI.WinmmModule = LoadLibraryA("winmm.dll");
    if (WinAPI.WinmmModule == nullptr) return 0;
    WinAPI.timeGetTime = reinterpret_cast<decltype(WinAPI.timeGetTime)>(
        reinterpret_cast<void*>(GetProcAddress(WinAPI.WinmmModule, "timeGetTime")));
    return WinAPI.timeGetTime != nullptr;
}

} // namespace

void System_InitPerformanceCounter()
{
    WinAPI_EnsureLoaded();
    LARGE_INTEGER frequency;
    frequency.QuadPart = 0;
    WinAPI.QueryPerformanceFrequency(&frequency);
    ClockState.PerformanceFrequency = static_cast<uint64_t>(frequency.QuadPart);
    ClockState.UsePerformanceCounter = frequency.QuadPart != 0;
}

int System_GetMillisecondClock()
{
    if (!LoadTimer()) return -1;
    return static_cast<int>(WinAPI.timeGetTime() & 0x7FFFFFFFu);
}

uint64_t System_GetPerformanceCounter()
{
    WinAPI_EnsureLoaded();
    if (ClockState.UsePerformanceCounter) {
        LARGE_INTEGER counter;
        WinAPI.QueryPerformanceCounter(&counter);
        return static_cast<uint64_t>(counter.QuadPart);
    }
    if (LoadTimer()) return WinAPI.timeGetTime();
    return 0;
}

uint64_t System_GetPerformanceFrequency()
{
    return ClockState.UsePerformanceCounter ? ClockState.PerformanceFrequency : 1000;
}

int64_t System_GetMicrosecondClock()
{
    WinAPI_EnsureLoaded();
    if (ClockState.UsePerformanceCounter) {
        LARGE_INTEGER counter;
        WinAPI.QueryPerformanceCounter(&counter);
        return static_cast<int64_t>(
            MultiplyDivide(static_cast<uint64_t>(counter.QuadPart), 1000000, ClockState.PerformanceFrequency));
    }
    if (!LoadTimer()) return -1;
    return static_cast<int64_t>(static_cast<uint64_t>(WinAPI.timeGetTime()) * 1000);
}

uint64_t System_MicrosecondsToTicks(uint64_t value) { return TimeToTicks(value, 1000000); }
uint64_t System_MillisecondsToTicks(uint64_t value) { return TimeToTicks(value, 1000); }
uint64_t System_NanosecondsToTicks(uint64_t value) { return TimeToTicks(value, 1000000000); }
uint64_t System_SecondsToTicks(uint64_t value) { return value * System_GetPerformanceFrequency(); }

uint64_t System_TicksToMicroseconds(uint64_t ticks) { return TicksToTime(ticks, 1000000, 1ull << 40); }
uint64_t System_TicksToMilliseconds(uint64_t ticks) { return TicksToTime(ticks, 1000, 1ull << 52); }
uint64_t System_TicksToNanoseconds(uint64_t ticks) { return TicksToTime(ticks, 1000000000, 1ull << 32); }
uint64_t System_TicksToSeconds(uint64_t ticks) { return ticks / System_GetPerformanceFrequency(); }

int System_GetLocalDateTime(DATE_TIME* out)
{
    WinAPI_EnsureLoaded();
    SYSTEMTIME time;
    WinAPI.GetLocalTime(&time);
    *out = DATE_TIME{time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute, time.wSecond};
    return 0;
}

} // namespace Harvo
