#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "ArchiveSim.h"
#include "Base/exe/ExeApi.h"
#include "Base/rtl/Array.h"
#include "TestSupport/TestSupport.h"

using namespace archive_sim;

namespace {

Bytes Pattern(size_t n, uint32_t seed) {
    Bytes out(n);
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < n; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        out[i] = static_cast<uint8_t>(x);
    }
    return out;
}

// An archive over a SimFile whose requests complete as the test pumps them.
struct Fixture {
    SimFile file;
    ArchiveStorage storage;
    ExeArchive *archive = nullptr;

    explicit Fixture(Bytes image = {}, bool writable = true, bool create = true, uint32_t *error = nullptr)
        : file(std::move(image)), storage(file.Storage(writable)) {
        archive = ExeArchiveOpen(file.current.size(), create, nullptr, &storage, &file, error);
        file.archive = archive;
        file.Pump();
    }
    ~Fixture() {
        if (archive) {
            file.Pump();
            ExeArchiveClose(archive);
        }
    }
    uint32_t Write(uint32_t id, uint8_t stream, const Bytes &data, uint32_t trailer = 0) {
        return ExeArchiveWriteStream(archive, id, stream, data.data(), static_cast<uint32_t>(data.size()), trailer);
    }
    Bytes Read(uint32_t id, uint8_t stream) {
        uint32_t idx, size, trailer;
        EXPECT_TRUE(ExeArchiveStreamInfo(archive, id, stream, &idx, &size, &trailer)) << id << ":" << int(stream);
        Bytes out(size);
        if (size) {
            uint32_t crc;
            ExeArchiveReadStream(archive, idx, out.data(), &crc);
            file.Pump();
            EXPECT_EQ(CrcCompute(0, out.data(), size), crc);
        }
        return out;
    }
    // The durable image, as a crash right now would leave it.
    Bytes Durable() {
        file.Pump();
        return file.durable;
    }
};

uint32_t ReadU32(const Bytes &b, size_t at) {
    uint32_t v;
    memcpy(&v, b.data() + at, 4);
    return v;
}

}  // namespace

TEST(Archive, CreateWritesExactlyTheDocumentedBytes) {
    Fixture f;
    ASSERT_NE(f.archive, nullptr);
    f.file.Pump();
    // The final header write (dirty flag clear) needs no flush: compare what
    // the file holds.
    const Bytes image = f.file.current;
    // Hand-derived: header in block 0, a 16-entry MFT at 512, nothing else.
    // CRCs from python's zlib.crc32 over the bytes shown.
    Bytes expect(512 + 384, 0);
    const uint8_t header[32] = {0x33, 'Q', 'Z', 0x1A, 32, 0, 0, 0, 0x00, 0x02, 0, 0, 0x29, 0x48, 0x78, 0xCC,
                                0x00, 0x02, 0, 0, 0, 0, 0, 0, 0x80, 0x01, 0, 0, 0, 0, 0, 0};
    memcpy(expect.data(), header, 32);
    const uint8_t mft[96] = {
        'M', 'f', 't', 0x1A, 1, 0, 0, 0, 0, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // entry 0
        0, 0, 0, 0, 0, 0, 0, 0, 32, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0,            // 1: header
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0,             // 2: directory
        0x00, 0x02, 0, 0, 0, 0, 0, 0, 0x80, 0x01, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0,             // 3: the MFT
        0x9F, 0x70, 0x86, 0x33};
    memcpy(expect.data() + 512, mft, sizeof mft);
    EXPECT_EQ(image, expect);
    EXPECT_EQ(ExeArchiveUsedEnd(f.archive), 1024u);
    EXPECT_EQ(ExeArchiveSequence(f.archive), 1u);
    EXPECT_TRUE(ExeArchiveCheck(f.archive));
}

TEST(Archive, StreamsSurviveReopenAndReadBackExactly) {
    Bytes image;
    std::vector<std::pair<uint32_t, Bytes>> written;
    {
        Fixture f;
        for (uint32_t id = 1; id <= 40; ++id) {
            Bytes data = Pattern(id * 97 % 3000, id);
            f.Write(id, static_cast<uint8_t>(id % 3), data);
            written.push_back({id, data});
        }
        f.Write(7, 200, Pattern(10, 7));  // a second stream in the chain of 7
        image = f.Durable();
    }
    Fixture g(image, /*writable=*/false, /*create=*/false);
    ASSERT_NE(g.archive, nullptr);
    for (const auto &[id, data] : written)
        EXPECT_EQ(g.Read(id, static_cast<uint8_t>(id % 3)), data) << id;
    EXPECT_EQ(g.Read(7, 200), Pattern(10, 7));
    EXPECT_EQ(ExeArchiveFindStream(g.archive, 7, 5), 0u);
    EXPECT_EQ(ExeArchiveFindStream(g.archive, 41, 0), 0u);
    EXPECT_TRUE(ExeArchiveCheck(g.archive));
}

