// The whole road over loopback: the client finds the test file server
// through the hosts table, loads the dependency table, fetches the files a
// batch needs (some as deltas) and the archive writer stores them. The
// checksums come from python's zlib (make_fc_vectors.py).
#include <chrono>
#include <fstream>
#include <thread>

#include "Base/rtl/Array.h"
#include "Base/rtl/Crc.h"
#include "Base/files/Profile.h"
#include "Base/rtl/Str.h"
#include "Base/rtl/Url.h"
#include "FcPeer.h"
#include "FcTestUtil.h"

using namespace fctest;

namespace {

// crc runs over the content and then the four bytes of the id, baseCrc over the older version
// alone. delta is 1 for a file that has an older version and 0 otherwise; the tests add it up to
// get the number of deltas to expect.
struct RoadVector {
    uint32_t id;
    uint32_t size;
    uint32_t delta;
    uint32_t crc;
    uint32_t baseCrc;
};
constexpr RoadVector kVectors[] = {
#include "FcRoadVectors.inc"
};

constexpr uint32_t kFcRoadAnnounced = 0x5000;
// The archive is expected to hold a fetched file under two ids, the plain one and the one with
// this bit set. ExpectLanded reads both.
constexpr uint32_t kFcRoadBit31 = 0x80000000u;

// Gives each id a value of its own, with room for an older one just below: id 5 has the value
// 0x10000005, and its older version is stored as 0x10000004.
uint32_t FcRoadValue(uint32_t id) {
    return 0x10000000u + id;
}

std::string FileContent(uint32_t id, uint32_t size) {
    return FcPeerContent(id, size);
}

// Makes the older version by changing one byte in 997, so both versions have the same size and
// differ in a few places: 2000 bytes change at 0, 997 and 1994. The argument is a copy, so the
// caller's content stays as it was. Applying it twice gives the content back.
std::string BaseOf(std::string data) {
    for (size_t i = 0; i < data.size(); i += 997)
        data[i] = static_cast<char>(data[i] ^ 0x5A);
    return data;
}

// The result can serve as the start value of a further CrcCompute, which is how the id of a file
// or the announced value is added after the content.
uint32_t Crc(const std::string &bytes) {
    return CrcCompute(0, bytes.data(), bytes.size());
}

// A clock that the test can push forward, so that the waits between
// connection attempts pass quickly; it never runs backwards.
std::atomic<uint32_t> g_extra{0};
// The extra is atomic because the test adds to it while threads of the client may be reading the
// clock. It is not set back between tests, as that would make the clock jump to an earlier time.
uint32_t FastClock() {
    return ExeTimeGetMs() + g_extra.load();
}

// The hosts table: slot n's name (plain and fully qualified) -> ips[n-1].
std::string HostsFile(const std::string &folder, const std::vector<std::string> &ips) {
    const std::string path = folder + "/hosts";
    std::ofstream f(path);
    // The addresses are dealt out in turn: with two of them, odd slots lead to the first and even
    // slots to the second.
    for (uint32_t slot = 1; slot <= 12; ++slot) {
        char16_t plain[64], fqdn[64];
        DnsNameBuild(0, u"File", slot, 1, 64, plain, 0);
        DnsNameBuild(0, u"File", slot, 1, 64, fqdn, kDnsNameFullyQualified);
        f << ips[(slot - 1) % ips.size()] << " " << AsciiOf(plain) << " " << AsciiOf(fqdn) << "\n";
    }
    // The stream closes as the function returns, so the table is complete on disk before the path
    // reaches the environment.
    return path;
}

// The peers listen on a port of their own, and the client learns of it through the profile in the
// archive. This must therefore be written before the client starts.
void WritePort(const ScratchArchive &archive, uint32_t port) {
    HProfile profile = ProfileCreate();
    ProfileSetUint(profile, u"File", u"ClientPort", port, 0);
    CArray<char16_t> text;
    ProfileWriteText(profile, &text);
    HandleClose(HandleOf(profile));
    archive.Write(kFcProfileFileId, std::string(reinterpret_cast<const char *>(text.data), text.count * 2));
}

// One road: peers on 127.0.0.1.. serving the files of vectors[first, end).
struct Road {
    TempDir dir;
    ScratchArchive archive;
    std::vector<std::unique_ptr<FcPeer>> peers;
    std::unique_ptr<EnvScope> env;
    std::vector<uint32_t> ids;

