/*
 * Checks agents' moves, turns, facing and removal against worked numbers at chosen clock times.
 * Each agent has a display copy and a server copy, in sets whose clocks are advanced separately. A
 * test spawns an agent, gives it orders, advances a clock and compares the state and the list of
 * events heard. Advancing delivers the events that fall due, while events from a direct order such
 * as a stop are heard only after AgNotifyDispatch. Times are milliseconds, angles radians and
 * speeds units per second.
 */
#include <cmath>
#include <limits>

#include "Engine/Agent/AgMoveScope.h"
#include "TestSupport/TestSupport.h"

namespace {

class AgAgent : public ::testing::Test {
protected:
    AgMoveScope scope;
    // A reference to the scope's shared list, so clearing it here also clears what the scope
    // records into.
    std::vector<AgHeard> &heard = AgMoveScope::heard();

    // Returns the display copy; the server copy exists under the same id. The list is cleared
    // after spawning so that the created event does not show up in a test's expectations.
    CAgent *SpawnStill(uint32_t id, float x, float y) {
        AgMoveScope::Spawn(AgMoveScope::Still(id, x, y));
        heard.clear();
        return scope.Display(id);
    }
};

float Length(const Vec2 &v) {
    return std::sqrt(v.x * v.x + v.y * v.y);
}

}  // namespace

TEST_F(AgAgent, MoveEndsAtDistanceOverEffectiveSpeedAtTheDestinationExactly) {
    CAgent *a = SpawnStill(1, 100.0f, 100.0f);
    CAgentSetSpeedModifier(a, 0.5f, 1);
    CAgentMoveTo(a, AgMoveScope::At(160.0f, 180.0f), 0, 0xFFFFFFFFu);  // 100 units at 200 x 0.5
    EXPECT_EQ(a->moveEnd, 1000u);
    EXPECT_NEAR(Length(a->velocity), 100.0f, 1e-4f);
    EXPECT_EQ(a->flags & kAgFlagModifierSet, 0u);  // the move order took the modifier
    // Mid-way the position is extrapolated; from the end on it is the
    // destination bit for bit, not an extrapolation.
    const AgentPosition mid = CAgentPositionAt(a, 500);
    EXPECT_NEAR(mid.x, 130.0f, 1e-3f);
    EXPECT_NEAR(mid.y, 140.0f, 1e-3f);
    for (uint32_t t : {1000u, 1001u, 5000u}) {
        const AgentPosition end = CAgentPositionAt(a, t);
        EXPECT_EQ(end.x, 160.0f);
        EXPECT_EQ(end.y, 180.0f);
    }
    // The facing follows the direction of travel (mode 1).
    EXPECT_NEAR(a->facing.x, 0.6f, 1e-6f);
    EXPECT_NEAR(a->facing.y, 0.8f, 1e-6f);
    // Arrival is tied to moveEnd exactly: nothing is heard at 999, and one millisecond more
    // delivers the event and makes the destination the new start.
    scope.Advance(kAgSetDisplay, 999);
    EXPECT_TRUE(heard.empty());
    scope.Advance(kAgSetDisplay, 1);
    EXPECT_EQ(heard, (std::vector<AgHeard>{{kAgEventMoveArrived, 1, 0}}));
    EXPECT_FALSE(CAgentIsMoving(a));
    EXPECT_EQ(a->start.x, 160.0f);
    EXPECT_EQ(a->start.y, 180.0f);
}

TEST_F(AgAgent, AMoveOfHalfAUnitIsAJumpDoneOneMillisecondLater) {
    CAgent *a = SpawnStill(1, 100.0f, 100.0f);
    CAgentMoveTo(a, AgMoveScope::At(100.5f, 100.0f), 0, 0xFFFFFFFFu);
    // At 200 units per second half a unit would take 2.5 ms. Instead the agent stands at the
    // destination from time 0, and only the arrival event waits for the next millisecond.
    EXPECT_EQ(a->moveEnd, 1u);
    EXPECT_EQ(CAgentPositionAt(a, 0).x, 100.5f);
    scope.Advance(kAgSetDisplay, 1);
    EXPECT_EQ(heard, (std::vector<AgHeard>{{kAgEventMoveArrived, 1, 0}}));
}

