// The party panel over the mission and party clients: which page it makes,
// its captions and tints while watching, in a team instance (with the own
// party known late) and on a random tint, and the redirect popup's button
// and its gate.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Client/Mission/MsCliMsg.h"
#include "Client/Mission/MsCliTeamApi.h"
#include "Client/Party/PyCliApi.h"
#include "Const/ConstApi.h"
#include "Const/ConstTestRows.h"
#include "Engine/Controls/CtlApi.h"
#include "Game/Party/PtApi.h"
#include "Game/Party/PtFixture.h"
#include "Ui/Controls/UiCtlSkinApi.h"

namespace pt_panel_test {

// Map() supplies a mission row under this number and makes it the current map, so a test changes
// the map's rules by supplying the row again.
constexpr uint32_t kMap = 12;
// 190 is 0xBE, so this is 0xBE000000: the alpha byte Team() puts into every tint it expects.
constexpr uint32_t kAlpha = 190u << 24;
constexpr uint32_t kStateObserving = 0x10;
// TintSpy is a plain function with no object of its own, so it reaches the running test's vector
// through this pointer. While it is null, tints pass by unrecorded.
std::vector<uint32_t> *g_tints = nullptr;

// Sits above the dialog chrome and hears every tint the panel sends.
uintptr_t TintSpy(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == UI_DLG_MSG_SET_TINT && g_tints)
        if (const uint32_t *colour = UiArg<UI_DLG_MSG_SET_TINT>(value))
            g_tints->push_back(*colour);
    // The message goes on after it is recorded, so the spy listens without taking the tint from
    // the procedures beneath it.
    return FrDefProc(msg, value, out);
}

// The tint expected for a team group: the low 24 bits of the group's colour under kAlpha. A table
// colour of 0xFF102030 would give 0xBE102030, so the table's own alpha never counts.
uint32_t Team(uint32_t group) {
    uint32_t colour = 0;
    ConstTeamGetColor(&colour, group);
    return (colour & 0xFFFFFF) | kAlpha;
}

// Null becomes an empty string, so a missing caption can be compared without being dereferenced;
// it then equals an empty one.
std::u16string Str(const char16_t *s) {
    return s ? std::u16string(s) : std::u16string();
}
constexpr uint32_t kPanelKey = 10;
void BindPanelKey() {
    uint32_t map[kFrKeyCount] = {};
    map[kPanelKey] = 191;
    FrSetKeyMap(kFrKeyCount, map);
}

class PtPanel : public PtFixture {
protected:
    void SetUp() override {
        PtFixture::SetUp();
        // The early return leaves parent at 0, which TearDown checks before it destroys anything.
        if (HasFatalFailure())
            return;
        g_tints = &tints;
        parent = MakeParent();
        Map(0);
    }
    void TearDown() override {
        // The frames go first, while the mission row, the spy's vector and the base fixture are
        // still in place for whatever they do on the way out.
        if (parent)
            FrDestroy(parent);
        ConstClearTestRowsForTest();
        g_tints = nullptr;
        PtFixture::TearDown();
    }
    // The default party size of 8 is the second number that the formation captions below expect.
    static void Map(uint32_t flags, uint32_t partySize = 8) {
        MissionDef d{};
        d.flags = flags;
        d.partySize = partySize;
        d.parentMap = kConstMissionCount;
        ConstSupplyMissionForTest(kMap, d);
        MsCliGetContext()->mapId = kMap;
    }
    // Team entries 1..count, entry i of group groups[i - 1].
    static void Teams(std::initializer_list<uint32_t> groups) {
        // The reset makes a call replace the earlier teams instead of adding to them.
        MsCliTeamReset(MsCliGetContext());
        uint32_t i = 0;
        for (const uint32_t group : groups) {
            // Counting before use makes the entries start at 1: Teams({5, 6, 2}) gives entry 3 the
            // group 2.
            ++i;
            MsCliOnMsg1af(i, 100 + i, kMsnTeamPlayer, group, 0, u"Team");
        }
    }
    HFrame Panel() {
        const HFrame panel = Place(FrCreate(parent, 32, 89, PtFrameProc, 0, nullptr), {10, 10}, {240, 300});
        // The spy is pushed once creation is over, so a tint sent while the panel is being made is
        // not in tints. Tests that expect an empty vector, or a first entry, depend on this.
        FrPushProc(panel, TintSpy, 0);
        return panel;
    }
    static std::u16string Caption(HFrame panel) { return Str(PtPanelCaption(panel)); }

