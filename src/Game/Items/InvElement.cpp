// The material storage page: a fixed cell per material kind, each showing
// how many of the kind are stored beside the kind's icon. The page answers
// the drags held over it and asks the game view to move a dropped material
// into its kind's cell; the cells start drags of what they hold like every
// inventory slot.
#include "Base/files/File.h"
#include "Base/rtl/Array.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Client/It/ItCliApi.h"
#include "Const/ConstApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Gr/GrApi.h"
#include "Game/Items/InvApi.h"
#include "Game/Items/InvInt.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlSkinApi.h"

namespace inv_element {

using namespace inv_slot_drag;

constexpr uint32_t kSheetA = 199313, kSheetB = 143027;
constexpr uint32_t kSheetFlags = 0x40;  // the sheets keep their pixels: the copies are adjusted
constexpr uint32_t kIconSide = 16, kIconsPerRow = 8;
constexpr uint32_t kLists = 3;
// These numbers index both the icon lists and kTextColour, so an icon and its quantity change look
// together.
constexpr uint32_t kListHighlighted = 0, kListHolding = 1, kListEmpty = 2;
// The fields are in the order GrTextureAdjustColors takes them.
struct Adjust {
    float brightness, contrast, hue, saturation, value;
};
// Brighter raises the value to 1.25 and leaves the rest; dimmer cuts saturation to 0.3 and value
// to 0.8, which greys the icons of empty cells.
constexpr Adjust kBrighter{0, 1, 0, 1, 1.25f}, kDimmer{0, 1, 0, 0.3f, 0.8f};
constexpr uint32_t kTextColour[kLists] = {0xFFFFFFFF, 0xFFFFEAB8, 0xFFA0A0A0};
constexpr uint32_t kQuantityText = 4;
constexpr uint32_t kTextStyle = kCtlTextRight | kCtlTextMiddle | kCtlTextSingleLine;
// The text gives up 23 at the right, room for the icon of 16 and a gap of 7.
constexpr float kTextDrop = 3, kTextRoom = 23;
constexpr uint32_t kIconLayer = 0;
constexpr uint32_t kTipStyle = 0x1000, kTipTextFlags = 255;
constexpr uint32_t kKindNoCell = 0x2;  // the kind record's second value

// Page layout.
constexpr float kCellW = 60, kCellH = 16, kColumnStep = 70, kRowStep = 20, kInset = 4, kPageWidth = 208;
// Three columns end at 4 + 2 * 70 + 60 = 204, which leaves 4 of the page's 208.
constexpr uint32_t kPerRow = 3;

// One set of lists serves all slots, so the textures are adjusted once and not per cell.
struct Icons {
    HFrameImageList lists[kLists] = {};
    // The number of living slots that hold the lists; they are built on the way from 0 to 1 and
    // closed on the way back.
    uint32_t slots = 0;
};
Icons g_icons;

// One list over copies of the two sheets, each adjusted when asked.
HFrameImageList MakeList(HGrTexture a, HGrTexture b, const Adjust *adjust) {
    static constexpr FrCellSize kCell{kIconSide, kIconSide};
    // Without an adjustment these are the caller's own handles, merely borrowed.
    HGrTexture sheets[2] = {a, b};
    if (adjust)
        for (HGrTexture &t : sheets) {
            // The adjustment changes a texture in place, so it works on a copy. Otherwise the
            // brightened sheets would also feed the plain and the dimmed list built after it.
            t = GrTextureDuplicate(t);
            GrTextureAdjustColors(t, adjust->brightness, adjust->contrast, adjust->hue, adjust->saturation,
                                  adjust->value);
        }
    const HFrameImageList list = FrImgListCreate(kImgFmtArgb8888, 7, 18, &kCell, kInvElementIconCells);
    FrImgListAddLayer(list, kImgFmtArgb8888, 7, 18);
    static constexpr GrPoint kOrigin{0, 0};
    for (uint32_t i = 0; i < kInvElementIconCells; ++i) {
        // OnDraw picks an image by the slot's element number, so it counts on the images being
        // allocated in the order of the sheet.
        const uint32_t cell = FrImgListAlloc(list);
        // Icon 10 stands in column 2 of row 1, so its rectangle is {32, 16, 48, 32}. Both sheets
        // use the same layout.
        const int32_t x = int32_t((i % kIconsPerRow) * kIconSide), y = int32_t((i / kIconsPerRow) * kIconSide);
        const int32_t rect[4] = {x, y, x + int32_t(kIconSide), y + int32_t(kIconSide)};
        FrImgListSetImageRect(list, cell, &kOrigin, sheets[0], rect, 0, 0);
        FrImgListSetImageRect(list, cell, &kOrigin, sheets[1], rect, 0, 2);
    }
    // Closes the copies only; without an adjustment the handles belong to the caller, who needs
    // them for the next list.
    if (adjust)
        for (HGrTexture &t : sheets)
            HandleCloseClear(&t);
    return list;
}

void IconsAcquire() {
    // The count goes up on every call, but only the first slot goes on to load the sheets.
    if (g_icons.slots++ != 0)
        return;
    HGrTexture a = GrTextureCreateFromFile(FileIdName(kSheetA).name, kSheetFlags);
    HGrTexture b = GrTextureCreateFromFile(FileIdName(kSheetB).name, kSheetFlags);
    g_icons.lists[kListHighlighted] = MakeList(a, b, &kBrighter);
    g_icons.lists[kListHolding] = MakeList(a, b, nullptr);
    g_icons.lists[kListEmpty] = MakeList(a, b, &kDimmer);
    HandleCloseClear(&a);
    HandleCloseClear(&b);
}

void IconsRelease() {
    ASSERTMSG(g_icons.slots, "InvElementSlot: a slot released the icons twice");
    // The test before the decrement keeps an unmatched release from wrapping the count, even where
    // the assertion does not stop the program.
    if (g_icons.slots && --g_icons.slots == 0)
        for (HFrameImageList &list : g_icons.lists)
            HandleCloseClear(&list);
}

// A slot keeps one item id and draws it as icon, quantity and tip. The page sends items and
// highlights; dragging comes from CInvSlotDrag, which reads the notification codes from the
// overrides below.
class CInvElementSlot : public CInvSlotDrag {
public:
    static constexpr const char *kProcName = "InvElementSlot";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    uint32_t kind = kInvPictureNone;
    // The word given at creation, for which the page passes the kind. It selects the icon and the
    // tip of an empty cell; kInvElementKinds means none.
    uint32_t element = kInvElementKinds;
    uint32_t highlight = 0;

