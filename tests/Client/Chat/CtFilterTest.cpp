// The chat filter over fixture filter files: the words' actions and match
// kinds, the level, the user file's re-reading on an injected clock, and the
// real file layer's reading of the user folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "Client/Chat/CtApi.h"
#include "Client/Chat/CtFilterInt.h"
#include "TestSupport/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// The files the fake host serves: the user file and the message-of-the-day
// file, each absent when unset.
struct FilterFiles {
    std::optional<std::string> user;
    uint64_t userWriteTime = 1;
    std::optional<std::string> motd;
    uint32_t now = 5000;
    uint32_t motdPending = 0;
    uint32_t userReads = 0;
    std::u16string userFolder = u"C:\\Users\\Tolvaric";
};
FilterFiles *g_files = nullptr;

uint32_t FakeNow() {
    return g_files->now;
}

void FakeUserFolder(char16_t *out, uint32_t outChars) {
    ASSERT_LT(g_files->userFolder.size(), outChars);
    std::copy(g_files->userFolder.begin(), g_files->userFolder.end(), out);
    out[g_files->userFolder.size()] = 0;
}

uint32_t FakeRead(FileName name, CArray<uint8_t> *bytes, uint64_t *writeTime) {
    const std::optional<std::string> *file = nullptr;
    if (FileIdFromName(name) == kCtFilterMotdFileId) {
        file = &g_files->motd;
    } else {
        EXPECT_EQ(std::u16string(name), g_files->userFolder + u"\\ChatFilter.ini");
        ++g_files->userReads;
        file = &g_files->user;
        *writeTime = g_files->userWriteTime;
    }
    if (!file->has_value())
        return 0;
    ArrayAppendBytes(bytes, (*file)->data(), static_cast<uint32_t>((*file)->size()));
    return 1;
}

uint32_t FakeMotdPending() {
    return g_files->motdPending;
}

class CtFilterTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_files = &files;
        const CtFilterHost host = {FakeNow, FakeUserFolder, FakeRead};
        CtFilterSetHost(&host);
        CtFilterSetMotdPending(FakeMotdPending);
    }
    void TearDown() override {
        CtFilterSetHost(nullptr);
        CtFilterSetMotdPending(nullptr);
        g_files = nullptr;
    }
    // The text after the filter, and its answer.
    std::pair<std::string, uint32_t> Filter(const std::string &text, uint32_t level) {
        std::u16string wide = WideOf(text);
        const uint32_t suppressed = CtFilterText(wide.data(), level);
        return {AsciiOf(wide.c_str()), suppressed};
    }
    FilterFiles files;
};

std::string Section(const std::string &lines) {
    return "[ChatFilter]\n" + lines;
}

