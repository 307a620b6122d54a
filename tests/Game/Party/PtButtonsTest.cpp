// The party buttons over the landed party and character clients: which
// the own player sees, may press and is told, and the requests each click
// sends, read back from the two clients' send seams.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Client/Char/ChCliHero.h"
#include "Client/Msg/CharMsg.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Frame/FrPriv.h"
#include "Game/Party/PtApi.h"
#include "Game/Party/PtFixture.h"

namespace pt_buttons_test {

using Words = std::vector<std::vector<uint32_t>>;
// Both agents join the own party as heroes, but ActivateHero ties only kHeroAgent to a hero id.
// kUnactivatedAgent stays without one, which gives the tests a hero that is in the party and
// cannot be kicked yet.
constexpr uint32_t kHeroAgent = 30, kHeroId = 7, kUnactivatedAgent = 31;

std::vector<std::pair<uint32_t, uint32_t>> g_told;  // {child id, code}
// The send probe is a lambda without captures, so it reaches the running fixture's charSent
// through this pointer. It is set in SetUp before the probe is installed and nulled in TearDown
// after the probe is removed.
Words *g_charSent = nullptr;

// Notes child notifications in the order they arrive, then hands the message to the default
// procedure whether or not it was noted.
uintptr_t ParentProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgNotifyChild)
        if (const FrNotifyRecord *n = UiArg<kFrMsgNotifyChild>(value))
            g_told.push_back({n->childId, n->code});
    return FrDefProc(msg, value, out);
}

class PtButtons : public PtFixture {
protected:
    void SetUp() override {
        PtFixture::SetUp();
        if (HasFatalFailure())
            return;
        g_told.clear();
        g_charSent = &charSent;
        CharMsgSetSendProbeForTest([](uint32_t size, const MsgRecord *r) {
            // The size is in bytes and the tests compare words: the 8 bytes of a hero's kick
            // become {36, 7}.
            std::vector<uint32_t> words(size / 4);
            std::memcpy(words.data(), r, words.size() * 4);
            g_charSent->push_back(words);
        });
        MsCliGetContext()->instanceType = 0;
        parent = MakeParent(ParentProc);
    }
    void TearDown() override {
        // The frames go first, while the probe and the client state set up by the base fixture are
        // still in place.
        if (parent)
            FrDestroy(parent);
        CharMsgSetSendProbeForTest(nullptr);
        g_charSent = nullptr;
        PtFixture::TearDown();
    }
    // Buttons made here share one rectangle, x 10 to 110 and y 10 to 34, so Press(50, 20) lands
    // inside. The id is the child id under which Told reports the button.
    HFrame Make(FrProc proc, uint32_t id, uintptr_t value) {
        return Place(FrCreate(parent, 0, id, proc, value, nullptr), {10, 10}, {100, 24});
    }
    // Finds which text a tip shows by encoding each listed id and comparing the strings. It
    // returns 0 for no tip and ~0u for a text outside the list, so a test for a new tip must add
    // its id here first.
    static uint32_t TipId(HFrame frame) {
        const auto *tip = static_cast<const FrTipRecord *>(FrLookup(frame)->toolTip);
        if (!tip || !tip->data)
            return 0;
        for (uint32_t id : {1209u, 1211u, 51805u, 51806u, 39942u, 52266u, 68602u, 61769u, 64897u})
            if (std::u16string(static_cast<const char16_t *>(tip->data)) == std::u16string(TextEncodeId(id)))
                return id;
        return ~0u;
    }
    // The message carries the address of the parameter s, which is gone once Select returns. A
    // button that acts on a later click therefore cannot rely on that pointer.
    static void Select(HFrame kick, PtSelection s) {
        FrSendMsg(kick, kPtActionSelect, UiWord<kPtActionSelect>(&s), nullptr);
    }
    // Gives hero 7 its data, then binds it to agent 30. After this a party key made from the agent
    // can be turned into the hero id the kick request carries.
    static void ActivateHero() {
        const uint32_t values[7] = {20, 0, 0, 0, 0, 0, 0};
        HeroDataAdd(kHeroId, values, 0, nullptr, nullptr, nullptr);
        HeroActivate(kHeroId, kHeroAgent, 0, 0);
    }
    // The notifications of that code the parent heard, by child id.
    static std::vector<uint32_t> Told(uint32_t code) {
        // Repeats are kept, so comparing with a one-element list also proves that the button told
        // its parent just once.
        std::vector<uint32_t> ids;
        for (const auto &[id, c] : g_told)
            if (c == code)
                ids.push_back(id);
        return ids;
    }
    // Sends the click action straight to the button without pointer input, so it reaches a
    // disabled button too. The second click in the kick test depends on that.
    static void Click(HFrame button) { FrSendMsg(button, kPtActionClick, 0, nullptr); }
    // Empties both request logs but not g_told, which tests clear themselves where they count
    // notifications.
    void ClearSent() {
        pyFake.sent.clear();
        charSent.clear();
    }

