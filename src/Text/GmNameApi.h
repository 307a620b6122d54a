// What players type as names, guild names, guild tags, e-mail addresses and
// chat: the checks that decide whether a text may be sent. Every check copies
// its input into the caller's buffer of `capacity` characters (terminator
// included), puts "#" in the copy where a character is wrong so that a dialog
// can show where, and says what is wrong as a code or as flags. The front
// end's account and character dialogs, the HUD's chat line, the guild, party
// and friends windows, the vendors and the store all call them, so they live
// on the text floor with nothing above it.
//
// Thread rules: pure functions over constant tables, except the chat filter's
// one-character range cache (one per thread).
#pragma once

#include <cstdint>

// Result codes of the checks that answer one code.
inline constexpr uint32_t kGmNameTooShort = 27;      // a name of fewer than two letters; a malformed e-mail address
inline constexpr uint32_t kGmEmailBadChar = 28;      // a character an e-mail address may not hold there
inline constexpr uint32_t kGmEmailTooLong = 30;      // no terminator within the capacity
inline constexpr uint32_t kGmChatRefused = 138;      // chat text outside the region's sets, or too long

// ---------------------------------------------------------------------------
// Names typed into the log-in dialogs
// ---------------------------------------------------------------------------
// Trims white space (U+0009..U+000D, U+0020) at both ends, leaves one space
// between words, raises the first ASCII letter of each word and lowers the
// others (other characters are kept). Returns 27 when fewer than two
// characters besides the separating spaces remain, else 0.
// REQUIRES: name non-null.
uint32_t GmNameNormalize(char16_t *name);

// ---------------------------------------------------------------------------
// E-mail addresses
// ---------------------------------------------------------------------------
inline constexpr uint32_t kGmEmailNoDot = 2;      // the pattern "*@*" instead of "*@*.*"
inline constexpr uint32_t kGmEmailBackslash = 4;  // "\" counts as "@"; ";" and "\" are allowed characters
// Copies the address lower-cased into out and answers 0 when it is well
// formed, 27 when it does not fit the pattern, 28 when a character may not
// stand where it does (marked "#"), 30 when it does not fit the buffer (the
// copy is cut); the code found last wins. REQUIRES: out and in non-null,
// capacity not 0.
uint32_t GmEmailValidate(char16_t *out, const char16_t *in, uint32_t capacity, uint32_t flags);
// 1 when ch may appear in an e-mail address (a lower-case one: the check
// lowers the input first), else 0. The account dialogs filter keys with it.
uint32_t GmEmailIsValidChar(char16_t ch, uint32_t flags);

// ---------------------------------------------------------------------------
// Character names, guild names and guild tags
// ---------------------------------------------------------------------------
// Name types: the script a name may be written in besides ASCII letters.
inline constexpr uint32_t kGmNameHanA = 0;      // Han ideographs of class 0x40
inline constexpr uint32_t kGmNameHanB = 1;      // Han ideographs of class 0x10
inline constexpr uint32_t kGmNameLatin = 2;     // ASCII letters only
inline constexpr uint32_t kGmNameJapanese = 3;  // kana and Han ideographs of class 4
inline constexpr uint32_t kGmNameHangul = 4;    // Hangul syllables
inline constexpr uint32_t kGmNameTypeCount = 5;
// Result flags of a name check (ORed; 0 is a valid name).
inline constexpr uint32_t kGmNameFlagLong = 0x01;      // above the maximum, or no terminator within the capacity
inline constexpr uint32_t kGmNameFlagShort = 0x02;     // below the minimum
inline constexpr uint32_t kGmNameFlagScript = 0x04;    // empty, or none of the type's own script where the rules want it
inline constexpr uint32_t kGmNameFlagWords = 0x08;     // Latin: empty, or one word where two are wanted
inline constexpr uint32_t kGmNameFlagChar = 0x10;      // a character not allowed, or not allowed where it stands
inline constexpr uint32_t kGmNameFlagDigit = 0x20;     // a digit where digits are not allowed
inline constexpr uint32_t kGmNameFlagSpace = 0x40;     // a space where spaces are not allowed
// Each copies in into out, marks what is wrong with "#", writes the result
// flags to *flags and to *remaining the characters still allowed (the
// maximum less those used, ideographs and kana counting twice, never below
// 0). REQUIRES: type <= 4, pointers non-null, capacity not 0.
void GmNameValidate(char16_t *out, const char16_t *in, uint32_t capacity, uint32_t type, uint32_t *flags,
                    uint32_t *remaining);
void GmGuildNameValidate(char16_t *out, const char16_t *in, uint32_t capacity, uint32_t type, uint32_t *flags,
                         uint32_t *remaining);
void GmGuildTagValidate(char16_t *out, const char16_t *in, uint32_t capacity, uint32_t type, uint32_t *flags,
                        uint32_t *remaining);

// The rule flags of character and guild names of a type (0 above 4).
uint32_t GmNameGetRules(uint32_t type);
// The rule flags of guild tags (every type alike).
uint32_t GmTagGetRules();
// The lengths of a type; 0 and 0 above 4.
void GmNameGetLengths(uint32_t type, uint32_t *minimum, uint32_t *maximum);
void GmGuildNameGetLengths(uint32_t type, uint32_t *minimum, uint32_t *maximum);
void GmTagGetLengths(uint32_t type, uint32_t *minimum, uint32_t *maximum);

// The name types a region's players may use, its own script first (regions
// 0..6; any other counts as 0).
const uint32_t *GmNameScriptsForRegion(int32_t region, uint32_t *count);
// The one type of a region's guild names (a list of one).
const uint32_t *GmGuildScriptForRegion(int32_t region);

// ---------------------------------------------------------------------------
// Chat text
// ---------------------------------------------------------------------------
// Flags of the chat filter.
inline constexpr uint32_t kGmChatFlagLong = 0x01;     // no terminator within the capacity (the copy is cut)
inline constexpr uint32_t kGmChatFlagControl = 0x02;  // a control character, or one outside every range
inline constexpr uint32_t kGmChatFlagScript = 0x08;   // a character outside the region's sets
inline constexpr int32_t kGmChatRegionAll = 7;
// Copies in into out with "#" for each character the region's sets refuse
// (every character passes with allowAll); writes the flags to *flags and
// answers 138 when any is set, else 0. Regions 0..7, any other counts as 0.
// REQUIRES: pointers non-null, capacity not 0.
uint32_t GmChatTextFilter(char16_t *out, const char16_t *in, uint32_t capacity, int32_t region, uint32_t allowAll,
                          uint32_t *flags);
