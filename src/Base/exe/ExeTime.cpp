// The executive tick, the per-worker fine clock and the timer-period scope.
#include "Base/exe/ExeApi.h"

#include <atomic>

#include "Platform/PlatApi.h"

uint32_t ExeTimeTickBaseFor(uint32_t t) {
    // Bits 16..30 set, bit 31 the inverse of bit 7 of t, bits 0..15 those of
    // t: the first reading lies less than 65,536 ms below 2^32 or 2^31, so
    // every run crosses a wrap early and wrap bugs show at once.
    uint32_t x = ((t << 24) ^ 0xFFFF0000u) | (t & 0xFFFFu) | 0x7FFF0000u;
    return (x - t) | 1u;
}

namespace {
// 0 until the first reading computes it; always odd afterwards.
std::atomic<uint32_t> g_tickBase{0};
}  // namespace

uint32_t ExeTimeGetMs() {
    uint32_t now = PlatTickMs();
    uint32_t base = g_tickBase.load(std::memory_order_relaxed);
    if (base == 0) {
        // The first reader computes the base; a racing reader keeps the one
        // that was stored first, so every reading shares one base.
        uint32_t computed = ExeTimeTickBaseFor(now);
        if (g_tickBase.compare_exchange_strong(base, computed, std::memory_order_relaxed))
            base = computed;
    }
    return now + base;
}

uint64_t ExeTimeGetFileTime() {
    return PlatSystemFileTime();
}

void ExeFineClockInit(ExeFineClock *clock) {
    clock->frequency = kPlatPerfFrequency;
    clock->baseCounter = PlatPerfCounter();
    clock->baseTick = ExeTimeGetMs();
    clock->lastValue = clock->baseTick;
}

uint32_t ExeFineClockStep(ExeFineClock *clock, uint64_t counter, uint32_t tick) {
    uint32_t elapsed = static_cast<uint32_t>((counter - clock->baseCounter) * 1000u / clock->frequency);
    uint32_t drift = tick - clock->baseTick;
    if (elapsed - drift <= 100 || drift - elapsed <= 100) {
        clock->lastValue = clock->baseTick + elapsed;
        if (elapsed > 1000 && drift > 1000) {
            // Move the base on by a second so the products stay small.
            clock->baseCounter += clock->frequency;
            clock->baseTick += 1000;
        }
        return clock->lastValue;
    }
    // The counter and the tick disagree by more than 100 ms: follow the tick,
    // but never step back behind a value already handed out.
    uint32_t result = tick;
    if (clock->lastValue - tick < 0x7FFFFFFFu)
        result = clock->lastValue;
    clock->baseCounter = counter;
    clock->baseTick = result;
    clock->lastValue = result;
    return result;
}

uint32_t ExeFineClockRead(ExeFineClock *clock) {
    return ExeFineClockStep(clock, PlatPerfCounter(), ExeTimeGetMs());
}

COsTimerPeriod::COsTimerPeriod(uint32_t period) {
    uint32_t minPeriod, maxPeriod;
    if (!PlatTimerGetCaps(&minPeriod, &maxPeriod))
        return;
    if (period < minPeriod)
        period = minPeriod;
    if (period > maxPeriod)
        period = maxPeriod;
    m_period = PlatTimerBeginPeriod(period) ? period : 0;
}

COsTimerPeriod::~COsTimerPeriod() {
    if (m_period != 0)
        PlatTimerEndPeriod(m_period);
}
