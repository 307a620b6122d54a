// The avatar interface by agent id: the Client floor's entries reaching the
// avatar module, the neutral answers and assertions without an avatar,
// creation and removal with their UI messages, an item replacing another
// avatar, and the shared character record that outlives the avatar.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Avatar/AvFixture.h"
#include "Avatar/AvIfaceInt.h"
#include "Avatar/AvKind.h"
#include "Client/Av/AvApi.h"
#include "Client/Av/AvLeastInt.h"
#include "Engine/Services/MsParams.h"
#include "TestSupport/TestSupport.h"

namespace {

using avtest::AvFixture;
using avtest::TestAvatar;
using avtest::TheWorld;

// Copies the words out, so that a queued record or a post can be compared with a literal list by
// value. Nothing here knows the length of the source: the caller's count must stay within the
// array it passes.
std::vector<uint32_t> Words(const uint32_t *words, uint32_t count) {
    return std::vector<uint32_t>(words, words + count);
}

// Takes the UI posts gathered so far and empties the module's own list through the pointer it was
// handed. The copy has to come before the truncation. A second call straight after returns an
// empty vector, so a test sees just what was posted since the last take.
std::vector<AvUiPostForTest> TakePosts() {
    CArray<AvUiPostForTest> *posts = AvUiPostsForTest();
    std::vector<AvUiPostForTest> out(posts->data, posts->data + posts->count);
    ArrayTruncate(posts, 0);
    return out;
}

// A character client that knows nothing: no records, names or composites
// (a character avatar without model).
void NeutralCharacterClient() {
    g_avCharWorld.characterData = [](uint32_t) -> const uint32_t * { return nullptr; };
    g_avCharWorld.characterLevel = [](AgentId) -> uint32_t { return 0; };
    g_avCharWorld.playerAppearance = [](AgentId, uint32_t, uint32_t *) -> uint32_t { return 0; };
    g_avCharWorld.equipment = [](AgentId, AvCharEquipPiece *) -> uint32_t { return 0; };
    g_avCharWorld.agentName = [](AgentId) -> const char16_t * { return u"Tolvaric"; };
    g_avCharWorld.ownPlayerNumber = []() -> uint32_t { return 0; };
    g_avCharWorld.teamCount = []() -> uint32_t { return 1; };
    g_avCharWorld.playerInfoWord1 = [](uint32_t) -> uint32_t { return 0; };
    g_avCharWorld.hideOwnTag = []() -> uint32_t { return 0; };
    g_avCharWorld.playerTitle = [](uint32_t) -> uint32_t { return 0; };
    g_avCharWorld.titleText = [](uint32_t, uint32_t) -> TextString { return nullptr; };
    g_avCharWorld.guildTag = [](uint32_t, const char16_t **) -> uint32_t { return 0; };
    g_avCharWorld.ownGuildId = []() -> uint32_t { return 0; };
    g_avCharWorld.guildRelationRank = [](uint32_t) -> uint32_t { return 0; };
    g_avCharWorld.partyHasPlayer = [](uint32_t) -> uint32_t { return 0; };
    g_avCharWorld.partyHasHero = [](AgentId) -> uint32_t { return 0; };
    g_avCharWorld.missionHasAlly = [](AgentId) -> uint32_t { return 0; };
    g_avCharWorld.isAlly = [](AgentId) -> uint32_t { return 0; };
    g_avCharWorld.preferenceFlag = [](uint32_t) -> uint32_t { return 0; };
    g_avCharWorld.referenceHeight = []() -> float { return 100.0f; };
    g_avCharWorld.teamColor = [](uint32_t, uint32_t) -> uint32_t { return 0xffffffffu; };
    // Both out parameters are written even though the returned composite is empty, so a caller
    // that reads the model or the scale after an empty answer finds a null model and a scale of 1
    // instead of leftovers.
    g_avCharWorld.playerComposite = [](uint32_t, uint32_t, uint32_t, const Vec3 &, HModel *model,
                                       float *scale) -> HComposite {
        *model = HModel{};
        *scale = 1.0f;
        return HComposite{};
    };
    g_avCharWorld.monsterComposite = [](uint32_t, uint32_t, const Vec3 &, HModel *model, float *scale) -> HComposite {
        *model = HModel{};
        *scale = 1.0f;
        return HComposite{};
    };
}

// The interface installed over a map of the scripted world; every agent
// the test names exists for the world.
class AvIface : public AvFixture {
protected:
    // The neutral client is in place before the fixture starts, so nothing that runs during the
    // start can reach a callback left by another test. The relation override follows
    // AvInterfaceInit so that it is the last write to that member. Draining the posts and the
    // recorded calls comes last, which lets the tests count from zero.
    void SetUp() override {
        NeutralCharacterClient();
        AvFixture::SetUp();
        AvInterfaceInit();
        // The fixed answer 3 comes back as the mode of a created character in
        // CreateAndRemovePostTheirMessagesWithAndWithoutAvatar, while an agent without an avatar
        // answers 7.
        g_avIfaceWorld.agentRelation = [](AgentId) -> uint32_t { return 3; };
        TakePosts();
        AvClearCallsForTest();
    }
    // The fixture goes down first, while the interface table and the scripted queries are still
    // installed. Then the table, both query sets and the remembered avatars are reset, and the
    // posts made by the teardown itself are thrown away so that they don't leak into the next
    // test.
    void TearDown() override {
        AvFixture::TearDown();
        AvInterfaceInstall(nullptr);
        AvIfaceQueriesReset();
        AvCharQueriesReset();
        AvResetAvatarsForTest();
        TakePosts();
    }
    // Places an agent in the scripted world without giving it an avatar. Tests that need an avatar
    // at once use Add or one of the creation entries instead.
    static void Agent(AgentId id, float x = 0.0f, float y = 0.0f) {
        TheWorld().agents[id].x = x;
        TheWorld().agents[id].y = y;
    }
};

// ---------------------------------------------------------------------------
// The Client floor's entries
// ---------------------------------------------------------------------------
uint32_t g_opsSeen[3];
// Stands in for a table member: slots 0 and 1 keep the arguments, so the test can tell that the
// call arrived and that agent and key were not swapped.
void OpCreate(uint32_t agent, uint32_t key) {
    g_opsSeen[0] = agent;
    g_opsSeen[1] = key;
}
// Slot 2 counts the calls and the count is the answer. The expected 1 therefore shows both that
// the installed function answered and that it ran once for the one query.
uint32_t OpCinematic() {
    return ++g_opsSeen[2];
}

// This is a plain TEST without the fixture, so it has to bring the global table, the remembered
// avatars and the call record to a known state itself, and put the table and the avatars back at
// the end.
TEST(AvIfaceDispatch, ClientCallsReachTheInstalledTableAndRecordEitherWay) {
    AvInterfaceInstall(nullptr);
    AvResetAvatarsForTest();
    AvClearCallsForTest();
    AvCharCreate(5, 9);
    EXPECT_EQ(AvCharExists(5), 1u) << "least form: the avatar is remembered";
    EXPECT_EQ(AvIsCinematicRunning(), 0u);

    // Value-initialised, so every member that is not assigned below is null. The test relies on
    // that for AvCharExists and AvCharRemove, which must fall back to their least form.
    AvOps ops{};
    ops.charCreate = OpCreate;
    ops.isCinematicRunning = OpCinematic;
    g_opsSeen[0] = g_opsSeen[1] = g_opsSeen[2] = 0;
    AvInterfaceInstall(&ops);
    // The installed table is the very object passed in, not a copy. A table on the stack like this
    // one must be uninstalled before it goes out of scope.
    EXPECT_EQ(AvInterfaceInstalled(), &ops);
    AvCharCreate(6, 11);
    EXPECT_EQ(g_opsSeen[0], 6u);
    EXPECT_EQ(g_opsSeen[1], 11u);
    EXPECT_EQ(AvIsCinematicRunning(), 1u) << "the installed answer";
    EXPECT_EQ(AvCharExists(6), 0u) << "the least form did not run; a member left null still does its least form";
    // Agent 5 is still remembered from the part without a table. Removing it through a table whose
    // charCreate is set but whose charRemove is null shows that the fallback is decided member by
    // member.
    AvCharRemove(5);
    EXPECT_EQ(AvCharExists(5), 0u);

    uint32_t count = 0;
    const AvCallForTest *calls = AvCallsForTest(&count);
    std::vector<std::string> ops_recorded;
    for (uint32_t i = 0; i < count; ++i)
        ops_recorded.push_back(calls[i].op);
    // The first two entries come from the part without a table, the other three from the part with
    // one, in call order. The AvCharExists queries leave no entry, so adding one above doesn't
    // change this list.
    EXPECT_EQ(ops_recorded, (std::vector<std::string>{"AvCharCreate", "AvIsCinematicRunning", "AvCharCreate",
                                                      "AvIsCinematicRunning", "AvCharRemove"}));
    // Must come before the function returns, since the installed pointer refers to the local
    // table.
    AvInterfaceInstall(nullptr);
    AvResetAvatarsForTest();
}

TEST_F(AvIface, ClientEntriesReachTheAvatarModule) {
    EXPECT_EQ(AvIsCinematicRunning(), 0u);
    AvCinematicBegin();
    EXPECT_EQ(AvIsCinematicRunning(), 1u) << "the Client floor sees the manager's cinematic flag";
    AvCinematicEnd();

    // Agent 40 never had an avatar and the player agent is cleared with 0, yet both calls post.
    // The count of two below also shows that beginning and ending the cinematic posted nothing.
    AvCharRemove(40);
    AvSetPlayerAgent(0);
    const std::vector<AvUiPostForTest> posts = TakePosts();
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(posts[0].code, UI_MSG_CHAR_AVATAR_REMOVED);
    EXPECT_EQ(posts[0].value, 40u);
    EXPECT_EQ(posts[1].code, UI_MSG_PLAYER_AGENT_SET);

    // The target the character client sets is the interface's.
    Add(12, 100.0f, 0.0f);
    // Setting a target also makes that agent the selected one, and clearing the target with 0
    // clears the selection too. The agent was given an avatar first.
    AvSetTarget(12);
    EXPECT_EQ(AvGetTarget(), 12u);
    EXPECT_EQ(AvGetSelectedAgent(), 12u);
    AvSetTarget(0);
    EXPECT_EQ(AvGetSelectedAgent(), 0u);
}

// The marker index comes from a server message: an unknown one is no crash.
TEST_F(AvIface, ObservingAMarkerAnnouncesItsPlace) {
    TheWorld().markers[3] = MapPoint{10.0f, -20.0f, 1};
    AvObserveMarker(3);
    // The world has no marker 9. The index is still stored as the observed marker, as the next
    // line checks, but there is no place to announce, so no second post appears.
    AvObserveMarker(9);
    EXPECT_EQ(AvGetObservedMarker(), 9u);
    const std::vector<AvUiPostForTest> posts = TakePosts();
    ASSERT_EQ(posts.size(), 1u) << "the unknown marker is announced to nobody";
    EXPECT_EQ(posts[0].code, UI_MSG_OBSERVED_AGENT_SET);
    // The words are the marker index, the two coordinates as raw float bits, the third member of
    // the map point, and a final 0. Comparing bits keeps the check exact: the float is not
    // converted to an integer on the way.
    EXPECT_EQ(Words(posts[0].words, posts[0].count),
              (std::vector<uint32_t>{3, AvBitsOfFloat(10.0f), AvBitsOfFloat(-20.0f), 1, 0}));
}

// ---------------------------------------------------------------------------
// Without an avatar
// ---------------------------------------------------------------------------
TEST_F(AvIface, QueriesWithoutAvatarGiveTheirNeutralAnswers) {
    // The agent exists in the world but has neither an avatar nor a shared record, so the answers
    // below come from the missing avatar and not from an unknown agent.
    Agent(77);
    const AgentId none = 77;
    struct Row {
        const char *entry;
        uint32_t got;
        uint32_t want;
    };
    // Starting from 9 makes the expected zeros meaningful: they can only come from
    // AvGetCharProfessions writing both outputs when there is no character.
    uint32_t primary = 9, secondary = 9;
    AvGetCharProfessions(none, &primary, &secondary);
    AvVitalInfo health{};
    AvGetCharHealthInfo(none, &health);
    HModel model{};
    HComposite composite{};
    // Called ahead of the table because its result arrives through the two handles. The row for it
    // wants 0, so a single non-empty handle is enough to fail it.
    AvCharBuildPreview(none, &model, &composite);
    const Row rows[] = {
        {"AvGetCharMode", AvGetCharMode(none), 7},
        {"AvGetCharAction", AvGetCharAction(none), 63},
        {"AvIsCharacter", AvIsCharacter(none), 0},
        {"AvIsPlayerChar", AvIsPlayerChar(none), 0},
        {"AvIsHeroChar", AvIsHeroChar(none), 0},
        {"AvGetPlayerNumber", AvGetPlayerNumber(none), 0},
        {"AvGetCharFlags", AvGetCharFlags(none), 0},
        {"AvGetCharLevel", AvGetCharLevel(none), 255},
        {"AvGetCharProfessions primary", primary, 0},
        {"AvGetCharProfessions secondary", secondary, 0},
        {"AvGetCharHealthInfo shown", health.shown == 1.0f, 1},
        {"AvGetCharHealthInfo maximum", health.maximum, 0},
        {"AvCharBuildPreview", model || composite, 0},
        {"AvCharQueryExists", AvCharQueryExists(none) != nullptr, 0},
        {"AvIsAgentValid", AvIsAgentValid(none), 0},
        {"AvGetAgentType", AvGetAgentType(none), 0},
        {"AvTestFilter", AvTestFilter(none, 0xffffffffu), 0},
        {"AvItemGetItemId", AvItemGetItemId(none), 0},
        {"AvCharPlayVoice", AvCharPlayVoice(none, u"voice", 4), 0},
        {"AvCharExists", AvCharExists(none), 0},
        {"AvPickAgent", AvPickAgent(0xffffffffu, 400.0f, 300.0f), 0},
    };
    for (const Row &row : rows)
        EXPECT_EQ(row.got, row.want) << row.entry;
    EXPECT_FALSE(AvIsCharacter(none)) << "a query makes no shared record";
}

TEST_F(AvIface, EntriesThatNeedAnAvatarAssertWithoutOne) {
    // Agent 78 is known to the world, so the assertions for it are about the missing avatar. The
    // out variables can stay uninitialised because the test never reads them.
    Agent(78);
    float out[3];
    uint32_t colour;
    EXPECT_ASSERTS(AvGetPosition(out, 78));
    EXPECT_ASSERTS(AvGetFacing(out, 78));
    EXPECT_ASSERTS(AvGetVelocity(out, 78));
    EXPECT_ASSERTS(AvGetHeight(78));
    EXPECT_ASSERTS(AvGetRadius(78));
    EXPECT_ASSERTS(AvSetAlphaLimit(78, 10));
    EXPECT_ASSERTS(AvGetCharTeam(78));
    EXPECT_ASSERTS(AvGetCharMarkerValue(78));
    EXPECT_ASSERTS(AvGetCharColor(&colour, 78, 0));
    EXPECT_ASSERTS(AvCharTransform(78, 3));
    EXPECT_ASSERTS(AvCharAction27(78, 0));
    EXPECT_ASSERTS(AvGadgetRemove(78));
    EXPECT_ASSERTS(AvGadgetGetDefFlags(78));
    EXPECT_ASSERTS(AvGadgetSetTeam(78, 1));
    EXPECT_ASSERTS(AvCharEffect2(0, 0, -0.5f, 0, 0)) << "agent 0 has no record";
    EXPECT_ASSERTS(AvCharSetTeam(0, 1));
    EXPECT_ASSERTS(AvFlagPlace(8, MapPoint{0.0f, 0.0f, 0}));
    EXPECT_ASSERTS(AvGetShadowLevel(&colour));
    EXPECT_ASSERTS(AvCharEquip(78, 0, 5)) << "through the Client floor too";
}

// Unlike the entries in the test above, these drop the event quietly when the agent has no avatar.
TEST_F(AvIface, EventsForAnAgentWithoutAvatarQueueNothing) {
    Agent(79);
    AvCharAction0(79);
    AvCharQueueAction(79, 5, 1, 2, 3);
    AvCharQueueEffect(79, 9, 1, 2);
    AvCharAction11(79, MapPoint{1.0f, 2.0f, 0}, 1, 2, 3);
    AvGadgetFire(79, MapPoint{1.0f, 2.0f, 0}, 1.0f, 2, 3);
    AvGadgetTrigger(79, 1, 2);
    // The remembered agent is what a later damage report binds to, see
    // DamageBindsToTheRememberedBlow. An event that was dropped must not leave its agent there, or
    // damage could look for an action that was never queued.
    EXPECT_EQ(g_avChar.lastActionAgent, 0u) << "nothing queued, nothing remembered";
    EXPECT_EQ(AvManagerGet(79), nullptr);
    EXPECT_TRUE(TakePosts().empty());
}

// ---------------------------------------------------------------------------
// Creation and removal
// ---------------------------------------------------------------------------
TEST_F(AvIface, CreateAndRemovePostTheirMessagesWithAndWithoutAvatar) {
    Agent(20, 50.0f, 60.0f);
    // The last argument is the player number, read back below as 4. This entry posts the same UI
    // message as the plain AvCharCreate further down.
    AvCharCreatePlayer(20, 0, 4);
    ASSERT_NE(AvCharQueryExists(20), nullptr);
    EXPECT_EQ(AvGetAgentType(20), uint32_t{kAvCategoryChar});
    EXPECT_EQ(AvGetCharMode(20), 3u) << "the relation class the character client holds";
    EXPECT_EQ(AvGetPlayerNumber(20), 4u);
    EXPECT_EQ(AvIsPlayerChar(20), 1u);
    EXPECT_EQ(AvCharExists(20), 1u);
    AvCharRemove(20);
    EXPECT_EQ(AvCharQueryExists(20), nullptr);
    AvCharRemove(20);  // no avatar any more: still posted
    AvMapLeave();
    AvCharCreate(21, 0);  // outside a map: no avatar, still posted
    EXPECT_EQ(AvCharQueryExists(21), nullptr);
    const std::vector<AvUiPostForTest> posts = TakePosts();
    // One post for each of the four calls, in call order: creation of 20, its removal, the second
    // removal that found no avatar, and the creation of 21 outside a map. The UI is told about the
    // request even when no avatar changed.
    const std::vector<std::pair<uint32_t, uintptr_t>> want = {{UI_MSG_CONTROLLED_LOOK, 20},
                                                              {UI_MSG_CHAR_AVATAR_REMOVED, 20},
                                                              {UI_MSG_CHAR_AVATAR_REMOVED, 20},
                                                              {UI_MSG_CONTROLLED_LOOK, 21}};
    ASSERT_EQ(posts.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(posts[i].code, want[i].first) << i;
        EXPECT_EQ(posts[i].value, want[i].second) << i;
    }
}

TEST_F(AvIface, ItemReplacesAnotherAvatarWithALine) {
    Agent(30);
    Agent(31);
    ASSERT_NE(AvGadgetCreate(30, 1), nullptr);
    EXPECT_ASSERTS(AvGadgetCreate(30, 1)) << "a gadget never replaces";
    AvCharCreate(31, 0);
    // Capturing starts after the gadget and the character are made and after the asserting second
    // gadget, so the lines examined belong to the two item creations.
    LogCapture log;
    ASSERT_NE(AvItemCreate(30, 7), nullptr);
    ASSERT_NE(AvItemCreate(31, 8), nullptr);
    const std::string lines = log.Take();
    EXPECT_NE(lines.find("Agentview type 512 replaced by item"), std::string::npos) << lines;
    EXPECT_NE(lines.find("Agentview type 219 replaced by item"), std::string::npos) << lines;
    EXPECT_EQ(AvGetAgentType(30), uint32_t{kAvCategoryItem});
    EXPECT_EQ(AvItemGetItemId(30), 7u);
    // The lookup by kind must miss as well. Agent 30 now has an item avatar, and a gadget still
    // found under its id would point at the avatar that was replaced.
    EXPECT_EQ(AvManagerGetGadget(30), nullptr);
    EXPECT_EQ(AvCharQueryExists(31), nullptr);
    // The test frees this array itself. The count is checked with EXPECT because a failing ASSERT
    // would return before ArrayDestroy is reached.
    CArray<uint32_t> all;
    AvFindAgents(0xffffffffu, &all);
    EXPECT_EQ(all.count, 2u) << "one avatar an agent: the replaced ones left the kind lists";
    ArrayDestroy(&all);
}

// The item client's entries on the Client floor reach the item avatars.
TEST_F(AvIface, ClientItemEntriesReachTheItemAvatars) {
    Agent(50);
    Agent(51);
    AvItemAgentCreate(50, 9);
    EXPECT_EQ(AvItemGetItemId(50), 9u);
    AvItemAgentSetOwner(50, 51);
    // ASSERT protects the dereference on the next line: if the item avatar were missing, the test
    // would stop here instead of reading through null.
    ASSERT_NE(AvManagerGetItem(50), nullptr);
    EXPECT_EQ(AvManagerGetItem(50)->owner, 51u);
    // Owner 0 stands for no owner and is accepted like any other id; the item avatar itself stays,
    // as the rebuild below still finds item 9.
    AvItemAgentSetOwner(50, 0);
    EXPECT_EQ(AvManagerGetItem(50)->owner, 0u);
    AvItemAgentRebuild(50);
    EXPECT_EQ(AvItemGetItemId(50), 9u);
    AvItemAgentCarry(50, 51);  // no character: the item goes
    EXPECT_EQ(AvItemGetItemId(50), 0u);
    // The failed carry above took the item away, so it has to be created again before the plain
    // removal can show anything.
    AvItemAgentCreate(50, 9);
    AvItemAgentRemove(50);
    EXPECT_EQ(AvItemGetItemId(50), 0u);
}

TEST_F(AvIface, SecondCreationOfACharacterReplacesTheFirst) {
    Agent(22);
    // Key 3 marks the first avatar. The second creation uses key 4, which is how the test later
    // knows which of the two it is holding.
    AvCharCreate(22, 3);
    ASSERT_NE(CharFromAgent(22), nullptr);
    LogCapture log;
    AvCharCreate(22, 4);
    // The second avatar may take the first one's freed memory: its key
    // tells the two apart, not its address.
    const AvChar *second = CharFromAgent(22);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->characterKey, 4u);
    const std::string lines = log.Take();
    EXPECT_NE(lines.find("agent 22 already has an avatar"), std::string::npos) << lines;
    CArray<uint32_t> chars;
    AvFindAgents(kAvCategoryChar, &chars);
    // One entry is expected although two characters were created: the first must have left the
    // list of its kind, not just lost its place under the agent id.
    EXPECT_EQ(chars.count, 1u);
    ArrayDestroy(&chars);
}

