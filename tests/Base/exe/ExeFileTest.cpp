// The file layer on real files: sharing, write order, the grow-safe mode,
// truncation, the throttle, failures, and archive streams as stored.
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <random>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "Base/compress/CmpApi.h"
#include "Base/exe/ExeApi.h"
#include "Base/exe/ExePriv.h"
#include "Base/rtl/Array.h"
#include "Base/files/RtlApi.h"
#include "Platform/PlatApi.h"
#include "TestSupport/PlatFake.h"
#include "TestSupport/TestSupport.h"

namespace {

// Every request issued so far has completed when this returns.
std::string TextPattern(size_t n, uint32_t seed) {
    // The step of 7 shares no factor with 26, so the text runs through all 26 letters and then
    // repeats, which gives the compressor plenty to find. The seed only shifts the start: seed 1
    // begins "bip", and seeds 26 apart give the same text.
    std::string s(n, 0);
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>('a' + (i * 7 + seed) % 26);
    return s;
}

// The generator's sequence is fixed by the C++ standard, so the same seed gives the same bytes on
// each call. Tests rely on this and build the expected content again instead of keeping it. One
// generator call feeds each byte, so a shorter result is a prefix of a longer one with the same
// seed.
std::string Noise(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::string s(n, 0);
    for (auto &c : s)
        c = static_cast<char>(rng());
    return s;
}

// What the platform file operations did, seen through their fault hook:
// "W" for a write, "F" plus the watched file's bytes at the moment of a flush.
std::mutex g_mutex;
// Guarded by g_mutex, since the hook appends on whichever thread does the file operation while the
// test thread takes the list.
std::vector<std::string> g_events;
// A plain string that the hook reads at each flush, so a test that compares flush events sets it
// before its first write. SetUp does not clear it.
std::string g_watched;
std::atomic<uint32_t> g_reads{0};
// Zero lets flushes through; any other value is handed to the file layer as the error of each
// flush until it is set back.
std::atomic<int> g_flushError{0};
std::atomic<bool> g_holdWrites{false};
std::atomic<uint32_t> g_writeDelayUs{0};

// The return value decides the operation's fate: 0 lets it go ahead, anything else is its error.
// Only flushes can fail here; reads are counted, and writes are recorded and perhaps delayed.
int RecordingHook(PlatSite site) {
    if (site == PlatSite::kRead)
        ++g_reads;
    if (site == PlatSite::kWrite || site == PlatSite::kFlush) {
        // The lock covers only the recording and is gone before the wait below. Kept across that
        // wait, it would block TakeEvents and every other recorded operation for as long as a
        // write is held.
        std::lock_guard<std::mutex> lock(g_mutex);
        g_events.push_back(site == PlatSite::kWrite ? "W" : "F" + ReadWholeFile(g_watched));
    }
    if (site == PlatSite::kWrite) {
        // A held write polls here until the flag is cleared, and it has already been recorded as
        // "W". A test must clear the flag before it joins a blocked writer or waits for file work,
        // or neither wait ends.
        while (g_holdWrites.load())
            PlatSleepMs(1);
        if (const uint32_t us = g_writeDelayUs.load())
            std::this_thread::sleep_for(std::chrono::microseconds(us));
    }
    if (site == PlatSite::kFlush)
        return g_flushError.load();
    return 0;
}

// Hands over the events since the last call and leaves the list empty, so each comparison covers
// one step of a test. Call it after WaitForFileWork, or operations still queued turn up in the
// next batch.
std::vector<std::string> TakeEvents() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return std::exchange(g_events, {});
}

// Gives each test its own directory, with the recording hook on the files in it. The hook's state
// is global, so SetUp resets it before installing the hook, and no event of an earlier test counts
// in this one.
class ExeFileTest : public testing::Test {
protected:
    void SetUp() override {
        g_events.clear();
        g_reads = 0;
        g_flushError = 0;
        g_holdWrites = false;
        g_writeDelayUs = 0;
        fake.WatchPaths(dir.Path() + "/");
        fake.SetHook(RecordingHook);
    }
    void TearDown() override {
        // Held writes are let go first: a test that ended early may leave the flag set, and the
        // stop below waits without a time limit for workers that would still be polling in the
        // hook.
        g_holdWrites = false;
        // The limit belongs to the file layer and not to one file, so a value set by one test
        // would otherwise reach the next.
        ExeFileSetWriteLimit(0);
        ExeIoStopWorkers(kPlatInfinite);
    }
    std::string Native(const char *name) const { return dir.Path() + "/" + name; }
    std::u16string Path(const char *name) const { return FullProgramPath(Native(name)); }
    // Declared before the fake, so it is destroyed after it: the hook and the watched path are
    // gone before the directory is.
    TempDir dir;
    PlatFake fake;
};

// Copies the buffer into a string before giving it back. The two bytes past the end must be zero,
// which ends the content both as 8-bit and as 16-bit text; they are read for an empty file too, so
// even that must come with a buffer.
std::string DiskContent(CExeDiskFile *f) {
    uint32_t size = 0;
    auto *data = static_cast<const char *>(ExeFileGetData(f, &size));
    std::string s(data, size);
    EXPECT_EQ(data[size], 0);
    EXPECT_EQ(data[size + 1], 0);
    ExeFileFreeData(data);
    return s;
}

}  // namespace

