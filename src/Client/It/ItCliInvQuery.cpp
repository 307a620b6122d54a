// The queries of inventories, bags, equipment, weapon sets and gold. Without
// the inventory asked about they answer 0 or none.
#include "Client/It/ItCliInt.h"

namespace {

// Answers read-only questions about the bags, equipment, gold and weapon sets that the item client
// context holds. The bag, gold, key and weapon set queries reach the player's inventory through
// the context's player pointer, while the agent queries look an inventory up by owner. Bag slots
// hold item pointers that may be null, so results pass on item ids, with 0 for an empty slot.
// Nothing here changes the inventories; only the caller's output is written.
const ItCliInventory *Player() {
    const ItCliContext *context = ItCliFindContext();
    return context ? context->player : nullptr;
}

// Folds three cases into null: no player inventory, an index past the bag table, and a table entry
// without a bag. The bag queries below need just one null test because of it.
const ItCliBag *PlayerBag(uint32_t bagIndex) {
    const ItCliInventory *inventory = Player();
    return inventory && bagIndex < kItCliBagSlots ? inventory->bags[bagIndex] : nullptr;
}

uint32_t IdOf(const ItCliItem *item) {
    return item ? item->id : 0;
}

// The inventory must not be null, but its equipment bag may be. The slot is checked against the
// bag's real slot count, which need not reach the slot asked for.
const ItCliItem *Equipped(const ItCliInventory *inventory, uint32_t slot) {
    const ItCliBag *equipment = inventory->equipment;
    return equipment && slot < equipment->slots.count ? equipment->slots.data[slot] : nullptr;
}

}  // namespace

uint32_t ItCliGetPlayerInventory() {
    const ItCliInventory *inventory = Player();
    return inventory ? inventory->owner : 0;
}

uint32_t ItCliGetGoldCharacter() {
    const ItCliInventory *inventory = Player();
    return inventory ? inventory->goldCharacter : 0;
}

uint32_t ItCliGetGoldStorage() {
    const ItCliInventory *inventory = Player();
    return inventory ? inventory->goldStorage : 0;
}

uint32_t ItCliGetStorageBagCount() {
    const ItCliInventory *inventory = Player();
    return inventory ? inventory->storageBagCount : 0;
}

uint32_t ItCliBagTypeIsCarried(uint32_t bagIndex) {
    return bagIndex < kItCliCarriedBags ? 1 : 0;
}

// The index is signed here, and a negative one answers 0 before the cast to unsigned.
uint32_t ItCliBagGetId(int32_t bagIndex) {
    const ItCliBag *bag = bagIndex < 0 ? nullptr : PlayerBag(uint32_t(bagIndex));
    return bag ? bag->bagId : 0;
}

uint32_t ItCliBagGetUsedSlots(uint32_t bagIndex) {
    const ItCliBag *bag = PlayerBag(bagIndex);
    return bag ? bag->usedSlots : 0;
}

uint32_t ItCliBagGetSlotCount(uint32_t bagIndex) {
    const ItCliBag *bag = PlayerBag(bagIndex);
    return bag ? bag->slots.count : 0;
}

uint32_t ItCliBagGetItemId(uint32_t bagIndex) {
    const ItCliBag *bag = PlayerBag(bagIndex);
    return bag ? IdOf(bag->container) : 0;
}

// The result keeps slot positions: entry s is the item in slot s, and 0 marks an empty slot. With
// items 7 and 9 in slots 0 and 2 of a three-slot bag the entries are 7, 0, 9 and the return is 3.
// Without a bag the array is left as it was, so go by the return value.
uint32_t ItCliBagGetItems(uint32_t bagIndex, CArray<uint32_t> *items) {
    const ItCliBag *bag = PlayerBag(bagIndex);
    if (!bag)
        return 0;
    const uint32_t n = bag->slots.count;
    ArrayGrow(items, n, n);
    for (uint32_t s = 0; s < n; ++s)
        items->data[s] = IdOf(bag->slots.data[s]);
    return n;
}

