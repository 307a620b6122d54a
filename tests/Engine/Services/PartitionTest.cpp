// The spatial partition grid: cell geometry, incremental placement, the
// query and collect walk, and the precondition failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <cstddef>
#include <random>
#include <set>
#include <vector>

#include "Engine/Services/Partition.h"
#include "TestSupport/TestSupport.h"

namespace {

// An object as the partition sees it: an untyped pointer with an entry somewhere inside. The name
// stands first, so the entry is not at the object's own address and has to be found through the
// grid's entryOffset.
struct Thing {
    uint32_t name;
    IPartition::Entry entry;
};

struct PartitionGrid {
    CPartition g;
    // Sets the entry offset and the starting serial before the reset lays out the cells. n sets
    // the cell side at 96 * n units, so 16 gives 1536 and 8 gives 768.
    PartitionGrid(const float *rect, uint32_t n) {
        PartitionInit(&g);
        g.entryOffset = offsetof(Thing, entry);
        g.querySerial = 0;
        PartitionReset(&g, rect, n);
    }
    ~PartitionGrid() { PartitionDestroy(&g); }
};

// Each object is allocated on its own because cells and tags refer to it by address; growing the
// vector moves only the owning pointers. The entry is initialised here, before any placement can
// touch it.
Thing *MakeThing(std::vector<std::unique_ptr<Thing>> &things, uint32_t name) {
    things.push_back(std::make_unique<Thing>());
    Thing *t = things.back().get();
    t->name = name;
    PartitionEntryInit(&t->entry);
    return t;
}

// The objects linked into each cell, by walking the cells themselves.
std::vector<std::set<const void *>> CellContents(const CPartition &g) {
    // Built from the cell side only, so it can be held against what the entries or the rectangles
    // say. A second tag for the same object in a cell fails the insert and is reported.
    std::vector<std::set<const void *>> out(g.cellCount);
    for (uint32_t i = 0; i < g.cellCount; ++i)
        for (IPartition::Tag *t = ListFirst(&g.cells[i].tags); t; t = ListNext(&g.cells[i].tags, t))
            EXPECT_TRUE(out[i].insert(t->object).second) << "one tag per object and cell";
    return out;
}

constexpr float kWorld[4] = {0, 0, 6144, 6144};

}  // namespace

TEST(Partition, CellsAreLaidFromTheTopRow) {
    PartitionGrid grid(kWorld, 16);
    // The side is 96 * 16 = 1536 and 6144 / 1536 = 4. Cells are numbered along a row and then
    // downwards, so 0 is the top left cell and 15 the bottom right one.
    EXPECT_EQ(grid.g.columns, 4u);
    EXPECT_EQ(grid.g.rows, 4u);
    const float *c = grid.g.cells[0].rect;
    EXPECT_EQ(std::vector<float>(c, c + 4), (std::vector<float>{0, 4608, 1536, 6144}));
    const float *last = grid.g.cells[15].rect;
    EXPECT_EQ(std::vector<float>(last, last + 4), (std::vector<float>{4608, 0, 6144, 1536}));
}

TEST(Partition, RefusesBadCellSizesAndWorldsTooWide) {
    // The sizes the other tests build with are powers of two from 2 to 32. These fall outside
    // that: too small, not a power of two, or one doubling too far.
    for (uint32_t n : {0u, 1u, 3u, 64u, 12u}) {
        CPartition g;
        PartitionInit(&g);
        EXPECT_ASSERTS(PartitionReset(&g, kWorld, n)) << n;
        PartitionDestroy(&g);
    }
    CPartition g;
    PartitionInit(&g);
    // A size of 2 makes cells of 192 units, so this world is 256 columns wide and one row high,
    // one column more than the 255 the random sight test stays within.
    const float wide[4] = {0, 0, 256 * 192.0f, 192};
    EXPECT_ASSERTS(PartitionReset(&g, wide, 2));
    PartitionDestroy(&g);
    // Initialised but not reset, so the grid has no cells when the place and query calls below
    // come in.
    PartitionInit(&g);
    Thing t{};
    PartitionEntryInit(&t.entry);
    g.entryOffset = offsetof(Thing, entry);
    const float r[4] = {0, 0, 1, 1};
    uint32_t cells[4] = {0, 0, 1, 1};
    EXPECT_ASSERTS(PartitionPlaceRect(&g, &t, r)) << "not built";
    EXPECT_ASSERTS(PartitionQueryRect(&g, cells)) << "not built";
    PartitionDestroy(&g);
}

