// The player's own items on a vendor page: the carried gold, the bag
// selector and one section per item group (the equipped items, then bags 0
// to 4), each a heading over the group's entries. The page that owns the
// list chooses the entry procedure and a filter that hides what the vendor
// does not take; the list keeps one selected item across the sections and
// follows the inventory as items come and go.
#include "Base/rtl/ExeBase.h"
#include "Client/It/ItCliApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlSelect.h"
#include "Ui/Controls/UiCtlSharedApi.h"
#include "Ui/Controls/UiCtlSkinApi.h"
#include "Vendor/VendorInt.h"

namespace vn_inv {

// Mirrors the inventory in nested frame lists: an outer list holds a heading row and a list row
// per group, and each nested list holds entries whose child ids are item ids. OnInitialize builds
// the outer rows and Fill passes the current items to Add. After that, inventory messages lead to
// Add, Remove and Refilter, and the bag selector's notifications lead to ShowGroup. These may
// change the selection through Select or Reselect, which report it to the parent. Rows are created
// and looked up through VnInvRowId, so both uses must agree on its numbering.
constexpr uint32_t kSections[] = {kVnGroupEquipped, 0, 1, 2, 3, 4};
constexpr uint32_t kHeadingK = 0, kListK = 7;
constexpr uint32_t kHeadingStyle = 0xa4000;
constexpr uint32_t kGoldTextStyle = 0x10000, kGoldText = 1043;
constexpr uint32_t kGoldTextColor = 0xFFFFEAB8;  // 255, 234, 184, opaque
constexpr uint32_t kGoldInvStyle = 0xc000;
constexpr uint32_t kListStyle = 0x20000;
constexpr uint32_t kEquippedHeading = 1042, kEmptyHeading = 1041;
constexpr uint32_t kEquipSlots = 9;
constexpr uint32_t kNeverListedType = 6;
// The view's forwarded notification of a row's own.
constexpr uint32_t kListForwarded = 6;

// The numbers fit the 300 x 400 given to VnBindTemplate: the list ends at 8 + 284 = 292 and 72 +
// 320 = 392, which leaves a margin of 8 on both sides.
constexpr FrFormControlDef kInventoryForm[] = {
    {kVnInvBagSelect, 8, 8, 192, 32, 2 | 8, 0, 0},
    {kVnInvGoldText, 8, 44, 120, 24, 2 | 8, 0, 0},
    {kVnInvGoldInv, 132, 44, 160, 24, 2 | 4 | 8, 0, 0},
    {kVnInvList, 8, 72, 284, 320, 2 | 4 | 8 | 1, 0, 0},
};

// Next and Previous walk one ring in the order of kSections: equipped, 0, 1, 2, 3, 4 and back to
// equipped. Reselect relies on both following the same ring.
uint32_t Next(uint32_t group) {
    return group == kVnGroupEquipped ? 0 : group < 4 ? group + 1 : kVnGroupEquipped;
}
uint32_t Previous(uint32_t group) {
    return group == kVnGroupEquipped ? 4 : group == 0 ? kVnGroupEquipped : group - 1;
}
// The group of an item-list row id: 7 the equipped items, else bag n - 8.
bool GroupOfListRow(uint32_t rowId, uint32_t *group) {
    if (rowId == kListK) {
        *group = kVnGroupEquipped;
        return true;
    }
    // Undoes VnInvRowId for list rows: id 10 gives 10 - 7 - 1 = 2, which is bag 2. The heading ids
    // 0 to 5 match neither test, so a notification from a heading is dropped by the caller.
    if (rowId >= kListK + 1 && rowId < kListK + 1 + kVnCarriedBags) {
        *group = rowId - kListK - 1;
        return true;
    }
    return false;
}

class VnPlayerInventoryObj : public CCtl {
public:
    static constexpr const char *kProcName = "VnPlayerInventory";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    // The parameter is the address of a word that in turn holds the record's address, hence the
    // two steps. The filter and entry procedure are copied because they are needed for as long as
    // the list lives. The record itself is read only until OnInitialize has taken the selector
    // style from it and cleared m_init.
    void OnCreate(uintptr_t param) {
        const auto *word = reinterpret_cast<const uintptr_t *>(param);
        m_init = word ? reinterpret_cast<const VnInvInit *>(*word) : nullptr;
        ASSERTMSG(m_init, "VnPlayerInventory: no creation record");
        if (m_init) {
            filter = m_init->filter;
            filterValue = m_init->filterValue;
            entryProc = m_init->entryProc;
        }
    }