TEST_F(AgAgent, ExtrapolationIsClampedIntoTheWorldBounds) {
    // World 0..10000 grows to -1024..11024; the grid reaches 12288.
    CAgent *a = SpawnStill(1, 11000.0f, 500.0f);
    CAgentMoveTo(a, AgMoveScope::At(11100.0f, 500.0f), 0, 0xFFFFFFFFu);
    // After 100 ms the agent has gone 20 units. After 400 ms it would be at 11080, so the bound
    // 11024 applies.
    EXPECT_EQ(CAgentPositionAt(a, 100).x, 11020.0f);
    EXPECT_EQ(CAgentPositionAt(a, 400).x, 11024.0f);
    // A goal outside the bounds but on the grid, like 11100, is accepted and clamped when read;
    // one beyond the grid asserts.
    EXPECT_ASSERTS(CAgentMoveTo(a, AgMoveScope::At(13000.0f, 500.0f), 0, 0xFFFFFFFFu));
}

TEST_F(AgAgent, RotationTakesTheShortWayAcrossPi) {
    CAgent *a = SpawnStill(1, 100.0f, 100.0f);
    CAgentFace(a, {std::cos(3.0f), std::sin(3.0f)}, 1);
    // The tag is handed back as the last value of the arrival event and is reset to 0 afterwards,
    // which lets an owner match the event to its order.
    a->rotationTag = 9;
    CAgentRotateTo(a, -3.0f, 1.0f);
    // The wrapped difference is 2pi - 6 = 0.2832 rad: 283 ms at 1 rad/s.
    EXPECT_EQ(a->rotationEnd, 283u);
    const float mid = CAgentHeadingAt(a, 141);
    EXPECT_NEAR(std::fabs(mid), 3.141f, 2e-3f);  // through pi, not through 0
    EXPECT_NEAR(CAgentHeadingAt(a, 100), 3.1f, 1e-4f);
    // 200 ms past 3.0 is 3.2, which is above pi, so the heading is reported one full turn lower,
    // near -3.083.
    EXPECT_NEAR(CAgentHeadingAt(a, 200), 3.2f - 6.2831853f, 1e-4f);
    EXPECT_NEAR(CAgentHeadingAt(a, 900), CAgentHeadingAt(a, 283), 1e-6f);  // no further than the end
    scope.Advance(kAgSetDisplay, 283);
    EXPECT_EQ(heard, (std::vector<AgHeard>{{kAgEventRotationArrived, 1, 9}}));
    EXPECT_EQ(a->heading, -3.0f);
    EXPECT_EQ(a->rotationTag, 0u);
    EXPECT_FALSE(CAgentIsRotating(a));
}

TEST_F(AgAgent, RotationTowardInfinityWaitsAtTheFarHorizon) {
    CAgent *a = SpawnStill(1, 100.0f, 100.0f);
    scope.Advance(kAgSetDisplay, 50);
    CAgentRotateTo(a, std::numeric_limits<float>::infinity(), 2.0f);
    // An infinite target has no arrival time, so the end is put a fixed span ahead of the current
    // clock and the timer is queued for it. The turn still runs at its rate until it is stopped.
    EXPECT_EQ(a->rotationEnd, 50u + kAgFarAhead);
    EXPECT_EQ(AgTimerGetDue(a), 50u + kAgFarAhead);
    EXPECT_NEAR(CAgentHeadingAt(a, 550), 1.0f, 1e-4f);  // 0.5 s at 2 rad/s, positive way
    CAgentStopRotation(a);
    AgNotifyDispatch();
    EXPECT_EQ(heard, (std::vector<AgHeard>{{kAgEventRotationStopped, 1, 0}}));
    // Stopping must also take the agent out of the timer queue, or the far end would still come
    // due.
    EXPECT_EQ(a->IsQueued(), false);
}

