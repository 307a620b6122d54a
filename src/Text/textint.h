// The text system's own state and the routines its source files share. Not
// for other folders: their face is TextApi.h.
#pragma once

#include <cstdint>

#include "Base/rtl/Array.h"
#include "Base/rtl/Hash.h"
#include "Base/rtl/List.h"
#include "Text/TextApi.h"

// The slot of a module context that holds its TextContext.
inline constexpr uint32_t kTextPropSlot = 6;
// Free pool buffers kept by TextBufferReleaseAll.
inline constexpr uint32_t kTextPoolKeep = 16;

inline bool IsParam(const char16_t *data) {
    return *data >= WORD_VALUE_BASE + 1 && *data <= WORD_VALUE_BASE + kTextParamLast;
}
inline bool IsParamSegment(const char16_t *data) {
    return *data >= WORD_VALUE_BASE + kTextParamFirstNested && *data < WORD_VALUE_BASE + kTextParamFirstReference;
}
inline bool IsParamLiteral(const char16_t *data) {
    return *data >= WORD_VALUE_BASE + kTextParamFirstLiteral && *data < WORD_VALUE_BASE + kTextParamFirstNested;
}
inline bool IsParamNumeric(const char16_t *data) {
    return IsParam(data) && !IsParamLiteral(data) && !IsParamSegment(data);
}
// The words that end an element's parameters.
inline bool IsElementEnd(char16_t word) {
    return word <= CONCAT_LITERAL;
}

// A pool buffer: the words of one handed-out string.
struct TextBuffer {
    TextWords words{128};
    CListLink link;
};

// One decode request. Never freed while its context lives: a finished one
// waits on the free list with its buffers.
struct TextRequest {
    TextDecodeCallback callback;  // null once cancelled
    void *param;
    uint32_t current;             // index of the buffer holding the string
    TextWords buffers[2]{TextWords{128}, TextWords{128}};
    uint32_t language;
    uint32_t gender;
    uint32_t pending;             // stages and string loads outstanding
    uint32_t delivering;          // its callback is running
    CHashLink hashLink;           // request hash (callback xor parameter)
    CListLink listLink;           // in-use or free list
};

// One file of a language row.
struct TextFile {
    uint32_t requested;   // the fetch callback has been called
    uint32_t pollClock;   // ms since queued; 0 after a load
    FileName name;        // the caller's; null when not supplied
    HFile file;
    uint32_t language;
    uint32_t firstId;
    uint32_t endId;
    CListLink queueLink;
};

// One (text id, language) that was requested or loaded.
struct TextCacheEntry {
    uint32_t id;
    uint32_t language;
    CArray<TextRequest *> waiters{64};
    uint8_t *record;      // owned copy of the stored record; null until loaded
    uint32_t lastUse;
    uint32_t pinned;      // being served: never evicted
    CHashLink hashLink;   // hash = id; the all-entries list runs most recent first
    CListLink readyLink;
};

struct TextCache {
    TextFetchCallback fetch = nullptr;
    CList<TextCacheEntry> ready{offsetof(TextCacheEntry, readyLink)};
    CHashTable<TextCacheEntry> entries{offsetof(TextCacheEntry, hashLink), 8};
    CArray<TextFile> rows[kTextLanguageRows];
    CList<TextFile> queue{offsetof(TextFile, queueLink)};
    uint32_t stringsPerFile = 0;
    uint32_t clock = 0;
};

