// The buffers, triangle sort and texture creation of both Direct3D back
// ends, each beside the least the same work costs without the back end,
// side by side in one run on the software device (recorder off):
// - 5,000 dynamic allocations, locks and unlocks a frame through the buffer
//   manager beside as many Lock/Unlock calls on one dynamic buffer (the
//   Direct3D 9 manager's goal: within 2x of the raw calls);
// - sorting 20,000 triangles by depth beside std::sort of the same keys and
//   tie-breaks (precomputed, in a vector made beforehand); the Direct3D 9
//   figure includes the depths from the core (goal: within 1.5x, no
//   allocation);
// - creating and uploading 200 textures of 256x256 DXT5 with full chains
//   beside creating them on the device and copying the levels directly
//   (Direct3D 9 goal: within 1.3x).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <tuple>
#include <vector>

#include "Engine/Dx/Dx9Int.h"
#include "BenchDevice.h"

namespace {

// The back ends run here without the engine core: the fixtures fill in the few device fields
// needed by hand, and small callbacks stand in for the core, handing out depths from g_sort and
// texture levels from Chain. A back end's benchmark and its raw partner use the same sizes and
// count the same items, so their rates compare directly. Restoring input and releasing textures
// happen with the timer paused. The fixtures' destructors free what the back end holds first,
// since the base class with the device is destroyed after them. The callback tables are global and
// stay filled when a benchmark ends.
struct Fixture : BenchDevice {
    DxDevice dx{};
    Fixture() : BenchDevice(640, 480, true) {
        dx.d3dDevice = device;
        dx.frameNumber = 1;
        dx.renderTargetId = -1;
        dx.backBufferDesc.Format = D3DFMT_X8R8G8B8;
    }
    ~Fixture() {
        DxTexReleaseDefaultPool(&dx, 1);
        DxBufferReleaseAll(&dx);
    }
};

// The same on a Direct3D 9 device of the software device.
struct Fixture9 : BenchDevice9 {
    Dx9Device dx{};
    Fixture9() : BenchDevice9(640, 480, true) {
        dx.d3dDevice = device;
        dx.frameCounter = 1;
        dx.renderTargetId = kDx9None;
        dx.maxBones = 14;
    }
    // Runs before the BenchDevice9 destructor, so textures and buffers are given back while the
    // base is still intact.
    ~Fixture9() {
        Dx9TextureReleaseAll(&dx, 1);
        Dx9BufferDestroyAll(&dx);
    }
};

constexpr uint32_t kAllocs = 5000;

void BM_DxBufferDynamicFrame(benchmark::State &state) {
    Fixture f;
    f.dx.buffers = DxBufferManagerCreate();
    for (auto _ : state) {
        for (uint32_t i = 0; i < kAllocs; ++i) {
            // The size cycles through 4 to 11 vertices of 12 bytes, 48 to 132 bytes, which is the
            // same sequence the raw benchmarks lock.
            DxBufferAlloc *a = DxBufferAllocVertex(f.dx.buffers, &f.dx, D3DFVF_XYZ, 12, 4 + (i & 7), 1);
            void *p = DxBufferLock(f.dx.buffers, &f.dx, a);
            benchmark::DoNotOptimize(p);
            DxBufferUnlock(a);
        }
        // Inside the timed part on purpose of the comparison: the manager's work at the end of a
        // frame counts towards its cost.
        DxBufferEndFrame(&f.dx);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kAllocs);
}
BENCHMARK(BM_DxBufferDynamicFrame);

void BM_D3dDynamicLockUnlock(benchmark::State &state) {
    Fixture f;
    IDirect3DVertexBuffer8 *vb = nullptr;
    // One frame needs 625 rounds of 60 vertices at 12 bytes, 450,000 bytes, so the 1,048,576 bytes
    // hold it and the offset never has to wrap.
    f.device->CreateVertexBuffer(1 << 20, D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, 0, D3DPOOL_DEFAULT, &vb);
    for (auto _ : state) {
        uint32_t offset = 0;
        for (uint32_t i = 0; i < kAllocs; ++i) {
            BYTE *p = nullptr;
            const uint32_t size = 12 * (4 + (i & 7));
            // The first lock of a frame discards the old contents, which lets the offset restart
            // at 0. The later ones promise not to touch ranges already written, and hold to it
            // because the offset only grows.
            vb->Lock(offset, size, &p, i ? D3DLOCK_NOOVERWRITE | D3DLOCK_NOSYSLOCK : D3DLOCK_DISCARD | D3DLOCK_NOSYSLOCK);
            benchmark::DoNotOptimize(p);
            vb->Unlock();
            offset += size;
        }
    }
    vb->Release();
    state.SetItemsProcessed(int64_t(state.iterations()) * kAllocs);
}
BENCHMARK(BM_D3dDynamicLockUnlock);

void BM_Dx9BufferDynamicFrame(benchmark::State &state) {
    Fixture9 f;
    for (auto _ : state) {
        for (uint32_t i = 0; i < kAllocs; ++i) {
            Dx9BufferAlloc *a = Dx9BufferAllocVertices(&f.dx, D3DFVF_XYZ, 12, 4 + (i & 7), nullptr, 1);
            void *p = Dx9BufferLock(&f.dx, a);
            benchmark::DoNotOptimize(p);
            Dx9BufferUnlock(a);
        }
        Dx9BufferFrameEnd(&f.dx);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kAllocs);
}
BENCHMARK(BM_Dx9BufferDynamicFrame);

void BM_D3d9DynamicLockUnlock(benchmark::State &state) {
    Fixture9 f;
    IDirect3DVertexBuffer9 *vb = nullptr;
    f.device->CreateVertexBuffer(1 << 20, D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, 0, D3DPOOL_DEFAULT, &vb, nullptr);
    for (auto _ : state) {
        uint32_t offset = 0;
        for (uint32_t i = 0; i < kAllocs; ++i) {
            void *p = nullptr;
            const uint32_t size = 12 * (4 + (i & 7));
            // Same flags as in the Direct3D 8 loop: discard at i = 0, no overwriting after that.
            const DWORD flags = i ? D3DLOCK_NOOVERWRITE | D3DLOCK_NOSYSLOCK : D3DLOCK_DISCARD | D3DLOCK_NOSYSLOCK;
            vb->Lock(offset, size, &p, flags);
            benchmark::DoNotOptimize(p);
            vb->Unlock();
            offset += size;
        }
    }
    vb->Release();
    state.SetItemsProcessed(int64_t(state.iterations()) * kAllocs);
}
BENCHMARK(BM_D3d9DynamicLockUnlock);


constexpr uint32_t kTriangles = 20000;
// The fixed seed gives the three sorts identical triangles. Depths are quarter steps from 0 to
// 1023.75, so a sum of three is exact in a float and takes one of at most 12,286 values; 20,000
// triangles therefore must contain ties, and the tie-breaks get exercised.
struct SortData {
    std::vector<float> depths;
    std::vector<uint16_t> indices;
    SortData() {
        std::mt19937 rng(5);
        depths.resize(8192);
        for (float &z : depths)
            z = float(rng() % 4096) * 0.25f;
        indices.resize(kTriangles * 3);
        for (uint16_t &i : indices)
            i = uint16_t(rng() % depths.size());
    }
};

void BM_DxBufferSortTriangles(benchmark::State &state) {
    const SortData data;
    std::vector<uint16_t> work(data.indices.size());
    for (auto _ : state) {
        state.PauseTiming();
        // The sort works in place, so without a fresh copy later iterations would be handed sorted
        // input. The vector already has the right size, and the copy is not timed.
        work = data.indices;
        state.ResumeTiming();
        DxBufferSortIndices(work.data(), uint32_t(work.size()), data.depths.data(), kDxSortSumDepth);
        benchmark::DoNotOptimize(work.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kTriangles);
}
BENCHMARK(BM_DxBufferSortTriangles);

// The callbacks capture nothing and reach the data through this pointer. It refers to a local of
// the benchmark, so it is valid just while that runs and is cleared at the end.
const SortData *g_sort = nullptr;

void BM_Dx9BufferSortTriangles(benchmark::State &state) {
    const SortData data;
    g_sort = &data;
    DdiCallbacks &cb = Dx9Global().callbacks;
    cb.geosetVertexData = [](uint32_t, uint32_t *count, const void **vertices, uint32_t *format) {
        *count = uint32_t(g_sort->depths.size());
        *vertices = g_sort->depths.data();
        *format = 1;
    };
    // The single row (0, 0, 1, 0) picks out z. It is static because the caller keeps a pointer to
    // it after the lambda returns.
    cb.modelGetDepthRows = [](uint32_t, uint32_t, uint32_t, const float (**rows)[4]) {
        static const float plane[1][4] = {{0, 0, 1, 0}};
        *rows = plane;
    };
    // Ignores the vertices and the plane and copies the prepared depths, so the timed depth step
    // costs one memcpy. The count must not exceed the 8,192 depths; the sort below is given
    // exactly that number.
    cb.fvfComputePlaneDistances = [](float *out, const void *, uint32_t, uint32_t count, const DdiVec4 *) {
        memcpy(out, g_sort->depths.data(), size_t(count) * 4);
    };
    DdiCmdDraw draw{};
    draw.drawFlags = kDx9SortSum;
    std::vector<uint16_t> work(data.indices.size());
    // A zeroed device with no Direct3D device behind it; the sort is handed its indices and vertex
    // count directly.
    Dx9Device dx{};
    for (auto _ : state) {
        state.PauseTiming();
        work = data.indices;
        state.ResumeTiming();
        Dx9BufferSortTriangles(&dx, &draw, uint32_t(work.size()), work.data(), uint32_t(data.depths.size()));
        benchmark::DoNotOptimize(work.data());
    }
    g_sort = nullptr;
    state.SetItemsProcessed(int64_t(state.iterations()) * kTriangles);
}
BENCHMARK(BM_Dx9BufferSortTriangles);

void BM_StdSortTriangleKeys(benchmark::State &state) {
    const SortData data;
    using Key = std::tuple<float, uint16_t, uint16_t, uint16_t>;
    std::vector<Key> keys(kTriangles), work(kTriangles);
    for (uint32_t t = 0; t < kTriangles; ++t) {
        const uint16_t *i = &data.indices[3 * t];
        // The sum is negated so that an ascending sort puts the greatest depth first: depths 1, 2
        // and 3.5 give -6.5, ahead of a triangle with sum 2 at -2. Equal sums fall back to the
        // three indices in order.
        keys[t] = {-(data.depths[i[0]] + data.depths[i[1]] + data.depths[i[2]]), i[0], i[1], i[2]};
    }
    for (auto _ : state) {
        state.PauseTiming();
        work = keys;
        state.ResumeTiming();
        std::sort(work.begin(), work.end());
        benchmark::DoNotOptimize(work.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kTriangles);
}
BENCHMARK(BM_StdSortTriangleKeys);

// DXT5 256x256: 9 levels, 16 bytes a 4x4 block, at least one block a level.
constexpr uint32_t kTextures = 200;
// Built on the first call and shared by the four texture benchmarks, so they upload the same
// bytes.
std::vector<std::vector<uint8_t>> &Chain() {
    static std::vector<std::vector<uint8_t>> levels = [] {
        std::vector<std::vector<uint8_t>> out;
        std::mt19937 rng(9);
        for (uint32_t side = 256; side; side >>= 1) {
            // Rounds up so the smallest levels keep one block: side 256 gives 64 blocks and 65,536
            // bytes, sides 4, 2 and 1 give one block of 16 bytes. The full chain is 87,408 bytes.
            const uint32_t blocks = (side + 3) / 4;
            std::vector<uint8_t> level(size_t(blocks) * blocks * 16);
            for (uint8_t &b : level)
                b = uint8_t(rng());
            out.push_back(std::move(level));
        }
        return out;
    }();
    return levels;
}

// The core's side of a texture as the back end reads it.
void InstallTextureCallbacks(DdiCallbacks &cb) {
    cb.textureGetKind = [](uint32_t) -> uint32_t { return 0; };
    cb.textureDescribe = [](uint32_t, uint32_t *size, uint32_t *levels, uint32_t *flags) {
        size[0] = size[1] = 256;
        *levels = 9;
        *flags = 0;
    };
    // One format is on offer: alternative 0 succeeds, and any other index returns 0. The number 19
    // is also the bit the benchmarks set in textureFormats.
    cb.textureGetFormat = [](uint32_t, uint32_t alternative, uint32_t *format, uint32_t *bits) -> uint32_t {
        if (alternative)
            return 0;
        *format = 19;
        *bits = 8;
        return 1;
    };
    // Writes the whole level in one run with no row pitch, so the destination must be packed and
    // as large as that level.
    cb.textureBltLevel = [](uint32_t, void *destination, const DdiTextureLevel *level) {
        const std::vector<uint8_t> &l = Chain()[level->level];
        memcpy(destination, l.data(), l.size());
    };
    cb.idCreated = [](uint32_t, uint32_t, uint32_t) {};
    cb.textureDropCopy = [](uint32_t) {};
}

void BM_DxTexCreateDxt5(benchmark::State &state) {
    Fixture f;
    InstallTextureCallbacks(DxGlobal().callbacks);
    f.dx.textureFormats = 1u << 19;
    for (auto _ : state) {
        for (uint32_t id = 1; id <= kTextures; ++id)
            DxTexFind(&f.dx, id);
        state.PauseTiming();
        // The ids repeat in the next iteration, so the textures are let go here, untimed, for them
        // to be created anew.
        DxTexReleaseDefaultPool(&f.dx, 1);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kTextures);
}
BENCHMARK(BM_DxTexCreateDxt5)->Unit(benchmark::kMillisecond);

void BM_D3dCreateAndCopyDxt5(benchmark::State &state) {
    Fixture f;
    std::vector<IDirect3DTexture8 *> made(kTextures);
    for (auto _ : state) {
        for (uint32_t i = 0; i < kTextures; ++i) {
            f.device->CreateTexture(256, 256, 9, 0, D3DFMT_DXT5, D3DPOOL_MANAGED, &made[i]);
            for (uint32_t level = 0; level < 9; ++level) {
                D3DLOCKED_RECT locked{};
                made[i]->LockRect(level, &locked, nullptr, 0);
                // Copies without looking at Pitch, which needs the rows of blocks to be packed: 64
                // * 16 = 1,024 bytes a row at level 0.
                memcpy(locked.pBits, Chain()[level].data(), Chain()[level].size());
                made[i]->UnlockRect(level);
            }
        }
        state.PauseTiming();
        // The vector is reused, and the next iteration overwrites its pointers, so this round's
        // references must be dropped first.
        for (IDirect3DTexture8 *t : made)
            t->Release();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kTextures);
}
BENCHMARK(BM_D3dCreateAndCopyDxt5)->Unit(benchmark::kMillisecond);

void BM_Dx9TexCreateDxt5(benchmark::State &state) {
    Fixture9 f;
    InstallTextureCallbacks(Dx9Global().callbacks);
    f.dx.textureFormats = 1u << 19;
    for (auto _ : state) {
        for (uint32_t id = 1; id <= kTextures; ++id)
            Dx9TextureCreate(&f.dx, id);
        state.PauseTiming();
        // Plays the same part as the release in the Direct3D 8 benchmark: ids 1 to 200 come round
        // again.
        Dx9TextureReleaseAll(&f.dx, 1);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kTextures);
}
BENCHMARK(BM_Dx9TexCreateDxt5)->Unit(benchmark::kMillisecond);

void BM_D3d9CreateAndCopyDxt5(benchmark::State &state) {
    Fixture9 f;
    std::vector<IDirect3DTexture9 *> made(kTextures);
    for (auto _ : state) {
        for (uint32_t i = 0; i < kTextures; ++i) {
            f.device->CreateTexture(256, 256, 9, 0, D3DFMT_DXT5, D3DPOOL_MANAGED, &made[i], nullptr);
            for (uint32_t level = 0; level < 9; ++level) {
                D3DLOCKED_RECT locked{};
                made[i]->LockRect(level, &locked, nullptr, 0);
                memcpy(locked.pBits, Chain()[level].data(), Chain()[level].size());
                made[i]->UnlockRect(level);
            }
        }
        state.PauseTiming();
        for (IDirect3DTexture9 *t : made)
            t->Release();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kTextures);
}
BENCHMARK(BM_D3d9CreateAndCopyDxt5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
