// The template load window on the product skins' headless screen, driven
// through the window's pointer messages: choosing and loading a template
// (the requests as the loopback game server decodes them and the chat
// line), a double press on a greyed template, the party lock, the hero
// leaving.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Client/Acct/AcctCliApi.h"
#include "Client/Char/ChCliHero.h"
#include "Client/Party/PyCliApi.h"
#include "Client/Party/PyCliInt.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlSelect.h"
#include "Engine/Frame/FrPriv.h"
#include "Game/Templates/TemplatesApi.h"
#include "Platform/PlatWindow.h"
#include "TemplatesFixture.h"

namespace templates_load_test {

using namespace templates_test;

// Tests here save templates, open a load window, turn a template id into a screen point with
// RowCentre, and press there and on the Load button. What a load did is read from the requests
// gathered after StartWire and from this list, which ChatCatcher fills. Only messages on channel
// 10 are kept, and SetUp empties the list for each test. The party lock is state outside the
// window, so the test that raises it lowers it again before it ends.
std::vector<std::u16string> g_chat;
// SetUp registers its frame for the chat message. The text is copied into a string, so the tests
// do not depend on the message's own storage afterwards.
uintptr_t ChatCatcher(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == UI_MSG_CHAT_TEXT)
        if (const ChCliChatTextMsg *m = UiArg<UI_MSG_CHAT_TEXT>(value); m && m->channel == 10)
            g_chat.push_back(m->text);
    return FrDefProc(msg, value, out);
}

// The chat catcher and the window are both children of parent, so the catcher still listens after
// the window has closed itself.
class TemplatesLoadTest : public TemplatesFixture {
protected:
    void SetUp() override {
        PyCliModuleRegister();
        TemplatesFixture::SetUp();
        if (HasFatalFailure())
            return;
        parent = MakeParent();
        catcher = FrCreate(parent, 0, 2, ChatCatcher, 0, nullptr);
        FrRegisterMsg(catcher, UI_MSG_CHAT_TEXT);
        UseScratchFolder();
        World(0, 0, 0xFF, 0xFF, 1);
        ChCliProfessionSet(kOwnAgent, 3, 0, 0);
        Bar(kOwnAgent);
        MakeAttribRecord(kOwnAgent);
        g_chat.clear();
    }
    // A successful load closes the window by itself, so the handle may be stale here and is
    // checked before it is destroyed.
    void TearDown() override {
        if (window && FrIsValid(window))
            FrDestroy(window);
        Frame();
        TemplatesFixture::TearDown();
    }
    // The window gets the address of record as its creation parameter, so record is a member that
    // outlives this call. The frame id depends on the kind: 67 for kind 0 and 66 for kind 1. A
    // failed assertion leaves only this helper, not the test that called it.
    void Open(uint32_t kind, uint32_t agent) {
        record[0] = kind;
        record[1] = agent;
        window = FrCreate(parent, 0x20, 67 - kind, TemplatesLoadProc, reinterpret_cast<uintptr_t>(record), nullptr);
        ASSERT_NE(window, 0);
        Place(window, {50, 50}, {520, 560});
    }
    HFrame Child(uint32_t id) const { return FrGetChild(window, int32_t(id)); }
    HFrame Rows() const {
        return CtlViewGetContent(FrGetChild(Child(kTemplatesLoadList), kTemplatesListView));
    }
    // Asks the content frame for the row's rectangle by row id, which is 2 * id + 1 for a
    // template. Edges at 50 and 250 give 150 as the middle.
    FrPoint RowCentre(uint32_t templateId) const {
        float r[4] = {};
        CtlFrameListGetRowRect(Rows(), 2 * templateId + 1, r);
        return {(r[0] + r[2]) / 2, (r[1] + r[3]) / 2};
    }
    void Click(FrPoint at) {
        MoveTo(at.x, at.y);
        Press(at.x, at.y);
        Release(at.x, at.y);
    }
    void ClickFrame(HFrame f) {
        const float *r = FrLookup(f)->rect.frame;
        Click({(r[0] + r[2]) / 2, (r[1] + r[3]) / 2});
    }
    // Follows the platform's order for a double click: press, release, then the double-click
    // message in place of a second press, and a last release.
    void DoubleClick(FrPoint at) {
        Click(at);
        Mouse(kWmLButtonDblClk, 1, at.x, at.y);
        Release(at.x, at.y);
    }
    // Both conditions are needed, because a hidden button could still count as enabled.
    bool LoadEnabled() const { return FrIsVisible(Child(kTemplatesLoadLoad)) && FrIsEnabled(Child(kTemplatesLoadLoad)); }

