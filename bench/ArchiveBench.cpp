// The file side of the executive against well-known yardsticks, side by side:
//   - CRC-32 against zlib's crc32. Goal: at or below zlib's time from 64 B.
//     Measured (CPU time, best of 7 interleaved rounds, load average 37 on
//     8 cores): before, table slicing, 1.17x zlib at 4 KiB and 1.46x at
//     1 MiB; after, folding with carry-less multiply from 128 B, 0.14x at
//     64 B (table path), 0.23x at 128 B, 0.35x at 4 KiB, 0.41x at 1 MiB;
//   - the archive storing 1-64 KiB blobs in a real file and reading them back,
//     against SQLite (one table, synchronous=FULL) and raw pwrite + fdatasync,
//     at equal durability: each blob durable on its own, or one batch made
//     durable at once. SQLite runs in WAL mode, the fair reference (about
//     one fdatasync per commit, as the archive's two at most), and in its
//     default rollback-journal mode (four per commit), shown for scale.
//     Goal: the archive at 1.0x SQLite WAL or better in both shapes. Each
//     figure also counts the data syncs (fdatasync and fsync, the program's
//     and SQLite's alike) per durable commit: "syncs_per_commit";
//   - opening an archive of 100,000 ids;
//   - allocating and freeing 100,000 runs through the archive against a
//     std::multimap best-fit allocator.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "Base/exe/ExeApi.h"
#include "Base/rtl/Array.h"
#include "Base/files/RtlApi.h"
#include "Platform/PlatApi.h"

// Every data sync of this process, the archive's and SQLite's alike, passes
// here: the program's own definitions come before the C library's in symbol
// lookup, so the shared SQLite library binds to them too.
std::atomic<uint64_t> g_syncs{0};
extern "C" int fdatasync(int fd) {
    g_syncs.fetch_add(1, std::memory_order_relaxed);
    return static_cast<int>(syscall(SYS_fdatasync, fd));
}
extern "C" int fsync(int fd) {
    g_syncs.fetch_add(1, std::memory_order_relaxed);
    return static_cast<int>(syscall(SYS_fsync, fd));
}

namespace {

// Syncs per durable commit over one benchmark body: each blob its own commit
// in the per-blob shape, one commit for the batch.
void ReportSyncs(benchmark::State &state, uint64_t syncsBefore, size_t commits) {
    const uint64_t syncs = g_syncs.load() - syncsBefore;
    state.counters["syncs_per_commit"] =
        static_cast<double>(syncs) / static_cast<double>(commits * static_cast<size_t>(state.iterations()));
}

// ---------------------------------------------------------------------------
// CRC-32
// ---------------------------------------------------------------------------
std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> out(n);
    for (auto &b : out)
        b = static_cast<uint8_t>(rng());
    return out;
}

