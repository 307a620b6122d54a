// Item constants: dye names, name texts, kinds, the crafting limit on
// fixture recipes, books and the preview equipment.
#include <map>

#include "Const/ConstApi.h"
#include "Const/ConstInt.h"
#include "TestSupport/TestSupport.h"

TEST(ConstItems, DyeNamesAndNameTexts) {
    // The first eleven ids run on from 2156 to 2166, but the last three lie far apart, so a dye's
    // text id has to come from a table and cannot be computed as 2156 + d.
    const uint32_t names[14] = {2156, 2157, 2158, 2159, 2160, 2161, 2162,
                                2163, 2164, 2165, 2166, 53231, 53649, 92318};
    for (uint32_t d = 0; d < 14; ++d)
        EXPECT_EQ(ConstItemGetDyeNameId(d), names[d]);
    // 14 and 549 are each one past the last accepted id: dye 13 is read in the loop above and name
    // part 548 just below.
    EXPECT_ASSERTS(ConstItemGetDyeNameId(14));
    EXPECT_ASSERTS(ConstItemGetNamePartId(549));
    EXPECT_ASSERTS(ConstItemGetModifierTextId(354));
    // With no rows supplied, an id in range still answers kConstTextNone and does not assert. The
    // check runs only in that state, since supplied rows may hold real texts.
    if (IConstItem::NamePartStatus().supplied == 0) {
        EXPECT_EQ(ConstItemGetNamePartId(548), kConstTextNone);
        EXPECT_EQ(ConstItemGetModifierTextId(0), kConstTextNone);
    }
}

TEST(ConstItems, EveryNameTextIsSupplied) {
    if (IConstItem::NamePartStatus().supplied < IConstItem::NamePartStatus().total)
        GTEST_SKIP() << "constant data not supplied";
    EXPECT_NE(ConstItemGetNamePartId(1), kConstTextNone);
}

TEST(ConstItems, KindsAndTheirSortPositions) {
    // Kind 41 is accepted here although ConstGetItemType(41) asserts two lines down: the sort
    // position has one more valid kind than the table has rows.
    EXPECT_EQ(ConstItemKindSortPosition(41), 41u) << "kind 41 sorts last without a table row";
    EXPECT_ASSERTS(ConstItemKindSortPosition(42));
    EXPECT_ASSERTS(ConstGetItemType(41));
    for (uint32_t kind = 0; kind < kConstItemKindCount; ++kind) {
        const ItemKindDef *k = ConstGetItemType(kind);
        // The flag wins over the row's own sortPosition, so a flagged kind shares position 41 with
        // kind 41 whatever number its row carries.
        const uint32_t expected = (k->flags & kConstItemKindNoSort) ? 41 : k->sortPosition;
        EXPECT_EQ(ConstItemKindSortPosition(kind), expected) << kind;
        EXPECT_LE(ConstItemKindSortPosition(kind), 41u);
    }
}

TEST(ConstItems, EveryKindAndRecipeIsSupplied) {
    // Either table being short skips the test, because a row that is not supplied may lawfully
    // hold kConstTextNone.
    if (IConstItem::KindStatus().supplied < IConstItem::KindStatus().total ||
        IConstItem::RecipeStatus().supplied < IConstItem::RecipeStatus().total)
        GTEST_SKIP() << "constant data not supplied";
    EXPECT_NE(ConstGetItemType(0)->nameId, kConstTextNone);
}

namespace {

// Callback through which the craft limit asks how many of a kind are owned. param is the map
// passed as the last argument of ConstItemCraftLimit, and a kind missing from the map counts as 0
// owned.
uint32_t Stock(void *param, uint32_t kind) {
    const auto *stock = static_cast<const std::map<uint32_t, uint32_t> *>(param);
    const auto it = stock->find(kind);
    return it == stock->end() ? 0 : it->second;
}

}  // namespace

