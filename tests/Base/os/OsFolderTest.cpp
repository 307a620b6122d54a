/*
 * Checks the folder and path helpers above the system calls: which folder each one picks from the
 * environment, how relative paths resolve, and how folders are made, searched and removed. The
 * standard library's filesystem serves as the independent reference. Environment and current
 * folder are state of the whole process, so the tests change them through scopes that put them
 * back. Many helpers report failure by returning 0 and leaving an empty string in the buffer.
 */
#include <atomic>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>

#include "Base/os/OsApi.h"
#include "Base/files/RtlApi.h"
#include "Platform/PlatApi.h"
#include "TestSupport/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// A system path as the program writes it ("\" separators; ASCII here).
std::u16string P(const std::string &native) {
    std::u16string out;
    for (char c : native)
        out += c == '/' ? u'\\' : static_cast<char16_t>(c);
    return out;
}

// The reverse of P. Each unit is cut to one byte, so it suits ASCII paths only.
std::string N(const char16_t *path) {
    std::string out;
    for (; *path; ++path)
        out += *path == u'\\' ? '/' : static_cast<char>(*path);
    return out;
}

// Restores the process's current folder at the end of the scope.
class CwdScope {
public:
    // Declare it after the TempDir it is used with: locals die in reverse order, so the process
    // leaves the folder before the TempDir ends.
    CwdScope() : m_cwd(fs::current_path()) {}
    ~CwdScope() { fs::current_path(m_cwd); }

private:
    fs::path m_cwd;
};

}  // namespace

TEST(OsFolders, ProgramFolderIsTheProgramFilesFolderUnlessTheEnvironmentNamesOne) {
    char exe[PATH_MAX];
    // readlink writes no terminator; one byte is held back for the zero added below.
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(n, 0);
    exe[n] = 0;
    // Cleared so that a value set by whoever runs the tests can't change the result.
    EnvScope env{{"VD_PROGRAM_FOLDER", nullptr}};
    char16_t out[kOsMaxPath];
    OsGetExePath(out, kOsMaxPath);
    EXPECT_EQ(std::u16string(out), P(exe));
    EXPECT_TRUE(PathGetProgramDir(out, kOsMaxPath));
    // Program folders come back with a trailing separator, which parent_path leaves off.
    EXPECT_EQ(std::u16string(out), P(fs::path(exe).parent_path().string() + "/"));

    TempDir dir;
    {
        EnvScope program{{"VD_PROGRAM_FOLDER", dir.Path().c_str()}};
        EXPECT_TRUE(PathGetProgramDir(out, kOsMaxPath));
        EXPECT_EQ(std::u16string(out), P(dir.Path() + "/"));
        CwdScope cwd;
        OsSetCurrentDirToProgram();
        EXPECT_EQ(fs::current_path(), fs::path(dir.Path()));
    }
    EnvScope relative{{"VD_PROGRAM_FOLDER", "not/absolute"}};
    OsGetProgramDir(out, kOsMaxPath);
    EXPECT_EQ(std::u16string(out), P(fs::path(exe).parent_path().string() + "/")) << "a relative folder is ignored";
    EXPECT_ASSERTS(OsGetExePath(nullptr, kOsMaxPath));
    EXPECT_ASSERTS(OsGetModuleName(nullptr, out, 0));
}

TEST(OsFolders, UserDataFolderFollowsXdgDataHomeAndIsNotCreated) {
    TempDir home;
    char16_t out[kOsMaxPath];
    {
        EnvScope env{{"XDG_DATA_HOME", (home.Path() + "/data").c_str()}};
        OsGetUserDataDir(out, kOsMaxPath);
        EXPECT_EQ(std::u16string(out), P(home.Path() + "/data/Vendral/"));
    }
    // Unset, empty and relative values are all passed over in favour of .local/share under HOME.
    for (const char *ignored : {static_cast<const char *>(nullptr), "", "relative/data"}) {
        EnvScope env{{"XDG_DATA_HOME", ignored}, {"HOME", home.Path().c_str()}};
        OsGetUserDataDir(out, kOsMaxPath);
        EXPECT_EQ(std::u16string(out), P(home.Path() + "/.local/share/Vendral/"));
    }
    // Asking for the folder must not create it, either under data or under .local.
    EXPECT_EQ(home.CountEntries(), 0u);
    EnvScope none{{"XDG_DATA_HOME", nullptr}, {"HOME", nullptr}};
    OsGetUserDataDir(out, kOsMaxPath);
    // With neither variable there is no folder to name, and the result is empty.
    EXPECT_EQ(std::u16string(out), u"");
}

