// Skill bars, learned skills and the skill bar window's commands: what each
// server message and command changes, the UI messages it posts with their
// agent ids, and what a hostile server cannot make them do.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <string>

#include "ChCliTableScope.h"
#include "Client/Av/AvLeastInt.h"
#include "GamePeerCharTable.h"
#include "TestSupport/TestSupport.h"

namespace {

constexpr uint32_t kOwn = 10;   // the controlled character
constexpr uint32_t kHero = 20;  // a hero it commands
// The third word of UI_MSG_SKILL_LEARNED in the expectations below.
constexpr uint32_t kNone = 0xFFFFFFFFu;

ChUiMsg AgentMsg(uint32_t code, uint32_t agent) {
    return {code, {agent}};
}
// Times are compared as bit patterns, so an expected value must match the posted float exactly.
// Infinity, used for a disabled skill, compares the same way.
ChUiMsg Recharge(uint32_t agent, uint32_t skill, uint32_t copy, float remaining, float total) {
    return {UI_MSG_SKILL_RECHARGE_CHANGED, {agent, skill, copy, ChBits(remaining), ChBits(total)}};
}
// added is 1 when the first pending use of this skill and copy appears and 0 when the last one is
// gone. Repeats in between post nothing.
ChUiMsg Pending(uint32_t agent, uint32_t skill, uint32_t copy, uint32_t added) {
    return {UI_MSG_SKILL_PENDING_CHANGED, {agent, skill, copy, added}};
}
ChUiMsg Active(uint32_t agent, uint32_t skill, uint32_t copy, uint32_t on) {
    return {UI_MSG_SKILL_ACTIVE_CHANGED, {agent, skill, copy, on}};
}
ChUiMsg Flag(uint32_t agent, uint32_t slot, uint32_t bit) {
    return {UI_MSG_SKILLBAR_SLOT_FLAG_CHANGED, {agent, slot, bit}};
}
// The posted amount is 25 whatever the gain was: the gains of 30, 100 and 1 below all expect this
// same message.
ChUiMsg Gained(uint32_t agent) {
    return {UI_MSG_SKILL_CHARGE_GAINED, {agent, ChBits(25.0f)}};
}

// The shown charge and recharge left of every slot of a bar.
std::vector<uint32_t> Shown(uint32_t agent) {
    // Shown charge is separate from the stored charge that Charges reads. After a gain it lags
    // behind until the queued callback has run.
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < kChSkillSlots; ++i)
        out.push_back(ChCliSkillBarGetShownCharge(agent, i));
    return out;
}
// Reads the stored charge straight from the records. An agent without a bar gives an empty vector,
// so index the result only where a bar exists.
std::vector<uint32_t> Charges(ChCliContext *context, uint32_t agent) {
    std::vector<uint32_t> out;
    for (const SkillBarRecord &bar : context->skillBars)
        if (bar.agentId == agent)
            for (const SkillBarSlot &s : bar.slots)
                out.push_back(s.charge);
    return out;
}
// An agent without a bar gives eight zeros here, which is how the tests see that a removed bar is
// gone.
std::vector<uint32_t> Skills(uint32_t agent) {
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < kChSkillSlots; ++i) {
        uint32_t skill, copy;
        ChCliSkillBarGetSkill(agent, i, &skill, &copy);
        out.push_back(skill * 10 + copy);  // skill and copy read together: 1001 = skill 100 copy 1
    }
    return out;
}

// The two lists carry their own counts. With create 0 an existing bar is reloaded but a missing
// one is not made.
void LoadBar(uint32_t agent, std::vector<uint32_t> ids, std::vector<uint32_t> copies, uint32_t create) {
    ChCliOnMsgdb(agent, uint32_t(ids.size()), ids.data(), uint32_t(copies.size()), copies.data(), create);
}

// One event on the bars, what it posts, and what it leaves.
struct BarEvent {
    const char *what;
    std::function<void()> act;
    // Compared whole and in order, so an extra, missing or swapped message fails the event.
    ChUiMsgs posts;
    // Looks at the state after the posts were compared. It may be left empty when the messages say
    // enough.
    std::function<void()> check;
};

