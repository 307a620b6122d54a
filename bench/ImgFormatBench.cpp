// Image file writers on a 1920 x 1080 screenshot-like picture, in MPix/s:
// the JPEG writer (through the platform's run-time loaded encoder) side by
// side with the same libjpeg-turbo called directly into memory at the same
// settings (the ratio is what the layer adds), and for information the TGA
// writer (ARGB 8888) and the BMP RLE8 writer (P 8).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

#include "Base/rtl/Array.h"
#include "Img/ImgApi.h"

namespace {

// Four benchmarks each build a synthetic picture before their timed loop, so only the encoding is
// measured. The three writer benchmarks pass one output array to every iteration and release it at
// the end, while the direct libjpeg one sets up and tears down its compressor and buffer inside
// the loop. After the loop each records the byte count of its last output and calls the shared
// rate helper.
constexpr ImgSize kSize{1920, 1080};

std::vector<uint8_t> Screenshot(uint32_t bytesPerPixel) {
    std::vector<uint8_t> px(size_t(kSize.width) * kSize.height * bytesPerPixel);
    for (uint32_t y = 0; y < kSize.height; ++y)
        for (uint32_t x = 0; x < kSize.width; ++x) {
            uint8_t *p = &px[(size_t(y) * kSize.width + x) * bytesPerPixel];
            // Flat panels and text-like strokes over a smooth scene.
            const bool panel = (x / 240 + y / 180) % 3 == 0;
            // 7 and 23 share no factor, so a row has one stroke pixel in every 23; only panels use
            // it.
            const uint8_t stroke = ((x * 7 + y * 3) % 23 == 0) ? 255 : 0;
            // Both branches fit a byte: a panel peaks at 40 + 127 + 60 = 227 in the fourth
            // channel, and the sine stays within 28 to 228.
            for (uint32_t c = 0; c < bytesPerPixel; ++c)
                p[c] = panel ? uint8_t(40 + stroke / 2 + c * 20)
                             : uint8_t(128 + 100 * std::sin(x * 0.01 * (c + 1) + y * 0.007));
        }
    return px;
}

void Report(benchmark::State &state) {
    // kIsRate divides by the elapsed time: 100 iterations of 2,073,600 pixels in one second show
    // as 207.36.
    state.counters["MPix/s"] = benchmark::Counter(double(kSize.width) * kSize.height * double(state.iterations()) / 1e6,
                                                  benchmark::Counter::kIsRate);
}

void BM_JpegWriter(benchmark::State &state) {
    std::vector<uint8_t> px = Screenshot(4);
    uint8_t *levels[1] = {px.data()};
    CArray<uint8_t> out;
    // This untimed call tests for failure and keeps first-call setup out of the loop.
    if (!ImgJpegWrite(levels, nullptr, kImgFmtXrgb8888, kSize, 1, &out)) {
        state.SkipWithError("no JPEG encoder");
        return;
    }
    for (auto _ : state) {
        ImgJpegWrite(levels, nullptr, kImgFmtXrgb8888, kSize, 1, &out);
        benchmark::DoNotOptimize(out.data);
    }
    state.counters["bytes"] = double(out.count);
    Report(state);
    ArrayDestroy(&out);
}
BENCHMARK(BM_JpegWriter)->Unit(benchmark::kMillisecond);

void BM_LibjpegDirect(benchmark::State &state) {
    std::vector<uint8_t> px = Screenshot(4);
    unsigned long size = 0;
    for (auto _ : state) {
        jpeg_compress_struct info;
        jpeg_error_mgr errors;
        info.err = jpeg_std_error(&errors);
        jpeg_create_compress(&info);
        // With a null buffer jpeg_mem_dest allocates and grows its own, so every pass pays for
        // that.
        unsigned char *buffer = nullptr;
        size = 0;
        jpeg_mem_dest(&info, &buffer, &size);
        info.image_width = kSize.width;
        info.image_height = kSize.height;
        info.input_components = 4;
        // Must be set before jpeg_set_defaults, which derives the file's colour space from it; the
        // quality comes after, since the defaults would overwrite it.
        info.in_color_space = JCS_EXT_BGRX;
        jpeg_set_defaults(&info);
        jpeg_set_quality(&info, 95, TRUE);
        jpeg_start_compress(&info, TRUE);
        // jpeg_write_scanlines advances next_scanline, which ends the loop.
        while (info.next_scanline < info.image_height) {
            JSAMPROW row = &px[size_t(info.next_scanline) * kSize.width * 4];
            jpeg_write_scanlines(&info, &row, 1);
        }
        jpeg_finish_compress(&info);
        jpeg_destroy_compress(&info);
        benchmark::DoNotOptimize(buffer);
        // jpeg_destroy_compress leaves the memory destination's buffer to the caller.
        free(buffer);
    }
    state.counters["bytes"] = double(size);
    Report(state);
}
BENCHMARK(BM_LibjpegDirect)->Unit(benchmark::kMillisecond);

void BM_TgaWriteArgb(benchmark::State &state) {
    std::vector<uint8_t> px = Screenshot(4);
    uint8_t *levels[1] = {px.data()};
    CArray<uint8_t> out;
    for (auto _ : state) {
        ImgTgaWrite(levels, nullptr, kImgFmtArgb8888, kSize, 1, &out);
        benchmark::DoNotOptimize(out.data);
    }
    state.counters["bytes"] = double(out.count);
    Report(state);
    ArrayDestroy(&out);
}
BENCHMARK(BM_TgaWriteArgb)->Unit(benchmark::kMillisecond);

void BM_BmpWriteRle8(benchmark::State &state) {
    // Single bytes serve as palette indices; panels give runs of 22 equal ones between strokes.
    std::vector<uint8_t> px = Screenshot(1);
    uint8_t *levels[1] = {px.data()};
    uint32_t palette[256] = {};
    CArray<uint8_t> out;
    for (auto _ : state) {
        ImgRleWrite(levels, palette, kImgFmtP8, kSize, 1, &out);
        benchmark::DoNotOptimize(out.data);
    }
    state.counters["bytes"] = double(out.count);
    Report(state);
    ArrayDestroy(&out);
}
BENCHMARK(BM_BmpWriteRle8)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
