// The explored areas' builds: one detail tile's explored mesh (1,024
// vertices, 1,536 indices) and the coarse alpha of a world row of eight
// 512 x 512 textures (4 x 2 textures, 131,072 DXT3 blocks), over a grid of
// 512 x 256 cells (the row's 4 x 4 texels a cell) explored at random to one half. The reference is a numpy
// build of the same values (bench/gm_map_explored_numpy.py).
//
// Figures (Release, 15 cores shared with other builds, medians of 5 runs):
// the mesh 18.4 us of processor time (21.8 us wall); the row's coarse alpha
// 18.3 ms (19.6 ms wall). The numpy build of the same values: the mesh
// 0.19 ms, the coarse alpha 27.6 ms. The coarse alpha of a whole row is
// the cost of the first fill; the view rewrites only the changed
// rectangle around the player afterwards. Written into the view's eight
// coarse textures on the software device (each part's DXT3 image, its
// texture and the alpha-only copy): the row 19.6 ms, the player's
// surroundings (96 x 96 texels across a texture edge) 133 us; the numpy
// build of the row measured 20.8 ms in the same session. A detail tile's
// load as the cache does it once a tick (decode, texture, explored mesh and
// model) 40.0 us, beside 3.1 us for the decode and texture alone: the mesh
// and its geoset are most of it, well inside a frame.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "Base/rtl/Prop.h"
#include "BenchGrDevice.h"
#include "Game/Map/GmMapApi.h"
#include "Game/Map/GmMapInt.h"
#include "Platform/PlatWindowPriv.h"

