// The material storage page over the item client's own material bag: a
// cell per kind that has one, the quantities and their colours kept from
// the item client's messages, the page's answer to a held material with the
// kind's cell highlighted, drops and puts turned into the game view's move,
// and a drag from a cell through the window's pointer.
#include <vector>

#include "Client/Char/ChCliApi.h"
#include "Client/It/ItCliApi.h"
#include "Client/It/ItCliInt.h"
#include "Const/ConstApi.h"
#include "Const/ConstTestRows.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Game/Items/InvApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiSkinFixture.h"

namespace inv_element_test {

constexpr uint32_t kOwner = 10, kMaterials = 805, kMaterialBag = 5;
constexpr uint32_t kWhite = 0xFFFFFFFF, kHolding = 0xFFFFEAB8, kEmpty = 0xFFA0A0A0;

std::vector<std::vector<uint32_t>> g_posts;
std::vector<uint32_t> g_notes;

uintptr_t WindowProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgNotifyChild && UiArg<kFrMsgNotifyChild>(value)->code >= kFrNotifyFirstControl)
        g_notes.push_back(UiArg<kFrMsgNotifyChild>(value)->code);
    if (msg->id == UI_MSG_ITEM_MOVE) {
        const uint32_t *w = UiArg<UI_MSG_ITEM_MOVE>(value);
        g_posts.push_back({w[0], w[1], w[2], w[3]});
    }
    if (msg->id == kFrMsgQueryBase)
        UiArg<kFrMsgQueryBase>(value)->baseProc = CtlDefGroupProc;
    return FrDefProc(msg, value, out);
}

// The kinds given a cell, at these positions; every other kind has none
// (the table's rows without a sort position), kind 20 among them.
struct KindRow {
    uint32_t kind, position;
};
constexpr KindRow kKinds[] = {{3, 0}, {7, 1}, {12, 3}, {9, 2}};
constexpr uint32_t kNoCell = 20;

class InvElement : public UiSkinFixture {
protected:
    void SetUp() override {
        ItCliModuleRegister();
        ChCliModuleRegister();
        UiSkinFixture::SetUp();
        if (HasFatalFailure())
            return;
        context = PropContextCreate(kPropInteractive);
        PropSetContext(context);
        ASSERT_EQ(ItCliInvCreate(kOwner, 0), 1u);
        ASSERT_EQ(ItCliInvBagCreate(kOwner, kItCliBagFive, kMaterialBag, kMaterials, kConstItemKindCount, 0), 1u);
        g_posts.clear();
        g_notes.clear();
        parent = MakeParent(WindowProc);
        FrRegisterMsg(parent, UI_MSG_ITEM_MOVE);
        for (const KindRow &k : kKinds) {
            ConstSupplyItemKindForTest(k.kind, ItemKindDef{1000 + k.kind, 0, k.position});
            kinds.push_back(k.kind);
        }
        ConstSupplyItemKindForTest(kNoCell, ItemKindDef{1020, 0x2, 4});
    }
    void TearDown() override {
        ConstClearTestRowsForTest();
        FrDragCancel();
        if (parent)
            FrDestroy(parent);
        Frame();
        if (context) {
            PropSetContext(nullptr);
            PropContextDestroy(context);
        }
        UiSkinFixture::TearDown();
    }
    // A material of that kind and quantity, in its kind's cell of the
    // material bag or (bag 0) nowhere.
    static void Material(uint32_t id, uint32_t kind, uint32_t quantity, bool stored = true) {
        uint32_t existed = 0;
        ItCliItem *item = ItCliItemCreate({id, 100 + id, 11, 0, 0, 0, 0, 0, 1}, nullptr, &existed);
        ASSERT_NE(item, nullptr);
        const uint32_t codes[] = {(592u << 20) | (kind << 8), kItCliCodeEnd};
        ItCliItemSetDetails(item, 0, quantity, TextEncodeId(70000 + id), codes, 2);
        if (stored) {
            ASSERT_EQ(ItCliInvPlace(kOwner, id, kMaterials, kind), 1u);
        }
    }
    HFrame Page() {
        page = FrCreate(parent, kInvBagNoPanel, 3, InvElementBagProc, kMaterialBag, nullptr);
        FrSize size{};
        const FrMeasureRecord m{1000, 1000, &size};
        FrSendInternal(&FrLookup(page)->msg, kFrMsgMeasure, reinterpret_cast<uintptr_t>(&m), nullptr);
        measured = size;
        return Place(page, {0, 0}, size);
    }
    HFrame CellOf(uint32_t kind) const {
        return FrGetChild(page, int32_t(ConstGetItemType(kind)->sortPosition) + 1);
    }
    // The cell's quantity text and its colour.
    static std::u16string Text(HFrame cell) {
        CArray<char16_t> raw;
        CtlTextGetRawText(FrGetChild(cell, kInvElementText), &raw);
        return std::u16string(raw.data ? raw.data : u"");
    }
    static std::u16string Quantity(uint32_t q) { return TextEncodeIdParams(4, {{1, q}}); }
    static uint32_t Colour(HFrame cell) {
        uint32_t c = 0;
        FrSendMsg(FrGetChild(cell, kInvElementText), 71, 0, &c);
        return c;
    }
    uintptr_t Send(uint32_t id, uint32_t kind, uint32_t item, uint32_t modifiers = 0) {
        uintptr_t accept = 0;
        const FrDragMsg d{0, 0, kind, reinterpret_cast<const void *>(uintptr_t(item)),
                          reinterpret_cast<uintptr_t>(&accept), modifiers, 0};
        FrSendInternal(&FrLookup(page)->msg, id, reinterpret_cast<uintptr_t>(&d), nullptr);
        return accept;
    }

