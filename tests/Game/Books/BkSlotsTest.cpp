// The letter and the slot book in the book window: the letter's sheet
// always on page 1, the slot grid three a row from its top down, present
// and missing slots with their tips, the drag query and drop of page items
// on the dialog, its close box, and a removable page dragged by the
// pointer onto a cell of the player's bag.
#include "Game/Books/BkLayoutFixture.h"
#include "Game/Items/InvApi.h"
#include "Ui/Controls/UiTipApi.h"

namespace bk_slots_test {

using namespace bk_layout_test;

constexpr uint32_t kLetterBook = 1, kSlotBook = 2, kBareLetter = 4;
constexpr uint32_t kLetterItem = 20, kSlotItem = 21, kBareItem = 22;
// Page items carried in the bag: page 3's (cell 0), page 6's without a
// name yet (cell 1), an item of no page (cell 2).
constexpr uint32_t kPageThreeItem = 31, kPageSixItem = 32, kOtherItem = 33;
constexpr BookPage kLetterPages[] = {{-1, 0, 0, 0}, {-1, 1, 0, 0}, {-1, 2, 0, 0}};
constexpr BookPage kBarePages[] = {{-1, 0, 0, 0}};
// Page 1 removable, page 2 fixed, both present; page 3 removable and
// missing; page 4 without a picture; pages 5 to 7 missing.
constexpr BookPage kSlotPages[] = {{601, 0, 4, 7101}, {602, 1, 0, 7102}, {603, 2, 4, 7103}, {604, 3, 0, 0},
                                   {605, 4, 0, 7101}, {606, 5, 0, 7101}, {607, 6, 0, 7101}};

uintptr_t ItemTipProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return FrDefProc(msg, value, out);
}

class BkSlots : public BkLayout {
protected:
    void SetUp() override {
        BkLayout::SetUp();
        if (HasFatalFailure())
            return;
        ConstSupplyBookForTest(kLetterBook, {kLetterBook, 3, 0, kConstTextNone, 0, 3, kLetterPages});
        ConstSupplyBookForTest(kBareLetter, {kBareLetter, 3, 0, kConstTextNone, 0, 1, kBarePages});
        ConstSupplyBookForTest(kSlotBook, {kSlotBook, 2, 0, kConstTextNone, 0, 7, kSlotPages});
        Book(kLetterItem, kLetterBook, 0x1);
        Book(kBareItem, kBareLetter, 0x1);
        Book(kSlotItem, kSlotBook, 0x3);
        Carry(kPageThreeItem, 603, 0);
        Carry(kOtherItem, 777, 2);
        uint32_t existed = 0;
        ItCliItem *unnamed = ItCliItemCreate({kPageSixItem, 1032, 0, 0, 0, 0, 0, 0, 1}, nullptr, &existed);
        ASSERT_NE(unnamed, nullptr);
        const uint32_t end = kItCliCodeEnd;
        ItCliItemSetDetails(unnamed, 606, 1, nullptr, &end, 1);
        ASSERT_EQ(ItCliInvPlace(kOwner, kPageSixItem, kBag, 1), 1u);
        BkSetItemTipProc(ItemTipProc);
    }
    void TearDown() override {
        BkSetItemTipProc(nullptr);
        BkLayout::TearDown();
    }
    HFrame List() const { return FrGetChild(FrGetChild(Kind(), 1), 0); }
    HFrame Slot(uint32_t page) const { return FrGetChild(List(), int32_t(page)); }
    static const FrTipRecord *TipOf(HFrame frame) { return static_cast<const FrTipRecord *>(FrLookup(frame)->toolTip); }
    uintptr_t Query(uint32_t type, uint32_t item) {
        uintptr_t answer = 77;
        const FrDragMsg d{0, 0, type, reinterpret_cast<const void *>(uintptr_t(item)), reinterpret_cast<uintptr_t>(&answer),
                          0, 0};
        SendFrame(Kind(), kFrMsgDragOver, &d);
        return answer;
    }
    void Drop(uint32_t type, uint32_t item) {
        uintptr_t answer = 0;
        const FrDragMsg d{0, 0, type, reinterpret_cast<const void *>(uintptr_t(item)), reinterpret_cast<uintptr_t>(&answer),
                          0, 0};
        SendFrame(Kind(), kFrMsgDrop, &d);
    }
};

