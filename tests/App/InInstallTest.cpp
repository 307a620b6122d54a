// Installing and uninstalling in a temporary home: the action list, the
// transaction with its scopes and rollback, the uninstall, the queries, the
// rights check and the shell folders. The machine's settings and menu folder
// lie below an ordinary file, which not even the superuser can make a folder
// of, so every run meets the unwritable machine.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

#include "App/InAction.h"
#include "App/InApi.h"
#include "App/InPriv.h"
#include "Main/MainApi.h"
#include "Base/os/OsApi.h"
#include "Base/os/OsLockPriv.h"
#include "Base/rtl/Str.h"
#include "TestSupport/PlatFake.h"
#include "TestSupport/TestSupport.h"
#include "TestSupport/TestPaths.h"

// Builds the installer's action list, runs it and compares what is left on disk, in the registry
// and in the recorded message boxes. Build makes a list and InRunActions carries it out; a test
// forces a rollback through a write hook or an extra failing action, then looks for leftovers.
// Because the machine scope is blocked by default, installations land in the user scope until a
// test calls OpenMachine. The tests at the end start real programs, which report through a trace
// file that the test polls.
extern char **environ;

namespace {

namespace fs = std::filesystem;

// Turns expected paths into the installer's form; results are narrowed as they are, so a wrong
// slash shows up as a difference.
std::string Backslashed(std::string path) {
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

std::string InInstallNarrow(const char16_t *text) {
    char out[2048];
    OsWideToAnsi(out, text, sizeof out);
    return out;
}

// Reads the list without running it; index order is the order of execution.
std::vector<std::string> Describe(const InActionList &actions) {
    std::vector<std::string> lines;
    for (uint32_t i = 0; i < actions.count; ++i) {
        char16_t line[1024];
        actions.data[i]->Describe(line, 1024);
        lines.push_back(InInstallNarrow(line));
    }
    return lines;
}

std::string ReadValue(OsRegKey *root, const char16_t *subKey, const char16_t *name) {
    OsRegKey *key = OsRegOpenKey(root, subKey, kOsRegKeyRead);
    char16_t value[1024];
    const uint32_t result = OsRegReadString(key, name, 1024, value);
    OsRegCloseKey(key);
    return key && result == 0 ? InInstallNarrow(value) : "<none>";
}

// Every file below folder, as paths relative to it.
std::vector<std::string> FilesBelow(const std::string &folder) {
    std::vector<std::string> files;
    // A missing folder and one without files both give an empty list. Where the difference
    // matters, the tests ask fs::exists as well.
    if (!fs::exists(folder))
        return files;
    for (const auto &entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file())
            files.push_back(fs::relative(entry.path(), folder).string());
    }
    // Directory iteration has no fixed order, so the list is sorted to compare with literals.
    std::sort(files.begin(), files.end());
    return files;
}

// desktop-file-validate's verdict: its output, empty when the entry is
// valid (hints aside).
std::string Validate(const std::string &file) {
    // The path stands in single quotes, so it must not contain one. Error output is joined in,
    // because the verdict is whatever text comes back.
    const std::string command = "desktop-file-validate --no-hints '" + file + "' 2>&1";
    FILE *pipe = popen(command.c_str(), "r");
    std::string output;
    char buffer[512];
    while (pipe && fgets(buffer, sizeof buffer, pipe))
        output += buffer;
    const int status = pipe ? pclose(pipe) : -1;
    // Adds the status to the text, so a tool that fails silently or cannot be started is not
    // mistaken for a valid entry.
    if (status != 0)
        output += "(exit status " + std::to_string(status) + ")";
    return output;
}

// A step that always fails, appended to show a late rollback.
class CFailingAction : public CInAction {
public:
    CFailingAction() : CInAction(0) {}
    // Zero reports failure, which makes InRunActions undo the steps before this one.
    int Do() override { return 0; }
    void Undo() override {}
    // The word that the late rollback test looks for in the log.
    void Describe(char16_t *out, uint32_t outChars) const override { StrCopyW(out, u"failing", outChars); }
};

// Gives writes the error of a full disk and every other site 0, no error.
int FailWrites(PlatSite site) {
    return site == PlatSite::kWrite ? ENOSPC : 0;
}

// What the message boxes were asked to show.
struct InInstallBox {
    std::string text, caption;
    uint32_t flags;
};
std::vector<InInstallBox> g_installBoxes;
// Keyed by item number, so a comparison does not depend on the order in which the texts were set.
std::map<uint32_t, std::string> g_items;
uint32_t InInstallRecordBox(void *, const char16_t *text, const char16_t *caption, uint32_t flags) {
    g_installBoxes.push_back({InInstallNarrow(text), InInstallNarrow(caption), flags});
    return kInBoxAnswerOk;
}
void RecordItem(void *, uint32_t item, const char16_t *text) {
    g_items[item] = InInstallNarrow(text);
}
void *InInstallNoWindow() {
    return nullptr;
}
const InUiServices kRecordingUi = {InInstallRecordBox, RecordItem, InInstallNoWindow, nullptr};

class Install : public testing::Test {
protected:
    void SetUp() override {
        // The desktop has to be there beforehand, since the installer never makes it.
        fs::create_directories(home + "/Desktop");
        fs::create_directories(At("games"));  // an empty folder the user made before
        // The machine's settings and menu paths run through this file, so no folder can be created
        // there.
        std::ofstream(At("blocker")) << "an ordinary file";
        InResetForTest();
        MainInitInstaller();
        InSetUiServices(&kRecordingUi);
        g_installBoxes.clear();
        g_items.clear();
    }
    void TearDown() override {
        InSetUiServices(nullptr);
        InResetForTest();
        OsPatchResetForTest();
    }
    std::string At(const std::string &name) const { return dir.Path() + "/" + name; }
    // Lets the machine's settings and menu folder be written.
    void OpenMachine() {
        // Neither folder exists yet; what matters is that both can now be created. There is no way
        // back within a test, so cases that need the blocked machine must run first.
        machine.Set(At("machine"));
        commonPrograms.Set(At("common"));
    }
    std::u16string InstallPath() const { return ProgramPath(folder + "/Vd"); }
    // With image data this is the install list; with null and size 0 it is the uninstall's, which
    // adds the deletions. The caller passes the list to InFreeActions or to InRunActions and does
    // not use it afterwards.
    InActionList Build(const void *data = "image", uint32_t size = 5) {
        InActionList actions;
        InBuildActions(&actions, InstallPath().c_str(), InstallPath().c_str(), data, size);
        return actions;
    }
    uint32_t RunInstall() {
        InActionList actions = Build();
        return InRunActions(&actions);
    }

