// The text system's hot paths: encoding a string with two parameters, a
// decode request whose string is cached, and loading and storing one block
// of 1,024 strings. No outside library does this work; the goal that
// matters is no allocation in the steady state (tests/Text).
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "Base/files/RtlApi.h"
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

// Templates of a three-level string in English and in German, with their
// fix-up tags: one record per id in a block of 1,024.
std::string MakeNestedBlock() {
    const std::u16string texts[] = {
        u"You find [an] %str1%.", u"%str1% sword[s] of %str2%", u"old", u"the king",
        u"Du findest [einen] %str1%.", u"%str1% [n]Schwert[er] [des] %str2%", u"[m]alte", u"[m]K\u00f6nigs",
    };
    std::string block;
    for (uint32_t id = 0; id < 1024; ++id) {
        const std::u16string text = id < 8 ? texts[id] : u"";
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

void *ReadNested(HFile, uint32_t *size) {
    static const std::string block = MakeNestedBlock();
    *size = uint32_t(block.size());
    return MEM_DUP(block.data(), block.size(), 0);
}
const TextFileIo kNestedIo = {Open, IsReadable, ReadNested, FreeData, Close};

// Cached requests for a string nested three levels deep (three waves inside
// each request), fix-ups included; the English templates are ids 0..3, the
// German ones 4..7.
void BM_TextDecodeRequest_Nested3(benchmark::State &state, uint32_t language) {
    ContextScope scope;
    TextSetFileIoForTest(&kNestedIo);
    TextSetFetchCallback(Fetch, 1024);
    char16_t name[3];
    FileIdToName(9001, name);
    const FileName names[] = {name};
    TextSetLanguageFiles(language, 1, names);
    TextSetLanguage(language);
    const uint32_t first = language == 0 ? 0 : 4;
    TextWords encoded;
    TextArrayEncodeIdParams(&encoded, first + 1, {{10, TextEncodeId(first + 2)}, {11, TextEncodeId(first + 3)}});
    TextWords outer;
    TextArrayEncodeIdParams(&outer, first, {{10, encoded.data}});
    g_delivered = 0;
    TextDecodeRequest(outer.data, Delivered, nullptr);  // loads the block
    TextPump(16);
    TextBufferReleaseAll();
    if (g_delivered != u'Y' && g_delivered != u'D')
        state.SkipWithError("the string was not delivered");
    for (auto _ : state)
        TextDecodeRequest(outer.data, Delivered, nullptr);
    benchmark::DoNotOptimize(g_delivered);
    state.SetItemsProcessed(state.iterations());
    TextSetFileIoForTest(nullptr);
}
BENCHMARK_CAPTURE(BM_TextDecodeRequest_Nested3, English, 0);
BENCHMARK_CAPTURE(BM_TextDecodeRequest_Nested3, German, 3);

// The fix-up pass over a finished text of 200 characters with articles,
// markers, word forms and a number.
void BM_TextFixupApply_200Chars(benchmark::State &state) {
    ContextScope scope;
    std::u16string text(1, char16_t(CONCAT_LITERAL));
    text += u"Du findest [einen] [m]Schild und [ein] [n]Schwert. [der] [f]H\u00e4ndlerin gibst du 1[sep]234[plur] "
            u"M\u00fcnze[n] f\u00fcr [den] [pm]Bogen[s] [des] [m]K\u00f6nigs; [ein] [u]Held[f:\"Heldin\"] nimmt [dem] "
            u"[n]Kind 12[plur] Pfeil[e].";
    text.resize(1 + 200, u' ');
    text += char16_t(TERM_INTERMEDIATE);
    TextWords out;
    for (auto _ : state) {
        out.count = 0;
        TextFixupApply(&out, text.c_str(), 3, 0);
        benchmark::DoNotOptimize(out.data);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 200 * 2);
}
BENCHMARK(BM_TextFixupApply_200Chars);

}  // namespace

BENCHMARK_MAIN();
