// The selector strip's render broadcast with eight characters on screen
// (a portrait pass each into the ring of targets), headless at 1024 x 768
// on the software device, beside the same characters' draw lists rendered
// into one target under the same camera, a depth clear and a render call a
// character (goal within 1.3x: counter "ratio" on the strip's row, its
// time over the reference's; "portraits" counts the cards on screen, which
// both sides draw).
// Figure (2026-12-18, Release, machine loaded by parallel builds): 1.60 ms
// beside 0.64 ms, ratio 2.5: the goal is not met. The profile is the
// software rasteriser's (rasterising, pixels and texture sampling about
// 70%, clears 9%): each portrait also draws its backdrop, a textured quad
// over the whole 128 x 128 target, which the reference's models alone do
// not; the strip's own steps (link look-up, camera, draw list, card
// material) do not reach 2% of the samples.
// Again (2026-12-19, Release, load 10 to 12): 5.41 and 5.61 ms beside 1.19
// and 1.72 ms, ratio 4.5 and 3.3.
// Again (2026-12-19, Release, load 23 to 37, four rounds in turn with the
// build before): with the software device clearing depth a row at a time
// (it went texel by texel) the broadcast took 5.3, 6.8, 7.5, 6.3 ms before
// and 4.7, 5.6, 3.5, 5.7 ms after, the reference 1.6 to 1.9 ms before and
// 0.4 ms after (its depth clears were most of it): ratio 2.8 to 3.9 before,
// 8 to 14 after. What remains beside the reference's models: the
// backdrops, and the cards' body of two texture stages (its texture and
// the glow), which the stage quads shade through the general pixel path
// (CDraw::Pixel, Arg, the stage samplers and the rasteriser's own loop
// about 53% of the samples); the backdrops' and faces' row loops and their
// sampling about 27%.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchCompositeScene.h"
#include "BenchUiFrame.h"
#include "Base/files/File.h"
#include "Client/Char/CharData.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Mdl/CpsApi.h"
#include "Engine/Mdl/CpsInt.h"
#include "Engine/Mdl/MdlApi.h"
#include "Net/download/DnInt.h"
#include "Ui/Controls/UiChModelApi.h"
#include "Ui/UiCardSelectApi.h"
#include "Ui/UiGameApi.h"
#include "Ui/UiInt.h"

namespace {

constexpr uint32_t kW = 1024, kH = 768;
constexpr uint32_t kCharacters = 8;

// The archive with the world's composites, the device, the frame system and
// the strip with its characters, at rest.
struct Scene : bench_world::CompositeScene {
    HFrame strip = 0;
    std::vector<UiChModel *> models;
    std::vector<uint8_t> summary;

