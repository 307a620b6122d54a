// Dates, times of day and durations as encoded strings, so that every window
// shows them in the user's language and that language's word order.
#include "Base/rtl/ExeBase.h"
#include "Base/os/OsApi.h"
#include "Base/rtl/Str.h"
#include "Base/rtl/Time.h"
#include "Const/ConstInt.h"
#include "Text/TextApi.h"

namespace {

// Turns dates, clock times and durations into encoded strings by choosing a text id and passing it
// with coded parameters to the text encoder. Day, month and unit names come from tables built at
// compile time from one data file, and go in as nested encoded texts. The functions that take a
// file time first convert it to an OsDate and then share the formatting of those that take date
// fields; durations start from plain seconds. No state is kept here between calls.
struct NamePair {
    uint32_t index;
    uint32_t first;
    uint32_t second;
};
// The data file is included three times, with two of its three macros empty each time, so that
// each table picks out its own kind of row.
constexpr NamePair kDays[] = {
#define DAY(day, first, second) {day, first, second},
#define MONTH(month, first, second)
#define UNIT(unit, text)
#include "Const/data/TimeName.inc"
#undef DAY
#undef MONTH
#undef UNIT
};
// Month 0 holds the empty text but is refused.
constexpr NamePair kMonths[] = {
    {0, kConstTextNone, kConstTextNone},
#define DAY(day, first, second)
#define MONTH(month, first, second) {month, first, second},
#define UNIT(unit, text)
#include "Const/data/TimeName.inc"
#undef DAY
#undef MONTH
#undef UNIT
};
// Only the text is kept, not the unit, so the order of the UNIT lines alone ties a text to its
// unit; the order check below covers days and months only.
constexpr uint32_t kUnits[] = {
#define DAY(day, first, second)
#define MONTH(month, first, second)
#define UNIT(unit, text) text,
#include "Const/data/TimeName.inc"
#undef DAY
#undef MONTH
#undef UNIT
};
static_assert(sizeof kDays / sizeof kDays[0] == 7 && sizeof kMonths / sizeof kMonths[0] == 13 &&
                  sizeof kUnits / sizeof kUnits[0] == 7,
              "data/TimeName.inc: 7 days, 12 months, 7 units");
// The name lookups index the tables directly by day and month, so a row out of place would show
// the wrong name.
static_assert(IConst::EveryRow(kDays, [](const NamePair &r, uint32_t i) { return r.index == i; }) &&
                  IConst::EveryRow(kMonths, [](const NamePair &r, uint32_t i) { return r.index == i; }),
              "data/TimeName.inc: days and months in order");

constexpr uint32_t kTextLongDate = 1631;
constexpr uint32_t kTextDateForm1 = 1630;
constexpr uint32_t kTextDateForm0 = 61774;
constexpr uint32_t kTextMorning = 1632;
constexpr uint32_t kTextAfternoon = 1633;
constexpr uint32_t kTextStamp12 = 1634;
constexpr uint32_t kTextStamp24 = 100275;
constexpr uint32_t kTextUnitCount = 1635;
constexpr uint32_t kTextClockHours = 31895;
constexpr uint32_t kTextClockMinutes = 31896;
constexpr uint32_t kTextHoursMinutes = 59835;
constexpr uint32_t kTextHours = 1638;
constexpr uint32_t kTextMinutes = 1637;

// Parameter codes: numbers 1..6, literal strings 7..9, nested strings 10..12.
constexpr uint32_t kNum1 = 1, kNum2 = 2, kNum3 = 3, kNum4 = 4;
constexpr uint32_t kLit1 = 7, kLit2 = 8, kLit3 = 9;
constexpr uint32_t kStr1 = 10, kStr2 = 11, kStr3 = 12;

// A 32-bit number in decimal needs 10 digits.
constexpr uint32_t kDigits = 11;

// The weekday is read from the date as given, not worked out from day, month and year, so a caller
// that fills the fields itself must set dayOfWeek as well.
const char16_t *LongDate(const OsDate &d) {
    return TextEncodeIdParams(kTextLongDate, {{kStr1, TextEncodeId(ConstTimeGetDayNameId(d.dayOfWeek, 0))},
                                              {kNum2, d.day},
                                              {kStr3, TextEncodeId(ConstTimeGetMonthNameId(d.month, 0))},
                                              {kNum4, d.year}});
}

}  // namespace

uint32_t ConstTimeGetDayNameId(uint32_t day, uint32_t secondForm) {
    ASSERT(day <= 6);
    return secondForm ? kDays[day].second : kDays[day].first;
}

uint32_t ConstTimeGetMonthNameId(uint32_t month, uint32_t secondForm) {
    // Month 0 is a row of kMonths, there so that months can be used as indexes without subtracting
    // 1, but it is not a valid argument.
    ASSERT(month >= 1 && month <= 12);
    return secondForm ? kMonths[month].second : kMonths[month].first;
}

const char16_t *ConstTimeGetMonthText(uint32_t month, uint32_t secondForm) {
    return TextEncodeId(ConstTimeGetMonthNameId(month, secondForm));
}

