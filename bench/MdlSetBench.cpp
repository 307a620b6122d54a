// Acquiring an existing material set (the search of the mesh's sets by key,
// slot textures and build flags, and the change of users) beside a
// std::unordered_map look-up of the same key. Goal: within 2x.
#include <benchmark/benchmark.h>

#include <cstring>
#include <unordered_map>

#include "Base/rtl/Prop.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Mdl/MdlApi.h"
#include "Engine/Mdl/MdlInt.h"

namespace {

// Both benchmarks declare this ahead of their Mesh, so the context is current while the mesh is
// built and, as locals go in reverse order, until it has been torn down.
struct InteractiveScope {
    CPropContext *context = PropContextCreate(kPropInteractive);
    InteractiveScope() { PropSetContext(context); }
    ~InteractiveScope() {
        PropSetContext(nullptr);
        PropContextDestroy(context);
    }
};

// Both loops make this many look-ups per iteration, so the two reported times compare directly.
constexpr int kAcquisitions = 10000;

// A mesh of four stageless materials with a few sets of other keys beside
// the one acquired, as a mesh shows under several effects.
struct Mesh {
    MdlMeshRecord *mesh = MdlMeshCreateEmpty(u"bench");
    // Holds one use of each set for the whole run, so the timed acquisition finds its set already
    // built.
    MdlMaterialSet *held[4] = {};
    HGrTexture slots[6] = {};
    Mesh() {
        for (uint32_t i = 0; i < 4; ++i)
            mesh->materials.push_back(MdlMaterial{0, 0, 0, 0, 0, 0, 0});
        slots[0] = GrBuildColorTexture(0xFF808080u);
        for (uint32_t k = 0; k < 4; ++k) {
            uint32_t flags = 0x20;
            // The keys run 0x10, 0x11, 0x12 and then 0, so held[3] is the set both benchmarks look
            // for.
            MdlMaterialSetAcquire(mesh, int32_t(k == 3 ? 0 : 0x10 + k), slots, 0, &held[k], &flags);
        }
    }
    ~Mesh() {
        // The sets are released while the mesh they belong to still exists; the purge and the
        // mesh's own release follow.
        for (MdlMaterialSet *s : held)
            MdlMaterialSetRelease(mesh, s);
        MdlMaterialSetPurgeAll();
        HandleClose(HandleOf(slots[0]));
        MdlMeshFreeBuilt(mesh);
        delete mesh;
        MdlTexShutdown();
    }
};

void BM_MaterialSetAcquireOfAnExistingSet(benchmark::State &state) {
    InteractiveScope scope;
    Mesh m;
    MdlMaterialSet *mine = nullptr;
    for (auto _ : state) {
        for (int i = 0; i < kAcquisitions; ++i) {
            uint32_t flags = 0x20;
            // The previous result stays in mine, so only the first call starts from null; flags go
            // by pointer and are set afresh each time.
            MdlMaterialSetAcquire(m.mesh, 0, m.slots, 0, &mine, &flags);
            benchmark::DoNotOptimize(mine);
        }
    }
    if (mine != m.held[3])
        state.SkipWithError("the acquisition built a new set");
    MdlMaterialSetRelease(m.mesh, mine);
}
BENCHMARK(BM_MaterialSetAcquireOfAnExistingSet);

struct Key {
    int32_t key;
    const void *slots[6];
    uint32_t flags;
    bool operator==(const Key &o) const { return memcmp(this, &o, sizeof *this) == 0; }
};
struct KeyHash {
    size_t operator()(const Key &k) const {
        // Multiplying by 31 before each slot is added makes the hash depend on which slot a
        // texture sits in.
        size_t h = std::hash<int32_t>()(k.key) ^ k.flags;
        for (const void *s : k.slots)
            h = h * 31 + std::hash<const void *>()(s);
        return h;
    }
};

void BM_UnorderedMapLookUpOfTheSameKey(benchmark::State &state) {
    InteractiveScope scope;
    Mesh m;
    std::unordered_map<Key, MdlMaterialSet *, KeyHash> map;
    for (MdlMaterialSet *s : m.held) {
        Key k{};
        // The entry's key is read back from the built set, so it holds the slots and flags as the
        // set stores them.
        k.key = s->key;
        memcpy(k.slots, s->slots, sizeof k.slots);
        k.flags = s->buildFlags;
        map[k] = s;
    }
    Key wanted{};
    wanted.key = 0;
    // Sets are matched by texture identity, not by handle; the other five slots stay null, as in
    // the mesh.
    wanted.slots[0] = GrTextureIdentity(m.slots[0]);
    wanted.flags = m.held[3]->buildFlags;
    MdlMaterialSet *found = nullptr;
    for (auto _ : state) {
        for (int i = 0; i < kAcquisitions; ++i) {
            found = map.find(wanted)->second;
            benchmark::DoNotOptimize(found);
        }
    }
    if (found != m.held[3])
        state.SkipWithError("the map found another set");
}
BENCHMARK(BM_UnorderedMapLookUpOfTheSameKey);

}  // namespace

BENCHMARK_MAIN();