TEST(Partition, CellRangesCoverOnlyOverlappedCells) {
    PartitionGrid grid(kWorld, 16);
    // A result is first column, first row, end column, end row, with exclusive ends. For the
    // rectangle 1000, 4000 to 2000, 5000 the columns run from 0.65 to 1.3, giving 0 to 2, and the
    // rows from (6144 - 5000) / 1536 = 0.74 to 1.39, giving 0 to 2. A rectangle that only touches
    // a neighbour's edge does not reach into it, and one that covers nothing yields four zeros.
    struct Case {
        float rect[4];
        uint32_t cells[4];
    } cases[] = {
        {{0, 4608, 1536, 6144}, {0, 0, 1, 1}},       // exactly one cell
        {{1000, 4000, 2000, 5000}, {0, 0, 2, 2}},    // four cells
        {{-500, -500, 100, 100}, {0, 3, 1, 4}},      // clipped at the bottom-left
        {{7000, 7000, 8000, 8000}, {0, 0, 0, 0}},    // outside
        {{100, 100, 100, 200}, {0, 0, 0, 0}},        // no width
        {{-1e6f, -1e6f, 1e6f, 1e6f}, {0, 0, 4, 4}},  // the whole world
    };
    for (const Case &c : cases) {
        uint32_t out[4];
        PartitionCellRange(&grid.g, out, c.rect);
        EXPECT_EQ(std::vector<uint32_t>(out, out + 4), std::vector<uint32_t>(c.cells, c.cells + 4))
            << c.rect[0] << "," << c.rect[1];
    }
}

TEST(Partition, PlacementIsIncrementalAndCollectReturnsEachObjectOnce) {
    PartitionGrid grid(kWorld, 16);
    std::vector<std::unique_ptr<Thing>> things;
    Thing *a = MakeThing(things, 1);
    const float four[4] = {1000, 4000, 2000, 5000};
    PartitionPlaceRect(&grid.g, a, four);
    EXPECT_EQ(std::vector<uint8_t>(a->entry.cellRect, a->entry.cellRect + 4), (std::vector<uint8_t>{0, 0, 2, 2}));
    // The first tag's address serves as the witness: had the move unlinked and linked the object
    // again, the list need not start with the same tag.
    IPartition::Tag *first = ListFirst(&a->entry.tags);
    const float nudged[4] = {1010, 4010, 2010, 5010};
    PartitionPlaceRect(&grid.g, a, nudged);
    EXPECT_EQ(ListFirst(&a->entry.tags), first) << "a move inside the same cells leaves the links";

    uint32_t all[4] = {0, 0, 4, 4};
    PartitionQueryRect(&grid.g, all);
    // All 16 cells are asked for, but only the four that hold a tag are listed.
    EXPECT_EQ(grid.g.results.count, 4u);
    CArray<void *> out;
    PartitionCollect(&grid.g, &out);
    // The object hangs in all four listed cells. Collecting raises the serial from 0 to 1 and
    // stamps the object with it, and the stamp keeps the other three cells from adding it again.
    ASSERT_EQ(out.count, 1u);
    EXPECT_EQ(out[0], a);
    EXPECT_EQ(a->entry.stamp, 1);
    // The output array is appended to, not emptied, so the second collect brings the count to 2.
    PartitionCollect(&grid.g, &out);
    EXPECT_EQ(out.count, 2u) << "a new serial returns it again";

    // A rectangle off the map takes the object out of its cells and sets the stamp back to -1,
    // leaving an entry like one that was never placed.
    const float outside[4] = {9000, 9000, 9100, 9100};
    PartitionPlaceRect(&grid.g, a, outside);
    EXPECT_EQ(a->entry.stamp, -1);
    EXPECT_TRUE(ListIsEmpty(&a->entry.tags));
    // The grid is 4 x 4, so nothing of this range is left after clipping. The count of 4 still
    // comes from the query before it.
    const uint32_t none[4] = {5, 5, 9, 9};
    PartitionQueryRect(&grid.g, none);
    EXPECT_EQ(grid.g.results.count, 4u) << "an empty clipped query leaves the results";
}