TEST(OsFolders, TemporaryFolderFallsBackToTmpWithLengthZero) {
    char16_t out[kOsMaxPath];
    {
        EnvScope env{{"TMPDIR", "/var/tmp/x"}};
        // The length counts the added trailing separator: "\var\tmp\x\" has 11 characters.
        EXPECT_EQ(OsGetTempDir(out, kOsMaxPath), 11u);
        EXPECT_EQ(std::u16string(out), u"\\var\\tmp\\x\\");
        // Twelve places are needed and eight given, so the call returns 0 but still writes
        // "\tmp\", which takes six.
        EXPECT_EQ(OsGetTempDir(out, 8), 0u) << "does not fit";
        EXPECT_EQ(std::u16string(out), u"\\tmp\\");
        // Five places can't hold even the fallback and its terminator, so the buffer ends up
        // empty.
        EXPECT_EQ(OsGetTempDir(out, 5), 0u);
        EXPECT_EQ(std::u16string(out), u"");
    }
}

TEST(OsFolders, PersonalFolderIsCreatedAndNeedsAFullPathBuffer) {
    TempDir home;
    std::string docs = home.Path() + "/My/Docs";
    EnvScope env{{"XDG_DOCUMENTS_DIR", docs.c_str()}};
    // Filled beforehand so that the empty string below proves the call cleared it.
    char16_t out[kOsMaxPath] = u"junk";
    // One place less than kOsMaxPath is refused outright, before any folder is made.
    EXPECT_ASSERTS(OsGetPersonalDir(out, kOsMaxPath - 1));
    EXPECT_EQ(out[0], 0);
    EXPECT_FALSE(fs::exists(docs));
    OsGetPersonalDir(out, kOsMaxPath);
    EXPECT_EQ(std::u16string(out), P(docs));
    EXPECT_TRUE(fs::is_directory(docs));
}

TEST(OsFolders, CurrentFolderRoundTrip) {
    TempDir dir;
    CwdScope cwd;
    char16_t out[kOsMaxPath];
    EXPECT_EQ(OsSetCurrentDir(P(dir.Path()).c_str()), 1u);
    OsGetCurrentDir(out, kOsMaxPath);
    // Compared with what the system reports, since a temporary path that runs through a link would
    // read differently.
    EXPECT_EQ(std::u16string(out), P(fs::current_path().string()));
    EXPECT_EQ(OsSetCurrentDir(P(dir.Path() + "/missing").c_str()), 0u);
    OsGetCurrentDir(out, 3);
    EXPECT_EQ(std::u16string(out), u"") << "does not fit";
    EXPECT_ASSERTS(OsSetCurrentDir(nullptr));
}

TEST(OsFolders, FullPathsResolveDotsAsText) {
    TempDir dir;
    CwdScope cwd;
    fs::current_path(dir.Path());
    const std::u16string base = P(fs::current_path().string());
    char16_t out[kOsMaxPath];
    // No folder "a" exists here, so this works only if the dots are resolved as text without
    // looking at the disk.
    EXPECT_EQ(OsGetFullPath(out, u"a\\..\\b\\.\\c.txt", kOsMaxPath), 1u);
    EXPECT_EQ(std::u16string(out), base + u"\\b\\c.txt");
    char16_t same[kOsMaxPath] = u"x\\..\\y";
    // Input and output may be the same buffer.
    EXPECT_EQ(OsGetFullPath(same, same, kOsMaxPath), 1u);
    EXPECT_EQ(std::u16string(same), base + u"\\y");
    EXPECT_EQ(OsGetFullPath(out, u"", kOsMaxPath), 0u);
    // "abc" itself fits in four places, but the full path with the current folder in front does
    // not.
    EXPECT_EQ(OsGetFullPath(out, u"abc", 4), 0u);
    EXPECT_EQ(std::u16string(out), u"");
    EXPECT_ASSERTS(OsGetFullPath(out, nullptr, kOsMaxPath));
}

