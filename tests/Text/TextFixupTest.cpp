// Grammar fix-ups: segmentation, the tag table, the language-independent tags
// and the rules of the six languages, on finished strings and end to end
// through decode requests.
#include "TextTestSupport.h"

#include <set>

namespace {

// These numbers select the rules in TextFixupApply, the current language in TextSetLanguage and
// the file row in Row. They also show up in the log, where French is "language 2".
constexpr uint32_t kEnglish = 0;
constexpr uint32_t kKorean = 1;
constexpr uint32_t kFrench = 2;
constexpr uint32_t kGerman = 3;
constexpr uint32_t kItalian = 4;
constexpr uint32_t kSpanish = 5;
constexpr uint32_t kPolish = 9;

// A finished string of literal runs, one per part.
std::u16string Finished(std::initializer_list<std::u16string> runs) {
    // Finished({u"a"}) gives 0003 0061 0001. No TERM_FINAL is added, as the zero that c_str()
    // guarantees ends the string for the fix-ups.
    std::u16string words;
    for (const std::u16string &run : runs)
        words += char16_t(CONCAT_LITERAL) + run + char16_t(TERM_INTERMEDIATE);
    return words;
}

std::u16string Fix(uint32_t language, const std::u16string &finished, uint32_t gender = 0) {
    TextWords out;
    TextFixupApply(&out, finished.c_str(), language, gender);
    // The output has to carry its own zero, counted in out.count, since the return below reads it
    // as a plain terminated string.
    EXPECT_TRUE(out.count && out.data[out.count - 1] == 0);
    // The segments live in the shared context rather than in a local, so entries left behind would
    // still be there at the next call.
    EXPECT_EQ(TextGetContext()->fixupSegments.count, 0u) << "the segment array is emptied";
    return std::u16string(out.data);
}

struct Case {
    uint32_t language;
    const char16_t *input;
    const char16_t *expected;
    // 0 picks the base word and 1 the form in [f:"..."], unless a [he] or [she] in the string
    // overrides it.
    uint32_t gender = 0;
};

void CheckCases(std::initializer_list<Case> cases) {
    for (const Case &c : cases) {
        // A fresh capture for each case ties a logged tag to the case that caused it. Without the
        // log check, a tag missing from the table would show up only as odd text.
        LogCapture log;
        const std::u16string input = Finished({c.input});
        EXPECT_EQ(Fix(c.language, input, c.gender), c.expected)
            << "language " << c.language << ": " << std::string(input.begin(), input.end());
        EXPECT_EQ(log.Take().find("Invalid text fixup"), std::string::npos) << "every tag recognised";
    }
}

// Collects the texts in the order they arrive. Requests hold its address as their callback
// parameter, so it must outlive their delivery.
struct TextFixupDelivery {
    std::vector<std::u16string> texts;
};

void TextFixupDeliver(void *param, const char16_t *text) {
    // Copies the text, so the later comparisons do not depend on how long the delivered pointer
    // stays valid.
    static_cast<TextFixupDelivery *>(param)->texts.emplace_back(text);
}

void TextFixupIgnoreFetch(uint32_t) {}

}  // namespace

