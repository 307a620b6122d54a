// Item constants: dye names and records, item name texts, item kinds,
// crafting recipes, books and the character creation preview's equipment.
#include <array>

#include "Base/rtl/ExeBase.h"
#include "Const/ConstInt.h"

namespace {

constexpr uint32_t kPreviewCampaigns = 5;
constexpr uint32_t kPreviewSlots = 6;
constexpr uint32_t kPreviewPlaces = kPreviewCampaigns * kPreviewSlots * kConstProfessionCount;  // 330
// PreviewEquipped grants 5 slots by 6 professions in campaign 1, and 5 by 8 in campaigns 2 and 3:
// 30 + 40 + 40 = 110. A change to that function needs this total changed too.
constexpr uint32_t kPreviewEquipped = 110;  // the places that hold equipment

// ---- dye names ------------------------------------------------------------
struct IdText {
    uint32_t index;
    uint32_t textId;
};
constexpr IdText kDyeNames[] = {
#define DYE_NAME(dye, text) {dye, text},
#include "Const/data/ItemDyeName.inc"
#undef DYE_NAME
};
static_assert(sizeof kDyeNames / sizeof kDyeNames[0] == kConstDyeColorCount, "data/ItemDyeName.inc: 14 rows");
// ConstItemGetDyeNameId uses the dye as the array index, so the rows must stand in dye order with
// no gaps.
static_assert(IConst::EveryRow(kDyeNames, [](const IdText &r, uint32_t i) { return r.index == i; }),
              "data/ItemDyeName.inc: rows in order");

// ---- name texts -------------------------------------------------------------
enum NameList : uint32_t { kNamePart, kModifierText };
struct NameRow {
    NameList list;
    uint32_t index;
    uint32_t textId;
};
// Row 0 is a sentinel so that a data file of no rows still makes an array.
constexpr NameRow kNameRows[] = {
    {kNamePart, kConstItemNamePartCount, kConstTextNone},
#define NAME_PART(index, text) {kNamePart, index, text},
#define MODIFIER_TEXT(index, text) {kModifierText, index, text},
#include "Const/data/ItemNameText.inc"
#undef NAME_PART
#undef MODIFIER_TEXT
};
constexpr uint32_t kNameRowCount = sizeof kNameRows / sizeof kNameRows[0];

constexpr bool NameRowsValid() {
    // The list's enumerator picks the first index, so a name part and a modifier text may share a
    // number. Both halves are as wide as the name part list; an access past that width would stop
    // the build.
    bool seen[2][kConstItemNamePartCount] = {};
    // Starts after the sentinel, whose index equals the name part count and would fail the bound
    // below.
    for (uint32_t i = 1; i < kNameRowCount; ++i) {
        const NameRow &r = kNameRows[i];
        const uint32_t bound = r.list == kNamePart ? kConstItemNamePartCount : kConstItemModifierTextCount;
        // The bound is tested first, so seen is not read with an index that is out of range.
        if (r.index >= bound || seen[r.list][r.index] || r.textId > kConstTextNone)
            return false;
        seen[r.list][r.index] = true;
    }
    return true;
}
static_assert(NameRowsValid(), "data/ItemNameText.inc: indexes in range, each once, text ids");

struct NameTables {
    std::array<uint32_t, kConstItemNamePartCount> parts;
    std::array<uint32_t, kConstItemModifierTextCount> modifiers;
    uint32_t supplied;
};
// Both lists start out filled with kConstTextNone and the rows then overwrite their own places, so
// an index without a row reads as having no text. With an empty data file the whole table is
// kConstTextNone and supplied is 0.
constexpr NameTables kItemNames = [] {
    NameTables t{};
    t.parts.fill(kConstTextNone);
    t.modifiers.fill(kConstTextNone);
    for (uint32_t i = 1; i < kNameRowCount; ++i)
        (kNameRows[i].list == kNamePart ? t.parts[kNameRows[i].index] : t.modifiers[kNameRows[i].index]) =
            kNameRows[i].textId;
    // Equals the number of filled places, since NameRowsValid lets no index occur twice in a list.
    t.supplied = kNameRowCount - 1;
    return t;
}();

// ---- item kinds ---------------------------------------------------------------
struct KindRow {
    uint32_t kind;
    ItemKindDef def;
};
constexpr KindRow kKindRows[] = {
    {kConstItemKindCount, {}},
#define ITEM_KIND(kind, name, flags, sort) {kind, {name, flags, sort}},
#include "Const/data/ItemKind.inc"
#undef ITEM_KIND
};
constexpr uint32_t kKindRowCount = sizeof kKindRows / sizeof kKindRows[0];
// The check starts at row 1 because the sentinel's kind equals the bound, which would be refused
// as out of range.
static_assert(IConst::IdsUniqueBelow<kConstItemKindCount>(kKindRows, 1, [](const KindRow &r) { return r.kind; }),
              "data/ItemKind.inc: kinds 0..40, each once");
// EveryRow has no start position, so the sentinel is let through by its index instead.
static_assert(IConst::EveryRow(kKindRows,
                               [](const KindRow &r, uint32_t i) {
                                   return i == 0 || (r.def.nameId <= kConstTextNone && r.def.flags <= 3 &&
                                                     r.def.sortPosition <= 37);
                               }),
              "data/ItemKind.inc: text ids, flags 0..3, sort positions 0..37");

constexpr std::array<ItemKindDef, kConstItemKindCount> kKinds = [] {
    std::array<ItemKindDef, kConstItemKindCount> t{};
    // A kind without a row has no name, is marked as not sorted and goes last.
    // ConstItemKindSortPosition thus needs no separate case for it.
    t.fill(ItemKindDef{kConstTextNone, kConstItemKindNoSort, kConstItemKindSortLast});
    for (uint32_t i = 1; i < kKindRowCount; ++i)
        t[kKindRows[i].kind] = kKindRows[i].def;
    return t;
}();

// ---- recipes ------------------------------------------------------------------
struct RecipeRow {
    uint32_t recipe;
    float value;
    uint32_t gold;
    uint32_t points;
};
struct MaterialRow {
    uint32_t recipe;
    CraftMaterial material;
};
// Recipe.inc is read twice. This pass expands RECIPE and makes RECIPE_MATERIAL vanish, and
// kMaterialRows does the reverse, so a recipe and its materials can stay together in one data
// file.
constexpr RecipeRow kRecipeRows[] = {
    {kConstRecipeCount, 0.0f, 0, 0},
#define RECIPE(recipe, value, gold, points) {recipe, value, gold, points},
#define RECIPE_MATERIAL(recipe, kind, quantity, f1, f2)
#include "Const/data/Recipe.inc"
#undef RECIPE
#undef RECIPE_MATERIAL
};
constexpr MaterialRow kMaterialRows[] = {
    {kConstRecipeCount, {}},
#define RECIPE(recipe, value, gold, points)
#define RECIPE_MATERIAL(recipe, kind, quantity, f1, f2) {recipe, {kind, quantity, {f1, f2}}},
#include "Const/data/Recipe.inc"
#undef RECIPE
#undef RECIPE_MATERIAL
};
constexpr uint32_t kRecipeRowCount = sizeof kRecipeRows / sizeof kRecipeRows[0];
constexpr uint32_t kMaterialRowCount = sizeof kMaterialRows / sizeof kMaterialRows[0];
static_assert(IConst::IdsUniqueBelow<kConstRecipeCount>(kRecipeRows, 1,
                                                        [](const RecipeRow &r) { return r.recipe; }),
              "data/Recipe.inc: recipes 0..1497, each once");

// Children rows (materials, pages) name their parent; those of one parent
// follow each other, so that the parent can point at their run. Row 0 is the
// sentinel.
template <uint32_t parents, typename Row, size_t n, typename ParentOf>
constexpr bool Grouped(const Row (&rows)[n], ParentOf parentOf) {
    // A parent is marked done at the last row of its run, so a later row naming it again is
    // refused. With parents 5, 5, 7, 5 the second row closes 5 and the fourth row fails.
    bool done[parents] = {};
    for (size_t i = 1; i < n; ++i) {
        const uint32_t p = parentOf(rows[i]);
        if (p >= parents || done[p])
            return false;
        // The end test comes first, so the last row does not look at a row past the array.
        if (i + 1 == n || parentOf(rows[i + 1]) != p)
            done[p] = true;
    }
    return true;
}
// Quantities must not be 0 because ConstItemCraftLimit divides the stock by quantity times batch.
constexpr bool MaterialsGrouped() {
    return Grouped<kConstRecipeCount>(kMaterialRows, [](const MaterialRow &m) { return m.recipe; }) &&
           IConst::EveryRow(kMaterialRows, [](const MaterialRow &m, uint32_t i) { return i == 0 || m.material.quantity; });
}
static_assert(MaterialsGrouped(), "data/Recipe.inc: each recipe's materials together, quantities not 0");

constexpr std::array<CraftRecipe, kConstRecipeCount> kRecipes = [] {
    // A recipe without a row keeps this value-initialised entry, and ConstItemGetRecipe still
    // returns a pointer to it rather than null.
    std::array<CraftRecipe, kConstRecipeCount> t{};
    for (uint32_t i = 1; i < kRecipeRowCount; ++i)
        t[kRecipeRows[i].recipe] = CraftRecipe{kRecipeRows[i].value, kRecipeRows[i].gold, kRecipeRows[i].points, 0,
                                               nullptr};
    for (uint32_t i = 1; i < kMaterialRowCount; ++i) {
        CraftRecipe &r = t[kMaterialRows[i].recipe];
        if (r.materialCount++ == 0)
            r.materials = &kMaterialRows[i].material;
    }
    return t;
}();

// ---- books ----------------------------------------------------------------------
struct BookRow {
    uint32_t book;
    BookDef def;
};
struct PageRow {
    uint32_t book;
    BookPage page;
};
// Stands for a book without data: no title and no pages. It fills the gaps in kBooks and also
// serves as the sentinel of kBookRows.
constexpr BookDef kEmptyBook = {kConstBookEmpty, 4, 0, kConstTextNone, 0, 0, nullptr};
constexpr BookRow kBookRows[] = {
    {kConstBookCount, kEmptyBook},
#define BOOK(book, index, kind, flags, title, image) {book, {index, kind, flags, title, image, 0, nullptr}},
#define BOOK_PAGE(book, key, number, kind, image)
#include "Const/data/Book.inc"
#undef BOOK
#undef BOOK_PAGE
};
constexpr PageRow kPageRows[] = {
    {kConstBookCount, {}},
#define BOOK(book, index, kind, flags, title, image)
#define BOOK_PAGE(book, key, number, kind, image) {book, {key, number, kind, image}},
#include "Const/data/Book.inc"
#undef BOOK
#undef BOOK_PAGE
};
constexpr uint32_t kBookRowCount = sizeof kBookRows / sizeof kBookRows[0];
constexpr uint32_t kPageRowCount = sizeof kPageRows / sizeof kPageRows[0];
static_assert(IConst::IdsUniqueBelow<kConstBookCount>(kBookRows, 1, [](const BookRow &r) { return r.book; }),
              "data/Book.inc: books 0..32, each once");
// The sentinel needs no exception here, as kEmptyBook itself meets the rules: its index is
// kConstBookEmpty, its kind 4, its flags 0 and its title kConstTextNone. A real row may carry its
// own number or kConstBookEmpty as its index.
static_assert(IConst::EveryRow(kBookRows,
                               [](const BookRow &r, uint32_t) {
                                   return (r.def.index == r.book || r.def.index == kConstBookEmpty) &&
                                          r.def.kind <= 4 && r.def.flags <= 3 && r.def.titleId <= kConstTextNone;
                               }),
              "data/Book.inc: index, kind 0..4, flags 0..3, text ids");

constexpr bool PagesValid() {
    if (!Grouped<kConstBookCount>(kPageRows, [](const PageRow &p) { return p.book; }))
        return false;
    for (uint32_t i = 1; i < kPageRowCount; ++i) {
        const PageRow &p = kPageRows[i];
        bool listed = false;
        // A page needs a book row whose index is not kConstBookEmpty; a missing row and an empty
        // one are refused alike.
        for (uint32_t b = 1; b < kBookRowCount; ++b)
            listed = listed || (kBookRows[b].book == p.book && kBookRows[b].def.index != kConstBookEmpty);
        // A key of -1 is allowed and anything lower is not.
        if (!listed || p.page.kind > 7 || p.page.key < -1)
            return false;
    }
    return true;
}
static_assert(PagesValid(), "data/Book.inc: pages of listed books only, each book's pages together, kinds 0..7");

constexpr std::array<BookDef, kConstBookCount> kBooks = [] {
    std::array<BookDef, kConstBookCount> t{};
    t.fill(kEmptyBook);
    for (uint32_t i = 1; i < kBookRowCount; ++i)
        t[kBookRows[i].book] = kBookRows[i].def;
    for (uint32_t i = 1; i < kPageRowCount; ++i) {
        BookDef &b = t[kPageRows[i].book];
        if (b.pageCount++ == 0)
            b.pages = &kPageRows[i].page;
    }
    return t;
}();

// ---- preview equipment ------------------------------------------------------------
struct PreviewRow {
    uint32_t campaign;
    uint32_t slot;
    uint32_t profession;
    uint32_t item;
    uint32_t dye;
};
constexpr PreviewRow kPreviewRows[] = {
    {0, 0, 0, 0, 0},
#define PREVIEW(campaign, slot, profession, item, dye) {campaign, slot, profession, item, dye},
#include "Const/data/ItemPreview.inc"
#undef PREVIEW
};
constexpr uint32_t kPreviewRowCount = sizeof kPreviewRows / sizeof kPreviewRows[0];

// Campaigns count from 1, slots and professions from 0. Campaign 2, slot 3, profession 4 gives 66
// + 33 + 4 = 103, and the largest place, 5, 5, 10, gives 329, the last of 330. Campaign 0 would
// wrap around, so callers check the ranges first.
constexpr uint32_t PreviewIndex(uint32_t campaign, uint32_t slot, uint32_t profession) {
    return (campaign - 1) * 66 + slot * 11 + profession;
}
// The places that hold equipment: campaigns 1..3, slots 0..4, the professions
// of the campaign.
constexpr bool PreviewEquipped(uint32_t campaign, uint32_t slot, uint32_t profession) {
    if (slot > 4 || profession == 0)
        return false;
    switch (campaign) {
    case 1: return profession <= 6;
    case 2: return profession <= 8;
    case 3: return profession <= 6 || profession == 9 || profession == 10;
    default: return false;
    }
}

constexpr bool PreviewRowsValid() {
    bool seen[kPreviewPlaces] = {};
    for (uint32_t i = 1; i < kPreviewRowCount; ++i) {
        const PreviewRow &r = kPreviewRows[i];
        // Rows may name campaigns 1 to 3, though the table has places for 5. These tests must come
        // before PreviewIndex, whose result is used as an index into seen.
        if (r.campaign < 1 || r.campaign > 3 || r.slot >= kPreviewSlots || r.profession >= kConstProfessionCount ||
            r.dye >= kConstDyeColorCount)
            return false;
        const uint32_t at = PreviewIndex(r.campaign, r.slot, r.profession);
        // A row with item 0 may stand at a place without equipment, for example campaign 1,
        // profession 7; with any other item the same row stops the build.
        if (seen[at] || (r.item != 0 && !PreviewEquipped(r.campaign, r.slot, r.profession)))
            return false;
        seen[at] = true;
    }
    return true;
}
static_assert(PreviewRowsValid(), "data/ItemPreview.inc: campaigns 1..3, items only where equipment is shown");

struct Preview {
    std::array<uint32_t, kPreviewPlaces> items;
    std::array<uint32_t, kPreviewPlaces> dyes;
    uint32_t equipped;
};
constexpr Preview kPreview = [] {
    // Places without a row keep item 0 and dye 0, which covers the whole of campaigns 4 and 5.
    Preview p{};
    for (uint32_t i = 1; i < kPreviewRowCount; ++i) {
        const PreviewRow &r = kPreviewRows[i];
        const uint32_t at = PreviewIndex(r.campaign, r.slot, r.profession);
        p.items[at] = r.item;
        p.dyes[at] = r.dye;
        // Counts by place and not by item, so a row with item 0 at a place that holds equipment is
        // included.
        if (PreviewEquipped(r.campaign, r.slot, r.profession))
            ++p.equipped;
    }
    return p;
}();

// ---- dye records -------------------------------------------------------------------
constexpr uint32_t kDyeRecordColors = kConstDyeColorCount - 1;  // 1..13
struct DyeRow {
    uint32_t dye;
    uint32_t variant;
    DyeRecord record;
};
constexpr DyeRow kDyeRows[] = {
    {0, 0, {}},
#define DYE(dye, variant, d0, d1, d2, d3, d4) {dye, variant, {{d0, d1, d2, d3, d4}}},
#include "Const/data/DyeRecord.inc"
#undef DYE
};
constexpr uint32_t kDyeRowCount = sizeof kDyeRows / sizeof kDyeRows[0];

constexpr bool DyeRowsValid() {
    bool seen[kDyeRecordColors * kConstDyeVariantCount] = {};
    for (uint32_t i = 1; i < kDyeRowCount; ++i) {
        const DyeRow &r = kDyeRows[i];
        if (r.dye < 1 || r.dye > kDyeRecordColors || r.variant >= kConstDyeVariantCount)
            return false;
        // Dyes count from 1, with 50 variants each: dye 3, variant 7 lands at 2 * 50 + 7 = 107.
        // kDyes and ConstItemGetDyeRecord use the same formula, so all three must change together.
        const uint32_t at = (r.dye - 1) * kConstDyeVariantCount + r.variant;
        if (seen[at])
            return false;
        seen[at] = true;
    }
    return true;
}
static_assert(DyeRowsValid(), "data/DyeRecord.inc: dye colours 1..13, variants 0..49, each pair once");

constexpr std::array<DyeRecord, kDyeRecordColors * kConstDyeVariantCount> kDyes = [] {
    std::array<DyeRecord, kDyeRecordColors * kConstDyeVariantCount> t{};
    // Pairs without a row keep the neutral record, so ConstItemGetDyeRecord has a record to return
    // for each pair it accepts.
    t.fill(kConstDyeNeutral);
    for (uint32_t i = 1; i < kDyeRowCount; ++i)
        t[(kDyeRows[i].dye - 1) * kConstDyeVariantCount + kDyeRows[i].variant] = kDyeRows[i].record;
    return t;
}();

}  // namespace

