// The drag rules of the inventory slot: which drags a slot accepts and
// what a drop there means, over the item client's facts of the slot's item
// and the dragged one.
#include "Client/Char/ChCliQuery.h"
#include "Client/It/ItCliApi.h"
#include "Game/Items/InvApi.h"

namespace inv_slot_rules {

constexpr uint32_t kNoEquipSlot = 9;
// These mean "nothing there" and are not zero, so a zeroed InvItemFacts would read as an item with
// an upgrade and an extra.
constexpr uint32_t kNoExtra = 1498, kNoUpgrade = 46;
constexpr uint32_t kBagFour = 4;
constexpr uint32_t kTypeDye = 10, kTypeKit = 29;
constexpr uint32_t kFlagNoDye = 0x200;
constexpr uint32_t kFlagComponentRestricted = 0x4000000, kFlagTakesRestricted = 0x8000000;
constexpr uint32_t kFlagNoSalvage = 0x10000000, kFlagRare = 0x800000;
// Flag groups are tested with a plain AND, so one matching bit is enough. The 0x4000000 bit in
// here is the same bit as kFlagComponentRestricted.
constexpr uint32_t kFlagsSalvageable = 0x4110000, kFlagsMaterialsOnly = 0x420000;
constexpr uint32_t kFlagsNotFree = 0x100 | 0x1000;
constexpr uint32_t kKitKindFull = 3, kKitKindNotFree = 6;
constexpr uint32_t kUnsalvageableTypes[] = {3, 9, 18, kTypeKit, 31};

bool Salvageable(uint32_t type) {
    for (const uint32_t t : kUnsalvageableTypes)
        if (t == type)
            return false;
    return true;
}

// Salvage of the held item with the kit: 0 refused, else 11 or 12.
uint32_t SalvageAnswer(const InvItemFacts &held, const InvItemFacts &kit) {
    // One of these conditions is enough to refuse. An upgradeKind other than 46 refuses too, so
    // the item has to be free of it before the kit matters.
    if ((held.flags & kFlagNoSalvage) || !Salvageable(held.type) || held.upgradeKind != kNoUpgrade)
        return 0;
    // An item counts as free when it has an extra, the kit is not of kind 6 and neither 0x100 nor
    // 0x1000 is set.
    const bool free = held.extraId != kNoExtra && kit.kitKind != kKitKindNotFree && !(held.flags & kFlagsNotFree);
    // A free item passes both tests. An item that is not free must lack the rare flag and carry a
    // salvageable bit: with extraId 1498, flags 0x10000 pass but 0x810000 are refused.
    if (((held.flags & kFlagRare) && !free) || (!(held.flags & kFlagsSalvageable) && !free))
        return 0;
    if (kit.kitKind == kKitKindFull || (free && !(held.flags & kFlagsSalvageable) && !(held.flags & kFlagsMaterialsOnly)))
        return kInvAcceptSalvageMaterials;
    return kInvAcceptSalvage;
}

}  // namespace inv_slot_rules

// Item 0, or an item without data, gives facts with id 0, no bag and the two "none" values.
// InvSlotDragAnswer reads held.id == 0 as an empty slot.
InvItemFacts InvItemFactsOf(uint32_t item) {
    InvItemFacts f{};
    f.bagIndex = kInvNoBag;
    f.upgradeKind = inv_slot_rules::kNoUpgrade;
    f.extraId = inv_slot_rules::kNoExtra;
    const ItCliItemData *data = item ? ItCliItemGetData(item) : nullptr;
    if (!data)
        return f;
    f.id = item;
    f.type = data->holdKind;
    f.flags = data->flags;
    f.typeClass = ItCliItemGetTypeClass(item);
    f.usable = ItCliItemIsTypeUsable(item) ? 1 : 0;
    f.equipped = ItCliItemGetEquipSlot(item) != inv_slot_rules::kNoEquipSlot ? 1 : 0;
    ItCliItemGetBagInfo(item, &f.bagIndex, &f.bagUsed);
    f.upgradeKind = ItCliItemGetModifier603(item);
    f.kitKind = ItCliItemGetModifier606(item);
    f.extraId = ItCliItemGetExtraId(item);
    // The owner is checked for zero first, so an item in no inventory does not count as the
    // player's while the controlled agent id is zero as well.
    const uint32_t owner = ItCliItemGetInventory(item);
    f.playerOwned = owner && owner == ChCliGetControlledAgentId() ? 1 : 0;
    return f;
}

// The type class and the mask are bit sets and one shared bit is enough; a zero mask therefore
// lets nothing be equipped.
bool InvSlotMayEquip(const InvDragCase &c) {
    return (c.dragged.typeClass & c.acceptMask) && c.dragged.usable && !(c.flags & kInvSlotNoDrag);
}

