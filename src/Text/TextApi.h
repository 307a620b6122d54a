// Localised text: encoded text strings, the per-context text state that
// builds and hands them out, the text string files and their cache, and the
// decoding of an encoded string into display text.
//
// An encoded string (TextString) is a run of 16-bit words naming text ids
// and carrying the values inserted into their templates; it ends with
// TERM_FINAL. The word format is described in docs/formats/textstring.md.
//
// Thread rules: all state lives in the calling thread's current context
// (module slot 6) and is used only by that context's thread; nothing here
// locks. Strings handed out by one context are copied before another context
// uses them. Strings from outside (server messages) are tested with
// TextIsEncoded before any other operation walks them: every other operation
// treats an invalid string as a broken precondition (a failed assertion after
// the parser's diagnostic dump).
#pragma once

#include <concepts>
#include <cstdint>
#include <initializer_list>

#include "Base/rtl/Array.h"
#include "Base/files/File.h"

// ---------------------------------------------------------------------------
// Words.
// ---------------------------------------------------------------------------
using TextString = const char16_t *;

inline constexpr char16_t TERM_FINAL = 0;         // ends the whole string
inline constexpr char16_t TERM_INTERMEDIATE = 1;  // ends a literal run or a parameter list
inline constexpr char16_t CONCAT_ENCODED = 2;     // the next word begins a text id element
inline constexpr char16_t CONCAT_LITERAL = 3;     // begins a literal run
inline constexpr char16_t STRING_CHAR_FIRST = 10; // lowest character of a literal
inline constexpr uint32_t WORD_BIT_MORE = 0x8000;   // a value digit with more digits after it
inline constexpr uint32_t WORD_VALUE_BASE = 0x100;
inline constexpr uint32_t WORD_VALUE_RANGE = 0x7F00;  // the base of value digits

// Text ids 0..100,297.
inline constexpr uint32_t kTextIdCount = 100298;
// Parameter codes: 1..6 numbers, 7..9 literal strings, 10..12 nested encoded
// strings, 13..15 player numbers replaced by TextSubstitute.
inline constexpr uint32_t kTextParamLastNumber = 6;
inline constexpr uint32_t kTextParamFirstLiteral = 7;
inline constexpr uint32_t kTextParamFirstNested = 10;
inline constexpr uint32_t kTextParamFirstReference = 13;
inline constexpr uint32_t kTextParamLast = 15;
// Nesting deeper than this is refused by the quiet checks (TextIsEncoded,
// TextSubstitute): no string the program or the servers build comes near
// it, and every walk recurses once per level.
inline constexpr uint32_t kTextMaxNesting = 256;

// One (code, value) parameter: a number for codes 1..6 and 13..15, a
// NUL-terminated string for codes 7..9, an encoded string for 10..12. A code
// of 0 ends a parameter list early.
struct TextParam {
    uint32_t code;
    uint32_t number;
    const char16_t *text;

    template <std::integral N>
    constexpr TextParam(uint32_t c, N n) : code(c), number(static_cast<uint32_t>(n)), text(nullptr) {}
    constexpr TextParam(uint32_t c, const char16_t *t) : code(c), number(0), text(t) {}
};
using TextParams = std::initializer_list<TextParam>;

// ---------------------------------------------------------------------------
// Encoder: appends to a caller's word array.
// ---------------------------------------------------------------------------
using TextWords = CArray<char16_t>;

