// Game constants and the built-in messages that exist before any data file.
#pragma once

#include <cstdint>

#include "Base/rtl/File.h"

inline constexpr uint32_t kConstTxtEmbCount = 72;

// The built-in message id in the user's language, as narrow text in that
// language's code page. REQUIRES: id < 72.
const char *ConstTxtEmbGet(uint32_t id);

// The archive file id under which this version of the program is published.
uint32_t ConstManifestClientFileId();

// The secured text ids (whose stored strings are enciphered), one bit per
// text id 0..100,297: bit n mod 32 of word n / 32.
inline constexpr uint32_t kConstTextSecuredIdCount = 100298;
inline constexpr uint32_t kConstTextSecuredWordCount = (kConstTextSecuredIdCount + 31) / 32;
const uint32_t *ConstTextGetSecuredIds();

// ---------------------------------------------------------------------------
// Text set-up: the text string files of every language row and the secured
// ids above; the UI's fonts, character ranges and text styles; the
// agreement documents of the login regions.
// ---------------------------------------------------------------------------
inline constexpr uint32_t kConstTextLanguageRows = 18;
inline constexpr uint32_t kConstTextFilesPerRow = 99;
// The row's 99 file names (file k holds text ids k x 1,024 .. + 1,023); null
// where no file is supplied; rows 11..16 hold none. REQUIRES: row < 18.
const FileName *ConstTextGetLanguageFiles(uint32_t row);

// The UI fonts, and the text styles below, by the names of the interface.
enum class UiFont : uint32_t {
    BODY,
    BODY_EMPHASIS,
    TITLEBAR,
    HEADER_1,
    HEADER_2,
    CINECAPTION,
    BANNER_SUB,
    BANNER,
};
inline constexpr uint32_t kConstFontCount = 120;
inline constexpr uint32_t kConstFontRangeCount = 13;
inline constexpr uint32_t kConstFontsPerSetting = 8;
inline constexpr uint32_t kConstFontSettings = 3;
// One font at one size setting (the UiScale preference) for one language
// (0, 1, 6, 7 or 8: the languages whose fonts differ). flag is kept by the
// UI with the realised font (set only for the Korean TITLEBAR); files: the
// typeface of each character range, null where the UI's fallbacks draw it.
struct FontDef {
    uint32_t language;
    uint32_t setting;
    uint32_t font;
    uint32_t flag;
    uint32_t size1;
    uint32_t size2;  // never 0
    FileName files[kConstFontRangeCount];
};
// A character range [first, end).
struct FontRange {
    uint32_t first;
    uint32_t end;
};
// REQUIRES: index < 120. Index: language (in the order 0, 1, 6, 7, 8) x 24 +
// setting x 8 + font.
const FontDef *ConstFontGet(uint32_t index);
const FontRange *ConstFontGetRanges();

enum class UiTextStyle : uint32_t {
    BODY,
    BODY_EMPHASIS,
    BODY_DEEMPHASIS,
    CONTROL,
    CONTROL_DISABLED,
    CONTROL_HIGHLIGHT,
    TITLEBAR,
    HEADER_1,
    HEADER_2,
    BANNER_SUB,
    BANNER,
    CINECAPTION,
};
inline constexpr uint32_t kConstTextStyleCount = 15;
// Effects of the UI text layer.
inline constexpr uint32_t kTextEffectBold = 1;
inline constexpr uint32_t kTextEffectHotkey = 2;
inline constexpr uint32_t kTextEffectInverse = 4;
inline constexpr uint32_t kTextEffectOutline = 8;
inline constexpr uint32_t kTextEffectShadow = 16;
inline constexpr uint32_t kTextEffectInverseShadow = 32;
inline constexpr uint32_t kTextEffectSoftShadow = 64;
inline constexpr uint32_t kTextEffectStrikeout = 128;
inline constexpr uint32_t kTextEffectUnderline = 256;
struct TextStyleDef {
    uint32_t style;  // equal to the row
    uint32_t font;
    uint32_t effects;
    uint32_t red;
    uint32_t green;
    uint32_t blue;
    const char16_t *name;  // null for most
};
// REQUIRES: style < 15.
const TextStyleDef *ConstTxtStyleGet(uint32_t style);
// The colour the UI registers: alpha 255, red, green, blue from the most
// significant byte down.
uint32_t ConstTxtStyleColor(const TextStyleDef *style);

inline constexpr uint32_t kConstEulaRegionCount = 7;
inline constexpr uint32_t kConstEulaLanguageCount = 11;
struct EulaDef {
    uint32_t region;   // equal to the row
    uint32_t version;  // 0: nothing to accept
    FileName files[kConstEulaLanguageCount];  // by Language 0..10
};
// REQUIRES: region < 7.
const EulaDef *ConstEulaGet(uint32_t region);
// Whether the agreement screen opens at login for an account of the region
// (-1: none given) whose login data holds acceptedVersion.
uint32_t ConstEulaScreenDue(uint32_t region, uint32_t acceptedVersion);
// The agreement text in the text language (language 0's for 11 and up).
FileName ConstEulaFile(const EulaDef *eula, uint32_t language);
