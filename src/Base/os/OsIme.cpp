// The IME layer over the input-method backend. Window-procedure time (the
// filter) reads what the input method has and keeps the edit mirror and the
// records; event-loop time (the translation) hands them to the UI.
#include "Base/os/OsIme.h"

#include <cstring>
#include <new>

#include "Base/rtl/ExeBase.h"
#include "Base/os/OsCtf.h"
#include "Base/rtl/Array.h"

// Keeps a copy of the edited text with its composition range and turns input-method messages into
// events for the UI. OsImeCreate builds the mirror and installs the hooks; until then OsImeFilter
// and OsImeTranslate return 0. The filter reads strings from the backend into the mirror, or
// builds a candidate record and leaves its pointer in the message. OsImeTranslate later wraps a
// snapshot of the mirror, or that pointer, in an OsInputEvent. Both work on one process-wide
// state, whose language kind and input-method id decide most special cases.
struct ImeEditState {
    uint32_t compStart = 0;
    // Exclusive end: the composition covers the units from compStart up to but not including
    // compEnd.
    uint32_t compEnd = 0;
    uint32_t cursor = 0;
    uint32_t composing = 0;
    uint32_t koreanStyle = 0;
    uint32_t clauseCount = 0;
    ImeClause clauses[256] = {};
    CArray<char16_t> text{256};  // always terminated
};

