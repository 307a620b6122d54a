// The grid of one bag: a slot per cell kept current from the item client's
// messages, the bag's title with the key that opens it, and the cells'
// notifications turned into uses, equips and moves.
#include "Base/files/File.h"
#include "Base/rtl/Array.h"
#include "Base/rtl/Color.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Client/Char/ChCliQuery.h"
#include "Client/It/ItCliApi.h"
#include "Client/Trade/TrdCliApi.h"
#include "Const/ConstApi.h"
#include "Engine/Gr/GrApi.h"
#include "Game/Items/InvApi.h"
#include "Game/Items/InvInt.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSkinApi.h"

namespace inv_bag {

// A cell is 39 by 48 and the steps are 41 and 50, so 2 units stay free between neighbours. Five
// columns end at 4 + 4 * 41 + 39 = 207 in a grid 211 wide, which leaves the same margin of 4 on
// the right as on the left.
constexpr uint32_t kColumns = 5;
constexpr float kCellWidth = 39, kCellHeight = 48, kColumnStep = 41, kRowStep = 50, kLeft = 4;
// The two flag words differ in bit 0x20 alone, so a marked item changes nothing else about its
// cell.
constexpr uint32_t kCellFlags = 0xA05, kCellFlagsMarked = 0xA25;
constexpr uint32_t kActionFirstBag = 178, kCarriedBags = 5;
constexpr uint32_t kNameFlags = 2;
constexpr uint32_t kBorderFile = 134698, kBorderLayer = 6;
constexpr FrTexSize kBorderSize{32, 32};
// Sent in place of a cell number when an item is put into the bag without naming a cell.
constexpr uint32_t kAnyCell = 255;
constexpr uint32_t kPrefRarityColours = 88;

constexpr uint32_t kFlagUsable = 0x1000000;
constexpr uint32_t kTypeContainer = 3, kTypeUpgrade = 8, kTypeDye = 10, kTypeTwentyOne = 21, kTypeKit = 29;
constexpr uint32_t kTypesUsed[] = {9, 31, 33, 34, 43};
constexpr uint32_t kCursorUpgrade = 111825, kCursorDye = 9079, kCursorKit = 152353;
constexpr uint32_t kSoundDye = 91633, kSoundKit = 91621;
// The cursor's textures keep their pixels: the dye's is tinted.
constexpr uint32_t kCursorTextureFlags = 0x40;

// The mark byte of an item: set while the item is marked.
uint32_t Marked(uint32_t item) {
    // The key itself is dropped: the result of the call is what counts. Item 0, an empty cell,
    // counts as unmarked without asking.
    uint32_t key = 0;
    return item && ItCliItemGetKeyMarked(item, &key) ? 1 : 0;
}

// Data flows one way here: the item client's bag is copied into items, and RefreshCell sends an
// entry on to its slot frame. Uses, equips and moves go out as requests or posted messages and
// leave items untouched; the grid changes when the placed, removed, compacted or resized message
// comes back.
class CInvBag : public CUiCtl {
public:
    static constexpr const char *kProcName = "InvBag";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    // The bag index handed over at creation, kInvNoBag when none was given. It picks the messages
    // that concern this grid and, below 5, the title and its key.
    uint32_t bag = kInvNoBag;
    // Item ids by cell number, 0 for an empty cell. The count is the number of cells the bag has,
    // not of items in it.
    CArray<uint32_t> items;
    CArray<HFrame> cells;

    void OnCreate(uintptr_t value) override {
        const uintptr_t *word = UiArg<kFrMsgAttached>(value);
        bag = word ? uint32_t(*word) : kInvNoBag;
    }

    // The order matters: MakeCells runs over what Fetch read, and MarkOffered sends to frames that
    // MakeCells made.
    void OnInitialize() {
        FrSetMouseFlags(frame, 0, 0xFFFFFFFFu);
        Fetch();
        MakeCells();
        RefreshTitle();
        for (const uint32_t code :
             {uint32_t(UI_MSG_ITEM_BAG_RESIZED), uint32_t(UI_MSG_ITEM_PLACED), uint32_t(UI_MSG_ITEM_REMOVED),
              uint32_t(UI_MSG_ITEM_CHANGED), uint32_t(UI_MSG_TRADE_ITEM_OFFERED), uint32_t(UI_MSG_TRADE_ITEM_WITHDRAWN),
              uint32_t(UI_MSG_PREF_FLAG), uint32_t(UI_MSG_ITEM_BAG_COMPACTED), uint32_t(UI_MSG_ITEM_BAGS_SWAPPED),
              uint32_t(UI_MSG_ITEM_BAG_REMOVED)})
            FrRegisterMsg(frame, code);
        // Items offered in a trade before this grid existed bring no further message, so their
        // highlight is taken from the current offer.
        MarkOffered();
        if (!FrTestStyle(frame, kInvBagNoPanel))
            FrPushProc(frame, UiCtlPanelProc, 0);
    }

