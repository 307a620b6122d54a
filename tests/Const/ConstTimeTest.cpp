// Dates, times of day and durations as encoded strings.
#include <time.h>

#include "Base/os/OsApi.h"
#include "Base/rtl/Time.h"
#include "Const/ConstApi.h"
#include "Const/ConstTextScope.h"
#include "TestSupport/TestSupport.h"

namespace {

// File times count in steps of 100 nanoseconds.
constexpr uint64_t kTicksPerSecond = 10000000;
// 2001-01-01 00:00 UTC, a Monday.
constexpr uint64_t k2001 = kTime2001FileTime;

// Seconds are fixed at 0. The weekday is taken as given and not derived from the date, so callers
// must pass the matching one, with Sunday as 0.
OsDate Date(uint32_t year, uint32_t month, uint32_t day, uint32_t dayOfWeek, uint32_t hour, uint32_t minute) {
    return OsDate{year, month, day, dayOfWeek, hour, minute, 0};
}

// Sets TZ for the scope and makes the C library read it, at the start and
// again once the old value is back.
class ZoneScope {
public:
    explicit ZoneScope(const char *zone) : m_env("TZ", zone) { tzset(); }

private:
    // Members are destroyed in reverse order of declaration: m_env goes first and restores TZ,
    // then this destructor has the C library read it. With the two declarations swapped, tzset
    // would run too early and later tests would keep the scope's zone.
    struct Reread {
        ~Reread() { tzset(); }
    } m_reread;  // destroyed after m_env
    EnvScope m_env;
};

}  // namespace

// The second argument picks one of two runs of ids: 1592 to 1598 or 1599 to 1605 for days, 1606 to
// 1617 or 1618 to 1629 for months. Days count from 0 and months from 1, so day 0 is valid while
// month 0 asserts.
TEST(ConstTime, DayMonthAndUnitNames) {
    for (uint32_t d = 0; d < 7; ++d) {
        EXPECT_EQ(ConstTimeGetDayNameId(d, 0), 1592 + d);
        EXPECT_EQ(ConstTimeGetDayNameId(d, 1), 1599 + d);
    }
    for (uint32_t m = 1; m <= 12; ++m) {
        EXPECT_EQ(ConstTimeGetMonthNameId(m, 0), 1605 + m);
        EXPECT_EQ(ConstTimeGetMonthNameId(m, 1), 1617 + m);
    }
    EXPECT_ASSERTS(ConstTimeGetDayNameId(7, 0));
    EXPECT_ASSERTS(ConstTimeGetMonthNameId(0, 0));
    EXPECT_ASSERTS(ConstTimeGetMonthNameId(13, 1));
    // Name ids are plain numbers, but encoded strings need a text context, so the scope has to
    // exist before the first one is built.
    ConstTextScope text;
    EXPECT_EQ(Words(ConstTimeGetMonthText(3, 1)), Expected(1620));
    // Units run from 0 to 6, so 7 is the first value without a name.
    TimeDuration bad{static_cast<TimeUnit>(7), 1};
    EXPECT_ASSERTS(ConstTimeFormatUnitCount(&bad));
}

TEST(ConstTime, DurationsTakeTheLargestUnitThatFits) {
    ConstTextScope text;
    // Each row is seconds, the count shown and the unit, and the count is rounded down. 2629743 is
    // one second short of a month, so it falls back to weeks: 2629743 / 604800 gives 4. The
    // largest input, 0xFFFFFFFF, gives 136 years.
    const uint32_t cases[][3] = {
        {0, 0, 0},           {59, 59, 0},        {60, 1, 1},          {3599, 59, 1},      {3600, 1, 2},
        {86399, 23, 2},      {86400, 1, 3},      {604799, 6, 3},      {604800, 1, 4},     {2629743, 4, 4},
        // Twelve months of 2,629,744 s are 31,556,928 s: a second short of a
        // year is still 11 whole months.
        {2629744, 1, 5},     {31556925, 11, 5},  {31556926, 1, 6},    {0xFFFFFFFF, 136, 6},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Words(ConstTimeFormatDuration(c[0])), Expected(1635, {{1, c[1]}, {10, TextEncodeId(1636 + c[2])}}))
            << c[0];
}

