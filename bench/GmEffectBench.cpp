// The effect display taking sixty effects of random skill types, one a
// frame (each sorted into its group, the grid arranged again and its icon
// springing up with a floater), then the floaters' last half second;
// beside sixty plain image frames created in the same order over the same
// frames. Headless at 1024 x 768 on the software device with one raster
// thread. Counter "ratio": the display's time over the plain frames'.
// Goal: within 3x.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "App/PrefApi.h"
#include "App/PrefPriv.h"
#include "BenchRatio.h"
#include "BenchUiFrame.h"
#include "Client/Char/ChCliApi.h"
#include "Client/Char/ChCliBuff.h"
#include "Const/ConstApi.h"
#include "Const/ConstTestRows.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Gr/GrBuild.h"
#include "Game/Hud/GmEffectApi.h"

namespace {

constexpr uint32_t kEffects = 60, kAgent = 7, kSettleFrames = 32;
const PrefSaveHooks kSaveHooks = {[] { return 0u; }, [](uint32_t, float) {}, [](uint32_t) {}};

// Skills 1..60 given random types that have a group (1..29).
std::vector<uint32_t> RandomSkills() {
    std::mt19937 rng(136);
    std::vector<uint32_t> skills;
    for (uint32_t s = 1; s <= kEffects; ++s) {
        SkillDef d{};
        d.id = s;
        d.type = 1 + rng() % 29;
        d.nameId = 100 + s;
        ConstSupplySkillForTest(s, d);
        skills.push_back(s);
    }
    return skills;
}

void EffectsArrive(benchmark::State &state) {
    PrefResetForTest();
    PrefSetSaveHooksForTest(&kSaveHooks);
    PrefLoad();
    const std::vector<uint32_t> skills = RandomSkills();
    ChCliModuleRegister();  // the display reads the agent's counter and morale
    bench_ui::Screen screen(1024, 768);
    bench_ui::g_plainMaterial = GrBuildColorMaterial(0xFFFFFFFFu, 992, 0);
    const FrPoint at{312, 100};
    const FrSize size{400, 160};
    uint32_t icons = 0;
    auto display = [&] {
        const HFrame d = FrCreate(0, kGmEffectFill, 75, GmEffectProc, 0, nullptr);
        FrSetRect(d, &at, &size);
        FrSendMsg(d, kGmEffectAgent, kAgent, nullptr);
        for (uint32_t i = 0; i < kEffects; ++i) {
            const BuffTargetEntry e{skills[i], 1, 1 + i, 0, 0, 0};
            const ChCliBuffAddedMsg m{kAgent, &e};
            FrSendUiMsg(UI_MSG_BUFF_TARGET_ADDED, reinterpret_cast<uintptr_t>(&m), nullptr);
            bench_ui::Frame(16);
        }
        for (uint32_t i = 0; i < kSettleFrames; ++i)
            bench_ui::Frame(16);
        icons = 0;
        for (HFrame c = FrGetRelative(d, kFrRelSiblingFirst, 0); c; c = FrGetRelative(d, kFrRelSiblingNext, c))
            ++icons;
        FrDestroy(d);
    };
    auto plain = [&] {
        const HFrame d = FrCreate(0, 0, 75, CtlDefGroupProc, 0, nullptr);
        FrSetRect(d, &at, &size);
        for (uint32_t i = 0; i < kEffects; ++i) {
            const HFrame f = FrCreate(d, 0x300, 4 + skills[i], bench_ui::PlainQuadProc, 0, nullptr);
            const FrPoint p{float(i % 7) * 52, float(i / 7 % 3) * 52};
            const FrSize s{52, 52};
            FrSetRect(f, &p, &s);
            bench_ui::Frame(16);
        }
        for (uint32_t i = 0; i < kSettleFrames; ++i)
            bench_ui::Frame(16);
        FrDestroy(d);
    };
    double ratio = 0;
    for (auto _ : state)
        ratio = bench_ratio::Interleaved(display, plain, 5, 1);
    state.counters["ratio"] = ratio;
    state.counters["icons"] = icons;
    HandleCloseClear(&bench_ui::g_plainMaterial);
    ConstClearTestRowsForTest();
    PrefResetForTest();
}
BENCHMARK(EffectsArrive)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
