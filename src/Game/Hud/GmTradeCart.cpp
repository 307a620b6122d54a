// The trade cart and its slots. Items always fill rows 0 .. count - 1:
// a removal with compaction moves the later rows up. The player's changes
// (presses, drops, the quantity dialog) go through the lock; the trade
// window's control messages do not.
#include <cmath>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Client/It/ItCliApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlSelect.h"
#include "Engine/Gr/GrBuild.h"
#include "Game/Ctl/GmCtlApi.h"
#include "Game/Hud/GmGoldApi.h"
#include "Game/Hud/GmTradeCartApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSkinApi.h"

namespace gm_trade_cart {

constexpr uint32_t kChildStyle = 0x300;
constexpr int32_t kSummaryOrder = 21;
constexpr uint32_t kFlagAdded = 0x1, kFlagFrozen = 0x2;
constexpr uint32_t kTextSummary = 1, kTextSingle = 75295, kTextJoin = 8, kTextQuantityPrompt = 1097,
                   kTextQuantityOk = 1098;
constexpr uint32_t kItemTextFlags = 255;
constexpr uint32_t kOverlayColour = 0x80FFFFFF, kOverlayFlags = 0x3E0, kOverlayLayer = 8;
constexpr uint32_t kPlaceRows = 148;
// The two rectangle placements are used in this order in OnArranged: the summary takes its part
// first, the list gets the rest.
constexpr uint32_t kPlaceSummary = 0x130, kPlaceList = 0x30;
constexpr uint32_t kInsetAll = 1 | 4 | 8 | 16, kInsetTop = 16;
constexpr uint32_t kItemDataNoTrade = 0x100;
constexpr uint32_t kBagInfoTradable = 21;
constexpr uint32_t kMouseDown = 0x1, kMouseDragging = 0x2;
constexpr float kDragStart = 3.0f;
constexpr FrSize kCursorFrameSize{39.0f, 48.0f};
constexpr FrPoint kCursorHotSpot{19.5f, 24.0f};
constexpr uint32_t kCursorFrameFlags = 42;
constexpr char16_t kCursorCarry[] = {0x2472, 0x0100, 0};
constexpr char16_t kCursorRefused[] = {0x23FC, 0x0100, 0};

// The list's size for that layout: the slots' widths side by side at the
// tallest slot's height.
void MeasureRows(HFrame, const CArray<HFrame> *rows, const FrMeasureRecord *m) {
    if (!m->desired)
        return;
    FrSize total{0, 0};
    const FrSize avail{m->width, m->height};
    for (uint32_t i = 0; i < rows->count; ++i) {
        FrSize s{};
        FrMeasure(&s, rows->data[i], &avail);
        total.w += s.w;
        total.h = std::fmax(total.h, s.h);
    }
    *m->desired = total;
}

// The image control in the slot holds the item; the cart keeps no list of its own. 0 stands for an
// empty row and for a missing one.
uint32_t ItemOf(HFrame row) {
    uint32_t item = 0;
    if (row)
        FrSendMsg(row, kGmItemImageIndex, 0, &item);
    return item;
}
uint32_t QuantityOf(HFrame row) {
    uint32_t q = 0;
    if (row)
        FrSendMsg(row, kGmItemImageGetCount, 0, &q);
    return q;
}
void SetItem(HFrame row, uint32_t item, uint32_t quantity) {
    const uint32_t words[3] = {0, item, kGmItemSourceItem};
    FrSendMsg(row, kGmItemImageItem, UiWord<kGmItemImageItem>(words), nullptr);
    FrSendMsg(row, kGmItemImageSetCount, quantity, nullptr);
}

// Sits between the slots and the trade window. A slot's question comes up through the slot list to
// OnNotifyChild and Ask, the window's messages come in through OnMessage, and both end in Add,
// Remove or RemoveCompact. These write the rows, keep count in step, tell the parent when notify
// is set and rebuild the summary. The rows are the only record of what is offered, so code that
// writes a row by another path must itself keep count right and the rows filled without a gap.
class CGmTradeCart : public CUiCtl {
public:
    static constexpr const char *kProcName = "GmTradeCart";

    uint32_t flags = 0;
    uint32_t capacity = kGmTradeCartCapacity;
    uint32_t locked = 0;
    // The number of filled rows and so the index of the first empty one. The moves in
    // RemoveCompact leave it alone, since they change no total.
    uint32_t count = 0;

