// The item name builder over many items.
//
// Reference and goal:
//   - BM_ItemNameBuild against BM_ItemNameEncodeReference: 10,000 items,
//     each with a base name, a quantity, flags and five code words drawn
//     from the common kinds (value lines, clauses, a requirement, a signed
//     bonus, a class line) in one or two groups; every iteration builds the
//     next item's full name, short name and description with colour markup.
//     The reference encodes, for the same item, one text with arguments per
//     code word plus the two names through the text system's own encoder,
//     with no reading of the words. Reported: microseconds an item of each;
//     the ratio is what reading the words, the clauses, the colours and the
//     sections add to the bare encoding of as many texts.
#include <benchmark/benchmark.h>

#include <vector>

#include "Base/rtl/Prop.h"
#include "Client/It/ItCliApi.h"
#include "Text/TextApi.h"

namespace {

constexpr uint32_t kBenchItems = 10000;
constexpr uint32_t kBenchWords = 5;

struct BenchItem {
    uint32_t type, quantity, flags;
    uint32_t codes[kBenchWords];
};

uint32_t BenchWord(uint32_t code, uint32_t a, uint32_t b, uint32_t end) {
    return (code << 20) | (a << 8) | b | (end ? 1u << 19 : 0);
}

std::vector<BenchItem> MakeItems() {
    std::vector<BenchItem> items(kBenchItems);
    uint32_t seed = 0x2545f491u;
    auto next = [&](uint32_t bound) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % bound;
    };
    static constexpr uint32_t kFlags[] = {0, 0x10, 0x20000, 0x400000, 0x10000010};
    for (BenchItem &item : items) {
        item.type = next(30);
        item.quantity = 1 + next(3);
        item.flags = kFlags[next(5)];
        item.codes[0] = BenchWord(633, next(45), 1 + next(12), 0);
        item.codes[1] = next(2) ? BenchWord(3, 0, 0, 0) : BenchWord(1, next(51), next(16), 0);
        item.codes[2] = BenchWord(528 + next(4), next(20), 1 + next(20), 1);
        item.codes[3] = next(2) ? BenchWord(641, next(1024), 0, 0) : BenchWord(587, next(14), 0, 0);
        item.codes[4] = next(2) ? BenchWord(584, 9 + next(4), next(13), 1) : BenchWord(580, next(20), 0, 1);
    }
    return items;
}

class BenchTextContext {
public:
    BenchTextContext() {
        ItCliModuleRegister();
        m_previous = PropGetContext();
        m_context = PropContextCreate(0);
        PropSetContext(m_context);
        baseName = TextEncodeId(9001);
        std::vector<char16_t> copy;
        for (const char16_t *at = baseName;; ++at) {
            copy.push_back(*at);
            if (*at == TERM_FINAL)
                break;
        }
        m_name = copy;
        baseName = m_name.data();
        TextBufferReleaseAll();
    }
    ~BenchTextContext() {
        PropSetContext(m_previous);
        PropContextDestroy(m_context);
    }
    BenchTextContext(const BenchTextContext &) = delete;
    BenchTextContext &operator=(const BenchTextContext &) = delete;
    const char16_t *baseName;

private:
    std::vector<char16_t> m_name;
    CPropContext *m_previous = nullptr;
    CPropContext *m_context = nullptr;
};

// Runs one item of the list (in turn) an iteration, then gives back the
// text buffers it took.
template <typename PerItem>
void RunOverItems(benchmark::State &state, PerItem perItem) {
    BenchTextContext context;
    const std::vector<BenchItem> items = MakeItems();
    uint32_t i = 0;
    for (auto _ : state) {
        perItem(context.baseName, items[i]);
        i = i + 1 == kBenchItems ? 0 : i + 1;
        TextBufferReleaseAll();
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void BM_ItemNameBuild(benchmark::State &state) {
    RunOverItems(state, [](const char16_t *baseName, const BenchItem &item) {
        const char16_t *full = nullptr, *shortName = nullptr, *description = nullptr;
        ItemNameBuild(baseName, item.quantity, item.type, 0, 0x1, item.flags, 0, 0, kBenchWords, item.codes, &full,
                      &shortName, &description);
        benchmark::DoNotOptimize(full);
        benchmark::DoNotOptimize(description);
    });
}
BENCHMARK(BM_ItemNameBuild)->Unit(benchmark::kMicrosecond);

void BM_ItemNameEncodeReference(benchmark::State &state) {
    RunOverItems(state, [](const char16_t *baseName, const BenchItem &item) {
        const char16_t *full = TextEncodeIdParams(2357, {{1, item.quantity}, {10, baseName}});
        const char16_t *shortName = TextEncodeIdParams(2365, {{10, baseName}});
        for (uint32_t w = 0; w < kBenchWords; ++w)
            benchmark::DoNotOptimize(TextEncodeIdParams(2436, {{10, shortName}, {1, item.codes[w] & 0xff}}));
        benchmark::DoNotOptimize(full);
    });
}
BENCHMARK(BM_ItemNameEncodeReference)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
