// The data archive through the file interface: many files of mixed sizes
// and compressibility written, read back after a reopen, and one stream
// damaged on disk.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Base/exe/ExeApi.h"
#include "Base/rtl/Array.h"
#include "Base/files/RtlApi.h"
#include "Platform/PlatApi.h"
#include "TestSupport/TestSupport.h"

namespace {

// One expected stream, keyed by id and stream together. A file with two streams takes two
// neighbouring entries with the same id, and the search for a file to damage relies on that.
struct StoredFile {
    uint32_t id;
    uint8_t stream;
    std::string bytes;
};

// 1,000 files: empty, small, medium and a few large ones; words, noise and
// runs of zeros; every tenth file has a second stream.
std::vector<StoredFile> MakeFiles() {
    static const char *const kWords[] = {"archive ", "stream ", "header ", "table ", "commit ", "block ", "\r\n"};
    // The fixed seed makes sizes and contents the same in each run, so a failure can be repeated.
    std::mt19937 rng(20261214);
    std::vector<StoredFile> files;
    for (uint32_t i = 0; i < 1000; ++i) {
        const uint32_t bucket = rng() % 20;
        // Of the 20 buckets, 0 gives an empty file, 1 to 7 give 0 to 99 bytes, 8 to 18 give 100 to
        // 8099, and 19 gives 8192 to 128191.
        const size_t size = bucket == 0 ? 0 : bucket < 8 ? rng() % 100 : bucket < 19 ? 100 + rng() % 8000 : 8192 + rng() % 120000;
        std::string bytes;
        while (bytes.size() < size) {
            switch (i % 3) {
            case 0: bytes += kWords[rng() % std::size(kWords)]; break;
            case 1: bytes.push_back(static_cast<char>(rng())); break;
            // The zero run may have length 0, so the extra byte after it keeps the loop moving
            // forward.
            default: bytes.append(rng() % 64, '\0').push_back(static_cast<char>(rng())); break;
            }
        }
        // Words and zero runs can overshoot the wanted size, so the content is cut back to it.
        bytes.resize(size);
        // The step of 977 spreads the ids up to 976024, far enough that later ones need the second
        // unit of the pseudo name. It can also be undone: (id - 1) / 977 gives i back.
        const uint32_t id = 1 + i * 977;
        files.push_back({id, 0, bytes});
        // The second stream is 13 bytes longer than the first, so mixing up the two streams shows
        // even when the first one is empty.
        if (i % 10 == 5)
            files.push_back({id, 2, bytes + "second stream"});
    }
    return files;
}

HArchive OpenDefault(const std::u16string &path) {
    // Starts nonzero so that the check below proves a successful open writes 0.
    uint32_t error = 99;
    HArchive archive = ArchiveOpen(path.c_str(), kFileRead | kFileWrite, &error, nullptr);
    EXPECT_NE(archive, nullptr);
    EXPECT_EQ(error, 0u);
    // Pseudo names and ids carry no archive of their own. The opens in these tests resolve through
    // this default, so it has to be set first.
    FileSetDefaultArchive(archive);
    return archive;
}

// A failed open becomes a text of its own, which lets callers tell a missing file from one that
// exists but is empty.
std::string ReadByName(uint32_t id, uint8_t stream) {
    char16_t name[4];
    FileIdToNameStream(id, stream, name);
    uint32_t error;
    HFile f = FileOpen(name, kFileRead, &error);
    if (!f)
        return "<missing>";
    uint32_t size = 0;
    auto *data = static_cast<const char *>(FileReadAll(f, &size));
    std::string s(data, size);
    // The buffer holds a zero just past the reported size, and the size does not count it.
    EXPECT_EQ(data[size], 0);
    FileFreeData(f, const_cast<char *>(data));
    HandleClose(HandleOf(f));
    return s;
}

// Every file reads back as written, except `damaged`, which reads as `as`.
void ExpectAll(const std::vector<StoredFile> &files, uint32_t damaged, const std::string &as) {
    // Passing 0 as the damaged id exempts nothing, because the stored ids begin at 1.
    uint32_t wrong = 0;
    for (const StoredFile &f : files) {
        const std::string got = ReadByName(f.id, f.stream);
        // The short circuit counts only mismatches. Printing stops after five, but counting goes
        // on, so the final check reports the full number.
        if (got != (f.id == damaged ? as : f.bytes) && ++wrong <= 5)
            ADD_FAILURE() << "file " << f.id << " stream " << int(f.stream) << ": " << got.size() << " bytes";
    }
    EXPECT_EQ(wrong, 0u);
}

// Takes the flags from the last four bytes of the 32-byte header on disk. The buffer starts
// zeroed, so a short or failed read yields 0. Call it after the pending writes have finished.
uint32_t HeaderFlags(const std::string &native) {
    std::ifstream in(native, std::ios::binary);
    char header[32] = {};
    in.read(header, 32);
    uint32_t flags;
    memcpy(&flags, header + 28, 4);
    return flags;
}

}  // namespace