    HFrame parent = 0;
    Words charSent;
};

TEST_F(PtButtons, KickFollowsLeadLockAndSelection) {
    PyCliOnMsg1c4(kPtParty, kPtOwn, kHeroAgent, 1, 0);
    ActivateHero();
    // A hero's key combines its owner with its agent. The second key names the other player as
    // owner, and agent 50 is never added to the party here.
    const uint32_t ownHero = PtPartyKeyMake(kPtOwn, kHeroAgent), otherHero = PtPartyKeyMake(kPtOther, 50);
    struct Case {
        // The tip is checked for hidden buttons as well: the last row is locked and still expects
        // 51806, the tip of a member who does not lead.
        uint32_t leads, locked;
        PtSelection selection;
        uint32_t shown, enabled, tip;
    } cases[] = {
        {1, 0, {0, 0, 0}, 1, 0, 1209},                       // nothing selected
        {1, 0, {kPtSelectPlayer, 1, kPtOther}, 1, 1, 1209},
        {1, 0, {kPtSelectPlayer, 1, kPtOwn}, 1, 0, 1209},    // oneself, while leading
        {0, 0, {kPtSelectPlayer, 1, kPtOther}, 1, 0, 51806},
        {0, 0, {kPtSelectHenchman, 1, 40}, 1, 0, 51806},
        {1, 0, {kPtSelectHenchman, 1, 40}, 1, 1, 1209},
        {0, 0, {kPtSelectHero, 1, ownHero}, 1, 1, 1209},     // an own hero, leading or not
        {1, 0, {kPtSelectHero, 1, otherHero}, 1, 0, 51805},
        {1, 0, {kPtSelectInvitation, 1, 9}, 1, 1, 1211},
        {1, 1, {kPtSelectPlayer, 1, kPtOther}, 0, 0, 1209},   // locked: hidden
        {0, 1, {kPtSelectHenchman, 1, 40}, 0, 0, 51806},
    };
    const HFrame kick = Make(PtActionButtonProc, 1, kPtActionKick);
    for (const Case &c : cases) {
        PyCliOnMsg1cc(c.leads);
        // The lock is raised before the selection and lowered after the checks, so it cannot hide
        // the button in the following case.
        if (c.locked)
            PyCliLockRaise();
        Select(kick, c.selection);
        EXPECT_EQ(FrIsVisible(kick), c.shown) << c.selection.kind << " leads " << c.leads;
        EXPECT_EQ(FrIsEnabled(kick), c.enabled) << c.selection.kind << " leads " << c.leads;
        EXPECT_EQ(TipId(kick), c.tip) << c.selection.kind << " leads " << c.leads;
        if (c.locked)
            PyCliLockLower();
    }
    // A lower bound, because changes of lead and lock may refresh the button besides the
    // selections.
    EXPECT_GE(Told(kPtNotifyShownChanged).size(), std::size(cases)) << "each refresh tells the parent";
}

