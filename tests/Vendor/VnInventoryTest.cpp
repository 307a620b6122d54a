// The bag selector and the player's inventory list over the item client's
// own inventory: bags and items placed, equipped and taken out as the item
// client does it, which tells the frames through its UI messages. The
// selection after every change is checked against vn_inventory_model.py.
#include <algorithm>
#include <array>
#include <set>
#include <sstream>
#include <string>

#include "App/PrefApi.h"
#include "Base/rtl/Log.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlSelect.h"
#include "TestSupport/TestSupport.h"
#include "VnTestSupport.h"

namespace {

constexpr uint32_t kGroups[] = {kVnGroupEquipped, 0, 1, 2, 3, 4};
constexpr uint32_t kEquipBag = 900, kBagBase = 910, kBagSlots = 40;
constexpr uint32_t kBagItemBase = 950;

// The model's rules, by id: type 6 at 6 (mod 10), hidden at 3 and 8.
uint32_t ModelFilter(uint32_t item, uintptr_t) {
    return item % 10 == 3 || item % 10 == 8 ? 1 : 0;
}
// The items a test hides, which it may change.
std::set<uint32_t> g_hidden;
uint32_t SetFilter(uint32_t item, uintptr_t) {
    return g_hidden.count(item) ? 1 : 0;
}

class VnInventoryTest : public VnFixture {
protected:
    void SetUp() override {
        VnFixture::SetUp();
        if (HasFatalFailure())
            return;
        PrefLoad();
        PrefResetDefaults();
        g_hidden = {3, 8, 13, 18, 23};
        ASSERT_EQ(ItCliInvBagCreate(kVnOwner, kItCliBagEquipment, 0, kEquipBag, 9, 0), 1u);
    }
    // Bag b (0..4) with its container item, whose name heads its section.
    void MakeBag(uint32_t b) {
        MakeItem(kBagItemBase + b, 0);
        ASSERT_EQ(ItCliInvBagCreate(kVnOwner, kItCliBagCarried, b, kBagBase + b, kBagSlots, kBagItemBase + b), 1u);
    }
    // An item of the model's nature put into a group at its next slot.
    void Put(uint32_t group, uint32_t id) {
        uint32_t existed = 0;
        const uint32_t type = id % 10 == 6 ? 6 : 0;
        ASSERT_NE(ItCliItemCreate({id, 100 + id, type, 0, 0, 0, 0, 0, 10}, nullptr, &existed), nullptr);
        ItCliItemSetDetails(ItCliItemFind(id), 0, 1, TextEncodeId(70000 + id), nullptr, 0);
        uint32_t &next = group == kVnGroupEquipped ? nextSlot[5] : nextSlot[group];
        ASSERT_EQ(ItCliInvPlace(kVnOwner, id, group == kVnGroupEquipped ? kEquipBag : kBagBase + group, next++), 1u);
    }
    HFrame Make(uint32_t selectorStyle, VnInvFilter filter = ModelFilter) {
        init = {selectorStyle, filter, 0, CtlInstanceProc<VnItem>};
        list = FrCreate(host, 0, 7, VnPlayerInventory, reinterpret_cast<uintptr_t>(&init), nullptr);
        const FrPoint at{0, 0};
        const FrSize size{300, 600};
        FrSetRect(list, &at, &size);
        Frame();
        return list;
    }
    HFrame Selector() const { return FrGetChild(list, kVnInvBagSelect); }
    HFrame Button(uint32_t g) const { return FrGetChild(Selector(), g); }
    HFrame Outer() const { return CtlViewGetContent(FrGetChild(list, kVnInvList)); }
    HFrame Heading(uint32_t g) const { return FrGetChild(Outer(), VnInvRowId(g, 0)); }
    HFrame Entry(uint32_t g, uint32_t item) const {
        return FrGetChild(FrGetChild(Outer(), VnInvRowId(g, 7)), item);
    }
    static std::u16string Raw(HFrame text) {
        CArray<char16_t> out;
        CtlTextGetRawText(text, &out);
        return std::u16string(out.data, out.count ? out.count - 1 : 0);
    }
    std::vector<VnHeard> HeardFrom(uint32_t child) const {
        std::vector<VnHeard> out;
        for (const VnHeard &h : heard)
            if (h.childId == child)
                out.push_back(h);
        return out;
    }