// ---------------------------------------------------------------------------
// Queries with an avatar
// ---------------------------------------------------------------------------
TEST_F(AvIface, PositionFacingHeightAndRadiusComeFromTheAvatar) {
    // The last two arguments are the radius, 20, and the height, 150, as the checks below read
    // them back.
    TestAvatar *a = Add(14, 120.0f, -40.0f, kAvCategoryGadget, 20.0f, 150.0f);
    TheWorld().agents[14].dir[0] = 0.0f;
    TheWorld().agents[14].dir[1] = 1.0f;
    // The tick follows the scripted direction. The queries are then compared exactly with the
    // avatar's own fields, and the position with the world's place only within 1e-3, because the
    // queries answer from the avatar and not from the world.
    AvTick(0.5f);
    float pos[3], facing[2];
    // The function returns the buffer it filled, so a call can be used directly as an expression.
    // It writes three floats, while two are enough for the facing.
    EXPECT_EQ(AvGetPosition(pos, 14), pos);
    EXPECT_EQ(pos[0], a->position.x);
    EXPECT_EQ(pos[1], a->position.y);
    EXPECT_EQ(pos[2], a->position.z);
    EXPECT_NEAR(pos[0], 120.0f, 1e-3f);
    EXPECT_NEAR(pos[1], -40.0f, 1e-3f);
    AvGetFacing(facing, 14);
    EXPECT_EQ(facing[0], a->facing[0]);
    EXPECT_EQ(facing[1], a->facing[1]);
    EXPECT_EQ(AvGetHeight(14), 150.0f);
    EXPECT_EQ(AvGetRadius(14), 20.0f);
    EXPECT_EQ(AvGetAgentType(14), uint32_t{kAvCategoryGadget});
    EXPECT_EQ(AvIsAgentValid(14), 1u);
    EXPECT_EQ(AvSetAlphaLimit(14, 90), 90);
    EXPECT_EQ(a->alphaLimit, 90);
}

