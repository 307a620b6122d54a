// The image library's texture services, side by side with stb_image_resize
// (when installed) in one run: bicubic scaling and halving in output MPix/s,
// the expansion of a 1024 x 1024 DXT1 compact texture (total, and its
// longest single step as "maxStepMs"), the in-place flip of a 2048 x 2048
// DXT5 chain beside decoding, flipping and encoding it (GB/s of the
// chain's bytes), colour adjustment of ARGB 8888 and unpacking of a DXT5
// chain, and the read of an uncoded 1920 x 1080 32-bit TGA file beside
// stb_image's (each into freshly allocated pixels). Pillow's figures for
// the same scalings come from bench/img_scale_pillow.py, run on the same
// machine.
//
// TGA read, 1920 x 1080 x 32 bits (Release, 8 shared cores at a load
// average of 32, medians of 5 interleaved): pixel by pixel with a divide
// per pixel 9.05 ms beside stb_image's 2.00 ms (4.5x); by whole rows
// 0.46 ms beside 3.48 ms (0.13x; stb_image also reorders the channels).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "Base/rtl/Array.h"
#include "Engine/Gr/GrApi.h"

#ifdef VD_HAVE_STB
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb/stb_image_resize.h>
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_TGA
#include <stb/stb_image.h>
#endif