void BM_CrcCompute(benchmark::State &state) {
    const auto data = RandomBytes(static_cast<size_t>(state.range(0)), 1);
    uint32_t crc = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(crc = CrcCompute(crc, data.data(), data.size()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_ZlibCrc32(benchmark::State &state) {
    const auto data = RandomBytes(static_cast<size_t>(state.range(0)), 1);
    uLong crc = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(crc = crc32(crc, data.data(), static_cast<uInt>(data.size())));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

BENCHMARK(BM_CrcCompute)->Arg(64)->Arg(128)->Arg(4096)->Arg(1 << 20);
BENCHMARK(BM_ZlibCrc32)->Arg(64)->Arg(128)->Arg(4096)->Arg(1 << 20);

// ---------------------------------------------------------------------------
// An archive over a real file through the platform file operations: a thin
// stand-in for the executive file layer, with one lock around the engine.
// ---------------------------------------------------------------------------
struct FileArchive {
    ExeIoFile *io = nullptr;
    ExeArchive *archive = nullptr;
    std::mutex lock;
    std::condition_variable idle;
    // Bytes handed to the platform and not yet written: a fill waits for
    // room below the file layer's write budget, as the program's does, so
    // the copies of queued writes never add up to the size of the data.
    std::atomic<uint64_t> inFlight{0};
    uint64_t peakInFlight = 0;
    std::mutex flow;
    std::condition_variable drained;

    static void Done(ExeIoFile *, uint32_t kind, const ExeIoCompletion *r, uintptr_t *owner) {
        auto *self = reinterpret_cast<FileArchive *>(*owner);
        if (kind == kExeIoWrite) {
            MemFree(r->buffer);
            std::lock_guard<std::mutex> g(self->flow);
            self->inFlight.fetch_sub(r->size);
            self->drained.notify_all();
            return;
        }
        std::lock_guard<std::mutex> g(self->lock);
        ExeArchiveIoDone(self->archive, kind, r->result);
        self->idle.notify_all();
    }
    static ArchiveStorage Storage() {
        ArchiveStorage s{};
        s.readAsync = [](void *u, void *buffer, uint64_t offset, uint32_t size) {
            ExeIoFileRead(static_cast<FileArchive *>(u)->io, buffer, offset, size, kExeIoSync, 0);
        };
        s.readSync = [](void *u, void *buffer, uint64_t offset, uint32_t size) -> uint32_t {
            return ExeIoFileRead(static_cast<FileArchive *>(u)->io, buffer, offset, size, kExeIoSync, 0);
        };
        s.writeAsync = [](void *u, const void *data, uint64_t offset, uint32_t size) {
            auto *self = static_cast<FileArchive *>(u);
            void *copy = MEM_DUP(data, size, 0);
            const uint64_t now = self->inFlight.fetch_add(size) + size;
            self->peakInFlight = std::max(self->peakInFlight, now);
            ExeIoFileWrite(self->io, copy, offset, size, kExeIoNotify, 0);
        };
        s.writeSync = [](void *u, const void *data, uint64_t offset, uint32_t size) -> uint32_t {
            return ExeIoFileWrite(static_cast<FileArchive *>(u)->io, data, offset, size, kExeIoSync, 0);
        };
        s.flush = [](void *u) { ExeIoFileFlush(static_cast<FileArchive *>(u)->io, 1, kExeIoKeepSize, 0); };
        s.barrier = [](void *u) { ExeIoFileBarrier(static_cast<FileArchive *>(u)->io, 1, 0); };
        return s;
    }
    bool Open(const std::string &native) {
        std::u16string path;
        for (char c : native)
            path.push_back(c == '/' ? u'\\' : static_cast<char16_t>(c));
        uint32_t code;
        uint64_t length = 0;
        io = ExeIoFileOpen(path.c_str(), Done, &code, kExeIoOpenWrite, reinterpret_cast<uintptr_t>(this), &length,
                           nullptr);
        if (!io)
            return false;
        static const ArchiveStorage storage = Storage();
        std::lock_guard<std::mutex> g(lock);
        archive = ExeArchiveOpen(length, true, nullptr, &storage, this);
        return archive != nullptr;
    }
    // Waits, outside the engine's lock, while the bytes in flight are at
    // least the budget (the program's throttle).
    void WaitForRoom() {
        std::unique_lock<std::mutex> g(flow);
        drained.wait(g, [&] { return inFlight.load() < kExeFileWriteBudget; });
    }
    void Write(uint32_t id, const std::vector<uint8_t> &blob) {
        WaitForRoom();
        std::lock_guard<std::mutex> g(lock);
        ExeArchiveWriteStream(archive, id, 0, blob.data(), static_cast<uint32_t>(blob.size()), 0);
    }
    // Waits until every change is on the disk.
    void WaitDurable() {
        std::unique_lock<std::mutex> g(lock);
        idle.wait(g, [&] { return ExeArchiveCommitPhase(archive) == 0 && !ExeArchiveIsDirty(archive); });
    }
    void Close() {
        WaitDurable();
        {
            // The commit's last step writes the header's clean flag after
            // the durable point: the file may be cut only once it is done.
            std::unique_lock<std::mutex> g(flow);
            drained.wait(g, [&] { return inFlight.load() == 0; });
        }
        uint64_t end;
        {
            std::lock_guard<std::mutex> g(lock);
            end = ExeArchiveClose(archive);
        }
        ExeIoFileClose(io, end);
    }
};

std::string TempName(const char *what) {
    const char *tmp = getenv("TMPDIR");
    return std::string(tmp ? tmp : "/tmp") + "/vd_bench_" + what + "_" + std::to_string(getpid());
}

struct Blobs {
    std::vector<std::vector<uint8_t>> items;
    size_t bytes = 0;
};

const Blobs &TheBlobs(size_t count) {
    static std::map<size_t, Blobs> cache;
    Blobs &b = cache[count];
    if (b.items.empty()) {
        std::mt19937 rng(7);
        for (size_t i = 0; i < count; ++i) {
            b.items.push_back(RandomBytes(1024 + rng() % (63 * 1024), static_cast<uint32_t>(i)));
            b.bytes += b.items.back().size();
        }
    }
    return b;
}

// Arg 0: blobs; arg 1: 1 = each blob durable before the next, 0 = one batch.
void BM_ArchiveStoreAndRead(benchmark::State &state) {
    const Blobs &blobs = TheBlobs(static_cast<size_t>(state.range(0)));
    const bool each = state.range(1) != 0;
    const uint64_t syncsBefore = g_syncs.load();
    for (auto _ : state) {
        const std::string name = TempName("archive");
        unlink(name.c_str());
        FileArchive fa;
        if (!fa.Open(name)) {
            state.SkipWithError("open failed");
            return;
        }
        {
            std::lock_guard<std::mutex> g(fa.lock);
            ExeArchiveSetAutoCommit(fa.archive, each);
        }
        for (size_t i = 0; i < blobs.items.size(); ++i) {
            fa.Write(static_cast<uint32_t>(i + 1), blobs.items[i]);
            if (each)
                fa.WaitDurable();
        }
        {
            std::lock_guard<std::mutex> g(fa.lock);
            ExeArchiveSetAutoCommit(fa.archive, true);
        }
        fa.WaitDurable();
        std::vector<uint8_t> buffer(64 * 1024);
        for (size_t i = 0; i < blobs.items.size(); ++i) {
            std::lock_guard<std::mutex> g(fa.lock);
            uint32_t idx, size, trailer, crc;
            ExeArchiveStreamInfo(fa.archive, static_cast<uint32_t>(i + 1), 0, &idx, &size, &trailer);
            ExeArchiveReadStream(fa.archive, idx, buffer.data(), &crc);
            if (CrcCompute(0, buffer.data(), size) != crc)
                state.SkipWithError("checksum mismatch");
        }
        fa.Close();
        unlink(name.c_str());
    }
    ReportSyncs(state, syncsBefore, each ? blobs.items.size() : 1);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * blobs.bytes));
    ExeIoStopWorkers(kPlatInfinite);
}

// Arg 2: 1 = WAL journal, 0 = rollback journal.
void BM_SqliteStoreAndRead(benchmark::State &state) {
    const Blobs &blobs = TheBlobs(static_cast<size_t>(state.range(0)));
    const bool each = state.range(1) != 0;
    const bool wal = state.range(2) != 0;
    const uint64_t syncsBefore = g_syncs.load();
    for (auto _ : state) {
        const std::string name = TempName("sqlite");
        unlink(name.c_str());
        sqlite3 *db = nullptr;
        sqlite3_open(name.c_str(), &db);
        if (wal)
            sqlite3_exec(db, "PRAGMA journal_mode=WAL;", nullptr, nullptr, nullptr);
        sqlite3_exec(db, "PRAGMA synchronous=FULL; CREATE TABLE blobs(id INTEGER PRIMARY KEY, data BLOB);", nullptr,
                     nullptr, nullptr);
        sqlite3_stmt *insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO blobs VALUES(?, ?)", -1, &insert, nullptr);
        if (!each)
            sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        for (size_t i = 0; i < blobs.items.size(); ++i) {
            sqlite3_bind_int64(insert, 1, static_cast<int64_t>(i + 1));
            sqlite3_bind_blob(insert, 2, blobs.items[i].data(), static_cast<int>(blobs.items[i].size()),
                              SQLITE_STATIC);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        if (!each)
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_finalize(insert);
        sqlite3_stmt *select = nullptr;
        sqlite3_prepare_v2(db, "SELECT data FROM blobs WHERE id = ?", -1, &select, nullptr);
        for (size_t i = 0; i < blobs.items.size(); ++i) {
            sqlite3_bind_int64(select, 1, static_cast<int64_t>(i + 1));
            if (sqlite3_step(select) == SQLITE_ROW)
                benchmark::DoNotOptimize(sqlite3_column_blob(select, 0));
            sqlite3_reset(select);
        }
        sqlite3_finalize(select);
        sqlite3_close(db);
        unlink(name.c_str());
        unlink((name + "-wal").c_str());
        unlink((name + "-shm").c_str());
    }
    ReportSyncs(state, syncsBefore, each ? blobs.items.size() : 1);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * blobs.bytes));
}

void BM_RawPwriteStoreAndRead(benchmark::State &state) {
    const Blobs &blobs = TheBlobs(static_cast<size_t>(state.range(0)));
    const bool each = state.range(1) != 0;
    const uint64_t syncsBefore = g_syncs.load();
    for (auto _ : state) {
        const std::string name = TempName("raw");
        int fd = open(name.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
        std::vector<uint64_t> offsets;
        uint64_t at = 0;
        for (const auto &blob : blobs.items) {
            offsets.push_back(at);
            (void)!pwrite(fd, blob.data(), blob.size(), static_cast<off_t>(at));
            at += blob.size();
            if (each)
                fdatasync(fd);
        }
        fdatasync(fd);
        std::vector<uint8_t> buffer(64 * 1024);
        for (size_t i = 0; i < blobs.items.size(); ++i)
            benchmark::DoNotOptimize(pread(fd, buffer.data(), blobs.items[i].size(), static_cast<off_t>(offsets[i])));
        close(fd);
        unlink(name.c_str());
    }
    ReportSyncs(state, syncsBefore, each ? blobs.items.size() : 1);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * blobs.bytes));
}

