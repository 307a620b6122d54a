// The skill windows' reads and edits of skill bars, the skill search, the
// step table and the use of a skill from the bar: what each answers, what
// it sends, and what refuses a use.
#include <gtest/gtest.h>

#include <functional>

#include "ChCliTableScope.h"
#include "Client/Char/ChCliApi.h"
#include "Const/ConstApi.h"
#include "TestSupport/TestSupport.h"

namespace {

// The agent whose bar Load fills. kSqNoBar never gets a bar in these tests, so it stands for an
// agent the context holds no bar for.
constexpr uint32_t kSqOwn = 10;  // the controlled character
constexpr uint32_t kSqNoBar = 11;

// One word of chapter bits per variant that chapterMask is asked for. It is a global because the
// callbacks below capture nothing, and so it outlives a test and has to be reset by each scope.
uint32_t g_skillQueryMask[2] = {~0u, ~0u};
// chapterMask reads the global when it is called, so a case may change a mask after the scope was
// built. The two senders do nothing, which keeps attribute traffic out of the way of the skill
// checks.
const ChCliAttribIo kSkillQueryIo = {
    .chapterMask = [](uint32_t variant) { return g_skillQueryMask[variant]; },
    .sendChange = [](uint32_t, AgentId, uint32_t, uint32_t) {},
    .sendSet = [](AgentId, uint32_t, const uint32_t *, const uint32_t *) {},
};

class SkillQueryScope : public ChTableScope {
public:
    // All bits set means each chapter counts as owned. Without the reset a mask narrowed by one
    // case would refuse skills in the next.
    SkillQueryScope() {
        context->attribIo = &kSkillQueryIo;
        g_skillQueryMask[0] = g_skillQueryMask[1] = ~0u;
    }
    // Loads every id as copy 0, from slot 0 up, with the create flag set so that the bar comes
    // into being. The posted messages are taken away at the end, so a test sees just what its own
    // calls post.
    void Load(std::vector<uint32_t> ids) {
        std::vector<uint32_t> copies(ids.size(), 0);
        ChCliOnMsgdb(kSqOwn, uint32_t(ids.size()), ids.data(), uint32_t(copies.size()), copies.data(), 1);
        table.TakeUi();
    }
    // Direct access to the first bar of the context, which is kSqOwn's because no test here loads
    // another. It needs a Load first, and it passes by the guards of the public setters.
    SkillBarSlot &Slot(uint32_t slot) { return context->skillBars[0].slots[slot]; }
};

// A fixture skill record: the fields the searches and uses read.
SkillDef SqFixtureSkill(uint32_t id, uint32_t campaign, uint32_t type, uint32_t flags, uint8_t profession,
                      uint8_t availability) {
    // Fields not set here stay zero, so a test that depends on another field has to set it itself.
    SkillDef d{};
    d.id = id;
    d.campaign = campaign;
    d.type = type;
    d.flags = flags;
    d.profession = profession;
    d.availability = availability;
    return d;
}

TEST(SkillQuery, BarReadsAnswerPerSlotAndZeroWithoutABar) {
    SkillQueryScope scope;
    scope.Load({100, 300, 5});
    // Charge, pending use and active skill are addressed by skill and copy, while the slot flag
    // takes the slot itself. Skill 300 copy 0 sits in slot 1, so the reads by slot below find 80
    // there.
    ChCliSkillBarSetCharge(kSqOwn, 300, 0, 80);
    ChCliSkillBarSetSlotFlag(kSqOwn, 2, 1);
    ChCliSkillPendingAdd(kSqOwn, 100, 0);
    ChCliSkillBarSetActive(kSqOwn, 300, 0);
    // Starting at 9 tells a written zero from an output that was left alone.
    uint32_t skill = 9, variant = 9;
    ChCliSkillBarGetSlot(kSqOwn, 1, &skill, &variant);
    EXPECT_EQ(skill, 300u);
    EXPECT_EQ(variant, 0u);
    EXPECT_EQ(ChCliSkillBarGetSlotWord(kSqOwn, 1), 80u);
    EXPECT_EQ(ChCliSkillBarSlotIsDisabled(kSqOwn, 2), 1u);
    EXPECT_EQ(ChCliSkillBarSlotIsDisabled(kSqOwn, 1), 0u);
    EXPECT_EQ(ChCliSkillBarSlotIsListed(kSqOwn, 0), 1u);
    EXPECT_EQ(ChCliSkillBarSlotIsListed(kSqOwn, 1), 0u);
    EXPECT_EQ(ChCliSkillBarTestWord(kSqOwn, 1), 1u);
    // Slot 1 is active, so the "no slot" value must not match. The same question for an agent
    // without a bar must answer 0 as well, although nothing is active there.
    EXPECT_EQ(ChCliSkillBarTestWord(kSqOwn, kChSkillNoSlot), 0u);

    // Without a bar: zeros, and no word matches, "no active slot" included.
    ChCliSkillBarGetSlot(kSqNoBar, 1, &skill, &variant);
    // One sum covers both outputs: the first read left 300 and 0 in them, so a call that wrote
    // nothing would give 300.
    EXPECT_EQ(skill + variant, 0u);
    EXPECT_EQ(ChCliSkillBarGetSlotWord(kSqNoBar, 1), 0u);
    EXPECT_EQ(ChCliSkillBarSlotIsDisabled(kSqNoBar, 2), 0u);
    EXPECT_EQ(ChCliSkillBarTestWord(kSqNoBar, kChSkillNoSlot), 0u);

    // Agent 0's bar is read only while the server lets the bar be edited
    // anywhere.
    EXPECT_ASSERTS(ChCliSkillBarGetSlot(0, 0, &skill, &variant));
    // With agent 0 the reads assert until the mode word arrives, after which the same slot read
    // answers skill 0.
    EXPECT_ASSERTS(ChCliSkillBarGetSlotWord(0, 0));
    ChCliOnMsg5b(kChModeWordBarEdit);
    ChCliSkillBarGetSlot(0, 0, &skill, &variant);
    EXPECT_EQ(skill, 0u);
    // Slots run from 0 to 7. The assert on 8 holds even with the mode word set, since that word
    // widens which agents may be read and not which slots.
    EXPECT_ASSERTS(ChCliSkillBarGetSlot(kSqOwn, 8, &skill, &variant));
}

TEST(SkillQuery, RechargeLeftByTheSlotsEnd) {
    SkillQueryScope scope;
    scope.Load({100});
    // The ends below are laid out around this one reading of the fake clock. An end already passed
    // still reads 1, because 0 is kept for a slot marked ready.
    const uint32_t now = scope.table.now;
    struct Case {
        uint32_t end;
        uint32_t left;
    } const cases[] = {
        {kChRechargeReady, 0},
        {kChRechargeNever, 0x7FFFFFFF},
        {now - 10, 1},  // just past the end
        {now, 1},
        {now + 1234, 1234},
    };
    for (const Case &c : cases) {
        scope.Slot(0).rechargeEnd = c.end;
        EXPECT_EQ(ChCliSkillBarGetRecharge(kSqOwn, 0), c.left) << c.end;
    }
    // A missing bar gives the same 0 as a ready slot, so callers cannot tell the two apart by this
    // value.
    EXPECT_EQ(ChCliSkillBarGetRecharge(kSqNoBar, 0), 0u);
}

TEST(SkillQuery, StepValuesEndAtAThousand) {
    // From index 20 on the answer stays 1000. The largest index proves that an unsigned value far
    // past the steps is capped and not taken as -1.
    const std::pair<uint32_t, uint32_t> cases[] = {{0, 50},   {5, 100},   {6, 125},         {14, 475},
                                                   {20, 1000}, {21, 1000}, {25, 1000}, {0xFFFFFFFFu, 1000}};
    for (const auto &[index, value] : cases)
        EXPECT_EQ(ChCliGetStepValue(index), value) << index;
}

TEST(SkillQuery, FindNextWalksEquippableSkillsOfTheKeysUpTo3421) {
    SkillQueryScope scope;
    // Campaign 2, profession 4, availability 1 at 5, 9 and 3421; the others
    // miss one key each.
    for (const SkillDef &d : {SqFixtureSkill(5, 2, 1, 0, 4, 1), SqFixtureSkill(6, 1, 1, 0, 4, 1),
                              SqFixtureSkill(7, 2, 1, 0, 3, 1), SqFixtureSkill(8, 2, 1, 0, 4, 2),
                              SqFixtureSkill(9, 2, 1, 0, 4, 1), SqFixtureSkill(3421, 2, 1, 0, 4, 1)})
        scope.table.skills[d.id] = d;
    std::vector<uint32_t> found;
    uint32_t cursor = 0, skill = 0;
    // Each hit moves the cursor onto the found skill, so handing the same cursor back resumes
    // after it. The loop ends when the search returns 0.
    while (ChCliSkillFindNext(2, 4, &cursor, &skill)) {
        EXPECT_EQ(cursor, skill);
        found.push_back(skill);
    }
    EXPECT_EQ(found, (std::vector<uint32_t>{5, 9, 3421}));
    // The search starts past the cursor: the cursor's own skill is not found
    // again, and a cursor that would wrap finds nothing.
    for (uint32_t start : {5u, 3421u, 0xFFFFFFFFu}) {
        // From 5 the search passes 6, 7 and 8, which each miss a key, and lands on 9. From 3421
        // nothing is left, and from 0xFFFFFFFF the next id would wrap to 0 and start over.
        cursor = start;
        skill = 0;
        const uint32_t hit = ChCliSkillFindNext(2, 4, &cursor, &skill);
        EXPECT_EQ(hit ? skill : 0u, start == 5 ? 9u : 0u) << start;
        if (!hit) {
            // A failed search must leave the cursor where it was.
            EXPECT_EQ(cursor, start);
        }
    }
}

TEST(SkillQuery, SwapIsGuardedLikeTheOtherEdits) {
    SkillQueryScope scope;
    scope.Load({100, 300});
    // Instance type 1 refuses the edit: nothing is sent and slot 0 keeps its skill. Type 0 lets
    // the same call through.
    scope.table.instanceType = 1;
    ChCliSkillBarSwap(kSqOwn, 0, 1);
    ChCliSkillBarSwap(kSqNoBar, 0, 1);
    EXPECT_TRUE(scope.table.sent.empty());
    EXPECT_EQ(scope.Slot(0).skillId, 100u);
    scope.table.instanceType = 0;
    ChCliSkillBarSwap(kSqOwn, 0, 1);
    // The first swap put skill 100 into slot 1, so this one moves it on to empty slot 6. Two
    // skills trade places with message 100, while a move into an empty slot goes out as 101 with
    // the target slot.
    ChCliSkillBarSwap(kSqOwn, 1, 6);
    EXPECT_EQ(scope.table.sent, (std::vector<ChSent>{{100, {kSqOwn, 100, 0, 300, 0}}, {101, {kSqOwn, 100, 0, 6}}}));
    EXPECT_EQ(scope.Slot(6).skillId, 100u);
    // One post for each of the two accepted swaps, and none for the refused ones.
    EXPECT_EQ(scope.table.TakeUi(), ChUiMsgs(2, ChUiMsg{UI_MSG_SKILLBAR_CHANGED, {kSqOwn}}));
    EXPECT_ASSERTS(ChCliSkillBarSwap(kSqOwn, 8, 0));
}

// One use of slot 0: the set-up, what it returns, sends and posts.
struct SqSkillUse {
    const char *what;
    // Runs after the fixture skills are in place and the character is controlled, and has to load
    // the bar itself.
    std::function<void(SkillQueryScope &)> setUp;
    // What ChCliUseSkill returns. 0 stands for a sent use and also for several refusals, so codes
    // is what separates them.
    uint32_t result;
    std::vector<uint32_t> codes;  // client messages sent
    bool cancels;                 // the controlled character's action cancelled
};

TEST(SkillQuery, UseSendsSkillAndTargetOrReturnsWhatRefusedIt) {
    constexpr uint32_t attack = 40, keeper = 41, inert = 42, plain = 43, keeperByFlag = 44, unused = 45;
    const SkillDef fixture[] = {
        SqFixtureSkill(attack, 1, 14, 0, 1, 1),          SqFixtureSkill(keeper, 1, 3, 0, 1, 1),
        SqFixtureSkill(inert, 1, 17, 0, 1, 1),           SqFixtureSkill(plain, 3, 5, 0, 1, 1),
        SqFixtureSkill(keeperByFlag, 1, 5, 0x800000, 1, 1), SqFixtureSkill(unused, 1, 0, 0, 1, 1),
    };
    // plain belongs to campaign 3, so its chapter bit is 1 << 3 = 8. A mask of ~8 owns everything
    // but that chapter.
    const uint32_t campaignBit = 1u << 3;
    // The skill id is captured by value because the returned set-up runs long after this call has
    // ended.
    const auto bar = [](uint32_t skill) { return [skill](SkillQueryScope &s) { s.Load({skill}); }; };
    const SqSkillUse cases[] = {
        {"attack skill: message 45", bar(attack), 0, {45}, true},
        {"other skill: message 76", bar(plain), 0, {76}, true},
        {"a skill that keeps the action running", bar(keeper), 0, {76}, false},
        {"a skill whose flag keeps the action running", bar(keeperByFlag), 0, {76}, false},
        {"type 17 is never used from the bar", bar(inert), 0, {}, false},
        {"nor is type 0", bar(unused), 0, {}, false},
        {"outpost", [&](SkillQueryScope &s) { s.Load({plain}); s.table.instanceType = 0; }, 0, {}, false},
        {"instance type 2", [&](SkillQueryScope &s) { s.Load({plain}); s.table.instanceType = 2; }, 2, {}, false},
        {"cannot act", [&](SkillQueryScope &s) { s.Load({plain}); s.context->controlled->agentFlags = 0x11; },
         ~0x11u, {}, false},
        {"empty slot", bar(0), 0, {}, false},
        {"recharging", [&](SkillQueryScope &s) { s.Load({plain}); s.Slot(0).rechargeEnd = s.table.now + 700; },
         700, {}, false},
        {"never ready", [&](SkillQueryScope &s) { s.Load({plain}); s.Slot(0).rechargeEnd = kChRechargeNever; },
         0x7FFFFFFF, {}, false},
        {"chapter not owned", [&](SkillQueryScope &s) { s.Load({plain}); g_skillQueryMask[0] = ~campaignBit; },
         ~campaignBit, {}, false},
        {"chapter not owned on an all-skills map",
         [&](SkillQueryScope &s) {
             s.Load({plain});
             // With no chapter owned at all, only the map id can let the use through.
             g_skillQueryMask[0] = 0;
             s.table.mapId = 721;
         },
         0, {76}, true},
        {"chapter not owned on a sealed-deck map",
         [&](SkillQueryScope &s) {
             s.Load({plain});
             g_skillQueryMask[0] = 0;
             s.table.mapId = 796;
         },
         0, {76}, true},
        {"the own player's flag 11 picks the second mask",
         [&](SkillQueryScope &s) {
             s.Load({plain});
             PlayerRecord *own = ChCliPlayerTouch(s.context, s.context->ownPlayerNumber);
             // Flag 11 makes the check ask for variant 1. Mask 0 is emptied and mask 1 holds just
             // the needed bit, so the use goes out only if the second mask is read.
             own->appearance[kChCliPlayerFlagsWord] = 1u << 11;
             g_skillQueryMask[0] = 0;
             g_skillQueryMask[1] = campaignBit;
         },
         0, {76}, true},
        {"a skill id past the table", bar(kConstSkillCount), 0, {}, false},
    };
    for (const SqSkillUse &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh scope per case, as the set-ups change the bar, the instance type, the map and
        // the masks.
        SkillQueryScope scope;
        for (const SkillDef &d : fixture)
            scope.table.skills[d.id] = d;
        // Has to come before setUp, because the "cannot act" case writes through
        // context->controlled.
        scope.Control();
        c.setUp(scope);
        uint32_t skill, variant;
        ChCliSkillBarGetSkill(kSqOwn, 0, &skill, &variant);
        // A refusal returns the value that caused it: agent flags 0x11 come back inverted as
        // 0xFFFFFFEE, a slot 700 ms short of ready as 700, a chapter mask as it stands.
        EXPECT_EQ(ChCliUseSkill(kSqOwn, 0, 77, 1), c.result);
        std::vector<ChSent> expected;
        // A sent use carries the slot's skill and copy as read before the call, then the target 77
        // and the last argument unchanged.
        for (uint32_t code : c.codes)
            expected.push_back({code, {skill, variant, 77, 1}});
        EXPECT_EQ(scope.table.sent, expected);
        // A use posts other messages too, so just the cancel message is counted instead of
        // comparing the whole list.
        const ChUiMsgs posts = scope.table.TakeUi();
        const ChUiMsg cancelled{UI_MSG_CONTROLLED_MOVE_CANCELLED, {}};
        EXPECT_EQ(std::count(posts.begin(), posts.end(), cancelled), c.cancels ? 1 : 0);
        // A use that went out marks the slot as waiting for the server.
        EXPECT_EQ(ChCliSkillBarSlotIsListed(kSqOwn, 0), c.codes.empty() ? 0u : 1u);
    }
}

// The bar is loaded but Control was not called, so the use stops without sending. The slot range
// is still asserted in that state.
TEST(SkillQuery, UseWithoutAControlledCharacterReturnsZero) {
    SkillQueryScope scope;
    scope.Load({100});
    EXPECT_EQ(ChCliUseSkill(kSqOwn, 0, 77, 0), 0u);
    EXPECT_TRUE(scope.table.sent.empty());
    EXPECT_ASSERTS(ChCliUseSkill(kSqOwn, 8, 77, 0));
}

}  // namespace
