// The text system's hot paths: encoding a string with two parameters, a
// decode request whose string is cached, and loading and storing one block
// of 1,024 strings. No outside library does this work; the goal that
// matters is no allocation in the steady state (tests/Text).
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "Base/rtl/RtlApi.h"
#include "Text/textint.h"

namespace {

// A current context for the benchmark's thread.
struct ContextScope {
    ContextScope() : context(PropContextCreate(kPropInteractive)) { PropSetContext(context); }
    ~ContextScope() {
        PropSetContext(nullptr);
        PropContextDestroy(context);
    }
    CPropContext *context;
};

// A block of 1,024 raw records of about 40 characters each.
std::string MakeBlock() {
    std::string block;
    for (uint32_t id = 0; id < 1024; ++id) {
        std::u16string text = u"String number " + std::u16string(1, char16_t(u'A' + id % 26)) +
                              u" of the benchmark's block";
        const uint32_t size = uint32_t(6 + 2 * text.size());
        block += char(size & 0xFF);
        block += char(size >> 8);
        block += std::string{0, 0, 16, 0};
        for (char16_t c : text) {
            block += char(c & 0xFF);
            block += char(c >> 8);
        }
    }
    return block;
}

const std::string &Block() {
    static const std::string block = MakeBlock();
    return block;
}

HFile Open(FileName) {
    return reinterpret_cast<HFile>(uintptr_t(8));
}
uint32_t IsReadable(HFile) {
    return 1;
}
void *ReadAll(HFile, uint32_t *size) {
    *size = uint32_t(Block().size());
    return MEM_DUP(Block().data(), Block().size(), 0);
}
void FreeData(HFile, void *data) {
    MemFree(data);
}
void Close(HFile) {}
const TextFileIo kIo = {Open, IsReadable, ReadAll, FreeData, Close};
void Fetch(uint32_t) {}

uint32_t g_delivered;
void Delivered(void *, const char16_t *text) {
    g_delivered += text[0];
}

void BM_TextEncodeIdParams_TwoParams(benchmark::State &state) {
    ContextScope scope;
    uint32_t n = 0;
    for (auto _ : state) {
        TextString s = TextEncodeIdParams(1234 + n % 64, {{1, n}, {7, u"Player name"}});
        benchmark::DoNotOptimize(s);
        if (++n % 16 == 0)
            TextBufferReleaseAll();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TextEncodeIdParams_TwoParams);

void BM_TextDecodeRequest_Cached(benchmark::State &state) {
    ContextScope scope;
    TextSetFileIoForTest(&kIo);
    TextSetFetchCallback(Fetch, 1024);
    char16_t name[3];
    FileIdToName(9000, name);
    const FileName names[] = {name};
    TextSetLanguageFiles(0, 1, names);
    TextString encoded = TextEncodeId(17);
    TextDecodeRequest(encoded, Delivered, nullptr);  // loads the block
    for (auto _ : state)
        TextDecodeRequest(encoded, Delivered, nullptr);
    benchmark::DoNotOptimize(g_delivered);
    state.SetItemsProcessed(state.iterations());
    TextSetFileIoForTest(nullptr);
}
BENCHMARK(BM_TextDecodeRequest_Cached);

void BM_TextBlockLoad_1024Strings(benchmark::State &state) {
    TextSetFileIoForTest(&kIo);
    char16_t name[3];
    FileIdToName(9000, name);
    const FileName names[] = {name};
    for (auto _ : state) {
        ContextScope scope;
        TextSetFetchCallback(Fetch, 1024);
        TextSetLanguageFiles(0, 1, names);
        TextDecodeRequest(TextEncodeId(17), Delivered, nullptr);
    }
    TextSetFileIoForTest(nullptr);
}
BENCHMARK(BM_TextBlockLoad_1024Strings)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
