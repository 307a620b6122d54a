// The PvP item lists over fixture tables: which rows a filter lists and in
// which order, row 0 by the equipped item, a hero's armour page, the
// upgrade lists' locked rows, the selection's fallback to the first shown
// row, a raised attribute moving a base up, and the scroll to the
// selection once every row's texts decoded.
#include <gtest/gtest.h>

#include <vector>

#include "Client/Acct/AcctCliApi.h"
#include "Client/Acct/AcctCliInt.h"
#include "Client/Char/ChCliApi.h"
#include "Client/Char/ChCliFakeWorld.h"
#include "Client/Char/ChCliHero.h"
#include "Client/Char/ChCliInt.h"
#include "Client/It/ItCliApi.h"
#include "Client/It/ItCliInt.h"
#include "Client/Mission/MsCliInt.h"
#include "Client/Mission/MsnApi.h"
#include "Const/ConstTestRows.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlSelect.h"
#include "Game/Ctl/GmCtlApi.h"
#include "Game/Ctl/GmCtlOwnCharacter.h"
#include "Game/Pvp/PvpApi.h"
#include "Ui/Controls/UiSkinFixture.h"

namespace pvp_list_test {

constexpr uint32_t kOwnAgent = 50, kOwnPlayer = 3, kOwner = 10, kBackpack = 800, kEquipment = 801;
constexpr uint32_t kHeroId = 5, kHeroAgent = 60, kHeroInventory = 61, kHeroEquipment = 802;
constexpr uint32_t kProfession = 1, kAttribute = 7;
constexpr uint32_t kMarked = 0x10000010;

struct Heard {
    uint32_t child, code;
    intptr_t data;
};
std::vector<Heard> g_heard;

uintptr_t PageProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgNotifyChild) {
        const FrNotifyRecord *n = UiArg<kFrMsgNotifyChild>(value);
        g_heard.push_back({n->childId, n->code, intptr_t(n->data)});
    }
    return FrDefProc(msg, value, out);
}

// A base row (the 340-row table): item type, profession, chapter, slot
// mask and an optional attribute requirement.
PvpUpgradeDef Base(uint32_t type, uint32_t profession, uint32_t chapter, uint32_t mask = 0xFFFFFFFFu,
                   const uint32_t *requirement = nullptr) {
    return PvpUpgradeDef{1000, 0, type, 0, profession, chapter, mask, requirement ? 1u : 0u, requirement};
}
// An upgrade row (the 390-row table).
PvpItemDef Upgrade(uint32_t type, uint32_t chapter, uint32_t mask, uint32_t hidden, uint32_t profession,
                   uint32_t sortKey) {
    return PvpItemDef{2000, 0, type, chapter, mask, hidden, profession, sortKey, 0, nullptr};
}

