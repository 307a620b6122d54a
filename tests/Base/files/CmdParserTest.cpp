/*
 * Tests the command line parser by running it over short lines and checking the stored values, the
 * reported errors and the overall result. Parse does the whole sequence in its constructor: it
 * creates a parser for a table of options, parses one line and collects the errors through a
 * callback. The test then reads the options back by id, and the destructor closes the handle.
 * Argument files, which a line names with @, are written in UTF-16 through iconv at the end.
 */
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "Base/files/CmdParser.h"
#include "TestSupport/TestSupport.h"

namespace {

enum : uint32_t {
    kFps = 1,
    kMute = 2,
    kNoSound = 3,
    kWindowed = 4,
    kSndAsio = 5,
    kSndFastBuf = 6,
    kSndWinMm = 7,
    kEmail = 8,
    kScale = 9,
    kOffset = 10,
    kLoud = 11,  // on by default
    kExact = 12, // case-sensitive
    kA = 13,
    kB = 14,
    // This id and the next belong to positional arguments. They have no row in kTable, only in the
    // table of the test for those arguments.
    kFirst = 20,
    kSecond = 21,
};

// Each row gives a type with optional flag bits, a name and the id by which the value is read
// back. The three names with snd share a prefix that a chained word need not repeat.
const CmdOption kTable[] = {
    {kCmdUint, u"fps", kFps},
    {kCmdSwitch, u"mute", kMute},
    {kCmdSwitch, u"nosound", kNoSound},
    {kCmdSwitch, u"windowed", kWindowed},
    {kCmdSwitch, u"sndasio", kSndAsio},
    {kCmdSwitch, u"sndfastbuf", kSndFastBuf},
    {kCmdSwitch, u"sndwinmm", kSndWinMm},
    {kCmdString, u"email", kEmail},
    {kCmdFloat, u"scale", kScale},
    {kCmdInt, u"offset", kOffset},
    {kCmdSwitch | kCmdDefaultOn, u"loud", kLoud},
    {kCmdSwitch | kCmdCaseSensitive, u"Exact", kExact},
    {kCmdSwitch, u"a", kA},
    {kCmdSwitch, u"b", kB},
};

// Holds copies of the texts, because the tests look at them after CmdParse has returned.
struct Error {
    uint32_t number;
    std::u16string message, argument, value;
};

// Must stay where it was made: the handle is closed in the destructor, so a copy would close it a
// second time.
struct Parse {
    HCmdParser parser;
    std::vector<Error> errors;
    uint32_t result = 0;

    // The default count fits kTable only. A caller that passes its own table has to pass the
    // number of its rows too.
    explicit Parse(const char16_t *line, const CmdOption *table = kTable,
                   uint32_t count = sizeof kTable / sizeof kTable[0], CmdExtraProc extra = nullptr) {
        parser = CmdParserCreate(table, count);
        // this travels through the parser as the user pointer and lets the static OnError find the
        // error list.
        result = CmdParse(parser, extra, OnError, line, this);
    }
    ~Parse() { HandleClose(HandleOf(parser)); }
    // The result is 0 or 1; a switch with kCmdDefaultOn reads 1 as long as the line does not name
    // it.
    uint32_t Flag(uint32_t id) const { return CmdGetFlag(parser, id); }
    uint32_t Number(uint32_t id) const { return CmdGetNumber(parser, id); }
    std::u16string String(uint32_t id) const { return CmdGetString(parser, id); }

    static void OnError(const char16_t *message, uint32_t number, const char16_t *argument, const char16_t *value,
                        void *user) {
        // The braces change the order, as the callback gets the message first and Error starts
        // with the number. A string cannot be built from null, so argument and value have to be
        // real strings even for an error that has neither, such as too few arguments.
        static_cast<Parse *>(user)->errors.push_back({number, message, argument, value});
    }
};

// A float option is read through CmdGetNumber as its raw bits, so they are copied and not
// converted: 0x43160000 becomes 150.0f.
float FloatOf(uint32_t bits) {
    float f;
    memcpy(&f, &bits, sizeof f);
    return f;
}

// For failure messages only; each unit outside ASCII becomes a question mark.
std::string Utf8(const std::u16string &s) {
    std::string out;
    for (char16_t c : s)
        out += static_cast<char>(c < 0x80 ? c : '?');
    return out;
}

}  // namespace

