// The three locale answers: the user's language, the class of the narrow code
// page the locale's texts would use, and the default region.
//
// The rules were made over Windows locale ids and code pages. The POSIX
// locale name ("ll_CC.codeset@modifier") is first mapped to the Windows
// language id, sublanguage and code page of the same locale; the rules then
// apply unchanged.
#include "Base/os/OsSys.h"

#include <cstdlib>
#include <cstring>

#include "Platform/PlatApi.h"

namespace {

struct LocaleLanguageRow {
    char code[4];       // ISO 639 code
    uint16_t primary;   // Windows primary language id
    uint16_t codePage;  // Windows narrow code page of the language
};

// Languages whose code page or language rule matters; any other language
// counts as primary id 0 with no known code page.
constexpr LocaleLanguageRow kLocaleLanguages[] = {
    {"bg", 2, 1251},  {"ca", 3, 1252},  {"zh", 4, 936},   {"cs", 5, 1250},  {"da", 6, 1252},
    {"de", 7, 1252},  {"en", 9, 1252},  {"es", 10, 1252}, {"fi", 11, 1252}, {"fr", 12, 1252},
    {"hu", 14, 1250}, {"is", 15, 1252}, {"it", 16, 1252}, {"ja", 17, 932},  {"ko", 18, 949},
    {"nl", 19, 1252}, {"nb", 20, 1252}, {"nn", 20, 1252}, {"no", 20, 1252}, {"pl", 21, 1250},
    {"pt", 22, 1252}, {"ro", 24, 1250}, {"ru", 25, 1251}, {"hr", 26, 1250}, {"sk", 27, 1250},
    {"sq", 28, 1250}, {"sv", 29, 1252}, {"id", 33, 1252}, {"uk", 34, 1251}, {"be", 35, 1251},
    {"sl", 36, 1250}, {"eu", 45, 1252}, {"mk", 47, 1251}, {"af", 54, 1252}, {"ms", 62, 1252},
    {"kk", 63, 1251}, {"ky", 64, 1251}, {"sw", 65, 1252}, {"tt", 68, 1251}, {"mn", 80, 1251},
    {"gl", 86, 1252}, {"sr", 26, 1251},
};

// Chinese territories: sublanguage id and code page.
struct ChineseRow {
    char territory[3];
    uint16_t sublanguage;
    uint16_t codePage;
};
constexpr ChineseRow kChinese[] = {
    {"TW", 1, 950}, {"CN", 2, 936}, {"HK", 3, 950}, {"SG", 4, 936}, {"MO", 5, 950},
};

// The default country of a territory as Windows numbers it (its telephone
// country code); only the codes that the region rule tells apart.
struct CountryRow {
    char territory[3];
    uint16_t code;
};
constexpr CountryRow kCountries[] = {{"US", 1}, {"CA", 2}, {"KR", 82}};

// The rule over the primary language id.
struct LanguageRow {
    uint16_t primary;
    Language language;
};
constexpr LanguageRow kLanguageRules[] = {
    {3, kLangSpanish},  {10, kLangSpanish}, {45, kLangSpanish}, {86, kLangSpanish},
    {7, kLangGerman},   {12, kLangFrench},  {16, kLangItalian}, {17, kLangJapanese},
    {18, kLangKorean},  {21, kLangPolish},  {25, kLangRussian},
};

struct CodePageRow {
    uint16_t codePage;
    uint32_t cls;
};
constexpr CodePageRow kCodePageClasses[] = {
    {1252, kOsCodePageWestern},    {949, kOsCodePageKorean},       {950, kOsCodePageChineseTrad},
    {936, kOsCodePageChineseSimp}, {932, kOsCodePageJapanese},     {1250, kOsCodePageCentralEur},
    {1251, kOsCodePageCyrillic},
};

struct ParsedLocale {
    uint32_t lcid = 0;
    uint16_t codePage = 0;
    uint16_t country = 0;
};

// "C", "POSIX" and an unset locale stand for United States English, as an
// English system would answer.
ParsedLocale ParseLocale(const char *name) {
    if (!name || !*name || strcmp(name, "C") == 0 || strcmp(name, "POSIX") == 0 || strncmp(name, "C.", 2) == 0)
        name = "en_US";
    char language[9] = {};
    char territory[4] = {};
    size_t i = 0;
    for (; name[i] >= 'a' && name[i] <= 'z' && i < sizeof language - 1; ++i)
        language[i] = name[i];
    if (name[i] == '_') {
        ++i;
        for (size_t j = 0; name[i] >= 'A' && name[i] <= 'Z' && j < sizeof territory - 1; ++i, ++j)
            territory[j] = name[i];
    }
    const bool latinScript = strstr(name, "@latin") != nullptr;

    ParsedLocale out;
    for (const LocaleLanguageRow &row : kLocaleLanguages) {
        if (strcmp(row.code, language) == 0) {
            out.lcid = row.primary;
            out.codePage = row.codePage;
            break;
        }
    }
    if (strcmp(language, "sr") == 0 && latinScript)
        out.codePage = 1250;
    if (strcmp(language, "zh") == 0) {
        for (const ChineseRow &row : kChinese) {
            if (strcmp(row.territory, territory) == 0) {
                out.lcid |= static_cast<uint32_t>(row.sublanguage) << 10;
                out.codePage = row.codePage;
            }
        }
    }
    if (!territory[0]) {
        // A language without a territory takes its main country.
        if (strcmp(language, "en") == 0)
            memcpy(territory, "US", 3);
        else if (strcmp(language, "ko") == 0)
            memcpy(territory, "KR", 3);
    }
    for (const CountryRow &row : kCountries) {
        if (strcmp(row.territory, territory) == 0)
            out.country = row.code;
    }
    return out;
}

const char *UserLocaleName() {
    static constexpr const char *kVars[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    for (const char *var : kVars) {
        const char *value = PlatGetEnv(var);
        if (value && *value)
            return value;
    }
    return nullptr;
}

}  // namespace

Language OsLanguageFromLcid(uint32_t lcid) {
    const uint32_t primary = lcid & 0x3FF;
    if (primary == 4) {
        switch ((lcid & 0xFFFF) >> 10) {
        case 2: case 4: return kLangChineseSimplified;
        case 1: case 3: case 5: return kLangChineseTraditional;
        default: return kLangEnglish;
        }
    }
    for (const LanguageRow &row : kLanguageRules) {
        if (row.primary == primary)
            return row.language;
    }
    return kLangEnglish;
}

Language OsLanguageFromLocale(const char *locale) {
    return OsLanguageFromLcid(ParseLocale(locale).lcid);
}

uint32_t OsCodePageClassFromLocale(const char *locale) {
    const uint16_t codePage = ParseLocale(locale).codePage;
    for (const CodePageRow &row : kCodePageClasses) {
        if (row.codePage == codePage)
            return row.cls;
    }
    return kOsCodePageOther;
}

int32_t OsRegionFromLocale(const char *locale) {
    switch (ParseLocale(locale).country) {
    case 1: case 2: return 0;
    case 82: return 1;
    default: return -1;
    }
}

Language OsGetUserLanguage() {
    return OsLanguageFromLocale(UserLocaleName());
}

uint32_t OsGetCodePageClass() {
    return OsCodePageClassFromLocale(UserLocaleName());
}

int32_t OsGetUserRegion() {
    return OsRegionFromLocale(UserLocaleName());
}
