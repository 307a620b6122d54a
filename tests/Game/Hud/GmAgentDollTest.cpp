// The agent doll window: its display flags against a python model (the
// instance types, the map-flag rule, the emblem override), the drops it
// takes, and the window itself headless: binding 0 hides the view and
// clears its tip, binding the same agent twice does nothing the second
// time, the view's clicks reach the parent as code 8; a character the
// character client keeps an appearance record for is shown from it.
#include <array>
#include <sstream>
#include <string>
#include <vector>

#include "Client/Char/ChCliFakeWorld.h"
#include "Client/Char/ChCliMsg.h"
#include "Client/Char/CharData.h"
#include "Game/Hud/GmAgentDollApi.h"
#include "Game/Hud/GmDollApi.h"
#include "Ui/Controls/UiTipApi.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"
#include "Ui/Controls/UiSkinFixture.h"

namespace gm_agent_doll_test {

TEST(GmAgentDollRules, DisplayFlagsMatchTheModel) {
    const CommandRun run =
        RunCommand(std::string(VdSystemPython()) + " " + VdSourcePath("/tests/Game/Hud/gm_agent_doll_model.py"));
    ASSERT_EQ(run.status, 0) << run.output;
    std::istringstream lines(run.output);
    size_t cases = 0;
    for (std::string line; std::getline(lines, line); ++cases) {
        std::istringstream in(line);
        uint32_t controlled, p, t, m, o, want;
        in >> controlled >> p >> t >> m >> o >> want;
        EXPECT_EQ(GmAgentDollDisplayFlags(controlled != 0, p, t, m, o != 0), want) << line;
    }
    EXPECT_EQ(cases, 300u);
}

TEST(GmAgentDollRules, DropsTakeGoldWithRoomAndNoArmourOnAHero) {
    // kind, agent, controlled, withdraw limit, inventory, usable, armour, hero -> answer
    const struct {
        GmAgentDollDrop drop;
        uint32_t answer;
        const char *what;
    } cases[] = {
        {{4, 1, true, 500, 0, false, false, false}, 5, "gold on the own doll with room"},
        {{4, 1, true, 0, 0, false, false, false}, 0, "no room to withdraw"},
        {{4, 9, false, 500, 0, false, false, false}, 0, "gold on another's doll"},
        {{5, 9, false, 0, 3, true, false, true}, 6, "a weapon on a hero"},
        {{5, 9, false, 0, 3, true, true, true}, 0, "armour on a hero"},
        {{5, 1, true, 0, 2, true, true, false}, 6, "armour on the own character"},
        {{5, 0, false, 0, 2, true, false, false}, 0, "no agent"},
        {{5, 9, false, 0, 0, true, false, false}, 0, "no inventory"},
        {{5, 1, true, 0, 2, false, false, false}, 0, "an unusable type"},
        {{3, 1, true, 500, 2, true, false, false}, 0, "another drag kind"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(GmAgentDollDropAnswer(c.drop), c.answer) << c.what;
}

std::vector<uint32_t> g_codes;
uintptr_t ParentProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgNotifyChild)
        g_codes.push_back(UiArg<kFrMsgNotifyChild>(value)->code);
    return FrDefProc(msg, value, out);
}

class GmAgentDollFrame : public UiSkinFixture {
protected:
    void SetUp() override {
        ChCliModuleRegister();
        UiSkinFixture::SetUp();
        if (HasFatalFailure())
            return;
        context = PropContextCreate(kPropInteractive);
        PropSetContext(context);
        g_chFake = &chFake;
        chWorld = ChFakeTable();
        ChCliGetContext()->world = &chWorld;
        g_codes.clear();
    }
    void TearDown() override {
        Frame();
        g_chFake = nullptr;
        if (context) {
            PropSetContext(nullptr);
            PropContextDestroy(context);
        }
        UiSkinFixture::TearDown();
    }
    CPropContext *context = nullptr;
    ChFakeWorld chFake;
    ChCliWorld chWorld{};
};

TEST_F(GmAgentDollFrame, BindingZeroHidesTheViewAndTheSameAgentTwiceDoesNothing) {
    const HFrame parent = MakeParent(ParentProc);
    const HFrame doll = FrCreate(parent, 0, 3, GmAgentDollProc, 0, u"Doll");
    ASSERT_TRUE(doll);
    Place(doll, {10, 10}, {100, 150});
    const HFrame view = FrGetChild(doll, kGmAgentDollView);
    ASSERT_TRUE(view);
    EXPECT_EQ(FrGetChild(doll, kGmAgentDollHighlight), HFrame(0)) << "made on first use";

    FrSendMsg(doll, kGmAgentDollMsgAgent, 77, nullptr);
    EXPECT_TRUE(FrIsVisible(view));
    FrShow(view, 0);
    FrSendMsg(doll, kGmAgentDollMsgAgent, 77, nullptr);
    EXPECT_FALSE(FrIsVisible(view)) << "the same agent again changes nothing";

    FrSendMsg(doll, kGmAgentDollMsgAgent, 78, nullptr);
    EXPECT_TRUE(FrIsVisible(view));
    static const char16_t kName[] = u"Koss";
    FrSetTip(view, 0, UiTipProcText, kName, sizeof kName);
    FrSendMsg(doll, kGmAgentDollMsgAgent, 0, nullptr);
    EXPECT_FALSE(FrIsVisible(view)) << "bound to none";
    EXPECT_FALSE(FrHasTip(view));

    FrSendMsg(doll, kGmAgentDollMsgHover, 1, nullptr);
    EXPECT_TRUE(FrGetChild(doll, kGmAgentDollHighlight));

    FrNotifyParent(view, kGmDollNotifyPress, 0, nullptr);
    FrNotifyParent(view, kGmDollNotifyHover, 1, nullptr);
    EXPECT_EQ(std::vector<uint32_t>(g_codes.end() - 2, g_codes.end()),
              (std::vector<uint32_t>{kGmAgentDollNotifyPress, kGmAgentDollNotifyHover}));
    FrDestroy(parent);
}

// The doll messages a frame hears, with their records' words.
struct HeardMsg {
    uint32_t id;
    std::vector<uintptr_t> words;
    bool operator==(const HeardMsg &) const = default;
};
std::vector<HeardMsg> g_heard;
uintptr_t SpyProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kGmDollMsgShow)
        g_heard.push_back({msg->id, {value}});
    if (msg->id == kGmDollMsgAppearance)
        g_heard.push_back({msg->id, {value}});
    if (msg->id == kGmDollMsgItemModel) {
        const auto *r = reinterpret_cast<const GmDollItemModelRecord *>(value);
        g_heard.push_back({msg->id, {r->itemModel, r->flag, r->dye}});
    }
    return FrDefProc(msg, value, out);
}

