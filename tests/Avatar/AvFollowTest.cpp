// An avatar over the real agent module: the server's spawn and move
// messages drive the agents, AvTick steps their display clock, and after
// every tick the avatar stands where its agent stands and faces the way it
// walks.
#include <gtest/gtest.h>

#include <cmath>

#include "Avatar/AvFixture.h"
#include "Engine/Agent/AgMsgScope.h"

namespace {

using avtest::AvFixture;
using avtest::TestAvatar;

constexpr float kFollowPi = 3.14159265f;

class AvFollow : public AvFixture {
protected:
    void SetUp() override {
        AgRegisterType(1, Create);
        const float rect[4] = {-3000.0f, -3000.0f, 3000.0f, 3000.0f};
        AgSetWorldRect(rect);
        AvWorldQueriesReset();
        const AvWorldQueries agents = g_avWorld;
        AvFixture::SetUp();
        // The agents are the module's; the ground stays the flat scripted one.
        g_avWorld.agentState = agents.agentState;
        g_avWorld.agentDirection = agents.agentDirection;
        g_avWorld.agentVelocity = agents.agentVelocity;
        g_avWorld.agentIsValid = agents.agentIsValid;
        g_avWorld.agentType = agents.agentType;
        g_avWorld.advanceAgents = agents.advanceAgents;
    }
    static void Send(const std::vector<uint32_t> &record) {
        ASSERT_EQ(AgMsgReceiveForTest(record.data(), uint32_t(record.size() * 4)), 1);
    }
    static AgEventHandler Create(uint32_t, uint32_t, uint32_t *data) {
        *data = 0;
        return Ignore;
    }
    static void Ignore(const AgEventFields *) {}

    AgContextScope scope;
};

// Ticks a walk north, back south and north again (legs of 400 units at 200
// a second, ordered at server times 0, 2500 and 5000) with display frames of
// the given length against the server's 50 ms steps, and checks the avatar
// against its agent after every tick: position within a unit, facing within
// a degree once its turn had half a second; the agent faces its walk. Returns
// whether the avatar was seen facing south.
bool WalkAndFollow(AgentId id, uint32_t frameMs) {
    const struct {
        uint32_t time;
        float x, y;
    } orders[] = {{0, -150.0f, 150.0f}, {2500, -150.0f, -250.0f}, {5000, -150.0f, 150.0f}};
    uint32_t server = 0, next = 0, lastTurn = 0;
    float lastDir[2] = {0.0f, 1.0f};
    bool facedSouth = false;
    while (AgGetDisplayTime() < 7500) {
        for (; next < std::size(orders) && orders[next].time == server; ++next)
            AgMsgReceiveForTest(std::vector<uint32_t>{42, id, AgBits(orders[next].x), AgBits(orders[next].y), 0, 0}.data(),
                                24);
        server += 50;
        const uint32_t step[2] = {31, 50};
        AgMsgReceiveForTest(step, sizeof step);
        AvTick(float(frameMs) / 1000.0f);
        const uint32_t display = AgGetDisplayTime();
        SCOPED_TRACE(testing::Message() << "display time " << display << " server time " << AgGetTime());
        AgentPosition agent;
        float at[3], facing[2], dir[2], vel[2];
        AgGetAgentState(&agent, id);
        AgGetAgentDirection(dir, id);
        AgGetAgentVelocity(vel, id);
        AvGetPosition(at, id);
        AvGetFacing(facing, id);
        EXPECT_NEAR(at[0], agent.x, 1.0f);
        EXPECT_NEAR(at[1], agent.y, 1.0f);
        if (vel[0] != 0.0f || vel[1] != 0.0f) {
            EXPECT_GT(dir[0] * vel[0] + dir[1] * vel[1], 0.0f) << "the agent faces its walk";
        }
        if (dir[0] != lastDir[0] || dir[1] != lastDir[1]) {
            lastTurn = display;
            lastDir[0] = dir[0];
            lastDir[1] = dir[1];
        }
        if (display - lastTurn >= 500) {
            const float turn =
                std::remainder(std::atan2(facing[1], facing[0]) - std::atan2(dir[1], dir[0]), 2.0f * kFollowPi);
            EXPECT_NEAR(turn, 0.0f, kFollowPi / 180.0f) << "the avatar faces as its agent";
            facedSouth |= facing[1] < -0.999f;
        }
        if (testing::Test::HasFailure())
            return facedSouth;
    }
    return facedSouth;
}

// The display clock in step with the server's, behind it (a slow renderer:
// it falls back and jumps), and ahead of it.
TEST_F(AvFollow, AvatarStandsAndFacesWhereItsWalkingAgentIsAtEveryTick) {
    for (uint32_t frameMs : {50u, 40u, 60u}) {
        SCOPED_TRACE(testing::Message() << frameMs << " ms frames");
        AgSpawnFields s;
        s.id = 14;
        s.x = -150.0f;
        s.y = -250.0f;
        s.faceX = 0.0f;
        s.faceY = 1.0f;
        s.facingMode = 1;  // a walker faces each leg
        s.baseSpeed = 200.0f;
        Send({32, 0});
        Send(AgSpawnRecord(s));
        ASSERT_EQ(AvManagerAdd(new TestAvatar(14, kAvCategoryChar)), 1u);
        EXPECT_TRUE(WalkAndFollow(14, frameMs)) << "the avatar turned round for the southward leg";
        AvManagerRemove(AvManagerGet(14));
        Send({34, 14});
        if (HasFailure())
            return;
    }
}

}  // namespace
