// Blends, transcoding and the rectangle blit, each beside its yardstick in
// one run: the ARGB 8888 blend beside pixman's OVER (when installed; it
// works on premultiplied pixels with exact division, so it is a speed
// reference only), DXT1 -> DXT5 transcoding beside decode plus encode, a
// sprite atlas of DXT5 blocks blended onto DXT5 beside a forced decode,
// blend and encode (the atlas's clear blocks in their uniform form), and a
// sprite blitted into a DXT5 chain by the rectangle
// blit beside converting the whole chain. Images are synthetic, made here
// with fixed seeds.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "Img/ImgApi.h"

#ifdef VD_HAVE_PIXMAN
#include <pixman.h>
#endif

namespace {

constexpr uint32_t kBlendSide = 2048;

// A sprite sheet: opaque discs on a clear ground with soft edges, one in
// every cell x cell square (radius 5/16 of the cell, then 1/16 of it fading).
std::vector<uint32_t> Sprites(uint32_t side, uint32_t seed, uint32_t cell = 64) {
    std::vector<uint32_t> px(size_t(side) * side);
    std::mt19937 rng(seed);
    for (uint32_t y = 0; y < side; ++y) {
        for (uint32_t x = 0; x < side; ++x) {
            const int32_t cx = int32_t(x % cell) - int32_t(cell / 2), cy = int32_t(y % cell) - int32_t(cell / 2);
            const int32_t d = cx * cx + cy * cy, r0 = int32_t(cell * 5 / 16), r1 = int32_t(cell * 6 / 16);
            const uint32_t a = d < r0 * r0                ? 255
                               : d < r1 * r1 ? uint32_t(255 - (d - r0 * r0) * 255 / (r1 * r1 - r0 * r0))
                                             : 0;
            // Smooth shading with a little noise, as painted sprites have.
            const uint32_t n = rng() % 9;
            const uint32_t r = (x * 3 + n) & 0xFF, g = (y * 5 + n) & 0xFF, b = ((x + y) / 2 + n) & 0xFF;
            px[size_t(y) * side + x] = a << 24 | r << 16 | g << 8 | b;
        }
    }
    return px;
}

void Rate(benchmark::State &state, double pixels) {
    state.counters["MPix/s"] = benchmark::Counter(pixels / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_BlendArgb(benchmark::State &state) {
    const std::vector<uint32_t> src = Sprites(kBlendSide, 1), start = Sprites(kBlendSide, 2);
    std::vector<uint32_t> dst = start;
    uint8_t *dl[1] = {reinterpret_cast<uint8_t *>(dst.data())};
    const uint8_t *sl[1] = {reinterpret_cast<const uint8_t *>(src.data())};
    for (auto _ : state) {
        ImgBltConvert(dl, nullptr, kImgFmtArgb8888, nullptr, sl, nullptr, kImgFmtArgb8888, nullptr,
                      {kBlendSide, kBlendSide}, 1, IMG_BLT_BLEND, nullptr);
        benchmark::ClobberMemory();
    }
    Rate(state, double(kBlendSide) * kBlendSide);
}

#ifdef VD_HAVE_PIXMAN
void BM_BlendPixman(benchmark::State &state) {
    std::vector<uint32_t> src = Sprites(kBlendSide, 1), dst = Sprites(kBlendSide, 2);
    for (uint32_t &p : src) {  // pixman wants premultiplied colour
        const uint32_t a = p >> 24;
        p = a << 24 | ((p >> 16 & 0xFF) * a / 255) << 16 | ((p >> 8 & 0xFF) * a / 255) << 8 | (p & 0xFF) * a / 255;
    }
    pixman_image_t *s = pixman_image_create_bits(PIXMAN_a8r8g8b8, kBlendSide, kBlendSide, src.data(), kBlendSide * 4);
    pixman_image_t *d = pixman_image_create_bits(PIXMAN_a8r8g8b8, kBlendSide, kBlendSide, dst.data(), kBlendSide * 4);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_OVER, s, nullptr, d, 0, 0, 0, 0, 0, 0, kBlendSide, kBlendSide);
        benchmark::ClobberMemory();
    }
    pixman_image_unref(s);
    pixman_image_unref(d);
    Rate(state, double(kBlendSide) * kBlendSide);
}
#endif

// One level of `side` converted between two formats with the given flags.
std::vector<uint8_t> Encode(ImgFormat f, const std::vector<uint32_t> &argb, uint32_t side) {
    std::vector<uint8_t> out(size_t(ImgCalcLevelSize(f, {side, side}, 0)));
    uint8_t *dl[1] = {out.data()};
    const uint8_t *sl[1] = {reinterpret_cast<const uint8_t *>(argb.data())};
    ImgBltConvert(dl, nullptr, f, nullptr, sl, nullptr, kImgFmtArgb8888, nullptr, {side, side}, 1, 0, nullptr);
    return out;
}

constexpr uint32_t kDxtSide = 512;

// direct: the registered converter; otherwise through ARGB 8888 by hand.
void Transcode(benchmark::State &state, ImgFormat d, ImgFormat s, uint32_t flags, bool direct, uint32_t cell = 64) {
    std::vector<uint8_t> src = Encode(s, Sprites(kDxtSide, 3, cell), kDxtSide);
    if (s == kImgFmtDxt5) {
        // Clear blocks in their uniform form, as texture files carry them
        // (the block encoder writes six-value codes 6 instead).
        for (size_t b = 0; b < src.size(); b += 16) {
            uint32_t px[16];
            ImgDxtDecodeBlock(px, &src[b], kImgDxtAlphaInterp, kImgDxtColorPlain);
            bool clear = true;
            for (uint32_t p : px)
                clear = clear && (p >> 24) == 0;
            if (clear)
                ImgDxtEncodeSolidAlpha(&src[b], 0);
        }
    }
    const std::vector<uint8_t> start = Encode(d, Sprites(kDxtSide, 4), kDxtSide);
    std::vector<uint8_t> dst = start;
    std::vector<uint32_t> argb(size_t(kDxtSide) * kDxtSide);
    uint8_t *dl[1] = {dst.data()}, *al[1] = {reinterpret_cast<uint8_t *>(argb.data())};
    const uint8_t *sl[1] = {src.data()}, *asl[1] = {al[0]};
    const ImgSize size{kDxtSide, kDxtSide};
    for (auto _ : state) {
        if (direct) {
            ImgBltConvert(dl, nullptr, d, nullptr, sl, nullptr, s, nullptr, size, 1, flags, nullptr);
        } else {
            ImgBltConvert(al, nullptr, kImgFmtArgb8888, nullptr, sl, nullptr, s, nullptr, size, 1, 0, nullptr);
            ImgBltConvert(dl, nullptr, d, nullptr, asl, nullptr, kImgFmtArgb8888, nullptr, size, 1, flags, nullptr);
        }
        state.PauseTiming();
        dst = start;  // every run blends onto the same blocks
        state.ResumeTiming();
    }
    Rate(state, double(kDxtSide) * kDxtSide);
}

void BM_Dxt1ToDxt5(benchmark::State &state) {
    Transcode(state, kImgFmtDxt5, kImgFmtDxt1, 0, state.range(0) != 0);
}

void BM_Dxt5OverDxt5(benchmark::State &state) {
    Transcode(state, kImgFmtDxt5, kImgFmtDxt5, IMG_BLT_BLEND, state.range(0) != 0, uint32_t(state.range(1)));
}

// A 64x64 sprite into a 1024x1024 DXT5 chain: the rectangle blit, or every
// level of the chain converted whole.
void BM_SpriteIntoChain(benchmark::State &state) {
    constexpr uint32_t kSide = 1024;
    const ImgSize size{kSide, kSide};
    const uint32_t levels = ImgCalcLevelCount(size);
    ImgImage dst = ImgCreate(kImgFmtDxt5, size, 0, nullptr);
    ImgImage src = ImgCreate(kImgFmtArgb8888, size, 0, nullptr);
    const std::vector<uint32_t> sprites = Sprites(kSide, 5);
    for (uint32_t i = 0; i < levels; ++i) {
        const uint32_t side = kSide >> i;
        for (uint32_t y = 0; y < side; ++y)
            std::memcpy(src[i] + size_t(y) * side * 4, sprites.data() + size_t(y) * kSide, size_t(side) * 4);
    }
    ImgBltConvert(dst, nullptr, kImgFmtDxt5, nullptr, src, nullptr, kImgFmtArgb8888, nullptr, size, levels, 0,
                  nullptr);
    for (auto _ : state) {
        if (state.range(0)) {
            ImgBltConvertRect(dst, nullptr, kImgFmtDxt5, {256, 512}, size, nullptr, src, nullptr, kImgFmtArgb8888,
                              {0, 0, 64, 64}, size, nullptr, levels, IMG_BLT_BLEND, nullptr);
        } else {
            ImgBltConvert(dst, nullptr, kImgFmtDxt5, nullptr, src, nullptr, kImgFmtArgb8888, nullptr, size, levels,
                          IMG_BLT_BLEND, nullptr);
        }
        benchmark::ClobberMemory();
    }
    ImgDestroy(dst);
    ImgDestroy(src);
}

}  // namespace

BENCHMARK(BM_BlendArgb)->Unit(benchmark::kMillisecond);
#ifdef VD_HAVE_PIXMAN
BENCHMARK(BM_BlendPixman)->Unit(benchmark::kMillisecond);
#endif
BENCHMARK(BM_Dxt1ToDxt5)->ArgNames({"direct"})->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
// Cells of 64 pixels leave a quarter of the blocks mixed, cells of 128 a fifth.
BENCHMARK(BM_Dxt5OverDxt5)
    ->ArgNames({"direct", "cell"})
    ->Args({1, 64})
    ->Args({0, 64})
    ->Args({1, 128})
    ->Args({0, 128})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpriteIntoChain)->ArgNames({"rect"})->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