namespace {

constexpr uint32_t kWidth = 512, kHeight = 256;

struct Grid {
    CBitArray bits{};
    Grid() {
        std::mt19937 rng(5);
        for (uint32_t w = 0; w < kWidth * kHeight / 32; ++w)
            ArrayPush(&bits, uint32_t(rng()));
    }
    ~Grid() { ArrayDestroy(&bits); }
    GmMapExploredGrid View() const { return GmMapExploredGrid{&bits, kWidth, kHeight}; }
};

void BM_ExploredMesh(benchmark::State &state) {
    const Grid g;
    std::vector<GmMapTileVertex> v(kGmMapTileVertices);
    std::vector<uint16_t> i(kGmMapTileIndices);
    uint32_t tile = 0;
    for (auto _ : state) {
        GmMapBuildExploredMesh(g.View(), tile % 16, (tile / 16) % 8, v.data(), i.data());
        benchmark::DoNotOptimize(v.data());
        ++tile;
    }
}
BENCHMARK(BM_ExploredMesh)->Unit(benchmark::kMicrosecond);

void BM_CoarseAlphaRow(benchmark::State &state) {
    const Grid g;
    // A 512 x 512 texture of 8-pixel texels covers 128 x 128 cells.
    constexpr uint32_t kBlocks = 128;
    std::vector<uint8_t> out(size_t(16) * kBlocks * kBlocks);
    for (auto _ : state) {
        for (uint32_t ty = 0; ty < 2; ++ty)
            for (uint32_t tx = 0; tx < 4; ++tx) {
                GmMapExploredAlphaBlocks(g.View(), tx * kBlocks, ty * kBlocks, kBlocks, kBlocks, out.data());
                benchmark::DoNotOptimize(out.data());
            }
    }
}
BENCHMARK(BM_CoarseAlphaRow)->Unit(benchmark::kMillisecond);

// The same row written into the view's eight coarse textures through the
// tile cache: the blocks of each texture's part, its DXT3 image and
// texture, and the copy into the alpha alone; then the player's
// surroundings as the view rewrites them (96 x 96 texels across a texture
// edge). The reference is BM_CoarseAlphaRow, the blocks alone.
const Grid *g_grid = nullptr;
const GmMapWorld kBenchWorld = {
    [] { return 0u; },
    [] { return 0u; },
    [] { return 0u; },
    [](MapRect *out) {
        *out = MapRect{0, 0, 0, 0};
    },
    [](uint32_t *w, uint32_t *h) -> const CBitArray * {
        *w = kWidth;
        *h = kHeight;
        return &g_grid->bits;
    },
    [](uint32_t *bytes) -> const uint8_t * {
        *bytes = 0;
        return nullptr;
    },
    [] { return 877u; },
    [] { return 0u; },
    [] { return 0u; },
    [] { return 0u; },
};

struct CoarseScene {
    CPropContext *context = PropContextCreate(kPropInteractive);
    HGrDevice device = nullptr;
    Grid grid;
    HGrTexture textures[8] = {};
    CMapTileCache *cache = nullptr;
    CoarseScene() {
        PropSetContext(context);
        device = BenchGrDeviceOpen(256, 256);
        // Every copy runs in the iteration that made it, not within a
        // frame's budget.
        GrTextureSetUpdateBudget(0);
        g_grid = &grid;
        GmMapSetWorldForTest(&kBenchWorld);
        for (HGrTexture &t : textures) {
            ImgImage image = GrImageCreate(kImgFmtDxt3, ImgSize{512, 512}, 1, nullptr);
            t = GrTextureCreate(image, kImgFmtDxt3, ImgSize{512, 512}, 1,
                                GR_TEX_TAKE_IMAGE | GR_TEX_KEEP_COPY | GR_TEX_NO_MIPS | GR_TEX_EDITABLE);
        }
        cache = GmMapTileCacheCreate(0);
    }
    ~CoarseScene() {
        GmMapTileCacheDestroy(cache);
        GrTextureSetUpdateBudget(1);
        for (HGrTexture t : textures)
            HandleClose(HandleOf(t));
        GmMapSetWorldForTest(nullptr);
        g_grid = nullptr;
        HandleClose(HandleOf(device));
        PlatWindowResetForTest();
        PropSetContext(nullptr);
        PropContextDestroy(context);
    }
    void Update(const uint32_t rect[4]) {
        GmMapTileCacheCoarseAlpha(cache, GmMapCoarseTextures{textures, 4, 2, 512}, rect);
        GrTextureFrameUpdate();
    }
};

// Argument 0: the whole row; 1: the player's surroundings.
void BM_CoarseAlphaCopied(benchmark::State &state) {
    CoarseScene scene;
    static constexpr uint32_t kRects[2][4] = {{0, 0, 2048, 1024}, {464, 300, 560, 396}};
    const uint32_t *rect = kRects[state.range(0)];
    for (auto _ : state)
        scene.Update(rect);
}
BENCHMARK(BM_CoarseAlphaCopied)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A detail tile loaded as the cache loads one a tick: its 512 x 512 DXT1
// file decoded, its texture made, its explored mesh built and its model
// made (the device prepares the first material only). The reference is the
// decode and the texture alone.
std::vector<uint8_t> g_tileFile;
const GmMapTileFiles kBenchFiles = {
    [](uint32_t, uint32_t, uint32_t) -> FileName { return u"tile"; },
    [](FileName) { return reinterpret_cast<HFile>(uintptr_t(1)); },
    [](HFile) { return 1u; },
    [](HFile, uint32_t *size) -> void * {
        *size = uint32_t(g_tileFile.size());
        return g_tileFile.data();
    },
    [](HFile, void *) {},
    [](HFile) {},
};

void MakeTileFile() {
    if (!g_tileFile.empty())
        return;
    std::mt19937 rng(7);
    std::vector<uint8_t> blocks(size_t(512) * 512 / 2);
    for (uint8_t &b : blocks)
        b = uint8_t(rng());
    const uint8_t *level = blocks.data();
    CArray<uint8_t> bytes{};
    ImgFileWriteMemory(u"tile.dds", &level, nullptr, kImgFmtDxt1, ImgSize{512, 512}, 1, &bytes);
    g_tileFile.assign(bytes.data, bytes.data + bytes.count);
    ArrayDestroy(&bytes);
}

void BM_TileLoad(benchmark::State &state) {
    // The fake files stay installed until the cache (in the scene) closed
    // them.
    struct Files {
        Files() { GmMapSetTileFilesForTest(&kBenchFiles); }
        ~Files() { GmMapSetTileFilesForTest(nullptr); }
    } files;
    CoarseScene scene;
    MakeTileFile();
    uint32_t n = 0;
    float now = 0;
    for (auto _ : state) {
        GmMapTileCacheRequest(scene.cache, n % 64, n / 64, now, true);
        if (++n == 64 * 64) {
            state.PauseTiming();
            now += 20.0f;
            GmMapTileCacheEvict(scene.cache, now);
            n = 0;
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_TileLoad)->Unit(benchmark::kMicrosecond);

void BM_TileDecodeOnly(benchmark::State &state) {
    CoarseScene scene;
    MakeTileFile();
    for (auto _ : state) {
        ImgImage image = nullptr;
        ImgFormat format = kImgFmtNone;
        ImgSize size{};
        uint32_t levels = 0;
        GrImageReadMemory(uint32_t(g_tileFile.size()), g_tileFile.data(), &image, nullptr, &format, &size, &levels);
        HGrTexture t = GrTextureCreate(image, format, size, levels ? levels : 1, GR_TEX_TAKE_IMAGE | GR_TEX_NO_MIPS);
        HandleClose(HandleOf(t));
    }
}
BENCHMARK(BM_TileDecodeOnly)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