TEST_F(TextTest, TagsThatEveryLanguageShares) {
    // State set by one tag lasts until another changes it: in "1[sing] item[s], 5[plur] item[s]"
    // the first [s] writes nothing and the second an "s". [she] and [he] outrank the gender
    // argument, as the rows with "Held" show. A quoted form replaces the whole word before it, so
    // "child" becomes "children" rather than growing an ending. A lone backslash at the end is
    // dropped.
    CheckCases({
        {kEnglish, u"plain text, no tags", u"plain text, no tags"},
        {kEnglish, u"a\\[b \\\\ c\\", u"a[b \\ c"},
        {kGerman, u"1[sep]000", u"1.000"},
        {kPolish, u"1[sep]000", u"1,000"},
        {kEnglish, u"[nosep]1[sep]000", u"1000"},
        {kEnglish, u"[nosep]1 2[sep]000", u"1 2,000"},  // another stretch
        {kEnglish, u"[nosep][b]1[sep]000", u"1,000"},
        {kEnglish, u"[lbracket]x[RBRACKET][null][b]", u"[x]"},
        {kEnglish, u"<c=#ffd>[the] door</c>", u"<c=#ffd>the door</c>"},
        {kEnglish, u"1[sing] item[s], 5[plur] item[s], 0[plur] item[s]", u"1 item, 5 items, 0 items"},
        // After a word [n] is the German word form, elsewhere the neuter marker.
        {kGerman, u"[der] [n]Kind, [b][p]Knabe[n]", u"das Kind, Knaben"},
        // English-only tags are found for other languages too.
        {kPolish, u"[an] apple[s]", u"an apple"},
        {kEnglish, u"Held[f:\"Heldin\"]", u"Held"},
        {kEnglish, u"Held[f:\"Heldin\"]", u"Heldin", 1},
        {kEnglish, u"[she]Held[f:\"Held\\\"in\"]", u"Held\"in"},
        {kEnglish, u"[he]Held[F:\"Heldin\"]", u"Held", 1},
        {kEnglish, u"[p]child[\"children\"], [b]child[pl:\"children\"]", u"children, child"},
        {kEnglish, u"2[plur] mouse[pl:\"mice\"]", u"2 mice"},
    });
}

TEST_F(TextTest, UnrecognisedTagsAreWrittenAsTheyCameAndLogged) {
    LogCapture log;
    EXPECT_EQ(Fix(kFrench, Finished({u"a [xyz] b [the"})), u"a [xyz] b [the");
    const std::string lines = log.Take();
    // The hash is computed here rather than written out, so the expected line follows a change of
    // the hash function.
    const std::string xyz = "Invalid text fixup [xyz] hash " + std::to_string(StrHashNoCaseW(u"xyz")) +
                            " language 2 position 1\n";
    EXPECT_NE(lines.find(xyz), std::string::npos) << lines;
    // The log shows the unfinished input, run markers 3 and 1 included. The literal is split after
    // \x03 because "a" is a hex digit and would join the escape.
    EXPECT_NE(lines.find("in text string \"\x03" "a [xyz] b [the\x01\"\n"), std::string::npos) << lines;
    // The open tag at the end, the second unrecognised one.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 4) << lines;
}

TEST_F(TextTest, RunsAndTheirMarkersJoinSeamlessly) {
    // The words 1 and 3 between runs are never written, and a space after a
    // suppressing tag is skipped across them.
    EXPECT_EQ(Fix(kEnglish, Finished({u"Fill [the]", u" [u]", u"water"})), u"Fill water");
    // The backslash ends the first run and the bracket it escapes opens the second, so the escape
    // has to survive the markers between them.
    EXPECT_EQ(Fix(kEnglish, Finished({u"a\\", u"[b"})), u"a[b");
    // Characters below 10 are left for the finished text's check.
    EXPECT_EQ(Fix(kEnglish, Finished({u"a\u0005b"})), u"a\u0005b");
}

