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
// threads to its work. These frames are drawn whole (FrSetDrawEveryPass);
// BM_StartScreenStillFrame runs the same screen with only what changed
// drawn, and its counter "drawn" is the share of its frames that drew: the
// screen's progress bar steps ten times a second and its caret blinks twice,
// so about a third of them draw (a step invalidates the bar, which is drawn
// again in the pass after), and the rest cost the frame system's pass and
// an unchanged frame end (Release, pinned to one core at a load average of
// 21: 5.9 ms a frame against the drawn frame's 17.4 ms, 0.34 of it).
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

#include "BenchMedians.h"
#include "BenchStartScreen.h"

namespace {

constexpr uint32_t kW = 1024, kH = 768;

// The argument is the device's raster thread count, every flush taking them
// all; 0, the device's own count, each flush taking as many as its work
// fills.
void BM_StartScreenFrame(benchmark::State &state) {
    bench_ui::StartScreenFrames(state, kW, kH, uint32_t(state.range(0)));
}

// The same screen with only what changed drawn: nearly every frame draws
// nothing and presents nothing.
void BM_StartScreenStillFrame(benchmark::State &state) {
    bench_ui::StartScreenFrames(state, kW, kH, 1, true);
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
BENCHMARK(BM_StartScreenStillFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// Prints as usual, then the screen's frame over the empty frame: the median
// of each benchmark's repetitions, so that one slow or fast repetition does
// not make the figure.
int main(int argc, char **argv) {
    return bench_median::Main(argc, argv, [](const bench_median::Medians &m) {
        const double *screen = m.Real("BM_StartScreenFrame/1"), *empty = m.Real("BM_EmptyFrame");
        if (screen && empty && *empty > 0.0)
            printf("start-up screen frame %.2f ms, empty frame %.2f ms, ratio %.2f; %.0f %% of a 16 ms frame\n",
                   *screen, *empty, *screen / *empty, *screen / 16.0 * 100.0);
        const double *eight = m.Real("BM_StartScreenFrame/8");
        if (screen && eight && *eight > 0.0)
            printf("start-up screen frame with 8 raster threads %.2f ms, %.2f times faster than with 1\n", *eight,
                   *screen / *eight);
        const double *still = m.Real("BM_StartScreenStillFrame"), *stillCpu = m.Cpu("BM_StartScreenStillFrame");
        const double *cpuDrawn = m.Cpu("BM_StartScreenFrame/1");
        if (screen && still && stillCpu && cpuDrawn && *screen > 0.0 && *cpuDrawn > 0.0)
            printf("start-up screen with only what changed drawn %.3f ms a frame (%.4f of the drawn frame), processor "
                   "%.3f ms (%.4f)\n",
                   *still, *still / *screen, *stillCpu, *stillCpu / *cpuDrawn);
        // The processor a frame takes, every thread of the process counted.
        const double *cpu1 = m.Cpu("BM_StartScreenFrame/1"), *cpu8 = m.Cpu("BM_StartScreenFrame/8");
        const double *cpu0 = m.Cpu("BM_StartScreenFrame/0");
        if (cpu1 && cpu8 && cpu0 && *cpu1 > 0.0)
            printf("processor a frame: %.2f ms with 1 raster thread, %.2f ms with 8 (%.2f times), %.2f ms sized to "
                   "the work (%.2f times)\n",
                   *cpu1, *cpu8, *cpu8 / *cpu1, *cpu0, *cpu0 / *cpu1);
    });
}
