// One pre-game frame (tick and draw) with ten roster characters of the
// generated world's composites, one of them on show, headless at 640 x 480
// on the software device, beside the same ten characters' updates and one
// post-processing render of the models on show alone under the same camera
// (goal within 1.3x: counter "ratio" on the pre-game's row, its time over
// the reference's).
// The reference steps the post-processing as the scene's tick does, so both
// render in the same post-processing state.
// Beside them, character creation's profession step: the pre-game frame with
// the new character on show alone, and the same frame with the creation's
// step bar, profession page (the chapter's cards) and hidden preview driver
// over it (counter "share" on the step's row: the pages' part of the frame).
// Figure (2026-12-18, the sanitizer build of the tests, load 21): 23 ms
// beside 279 ms, share 0.92: the eight profession cards fill most of the
// picture and the software device's rasteriser (its coverage and raster
// loops) takes most of the frame; the pages' own logic does not show.
// Figure (2026-12-18, Release, load 28): 2.17 ms beside 0.95 ms, ratio 2.3:
// the goal is not met. The profile (perf) is the software device's alone:
// in the frame its clears take 30% (the frame system clears the target,
// then the scene clears it again; the reference clears once) and the
// rasteriser's mip selection and sampling 50% (CDraw::Rasterise: RunMips,
// Sample, PickQuadMips), against 67% clears and 10% sampling in the
// reference (with log2f and the frame's conversion, 87% of the frame); the
// remaining 13% is spread over everything else, the scene's logic included.
// The pages are plain frames (as in the scene's tests): the log-in and
// character-select screens need the program's whole start-up, and their
// costs are theirs. Again (2026-12-18, load 21): 2.63 ms beside 0.79 ms; the
// clears, all the scene's own (its post-processing targets), 29% of the
// frame, mip sampling 25%.
// Again (2026-12-19, Release, load 10 to 12, with the stand-in pages and the
// creation's rows): 12.2 and 13.3 ms beside 3.65 and 3.41 ms, ratio 3.3 and
// 3.9; the profile as before: the software device's clears 36% and its mip
// selection and sampling 46% of the samples. Creation's profession step:
// 169 ms beside 9.3 ms for the new character alone, share 0.94.
// Again (2026-12-19, Release, load 23 to 37, four rounds in turn with the
// build before): the frame clears once (the scene's post-processing clear;
// the frame system clears depth only after a resize), but the software
// device cleared depth texel by texel and now clears it a row at a time,
// and the scene's fogged quads that magnify everywhere take the eight-wide
// row loop instead of the quads' levels of detail. The frame 10.7, 9.6,
// 10.7, 10.4 ms before, 5.1, 5.6, 6.0, 4.4 ms after; the reference 3.1 to
// 3.7 ms before, 0.9 to 1.1 ms after (three quarters of it was that
// clear), so the ratio rose from 2.8 to 3.1 to 4.5 to 6.0. What the
// reference lacks: the scene's seven stand-in models (environment, backs,
// variant, pedestal, marker, far model), fogged quads of a 4 x 4 block
// texture stretched over about 118,000 pixels a frame, against the
// character's 24 triangles; the row loop and its sampling take 63% of the
// frame's samples, the clear 11%, the frame's conversion 7%.
// Beside them, character creation's appearance step: the four pickers all
// active, each portrait a character doll of the game windows, beside the
// same number of UiChModelUpdate calls of one appearance (counters
// "portraits" and "ratio", the step's frame over the pre-game frame with
// the updates): reported, the pickers being the heaviest creation page.
// Figure (2027-01-01, Release, load 63): 21.1 ms for 48 portraits (sixteen
// faces and hair styles, the generated world's hair and skin colours)
// beside 1.19 ms, ratio 17.8: each portrait is a doll that renders its own
// view of a composite each frame, where the updates only animate them.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "BenchClientScope.h"
#include "BenchCompositeScene.h"
#include "BenchUiFrame.h"
#include "Base/files/File.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Random.h"
#include "Client/Char/CharData.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Mdl/CpsApi.h"
#include "Engine/Mdl/CpsInt.h"
#include "Engine/Mdl/MdlApi.h"
#include "Engine/Mdl/PostProc.h"
#include "Game/Hud/GmDollApi.h"
#include "Net/download/DnInt.h"
#include "Ui/Controls/UiChModelApi.h"
#include "Ui/UiCharCreateApi.h"
#include "Ui/UiCharCreateInt.h"
#include "Ui/UiCrPagesInt.h"
#include "Ui/UiGameApi.h"
#include "Ui/UiInt.h"
#include "Ui/UiPregameApi.h"
#include "Ui/UiPregameInt.h"