TEST_F(AvIface, HighlightMovesTheSelectedFlagAndLeavesWithTheAvatar) {
    TestAvatar *a = Add(3, 0.0f, 0.0f);
    TestAvatar *b = Add(4, 50.0f, 0.0f);
    // The highlight belongs to one agent at a time. Moving it from 3 to 4 has to clear the flag on
    // the old avatar as well as set it on the new one.
    AvSetHighlightAgent(3);
    EXPECT_TRUE(a->flags & kAvFlagSelected);
    AvSetHighlightAgent(4);
    EXPECT_FALSE(a->flags & kAvFlagSelected);
    EXPECT_TRUE(b->flags & kAvFlagSelected);
    EXPECT_EQ(AvGetHighlightAgent(), 4u);
    EXPECT_ASSERTS(AvSetHighlightAgent(99));
    AvSetTarget(4);
    // Clears the target and the highlight together and takes the selected flag off the avatar, so
    // nothing is left marked when the targeting steps below begin.
    AvTargetClear();
    EXPECT_EQ(AvGetTarget(), 0u);
    EXPECT_EQ(AvGetHighlightAgent(), 0u);
    EXPECT_FALSE(b->flags & kAvFlagSelected);
    // The setter returns the previous setting, not the new one: 0 while turning it on, then 1
    // while turning it off again.
    EXPECT_EQ(AvSetAutoHoverNearest(1), 0u);
    EXPECT_EQ(AvSetAutoHoverNearest(0), 1u);
    Add(1, -100.0f, 0.0f, kAvCategoryGadget);  // the player, facing +x
    TheWorld().ownPlayer = 1;
    AvSetPlayerAgent(1);
    // The player stands at x = -100, agent 3 at 0 and agent 4 at 50, so the distances are 100 and
    // 150. Agent 3 is the nearest and the next step goes on to 4. The player's own avatar is a
    // gadget and falls outside the category asked for.
    EXPECT_EQ(AvTargetNearestAgent(kAvCategoryChar), 3u);
    EXPECT_EQ(AvGetTarget(), 3u) << "a targeting step's result becomes the target";
    EXPECT_EQ(AvTargetNextAgent(kAvCategoryChar), 4u);
    EXPECT_EQ(AvGetTarget(), 4u);
}