TEST_F(TextTest, TheTagTableIsSortedAndItsNamesHashApart) {
    const TextFixupTag *tags = TextFixupTags();
    std::set<std::u16string> names;
    for (uint32_t n = 0; n < kTextFixupTagCount; ++n) {
        names.insert(tags[n].name);
        EXPECT_EQ(tags[n].hash, StrHashNoCaseW(tags[n].name));
        // Equal neighbours are allowed, since a name can have an entry in several languages.
        if (n) {
            EXPECT_LE(tags[n - 1].hash, tags[n].hash);
        }
        // Compares all pairs, not just neighbours, so a collision is found even if the order is
        // broken. Equal hashes are fine for the same name; two different names sharing one could
        // not be told apart by hash.
        for (uint32_t m = 0; m < n; ++m) {
            if (tags[m].hash == tags[n].hash) {
                EXPECT_EQ(std::u16string(tags[m].name), std::u16string(tags[n].name)) << "hashes collide";
            }
        }
    }
    // 59 entries for 52 names: s in four languages, un in three, e in two, n
    // as a German word form and as the marker.
    EXPECT_EQ(names.size(), 52u);
    // One entry each, so a gender override means the same in every language.
    for (const char16_t *marker : {u"he", u"she"}) {
        EXPECT_EQ(std::count_if(tags, tags + kTextFixupTagCount,
                                [&](const TextFixupTag &t) { return t.hash == StrHashNoCaseW(marker); }),
                  1);
    }
}

TEST_F(TextTest, EnglishFrenchAndGermanRules) {
    // An article depends on what follows it. "[an]" with no word behind it gives "a(n)", and
    // French without a gender marker gives "le(la)", while [u] removes the article and its space.
    // Before a [proper] name the French and German indefinite articles turn definite. A plural
    // number counts for the article in "[le] 3[plur] ans" but not in "[le] [m]chat de 3[plur]
    // ans", where the marked noun comes first.
    CheckCases({
        {kEnglish, u"[an] 8 ball, [an] apple, [an] Orange, [an] pear, [an] [u]ore", u"an 8 ball, an apple, an Orange, a pear, ore"},
        {kEnglish, u"gone: [an]", u"gone: a(n)"},
        {kEnglish, u"[the] [u]water, [the] [proper]Ann, [the] door", u"water, Ann, the door"},
        {kFrench, u"[le] arbre, [le] [f]porte, [le] [m]mur, [le] mot, [le] [p]mots", u"l'arbre, la porte, le mur, le(la) mot, les mots"},
        {kFrench, u"[un] [f][p]pomme[s], [un] [f]porte, [un] [m]mur, [un] mot", u"des pommes, une porte, un mur, un(e) mot"},
        {kFrench, u"[un] [proper]Yves, [un] [u]eau, [le] [u]eau", u"l'Yves, eau, eau"},
        {kFrench, u"[p]tal[al], [p]jeu[x], [b]tal[al]", u"taax, jeux, tal"},
        {kFrench, u"[le] 3[plur] ans, [le] [m]chat de 3[plur] ans", u"les 3 ans, le chat de 3 ans"},
        {kGerman, u"[einen] [proper][m]Rhein, [einen] [proper][f]Donau, [einen] [proper]Meer", u"den Rhein, die Donau, das Meer"},
        {kGerman, u"[ein] [pm]Hunde, [einen] [m]Hund, [einem] [f]Frau, [eines] [n]Kindes", u"Hunde, einen Hund, einer Frau, eines Kindes"},
        {kGerman, u"[der] [f]Frau, [dem] [p]Kindern, [des] [p]Hunde, [den] [p]Hunden", u"die Frau, den Kindern, der Hunde, die Hunden"},
        {kGerman, u"[der] [u]Wasser, [ein] [u]Wasser, [p]Tag[e], [p]Kind[er], [p]Frau[en], [p]Auto[s]", u"Wasser, Wasser, Tage, Kinder, Frauen, Autos"},
    });
}

