// The test rows of the constant tables (ConstTestRows.h): one map of
// supplied rows per table, looked up by the tables' own lookups before
// their data.
#include "Const/ConstTestRows.h"

#if VD_TEST_BUILD
#include <map>
#include <vector>

#include "Base/rtl/Log.h"
#include "Const/ConstInt.h"

namespace {

// Holds rows that tests supply and answers the IConst::Test lookups from them. A supply call
// checks the id, copies the row into its table's map inside the one TestRows object that Rows()
// owns, and logs the substitution. Rows that point to a list (materials, pages, modifiers) get a
// copy of that list in a vector beside them, and their pointer is turned to the copy. Lookups
// return an address inside a map entry, or null when nothing was supplied, and
// ConstIsTestRowForTest recognises a row by that same address. Nothing here takes a lock, so
// supplying and clearing must not overlap with reading.
struct RecipeRow {
    CraftRecipe row;
    std::vector<CraftMaterial> materials;
};

struct BookRowCopy {
    BookDef row;
    std::vector<BookPage> pages;
};

template <typename Row>
struct ModifierRow {
    // Its modifiers pointer leads into the vector below, so the two belong together: a plain copy
    // of this struct would still point into the vector of the entry it was copied from.
    Row row;
    std::vector<uint32_t> modifiers;
};

// std::map keeps an entry at its address when others are added, so a row pointer handed out
// earlier survives further supplies for other ids.
struct TestRows {
    std::map<uint32_t, SkillDef> skills;
    std::map<uint32_t, MissionDef> missions;
    std::map<uint32_t, WorldDef> worlds;
    std::map<uint32_t, std::vector<uint32_t>> worldMaps;
    std::map<uint32_t, StoreProduct> products;
    std::map<uint32_t, RecipeRow> recipes;
    std::map<uint32_t, ItemKindDef> kinds;
    std::map<uint32_t, BookRowCopy> books;
    std::map<uint32_t, ModifierRow<PvpItemDef>> pvpItems;
    std::map<uint32_t, ModifierRow<PvpUpgradeDef>> pvpUpgrades;
};
TestRows &Rows() {
    // Built on the first call, so a supply made while other static objects are still being
    // constructed finds the maps ready.
    static TestRows rows;
    return rows;
}

// Null means that no row was supplied for the id, and the caller goes on to its own data, as
// ConstWorldGetRow does.
template <typename Row>
const Row *Find(const std::map<uint32_t, Row> &rows, uint32_t id) {
    const auto it = rows.find(id);
    return it == rows.end() ? nullptr : &it->second;
}

template <typename Row>
void Supply(std::map<uint32_t, Row> *rows, uint32_t id, const Row &row, uint32_t count, const char *table) {
    ASSERT(id < count);
    // Repeats the assertion as a plain test, so that an id equal to count or above leaves the map
    // untouched if ASSERT lets execution continue.
    if (id >= count)
        return;
    (*rows)[id] = row;
    LogPrintf(1, "Const: test data stands in for %s row %u", table, id);
}

// Compares addresses, not contents: a caller's own copy of a supplied row does not count as held.
template <typename Row>
bool Holds(const std::map<uint32_t, Row> &rows, const void *row) {
    for (const auto &[id, r] : rows)
        if (&r == row)
            return true;
    return false;
}

template <typename Row>
void SupplyModifiers(std::map<uint32_t, ModifierRow<Row>> *rows, uint32_t id, const Row &row, uint32_t count,
                     const char *table) {
    ASSERT(id < count);
    if (id >= count)
        return;
    ModifierRow<Row> &r = (*rows)[id];
    // A null list gives an empty range whatever the row's count says: null with a count of 3 is
    // stored as no modifiers, and the count is then taken from the vector.
    r.modifiers.assign(row.modifiers, row.modifiers + (row.modifiers ? row.modifierCount : 0));
    r.row = row;
    r.row.modifierCount = uint32_t(r.modifiers.size());
    // Must come after the row assignment, which brings in the supplier's pointer. It is set again
    // on a second supply too, because assign may have moved the vector's storage.
    r.row.modifiers = r.modifiers.empty() ? nullptr : r.modifiers.data();
    LogPrintf(1, "Const: test data stands in for %s row %u", table, id);
}

template <typename Row>
const Row *FindModifiers(const std::map<uint32_t, ModifierRow<Row>> &rows, uint32_t id) {
    const auto it = rows.find(id);
    return it == rows.end() ? nullptr : &it->second.row;
}

}  // namespace

void ConstSupplySkillForTest(uint32_t skill, const SkillDef &row) {
    Supply(&Rows().skills, skill, row, kConstSkillCount, "skill");
}

void ConstSupplyMissionForTest(uint32_t map, const MissionDef &row) {
    Supply(&Rows().missions, map, row, kConstMissionCount, "map");
}

void ConstSupplyWorldForTest(uint32_t page, const WorldDef &row) {
    Supply(&Rows().worlds, page, row, kConstWorldCount, "world-map page");
}

void ConstSupplyWorldMapsForTest(uint32_t page, const uint32_t *maps, uint32_t count) {
    // Bounded by the number of pages with image tiles, not by kConstWorldCount: a later page can
    // have a supplied WorldDef but no map list.
    ASSERT(page < kConstWorldMapPageCount);
    if (page >= kConstWorldMapPageCount)
        return;
    Rows().worldMaps[page].assign(maps, maps + (maps ? count : 0));
    LogPrintf(1, "Const: test data stands in for %s %u", "the map list of world-map page", page);
}