namespace {

constexpr uint32_t kMaxCompositionUnits = 255;

struct ImeState {
    // The desktop's input method through the host's composition seam
    // unless another backend is set.
    const PlatImeBackend *backend = PlatImeHostBackend();
    ImeEditState *edit = nullptr;
    PlatWindow *window = nullptr;
    bool servicesAvailable = false;
    bool enabled = false;
    bool candidateOpen = false;
    // This and the next two follow from the layout and are changed only by UpdateForLayout.
    uint32_t langKind = kImeLangNone;
    uint32_t vertical = 1;
    uint32_t numberFlag = 1;
};

// Built on the first call, which is also when the host backend is fetched.
ImeState &State() {
    static ImeState state;
    return state;
}

// The backend's own layout wins over the system's. A backend may leave functions null, so they are
// tested before use.
PlatKeyLayout CurrentLayout() {
    const PlatImeBackend *b = State().backend;
    return b && b->layout ? b->layout() : PlatGetKeyboardLayout();
}

// Zero means that the input method has no id, and much of the language handling below branches on
// that.
uint32_t ImeId() {
    const PlatImeBackend *b = State().backend;
    return b && b->imeId ? b->imeId() : 0;
}

// Bits 16..28 of a layout: the input method number of Chinese layouts.
uint32_t LayoutMethod(PlatKeyLayout layout) {
    return static_cast<uint32_t>((layout >> 16) & 0x1FFF);
}

// The input method number a status record carries in bits 16 and up.
uint32_t MethodNumber(PlatKeyLayout layout, uint32_t kind) {
    uint32_t m = LayoutMethod(layout);
    if (kind == kImeLangTraditionalChinese) {
        if (m >= 1 && m <= 9)
            return m;
        return m == 31 ? 10 : m == 32 ? 11 : 0;
    }
    if (kind == kImeLangSimplifiedChinese && ImeId() != 0) {
        // Methods 4 and 16 both give 4, so code that has to tell them apart, such as FilterNotify,
        // reads the layout itself.
        switch (m) {
        case 1: case 2: case 3: case 4: case 5:
            return m;
        case 14:
            return 6;
        case 16:
            return 4;
        case 33:
            return 7;
        case 34:
            return 8;
        default:
            return 0;
        }
    }
    return 0;
}

// Recomputes the process-wide values that follow from the layout.
void UpdateForLayout(PlatKeyLayout layout) {
    // Runs from OsImeCreate and when the translation sees a change of input language. Between
    // those the old values stay, even if the backend is replaced.
    ImeState &s = State();
    s.langKind = OsImeLanguageKind(layout);
    s.vertical = s.langKind == kImeLangKorean ? 0 : 1;
    if (s.langKind == kImeLangSimplifiedChinese && ImeId() != 0)
        s.vertical = 0;
    s.numberFlag = (s.langKind == kImeLangTraditionalChinese && LayoutMethod(layout) == 6) ? 0 : 1;
}

bool IsOn() {
    ImeState &s = State();
    const PlatImeBackend *b = s.backend;
    if (!b || !b->openStatus || !b->openStatus())
        return false;
    // The test relies on the numeric order of the language constants. For kinds in this range an
    // open input method counts as on only in native mode; without a conversionMode function the
    // mode is 0 and the answer is off.
    if (s.langKind >= kImeLangKorean && s.langKind <= kImeLangSimplifiedChinese) {
        uint32_t mode = b->conversionMode ? b->conversionMode() : 0;
        return (mode & kImeCmodeNative) != 0;
    }
    return true;
}

// Packs bit 0 for on and the Chinese method number from bit 16 up. Traditional Chinese method 31
// becomes 10, which gives 0xA0001. When the input method is off, the whole value is 0.
void FillStatus(OsInputEvent *out) {
    ImeState &s = State();
    uint32_t value = 0;
    if (IsOn()) {
        value = 1;
        if (s.langKind == kImeLangTraditionalChinese || s.langKind == kImeLangSimplifiedChinese)
            value |= MethodNumber(CurrentLayout(), s.langKind) << 16;
    }
    *out = OsInputEvent{kOsInputImeStatus, 0, 0, value, s.langKind, nullptr};
}

void Fill(OsInputEvent *out, uint32_t type, void *data) {
    *out = OsInputEvent{type, 0, 0, 0, 0, data};
}

// ----- the edit mirror ------------------------------------------------------

uint32_t TextLength(const ImeEditState *e) {
    // The count includes the terminator, so it must be at least 1. OsImeCreate sees to that by
    // setting an empty text.
    return e->text.Count() - 1;
}

// Sets the element count, growing or shrinking.
void SetUnits(CArray<char16_t> *text, uint32_t count) {
    if (count > text->Count())
        ArraySetCount(text, count, 0);
    else
        ArrayTruncate(text, count);
}

// count leaves out the terminator, and text may be null when it is 0. The range and cursor are not
// adjusted, so they can point past a shorter text until they are set again or Splice clamps the
// range.
void SetMirrorText(ImeEditState *e, const char16_t *text, uint32_t count) {
    SetUnits(&e->text, count + 1);
    if (count)
        memcpy(e->text.data, text, count * sizeof(char16_t));
    e->text[count] = 0;
}

// Replaces [compStart, compEnd) with units; the range then covers them.
void Splice(ImeEditState *e, const char16_t *units, uint32_t count) {
    uint32_t len = TextLength(e);
    // The range is clamped because it and the text are set separately. With abcd, range 1 to 3 and
    // units XYZ, the tail is 1 and the new length 1 + 3 + 1 = 5: the text becomes aXYZd and the
    // range 1 to 4.
    uint32_t start = e->compStart < len ? e->compStart : len;
    uint32_t end = e->compEnd < start ? start : (e->compEnd < len ? e->compEnd : len);
    uint32_t tail = len - end;
    uint32_t newLen = start + count + tail;
    // Growing comes before the move so that the tail has room, and shrinking after it, because
    // truncating first would cut the tail off. The terminator does not move with the tail and is
    // written anew.
    if (newLen + 1 > e->text.Count())
        ArraySetCount(&e->text, newLen + 1, 0);
    memmove(e->text.data + start + count, e->text.data + end, tail * sizeof(char16_t));
    if (count)
        memcpy(e->text.data + start, units, count * sizeof(char16_t));
    SetUnits(&e->text, newLen + 1);
    e->text[newLen] = 0;
    e->compStart = start;
    e->compEnd = start + count;
}

// Reads a composition string part (at most kMaxCompositionUnits units).
uint32_t ReadString(uint32_t part, char16_t *out) {
    const PlatImeBackend *b = State().backend;
    if (!b || !b->compositionString)
        return 0;
    // The backend counts in bytes, while this function returns units. A negative or zero answer
    // reads as an empty string.
    int32_t bytes = b->compositionString(part, out, kMaxCompositionUnits * sizeof(char16_t));
    if (bytes <= 0)
        return 0;
    uint32_t units = static_cast<uint32_t>(bytes) / sizeof(char16_t);
    return units < kMaxCompositionUnits ? units : kMaxCompositionUnits;
}

// Needs compStart as Splice leaves it, because clauses are stored as positions in the whole text.
// With compStart 5 and offsets 0, 2 and 5 the clauses are 5 to 7 and 7 to 10.
void RebuildClauses(ImeEditState *e, uint32_t compLength) {
    e->clauseCount = 0;
    const PlatImeBackend *b = State().backend;
    if (!b || !b->compositionString)
        return;
    uint32_t offsets[257] = {};
    uint8_t attrs[256] = {};
    int32_t clauseBytes = b->compositionString(kGcsCompClause, offsets, sizeof offsets);
    int32_t attrBytes = b->compositionString(kGcsCompAttr, attrs, sizeof attrs);
    if (clauseBytes < 8)
        return;
    // n clauses have n + 1 boundaries of 4 bytes: 12 bytes make 12 / 4 - 1 = 2 clauses. Fewer than
    // 8 bytes cannot describe one.
    uint32_t n = static_cast<uint32_t>(clauseBytes) / 4 - 1;
    if (n > 256)
        n = 256;
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t from = offsets[i], to = offsets[i + 1];
        // A boundary out of order or past the composition ends the list; the clauses before it are
        // kept.
        if (from > to || to > compLength)
            break;
        // A clause takes the attribute of its first character; 6 stands in when there is none or
        // when its value is above kAttrFixedConverted.
        uint32_t attr = attrBytes > 0 && from < static_cast<uint32_t>(attrBytes) ? attrs[from] : 6;
        e->clauses[e->clauseCount++] = ImeClause{e->compStart + from, e->compStart + to,
                                                 attr <= kAttrFixedConverted ? attr : 6};
    }
}

