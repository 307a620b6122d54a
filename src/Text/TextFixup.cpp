// Grammar fix-ups: the finished text of a request is cut into segments (tags
// in brackets, markup in angle brackets, words and everything else), each tag
// is recognised through the built-in tag table by language and by whether it
// follows a word, and the display text is written with every tag resolved by
// the rule of its language.
#include <algorithm>
#include <iterator>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Hash.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Text/textint.h"

namespace {

// Segment gives each run of characters one of these kinds. Digits count as word characters, so a
// number is a kSegWord too.
enum : uint32_t { kSegTag = 0, kSegMarkup = 1, kSegWord = 2, kSegOther = 3 };

// Articles and boundaries end the marker searches, and the article searches may start only from
// kKindArticle. Markers write nothing themselves; they are read by the rules of other tags.
enum : uint8_t {
    kKindBoundary = 0,
    kKindSymbol = 1,
    kKindGenderChoice = 2,
    kKindWordForm = 3,
    kKindMarker = 4,
    kKindArticle = 5,
    kKindParticle = 6,
};

// The order matters: ApplyTag tests French to Spanish as one range when it picks the digit
// separator. kLangAny appears in tag entries and matches whatever language is asked for.
enum : uint8_t {
    kLangEnglish = 0,
    kLangKorean = 1,
    kLangFrench = 2,
    kLangGerman = 3,
    kLangItalian = 4,
    kLangSpanish = 5,
    kLangAny = 18,
};

// LookUpTags asks for one of the first two; kPosAnywhere in an entry matches both. Position tells
// apart equal names: in German, n after a word is a plural ending, while elsewhere it marks a
// neuter noun.
enum : uint8_t { kPosAfterWord = 0, kPosNotAfterWord = 1, kPosAnywhere = 2 };

// The readable form of a tag entry; BuildTagTable adds the hash that lookups use.
struct TagDef {
    const char16_t *name;  // quoted forms end with their opening quotation mark
    uint8_t tag;
    uint8_t kind;
    uint8_t language;
    uint8_t position;
};

// One entry per language of each tag.
constexpr TagDef kTagDefs[] = {
    {u"b", kTagBoundary, kKindBoundary, kLangAny, kPosAnywhere},
    {u"lbracket", kTagLbracket, kKindSymbol, kLangAny, kPosAnywhere},
    {u"null", kTagNull, kKindSymbol, kLangAny, kPosAnywhere},
    {u"rbracket", kTagRbracket, kKindSymbol, kLangAny, kPosAnywhere},
    {u"sep", kTagSep, kKindSymbol, kLangAny, kPosAnywhere},
    {u"f:\"", kTagGenderChoice, kKindGenderChoice, kLangAny, kPosAfterWord},
    {u"al", kTagAl, kKindWordForm, kLangFrench, kPosAfterWord},
    {u"x", kTagX, kKindWordForm, kLangFrench, kPosAfterWord},
    {u"en", kTagEn, kKindWordForm, kLangGerman, kPosAfterWord},
    {u"er", kTagEr, kKindWordForm, kLangGerman, kPosAfterWord},
    {u"n", kTagN, kKindWordForm, kLangGerman, kPosAfterWord},
    {u"_", kTagUnderscore, kKindWordForm, kLangItalian, kPosAfterWord},
    {u"a", kTagA, kKindWordForm, kLangItalian, kPosAfterWord},
    {u"hi", kTagHi, kKindWordForm, kLangItalian, kPosAfterWord},
    {u"i", kTagI, kKindWordForm, kLangItalian, kPosAfterWord},
    {u"e", kTagE, kKindWordForm, kLangItalian, kPosAfterWord},
    {u"e", kTagE, kKindWordForm, kLangGerman, kPosAfterWord},
    {u"es", kTagEs, kKindWordForm, kLangSpanish, kPosAfterWord},
    {u"s", kTagS, kKindWordForm, kLangSpanish, kPosAfterWord},
    {u"s", kTagS, kKindWordForm, kLangEnglish, kPosAfterWord},
    {u"s", kTagS, kKindWordForm, kLangFrench, kPosAfterWord},
    {u"s", kTagS, kKindWordForm, kLangGerman, kPosAfterWord},
    {u"\"", kTagPluralForm, kKindWordForm, kLangAny, kPosAfterWord},
    {u"pl:\"", kTagPluralForm, kKindWordForm, kLangAny, kPosAfterWord},
    // The gender of the person a text is about, for the gender choice.
    {u"she", kTagFemale, kKindMarker, kLangAny, kPosNotAfterWord},
    {u"he", kTagMale, kKindMarker, kLangAny, kPosNotAfterWord},
    {u"f", kTagF, kKindMarker, kLangAny, kPosNotAfterWord},
    {u"m", kTagM, kKindMarker, kLangAny, kPosNotAfterWord},
    {u"n", kTagNeuter, kKindMarker, kLangAny, kPosNotAfterWord},
    {u"nosep", kTagNosep, kKindMarker, kLangAny, kPosNotAfterWord},
    {u"p", kTagP, kKindMarker, kLangAny, kPosNotAfterWord},
    {u"pf", kTagPf, kKindMarker, kLangAny, kPosNotAfterWord},
    {u"plur", kTagPlur, kKindMarker, kLangAny, kPosAnywhere},
    {u"pm", kTagPm, kKindMarker, kLangAny, kPosNotAfterWord},
    {u"pn", kTagPn, kKindMarker, kLangAny, kPosNotAfterWord},
    {u"proper", kTagProper, kKindMarker, kLangAny, kPosNotAfterWord},
    {u"sing", kTagSing, kKindMarker, kLangAny, kPosAnywhere},
    {u"u", kTagU, kKindMarker, kLangAny, kPosNotAfterWord},
    {u"an", kTagAn, kKindArticle, kLangEnglish, kPosAnywhere},
    {u"the", kTagThe, kKindArticle, kLangEnglish, kPosAnywhere},
    {u"le", kTagLe, kKindArticle, kLangFrench, kPosAnywhere},
    {u"dem", kTagDem, kKindArticle, kLangGerman, kPosAnywhere},
    {u"den", kTagDen, kKindArticle, kLangGerman, kPosAnywhere},
    {u"der", kTagDer, kKindArticle, kLangGerman, kPosAnywhere},
    {u"des", kTagDes, kKindArticle, kLangGerman, kPosAnywhere},
    {u"ein", kTagEin, kKindArticle, kLangGerman, kPosAnywhere},
    {u"einem", kTagEinem, kKindArticle, kLangGerman, kPosAnywhere},
    {u"einen", kTagEinen, kKindArticle, kLangGerman, kPosAnywhere},
    {u"eines", kTagEines, kKindArticle, kLangGerman, kPosAnywhere},
    {u"il", kTagIl, kKindArticle, kLangItalian, kPosAnywhere},
    {u"el", kTagEl, kKindArticle, kLangSpanish, kPosAnywhere},
    {u"un", kTagUn, kKindArticle, kLangSpanish, kPosAnywhere},
    {u"un", kTagUn, kKindArticle, kLangFrench, kPosAnywhere},
    {u"un", kTagUn, kKindArticle, kLangItalian, kPosAnywhere},
    {u"\uacfc\uc640", kTagKoGwaWa, kKindParticle, kLangKorean, kPosAnywhere},
    {u"\uc73c\ub85c\ub85c", kTagKoEuroRo, kKindParticle, kLangKorean, kPosAnywhere},
    {u"\uc740\ub294", kTagKoEunNeun, kKindParticle, kLangKorean, kPosAnywhere},
    {u"\uc744\ub97c", kTagKoEulReul, kKindParticle, kLangKorean, kPosAnywhere},
    {u"\uc774\uac00", kTagKoIGa, kKindParticle, kLangKorean, kPosAnywhere},
};
// BuildTagTable reads exactly kTextFixupTagCount rows, so a tag added above needs the constant
// raised with it.
static_assert(std::size(kTagDefs) == kTextFixupTagCount);

struct TagTable {
    TextFixupTag entries[kTextFixupTagCount];
};

TagTable BuildTagTable() {
    TagTable table{};
    for (uint32_t n = 0; n < kTextFixupTagCount; ++n) {
        const TagDef &def = kTagDefs[n];
        // The hash ignores case, so [The] and [the] find the same entry.
        table.entries[n] = {StrHashNoCaseW(def.name), def.name, def.tag, def.kind, def.language, def.position};
    }
    // Stable, so entries of one hash keep the order above.
    std::stable_sort(std::begin(table.entries), std::end(table.entries),
                     [](const TextFixupTag &a, const TextFixupTag &b) { return a.hash < b.hash; });
    return table;
}

// Returns the first entry that fits hash, language and position, or null. The table must be sorted
// by hash, as BuildTagTable leaves it.
const TextFixupTag *FindTag(uint32_t hash, uint32_t language, uint32_t position) {
    const TextFixupTag *tags = TextFixupTags();
    const TextFixupTag *end = tags + kTextFixupTagCount;
    const TextFixupTag *at =
        std::lower_bound(tags, end, hash, [](const TextFixupTag &e, uint32_t h) { return e.hash < h; });
    // One name can have several entries, such as s for Spanish, English, French and German, so the
    // whole run of equal hashes is tried.
    for (; at < end && at->hash == hash; ++at) {
        if ((at->language == language || at->language == kLangAny) &&
            (at->position == position || at->position == kPosAnywhere))
            return at;
    }
    return nullptr;
}

// Digits, ASCII letters and everything from 192 up are word characters. Apostrophe and hyphen lie
// below '0', so they split words. Segment and RemoveWord must share this test to agree on where a
// word begins.
bool IsSeparator(char16_t c) {
    return c < u'0' || (c >= 58 && c <= 64) || (c >= 91 && c <= 96) || (c >= 123 && c <= 191);
}

bool IsMarkerWord(char16_t c) {
    return c == TERM_INTERMEDIATE || c == CONCAT_LITERAL;
}

void Write(TextWords *out, const char16_t *text) {
    for (; *text; ++text)
        ArrayPush(out, *text);
}

// Removes the word just written.
void RemoveWord(TextWords *out) {
    // Works on the output, not the source, and keeps the separator: after "the actor" it leaves
    // "the " for the replacement. Output that already ends in a separator is left alone.
    while (out->count && !IsSeparator(out->data[out->count - 1]))
        --out->count;
}

// ---------------------------------------------------------------------------
// The pass over one text.
// ---------------------------------------------------------------------------
class CFixup {
public:
    // Borrows the text, the segments and the output array, which must all outlive Run. LookUpTags
    // must have run before, since each kSegTag segment needs its tag set.
    CFixup(const char16_t *text, const TextFixupSegment *segments, uint32_t count, uint32_t language,
           uint32_t gender, TextWords *out)
        : m_run{text, segments, count}, m_language(language), m_gender(gender), m_out(out) {}

