// The partition's sight query and pass collect against a plain loop over
// every prop testing the sight bits of the cells it covers. 2,000 props
// spread over a map of 12 x 12 chunks (48 x 48 cells of 768 units), the
// viewer in the middle with a view radius of 8 cells; the visible bits cover
// the 16 x 16 cells around it (about 10 % of the props), the water bits a
// 4 x 4 corner of those. Both sides fill the same two lists.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <random>
#include <vector>

#include "Engine/Services/Partition.h"

namespace {

constexpr uint32_t kProps = 2000;
constexpr uint32_t kLevel = 2;  // cells of 768 units: 4 bits per chunk side
constexpr float kMap = 12 * 3072.0f;

struct Prop {
    float rect[4];
    IPartition::Entry entry;
};

struct Scene {
    CPartition grid;
    std::vector<Prop> props = std::vector<Prop>(kProps);
    std::vector<uint32_t> sets[2];
    float viewer[2] = {kMap / 2 + 100, kMap / 2 + 100};

    Scene() {
        PartitionInit(&grid);
        grid.entryOffset = offsetof(Prop, entry);
        grid.querySerial = 0;
        const float world[4] = {0, 0, kMap, kMap};
        PartitionReset(&grid, world, 8);
        grid.sightLevel = kLevel;
        grid.viewRadius = 8;
        std::mt19937 rng(5);
        std::uniform_real_distribution<float> pos(0, kMap - 300), size(20, 300);
        for (Prop &p : props) {
            PartitionEntryInit(&p.entry);
            p.rect[0] = pos(rng);
            p.rect[1] = pos(rng);
            p.rect[2] = p.rect[0] + size(rng);
            p.rect[3] = p.rect[1] + size(rng);
            PartitionPlaceRect(&grid, &p, p.rect);
        }
        // The viewer's chunk is 6, so the window starts at chunk 0 and bit
        // coordinates are cell coordinates.
        const uint32_t words = PartitionSightRowWords(kLevel);
        for (auto &s : sets)
            s.assign(size_t{words} * (400 >> kLevel), 0);
        for (uint32_t y = 16; y < 32; ++y)
            for (uint32_t x = 16; x < 32; ++x) {
                sets[0][y * words + x / 32] |= 1u << (x % 32);
                if (x < 20 && y < 20)
                    sets[1][y * words + x / 32] |= 1u << (x % 32);
            }
    }
    ~Scene() { PartitionDestroy(&grid); }
};

void BM_PartitionSightQuery(benchmark::State &state) {
    Scene scene;
    CArray<void *> lists[2];
    for (auto _ : state) {
        lists[0].count = lists[1].count = 0;
        PartitionQuerySight(&scene.grid, scene.viewer, scene.sets[0].data(), scene.sets[1].data());
        PartitionCollectPasses(&scene.grid, &lists[0], &lists[1]);
        benchmark::DoNotOptimize(lists[0].data);
    }
    state.counters["visible"] = double(lists[0].count);
    state.counters["water"] = double(lists[1].count);
}

// Every prop, every cell of its rectangle, both bits.
void BM_EveryPropsCellBits(benchmark::State &state) {
    Scene scene;
    CArray<void *> lists[2];
    const uint32_t words = PartitionSightRowWords(kLevel);
    const uint32_t *sets[2] = {scene.sets[0].data(), scene.sets[1].data()};
    const uint32_t cx = uint32_t(scene.viewer[0] / 768), cy = uint32_t((kMap - scene.viewer[1]) / 768);
    const uint32_t r = scene.grid.viewRadius;
    for (auto _ : state) {
        lists[0].count = lists[1].count = 0;
        for (Prop &p : scene.props) {
            const uint8_t *c = p.entry.cellRect;
            uint32_t passes = 0;
            for (uint32_t y = c[1]; y < c[3]; ++y)
                for (uint32_t x = c[0]; x < c[2]; ++x) {
                    if (x + r < cx || x >= cx + r || y + r < cy || y >= cy + r)
                        continue;
                    for (uint32_t s = 0; s < 2; ++s)
                        passes |= ((sets[s][y * words + x / 32] >> (x % 32)) & 1u) << s;
                }
            if (passes & 1)
                ArrayPush(&lists[0], static_cast<void *>(&p));
            if (passes & 2)
                ArrayPush(&lists[1], static_cast<void *>(&p));
        }
        benchmark::DoNotOptimize(lists[0].data);
    }
    state.counters["visible"] = double(lists[0].count);
    state.counters["water"] = double(lists[1].count);
}

BENCHMARK(BM_PartitionSightQuery);
BENCHMARK(BM_EveryPropsCellBits);

}  // namespace

BENCHMARK_MAIN();
