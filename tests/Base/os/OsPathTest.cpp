#include <string>

#include "Base/os/OsApi.h"
#include "TestSupport/TestSupport.h"

namespace {

struct Split {
    std::u16string root, dir, name, ext;
    bool ok;
};

Split DoSplit(const char16_t *path) {
    char16_t root[kOsPathPartChars], dir[kOsPathPartChars], name[kOsPathPartChars], ext[kOsPathPartChars];
    bool ok = OsPathSplit(path, root, dir, name, ext);
    return {root, dir, name, ext, ok};
}

}  // namespace

TEST(OsPath, SplitRootMatchesPythonNtpathSplitdriveAndPartsRebuildThePath) {
    // drive = ntpath.splitdrive(path)[0] (python 3.11).
    struct Case {
        const char16_t *path;
        const char16_t *drive;
    };
    const Case cases[] = {
        {u"\\\\srv\\share\\dir\\a.b.z", u"\\\\srv\\share"},
        {u"\\\\srv\\share", u"\\\\srv\\share"},
        {u"//srv/share/x.y", u"//srv/share"},
        {u"\\\\srv", u"\\\\srv"},
        {u"\\\\srv\\\\", u"\\\\srv\\"},
        {u"\\\\?\\C:\\x", u"\\\\?\\C:"},
        {u"C:\\dir.x\\file", u"C:"},
        {u"C:a\\b\\f.txt", u"C:"},
        {u"c:", u"c:"},
        {u".profile", u""},
        {u"a.b\\c", u""},
        {u"\\x\\y.z", u""},
        {u"x/y/", u""},
    };
    for (const Case &c : cases) {
        Split s = DoSplit(c.path);
        EXPECT_TRUE(s.ok);
        EXPECT_EQ(s.root, c.drive) << "root of " << std::string(c.path, c.path + std::u16string(c.path).size());
        EXPECT_EQ(s.root + s.dir + s.name + s.ext, c.path);
    }
}

TEST(OsPath, SplitSeparatesDirectoryNameAndExtension) {
    struct Case {
        const char16_t *path, *dir, *name, *ext;
    };
    const Case cases[] = {
        {u"\\\\srv\\share\\dir\\a.b.z", u"\\dir\\", u"a.b", u".z"},
        {u"C:\\dir.x\\file", u"\\dir.x\\", u"file", u""},
        {u".profile", u"", u"", u".profile"},
        {u"a/b/file.", u"a/b/", u"file", u"."},
        {u"C:a\\b\\f.txt", u"a\\b\\", u"f", u".txt"},
        {u"", u"", u"", u""},
    };
    for (const Case &c : cases) {
        Split s = DoSplit(c.path);
        EXPECT_EQ(s.dir, c.dir);
        EXPECT_EQ(s.name, c.name);
        EXPECT_EQ(s.ext, c.ext);
    }
    // Any output may be left out.
    char16_t name[kOsPathPartChars];
    EXPECT_TRUE(OsPathSplit(u"x\\y.z", nullptr, nullptr, name, nullptr));
    EXPECT_EQ(std::u16string(name), u"y");
}

TEST(OsPath, SplitFailsWithEmptyPartsRatherThanCutAPart) {
    std::u16string longName(300, u'n');
    std::u16string path = u"C:\\d\\" + longName + u".e";
    Split s = DoSplit(path.c_str());
    EXPECT_FALSE(s.ok);
    EXPECT_EQ(s.root + s.dir + s.name + s.ext, u"");
    // A long part nobody asked for does not matter.
    char16_t dir[kOsPathPartChars];
    EXPECT_TRUE(OsPathSplit(path.c_str(), nullptr, dir, nullptr, nullptr));
    EXPECT_EQ(std::u16string(dir), u"\\d\\");
}

TEST(OsPath, SplitRejectsAnOutputInsideThePath) {
    char16_t buffer[kOsPathPartChars] = u"a\\b.c";
    EXPECT_ASSERTS(OsPathSplit(buffer, nullptr, buffer, nullptr, nullptr));
    EXPECT_ASSERTS(OsPathSplit(nullptr, nullptr, nullptr, nullptr, nullptr));
}

TEST(OsPath, JoinBuildsBackslashPathsFromParts) {
    char16_t out[64];
    struct Case {
        const char16_t *root, *dir, *name, *ext, *expected;
    };
    const Case cases[] = {
        {u"C:", u"a/b", u"\\f", u"txt", u"C:a\\b\\f.txt"},
        {u"\\\\srv\\share", u"\\dir\\", u"a.b", u".z", u"\\\\srv\\share\\dir\\a.b.z"},
        {nullptr, u"dir", nullptr, nullptr, u"dir\\"},
        {u"", u"", u"//f", u"", u"\\f"},  // only one leading separator is dropped
        {nullptr, nullptr, nullptr, u".profile", u".profile"},
        {nullptr, nullptr, nullptr, nullptr, u""},
    };
    for (const Case &c : cases) {
        EXPECT_TRUE(OsPathJoin(out, 64, c.root, c.dir, c.name, c.ext));
        EXPECT_EQ(std::u16string(out), c.expected);
    }
}