    void OnInitialize() {
        locked = FrTestStyle(frame, kGmTradeCartLocked) ? 1 : 0;
        if (const HFrame summary = FrCreate(frame, kChildStyle, kGmTradeCartSummary, CtlTextMlProc, 0, nullptr))
            FrSetOrder(summary, kSummaryOrder);
        const HFrame list = FrCreate(frame, kChildStyle, kGmTradeCartSlots, CtlFrameListProc, 0, nullptr);
        if (list) {
            FrSendMsg(list, 82, reinterpret_cast<uintptr_t>(&GmCartArrangeRows), nullptr);
            FrSendMsg(list, 83, reinterpret_cast<uintptr_t>(&MeasureRows), nullptr);
            for (uint32_t i = 0; i < kGmTradeCartCapacity; ++i)
                CtlFrameListAddRow(list, 0, i, GmTradeCartSlotProc, 0);
        }
        FrRegisterMsg(frame, UI_MSG_ITEM_ICON_CHANGED);
        FrRegisterMsg(frame, UI_MSG_ITEM_CHANGED);
        FrRegisterMsg(frame, UI_MSG_ITEM_REMOVED);
        Clear();
    }

    // Covers the slots with the overlay colour while the cart is locked and leaves the summary's
    // strip free. With a height of 120, a font of 16 and a summary 20 high, the overlay is 120 -
    // (20 + 8) = 92 high.
    void OnDraw(const FrDrawParams &d) override {
        if (!locked || !(d.layers & (1u << kOverlayLayer)))
            return;
        const float font = FrGetFontHeight(frame);
        float summaryHeight = 0;
        if (const HFrame summary = Summary()) {
            FrSize s{};
            // OnArranged insets half a font on either side, so the summary is measured at the
            // width less one font; another width could wrap it differently and shift the overlay's
            // edge.
            const FrSize avail{std::fmax(d.width - font, 0.0f), 100000.0f};
            FrMeasure(&s, summary, &avail);
            summaryHeight = s.h;
        }
        HGrMaterial material = GrBuildColorMaterial(kOverlayColour, kOverlayFlags, 0);
        if (!material)
            return;
        const FrQuadRect rect{0.0f, 0.0f, d.width, std::fmax(d.height - (summaryHeight + font * 0.5f), 0.0f)};
        const FrTexCoord size{1.0f, 1.0f}, origin{0.0f, 0.0f};
        FrAddImage(frame, &rect, material, &size, &origin, kOverlayLayer, nullptr);
        HandleCloseClear(&material);
    }

    // GmTradeCartArrange.
    void OnArranged(const FrArrangedMsg &a) override {
        const float font = FrGetFontHeight(frame);
        FrRectF r{0, 0, a.right - a.left, a.top - a.bottom};
        FrRectInset(kInsetAll, &r, font * 0.5f);
        // The summary must be placed first: FrRectPlace takes its part out of r, and the list gets
        // what remains after a further half font of gap.
        if (const HFrame summary = Summary()) {
            FrRectPlacement p{};
            FrRectPlace(summary, kPlaceSummary, &r, &p);
        }
        FrRectInset(kInsetTop, &r, font * 0.5f);
        if (const HFrame list = List()) {
            FrRectPlacement p{};
            FrRectPlace(list, kPlaceList, &r, &p);
        }
    }

    // GmTradeCartMeasure.
    void OnMeasure(const FrMeasureRecord &m) override {
        if (!m.desired)
            return;
        // The margins must match OnArranged: half a font left and right makes one font of width,
        // and half a font above, below and between the parts makes 1.5 of height. A font of 16
        // adds 16 to the width and 24 to the height.
        const float font = FrGetFontHeight(frame);
        FrSize listSize{}, summarySize{};
        const FrSize avail{m.width, m.height};
        if (const HFrame list = List())
            FrMeasure(&listSize, list, &avail);
        if (const HFrame summary = Summary()) {
            const FrSize width{listSize.w, 100000.0f};
            FrMeasure(&summarySize, summary, &width);
        }
        *m.desired = {listSize.w + font, listSize.h + summarySize.h + 1.5f * font};
    }

