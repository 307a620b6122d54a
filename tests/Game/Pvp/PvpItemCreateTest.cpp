// The PvP item creation window over fixture tables and the item client's
// saved creations: an empty window without the creation flag, the first
// tab by the worn weapon, the create button waiting for the unlocks and
// the record, the request's slot and equip flag by the check button, the
// two message boxes before replacing a worn item, the dye shared by every
// tab, and a page starting from the saved creation of its slot.
#include <gtest/gtest.h>

#include <cstring>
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
#include "Client/Msg/CharMsg.h"
#include "Client/Party/PyCliApi.h"
#include "Const/ConstTestRows.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlSelect.h"
#include "Game/Ctl/GmCtlColorPickApi.h"
#include "Game/Ctl/GmCtlOwnCharacter.h"
#include "Game/Hud/GmPosseRosterApi.h"
#include "Game/Pvp/PvpApi.h"
#include "Ui/Controls/UiSkinFixture.h"

namespace pvp_create_test {

constexpr uint32_t kOwnAgent = 50, kOwnPlayer = 3, kOwner = 10, kBackpack = 800, kEquipment = 801;
constexpr uint32_t kProfession = 1;
constexpr uint32_t kHeroId = 5, kHeroAgent = 60, kHeroInventory = 61, kHeroEquipment = 802;
constexpr uint32_t kSword = 5, kAxe = 2, kStaff = 12;  // kinds 0, 1 and 2

std::vector<std::vector<uint32_t>> g_sent;

// A base row (the 340-row table) of an item type, any profession, chapter 1.
PvpUpgradeDef Base(uint32_t type) {
    return PvpUpgradeDef{1000, 0, type, 0, 11, 1, 0xFFFFFFFFu, 0, nullptr};
}

class PvpItemCreateFixture : public UiSkinFixture {
protected:
    void SetUp() override {
        ItCliModuleRegister();
        ChCliModuleRegister();
        MsCliModuleRegister();
        AcctCliModuleRegister();
        PyCliModuleRegister();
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
        MsCliGetContext()->chapterMasks[3] = 0x3;
        MsCliGetContext()->ownPlayerNumber = kOwnPlayer;
        g_sent.clear();
        CharMsgSetSendProbeForTest([](uint32_t size, const MsgRecord *record) {
            std::vector<uint32_t> words(size / 4);
            std::memcpy(words.data(), record, words.size() * 4);
            g_sent.push_back(words);
        });
        parent = MakeParent([](const FrameMsg *msg, uintptr_t value, void *out) { return FrDefProc(msg, value, out); });
    }
    void TearDown() override {
        if (parent)
            FrDestroy(parent);
        Frame();
        CharMsgSetSendProbeForTest(nullptr);
        ConstClearTestRowsForTest();
        if (context) {
            PropSetContext(nullptr);
            PropContextDestroy(context);
        }
        g_chFake = nullptr;
        UiSkinFixture::TearDown();
    }
    void Flag(bool on) {
        PlayerRecord *own = ChCliPlayerTouch(ChCliGetContext(), kOwnPlayer);
        own->appearance[kChCliPlayerFlagsWord] = on ? 1u << 11 : 0;
        own->appearance[5] = kProfession;
        own->agentId = kOwnAgent;
    }
    static void Item(uint32_t id, uint32_t type, uint32_t bag, uint32_t slot, uint32_t flags) {
        uint32_t existed = 0;
        ItCliItem *item = ItCliItemCreate({id, 100 + id, type, 0, 0, 0, 0, flags, 1}, nullptr, &existed);
        ASSERT_NE(item, nullptr);
        ItCliItemSetDetails(item, 0, 1, TextEncodeId(70000 + id), nullptr, 0);
        ASSERT_EQ(ItCliInvPlace(kOwner, id, bag, slot), 1u);
    }
    HFrame Open() {
        window = FrCreate(parent, 0, 7, PvpItemCreateWindowProc, 0, nullptr);
        return Place(window, {0, 0}, {900, 680});
    }
    HFrame Child(uint32_t id) const { return FrGetChild(window, int32_t(id)); }
    HFrame Page(uint32_t kind) const {
        HFrame page = 0;
        FrSendMsg(Child(kPvpWindowPages), 74, kind, &page);
        return page;
    }
    int32_t CurrentTab() const {
        int32_t id = -1;
        FrSendMsg(Child(kPvpWindowPages), 73, 0, &id);
        return id;
    }
    // The saved creations arrive for the inventory (seven words a row).
    void Record(const std::vector<std::vector<uint32_t>> &rows) {
        std::vector<uint32_t> words;
        for (const auto &r : rows)
            words.insert(words.end(), r.begin(), r.end());
        ASSERT_EQ(ItCliTemplatesReceive(kOwner, uint32_t(rows.size()), words.data(), 7), 1u);
        Frame();
    }
    void UnlocksArrive() {
        AcctCliPvpItemCommit();
        Frame();
    }
    HFrame BaseList(uint32_t kind) const { return FrGetChild(Page(kind), kPvpPageBase); }
    int32_t Selected(HFrame list) const {
        int32_t row = -2;
        FrSendMsg(list, kPvpListMsgSelected, 0, &row);
        return row;
    }
    void Click(HFrame frame) {
        const float *r = FrLookup(frame)->rect.frame;
        const float x = (r[0] + r[2]) / 2, y = (r[1] + r[3]) / 2;
        MoveTo(x, y);
        Press(x, y);
        Release(x, y);
    }
    // The player picks base row b of the current page's list.
    void PickBase(uint32_t kind, uint32_t b) {
        const HFrame rows = CtlViewGetContent(FrGetChild(BaseList(kind), kPvpListView));
        ASSERT_NE(FrGetChild(rows, int32_t(b)), 0u);
        Click(FrGetChild(rows, int32_t(b)));
        ASSERT_EQ(Selected(BaseList(kind)), int32_t(b));
    }
    // The requests 140 sent, after the code and the inventory: {base, count,
    // the upgrade array's words, dye, slot, equip flag}.
    std::vector<std::vector<uint32_t>> Requests() const {
        std::vector<std::vector<uint32_t>> out;
        for (const auto &w : g_sent)
            if (!w.empty() && w[0] == 140)
                out.push_back(std::vector<uint32_t>(w.begin() + 2, w.end()));
        return out;
    }

