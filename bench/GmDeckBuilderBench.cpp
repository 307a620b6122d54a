// The deck builder. Counter "ratio": the panel's time over its reference's,
// measured interleaved in the same run.
//
// HeroRefill: a hero's skill panel refilled from 1,000 unlocked skills of
// its professions (the account's unlocks replaced), the list grouped by
// attribute; beside the skill list's own add path for the same 1,000 items
// into the same kind of list. The difference is the panel's part: walking
// the unlock bits, the hero filter and the replacement rule.
#include <benchmark/benchmark.h>

#include <vector>

#include "BenchClientScope.h"
#include "BenchRatio.h"
#include "BenchUiFrame.h"
#include "Base/rtl/Random.h"
#include "Base/rtl/Time.h"
#include "Client/Acct/AcctCliApi.h"
#include "Client/Acct/AcctCliInt.h"
#include "Client/Char/ChCliApi.h"
#include "Client/Char/ChCliHero.h"
#include "Client/Char/ChCliInt.h"
#include "Client/It/ItCliApi.h"
#include "Client/Mission/MsnApi.h"
#include "Const/ConstApi.h"
#include "Const/ConstTestRows.h"
#include "Engine/Agent/AgApi.h"
#include "Engine/Frame/FrPriv.h"
#include "Game/Ctl/GmCtlApi.h"
#include "Game/Skills/GmSkillsApi.h"

namespace {

constexpr uint32_t kSkills = 1000, kFirstSkill = 1;
constexpr uint32_t kHeroAgent = 20, kHeroId = 5, kPrimary = 6, kSecondary = 7;
constexpr uint32_t kAttributes = 40;

void Modules() {
    BenchPrefsAtDefaults();
    RandomRegister();
    TimeRegister();
    AgModuleRegister();
    MsCliModuleRegister();
    ItCliModuleRegister();
    ChCliModuleRegister();
    AcctCliModuleRegister();
}

// 1,000 skills the hero may list, spread over 40 attributes, all unlocked.
std::vector<uint32_t> World() {
    std::vector<uint32_t> words(kConstSkillCount / 32 + 1, 0);
    for (uint32_t i = 0; i < kSkills; ++i) {
        const uint32_t id = kFirstSkill + i;
        SkillDef d{};
        d.id = id;
        d.profession = uint8_t(i % 3 == 0 ? 0 : i % 3 == 1 ? kPrimary : kSecondary);
        d.attribute = uint8_t(i % kAttributes);
        d.title = 48;
        d.variant = kConstSkillCount;
        d.nameId = 60000 + id;
        ConstSupplySkillForTest(id, d);
        words[id / 32] |= 1u << (id % 32);
    }
    const uint32_t values[7] = {20, 0, 0, 0, 0, 0, 0};
    HeroDataAdd(kHeroId, values, 0, nullptr, nullptr, nullptr);
    HeroActivate(kHeroId, kHeroAgent, 0, 0);
    ChCliProfessionSet(kHeroAgent, kPrimary, kSecondary, 0);
    return words;
}

void HeroRefill(benchmark::State &state) {
    Modules();
    bench_ui::Screen screen(1024, 768);
    const std::vector<uint32_t> unlocks = World();
    AcctCliSkillUnlockReplace(uint32_t(unlocks.size()), unlocks.data());
    const uint32_t sort[2] = {17, kGmSkSortAttribute};
    FrPostUi<UI_MSG_PREF_ENUM>(sort);
    PrefSetFlag(kGmDeckPrefListView, 1);

    const HFrame panel = FrCreate(0, 0, 700, GmDeckBuilderSkillPanel, 0, nullptr);
    const FrPoint at{0, 0};
    const FrSize size{600, 700};
    FrSetRect(panel, &at, &size);
    FrSendMsg(panel, kGmDeckMsgAgent, kHeroAgent, nullptr);
    const HFrame list = FrGetChild(panel, kGmDeckList);

    const HFrame reference = FrCreate(0, 0x1100, 701, GmCtlSkListProc, 0, nullptr);
    FrSetRect(reference, &at, &size);
    FrSendMsg(reference, kGmSkListMsgKind, kGmSkListKindDeckBuilder, nullptr);
    FrSendMsg(reference, kGmSkListMsgAgent, kHeroAgent, nullptr);
    std::vector<SkillListItem> items;
    for (uint32_t i = 0; i < kSkills; ++i)
        items.push_back({kFirstSkill + i, 0});

    double ratio = 0;
    for (auto _ : state) {
        ratio = bench_ratio::Interleaved(
            [&] { AcctCliSkillUnlockReplace(uint32_t(unlocks.size()), unlocks.data()); },
            [&] {
                FrSendMsg(reference, kGmSkListMsgClear, 0, nullptr);
                for (const SkillListItem &item : items)
                    FrSendMsg(reference, kGmSkListMsgAdd, UiWord<kGmSkListMsgAdd>(&item), nullptr);
            },
            3, 1);
    }
    uint32_t listed = 0;
    for (uint32_t i = 0; i < kSkills; ++i)
        listed += GmCtlSkListCount(list, kFirstSkill + i);
    state.counters["ratio"] = ratio;
    state.counters["rows"] = double(listed);
    FrDestroy(reference);
    FrDestroy(panel);
}
BENCHMARK(HeroRefill)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
