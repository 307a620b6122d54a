#include <cmath>
#include <limits>
#include <random>

#include "Engine/Agent/AgMoveScope.h"
#include "TestSupport/TestSupport.h"

namespace {

// A map-path stand-in: the sweep answers from a script, one answer a call,
// then `otherwise`; the other queries are open ground.
struct ScriptedSweep {
    std::vector<float> script;
    // The largest float stands for no obstacle at all, so a test without a script walks freely.
    float otherwise = std::numeric_limits<float>::max();
    Vec2 hit = {0.0f, 0.0f};
    float hitDistance = 0.0f;
    uint32_t calls = 0;
};
// The query table holds plain functions without a context argument, so the script has to live in a
// global.
ScriptedSweep g_sweep;

// The hit point and distance are written on every call, even when the answer means that nothing is
// near. The answer is the time in seconds until the obstacle is touched, with 0 for touching now.
float SweepStandIn(const AgentPosition &, const Vec2 &, float, const float *, Vec2 *hit, float *distance) {
    *hit = g_sweep.hit;
    *distance = g_sweep.hitDistance;
    const uint32_t call = g_sweep.calls++;
    return call < g_sweep.script.size() ? g_sweep.script[call] : g_sweep.otherwise;
}

float Straight(const AgentPosition &a, const AgentPosition &b, float, uint32_t) {
    return std::hypot(b.x - a.x, b.y - a.y);
}
void WalkToEnd(const AgentPosition &from, const Vec2 &v, uint32_t, uint32_t, uint32_t *count, AgentPosition *points) {
    points[0] = {from.x + v.x, from.y + v.y, from.plane, 0};
    *count = 1;
}
void FindTarget(const AgentPosition &, const AgentPosition &to, float, uint32_t, uint32_t *count, AgentPosition *points) {
    points[0] = to;
    *count = 1;
}
uint32_t Open(const AgentPosition &) {
    return 1;
}
// The entries are positional, so their order must match the members of AgPathQueries; Open serves
// the last two.
const AgPathQueries kScripted = {Straight, WalkToEnd, FindTarget, SweepStandIn, Open, Open};

class AgMapTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_sweep = ScriptedSweep{};
        AgSetPathQueries(&kScripted);
    }
    AgMoveScope scope;
    std::vector<AgHeard> &heard = AgMoveScope::heard();

    static AgMap *Map(uint32_t set) { return &AgGetContext()->sets[set].map; }
    // Asks the map for the ids registered in the rectangle and tests one bit: id 37 is bit 5 of
    // word 1. An id beyond the returned words counts as absent.
    static bool Holds(uint32_t set, uint32_t layer, AgCellRect rect, uint32_t id) {
        CBitArray bits;
        AgMapQueryRect(Map(set), &bits, layer, rect);
        return id / 32 < bits.count && (bits[id / 32] >> (id % 32) & 1);
    }
};

// Takes min x, min y, max x, max y in cells, with the max side exclusive. Values must fit in
// int8_t, as the casts would silently wrap larger ones.
AgCellRect Rect(int a, int b, int c, int d) {
    return {int8_t(a), int8_t(b), int8_t(c), int8_t(d)};
}

}  // namespace

TEST_F(AgMapTest, WorldRectGrowsBy1024AndSetsTheGrid) {
    const float rect[4] = {0.0f, 0.0f, 1000.0f, 1000.0f};
    AgSetWorldRect(rect);
    const AgWorldRect &b = AgGetContext()->bounds;
    EXPECT_EQ(b.minX, -1024.0f);
    EXPECT_EQ(b.maxY, 2024.0f);
    // Cells are 2048 units wide: -1024 falls in cell -1 and 2024 in cell 0, so the exclusive end
    // is 1. Two columns by two rows give the 4 cells below.
    EXPECT_EQ(Map(kAgSetServer)->grid, Rect(-1, -1, 1, 1));
    EXPECT_EQ(Map(kAgSetDisplay)->layers[1].size(), 4u);
}