    // The order matters: the bag selector must exist before Shown can ask it, the outer rows
    // before Fill, because Add looks up the group's list by its row id, and the gold display
    // before the template is bound.
    void OnInitialize() {
        FrRegisterMsg(frame, UI_MSG_ITEM_PLACED);
        FrRegisterMsg(frame, UI_MSG_ITEM_EQUIPPED);
        FrRegisterMsg(frame, UI_MSG_ITEM_REMOVED);
        FrRegisterMsg(frame, UI_MSG_ITEM_UNEQUIPPED);
        FrRegisterMsg(frame, UI_MSG_ITEM_CHANGED);
        const HFrame goldText = FrCreate(frame, kGoldTextStyle, kVnInvGoldText, CtlTextProc,
                                         reinterpret_cast<uintptr_t>(TextEncodeId(kGoldText)), u"TxtGold");
        FrSendMsg(goldText, 74, reinterpret_cast<uintptr_t>(&kGoldTextColor), nullptr);
        VnShowGold(VnCreateGold(frame, kGoldInvStyle, kVnInvGoldInv, u"GoldInv"), ItCliGetGoldCharacter());
        FrRegisterMsg(frame, UI_MSG_ITEM_GOLD_CHARACTER);
        FrCreate(frame, m_init ? m_init->selectorStyle : 0, kVnInvBagSelect, VnBagSelect, 0, u"BagSelect");
        // The view's content is itself a frame list. It is the frame that Outer returns through
        // CtlViewGetContent and that holds the heading and list rows.
        const CtlViewChildDesc content{0, CtlFrameListProc, 0};
        const HFrame view =
            FrCreate(frame, kListStyle, kVnInvList, UiCtlViewProc, reinterpret_cast<uintptr_t>(&content), u"ListItems");
        FrPushProc(view, UiCtlPanelProc, 0);
        m_init = nullptr;
        const HFrame outer = Outer();
        // Each heading is added directly before its list, so the rows stand in the order in which
        // they are read.
        for (uint32_t g : kSections) {
            CtlFrameListAddRow(outer, kHeadingStyle, VnInvRowId(g, kHeadingK), UiCtlHeaderTextProc, 0);
            CtlFrameListAddRow(outer, 0, VnInvRowId(g, kListK), CtlFrameListProc, 0);
        }
        // Visibility is settled before Fill, because Add looks at the group's and the entry's
        // visibility when it picks the first selection.
        for (uint32_t g : kSections)
            ShowRows(g, Shown(g));
        Fill();
        VnBindTemplate(frame, u"VnPlayerInventory", {300, 400}, 4, kInventoryForm);
    }

