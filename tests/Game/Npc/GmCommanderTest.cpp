// The agent commander over the character client's hero tables: the window
// takes its hero from control message 70 and says so, its behaviour
// buttons send the hero's behaviour, the command button calls a target off
// in an explorable instance and stays disabled outside one, and the close
// query and the commander query are answered.
#include <gtest/gtest.h>

#include <vector>

#include "Client/Char/ChCliHero.h"
#include "Client/Mission/MsCliInt.h"
#include "Game/Npc/GmCmdFixture.h"
#include "Game/Npc/GmCommandRules.h"
#include "Game/Npc/GmCommanderApi.h"
#include "Game/View/GmViewApi.h"
#include "Game/View/GmViewInt.h"
#include "Text/TextApi.h"

namespace gm_commander_test {

// Messages heard, in order, as {message id, agent}. It sits outside the fixture because Listener
// is a plain function, and it outlives each test, so SetUp has to clear it.
std::vector<std::pair<uint32_t, uint32_t>> g_heard;

// Records the two commander messages and still hands each message on to the default procedure, so
// the frame otherwise behaves as usual.
uintptr_t Listener(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == UI_MSG_AGENT_COMMANDER_SET || msg->id == UI_MSG_AGENT_COMMANDER_CLOSED)
        g_heard.emplace_back(msg->id, uint32_t(value));
    return FrDefProc(msg, value, out);
}

class GmCommander : public GmCmdFixture {
protected:
    void SetUp() override {
        MsCliModuleRegister();
        GmCmdFixture::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it is checked
        // again here before anything is built on a half-made fixture.
        if (HasFatalFailure())
            return;
        g_heard.clear();
        const uint32_t values[7] = {20, 0, 0, 0, 0, 0, 0};
        // The hero's data goes in under hero id 7 before activation ties that id to agent 40. The
        // tests then speak of the hero by its agent id.
        HeroDataAdd(kHeroId, values, 0, nullptr, nullptr, nullptr);
        HeroActivate(kHeroId, kHero, 0, 1);
        GmContextCreate();
        ArrayPush(&GmContextGet()->commanders, GmCommanderEntry{1, 0, kHero});
        listener = FrCreate(parent, 0, 90, Listener, 0, nullptr);
        FrRegisterMsg(listener, UI_MSG_AGENT_COMMANDER_SET);
        FrRegisterMsg(listener, UI_MSG_AGENT_COMMANDER_CLOSED);
    }
    void TearDown() override {
        // The windows go first, while the hero tables and the game context they use are still
        // there; the frame run then lets the destruction finish before both are taken down.
        if (parent)
            FrDestroy(parent);
        // The base TearDown destroys parent when it is set, so clearing it keeps the same frame
        // from being destroyed twice.
        parent = 0;
        Frame();
        HeroDeactivate(kHero);
        GmContextForgetForTest();
        // The mission context is shared between tests, and one of them sets type 1; resetting it
        // lets the next test start in an outpost.
        MsCliGetContext()->instanceType = 0;
        GmCmdFixture::TearDown();
    }
    // The window is created without an agent and gets its hero by message, the path under test.
    // The frame run lets it settle before a test looks for its buttons.
    HFrame Open() {
        window = Place(FrCreate(parent, 0, 18, AgentCommanderProc, 0, nullptr), {100, 100}, {300, 90});
        FrSendMsg(window, kGmCmdMsgAgent, kHero, nullptr);
        Frame();
        return window;
    }

    static constexpr uint32_t kHero = 40, kHeroId = 7, kFoe = 77;
    HFrame listener = 0, window = 0;
};