    Scene() : CompositeScene("/tmp/vd_bench_selector.dat", kW, kH, true) {
        if (!device)
            return;
        strip = FrCreate(0, kFrStyleFillParent, 21, UiSelectorStripProc, 0, u"Selector");
        ok = ok && strip;
        UiChSummary s{};
        UiChSummaryReset(&s, 0);
        CArray<uint8_t> blob;
        UiChSummaryEncode(&s, &blob);
        summary.assign(blob.begin(), blob.end());
        for (uint32_t i = 0; ok && i < kCharacters; ++i) {
            UiChModel *m = UiChModelCreate();
            UiChModelAddRef(m);
            UiChModelSetAppearance(m, CharAppearanceEncodeField(3, 1 + i % 10) | CharAppearanceEncodeField(6, i % 2));
            models.push_back(m);
            const char16_t slotName[2] = {char16_t(u'A' + i), 0};
            const UiSelectorSlot slot{slotName, uint32_t(summary.size()), summary.data(), m};
            FrSendMsg(strip, kUiSelectorMsgAppend, UiWord<kUiSelectorMsgAppend>(&slot), nullptr);
        }
        // Steady: the composites built, the cards at rest.
        for (int i = 0; i < 120; ++i) {
            for (UiChModel *m : models)
                UiChModelUpdate(m, 0.016f, nullptr);
            bench_ui::Frame(16);
        }
    }
    ~Scene() {
        if (strip)
            FrDestroy(strip);
        for (UiChModel *m : models)
            UiChModelRelease(m);
    }
    // The characters whose cards the card select has on screen.
    std::vector<UiChModel *> OnScreen() const {
        std::vector<UiChModel *> out;
        const HFrame cards = FrGetChild(strip, 0);
        for (uint32_t i = 0; cards && i < models.size(); ++i) {
            uint32_t on = 0;
            FrSendMsg(cards, kCardSelectMsgInWindow, UiWord<kCardSelectMsgInWindow>(i), &on);
            if (on)
                out.push_back(models[i]);
        }
        return out;
    }
};

double g_reference = 0.0;  // seconds a reference broadcast

void BM_PortraitsAlone(benchmark::State &state) {
    Scene s;
    if (!s.ok) {
        state.SkipWithError("the scene did not build");
        return;
    }
    const std::vector<UiChModel *> shown = s.OnScreen();
    HGrTexture target = GrTextureCreateTarget(ImgSize{128, 128}, 1);
    if (!target) {
        state.SkipWithError("no render target");
        return;
    }
    // The strip's portrait camera: 77 units in front of the head link and
    // 28 above it, a 0.21-radian field to 1000 units (a fallback head for a
    // model without the link).
    std::vector<CArray<HGrModel>> lists(shown.size());
    std::vector<Vec3> heads(shown.size(), Vec3{0.0f, 0.0f, -60.0f});
    for (size_t i = 0; i < shown.size(); ++i) {
        UiChModelGetDrawList(shown[i], &lists[i]);
        CArray<Vec3> positions{4}, directions{4};
        UiChModelGetLinkLocations(shown[i], kUiSelectorHeadLink, &positions, &directions);
        if (positions.count)
            heads[i] = positions.data[0];
    }
    const float w = std::tan(0.21055f / 2.0f) * 1000.0f;
    const uint32_t black = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (size_t i = 0; i < lists.size(); ++i) {
            CArray<HGrModel> &list = lists[i];
            const Vec3 at = heads[i];
            GrTransPush(GR_TRANS_VIEW);
            GrTransPush(GR_TRANS_PROJECTION);
            GrTransLoadIdentity(GR_TRANS_VIEW);
            GrTransLookAt(GR_TRANS_VIEW, Vec3{at.x, at.y + 77.0771f, at.z + 27.7277f}, at, Vec3{0.0f, 0.0f, -1.0f});
            GrTransLoadIdentity(GR_TRANS_PROJECTION);
            GrTransFrustum(GR_TRANS_PROJECTION, RectF{-w, -w, w, w}, 1000.0f);
            if (list.count)
                GrModelGroup(list.count, list.data);
            GrDeviceSetRenderTarget(nullptr, target, 1);
            GrDeviceClear(nullptr, 2, &black);  // depth
            GrDeviceRenderModels(nullptr, list.count, list.data, 0);
            GrDeviceSetRenderTarget(nullptr, nullptr, 1);
            GrDeviceFlush(nullptr);
            GrTransPop(GR_TRANS_PROJECTION, 1);
            GrTransPop(GR_TRANS_VIEW, 1);
        }
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    g_reference = took.count() / double(state.iterations());
    state.counters["portraits"] = double(shown.size());
    HandleClose(HandleOf(target));
}
BENCHMARK(BM_PortraitsAlone)->Unit(benchmark::kMillisecond);

void BM_StripRenderBroadcast(benchmark::State &state) {
    Scene s;
    if (!s.ok) {
        state.SkipWithError("the scene did not build");
        return;
    }
    const FrRenderMsg render{1.0f};
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        FrBroadcast(kFrMsgRender, uintptr_t(&render), nullptr);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    state.counters["portraits"] = double(s.OnScreen().size());
    if (g_reference > 0.0)
        state.counters["ratio"] = took.count() / double(state.iterations()) / g_reference;
}
BENCHMARK(BM_StripRenderBroadcast)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
