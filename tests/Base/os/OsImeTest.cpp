// The IME layer over a scripted input-method backend, driven through the
// game window's procedure and the input layer's queue as the program drives
// it.
#include <cstring>
#include <string>
#include <vector>

#include "Base/exe/ExeApi.h"
#include "Base/os/OsCtf.h"
#include "Base/os/OsIme.h"
#include "Base/os/OsInputPriv.h"
#include "Platform/PlatWindowHost.h"
#include "Platform/PlatWindowPriv.h"
#include "TestSupport/TestSupport.h"
#include "OsGameWindow.h"

namespace {

// What the scripted input method has.
struct Script {
    // These defaults describe an open Japanese input method in native mode with nothing typed.
    // SetUp assigns a fresh Script before each test, so a test sets only the fields it needs.
    PlatKeyLayout layout = 0x04110411;  // Japanese
    bool open = true;
    uint32_t mode = kImeCmodeNative;
    std::u16string comp, result;
    int32_t cursor = 0;
    // Clause boundaries in text units from the start of the composition, one more than there are
    // clauses: {0, 2, 3} stands for the clauses 0 to 2 and 2 to 3.
    std::vector<uint32_t> clauses;
    // One byte for each unit of comp.
    std::vector<uint8_t> attrs;
    std::vector<std::u16string> candidates;
    PlatImeCandidateInfo info{};
    uint32_t virtualKey = 0;
    uint32_t imeId = 0;
    // Each note is kept as {action, index, value} in order of arrival, so that a test can compare
    // the whole sequence.
    std::vector<std::vector<uint32_t>> notes;
    std::vector<bool> associations;
};
// The backend's entries are handed no context argument, so they reach the script through this
// global. A test must change it before it sends the message that makes the layer ask.
Script g;

// Copies at most size bytes but returns the full length, so a call with a null buffer asks for the
// size and a second one fetches the data. With 6 bytes of text and a 4-byte buffer, 4 are copied
// and 6 is returned.
int32_t Copy(const void *from, size_t bytes, void *buffer, uint32_t size) {
    if (buffer)
        memcpy(buffer, from, bytes < size ? bytes : size);
    return static_cast<int32_t>(bytes);
}

// Answers in bytes for texts, clauses and attributes: three units of text give 6, three clause
// boundaries give 12. The cursor differs, since its position is the return value itself and the
// buffer stays untouched. An unlisted part gives -1, which cannot be mistaken for the 0 of an
// empty string.
int32_t CompositionString(uint32_t part, void *buffer, uint32_t bytes) {
    switch (part) {
    case kGcsCompStr: return Copy(g.comp.data(), g.comp.size() * 2, buffer, bytes);
    case kGcsResultStr: return Copy(g.result.data(), g.result.size() * 2, buffer, bytes);
    case kGcsCursorPos: return g.cursor;
    case kGcsCompClause: return Copy(g.clauses.data(), g.clauses.size() * 4, buffer, bytes);
    case kGcsCompAttr: return Copy(g.attrs.data(), g.attrs.size(), buffer, bytes);
    default: return -1;
    }
}

// The entries are matched to the members of PlatImeBackend by position alone, so a member added or
// moved there needs the same change here. None of the lambdas captures anything; what they read
// comes from g at the moment of the call.
const PlatImeBackend kBackend = {
    [] { return g.layout; },
    [] { return g.open; },
    [] { return g.mode; },
    CompositionString,
    [](PlatImeCandidateInfo *out) {
        *out = g.info;
        return true;
    },
    [](uint32_t i, char16_t *out, uint32_t max) {
        // The index is not checked, so g.candidates must hold at least as many strings as the
        // first field of g.info announces.
        const std::u16string &c = g.candidates[i];
        // One unit is kept back for the terminating zero: with max 4, a five-unit string is cut to
        // three units and 3 is returned. The result does not count the zero.
        uint32_t n = c.size() < max - 1 ? static_cast<uint32_t>(c.size()) : max - 1;
        memcpy(out, c.data(), n * 2);
        out[n] = 0;
        return n;
    },
    [] { return g.virtualKey; },
    [](uint32_t action, uint32_t index, uint32_t value) {
        g.notes.push_back({action, index, value});
        return true;
    },
    [](bool enable) { g.associations.push_back(enable); },
    nullptr,
    [] { return g.imeId; },
};

class OsIme : public testing::Test {
protected:
    // The platform and the input layer are reset before the window exists, and the backend is
    // installed before OsImeCreate so that the layer starts with it. The last Drain throws away
    // whatever creation and focus have queued; otherwise it would turn up in the first Send of a
    // test.
    void SetUp() override {
        g = Script();
        PlatWindowResetForTest();
        OsInputResetForTest();
        window = PlatWindowCreate(OsTestGameProc, {0, 0, 800, 600});
        PlatSetFocus(window);
        OsImeSetBackend(&kBackend);
        OsImeCreate();
        OsImeSetWindow(window);
        Drain();
    }
    // The IME layer is shut down while its window and backend still exist, and the window goes
    // before the platform is reset. The data blocks are left for the destructor.
    void TearDown() override {
        OsImeDestroy(window);
        OsImeSetBackend(nullptr);
        PlatWindowDestroy(window);
        PlatWindowResetForTest();
        OsInputResetForTest();
    }
    // Pumps until nothing is left or a quit is seen, then takes the records out in queue order. It
    // frees no data block, so a caller that expects some has to keep them.
    std::vector<OsInputEvent> Drain() {
        int32_t quit = 0;
        while (OsInputPump(&quit) && !quit) {
        }
        std::vector<OsInputEvent> events;
        OsInputEvent event{};
        while (OsInputGetEvent(&event))
            events.push_back(event);
        return events;
    }
    // Sends one message to the window and returns the records it gives; the
    // data blocks are kept for the test and freed at its end.
    std::vector<OsInputEvent> Send(uint32_t message, PlatWParam wparam, PlatLParam lparam, intptr_t *handled = nullptr) {
        // The window procedure runs inside this call, so its return value is known before any
        // record is read. Drain then collects what was queued, along with anything left over from
        // earlier input.
        intptr_t h = PlatSendMessage(window, message, wparam, lparam);
        if (handled)
            *handled = h;
        std::vector<OsInputEvent> events = Drain();
        for (const OsInputEvent &e : events)
            if (e.data)
                blocks.push_back(e.data);
        return events;
    }
    // For messages that must give exactly one record. Another count is noted as a failure but the
    // test goes on; with no record at all, a filler of type 99 without data is returned, because
    // events[0] would not exist.
    OsInputEvent One(uint32_t message, PlatWParam wparam, PlatLParam lparam) {
        std::vector<OsInputEvent> events = Send(message, wparam, lparam);
        EXPECT_EQ(events.size(), 1u);
        return events.empty() ? OsInputEvent{99, 0, 0, 0, 0, nullptr} : events[0];
    }
    // The script changes before the message goes out, so the layer gets the same answer whether it
    // looks at the message or asks the backend. The records this causes are dropped.
    void SetLayout(PlatKeyLayout layout) {
        g.layout = layout;
        Send(kWmInputLangChange, 0, static_cast<PlatLParam>(layout));
    }
    // googletest destroys the fixture after TearDown, so pointers into the blocks stay valid
    // through the whole test body. A test must not free a block that Send has collected, as it
    // would be freed twice.
    ~OsIme() override {
        for (void *b : blocks)
            MemFree(b);
    }

