// The plain queries of item records. An id that names no item, or a query
// that reads details before they are known, answers the query's "none".
#include "Base/rtl/ExeBase.h"
#include "Client/It/ItCliInt.h"
#include "Const/ConstApi.h"
#include "Text/TextApi.h"

namespace {

// Looks items up by id and reads single facts from their records, without changing them. Queries
// about general data or place use ItCliItemFind, while those about codes, keys and types mostly go
// through Known, which also requires the details. Code word queries pass their own default,
// returned alike for an unknown item and an absent code. The upgrade test combines the item-type
// table, the flags of both items and the upgrade's code words.
constexpr uint32_t kPvpUpgradeCount = 340;

// A record exists from its creation message on, but its codes are null until the details arrive.
// Going through here guarantees a terminated code list, which ItCliItemCanUpgrade walks without a
// null test.
const ItCliItem *Known(uint32_t itemId) {
    const ItCliItem *item = ItCliItemFind(itemId);
    return item && (item->state & kItCliStateDetails) ? item : nullptr;
}

uint32_t CodeA(uint32_t itemId, uint32_t code, uint32_t def) {
    const ItCliItem *item = Known(itemId);
    return item ? ItemCodeGetA(item->codes, code, def) : def;
}

uint32_t CodeAB(uint32_t itemId, uint32_t code, uint32_t def) {
    const ItCliItem *item = Known(itemId);
    return item ? ItemCodeGetAB(item->codes, code, def) : def;
}

uint32_t EquipSlotOfType(const ItCliItem *item) {
    return ItemTypeTable(item->data.holdKind).equipSlot;
}

// An item answers only the query that agrees with its key mark: a marked item fails
// ItCliItemGetKey and passes ItCliItemGetKeyMarked. The key is set to 0 on a mismatch, so use the
// return value to tell that from a real key of 0.
uint32_t KeyOf(uint32_t itemId, uint32_t *key, uint32_t marked) {
    const ItCliItem *item = Known(itemId);
    const bool match = item && ((item->data.flags & kItCliFlagKeyMarked) != 0) == (marked != 0);
    *key = match ? item->key : 0;
    return match ? 1 : 0;
}

// Kind test of an upgrade: the test bit its single kind bit selects, or -1.
int32_t UpgradeTestBit(uint32_t upgradeFlags, uint32_t targetType, uint32_t targetFlags) {
    // Only these three bits take part. With none of them set, or with two or more, no case below
    // matches and the answer is -1.
    const uint32_t kinds = upgradeFlags & (0x10000 | 0x100000 | 0x4000000);
    const uint32_t typeBits = ItemTypeTable(targetType).upgradeBits;
    switch (kinds) {
    case 0x4000000:
        return targetFlags & 0x8000000 ? 6 : -1;
    case 0x10000:
        // Refused when 0x4000 is set, or when 0x40 and 0x2 are both set without 0x400. So target
        // flags 0x42 give -1, while 0x442 and 0x2 give bit 7.
        return (targetFlags & 0x4000) || (targetFlags & 0x442) == 0x42 ? -1 : 7;
    case 0x100000:
        // A target type with 0x200 in its upgrade bits qualifies only if the target also has flag
        // 0x400; 0x8000 rules any target out.
        return (targetFlags & 0x8000) || ((typeBits & 0x200) && !(targetFlags & 0x400)) ? -1 : 8;
    default:
        return -1;
    }
}

// An equal value matches directly. Six values also act as groups, each tied to one bit of the
// target type's upgrade bits, and any other value matches only itself.
uint32_t TypeMatches(uint32_t value, uint32_t targetType) {
    if (value == targetType)
        return 1;
    int32_t bit;
    switch (value) {
    case 0: bit = 1; break;
    case 37: bit = 5; break;
    case 38: bit = 3; break;
    case 39: bit = 4; break;
    case 40: bit = 0; break;
    case 41: bit = 2; break;
    default: return 0;
    }
    // With upgrade bits 0x182, bits 1, 7 and 8 are set, so value 0 (bit 1) matches and value 40
    // (bit 0) does not.
    return (ItemTypeTable(targetType).upgradeBits >> bit) & 1;
}

// Shared by all calls of ItCliItemKindGetName, whose result points into it.
TextWords g_itCliNameText;

}  // namespace

