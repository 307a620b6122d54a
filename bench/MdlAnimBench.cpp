// Model animation, side by side with plain yardsticks:
//   - a 60-bone skeleton cross-fading between two animation sets (ten keys
//     of position, rotation and scale a bone in each) evaluated into a
//     graphics model's slots, against a plain loop computing the same 60
//     matrices from the same keys (exact square roots, an array of
//     matrices, parents by index, no stack); goal: within 1.5x.
//   - ModelUpdate of 10,000 instances with nothing to animate (the short
//     path), against appending 10,000 handles to a std::vector; goal:
//     within 3x. Beside them the floor of any update through a handle:
//     resolving the 10,000 handles and reading one word of each instance,
//     and the same instances as one ModelGroup, whose update appends the
//     resting members' models as one block.
// Figures (Release, medians of 5, 2026-12-15, load 12 to 16 from other
// builds): skeleton 10.2 us against the plain loop's 5.4 us, 1.9x; goal
// missed (was 18.6 us, 3.5x: the quaternion normalisation now selects its
// factor by mask instead of a branch that blends on either side of its
// range mispredicted, and a bone without lights or link locations takes
// rotation, scale and pivot as one product). What is left is the reads of
// unaligned track data, a search per track and the slot write's checks.
// 2026-12-18 (load 20 to 27): 1.76x to 1.91x before, 1.61x to 1.66x with a
// bone's steps inlined into one body (docs/performance.md).
// Short path 201 us against the vector's 3.9 us, 51x: goal missed. Each
// update resolves its handle in the handle table and reads the instance,
// its level of detail and its flags: cache misses on 10,000 separately
// allocated instances, where the yardstick streams one array.
// 2026-12-18 (load 20 to 27): 178 us against 4.7 us, 38x; resolving the
// handles and reading a word alone 67.5 us, 14x: the goal lies below what
// one call a handle can reach (docs/performance.md).
// 2026-12-31 (load 15 to 27): the group 9.2 us with the view moving (every
// level checked), 1.5 us with it still, against the vector's 6.7 us: 1.37x
// and 0.23x; ModelUpdate one by one 218 to 223 us.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "BenchMdlFile.h"
#include "Base/files/Riff.h"
#include "Base/rtl/Prop.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Mdl/MdlApi.h"
#include "Engine/Mdl/MdlInt.h"

