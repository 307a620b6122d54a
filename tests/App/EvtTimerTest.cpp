// Event timers, driven frame by frame against a hand-moved clock.
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "App/EvtContext.h"
#include "TestSupport/TestSupport.h"

namespace {

// Drives the event timers through whole scheduler frames on a clock that moves only when a test
// moves it, and records each firing. SetUp installs the fake platform and runs a context whose
// entry registers the tick and render handlers; each Frame call then advances the clock and pumps
// the scheduler once. Tests add timers through InContext or through one-shot hooks that those
// handlers run. The callbacks get no fixture pointer, so they reach the clock and the records
// through two file-level pointers, which must be set before the first pump.
struct Clock {
    // That is 200 seconds, so ClockTick starts at 200,000 ms.
    uint64_t perf = 2000000000ull;  // 10 MHz ticks
};
Clock *g_clock;

uint64_t ClockPerf() { return g_clock->perf; }
// Both clocks read the same counter and so cannot drift apart; 10,000 ticks make one millisecond.
uint32_t ClockTick() { return static_cast<uint32_t>(g_clock->perf / 10000); }
uint64_t ClockFileTime() { return 0x01D0000000000000ull; }
// Sleeping returns at once and leaves the clock alone, so time passes through Frame only.
void ClockSleep(uint32_t) {}
void ClockSleepUs(uint32_t) {}
void PumpChange(ExePumpProc) {}
void RunStop() {}
const EvtPlatform kClock = {ClockPerf, ClockTick, ClockFileTime, ClockSleep, ClockSleepUs, PumpChange, PumpChange, RunStop};

struct Fired {
    uint32_t argument;
    float elapsed;
    uint32_t frameTime;  // the context's frame time at the firing
};

struct Timers {
    std::vector<Fired> fired;
    // Hooks for the next tick or render; the handler empties them as it runs them.
    std::function<void()> onTick, onRender;
    EvtContext *context = nullptr;
};
Timers *g_t;

void EvtTimerRecord(EvtInfo *info, const void *payload) {
    EXPECT_NE(info, nullptr);
    EvtTimerFired f;
    memcpy(&f, payload, sizeof f);
    g_t->fired.push_back({f.argument, f.elapsed, g_t->context->frameTime});
}
// A timer fires once, so repeating means adding itself again from its own callback. The new 120
// seconds count from the frame time of this firing.
void Repeat120(EvtInfo *info, const void *payload) {
    EvtTimerRecord(info, payload);
    EvtTimerAdd(Repeat120, 7, 120.0f);
}
void EvtTimerOnTick(EvtInfo *, const void *) {
    // The hook is emptied before it runs, so it runs once and may itself set a new one.
    if (g_t->onTick)
        std::exchange(g_t->onTick, nullptr)();
}
void EvtTimerOnRender(EvtInfo *, const void *) {
    if (g_t->onRender)
        std::exchange(g_t->onRender, nullptr)();
}
void EvtTimerEntry(EvtInfo *, const void *) {
    g_t->context = EvtGetContext();
    EvtRegister(kEvtTick, EvtTimerOnTick, 0);
    EvtRegister(kEvtRender, EvtTimerOnRender, 0);
}

class EvtTimers : public testing::Test {
protected:
    // The pointers come first because the pump reads the clock and the entry writes the context
    // through them. Frame(0) pumps once without letting time pass.
    void SetUp() override {
        g_clock = &clock;
        g_t = &t;
        EvtResetForTest();
        EvtSetPlatformForTest(&kClock);
        EvtRunContext(EvtTimerEntry, 0, nullptr);
        Frame(0);
        ASSERT_NE(t.context, nullptr);
    }
    // The stop needs one more pump before the context count is checked, and that pump still needs
    // the fake platform, so the platform is reset last.
    void TearDown() override {
        EvtStop();
        Frame(0);
        EXPECT_EQ(EvtContextCountForTest(), 0u);
        EvtSetPlatformForTest(nullptr);
        EvtResetForTest();
    }
    // One frame ms after the last one.
    void Frame(uint32_t ms) {
        // The ull keeps the product in 64 bits: in 32 bits it would overflow from 429,497 ms on.
        clock.perf += ms * 10000ull;
        EvtSchedulerPump(ClockTick(), 1);
    }
    // Runs code with the context current, as module code outside a handler.
    void InContext(const std::function<void()> &code) {
        PropSetContext(t.context->prop);
        code();
        PropSetContext(nullptr);
    }