TEST_F(AgAgent, FaceKindsTurnTheVector) {
    struct Case {
        uint32_t kind;
        float x, y;  // for v = (0.6, 0.8)
    };
    // Kinds 2, 3, 5, 6 are normalised with the fast reciprocal square root.
    const float s5 = 1.0f / std::sqrt(5.0f), s2 = 1.0f / std::sqrt(2.0f);
    // With p = (0.8, -0.6), the vector v turned by a right angle, the kinds are 1: v, 2: 2v + p,
    // 3: 2v - p, 4: -v, 5: p - v, 6: -v - p, 7: p and 8: -p. The sums have lengths sqrt(5) and
    // sqrt(2), hence the two factors.
    const Case cases[] = {
        {1, 0.6f, 0.8f},
        {2, (1.2f + 0.8f) * s5, (1.6f - 0.6f) * s5},
        {3, (1.2f - 0.8f) * s5, (1.6f + 0.6f) * s5},
        {4, -0.6f, -0.8f},
        {5, (0.8f - 0.6f) * s2, (-0.6f - 0.8f) * s2},
        {6, (-0.6f - 0.8f) * s2, (0.6f - 0.8f) * s2},
        {7, 0.8f, -0.6f},
        {8, -0.8f, 0.6f},
    };
    CAgent *a = SpawnStill(1, 100.0f, 100.0f);
    for (const Case &c : cases) {
        // Both fields are reset so that every kind has to write them anew. The heading is a cached
        // angle of the facing, and turning the vector must mark it as unknown.
        a->facing = {1.0f, 0.0f};
        a->heading = 0.0f;
        CAgentFace(a, {0.6f, 0.8f}, c.kind);
        EXPECT_NEAR(a->facing.x, c.x, 0.005f) << c.kind;
        EXPECT_NEAR(a->facing.y, c.y, 0.005f) << c.kind;
        EXPECT_EQ(a->heading, kAgNoCoord) << c.kind;
    }
    // These kinds leave the facing as it was, yet the cached heading is still dropped.
    for (uint32_t kind : {0u, 9u, 12u, 15u}) {
        a->facing = {0.0f, -1.0f};
        a->heading = 1.0f;
        CAgentFace(a, {0.6f, 0.8f}, kind);
        EXPECT_EQ(a->facing.x, 0.0f);
        EXPECT_EQ(a->facing.y, -1.0f);
        EXPECT_EQ(a->heading, kAgNoCoord);
        EXPECT_NEAR(CAgentHeadingAt(a, 0), -1.5707964f, 1e-6f);  // derived again on demand
    }
    CAgentFace(a, {1.0f, 0.0f}, 7);
    EXPECT_EQ(a->facing.x, 0.0f);
    EXPECT_EQ(a->facing.y, -1.0f);
}

TEST_F(AgAgent, RotationDuringAMoveNeedsFlagTwoAndANewMoveCancelsARotation) {
    CAgent *a = SpawnStill(1, 100.0f, 100.0f);
    CAgentRotateTo(a, 1.0f, 1.0f);
    ASSERT_TRUE(CAgentIsRotating(a));
    // Without the flag that allows turning on the move, a move order ends a running rotation, and
    // a rotation order given during the move has no effect.
    CAgentMoveTo(a, AgMoveScope::At(600.0f, 100.0f), 0, 0xFFFFFFFFu);
    EXPECT_FALSE(CAgentIsRotating(a));
    CAgentRotateTo(a, 1.0f, 1.0f);
    EXPECT_FALSE(CAgentIsRotating(a));  // ignored while moving
    CAgentSetFlags(a, kAgFlagSolid | kAgFlagRotateMoving);
    CAgentRotateTo(a, 1.0f, 1.0f);
    EXPECT_TRUE(CAgentIsRotating(a));
    CAgentMoveTo(a, AgMoveScope::At(600.0f, 300.0f), 0, 0xFFFFFFFFu);
    EXPECT_TRUE(CAgentIsRotating(a));  // kept with flag 2
}

