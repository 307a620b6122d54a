// Inventories and bags: the state changes the item messages run, with the
// UI messages that report them. A message that names a missing owner, bag
// or item, or an index or slot out of range, is logged and dropped before
// anything changes.
#include <memory>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/LogRate.h"
#include "Client/It/ItCliInt.h"

namespace {

constexpr const char *kBagTag = "CBag";

// Returns 0 so that a handler can log and fail in one statement. The file and line logged are this
// function's own, so the operation and the text must tell the reader which check refused the
// message.
uint32_t Dropped(const char *operation, const char *what, uint32_t value) {
    LogRateLimited(2, __FILE__, __LINE__, "%s: %s %u, dropped", operation, what, value);
    return 0;
}

ItCliInventory *FindInventory(const ItCliContext *context, uint32_t owner) {
    return HashFindDword(&context->inventories, &ItCliInventory::owner, owner);
}

// The owner's inventory; null after the log line when it has none.
ItCliInventory *OwnerInventory(const ItCliContext *context, const char *operation, uint32_t owner) {
    ItCliInventory *inventory = FindInventory(context, owner);
    if (!inventory)
        Dropped(operation, "no inventory for owner", owner);
    return inventory;
}

// Owner 0 stands for a bag that is out of any inventory. Such a bag can still hold items, so the
// reports built from this value can carry owner 0.
uint32_t OwnerOf(const ItCliBag *bag) {
    return bag->inventory ? bag->inventory->owner : 0;
}

// Searches the bags of all owners, as the table is shared. FreeBag leaves null holes in it, hence
// the test before the id is read.
ItCliBag *FindBag(const ItCliContext *context, uint32_t bagId) {
    for (uint32_t i = 0; i < context->bags.count; ++i) {
        ItCliBag *bag = context->bags.data[i];
        if (bag && bag->bagId == bagId)
            return bag;
    }
    return nullptr;
}

// The item an item id names, null for 0; *ok is 0 when a non-zero id names
// no item.
ItCliItem *ItemOrNone(uint32_t itemId, uint32_t *ok) {
    ItCliItem *item = itemId ? ItCliItemFind(itemId) : nullptr;
    *ok = itemId == 0 || item != nullptr;
    return item;
}

// Null for a missing equipment bag, a slot past its end and an empty slot alike, so callers can
// ask for hand 0 or 1 without checking the bag first.
ItCliItem *EquippedAt(const ItCliInventory *inventory, uint32_t slot) {
    const ItCliBag *equipment = inventory->equipment;
    return equipment && slot < equipment->slots.count ? equipment->slots.data[slot] : nullptr;
}

}  // namespace

// Tells whether a worn item is to be drawn, 1 or 0. It goes by the item's own slot number and
// placed bit and does not look at the bag, so it is meant for items in this inventory's equipment.
uint32_t ItCliInvItemShown(const ItCliInventory *inventory, const ItCliItem *item) {
    if (!(item->state & kItCliStatePlaced))
        return 0;
    // An override item takes the place of both hands, so it hides slot 0 here and slot 1 below.
    if (item->slot == 0)
        return inventory->overrideItem ? 0 : 1;
    if (item->slot == 1) {
        if (inventory->overrideItem)
            return 0;
        // A two-handed item in slot 0 hides the off hand. With such an item in slot 0 and a shield
        // in slot 1, the shield stays equipped but is reported with shown 0.
        const ItCliItem *main = EquippedAt(inventory, 0);
        return main && (main->data.flags & kItCliFlagTwoHanded) ? 0 : 1;
    }
    return 1;
}

