// DXT coding, the compressed texture file and mip chains side by side with
// stb_dxt, libsquish and stb_image_resize (when installed), in one run.
// Encoders report microseconds per 4x4 block ("us/block") and the colour
// PSNR of the result decoded by our decoder ("PSNR"; DXT5 alpha apart as
// "alphaPSNR"); decoders MPix/s; the file MB/s of the chain's level bytes.
// The image is synthetic (smooth fields, edges, noise and an alpha sprite),
// made here with a fixed seed.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "Base/rtl/Array.h"
#include "Img/ImgApi.h"

#ifdef VD_HAVE_STB
#define STB_DXT_IMPLEMENTATION
#include <stb/stb_dxt.h>
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb/stb_image_resize.h>
#endif
#ifdef VD_HAVE_SQUISH
#include <squish.h>
#endif

namespace {

// Times encoders, decoders, the texture file and mip generators on one generated picture, so the
// figures of a run can be set beside each other. MakeImage draws the picture, Image and ImageFor
// keep it in statics, and the outside encoders get it block by block through GatherRgba while ours
// takes the whole level. After its timed loop an encoder benchmark sets its rate with PerBlock and
// passes its last output to Psnr. The texture file benchmarks and the DXT5 mip benchmark start
// from a Chain built before their timing begins.
constexpr uint32_t kSide = 512;
// One level is 128 x 128 = 16384 blocks. kSide must stay a multiple of 4, or the division would
// leave the last columns and rows out of the count.
constexpr uint32_t kBlocks = (kSide / 4) * (kSide / 4);

// ARGB 8888 pixels (little-endian words: blue, green, red, alpha bytes).
std::vector<uint32_t> MakeImage(uint32_t side) {
    std::vector<uint32_t> px(size_t(side) * side);
    // The fixed seed and one draw per pixel in row order repeat the same noise in every run, which
    // keeps PSNR figures comparable.
    std::mt19937 rng(3);
    for (uint32_t y = 0; y < side; ++y) {
        for (uint32_t x = 0; x < side; ++x) {
            const double u = double(x) / side, v = double(y) / side;
            double r = 128 + 100 * std::sin(9 * u + 3 * std::cos(7 * v));
            double g = 128 + 90 * std::sin(5 * v + 4 * u * u);
            double b = (x / 37 + y / 53) % 2 ? 200 - 150 * u : 40 + 120 * v;  // hard edges
            // From -8 to 8. The same value goes into all three colours, so the noise moves
            // brightness rather than hue.
            const double n = double(rng() % 17) - 8;
            // Casting a negative double to unsigned is undefined, so the limits come before the
            // cast, which then drops the fraction. Alpha is what needs them: it runs from 408 at
            // the centre to about -313 in the corners.
            auto clamp = [](double c) { return uint32_t(c < 0 ? 0 : c > 255 ? 255 : c); };
            const double dx = u - 0.5, dy = v - 0.5;
            // Opaque up to 0.15 of the side from the centre, clear from 0.4 on, a ramp between: at
            // 0.275 it is 255 * (1.6 - 1.1) = 127.5, stored as 127.
            const uint32_t a = clamp(255 * (1.6 - 4 * std::sqrt(dx * dx + dy * dy)));
            px[size_t(y) * side + x] = a << 24 | clamp(r + n) << 16 | clamp(g + n) << 8 | clamp(b + n);
        }
    }
    return px;
}

const std::vector<uint32_t> &Image() {
    // Made on the first call and kept. Later calls cost only the check of the static, so the
    // tiling loops further down can call this for each pixel.
    static const std::vector<uint32_t> image = MakeImage(kSide);
    return image;
}

// DXT1 keeps one bit of alpha and drops the colour of transparent pixels, so
// its colour is measured on the image made opaque.
const std::vector<uint32_t> &ImageFor(ImgFormat format) {
    // Built on the first call whatever format is asked for, and from a copy, so Image() keeps its
    // alpha for DXT5.
    static const std::vector<uint32_t> opaque = [] {
        std::vector<uint32_t> px = Image();
        for (uint32_t &p : px)
            p |= 0xFF000000u;
        return px;
    }();
    return format == kImgFmtDxt1 ? opaque : Image();
}

// 16 pixels of block (bx, by) in RGBA byte order for the outside encoders.
void GatherRgba(uint8_t out[64], const std::vector<uint32_t> &img, uint32_t bx, uint32_t by) {
    for (uint32_t y = 0; y < 4; ++y) {
        for (uint32_t x = 0; x < 4; ++x) {
            // For block (1, 2), pixel x = 3, y = 1 this reads row 9, column 7, index 9 * 512 + 7 =
            // 4615, and the result goes to out + 28. There is no bounds check: bx and by must be
            // below kSide / 4.
            const uint32_t p = img[size_t(4 * by + y) * kSide + 4 * bx + x];
            uint8_t *o = out + 4 * (4 * y + x);
            // Shifts work on the word's value, so the bytes come out as red, green, blue, alpha
            // however the machine stores words.
            o[0] = uint8_t(p >> 16);
            o[1] = uint8_t(p >> 8);
            o[2] = uint8_t(p);
            o[3] = uint8_t(p >> 24);
        }
    }
}

// Decodes the blocks and compares them with the ImageFor picture that the encoder was given. The
// blocks must cover the whole image in row order. It is called after the timed loop, so its work
// is not in the measured time.
void Psnr(benchmark::State &state, ImgFormat format, const std::vector<uint8_t> &blocks) {
    std::vector<uint32_t> back(size_t(kSide) * kSide);
    uint8_t *d[1] = {reinterpret_cast<uint8_t *>(back.data())};
    const uint8_t *s[1] = {blocks.data()};
    ImgBltConvert(d, nullptr, kImgFmtArgb8888, nullptr, s, nullptr, format, nullptr, {kSide, kSide}, 1, 0, nullptr);
    const auto &img = ImageFor(format);
    double colour = 0, alpha = 0;
    for (size_t i = 0; i < img.size(); ++i) {
        for (int c = 0; c < 24; c += 8) {
            // The shift binds tighter than &, so this takes the byte at bit c: blue at 0, green at
            // 8, red at 16. Both sides become double before the subtraction, which would wrap in
            // unsigned arithmetic whenever the decoded value is larger.
            const double e = double(img[i] >> c & 0xFF) - double(back[i] >> c & 0xFF);
            colour += e * e;
        }
        const double e = double(img[i] >> 24) - double(back[i] >> 24);
        alpha += e * e;
    }
    // An exact match would divide by zero, so 99 stands for it. A mean squared error of 1 gives 10
    // * log10(65025), about 48.1 dB.
    auto db = [](double mse) { return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse); };
    // Three squared errors were added per pixel, so the divisor is 3 * 262144 = 786432; alpha adds
    // one per pixel.
    state.counters["PSNR"] = db(colour / (3.0 * img.size()));
    if (format == kImgFmtDxt5)
        state.counters["alphaPSNR"] = db(alpha / img.size());
}