TEST_F(AgAgent, OrdersCommitThePositionFirst) {
    CAgent *a = SpawnStill(1, 0.0f, 100.0f);
    CAgentMoveTo(a, AgMoveScope::At(1000.0f, 100.0f), 0, 0xFFFFFFFFu);  // 200 u/s
    scope.Advance(kAgSetDisplay, 1000);
    CAgentSetSpeed(a, 100.0f);  // restarts the move from where it is
    EXPECT_EQ(a->motionStart, 1000u);
    EXPECT_NEAR(a->start.x, 200.0f, 1e-3f);
    // 200 of 1000 units are done after the first second. The other 800 at the new speed of 100
    // take 8000 ms, counted from the commit at 1000. Without that commit the new speed would be
    // applied to the time already travelled.
    EXPECT_EQ(a->moveEnd, 1000u + 8000u);
    EXPECT_NEAR(CAgentPositionAt(a, 2000).x, 300.0f, 1e-3f);
    scope.Advance(kAgSetDisplay, 500);
    CAgentStop(a);
    AgNotifyDispatch();
    EXPECT_EQ(heard, (std::vector<AgHeard>{{kAgEventMoveStopped, 1, 0}}));
    // 500 ms at speed 100 add 50 units to the 200 committed before. Stopping also makes the goal
    // invalid.
    EXPECT_NEAR(a->start.x, 250.0f, 1e-3f);
    EXPECT_FALSE(CAgentIsMoving(a));
    EXPECT_FALSE(AgPositionIsValid(a->goal));
}

TEST_F(AgAgent, ASpawnedSegmentGoesOnTowardTheGoal) {
    AgSpawn s = AgMoveScope::Still(1, 0.0f, 0.0f);
    s.moveEnd = 500;
    s.velocity = {200.0f, 0.0f};
    // The destination ends only the current segment and the goal lies beyond it. The first leg is
    // 100 units in 500 ms; the second, 200 units at the same speed, takes 1000 ms and ends at
    // 1500.
    s.destination = {100.0f, 0.0f, 0, 0};
    s.goal = {100.0f, 200.0f, 0, 0};
    AgMoveScope::Spawn(s);
    CAgent *a = scope.Display(1);
    EXPECT_NE(a->flags & kAgFlagSegment, 0u);
    scope.Advance(kAgSetDisplay, 500);
    EXPECT_EQ(a->flags & kAgFlagSegment, 0u);
    EXPECT_EQ(a->start.x, 100.0f);
    EXPECT_EQ(a->moveEnd, 1500u);
    EXPECT_NEAR(a->velocity.y, 200.0f, 1e-4f);
    scope.Advance(kAgSetDisplay, 1000);
    // The created event is in the list because this test spawns directly, without SpawnStill. The
    // end of the first segment is not reported as an arrival.
    EXPECT_EQ(heard, (std::vector<AgHeard>{{kAgEventCreated, 1, 0}, {kAgEventMoveArrived, 1, 0}}));
    EXPECT_EQ(a->start.y, 200.0f);
    // The server copy arrived too, without telling anyone.
    scope.Advance(kAgSetServer, 1500);
    EXPECT_FALSE(CAgentIsMoving(scope.Server(1)));
    EXPECT_EQ(heard.size(), 2u);
}

TEST_F(AgAgent, ASpawnedRotationKeepsItsHeadingUntilItEnds) {
    AgSpawn s = AgMoveScope::Still(1, 0.0f, 0.0f);
    s.facing = {0.0f, 1.0f};
    // The spawn data carries an end time but no turning rate, so the heading stays at that of the
    // facing, pi / 2, until the end is reported.
    s.rotationEnd = 300;
    AgMoveScope::Spawn(s);
    CAgent *a = scope.Display(1);
    heard.clear();
    EXPECT_NEAR(CAgentHeadingAt(a, 150), 1.5707964f, 1e-6f);
    scope.Advance(kAgSetDisplay, 300);
    EXPECT_NEAR(a->heading, 1.5707964f, 1e-6f);
    EXPECT_EQ(heard, (std::vector<AgHeard>{{kAgEventRotationArrived, 1, 0}}));
}

TEST_F(AgAgent, ASpeedModifierWaitsForItsMoveOrderWhileTheTimerRuns) {
    CAgent *a = SpawnStill(1, 0.0f, 0.0f);
    CAgentRotateTo(a, 1.0f, 10.0f);
    CAgentSetSpeedModifier(a, 0.25f, 4);
    // One radian at 10 rad/s takes 100 ms, so the timer fires within this step. It must leave the
    // pending modifier alone, which the next move order then uses: 200 x 0.25 = 50.
    scope.Advance(kAgSetDisplay, 200);  // the rotation's end fires meanwhile
    EXPECT_FALSE(CAgentIsRotating(a));
    EXPECT_NE(a->flags & kAgFlagModifierSet, 0u);
    CAgentMoveTo(a, AgMoveScope::At(100.0f, 0.0f), 0, 0xFFFFFFFFu);
    EXPECT_NEAR(a->velocity.x, 50.0f, 1e-4f);
    EXPECT_NEAR(a->facing.x, -1.0f, 1e-6f);  // mode 4 faces away
}