TEST(Archive, AnEmptyStreamHasNoRunAndWritesNothing) {
    Fixture f;
    const size_t writesBefore = f.file.writeAsyncCalls;
    ExeArchiveSetAutoCommit(f.archive, false);
    const uint32_t idx = f.Write(9, 0, {});
    f.file.Pump();
    const MftEntry &e = ExeArchiveMft(f.archive)[idx];
    EXPECT_EQ(e.dataOffset, 0u);
    EXPECT_EQ(e.dataSize, 0u);
    EXPECT_EQ(e.dataCrc, 0u);
    EXPECT_EQ(f.file.writeAsyncCalls - writesBefore, 1u);  // only the header's dirty flag
    EXPECT_TRUE(f.Read(9, 0).empty());
}

TEST(Archive, RewritingAStreamNeverReusesItsOwnRunWithinACommit) {
    Fixture f;
    ExeArchiveSetAutoCommit(f.archive, false);
    std::vector<uint64_t> offsets;
    for (int round = 0; round < 5; ++round) {
        const uint32_t idx = f.Write(3, 0, Pattern(700, static_cast<uint32_t>(round)));
        offsets.push_back(ExeArchiveMft(f.archive)[idx].dataOffset);
    }
    std::vector<uint64_t> sorted = offsets;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::unique(sorted.begin(), sorted.end()), sorted.end());
    // Once the commit that follows is durable, the old runs are free again.
    ExeArchiveSetAutoCommit(f.archive, true);
    f.file.Pump();
    std::vector<ArchiveFreeBlock> blocks;
    ExeArchiveFreeBlocks(f.archive, &blocks);
    uint64_t freeBytes = 0;
    for (const ArchiveFreeBlock &b : blocks)
        freeBytes += b.size;
    EXPECT_GE(freeBytes, 4 * 1024u);
    EXPECT_TRUE(ExeArchiveCheck(f.archive));
}

TEST(Archive, ALinkedIdOutlivesTheIdItWasLinkedTo) {
    Fixture f;
    f.Write(100, 0, Pattern(50, 1));
    f.Write(100, 1, Pattern(60, 2));
    EXPECT_EQ(ExeArchiveLinkId(f.archive, 300, 100), 1u);
    EXPECT_EQ(ExeArchiveLinkId(f.archive, 200, 100), 1u);
    EXPECT_EQ(ExeArchiveLinkId(f.archive, 200, 200), 1u);
    EXPECT_EQ(ExeArchiveLinkId(f.archive, 5, 999), 0u);
    uint32_t lo, hi;
    ASSERT_TRUE(ExeArchiveIdRange(f.archive, 200, &lo, &hi));
    EXPECT_EQ(lo, 100u);
    EXPECT_EQ(hi, 300u);
    CArray<ArchiveExportRecord> records;
    ExeArchiveExport(f.archive, &records);
    ASSERT_EQ(records.Count(), 2u);  // one per stream of the one chain
    EXPECT_EQ(records[0].lowestId, 100u);
    EXPECT_EQ(records[0].highestId, 300u);

    EXPECT_EQ(ExeArchiveDeleteId(f.archive, 100), 1u);
    EXPECT_EQ(ExeArchiveDeleteId(f.archive, 100), 0u);
    EXPECT_EQ(f.Read(200, 1), Pattern(60, 2));
    EXPECT_EQ(ExeArchiveDeleteId(f.archive, 300), 1u);
    EXPECT_EQ(ExeArchiveDeleteId(f.archive, 200), 1u);
    EXPECT_FALSE(ExeArchiveIdRange(f.archive, 200, &lo, &hi));
    EXPECT_EQ(lo, 0u);
    f.file.Pump();
    EXPECT_TRUE(ExeArchiveCheck(f.archive));
    // Linking over an id releases that id's own chain.
    f.Write(1, 0, Pattern(10, 1));
    f.Write(2, 0, Pattern(20, 2));
    EXPECT_EQ(ExeArchiveLinkId(f.archive, 1, 2), 1u);
    EXPECT_EQ(f.Read(1, 0), Pattern(20, 2));
    f.file.Pump();
    EXPECT_TRUE(ExeArchiveCheck(f.archive));
}