// Grammar fix-ups (TextFixup.cpp). The tags the rules tell apart.
enum TextFixupTagName : uint8_t {
    kTagBoundary, kTagLbracket, kTagNull, kTagRbracket, kTagSep, kTagGenderChoice,
    kTagAl, kTagX, kTagEn, kTagEr, kTagN, kTagUnderscore, kTagA, kTagHi, kTagI, kTagE, kTagEs, kTagS,
    kTagPluralForm, kTagFemale, kTagMale, kTagF, kTagM, kTagNeuter, kTagNosep, kTagP, kTagPf, kTagPlur,
    kTagPm, kTagPn, kTagProper, kTagSing, kTagU,
    kTagAn, kTagThe, kTagLe, kTagDem, kTagDen, kTagDer, kTagDes, kTagEin, kTagEinem, kTagEinen, kTagEines,
    kTagIl, kTagEl, kTagUn, kTagKoGwaWa, kTagKoEuroRo, kTagKoEunNeun, kTagKoEulReul, kTagKoIGa,
};
// One entry of the tag table: the no-case hash of the name (a quoted tag's
// name ends with its opening quotation mark), the language (0..17, 18 for
// any), the kind (0 boundary, 1 symbol, 2 gender choice, 3 word form, 4
// marker, 5 article, 6 particle) and the position (0 after a word, 1 not
// after a word, 2 anywhere).
struct TextFixupTag {
    uint32_t hash;
    const char16_t *name;
    uint8_t tag;
    uint8_t kind;
    uint8_t language;
    uint8_t position;
};
inline constexpr uint32_t kTextFixupTagCount = 59;
// The table sorted by hash (entries of one hash together).
const TextFixupTag *TextFixupTags();
// A run of characters [first, end) of the text: kind 0 tag (with its table
// entry), 1 markup, 2 word, 3 anything else (unrecognised tags included).
struct TextFixupSegment {
    uint32_t first;
    uint32_t end;
    uint32_t kind;
    const TextFixupTag *tag;
};
struct TextFixupRun {
    const char16_t *text;
    const TextFixupSegment *segments;
    uint32_t count;
};
// Writes the display text of a finished string (literal runs up to
// TERM_FINAL) with every tag resolved, NUL-terminated, to out (emptied by
// the caller). Uses the context's segment array.
void TextFixupApply(TextWords *out, const char16_t *text, uint32_t language, uint32_t gender);
// The searches of the language rules, from the tag segment n.
bool TextFixupPluralBefore(const TextFixupRun &run, uint32_t n);
// From an article (the others below too).
bool TextFixupPluralAfter(const TextFixupRun &run, uint32_t n);
// kTagM, kTagF or kTagN.
uint8_t TextFixupGenderAfter(const TextFixupRun &run, uint32_t n);
// kTagM, kTagF, kTagN, kTagPm, kTagPf or kTagPn.
uint8_t TextFixupGenderNumberAfter(const TextFixupRun &run, uint32_t n);
bool TextFixupProperAfter(const TextFixupRun &run, uint32_t n);
bool TextFixupUAfter(const TextFixupRun &run, uint32_t n);
// The first character of the next word (0 at the end), and its second.
char16_t TextFixupNextWord(const TextFixupRun &run, uint32_t n, char16_t *second);
// The last character of the word before (0 when there is none).
char16_t TextFixupPreviousWordEnd(const TextFixupRun &run, uint32_t n);
// 0 after a final consonant, 1 after a vowel, 3 unknown (c 0: no word).
uint32_t TextFixupKoreanClass(char16_t c);

// The text state of one context.
struct TextContext {
    // Pool.
    uint32_t handedOut = 0;
    CList<TextBuffer> inUse{offsetof(TextBuffer, link)};
    uint32_t freeCount = 0;
    CList<TextBuffer> freeBuffers{offsetof(TextBuffer, link)};
    // Parse in progress.
    const char16_t *parseStart = nullptr;
    const char16_t *parseEnd = nullptr;
    uint32_t parseTargetId = 0;
    const char16_t *parseTemplate = nullptr;
    TextCache cache;
    CArray<uint8_t> recordWork{256};
    CArray<uint32_t> idList{64};
    CArray<char16_t> templateWork{128};
    CArray<TextFixupSegment> fixupSegments{64};
    // Requests.
    CList<TextRequest> requestsInUse{offsetof(TextRequest, listLink)};
    CList<TextRequest> requestsFree{offsetof(TextRequest, listLink)};
    CHashTable<TextRequest> requestHash{offsetof(TextRequest, hashLink), 8};
    uint32_t gender = 0;
    uint32_t language = 0;
    uint32_t securedBitCount = 0;
    const uint32_t *securedWords = nullptr;
};

