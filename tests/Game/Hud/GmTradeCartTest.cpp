// The trade cart in a test window over the item client's own items in a
// carried bag: its rows and notifications against a Python model over
// random runs of the trade window's additions, the player's removals, the
// refused last item, clearing and freezing; a stack dropped through the
// quantity dialog; a drop of an item the cart holds; the lock (overlay,
// refused presses and drops, the trade window still filling it); an item
// dragged out; seven new items after clearing a full cart; and a quantity
// chosen after the cart was locked.
#include <sstream>
#include <string>
#include <vector>

#include "Client/It/ItCliApi.h"
#include "Client/It/ItCliInt.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlSelect.h"
#include "Game/Ctl/GmCtlApi.h"
#include "Game/Hud/GmGoldApi.h"
#include "Game/Hud/GmTradeCartApi.h"
#include "Text/TextApi.h"
#include "TestSupport/TestPaths.h"
#include "Ui/Controls/UiSkinFixture.h"

namespace gm_trade_cart_test {

// Item puts an item in bag slot id % 20 and both bags have 20 slots, so the ids one test creates
// must not lie 20 apart: 601 and 621 would both ask for slot 1.
constexpr uint32_t kOwner = 10, kCarried = 800, kStorage = 801;

// One notification of the cart reduced to plain values, so that a whole sequence can be compared
// with an expected vector by the defaulted equality.
struct Note {
    uint32_t code, item, quantity;
    bool operator==(const Note &) const = default;
};
// A global because the frame procedure that fills it is a plain function without access to the
// fixture. The order of arrival is kept and is part of what the tests compare.
std::vector<Note> g_notes;

// Plays the trade window as the cart's parent. Only the two cart codes from child 8 are recorded,
// the id that Make gives the cart, so other notifications passing through do not disturb the
// expected lists.
uintptr_t TradeWindowProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgNotifyChild) {
        const FrNotifyRecord *n = UiArg<kFrMsgNotifyChild>(value);
        if (n && n->childId == 8 && (n->code == kGmTradeCartNotifyAdded || n->code == kGmTradeCartNotifyRemoved)) {
            const auto *i = reinterpret_cast<const GmTradeCartItem *>(n->data);
            g_notes.push_back({n->code, i->item, i->quantity});
        }
    }
    // The answer is filled in first and the message still goes on to FrDefProc below.
    if (msg->id == kFrMsgQueryBase)
        UiArg<kFrMsgQueryBase>(value)->baseProc = CtlDefGroupProc;
    return FrDefProc(msg, value, out);
}