namespace {

// Posts the equipped message again for a hand whose item has not moved but whose shown value may
// have changed. An empty hand posts nothing for itself.
void ReReportHand(const ItCliContext *context, const ItCliInventory *inventory, uint32_t hand) {
    if (const ItCliItem *item = EquippedAt(inventory, hand))
        ItCliPost(context, UI_MSG_ITEM_EQUIPPED, {inventory->owner, item->id, hand, ItCliInvItemShown(inventory, item)});
    // The override is reported after the hidden item of hand 0, so the last message for that hand
    // names the item that is shown.
    const ItCliItem *over = inventory->overrideItem;
    if (hand == 0 && over && over->data.holdKind == 6)
        ItCliPost(context, UI_MSG_ITEM_EQUIPPED, {inventory->owner, over->id, 0, 1});
}

void PostMask(const ItCliContext *context, const ItCliInventory *inventory, const ItCliItem *item) {
    ItCliPost(context, UI_MSG_ITEM_WEAPON_SET_MASK, {inventory->owner, item->id, item->weaponSets});
}

// Makes one weapon set hold the two given items, null for an empty position, and keeps each item's
// weaponSets mask in step. The caller must have checked that set is below kItCliWeaponSets, since
// it indexes the array and picks the bit.
void SetWeaponSet(const ItCliContext *context, ItCliInventory *inventory, uint32_t set, ItCliItem *main,
                  ItCliItem *offHand) {
    // Weapon sets are kept for own inventories alone. Callers need not test this themselves.
    if (inventory->notOwn)
        return;
    // One bit per set: set 2 is bit 4, so an item in sets 0 and 2 has the mask 5.
    const uint8_t bit = uint8_t(1u << set);
    ItemClient::WeaponSet &entry = inventory->weaponSets[set];
    ItCliItem **positions[2] = {&entry.main, &entry.offHand};
    ItCliItem *wanted[2] = {main, offHand};
    for (uint32_t p = 0; p < 2; ++p) {
        ItCliItem *old = *positions[p];
        // An unchanged position posts no mask. The set-changed message at the end is posted either
        // way.
        if (old == wanted[p])
            continue;
        if (old) {
            old->weaponSets &= uint8_t(~bit);
            PostMask(context, inventory, old);
        }
        if (wanted[p]) {
            wanted[p]->weaponSets |= bit;
            PostMask(context, inventory, wanted[p]);
        }
        *positions[p] = wanted[p];
    }
    ItCliPost(context, UI_MSG_ITEM_WEAPON_SET_CHANGED, {inventory->owner, set});
}

// The active set follows the hands of the player's equipment.
void FollowHands(const ItCliContext *context, ItCliBag *bag, uint32_t slot) {
    // Hands are slots 0 and 1 of the equipment bag, and a change elsewhere leaves the sets alone.
    // The call must come after the slot has been written, because both hands are read back from
    // the bag.
    ItCliInventory *inventory = bag->inventory;
    if (!inventory || inventory->equipment != bag || slot > 1)
        return;
    SetWeaponSet(context, inventory, inventory->activeWeaponSet, EquippedAt(inventory, 0), EquippedAt(inventory, 1));
}

// Clears an item out of each of the player's sets that its mask names. The table's equipSlot
// decides which position is emptied, 0 for main and 1 for the off hand; items for other slots are
// left as they are.
void DropFromWeaponSets(const ItCliContext *context, ItCliItem *item) {
    ItCliInventory *inventory = context->player;
    if (!inventory || item->weaponSets == 0)
        return;
    const uint32_t equipSlot = ItemTypeTable(item->data.holdKind).equipSlot;
    if (equipSlot > 1)
        return;
    // SetWeaponSet clears bits in item->weaponSets while the loop runs, so the loop works from a
    // copy. A mask of 5 visits sets 0 and 2.
    const uint32_t mask = item->weaponSets;
    for (uint32_t set = 0; set < kItCliWeaponSets; ++set) {
        if (!(mask & (1u << set)))
            continue;
        // The other position is passed back unchanged, so dropping a main item leaves the off hand
        // of that set in place.
        const ItemClient::WeaponSet current = inventory->weaponSets[set];
        if (equipSlot == 0)
            SetWeaponSet(context, inventory, set, nullptr, current.offHand);
        else
            SetWeaponSet(context, inventory, set, current.main, nullptr);
    }
}

// Puts an item in a slot and reports it. The slot must be in range and empty and the item must lie
// nowhere else: usedSlots goes up without a check, and an item already in the slot would be
// overwritten.
void Place(const ItCliContext *context, ItCliItem *item, ItCliBag *bag, uint32_t slot) {
    bag->slots[slot] = item;
    ++bag->usedSlots;
    // State and slot must be set before the report below, because ItCliInvItemShown reads both.
    item->state |= kItCliStatePlaced;
    item->location = bag;
    item->slot = uint8_t(slot);
    const uint32_t owner = OwnerOf(bag);
    if (bag->kind == kItCliBagEquipment) {
        ItCliPost(context, UI_MSG_ITEM_EQUIPPED,
                  {owner, item->id, slot, bag->inventory ? ItCliInvItemShown(bag->inventory, item) : 0});
        // A change in one hand can show or hide the other. Placing a two-handed item in slot 0
        // re-reports slot 1, now with shown 0.
        if (slot <= 1 && bag->inventory)
            ReReportHand(context, bag->inventory, 1 - slot);
    } else if (bag->kind != kItCliBagUnset) {
        ItCliPost(context, UI_MSG_ITEM_PLACED, {owner, item->id, bag->index, slot});
    }
    FollowHands(context, bag, slot);
}

// REQUIRES: the item lies in its location's slot.
void TakeOut(const ItCliContext *context, ItCliItem *item) {
    // Bag and slot are saved first: the item's own fields are cleared below, yet the messages
    // still have to name the old place.
    ItCliBag *bag = item->location;
    const uint32_t slot = item->slot;
    bag->slots[slot] = nullptr;
    --bag->usedSlots;
    item->state &= uint8_t(~kItCliStatePlaced);
    item->location = nullptr;
    item->slot = 0;
    const uint32_t owner = OwnerOf(bag);
    // An equipped item is reported twice, as unequipped here and as removed below. Items in other
    // bags get the second message alone.
    if (bag->kind == kItCliBagEquipment) {
        ItCliPost(context, UI_MSG_ITEM_UNEQUIPPED, {owner, item->id, slot});
        if (slot <= 1 && bag->inventory)
            ReReportHand(context, bag->inventory, 1 - slot);
    }
    ItCliPost(context, UI_MSG_ITEM_REMOVED, {owner, item->id, bag->index, slot});
    FollowHands(context, bag, slot);
}

// Location alone is not proof of a place, since it can outlast the slot entry, as after
// ItCliInvForgetPlace. The slot must also be in range and point back at the item. The placed bit
// is not consulted, so items in a bag that has left its inventory still count.
uint32_t LiesInItsSlot(const ItCliItem *item) {
    const ItCliBag *bag = item->location;
    return bag && item->slot < bag->slots.count && bag->slots.data[item->slot] == item;
}

// The bag leaves its inventory (0x151): its container no longer provides
// it, its items lose their placed bit (and their weapon sets), carried
// bags report their items and themselves removed.
void LeaveInventory(const ItCliContext *context, ItCliBag *bag) {
    // Must not be null: callers test InInventory first. The bag record itself stays in the table,
    // and its items keep their location and slot, until FreeBag runs.
    ItCliInventory *inventory = bag->inventory;
    // The container may provide another bag by now, so the link is cleared only if it still names
    // this one.
    if (bag->container && bag->container->providedBag == bag)
        bag->container->providedBag = nullptr;
    for (uint32_t s = 0; s < bag->slots.count; ++s) {
        if (ItCliItem *item = bag->slots.data[s]) {
            item->state &= uint8_t(~kItCliStatePlaced);
            DropFromWeaponSets(context, item);
        }
    }
    // The equipment bag sits in its own field, and the index it keeps for reports must not be used
    // to clear an entry of bags.
    if (inventory->equipment == bag)
        inventory->equipment = nullptr;
    else if (bag->index < kItCliBagSlots && inventory->bags[bag->index] == bag)
        inventory->bags[bag->index] = nullptr;
    // Mirrors the count taken in ItCliInvBagCreate, under the same condition on the index.
    if (bag->kind == kItCliBagStorage && bag->index < kItCliBagSlots)
        --inventory->storageBagCount;
    if (bag->kind == kItCliBagCarried) {
        for (uint32_t s = 0; s < bag->slots.count; ++s)
            if (const ItCliItem *item = bag->slots.data[s])
                ItCliPost(context, UI_MSG_ITEM_REMOVED, {inventory->owner, item->id, bag->index, s});
        ItCliPost(context, UI_MSG_ITEM_BAG_REMOVED, {inventory->owner, bag->index});
    }
    bag->inventory = nullptr;
}

// Asks for both directions of the link: the bag names the inventory and the inventory holds the
// bag at the bag's index. A removed bag fails the first half, so it cannot be taken out twice.
uint32_t InInventory(const ItCliInventory *inventory, const ItCliBag *bag) {
    return bag->inventory == inventory &&
           (inventory->equipment == bag || (bag->index < kItCliBagSlots && inventory->bags[bag->index] == bag));
}

// Frees a bag record and its table entry; nothing may point at it after.
void FreeBag(ItCliContext *context, ItCliBag *bag) {
    // Items are detached without any message, so a caller that wants removals reported runs
    // LeaveInventory first. The inventory's own pointer to the bag is not cleared here either.
    // Items and container are written to and must still exist.
    for (uint32_t s = 0; s < bag->slots.count; ++s) {
        if (ItCliItem *item = bag->slots.data[s]) {
            item->state &= uint8_t(~kItCliStatePlaced);
            item->location = nullptr;
            item->slot = 0;
        }
    }
    if (bag->container && bag->container->providedBag == bag)
        bag->container->providedBag = nullptr;
    // The entry becomes a hole and its position is kept for reuse. Closing the gap would shift
    // other bags and make their tablePosition wrong.
    context->bags[bag->tablePosition] = nullptr;
    ArrayPush(&context->freeBagPositions, bag->tablePosition);
    // The record was built by placement new in pool memory, so its destructor is called by hand
    // before the memory goes back.
    std::destroy_at(bag);
    PoolFree(&context->bagPool, bag);
}

// A bag record with a bag id replaced: the old one leaves its inventory
// first when the server has not taken it out.
void DiscardBag(ItCliContext *context, uint32_t bagId) {
    if (ItCliBag *old = FindBag(context, bagId)) {
        if (old->inventory && InInventory(old->inventory, old))
            LeaveInventory(context, old);
        FreeBag(context, old);
    }
}

// Builds a bag record, enters it in the table and links it with its container. It does not attach
// the bag to an inventory; the caller sets both directions of that link.
ItCliBag *NewBag(ItCliContext *context, uint32_t kind, uint32_t index, uint32_t bagId, uint32_t slotCount,
                 ItCliItem *container) {
    auto *bag = new (PoolAlloc(&context->bagPool, sizeof(ItCliBag), kBagTag)) ItCliBag{};
    bag->kind = kind;
    bag->index = index;
    bag->bagId = bagId;
    bag->container = container;
    ArraySetCount(&bag->slots, slotCount, 1);
    // Freed positions are used before the table grows. With five entries and position 2 free, the
    // new bag gets 2; with none free it gets 5.
    if (context->freeBagPositions.count) {
        bag->tablePosition = ArrayPop(&context->freeBagPositions);
        context->bags[bag->tablePosition] = bag;
    } else {
        bag->tablePosition = context->bags.count;
        ArrayPush(&context->bags, bag);
    }
    if (container) {
        // The container counts as placed while it provides a bag, although it need not lie in any
        // slot.
        container->providedBag = bag;
        container->state |= kItCliStatePlaced;
    }
    return bag;
}

void ReportBagAdded(const ItCliContext *context, const ItCliInventory *inventory, const ItCliBag *bag) {
    ItCliPost(context, UI_MSG_ITEM_BAG_ADDED,
              {inventory->owner, bag->index, bag->container ? bag->container->id : 0});
    for (uint32_t s = 0; s < bag->slots.count; ++s)
        if (const ItCliItem *item = bag->slots.data[s])
            ItCliPost(context, UI_MSG_ITEM_PLACED, {inventory->owner, item->id, bag->index, s});
}

// The checks every message naming an owner, an item and a bag slot shares.
struct Target {
    ItCliInventory *inventory;
    ItCliItem *item;
    ItCliBag *bag;
};
// Fills out step by step, so its fields may be used only when the result is 1. A slot in range may
// still be occupied; each caller decides whether that matters.
uint32_t FindTarget(const ItCliContext *context, const char *operation, uint32_t owner, uint32_t itemId,
                    uint32_t bagId, uint32_t slot, Target *out) {
    out->inventory = OwnerInventory(context, operation, owner);
    if (!out->inventory)
        return 0;
    out->item = ItCliItemFind(itemId);
    if (!out->item)
        return Dropped(operation, "no item", itemId);
    out->bag = FindBag(context, bagId);
    if (!out->bag)
        return Dropped(operation, "no bag", bagId);
    if (slot >= out->bag->slots.count)
        return Dropped(operation, "slot out of range", slot);
    return 1;
}

// Deletes the inventory and the template record it owns. Bags are not visited, so a caller that
// keeps one must clear its inventory pointer first.
void FreeInventory(ItCliContext *context, ItCliInventory *inventory) {
    HashRemove(&context->inventories, inventory);
    // DropFromWeaponSets reads this pointer later and would otherwise follow it into freed memory.
    if (context->player == inventory)
        context->player = nullptr;
    if (inventory->templateRecord)
        MemFree(inventory->templateRecord);
    delete inventory;
}

// The bag with the id, for a message of an owner with an inventory; null
// after the log line otherwise.
ItCliBag *OwnerBag(const ItCliContext *context, const char *operation, uint32_t owner, uint32_t bagId) {
    if (!OwnerInventory(context, operation, owner))
        return nullptr;
    ItCliBag *bag = FindBag(context, bagId);
    if (!bag)
        Dropped(operation, "no bag", bagId);
    return bag;
}

}  // namespace

