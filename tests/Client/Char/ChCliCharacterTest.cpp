// Character objects over a fake agent module and map: creation and agent
// events, the controlled character's steering, waypoints and facing.
#include <cmath>

#include <gtest/gtest.h>

#include "Client/Av/AvLeastInt.h"
#include "Client/Char/ChCliFakeWorld.h"
#include "Engine/Agent/AgInt.h"
#include "TestSupport/TestSupport.h"

namespace {

// With a sign, this stands in the sent facings for a turn in that direction with no final angle.
constexpr float kInf = kAgNoCoord;

// The strings are copied, so a caller may pass text from a temporary that ends with the statement.
std::vector<std::string> Strings(std::initializer_list<const char *> list) {
    return std::vector<std::string>(list.begin(), list.end());
}

TEST(ChCliCharacter, AttachMakesTheAvatarAndFlagsByKey) {
    // NPC flag 0x10 -> bit 3, 0x20 -> bit 4, 0x1000 -> bit 5 (never turns).
    struct Case {
        const char *name;
        // The high digit of the key gives the kind and the rest the number: 805306372 is
        // 0x30000004, player 4, and 536870914 is 0x20000002, NPC 2. The last case's 0x50000001 is
        // neither.
        uint32_t key;
        uint32_t group;
        uint32_t flags;
        bool controlled;
        std::vector<std::string> avatar;
        bool logged;
    } cases[] = {
        {"own player key, own group", kCharKeyPlayer + 4, 7, kChCharControlled, true,
         Strings({"AvCharCreatePlayer(10,805306372,4)"}), false},
        {"own player key, foreign group", kCharKeyPlayer + 4, 8, 0, false,
         Strings({"AvCharCreatePlayer(10,805306372,4)"}), true},
        {"another player", kCharKeyPlayer + 5, 7, 0, false, Strings({"AvCharCreatePlayer(10,805306373,5)"}), false},
        {"NPC with every flag", kCharKeyNpc + 2, 7, kChCharNpcFlag10 | kChCharNpcFlag20 | kChCharNeverTurns, false,
         Strings({"AvCharCreate(10,536870914,0)"}), false},
        {"NPC past the table", kCharKeyNpc + 3, 7, 0, false, {}, true},
        {"no kind of key", 0x50000001, 7, 0, false, {}, true},
    };
    for (const Case &c : cases) {
        ChCliScope scope;
        LogCapture log;
        // Set before the spawn, because attaching compares the key's player number with it to
        // decide on control.
        scope.context->ownPlayerNumber = 4;
        // Defines NPC 2 with the three flags, which makes number 3 the first one past the table.
        scope.AddNpc(2, 0x10 | 0x20 | 0x1000);
        scope.fake.group = c.group;
        scope.fake.facing[0] = 0.0f, scope.fake.facing[1] = -1.0f;
        ChCliCharacter *ch = scope.Spawn(10, c.key);
        // Even a key that cannot be used leaves a character object behind; it merely gets no
        // avatar and a log line.
        ASSERT_NE(ch, nullptr) << c.name;
        EXPECT_EQ(ch->flags, c.flags) << c.name;
        EXPECT_EQ(scope.context->controlled == ch, c.controlled) << c.name;
        EXPECT_EQ(AvCalls(), c.avatar) << c.name;
        // The agent's facing becomes the heading in the refused cases too, so the copy does not
        // depend on the key.
        EXPECT_EQ(ch->heading[1], -1.0f) << c.name;
        EXPECT_EQ(log.Take().find("ChCliCharacterAttach") != std::string::npos, c.logged) << c.name;
    }
}

TEST(ChCliCharacter, ReportAssignsTheOwnCharacterAndAnnouncesIt) {
    ChCliScope scope;
    PlayerRecord *player = ChCliPlayerTouch(scope.context, 6);
    player->appearance[kChCliPlayerAppearanceWord] = 1;  // field 6, the sex, is bit 0
    ChCliCharacter *ch = scope.Spawn(12, kCharKeyPlayer + 6);
    // The own player number has not been set to 6 yet, so attaching alone cannot tell that this
    // character is the own one. The server's report decides it afterwards.
    EXPECT_EQ(scope.context->controlled, nullptr);
    ChCliScope::Event(kAgEventServerValue, 12, 3);
    EXPECT_EQ(scope.context->controlled, ch);
    EXPECT_EQ(scope.context->ownPlayerNumber, 6u);
    EXPECT_TRUE(ch->flags & kChCharControlled);
    EXPECT_EQ(scope.fake.variants, std::vector<uint32_t>{1});
    // The order matters to the comparison: the reporting message comes first, then the assignment
    // with the player number 6.
    const std::vector<std::pair<uint32_t, uintptr_t>> ui = {{UI_MSG_AGENT_INIT_REPORTING, 0},
                                                            {UI_MSG_OWN_CHARACTER_ASSIGNED, 6}};
    EXPECT_EQ(scope.fake.ui, ui);
    EXPECT_EQ(AvCalls().back(), "AvSetPlayerAgent(12,0,0)");

    // An NPC reported as the own character is not taken, and says so.
    scope.AddNpc(0, 0);
    ChCliCharacter *npc = scope.Spawn(13, kCharKeyNpc);
    LogCapture log;
    ChCliScope::Event(kAgEventServerValue, 13, 1);
    // The earlier assignment must survive the refused report.
    EXPECT_EQ(scope.context->controlled, ch);
    EXPECT_FALSE(npc->flags & kChCharControlled);
    EXPECT_NE(log.Take().find("ChCliCharacterOnReported"), std::string::npos);
}

TEST(ChCliCharacter, DetachReleasesTheCharacterAndKeepsNamesStillListed) {
    ChCliScope scope;
    ChCliCharacter *own = scope.SpawnOwn();
    scope.AddNpc(0, 0);
    scope.Spawn(20, kCharKeyNpc);
    scope.Spawn(21, kCharKeyNpc);
    // Names are kept by agent id, apart from the character objects, so whether a name goes with
    // its character has to be checked separately.
    ChCliIndexedTouch(&scope.context->agents, 21);
    scope.context->agents[20].name = StrDupW(u"Listed");
    scope.context->agents[21].name = StrDupW(u"Gone");
    // Agent 20 is listed and 21 is not. That is the one difference between the two NPCs, and it
    // decides which name survives.
    ArrayPush(&scope.context->listedAgents, ChCliListedAgent{20, {0, 0}});
    // A valid position to begin with, so that its clearing when the controlled character goes can
    // be seen.
    scope.context->lastSyncPosition = AgentPosition{1, 2, 0, 0};
    ASSERT_EQ(scope.context->controlled, own);

    ChCliScope::Event(kAgEventRemoved, 10, 0);
    ChCliScope::Event(kAgEventRemoved, 20, 0);
    ChCliScope::Event(kAgEventRemoved, 21, 0);
    EXPECT_EQ(scope.context->controlled, nullptr);
    EXPECT_FALSE(AgPositionIsValid(scope.context->lastSyncPosition));
    EXPECT_NE(scope.context->agents[20].name, nullptr);
    EXPECT_EQ(scope.context->agents[21].name, nullptr);
    for (AgentId id : {10u, 20u, 21u})
        EXPECT_EQ(ChCliCharacterFromAgent(id), nullptr) << id;
    EXPECT_TRUE(ListIsEmpty(&scope.context->characters));

    // A player that went over to another group loses its avatar data as it
    // goes (the group as last heard: a departing agent is not asked).
    scope.Spawn(30, kCharKeyPlayer + 9);
    scope.Spawn(31, kCharKeyPlayer + 8);
    // Only agent 30 hears of the new group. The fake then answers 99 for whoever asks, so asking
    // at removal would reset agent 31's data as well; the expected calls show a reset for 30
    // alone.
    ChCliScope::Event(kAgEventGroupChanged, 30, 99);
    scope.fake.group = 99;
    AvClearCallsForTest();
    ChCliScope::Event(kAgEventRemoved, 30, 0);
    ChCliScope::Event(kAgEventRemoved, 31, 0);
    EXPECT_EQ(AvCalls(), Strings({"AvCharDataReset(30,0,0)", "AvCharRemove(30,0,0)", "AvCharRemove(31,0,0)"}));
}

TEST(ChCliCharacter, NpcListedInATeamInstanceIsMarked) {
    ChCliScope scope;
    scope.AddNpc(0, 0);
    ArrayPush(&scope.context->listedAgents, ChCliListedAgent{60, {0, 0}});
    // The list entry is there in both rounds, so the instance type alone makes the difference:
    // type 1 marks the listed NPC, type 0 does not.
    for (uint32_t instanceType : {0u, 1u}) {
        AgCliTablesForTest tables{};
        tables.instanceType = instanceType;
        // The flags are worked out on attaching, so the tables have to be in place before the
        // spawns.
        AgCliSetTablesForTest(&tables);
        ChCliCharacter *listed = scope.Spawn(60, kCharKeyNpc);
        ChCliCharacter *unlisted = scope.Spawn(61, kCharKeyNpc);
        EXPECT_EQ(listed->flags, instanceType == 1 ? kChCharListed : 0u);
        EXPECT_EQ(unlisted->flags, 0u);
        // Both agents go at the end of the round, so the next one can spawn the same ids and
        // attach them afresh.
        ChCliScope::Event(kAgEventRemoved, 60, 0);
        ChCliScope::Event(kAgEventRemoved, 61, 0);
    }
    // Drops the pointer to the loop's local tables, which no longer exist.
    AgCliSetTablesForTest(nullptr);
}

TEST(ChCliCharacter, RelationClassesFollowGroupAndNpcFlags) {
    // The first four rows are decided by the group alone. In group 7 a player gets 1, and so does
    // an NPC with 0x10 or 0x20, the latter even together with 0x200. Without those, 0x100 with
    // 0x200 gives 6, 0x100 alone 5 and no flag 4.
    struct Case {
        uint32_t group;
        uint32_t key;
        uint32_t npcFlags;
        uint32_t relation;
    } cases[] = {
        {0x616E696D, kCharKeyNpc, 0, 2},     {0x6E6F6E63, kCharKeyNpc, 0, 6},
        {0x6E6F6E6E, kCharKeyNpc, 0, 6},     {12345, kCharKeyNpc, 0, 3},
        {7, kCharKeyPlayer + 2, 0, 1},       {7, kCharKeyNpc, 0x10, 1},
        {7, kCharKeyNpc, 0x20 | 0x200, 1},   {7, kCharKeyNpc, 0x300, 6},
        {7, kCharKeyNpc, 0x100, 5},          {7, kCharKeyNpc, 0, 4},
    };
    for (const Case &c : cases) {
        ChCliScope scope;
        scope.AddNpc(0, c.npcFlags);
        scope.Spawn(40, c.key);
        // The fake's group and the event's group agree, so the result is the same whether the
        // group is asked for or taken from the event.
        scope.fake.group = c.group;
        // Forgets the calls made while attaching, leaving the event's single effect call to
        // compare.
        AvClearCallsForTest();
        ChCliScope::Event(kAgEventGroupChanged, 40, c.group);
        EXPECT_EQ(AvCalls(), Strings({("AvCharEffect8(40," + std::to_string(c.relation) + ",0)").c_str()}))
            << std::hex << c.group << " " << c.key << " " << c.npcFlags;
    }
}

TEST(ChCliSteering, KeyboardMovesFollowTheWalkRay) {
    ChCliScope scope;
    ChCliCharacter *ch = scope.SpawnOwn();
    // A copy, so the start stays at (100, 100) through all the moves below.
    const AgentPosition here = scope.fake.position;  // (100, 100)
    const float east[2] = {1.0f, 0.0f}, scaled[2] = {50.0f, 0.0f};

    // Every point within 1.0 of the start: no move at all.
    scope.fake.walk = {{100.5f, 100.0f, 0, 0}, {100.9f, 100.3f, 0, 0}};
    EXPECT_EQ(ChCliCharacterMoveByKeys(ch, here, east, scaled, 1), 0u);
    EXPECT_TRUE(scope.fake.calls.empty());

    // Ten points are cut to nine: the first one moved to, eight kept as
    // waypoints.
    scope.fake.walk.clear();
    for (int i = 1; i <= 10; ++i)
        scope.fake.walk.push_back({100.0f + 10.0f * i, 100.0f, 0, 0});
    EXPECT_EQ(ChCliCharacterMoveByKeys(ch, here, east, scaled, 1), 1u);
    auto moves = scope.fake.Calls("moveTo");
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].a, 110.0f);
    // The first point lies due east, so the dot product is 1 and the added 0.01 would give 1.01;
    // the speed stays capped at 1.
    EXPECT_FLOAT_EQ(moves[0].c, 1.0f);
    EXPECT_EQ(moves[0].word, 0u);   // steering
    // The refused move above used up no sequence number.
    EXPECT_EQ(moves[0].word2, 1u);  // sequence
    EXPECT_EQ(ch->waypoints[0].x, 120.0f);
    EXPECT_EQ(ch->waypoints[7].x, 190.0f);
    EXPECT_EQ(scope.fake.Calls("setMoveDirection").size(), 1u);

    // The same direction with another kind still tells the agent module; a
    // backward kind walks at 0.66, and the first point away from the start
    // (the one at it is skipped) slows the move to the dot product (+0.01).
    scope.fake.calls.clear();
    // The first point is 0.2 away and skipped. The second lies at 45 degrees to east, so the speed
    // is 0.66 x (0.7071 + 0.01), about 0.473.
    scope.fake.walk = {{100.2f, 100.0f, 0, 0}, {110.0f, 110.0f, 0, 0}};
    EXPECT_EQ(ChCliCharacterMoveByKeys(ch, here, east, scaled, 5), 1u);
    auto turns = scope.fake.Calls("setMoveDirection");
    ASSERT_EQ(turns.size(), 1u);
    EXPECT_EQ(turns[0].word, 5u);
    moves = scope.fake.Calls("moveTo");
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].b, 110.0f);
    EXPECT_FLOAT_EQ(moves[0].c, 0.66f * (std::sqrt(0.5f) + 0.01f));
    // The eight waypoints of the earlier walk must not survive a path with a single usable point.
    EXPECT_FALSE(AgPositionIsValid(ch->waypoints[0]));

    // Same kind, nearly the same direction: the agent module hears nothing
    // new about the direction.
    scope.fake.calls.clear();
    const float almostEast[2] = {0.99f, 0.01f};
    EXPECT_EQ(ChCliCharacterMoveByKeys(ch, here, almostEast, scaled, 5), 1u);
    EXPECT_TRUE(scope.fake.Calls("setMoveDirection").empty());

    // An immobile character ends its track and walks nothing.
    scope.fake.calls.clear();
    // Stat 8 with a last argument of 1 makes the character immobile. The call still returns 1,
    // unlike the 0 for a path without a usable point, so the result does not tell whether a move
    // was started.
    ChCliCharacterOnStat(ch, 8, 0, 1);
    EXPECT_EQ(ChCliCharacterMoveByKeys(ch, here, east, scaled, 1), 1u);
    EXPECT_EQ(scope.fake.Calls("stopTrack").size(), 1u);
    EXPECT_TRUE(scope.fake.Calls("moveTo").empty());
}

