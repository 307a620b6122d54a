// The render list's cost: a frame of 2,000 models and 10,000 parts over 200
// materials and 50 point lights in a bounded zone through
// GrDeviceRenderModels and a send to an entry that only walks the records,
// beside a lower bound written plainly (one std::sort of the same part
// pointers by the same keys and a memcpy of the same record bytes); and the
// combiner's refresh of a 60-group skinned model beside a plain loop
// averaging the same inputs. Side by side in one run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "Engine/Gr/GrApi.h"
#include "Engine/Gr/GrLightInt.h"
#include "Engine/Gr/GrModelInt.h"

namespace {

// Times a whole frame of models and the refresh of a skinned model, each beside a plain floor.
// Scene registers WalkingEntry as the device's entry, so a flush ends in a walk over the records,
// which also notes the largest byte count seen in one call. The lower-bound benchmark needs that
// count and the parts of the same models. Skinned borrows a material from Scene and keeps its own
// copy of the bones for the plain average. Both are built on first use and shared by the
// benchmarks after that.
uint64_t g_walked = 0;
uint32_t g_frameBytes = 0;

DdiResult WalkingEntry(uint32_t, uint32_t byteCount, const DdiCommand *records) {
    const auto *at = reinterpret_cast<const uint8_t *>(records);
    uint32_t left = byteCount;
    while (left) {
        const auto *cmd = reinterpret_cast<const DdiCommand *>(at);
        // A draw batch gives its full length in byteCount, other records in size. The steps have
        // to add up to exactly byteCount: left is unsigned and the loop ends only at zero.
        const uint32_t step =
            cmd->code == DDI_CMD_DRAW_BATCH ? reinterpret_cast<const DdiCmdDrawBatch *>(cmd)->byteCount : cmd->size;
        // Summing the codes makes the walk read each record, and the total is used after the timed
        // loop so that the work can't be dropped.
        g_walked += cmd->code;
        at += step;
        left -= step;
    }
    if (byteCount > g_frameBytes)
        g_frameBytes = byteCount;
    return kDdiOk;
}

struct Scene {
    HGrDevice device = nullptr;
    HGrMaterial firstMaterial = nullptr;
    std::vector<HGrModel> models;
    std::vector<HHandle> keep;