TEST(ConstTime, ClockAndHoursMinutes) {
    ConstTextScope text;
    struct Case {
        uint32_t seconds;
        const char16_t *h;  // null: no hours
        const char16_t *m;
        const char16_t *s;
    };
    // Below 3600 seconds a different text without an hours field is used. Minutes and seconds
    // always have two digits, and hours have at least two. The largest input splits into 1193046 *
    // 3600 seconds and a rest of 1695, which is 28 minutes and 15 seconds.
    const Case cases[] = {
        {0, nullptr, u"00", u"00"},     {59, nullptr, u"00", u"59"},   {3599, nullptr, u"59", u"59"},
        {3600, u"01", u"00", u"00"},    {86399, u"23", u"59", u"59"},  {359999, u"99", u"59", u"59"},
        {360000, u"100", u"00", u"00"}, {3599999, u"999", u"59", u"59"},
        // A thousand hours and more show every digit.
        {3600000, u"1000", u"00", u"00"}, {0xFFFFFFFF, u"1193046", u"28", u"15"},
    };
    for (const Case &c : cases) {
        const std::u16string expected = c.h ? Expected(31895, {{7, c.h}, {8, c.m}, {9, c.s}})
                                            : Expected(31896, {{8, c.m}, {9, c.s}});
        EXPECT_EQ(Words(ConstTimeFormatClock(c.seconds)), expected) << c.seconds;
    }
    // Each row is seconds, hours, minutes. Leftover seconds are dropped: 7265 is two hours and 65
    // seconds, shown as 2 and 1. Unlike the clock, this text keeps its hours when they are 0.
    const uint32_t hm[][3] = {{7265, 2, 1}, {59, 0, 0}, {3600, 1, 0}, {86399, 23, 59}};
    for (const auto &c : hm)
        EXPECT_EQ(Words(ConstTimeFormatHoursMinutes(c[0])),
                  Expected(59835, {{1, c[1]}, {10, TextEncodeId(1638)}, {2, c[2]}, {11, TextEncodeId(1637)}}))
            << c[0];
}

TEST(ConstTime, TimeOfDayByClockFlags) {
    ConstTextScope text;
    struct Case {
        uint32_t flags;
        uint32_t hour;
        uint32_t minute;
        const char16_t *h;
        const char16_t *m;
        uint32_t marker;
        uint32_t textId;
    };
    // Flag 2 gives the 12-hour clock, where hour 0 reads 12 and 23 reads 11, and it selects text
    // 1634. Flag 1 gives the 24-hour clock. Flag 4 pads the hour to two digits and combines with
    // either. The marker is 1632 before noon and 1633 from noon on, and it is passed with both
    // texts.
    const Case cases[] = {
        {2, 0, 5, u"12", u"05", 1632, 1634},  {1, 13, 7, u"13", u"07", 1633, 100275},
        {0, 9, 30, u"9", u"30", 1632, 100275}, {4, 9, 30, u"09", u"30", 1632, 100275},
        {0, 12, 0, u"12", u"00", 1633, 100275}, {2, 23, 59, u"11", u"59", 1633, 1634},
        {6, 13, 1, u"01", u"01", 1633, 1634},  {5, 0, 0, u"00", u"00", 1632, 100275},
        {1, 0, 0, u"0", u"00", 1632, 100275},
    };
    for (const Case &c : cases) {
        const OsDate d = Date(2001, 1, 1, 1, c.hour, c.minute);
        const std::u16string expected = Expected(c.textId, {{7, c.h}, {8, c.m}, {12, TextEncodeId(c.marker)}});
        EXPECT_EQ(Words(ConstTimeFormatTimeOfDay(&d, c.flags)), expected) << c.flags << " " << c.hour;
        // The same through a file time that is local already.
        const uint64_t ft = k2001 + (uint64_t(c.hour) * 3600 + c.minute * 60) * kTicksPerSecond;
        // kConstTimeLocal keeps the zone conversion out, so the result does not depend on the zone
        // of the machine running the test.
        EXPECT_EQ(Words(ConstTimeFormatStamp(c.flags | kConstTimeLocal, ft)), expected) << c.flags;
    }
    const OsDate d = Date(2001, 1, 1, 1, 10, 0);
    // Flags 1 and 2 ask for both clocks at once, which asserts on either path.
    EXPECT_ASSERTS(ConstTimeFormatTimeOfDay(&d, 3));
    EXPECT_ASSERTS(ConstTimeFormatStamp(3 | kConstTimeLocal, k2001));
}