    void OnCreate(uintptr_t value) override {
        const uintptr_t *word = UiArg<kFrMsgAttached>(value);
        element = word ? uint32_t(*word) : kInvElementKinds;
        // Paired with IconsRelease in OnDestroy: one acquire per slot, or the shared lists would
        // go too early or stay for good.
        IconsAcquire();
    }

    void OnInitialize() {
        // The text only shows: the pointer reaches the slot through it.
        FrCreate(frame, kTextStyle, kInvElementText, CtlTextProc, 0, nullptr);
        FrRegisterMsg(frame, UI_MSG_ITEM_REMOVED);
        FrRegisterMsg(frame, UI_MSG_ITEM_ICON_CHANGED);
        // Has to follow the creation of the text child, which RefreshText looks up.
        Refresh();
    }

    void OnDestroy() override {
        HandleCloseClear(&cursorTexture);
        IconsRelease();
    }

    uint32_t ClickCode() const override { return kInvElementNotifyClick; }
    // Nothing on the page answers a double click, and 0 is given in place of a code.
    uint32_t DoubleCode() const override { return 0; }
    uint32_t DragEndCode() const override { return kInvElementNotifyDragEnd; }

    void SetFlags(uint32_t f) override {
        if (f == flags)
            return;
        flags = f;
        FrInvalidate(frame);
    }

    void OnArranged(const FrArrangedMsg &a) override {
        const FrPoint at{0, -kTextDrop};
        // In a cell 60 by 16 the text is 37 wide and sits 3 lower than the cell.
        const FrSize size{a.clientWidth - kTextRoom, a.clientHeight};
        if (const HFrame text = FrGetChild(frame, kInvElementText))
            FrSetRect(text, &at, &size);
    }