// ----- records ---------------------------------------------------------------

void *CompositionRecord() {
    // One block holds the header, the text with its terminator and the clauses, in this order, and
    // the byte counts in the header tell where each part ends. It is a copy, so later edits do not
    // change it. The block leaves with the event and is not freed here.
    ImeEditState *e = State().edit;
    uint32_t textBytes = e->text.Count() * sizeof(char16_t);
    uint32_t clauseBytes = e->clauseCount * sizeof(ImeClause);
    auto *header = static_cast<ImeCompositionHeader *>(
        MEM_ALLOC(sizeof(ImeCompositionHeader) + textBytes + clauseBytes, 0));
    *header = ImeCompositionHeader{e->compStart, e->compEnd,   e->cursor, e->composing, e->koreanStyle,
                                   e->clauseCount, textBytes, clauseBytes};
    auto *bytes = reinterpret_cast<uint8_t *>(header + 1);
    memcpy(bytes, e->text.data, textBytes);
    if (clauseBytes)
        memcpy(bytes + textBytes, e->clauses, clauseBytes);
    return header;
}

// Each character becomes a terminated string of its own, one unit and a 0, so 3 characters take 12
// bytes.
void *ReadingRecord(const char16_t *chars, uint32_t count, uint32_t horizontal, int32_t errorIndex) {
    auto *header = static_cast<ImeReadingHeader *>(MEM_ALLOC(sizeof(ImeReadingHeader) + count * 4, 0));
    *header = ImeReadingHeader{horizontal, count, errorIndex, count * 4};
    auto *units = reinterpret_cast<char16_t *>(header + 1);
    for (uint32_t i = 0; i < count; ++i) {
        units[2 * i] = chars[i];
        units[2 * i + 1] = 0;
    }
    return header;
}