    CPropContext *context = nullptr;
    ChFakeWorld chFake;
    ChCliWorld chWorld{};
    HFrame parent = 0, window = 0;
};

TEST_F(PvpItemCreateFixture, WithoutTheFlagTheWindowIsEmpty) {
    Flag(false);
    Open();
    for (uint32_t id = 0; id <= kPvpWindowReplaceBox; ++id)
        EXPECT_EQ(Child(id), 0u) << "child " << id;
}

TEST_F(PvpItemCreateFixture, TheFirstTabFollowsTheWornWeapon) {
    Flag(true);
    struct Case {
        const char *what;
        uint32_t slot0, slot1;
        int32_t tab;
    };
    const Case cases[] = {
        {"a sword in slot 0", kSword, 0, 0},
        {"an axe in slot 0", kAxe, 0, 1},
        {"a staff in slot 1 only", 0, kStaff, 2},
        {"an item of no weapon kind in slot 1", 0, 24, 2},
        {"an item the weapon tabs do not take", 0, 13, 3},
        {"nothing worn", 0, 0, 3},
    };
    uint32_t id = 600;
    std::vector<uint32_t> worn;
    for (const Case &c : cases) {
        for (const uint32_t item : worn)
            ASSERT_EQ(ItCliInvTakeOut(kOwner, item), 1u);
        worn.clear();
        if (c.slot0) {
            Item(++id, c.slot0, kEquipment, 0, 0);
            worn.push_back(id);
        }
        if (c.slot1) {
            Item(++id, c.slot1, kEquipment, 1, 0);
            worn.push_back(id);
        }
        Open();
        EXPECT_EQ(CurrentTab(), c.tab) << c.what;
        FrDestroy(window);
        Frame();
    }
}

TEST_F(PvpItemCreateFixture, CreateWaitsForTheDataAndSendsBySlotAndCheckButton) {
    Flag(true);
    ConstSupplyPvpUpgradeForTest(7, Base(kSword));
    Item(500, kSword, kEquipment, 0, 0x10000000);  // replaceable without a question
    Open();
    ASSERT_EQ(CurrentTab(), 0);
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(g_sent[0], (std::vector<uint32_t>{139, kOwner})) << "the saved creations asked for";
    EXPECT_FALSE(FrIsEnabled(Child(kPvpWindowCreate)));
    // No base chosen: the text in place of the check button.
    EXPECT_FALSE(FrIsVisible(Child(kPvpWindowEquipCheck)));
    EXPECT_TRUE(FrIsVisible(Child(kPvpWindowEquipText)));
    UnlocksArrive();
    EXPECT_FALSE(FrIsEnabled(Child(kPvpWindowCreate))) << "the record has not arrived";
    // No saved creation: row 0, hidden under a plain worn item, gives way
    // to the first base, which counts as chosen.
    Record({});
    EXPECT_TRUE(FrIsEnabled(Child(kPvpWindowCreate)));
    EXPECT_EQ(Selected(BaseList(0)), 7);
    ASSERT_TRUE(FrIsVisible(Child(kPvpWindowEquipCheck)));
    EXPECT_FALSE(FrIsVisible(Child(kPvpWindowEquipText)));

    // Ticked: the page's slot and equip flag 0.
    Click(Child(kPvpWindowCreate));
    ASSERT_EQ(Requests().size(), 1u);
    const std::vector<uint32_t> ticked = Requests()[0];
    // Base 7, no upgrades (the count and the array's two words), the first
    // swatch's colour 9, slot 0, equip flag 0.
    EXPECT_EQ(ticked, (std::vector<uint32_t>{7, 0, 0, 0, 9, 0, 0}));
    EXPECT_FALSE(FrIsEnabled(Child(kPvpWindowCreate))) << "disabled until the record comes again";

    // Unticked: slot 9 and flag 255, and the worn item is not asked about.
    Record({});
    Click(Child(kPvpWindowEquipCheck));
    Click(Child(kPvpWindowCreate));
    ASSERT_EQ(Requests().size(), 2u);
    const std::vector<uint32_t> unticked = Requests()[1];
    EXPECT_EQ(unticked, (std::vector<uint32_t>{7, 0, 0, 0, 9, 9, 255}));
}

TEST_F(PvpItemCreateFixture, AWornItemAsksBeforeItIsReplacedOrRefusesABase) {
    Flag(true);
    ConstSupplyPvpUpgradeForTest(7, Base(kSword));
    Item(500, kSword, kEquipment, 0, 0);  // not replaceable without a question
    Open();
    UnlocksArrive();
    Record({});
    PickBase(0, 7);
    Click(Child(kPvpWindowCreate));
    ASSERT_NE(Child(kPvpWindowReplaceBox), 0u) << "the question";
    EXPECT_TRUE(Requests().empty());
    // Its button 6 (the box goes with its answer).
    const HFrame box = Child(kPvpWindowReplaceBox);
    FrNotifyParent(box, 11, 0, nullptr);
    FrDestroy(box);
    Frame();
    ASSERT_EQ(Requests().size(), 1u) << "confirmed";
    EXPECT_EQ(Requests()[0].back(), 0u);

    // A kept item (flags 0x10000010) with a base chosen: only told.
    Record({});
    uint32_t existed = 0;
    ItCliItemCreate({500, 600, kSword, 0, 0, 0, 0, 0x10000010, 1}, nullptr, &existed);
    Click(Child(kPvpWindowCreate));
    EXPECT_NE(Child(kPvpWindowKeptBox), 0u);
    EXPECT_EQ(Requests().size(), 1u) << "nothing sent";
}

TEST_F(PvpItemCreateFixture, TheDyeIsSharedByEveryTab) {
    Flag(true);
    Open();
    const uint32_t shown = uint32_t(CurrentTab());
    ASSERT_LT(shown, kPvpPageKinds);
    const HFrame dye = FrGetChild(Page(shown), kPvpPageDye);
    ASSERT_TRUE(FrIsVisible(dye));
    // The player clicks the fourth swatch on the shown page.
    FrSendMsg(dye, kColorPickMsgSelect, 3, nullptr);
    Frame();
    for (uint32_t kind = 0; kind < kPvpPageKinds; ++kind) {
        int32_t index = -1;
        FrSendMsg(FrGetChild(Page(kind), kPvpPageDye), kColorPickMsgSelected, 0, &index);
        EXPECT_EQ(index, 3) << "page " << kind;
    }
}

TEST_F(PvpItemCreateFixture, APageStartsFromTheSavedCreationOfItsSlot) {
    Flag(true);
    ConstSupplyPvpUpgradeForTest(7, Base(kSword));
    ConstSupplyPvpUpgradeForTest(8, Base(kSword));
    ConstSupplyPvpUpgradeForTest(9, Base(kAxe));
    // Upgrade 20 fits a sword in list 5; 21 fits in list 6.
    ConstSupplyPvpItemForTest(20, PvpItemDef{2000, 0, 37, 1, 0x10000, 0, 11, 5, 0, nullptr});
    ConstSupplyPvpItemForTest(21, PvpItemDef{2000, 0, 38, 1, 0x100000, 0, 11, 6, 0, nullptr});
    AcctCliPvpItemUnlock(20, 0, nullptr, 1);
    AcctCliPvpItemUnlock(21, 0, nullptr, 1);
    Open();
    UnlocksArrive();
    // An axe's creation for slot 0 does not fit page 0 and is passed over;
    // the sword's applies, with its upgrade in the list that takes it.
    Record({{0, 9, 0, 0, 0, 0, 0}, {0, 8, 1, 21, 0, 0, 0}});
    EXPECT_EQ(Selected(BaseList(0)), 8);
    EXPECT_EQ(Selected(FrGetChild(Page(0), 6)), 21);
    EXPECT_EQ(Selected(FrGetChild(Page(0), 5)), 0) << "no preset: row 0";
    EXPECT_EQ(Selected(BaseList(1)), 9) << "page 1 takes the axe";

    // Made as it stands: the base and the one upgrade chosen.
    FrSendMsg(Child(kPvpWindowPages), 77, 0, nullptr);
    Frame();
    Click(Child(kPvpWindowCreate));
    ASSERT_EQ(Requests().size(), 1u);
    EXPECT_EQ(Requests()[0], (std::vector<uint32_t>{8, 1, 21, 0, 9, 0, 0}));

    // Choosing a base hides the upgrade lists that have nothing for it.
    PickBase(0, 7);
    EXPECT_TRUE(FrIsVisible(FrGetChild(Page(0), 5)));
    EXPECT_FALSE(FrIsVisible(FrGetChild(Page(0), 3))) << "no upgrade for slot mask 0x4000000";
}

TEST_F(PvpItemCreateFixture, APageWithThreeUpgradeListsAndTheDyeLaysOutItsCells) {
    Flag(true);
    ConstSupplyPvpUpgradeForTest(7, Base(kSword));
    ConstSupplyPvpItemForTest(20, PvpItemDef{2000, 0, 37, 1, 0x10000, 0, 11, 5, 0, nullptr});
    ConstSupplyPvpItemForTest(21, PvpItemDef{2000, 0, 38, 1, 0x100000, 0, 11, 6, 0, nullptr});
    ConstSupplyPvpItemForTest(22, PvpItemDef{2000, 0, 40, 1, 0x4000000, 0, 11, 7, 0, nullptr});
    Open();
    UnlocksArrive();
    Record({});
    FrSendMsg(Child(kPvpWindowPages), 77, 0, nullptr);
    Frame();
    PickBase(0, 7);
    Frame();
    const HFrame page = Page(0);
    for (const uint32_t child : {3u, 5u, 6u, kPvpPageDye})
        ASSERT_TRUE(FrIsVisible(FrGetChild(page, int32_t(child)))) << "child " << child;
    // The page's client, as its children are placed in it.
    FrSize size{};
    FrGetRects(FrGetChild(page, kPvpPageBase), nullptr, nullptr, &size, nullptr);
    const float l = FrGetFontHeight(page), w = size.w / 2 - l / 2, h = (size.h - l) / 2 - l / 2;
    auto rect = [&](uint32_t child) {
        FrPoint pos{};
        FrSize s{};
        FrGetRects(FrGetChild(page, int32_t(child)), &pos, &s, nullptr, nullptr);
        return std::vector<float>{pos.x, pos.y, s.w, s.h};
    };
    auto near = [](const std::vector<float> &got, const std::vector<float> &want, const char *what) {
        for (size_t i = 0; i < want.size(); ++i)
            EXPECT_NEAR(got[i], want[i], 1.0f) << what << " word " << i;
    };
    // The text's line off the top, then cells of w x h: the base upper
    // left, list 5 upper right, list 6 lower right, the dye a strip a tenth
    // of a cell high at the lower left and list 3 above it.
    near(rect(kPvpPageBase), {0, size.h - l - h, w, h}, "base");
    near(rect(5), {size.w - w, size.h - l - h, w, h}, "list 5");
    near(rect(6), {size.w - w, 0, w, h}, "list 6");
    const std::vector<float> dye = rect(kPvpPageDye);
    near(dye, {0, 0, w, 0.1f * h}, "dye");
    near(rect(3), {0, dye[3] + l / 2, w, h - dye[3] - l / 2}, "list 3");
}

TEST_F(PvpItemCreateFixture, AHeroGetsNoArmourDyeNorArmourBasesAndNoCheckButton) {
    Flag(true);
    ConstSupplyPvpUpgradeForTest(7, Base(16));  // a head piece (page 3)
    const uint32_t values[7] = {10, kProfession};
    HeroDataAdd(kHeroId, values, 0, nullptr, nullptr, nullptr);
    HeroActivate(kHeroId, kHeroAgent, kHeroInventory, 0);
    ASSERT_EQ(ItCliInvCreate(kHeroInventory, 1), 1u);
    ASSERT_EQ(ItCliInvBagCreate(kHeroInventory, kItCliBagEquipment, 0, kHeroEquipment, 9, 0), 1u);
    Open();
    UnlocksArrive();
    g_sent.clear();
    FrSendMsg(Child(kPvpWindowRoster), kGmPosseRosterSelect, kHeroAgent, nullptr);
    Frame();
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(g_sent[0], (std::vector<uint32_t>{139, kHeroInventory})) << "the hero's saved creations asked for";
    // The own character's record, asked for at the opening, arrives late:
    // the hero's button still waits.
    ASSERT_EQ(ItCliTemplatesReceive(kOwner, 0, nullptr, 7), 1u);
    Frame();
    EXPECT_FALSE(FrIsEnabled(Child(kPvpWindowCreate)));
    ASSERT_EQ(ItCliTemplatesReceive(kHeroInventory, 0, nullptr, 7), 1u);
    Frame();
    ASSERT_EQ(CurrentTab(), 3) << "nothing worn";
    for (uint32_t kind = 0; kind < kPvpPageKinds; ++kind)
        EXPECT_EQ(FrIsVisible(FrGetChild(Page(kind), kPvpPageDye)), kind < 3) << "page " << kind;
    const HFrame rows = CtlViewGetContent(FrGetChild(BaseList(3), kPvpListView));
    EXPECT_EQ(FrGetChild(rows, 7), 0u) << "no bases on a hero's armour page";
    EXPECT_FALSE(FrIsVisible(Child(kPvpWindowEquipCheck)));

    // With the check button hidden the page's slot goes, with flag 0.
    ASSERT_TRUE(FrIsEnabled(Child(kPvpWindowCreate)));
    Click(Child(kPvpWindowCreate));
    ASSERT_EQ(Requests().size(), 1u);
    EXPECT_EQ(Requests()[0], (std::vector<uint32_t>{0, 0, 0, 0, 0, 4, 0}));
    EXPECT_EQ(g_sent.back()[1], kHeroInventory);
}

}  // namespace pvp_create_test