// All events run on one scope, and each starts from what the earlier ones left, the moved clock
// included. Inserting, removing or reordering an event changes the numbers expected further down.
TEST(SkillBar, EventsPostTheirMessagesWithTheirAgents) {
    ChTableScope scope;
    scope.Control();
    ChCliContext *ctx = scope.context;
    ChTableFake &t = scope.table;
    // Holds the log for the whole run, so the event with one remove too many can look for its
    // line.
    LogCapture log;
    const float inf = INFINITY;

    const BarEvent events[] = {
        {"load with the create flag makes the own bar",
         [] { LoadBar(kOwn, {100, 200, 300, 100}, {0, 0, 0, 1}, 1); },
         {AgentMsg(UI_MSG_SKILLBAR_CHANGED, kOwn)},
         [&] {
             // Skill 100 sits in slots 0 and 3 as copies 0 and 1, so later events can show that
             // skill and copy together pick the slot.
             EXPECT_EQ(Skills(kOwn), (std::vector<uint32_t>{1000, 2000, 3000, 1001, 0, 0, 0, 0}));
             // Effects are preloaded for each loaded slot in order, and the repeated skill 100 is
             // not merged.
             EXPECT_EQ(t.preloaded, (std::vector<uint32_t>{100, 200, 300, 100}));  // instance type 1
         }},
        {"and the hero's", [] { LoadBar(kHero, {300, 100}, {0, 0}, 1); }, {AgentMsg(UI_MSG_SKILLBAR_CHANGED, kHero)}, {}},
        {"load without the create flag makes no bar", [] { LoadBar(30, {100}, {0}, 0); }, {},
         [&] { EXPECT_EQ(ctx->skillBars.count, 2u); }},
        {"charge gain fills chargeable ready skills, shown later",
         [] { ChCliOnMsgd0(kOwn, 30); },
         {Gained(kOwn)},
         [&] {
             // Skill 200 in slot 1 takes no charge and empty slots stay at 0. The stored charge
             // rises at once, while the shown one waits for the single queued callback.
             EXPECT_EQ(Charges(ctx, kOwn), (std::vector<uint32_t>{30, 0, 30, 30, 0, 0, 0, 0}));
             EXPECT_EQ(Shown(kOwn), (std::vector<uint32_t>(8, 0)));
             EXPECT_EQ(t.queued.size(), 1u);
         }},
        {"the avatar layer shows the queued gain", [&] { t.RunQueued(); }, {AgentMsg(UI_MSG_SKILL_CHARGE_CHANGED, kOwn)},
         [&] { EXPECT_EQ(Shown(kOwn), (std::vector<uint32_t>{30, 0, 30, 30, 0, 0, 0, 0})); }},
        {"a gain for an agent without a bar posts nothing", [] { ChCliOnMsgd0(kHero + 1, 30); }, {}, {}},
        {"a recharge start drops shown charge: the controlled agent hears",
         [] { ChCliOnMsge6(kOwn, 300, 0, 5); },
         {AgentMsg(UI_MSG_SKILL_CHARGE_CHANGED, kOwn), Recharge(kOwn, 300, 0, 5, 5)},
         [] { EXPECT_EQ(ChCliSkillBarGetRecharge(kOwn, 2), 5000u); }},
        {"a recharging skill gains no charge; the others stop at capacity",
         [] { ChCliOnMsgd0(kOwn, 100); },
         {Gained(kOwn)},
         [&] { EXPECT_EQ(Charges(ctx, kOwn), (std::vector<uint32_t>{100, 0, 0, 100, 0, 0, 0, 0})); }},
        {"two gains in a row are shown one by one", [&] { ChCliOnMsgd0(kOwn, 1); t.RunQueued(); },
         {Gained(kOwn), AgentMsg(UI_MSG_SKILL_CHARGE_CHANGED, kOwn), AgentMsg(UI_MSG_SKILL_CHARGE_CHANGED, kOwn)},
         [&] { EXPECT_EQ(Shown(kOwn), (std::vector<uint32_t>{100, 0, 0, 100, 0, 0, 0, 0})); }},
        {"charge set", [] { ChCliOnMsgd2(kOwn, 100, 0, 25); ChCliOnMsgd2(kOwn, 100, 1, 26); ChCliOnMsgd2(kOwn, 300, 0, 120); },
         {AgentMsg(UI_MSG_SKILL_CHARGE_CHANGED, kOwn), AgentMsg(UI_MSG_SKILL_CHARGE_CHANGED, kOwn),
          AgentMsg(UI_MSG_SKILL_CHARGE_CHANGED, kOwn)},
         {}},
        {"a spend empties its slot; 25 elsewhere leaves 0, 26 leaves 1",
         [] { ChCliOnMsgd3(kOwn, 300, 0); },
         {AgentMsg(UI_MSG_SKILL_CHARGE_CHANGED, kOwn)},
         [&] {
             // The sets before this left 25, 0, 120 and 26 in the first four slots. Spending skill
             // 300 empties slot 2 and takes 25 from the others: 25 becomes 0 and 26 becomes 1.
             EXPECT_EQ(Charges(ctx, kOwn), (std::vector<uint32_t>{0, 0, 0, 1, 0, 0, 0, 0}));
             // A spend changes the shown charge together with the stored one, with no callback in
             // between.
             EXPECT_EQ(Shown(kOwn), (std::vector<uint32_t>{0, 0, 0, 1, 0, 0, 0, 0}));
         }},
        {"a spend of a skill not on the bar changes nothing", [] { ChCliOnMsgd3(kOwn, 300, 1); }, {}, {}},
        {"a hero's recharge start tells the controlled agent",
         [] { ChCliOnMsgd2(kHero, 300, 0, 40); ChCliOnMsge6(kHero, 300, 0, 3); },
         {AgentMsg(UI_MSG_SKILL_CHARGE_CHANGED, kHero), AgentMsg(UI_MSG_SKILL_CHARGE_CHANGED, kOwn),
          Recharge(kHero, 300, 0, 3, 3)},
         {}},
        {"while a disable in the hero's bar tells the hero",
         [] { ChCliOnMsgd2(kHero, 100, 0, 40); ChCliOnMsge8(kHero, 100, 0); },
         {AgentMsg(UI_MSG_SKILL_CHARGE_CHANGED, kHero), AgentMsg(UI_MSG_SKILL_CHARGE_CHANGED, kHero),
          Recharge(kHero, 100, 0, inf, inf)},
         [] { EXPECT_EQ(ChCliSkillBarGetRecharge(kHero, 1), uint32_t(INT32_MAX)); }},
        {"a recharge of 0 seconds leaves the skill ready but is told",
         [] { ChCliOnMsge6(kOwn, 200, 0, 0); },
         {Recharge(kOwn, 200, 0, 0, 0)},
         [] { EXPECT_EQ(ChCliSkillBarGetRecharge(kOwn, 1), 0u); }},
        {"a recharge set counts from now to the nearest millisecond",
         [] { ChCliOnMsge9(kOwn, 100, 0, 8, ChBits(2.5004f)); },
         {Recharge(kOwn, 100, 0, 2.5004f, 8)},
         [&] {
             // 2.5004 s is 2500.4 ms, which rounds to 2500.
             EXPECT_EQ(ChCliSkillBarGetRecharge(kOwn, 0), 2500u);
             // The clock moves by 2499 here and by 100 below, 2599 ms in all. The reload event
             // further down subtracts that sum.
             t.now += 2499;
             EXPECT_EQ(ChCliSkillBarGetRecharge(kOwn, 0), 1u);
             t.now += 100;  // over, but not told yet
             // The end lies 99 ms back, yet the slot reads 1 until message e7 marks it ready.
             EXPECT_EQ(ChCliSkillBarGetRecharge(kOwn, 0), 1u);
         }},
        {"a recharge end is silent", [] { ChCliOnMsge7(kOwn, 100, 0); }, {},
         [] { EXPECT_EQ(ChCliSkillBarGetRecharge(kOwn, 0), 0u); }},
        {"a pending use is told once",
         [] { ChCliSkillPendingAdd(kOwn, 100, 1); ChCliSkillPendingAdd(kOwn, 100, 1); },
         {Pending(kOwn, 100, 1, 1)},
         [] {
             // Slot 3 holds copy 1 and slot 0 holds copy 0 of the same skill, so the pending mark
             // has to compare the copy as well. Two adds were made, which is why two removes are
             // needed to clear it.
             EXPECT_TRUE(ChCliSkillBarIsSlotPending(kOwn, 3));
             EXPECT_FALSE(ChCliSkillBarIsSlotPending(kOwn, 0));
         }},
        {"and its end after as many removes", [] { ChCliOnMsge3(kOwn, 100, 1); ChCliOnMsge3(kOwn, 100, 1); },
         {Pending(kOwn, 100, 1, 0)}, [] { EXPECT_FALSE(ChCliSkillBarIsSlotPending(kOwn, 3)); }},
        {"a remove too many is logged", [] { ChCliOnMsge3(kOwn, 100, 1); }, {},
         [&] { EXPECT_NE(log.Take().find("Pending skill 100 copy 1 not found"), std::string::npos); }},
        {"the server's pending use of the controlled agent was added when it was sent",
         [] { ChCliOnMsge5(kOwn, 100, 0); ChCliOnMsge5(kHero, 100, 0); },
         {Pending(kHero, 100, 0, 1)}, {}},
        {"the active skill moves, the old one told first",
         [] { ChCliOnMsg68(kOwn, 100, 0); ChCliOnMsg68(kOwn, 100, 0); ChCliOnMsg68(kOwn, 300, 0); ChCliOnMsg69(kOwn); ChCliOnMsg69(kOwn); },
         {Active(kOwn, 100, 0, 1), Active(kOwn, 100, 0, 0), Active(kOwn, 300, 0, 1), Active(kOwn, 300, 0, 0)},
         {}},
        {"slot flags: one bit, then a mask telling each change",
         [] { ChCliOnMsg64(kOwn, 3, 1); ChCliOnMsg65(kOwn, 0x5); },
         {Flag(kOwn, 3, 1), Flag(kOwn, 0, 1), Flag(kOwn, 2, 1), Flag(kOwn, 3, 0)},
         [] { EXPECT_TRUE(ChCliSkillBarTestSlotFlag(kOwn, 2)); }},
        {"a reload keeps the recharge of a skill that moves to another slot",
         [] { ChCliOnMsg68(kOwn, 300, 0); LoadBar(kOwn, {300, 100, 400}, {0, 1, 0}, 0); },
         {Active(kOwn, 300, 0, 1), AgentMsg(UI_MSG_SKILLBAR_CHANGED, kOwn)},
         [&] {
             // The bar exists already, so create 0 is enough. Skill 300 moves from slot 2 to slot
             // 0 and skill 400 is new.
             EXPECT_EQ(Skills(kOwn), (std::vector<uint32_t>{3000, 1001, 4000, 0, 0, 0, 0, 0}));
             // The 5 second recharge of skill 300 began before the clock moved, so 5000 - 2599 =
             // 2401 ms are left, now read from slot 0.
             EXPECT_EQ(ChCliSkillBarGetRecharge(kOwn, 0), 5000u - 2599u);
             EXPECT_EQ(Charges(ctx, kOwn)[1], 1u);  // skill 100 copy 1 kept its charge
             // Message 68 had made skill 300 active just before. The reload drops the active slot
             // and the slot flags without posting their own messages, so the bar message is the
             // only sign of it.
             EXPECT_FALSE(ChCliSkillBarIsActiveSlot(kOwn, 0));
             EXPECT_FALSE(ChCliSkillBarTestSlotFlag(kOwn, 2));
         }},
        {"one slot loaded fresh", [] { ChCliOnMsgda(kOwn, 0, 500, 0); }, {AgentMsg(UI_MSG_SKILLBAR_CHANGED, kOwn)},
         [] { EXPECT_EQ(ChCliSkillBarGetRecharge(kOwn, 0), 0u); }},
        {"a learned skill's copies are told, then forgotten from the last",
         [] { ChCliOnMsgdd(500, 3); ChCliOnMsgdf(500); },
         {{UI_MSG_SKILL_LEARNED, {500, 2, kNone}},
          {UI_MSG_SKILL_FORGOTTEN, {500, 2}},
          {UI_MSG_SKILL_FORGOTTEN, {500, 1}},
          {UI_MSG_SKILL_FORGOTTEN, {500, 0}}},
         [] { EXPECT_EQ(ChCliSkillKnowledgeGetCopies(500), 0u); }},
        {"the agent goes with its bar", [] { ChCliSkillBarRemove(kHero); ChCliOnMsge6(kHero, 300, 0, 3); }, {},
         [] { EXPECT_EQ(Skills(kHero), (std::vector<uint32_t>(8, 0))); }},
    };
    for (const BarEvent &e : events) {
        SCOPED_TRACE(e.what);
        // TakeUi empties the recorded posts, so each event is compared with its own messages
        // alone.
        e.act();
        EXPECT_EQ(t.TakeUi(), e.posts);
        // An empty std::function throws when called, hence the test before the call.
        if (e.check)
            e.check();
    }
}