// Pages of Simplified Chinese input methods: as many candidates as fit in
// nine characters, up to the page that holds the selection.
void ShortPage(const PlatImeCandidateInfo &info, uint32_t *pageStart, uint32_t *pageSize) {
    const PlatImeBackend *b = State().backend;
    char16_t text[kImeCandidateMaxChars + 1];
    uint32_t start = 0, sum = 0, i = 0;
    for (; i < info.count; ++i) {
        uint32_t len = b->candidate ? b->candidate(i, text, kImeCandidateMaxChars + 1) : 0;
        // A page takes at least one candidate, even one longer than nine characters. With four
        // candidates of 4 characters and selection 2, the first page ends before index 2 without
        // the selection, so a new page begins there and the result is start 2 and size 2.
        if (sum + len > 9 && i > start) {
            if (info.selection < i)
                break;
            start = i;
            sum = 0;
        }
        sum += len;
    }
    *pageStart = start;
    *pageSize = i - start;
}

void *CandidateRecord() {
    ImeState &s = State();
    const PlatImeBackend *b = s.backend;
    PlatImeCandidateInfo info{};
    if (!b || !b->candidateInfo || !b->candidateInfo(&info))
        return nullptr;
    uint32_t pageSize = info.pageSize < 10 ? info.pageSize : 10;
    uint32_t pageStart = info.pageStart;
    // The page start follows the selection: selection 13 with pages of 9 gives 13 / 9 * 9 = 9.
    // Testing pageSize avoids a division by zero.
    if (s.langKind == kImeLangJapanese && info.selection != info.pageStart && pageSize)
        pageStart = info.selection / pageSize * pageSize;
    uint32_t methodSimplified = s.langKind == kImeLangSimplifiedChinese ? MethodNumber(CurrentLayout(), s.langKind) : 0;
    if (s.langKind == kImeLangSimplifiedChinese && (ImeId() != 0 || methodSimplified == 4))
        ShortPage(info, &pageStart, &pageSize);
    // ShortPage may have set a larger size, since candidates of length 0 all fit on one page.
    if (pageSize > 10)
        pageSize = 10;
    int32_t selected = static_cast<int32_t>(info.selection);
    bool chinese = s.langKind == kImeLangTraditionalChinese || s.langKind == kImeLangSimplifiedChinese;
    if (s.langKind == kImeLangKorean || (chinese && ImeId() == 0))
        selected = -1;

    auto *header = static_cast<ImeCandidateHeader *>(MEM_ALLOC(kImeCandidateRecordBytes, kMemZero));
    auto *strings = reinterpret_cast<char16_t *>(header + 1);
    uint32_t units = 0, stringCount = 0;
    for (uint32_t i = pageStart; i < info.count && i < pageStart + pageSize; ++i) {
        char16_t text[kImeCandidateMaxChars + 1] = {};
        if (b->candidate)
            b->candidate(i, text, kImeCandidateMaxChars + 1);
        uint32_t kept = 0;
        // Spaces and control characters, up to code 32, are dropped. The strings lie packed with a
        // 0 after each: ab and c take 5 units, counted as 2 strings and 10 bytes.
        for (uint32_t j = 0; text[j] && kept < kImeCandidateMaxChars; ++j)
            if (text[j] > 32)
                strings[units + kept++] = text[j];
        strings[units + kept] = 0;
        units += kept + 1;
        ++stringCount;
    }
    *header = ImeCandidateHeader{s.vertical, info.count, s.numberFlag, selected,
                                 pageStart,  pageSize,   stringCount,  units * 2};
    return header;
}

void Notify(uint32_t action, uint32_t index, uint32_t value) {
    const PlatImeBackend *b = State().backend;
    if (b && b->notify)
        b->notify(action, index, value);
}

bool KeyDown(uint32_t vk) {
    return (PlatGetKeyState(vk) & 0x8000) != 0;
}