    Clock clock;
    Timers t;
};

}  // namespace

TEST(EvtTimerMs, SecondsBecomeWholeMillisecondsAndOutOfRangeIsClamped) {
    // Fractions are cut towards zero, so 1.9999 gives 1999 and -0.0009 gives 0. The lower clamp is
    // -INT32_MAX, not INT32_MIN, and NaN counts as zero.
    const struct {
        float seconds;
        int32_t ms;
    } cases[] = {
        {0.0f, 0},        {1.9999f, 1999},    {-0.5f, -500},      {0.0005f, 0},
        {-0.0009f, 0},    {120.0f, 120000},   {2000000.0f, 2000000000},
        {1e10f, INT32_MAX},                   {-1e10f, -INT32_MAX},
        {std::numeric_limits<float>::infinity(), INT32_MAX},
        {-std::numeric_limits<float>::infinity(), -INT32_MAX},
        {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(EvtSecondsToMs(c.seconds), c.ms) << c.seconds;
}

TEST_F(EvtTimers, ZeroSecondsFromTickFiresInTheSameFrameFromRenderInTheNext) {
    t.onTick = [] { EvtTimerAdd(EvtTimerRecord, 1, 0.0f); };
    Frame(16);
    ASSERT_EQ(t.fired.size(), 1u) << "timers run at the render of the frame whose tick added them";
    EXPECT_EQ(t.fired[0].argument, 1u);
    EXPECT_EQ(t.fired[0].elapsed, 0.0f);

    t.onRender = [] { EvtTimerAdd(EvtTimerRecord, 2, 0.0f); };
    Frame(16);
    EXPECT_EQ(t.fired.size(), 1u) << "the frame's timers ran before its render handlers";
    Frame(17);
    ASSERT_EQ(t.fired.size(), 2u);
    EXPECT_EQ(t.fired[1].argument, 2u);
    EXPECT_FLOAT_EQ(t.fired[1].elapsed, 0.017f) << "the elapsed frame time";
}

TEST_F(EvtTimers, DueTimeIsTruncatedAndNegativeFiresAtTheNextRender) {
    uint32_t addedAt = 0;
    InContext([&] {
        addedAt = t.context->frameTime;
        EvtTimerAdd(EvtTimerRecord, 1, 1.9999f);
        EvtTimerAdd(EvtTimerRecord, 2, -0.5f);
    });
    Frame(10);
    ASSERT_EQ(t.fired.size(), 1u);
    EXPECT_EQ(t.fired[0].argument, 2u);
    EXPECT_FLOAT_EQ(t.fired[0].elapsed, 0.010f);
    // 10 + 1,988 = 1,998 ms since the add, one short of the 1,999 that 1.9999 seconds is cut to.
    Frame(1998 - 10);
    EXPECT_EQ(t.fired.size(), 1u) << "1,998 ms is not yet due";
    Frame(1);
    ASSERT_EQ(t.fired.size(), 2u) << "due 1,999 ms after it was added";
    EXPECT_EQ(t.fired[1].frameTime - addedAt, 1999u);
    EXPECT_FLOAT_EQ(t.fired[1].elapsed, 1.999f);
}

TEST_F(EvtTimers, DueTimersFireEarliestFirstAndThoseAddedByACallbackInTheSameLoop) {
    InContext([] {
        EvtTimerAdd(EvtTimerRecord, 3, 0.3f);
        EvtTimerAdd(EvtTimerRecord, 1, 0.1f);
        EvtTimerAdd([](EvtInfo *i, const void *p) {
            EvtTimerRecord(i, p);
            // Due one second before the current frame time, hence ahead of timer 3, which fell due
            // 200 ms before it.
            EvtTimerAdd(EvtTimerRecord, 4, -1.0f);  // already due
            EvtTimerAdd(EvtTimerRecord, 5, 1.0f);   // not yet
        }, 2, 0.2f);
    });
    Frame(500);
    std::vector<uint32_t> order;
    for (const auto &f : t.fired)
        order.push_back(f.argument);
    EXPECT_EQ(order, (std::vector<uint32_t>{1, 2, 4, 3}));
}

TEST_F(EvtTimers, ARepeatingTimerFiresEveryHundredTwentySecondsOfFrameTime) {
    uint32_t addedAt = 0;
    InContext([&] {
        addedAt = t.context->frameTime;
        EvtTimerAdd(Repeat120, 7, 120.0f);
    });
    // Four frames a second make 480 per period and 1,440 for three firings; the three extra frames
    // would show an early fourth. 120,000 divides by 250, so each due time falls exactly on a
    // frame.
    for (int i = 0; i < 3 * 120 * 4 + 3; ++i)
        Frame(250);
    ASSERT_EQ(t.fired.size(), 3u);
    for (size_t i = 0; i < t.fired.size(); ++i) {
        EXPECT_EQ(t.fired[i].frameTime - addedAt, 120000u * (i + 1));
        EXPECT_FLOAT_EQ(t.fired[i].elapsed, 120.0f);
    }
}

TEST_F(EvtTimers, RemoveTakesTheFirstMatchAndNothingAfterItFired) {
    InContext([] {
        EvtTimerAdd(EvtTimerRecord, 1, 0.0f);
        EvtTimerAdd(EvtTimerRecord, 2, 1.0f);
        EvtTimerAdd(EvtTimerRecord, 2, 2.0f);
        EvtTimerAdd(EvtTimerRecord, 3, 3.0f);
    });
    Frame(10);
    ASSERT_EQ(t.fired.size(), 1u);
    InContext([] {
        EvtTimerRemove(EvtTimerRecord, 1);   // already fired: nothing
        EvtTimerRemove(EvtTimerRecord, 2);   // one of the two
        EvtTimerRemove(EvtTimerRecord, 9);   // none
        EvtTimerRemove(Repeat120, 3);  // same argument, other callback
    });
    // Four were added, one fired and one was removed.
    EXPECT_EQ(t.context->timers.Count(), 2u);
    Frame(5000);
    std::vector<uint32_t> order;
    for (const auto &f : t.fired)
        order.push_back(f.argument);
    EXPECT_EQ(order, (std::vector<uint32_t>{1, 2, 3}));
}

TEST_F(EvtTimers, ContextEndFreesTimersWithoutCallingThem) {
    InContext([] {
        for (uint32_t i = 0; i < 20; ++i)
            EvtTimerAdd(EvtTimerRecord, i, 60.0f);
    });
    EvtStop();
    // Twice the timers' 60 seconds, so any that outlived the context would be due.
    Frame(120000);
    EXPECT_EQ(EvtContextCountForTest(), 0u);
    EXPECT_TRUE(t.fired.empty());
    // The leak checker of the test build sees any timer left behind.
}

TEST_F(EvtTimers, AddAndRemoveNeedAContextAndAddACallback) {
    EXPECT_ASSERTS(EvtTimerAdd(EvtTimerRecord, 0, 1.0f));
    EXPECT_ASSERTS(EvtTimerRemove(EvtTimerRecord, 0));
    // Tried with a context current, so that only the null callback can assert.
    InContext([] { EXPECT_ASSERTS(EvtTimerAdd(nullptr, 0, 1.0f)); });
}