TEST(ChCliSteering, ClickMovesWalkThePathWaypointByWaypointBySequence) {
    ChCliScope scope;
    ChCliCharacter *ch = scope.SpawnOwn();
    scope.fake.walk = {{100.0f, 150.0f, 0, 0}, {150.0f, 150.0f, 0, 0}, {150.0f, 200.0f, 0, 0}};
    EXPECT_EQ(ChCliCharacterMoveToPoint(ch, AgentPosition{150.0f, 200.0f, 0, 0}), 1u);
    auto moves = scope.fake.Calls("moveTo");
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].word, 1u);  // point movement
    // Kept as a base, since the arrivals below are matched by their distance from this number.
    const uint32_t first = moves[0].word2;
    // The heading points at the destination, not at the first waypoint: (50, 100) has length
    // 111.8, so x is about 0.447. The first leg runs straight up and would give 0.
    EXPECT_FLOAT_EQ(ch->heading[0], 50.0f / std::hypot(50.0f, 100.0f));

    // A stale arrival (an older sequence) ends the path; the right one moves
    // on to the next waypoint.
    ChCliScope::Event(kAgEventMoveArrived, 10, first);
    ChCliScope::Event(kAgEventMoveArrived, 10, first + 1);
    moves = scope.fake.Calls("moveTo");
    ASSERT_EQ(moves.size(), 3u);
    EXPECT_EQ(moves[1].a, 150.0f);
    EXPECT_EQ(moves[1].b, 150.0f);
    EXPECT_EQ(moves[2].b, 200.0f);
    ChCliScope::Event(kAgEventMoveArrived, 10, first + 1);  // stale now
    EXPECT_EQ(scope.fake.Calls("moveTo").size(), 3u);
    // The cleared sequence and waypoints show that the stale arrival gave up the path instead of
    // just being skipped.
    EXPECT_EQ(ch->moveSequence, 0u);
    EXPECT_FALSE(AgPositionIsValid(ch->waypoints[0]));

    // No usable point on the path.
    scope.fake.walk = {{100.2f, 100.2f, 0, 0}};
    EXPECT_EQ(ChCliCharacterMoveToPoint(ch, AgentPosition{300.0f, 100.0f, 0, 0}), 0u);
    scope.fake.walk.clear();
    EXPECT_EQ(ChCliCharacterMoveToPoint(ch, AgentPosition{300.0f, 100.0f, 0, 0}), 0u);

    // Stopping clears the path and tells the windows.
    ChCliCharacterStop(ch);
    EXPECT_EQ(scope.fake.ui.back().first, UI_MSG_CONTROLLED_MOVE_CANCELLED);
}