// Random placements, moves and removals: the cells always hold exactly the
// objects whose rectangles overlap them, and queries return exactly the
// objects of the asked cells.
TEST(Partition, RandomPlacementsKeepCellsExact) {
    const float world[4] = {-3072, 0, 6144, 3072 * 2};
    PartitionGrid grid(world, 8);  // 12 x 8 cells of 768
    std::mt19937 rng(7);  // 32-bit draws
    // Positions reach past the world on every side and sizes cover up to several cells, so the
    // draws include objects that are clipped, that span many cells, and that miss the map.
    std::uniform_real_distribution<float> pos(-4000, 7000), size(0, 2500);
    std::vector<std::unique_ptr<Thing>> things;
    for (uint32_t i = 0; i < 40; ++i)
        MakeThing(things, i);
    std::vector<std::array<uint32_t, 4>> expect(40, {0, 0, 0, 0});
    for (int step = 0; step < 2000; ++step) {
        const uint32_t i = rng() % 40;
        Thing *t = things[i].get();
        if (rng() % 6 == 0) {
            // The draw may pick an object that is not placed, so a removal has to be harmless for
            // an entry without tags.
            PartitionRemove(&grid.g, t);
            expect[i] = {0, 0, 0, 0};
        } else {
            const float x = pos(rng), y = pos(rng);
            const float r[4] = {x, y, x + size(rng), y + size(rng)};
            PartitionPlaceRect(&grid.g, t, r);
            uint32_t c[4];
            // The expectation comes from the grid's own range function, so this loop proves the
            // links follow the ranges; the last part of the test proves the ranges themselves.
            PartitionCellRange(&grid.g, c, r);
            expect[i] = {c[0], c[1], c[2], c[3]};
        }
        // The full comparison visits every object and cell, so it runs on one step in 50, 40 times
        // in all.
        if (step % 50)
            continue;
        const auto cells = CellContents(grid.g);
        for (uint32_t k = 0; k < 40; ++k)
            for (uint32_t row = 0; row < grid.g.rows; ++row)
                for (uint32_t col = 0; col < grid.g.columns; ++col) {
                    const bool in =
                        col >= expect[k][0] && col < expect[k][2] && row >= expect[k][1] && row < expect[k][3];
                    EXPECT_EQ(cells[row * grid.g.columns + col].count(things[k].get()) == 1, in)
                        << "object " << k << " cell " << col << "," << row;
                }
        const uint32_t q[2] = {uint32_t(rng() % 12), uint32_t(rng() % 8)};
        // The query starts inside the 12 x 8 grid but may end beyond it: column 11 with a width of
        // 6 asks up to 17 and is cut to 12. Because the start is inside, the clipped range is
        // never empty and the results are always renewed.
        const uint32_t qr[4] = {q[0], q[1], q[0] + 1 + uint32_t(rng() % 6), q[1] + 1 + uint32_t(rng() % 4)};
        PartitionQueryRect(&grid.g, qr);
        CArray<void *> out;
        PartitionCollect(&grid.g, &out);
        std::set<void *> got(out.begin(), out.end());
        // A set drops repeats, so equal sizes mean that no object came out twice.
        EXPECT_EQ(got.size(), out.count) << "each object once";
        std::set<void *> want;
        // Two half-open ranges overlap when each starts before the other ends. An unplaced object
        // has an end of 0, which no query start is below, so it is never wanted.
        for (uint32_t k = 0; k < 40; ++k)
            if (expect[k][0] < std::min(qr[2], 12u) && qr[0] < expect[k][2] && expect[k][1] < std::min(qr[3], 8u) &&
                qr[1] < expect[k][3])
                want.insert(things[k].get());
        EXPECT_EQ(got, want);
    }
    PartitionClear(&grid.g);
    for (auto &t : things) {
        EXPECT_EQ(t->entry.stamp, -1);
        EXPECT_TRUE(ListIsEmpty(&t->entry.tags)) << "the clear leaves no tag on an entry";
    }
    // Placed again after the clear, each object lies in exactly the cells
    // its rectangle covers, worked out here in double precision from the
    // cell side of 768.
    for (uint32_t k = 0; k < 40; ++k) {
        const float x = pos(rng), y = pos(rng);
        const float r[4] = {x, y, x + size(rng), y + size(rng)};
        PartitionPlaceRect(&grid.g, things[k].get(), r);
        const double x0 = std::max<double>(r[0], world[0]), x1 = std::min<double>(r[2], world[2]);
        const double y0 = std::max<double>(r[1], world[1]), y1 = std::min<double>(r[3], world[3]);
        // Nothing is left of the rectangle inside the world, so the object must be in no cell.
        if (!(x0 < x1 && y0 < y1)) {
            expect[k] = {0, 0, 0, 0};
            continue;
        }
        // Starts round down and ends round up. A rectangle from 100, 100 to 900, 800 gives columns
        // 3172 / 768 = 4.13 and 3972 / 768 = 5.17, so 4 to 6, and rows 5344 / 768 = 6.96 and 6044
        // / 768 = 7.87, so 6 to 8.
        expect[k] = {uint32_t(std::floor((x0 - world[0]) / 768.0)), uint32_t(std::floor((world[3] - y1) / 768.0)),
                     std::min(12u, uint32_t(std::ceil((x1 - world[0]) / 768.0))),
                     std::min(8u, uint32_t(std::ceil((world[3] - y0) / 768.0)))};
    }
    const auto cells = CellContents(grid.g);
    for (uint32_t k = 0; k < 40; ++k)
        for (uint32_t row = 0; row < grid.g.rows; ++row)
            for (uint32_t col = 0; col < grid.g.columns; ++col) {
                const bool in = col >= expect[k][0] && col < expect[k][2] && row >= expect[k][1] && row < expect[k][3];
                EXPECT_EQ(cells[row * grid.g.columns + col].count(things[k].get()) == 1, in)
                    << "object " << k << " cell " << col << "," << row;
            }
    PartitionClear(&grid.g);  // the things go before the grid
}