TEST_F(PtButtons, KickClicksSendTheSelectionsRequestAndClearIt) {
    PyCliOnMsg1cc(1);
    PyCliOnMsg1c4(kPtParty, kPtOwn, kHeroAgent, 1, 0);
    PyCliOnMsg1c4(kPtParty, kPtOwn, kUnactivatedAgent, 1, 0);
    ActivateHero();
    // Without the activated hero the own hero's row would send nothing, so the test stops here
    // instead of failing later with a misleading mismatch.
    ASSERT_NE(ChCliHeroGetByAgent(kHeroAgent), nullptr);
    // An invitation the own party sent to party 9.
    PyCliDescribeBegin(9);
    PyCliPlayerAdd(9, 8, 0);
    PyCliDescribeEnd(9);
    PyCliOnMsg1c6(9);
    struct Case {
        PtSelection selection;
        Words party, character;
    } cases[] = {
        {{kPtSelectHenchman, 1, 40}, {{175, 40}}, {}},
        {{kPtSelectPlayer, 1, kPtOther}, {{176, kPtOther}}, {}},
        {{kPtSelectInvitation, 1, 9}, {{164, 9}}, {}},
        {{kPtSelectHero, 1, PtPartyKeyMake(kPtOwn, kHeroAgent)}, {}, {{36, kHeroId}}},
        {{kPtSelectHero, 1, PtPartyKeyMake(kPtOwn, kUnactivatedAgent)}, {}, {}},  // no activation yet
        {{kPtSelectRequest, 1, 9}, {}, {}},
        {{0, 0, 0}, {}, {}},
    };
    const HFrame kick = Make(PtActionButtonProc, 1, kPtActionKick);
    for (const Case &c : cases) {
        // The logs are cleared after the selection, so what is compared below comes from the click
        // alone. For the own hero, the key of agent 30 leads to hero 7 and so to {36, 7}; agent 31
        // has no hero and nothing is sent.
        Select(kick, c.selection);
        ClearSent();
        g_told.clear();
        Click(kick);
        EXPECT_EQ(pyFake.sent, c.party) << "kind " << c.selection.kind;
        EXPECT_EQ(charSent, c.character) << "kind " << c.selection.kind;
        // The parent hears one click from child 1 even in the rows where no request goes out.
        EXPECT_EQ(Told(kPtNotifyClicked), (std::vector<uint32_t>{1}));
        EXPECT_FALSE(FrIsEnabled(kick)) << "the selection is gone after the click";
        ClearSent();
        Click(kick);
        EXPECT_TRUE(pyFake.sent.empty() && charSent.empty()) << "a second click has nothing to act on";
    }
}

TEST_F(PtButtons, LeaveShowsFromTwoMembersAndLeavesWithEveryHero) {
    const HFrame leave = Make(PtActionButtonProc, 2, kPtActionLeave);
    EXPECT_TRUE(FrIsVisible(leave));
    EXPECT_EQ(TipId(leave), 39942u);
    PyCliOnMsg1d2(kPtParty, kPtOther);  // the other player leaves
    // The count covers players only. The button counts heroes too, so one player and one hero
    // bring it back below.
    ASSERT_EQ(PyCliPartyGetPlayerCount(0), 1u);
    EXPECT_FALSE(FrIsVisible(leave)) << "a party of one";
    PyCliOnMsg1c4(kPtParty, kPtOwn, kHeroAgent, 1, 0);
    EXPECT_TRUE(FrIsVisible(leave)) << "a hero makes two";
    PyCliLockRaise();
    EXPECT_FALSE(FrIsVisible(leave));
    PyCliLockLower();
    EXPECT_TRUE(FrIsVisible(leave));
    ClearSent();
    Click(leave);
    // Two clients share the work: 169 goes through the party client and {36, 38} through the
    // character client, with 38 where a single kick has the hero id. The logs are separate, so
    // their relative order is not checked here.
    EXPECT_EQ(pyFake.sent, (Words{{169}}));
    EXPECT_EQ(charSent, (Words{{36, 38}}));
}

TEST_F(PtButtons, SearchPostsTheToggleAndInviteTellsTheParent) {
    // Static because the hearer's procedure captures nothing; it is reset on the next line so that
    // a repeated run in the same process starts from zero.
    static uint32_t toggles = 0;
    toggles = 0;
    const HFrame hearer = FrCreate(parent, 0, 20,
                                   [](const FrameMsg *msg, uintptr_t value, void *out) -> uintptr_t {
                                       if (msg->id == UI_MSG_PARTY_SEARCH_TOGGLE)
                                           ++toggles;
                                       return FrDefProc(msg, value, out);
                                   },
                                   0, nullptr);
    // The hearer must be registered before the click, since the toggle is posted as a UI message
    // and not sent to the parent as a notification.
    FrRegisterMsg(hearer, UI_MSG_PARTY_SEARCH_TOGGLE);
    const HFrame search = Make(PtActionButtonProc, 3, kPtActionSearch);
    EXPECT_EQ(TipId(search), 52266u);
    Click(search);
    EXPECT_EQ(toggles, 1u);
    EXPECT_TRUE(pyFake.sent.empty());

    const HFrame invite = Make(PtInviteButtonProc, 4, 0);
    EXPECT_EQ(TipId(invite), 68602u);
    EXPECT_EQ(PtInviteButtonFace(invite), uint32_t(kPtInviteFaceUp));
    g_told.clear();
    Press(50, 20);
    EXPECT_EQ(PtInviteButtonFace(invite), uint32_t(kPtInviteFacePressed));
    EXPECT_TRUE(Told(kPtNotifyClicked).empty()) << "the click is the release";
    Release(50, 20);
    EXPECT_EQ(Told(kPtNotifyClicked), (std::vector<uint32_t>{4}));
    FrEnable(invite, 0);
    EXPECT_EQ(PtInviteButtonFace(invite), uint32_t(kPtInviteFaceDisabled));
}