    void OnNotifyChild(FrNotifyRecord &r) override {
        if (r.childId == kGmTradeCartSlots && r.code == kFrNotifyFirstControl && r.data) {
            const auto &n = *reinterpret_cast<const CtlFrameListNotify *>(r.data);
            Ask(n.childId, n.code, uint32_t(n.data), static_cast<uint32_t *>(n.out));
        } else if (r.childId == kGmTradeCartQuantity && r.code == kGmSplitChosen && r.data) {
            const auto &chosen = *reinterpret_cast<const GmItemSplitChosen *>(r.data);
            // The trade window may have locked the cart from the server's
            // state while the dialog was open: the player's choice comes too
            // late and changes nothing.
            if (locked) {
                LogPrintf(1, "GmTradeCart: a quantity chosen for a locked cart; nothing added");
                return;
            }
            Add(chosen.item, chosen.count, true);
        }
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        switch (msg->id) {
        case kGmTradeCartAddItem:
            if (const uint32_t *w = UiArg<kGmTradeCartAddItem>(value))
                Add(w[0], w[1], false);
            return true;
        case kGmTradeCartConfirm:
            if (count)
                flags &= ~kFlagAdded;
            return true;
        case kGmTradeCartClearAll:
            Clear();
            return true;
        case kGmTradeCartRemoveLast:
            // With no items, count - 1 would wrap to 0xFFFFFFFF. The last row has none behind it,
            // so the plain Remove leaves no gap.
            if (count)
                Remove(count - 1, false);
            return true;
        case kGmTradeCartSetLocked:
            locked = UiArg<kGmTradeCartSetLocked>(value) ? 1 : 0;
            FrInvalidate(frame);
            return true;
        case kGmTradeCartFreeze:
            if (UiArg<kGmTradeCartFreeze>(value))
                flags |= kFlagFrozen;
            else
                flags &= ~kFlagFrozen;
            return true;
        case UI_MSG_ITEM_ICON_CHANGED:
            Changed(UiArg<UI_MSG_ITEM_ICON_CHANGED>(value));
            return false;
        case UI_MSG_ITEM_CHANGED:
            if (const uint32_t *w = UiArg<UI_MSG_ITEM_CHANGED>(value))
                Changed(w[0]);
            return false;
        case UI_MSG_ITEM_REMOVED:
            if (const uint32_t *w = UiArg<UI_MSG_ITEM_REMOVED>(value)) {
                if (const int32_t at = IndexOf(w[1]); at >= 0)
                    RemoveCompact(uint32_t(at));
            }
            return false;
        default:
            return false;
        }
    }

private:
    HFrame Summary() const { return FrGetChild(frame, kGmTradeCartSummary); }
    HFrame List() const { return FrGetChild(frame, kGmTradeCartSlots); }
    HFrame Row(uint32_t index) const {
        const HFrame list = List();
        return list ? FrGetChild(list, int32_t(index)) : 0;
    }

    void Ask(uint32_t slot, uint32_t kind, uint32_t item, uint32_t *answer) {
        switch (kind) {
        case kGmTradeCartAskLocked:
            if (answer)
                *answer = locked;
            break;
        case kGmTradeCartAskMayAdd:
            if (answer)
                *answer = IndexOf(item) < 0 ? 1 : 0;
            break;
        case kGmTradeCartAskDrop:
            // A drag can begin before the window locks the cart and end after it, so the lock is
            // tested again here and a late request does nothing.
            if (locked)
                break;
            // The slot number counts only for a removal. An added item goes to the first empty
            // row, wherever it was dropped, so the rows stay filled from 0.
            if (item)
                Add(item, 0, true);
            else
                RemoveCompact(slot);
            break;
        default:
            break;
        }
    }