class GmTradeCart : public UiSkinFixture {
protected:
    void SetUp() override {
        ItCliModuleRegister();
        UiSkinFixture::SetUp();
        // A fatal assertion in the base SetUp leaves only that function, so its failure has to be
        // asked for here before anything is built on it.
        if (HasFatalFailure())
            return;
        context = PropContextCreate(kPropInteractive);
        PropSetContext(context);
        ASSERT_EQ(ItCliInvCreate(kOwner, 0), 1u);
        ASSERT_EQ(ItCliInvBagCreate(kOwner, kItCliBagCarried, 0, kCarried, 20, 0), 1u);
        ASSERT_EQ(ItCliInvBagCreate(kOwner, kItCliBagStorage, 8, kStorage, 20, 0), 1u);
        g_notes.clear();
        parent = MakeParent(TradeWindowProc);
    }
    // SetUp may have returned early, so both the parent and the context are tested first. The
    // frames go and one more frame runs while the context is still current; the context is made
    // non-current before it is destroyed.
    void TearDown() override {
        if (parent)
            FrDestroy(parent);
        Frame();
        if (context) {
            PropSetContext(nullptr);
            PropContextDestroy(context);
        }
        UiSkinFixture::TearDown();
    }
    // An item of that quantity in the carried bag (or in storage).
    static void Item(uint32_t id, uint32_t quantity, uint32_t flags = 0, bool carried = true) {
        // An assertion that fails here leaves only this helper and the test carries on. The name
        // is a text id derived from the item, 70620 for item 620, so each item has its own name
        // for the summary to show.
        uint32_t existed = 0;
        ItCliItem *item = ItCliItemCreate({id, 100 + id, 2, 0, 0, 0, 0, flags, 1}, nullptr, &existed);
        ASSERT_NE(item, nullptr);
        ItCliItemSetDetails(item, 0, quantity, TextEncodeId(70000 + id), nullptr, 0);
        ASSERT_EQ(ItCliInvPlace(kOwner, id, carried ? kCarried : kStorage, id % 20), 1u);
    }
    // The child id 8 must agree with the one TradeWindowProc filters on. The style is a parameter
    // so that a cart can be created already locked.
    HFrame Make(uint32_t style = 0x300) {
        cart = FrCreate(parent, style, 8, GmTradeCartProc, 0, nullptr);
        return Place(cart, {100, 100}, {420, 120});
    }
    // The frame is looked up again on each call and not cached, because the model test destroys
    // the cart and makes a new one between runs.
    HFrame Slot(uint32_t i) const { return FrGetChild(FrGetChild(cart, kGmTradeCartSlots), int32_t(i)); }
    uint32_t RowItem(uint32_t i) const {
        // Starts at 0, which the tests read as an empty row.
        uint32_t item = 0;
        FrSendMsg(Slot(i), kGmItemImageIndex, 0, &item);
        return item;
    }
    uint32_t RowQuantity(uint32_t i) const {
        uint32_t q = 0;
        FrSendMsg(Slot(i), kGmItemImageGetCount, 0, &q);
        return q;
    }
    // The trade window's own way of adding, next to the player's DropOn. It also works on a locked
    // cart, and it sends no added notification back, which is why tests that fill the cart this
    // way expect removals only.
    void Mirror(uint32_t item, uint32_t quantity) {
        const uint32_t w[2] = {item, quantity};
        FrSendMsg(cart, kGmTradeCartAddItem, UiWord<kGmTradeCartAddItem>(w), nullptr);
    }
    // Hands a record straight to one frame by borrowing that frame's own message header, so no
    // pointer position or hit test decides who receives it.
    static void Send(HFrame f, uint32_t id, const void *record) {
        FrSendInternal(&FrLookup(f)->msg, id, reinterpret_cast<uintptr_t>(record), nullptr);
    }
    // A drag of an inventory item (kind 5) over and onto a slot.
    uintptr_t DragOver(uint32_t slot, uint32_t item, uint32_t kind = 5) {
        // The slot answers through this variable, whose address travels in the record. It starts
        // at 0, so a slot that writes nothing counts as a refusal.
        uintptr_t accept = 0;
        const FrDragMsg d{0, 0, kind, reinterpret_cast<const void *>(uintptr_t(item)),
                          reinterpret_cast<uintptr_t>(&accept), 0, 0};
        Send(Slot(slot), kFrMsgDragOver, &d);
        return accept;
    }
    // The drop is sent whatever DragOver would have answered, so the cart must judge the item
    // again by itself. The frame afterwards lets the result take effect before a test looks.
    void DropOn(uint32_t slot, uint32_t item, uint32_t kind = 5) {
        uintptr_t accept = 0;
        const FrDragMsg d{0, 0, kind, reinterpret_cast<const void *>(uintptr_t(item)),
                          reinterpret_cast<uintptr_t>(&accept), 0, 0};
        Send(Slot(slot), kFrMsgDrop, &d);
        Frame();
    }
    // Modifier bit 0 makes the press a removing one; with 0 the press only begins what a following
    // move can turn into a drag.
    void Press(uint32_t slot, uint32_t modifiers) {
        const FrMouseMsg m{0, 0, 5, 5, 1, 1, modifiers};
        Send(Slot(slot), kFrMsgMouseDown, &m);
    }
    // One entry per row with 0 for an empty one, so the result has the full capacity in length and
    // shows gaps as well as order.
    std::vector<uint32_t> Items() const {
        std::vector<uint32_t> out;
        for (uint32_t i = 0; i < kGmTradeCartCapacity; ++i)
            out.push_back(RowItem(i));
        return out;
    }