// ---------------------------------------------------------------------------
// The shared record
// ---------------------------------------------------------------------------
TEST_F(AvIface, HealthChangeBeforeTheAvatarShowsOnCreationAndRemovalKeepsTheRecord) {
    Agent(50);
    // No record exists yet, so the report creates one with full health and takes 0.25 from it,
    // which leaves the 0.75 read below. Creating the avatar later must not refill it.
    AvCharShowChange(50, 0, -0.25f, 0, 0);  // the character client's damage report
    AvVitalInfo info{};
    AvGetCharHealthInfo(50, &info);
    EXPECT_FLOAT_EQ(info.shown, 0.75f);
    EXPECT_EQ(AvIsCharacter(50), 1u) << "the record answers for the missing avatar";
    AvCharCreate(50, 0);
    ASSERT_NE(AvCharQueryExists(50), nullptr);
    AvGetCharHealthInfo(50, &info);
    EXPECT_FLOAT_EQ(info.shown, 0.75f) << "the new avatar starts from the record";
    // The removal resets the record's values but keeps the record: AvIsCharacter still answers 1,
    // and the shown health is back at the full 1.0.
    AvCharRemove(50);
    EXPECT_EQ(AvIsCharacter(50), 1u) << "the record stays, reset by the avatar's end";
    AvGetCharHealthInfo(50, &info);
    EXPECT_FLOAT_EQ(info.shown, 1.0f);
}

