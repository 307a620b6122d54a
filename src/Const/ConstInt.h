// Inside the constant tables: the entry points that take a table as an
// argument, so the rules can be tried on small fixture tables, and the
// build-time checks that every data file under data/ must pass.
#pragma once

#include <cstdint>

#include "Const/ConstApi.h"

namespace IConst {

#if VD_TEST_BUILD
// The supplied test row of an id (ConstTestRows.h), null when none: the
// tables' lookups give it before their data.
const SkillDef *TestSkill(uint32_t skill);
const MissionDef *TestMission(uint32_t map);
const WorldDef *TestWorld(uint32_t page);
// The supplied map list of a world-map page, null when none.
const uint32_t *TestWorldMaps(uint32_t page, uint32_t *count);
const StoreProduct *TestStoreItem(uint32_t product);
const CraftRecipe *TestRecipe(uint32_t recipe);
const ItemKindDef *TestItemKind(uint32_t kind);
const BookDef *TestBook(uint32_t book);
const PvpItemDef *TestPvpItem(uint32_t item);
const PvpUpgradeDef *TestPvpUpgrade(uint32_t upgrade);
#endif

// How much of a table's data is supplied.
struct TableStatus {
    const char *name;
    uint32_t supplied;
    uint32_t total;
};

// True when every id is below bound and none occurs twice; O(n).
template <uint32_t bound, typename Row, uint32_t n, typename IdOf>
constexpr bool IdsUniqueBelow(const Row (&rows)[n], uint32_t first, IdOf idOf) {
    bool seen[bound] = {};
    for (uint32_t i = first; i < n; ++i) {
        const uint32_t id = idOf(rows[i]);
        if (id >= bound || seen[id])
            return false;
        seen[id] = true;
    }
    return true;
}

// True when check(row, position) holds for every row.
template <typename Row, uint32_t n, typename Check>
constexpr bool EveryRow(const Row (&rows)[n], Check check) {
    for (uint32_t i = 0; i < n; ++i)
        if (!check(rows[i], i))
            return false;
    return true;
}

}  // namespace IConst

namespace IConstTxtEmb {
// The column (Language) that serves a code-page class and a user language.
uint32_t Column(uint32_t codePageKind, uint32_t language);
// The text of a message in a column. REQUIRES: id < 72, column < 11.
const char *Text(uint32_t id, uint32_t column);
IConst::TableStatus Status();
}  // namespace IConstTxtEmb

namespace IConstSkill {
// The bar-conflict rule over a table of count skills (ids index the table).
uint32_t BarConflicts(const SkillDef *table, uint32_t count, uint32_t skill, uint32_t targetSlot,
                      const uint32_t bar[8]);
IConst::TableStatus Status();
}  // namespace IConstSkill

namespace IConstSealedDeck {
struct List {
    const uint32_t *ids;
    uint32_t count;
};
// One profession's pools; fixed entries of 3422 are empty.
struct Pools {
    uint32_t fixed[2];
    List common;
    List groupA;
    List groupB;
    List elite;
};
// The deal's generator step: the next state after state (never 0).
uint32_t RandomStep(uint32_t state);
// The deal rules over pools[1..10] (pools[0] and pools[11] are not read).
void Build(const Pools *pools, CArray<uint32_t> *out, uint32_t seed, uint32_t kind, uint32_t profession,
           uint32_t elitesExcluded);
uint32_t Has(const Pools *pools, uint32_t skill, uint32_t seed, uint32_t profession, uint32_t elite);
IConst::TableStatus Status();
}  // namespace IConstSealedDeck

namespace IConstMission {
IConst::TableStatus Status();
IConst::TableStatus PageStatus();
}  // namespace IConstMission

namespace IConstWorldMap {
// One zoom level of one page: row-major entries, null where there is no image.
struct Grid {
    const char16_t *const *entries;
    uint32_t length;
    uint32_t columns;
    uint32_t rows;
};
// The entry of a cell. REQUIRES: the cell inside the grid, its index inside
// the entries.
const char16_t *Lookup(const Grid &grid, WorldMapCell cell);
IConst::TableStatus Status();
}  // namespace IConstWorldMap