// Appends one text id element with its parameters, then TERM_FINAL (the
// array's own TERM_FINAL, if it is not empty, becomes CONCAT_ENCODED). A
// secured id is logged and written as id 0.
void TextEncodeElement(TextWords *array, uint32_t id, const TextParam *params, uint32_t count);
// The same with the id and its key copied from coded words (as taken out of
// a server string); no secured-id check.
void TextEncodeRawElement(TextWords *array, const char16_t *raw, const TextParam *params, uint32_t count);
// Appends the elements of a whole encoded string, then TERM_FINAL.
void TextEncodeAppend(TextWords *array, TextString encoded);
void TextEncodeValue(TextWords *array, uint32_t value);
// REQUIRES: the array is not empty and ends in none of TERM_FINAL,
// CONCAT_ENCODED, CONCAT_LITERAL.
void TextEncodeFinish(TextWords *array);
// Appends a literal run of the text after the array's last element, then
// TERM_FINAL. REQUIRES: the array ends a string.
void TextEncodeLiteral(TextWords *array, const char16_t *text);

// ---------------------------------------------------------------------------
// Validation and walking. Every walker takes the current position and the
// end of the range and returns the position after what it consumed. In the
// checking mode a violation is a failed assertion (after the diagnostic
// dump); in the quiet mode the walker returns null.
// ---------------------------------------------------------------------------
enum TextParseMode : uint32_t {
    kTextParseQuiet = 0,
    kTextParseCheck = 1,
};

// Validates an element list up to and including its terminator. A whole
// string of n words before its TERM_FINAL is valid when this returns
// data + n + 1 for term = data + n + 1.
const char16_t *TextValidate(const char16_t *data, const char16_t *term, TextParseMode mode);
// 1 when the string starts with a text id and is valid (quiet mode); 0 for
// null.
uint32_t TextIsEncoded(TextString string);
const char16_t *TextSkipValue(const char16_t *data, const char16_t *term, TextParseMode mode);
// From the first character to after the closing TERM_INTERMEDIATE.
const char16_t *TextSkipLiteral(const char16_t *data, const char16_t *term, TextParseMode mode);
// One parameter that is not a nested list.
const char16_t *TextSkipParam(const char16_t *data, const char16_t *term, TextParseMode mode);
// A text id and its optional key.
const char16_t *TextSkipIdKey(const char16_t *data, const char16_t *term, TextParseMode mode);
// Checking mode; the value wraps at 32 (64) bits.
const char16_t *TextReadValue(const char16_t *data, const char16_t *term, uint32_t *value);
const char16_t *TextReadValue64(const char16_t *data, const char16_t *term, uint64_t *value);
// Key 0 when the id carries none.
const char16_t *TextReadIdKey(const char16_t *data, const char16_t *term, uint32_t *id, uint64_t *key);

// The parse in progress of the current context, for the diagnostic dump.
// REQUIRES: Begin: none in progress, pointers non-null; End: one in progress.
void TextParseBegin(const char16_t *data, const char16_t *term);
void TextParseBeginSubstitute(const char16_t *data, const char16_t *term, uint32_t targetId,
                              const char16_t *templateText);
void TextParseEnd();
// Logs the words of the parse in progress (and the template of a
// substitution) at level 2.
void TextParseDump();

// ---------------------------------------------------------------------------
// Building encoded strings. Each call returns a new buffer of the context's
// pool, valid and unchanged until the context's next TextBufferReleaseAll.
// Inputs and results are validated in the checking mode.
// ---------------------------------------------------------------------------
TextString TextEncodeId(uint32_t id);
TextString TextEncodeIdParams(uint32_t id, TextParams params);
// raw: the coded id and key words.
TextString TextEncodeRawIdParams(const char16_t *raw, TextParams params);
TextString TextAppendId(TextString encoded, uint32_t id);
TextString TextAppendIdParams(TextString encoded, uint32_t id, TextParams params);
// REQUIRES: encoded2 non-null and not empty.
TextString TextConcat(TextString encoded1, TextString encoded2);
// The same into a caller's array; they return the array's data.
TextString TextArrayEncodeId(TextWords *array, uint32_t id);
TextString TextArrayEncodeIdParams(TextWords *array, uint32_t id, TextParams params);
TextString TextArrayAppendId(TextWords *array, uint32_t id);
TextString TextArrayAppendIdParams(TextWords *array, uint32_t id, TextParams params);
TextString TextArrayConcat(TextWords *array, TextString encoded);
// A literal run after the array's string (never first: a string begins
// with a text id). Characters below 10 are not text. REQUIRES: the array
// holds a string; text not empty.
TextString TextArrayAppendLiteral(TextWords *array, const char16_t *text);