    // The paths below are derived from dir, and the environment from those paths, so this order of
    // declaration has to stay.
    TempDir dir;
    std::string home = dir.Path() + "/home";
    std::string folder = dir.Path() + "/games/Vendral";
    std::string apps = home + "/.local/share/applications";
    EnvScope env{{"HOME", home.c_str()},
                 {"XDG_CONFIG_HOME", (home + "/.config").c_str()},
                 {"XDG_DATA_HOME", (home + "/.local/share").c_str()},
                 {"XDG_DESKTOP_DIR", (home + "/Desktop").c_str()},
                 {"XDG_DOCUMENTS_DIR", (home + "/Documents").c_str()},
                 {"XDG_RUNTIME_DIR", (dir.Path() + "/run").c_str()},
                 {"VD_SHELL_PROGRAMS", nullptr},
                 {"VD_PROGRAM_FILES", nullptr}};
    // Kept apart from the other variables so that OpenMachine can change these two in mid-test.
    EnvScope machine{"VD_MACHINE_CONFIG", dir.Path() + "/blocker/machine"};
    EnvScope commonPrograms{"VD_COMMON_PROGRAMS", dir.Path() + "/blocker/applications"};
};

const char16_t kProductKey[] = u"Software\\Tolvaric\\Vendral";
const char16_t kUninstallKey[] = u"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vendral";

}  // namespace

