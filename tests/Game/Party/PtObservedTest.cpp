// The observed-parties display over the landed mission client's team
// entries, the party client and the character client's ranking: the HUD's
// list made once, in the corner of the screen's quarter the HUD sits in;
// the rosters the ranking names, as many as the width holds, read live from
// the party client; announcements under the mouse held back; the same list
// twice left alone; rankings that break the rules dropped.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Base/files/File.h"
#include "Client/Char/ChCliObserver.h"
#include "Client/Mission/MsCliTeamApi.h"
#include "Client/Party/PyCliMsg.h"
#include "Const/ConstTestRows.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlSelect.h"
#include "Engine/Frame/FrPriv.h"
#include "Game/Party/PtApi.h"
#include "Game/Party/PtFixture.h"
#include "Game/Party/PtTeams.h"
#include "Ui/Controls/UiCtlSkinApi.h"

namespace pt_observed_test {

constexpr uint32_t kMap = 12;
// PtTeamsForTest: entry i + 1 under key 100 + i.
constexpr uint32_t KeyOf(uint32_t entry) { return 99 + entry; }

uint32_t *g_arranged = nullptr;
// Counts the list's arrange passes.
uintptr_t ArrangeCounter(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgArranged && g_arranged)
        ++*g_arranged;
    return FrDefProc(msg, value, out);
}

class PtObserved : public PtFixture {
protected:
    void SetUp() override {
        PtFixture::SetUp();
        if (HasFatalFailure())
            return;
        parent = MakeParent();
        g_arranged = &arranged;
    }
    void TearDown() override {
        PtSetRowServices(nullptr);
        g_arranged = nullptr;
        if (parent)
            FrDestroy(parent);
        ConstClearTestRowsForTest();
        PtFixture::TearDown();
    }
    // The HUD at a rectangle of the 1000 x 700 parent, its list made by the
    // party client's announcement.
    HFrame Hud(FrPoint at, FrSize size) {
        const HFrame hud = FrCreate(parent, 0, 88, PtObservedPartiesHudProc, 0, nullptr);
        FrSendUiMsg(UI_MSG_PARTY_STATE_BIT8, 0, nullptr);
        return Place(hud, at, size);
    }
    static HFrame List(HFrame hud) { return FrGetChild(hud, kPtObservedList); }
    void Rank(std::vector<uint32_t> keys) {
        const ChCliObserverRankingMsg msg{uint32_t(keys.size()), keys.data()};
        FrSendUiMsg(UI_MSG_OBSERVER_RANKING, UiWord<UI_MSG_OBSERVER_RANKING>(&msg), nullptr);
        Frame();
        Frame();
    }
    // The shown rosters' team entries, left to right.
    static std::vector<uint32_t> Shown(HFrame list) {
        std::vector<uint32_t> out;
        for (HFrame c = FrGetRelative(list, kFrRelSiblingFirst, 0); c; c = FrGetRelative(list, kFrRelSiblingNext, c))
            if (FrIsVisible(c))
                out.push_back(uint32_t(FrGetChildId(c)) - kPtObservedRosterBase);
        return out;
    }
    // A frame's rectangle and its client rectangle (inside the list's
    // border) in the root's units.
    static FrRectF Rect(HFrame f) {
        const float *r = FrLookup(f)->rect.frame;
        return {r[0], r[1], r[2], r[3]};
    }
    static FrRectF Client(HFrame f) {
        const float *r = FrLookup(f)->rect.client;
        return {r[0], r[1], r[2], r[3]};
    }
    static uint32_t Players(HFrame roster) {
        HFrame row = 0;
        uint32_t count = 0;
        const HFrame list = FrGetChild(roster, kPtRosterPlayers);
        for (CtlFrameListGetRowRelative(list, kCtlRowFirst, 0, &row, nullptr); row;
             CtlFrameListGetRowRelative(list, kCtlRowNext, uint32_t(FrGetChildId(row)), &row, nullptr))
            ++count;
        return count;
    }

    HFrame parent = 0;
    uint32_t arranged = 0;
};