TEST_F(AgAgent, PreconditionsOfTheOrders) {
    CAgent *a = SpawnStill(1, 0.0f, 0.0f);
    EXPECT_ASSERTS(CAgentSetSpeed(a, -1.0f));
    EXPECT_ASSERTS(CAgentSetSpeedModifier(a, 1.5f, 0));
    EXPECT_ASSERTS(CAgentSetSpeedModifier(a, 0.5f, 16));
    CAgentMoveTo(a, AgMoveScope::At(100.0f, 0.0f), 0, 0xFFFFFFFFu);
    EXPECT_ASSERTS(CAgentSetFlags(a, kAgFlagSolid | kAgFlagNotObstacle));  // moving
    AgSpawn s = AgMoveScope::Still(2, 0.0f, 0.0f);
    s.groupRadius = 5.0f;  // above the collision radius 0
    EXPECT_ASSERTS(CAgentInit(kAgSetServer, s));
}

TEST_F(AgAgent, CopyFromTakesTheServerStateAtTheDisplayClock) {
    CAgent *d = SpawnStill(1, 0.0f, 0.0f);
    CAgent *s = scope.Server(1);
    scope.Advance(kAgSetServer, 100);
    CAgentMoveTo(s, AgMoveScope::At(400.0f, 0.0f), 0, 0xFFFFFFFFu);  // ends at 2100
    CAgentRotateTo(s, 0.0f, 1.0f);
    // At display time 600 the server's move, begun at 100, has run 500 ms and covered 100 units.
    // The remaining 300 units take 1500 ms, which gives the expected end.
    scope.Advance(kAgSetDisplay, 600);  // the display clock is ahead
    d->moveTag = 4;
    CAgentMoveTo(d, AgMoveScope::At(0.0f, 300.0f), 0, 0xFFFFFFFFu);
    CAgentCopyFrom(d, s, 1);
    AgNotifyDispatch();
    // The copy replaces the display agent's own move, so that move is reported as stopped, with
    // its own tag 4.
    EXPECT_EQ(heard, (std::vector<AgHeard>{{kAgEventMoveStopped, 1, 4}}));
    EXPECT_NEAR(CAgentPositionAt(d, 600).x, 100.0f, 1e-3f);
    EXPECT_NEAR(CAgentPositionAt(d, 600).y, 0.0f, 1e-3f);
    EXPECT_EQ(d->goal.x, 400.0f);
    EXPECT_EQ(d->moveEnd, 600u + 1500u);
    EXPECT_EQ(d->heading, 0.0f);
}

TEST_F(AgAgent, RemovalTellsTheOwnerOnceAndDeletesBothCopiesOnDelivery) {
    CAgent *d = SpawnStill(1, 3000.0f, 100.0f);
    CAgentMoveTo(d, AgMoveScope::At(4000.0f, 100.0f), 0, 0xFFFFFFFFu);
    // Removal marks the agent and takes it out of the timer queue and the map at once, but the
    // object stays until the event is delivered. That is why d may still be read here and not
    // after the dispatch.
    CAgentRemove(d);
    EXPECT_NE(d->flags & kAgFlagRemoved, 0u);
    EXPECT_FALSE(d->IsQueued());
    CBitArray near;
    AgMapQueryRect(&AgGetContext()->sets[kAgSetDisplay].map, &near, 1, {-1, -1, 6, 6});
    EXPECT_EQ(near.count, 0u);  // out of every cell
    CAgentRemove(scope.Server(1));
    CAgentRemove(scope.Server(1));  // once only
    AgNotifyPost(kAgEventMoveStopped, 1, 0, 0);  // dropped: the agent is removed
    AgNotifyDispatch();
    // Three removal calls on two copies give a single event, and the stop posted in between is not
    // delivered. Both lookups return null only after this dispatch.
    EXPECT_EQ(heard, (std::vector<AgHeard>{{kAgEventRemoved, 1, 0}}));
    EXPECT_EQ(scope.Server(1), nullptr);
    EXPECT_EQ(scope.Display(1), nullptr);
}