namespace {

constexpr uint32_t kBones = 60, kKeys = 10;

struct InteractiveScope {
    CPropContext *context = PropContextCreate(kPropInteractive);
    InteractiveScope() { PropSetContext(context); }
    ~InteractiveScope() {
        PropSetContext(nullptr);
        PropContextDestroy(context);
    }
};

void PutF(std::vector<uint8_t> *out, float f) {
    uint32_t b;
    memcpy(&b, &f, 4);
    MdlPutU32(out, b);
}

// The keys of one bone as plain arrays.
struct BoneKeys {
    int32_t times[kKeys], rotationTimes[kKeys], scaleTimes[kKeys];  // three lists, as the file keeps them
    float position[kKeys][3], rotation[kKeys][4], scale[kKeys][3];
};

// Chains of six bones under the root: each sixth bone climbs back to the
// root's level.
uint32_t Climb(uint32_t j) {
    return (j % 6 == 0 && j > 0) ? 6 : 0;
}

struct Skeleton {
    std::vector<BoneKeys> keys;
    std::vector<uint8_t> data;
    MdlSkelRecord record{};
};

void Build(Skeleton *s, uint32_t seed) {
    s->keys.resize(kBones);
    uint32_t x = seed;
    auto next = [&x] {
        x = x * 1664525u + 1013904223u;
        return float(x >> 8) / float(1u << 24);
    };
    const size_t trackBytes = 6 + kKeys * (4 + 12) + kKeys * (4 + 16) + kKeys * (4 + 12);
    s->data.reserve(16 * kBones + kBones * trackBytes);
    for (uint32_t j = 0; j < kBones; ++j) {
        for (float p : {float(j % 3), 2.0f, float(j)})
            PutF(&s->data, p);
        MdlPutU32(&s->data, Climb(j));
    }
    std::vector<size_t> headers;
    for (uint32_t j = 0; j < kBones; ++j) {
        BoneKeys &k = s->keys[j];
        for (uint32_t i = 0; i < kKeys; ++i) {
            k.times[i] = k.rotationTimes[i] = k.scaleTimes[i] = int32_t(i * 1000);
            for (float &v : k.position[i])
                v = next() * 4.0f - 2.0f;
            float n = 0.0f;
            for (float &v : k.rotation[i]) {
                v = next() - 0.5f;
                n += v * v;
            }
            for (float &v : k.rotation[i])
                v /= std::sqrt(n);
            for (float &v : k.scale[i])
                v = 0.8f + 0.4f * next();
        }
        headers.push_back(s->data.size());
        for (int c = 0; c < 3; ++c)
            MdlPutU16(&s->data, kKeys);
        auto times = [&] {
            for (int32_t t : k.times)
                MdlPutU32(&s->data, uint32_t(t));
        };
        times();
        for (auto &p : k.position)
            for (float v : p)
                PutF(&s->data, v);
        times();
        for (auto &q : k.rotation)
            for (float v : q)
                PutF(&s->data, v);
        times();
        for (auto &p : k.scale)
            for (float v : p)
                PutF(&s->data, v);
    }
    s->record.boneTable = s->data.data();
    for (size_t h : headers)
        s->record.boneTracks.push_back(s->data.data() + h);
}

HGrModel SlotModel(HGrGeoset *geoset, HGrMaterial material) {
    std::vector<float> v;
    std::vector<uint16_t> index;
    std::vector<uint32_t> blend(kBones, 1), slots;
    for (uint32_t g = 0; g < kBones; ++g) {
        v.insert(v.end(), {float(g), 1.0f, 2.0f});
        float f;
        memcpy(&f, &g, 4);
        v.push_back(f);
        index.insert(index.end(), {uint16_t(g), uint16_t(g), uint16_t(g)});
        slots.push_back(g);
    }
    *geoset = GrGeosetCreateEx(kBones, GR_FVF_POSITION | GR_FVF_MATRIX_INDEX, v.data(), uint32_t(index.size()),
                               index.data(), kBones, blend.data(), kBones, slots.data(), 0);
    const HHandle g = HandleOf(*geoset);
    return GrModelCreate(1, &g, &material, nullptr, nullptr);
}

void BM_SkeletonCrossFadeIntoAGraphicsModel(benchmark::State &state) {
    InteractiveScope scope;
    Skeleton a, b;
    Build(&a, 1);
    Build(&b, 2);
    HGrGeoset geoset = nullptr;
    HGrMaterial material = GrBuildColorMaterial(0xFFFFFFFFu, 0, 0);
    HGrModel model = SlotModel(&geoset, material);
    if (!model)
        state.SkipWithError("no graphics model");
    MdlSkeletonPose pose;
    pose.a = &a.record;
    pose.b = &b.record;
    pose.ta = 4500;
    pose.tb = 2300;
    pose.w = 0.5f;
    GrTransLoadIdentity(GR_TRANS_MODEL);
    for (auto _ : state)
        MdlEvaluateSkeleton(model, nullptr, pose);
    for (HHandle h : {HandleOf(model), HandleOf(geoset), HandleOf(material)}) {
        if (h)
            HandleClose(h);
    }
}
BENCHMARK(BM_SkeletonCrossFadeIntoAGraphicsModel);

// The plain yardstick.
struct M34 {
    float m[3][4];
};

void Locate(const int32_t *times, int32_t t, uint32_t *s, float *u) {
    if (t <= times[0]) {
        *s = 0, *u = 0.0f;
        return;
    }
    if (t >= times[kKeys - 1]) {
        *s = kKeys - 2, *u = 1.0f;
        return;
    }
    uint32_t lo = 0, hi = kKeys - 1;
    while (hi - lo >= 2) {
        const uint32_t mid = (lo + hi) / 2;
        (t < times[mid] ? hi : lo) = mid;
    }
    *s = lo;
    *u = float(t - times[lo]) / float(times[lo + 1] - times[lo]);
}

void Lerp3(const float (*v)[3], uint32_t s, float u, float *out) {
    for (int i = 0; i < 3; ++i)
        out[i] = v[s][i] + u * (v[s + 1][i] - v[s][i]);
}

void Nlerp(const float *a, const float *b, float u, float *out) {
    const float d = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
    const float wb = d < 0 ? -u : u;
    float n = 0.0f;
    for (int i = 0; i < 4; ++i) {
        out[i] = (1 - u) * a[i] + wb * b[i];
        n += out[i] * out[i];
    }
    const float f = 1.0f / std::sqrt(n);
    for (int i = 0; i < 4; ++i)
        out[i] *= f;
}

M34 Mul(const M34 &a, const M34 &b) {
    M34 r;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 4; ++j) {
            float v = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
            r.m[i][j] = j == 3 ? v + a.m[i][3] : v;
        }
    }
    return r;
}