uint32_t ConstItemGetDyeNameId(uint32_t dye) {
    ASSERT(dye < kConstDyeColorCount);
    return kDyeNames[dye].textId;
}

// Gives kConstTextNone for an index that is in range but has no row; an index out of range
// asserts.
uint32_t ConstItemGetNamePartId(uint32_t index) {
    ASSERT(index < kConstItemNamePartCount);
    return kItemNames.parts[index];
}

uint32_t ConstItemGetModifierTextId(uint32_t index) {
    ASSERT(index < kConstItemModifierTextCount);
    return kItemNames.modifiers[index];
}

const ItemKindDef *ConstGetItemType(uint32_t kind) {
    ASSERT(kind < kConstItemKindCount);
#if VD_TEST_BUILD
    // In test builds a supplied row takes precedence over the table. ConstItemKindSortPosition
    // sees it too, as it looks kinds up through this function.
    if (const ItemKindDef *row = IConst::TestItemKind(kind))
        return row;
#endif
    return &kKinds[kind];
}

uint32_t ConstItemKindSortPosition(uint32_t kind) {
    // This value is handed straight back, before ConstGetItemType can check it as a kind.
    if (kind == kConstItemKindSortLast)
        return kConstItemKindSortLast;
    const ItemKindDef *def = ConstGetItemType(kind);
    // The flag wins over the stored position, so a row may hold a sort position and still go last.
    return (def->flags & kConstItemKindNoSort) ? kConstItemKindSortLast : def->sortPosition;
}

