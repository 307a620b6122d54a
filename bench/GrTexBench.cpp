// Texture paths beside their floors, side by side in one run: the level blit
// callback filling a full 1024x1024 DXT5 chain into a same-format
// destination beside memcpy of the same bytes; a 64x64 rectangle copied into
// a 256x256 ARGB 4444 sheet through the texture beside the image library's
// rectangle blit alone.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Engine/Gr/GrTexInt.h"

namespace {

constexpr ImgSize kChain{1024, 1024};

ImgImage Filled(ImgFormat format, ImgSize size) {
    ImgImage image = ImgCreate(format, size, 0, nullptr);
    const uint32_t levels = ImgCalcLevelCount(size);
    for (uint32_t i = 0; i < levels; ++i) {
        const uint64_t n = ImgCalcLevelSize(format, size, i);
        for (uint64_t b = 0; b < n; ++b)
            image[i][b] = uint8_t(b * 131 + i);
    }
    return image;
}

void BM_TextureBltDxt5Chain(benchmark::State &state) {
    HGrTexture t = GrTextureCreate(Filled(kImgFmtDxt5, kChain), kImgFmtDxt5, kChain, 11, GR_TEX_TAKE_IMAGE);
    const uint32_t id = GrTexture2dResolve(t, nullptr)->id;
    std::vector<uint8_t> out(ImgCalcLevelSize(kImgFmtDxt5, kChain, 0));
    for (auto _ : state) {
        for (uint32_t level = 0; level < 11; ++level) {
            const DdiTextureLevel d{kImgFmtDxt5, 0, level};
            DdiTextureBltLevel(id, out.data(), &d);
        }
        benchmark::DoNotOptimize(out.data());
    }
    HandleClose(HandleOf(t));
}
BENCHMARK(BM_TextureBltDxt5Chain);

void BM_MemcpyDxt5Chain(benchmark::State &state) {
    ImgImage image = Filled(kImgFmtDxt5, kChain);
    std::vector<uint8_t> out(ImgCalcLevelSize(kImgFmtDxt5, kChain, 0));
    for (auto _ : state) {
        for (uint32_t level = 0; level < 11; ++level)
            memcpy(out.data(), image[level], ImgCalcLevelSize(kImgFmtDxt5, kChain, level));
        benchmark::DoNotOptimize(out.data());
    }
    ImgDestroy(image);
}
BENCHMARK(BM_MemcpyDxt5Chain);

void BM_TextureCopyRectIntoSheet(benchmark::State &state) {
    HGrTexture sheet = GrTextureCreateBlank(kImgFmtArgb4444, {256, 256}, 0, 0);
    HGrTexture glyph = GrTextureCreate(Filled(kImgFmtArgb8888, {64, 64}), kImgFmtArgb8888, {64, 64}, 7,
                                       GR_TEX_TAKE_IMAGE);
    GrTextureCopy(sheet, {0, 0}, glyph, 0);  // the CPU copy exists from here on
    for (auto _ : state)
        GrTextureCopyRect(sheet, {64, 128}, glyph, {0, 0, 64, 64}, 0, 0);
    HandleClose(HandleOf(glyph));
    HandleClose(HandleOf(sheet));
}
BENCHMARK(BM_TextureCopyRectIntoSheet);

void BM_ImgBltRectIntoSheet(benchmark::State &state) {
    ImgImage sheet = Filled(kImgFmtArgb4444, {256, 256});
    ImgImage glyph = Filled(kImgFmtArgb8888, {64, 64});
    for (auto _ : state) {
        ImgBltConvertRect(sheet, nullptr, kImgFmtArgb4444, {64, 128}, {256, 256}, nullptr, glyph, nullptr,
                          kImgFmtArgb8888, {0, 0, 64, 64}, {64, 64}, nullptr, 7, 0, nullptr);
        benchmark::DoNotOptimize(sheet[0]);
    }
    ImgDestroy(glyph);
    ImgDestroy(sheet);
}
BENCHMARK(BM_ImgBltRectIntoSheet);

}  // namespace
BENCHMARK_MAIN();
