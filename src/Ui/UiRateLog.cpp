// The frame-rate log asked for by VD_FPS_LOG: the frames a window really
// shows a second, next to the rate the event loop paces to, in the log
// every few seconds. The performance overlay shows frame times to whoever
// watches the window, but drawing its graph costs a good part of a frame;
// this line costs nothing and serves whoever reads the log afterwards (a
// run on a virtual display that nobody watches).
#include "App/EvtApi.h"
#include "Base/rtl/Log.h"
#include "Platform/PlatApi.h"
#include "Ui/UiInt.h"

namespace {

UiRateMeter g_rateMeter;

}  // namespace

uint32_t UiRateLogStep(UiRateMeter *meter, uint32_t nowMs, float *fps) {
    if (!meter->started) {
        // The first frame starts the span: the time before it (start-up,
        // the first layout) is not a frame's.
        meter->started = true;
        meter->spanStart = nowMs;
        meter->frames = 0;
        return 0;
    }
    ++meter->frames;
    const uint32_t span = nowMs - meter->spanStart;  // wraps with the clock
    if (span < kUiRateLogMs)
        return 0;
    *fps = float(double(meter->frames) * 1000.0 / double(span));
    meter->spanStart = nowMs;
    meter->frames = 0;
    return 1;
}

uint32_t UiRateLogWanted() {
    const char *value = PlatGetEnv("VD_FPS_LOG");
    return value && *value && !(value[0] == '0' && !value[1]) ? 1 : 0;
}

void UiRateLogFrame(uint32_t nowMs) {
    const bool starting = !g_rateMeter.started;
    const uint32_t frames = g_rateMeter.frames + 1;  // this one included, should the span end
    float fps = 0.0f;
    if (UiRateLogStep(&g_rateMeter, nowMs, &fps)) {
        // Of the frames, those that drew: the others changed nothing and
        // left the window the picture it shows.
        const uint32_t drawn = FrGetDrawnPasses() - g_rateMeter.drawnAtStart;
        LogPrintf(1, "Ui: %.1f frames per second (frame rate %u), %.1f drawn a second", double(fps),
                  EvtGetFrameRate(), double(fps) * double(drawn) / double(frames));
        g_rateMeter.drawnAtStart = FrGetDrawnPasses();
    } else if (starting) {
        g_rateMeter.drawnAtStart = FrGetDrawnPasses();
    }
}

void UiRateLogReset() {
    g_rateMeter = UiRateMeter{};
}
