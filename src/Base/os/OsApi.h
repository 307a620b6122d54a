// The operating-system layer: the thinnest wrappers between the program and
// its host for locks, the high-resolution counter, calendar conversions and
// the process command line.
#pragma once

#include <cstdint>
#include <pthread.h>

// ---------------------------------------------------------------------------
// Critical sections: the program's one lock primitive. Recursive, no
// time-out, no try-enter. The owner embeds the section in what it guards and
// calls OsCritInit before first use and OsCritDestroy after last use.
// ---------------------------------------------------------------------------
struct OsCritSect {
    pthread_mutex_t mutex;
};

OsCritSect *OsCritInit(OsCritSect *section);
void OsCritDestroy(OsCritSect *section);
void OsCritEnter(OsCritSect *section);
void OsCritLeave(OsCritSect *section);

// Holds a section for one scope.
class OsCritLock {
public:
    explicit OsCritLock(OsCritSect *section) : m_section(section) { OsCritEnter(section); }
    ~OsCritLock() { OsCritLeave(m_section); }
    OsCritLock(const OsCritLock &) = delete;
    OsCritLock &operator=(const OsCritLock &) = delete;

private:
    OsCritSect *m_section;
};

// ---------------------------------------------------------------------------
// High-resolution counter (frame pacing, frame-time measurement).
// ---------------------------------------------------------------------------
uint64_t OsPerfCounterGet();
uint64_t OsPerfCounterToMs(uint64_t ticks);
// Only the low 32 bits of the microsecond count are returned.
uint32_t OsPerfCounterToUs(uint64_t ticks);

// ---------------------------------------------------------------------------
// Calendar. File times count 100-ns intervals since 1601-01-01 00:00 UTC.
// ---------------------------------------------------------------------------
struct OsDate {
    uint32_t year;       // four digits
    uint32_t month;      // 1..12
    uint32_t day;        // 1..31
    uint32_t dayOfWeek;  // 0 = Sunday .. 6
    uint32_t hour;       // 0..23
    uint32_t minute;
    uint32_t second;
};
static_assert(sizeof(OsDate) == 28, "OsDate is seven 32-bit fields");

// Clock format of the user's locale: 4 = hours with a leading zero,
// 1 = 24-hour clock, 2 = AM/PM marker (never together with 1).
inline constexpr uint32_t kOsTimeLeadingZero = 4;
inline constexpr uint32_t kOsTime24Hour = 1;
inline constexpr uint32_t kOsTimeAmPm = 2;
uint32_t OsTimeFormatFlags();
// The same rule applied to a Windows-style format string ("HH:mm:ss").
uint32_t OsTimeFormatFlagsFromPattern(const char16_t *pattern);

// 0 when the date is not a valid calendar date; the day of the week is ignored.
uint64_t OsDateToFileTime(const OsDate &date);
void OsFileTimeToDate(OsDate *out, uint64_t fileTime);
void OsFileTimeToLocalDate(OsDate *out, uint64_t fileTime);
// Server dates: low 16 bits days since 1900-01-01, high 16 bits minutes of
// that day.
uint64_t OsPackedDateToFileTime(uint32_t packed);

// Every user may replace the file. On this platform that would let any local
// user swap the program's files, so it deliberately changes nothing.
void OsFileGrantAll(const char16_t *path);

// ---------------------------------------------------------------------------
// The process command line as one UTF-16 string with Windows quoting, built
// from argv once at start-up (before any thread starts) and read-only after.
// ---------------------------------------------------------------------------
struct OsCmdLine {
    uint32_t owned;  // 1 when text was allocated here and is freed at exit
    char16_t *text;
    int argc;        // the argument vector it was built from, kept so that a
    char **argv;     // secret option can be overwritten in place after parsing
};

void OsCmdLineInit(int argc, char **argv);
const char16_t *OsCmdLineGet();
const OsCmdLine &OsCmdLineRecord();
void OsCmdLineRelease();

// System information and language.
#include "Base/os/OsSys.h"