TEST(Partition, CellsMapIntoTheSightWindowAroundTheViewersChunk) {
    // A chunk is 16 >> level cells wide and the viewer's chunk lands on chunk 12 of the window. In
    // the first case a chunk has 4 cells, so chunk 10 begins at cell 40, and cell 40 maps to bit
    // 12 * 4 = 48. In the fourth, 0 - 320 + 192 is below zero: the start becomes 0 and the width
    // of 5 is kept.
    struct Case {
        uint32_t cells[4];
        uint32_t chunk[2];
        uint32_t level;
        uint32_t bits[4];
    } cases[] = {
        {{40, 28, 44, 32}, {10, 7}, 2, {48, 48, 52, 52}},
        {{41, 30, 43, 31}, {10, 7}, 2, {49, 50, 51, 51}},           // the offset inside the chunk stays
        {{200, 200, 203, 210}, {12, 12}, 0, {200, 200, 203, 210}},  // viewer in chunk 12 of its window
        {{0, 16, 5, 20}, {20, 13}, 0, {0, 0, 5, 4}},                // west of the window: raised to 0, same size
        {{30, 0, 31, 1}, {25, 0}, 4, {17, 12, 18, 13}},             // one bit per chunk
    };
    for (const Case &c : cases) {
        uint32_t out[4];
        PartitionCellsToSightWindow(c.cells, c.chunk, c.level, out);
        EXPECT_EQ(std::vector<uint32_t>(out, out + 4), std::vector<uint32_t>(c.bits, c.bits + 4)) << c.cells[0];
    }
    // A bitmap row has 400 >> level bits in whole 32-bit words: 400 bits need 13, 200 need 7, 100
    // need 4, 50 need 2 and 25 need 1.
    const uint32_t words[] = {13, 7, 4, 2, 1};
    for (uint32_t level = 0; level < 5; ++level)
        EXPECT_EQ(PartitionSightRowWords(level), words[level]);
}