    CPropContext *context = nullptr;
    HFrame parent = 0, page = 0;
    FrSize measured{};
    std::vector<uint32_t> kinds;
};

TEST_F(InvElement, ACellPerKindShowsTheStoredQuantityKeptFromTheItemClient) {
    const uint32_t a = kinds[0], b = kinds[1];
    Material(600, a, 17);
    Page();
    uint32_t cells = 0;
    for (uint32_t p = 0; p < 64; ++p)
        cells += FrGetChild(page, int32_t(p) + 1) ? 1 : 0;
    EXPECT_EQ(cells, 4u);
    EXPECT_FLOAT_EQ(measured.w, 208);
    EXPECT_FLOAT_EQ(measured.h, 4 + 20 * 2);
    EXPECT_EQ(Text(CellOf(a)), Quantity(17));
    EXPECT_EQ(Colour(CellOf(a)), kHolding);
    EXPECT_EQ(Text(CellOf(b)), Quantity(0));
    EXPECT_EQ(Colour(CellOf(b)), kEmpty);
    // A material arrives in its cell, the other leaves.
    Material(601, b, 3);
    ASSERT_EQ(ItCliInvTakeOut(kOwner, 600), 1u);
    Frame();
    EXPECT_EQ(Text(CellOf(b)), Quantity(3));
    EXPECT_EQ(Colour(CellOf(b)), kHolding);
    EXPECT_EQ(Text(CellOf(a)), Quantity(0));
    // A cell past the bag is ignored.
    const uint32_t outside[4] = {kOwner, 601, kMaterialBag, 60};
    FrPostUi<UI_MSG_ITEM_PLACED>(outside);
    EXPECT_EQ(Text(CellOf(b)), Quantity(3));
    // The cells are three to a row from the top, 70 apart and 20 rows apart.
    FrPoint first{}, second{}, fourth{};
    FrSize size{};
    FrGetRects(FrGetChild(page, 1), &first, &size, nullptr, nullptr);
    FrGetRects(FrGetChild(page, 2), &second, nullptr, nullptr, nullptr);
    FrGetRects(FrGetChild(page, 4), &fourth, nullptr, nullptr, nullptr);
    EXPECT_FLOAT_EQ(size.w, 60);
    EXPECT_FLOAT_EQ(size.h, 16);
    EXPECT_FLOAT_EQ(first.x, 4);
    EXPECT_FLOAT_EQ(first.y, measured.h - 4 - 16);
    EXPECT_FLOAT_EQ(second.x, 74);
    EXPECT_FLOAT_EQ(fourth.x, 4);
    EXPECT_FLOAT_EQ(fourth.y, measured.h - 24 - 16);
}