// Copes with there being no context at all: the answer is then null, as for an unknown owner.
// Nothing is logged in either case.
ItCliInventory *ItCliInvFind(uint32_t owner) {
    const ItCliContext *context = ItCliFindContext();
    return context ? FindInventory(context, owner) : nullptr;
}

ItCliBag *ItCliInvFindBag(uint32_t bagId) {
    return FindBag(ItCliGetContext(), bagId);
}

// Turns a message's bag kind and index into the index the bag keeps. Two kinds have a fixed place
// whatever the message says: kItCliBagFive with index 0 gives 5. Unknown kinds give kItCliNoBag.
uint32_t ItCliBagIndexFor(uint32_t kind, uint32_t index) {
    switch (kind) {
    case kItCliBagCarried:
    case kItCliBagEquipment:  // kept for the reports; the bag sits in its own field
    case kItCliBagStorage:
        return index;
    case kItCliBagSix:
        return 6;
    case kItCliBagFive:
        return 5;
    default:
        return kItCliNoBag;
    }
}

uint32_t ItCliInvCreate(uint32_t owner, uint32_t notOwn) {
    ItCliContext *context = ItCliGetContext();
    if (FindInventory(context, owner))
        return Dropped("ItCliInvCreate", "owner already has an inventory", owner);
    auto *inventory = new ItCliInventory{};
    inventory->owner = owner;
    inventory->notOwn = notOwn ? 1 : 0;
    HashInsert(&context->inventories, inventory, HashDword(owner));
    // The own inventory becomes the player's, whose weapon sets DropFromWeaponSets edits. A later
    // own inventory would take over this pointer.
    if (!inventory->notOwn)
        context->player = inventory;
    return 1;
}