TEST(OsFolders, FullPathInResolvesAgainstTheBaseAndNeverMovesTheCurrentFolder) {
    TempDir dir;
    fs::create_directories(dir.Path() + "/base/sub");
    WriteWholeFile(dir.Path() + "/file", "x");
    const std::u16string base = P(dir.Path() + "/base");
    const fs::path before = fs::current_path();

    // Another thread watches the current folder the whole time.
    std::atomic<bool> done{false};
    std::atomic<int> moved{0};
    // Changing the current folder and back would give the right answers, yet disturb other
    // threads. The many rounds below give the watcher a chance to catch such a short move.
    std::thread watcher([&] {
        while (!done.load()) {
            if (fs::current_path() != before)
                moved.fetch_add(1);
        }
    });
    char16_t out[kOsMaxPath];
    for (int i = 0; i < 2000; ++i) {
        ASSERT_EQ(OsGetFullPathIn(out, u"sub\\..\\m.mdl", kOsMaxPath, base.c_str()), 1u);
        ASSERT_EQ(std::u16string(out), base + u"\\m.mdl");
    }
    // Set before join, or the watcher would loop forever.
    done = true;
    watcher.join();
    EXPECT_EQ(moved.load(), 0);
    EXPECT_EQ(fs::current_path(), before);

    // An absolute path stands as it is and the base is not used.
    EXPECT_EQ(OsGetFullPathIn(out, u"\\abs\\x", kOsMaxPath, base.c_str()), 1u);
    EXPECT_EQ(std::u16string(out), u"\\abs\\x");
    // The base must be an existing folder; a file or a missing path gives 0 and an empty result.
    for (const std::string &notAFolder : {dir.Path() + "/file", dir.Path() + "/missing"}) {
        EXPECT_EQ(OsGetFullPathIn(out, u"m", kOsMaxPath, P(notAFolder).c_str()), 0u);
        EXPECT_EQ(std::u16string(out), u"");
    }
}