    // GmTradeCartAdd: 1 when the item went in.
    uint32_t Add(uint32_t item, uint32_t quantity, bool notify) {
        // Both of the player's paths test the lock before they get here: Ask for a drop,
        // OnNotifyChild for the dialog's answer. The window's additions pass notify as false and
        // go in even when the cart is locked.
        ASSERTMSG(!(notify && locked), "GmTradeCart: a notified addition to a locked cart");
        // A full cart refuses the item, so Row(count) below stays within 0 to 6. Item 0 would look
        // like an empty row.
        if (count >= capacity || !item)
            return 0;
        // A drop brings the whole stack: the player chooses how much of it
        // goes in, and the dialog's answer comes back with its quantity.
        if (!quantity) {
            quantity = ItCliItemGetQuantity(item);
            // For a stack of 40 this opens the dialog and returns 0. When the player chooses 15,
            // OnNotifyChild calls Add again with 15, which skips this branch. A single item needs
            // no choice and goes straight in with quantity 1.
            if (quantity > 1) {
                OpenQuantityDialog(item);
                return 0;
            }
            // An item the client knows no quantity of cannot stand in a
            // row: the rows' moves need one.
            if (!quantity)
                return 0;
        }
        // The trade window's quantities are the server's: a row shows at
        // most 250 and keeps what it shows.
        if (quantity > kGmItemMaxOverride) {
            LogPrintf(2, "GmTradeCart: item %u offered with quantity %u, more than a stack; not added", item, quantity);
            return 0;
        }
        if (notify)
            flags |= kFlagAdded;
        const HFrame row = Row(count);
        ASSERTMSG(row, "GmTradeCart: a missing row");
        SetItem(row, item, quantity);
        ++count;
        if (notify) {
            GmTradeCartItem added{item, quantity};
            FrNotifyParent(frame, kGmTradeCartNotifyAdded, reinterpret_cast<uintptr_t>(&added), nullptr);
        }
        RefreshSummary();
        return 1;
    }

    void OpenQuantityDialog(uint32_t item) {
        // The dialog has a fixed child id, so an older one goes before a new one is made, and its
        // unanswered choice is dropped with it.
        if (const HFrame old = FrGetChild(frame, kGmTradeCartQuantity))
            FrDestroy(old);
        const GmItemSplitParam param{item, {TextEncodeId(kTextQuantityPrompt), TextEncodeId(kTextQuantityOk)}};
        if (const HFrame dialog = FrCreate(frame, 0, kGmTradeCartQuantity, GmItemSplitProc,
                                           reinterpret_cast<uintptr_t>(&param), nullptr))
            FrPushProc(dialog, UiCtlDlgProc, 0);
    }

    // GmTradeCartRemove.
    void Remove(uint32_t index, bool notify) {
        // A freeze stops each kind of removal, also kGmTradeCartClearAll, kGmTradeCartRemoveLast
        // and the loss of an item: nothing is written and the parent hears nothing.
        if (flags & kFlagFrozen)
            return;
        const HFrame row = Row(index);
        const uint32_t item = ItemOf(row);
        if (!item)
            return;
        // Read before SetItem empties the row, since the notification needs the quantity that was
        // offered.
        const uint32_t quantity = QuantityOf(row);
        SetItem(row, 0, kGmItemOwnCount);
        --count;
        if (notify) {
            GmTradeCartItem removed{item, quantity};
            FrNotifyParent(frame, kGmTradeCartNotifyRemoved, reinterpret_cast<uintptr_t>(&removed), nullptr);
        }
        RefreshSummary();
    }

    // GmTradeCartRemoveCompact.
    void RemoveCompact(uint32_t index) {
        // Remove tests the freeze too, but without this test the loop below would still run and
        // overwrite the item at index with its neighbour.
        if (flags & kFlagFrozen)
            return;
        // The parent is told while the gap is still there: the later rows have not moved yet.
        Remove(index, true);
        // With A, B, C in rows 0 to 2 and index 0, B moves to row 0 and row 1 is emptied, then C
        // moves to row 1 and row 2 is emptied; row 3 is empty and ends the loop. The bound keeps i
        // + 1 at 6 or less, the last row.
        for (uint32_t i = index; i + 1 < kGmTradeCartCapacity; ++i) {
            const HFrame next = Row(i + 1);
            const uint32_t item = ItemOf(next);
            if (!item)
                break;
            const uint32_t quantity = QuantityOf(next);
            ASSERTMSG(quantity, "GmTradeCart: a moved row without a quantity");
            SetItem(Row(i), item, quantity);
            SetItem(next, 0, kGmItemOwnCount);
        }
        RefreshSummary();
    }

    // GmTradeCartClear.
    void Clear() {
        // Runs from the last row down, so the filled rows stay unbroken from 0 at each
        // notification and no row needs to move. Rows that are already empty fall out in Remove
        // before count is lowered.
        for (uint32_t i = kGmTradeCartCapacity; i-- > 0;)
            Remove(i, true);
    }

    // GmTradeCartIndexOf.
    int32_t IndexOf(uint32_t item) const {
        // 0 would match the first empty row.
        if (!item)
            return -1;
        for (uint32_t i = 0; i < kGmTradeCartCapacity; ++i)
            if (ItemOf(Row(i)) == item)
                return int32_t(i);
        return -1;
    }