    void Fetch() { InvBagFetch(bag, &items); }

    // The cells' frames by cell, kept beside the children: every refresh
    // of a cell reaches it without a search among them.
    HFrame Cell(uint32_t i) const { return i < cells.Count() ? cells[i] : 0; }

    // Appends to cells, so cells must be empty on entry; otherwise the positions in cells and
    // items no longer agree.
    void MakeCells() {
        for (uint32_t i = 0; i < items.Count(); ++i) {
            // The child id is the cell number plus kInvBagCellBase, which OnNotifyChild subtracts
            // again. The frame has to be in cells before RefreshCell, which finds it there.
            ArrayPush(&cells, FrCreate(frame, 0, i + kInvBagCellBase, InvSlotProc, 0, nullptr));
            RefreshCell(i);
        }
    }

    void DestroyCells() {
        for (const HFrame c : cells)
            if (c)
                FrDestroy(c);
        // Dropping the handles makes Cell answer 0 until MakeCells has run again, so no message
        // goes to a destroyed frame.
        ArrayTruncate(&cells, 0);
    }

    // Sends the cell its item and its flags. The frame check bounds i by cells, not by items, so
    // callers pass an index taken from items.
    void RefreshCell(uint32_t i) {
        const HFrame c = Cell(i);
        if (!c)
            return;
        const uint32_t item = items[i];
        FrSendMsg(c, kInvSlotMsgItem, item, nullptr);
        FrSendMsg(c, kInvSlotMsgFlags, Marked(item) ? kCellFlagsMarked : kCellFlags, nullptr);
    }

    void RefreshAll() {
        for (uint32_t i = 0; i < items.Count(); ++i)
            RefreshCell(i);
    }

    // The cell holding the item, or -1.
    int32_t CellOf(uint32_t item) const {
        // Without this test an id of 0 would match the first empty cell.
        if (!item)
            return -1;
        for (uint32_t i = 0; i < items.Count(); ++i)
            if (items[i] == item)
                return int32_t(i);
        return -1;
    }

    // Sets highlights and never clears one, which suits freshly made cells. Offered items that lie
    // in another bag give -1 from CellOf and are passed over.
    void MarkOffered() {
        uint32_t money = 0, count = 0;
        const TradeItem *offered = nullptr;
        TrdCliGetMyOffer(&money, &count, &offered);
        for (uint32_t k = 0; offered && k < count; ++k)
            if (const int32_t at = CellOf(offered[k].itemId); at >= 0)
                FrSendMsg(Cell(uint32_t(at)), kInvSlotMsgHighlight, 1, nullptr);
    }

    // Bags from 5 on get neither title nor key here. A carried bag without a container, or with a
    // name that is not encoded text, keeps the title it had.
    void RefreshTitle() {
        if (bag >= kCarriedBags)
            return;
        const uint32_t container = ItCliBagGetItemId(bag);
        const char16_t *name = container ? ItCliItemGetName(container, kNameFlags, 0) : nullptr;
        if (name && TextIsEncoded(name))
            FrSetNonclientText(frame, name);
        uint32_t at = 0, key = 0;
        const char16_t *keyName = nullptr;
        // The actions follow the bag index: bag 2 looks for a key bound to 178 + 2 = 180, and the
        // first one found is shown.
        if (FrKeyFindNext(kActionFirstBag + bag, &at, &key))
            keyName = ConstKeyGetName(key);
        // Without a key the key text stays as it was: the title has none.
        if (keyName)
            FrSetNonclientKeyText(frame, keyName);
    }

    void OnDraw(const FrDrawParams &p) override {
        // Joined grids go without a border, since a frame around each bag would cut the common
        // grid apart.
        if (!FrTestStyle(frame, kInvBagJoined))
            InvBagDrawBorder(frame, p);
    }

