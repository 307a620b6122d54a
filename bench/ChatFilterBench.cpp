// The chat word filter on 10,000 chat lines against a 700-word fixture list,
// beside a plain search of every word at every position of the folded line.
// Figure: nanoseconds per code unit (that the filter allocates nothing is
// checked by tests/Const under the sanitizer's allocation hooks).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Const/ConstApi.h"
#include "Const/ConstFilterChatTrie.h"

namespace {

using namespace IConstFilterChat;

constexpr uint32_t kWordCount = 700;
constexpr uint32_t kLineCount = 10000;

uint32_t Next(uint32_t *state) {
    *state = *state * 1664525u + 1013904223u;
    return *state >> 8;
}

// Neutral invented words: three letters that make each word unique, then
// two to eight more.
struct Fixture {
    std::vector<std::u16string> texts;
    std::vector<Node> nodes;
    Trie trie{};
    std::vector<std::u16string> folded;  // the plain search's words
    std::vector<std::u16string> lines;
    uint64_t units = 0;

    Fixture() {
        uint32_t s = 12345;
        texts.resize(kWordCount);
        std::vector<Word> words(kWordCount);
        for (uint32_t i = 0; i < kWordCount; ++i) {
            std::u16string &t = texts[i];
            t += char16_t(u'a' + i % 26);
            t += char16_t(u'a' + i / 26 % 26);
            t += char16_t(u'a' + i / 676);
            for (uint32_t k = 2 + Next(&s) % 7; k > 0; --k)
                t += char16_t(u'a' + Next(&s) % 26);
            const uint8_t action = uint8_t(1 + i % 4);
            words[i] = Word{t.c_str(), {action, action, action}};
        }
        const auto list = std::make_unique<FoldedList<kWordCount>>(FoldWords<kWordCount>(words.data()));
        if (list->error != kOk)
            std::abort();
        uint32_t root = 0;
        nodes.resize(Layout(list->words, nullptr, 0, &root));
        Layout(list->words, nodes.data(), uint32_t(nodes.size()), &root);
        trie = Trie{nodes.data(), root};
        for (const Folded &f : list->words)
            folded.emplace_back(f.c, f.length);
        // Lines of 20..120 units: plain words, punctuation, now and then a
        // listed word in upper case.
        for (uint32_t l = 0; l < kLineCount; ++l) {
            std::u16string line;
            const uint32_t length = 20 + Next(&s) % 100;
            while (line.size() < length) {
                if (Next(&s) % 8 == 0) {
                    for (char16_t c : texts[Next(&s) % kWordCount])
                        line += char16_t(c - 32);
                } else {
                    for (uint32_t k = 1 + Next(&s) % 9; k > 0; --k)
                        line += char16_t(u'a' + Next(&s) % 26);
                }
                line += Next(&s) % 5 ? u' ' : u',';
            }
            units += line.size();
            lines.push_back(std::move(line));
        }
    }
};

const Fixture &GetFixture() {
    static const Fixture *f = new Fixture();
    return *f;
}

void BM_ChatFilterTrie(benchmark::State &state) {
    const Fixture &f = GetFixture();
    std::vector<std::u16string> work = f.lines;
    for (auto _ : state) {
        state.PauseTiming();
        for (size_t i = 0; i < work.size(); ++i)
            std::memcpy(work[i].data(), f.lines[i].data(), f.lines[i].size() * 2);
        state.ResumeTiming();
        for (std::u16string &line : work)
            Apply(f.trie, line.data(), 1);
    }
    state.counters["ns_per_unit"] = benchmark::Counter(double(f.units) * double(state.iterations()),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ChatFilterTrie)->Unit(benchmark::kMillisecond);

// Every word compared at every position of the folded line.
void BM_ChatFilterPlainSearch(benchmark::State &state) {
    const Fixture &f = GetFixture();
    std::vector<char16_t> folded(1024);
    uint64_t hits = 0;
    for (auto _ : state) {
        for (const std::u16string &line : f.lines) {
            ConstFilterChatNormalise(folded.data(), line.c_str());
            for (size_t pos = 0; pos < line.size(); ++pos)
                for (const std::u16string &w : f.folded)
                    if (w.size() <= line.size() - pos && std::memcmp(&folded[pos], w.data(), w.size() * 2) == 0)
                        ++hits;
        }
        benchmark::DoNotOptimize(hits);
    }
    state.counters["ns_per_unit"] = benchmark::Counter(double(f.units) * double(state.iterations()),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ChatFilterPlainSearch)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
