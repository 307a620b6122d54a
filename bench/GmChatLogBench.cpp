// The chat log taking 2,000 chat lines of about 100 characters with two
// template links each (decoded, rewritten into safe markup with the links,
// word-filtered, rows reused past 512), beside the same decoded texts
// appended to a list of static text rows (reused the same way), on the
// software device with the frames run as the game runs them. Reported in
// lines a second; counter "ratio" is the log's time over the static rows'.
// Goal: within 2x.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "App/PrefApi.h"
#include "App/PrefPriv.h"
#include "BenchUiFrame.h"
#include "Client/Acct/AcctTemplate.h"
#include "Client/Char/ChCliChat.h"
#include "Client/Chat/CtFilterInt.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Game/Chat/GmChatApi.h"
#include "Text/TextApi.h"

namespace {

constexpr uint32_t kLines = 2000;
constexpr uint32_t kRows = 512;
constexpr uint32_t kFramesEvery = 50;  // lines between two frames
constexpr uint32_t kRowTextFlags = 24;

using bench_ui::Screen;

const CtFilterHost kNoUserFilter = {
    []() -> uint32_t { return 0; },
    [](char16_t *out, uint32_t) { out[0] = 0; },
    [](FileName, CArray<uint8_t> *, uint64_t *) -> uint32_t { return 0; },
};
const PrefSaveHooks kSaveHooks = {[] { return 0u; }, [](uint32_t, float) {}, [](uint32_t) {}};

std::u16string Encoded(const std::u16string &text) {
    std::u16string words(TextEncodeId(2050));
    return words + char16_t(CONCAT_LITERAL) + text + char16_t(TERM_INTERMEDIATE);
}

// The lines as a player writes them: a sender, then text with a skill
// template and an equipment template in brackets.
struct Lines {
    std::vector<std::u16string> encoded, plain;
};
Lines MakeLines() {
    AcctTemplate skills{};
    skills.primary = 3;
    char16_t skillCode[kAcctTemplateCodeChars];
    AcctTemplateSkillToText(&skills, skillCode);
    AcctEquipmentTemplate gear{};
    char16_t gearCode[kAcctTemplateCodeChars];
    AcctTemplateEquipmentToText(&gear, gearCode);
    Lines lines;
    for (uint32_t i = 0; i < kLines; ++i) {
        const std::string n = std::to_string(i);
        std::u16string text = u"Hero " + std::u16string(n.begin(), n.end()) + u": <quote>try my build [Fire " +
                              u"Mage;" + skillCode + u"] with this gear [Robes;" + gearCode +
                              u"] and tell me what you think of it";
        while (text.size() < 100)
            text += u'.';
        lines.plain.push_back(text);
        lines.encoded.push_back(Encoded(text));
    }
    return lines;
}

// The static rows, newest last, stacked from the bottom up as the log
// stacks its rows.
std::vector<HFrame> *g_stack = nullptr;
uintptr_t StackProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgArranged && g_stack) {
        const FrArrangedMsg *a = UiArg<kFrMsgArranged>(value);
        float y = 0;
        for (auto it = g_stack->rbegin(); it != g_stack->rend(); ++it) {
            FrSize size{};
            const FrSize available{a->clientWidth, 0};
            FrMeasure(&size, *it, &available);
            const FrPoint at{0, y};
            const FrSize place{a->clientWidth, size.h};
            FrSetRect(*it, &at, &place);
            y += size.h;
        }
    }
    return FrDefProc(msg, value, out);
}

// The seconds an iteration's lines took.
double Run(benchmark::State &state, bool log) {
    PrefResetForTest();
    PrefSetSaveHooksForTest(&kSaveHooks);
    PrefLoad();
    CtFilterSetHost(&kNoUserFilter);
    double seconds = 0;
    {
        Screen screen(1024, 768);
        const Lines lines = MakeLines();
        const HFrame parent = FrCreate(0, 0, 1, FrDefProc, 0, nullptr);
        const FrPoint at{0, 0};
        const FrSize size{600, 400};
        FrSetRect(parent, &at, &size);
        for (auto _ : state) {
            const HFrame list = log ? FrCreate(parent, 0, kGmChatChildLog, GmChatLog, 0, nullptr)
                                    : FrCreate(parent, 0, kGmChatChildLog, StackProc, 0, nullptr);
            FrSetRect(list, &at, &size);
            std::vector<HFrame> rows;
            g_stack = &rows;
            const auto start = std::chrono::steady_clock::now();
            for (uint32_t i = 0; i < kLines; ++i) {
                if (log) {
                    const ChCliChatTextMsg m{3 + (i % 2) * 6, lines.encoded[i].c_str()};
                    FrPostUi<UI_MSG_CHAT_TEXT>(&m);
                } else {
                    HFrame row = 0;
                    if (rows.size() < kRows) {
                        row = FrCreate(list, 0, uint32_t(rows.size()), CtlTextProc, 0, nullptr);
                        FrSendMsg(row, 75, kRowTextFlags, nullptr);  // the log rows' look
                        rows.push_back(row);
                    } else {
                        // The oldest row takes the line and moves to the end.
                        row = rows.front();
                        rows.erase(rows.begin());
                        rows.push_back(row);
                    }
                    CtlTextSetPlainText(row, lines.plain[i].c_str());
                    FrInvalidateLayout(list);
                }
                if ((i + 1) % kFramesEvery == 0) {
                    TextPump(16);
                    bench_ui::Frame(16);
                    TextBufferReleaseAll();
                }
            }
            for (int f = 0; f < 4; ++f) {
                TextPump(16);
                bench_ui::Frame(16);
                TextBufferReleaseAll();
            }
            seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            g_stack = nullptr;
            if (log) {
                // Line n went to row n % 512: the last line's row shows it
                // rewritten with its two links.
                CArray<char16_t> text;
                CtlTextMlGetText(FrGetChild(FrGetChild(list, int32_t((kLines - 1) % kRows)), 0), &text);
                const std::u16string shown(text.count ? text.data : u"");
                if (shown.find(u"<a=2 ") == std::u16string::npos || shown.find(u"<a=3 ") == std::u16string::npos)
                    state.SkipWithError("the log's rows were not rewritten with their links");
            }
            FrDestroy(list);
            bench_ui::Frame(16);
        }
        state.counters["lines/s"] = benchmark::Counter(double(kLines) * double(state.iterations()) / seconds);
        FrDestroy(parent);
    }
    CtFilterSetHost(nullptr);
    PrefResetForTest();
    return seconds / double(state.iterations());
}

double g_staticSeconds = 0, g_logSeconds = 0;

void BM_StaticTextRows2000Lines(benchmark::State &state) {
    g_staticSeconds = Run(state, false);
}

void BM_ChatLog2000Lines(benchmark::State &state) {
    g_logSeconds = Run(state, true);
    if (g_staticSeconds > 0)
        state.counters["ratio"] = g_logSeconds / g_staticSeconds;
}

BENCHMARK(BM_StaticTextRows2000Lines)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ChatLog2000Lines)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