    VnInvInit init{};
    HFrame list = 0;
    uint32_t nextSlot[6] = {};
};

TEST_F(VnInventoryTest, TheSelectionFollowsTheModelThroughRemovalsAddsAndShownGroups) {
    const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " +
                                      VdSourcePath("/tests/Vendor/vn_inventory_model.py") + " 11 24");
    ASSERT_EQ(run.status, 0) << run.output;
    std::istringstream lines(run.output);
    std::string line, op;
    uint32_t runs = 0, checks = 0;
    bool built = false;
    std::vector<uint32_t> shown;
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        std::string tag;
        in >> tag;
        if (tag == "R") {
            // A fresh inventory and list per run.
            if (list)
                FrDestroy(list);
            list = 0;
            ItCliInvRemove(kVnOwner);
            ASSERT_EQ(ItCliInvCreate(kVnOwner, 0), 1u);
            ASSERT_EQ(ItCliInvBagCreate(kVnOwner, kItCliBagEquipment, 0, kEquipBag, 9, 0), 1u);
            for (uint32_t b = 0; b < 5; ++b)
                MakeBag(b);
            std::fill(std::begin(nextSlot), std::end(nextSlot), 0u);
            nextSlot[5] = 2;  // past the hands
            shown.assign(6, 0);
            for (uint32_t &s : shown)
                in >> s;
            for (uint32_t b = 0; b < 5; ++b)
                PrefSetFlag(VnBagPrefFlag(b), shown[b + 1]);
            built = false;
            op = line;
            ++runs;
        } else if (tag == "I") {
            uint32_t g, id;
            in >> g >> id;
            Put(g, id);
        } else if (tag == "O") {
            std::string kind;
            uint32_t g = 0, id = 0;
            in >> kind >> g >> id;
            op = line;
            if (kind == "add") {
                Put(g, id);
            } else if (kind == "rm") {
                ASSERT_EQ(ItCliInvTakeOut(kVnOwner, id), 1u) << line;
            } else {
                CtlMsg70(Button(g));  // the player's click
            }
            Frame();
        } else if (tag == "=") {
            if (!built) {
                Make(shown[0] ? kVnBagSelectEquippedShown : 0);
                built = true;
            }
            uint32_t want = 0;
            in >> want;
            ASSERT_EQ(VnPlayerInventoryGetSelected(list), want) << "run " << runs << " after " << op;
            ++checks;
        }
    }
    EXPECT_EQ(runs, 24u);
    EXPECT_GT(checks, 120u);
}