TEST_F(BkSlots, TheLetterAlwaysShowsPageOnesBodyOnItsParchment) {
    const std::u16string one = TextEncodeId(69001), two = TextEncodeId(69002);
    Texts(kLetterBook, 0, nullptr, nullptr, one.c_str());
    Texts(kLetterBook, 1, nullptr, nullptr, two.c_str());
    Open(kLetterItem);
    const HFrame letter = Kind();
    ASSERT_TRUE(FrHasProc(letter, BkLetterProc));
    FrSize size{};
    FrMeasureUnbounded(&size, letter);
    EXPECT_FLOAT_EQ(size.w, 400);
    EXPECT_FLOAT_EQ(size.h, 500);
    const std::vector<float> at = RectOf(letter);
    const HFrame close = FrGetChild(letter, 0), sheet = FrGetChild(letter, 1);
    EXPECT_FLOAT_EQ(RectOf(close)[0] - at[0], 391);
    EXPECT_FLOAT_EQ(RectOf(close)[1] - at[1], 450);
    EXPECT_EQ(RectOf(sheet), at);
    const HFrame body = FrGetChild(sheet, 1);
    EXPECT_EQ(RectOf(body), (std::vector<float>{at[0] + 30, at[1] + 80, at[2] - 30, at[3] - 80}));
    EXPECT_EQ(MarkupText(CtlViewGetContent(body)), one);
    EXPECT_EQ(ArtFiles(sheet, 0), (std::vector<uint32_t>{329768}));

    // A refresh with page 1 gone from the mask still shows page 1.
    Book(kLetterItem, kLetterBook, 0x2);
    const uint32_t changed[1] = {kLetterItem};
    FrPostUi<UI_MSG_ITEM_CHANGED>(changed);
    EXPECT_EQ(MarkupText(CtlViewGetContent(body)), one);
    EXPECT_TRUE(FrIsVisible(body));

    // A letter whose page has no body hides the view.
    Open(kBareItem);
    ASSERT_EQ(Kind(), letter) << "the same layout keeps its child";
    EXPECT_FALSE(FrIsVisible(body));

    // The close button closes the book.
    const FrPoint c = Centre(close);
    MoveTo(c.x, c.y);
    Press(c.x, c.y);
    Release(c.x, c.y);
    EXPECT_FALSE(FrIsValid(window));
}

TEST_F(BkSlots, TheGridLaysThreeSlotsARowFromItsTopDown) {
    struct Case {
        uint32_t pages, lines;
    } cases[] = {{1, 1}, {3, 1}, {4, 2}, {6, 2}, {7, 3}, {9, 3}, {10, 4}};
    std::vector<BookPage> pages;
    for (uint32_t i = 0; i < 10; ++i)
        pages.push_back({-1, i, 0, 0});
    for (const Case &c : cases) {
        const uint32_t book = 10 + c.pages, item = 100 + c.pages;
        ConstSupplyBookForTest(book, {book, 2, 0, kConstTextNone, 0, c.pages, pages.data()});
        Book(item, book, 0);
        Open(item);
        const HFrame list = List();
        ASSERT_NE(list, 0u) << c.pages;
        FrSize size{};
        FrMeasureUnbounded(&size, list);
        EXPECT_FLOAT_EQ(size.w, 192) << c.pages;
        EXPECT_FLOAT_EQ(size.h, 64.0f * float(c.lines)) << c.pages;
        const std::vector<float> box = RectOf(list);
        EXPECT_FLOAT_EQ(box[3] - box[1], 64.0f * float(c.lines)) << c.pages;
        for (uint32_t page = 1; page <= c.pages; ++page) {
            const HFrame slot = Slot(page);
            ASSERT_NE(slot, 0u) << c.pages << " " << page;
            const float x = box[0] + 64.0f * float((page - 1) % 3), top = box[3] - 64.0f * float((page - 1) / 3);
            EXPECT_EQ(RectOf(slot), (std::vector<float>{x, top - 64, x + 64, top})) << c.pages << " " << page;
        }
        EXPECT_EQ(Slot(c.pages + 1), 0u) << c.pages;
    }
}

