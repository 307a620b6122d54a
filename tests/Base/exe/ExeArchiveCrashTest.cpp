// The archive against crashes and failing I/O at the storage seam: a seeded
// workload of writes, deletes and links runs over a SimFile; before every
// queued request the test "crashes" (keeps the durable bytes plus a prefix of
// the volatile writes, or a prefix with its last write torn at a sector, or
// a random subset), reopens the image and checks it holds exactly the old or
// the new committed content. Set VD_ARCHIVE_SOAK=<seeds> for a longer run.
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "ArchiveSim.h"
#include "Base/exe/ExeApi.h"
#include "TestSupport/TestSupport.h"

using namespace archive_sim;

namespace {

constexpr uint32_t kMaxId = 24;
constexpr uint8_t kMaxStream = 3;

// What the archive should hold: ids name chains, chains hold streams.
struct Model {
    std::map<uint32_t, int> idChain;
    std::map<int, std::map<uint8_t, Bytes>> chains;
    int nextChain = 1;

    Content View() const {
        Content out;
        for (const auto &[id, chain] : idChain)
            out[id] = chains.at(chain);
        return out;
    }
    void Write(uint32_t id, uint8_t stream, const Bytes &data) {
        auto it = idChain.find(id);
        if (it == idChain.end())
            it = idChain.emplace(id, nextChain++).first;
        chains[it->second][stream] = data;
    }
    void Delete(uint32_t id) {
        auto it = idChain.find(id);
        if (it == idChain.end())
            return;
        const int chain = it->second;
        idChain.erase(it);
        for (const auto &[other, c] : idChain) {
            if (c == chain)
                return;
        }
        chains.erase(chain);
    }
    bool Link(uint32_t newId, uint32_t existing) {
        if (newId == existing)
            return true;
        auto it = idChain.find(existing);
        if (it == idChain.end())
            return false;
        const int chain = it->second;
        Delete(newId);
        idChain[newId] = chain;
        return true;
    }
};

Bytes RandomBytes(std::mt19937 &rng, size_t n) {
    Bytes out(n);
    for (auto &b : out)
        b = static_cast<uint8_t>(rng());
    return out;
}

// The sequence number of the MFT the image's header names, 0 when none.
uint32_t NamedSequence(const Bytes &image) {
    if (image.size() < 32)
        return 0;
    ArchiveHeader h;
    memcpy(&h, image.data(), sizeof h);
    if (memcmp(h.magic, kArchiveMagic, 4) != 0 || h.mftSize < 384 || h.mftOffset + 24 > image.size())
        return 0;
    uint32_t words[2];
    memcpy(words, image.data() + h.mftOffset, 8);
    return words[0] == kMftMagic ? words[1] : 0;
}

int g_repairs = 0;
void CountRepair(uint32_t, uint32_t) {
    ++g_repairs;
}

struct CrashStats {
    size_t points = 0;
    size_t images = 0;
};

// Opens a crash image read-only and checks it against the snapshots.
void CheckImage(const Bytes &image, uint32_t durableSeq, const std::map<uint32_t, Content> &snapshots,
                const std::string &where) {
    SimFile file(image);
    ArchiveStorage s = file.Storage(false);
    g_repairs = 0;
    uint32_t error = 0;
    ExeArchive *a = ExeArchiveOpen(image.size(), false, CountRepair, &s, &file, &error);
    file.archive = a;
    if (durableSeq == 0) {
        // Nothing was committed yet: no archive, or the empty first one.
        if (!a) {
            ASSERT_EQ(error, kArchiveOpenNoArchive) << where;
            return;
        }
    }
    ASSERT_NE(a, nullptr) << where;
    ASSERT_TRUE(ExeArchiveCheck(a)) << where;
    const uint32_t seq = ExeArchiveSequence(a);
    if (durableSeq != 0) {
        EXPECT_EQ(g_repairs, 0) << where;
        ASSERT_TRUE(seq == durableSeq || seq == durableSeq + 1) << where << " seq " << seq << " durable " << durableSeq;
    }
    auto snap = snapshots.find(seq);
    ASSERT_NE(snap, snapshots.end()) << where << " seq " << seq;
    Content got;
    std::string why;
    ASSERT_TRUE(ReadAll(a, &file, kMaxId, kMaxStream, &got, &why)) << where << ": " << why;
    ASSERT_TRUE(got == snap->second) << where << " seq " << seq << ": content is not the committed one";
    ExeArchiveClose(a);
}

// Reopens an image writable, keeps working on it and checks the result.
void ContinueOn(const Bytes &image, std::mt19937 &rng, const std::string &where) {
    SimFile file(image);
    ArchiveStorage s = file.Storage(true);
    ExeArchive *a = ExeArchiveOpen(image.size(), true, nullptr, &s, &file);
    ASSERT_NE(a, nullptr) << where;
    file.archive = a;
    file.Pump();
    std::map<std::pair<uint32_t, uint8_t>, Bytes> wrote;
    for (int i = 0; i < 4; ++i) {
        // Ids the workload never links, so each names its own chain.
        const uint32_t id = 100 + rng() % 8;
        const uint8_t stream = static_cast<uint8_t>(rng() % (kMaxStream + 1));
        Bytes data = RandomBytes(rng, rng() % 3000);
        ExeArchiveWriteStream(a, id, stream, data.data(), static_cast<uint32_t>(data.size()), 0);
        wrote[{id, stream}] = data;
        if (rng() % 2)
            file.Pump();
    }
    file.Pump();
    ASSERT_TRUE(ExeArchiveCheck(a)) << where;
    const uint64_t end = ExeArchiveClose(a);
    Bytes after = file.current;
    after.resize(end);  // the owner truncates to the used end
    SimFile again(after);
    ArchiveStorage r = again.Storage(false);
    ExeArchive *b = ExeArchiveOpen(after.size(), false, nullptr, &r, &again);
    ASSERT_NE(b, nullptr) << where;
    again.archive = b;
    for (const auto &[key, data] : wrote) {
        uint32_t idx, size, trailer;
        ASSERT_TRUE(ExeArchiveStreamInfo(b, key.first, key.second, &idx, &size, &trailer)) << where;
        Bytes got(size);
        if (size) {
            uint32_t crc;
            ExeArchiveReadStream(b, idx, got.data(), &crc);
            again.Pump();
        }
        ASSERT_EQ(got, data) << where;
    }
    ExeArchiveClose(b);
}

// Runs one seeded workload; before every queued request, checks every crash
// image that the request boundary allows.
void RunCrashWorkload(uint32_t seed, int operations, CrashStats *stats) {
    std::mt19937 rng(seed);
    std::mt19937 crashRng(seed ^ 0x9E3779B9u);
    Model model;
    std::map<uint32_t, Content> snapshots;
    snapshots[0] = Content{};

    SimFile file;
    ArchiveStorage storage = file.Storage(true);
    ExeArchive *archive = nullptr;
    uint32_t lastSeq = 0;
    auto noteCommit = [&] {
        if (!archive)
            return;
        const uint32_t seq = ExeArchiveSequence(archive);
        if (seq != lastSeq) {
            snapshots[seq] = model.View();
            lastSeq = seq;
        }
    };
    int opIndex = 0;
    file.beforeOp = [&](const SimFile::Op &op) {
        if (op.kind == SimFile::kRead || testing::Test::HasFatalFailure())
            return;
        ++stats->points;
        const uint32_t durableSeq = NamedSequence(file.durable);
        const std::string where = "seed " + std::to_string(seed) + " op " + std::to_string(opIndex);
        for (size_t keep = 0; keep <= file.unsynced.size(); ++keep) {
            CheckImage(file.CrashImage(keep), durableSeq, snapshots, where + " keep " + std::to_string(keep));
            ++stats->images;
            if (keep == 0)
                continue;
            // The last kept write torn at a sector boundary inside it.
            const SimWrite &w = file.unsynced[keep - 1];
            const uint64_t firstBoundary = (w.offset / 512 + 1) * 512;
            if (firstBoundary < w.offset + w.bytes.size()) {
                const uint64_t sectors = (w.offset + w.bytes.size() - firstBoundary + 511) / 512;
                const uint64_t cut = firstBoundary + 512 * (crashRng() % sectors) - w.offset;
                CheckImage(file.CrashImage(keep, cut), durableSeq, snapshots,
                           where + " torn " + std::to_string(keep));
                ++stats->images;
            }
        }
        // Disks reorder volatile writes: any subset may have landed.
        if (file.unsynced.size() > 1) {
            Bytes image = file.durable;
            for (const SimWrite &w : file.unsynced) {
                if (crashRng() % 2)
                    SimFile::ApplyTo(&image, w.offset, w.bytes);
            }
            CheckImage(image, durableSeq, snapshots, where + " subset");
            ++stats->images;
        }
        if (crashRng() % 16 == 0)
            ContinueOn(file.CrashImage(crashRng() % (file.unsynced.size() + 1)), crashRng, where + " continue");
    };

    archive = ExeArchiveOpen(0, true, nullptr, &storage, &file);
    ASSERT_NE(archive, nullptr);
    file.archive = archive;
    noteCommit();
    auto pumpSome = [&](bool all) {
        size_t steps = all ? SIZE_MAX : rng() % 6;
        while (steps-- > 0 && file.Step()) {
            noteCommit();
            if (testing::Test::HasFatalFailure())
                return;
        }
    };
    for (opIndex = 0; opIndex < operations && !testing::Test::HasFatalFailure(); ++opIndex) {
        const uint32_t r = rng() % 100;
        const uint32_t id = rng() % kMaxId + 1;
        if (r < 60) {
            const uint8_t stream = static_cast<uint8_t>(rng() % (kMaxStream + 1));
            size_t size = rng() % 8 == 0 ? rng() % 20000 : rng() % 1500;
            if (rng() % 10 == 0)
                size = 0;
            Bytes data = RandomBytes(rng, size);
            ExeArchiveWriteStream(archive, id, stream, data.data(), static_cast<uint32_t>(data.size()), 0);
            model.Write(id, stream, data);
        } else if (r < 75) {
            ExeArchiveDeleteId(archive, id);
            model.Delete(id);
        } else if (r < 85) {
            const uint32_t existing = rng() % kMaxId + 1;
            ExeArchiveLinkId(archive, id, existing);
            model.Link(id, existing);
        } else {
            ExeArchiveSetAutoCommit(archive, rng() % 3 != 0);
        }
        noteCommit();
        pumpSome(rng() % 4 == 0);
    }
    ExeArchiveSetAutoCommit(archive, true);
    noteCommit();
    pumpSome(true);
    file.beforeOp = nullptr;
    ASSERT_TRUE(ExeArchiveCheck(archive));
    ASSERT_EQ(ExeArchiveCommitPhase(archive), 0u);
    ExeArchiveClose(archive);
    // The end state opens to the last commit.
    CheckImage(file.current, NamedSequence(file.current), snapshots, "final");
}

uint32_t SoakSeeds() {
    const char *env = getenv("VD_ARCHIVE_SOAK");
    return env ? static_cast<uint32_t>(strtoul(env, nullptr, 10)) : 0;
}

}  // namespace

