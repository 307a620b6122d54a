/*
 * Exercises the Win32-style path, folder and file calls against a real temporary folder on a Unix
 * system. Paths go in with backslashes and UTF-16, while the results are cross-checked through
 * native paths and plain file reads. Most failures are checked in two steps, the return value and
 * then PlatGetLastError, which has to be read before another call can change it. The file tests
 * end with sharing rules, first between two handles of one process and then between two processes.
 */
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <string>

#include "Base/os/OsApi.h"
#include "Platform/PlatApi.h"
#include "TestSupport/TestSupport.h"

namespace {

// The program's form of a system path.
std::u16string Prog(const std::string &native) {
    // The result is cut to the returned length, so it does not depend on a terminator.
    char16_t out[4096];
    uint32_t n = 0;
    EXPECT_TRUE(OsPathFromNative(native.c_str(), out, 4096, &n));
    return std::u16string(out, n);
}

constexpr uint32_t R = kOsGenericRead;
constexpr uint32_t W = kOsGenericWrite;
constexpr uint32_t SR = kOsShareRead;
constexpr uint32_t SW = kOsShareWrite;

}  // namespace

TEST(OsPath, SeparatorsTranslateOnlyAtTheBoundary) {
    char native[32];
    // Both kinds of separator come out as "/", and the one UTF-16 unit of the accented letter
    // becomes two UTF-8 bytes.
    EXPECT_TRUE(OsPathToNative(u"\\tmp\\caf\u00e9\\a/b", native, sizeof native));
    EXPECT_STREQ(native, "/tmp/caf\xc3\xa9/a/b");
    // The path has 11 characters and needs a twelfth place for the terminator, so a buffer of 11
    // is one short.
    EXPECT_FALSE(OsPathToNative(u"\\0123456789", native, 11)) << "a path that does not fit fails";
    char16_t wide[8];
    uint32_t n = 0;
    EXPECT_TRUE(OsPathFromNative("/a/b", wide, 8, &n));
    EXPECT_EQ(std::u16string(wide, n), u"\\a\\b");
    // Eight characters fill the buffer and leave no place for the terminator.
    EXPECT_FALSE(OsPathFromNative("/a/b/c/d", wide, 8, &n));
}

TEST(OsPath, FullNamesResolveDotsAgainstTheCurrentFolder) {
    TempDir dir;
    char16_t saved[4096];
    ASSERT_GT(OsDirGetCurrent(4096, saved), 0u);
    ASSERT_TRUE(OsDirSetCurrent(Prog(dir.Path()).c_str()));
    std::u16string base = Prog(dir.Path());
    char16_t out[4096];
    char16_t *file = nullptr;
    struct {
        const char16_t *in;
        std::u16string out;
        bool hasFilePart;
    } rows[] = {
        {u"x.txt", base + u"\\x.txt", true},
        {u".\\a\\..\\b\\.\\c", base + u"\\b\\c", true},
        {u"sub\\", base + u"\\sub\\", false},
        {u"\\usr\\\\lib\\..\\bin", u"\\usr\\bin", true},
        {u"\\..\\..", u"\\", false},
    };
    // Dots are resolved from left to right: in the second row "a" is cancelled by "..", the single
    // dots vanish and b\c is left. Doubled separators collapse, and ".." at the root stays at the
    // root. A result that ends in a separator has no file part, so the pointer must come back null
    // even though the row before it set it.
    for (const auto &r : rows) {
        uint32_t len = OsPathGetFullName(r.in, 4096, out, &file);
        EXPECT_EQ(std::u16string(out, len), r.out);
        EXPECT_EQ(file != nullptr, r.hasFilePart) << std::string(r.out.begin(), r.out.end());
        if (file) {
            // The file part must begin right after the last separator of the result.
            EXPECT_EQ(std::u16string(file), r.out.substr(r.out.rfind(u'\\') + 1));
        }
    }
    char16_t small[4] = {u'#'};
    // "\x.txt" adds six characters to the folder and the terminator makes seven. The buffer must
    // stay untouched, which the "#" shows.
    EXPECT_EQ(OsPathGetFullName(u"x.txt", 4, small, nullptr), base.size() + 7) << "the size needed";
    EXPECT_EQ(small[0], u'#');
    // The current folder belongs to the whole process, so later tests would inherit this one.
    EXPECT_TRUE(OsDirSetCurrent(saved));
}