    PlatWindow *window = nullptr;
    std::vector<void *> blocks;
};

// The low word of the layout decides: its lower ten bits are the language, the upper six the
// sublanguage. 0x0404, 0x0804 and 0x0C04 are all language 4 with sublanguages 1, 2 and 3, and only
// the first two have a kind of their own. 0xE0010804 shows that a different high word changes
// nothing.
TEST(OsImeLanguage, KindFollowsTheLayoutsLanguage) {
    const struct {
        PlatKeyLayout layout;
        uint32_t kind;
    } rows[] = {
        {0x04040404, kImeLangTraditionalChinese}, {0x08040804, kImeLangSimplifiedChinese},
        {0xE0010804, kImeLangSimplifiedChinese},  {0x0C040C04, kImeLangNone},  // Hong Kong: sublanguage 3
        {0x04110411, kImeLangJapanese},           {0x04120412, kImeLangKorean},
        {0x04090409, kImeLangNone},               {0x040C040C, kImeLangNone},
    };
    for (const auto &r : rows)
        EXPECT_EQ(OsImeLanguageKind(r.layout), r.kind) << std::hex << r.layout;
    EXPECT_EQ(CtfStart(), 0u);  // no text-services framework on this desktop
}

// The rows with mode 0 show which languages need native mode: Korean and Simplified Chinese report
// off although open, while Japanese and a layout without an IME language report on.
TEST_F(OsIme, StatusFollowsOpenStateConversionModeAndLanguage) {
    const struct {
        PlatKeyLayout layout;
        bool open;
        uint32_t mode;
        // Bit 0 says whether input is on. The Traditional Chinese rows add a number in the upper
        // half: 0xE0060404 gives 6, so the value is 0x60001. 0xE01F0404 gives 10 and not 0x1F, so
        // the number is not a plain copy of the layout's bits.
        uint32_t value;
        uint32_t kind;
    } rows[] = {
        {0x04120412, true, 0, 0, kImeLangKorean},  // open but alphanumeric: off
        {0x04120412, true, kImeCmodeNative, 1, kImeLangKorean},
        {0x04110411, true, 0, 1, kImeLangJapanese},  // Japanese ignores the mode
        {0x04110411, false, kImeCmodeNative, 0, kImeLangJapanese},
        {0xE0060404, true, kImeCmodeNative, 1 | (6 << 16), kImeLangTraditionalChinese},
        {0xE01F0404, true, kImeCmodeNative, 1 | (10 << 16), kImeLangTraditionalChinese},
        {0xE0010804, true, 0, 0, kImeLangSimplifiedChinese},
        {0x04090409, true, 0, 1, kImeLangNone},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << r.layout << " open " << r.open << " mode " << r.mode);
        g.open = r.open;
        g.mode = r.mode;
        g.layout = r.layout;
        OsInputEvent e = One(kWmInputLangChange, 0, static_cast<PlatLParam>(r.layout));
        EXPECT_EQ(e.type, kOsInputImeStatus);
        EXPECT_EQ(e.value, r.value);
        EXPECT_EQ(e.flags, r.kind);
        // A later notification gives the same status.
        e = One(kWmImeNotify, kImnSetOpenStatus, 0);
        EXPECT_EQ(e.value, r.value);
    }
    // Context changes report the status only when the window gains it.
    EXPECT_TRUE(Send(kWmImeSetContext, 0, 0).empty());
    EXPECT_EQ(One(kWmImeSetContext, 1, 0).type, kOsInputImeStatus);
}

