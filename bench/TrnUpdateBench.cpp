// The terrain update of a viewer flying at 1,000 units a second (60 frames a
// second) over a generated 2048 x 2048-sample terrain: the view update, the
// budgeted work and the collection of the chunk models to draw, per frame, at
// budget levels 0 and 1; beside building a plain full-resolution heightfield
// mesh of the same window every frame, the work a terrain without level of
// detail or budget would hand to the device. Each reports the mean frame
// (the benchmark's time) and the worst frame ("worst_ms").
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <vector>

#include "Base/rtl/Prop.h"
#include "Engine/Terrain/TrnApi.h"
#include "Engine/Terrain/TrnData.h"
#include "Engine/Terrain/TrnInt.h"

namespace {

constexpr uint32_t kChunks = 64;  // 2048 samples a side
constexpr float kSide = 3072.0f * kChunks;
constexpr float kStepPerFrame = 1000.0f / 60.0f;

struct World {
    CPropContext *context = nullptr;
    World() {
        context = PropContextCreate(kPropInteractive);
        PropSetContext(context);
    }
    ~World() {
        PropSetContext(nullptr);
        PropContextDestroy(context);
    }
};

// Rolling hills with a little roughness: a 16-sample lattice of random
// heights, bilinearly blended, and jitter on every sample.
CTerrain *MakeTerrain() {
    const float rect[4] = {0.0f, 0.0f, kSide, kSide};
    CTerrain *t = TrnTerrainCreate(rect, 0);
    std::mt19937 rng(2048);
    std::uniform_real_distribution<float> hill(-2500.0f, 0.0f), jitter(-40.0f, 40.0f);
    const uint32_t lattice = t->width / 16 + 2;
    std::vector<float> knots(size_t(lattice) * lattice);
    for (float &k : knots)
        k = hill(rng);
    for (uint32_t r = 0; r <= t->height; ++r) {
        for (uint32_t c = 0; c <= t->width; ++c) {
            const uint32_t kc = c / 16, kr = r / 16;
            const float fc = float(c % 16) / 16.0f, fr = float(r % 16) / 16.0f;
            const float top = knots[kr * lattice + kc] * (1 - fc) + knots[kr * lattice + kc + 1] * fc;
            const float bottom = knots[(kr + 1) * lattice + kc] * (1 - fc) + knots[(kr + 1) * lattice + kc + 1] * fc;
            *TrnTiledMapAt(&t->maps.heights, c, r) = top * (1 - fr) + bottom * fr + jitter(rng);
        }
    }
    return t;
}

// The viewer's path: diagonally from near one corner, frame by frame.
Vec3 Eye(uint64_t frame) {
    const float d = 20000.0f + kStepPerFrame * float(frame % 600000);
    return Vec3{std::fmod(d, kSide - 40000.0f) + 20000.0f, kSide - (std::fmod(d * 0.7f, kSide - 40000.0f) + 20000.0f),
                -3000.0f};
}

void Flight(benchmark::State &state, uint32_t level) {
    World world;
    CTerrain *t = MakeTerrain();
    TrnTerrainSetBudgetLevel(t, level);
    CArray<HGrModel> models;
    // The first window, built before timing starts.
    TrnTerrainSetView(t, Eye(0), nullptr, 1);
    TrnTerrainFinishWork(t);
    uint64_t frame = 1;
    double worst = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        TrnTerrainSetView(t, Eye(frame++), nullptr, 1);
        ArrayTruncate(&models, 0);
        TrnTerrainGetVisibleModels(t, nullptr, 0, 0, &models);
        benchmark::DoNotOptimize(models.count);
        worst = std::max(worst, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["worst_ms"] = worst;
    state.counters["models"] = double(models.count);
    ArrayDestroy(&models);
    TrnTerrainDestroy(t);
}

void BM_TrnFlightLevel0(benchmark::State &state) {
    Flight(state, 0);
}

void BM_TrnFlightLevel1(benchmark::State &state) {
    Flight(state, 1);
}

// The same window (17 x 17 chunks around the eye) as one plain mesh: every
// sample a vertex with its position and texture coordinates, two triangles
// a cell, rebuilt every frame as the window moves.
void BM_PlainHeightfieldFlight(benchmark::State &state) {
    World world;
    CTerrain *t = MakeTerrain();
    const uint32_t side = 17 * kTrnChunkCells + 1;
    std::vector<float> vertices(size_t(side) * side * 5);
    std::vector<uint32_t> indices(size_t(side - 1) * (side - 1) * 6);
    uint64_t frame = 1;
    double worst = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const Vec3 eye = Eye(frame++);
        const int32_t cx = int32_t(eye.x / 3072.0f), cy = int32_t((kSide - eye.y) / 3072.0f);
        const uint32_t c0 = uint32_t(std::clamp(cx - 8, 0, int32_t(kChunks) - 17)) * kTrnChunkCells;
        const uint32_t r0 = uint32_t(std::clamp(cy - 8, 0, int32_t(kChunks) - 17)) * kTrnChunkCells;
        float *v = vertices.data();
        for (uint32_t r = 0; r < side; ++r)
            for (uint32_t c = 0; c < side; ++c) {
                *v++ = kTrnSampleStep * float(c0 + c);
                *v++ = kSide - kTrnSampleStep * float(r0 + r);
                *v++ = *TrnTiledMapAt(&t->maps.heights, c0 + c, r0 + r);
                *v++ = float(c) / float(side - 1);
                *v++ = float(r) / float(side - 1);
            }
        uint32_t *i = indices.data();
        for (uint32_t r = 0; r + 1 < side; ++r)
            for (uint32_t c = 0; c + 1 < side; ++c) {
                const uint32_t a = r * side + c;
                *i++ = a, *i++ = a + 1, *i++ = a + side;
                *i++ = a + side, *i++ = a + 1, *i++ = a + side + 1;
            }
        benchmark::DoNotOptimize(vertices.data());
        benchmark::DoNotOptimize(indices.data());
        worst = std::max(worst, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["worst_ms"] = worst;
    TrnTerrainDestroy(t);
}

}  // namespace

BENCHMARK(BM_TrnFlightLevel0)->Unit(benchmark::kMillisecond)->Iterations(600);
BENCHMARK(BM_TrnFlightLevel1)->Unit(benchmark::kMillisecond)->Iterations(600);
BENCHMARK(BM_PlainHeightfieldFlight)->Unit(benchmark::kMillisecond)->Iterations(600);
BENCHMARK_MAIN();
