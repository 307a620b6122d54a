// The game view's context and entry points: the context's fields, its reset
// and the neighbours' resets and destructions in order; text display times,
// item kind texts and map display types against the rules' cases and their
// edges; the skill image cache's precondition.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Client/Char/ChCliApi.h"
#include "Const/ConstApi.h"
#include "Const/ConstTestRows.h"
#include "Game/View/GmViewApi.h"
#include "Game/View/GmViewInt.h"
#include "TestSupport/PlainContext.h"
#include "TestSupport/TestSupport.h"

namespace gm_context_test {

// Points at the running fixture's list, because the hooks are lambdas without captures and cannot
// reach the fixture themselves. Null between tests, when Heard drops what it is told.
std::vector<std::string> *g_heard = nullptr;
void Heard(const char *what) {
    if (g_heard)
        g_heard->push_back(what);
}

// Installs hooks that write their name into a list, so a test can compare both which neighbours
// were called and in what order.
class GmContextTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_heard = &heard;
        GmViewResetHooksForTest();
        // Value-initialised, so a hook not assigned below stays null; the skill image cache test
        // relies on that.
        GmViewHooks hooks{};
        hooks.tournamentReset = [] { Heard("tournament reset"); };
        hooks.guildReset = [] { Heard("guild reset"); };
        hooks.helpGuideReset = [] { Heard("guide reset"); };
        hooks.observerReset = [] { Heard("observer reset"); };
        hooks.personListReset = [] { Heard("persons reset"); };
        hooks.skillListsClear = [] { Heard("skill lists"); };
        hooks.tournamentDestroy = [] { Heard("tournament destroy"); };
        hooks.guildDestroy = [] { Heard("guild destroy"); };
        hooks.helpGuideDestroy = [] { Heard("guide destroy"); };
        hooks.observerDestroy = [] { Heard("observer destroy"); };
        hooks.personListDestroy = [] { Heard("persons destroy"); };
        GmViewSetHooks(hooks);
    }
    void TearDown() override {
        // A test may end with its context still created; forgetting it here lets the next test
        // create its own.
        GmContextForgetForTest();
        GmViewResetHooksForTest();
        // The list dies with the fixture object, so the pointer must not outlive it.
        g_heard = nullptr;
    }
    std::vector<std::string> heard;
};

TEST_F(GmContextTest, ResetClearsEveryFieldAndTheNeighboursGoFirstInOrder) {
    GmContextCreate();
    GmContext *c = GmContextGet();
    EXPECT_GE(c->commanders.capacity, 7u);
    EXPECT_EQ(c->commanders.step, 21u);
    EXPECT_EQ(c->guideTextA.step, 128u);
    EXPECT_EQ(c->worldMapZoom, 1.0f);
    // An empty text still holds its terminator, hence a count of 1 and not 0.
    ASSERT_EQ(c->guideTextA.count, 1u);
    EXPECT_EQ(c->guideTextA.data[0], u'\0');
    EXPECT_EQ(c->guideBattleType, 11u) << "no battle type chosen yet";
    // A second context is refused.
    GmContext second;
    EXPECT_ASSERTS(GmContextInit(&second));
    // Values unlike the initial ones are written first, so that the checks after the reset cannot
    // pass on fields it left untouched.
    c->deckSelections[7] = 5;
    ArrayPush(&c->commanders, GmCommanderEntry{1, 2, 300});
    c->commanderSlots[6] = 300;
    c->worldMapZoom = 3.5f;
    // The terminator goes too, so the six letters and a new terminator make a count of 7, which
    // the reset must bring back to 1.
    ArrayTruncate(&c->guideTextB, 0);
    for (char16_t ch : std::u16string(u"filter"))
        ArrayPush(&c->guideTextB, ch);
    ArrayPush(&c->guideTextB, char16_t(0));
    c->partySearchTab = 2;
    c->guideBattleType = 3;
    GmContextResetAll();
    EXPECT_EQ(heard, (std::vector<std::string>{"tournament reset", "guild reset", "guide reset", "observer reset",
                                               "persons reset", "skill lists"}));
    EXPECT_EQ(c->deckSelections[7], 0u);
    EXPECT_EQ(c->commanders.count, 0u);
    EXPECT_EQ(c->commanderSlots[6], 0u);
    EXPECT_EQ(c->worldMapZoom, 1.0f);
    EXPECT_EQ(c->guideTextB.count, 1u);
    EXPECT_EQ(c->partySearchTab, 0u);
    EXPECT_EQ(c->guideBattleType, 11u);
    // Emptied so that the next comparison sees the destruction's calls alone. The skill lists are
    // cleared on reset but take no part in destruction.
    heard.clear();
    GmContextDestroy();
    EXPECT_EQ(heard, (std::vector<std::string>{"tournament destroy", "guild destroy", "guide destroy",
                                               "observer destroy", "persons destroy"}));
    EXPECT_ASSERTS(GmContextGet());
}

TEST_F(GmContextTest, TextsShowOneSecondAndAThirteenthOfASecondAPerCharacter) {
    EXPECT_FLOAT_EQ(GmTextDisplaySeconds(u""), 1.0f);
    // Each character adds 0.075 s to the base of one second: 40 x 0.075 + 1 = 4, and a single
    // character gives 1.075.
    EXPECT_FLOAT_EQ(GmTextDisplaySeconds(std::u16string(40, u'x').c_str()), 4.0f);
    EXPECT_FLOAT_EQ(GmTextDisplaySeconds(u"a"), 1.075f);
    EXPECT_ASSERTS(GmTextDisplaySeconds(nullptr));
}