class PvpItemListFixture : public UiSkinFixture {
protected:
    void SetUp() override {
        ItCliModuleRegister();
        ChCliModuleRegister();
        MsCliModuleRegister();
        AcctCliModuleRegister();
        UiSkinFixture::SetUp();
        if (HasFatalFailure())
            return;
        context = PropContextCreate(kPropInteractive);
        PropSetContext(context);
        g_chFake = &chFake;
        chWorld = ChFakeTable();
        ChCliGetContext()->world = &chWorld;
        ASSERT_NE(GmCtlTestOwnCharacter(kOwnAgent, kOwnPlayer), nullptr);
        ASSERT_EQ(ItCliInvCreate(kOwner, 0), 1u);
        ASSERT_EQ(ItCliInvBagCreate(kOwner, kItCliBagCarried, 0, kBackpack, 20, 0), 1u);
        ASSERT_EQ(ItCliInvBagCreate(kOwner, kItCliBagEquipment, 0, kEquipment, 9, 0), 1u);
        // Chapters 0 and 1 are the account's, chapter 2 is not.
        MsCliGetContext()->chapterMasks[3] = 0x3;
        g_heard.clear();
        page = MakeParent(PageProc);
    }
    void TearDown() override {
        if (page)
            FrDestroy(page);
        Frame();
        ConstClearTestRowsForTest();
        if (context) {
            PropSetContext(nullptr);
            PropContextDestroy(context);
        }
        g_chFake = nullptr;
        UiSkinFixture::TearDown();
    }
    HFrame MakeList(uint32_t kind, uint32_t mask, uint32_t agent = kOwnAgent) {
        const PvpItemListInit init{agent, mask, kind};
        list = FrCreate(page, 0, 4, PvpItemListProc, reinterpret_cast<uintptr_t>(&init), nullptr);
        return Place(list, {0, 0}, {400, 600});
    }
    void Filter(uint32_t pageKind, uint32_t type, uint32_t slot, uint32_t agent = kOwnAgent,
                uint32_t profession = kProfession) {
        const PvpItemFilter f{agent, pageKind, type, profession, slot};
        FrSendMsg(list, kPvpListMsgFilter, UiWord<kPvpListMsgFilter>(&f), nullptr);
        Frame();
    }
    HFrame Rows() const { return CtlViewGetContent(FrGetChild(list, kPvpListView)); }
    HFrame Row(uint32_t id) const { return FrGetChild(Rows(), int32_t(id)); }
    // The row ids in list order; hidden rows in brackets as id + 1000.
    std::vector<uint32_t> Order() const {
        std::vector<uint32_t> ids;
        HFrame row = 0;
        uint32_t id = 0;
        CtlFrameListGetRowRelative(Rows(), kCtlRowFirst, 0, &row, &id);
        while (row) {
            ids.push_back(FrIsVisible(row) ? id : id + 1000);
            CtlFrameListGetRowRelative(Rows(), kCtlRowNext, id, &row, &id);
        }
        return ids;
    }
    int32_t Selected() const {
        int32_t row = -2;
        FrSendMsg(list, kPvpListMsgSelected, 0, &row);
        return row;
    }
    std::vector<intptr_t> Chosen() const {
        std::vector<intptr_t> rows;
        for (const Heard &h : g_heard)
            if (h.child == 4 && h.code == kPvpListNotifyChosen)
                rows.push_back(h.data);
        return rows;
    }
    static uint32_t Colour(HFrame row, uint32_t child) {
        uint32_t colour = 0;
        FrSendMsg(FrGetChild(row, int32_t(child)), 71, 0, &colour);
        return colour;
    }
    static void Item(uint32_t owner, uint32_t id, uint32_t type, uint32_t bag, uint32_t slot, uint32_t flags) {
        uint32_t existed = 0;
        ItCliItem *item = ItCliItemCreate({id, 100 + id, type, 0, 0, 0, 0, flags, 1}, nullptr, &existed);
        ASSERT_NE(item, nullptr);
        ItCliItemSetDetails(item, 0, 1, TextEncodeId(70000 + id), nullptr, 0);
        ASSERT_EQ(ItCliInvPlace(owner, id, bag, slot), 1u);
    }
    // Item types whose equipment slot is the page's (kinds 0 and 3).
    static void ExpectSlots() {
        ASSERT_EQ(ItCliItemTypeGetEquipSlot(5), 0u);
        ASSERT_EQ(ItCliItemTypeGetEquipSlot(15), 0u);
        ASSERT_EQ(ItCliItemTypeGetEquipSlot(16), 4u);
    }

    CPropContext *context = nullptr;
    ChFakeWorld chFake;
    ChCliWorld chWorld{};
    HFrame page = 0, list = 0;
};