// Code 0 means the drag is refused. The draggedOver field is filled just on the paths that weigh
// placing the dragged item or container in the slot, and stays 0 for the others.
InvDragAnswer InvSlotDragAnswer(const InvDragCase &c, uint32_t kind) {
    using namespace inv_slot_rules;
    InvDragAnswer a{0, 0};
    const InvItemFacts &held = c.held, &dragged = c.dragged;
    if (kind == kInvDragBookEntry) {
        a.code = held.id ? 0u : uint32_t(kInvAcceptPlace);
        return a;
    }
    // This leans on the numeric order of the drag kinds: values outside item to salvage, and those
    // between container and upgrade, are refused here. Renumbering the kinds changes what gets
    // through.
    if (kind < kInvDragItem || kind > kInvDragSalvage || (kind > kInvDragContainer && kind < kInvDragUpgrade))
        return a;
    // A container that fills a bag position answers first; what follows
    // may still overrule it.
    if (held.id && held.bagIndex != kInvNoBag)
        a.code = kInvAcceptBagPlace;
    const bool other = held.id && held.id != dragged.id;
    const bool bagFourRefuses = held.id && held.bagIndex == kBagFour && !dragged.usable;
    switch (kind) {
    case kInvDragItem:
        // Equipping is tried before placing, so a slot that allows both answers with equip and
        // leaves draggedOver at 0.
        if (InvSlotMayEquip(c)) {
            a.code = kInvAcceptEquip;
        } else if (c.flags & kInvSlotAcceptItem) {
            // Leaving here keeps the code set above: a bag dropped on its own bag position still
            // answers kInvAcceptBagPlace.
            if (dragged.id == held.id)
                break;
            if (held.id && (c.flags & kInvSlotRefuseEquipped) && dragged.equipped)
                break;
            a.draggedOver = dragged.id;
            // The explicit 0 matters, because it overrules the bag-place answer that an occupied
            // bag position has already set.
            a.code = bagFourRefuses ? 0u : uint32_t(kInvAcceptPlace);
        }
        break;
    case kInvDragContainer:
        if (dragged.id == held.id)
            break;
        if (((c.flags & kInvSlotAcceptEmptyBag) && dragged.bagUsed == 0) ||
            ((c.flags & kInvSlotAcceptFullBag) && dragged.bagUsed != 0)) {
            a.draggedOver = dragged.id;
            a.code = bagFourRefuses ? 0u : uint32_t(kInvAcceptPlace);
        }
        break;
    case kInvDragUpgrade:
        if (other && c.upgradeFits &&
            (!(dragged.flags & kFlagComponentRestricted) || (held.flags & kFlagTakesRestricted)))
            a.code = kInvAcceptUpgrade;
        break;
    case kInvDragDye:
        if (held.id && !(held.flags & kFlagNoDye) && held.type != kTypeDye && held.playerOwned)
            a.code = kInvAcceptDye;
        break;
    case kInvDragKit:
        if (other)
            a.code = kInvAcceptKit;
        break;
    case kInvDragSalvage:
        // A refusal from SalvageAnswer does not clear the code, so a held bag keeps its bag-place
        // answer.
        if (other)
            if (const uint32_t s = SalvageAnswer(held, dragged))
                a.code = s;
        break;
    default:
        break;
    }
    return a;
}

// The bits are tested in order and the first one set decides: 0x110000 gives 0, not 1.
uint32_t InvUpgradeMode(uint32_t componentFlags) {
    if (componentFlags & 0x10000)
        return 0;
    if (componentFlags & 0x100000)
        return 1;
    if (componentFlags & inv_slot_rules::kFlagComponentRestricted)
        return 2;
    return 3;
}

// Kind 15 with 0x100000 gives 144768. With both bits set the first sound wins; with neither bit,
// or a kind outside the table, the default is returned.
uint32_t InvUpgradeSound(uint32_t upgradeKind, uint32_t componentFlags) {
    struct Row {
        uint32_t kind, first, second;
    };
    static constexpr Row kRows[] = {
        {2, 144763, 144764},  {5, 144765, 144766},  {15, 144767, 144768}, {26, 144769, 144770},
        {27, 144771, 144772}, {32, 144771, 144772}, {35, 144770, 144770}, {36, 144770, 144770},
    };
    constexpr uint32_t kDefault = 144762;
    const bool first = componentFlags & 0x10000, second = componentFlags & 0x100000;
    if (!first && !second)
        return kDefault;
    for (const Row &r : kRows)
        if (r.kind == upgradeKind)
            return first ? r.first : r.second;
    return kDefault;
}