TEST(CmdParser, ValuesArriveSeparatedGluedOrAfterEqualsOrColon) {
    // Besides the ways to attach a value, the lines cover the slash as a prefix, another letter
    // case and extra blanks around the words.
    for (const char16_t *line : {u"-fps 60", u"-fps=60", u"/fps:60", u"-fps60", u"/FPS 60", u"  -fps   60  "}) {
        Parse p(line);
        EXPECT_EQ(p.Number(kFps), 60u) << Utf8(line);
        EXPECT_EQ(p.result, 1u) << Utf8(line);
        EXPECT_TRUE(p.errors.empty()) << Utf8(line);
    }
}

TEST(CmdParser, SwitchesTakePlusMinusAndChainInOneWord) {
    struct Row {
        const char16_t *line;
        uint32_t mute, noSound, windowed, asio, fastBuf, winmm, a, b, loud;
    };
    // In "-a-b" the second minus belongs to a and turns it off, after which b is read as the next
    // switch. "/a/b" has no such double meaning and sets both. In "-sndasiofastbuf" the rest after
    // sndasio stands for sndfastbuf, the shared snd being left out. The last column is 1 wherever
    // loud is not named, since it is on by default.
    const Row rows[] = {
        {u"-mute", 1, 0, 0, 0, 0, 0, 0, 0, 1},
        {u"-mute-", 0, 0, 0, 0, 0, 0, 0, 0, 1},
        {u"-mute+", 1, 0, 0, 0, 0, 0, 0, 0, 1},
        {u"-nosoundwindowed", 0, 1, 1, 0, 0, 0, 0, 0, 1},
        {u"-sndasiofastbuf", 0, 0, 0, 1, 1, 0, 0, 0, 1},
        {u"-sndasiofastbufwinmm", 0, 0, 0, 1, 1, 1, 0, 0, 1},
        {u"-a-b", 0, 0, 0, 0, 0, 0, 0, 1, 1},
        {u"/a/b", 0, 0, 0, 0, 0, 0, 1, 1, 1},
        {u"-loud", 0, 0, 0, 0, 0, 0, 0, 0, 0},  // a default-on switch given alone turns off
        {u"-loud+ -MUTE", 1, 0, 0, 0, 0, 0, 0, 0, 1},
        {u"-mute=- -a:+", 0, 0, 0, 0, 0, 0, 1, 0, 1},
    };
    for (const Row &r : rows) {
        Parse p(r.line);
        SCOPED_TRACE(Utf8(r.line));
        EXPECT_EQ(p.result, 1u);
        EXPECT_TRUE(p.errors.empty());
        EXPECT_EQ(p.Flag(kMute), r.mute);
        EXPECT_EQ(p.Flag(kNoSound), r.noSound);
        EXPECT_EQ(p.Flag(kWindowed), r.windowed);
        EXPECT_EQ(p.Flag(kSndAsio), r.asio);
        EXPECT_EQ(p.Flag(kSndFastBuf), r.fastBuf);
        EXPECT_EQ(p.Flag(kSndWinMm), r.winmm);
        EXPECT_EQ(p.Flag(kA), r.a);
        EXPECT_EQ(p.Flag(kB), r.b);
        EXPECT_EQ(p.Flag(kLoud), r.loud);
    }
}

TEST(CmdParser, NumbersAndFloatsConvertWithAutomaticBaseAndSaturate) {
    struct Row {
        const char16_t *line;
        uint32_t id;
        uint32_t value;
    };
    // The prefix picks the base: 0x10 is 16 and -010 is octal, so -8. A number out of range is
    // stored as the nearest limit of its type and is not reported as an error.
    const Row rows[] = {
        {u"-offset=0x10", kOffset, 16},
        {u"-offset=-010", kOffset, static_cast<uint32_t>(-8)},
        {u"-offset=99999999999", kOffset, 0x7FFFFFFF},
        {u"-offset=-99999999999", kOffset, 0x80000000},
        {u"-fps=4294967295", kFps, 0xFFFFFFFF},
        {u"-fps=99999999999", kFps, 0xFFFFFFFF},
    };
    for (const Row &r : rows) {
        Parse p(r.line);
        EXPECT_EQ(p.Number(r.id), r.value) << Utf8(r.line);
        EXPECT_TRUE(p.errors.empty()) << Utf8(r.line);
    }
    Parse f(u"-scale=1.5e2");
    EXPECT_EQ(FloatOf(f.Number(kScale)), 150.0f);
    // The word after an option that waits for a value is taken as that value, even when it starts
    // with a minus like an option.
    Parse g(u"-scale -2.25");
    EXPECT_EQ(FloatOf(g.Number(kScale)), -2.25f);
    // 1e300 fits a double but is far above the largest float, about 3.4e38.
    Parse h(u"-scale=1e300");
    EXPECT_TRUE(std::isinf(FloatOf(h.Number(kScale)))) << "beyond float range: infinity, never undefined";
}