void PerBlock(benchmark::State &state) {
    // The rate is millions of blocks per second, and kInvert turns it into seconds per million
    // blocks, which is microseconds per block. An iteration of 16.384 ms over 16384 blocks reports
    // 1.
    state.counters["us/block"] = benchmark::Counter(double(kBlocks) / 1e6, benchmark::Counter::kIsIterationInvariantRate |
                                                                               benchmark::Counter::kInvert);
}

void BM_EncodeOurs(benchmark::State &state, ImgFormat format) {
    const auto &img = ImageFor(format);
    // Allocated before the loop to keep this allocation out of the timing. After the loop it holds
    // the last iteration's blocks for Psnr.
    std::vector<uint8_t> out(size_t(kBlocks) * ImgDxtBlockBytes(format));
    uint8_t *d[1] = {out.data()};
    const uint8_t *s[1] = {reinterpret_cast<const uint8_t *>(img.data())};
    for (auto _ : state) {
        ImgBltConvert(d, nullptr, format, nullptr, s, nullptr, kImgFmtArgb8888, nullptr, {kSide, kSide}, 1, 0, nullptr);
        benchmark::DoNotOptimize(out.data());
    }
    PerBlock(state);
    Psnr(state, format, out);
}
BENCHMARK_CAPTURE(BM_EncodeOurs, dxt1, kImgFmtDxt1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EncodeOurs, dxt5, kImgFmtDxt5)->Unit(benchmark::kMillisecond);

