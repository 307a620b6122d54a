// Line-of-sight tests of short segments (50 to 150 units) over 2,000 placed
// box models on a 6144-unit map: the sight data's tree walk against testing
// every placed model's every hull (transform and clip, the same arithmetic)
// for each segment. Both answer the same nearest fraction.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "Engine/Map/SightInt.h"

namespace {

// Measures one sight query done two ways over the same random scene. Scene builds the sight tables
// in memory, loads them, then unpacks the loaded records into plain arrays, so both ways work from
// the same hull data. Both benchmarks take that scene from TheScene and step through its segments
// in the same order, so their blocked counters should come out nearly equal.
constexpr uint32_t kModels = 2000;
constexpr uint32_t kSegments = 1024;

// Supplies a shape without any model file: one hull of six planes, a cube reaching h to each side
// of the origin. The normals point outward, so a point inside gives negative values: with h = 5, x
// = 3 gives 3 - 5 = -2 on the first plane.
uint32_t BoxShapes(const char16_t *model, CArray<uint32_t> *kinds, CArray<uint32_t> *counts, CArray<Plane> *planes) {
    const float h = model[1] == u'1' ? 12.0f : 5.0f;
    const Plane box[6] = {{1, 0, 0, -h}, {-1, 0, 0, -h}, {0, 1, 0, -h}, {0, -1, 0, -h}, {0, 0, 1, -h}, {0, 0, -1, -h}};
    ArrayPush(kinds, 12u);
    ArrayPush(counts, 6u);
    for (const Plane &p : box)
        ArrayPush(planes, p);
    return 1;
}

struct Placed {
    float rows[12];
    std::vector<Plane> planes;
};

struct Scene {
    SightData *sight = nullptr;
    std::vector<Placed> placed;
    std::vector<Vec3> a, b;

