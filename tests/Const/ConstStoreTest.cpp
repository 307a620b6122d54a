// The store's products and groups, and the PvP item and upgrade tables.
#include <vector>

#include "Const/ConstApi.h"
#include "Const/ConstInt.h"
#include "TestSupport/TestSupport.h"

// Checks the store's product groups and variants, then the PvP item and upgrade tables with the
// modifier words they carry. Group members are compared as pointers into the product table, so
// both lookups must share the same rows. Bounds and empty rows are checked whatever data is
// present, while checks on row contents skip unless the tables are full. The requirement and fit
// tests copy row 0 and change the copy, which leaves the tables untouched for other tests.
TEST(ConstStore, GroupsListTheProductsInTheQuickSortOrder) {
    // Whole sequences are compared, so a product that moves within its group fails even when the
    // membership is unchanged. The order does not follow the index: group 0 starts with 33 and has
    // 0 in the middle.
    std::vector<uint32_t> expected[kConstStoreGroupCount] = {
        {33, 1,  2,  3,  4,  5,  6, 7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17,
         18, 43, 65, 64, 66, 36, 0, 48, 47, 46, 45, 44, 67, 31, 32, 63, 34, 35},
        {29, 30, 38, 39, 40, 41, 21, 28, 27, 26, 25, 24, 37, 49, 23, 51,
         52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 22, 42, 20, 19, 50},
    };
    // From 68 up the products all belong to group 1 and stand in index order.
    for (uint32_t p = 68; p < kConstStoreProductCount; ++p)
        expected[1].push_back(p);
    for (uint32_t g = 0; g < kConstStoreGroupCount; ++g) {
        const StoreProduct *const *first = nullptr;
        const StoreProduct *const *last = nullptr;
        ConstStoreGetGroup(g, &first, &last);
        std::vector<uint32_t> got;
        // The range is inclusive: last points at the final entry, not one past it, so a loop with
        // < would drop one product.
        for (const StoreProduct *const *p = first; p <= last; ++p) {
            EXPECT_EQ((*p)->group, g);
            EXPECT_EQ(*p, ConstGetStoreItem((*p)->index)) << "a reference into the product table";
            got.push_back((*p)->index);
        }
        EXPECT_EQ(got, expected[g]) << "group " << g;
    }
    EXPECT_ASSERTS(ConstStoreGetGroup(2, nullptr, nullptr));
}

TEST(ConstStore, ProductsAndTheirBound) {
    // The index field must match the row even when no data is supplied, so this loop stands before
    // the skip.
    for (uint32_t p = 0; p < kConstStoreProductCount; ++p)
        EXPECT_EQ(ConstGetStoreItem(p)->index, p);
    EXPECT_ASSERTS(ConstGetStoreItem(100));
    // Read as a signed number this is -1, which would slip under an upper bound; the check has to
    // be unsigned.
    EXPECT_ASSERTS(ConstGetStoreItem(0xFFFFFFFF));
    if (IConstStore::Status().supplied < kConstStoreProductCount)
        GTEST_SKIP() << "constant data not supplied";
    for (uint32_t p = 0; p < kConstStoreProductCount; ++p) {
        // Six is also the highest variant that the region and language cases below produce.
        EXPECT_LE(ConstGetStoreItem(p)->variant, 6u) << p;
        EXPECT_LE(ConstGetStoreItem(p)->imageLayout, 3u) << p;
    }
}

