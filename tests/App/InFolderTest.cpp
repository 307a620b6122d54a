// The install folder: the proposal's order of candidates, the validation and
// the check with its messages, in a temporary home.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "App/InApi.h"
#include "App/InPriv.h"
#include "Base/os/OsApi.h"
#include "Base/os/OsReg.h"
#include "TestSupport/InstallerScope.h"
#include "TestSupport/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// Checks which install folder is proposed, how a typed folder is validated, and which message a
// refusal shows. The fixture points the environment at a temporary folder, records the message
// boxes and replaces the free space query with a number the test picks. Paths go in through
// WidePath with backslashes and come back through NarrowPath with forward slashes, so results
// compare directly with names built by At. The recorded boxes and the free space are file-level
// state because the service callbacks are plain functions; SetUp resets both.
std::string NarrowPath(const char16_t *text) {
    char out[2048];
    OsWideToAnsi(out, text, sizeof out);
    std::string s = out;
    std::replace(s.begin(), s.end(), '\\', '/');
    return s;
}

// Widens byte by byte, which is right for ASCII paths only.
std::u16string WidePath(std::string path) {
    std::replace(path.begin(), path.end(), '/', '\\');
    return std::u16string(path.begin(), path.end());
}

std::vector<std::string> g_boxes;
// Keeps the text alone and answers OK, so no call waits for a user. Backslashes in the text become
// slashes too.
uint32_t RecordBox(void *, const char16_t *text, const char16_t *, uint32_t) {
    g_boxes.push_back(NarrowPath(text));
    return kInBoxAnswerOk;
}
void NoItem(void *, uint32_t, const char16_t *) {}
void *NoWindow() {
    return nullptr;
}
uint32_t Keep(uint32_t, char16_t *) {
    return 1;
}
const InUiServices kUi = {RecordBox, NoItem, NoWindow, Keep};

uint64_t g_free = 0;
// The same answer for whichever folder is asked about.
uint64_t Free(const char16_t *) {
    return g_free;
}

class InFolder : public testing::Test {
protected:
    void SetUp() override {
        InSetUiServices(&kUi);
        InSetFreeSpaceForTest(Free);
        g_boxes.clear();
        // Well above the 3.6 billion bytes that the check asks for, so space is no obstacle unless
        // a test lowers it.
        g_free = 10'000'000'000ull;
    }
    void TearDown() override {
        InSetUiServices(nullptr);
        InSetFreeSpaceForTest(nullptr);
        // The tests set this themselves; clearing it here also covers a test that stops at a
        // failed ASSERT.
        InFolderSetExeForTest(nullptr);
    }
    std::string At(const std::string &name) const { return dir.Path() + "/" + name; }
    // Members are built in the order they are declared: the environment reads dir, and the
    // installer scope starts after the environment is set and ends before it is restored.
    TempDir dir;
    EnvScope env{{"HOME", dir.Path().c_str()},
                 {"XDG_CONFIG_HOME", (dir.Path() + "/config").c_str()},
                 {"VD_MACHINE_CONFIG", (dir.Path() + "/machine").c_str()},
                 {"XDG_DOCUMENTS_DIR", (dir.Path() + "/docs").c_str()},
                 {"VD_PROGRAM_FILES", (dir.Path() + "/opt").c_str()},
                 {"VD_PROGRAM_FOLDER", (dir.Path() + "/prog").c_str()}};
    InstallerScope installer;
};

}  // namespace

TEST_F(InFolder, ProposalTakesTheFirstCandidateThatApplies) {
    fs::create_directories(At("prog"));
    fs::create_directories(At("opt"));
    char16_t out[kOsMaxPath];
    // Another program name: the program's own folder.
    const std::u16string other = WidePath(At("prog/Tool"));
    InFolderSetExeForTest(other.c_str());
    InFolderGetDefault(kOsMaxPath, out);
    EXPECT_EQ(NarrowPath(out), At("prog"));
    // A setup program: program files + the display name, tried and removed.
    const std::u16string setup = WidePath(At("setup/VdSetup"));
    InFolderSetExeForTest(setup.c_str());
    InFolderGetDefault(kOsMaxPath, out);
    EXPECT_EQ(NarrowPath(out), At("opt/Vendral"));
    EXPECT_FALSE(fs::exists(At("opt/Vendral"))) << "the test folder is gone";
    EXPECT_TRUE(fs::exists(At("opt"))) << "the folder that was there stays";
    // The names compare exactly.
    const std::u16string lower = WidePath(At("setup/vdsetupfull"));
    // The executable lies in setup, yet the answer is prog, the folder named by VD_PROGRAM_FOLDER.
    InFolderSetExeForTest(lower.c_str());
    InFolderGetDefault(kOsMaxPath, out);
    EXPECT_EQ(NarrowPath(out), At("prog"));
    // Program files unwritable (a file in its way): documents come next.
    fs::remove_all(At("opt"));
    // An ordinary file under that name makes creating opt/Vendral fail whatever rights the test
    // runs with.
    std::ofstream(At("opt")) << "in the way";
    const std::u16string full = WidePath(At("setup/VdSetupFull"));
    InFolderSetExeForTest(full.c_str());
    InFolderGetDefault(kOsMaxPath, out);
    EXPECT_EQ(NarrowPath(out), At("docs/Vendral"));
    // A registered installation wins over everything.
    OsRegKey *key = OsRegCreateKey(kOsRegCurrentUser, u"Software\\Tolvaric\\Vendral", kOsRegKeyAllAccess);
    // Path names the program file, so the proposal is its parent folder. The executable is still
    // VdSetupFull, which without this entry led to the documents folder.
    const std::u16string installed = WidePath(At("games/Vendral/Vd"));
    OsRegWriteString(key, u"Path", installed.c_str());
    OsRegCloseKey(key);
    InFolderGetDefault(kOsMaxPath, out);
    EXPECT_EQ(NarrowPath(out), At("games/Vendral"));
}

