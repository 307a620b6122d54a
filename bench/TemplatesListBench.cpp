// The template list filled with a folder of 2,000 stored skill templates
// (the rows made, each named from the store and placed in order: folders,
// fitting templates, names with digit runs by value), beside a list of
// child frames given 2,000 selectable text rows and sorting them by
// CtlTextSelectableCompare, in one run. The templates are written once
// into a scratch user folder through the account client. Goal: within 2x.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "BenchClientScope.h"
#include "BenchRatio.h"
#include "BenchUiFrame.h"
#include "Client/Acct/AcctCliApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlSelect.h"
#include "Game/Templates/TemplatesApi.h"
#include "Text/TextApi.h"

namespace {

constexpr uint32_t kTemplates = 2000;

std::u16string g_folder;

std::u16string Name(uint32_t i) {
    // Scrambled, with digit runs, so that rows land all over the list.
    const uint32_t n = (i * 7919u) % 10007u;
    return u"Build " + std::u16string(1, char16_t(u'A' + n % 26)) + u" " +
           std::u16string(std::to_string(n).begin(), std::to_string(n).end());
}

struct Folder {
    Folder() {
        AcctCliModuleRegister();
        BenchPrefsAtDefaults();
        screen = new bench_ui::Screen(1024, 768);
        scope = new BenchClientScope(kPropInteractive);
        dir = std::filesystem::temp_directory_path() / ("vd_templates_bench_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        const std::string native = dir.string();
        g_folder.assign(native.begin(), native.end());
        for (char16_t &c : g_folder)
            if (c == u'/')
                c = u'\\';
        AcctCliTemplateGetStore()->host = {
            [](char16_t *out, uint32_t chars) {
                const size_t n = g_folder.size() < chars ? g_folder.size() : chars - 1;
                std::copy(g_folder.begin(), g_folder.begin() + long(n), out);
                out[n] = 0;
            },
            [](uint32_t code, uintptr_t data) { FrSendUiMsg(code, data, nullptr); }};
        AcctTemplate t{};
        t.primary = 3;
        for (uint32_t i = 0; i < kTemplates; ++i) {
            names.push_back(Name(i));
            texts.push_back(TextEncodeIdParams(8, {{7, names.back().c_str()}}));
            AcctCliTemplateSaveSkills(0, names.back().c_str(), &t, nullptr);
        }
        AcctCliTemplateClear(kAcctTemplateKindSkills);
        AcctCliTemplateLoadAll(kAcctTemplateKindSkills);
        list = FrCreate(0, 0, 40, TemplatesListProc, 0, nullptr);
        FrSendMsg(list, kTemplatesListMsgKind, kTemplateKindSkill, nullptr);
    }
    ~Folder() {
        FrDestroy(list);
        delete scope;
        delete screen;
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    bench_ui::Screen *screen = nullptr;
    BenchClientScope *scope = nullptr;
    std::filesystem::path dir;
    std::vector<std::u16string> names, texts;
    HFrame list = 0;
};

Folder &TheFolder() {
    static Folder folder;
    return folder;
}

// The scan's end refills the shown folder: every row made again in order.
void FillTemplateList(Folder &f) {
    FrSendMsg(f.list, UI_MSG_TEMPLATES_LOADED, kAcctTemplateKindSkills, nullptr);
}

// The rows carry their names as plain text (no text files here to decode
// an encoded one), then the list sorts them once.
void FillSelectableRows(Folder &f) {
    const HFrame list = FrCreate(0, 0, 41, CtlFrameListSelProc, 0, nullptr);
    for (uint32_t i = 0; i < kTemplates; ++i) {
        const HFrame row = CtlFrameListAddRow(list, 0, i + 1, CtlTextSelectableProc, 0);
        CtlMsg79Set(row, reinterpret_cast<uintptr_t>(f.names[i].c_str()));
    }
    CtlMsg84Set(list, reinterpret_cast<uintptr_t>(CtlTextSelectableCompare));
    FrDestroy(list);
}

void BM_TemplateList(benchmark::State &state) {
    Folder &f = TheFolder();
    for (auto _ : state)
        FillTemplateList(f);
    state.SetItemsProcessed(int64_t(state.iterations()) * kTemplates);
}
BENCHMARK(BM_TemplateList)->Unit(benchmark::kMillisecond);

void BM_SelectableRows(benchmark::State &state) {
    Folder &f = TheFolder();
    for (auto _ : state)
        FillSelectableRows(f);
    state.SetItemsProcessed(int64_t(state.iterations()) * kTemplates);
}
BENCHMARK(BM_SelectableRows)->Unit(benchmark::kMillisecond);

void BM_TemplateListOverSelectableRows(benchmark::State &state) {
    Folder &f = TheFolder();
    double ratio = 0;
    for (auto _ : state)
        ratio = bench_ratio::Interleaved([&] { FillTemplateList(f); }, [&] { FillSelectableRows(f); }, 5, 3);
    state.counters["ratio"] = ratio;
    state.counters["goal"] = 2.0;
}
BENCHMARK(BM_TemplateListOverSelectableRows)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
