// The Direct3D 8 back end's vertex shaders by key on the software device
// (recorder off): generating and creating one shader for a key not seen
// before, the generator alone, and finding a key made already (the cost a
// draw pays when the key changes between draws).
#include <benchmark/benchmark.h>

#include <cstring>

#include "Engine/Dx/DxInt.h"
#include "BenchDevice.h"

namespace {

struct Fixture : BenchDevice {
    DxDevice dx{};
    uint32_t index[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    uint32_t flags[8] = {};
    Fixture() : BenchDevice(64, 64, false) {
        dx.d3dDevice = device;
        dx.record.capsFlags = kDxCapsVertexShaders | kDxCapsUbyte4;
        dx.fogEnabled = 1;
        dx.drawState.texCoordIndex = index;
        dx.drawState.texTransformFlags = flags;
        dx.drawState.stageCount = 3;
        DxShadReset(&dx);
    }
    ~Fixture() {
        DxShadReleaseAll(&dx);
    }
    // Key i of a family of distinct lit, textured keys (i below 9 x 5 x 8).
    uint32_t Select(uint32_t i) {
        DxDrawState &s = dx.drawState;
        s.dirLightCount = i % 9;
        s.pointLightCount = (i / 9) % 5;
        index[0] = (i / 45) % 2 ? 0x30000 : 0;
        flags[0] = (i / 90) % 2 ? 0x103 : 0;
        index[1] = (i / 180) % 2;
        return DxShadGetVertexShader(&dx, &s, 0x212 | ((i / 45) % 4 == 3 ? 0x4 : 0), 0x800, 1, -1);
    }
};

constexpr uint32_t kKeys = 360;

void BM_DxShadNewKeyGenerateAndCreate(benchmark::State &state) {
    Fixture f;
    uint32_t i = 0;
    for (auto _ : state) {
        if (i == kKeys) {
            state.PauseTiming();
            DxShadReleaseAll(&f.dx);
            i = 0;
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(f.Select(i++));
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_DxShadNewKeyGenerateAndCreate)->Unit(benchmark::kMicrosecond);

void BM_DxShadGenerateOnly(benchmark::State &state) {
    DxShaderKey key{};
    key.fvf = 0x212;
    key.dirLights = 3;
    key.pointLights = 2;
    key.dualLight = 1;
    for (uint32_t k = 0; k < kDxShadStages; ++k)
        key.texCoordIndex[k] = k;
    key.texCoordIndex[0] = 0x30000;
    key.texTransformFlags[0] = 0x103;
    key.vertexProgramId = -1;
    CArray<uint32_t> tokens, map;
    uint32_t flags = 0;
    for (auto _ : state) {
        ArrayTruncate(&tokens, 0);
        ArrayTruncate(&map, 0);
        DxShaderGenCreate(kDxCapsUbyte4, &key, 1, &tokens, &map, &flags);
        benchmark::DoNotOptimize(tokens.data);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_DxShadGenerateOnly)->Unit(benchmark::kMicrosecond);

void BM_DxShadKnownKeyLookup(benchmark::State &state) {
    Fixture f;
    for (uint32_t i = 0; i < kKeys; ++i)
        f.Select(i);
    uint32_t i = 0;
    for (auto _ : state) {
        f.dx.drawState.entry = nullptr;  // a key change: the hash, not the current entry
        benchmark::DoNotOptimize(f.Select(i));
        i = i + 1 == kKeys ? 0 : i + 1;
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_DxShadKnownKeyLookup)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