// ----- the filter's cases ----------------------------------------------------

uint32_t FilterComposition(OsInputMsg *msg) {
    ImeState &s = State();
    ImeEditState *e = s.edit;
    const auto flags = static_cast<uint32_t>(msg->lparam);
    char16_t units[kMaxCompositionUnits];
    // A message can bring a result and a new composition together, so the result goes in first.
    // The range then collapses behind it: a result of 3 units put at 2 leaves start, end and
    // cursor at 5, where the next composition begins.
    if (flags & kGcsResultStr) {
        uint32_t n = ReadString(kGcsResultStr, units);
        Splice(e, units, n);
        e->compStart = e->compEnd;
        e->cursor = e->compEnd;
        e->composing = 0;
        e->clauseCount = 0;
    }
    if (flags & kGcsCompStr) {
        uint32_t n = ReadString(kGcsCompStr, units);
        if (s.langKind == kImeLangTraditionalChinese && ImeId() == 0) {
            // Traditional Chinese input methods without an id show their
            // keystrokes as a reading, not as a composition.
            OsInputMsg reading{msg->hwnd, kOsInputMsgImeReading, 0, 0,
                               reinterpret_cast<uintptr_t>(ReadingRecord(units, n, 1, -1))};
            OsInputPostMsg(&reading);
        } else {
            Splice(e, units, n);
            int32_t cursor = s.backend->compositionString ? s.backend->compositionString(kGcsCursorPos, nullptr, 0) : 0;
            // The backend gives the cursor as an offset within the composition. It is limited to
            // the composition's length and then made a position in the text.
            uint32_t offset = cursor > 0 ? static_cast<uint32_t>(cursor) : 0;
            e->cursor = e->compStart + (offset < n ? offset : n);
            e->composing = 1;
            e->koreanStyle = s.langKind == kImeLangKorean ? 1 : 0;
            if (s.langKind == kImeLangJapanese)
                RebuildClauses(e, n);
        }
    }
    return 1;
}

uint32_t FilterNotify(OsInputMsg *msg) {
    ImeState &s = State();
    const auto command = static_cast<uint32_t>(msg->wparam);
    if ((command == kImnOpenCandidate || command == kImnChangeCandidate) && msg->lparam == 1) {
        s.candidateOpen = true;
        msg->data = reinterpret_cast<uintptr_t>(CandidateRecord());
        return 1;
    }
    if (command == kImnCloseCandidate && msg->lparam == 1) {
        s.candidateOpen = false;
        bool simplified16 = s.langKind == kImeLangSimplifiedChinese && ImeId() != 0 && LayoutMethod(CurrentLayout()) == 16;
        return simplified16 ? 0 : 1;
    }
    // Private notifications carry readings only for input methods with an
    // id, whose private data this desktop does not have.
    return 0;
}

// Simplified Chinese input methods deliver typed characters that the UI
// must see as input-method characters.
void FilterChar(const OsInputMsg *msg) {
    // Posts a copy as kOsInputMsgImeChar; OsImeFilter still returns 0 for the original character.
    ImeState &s = State();
    PlatKeyLayout layout = CurrentLayout();
    if (s.langKind != kImeLangSimplifiedChinese || (layout & 0xE0000000u) == 0 || ImeId() != 0)
        return;
    if (KeyDown(kVkShift))
        return;
    const PlatImeBackend *b = s.backend;
    bool open = b->openStatus && b->openStatus();
    uint32_t mode = b->conversionMode ? b->conversionMode() : 0;
    if (!open || mode == 0x500)
        return;
    OsInputMsg copy{msg->hwnd, kOsInputMsgImeChar, msg->wparam, msg->lparam, 0};
    OsInputPostMsg(&copy);
}