// Clamp-add: r = v + x; above 1 gives 1; below min(v, 0) gives min(v, 0).
TEST_F(AvIface, VitalChangesClampAddOnTheShownValue) {
    struct Case {
        float current, cap, change, want;
    };
    // Worked rows: 0.5 + 0.7 is 1.2 and becomes 1. -0.2 - 0.5 is -0.7, below min(-0.2, 0), so -0.2
    // stays: a value already under zero is not lifted to zero by a loss. In the last row the cap
    // makes 0.9 count as 0.4, and 0.4 + 0.1 gives 0.5.
    const Case cases[] = {
        {0.5f, 1.0f, 0.7f, 1.0f},    {0.5f, 1.0f, -0.7f, 0.0f},  {0.3f, 1.0f, -0.1f, 0.2f},
        {-0.2f, 1.0f, -0.5f, -0.2f}, {-0.2f, 1.0f, 0.5f, 0.3f},  {0.9f, 0.4f, 0.1f, 0.5f},
    };
    // A fresh agent for each case, so no record carries a cap or a value over from the case
    // before.
    AgentId id = 60;
    for (const Case &k : cases) {
        Agent(id);
        AvCharVitalSetCap(id, 0, k.cap, 0.0f);
        AvCharVitalSetCurrent(id, 0, k.current);
        AvCharVitalChange(id, 0, 0, k.change, 0, 0);
        EXPECT_FLOAT_EQ(CharDataFind(id)->energy.currentFraction, k.want) << k.current << " + " << k.change;
        // The same change again, now with the last argument 1. A row that did not end on a bound
        // shows the difference: 0.2 would fall to 0.1 if the change were applied a second time.
        AvCharVitalChange(id, 0, 0, k.change, 0, 1);
        EXPECT_FLOAT_EQ(CharDataFind(id)->energy.currentFraction, k.want) << "flag 1 leaves a missing avatar's record";
        ++id;
    }
}

