// The terrain's colour composite: three DXT3 layers into one DXT1 block
// (TrnDxtComposite, the work of texture stages 3 and 4) beside decoding the
// same three blocks with the image library's DXT coder, laying the upper two
// over the first by their alpha in ARGB 8888 and encoding the result as DXT1
// with it. Both run on the same block triples; their rates (blocks per
// second) side by side are the figure to read (goal: the composite at least
// twice the reference's rate).
//
// Two inputs: a terrain-like mix (half of the top layers opaque, a quarter
// empty, a quarter mixed), and mixed blocks only, the composite's slow path.
// A third figure runs the whole stage 3 of one chunk at texture level 0
// (87,040 output blocks: four details, with the cells' corner textures,
// orders and variants) on a terrain of three textures whose cell images are
// such a mix.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "Engine/Terrain/TrnInt.h"
#include "Engine/Gr/GrApi.h"
#include "Img/ImgApi.h"

namespace {

constexpr size_t kTriples = 4096;

std::vector<uint8_t> Blocks(bool mixedOnly) {
    std::mt19937 rng(12345);
    std::vector<uint8_t> out(kTriples * 48);
    for (size_t i = 0; i < kTriples * 3; ++i) {
        uint8_t *b = out.data() + 16 * i;
        const uint32_t kind = mixedOnly ? 3 : rng() % 4;  // 0, 1 opaque, 2 empty, 3 mixed
        for (int k = 0; k < 8; ++k)
            b[k] = kind < 2 ? 0xFF : kind == 2 ? 0 : uint8_t(rng());
        if (i % 3 == 0)
            std::memset(b, 0xFF, 8);  // the base layer is opaque
        for (int k = 8; k < 16; ++k)
            b[k] = uint8_t(rng());
    }
    return out;
}

void Composite(benchmark::State &state) {
    const std::vector<uint8_t> blocks = Blocks(state.range(0) != 0);
    std::vector<uint8_t> out(kTriples * 8);
    for (auto _ : state) {
        for (size_t i = 0; i < kTriples; ++i) {
            const uint8_t *t = blocks.data() + 48 * i;
            TrnDxtComposite(t, t + 16, t + 32, out.data() + 8 * i);
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kTriples);
}

void LibraryCoder(benchmark::State &state) {
    const std::vector<uint8_t> blocks = Blocks(state.range(0) != 0);
    std::vector<uint8_t> out(kTriples * 8);
    for (auto _ : state) {
        for (size_t i = 0; i < kTriples; ++i) {
            const uint8_t *t = blocks.data() + 48 * i;
            uint32_t below[16], top[16];
            ImgDxtDecodeBlock(below, t, kImgDxtAlphaExplicit, kImgDxtColorPlain);
            for (int l = 1; l < 3; ++l) {
                ImgDxtDecodeBlock(top, t + 16 * l, kImgDxtAlphaExplicit, kImgDxtColorPlain);
                for (int p = 0; p < 16; ++p) {
                    const uint32_t a = top[p] >> 24;
                    uint32_t mixed = 0xFF000000u;
                    for (int shift = 0; shift < 24; shift += 8) {
                        const uint32_t s = top[p] >> shift & 0xFF, d = below[p] >> shift & 0xFF;
                        mixed |= ((s * a + d * (255 - a) + 127) / 255) << shift;
                    }
                    below[p] = mixed;
                }
            }
            uint32_t words[4];
            ImgDxtEncodeBlock(words, below, kImgDxtAlphaOpaque, kImgDxtColorPlain);
            std::memcpy(out.data() + 8 * i, words, 8);
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kTriples);
}

void CompositeStage(benchmark::State &state) {
    const float rect[4] = {0, 0, 64 * 96, 64 * 96};
    CTerrain *t = TrnTerrainCreate(rect, 0);
    std::mt19937 rng(777);
    std::vector<TrnTexture *> textures;
    ArrayTruncate(&t->tex.textures, 0);
    for (int i = 0; i < 3; ++i) {
        TrnTexture *texture = TrnTextureCreateSolid();
        for (uint32_t level = 0; level < 4; ++level)
            for (uint32_t b = 0; b < (32u >> level) * (32u >> level); ++b) {
                uint8_t *block = texture->cellImage[level] + 16 * b;
                const uint32_t kind = rng() % 4;
                for (int k = 0; k < 8; ++k)
                    block[k] = kind < 2 ? 0xFF : kind == 2 ? 0 : uint8_t(rng());
                for (int k = 8; k < 16; ++k)
                    block[k] = uint8_t(rng());
            }
        textures.push_back(texture);
        ArrayPush(&t->tex.textures, texture);
    }
    const uint8_t priorities[3] = {0, 1, 2};
    TrnMapSetPriorities(&t->maps, 3, priorities);
    for (uint32_t y = 0; y <= 64; ++y)
        for (uint32_t x = 0; x <= 64; ++x)
            *TrnTiledMapAt(&t->maps.textureIndex, x, y) = uint8_t(rng() % 3);
    TrnChunk *chunk = TrnChunkTableGetOrCreate(&t->chunks, 0, 0);
    chunk->textureLevel = 0;
    uint64_t blocks = 0;
    for (auto _ : state) {
        TrnTexTask task{0, 0, 3, 0};
        while (task.step == 3) {
            TrnBudget budget = 1000;
            TrnTexCompositeStep(t, &task, &budget);
        }
        blocks += 65536 + 16384 + 4096 + 1024;
        GrImageDestroy(t->tex.colorImage);
        t->tex.colorImage = nullptr;
    }
    state.SetItemsProcessed(int64_t(blocks));
    ArrayTruncate(&t->tex.textures, 0);
    TrnTerrainDestroy(t);
    for (TrnTexture *texture : textures)
        TrnTextureDestroy(texture);
}

}  // namespace

BENCHMARK(CompositeStage)->Unit(benchmark::kMillisecond);
BENCHMARK(Composite)->Arg(0)->Arg(1)->ArgName("mixedOnly");
BENCHMARK(LibraryCoder)->Arg(0)->Arg(1)->ArgName("mixedOnly");
BENCHMARK_MAIN();
