// Clocks: the millisecond clock of the multimedia timer, the high-resolution
// tick counter and the microsecond clock, with exact tick conversions.
#pragma once

#include "HvCommon.h"

namespace Harvo {

struct DATE_TIME {
    int Year;
    int Month;
    int Day;
    int Hour;
    int Minute;
    int Second;
};

struct CLOCK_STATE {
    uint64_t PerformanceFrequency;
    int UsePerformanceCounter;
};

extern CLOCK_STATE ClockState;

// Reads the counter frequency; the counter is in use when it is not 0.
void System_InitPerformanceCounter();
// Milliseconds with bit 31 cleared; -1 when the timer library cannot be loaded.
int System_GetMillisecondClock();
uint64_t System_GetPerformanceCounter();
uint64_t System_GetPerformanceFrequency();
// -1 when neither the counter nor the timer exists.
int64_t System_GetMicrosecondClock();
uint64_t System_MicrosecondsToTicks(uint64_t value);
uint64_t System_MillisecondsToTicks(uint64_t value);
uint64_t System_NanosecondsToTicks(uint64_t value);
uint64_t System_SecondsToTicks(uint64_t value);
uint64_t System_TicksToMicroseconds(uint64_t ticks);
uint64_t System_TicksToMilliseconds(uint64_t ticks);
uint64_t System_TicksToNanoseconds(uint64_t ticks);
uint64_t System_TicksToSeconds(uint64_t ticks);
int System_GetLocalDateTime(DATE_TIME* out);

// The Windows half (HvClockWin.cpp).
uint64_t ClockWin_GetCounterFrequency();
uint64_t ClockWin_GetCounter();
// 1 when the multimedia timer can be read.
int ClockWin_LoadTimer();
uint32_t ClockWin_GetTimer();
void ClockWin_GetLocalDateTime(DATE_TIME* out);

} // namespace Harvo
