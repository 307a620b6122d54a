// The formatter against glibc's snprintf and swprintf, the text conversions
// against iconv, and the log per line with one and four threads against a
// formatted stdio write, side by side in one run.
#include <benchmark/benchmark.h>

#include <iconv.h>

#include <atomic>
#include <cstdio>
#include <cwchar>
#include <mutex>
#include <string>
#include <vector>

#include "Base/os/OsApi.h"
#include "Base/files/RtlApi.h"

namespace {

// ---------------------------------------------------------------------------
// Formatting: a typical log line, and the number-heavy rows of a report.
// ---------------------------------------------------------------------------
void BM_StrPrintfA_Line(benchmark::State &state) {
    char buf[256];
    // The counter feeds two arguments, so the text changes from pass to pass. The product wraps
    // modulo 2^32 and fills the hex digits quickly: i = 1 gives 9e3779b1 and i = 2 gives 3c6ef362.
    uint32_t i = 0;
    for (auto _ : state) {
        uint32_t n = StrPrintfA(buf, sizeof buf, "Frame %u took %d ms (%s) at %08x", i, 17, "render", i * 2654435761u);
        // Marks the returned length as used, so the optimiser cannot drop it as a dead value.
        benchmark::DoNotOptimize(n);
        ++i;
    }
}
BENCHMARK(BM_StrPrintfA_Line);

void BM_Snprintf_Line(benchmark::State &state) {
    char buf[256];
    uint32_t i = 0;
    for (auto _ : state) {
        // Same format, arguments and buffer size as BM_StrPrintfA_Line; change both together, or
        // their times stop being comparable.
        int n = snprintf(buf, sizeof buf, "Frame %u took %d ms (%s) at %08x", i, 17, "render", i * 2654435761u);
        benchmark::DoNotOptimize(n);
        ++i;
    }
}
BENCHMARK(BM_Snprintf_Line);

void BM_StrPrintfW_Line(benchmark::State &state) {
    char16_t buf[256];
    uint32_t i = 0;
    for (auto _ : state) {
        // The size counts char16_t units, not bytes: sizeof buf would say 512 for these 256 units.
        uint32_t n = StrPrintfW(buf, 256, u"Frame %u took %d ms (%s) at %08x", i, 17, u"render", i * 2654435761u);
        benchmark::DoNotOptimize(n);
        ++i;
    }
}
BENCHMARK(BM_StrPrintfW_Line);

void BM_Swprintf_Line(benchmark::State &state) {
    wchar_t buf[256];
    uint32_t i = 0;
    for (auto _ : state) {
        // In a wide format %s takes a narrow string, so the wide word needs %ls. The 256 counts
        // wchar_t elements, and swprintf returns a negative value when the text does not fit,
        // where snprintf returns the length it needed.
        int n = swprintf(buf, 256, L"Frame %u took %d ms (%ls) at %08x", i, 17, L"render", i * 2654435761u);
        benchmark::DoNotOptimize(n);
        ++i;
    }
}
BENCHMARK(BM_Swprintf_Line);

void BM_StrPrintfA_Row(benchmark::State &state) {
    char buf[256];
    uint32_t w[4] = {0xdeadbeef, 0x12345678, 0, 0xffffffff};
    for (auto _ : state) {
        uint32_t n = StrPrintfA(buf, sizeof buf, "%s%+ 3d %p  %08x %08x %08x %08x ", "rax", -16,
                                static_cast<void *>(buf), w[0], w[1], w[2], w[3]);
        benchmark::DoNotOptimize(n);
        ++w[2];
    }
}
BENCHMARK(BM_StrPrintfA_Row);

void BM_Snprintf_Row(benchmark::State &state) {
    char buf[256];
    uint32_t w[4] = {0xdeadbeef, 0x12345678, 0, 0xffffffff};
    for (auto _ : state) {
        // glibc's %p would print 0x and lower-case digits without padding, so the pointer goes in
        // as an integer printed with 16 upper-case digits. C ignores a space flag next to a plus,
        // so this format leaves it out.
        int n = snprintf(buf, sizeof buf, "%s%+3d %016llX  %08x %08x %08x %08x ", "rax", -16,
                         static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(buf)), w[0], w[1], w[2], w[3]);
        benchmark::DoNotOptimize(n);
        ++w[2];
    }
}
BENCHMARK(BM_Snprintf_Row);

