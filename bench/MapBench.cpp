// Map loading and expansion on the benchmark map of the synthetic map
// generator (19 chunks, 4 MB), side by side:
//   - MapOpen from stream 1 of an archive file (read, index, every chunk
//     through its row, the map destroyed again), against reading the same
//     stream and walking its chunks with RiffOpen and RiffGetChunk only;
//     goal: within 1.5x of the walk;
//   - MapDataBloat of the compact form into the full form, in MB/s of
//     compact input. The expansion builds the pathing maps from the terrain
//     and the props (16,166 boundary segments, rows of 128 collinear prop
//     walls among them), where the generator's full form holds only a
//     stand-in Path chunk: every pass must give the first pass's bytes.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Base/exe/ExeApi.h"
#include "Base/files/File.h"
#include "Base/files/Riff.h"
#include "Engine/Map/MapInt.h"
#include "Platform/PlatApi.h"

namespace {

constexpr uint32_t kMapId = 900050;

std::vector<uint8_t> ReadFile(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    const std::string bytes = s.str();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

std::u16string ProgramPath(const std::string &native) {
    std::u16string out;
    for (char c : native)
        out.push_back(c == '/' ? u'\\' : static_cast<char16_t>(static_cast<unsigned char>(c)));
    return out;
}

// The archive holding the full form as stream 1 of kMapId, default for the
// map's reads.
struct BenchArchive {
    std::string path;
    HArchive archive = nullptr;
    std::vector<uint8_t> full;
    std::vector<uint8_t> compact;

    BenchArchive() {
        full = ReadFile(std::string(VD_BENCH_WORLDGEN_DIR) + "/bench19.bloated");
        compact = ReadFile(std::string(VD_BENCH_WORLDGEN_DIR) + "/bench19.stripped");
        const char *tmp = getenv("TMPDIR");
        path = std::string(tmp ? tmp : "/tmp") + "/vd_mapbench_" + std::to_string(getpid());
        unlink(path.c_str());
        uint32_t error = 0;
        archive = ArchiveOpen(ProgramPath(path).c_str(), kFileRead | kFileWrite, &error, nullptr);
        FileSetDefaultArchive(archive);
        HFile file = FileOpenStream(nullptr, kMapId, 1, kFileWrite, &error);
        FileWrite(file, full.data(), static_cast<uint32_t>(full.size()));
        HandleClose(HandleOf(file));
        // Reopened once the writes are on disk, so that every pass reads,
        // checks and expands the stream as a map open in play does.
        FileSetDefaultArchive(nullptr);
        HandleClose(HandleOf(archive));
        ExeIoStopWorkers(kPlatInfinite);
        ExeIoStart();
        archive = ArchiveOpen(ProgramPath(path).c_str(), kFileRead | kFileWrite, &error, nullptr);
        FileSetDefaultArchive(archive);
    }
    ~BenchArchive() {
        FileSetDefaultArchive(nullptr);
        HandleClose(HandleOf(archive));
        ExeIoStopWorkers(kPlatInfinite);
        unlink(path.c_str());
    }
};

BenchArchive &Bench() {
    static BenchArchive bench;
    return bench;
}

void BM_MapOpenFullForm(benchmark::State &state) {
    BenchArchive &bench = Bench();
    char16_t name[3];
    FileIdToName(kMapId, name);
    for (auto _ : state) {
        if (!MapOpen(name, 0, nullptr, 0) || MapGetCurrent()->kind != kMapKindClient)
            state.SkipWithError("the map did not open");
        MapUnload();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bench.full.size()));
}

void BM_RiffWalkFullForm(benchmark::State &state) {
    BenchArchive &bench = Bench();
    const MapKind *kind = MapGetKind(kMapKindClient);
    for (auto _ : state) {
        uint32_t error = 0, size = 0;
        HFile file = FileOpenStream(nullptr, kMapId, 1, kFileRead, &error);
        void *data = FileReadAll(file, &size);
        HRiff riff = RiffOpen(kRiffInPlace, size, data);
        uint64_t seen = 0;
        for (uint32_t i = 0; i < kind->count; ++i) {
            for (uint32_t id : {MapChunkMakeDependencyId(kind->entries[i].type, kMapFormBloated),
                                MapChunkMakeId(kind->entries[i].type, kMapFormBloated)}) {
                uint32_t chunkSize = 0;
                if (const void *chunk = RiffGetChunk(riff, id, &chunkSize)) {
                    benchmark::DoNotOptimize(chunk);
                    seen += chunkSize;
                    RiffReleaseChunk(riff, id);
                }
            }
        }
        if (seen == 0)
            state.SkipWithError("no chunks");
        HandleClose(HandleOf(riff));
        FileFreeData(file, data);
        HandleClose(HandleOf(file));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bench.full.size()));
}

void BM_MapDataBloat(benchmark::State &state) {
    BenchArchive &bench = Bench();
    CArray<uint8_t> out;
    std::vector<uint8_t> first;
    for (auto _ : state) {
        MsProgress progress;
        MsProgressInit(&progress, nullptr, 0);
        ArrayTruncate(&out, 0);
        if (!MapDataBloat(u"bench", static_cast<uint32_t>(bench.compact.size()), bench.compact.data(),
                          kMapKindClient, kMapFormBloated, &progress, &out, nullptr, nullptr) ||
            out.count < bench.full.size()) {
            state.SkipWithError("the expansion failed");
            break;
        }
        if (first.empty())
            first.assign(out.data, out.data + out.count);
        else if (first.size() != out.count || memcmp(first.data(), out.data, out.count) != 0)
            state.SkipWithError("the expansion gave other bytes");
    }
    ArrayDestroy(&out);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bench.compact.size()));
}

}  // namespace

BENCHMARK(BM_MapOpenFullForm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RiffWalkFullForm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapDataBloat)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