TEST(ArchiveCrash, ReopensConsistentAfterCrashAtAnyWrite) {
    CrashStats stats;
    const uint32_t seeds = 5 + SoakSeeds();
    for (uint32_t seed = 1; seed <= seeds && !HasFatalFailure(); ++seed)
        RunCrashWorkload(seed, 80, &stats);
    // Thousands of crash images from hundreds of crash points.
    EXPECT_GT(stats.points, 500u);
    EXPECT_GT(stats.images, 3000u);
    RecordProperty("crash_points", static_cast<int>(stats.points));
    RecordProperty("crash_images", static_cast<int>(stats.images));
    printf("crash points %zu, images %zu\n", stats.points, stats.images);
}

namespace {

enum class Fault { kWrite, kFlush };

struct FaultResult {
    bool triggered = false;
    size_t writes = 0;
    size_t flushes = 0;
};

// Opens an image read-only; every file it serves must hold the committed
// content of the sequence it names, and only suspects may be missing.
void CheckFaultImage(const Bytes &image, const std::map<uint32_t, Content> &snapshots,
                     const std::set<uint32_t> &suspects, const std::string &where) {
    SimFile file(image);
    ArchiveStorage s = file.Storage(false);
    ExeArchive *a = ExeArchiveOpen(image.size(), false, nullptr, &s, &file);
    file.archive = a;
    if (!a) {
        ASSERT_EQ(NamedSequence(image), 0u) << where;
        return;
    }
    ASSERT_TRUE(ExeArchiveCheck(a)) << where;
    auto snap = snapshots.find(ExeArchiveSequence(a));
    ASSERT_NE(snap, snapshots.end()) << where;
    Content got;
    std::string why;
    ASSERT_TRUE(ReadAll(a, &file, kMaxId, kMaxStream, &got, &why)) << where << ": " << why;
    for (const auto &[id, streams] : got) {
        auto it = snap->second.find(id);
        ASSERT_TRUE(it != snap->second.end() && it->second == streams) << where << " id " << id;
    }
    for (const auto &[id, streams] : snap->second) {
        if (!got.count(id)) {
            ASSERT_TRUE(suspects.count(id)) << where << " lost id " << id;
        }
    }
    ExeArchiveClose(a);
}

FaultResult RunFaultWorkload(uint32_t seed, Fault fault, uint32_t failAt) {
    FaultResult result;
    std::mt19937 rng(seed);
    Model model;
    std::map<uint32_t, Content> snapshots;
    snapshots[0] = Content{};
    SimFile file;
    if (fault == Fault::kWrite)
        file.failWriteAsyncAt = failAt;
    else
        file.failFlushAt = failAt;
    ArchiveStorage storage = file.Storage(true);
    ExeArchive *archive = ExeArchiveOpen(0, true, nullptr, &storage, &file);
    file.archive = archive;
    uint32_t lastSeq = ExeArchiveSequence(archive);
    snapshots[lastSeq] = Content{};
    std::set<uint32_t> touchedBefore, touchedSince, suspects;
    auto observe = [&] {
        const uint32_t seq = ExeArchiveSequence(archive);
        if (seq != lastSeq) {
            snapshots[seq] = model.View();
            lastSeq = seq;
            touchedBefore = touchedSince;
            touchedSince.clear();
        }
        ArchiveHeader h;
        ExeArchiveGetHeader(archive, &h);
        if ((h.flags & ARCHIVE_FLAG_CORRUPT) && !result.triggered) {
            result.triggered = true;
            std::set<int> chains;
            for (uint32_t id : touchedBefore)
                suspects.insert(id);
            for (uint32_t id : touchedSince)
                suspects.insert(id);
            for (uint32_t id : suspects) {
                if (model.idChain.count(id))
                    chains.insert(model.idChain[id]);
            }
            for (const auto &[id, chain] : model.idChain) {
                if (chains.count(chain))
                    suspects.insert(id);
            }
        }
    };
    const std::string where = "fault " + std::to_string(static_cast<int>(fault)) + " at " + std::to_string(failAt);
    std::mt19937 pick(seed + failAt);
    file.beforeOp = [&](const SimFile::Op &op) {
        if (op.kind == SimFile::kRead || testing::Test::HasFatalFailure() || pick() % 4 != 0)
            return;
        CheckFaultImage(pick() % 2 ? file.durable : file.current, snapshots, suspects, where);
    };
    for (int i = 0; i < 30 && !testing::Test::HasFatalFailure(); ++i) {
        const uint32_t id = rng() % kMaxId + 1;
        const uint32_t r = rng() % 100;
        if (r < 70) {
            const uint8_t stream = static_cast<uint8_t>(rng() % (kMaxStream + 1));
            Bytes data = RandomBytes(rng, rng() % 2500 + 1);
            ExeArchiveWriteStream(archive, id, stream, data.data(), static_cast<uint32_t>(data.size()), 0);
            model.Write(id, stream, data);
            touchedSince.insert(id);
        } else if (r < 85) {
            ExeArchiveDeleteId(archive, id);
            model.Delete(id);
        } else {
            const uint32_t existing = rng() % kMaxId + 1;
            ExeArchiveLinkId(archive, id, existing);
            model.Link(id, existing);
            touchedSince.insert(id);
        }
        observe();
        for (size_t steps = rng() % 8; steps > 0 && file.Step(); --steps)
            observe();
    }
    // A failed commit waits for the next change; one more write retries it.
    for (int round = 0; round < 3; ++round) {
        while (file.Step())
            observe();
        Bytes data = RandomBytes(rng, 100);
        ExeArchiveWriteStream(archive, kMaxId, 0, data.data(), 100, 0);
        model.Write(kMaxId, 0, data);
        observe();
    }
    while (file.Step())
        observe();
    file.beforeOp = nullptr;
    EXPECT_TRUE(ExeArchiveCheck(archive)) << where;
    result.writes = file.writeAsyncCalls;
    result.flushes = file.flushCalls;
    ExeArchiveClose(archive);
    CheckFaultImage(file.current, snapshots, suspects, where + " final");
    return result;
}

}  // namespace