// Takes an inventory down without reporting bags or items. Links into it are cut first, because
// FreeInventory deletes the record at the end.
uint32_t ItCliInvRemove(uint32_t owner) {
    ItCliContext *context = ItCliGetContext();
    ItCliInventory *inventory = OwnerInventory(context, "ItCliInvRemove", owner);
    if (!inventory)
        return 0;
    // FreeBag leaves the inventory's pointer alone, so the loop takes each entry by reference and
    // clears it itself.
    for (ItCliBag *&bag : inventory->bags) {
        if (bag)
            FreeBag(context, bag);
        bag = nullptr;
    }
    for (ItemClient::WeaponSet &set : inventory->weaponSets) {
        // Items outlive the inventory, so their masks are reset here; no mask message is posted.
        for (ItCliItem *item : {set.main, set.offHand})
            if (item)
                item->weaponSets = 0;
        set = {};
    }
    // The equipment bag stays in the bag table until a bag message or the
    // reset removes it; it no longer belongs to an inventory.
    if (inventory->equipment)
        inventory->equipment->inventory = nullptr;
    FreeInventory(context, inventory);
    return 1;
}

uint32_t ItCliInvPlace(uint32_t owner, uint32_t itemId, uint32_t bagId, uint32_t slot) {
    const ItCliContext *context = ItCliGetContext();
    Target t;
    if (!FindTarget(context, "ItCliInvPlace", owner, itemId, bagId, slot, &t))
        return 0;
    if (t.bag->slots[slot])
        return Dropped("ItCliInvPlace", "slot taken", slot);
    // Placing is for items that lie nowhere. One that already has a location must go through
    // ItCliInvMove, which empties the old slot first.
    if (t.item->location)
        return Dropped("ItCliInvPlace", "item already in a bag", itemId);
    Place(context, t.item, t.bag, slot);
    if (t.item->data.flags & kItCliFlagComposite)
        ItCliFileTableQueueComposite(t.item);
    return 1;
}

