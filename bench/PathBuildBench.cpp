// The expansion of a map's Path chunk, stage by stage, on a generated map
// of 2048 x 2048 height samples (196,608 units a side: rolling hills with
// steep ridges, so the flood traces many loops) with 200 pathable props:
// square decks of 600 units on maps 1..200, each joined to the ground by a
// portal edge, the ground walled around each deck's footprint.
// Stages: the flood and the gathering (PathGatherBuildInput), the segment
// splitting alone (PathSplitterInsert of every map's segments), the trapezoid
// maps (PathBuildInit and PathBuildRun: splitting, threading, flooding,
// pruning and the portals), the writing of the ten records
// (PathBuildWrite), and the whole expansion (PathDataBloat). No outside
// program does this job, so the figures are reported as they are.
//   vd_bench_path_build --benchmark_repetitions=1
//
// Measured (real time, one run each on a shared 8-core machine under a load
// of about 10): flood and gathering 2.06 s (188,594 segments: every seed's
// flood traces all ground reached so far, so later seeds repeat earlier
// loops, which the splitting drops as covered), splitting alone 0.46 s,
// trapezoid maps 0.67 s, writing 0.07 s (2.4 MB), the whole expansion
// 1.55 s (the stages overlap with the machine's load; the flood dominates).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "Base/rtl/ByteReader.h"
#include "Engine/Path/PathBuildInt.h"
#include "Engine/Path/PathFloodInt.h"
#include "Engine/Services/MsChunk.h"