// Words no built-in list holds, so the files' lists alone decide.
TEST_F(CtFilterTest, WordsCensorOrSuppressByKindAndLevel) {
    struct Case {
        const char *user;  // the user file's lines (null: no file)
        const char *motd;  // the message-of-the-day file's lines (null: none)
        const char *text;
        uint32_t level;
        const char *expected;
        uint32_t suppressed;
    };
    const Case cases[] = {
        // Whole words need a boundary (or the text's end) on both sides.
        {"zorp=Suppress,Word", nullptr, "zorpish", 1, "zorpish", 0},
        {"zorp=Suppress,Word", nullptr, "a zorp.", 1, "", 1},
        {"zorp=Suppress,Word", nullptr, "<ZORP>", 0, "", 1},
        {"zorp=Suppress,Word", nullptr, "\"zorp\"", 0, "", 1},
        {"zorp=Suppress,Word", nullptr, "x-zorp;y", 0, "", 1},
        {"zorp=Suppress,Word", nullptr, "unzorp", 0, "unzorp", 0},
        // Only the first occurrence is looked at.
        {"zorp=Suppress,Word", nullptr, "zorpy zorp", 0, "zorpy zorp", 0},
        // Anywhere, without regard to the case of A-Z; the first occurrence only.
        {"qux=Censor", nullptr, "reQUXs", 0, "re---s", 0},
        {"qux=Censor", nullptr, "qux qux", 0, "--- qux", 0},
        {"qux=censor,Anything", nullptr, "aquxa", 0, "a---a", 0},
        {"qux=", nullptr, "qux", 0, "---", 0},
        {"qux=Censor,word", nullptr, "quxes qux", 0, "quxes qux", 0},
        {"qux=Censor,WORD", nullptr, "ok,qux", 0, "ok,---", 0},
        // Suppress wins over censor; action and kind words ignore case.
        {"qux=Censor\nzorp=SUPPRESS", nullptr, "qux zorp", 0, "", 1},
        {"qux=Censor\nzorp=Hide", nullptr, "qux zorp", 0, "--- zorp", 0},
        // Every entry of the list is applied, in turn.
        {"qux=Censor\nblim=Censor", nullptr, "blim qux", 0, "---- ---", 0},
        // The message-of-the-day lists only at a non-zero level.
        {nullptr, "plonk=Suppress", "plonk", 0, "plonk", 0},
        {nullptr, "plonk=Suppress", "plonk", 2, "", 1},
        {nullptr, "plonk=Censor", "a plonk", 3, "a -----", 0},
        {"qux=Censor", "plonk=Censor", "qux plonk", 1, "--- -----", 0},
        // Suppressed by the user file also when the level is non-zero.
        {"qux=Suppress", "plonk=Censor", "qux plonk", 1, "", 1},
        // Another section's words, a file of no profile text, an empty key.
        {"[Other]\nqux=Suppress", nullptr, "qux", 0, "qux", 0},
        {nullptr, nullptr, "qux", 1, "qux", 0},
        {"=Suppress", nullptr, "qux", 0, "qux", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.user ? c.user : "-") + " | " + (c.motd ? c.motd : "-") + " | " + c.text);
        files.user.reset();
        files.motd.reset();
        if (c.user)
            files.user = c.user[0] == '[' ? std::string(c.user) : Section(c.user);
        if (c.motd)
            files.motd = Section(c.motd);
        CtFilterReset();
        const auto [text, suppressed] = Filter(c.text, c.level);
        EXPECT_EQ(text, c.expected);
        EXPECT_EQ(suppressed, c.suppressed);
    }
}

TEST_F(CtFilterTest, FilesInEveryEncodingAndOfAnyShapeAreRead) {
    // UTF-16LE with its mark, as the program writes profiles.
    std::string wide = "\xFF\xFE";
    for (char c : Section("qux=Suppress\r\n"))
        wide += std::string{c, '\0'};
    files.user = wide;
    EXPECT_EQ(Filter("qux", 0).second, 1u);

    // A word longer than the room is cut to fit: its head still censors.
    files.user = Section(std::string(300, 'k') + "=Censor");
    CtFilterReset();
    const std::string cut(kCtFilterWordRoom - 1, '-');
    EXPECT_EQ(Filter(std::string(200, 'k'), 0).first, cut + std::string(200 - cut.size(), 'k'));

    // Bytes of no text at all leave empty lists.
    files.user = std::string("\x00\xFE\xFF\x01[ChatFilter\n\"", 16);
    CtFilterReset();
    EXPECT_EQ(Filter("qux", 0), std::make_pair(std::string("qux"), 0u));
}