TEST_F(PvpItemListFixture, TheRowTestAndTheBaseOrder) {
    ExpectSlots();
    // Requirement words: attribute 7 at rank 5 and at rank 12.
    static const uint32_t kLow[1] = {ConstModifierWord(0x279, kAttribute, 5)};
    static const uint32_t kHigh[1] = {ConstModifierWord(0x279, kAttribute, 12)};
    struct Case {
        uint32_t index;
        PvpUpgradeDef row;
        bool listed;
    };
    const Case cases[] = {
        {1, Base(5, 11, 1), true},                                // any profession, an owned chapter
        {2, Base(5, 3, 1), false},                                // another profession
        {3, Base(5, kProfession, 2), false},                      // a chapter the account lacks
        {4, {0, 0, 5, 0, 11, 1, 0xFFFFFFFF, 0, nullptr}, false},  // an empty row
        {5, Base(12, 11, 1), false},                              // a type the page does not take
        {6, Base(5, 11, 1, 0), false},                            // no slot of the list's mask
        {7, Base(15, kProfession, 0, 0xFFFFFFFF, kHigh), true},   // requirement not met
        {8, Base(15, kProfession, 0, 0xFFFFFFFF, kLow), true},    // requirement met
        {9, Base(16, 11, 1), false},                              // another slot's type
        {10, Base(35, 11, 1), ItCliItemTypeGetEquipSlot(35) == 0},
    };
    for (const Case &c : cases)
        ConstSupplyPvpUpgradeForTest(c.index, c.row);
    AttribRecord *record = ChCliAttribCreateRecord(ChCliGetContext(), kOwnAgent, 0, 0);
    ChCliAttribLoadOne(ChCliGetContext(), record, kAttribute, 8, 8);

    MakeList(kPvpListBase, 0xFFFFFFFF);
    Filter(0, kPvpItemTypeNone, 0);
    std::vector<uint32_t> want = {1000, 8, 1, 7};  // row 0 hidden without an item
    if (ItCliItemTypeGetEquipSlot(35) == 0)
        want.push_back(10);
    EXPECT_EQ(Order(), want);
    uint32_t hasRows = 0;
    FrSendMsg(list, kPvpListMsgHasRows, 0, &hasRows);
    EXPECT_EQ(hasRows, 1u);

    // The unmet requirement dims only the description.
    EXPECT_EQ(Colour(Row(7), kPvpEntryDescription), kPvpDescUnmetColour);
    EXPECT_EQ(Colour(Row(7), kPvpEntryName), kPvpNameColour);
    EXPECT_EQ(Colour(Row(8), kPvpEntryDescription), kPvpDescColour);

    // Raising the attribute past the requirement moves the base up and
    // gives it the plain description colour.
    ChCliAttribLoadOne(ChCliGetContext(), record, kAttribute, 12, 12);
    const AttribEntry *entry = ChCliAgentGetAttribute(kOwnAgent, kAttribute);
    const ChCliAttribChangedMsg changed{kOwnAgent, entry};
    FrPostUi<UI_MSG_ATTRIBUTE_CHANGED>(&changed);
    Frame();
    want = {1000, 7, 8, 1};
    if (ItCliItemTypeGetEquipSlot(35) == 0)
        want.push_back(10);
    EXPECT_EQ(Order(), want);
    EXPECT_EQ(Colour(Row(7), kPvpEntryDescription), kPvpDescColour);
}

TEST_F(PvpItemListFixture, AProfessionPastTheTableCountsAsNone) {
    ExpectSlots();
    ConstSupplyPvpUpgradeForTest(1, Base(5, 11, 1));
    MakeList(kPvpListBase, 0xFFFFFFFF);
    // The server's record gives profession 12: no table row, not a stop.
    Filter(0, kPvpItemTypeNone, 0, kOwnAgent, 12);
    EXPECT_EQ(Order(), (std::vector<uint32_t>{1000}));
    Filter(0, kPvpItemTypeNone, 0, kOwnAgent, kProfession);
    EXPECT_EQ(Order(), (std::vector<uint32_t>{1000, 1}));
}

TEST_F(PvpItemListFixture, RowZeroShowsOnlyAMarkedItemForTheOwnCharacter) {
    ExpectSlots();
    ConstSupplyPvpUpgradeForTest(1, Base(5, 11, 1));
    Item(kOwner, 500, 5, kEquipment, 0, 0);
    MakeList(kPvpListBase, 0xFFFFFFFF);
    Filter(0, kPvpItemTypeNone, 0);
    EXPECT_EQ(Order(), (std::vector<uint32_t>{1000, 1})) << "a plain worn item: no row 0";
    uint32_t shownItem = 0;
    FrSendMsg(FrGetChild(Row(0), kPvpEntryImage), kGmItemImageIndex, 0, &shownItem);
    EXPECT_EQ(shownItem, 500u);

    // A marked item put on in its place shows row 0 (first, with the item).
    Item(kOwner, 501, 5, kBackpack, 0, kMarked);
    ASSERT_EQ(ItCliInvMove(kOwner, 500, kBackpack, 1), 1u);
    ASSERT_EQ(ItCliInvMove(kOwner, 501, kEquipment, 0), 1u);
    Frame();
    EXPECT_EQ(Order(), (std::vector<uint32_t>{0, 1}));
    FrSendMsg(FrGetChild(Row(0), kPvpEntryImage), kGmItemImageIndex, 0, &shownItem);
    EXPECT_EQ(shownItem, 501u);
}