void BM_StrPrintfA_Float(benchmark::State &state) {
    char buf[128];
    double v = 1.0;
    for (auto _ : state) {
        uint32_t n = StrPrintfA(buf, sizeof buf, "%.3f %g %e", v, v * 7, v / 3);
        benchmark::DoNotOptimize(n);
        v += 0.37;
    }
}
BENCHMARK(BM_StrPrintfA_Float);

void BM_Snprintf_Float(benchmark::State &state) {
    char buf[128];
    double v = 1.0;
    for (auto _ : state) {
        // The first pass prints "1.000 7 3.333333e-01"; the step of 0.37 then keeps the digits
        // changing, so no single value decides the time.
        int n = snprintf(buf, sizeof buf, "%.3f %g %e", v, v * 7, v / 3);
        benchmark::DoNotOptimize(n);
        v += 0.37;
    }
}
BENCHMARK(BM_Snprintf_Float);

// ---------------------------------------------------------------------------
// UTF-16 <-> UTF-8 over 4 KiB of mixed text (ASCII, Latin, CJK, pairs).
// ---------------------------------------------------------------------------
std::u16string MixedText() {
    std::u16string s;
    const char16_t piece[] = {u'H', u'e', u'l', u'l', u'o', u' ', 0xE9, 0xFC, u' ', 0x4E2D, 0x6587,
                              u' ', 0xD83D, 0xDE00, u'.', u' ', u'a', u'b', u'c', u'd'};
    // Whole pieces are appended, so a surrogate pair is never cut. A piece has 20 units, so the
    // loop stops after 103 of them with 2060 units, or 4120 bytes. In UTF-8 a piece takes 28
    // bytes, 2884 for the whole text.
    while (s.size() < 2048)
        s.append(piece, sizeof piece / sizeof piece[0]);
    return s;
}

void BM_OsWideToAnsi(benchmark::State &state) {
    std::u16string text = MixedText();
    std::vector<char> out(text.size() * 4 + 1);
    for (auto _ : state) {
        uint32_t n = OsWideToAnsi(out.data(), text.c_str(), static_cast<int32_t>(out.size()));
        benchmark::DoNotOptimize(n);
    }
    // The rate counts the UTF-16 input, two bytes a unit, as the other two encoders do, so the
    // three rates compare directly.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size() * 2));
}
BENCHMARK(BM_OsWideToAnsi);

void BM_StrToUtf8PerUnit(benchmark::State &state) {
    std::u16string text = MixedText();
    // Three bytes a unit are enough for UTF-8: a single unit needs at most three, and a surrogate
    // pair needs four for its two units.
    std::vector<char> out(text.size() * 3 + 1);
    for (auto _ : state) {
        uint32_t n = StrToUtf8(out.data(), text.c_str(), static_cast<uint32_t>(out.size()));
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size() * 2));
}
BENCHMARK(BM_StrToUtf8PerUnit);

void BM_IconvUtf16ToUtf8(benchmark::State &state) {
    std::u16string text = MixedText();
    std::vector<char> out(text.size() * 4 + 1);
    // Naming the byte order keeps iconv from writing or expecting a byte order mark.
    iconv_t cd = iconv_open("UTF-8", "UTF-16LE");
    for (auto _ : state) {
        // iconv moves both pointers and counts down both sizes, so all four are set again for each
        // pass; otherwise the second pass would find no input left.
        char *in = reinterpret_cast<char *>(text.data());
        size_t inLeft = text.size() * 2;
        char *o = out.data();
        size_t outLeft = out.size();
        size_t r = iconv(cd, &in, &inLeft, &o, &outLeft);
        benchmark::DoNotOptimize(r);
    }
    iconv_close(cd);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size() * 2));
}
BENCHMARK(BM_IconvUtf16ToUtf8);

