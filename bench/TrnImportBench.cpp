// The import of a full-form Terrain chunk (the generator's 1024 x 1024
// terrain, written by the benchmark build's worldgen run) beside plain
// copies of the same records into the same tiles, run side by side; both
// build and free the terrain's maps each pass. Goal: the import within
// 1.5x of the copies.
#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "Engine/Terrain/TrnInt.h"

namespace {

struct Payload {
    std::vector<uint8_t> full;
    uint32_t width = 0, height = 0;
    float rect[4] = {};
    std::map<uint32_t, std::pair<size_t, uint32_t>> records;  // tag -> payload offset, size (first of a tag)
};

uint32_t Le32(const uint8_t *p) {
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
}

const Payload &Terrain() {
    static const Payload payload = [] {
        Payload p;
        std::ifstream in(std::string(VD_BENCH_WORLDGEN_DIR) + "/terrain-bench.bloated", std::ios::binary);
        const std::vector<uint8_t> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The container's Terrain chunk (type 2 in the full form).
        for (size_t at = 5; at + 8 <= image.size();) {
            const uint32_t id = Le32(image.data() + at), size = Le32(image.data() + at + 4);
            if (id == (2u | 2u << 28))
                p.full.assign(image.begin() + at + 8, image.begin() + at + 8 + size);
            at += 8 + size;
        }
        for (size_t at = 8; at + 5 <= p.full.size();) {
            const uint32_t size = Le32(p.full.data() + at + 1);
            p.records.emplace(p.full[at], std::make_pair(at + 5, size));
            at += 5 + size;
        }
        if (!p.full.empty()) {
            p.width = Le32(p.full.data() + p.records[0].first);
            p.height = Le32(p.full.data() + p.records[0].first + 4);
        }
        const float rect[4] = {0.0f, -96.0f * float(p.height), 96.0f * float(p.width), 0.0f};
        memcpy(p.rect, rect, sizeof rect);
        return p;
    }();
    return payload;
}

void BM_TrnTerrainImport(benchmark::State &state) {
    const Payload &p = Terrain();
    if (p.full.empty()) {
        state.SkipWithError("no generated terrain-bench.bloated");
        return;
    }
    MsProgress progress;
    for (auto _ : state) {
        MsProgressInit(&progress, nullptr, 0);
        CTerrain *t = TrnTerrainImport(p.rect, 0, static_cast<uint32_t>(p.full.size()), p.full.data(), u"", &progress);
        if (!t) {
            state.SkipWithError("the generated terrain does not import");
            return;
        }
        benchmark::DoNotOptimize(t);
        TrnTerrainDestroy(t);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(p.full.size()));
}

// Copies a tile-ordered record into the real tiles of a map.
template <typename T>
void CopyTiles(TrnTiledMap<T> *map, const uint8_t *source) {
    const size_t tileBytes = kTrnTileElements * sizeof(T);
    for (uint32_t ty = 0; ty < map->height / kTrnTile; ++ty)
        for (uint32_t tx = 0; tx < map->width / kTrnTile; ++tx, source += tileBytes)
            memcpy(map->tiles[ty * map->tilesX + tx], source, tileBytes);
}

void BM_PlainCopiesIntoTheSameTiles(benchmark::State &state) {
    const Payload &p = Terrain();
    if (p.full.empty()) {
        state.SkipWithError("no generated terrain-bench.bloated");
        return;
    }
    const uint8_t *base = p.full.data();
    for (auto _ : state) {
        TrnMap map;
        TrnMapInit(&map, p.width, p.height);
        CopyTiles(&map.heights, base + p.records.at(1).first);
        CopyTiles(&map.textureIndex, base + p.records.at(2).first);
        CopyTiles(&map.intensity, base + p.records.at(9).first);
        ArrayAppendBytes(&map.variants.bits, base + p.records.at(3).first, p.records.at(3).second);
        ArrayAppendBytes(&map.shadows.data, base + p.records.at(7).first, p.records.at(7).second);
        benchmark::DoNotOptimize(map.heights.block);
        TrnMapDestroy(&map);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(p.full.size()));
}

}  // namespace

BENCHMARK(BM_TrnTerrainImport)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainCopiesIntoTheSameTiles)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
