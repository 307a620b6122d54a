/*
 * Checks date, time format and performance counter conversions against fixed numbers. File times
 * count 100 ns steps from 1601-01-01, so a day is 864,000,000,000 steps.
 */
#include "Base/os/OsApi.h"
#include "TestSupport/TestSupport.h"

TEST(OsDates, PackedServerDatesCountDaysAndMinutesFrom1900) {
    EXPECT_EQ(OsPackedDateToFileTime(0), 94354848000000000ull);
    // The low 16 bits hold the days and the high 16 bits the minutes, so this is 23:59 on the
    // first day.
    EXPECT_EQ(OsPackedDateToFileTime(1439u << 16), 94354848000000000ull + 1439ull * 600000000ull);
    // 2001-01-01 is 36,890 days after 1900-01-01.
    EXPECT_EQ(OsPackedDateToFileTime(36890), 126227808000000000ull);
}

TEST(OsDates, DatesAndFileTimesConvertBothWays) {
    struct Row {
        // The weekday is the fourth field, before the hour, and counts from Sunday as 0:
        // 2024-02-29 is a Thursday, 4.
        OsDate date;
        uint64_t fileTime;
    } rows[] = {
        {{2001, 1, 1, 1, 0, 0, 0}, 126227808000000000ull},
        {{2024, 2, 29, 4, 13, 45, 7}, 133536879070000000ull},
        {{1601, 1, 1, 1, 0, 0, 0}, 0},
    };
    for (const Row &row : rows) {
        // Zero is also the answer for an invalid date, so the 1601 row would prove nothing in this
        // direction and is checked only on the way back.
        if (row.fileTime != 0) {
            EXPECT_EQ(OsDateToFileTime(row.date), row.fileTime) << row.date.year;
        }
        OsDate back{};
        OsFileTimeToDate(&back, row.fileTime);
        EXPECT_EQ(back.year, row.date.year);
        EXPECT_EQ(back.month, row.date.month);
        EXPECT_EQ(back.day, row.date.day);
        EXPECT_EQ(back.dayOfWeek, row.date.dayOfWeek) << row.date.year;
        EXPECT_EQ(back.hour, row.date.hour);
        EXPECT_EQ(back.minute, row.date.minute);
        EXPECT_EQ(back.second, row.date.second);
    }
}

TEST(OsDates, DayOfWeekIsIgnoredAndInvalidDatesGiveZero) {
    OsDate wrongWeekday{2001, 1, 1, 5, 0, 0, 0};
    EXPECT_EQ(OsDateToFileTime(wrongWeekday), 126227808000000000ull);
    // In turn: no leap year, month 13, month 0, April 31, hour 24, and a date before the first
    // file time.
    const OsDate invalid[] = {
        {2023, 2, 29, 0, 0, 0, 0}, {2024, 13, 1, 0, 0, 0, 0}, {2024, 0, 1, 0, 0, 0, 0},
        {2024, 4, 31, 0, 0, 0, 0}, {2024, 1, 1, 0, 24, 0, 0}, {1600, 12, 31, 0, 0, 0, 0},
    };
    for (const OsDate &d : invalid)
        EXPECT_EQ(OsDateToFileTime(d), 0u) << d.year << "-" << d.month << "-" << d.day << " " << d.hour;
}

TEST(OsDates, NullOutputIsAFailedAssertion) {
    EXPECT_ASSERTS(OsFileTimeToDate(nullptr, 0));
    EXPECT_ASSERTS(OsFileTimeToLocalDate(nullptr, 0));
}

TEST(OsClockFormat, LocaleTimePatternsGiveTheirFlags) {
    struct Row {
        const char16_t *pattern;
        uint32_t flags;
    } rows[] = {
        {u"HH:mm:ss", 5}, {u"h:mm:ss tt", 2}, {u"hh:mm tt", 6}, {u"H:mm", 1}, {u"hH", 5}, {u"mm:ss", 0},
    };
    // Bit 1 stands for 24-hour, 2 for AM/PM and 4 for two hour letters, so "hh:mm tt" gives 2 + 4
    // = 6. A pattern without an hour gives 0.
    for (const Row &row : rows)
        EXPECT_EQ(OsTimeFormatFlagsFromPattern(row.pattern), row.flags);
    uint32_t local = OsTimeFormatFlags();
    // The host's locale decides the value, so only this rule can be checked.
    EXPECT_NE(local & 3u, 3u) << "24-hour and AM/PM are never both set";
}

TEST(OsPerfCounter, ConvertsDifferencesAndKeepsOnlyLow32BitsOfMicroseconds) {
    EXPECT_EQ(OsPerfCounterToMs(10000000), 1000u);
    EXPECT_EQ(OsPerfCounterToUs(10), 1u);
    // 2^32 us + 5 us at 10 MHz.
    uint64_t ticks = ((uint64_t(1) << 32) + 5) * 10;
    // The result wraps about every 71.6 minutes, so longer spans cannot be measured in
    // microseconds.
    EXPECT_EQ(OsPerfCounterToUs(ticks), 5u);
    uint64_t a = OsPerfCounterGet();
    uint64_t b = OsPerfCounterGet();
    // Two readings may fall on the same tick, so equal values must pass.
    EXPECT_LE(a, b);
}