    // The slots of the carried bags in front of this one; from it a joined grid knows in which
    // column to go on. With 20 and 5 slots in bags 0 and 1, bag 2 gets 25.
    uint32_t CellsBefore() const {
        uint32_t n = 0;
        for (uint32_t b = 0; b < bag && b < kCarriedBags; ++b)
            n += ItCliBagGetSlotCount(b);
        return n;
    }

    // Worked out anew for every measure and arrange, so a changed width, or a changed size of an
    // earlier bag, needs no stored state to be updated. A grid that is not joined starts at column
    // 0.
    InvBagGrid Grid(float width) const {
        return InvBagGridFor(items.Count(), FrTestStyle(frame, kInvBagJoined) ? CellsBefore() : 0, width, StyleBits());
    }
    uint32_t StyleBits() const {
        return (FrTestStyle(frame, kInvBagWide) ? uint32_t(kInvBagWide) : 0u) |
               (FrTestStyle(frame, kInvBagJoined) ? uint32_t(kInvBagJoined) : 0u);
    }

    void OnMeasure(const FrMeasureRecord &m) override {
        if (m.desired)
            *m.desired = InvBagGridMeasure(Grid(m.width), StyleBits());
    }

    void OnArranged(const FrArrangedMsg &a) override {
        const InvBagGrid grid = Grid(a.clientWidth);
        for (uint32_t i = 0; i < items.Count(); ++i) {
            const HFrame c = Cell(i);
            if (!c)
                continue;
            // Points are lower-left corners with y growing upwards, hence the client height goes
            // in to count rows from the top.
            const FrPoint at = InvBagGridCell(grid, StyleBits(), a.clientHeight, i);
            const FrSize size{kCellWidth, kCellHeight};
            FrSetRect(c, &at, &size);
        }
    }

    // A cell index from a message, checked against the item array.
    bool InRange(uint32_t cell, const char *what) const {
        // The cell number comes from outside and may be out of date after a resize. A bad one is
        // logged and refused rather than used as an index.
        if (cell < items.Count())
            return true;
        LogPrintf(2, "InvBag: %s names cell %u of bag %u, which has %u; ignored", what, cell, bag, items.Count());
        return false;
    }

    void OnNotifyChild(FrNotifyRecord &n) override {
        // Children with ids below the base are not cells; subtracting the base from theirs would
        // wrap to a huge number.
        if (n.childId < kInvBagCellBase)
            return;
        const uint32_t cell = n.childId - kInvBagCellBase;
        // Has to come before the switch: Use reads items[cell] without a check of its own.
        if (!InRange(cell, "a notification"))
            return;
        switch (n.code) {
        case kInvNotifyBookEntry: {
            const uint32_t *entry = reinterpret_cast<const uint32_t *>(n.data);
            // The item may be gone by the time the notification arrives, so its existence is asked
            // first. The target is the very cell that was dropped on.
            if (entry && ItCliItemExists(entry[0]))
                ItCliRequestExtract(entry[0], entry[1], int32_t(bag), int32_t(cell));
            break;
        }
        case kInvNotifyDouble:
            Use(cell);
            break;
        case kInvNotifyPlace: {
            const InvSlotPlace *p = reinterpret_cast<const InvSlotPlace *>(n.data);
            if (p)
                Move(p->item, cell, p->split);
            break;
        }
        case kInvNotifyDragEnd:
            // Passed up without data: the parent learns that a drag ended, not which cell it came
            // from.
            FrNotifyParent(frame, kInvBagNotifyDragEnd, 0, nullptr);
            break;
        default:
            break;
        }
    }

    void Move(uint32_t item, uint32_t cell, uint32_t split) { InvPostMove(item, bag, cell, split); }

    // The start record lives on this stack frame, so its address is good for the duration of the
    // call only. A null texture is allowed and is what the salvage drag passes.
    void StartToolDrag(uint32_t cell, uint32_t kind, HGrTexture texture) {
        const InvSlotDragStart start{kind, texture};
        FrSendMsg(Cell(cell), kInvSlotMsgDragStart, UiWord<kInvSlotMsgDragStart>(&start), nullptr);
    }

    static HGrTexture Texture(uint32_t file) { return GrTextureCreateFromFile(FileIdName(file).name, kCursorTextureFlags); }

