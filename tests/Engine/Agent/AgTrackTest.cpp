// Tracking: reconciliation of display agents with the server's recorded
// movement (placed beyond 25 units of path distance, corrected within), the
// server check of a controlled agent (near its recorded path accepted, far
// from it and from the display copy: every display agent resynced), node
// blocks recycled after 5000 ms, and tracking's fresh start when the last
// agent goes. Path distances come from a scripted stand-in of the map.
#include <gtest/gtest.h>

#include <cmath>

#include "AgMsgScope.h"

namespace {

float g_scripted = -1;  // < 0: the straight line
float ScriptedDistance(const AgentPosition &a, const AgentPosition &b, float limit, uint32_t straight) {
    if (g_scripted >= 0 && !straight)
        return g_scripted;
    const float d = std::hypot(a.x - b.x, a.y - b.y);
    return d > limit + 1 ? limit + 1 : d;
}

class AgTrackFixture : public AgMsgFixture {
protected:
    void SetUp() override {
        AgMsgFixture::SetUp();
        static AgPathQueries queries;
        AgSetPathQueries(nullptr);
        queries = AgPath();
        queries.distance = ScriptedDistance;
        AgSetPathQueries(&queries);
        g_scripted = -1;
    }
    void TearDown() override { AgSetPathQueries(nullptr); }

    static AgentPosition At(float x, float y) { return {x, y, 0, 0}; }
    static void DisplayAhead(uint32_t ms) {
        AgTick(0);
        AgClockAdvance(&AgGetContext()->sets[kAgSetDisplay].clock, int32_t(ms));
    }
};

using AgTracking = AgTrackFixture;

TEST_F(AgTracking, DisplayAgentOffItsPathIsPlacedOnItWithinItIsOnlySteered) {
    for (const float distance : {26.0f, 24.0f}) {
        SCOPED_TRACE(distance);
        AgContextScope fresh;
        SetUp();
        AgSpawnFields s;
        Spawn(s);  // (1000, 1000)
        Send({42, 1, AgBits(2000), AgBits(1000), 0, 0});
        // The display copy stands 10 units beside the path's start.
        CAgentPlace(Display(1), At(1000, 1010));
        g_scripted = distance;
        AgTick(0);
        ASSERT_TRUE(CAgentIsMoving(Display(1)));
        EXPECT_FLOAT_EQ(Display(1)->goal.x, 2000);
        EXPECT_FLOAT_EQ(Display(1)->start.y, distance > 25 ? 1000.0f : 1010.0f)
            << "placed onto the path only beyond 25 units";
    }
}

TEST_F(AgTracking, ControlledAgentAcceptsServerPositionsNearItsPathAndResyncsFarOnes) {
    Spawn(AgStill(1, 1000));
    Spawn(AgStill(2, 5000));
    AgMoveTo(1, At(2000, 1000), 1.0f, 0, 11);
    DisplayAhead(1000);  // the display copy at (1200, 1000)
    CAgentPlace(Display(2), At(5100, 1100));  // off its server copy

    CAgentPlace(Server(1), At(1500, 1080));  // 80 beside the client's path
    EXPECT_TRUE(AgTrackIsControlled(1));
    EXPECT_FLOAT_EQ(Display(1)->goal.x, 2000) << "the client's own move goes on";

    CAgentPlace(Server(1), At(1500, 1150));  // 150 beside, 335 from the display copy
    EXPECT_FALSE(AgGetContext()->track.records[1].controlled);
    AgentPosition p;
    AgGetAgentState(&p, 1);
    EXPECT_FLOAT_EQ(p.x, 1500);
    EXPECT_FLOAT_EQ(p.y, 1150);
    AgGetAgentState(&p, 2);
    EXPECT_FLOAT_EQ(p.x, 5000) << "every display agent copies its server agent";
    EXPECT_FLOAT_EQ(p.y, 1000);
}

TEST_F(AgTracking, NodeBlocksAreRecycledOnceTheirNewestNodeIsOld) {
    AgSpawnFields s;
    Spawn(s);
    const auto moves = [](uint32_t n) {
        for (uint32_t i = 0; i < n; ++i)
            Send({42, 1, AgBits(2000.0f + float(i % 2) * 100), AgBits(1000), 0, 0});
    };
    moves(300);
    ASSERT_EQ(AgGetContext()->track.blocks.count, 2u);
    AgTrackBlock *first = AgGetContext()->track.blocks[0];
    AgTrackBlock *second = AgGetContext()->track.blocks[1];
    Time(4000);
    moves(300);
    EXPECT_EQ(AgGetContext()->track.blocks.count, 3u) << "the oldest block is still within 5000 ms";
    Time(1001);
    moves(260);
    EXPECT_EQ(AgGetContext()->track.blocks.count, 3u);
    EXPECT_EQ(AgGetContext()->track.blocks[2], first) << "the oldest block was reused at the end";
    // The history runs back into the second block and stops where it
    // pointed into the reused one.
    const AgTrackNode *last = nullptr;
    uint32_t nodes = 0;
    for (const AgTrackNode *n = AgGetContext()->track.records[1].newest; n; n = n->next, ++nodes)
        last = n;
    EXPECT_EQ(last, &second->nodes[0]);
    EXPECT_GE(nodes, 260u + 300u + 44u);
}

TEST_F(AgTracking, TrackingStartsOverWhenTheLastAgentGoes) {
    AgSpawnFields s;
    Spawn(s);
    AgMoveTo(1, At(2000, 1000), 0.5f, 0, 1);
    EXPECT_TRUE(AgTrackIsControlled(1));
    AgTick(40);
    Send({35, 0, 0});
    const ::AgTrack &track = AgGetContext()->track;
    EXPECT_EQ(track.agentObjects, 0u);
    EXPECT_EQ(track.lastControlled, 0u);
    EXPECT_EQ(track.records.count, 0u);
    EXPECT_EQ(track.blocks.count, 0u);
    EXPECT_EQ(track.remainder, 0u);
    Spawn(s);
    EXPECT_FALSE(AgTrackIsControlled(1));
}

}  // namespace
