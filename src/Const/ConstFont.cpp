// The UI fonts: character ranges and the font of each language, size
// setting and font name.
#include "Base/rtl/ExeBase.h"
#include "Const/ConstApi.h"
#include "Const/ConstInt.h"
#include "Const/ConstFileNames.h"

namespace {

using IConstFileNames::PseudoName;

// FONT_RANGE drops the range number, so a range's index is its place in the data file.
// FontRow::files has the same length, one file id per range.
constexpr FontRange kRanges[] = {
#define FONT_RANGE(range, first, end) {first, end},
#include "Const/data/FontRange.inc"
#undef FONT_RANGE
};
static_assert(sizeof kRanges / sizeof kRanges[0] == kConstFontRangeCount, "data/FontRange.inc: 13 ranges");

struct FontRow {
    uint32_t language;
    uint32_t setting;
    UiFont font;
    uint32_t flag;
    uint32_t size1;
    uint32_t size2;
    uint32_t files[kConstFontRangeCount];
};

// FILES turns its list into the braces that initialise files[], and its own parentheses let that
// list pass as a single argument of FONT. The font argument is pasted after UiFont::, so an
// unknown font name stops the build.
constexpr FontRow kFontRows[] = {
#define FILES(...) {__VA_ARGS__}
#define FONT(language, setting, font, flag, size1, size2, files) \
    {language, setting, UiFont::font, flag, size1, size2, files},
#include "Const/data/Font.inc"
#undef FONT
#undef FILES
};
static_assert(sizeof kFontRows / sizeof kFontRows[0] == kConstFontCount, "data/Font.inc: 120 fonts");

// The languages whose fonts differ, in the table's order.
constexpr uint32_t kFontLanguages[] = {0, 1, 6, 7, 8};

// Works out the keys each row must have from its position: language changes slowest, then setting
// through 0, 1 and 2, and font fastest. A row's index can therefore be computed from its three
// keys without a search.
constexpr bool FontRowsValid() {
    for (uint32_t i = 0; i < kConstFontCount; ++i) {
        const FontRow &row = kFontRows[i];
        const uint32_t perLanguage = kConstFontSettings * kConstFontsPerSetting;
        if (row.language != kFontLanguages[i / perLanguage] || row.setting != i / kConstFontsPerSetting % 3 ||
            uint32_t(row.font) != i % kConstFontsPerSetting || row.size2 == 0)
            return false;
        // Compares two truth values, so it rejects both a flag on another row and a Korean
        // TITLEBAR row without one.
        if ((row.flag != 0) != (row.language == 1 && row.font == UiFont::TITLEBAR))
            return false;
        for (uint32_t id : row.files) {
            if (id > kFileMaxId)
                return false;
        }
    }
    return true;
}
static_assert(FontRowsValid(), "data/Font.inc: language, setting, font order; flag only on the Korean TITLEBAR");

struct FontNames {
    PseudoName names[kConstFontCount][kConstFontRangeCount];
};

constexpr FontNames FontBuildNames() {
    FontNames out{};
    for (uint32_t i = 0; i < kConstFontCount; ++i) {
        for (uint32_t r = 0; r < kConstFontRangeCount; ++r)
            out.names[i][r] = IConstFileNames::NameOf(kFontRows[i].files[r]);
    }
    return out;
}
// Must stand before kFonts, because BuildFonts reads these names during constant evaluation.
constexpr FontNames kFontNames = FontBuildNames();

struct Fonts {
    FontDef fonts[kConstFontCount];
};

constexpr Fonts BuildFonts() {
    Fonts out{};
    for (uint32_t i = 0; i < kConstFontCount; ++i) {
        const FontRow &row = kFontRows[i];
        FontDef &def = out.fonts[i];
        def = {row.language, row.setting, uint32_t(row.font), row.flag, row.size1, row.size2, {}};
        for (uint32_t r = 0; r < kConstFontRangeCount; ++r)
            def.files[r] = IConstFileNames::Handed(kFontNames.names[i][r]);
    }
    return out;
}
constexpr Fonts kFonts = BuildFonts();

}  // namespace

const FontDef *ConstFontGet(uint32_t index) {
    ASSERTMSG(index < kConstFontCount, "ConstFont: font index out of range");
    return &kFonts.fonts[index];
}

const FontRange *ConstFontGetRanges() {
    return kRanges;
}

IConst::TableStatus IConstFont::Status() {
    uint32_t supplied = 0;
    // A font counts as supplied by the file of its first range alone; id 0 there leaves it out of
    // the count.
    for (const FontRow &row : kFontRows)
        supplied += row.files[0] != 0;
    return {"font typefaces", supplied, kConstFontCount};
}
