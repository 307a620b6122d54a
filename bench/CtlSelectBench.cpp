// The numeric text order over 100,000 random pairs beside glibc's
// strverscmp on UTF-8 copies of the same pairs, and sorting 5,000 rows of a
// list of child frames by their selectable texts beside std::stable_sort of
// the same texts with the same comparison, side by side in one run. The
// rows move as frames, so the sort pays the frame system's sibling moves
// and reads each text through a message.
#include <benchmark/benchmark.h>

#include <string.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "Base/rtl/Str.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlSelect.h"
#include "Engine/Frame/FrPriv.h"

namespace {

constexpr uint32_t kPairs = 100000;
constexpr uint32_t kRows = 5000;

// Names as lists show them: letters, then a number, sometimes more.
std::u16string RandomName(std::mt19937 &rng) {
    static const char16_t *kStems[] = {u"item", u"Item", u"row", u"sword", u"shield", u"a", u"b"};
    std::u16string s = kStems[rng() % std::size(kStems)];
    s += std::u16string(1, char16_t(u'0' + rng() % 10));
    for (uint32_t n = rng() % 4; n; --n)
        s += char16_t(u'0' + rng() % 10);
    if (rng() % 3 == 0) {
        s += u" x";
        s += char16_t(u'0' + rng() % 10);
    }
    return s;
}

std::string Utf8(const std::u16string &s) {
    return std::string(s.begin(), s.end());  // the names are ASCII
}

struct Pairs {
    Pairs() {
        std::mt19937 rng(20261215);
        for (uint32_t i = 0; i < kPairs; ++i) {
            wide.push_back({RandomName(rng), RandomName(rng)});
            narrow.push_back({Utf8(wide.back().first), Utf8(wide.back().second)});
        }
    }
    std::vector<std::pair<std::u16string, std::u16string>> wide;
    std::vector<std::pair<std::string, std::string>> narrow;
};

const Pairs &ThePairs() {
    static const Pairs pairs;
    return pairs;
}

void BM_StrCompareNumeric(benchmark::State &state) {
    const Pairs &p = ThePairs();
    for (auto _ : state) {
        int sum = 0;
        for (const auto &[a, b] : p.wide)
            sum += StrCompareNumeric(a.c_str(), b.c_str());
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kPairs);
}
BENCHMARK(BM_StrCompareNumeric)->Unit(benchmark::kMillisecond);

void BM_Strverscmp(benchmark::State &state) {
    const Pairs &p = ThePairs();
    for (auto _ : state) {
        int sum = 0;
        for (const auto &[a, b] : p.narrow)
            sum += strverscmp(a.c_str(), b.c_str()) < 0 ? -1 : 1;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kPairs);
}
BENCHMARK(BM_Strverscmp)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------
// Sorting rows
// ---------------------------------------------------------------------------
std::vector<std::u16string> RowNames() {
    std::mt19937 rng(7);
    std::vector<std::u16string> names;
    for (uint32_t i = 0; i < kRows; ++i)
        names.push_back(RandomName(rng));
    return names;
}

void BM_FrameListSort(benchmark::State &state) {
    FrResetForTest();
    FrCreateRoot();
    FrUpdateScreenMetrics(1600, 1200);
    const std::vector<std::u16string> names = RowNames();
    const HFrame list = FrCreate(0, 0, 0, CtlFrameListProc, 0, nullptr);
    std::vector<HFrame> rows;
    for (uint32_t i = 0; i < kRows; ++i) {
        rows.push_back(CtlFrameListAddRow(list, 0, i + 1, CtlTextSelectableProc, 0));
        CtlMsg79Set(rows.back(), reinterpret_cast<uintptr_t>(names[i].c_str()));
    }
    for (auto _ : state) {
        state.PauseTiming();
        CtlMsg84Set(list, 0);
        for (HFrame r : rows)
            FrSetSiblingPos(r, 1, 0);  // back to the order of creation
        state.ResumeTiming();
        CtlMsg84Set(list, reinterpret_cast<uintptr_t>(CtlTextSelectableCompare));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kRows);
    FrDestroy(list);
    FrResetForTest();
}
BENCHMARK(BM_FrameListSort)->Unit(benchmark::kMillisecond);

void BM_StableSortTexts(benchmark::State &state) {
    const std::vector<std::u16string> names = RowNames();
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<std::u16string> texts = names;
        state.ResumeTiming();
        std::stable_sort(texts.begin(), texts.end(), [](const std::u16string &a, const std::u16string &b) {
            return StrCompareNumeric(a.c_str(), b.c_str()) < 0;
        });
        benchmark::DoNotOptimize(texts.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kRows);
}
BENCHMARK(BM_StableSortTexts)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