TEST(Archive, AllocationTakesTheBestFitFreeBlockOrTheEnd) {
    std::mt19937 rng(77);
    Fixture f;
    ExeArchiveSetAutoCommit(f.archive, false);
    for (uint32_t id = 1; id <= 200; ++id)
        f.Write(id, 0, Pattern((rng() % 6 + 1) * 512 - rng() % 512, id));
    ExeArchiveSetAutoCommit(f.archive, false);  // commits what is pending
    f.file.Pump();
    for (uint32_t id = 1; id <= 200; ++id) {
        if (rng() % 2)
            ExeArchiveDeleteId(f.archive, id);
    }
    ExeArchiveSetAutoCommit(f.archive, false);  // the deleted runs are free once this is durable
    f.file.Pump();
    const auto &mft = ExeArchiveMft(f.archive);
    int checked = 0;
    for (uint32_t id = 1000; id < 1150; ++id) {
        std::vector<ArchiveFreeBlock> blocks;
        ExeArchiveFreeBlocks(f.archive, &blocks);
        const uint32_t want = (rng() % 7 + 1) * 512;
        const ArchiveFreeBlock *best = nullptr;
        int ties = 0;
        for (const ArchiveFreeBlock &b : blocks) {
            if (b.size < want)
                continue;
            if (!best || b.size < best->size) {
                best = &b;
                ties = 0;
            } else if (b.size == best->size) {
                ++ties;  // ascending order: the exact fit keeps the lowest offset
            }
        }
        const uint64_t end = ExeArchiveUsedEnd(f.archive);
        const uint64_t got = mft[f.Write(id, 0, Pattern(want - rng() % 512, id))].dataOffset;
        if (!best) {
            EXPECT_EQ(got, end);
            ++checked;
        } else if (best->size == want || ties == 0) {
            EXPECT_EQ(got, best->offset) << want;
            ++checked;
        }
    }
    EXPECT_GT(checked, 100);
    EXPECT_TRUE(ExeArchiveCheck(f.archive));
}

TEST(Archive, FreeingTheLastRunShrinksTheUsedSpaceAndAbsorbsAFreeBlockBeforeIt) {
    // Hand-traced with the allocation and release rules (blocks of 512):
    // H = header, T = the tables (directory and MFT, one block each) of a
    // commit, runs in brackets are free.
    Fixture f;                                // H T0
    ExeArchiveSetAutoCommit(f.archive, false);
    f.Write(1, 0, Pattern(8 * 512, 1));       // X at 2..9
    f.Write(2, 0, Pattern(512, 2));           // A at 10
    f.Write(3, 0, Pattern(1024, 3));          // B at 11..12
    auto commit = [&] {
        ExeArchiveSetAutoCommit(f.archive, false);
        f.file.Pump();
    };
    commit();                                 // T1 at 13..14
    ExeArchiveDeleteId(f.archive, 1);
    commit();                                 // T2 at 15..16; [1..9] after it
    f.Write(4, 0, {});
    commit();                                 // T3 at 1..2; [3..9] [13..14]
    f.Write(4, 0, {});
    commit();                                 // T4 at 13..14 (best fit)
    EXPECT_EQ(ExeArchiveUsedEnd(f.archive), 15 * 512u);
    ExeArchiveDeleteId(f.archive, 2);
    ExeArchiveDeleteId(f.archive, 3);
    commit();                                 // T5 at 3..4; [1..2] [5..12]
    f.Write(4, 0, {});
    commit();                                 // T6 at 1..2; T4 released at the end
    // The end moved down to T4's start (13) and then over [5..12].
    EXPECT_EQ(ExeArchiveUsedEnd(f.archive), 5 * 512u);
    EXPECT_TRUE(ExeArchiveCheck(f.archive));
}

