// Text measuring side by side in one run: the frame system's FrTextMeasure
// of a 2,000-character paragraph wrapped at 300 units (the built-in font at
// the default line height), beside Dear ImGui's CalcTextSize of the same
// paragraph at the same wrap width with its own default font. Goal: within
// 2x. ImGui is a benchmark reference only; without it the frame system's
// figure still runs.
#include <benchmark/benchmark.h>

#include <string>

#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrPriv.h"

#if VD_HAVE_IMGUI
#include <imgui.h>
#endif

namespace {

constexpr float kWrap = 300.0f;
constexpr size_t kChars = 2000;

// Words of varied length with punctuation, cut to 2,000 characters.
std::string Paragraph() {
    static const char *const words[] = {"the", "vendral", "frame", "system", "lays", "out", "every",
                                        "visible", "text,", "of", "a", "tolvaric", "window;", "measuring",
                                        "lines", "and", "breaking", "them.", "Vd", "draws"};
    std::string text;
    for (size_t i = 0; text.size() < kChars; i = (i * 7 + 3) % 20)
        text += std::string(words[i]) + " ";
    text.resize(kChars);
    return text;
}

void BM_FrTextMeasure2000CharsWrappedAt300(benchmark::State &state) {
    FrResetForTest();
    FrCreateRoot();
    const HFrame frame = FrCreate(0, 0, 0, FrBaseProc, 0, nullptr);
    const std::string ascii = Paragraph();
    const std::u16string text(ascii.begin(), ascii.end());
    const float rect[4] = {0.0f, 0.0f, kWrap, 1.0e7f};
    FrSize size{};
    for (auto _ : state) {
        FrTextMeasure(&size, frame, text.c_str(), int32_t(text.size()), rect, 0, kFrStyleOwn, 0, nullptr);
        benchmark::DoNotOptimize(size);
    }
    state.counters["height"] = size.h;
    state.counters["width"] = size.w;
    FrDestroyRecord(FrRoot());
    FrResetForTest();
}
BENCHMARK(BM_FrTextMeasure2000CharsWrappedAt300);

#if VD_HAVE_IMGUI
void BM_RefImGuiCalcTextSize2000CharsWrappedAt300(benchmark::State &state) {
    ImGui::CreateContext();
    ImGuiIO &io = ImGui::GetIO();
    io.DisplaySize = ImVec2(1024, 768);
    io.DeltaTime = 1.0f / 60.0f;
    unsigned char *pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->AddFontDefault();
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    ImGui::NewFrame();
    const std::string text = Paragraph();
    ImVec2 size{};
    for (auto _ : state) {
        size = ImGui::CalcTextSize(text.c_str(), text.c_str() + text.size(), false, kWrap);
        benchmark::DoNotOptimize(size);
    }
    state.counters["height"] = size.y;
    state.counters["width"] = size.x;
    ImGui::EndFrame();
    ImGui::DestroyContext();
}
BENCHMARK(BM_RefImGuiCalcTextSize2000CharsWrappedAt300);
#endif

}  // namespace

BENCHMARK_MAIN();