// The header points into the record's data block, which the fixture keeps until it is destroyed;
// the strings are copies.
struct Candidates {
    const ImeCandidateHeader *header;
    std::vector<std::u16string> strings;
};

// The strings stand directly behind the header, each with its own terminating zero. stringCount is
// the number of strings on the page, while count covers the whole list. The record must carry
// data, as the header is read without a check.
Candidates ReadCandidates(const OsInputEvent &e) {
    Candidates c{static_cast<const ImeCandidateHeader *>(e.data), {}};
    const auto *p = reinterpret_cast<const char16_t *>(c.header + 1);
    for (uint32_t i = 0; i < c.header->stringCount; ++i) {
        c.strings.emplace_back(p);
        // Steps over the text and its zero: "ck" moves p on by three units.
        p += c.strings.back().size() + 1;
    }
    return c;
}

TEST_F(OsIme, CandidatePagesSelectionAndBlanks) {
    for (int i = 0; i < 25; ++i)
        g.candidates.push_back(u"c" + std::u16string(1, static_cast<char16_t>(u'a' + i)));
    g.candidates[9] = u" \x3042 \t\x3044\x3000";  // blanks and a control character go; U+3000 stays
    // Japanese: the page start follows the selection (25 entries, page 9).
    SetLayout(0x04110411);
    // 25 entries, selection 12 and page size 9. The expected page start is worked out from these:
    // 12 / 9 * 9 = 9, so the page runs from entry 9 to entry 17.
    g.info = {25, 12, 0, 9};
    OsInputEvent e = One(kWmImeNotify, kImnOpenCandidate, 1);
    ASSERT_EQ(e.type, kOsInputCandidateOpen);
    Candidates c = ReadCandidates(e);
    EXPECT_EQ(c.header->vertical, 1u);
    EXPECT_EQ(c.header->count, 25u);
    EXPECT_EQ(c.header->pageStart, 9u);
    EXPECT_EQ(c.header->pageSize, 9u);
    EXPECT_EQ(c.header->selected, 12);
    ASSERT_EQ(c.strings.size(), 9u);
    EXPECT_EQ(c.strings[0], u"\x3042\x3044\x3000");
    // Entry 10 is a c followed by the letter ten places after a, which confirms that the strings
    // begin with entry 9 as the header says.
    EXPECT_EQ(c.strings[1], u"ck");
    // The first string keeps three units after cleaning, four with its zero; the other eight have
    // two units and a zero each. That makes 28 units, or 56 bytes.
    EXPECT_EQ(c.header->stringBytes, (4 + 8 * 3) * 2u);
    // The block is the fixed zero-filled size whatever the strings.
    const auto *tail = static_cast<const uint8_t *>(e.data) + sizeof(ImeCandidateHeader) + c.header->stringBytes;
    EXPECT_EQ(std::vector<uint8_t>(tail, tail + 16), std::vector<uint8_t>(16, 0));

    // Korean lists never show a selection; a change is type 4; the list's
    // page size is cut to 10.
    SetLayout(0x04120412);
    // Entry 3 is selected here, so the -1 expected below comes from the language and not from a
    // missing selection.
    g.info = {25, 3, 0, 12};
    e = One(kWmImeNotify, kImnChangeCandidate, 1);
    EXPECT_EQ(e.type, kOsInputCandidateChange);
    c = ReadCandidates(e);
    EXPECT_EQ(c.header->selected, -1);
    EXPECT_EQ(c.header->vertical, 0u);
    EXPECT_EQ(c.header->pageSize, 10u);
    EXPECT_EQ(One(kWmImeNotify, kImnCloseCandidate, 1).type, kOsInputCandidateClose);
    // Only list 1 is the game's: others pass to the system and give nothing.
    intptr_t handled = 1;
    EXPECT_TRUE(Send(kWmImeNotify, kImnOpenCandidate, 2, &handled).empty());
    // handled was 1 beforehand, so the 0 must come from the window procedure.
    EXPECT_EQ(handled, 0);
}