    void OnDraw(const FrDrawParams &p) override {
        // Also covers a slot created without a kind, whose element would otherwise index past the
        // list.
        if (element >= kInvElementIconCells)
            return;
        const HFrameImageList list = g_icons.lists[InvElementIconList(highlight, item)];
        if (!list)
            return;
        // The icon is a square as high as the cell at its right end: from x = 44 to 60 in a cell
        // of 60 by 16.
        const float side = p.height;
        const FrQuadRect rect{p.width - side, 0, p.width, side};
        FrAddImgListImage(frame, &rect, list, element, kIconLayer, nullptr);
    }

    void RefreshText() {
        const HFrame text = FrGetChild(frame, kInvElementText);
        if (!text)
            return;
        // An empty cell shows the number 0 in the empty colour rather than no text.
        const uint32_t quantity = item ? ItCliItemGetQuantity(item) : 0;
        CtlTextSetText(text, TextEncodeIdParams(kQuantityText, {{1, quantity}}));
        const uint32_t colour = kTextColour[InvElementIconList(highlight, item)];
        // The message carries the address of a local, so the text has to read the colour before
        // the call returns.
        FrSendMsg(text, 74, reinterpret_cast<uintptr_t>(&colour), nullptr);
    }

    void RefreshTip() {
        const InvServices *services = InvGetServices();
        // Cleared first, so that a slot whose tip cannot be built ends up with none instead of the
        // tip of its former item.
        FrClearTip(frame);
        if (item && services && services->itemTip) {
            const uint32_t record[2] = {item, kTipTextFlags};
            // An empty cell describes its kind instead of an item, provided the game supplied that
            // tip and the kind is valid.
            FrSetTip(frame, kTipStyle, services->itemTip, record, sizeof record);
        } else if (!item && services && services->kindTip && element < kInvElementKinds) {
            const uint32_t record[1] = {element};
            FrSetTip(frame, kTipStyle, services->kindTip, record, sizeof record);
        } else {
            return;
        }
        const FrPoint offset{0, 0};
        if (flags & 0x1)
            FrSetTipParams(frame, 10, 5, &offset);
        else
            FrSetTipParams(frame, 12, 3, &offset);
    }

    void Refresh() {
        RefreshText();
        RefreshTip();
        RefreshCursor();
        FrInvalidate(frame);
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        switch (msg->id) {
        case kInvElementMsgPicture:
            ASSERTMSG(g_icons.lists[0], "InvElementSlot: a picture kind before the icon lists");
            kind = UiArg<kInvElementMsgPicture>(value);
            FrInvalidate(frame);
            return true;
        case kInvElementMsgHighlight: {
            // Reduced to 0 or 1 so that the comparison holds for any nonzero argument, and a
            // repeated message costs no redraw.
            const uint32_t h = UiArg<kInvElementMsgHighlight>(value) ? 1 : 0;
            if (h != highlight) {
                highlight = h;
                RefreshText();
                FrInvalidate(frame);
            }
            return true;
        }
        case kInvElementMsgItem:
            item = UiArg<kInvElementMsgItem>(value);
            Refresh();
            return true;
        default:
            // What the slot does not know goes to the drag base, which shares the item member; the
            // answer stays false either way.
            OnItemMessage(msg, value);
            return false;
        }
    }

    void OnDragMove(const FrDragMsg &d) {
        const bool known = ItemDragFeedback(d);
        ASSERTMSG(known, "InvElementSlot: feedback of a drag kind it never starts");
        (void)known;
    }
};

// The page is a bag whose cell numbers are material kinds, while on screen the cells follow the
// kinds' sort positions. InvElementCellOf translates between the two, and child ids are the sort
// position plus 1.
class CInvElementBag : public CUiCtl {
public:
    static constexpr const char *kProcName = "InvElementBag";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    uint32_t bag = kInvNoBag;
    // Item ids indexed by kind, 0 where nothing is stored. The list may be shorter than the number
    // of kinds.
    CArray<uint32_t> items;
    // How many kinds got a cell; OnMeasure derives the rows from it.
    uint32_t cells = 0;
    // The kind highlighted under a drag. kInvElementKinds stands for none and so must itself have
    // no cell.
    uint32_t hoverKind = kInvElementKinds;