TEST_F(AgMapTest, CellRectsOfCirclesMatchTheCellsTheirSquareTouches) {
    EXPECT_EQ(AgMapCellRectOf({3000.0f, 100.0f, 0, 0}, 28.0f), Rect(1, 0, 2, 1));
    // The square spans x 2012 to 2068 and so straddles the border at 2048, taking in cells 0 and
    // 1.
    EXPECT_EQ(AgMapCellRectOf({2040.0f, 100.0f, 0, 0}, 28.0f), Rect(0, 0, 2, 1));
    // An edge exactly on a border reaches into the cell beyond it.
    EXPECT_EQ(AgMapCellRectOf({2076.0f, 100.0f, 0, 0}, 28.0f), Rect(0, 0, 2, 1));
    // Here the upper edge lands exactly on 0, which brings in cell 0 beside cell -1.
    EXPECT_EQ(AgMapCellRectOf({-28.0f, -28.0f, 0, 0}, 28.0f), Rect(-1, -1, 1, 1));
    // Brute force: a cell is in when its closed span meets [p - r, p + r].
    std::mt19937 random(86);
    std::uniform_real_distribution<float> coord(-9000.0f, 9000.0f), radius(0.0f, 3000.0f);
    for (int i = 0; i < 2000; ++i) {
        const float x = coord(random), y = coord(random), r = radius(random);
        // The extremes start inside out so that the first cell touched sets both. Coordinates
        // reach at most 12000 from the origin, well within the 20 cells tried each way.
        int lo[2] = {100, 100}, hi[2] = {-100, -100};
        for (int axis = 0; axis < 2; ++axis) {
            const float c = axis ? y : x;
            for (int cell = -20; cell < 20; ++cell)
                if (cell * 2048.0f <= c + r && (cell + 1) * 2048.0f >= c - r) {
                    lo[axis] = std::min(lo[axis], cell);
                    hi[axis] = std::max(hi[axis], cell + 1);
                }
        }
        ASSERT_EQ(AgMapCellRectOf({x, y, 0, 0}, r), Rect(lo[0], lo[1], hi[0], hi[1])) << x << " " << y << " " << r;
    }
}

TEST_F(AgMapTest, AgentsRegisterInBothLayersAndFlagOneLeavesLayerZero) {
    AgMoveScope::Spawn(AgMoveScope::Still(5, 3000.0f, 100.0f));
    CAgent *a = scope.Display(5);
    EXPECT_EQ(a->cells[0], Rect(1, 0, 2, 1));
    EXPECT_EQ(a->cells[1], Rect(1, 0, 2, 1));
    EXPECT_TRUE(Holds(kAgSetDisplay, 0, Rect(1, 0, 2, 1), 5));
    EXPECT_FALSE(Holds(kAgSetDisplay, 0, Rect(0, 0, 1, 1), 5));
    CAgentSetFlags(a, kAgFlagSolid | kAgFlagNotObstacle);
    // The query covers the whole grid, so this shows the agent has left the layer and not just
    // moved to another cell.
    EXPECT_FALSE(Holds(kAgSetDisplay, 0, Rect(-1, -1, 6, 6), 5));
    EXPECT_TRUE(Holds(kAgSetDisplay, 1, Rect(1, 0, 2, 1), 5));
    EXPECT_EQ(a->start.x, 3000.0f);  // re-placed where it stood
    EXPECT_EQ(a->flags & kAgFlagPlaced, kAgFlagPlaced);
    // Clamping keeps rectangles inside the grid; an inside-out one is fatal.
    EXPECT_EQ(AgMapClampRect(Map(kAgSetDisplay), Rect(-9, 2, 99, 3)), Rect(-1, 2, 6, 3));
    EXPECT_ASSERTS(AgMapClampRect(Map(kAgSetDisplay), Rect(3, 0, 2, 1)));
}

