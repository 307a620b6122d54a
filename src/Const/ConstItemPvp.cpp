// The PvP item and upgrade tables, from which players make items for
// player-versus-player play, and the two rules read over them: whether an
// upgrade fits an item and which attribute rank an upgrade requires.
#include <array>

#include "Base/rtl/ExeBase.h"
#include "Const/ConstInt.h"

namespace {

// Expands two data files into constant tables indexed directly by item or upgrade id, and reads
// upgrade data against them. Each file is included twice: first to give every row its own modifier
// array, then to build rows that point into those arrays. Compile-time checks run over the rows
// before they are spread into full tables, where ids without a row get a copy of row 0. The
// getters return pointers into these tables, and the two rule functions work on the definitions so
// obtained.
constexpr uint32_t kModifierRequirement = 0x279;
constexpr uint32_t kModifierAttribute = 1;
constexpr uint32_t kSlotClassMax = 3;
constexpr uint32_t kSortKeyFirst = 10009;
constexpr uint32_t kDyeMax = 33;

// Each row's modifier words, behind a leading 0 so that an empty list still
// makes an array.
namespace item_mods {
// The row's id is pasted into the array name, so it has to be a plain number in the data file, and
// a repeated id fails to compile.
#define PVP_ITEM(item, model, name, type, slot, flags, kind, profession, sortKey, ...) \
    constexpr uint32_t m##item[] = {0, __VA_ARGS__};
#include "Const/data/PvpItem.inc"
#undef PVP_ITEM
}  // namespace item_mods
namespace upgrade_mods {
#define PVP_UPGRADE(upgrade, model, name, type, dye, profession, slot, flags, ...) \
    constexpr uint32_t m##upgrade[] = {0, __VA_ARGS__};
#include "Const/data/PvpUpgrade.inc"
#undef PVP_UPGRADE
}  // namespace upgrade_mods

// Gives the last two fields of a definition: the word count without the leading 0, and a pointer
// just past it. A row with no modifiers gets count 0 and a pointer that must not be read.
#define MODS(ns, row) static_cast<uint32_t>(sizeof ns::m##row / sizeof ns::m##row[0] - 1), ns::m##row + 1

struct ItemRow {
    uint32_t item;
    PvpItemDef def;
};
constexpr ItemRow kItemRows[] = {
#define PVP_ITEM(item, model, name, type, slot, flags, kind, profession, sortKey, ...) \
    {item, {model, name, type, slot, flags, kind, profession, sortKey, MODS(item_mods, item)}},
#include "Const/data/PvpItem.inc"
#undef PVP_ITEM
};
constexpr uint32_t kItemRowCount = sizeof kItemRows / sizeof kItemRows[0];

struct UpgradeRow {
    uint32_t upgrade;
    PvpUpgradeDef def;
};
constexpr UpgradeRow kUpgradeRows[] = {
#define PVP_UPGRADE(upgrade, model, name, type, dye, profession, slot, flags, ...) \
    {upgrade, {model, name, type, dye, profession, slot, flags, MODS(upgrade_mods, upgrade)}},
#include "Const/data/PvpUpgrade.inc"
#undef PVP_UPGRADE
};
constexpr uint32_t kUpgradeRowCount = sizeof kUpgradeRows / sizeof kUpgradeRows[0];
#undef MODS

// Row 0 is the empty entry, and every row not supplied is empty like it.
constexpr bool IsEmptyItem(const PvpItemDef &d) {
    return d.modelFile == 0 && d.nameId == kConstTextNone && d.itemType == kConstItemTypeNone &&
           d.modifierCount == 0;
}

// Strictly ascending ids rule out duplicates, so no row can overwrite another when kItems is
// filled. A nameId equal to kConstTextNone is allowed and means no name.
constexpr bool ItemRowsValid() {
    if (kItemRows[0].item != 0 || !IsEmptyItem(kItemRows[0].def))
        return false;
    for (uint32_t i = 1; i < kItemRowCount; ++i) {
        const ItemRow &r = kItemRows[i];
        const PvpItemDef &d = r.def;
        if (r.item <= kItemRows[i - 1].item || r.item >= kConstPvpItemCount || d.nameId > kConstTextNone ||
            d.itemType > kConstItemTypeNone || d.slotClass > kSlotClassMax || d.profession < 1 ||
            d.profession > kConstProfessionAny || d.sortKey < kSortKeyFirst)
            return false;
        // Compares each sort key with those of all earlier rows. Row 0 is left out because the
        // empty entry's key is not held to the rule.
        for (uint32_t j = 1; j < i; ++j)
            if (kItemRows[j].def.sortKey == d.sortKey)
                return false;
    }
    return true;
}
static_assert(ItemRowsValid(),
              "data/PvpItem.inc: row 0 empty, items ascending below 390, types 0..46, slot classes 0..3, "
              "professions 1..11, unique sort keys from 10009");

// Differs from the item check in that types start at 2, the dye has a range, and there is no sort
// key to compare.
constexpr bool UpgradeRowsValid() {
    const PvpUpgradeDef &empty = kUpgradeRows[0].def;
    if (kUpgradeRows[0].upgrade != 0 || empty.modelFile != 0 || empty.nameId != kConstTextNone ||
        empty.itemType != kConstItemTypeNone || empty.modifierCount != 0)
        return false;
    for (uint32_t i = 1; i < kUpgradeRowCount; ++i) {
        const UpgradeRow &r = kUpgradeRows[i];
        const PvpUpgradeDef &d = r.def;
        if (r.upgrade <= kUpgradeRows[i - 1].upgrade || r.upgrade >= kConstPvpUpgradeCount ||
            d.nameId > kConstTextNone || d.itemType < 2 || d.itemType > kConstItemTypeNone || d.dye > kDyeMax ||
            d.profession < 1 || d.profession > kConstProfessionAny || d.slotClass > kSlotClassMax)
            return false;
    }
    return true;
}
static_assert(UpgradeRowsValid(),
              "data/PvpUpgrade.inc: row 0 empty, upgrades ascending below 340, types 2..46, dyes 0..33, "
              "professions 1..11, slot classes 0..3");

// Every entry starts as a copy of row 0, since a zeroed entry would hold name id 0 and type 0
// instead of the values that mark it empty. Supplied rows then replace the entries at their own
// ids.
constexpr std::array<PvpItemDef, kConstPvpItemCount> kItems = [] {
    std::array<PvpItemDef, kConstPvpItemCount> t{};
    for (PvpItemDef &d : t)
        d = kItemRows[0].def;
    for (const ItemRow &r : kItemRows)
        t[r.item] = r.def;
    return t;
}();

// Filled the same way as kItems, with the empty upgrade as the default.
constexpr std::array<PvpUpgradeDef, kConstPvpUpgradeCount> kUpgrades = [] {
    std::array<PvpUpgradeDef, kConstPvpUpgradeCount> t{};
    for (PvpUpgradeDef &d : t)
        d = kUpgradeRows[0].def;
    for (const UpgradeRow &r : kUpgradeRows)
        t[r.upgrade] = r.def;
    return t;
}();

}  // namespace