TEST(OsPath, TempAndProgramFolders) {
    TempDir dir;
    const char *old = getenv("TMPDIR");
    // Copied before setenv, which may invalidate the pointer getenv returned.
    std::string keep = old ? old : "";
    setenv("TMPDIR", dir.Path().c_str(), 1);
    char16_t out[4096];
    uint32_t n = OsDirGetTemp(4096, out);
    EXPECT_EQ(std::u16string(out, n), Prog(dir.Path()) + u"\\");
    // On success the length leaves out the terminator; when the buffer is too small the size
    // needed includes it, hence n + 1.
    EXPECT_EQ(OsDirGetTemp(2, out), n + 1);
    if (old)
        setenv("TMPDIR", keep.c_str(), 1);
    else
        unsetenv("TMPDIR");

    n = OsModuleGetFileName(nullptr, out, 4096);
    ASSERT_GT(n, 0u);
    // A separator and the 13 letters of the test program's name make 14.
    EXPECT_EQ(std::u16string(out, n).substr(n - 14), u"\\vd_base_tests");
    EXPECT_EQ(OsModuleGetFileName(nullptr, out, 5), 5u) << "cut: the buffer size comes back";
    EXPECT_EQ(PlatGetLastError(), 122u);
    // The cut name still ends in a terminator: four characters and a zero in a buffer of five.
    EXPECT_EQ(out[4], 0);

    std::string docs = dir.Path() + "/deep/Docs";
    setenv("XDG_DOCUMENTS_DIR", docs.c_str(), 1);
    // Neither "deep" nor "Docs" exists yet, so the call has to make the parent as well.
    EXPECT_TRUE(OsDirGetPersonal(kOsMaxPath, out));
    EXPECT_EQ(std::u16string(out), Prog(docs));
    struct stat st;
    EXPECT_EQ(stat(docs.c_str(), &st), 0) << "created when missing";
    unsetenv("XDG_DOCUMENTS_DIR");
}

TEST(OsFolder, CreateRemoveAndAttributes) {
    TempDir dir;
    std::u16string base = Prog(dir.Path());
    EXPECT_TRUE(OsDirCreate((base + u"\\d").c_str(), nullptr));
    // An existing folder is an error here (183), and a missing parent is another (3): a single
    // call makes one level only.
    EXPECT_FALSE(OsDirCreate((base + u"\\d").c_str(), nullptr));
    EXPECT_EQ(PlatGetLastError(), 183u);
    EXPECT_FALSE(OsDirCreate((base + u"\\missing\\d").c_str(), nullptr));
    EXPECT_EQ(PlatGetLastError(), 3u);
    WriteWholeFile(dir.Path() + "/d/f", "x");
    // A folder with a file in it is refused with 145; the same call succeeds at the end, once the
    // file is deleted.
    EXPECT_FALSE(OsDirRemove((base + u"\\d").c_str()));
    EXPECT_EQ(PlatGetLastError(), 145u);

    // Masked because a folder may carry other attribute bits too.
    EXPECT_EQ(OsFileGetAttributes((base + u"\\d").c_str()) & kOsAttrDirectory, kOsAttrDirectory);
    std::u16string f = base + u"\\d\\f";
    EXPECT_EQ(OsFileGetAttributes(f.c_str()), kOsAttrNormal);
    EXPECT_TRUE(OsFileSetAttributes(f.c_str(), kOsAttrReadOnly));
    // Read-only stands alone: the normal attribute is reported only when no other is set.
    EXPECT_EQ(OsFileGetAttributes(f.c_str()), kOsAttrReadOnly);
    EXPECT_TRUE(OsFileSetAttributes(f.c_str(), kOsAttrNormal));
    EXPECT_EQ(OsFileGetAttributes(f.c_str()), kOsAttrNormal);
    EXPECT_EQ(OsFileGetAttributes((base + u"\\none").c_str()), kOsInvalidAttributes);
    EXPECT_EQ(PlatGetLastError(), 2u);

    EXPECT_TRUE(OsFileDelete(f.c_str()));
    EXPECT_FALSE(OsFileDelete(f.c_str()));
    EXPECT_EQ(PlatGetLastError(), 2u);
    EXPECT_TRUE(OsDirRemove((base + u"\\d").c_str()));
}