// A page is filled until the next entry would pass nine characters: 3 + 4 + 2 is 9; 5 + 3 is 8 and
// the 6 no longer fits; 6 + 1 + 2 is 9. Entry 6 is therefore on the page that starts at entry 5
// and holds three entries, although the script names a page size of 9.
TEST_F(OsIme, SimplifiedChinesePagesHoldNineCharacters) {
    // Lengths 3, 4, 2 | 5, 3 | 6, 1, 2 | 4: the selection 6 lies on the third page.
    for (int len : {3, 4, 2, 5, 3, 6, 1, 2, 4})
        g.candidates.push_back(std::u16string(static_cast<size_t>(len), u'\x4E00'));
    // Set ahead of the layout message, so that the id is in place whenever the layer asks for it.
    g.imeId = 0x05030804;
    SetLayout(0xE0010804);
    g.info = {9, 6, 0, 9};
    Candidates c = ReadCandidates(One(kWmImeNotify, kImnOpenCandidate, 1));
    EXPECT_EQ(c.header->pageStart, 5u);
    EXPECT_EQ(c.header->pageSize, 3u);
    EXPECT_EQ(c.strings.size(), 3u);
    EXPECT_EQ(c.header->vertical, 0u);  // input methods with an id list across
    // The selection stays an index into the whole list; counted from the page start it would be 1.
    EXPECT_EQ(c.header->selected, 6);
}