    std::vector<uint32_t> tints;
    HFrame parent = 0;
};

TEST_F(PtPanel, ThePageFollowsWherePlayerIs) {
    // Observing decides before the instance type does: both cases with observing set expect the
    // observe page. The context is set before the panel is made, and each case gets a new panel.
    struct Case {
        uint32_t instance, observing, page;
    } const cases[] = {
        {0, 0, kPtPanelFormation},
        {1, 0, kPtPanelRoster},
        {1, 1, kPtPanelObserve},
        {0, 1, kPtPanelObserve},
    };
    Teams({1, 2});
    for (const Case &c : cases) {
        MsCliGetContext()->instanceType = c.instance;
        MsCliGetContext()->missionState = c.observing ? kStateObserving : 0;
        const HFrame panel = Panel();
        EXPECT_TRUE(FrHasProc(panel, UiCtlDlgProc));
        // Checking all three ids proves that the expected page exists and that the other two were
        // not made beside it.
        for (const uint32_t id : {kPtPanelRoster, kPtPanelFormation, kPtPanelObserve})
            EXPECT_EQ(FrGetChild(panel, id) != 0, id == c.page) << c.instance << "/" << c.observing << ": " << id;
        // If nothing answered, 99 would stay and fail the comparisons with 1 and 0.
        uint32_t state = 99;
        FrSendMsg(panel, kPtPanelState, 0, &state);
        if (c.page == kPtPanelObserve)
            EXPECT_EQ(state, 1u);
        else if (c.page == kPtPanelRoster)
            EXPECT_EQ(state, 0u);
        else
            EXPECT_EQ(state, uint32_t(kPtFormationPagePlain)) << "the formation page answers";
        FrDestroy(panel);
    }
}

TEST_F(PtPanel, WatchingItTakesTheShownTeamsCaptionAndColour) {
    MsCliGetContext()->instanceType = 1;
    MsCliGetContext()->missionState = kStateObserving;
    // Team 1 has group 3 and team 2 has group 0, which gives one tinted and one untinted team to
    // switch between.
    Teams({3, 0});
    const HFrame panel = Panel();
    const HFrame page = FrGetChild(panel, kPtPanelObserve);
    EXPECT_EQ(FrGetUserData(page), 1u) << "the page reported its first team";
    EXPECT_EQ(Caption(panel), Str(PtTeamCaption(1)));

    FrSendMsg(panel, kPtPanelShowTeam, UiWord<kPtPanelShowTeam>(2), nullptr);
    EXPECT_EQ(FrGetUserData(page), 2u);
    // Guards back(), which must not be called on an empty vector.
    ASSERT_FALSE(tints.empty());
    EXPECT_EQ(tints.back(), 0u) << "a team without a group clears the tint";
    FrSendMsg(panel, kPtPanelShowTeam, UiWord<kPtPanelShowTeam>(1), nullptr);
    EXPECT_EQ(tints.back(), Team(3));
    EXPECT_EQ(PtPanelTeamTint(1), Team(3));
    EXPECT_EQ(PtPanelTeamTint(0), 0u);
}