    void OnCreate(uintptr_t value) override {
        const uintptr_t *word = UiArg<kFrMsgAttached>(value);
        bag = word ? uint32_t(*word) : kInvNoBag;
    }

    void OnInitialize() {
        FrSetMouseFlags(frame, kFrMouseDropTarget, 0);
        Fetch();
        for (uint32_t kind = 0; kind < kInvElementKinds; ++kind) {
            // Kinds without a cell are skipped, and they leave gaps among the child ids that
            // OnArranged closes.
            const int32_t at = InvElementCellOf(kind);
            if (at < 0)
                continue;
            FrCreate(frame, 0, uint32_t(at) + 1, InvElementSlotProc, kind, nullptr);
            ++cells;
            // Needs the child made just above and the items fetched before the loop.
            RefreshKind(kind);
        }
        if (!FrTestStyle(frame, kInvBagNoPanel))
            FrPushProc(frame, UiCtlPanelProc, 0);
        for (const uint32_t code : {uint32_t(UI_MSG_ITEM_BAG_COMPACTED), uint32_t(UI_MSG_ITEM_PLACED),
                                    uint32_t(UI_MSG_ITEM_REMOVED), uint32_t(UI_MSG_ITEM_CHANGED)})
            FrRegisterMsg(frame, code);
    }

    void Fetch() { InvBagFetch(bag, &items); }

    HFrame CellOfKind(uint32_t kind) const {
        const int32_t at = InvElementCellOf(kind);
        return at < 0 ? 0 : FrGetChild(frame, at + 1);
    }

    void RefreshKind(uint32_t kind) {
        // A kind past the end of the list is sent as 0, so after a failed fetch the cells are
        // emptied and do not keep old items.
        if (const HFrame c = CellOfKind(kind))
            FrSendMsg(c, kInvElementMsgItem, kind < items.Count() ? items[kind] : 0, nullptr);
    }

    void RefreshAll() {
        for (uint32_t kind = 0; kind < kInvElementKinds; ++kind)
            RefreshKind(kind);
    }

    void Highlight(uint32_t kind, uint32_t on) {
        if (const HFrame c = CellOfKind(kind))
            FrSendMsg(c, kInvElementMsgHighlight, on, nullptr);
    }

    // A drag reports again and again over the same cell; the early return spares it the messages.
    // The old highlight goes before the new one is set, so one cell at most is lit.
    void SetHover(uint32_t kind) {
        if (kind == hoverKind)
            return;
        Highlight(hoverKind, 0);
        hoverKind = kind;
        Highlight(hoverKind, 1);
    }

    void OnDraw(const FrDrawParams &p) override { InvBagDrawBorder(frame, p); }

    void OnMeasure(const FrMeasureRecord &m) override {
        // Ten cells take (10 + 2) / 3 = 4 rows and a height of 4 + 4 * 20 = 84.
        if (m.desired)
            *m.desired = {kPageWidth, kInset + kRowStep * float((cells + kPerRow - 1) / kPerRow)};
    }

    void OnArranged(const FrArrangedMsg &a) override {
        // The cells in the order of the children: three to a row from the top.
        uint32_t n = 0;
        // p runs over the possible child ids, while n counts the cells found, so missing ones
        // leave no hole. The fifth cell, n = 4, lies at {74, 84 - 4 - 20 - 16} = {74, 44} on a
        // page 84 high.
        for (uint32_t p = 0; p < kInvElementIconCells; ++p) {
            const HFrame c = FrGetChild(frame, int32_t(p) + 1);
            if (!c)
                continue;
            const FrPoint at{kInset + kColumnStep * float(n % kPerRow),
                             a.clientHeight - kInset - kRowStep * float(n / kPerRow) - kCellH};
            const FrSize size{kCellW, kCellH};
            FrSetRect(c, &at, &size);
            ++n;
        }
    }

    static uint32_t KindOf(uint32_t item) { return item ? ItCliItemGetModifier592(item) : kInvElementKinds; }

