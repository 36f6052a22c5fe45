// Clocks and the exact tick conversions.
#include <gtest/gtest.h>

#include "HvClock.h"
#include "HvWinAPI.h"

using namespace Harvo;

// Each test gets a fresh fixture, so the copy is taken before its body changes the clock settings,
// and TearDown puts them back even when an ASSERT leaves the body early.
class Clocks : public testing::Test {
protected:
    CLOCK_STATE Saved = ClockState;
    void TearDown() override { ClockState = Saved; }
};

TEST_F(Clocks, ConversionsAreExactForLargeTickCounts)
{
    ClockState.UsePerformanceCounter = 1;
    ClockState.PerformanceFrequency = 10000000;
    EXPECT_EQ(System_TicksToMilliseconds(10000000), 1000u);
    EXPECT_EQ(System_MillisecondsToTicks(1000), 10000000u);
    const uint64_t big = 1ull << 40;
    // At 10 MHz a tick lasts 100 ns, so ten ticks make a microsecond.
    EXPECT_EQ(System_TicksToMicroseconds(big), big / 10);
    EXPECT_EQ(System_TicksToNanoseconds(big), big * 100);
    // The result, about 1.15e19, still fits 64 bits, but multiplying 2^60 by the frequency before
    // dividing would not.
    EXPECT_EQ(System_MicrosecondsToTicks(1ull << 60), (1ull << 60) * 10);
    EXPECT_EQ(System_NanosecondsToTicks(1000000000ull * 3), 30000000u);
    // 2.5 seconds of ticks come back as 2: the fraction is cut off, not rounded.
    EXPECT_EQ(System_TicksToSeconds(25000000), 2u);
    EXPECT_EQ(System_SecondsToTicks(3), 30000000u);
    // 2^63 ticks at 3 GHz: the product needs 128 bits.
    ClockState.PerformanceFrequency = 3000000000ull;
    EXPECT_EQ(System_TicksToMicroseconds(1ull << 63), 3074457345618258ull);
}

TEST_F(Clocks, WithoutACounterTicksAreMilliseconds)
{
    ClockState.UsePerformanceCounter = 0;
    EXPECT_EQ(System_GetPerformanceFrequency(), 1000u);
    EXPECT_EQ(System_TicksToMilliseconds(1234), 1234u);
    EXPECT_EQ(System_MillisecondsToTicks(1234), 1234u);
    uint64_t ticks = System_GetPerformanceCounter();
    // The two clocks are read one after the other, so they may differ by the time between the
    // calls.
    EXPECT_NEAR(static_cast<double>(ticks), static_cast<double>(System_GetMillisecondClock()), 50.0);
}

TEST_F(Clocks, RunForwardAndStayPositive)
{
    System_InitPerformanceCounter();
    EXPECT_EQ(ClockState.UsePerformanceCounter, 1);
    int64_t microseconds = System_GetMicrosecondClock();
    int milliseconds = System_GetMillisecondClock();
    Sleep(20);
    // The bounds lie below the 20 ms asked for, to allow for coarse timers, and there is no upper
    // bound because Sleep may overrun.
    EXPECT_GE(System_GetMicrosecondClock() - microseconds, 15000);
    EXPECT_GE(System_GetMillisecondClock() - milliseconds, 15);
    EXPECT_GE(System_GetMillisecondClock(), 0);
    DATE_TIME now;
    EXPECT_EQ(System_GetLocalDateTime(&now), 0);
    EXPECT_GE(now.Year, 2024);
    EXPECT_GE(now.Month, 1);
    EXPECT_LE(now.Month, 12);
}

// A timer library that lacks its entry point gives the clocks' "no timer" results, not a call
// through null.
TEST_F(Clocks, ATimerLibraryWithoutItsEntryPointCountsAsMissing)
{
    // The library must be loaded first, so that the pointer saved below is the real entry point.
    // The fixture restores ClockState only, hence the pointer is put back by hand.
    ASSERT_EQ(ClockWin_LoadTimer(), 1);
    auto timer = WinAPI.timeGetTime;
    WinAPI.timeGetTime = nullptr;
    ClockState.UsePerformanceCounter = 0;
    EXPECT_EQ(System_GetMillisecondClock(), -1);
    EXPECT_EQ(System_GetMicrosecondClock(), -1);
    EXPECT_EQ(System_GetPerformanceCounter(), 0u);
    WinAPI.timeGetTime = timer;
    EXPECT_GE(System_GetMillisecondClock(), 0);
}
