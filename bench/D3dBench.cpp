// The software device's state calls against the same number of virtual calls
// that store into a plain array (the least a COM-shaped call can cost), side
// by side in one run, recorder off.
#include <benchmark/benchmark.h>

#include "BenchDevice.h"

namespace {

// Times device state calls and plain virtual stores in loops that vary their arguments with a
// running counter. Each device benchmark builds its own Fixture before the loop and each store
// benchmark takes an object from MakeStore, so set-up stays outside the timed passes.
// BM_VirtualStore is the yardstick for the single setters, and BM_VirtualStoreTwoCalls for the
// lock and unlock pair.
struct IStore {
    virtual void Set(uint32_t index, uint32_t value) = 0;
    virtual void *Bind(uint32_t slot, void *object) = 0;
    // The benchmarks delete a CStore through an IStore pointer, which is undefined without this.
    virtual ~IStore() = default;
};
struct CStore final : IStore {
    uint32_t values[256] = {};
    void *slots[8] = {};
    // The mask wraps any index into the 256 entries: 257 stores at 1.
    void Set(uint32_t index, uint32_t value) override { values[index & 255] = value; }
    void *Bind(uint32_t slot, void *object) override {
        void *old = slots[slot & 7];
        slots[slot & 7] = object;
        return old;
    }
};

IStore *MakeStore() {
    IStore *store = new CStore();
    benchmark::DoNotOptimize(store);  // the dynamic type is unknown below
    return store;
}

struct Fixture : BenchDevice {
    Fixture() : BenchDevice(640, 480, true) {}
};

const D3DRENDERSTATETYPE kStates[8] = {D3DRS_ZENABLE,       D3DRS_ZWRITEENABLE, D3DRS_ALPHABLENDENABLE,
                                       D3DRS_SRCBLEND,      D3DRS_DESTBLEND,    D3DRS_CULLMODE,
                                       D3DRS_TEXTUREFACTOR, D3DRS_FOGENABLE};

void BM_D3dSetRenderState(benchmark::State &state) {
    Fixture f;
    uint32_t i = 0;
    for (auto _ : state) {
        f.device->SetRenderState(kStates[i & 7], i);
        ++i;
    }
}
BENCHMARK(BM_D3dSetRenderState);

void BM_D3dSetTextureStageState(benchmark::State &state) {
    // Half the states go to the sampler half of the core.
    Fixture f;
    const D3DTEXTURESTAGESTATETYPE types[4] = {D3DTSS_COLOROP, D3DTSS_MINFILTER, D3DTSS_ALPHAARG1, D3DTSS_ADDRESSU};
    uint32_t i = 0;
    for (auto _ : state) {
        // Bits 0-1 pick the stage and bits 2-3 the state type: i = 6 sets D3DTSS_MINFILTER on
        // stage 2.
        f.device->SetTextureStageState(i & 3, types[(i >> 2) & 3], i);
        ++i;
    }
}
BENCHMARK(BM_D3dSetTextureStageState);

void BM_D3dSetTexture(benchmark::State &state) {
    Fixture f;
    IDirect3DTexture8 *textures[2] = {};
    for (auto &t : textures)
        f.device->CreateTexture(64, 64, 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &t);
    uint32_t i = 0;
    for (auto _ : state) {
        // Each stage gets the other texture on its next turn: stage 1 takes textures[0] at i = 1
        // and textures[1] at i = 5, so the loop never rebinds what a stage already holds.
        f.device->SetTexture(i & 3, textures[(i >> 2) & 1]);
        ++i;
    }
    for (uint32_t s = 0; s < 4; ++s)
        f.device->SetTexture(s, nullptr);
    for (auto &t : textures)
        t->Release();
}
BENCHMARK(BM_D3dSetTexture);

void BM_D3dDynamicLockUnlock(benchmark::State &state) {
    Fixture f;
    IDirect3DVertexBuffer8 *vb = nullptr;
    f.device->CreateVertexBuffer(1 << 16, D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, 0, D3DPOOL_DEFAULT, &vb);
    uint32_t i = 0;
    for (auto _ : state) {
        BYTE *data = nullptr;
        // Sixteen 4,096-byte pieces fill the 65,536-byte buffer. Piece 0 discards the old contents
        // and the later ones promise to leave written data alone: i = 17 locks offset 4,096 with
        // no overwrite.
        DWORD flags = (i & 15) == 0 ? D3DLOCK_DISCARD | D3DLOCK_NOSYSLOCK : D3DLOCK_NOOVERWRITE | D3DLOCK_NOSYSLOCK;
        vb->Lock((i & 15) * 4096, 4096, &data, flags);
        benchmark::DoNotOptimize(data);
        vb->Unlock();
        ++i;
    }
    vb->Release();
}
BENCHMARK(BM_D3dDynamicLockUnlock);

void BM_VirtualStore(benchmark::State &state) {
    IStore *store = MakeStore();
    uint32_t i = 0;
    for (auto _ : state) {
        store->Set(kStates[i & 7], i);
        ++i;
    }
    benchmark::DoNotOptimize(store);
    delete store;
}
BENCHMARK(BM_VirtualStore);

void BM_VirtualStoreTwoCalls(benchmark::State &state) {
    // A lock and an unlock are two calls.
    IStore *store = MakeStore();
    uint32_t i = 0;
    for (auto _ : state) {
        store->Set(i & 7, i);
        store->Bind(i & 7, store);
        ++i;
    }
    benchmark::DoNotOptimize(store);
    delete store;
}
BENCHMARK(BM_VirtualStoreTwoCalls);

}  // namespace

BENCHMARK_MAIN();
