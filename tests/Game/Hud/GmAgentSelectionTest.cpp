// The agent selection panel: the backing colour's rule as a table, and on
// the software device the panel hidden without a target (even with a
// second marker), shown with the status panel bound to the selected agent,
// and the clear button clicking the target away.
#include <vector>

#include "Base/rtl/Prop.h"
#include "Client/Mission/MsnApi.h"
#include "Engine/Agent/AgApi.h"
#include "Game/Hud/GmAgentSelectionApi.h"
#include "Ui/Controls/UiSkinFixture.h"

namespace gm_selection_test {

// Checks the backing colour as a pure function of a facts record, then drives the real panel
// through a fake selection. The fixture's service table reads and writes a Selection through
// g_sel, so a test changes the selection by writing to sel. Changed() must follow such a write,
// because it posts the message that makes the panel look at the services again. Results are read
// back from the frames: child visibility, rectangles, and the list of setTarget calls.
TEST(GmAgentSelectionRules, TheBackingTakesTheRelationColourOnlyForATintedLivingCharacter) {
    // The expected tint keeps the colour bits and replaces the alpha: 0xFFC02020 becomes
    // 0x80C02020, alpha 128.
    constexpr uint32_t kRed = 0xFFC02020, kTinted = 0x80C02020;
    // The base record passes every condition of the rule, so a case that expects 0 shows that the
    // fact it changed is enough to remove the backing.
    const GmSelectionFacts base{1, 1, 219, 0, 0, 0x12345678, kRed};
    struct Case {
        const char *what;
        GmSelectionFacts facts;
        uint32_t want;
    };
    // Each case edits its own copy of base, so one case's change cannot leak into the next.
    auto with = [&](auto change) {
        GmSelectionFacts f = base;
        change(f);
        return f;
    };
    // The two 0x20000 rows differ just in charMode: mode 2 removes the backing and mode 3 keeps
    // it. 0x1FFFF sets all the bits below 0x20000, which shows that none of those counts.
    const Case cases[] = {
        {"a living character in an explorable instance", base, kTinted},
        {"an instance of type 0", with([](GmSelectionFacts &f) { f.instanceType = 0; }), 0},
        {"no valid avatar", with([](GmSelectionFacts &f) { f.valid = 0; }), 0},
        {"a gadget", with([](GmSelectionFacts &f) { f.agentType = 512; }), 0},
        {"tag 0x6E6F6E63", with([](GmSelectionFacts &f) { f.kindTag = 0x6E6F6E63; }), 0},
        {"tag 0x6E6F6E6E", with([](GmSelectionFacts &f) { f.kindTag = 0x6E6F6E6E; }), 0},
        {"map flag 0x20000 in mode 2", with([](GmSelectionFacts &f) { f.mapFlags = 0x20000, f.charMode = 2; }), 0},
        {"map flag 0x20000 in mode 3", with([](GmSelectionFacts &f) { f.mapFlags = 0x20000, f.charMode = 3; }),
         kTinted},
        {"other map flags", with([](GmSelectionFacts &f) { f.mapFlags = 0x1FFFF; }), kTinted},
        {"a translucent relation colour gets alpha 128 too",
         with([](GmSelectionFacts &f) { f.markerColour = 0x10C02020; }), kTinted},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GmAgentSelectionBacking(c.facts), c.want) << c.what;
}

struct Selection {
    uint32_t selected = 0, target = 0;
    std::vector<uint32_t> setTargets;
};
// The service callbacks are plain function pointers and cannot capture the fixture, so they reach
// its Selection through this pointer. It is set before the services are installed and cleared
// after they are removed.
Selection *g_sel = nullptr;

class GmAgentSelection : public UiSkinFixture {
protected:
    void SetUp() override {
        AgModuleRegister();
        MsCliModuleRegister();
        UiSkinFixture::SetUp();
        // A fatal failure in the base set-up leaves context and parent empty. TearDown still runs
        // then, which is why it tests both before using them.
        if (HasFatalFailure())
            return;
        context = PropContextCreate(kPropInteractive);
        PropSetContext(context);
        g_sel = &sel;
        static constexpr GmAgentSelectionServices kServices = {
            .selectedAgent = [] { return g_sel->selected; },
            .target = [] { return g_sel->target; },
            .setTarget =
                [](uint32_t agent) {
                    // The call is logged and then applied to both fields, so clearing with 0
                    // leaves neither a target nor a selected agent. No message is posted from
                    // here.
                    g_sel->setTargets.push_back(agent);
                    g_sel->target = agent;
                    g_sel->selected = agent;
                },
            .agentValid = [](uint32_t) { return 1u; },
            .agentType = [](uint32_t) { return 219u; },
            .charMode = nullptr,
            .markerColour = nullptr,
            .kindTag = nullptr,
        };
        GmAgentSelectionSetServices(&kServices);
        parent = MakeParent();
        // The panel is created while sel is still all zero, which the first check of the
        // visibility test depends on.
        panel = FrCreate(parent, 0, 111, GmAgentSelectionProc, 0, nullptr);
        Place(panel, {300, 500}, {300, 60});
    }
    void TearDown() override {
        if (parent)
            FrDestroy(parent);
        // One frame runs after the destruction while the services and g_sel are still in place;
        // they are withdrawn afterwards.
        Frame();
        GmAgentSelectionSetServices(nullptr);
        g_sel = nullptr;
        if (context) {
            PropSetContext(nullptr);
            PropContextDestroy(context);
        }
        UiSkinFixture::TearDown();
    }
    void Changed() {
        // The payload is all zeros, so the panel can learn the new selection just from the
        // services, not from the message.
        const uint32_t words[6] = {};
        FrPostUi<UI_MSG_SELECTION_CHANGED>(words);
        Frame();
        Frame();
    }
    bool Shown(uint32_t child) const { return FrIsVisible(FrGetChild(panel, int32_t(child))) != 0; }

