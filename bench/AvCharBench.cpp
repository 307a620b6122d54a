// The avatar frame over 1,000 character avatars on one small resting model,
// 200 of them within sight of the viewer (half of those walking) and 800
// beyond the partition's reach: AvTick and AvCollectDrawList (every
// character's update with its queues and movement choice, the visibility
// pass, the animation step of the visible ones, their models into the draw
// list), beside a plain loop that calls ModelUpdate on the same 200 visible
// models and collects them. Reported as the ratio of the two.
// Figures (Release, medians of 3, one pinned core, 2026-12-16, load average
// about 14 on 8 cores): with the animation step and queues 112 us a frame
// against the plain loop's 3.4 us, 33x (a later run, all
// issue work merged and the host busier: 178 us against 5.1 us, 35x); with the animation absent (least
// forms) 86 us against 4.1 us, 21x. The frame also updates the 800
// characters out of sight (base follow, water, queues, movement choice,
// vitals) and runs the sight query; the plain loop does none of that.
//
// The same frame with every character armed through the equipment entries
// (a blade and a shield, the blade's glow model linked to the main hand),
// every one hurt so that the 200 visible draw their status bars, and 50
// damage reports a second on the visible ones through the shared record and
// the effect queue. It refuses to report when a hand, glow, bar or blow is
// not in force. Both scenes run on the software device (the bars need one)
// with shadows off, in one run, so their ratio is a same-run figure.
// Figures (Release, medians of 5, random interleaving, one pinned core,
// 2026-12-17, load average 4 to 10 on 8 cores): armed 145 us a frame against
// 123 us for the plain scene, 1.18x (two more runs: 127 against 111 us,
// 1.14x; 125 against 104 us, 1.20x). Of the armed frame the status bars take
// about 10% (8% placing them facing the camera, 2% the fraction kept for
// every hurt character), the effect queue 1%, the damage entry 0.1%.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "AvBenchFrame.h"
#include "Avatar/AvCharEquipInt.h"
#include "Avatar/AvCharInt.h"
#include "Avatar/AvFxInt.h"
#include "Avatar/AvIfaceInt.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Random.h"
#include "BenchGrDevice.h"
#include "BenchMdlFile.h"
#include "Engine/Mdl/MdlApi.h"
#include "Platform/PlatWindowPriv.h"

namespace {

constexpr uint32_t kCharBenchAvatars = 1000;
constexpr uint32_t kCharBenchVisible = 200;

struct CharBenchAgent {
    float x, y, vx;
};
std::vector<CharBenchAgent> g_charBenchAgents;
uint32_t g_charBenchSight[2][400];
std::u16string g_charBenchModel;

struct CharBenchScene {
    CPropContext *context = (RandomRegister(), PropContextCreate(kPropInteractive));
    // The status bars are made on a device; both scenes run with one so the
    // ratio compares like with like.
    HGrDevice device = nullptr;
    std::vector<HModel> visibleModels;

