// A glide tick of a scrolling view over 1,000 content rows, the content one
// frame that draws a quad per row, at 1024 x 768 through the frame system's
// render pass, the graphics core and the Direct3D 8 back end on the software
// device with its pixel work switched off. Only the clip frame's child offset
// changes from tick to tick, so no content layer may be rebuilt: the
// benchmark counts the content's draw messages and fails unless the count
// is 0. Beside it, as the reference, the same screen's
// steady frame without a glide. Both are reported in microseconds per frame.
#include <benchmark/benchmark.h>

#include <set>
#include <utility>
#include <vector>

#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Dx/DxApi.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrPriv.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrDdi.h"
#include "Platform/D3d/PlatD3d8.h"

namespace {

constexpr uint32_t kWidth = 1024, kHeight = 768;
constexpr uint32_t kRows = 1000;
constexpr float kRowHeight = 20.0f;

std::vector<std::pair<uint32_t, EvtHandlerProc>> g_handlers;
HGrMaterial g_material = nullptr;
uint64_t g_draws = 0;

const FrEvtOps kOps = {
    [](uint32_t type, EvtHandlerProc handler, int32_t) {
        g_handlers.push_back({type, handler});
    },
    [] { return uint32_t(0); },
    [](EvtWindowSize *out) {
        *out = {int32_t(kWidth), int32_t(kHeight)};
    },
    [](HGrDevice) {},
};

// The rows: one quad each, inset by a unit, in layer 0.
uintptr_t ContentProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgMeasure)
        *reinterpret_cast<const FrMeasureRecord *>(value)->desired = FrSize{400, kRows * kRowHeight};
    if (msg->id != kFrMsgDraw)
        return FrDefProc(msg, value, out);
    ++g_draws;
    const auto *p = reinterpret_cast<const FrDrawParams *>(value);
    if (p->layers & 1) {
        const FrTexCoord size{1, 1}, origin{0, 0};
        for (uint32_t i = 0; i < kRows; ++i) {
            const float y = float(i) * kRowHeight;
            const FrQuadRect r{1, y + 1, p->width - 1, y + kRowHeight - 1};
            FrAddImage(msg->frame, &r, g_material, &size, &origin, 0, nullptr);
        }
    }
    return 0;
}

class ViewScreen {
public:
    ViewScreen() {
        PlatD3dSetRasterSkipPixels(true);
        PlatD3dProfile profile;
        PlatD3dProfileByName("default", &profile);
        PlatD3dSetProfile(profile);
        DxDdiRegister();
        device = GrDeviceCreate(kDdiTypeChoose, 0, nullptr);
        GrDeviceSetMode(device, kGrModeWindowed);
        GrDeviceSetModeParam(device, kGrModeWindowed, kGrParamWidth, kWidth);
        GrDeviceSetModeParam(device, kGrModeWindowed, kGrParamHeight, kHeight);
        GrDeviceApplySettings(device);
        g_handlers.clear();
        FrResetForTest();
        FrSetEvtOpsForTest(&kOps);
        FrApiInit(device);
        g_material = GrBuildColorMaterial(0xFF304060u, kFrElementMaterialFlags, 0);
        const CtlViewChildDesc content{0, ContentProc, 0};
        view = FrCreate(0, kCtlViewVScrollHigh, 0, CtlViewProc, reinterpret_cast<uintptr_t>(&content), nullptr);
        const FrPoint at{40, 40};
        const FrSize size{420, 600};
        FrSetRect(view, &at, &size);
        Pass();
        Pass();
        bar = FrGetChild(view, kCtlViewVBar);
    }
    ~ViewScreen() {
        FrShutdown();
        HandleClose(HandleOf(g_material));
        FrResetForTest();
        FrSetEvtOpsForTest(nullptr);
        HandleClose(HandleOf(device));
        PlatD3dSetRasterSkipPixels(false);
    }
    ViewScreen(const ViewScreen &) = delete;
    ViewScreen &operator=(const ViewScreen &) = delete;

    // One frame of the event context: tick, then the render pass.
    void Pass() {
        const uint32_t ms = 16;
        Send(kEvtTick, sizeof ms, &ms);
        EvtFrameRecord record{};
        Send(kEvtRender, sizeof ms, &ms, &record);
    }

    HGrDevice device = nullptr;
    HFrame view = 0, bar = 0;

private:
    void Send(uint32_t type, uint32_t size, const void *payload, void *extra = nullptr) {
        uint32_t handled = 0;
        EvtInfo info{kEvtInfoLive, type, size, &handled, extra};
        for (auto &[t, handler] : g_handlers) {
            if (t == type)
                handler(&info, payload);
        }
    }
};

void BM_CtlViewGlideTick(benchmark::State &state) {
    ViewScreen screen;
    if (!screen.bar) {
        state.SkipWithError("the rows fit: no bar to glide");
        return;
    }
    int32_t direction = 1;
    uint64_t frames = 0;
    std::set<int32_t> positions;
    g_draws = 0;
    for (auto _ : state) {
        if (frames % 16 == 0) {  // a glide lasts a quarter second: 16 frames of 16 ms
            CtlMsg75Set(screen.bar, uintptr_t(uint32_t(direction * 3000)));
            direction = -direction;
        }
        screen.Pass();
        if (positions.size() < 64)
            positions.insert(int32_t(CtlMsg73Get(screen.bar)));
        ++frames;
    }
    state.counters["rows"] = kRows;
    state.counters["rebuilt layers"] = double(g_draws);
    if (g_draws != 0)
        state.SkipWithError("a glide tick rebuilt content layers");
    else if (frames > 2 && positions.size() < 2)
        state.SkipWithError("the glide did not move the content");
}
BENCHMARK(BM_CtlViewGlideTick)->Unit(benchmark::kMicrosecond);

// The reference: the same screen's steady frame.
void BM_CtlViewSteadyFrame(benchmark::State &state) {
    ViewScreen screen;
    g_draws = 0;
    for (auto _ : state)
        screen.Pass();
    state.counters["rows"] = kRows;
    state.counters["rebuilt layers"] = double(g_draws);
}
BENCHMARK(BM_CtlViewSteadyFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