TEST(CmdParser, UnknownRestOfAChainedWordIsReportedThenTooManyArguments) {
    // The word is read from the left: mute matches and is set, then x matches no option and is
    // reported. After that the whole word counts as a positional argument, and since kTable has no
    // place for one, a second error follows.
    Parse p(u"-mutex");
    EXPECT_EQ(p.Flag(kMute), 1u) << "mute was set before the rest failed";
    ASSERT_EQ(p.errors.size(), 2u);
    EXPECT_EQ(p.errors[0].number, kCmdErrInvalidArgument);
    EXPECT_EQ(p.errors[0].argument, u"x");
    EXPECT_EQ(p.errors[0].message, u"Invalid argument: x");
    EXPECT_EQ(p.errors[1].number, kCmdErrTooMany);
    EXPECT_EQ(p.errors[1].message, u"Too many arguments: -mutex");
    EXPECT_EQ(p.result, 0u);
}

TEST(CmdParser, BadValueIsReportedStoredAsConvertedAndParsingGoesOn) {
    Parse p(u"-fps abc -mute");
    // A value without any digits converts to 0, and that 0 is stored in spite of the error.
    EXPECT_EQ(p.Number(kFps), 0u);
    ASSERT_EQ(p.errors.size(), 1u);
    EXPECT_EQ(p.errors[0].number, kCmdErrInvalidValue);
    EXPECT_EQ(p.errors[0].argument, u"fps");
    EXPECT_EQ(p.errors[0].value, u"abc");
    EXPECT_EQ(p.errors[0].message, u"Argument fps invalid value: abc");
    EXPECT_EQ(p.Flag(kMute), 1u) << "parsing went on";
    EXPECT_EQ(p.result, 0u) << "a line with a rejected value is not wholly accepted";

    // The digits before the first bad character still count, so 12 is stored.
    Parse q(u"-fps=12x");
    EXPECT_EQ(q.Number(kFps), 12u);
    Parse s(u"-mute=yes");
    EXPECT_EQ(s.errors.size(), 1u);
    EXPECT_EQ(s.Flag(kMute), 0u);
}

TEST(CmdParser, PendingValueAtTheEndLeavesTheOptionUnchanged) {
    Parse p(u"-mute -fps");
    EXPECT_EQ(p.Number(kFps), 0u);
    EXPECT_EQ(p.Flag(kMute), 1u);
    EXPECT_EQ(p.result, 1u);
    EXPECT_TRUE(p.errors.empty());
    // An option whose value never came does not count as seen, and the line as a whole is still
    // accepted.
    EXPECT_FALSE(CmdWasSeen(p.parser, kFps));
}

TEST(CmdParser, QuotedValuesKeepTheirBlanksAndEmptyQuotesAreAWord) {
    Parse p(u"-email \"a b@c.d\" -mute");
    EXPECT_EQ(p.String(kEmail), u"a b@c.d");
    EXPECT_EQ(p.Flag(kMute), 1u);
    // The quotes may also enclose the whole word. They are removed before the option is split from
    // its value, so the blank inside does not end the word.
    Parse q(u"\"-email=x y\"");
    EXPECT_EQ(q.String(kEmail), u"x y");
    Parse r(u"-email \"\" -mute");
    EXPECT_EQ(r.String(kEmail), u"");
    // An empty value and a missing one both read as an empty string; CmdWasSeen tells them apart.
    EXPECT_TRUE(CmdWasSeen(r.parser, kEmail));
    EXPECT_EQ(r.Flag(kMute), 1u);
    Parse s(u"-email=first -email second");
    EXPECT_EQ(s.String(kEmail), u"second") << "a later value replaces the copy";
}

