// The minion roster over the landed party and character clients: which
// agents each style lists in which section, removals (also of an agent
// whose flags changed since it was filed), the selection its rows report,
// and game window 46 fitting itself to the roster as the party changes.
#include <gtest/gtest.h>

#include <vector>

#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlSelect.h"
#include "Engine/Frame/FrPriv.h"
#include "Game/Hud/GmAgentStatusApi.h"
#include "Game/Party/PtApi.h"
#include "Game/Party/PtFixture.h"
#include "Ui/Controls/UiCtlSkinApi.h"

namespace pt_minions_test {

// NPC definitions by their flag words, and the minion agents made of them.
enum : uint32_t { kNpcOne = 1, kNpcTwo = 2, kNpcBoth = 3, kNpcOneFlagged = 4, kNpcNone = 5 };
constexpr uint32_t kAgentOne = 60, kAgentTwo = 61, kAgentBoth = 62, kAgentFlagged = 63, kAgentNone = 64;
constexpr uint32_t kAgentOther = 65;  // a minion of another party

std::vector<PtSelection> g_selections;
uintptr_t HostProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgNotifyChild)
        if (const FrNotifyRecord *n = UiArg<kFrMsgNotifyChild>(value);
            n && n->code == kPtMinionRosterNotifySelection && n->data)
            g_selections.push_back(*reinterpret_cast<const PtSelection *>(n->data));
    return FrDefProc(msg, value, out);
}
// The rows' labels over the HUD's agent status control, as the program has them.
constexpr PtRowServices kServices{GmAgentStatusProc, nullptr, nullptr, nullptr};

class PtMinions : public PtFixture {
protected:
    void SetUp() override {
        PtFixture::SetUp();
        if (HasFatalFailure())
            return;
        g_selections.clear();
        PtSetRowServices(&kServices);
        const std::pair<uint32_t, uint32_t> npcs[] = {
            {kNpcOne, 0x100}, {kNpcTwo, 0x4000}, {kNpcBoth, 0x4100}, {kNpcOneFlagged, 0x500}, {kNpcNone, 0x10}};
        for (const auto &[n, flags] : npcs)
            AddNpc(n, flags);
        const std::pair<uint32_t, uint32_t> agents[] = {{kAgentOne, kNpcOne},         {kAgentTwo, kNpcTwo},
                                                        {kAgentBoth, kNpcBoth},       {kAgentFlagged, kNpcOneFlagged},
                                                        {kAgentNone, kNpcNone},       {kAgentOther, kNpcOne}};
        for (const auto &[agent, n] : agents)
            Spawn(agent, kCharKeyNpc + n);
        host = MakeParent(HostProc);
    }
    void TearDown() override {
        if (host)
            FrDestroy(host);
        PtSetRowServices(nullptr);
        PtFixture::TearDown();
    }
    HFrame Roster(uint32_t style) {
        return Place(FrCreate(host, style, 1, PtMinionRosterProc, 0, nullptr), {10, 10}, {240, 400});
    }
    // The agents listed in section k, in list order.
    static std::vector<uint32_t> Listed(HFrame roster, uint32_t k) {
        std::vector<uint32_t> out;
        const HFrame list = FrGetChild(roster, int32_t(k));
        if (!list)
            return out;
        HFrame row = 0;
        uint32_t id = 0;
        CtlFrameListGetRowRelative(list, kCtlRowFirst, 0, &row, &id);
        while (row) {
            out.push_back(id);
            CtlFrameListGetRowRelative(list, kCtlRowNext, id, &row, &id);
        }
        return out;
    }
    static uint32_t HeaderShown(HFrame roster, uint32_t k) {
        const HFrame header = FrGetChild(roster, int32_t(k + 3));
        return header ? FrIsVisible(header) : 0;
    }
    static uint32_t Dirty(HFrame roster) {
        uint32_t dirty = 0;
        FrSendMsg(roster, kPtMinionRosterMsgDirty, 0, &dirty);
        return dirty;
    }

    HFrame host = 0;
};

TEST_F(PtMinions, StylesAndFlagsChooseTheSections) {
    // Two minions came before the roster, the rest after.
    PyCliPartyAddMinion(kPtParty, kAgentOne);
    PyCliPartyAddMinion(kPtParty, kAgentTwo);
    const HFrame plain = Roster(0), filtered = Roster(kPtMinionRosterFiltered),
                 bare = Roster(kPtMinionRosterNoSections);
    for (const uint32_t agent : {kAgentBoth, kAgentFlagged, kAgentNone})
        PyCliPartyAddMinion(kPtParty, agent);
    PyCliPartyAddMinion(9, kAgentOther);
    struct Case {
        HFrame roster;
        std::vector<uint32_t> one, two;
        uint32_t headerOne, headerTwo;
    } cases[] = {
        {plain, {kAgentOne, kAgentFlagged}, {kAgentTwo, kAgentBoth}, 1, 1},  // both bits: kind 2
        {filtered, {kAgentFlagged}, {}, 1, 0},                              // only agents flagged 0x400
        {bare, {}, {}, 0, 0},                                               // no sections at all
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Listed(c.roster, 1), c.one) << FrLookup(c.roster)->style;
        EXPECT_EQ(Listed(c.roster, 2), c.two) << FrLookup(c.roster)->style;
        EXPECT_EQ(HeaderShown(c.roster, 1), c.headerOne);
        EXPECT_EQ(HeaderShown(c.roster, 2), c.headerTwo);
    }
    EXPECT_EQ(FrGetChild(bare, 1), 0u);
    // The rows take the roster's style below 0x8000.
    const HFrame row = FrGetChild(FrGetChild(filtered, 1), int32_t(kAgentFlagged));
    ASSERT_TRUE(row);
    EXPECT_EQ(FrLookup(row)->style & (kPtMinionRosterFiltered | kPtMinionRosterNoSections), kPtMinionRosterFiltered);
}