TEST(ConstItems, CraftLimitIsTheSmallestOfGoldPointsAndMaterials) {
    std::map<uint32_t, uint32_t> stock = {{7, 100}, {8, 9}, {9, 0xFFFFFFFF}};
    // Each entry starts with a kind and the quantity one craft uses. Alone they allow 100 / 10 =
    // 10, 9 / 1 = 9 and 0xFFFFFFFF / 0x10000 = 65535 crafts, so each added material can change
    // which one sets the limit.
    const CraftMaterial materials[] = {{7, 10, {}}, {8, 1, {}}, {9, 0x10000, {}}};
    struct Case {
        uint32_t gold, points, materialCount, goldHave, pointsHave, batch, limit;
    };
    // The limit counts whole batches and rounds down: 100 gold at 30 gives 3, 9 points at 4 gives
    // 2, and both together give the smaller, 2. With a batch of 3 the first material needs 30 of
    // 100, again 3. In the last row 10 x 0x80000000 is 5 x 2^32, which would be 0 in 32 bits; the
    // wider product exceeds the stock and gives 0 crafts.
    const Case cases[] = {
        {0, 0, 0, 0, 0, 1, kConstCraftNoLimit},  // costs nothing, needs nothing
        {30, 0, 0, 100, 0, 1, 3},    {0, 4, 0, 0, 9, 1, 2},      {30, 4, 0, 1000, 9, 1, 2},
        {30, 0, 0, 29, 0, 1, 0},     {0, 0, 1, 0, 0, 1, 10},     {0, 0, 1, 0, 0, 3, 3},
        {0, 0, 2, 0, 0, 1, 9},       {1, 0, 2, 5, 0, 1, 5},      {0, 0, 3, 0, 0, 0x10000, 0},
        {0, 0, 1, 0, 0, 0x80000000, 0},  // quantity x batch does not wrap
    };
    for (const Case &c : cases) {
        // The recipe points at the shared array and materialCount takes a prefix of it, so a count
        // of 2 uses kinds 7 and 8 only.
        const CraftRecipe recipe = {0.0f, c.gold, c.points, c.materialCount, materials};
        EXPECT_EQ(ConstItemCraftLimit(&recipe, c.goldHave, c.pointsHave, c.batch, Stock, &stock), c.limit)
            << c.gold << " " << c.points << " " << c.materialCount << " " << c.batch;
    }
    // A cost of 0 gold or points means no limit from that side, but a listed material with
    // quantity 0 is an error: it would become a divisor of 0.
    const CraftMaterial none[] = {{7, 0, {}}};
    const CraftRecipe zeroQuantity = {0.0f, 0, 0, 1, none};
    EXPECT_ASSERTS(ConstItemCraftLimit(&zeroQuantity, 0, 0, 1, Stock, &stock));
    const CraftRecipe one = {0.0f, 0, 0, 1, materials};
    EXPECT_ASSERTS(ConstItemCraftLimit(&one, 0, 0, 0, Stock, &stock)) << "a batch of 0";
    EXPECT_ASSERTS(ConstItemGetRecipe(1498));
    // A recipe row that is not supplied has no costs and no materials, so it reports no limit even
    // with no gold and no points. 1497 is the last valid recipe.
    if (IConstItem::RecipeStatus().supplied == 0) {
        EXPECT_EQ(ConstItemCraftLimit(ConstItemGetRecipe(1497), 0, 0, 1, Stock, &stock), kConstCraftNoLimit);
    }
}

TEST(ConstItems, BooksEmptyRowsAndPagesFromOne) {
    // These rows are valid ids with nothing in them, so ConstGetBook returns a record marked
    // kConstBookEmpty and does not assert. Code that walks the books must test index before using
    // the row.
    for (uint32_t b : {5u, 16u, 17u, 18u, 19u}) {
        const BookDef *book = ConstGetBook(b);
        EXPECT_EQ(book->index, kConstBookEmpty) << b;
        EXPECT_EQ(book->kind, 4u) << b;
        EXPECT_EQ(book->pageCount, 0u) << b;
        // Page 0 answers null before the range check, even in a book with no pages; page 1 is then
        // already past the end.
        EXPECT_EQ(ConstBookGetPage(book, 0), nullptr);
        EXPECT_ASSERTS(ConstBookGetPage(book, 1));
    }
    EXPECT_ASSERTS(ConstGetBook(33));
    // Pages count from one, so page n is pages[n - 1] and pageCount itself is still valid: page 3
    // is pages[2], while page 4 asserts.
    const BookPage pages[3] = {{-1, 0, 0, 11}, {4, 1, 7, 12}, {5, 2, 3, 13}};
    const BookDef fixture = {2, 1, 3, 100, 55, 3, pages};
    EXPECT_EQ(ConstBookGetPage(&fixture, 0), nullptr) << "page 0 is no page";
    EXPECT_EQ(ConstBookGetPage(&fixture, 1), &pages[0]);
    EXPECT_EQ(ConstBookGetPage(&fixture, 3), &pages[2]);
    EXPECT_ASSERTS(ConstBookGetPage(&fixture, 4));
}