TEST_F(VnInventoryTest, EntriesHeadingsMessagesAndTheParentsNotifications) {
    for (uint32_t b = 0; b < 2; ++b)
        MakeBag(b);
    PrefSetFlag(VnBagPrefFlag(0), 1);
    PrefSetFlag(VnBagPrefFlag(1), 1);
    Put(0, 13);  // hidden by the filter
    Put(0, 16);  // type 6
    Put(1, 21);
    Make(0, SetFilter);
    // The equipped group is hidden: bag 1's item is the first visible one.
    EXPECT_EQ(VnPlayerInventoryGetSelected(list), 21u);
    EXPECT_EQ(Entry(0, 16), 0) << "items of type 6 are never listed";
    ASSERT_NE(Entry(0, 13), 0) << "a filtered item is listed";
    EXPECT_FALSE(FrIsVisible(Entry(0, 13)));
    const std::u16string bag0 = ItCliItemGetName(kBagItemBase, 2, 0);
    EXPECT_EQ(Raw(Heading(0)), std::u16string(TextEncodeIdParams(1041, {{10, bag0.c_str()}})))
        << "a bag whose entries are all hidden";
    EXPECT_EQ(Raw(Heading(1)), std::u16string(ItCliItemGetName(kBagItemBase + 1, 2, 0)));

    // Messages 70 and 71: the carried bags only, and item 0 is no item.
    HFrame entry = 1;
    FrSendMsg(list, kVnInvMsgEntry, 0, &entry);
    EXPECT_EQ(entry, 0);
    FrSendMsg(list, kVnInvMsgEntry, 21, &entry);
    EXPECT_EQ(entry, Entry(1, 21));
    uint32_t visible = 7;
    FrSendMsg(list, kVnInvMsgVisible, 13, &visible);
    EXPECT_EQ(visible, 0u);
    FrSendMsg(list, kVnInvMsgVisible, 21, &visible);
    EXPECT_EQ(visible, 1u);

    // The item changes so that the filter lets it through: it shows, and
    // its bag's heading is the bag's name again.
    g_hidden.erase(13);
    const uint32_t changed[1] = {13};
    FrSendUiMsg(UI_MSG_ITEM_CHANGED, UiWord<UI_MSG_ITEM_CHANGED>(changed), nullptr);
    EXPECT_TRUE(FrIsVisible(Entry(0, 13)));
    EXPECT_EQ(Raw(Heading(0)), bag0);

    // The last visible item of the last bag goes: the previous one is
    // selected; then nothing is left to select.
    heard.clear();
    ASSERT_EQ(ItCliInvTakeOut(kVnOwner, 21), 1u);
    EXPECT_EQ(VnPlayerInventoryGetSelected(list), 13u);
    ASSERT_EQ(ItCliInvTakeOut(kVnOwner, 13), 1u);
    EXPECT_EQ(VnPlayerInventoryGetSelected(list), 0u);
    EXPECT_EQ(HeardFrom(7).back(), (VnHeard{7, kVnInvNotifySelected, 0}));

    // A repeated add replaces the entry and keeps it selected; the parent
    // hears every add.
    Put(1, 21);
    Put(1, 22);
    EXPECT_EQ(VnPlayerInventoryGetSelected(list), 21u);
    const uint32_t again[4] = {kVnOwner, 21, 1, 0};
    FrSendUiMsg(UI_MSG_ITEM_PLACED, UiWord<UI_MSG_ITEM_PLACED>(again), nullptr);
    const HFrame bag1 = FrGetChild(Outer(), VnInvRowId(1, 7));
    uint32_t rows = 0;
    for (HFrame r = FrGetRelative(bag1, kFrRelSiblingFirst, 0); r; r = FrGetRelative(bag1, kFrRelSiblingNext, r))
        ++rows;
    EXPECT_EQ(rows, 2u) << "21 listed once";
    EXPECT_EQ(VnPlayerInventoryGetSelected(list), 21u);
    const std::vector<VnHeard> fromList = HeardFrom(7);
    EXPECT_EQ(std::count(fromList.begin(), fromList.end(), VnHeard{7, kVnInvNotifyAdded, 21}), 2);
}