TEST_F(AvIface, RecordEntriesWithoutAvatarAnnounceAtOnce) {
    Agent(70);
    AvCharSetLevel(70, 12);     // shown with the level-up effect: at once without avatar
    AvCharSetLevelNow(70, 13);
    AvSetCharProfessions(70, 2, 5);
    AvCharSetVitalsFlags(70, 0x10);  // the first form: always announced
    AvCharSetVitalsFlags2(70, 0x10);  // unchanged: nothing
    // The state goes from 0x10 to 0x1, so bits 0x10 and 0x1 differ, but 0x1 is not announced. The
    // post therefore carries 0x0 as the new value and 0x10 as the bits it speaks about.
    AvCharSetVitalsFlags2(70, 0x1);   // touches 0x10 (cleared): announced
    AvCharSetVitalsFlags2(70, 0x5);   // 0x4 is no announced bit
    const std::vector<AvUiPostForTest> posts = TakePosts();
    struct Want {
        uint32_t code;
        std::vector<uint32_t> words;
    };
    // For the state bits the words are the agent, the new value cut down to the bits concerned,
    // and the mask of those bits. The first form sends the whole announced mask whatever changed;
    // the second sends just the announced bits that differ. Five posts for seven calls, since two
    // changed nothing announced.
    const std::vector<Want> want = {
        {UI_MSG_CHAR_LEVEL, {70, 12}},
        {UI_MSG_CHAR_LEVEL, {70, 13}},
        {UI_MSG_CHAR_PROFESSIONS, {70, 2, 5}},
        {UI_MSG_CHAR_STATE_BITS, {70, 0x10, kAvStateBitsAnnounced}},
        {UI_MSG_CHAR_STATE_BITS, {70, 0x0, 0x10}},
    };
    ASSERT_EQ(posts.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(posts[i].code, want[i].code) << i;
        EXPECT_EQ(Words(posts[i].words, posts[i].count), want[i].words) << i;
    }
    EXPECT_EQ(AvGetCharLevel(70), 13u);
    uint32_t primary, secondary;
    AvGetCharProfessions(70, &primary, &secondary);
    EXPECT_EQ(primary, 2u);
    EXPECT_EQ(secondary, 5u);
}

// Agent ids come from the server: one past the agent table makes no record.
TEST_F(AvIface, RecordReportsForAnIdPastTheAgentTableAreDropped) {
    // The first id beyond the limit, which makes it the tightest case for the range check.
    const AgentId far = kAgMaxAgentId + 1;
    LogCapture log;
    AvCharShowChange(far, 0, -0.5f, 0, 0);
    AvCharSetBarValue(far, 1, 0.5f);
    AvCharSetLevel(far, 3);
    AvCharStat65(far, 2);
    const std::string lines = log.Take();
    EXPECT_NE(lines.find("CharDamage: agent id"), std::string::npos) << lines;
    EXPECT_NE(lines.find("AvCharVitalSetCurrent: agent id"), std::string::npos) << lines;
    EXPECT_NE(lines.find("CharSetTeam: agent id"), std::string::npos) << lines;
    // The lookup by the same id must also answer null. Together with the empty post list this
    // shows that the reports left neither a record nor a UI message behind, just the log lines.
    EXPECT_EQ(CharDataFind(far), nullptr);
    EXPECT_TRUE(TakePosts().empty()) << "no level announced for it";
}

TEST_F(AvIface, DeathEmptiesBothVitals) {
    Agent(71);
    // Index 1 is the health and index 0 the energy. A health rate and a partial energy are set
    // first so that the zeros below are changes and not start values.
    AvCharVitalSetRate(71, 1, 0.1f);
    AvCharVitalSetCurrent(71, 0, 0.6f);
    // State bit 0x10 arriving through this entry empties both fractions and stops the health rate,
    // with no avatar needed. The bits themselves are stored and come back in the vital info.
    AvCharEffect17(71, 0x10);
    const IAgentView::CCharData *d = CharDataFind(71);
    EXPECT_EQ(d->health.currentFraction, 0.0f);
    EXPECT_EQ(d->health.currentRate, 0.0f);
    EXPECT_EQ(d->energy.currentFraction, 0.0f);
    AvVitalInfo info{};
    AvGetCharHealthInfo(71, &info);
    EXPECT_EQ(info.stateBits, 0x10u);
}

}  // namespace

// ---------------------------------------------------------------------------
// Queueing on a character avatar
// ---------------------------------------------------------------------------
uint32_t Bits(float value) {
    return AvBitsOfFloat(value);
}

// Gives every test here agent 90 with a character avatar. The pointer is borrowed: it stays valid
// as long as that avatar is neither removed nor replaced, so tests must not create or remove 90
// again while using it. A failed ASSERT in SetUp keeps the test body from running.
class AvIfaceQueue : public AvIface {
protected:
    void SetUp() override {
        AvIface::SetUp();
        Agent(90);
        AvCharCreate(90, 0);
        c = CharFromAgent(90);
        ASSERT_NE(c, nullptr);
    }
    AvChar *c = nullptr;
};

