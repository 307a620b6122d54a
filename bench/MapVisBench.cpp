// Map visibility on a rugged map of 40 x 40 blocks, the eye in the middle,
// side by side:
//   - MapVisUpdate with a full sweep each frame (the eye steps between two
//     entries of one block, so the window and its block cache stay), against
//     the same border rays marched plainly: both rays for every border
//     entry (no skip rule) over a height grid read afresh from the terrain
//     (no block cache); goal: at least as fast;
//   - the frame without a sweep (the same eye again: the frustum cut and the
//     levels only), with its heap allocations per frame (goal: none).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "BenchAllocCount.h"
#include "Base/rtl/Prop.h"
#include "Engine/Map/MapApi.h"
#include "Engine/Map/MapInt.h"
#include "Engine/Map/MapVis.h"
#include "Engine/Terrain/TrnApi.h"
#include "Engine/Terrain/TrnPriv.h"

namespace {

constexpr int kSide = 400;
constexpr float kInf = std::numeric_limits<float>::infinity();

struct World {
    CPropContext *context = nullptr;
    CMap *map = nullptr;
    Vec3 eyes[2];
    World() {
        context = PropContextCreate(kPropInteractive);  // the map is the context's
        PropSetContext(context);
        MsProgress progress;
        MsProgressInit(&progress, nullptr, 0);
        const MapSize size{40 * 3072.0f, 40 * 3072.0f};
        map = MapDataCreate(kMapKindClient, &size, &progress);
        MapSetCurrent(map);
        uint32_t columns = 0, rows = 0;
        TrnGetSampleSize(map->terrain, &columns, &rows);
        // Rugged: hills of a few hundred to 3000 units on a 16-cell lattice,
        // each sample jittered.
        std::mt19937 rng(400);
        std::uniform_real_distribution<float> hill(-3000.0f, 200.0f), jitter(-120.0f, 120.0f);
        const uint32_t lattice = columns / 16 + 2;
        std::vector<float> knots(size_t(lattice) * lattice);
        for (float &k : knots)
            k = hill(rng);
        for (uint32_t y = 0; y < rows; ++y)
            for (uint32_t x = 0; x < columns; ++x)
                TrnSetHeightForTest(map->terrain, x, y, knots[(y / 16) * lattice + x / 16] + jitter(rng));
        const MapRect &r = map->settings.rect;
        // Cells 644 and 646 of block 20: one window, two entries.
        for (int i = 0; i < 2; ++i)
            eyes[i] = {r.minX + (644.5f + 2.0f * float(i)) * 96.0f, r.maxY - 644.5f * 96.0f, -3500.0f};
        MapVisReset();
    }
};

World &TheWorld() {
    static World w;
    return w;
}

// ---------------------------------------------------------------------------
// The plain reference: the grid read afresh, then both rays to every border
// entry with the same marking rules.
// ---------------------------------------------------------------------------
struct Plain {
    std::vector<float> low, high;
    std::vector<uint8_t> marked;
    float sweepHeight = 0, ceiling = 0;

    void Grid(int originX, int originY) {
        low.assign(kSide * kSide, -kInf);
        high.assign(kSide * kSide, -kInf);
        float top = kInf;
        const float margin = MapVisGetMargin();
        std::vector<float> samples(33 * 33);
        for (int by = originY / 32; by < originY / 32 + 25; ++by)
            for (int bx = originX / 32; bx < originX / 32 + 25; ++bx) {
                TileGridIter<float> it;
                MapGetTerrainMap(&it, RectI{bx * 32, by * 32, bx * 32 + 32, by * 32 + 32});
                for (int row = 0, col = 0;;) {
                    std::copy(it.cur, it.cur + it.run, samples.begin() + row * 33 + col);
                    col += int(it.run);
                    if (col >= 33) {
                        col = 0;
                        if (++row == 33)
                            break;
                    }
                    TileGridIterNext(&it);
                }
                for (int ey = 0; ey < 16; ++ey)
                    for (int ex = 0; ex < 16; ++ex) {
                        float lo = kInf, hi = -kInf;
                        for (int sy = 0; sy < 3; ++sy)
                            for (int sx = 0; sx < 3; ++sx) {
                                const float v = std::min(samples[(2 * ey + sy) * 33 + 2 * ex + sx], 0.0f);
                                lo = std::min(lo, v);
                                hi = std::max(hi, v);
                            }
                        const int gx = (bx * 32 - originX) / 2 + ex, gy = (by * 32 - originY) / 2 + ey;
                        if (gx > 0 && gy > 0 && gx < kSide - 1 && gy < kSide - 1) {
                            low[gy * kSide + gx] = lo - margin;
                            high[gy * kSide + gx] = hi;
                            top = std::min(top, lo - margin);
                        }
                    }
            }
        ceiling = std::min(sweepHeight, top - 1.0f);
    }