uint32_t ItCliInvMove(uint32_t owner, uint32_t itemId, uint32_t bagId, uint32_t slot) {
    const ItCliContext *context = ItCliGetContext();
    Target t;
    if (!FindTarget(context, "ItCliInvMove", owner, itemId, bagId, slot, &t))
        return 0;
    // The item's own slot is not refused as taken: the item is then taken out and put back in the
    // same place, with the messages of both steps.
    if (t.bag->slots[slot] && t.bag->slots[slot] != t.item)
        return Dropped("ItCliInvMove", "slot taken", slot);
    // An item that lies in no slot is simply placed, so the slot count of an old bag is lowered
    // only when the item was really there.
    if (LiesInItsSlot(t.item))
        TakeOut(context, t.item);
    Place(context, t.item, t.bag, slot);
    // TakeOut updates at most the active set. An item in sets 0 and 2, moved from the hand while
    // set 0 is active, has lost set 0 by now and loses set 2 here.
    if (t.bag->kind == kItCliBagStorage)
        DropFromWeaponSets(context, t.item);
    return 1;
}

uint32_t ItCliInvTakeOut(uint32_t owner, uint32_t itemId) {
    const ItCliContext *context = ItCliGetContext();
    ItCliItem *item = ItCliItemFind(itemId);
    // An unknown item counts as already taken out: success, with no log line and before the owner
    // is checked.
    if (!item)
        return 1;
    if (!OwnerInventory(context, "ItCliInvTakeOut", owner))
        return 0;
    if (!LiesInItsSlot(item))
        return Dropped("ItCliInvTakeOut", "item in no bag", itemId);
    TakeOut(context, item);
    DropFromWeaponSets(context, item);
    return 1;
}

uint32_t ItCliInvSwapItems(uint32_t owner, uint32_t itemA, uint32_t itemB) {
    const ItCliContext *context = ItCliGetContext();
    if (!OwnerInventory(context, "ItCliInvSwapItems", owner))
        return 0;
    ItCliItem *a = ItCliItemFind(itemA);
    ItCliItem *b = ItCliItemFind(itemB);
    if (!a || !LiesInItsSlot(a))
        return Dropped("ItCliInvSwapItems", "item not placed", itemA);
    if (!b || !LiesInItsSlot(b))
        return Dropped("ItCliInvSwapItems", "item not placed", itemB);
    // Without this exit the second TakeOut would run on an item whose location the first has just
    // set to null.
    if (a == b)
        return 1;
    // TakeOut clears location and slot, so both places are noted before either item moves.
    ItCliBag *bagA = a->location;
    ItCliBag *bagB = b->location;
    const uint32_t slotA = a->slot;
    const uint32_t slotB = b->slot;
    // Each test looks at the bag the other item is about to enter: b goes to bagA and a to bagB.
    // An item that goes into storage leaves the weapon sets.
    if (bagA->kind == kItCliBagStorage)
        DropFromWeaponSets(context, b);
    if (bagB->kind == kItCliBagStorage)
        DropFromWeaponSets(context, a);
    // Both items come out before either goes in. Placing a while b still held the slot would
    // overwrite b's entry, and taking b out later would then erase a.
    TakeOut(context, a);
    TakeOut(context, b);
    Place(context, a, bagB, slotB);
    Place(context, b, bagA, slotA);
    return 1;
}