TEST_F(PtObserved, TheHudMakesOneBorderedListThatWaitsForARanking) {
    PtTeamsForTest(kMap, 3);
    const HFrame hud = Hud({0, 0}, {1000, 300});
    const HFrame list = List(hud);
    ASSERT_NE(list, 0u);
    EXPECT_TRUE(FrHasProc(list, UiCtlPanelProc)) << "the border";
    EXPECT_FALSE(FrIsVisible(list)) << "hidden until a ranking names a team";
    FrSendUiMsg(UI_MSG_PARTY_STATE_BIT8, 0, nullptr);
    EXPECT_EQ(List(hud), list) << "a second announcement makes no second list";
    EXPECT_EQ(FrGetRelative(hud, kFrRelSiblingLast, 0), list);
    // A HUD made after the party client's announcement has its list at
    // once; before it, none.
    const HFrame early = FrCreate(parent, 0, 89, PtObservedPartiesHudProc, 0, nullptr);
    EXPECT_EQ(List(early), 0u);
    FrDestroy(early);
    PyCliOnMsg1d7();
    const HFrame again = FrCreate(parent, 0, 89, PtObservedPartiesHudProc, 0, nullptr);
    EXPECT_NE(List(again), 0u);
    FrDestroy(again);

    // Keys the mission client does not know are skipped; none known hides.
    Rank({KeyOf(3), 7, KeyOf(1)});
    EXPECT_TRUE(FrIsVisible(list));
    EXPECT_EQ(Shown(list), (std::vector<uint32_t>{3, 1})) << "in the ranking's order";
    Rank({7, 8});
    EXPECT_FALSE(FrIsVisible(list));
    EXPECT_TRUE(Shown(list).empty());
}

// The list's client width is min(HUD width less the border, 280 x entries);
// it shows the first min(entries, ceil(width / 220)) rosters, each width / n
// wide, 4 apart, from the top left.
TEST_F(PtObserved, TheWidthDecidesHowManyRostersShowAndHowWide) {
    PtTeamsForTest(kMap, 5);
    const HFrame hud = Hud({0, 0}, {240, 300});
    const HFrame list = List(hud);
    const FrInsets border = FrGetInsets(list);
    const float inside = border.left + border.right;
    struct Case {
        float clientWidth;  // the HUD is this and the border wide
        uint32_t teams;
        float listWidth;
        std::vector<uint32_t> shown;
    } cases[] = {
        {228, 3, 228, {1, 2}},  {488, 3, 488, {1, 2, 3}},  {988, 3, 840, {1, 2, 3}},     {388, 5, 388, {1, 2}},
        {988, 1, 280, {1}},     {660, 5, 660, {1, 2, 3}},  {661, 5, 661, {1, 2, 3, 4}}, {219, 5, 219, {1}},
        {988, 5, 988, {1, 2, 3, 4, 5}},
    };
    for (const Case &k : cases) {
        std::vector<uint32_t> keys;
        for (uint32_t e = 1; e <= k.teams; ++e)
            keys.push_back(KeyOf(e));
        Place(hud, {0, 0}, {k.clientWidth + inside, 300});
        Rank(keys);
        const FrRectF l = Client(list);
        EXPECT_NEAR(l.right - l.left, k.listWidth, 0.01f) << k.clientWidth << " / " << k.teams;
        ASSERT_EQ(Shown(list), k.shown) << k.clientWidth << " / " << k.teams;
        const float width = k.listWidth / float(k.shown.size());
        for (size_t i = 0; i < k.shown.size(); ++i) {
            const FrRectF r = Rect(FrGetChild(list, int32_t(k.shown[i] + kPtObservedRosterBase)));
            EXPECT_NEAR(r.left - l.left, float(i) * (width + kPtObservedGap), 0.01f) << k.clientWidth << " roster " << i;
            EXPECT_NEAR(r.top, l.top, 0.01f) << "from the top";
            if (i + 1 < k.shown.size()) {
                EXPECT_NEAR(r.right - r.left, width, 0.01f) << k.clientWidth << " roster " << i;
            }
        }
    }
    // Narrowing hides the rosters past the fit; widening again shows them
    // at their places in the ranking.
    Place(hud, {0, 0}, {228 + inside, 300});
    EXPECT_EQ(Shown(list), (std::vector<uint32_t>{1, 2}));
    Place(hud, {0, 0}, {988 + inside, 300});
    EXPECT_EQ(Shown(list), (std::vector<uint32_t>{1, 2, 3, 4, 5}));
}

