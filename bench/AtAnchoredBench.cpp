// The agent-anchored frames. Counter "ratio" on each row: the product's
// time over its reference's, measured interleaved in the same run.
//
// AvoidPass: the overlap pass over 200 plates in 20 overlapping clusters
// (each placed where its agent stands, then pushed clear of the plates
// below it), beside a loop of the 200 FrSetPos calls the pass ends with.
// Goal: within 3x. The placement itself (the projection) is not counted:
// the plates here stand where they are given.
//
// FloatingNumbers: 100 floating numbers made and updated for their 1.25 s
// (until each has gone), beside building the same quads with
// GrGeosetCreate and GrModelCreate in a plain loop. Goal: within 1.5x.
#include <benchmark/benchmark.h>

#include <vector>

#include "BenchRatio.h"
#include "BenchUiFrame.h"
#include "Engine/Gr/GrGeo.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTrans.h"
#include "App/PrefApi.h"
#include "Game/AgentText/AtInt.h"

namespace {

class Placed : public AtAvoid {
public:
    Placed(HFrame self, FrRectF r) : AtAvoid(self), want(r) {}
    uint32_t UpdatePosition() override {
        flags &= ~uint32_t(kAtHidden);
        box = want;
        pos = FrPoint{want.left, want.bottom};
        return 1;
    }
    FrRectF want;
};

uintptr_t PlacedProc(const FrameMsg *msg, uintptr_t value, void *out) {
    switch (msg->id) {
    case kFrMsgAttached: {
        const auto *r = reinterpret_cast<const FrRectF *>(*UiArg<kFrMsgAttached>(value));
        *msg->procData = reinterpret_cast<uintptr_t>(static_cast<AtBase *>(new Placed(msg->frame, *r)));
        return 0;
    }
    case kFrMsgDetached:
        delete AtObject(msg);
        *msg->procData = 0;
        return 0;
    default:
        return AtBaseProc(msg, value, out);
    }
}

const AtServices kServices = {
    .agentValid = [](uint32_t) -> uint32_t { return 1; },
    .position = [](uint32_t, float out[3]) { out[0] = 0, out[1] = 0, out[2] = 300; },
    .height = [](uint32_t) { return 100.0f; },
    .charFlags = [](uint32_t) -> uint32_t { return 0; },
    .charMode = [](uint32_t) -> uint32_t { return 0; },
    .screenSize = []() { return FrSize{1024, 768}; },
    .cameraEye = [](Vec3 *eye) { *eye = Vec3{0, 0, 0}; },
};

void AvoidPass(benchmark::State &state) {
    bench_ui::Screen screen(1024, 768);
    AtSetServices(&kServices);
    const HFrame view = FrCreate(0, 0, 1, FrDefProc, 0, nullptr);
    const FrPoint at{0, 0};
    const FrSize whole{1024, 768};
    FrSetRect(view, &at, &whole);
    AtInit(view);
    std::vector<FrRectF> rects;
    for (uint32_t c = 0; c < 20; ++c)
        for (uint32_t k = 0; k < 10; ++k) {
            const float x = float(c % 5) * 200 + float(k % 3) * 17, y = float(c / 5) * 180 + float(k) * 3;
            rects.push_back(FrRectF{x, y, x + 90, y + 16});
        }
    std::vector<HFrame> plates;
    for (uint32_t i = 0; i < rects.size(); ++i)
        plates.push_back(
            FrCreate(view, 256, 0x3000000 + i, PlacedProc, reinterpret_cast<uintptr_t>(&rects[i]), nullptr));
    double ratio = 0;
    for (auto _ : state)
        ratio = bench_ratio::Interleaved([] { AtAvoidUpdate(0); },
                                         [&] {
                                             for (uint32_t i = 0; i < plates.size(); ++i) {
                                                 const FrPoint p{rects[i].left, rects[i].bottom};
                                                 FrSetPos(plates[i], &p);
                                             }
                                         },
                                         9, 50);
    state.counters["ratio"] = ratio;
    AtShutdown();
    FrDestroy(view);
    AtSetServices(nullptr);
}
BENCHMARK(AvoidPass)->Iterations(1)->Unit(benchmark::kMillisecond);

void FloatingNumbers(benchmark::State &state) {
    bench_ui::Screen screen(1024, 768);
    PrefLoad();
    AtSetServices(&kServices);
    const HFrame view = FrCreate(0, 0, 1, FrDefProc, 0, nullptr);
    const FrPoint at{0, 0};
    const FrSize whole{1024, 768};
    FrSetRect(view, &at, &whole);
    AtInit(view);
    GrTransLoadIdentity(GR_TRANS_PROJECTION);
    GrTransLoadIdentity(GR_TRANS_VIEW);
    auto product = [&] {
        std::vector<HFrame> numbers;
        for (int32_t i = 0; i < 100; ++i) {
            const uintptr_t r[10] = {7, 0, 0, 0, 0, 0, 0, 0, 0, uint32_t(i * 37 - 1800)};
            numbers.push_back(FrCreate(view, 0, 0x1000007, AtModelNumberProc, reinterpret_cast<uintptr_t>(r), nullptr));
        }
        const FrUpdateMsg u{1.0f / 60, 1.0f / 60, 0};
        for (int step = 0; step < 80; ++step)
            FrBroadcast(kFrMsgUpdate, reinterpret_cast<uintptr_t>(&u), nullptr);
        for (HFrame f : numbers)
            if (FrIsValid(f))
                FrDestroy(f);
    };
    auto reference = [&] {
        for (int32_t i = 0; i < 100; ++i) {
            float v[24][5];
            uint16_t idx[36];
            const AtNumberGlyphs g = AtModelNumberGlyphs(i * 37 - 1800);
            AtModelNumberQuads(g, v, idx);
            HGrGeoset geoset = GrGeosetCreate(4 * g.count, GrFvf(GR_FVF_POSITION | GR_FVF_TEX0), v, 6 * g.count, idx, 0);
            const HHandle geometry = HandleOf(geoset);
            const HGrMaterial material = AtM().sheets[0];
            HGrModel model = GrModelCreate(1, &geometry, &material, nullptr, nullptr);
            HandleCloseClear(&model);
            HandleCloseClear(&geoset);
        }
    };
    double ratio = 0;
    for (auto _ : state)
        ratio = bench_ratio::Interleaved(product, reference, 5, 3);
    state.counters["ratio"] = ratio;
    AtShutdown();
    FrDestroy(view);
    AtSetServices(nullptr);
}
BENCHMARK(FloatingNumbers)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
