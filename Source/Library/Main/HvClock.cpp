// Clocks over the multimedia timer and the performance counter; conversions
// form 128-bit products so that large tick counts never overflow. Owns
// CLOCK_STATE; reads the platform's clocks through HvClockWin.cpp and
// multiplies with HvUseCLib.cpp.
// Calls: Windows/HvClockWin.
#include "HvClock.h"

#include "HvUseCLib.h"

namespace Harvo {

// Zero-initialised as a global, so until System_InitPerformanceCounter runs the clocks read the
// timer and the frequency is 1000.
CLOCK_STATE ClockState;

namespace {

// The low half goes to index 0, the order JoinWords and the test of the product's upper words rely
// on.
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
    // With the upper 64 bits clear, plain division is enough: 3000 ms at 10,000,000 ticks per
    // second gives 30,000,000,000 / 1000 = 30,000,000 ticks. A zero divisor gives 0 on this path.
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
    // Each caller's threshold keeps the direct product within 64 bits: 2^40 x 1,000,000, 2^52 x
    // 1000 and 2^32 x 1,000,000,000 all stay under 2^62. Larger counts take the 128-bit route.
    if (ticks < threshold) return ticks * unit / frequency;
    return MultiplyDivide(ticks, unit, frequency);
}

} // namespace

void System_InitPerformanceCounter()
{
    ClockState.PerformanceFrequency = ClockWin_GetCounterFrequency();
    ClockState.UsePerformanceCounter = ClockState.PerformanceFrequency != 0;
}

int System_GetMillisecondClock()
{
    if (!ClockWin_LoadTimer()) return -1;
    // Clearing bit 31 keeps a reading from being mistaken for -1; the value wraps to 0 after 2^31
    // ms, about 24.8 days.
    return static_cast<int>(ClockWin_GetTimer() & 0x7FFFFFFFu);
}

uint64_t System_GetPerformanceCounter()
{
    if (ClockState.UsePerformanceCounter) return ClockWin_GetCounter();
    if (ClockWin_LoadTimer()) return ClockWin_GetTimer();
    return 0;
}

uint64_t System_GetPerformanceFrequency()
{
    // The timer counts milliseconds, hence 1000 per second. This must follow the same flag as
    // System_GetPerformanceCounter, or ticks would be converted at the wrong rate.
    return ClockState.UsePerformanceCounter ? ClockState.PerformanceFrequency : 1000;
}

int64_t System_GetMicrosecondClock()
{
    if (ClockState.UsePerformanceCounter) {
        return static_cast<int64_t>(MultiplyDivide(ClockWin_GetCounter(), 1000000, ClockState.PerformanceFrequency));
    }
    if (!ClockWin_LoadTimer()) return -1;
    // Widened before multiplying, since a 32-bit product would wrap once the timer passes
    // 4,294,967 ms, about 71 minutes.
    return static_cast<int64_t>(static_cast<uint64_t>(ClockWin_GetTimer()) * 1000);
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
    ClockWin_GetLocalDateTime(out);
    return 0;
}

} // namespace Harvo