struct Composition {
    const ImeCompositionHeader *header;
    std::u16string text;
    std::vector<ImeClause> clauses;
};

// The block holds the header, the text with its zero, then the clauses. textBytes includes the
// zero, so "abcd" takes 10 bytes and 10 / 2 - 1 gives back its four units.
Composition ReadComposition(const OsInputEvent &e) {
    Composition c{static_cast<const ImeCompositionHeader *>(e.data), {}, {}};
    const auto *text = reinterpret_cast<const char16_t *>(c.header + 1);
    c.text.assign(text, c.header->textBytes / 2 - 1);
    EXPECT_EQ(text[c.header->textBytes / 2 - 1], 0);
    // textBytes is a byte offset, so it is added to a byte pointer; added to the char16_t pointer
    // it would reach twice as far.
    const auto *clauses = reinterpret_cast<const ImeClause *>(reinterpret_cast<const uint8_t *>(text) + c.header->textBytes);
    c.clauses.assign(clauses, clauses + c.header->clauseCount);
    return c;
}

// Positions in the records count from the start of the whole text, not of the composition. With
// the selection at 2, three composed units cover 2 to 5, the cursor 2 becomes 2 + 2 = 4, and the
// boundaries 0, 2, 3 become 2, 4, 5.
TEST_F(OsIme, CompositionAndResultAreSplicedIntoTheMirror) {
    OsImeSetText(u"abcd", 4);
    OsImeSetSelection(2, 2, 2);
    g.comp = u"\x304B\x3093\x3058";
    g.cursor = 2;
    g.clauses = {0, 2, 3};
    g.attrs = {1, 1, 9};
    intptr_t handled = 0;
    std::vector<OsInputEvent> events = Send(kWmImeComposition, 0, kGcsCompStr | kGcsCursorPos | kGcsCompAttr | kGcsCompClause, &handled);
    EXPECT_EQ(handled, 1);  // the system draws no composition window
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, kOsInputComposition);
    Composition c = ReadComposition(events[0]);
    EXPECT_EQ(c.text, u"ab\x304B\x3093\x3058" u"cd");
    EXPECT_EQ(c.header->compStart, 2u);
    EXPECT_EQ(c.header->compEnd, 5u);
    EXPECT_EQ(c.header->cursor, 4u);
    EXPECT_EQ(c.header->composing, 1u);
    ASSERT_EQ(c.clauses.size(), 2u);
    EXPECT_EQ(c.clauses[0].start, 2u);
    EXPECT_EQ(c.clauses[0].end, 4u);
    EXPECT_EQ(c.clauses[0].attribute, 1u);
    EXPECT_EQ(c.clauses[1].attribute, 6u);  // out of range attributes become 6

    // The result replaces the composition and ends it.
    g.result = u"\x611F";
    // With the composition emptied, only the result can supply the new unit. It goes in at 2,
    // which leaves an empty composition range behind it at 2 + 1 = 3.
    g.comp.clear();
    c = ReadComposition(One(kWmImeComposition, 0, kGcsResultStr));
    EXPECT_EQ(c.text, u"ab\x611F" u"cd");
    EXPECT_EQ(c.header->compStart, 3u);
    EXPECT_EQ(c.header->compEnd, 3u);
    EXPECT_EQ(c.header->composing, 0u);
    EXPECT_EQ(c.header->clauseCount, 0u);

    // Korean: composing syllables are flagged; the end collapses them.
    SetLayout(0x04120412);
    g.comp = u"\xD55C";
    g.cursor = 1;
    c = ReadComposition(One(kWmImeComposition, 0, kGcsCompStr));
    EXPECT_EQ(c.header->koreanStyle, 1u);
    EXPECT_EQ(c.header->clauseCount, 0u);  // clauses only for Japanese
    c = ReadComposition(One(kWmImeEndComposition, 0, 0));
    EXPECT_EQ(c.header->compStart, c.header->compEnd);
    EXPECT_EQ(c.header->composing, 0u);
    EXPECT_EQ(c.header->koreanStyle, 0u);
    EXPECT_TRUE(Send(kWmImeStartComposition, 0, 0).empty());
}