TEST(OsFolders, CreateDirectoryReturnsItsResultCodes) {
    TempDir dir;
    const std::string d = dir.Path();
    fs::create_directory(d + "/exists");
    WriteWholeFile(d + "/file", "x");
    struct Case {
        std::string path;
        uint32_t flags;
        uint32_t result;
    };
    // Without the system-errors flag the helper's own codes come back; with it, raw error numbers,
    // where 0 is success. An existing folder counts as success unless kPathCreateExistsIsError is
    // given, but a file in the way always fails. The chain flag makes missing parents, and the
    // for-file flag treats the last name as a file, so only f1 and f2 are made.
    const Case cases[] = {
        {"/new", 0, kPathCreateOk},
        {"/exists", 0, kPathCreateOk},
        {"/exists", kPathCreateExistsIsError, kPathCreateExists},
        {"/file", 0, kPathCreateIsFile},
        {"/missing/child", 0, kPathCreateFailed},
        {"/exists", kPathCreateSystemErrors, 0},
        {"/exists", kPathCreateSystemErrors | kPathCreateExistsIsError, 183},
        {"/file", kPathCreateSystemErrors, 183},
        {"/missing/child", kPathCreateSystemErrors, 3},
        {"/c1/c2/c3", kPathCreateChain, kPathCreateOk},
        {"/t1/t2/", kPathCreateChain, kPathCreateOk},
        {"/f1/f2/file.txt", kPathCreateChain | kPathCreateForFile, kPathCreateOk},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PathCreateDirectory(P(d + c.path).c_str(), c.flags), c.result) << c.path << " flags " << c.flags;
    EXPECT_TRUE(fs::is_directory(d + "/new"));
    // A failed call must not leave the missing parent behind.
    EXPECT_FALSE(fs::exists(d + "/missing"));
    EXPECT_TRUE(fs::is_directory(d + "/c1/c2/c3"));
    EXPECT_TRUE(fs::is_directory(d + "/t1/t2"));
    EXPECT_TRUE(fs::is_directory(d + "/f1/f2"));
    EXPECT_FALSE(fs::exists(d + "/f1/f2/file.txt"));

    // For anyone else, a folder without write permission must give the access-denied code rather
    // than the general failure.
    if (geteuid() != 0) {  // the superuser may write anywhere
        fs::create_directory(d + "/locked");
        fs::permissions(d + "/locked", fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_EQ(PathCreateDirectory(P(d + "/locked/x").c_str(), 0), kPathCreateAccessDenied);
        fs::permissions(d + "/locked", fs::perms::owner_all);
    }
}

namespace {

// top/ a.txt b.dat .dot.txt filelink->a.txt loop->top sub/ c.txt deeper/ d.txt
struct Tree {
    // Must stay before top, whose initializer reads dir; members are built in the order of
    // declaration.
    TempDir dir;
    std::string top;
    Tree() : top(dir.Path() + "/top") {
        fs::create_directories(top + "/sub/deeper");
        WriteWholeFile(top + "/a.txt", "12345");
        WriteWholeFile(top + "/b.dat", "");
        WriteWholeFile(top + "/.dot.txt", "");
        WriteWholeFile(top + "/sub/c.txt", "");
        WriteWholeFile(top + "/sub/deeper/d.txt", "");
        fs::create_symlink(top + "/a.txt", top + "/filelink");
        // The link points back to its own parent, so a walk that entered it would go round in
        // circles.
        fs::create_directory_symlink(top, top + "/loop");
    }
    // What the standard library's walk (which does not follow links to
    // folders either) finds.
    std::set<std::string> Oracle(bool files) const {
        std::set<std::string> found;
        for (const fs::directory_entry &e : fs::recursive_directory_iterator(top)) {
            // Both tests look through links, so filelink counts as a file and loop as a folder.
            if (files ? e.is_regular_file() : e.is_directory())
                found.insert(e.path().string());
        }
        return found;
    }
};

// Checks that each entry has the expected kind, 1 for files and 2 for folders. The set hides
// duplicates, so callers compare Count as well where that matters.
std::set<std::string> Found(const CArray<PathFindEntry> &entries, uint32_t kind) {
    std::set<std::string> found;
    for (const PathFindEntry &e : entries) {
        EXPECT_EQ(e.kind, kind) << N(e.path);
        found.insert(N(e.path));
    }
    return found;
}

}  // namespace

TEST(OsFolders, FindFilesListsMatchesWithSizeAndTime) {
    Tree tree;
    CArray<PathFindEntry> entries;
    PathFindFiles(&entries, P(tree.top + "/*.txt").c_str(), kPathFindFiles);
    // A leading dot does not hide a file, and c.txt in the subfolder stays out without recursion.
    EXPECT_EQ(Found(entries, 1), (std::set<std::string>{tree.top + "/a.txt", tree.top + "/.dot.txt"}));
    EXPECT_EQ(entries.step, 64u) << "the grow hint is raised for the walk";
    for (const PathFindEntry &e : entries) {
        if (N(e.path) == tree.top + "/a.txt") {
            EXPECT_EQ(e.size, 5u);
            // Made signed so that a file time slightly ahead of the clock gives a small negative
            // age, not a huge one. At 10,000,000 ticks a second the bounds allow an hour back and
            // a minute ahead.
            int64_t age = static_cast<int64_t>(PlatSystemFileTime() - e.lastWriteTime);
            EXPECT_LT(age, 3600ll * 10000000);
            EXPECT_GT(age, -60ll * 10000000);
        }
    }
    // Appends; a missing folder adds nothing.
    PathFindFiles(&entries, P(tree.top + "/b.*").c_str(), kPathFindFiles);
    // The two text files from the first search plus b.dat.
    EXPECT_EQ(entries.Count(), 3u);
    PathFindFiles(&entries, P(tree.top + "/nowhere/*").c_str(), kPathFindFiles | kPathFindDirs);
    EXPECT_EQ(entries.Count(), 3u);
}

TEST(OsFolders, FindFilesWithDoubleStarWalksTheTreeWithoutFollowingFolderLinks) {
    Tree tree;
    CArray<PathFindEntry> files;
    // "**" alone makes the search recursive; the recurse flag is not passed.
    PathFindFiles(&files, P(tree.top + "/**").c_str(), kPathFindFiles);
    EXPECT_EQ(Found(files, 1), tree.Oracle(true));
    EXPECT_EQ(files.Count(), tree.Oracle(true).size()) << "each file once";

    CArray<PathFindEntry> dirs;
    PathFindFiles(&dirs, P(tree.top + "/*").c_str(), kPathFindDirs | kPathFindRecurse);
    std::set<std::string> found = Found(dirs, 2);
    EXPECT_EQ(found, tree.Oracle(false));
    EXPECT_TRUE(found.count(tree.top + "/loop")) << "a link to a folder is listed, not entered";
    for (const std::string &p : found)
        EXPECT_NE(fs::path(p).filename().string().substr(0, 1), ".") << "no . or ..";

    // Recursion keeps the name pattern at every level.
    CArray<PathFindEntry> txt;
    PathFindFiles(&txt, P(tree.top + "/*.txt").c_str(), kPathFindFiles | kPathFindRecurse);
    // a.txt, .dot.txt, c.txt and d.txt, taken from three levels.
    EXPECT_EQ(txt.Count(), 4u);
}

TEST(OsFolders, RemoveDirectoryClimbsWhileParentsEmptyAndStopsAtLinksAndFiles) {
    TempDir dir;
    const std::string d = dir.Path();
    // Keeps the test's own folder from becoming empty, so the climb has a place to stop.
    WriteWholeFile(d + "/keep.txt", "");
    fs::create_directories(d + "/r1/r2/r3");
    // Removing r3 empties r2, and removing that empties r1, so all three go.
    EXPECT_TRUE(PathRemoveDirectory(P(d + "/r1/r2/r3").c_str(), kPathRemoveParents));
    EXPECT_FALSE(fs::exists(d + "/r1"));
    EXPECT_TRUE(fs::exists(d + "/keep.txt")) << "stops at the first folder that stays";

    fs::create_directories(d + "/one/two");
    EXPECT_TRUE(PathRemoveDirectory(P(d + "/one/two").c_str(), 0));
    EXPECT_TRUE(fs::exists(d + "/one")) << "no parents without the flag";

    fs::create_directories(d + "/q");
    // file.txt was never created: the flag drops the last name and removes the folder that would
    // hold it.
    EXPECT_TRUE(PathRemoveDirectory(P(d + "/q/file.txt").c_str(), kPathRemoveForFile));
    EXPECT_FALSE(fs::exists(d + "/q"));

    fs::create_directories(d + "/target");
    fs::create_directory_symlink(d + "/target", d + "/link");
    // The link's target is an empty folder that could be removed, so refusing must come from
    // noticing the link itself.
    EXPECT_FALSE(PathRemoveDirectory(P(d + "/link").c_str(), kPathRemoveParents));
    EXPECT_TRUE(fs::is_symlink(d + "/link"));
    EXPECT_TRUE(fs::is_directory(d + "/target"));
    EXPECT_FALSE(PathRemoveDirectory(P(d + "/keep.txt").c_str(), kPathRemoveParents));
    EXPECT_TRUE(fs::exists(d + "/keep.txt"));
}

TEST(OsFolders, IsFileAndDeleteFile) {
    TempDir dir;
    WriteWholeFile(dir.Path() + "/f", "x");
    EXPECT_EQ(PathIsFile(P(dir.Path() + "/f").c_str()), 1u);
    EXPECT_EQ(PathIsFile(P(dir.Path()).c_str()), 0u);
    EXPECT_EQ(PathIsFile(P(dir.Path() + "/missing").c_str()), 0u);
    EXPECT_EQ(PathDeleteFile(P(dir.Path() + "/f").c_str()), 1u);
    // A second delete finds nothing and returns 0.
    EXPECT_EQ(PathDeleteFile(P(dir.Path() + "/f").c_str()), 0u);
    EXPECT_FALSE(fs::exists(dir.Path() + "/f"));
}
