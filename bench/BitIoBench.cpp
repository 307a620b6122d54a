// Bit stream reading throughput, side by side with the textbook branch-free
// reader (an unaligned 64-bit load at the bit position, shifted and masked,
// as the LSB-first decoders of deflate-style formats do). No library the
// program may link exposes an LSB-first bit reader, so that loop, written
// here, is the yardstick. It needs 8 bytes of readable padding past the end,
// which the program's reader does without: that bounds check is the cost
// being measured.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "Base/rtl/BitIo.h"

namespace {

constexpr uint32_t kStreamBytes = 1 << 20;

struct Stream {
    std::vector<uint8_t> bytes;    // kStreamBytes + 8 zero bytes of padding
    std::vector<uint32_t> widths;  // fields covering the stream
};

// width 0: mixed widths 1..32.
Stream MakeStream(uint32_t width) {
    Stream s;
    std::mt19937 rng(99);
    s.bytes.resize(kStreamBytes + 8);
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

void BM_ReferenceBitRead(benchmark::State &state) {
    const Stream s = MakeStream(uint32_t(state.range(0)));
    for (auto _ : state) {
        const uint8_t *data = s.bytes.data();
        uint64_t position = 0;
        uint32_t sum = 0;
        for (uint32_t w : s.widths) {
            uint64_t word;
            std::memcpy(&word, data + (position >> 3), 8);
            sum += uint32_t((word >> (position & 7)) & ((uint64_t(1) << w) - 1));
            position += w;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kStreamBytes);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(s.widths.size()));
}

// Argument: field width in bits, 0 for mixed widths 1..32.
BENCHMARK(BM_BitReaderRead)->Arg(1)->Arg(8)->Arg(13)->Arg(32)->Arg(0);
BENCHMARK(BM_ReferenceBitRead)->Arg(1)->Arg(8)->Arg(13)->Arg(32)->Arg(0);

}  // namespace

BENCHMARK_MAIN();
