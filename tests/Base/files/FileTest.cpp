/*
 * Exercises pseudo names, which pack a file id and stream into two or three 16-bit units, and
 * reading and writing ordinary files by path. The name tests need no disk, while the others share
 * a fixture with a temporary directory. A typical test opens a handle, writes or reads through it,
 * frees the buffer, closes the handle and waits for background work before it looks at the disk.
 * No test here sets a default archive, and the checks on archive errors depend on that.
 */
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "Base/exe/ExeApi.h"
#include "Base/files/RtlApi.h"
#include "Platform/PlatApi.h"
#include "TestSupport/TestSupport.h"

namespace {

// Writes go out in the background: this returns once every request issued
// so far has completed.
class FileFixture : public testing::Test {
protected:
    // Runs before the members are destroyed, so the workers have stopped by the time the directory
    // object goes away.
    void TearDown() override { ExeIoStopWorkers(kPlatInfinite); }
    std::u16string Path(const char *name) const { return ProgramPath(dir.Path() + "/" + name); }
    TempDir dir;
};

}  // namespace

// The id less one is split in base 0xFF00, low digit first, and 0x100 is added to each digit. For
// 65281 that is 65280 = 1 * 0xFF00 + 0, giving 0x100, 0x101. A nonzero stream adds a third unit,
// 0x100 plus the stream.
TEST(FileName, PseudoNamesEncodeIdsAndStreams) {
    struct Row {
        uint32_t id;
        uint8_t stream;
        std::u16string units;
    } rows[] = {
        {1, 0, {0x100, 0x100}},
        {65281, 0, {0x100, 0x101}},
        {0xFF00, 0, {0xFFFF, 0x100}},
        {5, 1, {0x104, 0x100, 0x101}},
        {kFileMaxId, 255, {0xFFFF, 0xFFFF, 0x1FF}},
    };
    for (const Row &r : rows) {
        // Filled with nonzero units, so the terminator has to come from the call.
        char16_t out[4] = {9, 9, 9, 9};
        FileIdToNameStream(r.id, r.stream, out);
        EXPECT_EQ(std::u16string(out), r.units) << r.id;
        // Starts at a value no row uses, which shows the stream is written even when it is 0.
        uint8_t stream = 77;
        EXPECT_EQ(FileIdFromName(out, &stream), r.id);
        EXPECT_EQ(stream, r.stream);
    }
    // Stream 0 needs two units and the terminator, so three are enough.
    char16_t three[3];
    FileIdToName(7, three);
    EXPECT_EQ(FileIdFromName(three), 7u);
    // Id 0 has no name, since 0 is the answer for a text that is not a pseudo name.
    EXPECT_ASSERTS(FileIdToNameStream(0, 0, three));
}

TEST(FileName, OtherNamesAreOrdinaryPaths) {
    uint8_t stream = 5;
    // The first two units would qualify, but a third one below 0x100 makes the whole name an
    // ordinary path, and the stream is reset to 0.
    const char16_t thirdIsA[] = {0x104, 0x100, u'A', 0};
    EXPECT_EQ(FileIdFromName(thirdIsA, &stream), 0u);
    EXPECT_EQ(stream, 0);
    EXPECT_EQ(FileIdFromName(u"ab"), 0u);
    EXPECT_EQ(FileIdFromName(u"\\tmp\\x"), 0u);
    // Four units are too many for a pseudo name, and the single one below is too few.
    const char16_t four[] = {0x100, 0x100, 0x100, 0x100, 0};
    EXPECT_EQ(FileIdFromName(four), 0u);
    const char16_t one[] = {0x100, 0};
    EXPECT_EQ(FileIdFromName(one), 0u);
    // Any two or three units at or above U+0100 read as a pseudo name.
    EXPECT_EQ(FileIdFromName(u"\u4E2D\u6587"), (0x6587u - 0x100) * 0xFF00 + (0x4E2Du - 0x100) + 1);
}

TEST_F(FileFixture, WriteReadAllAndDeleteAnOrdinaryFile) {
    uint32_t error = 99;
    std::u16string path = Path("data.bin");
    HFile f = FileOpen(path.c_str(), kFileRead | kFileWrite, &error);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(error, 0u);
    EXPECT_TRUE(FileWrite(f, "hello, archive", 14));
    EXPECT_TRUE(FileWrite(f, "hi", 2));  // a shorter content cuts the file
    uint32_t size = 0;
    auto *data = static_cast<const char *>(FileReadAll(f, &size));
    ASSERT_EQ(size, 2u);
    EXPECT_EQ(memcmp(data, "hi\0\0", 4), 0);  // the trailing 16-bit zero
    EXPECT_EQ(FileIsReadable(f), 1u);
    EXPECT_GT(FileGetTime(f), 116444736000000000ull);  // after 1970
    EXPECT_NE(ArchiveGetEngine(HandleOf(f)), nullptr);
    // A duplicate handle reaches the same object and its buffers.
    HFile dup = HandleAs<HFile>(HandleDuplicate(HandleOf(f)));
    // The buffer was read through the first handle. Closing that handle must not release it,
    // because the duplicate keeps the object alive.
    HandleClose(HandleOf(f));
    FileFreeData(dup, const_cast<char *>(data));
    HandleClose(HandleOf(dup));
    WaitForFileWork();
    // Only the second content is left, with no tail of the 14 bytes written first.
    EXPECT_EQ(ReadWholeFile(dir.Path() + "/data.bin"), "hi");

    EXPECT_EQ(FileDelete(path.c_str(), &error), 1u);
    // Deleting an absent file reports access denied, while opening one reports not found. Code
    // that tests for a missing file must know which call it made.
    EXPECT_EQ(FileDelete(path.c_str(), &error), 0u);
    EXPECT_EQ(error, kExeAccessDenied);
    EXPECT_EQ(FileOpen(path.c_str(), kFileRead, &error), nullptr);
    EXPECT_EQ(error, kExeNotFound);
}