// A key with the exact state of both modifiers: Ctrl+Y matches its row, Ctrl+Shift+Y does not.
struct KeyRow {
    uint8_t ctrl;
    uint8_t shift;
    uint32_t key;
};
// Function keys have consecutive codes, so kVkF1 + 1 is F2 and kVkF1 + 11 is F12.
constexpr KeyRow kFilteredKeys[] = {
    {1, 0, kVkBack}, {1, 0, '8'}, {1, 0, 'Y'}, {1, 0, kVkSpace}, {1, 0, kVkDelete},
    {0, 0, kVkApps}, {0, 0, kVkF1 + 1}, {0, 0, kVkF1 + 2}, {0, 0, kVkF1 + 3}, {0, 0, kVkF1 + 4},
    {0, 1, kVkF1 + 5}, {1, 0, kVkF1 + 6}, {0, 1, kVkF1 + 6}, {0, 1, kVkF1 + 7}, {1, 0, kVkF1 + 8},
    {1, 0, kVkF1 + 9}, {1, 1, kVkF1 + 9}, {1, 0, kVkF1 + 10}, {1, 0, kVkF1 + 11},
};

OsInputImeHooks MakeHooks() {
    OsInputImeHooks h{};
    h.filter = OsImeFilter;
    h.translate = OsImeTranslate;
    h.translateServices = OsImeTranslateServices;
    h.focus = OsImeFocus;
    h.killFocus = OsImeKillFocus;
    h.keyFilter = OsImeKeyFilter;
    return h;
}

}  // namespace

// The low 10 bits are the primary language and the 6 above them the variant: 0x0404 splits into 4
// and 1, Traditional Chinese, and 0x0804 into 4 and 2, Simplified Chinese. Other Chinese variants
// give kImeLangNone.
uint32_t OsImeLanguageKind(PlatKeyLayout layout) {
    const auto lang = static_cast<uint32_t>(layout & 0xFFFF);
    switch (lang & 0x3FF) {
    case 4: {
        uint32_t sub = lang >> 10;
        return sub == 1 ? kImeLangTraditionalChinese : sub == 2 ? kImeLangSimplifiedChinese : kImeLangNone;
    }
    case 17:
        return kImeLangJapanese;
    case 18:
        return kImeLangKorean;
    default:
        return kImeLangNone;
    }
}

// Keeps the pointer itself, so the backend must stay alive while it is set. The language values
// are not recomputed here.
void OsImeSetBackend(const PlatImeBackend *backend) {
    State().backend = backend;
}

void OsImeCreate() {
    ImeState &s = State();
    if (!s.edit) {
        void *memory = MEM_ALLOC(sizeof(ImeEditState), 0);
        // The object is constructed in raw memory, so OsImeDestroy has to run the destructor by
        // hand before MemFree.
        s.edit = new (memory) ImeEditState();
        SetMirrorText(s.edit, nullptr, 0);
    }
    // The text services take over only where the framework starts.
    s.servicesAvailable = CtfStart() == 1;
    UpdateForLayout(CurrentLayout());
    static const OsInputImeHooks hooks = MakeHooks();
    OsInputSetImeHooks(&hooks);
}

void OsImeSetWindow(PlatWindow *hwnd) {
    ImeState &s = State();
    s.window = hwnd;
    // The window starts without the input context: the IME is off until
    // an edit control enables it.
    if (s.backend && s.backend->associate)
        s.backend->associate(false);
    s.enabled = false;
}

void OsImeDestroy(PlatWindow *) {
    ImeState &s = State();
    // The hooks go first, so that no message is sent here while the mirror is taken down.
    OsInputSetImeHooks(nullptr);
    if (s.servicesAvailable)
        CtfShutdown();
    s.servicesAvailable = false;
    if (s.backend && s.backend->associate)
        s.backend->associate(true);
    if (s.edit) {
        s.edit->~ImeEditState();
        MemFree(s.edit);
        s.edit = nullptr;
    }
    s.window = nullptr;
    s.enabled = false;
    s.candidateOpen = false;
}

void OsImeSetFullScreen(bool fullScreen) {
    if (State().servicesAvailable)
        CtfSetUiMode(fullScreen);
}

