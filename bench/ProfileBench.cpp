// Loading a 1 MB profile file, side by side with inih's INIReader (a widely
// used ini reader that also stores every section and key, in a std::map).
// The same text goes to both, as UTF-8; the program's reader is also timed
// on the UTF-16LE form it saves, and on the parser alone over text already
// in memory. Each run loads the file from the page cache, parses it whole and
// looks up one key.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "Base/exe/ExeApi.h"
#include "Base/os/OsApi.h"
#include "Base/files/RtlApi.h"
#include "Platform/PlatApi.h"

#ifdef VD_HAVE_INIH
#include <INIReader.h>
#endif

namespace {

constexpr size_t kTextBytes = 1 << 20;

// Preference-like text: sections of a few dozen keys with numbers, lists,
// quoted texts and comments, short lines (inih truncates long ones).
std::string MakeText() {
    std::string text;
    for (uint32_t s = 0; text.size() < kTextBytes; ++s) {
        text += "[Section" + std::to_string(s) + "]\n";
        for (uint32_t k = 0; k < 40 && text.size() < kTextBytes; ++k) {
            const std::string key = "Key" + std::to_string(k);
            switch (k % 4) {
            case 0: text += key + " = " + std::to_string(s * 1000 + k) + "\n"; break;
            case 1: text += key + "=1,2,3,0x40,\"a, b\"\n"; break;
            case 2: text += key + "=Some text value with blanks ; a comment\n"; break;
            default: text += key + "=C:\\Games\\Folder" + std::to_string(k) + "\\file.dat\n"; break;
            }
        }
        text += "\n";
    }
    return text;
}

struct Files {
    std::filesystem::path dir;
    std::string utf8;
    std::u16string utf16;  // with the mark
    std::u16string utf8Path, utf16Path;

    Files() {
        dir = std::filesystem::temp_directory_path() / ("vd_profile_bench_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        utf8 = MakeText();
        utf16.resize(utf8.size() + 2);
        utf16[0] = 0xFEFF;
        utf16.resize(1 + OsAnsiToWide(utf16.data() + 1, utf8.c_str(), static_cast<int32_t>(utf16.size() - 1)));
        std::ofstream(dir / "text-utf8.ini", std::ios::binary) << utf8;
        std::ofstream(dir / "text-utf16.ini", std::ios::binary)
            .write(reinterpret_cast<const char *>(utf16.data()), std::streamsize(utf16.size() * 2));
        utf8Path = ProgramPath(dir / "text-utf8.ini");
        utf16Path = ProgramPath(dir / "text-utf16.ini");
    }
    ~Files() { std::filesystem::remove_all(dir); }

    static std::u16string ProgramPath(const std::filesystem::path &path) {
        const std::string native = path.string();
        std::u16string out(native.size() + 1, 0);
        out.resize(OsAnsiToWide(out.data(), native.c_str(), static_cast<int32_t>(out.size())));
        for (char16_t &c : out)
            if (c == u'/')
                c = u'\\';
        return out;
    }
};

Files &TheFiles() {
    static Files files;
    return files;
}

void LoadWithProfile(benchmark::State &state, const std::u16string &path, size_t bytes) {
    for (auto _ : state) {
        HProfile p = ProfileCreate();
        if (!ProfileLoad(p, path.c_str()))
            state.SkipWithError("the file did not open");
        benchmark::DoNotOptimize(ProfileGetString(p, u"section7", u"key2", u"", 0));
        HandleClose(HandleOf(p));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

void BM_ProfileLoadUtf8(benchmark::State &state) {
    LoadWithProfile(state, TheFiles().utf8Path, TheFiles().utf8.size());
}

void BM_ProfileLoadUtf16(benchmark::State &state) {
    LoadWithProfile(state, TheFiles().utf16Path, TheFiles().utf8.size());
}

void BM_ProfileParseOnly(benchmark::State &state) {
    const std::u16string &text = TheFiles().utf16;
    for (auto _ : state) {
        HProfile p = ProfileCreate();
        ProfileParseText(p, text.data(), static_cast<uint32_t>(text.size()));
        benchmark::DoNotOptimize(ProfileGetString(p, u"section7", u"key2", u"", 0));
        HandleClose(HandleOf(p));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(TheFiles().utf8.size()));
}

#ifdef VD_HAVE_INIH
void BM_InihReaderLoadUtf8(benchmark::State &state) {
    const std::string path = (TheFiles().dir / "text-utf8.ini").string();
    for (auto _ : state) {
        INIReader reader(path);
        if (reader.ParseError() != 0)
            state.SkipWithError("inih did not parse the file");
        benchmark::DoNotOptimize(reader.Get("section7", "key2", ""));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(TheFiles().utf8.size()));
}
BENCHMARK(BM_InihReaderLoadUtf8)->Unit(benchmark::kMillisecond);
#endif

BENCHMARK(BM_ProfileLoadUtf8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProfileLoadUtf16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProfileParseOnly)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ExeIoStopWorkers(kPlatInfinite);
    return 0;
}
