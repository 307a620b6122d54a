// The Direct3D 9 back end's vertex shader cache on the software device
// (recorder off): finding the shader of a draw in a warm cache of 2,000
// keys beside std::unordered_map with the same hash and equality, and
// generating and creating one shader for a key not seen before.
#include <benchmark/benchmark.h>

#include <cstring>
#include <unordered_map>
#include <vector>

#include "BenchDevice.h"
#include "Engine/Dx/Dx9Int.h"

namespace {

constexpr uint32_t kKeys = 2000;
constexpr uint32_t kFvf = D3DFVF_XYZ | D3DFVF_NORMAL | 2 << 8;

// Key i of a family of distinct keys: light counts, fog, the colour bits
// and one stage word.
struct Key {
    uint32_t word;
    uint32_t stage;
};
Key KeyOf(uint32_t i) {
    const uint32_t lights = i % 64, fog = (i / 64) % 3, colours = (i / 192) % 4, stage = (i / 768) % 3;
    return {lights | fog << 6 | colours << 8, stage == 2 ? 0x39u : stage};
}

struct Fixture : BenchDevice9 {
    Dx9Device dev{};
    Dx9ShaderCache *cache;
    Fixture() : BenchDevice9(64, 64, false) {
        dev.d3dDevice = device;
        cache = Dx9ShaderCacheCreate(&dev);
    }
    ~Fixture() { Dx9ShaderCacheDestroy(cache); }
    IDirect3DVertexShader9 *Get(const Key &k) {
        const Dx9ConstantMap *map;
        return Dx9ShaderCacheGet(cache, &map, kDx9ShadGenerated, k.word, kFvf, 1, &k.stage, 14);
    }
    void Reset() {
        Dx9ShaderCacheDestroy(cache);
        cache = Dx9ShaderCacheCreate(&dev);
    }
};

// The visiting order: every key once a round, not in their making order.
std::vector<Key> Order() {
    std::vector<Key> keys;
    for (uint32_t n = 0, i = 0; n < kKeys; ++n, i = (i + 769) % kKeys)
        keys.push_back(KeyOf(i));
    return keys;
}

void BM_Dx9ShadWarmLookup(benchmark::State &state) {
    Fixture f;
    for (uint32_t i = 0; i < kKeys; ++i)
        f.Get(KeyOf(i));
    const std::vector<Key> keys = Order();
    uint32_t n = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(f.Get(keys[n]));
        n = n + 1 == kKeys ? 0 : n + 1;
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_Dx9ShadWarmLookup);

// The reference: the same keys, hash (the words' exclusive or) and equality
// in std::unordered_map.
struct KeyHash {
    size_t operator()(const Dx9ShaderKey &k) const {
        uint32_t h = k.keyWord ^ k.fvfCode ^ k.programIndex;
        for (uint32_t i = 0; i < k.stageCount; ++i)
            h ^= k.stageWords[i];
        return h;
    }
};
struct KeyEq {
    bool operator()(const Dx9ShaderKey &a, const Dx9ShaderKey &b) const {
        return a.keyWord == b.keyWord && a.fvfCode == b.fvfCode && a.programIndex == b.programIndex &&
               a.stageCount == b.stageCount && !memcmp(a.stageWords, b.stageWords, 4 * size_t(a.stageCount));
    }
};
Dx9ShaderKey MakeKey(const Key &k) {
    Dx9ShaderKey key{};
    key.keyWord = k.word;
    key.fvfCode = kFvf;
    key.programIndex = kDx9ShadGenerated;
    key.stageCount = 1;
    memcpy(key.stageWords, &k.stage, 4);
    return key;
}

void BM_Dx9ShadWarmLookupStdUnorderedMap(benchmark::State &state) {
    std::unordered_map<Dx9ShaderKey, uint32_t, KeyHash, KeyEq> map;
    for (uint32_t i = 0; i < kKeys; ++i)
        map[MakeKey(KeyOf(i))] = i;
    const std::vector<Key> keys = Order();
    uint32_t n = 0;
    for (auto _ : state) {
        const Dx9ShaderKey key = MakeKey(keys[n]);
        benchmark::DoNotOptimize(map.find(key));
        n = n + 1 == kKeys ? 0 : n + 1;
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_Dx9ShadWarmLookupStdUnorderedMap);

void BM_Dx9ShadNewKeyGenerateAndCreate(benchmark::State &state) {
    Fixture f;
    uint32_t i = 0;
    for (auto _ : state) {
        if (i == kKeys) {
            state.PauseTiming();
            f.Reset();
            i = 0;
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(f.Get(KeyOf(i++)));
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_Dx9ShadNewKeyGenerateAndCreate)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