TEST(SkillBar, ShowingAChargeAfterTheBarWentDoesNothing) {
    ChTableScope scope;
    LoadBar(kOwn, {100}, {0}, 1);
    ChCliOnMsgd0(kOwn, 10);
    // The gain has queued a callback that now outlives the bar. When it runs it must find no bar,
    // post nothing and still take its entry off the charge queue.
    ChCliSkillBarRemove(kOwn);
    // Drops the posts of the load and the gain, so that anything recorded afterwards comes from
    // the callback.
    scope.table.TakeUi();
    scope.table.RunQueued();
    EXPECT_TRUE(scope.table.ui.empty());
    EXPECT_EQ(scope.context->skillChargeQueue.count, 0u);
}

// The program's avatar layer has no action list yet: a gain is shown at once.
TEST(SkillBar, TheAvatarLayerShowsAGainAtOnce) {
    ChTableScope scope;
    // A copy of the real world with two members replaced. The route that shows the charge stays
    // the real one, which is the part under test.
    ChCliSkillWorld world = ChCliSkillRealWorld();
    world.chargeCapacity = ChTestCapacity;
    world.preloadEffects = [](uint32_t) {};
    scope.context->skillWorld = &world;
    LoadBar(kOwn, {100}, {0}, 1);
    ChCliOnMsgd0(kOwn, 10);
    EXPECT_EQ(ChCliSkillBarGetShownCharge(kOwn, 0), 10u);
    // Shown at once means that no entry may stay behind for a callback that will not come.
    EXPECT_EQ(scope.context->skillChargeQueue.count, 0u);
    uint32_t count = 0;
    const AvCallForTest *calls = AvCallsForTest(&count);
    // The avatar layer was still asked, exactly once for the one gain.
    ASSERT_EQ(count, 1u);
    EXPECT_STREQ(calls[0].op, "AvQueueCallback");
}