    CPropContext *context = nullptr;
    HFrame parent = 0, cart = 0;
};

// The script prints a small line protocol: "run" starts a fresh cart, "op" is carried out at once,
// and the "rows" and "notes" lines after it state what the cart must then hold and have told.
TEST_F(GmTradeCart, RowsAndNotificationsFollowTheModel) {
    // Fifteen items for seven rows, so additions to a full cart can occur.
    for (uint32_t id = 601; id <= 615; ++id)
        Item(id, 1);
    const CommandRun run =
        RunCommand(std::string(VdSystemPython()) + " " + VdSourcePath("/tests/Game/Hud/gm_trade_cart_model.py"));
    // Stops before parsing, with the script's own output as the message.
    ASSERT_EQ(run.status, 0) << run.output;
    std::istringstream in(run.output);
    uint32_t runs = 0, ops = 0;
    std::string op;
    for (std::string line; std::getline(in, line);) {
        std::istringstream f(line);
        std::string word;
        f >> word;
        if (word == "run") {
            // The old cart has to be gone before Make creates another under the same child id. On
            // the first run the handle is still 0 and there is nothing to destroy.
            if (cart)
                FrDestroy(cart);
            Frame();
            Make();
            g_notes.clear();
            ++runs;
        } else if (word == "op") {
            op = line;
            std::string kind;
            uint32_t a = 0, b = 0;
            f >> kind >> a >> b;
            // Cleared before each operation, so the following "notes" line is compared with what
            // this operation alone caused.
            g_notes.clear();
            // For "add" the two numbers are item and quantity, for "remove" the first is the row,
            // for "freeze" it is the state. Operations without numbers leave both at 0.
            if (kind == "add")
                Mirror(a, b);
            else if (kind == "remove")
                FrNotifyParent(Slot(a), kGmTradeCartAskDrop, 0, nullptr);
            else if (kind == "last")
                FrSendMsg(cart, kGmTradeCartRemoveLast, 0, nullptr);
            else if (kind == "clear")
                FrSendMsg(cart, kGmTradeCartClearAll, 0, nullptr);
            else if (kind == "freeze")
                FrSendMsg(cart, kGmTradeCartFreeze, a, nullptr);
            ++ops;
        } else if (word == "rows") {
            for (uint32_t i = 0; i < kGmTradeCartCapacity; ++i) {
                std::string cell;
                f >> cell;
                // A cell reads item:quantity, so "603:2" means item 603 with quantity 2 in this
                // row.
                const uint32_t item = uint32_t(std::stoul(cell.substr(0, cell.find(':'))));
                const uint32_t q = uint32_t(std::stoul(cell.substr(cell.find(':') + 1)));
                EXPECT_EQ(RowItem(i), item) << op << " row " << i;
                // The quantity of an empty row is not compared; only its item has to be 0.
                if (item) {
                    EXPECT_EQ(RowQuantity(i), q) << op << " row " << i;
                }
            }
        } else if (word == "notes") {
            std::vector<Note> want;
            // Each cell is code:item:quantity. A line without cells leaves the list empty, which
            // checks that the operation told the parent nothing.
            for (std::string cell; f >> cell;) {
                std::istringstream c(cell);
                Note n{};
                char colon;
                c >> n.code >> colon >> n.item >> colon >> n.quantity;
                want.push_back(n);
            }
            EXPECT_EQ(g_notes, want) << op;
        }
    }
    // Without these counts a script that printed nothing would let the test pass.
    EXPECT_EQ(runs, 30u);
    EXPECT_GT(ops, 300u);
}