TEST(ArchiveCrash, AFailingWriteOrFlushAtAnyCallSiteLeavesOldOrNewState) {
    const FaultResult clean = RunFaultWorkload(42, Fault::kWrite, 0);
    ASSERT_FALSE(clean.triggered);
    size_t triggered = 0;
    for (uint32_t k = 1; k <= clean.writes && !HasFatalFailure(); ++k)
        triggered += RunFaultWorkload(42, Fault::kWrite, k).triggered;
    for (uint32_t k = 1; k <= clean.flushes && !HasFatalFailure(); ++k)
        triggered += RunFaultWorkload(42, Fault::kFlush, k).triggered;
    // Almost every injected failure is reported by a later flush or barrier.
    EXPECT_GT(triggered, (clean.writes + clean.flushes) / 2);
    printf("fault runs %zu, reported %zu\n", clean.writes + clean.flushes, triggered);
}

namespace {

// A header whose magic and checksum hold: the file claims to be an archive.
bool HeaderClaimsArchive(const Bytes &image) {
    if (image.size() < sizeof(ArchiveHeader))
        return false;
    ArchiveHeader h;
    memcpy(&h, image.data(), sizeof h);
    return memcmp(h.magic, kArchiveMagic, 4) == 0 && h.headerCrc == CrcCompute(0, &h, 12);
}

// Every crash image of the file's pending writes (each prefix, and each
// prefix with its last write torn at its first sector boundary).
template <typename Fn>
void ForEachCrashImage(const SimFile &file, Fn check) {
    for (size_t keep = 0; keep <= file.unsynced.size(); ++keep) {
        check(file.CrashImage(keep), "keep " + std::to_string(keep));
        if (keep == 0)
            continue;
        const SimWrite &w = file.unsynced[keep - 1];
        const uint64_t boundary = (w.offset / 512 + 1) * 512;
        if (boundary < w.offset + w.bytes.size())
            check(file.CrashImage(keep, boundary - w.offset), "torn " + std::to_string(keep));
    }
}

// Opens an image read-only (running the repair in memory when the header
// asks for it) and reads every stream; false when nothing opens.
bool OpenAndRead(const Bytes &image, Content *out, int *repairs, std::string *why) {
    SimFile file(image);
    ArchiveStorage s = file.Storage(false);
    g_repairs = 0;
    ExeArchive *a = ExeArchiveOpen(image.size(), false, CountRepair, &s, &file);
    *repairs = g_repairs;
    if (!a)
        return false;
    file.archive = a;
    const bool ok = ReadAll(a, &file, kMaxId, kMaxStream, out, why);
    ExeArchiveClose(a);
    if (!ok)
        out->clear();
    return ok;
}

// Opens the image writable and runs what the open starts, checking every
// crash image of its writes on the way: each opens (read-only) to the
// expected content, without a repair unless one is allowed. The used end
// after the open's commits and the file as they left it come back.
struct Reopened {
    uint64_t end = 0;
    Bytes current;
    size_t images = 0;
    bool consistent = false;
};

Reopened ReopenCheckingEveryCrash(const Bytes &image, const Content &expected, bool repairAllowed) {
    SimFile file(image);
    ArchiveStorage storage = file.Storage(true);
    Reopened out;
    file.beforeOp = [&](const SimFile::Op &op) {
        if (op.kind == SimFile::kRead || testing::Test::HasFatalFailure())
            return;
        ForEachCrashImage(file, [&](const Bytes &crashed, const std::string &where) {
            ++out.images;
            Content got;
            int repairs = 0;
            std::string why;
            ASSERT_TRUE(OpenAndRead(crashed, &got, &repairs, &why)) << where << " " << why;
            EXPECT_TRUE(got == expected) << where << ": every stream, whatever the crash";
            if (!repairAllowed) {
                EXPECT_EQ(repairs, 0) << where;
            }
        });
    };
    ExeArchive *r = ExeArchiveOpen(image.size(), true, nullptr, &storage, &file);
    EXPECT_NE(r, nullptr);
    if (!r)
        return out;
    file.archive = r;
    file.Pump();
    file.beforeOp = nullptr;
    out.consistent = ExeArchiveCheck(r);
    out.end = ExeArchiveClose(r);
    out.current = file.current;
    return out;
}

}  // namespace