TEST(OsFolder, FindListsMatchingEntries) {
    TempDir dir;
    // The names differ in extension, in having a dot at all and in letter case; the folder added
    // below also ends in .txt.
    for (const char *name : {"a.txt", "b.txt", "c.dat", "noext", "A.TXT"})
        WriteWholeFile(dir.Path() + "/" + name, "12345");
    mkdir((dir.Path() + "/sub.txt").c_str(), 0777);
    std::u16string base = Prog(dir.Path());
    auto list = [&](const char16_t *pattern) {
        // A set, because the order in which a folder lists its entries is not fixed.
        std::set<std::u16string> names;
        OsFindData data;
        OsFind *find = OsFindFirst((base + pattern).c_str(), &data);
        if (!find)
            return names;
        // OsFindFirst has already filled in the first entry, so the body runs before OsFindNext is
        // asked for another.
        do {
            names.insert(data.name);
            if (std::u16string(data.name) == u"a.txt") {
                EXPECT_EQ(data.sizeLow, 5u);
                EXPECT_EQ(data.attributes, kOsAttrNormal);
                EXPECT_GT(data.lastWriteTime, 116444736000000000ull) << "a FILETIME after 1970";
            }
            if (std::u16string(data.name) == u"sub.txt") {
                EXPECT_TRUE(data.attributes & kOsAttrDirectory);
            }
        } while (OsFindNext(find, &data));
        // 18 marks the normal end of the list; it is read before closing the search, which might
        // change it.
        EXPECT_EQ(PlatGetLastError(), 18u);
        OsFindClose(find);
        return names;
    };
    // Matching is case-sensitive, so A.TXT is left out, and folders count as well as files.
    EXPECT_EQ(list(u"\\*.txt"), (std::set<std::u16string>{u"a.txt", u"b.txt", u"sub.txt"}));
    // One character, a dot and three more: sub.txt has too many before the dot and noext has no
    // dot.
    EXPECT_EQ(list(u"\\?.???"), (std::set<std::u16string>{u"a.txt", u"b.txt", u"c.dat", u"A.TXT"}));
    // Five files, one folder and the two dot entries make eight; "*.*" takes noext too, although
    // it has no dot.
    EXPECT_EQ(list(u"\\*.*").size(), 8u) << "every name, with . and ..";
    EXPECT_EQ(list(u"\\noext"), (std::set<std::u16string>{u"noext"}));
    OsFindData data;
    // Nothing matching in an existing folder gives 2, while a missing folder gives 3.
    EXPECT_EQ(OsFindFirst((base + u"\\*.zip").c_str(), &data), nullptr);
    EXPECT_EQ(PlatGetLastError(), 2u);
    EXPECT_EQ(OsFindFirst((base + u"\\gone\\*").c_str(), &data), nullptr);
    EXPECT_EQ(PlatGetLastError(), 3u);
}

TEST(OsFile, DispositionsAndTheirErrors) {
    TempDir dir;
    std::u16string base = Prog(dir.Path());
    std::u16string f = base + u"\\f.bin";
    std::string nf = dir.Path() + "/f.bin";

    EXPECT_EQ(OsFileCreate(f.c_str(), R, SR, nullptr, kOsOpenExisting, 0, nullptr), kOsInvalidFile);
    EXPECT_EQ(PlatGetLastError(), 2u);
    EXPECT_EQ(OsFileCreate((base + u"\\no\\f").c_str(), R, SR, nullptr, kOsOpenExisting, 0, nullptr), kOsInvalidFile);
    EXPECT_EQ(PlatGetLastError(), 3u);

    OsFileHandle h = OsFileCreate(f.c_str(), W, 0, nullptr, kOsOpenAlways, 0, nullptr);
    ASSERT_NE(h, kOsInvalidFile);
    // Open-always sets the last error even when it succeeds: 0 says the file was made, 183 that it
    // was already there.
    EXPECT_EQ(PlatGetLastError(), 0u) << "created";
    // The handle is passed straight to write, so it has to be a plain file descriptor.
    ASSERT_EQ(write(h, "hello", 5), 5);
    EXPECT_TRUE(OsFileClose(h));

    h = OsFileCreate(f.c_str(), R | W, 0, nullptr, kOsOpenAlways, 0, nullptr);
    EXPECT_EQ(PlatGetLastError(), 183u) << "found";
    OsFileClose(h);
    // Opening an existing file this way must keep its content.
    EXPECT_EQ(ReadWholeFile(nf), "hello");

    // An existing file gives 80 here, not the 183 that an existing folder gives in OsDirCreate.
    EXPECT_EQ(OsFileCreate(f.c_str(), W, 0, nullptr, kOsCreateNew, 0, nullptr), kOsInvalidFile);
    EXPECT_EQ(PlatGetLastError(), 80u);
    // Truncating needs write access, so asking with read access alone is refused and the content
    // stays.
    EXPECT_EQ(OsFileCreate(f.c_str(), R, 0, nullptr, kOsTruncateExisting, 0, nullptr), kOsInvalidFile);
    EXPECT_EQ(PlatGetLastError(), 87u);

    h = OsFileCreate(f.c_str(), W, 0, nullptr, kOsCreateAlways, 0, nullptr);
    // 183 comes with a valid handle here: it reports that an old file was replaced.
    EXPECT_EQ(PlatGetLastError(), 183u);
    OsFileClose(h);
    EXPECT_EQ(ReadWholeFile(nf), "") << "truncated";

    EXPECT_EQ(OsFileCreate(base.c_str(), R, SR, nullptr, kOsOpenExisting, 0, nullptr), kOsInvalidFile);
    EXPECT_EQ(PlatGetLastError(), 5u) << "a folder is no file";

    std::u16string ro = base + u"\\ro.bin";
    // The read-only attribute does not stop the handle that creates the file from having write
    // access.
    h = OsFileCreate(ro.c_str(), W, 0, nullptr, kOsCreateNew, kOsAttrReadOnly, nullptr);
    ASSERT_NE(h, kOsInvalidFile);
    OsFileClose(h);
    EXPECT_EQ(OsFileGetAttributes(ro.c_str()), kOsAttrReadOnly);
}