TEST_F(PvpItemListFixture, AHeroOnAnArmourPageListsOnlyItsWornItem) {
    ExpectSlots();
    ConstSupplyPvpUpgradeForTest(1, Base(16, 11, 1));
    const uint32_t values[7] = {10, kProfession};
    HeroDataAdd(kHeroId, values, 0, nullptr, nullptr, nullptr);
    HeroActivate(kHeroId, kHeroAgent, kHeroInventory, 0);
    ASSERT_EQ(ItCliInvCreate(kHeroInventory, 1), 1u);
    ASSERT_EQ(ItCliInvBagCreate(kHeroInventory, kItCliBagEquipment, 0, kHeroEquipment, 9, 0), 1u);
    EXPECT_EQ(PvpAgentProfession(kHeroAgent), kProfession);

    MakeList(kPvpListBase, 0xFFFFFFFF, kHeroAgent);
    Filter(3, kPvpItemTypeNone, 4, kHeroAgent);
    EXPECT_EQ(Order(), (std::vector<uint32_t>{1000})) << "nothing worn: row 0 alone and hidden";
    // The own character on the same page lists the base.
    Filter(3, kPvpItemTypeNone, 4, kOwnAgent);
    EXPECT_EQ(Order(), (std::vector<uint32_t>{1000, 1}));

    // The hero wearing a plain item there shows it as row 0.
    Item(kHeroInventory, 600, 16, kHeroEquipment, 4, 0);
    Filter(3, kPvpItemTypeNone, 4, kHeroAgent);
    EXPECT_EQ(Order(), (std::vector<uint32_t>{0}));
}

TEST_F(PvpItemListFixture, UpgradesUnlockedFirstAndLockedRowsGreyAndDisabled) {
    constexpr uint32_t kMask = 0x10000;
    struct Case {
        uint32_t index;
        PvpItemDef row;
    };
    const Case cases[] = {
        {1, Upgrade(37, 1, kMask, 0, 11, 30)},          // fits a type-5 base; unlocked
        {2, Upgrade(5, 0, kMask, 0, kProfession, 10)},  // the same type; locked
        {3, Upgrade(37, 1, kMask, 1, 11, 5)},           // hidden
        {4, Upgrade(37, 1, 0x100000, 0, 11, 6)},        // another upgrade slot
        {5, Upgrade(39, 1, kMask, 0, 11, 7)},           // does not fit type 5
        {6, Upgrade(38, 1, kMask, 0, 11, 20)},          // fits; unlocked
        {7, Upgrade(40, 2, kMask, 0, 11, 1)},           // a chapter the account lacks
    };
    for (const Case &c : cases)
        ConstSupplyPvpItemForTest(c.index, c.row);
    AcctCliPvpItemUnlock(1, 0, nullptr, 1);
    AcctCliPvpItemUnlock(6, 0, nullptr, 1);
    EXPECT_EQ(PvpItemIsLocked(2), 1u);
    EXPECT_EQ(PvpItemIsLocked(6), 0u);
    EXPECT_EQ(PvpItemIsLocked(389), 1u) << "past the set's end: not unlocked";

    MakeList(kPvpListUpgrade, kMask);
    Filter(0, 5, 0);
    EXPECT_EQ(Order(), (std::vector<uint32_t>{0, 6, 1, 2}));
    const HFrame locked = Row(2);
    EXPECT_FALSE(FrIsEnabled(locked));
    EXPECT_EQ(Colour(locked, kPvpEntryName), kPvpNameGreyColour);
    EXPECT_EQ(Colour(locked, kPvpEntryDescription), kPvpDescGreyColour);
    EXPECT_TRUE(FrIsEnabled(Row(6)));
    EXPECT_EQ(Colour(Row(6), kPvpEntryName), kPvpNameColour);

    // The selection may rest on the locked row, which never looks chosen.
    FrSendMsg(list, kPvpListMsgSelect, UiWord<kPvpListMsgSelect>(6), nullptr);
    Frame();
    EXPECT_FALSE(Models(Row(6), 1).empty()) << "the chosen row's border";
    FrSendMsg(list, kPvpListMsgSelect, UiWord<kPvpListMsgSelect>(2), nullptr);
    Frame();
    EXPECT_EQ(Selected(), 2);
    EXPECT_TRUE(Models(Row(6), 1).empty());
    EXPECT_TRUE(Models(locked, 1).empty()) << "no border on the locked row";

    // Unlocking it re-sorts the list and restores its look.
    AcctCliPvpItemUnlock(2, 0, nullptr, 1);
    const uintptr_t notice[3] = {2, 0, 0};
    FrPostUi<UI_MSG_PVP_ITEM_UNLOCK>(notice);
    Frame();
    EXPECT_EQ(Order(), (std::vector<uint32_t>{0, 2, 6, 1}));
    EXPECT_TRUE(FrIsEnabled(Row(2)));

    // A base type nothing fits: no rows at all, not even row 0.
    Filter(0, 13, 0);
    EXPECT_TRUE(Order().empty());
    uint32_t hasRows = 1;
    FrSendMsg(list, kPvpListMsgHasRows, 0, &hasRows);
    EXPECT_EQ(hasRows, 0u);
}