    void OnNotifyChild(FrNotifyRecord &n) {
        if (n.childId == kVnInvBagSelect) {
            if (n.code == kVnBagNotifyShown)
                ShowGroup(uint32_t(n.data), true);
            else if (n.code == kVnBagNotifyHidden)
                ShowGroup(uint32_t(n.data), false);
            return;
        }
        if (n.childId != kVnInvList || n.code != kListForwarded)
            return;
        // The outer list forwards its item-list row's forward of an entry's.
        const auto *row = reinterpret_cast<const CtlFrameListNotify *>(n.data);
        uint32_t group = 0;
        if (!row || row->code != kListForwarded || !GroupOfListRow(row->childId, &group))
            return;
        // The row's child id gave the group. The inner record's child id is the item, because Add
        // uses the item id as the row id of the entry.
        const auto *entry = reinterpret_cast<const CtlFrameListNotify *>(row->data);
        if (!entry)
            return;
        // A single press changes the selection; a double press only tells the parent which item it
        // was and leaves the selection as it is.
        if (entry->code == kVnItemNotifyPressed)
            Select(int32_t(group), entry->childId);
        else if (entry->code == kVnItemNotifyDoublePressed)
            FrNotifyParent(frame, kVnInvNotifyActivated, entry->childId, nullptr);
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *out) {
        switch (msg->id) {
        case kVnInvMsgEntry:
        case kVnInvMsgVisible: {
            // Item ids reach here from the server's lists: 0 is no item.
            const uint32_t item = uint32_t(value);
            ASSERTMSG(out, "VnPlayerInventory: no answer word");
            if (!out)
                return true;
            // The lookup goes through the item's bag, so an item that is in none of the carried
            // bags answers 0 to both queries, as item 0 does.
            const HFrame entry = item ? CarriedEntry(item) : 0;
            if (msg->id == kVnInvMsgEntry)
                *static_cast<HFrame *>(out) = entry;
            else
                *static_cast<uint32_t *>(out) = entry && FrIsVisible(entry) ? 1 : 0;
            return true;
        }
        case UI_MSG_ITEM_PLACED:
        case UI_MSG_ITEM_REMOVED: {
            const uint32_t *r =
                msg->id == UI_MSG_ITEM_PLACED ? UiArg<UI_MSG_ITEM_PLACED>(value) : UiArg<UI_MSG_ITEM_REMOVED>(value);
            // The words are the inventory, the item and the bag. Other inventories are ignored,
            // and the bag number is checked against kVnCarriedBags before it is used to form a row
            // id.
            if (r && r[0] == ItCliGetPlayerInventory() && r[2] < kVnCarriedBags && ItCliBagTypeIsCarried(r[2])) {
                if (msg->id == UI_MSG_ITEM_PLACED)
                    Add(r[2], r[1]);
                else
                    Remove(r[2], r[1]);
            }
            return false;
        }
        case UI_MSG_ITEM_EQUIPPED:
        case UI_MSG_ITEM_UNEQUIPPED: {
            const uint32_t *r = msg->id == UI_MSG_ITEM_EQUIPPED ? UiArg<UI_MSG_ITEM_EQUIPPED>(value)
                                                                : UiArg<UI_MSG_ITEM_UNEQUIPPED>(value);
            if (r && r[0] == ItCliGetPlayerInventory()) {
                if (msg->id == UI_MSG_ITEM_EQUIPPED)
                    Add(kVnGroupEquipped, r[1]);
                else
                    Remove(kVnGroupEquipped, r[1]);
            }
            return false;
        }
        case UI_MSG_ITEM_CHANGED: {
            const uint32_t *r = UiArg<UI_MSG_ITEM_CHANGED>(value);
            // The filter may judge a changed item differently, so its entry is tested again
            // instead of being rebuilt.
            if (r && r[0])
                Refilter(r[0]);
            return false;
        }
        case UI_MSG_ITEM_GOLD_CHARACTER:
            VnShowGold(FrGetChild(frame, kVnInvGoldInv), ItCliGetGoldCharacter());
            return false;
        default:
            return false;
        }
    }

    VnInvFilter filter = nullptr;
    uintptr_t filterValue = 0;
    FrProc entryProc = nullptr;
    // -1 means that nothing is selected, and selectedItem is then 0. Select is the one place that
    // writes the pair, so the two stay consistent.
    int32_t selectedGroup = -1;
    uint32_t selectedItem = 0;

private:
    HFrame Outer() const { return CtlViewGetContent(FrGetChild(frame, kVnInvList)); }
    HFrame GroupList(uint32_t group) const { return FrGetChild(Outer(), VnInvRowId(group, kListK)); }
    HFrame Entry(uint32_t group, uint32_t item) const {
        const HFrame list = GroupList(group);
        return list ? FrGetChild(list, item) : 0;
    }
    // The selector holds the state of the groups and no copy is kept here, so an answer reflects
    // its state at the moment of the call.
    bool Shown(uint32_t group) const { return VnBagSelectIsShown(FrGetChild(frame, kVnInvBagSelect), group) != 0; }
    // A nonzero answer from the filter hides the item; without a filter nothing is hidden.
    bool Hidden(uint32_t item) const { return filter && filter(item, filterValue) != 0; }

    // The entry of an item in a carried bag, as the item client places it.
    HFrame CarriedEntry(uint32_t item) const {
        const uint32_t bag = ItCliItemGetBagType(item);
        return bag < kVnCarriedBags ? Entry(bag, item) : 0;
    }

    void ShowRows(uint32_t group, bool show) {
        const HFrame outer = Outer();
        CtlFrameListShowRow(outer, VnInvRowId(group, kHeadingK), show ? 1 : 0);
        CtlFrameListShowRow(outer, VnInvRowId(group, kListK), show ? 1 : 0);
    }