TEST(ArchiveCrash, CreationNeverLeavesAHeaderThatNamesTablesNotYetWritten) {
    std::mt19937 rng(7);
    SimFile file;
    ArchiveStorage storage = file.Storage(true);
    Content written;
    size_t images = 0;
    file.beforeOp = [&](const SimFile::Op &op) {
        if (op.kind == SimFile::kRead || testing::Test::HasFatalFailure())
            return;
        ForEachCrashImage(file, [&](const Bytes &image, const std::string &where) {
            ++images;
            if (!HeaderClaimsArchive(image))
                return;  // no archive yet: the next start creates one
            Content got;
            int repairs = 0;
            std::string why;
            ASSERT_TRUE(OpenAndRead(image, &got, &repairs, &why)) << where << " " << why;
            EXPECT_EQ(repairs, 0) << where << ": a header names only durable tables";
            EXPECT_TRUE(got.empty() || got == written) << where;
        });
    };
    ExeArchive *a = ExeArchiveOpen(0, true, nullptr, &storage, &file);
    ASSERT_NE(a, nullptr);
    file.archive = a;
    // The first fill goes out with the creation's own commit still running.
    for (uint32_t id = 1; id <= 6; ++id) {
        Bytes data = RandomBytes(rng, 200 + rng() % 3000);
        ExeArchiveWriteStream(a, id, 0, data.data(), uint32_t(data.size()), 0);
        written[id][0] = data;
    }
    file.Pump();
    file.beforeOp = nullptr;
    ASSERT_EQ(ExeArchiveCommitPhase(a), 0u);
    ExeArchiveClose(a);
    Content got;
    int repairs = 0;
    std::string why;
    ASSERT_TRUE(OpenAndRead(file.current, &got, &repairs, &why)) << why;
    EXPECT_TRUE(got == written);
    EXPECT_GT(images, 10u);
}