    // The tests are ranked: the usable flag wins over an equippable type, and that over a
    // container. An item that fits none of them, or has no data, does nothing.
    void Use(uint32_t cell) {
        const uint32_t item = items[cell];
        const ItCliItemData *data = ItCliItemGetData(item);
        if (!data)
            return;
        if (data->flags & kFlagUsable) {
            UseByType(cell, item, data);
        } else if (ItCliItemIsTypeUsable(item)) {
            // One agent id goes into both messages, so the agent announced as shown is also the
            // one that gets the item.
            uint32_t agent = ChCliGetControlledAgentId();
            FrPostUi<UI_MSG_INVENTORY_SHOWN_AGENT>(&agent);
            const uint32_t w[2] = {item, agent};
            FrPostUi<UI_MSG_ITEM_EQUIP>(w);
        } else if (data->holdKind == kTypeContainer) {
            // A container that already serves as a bag has no place to go.
            uint32_t position = kInvNoBag, used = 0;
            // position starts as kInvNoBag, so a container for which nothing is filled in counts
            // as not serving as a bag. The request then passes -1 instead of a place.
            ItCliItemGetBagInfo(item, &position, &used);
            if (position == kInvNoBag)
                ItCliRequestEquipBag(item, uint32_t(-1));
        }
    }

    // Upgrades, dyes, type 21 and most kits start a drag that still needs a target; the types in
    // kTypesUsed are requested at once; other types do nothing, even with the usable flag set.
    void UseByType(uint32_t cell, uint32_t item, const ItCliItemData *data) {
        switch (data->holdKind) {
        case kTypeUpgrade:
            WithTexture(cell, kInvDragUpgrade, kCursorUpgrade, nullptr);
            return;
        case kTypeDye: {
            ColorShift shift{};
            // The tint depends on the dye and the item's flags together. A dye without a colour
            // keeps the texture as loaded, and shift is then not passed on.
            const bool tinted = !ConstItemColorIsNone(data->dye, data->flags);
            if (tinted)
                ConstItemColorGet(data->dye, data->flags, 0, &shift);
            WithTexture(cell, kInvDragDye, kCursorDye, tinted ? &shift : nullptr);
            UiPlaySound(FileIdName(kSoundDye).name, 0);
            return;
        }
        case kTypeTwentyOne:
            // Shares the dye's cursor, but without tint or sound.
            WithTexture(cell, kInvDragOther, kCursorDye, nullptr);
            return;
        case kTypeKit:
            UseKit(cell, item);
            return;
        default:
            for (const uint32_t t : kTypesUsed)
                if (t == data->holdKind) {
                    ItCliRequestItem132(item);
                    return;
                }
            return;
        }
    }

    // The kit kind picks the drag. Cases that break go on to the kit sound at the end, while 7 and
    // 10 return before it because they start no drag. Kind 2, for example, starts a salvage drag
    // without a texture and then plays the sound.
    void UseKit(uint32_t cell, uint32_t item) {
        const uint32_t kitKind = ItCliItemGetModifier606(item);
        switch (kitKind) {
        case 1:
            WithTexture(cell, kInvDragKit, kCursorKit, nullptr);
            break;
        case 2:
        case 3:
        case 6:
            StartToolDrag(cell, kInvDragSalvage, nullptr);
            break;
        case 7:
            ItCliRequestItem132(item);
            return;
        case 10:
            // A kit without a kit kind: nothing to do with it.
            return;
        default:
            // Kit kinds not named above are still dragged as kits, with the upgrade cursor.
            WithTexture(cell, kInvDragKit, kCursorUpgrade, nullptr);
            break;
        }
        UiPlaySound(FileIdName(kSoundKit).name, 0);
    }

    // Owns the texture from loading to closing. The handle is closed right after the start
    // message, so a receiver that keeps the texture needs a reference of its own. A texture that
    // failed to load is not tinted, and the drag starts without it.
    void WithTexture(uint32_t cell, uint32_t kind, uint32_t file, const ColorShift *tint) {
        HGrTexture texture = Texture(file);
        if (texture && tint)
            GrTextureAdjustColors(texture, tint->brightness, tint->contrast, tint->hue, tint->saturation, tint->value);
        StartToolDrag(cell, kind, texture);
        HandleCloseClear(&texture);
    }

    // The inventory id is word 0 in these messages, but the bag's position varies, so the caller
    // names the word.
    bool Mine(const uint32_t *w, uint32_t at) const { return InvBagMessageIsFor(w, at, bag); }