std::string MixedUtf8() {
    std::u16string text = MixedText();
    std::vector<char> out(text.size() * 4 + 1);
    OsWideToAnsi(out.data(), text.c_str(), static_cast<int32_t>(out.size()));
    // Builds the string up to the first zero byte, which leaves out the unused tail of the buffer.
    return out.data();
}

void BM_OsAnsiToWide(benchmark::State &state) {
    std::string text = MixedUtf8();
    // One unit per input byte is enough: sequences of one to three bytes give one unit, and four
    // bytes give a pair.
    std::vector<char16_t> out(text.size() + 1);
    for (auto _ : state) {
        uint32_t n = OsAnsiToWide(out.data(), text.c_str(), static_cast<int32_t>(out.size()));
        benchmark::DoNotOptimize(n);
    }
    // Here the input is UTF-8, so the same text counts fewer bytes than in the encoders above.
    // Compare this rate with BM_IconvUtf8ToUtf16, not with the other direction.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_OsAnsiToWide);

void BM_IconvUtf8ToUtf16(benchmark::State &state) {
    std::string text = MixedUtf8();
    std::vector<char16_t> out(text.size() + 1);
    iconv_t cd = iconv_open("UTF-16LE", "UTF-8");
    for (auto _ : state) {
        char *in = text.data();
        size_t inLeft = text.size();
        char *o = reinterpret_cast<char *>(out.data());
        size_t outLeft = out.size() * 2;
        size_t r = iconv(cd, &in, &inLeft, &o, &outLeft);
        benchmark::DoNotOptimize(r);
    }
    iconv_close(cd);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_IconvUtf8ToUtf16);

// ---------------------------------------------------------------------------
// The log, one line per iteration into the in-memory list. One thread
// drains the reader now and then, as the crash report's reader would be
// kept: the cost of freeing the lines is part of the line's cost.
// ---------------------------------------------------------------------------
LogReader *g_reader = nullptr;
std::mutex g_readerSetup;

void BM_LogPrintf(benchmark::State &state) {
    // Thread 0 alone creates and reads the reader. The benchmark loop starts behind a barrier for
    // all threads, so the reader exists before the first line is logged. It stays in g_reader for
    // later runs.
    if (state.thread_index() == 0) {
        std::lock_guard<std::mutex> lock(g_readerSetup);
        if (!g_reader)
            g_reader = LogReaderCreate(0);
    }
    int i = 0;
    for (auto _ : state) {
        LogPrintf(1, "Frame %d took %d ms (%s)", i, 17, "render");
        // Thread 0 drains after each 1024 of its own lines. The short circuit means that i
        // advances on that thread alone.
        if (state.thread_index() == 0 && (++i & 1023) == 0) {
            uint32_t level;
            while (LogReaderNext(g_reader, &level)) {
            }
        }
    }
    // The loop's end waits for all the threads, so this untimed drain also takes what the others
    // logged last, and the next run does not pay for it.
    if (state.thread_index() == 0) {
        uint32_t level;
        while (LogReaderNext(g_reader, &level)) {
        }
    }
}
// Wall time is used so that waiting for the lock counts; CPU time would hide it.
BENCHMARK(BM_LogPrintf)->Threads(1)->Threads(4)->UseRealTime();

// The reference: formatting and writing one line through stdio, whose
// stream lock serialises the threads as the log lock does.
void BM_Fprintf(benchmark::State &state) {
    // A function-local static is initialised once even when four threads arrive together, so they
    // share one stream and its lock.
    static FILE *sink = fopen("/dev/null", "w");
    int i = 0;
    for (auto _ : state) {
        fprintf(sink, "Frame %d took %d ms (%s)\n", i, 17, "render");
        ++i;
    }
}
BENCHMARK(BM_Fprintf)->Threads(1)->Threads(4)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
