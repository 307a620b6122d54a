// The game list over the mission client fed through the test peer's codec:
// categories by kind in their order, labels (an unknown type numbered),
// collapse flags kept in preferences for the flagged categories only, the
// selection and the card following a removed game.
#include <string>
#include <utility>
#include <vector>

#include "App/PrefApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlSelect.h"
#include "Game/Observe/ObApi.h"
#include "Game/Observe/ObInt.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlSharedApi.h"
#include "../Tourn/AtnTournFixture.h"

namespace ob_game_list_test {

// Feeds encoded game records to the mission client, adds the games to a list window and reads back
// its categories, entries, labels and card. An ObGame goes through Deliver as record 0x19f;
// Publish closes the batch with 0x1a0 and only then hands each stored game to the list. The list
// sits in a holder frame whose procedure writes notifications to g_heard, which points at the
// running fixture's vector. The defaults keep rows short: {1, 2} is game 1 of type 2 with event 0,
// five minutes and no teams.
struct ObGame {
    uint32_t id, type, event = 0, minutes = 5, teams = 0;
};

int Deliver(const ObGame &g) {
    // The order of the fields is the record's layout: id, 0, minutes, type, event, 0, team count,
    // then one block for each team. Team t is named by text id 100 + t, so the first team can be
    // recognised on the card by text 100.
    GamePeerRecord r(0x19f);
    r.U32(g.id).U32(0).U32(g.minutes).U32(g.type).U32(g.event).U32(0).U32(g.teams);
    for (uint32_t t = 0; t < g.teams; ++t) {
        r.U32(1).U32(t + 1);
        for (uint32_t b = 0; b < 5; ++b)
            r.U32(b);
        r.U32(0).U32(0).Wstr(std::u16string(TextEncodeId(100 + t)), 48);
    }
    return MsCliTextDeliver(r);
}

std::vector<std::pair<uint32_t, uintptr_t>> *g_heard = nullptr;
// Answers the base query with the group procedure and records child notifications as code and
// data. Both kinds of message still go on to FrDefProc.
uintptr_t HolderProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgQueryBase) {
        if (FrProcQuery *q = UiArg<kFrMsgQueryBase>(value))
            q->baseProc = CtlDefGroupProc;
    } else if (msg->id == kFrMsgNotifyChild && g_heard) {
        if (const FrNotifyRecord *n = UiArg<kFrMsgNotifyChild>(value))
            g_heard->push_back({n->code, n->data});
    }
    return FrDefProc(msg, value, out);
}

class ObGameList : public atn_tourn_fixture::AtnTournFixture {
protected:
    void SetUp() override {
        AtnTournFixture::SetUp();
        if (HasFatalFailure())
            return;
        // Set before the holder and the list exist, so that notifications sent while they are
        // created are recorded too.
        g_heard = &heard;
        holder = FrCreate(0, 0, 31, HolderProc, 0, nullptr);
        made.push_back(holder);
        Place(holder, {0, 0}, {400, 600});
        Open();
    }
    void TearDown() override {
        // Cleared before the base teardown: HolderProc then records nothing more into a vector
        // that is about to go with the fixture.
        g_heard = nullptr;
        AtnTournFixture::TearDown();
    }
    void Open() {
        list = FrCreate(holder, 0, 0, ObGameListProc, 0, nullptr);
        Place(list, {0, 0}, {400, 600});
    }
    // The list is given pointers found in the mission client, so the records must have been
    // delivered first. A failed ASSERT here leaves only this helper, and the calling test runs on.
    void Publish(const std::vector<ObGame> &games) {
        for (const ObGame &g : games)
            ASSERT_EQ(Deliver(g), 1);
        ASSERT_EQ(MsCliTextDeliver(GamePeerRecord(0x1a0)), 1);
        for (const ObGame &g : games)
            FrSendMsg(list, kObListMsgAdd, reinterpret_cast<uintptr_t>(MsCliObserveFindGame(g.id)), nullptr);
        Frame();
    }
    HFrame Categories() const { return CtlViewGetContent(FrGetChild(list, kObListView)); }
    // Walks the rows by asking for the one after the current id; a row's child id is its category.
    // next starts at 0 on each turn, so the walk ends when no further row is written.
    std::vector<uint32_t> Order() const {
        std::vector<uint32_t> out;
        HFrame row = 0;
        CtlFrameListGetRowRelative(Categories(), kCtlRowFirst, 0, &row, nullptr);
        while (row) {
            const uint32_t id = uint32_t(FrGetChildId(row));
            out.push_back(id);
            HFrame next = 0;
            CtlFrameListGetRowRelative(Categories(), kCtlRowNext, id, &next, nullptr);
            row = next;
        }
        return out;
    }
    std::u16string Label(uint32_t category) const {
        CArray<char16_t> name;
        FrSendMsg(FrGetChild(Categories(), int32_t(category)), kObCategoryMsgLabel, 0, &name);
        std::u16string label(name.data, name.count);
        // The array's count can include the closing zero, while the expected strings are built
        // from pointers and stop before it. Without the trim equal labels would differ in length.
        while (!label.empty() && label.back() == 0)
            label.pop_back();
        return label;
    }
    std::vector<uint32_t> Ids(uint32_t kind) const {
        CArray<uint32_t> ids;
        FrSendMsg(list, kObListMsgIds, kind, &ids);
        return std::vector<uint32_t>(ids.data, ids.data + ids.count);
    }
    // The category's header says it closed, as its expand button does.
    void Collapse(uint32_t category) {
        // The notification is sent in the header's name to its parent, the category, with code 6.
        FrNotifyParent(FrGetChild(FrGetChild(Categories(), int32_t(category)), kObCategoryHeader), 6, 0, nullptr);
        Frame();
    }

