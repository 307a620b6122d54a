// The display clock: the scaler's rate in 32nds with its remainder, the stall
// messages 12 and 13, and the server time message's jump rules, checked
// against a python model written from the rules (ag_clock_model.py) over
// random frame and time-message sequences, and the rules' own cases.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>
#include <vector>

#include "AgTestScope.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"

namespace {

std::vector<uint32_t> g_sent;
void KeepSent(uint32_t code) {
    g_sent.push_back(code);
}

// A context whose stall messages are kept; time messages through the
// message handler itself.
class DisplayClock : public testing::Test {
protected:
    void SetUp() override {
        g_sent.clear();
        AgTrackSetStallSenderForTest(KeepSent);
    }
    void TearDown() override { AgTrackSetStallSenderForTest(nullptr); }

    static void TimeMessage(uint32_t ms) {
        const uint32_t record[2] = {31, ms};
        AgMsgReceiveForTest(record, sizeof record);
    }
    static uint32_t Server() { return AgGetContext()->sets[kAgSetServer].clock.clock; }
    static uint32_t Display() { return AgGetContext()->sets[kAgSetDisplay].clock.clock; }
    // The display clock's step of one frame.
    static uint32_t Step(int32_t ms) {
        const uint32_t before = Display();
        AgTick(ms);
        return Display() - before;
    }

    AgContextScope m_scope;
};

TEST_F(DisplayClock, FollowsTheModelOverRandomFramesAndTimeMessages) {
    const std::string model = VdSourcePath("/tests/Engine/Agent/ag_clock_model.py");
    TempDir dir;
    for (uint32_t seed = 1; seed <= 4; ++seed) {
        SCOPED_TRACE(seed);
        AgContextScope fresh;
        g_sent.clear();
        std::mt19937 random(seed);
        // Frames of 0..70 ms; time messages mostly every ~100 ms of server
        // time, now and then a silence, a burst or a large step.
        std::vector<std::pair<char, uint32_t>> events;
        for (uint32_t i = 0; i < 3000; ++i) {
            const uint32_t r = random() % 100;
            if (r < 70)
                events.push_back({'f', random() % 71});
            else if (r < 97)
                events.push_back({'t', 50 + random() % 150});
            else if (r < 98)
                events.push_back({'t', random() % 15000});
            else
                for (uint32_t n = random() % 200; n-- > 0;)
                    events.push_back({'f', 16 + random() % 20});
        }
        const std::string input = dir.Path() + "/events" + std::to_string(seed);
        std::ofstream out(input);
        std::ostringstream expected;
        for (const auto &[kind, value] : events) {
            out << kind << " " << value << "\n";
            g_sent.clear();
            if (kind == 'f')
                AgTick(static_cast<int32_t>(value));
            else
                TimeMessage(value);
            expected << Server() << " " << Display() << " " << AgGetContext()->clockOffset << " "
                     << (g_sent.empty() ? 0 : g_sent[0]) << "\n";
            ASSERT_LE(g_sent.size(), 1u);
        }
        out.close();
        const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " + model + " " + input);
        ASSERT_EQ(run.status, 0) << run.output;
        std::istringstream want(run.output), got(expected.str());
        std::string w, g;
        for (uint32_t line = 0; std::getline(want, w); ++line) {
            ASSERT_TRUE(std::getline(got, g));
            ASSERT_EQ(g, w) << "event " << line << ": " << events[line].first << " " << events[line].second;
        }
        EXPECT_FALSE(std::getline(got, g));
    }
}

TEST_F(DisplayClock, RateFollowsTheOffset) {
    struct Row {
        int32_t offset;
        uint32_t frame;
        uint32_t step;
    };
    const Row rows[] = {{300, 32, 33}, {251, 32, 33}, {250, 32, 32}, {0, 32, 32},
                        {-50, 32, 32}, {-51, 32, 31}, {-60, 32, 31}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.offset);
        AgContextScope fresh;
        AgGetContext()->clockOffset = row.offset;
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(Step(int32_t(row.frame)), row.step);
    }
}

TEST_F(DisplayClock, RemainderCarriesThirtySecondsBetweenFrames) {
    AgGetContext()->clockOffset = 300;
    std::vector<uint32_t> steps;
    for (int i = 0; i < 4; ++i)
        steps.push_back(Step(10));
    EXPECT_EQ(steps, (std::vector<uint32_t>{10, 10, 10, 11}));
}

TEST_F(DisplayClock, SilentServerSlowsThenStopsTheClockAndHearsOfItOnce) {
    // 2250 ms after the last time message the rate is 16/32.
    AgTick(2250);
    EXPECT_EQ(Step(32), 16u) << "factor 16 at 2250 ms";
    AgTick(1000);
    EXPECT_EQ(Step(100), 0u) << "stopped from 3250 ms on";
    EXPECT_EQ(g_sent, (std::vector<uint32_t>{12})) << "message 12 once";
    TimeMessage(0);
    EXPECT_TRUE(g_sent.size() == 1) << "nothing until the next frame";
    Step(16);
    Step(16);
    EXPECT_EQ(g_sent, (std::vector<uint32_t>{12, 13})) << "message 13 once, on the first frame after";
}

TEST_F(DisplayClock, TimeMessagesLeaveSmallOffsetsAndJumpOverLargeOnes) {
    // 600 ms behind, then 200 more: the scaler closes 800.
    TimeMessage(600);
    EXPECT_EQ(AgGetContext()->clockOffset, 600);
    TimeMessage(200);
    EXPECT_EQ(AgGetContext()->clockOffset, 800);
    EXPECT_EQ(Display(), 0u);
    // 1200 behind, then 200 more: the display clock jumps by 1400.
    AgContextScope behind;
    TimeMessage(1000);
    EXPECT_EQ(AgGetContext()->clockOffset, 1000) << "1000 is not more than 1 s";
    TimeMessage(200);
    EXPECT_EQ(Display(), 1200u);
    EXPECT_EQ(AgGetContext()->clockOffset, 0);
    // 10001 ms ahead: every display timer fires, the offset is 0, and the
    // next time message brings the display clock exactly to the server's.
    AgContextScope ahead;
    AgTick(0);
    AgClockAdvance(&AgGetContext()->sets[kAgSetDisplay].clock, 10001);
    TimeMessage(0);
    EXPECT_EQ(Display(), 10001u + 0x7FFFFFFFu);
    EXPECT_EQ(AgGetContext()->clockOffset, 0);
    TimeMessage(5);
    EXPECT_EQ(Display(), Server());
    EXPECT_EQ(Server(), 5u);
}

}  // namespace