TEST_F(OsIme, TraditionalChineseKeystrokesArriveAsAReading) {
    SetLayout(0xE0080404);
    g.comp = u"\x3105\x3106";
    std::vector<OsInputEvent> events = Send(kWmImeComposition, 0, kGcsCompStr);
    // The reading, posted while the window procedure ran, then the
    // composition message's own record (the mirror unchanged).
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].type, kOsInputReading);
    // This test sets no text and the keystrokes stay out of the mirror, so the composition ends at
    // 0.
    EXPECT_EQ(ReadComposition(events[1]).header->compEnd, 0u);
    const auto *h = static_cast<const ImeReadingHeader *>(events[0].data);
    EXPECT_EQ(h->horizontal, 1u);
    EXPECT_EQ(h->count, 2u);
    EXPECT_EQ(h->errorIndex, -1);
    // Each of the two characters is followed by a zero, which makes four units or 8 bytes.
    EXPECT_EQ(h->charBytes, 8u);
    const auto *units = reinterpret_cast<const char16_t *>(h + 1);
    // Both lengths are given because the texts contain zeros; without them each string would end
    // at the first one.
    EXPECT_EQ(std::u16string(units, 4), std::u16string(u"\x3105\0\x3106\0", 4));
}

// Modifiers have to match, not merely be present: F7 is filtered with Ctrl or with Shift but not
// with both, and F6 is filtered with Shift but not alone.
TEST_F(OsIme, ProcessKeyFilterRows) {
    const struct {
        bool ctrl, shift;
        uint32_t key;
        uint32_t filtered;
    } rows[] = {
        {true, false, kVkBack, 1}, {true, false, '8', 1}, {true, false, 'Y', 1}, {true, false, kVkSpace, 1},
        {true, false, kVkDelete, 1}, {false, false, kVkApps, 1}, {false, false, kVkF1 + 1, 1},
        {false, false, kVkF1 + 4, 1}, {false, true, kVkF1 + 5, 1}, {true, false, kVkF1 + 6, 1},
        {false, true, kVkF1 + 6, 1}, {false, true, kVkF1 + 7, 1}, {true, false, kVkF1 + 8, 1},
        {true, true, kVkF1 + 9, 1}, {true, false, kVkF1 + 11, 1},
        {false, false, kVkBack, 0}, {false, false, 'Y', 0}, {true, true, kVkF1 + 6, 0},
        {false, false, kVkF1 + 5, 0}, {false, false, kVkF1, 0}, {true, false, kVkF1 + 1, 0},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(testing::Message() << "ctrl " << r.ctrl << " shift " << r.shift << " key " << std::hex << r.key);
        // Both modifiers are set in each row, which also releases what the row before held down.
        // Drain lets the thread handle these keys, so that the filter meets this row's state.
        PlatInputKey(0x1D, false, r.ctrl);
        PlatInputKey(0x2A, false, r.shift);
        Drain();
        // The message itself carries only kVkProcessKey; the real key has to come from the
        // backend.
        g.virtualKey = r.key;
        const PlatMsg down = {window, kWmKeyDown, kVkProcessKey, 0};
        EXPECT_EQ(OsImeKeyFilter(&down), r.filtered);
        const PlatMsg sys = {window, kWmSysKeyDown, kVkProcessKey, 0};
        EXPECT_EQ(OsImeKeyFilter(&sys), r.filtered);
        // Only keys the input method processes are looked at.
        const PlatMsg plain = {window, kWmKeyDown, r.key, 0};
        EXPECT_EQ(OsImeKeyFilter(&plain), 0u);
    }
    PlatInputKey(0x1D, false, false);
    PlatInputKey(0x2A, false, false);
    Drain();
}