TEST(ConstStore, VariantOfRegionAndLanguage) {
    // Each row is region, language, variant. Only region 2 looks at the language: 2, 3, 4 and 5
    // give variants 3, 5, 4 and 6, and other languages give 2. The other regions tried give 1.
    // Values out of range, 0xFFFFFFFF included, fall to these defaults and do not assert.
    const uint32_t cases[][3] = {
        {2, 3, 5}, {2, 0, 2}, {0, 3, 1},  {2, 2, 3},  {2, 4, 4}, {2, 5, 6},          {2, 1, 2},
        {2, 10, 2}, {1, 2, 1}, {3, 5, 1}, {6, 3, 1}, {2, 0xFFFFFFFF, 2}, {0xFFFFFFFF, 2, 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ConstStoreGetVariant(c[0], c[1]), c[2]) << "region " << c[0] << " language " << c[1];
}

TEST(ConstItemPvp, RowZeroIsEmptyAndIndexesPastTheTablesFail) {
    const PvpItemDef *item = ConstGetPvpItem(0);
    EXPECT_EQ(item->modelFile, 0u);
    EXPECT_EQ(item->nameId, kConstTextNone);
    EXPECT_EQ(item->itemType, kConstItemTypeNone);
    EXPECT_EQ(item->modifierCount, 0u);
    const PvpUpgradeDef *upgrade = ConstGetPvpUpgrade(0);
    EXPECT_EQ(upgrade->modelFile, 0u);
    EXPECT_EQ(upgrade->nameId, kConstTextNone);
    EXPECT_EQ(upgrade->itemType, kConstItemTypeNone);
    EXPECT_EQ(upgrade->modifierCount, 0u);
    // Rows 389 and 339 are the last ones, so these four lines fix both table sizes from each side.
    EXPECT_NE(ConstGetPvpItem(389), nullptr);
    EXPECT_NE(ConstGetPvpUpgrade(339), nullptr);
    EXPECT_ASSERTS(ConstGetPvpItem(390));
    EXPECT_ASSERTS(ConstGetPvpUpgrade(340));
}

TEST(ConstItemPvp, RowsSupplied) {
    if (IConstItemPvp::ItemStatus().supplied < kConstPvpItemCount ||
        IConstItemPvp::UpgradeStatus().supplied < kConstPvpUpgradeCount)
        GTEST_SKIP() << "constant data not supplied";
    // Row 0 is the empty row and is left out.
    for (uint32_t i = 1; i < kConstPvpItemCount; ++i)
        EXPECT_GE(ConstGetPvpItem(i)->sortKey, 10009u) << i;
}

TEST(ConstItemPvp, ModifierWordsKeepTheirFields) {
    // Value 2 fills bits 0 to 7, value 1 bits 8 to 17 and the id bits 20 to 29. Both values are at
    // their maximum here, giving 0x2793FFFF, so a field that spilled into its neighbour would
    // show.
    const uint32_t word = ConstModifierWord(0x279, 0x3FF, 0xFF);
    EXPECT_EQ(word, 0x279u << 20 | 0x3FFu << 8 | 0xFFu);
    EXPECT_EQ(ConstModifierId(word | 0xC0000000u), 0x279u) << "bits 30 and 31 are not the id's";
    EXPECT_EQ(ConstModifierValue1(word), 0x3FFu);
    EXPECT_EQ(ConstModifierValue2(word), 0xFFu);
    // Shifted down by 8 this word is 0xFFF; only a ten-bit mask brings it to 0x3FF.
    EXPECT_EQ(ConstModifierValue1(0x000FFFFFu), 0x3FFu) << "bits 18 and 19 belong to no field";
    EXPECT_EQ(ConstModifierId(0x000FFFFFu), 0u);
}

TEST(ConstItemPvp, RequirementTakesTheFirstRequirementWordElseTheLastAttributeWord) {
    // Words with this id decide the requirement at once and return 1. Without one, the last word
    // with id 1 is used and the return is 0. With neither, the outputs are attribute 51 and rank
    // 0. The final case has a requirement word with both values 0, which must still win over the
    // attribute word after it, so zero values cannot serve as a sign that nothing was found.
    const uint32_t req = 0x279;
    struct Case {
        std::vector<uint32_t> words;
        uint32_t attribute;
        uint32_t rank;
        uint32_t decided;
    } cases[] = {
        {{}, 51, 0, 0},
        {{ConstModifierWord(7, 3, 4)}, 51, 0, 0},
        {{ConstModifierWord(1, 20, 5)}, 20, 5, 0},
        {{ConstModifierWord(1, 20, 5), ConstModifierWord(1, 21, 9)}, 21, 9, 0},
        {{ConstModifierWord(1, 20, 5), ConstModifierWord(req, 30, 12)}, 30, 12, 1},
        {{ConstModifierWord(req, 30, 12), ConstModifierWord(1, 20, 5)}, 30, 12, 1},
        {{ConstModifierWord(req, 30, 12), ConstModifierWord(req, 31, 13)}, 30, 12, 1},
        {{ConstModifierWord(req, 0, 0), ConstModifierWord(1, 20, 5)}, 0, 0, 1},
    };
    for (const Case &c : cases) {
        PvpUpgradeDef upgrade = *ConstGetPvpUpgrade(0);
        upgrade.modifierCount = static_cast<uint32_t>(c.words.size());
        // The copy borrows the vector's storage, which lives as long as cases. For the empty
        // vector data() may be null, so a count of 0 has to keep the words from being read.
        upgrade.modifiers = c.words.data();
        // 99 is no expected result, so it would show an output left unwritten when no word
        // matches.
        uint32_t attribute = 99;
        uint32_t rank = 99;
        EXPECT_EQ(ConstPvpUpgradeGetRequirement(&upgrade, &attribute, &rank), c.decided) << c.words.size();
        EXPECT_EQ(attribute, c.attribute);
        EXPECT_EQ(rank, c.rank);
    }
}

// The rule is not symmetric. An upgrade of class 0 fits every item class, but an item of class 0
// takes only upgrades of class 0: item 2 with upgrade 0 gives 1, item 0 with upgrade 2 gives 0.
TEST(ConstItemPvp, AnUpgradeFitsByItsSlotClass) {
    PvpItemDef item = *ConstGetPvpItem(0);
    PvpUpgradeDef upgrade = *ConstGetPvpUpgrade(0);
    for (uint32_t itemClass = 0; itemClass <= 3; ++itemClass) {
        item.slotClass = itemClass;
        for (uint32_t upgradeClass = 0; upgradeClass <= 3; ++upgradeClass) {
            upgrade.slotClass = upgradeClass;
            EXPECT_EQ(ConstPvpUpgradeFits(&item, &upgrade), upgradeClass == 0 || upgradeClass == itemClass ? 1u : 0u)
                << "item class " << itemClass << ", upgrade class " << upgradeClass;
        }
    }
}