const char16_t *ConstTimeFormatLongDate(uint64_t fileTime) {
    OsDate d;
    // Converts to local time, so one file time can fall on different days under different time
    // zone settings.
    OsFileTimeToLocalDate(&d, fileTime);
    return LongDate(d);
}

const char16_t *ConstTimeFormatLongDateFields(const OsDate *date) {
    ASSERT(date);
    return LongDate(*date);
}

const char16_t *ConstTimeFormatDateFields(const OsDate *date, uint32_t form) {
    ASSERT(date);
    // Any form other than 0 picks the first text. The month goes in as a number, so no name table
    // is read.
    return TextEncodeIdParams(form ? kTextDateForm1 : kTextDateForm0,
                              {{kNum2, date->day}, {kNum3, date->month}, {kNum4, date->year}});
}

const char16_t *ConstTimeFormatDate(uint32_t form, uint64_t fileTime) {
    OsDate d;
    OsFileTimeToLocalDate(&d, fileTime);
    return ConstTimeFormatDateFields(&d, form);
}

const char16_t *ConstTimeFormatTimeOfDay(const OsDate *date, uint32_t flags) {
    ASSERT(date);
    // A 24-hour clock with a morning or afternoon marker is no clock.
    ASSERT((flags & (kOsTime24Hour | kOsTimeAmPm)) != (kOsTime24Hour | kOsTimeAmPm));
    uint32_t hour = date->hour;
    if (!(flags & kOsTime24Hour)) {
        // Puts the hour on a 12-hour clock: 0 becomes 12, 12 stays 12 by way of 0, and 15 becomes
        // 3.
        hour %= 12;
        if (hour == 0)
            hour = 12;
    }
    // Room for two digits and the terminator, enough for hours up to 23 and minutes up to 59.
    char16_t hours[3];
    char16_t minutes[3];
    if (flags & kOsTimeLeadingZero)
        StrPrintfW(hours, 3, u"%02u", hour);
    else
        StrPrintfW(hours, 3, u"%u", hour);
    StrPrintfW(minutes, 3, u"%02u", date->minute);
    // Uses the hour of the date, not the reduced one: 15 has become 3 by now and would count as
    // morning.
    const uint32_t marker = date->hour < 12 ? kTextMorning : kTextAfternoon;
    // The text depends on kOsTimeAmPm alone, so a 12-hour time without a marker also uses
    // kTextStamp24. The marker is passed in either case.
    return TextEncodeIdParams((flags & kOsTimeAmPm) ? kTextStamp12 : kTextStamp24,
                              {{kLit1, hours}, {kLit2, minutes}, {kStr3, TextEncodeId(marker)}});
}

const char16_t *ConstTimeFormatStamp(uint32_t flags, uint64_t fileTime) {
    OsDate d;
    if (flags & kConstTimeLocal)
        OsFileTimeToDate(&d, fileTime);
    else
        OsFileTimeToLocalDate(&d, fileTime);
    // The whole flag word goes on, so the clock flags and kConstTimeLocal share one argument.
    return ConstTimeFormatTimeOfDay(&d, flags);
}

// Below one hour only minutes and seconds are shown: 125 gives 02 and 05, while 3725 gives 01, 02
// and 05.
const char16_t *ConstTimeFormatClock(uint32_t seconds) {
    const uint32_t hours = seconds / 3600;
    char16_t m[3];
    char16_t s[3];
    StrPrintfW(m, 3, u"%02u", (seconds % 3600) / 60);
    StrPrintfW(s, 3, u"%02u", seconds % 60);
    if (hours == 0)
        return TextEncodeIdParams(kTextClockMinutes, {{kLit2, m}, {kLit3, s}});
    // Every digit of the hours: a count of a thousand hours or more is shown
    // whole, not cut to its first three digits.
    char16_t h[kDigits];
    // The largest 32-bit count of seconds makes 1193046 hours, seven digits, which fits.
    StrPrintfW(h, kDigits, u"%02u", hours);
    return TextEncodeIdParams(kTextClockHours, {{kLit1, h}, {kLit2, m}, {kLit3, s}});
}

const char16_t *ConstTimeFormatHoursMinutes(uint32_t seconds) {
    // Seconds left over are dropped, not rounded: 3725 gives 1 hour and 2 minutes, and so does
    // 3779. Unlike the clock form, zero hours are still shown.
    return TextEncodeIdParams(kTextHoursMinutes, {{kNum1, seconds / 3600},
                                                  {kStr1, TextEncodeId(kTextHours)},
                                                  {kNum2, (seconds % 3600) / 60},
                                                  {kStr2, TextEncodeId(kTextMinutes)}});
}

const char16_t *ConstTimeFormatUnitCount(const TimeDuration *duration) {
    ASSERT(duration);
    // Keeps the unit within kUnits, which is indexed directly below.
    ASSERT(duration->unit <= kTimeUnitYears);
    return TextEncodeIdParams(kTextUnitCount, {{kNum1, duration->count}, {kStr1, TextEncodeId(kUnits[duration->unit])}});
}

const char16_t *ConstTimeFormatDuration(uint32_t seconds) {
    TimeDuration d;
    // The split yields a single count with a single unit, so the text names one unit, not a mix
    // such as hours and minutes.
    TimeSplitDuration(seconds, &d);
    return ConstTimeFormatUnitCount(&d);
}
