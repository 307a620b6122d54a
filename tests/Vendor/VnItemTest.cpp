// The vendor item entry through the frame system over the item client:
// the texts read again only for a new batch size (counted by a derived
// entry's text-flag operation), a clear that leaves the texts, presses and
// a double press through the window seam, the tip's side by where the
// entry stands, and a detail entry without a tip.
#include <string>
#include <vector>

#include "Engine/Controls/CtlScroll.h"
#include "Engine/Frame/FrPriv.h"
#include "VnTestSupport.h"

namespace {

constexpr uint32_t kItem = 31;

// A derived entry: it sees every text query's flags and may change them.
class CountingEntry : public VnItem {
public:
    static constexpr const char *kProcName = "CountingEntry";
    // The base class adjusts the flags first, so seen records what VnItem itself settled on; a
    // nonzero adjustTo replaces them only after that and never shows up in seen.
    void AdjustTextFlags(uint8_t *flags) override {
        VnItem::AdjustTextFlags(flags);
        seen.push_back(*flags);
        if (adjustTo)
            *flags = adjustTo;
    }
    // Static because the frame system creates the entry from its proc and the tests hold only a
    // frame handle. SetUp resets both fields, or one test's reads would count in the next.
    static inline std::vector<uint32_t> seen;
    // Zero means no replacement, so a test cannot force flags of 0 this way.
    static inline uint8_t adjustTo = 0;
};

// The array's count includes the terminator, which is dropped here; an empty array gives an empty
// string instead of a length that wraps below zero.
std::u16string Raw(HFrame text) {
    CArray<char16_t> out;
    CtlTextMlGetRawText(text, &out);
    return std::u16string(out.data, out.count ? out.count - 1 : 0);
}

class VnItemTest : public VnFixture {
protected:
    void SetUp() override {
        VnFixture::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so it has to be
        // asked about here before an item is made.
        if (HasFatalFailure())
            return;
        MakeItem(kItem, 40);
        CountingEntry::seen.clear();
        CountingEntry::adjustTo = 0;
    }
    // The entry is child 3 of the host, the id the notification checks expect. The record is a
    // local array, so its address is good only until this function returns.
    HFrame Entry(uint32_t style, FrPoint at, FrProc proc = CtlInstanceProc<VnItem>) {
        const uint32_t record[1] = {kItem};
        const HFrame e = FrCreate(host, style | kVnItemOwnTemplate, 3, proc, reinterpret_cast<uintptr_t>(record), nullptr);
        return Place(e, at, {300, 48});
    }
};

TEST_F(VnItemTest, ABatchSizeRereadsTheTextsOnlyWhenItChanges) {
    const HFrame e = Entry(0, {100, 100}, CtlInstanceProc<CountingEntry>);
    EXPECT_EQ(CountingEntry::seen, (std::vector<uint32_t>{77})) << "read once when the item is set";
    EXPECT_EQ(VnItemGetItem(e), kItem);
    // Each list is the whole log so far, not just the step's own reads. Going 0 to 5 adds a 79, 5
    // again adds nothing, 5 to 3 reads again with the same 79, and back to 0 adds a 77.
    const std::vector<std::pair<uint32_t, std::vector<uint32_t>>> steps = {
        {0, {77}}, {5, {77, 79}}, {5, {77, 79}}, {3, {77, 79, 79}}, {0, {77, 79, 79, 77}}};
    for (const auto &[size, want] : steps) {
        FrSendMsg(e, kVnItemMsgSetBatch, size, nullptr);
        EXPECT_EQ(CountingEntry::seen, want) << "batch " << size;
    }
    // The item client's change of this item reads again; another item's not.
    const uint32_t other[1] = {kItem + 1}, own[1] = {kItem};
    FrSendUiMsg(UI_MSG_ITEM_CHANGED, reinterpret_cast<uintptr_t>(other), nullptr);
    EXPECT_EQ(CountingEntry::seen.size(), 4u);
    FrSendUiMsg(UI_MSG_ITEM_CHANGED, reinterpret_cast<uintptr_t>(own), nullptr);
    EXPECT_EQ(CountingEntry::seen.size(), 5u);
}

TEST_F(VnItemTest, TheDetailDescribesTheItemByItsOwnFlags) {
    // Set before the entry is created, since creation already reads the texts.
    CountingEntry::adjustTo = 0x20;
    const HFrame e = Entry(kVnItemDetail, {100, 100}, CtlInstanceProc<CountingEntry>);
    const char16_t *name = nullptr, *adjusted = nullptr, *own = nullptr;
    ItCliItemGetText(kItem, 0x20, 0, &name, &adjusted);
    // Copied now because the next query writes over the same pointer.
    const std::u16string adjustedName = name ? name : u"";
    ItCliItemGetText(kItem, 77, 0, &name, &own);
    // An item with no description, null or empty, is expected to show text 1.
    const std::u16string ownDescription = own && *own ? own : TextEncodeId(1);
    EXPECT_EQ(Raw(FrGetChild(e, kVnItemName)), adjustedName) << "the name by the adjusted flags";
    EXPECT_EQ(Raw(CtlViewGetContent(FrGetChild(e, kVnItemDesc))), ownDescription);
}

TEST_F(VnItemTest, AClearLeavesTheTextsAndForgetsTheItem) {
    const HFrame e = Entry(0, {100, 100});
    const std::u16string shown = Raw(FrGetChild(e, kVnItemName));
    EXPECT_FALSE(shown.empty());
    FrSendMsg(e, kVnItemMsgClear, 0, nullptr);
    Frame();
    EXPECT_EQ(VnItemGetItem(e), 0u);
    EXPECT_EQ(Raw(FrGetChild(e, kVnItemName)), shown);
    // Starts at 1 so that a query which leaves it untouched fails the check.
    uint32_t queried = 1;
    VnItemQueryItem(e, &queried);
    EXPECT_EQ(queried, 0u);
    EXPECT_EQ(FrGetChild(e, kVnItemDesc), 0) << "a row has no description";
}

TEST_F(VnItemTest, APressTellsSevenAndADoublePressEightAlone) {
    const HFrame e = Entry(0, {100, 100});
    const FrPoint c = Centre(e);
    heard.clear();
    Press(c.x, c.y);
    Release(c.x, c.y);
    EXPECT_EQ(heard, (std::vector<VnHeard>{{3, kVnItemNotifyPressed, 0}}));
    heard.clear();
    // Windows sends this message in place of the second button-down, so the entry must answer it
    // with the double press and no plain press before it.
    Mouse(kWmLButtonDblClk, 1, c.x, c.y);
    Release(c.x, c.y);
    EXPECT_EQ(heard, (std::vector<VnHeard>{{3, kVnItemNotifyDoublePressed, 0}}));
    heard.clear();
    Mouse(kWmRButtonDown, 2, c.x, c.y);
    Mouse(kWmRButtonUp, 0, c.x, c.y);
    EXPECT_TRUE(heard.empty()) << "the right button tells nothing";
}

TEST_F(VnItemTest, TheTipOpensAwayFromTheNearerEdge) {
    float w = 0.0f, h = 0.0f;
    FrGetScreenSize(&w, &h);
    struct Case {
        float x;
        uint32_t anchor, alignment;
    };
    // Entries are 300 wide, so x = 20 leaves 20 on the left and x = w - 320 leaves 20 on the
    // right.
    for (const Case &c : {Case{20, 5, 10}, Case{w - 320, 3, 12}}) {
        const HFrame e = Entry(0, {c.x, 200});
        ASSERT_TRUE(FrHasTip(e));
        const auto *tip = static_cast<const FrTipRecord *>(FrLookup(e)->toolTip);
        EXPECT_EQ(tip->anchor, c.anchor) << c.x;
        EXPECT_EQ(tip->alignment, c.alignment) << c.x;
        EXPECT_EQ(tip->offset.x, 0.0f);
        EXPECT_EQ(tip->offset.y, 0.0f);
        // Frees child id 3 for the next entry.
        FrDestroy(e);
    }
    const HFrame detail = Entry(kVnItemDetail, {20, 300});
    EXPECT_FALSE(FrHasTip(detail)) << "the detail view has no tip";
    EXPECT_NE(FrGetChild(detail, kVnItemDesc), 0);
}

// The tip is made as the frame system makes it when it shows: its text is
// the item's with every part, and follows the item's changes.
TEST_F(VnItemTest, TheTipShowsTheItemAndFollowsItsChanges) {
    const HFrame e = Entry(0, {100, 100});
    const auto *record = static_cast<const FrTipRecord *>(FrLookup(e)->toolTip);
    ASSERT_NE(record, nullptr);
    // Asks again on each call, so it gives the item's text as it stands at that moment.
    auto full = [] {
        const char16_t *name = nullptr, *description = nullptr;
        return std::u16string(ItCliItemGetText(kItem, 255, 0, &name, &description));
    };
    const std::u16string before = full();
    const HFrame tip = FrCreate(0, record->style, 40, record->proc, reinterpret_cast<uintptr_t>(record->data), nullptr);
    ASSERT_NE(FrGetChild(tip, 0), 0);
    EXPECT_EQ(Raw(FrGetChild(tip, 0)), before);
    ItCliItemSetDetails(ItCliItemFind(kItem), 0, 1, TextEncodeId(71234), nullptr, 0);
    const uint32_t changed[1] = {kItem};
    FrSendUiMsg(UI_MSG_ITEM_CHANGED, reinterpret_cast<uintptr_t>(changed), nullptr);
    // Shows that the item's text really changed; otherwise a tip that never updated would pass the
    // next check.
    EXPECT_NE(full(), before);
    EXPECT_EQ(Raw(FrGetChild(tip, 0)), full());
    FrDestroy(tip);
}

}  // namespace
