// Vd's start-up screen headless at 1024 x 768 with one and eight raster
// threads (the argument): the
// frame system's tick and render pass over the screen's controls, through
// the Direct3D 9 back end and the software device, one frame an iteration
// (layout, content, the render cache's draws, the frame end with its present
// to the headless presenter). The reference beside it is the same device's
// empty frame (clear, frame end) at the same size and thread count; the run
// ends with the screen's frame time, its ratio to the empty frame, and its
// share of a 16 ms frame (the goal: within it), each the median of the
// repetitions, and the processor a frame (every thread of the process) with
// one raster thread, with eight, and with the device sizing each flush's
// threads to its work.
//
// Figures (Release, pinned to one core of a host shared with other builds
// at a load average of 11 to 21, medians of 5, the two builds alternated
// twice in one run): before, 144 to 225 ms a frame beside the empty
// frame's 1.7 ms, nearly all of it the software device's general path
// drawing the floor, whose depth test and depth writes kept it out of the
// fast loops. Now 15.4 to 15.6 ms (ratio about 9 to the empty frame's
// 1.6 to 1.8 ms), within the 16 ms frame: the floor and the modal backdrop
// (two full-target quads of bilinear DXT5, the backdrop blended) take the
// eight-wide loop. What is left is theirs: the samples of the two quads
// (about 45 %, texel rows of the decoded blocks, the bilinear weights),
// the per-pixel interpolation with its four divisions, the blend and the
// floor's depth test (about 50 % over the two passes); clear and present
// are the empty frame's.
//
// With eight raster threads beside one (Release, taskset -c 2-7 on a host
// of six cores at a load average of 47, medians of 5): 23.1 ms a frame
// both, the calling thread's share 4.1 ms beside 17.5 ms; on a host this
// loaded the raster workers wait for cores, so no wall time is won. The
// whole program's figures in its window are in docs/d3d.md ("The whole
// program on a virtual X server").
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "BenchStartScreen.h"

namespace {

constexpr uint32_t kW = 1024, kH = 768;

// The argument is the device's raster thread count, every flush taking them
// all; 0, the device's own count, each flush taking as many as its work
// fills.
void BM_StartScreenFrame(benchmark::State &state) {
    bench_ui::StartScreenFrames(state, kW, kH, uint32_t(state.range(0)));
}

void BM_EmptyFrame(benchmark::State &state) {
    HGrDevice device = bench_ui::MakeDevice(kW, kH);
    if (!device) {
        state.SkipWithError("no device");
        return;
    }
    const uint32_t clear = kUiStartClearColor;
    for (auto _ : state) {
        GrDeviceClear(device, 3, &clear);
        GrDeviceEndFrame(device);
    }
    bench_ui::EndDevice(device);
}

BENCHMARK(BM_StartScreenFrame)->Arg(1)->Arg(8)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// Prints as usual, then the screen's frame over the empty frame: the median
// of each benchmark's repetitions (--benchmark_repetitions), so that one
// slow or fast repetition does not make the figure.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run> &runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &r : runs) {
            if (!r.error_occurred && r.run_type == Run::RT_Iteration) {
                const std::string name =
                    r.run_name.function_name + (r.run_name.args.empty() ? "" : "/" + r.run_name.args);
                m_runs[name].push_back(r.GetAdjustedRealTime());
                m_runs[name + " cpu"].push_back(r.GetAdjustedCPUTime());
            }
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        for (auto &[name, times] : m_runs) {
            std::sort(times.begin(), times.end());
            const size_t n = times.size();
            m_ms[name] = n % 2 ? times[n / 2] : 0.5 * (times[n / 2 - 1] + times[n / 2]);
        }
        const auto screen = m_ms.find("BM_StartScreenFrame/1"), empty = m_ms.find("BM_EmptyFrame");
        if (screen != m_ms.end() && empty != m_ms.end() && empty->second > 0.0)
            printf("start-up screen frame %.2f ms, empty frame %.2f ms, ratio %.2f; %.0f %% of a 16 ms frame\n",
                   screen->second, empty->second, screen->second / empty->second, screen->second / 16.0 * 100.0);
        const auto eight = m_ms.find("BM_StartScreenFrame/8");
        if (screen != m_ms.end() && eight != m_ms.end() && eight->second > 0.0)
            printf("start-up screen frame with 8 raster threads %.2f ms, %.2f times faster than with 1\n",
                   eight->second, screen->second / eight->second);
        // The processor a frame takes, every thread of the process counted.
        const auto cpu1 = m_ms.find("BM_StartScreenFrame/1 cpu"), cpu8 = m_ms.find("BM_StartScreenFrame/8 cpu");
        const auto cpu0 = m_ms.find("BM_StartScreenFrame/0 cpu");
        if (cpu1 != m_ms.end() && cpu8 != m_ms.end() && cpu0 != m_ms.end() && cpu1->second > 0.0)
            printf("processor a frame: %.2f ms with 1 raster thread, %.2f ms with 8 (%.2f times), %.2f ms sized to "
                   "the work (%.2f times)\n",
                   cpu1->second, cpu8->second, cpu8->second / cpu1->second, cpu0->second, cpu0->second / cpu1->second);
    }

  private:
    std::map<std::string, std::vector<double>> m_runs;
    std::map<std::string, double> m_ms;
};

}  // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