// Callers pass these operation numbers, so their meaning has to stay fixed. list matters to cases
// 2 to 4 and index to 3 and 4; unknown numbers are ignored.
void OsImeCommand(uint32_t operation, uint32_t list, uint32_t index) {
    switch (operation) {
    case 0: OsImeDisable(); break;
    case 1: OsImeEnable(); break;
    case 2: OsImeCandidateClose(list); break;
    case 3: OsImeCandidateSelect(list, index); break;
    case 4: OsImeCandidateSelectPage(list, index); break;
    case 5: OsImeCompositionCancel(); break;
    case 6: OsImeCompositionComplete(); break;
    default: break;
    }
}

void OsImeDisable() {
    ImeState &s = State();
    if (s.backend && s.backend->associate)
        s.backend->associate(false);
    s.enabled = false;
}

void OsImeEnable() {
    ImeState &s = State();
    if (s.backend && s.backend->associate)
        s.backend->associate(true);
    s.enabled = true;
}

void OsImeCandidateClose(uint32_t list) {
    Notify(kNiCloseCandidate, list, 0);
}

void OsImeCandidateSelect(uint32_t list, uint32_t index) {
    Notify(kNiSelectCandidateStr, list, index);
}

void OsImeCandidateSelectPage(uint32_t list, uint32_t index) {
    Notify(kNiSelectCandidateStr, list, index);
    Notify(kNiSetCandidatePageStart, list, index);
}

void OsImeCompositionCancel() {
    Notify(kNiCompositionStr, kCpsCancel, 0);
}

void OsImeCompositionComplete() {
    Notify(kNiCompositionStr, kCpsComplete, 0);
}

void OsImeSetText(const char16_t *text, uint32_t count) {
    if (ImeEditState *e = State().edit)
        SetMirrorText(e, text, count);
}

void OsImeSetSelection(uint32_t cursor, uint32_t start, uint32_t end) {
    if (ImeEditState *e = State().edit) {
        e->cursor = cursor;
        e->compStart = start;
        e->compEnd = end;
    }
}

void OsImeSetCaretRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    const PlatImeBackend *b = State().backend;
    if (b && b->caretRect)
        b->caretRect(left, top, right, bottom);
}

// The scan code is looked up on the US layout, so it does not depend on the user's.
void OsImePageDown() {
    PlatInputKey(PlatMapVirtualKey(kVkNext, kMapVkToScan, kPlatLayoutUs), true, true);
}

void OsImePageUp() {
    PlatInputKey(PlatMapVirtualKey(kVkPrior, kMapVkToScan, kPlatLayoutUs), true, true);
}

uint32_t OsImeFilter(OsInputMsg *msg, PlatWParam) {
    ImeState &s = State();
    if (!s.backend || !s.edit)
        return 0;
    switch (msg->message) {
    case kWmImeComposition:
        return FilterComposition(msg);
    case kWmInputLangChange:
    case kWmImeStartComposition:
    case kWmImeEndComposition:
        return 1;
    case kWmImeNotify:
        return FilterNotify(msg);
    case kWmImeSetContext:
        return 0;  // the game window is never a pop-up
    case kWmChar:
        FilterChar(msg);
        return 0;
    default:
        return 0;
    }
}

