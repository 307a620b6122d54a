// The downloader's archive: opening with retries and rights, references,
// the repair window, and the copy of an install disc set.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "App/InApi.h"
#include "App/InPriv.h"
#include "TestSupport/InstallerScope.h"
#include "Base/rtl/Str.h"
#include "Base/os/OsApi.h"
#include "Base/os/OsWindowPriv.h"
#include "Base/files/File.h"
#include "Dlg/DnScript.h"
#include "Net/download/DnApi.h"
#include "Net/download/DnInt.h"
#include "Platform/PlatWindowPriv.h"
#include "TestSupport/DialogScope.h"
#include "TestSupport/TestSupport.h"

namespace {

// The fakes below are free functions with no object to write to, so what they see lands in these
// two globals. SetUp empties both, so a count belongs to one test; a test that opens twice clears
// them itself between the halves.
std::vector<uint32_t> g_sleeps;
std::vector<std::string> g_boxes;

void RecordSleep(uint32_t ms) {
    g_sleeps.push_back(ms);
}
// Answers every message box with OK at once and keeps its text as UTF-8, so that a test can
// compare the whole list of boxes with plain strings. The other arguments are ignored.
uint32_t RecordBox(void *, const char16_t *text, const char16_t *, uint32_t) {
    char narrow[2048];
    StrToUtf8(narrow, text, sizeof narrow);
    g_boxes.push_back(narrow);
    return kInBoxAnswerOk;
}
void IgnoreItemText(void *, uint32_t, const char16_t *) {}
void *NoWindow() {
    return nullptr;
}
const InUiServices kRecordingUi = {RecordBox, IgnoreItemText, NoWindow, nullptr};

class DnArchiveSetUp : public testing::Test {
protected:
    void SetUp() override {
        OsWindowSetHeadlessEnterForTest(0);  // error boxes end at once
        // Starts from the real functions and replaces the sleep, so the archive work in these
        // tests runs for real while the pauses between attempts cost no time.
        seams = DnDefaultSeams();
        seams.sleep = RecordSleep;
        DnSetSeamsForTest(&seams);
        InSetUiServices(&kRecordingUi);
        g_sleeps.clear();
        g_boxes.clear();
    }
    // Runs before the fixture's members are destroyed, so the pointer to seams is withdrawn while
    // seams still exists.
    void TearDown() override {
        InSetIsAdminForTest(nullptr);
        InSetUiServices(nullptr);
        DnSetSeamsForTest(nullptr);
    }
    DialogScope dialogs;
    InstallerScope installer;
    DnSeams seams;
    TempDir dir;
    // A test that needs a program folder puts a second EnvScope on top of this one. That local
    // ends with the test body, before this member does, so the settings are undone in reverse
    // order.
    EnvScope env{{"LC_ALL", "en_US.UTF-8"},
                 {"LC_MESSAGES", nullptr},
                 {"VD_PROGRAM_FOLDER", nullptr},
                 {"XDG_CONFIG_HOME", nullptr},
                 {"VD_MACHINE_CONFIG", nullptr}};
};

// Replaces the whole content, which lets Describe swap the disc description again and again. The
// stream closes on return, so the text can be read right after the call.
void WriteFile(const std::string &path, const std::string &text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// An archive at path holding the given streams ({id, stream} -> bytes).
using Streams = std::map<std::pair<uint32_t, uint8_t>, std::string>;
// Returns void because the ASSERT macros need that. A failed one leaves just this helper and the
// calling test goes on, so the failure then shows again where the streams are read back.
void WriteArchive(const std::string &native, const Streams &streams) {
    uint32_t error = 0;
    HArchive archive = ArchiveOpen(ProgramPath(native).c_str(), kFileRead | kFileWrite, &error, nullptr);
    ASSERT_NE(archive, nullptr) << native;
    for (const auto &[key, bytes] : streams) {
        HFile file = FileOpenStream(archive, key.first, key.second, kFileWrite, &error);
        ASSERT_NE(file, nullptr);
        EXPECT_TRUE(FileWrite(file, bytes.data(), uint32_t(bytes.size())));
        HandleClose(HandleOf(file));
    }
    HandleClose(HandleOf(archive));
    // Callers go on to patch the file by hand or have it opened again, so pending file work has to
    // end first.
    WaitForFileWork();
}

// Reads by name and not through an archive handle, so it shows what the program itself would find
// at that moment. A file that cannot be opened gives a text no test writes, so the comparison
// fails with a readable message.
std::string ReadDefault(uint32_t id, uint8_t stream) {
    char16_t name[4];
    FileIdToNameStream(id, stream, name);
    uint32_t error = 0;
    HFile f = FileOpen(name, kFileRead, &error);
    if (!f)
        return "<missing>";
    uint32_t size = 0;
    auto *data = static_cast<const char *>(FileReadAll(f, &size));
    // The copy is made before the data is given back, and with the explicit size, so zero bytes
    // inside a stream would survive. The data is freed through the file it came from, hence before
    // the handle is closed.
    std::string s(data, size);
    FileFreeData(f, const_cast<char *>(data));
    HandleClose(HandleOf(f));
    return s;
}

}  // namespace

TEST_F(DnArchiveSetUp, RetriesTenTimesWithRightsAndStopsAtOnceWithout) {
    // A program folder below an ordinary file: nobody, not even root, can
    // create the archive there.
    WriteFile(dir.Path() + "/plain", "x");
    const std::string folder = dir.Path() + "/plain/program";
    EnvScope program("VD_PROGRAM_FOLDER", folder);
    {
        // The capture ends with this block, as the second half checks boxes and not the log.
        LogCapture log;
        InSetIsAdminForTest([] { return 1u; });
        EXPECT_EQ(DnArchiveOpen(1), 0u);
        // Counts just the 500 ms sleeps, so a pause of another length elsewhere would not upset
        // the number. With the real sleep these ten would take five seconds.
        EXPECT_EQ(std::count(g_sleeps.begin(), g_sleeps.end(), 500u), 10) << "ten attempts 500 ms apart";
        const std::string lines = log.Take();
        EXPECT_NE(lines.find("Unable To Open Archive File"), std::string::npos);
        EXPECT_NE(lines.find(folder + "/Vd.dat"), std::string::npos)
            << "the path stands in the message as the system spells it: " << lines;
        EXPECT_TRUE(g_boxes.empty());
        // A failed open still holds its reference and must be released like a good one. The
        // release passes here, whereas one without a reference is an assertion (see the next
        // test).
        DnArchiveRelease();
    }
    g_sleeps.clear();
    InSetIsAdminForTest([] { return 0u; });
    EXPECT_EQ(DnArchiveOpen(1), 0u);
    EXPECT_TRUE(g_sleeps.empty()) << "one attempt only";
    // Comparing the whole list also proves that there was a single box. With rights the same
    // failure goes to the log instead.
    EXPECT_EQ(g_boxes, std::vector<std::string>({"Error: unable to create folder."}));
    DnArchiveRelease();
    EXPECT_EQ(OsWindowRecordCountForTest(), 0u);
}

TEST_F(DnArchiveSetUp, CountsReferencesAndClosesAtTheLast) {
    EnvScope program("VD_PROGRAM_FOLDER", dir.Path());
    // The argument 0 takes a reference but opens nothing, so asking for the engine is an assertion
    // although the count is 1.
    EXPECT_EQ(DnArchiveOpen(0), 1u) << "a reference without opening";
    EXPECT_ASSERTS(DnArchiveGetEngine());
    DnArchiveRelease();
    EXPECT_EQ(DnArchiveOpen(1), 1u);
    void *engine = DnArchiveGetEngine();
    ASSERT_NE(engine, nullptr);
    EXPECT_FALSE(ReadWholeFile(dir.Path() + "/Vd.dat").empty());
    // The count goes from 1 to 2 here. The first release below brings it to 1 and the engine
    // stays; the second brings it to 0 and closes the archive, after which engine, commit and
    // release each assert.
    EXPECT_EQ(DnArchiveOpen(1), 1u);
    EXPECT_EQ(DnArchiveGetEngine(), engine) << "the second open only adds a reference";
    DnArchiveCommit(0);
    DnArchiveRelease();
    EXPECT_EQ(DnArchiveGetEngine(), engine) << "still referenced";
    DnArchiveRelease();
    EXPECT_ASSERTS(DnArchiveGetEngine());
    EXPECT_ASSERTS(DnArchiveCommit(1));
    EXPECT_ASSERTS(DnArchiveRelease());
    // A first attempt that works must not pause.
    EXPECT_TRUE(g_sleeps.empty());
}

TEST_F(DnArchiveSetUp, ADamagedArchiveRepairsBehindTheRepairWindow) {
    EnvScope program("VD_PROGRAM_FOLDER", dir.Path());
    const std::string path = dir.Path() + "/Vd.dat";
    // Two streams under different ids: the small one is read back after the repair to show that
    // content survives it.
    WriteArchive(path, {{{5, 0}, std::string(70000, 'v')}, {{6, 1}, "Tolvaric"}});
    // Mark it corrupt: the next open repairs it.
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    uint32_t flags = 0;
    // Reads the four bytes at offset 28, sets one bit and writes them back, so the other bits keep
    // their values.
    f.seekg(28);
    f.read(reinterpret_cast<char *>(&flags), 4);
    flags |= 2;
    // The read moved the position to 32, so it must go back. A file stream also needs a seek
    // between reading and writing.
    f.seekp(28);
    f.write(reinterpret_cast<const char *>(&flags), 4);
    // Closing flushes the change, which has to be on disk before the archive is opened below.
    f.close();
    TempDir canvases;
    // Set before the open, because the repair window lives and paints inside that call.
    EnvScope dumps("VD_CANVAS_DIR", canvases.Path());
    ASSERT_EQ(DnArchiveOpen(1), 1u);
    EXPECT_EQ(ReadDefault(6, 1), "Tolvaric");
    const std::string canvas = DnLastCanvas(canvases.Path());
    // Three bytes a pixel, 552960 in all. It is an ASSERT because the index below would run past
    // the end of a missing or shorter canvas.
    ASSERT_EQ(canvas.size(), size_t(512) * 360 * 3) << "the repair window was painted";
    // The last paint shows the bar full: its last column in #464646.
    const size_t at = (size_t(331) * 512 + 403) * 3;
    EXPECT_EQ(uint8_t(canvas[at]), 0x46);
    EXPECT_EQ(OsWindowRecordCountForTest(), 0u) << "the window is gone";
    DnArchiveRelease();
}

// ---------------------------------------------------------------------------
// Disc install
// ---------------------------------------------------------------------------

namespace {

// Holds one archive reference through the whole test. The install copies into that open archive,
// and ReadDefault then finds the streams there.
class DnDiscs : public DnArchiveSetUp {
protected:
    void SetUp() override {
        DnArchiveSetUp::SetUp();
        // The base class chose 0, which ends boxes at once. This large value keeps a disc prompt
        // waiting until the script answers it.
        OsWindowSetHeadlessEnterForTest(1 << 30);
        // Made on the heap so that TearDown decides when it ends: after the archive is released
        // and before the base class cleans up. Settings and folders must be in place before the
        // open below, which puts Vd.dat in the program folder.
        config = new EnvScope({{"XDG_CONFIG_HOME", (dir.Path() + "/user").c_str()},
                               {"VD_MACHINE_CONFIG", (dir.Path() + "/machine").c_str()},
                               {"VD_PROGRAM_FOLDER", (dir.Path() + "/program").c_str()}});
        PathMake(dir.Path() + "/program");
        PathMake(dir.Path() + "/set/disc");
        ASSERT_EQ(DnArchiveOpen(1), 1u);
    }
    void TearDown() override {
        DnArchiveRelease();
        delete config;
        DnArchiveSetUp::TearDown();
    }
    static void PathMake(const std::string &p) { std::filesystem::create_directories(p); }
    // The registered folder is set/disc, while Describe writes CDROM.ini one level above it, in
    // set.
    void Register(bool withPath) {
        OsRegKey *key = OsRegCreateKey(kOsRegCurrentUser, u"Software\\Tolvaric\\Vendral", kOsRegKeyAllAccess);
        OsRegWriteString(key, u"CD", ProgramPath(dir.Path() + "/set/disc").c_str());
        if (withPath)
            OsRegWriteString(key, u"Path", ProgramPath(dir.Path() + "/program/Vd").c_str());
        OsRegCloseKey(key);
    }
    // Gives an empty string both when the key is missing and when the value is, so a test can
    // check that no chapter was recorded.
    std::string Chapter(uint32_t n) {
        OsRegKey *key = OsRegOpenKey(kOsRegCurrentUser, u"Software\\Tolvaric\\Vendral", 0x20019);
        char16_t value[16] = {};
        char16_t name[16] = u"Chapter ";
        // The name has eight characters, so index 8 is the first free one and the rest of the
        // array is already zero: n = 2 gives "Chapter 2". This works for one digit, 0 to 9.
        name[8] = char16_t(u'0' + n);
        const bool found = key && OsRegReadString(key, name, 16, value) == 0;
        OsRegCloseKey(key);
        std::string out;
        for (char16_t *c = value; found && *c; ++c)
            out += char(*c);
        return out;
    }
    // Both pairs are "this one, whole set": Bytes=100,300 with Disc=2,3 is the second of three
    // discs, holding 100 of 300 bytes.
    void Describe(const std::string &bytes, const std::string &disc, uint32_t chapter) {
        WriteFile(dir.Path() + "/set/CDROM.ini",
                  "[CDROM]\nBytes=" + bytes + "\nDisc=" + disc + "\nChapter=" + std::to_string(chapter) + "\n");
    }
    std::string Disc(const char *name) { return dir.Path() + "/set/disc/" + name; }
    EnvScope *config = nullptr;
};

// Waits for the prompt for disc d, lets prepare change the disc, presses OK.
DnScript::Step AnswerPrompt(uint32_t d, std::function<void()> prepare) {
    return [d, prepare](PlatWindow *w) {
        if (DnDiscPromptingForTest() != d)
            return false;
        prepare();
        DnScript::Click(w, 400, 320);  // OK
        return true;
    };
}

}  // namespace

TEST_F(DnDiscs, WithoutARegisteredDiscThereIsNothingToDo) {
    // Having nothing to install counts as success, so the result is 1 and not 0.
    EXPECT_EQ(DnDiscInstall(), 1u);
    EXPECT_EQ(OsWindowGetLast(), nullptr) << "no window opened";
}

TEST_F(DnDiscs, OneDiscCopiesItsArchiveAndRecordsTheChapter) {
    Register(true);
    // Disc 1 of 1 is also the last, so no prompt comes and the test needs no script.
    Describe("1000,1000", "1,1", 2);
    WriteArchive(Disc("Vd.dat"), {{{7, 0}, "seven"}, {{8, 2}, std::string(5000, 'e')}});
    EXPECT_EQ(DnDiscInstall(), 1u);
    EXPECT_EQ(ReadDefault(7, 0), "seven");
    EXPECT_EQ(ReadDefault(8, 2), std::string(5000, 'e'));
    EXPECT_EQ(Chapter(2), "1");
    EXPECT_EQ(OsWindowRecordCountForTest(), 0u);
}

TEST_F(DnDiscs, ThreeDiscsAreReadInOrderAndAWrongDiscAsksAgain) {
    Register(true);
    Describe("100,300", "1,3", 1);
    // The three archives exist from the start under their own names. What the prompt checks is
    // therefore the disc number in CDROM.ini, which the script changes.
    WriteArchive(Disc("Vd.dat"), {{{1, 0}, "one"}});
    WriteArchive(Disc("Vd2.dat"), {{{2, 0}, "two"}});
    WriteArchive(Disc("Vd3.dat"), {{{3, 0}, "three"}});
    LogCapture log;
    DnScript script({
        AnswerPrompt(2, [&] { Describe("100,300", "3,3", 1); }),  // the wrong disc
        AnswerPrompt(2, [&] { Describe("100,300", "2,3", 1); }),
        AnswerPrompt(3, [&] { Describe("100,300", "3,3", 1); }),
    });
    EXPECT_EQ(DnDiscInstall(), 1u);
    // Two steps wait for disc 2, so a count of 3 proves that the wrong disc led to the same prompt
    // again.
    EXPECT_EQ(script.Done(), 3u);
    const std::string lines = log.Take();
    const size_t one = lines.find("copying disc 1"), two = lines.find("copying disc 2"),
                 three = lines.find("copying disc 3");
    // Checking the last one is enough: if an earlier line were missing, its position would be
    // npos, the largest value, and one of the comparisons below would fail.
    ASSERT_NE(three, std::string::npos) << lines;
    EXPECT_LT(one, two);
    EXPECT_LT(two, three);
    EXPECT_EQ(ReadDefault(1, 0), "one");
    EXPECT_EQ(ReadDefault(2, 0), "two");
    EXPECT_EQ(ReadDefault(3, 0), "three");
    EXPECT_EQ(Chapter(1), "1");
}

TEST_F(DnDiscs, ClosingTheWindowGivesUpWithoutAChapter) {
    Register(true);
    Describe("100,200", "1,2", 4);
    WriteArchive(Disc("Vd.dat"), {{{1, 0}, "one"}});
    // The window is destroyed at the prompt for disc 2, after disc 1 has had its turn. Partial
    // work must give 0 and record no chapter.
    DnScript script({[](PlatWindow *w) {
        if (DnDiscPromptingForTest() != 2)
            return false;
        PlatWindowDestroy(w);
        return true;
    }});
    EXPECT_EQ(DnDiscInstall(), 0u);
    EXPECT_EQ(Chapter(4), "");
    EXPECT_EQ(OsWindowRecordCountForTest(), 0u);
}

TEST_F(DnDiscs, ForeignByteCountsOnlyClampTheDisplay) {
    Register(true);
    const struct {
        const char *bytes, *disc;
        uint32_t percent;
    } rows[] = {
        {"0,0", "1,1", 0},        // no totals: 0, and no division by zero
        {"900,100", "1,1", 100},  // this disc larger than all of them
        {"5,10", "1,0", 50},      // no disc count: the first disc is the last
    };
    uint32_t id = 9;
    for (const auto &row : rows) {
        Describe(row.bytes, row.disc, 3);
        // The id grows to 10, 11 and 12, so each row reads back a stream that no earlier row can
        // have copied.
        WriteArchive(Disc("Vd.dat"), {{{++id, 0}, std::string(3000, 'n')}});
        EXPECT_EQ(DnDiscInstall(), 1u) << row.bytes;
        // 5 of 10 bytes gives 50; 900 of 100 would be 900 and is held at 100. The copy itself is
        // complete in each row, whatever the counts say.
        EXPECT_EQ(DnDiscLastPercentForTest(), row.percent) << row.bytes;
        EXPECT_EQ(ReadDefault(id, 0), std::string(3000, 'n'));
        EXPECT_EQ(Chapter(3), "1");
    }
}