TEST_F(PtObserved, TheListKeepsToTheCornerOfTheScreensQuarterTheHudSitsIn) {
    PtTeamsForTest(kMap, 1);
    const HFrame hud = Hud({0, 0}, {400, 300});
    Rank({KeyOf(1)});
    const HFrame list = List(hud);
    // The HUD's corners in the 1000 x 700 parent; the list is 280 wide.
    struct Case {
        FrPoint at;
        bool left, lower;
    } cases[] = {
        {{0, 0}, true, true}, {{600, 0}, false, true}, {{600, 400}, false, false}, {{0, 400}, true, false},
        {{50, 10}, true, true},
    };
    for (const Case &k : cases) {
        Place(hud, k.at, {400, 300});
        const FrRectF h = Rect(hud), l = Rect(list);
        EXPECT_NEAR(k.left ? l.left - h.left : h.right - l.right, 0, 0.01f) << k.at.x << "," << k.at.y;
        EXPECT_NEAR(k.lower ? l.bottom - h.bottom : h.top - l.top, 0, 0.01f) << k.at.x << "," << k.at.y;
        const FrRectF c = Client(list);
        EXPECT_NEAR(c.right - c.left, kPtObservedRosterMax, 0.01f);
    }
}

TEST_F(PtObserved, AnAnnouncementUnderTheMouseWaitsAndTheSameOneTwiceDoesNoWork) {
    PtTeamsForTest(kMap, 3);
    const HFrame hud = Hud({0, 0}, {1000, 300});
    const HFrame list = List(hud);
    FrPushProc(list, ArrangeCounter, 0);
    Rank({KeyOf(1), KeyOf(2)});
    ASSERT_EQ(Shown(list), (std::vector<uint32_t>{1, 2}));

    // The same list again: no layout pass.
    const uint32_t before = arranged;
    Rank({KeyOf(1), KeyOf(2)});
    Frame();
    EXPECT_EQ(arranged, before);
    Rank({KeyOf(1), 7, KeyOf(2)});
    EXPECT_EQ(arranged, before) << "an unknown key dropped leaves the same list";

    // Under the mouse the list stays still.
    const FrRectF r = Rect(list);
    MoveTo((r.left + r.right) / 2, (r.bottom + r.top) / 2);
    Rank({KeyOf(3)});
    EXPECT_EQ(Shown(list), (std::vector<uint32_t>{1, 2}));
    MoveTo(990, 690);
    EXPECT_EQ(Shown(list), (std::vector<uint32_t>{1, 2})) << "leaving alone changes nothing";
    Rank({KeyOf(3)});
    EXPECT_EQ(Shown(list), (std::vector<uint32_t>{3}));
    EXPECT_GT(arranged, before);
}

TEST_F(PtObserved, RostersFollowTheClientsWithoutKeepingCopies) {
    PtTeamsForTest(kMap, 3);
    PyCliOnMsg1d4(1);
    PyCliOnMsg1cd(1, 7, 1);
    PyCliOnMsg1d5(1);
    const HFrame hud = Hud({0, 0}, {1000, 300});
    const HFrame list = List(hud);
    Rank({KeyOf(3), KeyOf(1)});
    const HFrame own = FrGetChild(list, int32_t(kPtParty + kPtObservedRosterBase));
    const HFrame first = FrGetChild(list, int32_t(1 + kPtObservedRosterBase));
    ASSERT_NE(own, 0u);
    ASSERT_NE(first, 0u);
    EXPECT_TRUE(FrTestStyle(own, kPtObservedRosterStyle) == kPtObservedRosterStyle);
    EXPECT_EQ(Players(own), 2u) << "party 3's two players";
    EXPECT_EQ(Players(first), 1u);

    // Players join and leave party 1: its roster follows at once.
    PyCliOnMsg1cd(1, 8, 1);
    EXPECT_EQ(Players(first), 2u);
    PyCliOnMsg1d2(1, 7);
    PyCliOnMsg1d2(1, 8);
    EXPECT_EQ(Players(first), 0u);

    // The mission client's teams change: the next ranking is read against
    // the new entries, a roster of a team no longer ranked is hidden, one
    // ranked again comes back before the ones not claimed.
    MsCliTeamReset(MsCliGetContext());
    MsCliOnMsg1af(1, KeyOf(1), kMsnTeamPlayer, 1, 0, u"Team");
    MsCliOnMsg1af(2, KeyOf(2), kMsnTeamPlayer, 2, 0, u"Team");
    Rank({KeyOf(3), KeyOf(2)});
    EXPECT_EQ(Shown(list), (std::vector<uint32_t>{2}));
    EXPECT_FALSE(FrIsVisible(own));
    Rank({KeyOf(2), KeyOf(1)});
    EXPECT_EQ(Shown(list), (std::vector<uint32_t>{2, 1})) << "roster 2 stays, roster 1 comes before the unclaimed 3";
    EXPECT_EQ(FrGetChild(list, int32_t(1 + kPtObservedRosterBase)), first) << "the hidden roster is shown again";
}