#ifdef VD_HAVE_STB
void BM_EncodeStb(benchmark::State &state, ImgFormat format, int mode) {
    const auto &img = ImageFor(format);
    const uint32_t bytes = ImgDxtBlockBytes(format);
    std::vector<uint8_t> out(size_t(kBlocks) * bytes);
    for (auto _ : state) {
        for (uint32_t by = 0; by < kSide / 4; ++by) {
            for (uint32_t bx = 0; bx < kSide / 4; ++bx) {
                uint8_t rgba[64];
                // Gathering sits inside the timed loop, so the reported time per block includes
                // it, here and for squish.
                GatherRgba(rgba, img, bx, by);
                // Blocks are stored row by row: DXT5 block (2, 1) starts at (128 + 2) * 16 = 2080.
                // The alpha argument must agree with bytes, since stb_dxt writes 16 bytes with it
                // and 8 without.
                stb_compress_dxt_block(&out[(size_t(by) * (kSide / 4) + bx) * bytes], rgba,
                                       format == kImgFmtDxt5 ? 1 : 0, mode);
            }
        }
        benchmark::DoNotOptimize(out.data());
    }
    PerBlock(state);
    Psnr(state, format, out);
}
BENCHMARK_CAPTURE(BM_EncodeStb, dxt1_normal, kImgFmtDxt1, STB_DXT_NORMAL)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EncodeStb, dxt1_highqual, kImgFmtDxt1, STB_DXT_HIGHQUAL)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EncodeStb, dxt5_normal, kImgFmtDxt5, STB_DXT_NORMAL)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EncodeStb, dxt5_highqual, kImgFmtDxt5, STB_DXT_HIGHQUAL)->Unit(benchmark::kMillisecond);
#endif

#ifdef VD_HAVE_SQUISH
void BM_EncodeSquish(benchmark::State &state, ImgFormat format, int fit) {
    const auto &img = ImageFor(format);
    const uint32_t bytes = ImgDxtBlockBytes(format);
    // squish takes the format and the colour fit in one flag word, so the two are joined by OR.
    const int flags = (format == kImgFmtDxt5 ? squish::kDxt5 : squish::kDxt1) | fit;
    std::vector<uint8_t> out(size_t(kBlocks) * bytes);
    for (auto _ : state) {
        for (uint32_t by = 0; by < kSide / 4; ++by) {
            for (uint32_t bx = 0; bx < kSide / 4; ++bx) {
                uint8_t rgba[64];
                GatherRgba(rgba, img, bx, by);
                squish::Compress(rgba, &out[(size_t(by) * (kSide / 4) + bx) * bytes], flags);
            }
        }
        benchmark::DoNotOptimize(out.data());
    }
    PerBlock(state);
    Psnr(state, format, out);
}
BENCHMARK_CAPTURE(BM_EncodeSquish, dxt1_range, kImgFmtDxt1, squish::kColourRangeFit)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EncodeSquish, dxt1_cluster, kImgFmtDxt1, squish::kColourClusterFit)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EncodeSquish, dxt5_range, kImgFmtDxt5, squish::kColourRangeFit)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EncodeSquish, dxt5_cluster, kImgFmtDxt5, squish::kColourClusterFit)
    ->Unit(benchmark::kMillisecond);
#endif

