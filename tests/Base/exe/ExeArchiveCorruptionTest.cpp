// Flipped bytes in each part of a real archive image: the open repairs or
// reports, never crashes, and never serves bytes other than those written.
#include <cstring>
#include <random>
#include <string>

#include "ArchiveSim.h"
#include "Base/exe/ExeApi.h"
#include "Base/files/RtlApi.h"
#include "TestSupport/TestSupport.h"

using namespace archive_sim;

namespace {

constexpr uint32_t kFiles = 30;

struct Built {
    Bytes image;
    Content content;
};

// One batch of files committed once, so no older MFT with other content
// lies in the file: whatever a repair keeps must be what was written.
Built BuildArchive() {
    std::mt19937 rng(5);
    SimFile file;
    ArchiveStorage s = file.Storage(true);
    ExeArchive *a = ExeArchiveOpen(0, true, nullptr, &s, &file);
    file.archive = a;
    file.Pump();
    ExeArchiveSetAutoCommit(a, false);
    Built out;
    for (uint32_t id = 1; id <= kFiles; ++id) {
        for (uint8_t stream = 0; stream < 1 + id % 3; ++stream) {
            Bytes data(rng() % 3000 + 1);
            for (auto &b : data)
                b = static_cast<uint8_t>(rng());
            ExeArchiveWriteStream(a, id, stream, data.data(), static_cast<uint32_t>(data.size()), 0);
            out.content[id][stream] = data;
        }
    }
    ExeArchiveSetAutoCommit(a, true);
    file.Pump();
    ExeArchiveClose(a);
    out.image = file.current;
    return out;
}

struct Opened {
    bool ok = false;
    Content got;
    bool checksumFailure = false;
};

Opened OpenAndRead(const Bytes &image, bool writable, const std::string &where) {
    Opened out;
    SimFile file(image);
    ArchiveStorage s = file.Storage(writable);
    ExeArchive *a = ExeArchiveOpen(image.size(), writable, nullptr, &s, &file);
    if (!a)
        return out;
    file.archive = a;
    file.Pump();
    EXPECT_TRUE(ExeArchiveCheck(a)) << where;
    std::string why;
    out.checksumFailure = !ReadAll(a, &file, kFiles, 3, &out.got, &why);
    out.ok = true;
    ExeArchiveClose(a);
    return out;
}

// Every file served holds exactly what was written.
void ExpectSubset(const Content &got, const Content &written, const std::string &where) {
    for (const auto &[id, streams] : got) {
        auto it = written.find(id);
        ASSERT_TRUE(it != written.end() && it->second == streams) << where << " id " << id;
    }
}

}  // namespace

TEST(ArchiveCorruption, FlippedTableBytesAreRepairedOrReportedNeverServed) {
    const Built built = BuildArchive();
    ArchiveHeader h;
    memcpy(&h, built.image.data(), sizeof h);
    SimFile probe(built.image);
    ArchiveStorage ps = probe.Storage(false);
    ExeArchive *pa = ExeArchiveOpen(built.image.size(), false, nullptr, &ps, &probe);
    ASSERT_NE(pa, nullptr);
    const MftEntry dirEntry = ExeArchiveMft(pa)[2];
    ExeArchiveClose(pa);

    struct Region {
        const char *name;
        uint64_t offset;
        uint64_t size;
    } regions[] = {
        {"header", 0, 32},
        {"mft", h.mftOffset, h.mftSize},
        {"directory", dirEntry.dataOffset, dirEntry.dataSize},
    };
    std::mt19937 rng(99);
    for (const Region &r : regions) {
        int kept = 0;
        for (int trial = 0; trial < 60; ++trial) {
            Bytes image = built.image;
            const int flips = 1 + static_cast<int>(rng() % 4);
            for (int k = 0; k < flips; ++k)
                image[r.offset + rng() % r.size] ^= static_cast<uint8_t>(1 + rng() % 255);
            const std::string where = std::string(r.name) + " trial " + std::to_string(trial);
            for (bool writable : {false, true}) {
                Opened o = OpenAndRead(image, writable, where);
                // Table damage is caught by the checksums before anything is
                // served: no stream may fail its checksum afterwards.
                EXPECT_FALSE(o.checksumFailure) << where;
                ExpectSubset(o.got, built.content, where);
                if (writable) {
                    // With create allowed the open always yields an archive.
                    EXPECT_TRUE(o.ok) << where;
                }
                if (o.ok && o.got.size() == kFiles)
                    ++kept;
            }
        }
        // Header damage loses nothing: the scan finds the tables without it.
        if (std::string(r.name) == "header") {
            EXPECT_EQ(kept, 120) << "every damaged header was repaired without loss";
        }
    }
}

TEST(ArchiveCorruption, AFlippedStreamFailsItsChecksumAndTheRepairDropsOnlyItsFile) {
    const Built built = BuildArchive();
    SimFile probe(built.image);
    ArchiveStorage ps = probe.Storage(false);
    ExeArchive *pa = ExeArchiveOpen(built.image.size(), false, nullptr, &ps, &probe);
    ASSERT_NE(pa, nullptr);
    const uint32_t victim = ExeArchiveFindStream(pa, 17, 1);
    ASSERT_NE(victim, 0u);
    const MftEntry e = ExeArchiveMft(pa)[victim];
    ExeArchiveClose(pa);

    Bytes image = built.image;
    image[e.dataOffset + e.dataSize / 2] ^= 0x10;
    SimFile file(image);
    ArchiveStorage s = file.Storage(true);
    ExeArchive *a = ExeArchiveOpen(image.size(), true, nullptr, &s, &file);
    ASSERT_NE(a, nullptr);
    file.archive = a;
    file.Pump();
    // The reader sees the mismatch (the file layer then marks the archive).
    Bytes data(e.dataSize);
    uint32_t crc;
    ExeArchiveReadStream(a, victim, data.data(), &crc);
    file.Pump();
    EXPECT_NE(CrcCompute(0, data.data(), data.size()), crc);
    ExeArchiveMarkCorrupt(a);
    file.Pump();
    ExeArchiveClose(a);

    Opened o = OpenAndRead(file.current, true, "after repair");
    ASSERT_TRUE(o.ok);
    EXPECT_FALSE(o.checksumFailure);
    EXPECT_EQ(o.got.count(17), 0u);  // the whole file, all its streams
    EXPECT_EQ(o.got.size(), kFiles - 1);
    ExpectSubset(o.got, built.content, "after repair");
}

TEST(ArchiveCorruption, ARepairReportsItsProgressUpToTheTotal) {
    const Built built = BuildArchive();
    Bytes image = built.image;
    image[3] ^= 1;  // header: the scan runs
    static std::vector<std::pair<uint32_t, uint32_t>> calls;
    calls.clear();
    SimFile file(image);
    ArchiveStorage s = file.Storage(false);
    ExeArchive *a = ExeArchiveOpen(image.size(), false,
                                   [](uint32_t step, uint32_t total) { calls.push_back({step, total}); }, &s, &file);
    ASSERT_NE(a, nullptr);
    ExeArchiveClose(a);
    ASSERT_FALSE(calls.empty());
    // A file under 1 MiB: one scan step, then ten verify steps.
    EXPECT_EQ(calls.front(), (std::pair<uint32_t, uint32_t>{0, 11}));
    EXPECT_EQ(calls.back(), (std::pair<uint32_t, uint32_t>{11, 11}));
    for (size_t i = 1; i < calls.size(); ++i)
        EXPECT_GT(calls[i].first, calls[i - 1].first);
}