TEST(Archive, TheSequenceAfter0xFFFFFFFFIs1AndRepairPrefersIt) {
    // Build an archive, then patch its MFT sequence to 0xFFFFFFFF (fixing the
    // checksum), and check the next commit writes 1.
    Bytes image;
    {
        Fixture f;
        f.Write(1, 0, Pattern(100, 1));
        image = f.Durable();
    }
    ArchiveHeader h;
    memcpy(&h, image.data(), sizeof h);
    std::vector<MftEntry> mft(h.mftSize / 24);
    memcpy(mft.data(), image.data() + h.mftOffset, h.mftSize);
    uint32_t seqMax = 0xFFFFFFFFu;
    memcpy(reinterpret_cast<uint8_t *>(&mft[0]) + 4, &seqMax, 4);
    const uint8_t *b = reinterpret_cast<const uint8_t *>(mft.data());
    mft[3].dataCrc = CrcCompute(CrcCompute(0, b, 72), b + 96, h.mftSize - 96);
    memcpy(image.data() + h.mftOffset, mft.data(), h.mftSize);
    const uint64_t oldMft = h.mftOffset;
    Bytes next;
    {
        Fixture f(image);
        ASSERT_NE(f.archive, nullptr);
        EXPECT_EQ(ExeArchiveSequence(f.archive), 0xFFFFFFFFu);
        f.Write(2, 0, Pattern(100, 2));
        f.file.Pump();
        EXPECT_EQ(ExeArchiveSequence(f.archive), 1u);
        next = f.Durable();
    }
    // Send the header beyond the end: the scan finds both MFTs (the old one
    // still lies in free space) and must keep sequence 1.
    memcpy(&h, next.data(), sizeof h);
    ASSERT_NE(h.mftOffset, oldMft);
    ASSERT_EQ(ReadU32(next, static_cast<size_t>(oldMft)), kMftMagic);
    h.mftOffset = next.size() + 4096;
    memcpy(next.data(), &h, sizeof h);
    Fixture g(next, /*writable=*/false, /*create=*/false);
    ASSERT_NE(g.archive, nullptr);
    EXPECT_EQ(ExeArchiveSequence(g.archive), 1u);
    EXPECT_EQ(g.Read(2, 0), Pattern(100, 2));
}

TEST(Archive, ADamagedHeaderIsRepairedNotReplaced) {
    Bytes image;
    {
        Fixture f;
        for (uint32_t id = 1; id <= 10; ++id)
            f.Write(id, 0, Pattern(900, id));
        image = f.Durable();
    }
    for (size_t at : {size_t{0}, size_t{5}, size_t{9}, size_t{13}}) {
        Bytes broken = image;
        broken[at] ^= 0x40;
        Fixture f(broken);  // writable, create allowed: must still keep the data
        ASSERT_NE(f.archive, nullptr);
        for (uint32_t id = 1; id <= 10; ++id)
            EXPECT_EQ(f.Read(id, 0), Pattern(900, id)) << at << " " << id;
        // The repair's commit wrote the whole header again: the next open
        // needs no scan.
        Bytes healed = f.Durable();
        EXPECT_EQ(memcmp(healed.data(), image.data(), 16), 0) << at;
    }
}

TEST(Archive, AFailedFlushKeepsTheHeaderOnTheLastDurableTablesAndTheNextCommitRetries) {
    Fixture f;
    f.Write(1, 0, Pattern(100, 1));
    const Bytes before = f.Durable();
    ArchiveHeader hb;
    memcpy(&hb, before.data(), sizeof hb);
    f.file.failFlushAt = f.file.flushCalls + 1;
    f.Write(2, 0, Pattern(100, 2));
    f.file.Pump();
    ArchiveHeader mem;
    ExeArchiveGetHeader(f.archive, &mem);
    EXPECT_EQ(mem.mftOffset, hb.mftOffset);
    EXPECT_TRUE(mem.flags & ARCHIVE_FLAG_CORRUPT);
    EXPECT_EQ(ExeArchiveCommitPhase(f.archive), 0u);
    // Nothing was released or moved under the durable header.
    ArchiveHeader disk;
    memcpy(&disk, f.file.durable.data(), sizeof disk);
    EXPECT_EQ(disk.mftOffset, hb.mftOffset);
    EXPECT_TRUE(ExeArchiveCheck(f.archive));
    // The next commit succeeds and carries the corrupt flag, so the next open
    // verifies every stream.
    f.Write(3, 0, Pattern(100, 3));
    f.file.Pump();
    memcpy(&disk, f.file.durable.data(), sizeof disk);
    EXPECT_NE(disk.mftOffset, hb.mftOffset);
    EXPECT_TRUE(disk.flags & ARCHIVE_FLAG_CORRUPT);
    Fixture g(f.Durable(), false, false);
    ASSERT_NE(g.archive, nullptr);
    for (uint32_t id = 1; id <= 3; ++id)
        EXPECT_EQ(g.Read(id, 0), Pattern(100, id));
}