    void Changed(uint32_t item) {
        const int32_t at = IndexOf(item);
        if (at < 0)
            return;
        // An item with this flag set leaves the cart, locked or not; otherwise the row is only
        // drawn again.
        if (ItCliItemTestFlag4(item))
            RemoveCompact(uint32_t(at));
        else
            FrInvalidate(Row(uint32_t(at)));
        RefreshSummary();
    }

    void RefreshSummary() {
        const HFrame summary = Summary();
        if (!summary)
            return;
        // The text is built anew from the rows on each call. For a single A and five B it is
        // kTextSummary, A through kTextSingle, kTextJoin, then B's own text for quantity 5.
        const char16_t *text = TextEncodeId(kTextSummary);
        bool first = true;
        // Goes over all seven rows and skips the empty ones: Remove calls this before
        // RemoveCompact has closed the gap, so stopping at the first empty row would cut the
        // summary short.
        for (uint32_t i = 0; i < kGmTradeCartCapacity; ++i) {
            const HFrame row = Row(i);
            const uint32_t item = ItemOf(row);
            if (!item)
                continue;
            const uint32_t quantity = QuantityOf(row);
            const char16_t *name = nullptr, *description = nullptr;
            const char16_t *itemText = ItCliItemGetTextEx(item, kItemTextFlags, quantity, 0, &name, &description);
            if (!first)
                text = TextAppendIdParams(text, kTextJoin, {{7, u". "}});
            first = false;
            if (quantity == 1)
                text = TextAppendIdParams(text, kTextSingle, {{10, itemText}});
            else if (itemText && *itemText)
                text = TextConcat(text, itemText);
        }
        CtlTextMlSetText(summary, text);
    }
};

// Adds the mouse to the item image but does not change the cart itself: it asks through the slot
// list, and the cart acts. A press is remembered, a move of kDragStart turns it into a drag, and
// OnDragEnd asks for the removal if the target took the item. For incoming drags OnDragOver gives
// the verdict, and OnDrop checks again before it asks for the addition. Highlight and dragged
// state go into picture and show after SendPicture.
class CGmTradeCartSlot : public CUiCtl {
public:
    static constexpr const char *kProcName = "GmTradeCartSlot";
    static constexpr FrProc kBaseProc = GmCtlItemImageProc;

    uint32_t mouse = 0;
    uint32_t picture = kGmTradeCartSlotBase;
    float pressX = 0, pressY = 0;

    void OnInitialize() {
        SendPicture();
        FrSetMouseFlags(frame, 8, 0);
        // The image below answers the measure last: it measures at the
        // slot's size.
        const float size[2] = {kGmTradeCartSlotWidth, kGmTradeCartSlotHeight};
        FrSendMsg(frame, kGmItemImageSize, UiWord<kGmItemImageSize>(size), nullptr);
    }

    // GmTradeCartSlotPress.
    void OnMouseDown(const FrMouseMsg &m) override {
        if (Ask(kGmTradeCartAskLocked, 0) || m.button != 0)
            return;
        // Removes at once and returns before kMouseDown is set, so the same press cannot also
        // become a drag.
        if (m.modifiers & 1) {
            Ask(kGmTradeCartAskDrop, 0);
            return;
        }
        pressX = m.x;
        pressY = m.y;
        mouse |= kMouseDown;
    }

    void OnMouseMove(const FrMouseMsg &m) override {
        if (!(mouse & kMouseDown) || (mouse & kMouseDragging))
            return;
        const float dx = m.x - pressX, dy = m.y - pressY;
        // Squares are compared, so no root is needed: a move of 2 by 2 gives 8, below 9, and stays
        // a press; 3 by 0 gives 9 and starts the drag. An empty slot has nothing to drag.
        if (dx * dx + dy * dy >= kDragStart * kDragStart && ItemOf(frame))
            Drag();
    }

    void OnMouseUp(const FrMouseMsg &) override { mouse &= ~(kMouseDown | kMouseDragging); }

    void OnDragEnd(const FrDragMsg &d) {
        FrCursorFrameDestroy();
        FrClearCursor(frame);
        picture &= ~kGmTradeCartSlotDragged;
        SendPicture();
        if (d.accept == kGmTradeCartDropLeaves)
            Ask(kGmTradeCartAskDrop, 0);
        mouse &= ~kMouseDragging;
    }

