// The chat text filter on a 122-character line (the HUD's chat line) beside
// a plain loop of one table look-up per character over the same line.
// Goal: within 2x of the plain loop. Counter "ratio" on the filter's row: its
// time over the plain loop's, from the same run.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <string>

#include "Base/rtl/Char.h"
#include "Text/GmNameApi.h"

namespace {

constexpr uint32_t kCapacity = 122;

// A chat line of mixed scripts with the runs chat has: words, spaces,
// repeated letters, a few Hangul syllables and ideographs.
std::u16string Line() {
    std::u16string line;
    const std::u16string parts[] = {u"hello there ", u"\uac00\ub098\ub2e4 ", u"\u4e00\u4e01 ", u"!!!! ",
                                    u"anyone up for a run to the keep? ", u"\u00e9t\u00e9 ", u"wooooo "};
    for (uint32_t i = 0; line.size() < kCapacity - 1; ++i)
        line += parts[i % std::size(parts)];
    line.resize(kCapacity - 1);
    return line;
}

// One byte per code unit: is it allowed in region 1. Built once from the
// same range and class queries, so the loop is the bare table walk.
struct PlainTable {
    std::array<uint8_t, 0x10000> allowed{};
    PlainTable() {
        for (uint32_t c = 0; c < 0x10000; ++c) {
            char16_t in[2] = {char16_t(c), 0}, out[2];
            uint32_t flags = 0;
            allowed[c] = c != 0 && GmChatTextFilter(out, in, 2, 1, 0, &flags) == 0;
        }
    }
};
const PlainTable &Table() {
    static const PlainTable t;
    return t;
}

double g_plainNs = 0;

void BM_PlainLookUp(benchmark::State &state) {
    const std::u16string line = Line();
    const PlainTable &t = Table();
    char16_t out[kCapacity];
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        uint32_t flags = 0;
        uint32_t i = 0;
        for (; line[i]; ++i) {
            const bool ok = t.allowed[line[i]];
            out[i] = ok ? line[i] : u'#';
            flags |= ok ? 0 : 8;
        }
        out[i] = 0;
        benchmark::DoNotOptimize(out);
        benchmark::DoNotOptimize(flags);
    }
    g_plainNs = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() /
                double(state.iterations());
}
BENCHMARK(BM_PlainLookUp);

void BM_GmChatTextFilter(benchmark::State &state) {
    const std::u16string line = Line();
    char16_t out[kCapacity];
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        uint32_t flags = 0;
        benchmark::DoNotOptimize(GmChatTextFilter(out, line.c_str(), kCapacity, 1, 0, &flags));
        benchmark::DoNotOptimize(out);
    }
    const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() /
                      double(state.iterations());
    if (g_plainNs > 0)
        state.counters["ratio"] = ns / g_plainNs;
}
BENCHMARK(BM_GmChatTextFilter);

}  // namespace

BENCHMARK_MAIN();