BENCHMARK(BM_ArchiveStoreAndRead)->Args({10000, 0})->Args({1000, 1})->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqliteStoreAndRead)
    ->Args({10000, 0, 1})
    ->Args({1000, 1, 1})
    ->Args({10000, 0, 0})
    ->Args({1000, 1, 0})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawPwriteStoreAndRead)->Args({10000, 0})->Args({1000, 1})->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------
// Small-file batches: 1,000 to 100,000 files of 256 B to 5.25 KiB (2.8 KiB on
// average) written as one batch made durable at once, the shape of a patch or
// a cache fill, timed from the open to the durable commit. The files are
// slices of one 64 KiB pool, so the process holds no copy of the data: the
// peak RSS over a body ("peak_rss_mib", the high-water mark reset before it)
// is what the store itself holds. Goal: the archive within 1.2x SQLite WAL at
// every count, and under 64 MiB of peak RSS at 100,000 files.
// Measured (real time, median of 3, load average 33 on 8 cores, one shared
// disk): before the write budget the adapter held every queued write (268 MiB
// at 100,000 files); after, 1,000 files 121 ms against SQLite's 113 (1.07x),
// 10,000 579 ms against 1,324 (0.44x), 100,000 8.5 s against 14.4 (0.59x),
// peak RSS 7.6, 10.8 and 22 MiB (SQLite 11-12), at most 7 MiB in flight (the
// 4 MiB budget, one write and the commit's tables). The figures are the
// disk's under that load more than either store's.
// ---------------------------------------------------------------------------
struct SmallFiles {
    std::vector<uint8_t> pool = RandomBytes(64 * 1024, 11);
    uint32_t Size(size_t i) const { return 256 + static_cast<uint32_t>((i * 2654435761u) >> 7) % 5120; }
    const uint8_t *Data(size_t i) const { return pool.data() + (i * 4099) % (pool.size() - 5376); }
};