TEST(ChCliSteering, TurnInputSendsFacingOnlyWhenItChangesWhileStanding) {
    ChCliScope scope;
    ChCliCharacter *ch = scope.SpawnOwn();
    // The steps run in order on one character and compare the whole sending history, so a step's
    // result depends on those before it. The input's sign picks the direction and its size the
    // rate: -0.5 gives {-kInf, 0.5}. Letting go while standing sends the actual facing, angle 0,
    // at rate 1.
    struct Step {
        float input;
        float velocityX;
        std::vector<std::pair<float, float>> sent;  // everything sent so far
    } steps[] = {
        {1.0f, 0.0f, {{kInf, 1.0f}}},
        {1.0f, 0.0f, {{kInf, 1.0f}}},                      // same facing: not again
        {-0.5f, 0.0f, {{kInf, 1.0f}, {-kInf, 0.5f}}},
        {0.0f, 30.0f, {{kInf, 1.0f}, {-kInf, 0.5f}}},      // walking: stops turning, sends nothing
        {0.0f, 0.0f, {{kInf, 1.0f}, {-kInf, 0.5f}, {0.0f, 1.0f}}},
    };
    for (const Step &s : steps) {
        scope.fake.velocity[0] = s.velocityX;
        ChCliCharacterTurn(ch, s.input);
        EXPECT_EQ(scope.fake.sent, s.sent) << s.input << " at speed " << s.velocityX;
    }
    // One stop for each of the two steps with zero input, walking or not.
    EXPECT_EQ(scope.fake.Calls("stopTurn").size(), 2u);
    const auto turns = scope.fake.Calls("turnTo");
    // The repeated input turns the character again although its facing is not sent again, so three
    // inputs give three turns and two sent facings.
    ASSERT_EQ(turns.size(), 3u);
    EXPECT_FLOAT_EQ(turns[2].b, 0.5f * 2.0943952f);

    // An immobile character neither turns nor keeps its input.
    scope.fake.calls.clear();
    ChCliCharacterOnStat(ch, 8, 0, 1);
    ChCliCharacterTurn(ch, 1.0f);
    EXPECT_EQ(ch->turnInput, 0.0f);
    EXPECT_TRUE(scope.fake.Calls("turnTo").empty());
}