TEST_F(ExeFileTest, OnePathIsOneObjectReadOnce) {
    WriteWholeFile(Native("a"), "contents of a");
    // Starts at a value that is not success, so the check for 0 below proves that a successful
    // open sets the code.
    uint32_t code = 99;
    CExeDiskFile *f = ExeFileOpen(Path("a").c_str(), kExeFileRead, &code);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(code, 0u);
    uint32_t size;
    void *first = ExeFileGetData(f, &size);
    EXPECT_EQ(std::string(static_cast<char *>(first), size), "contents of a");
    EXPECT_EQ(g_reads.load(), 1u);

    // The second open shares the object and its buffer: no read request.
    CExeDiskFile *g = ExeFileOpen(Path("a").c_str(), kExeFileRead, &code);
    EXPECT_EQ(g, f);
    EXPECT_EQ(ExeFileIsReadable(g), 1u);
    void *second = ExeFileGetData(g, &size);
    EXPECT_EQ(second, first);
    EXPECT_EQ(g_reads.load(), 1u);
    // Each get is paired with its own free, even though both returned the same pointer.
    ExeFileFreeData(first);
    ExeFileFreeData(second);

    // The path is taken as an ordinary file: not as an archive, and no delete.
    EXPECT_EQ(ExeFileArchiveOpen(Path("a").c_str(), kExeFileRead, &code, nullptr), nullptr);
    EXPECT_EQ(code, kExeFileInUse);
    EXPECT_EQ(ExeFileDelete(Path("a").c_str(), &code), 0u);
    EXPECT_EQ(code, kExeFileInUse);
    // Two opens took two references on the one object, and both must go before the path is free:
    // the delete that was refused just above then succeeds.
    ExeFileRelease(f);
    ExeFileRelease(g);
    EXPECT_EQ(ExeFileDelete(Path("a").c_str(), &code), 1u);

    // An empty file opens without a read.
    WriteWholeFile(Native("empty"), "");
    CExeDiskFile *e = ExeFileOpen(Path("empty").c_str(), kExeFileRead, &code);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(DiskContent(e), "");
    EXPECT_EQ(g_reads.load(), 1u);
    ExeFileRelease(e);
}

TEST_F(ExeFileTest, OpenRefusesTheOtherKindAndWritingAReadOnlyObject) {
    uint32_t code;
    // With write access a path that does not exist becomes a new archive. With read access alone,
    // as for "missing" further down, the open fails and reports that nothing was found.
    CExeArchiveFile *a = ExeFileArchiveOpen(Path("arc").c_str(), kExeFileRead | kExeFileWrite, &code, nullptr);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(ExeFileOpen(Path("arc").c_str(), kExeFileRead, &code), nullptr);
    EXPECT_EQ(code, kExeFileInUse);
    ExeFileRelease(a);

    WriteWholeFile(Native("ro"), "x");
    CExeDiskFile *ro = ExeFileOpen(Path("ro").c_str(), kExeFileRead | kExeFileSharedRead, &code);
    ASSERT_NE(ro, nullptr);
    EXPECT_EQ(ExeFileOpen(Path("ro").c_str(), kExeFileRead | kExeFileWrite, &code), nullptr);
    EXPECT_EQ(code, kExeSharing);  // the code that refused read-write at the first open
    ExeFileRelease(ro);

    EXPECT_EQ(ExeFileArchiveOpen(Path("missing").c_str(), kExeFileRead, &code, nullptr), nullptr);
    EXPECT_EQ(code, kExeNotFound);
    // The file exists but holds no archive, which gets a code of its own, so a caller can tell it
    // from a path that is not there.
    WriteWholeFile(Native("junk"), std::string(100, 'j'));
    EXPECT_EQ(ExeFileArchiveOpen(Path("junk").c_str(), kExeFileRead, &code, nullptr), nullptr);
    EXPECT_EQ(code, kExeFileNoArchive);
}

TEST_F(ExeFileTest, GrowSafeWritesMakeTheNewTailDurableBeforeTheHead) {
    g_watched = Native("g");
    uint32_t code;
    CExeDiskFile *f = ExeFileOpen(Path("g").c_str(), kExeFileRead | kExeFileWrite, &code);
    ASSERT_NE(f, nullptr);
    // The lengths make the second write grow the file and the third shrink it. The seeds differ so
    // that the old and new heads differ, and a flush snapshot shows which one was on disk.
    const std::string old = TextPattern(3000, 1), grown = TextPattern(9000, 2), shrunk = TextPattern(1000, 3);
    ExeFileWrite(f, old.data(), 3000, true);
    WaitForFileWork();
    // The file was empty, so there is no earlier content to protect and a single write without a
    // flush is enough.
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"W"}));

    // Growing: the tail, a flush that finds the old head intact, the head.
    ExeFileWrite(f, grown.data(), 9000, true);
    // Readers get the new content as soon as the write call returns, whether or not the worker has
    // reached the disk.
    EXPECT_EQ(DiskContent(f), grown);
    WaitForFileWork();
    // At the flush the file is 9000 bytes long: 3000 old ones, then bytes 3000 to 8999 of the new
    // content. The new head goes out only after that, so until the tail is durable the old 3000
    // bytes stay whole.
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"W", "F" + old + grown.substr(3000), "W"}));

    // Shrinking: the content, then a flush that sets the length first.
    ExeFileWrite(f, shrunk.data(), 1000, true);
    WaitForFileWork();
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"W", "F" + shrunk}));
    ExeFileRelease(f);
    WaitForFileWork();
    EXPECT_EQ(ReadWholeFile(Native("g")), shrunk);
    EXPECT_TRUE(TakeEvents().empty());  // same length: no cut at close
}