TEST_F(PtObserved, RankingsThatBreakTheRulesAreDropped) {
    PtTeamsForTest(kMap, 2);
    const HFrame hud = Hud({0, 0}, {1000, 300});
    const HFrame list = List(hud);
    Rank({KeyOf(1), KeyOf(2)});
    // A count without its keys, and no record at all.
    const ChCliObserverRankingMsg bad{5, nullptr};
    FrSendUiMsg(UI_MSG_OBSERVER_RANKING, UiWord<UI_MSG_OBSERVER_RANKING>(&bad), nullptr);
    FrSendUiMsg(UI_MSG_OBSERVER_RANKING, 0, nullptr);
    Frame();
    EXPECT_EQ(Shown(list), (std::vector<uint32_t>{1, 2}));
    // One team ranked twice gets one roster.
    Rank({KeyOf(2), KeyOf(2), KeyOf(1)});
    EXPECT_EQ(Shown(list), (std::vector<uint32_t>{1, 2}));
    uint32_t rosters = 0;
    for (HFrame c = FrGetRelative(list, kFrRelSiblingFirst, 0); c; c = FrGetRelative(list, kFrRelSiblingNext, c))
        ++rosters;
    EXPECT_EQ(rosters, 2u);
    // No width inside the border: nothing is placed, every roster hidden,
    // nothing divided by 0.
    const FrInsets border = FrGetInsets(list);
    Place(hud, {0, 0}, {border.left + border.right, 300});
    EXPECT_NEAR(Client(list).right - Client(list).left, 0, 0.01f);
    EXPECT_TRUE(Shown(list).empty());
}

// The character client's ranking, asked for when the list is made.
const ChCliObserverSeam kSeam = {
    .getTime = [] { return 1000u; },
    .getAdvanceEnd = nullptr,
    .agentActive = [](AgentId) { return 1u; },
    .getPosition = [](AgentPosition *out, AgentId) { *out = AgentPosition{}; },
    .getGroup = [](AgentId agent) { return agent == kPtOwnAgent ? KeyOf(2) : KeyOf(1); },
    .getTarget = [] { return AgentId(0); },
    .setPlayerAgent = [](AgentId) {},
    .observeMarker = [](uint32_t) {},
    .timerSchedule = [](ChCliObserver *, uint32_t, uint32_t, const uint32_t *) {},
    .timerRelease = [](ChCliObserver *) {},
    .postUi = [](uint32_t code, uintptr_t data) { FrSendUiMsg(code, data, nullptr); },
};

TEST_F(PtObserved, TheNewListAsksTheCharacterClientForItsRanking) {
    PtTeamsForTest(kMap, 2);
    ChCliObserver &observer = ChCliGetContext()->observer;
    observer.seam = &kSeam;
    observer.observedAgent = kPtOwnAgent;  // the watched agent's group ranks first
    ChCliIndexedTouch(&ChCliGetContext()->players, kPtOther)->agentId = 11;
    const HFrame hud = Hud({0, 0}, {1000, 300});
    EXPECT_EQ(Shown(List(hud)), (std::vector<uint32_t>{2, 1}));
    ChCliObserverReset(ChCliGetContext());
    observer.seam = &ChCliObserverRealSeam();
}

}  // namespace pt_observed_test