    // Only the put command answers true. The broadcasts answer false even when this grid acted on
    // them.
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        switch (msg->id) {
        case kFrMsgKeyMapChanged:
            RefreshTitle();
            return false;
        // The sender names no cell, so the move goes out with 255 instead.
        case kInvBagMsgPut:
            if (const InvSlotPlace *p = UiArg<kInvBagMsgPut>(value))
                Move(p->item, kAnyCell, p->split);
            return true;
        case UI_MSG_ITEM_BAG_COMPACTED:
            // Items have moved between cells, so the whole list is read again, while the cells'
            // frames stay.
            if (Mine(UiArg<UI_MSG_ITEM_BAG_COMPACTED>(value), 1)) {
                Fetch();
                RefreshAll();
            }
            return false;
        // Either side of the swap may be this bag. The grid then destroys itself rather than
        // change its contents, and touches no member afterwards.
        case UI_MSG_ITEM_BAGS_SWAPPED:
            if (const uint32_t *w = UiArg<UI_MSG_ITEM_BAGS_SWAPPED>(value);
                w && w[0] == ItCliGetPlayerInventory() && (w[1] == bag || w[2] == bag))
                FrDestroy(frame);
            return false;
        case UI_MSG_ITEM_BAG_REMOVED:
            if (Mine(UiArg<UI_MSG_ITEM_BAG_REMOVED>(value), 1))
                FrDestroy(frame);
            return false;
        case UI_MSG_ITEM_BAG_RESIZED:
            if (Mine(UiArg<UI_MSG_ITEM_BAG_RESIZED>(value), 1)) {
                // The old frames go first, then the new size is read and cells are made for it.
                // New frames carry no highlight, so the trade offer is applied again before the
                // size is invalidated and the parent told.
                DestroyCells();
                Fetch();
                MakeCells();
                MarkOffered();
                FrInvalidateSize(frame);
                FrNotifyParent(frame, kInvBagNotifyResized, 0, nullptr);
            }
            return false;
        case UI_MSG_ITEM_PLACED:
        case UI_MSG_ITEM_REMOVED:
            if (const int32_t cell = InvBagTakeItemMessage(msg, value, bag, &items); cell >= 0)
                RefreshCell(uint32_t(cell));
            return false;
        case UI_MSG_TRADE_ITEM_OFFERED:
        case UI_MSG_TRADE_ITEM_WITHDRAWN: {
            const uint32_t *w = msg->id == UI_MSG_TRADE_ITEM_OFFERED ? UiArg<UI_MSG_TRADE_ITEM_OFFERED>(value)
                                                                     : UiArg<UI_MSG_TRADE_ITEM_WITHDRAWN>(value);
            // Trade messages carry the item in word 0 and no bag, so searching the cells is what
            // decides whether this grid is concerned.
            if (const int32_t at = w ? CellOf(w[0]) : -1; at >= 0)
                FrSendMsg(Cell(uint32_t(at)), kInvSlotMsgHighlight, msg->id == UI_MSG_TRADE_ITEM_OFFERED ? 1 : 0,
                          nullptr);
            return false;
        }
        case UI_MSG_ITEM_CHANGED:
            if (const uint32_t *w = UiArg<UI_MSG_ITEM_CHANGED>(value))
                if (const int32_t at = CellOf(w[0]); at >= 0)
                    RefreshCell(uint32_t(at));
            return false;
        case UI_MSG_PREF_FLAG:
            // The items are the same and only their look changes, so the cells are redrawn without
            // sending them anything.
            if (const uint32_t *w = UiArg<UI_MSG_PREF_FLAG>(value); w && w[0] == kPrefRarityColours)
                for (uint32_t i = 0; i < items.Count(); ++i)
                    if (const HFrame c = Cell(i))
                        FrInvalidateLayers(c, 0xFFFFFFFFu);
            return false;
        default:
            return false;
        }
    }
};

}  // namespace inv_bag

// Columns, starting column and the rows this bag begins itself. Joined with 7 columns and 25 cells
// before it, a bag of 10 starts at 25 % 7 = 4, puts 3 cells into the row already begun and needs 1
// row for the other 7.
InvBagGrid InvBagGridFor(uint32_t cells, uint32_t cellsBefore, float width, uint32_t style) {
    using namespace inv_bag;
    InvBagGrid g{kColumns, 0, 0};
    if (style & kInvBagWide) {
        // A width of 300 gives 7.3 and so 7 columns; anything that fits fewer than five still gets
        // five.
        const float fit = width / kColumnStep;
        g.columns = fit > float(kColumns) ? uint32_t(fit) : kColumns;
    }
    if (style & kInvBagJoined)
        g.start = cellsBefore % g.columns;
    // Signed, because the open row may have more room than the bag has cells: 1 cell from column 3
    // of 5 gives 1 - 2 = -1, which means no row of its own instead of a wrapped number.
    const int64_t left = g.start ? int64_t(cells) - int64_t(g.columns - g.start) : int64_t(cells);
    g.rows = left <= 0 ? 0 : uint32_t((left + g.columns - 1) / g.columns);
    return g;
}

