// Maps, campaign first maps, world-map page lists, page geometry and tiles.
#include "Const/ConstApi.h"
#include "Const/ConstInt.h"
#include "TestSupport/TestSupport.h"

TEST(ConstMaps, RecordsCampaignsAndSpecialSets) {
    const MissionDef *last = ConstGetMission(876);
    // A map whose row is not supplied still returns a record, filled with the values for none, so
    // callers have to test parentMap and nameId before following them.
    if (IConstMission::Status().supplied == 0) {
        EXPECT_EQ(last->parentMap, kConstMissionCount) << "rows not supplied have no parent map";
        EXPECT_EQ(last->nameId, kConstTextNone);
    }
    EXPECT_ASSERTS(ConstGetMission(877));
    // 877 is one past the last map, so campaigns 4 and 5 have no first map. Passing their value on
    // to ConstGetMission would assert.
    const uint32_t first[6] = {248, 55, 194, 449, 877, 877};
    for (uint32_t c = 0; c < 6; ++c)
        EXPECT_EQ(ConstMissionGetCampaign(c)->firstMap, first[c]);
    EXPECT_ASSERTS(ConstMissionGetCampaign(6));

    // The range goes past both edges of each set and beyond the last map, 876. These two tests
    // answer 0 for an id that is no map, where ConstGetMission asserts.
    for (uint32_t map = 700; map < 900; ++map) {
        EXPECT_EQ(ConstIsSealedDeckMap(map), map == 796 || (map >= 823 && map <= 836) ? 1u : 0u) << map;
        EXPECT_EQ(ConstIsAllSkillsMap(map), map >= 721 && map <= 725 ? 1u : 0u) << map;
    }
}

TEST(ConstMaps, PageSixListsItsNineMaps) {
    uint32_t count = 0;
    const uint32_t *maps = ConstMissionGetWorldMaps(6, &count);
    // Stops the test on a wrong count, since the loop below trusts it when reading the list.
    ASSERT_EQ(count, 9u);
    for (uint32_t i = 0; i < count; ++i)
        EXPECT_EQ(maps[i], 797 + i);
    EXPECT_ASSERTS(ConstMissionGetWorldMaps(7, &count));
}

TEST(ConstMaps, EveryPageListsItsMapsInOrder) {
    const uint32_t sizes[7] = {362, 15, 168, 174, 123, 24, 9};
    // Looks at the lists of all seven pages before checking any of them, so incomplete data skips
    // the test as a whole. A list that is too long is not skipped and fails on its size below.
    for (uint32_t page = 0; page < 7; ++page) {
        uint32_t count = 0;
        ConstMissionGetWorldMaps(page, &count);
        if (count < sizes[page])
            GTEST_SKIP() << "constant data not supplied";
    }
    for (uint32_t page = 0; page < 7; ++page) {
        uint32_t count = 0;
        const uint32_t *maps = ConstMissionGetWorldMaps(page, &count);
        EXPECT_EQ(count, sizes[page]);
        for (uint32_t i = 0; i < count; ++i)
            EXPECT_EQ(ConstGetMission(maps[i])->world, page) << maps[i];
    }
}

