// Time as the program's modules read it. Included through RtlApi.h.
//
// While event time is on (from the first event context to the last), a
// context that has an event time record reads its own clock, which the event
// system advances frame by frame; otherwise the executive's live clocks are
// read. Millisecond ticks wrap at 2^32 and are compared only by signed
// difference (a is before b when int32_t(a - b) < 0).
//
// Stored times count minutes or seconds from 2001-01-01 00:00 UTC.
#pragma once

#include <cstdint>

// The record in slot 1 of a context.
struct TimeEventRecord {
    uint64_t fileTime;  // 100-ns units since 1601-01-01 UTC; 0 = not started
    uint32_t ms;
    uint32_t spare;
};
static_assert(sizeof(TimeEventRecord) == 16, "16 bytes");

// 2001-01-01 00:00 UTC counted from 1601-01-01 00:00 UTC.
inline constexpr uint64_t kTime2001Seconds = 12622780800ull;
inline constexpr uint32_t kTime2001Minutes = 210379680u;
inline constexpr uint64_t kTime2001FileTime = kTime2001Seconds * 10000000ull;

// Registers slot 1's create and destroy functions. Called once at start-up
// before the first context is made; later calls change nothing.
void TimeRegister();

uint32_t TimeGetMs();
// Always the executive tick.
uint32_t TimeGetRealMs();
uint64_t TimeGetFileTime();
uint32_t TimeGetMinutes();
uint32_t TimeGetSeconds();
uint64_t TimeSecondsToFileTime(uint32_t secondsSince2001);

// The current context's event time. REQUIRES: the context has a record;
// Start: fileTime != 0 and not started before; Advance: started.
void TimeContextStart(uint32_t ms, uint64_t fileTime);
// Returns the new milliseconds.
uint32_t TimeContextAdvance(uint32_t elapsedMs);
// Event time on or off for the whole program.
void TimeContextEnable();
void TimeContextDisable();

enum TimeUnit : uint32_t {
    kTimeUnitSeconds = 0,
    kTimeUnitMinutes = 1,
    kTimeUnitHours = 2,
    kTimeUnitDays = 3,
    kTimeUnitWeeks = 4,
    kTimeUnitMonths = 5,
    kTimeUnitYears = 6,
};

struct TimeDuration {
    TimeUnit unit;
    uint32_t count;
};

// The largest unit that fits and the whole count of it.
void TimeSplitDuration(uint32_t seconds, TimeDuration *out);
