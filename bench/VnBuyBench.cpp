// A merchant's buy page of 200 goods, from the page-open record to the
// laid-out list: the vendor window made, the page added with its rows (each
// a goods entry reading its item's texts and price), laid out and its
// content built, then destroyed; beside it, measured in the same run, 200
// selectable text rows (CtlTextSelectableProc) made in a selecting frame
// list, laid out and built. On the software device with pixel work
// switched off. Goal: within 3x (counter "ratio": the page's time over the
// rows', the best of interleaved rounds).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <string>
#include <vector>

#include "BenchRatio.h"
#include "BenchUiFrame.h"
#include "Client/Char/ChCliApi.h"
#include "Client/It/ItCliInt.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlSelect.h"
#include "Text/TextApi.h"
#include "Vendor/VendorApi.h"
#include "VnBench.h"

namespace {

constexpr uint32_t kWidth = 1024, kHeight = 768;
constexpr uint32_t kGoods = 200;
constexpr uint32_t kFirstItem = 100;

using vn_bench::Place;
using vn_bench::Settle;

void BuyPage(const ChCliDialogValueListStep &record) {
    const HFrame window = FrCreate(0, 0, 72, UiCtlInstance<VnFrame>::Proc, 0, nullptr);
    Place(window, 20);
    FrSendMsg(window, kVnMsgAddPage, UiWord<kVnMsgAddPage>(&record.head), nullptr);
    Settle();
    FrDestroy(window);
}

using vn_bench::Rows;

double Ratio(auto product, auto reference) {
    return bench_ratio::Interleaved(product, reference, 9, 4);
}

void BM_VnBuyPage(benchmark::State &state) {
    ItCliModuleRegister();
    ChCliModuleRegister();
    bench_ui::Screen screen(kWidth, kHeight);
    ItCliInvCreate(10, 0);
    ItCliInvGoldAdd(10, 0, 100000);
    std::vector<uint32_t> goods;
    std::vector<std::u16string> texts;
    for (uint32_t i = 0; i < kGoods; ++i) {
        const uint32_t id = kFirstItem + i;
        uint32_t existed = 0;
        ItCliItem *item = ItCliItemCreate({id, 100 + id, 0, 0, 0, 0, 0, i % 2 ? 0x80000u : 0u, 10 + i}, nullptr,
                                          &existed);
        if (item)
            ItCliItemSetDetails(item, 0, 1, TextEncodeId(70000 + id), nullptr, 0);
        goods.push_back(id);
        const std::string ascii = "good " + std::to_string(id);
        texts.emplace_back(ascii.begin(), ascii.end());
    }
    const ChCliDialogValueListStep record{{kVnPageBuy, 0x99, 0, 1, sizeof(ChCliDialogValueListStep)},
                                          std::bit_cast<uint32_t>(1.5f), kGoods, goods.data()};
    for (auto _ : state)
        BuyPage(record);
    state.counters["ratio"] = Ratio([&] { BuyPage(record); }, [&] { Rows(texts); });
    state.counters["goods"] = kGoods;
}
BENCHMARK(BM_VnBuyPage)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
