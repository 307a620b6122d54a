// The agent context's queries and client control: the rate clamps, the
// world bounds that clamp every reported position, the quit path on an empty
// context, and what the queries say of ids without agents.
#include <gtest/gtest.h>

#include "AgMsgScope.h"

namespace {

using AgApi = AgMsgFixture;

TEST_F(AgApi, RotationRatesAreClampedIntoTheirRange) {
    Spawn(AgStill(1, 1000));
    struct Row {
        float asked;
        float used;
    };
    for (const Row &row : {Row{100.0f, 62.831856f}, Row{0.001f, 0.031415928f}, Row{2.0f, 2.0f}}) {
        SCOPED_TRACE(row.asked);
        AgRotateTo(1, 7, 1.0f, row.asked);
        EXPECT_FLOAT_EQ(Display(1)->rotationRate, row.used);
        AgStopRotation(1, 8);
    }
    EXPECT_ASSERTS(AgRotateTo(1, 7, 1.0f, 0.0f));
    EXPECT_ASSERTS(AgRotateTo(1, 7, 3.5f, 1.0f));
    AgNotifyDispatch();
    EXPECT_EQ(Kinds(1).back(), uint32_t(kAgEventRotationStopped));
    EXPECT_EQ(s_events.back().value, 8u) << "the tag comes back with the stop";
}

TEST_F(AgApi, PositionsAreClampedIntoTheWorldBounds) {
    const float rect[4] = {0, 0, 1000, 1000};
    AgSetWorldRect(rect);
    const AgWorldRect &b = AgGetContext()->bounds;
    EXPECT_EQ((std::vector<float>{b.minX, b.minY, b.maxX, b.maxY}), (std::vector<float>{-1024, -1024, 2024, 2024}));
    // Moving east at 100 units a second on a segment that runs past the
    // bounds.
    Spawn(AgMoving(1, 2000, 100, 0, 100000, 2020));
    AgTick(0);
    AgClockAdvance(&AgGetContext()->sets[kAgSetDisplay].clock, 5000);
    AgentPosition p;
    AgGetAgentState(&p, 1);
    EXPECT_FLOAT_EQ(p.x, 2024);
}

TEST_F(AgApi, QuitOnAnEmptyContextDeliversNothingAndKeepsTheClocks) {
    Time(300);
    const uint32_t server = ServerNow(), display = DisplayNow();
    AgRemoveAll(1);
    EXPECT_TRUE(s_events.empty());
    EXPECT_EQ(ServerNow(), server);
    EXPECT_EQ(DisplayNow(), display);
}

TEST_F(AgApi, IdsWithoutAgentsAnswerNone) {
    Spawn(AgStill(3, 1000));
    uint32_t type = 9, data = 9;
    for (uint32_t id : {0u, 2u, 4u, 1000000u}) {
        EXPECT_EQ(AgGetAgent(id, &type, &data), 0u);
        EXPECT_EQ(type, 0u);
        EXPECT_EQ(data, 0u);
        EXPECT_EQ(AgAgentTestFlag(id), 0u);
    }
    // Removed but not yet delivered: the flag says gone already.
    CAgentRemove(Server(3));
    CAgentRemove(Display(3));
    EXPECT_EQ(AgAgentTestFlag(3), 0u);
    EXPECT_ASSERTS(AgGetAgentGroup(3));
    AgNotifyDispatch();
    EXPECT_EQ(AgGetAgent(3, &type, &data), 0u);
}

}  // namespace