uint32_t ItCliInvBagCreate(uint32_t owner, uint32_t kind, uint32_t index, uint32_t bagId, uint32_t slotCount,
                           uint32_t containerId) {
    ItCliContext *context = ItCliGetContext();
    ItCliInventory *inventory = OwnerInventory(context, "ItCliInvBagCreate", owner);
    if (!inventory)
        return 0;
    uint32_t ok = 0;
    ItCliItem *container = ItemOrNone(containerId, &ok);
    if (!ok)
        return Dropped("ItCliInvBagCreate", "no container item", containerId);
    const uint32_t position = ItCliBagIndexFor(kind, index);
    // A bag with the same id may occupy the target, since it is about to be replaced. Any other
    // bag there refuses the message. These checks must all come before DiscardBag, which frees
    // this record.
    const ItCliBag *old = FindBag(context, bagId);
    if (kind == kItCliBagEquipment) {
        if (inventory->equipment && inventory->equipment != old)
            return Dropped("ItCliInvBagCreate", "owner already has equipment", owner);
    } else if (position < kItCliBagSlots && inventory->bags[position] && inventory->bags[position] != old) {
        return Dropped("ItCliInvBagCreate", "bag index taken", position);
    }
    DiscardBag(context, bagId);
    ItCliBag *bag = NewBag(context, kind, position, bagId, slotCount, container);
    if (kind == kItCliBagEquipment) {
        inventory->equipment = bag;
    } else if (position < kItCliBagSlots) {
        inventory->bags[position] = bag;
        if (kind == kItCliBagStorage)
            ++inventory->storageBagCount;
    }
    bag->inventory = inventory;
    // Bags of other kinds are created without a bag-added message.
    if (kind == kItCliBagCarried)
        ReportBagAdded(context, inventory, bag);
    return 1;
}

uint32_t ItCliInvBagEquip(uint32_t owner, uint32_t index, uint32_t bagId, uint32_t slotCount,
                          uint32_t containerId) {
    ItCliContext *context = ItCliGetContext();
    ItCliInventory *inventory = OwnerInventory(context, "ItCliInvBagEquip", owner);
    if (!inventory)
        return 0;
    // Narrower than the range of bags: only the bag-bar positions can take an equipped bag.
    if (index >= kItCliCarriedBags)
        return Dropped("ItCliInvBagEquip", "bag-bar index out of range", index);
    ItCliItem *container = ItCliItemFind(containerId);
    if (!container)
        return Dropped("ItCliInvBagEquip", "no container item", containerId);
    const ItCliBag *old = FindBag(context, bagId);
    if (inventory->bags[index] && inventory->bags[index] != old)
        return Dropped("ItCliInvBagEquip", "bag index taken", index);
    // Must come before NewBag: TakeOut clears the container's placed bit and NewBag sets it again.
    // In the other order the container would end up unplaced.
    if (LiesInItsSlot(container)) {
        TakeOut(context, container);
        DropFromWeaponSets(context, container);
    }
    DiscardBag(context, bagId);
    ItCliBag *bag = NewBag(context, kItCliBagCarried, index, bagId, slotCount, container);
    inventory->bags[index] = bag;
    bag->inventory = inventory;
    // The container now sits on the bag bar and in no slot, so LiesInItsSlot must be false for it.
    // ItCliInvBagUnequip refuses a container that still lies in one.
    container->location = nullptr;
    ReportBagAdded(context, inventory, bag);
    return 1;
}

uint32_t ItCliInvBagUnequip(uint32_t owner, uint32_t containerId, uint32_t bagId, uint32_t slot) {
    const ItCliContext *context = ItCliGetContext();
    Target t;
    if (!FindTarget(context, "ItCliInvBagUnequip", owner, containerId, bagId, slot, &t))
        return 0;
    ItCliBag *provided = t.item->providedBag;
    // The provided bag must sit on this owner's bag bar. This also guarantees the non-null
    // inventory that LeaveInventory relies on.
    if (!provided || provided->index >= kItCliCarriedBags || !InInventory(t.inventory, provided))
        return Dropped("ItCliInvBagUnequip", "item provides no carried bag", containerId);
    // The container cannot go into the very bag it provides, as that bag is about to leave the
    // inventory.
    if (t.bag == provided || t.bag->slots[slot] || LiesInItsSlot(t.item))
        return Dropped("ItCliInvBagUnequip", "target slot unusable", slot);
    // The bag and its items are reported gone before the container appears in its new slot. The
    // record is not freed here and keeps its items.
    LeaveInventory(context, provided);
    t.item->providedBag = nullptr;
    Place(context, t.item, t.bag, slot);
    return 1;
}

uint32_t ItCliInvBagRemove(uint32_t owner, uint32_t bagId) {
    const ItCliContext *context = ItCliGetContext();
    ItCliInventory *inventory = OwnerInventory(context, "ItCliInvBagRemove", owner);
    if (!inventory)
        return 0;
    ItCliBag *bag = FindBag(context, bagId);
    // Refuses another owner's bag as well as one already taken out. The record stays in the table
    // until a create or equip message reuses its id, or the reset frees it.
    if (!bag || !InInventory(inventory, bag))
        return Dropped("ItCliInvBagRemove", "no bag of the owner", bagId);
    LeaveInventory(context, bag);
    return 1;
}