TEST(ConstMaps, WorldPagesAndTileLookUp) {
    struct Row {
        // Columns and rows of the three grids, from the finest to the coarsest; area is left, top,
        // right and bottom.
        uint32_t grid[3][2];
        uint32_t area[4];
    };
    // The area cannot be derived from the grid. On page 0, 16 columns of 512 span 8192, which is
    // also its right edge, but the 4 columns of page 1 span 2048 while its area ends at 1536.
    const Row rows[9] = {
        {{{16, 32}, {4, 8}, {2, 4}}, {0, 0, 8192, 9216}},    {{{4, 8}, {1, 2}, {1, 2}}, {286, 190, 1536, 1440}},
        {{{16, 12}, {4, 3}, {2, 2}}, {0, 0, 6144, 4608}},    {{{4, 8}, {2, 4}, {1, 2}}, {416, 256, 1632, 1280}},
        {{{16, 12}, {4, 3}, {2, 2}}, {0, 0, 6144, 4608}},    {{{4, 8}, {2, 4}, {1, 2}}, {384, 0, 1664, 960}},
        {{{8, 16}, {2, 4}, {2, 4}}, {0, 0, 4096, 3072}},     {{{16, 32}, {4, 8}, {2, 4}}, {0, 0, 8192, 9216}},
        {{{4, 8}, {2, 4}, {1, 2}}, {416, 256, 1632, 1280}},
    };
    for (uint32_t page = 0; page < 9; ++page) {
        const WorldDef *w = ConstWorldGetRow(page);
        const Row &r = rows[page];
        EXPECT_EQ(w->tileSize, 512u);
        // Both arrays list the fields in the same order, so the field number in a failure message
        // is an index into this list.
        const uint32_t got[] = {w->columns0, w->rows0, w->columns1, w->rows1, w->columns2, w->rows2,
                                w->left,     w->top,   w->right,    w->bottom};
        const uint32_t want[] = {r.grid[0][0], r.grid[0][1], r.grid[1][0], r.grid[1][1], r.grid[2][0],
                                 r.grid[2][1], r.area[0],    r.area[1],    r.area[2],    r.area[3]};
        for (uint32_t i = 0; i < 10; ++i)
            EXPECT_EQ(got[i], want[i]) << "page " << page << " field " << i;
    }
    EXPECT_ASSERTS(ConstWorldGetRow(9));

    // Pages 7 and 8 have no tiles: null without looking at the grid.
    EXPECT_EQ(ConstWorldMapGetTile(7, {0, 0}), nullptr);
    EXPECT_EQ(ConstWorldMapGetTile1(8, {1000, 1000}), nullptr);
    // The page number itself is still checked, so only pages 7 and 8 get the null answer without a
    // grid check.
    EXPECT_ASSERTS(ConstWorldMapGetTile(9, {0, 0}));
    // The last cell of each grid is inside; one past on either axis is not.
    EXPECT_NO_THROW(ConstWorldMapGetTile(0, {15, 31}));
    // Cell 16 of row 0 would be index 16, well inside the 512 entries of a 16 x 32 grid. Column
    // and row therefore need their own checks; testing the index alone would return the first cell
    // of the next row.
    EXPECT_ASSERTS(ConstWorldMapGetTile(0, {16, 0}));
    EXPECT_ASSERTS(ConstWorldMapGetTile(0, {0, 32}));
    EXPECT_NO_THROW(ConstWorldMapGetTile1(1, {0, 1}));
    // Tile1 reads the second grid, which is 1 x 2 on page 1. Column 1 is outside although index 1
    // exists.
    EXPECT_ASSERTS(ConstWorldMapGetTile1(1, {1, 0}));
    EXPECT_NO_THROW(ConstWorldMapGetTile2(6, {1, 3}));
    EXPECT_ASSERTS(ConstWorldMapGetTile2(6, {2, 0}));
}

TEST(ConstMaps, TileLookUpIsRowMajorWithEmptyCells) {
    // A 3 x 2 grid whose entries array is one longer than the grid and has
    // images in three cells.
    const char16_t a[] = u"a", b[] = u"b", c[] = u"c";
    // The index is y * 3 + x, so cell {1, 1} is entry 4, which is c; counting by columns would
    // reach entry 3, which is null. The extra seventh entry holds an image so that {0, 2}, index
    // 6, would find one if only the array length were checked.
    const char16_t *const entries[7] = {a, nullptr, b, nullptr, c, nullptr, a};
    const IConstWorldMap::Grid grid = {entries, 7, 3, 2};
    EXPECT_EQ(IConstWorldMap::Lookup(grid, {0, 0}), a);
    EXPECT_EQ(IConstWorldMap::Lookup(grid, {1, 0}), nullptr) << "a cell with no image";
    EXPECT_EQ(IConstWorldMap::Lookup(grid, {2, 0}), b);
    EXPECT_EQ(IConstWorldMap::Lookup(grid, {1, 1}), c);
    EXPECT_ASSERTS(IConstWorldMap::Lookup(grid, {3, 0}));
    EXPECT_ASSERTS(IConstWorldMap::Lookup(grid, {0, 2}));
    // Here the cell lies inside the 3 x 2 grid, but its index 4 is past the 4 entries, so the
    // length needs a check besides the two axes.
    const IConstWorldMap::Grid shortGrid = {entries, 4, 3, 2};
    EXPECT_ASSERTS(IConstWorldMap::Lookup(shortGrid, {1, 1})) << "index past the entries";
}

TEST(ConstMaps, PageZeroHasItsTileImages) {
    if (IConstWorldMap::Status().supplied == 0)
        GTEST_SKIP() << "constant data not supplied";
    uint32_t images = 0;
    for (uint32_t y = 0; y < 32; ++y)
        for (uint32_t x = 0; x < 16; ++x)
            images += ConstWorldMapGetTile(0, {x, y}) != nullptr;
    EXPECT_EQ(images, 199u);
}