TEST_F(ExeFileTest, PlainWritesGoOutInOrderAndTheLastReferenceCutsTheFile) {
    g_watched = Native("p");
    uint32_t code;
    CExeDiskFile *f = ExeFileOpen(Path("p").c_str(), kExeFileRead | kExeFileWrite, &code);
    ASSERT_NE(f, nullptr);
    // Writes held back on the worker pile up behind each other; the last
    // one issued is the one the file keeps.
    g_holdWrites = true;
    std::vector<std::string> contents;
    for (uint32_t i = 0; i < 20; ++i) {
        // Lengths fall from 4000 to 1150 (4000 - 150 * 19), so each write leaves the end of the
        // longer ones before it visible in the file. A write that landed out of turn would also
        // spoil the first 1150 bytes checked below.
        contents.push_back(TextPattern(4000 - 150 * i, i));
        ExeFileWrite(f, contents.back().data(), static_cast<uint32_t>(contents.back().size()), false);
    }
    EXPECT_EQ(DiskContent(f), contents.back());
    g_holdWrites = false;
    WaitForFileWork();
    // Twenty calls give twenty writes: those already overtaken by newer content are neither merged
    // nor dropped.
    EXPECT_EQ(TakeEvents().size(), 20u);  // no flush in plain mode
    std::string disk = ReadWholeFile(Native("p"));
    ASSERT_EQ(disk.size(), 4000u);  // the longest write's extent stays while open
    EXPECT_EQ(disk.substr(0, contents.back().size()), contents.back());
    // The cut from 4000 to 1150 bytes is queued by this release and not done inside it, so the
    // file may be read only after the wait.
    ExeFileRelease(f);
    WaitForFileWork();
    EXPECT_EQ(ReadWholeFile(Native("p")), contents.back());
}

TEST_F(ExeFileTest, WriteLimitHoldsWritersWhileBytesAreInFlight) {
    uint32_t code;
    CExeDiskFile *a = ExeFileOpen(Path("a").c_str(), kExeFileWrite, &code);
    CExeDiskFile *b = ExeFileOpen(Path("b").c_str(), kExeFileWrite, &code);
    ASSERT_TRUE(a && b);
    // With a limit of one byte, any write still in flight closes the gate. The count spans files:
    // the 4 bytes pending for the first file hold back the write to the second.
    ExeFileSetWriteLimit(1);
    g_holdWrites = true;
    ExeFileWrite(a, "held", 4, false);  // nothing in flight yet: goes out, then hangs on the worker
    ExeFileIoStats stats;
    ExeFileGetIoStats(&stats);
    EXPECT_EQ(stats.bytesInFlight, 4u);
    std::atomic<bool> returned{false};
    // The second write has to run on its own thread because it blocks, and only this thread can
    // lift the hold it is waiting on.
    std::thread writer([&] {
        ExeFileWrite(b, "waits", 5, false);
        returned = true;
    });
    PlatSleepMs(100);
    EXPECT_FALSE(returned.load());
    // Must come before the join: the writer waits for bytes that cannot land while the hook holds
    // them.
    g_holdWrites = false;
    writer.join();
    EXPECT_TRUE(returned.load());
    ExeFileRelease(a);
    ExeFileRelease(b);
    WaitForFileWork();
    EXPECT_EQ(ReadWholeFile(Native("a")), "held");
    EXPECT_EQ(ReadWholeFile(Native("b")), "waits");
}

TEST_F(ExeFileTest, AFailedFlushIsLoggedAndMarksTheFileFailed) {
    g_watched = Native("f");
    uint32_t code;
    CExeDiskFile *f = ExeFileOpen(Path("f").c_str(), kExeFileRead | kExeFileWrite, &code);
    ASSERT_NE(f, nullptr);
    ExeFileWrite(f, "old", 3, true);
    WaitForFileWork();
    EXPECT_FALSE(ExeFileHasFailed(f));
    LogCapture log;
    // Set only after the first write has completed. Growing from 3 to 11 bytes in grow-safe mode
    // is what brings in the flush that now fails.
    g_flushError = EIO;
    ExeFileWrite(f, "old and new", 11, true);
    WaitForFileWork();
    EXPECT_TRUE(ExeFileHasFailed(f));
    EXPECT_NE(log.Take().find(": flush failed (error"), std::string::npos);
    ExeFileRelease(f);
    WaitForFileWork();
    EXPECT_EQ(ReadWholeFile(Native("f")), "old and new");  // the head still went out
}