uint32_t ItCliInvBagResize(uint32_t owner, uint32_t bagId, uint32_t slotCount) {
    const ItCliContext *context = ItCliGetContext();
    ItCliBag *bag = OwnerBag(context, "ItCliInvBagResize", owner, bagId);
    if (!bag)
        return 0;
    // Items in slots that go lose their place, reported like any removal,
    // so no window shows an item in a slot that no longer exists.
    for (uint32_t s = slotCount; s < bag->slots.count; ++s)
        if (ItCliItem *item = bag->slots.data[s])
            TakeOut(context, item);
    // TakeOut needs the old slots to exist, so the array is cut after the loop. Going from 10
    // slots to 6 first empties 6 to 9, then truncates; usedSlots is already right by then.
    if (slotCount < bag->slots.count)
        ArrayTruncate(&bag->slots, slotCount);
    else
        ArraySetCount(&bag->slots, slotCount, 1);
    ItCliPost(context, UI_MSG_ITEM_BAG_RESIZED, {OwnerOf(bag), bag->index, slotCount});
    return 1;
}

uint32_t ItCliInvBagCompact(uint32_t owner, uint32_t bagId) {
    const ItCliContext *context = ItCliGetContext();
    ItCliBag *bag = OwnerBag(context, "ItCliInvBagCompact", owner, bagId);
    if (!bag)
        return 0;
    // Moves items to the front in their old order. With items in slots 0, 2 and 4 they end in 0, 1
    // and 2. As next never passes s, no unread item is overwritten.
    uint32_t next = 0;
    for (uint32_t s = 0; s < bag->slots.count; ++s) {
        ItCliItem *item = bag->slots.data[s];
        if (!item)
            continue;
        // Cleared before the write below, so that an item already in the right slot, where next
        // equals s, is put back and not lost.
        bag->slots.data[s] = nullptr;
        bag->slots.data[next] = item;
        item->slot = uint8_t(next++);
    }
    // One message stands for all the moves; no item is reported singly.
    if (bag->kind == kItCliBagCarried)
        ItCliPost(context, UI_MSG_ITEM_BAG_COMPACTED, {OwnerOf(bag), bag->index});
    return 1;
}

uint32_t ItCliInvBagSwap(uint32_t owner, uint32_t a, uint32_t b) {
    if (a == b)
        return 1;
    const ItCliContext *context = ItCliGetContext();
    if (a >= kItCliCarriedBags || b >= kItCliCarriedBags)
        return Dropped("ItCliInvBagSwap", "bag-bar index out of range", a >= kItCliCarriedBags ? a : b);
    ItCliInventory *inventory = OwnerInventory(context, "ItCliInvBagSwap", owner);
    if (!inventory)
        return 0;
    // Index a must hold a bag, but b may be empty. Swapping 1 with an empty 3 just moves the bag
    // to 3 and leaves 1 null.
    if (!inventory->bags[a])
        return Dropped("ItCliInvBagSwap", "no bag at index", a);
    ItCliBag *bagA = inventory->bags[a];
    ItCliBag *bagB = inventory->bags[b];
    inventory->bags[a] = bagB;
    inventory->bags[b] = bagA;
    // The bag's own index must follow its position, since InInventory looks the bag up by it and
    // the item messages carry it.
    bagA->index = b;
    if (bagB)
        bagB->index = a;
    ItCliPost(context, UI_MSG_ITEM_BAGS_SWAPPED, {owner, a, b});
    return 1;
}

namespace {

// Shared by add and subtract; a non-zero storage picks the stored gold, 0 the character's. The
// message carries the new total and not the change: 100 plus 50 posts 150.
uint32_t ChangeGold(uint32_t owner, uint32_t storage, uint32_t amount, int32_t sign, const char *operation) {
    const ItCliContext *context = ItCliGetContext();
    ItCliInventory *inventory = OwnerInventory(context, operation, owner);
    if (!inventory)
        return 0;
    uint32_t &gold = storage ? inventory->goldStorage : inventory->goldCharacter;
    gold = sign > 0 ? gold + amount : gold - amount;
    ItCliPost(context, storage ? UI_MSG_ITEM_GOLD_STORAGE : UI_MSG_ITEM_GOLD_CHARACTER, {owner, gold});
    return 1;
}

}  // namespace

uint32_t ItCliInvGoldAdd(uint32_t owner, uint32_t storage, uint32_t amount) {
    return ChangeGold(owner, storage, amount, 1, "ItCliInvGoldAdd");
}

uint32_t ItCliInvGoldSubtract(uint32_t owner, uint32_t storage, uint32_t amount) {
    return ChangeGold(owner, storage, amount, -1, "ItCliInvGoldSubtract");
}