namespace pt_observed_test {

constexpr uint32_t kRowInk = 0xFFFF00FF, kRowArt = 424242;
// The agent status control beneath each row's label: a line of 16 with a
// magenta bar.
uintptr_t BarLineProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgMeasure)
        if (const FrMeasureRecord *m = UiArg<kFrMsgMeasure>(value); m && m->desired) {
            *m->desired = {m->width, 16};
            return 0;
        }
    if (msg->id == kFrMsgDraw)
        if (const FrDrawParams *d = UiArg<kFrMsgDraw>(value); d && (d->layers & 2)) {
            // A magenta bar along the row's bottom, 4 high.
            const FrQuadRect r{0, 0, d->width, 4};
            const FileIdName name(kRowArt);
            const FrTexSize size{32, 32};
            const FrPixelPos at{0, 0};
            FrAddTexture(msg->frame, &r, name.name, &size, &at, &size, 7, 0, 1, nullptr);
        }
    if (msg->id == kFrMsgQueryBase)
        UiArg<kFrMsgQueryBase>(value)->baseProc = CtlDefGroupProc;
    return FrDefProc(msg, value, out);
}

// The drawn picture: the player rows of each shown roster ink inside its
// own column, the columns hang from the list's top, the list stands as tall
// as its tallest roster, and the gap between two columns stays clear.
TEST_F(PtObserved, EachRosterDrawsItsRowsInItsOwnColumn) {
    static constexpr PtRowServices kRows = {BarLineProc, nullptr, nullptr, nullptr};
    PtSetRowServices(&kRows);
    PutArt({kRowArt, 32, 32, kRowInk});
    PtTeamsForTest(kMap, 3);
    PyCliOnMsg1d4(1);
    PyCliOnMsg1cd(1, 7, 1);
    PyCliOnMsg1d5(1);
    const HFrame hud = Hud({20, 20}, {600, 300});
    Rank({KeyOf(1), KeyOf(3)});
    const HFrame list = List(hud);
    const HFrame one = FrGetChild(list, int32_t(1 + kPtObservedRosterBase));
    const HFrame own = FrGetChild(list, int32_t(kPtParty + kPtObservedRosterBase));
    ASSERT_TRUE(one && own);
    Frame();
    // The magenta pixels inside a rectangle, by pixel row.
    auto inked = [&](const FrRectF &r) {
        std::vector<uint32_t> rows;
        for (float y = r.bottom + 0.5f; y < r.top; y += FrGetPixelSize()) {
            uint32_t n = 0;
            for (float x = r.left + 0.5f; x < r.right; x += FrGetPixelSize())
                n += ColorNear(At(x, y), kRowInk, 16) ? 1 : 0;
            rows.push_back(n);
        }
        return rows;
    };
    auto total = [](const std::vector<uint32_t> &rows) {
        uint32_t n = 0;
        for (uint32_t k : rows)
            n += k;
        return n;
    };
    const FrRectF a = Rect(one), b = Rect(own), l = Client(list);
    EXPECT_NEAR(a.top, l.top, 0.01f) << "the columns hang from the list's top";
    EXPECT_NEAR(b.top, l.top, 0.01f);
    EXPECT_GT(b.top - b.bottom, a.top - a.bottom);
    EXPECT_NEAR(l.top - l.bottom, b.top - b.bottom, 0.01f) << "as tall as party 3's roster of two rows";
    // Party 1's one row and party 3's two: each row's bar is 4 pixel rows
    // of ink across most of its column.
    auto bars = [&](const FrRectF &r) {
        uint32_t n = 0;
        for (uint32_t k : inked(r))
            n += k > (r.right - r.left) / FrGetPixelSize() / 2 ? 1 : 0;
        return n;
    };
    EXPECT_EQ(bars(a), 4u) << "one row";
    EXPECT_EQ(bars(b), 8u) << "two rows";
    const FrRectF gap{a.right + 0.5f, l.bottom, b.left - 0.5f, l.top};
    EXPECT_EQ(total(inked(gap)), 0u) << "nothing in the gap between the columns";
}

}  // namespace pt_observed_test