TEST(OsFile, ShareModesFollowTheWin32Rules) {
    TempDir dir;
    std::u16string f = Prog(dir.Path()) + u"\\shared.bin";
    WriteWholeFile(dir.Path() + "/shared.bin", "data");
    // {first access, first share, second access, second share, second opens};
    // an open without data access takes no part in sharing.
    struct {
        uint32_t a1, s1, a2, s2;
        bool ok;
    } rows[] = {
        {R, SR, R, SR, true},           {R, SR, R | W, SR | SW, false}, {R | W, 0, R, SR | SW, false},
        {R | W, SR, R, SR | SW, true},  {R | W, SR, R, SR, false},      {R, SR | SW, R | W, SR | SW, true},
        {R, SR, 0, 0, true},            {0, 0, R | W, 0, true},         {W, SR | SW, W, SR | SW, true},
        {R | W, SR | SW, R, SR, false},
    };
    // The test works both ways: the second access must be allowed by the first share, and the
    // first access by the second share. With R | W, SR and then R, SR the second open only reads,
    // which the first allows, but it does not share the writing already going on, so it fails.
    // Giving SR | SW as the second share lets it in.
    for (const auto &r : rows) {
        OsFileHandle first = OsFileCreate(f.c_str(), r.a1, r.s1, nullptr, kOsOpenExisting, 0, nullptr);
        ASSERT_NE(first, kOsInvalidFile);
        OsFileHandle second = OsFileCreate(f.c_str(), r.a2, r.s2, nullptr, kOsOpenExisting, 0, nullptr);
        EXPECT_EQ(second != kOsInvalidFile, r.ok) << std::hex << r.a1 << "/" << r.s1 << " then " << r.a2 << "/" << r.s2;
        // A refusal must be a sharing violation (32) and no other error.
        if (second == kOsInvalidFile)
            EXPECT_EQ(PlatGetLastError(), 32u);
        else
            OsFileClose(second);
        OsFileClose(first);
        // Once the first is closed the second always gets in.
        second = OsFileCreate(f.c_str(), r.a2, r.s2, nullptr, kOsOpenExisting, 0, nullptr);
        EXPECT_NE(second, kOsInvalidFile);
        OsFileClose(second);
    }
}

TEST(OsFile, ARefusedOpenLeavesTheFileAloneAcrossProcesses) {
    TempDir dir;
    std::u16string f = Prog(dir.Path()) + u"\\locked.bin";
    WriteWholeFile(dir.Path() + "/locked.bin", "keep me");
    OsFileHandle owner = OsFileCreate(f.c_str(), R | W, 0, nullptr, kOsOpenExisting, 0, nullptr);
    ASSERT_NE(owner, kOsInvalidFile);
    pid_t child = fork();
    if (child == 0) {
        // The child shares everything, so the refusal can come only from the owner's share of 0.
        // Create-always would empty the file, so sharing has to be settled before truncation.
        OsFileHandle h = OsFileCreate(f.c_str(), W, SR | SW, nullptr, kOsCreateAlways, 0, nullptr);
        // _exit skips destructors, so the child's copy of dir cannot clean up the folder the
        // parent still uses.
        _exit(h == kOsInvalidFile && PlatGetLastError() == 32 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other process saw a sharing violation";
    EXPECT_EQ(ReadWholeFile(dir.Path() + "/locked.bin"), "keep me") << "and did not truncate";
    OsFileClose(owner);
}

TEST(OsFile, MoveNeverReplaces) {
    TempDir dir;
    std::u16string base = Prog(dir.Path());
    WriteWholeFile(dir.Path() + "/a", "A");
    WriteWholeFile(dir.Path() + "/b", "B");
    EXPECT_FALSE(OsFileMove((base + u"\\a").c_str(), (base + u"\\b").c_str()));
    EXPECT_EQ(PlatGetLastError(), 183u);
    EXPECT_EQ(ReadWholeFile(dir.Path() + "/b"), "B");
    EXPECT_TRUE(OsFileMove((base + u"\\a").c_str(), (base + u"\\c").c_str()));
    EXPECT_EQ(ReadWholeFile(dir.Path() + "/c"), "A");
    // The move before this took "a" away, so now the source is missing.
    EXPECT_FALSE(OsFileMove((base + u"\\a").c_str(), (base + u"\\d").c_str()));
    EXPECT_EQ(PlatGetLastError(), 2u);
}
