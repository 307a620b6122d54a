/*
 * Checks the built-in message texts through two routes. IConstTxtEmb::Text takes an id and a
 * language column directly, so its tests give the same result in every environment. ConstTxtEmbGet
 * takes only an id and finds the column from the locale variables on each call, which the fixture
 * at the end clears, lets a test set, and puts back. IConstTxtEmb::Column is tested between them:
 * it turns a code page kind and a language into a column and falls back to English where the two
 * do not fit.
 */
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "Base/os/OsSys.h"
#include "Const/ConstApi.h"
#include "Const/ConstInt.h"
#include "TestSupport/TestSupport.h"

// Id 71 is the last one accepted and 72 the first refused, so a row added to or dropped from the
// table makes this test fail. Ids 65 and 71 lie in the range that reads the same in every column.
TEST(BuiltInMessages, LookUpByIdAndRejectIdsPastTheTable) {
    EXPECT_STREQ(ConstTxtEmbGet(65), "Tracing network routes");
    EXPECT_STREQ(ConstTxtEmbGet(71), "&View results");
    EXPECT_STREQ(ConstTxtEmbGet(42), "&Send report to Tolvaric");
    EXPECT_NE(strstr(ConstTxtEmbGet(10), "%S"), nullptr) << "the archive path is a wide string";
    EXPECT_ASSERTS(ConstTxtEmbGet(72));
}

namespace {

// One call of IConstTxtEmb::Column and its expected result: the column equals the language when
// the code page fits it, and kLangEnglish otherwise.
struct ColumnCase {
    uint32_t codePageKind;
    uint32_t language;
    uint32_t column;
};

}  // namespace

TEST(BuiltInMessages, LanguageColumnServesOnlyWhenTheCodePageFitsIt) {
    // Both halves of a pair count: Polish is served with the Central European code page but
    // becomes English with the Cyrillic one. The bare numbers 99 and 77 also give English, without
    // an assertion.
    const ColumnCase cases[] = {
        {kOsCodePageWestern, kLangFrench, kLangFrench},
        {kOsCodePageWestern, kLangGerman, kLangGerman},
        {kOsCodePageWestern, kLangItalian, kLangItalian},
        {kOsCodePageWestern, kLangSpanish, kLangSpanish},  // also Catalan, Basque, Galician locales
        {kOsCodePageCentralEur, kLangFrench, kLangEnglish},
        {kOsCodePageKorean, kLangKorean, kLangKorean},
        {kOsCodePageWestern, kLangKorean, kLangEnglish},
        {kOsCodePageChineseTrad, kLangChineseTraditional, kLangChineseTraditional},  // Hong Kong with 950
        {kOsCodePageChineseSimp, kLangChineseSimplified, kLangChineseSimplified},    // Singapore with 936
        {kOsCodePageChineseSimp, kLangChineseTraditional, kLangEnglish},             // Taiwan with 936
        {kOsCodePageChineseTrad, kLangChineseSimplified, kLangEnglish},
        {kOsCodePageJapanese, kLangJapanese, kLangJapanese},
        {kOsCodePageCentralEur, kLangPolish, kLangPolish},
        {kOsCodePageCyrillic, kLangRussian, kLangRussian},
        {kOsCodePageCyrillic, kLangPolish, kLangEnglish},
        {kOsCodePageWestern, kLangEnglish, kLangEnglish},
        {kOsCodePageOther, kLangFrench, kLangEnglish},
        {kOsCodePageJapanese, kLangKorean, kLangEnglish},
        {99, kLangGerman, kLangEnglish},
        {kOsCodePageWestern, 77, kLangEnglish},
    };
    for (const ColumnCase &c : cases)
        EXPECT_EQ(IConstTxtEmb::Column(c.codePageKind, c.language), c.column)
            << "code page kind " << c.codePageKind << ", language " << c.language;
}