namespace {

constexpr uint32_t kW = 640, kH = 480;
constexpr uint32_t kCharacters = 10;

uintptr_t PlainPage(const FrameMsg *msg, uintptr_t value, void *out) {
    return FrDefProc(msg, value, out);
}
// Character select as the scene needs it: a page that has nothing selected
// (the screen itself asks the account and the mission client).
uintptr_t SelectPage(const FrameMsg *msg, uintptr_t value, void *out) {
    return msg->id == kUiChSelectMsgSlot ? uintptr_t(-1) : FrDefProc(msg, value, out);
}

// The creation context's calls out of the front end, answered here: no
// server, no items.
const CrServices kQuietServices = {
    [] { return 0u; },           [] { return 7u; },
    [](uint32_t, uint32_t) {},   [](uint32_t, uint32_t) {},
    [](uint32_t) { return 0u; }, [](uint32_t) { return 9u; },
    [] { return 0x0Fu; },        [] { return 0x0Fu; },
    [](uint32_t, uint32_t) {},   [](uint32_t, uint32_t, uint32_t) { return 4u; },
    [](uint32_t, uint32_t) { return 1u; },
    [](const char16_t *, const uint8_t *) {},
};

// The archive with the world's composites, the device, the frame system and
// the pre-game with its roster.
struct Scene : bench_world::CompositeScene {
    HFrame pregame = 0;
    std::vector<UiChModel *> models;