TEST_F(AgMapTest, AgentsPlacedBeforeANewWorldRectStayInTheirCells) {
    AgMoveScope::Spawn(AgMoveScope::Still(5, 3000.0f, 100.0f));
    const float rect[4] = {-20000.0f, -20000.0f, 20000.0f, 20000.0f};
    AgSetWorldRect(rect);
    // The bounds grow to 21024 each way, which is 10.27 cells, hence -11 to 11.
    EXPECT_EQ(Map(kAgSetServer)->grid, Rect(-11, -11, 11, 11));
    for (uint32_t set : {kAgSetServer, kAgSetDisplay}) {
        EXPECT_TRUE(Holds(set, 0, Rect(1, 0, 2, 1), 5));
        // These two queries cover everything left and right of column 1, so an entry left at a
        // place computed for the old grid would show up.
        EXPECT_FALSE(Holds(set, 1, Rect(-11, -11, 1, 11), 5));
        EXPECT_FALSE(Holds(set, 1, Rect(2, -11, 11, 11), 5));
    }
}

TEST_F(AgMapTest, TheNextCellCrossingIsWhereTheCircleReachesTheRectEdge) {
    AgMoveScope::Spawn(AgMoveScope::Still(1, 1000.0f, 100.0f));
    CAgent *a = scope.Display(1);
    CAgentMoveTo(a, AgMoveScope::At(9000.0f, 100.0f), 0, 0xFFFFFFFFu);
    CAgentSetSpeed(a, 100.0f);
    // Layer radius 28: the edge at 1028 reaches 2048 after 1020 units.
    EXPECT_EQ(a->nextCellCheck, 10200u);
    // One millisecond early the front edge is at 2047.9, still short of the border.
    scope.Advance(kAgSetDisplay, 10199);
    EXPECT_EQ(a->cells[1], Rect(0, 0, 1, 1));
    scope.Advance(kAgSetDisplay, 1);
    EXPECT_EQ(a->cells[1], Rect(0, 0, 2, 1));
    // The next crossing: the front edge reaches the next border, 2048 on.
    EXPECT_EQ(a->nextCellCheck, 10200u + 20480u);
    // A slow agent is checked again after 60 s at most.
    CAgentSetSpeed(a, 1.0f);
    EXPECT_EQ(a->nextCellCheck, 10200u + 60000u);
}

TEST_F(AgMapTest, ContactDistancesByTypeAndGroup) {
    AgSpawn a = AgMoveScope::Still(1, 100.0f, 100.0f), b = AgMoveScope::Still(2, 300.0f, 100.0f);
    a.collisionRadius = 10.0f;
    b.collisionRadius = 20.0f;
    AgMoveScope::Spawn(a);
    AgMoveScope::Spawn(b);
    CAgent *x = scope.Server(1), *y = scope.Server(2);
    // Distances are compared squared. The 86 is both collision radii plus a gap of 56, and type 4
    // below drops the gap, leaving 10 + 20.
    EXPECT_EQ(AgContactDistanceSq(x, y), 86.0f * 86.0f);
    y->type = 4;
    EXPECT_EQ(AgContactDistanceSq(x, y), 30.0f * 30.0f);
    y->type = 1;
    x->groupId = y->groupId = 7;
    x->groupRadius = 5.0f;
    y->groupRadius = 8.0f;
    EXPECT_EQ(AgContactDistanceSq(x, y), 10.0f * 10.0f);
    x->followedId = 2;  // a follower keeps its gap
    EXPECT_EQ(AgContactDistanceSq(x, y), 86.0f * 86.0f);
}

TEST_F(AgMapTest, TimeToContact) {
    // 150 apart closing at 100 u/s, contact at 100: half a second.
    EXPECT_FLOAT_EQ(AgTimeToContact(150.0f * 150.0f, 100.0f * 100.0f, -150.0f * 100.0f, 100.0f * 100.0f), 0.5f);
    EXPECT_EQ(AgTimeToContact(22500.0f, 10000.0f, 15000.0f, 10000.0f), kAgNoCoord);  // moving apart
    EXPECT_EQ(AgTimeToContact(22500.0f, 10000.0f, 0.0f, 10000.0f), kAgNoCoord);      // passing by
    EXPECT_EQ(AgTimeToContact(22500.0f, 0.0f, 0.0f, 10000.0f), kAgNoCoord);          // no relative motion
    EXPECT_ASSERTS(AgTimeToContact(100.0f, 1.0f, -1.0f, 10000.0f));                  // already touching
}

