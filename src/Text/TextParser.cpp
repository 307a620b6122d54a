// Validation and walking of encoded strings, and the parser's diagnostic
// dump. The walkers work in place and allocate nothing.
#include <cstring>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Text/textint.h"

namespace {

// A violated rule: null in the quiet mode; in the checking mode the dump and
// a failed assertion whose text is the rule as written.
const char16_t *ParseFail(TextParseMode mode, const char *expression, int line) {
    if (mode == kTextParseQuiet)
        return nullptr;
    // The dump comes before the assertion because the assertion's text names only the rule; the
    // words that broke it come from the range kept by TextParseBegin.
    TextParseDump();
    EdAssertFail(expression, __FILE__, line);
}

// Returns from the function that uses it, so it fits only functions whose result is a const
// char16_t *. The line passed on is that of the use.
#define TEXT_RULE(mode, cond) \
    do { \
        if (!(cond)) \
            return ParseFail((mode), #cond, __LINE__); \
    } while (0)

// Logs words as "%04x " groups, 8 to a line, then an empty line.
void DumpWords(const char16_t *data, const char16_t *end) {
    char line[8 * 5 + 1];
    uint32_t used = 0;
    for (const char16_t *at = data; at < end; ++at) {
        // A 16-bit word takes exactly four hex digits, so each group is 5 characters and used
        // meets 40 after the eighth. Eleven words give a line of 8 and a line of 3.
        used += StrPrintfA(line + used, sizeof line - used, "%04x ", uint32_t(*at));
        if (used == 8 * 5) {
            LogPrintf(2, "%s", line);
            used = 0;
        }
    }
    if (used)
        LogPrintf(2, "%s", line);
    LogPrintf(2, "");
}

// The value reader at 32 or 64 bits; the sum wraps at its width.
template <typename T>
const char16_t *ReadValue(const char16_t *data, const char16_t *term, T *result) {
    // The words are digits in base WORD_VALUE_RANGE, most significant first, each stored with
    // WORD_VALUE_BASE added; WORD_BIT_MORE marks all but the last. Digits 2 then 5 give 2 *
    // WORD_VALUE_RANGE + 5.
    T sum = 0;
    for (;;) {
        TEXT_RULE(kTextParseCheck, data < term);
        const uint32_t value = *data++;
        TEXT_RULE(kTextParseCheck, (value & ~WORD_BIT_MORE) >= WORD_VALUE_BASE);
        if (!(value & WORD_BIT_MORE)) {
            *result = sum + value - WORD_VALUE_BASE;
            return data;
        }
        sum = (sum + (value & ~WORD_BIT_MORE) - WORD_VALUE_BASE) * WORD_VALUE_RANGE;
    }
}

// Walks elements up to the list's terminator and returns the position after it, or null when a
// rule fails in the quiet mode. It calls itself for nested lists; depth counts the lists open
// around this one.
const char16_t *ValidateList(const char16_t *data, const char16_t *term, TextParseMode mode, uint32_t depth) {
    for (;;) {
        TEXT_RULE(mode, data < term);
        const char16_t w = *data;
        if (w == TERM_INTERMEDIATE) {
            TEXT_RULE(mode, data + 1 < term);
            return data + 1;
        }
        if (w == TERM_FINAL) {
            // A nested list that ends here returns term, and the enclosing list then fails its
            // data < term rule, so TERM_FINAL can close only the outermost list.
            TEXT_RULE(mode, data + 1 == term);
            return data + 1;
        }
        // TextSkipLiteral consumes the run's own TERM_INTERMEDIATE, so that word is not taken for
        // the end of this list.
        if (w == CONCAT_LITERAL) {
            data = TextSkipLiteral(data + 1, term, mode);
            if (!data)
                return nullptr;
            continue;
        }
        if (w == CONCAT_ENCODED)
            ++data;
        data = TextSkipIdKey(data, term, mode);
        if (!data)
            return nullptr;
        for (;;) {
            TEXT_RULE(mode, data < term);
            // The word is left in place: the outer loop decides whether it ends the list or starts
            // the next element.
            if (IsElementEnd(*data))
                break;
            if (IsParamSegment(data)) {
                // Only the quiet mode meets outside strings; the checking
                // mode walks strings already accepted.
                if (mode == kTextParseQuiet && depth >= kTextMaxNesting)
                    return nullptr;
                data = ValidateList(data + 1, term, mode, depth + 1);
            } else {
                data = TextSkipParam(data, term, mode);
            }
            if (!data)
                return nullptr;
        }
    }
}

}  // namespace

const char16_t *TextSkipValue(const char16_t *data, const char16_t *term, TextParseMode mode) {
    for (;;) {
        TEXT_RULE(mode, data < term);
        TEXT_RULE(mode, (*data & ~WORD_BIT_MORE) >= WORD_VALUE_BASE);
        TEXT_RULE(mode, (*data & ~WORD_BIT_MORE) < WORD_VALUE_BASE + WORD_VALUE_RANGE);
        if (!(*data++ & WORD_BIT_MORE))
            return data;
    }
}

const char16_t *TextSkipLiteral(const char16_t *data, const char16_t *term, TextParseMode mode) {
    for (;;) {
        TEXT_RULE(mode, data < term);
        TEXT_RULE(mode, (*data == TERM_INTERMEDIATE) || (*data >= STRING_CHAR_FIRST));
        if (*data++ == TERM_INTERMEDIATE)
            return data;
    }
}

const char16_t *TextSkipParam(const char16_t *data, const char16_t *term, TextParseMode mode) {
    TEXT_RULE(mode, data < term);
    TEXT_RULE(mode, IsParam(data));
    // A nested list needs the recursion of ValidateList, so callers must sort it out before they
    // come here.
    TEXT_RULE(mode, !IsParamSegment(data));
    if (IsParamLiteral(data))
        return TextSkipLiteral(data + 1, term, mode);
    return TextSkipValue(data + 1, term, mode);
}

const char16_t *TextSkipIdKey(const char16_t *data, const char16_t *term, TextParseMode mode) {
    data = TextSkipValue(data, term, mode);
    if (!data)
        return nullptr;
    TEXT_RULE(mode, data < term);
    // The bit on the first word after the id announces a key; without it the word is left for the
    // caller as a parameter or an element end. TextReadIdKey makes the same test, and the two must
    // change together.
    if (*data & WORD_BIT_MORE) {
        data = TextSkipValue(data, term, mode);
        if (!data)
            return nullptr;
    }
    TEXT_RULE(mode, data <= term);
    return data;
}

const char16_t *TextValidate(const char16_t *data, const char16_t *term, TextParseMode mode) {
    return ValidateList(data, term, mode, 0);
}

const char16_t *TextEnd(TextString string) {
    ASSERT(string);
    const char16_t *at = string;
    // Only TERM_FINAL stops the scan, so the string must hold one.
    while (*at != TERM_FINAL)
        ++at;
    return at + 1;
}

uint32_t TextIsEncoded(TextString string) {
    if (!string || (*string & ~WORD_BIT_MORE) < WORD_VALUE_BASE)
        return 0;
    const char16_t *term = TextEnd(string);
    // A list closed early by TERM_INTERMEDIATE gives a position before term, so it counts as not
    // encoded, just like the null of a failed rule.
    return TextValidate(string, term, kTextParseQuiet) == term;
}

const char16_t *TextReadValue(const char16_t *data, const char16_t *term, uint32_t *result) {
    return ReadValue(data, term, result);
}

const char16_t *TextReadValue64(const char16_t *data, const char16_t *term, uint64_t *result) {
    return ReadValue(data, term, result);
}

const char16_t *TextReadIdKey(const char16_t *data, const char16_t *term, uint32_t *id, uint64_t *key) {
    data = TextReadValue(data, term, id);
    TEXT_RULE(kTextParseCheck, data < term);
    *key = 0;
    if (*data & WORD_BIT_MORE)
        data = TextReadValue64(data, term, key);
    return data;
}

void TextCheckString(const char16_t *data, const char16_t *term) {
    // The bracket gives a failed rule its words to dump. Brackets do not nest, so no other parse
    // may be in progress here.
    TextParseBegin(data, term);
    // A list that ends early (a top-level TERM_INTERMEDIATE) leaves words
    // before the end: the string's TERM_FINAL is not its last word.
    if (TextValidate(data, term, kTextParseCheck) != term) {
        TextParseDump();
        EdAssertFail("data + 1 == term", __FILE__, __LINE__);
    }
    TextParseEnd();
}

const char16_t *TextSkipList(const char16_t *data, const char16_t *term) {
    return TextValidate(data, term, kTextParseCheck);
}

void TextParseBegin(const char16_t *data, const char16_t *term) {
    TextParseBeginSubstitute(data, term, 0, nullptr);
}

void TextParseBeginSubstitute(const char16_t *data, const char16_t *term, uint32_t targetId,
                              const char16_t *templateText) {
    TextContext *context = TextGetContext();
    ASSERTMSG(!context->parseStart, "TextParser: a parse is already in progress");
    ASSERT(data && term);
    // Only the pointers are kept, so the words and the template must stay in place until
    // TextParseEnd.
    context->parseStart = data;
    context->parseEnd = term;
    context->parseTargetId = targetId;
    context->parseTemplate = templateText;
}

void TextParseEnd() {
    TextContext *context = TextGetContext();
    ASSERTMSG(context->parseStart, "TextParser: no parse in progress");
    context->parseStart = context->parseEnd = nullptr;
    context->parseTargetId = 0;
    context->parseTemplate = nullptr;
}

void TextParseDump() {
    const TextContext *context = TextGetContext();
    LogPrintf(2, "Text parser data string:");
    if (context->parseStart)
        DumpWords(context->parseStart, context->parseEnd);
    else
        LogPrintf(2, "");
    if (context->parseTemplate) {
        LogPrintf(2, "Text parser substitute string %u:", context->parseTargetId);
        const char16_t *templateText = context->parseTemplate;
        DumpWords(templateText, templateText + StrLenW(templateText));
    }
}