    HFrame parent = 0, catcher = 0, window = 0;
    uint32_t record[2] = {};
};

TEST_F(TemplatesLoadTest, ChoosingAndLoadingSendsTheBuildAndSaysSoInTheChat) {
    SaveSkills(u"Fit", Skills(3, 0, 0));
    Open(kTemplateKindSkill, kOwnAgent);
    const uint32_t fit = Find(kAcctTemplateKindSkills, u"Fit");
    EXPECT_FALSE(LoadEnabled()) << "nothing chosen";
    Click(RowCentre(fit));
    ASSERT_TRUE(LoadEnabled());
    EXPECT_NE(FrGetChild(Child(kTemplatesLoadSummary), kTemplatesSummarySkillPane), 0) << "the summary shows it";
    // Capturing starts after the choice, so only requests caused by the Load button are counted.
    StartWire();
    ClickFrame(Child(kTemplatesLoadLoad));
    const std::vector<std::vector<uint32_t>> sent = Wire();
    // One skill load makes two requests, and their order is checked too: the first word is 16,
    // then 99.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0][0], 16u);
    EXPECT_EQ(sent[1][0], 99u);
    // The range takes words 3 and 4 of the second request, the end being exclusive. Both must be
    // the first skill of the saved build.
    EXPECT_EQ((std::vector<uint32_t>(sent[1].begin() + 3, sent[1].begin() + 5)),
              (std::vector<uint32_t>{kFirstSkill, kFirstSkill}));
    ASSERT_EQ(g_chat.size(), 1u);
    // The chat text is compared in its encoded form, so the parameters must match by number as
    // well as by value: 10 the agent, 11 the kind and 9 the template. An agent without a name is
    // written as text 3.
    EXPECT_EQ(g_chat[0], std::u16string(TextEncodeIdParams(50524, {{10, ChCliAgentGetName(kOwnAgent)
                                                                             ? ChCliAgentGetName(kOwnAgent)
                                                                             : TextEncodeId(3)},
                                                                   {11, TemplatesKindName(0, 0)},
                                                                   {9, u"Fit"}})));
    // Closing may take some frames, so the test runs frames until the handle is no longer valid.
    EXPECT_TRUE(FramesUntil([&] { return !FrIsValid(window); })) << "the window closes after a load";
}

TEST_F(TemplatesLoadTest, TheSummarySitsOverTheButtonsAndTheListKeepsItsLeastHeight) {
    SaveSkills(u"Fit", Skills(3, 0, 0));
    Open(kTemplateKindSkill, kOwnAgent);
    Click(RowCentre(Find(kAcctTemplateKindSkills, u"Fit")));
    Frame();
    // Returns a pointer into the frame's own rectangle, in the order left, lower, right, upper. It
    // is used only after the frame above has laid out the window.
    auto rect = [&](uint32_t id) { return FrLookup(Child(id))->rect.frame; };
    const float *close = rect(kTemplatesLoadClose), *reload = rect(kTemplatesLoadReload), *load = rect(kTemplatesLoadLoad);
    const float *summary = rect(kTemplatesLoadSummary), *list = rect(kTemplatesLoadList);
    EXPECT_GE(close[2] - close[0], 100.0f);
    EXPECT_NEAR(load[2], close[0], 0.01f) << "Load left of Close, both on the right";
    EXPECT_LT(reload[0], load[0]) << "reload on the left";
    // The tallest button counts, since the three need not have equal heights. Heights grow upwards
    // here, so the summary begins 1 above the buttons and the list 3 above the summary.
    const float buttons = std::max({close[3] - close[1], load[3] - load[1], reload[3] - reload[1]});
    EXPECT_NEAR(summary[1], close[1] + buttons + 1, 0.01f);
    EXPECT_NEAR(list[1], summary[3] + 3, 0.01f);
    // The least height adds up these parts plus 120 for the list. Buttons of 24 and a summary of
    // 100 would give 24 + 1 + 100 + 3 + 120 = 248.
    EXPECT_EQ(FrGetMinSize(window).h, int32_t(std::lround(buttons + 1 + (summary[3] - summary[1]) + 3 + 120)));
}