TEST_F(Install, ListsItsActionsInTheOrderTheyRun) {
    const std::string path = Backslashed(folder + "/Vd");
    const std::string menu = Backslashed(apps + "/Vendral");
    const std::string desktop = Backslashed(home + "/Desktop");
    // The Src value records the program that does the installing, which here is the test binary
    // itself.
    char16_t self16[kOsMaxPath];
    OsGetExePath(self16, kOsMaxPath);
    const std::string self = InInstallNarrow(self16);
    const std::string product = "Software\\Tolvaric\\Vendral";
    const std::string uninstall = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vendral";
    // Registry steps come in pairs, machine before user, because the list is built before it is
    // known which scope will work; the run then uses one of them. The folder comes before the
    // program and the registry after both, so a failed program write happens before any key is
    // made.
    const std::vector<std::string> common = {
        "directory - " + Backslashed(folder),
        "program - " + path,
        "registry M Software\\Tolvaric\\",
        "registry U Software\\Tolvaric\\",
        "registry M " + product + " Path=" + path,
        "registry U " + product + " Path=" + path,
        "registry M " + product + " Src=" + self,
        "registry U " + product + " Src=" + self,
        // The machine's menu folder cannot exist; the user's is made.
        "kept Uo " + menu,
        "shortcut Uo " + menu + "\\Vendral.desktop -> " + path,
        "weblink Uo " + menu + "\\Vendral Web Site.desktop -> https://www.vendral.example/",
        "weblink Uo " + menu + "\\Vendral Support Web Site.desktop -> https://support.vendral.example/",
        "kept Uon " + desktop,
        "shortcut Uon " + desktop + "\\Vendral.desktop -> " + path,
        "registry M " + uninstall,
        "registry U " + uninstall,
        "registry M " + uninstall + " DisplayName=Vendral",
        "registry U " + uninstall + " DisplayName=Vendral",
        "registry M " + uninstall + " UninstallString=\"" + path + "\" -uninstall",
        "registry U " + uninstall + " UninstallString=\"" + path + "\" -uninstall",
    };
    // Building does not write the program or its keys, so this list can be described and dropped
    // without a rollback.
    InActionList actions = Build();
    EXPECT_EQ(Describe(actions), common);
    InFreeActions(&actions);

    // The uninstall's list ends with the program's own files, and no log of
    // anyone else.
    std::vector<std::string> forUninstall = common;
    forUninstall.push_back("delete - " + Backslashed(folder + "/Vd.dat"));
    forUninstall.push_back("delete - " + Backslashed(folder + "/Vd.tmp"));
    forUninstall.push_back("delete - " + Backslashed(folder + "/Tolvaric.log"));
    // No image means the list for an uninstall: the same steps, followed by the three files the
    // program itself may leave.
    actions = Build(nullptr, 0);
    EXPECT_EQ(Describe(actions), forUninstall);
    InFreeActions(&actions);
}

