// The frame system's dispatch side by side with plain C++ in one run: a
// message through a stack of three procedures that each pass it on, beside
// three chained virtual calls; broadcast 61 to 1,000 registered frames,
// beside calling 1,000 std::functions from a vector. Goals: within 2x, and
// the broadcast allocates nothing (counter "allocs": heap allocations per
// broadcast, from a wrapper of this program's C allocator). Then the layout
// and the child tables (below).
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrPriv.h"

#include "BenchAllocCount.h"
#include "BenchFrames.h"

namespace {

constexpr uint32_t kMsg = kFrMsgFirstUser;
uint64_t g_sum = 0;

// Three procedures: the top two pass the message on, the base answers.
template <int N>
uintptr_t PassOn(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgQueryBase) {
        if constexpr (N > 0)
            reinterpret_cast<FrProcQuery *>(value)->baseProc = PassOn<N - 1>;
        return 0;
    }
    if (msg->id != kMsg)
        return FrDefProc(msg, value, out);
    if (N == 0)
        return value + 1;
    return FrDefProc(msg, value, out);
}

uintptr_t OnTick(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgTick) {
        g_sum += uint64_t(reinterpret_cast<const FrTickMsg *>(value)->raw * 1000.0f);
        return 0;
    }
    return FrDefProc(msg, value, out);
}

// The reference: three handlers chained through virtual calls.
struct Handler {
    virtual ~Handler() = default;
    virtual uintptr_t Handle(uint32_t id, uintptr_t value, void *out) = 0;
};
struct Base : Handler {
    uintptr_t Handle(uint32_t id, uintptr_t value, void *) override { return id == kMsg ? value + 1 : 0; }
};
struct Derived : Handler {
    Handler *next = nullptr;
    uintptr_t Handle(uint32_t id, uintptr_t value, void *out) override { return next->Handle(id, value, out); }
};

using Frames = BenchFrames;

void BM_FrSendThroughThreeProcs(benchmark::State &state) {
    Frames frames;
    const HFrame f = FrCreate(0, 0, 0, PassOn<2>, 0, nullptr);
    uintptr_t value = 0;
    for (auto _ : state) {
        value = FrSendMsg(f, kMsg, value, nullptr);
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_FrSendThroughThreeProcs);

void BM_RefThreeChainedVirtualCalls(benchmark::State &state) {
    auto base = std::make_unique<Base>();
    auto middle = std::make_unique<Derived>();
    auto top = std::make_unique<Derived>();
    middle->next = base.get();
    top->next = middle.get();
    Handler *entry = top.get();
    benchmark::DoNotOptimize(entry);
    uintptr_t value = 0;
    for (auto _ : state) {
        value = entry->Handle(kMsg, value, nullptr);
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_RefThreeChainedVirtualCalls);

constexpr uint32_t kReceivers = 1000;

void BM_FrBroadcastTickTo1000Frames(benchmark::State &state) {
    Frames frames;
    for (uint32_t i = 0; i < kReceivers; ++i)
        FrRegisterMsg(FrCreate(0, 0, 0, OnTick, 0, nullptr), kFrMsgTick);
    const FrTickMsg tick{0.016f, 0.016f};
    const uint64_t before = g_allocations.load();
    for (auto _ : state)
        FrBroadcast(kFrMsgTick, reinterpret_cast<uintptr_t>(&tick), nullptr);
    state.counters["allocs"] = double(g_allocations.load() - before) / double(state.iterations());
    benchmark::DoNotOptimize(g_sum);
}
BENCHMARK(BM_FrBroadcastTickTo1000Frames);

void BM_Ref1000StdFunctions(benchmark::State &state) {
    std::vector<std::function<void(const FrTickMsg &)>> receivers;
    for (uint32_t i = 0; i < kReceivers; ++i)
        receivers.emplace_back([](const FrTickMsg &t) { g_sum += uint64_t(t.raw * 1000.0f); });
    const FrTickMsg tick{0.016f, 0.016f};
    const uint64_t before = g_allocations.load();
    for (auto _ : state) {
        for (auto &r : receivers)
            r(tick);
    }
    state.counters["allocs"] = double(g_allocations.load() - before) / double(state.iterations());
    benchmark::DoNotOptimize(g_sum);
}
BENCHMARK(BM_Ref1000StdFunctions);

}  // namespace

// Finding one of 20,000 children of one parent by id and by name hash,
// beside std::unordered_map with the same keys. The child table stops
// growing at 1,024 buckets, so its chains run about 20 long: counters
// "buckets" and "longest" record them.
constexpr uint32_t kChildren = 20000;

struct ManyChildren : Frames {
    ManyChildren() {
        parent = FrCreate(0, 0, 0, PassOn<0>, 0, nullptr);
        for (uint32_t i = 0; i < kChildren; ++i) {
            char16_t name[16];
            StrPrintfW(name, 16, u"Child%u", i);
            FrCreate(parent, 0, i, PassOn<0>, 0, name);
            hashes.push_back(StrHashNoCaseW(name));
        }
    }
    void Counters(benchmark::State &state) {
        uint32_t buckets = 0, longest = 0;
        FrRelationTableStatsForTest(&buckets, &longest);
        state.counters["buckets"] = buckets;
        state.counters["longest"] = longest;
    }
    HFrame parent = 0;
    std::vector<uint32_t> hashes;
};

void BM_FrFindChildByIdAmong20000(benchmark::State &state) {
    ManyChildren m;
    FrRelationPart *parent = &FrLookup(m.parent)->relation;
    uint32_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FrRelationFindChild(parent, int32_t(i)));
        i = (i + 7919) % kChildren;
    }
    m.Counters(state);
}
BENCHMARK(BM_FrFindChildByIdAmong20000);

