// Model collision queries and the cloth expansion, side by side in one run:
//   - ModelQueryAltitude on an instance whose collision geoset is a
//     5,000-triangle height field (placed, rotated and scaled), against a
//     plain float Moeller-Trumbore loop over every triangle of the same
//     field already in world space, with the same vertical rays; goal: at
//     least as fast.
//   - MdlDecompCloth of a 1,000-vertex cape (40 x 25, the top row locked)
//     with bending edges: milliseconds, reported.
// Figures (Release, medians of 3, one pinned core, 2026-12-15, load 17 to 19
// from other builds; CPU time): the altitude query 23.1 us against the plain
// loop's 30.0 us, 0.77x: goal met. Against a loop folded for the vertical
// direction (d = (0, 0, 1) constant, most cross-product terms gone) the
// reference took 20.4 us and the query 24.2 us, 1.19x: the query moves all
// 2,601 vertices into the ray's frame on every call (the placement may
// have changed) and classifies them before its triangle loop, which the
// world-space yardstick never pays. The cape's expansion: 18.1 ms.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Base/files/File.h"
#include "Base/rtl/Prop.h"
#include "Engine/Mdl/MdlApi.h"
#include "Engine/Mdl/MdlInt.h"
#include "BenchMdlFile.h"

namespace {

// 51 x 51 vertices two units apart: 5,000 triangles facing up (-z).
constexpr uint32_t kSide = 51;
constexpr float kSpacing = 2.0f;

float FieldZ(uint32_t x, uint32_t y) {
    return -4.0f * std::sin(0.21f * float(x)) * std::cos(0.17f * float(y)) - 0.05f * float(x);
}

std::vector<uint16_t> FieldIndices() {
    std::vector<uint16_t> idx;
    for (uint32_t j = 0; j + 1 < kSide; ++j) {
        for (uint32_t i = 0; i + 1 < kSide; ++i) {
            const uint16_t a = uint16_t(j * kSide + i);
            idx.insert(idx.end(), {a, uint16_t(a + kSide + 1), uint16_t(a + 1), a, uint16_t(a + kSide),
                                   uint16_t(a + kSide + 1)});
        }
    }
    return idx;
}

Vec3 FieldPoint(uint32_t v) {
    const uint32_t x = v % kSide, y = v / kSide;
    const float half = 0.5f * kSpacing * float(kSide - 1);
    return Vec3{kSpacing * float(x) - half, kSpacing * float(y) - half, FieldZ(x, y)};
}

// A bloated model file of one collision geoset, beside the working folder.
std::u16string WriteFieldModel() {
    std::vector<uint8_t> mesh(84, 0);
    mesh[0] = 38;
    mesh[8] = 0x10;  // collision geosets
    mesh[76] = 1;
    const std::vector<uint16_t> idx = FieldIndices();
    MdlPutU32(&mesh, uint32_t(idx.size()));
    MdlPutU32(&mesh, kSide * kSide);
    for (uint16_t i : idx)
        MdlPutU16(&mesh, i);
    for (uint32_t v = 0; v < kSide * kSide; ++v) {
        const Vec3 p = FieldPoint(v);
        for (float f : {p.x, p.y, p.z})
            BenchPutF(&mesh, f);
    }
    return BenchWriteModelFile("MdlCollisionBench.mdl", mesh, BenchStillSkeleton(0));
}

struct InteractiveScope {
    CPropContext *context = PropContextCreate(kPropInteractive);
    InteractiveScope() { PropSetContext(context); }
    ~InteractiveScope() {
        PropSetContext(nullptr);
        PropContextDestroy(context);
    }
};

// The placement both sides use, and 256 query points over the field.
const Vec3 kPosition{1000.0f, -500.0f, 40.0f};
constexpr float kScale = 1.5f;
const Vec3 kForward{0.6f, 0.8f, 0.0f};

std::vector<Vec3> QueryPoints() {
    std::vector<Vec3> out;
    uint32_t seed = 99;
    for (uint32_t n = 0; n < 256; ++n) {
        seed = seed * 1103515245u + 12345u;
        const float u = float(seed >> 8 & 0xFFFF) / 65535.0f - 0.5f;
        seed = seed * 1103515245u + 12345u;
        const float v = float(seed >> 8 & 0xFFFF) / 65535.0f - 0.5f;
        out.push_back(Vec3{kPosition.x + 70.0f * u, kPosition.y + 70.0f * v, kPosition.z});
    }
    return out;
}

void BM_ModelQueryAltitudeOn5000Triangles(benchmark::State &state) {
    InteractiveScope scope;
    const std::u16string name = WriteFieldModel();
    ModelSetKeepCaches(1);
    HModel model = ModelCreate(name.c_str(), kPosition, 0, nullptr);
    ModelSetPosition(model, kPosition, kForward);
    ModelSetScale(model, kScale);
    const std::vector<Vec3> points = QueryPoints();
    float probe = 0.0f;
    if (!ModelQueryAltitude(model, points[0], 1, 0.0f, &probe))
        state.SkipWithError("the benchmark model has no collision geoset under its centre");
    uint32_t hits = 0;
    size_t n = 0;
    for (auto _ : state) {
        float height = 0.0f;
        hits += ModelQueryAltitude(model, points[n++ & 255], 1, 0.0f, &height);
        benchmark::DoNotOptimize(height);
    }
    state.counters["hit share"] = double(hits) / double(state.iterations());
    HandleClose(HandleOf(model));
    ModelFlushCaches();
    remove("MdlCollisionBench.mdl");
}
BENCHMARK(BM_ModelQueryAltitudeOn5000Triangles);

// The yardstick: every triangle of the field in world space (the same
// placement), one float Moeller-Trumbore test each, culling none.
void BM_PlainFloatMoellerTrumboreOverEveryTriangle(benchmark::State &state) {
    const std::vector<uint16_t> idx = FieldIndices();
    // The instance's placement: rows of (side, forward, up) by the scale.
    const Vec3 f = kForward, u{0.0f, 0.0f, -1.0f};
    const Vec3 c{f.y * u.z - f.z * u.y, f.z * u.x - f.x * u.z, f.x * u.y - f.y * u.x};
    std::vector<Vec3> world(kSide * kSide);
    for (uint32_t v = 0; v < world.size(); ++v) {
        const Vec3 p = FieldPoint(v);
        world[v] = {kScale * (-c.x * p.x + c.y * p.y - c.z * p.z) + kPosition.x,
                    kScale * (-f.x * p.x + f.y * p.y - f.z * p.z) + kPosition.y,
                    kScale * (-u.x * p.x + u.y * p.y - u.z * p.z) + kPosition.z};
    }
    std::vector<Vec3> corners;
    for (uint16_t i : idx)
        corners.push_back(world[i]);
    const std::vector<Vec3> points = QueryPoints();
    // The textbook test with the direction as data, as a general ray loop
    // takes it (not folded into a vertical special case).
    Vec3 d{0.0f, 0.0f, 1.0f};
    benchmark::DoNotOptimize(d);
    uint32_t hits = 0;
    size_t n = 0;
    for (auto _ : state) {
        const Vec3 &q = points[n++ & 255];
        const Vec3 o{q.x, q.y, q.z - 12000.0f};
        float best = std::numeric_limits<float>::infinity();
        for (size_t t = 0; t + 3 <= corners.size(); t += 3) {
            const Vec3 &a = corners[t], &b = corners[t + 1], &cc = corners[t + 2];
            const Vec3 e1{b.x - a.x, b.y - a.y, b.z - a.z}, e2{cc.x - a.x, cc.y - a.y, cc.z - a.z};
            const Vec3 h{d.y * e2.z - d.z * e2.y, d.z * e2.x - d.x * e2.z, d.x * e2.y - d.y * e2.x};
            const float det = e1.x * h.x + e1.y * h.y + e1.z * h.z;
            if (std::fabs(det) < 1e-12f)
                continue;
            const float inv = 1.0f / det;
            const Vec3 s{o.x - a.x, o.y - a.y, o.z - a.z};
            const float bu = inv * (s.x * h.x + s.y * h.y + s.z * h.z);
            if (bu < 0.0f || bu > 1.0f)
                continue;
            const Vec3 qq{s.y * e1.z - s.z * e1.y, s.z * e1.x - s.x * e1.z, s.x * e1.y - s.y * e1.x};
            const float bv = inv * (d.x * qq.x + d.y * qq.y + d.z * qq.z);
            if (bv < 0.0f || bu + bv > 1.0f)
                continue;
            const float t0 = inv * (e2.x * qq.x + e2.y * qq.y + e2.z * qq.z);
            if (t0 >= 0.0f && t0 < best)
                best = t0;
        }
        hits += best != std::numeric_limits<float>::infinity();
        benchmark::DoNotOptimize(best);
    }
    state.counters["hit share"] = double(hits) / double(state.iterations());
}
BENCHMARK(BM_PlainFloatMoellerTrumboreOverEveryTriangle);

// A 40 x 25 cape hanging down z, the top row locked, one coordinate set,
// bending edges, a lock weight on every free vertex.
std::vector<uint8_t> CapeBlock() {
    constexpr uint32_t w = 40, h = 25, V = w * h;
    std::vector<uint16_t> idx;
    for (uint32_t y = 0; y + 1 < h; ++y) {
        for (uint32_t x = 0; x + 1 < w; ++x) {
            const uint16_t a = uint16_t(y * w + x);
            idx.insert(idx.end(), {a, uint16_t(a + 1), uint16_t(a + w + 1), a, uint16_t(a + w + 1), uint16_t(a + w)});
        }
    }
    std::vector<uint8_t> r;
    MdlPutU32(&r, 0);
    MdlPutU32(&r, 0);
    MdlPutU32(&r, 0);
    r.push_back(0);  // flags
    MdlPutU32(&r, 0);
    r.push_back(4);
    r.push_back(1);  // bending
    r.push_back(1);  // one coordinate set
    MdlPutU16(&r, V);
    MdlPutU32(&r, uint32_t(idx.size()));
    MdlPutU16(&r, w);
    r.push_back(0);
    MdlPutU16(&r, V - w);
    for (uint32_t v = 0; v < w; ++v)
        MdlPutU32(&r, 0);
    for (uint32_t v = 0; v < V; ++v) {
        const float x = float(v % w), y = float(v / w);
        for (float f : {x, 0.3f * std::sin(0.7f * x + 0.4f * y), y, x / w, y / h})
            BenchPutF(&r, f);
    }
    for (uint16_t i : idx)
        MdlPutU16(&r, i);
    for (uint32_t v = w; v < V; ++v) {
        MdlPutU16(&r, uint16_t(v));
        r.push_back(uint8_t(v * 7));
    }
    std::vector<uint8_t> block;
    MdlPutU32(&block, uint32_t(r.size()));
    MdlPutU32(&block, 1);
    block.insert(block.end(), r.begin(), r.end());
    return block;
}

void BM_MdlDecompClothOfA1000VertexCape(benchmark::State &state) {
    const std::vector<uint8_t> block = CapeBlock();
    std::vector<uint8_t> out;
    for (auto _ : state) {
        out.clear();
        if (!MdlDecompCloth(block.data(), block.data() + 8, &out))
            state.SkipWithError("the cape does not expand");
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = double(out.size());
}
BENCHMARK(BM_MdlDecompClothOfA1000VertexCape)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