    void Run();

private:
    // Valid only for a kSegTag segment; others have a null tag.
    const TextFixupTag &Tag(uint32_t n) const { return *m_run.segments[n].tag; }
    void WritePlain(const TextFixupSegment &segment, bool skipSpace);
    void WriteQuoted(const TextFixupSegment &segment);
    void ApplyTag(uint32_t n);
    bool NosepBefore(uint32_t n) const;
    uint32_t GenderChoiceFlag() const;
    // Used when an article is left out or ends in an apostrophe, so that no stray space stays
    // behind it. It reaches only the segment directly after the tag.
    void Suppress(uint32_t n) { m_skipSpaceAt = n + 1; }
    void Text(const char16_t *text) { Write(m_out, text); }
    void English(uint32_t n);
    void Korean(uint32_t n);
    void French(uint32_t n, uint8_t tag);
    void German(uint32_t n, uint8_t tag);
    void Italian(uint32_t n, uint8_t tag);
    void Spanish(uint32_t n, uint8_t tag);

    TextFixupRun m_run;
    uint32_t m_language;
    // 1 selects the quoted form of a gender choice, unless a marker in the text decides first.
    uint32_t m_gender;
    TextWords *m_out;
    uint32_t m_escape = 0;             // a backslash was dropped: write the next character
    uint32_t m_skipSpaceAt = ~0u;      // segment whose leading space is not written
};

void CFixup::Run() {
    for (uint32_t n = 0; n < m_run.count; ++n) {
        const TextFixupSegment &segment = m_run.segments[n];
        // Segments are handled strictly in order, because endings and quoted forms change what
        // earlier segments have just written.
        if (segment.kind == kSegTag)
            ApplyTag(n);
        else
            WritePlain(segment, n == m_skipSpaceAt && segment.kind == kSegOther);
    }
}

void CFixup::WritePlain(const TextFixupSegment &segment, bool skipSpace) {
    for (uint32_t at = segment.first; at < segment.end; ++at) {
        const char16_t c = m_run.text[at];
        // Marker words leave skipSpace untouched, so a space right behind one is still recognised
        // as the leading space.
        if (IsMarkerWord(c))
            continue;
        // Only the first real character is tested, so at most one space is dropped.
        if (skipSpace) {
            skipSpace = false;
            if (c == u' ')
                continue;
        }
        // The character after a dropped backslash is written whatever it is, so two backslashes in
        // the source give one in the output.
        if (m_escape) {
            m_escape = 0;
        } else if (c == u'\\') {
            m_escape = 1;
            continue;
        }
        // Characters below 10 are left for the finished text's check, which
        // empties the text; they are never dropped silently here.
        ArrayPush(m_out, c);
    }
}

// The text between the quotation marks of a quoted tag, escapes resolved.
void CFixup::WriteQuoted(const TextFixupSegment &segment) {
    // Skips the bracket and the name up to the opening quotation mark. The search relies on the
    // tag being a quoted one, whose name ends with that mark.
    uint32_t at = segment.first + 1;
    while (m_run.text[at] != u'"')
        ++at;
    bool escape = false;
    // The closing quotation mark is the next-to-last character.
    for (++at; at + 2 < segment.end; ++at) {
        const char16_t c = m_run.text[at];
        if (IsMarkerWord(c))
            continue;
        if (!escape && c == u'\\') {
            escape = true;
            continue;
        }
        escape = false;
        ArrayPush(m_out, c);
    }
}

// Looks back through the number that the separator stands in. Digit groups, markup and other
// separators are passed; plain text or a boundary ends the number, so a marker before it has no
// effect.
bool CFixup::NosepBefore(uint32_t n) const {
    while (n--) {
        const TextFixupSegment &segment = m_run.segments[n];
        if (segment.kind == kSegOther)
            return false;
        if (segment.kind == kSegTag) {
            if (segment.tag->kind == kKindBoundary)
                return false;
            if (segment.tag->tag == kTagNosep)
                return true;
        }
    }
    return false;
}

// A male or female marker anywhere in the text decides (it names the person
// the text is about); else the request's flag.
uint32_t CFixup::GenderChoiceFlag() const {
    for (uint32_t n = 0; n < m_run.count; ++n) {
        const TextFixupSegment &segment = m_run.segments[n];
        if (segment.kind == kSegTag && segment.tag->tag == kTagMale)
            return 0;
        if (segment.kind == kSegTag && segment.tag->tag == kTagFemale)
            return 1;
    }
    return m_gender;
}

// Runs two switches: the first handles tags that work alike in all languages, the second the rules
// of one language. Pure markers match neither and write nothing.
void CFixup::ApplyTag(uint32_t n) {
    const TextFixupTag &tag = Tag(n);
    switch (tag.tag) {
    case kTagRbracket:
        ArrayPush(m_out, u']');
        break;
    case kTagLbracket:
        ArrayPush(m_out, u'[');
        break;
    case kTagSep:
        // 1[sep]234 becomes 1.234 in French, German, Italian and Spanish and 1,234 otherwise. The
        // language of the request decides, as the tag itself fits any language.
        if (!NosepBefore(n))
            ArrayPush(m_out, m_language >= kLangFrench && m_language <= kLangSpanish ? u'.' : u',');
        break;
    case kTagGenderChoice:
        // The quoted form replaces the word before it: actor[f:"actress"] becomes actress for flag
        // 1 and stays actor for other values.
        if (GenderChoiceFlag() == 1) {
            RemoveWord(m_out);
            WriteQuoted(m_run.segments[n]);
        }
        break;
    case kTagPluralForm:
        if (TextFixupPluralBefore(m_run, n)) {
            RemoveWord(m_out);
            WriteQuoted(m_run.segments[n]);
        }
        break;
    default:
        break;
    }
    // Goes by the tag's language, not the request's: a tag that LookUpTags found through its
    // English fallback must follow the English rule.
    switch (tag.language) {
    case kLangEnglish:
        English(n);
        break;
    case kLangKorean:
        Korean(n);
        break;
    case kLangFrench:
        French(n, tag.tag);
        break;
    case kLangGerman:
        German(n, tag.tag);
        break;
    case kLangItalian:
        Italian(n, tag.tag);
        break;
    case kLangSpanish:
        Spanish(n, tag.tag);
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------
// Language rules.
// ---------------------------------------------------------------------------
bool IsAnyOf(char16_t c, const char16_t *set) {
    for (; *set; ++set) {
        if (*set == c)
            return true;
    }
    return false;
}

constexpr char16_t kItalianVowels[] = u"aeiou\u00e0\u00e4\u00e8\u00eb\u00ec\u00ef\u00f2\u00f6\u00f9\u00fc";

// The argument must be lower case already. 0, meaning no letter, is not a vowel.
bool IsItalianVowel(char16_t c) {
    return c && IsAnyOf(c, kItalianVowels);
}

// The column of a gender-and-number answer in the article tables: pf, m, f,
// pm, then n and pn together.
uint32_t GenderNumberColumn(uint8_t answer) {
    // Must match the column order of the Italian and Spanish tables. It takes answers of
    // TextFixupGenderNumberAfter, where neuter is kTagN and not the marker kTagNeuter.
    switch (answer) {
    case kTagPf:
        return 0;
    case kTagM:
        return 1;
    case kTagF:
        return 2;
    case kTagPm:
        return 3;
    case kTagN:
    case kTagPn:
        return 4;
    default:
        ASSERTMSG(false, "TextFixup: not a gender and number");
        return 4;
    }
}

// The column of a gender answer: masculine, feminine, neuter.
uint32_t GenderColumn(uint8_t answer) {
    // For answers of TextFixupGenderAfter, which folds plurals into their gender. A noun without a
    // gender marker also lands in the neuter column.
    ASSERTMSG(answer == kTagM || answer == kTagF || answer == kTagN, "TextFixup: not a gender");
    return answer == kTagM ? 0 : answer == kTagF ? 1 : 2;
}

void CFixup::English(uint32_t n) {
    switch (Tag(n).tag) {
    case kTagThe:
        // A proper name takes no article, so "[the] [proper]Bob" becomes "Bob", with the space
        // removed as well.
        if (TextFixupProperAfter(m_run, n) || TextFixupUAfter(m_run, n))
            Suppress(n);
        else
            Text(u"the");
        break;
    case kTagAn: {
        if (TextFixupProperAfter(m_run, n) || TextFixupUAfter(m_run, n)) {
            Suppress(n);
            break;
        }
        const char16_t c = CharToLowerW(TextFixupNextWord(m_run, n, nullptr));
        // Judged by the first character alone: apple and 8 take "an", sword takes "a". With no
        // word after the tag both forms are shown.
        Text(!c ? u"a(n)" : IsAnyOf(c, u"8aeiou") ? u"an" : u"a");
        break;
    }
    case kTagS:
        // Needs a plural earlier in the text: "2[plur] sword[s]" gives "2 swords", while after
        // [sing] nothing is added.
        if (TextFixupPluralBefore(m_run, n))
            Text(u"s");
        break;
    default:
        break;
    }
}

void CFixup::Korean(uint32_t n) {
    struct Forms {
        uint8_t tag;
        const char16_t *forms[3];  // after a final consonant, after a vowel, unknown
    };
    static constexpr Forms kForms[] = {
        {kTagKoIGa, {u"\uc774", u"\uac00", u"\uc774(\uac00)"}},
        {kTagKoEunNeun, {u"\uc740", u"\ub294", u"\uc740(\ub294)"}},
        {kTagKoEulReul, {u"\uc744", u"\ub97c", u"\uc744(\ub97c)"}},
        {kTagKoGwaWa, {u"\uacfc", u"\uc640", u"\uacfc(\uc640)"}},
        {kTagKoEuroRo, {u"\uc73c\ub85c", u"\ub85c", u"(\uc73c)\ub85c"}},
    };
    // The particle depends on the sound that ends the word before it, so this looks back, where
    // the article rules look ahead.
    const uint32_t cls = TextFixupKoreanClass(TextFixupPreviousWordEnd(m_run, n));
    ASSERTMSG(cls == 0 || cls == 1 || cls == 3, "TextFixup: Korean class");
    for (const Forms &forms : kForms) {
        // Class 3, an ending whose sound is unknown, takes the third column, which spells out both
        // forms.
        if (forms.tag == Tag(n).tag)
            Text(forms.forms[cls == 3 ? 2 : cls]);
    }
}

// The tag is a parameter rather than read from segment n, so that one article can be resolved by
// the rule of another.
void CFixup::French(uint32_t n, uint8_t tag) {
    switch (tag) {
    case kTagUn:
        if (TextFixupUAfter(m_run, n)) {
            Suppress(n);
        } else if (TextFixupProperAfter(m_run, n)) {
            // A proper noun takes the definite article even where the text asks for the
            // indefinite. The kTagLe case never calls back, so this goes one level deep.
            French(n, kTagLe);
        } else if (TextFixupPluralAfter(m_run, n)) {
            Text(u"des");
        } else {
            static constexpr const char16_t *kForms[] = {u"un", u"une", u"un(e)"};
            // Without a gender marker the third column applies and gives "un(e)".
            Text(kForms[GenderColumn(TextFixupGenderAfter(m_run, n))]);
        }
        break;
    case kTagLe:
        if (TextFixupUAfter(m_run, n)) {
            Suppress(n);
        } else if (TextFixupPluralAfter(m_run, n)) {
            Text(u"les");
        } else if (IsAnyOf(CharToLowerW(TextFixupNextWord(m_run, n, nullptr)), u"aeiouy")) {
            // The elided article joins its word, so the space goes too: "[le] eau" becomes
            // "l'eau". The plural is tested earlier because "les" is not elided.
            Text(u"l'");
            Suppress(n);
        } else {
            static constexpr const char16_t *kForms[] = {u"le", u"la", u"le(la)"};
            Text(kForms[GenderColumn(TextFixupGenderAfter(m_run, n))]);
        }
        break;
    case kTagS:
        if (TextFixupPluralBefore(m_run, n))
            Text(u"s");
        break;
    case kTagX:
        if (TextFixupPluralBefore(m_run, n))
            Text(u"x");
        break;
    case kTagAl:
        if (TextFixupPluralBefore(m_run, n) && m_out->count && m_out->data[m_out->count - 1] == u'l') {
            --m_out->count;
            Text(u"ax");
        }
        break;
    default:
        break;
    }
}

// Word endings and articles are separate tables; a tag in neither writes nothing.
void CFixup::German(uint32_t n, uint8_t tag) {
    struct Article {
        uint8_t tag;
        uint8_t definite;             // the definite article of the same case
        const char16_t *plural;       // null: suppressed
        const char16_t *forms[3];     // masculine, feminine, neuter
    };
    static constexpr Article kArticles[] = {
        {kTagDer, kTagDer, u"die", {u"der", u"die", u"das"}},
        {kTagDen, kTagDen, u"die", {u"den", u"die", u"das"}},
        {kTagDem, kTagDem, u"den", {u"dem", u"der", u"dem"}},
        {kTagDes, kTagDes, u"der", {u"des", u"der", u"des"}},
        {kTagEin, kTagDer, nullptr, {u"ein", u"eine", u"ein"}},
        {kTagEinen, kTagDen, nullptr, {u"einen", u"eine", u"ein"}},
        {kTagEinem, kTagDem, nullptr, {u"einem", u"einer", u"einem"}},
        {kTagEines, kTagDes, nullptr, {u"eines", u"einer", u"eines"}},
    };
    struct WordForm {
        uint8_t tag;
        const char16_t *text;
    };
    static constexpr WordForm kWordForms[] = {
        {kTagE, u"e"}, {kTagS, u"s"}, {kTagEn, u"en"}, {kTagEr, u"er"}, {kTagN, u"n"},
    };
    for (const WordForm &form : kWordForms) {
        if (form.tag == tag) {
            // The ending is written only for a plural. The function returns either way, as an
            // ending is never an article.
            if (TextFixupPluralBefore(m_run, n))
                Text(form.text);
            return;
        }
    }
    for (const Article &article : kArticles) {
        if (article.tag != tag)
            continue;
        if (TextFixupUAfter(m_run, n)) {
            // The order of these tests matters: this one beats the proper-noun rule, which beats
            // the plural, which beats the gender.
            Suppress(n);
        } else if (!article.plural && TextFixupProperAfter(m_run, n)) {
            // A null plural marks the indefinite rows. With a proper noun these switch to the
            // definite article of the same case: feminine [ein] gives "die". The definite rows
            // have a plural, so this cannot repeat.
            German(n, article.definite);
        } else if (TextFixupPluralAfter(m_run, n)) {
            // There is no indefinite article in the plural, so the tag and its space vanish.
            if (article.plural)
                Text(article.plural);
            else
                Suppress(n);
        } else {
            Text(article.forms[GenderColumn(TextFixupGenderAfter(m_run, n))]);
        }
        return;
    }
}

// The class of the next word for the Italian articles: 0 before most
// consonants, 1 before vowels, 2 before s + consonant, gn, pn, ps, x, z and
// i + vowel, 3 without a next word.
uint32_t ItalianClass(char16_t first, char16_t second) {
    const char16_t c1 = CharToLowerW(first);
    const char16_t c2 = CharToLowerW(second);
    if (!c1)
        return 3;
    // h and y count as vowels here. "isola" gives 1, but "iato" gives 2, because its i stands
    // before another vowel.
    if (IsItalianVowel(c1) || c1 == u'h' || c1 == u'y')
        return IsAnyOf(c1, u"i\u00ec\u00ef") && IsItalianVowel(c2) ? 2 : 1;
    switch (c1) {
    case u'g':
        return c2 == u'n' ? 2 : 0;
    case u'p':
        return c2 == u'n' || c2 == u's' ? 2 : 0;
    case u's':
        // "sole" gives 0 and "spada" 2. A lone s has 0 as its second letter and also gives 2.
        return IsItalianVowel(c2) ? 0 : 2;
    case u'x':
    case u'z':
        return 2;
    default:
        return 0;
    }
}

void CFixup::Italian(uint32_t n, uint8_t tag) {
    // Rows by class 0..2; columns pf, m, f, pm, n or pn. A trailing
    // apostrophe joins the article to its word.
    static constexpr const char16_t *kUn[3][5] = {
        {u"delle", u"un", u"una", u"dei", u"un"},
        {u"delle", u"un", u"un'", u"degli", u"un"},
        {u"delle", u"uno", u"una", u"degli", u"uno"},
    };
    static constexpr const char16_t *kIl[3][5] = {
        {u"le", u"il", u"la", u"i", u"il"},
        {u"le", u"l'", u"l'", u"gli", u"l'"},
        {u"le", u"lo", u"la", u"gli", u"lo"},
    };
    switch (tag) {
    case kTagUn:
    case kTagIl: {
        // Tested before the next word is examined, so the space is removed even if no word
        // follows.
        if (TextFixupUAfter(m_run, n)) {
            Suppress(n);
            return;
        }
        if (tag == kTagUn && TextFixupProperAfter(m_run, n)) {
            Italian(n, kTagIl);
            return;
        }
        // Must start at 0, because TextFixupNextWord leaves it alone when it finds no word.
        char16_t second = 0;
        const char16_t first = TextFixupNextWord(m_run, n, &second);
        const uint32_t cls = ItalianClass(first, second);
        // The tables have rows for classes 0 to 2 only, so this return also guards the index
        // below.
        if (cls == 3)
            return;
        const char16_t *form = (tag == kTagUn ? kUn : kIl)[cls][GenderNumberColumn(TextFixupGenderNumberAfter(m_run, n))];
        Text(form);
        // Before "acqua" marked feminine, [il] gives class 1 and "l'", and dropping the space
        // makes "l'acqua".
        if (form[StrLenW(form) - 1] == u'\'')
            Suppress(n);
        return;
    }
    case kTagUnderscore:
    case kTagE:
    case kTagA:
    case kTagI:
    case kTagHi: {
        // Tests the last character written, not the source. Without a plural or a final vowel the
        // word stays as it is.
        if (!TextFixupPluralBefore(m_run, n) || !m_out->count ||
            !IsItalianVowel(CharToLowerW(m_out->data[m_out->count - 1])))
            return;
        // The ending replaces the final vowel: spada[e] becomes "spade", fuoco[hi] becomes
        // "fuochi", and figlio[_] just loses its o.
        --m_out->count;
        Text(tag == kTagUnderscore ? u"" : tag == kTagE ? u"e" : tag == kTagA ? u"a" : tag == kTagI ? u"i" : u"hi");
        return;
    }
    default:
        return;
    }
}

// Works like the Italian rule, but the form depends on gender and number alone, not on how the
// next word begins.
void CFixup::Spanish(uint32_t n, uint8_t tag) {
    static constexpr const char16_t *kUn[5] = {u"unas", u"un", u"una", u"unos", u"un"};
    static constexpr const char16_t *kEl[5] = {u"las", u"el", u"la", u"los", u"el"};
    switch (tag) {
    case kTagUn:
    case kTagEl:
        if (TextFixupUAfter(m_run, n))
            Suppress(n);
        else if (tag == kTagUn && TextFixupProperAfter(m_run, n))
            Spanish(n, kTagEl);
        else
            Text((tag == kTagUn ? kUn : kEl)[GenderNumberColumn(TextFixupGenderNumberAfter(m_run, n))]);
        break;
    case kTagS:
        if (TextFixupPluralBefore(m_run, n))
            Text(u"s");
        break;
    case kTagEs:
        if (TextFixupPluralBefore(m_run, n))
            Text(u"es");
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------
// Segmentation and tag lookup.
// ---------------------------------------------------------------------------
void Segment(const char16_t *text, CArray<TextFixupSegment> *segments) {
    // Covers the text up to TERM_FINAL with adjoining segments, none of them empty. Tag pointers
    // stay null until LookUpTags. An empty text gives no segments.
    uint32_t escape = 0;
    bool inTag = false;
    bool inMarkup = false;
    for (uint32_t at = 0; text[at] != TERM_FINAL; ++at) {
        const char16_t c = text[at];
        uint32_t kind;
        bool opens = false;
        if (IsMarkerWord(c)) {
            kind = kSegOther;
        } else {
            // A backslash escapes exactly the next character.
            if (escape)
                --escape;
            // 2 covers the backslash itself and the character after it: the next step lowers it to
            // 1, still escaped, and the one after that to 0. An escaped backslash does not start a
            // new escape.
            if (!escape && c == u'\\')
                escape = 2;
            if (inTag) {
                kind = kSegTag;
                // An escaped bracket inside a tag, as in a quoted form, does not close it.
                if (!escape && c == u']')
                    inTag = false;
            } else if (escape) {
                // An escaped letter counts as plain text rather than as part of a word.
                kind = kSegOther;
            } else if (c == u'[') {
                // Tested before markup, so a tag may stand inside angle brackets; inMarkup stays
                // set and the markup goes on after it.
                kind = kSegTag;
                inTag = true;
                opens = true;
            } else if (inMarkup) {
                kind = kSegMarkup;
                // The closing bracket still belongs to the markup; the character after it does
                // not.
                inMarkup = c != u'>';
            } else if (c == u'<') {
                kind = kSegMarkup;
                inMarkup = true;
            } else {
                kind = IsSeparator(c) ? kSegOther : kSegWord;
            }
        }
        // An opening bracket forces a new segment, or the neighbours [the][proper] would merge
        // into one tag.
        if (!segments->count || opens || segments->data[segments->count - 1].kind != kind) {
            ArrayPush(segments, TextFixupSegment{at, at + 1, kind, nullptr});
        } else {
            segments->data[segments->count - 1].end = at + 1;
        }
    }
}

// Hashes the name as it stands in the tag table, without the brackets and, for quoted tags,
// without the quoted text.
uint32_t TagHash(const char16_t *text, const TextFixupSegment &segment) {
    const uint32_t length = segment.end - segment.first;
    const char16_t *name = text + segment.first + 1;
    // A quotation mark just before the closing bracket shows a quoted tag. For [f:"actress"] the
    // count runs to 3 and the hash covers f:" alone, so any quoted text finds the same entry.
    if (length >= 4 && text[segment.end - 2] == u'"') {
        uint32_t count = 1;
        while (name[count - 1] != u'"')
            ++count;
        return StrHashNoCaseW(name, count);
    }
    // A bracket that ends the text is a segment of length 1; the test keeps the unsigned
    // subtraction from wrapping.
    return StrHashNoCaseW(name, length >= 2 ? length - 2 : 0);
}

void LookUpTags(const char16_t *text, CArray<TextFixupSegment> *segments, uint32_t language) {
    // A tag at the start of the text counts as not following a word.
    uint32_t position = kPosNotAfterWord;
    for (uint32_t n = 0; n < segments->count; ++n) {
        TextFixupSegment &segment = segments->data[n];
        if (segment.kind != kSegTag) {
            // Recognised tags leave the position as it is, so several tags behind one word are all
            // looked up as following it. Markup and plain text reset it.
            position = segment.kind == kSegWord ? kPosAfterWord : kPosNotAfterWord;
            continue;
        }
        const uint32_t hash = TagHash(text, segment);
        segment.tag = FindTag(hash, language, position);
        // English tags thus also work in texts of other languages, once neither the language's own
        // entries nor the common ones fit.
        if (!segment.tag && language != kLangEnglish)
            segment.tag = FindTag(hash, kLangEnglish, position);
        if (segment.tag)
            continue;
        char16_t shown[16];
        // The limit is the segment's length plus one, capped at the size of the buffer, so a long
        // tag is cut short in the log.
        StrCopyW(shown, text + segment.first, std::min<uint32_t>(segment.end - segment.first + 1, 16));
        LogPrintf(2, "Invalid text fixup %S hash %u language %u position %u", shown, hash, language, position);
        LogPrintf(2, "in text string \"%S\"", text);
        // An unknown tag is shown as plain text, brackets included. Changing the kind also keeps
        // the invariant that each remaining kSegTag has a tag, which Tag and the searches rely on.
        segment.kind = kSegOther;
        position = kPosNotAfterWord;
    }
}

}  // namespace

// Built on the first call and kept for the life of the program, so pointers to its entries stay
// valid in the segments.
const TextFixupTag *TextFixupTags() {
    static const TagTable table = BuildTagTable();
    return table.entries;
}

// Appends the display text and a closing 0 to the output; earlier content is not cleared. Segment
// cuts, LookUpTags classifies and CFixup writes, and each step needs the result of the one before.
void TextFixupApply(TextWords *out, const char16_t *text, uint32_t language, uint32_t gender) {
    ASSERT(out && text);
    CArray<TextFixupSegment> *segments = &TextGetContext()->fixupSegments;
    // The segment array belongs to the context and is shared by successive calls, so a call must
    // not start while another is still using it.
    ASSERT(segments->count == 0);
    Segment(text, segments);
    LookUpTags(text, segments, language);
    CFixup(text, segments->data, segments->count, language, gender, out).Run();
    ArrayPush(out, char16_t(0));
    // Empties the list for the next call, which checks for this at its start.
    segments->count = 0;
}

// ---------------------------------------------------------------------------
// Searches.
// ---------------------------------------------------------------------------
namespace {

// Null means that the segment is not a tag, which lets the searches treat text and tags in one
// loop.
const TextFixupTag *TagAt(const TextFixupRun &run, uint32_t n) {
    return run.segments[n].kind == kSegTag ? run.segments[n].tag : nullptr;
}

// An article begins the next noun phrase and a boundary cuts the text explicitly, so markers
// beyond either belong to another noun.
bool EndsSearch(const TextFixupTag *tag) {
    return tag && (tag->kind == kKindArticle || tag->kind == kKindBoundary);
}

// The markers that make a noun plural.
bool IsPluralMarker(const TextFixupTag *tag) {
    return tag->tag == kTagPn || tag->tag == kTagPf || tag->tag == kTagP || tag->tag == kTagPm;
}

// Tells a real word from a number, which is a word segment too. In "2 swords" only the second word
// passes.
bool StartsWithLetter(const TextFixupRun &run, uint32_t n) {
    const TextFixupSegment &segment = run.segments[n];
    const char16_t c = run.text[segment.first];
    return segment.kind == kSegWord && !(c >= u'0' && c <= u'9');
}

// The forward searches take the segment after n as the start of the noun phrase, which holds only
// for an article.
void CheckArticle(const TextFixupRun &run, uint32_t n) {
    ASSERTMSG(TagAt(run, n) && TagAt(run, n)->kind == kKindArticle, "TextFixup: search from an article");
}

// Walks forwards from an article until an article or a boundary; visit(tag
// or null, segment) returns false to stop.
template <typename Visit>
void WalkAfter(const TextFixupRun &run, uint32_t n, Visit &&visit) {
    for (uint32_t at = n + 1; at < run.count; ++at) {
        const TextFixupTag *tag = TagAt(run, at);
        // The ending tag itself is never passed to visit.
        if (EndsSearch(tag) || !visit(tag, at))
            return;
    }
}

bool MarkerAfter(const TextFixupRun &run, uint32_t n, uint8_t marker) {
    CheckArticle(run, n);
    bool found = false;
    WalkAfter(run, n, [&](const TextFixupTag *tag, uint32_t) {
        // Stops at the first match; segments without a tag arrive as null and never match.
        found = tag && tag->tag == marker;
        return !found;
    });
    return found;
}

}  // namespace

// Walks back to the nearest tag that settles the number, so in "1[sing] shield, 2[plur] sword[s]"
// the [plur] decides. With none found the answer is singular.
bool TextFixupPluralBefore(const TextFixupRun &run, uint32_t n) {
    ASSERTMSG(TagAt(run, n), "TextFixup: search from a tag");
    while (n--) {
        const TextFixupTag *tag = TagAt(run, n);
        if (!tag)
            continue;
        if (tag->tag == kTagPlur || IsPluralMarker(tag))
            return true;
        if (tag->tag == kTagSing || EndsSearch(tag))
            return false;
    }
    return false;
}

// Markers on the noun itself count wherever they stand in the phrase; kTagPlur, which belongs to a
// number, counts only up to the first word that is not a number.
bool TextFixupPluralAfter(const TextFixupRun &run, uint32_t n) {
    CheckArticle(run, n);
    bool passedWord = false;
    for (uint32_t at = n + 1; at < run.count; ++at) {
        const TextFixupTag *tag = TagAt(run, at);
        if (!tag) {
            // In "[the] 2[plur] swords" the 2 does not set this, so [plur] still makes the article
            // plural.
            passedWord = passedWord || StartsWithLetter(run, at);
            continue;
        }
        // A number's plural counts only before the noun's first word.
        if (IsPluralMarker(tag) || (tag->tag == kTagPlur && !passedWord))
            return true;
        if (tag->tag == kTagSing || EndsSearch(tag))
            return false;
    }
    return false;
}

// The first gender marker decides, and plural markers give their gender alone. Callers test the
// plural separately and earlier.
uint8_t TextFixupGenderAfter(const TextFixupRun &run, uint32_t n) {
    CheckArticle(run, n);
    uint8_t gender = kTagN;
    WalkAfter(run, n, [&](const TextFixupTag *tag, uint32_t) {
        // Text between the article and its marker is passed over, so an adjective may stand there.
        if (!tag)
            return true;
        switch (tag->tag) {
        case kTagM:
        case kTagPm:
            gender = kTagM;
            return false;
        case kTagF:
        case kTagPf:
            gender = kTagF;
            return false;
        case kTagNeuter:
        case kTagPn:
            gender = kTagN;
            return false;
        default:
            return true;
        }
    });
    return gender;
}

// Reads the whole phrase before answering, since gender and number may come from different
// markers: [f] with [p] gives kTagPf. The first gender marker wins, while for the number a later
// marker can override an earlier one.
uint8_t TextFixupGenderNumberAfter(const TextFixupRun &run, uint32_t n) {
    CheckArticle(run, n);
    uint8_t gender = 0;
    bool plural = false;
    bool passedWord = false;
    WalkAfter(run, n, [&](const TextFixupTag *tag, uint32_t at) {
        if (!tag) {
            passedWord = passedWord || StartsWithLetter(run, at);
            return true;
        }
        switch (tag->tag) {
        case kTagM:
        case kTagF:
        case kTagPm:
        case kTagPf:
        case kTagPn:
            // 0 means that no gender has been seen yet; later markers do not replace the first.
            gender = gender ? gender : tag->tag;
            break;
        case kTagNeuter:
            gender = gender ? gender : uint8_t(kTagN);
            break;
        case kTagP:
            plural = true;
            break;
        case kTagPlur:
            // Once a word has been passed, kTagPlur changes nothing, but it does not clear a
            // plural already found either.
            plural = plural || !passedWord;
            break;
        case kTagSing:
            // Clears a plural seen earlier in the phrase, where TextFixupPluralAfter would have
            // answered at once.
            plural = false;
            break;
        default:
            break;
        }
        return true;
    });
    // Must come before the plural step, so that a phrase with [p] but no gender becomes kTagPn.
    if (!gender)
        gender = kTagN;
    if (plural)
        gender = uint8_t(gender == kTagM ? kTagPm : gender == kTagF ? kTagPf : gender == kTagN ? kTagPn : TextFixupTagName(gender));
    return gender;
}

bool TextFixupProperAfter(const TextFixupRun &run, uint32_t n) {
    return MarkerAfter(run, n, kTagProper);
}

bool TextFixupUAfter(const TextFixupRun &run, uint32_t n) {
    return MarkerAfter(run, n, kTagU);
}

// Reads the source text and, unlike the marker searches, does not stop at an article or a
// boundary. A number counts as a word, which lets "8" take "an".
char16_t TextFixupNextWord(const TextFixupRun &run, uint32_t n, char16_t *second) {
    for (uint32_t at = n + 1; at < run.count; ++at) {
        const TextFixupSegment &segment = run.segments[at];
        if (segment.kind == kSegWord) {
            // For a word of one letter this is 0. If no word follows at all, the caller's value
            // stays unchanged.
            if (second)
                *second = segment.end - segment.first > 1 ? run.text[segment.first + 1] : 0;
            return run.text[segment.first];
        }
    }
    return 0;
}

// Skips tags, markup and punctuation, so a particle after a closing quotation mark still fits the
// word inside. Returns 0 without an earlier word, which is class 3 in Korean.
char16_t TextFixupPreviousWordEnd(const TextFixupRun &run, uint32_t n) {
    while (n--) {
        const TextFixupSegment &segment = run.segments[n];
        if (segment.kind == kSegWord)
            return run.text[segment.end - 1];
    }
    return 0;
}

uint32_t TextFixupKoreanClass(char16_t c) {
    // Hangul syllables are laid out in groups of 28, the first of each without a final consonant:
    // 0xAC00 gives remainder 0 and class 1, 0xAC01 gives 1 and class 0.
    if (c >= 0xAC00 && c <= 0xD7A3)
        return (c - 0xAC00) % 28 == 0 ? 1 : 0;
    // Digits go by their Korean reading: 0, 1, 3, 6, 7 and 8 end in a consonant, while 2, 4, 5 and
    // 9 end in a vowel.
    if (c >= u'0' && c <= u'9')
        return IsAnyOf(c, u"013678") ? 0 : 1;
    return 3;
}
