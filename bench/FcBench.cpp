// The file cache client side by side with its yardsticks, in one run:
//   - transfer: 50 MiB in 256 KiB files from the loopback test file server
//     into a scratch archive (MB/s; client CPU per MB as a counter), against
//     a plain TCP copy of the same bytes and zlib's inflate + crc32 of the
//     same data (zlib is the yardstick only);
//   - FcDepExpand on 150,000 records and 600,000 edges, for a 4,711-id
//     manifest and for every id, against a breadth-first walk over a
//     std::unordered_map.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <queue>
#include <random>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Base/exe/ExeApi.h"
#include "Base/rtl/Array.h"
#include "Base/rtl/Crc.h"
#include "Base/files/File.h"
#include "Base/rtl/Handle.h"
#include "Base/files/Profile.h"
#include "Base/rtl/Url.h"
#include "FcPeer.h"
#include "Net/filecache/FcApi.h"

namespace {

// 200 files of 256 KiB make 52,428,800 bytes a pass. The transfer, the TCP copy and the inflate
// all report this product as bytes processed, so their rates compare directly.
constexpr uint32_t kFiles = 200;
constexpr uint32_t kFileBytes = 256 << 10;
// This value goes to Announce and is also mixed into the table's checksum, so both uses have to
// share the one constant.
constexpr uint32_t kAnnounced = 0x5000;
constexpr uint32_t kFirstId = 0x20000;

// Built on the first call and kept, so the three benchmarks work on identical bytes. Each of them
// calls it before its timing loop, which keeps the generation out of the figures.
const std::vector<std::string> &Files() {
    static const std::vector<std::string> files = [] {
        std::vector<std::string> v;
        for (uint32_t i = 0; i < kFiles; ++i)
            v.push_back(FcPeerContent(kFirstId + i, kFileBytes, 3));  // noisier: about a third
        return v;
    }();
    return files;
}

// The clock counts the CPU time of every thread in the process, the peer's included, which is why
// the transfer benchmark subtracts the peer's own count from it.
uint64_t ProcessCpuNs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return uint64_t(t.tv_sec) * 1000000000u + uint64_t(t.tv_nsec);
}

// Each byte becomes one UTF-16 unit with no decoding, so the input has to be ASCII.
std::u16string Wide(const std::string &s) {
    return std::u16string(s.begin(), s.end());
}

// The four bytes of the value in host order. The explicit length keeps zero bytes, so Word(0) adds
// four bytes to a table rather than an empty string.
std::string Word(uint32_t v) {
    return std::string(reinterpret_cast<const char *>(&v), 4);
}