TEST(CmdParser, CaseRuleIsPerOption) {
    Parse p(u"-Exact");
    EXPECT_EQ(p.Flag(kExact), 1u);
    Parse q(u"-exact");
    // A switch that differs only in letter case is left at 0, and the word is reported as an
    // unknown argument.
    EXPECT_EQ(q.Flag(kExact), 0u);
    EXPECT_EQ(q.result, 0u);
    ASSERT_FALSE(q.errors.empty());
    EXPECT_EQ(q.errors[0].number, kCmdErrInvalidArgument);
}

TEST(CmdParser, PositionalArgumentsRequiredFirstThenOptionalThenExtra) {
    // The optional row stands first on purpose of the order checked here: the first word must go
    // to the required row whatever the order in the table. Positional rows have no name.
    const CmdOption table[] = {
        {kCmdOptional | kCmdString, nullptr, kSecond},
        {kCmdRequired | kCmdString, nullptr, kFirst},
        {kCmdSwitch, u"mute", kMute},
    };
    {
        Parse p(u"one -mute two", table, 3);
        EXPECT_EQ(p.String(kFirst), u"one");
        EXPECT_EQ(p.String(kSecond), u"two");
        EXPECT_EQ(p.result, 1u);
    }
    {
        // Named options do not count towards the required positional argument, so one switch alone
        // is too few.
        Parse p(u"-mute", table, 3);
        ASSERT_EQ(p.errors.size(), 1u);
        EXPECT_EQ(p.errors[0].number, kCmdErrTooFew);
        EXPECT_EQ(p.errors[0].message, u"Too few arguments");
        EXPECT_EQ(p.result, 0u);
    }
    {
        // Without an extra callback a word beyond the two places is an error.
        Parse p(u"one two three", table, 3);
        ASSERT_EQ(p.errors.size(), 1u);
        EXPECT_EQ(p.errors[0].number, kCmdErrTooMany);
        EXPECT_EQ(p.errors[0].argument, u"three");
    }
    {
        // Static, so that the lambda can reach it without a capture and can still be passed as a
        // plain function.
        static std::vector<std::u16string> extras;
        extras.clear();
        auto take = [](const char16_t *word, void *) -> uint32_t {
            extras.push_back(word);
            // Returning nonzero accepts the word and 0 refuses it, so only words that start with x
            // pass.
            return word[0] == u'x';
        };
        Parse p(u"one two x1 x2", table, 3, take);
        EXPECT_EQ(p.result, 1u);
        // Has to be checked before q is parsed, which adds its own words to the same list.
        EXPECT_EQ(extras, (std::vector<std::u16string>{u"x1", u"x2"}));
        Parse q(u"one two x1 y", table, 3, take);
        EXPECT_EQ(q.result, 0u) << "the refused word is too many";
    }
}

TEST(CmdParser, WithoutCallbackErrorsAreSilentAndTheResultStillTells) {
    HCmdParser parser = CmdParserCreate(kTable, sizeof kTable / sizeof kTable[0]);
    // The value read before the bad word is kept although the result is 0.
    EXPECT_EQ(CmdParse(parser, nullptr, nullptr, u"-fps 30 -bogus", nullptr), 0u);
    EXPECT_EQ(CmdGetNumber(parser, kFps), 30u);
    EXPECT_ASSERTS(CmdGetFlag(parser, 999)) << "unknown id";
    HandleClose(HandleOf(parser));
}

TEST(CmdParser, MisuseIsAFailedAssertion) {
    const CmdOption named[] = {{kCmdRequired | kCmdString, u"name", 1}};
    EXPECT_ASSERTS(CmdParserCreate(named, 1)) << "a positional argument has no name";
    const CmdOption badType[] = {{0x500, u"x", 1}};
    EXPECT_ASSERTS(CmdParserCreate(badType, 1));
    EXPECT_ASSERTS(CmdParse(nullptr, nullptr, nullptr, u"", nullptr));
}

TEST(CmdParser, IdsBeyondTheIndexTableAreFoundBySearch) {
    // Ids are neither dense nor sorted here: 0 is as valid as any other, and 1000 lies far above
    // the rest.
    const CmdOption table[] = {{kCmdUint, u"low", 0}, {kCmdUint, u"high", 1000}, {kCmdSwitch, u"mid", 3}};
    Parse p(u"-low=1 -high=2 -mid", table, 3);
    EXPECT_EQ(p.Number(0), 1u);
    EXPECT_EQ(p.Number(1000), 2u);
    EXPECT_EQ(p.Flag(3), 1u);
}