void BM_PlainLoopOfTheSameSixtyMatrices(benchmark::State &state) {
    Skeleton a, b;
    Build(&a, 1);
    Build(&b, 2);
    // Parents by index from the climb counts.
    std::vector<int32_t> parent(kBones);
    std::vector<int32_t> chain;
    for (uint32_t j = 0; j < kBones; ++j) {
        for (uint32_t c = Climb(j); c > 0 && !chain.empty(); --c)
            chain.pop_back();
        parent[j] = chain.empty() ? -1 : chain.back();
        chain.push_back(int32_t(j));
    }
    std::vector<M34> out(kBones);
    const float w = 0.5f;
    const int32_t ta = 4500, tb = 2300;
    for (auto _ : state) {
        for (uint32_t j = 0; j < kBones; ++j) {
            const BoneKeys &ka = a.keys[j], &kb = b.keys[j];
            // Each track searched on its own, as the file keeps three time
            // lists a bone.
            uint32_t sa, sb;
            float ua, ub;
            float pa[3], pb[3], qa[4], qb[4], q[4], ca[3], cb[3];
            Locate(ka.times, ta, &sa, &ua);
            Lerp3(ka.position, sa, ua, pa);
            Locate(kb.times, tb, &sb, &ub);
            Lerp3(kb.position, sb, ub, pb);
            Locate(ka.rotationTimes, ta, &sa, &ua);
            Nlerp(ka.rotation[sa], ka.rotation[sa + 1], ua, qa);
            Locate(kb.rotationTimes, tb, &sb, &ub);
            Nlerp(kb.rotation[sb], kb.rotation[sb + 1], ub, qb);
            Nlerp(qa, qb, w, q);
            Locate(ka.scaleTimes, ta, &sa, &ua);
            Lerp3(ka.scale, sa, ua, ca);
            Locate(kb.scaleTimes, tb, &sb, &ub);
            Lerp3(kb.scale, sb, ub, cb);
            const float pivot[3] = {float(j % 3), 2.0f, float(j)};
            float p[3], s[3];
            for (int i = 0; i < 3; ++i) {
                p[i] = pivot[i] + (1 - w) * pa[i] + w * pb[i];
                s[i] = (1 - w) * ca[i] + w * cb[i];
            }
            const float x = q[0], y = q[1], z = q[2], qw = q[3];
            const float r[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y + qw * z), 2 * (x * z - qw * y)},
                                   {2 * (x * y - qw * z), 1 - 2 * (x * x + z * z), 2 * (y * z + qw * x)},
                                   {2 * (x * z + qw * y), 2 * (y * z - qw * x), 1 - 2 * (x * x + y * y)}};
            M34 local;
            for (int i = 0; i < 3; ++i) {
                float t = p[i];
                for (int k = 0; k < 3; ++k) {
                    local.m[i][k] = r[i][k] * s[k];
                    t -= local.m[i][k] * pivot[k];
                }
                local.m[i][3] = t;
            }
            out[j] = parent[j] < 0 ? local : Mul(out[size_t(parent[j])], local);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlainLoopOfTheSameSixtyMatrices);

// A model of one triangle whose one sequence has no length: nothing of it
// moves, so its updates take the short path.
std::u16string WriteRestingModel() {
    return BenchWriteModelFile("MdlAnimBench.mdl",
                               BenchGeosetMesh({0, 1, 2}, {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f}),
                               BenchStillSkeleton(0));
}

constexpr uint32_t kInstances = 10000;