uint32_t ItemTypeCanTake(uint32_t value, uint32_t itemType) {
    return TypeMatches(value, itemType);
}

// Two stages: the flags choose which bit to look at, then the target type's row decides whether it
// is set. A bit of -1 must be caught before the shift.
uint32_t ItemUpgradeKindTest(uint32_t upgradeFlags, uint32_t targetType, uint32_t targetFlags, uint32_t) {
    const int32_t bit = UpgradeTestBit(upgradeFlags, targetType, targetFlags);
    return bit >= 0 ? (ItemTypeTable(targetType).upgradeBits >> bit) & 1 : 0;
}

uint32_t ItCliItemExists(uint32_t itemId) {
    return ItCliItemFind(itemId) ? 1 : 0;
}

uint32_t ItCliItemGetQuantity(uint32_t itemId) {
    const ItCliItem *item = ItCliItemFind(itemId);
    return item ? item->quantity : 0;
}

// No extra id is kItCliNoExtraId and not 0, because 0 is an id that can be stored.
uint32_t ItCliItemGetExtraId(uint32_t itemId) {
    const ItCliItem *item = ItCliItemFind(itemId);
    return item ? item->extraId : kItCliNoExtraId;
}

uint32_t ItCliItemGetExtraByte(uint32_t itemId) {
    const ItCliItem *item = ItCliItemFind(itemId);
    return item && item->extraId != kItCliNoExtraId ? item->extraByte : 0;
}

uint32_t ItCliItemGetPairing(uint32_t itemId) {
    const ItCliItem *item = Known(itemId);
    return item ? item->pairing : 0;
}

// Answers 0 both for slot 0 and for an unknown item. ItCliItemGetEquipSlot can tell them apart,
// and it answers only for items that lie in an equipment bag.
uint32_t ItCliItemGetSlot(uint32_t itemId) {
    const ItCliItem *item = ItCliItemFind(itemId);
    return item ? item->slot : 0;
}

uint32_t ItCliItemGetWeaponSets(uint32_t itemId) {
    const ItCliItem *item = ItCliItemFind(itemId);
    return item ? item->weaponSets : 0;
}

uint32_t ItCliItemGetEquipSlot(uint32_t itemId) {
    const ItCliItem *item = ItCliItemFind(itemId);
    return item && item->location && item->location->kind == kItCliBagEquipment ? item->slot : kItCliNoEquipSlot;
}

uint32_t ItCliItemTestFlag4(uint32_t itemId) {
    const ItCliItem *item = ItCliItemFind(itemId);
    return item && (item->data.flags & 0x4) ? 1 : 0;
}

uint32_t ItCliItemGetFlagByte(uint32_t itemId) {
    const ItCliItem *item = ItCliItemFind(itemId);
    return item ? item->weaponSets : 0;
}

uint32_t ItCliItemTypeGetEquipSlot(uint32_t itemType) {
    return ItemTypeTable(itemType).equipSlot;
}

// Turns the equip slot into a single-bit mask, so slot 0 gives 1 and slot 2 gives 4. The test for
// no slot comes first, since that value must not become a bit.
uint32_t ItCliItemGetTypeClass(uint32_t itemId) {
    const ItCliItem *item = Known(itemId);
    const uint32_t slot = item ? EquipSlotOfType(item) : kItCliNoEquipSlot;
    return slot == kItCliNoEquipSlot ? 0 : 1u << slot;
}

uint32_t ItCliItemIsTypeUsable(uint32_t itemId) {
    const ItCliItem *item = Known(itemId);
    if (!item || (item->location && item->location->index == 6))
        return 0;
    return EquipSlotOfType(item) != kItCliNoEquipSlot && item->data.holdKind != 0 ? 1 : 0;
}