TEST_F(TemplatesLoadTest, ADoublePressOnAGreyedTemplateLoadsNothing) {
    SaveSkills(u"Other", Skills(5, 0, 0));
    Open(kTemplateKindSkill, kOwnAgent);
    const uint32_t other = Find(kAcctTemplateKindSkills, u"Other");
    // Started before the double press, so a request sent by either of its clicks would be seen.
    StartWire();
    DoubleClick(RowCentre(other));
    EXPECT_FALSE(LoadEnabled());
    EXPECT_TRUE(FrHasTip(Child(kTemplatesLoadLoad))) << "the profession mismatch as the button's tip";
    EXPECT_TRUE(Wire().empty());
    EXPECT_TRUE(g_chat.empty());
    EXPECT_TRUE(FrIsValid(window));
}

TEST_F(TemplatesLoadTest, APartyLockStopsSkillLoadingWithoutATipButNotEquipment) {
    SaveSkills(u"Fit", Skills(3, 0, 0));
    FixtureTables();
    AcctEquipmentTemplate gear{};
    gear.itemCount = 1;
    gear.items[0] = {2, 1, 0, {0, 0, 0}, 0};
    SaveEquip(u"Armour", gear);
    // Raised before the window opens, so the window has to read the lock at creation and not only
    // follow later changes.
    PyCliLockRaise();
    Open(kTemplateKindSkill, kOwnAgent);
    const uint32_t fit = Find(kAcctTemplateKindSkills, u"Fit");
    Click(RowCentre(fit));
    EXPECT_FALSE(LoadEnabled());
    EXPECT_FALSE(FrHasTip(Child(kTemplatesLoadLoad)));
    // Nothing is clicked again: the chosen template stays, and the lock's change alone must enable
    // the button.
    PyCliLockLower();
    EXPECT_TRUE(LoadEnabled()) << "the lock's change updates the button";
    PyCliLockRaise();
    EXPECT_FALSE(LoadEnabled());
    // The lock is still raised while the equipment window opens, which is what shows that it does
    // not apply to that kind.
    FrDestroy(window);
    Open(kTemplateKindEquip, kOwnAgent);
    Click(RowCentre(Find(kAcctTemplateKindEquipment, u"Armour")));
    EXPECT_TRUE(LoadEnabled());
    StartWire();
    ClickFrame(Child(kTemplatesLoadLoad));
    // The whole equipment load is a single request, compared word for word.
    EXPECT_EQ(Wire(), (std::vector<std::vector<uint32_t>>{{140, kOwnInventory, 1, 0, 0, 0, 0, 2, 255}}));
    PyCliLockLower();
}

TEST_F(TemplatesLoadTest, AHeroLeavingShowsTheWarningAndKeepsLoadDisabled) {
    Hero();
    // The hero has profession 5, so "HeroBuild" fits and "Mine" is greyed, the reverse of what
    // holds for the own agent.
    ChCliProfessionSet(kHeroAgent, 5, 0, 0);
    SaveSkills(u"HeroBuild", Skills(5, 0, 0));
    SaveSkills(u"Mine", Skills(3, 0, 0));
    Open(kTemplateKindSkill, kHeroAgent);
    const uint32_t fits = Find(kAcctTemplateKindSkills, u"HeroBuild"), greyed = Find(kAcctTemplateKindSkills, u"Mine");
    uint32_t unfit = 0;
    FrSendMsg(FrGetChild(Rows(), int32_t(2 * greyed + 1)), kTemplatesRowMsgValue, 0, &unfit);
    EXPECT_EQ(unfit, 1u);
    Click(RowCentre(fits));
    EXPECT_TRUE(LoadEnabled());
    ActiveHero gone{};
    gone.agentId = kHeroAgent;
    gone.heroId = kHeroId;
    FrPostUi<UI_MSG_HERO_DEACTIVATED>(&gone);
    Frame();
    const HFrame warning = Child(kTemplatesLoadWarning);
    ASSERT_NE(warning, 0);
    CArray<char16_t> text;
    CtlTextGetRawText(warning, &text);
    // The text must not be empty before its first characters are read for the text id.
    ASSERT_GT(text.count, 0u);
    EXPECT_EQ(TextIdOfHead(text.data), 54099u);
    // The choice made above was loadable a moment ago; without the agent it no longer is.
    EXPECT_FALSE(LoadEnabled());
    FrSendMsg(FrGetChild(Rows(), int32_t(2 * greyed + 1)), kTemplatesRowMsgValue, 0, &unfit);
    // unfit still held 1 from the first read, so the 0 must have been written by the row.
    EXPECT_EQ(unfit, 0u) << "without an agent nothing is greyed";
}

}  // namespace templates_load_test
