// The terrain's ground queries over a generated 2048 x 2048-sample terrain,
// side by side with plain references over the same heights:
// - TrnIntersectRay with random rays of 25,000 units, beside a plain
//   cell-by-cell walk (a 2D digital differential analyser over every 96-unit
//   cell, both triangles of each cell tested) written here;
// - TrnQueryAltitude with radius 40, beside a bilinear height lookup at the
//   disc's centre;
// - TrnQueryLineProfile along lines of 300 to 2,000 units (a camera's eye
//   line) near a viewer over 8 x 8 chunks the update built, and the same
//   lines over the large terrain where nothing is built (the profile is
//   then the line's two flat ends), beside bilinear heights every 48 units
//   along each line.
// Read the ratios of the pairs. Figures for the profile (Release, a shared
// host at a load average of 27 to 34, medians of 6 runs, processor time):
// 15.9 us over built chunks (27.5 points a profile) and 0.32 us over none,
// against 0.63 us for the plain samples: ratios 24 and 0.5.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "Base/rtl/Prop.h"
#include "Engine/Terrain/TrnApi.h"
#include "Engine/Terrain/TrnInt.h"

namespace {

constexpr uint32_t kBenchChunks = 64;  // 2048 samples a side
constexpr float kBenchSide = 3072.0f * kBenchChunks;

struct Ground {
    CPropContext *context = nullptr;
    CTerrain *t = nullptr;
    std::vector<float> rows;  // (width + 1)^2 heights, row-major, for the references
    uint32_t side = 0;
    Ground() {
        context = PropContextCreate(kPropInteractive);
        PropSetContext(context);
        const float rect[4] = {0.0f, 0.0f, kBenchSide, kBenchSide};
        t = TrnTerrainCreate(rect, 0);
        side = t->width + 1;
        rows.resize(size_t(side) * side);
        std::mt19937 rng(4096);
        std::uniform_real_distribution<float> jitter(-60.0f, 60.0f);
        for (uint32_t r = 0; r < side; ++r)
            for (uint32_t c = 0; c < side; ++c) {
                const float h = -1500.0f * std::sin(c / 37.0f) * std::cos(r / 53.0f) + jitter(rng);
                *TrnTiledMapAt(&t->maps.heights, c, r) = h;
            }
        TrnComputeChunkHeightBounds(&t->maps);
        for (uint32_t r = 0; r < side; ++r)
            for (uint32_t c = 0; c < side; ++c)
                rows[size_t(r) * side + c] = TrnSampleHeight(t, c, r);
    }
    ~Ground() {
        TrnTerrainDestroy(t);
        PropSetContext(nullptr);
        PropContextDestroy(context);
    }
    float H(uint32_t c, uint32_t r) const { return rows[size_t(r) * side + c]; }
};

Ground &TheGround() {
    static Ground g;
    return g;
}

struct Ray {
    Vec3 origin, direction;
};

// Rays from above the ground, falling gently over 25,000 units.
std::vector<Ray> Rays() {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> pos(20000.0f, kBenchSide - 20000.0f), angle(0.0f, 6.2831853f);
    std::uniform_real_distribution<float> fall(0.02f, 0.15f);
    std::vector<Ray> rays(1024);
    for (Ray &r : rays) {
        const float a = angle(rng), f = fall(rng);
        const float flat = std::sqrt(1 - f * f);
        r = {{pos(rng), pos(rng), -2600.0f}, {flat * std::cos(a), flat * std::sin(a), f}};
    }
    return rays;
}

// The plane of triangle (a, b, c) against the segment, then the hit inside
// the triangle in the horizontal plane.
bool PlainTriangle(const Vec3 &o, const Vec3 &d, const Vec3 &a, const Vec3 &b, const Vec3 &c, float *t) {
    const Vec3 n = Vec3Cross(Vec3Sub(c, b), Vec3Sub(a, b));
    const float den = Vec3Dot(n, d);
    if (!(den < 0.0f))
        return false;
    const float s = Vec3Dot(n, Vec3Sub(a, o)) / den;
    if (!(s >= 0.0f && s <= 1.0f))
        return false;
    const float px = o.x + s * d.x, py = o.y + s * d.y;
    auto side = [&](const Vec3 &p, const Vec3 &q) { return (q.x - p.x) * (py - p.y) - (q.y - p.y) * (px - p.x); };
    const float s0 = side(a, b), s1 = side(b, c), s2 = side(c, a);
    if (!((s0 <= 0 && s1 <= 0 && s2 <= 0) || (s0 >= 0 && s1 >= 0 && s2 >= 0)))
        return false;
    *t = s;
    return true;
}

// The plain walk: every cell along the ray's shadow, in order.
bool PlainWalk(const Ground &g, const Ray &ray, float length, float *t) {
    const Vec3 d = Vec3MulScalar(ray.direction, length);
    double x = ray.origin.x / 96.0, y = (kBenchSide - ray.origin.y) / 96.0;
    const double dx = d.x / 96.0, dy = -d.y / 96.0;
    int c = int(std::floor(x)), r = int(std::floor(y));
    const int stepC = dx > 0 ? 1 : -1, stepR = dy > 0 ? 1 : -1;
    const double tdx = dx != 0 ? std::fabs(1.0 / dx) : 1e30, tdy = dy != 0 ? std::fabs(1.0 / dy) : 1e30;
    double nextX = dx > 0 ? (c + 1 - x) * tdx : (x - c) * tdx, nextY = dy > 0 ? (r + 1 - y) * tdy : (y - r) * tdy;
    const int cells = int(g.side) - 1;
    while (c >= 0 && r >= 0 && c < cells && r < cells) {
        const float wx = 96.0f * c, ny = kBenchSide - 96.0f * r;
        const Vec3 nw{wx, ny, g.H(c, r)}, ne{wx + 96, ny, g.H(c + 1, r)};
        const Vec3 sw{wx, ny - 96, g.H(c, r + 1)}, se{wx + 96, ny - 96, g.H(c + 1, r + 1)};
        if (PlainTriangle(ray.origin, d, nw, ne, sw, t) || PlainTriangle(ray.origin, d, ne, se, sw, t))
            return true;
        if (nextX < nextY) {
            if (nextX > 1.0)
                break;
            nextX += tdx;
            c += stepC;
        } else {
            if (nextY > 1.0)
                break;
            nextY += tdy;
            r += stepR;
        }
    }
    return false;
}

void BM_TrnIntersectRay(benchmark::State &state) {
    const Ground &g = TheGround();
    const std::vector<Ray> rays = Rays();
    size_t i = 0, hits = 0;
    for (auto _ : state) {
        const Ray &r = rays[i++ & 1023];
        float distance = 25000.0f;
        hits += TrnIntersectRay(g.t, r.origin, r.direction, &distance);
        benchmark::DoNotOptimize(distance);
    }
    state.counters["hit_share"] = double(hits) / double(i);
}
BENCHMARK(BM_TrnIntersectRay);

void BM_PlainCellWalk(benchmark::State &state) {
    const Ground &g = TheGround();
    const std::vector<Ray> rays = Rays();
    size_t i = 0, hits = 0;
    for (auto _ : state) {
        const Ray &r = rays[i++ & 1023];
        float t = 0.0f;
        hits += PlainWalk(g, r, 25000.0f, &t);
        benchmark::DoNotOptimize(t);
    }
    state.counters["hit_share"] = double(hits) / double(i);
}
BENCHMARK(BM_PlainCellWalk);

std::vector<Vec2> Points() {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> pos(100.0f, kBenchSide - 100.0f);
    std::vector<Vec2> points(4096);
    for (Vec2 &p : points)
        p = {pos(rng), pos(rng)};
    return points;
}

void BM_TrnQueryAltitudeRadius40(benchmark::State &state) {
    const Ground &g = TheGround();
    const std::vector<Vec2> points = Points();
    size_t i = 0;
    for (auto _ : state) {
        const Vec2 &p = points[i++ & 4095];
        float altitude = 0.0f;
        Vec3 normal;
        benchmark::DoNotOptimize(TrnQueryAltitude(g.t, Circle{p.x, p.y, 40.0f}, &altitude, &normal));
        benchmark::DoNotOptimize(altitude);
    }
}
BENCHMARK(BM_TrnQueryAltitudeRadius40);

// The height at fractional sample (fx, fy).
float Bilinear(const Ground &g, float fx, float fy) {
    const uint32_t c = uint32_t(fx), r = uint32_t(fy);
    const float u = fx - float(c), v = fy - float(r);
    const float top = g.H(c, r) * (1 - u) + g.H(c + 1, r) * u;
    const float bottom = g.H(c, r + 1) * (1 - u) + g.H(c + 1, r + 1) * u;
    return top * (1 - v) + bottom * v;
}

void BM_BilinearHeight(benchmark::State &state) {
    const Ground &g = TheGround();
    const std::vector<Vec2> points = Points();
    size_t i = 0;
    for (auto _ : state) {
        const Vec2 &p = points[i++ & 4095];
        benchmark::DoNotOptimize(Bilinear(g, p.x / 96.0f, (kBenchSide - p.y) / 96.0f));
    }
}
BENCHMARK(BM_BilinearHeight);

// Built chunks: 8 x 8 chunks of the large terrain's north-west heights,
// built by the update for a viewer above their middle.
constexpr uint32_t kDrawnChunks = 8;
constexpr float kDrawnSide = 3072.0f * kDrawnChunks;

struct DrawnGround {
    CTerrain *t = nullptr;
    DrawnGround() {
        const Ground &g = TheGround();
        const float rect[4] = {0.0f, 0.0f, kDrawnSide, kDrawnSide};
        t = TrnTerrainCreate(rect, 0);
        for (uint32_t r = 0; r <= t->height; ++r)
            for (uint32_t c = 0; c <= t->width; ++c)
                *TrnTiledMapAt(&t->maps.heights, c, r) = g.H(c, r);
        TrnComputeChunkHeightBounds(&t->maps);
        TrnTerrainSetBudgetLevel(t, 2);
        const Vec3 eye{kDrawnSide / 2, kDrawnSide / 2, -2600.0f};
        TrnTerrainSetView(t, eye, nullptr, 1);
        TrnTerrainSetView(t, eye, nullptr, 1);
    }
    ~DrawnGround() { TrnTerrainDestroy(t); }
};

struct Line {
    Vec2 from, to;
};

// From within 1,500 units of the viewer's foot, any way.
std::vector<Line> Lines() {
    std::mt19937 rng(13);
    std::uniform_real_distribution<float> offset(-1500.0f, 1500.0f), angle(0.0f, 6.2831853f);
    std::uniform_real_distribution<float> length(300.0f, 2000.0f);
    std::vector<Line> lines(1024);
    for (Line &l : lines) {
        const Vec2 from{kDrawnSide / 2 + offset(rng), kDrawnSide / 2 + offset(rng)};
        const float a = angle(rng), d = length(rng);
        l = {from, {from.x + d * std::cos(a), from.y + d * std::sin(a)}};
    }
    return lines;
}

void Profiles(benchmark::State &state, CTerrain *t) {
    const std::vector<Line> lines = Lines();
    CArray<Vec3> out;
    size_t i = 0, points = 0;
    for (auto _ : state) {
        const Line &l = lines[i++ & 1023];
        ArrayTruncate(&out, 0);
        benchmark::DoNotOptimize(TrnQueryLineProfile(t, l.from, l.to, &out));
        points += out.count;
    }
    state.counters["points"] = double(points) / double(i);
    ArrayDestroy(&out);
}

void BM_TrnLineProfileBuilt(benchmark::State &state) {
    static DrawnGround g;
    if (g.t->tasks.total != 0) {
        state.SkipWithError("the update left chunks unbuilt");
        return;
    }
    Profiles(state, g.t);
}
BENCHMARK(BM_TrnLineProfileBuilt);

void BM_TrnLineProfileNotBuilt(benchmark::State &state) {
    Profiles(state, TheGround().t);
}
BENCHMARK(BM_TrnLineProfileNotBuilt);

void BM_PlainLineSamples(benchmark::State &state) {
    // The built chunks' heights are the large terrain's, sample for sample.
    const Ground &g = TheGround();
    const std::vector<Line> lines = Lines();
    std::vector<Vec3> out;
    size_t i = 0;
    for (auto _ : state) {
        const Line &l = lines[i++ & 1023];
        const float dx = l.to.x - l.from.x, dy = l.to.y - l.from.y;
        const uint32_t steps = uint32_t(std::sqrt(dx * dx + dy * dy) / 48.0f) + 1;
        out.clear();
        for (uint32_t k = 0; k <= steps; ++k) {
            const float f = float(k) / float(steps);
            const float x = l.from.x + f * dx, y = l.from.y + f * dy;
            out.push_back({x, y, Bilinear(g, x / 96.0f, (kDrawnSide - y) / 96.0f)});
        }
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_PlainLineSamples);

}  // namespace

BENCHMARK_MAIN();
