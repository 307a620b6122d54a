// The party client's member look-ups: a party of 200 members (40 players
// with two henchmen each, 40 heroes, 40 minions) searched by agent id and by
// player number through the sorted indexes, beside std::unordered_map.
//
// References and goals:
//   - BM_PyCliFindAgentMember / BM_PyCliFindPlayerMember against
//     BM_UnorderedMapFind: every key of the party looked up in random order.
//     Reported: nanoseconds a look-up (items a second). The indexes are
//     binary searches over at most 160 pairs, expected within a small
//     factor of the hash table.
//   - BM_PyCliRebuild against BM_UnorderedMapBuild: the flat member list and
//     both indexes rebuilt after a change, beside filling a hash table of
//     the same 200 keys. Reported: microseconds a rebuild.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <unordered_map>
#include <vector>

#include "BenchPartyWorld.h"
#include "Base/rtl/Prop.h"
#include "Client/Party/PyCliInt.h"

namespace {

constexpr uint32_t kBenchPartyId = 3;
constexpr uint32_t kBenchPlayers = 40;

struct BenchParty {
    std::vector<uint32_t> agents;
    std::vector<uint32_t> players;
    PyCliParty *party = nullptr;
    CPropContext *context = nullptr;

    BenchParty() {
        static const PyCliWorld quiet = bench_party::QuietWorld();
        PropRegisterCreate(kPyCliPropSlot, PyCliContextCreate);
        PropRegisterDestroy(kPyCliPropSlot, PyCliContextDestroy);
        context = PropContextCreate(0);
        PropSetContext(context);
        PyCliGetContext()->world = &quiet;
        std::mt19937 rng(141);
        PyCliDescribeBegin(kBenchPartyId);
        uint32_t agent = 5000;
        for (uint32_t p = 0; p < kBenchPlayers; ++p) {
            const uint32_t number = 100 + rng() % 60000;
            players.push_back(number);
            PyCliPlayerAdd(kBenchPartyId, number, 0);
            for (uint32_t h = 0; h < 2; ++h) {
                agent += 1 + rng() % 50;
                agents.push_back(agent);
                PyCliHenchmanAdd(kBenchPartyId, number, agent, 1, 0);
            }
        }
        for (uint32_t h = 0; h < kBenchPlayers; ++h) {
            agent += 1 + rng() % 50;
            agents.push_back(agent);
            PyCliHeroAdd(kBenchPartyId, agent, u"Vendral", 0, 0);
        }
        PyCliDescribeEnd(kBenchPartyId);
        for (uint32_t m = 0; m < kBenchPlayers; ++m) {
            agent += 1 + rng() % 50;
            agents.push_back(agent);
            PyCliPartyAddMinion(kBenchPartyId, agent);
        }
        party = PyCliPartyFind(kBenchPartyId);
        PyCliPartyRebuild(party);
        std::shuffle(agents.begin(), agents.end(), rng);
        std::shuffle(players.begin(), players.end(), rng);
    }
    ~BenchParty() {
        PropSetContext(nullptr);
        PropContextDestroy(context);
    }
};

// Every key of one kind looked up in random order.
template <bool Agents>
void BM_PyCliFindMember(benchmark::State &state) {
    BenchParty b;
    const std::vector<uint32_t> &keys = Agents ? b.agents : b.players;
    for (auto _ : state) {
        uint64_t sum = 0;
        for (uint32_t k : keys)
            sum += (Agents ? PyCliPartyFindAgentMember(kBenchPartyId, k)
                           : PyCliPartyFindPlayerMember(kBenchPartyId, k))->position;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(keys.size()));
}
BENCHMARK(BM_PyCliFindMember<true>)->Name("BM_PyCliFindAgentMember");
BENCHMARK(BM_PyCliFindMember<false>)->Name("BM_PyCliFindPlayerMember");

void BM_UnorderedMapFind(benchmark::State &state) {
    BenchParty b;
    std::unordered_map<uint32_t, uint32_t> map;
    for (const PartyIndexPair &p : b.party->agentIndex)
        map[p.key] = p.position;
    for (auto _ : state) {
        uint64_t sum = 0;
        for (uint32_t a : b.agents)
            sum += map.find(a)->second;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(b.agents.size()));
}
BENCHMARK(BM_UnorderedMapFind);

void BM_PyCliRebuild(benchmark::State &state) {
    BenchParty b;
    for (auto _ : state) {
        b.party->dirty = 1;
        PyCliPartyRebuild(b.party);
        benchmark::DoNotOptimize(b.party->members.data);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_PyCliRebuild)->Unit(benchmark::kMicrosecond);

void BM_UnorderedMapBuild(benchmark::State &state) {
    BenchParty b;
    for (auto _ : state) {
        std::unordered_map<uint32_t, uint32_t> map;
        map.reserve(b.party->members.count);
        for (const PartyMember &m : b.party->members)
            map[m.id | m.kind << 31] = m.position;
        benchmark::DoNotOptimize(map.size());
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_UnorderedMapBuild)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
