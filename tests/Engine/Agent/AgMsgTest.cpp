// The agent messages: spawns of both copies with their times converted to
// the display clock, removals, server values, the sync check, the orders on
// the copies each one reaches, and the boundary rule: a message that breaks
// its handler's precondition is dropped whole and logged, and the client
// goes on.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "AgMsgScope.h"

namespace {

using AgMsg = AgMsgFixture;

TEST_F(AgMsg, SpawnBuildsBothCopiesAndTellsTheOwnerOnce) {
    Time(1000);  // the display clock stays 1000 ms behind (not more than 1 s)
    ASSERT_EQ(DisplayNow() + 1000, ServerNow());
    Spawn(AgMoving(7, 2000, 100, 1000, 3000, 4000));
    ASSERT_TRUE(Server(7) && Display(7));
    EXPECT_EQ(Server(7)->moveEnd, 3000u);
    EXPECT_EQ(Display(7)->moveEnd, 2000u) << "converted by display - server";
    EXPECT_EQ(Display(7)->motionStart, 0u) << "the motion start moves with it";
    EXPECT_EQ(Kinds(7), (std::vector<uint32_t>{kAgEventCreated}));
    uint32_t type = 0, data = 0;
    EXPECT_EQ(AgGetAgent(7, &type, &data), 1u);
    EXPECT_EQ(type, 1u);
    EXPECT_EQ(data, 70u);
    // At the same clock reading both copies stand at the same point.
    AgTick(0);
    AgClockAdvance(&AgGetContext()->sets[kAgSetDisplay].clock, 500);
    Send({31, 500});
    AgentPosition server = CAgentPositionAt(Server(7), 1500);
    AgentPosition display = CAgentPositionAt(Display(7), 500);
    EXPECT_FLOAT_EQ(server.x, display.x);
}

TEST_F(AgMsg, DisplayEndTimesKeepZeroAndNeverBecomeZero) {
    Time(100);
    // A move ending at server time 100 while the display clock is 100
    // behind converts to 0, which means none: it becomes 1.
    Spawn(AgMoving(3, 1000, 100, 100, 100, 1000));
    ASSERT_TRUE(Display(3));
    EXPECT_EQ(Display(3)->moveEnd, 1u);
    Spawn(AgStill(4, 1000));
    ASSERT_TRUE(Display(4));
    EXPECT_EQ(Display(4)->moveEnd, 0u);
    EXPECT_EQ(Display(4)->rotationEnd, 0u);
}

TEST_F(AgMsg, RemovalsAndServerValues) {
    for (uint32_t id : {2u, 5u, 9u})
        Spawn(AgStill(id, 1000.0f + 100.0f * float(id)));
    Send({35, 5, 77});
    ASSERT_FALSE(s_events.empty());
    EXPECT_EQ(s_events.back().kind, uint32_t(kAgEventServerValue));
    EXPECT_EQ(s_events.back().otherId, 5u);
    EXPECT_EQ(s_events.back().value, 77u);
    const size_t before = s_events.size();
    Send({35, 6, 1});  // no such agent: ignored
    EXPECT_EQ(s_events.size(), before);

    Send({34, 2});
    uint32_t type, data;
    EXPECT_EQ(AgGetAgent(2, &type, &data), 0u) << "both copies deleted once the removal was delivered";
    EXPECT_FALSE(Display(2));
    EXPECT_EQ(Kinds(2).back(), uint32_t(kAgEventRemoved));

    // Remove-all: highest id first.
    s_events.clear();
    Send({35, 0, 0});
    EXPECT_FALSE(Server(5) || Server(9) || Display(5) || Display(9));
    ASSERT_EQ(s_events.size(), 2u);
    EXPECT_EQ(s_events[0].agentId, 9u);
    EXPECT_EQ(s_events[1].agentId, 5u);
    EXPECT_EQ(AgGetContext()->track.agentObjects, 0u) << "tracking starts over";
}

TEST_F(AgMsg, SyncCheckLogsOnlyMismatchesWhileWarningsAreOn) {
    AgSpawnFields s;
    s.id = 3;
    Spawn(s);
    const uint32_t code = CAgentSyncCode(Server(3));
    LogCapture log;
    Send({36, 3, code});
    EXPECT_EQ(log.Take(), "");
    Send({36, 3, code ^ 1});
    EXPECT_NE(log.Take().find("Agent 3 position out of sync with server"), std::string::npos);
    AgSuppressSyncWarnings();
    Send({36, 3, code ^ 1});
    EXPECT_EQ(log.Take(), "");
}

TEST_F(AgMsg, MoveOrderReachesTheDisplayCopyAtTheSameClockReading) {
    Time(500);  // the display clock 500 ms behind
    AgSpawnFields s;
    s.id = 1;
    Spawn(s);
    Send({42, 1, AgBits(1200), AgBits(1000), 0, 0});
    EXPECT_TRUE(CAgentIsMoving(Server(1)));
    EXPECT_FALSE(CAgentIsMoving(Display(1))) << "only the server copy moves at once";
    // The display clock reaches the order's server time (500) and the
    // display copy takes the move from the history.
    AgTick(0);
    AgClockAdvance(&AgGetContext()->sets[kAgSetDisplay].clock, 500);
    AgTick(0);
    EXPECT_TRUE(CAgentIsMoving(Display(1)));
    AgentPosition goal = Display(1)->goal;
    EXPECT_FLOAT_EQ(goal.x, 1200);
    // One second later both copies arrived, and the display copy told the
    // owner.
    Time(1000);
    AgTick(0);
    AgClockAdvance(&AgGetContext()->sets[kAgSetDisplay].clock, 1000);
    AgTick(0);
    AgentPosition p;
    AgGetAgentState(&p, 1);
    EXPECT_FLOAT_EQ(p.x, 1200);
    EXPECT_EQ(Kinds(1).back(), uint32_t(kAgEventMoveArrived));
}

TEST_F(AgMsg, FacingOrdersSkipTheDisplayCopyOfTheControlledAgent) {
    Spawn(AgStill(1, 1000));
    Spawn(AgStill(2, 3000));
    const float west[2] = {-1, 0};
    AgFace(1, west, 1);
    Send({38, 1, AgBits(0), AgBits(1), 1});
    Send({38, 2, AgBits(0), AgBits(1), 1});
    const Vec2 server = CAgentDirectionAt(Server(1), ServerNow());
    EXPECT_FLOAT_EQ(server.y, 1.0f);
    float display[2];
    AgGetAgentDirection(display, 1);
    EXPECT_FLOAT_EQ(display[0], -1.0f) << "the controlled display copy keeps the client's facing";
    AgGetAgentDirection(display, 2);
    EXPECT_FLOAT_EQ(display[1], 1.0f) << "any other display copy follows";
    // Released, the agent is still the most recently controlled one, whose
    // display copy the client turns itself.
    AgReleaseControl(1);
    Send({47, 1, AgBits(1.0f), AgBits(10.0f)});
    EXPECT_TRUE(CAgentIsRotating(Server(1)));
    EXPECT_FALSE(CAgentIsRotating(Display(1)));
    Send({47, 2, AgBits(1.0f), AgBits(10.0f)});
    EXPECT_TRUE(CAgentIsRotating(Display(2)));
}

// Every malformed message of the boundary rule: nothing changes, one line
// names the code and the agent, and the client goes on.
TEST_F(AgMsg, MalformedMessagesAreDroppedWholeAndLogged) {
    Spawn(AgStill(1, 1000));
    Spawn(AgMoving(2, 3000, 100, 0, 10000, 4000));
    const float inf = __builtin_huge_valf();
    const float nan = std::nanf("");
    const auto spawn = [](auto change) {
        AgSpawnFields s;
        s.id = 30;
        change(s);
        return AgSpawnRecord(s);
    };
    struct Row {
        const char *what;
        std::vector<uint32_t> record;
    };
    const Row rows[] = {
        {"unknown agent", {41, 99}},
        {"id 0", {34, 0}},
        {"id beyond the arrays' limit", {37, kAgMaxAgentId + 1, 5}},
        {"spawn into an occupied slot", spawn([](AgSpawnFields &s) { s.id = 1; })},
        {"spawn id beyond the limit", spawn([](AgSpawnFields &s) { s.id = 0x40000000; })},
        {"unregistered type", spawn([](AgSpawnFields &s) { s.type = 3; })},
        {"type outside 1..8", spawn([](AgSpawnFields &s) { s.type = 9; })},
        {"spawn without position", spawn([&](AgSpawnFields &s) { s.x = s.y = inf; })},
        {"spawn outside the world", spawn([](AgSpawnFields &s) { s.x = 20000; })},
        {"spawn position not a number", spawn([&](AgSpawnFields &s) { s.y = nan; })},
        {"spawn facing mode above 15", spawn([](AgSpawnFields &s) { s.facingMode = 16; })},
        {"spawn modifier above 1", spawn([](AgSpawnFields &s) { s.modifier = 1.5f; })},
        {"spawn modifier below 0.01", spawn([](AgSpawnFields &s) { s.modifier = 0.001f; })},
        {"spawn negative speed", spawn([](AgSpawnFields &s) { s.baseSpeed = -1; })},
        {"group radius above the collision radius", spawn([](AgSpawnFields &s) { s.groupRadius = 11; })},
        {"negative radius", spawn([](AgSpawnFields &s) { s.radius = -1; })},
        {"radius beyond the map cells", spawn([](AgSpawnFields &s) { s.radius = 1e6f; })},
        {"move end before the clock", spawn([](AgSpawnFields &s) { s = AgMoving(30, 1000, 1, 0, 0xFFFFFF00u, 2000); })},
        {"moving spawn with its goal outside",
         spawn([](AgSpawnFields &s) {
             s.velX = 1;
             s.moveEnd = 50;
             s.goalX = s.destX = 50000;
             s.goalY = s.destY = 0;
         })},
        {"negative time step", {31, 0x80000000u}},
        {"move goal outside the world", {42, 1, AgBits(-2000), AgBits(5), 0, 0}},
        {"move goal infinite", {43, 1, AgBits(inf), AgBits(5), 0, 0, 2}},
        {"place outside the world", {45, 1, AgBits(5), AgBits(nan), 0}},
        {"negative base speed", {40, 1, AgBits(-3)}},
        {"base speed not a number", {40, 1, AgBits(nan)}},
        {"speed modifier 0", {44, 1, AgBits(0), 0}},
        {"facing mode 16", {44, 1, AgBits(0.5f), 16}},
        {"heading beyond pi", {47, 1, AgBits(3.5f), AgBits(1)}},
        {"heading not a number", {47, 1, AgBits(nan), AgBits(1)}},
        {"rate 0", {47, 1, AgBits(1), AgBits(0)}},
        {"facing vector infinite", {38, 1, AgBits(inf), AgBits(0), 1}},
        {"zero facing vector to turn", {38, 1, AgBits(0), AgBits(0), 2}},
        {"obstacle bit of a moving agent", {39, 2, 3}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        const CAgent *one = Server(1);
        const AgentPosition start = one->start;
        const float speed = one->baseSpeed, modifier = one->speedModifier;
        const uint32_t moveEnd = one->moveEnd, rotationEnd = one->rotationEnd;
        const uint32_t clock = ServerNow();
        const size_t events = s_events.size();
        LogCapture log;
        Send(row.record);
        const std::string lines = log.Take();
        EXPECT_NE(lines.find("Agent message " + std::to_string(row.record[0]) + " for agent"), std::string::npos)
            << lines;
        EXPECT_EQ(ServerNow(), clock);
        EXPECT_EQ(s_events.size(), events);
        EXPECT_FALSE(Server(30));
        EXPECT_EQ(std::memcmp(&Server(1)->start, &start, sizeof start), 0);
        EXPECT_EQ(Server(1)->baseSpeed, speed);
        EXPECT_EQ(Server(1)->speedModifier, modifier);
        EXPECT_EQ(Server(1)->moveEnd, moveEnd);
        EXPECT_EQ(Server(1)->rotationEnd, rotationEnd);
        EXPECT_EQ(Server(2)->flags, uint32_t(kAgFlagSolid | kAgFlagPlaced)) << "flags unchanged";
    }
    // The client goes on: a sound order after all of it works.
    Send({41, 2});
    EXPECT_FALSE(CAgentIsMoving(Server(2)));
}

}  // namespace