TEST_F(GmTradeCart, AStackDroppedOpensTheQuantityDialogAndAddsTheChosenPartOnce) {
    Item(620, 5);
    Make();
    EXPECT_EQ(DragOver(0, 620), kGmTradeCartDropAccept);
    DropOn(0, 620);
    const HFrame dialog = FrGetChild(cart, kGmTradeCartQuantity);
    ASSERT_TRUE(dialog) << "a stack of five asks how many";
    EXPECT_EQ(RowItem(0), 0u);
    EXPECT_TRUE(g_notes.empty());
    // Child 1 is the edit field and child 3 the button that confirms. The text is set by code and
    // the field's notification is then sent by hand before the click.
    CtlEditSetText(FrGetChild(dialog, 1), u"3");
    FrNotifyParent(FrGetChild(dialog, 1), 6, 0, nullptr);
    FrNotifyParent(FrGetChild(dialog, 3), kCtlNotifyClicked, 0, nullptr);
    Frame();
    EXPECT_EQ(RowItem(0), 620u);
    EXPECT_EQ(RowQuantity(0), 3u);
    EXPECT_EQ(g_notes, (std::vector<Note>{{kGmTradeCartNotifyAdded, 620, 3}})) << "told once";
    // The dialog may need more than the one frame already run, so its end is waited for.
    EXPECT_TRUE(FramesUntil([&] { return !FrGetChild(cart, kGmTradeCartQuantity); })) << "the dialog went";

    // The item in the cart: no drop code, a drop does nothing.
    EXPECT_EQ(DragOver(1, 620), 0u);
    // Three of the five are in the cart, yet the remaining two cannot be added by a second drop,
    // not even on another row; no dialog opens either.
    DropOn(1, 620);
    EXPECT_EQ(RowItem(1), 0u);
    EXPECT_FALSE(FrGetChild(cart, kGmTradeCartQuantity));
}

