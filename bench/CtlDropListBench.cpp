// Typed search in an open drop-down list of 1,000 decoded items, per key,
// beside a plain prefix scan of the same texts in a std::vector with the
// same case folding, side by side in one run. Each round types the first
// three letters of another item, so a key scans up to the item it finds;
// the drop list also reads each text through its own message and restarts
// its one-second timer.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "Base/files/File.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Str.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDropListInt.h"
#include "Engine/Frame/FrPriv.h"
#include "Text/TextApi.h"
#include "Text/textint.h"

namespace {

constexpr uint32_t kItems = 1000;
constexpr uint32_t kTyped = 3;
constexpr uint32_t kRounds = 256;

// Upper-case names of 4 to 10 letters from a few stems, so that prefixes
// are shared as in real lists.
std::vector<std::u16string> Names() {
    static const char16_t *kStems[] = {u"VE", u"VA", u"KO", u"STA", u"BRI", u"A", u"M"};
    std::mt19937 rng(71);
    std::vector<std::u16string> names;
    for (uint32_t i = 0; i < kItems; ++i) {
        std::u16string s = kStems[rng() % std::size(kStems)];
        for (uint32_t n = 2 + rng() % 6; n; --n)
            s += char16_t(u'A' + rng() % 26);
        names.push_back(s);
    }
    return names;
}

// The key ids typed per round: the first letters of random items.
std::vector<uint32_t> Keys(const std::vector<std::u16string> &names) {
    std::mt19937 rng(1215);
    std::vector<uint32_t> keys;
    for (uint32_t r = 0; r < kRounds; ++r) {
        const std::u16string &n = names[rng() % names.size()];
        for (uint32_t k = 0; k < kTyped; ++k)
            keys.push_back(n[k]);
    }
    return keys;
}

// Text files that never arrive: the benchmark hands the decoded texts in.
const TextFileIo kNeverIo = {
    [](FileName) -> HFile { return nullptr; },
    [](HFile) -> uint32_t { return 0; },
    [](HFile, uint32_t *) -> void * { return nullptr; },
    [](HFile, void *) {},
    [](HFile) {},
};

void BM_DropListTypedSearch(benchmark::State &state) {
    CPropContext *context = PropContextCreate(kPropInteractive);
    PropSetContext(context);
    TextSetFileIoForTest(&kNeverIo);
    TextSetFetchCallback([](uint32_t) {}, 1024);
    char16_t names3[3][3];
    FileName rowNames[3];
    for (uint32_t n = 0; n < 3; ++n) {
        FileIdToName(8100 + n, names3[n]);
        rowNames[n] = names3[n];
    }
    TextSetLanguageFiles(0, 3, rowNames);
    FrResetForTest();
    FrCreateRoot();
    FrUpdateScreenMetrics(1600, 1200);

    const std::vector<std::u16string> names = Names();
    const std::vector<uint32_t> keys = Keys(names);
    const HFrame drop = FrCreate(0, kCtlStyleFocusable, 0, CtlDropListProc, 0, nullptr);
    const std::u16string encoded = TextEncodeId(2050);
    for (const std::u16string &n : names) {
        const uint32_t slot = CtlDropListNextSlotForTest();
        CtlDropListAddItem(drop, encoded.c_str(), 0);
        const FrTextDecodedMsg decoded{slot, n.c_str()};
        FrSendInternal(&FrLookup(drop)->msg, kFrMsgTextDecoded, reinterpret_cast<uintptr_t>(&decoded), nullptr);
    }
    CtlMsg79(drop);  // open: typed search runs only then
    int64_t typed = 0;
    for (auto _ : state) {
        for (uint32_t at = 0; at < keys.size(); at += kTyped) {
            for (uint32_t k = 0; k < kTyped; ++k) {
                const FrKeyMsg key{keys[at + k], 0, 0};
                FrSendInternal(&FrLookup(drop)->msg, kFrMsgKeyDown, reinterpret_cast<uintptr_t>(&key), nullptr);
            }
            state.PauseTiming();
            FrTimerTick(1.0f);  // the search is forgotten before the next word
            state.ResumeTiming();
            typed += kTyped;
        }
    }
    benchmark::DoNotOptimize(CtlMsg76Get(drop));
    state.SetItemsProcessed(typed);
    state.counters["per_key"] =
        benchmark::Counter(double(typed), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    FrDestroy(drop);
    FrResetForTest();
    TextSetFileIoForTest(nullptr);
    PropSetContext(nullptr);
    PropContextDestroy(context);
}
BENCHMARK(BM_DropListTypedSearch)->Unit(benchmark::kMillisecond);

// The yardstick: the same words typed into a prefix scan of a vector.
void BM_VectorPrefixScan(benchmark::State &state) {
    const std::vector<std::u16string> names = Names();
    const std::vector<uint32_t> keys = Keys(names);
    int64_t typed = 0;
    int32_t selected = -1;
    for (auto _ : state) {
        for (uint32_t at = 0; at < keys.size(); at += kTyped) {
            char16_t search[kTyped + 1] = {};
            for (uint32_t k = 0; k < kTyped; ++k) {
                search[k] = char16_t(keys[at + k]);
                for (uint32_t i = 0; i < names.size(); ++i) {
                    if (StrCompareNoCaseW(names[i].c_str(), search, k + 1) == 0) {
                        selected = int32_t(i);
                        break;
                    }
                }
            }
            typed += kTyped;
        }
        benchmark::DoNotOptimize(selected);
    }
    state.SetItemsProcessed(typed);
    state.counters["per_key"] =
        benchmark::Counter(double(typed), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_VectorPrefixScan)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
