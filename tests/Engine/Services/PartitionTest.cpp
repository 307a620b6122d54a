// The spatial partition grid: cell geometry, incremental placement, the
// query and collect walk, and the precondition failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <cstddef>
#include <random>
#include <set>
#include <vector>

#include "Engine/Services/Partition.h"
#include "TestSupport/TestSupport.h"

namespace {

struct Thing {
    uint32_t name;
    IPartition::Entry entry;
};

struct Grid {
    CPartition g;
    Grid(const float *rect, uint32_t n) {
        PartitionInit(&g);
        g.entryOffset = offsetof(Thing, entry);
        g.querySerial = 0;
        PartitionReset(&g, rect, n);
    }
    ~Grid() { PartitionDestroy(&g); }
};

Thing *MakeThing(std::vector<std::unique_ptr<Thing>> &things, uint32_t name) {
    things.push_back(std::make_unique<Thing>());
    Thing *t = things.back().get();
    t->name = name;
    PartitionEntryInit(&t->entry);
    return t;
}

// The objects linked into each cell, by walking the cells themselves.
std::vector<std::set<const void *>> CellContents(const CPartition &g) {
    std::vector<std::set<const void *>> out(g.cellCount);
    for (uint32_t i = 0; i < g.cellCount; ++i)
        for (IPartition::Tag *t = ListFirst(&g.cells[i].tags); t; t = ListNext(&g.cells[i].tags, t))
            EXPECT_TRUE(out[i].insert(t->object).second) << "one tag per object and cell";
    return out;
}

constexpr float kWorld[4] = {0, 0, 6144, 6144};

}  // namespace

TEST(Partition, CellsAreLaidFromTheTopRow) {
    Grid grid(kWorld, 16);
    EXPECT_EQ(grid.g.columns, 4u);
    EXPECT_EQ(grid.g.rows, 4u);
    const float *c = grid.g.cells[0].rect;
    EXPECT_EQ(std::vector<float>(c, c + 4), (std::vector<float>{0, 4608, 1536, 6144}));
    const float *last = grid.g.cells[15].rect;
    EXPECT_EQ(std::vector<float>(last, last + 4), (std::vector<float>{4608, 0, 6144, 1536}));
}

TEST(Partition, RefusesBadCellSizesAndWorldsTooWide) {
    for (uint32_t n : {0u, 1u, 3u, 64u, 12u}) {
        CPartition g;
        PartitionInit(&g);
        EXPECT_ASSERTS(PartitionReset(&g, kWorld, n)) << n;
        PartitionDestroy(&g);
    }
    CPartition g;
    PartitionInit(&g);
    const float wide[4] = {0, 0, 256 * 192.0f, 192};
    EXPECT_ASSERTS(PartitionReset(&g, wide, 2));
    PartitionDestroy(&g);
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
    Grid grid(kWorld, 16);
    struct Case {
        float rect[4];
        uint32_t cells[4];
    } cases[] = {
        {{0, 4608, 1536, 6144}, {0, 0, 1, 1}},      // exactly one cell
        {{1000, 4000, 2000, 5000}, {0, 0, 2, 2}},   // four cells
        {{-500, -500, 100, 100}, {0, 3, 1, 4}},     // clipped at the bottom-left
        {{7000, 7000, 8000, 8000}, {0, 0, 0, 0}},   // outside
        {{100, 100, 100, 200}, {0, 0, 0, 0}},       // no width
        {{-1e6f, -1e6f, 1e6f, 1e6f}, {0, 0, 4, 4}}, // the whole world
    };
    for (const Case &c : cases) {
        uint32_t out[4];
        PartitionCellRange(&grid.g, out, c.rect);
        EXPECT_EQ(std::vector<uint32_t>(out, out + 4), std::vector<uint32_t>(c.cells, c.cells + 4))
            << c.rect[0] << "," << c.rect[1];
    }
}