TEST_F(OsIme, ServiceMessagesAreRouted) {
    const struct {
        uint32_t offset;
        uint32_t type;
        bool keepsData;
    } rows[] = {
        {5, kOsInputComposition, true}, {6, kOsInputCandidateOpen, true}, {7, kOsInputCandidateChange, true},
        {8, kOsInputCandidateClose, false}, {9, kOsInputReading, true}, {10, kOsInputReadingClose, false},
    };
    int marker = 0;
    for (const auto &r : rows) {
        // These messages go straight to the translation and not through the queue, so the address
        // of a local variable will do as data. It is only compared here, not read as a block.
        const OsInputMsg msg = {window, kWmApp + r.offset, 0, 0, reinterpret_cast<uintptr_t>(&marker)};
        OsInputEvent e{};
        ASSERT_EQ(OsInputTranslate(&msg, &e), 1u) << r.offset;
        EXPECT_EQ(e.type, r.type);
        EXPECT_EQ(e.data, r.keepsData ? &marker : nullptr);
    }
    // + 4 hands over a ready record and frees its block.
    auto *ready = static_cast<OsInputEvent *>(MEM_ALLOC(sizeof(OsInputEvent), 0));
    *ready = OsInputEvent{kOsInputSelection, 7, 0, 3, 9, nullptr};
    // The block now belongs to the translation. ready must be neither read nor freed after the
    // call, so the checks look at the copy in e.
    OsInputMsg msg = {window, kWmApp + 4, 0, 0, reinterpret_cast<uintptr_t>(ready)};
    OsInputEvent e{};
    ASSERT_EQ(OsInputTranslate(&msg, &e), 1u);
    EXPECT_EQ(e.type, kOsInputSelection);
    EXPECT_EQ(e.x, 7);
    EXPECT_EQ(e.flags, 9u);
    // Without a block there is nothing to hand over, and no record results.
    msg.data = 0;
    EXPECT_EQ(OsInputTranslate(&msg, &e), 0u);
}

TEST_F(OsIme, CommandsReachTheInputMethod) {
    // Whatever SetUp caused to be recorded is removed, so that both lists hold the eight commands
    // below and nothing else.
    g.notes.clear();
    g.associations.clear();
    for (uint32_t op = 0; op <= 7; ++op)
        OsImeCommand(op, 0, 4);
    // The eight commands give two associations and six notes. As these are separate lists, the
    // order is checked within each but not between them.
    EXPECT_EQ(g.associations, (std::vector<bool>{false, true}));
    const std::vector<std::vector<uint32_t>> expected = {
        {kNiCloseCandidate, 0, 0}, {kNiSelectCandidateStr, 0, 4}, {kNiSelectCandidateStr, 0, 4},
        {kNiSetCandidatePageStart, 0, 4}, {kNiCompositionStr, kCpsCancel, 0}, {kNiCompositionStr, kCpsComplete, 0},
    };
    EXPECT_EQ(g.notes, expected);
}

TEST_F(OsIme, PageKeysArePressedNotReleased) {
    OsImePageDown();
    OsImePageUp();
    std::vector<OsInputEvent> events = Drain();
    std::vector<uint32_t> keys;
    for (const OsInputEvent &e : events) {
        EXPECT_NE(e.type, kOsInputKeyUp);
        if (e.type == kOsInputKeyDown)
            keys.push_back(e.value);
    }
    EXPECT_EQ(keys, (std::vector<uint32_t>{kKeyPageDown, kKeyPageUp}));
    // The two keys were pressed without a release, so the test releases them by their extended
    // scan codes before it ends.
    PlatInputKey(0x51, true, false);
    PlatInputKey(0x49, true, false);
    Drain();
}

TEST_F(OsIme, WithoutABackendThereAreNoRecords) {
    // The layer made by SetUp is taken down first, so that OsImeCreate runs with no backend from
    // the start.
    OsImeDestroy(window);
    OsImeSetBackend(nullptr);
    OsImeCreate();
    OsImeSetWindow(window);
    EXPECT_TRUE(Send(kWmInputLangChange, 0, 0x04110411).empty());
    EXPECT_TRUE(Send(kWmImeNotify, kImnSetOpenStatus, 0).empty());
    EXPECT_TRUE(Send(kWmImeComposition, 0, kGcsCompStr).empty());
    EXPECT_TRUE(Send(kWmImeNotify, kImnOpenCandidate, 1).empty());
    // TearDown calls OsImeDestroy, which thus finds a backend installed.
    OsImeSetBackend(&kBackend);
}