    Scene() : CompositeScene("/tmp/vd_bench_pregame.dat", kW, kH, true) {
        if (!device)
            return;
        // The scene without the log-in and character-select screens and the
        // connection indicator, whose costs are their own (the roster is the
        // scene's).
        UiPregameSetPageForTest(kUiPregameChildLogin, PlainPage);
        UiPregameSetPageForTest(kUiPregameChildSelect, SelectPage);
        UiPregameSetPageForTest(kUiPregameChildPlayStyle, PlainPage);
        UiPregameSetPageForTest(kUiPregameChildIndicator, PlainPage);
        // No account name given: the player stays logged in, on character
        // select (a name, even an empty one, opens the log-in).
        pregame = FrCreate(0, kFrStyleFillParent, 5, UiPregameFrameProc, 0, nullptr);
        const HFrame select = FrGetChild(pregame, kUiPregameChildSelect);
        ok = ok && pregame && select;
        for (uint32_t i = 0; ok && i < kCharacters; ++i) {
            UiChModel *m = UiChModelCreate();
            UiChModelAddRef(m);
            models.push_back(m);
            UiChSummary s{};
            UiChSummaryReset(&s, 0);
            s.appearance = CharAppearanceEncodeField(3, 1 + i % 10) | CharAppearanceEncodeField(6, i % 2);
            UiPregameCharAdd add{{}, 1, &s, m};
            add.name[0] = char16_t(u'A' + i);
            FrNotifyParent(select, kUiPregameSelectAdd, uintptr_t(&add), nullptr);
        }
        if (!ok)
            return;
        FrShow(select, 0);
        const char16_t shown[] = u"A";
        FrNotifyParent(select, kUiPregameSelectShow, uintptr_t(shown), nullptr);
        // Steady: the composites built, the camera at rest.
        for (int i = 0; i < 120; ++i)
            bench_ui::Frame(16);
    }
    // A new character in an empty slot after the roster, on show as
    // character creation shows it.
    void NewCharacter() {
        const HFrame select = FrGetChild(pregame, kUiPregameChildSelect);
        FrNotifyParent(select, kUiPregameSelectAdd, 0, nullptr);
        FrNotifyParent(select, kUiPregameSelectCreate, kCharacters, nullptr);
        FrSendMsg(pregame, kUiPregameMsgCreationOpened, 0, nullptr);
        const uint32_t word = CharAppearanceEncodeField(3, 1) | CharAppearanceEncodeField(4, 1);
        FrSendMsg(pregame, kUiPregameMsgAppearance, UiWord<kUiPregameMsgAppearance>(word), nullptr);
        FrSendMsg(pregame, kUiPregameMsgShowNew, UiWord<kUiPregameMsgShowNew>(1u), nullptr);
        FrSendMsg(pregame, kUiPregameMsgCameraMode, UiWord<kUiPregameMsgCameraMode>(1u), nullptr);
        for (int i = 0; i < 120; ++i)
            bench_ui::Frame(16);
    }
    ~Scene() {
        if (pregame)
            FrDestroy(pregame);
        for (UiChModel *m : models)
            UiChModelRelease(m);
        UiPregameSetPageForTest(kUiPregameChildLogin, nullptr);
        UiPregameSetPageForTest(kUiPregameChildSelect, nullptr);
        UiPregameSetPageForTest(kUiPregameChildPlayStyle, nullptr);
        UiPregameSetPageForTest(kUiPregameChildIndicator, nullptr);
    }
};

double g_reference = 0.0;  // seconds a reference frame

void BM_CharactersAlone(benchmark::State &state) {
    Scene s;
    if (!s.ok) {
        state.SkipWithError("the scene did not build");
        return;
    }
    // The pre-game's camera at rest on the character on show.
    UiPregameCamera camera;
    UiPregameCameraInit(&camera);
    UiPregameCameraSetModeTargets(&camera, 3);
    UiPregameCameraRecompute(&camera, s.pregame, Vec3{}, s.models[0], true);
    for (int i = 0; i < 200; ++i)
        UiPregameCameraTick(&camera, 0.05f);
    Vec3 eye{}, target{};
    UiPregameCameraPose(&camera, false, Vec3{}, &eye, &target);
    CArray<HGrModel> list{64};
    const uint32_t clear = 0xFF231511;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (UiChModel *m : s.models)
            UiChModelUpdate(m, 0.016f, nullptr);
        PostProcUpdate(0.016f);
        ArrayTruncate(&list, 0);
        UiChModelGetDrawList(s.models[0], &list);
        GrTransPush(GR_TRANS_PROJECTION);
        GrTransPush(GR_TRANS_VIEW);
        UiPregameSetProjection(s.pregame, camera.fov.current);
        GrTransLoadIdentity(GR_TRANS_VIEW);
        GrTransLookAt(GR_TRANS_VIEW, eye, target, kUiPregameUp);
        if (list.count)
            GrModelGroup(list.count, list.data);
        PostProcRender(&list, nullptr, 1, &clear);
        GrTransPop(GR_TRANS_VIEW, 1);
        GrTransPop(GR_TRANS_PROJECTION, 1);
        GrDeviceEndFrame(s.device);
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    g_reference = took.count() / double(state.iterations());
}
BENCHMARK(BM_CharactersAlone)->Unit(benchmark::kMillisecond);

void BM_PregameFrame(benchmark::State &state) {
    Scene s;
    if (!s.ok) {
        state.SkipWithError("the scene did not build");
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        bench_ui::Frame(16);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (g_reference > 0.0)
        state.counters["ratio"] = took.count() / double(state.iterations()) / g_reference;
}
BENCHMARK(BM_PregameFrame)->Unit(benchmark::kMillisecond);

double g_previewAlone = 0.0;  // seconds a frame with the new character alone

void BM_CreationPreviewAlone(benchmark::State &state) {
    Scene s;
    if (!s.ok) {
        state.SkipWithError("the scene did not build");
        return;
    }
    s.NewCharacter();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        bench_ui::Frame(16);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    g_previewAlone = took.count() / double(state.iterations());
}
BENCHMARK(BM_CreationPreviewAlone)->Unit(benchmark::kMillisecond);

void BM_CreationProfessionStep(benchmark::State &state) {
    CrSetServicesForTest(&kQuietServices);
    {
        Scene s;
        if (!s.ok) {
            state.SkipWithError("the scene did not build");
            return;
        }
        s.NewCharacter();
        // The profession step of a chapter-2 character, as the creation
        // screen shows it.
        CrContext cr{};
        cr.preGame = s.pregame;
        cr.profession = 1;
        cr.chapter = 2;
        cr.campaign = 1;
        cr.step = 1;
        cr.pendingProfession = kCrProfessionNone;
        // The pages' texts want the interface's context.
        RandomRegister();
        CPropContext *context = PropContextCreate(kPropInteractive);
        PropSetContext(context);
        const HFrame screen = FrCreate(0, kFrStyleFillParent, 3, PlainPage, 0, nullptr);
        FrSetOrder(screen, 1);
        const uintptr_t param = uintptr_t(&cr);
        const HFrame doll = FrCreate(screen, 0, kCrChildDoll, CrAppearanceDollProc, param, u"Doll");
        FrShow(doll, 0);
        FrCreate(screen, kFrStyleFillParent, kCrChildProfession, CrProfessionProc, param, u"Profession");
        const HFrame bar = FrCreate(screen, 0, kCrChildState, CrStateProc, param, u"State");
        const FrPoint at{0.0f, float(kH) - 64.0f};
        const FrSize size{float(kW), 64.0f};
        FrSetRect(bar, &at, &size);
        for (int i = 0; i < 60; ++i)
            bench_ui::Frame(16);
        const auto start = std::chrono::steady_clock::now();
        for (auto _ : state)
            bench_ui::Frame(16);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        const double frame = took.count() / double(state.iterations());
        if (g_previewAlone > 0.0)
            state.counters["share"] = (frame - g_previewAlone) / frame;
        FrDestroy(screen);
        PropSetContext(nullptr);
        PropContextDestroy(context);
    }
    CrSetServicesForTest(nullptr);
}
BENCHMARK(BM_CreationProfessionStep)->Unit(benchmark::kMillisecond);

// The appearance step's services: sixteen faces and hair styles.
const CrServices kPortraitServices = {
    [] { return 0u; },           [] { return 7u; },
    [](uint32_t, uint32_t) {},   [](uint32_t, uint32_t) {},
    [](uint32_t) { return 0u; }, [](uint32_t) { return 9u; },
    [] { return 0x0Fu; },        [] { return 0x0Fu; },
    [](uint32_t, uint32_t) {},   [](uint32_t, uint32_t, uint32_t) { return 16u; },
    [](uint32_t, uint32_t) { return 1u; },
    [](const char16_t *, const uint8_t *) {},
};
constexpr uint32_t kPortraits = 64;
double g_portraitUpdates = 0.0;  // seconds a pre-game frame with the portraits' updates

// The reference: the pre-game frame with the new character on show and 64
// character models of its appearance updated beside it.
void BM_CreationPortraitUpdates(benchmark::State &state) {
    Scene s;
    if (!s.ok) {
        state.SkipWithError("the scene did not build");
        return;
    }
    s.NewCharacter();
    const uint32_t word = CharAppearanceEncodeField(3, 1) | CharAppearanceEncodeField(4, 1);
    std::vector<UiChModel *> models;
    for (uint32_t i = 0; i < kPortraits; ++i) {
        UiChModel *m = UiChModelCreate();
        UiChModelAddRef(m);
        UiChModelSetAppearance(m, word);
        models.push_back(m);
    }
    for (int i = 0; i < 30; ++i)
        for (UiChModel *m : models)
            UiChModelUpdate(m, 0.016f, nullptr);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (UiChModel *m : models)
            UiChModelUpdate(m, 0.016f, nullptr);
        bench_ui::Frame(16);
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    g_portraitUpdates = took.count() / double(state.iterations());
    for (UiChModel *m : models)
        UiChModelRelease(m);
}
BENCHMARK(BM_CreationPortraitUpdates)->Unit(benchmark::kMillisecond);

void BM_CreationAppearanceStep(benchmark::State &state) {
    // The doll reads the preferences.
    BenchPrefsAtDefaults();
    CrSetServicesForTest(&kPortraitServices);
    static constexpr CrControls kDoll = {GmDollProc, nullptr, nullptr, nullptr, nullptr};
    CrSetControls(&kDoll);
    {
        Scene s;
        if (!s.ok) {
            state.SkipWithError("the scene did not build");
            return;
        }
        s.NewCharacter();
        RandomRegister();
        CPropContext *context = PropContextCreate(kPropInteractive);
        PropSetContext(context);
        CrContext *cr = CrContextCreate(s.pregame);
        CrContextEnterMode(cr, 0);
        CrSetStep(cr, 3);
        const HFrame screen = FrCreate(0, kFrStyleFillParent, 3, PlainPage, 0, nullptr);
        FrSetOrder(screen, 1);
        const HFrame group = FrCreate(screen, 0, kCrChildAppearance, CrAppearanceProc, uintptr_t(cr), u"Appearance");
        // Every picker active, as the hover makes one of them.
        for (uint32_t i = 0; i < 4; ++i)
            FrSendMsg(FrGetChild(group, int32_t(i)), kCrPickMsgActive, UiWord<kCrPickMsgActive>(1u), nullptr);
        for (int i = 0; i < 90; ++i)
            bench_ui::Frame(16);
        uint32_t shown = 0;
        for (uint32_t p = 0; p < 4; ++p)
            for (uint32_t c = 0; c < 16; ++c)
                shown += FrIsVisible(FrGetChild(FrGetChild(group, int32_t(p)), int32_t(3 + c))) ? 1 : 0;
        const auto start = std::chrono::steady_clock::now();
        for (auto _ : state)
            bench_ui::Frame(16);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.counters["portraits"] = double(shown);
        if (g_portraitUpdates > 0.0)
            state.counters["ratio"] = took.count() / double(state.iterations()) / g_portraitUpdates;
        FrDestroy(screen);
        CrContextDestroy(cr);
        PropSetContext(nullptr);
        PropContextDestroy(context);
    }
    CrSetControls(nullptr);
    CrSetServicesForTest(nullptr);
}
BENCHMARK(BM_CreationAppearanceStep)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
