/*
 * Checks the path functions that split a path, change its extension and join two parts, mostly
 * with tables of input and expected output. The functions write into a caller's buffer of a given
 * size and report success as a bool. Results use backslashes even where the input has slashes. The
 * later tests fix the edges: which arguments may share the output buffer, what is left when the
 * result is too long, and which arguments assert.
 */
#include <string>

#include "Base/files/RtlApi.h"
#include "TestSupport/TestSupport.h"

namespace {

using PathOp = bool (*)(char16_t *out, const char16_t *path, uint32_t outChars);

}  // namespace

// The directory keeps its trailing separator, and a bare name has an empty one. Only a dot in the
// last part starts an extension, so "C:\a.b\c" stays whole, while ".profile" is all extension and
// leaves just "dir\".
TEST(Path, PartsOfAPathComeOutAsTheOsSplitNamesThem) {
    struct Case {
        PathOp op;
        const char16_t *path, *expected;
    };
    const Case cases[] = {
        {PathGetDir, u"C:\\a\\b.txt", u"C:\\a\\"},
        {PathGetDir, u"\\\\srv\\share\\x", u"\\\\srv\\share\\"},
        {PathGetDir, u"a/b/c", u"a\\b\\"},
        {PathGetDir, u"name", u""},
        {PathRemoveExt, u"C:\\a.b\\c.d.e", u"C:\\a.b\\c.d"},
        {PathRemoveExt, u"C:\\a.b\\c", u"C:\\a.b\\c"},
        {PathRemoveExt, u"dir\\.profile", u"dir\\"},
        {PathGetFileName, u"C:\\a\\b.txt", u"b.txt"},
        {PathGetFileName, u"a/b/.profile", u".profile"},
        {PathGetFileName, u"C:", u""},
    };
    for (const Case &c : cases) {
        // Filled beforehand, so a case that expects an empty result fails if the function leaves
        // the buffer alone.
        char16_t out[64] = u"junk";
        EXPECT_TRUE(c.op(out, c.path, 64)) << AsciiOf(c.path);
        EXPECT_EQ(std::u16string(out), c.expected) << AsciiOf(c.path);
    }
}

TEST(Path, SetExtReplacesAndSetDefaultExtOnlyAdds) {
    struct Case {
        bool defaultOnly;
        const char16_t *path, *ext, *expected;
    };
    // The dot may be given or left out, and an empty extension removes the old one. The default
    // form leaves ".profile" alone because that name already counts as an extension.
    const Case cases[] = {
        {false, u"C:\\a\\b.txt", u".dat", u"C:\\a\\b.dat"},
        {false, u"C:\\a\\b.txt", u"dat", u"C:\\a\\b.dat"},
        {false, u"C:\\a.x\\b", u"dat", u"C:\\a.x\\b.dat"},
        {false, u"b.txt", u"", u"b"},
        {true, u"a\\b.txt", u"dat", u"a\\b.txt"},
        {true, u"a\\b", u"dat", u"a\\b.dat"},
        {true, u"a\\b", u".dat", u"a\\b.dat"},
        {true, u".profile", u"ini", u".profile"},
    };
    for (const Case &c : cases) {
        char16_t out[64];
        bool ok = c.defaultOnly ? PathSetDefaultExt(out, c.path, c.ext, 64) : PathSetExt(out, c.path, c.ext, 64);
        EXPECT_TRUE(ok);
        EXPECT_EQ(std::u16string(out), c.expected) << AsciiOf(c.path);
    }
    // The path may share out's buffer, the extension may not.
    char16_t buffer[64] = u"x\\y.z";
    EXPECT_TRUE(PathSetExt(buffer, buffer, u"w", 64));
    EXPECT_EQ(std::u16string(buffer), u"x\\y.w");
    char16_t ext[64] = u"dat";
    // Here the extension lies in the output buffer, so writing the path would destroy it before it
    // is appended.
    EXPECT_ASSERTS(PathSetExt(ext, u"a.b", ext, 64));
    EXPECT_ASSERTS(PathSetDefaultExt(ext, u"a", ext, 64));
}

TEST(Path, CombineJoinsWithOneSeparatorAndMayWriteOverItsInputs) {
    struct Case {
        const char16_t *dir, *name, *expected;
    };
    // A separator at the end of the directory and one at the start of the name melt into one. An
    // empty directory adds none, but an empty name still leaves "d\".
    const Case cases[] = {
        {u"C:\\a", u"b", u"C:\\a\\b"},
        {u"C:\\a\\", u"\\b", u"C:\\a\\b"},
        {u"a/b", u"c.txt", u"a\\b\\c.txt"},
        {u"", u"x", u"x"},
        {u"d", u"", u"d\\"},
    };
    for (const Case &c : cases) {
        char16_t out[64];
        EXPECT_TRUE(PathCombine(out, c.dir, c.name, 64));
        EXPECT_EQ(std::u16string(out), c.expected);
    }
    char16_t buffer[64] = u"C:\\dir";
    EXPECT_TRUE(PathCombine(buffer, buffer, u"f", 64));
    EXPECT_EQ(std::u16string(buffer), u"C:\\dir\\f");
    // The name may lie in the output buffer as well, although the directory has to be written in
    // front of it.
    char16_t name[64] = u"file.txt";
    EXPECT_TRUE(PathCombine(name, u"C:\\d", name, 64));
    EXPECT_EQ(std::u16string(name), u"C:\\d\\file.txt");
}

TEST(Path, AResultThatDoesNotFitIsEmptyNeverCut) {
    char16_t out[8] = u"junk";
    // "C:\abc\def" needs 10 characters and a terminator, and only 8 fit. The old "junk" must be
    // gone too, so a caller that ignores the result finds an empty path.
    EXPECT_FALSE(PathCombine(out, u"C:\\abc", u"def", 8));
    EXPECT_EQ(std::u16string(out), u"");
    char16_t small[4] = u"jk";
    EXPECT_FALSE(PathSetExt(small, u"abc", u"txt", 4));
    EXPECT_EQ(std::u16string(small), u"");
}

TEST(Path, NullOutputOrZeroSizeIsAFailedAssertion) {
    char16_t out[8];
    EXPECT_ASSERTS(PathGetDir(nullptr, u"a", 8));
    EXPECT_ASSERTS(PathGetDir(out, u"a", 0));
    EXPECT_ASSERTS(PathCombine(out, u"a", u"b", 0));
    EXPECT_ASSERTS(PathGetFileName(nullptr, u"a", 8));
    EXPECT_ASSERTS(PathRemoveExt(out, u"a", 0));
}

TEST(Product, IdentityNamesAndBuild) {
    EXPECT_EQ(std::u16string(ProductGetShortName()), u"Vd");
    EXPECT_EQ(std::u16string(ProductGetName()), u"Vendral");
    EXPECT_EQ(ProductGetBuild(), 36852u);
}