TEST_F(Install, TheFirstScopeThatWorksTakesTheInstallation) {
    struct Row {
        bool machineWritable;
        const char *chosen;
    };
    // The user row has to come first, because OpenMachine stays in force for the rest of the test.
    for (const Row row : {Row{false, "user"}, Row{true, "machine"}}) {
        SCOPED_TRACE(row.chosen);
        if (row.machineWritable)
            OpenMachine();
        ASSERT_EQ(RunInstall(), 1u);
        const std::string path = Backslashed(folder + "/Vd");
        OsRegKey *chosen = row.machineWritable ? kOsRegLocalMachine : kOsRegCurrentUser;
        OsRegKey *other = row.machineWritable ? kOsRegCurrentUser : kOsRegLocalMachine;
        EXPECT_EQ(ReadValue(chosen, kProductKey, u"Path"), path);
        EXPECT_EQ(ReadValue(chosen, kUninstallKey, u"UninstallString"), "\"" + path + "\" -uninstall");
        // The key itself must be missing, not just its value, so the skipped scope leaves no empty
        // key.
        EXPECT_EQ(OsRegOpenKey(other, kProductKey, kOsRegKeyRead), nullptr) << "the other scope is skipped";
        EXPECT_EQ(ReadWholeFile(folder + "/Vd"), "image");

        // The menu and desktop entries of the chosen scope only.
        const std::string menu = row.machineWritable ? At("common") : apps;
        const std::vector<std::string> menuEntries = {"Vendral/Vendral Support Web Site.desktop",
                                                      "Vendral/Vendral Web Site.desktop", "Vendral/Vendral.desktop"};
        EXPECT_EQ(FilesBelow(menu), menuEntries);
        // The machine scope gets no desktop entry: the common desktop is never available, as the
        // shell folder test shows.
        EXPECT_EQ(FilesBelow(home + "/Desktop"),
                  row.machineWritable ? std::vector<std::string>{} : std::vector<std::string>{"Vendral.desktop"});
        for (const std::string &entry : menuEntries)
            EXPECT_EQ(Validate(menu + "/" + entry), "") << entry;
        // The exact text is compared once, for the user; the machine's entries only have to pass
        // the validator.
        if (!row.machineWritable) {
            EXPECT_EQ(Validate(home + "/Desktop/Vendral.desktop"), "");
            EXPECT_EQ(ReadWholeFile(apps + "/Vendral/Vendral.desktop"),
                      "[Desktop Entry]\nType=Application\nVersion=1.0\nName=Vendral\nExec=\"" + folder +
                          "/Vd\"\nTerminal=false\n");
            EXPECT_EQ(ReadWholeFile(apps + "/Vendral/Vendral Web Site.desktop"),
                      "[Desktop Entry]\nType=Link\nVersion=1.0\nName=Vendral Web Site\n"
                      "URL=https://www.vendral.example/\n");
        }
        // Clears the user's installation before the machine's turn. The user's registry lies in
        // .config, so without this the second row would find the first row's key in the scope that
        // should be skipped. On the desktop only the entry goes, as the folder must remain.
        fs::remove_all(folder);
        fs::remove_all(apps);
        fs::remove_all(home + "/.config");
        fs::remove_all(home + "/Desktop/Vendral.desktop");
    }
}

TEST_F(Install, DesktopEntriesQuoteTheirCommandAsTheFormatAsks) {
    struct Row {
        const char *target;
        const char *exec;  // as written in the file
    };
    // Escaping happens twice. A quote, dollar sign or backtick first gets a backslash for the
    // command, and that backslash is then doubled for the file, so a\"b stands there with two. A
    // backslash in the path becomes two and then four. A percent sign is doubled, since a single
    // one would start a field code.
    const Row rows[] = {
        {"/opt/My Games/Vd", "\"/opt/My Games/Vd\""},
        {"/opt/a\"b/Vd", "\"/opt/a\\\\\"b/Vd\""},
        {"/opt/$x`y`/Vd", "\"/opt/\\\\$x\\\\`y\\\\`/Vd\""},
        {"/opt/back\\slash/Vd", "\"/opt/back\\\\\\\\slash/Vd\""},
        {"/opt/100%/Vd", "\"/opt/100%%/Vd\""},
    };
    for (const Row &row : rows) {
        char text[1024];
        // The line break in the name must come out as a backslash and an n; written raw, it would
        // split the entry into two lines.
        ASSERT_TRUE(InDesktopEntryApplication(text, sizeof text, "Ven\ndral", row.target, nullptr));
        EXPECT_EQ(std::string(text), std::string("[Desktop Entry]\nType=Application\nVersion=1.0\nName=Ven\\ndral\n"
                                                 "Exec=") + row.exec + "\nTerminal=false\n");
        const std::string file = At("entry.desktop");
        std::ofstream(file) << text;
        EXPECT_EQ(Validate(file), "") << row.target;
    }
    // The first three lines take 38 characters, so the name no longer fits into 40.
    char tiny[40];
    EXPECT_FALSE(InDesktopEntryLink(tiny, sizeof tiny, "Vendral", "https://www.vendral.example/"));
    EXPECT_STREQ(tiny, "") << "a text that does not fit is refused whole";
}

TEST_F(Install, AFailedProgramWriteRollsEverythingBack) {
    {
        PlatFake fake;
        // The watch is set on the install folder, where the program image is written.
        fake.WatchPaths(folder);
        fake.SetHook(FailWrites);
        // The checks come after this block, once the fake is gone, so they see the real file
        // system.
        EXPECT_EQ(InInstall("image", 5, InstallPath().c_str()), 0u);
    }
    EXPECT_FALSE(fs::exists(folder)) << "the folder it made is gone";
    EXPECT_TRUE(fs::exists(At("games"))) << "the folder the user made stays";
    EXPECT_EQ(OsRegOpenKey(kOsRegCurrentUser, kProductKey, kOsRegKeyRead), nullptr);
    // No registry file at all: the run stopped at the program, before its first key. A later
    // failure leaves an emptied registry file instead.
    EXPECT_EQ(FilesBelow(home), std::vector<std::string>{});
}

