// Sound-script runs: instructions per microsecond of the interpreter over a
// loop of stack arithmetic and over a loop that fills a request and starts a
// sound (sound off: each play makes an empty handle). A run without a wait
// executes 499 instructions; the context then starts again.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Base/files/File.h"
#include "Base/files/Riff.h"
#include "Engine/Sound/SndApi.h"
#include "Engine/Sound/SndInt.h"
#include "Engine/Sound/SndPriv.h"

namespace {

constexpr uint32_t kInstructionsPerRun = 499;

void Put32(std::vector<uint8_t> *out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out->push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A script file: one string, "s0", and the code.
std::vector<uint8_t> ScriptFile(const std::vector<uint8_t> &code) {
    std::vector<uint8_t> file = {'f', 'f', 'v', 'r', 8};
    const uint8_t strings[] = {'s', 0, '0', 0, 0, 0};
    Put32(&file, 1);
    Put32(&file, sizeof strings);
    file.insert(file.end(), strings, strings + sizeof strings);
    Put32(&file, 2);
    Put32(&file, static_cast<uint32_t>(code.size()));
    file.insert(file.end(), code.begin(), code.end());
    return file;
}

void Push(std::vector<uint8_t> *code, int32_t v) {
    code->push_back(2);
    Put32(code, static_cast<uint32_t>(v));
}

void RunLoop(benchmark::State &state, const std::vector<uint8_t> &code) {
    SndResetForTest();
    const std::vector<uint8_t> file = ScriptFile(code);
    HRiff riff = RiffOpen(kRiffInPlace, static_cast<uint32_t>(file.size()), file.data());
    char16_t name[3];
    FileIdToName(1, name);
    HSndScriptCode script = SndScriptCodeLoad(name, riff);
    HandleClose(HandleOf(riff));
    HSndScriptContext context = SndScriptContextCreate(script, Vec3{0, 0, 0}, 0.0f, 0);
    for (auto _ : state) {
        benchmark::DoNotOptimize(SndScriptRun(context));
        SndScriptRestart(context);
    }
    // Shown per second: "350M/s" is 350 instructions per microsecond.
    state.counters["instructions"] =
        benchmark::Counter(double(state.iterations()) * kInstructionsPerRun, benchmark::Counter::kIsRate);
    HandleClose(HandleOf(context));
    HandleClose(HandleOf(script));
    SndResetForTest();
}

// top: pushr 0; push 1; add; setr 0; drop; jmp top
void BM_SndScriptArithmeticLoop(benchmark::State &state) {
    std::vector<uint8_t> code = {0, 0};
    Push(&code, 1);
    code.insert(code.end(), {4, 1, 0, 3, 9, 0, 0});
    RunLoop(state, code);
}
BENCHMARK(BM_SndScriptArithmeticLoop);

// top: push 40; pan; push 50; volume; push 1; place; push 0; play; jmp top
void BM_SndScriptPlayLoop(benchmark::State &state) {
    std::vector<uint8_t> code;
    Push(&code, 40);
    code.push_back(14);
    Push(&code, 50);
    code.push_back(15);
    Push(&code, 1);
    code.push_back(17);
    Push(&code, 0);
    code.insert(code.end(), {13, 9, 0, 0});
    RunLoop(state, code);
}
BENCHMARK(BM_SndScriptPlayLoop);

}  // namespace

BENCHMARK_MAIN();