// ---------------------------------------------------------------------------
// Archive streams
// ---------------------------------------------------------------------------
namespace {

// Returns the stream as stored, not expanded and with its trailer still at the end. The trailer's
// length goes to the last argument and is 0 for a stream stored plain.
std::string Raw(CExeArchiveFile *a, uint32_t id, uint8_t stream, uint32_t *trailer) {
    uint32_t ref = 0, size = 0;
    EXPECT_EQ(ExeFileStreamOpen(a, id, stream, kExeFileRead, &ref), 1u);
    auto *data = static_cast<const char *>(ExeFileStreamGetRaw(a, id, stream, &size, trailer));
    std::string s(data, size);
    ExeFileFreeData(data);
    ExeFileStreamClose(a, id, stream, &ref);
    return s;
}

// Returns a marker for a stream that cannot be opened, so a test can expect absence with the same
// comparison as content; an empty stream gives "" instead. It also checks that the reference count
// goes to 1 on open and back to 0 on close.
std::string Read(CExeArchiveFile *a, uint32_t id, uint8_t stream) {
    uint32_t ref = 0, size = 0;
    if (!ExeFileStreamOpen(a, id, stream, kExeFileRead, &ref))
        return "<missing>";
    EXPECT_EQ(ref, 1u);
    auto *data = static_cast<const char *>(ExeFileStreamGetData(a, id, stream, &size));
    std::string s(data, size);
    EXPECT_EQ(data[size], 0);
    EXPECT_EQ(data[size + 1], 0);
    ExeFileFreeData(data);
    ExeFileStreamClose(a, id, stream, &ref);
    EXPECT_EQ(ref, 0u);
    return s;
}

// The open takes the reference and the write leaves it at 1, so one close is enough. The bytes may
// reach the disk later: a caller that looks at the file itself must first wait for file work.
void Write(CExeArchiveFile *a, uint32_t id, uint8_t stream, const std::string &bytes) {
    uint32_t ref = 0;
    EXPECT_EQ(ExeFileStreamOpen(a, id, stream, kExeFileWrite, &ref), 1u);
    ExeFileStreamWrite(a, id, stream, bytes.data(), static_cast<uint32_t>(bytes.size()), false, &ref);
    EXPECT_EQ(ref, 1u);
    ExeFileStreamClose(a, id, stream, &ref);
}

// Runs the compressor directly, so expected stored sizes follow from it and are not fixed numbers.
// A result below the input size means that coding saves something.
uint32_t CompressedSize(const std::string &bytes) {
    std::vector<uint8_t> out(bytes.size());
    uint32_t m = 0;
    CmpCompress(out.data(), &m, bytes.data(), static_cast<uint32_t>(bytes.size()), nullptr, 0, 0);
    return m;
}

// Data that the compressor shrinks by fewer than 8 bytes.
std::string BarelyCompressible() {
    // Growing a compressible tail until the coded form first comes out
    // smaller: that first saving is usually a few bytes.
    // Small: from 512 bytes on, a coded block saves at least size / 64.
    for (uint32_t seed = 1; seed < 20; ++seed) {
        // Each seed gives another random start, because with some of them the first saving may
        // already be 8 bytes or more.
        const std::string noise = Noise(300, seed);
        for (uint32_t zeros = 0; zeros < 2000; ++zeros) {
            const std::string s = noise + std::string(zeros, '\0');
            const uint32_t m = CompressedSize(s);
            // Accepts a saving of 1 to 7 bytes. For 340 bytes coded into 335, 335 < 340 and 343 >
            // 340, so the text is taken; coded into 332 it is not, as 340 > 340 is false.
            if (m < s.size() && m + 8 > s.size())
                return s;
            // The first saving was too large, and more zeros would only widen it, so the next seed
            // is tried.
            if (m < s.size())
                break;
        }
    }
    // An empty string means that no seed worked; the caller asserts that it is not empty before
    // using it.
    return {};
}

// Reads the flags from the file on disk, bytes 28 to 31, and not from the open archive, so pending
// file work must be done first. A file shorter than 32 bytes gives 0.
uint32_t HeaderFlags(const std::string &native) {
    const std::string image = ReadWholeFile(native);
    uint32_t flags = 0;
    if (image.size() >= 32)
        memcpy(&flags, image.data() + 28, 4);
    return flags;
}

}  // namespace

TEST_F(ExeFileTest, StreamsAreStoredCompressedWithTheTrailerOnlyWhenThatPays) {
    const std::string barely = BarelyCompressible();
    ASSERT_FALSE(barely.empty());
    // Row i is stored under id 100 + i, and the checks below name 100 (text) and 104 (empty)
    // directly, so the order of the rows matters.
    struct Row {
        const char *what;
        std::string bytes;
        bool compressed;
    } rows[] = {
        {"text", TextPattern(20000, 5), true},
        {"noise", Noise(5000, 6), false},
        {"saves under 8 bytes", barely, false},
        {"one byte", "x", false},
        {"empty", "", false},
    };
    uint32_t code;
    CExeArchiveFile *a = ExeFileArchiveOpen(Path("arc").c_str(), kExeFileRead | kExeFileWrite, &code, nullptr);
    ASSERT_NE(a, nullptr);
    for (uint32_t i = 0; i < std::size(rows); ++i)
        Write(a, 100 + i, 0, rows[i].bytes);
    ExeFileRelease(a);
    WaitForFileWork();

    // Released and opened again, so that the read count below starts with an archive object that
    // has not written these streams itself.
    a = ExeFileArchiveOpen(Path("arc").c_str(), kExeFileRead, &code, nullptr);
    ASSERT_NE(a, nullptr);
    // Two opens of a stream share one read; an empty stream needs none.
    g_reads = 0;
    uint32_t ref1 = 0, ref2 = 0, size;
    ASSERT_EQ(ExeFileStreamOpen(a, 100, 0, kExeFileRead, &ref1), 1u);
    ASSERT_EQ(ExeFileStreamOpen(a, 100, 0, kExeFileRead, &ref2), 1u);
    void *d1 = ExeFileStreamGetData(a, 100, 0, &size);
    void *d2 = ExeFileStreamGetData(a, 100, 0, &size);
    EXPECT_EQ(d1, d2);  // expanded once
    EXPECT_EQ(g_reads.load(), 1u);
    ExeFileFreeData(d1);
    ExeFileFreeData(d2);
    ExeFileStreamClose(a, 100, 0, &ref1);
    ExeFileStreamClose(a, 100, 0, &ref2);
    // Adds no read: the count stays at the single one made for stream 100.
    EXPECT_EQ(Read(a, 104, 0), "");
    EXPECT_EQ(g_reads.load(), 1u);
    for (uint32_t i = 0; i < std::size(rows); ++i) {
        const Row &r = rows[i];
        const auto n = static_cast<uint32_t>(r.bytes.size());
        uint32_t trailer = 99;
        const std::string stored = Raw(a, 100 + i, 0, &trailer);
        if (r.compressed) {
            const uint32_t m = CompressedSize(r.bytes);
            ASSERT_EQ(stored.size(), m + 8u) << r.what;
            EXPECT_EQ(trailer, 8u);
            // The trailer is one record: its length (8), its type (0x8001) and the expanded size,
            // lowest byte first. For the 20000-byte text, 0x4E20, that is 08 00 01 80 20 4E 00 00.
            const uint8_t record[8] = {8, 0, 0x01, 0x80, static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8),
                                       static_cast<uint8_t>(n >> 16), static_cast<uint8_t>(n >> 24)};
            EXPECT_EQ(stored.substr(m), std::string(reinterpret_cast<const char *>(record), 8)) << r.what;
        } else {
            // Coding costs 8 bytes for the trailer, so a saving smaller than that would make the
            // stream larger. Such data is stored unchanged and has no trailer at all.
            EXPECT_EQ(stored, r.bytes) << r.what;
            EXPECT_EQ(trailer, 0u) << r.what;
        }
        EXPECT_EQ(Read(a, 100 + i, 0), r.bytes) << r.what;
    }
    // An empty stream is still a stream: it exists with size 0, unlike stream 1 of the same id,
    // which was never written.
    EXPECT_EQ(ExeFileStreamExists(a, 104, 0), 1u);
    EXPECT_EQ(ExeFileStreamExists(a, 104, 1), 0u);
    ExeFileRelease(a);
}

