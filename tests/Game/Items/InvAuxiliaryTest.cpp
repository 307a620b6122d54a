// The auxiliary bag window over the item client's own bag 6 and the
// equipment sets switches over the flag preferences, on the product skins'
// headless screen.
#include <cstring>
#include <vector>

#include "App/PrefApi.h"
#include "Client/It/ItCliApi.h"
#include "Client/It/ItCliInt.h"
#include "Client/Msg/CharMsg.h"
#include "Client/Trade/TrdCliApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlScroll.h"
#include "Game/Items/InvApi.h"
#include "Game/Items/InvAuxiliaryApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiSkinFixture.h"

namespace inv_auxiliary_test {

// Bag 6 goes by two numbers: its id 900 in placing calls and sent messages, its place kInvAuxBag
// in the window messages.
constexpr uint32_t kOwn = 10, kBagSix = 900;

std::vector<std::vector<uint32_t>> g_sent;

TEST(InvAuxiliaryGrid, FourCellsARowFromTheTop) {
    struct Row {
        uint32_t index;
        FrPoint at;
    };
    // Cells lie 41 apart across and 50 apart down, with y measured upwards, so the first row is at
    // 200 - 48 = 152. Index 9 is column 1 of row 2: x = 41, y = 152 - 100 = 52.
    const Row rows[] = {{0, {0, 152}}, {3, {123, 152}}, {4, {0, 102}}, {9, {41, 52}}};
    for (const Row &r : rows) {
        const FrPoint p = InvAuxiliaryCell(r.index, 200);
        EXPECT_FLOAT_EQ(p.x, r.at.x) << r.index;
        EXPECT_FLOAT_EQ(p.y, r.at.y) << r.index;
    }
}

class InvAuxiliary : public UiSkinFixture {
protected:
    void SetUp() override {
        ItCliModuleRegister();
        // The bags the all-bags window holds light the items on offer.
        TrdCliModuleRegister();
        UiSkinFixture::SetUp();
        if (HasFatalFailure())
            return;
        context = PropContextCreate(kPropInteractive);
        PropSetContext(context);
        ASSERT_EQ(ItCliInvCreate(kOwn, 0), 1u);
        ASSERT_EQ(ItCliInvBagCreate(kOwn, kItCliBagSix, kInvAuxBag, kBagSix, 10, 0), 1u);
        g_sent.clear();
        CharMsgSetSendProbeForTest([](uint32_t size, const MsgRecord *record) {
            std::vector<uint32_t> words(size / 4);
            std::memcpy(words.data(), record, words.size() * 4);
            g_sent.push_back(words);
        });
        parent = MakeParent();
    }
    void TearDown() override {
        if (parent)
            FrDestroy(parent);
        Frame();
        CharMsgSetSendProbeForTest(nullptr);
        if (context) {
            PropSetContext(nullptr);
            PropContextDestroy(context);
        }
        UiSkinFixture::TearDown();
    }
    static void Item(uint32_t id, uint32_t slot) {
        uint32_t existed = 0;
        ItCliItem *item = ItCliItemCreate({id, 100 + id, 2, 0, 0, 0, 0, 0, 1}, nullptr, &existed);
        ASSERT_NE(item, nullptr);
        ItCliItemSetDetails(item, 0, 1, TextEncodeId(70000 + id), nullptr, 0);
        ASSERT_EQ(ItCliInvPlace(kOwn, id, kBagSix, slot), 1u);
    }
    uint32_t CellItem(HFrame window, uint32_t cell) const {
        uint32_t item = 0;
        FrSendMsg(FrGetChild(window, int32_t(cell)), 70, 0, &item);
        return item;
    }