TEST_F(InvElement, AHeldMaterialLightsItsKindsCellAndADropAsksForTheMove) {
    const uint32_t a = kinds[0], b = kinds[1];
    Material(610, a, 5, false);
    Material(611, b, 1, false);
    Page();
    EXPECT_EQ(Send(kFrMsgDragOver, kInvDragItem, 610), uintptr_t(kInvAcceptPlace));
    EXPECT_EQ(Colour(CellOf(a)), kWhite);
    // Another kind held: the light moves to its cell.
    EXPECT_EQ(Send(kFrMsgDragOver, kInvDragItem, 611), uintptr_t(kInvAcceptPlace));
    EXPECT_EQ(Colour(CellOf(a)), kEmpty);
    EXPECT_EQ(Colour(CellOf(b)), kWhite);
    // Leaving puts it out.
    FrSendInternal(&FrLookup(page)->msg, kFrMsgDropTarget, 0, nullptr);
    EXPECT_EQ(Colour(CellOf(b)), kEmpty);
    // Only item drags are answered.
    EXPECT_EQ(Send(kFrMsgDragOver, kInvDragContainer, 610), 0u);
    EXPECT_EQ(Send(kFrMsgDragOver, kInvDragItem, 610), uintptr_t(kInvAcceptPlace));
    Send(kFrMsgDrop, kInvDragItem, 610, 0x4);
    EXPECT_EQ(Colour(CellOf(a)), kEmpty);
    const InvSlotPlace single{611, 1};
    FrSendMsg(page, kInvElementBagMsgPut, UiWord<kInvElementBagMsgPut>(&single), nullptr);
    EXPECT_EQ(g_posts, (std::vector<std::vector<uint32_t>>{{610, kMaterialBag, a, 1}, {611, kMaterialBag, b, 0}}));
    // Something that is no material of a kind with a cell is refused and
    // never moved.
    uint32_t existed = 0;
    ASSERT_NE(ItCliItemCreate({612, 712, 2, 0, 0, 0, 0, 0, 1}, nullptr, &existed), nullptr);
    EXPECT_EQ(Send(kFrMsgDragOver, kInvDragItem, 612), 0u);
    Send(kFrMsgDrop, kInvDragItem, 612);
    Material(613, kNoCell, 2, false);
    EXPECT_EQ(Send(kFrMsgDragOver, kInvDragItem, 613), 0u);
    Send(kFrMsgDrop, kInvDragItem, 613);
    EXPECT_EQ(g_posts.size(), 2u);
}

TEST_F(InvElement, ACellClicksAndDragsWhatItHoldsAndThePageToldWhenTheDragEnds) {
    const uint32_t a = kinds[0];
    Material(620, a, 9);
    Page();
    FrPoint cell{};
    FrGetRects(CellOf(a), &cell, nullptr, nullptr, nullptr);
    const float unit = FrGetPixelSize();
    const FrPoint at{cell.x + 10, cell.y + 8};
    // Two units: a click, which the page keeps to itself.
    Press(at.x, at.y);
    MoveTo(at.x + 2 * unit, at.y, true);
    Release(at.x + 2 * unit, at.y);
    EXPECT_TRUE(g_notes.empty());
    // Dragged off the page and let go: the page tells its parent.
    Drag({at.x, at.y}, {at.x, at.y - 300});
    EXPECT_EQ(g_notes, (std::vector<uint32_t>{kInvBagNotifyDragEnd}));
}

}  // namespace inv_element_test