TEST_F(TextTest, ItalianSpanishAndKoreanRules) {
    // Italian picks by the next letters: "lo" before st, gn, ps, x or i plus vowel, and "l'"
    // before other vowels. Its plural endings replace the last letter, so "libro[i]" gives
    // "libri", and [_] just removes it. Korean looks back instead: 책 ends in a consonant and takes
    // 이, 나무 ends in a vowel and takes 가. Where the sound is unknown, as after "sword" or at the
    // start, both forms are written: 이(가).
    CheckCases({
        {kItalian, u"[il] studente, [il] ieri, [il] amico, [il] [f]casa, [il] [f]ora", u"lo studente, lo ieri, l'amico, la casa, l'ora"},
        {kItalian, u"[il] [pm]libri, [il] [pm]amici, [il] [pf]case, [il] gnomo, [il] psicologo, [il] xilofono", u"i libri, gli amici, le case, lo gnomo, lo psicologo, lo xilofono"},
        {kItalian, u"[un] [f]amica, [un] [m]gnomo, [un] [pf]case, [un] [pm]zii, [un] [pm]cani, [un] [f]zia", u"un'amica, uno gnomo, delle case, degli zii, dei cani, una zia"},
        {kItalian, u"[un] [proper]Stefano, [un] [u]acqua, fine [il]", u"lo Stefano, acqua, fine "},
        {kItalian, u"[p]libro[i], [p]amico[hi], [p]uova[_], [p]casa[e], [p]uovo[a], [b]libro[i]", u"libri, amichi, uov, case, uova, libro"},
        {kItalian, u"[il] [m]libro e 2[plur]", u"il libro e 2"},
        {kSpanish, u"[el] [pf]casas, [el] [pm]libros, [el] [f]casa, [el] libro, [el] [u]agua", u"las casas, los libros, la casa, el libro, agua"},
        {kSpanish, u"[un] [m]libro, [un] [pm]libros, [un] [pf]casas, [un] [f]casa, [un] [proper]Juan", u"un libro, unos libros, unas casas, una casa, el Juan"},
        {kSpanish, u"[p]flor[es], [p]casa[s], [b]flor[es]", u"flores, casas, flor"},
        {kKorean, u"책[이가] 나무[이가] 3[이가] sword[이가]", u"책이 나무가 3이 sword이(가)"},
        {kKorean, u"[이가] 책[은는] 나무[은는] 2[을를] 7[을를] 책[과와] 나무[과와] 책[으로로] 나무[으로로] x[으로로]",
         u"이(가) 책은 나무는 2를 7을 책과 나무와 책으로 나무로 x(으)로"},
    });
}

TEST_F(TextTest, KoreanClassesAgreeWithUnicodeDecomposition) {
    // Committed from python's NFD: three jamo exactly for a final consonant.
    const auto lines = FixtureLines("hangul_classes.txt");
    std::string classes;
    for (const std::string &line : lines)
        classes += line;
    // 11172 is the number of precomposed syllables, U+AC00 to U+D7A3, with one digit for each. The
    // size must match, as the loop uses the position in the fixture as the offset from U+AC00.
    ASSERT_EQ(classes.size(), 11172u);
    for (uint32_t n = 0; n < classes.size(); ++n)
        ASSERT_EQ(TextFixupKoreanClass(char16_t(0xAC00 + n)), uint32_t(classes[n] - '0')) << n;
    // Class 0 stands for a final consonant, 1 for a final vowel and 3 for neither. Digits go by
    // their Korean reading: 2, 4, 5 and 9 end in a vowel. 0xABFF and 0xD7A4 are the direct
    // neighbours of the syllable block, and 0x3131 is a single letter, not a syllable.
    const std::pair<char16_t, uint32_t> others[] = {
        {u'0', 0}, {u'1', 0}, {u'2', 1}, {u'3', 0}, {u'4', 1}, {u'5', 1}, {u'6', 0}, {u'7', 0}, {u'8', 0},
        {u'9', 1}, {u'a', 3}, {0xABFF, 3}, {0xD7A4, 3}, {0x3131, 3}, {0, 3},
    };
    for (const auto &[c, cls] : others)
        EXPECT_EQ(TextFixupKoreanClass(c), cls) << uint32_t(c);
}