// Runs in stages on one archive file: write and compare after a reopen, change one byte while the
// archive is closed, see the damage reported on reading, then see the next open repair it. Each
// stage depends on the disk state the one before it left.
TEST(FileArchive, ThousandFilesReadBackExactlyAndADamagedStreamReadsAsEmpty) {
    TempDir dir;
    const std::string native = dir.Path() + "/data.arc";
    const std::u16string path = ProgramPath(native);
    const std::vector<StoredFile> files = MakeFiles();

    HArchive archive = OpenDefault(path);
    for (const StoredFile &f : files) {
        char16_t name[4];
        FileIdToNameStream(f.id, f.stream, name);
        uint32_t error;
        // The archive starts out empty, so opening for write must create the entry. Files of zero
        // bytes are written too and must later read as empty, not as missing.
        HFile file = FileOpen(name, kFileWrite, &error);
        ASSERT_NE(file, nullptr);
        EXPECT_TRUE(FileWrite(file, f.bytes.data(), static_cast<uint32_t>(f.bytes.size())));
        HandleClose(HandleOf(file));
    }
    HandleClose(HandleOf(archive));
    // The writes finish in the background. Waiting here means the reopen meets a complete file.
    WaitForFileWork();

    archive = OpenDefault(path);
    ExpectAll(files, 0, "");
    // Damage the middle of a compressible single-stream file's bytes.
    size_t k = 0;
    // Looks for word content (i % 3 == 0) of more than 1000 bytes whose next entry has another id.
    while (k + 1 < files.size() && !(files[k].bytes.size() > 1000 && (files[k].id - 1) / 977 % 3 == 0 &&
                                     files[k + 1].id != files[k].id))
        ++k;
    const StoredFile &victim = files[k];
    // The search can also stop at the second of two streams or at the last entry, so the pick is
    // confirmed before anything is damaged.
    ASSERT_TRUE(victim.stream == 0 && victim.bytes.size() > 1000);
    CArray<ArchiveExportRecord> exported;
    // The export tells where the stored bytes lie in the archive file, which need not match the
    // length of the content.
    ExeFileArchiveExport(static_cast<CExeArchiveFile *>(ArchiveGetEngine(HandleOf(archive))), &exported);
    uint64_t offset = 0;
    uint32_t size = 0;
    for (uint32_t i = 0; i < exported.count; ++i) {
        if (exported.data[i].lowestId == victim.id) {
            offset = exported.data[i].offset;
            size = exported.data[i].size;
        }
    }
    ArrayDestroy(&exported);
    // The size stays 0 if no record matched, so this also catches a failed lookup.
    ASSERT_GT(size, 8u);
    HandleClose(HandleOf(archive));
    // No write may still be pending, or it could replace the byte changed below.
    WaitForFileWork();
    {
        std::fstream out(native, std::ios::binary | std::ios::in | std::ios::out);
        out.seekg(static_cast<std::streamoff>(offset + size / 2));
        // XOR with a nonzero value is certain to change the byte.
        const char c = static_cast<char>(out.get() ^ 0x5A);
        // The read moved the position on by one, and a file stream needs a seek between reading
        // and writing.
        out.seekp(static_cast<std::streamoff>(offset + size / 2));
        out.put(c);
    }

    LogCapture log;
    archive = OpenDefault(path);
    // Only the damaged file changes: it still opens but gives no bytes, while its neighbours read
    // as before.
    ExpectAll(files, victim.id, "");
    char line[64];
    snprintf(line, sizeof line, "File 0x%x stream 0x0 is corrupt", victim.id);
    EXPECT_NE(log.Take().find(line), std::string::npos);
    HandleClose(HandleOf(archive));
    WaitForFileWork();
    // The flag is read from the file itself, so the archive has to be closed and its writes
    // finished first.
    EXPECT_NE(HeaderFlags(native) & ARCHIVE_FLAG_CORRUPT, 0u);

    // The next open repairs: the damaged file is gone, the others stay.
    archive = OpenDefault(path);
    // Checked before any file is read, which shows that opening alone starts the repair.
    EXPECT_NE(log.Take().find("Repairing corrupt archive"), std::string::npos);
    EXPECT_EQ(FileIdExists(nullptr, victim.id, 0), 0u);
    ExpectAll(files, victim.id, "<missing>");
    HandleClose(HandleOf(archive));
    // This test has no fixture to do it, so it stops the workers itself.
    ExeIoStopWorkers(kPlatInfinite);
}