TEST_F(Install, ALateFailureUndoesEveryStepBeforeIt) {
    InActionList actions = Build();
    // Placed last, so every real step has succeeded and has to be undone.
    ArrayPush(&actions, static_cast<CInAction *>(new CFailingAction));
    LogCapture log;
    EXPECT_EQ(InRunActions(&actions), 0u);
    EXPECT_NE(log.Take().find("InInstall: failed: failing"), std::string::npos);
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_TRUE(fs::exists(At("games")));
    EXPECT_EQ(OsRegOpenKey(kOsRegCurrentUser, kProductKey, kOsRegKeyRead), nullptr);
    EXPECT_EQ(OsRegOpenKey(kOsRegCurrentUser, kUninstallKey, kOsRegKeyRead), nullptr);
    // Undoing removes the keys but not the file that held them, which stays with no content.
    EXPECT_EQ(FilesBelow(home), std::vector<std::string>{".config/Tolvaric/Vendral/registry.ini"})
        << "no desktop entry left";
    EXPECT_EQ(ReadWholeFile(home + "/.config/Tolvaric/Vendral/registry.ini"), "") << "and no key";
    EXPECT_FALSE(fs::exists(apps + "/Vendral")) << "the menu folder made for it is gone too";
    EXPECT_TRUE(fs::exists(home + "/Desktop"));
}

TEST_F(Install, UninstallRemovesWhatTheInstallMadeAndNothingElse) {
    // The foreign round shows what must survive, the second that everything goes when nobody else
    // has a share in it.
    for (const bool foreignLog : {true, false}) {
        SCOPED_TRACE(foreignLog ? "with a foreign log" : "alone");
        // A machine-wide entry someone else made stays: the installation
        // below is the user's.
        commonPrograms.Set(At("common"));
        // Only the menu is opened; the machine's settings stay blocked, so the installation still
        // falls to the user and this entry is not its own.
        fs::create_directories(At("common/Vendral"));
        std::ofstream(At("common/Vendral/Vendral.desktop")) << "[Desktop Entry]\n";
        if (foreignLog) {
            // Another product of the maker keeps the maker's key.
            OsRegKey *other = OsRegCreateKey(kOsRegCurrentUser, u"Software\\Tolvaric\\Other", kOsRegKeyAllAccess);
            OsRegWriteString(other, u"Path", u"\\elsewhere");
            OsRegCloseKey(other);
        }
        ASSERT_EQ(RunInstall(), 1u);
        // Made after the install, as the program would in use; the uninstall's extra delete steps
        // have to find them.
        for (const char *own : {"Vd.dat", "Vd.tmp", "Tolvaric.log"})
            std::ofstream(folder + "/" + own) << "own";
        // A file the uninstall does not know, which also keeps the install folder from being
        // empty.
        if (foreignLog)
            std::ofstream(folder + "/notes.log") << "the user's";

        // Takes no path: it works from the Path value that the installation recorded.
        InUninstall();
        ASSERT_EQ(g_installBoxes.size(), 1u);
        EXPECT_EQ(g_installBoxes[0].text, "Uninstall Successful");
        EXPECT_EQ(g_installBoxes[0].caption, "Vendral");
        // Emptied so that the check at the end of the test would catch a box from an uninstall
        // with nothing to do.
        g_installBoxes.clear();

        EXPECT_EQ(FilesBelow(folder), foreignLog ? std::vector<std::string>{"notes.log"} : std::vector<std::string>{});
        EXPECT_EQ(fs::exists(folder), foreignLog) << "the install folder goes when it is empty";
        EXPECT_TRUE(fs::exists(At("games"))) << "never its parents";
        EXPECT_EQ(OsRegOpenKey(kOsRegCurrentUser, kProductKey, kOsRegKeyRead), nullptr);
        EXPECT_EQ(OsRegOpenKey(kOsRegCurrentUser, kUninstallKey, kOsRegKeyRead), nullptr);
        EXPECT_EQ(ReadValue(kOsRegCurrentUser, u"Software\\Tolvaric\\Other", u"Path"), foreignLog ? "\\elsewhere" : "<none>");
        if (!foreignLog) {
            EXPECT_EQ(OsRegOpenKey(kOsRegCurrentUser, u"Software\\Tolvaric", kOsRegKeyRead), nullptr)
                << "the maker's key goes when empty";
        }
        EXPECT_EQ(FilesBelow(apps), std::vector<std::string>{});
        EXPECT_EQ(FilesBelow(home + "/Desktop"), std::vector<std::string>{});
        EXPECT_EQ(FilesBelow(At("common")), std::vector<std::string>{"Vendral/Vendral.desktop"});
        fs::remove_all(folder);
        // Drops the other product's key too; the second round needs it gone for the maker's key to
        // become empty.
        fs::remove_all(home + "/.config");
    }
    InUninstall();
    EXPECT_TRUE(g_installBoxes.empty()) << "nothing recorded, nothing to remove";
}