TEST_F(TextTest, NumbersAreSeparatedWherePythonPutsCommas) {
    for (const std::string &line : FixtureLines("separators.txt")) {
        const size_t space = line.find(' ');
        const uint32_t value = uint32_t(std::stoul(line.substr(0, space)));
        TextWords coded;
        TextEncodeValue(&coded, value);
        // The formatter reads a coded value, so the number is encoded first and closed with
        // TERM_FINAL.
        ArrayPush(&coded, char16_t(TERM_FINAL));
        TextWords formatted;
        TextFormatNumber(coded.data, coded.data + coded.count, &formatted);
        std::u16string text(formatted.data, formatted.count);
        // The formatter appends the number's grammar as a tag. Zero counts as plural, so 1 alone
        // gets [sing].
        const std::u16string tail = value == 1 ? u"[sing]" : u"[plur]";
        ASSERT_TRUE(text.ends_with(tail)) << line;
        text.resize(text.size() - tail.size());
        // Turns 1[sep]234 into 1,234; the 5 is the length of "[sep]". This checks the formatter by
        // itself, before the fix-ups take part.
        for (size_t at; (at = text.find(u"[sep]")) != std::u16string::npos;)
            text.replace(at, 5, u",");
        EXPECT_EQ(text, U16(line.substr(space + 1)));
        // And through the fix-ups.
        std::u16string fixed = Fix(kEnglish, Finished({std::u16string(formatted.data, formatted.count)}));
        EXPECT_EQ(fixed, U16(line.substr(space + 1)));
    }
}

namespace {

class TextDisplayTest : public TextTest {
protected:
    void SetUp() override {
        // The override hides the base class's set-up, so it has to be called here. The callback
        // that does nothing is installed after it.
        TextTest::SetUp();
        TextSetFetchCallback(TextFixupIgnoreFetch, 1024);
    }
    // Files of one row from the fixture blocks (the names stay in place: the
    // cache keeps them by reference).
    void Row(uint32_t row, std::initializer_list<const char *> fixtures, bool readable = true) {
        // The row is the slice of m_rowNames from here to m_used after the loop. A second call
        // continues behind it, so the names of earlier rows are never overwritten.
        const uint32_t first = m_used;
        for (const char *fixture : fixtures)
            AddFile(FixtureBytes(fixture), readable);
        TextSetLanguageFiles(row, m_used - first, m_rowNames + first);
    }
    FileName AddFile(const std::string &bytes, bool readable = true) {
        // The arrays hold eight files for the whole test, all rows together.
        EXPECT_LT(m_used, 8u);
        FileIdToName(8000 + m_used, m_names[m_used]);
        m_files.Add(m_names[m_used], bytes, readable);
        m_rowNames[m_used] = m_names[m_used];
        // Returns the stored name and only then advances m_used, so the caller can use the name
        // with SetReadable and Opens.
        return m_rowNames[m_used++];
    }
    FakeFiles m_files;
    char16_t m_names[8][3];
    FileName m_rowNames[8];
    uint32_t m_used = 0;
};

}  // namespace

TEST_F(TextDisplayTest, NestedStringsLoadInOneWavePerLevelAndArriveFixedUp) {
    // The files start unreadable, so the test decides when each wave may finish.
    Row(0, {"display_en_file0.bin", "display_en_file1.bin", "display_en_file2.bin"}, false);
    // Three levels: id 5 holds id 1030, which holds id 2050.
    const TextString sword = TextEncodeIdParams(5, {{10, TextEncodeIdParams(1030, {{10, TextEncodeId(2050)}})}});
    TextFixupDelivery got;
    TextDecodeRequest(sword, TextFixupDeliver, &got);
    // Each wave asks only for the ids that the one before made ready.
    const std::vector<FileName> files = {m_rowNames[0], m_rowNames[1], m_rowNames[2]};
    // Rows are waves and columns are files. The innermost id comes first, so file 2 is opened in
    // wave 0, file 1 in wave 1 and file 0 last. The counts never pass 1: no file is opened twice.
    const uint32_t expectedOpens[3][3] = {{0, 0, 1}, {0, 1, 1}, {1, 1, 1}};
    for (uint32_t wave = 0; wave < 3; ++wave) {
        // A file queued during one pump is opened by the next.
        TextPump(1000);
        TextPump(1000);
        for (uint32_t f = 0; f < 3; ++f)
            EXPECT_EQ(m_files.Opens(files[f]), expectedOpens[wave][f]) << "wave " << wave << " file " << f;
        EXPECT_TRUE(got.texts.empty());
        // Releases the file this wave is waiting for, 2 - wave, after checking that nothing was
        // delivered without it.
        m_files.SetReadable(files[2 - wave], true);
    }
    TextPump(1000);
    EXPECT_EQ(got.texts, (std::vector<std::u16string>{u"You find an old sword."}));
    // Cached: all three waves run inside the request.
    TextDecodeRequest(sword, TextFixupDeliver, &got);
    // No pump runs between the request and this check, so the text must have arrived during the
    // call.
    EXPECT_EQ(got.texts.size(), 2u);
    EXPECT_EQ(got.texts.back(), u"You find an old sword.");
}