TEST(Archive, AReadErrorFailsTheOpenAndNeverCreates) {
    Bytes image;
    {
        Fixture f;
        f.Write(1, 0, Pattern(100, 1));
        image = f.Durable();
    }
    for (uint32_t failAt = 1; failAt <= 3; ++failAt) {
        SimFile file(image);
        file.failReadSyncAt = failAt;
        ArchiveStorage s = file.Storage(true);
        uint32_t error = 99;
        ExeArchive *a = ExeArchiveOpen(file.current.size(), true, nullptr, &s, &file, &error);
        if (file.readSyncCalls < failAt) {
            // Fewer reads than failAt: the open succeeded untouched.
            ASSERT_NE(a, nullptr);
            file.archive = a;
            file.Pump();
            ExeArchiveClose(a);
            continue;
        }
        EXPECT_EQ(a, nullptr) << failAt;
        EXPECT_EQ(error, kArchiveOpenIoError);
        EXPECT_EQ(file.current, image) << failAt;  // nothing written
        EXPECT_TRUE(file.queue.empty());
    }
}

TEST(Archive, AFailedHeaderWriteAtCreateFailsTheOpen) {
    SimFile file;
    file.failWriteSyncAt = 1;
    ArchiveStorage s = file.Storage(true);
    uint32_t error = 0;
    EXPECT_EQ(ExeArchiveOpen(0, true, nullptr, &s, &file, &error), nullptr);
    EXPECT_EQ(error, kArchiveOpenIoError);
    uint32_t error2 = 0;
    EXPECT_EQ(ExeArchiveOpen(0, false, nullptr, &s, &file, &error2), nullptr);
    EXPECT_EQ(error2, kArchiveOpenNoArchive);
}

TEST(Archive, TrailerRecordsAreParsedAndMalformedOnesRejected) {
    struct Row {
        std::vector<uint8_t> trailer;
        bool valid;
        uint32_t expanded;
    } rows[] = {
        {{8, 0, 0x01, 0x80, 0x10, 0x27, 0, 0}, true, 10000},
        {{6, 0, 0x05, 0x00, 0xAA, 0xBB, 8, 0, 0x01, 0x80, 1, 0, 0, 0}, true, 1},  // a skipped record first
        {{4, 0, 0x05, 0x00}, true, 0},
        {{12, 0, 0x01, 0x80, 1, 0, 0, 0, 0, 0, 0, 0}, false, 0},  // 0x8001 of the wrong size
        {{4, 0, 0x02, 0x80}, false, 0},                           // unknown type with bit 15
        {{0, 0, 0x05, 0x00}, false, 0},                           // size 0 would never advance
        {{3, 0, 0x05, 0x00}, false, 0},                           // below the record header
        {{9, 0, 0x01, 0x80, 1, 0, 0, 0}, false, 0},               // runs past the end
        {{8, 0}, false, 0},                                       // header does not fit
    };
    for (const Row &r : rows) {
        Bytes data = Pattern(20, 1);
        data.insert(data.end(), r.trailer.begin(), r.trailer.end());
        uint32_t expanded = 77;
        EXPECT_EQ(ArchiveTrailerParse(data.data(), static_cast<uint32_t>(data.size()),
                                      static_cast<uint32_t>(r.trailer.size()), &expanded),
                  r.valid)
            << r.trailer.size();
        if (r.valid) {
            EXPECT_EQ(expanded, r.expanded);
        }
    }
    uint32_t expanded;
    EXPECT_FALSE(ArchiveTrailerParse("ab", 2, 3, &expanded));
}

TEST(Archive, CallerErrorsAreAssertions) {
    Fixture f;
    EXPECT_ASSERTS(ExeArchiveWriteStream(f.archive, 0, 0, "x", 1, 0));
    EXPECT_ASSERTS(ExeArchiveWriteStream(f.archive, 1, 0, "x", 1, 2));
    EXPECT_ASSERTS(ExeArchiveDeleteId(f.archive, 0));
    uint32_t crc;
    uint8_t buf[4];
    EXPECT_ASSERTS(ExeArchiveReadStream(f.archive, 3, buf, &crc));
    EXPECT_ASSERTS(ExeArchiveReadStream(f.archive, 1000, buf, &crc));
    Fixture ro(f.Durable(), false, false);
    EXPECT_ASSERTS(ExeArchiveWriteStream(ro.archive, 1, 0, "x", 1, 0));
}