    Selection sel;
    CPropContext *context = nullptr;
    HFrame parent = 0, panel = 0;
};

TEST_F(GmAgentSelection, HiddenWithoutATargetEvenWithASecondMarkerAndShownWithOne) {
    EXPECT_FALSE(Shown(kGmSelectionStatus)) << "nothing selected at creation";
    // Selected without target is the state a second marker gives. It must not open the panel, so
    // visibility has to follow the target and not the selected agent.
    sel.selected = 42;  // the second marker's agent
    Changed();
    for (uint32_t child : {kGmSelectionStatus, kGmSelectionBacking, kGmSelectionClear})
        EXPECT_FALSE(Shown(child)) << "child " << child << " without a target";
    sel.target = 42;
    Changed();
    for (uint32_t child : {kGmSelectionStatus, kGmSelectionBacking, kGmSelectionClear})
        EXPECT_TRUE(Shown(child)) << "child " << child << " with a target";
    // The button at the right inside the insets, 16 x 16; the status panel
    // fills the rest.
    const float *b = FrLookup(FrGetChild(panel, kGmSelectionClear))->rect.frame;
    EXPECT_NEAR(b[2] - b[0], 16, 0.01f);
    EXPECT_NEAR(b[3] - b[1], 16, 0.01f);
    // The panel starts at x 300, is 300 wide and has an inset of 7, so the button's right edge is
    // at 593 and the status panel's left edge below is at 307.
    EXPECT_NEAR(b[2], 300 + 300 - 7, 0.01f);
    const float *s = FrLookup(FrGetChild(panel, kGmSelectionStatus))->rect.frame;
    EXPECT_NEAR(s[0], 300 + 7, 0.01f);
    EXPECT_LE(s[2], b[0] + 0.01f);
}

TEST_F(GmAgentSelection, TheClearButtonClearsTheTargetAndThePanelHides) {
    sel.selected = sel.target = 42;
    Changed();
    // The rectangle is read after Changed() has shown the panel, and its centre is copied into x
    // and y before the click.
    const float *b = FrLookup(FrGetChild(panel, kGmSelectionClear))->rect.frame;
    const float x = (b[0] + b[2]) / 2, y = (b[1] + b[3]) / 2;
    MoveTo(x, y);
    Press(x, y);
    Release(x, y);
    // The expected vector holds one element of value 0: exactly one setTarget call, with agent 0.
    EXPECT_EQ(sel.setTargets, std::vector<uint32_t>{0});
    // The fake setTarget changes the selection silently, so the message has to be posted by hand
    // before the panel can hide.
    Changed();
    EXPECT_FALSE(Shown(kGmSelectionStatus));
}

}  // namespace gm_selection_test