    // The headings are refreshed once the whole inventory is in.
    void Fill() {
        m_filling = true;
        const uint32_t owner = ItCliGetPlayerInventory();
        // Equipped items go in before the bags. As Add selects the first visible entry while
        // nothing is selected, an equipped item takes the selection ahead of bag items if its
        // group is shown.
        for (uint32_t slot = 0; slot < kEquipSlots; ++slot) {
            uint32_t shown = 0;
            if (const uint32_t item = ItCliAgentGetEquippedItem(owner, slot, &shown))
                Add(kVnGroupEquipped, item);
        }
        CArray<uint32_t> items;
        for (uint32_t bag = 0; bag < kVnCarriedBags; ++bag) {
            // One array serves all bags. Emptying it first keeps the items of the previous bag
            // from being added under this one.
            ArrayTruncate(&items, 0);
            ItCliBagGetItems(bag, &items);
            for (uint32_t item : items)
                if (item)
                    Add(bag, item);
        }
        m_filling = false;
        for (uint32_t g : kSections)
            RefreshHeading(g);
    }

    // Creates the entry for an item in a group's list. Item 0, items of the holdKind that is never
    // listed and a missing list are passed over, while an item without data is still listed. A
    // filtered item gets an entry too, only hidden, so that Refilter can show it later.
    void Add(uint32_t group, uint32_t item) {
        const ItCliItemData *data = ItCliItemGetData(item);
        if (!item || (data && data->holdKind == kNeverListedType))
            return;
        const HFrame list = GroupList(group);
        if (!list)
            return;
        // The item id is the row id and must be unique in the list, so an entry left from an
        // earlier placement is removed before the new one is added.
        if (FrGetChild(list, item))
            FrSendMsg(list, 72, item, nullptr);
        const uint32_t init[1] = {item};
        const HFrame entry = CtlFrameListAddRow(list, 0, item, entryProc, reinterpret_cast<uintptr_t>(init));
        if (!entry)
            return;
        if (Hidden(item))
            FrShow(entry, 0);
        else if (selectedGroup == int32_t(group) && selectedItem == item)
            FrSendMsg(entry, kVnItemMsgSelect, 0, nullptr);  // the replaced entry was the selected one
        if (!m_filling)
            RefreshHeading(group);
        if (selectedGroup < 0 && Shown(group) && FrIsVisible(entry))
            Select(int32_t(group), item);
        FrNotifyParent(frame, kVnInvNotifyAdded, item, nullptr);
    }

    void Remove(uint32_t group, uint32_t item) {
        const HFrame list = GroupList(group);
        if (!list || !FrGetChild(list, item))
            return;
        // The selection moves while the old row still exists, because Find searches from that
        // row's place in the list. The heading comes last, as it depends on the rows that remain.
        if (selectedGroup == int32_t(group) && selectedItem == item)
            Reselect();
        FrSendMsg(list, 72, item, nullptr);
        RefreshHeading(group);
    }

    void Refilter(uint32_t item) {
        const HFrame entry = CarriedEntry(item);
        if (!entry)
            return;
        const bool show = !Hidden(item);
        if (show == (FrIsVisible(entry) != 0))
            return;
        // The row changes before the heading does, because RefreshHeading looks for the first
        // shown row.
        CtlFrameListShowRow(GroupList(ItCliItemGetBagType(item)), item, show ? 1 : 0);
        RefreshHeading(ItCliItemGetBagType(item));
        // A hidden item is never the selected one.
        if (!show && selectedItem == item)
            Reselect();
    }

    // Shows the group's name alone if its list has a shown row, and otherwise the empty text with
    // the name nested in it. An entry hidden by the filter does not count, so a bag with only
    // filtered items reads as empty. Without a name the heading keeps its present text.
    void RefreshHeading(uint32_t group) {
        const HFrame heading = FrGetChild(Outer(), VnInvRowId(group, kHeadingK));
        if (!heading)
            return;
        const char16_t *name = nullptr;
        if (group == kVnGroupEquipped) {
            name = TextEncodeId(kEquippedHeading);
        } else if (const uint32_t bagItem = ItCliBagGetItemId(group)) {
            name = ItCliItemGetName(bagItem, 2, 0);
        }
        if (!name || !*name)
            return;
        HFrame first = 0;
        CtlFrameListGetShownRowRelative(GroupList(group), kCtlRowFirst, 0, &first, nullptr);
        CtlTextSetText(heading, first ? name : TextEncodeIdParams(kEmptyHeading, {{kTextParamFirstNested, name}}));
    }

    void ShowGroup(uint32_t group, bool show) {
        if (group != kVnGroupEquipped && group >= kVnCarriedBags)
            return;
        ShowRows(group, show);
        if (show) {
            RefreshHeading(group);
            // With nothing selected, the group that has just appeared may offer the first item to
            // select.
            if (selectedGroup < 0)
                Reselect();
        } else if (selectedGroup == int32_t(group)) {
            Reselect();
        }
    }

