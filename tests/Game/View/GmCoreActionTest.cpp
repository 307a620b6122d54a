// The core actions driven through their control as a player does: the
// control bound to an agent of a scripted world (the world's table replaced),
// its menu opened by a click and a row chosen by a click; checked are the
// rows the menu lists and the commands that reach the character client.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "Base/rtl/Prop.h"
#include "Base/rtl/Random.h"
#include "Base/rtl/Time.h"
#include "Client/Mission/MsCliMsg.h"
#include "Client/Mission/MsCliScope.h"
#include "Const/ConstTestRows.h"
#include "Engine/Agent/AgApi.h"
#include "Game/View/GmViewApi.h"
#include "Game/View/GmViewInt.h"
#include "Ui/Controls/UiCtlSharedApi.h"
#include "Ui/Controls/UiSkinEntryFixture.h"

namespace {
namespace gm_core_action_test {

// Replaces the world behind the core actions with a small map of agents, so a test sets up a
// situation with plain numbers and reads the outcome from a log of sent messages and a count of
// walks. The world's functions reach the running test's World through g, which must point at a
// live World while they are installed. One fixture drives the control with clicks, another calls
// GmViewInteract on an entered map, and a plain test asks for the default action directly. Table,
// hooks and g are global and are put back afterwards.
struct Agent {
    uint32_t type = 219;
    uint32_t flags = 0;  // 0x10 dead
    uint32_t mode = 2;
    uint32_t talk = 0;
    uint32_t player = 0;
};

// own names agent 1, so that agent has to be in the map for its death flag to be read. sent keeps
// {message, agent, flag} in call order; a walk leaves no entry there and shows in walks alone.
struct World {
    std::map<uint32_t, Agent> agents;
    uint32_t weapon = 1;
    uint32_t own = 1;
    uint32_t observing = 0;
    uint32_t instance = 1;
    uint32_t announce = 0;
    std::vector<std::vector<uint32_t>> sent;
    uint32_t walks = 0;
};
World *g = nullptr;

// A null result stands for an agent without an avatar, and the table's functions turn it into a
// fallback value. The pointer leads into the map, so erasing the agent ends it.
const Agent *Find(uint32_t agent) {
    auto it = g->agents.find(agent);
    return it == g->agents.end() ? nullptr : &it->second;
}

// The functions are given by position and must keep the order of GmCoreActionWorld's members. An
// agent that is not in the map answers 0 to these queries except for its mode, which is 7.
const GmCoreActionWorld kScripted = {
    [](uint32_t a) -> uint32_t { return Find(a) ? 1 : 0; },
    [](uint32_t a) -> uint32_t { return Find(a) ? Find(a)->type : 0; },
    [](uint32_t a) -> uint32_t { return Find(a) ? Find(a)->flags : 0; },
    [](uint32_t a) -> uint32_t { return Find(a) ? Find(a)->mode : 7; },
    [](uint32_t a) -> uint32_t { return Find(a) ? Find(a)->talk : 0; },
    [](uint32_t a) -> uint32_t { return Find(a) ? Find(a)->player : 0; },
    [] { return g->weapon; },
    [] { return g->own; },
    [] { return g->observing; },
    [] { return g->instance; },
    [] { return g->announce; },
    [](uint32_t message, uint32_t agent, uint32_t flag) { g->sent.push_back({message, agent, flag}); },
    [](uint32_t agent) { g->sent.push_back({0, agent, 0}); },  // 0: selected again
    [](AgentPosition *out, uint32_t) { *out = AgentPosition{}; },
};

class GmCoreAction : public UiSkinEntryFixture {
protected:
    void SetUp() override {
        UiSkinEntryFixture::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so it is tested for
        // before any frame is made. GoogleTest still runs TearDown, which is why ctl is checked
        // there.
        if (HasFatalFailure())
            return;
        g = &world;
        world.agents[1] = Agent{};  // the own character
        GmCoreActionSetWorld(&kScripted);
        GmViewResetHooksForTest();
        GmViewHooks hooks{};
        hooks.walkGoToPoint = [](const AgentPosition &) { ++g->walks; };
        GmViewSetHooks(hooks);
        // Placed at 100, 400 with a size of 24 by 24, so its centre is 112, 412, the point the
        // tests click to open and close the menu. Moving it means changing those clicks too.
        ctl = Place(FrCreate(parent, 256, 4, GmCoreActionCtlProc, 0, nullptr), {100, 400}, {24, 24});
        Frame();
    }
    void TearDown() override {
        // The control goes while the table and g can still answer it. The table is then taken out
        // before g is cleared, as its functions use g unchecked.
        if (ctl)
            FrDestroy(ctl);
        GmCoreActionSetWorld(nullptr);
        GmViewResetHooksForTest();
        g = nullptr;
        UiSkinEntryFixture::TearDown();
    }
    // The list is child 1 of the menu button, itself child 0 of the control. It exists while the
    // menu is open, so 0 means closed.
    HFrame List() const { return FrGetChild(FrGetChild(ctl, 0), 1); }
    void ClickAt(float x, float y) {
        MoveTo(x, y);
        Press(x, y);
        Release(x, y);
        Frame();
    }
    // Opens the menu and reads its rows: {user value, enabled}.
    std::vector<std::pair<uint32_t, bool>> Menu() {
        // A click on an open menu would close it, hence the test first. If no list appears the
        // result is empty, which matches no case, since the inactive line is a row too.
        if (!List())
            ClickAt(112, 412);
        std::vector<std::pair<uint32_t, bool>> rows;
        const HFrame list = List();
        for (HFrame r = list ? FrGetRelative(list, kFrRelSiblingFirst, 0) : 0; r;
             r = FrGetRelative(list, kFrRelSiblingNext, r))
            rows.emplace_back(uint32_t(FrGetUserData(r)), FrIsEnabled(r) != 0);
        return rows;
    }
    // Needs the menu open, so callers run Menu() first. A missing list or row fails the test but
    // returns to the caller, which goes on with its own checks.
    void Choose(uint32_t action) {
        const HFrame list = List();
        ASSERT_TRUE(list);
        for (HFrame r = FrGetRelative(list, kFrRelSiblingFirst, 0); r; r = FrGetRelative(list, kFrRelSiblingNext, r)) {
            if (FrGetUserData(r) != action)
                continue;
            FrPoint at{};
            FrSize size{};
            FrGetRects(r, nullptr, &size, nullptr, nullptr);
            // The middle of the row in its own coordinates, mapped to frame 0 before the click: a
            // row of 80 by 20 is hit 40 across and 10 down from its origin.
            const FrPoint mid{size.w / 2, size.h / 2};
            FrMapPoint(&at, r, &mid, 0);
            ClickAt(at.x, at.y);
            // The walk must not go on after the click, which may close the list and take r with
            // it.
            return;
        }
        ADD_FAILURE() << "no row " << action;
    }
    void Bind(uint32_t agent) {
        FrSendMsg(ctl, kGmCoreActionSetAgent, agent, nullptr);
        Frame();
    }