    std::vector<std::pair<uint32_t, uintptr_t>> heard;
    HFrame holder = 0, list = 0;
};

TEST_F(ObGameList, GamesGroupByKindInCategoryOrderWithTheirLabels) {
    // The games fall into categories 3, 2, 10, 0, 12 and 13 in the order given. Sorted by category
    // that makes the ids 4, 2, 1, 3, 5, 6, which is what kObIdsAll returns below.
    Publish({{1, 2}, {2, 8}, {3, 0, 0}, {4, 0, 3}, {5, 0, 30}, {6, 12}});
    EXPECT_EQ(Order(), (std::vector<uint32_t>{0, 2, 3, 10, 12, 13}));
    EXPECT_EQ(Label(0), std::u16string(TextEncodeId(2663)));
    EXPECT_EQ(Label(3), std::u16string(TextEncodeId(ConstObserveGetMatchNameId(2))));
    EXPECT_EQ(Label(13), std::u16string(TextEncodeIdParams(2670, {{1, 12}}))) << "a type past the table, numbered";
    EXPECT_EQ(Ids(kObIdsAll), (std::vector<uint32_t>{4, 2, 1, 3, 5, 6}));
}

TEST_F(ObGameList, EntriesOrderByMinutesAndTheFirstShownIsSelectedUntold) {
    // All three share category 3, so only the minutes can order them: 10, 20, 30 gives ids 2, 3,
    // 1.
    Publish({{1, 2, 0, 30}, {2, 2, 0, 10}, {3, 2, 0, 20}});
    EXPECT_EQ(Ids(kObIdsAll), (std::vector<uint32_t>{2, 3, 1}));
    uint32_t selected = 0;
    FrSendMsg(list, kObListMsgSelected, 0, &selected);
    EXPECT_EQ(selected, 2u);
    // The whole record is searched, since another notification may have come last.
    for (const auto &[code, data] : heard)
        EXPECT_NE(code, kObListNotifySelected) << "selecting the first is not told";
    const HFrame card = FrGetChild(list, kObListCard);
    ASSERT_TRUE(FrGetChild(card, kObCardTime));
    EXPECT_TRUE(FrIsVisible(FrGetChild(card, kObCardTime)));
}

TEST_F(ObGameList, FlaggedCategoriesKeepTheirCollapseInPreferences) {
    // Type 3 goes to category 4, whose flag is 27 + 4 = 31. It must start at 0, or the category
    // would open collapsed.
    PrefSetFlag(31, 0);
    Publish({{1, 3}, {2, 0, 0}});
    ASSERT_EQ(Order(), (std::vector<uint32_t>{4, 10}));
    Collapse(4);
    EXPECT_EQ(PrefGetFlag(31), 1u);
    EXPECT_EQ(Ids(kObIdsCollapsed), (std::vector<uint32_t>{1}));
    EXPECT_EQ(Ids(kObIdsExpanded), (std::vector<uint32_t>{2}));
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.back().first, kObListNotifyExpanded);
    std::vector<uint32_t> before;
    // Flags 27 to 35 belong to categories 0 to 8. Comparing all nine shows that collapsing
    // category 10 does not write into another category's flag either.
    for (uint32_t p = 27; p <= 35; ++p)
        before.push_back(PrefGetFlag(p));
    Collapse(10);
    std::vector<uint32_t> after;
    for (uint32_t p = 27; p <= 35; ++p)
        after.push_back(PrefGetFlag(p));
    EXPECT_EQ(after, before) << "category 10 keeps no flag";
    EXPECT_EQ(Ids(kObIdsExpanded), (std::vector<uint32_t>{}));

    // A list made again starts category 4 collapsed, category 10 open.
    FrDestroy(list);
    // The mission client still holds both games, so the new list needs only the add messages and
    // no second delivery.
    Open();
    for (uint32_t id : {1u, 2u})
        FrSendMsg(list, kObListMsgAdd, reinterpret_cast<uintptr_t>(MsCliObserveFindGame(id)), nullptr);
    Frame();
    EXPECT_EQ(Ids(kObIdsCollapsed), (std::vector<uint32_t>{1}));
    EXPECT_EQ(Ids(kObIdsExpanded), (std::vector<uint32_t>{2}));
    PrefSetFlag(31, 0);
}

TEST_F(ObGameList, RemovingTheSelectedGameClearsTheCardAndTellsNone) {
    // Game 1 has two teams, so the card has a team name to show, and is alone in category 3, so
    // its removal empties that category.
    Publish({{1, 2, 0, 5, 2}, {2, 8}});
    // The entry chosen in its category, as a press does.
    const HFrame category = FrGetChild(Categories(), 3);
    FrSendMsg(FrGetChild(category, kObCategoryRows), 88, 1, nullptr);
    Frame();
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.back(), (std::pair<uint32_t, uintptr_t>{kObListNotifySelected, 1}));
    const HFrame card = FrGetChild(list, kObListCard);
    const HFrame team1 = FrGetChild(card, kObCardTeam1);
    ASSERT_TRUE(FrIsVisible(team1));
    CArray<char16_t> raw;
    CtlTextGetRawText(team1, &raw);
    EXPECT_EQ(std::u16string(raw.data), std::u16string(TextEncodeId(100)));

    FrSendMsg(list, kObListMsgRemove, 1, nullptr);
    Frame();
    // Data 0 stands for no selection; game 2 is still listed but is not selected in its place.
    EXPECT_EQ(heard.back(), (std::pair<uint32_t, uintptr_t>{kObListNotifySelected, 0}));
    EXPECT_FALSE(FrIsVisible(team1));
    EXPECT_EQ(Order(), (std::vector<uint32_t>{2})) << "the emptied category goes";
}

}  // namespace ob_game_list_test