const CraftRecipe *ConstItemGetRecipe(uint32_t recipe) {
    ASSERT(recipe < kConstRecipeCount);
#if VD_TEST_BUILD
    if (const CraftRecipe *row = IConst::TestRecipe(recipe))
        return row;
#endif
    return &kRecipes[recipe];
}

// Takes the smallest of the separate limits set by gold, points and materials. With gold 1000 at
// 250, points 30 at 10, and one material with stock 50, quantity 5 and batch 5, the limits are 4,
// 3 and 2, so the result is 2. The batch scales materials but not gold or points.
uint32_t ConstItemCraftLimit(const CraftRecipe *recipe, uint32_t gold, uint32_t points, uint32_t batch,
                             ConstCraftStockFn stockOf, void *param) {
    ASSERT(recipe);
    // Stays the result when the recipe costs no gold, no points and no materials.
    uint32_t limit = kConstCraftNoLimit;
    // A cost of 0 sets no limit, and skipping it also avoids a division by zero.
    if (recipe->goldCost)
        limit = gold / recipe->goldCost;
    if (recipe->pointsCost && points / recipe->pointsCost < limit)
        limit = points / recipe->pointsCost;
    for (uint32_t i = 0; i < recipe->materialCount; ++i) {
        const CraftMaterial &m = recipe->materials[i];
        // The product is taken in 64 bits because two 32-bit factors can overflow: 70000 * 70000
        // is 4900000000, above the 32-bit maximum of 4294967295.
        const uint64_t per = uint64_t(m.quantity) * batch;
        // Guards the division below. The build already refuses a quantity of 0 in the data, so for
        // table recipes this catches a batch of 0.
        ASSERT(per != 0);
        // Tested inside the loop, so a recipe without materials may be passed with a null stockOf.
        ASSERT(stockOf);
        const uint64_t can = stockOf(param, m.kind) / per;
        // The narrowing cast loses nothing, because the value has just been found smaller than a
        // 32-bit limit.
        if (can < limit)
            limit = static_cast<uint32_t>(can);
    }
    return limit;
}

