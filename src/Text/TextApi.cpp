// The text API: building encoded strings in pool buffers, the settings, the
// substitution of player references and the decode requests.
#include <new>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Text/textint.h"

namespace {

// Validates a whole string in the checking mode inside a parse bracket.
void Check(TextString string) {
    // TextEnd gives the position after TERM_FINAL, the end that TextValidate expects: a string of
    // three words and its terminator is checked over four.
    TextCheckString(string, TextEnd(string));
}

// Checks a finished array over its own count, which includes TERM_FINAL. The count is tested first
// because an empty array has no word to validate.
void CheckArray(const TextWords *array) {
    ASSERTMSG(array->count != 0, "TextApi: empty result");
    TextCheckString(array->data, array->data + array->count);
}

// Copies a string with its TERM_FINAL.
void CopyInto(TextWords *array, TextString string) {
    const uint32_t words = uint32_t(TextEnd(string) - string);
    ArrayGrow(array, words, words);
    ArrayCopy(array->data, string, words);
}

// The first string of an append: validated when not empty.
void CheckFirst(TextString encoded) {
    // An empty string has no element to validate, so it is let through like null; callers that
    // need a non-null string assert that themselves.
    if (encoded && *encoded != TERM_FINAL)
        Check(encoded);
}

void CheckSecond(TextString encoded) {
    ASSERTMSG(encoded && *encoded != TERM_FINAL, "TextApi: the appended string is null or empty");
    Check(encoded);
}

// Folds the upper half of the mixed pointers into the lower one so that both count on 64-bit
// builds. Widening to 64 bits first keeps the shift by 32 defined where pointers have 32 bits.
// Different pairs can share a hash, which is why FindRequest compares both fields.
uint32_t RequestHash(TextDecodeCallback callback, void *param) {
    const uintptr_t key = reinterpret_cast<uintptr_t>(callback) ^ reinterpret_cast<uintptr_t>(param);
    return uint32_t(key ^ (uint64_t(key) >> 32));
}

TextRequest *FindRequest(TextContext *context, TextDecodeCallback callback, void *param) {
    return HashFind(&context->requestHash, RequestHash(callback, param),
                    [&](const TextRequest *r) { return r->callback == callback && r->param == param; });
}

// The walk of TextSubstitute over one element list, writing to out.
const char16_t *SubstituteList(const char16_t *data, const char16_t *term, uint32_t lo, uint32_t hi,
                               TextSubstituteCallback callback, TextWords *out) {
    for (;;) {
        ASSERT(data < term);
        const char16_t w = *data;
        // The terminator is copied as found, so a nested list closes with TERM_INTERMEDIATE and
        // the outermost one with TERM_FINAL. The returned position lets the caller go on right
        // after a nested list.
        if (w == TERM_INTERMEDIATE || w == TERM_FINAL) {
            ArrayPush(out, w);
            return data + 1;
        }
        const char16_t *from = data;
        if (w == CONCAT_LITERAL)
            data = TextSkipLiteral(data + 1, term, kTextParseCheck);
        else
            data = TextSkipIdKey(data + (w == CONCAT_ENCODED), term, kTextParseCheck);
        for (; from < data; ++from)
            ArrayPush(out, *from);
        // A literal run carries no parameters, so the next word already belongs to the list.
        if (w == CONCAT_LITERAL)
            continue;
        while (!IsElementEnd(*data)) {
            // Word 0x10D, for example, is code 13. A word below WORD_VALUE_BASE wraps to a huge
            // number, falls outside lo..hi and is left to TextSkipParam to judge.
            const uint32_t code = *data - WORD_VALUE_BASE;
            if (IsParamSegment(data)) {
                ArrayPush(out, *data);
                // The recursion also replaces references inside nested strings, and it copies the
                // list's closing terminator itself.
                data = SubstituteList(data + 1, term, lo, hi, callback, out);
            } else if (code >= lo && code <= hi) {
                uint32_t value = 0;
                // The bounds are saved because the bracket is closed around the callback and has
                // to be reopened on the same range; TextParseBegin does not accept a parse already
                // in progress.
                const char16_t *start = TextGetContext()->parseStart;
                const char16_t *end = TextGetContext()->parseEnd;
                data = TextReadValue(data + 1, term, &value);
                // The callback may build strings of its own, which brackets
                // parses of their own.
                TextParseEnd();
                TextString name = callback(value);
                TextParseBegin(start, end);
                if (name) {
                    // With lo = 13, code 14 becomes nested code 11 (word 0x10B), or literal code 8
                    // (word 0x108) when there is no name. The order of the references is kept.
                    ArrayPush(out, char16_t(WORD_VALUE_BASE + kTextParamFirstNested + (code - lo)));
                    // The name's TERM_FINAL is left out, since inside the list it would end the
                    // whole string; the TERM_INTERMEDIATE pushed below closes the parameter in its
                    // place.
                    for (; *name != TERM_FINAL; ++name)
                        ArrayPush(out, *name);
                } else {
                    ArrayPush(out, char16_t(WORD_VALUE_BASE + kTextParamFirstLiteral + (code - lo)));
                }
                ArrayPush(out, TERM_INTERMEDIATE);
            } else {
                const char16_t *param = data;
                data = TextSkipParam(data, term, kTextParseCheck);
                for (; param < data; ++param)
                    ArrayPush(out, *param);
            }
            ASSERT(data < term);
        }
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Building.
// ---------------------------------------------------------------------------
TextString TextEncodeId(uint32_t id) {
    return TextEncodeIdParams(id, {});
}

TextString TextEncodeIdParams(uint32_t id, TextParams params) {
    TextWords *words = &TextBufferTake(TextGetContext())->words;
    TextEncodeElement(words, id, params.begin(), uint32_t(params.size()));
    CheckArray(words);
    return words->data;
}

// The raw words are not checked on the way in; a malformed id or key shows up when the result is
// validated.
TextString TextEncodeRawIdParams(const char16_t *raw, TextParams params) {
    TextWords *words = &TextBufferTake(TextGetContext())->words;
    TextEncodeRawElement(words, raw, params.begin(), uint32_t(params.size()));
    CheckArray(words);
    return words->data;
}

TextString TextAppendId(TextString encoded, uint32_t id) {
    return TextAppendIdParams(encoded, id, {});
}

TextString TextAppendIdParams(TextString encoded, uint32_t id, TextParams params) {
    ASSERT(encoded);
    CheckFirst(encoded);
    TextWords *words = &TextBufferTake(TextGetContext())->words;
    CopyInto(words, encoded);
    TextEncodeElement(words, id, params.begin(), uint32_t(params.size()));
    CheckArray(words);
    return words->data;
}

TextString TextConcat(TextString encoded1, TextString encoded2) {
    ASSERT(encoded1);
    CheckFirst(encoded1);
    // Both inputs are validated before a buffer is taken, so nothing is copied from a string that
    // fails.
    CheckSecond(encoded2);
    TextWords *words = &TextBufferTake(TextGetContext())->words;
    CopyInto(words, encoded1);
    TextEncodeAppend(words, encoded2);
    CheckArray(words);
    return words->data;
}

TextString TextArrayEncodeId(TextWords *array, uint32_t id) {
    return TextArrayEncodeIdParams(array, id, {});
}

TextString TextArrayEncodeIdParams(TextWords *array, uint32_t id, TextParams params) {
    ASSERT(array);
    // Drops the old contents, and writing restarts at the front of the array. Parameter texts must
    // therefore not point into this same array.
    array->count = 0;
    TextEncodeElement(array, id, params.begin(), uint32_t(params.size()));
    CheckArray(array);
    return array->data;
}

TextString TextArrayAppendId(TextWords *array, uint32_t id) {
    return TextArrayAppendIdParams(array, id, {});
}

TextString TextArrayAppendIdParams(TextWords *array, uint32_t id, TextParams params) {
    ASSERT(array);
    // An empty array is accepted and the element then becomes its first, unlike in
    // TextArrayAppendLiteral.
    if (array->count)
        CheckArray(array);
    TextEncodeElement(array, id, params.begin(), uint32_t(params.size()));
    CheckArray(array);
    return array->data;
}

TextString TextArrayConcat(TextWords *array, TextString encoded) {
    ASSERT(array);
    if (array->count)
        CheckArray(array);
    CheckSecond(encoded);
    TextEncodeAppend(array, encoded);
    CheckArray(array);
    return array->data;
}

TextString TextArrayAppendLiteral(TextWords *array, const char16_t *text) {
    ASSERT(array);
    ASSERT(text && *text);
    // Unconditional, so an empty array fails here: a literal run cannot be the start of a string.
    CheckArray(array);
    TextEncodeLiteral(array, text);
    CheckArray(array);
    return array->data;
}

TextString TextSubstitute(TextString encoded, uint32_t lo, uint32_t hi, TextSubstituteCallback callback) {
    ASSERT(encoded && callback);
    // A range of at most three codes, such as 13..15, keeps the replacements within 10..12 and
    // 7..9.
    ASSERT(lo >= 1 && lo <= hi && hi <= kTextParamLast);
    // The callback may take further pool buffers but must not call TextBufferReleaseAll, which
    // would give back this one while it is being written.
    TextBuffer *buffer = TextBufferTake(TextGetContext());
    const char16_t *term = TextEnd(encoded);
    TextParseBegin(encoded, term);
    SubstituteList(encoded, term, lo, hi, callback, &buffer->words);
    TextParseEnd();
    TextWords *words = &buffer->words;
    // Quiet mode, because the inserted names come from the callback and can make the nesting too
    // deep. Both null and a stop before the last word count as failure.
    if (TextValidate(words->data, words->data + words->count, kTextParseQuiet) != words->data + words->count) {
        // Emptied first, otherwise id 0 would be appended to the rejected words.
        words->count = 0;
        TextEncodeElement(words, 0, nullptr, 0);
    }
    return words->data;
}

// ---------------------------------------------------------------------------
// Settings.
// ---------------------------------------------------------------------------
void TextSetLanguage(uint32_t language) {
    TextGetContext()->language = language;
}

uint32_t TextGetLanguage() {
    return TextGetContext()->language;
}

void TextSetGender(uint32_t flag) {
    TextGetContext()->gender = flag;
}

void TextSetSecuredIds(uint32_t bitCount, const uint32_t *words) {
    ASSERT(words);
    TextContext *context = TextGetContext();
    // Only the pointer is kept. A later call may install other words, but the bit count is fixed
    // by the first.
    ASSERTMSG(!context->securedWords || context->securedBitCount == bitCount,
              "TextApi: the secured id set changed its size");
    context->securedBitCount = bitCount;
    context->securedWords = words;
}

const uint32_t *TextGetSecuredIds(uint32_t *bitCount) {
    const TextContext *context = TextGetContext();
    *bitCount = context->securedBitCount;
    return context->securedWords;
}

void TextPump(uint32_t elapsedMs) {
    TextCachePump(elapsedMs);
}

// ---------------------------------------------------------------------------
// Requests.
// ---------------------------------------------------------------------------
TextRequest *TextDecodeRequest(TextString encoded, TextDecodeCallback callback, void *param) {
    ASSERT(encoded && callback);
    // The first word must be a value digit, so an empty string or a leading literal is refused:
    // 0x8101 without its more-bit is 0x101 and passes, 3 does not.
    ASSERT((*encoded & ~WORD_BIT_MORE) >= WORD_VALUE_BASE);
    Check(encoded);
    TextContext *context = TextGetContext();
    TextRequest *request = ListFirst(&context->requestsFree);
    if (!request)
        request = new (MemAlloc(sizeof(TextRequest), kMemZero, "TextDecode", __LINE__)) TextRequest;
    ListPushBack(&context->requestsInUse, request);
    request->callback = callback;
    request->param = param;
    request->delivering = 0;
    // Entered before decoding begins, because the callback may run inside TextDecodeBegin and a
    // TextCancelDecode made there has to find the request. For the same reason the returned
    // request may already be finished and back on the free list.
    HashInsert(&context->requestHash, request, RequestHash(callback, param));
    TextDecodeBegin(request, context, encoded, context->language, context->gender);
    return request;
}

void TextRequestRelease(TextContext *context, TextRequest *request) {
    // A request cancelled through TextCancelDecode has already left the hash when it gets here, so
    // this removal must tolerate one that is no longer in it.
    HashRemove(&context->requestHash, request);
    request->callback = nullptr;
    request->param = nullptr;
    request->delivering = 0;
    ListPushFront(&context->requestsFree, request);
}

void TextCancelDecode(TextDecodeCallback callback, void *param) {
    TextContext *context = TextGetContext();
    // The same pair may have been requested several times. Each pass takes one request out of the
    // hash, which is what ends the loop.
    while (TextRequest *request = FindRequest(context, callback, param)) {
        HashRemove(&context->requestHash, request);
        // Cleared even when the request cannot be released yet: one with strings still pending
        // stays off the free list, without a callback to run.
        request->callback = nullptr;
        request->param = nullptr;
        // A request whose callback is running is released once, by the stage
        // that runs it, after the callback returns: released here as well,
        // it could be reused by a request made inside the same callback and
        // then released under its new owner.
        if (request->pending == 0 && !request->delivering)
            TextRequestRelease(context, request);
    }
}
