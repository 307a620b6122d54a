// The high-resolution counter, the locale's clock format and calendar
// conversions between file times, broken-down dates and packed server dates.
#include "Base/os/OsApi.h"


#include "Base/rtl/ExeBase.h"
#include "Platform/PlatApi.h"

namespace {

constexpr uint64_t kTicksPerSecond = 10000000u;
constexpr uint64_t kTicksPerDay = 86400u * kTicksPerSecond;
// Days from 1601-01-01 to 1970-01-01.
constexpr int64_t kDays1601To1970 = 134774;

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, so January and February belong to the year before and the leap
    // day falls at the year's end, where it shifts no later month.
    y -= m <= 2;
    // Division truncates toward zero, so a negative year is lowered by 399 first to round down and
    // keep yoe in 0..399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Gives 0 for 1 March and 306 for 1 January: the month index is then 10, and (153 * 10 + 2) /
    // 5 = 306.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int64_t *y, unsigned *m, unsigned *d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes the leap days out before dividing by 365. The last term matters only on day 146096,
    // the era's final leap day, which would otherwise give year 400 instead of 399.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    *d = doy - (153 * mp + 2) / 5 + 1;
    *m = mp < 10 ? mp + 3 : mp - 9;
    *y = static_cast<int64_t>(yoe) + era * 400 + (*m <= 2);
}

bool IsLeap(uint32_t y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// The month must be 1..12, since it indexes the table; OsDateToFileTime tests it before calling.
uint32_t DaysInMonth(uint32_t y, uint32_t m) {
    static const uint8_t days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

}  // namespace

uint64_t OsPerfCounterGet() {
    return PlatPerfCounter();
}

uint64_t OsPerfCounterToMs(uint64_t ticks) {
    return ticks * 1000u / kPlatPerfFrequency;
}

// The result keeps the low 32 bits and so wraps after about 71 minutes; it suits short intervals.
uint32_t OsPerfCounterToUs(uint64_t ticks) {
    return static_cast<uint32_t>(ticks * 1000000u / kPlatPerfFrequency);
}

// A doubled h in either case sets the leading zero. A capital H outranks any t, so "hh:mm tt"
// yields leading zero and AM/PM, while "H:mm" yields only 24-hour.
uint32_t OsTimeFormatFlagsFromPattern(const char16_t *pattern) {
    uint32_t flags = 0;
    bool hasH = false, hasT = false;
    for (const char16_t *p = pattern; *p; ++p) {
        char16_t c = *p;
        char16_t lower = (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
        char16_t nextLower = p[1] >= u'A' && p[1] <= u'Z' ? static_cast<char16_t>(p[1] + 32) : p[1];
        if (lower == u'h' && nextLower == u'h')
            flags |= kOsTimeLeadingZero;
        if (c == u'H')
            hasH = true;
        if (c == u't')
            hasT = true;
    }
    if (hasH)
        flags |= kOsTime24Hour;
    else if (hasT)
        flags |= kOsTimeAmPm;
    return flags;
}

uint32_t OsTimeFormatFlags() {
    // The locale's strftime pattern, rewritten in the Windows letters that the
    // rule reads: %H/%k 24-hour (HH/H), %I/%l 12-hour (hh/h), %p marker (tt).
    char fmt[80];
    PlatLocaleTimePattern(fmt, sizeof fmt);
    char16_t pattern[80];
    size_t n = 0;
    auto put = [&](const char *s) {
        // Stops one short of the buffer's 80 characters, leaving room for the terminator; an
        // expansion that does not fit is cut.
        for (; *s && n + 1 < 80; ++s)
            pattern[n++] = static_cast<char16_t>(*s);
    };
    for (const char *p = fmt; *p && n + 1 < 80; ++p) {
        if (*p != '%' || !p[1]) {
            pattern[n++] = static_cast<char16_t>(static_cast<unsigned char>(*p));
            continue;
        }
        switch (*++p) {
        case 'H': put("HH"); break;
        case 'k': put("H"); break;
        case 'I': put("hh"); break;
        case 'l': put("h"); break;
        case 'p': case 'P': put("tt"); break;
        case 'M': put("mm"); break;
        case 'S': put("ss"); break;
        case 'T': put("HH:mm:ss"); break;
        case 'R': put("HH:mm"); break;
        case 'r': put("hh:mm:ss tt"); break;
        // Other conversions add nothing, so their letters cannot be mistaken for an hour or a
        // marker.
        default: break;
        }
    }
    pattern[n] = 0;
    return OsTimeFormatFlagsFromPattern(pattern);
}

// Returns 0 for an invalid date, which is also the value of 1601-01-01 00:00:00. The dayOfWeek
// field is not consulted.
uint64_t OsDateToFileTime(const OsDate &date) {
    // The range and checks of the system conversion: years 1601..30827.
    if (date.year < 1601 || date.year > 30827 || date.month < 1 || date.month > 12 || date.day < 1 ||
        date.day > DaysInMonth(date.year, date.month) || date.hour > 23 || date.minute > 59 || date.second > 59)
        return 0;
    int64_t days = DaysFromCivil(date.year, date.month, date.day) + kDays1601To1970;
    return static_cast<uint64_t>(days) * kTicksPerDay +
           (static_cast<uint64_t>(date.hour) * 3600u + date.minute * 60u + date.second) * kTicksPerSecond;
}

// Fractions of a second are dropped. Weekdays count from Sunday as 0, so day 0 gives (0 + 1) % 7 =
// 1.
void OsFileTimeToDate(OsDate *out, uint64_t fileTime) {
    ASSERT(out);
    int64_t days = static_cast<int64_t>(fileTime / kTicksPerDay);
    uint64_t secondsOfDay = (fileTime % kTicksPerDay) / kTicksPerSecond;
    int64_t y;
    unsigned m, d;
    CivilFromDays(days - kDays1601To1970, &y, &m, &d);
    out->year = static_cast<uint32_t>(y);
    out->month = m;
    out->day = d;
    // 1601-01-01 was a Monday.
    out->dayOfWeek = static_cast<uint32_t>((days + 1) % 7);
    out->hour = static_cast<uint32_t>(secondsOfDay / 3600);
    out->minute = static_cast<uint32_t>(secondsOfDay / 60 % 60);
    out->second = static_cast<uint32_t>(secondsOfDay % 60);
}

void OsFileTimeToLocalDate(OsDate *out, uint64_t fileTime) {
    ASSERT(out);
    int64_t offset = PlatLocalOffsetSeconds(fileTime);
    // A negative offset becomes a huge unsigned value, but the addition wraps modulo 2^64 and so
    // subtracts: -3600 seconds takes off one hour.
    OsFileTimeToDate(out, fileTime + static_cast<uint64_t>(offset * static_cast<int64_t>(kTicksPerSecond)));
}

// The low 16 bits hold days since 1900-01-01, the high 16 bits minutes. 0x003C0001 is thus
// 1900-01-02 01:00; minutes beyond 1439 carry into later days.
uint64_t OsPackedDateToFileTime(uint32_t packed) {
    // 109207 days from 1601-01-01 to 1900-01-01; 600,000,000 ticks a minute.
    return ((static_cast<uint64_t>(packed & 0xFFFFu) + 109207u) * 1440u + (packed >> 16)) * 600000000u;
}

void OsFileGrantAll(const char16_t *) {
}
