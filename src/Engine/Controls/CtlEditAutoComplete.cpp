// The auto-complete edit: a procedure stacked on a text edit that keeps a
// set of candidate texts, shows those that begin with the typed text in a
// drop-down (a scrolling view of a selecting list of selectable rows, sorted
// by their text), completes the typed text in place with the completed part
// selected, and walks the shown rows with Up and Down.
#include <algorithm>
#include <cstddef>
#include <new>

#include "Base/os/OsInput.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Hash.h"
#include "Base/rtl/Str.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlSelect.h"

// The completing edit's own message that carries a record.
enum CtlEditAutoCompleteMsg : uint32_t {
    kCtlEditAutoCompleteMsgCandidates = 82,
};
VD_UI_PAYLOAD(kCtlEditAutoCompleteMsgCandidates, const CtlEditCandidates *)

namespace {

constexpr int32_t kChildDrop = 0;
constexpr uint32_t kDropStyle = 0x20128;  // a popup layer that closes on a press elsewhere
constexpr uint32_t kRowStyle = 0xE001;
constexpr uint32_t kTextChanged = 6;
// Equal to kTextChanged but not interchangeable with it: this one is compared with codes the
// drop-down sends in kFrMsgNotifyChild, the other with the edit's own codes in kFrMsgNotifyOwn.
constexpr uint32_t kRowForwarded = 6;

// Built by placement new in MEM_ALLOC memory, so it is released by HashRemove, an explicit
// destructor call and MemFree, in that order.
struct Candidate {
    CHashLink link;
    CArray<char16_t> text{16};  // with its terminator
    uint32_t generation = 0;
    uint32_t id = 0;
    const char16_t *key = nullptr;  // text.data, for the table's look-up
};

// Text changes go to Refresh, which filters the rows and completes the text; Up and Down go to
// Walk, an activated row to RowNotified. The candidates live in the table and outlast the
// drop-down, whose rows CreateDrop builds from them again.
struct AutoComplete : CCtlOwnDispatch<AutoComplete> {
    static constexpr FrProc kBaseProc = CtlEditProc;
    uintptr_t OnFrameMessage(const FrameMsg *msg, uintptr_t value, void *out);