    Road(size_t first, size_t end, uint32_t peerCount) {
        FcSetClockForTest(FastClock);
        FcResetForTest(nullptr);
        // The first peer settles the port and the others take over the same one on their own
        // addresses, because the profile has room for a single port.
        peers.push_back(std::make_unique<FcPeer>(0x0100007F));
        std::vector<std::string> ips{"127.0.0.1"};
        for (uint32_t i = 1; i < peerCount; ++i) {
            peers.push_back(std::make_unique<FcPeer>(htonlForTest(0x7F000001 + i), peers[0]->Port()));
            ips.push_back("127.0.0." + std::to_string(i + 1));
        }
        std::vector<DepRecord> records;
        for (size_t i = first; i < end; ++i) {
            const RoadVector &v = kVectors[i];
            ids.push_back(v.id);
            const std::string content = FileContent(v.id, v.size);
            // Position i depends on i + 1 when i divides by 3, and on i + 2 when it divides by 5.
            // So 0 needs 1 and 2, 3 needs 4, and 5 needs 7. The tests against end keep a record
            // from naming a file that no peer has.
            DepRecord r{FcRoadValue(v.id), v.id, {}};
            if (i % 3 == 0 && i + 1 < end)
                r.deps.push_back(kVectors[i + 1].id);
            if (i % 5 == 0 && i + 2 < end)
                r.deps.push_back(kVectors[i + 2].id);
            records.push_back(r);
            // A delta needs the same older version on both sides, so it is given to the peers here
            // and put into the archive below. A file without one has to be sent whole.
            for (auto &peer : peers) {
                if (v.delta)
                    peer->AddFile(v.id, FcRoadValue(v.id) - 1, BaseOf(content), 0);
                peer->AddFile(v.id, FcRoadValue(v.id), content, v.crc);
            }
            if (v.delta)
                archive.Put(v.id, FcRoadValue(v.id) - 1, BaseOf(content));
        }
        const std::string table = Table(records);
        for (auto &peer : peers) {
            peer->Announce(kFcRoadAnnounced, 2, 3);
            // The checksum of the table continues over the four bytes of the announced value, in
            // the same way as that of a file continues over its id.
            peer->SetTable(table, CrcCompute(Crc(table), &kFcRoadAnnounced, 4));
        }
        WritePort(archive, peers[0]->Port());
        env = std::make_unique<EnvScope>(std::initializer_list<std::pair<const char *, const char *>>{
            {"VD_HOSTS", nullptr}, {"VD_RESOLVE_STRICT", "1"}});
        env->Set(HostsFile(dir.Path(), ips));
    }
    // This body runs before the members are destroyed, so the client is reset while the archive
    // and the peers it may be using still exist. The clock is taken away last.
    ~Road() {
        FcResetForTest(nullptr);
        FcSetClockForTest(nullptr);
    }
    // Turns 0x7F000002, which is easy to count up, into 0x0200007F, the order in which FcPeer
    // takes an address.
    static uint32_t htonlForTest(uint32_t hostOrder) { return __builtin_bswap32(hostOrder); }

