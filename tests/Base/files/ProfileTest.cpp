/*
 * Checks the parsing, merging, typed reading, saving and enumeration of profiles, which hold named
 * sections of keys with comma-separated elements. Most tests feed text or files into a profile and
 * compare it with a one-line dump built through the enumerators and the string getter, so those
 * calls are tested along the way. Text handed straight to the parser must begin with U+FEFF,
 * whereas loaded files may use other encodings. Saves finish in the background, so file contents
 * are read only after waiting for that work.
 */
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Base/exe/ExeApi.h"
#include "Base/os/OsApi.h"
#include "Base/files/RtlApi.h"
#include "Platform/PlatApi.h"
#include "TestSupport/TestSupport.h"
#include "TestSupport/TestPaths.h"

using namespace std::literals;

namespace {

// The converter's return value becomes the length, which cuts off the spare room. The tests
// compare exact strings, so a counted terminator would show up as a mismatch.
std::string Narrow(const char16_t *text) {
    std::string out(StrUtf8Size(text) + 4, '\0');
    out.resize(OsWideToAnsi(out.data(), text, static_cast<int32_t>(out.size())));
    return out;
}

// The profile as one line a test can compare: every section in creation
// order as [name], then each key as name=e0|e1|...; an element that reads as
// the default (absent or empty) shows as ~, and trailing ones are left out.
std::string Dump(HProfile profile) {
    std::string out;
    HProfSectionEnum sections = ProfileSectionEnumCreate(profile);
    while (const char16_t *section = ProfileSectionEnumNext(sections)) {
        out += "[" + Narrow(section) + "]";
        HProfKeyEnum keys = ProfileKeyEnumCreate(profile, section);
        while (const char16_t *key = ProfileKeyEnumNext(keys)) {
            std::vector<std::string> elements;
            // Only the first eight elements are shown. A test that uses more has to read the later
            // ones itself.
            for (uint32_t i = 0; i < 8; ++i) {
                // With a null default, absent and empty elements both come back as null.
                const char16_t *text = ProfileGetString(profile, section, key, nullptr, i);
                elements.push_back(text ? Narrow(text) : "~");
            }
            // Drops the unset tail but keeps gaps: "a=1,,3" gives a=1|~|3, and a key with no
            // values is left as a bare "k=".
            while (!elements.empty() && elements.back() == "~")
                elements.pop_back();
            out += Narrow(key) + "=";
            for (size_t i = 0; i < elements.size(); ++i)
                out += (i ? "|" : "") + elements[i];
            out += ";";
        }
        HandleClose(HandleOf(keys));
    }
    HandleClose(HandleOf(sections));
    return out;
}

// Uses a new profile for each text, so nothing merges from one case into the next.
std::string ParseAndDump(const std::u16string &text) {
    HProfile p = ProfileCreate();
    ProfileParseText(p, text.data(), static_cast<uint32_t>(text.size()));
    std::string dump = Dump(p);
    HandleClose(HandleOf(p));
    return dump;
}

// Every line logged while it lives, with its level.
class LevelLog {
public:
    LevelLog() : m_reader(LogReaderCreate(0)) {}
    ~LevelLog() { LogReaderDestroy(m_reader); }
    std::vector<std::pair<uint32_t, std::string>> Take() {
        std::vector<std::pair<uint32_t, std::string>> lines;
        uint32_t level;
        // Runs until the reader has no more lines, so a later Take starts with what was logged
        // after this one. Each line is converted before the next is fetched.
        while (const char16_t *line = LogReaderNext(m_reader, &level))
            lines.emplace_back(level, Narrow(line));
        return lines;
    }

private:
    LogReader *m_reader;
};

std::string ReadNative(const std::string &path) {
    // Saves reach the disk in the background.
    WaitForFileWork();
    return ReadWholeFile(path);
}

void WriteNative(const std::string &path, const std::string &bytes) {
    // The temporary stream is flushed and closed at the end of the statement, so a load may follow
    // at once.
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string Utf16Bytes(const std::u16string &text) {
    std::string bytes;
    for (char16_t c : text) {
        // The low byte goes first whatever the host's own order, so U+FEFF becomes FF FE.
        // Surrogates pass through as two separate units.
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    return bytes;
}

class ProfileFiles : public testing::Test {
protected:
    // Stops the workers while the directory object still exists.
    void TearDown() override { ExeIoStopWorkers(kPlatInfinite); }
    std::string Native(const char *name) const { return dir.Path() + "/" + name; }
    std::u16string Path(const char *name) const { return ProgramPath(Native(name)); }
    TempDir dir;
};

}  // namespace

// A repeated key overwrites only the elements the new line supplies. After "k=a,b", the line "k=,"
// puts an empty element 0 in place of a, but the empty one at the line end is dropped, so b stays
// and the dump is k=~|b. A bare "k" supplies nothing and changes nothing.
TEST(Profile, ParsesEveryTextRule) {
    // The sv suffix takes the length from the literal, so the row with a zero unit really passes
    // on the text behind it. Keys outside any section are dumped under "[]", the section with the
    // empty name.
    const struct {
        std::u16string_view text;  // after the mark
        const char *dump;
    } rows[] = {
        // Elements: empty ones kept at a comma, dropped at the line end.
        {u"a=1,,3"sv, "[]a=1|~|3;"},
        {u"a=1,"sv, "[]a=1;"},
        {u"a="sv, "[]a=;"},
        {u"k"sv, "[]k=;"},
        // Outer blanks go, inner ones stay; tabs are blanks.
        {u"a=  x y  "sv, "[]a=x y;"},
        {u"\tk \t=\t x\ty \t,\t z"sv, "[]k=x\ty|z;"},
        {u"k  ;c=1"sv, "[]k=;"},
        // A semicolon is a comment only after a blank (or the mark).
        {u"a=b;c"sv, "[]a=b;c;"},
        {u"a=b ;c"sv, "[]a=b;"},
        {u";a=1\nb=2"sv, "[]b=2;"},
        {u"a=1\n  ;b=2\n;c=3"sv, "[]a=1;"},
        {u"k;x=1"sv, "[]k;x=1;"},
        // Quotes: dropped, and inside them commas, semicolons, blanks and
        // line feeds stay while carriage returns go.
        {u"a=\"x, y\",z"sv, "[]a=x, y|z;"},
        {u"a=\" x \" , \"\""sv, "[]a= x ;"},
        {u"a=\"p ;q\""sv, "[]a=p ;q;"},
        {u"a=\"1\r\n2\"\nb=3"sv, "[]a=1\n2;b=3;"},
        {u"a=x\"y,z\"w"sv, "[]a=xy,zw;"},
        {u"a=\"open to the end"sv, "[]a=open to the end;"},
        // Line ends: CR and LF each on their own.
        {u"a=1\rb=2\n\nc=3\r\n"sv, "[]a=1;b=2;c=3;"},
        // Section headers.
        {u"[Sec] k=1"sv, "[Sec]k=1;"},
        {u"[ A b ]\nk=1"sv, "[ A b ]k=1;"},
        {u"[A;b]k=1"sv, "[A;b]k=1;"},
        {u"[Open\nk=1"sv, "[Open]k=1;"},
        {u"k=0\n[Never"sv, "[]k=0;"},
        {u"[]\nk=1"sv, "[]k=1;"},
        {u"[A]\n[B]\n[a]\nk=1"sv, "[A]k=1;[B]"},
        // Key names: the first character is taken even when it is "=".
        {u"=x=1"sv, "[]=x=1;"},
        {u"==1"sv, "[]==1;"},
        // Case of A-Z does not matter; a repeated key merges by element.
        {u"[Prefs]\nKey=1\n[prefs]\nkey=2"sv, "[Prefs]Key=2;"},
        {u"k=a,b\nk=c"sv, "[]k=c|b;"},
        {u"k=a,b\nk=,"sv, "[]k=~|b;"},
        {u"k=a,b\nk"sv, "[]k=a|b;"},
        // Letters beyond A-Z are not folded.
        {u"\u00C4=1\n\u00E4=2"sv, "[]\xC3\x84=1;\xC3\xA4=2;"},
        // The text ends at a zero unit.
        {u"a=1\0b=2"sv, "[]a=1;"},
    };
    for (const auto &row : rows) {
        // Puts the mark in front of each row, since the parser refuses text without it.
        const std::u16string text = u"\uFEFF" + std::u16string(row.text);
        EXPECT_EQ(ParseAndDump(text), row.dump) << Narrow(std::u16string(row.text).c_str());
    }
}

TEST(Profile, RefusesTextWithoutTheMark) {
    LevelLog log;
    EXPECT_EQ(ParseAndDump(u"a=1\nb=2"), "");
    EXPECT_EQ(ParseAndDump(u""), "");
    const auto lines = log.Take();
    // One line for each refused text: empty input counts as lacking the mark and is not taken for
    // an empty profile.
    ASSERT_EQ(lines.size(), 2u);
    for (const auto &[level, text] : lines) {
        EXPECT_EQ(level, 2u);
        EXPECT_EQ(text, "Profile: Invalid unicode file");
    }
}

// The seed files are one text saved by iconv in UTF-8 (with and without its
// signature), UTF-16LE and UTF-16BE (fuzz/make_text_seeds.sh).
TEST_F(ProfileFiles, EveryEncodingOfOneTextParsesTheSame) {
    // The literal is split after \x9F because a hex escape takes in all hex digits that follow,
    // and the next letter is an "e". The emoji lies outside the basic plane, so the UTF-16 files
    // need a surrogate pair for it.
    const std::string expected =
        "[]Version=3;"
        "[Prefs]Name=Gr\xC3\xBC\xC3\x9F" "e aus K\xC3\xB6ln;Volume=80;List=1|~|3;Quoted=a, b ; c|  padded  ;"
        "Emoji=\xF0\x9F\x98\x80 smile;Path=C:\\Games;D:\\Other;Tabbed=x\ty;"
        "[Empty]"
        "[Open]Key without value=;Multi=line one\nline two;";
    const std::filesystem::path seeds = std::filesystem::path(VdSourceDir()) / "fuzz/corpus/Profile";
    for (const char *name : {"sample-utf8.ini", "sample-utf8-signature.ini", "sample-utf16le.ini", "sample-utf16be.ini"}) {
        const std::u16string path = ProgramPath((seeds / name).string());
        HProfile p = ProfileCreate();
        ASSERT_EQ(ProfileLoad(p, path.c_str()), 1u) << name;
        EXPECT_EQ(Dump(p), expected) << name;
        // The empty section name reaches keys that stand before any header. The lower-case key
        // also shows that lookup ignores the case of A-Z.
        EXPECT_EQ(ProfileGetInt(p, u"", u"version", 0, 0), 3) << name;
        HandleClose(HandleOf(p));
    }
}

TEST_F(ProfileFiles, LoadedFilesMergeInLoadOrderAtTheNextAccess) {
    // This file has no mark. Loading accepts it as narrow text, although the parser refuses
    // unmarked text given to it directly.
    WriteNative(Native("one.ini"), "[S]\nk=1,2\nonly=one\n");
    WriteNative(Native("two.ini"), Utf16Bytes(u"\uFEFF[s]\r\nK=3\r\n"));
    HProfile p = ProfileCreate();
    LevelLog log;
    // A missing file is reported only through the return value, so optional files can be tried
    // without filling the log.
    EXPECT_EQ(ProfileLoad(p, Path("missing.ini").c_str()), 0u);
    EXPECT_TRUE(log.Take().empty());
    EXPECT_EQ(ProfileLoad(p, Path("one.ini").c_str()), 1u);
    EXPECT_EQ(ProfileLoad(p, Path("two.ini").c_str()), 1u);
    // The second file's K=3 replaces element 0 of k and leaves 2 from the first file. The section
    // and the key keep the spelling that came first.
    EXPECT_EQ(Dump(p), "[S]k=3|2;only=one;");
    HandleClose(HandleOf(p));
}

TEST(Profile, TypedGettersParseAndReport) {
    HProfile p = ProfileCreate();
    // The blanks around 7 are quoted so that they survive parsing and reach the number conversion,
    // which accepts them on both sides without a warning.
    const std::u16string text =
        u"\uFEFF[S]\nhex=0x1F\noct=010\nneg=-5\nblank=\" 7 \t\"\nmixed=12abc\nword=abc\nf=1.5\nfx=2.5x\nempty=,\n";
    ProfileParseText(p, text.data(), static_cast<uint32_t>(text.size()));
    enum Kind { kInt, kUint, kFloat };
    // Two failures are told apart by level. At level 1 the leading number is used, so "12abc"
    // gives 12; at level 2 there is no number and the default 99 comes back. The prefixes matter
    // too: 0x1F reads as 31 and 010 as octal 8.
    const struct {
        Kind kind;
        const char16_t *key;
        uint32_t element;
        double expected;  // with the default 99
        int level;        // -1: nothing logged
        const char *line;
    } rows[] = {
        {kInt, u"hex", 0, 31, -1, ""},
        {kInt, u"oct", 0, 8, -1, ""},
        {kInt, u"neg", 0, -5, -1, ""},
        {kUint, u"blank", 0, 7, -1, ""},
        {kUint, u"mixed", 0, 12, 1, "The profile string [S]:mixed:'12abc' contains trailing non-whitespace characters."},
        {kUint, u"word", 0, 99, 2, "The profile string [S]:word:'abc' is not a valid unsigned integer."},
        {kInt, u"word", 0, 99, 2, "The profile string [S]:word:'abc' is not a valid integer."},
        {kFloat, u"f", 0, 1.5, -1, ""},
        {kFloat, u"word", 0, 99, 2, "The profile string [S]:word:'abc' is not a valid float."},
        {kFloat, u"fx", 0, 2.5, 1, "The profile string [S]:fx:'2.5x' contains trailing non-whitespace characters."},
        // Missing keys, elements and empty ones give the default silently.
        {kInt, u"none", 0, 99, -1, ""},
        {kInt, u"hex", 1, 99, -1, ""},
        {kUint, u"empty", 0, 99, -1, ""},
    };
    for (const auto &row : rows) {
        // A new reader for each row, so lines from earlier rows are not counted.
        LevelLog log;
        // A double holds any 32-bit integer exactly, and 1.5 and 2.5 have no rounding, so one
        // comparison serves all three getters.
        double got = 0;
        switch (row.kind) {
        case kInt: got = ProfileGetInt(p, u"s", row.key, 99, row.element); break;
        case kUint: got = ProfileGetUint(p, u"s", row.key, 99, row.element); break;
        case kFloat: got = ProfileGetFloat(p, u"s", row.key, 99.0f, row.element); break;
        }
        const std::string key = Narrow(row.key);
        EXPECT_EQ(got, row.expected) << key;
        const auto lines = log.Take();
        if (row.level < 0) {
            EXPECT_TRUE(lines.empty()) << key;
        } else {
            ASSERT_EQ(lines.size(), 1u) << key;
            EXPECT_EQ(lines[0].first, static_cast<uint32_t>(row.level)) << key;
            // The section and key are named as the caller asked for them.
            std::string line = row.line;
            line.replace(line.find("[S]"), 3, "[s]");
            EXPECT_EQ(lines[0].second, line) << key;
        }
    }
    HandleClose(HandleOf(p));
}

TEST_F(ProfileFiles, SavesInCreationOrderWithCrLfAndABlankLineAfterEachSection) {
    HProfile p = ProfileCreate();
    ProfileSetString(p, u"Zed", u"b", u"two", 0);
    // Above the largest signed 32-bit value, so writing it out as signed would show.
    ProfileSetUint(p, u"Alpha", u"n", 4000000000u, 0);
    ProfileSetString(p, u"zed", u"A", u"x;y", 2);  // elements 0 and 1 absent
    // Replaces "two" under the key first written as b. The key keeps its place ahead of A in the
    // saved file.
    ProfileSetString(p, u"ZED", u"B", u"one", 0);   // same key, first spelling kept
    ProfileSetString(p, u"Zed", u"empty", u"", 0);
    const std::u16string sectionless = u"\uFEFFtop=1\n";
    // The section without a name is created last and therefore saved last, under an explicit "[]"
    // header. Without that header its keys would read back as part of Alpha.
    ProfileParseText(p, sectionless.data(), static_cast<uint32_t>(sectionless.size()));
    ASSERT_EQ(ProfileSave(p, Path("out.ini").c_str()), 1u);
    // Absent elements are saved as nothing between commas, which keeps x;y at index 2. It needs no
    // quotes, because a semicolon starts a comment only after a blank.
    EXPECT_EQ(ReadNative(Native("out.ini")),
              Utf16Bytes(u"\uFEFF[Zed]\r\nb=one\r\nA=,,x;y\r\nempty=\r\n\r\n"
                         u"[Alpha]\r\nn=4000000000\r\n\r\n"
                         u"[]\r\ntop=1\r\n\r\n"));
    HandleClose(HandleOf(p));

    HProfile empty = ProfileCreate();
    // Saving does not create missing folders; it returns 0.
    EXPECT_EQ(ProfileSave(empty, Path("no/such/folder.ini").c_str()), 0u);
    ASSERT_EQ(ProfileSave(empty, Path("empty.ini").c_str()), 1u);
    // A profile without sections still gets the mark, so the file is two bytes long.
    EXPECT_EQ(ReadNative(Native("empty.ini")), Utf16Bytes(u"\uFEFF"));
    HandleClose(HandleOf(empty));
}

// What the reader would split, trim or take for a comment is saved in
// quotes; double quotes and carriage returns cannot be stored and are logged.
TEST_F(ProfileFiles, SavedElementsReadBackAsWritten) {
    // Mixes elements that need quotes, such as those with a comma, a line feed, an outer blank or
    // a blank before a semicolon, with others that only look special.
    const std::u16string elements[] = {
        u"a,b", u"line\nfeed", u" lead", u"trail ", u"\ttab", u"x ;y", u"x;y", u"plain", u";start",
        u"[not a section]", u"=", u"in ner", u"\u00FC\U0001F600", u"\n",
    };
    HProfile p = ProfileCreate();
    // All elements go into one key, so a wrongly quoted one would also shift or swallow its
    // neighbours.
    for (uint32_t i = 0; i < std::size(elements); ++i)
        ProfileSetString(p, u"S", u"k", elements[i].c_str(), i);
    ProfileSetString(p, u"S", u"lossy", u"say \"hi\"\r\n", 0);
    // Follows the lossy key to show that a value which cannot be stored whole does not spoil the
    // next line.
    ProfileSetString(p, u"S", u"after", u"intact", 0);
    LevelLog log;
    ASSERT_EQ(ProfileSave(p, Path("q.ini").c_str()), 1u);
    const auto lines = log.Take();
    // The lossy value holds two quotes and a carriage return, yet it is logged once.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].first, 2u);
    EXPECT_NE(lines[0].second.find("[S]:lossy"), std::string::npos) << lines[0].second;
    // Plain elements keep the plain written form.
    const std::string saved = ReadNative(Native("q.ini"));
    // The commas at both ends of the searched text prove that its first and last elements have no
    // quotes around them either.
    EXPECT_NE(saved.find(Utf16Bytes(u",x;y,plain,;start,[not a section],=,in ner,")), std::string::npos);

    HProfile back = ProfileCreate();
    ASSERT_EQ(ProfileLoad(back, Path("q.ini").c_str()), 1u);
    // Goes through the elements by index, because the dump below stops after eight.
    for (uint32_t i = 0; i < std::size(elements); ++i)
        EXPECT_EQ(std::u16string(ProfileGetString(back, u"S", u"k", u"?", i)), elements[i]) << i;
    EXPECT_EQ(std::u16string(ProfileGetString(back, u"S", u"lossy", u"?", 0)), u"say hi\n");
    EXPECT_EQ(std::u16string(ProfileGetString(back, u"S", u"after", u"?", 0)), u"intact");
    std::string want = Dump(p);
    // The 10 units of the lossy value become what can be stored: the quotes and the carriage
    // return go, the line feed stays.
    want.replace(want.find("say \"hi\"\r\n"), 10, "say hi\n");
    EXPECT_EQ(Dump(back), want);
    HandleClose(HandleOf(back));
    HandleClose(HandleOf(p));
}

// The profile handle is closed before the first step, so each name read afterwards depends on the
// enumerators holding the profile.
TEST(Profile, EnumeratorsKeepTheirProfileAlive) {
    HProfile p = ProfileCreate();
    const std::u16string text = u"\uFEFF[B]\nx=1\ny=2\n[A]\nz=3\n";
    ProfileParseText(p, text.data(), static_cast<uint32_t>(text.size()));
    HProfSectionEnum sections = ProfileSectionEnumCreate(p);
    HProfKeyEnum keys = ProfileKeyEnumCreate(p, u"b");
    // An unknown section gives a valid enumerator that ends at once. Asking for it does not add
    // the section, as the list of sections shows.
    HProfKeyEnum none = ProfileKeyEnumCreate(p, u"C");
    HandleClose(HandleOf(p));
    // B comes before A because sections are listed in order of creation, not by name.
    EXPECT_EQ(std::u16string(ProfileSectionEnumNext(sections)), u"B");
    EXPECT_EQ(std::u16string(ProfileSectionEnumNext(sections)), u"A");
    EXPECT_EQ(ProfileSectionEnumNext(sections), nullptr);
    EXPECT_EQ(std::u16string(ProfileKeyEnumNext(keys)), u"x");
    EXPECT_EQ(std::u16string(ProfileKeyEnumNext(keys)), u"y");
    EXPECT_EQ(ProfileKeyEnumNext(keys), nullptr);
    EXPECT_EQ(ProfileKeyEnumNext(none), nullptr);
    HandleClose(HandleOf(sections));
    HandleClose(HandleOf(keys));
    HandleClose(HandleOf(none));
}

// Null names, values and handles are programming errors and raise assertions, unlike absent
// sections or keys, which just give the default.
TEST(Profile, MisuseFailsItsAssertion) {
    HProfile p = ProfileCreate();
    HProfSectionEnum e = ProfileSectionEnumCreate(p);
    EXPECT_ASSERTS(ProfileGetString(p, nullptr, u"k", u"", 0));
    EXPECT_ASSERTS(ProfileGetInt(p, u"s", nullptr, 0, 0));
    EXPECT_ASSERTS(ProfileSetString(p, u"s", nullptr, u"x", 0));
    // A null value is refused, whereas an empty string is a legal value to set.
    EXPECT_ASSERTS(ProfileSetString(p, u"s", u"k", nullptr, 0));
    EXPECT_ASSERTS(ProfileKeyEnumCreate(p, nullptr));
    EXPECT_ASSERTS(ProfileGetString(nullptr, u"s", u"k", u"", 0));
    // Handles of the three kinds share key 0; the kind is still checked.
    EXPECT_ASSERTS(ProfileGetString(HandleAs<HProfile>(HandleOf(e)), u"s", u"k", u"", 0));
    // A section enumerator must not pass for a key enumerator, even though both are stepped in the
    // same way.
    EXPECT_ASSERTS(ProfileKeyEnumNext(HandleAs<HProfKeyEnum>(HandleOf(e))));
    HandleClose(HandleOf(e));
    HandleClose(HandleOf(p));
}