TEST(ArchiveCrash, RepairOfANonEmptyArchiveIsCrashSafe) {
    std::mt19937 rng(11);
    // A non-empty archive, then one stream's bytes damaged and the header
    // asking for the repair, as a failed read leaves it.
    SimFile clean;
    ArchiveStorage cs = clean.Storage(true);
    ExeArchive *a = ExeArchiveOpen(0, true, nullptr, &cs, &clean);
    ASSERT_NE(a, nullptr);
    clean.archive = a;
    Content expected;
    for (uint32_t id = 1; id <= 8; ++id) {
        for (uint8_t stream = 0; stream < 2; ++stream) {
            Bytes data = RandomBytes(rng, 100 + rng() % 2000);
            ExeArchiveWriteStream(a, id, stream, data.data(), uint32_t(data.size()), 0);
            expected[id][stream] = data;
        }
    }
    clean.Pump();
    uint32_t index = 0, size = 0, trailer = 0;
    ASSERT_TRUE(ExeArchiveStreamInfo(a, 5, 1, &index, &size, &trailer));
    const uint64_t damaged = ExeArchiveMft(a)[index].dataOffset + size / 2;
    ExeArchiveMarkCorrupt(a);
    clean.Pump();
    const uint64_t end = ExeArchiveClose(a);
    Bytes image = clean.current;
    image.resize(end);
    image[damaged] ^= 0x5A;
    expected.erase(5);  // the repair drops the whole file whose stream fails

    const Reopened r = ReopenCheckingEveryCrash(image, expected, true);
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    Content got;
    int repairs = 0;
    std::string why;
    ASSERT_TRUE(OpenAndRead(r.current, &got, &repairs, &why)) << why;
    EXPECT_TRUE(got == expected);
    EXPECT_EQ(repairs, 0) << "the committed repair needs no second one";
    EXPECT_GT(r.images, 5u);
}