namespace IConstEffect {
IConst::TableStatus Status();
}  // namespace IConstEffect

namespace IConstText {
// The files of rows 0..10 and 17.
IConst::TableStatus FileStatus();
// The secured ids.
IConst::TableStatus SecuredStatus();
}  // namespace IConstText

namespace IConstFont {
// The fonts whose typeface files are supplied.
IConst::TableStatus Status();
}  // namespace IConstFont

namespace IConstStore {
// The products whose rows are supplied (the groups are complete).
IConst::TableStatus Status();
}  // namespace IConstStore

namespace IConstItemPvp {
IConst::TableStatus ItemStatus();
IConst::TableStatus UpgradeStatus();
}  // namespace IConstItemPvp

namespace IConstCredits {
// The enumeration over a table of count entries sorted by category.
const CreditsEntry *Next(const CreditsEntry *table, uint32_t count, uint32_t category, uint32_t *cursor);
// The entries whose texts are all supplied.
IConst::TableStatus Status();
}  // namespace IConstCredits

namespace IConstRotation {
// The rotations at a whole minute since 2001-01-01 00:00 UTC.
uint32_t A(uint32_t minutes);
uint32_t B(uint32_t minutes);
}  // namespace IConstRotation

namespace IConstManifest {
// The ids supplied of a manifest. REQUIRES: manifest < 3.
IConst::TableStatus Status(uint32_t manifest);
IConst::TableStatus MusicStatus();
}  // namespace IConstManifest

namespace IConstItem {
IConst::TableStatus NamePartStatus();
IConst::TableStatus KindStatus();
IConst::TableStatus RecipeStatus();
IConst::TableStatus BookStatus();
IConst::TableStatus PreviewStatus();
IConst::TableStatus DyeStatus();
}  // namespace IConstItem

namespace IConstItemColor {
// Where the dye records come from: (dye 1..13, variant 0..49) -> record.
using DyeSource = const DyeRecord *(*)(uint32_t dye, uint32_t variant);
// ConstItemColorGet over the records of dyes.
void Get(DyeSource dyes, uint32_t value, uint32_t flags, uint32_t variant, ColorShift *out);
}  // namespace IConstItemColor

namespace IConstColorTable {
// Where one profession's records of a set start and how many there are.
struct Entry {
    uint32_t first;
    uint32_t count;
};
// A skin or hair colour table: records per variant, the directory of sets
// 0..3 by professions 0..10, and the flag words.
struct Table {
    const DyeRecord *records[2];
    const Entry (*directory)[kConstProfessionCount];
    const uint32_t *flags;
    uint32_t count;
};
const DyeRecord *Get(const Table &table, uint32_t set, uint32_t variant, uint32_t profession, uint32_t *count);
uint32_t Flag(const Table &table, uint32_t record);
}  // namespace IConstColorTable

namespace IConstChar {
IConst::TableStatus FactionStatus();
}
namespace IConstColorSkin {
IConst::TableStatus Status();
}
namespace IConstColorHair {
IConst::TableStatus Status();
}

namespace IConstCostume {
// The first row (from 1) of rows whose value at column equals key, reading
// each row's values at stride words apart; 0 when none.
uint32_t Find(const uint32_t *values, uint32_t rows, uint32_t stride, uint32_t column, uint32_t key);
IConst::TableStatus Status();
}  // namespace IConstCostume

namespace IConstComposite {
// One layout: the rectangles of its eight columns, column c owning
// rects[offsets[c] .. offsets[c + 1]).
struct Layout {
    const CompositeRect *rects;
    uint32_t offsets[kConstCompositeColumnCount + 1];
};
const CompositeRect *Rects(const Layout &layout, uint32_t column, uint32_t *count);
IConst::TableStatus Status();
}  // namespace IConstComposite