TEST_F(TextDisplayTest, GermanAndKoreanRequestsArriveFixedUp) {
    Row(kGerman, {"display_de_file0.bin"});
    Row(kKorean, {"display_ko_file0.bin"});
    TextFixupDelivery got;
    // The language is set before the requests and changed to Korean without a pump in between. The
    // German texts expected below show that a request keeps the language it was made in.
    TextSetLanguage(kGerman);
    TextDecodeRequest(TextEncodeIdParams(5, {{10, TextEncodeId(6)}}), TextFixupDeliver, &got);
    TextDecodeRequest(TextEncodeIdParams(5, {{10, TextEncodeIdParams(7, {{1, 1}})}}), TextFixupDeliver, &got);
    // 1234 exercises the number path end to end: the separator becomes a German dot, the plural
    // picks "Schwerter" and the article disappears. The request before it, with 1, keeps "ein" and
    // the singular.
    TextDecodeRequest(TextEncodeIdParams(5, {{10, TextEncodeIdParams(7, {{1, 1234}})}}), TextFixupDeliver, &got);
    TextSetLanguage(kKorean);
    TextDecodeRequest(TextEncodeIdParams(5, {{7, u"\uCC45"}, {8, u"\uBB38"}, {1, 50}}), TextFixupDeliver, &got);
    TextDecodeRequest(TextEncodeIdParams(5, {{7, u"\uB098\uBB34"}, {8, u"Vd"}, {1, 1}}), TextFixupDeliver, &got);
    TextPump(32);
    EXPECT_EQ(got.texts, (std::vector<std::u16string>{
                             u"Du findest einen Schild.",
                             u"Du findest ein 1 Schwert.",
                             u"Du findest 1.234 Schwerter.",
                             u"\uCC45\uC774 \uBB38\uC744 50% \uC5F4\uC5C8\uB2E4.",
                             u"\uB098\uBB34\uAC00 Vd\uC744(\uB97C) 1% \uC5F4\uC5C8\uB2E4.",
                         }));
}

TEST_F(TextDisplayTest, AnIdUsedTwiceIsAskedForTwiceAndFilledByTheFirstDelivery) {
    Row(kEnglish, {"display_en_file0.bin", "display_en_file1.bin", "display_en_file2.bin"}, false);
    TextFixupDelivery got;
    TextRequest *request = TextDecodeRequest(
        TextEncodeIdParams(1030, {{10, TextEncodeId(2050)}, {11, TextEncodeId(2050)}}), TextFixupDeliver, &got);
    // Read before the first pump, while the unreadable files still keep the request waiting.
    EXPECT_EQ(request->pending, 2u) << "one load per occurrence";
    m_files.SetReadable(m_rowNames[2], true);
    m_files.SetReadable(m_rowNames[1], true);
    for (int n = 0; n < 3; ++n)
        TextPump(1000);
    EXPECT_EQ(got.texts, (std::vector<std::u16string>{u"old sword"}));
}