// A large file deleted below others (a refused program image once left
// 17.5 MB so): the next writable open moves the streams above the hole into
// it and the used end falls, so the closed file is that much shorter. Every
// crash image on the way opens without a repair and holds every stream.
TEST(ArchiveCrash, FreeSpaceBelowOtherFilesIsReclaimedAtOpenWithoutLosingAnything) {
    std::mt19937 rng(23);
    SimFile clean;
    ArchiveStorage cs = clean.Storage(true);
    ExeArchive *a = ExeArchiveOpen(0, true, nullptr, &cs, &clean);
    ASSERT_NE(a, nullptr);
    clean.archive = a;
    Content expected;
    const auto write = [&](uint32_t id, uint8_t stream, size_t size) {
        Bytes data = RandomBytes(rng, size);
        ExeArchiveWriteStream(a, id, stream, data.data(), uint32_t(data.size()), 0);
        expected[id][stream] = data;
        clean.Pump();
    };
    write(1, 0, 5000);
    write(2, 0, 5 << 18);  // the image, 1.25 MiB
    for (uint32_t id = 3; id <= 8; ++id)
        write(id, id % 2, 40000 + rng() % 40000);
    ASSERT_EQ(ExeArchiveDeleteId(a, 2), 1u);
    expected.erase(2);
    clean.Pump();
    write(9, 0, 700);  // a commit after the delete's: the hole is free space
    const uint64_t before = ExeArchiveClose(a);
    ASSERT_GT(before, uint64_t{5} << 18);
    Bytes image = clean.current;
    image.resize(before);

    const Reopened r = ReopenCheckingEveryCrash(image, expected, false);
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    EXPECT_TRUE(r.consistent);
    EXPECT_LT(r.end, before - (uint64_t{1} << 20)) << "at least 1 of the 1.25 MiB freed is gone from the file";
    EXPECT_GT(r.images, 10u);
    Bytes shortened = r.current;
    shortened.resize(r.end);
    Content got;
    int repairs = 0;
    std::string why;
    ASSERT_TRUE(OpenAndRead(shortened, &got, &repairs, &why)) << why;
    EXPECT_TRUE(got == expected);
    EXPECT_EQ(repairs, 0);
}