TEST(BuiltInMessages, EveryColumnHoldsTheGivenRowsAndEnglishWhereNoTranslationIsSupplied) {
    for (uint32_t column = 0; column < kLangCount; ++column) {
        // Ids from 61 upward carry no translation, so each column must repeat the English text
        // instead of returning an empty one.
        for (uint32_t id = 61; id < kConstTxtEmbCount; ++id)
            EXPECT_STREQ(IConstTxtEmb::Text(id, column), IConstTxtEmb::Text(id, kLangEnglish)) << column;
        EXPECT_STREQ(IConstTxtEmb::Text(65, column), "Tracing network routes");
        // Three columns name their own program folder; the others, French among them, keep the
        // English path. The three exceptions are checked after the loop.
        const bool ownFolder = column == kLangGerman || column == kLangItalian || column == kLangSpanish;
        if (!ownFolder) {
            EXPECT_STREQ(IConstTxtEmb::Text(35, column), "C:\\Program Files") << column;
        }
    }
    EXPECT_STREQ(IConstTxtEmb::Text(35, kLangGerman), "C:\\Programme");
    EXPECT_STREQ(IConstTxtEmb::Text(35, kLangItalian), "C:\\Programmi");
    EXPECT_STREQ(IConstTxtEmb::Text(35, kLangSpanish), "C:\\Archivos de programa");
    // Both ids hold the same name, in capitals in the four Western European columns and in mixed
    // case in the other three.
    for (uint32_t id : {27u, 52u}) {
        for (uint32_t column : {kLangFrench, kLangGerman, kLangItalian, kLangSpanish})
            EXPECT_STREQ(IConstTxtEmb::Text(id, column), "VENDRAL");
        for (uint32_t column : {kLangJapanese, kLangPolish, kLangRussian})
            EXPECT_STREQ(IConstTxtEmb::Text(id, column), "Vendral");
    }
    EXPECT_STREQ(IConstTxtEmb::Text(27, kLangKorean), "Vendral");
    for (uint32_t id : {13u, 33u, 55u}) {
        for (uint32_t column : {kLangFrench, kLangGerman, kLangItalian, kLangJapanese, kLangPolish, kLangRussian})
            EXPECT_STREQ(IConstTxtEmb::Text(id, column), "OK");
        EXPECT_STREQ(IConstTxtEmb::Text(id, kLangSpanish), "Aceptar");
    }
    // Id 0 is a valid row, so the assertion can come only from the column, which must be below
    // kLangCount.
    EXPECT_ASSERTS(IConstTxtEmb::Text(0, kLangCount));
}

TEST(BuiltInMessages, EnglishTextsKeepTheirPlaceholdersAndQuotationMark) {
    // The placeholders fix the number and order of the arguments: used as a printf format, 3, 7
    // and 512 give "Downloading 3.7MB (512KB/sec)".
    EXPECT_STREQ(ConstTxtEmbGet(17), "Downloading %u.%uMB (%uKB/sec)");
    EXPECT_STREQ(IConstTxtEmb::Text(40, kLangEnglish),
                 "The location you've chosen to install Vendral is on a disk that doesn't have enough free "
                 "space.\n    Required:  %u MB\n    Available: %u MB\n\nPlease choose an alternate location or "
                 "free additional disk space to proceed with installation.");
    // Byte 0x92 of code page 1252 is U+2019 (python: b'\x92'.decode('cp1252')),
    // held here in UTF-8.
    EXPECT_NE(strstr(IConstTxtEmb::Text(57, kLangEnglish), "System\xE2\x80\x99s Video Card"), nullptr);
    for (uint32_t id : {38u, 39u})
        EXPECT_NE(strstr(IConstTxtEmb::Text(id, kLangEnglish), ".example/"), nullptr) << "reserved domain";
}

namespace {

// Saves and restores the locale variables around a test.
class BuiltInMessagesLocale : public testing::Test {
protected:
    // All three variables are cleared, because LC_ALL and LC_MESSAGES take precedence over LANG
    // and would hide the values the test sets there.
    void SetUp() override {
        for (uint32_t i = 0; i < 3; ++i) {
            const char *v = getenv(kVars[i]);
            // The text is copied, since the pointer from getenv may not survive later changes to
            // the environment. An empty optional records that the variable was unset, which
            // differs from being set to an empty string.
            saved_[i] = v ? std::optional<std::string>(v) : std::nullopt;
            unsetenv(kVars[i]);
        }
    }
    void TearDown() override {
        for (uint32_t i = 0; i < 3; ++i) {
            if (saved_[i])
                setenv(kVars[i], saved_[i]->c_str(), 1);
            else
                unsetenv(kVars[i]);
        }
    }
    // saved_[i] belongs to kVars[i]; a fourth name would need a larger array and a higher bound in
    // both loops.
    static constexpr const char *kVars[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    std::optional<std::string> saved_[3];
};

}  // namespace

// LANG changes between look-ups within one process, so a column remembered from the first call
// would fail the later checks.
TEST_F(BuiltInMessagesLocale, EachLookUpFollowsTheCurrentLocale) {
    setenv("LANG", "es_ES.UTF-8", 1);
    EXPECT_STREQ(ConstTxtEmbGet(13), "Aceptar");
    setenv("LANG", "ca_ES.UTF-8", 1);
    EXPECT_STREQ(ConstTxtEmbGet(55), "Aceptar") << "Catalan reads the Spanish column";
    setenv("LANG", "de_DE.UTF-8", 1);
    EXPECT_STREQ(ConstTxtEmbGet(35), "C:\\Programme");
    setenv("LANG", "en_GB.UTF-8", 1);
    EXPECT_STREQ(ConstTxtEmbGet(27), "Vendral");
    EXPECT_STREQ(ConstTxtEmbGet(65), "Tracing network routes");
}