TEST(SkillKnowledge, CopiesAndTheLearnedSet) {
    ChTableScope scope;
    // dd teaches copies and posts, while de sets a copy count silently, so the only message below
    // is the one for skill 7. A count of 0 takes a skill out of the learned set.
    ChCliOnMsgdd(7, 1);
    ChCliOnMsgde(40, 3);
    ChCliOnMsgde(41, 1);
    ChCliOnMsgde(41, 0);  // cleared again
    ChCliOnMsgde(70, 1);
    EXPECT_EQ(scope.table.TakeUi(), (ChUiMsgs{{UI_MSG_SKILL_LEARNED, {7, 0, kNone}}}));
    std::vector<std::pair<uint32_t, uint32_t>> found;
    uint32_t cursor = 0, skill, copies;
    // Walks the learned skills in rising id order, with the cursor carrying the position. When
    // nothing is left it returns 0 and clears both outputs.
    while (ChCliSkillKnowledgeNext(&cursor, &skill, &copies))
        found.push_back({skill, copies});
    EXPECT_EQ(found, (std::vector<std::pair<uint32_t, uint32_t>>{{7, 1}, {40, 3}, {70, 1}}));
    EXPECT_EQ(skill, 0u);
    EXPECT_EQ(copies, 0u);
    ChCliOnMsgdf(70);
    // Skill 70 is bit 6 of word 2. With that bit gone the last word is empty and is cut off, which
    // leaves words 0 and 1 for skills 7 and 40.
    EXPECT_EQ(scope.context->skillKnowledge.learned.count, 2u);  // the word of 70 went with its bit

    // A whole set replaces the bits, the copy counts stay.
    const uint32_t words[2] = {0, 1u << 8};
    // Bit 8 of word 1 is skill 32 + 8 = 40, so 40 is the only skill in the new set.
    ChCliOnMsgdc(2, words);
    // Only the last post is looked at, since forgetting skill 70 posted before it.
    EXPECT_EQ(scope.table.TakeUi().back(), (ChUiMsg{UI_MSG_KNOWN_SKILLS_CHANGED, {}}));
    EXPECT_EQ(ChCliSkillKnowledgeGetCopies(40), 3u);
    // The bit of skill 7 is gone, so its copies read as 0 whatever count is kept for it. Skill 40
    // is in both sets and still answers 3.
    EXPECT_EQ(ChCliSkillKnowledgeGetCopies(7), 0u);
    // d4 fills a second set of the same shape.
    ChCliOnMsgd4(2, words);
    EXPECT_EQ(scope.context->skillKnowledge.secondSet.count, 2u);
}