TEST_F(Install, QueriesFollowTheRootsThatHoldThePath) {
    char16_t out[kOsMaxPath];
    InGetInstallPath(kOsMaxPath, out);
    EXPECT_EQ(InInstallNarrow(out), "");
    OsRegKey *user = OsRegCreateKey(kOsRegCurrentUser, kProductKey, kOsRegKeyAllAccess);
    // Written with detours on purpose: games/Vendral/../Vendral/./Vd has to come back as
    // games/Vendral/Vd.
    OsRegWriteString(user, u"Path", ProgramPath(folder + "/../Vendral/./Vd").c_str());
    OsRegWriteString(user, u"CD", u"\\media\\disc");
    OsRegCloseKey(user);
    InGetInstallPath(kOsMaxPath, out);
    EXPECT_EQ(InInstallNarrow(out), Backslashed(folder + "/Vd")) << "made absolute";
    // The disc path comes back just as it was stored.
    InGetCdPath(kOsMaxPath, out);
    EXPECT_EQ(InInstallNarrow(out), "\\media\\disc");

    // The machine can be written from here on, so the missing Chapter 3 below comes from the
    // missing Path and not from a lack of access.
    OpenMachine();
    InSetChapter(3);
    EXPECT_EQ(ReadValue(kOsRegCurrentUser, kProductKey, u"Chapter 3"), "1");
    EXPECT_EQ(ReadValue(kOsRegLocalMachine, kProductKey, u"Chapter 3"), "<none>") << "no Path there";
    OsRegKey *machineKey = OsRegCreateKey(kOsRegLocalMachine, kProductKey, kOsRegKeyAllAccess);
    // With a Path in both roots, the next chapter is recorded in both.
    OsRegWriteString(machineKey, u"Path", u"\\opt\\Vd");
    OsRegCloseKey(machineKey);
    InSetChapter(4);
    EXPECT_EQ(ReadValue(kOsRegCurrentUser, kProductKey, u"Chapter 4"), "1");
    EXPECT_EQ(ReadValue(kOsRegLocalMachine, kProductKey, u"Chapter 4"), "1");
}

TEST_F(Install, RightsAreTheSuperuserOrAWritableProgramFolder) {
    EXPECT_EQ(InIsVistaOrLater(), 1u);
    EXPECT_EQ(InIsUacEnabled(), 0u);
    EXPECT_EQ(InGameExplorerVerifyAccess(), 1u);
    struct Row {
        int64_t uid;
        bool folderWritable;
        uint32_t admin;
    };
    // User id 0 passes even though the folder is not writable, and an ordinary user passes only
    // when it is.
    for (const Row &row : {Row{0, false, 1}, Row{1000, true, 1}, Row{1000, false, 0}}) {
        PlatFake fake;
        fake.SetEffectiveUid(row.uid);
        // The plus turns the lambda into a plain function pointer, which the conditional needs to
        // match it with nullptr.
        fake.SetHook(row.folderWritable ? nullptr : +[](PlatSite site) { return site == PlatSite::kCanWrite ? EACCES : 0; });
        EXPECT_EQ(InIsAdmin(), row.admin) << row.uid << " " << row.folderWritable;
        // Gives the same answer as InIsAdmin, but shows a box when it refuses; the three rows
        // together therefore leave exactly one.
        EXPECT_EQ(InRequireAdmin(), row.admin);
    }
    ASSERT_EQ(g_installBoxes.size(), 1u) << "only the refusal shows a box";
    EXPECT_EQ(g_installBoxes[0].text, "Error: unable to create folder.");
    EXPECT_EQ(g_installBoxes[0].caption, "Vendral");
    EXPECT_EQ(g_installBoxes[0].flags, kInBoxIconError);
}