    World world;
    HFrame ctl = 0;
};

using Rows = std::vector<std::pair<uint32_t, bool>>;

// In these cases the first row's id is the default action plus 24: an item's 3 gives 27, a
// gadget's 5 gives 29, a fighter's 0 gives 24. Row 25 is action 1, so where that is the default it
// heads the list and is not repeated. Row 28 appears for a target with a player number, here 9,
// and stays when that player is dead.
TEST_F(GmCoreAction, TheMenuListsTheDefaultFirstThenTheOthersAndTheAnnounceLast) {
    struct Case {
        const char *what;
        Agent agent;
        uint32_t target = 7;
        uint32_t ownDead = 0, observing = 0, weapon = 1, instance = 1;
        std::vector<uint32_t> ids;  // empty: the inactive line
    };
    // The values are type, flags, mode, talk and player. They are written out because a bare
    // Agent{} is a living 219 in mode 2.
    const Agent item{1024, 0, 0, 0, 0}, gadget{512, 0, 0, 0, 0};
    const Agent fighter{219, 0, 2, 0, 0}, player{219, 0, 2, 0, 9};
    const Agent talker{219, 0, 4, 1, 0}, dead{219, 0x10, 2, 0, 9};
    const std::vector<Case> cases = {
        {"an item", item, 7, 0, 0, 1, 1, {27, 25, 3}},
        {"a gadget", gadget, 7, 0, 0, 1, 1, {29, 25, 3}},
        {"mode 2 with the weapon", fighter, 7, 0, 0, 1, 1, {24, 25, 3}},
        {"a player in mode 2 with the weapon", player, 7, 0, 0, 1, 1, {24, 25, 28, 3}},
        {"mode 2 without the weapon", fighter, 7, 0, 0, 0, 1, {25, 3}},
        {"a talker in an outpost", talker, 7, 0, 0, 1, 0, {26, 25, 3}},
        {"a talker elsewhere", talker, 7, 0, 0, 1, 1, {25, 3}},
        {"a dead player", dead, 7, 0, 0, 1, 1, {25, 28, 3}},
        {"the own character", fighter, 1, 0, 0, 1, 1, {3}},
        {"anyone while the own character is dead", player, 7, 1, 0, 1, 1, {3}},
        {"anyone while observing", fighter, 7, 0, 1, 1, 1, {}},
        {"an agent without an avatar", fighter, 99, 0, 0, 1, 1, {}},
    };
    for (const Case &c : cases) {
        // The last case's target is taken out first, so the case with target 99 runs with neither
        // 7 nor 99 in the map.
        world.agents.erase(7);
        if (c.target != 99)
            world.agents[7] = c.agent;
        // Written as 0 as well as 0x10, or the death of the own character would carry over into
        // the cases that follow.
        world.agents[1].flags = c.ownDead ? 0x10 : 0;
        world.observing = c.observing;
        world.weapon = c.weapon;
        world.instance = c.instance;
        // Binding an agent without an avatar is taken as given, not a stop.
        Bind(c.target);
        Rows want;
        for (uint32_t id : c.ids)
            want.emplace_back(id, true);
        if (c.ids.empty())
            want.emplace_back(31, false);
        EXPECT_EQ(Menu(), want) << c.what;
        // Menu() does not click while a list is up, so one left open here would be read again for
        // the next case.
        ClickAt(112, 412);  // closed again
        EXPECT_FALSE(List()) << c.what;
    }
}

TEST_F(GmCoreAction, TheControlMeasuresAsItsMenuButton) {
    FrSize got{}, button{};
    FrMeasureUnbounded(&got, ctl);
    FrMeasureUnbounded(&button, FrGetChild(ctl, 0));
    // Two sizes of zero would also be equal, so the button has to have a width first.
    EXPECT_GT(button.w, 0.0f);
    EXPECT_EQ(got.w, button.w);
    EXPECT_EQ(got.h, button.h);
}

TEST_F(GmCoreAction, AChosenRowSendsItsCommandWithTheAnnounceFlag) {
    world.agents[7] = Agent{219, 0, 2, 0, 0};
    world.agents[8] = Agent{1024, 0, 0, 0, 0};
    Bind(7);
    // Outside instance type 1 action 24 sends nothing.
    world.instance = 0;
    Menu();
    // The row is still offered at instance 0: Choose would fail the test if 24 were missing. The
    // silence therefore comes from the action and not from the menu.
    Choose(24);
    EXPECT_TRUE(world.sent.empty());
    world.instance = 1;
    world.announce = 1;
    Menu();
    Choose(24);
    Menu();
    Choose(25);  // a living character: message 57
    Menu();
    Choose(3);  // the announce of a living agent: kind 10
    // Action 24 carries the announce in the flag of message 44 and then selects the agent again,
    // logged as message 0. Action 25 sends 57 with flag 0 and announces separately, as message 40
    // of kind 3. Row 3 sends 40 alone.
    EXPECT_EQ(world.sent, (std::vector<std::vector<uint32_t>>{{44, 7, 1}, {0, 7, 0}, {57, 7, 0}, {40, 7, 3}, {40, 7, 10}}));
    // An item: picked up (69), approached by walking (and announced: 3).
    world.sent.clear();
    Bind(8);
    world.announce = 0;
    Menu();
    Choose(27);
    Menu();
    Choose(25);
    // With announce at 0 the approach adds nothing to the log, so the pick-up is the single entry
    // and the walk shows in the hook's count.
    EXPECT_EQ(world.sent, (std::vector<std::vector<uint32_t>>{{69, 8, 0}}));
    EXPECT_EQ(world.walks, 1u);
}

// Needs no frames, so it installs and removes the table itself. Mode 3 gives 0 with the weapon and
// 1 without it. Mode 5 at instance 0 gives 2 for a talker and 1 otherwise, while mode 6 gives 2
// even without talk. Type 3, and type 219 in mode 0 or 7, give 6.
TEST(GmCoreActionDefault, TheDefaultFollowsTypeDeathAndMode) {
    World w;
    g = &w;
    GmCoreActionSetWorld(&kScripted);
    struct Case {
        Agent agent;
        uint32_t weapon, instance, action;
    } cases[] = {
        {{512, 0, 0, 0, 0}, 1, 1, 5}, {{1024, 0, 0, 0, 0}, 1, 1, 3}, {{3, 0, 0, 0, 0}, 1, 1, 6},
        {{219, 0x10, 2, 0, 0}, 1, 1, 1}, {{219, 0, 7, 0, 0}, 1, 1, 6}, {{219, 0, 0, 0, 0}, 1, 1, 6},
        {{219, 0, 3, 0, 0}, 1, 1, 0}, {{219, 0, 3, 0, 0}, 0, 1, 1}, {{219, 0, 6, 0, 0}, 1, 1, 2},
        {{219, 0, 5, 1, 0}, 1, 0, 2}, {{219, 0, 5, 0, 0}, 1, 0, 1}, {{219, 0, 1, 1, 0}, 1, 1, 1},
    };
    for (const Case &c : cases) {
        w.agents[7] = c.agent;
        w.weapon = c.weapon;
        w.instance = c.instance;
        EXPECT_EQ(GmCoreActionGetDefault(7), c.action) << c.agent.type << " mode " << c.agent.mode;
    }
    GmCoreActionSetWorld(nullptr);
    g = nullptr;
}

// The interaction over the scripted world, in a map the mission client
// entered.
class GmViewInteractTest : public ::testing::Test {
protected:
    // The mission client is given a record owned by the fixture and a recording world, so a test
    // enters a map by calling the message handler directly. GoogleTest builds a new fixture for
    // each test, so record and w start fresh.
    void SetUp() override {
        RandomRegister();
        TimeRegister();
        MsCliModuleRegister();
        context = PropContextCreate(kPropInteractive);
        PropSetContext(context);
        g_msCliRecord = &record;
        MsCliSetWorldForTest(&kMsCliRecordingWorld);
        g = &w;
        GmCoreActionSetWorld(&kScripted);
        GmViewResetHooksForTest();
        GmViewHooks hooks{};
        hooks.walkGoToPoint = [](const AgentPosition &) { ++g->walks; };
        GmViewSetHooks(hooks);
    }
    void TearDown() override {
        // The view's flags are shared beyond the fixture and the cases write them directly, so
        // they are cleared here.
        GmViewS().flags = 0;
        GmViewResetHooksForTest();
        GmCoreActionSetWorld(nullptr);
        g = nullptr;
        ConstClearTestRowsForTest();
        MsCliSetWorldForTest(nullptr);
        g_msCliRecord = nullptr;
        PropSetContext(nullptr);
        PropContextDestroy(context);
    }
    // The row for map 700 has to be supplied before the arrival, which passes the map's number but
    // neither its type nor its flags. A test may call this repeatedly to step through map types.
    void EnterMapOfType(uint32_t type, uint32_t flags) {
        constexpr uint32_t kMap = 700;
        MissionDef d{};
        d.type = type;
        d.flags = flags;
        d.parentMap = kConstMissionCount;
        ConstSupplyMissionForTest(kMap, d);
        MsCliOnMsg19b(3, kMap, 1, 2, 0, 0);
    }
    World w;
    MsCliRecord record;
    CPropContext *context = nullptr;
};

TEST_F(GmViewInteractTest, AClickRunsTheDefaultActionADoubleClickOnACharacterOrTheAnnounce) {
    EnterMapOfType(2, 0);
    w.agents[1] = Agent{};
    w.agents[7] = Agent{219, 0, 2, 0, 0};
    w.agents[8] = Agent{1024, 0, 0, 0, 0};
    w.agents[9] = Agent{219, 0x10, 2, 0, 0};
    using Sent = std::vector<std::vector<uint32_t>>;
    // modifiers is 2 for a click, 3 for a double click and 0 for the key. With announce on, the
    // key sends {69, 8, 1} for an item but a click sends {69, 8, 0}. With the own character dead,
    // message 40 replaces the action, of kind 10 for a living target and 0 for a dead one.
    struct Case {
        const char *what;
        uint32_t agent, interact, modifiers;
        uint32_t viewFlags = 0, ownDead = 0, announce = 0, observing = 0;
        Sent sent;
        uint32_t walks = 0;
    };
    const std::vector<Case> cases = {
        {"a click on a fighter only selects it", 7, 0, 2, 0, 0, 0, 0, {}},
        {"a double click attacks", 7, 0, 3, 0, 0, 0, 0, {{44, 7, 0}, {0, 7, 0}}},
        {"the key attacks", 7, 0, 0, 0, 0, 0, 0, {{44, 7, 0}, {0, 7, 0}}},
        {"with 208 held nothing", 7, 0, 3, kGmViewHeroToggle, 0, 0, 0, {}},
        {"a click picks an item up, unannounced", 8, 0, 2, 0, 0, 1, 0, {{69, 8, 0}}},
        {"the key announces the pick-up", 8, 0, 0, 0, 0, 1, 0, {{69, 8, 1}}},
        {"interact flags go to the item", 8, 1, 0, 0, 0, 0, 0, {}, 1},
        {"the own character dead: the announce", 7, 0, 0, 0, 1, 1, 0, {{40, 7, 10}}},
        {"a dead agent is announced as dead", 9, 0, 0, 0, 1, 1, 0, {{40, 9, 0}}},
        {"observing nothing", 7, 0, 3, 0, 0, 1, 1, {}},
        {"no avatar nothing", 55, 0, 3, 0, 0, 1, 0, {}},
    };
    for (const Case &c : cases) {
        w.sent.clear();
        w.walks = 0;
        w.agents[1].flags = c.ownDead ? 0x10 : 0;
        w.announce = c.announce;
        w.observing = c.observing;
        GmViewS().flags = c.viewFlags;
        GmViewInteract(c.agent, c.interact, c.modifiers);
        EXPECT_EQ(w.sent, c.sent) << c.what;
        EXPECT_EQ(w.walks, c.walks) << c.what;
    }
}

// Nine attacks tell a wrapping counter from a plain one: it runs 1, 2, 3, 4, returns to 0 on the
// fifth and reaches 4 again, where a plain count would end at 9. Types 7 and 11 count; flag
// 0x40000 on type 7 stops it.
TEST_F(GmViewInteractTest, QuickAttacksCountOnlyOnArenaMapsAndTheFifthStartsAgain) {
    w.agents[1] = Agent{};
    w.agents[7] = Agent{219, 0, 2, 0, 0};
    struct Case {
        uint32_t type, flags;
        float left;  // the counter after nine attacks
    } cases[] = {{7, 0, 4}, {11, 0, 4}, {7, 0x40000, 0}, {2, 0, 0}};
    for (const Case &c : cases) {
        EnterMapOfType(c.type, c.flags);
        // Set by hand so that a case does not depend on the count the one before it left.
        GmViewS().clickSpam = 0;
        for (int i = 0; i < 9; ++i)
            GmViewInteract(7, 0, 3);
        EXPECT_EQ(GmViewS().clickSpam, c.left) << c.type << " " << c.flags;
    }
}

}  // namespace gm_core_action_test
}  // namespace