// Returns 1 when out was filled; with 0 it is left untouched.
uint32_t OsImeTranslate(const OsInputMsg *msg, OsInputEvent *out) {
    ASSERT(out);
    ImeState &s = State();
    if (!s.backend || !s.edit)
        return 0;
    switch (msg->message) {
    case kWmInputLangChange:
        UpdateForLayout(CurrentLayout());
        FillStatus(out);
        return 1;
    case kWmImeComposition:
        Fill(out, kOsInputComposition, CompositionRecord());
        return 1;
    // Collapses the range to its end and leaves the text alone, then sends the mirror once more so
    // that the UI sees composing at 0.
    case kWmImeEndComposition: {
        ImeEditState *e = s.edit;
        e->compStart = e->compEnd;
        e->cursor = e->compEnd;
        e->composing = 0;
        e->koreanStyle = 0;
        e->clauseCount = 0;
        Fill(out, kOsInputComposition, CompositionRecord());
        return 1;
    }
    case kWmImeSetContext:
        if (!msg->wparam)
            return 0;
        FillStatus(out);
        return 1;
    case kOsInputMsgImeReading:
        if (!msg->data)
            return 0;
        Fill(out, kOsInputReading, reinterpret_cast<void *>(msg->data));
        return 1;
    case kWmImeNotify:
        switch (static_cast<uint32_t>(msg->wparam)) {
        case kImnChangeCandidate:
        case kImnOpenCandidate:
            if (!msg->data)
                return 0;
            Fill(out, msg->wparam == kImnOpenCandidate ? kOsInputCandidateOpen : kOsInputCandidateChange,
                 reinterpret_cast<void *>(msg->data));
            return 1;
        case kImnCloseCandidate:
            Fill(out, kOsInputCandidateClose, nullptr);
            return 1;
        case kImnSetConversionMode:
        case kImnSetOpenStatus:
            FillStatus(out);
            return 1;
        case kImnPrivate:
            if (!msg->data)
                return 0;
            Fill(out, kOsInputReading, reinterpret_cast<void *>(msg->data));
            return 1;
        default:
            return 0;
        }
    default:
        return 0;
    }
}

uint32_t OsImeTranslateServices(const OsInputMsg *msg, OsInputEvent *out) {
    ASSERT(out);
    void *data = reinterpret_cast<void *>(msg->data);
    switch (msg->message - kWmApp) {
    // Here data is a complete event on the heap, copied out and then freed. The cases that pass
    // data to Fill hand the pointer on instead.
    case 4:
        if (!data)
            return 0;
        memcpy(out, data, sizeof *out);
        MemFree(data);
        return 1;
    case 5: Fill(out, kOsInputComposition, data); return 1;
    case 6: Fill(out, kOsInputCandidateOpen, data); return 1;
    case 7: Fill(out, kOsInputCandidateChange, data); return 1;
    case 8: Fill(out, kOsInputCandidateClose, nullptr); return 1;
    case 9: Fill(out, kOsInputReading, data); return 1;
    case 10: Fill(out, kOsInputReadingClose, nullptr); return 1;
    default: return 0;
    }
}

void OsImeFocus(PlatWindow *) {
    // No input-method toolbar to hide on this desktop; the text services
    // never run.
}

void OsImeKillFocus(PlatWindow *) {}

uint32_t OsImeKeyFilter(const PlatMsg *msg) {
    ImeState &s = State();
    if (s.servicesAvailable)
        return CtfKeyFilter(msg);
    if ((msg->message != kWmKeyDown && msg->message != kWmSysKeyDown) || msg->wparam != kVkProcessKey)
        return 0;
    if (!s.backend || !s.backend->virtualKey)
        return 0;
    // The message carries kVkProcessKey in place of the real key, so the backend is asked which
    // key it was.
    uint32_t key = s.backend->virtualKey();
    uint8_t ctrl = KeyDown(kVkControl) ? 1 : 0, shift = KeyDown(kVkShift) ? 1 : 0;
    for (const KeyRow &row : kFilteredKeys)
        if (row.key == key && row.ctrl == ctrl && row.shift == shift)
            return 1;
    return 0;
}

// Null before OsImeCreate and after OsImeDestroy.
const ImeEditState *OsImeGetEditState() {
    return State().edit;
}

// The returned pointer leads into the live mirror, so it may go stale when the text next changes.
// state must not be null.
const char16_t *OsImeEditText(const ImeEditState *state, uint32_t *compStart, uint32_t *compEnd, uint32_t *cursor) {
    *compStart = state->compStart;
    *compEnd = state->compEnd;
    *cursor = state->cursor;
    return state->text.data;
}