const SmallFiles &TheSmallFiles() {
    static const SmallFiles files;
    return files;
}

void ResetPeakRss() {
    FILE *f = fopen("/proc/self/clear_refs", "w");
    if (f) {
        fputs("5", f);
        fclose(f);
    }
}

double PeakRssMiB() {
    FILE *f = fopen("/proc/self/status", "r");
    if (!f)
        return 0;
    char line[256];
    double kib = 0;
    while (fgets(line, sizeof line, f))
        if (strncmp(line, "VmHWM:", 6) == 0)
            kib = atof(line + 6);
    fclose(f);
    return kib / 1024;
}

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void BM_ArchiveSmallBatch(benchmark::State &state) {
    const SmallFiles &files = TheSmallFiles();
    const size_t count = static_cast<size_t>(state.range(0));
    double peakRss = 0;
    uint64_t peakInFlight = 0, bytes = 0;
    for (auto _ : state) {
        const std::string name = TempName("small_archive");
        unlink(name.c_str());
        ResetPeakRss();
        const auto start = std::chrono::steady_clock::now();
        FileArchive fa;
        if (!fa.Open(name)) {
            state.SkipWithError("open failed");
            return;
        }
        {
            std::lock_guard<std::mutex> g(fa.lock);
            ExeArchiveSetAutoCommit(fa.archive, false);
        }
        bytes = 0;
        for (size_t i = 0; i < count; ++i) {
            const uint32_t size = files.Size(i);
            fa.WaitForRoom();
            std::lock_guard<std::mutex> g(fa.lock);
            ExeArchiveWriteStream(fa.archive, static_cast<uint32_t>(i + 1), 0, files.Data(i), size, 0);
            bytes += size;
        }
        {
            std::lock_guard<std::mutex> g(fa.lock);
            ExeArchiveSetAutoCommit(fa.archive, true);
        }
        fa.WaitDurable();
        state.SetIterationTime(Seconds(start));
        peakRss = PeakRssMiB();
        peakInFlight = fa.peakInFlight;
        fa.Close();
        unlink(name.c_str());
    }
    state.counters["peak_rss_mib"] = peakRss;
    state.counters["peak_in_flight_mib"] = static_cast<double>(peakInFlight) / (1 << 20);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    ExeIoStopWorkers(kPlatInfinite);
}

