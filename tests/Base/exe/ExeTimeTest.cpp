#include <cerrno>

#include "Base/exe/ExeApi.h"
#include "Platform/PlatApi.h"
#include "TestSupport/PlatFake.h"
#include "TestSupport/TestSupport.h"

TEST(ExecutiveTime, FirstTickLiesLessThan65536MsBelowAWrap) {
    const uint32_t firstTicks[] = {0, 1, 0x7F, 0x80, 0xFFFF, 0x10000, 0x12345678, 0x80000000u, 0xFFFFFFFFu};
    for (uint32_t t : firstTicks) {
        uint32_t base = ExeTimeTickBaseFor(t);
        uint32_t first = t + base;
        EXPECT_EQ(base & 1u, 1u) << "base is odd for t=" << t;
        // Bits 16..30 set, bit 31 the inverse of bit 7 of t, bits 0..15 from
        // t; the odd base may add one.
        uint32_t x = ((((t >> 7) & 1u) ^ 1u) << 31) | 0x7FFF0000u | (t & 0xFFFFu);
        EXPECT_TRUE(first == x || first == x + 1) << std::hex << "t=" << t << " first=" << first;
    }
}

TEST(ExecutiveTime, TickAdvancesWithThePlatformClock) {
    uint32_t a = ExeTimeGetMs();
    PlatSleepMs(20);
    uint32_t b = ExeTimeGetMs();
    EXPECT_GE(static_cast<int32_t>(b - a), 15);
    EXPECT_LT(static_cast<int32_t>(b - a), 5000);
}

TEST(ExecutiveFineClock, FollowsTheCounterAndIsPulledBackToTheTick) {
    ExeFineClock clock{10000000u, 0, 1000, 1000};
    const uint64_t msTicks = 10000;  // counter ticks per millisecond
    // Counter and tick agree: the counter's finer reading wins.
    EXPECT_EQ(ExeFineClockStep(&clock, 50 * msTicks, 1048), 1050u);
    // The counter runs 300 ms ahead of the tick: pulled back, but never below
    // the last value handed out.
    EXPECT_EQ(ExeFineClockStep(&clock, 400 * msTicks, 1100), 1100u);
    uint32_t last = 1100;
    // The tick jumps ahead by far: the clock follows the tick.
    uint32_t v = ExeFineClockStep(&clock, 410 * msTicks, 5000);
    EXPECT_EQ(v, 5000u);
    last = v;
    // From the new base both advance together again.
    v = ExeFineClockStep(&clock, 420 * msTicks, 5010);
    EXPECT_EQ(v, 5010u);
    EXPECT_GE(static_cast<int32_t>(v - last), 0);
}

TEST(ExecutiveFineClock, NeverRunsBackwardsWhenTheTickFallsBehind) {
    ExeFineClock clock{10000000u, 0, 1000, 1000};
    EXPECT_EQ(ExeFineClockStep(&clock, 90 * 10000, 1090), 1090u);
    // The tick reads far behind the value already given: keep the last value.
    EXPECT_EQ(ExeFineClockStep(&clock, 95 * 10000, 800), 1090u);
}

TEST(ExecutiveFineClock, BaseMovesOnBySecondsWithoutChangingReadings) {
    ExeFineClock clock{10000000u, 0, 0, 0};
    for (uint32_t ms = 0; ms <= 5000; ms += 250)
        EXPECT_EQ(ExeFineClockStep(&clock, uint64_t(ms) * 10000, ms), ms);
    EXPECT_GT(clock.baseTick, 0u);
}

TEST(ExecutiveTimerPeriod, FailedCapabilityQueryLeavesPeriodZeroAndRestoresNothing) {
    int before = PlatTimerActivePeriods();
    {
        PlatFake fake;
        fake.SetHook([](PlatSite site) { return site == PlatSite::kTimerCaps ? EINVAL : 0; });
        COsTimerPeriod period(1);
        EXPECT_EQ(period.Period(), 0u);
    }
    EXPECT_EQ(PlatTimerActivePeriods(), before);
    {
        COsTimerPeriod period(0);
        EXPECT_EQ(period.Period(), 1u) << "raised to the device minimum";
        EXPECT_EQ(PlatTimerActivePeriods(), before + 1);
    }
    EXPECT_EQ(PlatTimerActivePeriods(), before);
}