// 10,000 instances of the resting model, each updated once (the first,
// full update).
struct RestingInstances {
    InteractiveScope scope;
    std::vector<HModel> models;
    CArray<HGrModel> list;
    RestingInstances() {
        const std::u16string name = WriteRestingModel();
        ModelSetKeepCaches(1);
        for (uint32_t i = 0; i < kInstances; ++i) {
            models.push_back(ModelCreate(name.c_str(), Vec3{float(i % 100) * 10.0f, float(i / 100) * 10.0f, 0.0f}, 0,
                                         nullptr));
            ModelUpdate(models.back(), &list, 0.016f, 0);
        }
    }
    bool Rest() const { return ModelIsLoaded(models[0]) && !(MdlInstanceOf(models[0])->flags & 0xFC000000u); }
    ~RestingInstances() {
        ArrayDestroy(&list);
        for (HModel m : models)
            HandleClose(HandleOf(m));
        ModelFlushCaches();
        remove("MdlAnimBench.mdl");
    }
};

void BM_ModelUpdateOfTenThousandInstancesAtRest(benchmark::State &state) {
    RestingInstances r;
    if (!r.Rest())
        state.SkipWithError("the benchmark instances do not rest");
    for (auto _ : state) {
        ArrayTruncate(&r.list, 0);
        for (HModel m : r.models)
            ModelUpdate(m, &r.list, 0.016f, 0);
        benchmark::DoNotOptimize(r.list.data);
    }
    if (ArrayGetCount(&r.list) != kInstances)
        state.SkipWithError("not every instance was appended");
}
BENCHMARK(BM_ModelUpdateOfTenThousandInstancesAtRest);

// The same 10,000 instances as one group: the block of their graphics
// models appended whole; with moving, the view moves a little each frame
// (every level checked, none changing).
void GroupUpdate(benchmark::State &state, bool moving) {
    RestingInstances r;
    ModelGroup *group = ModelGroupCreate();
    for (HModel m : r.models)
        ModelGroupAdd(group, m);
    if (!r.Rest())
        state.SkipWithError("the benchmark instances do not rest");
    // Between two points no instance's level boundary lies between (the
    // grid's points at exactly 500 from the origin would).
    float x = 3.3f;
    for (auto _ : state) {
        if (moving) {
            ModelViewChanged(x, 4.1f, 1.7f, 0.0f, 1.0f, 0.0f);
            x = x == 3.3f ? 3.31f : 3.3f;
        }
        ArrayTruncate(&r.list, 0);
        ModelGroupUpdate(group, &r.list, 0.016f, 0);
        benchmark::DoNotOptimize(r.list.data);
    }
    if (ArrayGetCount(&r.list) != kInstances)
        state.SkipWithError("not every instance was appended");
    ModelGroupDestroy(group);
}

void BM_ModelGroupUpdateOfTenThousandInstancesAtRest(benchmark::State &state) {
    GroupUpdate(state, true);
}
BENCHMARK(BM_ModelGroupUpdateOfTenThousandInstancesAtRest);

void BM_ModelGroupUpdateOfTenThousandInstancesAtRestViewStill(benchmark::State &state) {
    GroupUpdate(state, false);
}
BENCHMARK(BM_ModelGroupUpdateOfTenThousandInstancesAtRestViewStill);

// The floor of any update through a handle: resolving each handle and
// reading one word of its instance (each a separate allocation).
void BM_ResolvingTenThousandHandlesAndReadingAWord(benchmark::State &state) {
    RestingInstances r;
    for (auto _ : state) {
        uint32_t sum = 0;
        for (HModel m : r.models)
            sum += MdlInstanceOf(m)->flags;
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_ResolvingTenThousandHandlesAndReadingAWord);

void BM_AppendingTenThousandHandlesToAVector(benchmark::State &state) {
    std::vector<HGrModel> handles(kInstances);
    for (uint32_t i = 0; i < kInstances; ++i)
        handles[i] = reinterpret_cast<HGrModel>(uintptr_t(i + 1) << 4);
    std::vector<HGrModel> out;
    for (auto _ : state) {
        out.clear();
        for (HGrModel h : handles)
            out.push_back(h);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_AppendingTenThousandHandlesToAVector);

}  // namespace

BENCHMARK_MAIN();
