// Time: event time per context, the live clocks otherwise, stored times
// since 2001, and durations in words.
#include <atomic>

#include "Base/exe/ExeApi.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Time.h"

namespace {

constexpr uint32_t kSlotTime = 1;

// One switch for the whole process: while it is false, readers use the live clocks even in a
// context that holds a started record.
std::atomic<bool> g_eventTime{false};

void *CreateRecord() {
    // Zeroed memory matters: a fileTime of 0 marks a record not yet started, which
    // TimeContextStart asserts.
    return MemAlloc(sizeof(TimeEventRecord), kMemZero, "Time", 36);
}

void DestroyRecord(void *value) {
    MemFree(value);
}

// The record to read, or null when the live clocks apply.
TimeEventRecord *EventRecord() {
    if (!g_eventTime.load(std::memory_order_acquire))
        return nullptr;
    auto *record = static_cast<TimeEventRecord *>(PropGet(kSlotTime));
    // A context without a record falls back to the live clocks, but one whose record was never
    // started must not ask for the time while event time is on.
    if (record)
        ASSERT(record->fileTime != 0);
    return record;
}

TimeEventRecord *OwnRecord() {
    auto *record = static_cast<TimeEventRecord *>(PropGet(kSlotTime));
    ASSERT(record);
    return record;
}

struct UnitRow {
    TimeUnit unit;
    uint32_t seconds;
};

// Largest first; a unit is chosen once the duration reaches one whole unit.
constexpr UnitRow kUnits[] = {
    {kTimeUnitYears, 31556926},
    {kTimeUnitMonths, 2629744},
    {kTimeUnitWeeks, 604800},
    {kTimeUnitDays, 86400},
    {kTimeUnitHours, 3600},
    {kTimeUnitMinutes, 60},
};

}  // namespace

void TimeRegister() {
    // Only the first call registers the slot's callbacks; repeated calls do nothing.
    static std::atomic<uint32_t> registered{0};
    if (registered.exchange(1) != 0)
        return;
    PropRegisterCreate(kSlotTime, CreateRecord);
    PropRegisterDestroy(kSlotTime, DestroyRecord);
}

uint32_t TimeGetMs() {
    if (TimeEventRecord *record = EventRecord())
        return record->ms;
    return ExeTimeGetMs();
}

uint32_t TimeGetRealMs() {
    return ExeTimeGetMs();
}

uint64_t TimeGetFileTime() {
    if (TimeEventRecord *record = EventRecord())
        return record->fileTime;
    return ExeTimeGetFileTime();
}

uint32_t TimeGetMinutes() {
    // File time counts 100 ns units, so 600000000 of them make a minute; partial minutes are
    // dropped.
    return static_cast<uint32_t>(TimeGetFileTime() / 600000000ull - kTime2001Minutes);
}

uint32_t TimeGetSeconds() {
    return static_cast<uint32_t>((TimeGetFileTime() - kTime2001FileTime) / 10000000ull);
}

uint64_t TimeSecondsToFileTime(uint32_t secondsSince2001) {
    return (secondsSince2001 + kTime2001Seconds) * 10000000ull;
}

// Starts the calling context's record, once only: a second start trips the assertion on fileTime.
void TimeContextStart(uint32_t ms, uint64_t fileTime) {
    TimeEventRecord *record = OwnRecord();
    ASSERT(fileTime != 0);
    ASSERT(record->fileTime == 0);
    record->fileTime = fileTime;
    record->ms = ms;
}

uint32_t TimeContextAdvance(uint32_t elapsedMs) {
    TimeEventRecord *record = OwnRecord();
    ASSERT(record->fileTime != 0);
    record->ms += elapsedMs;
    // Widened before multiplying, since a 32-bit product would overflow from 429497 ms on; ms
    // itself wraps at 32 bits.
    record->fileTime += uint64_t(elapsedMs) * 10000u;
    return record->ms;
}

void TimeContextEnable() {
    g_eventTime.store(true, std::memory_order_release);
}

void TimeContextDisable() {
    g_eventTime.store(false, std::memory_order_release);
}

// Gives one unit, rounded down, and drops the rest: 90000 seconds passes the weeks row, reaches
// 86400 and yields 1 day. Below 60, including 0, the result stays in seconds.
void TimeSplitDuration(uint32_t seconds, TimeDuration *out) {
    ASSERT(out);
    for (const UnitRow &row : kUnits) {
        if (seconds >= row.seconds) {
            *out = {row.unit, seconds / row.seconds};
            return;
        }
    }
    *out = {kTimeUnitSeconds, seconds};
}
