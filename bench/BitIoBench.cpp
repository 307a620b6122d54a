// Bit stream reading throughput, side by side with a reference reader that
// keeps the same promise: an unaligned 64-bit load at the bit position,
// shifted and masked, as the LSB-first decoders of deflate-style formats do,
// but only while 8 bytes remain; nearer the end it reads byte by byte and a
// field that runs past the end sets an error and reads zeros above the bits
// that were there. No library the program may link exposes an LSB-first bit
// reader, so that reader, written here, is the yardstick.
// Goal: BitReaderRead at 0.8x the reference or better at every width.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "Base/rtl/BitIo.h"

namespace {

constexpr uint32_t kStreamBytes = 1 << 20;

struct Stream {
    std::vector<uint8_t> bytes;    // kStreamBytes
    std::vector<uint32_t> widths;  // fields covering the stream
};

// width 0: mixed widths 1..32.
Stream MakeStream(uint32_t width) {
    Stream s;
    std::mt19937 rng(99);
    s.bytes.resize(kStreamBytes);
    for (uint32_t i = 0; i < kStreamBytes; ++i)
        s.bytes[i] = uint8_t(rng());
    uint64_t bits = 0;
    while (true) {
        const uint32_t w = width ? width : 1 + rng() % 32;
        if (bits + w > uint64_t(kStreamBytes) * 8)
            break;
        s.widths.push_back(w);
        bits += w;
    }
    return s;
}

void BM_BitReaderRead(benchmark::State &state) {
    const Stream s = MakeStream(uint32_t(state.range(0)));
    for (auto _ : state) {
        CBitReader reader;
        BitReaderInit(&reader, s.bytes.data(), kStreamBytes);
        uint32_t sum = 0;
        for (uint32_t w : s.widths)
            sum += BitReaderRead(&reader, w);
        benchmark::DoNotOptimize(sum);
        if (BitReaderGetError(&reader))
            state.SkipWithError("read past the end");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kStreamBytes);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(s.widths.size()));
}

// The reference's tail: byte by byte, an overrun is an error.
__attribute__((noinline)) uint32_t ReferenceReadTail(const uint8_t *data, uint32_t length, uint64_t *position,
                                                     uint32_t width, uint32_t *error) {
    uint64_t value = 0;
    for (uint32_t k = 0; k < width; ++k) {
        const uint64_t bit = *position + k;
        if (bit >= uint64_t(length) * 8) {
            *error = 1;
            break;
        }
        value |= uint64_t((data[bit >> 3] >> (bit & 7)) & 1) << k;
    }
    *position += width;
    return uint32_t(value);
}

void BM_ReferenceBitRead(benchmark::State &state) {
    const Stream s = MakeStream(uint32_t(state.range(0)));
    for (auto _ : state) {
        const uint8_t *data = s.bytes.data();
        uint64_t position = 0;
        uint32_t sum = 0, error = 0;
        for (uint32_t w : s.widths) {
            if ((position >> 3) + 8 > kStreamBytes) {
                sum += ReferenceReadTail(data, kStreamBytes, &position, w, &error);
                continue;
            }
            uint64_t word;
            std::memcpy(&word, data + (position >> 3), 8);
            sum += uint32_t((word >> (position & 7)) & ((uint64_t(1) << w) - 1));
            position += w;
        }
        benchmark::DoNotOptimize(sum);
        if (error)
            state.SkipWithError("read past the end");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kStreamBytes);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(s.widths.size()));
}

// Argument: field width in bits, 0 for mixed widths 1..32.
BENCHMARK(BM_BitReaderRead)->Arg(1)->Arg(8)->Arg(13)->Arg(32)->Arg(0);
BENCHMARK(BM_ReferenceBitRead)->Arg(1)->Arg(8)->Arg(13)->Arg(32)->Arg(0);

}  // namespace

BENCHMARK_MAIN();