    void OnDragOver(const FrDragMsg &d) {
        uintptr_t *answer = reinterpret_cast<uintptr_t *>(d.accept);
        // Other drag types count as no kind, so they are refused and also take away a highlight
        // left from before.
        const uint32_t kind = d.type == kInvDragItem ? KindOf(ItemOfDrag(d)) : kInvElementKinds;
        const bool fits = InvElementCellOf(kind) >= 0;
        if (answer)
            *answer = fits ? uintptr_t(kInvAcceptPlace) : 0;
        // The lit cell is the one belonging to the material's kind, wherever on the page the
        // pointer is.
        SetHover(fits ? kind : kInvElementKinds);
    }

    void OnDropTarget(uintptr_t entered) {
        // When the drag leaves, no further move arrives to take the highlight away.
        if (!entered)
            SetHover(kInvElementKinds);
    }

    void Put(uint32_t item, uint32_t split) {
        // Comes before the checks, so the highlight also goes when the item is refused.
        SetHover(kInvElementKinds);
        const uint32_t kind = KindOf(item);
        if (InvElementCellOf(kind) < 0)
            return;
        // The cell sent is the kind, not the sort position: storage is indexed by kind, and the
        // position serves the display alone.
        InvPostMove(item, bag, kind, split);
    }

    void OnDrop(const FrDragMsg &d) {
        // Modifier bit 0x4 at the drop asks for a split, which InvPostMove grants only for two or
        // more.
        if (d.type == kInvDragItem)
            Put(ItemOfDrag(d), (d.modifiers & 0x4) ? 1u : 0u);
    }

    void OnNotifyChild(FrNotifyRecord &n) override {
        // Only the end of a drag is passed up, under the same code the bag grids use, so a parent
        // can treat both alike.
        if (n.code == kInvElementNotifyDragEnd)
            FrNotifyParent(frame, kInvBagNotifyDragEnd, 0, nullptr);
    }

    bool Mine(const uint32_t *w, uint32_t at) const { return InvBagMessageIsFor(w, at, bag); }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        switch (msg->id) {
        case kInvElementBagMsgPut:
            if (const InvSlotPlace *p = UiArg<kInvElementBagMsgPut>(value))
                Put(p->item, p->split);
            return true;
        case UI_MSG_ITEM_BAG_COMPACTED:
            if (Mine(UiArg<UI_MSG_ITEM_BAG_COMPACTED>(value), 1)) {
                Fetch();
                RefreshAll();
            }
            return false;
        case UI_MSG_ITEM_PLACED:
        case UI_MSG_ITEM_REMOVED:
            // The helper returns a cell number, which in this bag is the kind.
            if (const int32_t kind = InvBagTakeItemMessage(msg, value, bag, &items); kind >= 0)
                RefreshKind(uint32_t(kind));
            return false;
        case UI_MSG_ITEM_CHANGED:
            // w[0] is tested because 0 would match every empty entry.
            if (const uint32_t *w = UiArg<UI_MSG_ITEM_CHANGED>(value))
                for (uint32_t kind = 0; kind < items.Count(); ++kind)
                    if (w[0] && items[kind] == w[0])
                        RefreshKind(kind);
            return false;
        default:
            return false;
        }
    }
};

}  // namespace inv_element

uint32_t InvElementIconList(uint32_t highlight, uint32_t item) {
    using namespace inv_element;
    // The highlight wins over the contents, so an empty cell also lights up while a fitting
    // material is dragged.
    return highlight ? kListHighlighted : item ? kListHolding : kListEmpty;
}

// Returns the sort position as the cell, or -1 for a kind that is out of range, flagged as having
// no cell, or sorted past the icon cells. The range test has to come before the table is asked.
int32_t InvElementCellOf(uint32_t kind) {
    if (kind >= kConstItemKindCount)
        return -1;
    const ItemKindDef *def = ConstGetItemType(kind);
    if ((def->flags & inv_element::kKindNoCell) || def->sortPosition >= kInvElementIconCells)
        return -1;
    return int32_t(def->sortPosition);
}

uintptr_t InvElementSlotProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<inv_element::CInvElementSlot, InvElementSlotProc>(msg, value, out);
}

uintptr_t InvElementBagProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<inv_element::CInvElementBag, InvElementBagProc>(msg, value, out);
}