TEST_F(Install, ShellFoldersComeFromTheUsersFoldersAndTheirSettings) {
    char16_t out[kOsMaxPath];
    // The fixture makes no applications folder, so this first request finds nothing.
    ASSERT_EQ(InGetShellFolder(kInShellPrograms, kOsMaxPath, out), 0u) << "not made without the create flag";
    ASSERT_EQ(InGetShellFolder(kInShellPrograms | kInShellFolderCreate, kOsMaxPath, out), 1u);
    EXPECT_EQ(InInstallNarrow(out), Backslashed(apps));
    EXPECT_TRUE(fs::is_directory(apps));
    ASSERT_EQ(InGetShellFolder(kInShellDesktop | kInShellFolderCreate, kOsMaxPath, out), 1u);
    EXPECT_EQ(InInstallNarrow(out), Backslashed(home + "/Desktop"));
    // Works because the desktop is empty here. The create flag in the next request must then have
    // no effect.
    fs::remove(home + "/Desktop");
    EXPECT_EQ(InGetShellFolder(kInShellDesktop | kInShellFolderCreate, kOsMaxPath, out), 0u);
    EXPECT_FALSE(fs::exists(home + "/Desktop")) << "the desktop is never made";
    EXPECT_EQ(InGetShellFolder(kInShellCommonPrograms | kInShellFolderCreate, kOsMaxPath, out), 0u)
        << "below an ordinary file";
    EXPECT_EQ(InGetShellFolder(kInShellCommonDesktop | kInShellFolderCreate, kOsMaxPath, out), 0u);
    EnvScope programFiles("VD_PROGRAM_FILES", At("programs"));
    ASSERT_EQ(InGetShellFolder(kInShellProgramFiles | kInShellFolderCreate, kOsMaxPath, out), 1u);
    EXPECT_EQ(InInstallNarrow(out), Backslashed(At("programs")));
    // Answered without the create flag although nothing has made the Documents folder, unlike the
    // programs folder above.
    ASSERT_EQ(InGetShellFolder(kInShellPersonal, kOsMaxPath, out), 1u);
    EXPECT_EQ(InInstallNarrow(out), Backslashed(home + "/Documents"));
}

TEST_F(Install, DialogTextsComeFromTheInstallerTexts) {
    const uint32_t items[] = {0, 101, 1, 2};
    const uint32_t texts[] = {3, 1, 6, 7};
    // The window handle is a dummy that only reaches RecordItem, which ignores it. The two arrays
    // go together by index: item 101 gets text 1, "&Location".
    InSetDialogTexts(reinterpret_cast<void *>(1), 4, items, texts);
    EXPECT_EQ(g_items, (std::map<uint32_t, std::string>{
                           {0, "Select installation folder"}, {101, "&Location"}, {1, "OK"}, {2, "Cancel"}}));
    // "Vendral" and its terminator fill these eight units exactly.
    char16_t wide[8];
    InStringGetWide(0, 8, wide);
    EXPECT_EQ(InInstallNarrow(wide), "Vendral");
    EXPECT_EQ(InInstallNarrow(InGetDisplayName()), "Vendral");
    EXPECT_ASSERTS(InStringGet(15));
}

