// The chat filter on 10,000 chat lines of 100 characters with 500 words in
// the user's filter file (half censored anywhere, half suppressed as whole
// words), beside a plain search of every word at every position of the
// line folded to lower case. Figure: microseconds per line.
//
// Figure (Release, 8 cores shared with a CI run, medians of 5): 120 us a
// line (1,882 lines suppressed, 1,493 censored), beside 72 us for the plain
// search (1.7x), which neither checks word boundaries nor keeps two lists.
// The filter looks for every word at every position of the line in turn.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Base/files/File.h"
#include "Client/Chat/CtApi.h"
#include "Client/Chat/CtFilterInt.h"

namespace {

constexpr uint32_t kWordCount = 500;
constexpr uint32_t kLineCount = 10000;
constexpr uint32_t kLineChars = 100;

uint32_t Next(uint32_t *state) {
    *state = *state * 1664525u + 1013904223u;
    return *state >> 8;
}

// Neutral invented words: three letters that make each word unique, then
// two to six more; lines of plain words with now and then a listed one.
struct Fixture {
    std::vector<std::string> words;
    std::string file = "[ChatFilter]\n";
    std::vector<std::u16string> lines;

    Fixture() {
        uint32_t s = 4242;
        for (uint32_t i = 0; i < kWordCount; ++i) {
            std::string w;
            w += char('a' + i % 26);
            w += char('a' + i / 26 % 26);
            w += char('q' + i / 676);
            for (uint32_t k = 2 + Next(&s) % 5; k > 0; --k)
                w += char('a' + Next(&s) % 26);
            file += w + (i % 2 ? "=Suppress,Word\n" : "=Censor\n");
            words.push_back(std::move(w));
        }
        for (uint32_t l = 0; l < kLineCount; ++l) {
            std::u16string line;
            while (line.size() < kLineChars) {
                if (Next(&s) % 40 == 0) {
                    for (char c : words[Next(&s) % kWordCount])
                        line += char16_t(c);
                } else {
                    for (uint32_t k = 1 + Next(&s) % 9; k > 0; --k)
                        line += char16_t(u'a' + Next(&s) % 26);
                }
                line += u' ';
            }
            line.resize(kLineChars);
            lines.push_back(std::move(line));
        }
    }
};

const Fixture &TheFixture() {
    static const Fixture fixture;
    return fixture;
}

uint32_t Now() {
    return 1000;
}
void UserFolder(char16_t *out, uint32_t outChars) {
    const std::u16string folder = u"/home/tolvaric";
    if (outChars > folder.size()) {
        std::copy(folder.begin(), folder.end(), out);
        out[folder.size()] = 0;
    }
}
uint32_t Read(FileName name, CArray<uint8_t> *bytes, uint64_t *writeTime) {
    if (FileIdFromName(name) != 0)
        return 0;  // no message-of-the-day list
    const std::string &file = TheFixture().file;
    ArrayAppendBytes(bytes, file.data(), static_cast<uint32_t>(file.size()));
    *writeTime = 1;
    return 1;
}

void BM_CtFilterText(benchmark::State &state) {
    const Fixture &f = TheFixture();
    const CtFilterHost host = {Now, UserFolder, Read};
    CtFilterSetHost(&host);
    CtFilterReset();
    std::vector<char16_t> work(kLineChars + 1);
    // The user file's words must be in force, or this measures nothing.
    uint64_t suppressed = 0, censored = 0;
    for (const std::u16string &line : f.lines) {
        std::copy(line.begin(), line.end(), work.begin());
        work[kLineChars] = 0;
        suppressed += CtFilterText(work.data(), 0);
        censored += std::u16string(work.data()).find(u'-') != std::u16string::npos;
    }
    if (suppressed == 0 || censored == 0) {
        state.SkipWithError("the filter file's words were not in force");
        return;
    }
    state.counters["suppressed_lines"] = double(suppressed);
    state.counters["censored_lines"] = double(censored);
    for (auto _ : state) {
        for (const std::u16string &line : f.lines) {
            std::copy(line.begin(), line.end(), work.begin());
            work[kLineChars] = 0;
            suppressed += CtFilterText(work.data(), 0);
        }
    }
    benchmark::DoNotOptimize(suppressed);
    CtFilterSetHost(nullptr);
    CtFilterReset();
    state.counters["us_per_line"] =
        benchmark::Counter(double(state.iterations()) * kLineCount * 1e-6, benchmark::Counter::kIsRate |
                                                                           benchmark::Counter::kInvert);
}
BENCHMARK(BM_CtFilterText)->Unit(benchmark::kMillisecond);

// The yardstick: each word looked for at every position of the line folded
// to lower case, the first occurrence censored.
void BM_PlainSearch(benchmark::State &state) {
    const Fixture &f = TheFixture();
    std::vector<std::u16string> words;
    for (const std::string &w : f.words)
        words.emplace_back(w.begin(), w.end());
    uint64_t hits = 0;
    for (auto _ : state) {
        for (const std::u16string &line : f.lines) {
            std::u16string work = line;
            std::u16string folded = line;
            for (char16_t &c : folded)
                if (c >= u'A' && c <= u'Z')
                    c = char16_t(c + 32);
            for (const std::u16string &w : words) {
                const size_t at = folded.find(w);
                if (at != std::u16string::npos) {
                    std::fill(work.begin() + at, work.begin() + at + w.size(), u'-');
                    ++hits;
                }
            }
            benchmark::DoNotOptimize(work.data());
        }
    }
    benchmark::DoNotOptimize(hits);
    state.counters["us_per_line"] =
        benchmark::Counter(double(state.iterations()) * kLineCount * 1e-6, benchmark::Counter::kIsRate |
                                                                           benchmark::Counter::kInvert);
}
BENCHMARK(BM_PlainSearch)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
