// Decoding the explored map of a 2048 x 2048 map from its band stream
// (ChCliExploredDecode) beside numpy's unpackbits over the same bits
// already decoded, side by side in one run. Both report cells a second;
// BM_ExploredDecode also reports "x_numpy", its time over numpy's.
//
// The map, its stream and numpy's time come from
// tests/Client/Char/explored_map_model.py (bench mode, the system python
// with numpy), written once per run into a temporary file: 400 explored
// clearings and 200 paths, a stream of about 280 KB. numpy's time is the
// mean of its unpackbits calls over one second, taken by the script on the
// same machine just before the decoder runs.
//
// Release, 8 shared cores at a load average of about 20: the decoder
// 0.25 ms a map (16 G cells/s) beside numpy's 0.38-0.40 ms (11 G cells/s),
// x_numpy 0.64-0.66; numpy writes a byte a cell, the decoder a bit.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Base/rtl/Array.h"
#include "Client/Char/ChCliMapKnow.h"

namespace {

struct ExploredBenchMap {
    uint32_t width = 0, height = 0;
    double numpySeconds = 0;
    std::vector<uint8_t> stream, packed;
    std::string error;
};

const ExploredBenchMap &ExploredBenchGenerated() {
    static const ExploredBenchMap map = [] {
        ExploredBenchMap m;
        char path[] = "/tmp/vd_explored_bench_XXXXXX";
        const int fd = mkstemp(path);
        if (fd < 0) {
            m.error = "no temporary file";
            return m;
        }
        const std::string command = std::string(VD_EXPLORED_PYTHON) + " " + VD_SOURCE_DIR +
                                    "/tests/Client/Char/explored_map_model.py bench " + path;
        const int status = std::system(command.c_str());
        std::ifstream in(path, std::ios::binary);
        const std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::remove(path);
        uint32_t size = 0;
        if (status != 0 || data.size() < 20) {
            m.error = "the python map generator failed (numpy?)";
            return m;
        }
        std::memcpy(&m.width, data.data(), 4);
        std::memcpy(&m.height, data.data() + 4, 4);
        std::memcpy(&size, data.data() + 8, 4);
        std::memcpy(&m.numpySeconds, data.data() + 12, 8);
        const size_t packedBytes = size_t(m.width) * m.height / 8;
        if (data.size() != 20 + size_t(size) + packedBytes) {
            m.error = "the python map file has the wrong size";
            return m;
        }
        m.stream.assign(data.begin() + 20, data.begin() + 20 + size);
        m.packed.assign(data.begin() + 20 + size, data.end());
        return m;
    }();
    return map;
}

void BM_ExploredDecode(benchmark::State &state) {
    const ExploredBenchMap &m = ExploredBenchGenerated();
    if (!m.error.empty()) {
        state.SkipWithError(m.error.c_str());
        return;
    }
    CBitArray bits{4};
    ChCliExploredDecode(&bits, m.width, m.height, m.stream.data(), uint32_t(m.stream.size()));
    if (size_t(bits.count) * 4 != m.packed.size() || std::memcmp(bits.data, m.packed.data(), m.packed.size()) != 0) {
        state.SkipWithError("the decoded map differs from the model's bits");
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        ChCliExploredDecode(&bits, m.width, m.height, m.stream.data(), uint32_t(m.stream.size()));
        benchmark::DoNotOptimize(bits.data);
        benchmark::ClobberMemory();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetItemsProcessed(int64_t(state.iterations()) * m.width * m.height);
    state.counters["x_numpy"] = seconds / double(state.iterations()) / m.numpySeconds;
}
BENCHMARK(BM_ExploredDecode)->UseRealTime()->Unit(benchmark::kMillisecond);

// numpy's unpackbits of the same bits, as the script timed it: each
// iteration takes its mean time.
void BM_NumpyUnpackbits(benchmark::State &state) {
    const ExploredBenchMap &m = ExploredBenchGenerated();
    if (!m.error.empty()) {
        state.SkipWithError(m.error.c_str());
        return;
    }
    for (auto _ : state)
        state.SetIterationTime(m.numpySeconds);
    state.SetItemsProcessed(int64_t(state.iterations()) * m.width * m.height);
}
BENCHMARK(BM_NumpyUnpackbits)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
