// The explored areas' builds: one detail tile's explored mesh (1,024
// vertices, 1,536 indices) and the coarse alpha of a world row of eight
// 512 x 512 textures (4 x 2 textures, 131,072 DXT3 blocks), over a grid of
// 512 x 256 cells (the row's 4 x 4 texels a cell) explored at random to one half. The reference is a numpy
// build of the same values (bench/gm_map_explored_numpy.py).
//
// Figures (Release, 15 cores shared with other builds, medians of 5 runs):
// the mesh 18.4 us of processor time (21.8 us wall); the row's coarse alpha
// 18.3 ms (19.6 ms wall). The numpy build of the same values: the mesh
// 0.19 ms, the coarse alpha 27.6 ms. The coarse alpha of a whole row is
// the cost of the first fill; the view rewrites only the changed
// rectangle around the player afterwards.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "Game/Map/GmMapApi.h"

namespace {

constexpr uint32_t kWidth = 512, kHeight = 256;

struct Grid {
    CBitArray bits{};
    Grid() {
        std::mt19937 rng(5);
        for (uint32_t w = 0; w < kWidth * kHeight / 32; ++w)
            ArrayPush(&bits, uint32_t(rng()));
    }
    ~Grid() { ArrayDestroy(&bits); }
    GmMapExploredGrid View() const { return GmMapExploredGrid{&bits, kWidth, kHeight}; }
};

void BM_ExploredMesh(benchmark::State &state) {
    const Grid g;
    std::vector<GmMapTileVertex> v(kGmMapTileVertices);
    std::vector<uint16_t> i(kGmMapTileIndices);
    uint32_t tile = 0;
    for (auto _ : state) {
        GmMapBuildExploredMesh(g.View(), tile % 16, (tile / 16) % 8, v.data(), i.data());
        benchmark::DoNotOptimize(v.data());
        ++tile;
    }
}
BENCHMARK(BM_ExploredMesh)->Unit(benchmark::kMicrosecond);

void BM_CoarseAlphaRow(benchmark::State &state) {
    const Grid g;
    // A 512 x 512 texture of 8-pixel texels covers 128 x 128 cells.
    constexpr uint32_t kBlocks = 128;
    std::vector<uint8_t> out(size_t(16) * kBlocks * kBlocks);
    for (auto _ : state) {
        for (uint32_t ty = 0; ty < 2; ++ty)
            for (uint32_t tx = 0; tx < 4; ++tx) {
                GmMapExploredAlphaBlocks(g.View(), tx * kBlocks, ty * kBlocks, kBlocks, kBlocks, out.data());
                benchmark::DoNotOptimize(out.data());
            }
    }
}
BENCHMARK(BM_CoarseAlphaRow)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