TEST(SkillKnowledge, ReplaceRenumbersTheOwnBar) {
    ChTableScope scope;
    scope.Control();
    ChCliOnMsgde(50, 3);
    LoadBar(kOwn, {50, 50, 50, 60}, {0, 1, 2, 0}, 1);
    scope.table.TakeUi();
    // Takes the new skill, the old skill and the copy of the old one: copy 1 of skill 50 becomes
    // skill 90.
    ChCliOnMsgd7(90, 50, 1);
    EXPECT_EQ(scope.table.TakeUi(), (ChUiMsgs{{UI_MSG_SKILL_LEARNED, {90, 0, kNone}},
                                              {UI_MSG_SKILL_FORGOTTEN, {50, 1}},
                                              AgentMsg(UI_MSG_SKILLBAR_CHANGED, kOwn),
                                              {UI_MSG_SKILL_REPLACED, {90}}}));
    // Slot 1 turns into 90 copy 0. Copy 2 of skill 50 moves down to copy 1 so that the copy
    // numbers stay without gaps, and slot 2 follows from 502 to 501.
    EXPECT_EQ(Skills(kOwn), (std::vector<uint32_t>{500, 900, 501, 600, 0, 0, 0, 0}));
    EXPECT_EQ(ChCliSkillKnowledgeGetCopies(50), 2u);
    EXPECT_EQ(ChCliSkillKnowledgeGetCopies(90), 1u);
    // The bar now shows a skill it did not hold before, so its effects are preloaded as on a load.
    EXPECT_EQ(scope.table.preloaded.back(), 90u);
    // The last copies: one of two leaves no entry, the last clears the bit.
    ChCliOnMsgd7(91, 50, 1);
    // After the first replace slot 2 was copy 1 and became 910. Here copy 0 in slot 0 becomes 920,
    // and skill 50 has no copies left.
    ChCliOnMsgd7(92, 50, 0);
    EXPECT_EQ(ChCliSkillKnowledgeGetCopies(50), 0u);
    EXPECT_EQ(Skills(kOwn), (std::vector<uint32_t>{920, 900, 910, 600, 0, 0, 0, 0}));
}

TEST(SkillKnowledge, ReplacesOutOfTheirRulesAreDropped) {
    ChTableScope scope;
    scope.Control();
    // Skill 50 has copies 0 and 1, so 2 is the first copy out of range. Skill 80 is learned too,
    // to serve as a new skill that already has copies.
    ChCliOnMsgde(50, 2);
    ChCliOnMsgde(80, 2);
    scope.table.TakeUi();
    struct Case {
        uint32_t newSkill, oldSkill, copy;
    } const cases[] = {
        {50, 50, 0},           // the same skill
        {90, 50, 2},           // no third copy
        {90, 50, 0xFFFFFFFFu}, // a negative copy
        {80, 50, 0},           // the new skill has copies of its own
        {90, 51, 0},           // the old skill is not known
    };
    for (const Case &c : cases) {
        // A capture for each case, so that the log line of an earlier case cannot satisfy this
        // one.
        LogCapture log;
        ChCliOnMsgd7(c.newSkill, c.oldSkill, c.copy);
        EXPECT_NE(log.Take().find("ChCliOnMsgd7"), std::string::npos);
        EXPECT_TRUE(scope.table.TakeUi().empty());
        // A dropped replace changes neither side: the old skill keeps both copies and the new one
        // is not learned.
        EXPECT_EQ(ChCliSkillKnowledgeGetCopies(50), 2u);
        EXPECT_EQ(ChCliSkillKnowledgeGetCopies(90), 0u);
    }
}

