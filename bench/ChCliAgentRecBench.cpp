// The statistics the server sends about the agents in view.
//
// References and goals:
//   - BM_ChCliStatHandlers against BM_ChCliStatStore: a stream of statistic
//     messages (integer and float, the codes that keep records, stage words,
//     queue avatar actions and change bars) for 500 agents through the
//     character client's handlers, beside storing each message's value in a
//     plain per-agent array. Reported: nanoseconds per message of each; the
//     handlers' figure times 10,000 is the share of one core that 10,000
//     statistics a second cost (goal: well under 1%).
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "Base/rtl/Prop.h"
#include "Client/Char/ChCliAgentRec.h"
#include "Client/Char/ChCliInt.h"
#include "Client/Char/ChCliMsg.h"

namespace {

constexpr uint32_t kRecBenchAgents = 500;
constexpr uint32_t kRecBenchMessages = 10000;

struct RecBenchMsg {
    uint32_t isFloat, code, agent, second, value;
};

std::vector<RecBenchMsg> RecBenchStream() {
    static const uint32_t intCodes[] = {0, 1, 4, 6, 9, 10, 14, 15, 20, 22, 23, 24, 28, 29, 36, 41, 42, 48, 50, 60};
    static const uint32_t floatCodes[] = {16, 33, 34, 43, 52, 55, 61, 63};
    std::mt19937 rng(7);
    std::vector<RecBenchMsg> out(kRecBenchMessages);
    for (RecBenchMsg &m : out) {
        m.isFloat = rng() % 4 == 0;
        m.code = m.isFloat ? floatCodes[rng() % std::size(floatCodes)] : intCodes[rng() % std::size(intCodes)];
        m.agent = 1 + rng() % kRecBenchAgents;
        m.second = rng() % 5;
        if (m.isFloat) {
            const float f = float(rng() % 100) / 100.0f;
            std::memcpy(&m.value, &f, 4);
        } else {
            m.value = 1 + rng() % 1000;
        }
    }
    return out;
}

void BM_ChCliStatHandlers(benchmark::State &state) {
    ChCliModuleRegister();
    CPropContext *previous = PropGetContext();
    CPropContext *prop = PropContextCreate(0);
    PropSetContext(prop);
    ChCliContext *context = ChCliGetContext();
    ChCliWorld world = *context->world;
    world.postUi = [](uint32_t, uintptr_t data) { benchmark::DoNotOptimize(data); };
    context->world = &world;
    const std::vector<RecBenchMsg> stream = RecBenchStream();
    for (auto _ : state) {
        for (const RecBenchMsg &m : stream) {
            if (m.isFloat)
                ChCliOnMsga3(m.code, m.agent, m.second, m.value);
            else
                ChCliOnMsga0(m.code, m.agent, m.second, m.value);
        }
    }
    state.SetItemsProcessed(state.iterations() * stream.size());
    state.counters["ns_per_msg"] = benchmark::Counter(double(state.iterations() * stream.size()),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    PropSetContext(previous);
    PropContextDestroy(prop);
}
BENCHMARK(BM_ChCliStatHandlers);

void BM_ChCliStatStore(benchmark::State &state) {
    const std::vector<RecBenchMsg> stream = RecBenchStream();
    std::vector<uint32_t> values(size_t(kRecBenchAgents + 1) * 70);
    for (auto _ : state) {
        for (const RecBenchMsg &m : stream)
            values[size_t(m.agent) * 70 + m.code] = m.value;
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * stream.size());
    state.counters["ns_per_msg"] = benchmark::Counter(double(state.iterations() * stream.size()),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ChCliStatStore);

}  // namespace

BENCHMARK_MAIN();