TEST_F(PtPanel, ATeamInstanceTintsFromTheOwnPartyOnceItIsKnown) {
    MsCliGetContext()->instanceType = 1;
    Teams({5, 6, 2});
    // The server names the own party after the map: nothing to tint yet.
    PyCliGetContext()->parties.own = nullptr;
    // The key is bound before the panel is made and asked for its caption, and the name check
    // below reads the same binding.
    BindPanelKey();
    const HFrame panel = Panel();
    ASSERT_NE(FrGetChild(panel, kPtPanelRoster), 0u);
    EXPECT_EQ(Caption(panel), Str(TextEncodeId(1207)));
    EXPECT_EQ(Str(PtPanelKeyName()), Str(ConstKeyGetName(kPanelKey))) << "the panel's key";
    EXPECT_TRUE(tints.empty());
    PyCliOnMsg1b4(kPtParty, 1);
    ASSERT_FALSE(tints.empty());
    // The groups were given as {5, 6, 2}, so entry 3 has group 2 and the colour is Team(2), not
    // Team(3).
    EXPECT_EQ(tints.back(), Team(2)) << "party 3 is team entry 3";

    // A random team colour, colour numbers 1..8.
    RandomSetSeeds(7, 9);
    std::vector<uint32_t> allowed;
    for (uint32_t g = 1; g <= 8; ++g)
        allowed.push_back(Team(g));
    for (int i = 0; i < 8; ++i) {
        // Emptying the vector for each round lets the size check prove that one request sends
        // exactly one tint.
        tints.clear();
        FrSendUiMsg(UI_MSG_PARTY_TINT_RANDOM, 0, nullptr);
        ASSERT_EQ(tints.size(), 1u);
        EXPECT_NE(std::find(allowed.begin(), allowed.end(), tints[0]), allowed.end()) << std::hex << tints[0];
    }
}

TEST_F(PtPanel, TheFormationCaptionCountsTheOwnPartyOnly) {
    MsCliGetContext()->instanceType = 0;
    BindPanelKey();
    const HFrame panel = Panel();
    // Parameter 1 is the number of members and parameter 2 the map's party size: 2 of 8 here, and
    // 3 of 8 once the hero has joined, since heroes count.
    const std::u16string two = Str(TextEncodeIdParams(52068, {{1, 2}, {2, 8}}));
    EXPECT_EQ(Caption(panel), two);
    PyCliOnMsg1c4(kPtParty, kPtOwn, 30, 1, 0);  // a hero joins the own party
    EXPECT_EQ(Caption(panel), Str(TextEncodeIdParams(52068, {{1, 3}, {2, 8}})));
    FrSize size{};
    FrGetRects(panel, nullptr, &size, nullptr, nullptr);
    EXPECT_GE(size.w, 200.0f) << "fitted to the page, at least 200 wide";
}

TEST_F(PtPanel, AMapWithoutPartiesGetsThePlainSmallPanel) {
    // Replaces the row SetUp supplied for the same map; this has to happen before the panel is
    // made.
    Map(0x80000);
    MsCliGetContext()->instanceType = 0;
    const HFrame panel = Panel();
    EXPECT_EQ(Caption(panel), Str(TextEncodeId(1207)));
    uint32_t state = 0;
    FrSendMsg(panel, kPtPanelState, 0, &state);
    EXPECT_EQ(state, uint32_t(kPtFormationPageNoParty));
    EXPECT_EQ(FrGetChild(FrGetChild(panel, kPtPanelFormation), kPtFormationMembers), 0u);
}

class PtRedirect : public PtFixture {};

TEST_F(PtRedirect, OnlyTheLeaderTakesTheOfferAndOnlyOnce) {
    const HFrame parent = MakeParent();
    // The player starts as a plain member, so the popup shows while its button stays hidden until
    // leadership changes.
    PyCliOnMsg1b4(kPtParty, 0);  // a member
    const HFrame popup = Place(FrCreate(parent, 0, 90, PtRedirectProc, 0, nullptr), {10, 10}, {200, 80});
    const HFrame button = FrGetChild(popup, kPtRedirectButton);
    EXPECT_FALSE(FrIsVisible(button));
    EXPECT_TRUE(FrIsVisible(popup));

    PyCliOnMsg1cc(1);  // the player now leads
    EXPECT_TRUE(FrIsVisible(button));
    auto click = [&] {
        // Clearing first means the returned list holds only what this click sent, one inner list
        // per message.
        pyFake.sent.clear();
        FrNotifyParent(button, kCtlNotifyClicked, 0, nullptr);
        return pyFake.sent;
    };
    EXPECT_EQ(click(), (std::vector<std::vector<uint32_t>>{})) << "no offer yet";
    PyCliOnMsg1da();  // the server offers the redirect
    EXPECT_EQ(click(), (std::vector<std::vector<uint32_t>>{{174}}));
    EXPECT_EQ(click(), (std::vector<std::vector<uint32_t>>{})) << "a request is pending";
    // This fixture has no TearDown of its own to destroy the parent, so the test does it.
    FrDestroy(parent);
}

}  // namespace pt_panel_test
