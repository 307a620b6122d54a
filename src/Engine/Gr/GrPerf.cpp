// Performance counters: 18 cumulative counters, a window of per-frame
// samples a little over one second long, and the statistics over it; and the
// diagnostic of slow blits.
#include <deque>

#include "Base/rtl/Str.h"
#include "Base/rtl/Time.h"
#include "Engine/Gr/GrInt.h"
#include "Engine/Gr/GrPriv.h"
#include "Img/ImgApi.h"

namespace {

struct Sample {
    uint32_t counters[kGrPerfCounterCount];
    uint32_t ms;
};

struct PerfState {
    uint32_t counters[kGrPerfCounterCount] = {};
    // Oldest first. Starts with one zero sample, so the first frame end finds
    // a predecessor with frame number 0.
    std::deque<Sample> window;

    PerfState() { window.push_back(Sample{{}, TimeGetMs()}); }
};

PerfState &Perf() {
    static PerfState *state = new PerfState;
    return *state;
}

// Counters the back end adds to through slot 20.
constexpr uint32_t kBackEndCounters = (1u << 2) | (1u << 6) | (1u << 7) | (1u << 14) | (1u << 15) | (1u << 16) |
                                      (1u << 17);

}  // namespace

uint32_t GrPerfAddCounter(uint32_t counter, uint32_t amount) {
    ASSERT(counter < kGrPerfCounterCount);
    return Perf().counters[counter] += amount;
}

uint32_t DdiPerfAddCounter(uint32_t counter, uint32_t amount) {
    ASSERT(counter < kGrPerfCounterCount);
    // The sum is made before the check of the counter's owner, so a back end
    // that adds to a core counter still counts.
    const uint32_t value = Perf().counters[counter] += amount;
    ASSERTMSG((kBackEndCounters >> counter) & 1, "counter is not the back end's");
    return value;
}

void GrPerfFrameEnd() {
    PerfState &p = Perf();
    p.counters[kGrPerfFrames] += 1;
    Sample s;
    memcpy(s.counters, p.counters, sizeof s.counters);
    s.ms = TimeGetMs();
    ASSERT(s.counters[kGrPerfFrames] == p.window.back().counters[kGrPerfFrames] + 1);
    p.window.push_back(s);
    // Keep a baseline taken at least one second before the sample after it.
    while (p.window.size() >= 2 && static_cast<int32_t>(s.ms - p.window[1].ms) >= 1000)
        p.window.pop_front();
}

uint32_t GrPerfGetCounter(uint32_t counter, uint32_t statistic) {
    if (counter >= kGrPerfCounterCount || statistic > kGrPerfTotal) {
        ASSERTMSG(counter < kGrPerfCounterCount, "no such counter");
        ASSERTMSG(statistic <= kGrPerfTotal, "no such statistic");
        return 0;
    }
    const PerfState &p = Perf();
    const Sample &newest = p.window.back();
    const Sample &oldest = p.window.front();
    const Sample &previous = p.window.size() >= 2 ? p.window[p.window.size() - 2] : newest;
    switch (statistic) {
    case kGrPerfAverage: {
        const uint32_t t = newest.counters[counter] - oldest.counters[counter];
        const uint32_t f = newest.counters[kGrPerfFrames] - oldest.counters[kGrPerfFrames];
        if (!f) {
            ASSERTMSG(f, "no frame in the window");
            return 0;
        }
        return (t + f / 2) / f;
    }
    case kGrPerfCurrent:
        return p.counters[counter] - newest.counters[counter];
    case kGrPerfLastFrame:
        return newest.counters[counter] - previous.counters[counter];
    case kGrPerfWindow:
        return newest.counters[counter] - oldest.counters[counter];
    default:
        return newest.counters[counter];
    }
}

uint32_t GrPerfSlowBlitText(char *buffer, uint32_t capacity, const char *function, uint32_t sourceFormat,
                            uint32_t destinationFormat, uint32_t flags) {
    return StrPrintfA(buffer, capacity, "%s: No direct blitter for conversion from %S to %S%s%s%s", function,
                      ImgFmtGetName(destinationFormat), ImgFmtGetName(sourceFormat),
                      (flags & IMG_BLT_BLEND) ? " (blending)" : "",
                      (flags & IMG_BLT_PRESERVE_RGB) ? " (preserve rgb)" : "",
                      (flags & IMG_BLT_PRESERVE_ALPHA) ? " (preserve alpha)" : "");
}

void GrPerfWarnSlowBlit(const char *sourceFile, uint32_t context, const char *function, uint32_t sourceFormat,
                        uint32_t destinationFormat, uint32_t flags) {
    char text[256];
    GrPerfSlowBlitText(text, sizeof text, function, sourceFormat, destinationFormat, flags);
    GrDebugTrace(sourceFile, context, text);
}

uint32_t GrPerfWindowCount() {
    return uint32_t(Perf().window.size());
}

#if VD_TEST_BUILD
void GrPerfResetForTest() {
    PerfState &p = Perf();
    memset(p.counters, 0, sizeof p.counters);
    p.window.clear();
    p.window.push_back(Sample{{}, TimeGetMs()});
    GrFrameTimeFilterResetForTest();
}
#endif