TEST(ConstTime, FileTimesAreShownInLocalTimeUnlessMarkedLocal) {
    // In a TZ string the offset counts westward, so -9 means nine hours ahead of UTC. It must be
    // set before the first file time is formatted.
    ZoneScope zone("VDT-9");
    ConstTextScope text;
    // From tests/Const/local_dates.py.
    const uint64_t cases[][7] = {
        {134432046000000000, 2027, 1, 1, 5, 0, 30},
        {125962416000000000, 2000, 2, 29, 2, 5, 0},
        {125911259990000000, 1999, 12, 31, 5, 23, 59},
    };
    // Each row is a file time and the local year, month, day, weekday, hour and minute expected
    // from it. The first is 15:30 UTC on 31 December 2026, so a missed conversion would get day,
    // month and year wrong. The second lands on a leap day only after the nine hours are added.
    for (const auto &c : cases) {
        const uint32_t year = uint32_t(c[1]), month = uint32_t(c[2]), day = uint32_t(c[3]), dow = uint32_t(c[4]);
        const std::u16string longDate = Expected(1631, {{10, TextEncodeId(1592 + dow)},
                                                       {2, day},
                                                       {12, TextEncodeId(1605 + month)},
                                                       {4, year}});
        EXPECT_EQ(Words(ConstTimeFormatLongDate(c[0])), longDate) << c[0];
        // The same date given as fields must produce the same strings, which ties the two entry
        // points together.
        const OsDate fields = Date(year, month, day, dow, uint32_t(c[5]), uint32_t(c[6]));
        EXPECT_EQ(Words(ConstTimeFormatLongDateFields(&fields)), longDate);
        // Both short forms take the same three numbers in the same slots; only the text id, chosen
        // by the form argument, differs.
        const std::u16string short1 = Expected(1630, {{2, day}, {3, month}, {4, year}});
        const std::u16string short0 = Expected(61774, {{2, day}, {3, month}, {4, year}});
        EXPECT_EQ(Words(ConstTimeFormatDate(1, c[0])), short1);
        EXPECT_EQ(Words(ConstTimeFormatDate(0, c[0])), short0);
        EXPECT_EQ(Words(ConstTimeFormatDateFields(&fields, 1)), short1);
        EXPECT_EQ(Words(ConstTimeFormatDateFields(&fields, 0)), short0);
    }
    // 15:30 UTC is 00:30 here; marked local, the stamp shows 15:30.
    const uint64_t ft = cases[0][0];
    EXPECT_EQ(Words(ConstTimeFormatStamp(1, ft)), Expected(100275, {{7, u"0"}, {8, u"30"}, {12, TextEncodeId(1632)}}));
    EXPECT_EQ(Words(ConstTimeFormatStamp(1 | kConstTimeLocal, ft)),
              Expected(100275, {{7, u"15"}, {8, u"30"}, {12, TextEncodeId(1633)}}));
}