TEST(ChCliSteering, TurnCheckFacesTheHeadingOnceStandingAndNeverTurnsWhenFlagged) {
    ChCliScope scope;
    ChCliCharacter *ch = scope.SpawnOwn();
    // Must come before the heading, whose change then arms the check.
    ChCliCharacterSetAutoFace(ch, 1);
    ChCliCharacterSetHeading(ch, 0.0f, 1.0f);  // a quarter turn from facing east
    ASSERT_TRUE(scope.fake.timerArmed);
    EXPECT_EQ(scope.fake.timerDue, scope.fake.now + 250);

    // Still walking: the check comes back 250 ms later.
    scope.fake.velocity[0] = 5.0f;
    scope.FireTimer(ch);
    EXPECT_TRUE(scope.fake.Calls("turnTo").empty());
    scope.fake.velocity[0] = 0.0f;
    scope.FireTimer(ch);
    const auto turns = scope.fake.Calls("turnTo");
    ASSERT_EQ(turns.size(), 1u);
    const float quarter = 3.14159265f / 2.0f;
    EXPECT_FLOAT_EQ(turns[0].a, quarter);
    // Worked out, 1.5708 x 0.4775 is 0.75, past the 0.5 from which the rate no longer grows.
    EXPECT_FLOAT_EQ(turns[0].b, 2.0943952f);  // |pi/2| x 0.4775 >= 0.5: full rate
    ASSERT_EQ(scope.fake.sent.size(), 1u);
    EXPECT_FLOAT_EQ(scope.fake.sent[0].first, quarter);
    EXPECT_FALSE(scope.fake.timerArmed);

    // A small difference turns slowly; a tiny one not at all.
    struct Case {
        float headingAngle;
        // Below the limit the rate is twice the scaled angle times the full rate: 0.2 x 0.4775 is
        // 0.0955, which gives about 0.4.
        float rate;  // 0: no turn
    } cases[] = {{0.2f, 2.0f * 0.2f * 0.47746482f * 2.0943952f}, {0.05f, 0.0f}};
    for (const Case &c : cases) {
        scope.fake.calls.clear();
        // Angles are measured from east. The fake's facing did not follow the quarter turn above,
        // so the difference here is the case's angle itself.
        ChCliCharacterSetHeading(ch, std::cos(c.headingAngle), std::sin(c.headingAngle));
        scope.FireTimer(ch);
        const auto t = scope.fake.Calls("turnTo");
        if (c.rate == 0.0f) {
            EXPECT_TRUE(t.empty()) << c.headingAngle;
        } else {
            ASSERT_EQ(t.size(), 1u) << c.headingAngle;
            // The angle goes through cosine and sine and back, so a small rounding error is
            // allowed.
            EXPECT_NEAR(t[0].b, c.rate, 1e-5) << c.headingAngle;
        }
    }

    // An own character flagged never-turns (NPC flag 0x1000) keeps its facing.
    scope.fake.calls.clear();
    ch->flags |= kChCharNeverTurns;
    ChCliCharacterSetHeading(ch, -1.0f, 0.0f);
    scope.FireTimer(ch);
    ChCliCharacterTurn(ch, 1.0f);
    EXPECT_TRUE(scope.fake.Calls("turnTo").empty());
    // The two are the quarter turn and the 0.2 turn. Neither the 0.05 case nor the flagged
    // character added one.
    EXPECT_EQ(scope.fake.sent.size(), 2u);
}