// Finds the next carried item with this key whose details are known, in bag and slot order.
// Passing each result back as afterItem walks all matches: with matches 12, 30 and 45, the calls
// with 0, 12, 30 and 45 answer 12, 30, 45 and 0. An afterItem that is in no carried bag also gives
// 0.
uint32_t ItCliInvFindByKey(uint32_t key, uint32_t afterItem) {
    const ItCliInventory *inventory = Player();
    if (!inventory)
        return 0;
    bool passed = afterItem == 0;
    for (const ItCliBag *bag : inventory->bags) {
        if (!bag || bag->kind != kItCliBagCarried)
            continue;
        for (uint32_t s = 0; s < bag->slots.count; ++s) {
            const ItCliItem *item = bag->slots.data[s];
            if (!item)
                continue;
            if (passed && item->key == key && (item->state & kItCliStateDetails))
                return item->id;
            // Tested after the match, so afterItem itself is never returned and the search resumes
            // with the slot behind it.
            if (item->id == afterItem)
                passed = true;
        }
    }
    return 0;
}

uint32_t ItCliGetActiveWeaponSet() {
    const ItCliInventory *inventory = Player();
    return inventory ? inventory->activeWeaponSet : 0;
}

uint32_t ItCliGetWeaponSet(uint32_t set, uint32_t ids[2]) {
    const ItCliInventory *inventory = Player();
    // Both ids are cleared first, so each early return leaves the caller with defined values.
    ids[0] = ids[1] = 0;
    if (!inventory || set >= kItCliWeaponSets)
        return 0;
    const ItemClient::WeaponSet &entry = inventory->weaponSets[set];
    ids[0] = IdOf(entry.main);
    // A two-handed main item takes the whole set: the answer is 1 and the second id stays 0,
    // whatever the off-hand entry holds.
    if (entry.main && (entry.main->data.flags & kItCliFlagTwoHanded))
        return 1;
    ids[1] = IdOf(entry.offHand);
    return 0;
}

uint32_t ItCliAgentGetEquippedItem(uint32_t owner, uint32_t slot, uint32_t *shown) {
    *shown = 0;
    const ItCliInventory *inventory = ItCliInvFind(owner);
    if (!inventory || slot >= kItCliEquipSlots)
        return 0;
    const ItCliItem *item = Equipped(inventory, slot);
    if (!item)
        return 0;
    *shown = ItCliInvItemShown(inventory, item);
    return item->id;
}

// Writes at most maximum ids, carried bags first and equipment last, so a small maximum cuts off
// the equipment first. The caller's array needs room for maximum entries.
void ItCliAgentGetItems(uint32_t owner, uint32_t maximum, uint32_t *ids, uint32_t *count) {
    *count = 0;
    const ItCliInventory *inventory = ItCliInvFind(owner);
    if (!inventory)
        return;
    auto take = [&](const ItCliBag *bag) {
        for (uint32_t s = 0; bag && s < bag->slots.count && *count < maximum; ++s)
            if (const ItCliItem *item = bag->slots.data[s])
                ids[(*count)++] = item->id;
    };
    for (const ItCliBag *bag : inventory->bags)
        if (bag && bag->kind == kItCliBagCarried)
            take(bag);
    take(inventory->equipment);
}

// Counts by the same selection as ItCliAgentGetItems, so the result is the maximum that lets that
// call return everything, provided the inventory does not change in between.
uint32_t ItCliAgentCountItems(uint32_t owner) {
    const ItCliInventory *inventory = ItCliInvFind(owner);
    if (!inventory)
        return 0;
    uint32_t count = 0;
    auto take = [&](const ItCliBag *bag) {
        for (uint32_t s = 0; bag && s < bag->slots.count; ++s)
            if (bag->slots.data[s])
                ++count;
    };
    for (const ItCliBag *bag : inventory->bags)
        if (bag && bag->kind == kItCliBagCarried)
            take(bag);
    take(inventory->equipment);
    return count;
}