TEST_F(FileFixture, GrowSafeWritesKeepTheWholeContent) {
    uint32_t error;
    std::u16string path = Path("grow");
    HFile f = FileOpen(path.c_str(), kFileRead | kFileWrite | kFileGrowSafe, &error);
    ASSERT_NE(f, nullptr);
    std::string a(3000, 'a'), b(9000, 'b');
    // The repeating alphabet makes lost or shifted bytes visible, which a run of one letter would
    // hide.
    for (size_t i = 0; i < b.size(); ++i)
        b[i] = static_cast<char>('a' + i % 26);
    EXPECT_TRUE(FileWrite(f, a.data(), 3000));
    EXPECT_TRUE(FileWrite(f, b.data(), 9000));
    HandleClose(HandleOf(f));
    WaitForFileWork();
    EXPECT_EQ(ReadWholeFile(dir.Path() + "/grow"), b);
}

TEST_F(FileFixture, ReadTextConvertsToUtf16WithAByteOrderMark) {
    // The UTF-16 rows give their length because they contain zero bytes, which would otherwise end
    // the string early.
    struct Row {
        std::string bytes;
        std::u16string text;  // without the leading U+FEFF
    } rows[] = {
        {"A\xC3\xA9", u"A\u00E9"},                // narrow text is UTF-8
        {std::string("\xFF\xFE" "h\0i\0", 6), u"hi"},  // already UTF-16
        {std::string("\xFE\xFF\0h\0i", 6), u"hi"},     // byte-swapped UTF-16
        {"x", u"x"},                              // one byte: narrow text
    };
    for (const Row &r : rows) {
        // The temporary stream closes at the end of the statement, so the bytes are in the file
        // before it is opened.
        std::ofstream(dir.Path() + "/t", std::ios::binary) << r.bytes;
        uint32_t error;
        std::u16string path = Path("t");
        HFile f = FileOpen(path.c_str(), kFileRead, &error);
        ASSERT_NE(f, nullptr);
        uint32_t size = 0;
        char16_t *text = FileReadText(f, &size);
        ASSERT_GE(size, 2u);
        EXPECT_EQ(text[0], 0xFEFF);
        // The size is in bytes and includes the mark. For "hi" it is 6, so the text has 6 / 2 - 1
        // = 2 units and the terminator is at index 3.
        EXPECT_EQ(std::u16string(text + 1, size / 2 - 1), r.text);
        EXPECT_EQ(text[size / 2], 0);  // terminated
        FileFreeData(f, text);
        HandleClose(HandleOf(f));
    }
}

TEST_F(FileFixture, ModesAreCheckedAndArchivesReportNoDefaultArchive) {
    uint32_t error;
    std::u16string path = Path("m");
    // Opening for write also creates the file, which the read open further down needs.
    HFile w = FileOpen(path.c_str(), kFileWrite, &error);
    ASSERT_NE(w, nullptr);
    uint32_t size;
    EXPECT_ASSERTS(FileReadAll(w, &size));
    HandleClose(HandleOf(w));
    HFile r = FileOpen(path.c_str(), kFileRead, &error);
    ASSERT_NE(r, nullptr);
    EXPECT_ASSERTS(FileWrite(r, "x", 1));
    HandleClose(HandleOf(r));

    char16_t name[4];
    FileIdToNameStream(12, 2, name);
    EXPECT_EQ(FileOpen(name, kFileRead, &error), nullptr);
    EXPECT_EQ(error, kFileErrNoDefaultArchive);
    EXPECT_EQ(FileOpenId(12, kFileRead, &error), nullptr);
    EXPECT_EQ(error, kFileErrNoDefaultArchive);
    EXPECT_EQ(FileDelete(name, &error), 0u);
    EXPECT_EQ(error, kFileErrNoDefaultArchive);
    // The path names an existing but empty file, and that does not open as an archive.
    EXPECT_EQ(ArchiveOpen(path.c_str(), kFileRead, &error, nullptr), nullptr);
    EXPECT_EQ(FileIdExists(nullptr, 12, 0), 0u);
    // Preset to 5 to show that a failed range query overwrites the output with 0.
    uint32_t lo = 5, hi = 5;
    EXPECT_EQ(FileIdRange(nullptr, 12, &lo, &hi), 0u);
    EXPECT_EQ(lo, 0u);
    // A pseudo name cannot name an archive; this is treated as misuse and not as an ordinary open
    // error.
    EXPECT_ASSERTS(ArchiveOpen(name, kFileRead, &error, nullptr));
    EXPECT_ASSERTS(FileOpen(nullptr, kFileRead, &error));
}
