// Cinematic scripts.
//
// References and goals:
//   - BM_CiCliScriptParse64K against BM_CiCliScriptCopyReference: decoding a
//     generated script of about 64 KiB (tests/worldgen/cinematic.py, 5,400
//     commands of every described kind, group bytes on) into records, scene
//     table, string pool and position tokens, beside copying the same bytes
//     into a fresh vector and summing them. Reported: microseconds a script
//     and the ratio (x_copy). A script arrives once per cutscene.
//   - BM_CiCliScriptAdvance200Events against BM_CiCliScriptCameraReference:
//     one frame (CiCliScriptAdvance of 1/60 s and CiCliScriptGetCamera) with
//     three moving camera tracks and 200 pending events, beside the orbit
//     camera computed directly (three lerps, the position from cos and sin).
//     Reported: nanoseconds a frame and the ratio (x_camera).
//
// Release, 8 shared cores at a load average of about 25: the decoder
// 250-290 us a script (x_copy 7-9, the copy 32-34 us); a frame 54-65 ns
// (x_camera 4.4-5.2, the bare camera 12-13 ns).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <numeric>
#include <string>
#include <vector>

#include "CiCliFakeWorld.h"

namespace {

const std::vector<uint8_t> &CineBenchScript() {
    static const std::vector<uint8_t> bytes = [] {
        char path[] = "/tmp/vd_cine_bench_XXXXXX";
        const int fd = mkstemp(path);
        if (fd < 0)
            return std::vector<uint8_t>{};
        const std::string command = std::string(VD_CINE_PYTHON) + " " + VD_SOURCE_DIR +
                                    "/tests/worldgen/cinematic.py write " + path + " 64 1 5400 > /dev/null";
        const int status = std::system(command.c_str());
        std::ifstream in(std::string(path) + ".bin", std::ios::binary);
        std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::remove(path);
        std::remove((std::string(path) + ".bin").c_str());
        std::remove((std::string(path) + ".json").c_str());
        return status == 0 ? data : std::vector<uint8_t>{};
    }();
    return bytes;
}

double g_cineCopyNs = 0.0;    // per copy, from the reference's own run
double g_cineCameraNs = 0.0;  // per camera

// Wall nanoseconds per iteration of the loop the benchmark just ran.
struct CineBenchTimer {
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    double PerIteration(const benchmark::State &state) const {
        const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
        return state.iterations() ? ns / double(state.iterations()) : 0.0;
    }
};

void BM_CiCliScriptCopyReference(benchmark::State &state) {
    const std::vector<uint8_t> &bytes = CineBenchScript();
    if (bytes.empty()) {
        state.SkipWithError("the python script writer failed");
        return;
    }
    const CineBenchTimer timer;
    for (auto _ : state) {
        std::vector<uint8_t> copy(bytes.begin(), bytes.end());
        benchmark::DoNotOptimize(std::accumulate(copy.begin(), copy.end(), 0u));
    }
    g_cineCopyNs = timer.PerIteration(state);
    state.counters["bytes"] = double(bytes.size());
}
BENCHMARK(BM_CiCliScriptCopyReference)->Unit(benchmark::kMicrosecond);

void BM_CiCliScriptParse64K(benchmark::State &state) {
    const std::vector<uint8_t> &bytes = CineBenchScript();
    if (bytes.empty()) {
        state.SkipWithError("the python script writer failed");
        return;
    }
    uint32_t commands = 0;
    const CineBenchTimer timer;
    for (auto _ : state) {
        CiCliScript *script = CiCliScriptCreateWith(&kCiFakeWorld, &kCiFakeAvatars, bytes.data(),
                                                    uint32_t(bytes.size()));
        commands = uint32_t(script->commands.size());
        delete script;
    }
    if (g_cineCopyNs > 0.0)
        state.counters["x_copy"] = timer.PerIteration(state) / g_cineCopyNs;
    state.counters["bytes"] = double(bytes.size());
    state.counters["commands"] = commands;
}
BENCHMARK(BM_CiCliScriptParse64K)->Unit(benchmark::kMicrosecond);

// Scene 1: orbit, field-of-view and look-at keys a minute apart with easing,
// and 200 held events far ahead.
std::vector<uint8_t> CineBenchFrameScript() {
    std::vector<uint8_t> b{0};
    const auto u16 = [&](uint32_t v) { b.push_back(uint8_t(v)); b.push_back(uint8_t(v >> 8)); };
    const auto u32 = [&](uint32_t v) { u16(v); u16(v >> 16); };
    const auto head = [&](uint8_t op, uint32_t ms) { b.push_back(op); b.push_back(1); u32(ms); };
    b.push_back(8); b.push_back(1); u32(100); u32(200); u32(30);
    for (uint32_t i = 0; i < 4; ++i) {
        head(23, i * 60000); u16(300 + i * 50); u16(i * 100); b.push_back(20); b.push_back(i ? 0x0D : 0);
        head(25, i * 60000); b.push_back(60 + i * 5); b.push_back(i ? 0x28 : 0);
        head(i % 2 ? 30 : 32, i * 60000);
        if (i % 2)
            b.push_back(1);  // the position token
        b.push_back(i ? 0x20 : 0);
    }
    for (uint32_t i = 0; i < 200; ++i) {
        head(1, 4000000000u - i * 1000); u32(i);
    }
    return b;
}

void BM_CiCliScriptCameraReference(benchmark::State &state) {
    float d0 = 300, d1 = 350, y0 = 0, y1 = 1.7f, p0 = 0.35f, p1 = 0.35f, u = 0.0f;
    float out[3];
    const CineBenchTimer timer;
    for (auto _ : state) {
        u += 1e-6f;
        if (u > 1.0f)
            u = 0.0f;
        benchmark::DoNotOptimize(u);
        const float d = d0 + u * (d1 - d0), y = y0 + u * (y1 - y0), p = p0 + u * (p1 - p0);
        const float flat = d * std::cos(p);
        out[0] = 10.0f + flat * std::cos(y);
        out[1] = 20.0f + flat * std::sin(y);
        out[2] = 30.0f - d * std::sin(p);
        benchmark::DoNotOptimize(out);
    }
    g_cineCameraNs = timer.PerIteration(state);
}
BENCHMARK(BM_CiCliScriptCameraReference);

void BM_CiCliScriptAdvance200Events(benchmark::State &state) {
    const std::vector<uint8_t> bytes = CineBenchFrameScript();
    CiCliScript *script = CiCliScriptCreateWith(&kCiFakeWorld, &kCiFakeAvatars, bytes.data(), uint32_t(bytes.size()));
    CiCliScriptPlayScene(script, 1);
    float pos[3], look[3], fov;
    uint32_t flags;
    uint64_t frames = 0;
    const CineBenchTimer timer;
    for (auto _ : state) {
        // Round the clock back within the tracks' three minutes.
        if (++frames % 10000 == 0) {
            CiCliScriptDestroy(script);
            CiFake().calls.clear();
            script = CiCliScriptCreateWith(&kCiFakeWorld, &kCiFakeAvatars, bytes.data(), uint32_t(bytes.size()));
            CiCliScriptPlayScene(script, 1);
        }
        CiCliScriptAdvance(script, 1.0f / 60.0f);
        CiCliScriptGetCamera(script, pos, look, &fov, &flags);
        benchmark::DoNotOptimize(pos);
    }
    if (g_cineCameraNs > 0.0)
        state.counters["x_camera"] = timer.PerIteration(state) / g_cineCameraNs;
    state.counters["events"] = CiCliScriptEventCount(script);
    CiCliScriptDestroy(script);
    CiFake().calls.clear();
}
BENCHMARK(BM_CiCliScriptAdvance200Events);

}  // namespace

BENCHMARK_MAIN();