// The current context's text state, made on first use. REQUIRES: a current
// context.
TextContext *TextGetContext();
// A buffer of the pool, emptied.
TextBuffer *TextBufferTake(TextContext *context);
bool TextIsSecured(const TextContext *context, uint32_t id);

// Validates a whole string [data, term) in the checking mode inside its
// own parse bracket.
void TextCheckString(const char16_t *data, const char16_t *term);
// Walks: an element list in checking mode from data, returning the position
// after its terminator (the caller holds the parse bracket).
const char16_t *TextSkipList(const char16_t *data, const char16_t *term);
// The end of a string: the position after its TERM_FINAL.
const char16_t *TextEnd(TextString string);

// The skeleton of the element-list walks of the checking mode, from data to
// after the list's terminator: literal runs are skipped; each text id
// element goes to onElement(id, key, first parameter word), which returns
// the position after its parameters.
template <typename OnElement>
const char16_t *TextWalkList(const char16_t *data, const char16_t *term, OnElement &&onElement) {
    for (;;) {
        ASSERT(data < term);
        const char16_t w = *data;
        if (w == TERM_INTERMEDIATE || w == TERM_FINAL)
            return data + 1;
        if (w == CONCAT_LITERAL) {
            data = TextSkipLiteral(data + 1, term, kTextParseCheck);
            continue;
        }
        uint32_t id = 0;
        uint64_t key = 0;
        data = onElement(id, key, TextReadIdKey(data + (w == CONCAT_ENCODED), term, &id, &key));
    }
}
// An element's parameters from data: each nested list goes to
// onNested(first word of the list), which returns the position after it.
template <typename OnNested>
const char16_t *TextWalkParams(const char16_t *data, const char16_t *term, OnNested &&onNested) {
    while (!IsElementEnd(*data)) {
        data = IsParamSegment(data) ? onNested(data + 1) : TextSkipParam(data, term, kTextParseCheck);
        ASSERT(data < term);
    }
    return data;
}

// Cache (TextCache.cpp).
void TextCacheRequest(uint32_t language, uint32_t id, TextRequest *request);
void TextCachePump(uint32_t elapsedMs);
void TextCacheDestroy(TextCache *cache);
// The archive as the cache sees it; tests replace it.
struct TextFileIo {
    HFile (*open)(FileName name);
    uint32_t (*isReadable)(HFile file);
    void *(*readAll)(HFile file, uint32_t *size);
    void (*freeData)(HFile file, void *data);
    void (*close)(HFile file);
};
#if VD_TEST_BUILD
// null restores the file interface.
void TextSetFileIoForTest(const TextFileIo *io);
// Text files that never arrive: every decoding waits until the test answers
// it itself.
inline constexpr TextFileIo kTextNeverArrivesForTest = {
    [](FileName) -> HFile { return nullptr; },
    [](HFile) -> uint32_t { return 0; },
    [](HFile, uint32_t *) -> void * { return nullptr; },
    [](HFile, void *) {},
    [](HFile) {},
};
#endif

// Decoding stages (TextDecode.cpp).
void TextDecodeBegin(TextRequest *request, TextContext *context, TextString encoded, uint32_t language,
                     uint32_t gender);
void TextDecodeStringLoaded(TextRequest *request, uint32_t id, const uint8_t *record);
void TextDecodeStageDone(TextRequest *request);
const char16_t *TextDecodeRecordIn(TextContext *context, const uint8_t *record, uint64_t key);
// Requests (TextApi.cpp).
void TextRequestRelease(TextContext *context, TextRequest *request);
// The element walkers of the decoding stages (TextParser.cpp).
const char16_t *TextCollectIds(const char16_t *data, const char16_t *term, CArray<uint32_t> *ids);
const char16_t *TextSubstituteId(const char16_t *data, const char16_t *term, uint32_t id,
                                 const char16_t *templateText, TextWords *out, CArray<uint32_t> *ids,
                                 uint32_t *replaced, uint32_t *kept);
const char16_t *TextFillTemplate(const char16_t *params, const char16_t *term, const char16_t *templateText,
                                 TextWords *out);
const char16_t *TextFormatNumber(const char16_t *data, const char16_t *term, TextWords *out);