    // Starts the client, queues the roots with their dependencies and
    // flushes until the batch is done; false on time-out.
    bool Fetch(const std::vector<uint32_t> &roots, uint32_t seconds) {
        FcStart(archive.Handle(), 0);
        // The limit is in real time, so pushing the test clock forward does not use it up.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        uint32_t dep = 0;
        while (FcGetServerState(&dep) != kFcStatusDone && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(dep, kFcRoadAnnounced);
        const uint32_t batch = FcQueueFiles(roots.data(), static_cast<uint32_t>(roots.size()), kFcQueueDependencies);
        bool done = false;
        while (!done && std::chrono::steady_clock::now() < until) {
            // The flush is repeated on each turn until the batch is done. A turn sleeps for about
            // 5 ms and adds 20 ms to the test clock, so a wait before reconnecting takes roughly a
            // fifth of its length.
            FcFlush();
            done = FcBatchState(batch) == kFcStatusDone;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            g_extra += 20;
        }
        if (!done) {
            FcStats stats;
            const uint32_t status = FcGetStats(&stats);
            std::string peersSeen;
            for (auto &peer : peers)
                peersSeen += " peer: " + std::to_string(peer->Connections()) + " connections, " +
                             std::to_string(peer->RequestsSeen()) + " requests";
            ADD_FAILURE() << "status " << status << " received " << stats.entriesReceived << " of "
                          << stats.entriesCreated << ", asked " << stats.requestedTotal << ", wanted "
                          << FcWantedCountForTest() << peersSeen;
        }
        // A file fetched again (a damaged copy) is requested again: the
        // progress never counts more files finished than requested.
        FcStats stats;
        FcGetStats(&stats);
        EXPECT_LE(stats.entriesReceived, stats.entriesCreated);
        // The client is stopped on failure as well as on success, after the statistics have been
        // read. The same Road can then call Fetch again, and the archive is compared with no
        // client running.
        FcStop();
        return done;
    }

    void ExpectLanded(size_t first, size_t end) const {
        uint32_t wrong = 0;
        for (size_t i = first; i < end; ++i) {
            const RoadVector &v = kVectors[i];
            const std::string content = FileContent(v.id, v.size);
            const bool same = archive.Read(v.id) == content && archive.Read(v.id | kFcRoadBit31) == content;
            EXPECT_TRUE(same) << "file " << std::hex << v.id << " (" << std::dec << v.size << " bytes) read back "
                              << archive.Read(v.id).size() << " bytes";
            // Gives up at the fourth wrong file, so that one common cause does not print the whole
            // list.
            wrong += !same;
            if (wrong > 3)
                break;
        }
    }
};

}  // namespace

TEST(FileRoad, GeneratorMatchesThePythonReferences) {
    // The other tests compare the archive with FileContent, so this one ties the generator and
    // BaseOf to outside values first. If it fails, failures further down say little about the
    // client.
    for (const RoadVector &v : kVectors) {
        const std::string content = FileContent(v.id, v.size);
        ASSERT_EQ(CrcCompute(Crc(content), &v.id, 4), v.crc) << std::hex << v.id;
        ASSERT_EQ(Crc(BaseOf(content)), v.baseCrc) << std::hex << v.id;
    }
}

TEST(FileRoad, TwoHundredFilesLandByteExact) {
    const size_t count = std::size(kVectors);
    Road road(0, count, 1);
    // Two files in three are roots; the table brings in the third.
    std::vector<uint32_t> roots;
    // The files left out are those with i % 3 == 1. Each follows a position that divides by 3 and
    // so is a dependency of a root: 1 comes in through 0, and 4 through 3.
    for (size_t i = 0; i < count; ++i) {
        if (i % 3 != 1)
            roots.push_back(kVectors[i].id);
    }
    ASSERT_TRUE(road.Fetch(roots, 240));
    road.ExpectLanded(0, count);
    uint32_t sentTwice = 0, notSent = 0;
    for (uint32_t id : road.ids) {
        // Counting per file shows what the content check cannot: a file sent twice would still
        // land correctly, and one that was not sent at all would mean that its content came from
        // somewhere else.
        const uint32_t n = road.peers[0]->SentCount(id);
        sentTwice += n > 1;
        notSent += n == 0;
    }
    EXPECT_EQ(sentTwice, 0u);
    EXPECT_EQ(notSent, 0u);
    EXPECT_EQ(road.peers[0]->Connections(), 1u);
    uint32_t deltas = 0;
    for (const RoadVector &v : kVectors)
        deltas += v.delta;
    EXPECT_EQ(road.peers[0]->DeltasSent(), deltas) << "every file with an older version came as a delta";
}

TEST(FileRoad, FaultyServerIsDroppedAndTheFilesLandAfterReconnecting) {
    struct Case {
        const char *what;
        FcPeerFault fault;
        uint32_t closeAfterFiles;
    } cases[] = {
        {"bad sequence byte", FcPeerFault::kBadSequence, 0},
        {"type 4", FcPeerFault::kType4, 0},
        {"short packet", FcPeerFault::kShortPacket, 0},
        {"duplicate file", FcPeerFault::kDuplicateFile, 0},
        {"file start during a transfer", FcPeerFault::kStartDuringTransfer, 0},
        {"wrong checksum", FcPeerFault::kBadChecksum, 0},
        {"close after a file", FcPeerFault::kNone, 2},
    };
    for (const Case &c : cases) {
        Road road(0, 8, 1);
        // The first connection misbehaves; the next one serves.
        FcPeerScript faulty;
        faulty.fault = c.fault;
        faulty.faultId = kVectors[7].id;  // 194 KiB: many data packets
        faulty.closeAfterFiles = c.closeAfterFiles;
        road.peers[0]->SetScript(0, faulty);
        road.peers[0]->SetScript(1, FcPeerScript{});
        std::vector<uint32_t> roots;
        for (size_t i = 0; i < 8; ++i)
            roots.push_back(kVectors[i].id);
        ASSERT_TRUE(road.Fetch(roots, 60)) << c.what;
        road.ExpectLanded(0, 8);
        // The wrong checksum is left out because the test does not require a reconnection for it.
        // In the other cases exactly one follows: the faulty connection and the one that serves.
        if (c.fault != FcPeerFault::kBadChecksum) {
            EXPECT_EQ(road.peers[0]->Connections(), 2u) << c.what;
        }
    }
}

TEST(FileRoad, SilentServerIsPassedOver) {
    Road road(0, 4, 2);
    FcPeerScript silent;
    silent.silent = true;
    road.peers[0]->SetScript(0, silent);
    std::vector<uint32_t> roots{kVectors[0].id, kVectors[1].id, kVectors[2].id, kVectors[3].id};
    ASSERT_TRUE(road.Fetch(roots, 60));
    road.ExpectLanded(0, 4);
    // With two peers the odd slots lead to the silent one and the even slots to this one, so the
    // file must have come from here, and once.
    EXPECT_EQ(road.peers[1]->SentCount(kVectors[3].id), 1u);
}

TEST(FileRoad, ServerThatAcceptsAndNeverAnswersCountsAsFailed) {
    Road road(0, 4, 1);
    FcPeerScript silent;
    silent.silent = true;
    road.peers[0]->SetScript(0, silent);
    FcStart(road.archive.Handle(), 0);
    // The test clock runs 20 ms ahead per real millisecond or so: the 30 s
    // limit and the wait before the next attempt pass in a few real seconds.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    uint32_t dep = 0, status = 0;
    // The status is assigned inside the condition, so after the loop it still holds the last
    // answer for the check below.
    while ((status = FcGetServerState(&dep)) != kFcStatusFailed && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // At 100 ms a turn, the 30 seconds take some 300 turns of about 5 ms each.
        g_extra += 100;
    }
    FcStop();
    EXPECT_EQ(status, kFcStatusFailed) << "the silent connection is dropped and the other port refuses";
    EXPECT_GE(road.peers[0]->Connections(), 1u);
}

TEST(FileRoad, FileThatFailsEveryTimeEndsInFailureAfterFiveAttempts) {
    Road road(0, 4, 1);
    FcPeerScript bad;
    bad.fault = FcPeerFault::kBadChecksumAlways;
    bad.faultId = kVectors[2].id;
    road.peers[0]->SetScript(0, bad);
    FcStart(road.archive.Handle(), 0);
    const std::vector<uint32_t> roots{kVectors[0].id, kVectors[1].id, kVectors[2].id, kVectors[3].id};
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    uint32_t dep = 0;
    while (FcGetServerState(&dep) != kFcStatusDone && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // No dependency flag here: the batch consists of just these four files, so the one that fails
    // is among the roots.
    const uint32_t batch = FcQueueFiles(roots.data(), uint32_t(roots.size()), 0);
    uint32_t status = 0;
    while ((status = FcBatchState(batch)) != kFcStatusFailed && std::chrono::steady_clock::now() < until) {
        FcFlush();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        g_extra += 100;  // the waits before reconnecting pass quickly
    }
    FcStop();
    EXPECT_EQ(status, kFcStatusFailed);
    EXPECT_EQ(road.peers[0]->SentCount(kVectors[2].id), 5u) << "five attempts, then no more";
    // Road puts an older version into the archive for a file with a delta, so this check relies on
    // vector 2 having none.
    EXPECT_FALSE(road.archive.Has(kVectors[2].id)) << "nothing wrong is stored";
    // The failing file ends the batch as failed but does not keep the others from being stored.
    EXPECT_EQ(road.archive.Read(kVectors[0].id), FileContent(kVectors[0].id, kVectors[0].size));
}

TEST(FileRoad, RestartAfterStopFindsTheServersAgain) {
    Road road(0, 4, 1);
    ASSERT_TRUE(road.Fetch({kVectors[0].id, kVectors[1].id}, 30));
    // The client is started a second time without a reset in between, so what the first stop left
    // behind must not prevent a new search. Two starts give the two connections counted below.
    ASSERT_TRUE(road.Fetch({kVectors[2].id, kVectors[3].id}, 30)) << "the second start looks the slots up again";
    road.ExpectLanded(0, 4);
    EXPECT_EQ(road.peers[0]->Connections(), 2u);
}

TEST(FileRoad, BatchOfFilesAlreadyPresentFinishesWithoutATransfer) {
    Road road(0, 6, 1);
    std::vector<uint32_t> roots;
    for (size_t i = 0; i < 6; ++i)
        roots.push_back(kVectors[i].id);
    ASSERT_TRUE(road.Fetch(roots, 30));
    uint64_t sent = 0;
    for (uint32_t id : road.ids)
        sent += road.peers[0]->SentCount(id);
    // The next start queues before its table loads; nothing arrives to
    // finish the batch, so the table's load must.
    ASSERT_TRUE(road.Fetch(roots, 30));
    // The sums cover the dependencies as well as the roots. Equal sums mean that the second batch
    // was finished from the archive without a single file being sent.
    uint64_t sentAfter = 0;
    for (uint32_t id : road.ids)
        sentAfter += road.peers[0]->SentCount(id);
    EXPECT_EQ(sentAfter, sent);
    road.ExpectLanded(0, 6);
}