namespace {

constexpr uint32_t kSide = 2048;
constexpr float kHalf = 96.0f * kSide / 2;
constexpr uint32_t kProps = 200;
constexpr float kDeck = 600.0f;

struct BuildBenchWorld {
    PathBloatInput input;
    std::vector<PathSeed> seeds;
    CArray<uint8_t> compact;
    PathBuildInput gathered;
};

void PushPoint(PathBloatInput *in, float x, float y, uint32_t map, uint32_t flags, uint16_t id = 0,
               uint16_t target = 0) {
    ArrayPush(&in->points, PathPropPoint{x, y, 0.0f, map, flags, id, target});
}

// A closed square loop on a map; its first edge (the west side) the portal
// to target.
void DeckLoop(PathBloatInput *in, float x, float y, uint32_t map, uint16_t id, uint16_t target) {
    const float corners[4][2] = {{x, y}, {x, y + kDeck}, {x + kDeck, y + kDeck}, {x + kDeck, y}};
    for (uint32_t i = 0; i < 4; ++i)
        PushPoint(in, corners[i][0], corners[i][1], map, i == 0 ? 0x04u | 0x08u : 0u, i == 0 ? id : 0,
                  i == 0 ? target : 0);
    PushPoint(in, x, y, map, 0x02);
}

BuildBenchWorld &World() {
    static BuildBenchWorld world = [] {
        BuildBenchWorld w;
        PathBloatInput &in = w.input;
        in.rect = MapRect{-kHalf, -kHalf, kHalf, kHalf};
        in.width = in.height = kSide;
        for (uint32_t row = 0; row < kSide; ++row) {
            for (uint32_t column = 0; column < kSide; ++column) {
                const float x = float(column), y = float(row);
                const float h = -100.0f + 400.0f * std::sin(x / 37.0f) * std::cos(y / 53.0f) +
                                250.0f * std::sin((x + 2 * y) / 11.0f) * std::sin(y / 29.0f);
                ArrayPush(&in.heights, h);
            }
        }
        // The decks on a 20 x 10 grid around the middle; the ground's seed
        // beside the first.
        ArrayPush(&in.propList, uint16_t(0));
        for (uint32_t p = 0; p < kProps; ++p) {
            const float x = -30000.0f + float(p % 20) * 3000.0f, y = -15000.0f + float(p / 20) * 3000.0f;
            DeckLoop(&in, x, y, 0, uint16_t(p + 1), uint16_t(p + 1));
        }
        for (uint32_t p = 0; p < kProps; ++p) {
            const float x = -30000.0f + float(p % 20) * 3000.0f, y = -15000.0f + float(p / 20) * 3000.0f;
            DeckLoop(&in, x, y, p + 1, uint16_t(p + 1), 0);
            PushPoint(&in, x + kDeck / 2, y + kDeck / 2, p + 1, 0x01);
            ArrayPush(&in.propList, uint16_t(p));
        }
        for (uint32_t p = 0; p < kProps; p += 20)
            w.seeds.push_back(PathSeed{-30000.0f + float(p % 20) * 3000.0f - 700.0f,
                                       -15000.0f + float(p / 20) * 3000.0f + 300.0f});
        ByteWriteU32(&w.compact, 0xEEFE704C);
        const uint8_t version = 12, zero = 0;
        ArrayAppendBytes(&w.compact, &version, 1);
        ByteWriteU32(&w.compact, 1);
        MsChunkWriteTag(kMapFormStripped, 7, 0, nullptr, &w.compact);
        ByteWriteU16(&w.compact, uint16_t(w.seeds.size()));
        for (const PathSeed &s : w.seeds) {
            ByteWriteF32(&w.compact, s.x);
            ByteWriteF32(&w.compact, s.y);
        }
        MsChunkWriteTag(kMapFormStripped, 14, 0, nullptr, &w.compact);
        ByteWriteU32(&w.compact, 0);
        ArrayAppendBytes(&w.compact, &zero, 1);
        MsChunkWriteTag(kMapFormStripped, kMsChunkEndTag, 0, nullptr, &w.compact);
        if (!PathGatherBuildInput(in, uint32_t(w.seeds.size()), w.seeds.data(), &w.gathered))
            std::abort();
        return w;
    }();
    return world;
}

// The runs of one map index in the gathered input.
struct MapRun {
    uint32_t map;
    const PathSegment *segments;
    uint32_t segmentCount;
    const PathPortalDef *portals;
    uint32_t portalCount;
    const PathBuildSeed *seeds;
    uint32_t seedCount;
};

std::vector<MapRun> Runs(const PathBuildInput &g) {
    std::vector<MapRun> runs;
    uint32_t s = 0, p = 0, e = 0;
    for (uint32_t map = 0; s < g.segments.count; ++map) {
        MapRun r{map, g.segments.data + s, 0, g.portals.data + p, 0, g.seeds.data + e, 0};
        while (s < g.segments.count && g.segments.data[s].map == map)
            ++s, ++r.segmentCount;
        while (p < g.portals.count && g.portals.data[p].map == map)
            ++p, ++r.portalCount;
        while (e < g.seeds.count && g.seeds.data[e].map == map)
            ++e, ++r.seedCount;
        runs.push_back(r);
    }
    return runs;
}

void BM_PathExpansionFlood(benchmark::State &state) {
    BuildBenchWorld &w = World();
    for (auto _ : state) {
        PathBuildInput gathered;
        benchmark::DoNotOptimize(
            PathGatherBuildInput(w.input, uint32_t(w.seeds.size()), w.seeds.data(), &gathered));
        state.counters["segments"] = gathered.segments.count;
    }
}

void BM_PathExpansionSplitting(benchmark::State &state) {
    const std::vector<MapRun> runs = Runs(World().gathered);
    for (auto _ : state) {
        CArray<PathSplit> splits;
        uint64_t entries = 0;
        for (const MapRun &r : runs) {
            PathSplitter *splitter = PathSplitterCreate(r.map, r.segmentCount, r.segments);
            for (uint32_t i = 0; i < r.segmentCount; ++i) {
                PathSegment trimmed;
                ArrayTruncate(&splits, 0);
                PathSplitterInsert(splitter, r.segments[i], &trimmed, &splits);
                entries += splits.count;
            }
            PathSplitterDestroy(splitter);
        }
        state.counters["split_entries"] = double(entries);
    }
}

void BM_PathExpansionBuild(benchmark::State &state) {
    const std::vector<MapRun> runs = Runs(World().gathered);
    for (auto _ : state) {
        PathPortalLinks *links = PathPortalLinksCreate();
        for (const MapRun &r : runs) {
            PathBuild *b = PathBuildInit(r.map, links);
            if (!PathBuildRun(b, r.segmentCount, r.segments, r.portalCount, r.portals, r.seedCount, r.seeds,
                              nullptr))
                state.SkipWithError("a map did not build");
            state.PauseTiming();
            CArray<uint8_t> out;
            PathBuildWrite(b, kMapFormBloated, &out);  // the links of the later maps' portals
            PathBuildFree(b);
            state.ResumeTiming();
        }
        PathPortalLinksDestroy(links);
    }
}

void BM_PathExpansionWrite(benchmark::State &state) {
    const std::vector<MapRun> runs = Runs(World().gathered);
    for (auto _ : state) {
        state.PauseTiming();
        PathPortalLinks *links = PathPortalLinksCreate();
        CArray<uint8_t> out;
        for (const MapRun &r : runs) {
            PathBuild *b = PathBuildInit(r.map, links);
            PathBuildRun(b, r.segmentCount, r.segments, r.portalCount, r.portals, r.seedCount, r.seeds, nullptr);
            state.ResumeTiming();
            PathBuildWrite(b, kMapFormBloated, &out);
            state.PauseTiming();
            PathBuildFree(b);
        }
        state.counters["bytes"] = out.count;
        PathPortalLinksDestroy(links);
        state.ResumeTiming();
    }
}

void BM_PathExpansionWhole(benchmark::State &state) {
    BuildBenchWorld &w = World();
    for (auto _ : state) {
        CArray<uint8_t> out;
        if (!PathDataBloat(w.compact.count, w.compact.data, w.input, nullptr, &out))
            state.SkipWithError("the expansion failed");
        state.counters["bytes"] = out.count;
    }
}

}  // namespace

BENCHMARK(BM_PathExpansionFlood)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_PathExpansionSplitting)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_PathExpansionBuild)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_PathExpansionWrite)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_PathExpansionWhole)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

BENCHMARK_MAIN();