    Scene() {
        // The entry is registered before the device of the same type is created.
        GrDdiRegisterEntry(kDdiTypeDx8, WalkingEntry);
        device = GrDeviceCreate(kDdiTypeDx8, 0, nullptr);
        GrDeviceApplySettings(device);
        GrTransLoadIdentity(GR_TRANS_PROJECTION);
        GrTransFrustum(GR_TRANS_PROJECTION, RectF{-1024, -1024, 1024, 1024}, 4096);
        GrTransLoadIdentity(GR_TRANS_VIEW);
        GrTransLookAt(GR_TRANS_VIEW, Vec3{0, 0, 0}, Vec3{0, 0, 1}, Vec3{0, 1, 0});
        std::mt19937 rng(1);
        std::uniform_real_distribution<float> unit(-1, 1);
        std::vector<HGrMaterial> materials;
        for (uint32_t i = 0; i < 200; ++i) {
            // The largest product, 199 * 0x010305, still fits in 24 bits, so each texture has its
            // own colour and the top byte stays 0xFF.
            HGrTexture t = GrBuildColorTexture(0xFF000000u | (i * 0x010305u));
            // Every fourth material is translucent, 50 of the 200. As i % 4 == 3 is always odd,
            // these also have stage 0x22; the opaque ones are split between 0x22 and 0.
            const bool translucent = i % 4 == 3;
            const uint32_t op = translucent ? 7 : 0, stage = i % 2 ? 0x22 : 0;
            materials.push_back(GrMaterialCreate(1, &t, &op, &stage, nullptr, nullptr, 0, translucent ? 0 : 2));
            HandleClose(HandleOf(t));
            keep.push_back(HandleOf(materials.back()));
        }
        firstMaterial = materials[0];
        HGrLightZone zone = GrLightZoneCreate(GR_LIGHT_ZONE_EXCLUSIVE);
        keep.push_back(HandleOf(zone));
        const float rect[4] = {-3072, -3072, 3072, 3072};
        GrLightZoneSetBounds(zone, rect, 2);
        const uint8_t white[3] = {255, 255, 255};
        for (int i = 0; i < 50; ++i) {
            HGrLight l = GrLightCreateInZone(zone, GR_LIGHT_POINT, white, 1.0f);
            // Lights lie within 1500 of the centre in x and y and from 500 to 3500 in z, so their
            // x and y fall inside the zone's rectangle. They draw from the same generator as the
            // models below, so changing their number changes the whole scene.
            const Vec3 p{unit(rng) * 1500, unit(rng) * 1500, 2000 + unit(rng) * 1500};
            GrLightSetPosition(l, &p, 0);
            GrLightSetRange(l, 50, 300);
            keep.push_back(HandleOf(l));
        }
        std::vector<float> v;
        for (float x : {-1.0f, 1.0f})
            for (float y : {-1.0f, 1.0f})
                for (float z : {-1.0f, 1.0f})
                    v.insert(v.end(), {x, y, z});
        // Corner numbers are 4 for +x, 2 for +y and 1 for +z added up, so the even ones lie at z =
        // -1. The twelve indices draw only the two z faces, four triangles in all.
        const uint16_t idx[12] = {0, 2, 4, 4, 2, 6, 1, 3, 5, 5, 3, 7};
        std::vector<HGrGeoset> shapes;
        for (int i = 0; i < 16; ++i) {
            shapes.push_back(GrGeosetCreate(8, GR_FVF_POSITION, v.data(), 12, idx, 0));
            keep.push_back(HandleOf(shapes.back()));
        }
        for (uint32_t m = 0; m < 2000; ++m) {
            HHandle g[5];
            HGrMaterial mats[5];
            for (uint32_t p = 0; p < 5; ++p) {
                g[p] = HandleOf(shapes[rng() % shapes.size()]);
                mats[p] = materials[rng() % materials.size()];
            }
            HGrModel model = GrModelCreate(5, g, mats, nullptr, nullptr);
            // Depth runs from 100 to 3700, and the sideways offset grows with it: up to 200 at z =
            // 1000.
            const float z = 100 + (unit(rng) + 1) * 1800;
            GrTransLoadIdentity(GR_TRANS_MODEL);
            GrTransTranslate(GR_TRANS_MODEL, Vec3{unit(rng) * z * 0.2f, unit(rng) * z * 0.2f, z});  // inside the view
            GrTransScaleUniform(GR_TRANS_MODEL, 4 + 4 * unit(rng));
            // No matrix is passed here, so the GR_TRANS_MODEL calls have to come first.
            GrModelSetTransform(model, 0);
            GrModelSetView(model);
            GrModelSetLightZone(1, &model, zone);
            models.push_back(model);
        }
    }
};

Scene &TheScene() {
    // Allocated and never deleted, so no destructor runs for it at exit.
    static Scene *scene = new Scene;
    return *scene;
}

void BM_RenderModelsFrame(benchmark::State &state) {
    Scene &s = TheScene();
    for (auto _ : state) {
        GrDeviceRenderModels(s.device, uint32_t(s.models.size()), s.models.data(), 0);
        GrDeviceFlush(s.device);
    }
    benchmark::DoNotOptimize(g_walked);
    state.SetItemsProcessed(state.iterations() * 10000);
    state.counters["bytes"] = g_frameBytes;
}
BENCHMARK(BM_RenderModelsFrame)->Unit(benchmark::kMicrosecond);

// The plain lower bound: the same part pointers sorted by their bucket and
// depth, and the frame's record bytes copied once.
void BM_RenderModelsLowerBound(benchmark::State &state) {
    Scene &s = TheScene();
    // Zero when the frame benchmark hasn't run, for example when a filter leaves it out. One
    // untimed frame then supplies the byte count.
    if (!g_frameBytes) {
        GrDeviceRenderModels(s.device, uint32_t(s.models.size()), s.models.data(), 0);
        GrDeviceFlush(s.device);
    }
    std::vector<GrModelPart *> parts, sorted;
    for (HGrModel m : s.models) {
        CGrModel *o = GrModelFromHandle(m);
        for (uint32_t p = 0; p < o->partCount; ++p)
            parts.push_back(&o->parts[p]);
    }
    std::vector<uint8_t> source(g_frameBytes, 1), target(g_frameBytes);
    for (auto _ : state) {
        // Restores the unsorted order; without it, every iteration after the first would sort a
        // sorted list. The copy is part of the measured time.
        sorted = parts;
        // Lower sortOrder first, then greater depth first: (1, 900), (1, 50), (2, 999). Equal
        // parts compare false both ways, as std::sort requires.
        std::sort(sorted.begin(), sorted.end(), [](const GrModelPart *a, const GrModelPart *b) {
            if (a->sortOrder != b->sortOrder)
                return a->sortOrder < b->sortOrder;
            return a->depth > b->depth;
        });
        memcpy(target.data(), source.data(), source.size());
        benchmark::DoNotOptimize(sorted.data());
        benchmark::DoNotOptimize(target.data());
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_RenderModelsLowerBound)->Unit(benchmark::kMicrosecond);

// A skinned model: one geoset of 60 groups blended from 1 to 4 of 30 bones.
struct Skinned {
    HGrModel model = nullptr;
    CGrModel *object = nullptr;
    // indices is one flat list cut up by counts: with counts 2 and 3, group 0 owns entries 0 and 1
    // and group 1 owns entries 2 to 4.
    std::vector<uint32_t> counts, indices;
    std::vector<GrTransform> bones;

    Skinned() {
        Scene &s = TheScene();
        std::mt19937 rng(60);
        std::vector<float> v;
        std::vector<uint16_t> idx;
        for (uint32_t g = 0; g < 60; ++g) {
            const uint32_t n = 1 + rng() % 4;
            counts.push_back(n);
            for (uint32_t k = 0; k < n; ++k)
                indices.push_back(uint32_t(rng() % 30));
            float word;
            // The group number is stored as integer bits in a float array. A conversion would
            // store the bit pattern of 5.0f for group 5 instead of the integer 5.
            memcpy(&word, &g, 4);
            v.insert(v.end(), {float(g), 0, 100, word});
            // Each group has a single vertex, repeated three times to form a triangle with no
            // area.
            idx.insert(idx.end(), {uint16_t(g), uint16_t(g), uint16_t(g)});
        }
        HGrGeoset geo = GrGeosetCreateEx(60, GR_FVF_POSITION | GR_FVF_MATRIX_INDEX, v.data(), uint32_t(idx.size()),
                                         idx.data(), 60, counts.data(), uint32_t(indices.size()), indices.data(), 0);
        const HHandle g = HandleOf(geo);
        HGrMaterial mat = s.firstMaterial;
        model = GrModelCreate(1, &g, &mat, nullptr, nullptr);
        HandleClose(g);
        object = GrModelFromHandle(model);
        std::uniform_real_distribution<float> unit(-1, 1);
        // Each slot's transform is also kept in bones under the same number, because
        // BM_PlainAverage looks bones up by the values in indices.
        for (uint32_t b = 0; b < object->set.slotMap.count; ++b) {
            GrTransform t;
            GrMatrixIdentity(&t);
            t.m[0][3] = unit(rng);
            t.flags = 1;
            bones.push_back(t);
            *GrModelGetTransform(object, b) = t;
        }
    }
};

Skinned &TheSkin() {
    static Skinned *s = new Skinned;
    return *s;
}

void BM_CombinerRefresh(benchmark::State &state) {
    Skinned &s = TheSkin();
    for (auto _ : state) {
        // Set before every refresh so that each iteration enters with the set marked dirty.
        s.object->set.dirty = 1;
        GrModelRefresh(&s.object->set, s.object->partCount, s.object->parts, 0);
        benchmark::DoNotOptimize(s.object->set.transforms.data);
    }
    state.SetItemsProcessed(state.iterations() * 60);
}
BENCHMARK(BM_CombinerRefresh);

// The combiner words alone (a refresh also carries every group's sphere
// through its slot and rebuilds the part bounds).
void BM_CombinerWords(benchmark::State &state) {
    Skinned &s = TheSkin();
    uint32_t bad = 0;
    for (auto _ : state) {
        GrCombinerRun(&s.object->set, &bad);
        benchmark::DoNotOptimize(s.object->set.transforms.data);
    }
    state.SetItemsProcessed(state.iterations() * 60);
}
BENCHMARK(BM_CombinerWords);

// The same averages written plainly from the bone array.
void BM_PlainAverage(benchmark::State &state) {
    Skinned &s = TheSkin();
    std::vector<GrTransform> out(60);
    for (auto _ : state) {
        // Starts again at the first group on each iteration and then moves on by n, since counts
        // holds no offsets.
        const uint32_t *index = s.indices.data();
        for (uint32_t g = 0; g < 60; ++g) {
            const uint32_t n = s.counts[g];
            const float scale = n == 1 ? 1.0f : n == 2 ? 0.5f : n == 3 ? 0.33333334f : 0.25f;
            // Copying the first bone also carries over its flags; only the 3 x 4 matrix is
            // averaged. For two bones with m[0][3] of 0.2 and 0.6, the sum 0.8 times 0.5 gives
            // 0.4.
            GrTransform r = s.bones[index[0]];
            for (uint32_t k = 1; k < n; ++k)
                for (uint32_t i = 0; i < 3; ++i)
                    for (uint32_t j = 0; j < 4; ++j)
                        r.m[i][j] += s.bones[index[k]].m[i][j];
            for (uint32_t i = 0; i < 3; ++i)
                for (uint32_t j = 0; j < 4; ++j)
                    r.m[i][j] *= scale;
            out[g] = r;
            index += n;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * 60);
}
BENCHMARK(BM_PlainAverage);

}  // namespace

BENCHMARK_MAIN();