// ---------------------------------------------------------------------------
// Argument files, written by iconv as UTF-16 with a byte-order mark.
// ---------------------------------------------------------------------------
namespace {

// Writes the text as UTF-8 beside the target and lets iconv convert it. The encoding "UTF-16" puts
// a byte-order mark in front, while "UTF-16LE" and "UTF-16BE" do not. The paths stand in single
// quotes in the shell command, so they must not contain one.
std::string WriteArgs(const TempDir &dir, const std::string &name, const std::string &utf8, const char *encoding) {
    const std::string plain = dir.Path() + "/" + name + ".utf8";
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before iconv reads it.
    std::ofstream(plain, std::ios::binary) << utf8;
    const std::string path = dir.Path() + "/" + name;
    const std::string command = "iconv -f UTF-8 -t " + std::string(encoding) + " '" + plain + "' > '" + path + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return path;
}

}  // namespace

TEST(CmdParser, ArgumentFilesAreParsedLikeTheCommandLineAndMayNameFurtherFiles) {
    TempDir dir;
    // Line ends, with or without a carriage return, separate words just as blanks do.
    const std::string inner = WriteArgs(dir, "inner.txt", "-mute\r\n-email \"x y@z\"\n", "UTF-16");
    const std::string outer = WriteArgs(dir, "outer.txt", "-fps=75 @" + inner + " -windowed", "UTF-16");
    // Each file is followed by another word, so parsing must return from the inner file to
    // -windowed and from the outer one to -a.
    const std::u16string line = u"-nosound @" + WideOf(outer) + u" -a";
    Parse p(line.c_str());
    EXPECT_TRUE(p.errors.empty()) << (p.errors.empty() ? "" : Utf8(p.errors[0].message));
    EXPECT_EQ(p.result, 1u);
    EXPECT_EQ(p.Flag(kNoSound), 1u);
    EXPECT_EQ(p.Number(kFps), 75u);
    EXPECT_EQ(p.Flag(kMute), 1u);
    EXPECT_EQ(p.String(kEmail), u"x y@z");
    EXPECT_EQ(p.Flag(kWindowed), 1u);
    EXPECT_EQ(p.Flag(kA), 1u);
}

TEST(CmdParser, BadArgumentFilesAreInvalidFiles) {
    TempDir dir;
    struct Row {
        std::string path;
        const char *why;
    };
    // Known before the file is written, because the file's text has to name its own path. It must
    // match the path WriteArgs builds from the folder and the name.
    const std::string selfPath = dir.Path() + "/self.txt";
    const Row rows[] = {
        {dir.Path() + "/missing.txt", "missing"},
        {WriteArgs(dir, "nomark.txt", "-mute", "UTF-16LE"), "no byte-order mark"},
        {WriteArgs(dir, "big.txt", "-mute", "UTF-16BE"), "other byte order"},
        {WriteArgs(dir, "self.txt", "-mute @" + selfPath, "UTF-16"), "names itself"},
    };
    for (const Row &r : rows) {
        const std::u16string line = u"@" + WideOf(r.path) + u" -windowed";
        Parse p(line.c_str());
        SCOPED_TRACE(r.why);
        EXPECT_EQ(p.result, 0u);
        ASSERT_FALSE(p.errors.empty());
        // Looks at the last error, since parsing ends with the file that could not be used; the
        // file that names itself must end this way too and not nest forever.
        EXPECT_EQ(p.errors.back().number, kCmdErrInvalidFile);
        EXPECT_EQ(p.Flag(kWindowed), 0u) << "parsing stopped at the file";
    }
    // An empty file with only the mark is an empty argument list.
    const std::string empty = WriteArgs(dir, "empty.txt", "", "UTF-16");
    // Replaces whatever iconv made of the empty text, so the file holds exactly the two bytes of
    // the little-endian mark.
    std::ofstream(empty, std::ios::binary) << std::string("\xFF\xFE", 2);
    const std::u16string line = u"@" + WideOf(empty) + u" -windowed";
    Parse p(line.c_str());
    EXPECT_EQ(p.result, 1u);
    EXPECT_EQ(p.Flag(kWindowed), 1u);
}
