// The observer's ranking of player groups.
//
// References and goals:
//   - BM_ChCliObserverRefresh against BM_ChCliObserverPlainSum: one ranking
//     refresh over 1,000 player agents in 100 groups (entries looked up by
//     key, scores by distance ring, two sorts and the broadcast), beside a
//     plain loop that sums the same agents' ring scores into an array
//     indexed by group. Reported: microseconds per refresh of each; the
//     refresh runs every five seconds, so even 1 ms would be 0.02% of a core.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "Base/rtl/Prop.h"
#include "Client/Char/ChCliInt.h"

namespace {

constexpr uint32_t kObsBenchAgents = 1000;
constexpr uint32_t kObsBenchGroups = 100;

struct ObsBenchAgent {
    float x, y;
    uint32_t key;
};
std::vector<ObsBenchAgent> g_obsBenchAgents;  // index = agent id - 1

std::vector<ObsBenchAgent> ObsBenchLayout() {
    std::mt19937 rng(108);
    std::uniform_real_distribution<float> place(-3000.0f, 3000.0f);
    std::vector<ObsBenchAgent> out(kObsBenchAgents);
    for (uint32_t i = 0; i < kObsBenchAgents; ++i)
        out[i] = {place(rng), place(rng), 0x9e3779b9u * (1 + i % kObsBenchGroups)};
    return out;
}

const ChCliObserverSeam kObsBenchSeam = {
    .getTime = [] { return 1000u; },
    .agentActive = [](AgentId id) { return uint32_t(id - 1 < kObsBenchAgents); },
    .getPosition =
        [](AgentPosition *out, AgentId id) {
            const ObsBenchAgent &a = g_obsBenchAgents[id - 1];
            *out = AgentPosition{a.x, a.y, 0, 0};
        },
    .getGroup = [](AgentId id) { return g_obsBenchAgents[id - 1].key; },
    .getTarget = [] { return 0u; },
    .setPlayerAgent = [](AgentId) {},
    .observeMarker = [](uint32_t) {},
    .timerSchedule = [](ChCliObserver *, uint32_t, uint32_t, const uint32_t *) {},
    .timerRelease = [](ChCliObserver *) {},
    .postUi = [](uint32_t, uintptr_t data) { benchmark::DoNotOptimize(data); },
};

void BM_ChCliObserverRefresh(benchmark::State &state) {
    g_obsBenchAgents = ObsBenchLayout();
    ChCliModuleRegister();
    CPropContext *previous = PropGetContext();
    CPropContext *prop = PropContextCreate(0);
    PropSetContext(prop);
    ChCliContext *context = ChCliGetContext();
    context->observer.seam = &kObsBenchSeam;
    ChCliIndexedTouch(&context->players, kObsBenchAgents);
    for (AgentId id = 1; id <= kObsBenchAgents; ++id) {
        context->players[id].agentId = id;
        auto *character = new ChCliCharacter{};
        character->agentId = id;
        character->characterKey = kCharKeyPlayer + id;
        ListPushBack(&context->characters, character);
    }
    context->observer.observedAgent = 1;
    for (auto _ : state) {
        ChCliObserverRefresh();
        benchmark::DoNotOptimize(context->observer.ranking.data);
    }
    context->observer.seam = &ChCliObserverRealSeam();
    PropSetContext(previous);
    PropContextDestroy(prop);
}
BENCHMARK(BM_ChCliObserverRefresh)->Unit(benchmark::kMicrosecond);

void BM_ChCliObserverPlainSum(benchmark::State &state) {
    const std::vector<ObsBenchAgent> agents = ObsBenchLayout();
    std::vector<float> scores(kObsBenchGroups);
    for (auto _ : state) {
        const float fx = agents[0].x, fy = agents[0].y;
        std::fill(scores.begin(), scores.end(), 0.0f);
        for (uint32_t i = 0; i < kObsBenchAgents; ++i) {
            const float dx = agents[i].x - fx, dy = agents[i].y - fy;
            const float sq = dx * dx + dy * dy;
            scores[i % kObsBenchGroups] += sq <= 1562500.0f ? 1.0f : sq <= 4000000.0f ? 0.5f : 0.25f;
        }
        benchmark::DoNotOptimize(scores.data());
    }
}
BENCHMARK(BM_ChCliObserverPlainSum)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