TEST_F(Install, ShellExecuteStartsAProgramWithItsParametersSplit) {
    fs::create_directories(At("app"));
    // Copied under the name Vd, the name that the trace line is expected to carry.
    fs::copy_file(VdHandoffV2Path(), At("app/Vd"));
    // Set before the start so that the child inherits it: where to write its trace, and no leak
    // check of its own.
    EnvScope trace({{"VD_HANDOFF_TRACE", At("trace").c_str()}, {"ASAN_OPTIONS", "detect_leaks=0"}});
    const std::u16string program = ProgramPath(At("app/Vd"));
    // The quotes hold b c together, so the program must receive two arguments and not three.
    const InShellExecuteInfo info{u"open", program.c_str(), u"-a \"b c\"", nullptr, 1};
    ASSERT_EQ(InShellExecute(&info), 1u);
    // The literal is broken up because a hex escape takes in every hex digit after it: \x1f
    // followed directly by 2 or b would be read as one longer number.
    const std::string want = "run\x1fv2\x1fVd\x1f" "2\x1f-a\x1f" "b c\n";
    // The program runs on its own after the call returns, so the test polls for up to 30 seconds.
    for (int i = 0; i < 3000 && ReadWholeFile(At("trace")).find("run") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const std::string lines = ReadWholeFile(At("trace"));
    EXPECT_NE(lines.find(want), std::string::npos) << lines;
    // The verb is required: a null one asserts instead of falling back to a default.
    const InShellExecuteInfo noVerb{nullptr, program.c_str(), nullptr, nullptr, 1};
    EXPECT_ASSERTS(InShellExecute(&noVerb));
}

TEST_F(Install, OverTheRunningProgramItWritesTheSideImageAndHandsOver) {
    // The setup program installs over its own file; the hand-off helper's
    // second version is the image, and finishes the hand-off.
    fs::create_directories(folder);
    // Both the program that runs and the target of the installation, so it is in use while it is
    // being replaced.
    const std::string setup = folder + "/Vd";
    fs::copy_file(VdInstallHelperPath(), setup);
    fs::permissions(setup, fs::perms(0755));
    const std::string trace = At("trace");
    // Has to be in place before the spawn, because the child is handed environ as it stands at
    // that moment. The fixture's home folders reach it the same way.
    EnvScope child({{"VD_HANDOFF_TRACE", trace.c_str()}, {"VD_INSTALL_IMAGE", VdHandoffV2Path()},
                    {"ASAN_OPTIONS", "detect_leaks=0"}});
    char *argv[] = {const_cast<char *>(setup.c_str()), const_cast<char *>("-email"), const_cast<char *>("x y"),
                    nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, setup.c_str(), nullptr, nullptr, argv, environ), 0);
    // Waits for the setup program only. The side image carries on as a process of its own, which
    // is why its end is polled for below, for up to 60 seconds.
    waitpid(pid, nullptr, 0);
    const std::string want = "run\x1fv2\x1fVd\x1f" "2\x1f-email\x1fx y\n";
    for (int i = 0; i < 6000 && ReadWholeFile(trace).find(want) == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Leaves processes that are still finishing a moment before the files are compared.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::string lines = ReadWholeFile(trace);
    // The step reports its success as 1, in front of the hand-over. The string is split here too,
    // as 1 is a hex digit.
    EXPECT_NE(lines.find("installed\x1f" "1\n"), std::string::npos) << lines;
    EXPECT_NE(lines.find("start\x1fv2\x1fVd.tmp\x1f"), std::string::npos) << "handed over to the side image";
    EXPECT_NE(lines.find(want), std::string::npos) << lines;
    EXPECT_EQ(ReadWholeFile(setup), ReadWholeFile(VdHandoffV2Path())) << "the new image replaced the running program";
    // The side image is emptied but not deleted; file_size would throw if it were missing.
    EXPECT_EQ(fs::file_size(folder + "/Vd.tmp"), 0u);
    EXPECT_EQ(ReadValue(kOsRegCurrentUser, kProductKey, u"Path"), Backslashed(setup));
    // Src equals Path in this case alone, since the setup ran from the place it installed to.
    EXPECT_EQ(ReadValue(kOsRegCurrentUser, kProductKey, u"Src"), Backslashed(setup));
    EXPECT_TRUE(fs::exists(apps + "/Vendral/Vendral.desktop"));
}
