// The map manifest's road from the server's phase bytes to the downloader.
//
// Reference and goal:
//   - BM_MsnManifestDecodeQueue against BM_MsnManifestArrayLoop: a phase
//     buffer of 50,000 archive file ids (mostly one-byte steps, one in eight
//     a u16 step, one in 64 a u32 step) arrives in 1,024-byte messages, is
//     decoded at the manifest's end and handed to the downloader's queue
//     (a counting stand-in), beside a plain loop copying the same ids from
//     an array into the queue's list. Reported: milliseconds a manifest; the
//     ratio is what the step decoding and the message collection add.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "Client/Mission/MsnManifestApi.h"

#include "BenchClientScope.h"

namespace {

constexpr uint32_t kBenchIds = 50000;

struct BenchData {
    std::vector<uint32_t> ids;
    std::vector<uint8_t> bytes;
};

const BenchData &Data() {
    static const BenchData data = [] {
        BenchData d;
        uint32_t id = 100000, seed = 12345;
        d.bytes = {uint8_t(kBenchIds), uint8_t(kBenchIds >> 8), 0, 0, 0, 0};
        d.ids.push_back(id);
        d.bytes[2] = uint8_t(id);
        d.bytes[3] = uint8_t(id >> 8);
        d.bytes[4] = uint8_t(id >> 16);
        d.bytes[5] = uint8_t(id >> 24);
        for (uint32_t i = 1; i < kBenchIds; ++i) {
            seed = seed * 1664525 + 1013904223;
            if (i % 64 == 0) {
                const uint32_t gap = 70000 + (seed >> 16);
                d.bytes.push_back(255);
                for (int b = 0; b < 4; ++b)
                    d.bytes.push_back(uint8_t(gap >> (8 * b)));
                id += gap;
            } else if (i % 8 == 0) {
                const uint32_t v = seed >> 20;
                d.bytes.insert(d.bytes.end(), {254, uint8_t(v), uint8_t(v >> 8)});
                id += v + 255;
            } else {
                const uint8_t b = uint8_t((seed >> 24) % 254);
                d.bytes.push_back(b);
                id += b + 1u;
            }
            d.ids.push_back(id);
        }
        return d;
    }();
    return data;
}

uint64_t g_msnBenchSum;

void BenchQueue(uint32_t count, const uint32_t *ids, uint32_t) {
    uint64_t sum = 0;
    for (uint32_t i = 0; i < count; ++i)
        sum += ids[i];
    g_msnBenchSum += sum;
}

MsnManifestWorld BenchWorld() {
    MsnManifestWorld w = MsnManifestRealWorld();
    w.instanceType = [] { return 0u; };
    w.queueFiles = BenchQueue;
    w.compositeAdd = [](uint32_t, const uint32_t *, CArray<uint32_t> *) {};
    w.postUi = [](uint32_t, uintptr_t) {};
    return w;
}

void BM_MsnManifestDecodeQueue(benchmark::State &state) {
    BenchClientScope client;
    static const MsnManifestWorld world = BenchWorld();
    MsnManifestSetWorld(&world);
    const std::vector<uint8_t> &bytes = Data().bytes;
    CArray<uint32_t> check(kBenchIds);
    if (!MsnManifestDecode(bytes.data(), uint32_t(bytes.size()), &check) ||
        !std::equal(check.begin(), check.end(), Data().ids.begin(), Data().ids.end())) {
        state.SkipWithError("the buffer does not decode to its ids");
        return;
    }
    for (auto _ : state) {
        MsnManifestOnPhase(1);
        for (size_t at = 0; at < bytes.size(); at += kMsnPhaseBytesMax) {
            const uint32_t n = uint32_t(std::min<size_t>(kMsnPhaseBytesMax, bytes.size() - at));
            MsnManifestOnPhaseBytes(n, bytes.data() + at);
        }
        MsnManifestOnEnd(2, 10, 1);  // kind 2: no completion callback
    }
    benchmark::DoNotOptimize(g_msnBenchSum);
    MsnManifestSetWorld(nullptr);
    state.SetItemsProcessed(int64_t(state.iterations()) * kBenchIds);
}
BENCHMARK(BM_MsnManifestDecodeQueue)->Unit(benchmark::kMillisecond);

void BM_MsnManifestArrayLoop(benchmark::State &state) {
    const std::vector<uint32_t> &ids = Data().ids;
    for (auto _ : state) {
        CArray<uint32_t> files(256);
        for (uint32_t id : ids)
            ArrayPush(&files, id);
        BenchQueue(files.Count(), files.begin(), 1);
    }
    benchmark::DoNotOptimize(g_msnBenchSum);
    state.SetItemsProcessed(int64_t(state.iterations()) * kBenchIds);
}
BENCHMARK(BM_MsnManifestArrayLoop)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
