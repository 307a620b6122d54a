// The encoder: appends elements and values to a caller's word array. Only
// the destination array grows; nothing else is allocated.
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Text/textint.h"

namespace {

// Takes the place of a literal parameter's character below STRING_CHAR_FIRST, one for one; U+FFFD
// is Unicode's replacement character.
constexpr char16_t kTextLiteralReplacement = 0xFFFD;

void Push(TextWords *array, uint32_t word) {
    ArrayPush(array, static_cast<char16_t>(word));
}

// A non-empty array's TERM_FINAL becomes CONCAT_ENCODED, ready for the next
// element.
void OpenForAppend(TextWords *array) {
    // An empty array has no terminator to reopen, so its first element simply starts at index 0.
    if (array->count == 0)
        return;
    ASSERTMSG(ArrayBack(array) == TERM_FINAL, "TextEncode: the array does not end a string");
    ArrayBack(array) = CONCAT_ENCODED;
}

// Copies one coded value (a raw id or key) word by word.
const char16_t *CopyRawValue(TextWords *array, const char16_t *raw) {
    // The first word without WORD_BIT_MORE is the value's last. It is copied too, and the returned
    // pointer stands just behind it, where a key may follow.
    for (;;) {
        const char16_t word = *raw++;
        ASSERTMSG((word & ~WORD_BIT_MORE) >= WORD_VALUE_BASE, "TextEncode: raw id or key is not a value");
        Push(array, word);
        if (!(word & WORD_BIT_MORE))
            return raw;
    }
}

void EncodeParams(TextWords *array, const TextParam *params, uint32_t count) {
    // The list ends at count or at the first zero code, whichever comes first.
    for (uint32_t n = 0; n < count && params[n].code != 0; ++n) {
        const TextParam &param = params[n];
        Push(array, WORD_VALUE_BASE + param.code);
        if (param.code >= kTextParamFirstLiteral && param.code < kTextParamFirstNested) {
            ASSERTMSG(param.text, "TextEncode: literal parameter is null");
            for (const char16_t *at = param.text; *at; ++at) {
                // Literals carry what servers and players typed: a character
                // below the lowest literal one would end the run early or
                // break the string, so it becomes the replacement character.
                if (*at < STRING_CHAR_FIRST) {
                    LogReport(2, __FILE__, __LINE__, "TextEncode: a control character in a literal replaced");
                    Push(array, kTextLiteralReplacement);
                    continue;
                }
                // The backslash keeps the tag pass from reading the bracket as a tag: a[b is
                // stored as a, backslash, [, b. A typed backslash is escaped too, or it would
                // swallow the character behind it.
                if (*at == u'[' || *at == u'\\' || *at == u']')
                    Push(array, u'\\');
                Push(array, *at);
            }
            Push(array, TERM_INTERMEDIATE);
        } else if (param.code >= kTextParamFirstNested && param.code < kTextParamFirstReference) {
            ASSERTMSG(param.text, "TextEncode: nested parameter is null");
            // The nested string's TERM_FINAL would end the outer string as well, so it is left out
            // and TERM_INTERMEDIATE closes the run.
            for (const char16_t *at = param.text; *at != TERM_FINAL; ++at)
                Push(array, *at);
            Push(array, TERM_INTERMEDIATE);
        } else {
            TextEncodeValue(array, param.number);
        }
    }
}

}  // namespace

// One bit per id, 32 to a word: id 37 is bit 5 of word 1. Without a table, or past its end, an id
// counts as not secured.
bool TextIsSecured(const TextContext *context, uint32_t id) {
    return context->securedWords && id < context->securedBitCount &&
           (context->securedWords[id / 32] >> (id % 32) & 1);
}

void TextEncodeValue(TextWords *array, uint32_t value) {
    if (value < WORD_VALUE_RANGE) {
        Push(array, value + WORD_VALUE_BASE);
        return;
    }
    // Finds the place value of the leading digit. The factor is 64 bits wide so that multiplying
    // it cannot overflow for a large 32-bit value.
    uint64_t factor = WORD_VALUE_RANGE;
    while (value / factor >= WORD_VALUE_RANGE)
        factor *= WORD_VALUE_RANGE;
    // Digits go out highest first, each but the last with WORD_BIT_MORE. WORD_VALUE_RANGE squared
    // plus 5 gives the digits 1, 0 and 5, and only the 5 lacks the bit.
    for (; factor != 1; factor /= WORD_VALUE_RANGE)
        Push(array, uint32_t(value / factor % WORD_VALUE_RANGE) + WORD_VALUE_BASE + WORD_BIT_MORE);
    Push(array, value % WORD_VALUE_RANGE + WORD_VALUE_BASE);
}

void TextEncodeFinish(TextWords *array) {
    ASSERTMSG(array->count != 0, "TextEncode: nothing to finish");
    const char16_t last = ArrayBack(array);
    // TERM_INTERMEDIATE is allowed here, since a literal or nested parameter ends with it.
    ASSERTMSG(last != TERM_FINAL && last != CONCAT_ENCODED && last != CONCAT_LITERAL,
              "TextEncode: the string ends in a terminator");
    Push(array, TERM_FINAL);
}

void TextEncodeElement(TextWords *array, uint32_t id, const TextParam *params, uint32_t count) {
    OpenForAppend(array);
    if (TextIsSecured(TextGetContext(), id)) {
        LogPrintf(2, "Text: Encoding encrypted string (%u). Check this string's security field.", id);
        // Id 0 is encoded in place of the secured one; the parameters still follow it.
        id = 0;
    }
    TextEncodeValue(array, id);
    EncodeParams(array, params, count);
    TextEncodeFinish(array);
}

void TextEncodeRawElement(TextWords *array, const char16_t *raw, const TextParam *params, uint32_t count) {
    ASSERT(raw);
    OpenForAppend(array);
    raw = CopyRawValue(array, raw);
    // A second value counts as the key only if its first word has WORD_BIT_MORE, so the word
    // behind the id must be readable.
    if (*raw & WORD_BIT_MORE)
        CopyRawValue(array, raw);
    EncodeParams(array, params, count);
    TextEncodeFinish(array);
}

void TextEncodeLiteral(TextWords *array, const char16_t *text) {
    ASSERT(text);
    // Unlike OpenForAppend, this does not accept an empty array: a literal can only continue a
    // finished string.
    ASSERTMSG(array->count && ArrayBack(array) == TERM_FINAL, "TextEncode: the array does not end a string");
    ArrayBack(array) = CONCAT_LITERAL;
    // Brackets and backslashes are copied as they stand, without the escaping EncodeParams does.
    for (const char16_t *at = text; *at; ++at) {
        ASSERTMSG(*at >= STRING_CHAR_FIRST, "TextEncode: a literal below the first character");
        Push(array, *at >= STRING_CHAR_FIRST ? *at : u' ');
    }
    Push(array, TERM_INTERMEDIATE);
    Push(array, TERM_FINAL);
}

void TextEncodeAppend(TextWords *array, TextString encoded) {
    ASSERT(encoded);
    OpenForAppend(array);
    // The encoded string must hold at least one word before its TERM_FINAL, or the check in
    // TextEncodeFinish fails. It must not be the string just reopened, whose terminator is already
    // overwritten.
    for (const char16_t *at = encoded; *at != TERM_FINAL; ++at)
        Push(array, *at);
    TextEncodeFinish(array);
}
