// The frame-rate log: its span arithmetic against frames at a known pace
// (across the millisecond clock's wrap and a stall), the line it writes,
// and the environment switch that asks for it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "App/EvtApi.h"
#include "Base/rtl/Log.h"
#include "Ui/UiInt.h"

namespace {

// The rates a meter reports for frames every stepMs from start, count of
// them (the first one only starts the span).
std::vector<float> RatesOfPace(uint32_t start, uint32_t stepMs, uint32_t count) {
    UiRateMeter meter;
    std::vector<float> rates;
    for (uint32_t n = 0; n < count; ++n) {
        float fps = -1.0f;
        if (UiRateLogStep(&meter, start + n * stepMs, &fps))
            rates.push_back(fps);
    }
    return rates;
}

TEST(UiRateLog, ReportsTheFramesOfEachFullSpan) {
    struct Case {
        const char *what;
        uint32_t start, stepMs, count;
        std::vector<float> rates;
    } cases[] = {
        // 250 frames after the first in 5,000 ms, twice.
        {"50 a second", 1000, 20, 501, {50.0f, 50.0f}},
        {"one frame short of a span says nothing", 1000, 20, 250, {}},
        // 40 ms a frame: the span closes at the first frame at or past 5 s.
        {"25 a second", 7, 40, 126, {25.0f}},
        {"across the clock's wrap", 0xFFFFFFFFu - 2000, 20, 501, {50.0f, 50.0f}},
        // 1,000 ms frames: 5 frames in 5,000 ms.
        {"one a second", 0, 1000, 11, {1.0f, 1.0f}},
    };
    for (const Case &c : cases) {
        const std::vector<float> rates = RatesOfPace(c.start, c.stepMs, c.count);
        ASSERT_EQ(rates.size(), c.rates.size()) << c.what;
        for (size_t i = 0; i < rates.size(); ++i)
            EXPECT_NEAR(rates[i], c.rates[i], 1e-3) << c.what << ", span " << i;
    }
}

TEST(UiRateLog, AStallCountsInItsSpanAndTheNextSpanStartsAfterIt) {
    UiRateMeter meter;
    float fps = 0.0f;
    EXPECT_EQ(UiRateLogStep(&meter, 100, &fps), 0u);
    // One frame that took 12 s: a span of one frame.
    ASSERT_EQ(UiRateLogStep(&meter, 12100, &fps), 1u);
    EXPECT_NEAR(fps, 1000.0f / 12000.0f, 1e-6);
    // Then 100 a second again, counted from the stalled frame's end.
    uint32_t reports = 0;
    for (uint32_t t = 12110; t <= 17100; t += 10) {
        if (UiRateLogStep(&meter, t, &fps)) {
            ++reports;
            EXPECT_NEAR(fps, 100.0f, 1e-3);
        }
    }
    EXPECT_EQ(reports, 1u);
}

TEST(UiRateLog, LogsTheRateBesideThePacedFrameRate) {
    UiRateLogReset();
    EvtSetFrameRate(60);
    LogReader *reader = LogReaderCreate(0);
    for (uint32_t t = 0; t <= 5000; t += 25)
        UiRateLogFrame(t);
    std::vector<std::u16string> lines;
    uint32_t level = 0;
    while (const char16_t *text = LogReaderNext(reader, &level)) {
        if (std::u16string(text).rfind(u"Ui: ", 0) == 0)
            lines.push_back(text);
    }
    LogReaderDestroy(reader);
    EvtSetFrameRate(0);
    UiRateLogReset();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], u"Ui: 40.0 frames per second (frame rate 60), 0.0 drawn a second")
        << "no render pass drew: the frames of the span changed nothing";
}

TEST(UiRateLog, IsWantedWhenTheEnvironmentSaysSo) {
    struct Case {
        const char *value;  // null: unset
        uint32_t wanted;
    } cases[] = {{nullptr, 0}, {"", 0}, {"0", 0}, {"1", 1}, {"yes", 1}, {"00", 1}};
    for (const Case &c : cases) {
        if (c.value)
            setenv("VD_FPS_LOG", c.value, 1);
        else
            unsetenv("VD_FPS_LOG");
        EXPECT_EQ(UiRateLogWanted(), c.wanted) << (c.value ? c.value : "unset");
    }
    unsetenv("VD_FPS_LOG");
}

}  // namespace
