// A whole frame of the game view on map 900001 headless with the HUD the
// player looks at all the time: the skill bar's eight slots, the health and
// energy panels (bars filled from fixed records) and the chat panel whose
// log holds 512 rows, beside the same frame with the HUD hidden (reason 3,
// the player's HUD layout, on every child of the panel set), at 1024 x 768
// on the software device with one raster thread. The two take turns in
// rounds of frames after a few untimed ones; counters "hud_ms" and
// "bare_ms" are the times a frame, "ratio" the first over the second.
// Goal: within 1.25x.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "App/PrefApi.h"
#include "Avatar/AvatarApi.h"
#include "BenchGameWorld.h"
#include "BenchUiFrame.h"
#include "Base/files/File.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Random.h"
#include "Client/Char/ChCliApi.h"
#include "Client/Cinematic/CiCliApi.h"
#include "Client/Chat/CtFilterInt.h"
#include "Client/Comm/CommCliApi.h"
#include "Client/Mission/MsnApi.h"
#include "Client/Party/PyCliApi.h"
#include "Engine/Agent/AgApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Map/MapApi.h"
#include "Game/Chat/GmChatApi.h"
#include "Game/Hud/GmAgentStatusApi.h"
#include "Game/Hud/GmSkBarApi.h"
#include "Game/View/GmViewApi.h"
#include "Game/View/GmViewInt.h"
#include "Game/View/GvApi.h"
#include "Text/TextApi.h"
#include "Ui/UiApi.h"
#include "Ui/UiInt.h"

namespace {

constexpr uint32_t kW = 1024, kH = 768;
constexpr uint32_t kWarmFrames = 3, kTimedFrames = 8, kRounds = 3;
constexpr uint32_t kChatRows = 512;
constexpr uint32_t kHudReason = 3;
constexpr uint32_t kBarAgent = 1;

bench_game::World &TheWorld() {
    static bench_game::World world("gmhud");
    return world;
}

using bench_game::Frames;

// The panels' character: three quarters of its health, half its energy,
// both regenerating.
const GmAgentStatusServices kBars = {
    .isCharacter = [](uint32_t) { return 1u; },
    .health = [](uint32_t, GmStatusBarRecord *out) { *out = {0.75f, 480, 1.0f / 120, 1, 0}; },
    .energy = [](uint32_t, GmStatusBarRecord *out) { *out = {0.5f, 30, 1.0f / 120, 1, 0}; },
    .characterFlags = [](uint32_t) { return 0u; },
    .healthKind = nullptr,
    .target = [] { return 0u; },
    .agentValid = [](uint32_t) { return 1u; },
    .announceKeyHeld = nullptr,
    .coreActionProc = nullptr,
};

// The chat's word filter without a player's own list.
const CtFilterHost kNoUserFilter = {
    []() -> uint32_t { return 0; },
    [](char16_t *out, uint32_t) { out[0] = 0; },
    [](FileName, CArray<uint8_t> *, uint64_t *) -> uint32_t { return 0; },
};


void ShowHud(HFrame view, bool shown) {
    for (uint32_t id = 0; id < kGmViewMaskIds; ++id)
        GmViewSetHidden(view, id, shown ? 1 : 0, kHudReason);
}

// The chat log's rows: one line for each, on two channels.
void FillChat() {
    for (uint32_t i = 0; i < kChatRows; ++i) {
        const std::string n = std::to_string(i);
        std::u16string text = TextEncodeId(2050);
        text += char16_t(CONCAT_LITERAL);
        text += u"Mirel: line " + std::u16string(n.begin(), n.end()) + u" of the party's plans for the hunt";
        text += char16_t(TERM_INTERMEDIATE);
        const ChCliChatTextMsg m{3 + (i % 2) * 7, text.c_str()};
        FrPostUi<UI_MSG_CHAT_TEXT>(&m);
        if (i % 64 == 63) {
            TextPump(16);
            bench_ui::Frame(16);
            TextBufferReleaseAll();
        }
    }
}

void BM_HudFrame(benchmark::State &state) {
    const bench_game::Screen screen(state, TheWorld(), kW, kH);
    if (!screen)
        return;
    GmViewSetPanelProc(kGmHudChat, GmChatProc);
    GmViewSetPanelProc(kGmHudSkillBar, GmSkBarProc);
    GmViewSetPanelProc(kGmHudStatEnergy, GmAgentStatusProc);
    GmViewSetPanelProc(kGmHudStatHealth, GmAgentStatusProc);
    GmAgentStatusSetServices(&kBars);
    CtFilterSetHost(&kNoUserFilter);

    bench_game::GameView g;
    if (!g.Open()) {
        state.SkipWithError("map 900001 does not open");
        GmAgentStatusSetServices(nullptr);
        CtFilterSetHost(nullptr);
        return;
    }
    const HFrame view = g.view;
    for (uint32_t id : {kGmHudStatEnergy, kGmHudStatHealth})
        if (HFrame panel = FrGetChild(view, int32_t(id)))
            FrSendMsg(panel, 70, kBarAgent, nullptr);
    FillChat();
    const HFrame chat = FrGetChild(view, kGmHudChat);
    const bool complete = FrGetChild(FrGetChild(view, kGmHudSkillBar), 7) && FrGetChild(view, kGmHudStatHealth) &&
                          FrGetChild(view, kGmHudStatEnergy) &&
                          FrGetChild(FrGetChild(chat, kGmChatChildLog), int32_t(kChatRows - 1));

    double hud = 0.0, bare = 0.0;
    for (auto _ : state) {
        for (uint32_t round = 0; round < kRounds; ++round) {
            ShowHud(view, true);
            Frames(kWarmFrames);
            hud += Frames(kTimedFrames);
            ShowHud(view, false);
            Frames(kWarmFrames);
            bare += Frames(kTimedFrames);
        }
    }
    if (!complete)
        state.SkipWithError("the HUD lacks the skill bar's slots, a status panel or the chat log's 512 rows");
    const double frames = double(kTimedFrames) * kRounds * double(state.iterations());
    state.counters["hud_ms"] = hud / frames * 1000.0;
    state.counters["bare_ms"] = bare / frames * 1000.0;
    state.counters["ratio"] = bare > 0.0 ? hud / bare : 0.0;
    g.Close();
    GmAgentStatusSetServices(nullptr);
    CtFilterSetHost(nullptr);
}
BENCHMARK(BM_HudFrame)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