TEST_F(CtFilterTest, AnEditedUserFileCountsFromTheFirstCheckASecondLater) {
    files.user = Section("qux=Censor");
    EXPECT_EQ(Filter("qux", 0).first, "---");
    EXPECT_EQ(files.userReads, 1u);

    // Edited right after: the lists stand until a second has passed.
    files.user = Section("qux=Suppress");
    files.userWriteTime = 2;
    files.now += kCtFilterCheckMs - 1;
    EXPECT_EQ(Filter("qux", 0).first, "---");
    EXPECT_EQ(files.userReads, 1u);
    files.now += 1;
    EXPECT_EQ(Filter("qux", 0), std::make_pair(std::string(""), 1u));
    EXPECT_EQ(files.userReads, 2u);

    // A content change without a newer write time is not taken.
    files.user = Section("blim=Censor");
    files.now += kCtFilterCheckMs;
    EXPECT_EQ(Filter("qux blim", 0), std::make_pair(std::string(""), 1u));
    // A file that goes away leaves the loaded lists; one that comes back
    // newer replaces them.
    files.user.reset();
    files.now += kCtFilterCheckMs;
    EXPECT_EQ(Filter("qux", 0).second, 1u);
    files.user = Section("blim=Censor");
    files.userWriteTime = 3;
    files.now += kCtFilterCheckMs;
    EXPECT_EQ(Filter("qux blim", 0), std::make_pair(std::string("qux ----"), 0u));
    EXPECT_EQ(files.userReads, 5u);

    // Before any list is loaded, every call looks for the file.
    files.user.reset();
    CtFilterReset();
    Filter("qux", 0);
    Filter("qux", 0);
    EXPECT_EQ(files.userReads, 7u);
}

TEST_F(CtFilterTest, MotdListsWaitForTheFileAndLoadOnce) {
    files.motd = Section("plonk=Censor");
    files.motdPending = 1;
    EXPECT_EQ(Filter("plonk", 1).first, "plonk");
    files.motdPending = 0;
    EXPECT_EQ(Filter("plonk", 1).first, "-----");
    // Never read again.
    files.motd = Section("plonk=Suppress");
    EXPECT_EQ(Filter("plonk", 1).first, "-----");

    // A missing file is reported once and then counts as loaded.
    files.motd.reset();
    CtFilterReset();
    LogCapture log;
    EXPECT_EQ(Filter("plonk", 1).first, "plonk");
    files.motd = Section("plonk=Censor");
    EXPECT_EQ(Filter("plonk", 1).first, "plonk");
    const std::string lines = log.Take();
    EXPECT_NE(lines.find("Failed to load message of the day file."), std::string::npos) << lines;
    EXPECT_EQ(lines.find("Failed to load"), lines.rfind("Failed to load")) << lines;

    // Without the auth layer's answer the file counts as still to come.
    CtFilterSetMotdPending(nullptr);
    CtFilterReset();
    EXPECT_EQ(Filter("plonk", 1).first, "plonk");
}

TEST(CtFilterText, ANullTextIsRefused) {
    EXPECT_ASSERTS(CtFilterText(nullptr, 0));
}

// The real reader through the file layer, on a scratch folder.
TEST(CtFilterFile, TheRealReaderTakesRegularFilesOfBoundedSize) {
    TempDir dir;
    const std::string path = dir.Path() + "/ChatFilter.ini";
    CArray<uint8_t> bytes;
    uint64_t writeTime = 0;
    const std::u16string name = ProgramPath(path);

    EXPECT_EQ(ICtFilter::ReadFileReal(name.c_str(), &bytes, &writeTime), 0u);
    // A folder under the file's name is no file.
    fs::create_directory(path);
    EXPECT_EQ(ICtFilter::ReadFileReal(name.c_str(), &bytes, &writeTime), 0u);
    fs::remove(path);

    std::ofstream(path, std::ios::binary) << Section("qux=Censor");
    EXPECT_EQ(ICtFilter::ReadFileReal(name.c_str(), &bytes, &writeTime), 1u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), Section("qux=Censor"));
    EXPECT_NE(writeTime, 0u);

    std::ofstream(path, std::ios::binary | std::ios::trunc) << std::string(kCtFilterFileMaxBytes + 1, ';');
    ArrayTruncate(&bytes, 0);
    EXPECT_EQ(ICtFilter::ReadFileReal(name.c_str(), &bytes, &writeTime), 0u);
    EXPECT_EQ(bytes.count, 0u);
}

}  // namespace
