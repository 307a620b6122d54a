// The bag bar: the five carried bags' places with their keys, and the
// trash. A drop on a place equips, swaps or stores bags, or moves an item
// into that bag.
#include "Client/It/ItCliApi.h"
#include "Game/Ctl/GmItemApi.h"
#include "Game/Items/InvApi.h"
#include "Game/Items/InvInt.h"
#include "Ui/Controls/UiCtlInstance.h"

namespace inv_bags {

constexpr uint32_t kPlaceFlags = 0x7;
// The picture a place shows while its bag is not the open one; MarkOpen puts it back from here.
constexpr uint32_t kPictures[kInvBagPlaces] = {kInvPictureBag10, kInvPictureBag12, kInvPictureBag11,
                                               kInvPictureBag11, kInvPictureBag12};
// Four places have a key, the fifth none.
constexpr uint32_t kActionFirstBag = 178, kKeyedPlaces = 4;
constexpr uint32_t kAnyCell = 255;
constexpr uint32_t kTypeContainer = 3;
constexpr const char16_t *kPlaceNames[kInvBagPlaces] = {u"Slot1", u"Slot2", u"Slot3", u"Slot4", u"Slot5"};

// The form where no form file names it: the places in a row, the trash
// after them.
constexpr FrFormControlDef kForm[] = {
    {0, 4, 2, 39, 48, 2 | 8, 0, 0},   {1, 47, 2, 39, 48, 2 | 8, 0, 0},  {2, 90, 2, 39, 48, 2 | 8, 0, 0},
    {3, 133, 2, 39, 48, 2 | 8, 0, 0}, {4, 176, 2, 39, 48, 2 | 8, 0, 0}, {kInvBagsTrash, 222, 10, 32, 32, 4 | 8, 0, 0},
};
// The places advance by 43 and the last ends at 176 + 39 = 215; the trash ends at 222 + 32 = 254,
// which leaves 4 to the right edge.
constexpr FrSizeInt kFormSize{258, 52};

// Clicks and hovers go up to the parent, and the open picture changes only when the parent's
// kInvBagsMsgOpenBag comes back. Drops become requests; bags and the places follow once the item
// client reports the bag added, swapped or removed.
class CInvBags : public CUiCtl {
public:
    static constexpr const char *kProcName = "InvBags";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    // The container item at each place, 0 for none. Drop decides by it and a swap exchanges two of
    // its entries, so changes go through Show, which updates the place as well.
    uint32_t bags[kInvBagPlaces] = {};
    uint32_t open = kInvNoBag;

    void OnInitialize() {
        for (uint32_t p = 0; p < kInvBagPlaces; ++p) {
            const HFrame place = FrCreate(frame, 0, p, InvSlotProc, 0, kPlaceNames[p]);
            FrSendMsg(place, kInvSlotMsgPicture, kPictures[p], nullptr);
            FrSendMsg(place, kInvSlotMsgFlags, kPlaceFlags, nullptr);
            // Bags already carried bring no added message, so the first contents are asked for
            // here.
            Show(p, ItCliBagGetItemId(p));
        }
        FrCreate(frame, 0, kInvBagsTrash, InvTrashProc, 0, u"Trash");
        // The built-in form steps in when no form of that name can be set. Its control ids are the
        // child ids given above, so the two have to stay in step.
        if (!FrSetForm(frame, u"Inventory-Bags"))
            FrFormDefine(frame, u"Inventory-Bags", &kFormSize, std::size(kForm), kForm);
        RefreshKeys();
        for (const uint32_t code :
             {uint32_t(UI_MSG_ITEM_BAG_ADDED), uint32_t(UI_MSG_ITEM_BAGS_SWAPPED), uint32_t(UI_MSG_ITEM_BAG_REMOVED)})
            FrRegisterMsg(frame, code);
    }

    HFrame Place(uint32_t p) const { return FrGetChild(frame, int32_t(p)); }

    void Show(uint32_t p, uint32_t container) {
        bags[p] = container;
        FrSendMsg(Place(p), kInvSlotMsgItem, container, nullptr);
    }

    void RefreshKeys() {
        for (uint32_t p = 0; p < kInvBagPlaces; ++p) {
            uint32_t at = 0, key = 0;
            // The fifth place, or an action without a key, sends 0, which replaces a key shown
            // earlier.
            const uint32_t bound = p < kKeyedPlaces && FrKeyFindNext(kActionFirstBag + p, &at, &key) ? key : 0;
            FrSendMsg(Place(p), kInvSlotMsgKey, bound, nullptr);
        }
    }