TEST_F(TextDisplayTest, ACorruptTemplateGivesTheEmptyTextNeverAnAbort) {
    // A template with U+0005 (as a wrongly keyed record can hold) inside a
    // nested string and at the top.
    std::string block = FixtureBytes("display_en_file0.bin");
    // The new record is 12 bytes, matching its first byte: 6 of header and 3 UTF-16 characters.
    // The brace form keeps the zero bytes, which a plain string literal would end at.
    std::string record = std::string{12, 0, 0, 0, 16, 0} + std::string{'a', 0, 5, 0, 'b', 0};
    block.replace(0, 6, record);  // id 0 held the empty record
    AddFile(block);
    TextSetLanguageFiles(kEnglish, 1, &m_rowNames[m_used - 1]);
    LogCapture log;
    TextFixupDelivery got;
    TextDecodeRequest(TextEncodeId(0), TextFixupDeliver, &got);
    TextDecodeRequest(TextEncodeIdParams(5, {{10, TextEncodeId(0)}}), TextFixupDeliver, &got);
    TextPump(32);
    // Both callbacks must still run, with an empty text, so a caller waiting for its text is not
    // left hanging. In the nested case the whole outer text is dropped, not just the broken part.
    EXPECT_EQ(got.texts, (std::vector<std::u16string>{u"", u""}));
    const std::string lines = log.Take();
    // The character stored as 0005 appears as 001f in the logged text.
    EXPECT_NE(lines.find("Invalid string:\n0061 001f 0062 \n"), std::string::npos) << lines;
}

namespace {

// Keeps the last text in place, so delivering allocates nothing.
struct LastText {
    uint32_t count = 0;
    char16_t text[64] = {};
};

void KeepLast(void *param, const char16_t *text) {
    auto *last = static_cast<LastText *>(param);
    ++last->count;
    // The limit of 64 is the size of LastText::text and has to change with it.
    StrCopyW(last->text, text, 64);
}

}  // namespace

TEST_F(TextDisplayTest, CachedRequestsAllocateNothingOnceWarm) {
#ifndef VD_TEXT_COUNT_ALLOCS
    GTEST_SKIP() << "needs the sanitizer's allocation hooks";
#else
    Row(kEnglish, {"display_en_file0.bin", "display_en_file1.bin", "display_en_file2.bin"});
    Row(kGerman, {"display_de_file0.bin"});
    LastText last;
    // Two languages with nested strings, a number and literal text, so the warm path covers more
    // than a plain lookup.
    auto tick = [&] {
        TextSetLanguage(kEnglish);
        TextDecodeRequest(TextEncodeIdParams(5, {{10, TextEncodeIdParams(1030, {{10, TextEncodeId(2050)}})}}),
                          KeepLast, &last);
        TextSetLanguage(kGerman);
        TextDecodeRequest(TextEncodeIdParams(5, {{10, TextEncodeIdParams(7, {{1, 1234}})}}), KeepLast, &last);
        TextPump(16);
        TextBufferReleaseAll();
    };
    for (int n = 0; n < 4; ++n)
        tick();
    // Four rounds of two requests. All eight texts must have arrived before counting starts, or
    // leftover loading could allocate inside the measured part.
    ASSERT_EQ(last.count, 8u);
    uint64_t allocs = 0;
    {
        // The counter lives just around the loop, and its result is copied out first, so
        // allocations made by the checks below are not counted.
        AllocCounter counter;
        for (int n = 0; n < 200; ++n)
            tick();
        allocs = counter.Count();
    }
    // 8 from the warm-up plus 200 * 2. Without this check, requests that delivered nothing would
    // pass as free of allocations.
    EXPECT_EQ(last.count, 408u);
    EXPECT_EQ(std::u16string(last.text), u"Du findest 1.234 Schwerter.");
    EXPECT_EQ(allocs, 0u);
#endif
}