TEST_F(PvpItemListFixture, SelectingAHiddenRowFallsBackToTheFirstShownAndNotifies) {
    ExpectSlots();
    ConstSupplyPvpUpgradeForTest(3, Base(5, 11, 1));
    ConstSupplyPvpUpgradeForTest(4, Base(5, 11, 1));
    MakeList(kPvpListBase, 0xFFFFFFFF);
    Filter(0, kPvpItemTypeNone, 0);
    ASSERT_EQ(Order(), (std::vector<uint32_t>{1000, 3, 4}));

    FrSendMsg(list, kPvpListMsgSelect, UiWord<kPvpListMsgSelect>(4), nullptr);
    EXPECT_EQ(Selected(), 4);
    EXPECT_TRUE(Chosen().empty()) << "message 72 does not notify";

    FrSendMsg(list, kPvpListMsgSelect, UiWord<kPvpListMsgSelect>(0), nullptr);
    EXPECT_EQ(Selected(), 3) << "hidden row 0: the first shown row";
    EXPECT_EQ(Chosen(), (std::vector<intptr_t>{3}));

    // A press on a row chooses it and tells the page.
    g_heard.clear();
    float rect[4] = {};
    CtlFrameListGetRowRect(Rows(), 4, rect);
    Press((rect[0] + rect[2]) / 2, (rect[1] + rect[3]) / 2);
    Release((rect[0] + rect[2]) / 2, (rect[1] + rect[3]) / 2);
    EXPECT_EQ(Selected(), 4);
    EXPECT_EQ(Chosen(), (std::vector<intptr_t>{4}));
}

TEST_F(PvpItemListFixture, TheViewScrollsToTheSelectionOnceTheTextsDecoded) {
    ExpectSlots();
    for (uint32_t i = 1; i <= 40; ++i)
        ConstSupplyPvpUpgradeForTest(i, Base(5, 11, 1));
    MakeList(kPvpListBase, 0xFFFFFFFF);
    Filter(0, kPvpItemTypeNone, 0);
    FrSendMsg(list, kPvpListMsgSelect, UiWord<kPvpListMsgSelect>(35), nullptr);
    const HFrame view = FrGetChild(list, kPvpListView);
    // Wait for the timer's move, then check it against the rule: the row's
    // lower edge at the view's lower edge.
    CtlScrollInfo info{};
    ASSERT_TRUE(FramesUntil([&] {
        CtlViewGetScrollInfo(view, &info);
        return info.position != 0;
    }));
    float rect[4] = {};
    CtlFrameListGetRowRect(Rows(), 35, rect);
    const FrPoint corner{rect[0], rect[1]};
    FrPoint at{};
    FrMapPoint(&at, 0, &corner, view);
    EXPECT_NEAR(at.y, 0.0f, 1.0f) << "the selected row's lower edge sits on the view's";
}

}  // namespace pvp_list_test
