/*
 * Tests the time calls, which follow the event time of the current context while that is switched
 * on and the live clocks otherwise. A test makes a context current through EventTimeScope, starts
 * it with a tick and a file time, and reads the time back in several units. Splitting a duration
 * into a unit and a count needs no context and is tested last.
 */
#include "Base/exe/ExeApi.h"
#include "Base/files/RtlApi.h"
#include "TestSupport/TestSupport.h"

namespace {

// A fresh context with an event time record, current for one scope, with
// event time switched on.
class EventTimeScope {
public:
    // The flags go to PropContextCreate. With kPropNoCreate the context has no event time record,
    // and the time calls fall back to the live clocks.
    explicit EventTimeScope(uint32_t flags = 0) {
        TimeRegister();
        m_previous = PropGetContext();
        m_context = PropContextCreate(flags);
        PropSetContext(m_context);
        TimeContextEnable();
    }
    // Undoes the constructor in reverse. The previous context is made current again before this
    // one is destroyed, so a destroyed context is never the current one.
    ~EventTimeScope() {
        TimeContextDisable();
        PropSetContext(m_previous);
        PropContextDestroy(m_context);
    }

private:
    // Only put back, never destroyed here; m_context is the one this scope owns.
    CPropContext *m_previous;
    CPropContext *m_context;
};

// From python: datetime(2024, 2, 29, 12, 34, 56, tzinfo=utc) minus
// datetime(2001, 1, 1, tzinfo=utc), and minus datetime(1601, 1, 1, ...) in
// 100-ns units.
constexpr uint32_t kLeapDaySeconds = 730902896u;
// (12622780800 + 730902896) seconds times 10000000 units a second.
constexpr uint64_t kLeapDayFileTime = 133536836960000000ull;
// 730902896 / 60 rounded down; the 56 seconds over are dropped.
constexpr uint32_t kLeapDayMinutes = 12181714u;

}  // namespace

TEST(Time, StoredTimesCountFrom2001AsPythonDatetimeDoes) {
    // (datetime(2001,1,1) - datetime(1601,1,1)).total_seconds() = 12622780800.
    EXPECT_EQ(kTime2001Seconds, 12622780800ull);
    EXPECT_EQ(kTime2001Minutes, 210379680u);
    EXPECT_EQ(TimeSecondsToFileTime(0), kTime2001FileTime);
    EXPECT_EQ(TimeSecondsToFileTime(kLeapDaySeconds), kLeapDayFileTime);
    {
        EventTimeScope scope;
        TimeContextStart(1000, kTime2001FileTime);
        EXPECT_EQ(TimeGetSeconds(), 0u);
        EXPECT_EQ(TimeGetMinutes(), 0u);
    }
    {
        EventTimeScope scope;
        TimeContextStart(1000, kLeapDayFileTime);
        EXPECT_EQ(TimeGetSeconds(), kLeapDaySeconds);
        EXPECT_EQ(TimeGetMinutes(), kLeapDayMinutes);
    }
}

TEST(Time, EventTimeIsFollowedOnlyWhileOnAndOnlyByContextsWithARecord) {
    EventTimeScope scope;
    TimeContextStart(0xFFFFFF00u, kLeapDayFileTime);
    EXPECT_EQ(TimeGetMs(), 0xFFFFFF00u);
    EXPECT_EQ(TimeGetFileTime(), kLeapDayFileTime);
    // Advancing crosses the 32-bit wrap of the milliseconds.
    EXPECT_EQ(TimeContextAdvance(0x200), 0x100u);
    EXPECT_EQ(TimeGetMs(), 0x100u);
    // 0x200 ms are 512 * 10000 units of 100 ns. The 64-bit file time simply moves on where the
    // tick wraps from 0xFFFFFF00 to 0x100.
    EXPECT_EQ(TimeGetFileTime(), kLeapDayFileTime + 0x200ull * 10000u);

    TimeContextDisable();
    // The signed difference of two ticks stays a small number even when the tick wraps between
    // them.
    int32_t live = static_cast<int32_t>(TimeGetMs() - ExeTimeGetMs());
    EXPECT_LE(live, 0);
    EXPECT_GT(live, -1000) << "the live tick while event time is off";
    EXPECT_NE(TimeGetFileTime(), kLeapDayFileTime + 0x200ull * 10000u);
    TimeContextEnable();
    // Switching event time off and on again keeps the context's record, so the tick continues
    // where it stood.
    EXPECT_EQ(TimeGetMs(), 0x100u);
    EXPECT_EQ(static_cast<int32_t>(TimeGetRealMs() - ExeTimeGetMs()), 0) << "the real tick ignores event time";
}

TEST(Time, AContextWithoutARecordReadsTheLiveClocks) {
    EventTimeScope scope(kPropNoCreate);
    uint64_t before = ExeTimeGetFileTime();
    uint64_t now = TimeGetFileTime();
    EXPECT_GE(now, before);
    // 10000000 units of 100 ns are one second.
    EXPECT_LT(now - before, 10000000ull);
    EXPECT_ASSERTS(TimeContextStart(1, kLeapDayFileTime));
}

TEST(Time, EventTimeMisuseIsAFailedAssertion) {
    EventTimeScope scope;
    EXPECT_ASSERTS(TimeGetMs()) << "read before it was started";
    EXPECT_ASSERTS(TimeGetFileTime());
    EXPECT_ASSERTS(TimeContextAdvance(1));
    EXPECT_ASSERTS(TimeContextStart(5, 0));
    // The refused start with file time 0 must leave the context unstarted, or this one would
    // already count as the second.
    TimeContextStart(5, kLeapDayFileTime);
    EXPECT_ASSERTS(TimeContextStart(5, kLeapDayFileTime)) << "started twice";
}

TEST(Time, DurationsTakeTheLargestUnitThatFits) {
    struct Case {
        uint32_t seconds;
        TimeUnit unit;
        uint32_t count;
    };
    // The pairs sit on both sides of each unit's limit. Twelve months of 2629744 seconds are
    // 31556928, two more than a year, so 31556925 is still 11 months while 31556926 is already a
    // year.
    const Case cases[] = {
        {0, kTimeUnitSeconds, 0},          {59, kTimeUnitSeconds, 59},      {60, kTimeUnitMinutes, 1},
        {3599, kTimeUnitMinutes, 59},      {3600, kTimeUnitHours, 1},       {86399, kTimeUnitHours, 23},
        {86400, kTimeUnitDays, 1},         {604799, kTimeUnitDays, 6},      {604800, kTimeUnitWeeks, 1},
        {2629743, kTimeUnitWeeks, 4},      {2629744, kTimeUnitMonths, 1},   {31556925, kTimeUnitMonths, 11},
        {31556926, kTimeUnitYears, 1},     {0xFFFFFFFFu, kTimeUnitYears, 136},
    };
    for (const Case &c : cases) {
        TimeDuration d;
        TimeSplitDuration(c.seconds, &d);
        EXPECT_EQ(d.unit, c.unit) << c.seconds;
        EXPECT_EQ(d.count, c.count) << c.seconds;
    }
}