void BM_SqliteSmallBatch(benchmark::State &state) {
    const SmallFiles &files = TheSmallFiles();
    const size_t count = static_cast<size_t>(state.range(0));
    double peakRss = 0;
    uint64_t bytes = 0;
    for (auto _ : state) {
        const std::string name = TempName("small_sqlite");
        unlink(name.c_str());
        ResetPeakRss();
        const auto start = std::chrono::steady_clock::now();
        sqlite3 *db = nullptr;
        sqlite3_open(name.c_str(), &db);
        sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
                         "CREATE TABLE blobs(id INTEGER PRIMARY KEY, data BLOB); BEGIN",
                     nullptr, nullptr, nullptr);
        sqlite3_stmt *insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO blobs VALUES(?, ?)", -1, &insert, nullptr);
        bytes = 0;
        for (size_t i = 0; i < count; ++i) {
            const uint32_t size = files.Size(i);
            sqlite3_bind_int64(insert, 1, static_cast<int64_t>(i + 1));
            sqlite3_bind_blob(insert, 2, files.Data(i), static_cast<int>(size), SQLITE_STATIC);
            sqlite3_step(insert);
            sqlite3_reset(insert);
            bytes += size;
        }
        sqlite3_finalize(insert);
        if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
            state.SkipWithError("commit failed");
        state.SetIterationTime(Seconds(start));
        peakRss = PeakRssMiB();
        sqlite3_close(db);
        unlink(name.c_str());
        unlink((name + "-wal").c_str());
        unlink((name + "-shm").c_str());
    }
    state.counters["peak_rss_mib"] = peakRss;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