// The commands of the skill bar window: what each sends where, and the bar
// it leaves.
TEST(SkillBar, WindowCommandsSendAndChangeTheBar) {
    ChTableScope scope;
    ChTableFake &t = scope.table;
    LoadBar(kOwn, {100, 200}, {0, 0}, 1);
    // Sets the flags of slots 0 and 7, whose bits are followed through the swaps below.
    ChCliOnMsg65(kOwn, 0x81);
    t.TakeUi();

    // Uses and cancels go out only in an instance with team tables.
    ChCliSkillBarUse(kOwn, 1, 77);
    ChCliSkillBarCancel(kOwn, 0);
    t.instanceType = 0;
    ChCliSkillBarUse(kOwn, 1, 77);
    ChCliSkillBarCancel(kOwn, 0);
    ChCliSkillBarUse(kOwn + 1, 1, 77);  // no bar
    // Only the first use and cancel went out. Both take the skill and copy from the slot: 32 adds
    // the target 77, and 33 has no target.
    EXPECT_EQ(t.sent, (std::vector<ChSent>{{32, {kOwn, 200, 0, 77}}, {33, {kOwn, 100, 0}}}));
    t.sent.clear();

    // Swaps: both, one and no skill.
    ChCliSkillBarSwapSlots(kOwn, 0, 1);
    // After the first swap slot 1 holds skill 100, which goes to empty slot 7. The next call names
    // the empty slot first, yet skill 200 is what moves, from slot 0 to slot 5. The last one swaps
    // two empty slots and sends nothing.
    ChCliSkillBarSwapSlots(kOwn, 1, 7);
    ChCliSkillBarSwapSlots(kOwn, 5, 0);
    ChCliSkillBarSwapSlots(kOwn, 4, 6);
    EXPECT_EQ(t.sent, (std::vector<ChSent>{{100, {kOwn, 100, 0, 200, 0}}, {101, {kOwn, 100, 0, 7}},
                                           {101, {kOwn, 200, 0, 5}}}));
    EXPECT_EQ(Skills(kOwn), (std::vector<uint32_t>{0, 0, 0, 0, 0, 2000, 0, 1000}));
    // Mask 0x81 has bits 0 and 7. Swapping slots 0 and 1 moves bit 0 to bit 1, giving 0x82. Slots
    // 1 and 7 are then both flagged, so their swap changes nothing, and the later swaps touch
    // unflagged slots.
    EXPECT_EQ(scope.context->skillBars[0].flagMask, 0x82u);  // flag bits travel with their slots
    // Four posts for four swaps: the swap of two empty slots is still announced, although it sends
    // nothing.
    EXPECT_EQ(t.TakeUi(), ChUiMsgs(4, AgentMsg(UI_MSG_SKILLBAR_CHANGED, kOwn)));
    t.sent.clear();

    // Slot edits in an outpost (instance type 0), or anywhere while the
    // context mode word's bit 1 is set.
    ChCliSkillBarSetSlot(kOwn, 7, 300, 0);
    const uint32_t ids[9] = {5, 6, 5, 5, 7, 6, 8, 9, 10};
    // Nine ids go in, but the bar has eight slots, so the 10 is dropped from both the message and
    // the bar.
    ChCliSkillBarSetAll(kOwn, 9, ids);
    t.instanceType = 1;
    // Refused in instance type 1: it neither sends nor posts. The same kind of edit succeeds once
    // the mode word has arrived.
    ChCliSkillBarSetSlot(kOwn, 0, 1, 0);
    ChCliOnMsg5b(kChModeWordBarEdit);  // the server allows edits anywhere
    ChCliSkillBarSetSlot(kOwn, 0, 300, 4);
    EXPECT_EQ(t.sent, (std::vector<ChSent>{{98, {kOwn, 7, 300, 0}},
                                           {99, {kOwn, 5, 6, 5, 5, 7, 6, 8, 9}},
                                           {98, {kOwn, 0, 300, 4}}}));
    // A whole set numbers repeated skills from the left, so the three 5s get copies 0, 1 and 2 and
    // the two 6s copies 0 and 1. Slot 0 was 5 copy 0 until the last edit put 300 copy 4 there.
    EXPECT_EQ(Skills(kOwn), (std::vector<uint32_t>{3004, 60, 51, 52, 70, 61, 80, 90}));
    // The edits cleared the flag bits 1 and 7 that the swaps had left.
    EXPECT_EQ(scope.context->skillBars[0].flagMask, 0u);
    EXPECT_EQ(t.TakeUi(), ChUiMsgs(3, AgentMsg(UI_MSG_SKILLBAR_CHANGED, kOwn)));
}

