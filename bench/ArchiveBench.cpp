// The file side of the executive against well-known yardsticks, side by side:
//   - CRC-32 against zlib's crc32;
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

#include <atomic>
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

BENCHMARK(BM_CrcCompute)->Arg(64)->Arg(4096)->Arg(1 << 20);
BENCHMARK(BM_ZlibCrc32)->Arg(64)->Arg(4096)->Arg(1 << 20);

// ---------------------------------------------------------------------------
// An archive over a real file through the platform file operations: a thin
// stand-in for the executive file layer, with one lock around the engine.
// ---------------------------------------------------------------------------
struct FileArchive {
    ExeIoFile *io = nullptr;
    ExeArchive *archive = nullptr;
    std::mutex lock;
    std::condition_variable idle;

    static void Done(ExeIoFile *, uint32_t kind, const ExeIoCompletion *r, uintptr_t *owner) {
        auto *self = reinterpret_cast<FileArchive *>(*owner);
        if (kind == kExeIoWrite) {
            MemFree(r->buffer);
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
            void *copy = MEM_DUP(data, size, 0);
            ExeIoFileWrite(static_cast<FileArchive *>(u)->io, copy, offset, size, kExeIoNotify, 0);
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
    // Waits until every change is on the disk.
    void WaitDurable() {
        std::unique_lock<std::mutex> g(lock);
        idle.wait(g, [&] { return ExeArchiveCommitPhase(archive) == 0 && !ExeArchiveIsDirty(archive); });
    }
    void Close() {
        WaitDurable();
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
            {
                std::lock_guard<std::mutex> g(fa.lock);
                ExeArchiveWriteStream(fa.archive, static_cast<uint32_t>(i + 1), 0, blobs.items[i].data(),
                                      static_cast<uint32_t>(blobs.items[i].size()), 0);
            }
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