TEST(ConstItems, EveryBookIsSupplied) {
    if (IConstItem::BookStatus().supplied < IConstItem::BookStatus().total)
        GTEST_SKIP() << "constant data not supplied";
    EXPECT_EQ(ConstGetBook(0)->index, 0u);
}

TEST(ConstItems, PreviewEquipment) {
    // 99 is no expected dye, so the check for 6 proves that the call wrote the value.
    uint32_t dye = 99;
    EXPECT_EQ(ConstItemGetPreviewEquipment(1, 1, 5, &dye), 0u);
    EXPECT_EQ(dye, 6u) << "the one dye colour of an empty slot";
    // Campaigns 4 and 5 are accepted but have no equipment in any slot. The dye must be set to 0
    // there, not left at the 6 from the call above.
    for (uint32_t campaign : {4u, 5u})
        for (uint32_t slot = 0; slot < 6; ++slot)
            for (uint32_t p = 0; p <= 10; ++p) {
                EXPECT_EQ(ConstItemGetPreviewEquipment(campaign, p, slot, &dye), 0u);
                EXPECT_EQ(dye, 0u);
            }
    // The dye pointer may be null when only the item is wanted.
    EXPECT_EQ(ConstItemGetPreviewEquipment(2, 0, 0, nullptr), 0u) << "profession 0 shows nothing";
    // One bad argument at a time: campaigns run from 1 to 5, professions from 0 to 10 and slots
    // from 0 to 5. Profession 0 is allowed, campaign 0 is not.
    EXPECT_ASSERTS(ConstItemGetPreviewEquipment(0, 1, 0, &dye));
    EXPECT_ASSERTS(ConstItemGetPreviewEquipment(6, 1, 0, &dye));
    EXPECT_ASSERTS(ConstItemGetPreviewEquipment(1, 11, 0, &dye));
    EXPECT_ASSERTS(ConstItemGetPreviewEquipment(1, 1, 6, &dye));
}

TEST(ConstItems, EveryPreviewItemIsSupplied) {
    if (IConstItem::PreviewStatus().supplied < IConstItem::PreviewStatus().total)
        GTEST_SKIP() << "constant data not supplied";
    EXPECT_NE(ConstItemGetPreviewEquipment(1, 1, 0, nullptr), 0u);
}

TEST(ConstTables, StartUpNamesEachIncompleteTableOnce) {
    // The capture has to exist before the tables are logged, or the lines would not be in the text
    // it hands back.
    LogCapture log;
    ConstLogIncompleteTables();
    const std::string text = log.Take();
    const IConst::TableStatus tables[] = {
        IConstItem::NamePartStatus(), IConstItem::KindStatus(),    IConstItem::RecipeStatus(),
        IConstItem::BookStatus(),     IConstItem::PreviewStatus(), IConstItem::DyeStatus(),
        IConstColorSkin::Status(),    IConstColorHair::Status(),   IConstCostume::Status(),
        IConstComposite::Status(),
    };
    for (const IConst::TableStatus &t : tables) {
        // The comma after the name closes it, so a table whose name merely begins another table's
        // name is not found by mistake.
        const std::string line = std::string("Constant table incomplete: ") + t.name + ", ";
        const size_t at = text.find(line);
        // Checks both directions: a short table must have its line and a complete one must have
        // none.
        EXPECT_EQ(at != std::string::npos, t.supplied < t.total) << t.name;
        if (at != std::string::npos) {
            // The second search starts one character after the first hit, so it finds only a
            // repeat of the line.
            EXPECT_EQ(text.find(line, at + 1), std::string::npos) << t.name;
        }
    }
    EXPECT_EQ(IConstItem::BookStatus().supplied, 5u) << "the five empty rows";
    EXPECT_EQ(IConstItem::PreviewStatus().total, 110u);
}