TEST_F(GmTradeCart, OnlyItemsOfTheCarriedBagsThatMayBeTradedAreAccepted) {
    Item(621, 1);
    Item(622, 1, 0x100);
    Item(623, 1, 0, false);
    Make();
    // The rows vary one condition at a time against item 621: the drag kind, the item flag, or the
    // bag. Item 624 was never created.
    const struct {
        const char *what;
        uint32_t item, kind;
        uintptr_t accept;
    } cases[] = {
        {"a carried item", 621, 5, kGmTradeCartDropAccept},
        {"the other inventory drag of an item that provides no bag", 621, 6, kGmTradeCartDropAccept},
        {"a skill drag", 621, 8, 0},
        {"item-data flag 0x100", 622, 5, 0},
        {"an item in storage", 623, 5, 0},
        {"no item", 624, 5, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DragOver(2, c.item, c.kind), c.accept) << c.what;
    DropOn(2, 622);
    EXPECT_EQ(Items(), std::vector<uint32_t>(7, 0u));
    // A single item needs no dialog, so it is in the cart right after the drop.
    DropOn(4, 621);
    EXPECT_EQ(RowItem(0), 621u) << "a drop on any slot packs into the first free row";
}

TEST_F(GmTradeCart, ALockedCartShowsItsOverlayAndRefusesThePlayerButNotTheTradeWindow) {
    Item(630, 1);
    Item(631, 1);
    Make(0x300 | kGmTradeCartLocked);
    // Y grows upward here: rect[1] is the quad's lower edge near 0 and rect[3] its upper edge. The
    // limit of 120 is the cart's height, so a quad covering the whole cart would not count.
    const auto overlay = [&] {
        // The colour material's one quad, from the bottom to below the
        // summary.
        for (const UiSkinModel &m : Models(cart, 8))
            if (m.rect[1] <= 0.5f && m.rect[3] > 50.0f && m.rect[3] < 120.0f)
                return true;
        return false;
    };
    EXPECT_TRUE(overlay()) << "white at half alpha over the slots";
    FrSize slot{};
    const FrSize any{400, 400};
    // An empty slot of a locked cart, offered far more room than it needs, must still answer the
    // fixed slot size.
    FrMeasure(&slot, Slot(3), &any);
    EXPECT_FLOAT_EQ(slot.w, kGmTradeCartSlotWidth);
    EXPECT_FLOAT_EQ(slot.h, kGmTradeCartSlotHeight);
    EXPECT_EQ(DragOver(0, 630), 0u);
    DropOn(0, 630);
    EXPECT_EQ(RowItem(0), 0u);
    Mirror(630, 1);
    EXPECT_EQ(RowItem(0), 630u) << "the trade window still fills it";
    Press(0, 1);
    EXPECT_EQ(RowItem(0), 630u) << "a removing press is refused";
    EXPECT_TRUE(g_notes.empty());

    FrSendMsg(cart, kGmTradeCartSetLocked, 0, nullptr);
    Frame();
    Frame();
    EXPECT_FALSE(overlay());
    // The same press as the one refused above, which shows that the lock stopped it and not the
    // form of the press.
    Press(0, 1);
    EXPECT_EQ(RowItem(0), 0u) << "unlocked, the press with modifier bit 0 removes";
    EXPECT_EQ(g_notes, (std::vector<Note>{{kGmTradeCartNotifyRemoved, 630, 1}}));
}

TEST_F(GmTradeCart, AnItemDraggedOutWhereTheDropCodeIsFiveLeaves) {
    Item(640, 1);
    Item(641, 1);
    Make();
    Mirror(640, 1);
    Mirror(641, 1);
    Press(0, 0);
    const FrMouseMsg moved{0, 0, 9, 5, 1, 1, 0};  // 4 units from the press
    Send(Slot(0), kFrMsgMouseMove, &moved);
    const FrDragMsg refused{0, 0, 7, nullptr, 0, 0, 0};
    // Drop code 0 ends the drag without removing the item. The next attempt therefore starts with
    // a new press.
    Send(Slot(0), kFrMsgDragEnd, &refused);
    EXPECT_EQ(RowItem(0), 640u) << "dropped nowhere: it stays";
    Press(0, 0);
    Send(Slot(0), kFrMsgMouseMove, &moved);
    const FrDragMsg left{0, 0, 7, nullptr, kGmTradeCartDropLeaves, 0, 0};
    Send(Slot(0), kFrMsgDragEnd, &left);
    // Item 641 was in row 1 and moves up to row 0, so the rows stay packed.
    EXPECT_EQ(Items(), (std::vector<uint32_t>{641, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(g_notes, (std::vector<Note>{{kGmTradeCartNotifyRemoved, 640, 1}}));
}

TEST_F(GmTradeCart, AfterClearingAFullCartSevenItemsFitAgain) {
    // Eight items, one more than the cart has rows.
    for (uint32_t id = 650; id < 658; ++id)
        Item(id, 1);
    Make();
    for (uint32_t id = 650; id < 658; ++id)
        Mirror(id, 1);
    EXPECT_EQ(Items(), (std::vector<uint32_t>{650, 651, 652, 653, 654, 655, 656})) << "the eighth is ignored";
    FrSendMsg(cart, kGmTradeCartClearAll, 0, nullptr);
    EXPECT_EQ(g_notes.size(), 7u);
    EXPECT_EQ(g_notes.front().item, 656u) << "from row 6 down";
    // These are player drops and include 657, the item that found no room before. All seven fit
    // only if clearing really freed each row.
    for (uint32_t id = 651; id < 658; ++id)
        DropOn(0, id);
    EXPECT_EQ(Items(), (std::vector<uint32_t>{651, 652, 653, 654, 655, 656, 657}));
}

// The dialog outlives the lock, so the cart has to look at its state again when the quantity is
// confirmed and not only when the drop opened the dialog.
TEST_F(GmTradeCart, AQuantityChosenAfterTheCartWasLockedAddsNothing) {
    Item(660, 4);
    Make();
    DropOn(0, 660);
    const HFrame dialog = FrGetChild(cart, kGmTradeCartQuantity);
    ASSERT_TRUE(dialog);
    FrSendMsg(cart, kGmTradeCartSetLocked, 1, nullptr);  // the server's state, meanwhile
    FrNotifyParent(FrGetChild(dialog, 3), kCtlNotifyClicked, 0, nullptr);
    Frame();
    EXPECT_TRUE(FramesUntil([&] { return !FrGetChild(cart, kGmTradeCartQuantity); })) << "the dialog closes";
    EXPECT_EQ(RowItem(0), 0u);
    EXPECT_TRUE(g_notes.empty());
}

TEST_F(GmTradeCart, TheSummaryNamesEachItem) {
    Item(670, 1);
    Item(671, 12);
    Make();
    Mirror(670, 1);
    Mirror(671, 12);
    CArray<char16_t> text;
    CtlTextMlGetRawText(FrGetChild(cart, kGmTradeCartSummary), &text);
    // Copied before the array is destroyed, because the array owns the characters.
    const std::u16string got(text.data ? text.data : u"");
    ArrayDestroy(&text);
    const char16_t *name = nullptr, *description = nullptr;
    const std::u16string one = ItCliItemGetTextEx(670, 255, 1, 0, &name, &description);
    const std::u16string many = ItCliItemGetTextEx(671, 255, 12, 0, &name, &description);
    // The expected text is built from the inside out: the first item's text as a parameter of
    // entry 75295, then the separator ". " as a parameter of entry 8, then the last item's text
    // with no separator after it.
    const std::u16string want = TextConcat(
        TextAppendIdParams(TextAppendIdParams(TextEncodeId(1), 75295, {{10, one.c_str()}}), 8, {{7, u". "}}),
        many.c_str());
    EXPECT_EQ(got, want);
}

// Rows of three sizes: each answers its measure with the size of its id.
constexpr FrSize kRowSizes[3] = {{30, 20}, {50, 44}, {10, 8}};
// The child id is the index into kRowSizes, so rows must be added with ids 0 to 2. The measure
// returns at once so that the default procedure cannot replace the size.
uintptr_t SizedRowProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgMeasure) {
        const FrMeasureRecord *m = UiArg<kFrMsgMeasure>(value);
        if (m && m->desired)
            *m->desired = kRowSizes[FrGetChildId(msg->frame)];
        return 0;
    }
    return FrDefProc(msg, value, out);
}

TEST_F(GmTradeCart, ArrangedRowsSitSideBySideAtTheTopAtTheirMeasuredSizes) {
    const HFrame list = FrCreate(parent, 0x300, 9, CtlFrameListProc, 0, nullptr);
    ASSERT_TRUE(list);
    // The message carries the address of the arranging function under test, which the list then
    // uses to lay out its rows.
    FrSendMsg(list, 82, reinterpret_cast<uintptr_t>(&GmCartArrangeRows), nullptr);
    for (uint32_t i = 0; i < 3; ++i)
        CtlFrameListAddRow(list, 0, i, SizedRowProc, 0);
    constexpr float kListHeight = 100;
    Place(list, {40, 40}, {300, kListHeight});
    // Running sum of the widths so far: the rows are expected at 0, 30 and 80.
    float x = 0;
    for (uint32_t i = 0; i < 3; ++i) {
        FrPoint at{};
        FrSize size{};
        FrGetRects(FrGetChild(list, int32_t(i)), &at, &size, nullptr, nullptr);
        EXPECT_EQ(size.w, kRowSizes[i].w) << i;
        EXPECT_EQ(size.h, kRowSizes[i].h) << i;
        EXPECT_EQ(at.x, x) << "row " << i << " follows the one before it";
        // Y is the lower edge, so a row touches the top when y plus height is 100: the row 44 high
        // sits at 56.
        EXPECT_EQ(at.y + size.h, kListHeight) << "row " << i << " hangs from the top";
        x += kRowSizes[i].w;
    }
}

}  // namespace gm_trade_cart_test