    CharBenchScene() {
        PropSetContext(context);
        device = BenchGrDeviceOpen(256, 256);
        // No preferences are loaded: the shadows stay off in both scenes.
        g_avFx.shadowCapable = []() -> uint32_t { return 0; };
        g_avFx.shadowQuality = []() -> uint32_t { return 0; };
        g_charBenchModel = BenchWriteModelFile(
            "AvCharBench.mdl", BenchGeosetMesh({0, 1, 2}, {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f}),
            BenchStillSkeleton(0));
        ModelSetKeepCaches(1);
        for (auto &set : g_charBenchSight)
            for (uint32_t &word : set)
                word = 0xffffffffu;
        g_charBenchAgents.assign(kCharBenchAvatars + 1, CharBenchAgent{0.0f, 0.0f, 0.0f});
        for (uint32_t i = 1; i <= kCharBenchAvatars; ++i) {
            const float spread = float(i % 20) * 30.0f;
            g_charBenchAgents[i] = i <= kCharBenchVisible
                                       ? CharBenchAgent{spread, float(i / 20) * 30.0f, i % 2 ? 100.0f : 0.0f}
                                       : CharBenchAgent{9000.0f + spread, 9000.0f + float(i / 20) * 5.0f, 0.0f};
        }
        g_avWorld.agentState = [](AgentPosition *out, AgentId id) {
            *out = {g_charBenchAgents[id].x, g_charBenchAgents[id].y, 0, 0};
        };
        g_avWorld.agentDirection = [](float xy[2], AgentId) {
            xy[0] = 1.0f;
            xy[1] = 0.0f;
        };
        g_avWorld.agentVelocity = [](float xy[2], AgentId id) {
            xy[0] = g_charBenchAgents[id].vx;
            xy[1] = 0.0f;
        };
        g_avWorld.queryAltitude = [](const MapPoint &, float *altitude, float, Vec3 *normal) -> int {
            *altitude = 0.0f;
            if (normal)
                *normal = {0.0f, 0.0f, -1.0f};
            return 1;
        };
        g_avWorld.visBits = [](uint32_t set, uint32_t) -> const uint32_t * { return g_charBenchSight[set]; };
        g_avWorld.terrainHit = [](const Vec3 &, const Vec3 &, float *) -> int { return 0; };
        // The walkers go back and forth along x within sight.
        g_avWorld.advanceAgents = [](int32_t ms) {
            for (CharBenchAgent &a : g_charBenchAgents) {
                a.x += a.vx * float(ms) * 0.001f;
                if (a.x > 600.0f || a.x < 0.0f)
                    a.vx = -a.vx;
            }
        };
        g_avWorld.mapId = []() -> uint32_t { return 877; };
        g_avWorld.instanceType = []() -> uint32_t { return 2; };
        g_avWorld.isObserving = []() -> uint32_t { return 0; };
        g_avWorld.ownPlayerAgent = []() -> AgentId { return 0; };
        g_avWorld.removeAllAgents = []() {};
        g_avCharWorld.characterData = [](uint32_t) -> const uint32_t * { return nullptr; };
        g_avCharWorld.characterLevel = [](AgentId) -> uint32_t { return 10; };
        g_avCharWorld.agentName = [](AgentId) -> const char16_t * { return nullptr; };
        g_avCharWorld.ownPlayerNumber = []() -> uint32_t { return 0; };
        g_avCharWorld.isAlly = [](AgentId) -> uint32_t { return 0; };
        g_avCharWorld.monsterComposite = [](uint32_t, uint32_t, const Vec3 &at, HModel *model,
                                            float *scale) -> HComposite {
            *model = ModelCreate(g_charBenchModel.c_str(), at, 2, nullptr);
            *scale = 1.0f;
            return HComposite{};
        };
        AvMapEnter();
        const float rect[4] = {-12288.0f, -12288.0f, 12288.0f, 12288.0f};
        AvManagerBuildPartition(rect);
        AvSetViewer(Vec3{300.0f, -400.0f, -300.0f}, Vec3{300.0f, 200.0f, 0.0f});
        for (uint32_t i = 1; i <= kCharBenchAvatars; ++i) {
            AvChar *c = CharCreate(i, 0x20000001u, 1, 0);
            if (c && i <= kCharBenchVisible)
                visibleModels.push_back(HandleAs<HModel>(HandleDuplicate(HandleOf(c->model))));
        }
    }
    ~CharBenchScene() {
        for (HModel m : visibleModels)
            HandleClose(HandleOf(m));
        AvMapLeave();
        AvWorldQueriesReset();
        AvCharQueriesReset();
        AvCharEquipQueriesReset();
        AvFxQueriesReset();
        ModelFlushCaches();
        HandleClose(HandleOf(device));
        PlatWindowResetForTest();
        PropSetContext(nullptr);
        PropContextDestroy(context);
        remove("AvCharBench.mdl");
        remove("AvCharBenchBlade.mdl");
    }
};

void BM_CharFrameOfAThousandCharacters(benchmark::State &state) {
    CharBenchScene scene;
    AvBenchFrames(state, kCharBenchVisible, "not every visible character was drawn");
}
BENCHMARK(BM_CharFrameOfAThousandCharacters)->Unit(benchmark::kMicrosecond);

constexpr uint32_t kCharBenchSword = 7001;   // hold kind 2: a one-handed blade
constexpr uint32_t kCharBenchShield = 7002;  // hold kind 24
constexpr uint32_t kCharBenchHurtsPerSecond = 50;
constexpr float kCharBenchFirstBlow = -0.1f;
constexpr float kCharBenchBlow = -0.01f;  // past the bar's rebuild step
constexpr float kCharBenchFrame = 0.016f;
std::u16string g_charBenchBlade;

// The same scene with every character armed through the equipment entries
// (a blade and a shield, their glow linked to the main hand), hurt once so
// that the visible ones show their status bars, and then 50 damage reports
// a second through the shared record and the avatar's effect queue.
struct CharBenchArmedScene : CharBenchScene {
    CharBenchArmedScene() {
        g_charBenchBlade = BenchWriteModelFile(
            "AvCharBenchBlade.mdl", BenchGeosetMesh({0, 1, 2}, {0.0f, 0.0f, 0.0f, 0.2f, 0.0f, 0.0f, 0.0f, 0.0f, 3.0f}),
            BenchStillSkeleton(0));
        g_avWorld.itemData = [](uint32_t item, ItCliItemData *out) -> uint32_t {
            if (item != kCharBenchSword && item != kCharBenchShield)
                return 0;
            *out = ItCliItemData{};
            out->holdKind = item == kCharBenchSword ? 2 : 24;
            return 1;
        };
        // The glow's file comes from the archive, which the benchmark has
        // not: the blade model stands in for it.
        g_avEquip.modelReady = [](FileName) -> uint32_t { return 1; };
        g_avEquip.modelCreate = [](FileName, uint32_t flags) -> HModel {
            return ModelCreate(g_charBenchBlade.c_str(), Vec3{0.0f, 0.0f, 0.0f}, flags, nullptr);
        };
        for (uint32_t i = 1; i <= kCharBenchAvatars; ++i) {
            AvIfaceCharEquip(i, 0, kCharBenchSword);
            AvIfaceCharEquip(i, 1, kCharBenchShield);
            CharSetStateBits(i, kCharStateGlow, 0);
            CharDamage(i, 0, kCharBenchFirstBlow, 40, 0);
        }
        // The queues play the equipment, the glow and the first blow.
        for (uint32_t f = 0; f < 10; ++f)
            AvTick(kCharBenchFrame);
    }
};

// Why the armed scene would not be what it claims, or null.
const char *CharBenchArmedShortfall(uint32_t drawn, uint32_t *bars) {
    *bars = 0;
    for (uint32_t i = 1; i <= kCharBenchAvatars; ++i) {
        AvChar *c = CharFromAgent(i);
        if (!c || c->mainHandItem != kCharBenchSword || c->offHandItem != kCharBenchShield || c->mainHandType != 2 ||
            c->offHandType != 24)
            return "a character's hands are not armed";
        if (!ListFirst(&c->attachments))
            return "a character's weapon glow is not attached";
        if (i <= kCharBenchVisible)
            *bars += CharStatusBarWanted(c);
    }
    if (*bars < kCharBenchVisible)
        return "not every visible character shows its status bar";
    if (drawn < kCharBenchVisible + *bars)
        return "the status bars did not reach the draw list";
    return nullptr;
}

void BM_CharFrameArmedWithStatusBarsUnderDamage(benchmark::State &state) {
    CharBenchArmedScene scene;
    CArray<HGrModel> list;
    uint32_t drawn = 0, reports = 0, next = 0;
    float credit = 1.0f;  // the first frame brings a blow
    for (auto _ : state) {
        credit += float(kCharBenchHurtsPerSecond) * kCharBenchFrame;
        for (; credit >= 1.0f; credit -= 1.0f, ++reports) {
            // The blows land on the visible characters, where they show.
            next = next % kCharBenchVisible + 1;
            CharDamage(next, 0, kCharBenchBlow, 4, 0);
        }
        AvTick(kCharBenchFrame);
        uint32_t first = 0, count = 0;
        AvCollectDrawList(&list, &first, kCharBenchFrame, &count);
        drawn = count;
        list.count = 0;
    }
    // Every report must have reached the avatars' own copies through the
    // effect queue: the copies follow the shared records, which take a
    // report at once (the last frame's blows may still wait in the queue).
    float lost = 0.0f, recorded = 0.0f;
    for (uint32_t i = 1; i <= kCharBenchVisible; ++i) {
        lost += 1.0f - CharVitalShown(CharFromAgent(i)->copy.health);
        recorded += 1.0f - CharVitalShown(CharDataGet(i)->health);
    }
    uint32_t bars = 0;
    const char *shortfall = CharBenchArmedShortfall(drawn, &bars);
    if (!shortfall && (reports == 0 || recorded <= -kCharBenchFirstBlow * float(kCharBenchVisible) ||
                       std::fabs(recorded - lost) > -2.0f * kCharBenchBlow))
        shortfall = "the damage reports did not reach the avatars";
    if (shortfall)
        state.SkipWithError(shortfall);
    state.counters["drawn"] = drawn;
    state.counters["bars"] = bars;
    state.counters["blows"] = reports;
    state.counters["lost"] = lost;
}
BENCHMARK(BM_CharFrameArmedWithStatusBarsUnderDamage)->Unit(benchmark::kMicrosecond);

void BM_PlainModelUpdateOfTheVisibleCharacters(benchmark::State &state) {
    CharBenchScene scene;
    CArray<HGrModel> list;
    for (auto _ : state) {
        for (HModel m : scene.visibleModels)
            ModelUpdate(m, &list, 0.016f, 0);
        benchmark::DoNotOptimize(list.data);
        list.count = 0;
    }
}
BENCHMARK(BM_PlainModelUpdateOfTheVisibleCharacters)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