// Each Client floor entry queues the record of its code with the values in
// the layout the queues read.
TEST_F(AvIfaceQueue, ClientEntriesQueueTheirCodeWithItsLayout) {
    struct Row {
        const char *entry;
        // A plain function pointer, so the lambdas in the table can't capture anything. That is
        // why they spell out agent 90.
        void (*call)();
        char kind;  // 'A' action, 'E' effect
        uint32_t code;
        std::vector<uint32_t> words;
    };
    // The stored order is not the argument order. Action 5 called with 1, 2, 3 is stored as 1, 3,
    // 2. Action 11 moves its last argument to the front: x 1.5, y -2, 3, then 7, 8, 9 becomes 9,
    // 7, 8, x, y, 3. Unequipping is the equip action with item 0.
    const Row rows[] = {
        {"action 5", [] { AvCharQueueAction(90, 5, 1, 2, 3); }, 'A', 5, {1, 3, 2}},
        {"action 7", [] { AvCharQueueAction(90, 7, 1, 2); }, 'A', 7, {1, 2}},
        {"action 24", [] { AvCharQueueAction(90, 24, Bits(0.5f)); }, 'A', 24, {Bits(0.5f)}},
        {"action 11", [] { AvCharQueueActionAt(90, 1.5f, -2.0f, 3, 7, 8, 9); }, 'A', 11,
         {9, 7, 8, Bits(1.5f), Bits(-2.0f), 3}},
        {"equip", [] { AvCharEquip(90, 2, 55); }, 'A', 9, {2, 55}},
        {"unequip", [] { AvCharUnequip(90, 3); }, 'A', 9, {3, 0}},
        {"aura", [] { AvCharSetAura(90, 4, 1); }, 'E', 0, {4, 1}},
        {"npc effect", [] { AvCharSetNpcEffect(90, 6); }, 'E', 3, {6}},
        {"effect 9", [] { AvCharQueueEffect(90, 9, 1, 2); }, 'E', 9, {1, 2}},
        {"effect 13", [] { AvCharQueueEffect(90, 13, 0, 77); }, 'E', 13, {0, 77}},
        {"level", [] { AvCharSetLevel(90, 9); }, 'E', 6, {9}},
        {"bars", [] { AvCharSetBars(90, 0, 0.5f, 0.1f); }, 'E', 12, {0, Bits(0.5f), Bits(0.1f)}},
        {"bar rate", [] { AvCharSetBarRate(90, 1, 0.2f); }, 'E', 15, {1, Bits(0.2f)}},
        {"bar limit", [] { AvCharSetBarLimit(90, 1, 300); }, 'E', 14, {1, 300}},
        {"scale", [] { AvCharSetScale(90, 0.4f); }, 'E', 19, {Bits(0.4f)}},
        {"energy", [] { AvCharStat62(90, 0, -0.25f); }, 'E', 16, {0, Bits(-0.25f)}},
        {"state bits", [] { AvCharSetVitalsFlags2(90, 0x4); }, 'E', 18, {4}},
        {"health hit", [] { AvCharShowHit(90, 7, 1, -0.25f, 11, 0); }, 'E', 11,
         {7, 1, Bits(-0.25f), Bits(-0.25f), 11, 0}},
        {"damage", [] { AvCharShowChange(90, 7, -0.25f, 11, 1); }, 'E', 2,
         {7, Bits(-0.25f), Bits(-0.25f), 11, 1}},
    };
    for (const Row &row : rows) {
        // Forgets the action remembered by an earlier row, so an effect queued by this row can't
        // bind to it.
        g_avChar.lastActionAgent = 0;
        AvCharSetBarValue(90, 1, 1.0f);  // full health before each row
        row.call();
        // Reading the last entry works because the row's call comes after the preparation above,
        // and a new record is appended at the end. Just as many words are compared as the row
        // lists; words beyond those are not checked.
        if (row.kind == 'A') {
            const IAgentView::ActionChar *a = ListLast(&c->actions);
            ASSERT_NE(a, nullptr) << row.entry;
            EXPECT_EQ(a->code, row.code) << row.entry;
            EXPECT_EQ(Words(a->words, static_cast<uint32_t>(row.words.size())), row.words) << row.entry;
        } else {
            const IAgentView::EffectChar *e = ListLast(&c->effects);
            ASSERT_NE(e, nullptr) << row.entry;
            EXPECT_EQ(e->code, row.code) << row.entry;
            EXPECT_EQ(Words(e->words, static_cast<uint32_t>(row.words.size())), row.words) << row.entry;
        }
    }
    LogCapture log;
    const IAgentView::ActionChar *last = ListLast(&c->actions);
    AvCharQueueAction(90, 40);
    // An unknown code must queue nothing, so the last action is still the same object as before
    // the call, and the log line is the one trace of it.
    EXPECT_EQ(ListLast(&c->actions), last);
    EXPECT_NE(log.Take().find("action 40 has no entry"), std::string::npos);
}

// A blow is remembered, so the damage reported after it waits for it; a
// forgetting action ends that, and the slow-swing switch is used once.
TEST_F(AvIfaceQueue, DamageBindsToTheRememberedBlow) {
    AvCharQueueAction(90, 12, 4, 5);  // remembering
    // Kept as a pointer because the binding is by identity: the damage effect must refer to this
    // very action, not to another one with the same code.
    const IAgentView::ActionChar *blow = ListLast(&c->actions);
    EXPECT_EQ(g_avChar.lastActionAgent, 90u);
    EXPECT_EQ(g_avChar.lastActionCode, 12u);
    AvCharShowChange(90, 7, -0.1f, 0, 0);
    EXPECT_EQ(ListLast(&c->effects)->action, blow) << "the damage waits for the blow";

    AvCharQueueAction(90, 13, 1);  // forgetting
    EXPECT_EQ(g_avChar.lastActionAgent, 0u);
    AvCharShowChange(90, 7, -0.1f, 0, 0);
    // With nothing remembered, the damage is still queued but with a null action, so it has no
    // blow to wait for.
    EXPECT_EQ(ListLast(&c->effects)->action, nullptr);

    // Sets a one-time switch for the next action. It shows up as the fourth word: 1 for action 3,
    // and back to 0 for action 21, which follows without a new mark. Action 21 also puts its
    // second argument, 2, in the third word.
    AvCharMarkNextAction(90);
    AvCharQueueAction(90, 3, 6, 0);
    EXPECT_EQ(Words(ListLast(&c->actions)->words, 4), (std::vector<uint32_t>{6, 0, 0, 1}));
    AvCharQueueAction(90, 21, 6, 2);
    EXPECT_EQ(Words(ListLast(&c->actions)->words, 4), (std::vector<uint32_t>{6, 0, 2, 0})) << "used once";
}