TEST_F(PtButtons, ModeButtonsAskForTheirModeAndShowTheirFace) {
    const HFrame selector = Make(PtModeSelectorProc, 5, 0);
    const HFrame hard = FrGetChild(selector, kPtModeSelectorHard), normal = FrGetChild(selector, kPtModeSelectorNormal);
    ASSERT_TRUE(hard && normal && FrGetChild(selector, kPtModeSelectorLabel));
    EXPECT_EQ(TipId(hard), 61769u);
    EXPECT_EQ(TipId(normal), 64897u);
    // One row from the left: the normal mode's button, then the hard one's.
    const auto centre = [](HFrame b) {
        FrPoint at{};
        FrSize size{}, client{};
        uint32_t flags = 0;
        FrGetRects(b, &at, &size, &client, &flags);
        // The button's position is taken relative to the selector, so the selector's own offset is
        // added to get the point that Press expects.
        return FrPoint{10 + at.x + size.w / 2, 10 + at.y + size.h / 2};  // the selector stands at (10, 10)
    };
    EXPECT_LT(centre(normal).x, centre(hard).x);
    ClearSent();
    for (const HFrame b : {hard, hard, normal}) {  // the second press is on the current mode
        Press(centre(b).x, centre(b).y);
        Release(centre(b).x, centre(b).y);
    }
    // Pressing the hard mode twice sends its request twice; repeats are not filtered out.
    EXPECT_EQ(pyFake.sent, (Words{{162, 1}, {162, 1}, {162, 0}}));

    struct Case {
        // The rows follow one pattern. The hard button's faces start at 3 and the normal one's at
        // 0; add 1 for the current mode, 2 for another mode that cannot be chosen because the
        // player does not lead or the party is locked, and 0 otherwise. Mode 1, not leading and
        // locked gives 3 + 1 = 4 and 0 + 2 = 2.
        uint32_t mode, leads, locked, hardFace, normalFace;
    } cases[] = {
        {0, 1, 0, 3, 1}, {1, 1, 0, 4, 0}, {0, 0, 0, 5, 1}, {0, 1, 1, 5, 1}, {1, 0, 1, 4, 2},
    };
    for (const Case &c : cases) {
        PyCliSetStateBit4(c.mode);
        PyCliOnMsg1cc(c.leads);
        if (c.locked)
            PyCliLockRaise();
        // The face is asked for by mode, not by frame, and is worked out from the party state set
        // just above.
        EXPECT_EQ(PtModeButtonFace(1), c.hardFace) << c.mode << c.leads << c.locked;
        EXPECT_EQ(PtModeButtonFace(0), c.normalFace) << c.mode << c.leads << c.locked;
        if (c.locked)
            PyCliLockLower();
    }
    // The label names the party's mode after each change the page tells.
    const auto label = [&] {
        CArray<char16_t> raw;
        CtlTextGetRawText(FrGetChild(selector, kPtModeSelectorLabel), &raw);
        // The raw text may count its terminating zero; it is dropped so that the comparison sees
        // characters only.
        return std::u16string(raw.data, raw.count && raw.data[raw.count - 1] == 0 ? raw.count - 1 : raw.count);
    };
    for (const uint32_t mode : {1u, 0u}) {
        PyCliSetStateBit4(mode);
        FrSendMsg(selector, kPtModeSelectorRelabel, 0, nullptr);
        EXPECT_EQ(label(), std::u16string(TextEncodeId(mode ? 61769 : 64897))) << "mode " << mode;
    }
    FrSize size{};
    const FrSize available{1000, 1000};
    // With 1000 by 1000 on offer the button still asks for 24 by 24, so its size does not grow
    // with the space available.
    FrMeasure(&size, hard, &available);
    EXPECT_EQ(size.w, 24.0f);
    EXPECT_EQ(size.h, 24.0f);
}

}  // namespace pt_buttons_test