TEST_F(AgMapTest, AnApproachingMoverIsWokenAtContactAndStops) {
    AgSpawn a = AgMoveScope::Still(1, 1000.0f, 1000.0f), b = AgMoveScope::Still(2, 1150.0f, 1000.0f);
    a.collisionRadius = b.collisionRadius = 22.0f;  // contact distance 100
    AgMoveScope::Spawn(a);
    AgMoveScope::Spawn(b);
    scope.Advance(kAgSetDisplay, 0);  // first checks of the spawns
    heard.clear();
    CAgent *m = scope.Display(1);
    CAgentSetSpeed(m, 100.0f);
    m->moveTag = 3;
    // Straight through the other agent: no detour fits beside it either.
    CAgentMoveTo(m, AgMoveScope::At(1150.0f, 1000.0f), 0, 0xFFFFFFFFu);
    // 50 units remain before contact at 100 units a second, hence 500 ms.
    EXPECT_EQ(m->nextContactCheck, 500u);
    scope.Advance(kAgSetDisplay, 500);
    EXPECT_FALSE(CAgentIsMoving(m));
    EXPECT_NEAR(m->start.x, 1050.0f, 1e-3f);
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.back(), (AgHeard{kAgEventMoveStopped, 1, 3}));
}

TEST_F(AgMapTest, FollowingAnAgentArrivesAtContact) {
    AgSpawn a = AgMoveScope::Still(1, 1000.0f, 1000.0f), b = AgMoveScope::Still(2, 1150.0f, 1000.0f);
    a.collisionRadius = b.collisionRadius = 22.0f;
    AgMoveScope::Spawn(a);
    AgMoveScope::Spawn(b);
    scope.Advance(kAgSetDisplay, 0);
    heard.clear();
    CAgent *m = scope.Display(1);
    CAgentSetSpeed(m, 100.0f);
    // Naming agent 2 as the target makes contact with it an arrival, where the same walk without a
    // target ends as a stop.
    CAgentMoveTo(m, AgMoveScope::At(1150.0f, 1000.0f), 2, 0xFFFFFFFFu);
    scope.Advance(kAgSetDisplay, 500);
    EXPECT_EQ(heard, (std::vector<AgHeard>{{kAgEventMoveArrived, 1, 0}}));
    EXPECT_NEAR(m->start.x, 1050.0f, 1e-3f);
}

TEST_F(AgMapTest, AContactBeyondAMinuteIsCheckedAfterSixtySeconds) {
    AgMoveScope::Spawn(AgMoveScope::Still(1, 100.0f, 1000.0f));
    AgMoveScope::Spawn(AgMoveScope::Still(2, 1900.0f, 1000.0f));
    // Starting at 10 rather than 0 shows that the check is stored as an absolute clock time, not a
    // delay.
    scope.Advance(kAgSetServer, 10);
    CAgent *m = scope.Server(1);
    CAgentSetSpeed(m, 1.0f);
    CAgentMoveTo(m, AgMoveScope::At(1900.0f, 1000.0f), 0, 0xFFFFFFFFu);
    EXPECT_EQ(m->nextContactCheck, 10u + 60000u);  // 1744 s away
    // A new speed reschedules the check at once, without a new move order: 1800 - 56 = 1744 units
    // now take 17440 ms.
    CAgentSetSpeed(m, 100.0f);
    EXPECT_NEAR(float(m->nextContactCheck), 10.0f + 17440.0f, 1.0f);
}

TEST_F(AgMapTest, ADetourStepsAsideFromTheBlockerAndResumesTowardTheGoal) {
    AgMoveScope::Spawn(AgMoveScope::Still(1, 1000.0f, 1000.0f));
    CAgent *a = scope.Server(1);
    a->flags |= kAgFlagNoGoalStop;
    // Touching an obstacle 30 units ahead and 5 to the left (+y).
    g_sweep.hit = {1030.0f, 1005.0f};
    g_sweep.hitDistance = 30.0f;
    a->collisionRadius = 10.0f;
    const AgentPosition p = a->start;
    a->goal = {2000.0f, 1000.0f, 0, 0};
    CAgentStartMove(a, a->goal, 0, 1);
    const AgentPosition d = CAgentDetour(a, p, {1030.0f, 1005.0f, 0, 0}, 40.0f * 40.0f);
    ASSERT_TRUE(AgPositionIsValid(d));
    // Clockwise (away from the blocker on the left) by about 40 + 10 - 5.
    EXPECT_NEAR(d.x, 1000.0f, 1e-3f);
    EXPECT_NEAR(d.y, 1000.0f - 45.0f, 0.25f);
    // A goal within reach of the blocker has no detour.
    a->goal = {1040.0f, 1005.0f, 0, 0};
    // This goal lies 10 units from the blocker, inside the 40 it keeps clear, and the refusal
    // comes back as an invalid position.
    EXPECT_FALSE(AgPositionIsValid(CAgentDetour(a, p, {1030.0f, 1005.0f, 0, 0}, 1600.0f)));
}