namespace {

// Self-describing content: {u32 id, u32 seed, u32 size} then bytes made from
// the seed, so a reader can tell a whole version from a torn or foreign one.
std::string Version(uint32_t id, uint32_t seed, uint32_t size) {
    std::string s(12, '\0');
    memcpy(s.data(), &id, 4);
    memcpy(s.data() + 4, &seed, 4);
    memcpy(s.data() + 8, &size, 4);
    std::mt19937 rng(seed);
    // Odd seeds give noise and even seeds give only the letters a to d, so both poorly and well
    // compressible contents occur.
    for (uint32_t i = 0; i < size; ++i)
        s.push_back(static_cast<char>(seed % 2 ? rng() : 'a' + rng() % 4));
    return s;
}

bool IsWholeVersionOf(const std::string &s, uint32_t id) {
    if (s.size() < 12)
        return false;
    uint32_t got, seed, size;
    memcpy(&got, s.data(), 4);
    memcpy(&seed, s.data() + 4, 4);
    memcpy(&size, s.data() + 8, 4);
    // Rebuilds the content from the header it finds and compares all of it, length included. Bytes
    // mixed from two versions, or a whole version of another id, do not match.
    return got == id && s == Version(id, seed, size);
}

}  // namespace

// Four threads share 12 archive files and one ordinary file, each opening, then reading or
// replacing one at random.
TEST(FileArchive, ThreadsReadingAndWritingTheSameFilesSeeWholeVersions) {
    TempDir dir;
    const std::string native = dir.Path() + "/shared.arc";
    const std::u16string diskPath = ProgramPath(dir.Path() + "/plain.bin");
    HArchive archive = OpenDefault(ProgramPath(native));
    constexpr uint32_t kIds = 12;
    for (uint32_t id = 1; id <= kIds; ++id) {
        uint32_t error;
        HFile f = FileOpenId(id, kFileWrite, &error);
        const std::string v = Version(id, id, 100);
        FileWrite(f, v.data(), static_cast<uint32_t>(v.size()));
        HandleClose(HandleOf(f));
    }
    std::atomic<uint32_t> torn{0}, reads{0};
    auto worker = [&](uint32_t t) {
        std::mt19937 rng(t);
        for (uint32_t i = 0; i < 120; ++i) {
            const uint32_t id = 1 + rng() % kIds;
            const bool plain = rng() % 5 == 0;  // the ordinary file stands as id 0
            uint32_t error;
            HFile f = plain ? FileOpen(diskPath.c_str(), kFileRead | kFileWrite | (i % 2 ? kFileGrowSafe : 0), &error)
                            : FileOpenId(id, kFileRead | kFileWrite, &error);
            // In a lambda this returns from the lambda only, so a failed open ends one worker and
            // the others run on.
            ASSERT_NE(f, nullptr) << error;
            if (rng() % 3 == 0) {
                // Thread and step make the seed unique: thread 2 at step 5 uses 2005. The first
                // contents use seeds 1 to 12, so no two versions share a seed.
                const std::string v = Version(plain ? 0 : id, t * 1000 + i, rng() % 20000);
                FileWrite(f, v.data(), static_cast<uint32_t>(v.size()));
            } else {
                uint32_t size = 0;
                auto *data = static_cast<const char *>(FileReadAll(f, &size));
                // Empty is accepted because the ordinary file may be read before any thread has
                // written to it.
                if (size != 0 && !IsWholeVersionOf(std::string(data, size), plain ? 0 : id))
                    ++torn;
                ++reads;
                FileFreeData(f, const_cast<char *>(data));
            }
            HandleClose(HandleOf(f));
        }
    };
    std::vector<std::thread> threads;
    for (uint32_t t = 1; t <= 4; ++t)
        threads.emplace_back(worker, t);
    for (auto &th : threads)
        th.join();
    EXPECT_EQ(torn.load(), 0u);
    // Without any reads the torn count would be 0 and prove nothing.
    EXPECT_GT(reads.load(), 0u);
    HandleClose(HandleOf(archive));
    WaitForFileWork();

    archive = OpenDefault(ProgramPath(native));
    // A file that fails to open gives the 9 bytes of "<missing>", too short for a header, so it
    // fails here as well.
    for (uint32_t id = 1; id <= kIds; ++id)
        EXPECT_TRUE(IsWholeVersionOf(ReadByName(id, 0), id)) << id;
    HandleClose(HandleOf(archive));
    ExeIoStopWorkers(kPlatInfinite);
}