    // Bresenham from (x, y) towards (tx, ty) and beyond, entry by entry.
    void March(int x, int y, int tx, int ty) {
        const int dx = std::abs(tx - x), dy = std::abs(ty - y), sx = tx > x ? 1 : -1, sy = ty > y ? 1 : -1;
        const bool xMajor = dx >= dy;
        const int major = xMajor ? dx : dy, minor = xMajor ? dy : dx;
        float sight = sweepHeight, slope = kInf;
        int error = 0;
        for (int steps = 1;; ++steps) {
            if (xMajor)
                x += sx;
            else
                y += sy;
            error += minor;
            if (error >= major) {
                error -= major;
                if (xMajor)
                    y += sy;
                else
                    x += sx;
            }
            sight += slope;
            if (!(sight > ceiling) || x < 0 || y < 0 || x >= kSide || y >= kSide)
                return;
            const int i = y * kSide + x;
            if (sight <= low[i])
                continue;
            if (sight > high[i]) {
                sight = high[i];
                if (!(sight > ceiling))
                    return;
                slope = (high[i] - sweepHeight) / float(steps);
            }
            marked[i] = 1;
        }
    }

    void Sweep(const CMap *map, const Vec3 &eye) {
        const MapRect &r = map->settings.rect;
        const int cellX = int((eye.x - r.minX) / 96.0f), cellY = int((r.maxY - eye.y) / 96.0f);
        const int originX = std::max(0, (cellX / 32 - 12) * 32), originY = std::max(0, (cellY / 32 - 12) * 32);
        sweepHeight = eye.z - 50.0f;
        Grid(originX, originY);
        marked.assign(kSide * kSide, 0);
        const int ex = (cellX - originX) / 2, ey = (cellY - originY) / 2;
        for (int i = 0; i < kSide; ++i)
            for (const auto &[bx, by] : {std::pair{i, 0}, {i, kSide - 1}, {0, i}, {kSide - 1, i}}) {
                March(ex, ey, bx, by);
                March(ex + 1, ey + 1, bx, by);
            }
    }
};

void BM_MapVisFullSweep(benchmark::State &state) {
    World &w = TheWorld();
    uint32_t recomputed = 0, water = 0, frame = 0;
    MapVisUpdate(&recomputed, &water, w.eyes[1].x, w.eyes[1].y, w.eyes[1].z, kInf);
    for (auto _ : state) {
        const Vec3 &eye = w.eyes[frame++ & 1];
        MapVisUpdate(&recomputed, &water, eye.x, eye.y, eye.z, kInf);
        benchmark::DoNotOptimize(recomputed);
    }
    const uint32_t *end = nullptr;
    uint64_t visible = 0;
    for (const uint32_t *w0 = MapGetVisLevel(0, 0, &end); w0 < end; ++w0)
        visible += uint64_t(__builtin_popcount(*w0));
    state.counters["visible_entries"] = double(visible);
}

void BM_PlainBorderRays(benchmark::State &state) {
    World &w = TheWorld();
    Plain plain;
    uint32_t frame = 0;
    for (auto _ : state) {
        plain.Sweep(w.map, w.eyes[frame++ & 1]);
        benchmark::DoNotOptimize(plain.marked.data());
    }
}

void BM_MapVisFrameWithoutSweep(benchmark::State &state) {
    World &w = TheWorld();
    uint32_t recomputed = 0, water = 0;
    const Vec3 &eye = w.eyes[0];
    MapVisUpdate(&recomputed, &water, eye.x, eye.y, eye.z, kInf);
    const uint64_t before = g_allocations.load();
    uint64_t frames = 0;
    for (auto _ : state) {
        MapVisUpdate(&recomputed, &water, eye.x, eye.y, eye.z, kInf);
        ++frames;
    }
    state.counters["allocations_per_frame"] = double(g_allocations.load() - before) / double(std::max<uint64_t>(frames, 1));
    state.counters["recomputed"] = recomputed;
}

}  // namespace

BENCHMARK(BM_MapVisFullSweep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainBorderRays)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MapVisFrameWithoutSweep)->Unit(benchmark::kMicrosecond);
int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    World &w = TheWorld();
    MapSetCurrent(nullptr);
    PropSetContext(nullptr);
    PropContextDestroy(w.context);
    return 0;
}