uint32_t ItCliItemGetTypeFlags(uint32_t itemId) {
    const ItCliItem *item = Known(itemId);
    return item ? ItemTypeTable(item->data.holdKind).typeFlags : 0;
}

// Needs no details, only the record. An unknown item counts as not plain.
uint32_t ItCliItemIsPlain(uint32_t itemId) {
    const ItCliItem *item = ItCliItemFind(itemId);
    return item && item->quantity <= 1 && !item->inscription && !(item->data.flags & kItCliFlagNotPlain) ? 1 : 0;
}

uint32_t ItCliItemHasInscription(uint32_t itemId) {
    const ItCliItem *item = Known(itemId);
    return item && item->inscription ? 1 : 0;
}

uint32_t ItCliItemIsPlaced(uint32_t itemId) {
    const ItCliItem *item = ItCliItemFind(itemId);
    return item && (item->state & kItCliStatePlaced) ? 1 : 0;
}

// Describes the bag that a container item provides, not the one it lies in; ItCliItemGetBagType
// answers the latter.
void ItCliItemGetBagInfo(uint32_t itemId, uint32_t *bagIndex, uint32_t *used) {
    const ItCliItem *item = ItCliItemFind(itemId);
    const bool provides = item && item->data.holdKind == kItCliTypeContainer && item->providedBag;
    *bagIndex = provides ? item->providedBag->index : kItCliNoBag;
    *used = provides ? item->providedBag->usedSlots : 0;
}

uint32_t ItCliItemGetBagType(uint32_t itemId) {
    const ItCliItem *item = ItCliItemFind(itemId);
    return item && item->location ? item->location->index : kItCliNoBag;
}

uint32_t ItCliItemGetInventory(uint32_t itemId) {
    const ItCliItem *item = ItCliItemFind(itemId);
    if (!item)
        return 0;
    // A container in use as a bag may have no location of its own, so its owner is then found
    // through the bag it provides.
    const ItCliBag *bag = item->location ? item->location : item->providedBag;
    return bag && bag->inventory ? bag->inventory->owner : 0;
}

uint32_t ItCliItemGetKey(uint32_t itemId, uint32_t *key) {
    return KeyOf(itemId, key, 0);
}

uint32_t ItCliItemGetKeyMarked(uint32_t itemId, uint32_t *key) {
    return KeyOf(itemId, key, 1);
}

// Only an upgrade item is asked for the code; any other type gives 46, the same answer as an
// upgrade without the word.
uint32_t ItCliItemGetModifier603(uint32_t itemId) {
    const ItCliItem *item = Known(itemId);
    return item && item->data.holdKind == kItCliTypeUpgrade ? ItemCodeGetA(item->codes, 603, 46) : 46;
}

uint32_t ItCliItemGetModifier590(uint32_t itemId, uint32_t *first) {
    ASSERTMSG(first, "ItCliApi: ItCliItemGetModifier590 without its out argument");
    *first = CodeAB(itemId, 590, 0);
    return CodeAB(itemId, 590, 14);
}

uint32_t ItCliItemGetModifier592(uint32_t itemId) {
    return CodeA(itemId, 592, 41);
}

uint32_t ItCliItemGetModifier606(uint32_t itemId) {
    return CodeA(itemId, 606, 10);
}

uint32_t ItCliItemGetModifier587(uint32_t itemId) {
    return CodeA(itemId, 587, 14);
}

uint32_t ItCliItemGetProfession(uint32_t itemId) {
    // The class word names the profession an item is made for; a class
    // outside the professions (14 is none) is an item for any of them.
    const uint32_t cls = CodeA(itemId, 587, 14);
    return cls <= kItCliLastProfession ? cls : 0;
}

// The default doubles as the not customized value, so an unknown item, a missing word and a word
// with that value all answer 0.
uint32_t ItCliItemIsCustomized(uint32_t itemId) {
    return CodeAB(itemId, kItCliCodeCustomized, kItCliNotCustomized) != kItCliNotCustomized ? 1 : 0;
}