void ConstSupplyStoreItemForTest(uint32_t product, const StoreProduct &row) {
    Supply(&Rows().products, product, row, kConstStoreProductCount, "store product");
}

void ConstSupplyRecipeForTest(uint32_t recipe, const CraftRecipe &row) {
    ASSERT(recipe < kConstRecipeCount);
    if (recipe >= kConstRecipeCount)
        return;
    RecipeRow &r = Rows().recipes[recipe];
    r.materials.assign(row.materials, row.materials + (row.materials ? row.materialCount : 0));
    r.row = row;
    r.row.materialCount = uint32_t(r.materials.size());
    // With no materials this is whatever data() gives for an empty vector, so readers must go by
    // materialCount, which is 0 then.
    r.row.materials = r.materials.data();
    LogPrintf(1, "Const: test data stands in for %s row %u", "recipe", recipe);
}

void ConstSupplyBookForTest(uint32_t book, const BookDef &row) {
    ASSERT(book < kConstBookCount);
    if (book >= kConstBookCount)
        return;
    BookRowCopy &r = Rows().books[book];
    r.pages.assign(row.pages, row.pages + (row.pages ? row.pageCount : 0));
    // Copies the supplier's pointer and count along with the rest; the next two lines replace both
    // with those of the copied pages, so the supplier may free its array afterwards.
    r.row = row;
    r.row.pageCount = uint32_t(r.pages.size());
    r.row.pages = r.pages.empty() ? nullptr : r.pages.data();
    LogPrintf(1, "Const: test data stands in for %s row %u", "book", book);
}

void ConstSupplyItemKindForTest(uint32_t kind, const ItemKindDef &row) {
    Supply(&Rows().kinds, kind, row, kConstItemKindCount, "item kind");
}

void ConstSupplyPvpItemForTest(uint32_t item, const PvpItemDef &row) {
    SupplyModifiers(&Rows().pvpItems, item, row, kConstPvpItemCount, "PvP item");
}

void ConstSupplyPvpUpgradeForTest(uint32_t upgrade, const PvpUpgradeDef &row) {
    SupplyModifiers(&Rows().pvpUpgrades, upgrade, row, kConstPvpUpgradeCount, "PvP upgrade");
}

uint32_t ConstIsTestRowForTest(const void *row) {
    const TestRows &r = Rows();
    bool recipe = false;
    // In these four maps the row is a member of a larger entry, so Holds, which compares the
    // address of the whole map value, does not fit. The flag gathers the result for recipes,
    // books, PvP items and PvP upgrades alike.
    for (const auto &[id, entry] : r.recipes)
        recipe = recipe || &entry.row == row;
    for (const auto &[id, entry] : r.books)
        recipe = recipe || &entry.row == row;
    for (const auto &[id, entry] : r.pvpItems)
        recipe = recipe || &entry.row == row;
    for (const auto &[id, entry] : r.pvpUpgrades)
        recipe = recipe || &entry.row == row;
    // A null row gives 0. Map lists from TestWorldMaps are not looked for here.
    return row && (Holds(r.skills, row) || Holds(r.missions, row) || Holds(r.worlds, row) ||
                   Holds(r.products, row) || Holds(r.kinds, row) || recipe)
               ? 1
               : 0;
}

void ConstClearTestRowsForTest() {
    // Assigning an empty set destroys the stored entries with their vectors, after which the
    // lookups return null until something is supplied again.
    Rows() = TestRows{};
}

const SkillDef *IConst::TestSkill(uint32_t skill) {
    return Find(Rows().skills, skill);
}

const MissionDef *IConst::TestMission(uint32_t map) {
    return Find(Rows().missions, map);
}

const WorldDef *IConst::TestWorld(uint32_t page) {
    return Find(Rows().worlds, page);
}

const uint32_t *IConst::TestWorldMaps(uint32_t page, uint32_t *count) {
    const std::vector<uint32_t> *maps = Find(Rows().worldMaps, page);
    // Without a supplied list *count is left as the caller had it, so it may be read only after a
    // non-null result.
    if (!maps)
        return nullptr;
    *count = uint32_t(maps->size());
    return maps->data();
}

const StoreProduct *IConst::TestStoreItem(uint32_t product) {
    return Find(Rows().products, product);
}

const ItemKindDef *IConst::TestItemKind(uint32_t kind) {
    return Find(Rows().kinds, kind);
}

const BookDef *IConst::TestBook(uint32_t book) {
    const BookRowCopy *r = Find(Rows().books, book);
    // Gives the inner row's address, the one ConstIsTestRowForTest compares with.
    return r ? &r->row : nullptr;
}

const PvpItemDef *IConst::TestPvpItem(uint32_t item) {
    return FindModifiers(Rows().pvpItems, item);
}

const PvpUpgradeDef *IConst::TestPvpUpgrade(uint32_t upgrade) {
    return FindModifiers(Rows().pvpUpgrades, upgrade);
}

const CraftRecipe *IConst::TestRecipe(uint32_t recipe) {
    const RecipeRow *r = Find(Rows().recipes, recipe);
    return r ? &r->row : nullptr;
}
#endif