// Random maps, objects, sight bitmaps and viewers: the sight query returns
// exactly the non-empty cells a scan of every cell finds in view and in
// radius, with their pass bits, and the pass collect puts each object of
// those cells once into each list its cells ask for.
TEST(Partition, SightQueriesMatchAScanOfEveryCellAndObject) {
    std::mt19937 rng(11);
    size_t cellsInSight = 0;
    for (int round = 0; round < 60; ++round) {
        const uint32_t level = rng() % 5;
        // The two shifts cancel out: a chunk is always 96 * 2 * 16 = 3072 units wide. At level 2
        // that is 4 cells of 768.
        const uint32_t n = 2u << level, perChunk = 16u >> level;  // cells per chunk side
        // Keeps the grid within 255 cells on a side, which is 15 chunks at level 0, where each
        // chunk has 16 cells.
        const uint32_t maxChunks = std::min(40u, 255u / perChunk);
        const uint32_t chunksX = 1 + rng() % maxChunks, chunksY = 1 + rng() % maxChunks;
        const float minX = -3072.0f * float(rng() % 3), minY = 3072.0f * float(rng() % 3);
        const float world[4] = {minX, minY, minX + 3072.0f * float(chunksX), minY + 3072.0f * float(chunksY)};
        std::vector<std::unique_ptr<Thing>> things;  // outlives the grid
        PartitionGrid grid(world, n);
        grid.g.sightLevel = level;
        grid.g.viewRadius = 1 + rng() % 40;
        const double cell = 96.0 * n;
        std::vector<std::array<double, 4>> rects;
        for (uint32_t i = 0; i < 150; ++i) {
            Thing *t = MakeThing(things, i);
            // Half-unit coordinates never lie on a cell edge.
            const double x = world[0] - 500 + double(rng() % uint32_t(world[2] - world[0] + 1000)) + 0.5;
            const double y = world[1] - 500 + double(rng() % uint32_t(world[3] - world[1] + 1000)) + 0.5;
            const double w = double(rng() % uint32_t(3 * cell)) + 1, h = double(rng() % uint32_t(3 * cell)) + 1;
            const float r[4] = {float(x), float(y), float(x + w), float(y + h)};
            PartitionPlaceRect(&grid.g, t, r);
            // The scan keeps doubles while the grid got floats. Half-unit values of this size fit
            // a float exactly, so both work on the same rectangle.
            rects.push_back({x, y, x + w, y + h});
        }
        const uint32_t words = PartitionSightRowWords(level), bitRows = 400u >> level;
        std::vector<uint32_t> sets[2];
        for (auto &s : sets) {
            s.resize(size_t{words} * bitRows);
            const uint32_t density = rng() % 4;  // 0: empty, else about density / 4 set
            for (uint32_t &word : s)
                for (uint32_t b = 0; b < 32; ++b)
                    word |= (rng() % 4 < density ? 1u : 0u) << b;
        }
        const float viewer[2] = {world[0] - 1000 + float(rng() % uint32_t(world[2] - world[0] + 2000)),
                                 world[1] - 1000 + float(rng() % uint32_t(world[3] - world[1] + 2000))};
        PartitionQuerySight(&grid.g, viewer, sets[0].data(), sets[1].data());

        // The scan: the viewer's cell and the window's first chunk from the
        // clamped position; a cell is in sight when its bit in the window is
        // set in either bitmap.
        const double vx = std::clamp(double(viewer[0]), double(world[0]), double(world[2]) - 1);
        const double vy = std::clamp(double(viewer[1]), double(world[1]), double(world[3]) - 1);
        const int64_t cx = int64_t((vx - world[0]) / cell), cy = int64_t((world[3] - vy) / cell);
        // The window begins 12 chunks before the viewer's chunk, but never before chunk 0, and is
        // counted in cells here. A viewer in chunk 20 at level 2 gives (20 - 12) * 4 = 32.
        const int64_t originX = std::max<int64_t>(0, int64_t((vx - world[0]) / 3072) - 12) * perChunk;
        const int64_t originY = std::max<int64_t>(0, int64_t((world[3] - vy) / 3072) - 12) * perChunk;
        const int64_t r = grid.g.viewRadius;
        std::vector<IPartition::Cell *> want;
        std::vector<uint32_t> wantOwner;
        std::set<void *> wantLists[2];
        for (uint32_t row = 0; row < grid.g.rows; ++row) {
            for (uint32_t col = 0; col < grid.g.columns; ++col) {
                // The radius is a half-open square around the viewer's cell: with cell 10 and
                // radius 2, columns 8 to 11 are in and 12 is out.
                if (int64_t(col) < cx - r || int64_t(col) >= cx + r || int64_t(row) < cy - r || int64_t(row) >= cy + r)
                    continue;
                const int64_t bx = int64_t(col) - originX, by = int64_t(row) - originY;
                // A cell without a bit in the window counts as out of sight. The bounds also keep
                // the bitmap index below in range.
                if (bx < 0 || by < 0 || bx >= int64_t(bitRows) || by >= int64_t(bitRows))
                    continue;
                uint32_t passes = 0;
                // Bit 0 stands for the first bitmap and bit 1 for the second, so a cell seen in
                // both carries 3.
                for (uint32_t s = 0; s < 2; ++s)
                    if ((sets[s][size_t(by) * words + size_t(bx) / 32] >> (bx % 32)) & 1)
                        passes |= 1u << s;
                const double x0 = world[0] + col * cell, y1 = world[3] - row * cell;
                std::vector<void *> inside;
                // Overlap is tested on the original rectangles, not on the grid's links, so a
                // wrong placement would show up here as well.
                for (uint32_t i = 0; i < things.size(); ++i)
                    if (rects[i][0] < x0 + cell && x0 < rects[i][2] && rects[i][1] < y1 && y1 - cell < rects[i][3])
                        inside.push_back(things[i].get());
                if (!passes || inside.empty())
                    continue;
                want.push_back(&grid.g.cells[row * grid.g.columns + col]);
                wantOwner.push_back(passes);
                // An object goes into a list when any one of its cells asks for it, so it may be
                // wanted in both. The sets absorb the repeats from neighbouring cells.
                for (uint32_t s = 0; s < 2; ++s)
                    if (passes & (1u << s))
                        wantLists[s].insert(inside.begin(), inside.end());
            }
        }
        // Compared as vectors, so the order counts too: along each row, from the top row down. It
        // is an assertion because the owner check below reads each wanted cell's pass bits as left
        // by this query.
        ASSERT_EQ(std::vector<IPartition::Cell *>(grid.g.results.begin(), grid.g.results.end()), want)
            << "round " << round;
        for (size_t i = 0; i < want.size(); ++i)
            EXPECT_EQ(want[i]->owner, wantOwner[i]);
        cellsInSight += want.size();

        for (int twice = 0; twice < 2; ++twice) {  // a second collect returns them again
            CArray<void *> lists[2];
            PartitionCollectPasses(&grid.g, &lists[0], &lists[1]);
            for (uint32_t s = 0; s < 2; ++s) {
                const std::set<void *> got(lists[s].begin(), lists[s].end());
                EXPECT_EQ(got.size(), lists[s].count) << "each object once per list";
                EXPECT_EQ(got, wantLists[s]) << "round " << round << " list " << s;
            }
        }
    }
    // With empty bitmaps or viewers far from the objects every round would agree on nothing; this
    // floor shows the rounds had something to compare.
    EXPECT_GT(cellsInSight, 500u) << "the rounds find cells in sight";
}