// Stores hand-made streams past the compressor and reads each one back. Damage must show up at the
// read as empty content, a log line and a flag in the archive header, while the writes themselves
// set no flag.
TEST_F(ExeFileTest, UndecodableStreamsReadAsEmptyAndMarkTheArchiveCorrupt) {
    const std::string text = TextPattern(5000, 9);
    std::string packed(text.size(), '\0');
    uint32_t m = 0;
    CmpCompress(packed.data(), &m, text.data(), 5000, nullptr, 0, 0);
    packed.resize(m);
    // Builds one trailer record in the layout the archive stores: 16-bit length, 16-bit type,
    // 32-bit value. Every row passes a length of 8, so the whole record is kept.
    auto trailer = [](uint16_t size, uint16_t type, uint32_t value) {
        std::string t(8, '\0');
        memcpy(t.data(), &size, 2);
        memcpy(t.data() + 2, &type, 2);
        memcpy(t.data() + 4, &value, 4);
        return t.substr(0, size < 8 ? size : 8);
    };
    // An unknown type is fatal only with its top bit set: 0x8002 spoils the stream, 0x0005 is
    // skipped and the body read as it is. With a trailer length of 6 the trailer starts two bytes
    // into the record, so the type 0x8001 stands where the record's length belongs and points far
    // past the end.
    struct Row {
        const char *what;
        std::string stored;
        uint32_t trailerLength;
        std::string expected;  // what a read yields
    } rows[] = {
        {"good", packed + trailer(8, 0x8001, 5000), 8, text},
        {"expanded size too small", packed + trailer(8, 0x8001, 4000), 8, ""},
        {"garbage body", Noise(m, 3) + trailer(8, 0x8001, 5000), 8, ""},
        {"unknown marked record", packed + trailer(8, 0x8002, 5000), 8, ""},
        {"record past the end", packed + trailer(8, 0x8001, 5000), 6, ""},
        {"skipped record only", "plain" + trailer(8, 0x0005, 0), 8, "plain"},
    };
    uint32_t code;
    CExeArchiveFile *a = ExeFileArchiveOpen(Path("arc").c_str(), kExeFileRead | kExeFileWrite, &code, nullptr);
    ASSERT_NE(a, nullptr);
    for (uint32_t i = 0; i < std::size(rows); ++i)
        ExeFileStreamWriteRaw(a, 10 + i, 0, rows[i].stored.data(), static_cast<uint32_t>(rows[i].stored.size()),
                              rows[i].trailerLength);
    WaitForFileWork();
    EXPECT_EQ(HeaderFlags(Native("arc")) & ARCHIVE_FLAG_CORRUPT, 0u);
    LogCapture log;
    for (uint32_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(Read(a, 10 + i, 0), rows[i].expected) << rows[i].what;
        char expected[64];
        // Ids are logged in hexadecimal: row 1 has id 11 and is looked for as "File 0xb stream 0x0
        // is corrupt".
        snprintf(expected, sizeof expected, "File 0x%x stream 0x0 is corrupt", 10 + i);
        const bool corrupt = log.Take().find(expected) != std::string::npos;
        // Empty expected content doubles as the sign for a corrupt row, so a row that should read
        // well needs content that is not empty.
        EXPECT_EQ(corrupt, rows[i].expected.empty()) << rows[i].what;
    }
    // The flag reaches the header through file work as well, so it can be read from disk only
    // after this wait.
    WaitForFileWork();
    EXPECT_NE(HeaderFlags(Native("arc")) & ARCHIVE_FLAG_CORRUPT, 0u);
    ExeFileRelease(a);
}