TEST_F(GmCommander, TakesItsHeroAndSendsBehaviours) {
    ASSERT_TRUE(Open());
    EXPECT_EQ(g_heard, (std::vector<std::pair<uint32_t, uint32_t>>{{UI_MSG_AGENT_COMMANDER_SET, kHero}}));
    FrSendMsg(window, kGmCmdMsgAgent, kHero, nullptr);
    EXPECT_EQ(g_heard.size(), 1u) << "the same agent again changes nothing";

    // The answer comes back through the pointer, so the count is zeroed before each query: the 1
    // must have been written by a receiver. For kFoe, 0 covers both no answer and an answer of
    // none.
    uint32_t commands = 0;
    FrSendUiMsg(UI_MSG_HERO_COMMANDER_QUERY, kHero, &commands);
    EXPECT_EQ(commands, 1u);
    commands = 0;
    FrSendUiMsg(UI_MSG_HERO_COMMANDER_QUERY, kFoe, &commands);
    EXPECT_EQ(commands, 0u);

    // The mode buttons have consecutive child ids, and the offset from kGmCmdChildMode0 is the
    // behaviour sent: the child at +2 gives {23, 40, 2}.
    Click(FrGetChild(window, kGmCmdChildMode0 + 2));
    Click(FrGetChild(window, kGmCmdChildMode0));
    EXPECT_EQ(Sent(), (std::vector<std::vector<uint32_t>>{{23, kHero, 2}, {23, kHero, 0}}));

    g_heard.clear();
    FrClose(window);
    Frame();
    EXPECT_EQ(g_heard, (std::vector<std::pair<uint32_t, uint32_t>>{{UI_MSG_AGENT_COMMANDER_CLOSED, kHero}}));
}

TEST_F(GmCommander, ModeButtonOfAnAgentThatIsNoHeroSendsNothing) {
    ASSERT_TRUE(Open());
    // The window already holds kHero, so this replaces its agent with one that was never activated
    // as a hero. The button is still clicked, but no message may follow.
    FrSendMsg(window, kGmCmdMsgAgent, kFoe, nullptr);
    Click(FrGetChild(window, kGmCmdChildMode0 + 1));
    EXPECT_TRUE(Sent().empty());
}

TEST_F(GmCommander, CommandButtonCallsTheTargetOffOnlyInAnExplorableInstance) {
    // Set before the window exists, so the button has to read the target from the hero tables
    // instead of learning it from a change.
    ChCliHeroSetValue(kHero, kFoe);  // the hero fights kFoe
    ASSERT_TRUE(Open());
    const HFrame command = FrGetChild(window, kGmCmdChildCommand);
    ASSERT_TRUE(command);
    EXPECT_EQ(GmHeroCommandCell(command), kGmCmdCellDisabled) << "an outpost";
    Click(command);
    EXPECT_TRUE(Sent().empty());

    MsCliGetContext()->instanceType = 1;
    // Writing the instance type directly notifies no frame; the selection message is what makes
    // the button read its facts again.
    FrPostUi<UI_MSG_SELECTION_CHANGED>(nullptr);
    EXPECT_TRUE(FrIsEnabled(command));
    EXPECT_EQ(GmHeroCommandCell(command), kGmCmdCellCallOff);
    Click(command);
    EXPECT_EQ(Sent(), (std::vector<std::vector<uint32_t>>{{24, kHero, 0}}));

    // No server answers in this test, so the target is cleared by hand. The button must follow at
    // once, with no selection message or frame run in between.
    ChCliHeroSetValue(kHero, 0);
    EXPECT_EQ(GmHeroCommandCell(command), kGmCmdCellDisabled) << "nothing selected, no target";
}

TEST_F(GmCommander, AnnouncementShowsItsTextInAScrollingView) {
    const char16_t *text = TextEncodeId(823);
    const HFrame w = FrCreate(parent, 0, 25, AnnouncementProc, reinterpret_cast<uintptr_t>(text), nullptr);
    ASSERT_TRUE(w);
    EXPECT_TRUE(FrGetChild(w, 0)) << "the view";
    const HFrame empty = FrCreate(parent, 0, 26, AnnouncementProc, 0, nullptr);
    ASSERT_TRUE(empty) << "no text: an empty window, no crash";
    EXPECT_FALSE(FrGetChild(empty, 0));
    // A server text that is no encoded text (the hostile road's server sent
    // one) shows nothing rather than reach the decoder.
    const char16_t broken[] = {0xf8bc, 0xe8f7, 0x0058, 0xd228, u'O', u'W', 0};
    const HFrame bad = FrCreate(parent, 0, 27, AnnouncementProc, reinterpret_cast<uintptr_t>(broken), nullptr);
    ASSERT_TRUE(bad);
    EXPECT_FALSE(FrGetChild(bad, 0));
    // Runs a frame with all three windows alive, so the two without a view are processed as well
    // as created.
    Frame();
}

}  // namespace gm_commander_test