// The desktop's input method as the host window layer reports it: the
// seam's composition messages reach the mirror through the game window's
// procedure; the end takes the composition out again and the committed text
// comes as typed characters, so nothing is entered twice.
TEST_F(OsIme, HostCompositionsReachTheMirrorThroughTheWindowSeam) {
    OsImeDestroy(window);
    OsImeSetBackend(PlatImeHostBackend());
    OsImeCreate();
    OsImeSetWindow(window);
    OsImeEnable();
    OsImeSetText(u"abcd", 4);
    OsImeSetSelection(2, 2, 2);
    // Does for queued platform input what Send does for a sent message: drains the records and
    // keeps their blocks for the destructor.
    auto pumped = [&] {
        std::vector<OsInputEvent> events = Drain();
        for (const OsInputEvent &e : events)
            if (e.data)
                blocks.push_back(e.data);
        return events;
    };

    PlatInputComposition(u"\x304B\x3093", 2, 1);
    std::vector<OsInputEvent> events = pumped();
    ASSERT_EQ(events.size(), 1u);
    ASSERT_EQ(events[0].type, kOsInputComposition);
    Composition c = ReadComposition(events[0]);
    EXPECT_EQ(c.text, u"ab\x304B\x3093" u"cd");
    EXPECT_EQ(c.header->compStart, 2u);
    EXPECT_EQ(c.header->compEnd, 4u);
    EXPECT_EQ(c.header->cursor, 3u);
    EXPECT_EQ(c.header->composing, 1u);
    EXPECT_EQ(c.header->koreanStyle, 0u);  // the seam's layout: no IME language

    // The caret counts characters: one beyond the BMP is two units.
    PlatInputComposition(u"\xD840\xDC0Bx", 3, 1);
    // The first two units form one character, so caret 1 is two units in: 2 + 2 = 4, with the end
    // at 2 + 3 = 5. Counted in units, the caret would fall inside the pair at 3.
    events = pumped();
    ASSERT_EQ(events.size(), 1u);
    c = ReadComposition(events[0]);
    EXPECT_EQ(c.text, u"ab\xD840\xDC0Bx" u"cd");
    EXPECT_EQ(c.header->compEnd, 5u);
    EXPECT_EQ(c.header->cursor, 4u);

    // Commit: the composition leaves the mirror; the text is typed.
    PlatInputComposition(nullptr, 0, 0);
    PlatInputChar(0x611F);
    events = pumped();
    ASSERT_EQ(events.size(), 3u);
    // c keeps the last record after the loop, so the composing check below applies to the second
    // record alone.
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(events[i].type, kOsInputComposition);
        c = ReadComposition(events[i]);
        EXPECT_EQ(c.text, u"abcd");
        EXPECT_EQ(c.header->compStart, 2u);
        EXPECT_EQ(c.header->compEnd, 2u);
    }
    EXPECT_EQ(c.header->composing, 0u);
    EXPECT_EQ(events[2].type, kOsInputChar);
    EXPECT_EQ(events[2].value, 0x611Fu);

    // The caret rectangle goes to the host for the desktop's candidates.
    OsImeSetCaretRect(10, 20, 12, 36);
    PlatRect caret{};
    ASSERT_TRUE(PlatGetCompositionRect(&caret));
    EXPECT_EQ(caret.left, 10);
    EXPECT_EQ(caret.top, 20);
    EXPECT_EQ(caret.right, 12);
    EXPECT_EQ(caret.bottom, 36);

    // Without the input context the window sees no composition text.
    OsImeDisable();
    PlatInputComposition(u"z", 1, 1);
    events = pumped();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(ReadComposition(events[0]).text, u"abcd");
    PlatInputComposition(nullptr, 0, 0);
    pumped();
}

}  // namespace
