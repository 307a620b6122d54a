// Stored string decoding (a record's key, deciphering and unpacking) and the
// stages of a decode request: each stage replaces the elements whose strings
// have arrived by their filled templates and asks for the ids that have
// become ready, until only literal runs remain.
#include <cstring>
#include "Platform/PlatApi.h"

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Hash.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Crypt/CptApi.h"
#include "Text/textint.h"

namespace {

// Bytes 0-1 hold the record's whole size with this header, bytes 2-3 the base character and byte 4
// the bits per code, low byte first. The decoder does not read byte 5.
constexpr uint32_t kDecodeRecordHeader = 6;

// The characters of packed codes 1..31.
constexpr char16_t kCommonChars[32] = {
    0,    u'0', u'1', u'2', u'3', u'4', u'5', u'6', u's', u't', u'r', u'n', u'u', u'm', u'(', u')',
    u'[', u']', u'<', u'>', u'%', u'#', u'/', u':', u'-', u'\'', u'"', u' ', u',', u'.', u'!', u'\n',
};

void Push(TextWords *out, char16_t word) {
    ArrayPush(out, word);
}

void PushText(TextWords *out, const char16_t *text) {
    for (; *text; ++text)
        Push(out, *text);
}

// The key is written before the parameters are walked, so if an id occurs more than once the last
// one visited wins, a nested one over its parent. If the id does not occur, *key keeps what the
// caller put there.
const char16_t *FindKeyList(const char16_t *data, const char16_t *term, uint32_t id, uint64_t *key) {
    return TextWalkList(data, term, [&](uint32_t elementId, uint64_t elementKey, const char16_t *params) {
        if (elementId == id)
            *key = elementKey;
        return TextWalkParams(params, term, [&](const char16_t *list) { return FindKeyList(list, term, id, key); });
    });
}

// Skips an element's parameters (nested lists included).
const char16_t *SkipParams(const char16_t *data, const char16_t *term) {
    return TextWalkParams(data, term, [&](const char16_t *list) { return TextSkipList(list, term); });
}

// Whether every nested list of the parameters holds literal runs only.
bool ParamsReady(const char16_t *data, const char16_t *term, CArray<uint32_t> *ids) {
    // The caller's id list serves as scratch space: ids found here only move its count, which is
    // put back, so ids already gathered for the next stage survive the test.
    const uint32_t before = ids->count;
    TextWalkParams(data, term, [&](const char16_t *list) { return TextCollectIds(list, term, ids); });
    const bool ready = ids->count == before;
    ids->count = before;
    return ready;
}

// Template tags: "%num1%".."%num6%" are codes 1..6, "%str1%".."%str3%" 7..9.
uint32_t TagCode(const char16_t *tag) {
    static const uint32_t hashes[9] = {
        StrHashNoCaseW(u"num1%"), StrHashNoCaseW(u"num2%"), StrHashNoCaseW(u"num3%"),
        StrHashNoCaseW(u"num4%"), StrHashNoCaseW(u"num5%"), StrHashNoCaseW(u"num6%"),
        StrHashNoCaseW(u"str1%"), StrHashNoCaseW(u"str2%"), StrHashNoCaseW(u"str3%"),
    };
    // The tag starts just after its opening '%', so the five characters hashed include the closing
    // one: "num1%". Only hashes are compared, and case does not matter.
    const uint32_t hash = StrHashNoCaseW(tag, 5);
    for (uint32_t n = 0; n < 9; ++n) {
        if (hashes[n] == hash)
            return n + 1;
    }
    return 0;
}

// Appends the first parameter with the code (nested 10..12 standing for
// 7..9); nothing when there is none.
void InsertParam(const char16_t *data, const char16_t *term, uint32_t code, TextWords *out) {
    while (!IsElementEnd(*data)) {
        const uint32_t own = *data - WORD_VALUE_BASE;
        if (IsParamSegment(data)) {
            // A string can be stored as a literal parameter or as a nested list: "%str2%" gives
            // code 8, which matches a literal with value 8 or a segment with value 11.
            if (own - 3 == code) {
                // Joins all literal runs of the nested list up to the terminator of the list
                // itself, so the runs "ab" and "c" insert "abc". The assertion holds because
                // TextSubstituteId fills a template only after ParamsReady has found no text id in
                // the parameters.
                for (data = data + 1; *data != TERM_INTERMEDIATE;) {
                    ASSERTMSG(*data == CONCAT_LITERAL, "*data == CONCAT_LITERAL");
                    for (++data; *data != TERM_INTERMEDIATE; ++data)
                        Push(out, *data);
                    ++data;
                }
                return;
            }
            data = TextSkipList(data + 1, term);
        } else if (IsParamLiteral(data)) {
            if (own == code) {
                for (++data; *data != TERM_INTERMEDIATE; ++data)
                    Push(out, *data);
                return;
            }
            data = TextSkipParam(data, term, kTextParseCheck);
        } else {
            if (own == code && own <= kTextParamLastNumber) {
                TextFormatNumber(data + 1, term, out);
                return;
            }
            data = TextSkipParam(data, term, kTextParseCheck);
        }
        ASSERT(data < term);
    }
}

void LogInvalidText(const TextWords *text) {
    LogPrintf(2, "Invalid string:");
    char line[8 * 5 + 1];
    uint32_t used = 0;
    for (uint32_t n = 0; n + 1 < text->count; ++n) {
        used += StrPrintfA(line + used, sizeof line - used, "%04x ", uint32_t(text->data[n]));
        // A line is written after eight words or at the last word before the NUL, so ten words
        // give a line of eight and a line of two. Five characters a word plus a NUL fill the array
        // exactly.
        if (used == 8 * 5 || n + 2 == text->count) {
            LogPrintf(2, "%s", line);
            used = 0;
        }
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Stored strings.
// ---------------------------------------------------------------------------
void TextFindKey(TextString encoded, const char16_t *term, uint32_t id, uint64_t *key) {
    ASSERT(encoded && key);
    if (!term)
        term = TextEnd(encoded);
    TextParseBegin(encoded, term);
    FindKeyList(encoded, term, id, key);
    TextParseEnd();
}

// The result lies in the context's templateWork and is overwritten by the next decode on that
// context, so use it up before decoding another record. The record itself is only read, since the
// cache may hand the same one to other requests.
const char16_t *TextDecodeRecordIn(TextContext *context, const uint8_t *record, uint64_t key) {
    ASSERT(record);
    const uint32_t size = uint32_t(record[0] | record[1] << 8);
    ASSERT(size >= kDecodeRecordHeader);
    const char16_t base = char16_t(record[2] | record[3] << 8);
    const uint32_t bits = record[4];
    ASSERT(bits >= 1 && bits <= 16);
    const uint32_t payloadBytes = size - kDecodeRecordHeader;
    const uint8_t *payload = record + kDecodeRecordHeader;

    CArray<uint8_t> *work = &context->recordWork;
    ArrayGrow(work, payloadBytes, payloadBytes);
    // A key of 0 means the payload is stored plain. Otherwise the key's eight bytes, lowest first,
    // are run through the key derivation to make the RC4 key. Both branches leave payloadBytes
    // bytes in the work buffer, so the unpacking below need not know which one ran.
    if (key) {
        uint8_t keyBytes[8];
        for (uint32_t n = 0; n < 8; ++n)
            keyBytes[n] = uint8_t(key >> (8 * n));
        uint8_t derived[kCptKeyDeriveBytes];
        CptKeyDerive(kCptKeyRc4, sizeof keyBytes, keyBytes, derived);
        HCryptKey cipher = CptKeyCreate(kCptKeyRc4, sizeof derived, derived);
        CptKeyCrypt(cipher, work->data, payloadBytes, payload);
        HandleClose(HandleOf(cipher));
        PlatWipe(keyBytes, sizeof keyBytes);
        PlatWipe(derived, sizeof derived);
    } else if (payloadBytes) {
        memcpy(work->data, payload, payloadBytes);
    }

    CArray<char16_t> *text = &context->templateWork;
    // Base 0 with 16 bits marks plain 16-bit characters, low byte first. They must not reach the
    // packed path, which would map values below 32 to the common characters and lower all others
    // by 32.
    if (base == 0 && bits == 16 && payloadBytes % 2 == 0) {
        const uint32_t chars = payloadBytes / 2;
        ArrayGrow(text, chars + 1, chars + 1);
        for (uint32_t n = 0; n < chars; ++n)
            text->data[n] = char16_t(work->data[2 * n] | work->data[2 * n + 1] << 8);
        text->data[chars] = 0;
        return text->data;
    }
    // The codes, then one more NUL: the last code need not be 0 when the
    // payload's top bits are set.
    const uint32_t codes = payloadBytes * 8 / bits + 1;
    ArrayGrow(text, codes + 1, codes + 1);
    uint32_t accumulator = 0;
    uint32_t buffered = 0;
    uint32_t next = 0;
    for (uint32_t n = 0; n < codes; ++n) {
        // Refilling up to 24 buffered bits leaves at least 25, enough for the widest code of 16,
        // and the highest shift of 24 still fits a byte into the 32 bits. Past the payload's end
        // zero bits are counted in, which completes the extra last code.
        while (buffered <= 24) {
            if (next < payloadBytes)
                accumulator |= uint32_t(work->data[next++]) << buffered;
            buffered += 8;
        }
        const uint32_t code = accumulator & ((1u << bits) - 1);
        accumulator >>= bits;
        buffered -= bits;
        // Codes are taken from the low bits first. Codes below 32 come from the common table,
        // where 0 is the NUL that ends the text; higher ones count from the base: with base 65,
        // code 34 is 65 + 34 - 32 = 67, 'C'.
        text->data[n] = code < 32 ? kCommonChars[code] : char16_t(base + code - 32);
    }
    text->data[codes] = 0;
    return text->data;
}

const char16_t *TextDecodeRecord(const uint8_t *record, uint64_t key) {
    return TextDecodeRecordIn(TextGetContext(), record, key);
}

// ---------------------------------------------------------------------------
// Element walkers of the stages.
// ---------------------------------------------------------------------------
const char16_t *TextCollectIds(const char16_t *data, const char16_t *term, CArray<uint32_t> *ids) {
    return TextWalkList(data, term, [&](uint32_t id, uint64_t, const char16_t *params) {
        const uint32_t before = ids->count;
        params = TextWalkParams(params, term, [&](const char16_t *list) { return TextCollectIds(list, term, ids); });
        // A nested text id element always leaves at least its deepest ready
        // id, so an unchanged count means literal runs only.
        if (ids->count == before)
            ArrayPush(ids, id);
        return params;
    });
}

// Copies one list to out, replacing each ready element with this id by a literal run, and returns
// the position after the list's terminator. An element with this id whose parameters still hold
// text ids is copied unchanged and waits for a later stage.
const char16_t *TextSubstituteId(const char16_t *data, const char16_t *term, uint32_t id,
                                 const char16_t *templateText, TextWords *out, CArray<uint32_t> *ids,
                                 uint32_t *replaced, uint32_t *kept) {
    for (;;) {
        ASSERT(data < term);
        const char16_t w = *data;
        if (w == TERM_INTERMEDIATE || w == TERM_FINAL) {
            Push(out, w);
            return data + 1;
        }
        const char16_t *from = data;
        if (w == CONCAT_LITERAL) {
            data = TextSkipLiteral(data + 1, term, kTextParseCheck);
            for (; from < data; ++from)
                Push(out, *from);
            continue;
        }
        uint32_t elementId = 0;
        uint64_t key = 0;
        // An element that follows another in its list begins with CONCAT_ENCODED, the first one
        // does not, so the marker is skipped only if present. Afterwards data stands at the
        // element's parameters.
        data = TextReadIdKey(data + (w == CONCAT_ENCODED), term, &elementId, &key);
        if (elementId == id && ParamsReady(data, term, ids)) {
            *replaced = 1;
            Push(out, CONCAT_LITERAL);
            data = TextFillTemplate(data, term, templateText, out);
            Push(out, TERM_INTERMEDIATE);
            continue;
        }
        *kept = 1;
        for (; from < data; ++from)
            Push(out, *from);
        uint32_t nestedReplaced = 0;
        uint32_t nestedKept = 0;
        while (!IsElementEnd(*data)) {
            if (IsParamSegment(data)) {
                Push(out, *data);
                data = TextSubstituteId(data + 1, term, id, templateText, out, ids, &nestedReplaced, &nestedKept);
            } else {
                const char16_t *param = data;
                data = TextSkipParam(data, term, kTextParseCheck);
                for (; param < data; ++param)
                    Push(out, *param);
            }
            ASSERT(data < term);
        }
        // The flags cover all nested lists of this element together. If one list was filled but
        // another still holds a text id, the element is not asked for yet; the stage that fills
        // the last one adds it. Without this step the outer string would never be requested.
        if (nestedReplaced && !nestedKept)
            ArrayPush(ids, elementId);
    }
}

// Each tag searches the parameters from their start, so a template may use them in any order or
// repeatedly. "50%% of %num1%" with 1234 gives "50% of 1[sep]234[plur]". Returns the end of the
// element's parameters, used or not.
const char16_t *TextFillTemplate(const char16_t *params, const char16_t *term, const char16_t *templateText,
                                 TextWords *out) {
    const char16_t *at = templateText;
    for (;;) {
        // A corrupt or wrongly keyed record can hold characters below 10,
        // which would break the string's literal run: each becomes U+001F,
        // which the finished text's check turns into the empty text.
        for (; *at && *at != u'%'; ++at)
            Push(out, *at < STRING_CHAR_FIRST ? char16_t(0x1F) : *at);
        if (!*at)
            break;
        ++at;
        if (*at == u'%') {
            Push(out, u'%');
            ++at;
            continue;
        }
        const uint32_t code = TagCode(at);
        // An unknown tag is dropped up to its closing '%'. A tag that is never closed ends the
        // text there, keeping what came before it.
        while (*at && *at != u'%')
            ++at;
        if (!*at)
            break;
        ++at;
        if (code)
            InsertParam(params, term, code, out);
    }
    return SkipParams(params, term);
}

const char16_t *TextFormatNumber(const char16_t *data, const char16_t *term, TextWords *out) {
    uint32_t value = 0;
    data = TextReadValue(data, term, &value);
    char16_t digits[10];
    uint32_t count = 0;
    uint32_t rest = value;
    // The loop body runs once even for 0, which gives "0". Ten digits are enough for the largest
    // 32-bit value. Digits come out lowest first and are written back in reverse, with a separator
    // wherever a multiple of three remains: 1234567 becomes "1[sep]234[sep]567[plur]".
    do {
        digits[count++] = char16_t(u'0' + rest % 10);
        rest /= 10;
    } while (rest);
    while (count) {
        Push(out, digits[--count]);
        if (count && count % 3 == 0)
            PushText(out, u"[sep]");
    }
    PushText(out, value == 1 ? u"[sing]" : u"[plur]");
    return data;
}

// ---------------------------------------------------------------------------
// Stages.
// ---------------------------------------------------------------------------
namespace {

void CheckWords(const TextWords *words) {
    TextCheckString(words->data, words->data + words->count);
}

// Asks the cache for every id of the context's id list, then empties it.
void RequestIds(TextContext *context, TextRequest *request) {
    // An id listed twice is counted twice and also queues the request twice as a waiter, so the
    // count still returns to zero. TextCacheRequest only queues and never calls back, so the id
    // list cannot change during the loop.
    for (uint32_t n = 0; n < context->idList.count; ++n) {
        ++request->pending;
        TextCacheRequest(request->language, context->idList.data[n], request);
    }
    context->idList.count = 0;
}

}  // namespace

void TextDecodeBegin(TextRequest *request, TextContext *context, TextString encoded, uint32_t language,
                     uint32_t gender) {
    ASSERT(request->pending == 0);
    TextWords *source = &request->buffers[0];
    const char16_t *end = TextEnd(encoded);
    ArrayGrow(source, uint32_t(end - encoded), uint32_t(end - encoded));
    // The request works on its own copy, so the caller's string is not needed after this call.
    ArrayCopy(source->data, encoded, source->count);
    request->current = 0;
    request->buffers[1].count = 0;
    request->language = language;
    request->gender = gender;
    CheckWords(source);
    // This one count belongs to this function and is given back by the last call below. Without
    // it, strings already cached could finish and release the request inside the pump, while it is
    // still used here. With one cached id the count goes 1, 2, 1 in the pump and 0 at the end.
    request->pending = 1;
    context->idList.count = 0;
    TextParseBegin(source->data, source->data + source->count);
    TextCollectIds(source->data, source->data + source->count, &context->idList);
    TextParseEnd();
    ASSERTMSG(context->idList.count != 0, "TextDecode: no text id to decode");
    RequestIds(context, request);
    // Serves cached strings at once and polls newly queued files without advancing the clock. The
    // callback can therefore run before TextDecodeBegin returns.
    TextCachePump(0);
    TextDecodeStageDone(request);
}

void TextDecodeStringLoaded(TextRequest *request, uint32_t id, const uint8_t *record) {
    TextContext *context = TextGetContext();
    TextWords *source = &request->buffers[request->current];
    // The two buffers swap roles at every stage: the old text is read from one while the new text
    // is built in the other, because a template may be longer than the element it replaces.
    request->current ^= 1;
    TextWords *destination = &request->buffers[request->current];
    destination->count = 0;
    CheckWords(source);
    const char16_t *term = source->data + source->count;
    uint64_t key = 0;
    TextFindKey(source->data, term, id, &key);
    const char16_t *templateText = TextDecodeRecordIn(context, record, key);
    uint32_t replaced = 0;
    uint32_t kept = 0;
    context->idList.count = 0;
    TextParseBeginSubstitute(source->data, term, id, templateText);
    TextSubstituteId(source->data, term, id, templateText, destination, &context->idList, &replaced, &kept);
    TextParseEnd();
    CheckWords(destination);
    // New ids must be counted before this string's own count is dropped below. In the other order
    // the count could reach zero and deliver a text that still has elements to fill.
    RequestIds(context, request);
    TextDecodeStageDone(request);
}

void TextDecodeStageDone(TextRequest *request) {
    ASSERT(request->pending != 0);
    if (--request->pending)
        return;
    // The current buffer holds the finished words; the other one holds only an older stage, so it
    // takes the final text.
    const TextWords *source = &request->buffers[request->current];
    TextWords *text = &request->buffers[request->current ^ 1];
    text->count = 0;
    TextFixupApply(text, source->data, request->language, request->gender);
    ASSERT(text->count != 0 && text->data[text->count - 1] == 0);
    for (uint32_t n = 0; n + 1 < text->count; ++n) {
        const char16_t c = text->data[n];
        // Newline is the only control character allowed. Any other makes the whole text empty
        // rather than cutting it, after the words have been logged.
        if (c < 10 || (c > 10 && c < 32)) {
            LogInvalidText(text);
            text->data[0] = 0;
            text->count = 1;
            break;
        }
    }
    TextContext *context = TextGetContext();
    if (request->callback) {
        request->delivering = 1;
        // The text lies in the request's own buffer and the request is released right after, so a
        // callback must copy what it wants to keep.
        request->callback(request->param, text->data);
    }
    // Runs with or without a callback. The request must not be touched afterwards, which is why
    // both callers make this function their last step.
    TextRequestRelease(context, request);
}
