// Clocks and the multimedia timer stand-in.
#include "Platform/PlatApi.h"

#include <atomic>
#include <ctime>
#include <time.h>

#include "Platform/PlatServices.h"

namespace {

uint64_t MonotonicNs() {
    return PlatGetServices().monotonicNs();
}

// Milliseconds from the first reading to the wrap of the 32-bit tick.
constexpr uint32_t kTickLeadToWrap = 60000;

std::atomic<int> g_activePeriods{0};

}  // namespace

uint64_t PlatPerfCounter() {
    // Dividing by the length of one count avoids an overflowing multiplication; it needs a
    // frequency that divides 1,000,000,000 evenly.
    return MonotonicNs() / (1000000000u / kPlatPerfFrequency);
}

uint32_t PlatTickMs() {
    static const uint64_t base = MonotonicNs() / 1000000u;
    uint64_t ms = MonotonicNs() / 1000000u - base;
    // The first reading is near 4294907296 and the tick passes through 0 a minute later, so ticks
    // compare only by unsigned difference.
    return static_cast<uint32_t>(ms) + (0u - kTickLeadToWrap);
}

uint64_t PlatSystemFileTime() {
    // 11,644,473,600 s lie between 1601-01-01 and 1970-01-01.
    return PlatGetServices().realtimeNs() / 100u + 11644473600ull * 10000000u;
}

int64_t PlatLocalOffsetSeconds(uint64_t utcFileTime) {
    time_t t = static_cast<time_t>(static_cast<int64_t>(utcFileTime / 10000000u) - 11644473600ll);
    tm local;
    // A time the C library cannot convert counts as UTC.
    if (!localtime_r(&t, &local))
        return 0;
    return local.tm_gmtoff;
}

void PlatSleepMs(uint32_t ms) {
    timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    // An interrupted nanosleep writes the time still left into ts, so the loop sleeps the rest
    // rather than the whole span again.
    while (nanosleep(&ts, &ts) != 0) {
    }
}

void PlatSleepUs(uint32_t us) {
    timespec ts{static_cast<time_t>(us / 1000000), static_cast<long>(us % 1000000) * 1000L};
    while (nanosleep(&ts, &ts) != 0) {
    }
}

uint64_t PlatSpinClockNs() {
    timespec ts;
    // Read directly from the system, not through the services as MonotonicNs does.
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec);
}

bool PlatTimerGetCaps(uint32_t *minPeriod, uint32_t *maxPeriod) {
    return PlatGetServices().timerCaps(minPeriod, maxPeriod) == 0;
}

bool PlatTimerBeginPeriod(uint32_t period) {
    // Both calls skip period 0, so a refused begin with its matching end leaves the count
    // balanced. Only a count is kept here.
    if (period == 0)
        return false;
    g_activePeriods.fetch_add(1);
    return true;
}

void PlatTimerEndPeriod(uint32_t period) {
    if (period != 0)
        g_activePeriods.fetch_sub(1);
}

int PlatTimerActivePeriods() {
    return g_activePeriods.load();
}
