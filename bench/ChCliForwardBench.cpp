// The character messages the client forwards to its character modules.
//
// References and goals:
//   - BM_ChCliForwardHandlers against BM_ChCliForwardStore: a stream of
//     forwarded messages for 200 agents (attribute points and entries, buff
//     adds and removals, skill uses and recharges, pet modes, morale, the
//     skill-bar bit test, file requests, score staging and updates, hero
//     notices) through the character client's handlers, beside storing each
//     message's fields in a plain per-agent array. Reported: nanoseconds per
//     message of each; the handlers' figure times 10,000 is the share of one
//     core that 10,000 forwarded messages a second cost (goal: well under 1%).
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "Base/rtl/Prop.h"
#include "Client/Char/ChCliInt.h"
#include "Client/Char/ChCliMsg.h"

namespace {

// Both benchmarks build their data from these two counts, so their ns_per_msg figures cover the
// same work.
constexpr uint32_t kFwdBenchAgents = 200;
constexpr uint32_t kFwdBenchMessages = 10000;

// The two spare fields have fixed ranges, a 0 to 7 and b 0 to 511; FwdBenchDeliver turns them into
// whatever arguments the handler for the code takes.
struct FwdBenchMsg {
    uint32_t code, agent, a, b;
};

std::vector<FwdBenchMsg> FwdBenchStream() {
    // Each code here needs a case in FwdBenchDeliver, or its messages would reach the default and
    // be counted at almost no cost. Codes must also stay below 256, the width of one agent's row
    // in BM_ChCliForwardStore.
    static const uint32_t codes[] = {0x39, 0x3a, 0x3c, 0x3f, 0x40, 0x41, 0x44, 0xe5, 0xe6, 0xe7, 0x62, 0x9d,
                                     0x82, 0x6a, 0xc0, 0xc3, 0x76, 0x79, 0xd0, 0xe8};
    // The fixed seed gives both benchmarks the same messages in the same order.
    std::mt19937 rng(11);
    std::vector<FwdBenchMsg> out(kFwdBenchMessages);
    for (FwdBenchMsg &m : out) {
        m.code = codes[rng() % std::size(codes)];
        // Ids run from 1 to 200, the same ids the setup loop in BM_ChCliForwardHandlers prepares;
        // 0 is never drawn.
        m.agent = 1 + rng() % kFwdBenchAgents;
        m.a = rng() % 8;
        m.b = rng() % 512;
    }
    return out;
}

void FwdBenchDeliver(const FwdBenchMsg &m) {
    // With a from 0 to 7 this yields 100 to 107, exactly the skills that the setup puts on every
    // agent's bar.
    const uint32_t skill = 100 + m.a;
    switch (m.code) {
    case 0x39: ChCliOnMsg39(m.agent, m.b % 20); break;
    case 0x3a: ChCliOnMsg3a(m.agent, m.b % 20); break;
    case 0x3c: ChCliOnMsg3c(m.agent, 17, m.a, m.a); break;
    case 0x3f: ChCliOnMsg3f(m.agent, m.agent, skill, 0, m.b); break;
    case 0x40: ChCliOnMsg40(m.agent, m.b); break;
    case 0x41: ChCliOnMsg41(m.agent, m.agent, skill, 0, 1000 + m.b); break;
    case 0x44: ChCliOnMsg44(m.agent, 1000 + m.b); break;
    case 0xe5: ChCliOnMsge5(m.agent, skill, 0); break;
    case 0xe6: ChCliOnMsge6(m.agent, skill, 0, m.b); break;
    case 0xe7: ChCliOnMsge7(m.agent, skill, 0); break;
    case 0xe8: ChCliOnMsge8(m.agent, skill, 0); break;
    case 0xd0: ChCliOnMsgd0(m.agent, m.b); break;
    case 0x62: ChCliOnMsg62(m.agent, m.a % 3); break;
    case 0x9d: ChCliOnMsg9d(m.agent, m.b); break;
    case 0x82: ChCliOnMsg82(m.agent, m.b); break;
    case 0x6a: ChCliOnMsg6a(m.b); break;
    // This handler takes a word count and an array, so the fields are packed into a local array
    // that lives only for the call.
    case 0xc0: {
        const uint32_t words[4] = {m.agent, m.a, m.b, 0};
        ChCliOnMsgc0(4, words);
        break;
    }
    case 0xc3: ChCliOnMsgc3(m.a, m.b); break;
    case 0x76: ChCliOnMsg76(m.a); break;
    case 0x79: ChCliOnMsg79(m.a, m.b); break;
    default: break;
    }
}

const ChCliCmdWorld kFwdBenchCmdWorld = {
    .queueFile = [](uint32_t id) { benchmark::DoNotOptimize(id); },
    .prefSetEnum = [](uint32_t, uint32_t) {},
    .prefSetFlag = [](uint32_t, uint32_t) {},
    .instanceType = [] { return 1u; },
    .mapRect = [](MapRect *r) { *r = {}; },
    .pathIsNear = [](const AgentPosition &) { return 1u; },
    .resyncAll = [] {},
    .itemQuantity = [](uint32_t) { return 0u; },
};

void BM_ChCliForwardHandlers(benchmark::State &state) {
    ChCliModuleRegister();
    CPropContext *previous = PropGetContext();
    CPropContext *prop = PropContextCreate(0);
    // ChCliGetContext takes no argument, so the new property context is made current before it is
    // called.
    PropSetContext(prop);
    ChCliContext *context = ChCliGetContext();
    // The table is copied and only postUi is replaced; the other entries keep their real
    // functions. The context then points at this local, which is valid because the context is
    // destroyed before the function returns.
    ChCliWorld world = *context->world;
    world.postUi = [](uint32_t, uintptr_t data) { benchmark::DoNotOptimize(data); };
    context->world = &world;
    ChCliSkillWorld skillWorld = *context->skillWorld;
    skillWorld.preloadEffects = [](uint32_t) {};
    // Queued callbacks run at once, so their cost falls on the message that queued them and no
    // work piles up between messages.
    skillWorld.queueCallback = [](void (*function)()) { function(); };
    skillWorld.send = [](uint32_t, const uint32_t *, uint32_t) {};
    context->skillWorld = &skillWorld;
    context->cmdWorld = &kFwdBenchCmdWorld;
    // Every agent has a profession, attributes, a skill bar and a pet.
    const uint32_t skills[8] = {100, 101, 102, 103, 104, 105, 106, 107};
    const uint32_t copies[8] = {};
    // This runs before the timed loop, so the handlers meet agents that already have state. The
    // two professions differ by 3 modulo 10 and so are never equal: agent 7 gets 8 and 1.
    for (uint32_t agent = 1; agent <= kFwdBenchAgents; ++agent) {
        ChCliOnMsgb8(agent, 1 + agent % 10, 1 + (agent + 3) % 10, 0);
        ChCliOnMsg38(agent, 10, 0);
        ChCliOnMsgdb(agent, 8, skills, 8, copies, 1);
        ChCliOnMsgb3(agent, agent, u"Vendral", 0, 0, 1);
    }
    // Sixteen words make 512 bits, one for each value b can take. The words after the first three
    // are zero.
    const uint32_t bits[16] = {0xF0F0F0F0u, 0x0F0F0F0Fu, 0xFFFFu};
    ChCliOnMsgdc(16, bits);
    const std::vector<FwdBenchMsg> stream = FwdBenchStream();
    // Agent state is not reset between iterations; later passes run on what earlier ones left
    // behind.
    for (auto _ : state) {
        for (const FwdBenchMsg &m : stream)
            FwdBenchDeliver(m);
    }
    state.SetItemsProcessed(state.iterations() * stream.size());
    // Rate with invert gives seconds per message, printed with a unit prefix: 10,000 messages in 1
    // ms show as 100n.
    state.counters["ns_per_msg"] = benchmark::Counter(double(state.iterations() * stream.size()),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // The earlier context is made current again first, so the current pointer never refers to a
    // destroyed one.
    PropSetContext(previous);
    PropContextDestroy(prop);
}
BENCHMARK(BM_ChCliForwardHandlers);

void BM_ChCliForwardStore(benchmark::State &state) {
    const std::vector<FwdBenchMsg> stream = FwdBenchStream();
    // Each agent has 256 slots of two words. The extra agent row is there because ids start at 1:
    // agent 3 with code 0x44 lands at (3 * 256 + 68) * 2 = 1672.
    std::vector<uint32_t> values(size_t(kFwdBenchAgents + 1) * 256 * 2);
    for (auto _ : state) {
        for (const FwdBenchMsg &m : stream) {
            uint32_t *slot = &values[(size_t(m.agent) * 256 + m.code) * 2];
            slot[0] = m.a;
            slot[1] = m.b;
        }
        // Makes the array visible to the optimizer's barrier, so the stores can't be dropped as
        // unused.
        benchmark::DoNotOptimize(values.data());
    }
    state.SetItemsProcessed(state.iterations() * stream.size());
    state.counters["ns_per_msg"] = benchmark::Counter(double(state.iterations() * stream.size()),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ChCliForwardStore);

}  // namespace

BENCHMARK_MAIN();