namespace {

// Measures scaling, TGA reading, texture expansion, flipping, colour adjustment and unpacking on
// pixels computed here, without input files. MakeArgb supplies the pixels for all of them,
// directly or by way of TgaFile, CompactDxt1 and Dxt5Chain. Inputs are prepared before the timed
// loops, and rates are set after them from the work of one iteration. The flip and unpack
// benchmarks share one static chain and write into it, so the blocks they meet depend on what ran
// before.
std::vector<uint8_t> MakeArgb(ImgSize size, uint32_t seed) {
    std::vector<uint8_t> px(size_t(size.width) * size.height * 4);
    std::mt19937 rng(seed);
    for (uint32_t y = 0; y < size.height; ++y) {
        for (uint32_t x = 0; x < size.width; ++x) {
            uint8_t *p = &px[(size_t(y) * size.width + x) * 4];
            const double u = double(x) / size.width, v = double(y) / size.height;
            // Bytes are in blue, green, red, alpha order. The waves stay within 28 to 228 and 38
            // to 218, so the casts cannot overflow.
            p[0] = uint8_t(128 + 100 * std::sin(9 * u + 3 * v));
            p[1] = uint8_t(128 + 90 * std::cos(5 * v + 4 * u));
            // Red is 40 to 55 or 200 to 215, switching at the edges of 37 x 53 cells to give the
            // filters hard steps.
            p[2] = uint8_t(((x / 37 + y / 53) % 2 ? 200 : 40) + rng() % 16);
            // One in three diagonals of 64 x 64 tiles gets noisy alpha from 56 to 255; the rest is
            // opaque. The second draw happens only in those tiles, so changing the condition also
            // changes the red noise of later pixels.
            p[3] = uint8_t((x / 64 + y / 64) % 3 == 0 ? 255 - rng() % 200 : 255);
        }
    }
    return px;
}

// Takes the output pixels of one iteration; the counter multiplies by the iteration count and
// divides by the time. 1920 x 1080 in 10 ms gives 2.0736 / 0.01, about 207 MPix/s.
void Report(benchmark::State &state, double outputPixels) {
    state.counters["MPix/s"] =
        benchmark::Counter(outputPixels / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_ScaleOurs(benchmark::State &state, ImgSize from, ImgSize to, bool halve) {
    const std::vector<uint8_t> src = MakeArgb(from, 1);
    std::vector<uint8_t> dst(size_t(to.width) * to.height * 4);
    for (auto _ : state) {
        // The choice is fixed for a whole run, so the test costs one branch per image.
        if (halve)
            ImgScaleHalve(dst.data(), to, src.data(), from, 0.5f);
        else
            ImgScaleBicubic(dst.data(), to, src.data(), from, 0.5f);
        benchmark::DoNotOptimize(dst.data());
    }
    Report(state, double(to.width) * to.height);
}
BENCHMARK_CAPTURE(BM_ScaleOurs, bicubic_512_to_1920x1080, ImgSize{512, 512}, ImgSize{1920, 1080}, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ScaleOurs, bicubic_2048_to_600, ImgSize{2048, 2048}, ImgSize{600, 600}, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ScaleOurs, halve_2048_to_1024, ImgSize{2048, 2048}, ImgSize{1024, 1024}, true)
    ->Unit(benchmark::kMillisecond);

#ifdef VD_HAVE_STB
void BM_ScaleStb(benchmark::State &state, ImgSize from, ImgSize to) {
    const std::vector<uint8_t> src = MakeArgb(from, 1);
    std::vector<uint8_t> dst(size_t(to.width) * to.height * 4);
    for (auto _ : state) {
        // Four channels with alpha in channel 3 and no premultiplied flag, so stb weights colour
        // by alpha while filtering. Zero strides mean packed rows.
        stbir_resize_uint8_generic(src.data(), int(from.width), int(from.height), 0, dst.data(), int(to.width),
                                   int(to.height), 0, 4, 3, 0, STBIR_EDGE_WRAP, STBIR_FILTER_CATMULLROM,
                                   STBIR_COLORSPACE_LINEAR, nullptr);
        benchmark::DoNotOptimize(dst.data());
    }
    Report(state, double(to.width) * to.height);
}
BENCHMARK_CAPTURE(BM_ScaleStb, catmullrom_512_to_1920x1080, ImgSize{512, 512}, ImgSize{1920, 1080})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ScaleStb, catmullrom_2048_to_600, ImgSize{2048, 2048}, ImgSize{600, 600})
    ->Unit(benchmark::kMillisecond);
// The counterpart of halve_2048_to_1024, though it still runs the Catmull-Rom filter.
BENCHMARK_CAPTURE(BM_ScaleStb, catmullrom_2048_to_1024, ImgSize{2048, 2048}, ImgSize{1024, 1024})
    ->Unit(benchmark::kMillisecond);
#endif

// An uncoded 32-bit TGA file, bottom row first, as most tools write it.
std::vector<uint8_t> TgaFile(ImgSize size) {
    const std::vector<uint8_t> argb = MakeArgb(size, 3);
    // The 18-byte TGA header starts as zeros, which already says no identifier field and no colour
    // map.
    std::vector<uint8_t> file(18, 0);
    // Type 2 is uncompressed true colour.
    file[2] = 2;
    // Sizes are stored low byte first: 1920 is 0x780, giving 0x80 and then 0x07.
    file[12] = uint8_t(size.width), file[13] = uint8_t(size.width >> 8);
    file[14] = uint8_t(size.height), file[15] = uint8_t(size.height >> 8);
    // 32 bits per pixel, 8 of them alpha. The origin bits in byte 17 stay clear, which puts the
    // first stored row at the bottom.
    file[16] = 32, file[17] = 8;
    const size_t row = size_t(size.width) * 4;
    // The test comes before the decrement, so y runs from height - 1 down to 0 without an unsigned
    // wrap. Rows are copied unchanged because TGA also stores blue, green, red, alpha.
    for (uint32_t y = size.height; y-- > 0;)
        file.insert(file.end(), argb.begin() + ptrdiff_t(y * row), argb.begin() + ptrdiff_t((y + 1) * row));
    return file;
}

void BM_ReadTga(benchmark::State &state) {
    const std::vector<uint8_t> file = TgaFile({1920, 1080});
    for (auto _ : state) {
        ImgFormat format;
        ImgSize size;
        uint32_t levels;
        if (!ImgTgaProbe(file.data(), file.size(), &format, &size, &levels)) {
            // After SkipWithError the loop has to be left at once, hence the return.
            state.SkipWithError("the probe refused the file");
            return;
        }
        // Allocated inside the loop because stb_image allocates its result too. Plain new leaves
        // the bytes unset, where a vector or make_unique would also time clearing about 8 MB.
        std::unique_ptr<uint8_t[]> pixels(new uint8_t[size_t(size.width) * size.height * 4]);
        uint8_t *level[1] = {pixels.get()};
        ImgTgaRead(file.data(), file.size(), format, size, 1, level, nullptr);
        benchmark::DoNotOptimize(pixels.get());
    }
    // Counts the file's bytes, header included, as the stb_image benchmark does, so the two rates
    // compare directly.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
}
BENCHMARK(BM_ReadTga)->Unit(benchmark::kMillisecond);

#ifdef VD_HAVE_STB
void BM_ReadTgaStb(benchmark::State &state) {
    const std::vector<uint8_t> file = TgaFile({1920, 1080});
    for (auto _ : state) {
        int w, h, n;
        // The final 0 asks for the channels as the file has them, four here, so no channel is
        // added or dropped.
        stbi_uc *pixels = stbi_load_from_memory(file.data(), int(file.size()), &w, &h, &n, 0);
        if (!pixels) {
            state.SkipWithError("stb_image refused the file");
            return;
        }
        benchmark::DoNotOptimize(pixels);
        // Freeing is timed as well, matching the unique_ptr released in each pass of BM_ReadTga.
        stbi_image_free(pixels);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
}
BENCHMARK(BM_ReadTgaStb)->Unit(benchmark::kMillisecond);
#endif

// A compact texture: level 0 of a DXT1 texture as a "QTEX" file.
std::vector<uint8_t> CompactDxt1(ImgSize size) {
    const std::vector<uint8_t> argb = MakeArgb(size, 2);
    ImgImage dxt = ImgCreate(kImgFmtDxt1, size, 1, nullptr);
    const uint8_t *src[1] = {argb.data()};
    ImgBltConvert(dxt, nullptr, kImgFmtDxt1, nullptr, src, nullptr, kImgFmtArgb8888, nullptr, size, 1, 0, nullptr);
    CArray<uint8_t> out;
    ImgQtexWriteFile(dxt, kImgFmtDxt1, size, 1, kImgQtexMagic, &out);
    ImgDestroy(dxt);
    // The bytes are copied into a vector, so the result does not depend on the local array.
    return std::vector<uint8_t>(out.data, out.data + out.count);
}

void BM_ExpandDxt1(benchmark::State &state) {
    const std::vector<uint8_t> file = CompactDxt1({1024, 1024});
    double longest = 0;
    for (auto _ : state) {
        CArray<uint8_t> out;
        // Must be null for a new expansion. The call keeps its unfinished work here and is
        // repeated until the pointer is null again.
        void *pending = nullptr;
        do {
            const auto t0 = std::chrono::steady_clock::now();
            GrImageExpandQtex(uint32_t(file.size()), file.data(), &out, &pending);
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            // The maximum over all steps of all iterations, not an average, so a single slow step
            // shows.
            longest = std::max(longest, ms);
        } while (pending);
        benchmark::DoNotOptimize(out.data);
    }
    state.counters["maxStepMs"] = longest;
}
BENCHMARK(BM_ExpandDxt1)->Unit(benchmark::kMillisecond);

// A 2048 x 2048 DXT5 chain.
struct Chain {
    ImgImage image;
    uint64_t bytes;
};
// Built on first use and then shared. The const covers the struct only: the level bytes behind
// image stay writable, and the in-place benchmarks rely on that.
const Chain &Dxt5Chain() {
    static const Chain chain = [] {
        const ImgSize size{2048, 2048};
        ImgImage argb = ImgCreate(kImgFmtArgb8888, size, 0, nullptr);
        const std::vector<uint8_t> top = MakeArgb(size, 3);
        memcpy(argb[0], top.data(), top.size());
        const uint32_t levels = ImgCalcLevelCount(size);
        // The smaller levels are made from uncompressed pixels before encoding, so they do not
        // inherit the loss of an encoded level 0.
        ImgMipGenerate(argb, kImgFmtArgb8888, size, nullptr, 1, levels);
        ImgImage dxt = ImgCreate(kImgFmtDxt5, size, 0, nullptr);
        ImgBltConvert(dxt, nullptr, kImgFmtDxt5, nullptr, argb, nullptr, kImgFmtArgb8888, nullptr, size, levels, 0,
                      nullptr);
        ImgDestroy(argb);
        uint64_t bytes = 0;
        for (uint32_t i = 0; i < levels; ++i)
            bytes += ImgCalcLevelSize(kImgFmtDxt5, size, i);
        return Chain{dxt, bytes};
    }();
    return chain;
}

void BM_FlipDxt5InPlace(benchmark::State &state) {
    const Chain &c = Dxt5Chain();
    for (auto _ : state) {
        // The result stays in the shared chain, so the next iteration flips what this one left.
        ImgFlip(c.image, kImgFmtDxt5, 2048, 2048, ImgCalcLevelCount({2048, 2048}), 1, 1);
        benchmark::DoNotOptimize(c.image[0]);
    }
    state.counters["GB/s"] = benchmark::Counter(double(c.bytes) / 1e9, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_FlipDxt5InPlace)->Unit(benchmark::kMillisecond);

void BM_FlipDxt5ByDecoding(benchmark::State &state) {
    const Chain &c = Dxt5Chain();
    const ImgSize size{2048, 2048};
    const uint32_t levels = ImgCalcLevelCount(size);
    // One scratch chain serves all iterations, which keeps its allocation out of the timing.
    ImgImage argb = ImgCreate(kImgFmtArgb8888, size, 0, nullptr);
    for (auto _ : state) {
        ImgBltConvert(argb, nullptr, kImgFmtArgb8888, nullptr, c.image, nullptr, kImgFmtDxt5, nullptr, size, levels, 0,
                      nullptr);
        ImgFlip(argb, kImgFmtArgb8888, 2048, 2048, levels, 1, 1);
        ImgBltConvert(c.image, nullptr, kImgFmtDxt5, nullptr, argb, nullptr, kImgFmtArgb8888, nullptr, size, levels, 0,
                      nullptr);
        benchmark::DoNotOptimize(c.image[0]);
    }
    ImgDestroy(argb);
    // Counts the DXT5 bytes, not the four times larger ARGB data in between, so the figure stands
    // directly beside the in-place flip.
    state.counters["GB/s"] = benchmark::Counter(double(c.bytes) / 1e9, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_FlipDxt5ByDecoding)->Unit(benchmark::kMillisecond);

void BM_AdjustArgb(benchmark::State &state) {
    const ImgSize size{2048, 2048};
    std::vector<uint8_t> px = MakeArgb(size, 4);
    uint8_t *levels[1] = {px.data()};
    ImgColorMatrix m;
    // The matrix is completed before the loop, so only applying it is timed.
    ImgColorMatrixIdentity(&m);
    ImgColorMatrixHueSaturation(&m, 0.5f, 0.8f, 1.1f);
    for (auto _ : state) {
        // Works in place, so each iteration adjusts the pixels that the last one produced.
        ImgAdjust(levels, kImgFmtArgb8888, size, 1, &m);
        benchmark::DoNotOptimize(px.data());
    }
    Report(state, double(size.width) * size.height);
}
BENCHMARK(BM_AdjustArgb)->Unit(benchmark::kMillisecond);

void BM_UnpackDxt5(benchmark::State &state) {
    const Chain &c = Dxt5Chain();
    for (auto _ : state) {
        ImgUnpack(c.image, kImgFmtDxt5, {2048, 2048}, ImgCalcLevelCount({2048, 2048}), IMG_UNPACK_LOW_HALF);
        benchmark::DoNotOptimize(c.image[0]);
    }
    state.counters["GB/s"] = benchmark::Counter(double(c.bytes) / 1e9, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_UnpackDxt5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
