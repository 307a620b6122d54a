// The template store's scan of a kind.
//
// Reference and goal:
//   - BM_AcctTemplateScan against BM_AcctTemplateDirListing: a folder of
//     2,000 skill template files in 40 subfolders (two levels), scanned by
//     the store (Clear, then LoadAll: both walks, relative names, cleaning,
//     the folder and template tables), beside a plain recursive listing of
//     the same folder with std::filesystem. Reported: milliseconds a scan of
//     each; the ratio is what the store adds to the walk. BM_AcctTemplatePathFind,
//     the program's own listing the scan walks with, splits the ratio into
//     the walk's part (a file-information query per entry) and the store's.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "Base/os/Path.h"
#include "Base/rtl/Prop.h"
#include "Client/Acct/AcctCliApi.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kAcctBenchFiles = 2000;
constexpr uint32_t kAcctBenchFolders = 40;

const fs::path &BenchRoot() {
    static const fs::path root = [] {
        const fs::path r = fs::temp_directory_path() / "vd_acct_template_bench";
        fs::remove_all(r);
        const fs::path skills = r / "Templates" / "Skills";
        for (uint32_t i = 0; i < kAcctBenchFiles; ++i) {
            const uint32_t folder = i % kAcctBenchFolders;
            const fs::path dir = skills / ("Group" + std::to_string(folder / 8)) / ("Set" + std::to_string(folder));
            fs::create_directories(dir);
            std::ofstream(dir / ("Build " + std::to_string(i) + ".txt")) << "OQgEIAAAAAAAAAAA";
        }
        return r;
    }();
    return root;
}

std::u16string g_acctBenchFolder;

void BenchUserFolder(char16_t *out, uint32_t outChars) {
    const size_t n = std::min<size_t>(g_acctBenchFolder.size(), outChars - 1);
    std::copy(g_acctBenchFolder.begin(), g_acctBenchFolder.begin() + n, out);
    out[n] = 0;
}

void NoUi(uint32_t, uintptr_t) {}

void BM_AcctTemplateScan(benchmark::State &state) {
    const std::string native = BenchRoot().string();
    g_acctBenchFolder.clear();
    for (char c : native)
        g_acctBenchFolder.push_back(c == '/' ? u'\\' : char16_t(c));
    AcctCliModuleRegister();
    CPropContext *context = PropContextCreate(0);
    CPropContext *previous = PropGetContext();
    PropSetContext(context);
    AcctCliTemplateGetStore()->host = {BenchUserFolder, NoUi};
    uint32_t listed = 0;
    for (auto _ : state) {
        AcctCliTemplateClear(kAcctTemplateKindSkills);
        AcctCliTemplateLoadAll(kAcctTemplateKindSkills);
    }
    for (uint32_t id = 0; AcctCliTemplateNextInFolder(kAcctTemplateKindSkills, u"\\Build ", &id);)
        ++listed;
    state.counters["templates"] = listed;
    PropSetContext(previous);
    PropContextDestroy(context);
}
BENCHMARK(BM_AcctTemplateScan)->Unit(benchmark::kMillisecond);

// The program's own recursive listing of the same folder (what the scan
// walks with), to tell the walk's cost from the store's.
void BM_AcctTemplatePathFind(benchmark::State &state) {
    std::u16string pattern;
    for (char c : (BenchRoot() / "Templates" / "Skills" / "*").string())
        pattern.push_back(c == '/' ? u'\\' : char16_t(c));
    uint32_t entries = 0;
    for (auto _ : state) {
        CArray<PathFindEntry> found;
        PathFindFiles(&found, pattern.c_str(), kPathFindFiles | kPathFindDirs | kPathFindRecurse);
        entries = found.count;
        benchmark::DoNotOptimize(found.data);
    }
    state.counters["entries"] = entries;
}
BENCHMARK(BM_AcctTemplatePathFind)->Unit(benchmark::kMillisecond);

void BM_AcctTemplateDirListing(benchmark::State &state) {
    const fs::path skills = BenchRoot() / "Templates" / "Skills";
    uint64_t entries = 0;
    for (auto _ : state) {
        entries = 0;
        for (const fs::directory_entry &e : fs::recursive_directory_iterator(skills))
            entries += e.path().native().size() != 0;
        benchmark::DoNotOptimize(entries);
    }
    state.counters["entries"] = double(entries);
}
BENCHMARK(BM_AcctTemplateDirListing)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