TEST_F(BkSlots, SlotsShowPresentPagesWholeAndMissingOnesHalfWithTheirTips) {
    const std::u16string title = TextEncodeId(69010), lost = TextEncodeId(69011);
    Texts(kSlotBook, 0, title.c_str(), lost.c_str(), nullptr);
    Texts(kSlotBook, 2, title.c_str(), lost.c_str(), nullptr);
    Open(kSlotItem);
    ASSERT_TRUE(FrHasProc(Kind(), BkSlotsProc));

    struct Case {
        uint32_t page;
        bool picture;
        float alpha;
        FrProc tip;
        std::u16string text;
    } cases[] = {
        {1, true, 1.0f, UiTipProcText, title},                       // present: its title
        {2, true, 1.0f, nullptr, u""},                               // present without texts: no tip
        {3, true, 0.5f, UiTipProcText, TextEncodeId(70000 + kPageThreeItem)},  // the carried item's name
        {4, false, 1.0f, nullptr, u""},                              // no picture, nothing carried
        {5, true, 0.5f, nullptr, u""},                               // missing, not carried
        {6, true, 0.5f, ItemTipProc, u""},                           // carried, no name yet
    };
    for (const Case &c : cases) {
        const HFrame slot = Slot(c.page);
        ASSERT_NE(slot, 0u) << c.page;
        const HFrame picture = FrGetChild(slot, 3);
        EXPECT_EQ(FrIsVisible(picture) != 0, c.picture) << c.page;
        if (c.picture) {
            EXPECT_FLOAT_EQ(FrGetAlpha(picture), c.alpha) << c.page;
        }
        const FrTipRecord *tip = TipOf(slot);
        EXPECT_EQ(tip ? tip->proc : nullptr, c.tip) << c.page;
        if (tip && c.tip == UiTipProcText) {
            EXPECT_EQ(std::u16string(static_cast<const char16_t *>(tip->data)), c.text) << c.page;
        }
        if (tip && c.tip == ItemTipProc) {
            EXPECT_EQ(static_cast<const uint32_t *>(tip->data)[0], kPageSixItem);
        }
    }
}

TEST_F(BkSlots, TheDialogTakesOnlyItemsThatFillMissingPagesAndItsCloseBoxClosesTheBook) {
    Carry(40, 601, 3);  // page 1's item, though page 1 is present
    Open(kSlotItem);
    Sent();
    EXPECT_EQ(Query(5, kPageThreeItem), 3u);
    EXPECT_EQ(Query(5, 40), 0u);
    EXPECT_EQ(Query(5, kOtherItem), 0u);
    EXPECT_EQ(Query(1, kPageThreeItem), 0u);
    EXPECT_EQ(Query(5, 999), 0u) << "an item the client does not know";
    Drop(5, kOtherItem);
    EXPECT_TRUE(Sent().empty());
    Drop(5, kPageThreeItem);
    EXPECT_EQ(Sent(), (Records{{108, kSlotItem, kPageThreeItem, 2}}));

    // The dialog's close asks the book window, which closes the book.
    FrClose(Kind());
    EXPECT_FALSE(FrIsValid(window));
}

TEST_F(BkSlots, ARemovablePageDraggedOntoAnEmptyBagCellIsTakenOut) {
    const HFrame bag = FrCreate(view, kInvBagNoPanel, 3, InvBagProc, 0, nullptr);
    Place(bag, {0, 0}, {211, 206});
    Open(kSlotItem);
    Sent();
    const FrPoint cell = Centre(FrGetChild(bag, int32_t(kInvBagCellBase + 5)));
    // Press, move the pointer 10 units and let go; the page follows the
    // pointer until the next press drops it.
    auto dragAndDrop = [&](uint32_t page) {
        const FrPoint from = Centre(Slot(page));
        MoveTo(from.x, from.y);
        Press(from.x, from.y);
        MoveTo(from.x + 1, from.y + 1, true);
        MoveTo(from.x + 10, from.y, true);
        Release(from.x + 10, from.y);
        MoveTo(cell.x, cell.y);
        Press(cell.x, cell.y);
        Release(cell.x, cell.y);
    };
    // A fixed page and a missing one start no drag.
    dragAndDrop(2);
    dragAndDrop(3);
    EXPECT_TRUE(Sent().empty());
    const HFrame slot = Slot(1);
    dragAndDrop(1);
    EXPECT_EQ(Sent(), (Records{{109, kSlotItem, 0, kBag, 5}}));

    // The inventory changing while a page is carried out keeps the slots,
    // and with them the drag.
    const FrPoint from = Centre(slot);
    MoveTo(from.x, from.y);
    Press(from.x, from.y);
    MoveTo(from.x + 10, from.y, true);
    Release(from.x + 10, from.y);
    const uint32_t placed[4] = {kOwner, kOtherItem, 0, 2};
    FrPostUi<UI_MSG_ITEM_PLACED>(placed);
    EXPECT_EQ(Slot(1), slot);
    MoveTo(cell.x, cell.y);
    Press(cell.x, cell.y);
    Release(cell.x, cell.y);
    EXPECT_EQ(Sent(), (Records{{109, kSlotItem, 0, kBag, 5}}));
}

}  // namespace bk_slots_test