TEST_F(AvIfaceQueue, ZeroAttackTimingFromTheServerIsDroppedWithALine) {
    LogCapture log;
    // A zero in either argument drops the whole message: 800 with speed 0 is not taken half. The
    // speed stays at its 1.0 until the third call, which brings two usable values.
    AvCharSetAttackTiming(90, 0, 5);
    AvCharSetAttackTiming(90, 800, 0);
    EXPECT_NE(log.Take().find("timing 0, 5 dropped"), std::string::npos);
    EXPECT_EQ(c->attackSpeed, 1.0f);
    AvCharSetAttackTiming(90, 800, 2);
    EXPECT_EQ(c->attackDuration, 800.0f);
    EXPECT_EQ(c->attackSpeed, 2.0f);
}

// A new maximum rescales the fractions of a character with an avatar; the
// avatar's copy takes the first maximum at once.
TEST_F(AvIfaceQueue, NewMaximumRescalesTheRecord) {
    struct Case {
        uint32_t from, to;
        float fraction, rate, wantFraction, wantRate;
    };
    // The fraction is turned into points, shifted by the difference of the maxima, and divided by
    // the new one. 0.5 of 100 is 50, plus 100 gained is 150 of 200, or 0.75. Going from 200 to
    // 100, 100 points lose 100 and give 0. The rate keeps its points: 0.2 of 100 is 20, which is
    // 0.1 of 200.
    const Case cases[] = {
        {100, 200, 0.5f, 0.2f, 0.75f, 0.1f},  // the gain is added to what was there
        {100, 200, 0.95f, 0.0f, 0.975f, 0.0f},
        {200, 100, 0.5f, 0.1f, 0.0f, 0.2f},   // a loss takes its share
        {100, 0, 0.3f, 0.5f, 1.0f, 0.0f},     // 0: the start values
    };
    for (const Case &k : cases) {
        // A reference into the shared record, so the checks after the call see what the entry
        // changed in place. Resetting it first keeps the cases independent of each other.
        IAgentView::CharVital &v = CharDataFind(90)->health;
        v = IAgentView::CharVital{};
        v.maximum = k.from;
        v.currentFraction = k.fraction;
        v.currentRate = k.rate;
        AvCharSetBarLimit(90, 1, k.to);
        EXPECT_FLOAT_EQ(v.currentFraction, k.wantFraction) << k.from << " -> " << k.to;
        EXPECT_FLOAT_EQ(v.currentRate, k.wantRate) << k.from << " -> " << k.to;
        EXPECT_EQ(v.maximum, k.to);
    }
    // The cases go on to 200, 100 and 0, yet the avatar's copy still holds the first case's 200.
    // Limits for a character with an avatar also go into its effect queue, and no tick runs in
    // this test to work through it.
    EXPECT_EQ(c->copy.health.maximum, 200u) << "the first maximum, kept after";
}

// ---------------------------------------------------------------------------
// Gadgets and items
// ---------------------------------------------------------------------------
TEST_F(AvIface, GadgetEntriesQueueOnTheGadgetAndItemsFollowTheirCarrier) {
    // All five agents exist in the world, but 44 never gets an avatar. It is the item that has yet
    // to appear in the pick-up checks at the end.
    for (AgentId id : {40u, 41u, 42u, 43u, 44u})
        Agent(id);
    IAgentView::CGadget *gadget = AvGadgetCreate(43, 1);
    ASSERT_NE(gadget, nullptr);
    // The server's projectile: the flight time as the bits of a float.
    AvGadgetActionAt(43, 5.0f, 6.0f, 0, Bits(1.25f), 17, 3);
    AvGadgetActionPair(43, 8, 9);
    // The pair was sent after the projectile, yet it is found at the front of the pending list and
    // the projectile at the end. The projectile's words again have the last argument first: 3, the
    // flight time, 17.
    const IAgentView::ActionChar *fired = ListLast(&gadget->pending);
    const IAgentView::ActionChar *first = ListFirst(&gadget->pending);
    ASSERT_NE(fired, nullptr);
    EXPECT_EQ(fired->code, 11u);
    EXPECT_EQ(Words(fired->words, 3), (std::vector<uint32_t>{3, Bits(1.25f), 17}));
    EXPECT_EQ(first->code, 12u);
    EXPECT_EQ(first->words[0], 8u);
    AvGadgetSwitchOff(43, 1);
    EXPECT_TRUE(gadget->flags & kAvFlagSwitchedOff);

    AvCharCreate(41, 0);
    AvItemCreate(40, 7);
    AvItemCreate(42, 8);
    // Agent 41 was given a character avatar above, which is what allows it to carry. The same call
    // with the gadget 43 as carrier makes the item go instead.
    AvItemCarry(40, 41);  // a character carries it
    AvItemRemove(40);
    EXPECT_EQ(AvItemGetItemId(40), 7u) << "a carried item stays until its carrier's pick-up";
    AvItemCarry(42, 43);  // a gadget carries nothing
    EXPECT_EQ(AvItemGetItemId(42), 0u);
    // The item comes first and the carrier second. Carrier 43 has an avatar, so the pick-up is
    // noted even though item 44 has none; with carrier 99 the count stays as it was.
    AvItemPickUp(44, 43);
    EXPECT_EQ(AvItemPendingCountForTest(), 1u) << "the coming item waits as a pending pick-up";
    AvItemPickUp(44, 99);
    EXPECT_EQ(AvItemPendingCountForTest(), 1u) << "a carrier without avatar notes nothing";
}