const BookDef *ConstGetBook(uint32_t book) {
    ASSERT(book < kConstBookCount);
#if VD_TEST_BUILD
    if (const BookDef *row = IConst::TestBook(book))
        return row;
#endif
    return &kBooks[book];
}

const BookPage *ConstBookGetPage(const BookDef *book, uint32_t n) {
    ASSERT(book);
    // Pages count from 1, and 0 is a valid request answered with null. It is handled before the
    // page count is checked, so it also works on a book without pages.
    if (n == 0)
        return nullptr;
    ASSERT(n <= book->pageCount);
    return &book->pages[n - 1];
}

// Item 0 means nothing is shown at that place. Campaigns 4 and 5 are accepted and give item 0 and
// dye 0. The dye pointer may be null when the caller does not need it.
uint32_t ConstItemGetPreviewEquipment(uint32_t campaign, uint32_t profession, uint32_t slot, uint32_t *dye) {
    ASSERT(campaign >= 1 && campaign <= kPreviewCampaigns);
    ASSERT(profession < kConstProfessionCount);
    ASSERT(slot < kPreviewSlots);
    // PreviewIndex takes the slot before the profession, the reverse of this function's
    // parameters; both are plain integers, so the compiler would not notice a swap.
    const uint32_t at = PreviewIndex(campaign, slot, profession);
    if (dye)
        *dye = kPreview.dyes[at];
    return kPreview.items[at];
}