TEST_F(PtMinions, RemovalFindsTheRowWhateverTheFlagsSayNow) {
    PyCliPartyAddMinion(kPtParty, kAgentOne);
    const HFrame roster = Roster(0);
    ASSERT_EQ(Listed(roster, 1), (std::vector<uint32_t>{kAgentOne}));
    EXPECT_EQ(Dirty(roster), 1u);
    EXPECT_EQ(Dirty(roster), 0u) << "read and cleared";
    // The server changes the agent's flags, then it leaves.
    AddNpc(kNpcOne, 0x4000);
    PyCliPartyRemoveMinion(kPtParty, kAgentOne);
    EXPECT_TRUE(Listed(roster, 1).empty()) << "not stranded in its old section";
    EXPECT_EQ(HeaderShown(roster, 1), 0u);
    EXPECT_EQ(Dirty(roster), 1u);
    // One the roster never listed: only the dirty flag.
    PyCliPartyAddMinion(kPtParty, kAgentNone);
    Dirty(roster);
    PyCliPartyRemoveMinion(kPtParty, kAgentNone);
    EXPECT_EQ(Dirty(roster), 1u);
    EXPECT_TRUE(Listed(roster, 1).empty() && Listed(roster, 2).empty());
}

TEST_F(PtMinions, RowsReportTheSelectionToTheParent) {
    PyCliPartyAddMinion(kPtParty, kAgentOne);
    PyCliPartyAddMinion(kPtParty, kAgentTwo);
    const HFrame roster = Roster(0);
    const auto click = [&](uint32_t k, uint32_t agent, uint32_t selected) {
        const HFrame row = FrGetChild(FrGetChild(roster, int32_t(k)), int32_t(agent));
        ASSERT_TRUE(row);
        FrNotifyParent(FrGetChild(row, kPtRowLabel), kFrNotifyFirstControl, selected, nullptr);
    };
    click(1, kAgentOne, 1);
    click(2, kAgentTwo, 0);  // a release of a row that is not the selection
    click(2, kAgentTwo, 1);
    click(2, kAgentTwo, 0);
    ASSERT_EQ(g_selections.size(), 3u);
    EXPECT_EQ(g_selections[0].key, kAgentOne);
    EXPECT_EQ(g_selections[1].key, kAgentTwo);
    EXPECT_EQ(g_selections[1].selected, 1u);
    EXPECT_EQ(g_selections[2].kind, 0u) << "the selection cleared";
    PtSelection now{9, 9, 9};
    FrSendMsg(roster, kPtMinionRosterMsgSelection, 0, &now);
    EXPECT_EQ(now.kind + now.selected + now.key, 0u);
}

TEST_F(PtMinions, WindowFitsItsRosterAfterEachChange) {
    const HFrame window = FrCreate(host, 0x20, 46, PartyMinionsProc, 0, u"PartyMinions");
    FrPushProc(window, UiCtlDlgProc, 0x59);
    Place(window, {100, 100}, {120, 60});
    const HFrame view = FrGetChild(window, 0);
    ASSERT_TRUE(view);
    ASSERT_TRUE(CtlViewGetContent(view));
    const auto size = [&] {
        FrSize s{};
        FrGetRects(window, nullptr, &s, nullptr, nullptr);
        return s;
    };
    PyCliOnMsg1cd(kPtParty, 7, 0);  // a composition message: the window fits itself
    Frame();
    EXPECT_GE(size().w, 200.0f) << "never narrower than 200";
    float height = size().h;
    for (const uint32_t agent : {kAgentOne, kAgentTwo, kAgentFlagged}) {
        PyCliPartyAddMinion(kPtParty, agent);
        ASSERT_TRUE(FramesUntil([&] { return size().h > height; })) << "grown for minion " << agent << " " << size().w << "x" << size().h;
        EXPECT_GE(size().w, 200.0f);
        height = size().h;
    }
    // Every party-composition message fits it again.
    const FrSize small{150, 40};
    FrSetSize(window, &small);
    PyCliOnMsg1cd(kPtParty, 8, 0);
    EXPECT_GE(size().w, 200.0f);
    EXPECT_GE(size().h, height);
}

}  // namespace pt_minions_test