// The selector over a fake of the stored choices: the real preference
// store, reset for each test.
TEST_F(VnInventoryTest, TheBagSelectorKeepsBagChoicesAndFollowsBags) {
    MakeBag(0);
    MakeBag(2);
    PrefSetFlag(VnBagPrefFlag(0), 1);
    PrefSetFlag(VnBagPrefFlag(1), 1);  // no bag 1: the choice shows nothing
    for (uint32_t b = 2; b < 5; ++b)
        PrefSetFlag(VnBagPrefFlag(b), 0);
    Make(kVnBagSelectEquippedShown);
    const std::vector<std::pair<uint32_t, uint32_t>> states = {{21, 1}, {0, 1}, {1, 0}, {2, 0}, {3, 0}, {4, 0}};
    for (auto [g, checked] : states) {
        SCOPED_TRACE(g);
        EXPECT_EQ(VnBagSelectIsShown(Selector(), g), checked);
        EXPECT_EQ(FrIsEnabled(Button(g)) != 0, g == 21 || g == 0 || g == 2);
        EXPECT_EQ(FrHasTip(Button(g)) != 0, g == 21 || g == 0 || g == 2) << "a slot without a bag has no tip";
    }
    EXPECT_TRUE(HeardFrom(kVnInvBagSelect).empty()) << "the first states notify nothing";
    EXPECT_FALSE(FrIsVisible(Heading(2)));
    EXPECT_TRUE(FrIsVisible(Heading(0)));

    // Player checks: a bag writes its preference, the equipped group none.
    CtlMsg70(Button(kVnGroupEquipped));
    CtlMsg70(Button(2));
    EXPECT_EQ(PrefGetFlag(VnBagPrefFlag(2)), 1u);
    EXPECT_FALSE(FrIsVisible(Heading(kVnGroupEquipped)));
    EXPECT_TRUE(FrIsVisible(Heading(2)));
    for (uint32_t f : {61u, 62u, 63u, 64u, 79u})
        EXPECT_EQ(PrefGetFlag(f), f == 61 || f == 62 || f == 63 ? 1u : 0u) << f;
    CtlMsg70(Button(0));
    EXPECT_EQ(PrefGetFlag(VnBagPrefFlag(0)), 0u);

    // A bag added while the page is open is shown whatever its stored
    // choice; a removed unchecked bag only disables its button.
    PrefSetFlag(VnBagPrefFlag(3), 0);
    MakeBag(3);
    EXPECT_EQ(VnBagSelectIsShown(Selector(), 3), 1u);
    EXPECT_TRUE(FrIsEnabled(Button(3)));
    EXPECT_TRUE(FrIsVisible(Heading(3)));
    EXPECT_EQ(PrefGetFlag(VnBagPrefFlag(3)), 0u) << "an added bag does not write its choice";
    heard.clear();
    const uint32_t bag0Removed[2] = {kVnOwner, 0};
    FrSendUiMsg(UI_MSG_ITEM_BAG_REMOVED, UiWord<UI_MSG_ITEM_BAG_REMOVED>(bag0Removed), nullptr);
    EXPECT_FALSE(FrIsEnabled(Button(0)));
    EXPECT_TRUE(heard.empty()) << "an unchecked bag's removal says nothing";
    ASSERT_EQ(ItCliInvBagRemove(kVnOwner, kBagBase + 3), 1u);
    EXPECT_EQ(VnBagSelectIsShown(Selector(), 3), 0u);
    EXPECT_FALSE(FrIsVisible(Heading(3)));

    // A bag index that names no button is ignored.
    const uint32_t nine[2] = {kVnOwner, 9};
    FrSendUiMsg(UI_MSG_ITEM_BAG_ADDED, UiWord<UI_MSG_ITEM_BAG_ADDED>(nine), nullptr);
    FrSendUiMsg(UI_MSG_ITEM_BAG_REMOVED, UiWord<UI_MSG_ITEM_BAG_REMOVED>(nine), nullptr);
    EXPECT_TRUE(FrIsValid(list));
    EXPECT_TRUE(heard.empty());
}

TEST(VnBagButtonCell, CellsOfGroupsAndStates) {
    struct Case {
        int32_t group;
        uint32_t enabled, pushed, checked;
        int32_t cell;
    };
    const Case cases[] = {
        {0, 1, 0, 0, 0},   {0, 1, 1, 0, 1},  {0, 1, 0, 1, 2},  {0, 1, 1, 1, 3},  {0, 0, 0, 1, 1},
        {4, 1, 0, 1, 2},   {1, 1, 0, 0, 4},  {2, 1, 1, 1, 11}, {3, 0, 1, 1, 13}, {21, 1, 0, 1, 18},
        {21, 0, 0, 0, 17}, {5, 1, 0, 0, -1}, {-1, 1, 0, 0, -1}, {20, 1, 0, 0, -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(VnBagButtonCell(c.group, c.enabled, c.pushed, c.checked), c.cell)
            << c.group << " " << c.enabled << c.pushed << c.checked;
}

}  // namespace