// Input of both decoders, so they are timed on the same 16384 blocks, 262144 bytes in all.
std::vector<uint8_t> EncodedDxt5() {
    const auto &img = Image();
    std::vector<uint8_t> out(size_t(kBlocks) * 16);
    uint8_t *d[1] = {out.data()};
    const uint8_t *s[1] = {reinterpret_cast<const uint8_t *>(img.data())};
    ImgBltConvert(d, nullptr, kImgFmtDxt5, nullptr, s, nullptr, kImgFmtArgb8888, nullptr, {kSide, kSide}, 1, 0,
                  nullptr);
    return out;
}

void BM_DecodeOurs(benchmark::State &state) {
    const auto in = EncodedDxt5();
    std::vector<uint32_t> out(size_t(kSide) * kSide);
    uint8_t *d[1] = {reinterpret_cast<uint8_t *>(out.data())};
    const uint8_t *s[1] = {in.data()};
    for (auto _ : state) {
        ImgBltConvert(d, nullptr, kImgFmtArgb8888, nullptr, s, nullptr, kImgFmtDxt5, nullptr, {kSide, kSide}, 1, 0,
                      nullptr);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["MPix/s"] =
        benchmark::Counter(double(kSide) * kSide / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_DecodeOurs);

#ifdef VD_HAVE_SQUISH
void BM_DecodeSquish(benchmark::State &state) {
    const auto in = EncodedDxt5();
    std::vector<uint8_t> out(size_t(kSide) * kSide * 4);
    for (auto _ : state) {
        // Each block is left as 64 bytes in a row, in block order. Arranging the pixels into image
        // rows, which BM_DecodeOurs does as part of its conversion, is not in this time.
        for (uint32_t b = 0; b < kBlocks; ++b)
            squish::Decompress(&out[size_t(b) * 64], &in[size_t(b) * 16], squish::kDxt5);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["MPix/s"] =
        benchmark::Counter(double(kSide) * kSide / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_DecodeSquish);
#endif

// A 1024x1024 DXT5 chain of the image tiled, through the file and back.
struct Chain {
    // The struct has no destructor that frees the image. Its holders are function statics, which
    // keep it to the end of the run.
    ImgImage image;
    uint64_t bytes = 0;
    Chain() {
        const std::vector<uint32_t> big = [] {
            std::vector<uint32_t> px(1024 * 1024);
            for (uint32_t y = 0; y < 1024; ++y)
                for (uint32_t x = 0; x < 1024; ++x)
                    px[y * 1024 + x] = Image()[(y % kSide) * kSide + x % kSide];
            return px;
        }();
        image = ImgCreate(kImgFmtDxt5, {1024, 1024}, 0, nullptr);
        ImgImage argb = ImgCreate(kImgFmtArgb8888, {1024, 1024}, 0, nullptr);
        std::memcpy(argb[0], big.data(), big.size() * 4);
        const uint32_t n = ImgCalcLevelCount({1024, 1024});
        // Only level 0 has been filled so far. The smaller levels must be made before the
        // conversion, which reads all n of them.
        ImgMipGenerate(argb, kImgFmtArgb8888, {1024, 1024}, nullptr, 1, n);
        ImgBltConvert(image, nullptr, kImgFmtDxt5, nullptr, argb, nullptr, kImgFmtArgb8888, nullptr, {1024, 1024}, n,
                      0, nullptr);
        ImgDestroy(argb);
        // The sum of the plain level sizes, used as the amount of work for the MB/s figures.
        for (uint32_t i = 0; i < n; ++i)
            bytes += ImgCalcLevelSize(kImgFmtDxt5, {1024, 1024}, i);
    }
};

void BM_QtexWrite(benchmark::State &state) {
    // The library may call a benchmark function several times while it looks for an iteration
    // count; the static builds the chain only once.
    static Chain chain;
    CArray<uint8_t> out;
    for (auto _ : state) {
        ImgQtexWrite(chain.image, nullptr, kImgFmtDxt5, {1024, 1024}, ImgCalcLevelCount({1024, 1024}), &out);
        benchmark::DoNotOptimize(out.data);
    }
    state.counters["MB/s"] = benchmark::Counter(double(chain.bytes) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_QtexWrite);

void BM_QtexRead(benchmark::State &state) {
    static Chain chain;
    CArray<uint8_t> file;
    const uint32_t n = ImgCalcLevelCount({1024, 1024});
    // The file is made once, ahead of the loop, so only reading is timed.
    ImgQtexWrite(chain.image, nullptr, kImgFmtDxt5, {1024, 1024}, n, &file);
    ImgImage back = ImgCreate(kImgFmtDxt5, {1024, 1024}, 0, nullptr);
    for (auto _ : state) {
        ImgQtexRead(file.data, file.count, kImgFmtDxt5, {1024, 1024}, n, back, nullptr);
        benchmark::DoNotOptimize(back[0]);
    }
    ImgDestroy(back);
    state.counters["MB/s"] = benchmark::Counter(double(chain.bytes) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_QtexRead);

// A full chain of a 2048x2048 ARGB 8888 image.
void BM_MipChainOurs(benchmark::State &state) {
    ImgImage image = ImgCreate(kImgFmtArgb8888, {2048, 2048}, 0, nullptr);
    // Sixteen copies of the 512 x 512 picture, four each way, fill level 0.
    for (uint32_t y = 0; y < 2048; ++y)
        for (uint32_t x = 0; x < 2048; ++x)
            reinterpret_cast<uint32_t *>(image[0])[y * 2048 + x] = Image()[(y % kSide) * kSide + x % kSide];
    const uint32_t n = ImgCalcLevelCount({2048, 2048});
    for (auto _ : state) {
        ImgMipGenerate(image, kImgFmtArgb8888, {2048, 2048}, nullptr, 1, n);
        benchmark::DoNotOptimize(image[n - 1]);
    }
    ImgDestroy(image);
}
BENCHMARK(BM_MipChainOurs)->Unit(benchmark::kMillisecond);

#ifdef VD_HAVE_STB
void BM_MipChainStbResize(benchmark::State &state) {
    std::vector<std::vector<uint8_t>> levels;
    // Halving 1 gives 0, which ends the loop after twelve levels, 2048 down to 1.
    for (uint32_t s = 2048; s >= 1; s /= 2)
        levels.emplace_back(size_t(s) * s * 4);
    // Copying whole words puts alpha in byte 3 on a little-endian machine, the channel named as
    // alpha in the resize call.
    for (uint32_t y = 0; y < 2048; ++y)
        for (uint32_t x = 0; x < 2048; ++x)
            std::memcpy(&levels[0][(size_t(y) * 2048 + x) * 4], &Image()[(y % kSide) * kSide + x % kSide], 4);
    for (auto _ : state) {
        uint32_t s = 2048;
        // s is the side of level i - 1 and is halved after each pass, so the last pass shrinks 2 x
        // 2 to 1 x 1.
        for (size_t i = 1; i < levels.size(); ++i, s /= 2) {
            // At exactly half size the box filter averages 2 x 2 pixels. The zero strides mean
            // tightly packed rows.
            stbir_resize_uint8_generic(levels[i - 1].data(), int(s), int(s), 0, levels[i].data(), int(s / 2),
                                       int(s / 2), 0, 4, 3, 0, STBIR_EDGE_CLAMP, STBIR_FILTER_BOX,
                                       STBIR_COLORSPACE_LINEAR, nullptr);
        }
        benchmark::DoNotOptimize(levels.back().data());
    }
}
BENCHMARK(BM_MipChainStbResize)->Unit(benchmark::kMillisecond);
#endif

// A DXT5 chain of 1024x1024 generated block by block.
void BM_MipChainDxt5(benchmark::State &state) {
    static Chain chain;
    const uint32_t n = ImgCalcLevelCount({1024, 1024});
    for (auto _ : state) {
        // Level 0 is the source and stays as it was, so repeated iterations do the same work.
        ImgMipGenerate(chain.image, kImgFmtDxt5, {1024, 1024}, nullptr, 1, n);
        benchmark::DoNotOptimize(chain.image[n - 1]);
    }
}
BENCHMARK(BM_MipChainDxt5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