uint32_t ItCliItemCanCustomize(uint32_t itemId) {
    const ItCliItem *item = Known(itemId);
    return item && item->quantity <= 1 && !ItCliItemIsCustomized(itemId) && !(ItCliItemGetFlagByte(itemId) & 0x80)
               ? 1
               : 0;
}

uint32_t ItCliItemGetModifier598(uint32_t itemId) {
    return CodeAB(itemId, 598, 0);
}

uint32_t ItCliItemGetModifier614(uint32_t itemId) {
    return CodeAB(itemId, 614, 0);
}

uint32_t ItCliItemGetModifier648(uint32_t itemId) {
    return CodeAB(itemId, 648, 0);
}

// Without a book the answer is 33, the value that QueueBookFiles also treats as none.
uint32_t ItCliItemGetBookId(uint32_t itemId) {
    return CodeAB(itemId, 647, 33);
}

// All four pointers are written in either case, null when there is no cell. Even with a return of
// 1 some may be null, as empty texts are stored that way. They belong to the page table and end
// when the cell is set again.
uint32_t ItCliItemGetBookPage(uint32_t itemId, uint32_t page, const char16_t *texts[4]) {
    const ItCliBookCell *cell = Known(itemId) ? ItCliBookPageFind(ItCliItemGetBookId(itemId), page) : nullptr;
    for (uint32_t i = 0; i < 4; ++i)
        texts[i] = cell ? cell->text[i] : nullptr;
    return cell ? 1 : 0;
}

uint32_t ItCliItemGetPvpIndex(uint32_t itemId) {
    const ItCliItem *item = Known(itemId);
    if (!item || !(item->data.flags & kItCliFlagPvp))
        return 0;
    const uint32_t index = ItemCodeGetAB(item->codes, 630, 0);
    // The range is tested before the lookup, so ConstGetPvpUpgrade is called only with indexes 0
    // to 339. An entry without a model file counts as none.
    return index < kPvpUpgradeCount && ConstGetPvpUpgrade(index)->modelFile != 0 ? index : 0;
}

// Both items need known details and the second must be an upgrade. The cheap tests of pairing and
// kind come first, and the upgrade's code words decide last.
uint32_t ItCliItemCanUpgrade(uint32_t targetId, uint32_t upgradeId) {
    const ItCliItem *target = Known(targetId);
    const ItCliItem *upgrade = Known(upgradeId);
    if (!target || !upgrade || upgrade->data.holdKind != kItCliTypeUpgrade)
        return 0;
    // An upgrade with kItCliPairingAny, the value given at creation, fits every target; otherwise
    // both pairings must be equal.
    if (upgrade->pairing != kItCliPairingAny && upgrade->pairing != target->pairing)
        return 0;
    const uint32_t targetType = target->data.holdKind;
    if (!ItemUpgradeKindTest(upgrade->data.flags, targetType, target->data.flags, 0))
        return 0;
    // An upgrade may carry several 603 words, and one whose argument A accepts the target type is
    // enough. An upgrade with no such word fits nothing.
    for (const uint32_t *w = upgrade->codes; (*w & kItCliCodeEnd) != kItCliCodeEnd; ++w)
        if (((*w >> 20) & 0x3ff) == 603 && ItemTypeCanTake((*w >> 8) & 0x3ff, targetType))
            return 1;
    return 0;
}

// The returned text lies in the shared buffer and is overwritten by the next call with a kind up
// to 40, so copy it if it has to last.
const char16_t *ItCliItemKindGetName(uint32_t kind) {
    if (kind > 40)
        return u"";
    // The buffer still holds the previous name, which has to be emptied before the new one is
    // encoded.
    ArrayTruncate(&g_itCliNameText, 0);
    TextEncodeValue(&g_itCliNameText, ConstGetItemType(kind)->nameId);
    TextEncodeFinish(&g_itCliNameText);
    return g_itCliNameText.data;
}

uint32_t ItCliHasPlayerInventory() {
    const ItCliContext *context = ItCliFindContext();
    return context && context->player ? 1 : 0;
}