TEST(GmItemKindText, TheRulesTableWithTheBoundFlagFirst) {
    constexpr uint32_t A = 0x10000, B = 0x100000, Bound = 0x4000000;
    struct Case {
        uint32_t type, flags, text;
    };
    // Bound wins over the type: type 1 gives 100298 with A and B, but 39906 once Bound is set.
    // With both A and B, types 7 and 5 take their A text, while 12 and 22 take their B text and
    // have none for A alone. Text 100298 is the fallback for unlisted types and for types without
    // a fitting flag.
    const Case cases[] = {
        {0, A, 53717},       {19, B, 8629},       {4, 0, 8629},       {7, A | B, 53717},
        {2, A, 8624},        {2, B, 8636},        {2, 0, 100298},     {5, A | B, 8625},
        {12, A, 100298},     {12, A | B, 39659},  {12, B, 39659},     {12, 0, 100298},
        {22, A, 100298},     {22, A | B, 39660},  {24, B, 39661},     {15, B, 8638},
        {26, A, 8627},       {27, B, 8640},       {32, A, 21694},     {32, B, 21697},
        {35, A, 39535},      {36, B, 39540},      {36, 0, 100298},    {1, A | B, 100298},
        {100, A, 100298},    {2, Bound, 39906},   {1, Bound | A, 39906}, {36, Bound | B, 39906},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GmItemKindText(c.type, c.flags), c.text) << "type " << c.type << " flags " << std::hex << c.flags;
}

// Read by the unlock hook, which captures nothing; the test switches it between passes.
uint32_t g_unlocked = 0;

MissionDef Map(uint32_t world, uint32_t flags, uint32_t unlockBit, uint32_t type) {
    MissionDef d{};
    d.world = world;
    d.flags = flags;
    d.unlockBit = unlockBit;
    d.type = type;
    // The count is past the last map id, so the row names no other map as its parent.
    d.parentMap = kConstMissionCount;
    return d;
}

TEST_F(GmContextTest, HiddenMapsShowAsType10UntilUnlocked) {
    ChCliModuleRegister();
    PlainContextScope scope;
    GmViewHooks hooks{};
    // Only bit 500 follows the switch; every other bit reads as not set. Map 603 therefore shows
    // its type because 1440 means no bit, not because that bit is unlocked.
    hooks.unlockBitSet = [](uint32_t bit) { return bit == 500 ? g_unlocked : 0u; };
    GmViewSetHooks(hooks);
    struct Case {
        uint32_t map;
        MissionDef def;
        uint32_t locked, unlocked;
    };
    // A map is hidden when its world is 4 or 5, flag 0x100 is set and its unlock bit is not. Map
    // 601 shows that further flags change nothing, and 602 sets all eight lower bits without
    // 0x100. Worlds 3 and 6 lie on either side of the hidden pair.
    const Case cases[] = {
        {600, Map(4, 0x100, 500, 2), 10, 2},     // hidden until its unlock bit is set
        {601, Map(5, 0x104, 500, 3), 10, 3},
        {602, Map(5, 0x0FF, 500, 3), 3, 3},      // without flag 0x100 always its type
        {603, Map(4, 0x100, 1440, 7), 7, 7},     // the unlock bit 1440 means none
        {604, Map(3, 0x100, 500, 6), 6, 6},      // another kind
        {605, Map(6, 0x100, 500, 6), 6, 6},
    };
    for (const Case &c : cases)
        ConstSupplyMissionForTest(c.map, c.def);
    for (uint32_t unlocked : {0u, 1u}) {
        g_unlocked = unlocked;
        for (const Case &c : cases)
            EXPECT_EQ(GmMapGetDisplayType(c.map), unlocked ? c.unlocked : c.locked) << c.map << " " << unlocked;
    }
    // The peaks without any of its three locations known; past the table.
    EXPECT_EQ(GmMapGetDisplayType(38), 10u);
    EXPECT_EQ(GmMapGetDisplayType(kConstMissionCount), 0u);
    // The supplied rows are not part of the fixture, so they are removed here to keep them from
    // later tests.
    ConstClearTestRowsForTest();
}

TEST_F(GmContextTest, TheSkillImageCacheMustExistBeforeItIsTrimmed) {
    // SetUp's hooks contain no trim hook, so the call has to assert here; with one installed
    // below, the same call goes through and asks to keep 100.
    EXPECT_ASSERTS(GmApiTrimSkillImageCache());
    GmViewHooks hooks{};
    hooks.skillImageCacheTrim = [](uint32_t keep) {
        Heard(keep == 100 ? "trim 100" : "trim other");
        return 1u;
    };
    GmViewSetHooks(hooks);
    GmApiTrimSkillImageCache();
    EXPECT_EQ(heard, std::vector<std::string>{"trim 100"});
    // Both outputs start with values that are not empty, so the null and the zero can only have
    // been written by the call.
    const void *table = &heard;
    uint32_t count = 9;
    GmApiGetKindTable(3, &table, &count);
    EXPECT_EQ(table, nullptr);
    EXPECT_EQ(count, 0u);
}

}  // namespace gm_context_test