void BM_FrFindChildByNameAmong20000(benchmark::State &state) {
    ManyChildren m;
    FrRelationPart *parent = &FrLookup(m.parent)->relation;
    uint32_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FrRelationFindName(parent, m.hashes[i]));
        i = (i + 7919) % kChildren;
    }
    m.Counters(state);
}
BENCHMARK(BM_FrFindChildByNameAmong20000);

// The reference: the same {parent, key} pairs in std::unordered_map.
struct PairHash {
    size_t operator()(const std::pair<const void *, uint32_t> &k) const {
        return std::hash<const void *>()(k.first) ^ (size_t(k.second) * 0x9E3779B97F4A7C15ull);
    }
};

void RefFind(benchmark::State &state, bool byName) {
    ManyChildren m;
    CFrame *p = FrLookup(m.parent);
    std::unordered_map<std::pair<const void *, uint32_t>, CFrame *, PairHash> map;
    for (uint32_t i = 0; i < kChildren; ++i)
        map.emplace(std::make_pair(static_cast<const void *>(p), byName ? m.hashes[i] : i), nullptr);
    uint32_t i = 0;
    for (auto _ : state) {
        auto it = map.find({p, byName ? m.hashes[i] : i});
        benchmark::DoNotOptimize(it);
        i = (i + 7919) % kChildren;
    }
}

void BM_RefUnorderedMapByIdAmong20000(benchmark::State &state) {
    RefFind(state, false);
}
BENCHMARK(BM_RefUnorderedMapByIdAmong20000);

void BM_RefUnorderedMapByNameAmong20000(benchmark::State &state) {
    RefFind(state, true);
}
BENCHMARK(BM_RefUnorderedMapByNameAmong20000);

// The layout of 10,000 frames from scratch: 100 anchored panels under the
// root, 33 anchored containers in each, and in each container two children
// placed by layout rules (one in the container, one beside it). Reported in
// microseconds a layout; beside it, the reference: one message to each of
// the same 10,000 frames through FrSendMsg (counter "sends" says how many
// such messages one layout costs). A run with nothing queued is timed on
// its own.
constexpr uint32_t kPanels = 100, kContainers = 33;

struct LaidOut : Frames {
    LaidOut() {
        FrUpdateScreenMetrics(1600, 1200);
        frames.push_back(1);
        for (uint32_t p = 0; p < kPanels; ++p) {
            const HFrame panel = Add(0, p, FrPoint{float(p % 10) * 160, float(p / 10) * 120}, FrSize{150, 110});
            for (uint32_t c = 0; c < kContainers; ++c) {
                const HFrame container = Add(panel, c, FrPoint{float(c % 3) * 50, float(c / 3) * 10}, FrSize{48, 9});
                Add(container, 1, FrPoint{0, 0}, FrSize{0, 0});
                Add(container, 2, FrPoint{0, 0}, FrSize{0, 0});
                CFrame *rec = FrLookup(container);
                FrLayoutAddRule(rec, 1, kFrRuleInContainer | kFrRuleLeft, FrPoint{20, 9}, FrPoint{0, 0}, -1);
                FrLayoutAddRule(rec, 2, kFrRuleRightOf, FrPoint{20, 9}, FrPoint{0, 0}, -1);
            }
        }
        FrLayoutRun();
    }
    HFrame Add(HFrame parent, uint32_t id, FrPoint pos, FrSize size) {
        const HFrame f = FrCreate(parent, 0, id, PassOn<0>, 0, nullptr);
        FrSetRectAnchored(f, &pos, &size, kFrAnchorLeft | kFrAnchorTop);
        frames.push_back(f);
        return f;
    }
    std::vector<HFrame> frames;
};

void BM_FrLayoutResetAllAndRun10000(benchmark::State &state) {
    LaidOut tree;
    for (auto _ : state) {
        FrLayoutResetAll();
        FrLayoutRun();
    }
    state.counters["frames"] = double(tree.frames.size());
}
BENCHMARK(BM_FrLayoutResetAllAndRun10000)->Unit(benchmark::kMicrosecond);

void BM_RefSendTo10000Frames(benchmark::State &state) {
    LaidOut tree;
    uintptr_t value = 0;
    for (auto _ : state) {
        for (HFrame f : tree.frames)
            value = FrSendMsg(f, kMsg, value, nullptr);
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_RefSendTo10000Frames)->Unit(benchmark::kMicrosecond);

void BM_FrLayoutRunEmptyQueue(benchmark::State &state) {
    LaidOut tree;
    for (auto _ : state)
        FrLayoutRun();
    benchmark::DoNotOptimize(FrLayoutQueue());
}
BENCHMARK(BM_FrLayoutRunEmptyQueue);

BENCHMARK_MAIN();