TEST(ChCliSteering, NpcWithNeverTurnsFlagIsNeverArmedOrTurned) {
    ChCliScope scope;
    scope.AddNpc(1, 0x1000);
    ChCliCharacter *npc = scope.Spawn(50, kCharKeyNpc + 1);
    EXPECT_TRUE(npc->flags & kChCharNeverTurns);
    // Automatic facing, a new heading and turn input are the three ways to a turn; the flag must
    // block them all without a single call to the agent module.
    ChCliCharacterSetAutoFace(npc, 1);
    ChCliCharacterSetHeading(npc, 0.0f, 1.0f);
    ChCliCharacterTurn(npc, 1.0f);
    EXPECT_FALSE(scope.fake.timerArmed);
    EXPECT_TRUE(scope.fake.calls.empty());
    EXPECT_TRUE(scope.fake.sent.empty());
}

TEST(ChCliSteering, HeadingFollowsTheVelocityOfAPointMoveForTwoSeconds) {
    ChCliScope scope;
    ChCliCharacter *ch = scope.SpawnOwn();
    scope.fake.walk = {{200.0f, 100.0f, 0, 0}};
    ChCliCharacterMoveToPoint(ch, AgentPosition{200.0f, 100.0f, 0, 0});
    scope.fake.velocity[0] = 0.0f, scope.fake.velocity[1] = -3.0f;
    scope.FireTimer(ch);  // the follow comes first (100 ms)
    // The heading takes the velocity as it is, with its length of 3, not a unit vector.
    EXPECT_EQ(ch->heading[1], -3.0f);
    scope.fake.velocity[1] = 0.0f;
    // Standing: the follow re-arms until two seconds after the last move.
    const uint32_t lastMove = scope.fake.now;
    int firings = 0;
    // At 100 ms a step, two seconds take about 20 firings. The cap of 100 keeps a follow that
    // never ends from hanging the test.
    while (scope.fake.timerArmed && firings < 100) {
        scope.FireTimer(ch);
        ++firings;
    }
    EXPECT_FALSE(scope.fake.timerArmed);
    // The limits leave one 100 ms step on either side of two seconds.
    EXPECT_GE(scope.fake.now - lastMove, 1900u);
    EXPECT_LT(scope.fake.now - lastMove, 2100u);
}