    // An index that is no place matches none of them, so all show their closed pictures.
    void MarkOpen(uint32_t bag) {
        open = bag;
        for (uint32_t p = 0; p < kInvBagPlaces; ++p)
            FrSendMsg(Place(p), kInvSlotMsgPicture, p == bag ? uint32_t(kInvPictureOpenBag) : kPictures[p], nullptr);
    }

    void OnNotifyChild(FrNotifyRecord &n) override {
        const uint32_t p = n.childId;
        // Children that are not places, such as the trash, are left out here, which also keeps p
        // within bags.
        if (p >= kInvBagPlaces)
            return;
        switch (n.code) {
        case kInvNotifyClick:
            FrNotifyParent(frame, kInvBagsNotifyOpen, p, nullptr);
            break;
        case kInvNotifyHover:
            FrNotifyParent(frame, kInvBagsNotifyHoverOpen, p, nullptr);
            break;
        case kInvNotifyPlace:
            if (const InvSlotPlace *drop = reinterpret_cast<const InvSlotPlace *>(n.data))
                Drop(drop->item, p, drop->split);
            break;
        default:
            break;
        }
    }

    void Move(uint32_t item, uint32_t p, uint32_t split) { InvPostMove(item, p, kAnyCell, split); }

    // A container already worn swaps places, or is taken off into bag p if it is empty and p holds
    // a bag. One not worn goes into the bag at p, or is worn there when p is free. Other items go
    // into the bag.
    void Drop(uint32_t item, uint32_t p, uint32_t split) {
        const ItCliItemData *data = ItCliItemGetData(item);
        if (!data)
            return;
        if (data->holdKind == kTypeContainer) {
            uint32_t position = kInvNoBag, used = 0;
            ItCliItemGetBagInfo(item, &position, &used);
            if (position != kInvNoBag) {
                // used must be 0 for taking a bag off. A bag with contents is swapped instead, and
                // so is any worn bag dropped on a free place.
                if (used == 0 && bags[p])
                    ItCliRequestUnequipBag(item, p, kAnyCell);
                else
                    ItCliRequestSwapBags(int32_t(position), int32_t(p));
            } else if (bags[p]) {
                Move(item, p, split);
            } else {
                ItCliRequestEquipBag(item, p);
            }
            return;
        }
        if (ItCliItemGetEquipSlot(item) != 9) {
            // This way moves the whole quantity and ignores split; only items whose equip slot is
            // 9 take the split wish along.
            GmItemMoveToBag(item, ItCliItemGetQuantity(item), int32_t(p), kAnyCell);
            return;
        }
        Move(item, p, split);
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        switch (msg->id) {
        case kFrMsgKeyMapChanged:
            RefreshKeys();
            return false;
        case kInvBagsMsgOpenBag:
            MarkOpen(UiArg<kInvBagsMsgOpenBag>(value));
            return true;
        case UI_MSG_ITEM_BAG_ADDED:
            // Mine rejects a null argument before w[1] is read, and the range test keeps Show
            // inside bags.
            if (const uint32_t *w = UiArg<UI_MSG_ITEM_BAG_ADDED>(value); Mine(w) && w[1] < kInvBagPlaces)
                Show(w[1], w[2]);
            return false;
        case UI_MSG_ITEM_BAGS_SWAPPED:
            if (const uint32_t *w = UiArg<UI_MSG_ITEM_BAGS_SWAPPED>(value);
                Mine(w) && w[1] < kInvBagPlaces && w[2] < kInvBagPlaces) {
                // Both ids are read before the first Show, which overwrites one of them. With 70
                // at place 0 and none at 2, the result is 0 at place 0 and 70 at 2.
                const uint32_t a = bags[w[1]], b = bags[w[2]];
                Show(w[1], b);
                Show(w[2], a);
            }
            return false;
        case UI_MSG_ITEM_BAG_REMOVED:
            if (const uint32_t *w = UiArg<UI_MSG_ITEM_BAG_REMOVED>(value); Mine(w) && w[1] < kInvBagPlaces)
                Show(w[1], 0);
            return false;
        default:
            return false;
        }
    }

    // Compares the inventory only; the place numbers are left for the caller to check.
    static bool Mine(const uint32_t *w) { return w && w[0] == ItCliGetPlayerInventory(); }
};

}  // namespace inv_bags

uintptr_t InvBagsProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<inv_bags::CInvBags, InvBagsProc>(msg, value, out);
}