// Gives back every buffer handed out since the last call; at most 16 are
// kept for reuse.
void TextBufferReleaseAll();

// Replaces each parameter whose code lies in lo..hi by the encoded string
// that callback(value) returns, as nested parameter 10 + (code - lo), or by
// an empty literal parameter 7 + (code - lo) when it returns null. A result
// that is not a valid string becomes text id 0. REQUIRES: TextIsEncoded.
using TextSubstituteCallback = TextString (*)(uint32_t value);
TextString TextSubstitute(TextString encoded, uint32_t lo, uint32_t hi, TextSubstituteCallback callback);

// ---------------------------------------------------------------------------
// Settings.
// ---------------------------------------------------------------------------
void TextSetLanguage(uint32_t language);
uint32_t TextGetLanguage();
// 0 male, 1 female.
void TextSetGender(uint32_t flag);
// The text ids whose stored strings are enciphered: bit n mod 32 of word
// n / 32. The words are the caller's and must outlive the context.
// REQUIRES: a current context; words non-null; a later call passes the same
// count.
void TextSetSecuredIds(uint32_t bitCount, const uint32_t *words);
// The installed set; null and 0 before TextSetSecuredIds.
const uint32_t *TextGetSecuredIds(uint32_t *bitCount);

// ---------------------------------------------------------------------------
// Text string files. Rows 0..17 (one per language) of files holding
// stringsPerFile string records each; text id n of language L is record
// n mod stringsPerFile of file n / stringsPerFile of row L.
// ---------------------------------------------------------------------------
inline constexpr uint32_t kTextLanguageRows = 18;
// Called once per file with its archive file id, when a string of it is
// first needed; it runs inside TextPump's file polling and must not call the
// text system.
using TextFetchCallback = void (*)(uint32_t fileId);
void TextSetFetchCallback(TextFetchCallback callback, uint32_t stringsPerFile);
// names: count file names (pseudo names of archive files, or null where
// none is supplied), kept by reference. REQUIRES: row < 18 and still empty;
// TextSetFetchCallback has run.
void TextSetLanguageFiles(uint32_t row, uint32_t count, const FileName *names);

// Advances the cache clock, evicts idle strings, polls the files being
// loaded and completes every request whose strings became available. All
// callbacks not run inside TextDecodeRequest run here.
void TextPump(uint32_t elapsedMs);

// ---------------------------------------------------------------------------
// Decoding.
// ---------------------------------------------------------------------------
struct TextRequest;
// text: the display text, valid only during the call.
using TextDecodeCallback = void (*)(void *param, const char16_t *text);
// Asks for the display text of a valid encoded string in the context's
// current language. The callback runs before this returns when every string
// is cached, else inside a later TextPump.
TextRequest *TextDecodeRequest(TextString encoded, TextDecodeCallback callback, void *param);
// Cancels every pending request made with this callback and parameter; their
// callbacks do not run. May be called from inside such a callback.
void TextCancelDecode(TextDecodeCallback callback, void *param);

// The key that the string carries for a text id (the last element with that
// id wins, nested lists included); *key is left as it is when none has it,
// so the caller sets it to 0 first.
void TextFindKey(TextString encoded, const char16_t *term, uint32_t id, uint64_t *key);
// The template of a stored string record (docs/formats/textstring.md),
// deciphered with key when it is not 0; NUL-terminated and valid until the
// next decoding in the same context. REQUIRES: a record of at least 6 bytes
// with 1..16 bits per character.
const char16_t *TextDecodeRecord(const uint8_t *record, uint64_t key);
