// The roster's member order: 500 members of one rank in a category's rows
// (frames, read through the guild client by slot), sorted in bulk and kept
// in order through 100 status changes, each a member going offline or
// coming back as the server tells it; beside std::stable_sort of the same
// members with the same comparison, sorted whole after each change, in one
// run. Goal: within 3x.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "BenchUiFrame.h"
#include "Client/Mission/MsCliInt.h"
#include "BenchRatio.h"
#include "Client/Guild/GuCliInt.h"
#include "Client/Guild/GuCliMsg.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlSelect.h"
#include "Engine/Frame/FrPriv.h"
#include "Game/Guild/GuildApi.h"
#include "Game/Guild/GuildInt.h"

namespace {

constexpr uint32_t kMembers = 500;
constexpr uint32_t kChanges = 100;

const GuCliWorld &QuietWorld() {
    static const GuCliWorld world = {
        .postUi = [](uint32_t, const uintptr_t *, uint32_t) {},
        .send = [](uint32_t, const MsgRecord *) {},
        .postText = [](uint32_t, const char16_t *) {},
        .playerName = [] { return static_cast<const char16_t *>(u"Vendral"); },
        .nowMs = [] { return 1000u; },
    };
    return world;
}

std::u16string Name(uint32_t i) {
    std::u16string s = u"Member";
    for (uint32_t n = i + 1000; n; n /= 10)
        s.insert(s.begin() + 6, char16_t(u'0' + n % 10));
    return s;
}

// One roster: the guild client's members, a rank-3 category showing them,
// and the change script (which member, online or for how long offline).
struct Roster {
    Roster() {
        GuCliModuleRegister();
        MsCliModuleRegister();
        screen = new bench_ui::Screen(1024, 768);
        GuCliSetWorldForTest(&QuietWorld());
        GuildContextCreate();
        std::mt19937 rng(172);
        for (uint32_t i = 0; i < kMembers; ++i) {
            names.push_back(Name(i));
            const uint32_t online = rng() % 3 == 0 ? 1 + rng() % 3 : 0;
            const uint32_t minutes = online || rng() % 8 == 0 ? 0 : 1 + rng() % 200000;
            GuCliOnMsg12a(names.back().c_str(), names.back().c_str(), u"", u"", 0, minutes, 0, online, 3);
        }
        for (uint32_t c = 0; c < kChanges; ++c)
            changes.push_back({uint32_t(rng() % kMembers), rng() % 2 ? 1 + rng() % 3 : 0, 1 + rng() % 5000});
        category = FrCreate(0, 0, 1, GuildMemberCategoryProc, 3, nullptr);
        uint32_t cursor = 0;
        while (const char16_t *m = GuCliNextMember(&cursor))
            FrSendMsg(category, 74, reinterpret_cast<uintptr_t>(GuildMemberViewOf(m)), nullptr);
        rows = FrGetChild(category, kGuildCategoryRows);
    }
    ~Roster() {
        FrDestroy(category);
        GuildContextDestroy();
        delete screen;
    }
    struct Change {
        uint32_t member, status, minutes;
    };
    // The server's status change of one member, as the guild client hears it.
    const GuildMemberView &Apply(const Change &c) {
        GuCliOnMsg12f(c.status ? 0 : c.minutes, c.status);
        GuCliOnMsg12d(names[c.member].c_str());
        uint32_t cursor = 0;
        const GuildMemberView *view = nullptr;
        while (const char16_t *m = GuCliNextMember(&cursor)) {
            if (names[c.member] == m)
                view = GuildMemberViewOf(m);
        }
        return *view;
    }

    bench_ui::Screen *screen = nullptr;
    std::vector<std::u16string> names;
    std::vector<Change> changes;
    HFrame category = 0, rows = 0;
};

Roster &TheRoster() {
    static Roster roster;
    return roster;
}

// The product: the rows put back in the guild client's order and sorted in
// bulk by the list, then each change re-placing its row.
void RosterSort(Roster &r) {
    uint32_t cursor = 0;
    while (const char16_t *m = GuCliNextMember(&cursor))
        FrSetSiblingPos(FrGetChild(r.rows, int32_t(GuildMemberViewOf(m)->slot)), 1, 0);
    FrSendMsg(r.rows, 80, 0, nullptr);
    for (const Roster::Change &c : r.changes)
        FrSendMsg(r.category, 77, reinterpret_cast<uintptr_t>(&r.Apply(c)), nullptr);
}

// The reference: the same members sorted whole, and again after each change.
void StableSort(Roster &r) {
    std::vector<const GuildMemberView *> views;
    uint32_t cursor = 0;
    while (const char16_t *m = GuCliNextMember(&cursor))
        views.push_back(GuildMemberViewOf(m));
    const auto before = [](const GuildMemberView *a, const GuildMemberView *b) { return GuildMemberCompare(*b, *a); };
    std::stable_sort(views.begin(), views.end(), before);
    for (const Roster::Change &c : r.changes) {
        r.Apply(c);
        std::stable_sort(views.begin(), views.end(), before);
    }
    benchmark::DoNotOptimize(views.data());
}

void BM_GuildRosterOrder(benchmark::State &state) {
    Roster &r = TheRoster();
    for (auto _ : state)
        RosterSort(r);
    state.SetItemsProcessed(int64_t(state.iterations()) * (kMembers + kChanges));
}
BENCHMARK(BM_GuildRosterOrder)->Unit(benchmark::kMillisecond);

void BM_StableSortMembers(benchmark::State &state) {
    Roster &r = TheRoster();
    for (auto _ : state)
        StableSort(r);
    state.SetItemsProcessed(int64_t(state.iterations()) * (kMembers + kChanges));
}
BENCHMARK(BM_StableSortMembers)->Unit(benchmark::kMillisecond);

// Both in one run, interleaved: the roster's time over the reference's.
void BM_GuildRosterOverStableSort(benchmark::State &state) {
    Roster &r = TheRoster();
    double ratio = 0;
    for (auto _ : state)
        ratio = bench_ratio::Interleaved([&] { RosterSort(r); }, [&] { StableSort(r); }, 5, 3);
    state.counters["ratio"] = ratio;
    state.counters["goal"] = 3.0;
}
BENCHMARK(BM_GuildRosterOverStableSort)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
