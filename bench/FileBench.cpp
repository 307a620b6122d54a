// The file layer's archive streams against zlib + pread/pwrite, side by side
// on the same bytes:
//   - reading whole streams (read + CRC-32 + expand) through FileReadAll,
//     against pread + zlib's crc32 + uncompress;
//   - writing them compressed through FileWrite until durable, against
//     zlib's compress2 + crc32 + pwrite + one fdatasync;
//   - ExeFileArchiveCopy of an archive larger than its 64 MiB write limit,
//     with its peak bytes in flight and its peak heap growth (sampled at
//     every record), against a plain pread/pwrite copy of the archive file.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "Base/exe/ExeApi.h"
#include "Base/rtl/Array.h"
#include "Base/files/RtlApi.h"
#include "Platform/PlatApi.h"

namespace {

// One name per purpose and process: a repeated call with the same word returns the same path,
// which the benchmarks rely on when they reopen or unlink a file.
std::string TempName(const char *what) {
    const char *tmp = getenv("TMPDIR");
    return std::string(tmp ? tmp : "/tmp") + "/vd_filebench_" + what + "_" + std::to_string(getpid());
}

// Turns slashes into backslashes, so /tmp/a becomes \tmp\a. The cast through unsigned char keeps a
// byte above 0x7F from being sign-extended into a different 16-bit unit.
std::u16string ProgramPath(const std::string &native) {
    std::u16string out;
    for (char c : native)
        out.push_back(c == '/' ? u'\\' : static_cast<char16_t>(static_cast<unsigned char>(c)));
    return out;
}

// A barrier between phases: it stops the workers with no time limit on the wait, then starts them
// again so that the next archive call finds them running.
void Settle() {
    ExeIoStopWorkers(kPlatInfinite);
    ExeIoStart();
}

// Game-data-like content: records of words, numbers and small binary
// fields; `noise` of every 8 bytes are random.
std::vector<uint8_t> Content(size_t n, uint32_t seed, uint32_t noise) {
    static const char *const kWords[] = {"Sword", "Shield", "Potion", "Guild", "Mission", "Zone", "Agent", "Skill",
                                         "Item", "Party", "Trade", "Map"};
    std::mt19937 rng(seed);
    std::vector<uint8_t> out;
    // The last record can run past n by at most 14 bytes (a word of up to 7 letters plus 8), so
    // the spare 64 bytes mean the vector never grows while it is filled.
    out.reserve(n + 64);
    while (out.size() < n) {
        const char *w = kWords[rng() % std::size(kWords)];
        out.insert(out.end(), w, w + strlen(w));
        const uint32_t v = rng() % 10000;
        // With v = 1234 (0x4D2) and noise 2, two random bytes are followed by 4 and five zeros. v
        // stays below 10000, which fits 14 bits, so from the fifth byte on the shift leaves zero
        // and only noise can fill those places.
        for (uint32_t k = 0; k < 8; ++k)
            out.push_back(k < noise ? static_cast<uint8_t>(rng()) : static_cast<uint8_t>(v >> (k * 4)));
    }
    out.resize(n);
    return out;
}

// The byte sum feeds the throughput figures of the stream benchmarks. CopySource fills only the
// files, because the copies count their bytes in other ways.
struct DataSet {
    std::vector<std::vector<uint8_t>> files;
    size_t bytes = 0;
};

// 64 streams of 256 KiB, 16 MiB in all, built once. The noise goes round 0 to 3, so the set mixes
// streams that compress very well with less compressible ones. The index is the seed, so every run
// gets the same bytes.
const DataSet &Streams() {
    static DataSet set = [] {
        DataSet s;
        for (uint32_t i = 0; i < 64; ++i) {
            s.files.push_back(Content(256 * 1024, i, i % 4));
            s.bytes += s.files.back().size();
        }
        return s;
    }();
    return set;
}

HArchive OpenArchive(const std::string &native) {
    uint32_t error = 0;
    return ArchiveOpen(ProgramPath(native).c_str(), kFileRead | kFileWrite, &error, nullptr);
}

// Stream i gets the id firstId + i, and its whole content goes in one FileWrite. Closing the
// handles is not the end of the work: callers close the archive and call Settle() before they
// count the data as stored.
void WriteAll(HArchive archive, const DataSet &set, uint32_t firstId) {
    for (size_t i = 0; i < set.files.size(); ++i) {
        uint32_t error;
        HFile f = FileOpenStream(archive, firstId + static_cast<uint32_t>(i), 0, kFileWrite, &error);
        FileWrite(f, set.files[i].data(), static_cast<uint32_t>(set.files[i].size()));
        HandleClose(HandleOf(f));
    }
}

// ---------------------------------------------------------------------------
// Reading
// ---------------------------------------------------------------------------
void BM_ArchiveStreamReadAll(benchmark::State &state) {
    const DataSet &set = Streams();
    const std::string name = TempName("read");
    unlink(name.c_str());
    HArchive archive = OpenArchive(name);
    WriteAll(archive, set, 1);
    // Closing, settling and reopening finishes the writes before the timing starts, and the reads
    // go through a newly opened archive.
    HandleClose(HandleOf(archive));
    Settle();
    archive = OpenArchive(name);
    for (auto _ : state) {
        for (size_t i = 0; i < set.files.size(); ++i) {
            uint32_t error, size = 0;
            // The stream goes with its last handle, so every pass reads,
            // checks and expands it again.
            HFile f = FileOpenStream(archive, static_cast<uint32_t>(i + 1), 0, kFileRead, &error);
            // The buffer belongs to the file layer: it goes back through FileFreeData with the
            // handle it came from, while that handle is still open.
            void *data = FileReadAll(f, &size);
            if (size != set.files[i].size())
                state.SkipWithError("short read");
            FileFreeData(f, data);
            HandleClose(HandleOf(f));
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * set.bytes));
    // The workers are done with the archive before its name is removed.
    HandleClose(HandleOf(archive));
    Settle();
    unlink(name.c_str());
}

// Where one packed stream lies in the reference file. The checksum is that of the packed bytes, so
// it can be tested before they are expanded.
struct ZlibStored {
    uint64_t offset;
    uint32_t size;
    uint32_t crc;
};

void BM_ZlibPreadReadAll(benchmark::State &state) {
    const DataSet &set = Streams();
    const std::string name = TempName("zread");
    const int fd = open(name.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    std::vector<ZlibStored> stored;
    uint64_t offset = 0;
    for (const auto &f : set.files) {
        // n holds the room available before the call and the packed length after it; only that
        // many bytes are written, and the next stream follows directly.
        uLongf n = compressBound(f.size());
        std::vector<uint8_t> packed(n);
        compress2(packed.data(), &n, f.data(), f.size(), Z_DEFAULT_COMPRESSION);
        if (pwrite(fd, packed.data(), n, static_cast<off_t>(offset)) != static_cast<ssize_t>(n))
            state.SkipWithError("write failed");
        stored.push_back({offset, static_cast<uint32_t>(n), static_cast<uint32_t>(crc32(0, packed.data(), n))});
        offset += n;
    }
    // Flushed before the loop, so that writing the data back to disk does not overlap the timed
    // reads.
    fdatasync(fd);
    // Both buffers are allocated once, for the largest case. The 256 KiB has to match the stream
    // size in Streams().
    std::vector<uint8_t> in(compressBound(256 * 1024)), out(256 * 1024);
    for (auto _ : state) {
        for (size_t i = 0; i < stored.size(); ++i) {
            const ZlibStored &s = stored[i];
            // The length is tested first, so the checksum is computed only over a complete read.
            if (pread(fd, in.data(), s.size, static_cast<off_t>(s.offset)) != static_cast<ssize_t>(s.size) ||
                crc32(0, in.data(), s.size) != s.crc)
                state.SkipWithError("read failed");
            // Reset for every stream, since uncompress replaces it with the expanded length.
            uLongf n = out.size();
            uncompress(out.data(), &n, in.data(), s.size);
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * set.bytes));
    close(fd);
    unlink(name.c_str());
}

// ---------------------------------------------------------------------------
// Writing, until durable
// ---------------------------------------------------------------------------
void BM_ArchiveStreamWriteCompressed(benchmark::State &state) {
    const DataSet &set = Streams();
    const std::string name = TempName("write");
    unlink(name.c_str());
    // The file is unlinked once, before the loop: the first pass creates the archive, and later
    // passes write the same 64 ids into the one already there.
    for (auto _ : state) {
        HArchive archive = OpenArchive(name);
        WriteAll(archive, set, 1);
        HandleClose(HandleOf(archive));
        Settle();  // every write and commit done
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * set.bytes));
    unlink(name.c_str());
}

void BM_ZlibPwriteCompressed(benchmark::State &state) {
    const DataSet &set = Streams();
    const std::string name = TempName("zwrite");
    const int fd = open(name.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    std::vector<uint8_t> packed(compressBound(256 * 1024));
    for (auto _ : state) {
        // Each pass starts at offset 0 again and overwrites the bytes of the one before, so the
        // file does not grow with the number of passes.
        uint64_t offset = 0;
        for (const auto &f : set.files) {
            uLongf n = packed.size();
            compress2(packed.data(), &n, f.data(), f.size(), Z_DEFAULT_COMPRESSION);
            // The checksum is not stored; it is computed so that the reference does the same kinds
            // of work as the archive.
            benchmark::DoNotOptimize(crc32(0, packed.data(), n));
            if (pwrite(fd, packed.data(), n, static_cast<off_t>(offset)) != static_cast<ssize_t>(n))
                state.SkipWithError("write failed");
            offset += n;
        }
        // A single flush after all 64 streams, inside the timed part, as Settle() is for the
        // archive.
        fdatasync(fd);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * set.bytes));
    close(fd);
    unlink(name.c_str());
}

// ---------------------------------------------------------------------------
// Copying an archive
// ---------------------------------------------------------------------------
// Heap bytes in use, mapped blocks included.
uint64_t HeapInUse() {
    // uordblks counts the blocks in use inside the arenas and hblkhd those that malloc mapped
    // separately. Large buffers are usually mapped, so the first number alone would miss them.
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Passed to the copy's callback as its user pointer. The benchmark sets the baseline before the
// copy, and the callback raises the peak and records the total.
struct CopyWatch {
    uint64_t total = 0;
    uint64_t baseline = 0;
    uint64_t peak = 0;
};

// 256 files of 512 KiB, mostly barely compressible: well over the copy's
// 64 MiB limit once stored.
bool g_copySourceMade = false;

// Made by whichever copy benchmark runs first and shared by both. The flag tells main() that there
// is a file to remove; asking for the name without it would build the whole archive just to delete
// it.
const std::string &CopySource() {
    static const std::string name = [] {
        g_copySourceMade = true;
        const std::string n = TempName("copysrc");
        unlink(n.c_str());
        // 256 times 512 KiB is 128 MiB before packing, twice the write limit. The noise is 6, 7 or
        // 8 of every 8 bytes. The set is local, so its memory is released before any heap baseline
        // is taken.
        DataSet set;
        for (uint32_t i = 0; i < 256; ++i)
            set.files.push_back(Content(512 * 1024, 1000 + i, 6 + i % 3));
        HArchive archive = OpenArchive(n);
        WriteAll(archive, set, 1);
        HandleClose(HandleOf(archive));
        Settle();
        return n;
    }();
    return name;
}

void BM_ArchiveCopy(benchmark::State &state) {
    const std::string &source = CopySource();
    const std::string destination = TempName("copydst");
    CopyWatch watch;
    uint64_t peakInFlight = 0, peakHeap = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Removed while the timer is paused, so each pass copies into a new archive.
        unlink(destination.c_str());
        HArchive from = OpenArchive(source);
        HArchive to = OpenArchive(destination);
        auto *src = static_cast<CExeArchiveFile *>(ArchiveGetEngine(HandleOf(from)));
        auto *dst = static_cast<CExeArchiveFile *>(ArchiveGetEngine(HandleOf(to)));
        CArray<ArchiveExportRecord> exported;
        ExeFileArchiveExport(src, &exported);
        // The order matters: opening and exporting are finished first, then the in-flight peak is
        // reset and the heap baseline read, so only the copy shows in the figures. The peak starts
        // equal to the baseline, which keeps the unsigned difference from going below zero.
        Settle();
        ExeFileResetPeak();
        watch.baseline = watch.peak = HeapInUse();
        state.ResumeTiming();

        uint32_t cancelled = 0;
        // The lambda captures nothing, so it can be passed as a plain function pointer, and its
        // state comes through the user pointer.
        ExeFileArchiveCopy(src, dst, &exported,
                           [](void *user, uint64_t, uint64_t all) -> uint32_t {
                               auto *w = static_cast<CopyWatch *>(user);
                               w->total = all;
                               w->peak = std::max(w->peak, HeapInUse());
                               return 1;
                           },
                           &watch, &cancelled);
        // Closing and settling stay inside the timed part. The statistics are read after that,
        // when the in-flight peak is final.
        HandleClose(HandleOf(to));
        HandleClose(HandleOf(from));
        Settle();  // durable

        state.PauseTiming();
        ExeFileIoStats stats;
        ExeFileGetIoStats(&stats);
        // The peaks were reset for this pass, so the largest over all passes is kept here.
        peakInFlight = std::max(peakInFlight, stats.peakBytesInFlight);
        peakHeap = std::max(peakHeap, watch.peak - watch.baseline);
        ArrayDestroy(&exported);
        state.ResumeTiming();
    }
    // The rate is based on the stored total reported to the callback, not on the 128 MiB of
    // unpacked content.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * watch.total));
    state.counters["stored_MiB"] = static_cast<double>(watch.total) / (1 << 20);
    state.counters["peak_in_flight_MiB"] = static_cast<double>(peakInFlight) / (1 << 20);
    state.counters["peak_heap_growth_MiB"] = static_cast<double>(peakHeap) / (1 << 20);
    unlink(destination.c_str());
}

void BM_PreadPwriteCopy(benchmark::State &state) {
    const std::string &source = CopySource();
    const std::string destination = TempName("plaincopy");
    std::vector<uint8_t> chunk(1 << 20);
    int64_t bytes = 0;
    for (auto _ : state) {
        const int in = open(source.c_str(), O_RDONLY);
        const int out = open(destination.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
        off_t at = 0;
        // at moves only after the write, so both calls use the same offset. A file of 2.5 MiB
        // takes reads of 1, 1 and 0.5 MiB, then one that returns 0 and ends the loop with at equal
        // to the bytes copied.
        for (ssize_t n; (n = pread(in, chunk.data(), chunk.size(), at)) > 0; at += n)
            if (pwrite(out, chunk.data(), static_cast<size_t>(n), at) != n)
                state.SkipWithError("write failed");
        // Within the timed part, so this copy too is measured until it is durable.
        fdatasync(out);
        close(in);
        close(out);
        bytes += at;
    }
    state.SetBytesProcessed(bytes);
    unlink(destination.c_str());
}

}  // namespace

BENCHMARK(BM_ArchiveStreamReadAll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibPreadReadAll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArchiveStreamWriteCompressed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibPwriteCompressed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArchiveCopy)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PreadPwriteCopy)->Unit(benchmark::kMillisecond)->Iterations(3);

// Written out instead of BENCHMARK_MAIN because there is work after the last benchmark: the shared
// copy source outlives the functions that use it, and the workers started by Settle() are still
// running.
int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // A filter may leave out both copy benchmarks, in which case no source was made.
    if (g_copySourceMade)
        unlink(CopySource().c_str());
    ExeIoStopWorkers(kPlatInfinite);
    return 0;
}