// The server's statistics 0 (the appearance), 14 (a visible item: model in
// the low half, colouring in the high half) and 15 (its second value).
void GiveRecord(uint32_t agent, uint32_t appearance, const std::vector<std::array<uint32_t, 3>> &items) {
    ChCliOnMsga0(0, agent, 0, appearance);
    for (uint32_t i = 0; i < items.size(); ++i) {
        ChCliOnMsga0(14, agent, i, items[i][0] | items[i][1] << 16);
        ChCliOnMsga0(15, agent, i, items[i][2]);
    }
}

TEST_F(GmAgentDollFrame, ACharacterWithAnAppearanceRecordIsShownFromIt) {
    const HFrame parent = MakeParent();
    const HFrame spy = FrCreate(parent, 0, 9, SpyProc, 0, nullptr);
    g_heard.clear();
    EXPECT_EQ(GmDollShowAgentRecord(spy, 40), 0u) << "no record";
    EXPECT_TRUE(g_heard.empty());

    // Items 0 and 3 worn; 1 has only a second value, 2 only a colouring;
    // neither has a model, so neither is sent.
    const uint32_t look = CharAppearanceEncodeField(3, 4) | CharAppearanceEncodeField(0, 9);
    GiveRecord(40, look, {{120, 3, 77}, {0, 0, 5}, {0, 9, 0}, {3802, 0xFFFF, 1}});
    ASSERT_EQ(GmDollShowAgentRecord(spy, 40), 1u);
    EXPECT_EQ(g_heard, (std::vector<HeardMsg>{{kGmDollMsgShow, {0}},
                                              {kGmDollMsgAppearance, {look}},
                                              {kGmDollMsgItemModel, {120, 3, 77}},
                                              {kGmDollMsgItemModel, {3802, 0xFFFF, 1}}}));

    // The agent doll shows the record in its view.
    const HFrame doll = FrCreate(parent, 0, 3, GmAgentDollProc, 0, u"Doll");
    Place(doll, {10, 10}, {100, 150});
    FrSendMsg(doll, kGmAgentDollMsgAgent, 41, nullptr);
    EXPECT_EQ(GmDollGetAppearance(FrGetChild(doll, kGmAgentDollView)), 0u) << "no record, no model of its own";
    FrSendMsg(doll, kGmAgentDollMsgAgent, 40, nullptr);
    EXPECT_EQ(GmDollGetAppearance(FrGetChild(doll, kGmAgentDollView)), look);
    FrDestroy(parent);
}

}  // namespace gm_agent_doll_test