TEST(Partition, SightQueryNeedsABuiltGrid) {
    CPartition g;
    PartitionInit(&g);
    const float viewer[2] = {0, 0};
    // A full bitmap for level 0, 13 words for each of 400 rows, so the missing cells are the only
    // thing wrong with the call.
    uint32_t bits[13 * 400] = {};
    EXPECT_ASSERTS(PartitionQuerySight(&g, viewer, bits, bits));
    PartitionDestroy(&g);
}

// On the 6,144-unit default map every viewer lies within 12 chunks of the
// west and north edges, where the visibility window starts at chunk 0: the
// query reads each cell's bit at the cell's own place in the window.
TEST(Partition, SightQueryNearTheWestAndNorthEdgesReadsTheWindowFromChunkZero) {
    std::vector<std::unique_ptr<Thing>> things;
    PartitionGrid grid(kWorld, 8);  // 8 x 8 cells of 768, level 2
    grid.g.sightLevel = 2;
    grid.g.viewRadius = 8;
    Thing *t = MakeThing(things, 1);
    const float inCell31[4] = {3 * 768 + 10, 6144 - 2 * 768 + 10, 3 * 768 + 20,
                               6144 - 2 * 768 + 20};  // column 3, row 1
    PartitionPlaceRect(&grid.g, t, inCell31);
    // At level 2 the window has 100 rows of 4 words.
    std::vector<uint32_t> seen(4 * 100, 0), water(4 * 100, 0);
    seen[1 * 4 + 0] = 1u << 3;  // bit (3, 1)
    // The viewer is in column 6, row 6, so a radius of 8 covers the whole map. Its chunk is 1 both
    // ways: a window begun 12 chunks earlier, at -11, would look for column 3 at bit 3 + 44 = 47,
    // which is not set.
    const float viewer[2] = {5000, 1000};
    PartitionQuerySight(&grid.g, viewer, seen.data(), water.data());
    ASSERT_EQ(grid.g.results.count, 1u);
    EXPECT_EQ(grid.g.results[0], &grid.g.cells[1 * 8 + 3]);
    // Only the first bitmap has the cell's bit, so the pass bits are 1 and the second list stays
    // empty.
    EXPECT_EQ(grid.g.results[0]->owner, 1u);
    CArray<void *> first, second;
    PartitionCollectPasses(&grid.g, &first, &second);
    ASSERT_EQ(first.count, 1u);
    EXPECT_EQ(first[0], t);
    EXPECT_EQ(second.count, 0u);
}
