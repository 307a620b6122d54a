// Decoding of a map's compact heights: TrnHeightDecode on a generated
// 2048 x 2048 terrain beside zlib's inflate of the same heights compressed
// by zlib, run side by side; both report the bytes of f32 heights they
// produce, so the ratio of their rates is the figure to read.
//
// The terrain comes from tests/Engine/Terrain/terrain_cases.py (the python
// coder of tests/worldgen), written once per run into a temporary file.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Engine/Terrain/TrnCodec.h"

namespace {

struct Terrain {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> coded, heights, deflated;
    std::string error;
};

const Terrain &Generated() {
    static const Terrain terrain = [] {
        Terrain t;
        char path[] = "/tmp/vd_trn_bench_XXXXXX";
        const int fd = mkstemp(path);
        if (fd < 0) {
            t.error = "no temporary file";
            return t;
        }
        const std::string command = std::string(VD_TERRAIN_PYTHON) + " " + VD_SOURCE_DIR +
                                    "/tests/Engine/Terrain/terrain_cases.py " + path + " bench 1";
        const int status = std::system(command.c_str());
        std::ifstream in(path, std::ios::binary);
        const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::remove(path);
        if (status != 0) {
            t.error = "the python terrain generator failed (numpy?)";
            return t;
        }
        for (size_t p = 0; p < data.size();) {
            const size_t nameLength = uint8_t(data[p++]);
            const std::string name = data.substr(p, nameLength);
            p += nameLength;
            uint32_t size;
            std::memcpy(&size, data.data() + p, 4);
            p += 4;
            const std::vector<uint8_t> bytes(data.begin() + p, data.begin() + p + size);
            p += size;
            if (name == "size") {
                std::memcpy(&t.width, bytes.data(), 4);
                std::memcpy(&t.height, bytes.data() + 4, 4);
            } else if (name == "coded") {
                t.coded = bytes;
            } else if (name == "expected") {
                t.heights = bytes;
            }
        }
        uLongf bound = compressBound(uLong(t.heights.size()));
        t.deflated.resize(bound);
        compress2(t.deflated.data(), &bound, t.heights.data(), uLong(t.heights.size()), Z_DEFAULT_COMPRESSION);
        t.deflated.resize(bound);
        return t;
    }();
    return terrain;
}

void BM_TrnHeightDecode(benchmark::State &state) {
    const Terrain &t = Generated();
    if (!t.error.empty()) {
        state.SkipWithError(t.error.c_str());
        return;
    }
    CArray<uint8_t> out;
    for (auto _ : state) {
        ArrayTruncate(&out, 0);
        const uint8_t *cursor = t.coded.data();
        if (!TrnHeightDecode(t.width, t.height, &cursor, t.coded.data() + t.coded.size(), &out)) {
            state.SkipWithError("the generated heights do not decode");
            return;
        }
        benchmark::DoNotOptimize(out.data);
    }
    if (out.count != t.heights.size() || std::memcmp(out.data, t.heights.data(), t.heights.size()) != 0)
        state.SkipWithError("decoded heights differ from the generator's");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(t.heights.size()));
    state.counters["coded_MiB"] = double(t.coded.size()) / (1 << 20);
}

void BM_ZlibInflateHeights(benchmark::State &state) {
    const Terrain &t = Generated();
    if (!t.error.empty()) {
        state.SkipWithError(t.error.c_str());
        return;
    }
    std::vector<uint8_t> out(t.heights.size());
    for (auto _ : state) {
        uLongf size = uLongf(out.size());
        if (uncompress(out.data(), &size, t.deflated.data(), uLong(t.deflated.size())) != Z_OK) {
            state.SkipWithError("inflate failed");
            return;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(t.heights.size()));
    state.counters["coded_MiB"] = double(t.deflated.size()) / (1 << 20);
}

}  // namespace

BENCHMARK(BM_TrnHeightDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibInflateHeights)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