BENCHMARK(BM_ArchiveSmallBatch)->Arg(1000)->Arg(10000)->Arg(100000)->Iterations(1)->Repetitions(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqliteSmallBatch)->Arg(1000)->Arg(10000)->Arg(100000)->Iterations(1)->Repetitions(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------
// In-memory storage for the open and allocation benchmarks.
// ---------------------------------------------------------------------------
struct MemStore {
    std::vector<uint8_t> bytes;
    ExeArchive *archive = nullptr;
    std::vector<int> done;  // completions to deliver: 0 flush, 2 barrier

    static ArchiveStorage Storage() {
        ArchiveStorage s{};
        s.readAsync = [](void *u, void *buffer, uint64_t offset, uint32_t size) {
            memcpy(buffer, static_cast<MemStore *>(u)->bytes.data() + offset, size);
        };
        s.readSync = [](void *u, void *buffer, uint64_t offset, uint32_t size) -> uint32_t {
            auto &b = static_cast<MemStore *>(u)->bytes;
            memset(buffer, 0, size);
            if (offset < b.size())
                memcpy(buffer, b.data() + offset, std::min<uint64_t>(size, b.size() - offset));
            return 0;
        };
        s.writeAsync = [](void *u, const void *data, uint64_t offset, uint32_t size) {
            auto &b = static_cast<MemStore *>(u)->bytes;
            if (b.size() < offset + size)
                b.resize(offset + size);
            memcpy(b.data() + offset, data, size);
        };
        s.writeSync = [](void *u, const void *data, uint64_t offset, uint32_t size) -> uint32_t {
            auto &b = static_cast<MemStore *>(u)->bytes;
            if (b.size() < offset + size)
                b.resize(offset + size);
            memcpy(b.data() + offset, data, size);
            return 0;
        };
        s.flush = [](void *u) { static_cast<MemStore *>(u)->done.push_back(0); };
        s.barrier = [](void *u) { static_cast<MemStore *>(u)->done.push_back(2); };
        return s;
    }
    void Pump() {
        while (!done.empty()) {
            int kind = done.front();
            done.erase(done.begin());
            ExeArchiveIoDone(archive, static_cast<uint32_t>(kind), 0);
        }
    }
};

std::vector<uint8_t> BuildImage(uint32_t ids) {
    MemStore store;
    static const ArchiveStorage storage = MemStore::Storage();
    store.archive = ExeArchiveOpen(0, true, nullptr, &storage, &store);
    store.Pump();
    ExeArchiveSetAutoCommit(store.archive, false);
    uint8_t payload[100] = {};
    for (uint32_t id = 1; id <= ids; ++id) {
        memcpy(payload, &id, 4);
        ExeArchiveWriteStream(store.archive, id, 0, payload, 100, 0);
    }
    ExeArchiveSetAutoCommit(store.archive, true);
    store.Pump();
    ExeArchiveClose(store.archive);
    return store.bytes;
}

void BM_ArchiveOpen100kIds(benchmark::State &state) {
    static MemStore store;
    store.bytes = BuildImage(100000);
    static const ArchiveStorage storage = [] {
        ArchiveStorage s = MemStore::Storage();
        s.writeAsync = nullptr;
        s.writeSync = nullptr;
        s.flush = nullptr;
        s.barrier = nullptr;
        return s;
    }();
    for (auto _ : state) {
        ExeArchive *a = ExeArchiveOpen(store.bytes.size(), false, nullptr, &storage, &store);
        benchmark::DoNotOptimize(a);
        ExeArchiveClose(a);
    }
    state.SetLabel(std::to_string(store.bytes.size() >> 10) + " KiB file");
}
BENCHMARK(BM_ArchiveOpen100kIds)->Unit(benchmark::kMillisecond);

// Allocation of 100,000 runs of 1..64 blocks, then freeing every other one
// and allocating them again: the archive's space manager (two B-trees) and a
// plain best-fit map pair.
std::vector<uint32_t> RunSizes() {
    std::mt19937 rng(3);
    std::vector<uint32_t> sizes(100000);
    for (auto &s : sizes)
        s = (1 + rng() % 64) * 512;
    return sizes;
}

void BM_ArchiveAllocFree100k(benchmark::State &state) {
    const std::vector<uint32_t> sizes = RunSizes();
    std::vector<uint64_t> at(sizes.size());
    for (auto _ : state) {
        ArchiveSpace *space = ArchiveSpaceCreate(512);
        for (size_t i = 0; i < sizes.size(); ++i)
            at[i] = ArchiveSpaceAllocate(space, sizes[i]);
        for (size_t i = 0; i < sizes.size(); i += 2)
            ArchiveSpaceFree(space, at[i], sizes[i]);
        ArchiveSpaceCommitted(space);
        for (size_t i = 0; i < sizes.size(); i += 2)
            at[i] = ArchiveSpaceAllocate(space, sizes[i]);
        benchmark::DoNotOptimize(ArchiveSpaceUsedEnd(space));
        ArchiveSpaceDestroy(space);
    }
}

void BM_MultimapAllocFree100k(benchmark::State &state) {
    const std::vector<uint32_t> sizes = RunSizes();
    for (auto _ : state) {
        std::multimap<uint32_t, uint64_t> bySize;  // best fit: smallest block of at least the size
        std::map<uint64_t, uint32_t> byOffset;     // coalescing
        uint64_t end = 0;
        std::vector<uint64_t> at(sizes.size());
        auto alloc = [&](uint32_t size) -> uint64_t {
            auto it = bySize.lower_bound(size);
            if (it == bySize.end()) {
                end += size;
                return end - size;
            }
            const uint64_t off = it->second;
            const uint32_t have = it->first;
            bySize.erase(it);
            byOffset.erase(off);
            if (have > size) {
                bySize.emplace(have - size, off + size);
                byOffset.emplace(off + size, have - size);
            }
            return off;
        };
        auto release = [&](uint64_t off, uint32_t size) {
            auto next = byOffset.lower_bound(off);
            if (next != byOffset.begin()) {
                auto prev = std::prev(next);
                if (prev->first + prev->second == off) {
                    off = prev->first;
                    size += prev->second;
                    for (auto r = bySize.equal_range(prev->second); r.first != r.second; ++r.first) {
                        if (r.first->second == prev->first) {
                            bySize.erase(r.first);
                            break;
                        }
                    }
                    byOffset.erase(prev);
                }
            }
            next = byOffset.find(off + size);
            if (next != byOffset.end()) {
                for (auto r = bySize.equal_range(next->second); r.first != r.second; ++r.first) {
                    if (r.first->second == next->first) {
                        bySize.erase(r.first);
                        break;
                    }
                }
                size += next->second;
                byOffset.erase(next);
            }
            bySize.emplace(size, off);
            byOffset.emplace(off, size);
        };
        for (size_t i = 0; i < sizes.size(); ++i)
            at[i] = alloc(sizes[i]);
        for (size_t i = 0; i < sizes.size(); i += 2)
            release(at[i], sizes[i]);
        for (size_t i = 0; i < sizes.size(); i += 2)
            at[i] = alloc(sizes[i]);
        benchmark::DoNotOptimize(end);
    }
}

BENCHMARK(BM_ArchiveAllocFree100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MultimapAllocFree100k)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
