// The built-in messages: what the program must be able to say before any
// text string file can be read (downloader, installer, crash dialog, alerts,
// graphics start-up errors, network diagnostic), in eleven languages.
//
// A language's column serves only when the code-page class fits the language,
// as a system set up for that language would have it; every other pair gets
// English. The program's narrow code page is UTF-8 whatever the locale, so
// every column is held in UTF-8 and shows correctly through the narrow window
// functions and OsAnsiToWide.
#include <array>

#include "Base/rtl/ExeBase.h"
#include "Base/os/OsSys.h"
#include "Const/ConstInt.h"

namespace {

struct TxtRow {
    uint32_t id;
    uint32_t column;
    const char *text;
};

// Row 0 is a sentinel so that a data file of no rows still makes an array.
constexpr TxtRow kTxtRows[] = {
    {kConstTxtEmbCount, kLangCount, nullptr},
#define TXT(id, column, text) {id, column, text},
#include "Const/data/TxtEmb.inc"
#undef TXT
};
constexpr uint32_t kTxtRowCount = sizeof kTxtRows / sizeof kTxtRows[0];

// The placeholders of a text in order (%% is no placeholder), as one letter
// each, into out; false when there are more than fit.
constexpr bool Placeholders(const char *text, char (&out)[8], uint32_t *count) {
    *count = 0;
    for (; *text; ++text) {
        if (*text != '%')
            continue;
        ++text;
        if (*text == '%')
            continue;
        if (*count == 8 || !*text)
            return false;
        out[(*count)++] = *text;
    }
    return true;
}

constexpr bool SamePlaceholders(const char *a, const char *b) {
    char pa[8] = {}, pb[8] = {};
    uint32_t na = 0, nb = 0;
    if (!Placeholders(a, pa, &na) || !Placeholders(b, pb, &nb) || na != nb)
        return false;
    for (uint32_t i = 0; i < na; ++i)
        if (pa[i] != pb[i])
            return false;
    return true;
}

using Table = std::array<std::array<const char *, kLangCount>, kConstTxtEmbCount>;

constexpr Table Supplied() {
    Table t{};
    for (uint32_t i = 1; i < kTxtRowCount; ++i)
        t[kTxtRows[i].id][kTxtRows[i].column] = kTxtRows[i].text;
    return t;
}

constexpr bool TxtRowsValid() {
    bool seen[kConstTxtEmbCount][kLangCount] = {};
    for (uint32_t i = 1; i < kTxtRowCount; ++i) {
        const TxtRow &row = kTxtRows[i];
        if (row.id >= kConstTxtEmbCount || row.column >= kLangCount || !row.text || seen[row.id][row.column])
            return false;
        seen[row.id][row.column] = true;
    }
    for (uint32_t id = 0; id < kConstTxtEmbCount; ++id)
        if (!seen[id][kLangEnglish])
            return false;
    return true;
}
static_assert(TxtRowsValid(), "data/TxtEmb.inc: ids 0..71, columns 0..10, each cell once, English complete");

constexpr bool PlaceholdersMatch() {
    const Table t = Supplied();
    for (uint32_t id = 0; id < kConstTxtEmbCount; ++id)
        for (uint32_t c = 1; c < kLangCount; ++c)
            if (t[id][c] && !SamePlaceholders(t[id][c], t[id][kLangEnglish]))
                return false;
    return true;
}
static_assert(PlaceholdersMatch(), "data/TxtEmb.inc: a translation's placeholders differ from the English text's");

// Cells not supplied serve the English text.
constexpr Table kTable = [] {
    Table t = Supplied();
    for (auto &row : t)
        for (const char *&cell : row)
            if (!cell)
                cell = row[kLangEnglish];
    return t;
}();

}  // namespace

uint32_t IConstTxtEmb::Column(uint32_t codePageKind, uint32_t language) {
    switch (codePageKind) {
    case kOsCodePageWestern:
        if (language == kLangFrench || language == kLangGerman || language == kLangItalian ||
            language == kLangSpanish)
            return language;
        break;
    case kOsCodePageKorean:
        if (language == kLangKorean)
            return language;
        break;
    case kOsCodePageChineseTrad:
        if (language == kLangChineseTraditional)
            return language;
        break;
    case kOsCodePageChineseSimp:
        if (language == kLangChineseSimplified)
            return language;
        break;
    case kOsCodePageJapanese:
        if (language == kLangJapanese)
            return language;
        break;
    case kOsCodePageCentralEur:
        if (language == kLangPolish)
            return language;
        break;
    case kOsCodePageCyrillic:
        if (language == kLangRussian)
            return language;
        break;
    default:
        break;
    }
    return kLangEnglish;
}

IConst::TableStatus IConstTxtEmb::Status() {
    return {"built-in message cells", kTxtRowCount - 1, kConstTxtEmbCount * kLangCount};
}

const char *IConstTxtEmb::Text(uint32_t id, uint32_t column) {
    ASSERT(id < kConstTxtEmbCount);
    ASSERT(column < kLangCount);
    return kTable[id][column];
}

const char *ConstTxtEmbGet(uint32_t id) {
    ASSERT(id < kConstTxtEmbCount);
    return kTable[id][IConstTxtEmb::Column(OsGetCodePageClass(), OsGetUserLanguage())];
}