TEST(Partition, PlacementIsIncrementalAndCollectReturnsEachObjectOnce) {
    Grid grid(kWorld, 16);
    std::vector<std::unique_ptr<Thing>> things;
    Thing *a = MakeThing(things, 1);
    const float four[4] = {1000, 4000, 2000, 5000};
    PartitionPlaceRect(&grid.g, a, four);
    EXPECT_EQ(std::vector<uint8_t>(a->entry.cellRect, a->entry.cellRect + 4), (std::vector<uint8_t>{0, 0, 2, 2}));
    IPartition::Tag *first = ListFirst(&a->entry.tags);
    const float nudged[4] = {1010, 4010, 2010, 5010};
    PartitionPlaceRect(&grid.g, a, nudged);
    EXPECT_EQ(ListFirst(&a->entry.tags), first) << "a move inside the same cells leaves the links";

    uint32_t all[4] = {0, 0, 4, 4};
    PartitionQueryRect(&grid.g, all);
    EXPECT_EQ(grid.g.results.count, 4u);
    CArray<void *> out;
    PartitionCollect(&grid.g, &out);
    ASSERT_EQ(out.count, 1u);
    EXPECT_EQ(out[0], a);
    EXPECT_EQ(a->entry.stamp, 1);
    PartitionCollect(&grid.g, &out);
    EXPECT_EQ(out.count, 2u) << "a new serial returns it again";

    const float outside[4] = {9000, 9000, 9100, 9100};
    PartitionPlaceRect(&grid.g, a, outside);
    EXPECT_EQ(a->entry.stamp, -1);
    EXPECT_TRUE(ListIsEmpty(&a->entry.tags));
    const uint32_t none[4] = {5, 5, 9, 9};
    PartitionQueryRect(&grid.g, none);
    EXPECT_EQ(grid.g.results.count, 4u) << "an empty clipped query leaves the results";
}

// Random placements, moves and removals: the cells always hold exactly the
// objects whose rectangles overlap them, and queries return exactly the
// objects of the asked cells.
TEST(Partition, RandomPlacementsKeepCellsExact) {
    const float world[4] = {-3072, 0, 6144, 3072 * 2};
    Grid grid(world, 8);  // 12 x 8 cells of 768
    std::mt19937 rng(7);  // 32-bit draws
    std::uniform_real_distribution<float> pos(-4000, 7000), size(0, 2500);
    std::vector<std::unique_ptr<Thing>> things;
    for (uint32_t i = 0; i < 40; ++i)
        MakeThing(things, i);
    std::vector<std::array<uint32_t, 4>> expect(40, {0, 0, 0, 0});
    for (int step = 0; step < 2000; ++step) {
        const uint32_t i = rng() % 40;
        Thing *t = things[i].get();
        if (rng() % 6 == 0) {
            PartitionRemove(&grid.g, t);
            expect[i] = {0, 0, 0, 0};
        } else {
            const float x = pos(rng), y = pos(rng);
            const float r[4] = {x, y, x + size(rng), y + size(rng)};
            PartitionPlaceRect(&grid.g, t, r);
            uint32_t c[4];
            PartitionCellRange(&grid.g, c, r);
            expect[i] = {c[0], c[1], c[2], c[3]};
        }
        if (step % 50)
            continue;
        const auto cells = CellContents(grid.g);
        for (uint32_t k = 0; k < 40; ++k)
            for (uint32_t row = 0; row < grid.g.rows; ++row)
                for (uint32_t col = 0; col < grid.g.columns; ++col) {
                    const bool in = col >= expect[k][0] && col < expect[k][2] && row >= expect[k][1] &&
                                    row < expect[k][3];
                    EXPECT_EQ(cells[row * grid.g.columns + col].count(things[k].get()) == 1, in)
                        << "object " << k << " cell " << col << "," << row;
                }
        const uint32_t q[2] = {uint32_t(rng() % 12), uint32_t(rng() % 8)};
        const uint32_t qr[4] = {q[0], q[1], q[0] + 1 + uint32_t(rng() % 6), q[1] + 1 + uint32_t(rng() % 4)};
        PartitionQueryRect(&grid.g, qr);
        CArray<void *> out;
        PartitionCollect(&grid.g, &out);
        std::set<void *> got(out.begin(), out.end());
        EXPECT_EQ(got.size(), out.count) << "each object once";
        std::set<void *> want;
        for (uint32_t k = 0; k < 40; ++k)
            if (expect[k][0] < std::min(qr[2], 12u) && qr[0] < expect[k][2] && expect[k][1] < std::min(qr[3], 8u) &&
                qr[1] < expect[k][3])
                want.insert(things[k].get());
        EXPECT_EQ(got, want);
    }
    PartitionClear(&grid.g);
    for (auto &t : things)
        EXPECT_EQ(t->entry.stamp, -1);
}