TEST(ChCliSteering, AgentFlagsStopAndReleaseTheCharacter) {
    ChCliScope scope;
    ChCliCharacter *ch = scope.SpawnOwn();
    ChCliCharacterSetAgentFlags(ch, kChAgentCannotAct);
    EXPECT_EQ(scope.fake.Calls("stop").size(), 1u);
    EXPECT_EQ(scope.fake.Calls("stopTurn").size(), 1u);
    ChCliCharacterSetHeading(ch, 0.0f, 1.0f);  // cannot act: no check armed
    EXPECT_FALSE(scope.fake.timerArmed);
    // The call replaces the whole set of flags. Being able to act again arms the check for the
    // heading given meanwhile, and the newly set flag stops the character a second time.
    ChCliCharacterSetAgentFlags(ch, kChAgentNoMove);  // bit 4 falls, bit 8 rises
    EXPECT_TRUE(scope.fake.timerArmed);
    EXPECT_EQ(scope.fake.Calls("stop").size(), 2u);
}

TEST(ChCliCharacter, StatsEquipmentAndTargetSnapshot) {
    ChCliScope scope;
    ChCliCharacter *ch = scope.SpawnOwn();
    EXPECT_EQ(ChCliCharacterHasRecentTarget(ch), 0u);
    scope.fake.position = {40.0f, 50.0f, 1, 0};
    ChCliCharacterOnValue(ch, 51, 77);
    EXPECT_EQ(ch->statValue, 77u);
    // Stat 4 names agent 33 as the target: the number of the earlier value is reset and the
    // position of this moment is kept as the snapshot.
    ChCliCharacterOnStat(ch, 4, 33, 0);
    EXPECT_EQ(ch->statValue, 0u);
    EXPECT_EQ(ch->targetSnapshot.x, 40.0f);
    EXPECT_EQ(ChCliCharacterHasRecentTarget(ch), 1u);
    // After 2500 ms the target no longer counts as recent, with no further message needed.
    scope.fake.now += 2500;
    EXPECT_EQ(ChCliCharacterHasRecentTarget(ch), 0u);
    ChCliCharacterOnStat(ch, 50, 5000, 0);  // an agent the module does not know
    EXPECT_EQ(ChCliCharacterHasRecentTarget(ch), 0u);
    // This stat takes its mask from the last argument.
    ChCliCharacterOnStat(ch, 13, 0, 0x5);
    EXPECT_EQ(ch->npcListMask, 0x5u);

    // The held item's type is byte 4 of its data; unknown or no item: none.
    const AgCliItemForTest items[] = {{1234, ItCliItemData{0, 7, 0, 0, 0, 0}}};
    AgCliTablesForTest tables{};
    tables.items = items;
    tables.itemCount = 1;
    AgCliSetTablesForTest(&tables);
    // The order matters. Slot 8 must leave the held type of slot 0 at 7, and item 1234 is put back
    // before the unknown 555 so that the fall to none can be seen.
    struct Case {
        uint32_t slot, item, held;
    } cases[] = {{0, 1234, 7}, {8, 99, 7}, {0, 0, kChHeldItemNone}, {0, 1234, 7}, {0, 555, kChHeldItemNone}};
    for (const Case &e : cases) {
        ChCliCharacterSetEquipment(ch, e.slot, e.item);
        // The slot records the item even when its data is unknown.
        EXPECT_EQ(ch->equipment[e.slot], e.item);
        EXPECT_EQ(ch->heldItemType, e.held) << e.slot << " " << e.item;
    }
    // Unhooks the local tables before they go out of scope.
    AgCliSetTablesForTest(nullptr);
    LogCapture log;
    ChCliCharacterSetEquipment(ch, 9, 1);  // a server slot past the nine
    EXPECT_NE(log.Take().find("ChCliCharacterSetEquipment"), std::string::npos);
}

TEST(ChCliCharacter, ControlledCharacterStepsAssertOnAnyOtherCharacter) {
    ChCliScope scope;
    scope.SpawnOwn();
    ChCliCharacter *other = scope.Spawn(11, kCharKeyPlayer + 8);
    const float east[2] = {1.0f, 0.0f};
    // A point 50 away is a usable path, so the assert below is not owed to an empty one.
    scope.fake.walk = {{150.0f, 100.0f, 0, 0}};
    EXPECT_ASSERTS(ChCliCharacterMoveByKeys(other, scope.fake.position, east, east, 1));
    EXPECT_ASSERTS(ChCliCharacterMoveByKeys(other, scope.fake.position, east, east, 9));
    EXPECT_ASSERTS(ChCliCharacterOnTimer(other, 5));  // never armed
    AgEventFields wrong{};
    wrong.kind = kAgEventMoveArrived;
    // The event names agent 12 while its data belongs to agent 11. This mismatch is what the
    // handler must catch.
    wrong.agentId = 12;
    wrong.agentData = 11;
    EXPECT_ASSERTS(ChCliCharacterOnAgentEvent(&wrong));
}

}  // namespace