// The transfer into the archive.
void BM_FcTransferIntoArchive(benchmark::State &state) {
    const auto &files = Files();
    FcPeer peer;
    // The table is a zero word followed by one record per file: a word, the id and a closing zero.
    // The first file gives 0x10020000, 0x20000, 0. Graph() below puts a record's dependencies
    // between the id and that zero, so these files have none.
    std::string table = Word(0);
    for (uint32_t i = 0; i < kFiles; ++i) {
        const uint32_t id = kFirstId + i;
        // The checksum runs over the contents and then carries on over the four bytes of the id,
        // so it depends on the id as well as on the data.
        const uint32_t crc = CrcCompute(CrcCompute(0, files[i].data(), files[i].size()), &id, 4);
        peer.AddFile(id, 0x10000000 + id, files[i], crc);
        table += Word(0x10000000 + id) + Word(id) + Word(0);
    }
    peer.Precompress();
    peer.Announce(kAnnounced, 2, 3);
    peer.SetTable(table, CrcCompute(CrcCompute(0, table.data(), table.size()), &kAnnounced, 4));

    // The process id in the name keeps two runs at the same time out of each other's folder.
    const std::string folder = std::filesystem::temp_directory_path() / ("vd_fcbench_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    {
        FILE *hosts = fopen((folder + "/hosts").c_str(), "w");
        // Each of the slots 1 to 12 gets a line that maps its built name to loopback. The name
        // comes back as UTF-16 and is narrowed unit by unit for the text file.
        for (uint32_t slot = 1; slot <= 12; ++slot) {
            char16_t name[64];
            DnsNameBuild(0, u"File", slot, 1, 64, name, 0);
            fprintf(hosts, "127.0.0.1 %s\n", std::string(name, name + std::char_traits<char16_t>::length(name)).c_str());
        }
        fclose(hosts);
    }
    // Both variables have to be in place before FcStart in the loop below, and they stay set for
    // the rest of the process.
    setenv("VD_HOSTS", (folder + "/hosts").c_str(), 1);
    setenv("VD_RESOLVE_STRICT", "1", 1);

    std::vector<uint32_t> ids;
    for (uint32_t i = 0; i < kFiles; ++i)
        ids.push_back(kFirstId + i);
    uint64_t clientCpu = 0;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Every round gets a new archive, so no file stored by an earlier round is there to be
        // found. The counter moves on here, hence the round - 1 when the archive is removed: round
        // 0 creates and removes Vd0.dat.
        const std::u16string path = Wide(folder + "/Vd" + std::to_string(round++) + ".dat");
        uint32_t error = 0;
        HArchive archive = ArchiveOpen(path.c_str(), kFileRead | kFileWrite, &error, nullptr);
        // The peer's port reaches the client through a profile stored as a stream in the archive
        // itself, so the stream has to be written and closed before FcStart. The text is counted
        // in 16-bit units and FileWrite takes bytes, hence the factor of 2.
        HProfile profile = ProfileCreate();
        ProfileSetUint(profile, u"File", u"ClientPort", peer.Port(), 0);
        CArray<char16_t> text;
        ProfileWriteText(profile, &text);
        HandleClose(HandleOf(profile));
        HFile file = FileOpenStream(archive, kFcProfileFileId, 0, kFileWrite, &error);
        FileWrite(file, text.data, text.count * 2);
        HandleClose(HandleOf(file));
        FcStart(archive, 0);
        uint32_t dep = 0;
        while (FcGetServerState(&dep) != kFcStatusDone)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // The table first, so that only the files are timed.
        uint32_t none = 0;
        // A batch of zero ids; the pointer only has to be valid. Its completion is the sign that
        // the real batch can start.
        const uint32_t warm = FcQueueFiles(&none, 0, 0);
        while (FcBatchState(warm) != kFcStatusDone) {
            FcFlush();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Both CPU counters are read while the timer is paused, right before it resumes, so they
        // cover the same stretch as the wall time.
        const uint64_t peerBefore = peer.CpuNs();
        const uint64_t cpuBefore = ProcessCpuNs();
        state.ResumeTiming();
        const uint32_t batch = FcQueueFiles(ids.data(), kFiles, 0);
        while (FcBatchState(batch) != kFcStatusDone) {
            // Sleeps only when FcFlush returns zero and otherwise polls again at once. Spinning
            // here would be charged to the client's CPU figure.
            if (!FcFlush())
                std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        state.PauseTiming();
        // Process time less peer time: if the process used 900 ms during the batch and the peer
        // 500 ms of it, 400 ms are added for the client.
        clientCpu += (ProcessCpuNs() - cpuBefore) - (peer.CpuNs() - peerBefore);
        // The client is stopped before the archive it was started on is closed, and the file is
        // removed after that. The timer is paused throughout.
        FcStop();
        HandleClose(HandleOf(archive));
        std::filesystem::remove(std::filesystem::path(folder + "/Vd" + std::to_string(round - 1) + ".dat"));
        state.ResumeTiming();
    }
    // A megabyte is 1,000,000 bytes here, so a pass is 52.43 MB. 600 ms of client CPU over three
    // passes gives 600 / (52.43 * 3), about 3.8 ms per MB.
    const double mb = double(kFiles) * kFileBytes / 1e6;
    state.SetBytesProcessed(int64_t(state.iterations()) * kFiles * kFileBytes);
    state.counters["client_cpu_ms_per_MB"] = double(clientCpu) / 1e6 / (mb * double(state.iterations()));
    std::filesystem::remove_all(folder);
}
// Real time is used because the work is spread over other threads while this one mostly sleeps;
// its own CPU time would say little.
BENCHMARK(BM_FcTransferIntoArchive)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// A plain TCP copy of the same bytes over loopback, blocking sockets.
void BM_PlainTcpCopy(benchmark::State &state) {
    const auto &files = Files();
    for (auto _ : state) {
        const int listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in sin{};
        sin.sin_family = AF_INET;
        sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The port is still zero, so the kernel picks a free one and getsockname writes it back
        // into sin. The sender reads sin by reference, so it must not start before that.
        bind(listener, reinterpret_cast<sockaddr *>(&sin), sizeof sin);
        listen(listener, 1);
        socklen_t len = sizeof sin;
        getsockname(listener, reinterpret_cast<sockaddr *>(&sin), &len);
        std::thread sender([&] {
            const int fd = socket(AF_INET, SOCK_STREAM, 0);
            connect(fd, reinterpret_cast<sockaddr *>(&sin), sizeof sin);
            for (const std::string &f : files) {
                size_t at = 0;
                while (at < f.size()) {
                    // send may take only part of what is offered, so the offset moves by what was
                    // accepted. MSG_NOSIGNAL turns a closed connection into an error return
                    // instead of a SIGPIPE that would end the process.
                    const ssize_t n = send(fd, f.data() + at, f.size() - at, MSG_NOSIGNAL);
                    if (n <= 0)
                        break;
                    at += size_t(n);
                }
            }
            // Closing the socket is what ends the receiver's loop: its recv returns 0 once all the
            // bytes are read.
            close(fd);
        });
        const int fd = accept(listener, nullptr, nullptr);
        std::vector<char> buffer(kFileBytes);
        uint64_t got = 0;
        for (;;) {
            const ssize_t n = recv(fd, buffer.data(), buffer.size(), 0);
            if (n <= 0)
                break;
            got += uint64_t(n);
        }
        benchmark::DoNotOptimize(got);
        sender.join();
        close(fd);
        close(listener);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kFiles * kFileBytes);
}
BENCHMARK(BM_PlainTcpCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

// zlib's inflate + crc32 over the same data.
void BM_ZlibInflateCrc(benchmark::State &state) {
    const auto &files = Files();
    std::vector<std::string> packed;
    for (const std::string &f : files) {
        // The size goes in as the room available, the worst case for this input, and comes back as
        // the packed length, to which the string is then cut.
        uLongf size = compressBound(f.size());
        std::string out(size, '\0');
        compress2(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(f.data()), f.size(), 6);
        out.resize(size);
        packed.push_back(out);
    }
    std::vector<uint8_t> buffer(kFileBytes);
    for (auto _ : state) {
        uLong crc = 0;
        for (const std::string &p : packed) {
            // Set again for each file, because uncompress overwrites it with the length it
            // produced.
            uLongf size = buffer.size();
            uncompress(buffer.data(), &size, reinterpret_cast<const Bytef *>(p.data()), p.size());
            crc ^= crc32(0, buffer.data(), size);
        }
        benchmark::DoNotOptimize(crc);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kFiles * kFileBytes);
}
BENCHMARK(BM_ZlibInflateCrc)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------
// Dependency expansion.
// ---------------------------------------------------------------------------
constexpr uint32_t kRecords = 150000;
// Four dependencies per record on average.
constexpr uint32_t kEdges = 600000;

// The same graph in two forms: the flat table that FcDepLoad takes, and a map from id to its first
// word and dependencies for the reference walk. The two id lists are the starting points for both.
struct DepGraph {
    std::string table;
    std::unordered_map<uint32_t, std::pair<uint32_t, std::vector<uint32_t>>> map;
    std::vector<uint32_t> manifest;
    std::vector<uint32_t> all;
};

const DepGraph &Graph() {
    static const DepGraph graph = [] {
        DepGraph g;
        // The fixed seed gives the same graph in every run. Edges are drawn freely, so a record
        // can name itself, repeat a dependency or be part of a cycle.
        std::mt19937 rng(150000);
        std::vector<std::vector<uint32_t>> deps(kRecords);
        for (uint32_t e = 0; e < kEdges; ++e)
            deps[rng() % kRecords].push_back(1 + rng() % kRecords);
        g.table = Word(0);
        for (uint32_t i = 0; i < kRecords; ++i) {
            // Ids run from 1 to 150,000, which leaves zero free to end a dependency list. Record 1
            // with dependencies 5 and 9 would be 0x10000001, 1, 5, 9, 0.
            const uint32_t id = i + 1;
            g.table += Word(0x10000000 + id) + Word(id);
            for (uint32_t d : deps[i])
                g.table += Word(d);
            g.table += Word(0);
            g.map[id] = {0x10000000 + id, deps[i]};
            g.all.push_back(id);
        }
        // Drawn with replacement, so the manifest may hold an id more than once.
        for (uint32_t k = 0; k < 4711; ++k)
            g.manifest.push_back(1 + rng() % kRecords);
        return g;
    }();
    return graph;
}

void BM_FcDepExpand(benchmark::State &state) {
    const DepGraph &g = Graph();
    FcDepLoad(static_cast<uint32_t>(g.table.size()), g.table.data());
    const std::vector<uint32_t> &ids = state.range(0) ? g.all : g.manifest;
    FcDepWorkspace *ws = nullptr;
    std::vector<FcDepPair> pairs;
    for (auto _ : state) {
        // The expansion works in place on the vector, so the starting pairs are filled in again on
        // each pass, inside the timed part. The workspace is carried from pass to pass and freed
        // after the loop.
        pairs.clear();
        for (uint32_t id : ids)
            pairs.push_back({0, id});
        FcDepExpand(&pairs, &ws, true);
        benchmark::DoNotOptimize(pairs.data());
    }
    state.counters["files"] = double(pairs.size());
    FcDepWorkspaceFree(&ws);
    FcDepFree();
}
BENCHMARK(BM_FcDepExpand)->Arg(0)->Arg(1)->ArgNames({"everything"})->Unit(benchmark::kMillisecond);

void BM_UnorderedMapWalk(benchmark::State &state) {
    const DepGraph &g = Graph();
    const std::vector<uint32_t> &ids = state.range(0) ? g.all : g.manifest;
    std::vector<FcDepPair> out;
    for (auto _ : state) {
        out.clear();
        // The set and the queue are new on each pass, so their allocations are part of the
        // measured cost.
        std::unordered_set<uint32_t> seen;
        std::queue<uint32_t> todo;
        for (uint32_t id : ids) {
            // Ids without a record are dropped, and insert reports true only the first time. Each
            // id is therefore queued at most once, which removes duplicates and ends the walk on
            // cycles.
            if (g.map.count(id) && seen.insert(id).second)
                todo.push(id);
        }
        while (!todo.empty()) {
            const uint32_t id = todo.front();
            todo.pop();
            const auto &record = g.map.at(id);
            out.push_back({record.first, id});
            for (uint32_t d : record.second) {
                if (g.map.count(d) && seen.insert(d).second)
                    todo.push(d);
            }
        }
        benchmark::DoNotOptimize(out.data());
    }
    // The same counter as in BM_FcDepExpand, so the sizes of the two results can be compared in
    // the output.
    state.counters["files"] = double(out.size());
}
BENCHMARK(BM_UnorderedMapWalk)->Arg(0)->Arg(1)->ArgNames({"everything"})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