uint32_t ItCliInvSetWeaponSet(uint32_t owner, uint32_t set, uint32_t mainId, uint32_t offHandId) {
    const ItCliContext *context = ItCliGetContext();
    ItCliInventory *inventory = OwnerInventory(context, "ItCliInvSetWeaponSet", owner);
    if (!inventory)
        return 0;
    if (set >= kItCliWeaponSets)
        return Dropped("ItCliInvSetWeaponSet", "weapon set out of range", set);
    // Id 0 empties a position, while an unknown id refuses the whole message. Both ids are
    // resolved before the set is touched, so a bad off hand cannot leave a half-changed set.
    uint32_t okMain = 0;
    uint32_t okOff = 0;
    ItCliItem *main = ItemOrNone(mainId, &okMain);
    ItCliItem *offHand = ItemOrNone(offHandId, &okOff);
    if (!okMain || !okOff)
        return Dropped("ItCliInvSetWeaponSet", "no item", okMain ? offHandId : mainId);
    SetWeaponSet(context, inventory, set, main, offHand);
    return 1;
}

uint32_t ItCliInvSelectWeaponSet(uint32_t owner, uint32_t set) {
    const ItCliContext *context = ItCliGetContext();
    ItCliInventory *inventory = OwnerInventory(context, "ItCliInvSelectWeaponSet", owner);
    if (!inventory)
        return 0;
    if (set >= kItCliWeaponSets)
        return Dropped("ItCliInvSelectWeaponSet", "weapon set out of range", set);
    if (inventory->notOwn || inventory->activeWeaponSet == set)
        return 1;
    // Moves no items. From here on FollowHands writes changes of the hands into this set, so a
    // hand change handled before the selection is recorded in the old one.
    inventory->activeWeaponSet = set;
    ItCliPost(context, UI_MSG_ITEM_WEAPON_SET_SELECTED, {owner, set});
    return 1;
}

uint32_t ItCliInvSetOverride(uint32_t owner, uint32_t itemId) {
    const ItCliContext *context = ItCliGetContext();
    ItCliInventory *inventory = OwnerInventory(context, "ItCliInvSetOverride", owner);
    if (!inventory)
        return 0;
    uint32_t ok = 0;
    ItCliItem *item = ItemOrNone(itemId, &ok);
    if (!ok)
        return Dropped("ItCliInvSetOverride", "no item", itemId);
    // Set before the two reports, which work out the shown value from it. A new override reports
    // the items in both hands with shown 0; clearing it with id 0 lets them show again.
    inventory->overrideItem = item;
    ReReportHand(context, inventory, 0);
    ReReportHand(context, inventory, 1);
    return 1;
}

// For callers that hold the item itself: no owner is needed, and an item in no slot is left alone.
// Weapon sets other than the active one keep the item.
void ItCliInvTakeOutItem(ItCliItem *item) {
    if (LiesInItsSlot(item))
        TakeOut(ItCliGetContext(), item);
}

// Empties the bag's side without a message. The item's own location, slot and state keep their old
// values, so the caller has to reset them if the item lives on.
void ItCliInvForgetPlace(ItCliItem *item) {
    if (!LiesInItsSlot(item))
        return;
    ItCliBag *bag = item->location;
    bag->slots[item->slot] = nullptr;
    --bag->usedSlots;
}

// Removes the pointers to an item from inventories and bags before the item goes away. The item
// must still be intact, since TakeOut reads its fields and posts its id.
void ItCliInvForgetItem(ItCliContext *context, ItCliItem *item) {
    if (LiesInItsSlot(item)) {
        ItCliBag *bag = item->location;
        if (bag->inventory)
            TakeOut(context, item);
        else
            ItCliInvForgetPlace(item);  // a bag out of any inventory: unreported
    }
    item->location = nullptr;
    item->providedBag = nullptr;
    // The override item can belong to any inventory, so all of them are searched. These entries
    // are cleared without messages.
    for (ItCliInventory *inventory = ListFirst(&context->inventories.all); inventory;
         inventory = ListNext(&context->inventories.all, inventory)) {
        if (inventory->overrideItem == item)
            inventory->overrideItem = nullptr;
        for (ItemClient::WeaponSet &set : inventory->weaponSets) {
            if (set.main == item)
                set.main = nullptr;
            if (set.offHand == item)
                set.offHand = nullptr;
        }
    }
    for (uint32_t i = 0; i < context->bags.count; ++i) {
        ItCliBag *bag = context->bags.data[i];
        if (!bag)
            continue;
        // The bag lives on without a container; its later reports give container id 0.
        if (bag->container == item)
            bag->container = nullptr;
        // Catches slot entries that the item's own location and slot did not lead to.
        for (uint32_t s = 0; s < bag->slots.count; ++s) {
            if (bag->slots.data[s] == item) {
                bag->slots.data[s] = nullptr;
                --bag->usedSlots;
            }
        }
    }
}

void ItCliInvReleaseAll(ItCliContext *context) {
    // FreeInventory takes the entry out of the list, so the first one is a new one each time. The
    // bags' inventory pointers are stale after this, which is harmless because FreeBag does not
    // read them.
    while (ItCliInventory *inventory = ListFirst(&context->inventories.all))
        FreeInventory(context, inventory);
    for (uint32_t i = 0; i < context->bags.count; ++i)
        if (ItCliBag *bag = context->bags.data[i])
            FreeBag(context, bag);
    // The arrays go last: FreeBag still writes to the table and pushes each position on the free
    // list.
    ArrayDestroy(&context->bags);
    ArrayDestroy(&context->freeBagPositions);
}