// The row count includes the empty row 0, so a complete table reports equal numbers.
IConst::TableStatus IConstItemPvp::ItemStatus() {
    return {"PvP items", kItemRowCount, kConstPvpItemCount};
}

IConst::TableStatus IConstItemPvp::UpgradeStatus() {
    return {"PvP upgrades", kUpgradeRowCount, kConstPvpUpgradeCount};
}

// The result is never null: an id without a data row yields the empty entry. In test builds a row
// from TestPvpItem takes precedence.
const PvpItemDef *ConstGetPvpItem(uint32_t item) {
    ASSERT(item < kConstPvpItemCount);
#if VD_TEST_BUILD
    if (const PvpItemDef *row = IConst::TestPvpItem(item))
        return row;
#endif
    return &kItems[item];
}

const PvpUpgradeDef *ConstGetPvpUpgrade(uint32_t upgrade) {
    ASSERT(upgrade < kConstPvpUpgradeCount);
#if VD_TEST_BUILD
    if (const PvpUpgradeDef *row = IConst::TestPvpUpgrade(upgrade))
        return row;
#endif
    return &kUpgrades[upgrade];
}

uint32_t ConstPvpUpgradeFits(const PvpItemDef *item, const PvpUpgradeDef *upgrade) {
    ASSERT(item && upgrade);
    // Both classes are used as shift counts or bit positions, so they must stay within 0..3.
    ASSERT(item->slotClass <= kSlotClassMax && upgrade->slotClass <= kSlotClassMax);
    // An item's slot class is a bit number: the one class it accepts.
    const uint32_t accepted = 1u << item->slotClass;
    // Upgrade class 0 fits every item; any other class must equal the item's. Item class 2 gives
    // accepted = 4, so upgrade class 2 finds its bit set and class 1 does not. Item type and
    // profession are not compared here.
    return upgrade->slotClass == 0 || (accepted >> upgrade->slotClass & 1) ? 1 : 0;
}

// Returns 1 only when a requirement word is found. A result of 0 can still come with an attribute
// and rank, taken from the last attribute word; with neither kind of word they stay at
// kConstAttribCount and 0.
uint32_t ConstPvpUpgradeGetRequirement(const PvpUpgradeDef *upgrade, uint32_t *attribute, uint32_t *rank) {
    ASSERT(upgrade && attribute && rank);
    *attribute = kConstAttribCount;
    *rank = 0;
    // An empty entry has count 0, so its modifiers pointer is never read.
    for (uint32_t i = 0; i < upgrade->modifierCount; ++i) {
        const uint32_t word = upgrade->modifiers[i];
        const uint32_t id = ConstModifierId(word);
        if (id != kModifierRequirement && id != kModifierAttribute)
            continue;
        *attribute = ConstModifierValue1(word);
        *rank = ConstModifierValue2(word);
        // A requirement word ends the search and replaces what an earlier attribute word stored,
        // while an attribute word is only provisional and lets the search go on.
        if (id == kModifierRequirement)
            return 1;
    }
    return 0;
}