    void OnDragMove(const FrDragMsg &d) {
        FrSetCursor(frame, d.accept ? kCursorCarry : kCursorRefused, nullptr);
    }

    void OnDrop(const FrDragMsg &d) {
        const uint32_t item = uint32_t(reinterpret_cast<uintptr_t>(d.data));
        // Accepts runs again because the cart may have been locked or have gained the item since
        // OnDragOver.
        if (!Accepts(d) || item == 0xFFFFFFFFu || item == ItemOf(frame))
            return;
        Ask(kGmTradeCartAskDrop, item);
        picture &= ~kGmTradeCartSlotHighlight;
        SendPicture();
    }

    void OnDropTarget(uintptr_t entered) {
        if (entered && !Ask(kGmTradeCartAskLocked, 0))
            picture |= kGmTradeCartSlotHighlight;
        else
            picture &= ~kGmTradeCartSlotHighlight;
        SendPicture();
    }

    void OnDragOver(const FrDragMsg &d) {
        // Here accept is the address of the answer word, whereas OnDragMove and OnDragEnd find the
        // answer itself in it.
        if (d.accept && Accepts(d))
            *reinterpret_cast<uintptr_t *>(d.accept) = kGmTradeCartDropAccept;
    }

private:
    uint32_t Ask(uint32_t kind, uint32_t item) {
        // Without an answer the result is 0, which reads as not locked and as no addition allowed.
        uint32_t answer = 0;
        FrNotifyParent(frame, kind, item, &answer);
        return answer;
    }

    void SendPicture() { FrSendMsg(frame, kGmItemImageFlagsMsg, picture, nullptr); }

    // GmTradeCartSlotAccepts.
    bool Accepts(const FrDragMsg &d) {
        const uint32_t item = uint32_t(reinterpret_cast<uintptr_t>(d.data));
        // Only the inventory's two drag kinds get in, so an item dragged out of a cart, kind 7,
        // cannot be dropped on a slot.
        if (d.type != 5 && d.type != 6)
            return false;
        if (Ask(kGmTradeCartAskLocked, 0))
            return false;
        const ItCliItemData *data = ItCliItemGetData(item);
        if (!data || !ItCliBagTypeIsCarried(ItCliItemGetBagType(item)) || (data->flags & kItemDataNoTrade))
            return false;
        if (d.type == 6) {
            uint32_t bag = 0, used = 0;
            ItCliItemGetBagInfo(item, &bag, &used);
            if (bag != kBagInfoTradable)
                return false;
        }
        return Ask(kGmTradeCartAskMayAdd, item) != 0;
    }

    // GmTradeCartSlotDrag.
    void Drag() {
        const uint32_t item = ItemOf(frame);
        const GmItemImageDesc desc{kCursorFrameFlags, 0, item, kGmItemSourceItem};
        if (const HFrame follower =
                FrCursorFrameCreate(0, GmCtlItemImageProc, reinterpret_cast<uintptr_t>(&desc), &kCursorFrameSize,
                                    &kCursorHotSpot))
            FrSendMsg(follower, kGmItemImageSetCount, QuantityOf(frame), nullptr);
        // The item's id itself travels in the data pointer, so there is nothing to free or keep
        // alive; OnDrop reads it back the same way.
        FrDragBegin(frame, 0, 0, kGmTradeCartDragKind, reinterpret_cast<const void *>(uintptr_t(item)), 0);
        picture |= kGmTradeCartSlotDragged;
        SendPicture();
        mouse |= kMouseDragging;
    }
};

}  // namespace gm_trade_cart

uintptr_t GmTradeCartProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<gm_trade_cart::CGmTradeCart, GmTradeCartProc>(msg, value, out);
}

uintptr_t GmTradeCartSlotProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<gm_trade_cart::CGmTradeCartSlot, GmTradeCartSlotProc>(msg, value, out);
}

void GmCartArrangeRows(HFrame, const CArray<HFrame> *rows, const FrArrangedMsg *a) {
    FrRectF r{0, 0, a->right - a->left, a->top - a->bottom};
    // Each FrRectPlace takes the row's part out of r, so the next row starts to its right: slots
    // 52 wide stand at 0, 52, 104 and so on.
    for (uint32_t i = 0; i < rows->count; ++i) {
        FrRectPlacement p{};
        FrRectPlace(rows->data[i], gm_trade_cart::kPlaceRows, &r, &p);
    }
}
