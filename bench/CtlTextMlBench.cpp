// Laying out 100 KB of marked-up item texts side by side in one run: the
// markup text control's measure pass (the markup walk with a frame text
// measure per run) over each item's decoded text, beside FrTextMeasure of
// the same texts with their tags stripped. Both report characters per
// second; their ratio is what the tags themselves cost. Reported, no goal.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Engine/Controls/CtlApi.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrPriv.h"

namespace {

constexpr size_t kTotalChars = 100000;
constexpr float kWidth = 300.0f;

// Item descriptions as the game writes them: a coloured name, stat lines,
// bold requirements, an inscription, a link, a list of bonuses.
std::vector<std::u16string> MarkedUpItems() {
    static const char *const kNames[] = {"Sword of the North", "Vendral Longbow", "Tolvaric Ward Shield",
                                         "Staff of Embers", "Cloak of Quiet Steps"};
    static const char *const kColours[] = {"@ItemRare", "@ItemUnique", "@ItemUncommon", "@ItemCommon", "#32F00d"};
    std::vector<std::u16string> items;
    size_t total = 0;
    for (uint32_t i = 0; total < kTotalChars; ++i) {
        std::string t = std::string("<c=") + kColours[i % 5] + "><font=$Header>" + kNames[i % 5] + "</font></c><br>";
        t += "<c=@ItemBasic>Damage: " + std::to_string(10 + i % 13) + "-" + std::to_string(20 + i % 17) +
             " (requires " + std::to_string(5 + i % 9) + " Strength)</c><br>";
        t += "<b>Value: " + std::to_string(100 * (i % 50 + 1)) + " gold</b><p>";
        t += "<c=@ItemEnhance>Inscription: \"Strength and honour, " + std::to_string(i) + " times over\"</c><br>";
        t += "<li>Armor +" + std::to_string(i % 7 + 1) + " while attacking</li><li>Health +" +
             std::to_string(30 + i % 31) + "</li><li><u>Energy</u> +" + std::to_string(i % 5 + 1) + "</li>";
        t += "<c=@ItemCustom>Customised for this hero. <a=" + std::to_string(i % 40) +
             " color=#3080FF>Compare with equipped</a></c><br><c=@ItemSell>Sells for " +
             std::to_string(10 * (i % 30 + 1)) + " gold</c>";
        total += t.size();
        items.emplace_back(t.begin(), t.end());
    }
    return items;
}

std::u16string Stripped(const std::u16string &text) {
    std::u16string out;
    bool inTag = false;
    for (char16_t c : text) {
        if (c == u'<')
            inTag = true;
        else if (c == u'>')
            inTag = false;
        else if (!inTag)
            out += c;
    }
    return out;
}

void SetUpFrames() {
    FrResetForTest();
    FrCreateRoot();
    const uint32_t white = 0xFFFFFFFF;
    FrTextStyleDefine(0, 0, 0, &white, u"Body");
    FrTextStyleDefine(2, 3, 0, &white, u"Header");
}

void TearDownFrames() {
    FrDestroyRecord(FrRoot());
    FrResetForTest();
}

size_t Chars(const std::vector<std::u16string> &texts) {
    size_t n = 0;
    for (const std::u16string &t : texts)
        n += t.size();
    return n;
}

void BM_MarkupMeasurePass100KB(benchmark::State &state) {
    SetUpFrames();
    const std::vector<std::u16string> items = MarkedUpItems();
    std::vector<HFrame> frames;
    for (const std::u16string &item : items) {
        const HFrame f = FrCreate(0, 0, 0, CtlTextMlProc, 0, nullptr);
        const FrTextDecodedMsg decoded{0, item.c_str()};
        FrSendInternal(&FrLookup(f)->msg, kFrMsgTextDecoded, reinterpret_cast<uintptr_t>(&decoded), nullptr);
        frames.push_back(f);
    }
    const FrSize available{kWidth, 0};
    FrSize size{};
    for (auto _ : state) {
        for (HFrame f : frames) {
            FrMeasure(&size, f, &available);
            benchmark::DoNotOptimize(size);
        }
    }
    state.counters["chars_per_s"] =
        benchmark::Counter(double(Chars(items)) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["items"] = double(items.size());
    state.counters["last_height"] = size.h;
    TearDownFrames();
}
BENCHMARK(BM_MarkupMeasurePass100KB)->Unit(benchmark::kMillisecond);

void BM_RefStrippedFrTextMeasure100KB(benchmark::State &state) {
    SetUpFrames();
    const HFrame frame = FrCreate(0, 0, 0, FrBaseProc, 0, nullptr);
    std::vector<std::u16string> texts;
    const std::vector<std::u16string> items = MarkedUpItems();
    for (const std::u16string &item : items)
        texts.push_back(Stripped(item));
    const float rect[4] = {0.0f, 0.0f, kWidth, 1.0e5f};
    FrSize size{};
    for (auto _ : state) {
        for (const std::u16string &t : texts) {
            FrTextMeasure(&size, frame, t.c_str(), int32_t(t.size()), rect, 0, kFrStyleOwn, 0, nullptr);
            benchmark::DoNotOptimize(size);
        }
    }
    state.counters["last_height"] = size.h;
    // Counted over the marked-up texts, so both rates count the same input.
    state.counters["chars_per_s"] =
        benchmark::Counter(double(Chars(items)) * double(state.iterations()), benchmark::Counter::kIsRate);
    TearDownFrames();
}
BENCHMARK(BM_RefStrippedFrTextMeasure100KB)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