TEST(SkillBar, HostileFieldsAreDropped) {
    ChTableScope scope;
    LoadBar(kOwn, {100, 300}, {0, 0}, 1);
    // A charge in slot 1 gives the loop below something to lose: an update wrongly applied to
    // skill 300 would change the 40.
    ChCliOnMsgd2(kOwn, 300, 0, 40);
    scope.table.TakeUi();
    const std::vector<uint32_t> before = Skills(kOwn);
    struct Case {
        const char *what;
        std::function<void()> act;
        const char *line;  // the log line's start, or null for a silent drop
    } const cases[] = {
        {"a flag of slot 9", [] { ChCliOnMsg64(kOwn, 9, 1); }, "ChCliOnMsg64: agent 10 slot 9"},
        {"a load of slot 9", [] { ChCliOnMsgda(kOwn, 9, 300, 0); }, "ChCliOnMsgda: agent 10 slot 9"},
        {"a recharge of a copy not on the bar", [] { ChCliOnMsge6(kOwn, 300, 9, 5); }, nullptr},
        {"a recharge set of a copy not on the bar", [] { ChCliOnMsge9(kOwn, 100, 9, 5, ChBits(1.0f)); }, nullptr},
        {"a disable of a skill not on the bar", [] { ChCliOnMsge8(kOwn, 999, 0); }, nullptr},
        {"a charge set of no skill", [] { ChCliOnMsgd2(kOwn, 0, 0, 40); }, "ChCliOnMsgd2"},
        {"a charge spend of no skill", [] { ChCliOnMsgd3(kOwn, 0, 0); }, "ChCliOnMsgd3"},
        {"a learn without copies", [] { ChCliOnMsgdd(5, 0); }, "ChCliOnMsgdd"},
        {"a learn of 2^31 copies", [] { ChCliOnMsgdd(5, 0x80000000u); }, "ChCliOnMsgdd"},
        {"a copy count of 65537", [] { ChCliOnMsgde(5, 65537); }, "ChCliOnMsgde"},
        {"an attack timing of 0", [] { ChCliOnMsg36(kOwn, 0, 3); }, "ChCliOnMsg36"},
        {"updates of an agent without a bar", [] { ChCliOnMsg69(55); ChCliOnMsgd1(55); ChCliOnMsge3(55, 1, 0); },
         nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Declared inside the loop so that a silent drop can be checked as a wholly empty log.
        LogCapture log;
        c.act();
        const std::string lines = log.Take();
        if (c.line)
            EXPECT_NE(lines.find(c.line), std::string::npos) << lines;
        else
            EXPECT_EQ(lines, "");
        // The checks from here on are the same for all cases: no post, the same skills, no
        // recharge and charge 40 in slot 1, and no copy of skill 5, the id the learn cases use.
        EXPECT_TRUE(scope.table.TakeUi().empty());
        EXPECT_EQ(Skills(kOwn), before);
        EXPECT_EQ(ChCliSkillBarGetRecharge(kOwn, 1), 0u);
        EXPECT_EQ(ChCliSkillBarGetShownCharge(kOwn, 1), 40u);
        EXPECT_EQ(ChCliSkillKnowledgeGetCopies(5), 0u);
    }
    // Local callers must keep to the eight slots.
    EXPECT_ASSERTS(ChCliSkillBarSetSlotFlag(kOwn, 9, 1));
    // Slots from the server are dropped with a log line, but a bad slot from the program's own
    // callers asserts. 8 is the first one out of range, and for a swap the second slot is checked
    // too.
    EXPECT_ASSERTS(ChCliSkillBarGetShownCharge(kOwn, 8));
    EXPECT_ASSERTS(ChCliSkillBarSwapSlots(kOwn, 0, 8));
}

// Remaining recharges outside what the tick holds are taken at the range's
// ends, and the window is told the time kept.
TEST(SkillBar, RemainingRechargeIsClampedIntoTheTicksRange) {
    ChTableScope scope;
    LoadBar(kOwn, {100}, {0}, 1);
    struct Case {
        float remaining;
        uint32_t left;    // ChCliSkillBarGetRecharge
        // The remaining seconds in the posted message, which are those kept after clamping and not
        // those received.
        float told;
    } const cases[] = {
        {1e9f, 4194303, 4194.303f},
        {-3.0f, 1, -0.0005f},      // a past end reads as about to be ready
        {NAN, 1, -0.0005f},
        {0.0015f, 2, 0.0015f},     // 1.5 ms rounds to even
        {0.0025f, 2, 0.0025f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.remaining);
        scope.table.TakeUi();
        // The total of 9 seconds passes through unchanged while the remaining time is clamped. 1e9
        // s ends at 4194303 ms, told as 4194.303 s. -3 s and NaN both end at -0.5 ms, which rounds
        // to 0, and an end at the current tick reads as 1.
        ChCliOnMsge9(kOwn, 100, 0, 9, ChBits(c.remaining));
        EXPECT_EQ(ChCliSkillBarGetRecharge(kOwn, 0), c.left);
        EXPECT_EQ(scope.table.TakeUi(), (ChUiMsgs{Recharge(kOwn, 100, 0, c.told, 9)}));
    }
    // An end that falls on "ready" or "never" moves on.
    scope.table.now = 0xFFFFFFFFu - 2000;
    ChCliOnMsge6(kOwn, 100, 0, 2);
    EXPECT_EQ(scope.context->skillBars[0].slots[0].rechargeEnd, 1u);
    // Unsigned wrap puts the clock 1000 ms before tick 0. One second later would be 0 itself, so
    // this end moves on to 1 too.
    scope.table.now = 0u - 1000;
    ChCliOnMsge6(kOwn, 100, 0, 1);
    EXPECT_EQ(scope.context->skillBars[0].slots[0].rechargeEnd, 1u);
}

// The loopback game server's records, encoded by its own table and decoded
// by the unit's registered layouts, whose stubs call the handlers. 1 while
// the connection stays.
int DeliverSkillRecords(const std::vector<GamePeerRecord> &records) {
    std::vector<uint8_t> wire;
    for (const GamePeerRecord &record : records) {
        uint32_t code;
        // The first four bytes of a record hold its message code, which picks the layout. They are
        // copied out because the byte buffer need not be aligned for a uint32_t.
        std::memcpy(&code, record.bytes.data(), 4);
        const GamePeerLayout *layout = GamePeerCharLayout(false, code);
        EXPECT_NE(layout, nullptr) << code;
        std::string why;
        const std::vector<uint8_t> one = layout->Encode(record.bytes, &why);
        // EXPECT and not ASSERT, since the fatal gtest macros can only be used in functions that
        // return void. The text in why explains an encoding that came back empty.
        EXPECT_FALSE(one.empty()) << why;
        wire.insert(wire.end(), one.begin(), one.end());
    }
    // All records go out as one run of bytes, so a record decoded with the wrong length would
    // spoil the ones after it.
    return ChCliDeliverWire(wire);
}

// The first word is the message code and the rest are plain 32-bit fields in wire order, so the
// list must hold at least the code. Arrays and strings have to be added by hand, as the load and
// pet records below do.
GamePeerRecord SkillRec(std::initializer_list<uint32_t> words) {
    GamePeerRecord r(*words.begin());
    for (auto it = words.begin() + 1; it != words.end(); ++it)
        r.U32(*it);
    return r;
}

// The fields reach the operations in their places, through the unit's
// stubs; hostile slots are dropped there and the connection stays.
TEST(SkillBar, ServerMessagesReachTheirOperationsThroughTheUnit) {
    ChTableScope scope;
    scope.Control();
    LogCapture log;
    GamePeerRecord load(0xdb);
    // The hero gets skill 100 as copy 1 and skill 300 as copy 0. The closing 1 is the create flag,
    // without which the later records would find no bar.
    load.U32(kHero).Array4({100, 300}, 8).Array4({1, 0}, 8).U32(1);
    GamePeerRecord pet(0xb3);
    pet.U32(40).U32(kOwn).Wstr(u"Vendral", 32).U32(1).U32(2).U32(3);
    // The 1 says the connection stayed up although three of the records name a slot or copy the
    // bar does not have.
    EXPECT_EQ(DeliverSkillRecords({load,
                       SkillRec({0xd2, kHero, 300, 0, 70}),
                       SkillRec({0xe6, kHero, 300, 9, 4}),    // no copy 9 on the bar
                       SkillRec({0xda, kHero, 9, 300, 0}),    // slot 9
                       SkillRec({0x64, kHero, 9, 1}),         // slot 9
                       SkillRec({0xe9, kHero, 300, 0, 6, ChBits(1.5f)}),
                       SkillRec({0xe5, kHero, 100, 1}),
                       SkillRec({0xe4, kHero, 100, 1}),
                       SkillRec({0x3f, 4, kHero, 300, 9, 77}),
                       SkillRec({0x42, kHero, 300, 8, 78, 2000}),
                       SkillRec({0x43, kHero, 5, 78, 3000}),
                       pet,
                       SkillRec({0x62, 40, 2})}),
              1);
    // The dropped records leave no gap or stray post here. Field order differs between wire and
    // post: e9 sends the total 6 before the remaining 1.5, and the leading 4 of 3f arrives last.
    EXPECT_EQ(scope.table.TakeUi(),
              (ChUiMsgs{AgentMsg(UI_MSG_SKILLBAR_CHANGED, kHero),
                        AgentMsg(UI_MSG_SKILL_CHARGE_CHANGED, kHero),
                        Recharge(kHero, 300, 0, 1.5f, 6),
                        Pending(kHero, 100, 1, 1),
                        Pending(kHero, 100, 1, 0),
                        {UI_MSG_BUFF_SOURCE_ADDED, {kHero, 300, 9, 77, 4}},
                        {UI_MSG_BUFF_TARGET_ADDED, {kHero, 300, 8, 78, 0, 2000, 50000}},
                        {UI_MSG_BUFF_TARGET_EXTENDED, {78, 5, 3000}},
                        {UI_MSG_PET_ADDED, {40, 3}},
                        {UI_MSG_PET_AI_MODE_CHANGED, {40, 2}}}));
    // Still as loaded: the da record for slot 9 put skill 300 nowhere else on the bar.
    EXPECT_EQ(Skills(kHero), (std::vector<uint32_t>{1001, 3000, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(ChCliSkillBarGetRecharge(kHero, 1), 1500u);
    const std::string lines = log.Take();
    // The lines name agent 20, which shows that agent and slot reached the handlers in their
    // places. The recharge for copy 9 is dropped without such a line.
    EXPECT_NE(lines.find("ChCliOnMsgda: agent 20 slot 9"), std::string::npos) << lines;
    EXPECT_NE(lines.find("ChCliOnMsg64: agent 20 slot 9"), std::string::npos) << lines;
    PetRecord record;
    // ASSERT, because record is filled only when the pet is found and its name is read next.
    ASSERT_EQ(ChCliPetGet(40, &record), 1u);
    EXPECT_EQ(AsciiOf(record.name), "Vendral");
}

}  // namespace