    CPropContext *context = nullptr;
    HFrame parent = 0;
};

TEST_F(InvAuxiliary, TakeAllAsksForBagSixAndTheEmptyBagEndsTheWindow) {
    Item(801, 0);
    Item(802, 3);
    const HFrame window = Place(FrCreate(parent, 0, 38, InvAuxiliaryProc, 0, nullptr), {0, 0}, {200, 200});
    EXPECT_EQ(CellItem(window, 1), 801u);
    // Item 802 sits in slot 3 but shows in child 2: the window fills its cells item by item and
    // leaves out empty slots.
    EXPECT_EQ(CellItem(window, 2), 802u);
    CtlMsg70(FrGetChild(window, kInvAuxAcceptAll));
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(g_sent[0][0], 121u);
    EXPECT_EQ(g_sent[0][1], kBagSix) << "the item client names bag 6 by its id";
    // The words are owner, item, bag place and slot. The message is sent by hand while the item
    // client still holds both items, so the changes below come from the window's handling of the
    // message.
    const uint32_t first[4] = {kOwn, 801, kInvAuxBag, 0};
    FrSendUiMsg(UI_MSG_ITEM_REMOVED, reinterpret_cast<uintptr_t>(first), nullptr);
    ASSERT_TRUE(FrIsValid(window));
    // The cell is emptied in place; item 802 does not move up.
    EXPECT_EQ(CellItem(window, 1), 0u);
    // Another bag's item counts nothing.
    const uint32_t other[4] = {kOwn, 802, 0, 0};
    FrSendUiMsg(UI_MSG_ITEM_REMOVED, reinterpret_cast<uintptr_t>(other), nullptr);
    ASSERT_TRUE(FrIsValid(window));
    const uint32_t last[4] = {kOwn, 802, kInvAuxBag, 3};
    FrSendUiMsg(UI_MSG_ITEM_REMOVED, reinterpret_cast<uintptr_t>(last), nullptr);
    // With the second removal from bag 6 both items are gone, and the window ends during the
    // message itself; the handle is stale from here on.
    EXPECT_FALSE(FrIsValid(window));
}

TEST_F(InvAuxiliary, TheEquipmentSetSwitchesFollowTheirPreferences) {
    for (uint32_t n = 1; n <= 4; ++n)
        PrefSetFlag(kInvEquipSetFirstPref + n, n == 2 ? 1 : 0);
    Frame();
    const HFrame window = Place(FrCreate(parent, 0, 39, InvEquipSetProc, 0, nullptr), {0, 0}, {200, 200});
    // Switch n is child n and stands for preference kInvEquipSetFirstPref + n; set 2 alone begins
    // switched on.
    const auto checked = [&](uint32_t n) {
        uint32_t on = 0;
        FrSendMsg(FrGetChild(window, int32_t(n)), 72, 0, &on);
        return on;
    };
    EXPECT_EQ(checked(1), 0u);
    EXPECT_EQ(checked(2), 1u);
    // A click flips the flag: set 3 goes from 0 to 1 here, set 2 from 1 to 0 below.
    CtlMsg70(FrGetChild(window, 3));
    Frame();
    EXPECT_EQ(PrefGetFlag(kInvEquipSetFirstPref + 3), 1u);
    CtlMsg70(FrGetChild(window, 2));
    Frame();
    EXPECT_EQ(PrefGetFlag(kInvEquipSetFirstPref + 2), 0u);
    for (uint32_t n = 1; n <= 4; ++n)
        PrefSetFlag(kInvEquipSetFirstPref + n, 0);
}

TEST_F(InvAuxiliary, TheAllBagsWindowShowsTheCarriedBagsJoinedByPreference) {
    // Set at the start, so that the test does not depend on the value it finds.
    PrefSetFlag(kInvAggregatePrefJoined, 0);
    Frame();
    ASSERT_EQ(ItCliInvBagCreate(kOwn, kItCliBagCarried, 0, 910, 20, 0), 1u);
    ASSERT_EQ(ItCliInvBagCreate(kOwn, kItCliBagCarried, 2, 912, 5, 0), 1u);
    const HFrame window = Place(FrCreate(parent, 0, 37, InvAggregateProc, 0, nullptr), {0, 0}, {300, 400});
    // Gives one number per row that exists: the bag in the upper half, and bit 0 set when all
    // three bits of style 0x7000 are on. Joined bag 2 gives 0x20001. The rows are children of the
    // scroll view's content, not of the window.
    const auto rows = [&] {
        std::vector<uint32_t> out;
        const HFrame list = CtlViewGetContent(FrGetChild(window, 0));
        for (uint32_t bag = 0; bag < 4; ++bag)
            if (const HFrame row = FrGetChild(list, int32_t(bag)))
                out.push_back(bag << 16 | (FrTestStyle(row, 0x7000) == 0x7000 ? 1 : 0));
        return out;
    };
    // There is no bag 1 yet, so its row is missing rather than empty.
    EXPECT_EQ(rows(), (std::vector<uint32_t>{0 << 16, 2 << 16}));
    ASSERT_EQ(ItCliInvBagCreate(kOwn, kItCliBagCarried, 1, 911, 5, 0), 1u);
    Frame();
    EXPECT_EQ(rows(), (std::vector<uint32_t>{0 << 16, 1 << 16, 2 << 16}));
    PrefSetFlag(kInvAggregatePrefJoined, 1);
    // Waits for the first row's bit alone, and tests the size before it so that an empty list is
    // not indexed. The next line then checks all three rows.
    ASSERT_TRUE(FramesUntil([&] { return rows().size() == 3 && (rows()[0] & 1); }));
    EXPECT_EQ(rows(), (std::vector<uint32_t>{0 << 16 | 1, 1 << 16 | 1, 2 << 16 | 1}));
    PrefSetFlag(kInvAggregatePrefJoined, 0);
}

}  // namespace inv_auxiliary_test