const DyeRecord *ConstItemGetDyeRecord(uint32_t dye, uint32_t variant) {
    // Dye 0 has a name in kDyeNames but no record, so it is refused here although
    // ConstItemGetDyeNameId accepts it.
    ASSERT(dye >= 1 && dye <= kDyeRecordColors);
    ASSERT(variant < kConstDyeVariantCount);
    return &kDyes[(dye - 1) * kConstDyeVariantCount + variant];
}

IConst::TableStatus IConstItem::NamePartStatus() {
    // The two lists are reported as one table, so the total is the sum of both counts.
    return {"item name texts", kItemNames.supplied, kConstItemNamePartCount + kConstItemModifierTextCount};
}

IConst::TableStatus IConstItem::KindStatus() {
    // Leaves the sentinel out of the count, as the recipe, book and dye totals below also do.
    return {"item kinds", kKindRowCount - 1, kConstItemKindCount};
}

IConst::TableStatus IConstItem::RecipeStatus() {
    return {"crafting recipes", kRecipeRowCount - 1, kConstRecipeCount};
}

IConst::TableStatus IConstItem::BookStatus() {
    return {"books", kBookRowCount - 1, kConstBookCount};
}

IConst::TableStatus IConstItem::PreviewStatus() {
    // Measured against the 110 places that hold equipment, not all 330, so a complete data file
    // can reach the total.
    return {"preview equipment", kPreview.equipped, kPreviewEquipped};
}

IConst::TableStatus IConstItem::DyeStatus() {
    // The total is 13 dyes by 50 variants, 650 records; pairs that fell back to the neutral record
    // are not counted as supplied.
    return {"dye records", kDyeRowCount - 1, kDyeRecordColors * kConstDyeVariantCount};
}