TEST_F(AgMapTest, TheSeventhObstacleOfAMoveKeepsTheMove) {
    AgMoveScope::Spawn(AgMoveScope::Still(1, 1000.0f, 1000.0f));
    scope.Advance(kAgSetServer, 0);
    CAgent *a = scope.Server(1);
    a->flags |= kAgFlagNoGoalStop;
    a->collisionRadius = 10.0f;
    // Touching just ahead and to the left; each way aside is free when
    // asked and touching again once taken.
    g_sweep.script = {0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f};
    g_sweep.hit = {1020.0f, 1002.0f};
    g_sweep.hitDistance = 20.0f;
    CAgentMoveTo(a, AgMoveScope::At(3000.0f, 1000.0f), 0, 0xFFFFFFFFu);
    EXPECT_EQ(a->detourAttempts, 7u);  // six detours, then the seventh keeps it
    EXPECT_TRUE(CAgentIsMoving(a));
    // Zero means that no obstacle check is scheduled, so the agent walks on toward its original
    // goal.
    EXPECT_EQ(a->nextObstacleCheck, 0u);
    EXPECT_EQ(a->goal.x, 3000.0f);
    EXPECT_NE(a->flags & kAgFlagSegment, 0u);
}

TEST_F(AgMapTest, AnObstacleBeforeTheGoalStopsTheMove) {
    AgMoveScope::Spawn(AgMoveScope::Still(1, 1000.0f, 1000.0f));
    scope.Advance(kAgSetDisplay, 0);
    heard.clear();
    CAgent *a = scope.Display(1);
    a->moveTag = 8;
    g_sweep.script = {0.0f};
    g_sweep.hit = {1020.0f, 1000.0f};
    g_sweep.hitDistance = 20.0f;
    // The goal is 30 units away and the obstacle 20, so it stands between the agent and the goal,
    // and the agent stops without having moved.
    CAgentMoveTo(a, AgMoveScope::At(1030.0f, 1000.0f), 0, 0xFFFFFFFFu);
    EXPECT_FALSE(CAgentIsMoving(a));
    EXPECT_EQ(a->start.x, 1000.0f);
    // No clock is advanced here, so the queued stop event has to be delivered by hand.
    AgNotifyDispatch();
    EXPECT_EQ(heard, (std::vector<AgHeard>{{kAgEventMoveStopped, 1, 8}}));
}

TEST_F(AgMapTest, AnObstacleAheadWakesTheAgentThen) {
    AgMoveScope::Spawn(AgMoveScope::Still(1, 1000.0f, 1000.0f));
    scope.Advance(kAgSetServer, 0);
    CAgent *a = scope.Server(1);
    g_sweep.otherwise = 1.2344f;
    CAgentMoveTo(a, AgMoveScope::At(3000.0f, 1000.0f), 0, 0xFFFFFFFFu);
    // The sweep answers in seconds and the check is kept in milliseconds, so 1.2344 becomes 1234
    // on a clock still at 0.
    EXPECT_EQ(a->nextObstacleCheck, 1234u);
    EXPECT_EQ(AgTimerGetDue(a), 1234u);
    g_sweep.otherwise = 600000.0f;  // beyond any horizon
    // Asking again replaces the earlier schedule: a far obstacle clears the pending 1234 instead
    // of leaving it to fire.
    CAgentCheckObstacles(a, 0, a->start);
    EXPECT_EQ(a->nextObstacleCheck, 0u);
}