TEST(OsPath, JoinThatDoesNotFitFailsEmptyAndZeroSizeWritesNothing) {
    char16_t out[8];
    EXPECT_TRUE(OsPathJoin(out, 8, u"C:", u"ab", u"c", nullptr));  // "C:ab\c" + terminator
    EXPECT_EQ(std::u16string(out), u"C:ab\\c");
    EXPECT_FALSE(OsPathJoin(out, 8, u"C:", u"ab", u"cd", u"e"));
    EXPECT_EQ(std::u16string(out), u"");
    out[0] = u'x';
    EXPECT_FALSE(OsPathJoin(out, 0, u"C:", nullptr, nullptr, nullptr));
    EXPECT_EQ(out[0], u'x');
}

TEST(OsPath, JoinRejectsARootEndingInASeparatorAndAliasedParts) {
    char16_t out[32] = u"abc";
    EXPECT_ASSERTS(OsPathJoin(out, 32, u"C:\\", nullptr, nullptr, nullptr));
    EXPECT_ASSERTS(OsPathJoin(out, 32, nullptr, out, nullptr, nullptr));
    EXPECT_ASSERTS(OsPathJoin(out, 32, nullptr, nullptr, out + 1, nullptr));
}

TEST(OsPath, FindFileNameAndExtension) {
    struct Case {
        const char16_t *path, *name, *ext;
    };
    const Case cases[] = {
        {u"\\\\srv\\share", u"", u""},
        {u"\\\\srv\\share\\a.b", u"a.b", u".b"},
        {u"C:f.txt", u"f.txt", u".txt"},
        {u"x/y:z", u"z", u""},
        {u"a.b\\c", u"c", u""},
        {u".profile", u".profile", u".profile"},
        {u"d\\a.b.z", u"a.b.z", u".z"},
        {u"file.", u"file.", u"."},
    };
    for (const Case &c : cases) {
        const char16_t *end = nullptr;
        const char16_t *name = OsPathFindFileName(c.path, &end);
        EXPECT_EQ(std::u16string(name), c.name);
        EXPECT_EQ(*end, 0);
        EXPECT_EQ(end, c.path + std::u16string(c.path).size());
        EXPECT_EQ(std::u16string(OsPathFindExt(c.path)), c.ext);
    }
    EXPECT_ASSERTS(OsPathFindExt(static_cast<const char16_t *>(nullptr)));
}

TEST(OsPath, RelativeMeansNeitherSeparatorNorDriveInFront) {
    struct Case {
        const char16_t *path;
        uint32_t relative;
    };
    const Case cases[] = {{u"", 1},    {u"a", 1},   {u".\\a", 1}, {u"1:a", 1}, {u"\\a", 0},
                          {u"/a", 0},  {u"C:", 0},  {u"c:a", 0},  {u"\\\\s\\h", 0}};
    for (const Case &c : cases)
        EXPECT_EQ(OsPathIsRelative(c.path), c.relative);
}

TEST(OsPath, MakeRelativeStepsUpFromTheBaseFolder) {
    struct Case {
        const char16_t *base;
        uint32_t flags;
        const char16_t *target;
        uint32_t ok;
        const char16_t *expected;
    };
    const Case cases[] = {
        {u"C:\\a\\b\\file", 0, u"C:\\a\\c\\x.txt", 1, u"..\\c\\x.txt"},
        {u"C:\\a\\", kOsPathBaseIsDir, u"C:\\a\\x", 1, u".\\x"},
        {u"C:\\a\\f", 0, u"D:\\x", 0, u""},
        {u"C:\\a\\b\\", kOsPathBaseIsDir, u"C:\\a\\b\\", 1, u"."},
        {u"C:\\a\\b\\c\\", kOsPathBaseIsDir, u"C:\\a\\x", 1, u"..\\..\\x"},
        {u"C:\\a\\b\\c\\", kOsPathBaseIsDir, u"C:\\a", 1, u"..\\..\\..\\a"},
        // "a\" never matches a final "a".
        {u"C:\\a", kOsPathBaseIsDir, u"C:\\a\\x", 1, u"..\\a\\x"},
        // Names compare case-sensitively, as the system's do.
        {u"C:\\a\\", kOsPathBaseIsDir, u"C:\\A\\x", 1, u"..\\A\\x"},
        {u"\\\\srv\\share\\d\\f", 0, u"\\\\srv\\share\\e", 1, u"..\\e"},
        {u"a\\b\\f", 0, u"a\\b\\c\\g", 1, u".\\c\\g"},
        {u"x\\f", 0, u"y\\g", 0, u""},
    };
    for (const Case &c : cases) {
        char16_t out[64] = u"junk";
        EXPECT_EQ(OsPathMakeRelative(out, c.flags, c.base, c.target, 64), c.ok)
            << "target " << std::string(c.target, c.target + std::u16string(c.target).size());
        EXPECT_EQ(std::u16string(out), c.expected);
    }
}

TEST(OsPath, MakeRelativeThatDoesNotFitFailsEmpty) {
    char16_t out[6] = u"junk";
    EXPECT_EQ(OsPathMakeRelative(out, 0, u"C:\\a\\b\\file", u"C:\\a\\c\\x.txt", 6), 0u);
    EXPECT_EQ(std::u16string(out), u"");
    EXPECT_ASSERTS(OsPathMakeRelative(out, 0, u"C:\\a", u"C:\\b", 0));
}