TEST_F(ExeFileTest, ArchiveCommitThatFailsToFlushKeepsTheLastGoodTables) {
    uint32_t code;
    CExeArchiveFile *a = ExeFileArchiveOpen(Path("arc").c_str(), kExeFileRead | kExeFileWrite, &code, nullptr);
    ASSERT_NE(a, nullptr);
    Write(a, 1, 0, TextPattern(3000, 1));
    WaitForFileWork();
    const std::string before = ReadWholeFile(Native("arc")).substr(16, 12);  // MFT offset and size

    LogCapture log;
    // Stream 1 is committed by now, so only the commit of stream 2 meets the error. Its tables
    // must not be made current: the header's table location, saved above, has to stay as it was.
    g_flushError = EIO;
    Write(a, 2, 0, TextPattern(3000, 2));
    WaitForFileWork();
    // Flushes work again before the release, and stream 2 is still missing after the reopen, so
    // closing a failed archive does not commit what failed before.
    g_flushError = 0;
    EXPECT_TRUE(ExeFileHasFailed(a));
    const std::string logged = log.Take();
    EXPECT_NE(logged.find(": flush failed (error"), std::string::npos);
    EXPECT_NE(logged.find("Archive commit failed"), std::string::npos);
    EXPECT_EQ(ReadWholeFile(Native("arc")).substr(16, 12), before);
    ExeFileRelease(a);
    WaitForFileWork();

    a = ExeFileArchiveOpen(Path("arc").c_str(), kExeFileRead, &code, nullptr);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(Read(a, 1, 0), TextPattern(3000, 1));
    EXPECT_EQ(Read(a, 2, 0), "<missing>");
    ExeFileRelease(a);
}

// A large file deleted below others (a refused program image): the next
// writable open moves the files above the hole into it, and its close cuts
// the archive file that much shorter; every file reads as it was.
TEST_F(ExeFileTest, AnArchiveOpenReclaimsTheSpaceOfADeletedFileBelowOthers) {
    uint32_t code;
    CExeArchiveFile *a = ExeFileArchiveOpen(Path("arc").c_str(), kExeFileRead | kExeFileWrite, &code, nullptr);
    ASSERT_NE(a, nullptr);
    // Noise is stored uncompressed, so the sizes on disk are known: 3 MiB for file 2 and 800000
    // bytes for the four files after it.
    Write(a, 1, 0, Noise(4000, 1));
    Write(a, 2, 0, Noise(3 << 20, 2));
    for (uint32_t id = 3; id <= 6; ++id)
        Write(a, id, 0, Noise(200000, id));
    WaitForFileWork();
    EXPECT_EQ(ExeFileIdDelete(a, 2), 1u);
    WaitForFileWork();
    Write(a, 7, 0, TextPattern(3000, 7));
    WaitForFileWork();
    ExeFileRelease(a);
    WaitForFileWork();
    const size_t before = ReadWholeFile(Native("arc")).size();
    // Closing the session that deleted the file does not shrink the archive; without this check
    // the comparison with the later size would prove nothing.
    ASSERT_GT(before, size_t{3} << 20);

    a = ExeFileArchiveOpen(Path("arc").c_str(), kExeFileRead | kExeFileWrite, &code, nullptr);
    ASSERT_NE(a, nullptr);
    WaitForFileWork();
    ExeFileRelease(a);
    WaitForFileWork();
    const size_t after = ReadWholeFile(Native("arc")).size();
    EXPECT_LT(after, before - (size_t{5} << 19)) << "at least 2.5 of the 3 MiB freed are gone";

    a = ExeFileArchiveOpen(Path("arc").c_str(), kExeFileRead, &code, nullptr);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(Read(a, 1, 0), Noise(4000, 1));
    EXPECT_EQ(Read(a, 2, 0), "<missing>");
    for (uint32_t id = 3; id <= 6; ++id)
        EXPECT_EQ(Read(a, id, 0), Noise(200000, id)) << id;
    EXPECT_EQ(Read(a, 7, 0), TextPattern(3000, 7));
    ExeFileRelease(a);
}

// A stream opened under an id stays bound to the chain that id named at the time. Each use
// compares the two and asserts when the id is gone or names another chain; once the id names the
// first chain again, the same open stream works as before.
TEST_F(ExeFileTest, UsingAStreamWhoseIdWasDeletedOrRelinkedWhileOpenAsserts) {
    uint32_t code;
    CExeArchiveFile *a = ExeFileArchiveOpen(Path("arc").c_str(), kExeFileRead | kExeFileWrite, &code, nullptr);
    ASSERT_NE(a, nullptr);
    Write(a, 5, 0, "five");
    Write(a, 8, 0, "eight");
    WaitForFileWork();  // no stream object is left over from the writes
    EXPECT_EQ(ExeFileIdLink(a, 6, 5), 1u);  // 5 and 6 name one chain
    uint32_t ref = 0, size;
    ASSERT_EQ(ExeFileStreamOpen(a, 5, 0, kExeFileRead, &ref), 1u);
    ExeFileFreeData(ExeFileStreamGetData(a, 5, 0, &size));  // the read is done
    LogCapture log;

    EXPECT_EQ(ExeFileIdDelete(a, 5), 1u);  // the chain lives on under 6
    EXPECT_ASSERTS(ExeFileStreamIsReadable(a, 5, 0));
    EXPECT_ASSERTS(ExeFileStreamGetData(a, 5, 0, &size));
    EXPECT_NE(log.Take().find("File 0x5 stream 0x0 deleted while open for reading"), std::string::npos);
    EXPECT_EQ(ExeFileIdLink(a, 5, 6), 1u);
    EXPECT_EQ(ExeFileStreamIsReadable(a, 5, 0), 1u);

    // Without the check the caller would hold a stream of one file under the id of another, and
    // could get "five" where the id now means "eight".
    EXPECT_EQ(ExeFileIdLink(a, 5, 8), 1u);  // 5 now names another file
    EXPECT_ASSERTS(ExeFileStreamGetData(a, 5, 0, &size));
    // The id goes back to its first chain before the last read and the close, since both find the
    // stream through id 5.
    EXPECT_EQ(ExeFileIdLink(a, 5, 6), 1u);
    auto *data = static_cast<const char *>(ExeFileStreamGetData(a, 5, 0, &size));
    EXPECT_EQ(std::string(data, size), "five");
    ExeFileFreeData(data);
    ExeFileStreamClose(a, 5, 0, &ref);
    ExeFileRelease(a);
}