    // Moves the selection and tells the parent. Repeating the current selection does nothing, so
    // the parent hears only of changes. Group -1, or an item without an entry, clears the
    // selection and notifies with 0.
    void Select(int32_t group, uint32_t item) {
        if (group == selectedGroup && item == selectedItem)
            return;
        if (selectedGroup >= 0)
            if (const HFrame old = Entry(uint32_t(selectedGroup), selectedItem))
                FrSendMsg(old, kVnItemMsgDeselect, 0, nullptr);
        const HFrame entry = group >= 0 ? Entry(uint32_t(group), item) : 0;
        if (!entry) {
            selectedGroup = -1;
            selectedItem = 0;
            FrNotifyParent(frame, kVnInvNotifySelected, 0, nullptr);
            return;
        }
        selectedGroup = group;
        selectedItem = item;
        FrSendMsg(entry, kVnItemMsgSelect, 0, nullptr);
        // The parent receives the address of this local word and must read it during the
        // notification. The added and activated notifications differ, as they carry the item id
        // itself.
        uint32_t chosen = 0;
        VnItemQueryItem(entry, &chosen);
        FrNotifyParent(frame, kVnInvNotifySelected, reinterpret_cast<uintptr_t>(&chosen), nullptr);
    }

    // The first (or last) visible entry of a group's list after (before)
    // an item, or from its start (end) with item 0; 0 when none.
    uint32_t Find(uint32_t group, uint32_t from, bool forward) const {
        const HFrame list = GroupList(group);
        if (!list)
            return 0;
        uint32_t id = 0;
        const uint32_t mode = from ? (forward ? kCtlRowNext : kCtlRowPrevious) : (forward ? kCtlRowFirst : kCtlRowLast);
        CtlFrameListGetShownRowRelative(list, mode, from, nullptr, &id);
        return id;
    }

    // Picks the nearest shown item, first after the old one and then before it. With the selection
    // in bag 2, it tries the rest of bag 2, then 3 and 4, then bag 2 before the item, then 1, 0,
    // equipped, 4 and 3. Without an earlier selection the forward pass starts at the equipped
    // group and covers every group, so no backward pass is needed.
    void Reselect() {
        const bool had = selectedGroup >= 0;
        const uint32_t start = had ? uint32_t(selectedGroup) : kVnGroupEquipped;
        uint32_t group = start;
        uint32_t from = had ? selectedItem : 0;
        // Forward to the end of bag 4.
        for (;;) {
            if (Shown(group))
                if (const uint32_t item = Find(group, from, true)) {
                    Select(int32_t(group), item);
                    return;
                }
            if (group == 4)
                break;
            group = Next(group);
            // The old item marks a place only in its own list; every further group is searched
            // from its first entry, or from its last on the way back.
            from = 0;
        }
        if (had) {
            // Backward, around past the equipped group, to the start.
            group = start;
            from = selectedItem;
            for (;;) {
                if (Shown(group))
                    if (const uint32_t item = Find(group, from, false)) {
                        Select(int32_t(group), item);
                        return;
                    }
                group = Previous(group);
                from = 0;
                if (group == start)
                    break;
            }
        }
        Select(-1, 0);
    }

    const VnInvInit *m_init = nullptr;
    // Set while Fill runs, so that Add leaves the headings alone and each is computed once at the
    // end.
    bool m_filling = false;
};

}  // namespace vn_inv

// Headings use k = 0 and lists k = 7. The equipped group gets ids 0 and 7, and bag 2 gets 2 + 0 +
// 1 = 3 and 2 + 7 + 1 = 10. Headings thus take 0 to 5 and lists 7 to 12 without a clash.
uint32_t VnInvRowId(uint32_t group, uint32_t k) {
    return group == kVnGroupEquipped ? k : group + k + 1;
}

uintptr_t VnPlayerInventory(const FrameMsg *msg, uintptr_t value, void *out) {
    return CtlInstanceProc<vn_inv::VnPlayerInventoryObj>(msg, value, out);
}

// Returns 0 both when nothing is selected and when the frame has no instance of this class.
uint32_t VnPlayerInventoryGetSelected(HFrame list) {
    const vn_inv::VnPlayerInventoryObj *o = CtlInstanceOf<vn_inv::VnPlayerInventoryObj>(list);
    return o ? o->selectedItem : 0;
}