// Five columns and four rows measure 211 by 206, or 211 by 200 when joined. Without rows of its
// own the grid keeps its width and is 1 high.
FrSize InvBagGridMeasure(const InvBagGrid &g, uint32_t style) {
    using namespace inv_bag;
    const float width = float(g.columns) * kColumnStep + 6;
    if (g.rows == 0)
        return {width, 1};
    return {width, float(g.rows) * kRowStep + ((style & kInvBagJoined) ? 0.0f : 6.0f)};
}

// In a plain grid of five columns and height 206, cell 7 stands in row 1, column 2: top is 4 + 50
// = 54 and the corner is {4 + 82, 206 - 54 - 48} = {86, 104}.
FrPoint InvBagGridCell(const InvBagGrid &g, uint32_t style, float clientHeight, uint32_t cell) {
    using namespace inv_bag;
    const float inset = (style & kInvBagJoined) ? (g.start ? 0.0f : 2.0f) : 4.0f;
    const uint32_t place = g.start + cell;
    // When the bag goes on in a row begun earlier, its first cells get row -1 and so stand above
    // the client's top edge. With start 3 and height 50, cell 0 lies at y = 50 + 50 - 48 = 52.
    const float row = float(place / g.columns) - (g.start ? 1.0f : 0.0f);
    const float top = inset + row * kRowStep;
    return {kLeft + kColumnStep * float(place % g.columns), clientHeight - top - kCellHeight};
}

void InvBagDrawBorder(HFrame frame, const FrDrawParams &p) {
    using namespace inv_bag;
    // A draw that does not ask for the border's layer adds nothing.
    if (!(p.layers & (1u << kBorderLayer)))
        return;
    const FrQuadRect rect{0, 0, p.width, p.height};
    FrAddNineGridThirds(frame, &rect, FileIdName(kBorderFile).name, &kBorderSize, 7, 0, kBorderLayer, nullptr);
}

void InvBagFetch(uint32_t bag, CArray<uint32_t> *items) {
    // A failed read leaves an empty list, so loops over the items do nothing and index checks
    // refuse every cell.
    if (!ItCliBagGetItems(bag, items))
        items->count = 0;
}

// The null test comes first, so callers can pass a message's argument unchecked.
bool InvBagMessageIsFor(const uint32_t *w, uint32_t at, uint32_t bag) {
    return w && w[0] == ItCliGetPlayerInventory() && w[at] == bag;
}

// Applies a placed or removed message to items and returns the changed cell, or -1 when the
// message is for another bag or inventory or names a cell out of range. The words are inventory,
// item, bag and cell. The caller still has to refresh the cell.
int32_t InvBagTakeItemMessage(const FrameMsg *msg, uintptr_t value, uint32_t bag, CArray<uint32_t> *items) {
    const bool placed = msg->id == UI_MSG_ITEM_PLACED;
    const uint32_t *w = placed ? UiArg<UI_MSG_ITEM_PLACED>(value) : UiArg<UI_MSG_ITEM_REMOVED>(value);
    if (!InvBagMessageIsFor(w, 2, bag))
        return -1;
    // Guards the write below: the cell number comes from the message, and the list may be empty
    // after a failed fetch.
    if (w[3] >= items->Count()) {
        LogPrintf(2, "InvBag: an item message names cell %u of bag %u, which has %u; ignored", w[3], bag,
                  items->Count());
        return -1;
    }
    (*items)[w[3]] = placed ? w[1] : 0;
    return int32_t(w[3]);
}

void InvPostMove(uint32_t item, uint32_t bag, uint32_t cell, uint32_t split) {
    // The split wish survives only for a stack of two or more; a single item moves whole, with
    // word 3 at 0.
    const uint32_t w[4] = {item, bag, cell, split && ItCliItemGetQuantity(item) >= 2 ? 1u : 0u};
    FrPostUi<UI_MSG_ITEM_MOVE>(w);
}

uintptr_t InvBagProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<inv_bag::CInvBag, InvBagProc>(msg, value, out);
}