TEST_F(ExeFileTest, AnArchiveFillHoldsAtMostTheWriteBudgetInFlight) {
    // 12.5 MiB of streams against a disk that has stopped: without the
    // standing budget every queued write would stay in memory until the disk
    // came back.
    constexpr uint32_t kStreams = 400, kSize = 32 * 1024;
    uint32_t code;
    CExeArchiveFile *a = ExeFileArchiveOpen(Path("fill").c_str(), kExeFileRead | kExeFileWrite, &code, nullptr);
    ASSERT_NE(a, nullptr);
    ExeFileArchiveSetAutoCommit(a, false);
    WaitForFileWork();
    // Reset after the wait, so that the peak leaves out what creating the archive wrote.
    ExeFileResetPeak();
    // Stream id takes its bytes from offset id, so neighbours differ by a shift of one byte and no
    // two need a buffer of their own. The last one, 400 + 32768, ends exactly at the end of the
    // noise.
    const std::string noise = Noise(kSize + kStreams, 5);
    g_holdWrites = true;
    std::atomic<bool> returned{false};
    std::thread writer([&] {
        for (uint32_t id = 1; id <= kStreams; ++id) {
            uint32_t ref = 0;
            ExeFileStreamWrite(a, id, 0, noise.data() + id, kSize, true, &ref);
            ExeFileStreamClose(a, id, 0, &ref);
        }
        returned = true;
    });
    ExeFileIoStats stats{};
    // Ends when the budget is filled, when the writer has finished without being stopped, or after
    // 10000 rounds, so a missing budget shows as a failed check and not as a hang.
    for (int i = 0; i < 10000 && !returned.load(); ++i) {
        ExeFileGetIoStats(&stats);
        if (stats.bytesInFlight >= kExeFileWriteBudget)
            break;
        PlatSleepMs(1);
    }
    EXPECT_GE(stats.bytesInFlight, kExeFileWriteBudget);
    EXPECT_FALSE(returned.load()) << "the writer waits for the disk, " << stats.bytesInFlight << " bytes in flight";
    g_holdWrites = false;
    writer.join();
    ExeFileArchiveSetAutoCommit(a, true);
    ExeFileGetIoStats(&stats);
    // A write is let through while the total is still below the budget, so it can exceed it by one
    // stream of 32 KiB.
    EXPECT_LE(stats.peakBytesInFlight, kExeFileWriteBudget + kSize + 64 * 1024);  // plus the commit's tables
    ExeFileRelease(a);
    WaitForFileWork();
    a = ExeFileArchiveOpen(Path("fill").c_str(), kExeFileRead, &code, nullptr);
    ASSERT_NE(a, nullptr);
    for (uint32_t id : {1u, 200u, kStreams})
        EXPECT_EQ(Read(a, id, 0), noise.substr(id, kSize)) << id;
    ExeFileRelease(a);
}