    HFrame edit = 0;
    // The text as Refresh last read it, before completion, with its terminator. Refresh compares
    // lengths with it, and Walk puts it back on stepping past the last or first shown row.
    CArray<char16_t> previous{128};
    uint32_t nextId = 0;
    CHashTable<Candidate> table{offsetof(Candidate, link), kHashMinBuckets};
    uint32_t generation = 0;
};

CtlEditDropMetrics Metrics(HFrame edit) {
    CtlEditDropMetrics m{CtlTextSelectableProc, CtlViewProc, 0.0f, 0.0f, 0.0f, 0.0f, 100.0f};
    // The record holds defaults before it is sent, so whatever the message leaves untouched keeps
    // a usable value.
    FrSendMsg(edit, 83, 0, &m);
    return m;
}

// Looked up afresh instead of being stored, so no stale handle is kept once the drop-down is
// destroyed.
HFrame Drop(const AutoComplete *a) {
    return FrGetChild(a->edit, kChildDrop);
}

// The list of rows inside the drop-down (the drop-down itself when it is
// not a view).
HFrame List(HFrame drop) {
    if (!drop)
        return 0;
    const HFrame content = CtlViewGetContent(drop);
    return content ? content : drop;
}

void EditText(HFrame edit, CArray<char16_t> *out) {
    const uint32_t length = CtlEditGetLength(edit);
    // The terminator written at the front below makes the result an empty text if the edit copies
    // nothing.
    ArraySetCount(out, length + 1, 0);
    (*out)[0] = u'\0';
    CtlEditGetText(edit, out->data, length + 1);
    // Count() ends as the length plus one, at least 1, so callers may take Count() - 1 as the
    // length: "ann" gives 4 and 3.
    ArrayTruncate(out, StrLenW(out->data) + 1);
}

void RowText(HFrame row, CArray<char16_t> *out) {
    ArrayTruncate(out, 0);
    CtlTextSelectableGetText(row, out);
    if (!out->Count())
        ArrayPush(out, u'\0');
}

// Whether text begins with the first length characters of typed, without
// regard to case.
bool Begins(const char16_t *text, const char16_t *typed, uint32_t length) {
    // A typed length of 0 matches every text, so an empty edit that drops on focus lists all
    // candidates. Typed "an" matches "Anna" but not "a", which is too short.
    return StrLenW(text) >= length && StrCompareNoCaseW(text, typed, length) == 0;
}

void ShowMatching(HFrame list, HFrame row, const CArray<char16_t> &typed) {
    CArray<char16_t> text{32};
    RowText(row, &text);
    // A row without text yet keeps its present state; RowNotified filters it once its text is
    // decoded.
    if (!text[0])
        return;
    const uint32_t id = uint32_t(FrGetChildId(row));
    CtlFrameListShowRow(list, id, Begins(text.data, typed.data, typed.Count() - 1) ? 1 : 0);
}

// The candidates are the player's own texts, not encoded ones: each row
// gets its text as a literal, so it knows it at once and takes its sorted
// place and its filtering here, as a row that decodes does when it tells
// its text is known.
void AddRow(HFrame edit, HFrame list, const Candidate *c, FrProc rowProc) {
    const HFrame row = CtlFrameListAddRow(list, kRowStyle, c->id, rowProc, 0);
    if (!FrIsValid(row))
        return;
    // The text has to be set before ShowMatching runs, which passes over a row whose text is
    // empty.
    FrSendMsg(row, 79, reinterpret_cast<uintptr_t>(c->text.data), nullptr);
    FrSendMsg(list, 81, c->id, nullptr);
    CArray<char16_t> typed{128};
    EditText(edit, &typed);
    ShowMatching(list, row, typed);
}

void CreateDrop(AutoComplete *a) {
    ASSERTMSG(!Drop(a), "CtlEditAutoComplete: the drop-down exists");
    if (Drop(a))
        return;
    const CtlEditDropMetrics m = Metrics(a->edit);
    const CtlViewChildDesc content{0, CtlFrameListSelProc, 0};
    const HFrame drop =
        FrCreate(a->edit, kDropStyle, kChildDrop, m.dropProc, reinterpret_cast<uintptr_t>(&content), nullptr);
    if (!FrIsValid(drop))
        return;
    FrSetOrder(drop, -1);
    const HFrame list = List(drop);
    // Adding a row sends messages, so the drop-down is checked again before each further row.
    for (Candidate *c = ListFirst(&a->table.all); c && FrIsValid(drop); c = ListNext(&a->table.all, c))
        AddRow(a->edit, list, c, m.rowProc);
    if (FrIsValid(list))
        CtlMsg84Set(list, reinterpret_cast<uintptr_t>(&CtlTextSelectableCompare));
}

void DestroyDrop(AutoComplete *a) {
    if (const HFrame drop = Drop(a))
        FrDestroy(drop);
}

// Replaces the whole set by mark and sweep: texts in the new set get the current generation, then
// those left with the old one are removed. A null set removes all. Rows of an open drop-down are
// added and removed along with their candidates.
void SetCandidates(AutoComplete *a, const CtlEditCandidates *set) {
    // One bit is enough because the sweep leaves only candidates of the current generation. If
    // "Ann" and "Bob" hold 1 and the next set has just "Ann", the value turns 0, "Ann" is marked
    // 0, and "Bob", still 1, goes.
    a->generation ^= 1;
    const HFrame drop = Drop(a);
    const HFrame list = List(drop);
    const FrProc rowProc = drop ? Metrics(a->edit).rowProc : nullptr;
    const char16_t *p = set ? set->texts : nullptr;
    const char16_t *end = p ? p + set->count : nullptr;
    // The texts lie end to end, and count is in characters, terminators included. For "Ann", "Bob"
    // with count 8, n is 3 and p moves 4 to "Bob", then to the end. An empty text is skipped, and
    // the last one may lack its terminator.
    while (p && p < end) {
        uint32_t n = 0;
        while (p + n < end && p[n])
            ++n;
        if (n) {
            CArray<char16_t> text{32};
            // Copied because the look-up needs a terminated text, which the last one in the set
            // need not be.
            ArraySetCount(&text, n + 1, 0);
            ArrayCopy(text.data, p, n);
            text[n] = u'\0';
            // The look-up ignores case, so "ANN" after "Ann" just renews the mark, and the first
            // spelling and its row stay.
            if (Candidate *c = HashFindNoCaseW(&a->table, &Candidate::key, text.data)) {
                c->generation = a->generation;
            } else {
                auto *added = new (MEM_ALLOC(sizeof(Candidate), 0)) Candidate();
                ArraySetCount(&added->text, n + 1, 0);
                ArrayCopy(added->text.data, text.data, n + 1);
                // Taken after the text has its final size, since resizing could move the buffer.
                // The key must stay valid while the candidate is in the table.
                added->key = added->text.data;
                added->generation = a->generation;
                added->id = a->nextId++;
                HashInsert(&a->table, added, StrHashNoCaseW(added->key));
                if (list && FrIsValid(list))
                    AddRow(a->edit, list, added, rowProc);
            }
        }
        p += n + 1;
    }
    for (Candidate *c = ListFirst(&a->table.all), *next; c; c = next) {
        // Fetched first, because c may be freed before the loop steps on.
        next = ListNext(&a->table.all, c);
        if (c->generation == a->generation)
            continue;
        if (list && FrIsValid(list))
            FrSendMsg(list, 72, c->id, nullptr);
        HashRemove(&a->table, c);
        c->~Candidate();
        MemFree(c);
    }
}

void Refresh(AutoComplete *a) {
    const HFrame edit = a->edit;
    CArray<char16_t> text{128};
    EditText(edit, &text);
    const uint32_t length = text.Count() - 1;
    // Empty text closes the drop-down unless the style asks for one on focus.
    if (length || FrTestStyle(edit, kCtlEditDropOnFocus)) {
        if (FrHasFocus(edit)) {
            if (const HFrame drop = Drop(a)) {
                const HFrame list = List(drop);
                HFrame row = 0;
                uint32_t id = 0;
                CtlFrameListGetRowRelative(list, kCtlRowFirst, 0, &row, &id);
                for (; row; CtlFrameListGetRowRelative(list, kCtlRowNext, id, &row, &id))
                    ShowMatching(list, row, text);
            } else {
                // No separate filtering pass is needed here, as AddRow filters each row against
                // the edit's text.
                CreateDrop(a);
            }
        }
        if (!FrIsValid(edit))
            return;
        if (const HFrame drop = Drop(a)) {
            const HFrame list = List(drop);
            // Completes only when the text grew. Typing "an" may give "Anna" with "na" selected,
            // while previous becomes "an"; deleting the selection leaves length 2, not above 2, so
            // the completion does not come straight back.
            if (length > a->previous.Count() - 1) {
                HFrame first = 0;
                CtlFrameListGetShownRowRelative(list, kCtlRowFirst, 0, &first, nullptr);
                CArray<char16_t> row{32};
                if (first)
                    RowText(first, &row);
                // Testing first before the count matters: without a shown row the array is empty,
                // and Count() - 1 would wrap.
                if (first && row.Count() - 1 >= length) {
                    CtlEditSetText(edit, row.data);
                    CtlEditSetSelection(edit, length, row.Count() - 1);
                }
            } else {
                FrSendMsg(list, 86, 0, nullptr);
            }
        }
    } else {
        DestroyDrop(a);
    }
    // Stores the typed text read at the top, not the completed one now in the edit.
    ArraySetCount(&a->previous, text.Count(), 0);
    ArrayCopy(a->previous.data, text.data, text.Count());
}

void RowNotified(AutoComplete *a, const CtlFrameListNotify *n) {
    const HFrame drop = Drop(a);
    if (!n || !drop)
        return;
    if (n->code == kCtlSelNotifyActivated) {
        CArray<char16_t> text{32};
        // Read before DestroyDrop, which takes the row away with the drop-down.
        RowText(n->sender, &text);
        CtlEditSetText(a->edit, text.data);
        CtlEditSetSelection(a->edit, text.Count() - 1, 0);
        DestroyDrop(a);
        return;
    }
    if (n->code == kCtlSelNotifyDecoded && n->data == 0) {
        const HFrame list = List(drop);
        FrSendMsg(list, 81, n->childId, nullptr);
        CArray<char16_t> typed{128};
        EditText(a->edit, &typed);
        ShowMatching(list, n->sender, typed);
    }
}

void Walk(AutoComplete *a, bool down) {
    const HFrame drop = Drop(a);
    if (!drop)
        return;
    const HFrame list = List(drop);
    uint32_t id = 0;
    HFrame row = 0;
    if (CtlFrameListGetSelection(list, &id)) {
        CtlFrameListGetShownRowRelative(list, down ? kCtlRowNext : kCtlRowPrevious, id, &row, &id);
        // No shown row is left in that direction, so the edit gets back the text from before the
        // walk.
        if (!row) {
            FrSendMsg(list, 86, 0, nullptr);
            CtlEditSetText(a->edit, a->previous.data);
            return;
        }
    } else {
        CtlFrameListGetShownRowRelative(list, down ? kCtlRowFirst : kCtlRowLast, 0, &row, &id);
        if (!row)
            return;
    }
    CtlMsg88Set(list, id);
    CArray<char16_t> text{32};
    RowText(row, &text);
    CtlEditSetText(a->edit, text.data);
    uint32_t selected = 0;
    // Setting the text may have changed the list, so the row is measured only if it is still the
    // selected one.
    if (CtlFrameListGetSelection(list, &selected) && selected == id) {
        FrPoint at{0.0f, 0.0f};
        FrSize size{0.0f, 0.0f};
        FrGetRects(row, &at, &size, nullptr, nullptr);
        const FrRectF rect{at.x, at.y, at.x + size.w, at.y + size.h};
        CtlViewEnsureVisible(drop, &rect);
    }
}

void Place(AutoComplete *a) {
    const HFrame drop = Drop(a);
    if (!drop)
        return;
    const CtlEditDropMetrics m = Metrics(a->edit);
    FrSize edit{0.0f, 0.0f};
    FrGetRects(a->edit, nullptr, &edit, nullptr, nullptr);
    const float width = std::max(0.0f, edit.w - m.xOffset + m.widthAddition);
    const FrSize available{width, m.maxHeight};
    FrSize size{0.0f, 0.0f};
    FrMeasure(&size, drop, &available);
    // Heights grow upwards here. With offsets of 0, a drop-down 80 high goes to y -80; if the edit
    // stands 50 above the root's origin, that maps to -30, below it, so the drop-down goes on top
    // of the edit instead.
    FrPoint at{m.xOffset, m.yOffsetBelow - size.h};
    FrPoint root{0.0f, 0.0f};
    FrMapPoint(&root, a->edit, &at, 0);
    if (root.y < 0.0f)
        at.y = edit.h + m.yOffsetAbove;
    const FrSize placed{width, size.h};
    FrSetRect(drop, &at, &placed);
}

}  // namespace

uintptr_t CtlEditAutoCompleteProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return CtlInstanceProc<AutoComplete>(msg, value, out);
}

uintptr_t AutoComplete::OnFrameMessage(const FrameMsg *msg, uintptr_t value, void *out) {
    AutoComplete *a = this;
    switch (msg->id) {
    case kFrMsgAttached:
        edit = msg->frame;
        // Makes Count() at least 1 before the first Refresh, whose Count() - 1 would otherwise
        // wrap.
        ArrayPush(&previous, u'\0');
        return FrDefProc(msg, value, out);
    case kFrMsgDetached:
        while (Candidate *c = ListFirst(&table.all)) {
            HashRemove(&table, c);
            c->~Candidate();
            MemFree(c);
        }
        return FrDefProc(msg, value, out);
    default:
        break;
    }
    const HFrame frame = msg->frame;
    switch (msg->id) {
    case kFrMsgKeyDown: {
        const auto *key = UiArg<kFrMsgKeyDown>(value);
        if (key->key == kKeyDown || key->key == kKeyUp) {
            Walk(a, key->key == kKeyDown);
            // Both keys end here even when no drop-down is open.
            return 0;
        }
        break;
    }
    case kFrMsgFocus:
        if (!value)
            DestroyDrop(a);
        else if (FrTestStyle(frame, kCtlEditDropOnFocus) && !Drop(a))
            CreateDrop(a);
        // Opening or closing the drop-down can destroy the edit, and then neither this object nor
        // the message may be used further.
        if (!FrIsValid(frame))
            return 0;
        break;
    case kFrMsgNotifyChild: {
        const auto *n = UiArg<kFrMsgNotifyChild>(value);
        if (n->childId == uint32_t(kChildDrop) && n->sender == Drop(a) && n->code == kRowForwarded)
            RowNotified(a, reinterpret_cast<const CtlFrameListNotify *>(n->data));
        if (!FrIsValid(frame))
            return 0;
        break;
    }
    case kFrMsgNotifyOwn: {
        const auto *n = UiArg<kFrMsgNotifyOwn>(value);
        if (n->sender == frame && n->code == kTextChanged)
            Refresh(a);
        if (!FrIsValid(frame))
            return 0;
        break;
    }
    // CreateDrop sets no rectangle; the drop-down gets its place and size here.
    case kFrMsgArranged:
        Place(a);
        break;
    case kCtlEditAutoCompleteMsgCandidates:
        SetCandidates(a, UiArg<kCtlEditAutoCompleteMsgCandidates>(value));
        return 0;
    default:
        break;
    }
    return FrDefProc(msg, value, out);
}
