// The image library's conversions on a 2048x2048 level side by side with
// libyuv (hand-written SIMD) and memcpy, and the palette colour map beside a
// plain nearest-of-256 search, in one run. Figures are megapixels per second
// ("MPix/s"); the map's cost is the time per iteration.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "Img/ImgApi.h"

#ifdef VD_HAVE_LIBYUV
#include <libyuv.h>
#endif

namespace {

constexpr uint32_t kSide = 2048;
// 4,194,304 pixels. The 64-bit type carries over into the byte sizes computed from it.
constexpr uint64_t kPixels = uint64_t(kSide) * kSide;

std::vector<uint8_t> RandomBytes(size_t n) {
    std::vector<uint8_t> v(n);
    // The fixed seed gives equal bytes for equal sizes, so a conversion here and its libyuv
    // partner read the same input.
    std::mt19937 rng(7);
    for (auto &b : v)
        b = uint8_t(rng());
    return v;
}

void SetRate(benchmark::State &state) {
    // The library multiplies this per-iteration figure by the iterations and divides by the time:
    // 4.19 megapixels in 2 ms show as about 2,097 MPix/s.
    state.counters["MPix/s"] =
        benchmark::Counter(double(kPixels) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

// ImgBltConvert of one whole level, destination <- source.
void BM_Img(benchmark::State &state, ImgFormat dst, ImgFormat src) {
    // Rows are packed without padding: 16 bits a pixel make 8,388,608 bytes, 32 bits twice that.
    const auto in = RandomBytes(size_t(kPixels * ImgFmtGetBitsPerPixel(src) / 8));
    std::vector<uint8_t> out(size_t(kPixels * ImgFmtGetBitsPerPixel(dst) / 8));
    uint8_t *dl[1] = {out.data()};
    const uint8_t *sl[1] = {in.data()};
    // Starts at 0, so the check after the loop also fails if the call never reports a path.
    uint32_t path = 0;
    for (auto _ : state) {
        ImgBltConvert(dl, nullptr, dst, nullptr, sl, nullptr, src, nullptr, {kSide, kSide}, 1, 0, &path);
        benchmark::DoNotOptimize(out.data());
    }
    // A conversion that took another route would not be a fair match for libyuv's single-pass
    // functions, so its figure is thrown out.
    if (path != 1)
        state.SkipWithError("not a direct conversion");
    SetRate(state);
}

void BM_Memcpy(benchmark::State &state) {
    // Four bytes a pixel, 16 MiB in all, the same amount as the CopyArgb8888 case.
    const auto in = RandomBytes(size_t(kPixels * 4));
    std::vector<uint8_t> out(in.size());
    for (auto _ : state) {
        std::memcpy(out.data(), in.data(), in.size());
        benchmark::DoNotOptimize(out.data());
    }
    SetRate(state);
}

#ifdef VD_HAVE_LIBYUV
using YuvFn = int (*)(const uint8_t *, int, uint8_t *, int, int, int);

// The sizes are bytes per pixel, destination first as in BM_Img, while fn itself takes the source
// first. Strides are in bytes: 2048 * 3 = 6144 for a 24-bit row.
void BM_Yuv(benchmark::State &state, YuvFn fn, uint32_t dstBytes, uint32_t srcBytes) {
    const auto in = RandomBytes(size_t(kPixels * srcBytes));
    std::vector<uint8_t> out(size_t(kPixels * dstBytes));
    for (auto _ : state) {
        fn(in.data(), int(kSide * srcBytes), out.data(), int(kSide * dstBytes), int(kSide), int(kSide));
        benchmark::DoNotOptimize(out.data());
    }
    SetRate(state);
}
#endif

// The colour map of a random opaque palette.
void BM_PalMapCreate(benchmark::State &state) {
    uint32_t palette[256];
    // The same seed and draws as in BM_PalNearestOf256, so both build their map from one palette.
    std::mt19937 rng(3);
    for (auto &p : palette)
        p = 0xFF000000u | (rng() & 0xFFFFFF);
    for (auto _ : state) {
        uint8_t *map = ImgPalMapCreate(palette);
        benchmark::DoNotOptimize(map);
        // Each map is given back within its iteration, so the time covers creation and destruction
        // together.
        ImgPalMapDestroy(map);
    }
}

// The plain answer: every 565 colour against all 256 entries.
void BM_PalNearestOf256(benchmark::State &state) {
    uint32_t palette[256];
    std::mt19937 rng(3);
    for (auto &p : palette)
        p = 0xFF000000u | (rng() & 0xFFFFFF);
    // Indexed by the whole 16-bit colour, so it must hold at least 65,536 entries. It is allocated
    // once, outside the timing.
    std::vector<uint8_t> map(kImgPalMapSize);
    for (auto _ : state) {
        for (uint32_t v = 0; v < 65536; ++v) {
            // Widens each field to 8 bits by repeating its top bits in the low ones, so that full
            // scale stays full: red 31 becomes 248 | 7 = 255, and red 16 becomes 128 | 4 = 132.
            const int r = int((v >> 11) << 3 | (v >> 13)), g = int(((v >> 5) & 63) << 2 | ((v >> 9) & 3)),
                      b = int((v & 31) << 3 | ((v >> 2) & 7));
            // The largest unsigned value, so entry 0 is always taken first and best is always a
            // real index.
            uint32_t best = 0, bestDist = ~0u;
            for (uint32_t i = 0; i < 256; ++i) {
                const int dr = int((palette[i] >> 16) & 255) - r, dg = int((palette[i] >> 8) & 255) - g,
                          db = int(palette[i] & 255) - b;
                // Squared distance over red, green and blue, alpha left out. The most it can reach
                // is 3 * 255 * 255 = 195,075, well within an int.
                const uint32_t d = uint32_t(dr * dr + dg * dg + db * db);
                // Strictly less, so among equally near entries the lowest index wins.
                if (d < bestDist) {
                    bestDist = d;
                    best = i;
                }
            }
            map[v] = uint8_t(best);
        }
        benchmark::DoNotOptimize(map.data());
    }
}

}  // namespace

// Narrowing from ARGB 8888.
BENCHMARK_CAPTURE(BM_Img, ToRgb565, kImgFmtRgb565, kImgFmtArgb8888)->Unit(benchmark::kMillisecond);
// The arguments after the name are the destination format and then the source.
BENCHMARK_CAPTURE(BM_Img, ToArgb4444, kImgFmtArgb4444, kImgFmtArgb8888)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Img, ToArgb1555, kImgFmtArgb1555, kImgFmtArgb8888)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Img, ToRgb888, kImgFmtRgb888, kImgFmtArgb8888)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Img, ToL8, kImgFmtL8, kImgFmtArgb8888)->Unit(benchmark::kMillisecond);
// Widening into ARGB 8888.
BENCHMARK_CAPTURE(BM_Img, FromRgb565, kImgFmtArgb8888, kImgFmtRgb565)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Img, FromArgb4444, kImgFmtArgb8888, kImgFmtArgb4444)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Img, FromArgb1555, kImgFmtArgb8888, kImgFmtArgb1555)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Img, FromRgb888, kImgFmtArgb8888, kImgFmtRgb888)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Img, FromL8, kImgFmtArgb8888, kImgFmtL8)->Unit(benchmark::kMillisecond);
// Whole-level same-format copies against memcpy.
BENCHMARK_CAPTURE(BM_Img, CopyArgb8888, kImgFmtArgb8888, kImgFmtArgb8888)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);
#ifdef VD_HAVE_LIBYUV
// The numbers are destination and then source bytes per pixel. They must fit the function, because
// the buffers and strides are sized from them.
BENCHMARK_CAPTURE(BM_Yuv, ARGBToRGB565, libyuv::ARGBToRGB565, 2, 4)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Yuv, ARGBToARGB4444, libyuv::ARGBToARGB4444, 2, 4)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Yuv, ARGBToARGB1555, libyuv::ARGBToARGB1555, 2, 4)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Yuv, ARGBToRGB24, libyuv::ARGBToRGB24, 3, 4)->Unit(benchmark::kMillisecond);
// I400 is a single grey byte per pixel, which makes it the partner of L8.
BENCHMARK_CAPTURE(BM_Yuv, ARGBToI400, libyuv::ARGBToI400, 1, 4)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Yuv, RGB565ToARGB, libyuv::RGB565ToARGB, 4, 2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Yuv, ARGB4444ToARGB, libyuv::ARGB4444ToARGB, 4, 2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Yuv, ARGB1555ToARGB, libyuv::ARGB1555ToARGB, 4, 2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Yuv, RGB24ToARGB, libyuv::RGB24ToARGB, 4, 3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Yuv, I400ToARGB, libyuv::I400ToARGB, 4, 1)->Unit(benchmark::kMillisecond);
#endif
// These two set no MPix/s counter; compare their times.
BENCHMARK(BM_PalMapCreate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PalNearestOf256)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