TEST_F(ExeFileTest, ArchiveCopyBringsWhatTheDestinationLacksWithinTheWriteLimit) {
    constexpr uint64_t kLimit = 64 * 1024;
    constexpr uint32_t kLargest = 16 * 1024;
    ExeFileSetCopyWriteLimitForTest(kLimit);
    uint32_t code;
    CExeArchiveFile *src = ExeFileArchiveOpen(Path("src").c_str(), kExeFileRead | kExeFileWrite, &code, nullptr);
    CExeArchiveFile *dst = ExeFileArchiveOpen(Path("dst").c_str(), kExeFileRead | kExeFileWrite, &code, nullptr);
    ASSERT_TRUE(src && dst);
    // Content depends only on id and stream, so the checks after the copy build it again. Lengths
    // are scattered below 16 KiB: id 1 gives 2654435761 % 16384 = 14769. Every third id is noise,
    // so both compressed and plain streams are copied.
    auto content = [](uint32_t id, uint8_t stream) {
        const size_t n = (id * 2654435761u + stream * 977u) % kLargest;
        return id % 3 ? TextPattern(n, id + stream) : Noise(n, id + stream);
    };
    for (uint32_t id = 1; id <= 60; ++id) {
        Write(src, id, 0, content(id, 0));
        if (id % 4 == 0)
            Write(src, id, 7, content(id, 7));
    }
    ExeFileIdLink(src, 1000, 10);  // a file under two ids: 10 and 1000
    // The destination already holds one of the files (kept as it is) and
    // one of its own.
    Write(dst, 21, 0, "destination's 21");
    Write(dst, 500, 0, "destination only");
    // Both archives must be idle before the peak is reset, or the writes that filled them would
    // count against the copy.
    WaitForFileWork();

    CArray<ArchiveExportRecord> exported;
    ExeFileArchiveExport(src, &exported);
    g_writeDelayUs = 300;  // writes pile up unless the copy holds back
    ExeFileResetPeak();
    struct Progress {
        uint64_t last = 0, total = 0;
        uint32_t calls = 0;
        bool monotonic = true;
    } progress;
    uint32_t cancelled = 9;
    ExeFileArchiveCopy(src, dst, &exported,
                       [](void *user, uint64_t copied, uint64_t total) -> uint32_t {
                           auto *p = static_cast<Progress *>(user);
                           // Each call must report more than the one before. That holds because
                           // none of the streams is empty: an empty one would repeat the last
                           // total.
                           p->monotonic = p->monotonic && copied > p->last && copied <= total;
                           p->last = copied;
                           p->total = total;
                           ++p->calls;
                           return 1;
                       },
                       &progress, &cancelled);
    EXPECT_EQ(cancelled, 0u);
    EXPECT_TRUE(progress.monotonic);
    EXPECT_EQ(progress.last, progress.total);
    // 60 files have a stream 0 and 15 of them a stream 7. Id 1000 adds no call, since it shares
    // the chain of id 10, so 74 calls remain.
    EXPECT_EQ(progress.calls, 60u + 15u - 1u);  // every stream but the destination's 21
    ExeFileIoStats stats;
    ExeFileGetIoStats(&stats);
    EXPECT_LE(stats.peakBytesInFlight, kLimit + 2 * kLargest + 64 * 1024);  // plus the commit's tables
    ArrayDestroy(&exported);
    ExeFileRelease(src);
    ExeFileRelease(dst);
    WaitForFileWork();

    dst = ExeFileArchiveOpen(Path("dst").c_str(), kExeFileRead, &code, nullptr);
    ASSERT_NE(dst, nullptr);
    for (uint32_t id = 1; id <= 60; ++id) {
        EXPECT_EQ(Read(dst, id, 0), id == 21 ? "destination's 21" : content(id, 0)) << id;
        EXPECT_EQ(Read(dst, id, 7), id % 4 == 0 ? content(id, 7) : "<missing>") << id;
        // The copy must leave nothing under an id with the top bit set, such as 0x80000005 for
        // file 5.
        EXPECT_EQ(ExeFileStreamExists(dst, id | 0x80000000u, 0), 0u);
    }
    EXPECT_EQ(Read(dst, 500, 0), "destination only");
    uint32_t lowest, highest;
    // Asking with either id of a linked file gives the range of its ids. 10 to 1000 shows that the
    // copy kept one file under two ids and did not make two files.
    EXPECT_EQ(ExeFileIdRange(dst, 1000, &lowest, &highest), 1u);
    EXPECT_EQ(lowest, 10u);
    EXPECT_EQ(highest, 1000u);
    ExeFileRelease(dst);
    ExeFileSetCopyWriteLimitForTest(0);
}

TEST_F(ExeFileTest, ArchiveCopyStopsWhenProgressSaysSo) {
    uint32_t code;
    CExeArchiveFile *src = ExeFileArchiveOpen(Path("src").c_str(), kExeFileRead | kExeFileWrite, &code, nullptr);
    CExeArchiveFile *dst = ExeFileArchiveOpen(Path("dst").c_str(), kExeFileRead | kExeFileWrite, &code, nullptr);
    ASSERT_TRUE(src && dst);
    for (uint32_t id = 1; id <= 5; ++id)
        Write(src, id, 0, TextPattern(100 * id, id));
    CArray<ArchiveExportRecord> exported;
    ExeFileArchiveExport(src, &exported);
    // The callback counts its calls and returns nonzero to go on: the first call gives 1 < 2, the
    // second 2 < 2, which is 0 and stops the copy. Hence two calls, but only one file present
    // afterwards.
    uint32_t calls = 0, cancelled = 0;
    ExeFileArchiveCopy(src, dst, &exported,
                       [](void *user, uint64_t, uint64_t) -> uint32_t { return ++*static_cast<uint32_t *>(user) < 2; },
                       &calls, &cancelled);
    EXPECT_EQ(cancelled, 1u);
    EXPECT_EQ(calls, 2u);
    uint32_t present = 0;
    for (uint32_t id = 1; id <= 5; ++id)
        present += ExeFileStreamExists(dst, id, 0);
    EXPECT_EQ(present, 1u);  // the first file's ids were moved before the stop
    ArrayDestroy(&exported);
    ExeFileRelease(src);
    ExeFileRelease(dst);
}

// Neither a file too large for one buffer nor a FIFO nobody writes is read:
// each is refused at the open, logged, and nothing waits or ends the program.
TEST_F(ExeFileTest, OpenRefusesFilesTooLargeToHoldAndFilesThatAreNotRegular) {
    WriteWholeFile(Native("huge"), "");
    // The constant is long long because 3 << 30 does not fit in a 32-bit int.
    ASSERT_EQ(truncate(Native("huge").c_str(), 3ll << 30), 0);  // sparse: takes no disk space
    // Opening a FIFO for reading normally blocks until someone opens it for writing, so without
    // the refusal the test would hang here and not fail a check.
    ASSERT_EQ(mkfifo(Native("fifo").c_str(), 0600), 0);
    struct Row {
        const char *name;
        uint32_t code;
        const char *logged;
    } rows[] = {
        {"huge", kExeBadPath, "is too large to open (3221225472 bytes)"},
        {"fifo", kExeNotFound, "is not a regular file: refused"},
    };
    for (const Row &row : rows) {
        // A new capture for each row, so a message logged for one file cannot satisfy the check
        // for the other.
        LogCapture log;
        uint32_t code = 0;
        EXPECT_EQ(ExeFileOpen(Path(row.name).c_str(), kExeFileRead, &code), nullptr) << row.name;
        EXPECT_EQ(code, row.code) << row.name;
        const std::string lines = log.Take();
        EXPECT_NE(lines.find(row.logged), std::string::npos) << row.name << ": " << lines;
    }
}