    Scene() {
        SightSetShapeReaderForTest(BoxShapes);
        std::mt19937 rng(84);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        std::vector<SightInput> in;
        for (uint32_t i = 0; i < kModels; ++i) {
            const float angle = unit(rng) * 6.2831853f;
            in.push_back(SightInput{i % 4 ? u"m0" : u"m1",
                                    {unit(rng) * 6144.0f, unit(rng) * 6144.0f, 0.0f},
                                    {std::cos(angle), std::sin(angle), 0.0f},
                                    {0.0f, 0.0f, -1.0f},
                                    1.0f,
                                    kSightNoId});
        }
        CArray<uint8_t> chunk;
        const uint32_t head[2] = {kSightMagic, kSightVersion};
        ArrayAppendBytes(&chunk, head, 8);
        SightBuildTables(MapRect{0, 0, 6144, 6144}, in.data(), kModels, &chunk);
        const uint8_t end[5] = {0xff, 0, 0, 0, 0};
        ArrayAppendBytes(&chunk, end, 5);
        const uint32_t guid[4] = {};
        MapParams settings{};
        settings.rect = MapRect{0, 0, 6144, 6144};
        sight = SightLoad(guid, &settings, chunk.count, chunk.data);
        SightSetShapeReaderForTest(nullptr);
        // The same placed models decoded for the reference loop.
        for (uint32_t m = 0; m < sight->modelCount; ++m) {
            Placed p;
            const uint8_t *rec = sight->models.data + m * kSightModelSize;
            memcpy(p.rows, rec + 4, sizeof p.rows);
            uint32_t set, count;
            memcpy(&set, rec, 4);
            // A hull set is a count followed by that many hull offsets; a hull has its plane count
            // at byte 4 and its planes from byte 8. Both kinds of offset run from the start of
            // hulls.data.
            memcpy(&count, sight->hulls.data + set, 4);
            for (uint32_t h = 0; h < count; ++h) {
                uint32_t hull, planes;
                memcpy(&hull, sight->hulls.data + set + 4 + 4 * h, 4);
                memcpy(&planes, sight->hulls.data + hull + 4, 4);
                const Plane *first = reinterpret_cast<const Plane *>(sight->hulls.data + hull + 8);
                // assign replaces earlier planes, so a Placed holds one hull, which fits the
                // single hull BoxShapes describes.
                p.planes.assign(first, first + planes);
            }
            placed.push_back(p);
        }
        for (uint32_t i = 0; i < kSegments; ++i) {
            const Vec3 s{unit(rng) * 6144.0f, unit(rng) * 6144.0f, 0.0f};
            const float len = 50.0f + 100.0f * unit(rng), angle = unit(rng) * 6.2831853f;
            a.push_back(s);
            b.push_back(Vec3{s.x + len * std::cos(angle), s.y + len * std::sin(angle), 0.0f});
        }
    }
    ~Scene() { SightDestroy(sight); }
};

// r is a 3x4 affine matrix with the translation in r[3], r[7] and r[11]. It takes map coordinates
// into the model's own space, where its planes lie.
Vec3 Apply(const float *r, const Vec3 &p) {
    return Vec3{r[0] * p.x + r[1] * p.y + r[2] * p.z + r[3], r[4] * p.x + r[5] * p.y + r[6] * p.z + r[7],
                r[8] * p.x + r[9] * p.y + r[10] * p.z + r[11]};
}

// Half-space clipping of the segment by one hull; the entry fraction or 1.
float Clip(const std::vector<Plane> &planes, const Vec3 &a, const Vec3 &b) {
    // tIn is the latest entry and tOut the earliest exit; -1 means no entry yet. From x = -15 to
    // 15 through a box of half-width 5, the near face gives 10 / 30 = 0.33 and the far face -20 /
    // -30 = 0.67, so the result is 0.33.
    float tIn = -1.0f, tOut = 1.0f;
    bool outside = false;
    for (const Plane &n : planes) {
        const float f = n.a * a.x + n.b * a.y + n.c * a.z + n.d, e = n.a * b.x + n.b * b.y + n.c * b.z + n.d;
        if (f > 0.0f && e > 0.0f)
            return 1.0f;
        outside = outside || f > 0.0f;
        // A plane with both ends behind it cuts nothing, and f != e keeps the divisor from being
        // zero.
        if ((f >= 0.0f || e >= 0.0f) && f != e) {
            const float t = f / (f - e);
            if (f <= e)
                tOut = std::fmin(tOut, t);
            else
                tIn = std::fmax(tIn, t);
        }
    }
    // A segment that starts inside the hull, in front of no plane, counts as not blocked by it.
    return outside && tIn < tOut && tIn > -1.0f ? std::fmax(tIn, 0.0f) : 1.0f;
}

Scene &TheScene() {
    static Scene scene;
    return scene;
}

void BM_SightTestShortSegments(benchmark::State &state) {
    Scene &s = TheScene();
    uint32_t i = 0, blocked = 0;
    for (auto _ : state) {
        float f;
        blocked += SightTest(s.sight, s.a[i], s.b[i], 0, &f, 0.0f);
        benchmark::DoNotOptimize(f);
        i = (i + 1) % kSegments;
    }
    state.counters["blocked"] = double(blocked) / double(state.iterations());
}

void BM_EveryModelsHulls(benchmark::State &state) {
    Scene &s = TheScene();
    uint32_t i = 0, blocked = 0;
    for (auto _ : state) {
        float best = 1.0f;
        for (const Placed &p : s.placed) {
            // An affine map keeps fractions along a segment, so the results of different models
            // can be compared directly.
            const Vec3 a = Apply(p.rows, s.a[i]), b = Apply(p.rows, s.b[i]);
            best = std::fmin(best, Clip(p.planes, a, b));
        }
        blocked += best < 1.0f;
        benchmark::DoNotOptimize(best);
        i = (i + 1) % kSegments;
    }
    state.counters["blocked"] = double(blocked) / double(state.iterations());
}

BENCHMARK(BM_SightTestShortSegments);
BENCHMARK(BM_EveryModelsHulls);

}  // namespace

BENCHMARK_MAIN();