TEST_F(InFolder, CheckRefusesEmptyNamesAndTooLittleSpace) {
    // The limit is inclusive: 3,600,000,000 bytes pass and one byte less is refused. A null
    // message means that no box may appear.
    const struct {
        const char *name;
        std::string folder;
        uint64_t free;
        uint32_t ok;
        const char *message;
    } rows[] = {
        {"empty name", "", 10'000'000'000ull, 0, "Invalid folder name"},
        {"3,599 million free", At("a/Vendral"), 3'599'999'999ull, 0, "3600"},
        {"3,600 million free", At("b/Vendral"), 3'600'000'000ull, 1, nullptr},
        {"a file in the way", At("blocker/Vendral"), 10'000'000'000ull, 0, "Error: unable to create folder."},
    };
    std::ofstream(At("blocker")) << "a file";
    for (const auto &r : rows) {
        g_boxes.clear();
        g_free = r.free;
        std::u16string path = WidePath(r.folder);
        // Zeroed first, because the copy below brings no terminator.
        char16_t buffer[kOsMaxPath] = {};
        std::copy(path.begin(), path.end(), buffer);
        EXPECT_EQ(InFolderCheck(nullptr, kOsMaxPath, buffer), r.ok) << r.name;
        if (r.message) {
            ASSERT_EQ(g_boxes.size(), 1u) << r.name;
            EXPECT_NE(g_boxes[0].find(r.message), std::string::npos) << r.name << ": " << g_boxes[0];
        } else {
            EXPECT_TRUE(g_boxes.empty()) << r.name;
        }
        // Picks the two rows with their own parent folders, a and b, which must be gone after the
        // refusal and after the success alike. The empty name has no parent, and blocker is a file
        // that stays.
        if (r.free < 10'000'000'000ull) {
            EXPECT_FALSE(fs::exists(fs::path(r.folder).parent_path())) << r.name << ": created folders removed";
        }
    }
    char16_t empty[4] = {}, out[4];
    // Validation answers with a code, 3 for an empty name and 0 for success, where the check
    // answers 1 or 0.
    EXPECT_EQ(InFolderValidate(4, empty, out), 3u);
}

// Being empty is not reason enough to remove a folder: deeper was made by the check and goes, mine
// was there before and stays.
TEST_F(InFolder, CheckKeepsAnEmptyParentTheUserHad) {
    fs::create_directories(At("mine"));
    std::u16string path = WidePath(At("mine/deeper/Vendral"));
    char16_t buffer[kOsMaxPath] = {};
    std::copy(path.begin(), path.end(), buffer);
    EXPECT_EQ(InFolderCheck(nullptr, kOsMaxPath, buffer), 1u);
    EXPECT_FALSE(fs::exists(At("mine/deeper")));
    EXPECT_TRUE(fs::is_directory(At("mine"))) << "empty, but the user's";
}

// The step through x cancels out although x does not exist. The result lands in the output and in
// the input buffer, and the folder is left in place, unlike after a check; only the trial file is
// gone.
TEST_F(InFolder, ValidateNormalisesThePath) {
    std::u16string path = WidePath(At("x/../y/Vendral"));
    char16_t buffer[kOsMaxPath] = {}, out[kOsMaxPath];
    std::copy(path.begin(), path.end(), buffer);
    ASSERT_EQ(InFolderValidate(kOsMaxPath, buffer, out), 0u);
    EXPECT_EQ(NarrowPath(out), At("y/Vendral"));
    EXPECT_EQ(NarrowPath(buffer), At("y/Vendral"));
    EXPECT_TRUE(fs::is_directory(At("y/Vendral")));
    EXPECT_FALSE(fs::exists(At("y/Vendral/_temp$.dat")));
}
