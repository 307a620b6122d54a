// List of child frames: a vertical list whose rows are whole child frames,
// kept in the frame system's sibling order (the list order) and addressed by
// child id. The list creates, removes, moves, shows and hides rows, stacks
// them from the top at its width, measures itself from them, keeps them
// sorted by a caller's comparison when it has one, and hands its rows'
// notifications on to its parent. The selecting procedure stacked on top
// keeps one selected row.
//
// Rows are created with the arrange-parent and size-parent styles, so that
// creating, destroying or resizing a row re-measures and re-arranges the
// list.
#include <algorithm>
#include <new>
#include <utility>

#include "Base/rtl/ExeBase.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Controls/CtlSelect.h"

// The frame list's own messages that carry a record.
enum CtlFrameListMsg : uint32_t {
    kCtlFrameListMsgAddRow = 71,
    kCtlFrameListMsgBefore = 73,
    kCtlFrameListMsgAfter = 74,
    kCtlFrameListMsgMoveRow = 79,
    kCtlFrameListMsgShowRow = 85,
};
VD_UI_PAYLOAD(kCtlFrameListMsgAddRow, const CtlFrameListRow *)
VD_UI_PAYLOAD(kCtlFrameListMsgBefore, const CtlFrameListRelative *)
VD_UI_PAYLOAD(kCtlFrameListMsgAfter, const CtlFrameListRelative *)
VD_UI_PAYLOAD(kCtlFrameListMsgMoveRow, const CtlFrameListMove *)
VD_UI_PAYLOAD(kCtlFrameListMsgShowRow, const CtlFrameListShow *)

namespace {

constexpr uint32_t kRowStyles = kFrStyleArrangeParent | kFrStyleSizeParent;
constexpr uint32_t kRowsReserved = 50;

// The list answers its own messages and passes nothing on.
struct FrameList : CCtlOwnDispatch<FrameList> {
    static constexpr bool kPassesOnWithoutObject = false;
    uintptr_t OnFrameMessage(const FrameMsg *msg, uintptr_t value, void *out);

    CtlFrameListArrangeProc arrange = nullptr;
    CtlFrameListMeasureProc measure = nullptr;
    CtlFrameListCompareProc compare = nullptr;
};

struct Selection : CCtlOwnDispatch<Selection> {
    static constexpr FrProc kBaseProc = CtlFrameListProc;
    uintptr_t OnFrameMessage(const FrameMsg *msg, uintptr_t value, void *out);

    uint32_t selected = 0;
    uint32_t rowId = 0;
};

HFrame Row(HFrame list, uint32_t id) {
    return FrGetChild(list, int32_t(id));
}

HFrame MustRow(HFrame list, uint32_t id) {
    const HFrame row = Row(list, id);
    ASSERTMSG(row, "CtlFrameList: no row with that id");
    return row;
}

HFrame First(HFrame list) {
    return FrGetRelative(list, kFrRelSiblingFirst, 0);
}
HFrame Last(HFrame list) {
    return FrGetRelative(list, kFrRelSiblingLast, 0);
}
HFrame Next(HFrame list, HFrame row) {
    return FrGetRelative(list, kFrRelSiblingNext, row);
}
HFrame Previous(HFrame list, HFrame row) {
    return FrGetRelative(list, kFrRelSiblingPrev, row);
}

// Visible: the row's own hidden flag is clear.
HFrame NextVisible(HFrame list, HFrame row) {
    do
        row = Next(list, row);
    while (row && !FrIsVisible(row));
    return row;
}
HFrame PreviousVisible(HFrame list, HFrame row) {
    do
        row = Previous(list, row);
    while (row && !FrIsVisible(row));
    return row;
}

// The rows that count for arranging and measuring, in list order.
void CollectRows(HFrame list, CArray<HFrame> *rows) {
    ArrayGrow(rows, kRowsReserved, 0);
    const bool hiddenCount = FrTestStyle(list, kCtlListHiddenRowsCount);
    for (HFrame r = First(list); r; r = Next(list, r)) {
        if (hiddenCount || FrIsVisible(r))
            ArrayPush(rows, r);
    }
}

void Relayout(HFrame list) {
    FrInvalidateLayout(list);
}

// ---------------------------------------------------------------------------
// Arranging and measuring
// ---------------------------------------------------------------------------
void Arrange(const CArray<HFrame> *rows, const FrArrangedMsg *a) {
    const float width = a->clientWidth;
    float top = a->clientHeight;
    for (HFrame r : *rows) {
        FrSize size{0.0f, 0.0f};
        const FrSize available{width, 0.0f};
        FrMeasure(&size, r, &available);
        top -= size.h;
        const FrPoint at{0.0f, top};
        const FrSize placed{width, size.h};
        FrSetRect(r, &at, &placed);
    }
}

void Measure(HFrame list, const CArray<HFrame> *rows, const FrMeasureRecord *m) {
    FrSize desired{0.0f, 0.0f};
    for (HFrame r : *rows) {
        FrSize size{0.0f, 0.0f};
        const FrSize available{m->width, 0.0f};
        FrMeasure(&size, r, &available);
        desired.w = std::max(desired.w, size.w);
        desired.h += size.h;
    }
    if (!FrTestStyle(list, kCtlListWidestRow))
        desired.w = m->width;
    *m->desired = desired;
}

// ---------------------------------------------------------------------------
// Sorting
// ---------------------------------------------------------------------------
// A bottom-up merge sort: runs of 1, 2, 4, ... rows are merged pairwise
// from the first row on; a row of the second run goes in front of the first
// run's row only when it belongs before it, so equal rows keep their order.
// Passes go on until one merged at most one pair, a lone run at the end
// counting as a merge (otherwise a pass over three rows would merge the
// first two and stop, leaving the third unsorted). The rows are merged in
// an array, where stepping costs nothing, and then put in that order with
// sibling moves. Returns whether the order changed.
bool SortRows(HFrame list, CtlFrameListCompareProc compare) {
    CArray<HFrame> rows, merged;
    for (HFrame r = First(list); r; r = Next(list, r))
        ArrayPush(&rows, r);
    const uint32_t n = rows.count;
    if (n < 2)
        return false;
    const CArray<HFrame> before(rows);
    ArraySetCount(&merged, n, 0);
    for (uint32_t width = 1;; width *= 2) {
        uint32_t merges = 0;
        for (uint32_t start = 0; start < n; start += 2 * width) {
            ++merges;
            const uint32_t mid = std::min(start + width, n), end = std::min(start + 2 * width, n);
            uint32_t b = start, c = mid, out = start;
            while (b < mid && c < end)
                merged.data[out++] = compare(rows.data[b], rows.data[c]) ? rows.data[c++] : rows.data[b++];
            while (b < mid)
                merged.data[out++] = rows.data[b++];
            while (c < end)
                merged.data[out++] = rows.data[c++];
        }
        std::swap(rows, merged);
        if (merges <= 1)
            break;
    }
    if (std::equal(rows.begin(), rows.end(), before.begin()))
        return false;
    // The comparison is foreign code: a row it destroyed is passed over.
    if (!FrIsValid(list))
        return false;
    for (HFrame r : rows) {
        if (FrIsValid(r) && FrGetParent(r) == list)
            FrSetSiblingPos(r, 1, 0);
    }
    return true;
}

void SortAll(HFrame list, CtlFrameListCompareProc compare) {
    if (SortRows(list, compare))
        Relayout(list);
}

// The last of the rows from `from` on (walked with `step`) for which
// `follows` holds, given that it holds for `from` and, the rest being in
// order, for a run from there: the run's end is found by doubling strides
// and halving between them, so the comparisons (a caller's, often of
// decoded texts) grow with the logarithm of the distance while the walk
// goes no further than the stride past the end.
template <class Step, class Follows>
HFrame LastOfRun(HFrame from, Step step, Follows follows) {
    CArray<HFrame> run;
    ArrayPush(&run, from);
    uint32_t yes = 0;  // run[yes] follows
    uint32_t no = 0;   // 0: no row found past the run yet
    for (uint32_t stride = 1;; stride *= 2) {
        const uint32_t target = yes + stride;
        while (run.count <= target) {
            const HFrame next = step(run.data[run.count - 1]);
            if (!next)
                break;
            ArrayPush(&run, next);
        }
        const uint32_t at = std::min(target, run.count - 1);
        if (at == yes)
            return run.data[yes];  // the rows ran out
        if (!follows(run.data[at])) {
            no = at;
            break;
        }
        yes = at;
    }
    while (no - yes > 1) {
        const uint32_t mid = yes + (no - yes) / 2;
        (follows(run.data[mid]) ? yes : no) = mid;
    }
    return run.data[yes];
}

// Puts one row where the order wants it, the rest taken as sorted: ahead
// of the rows it follows when it moves forward, behind those that follow it
// when it moves back, so that among equal rows it stays nearest its place.
void PlaceSorted(HFrame list, HFrame p, CtlFrameListCompareProc compare) {
    const HFrame first = First(list), last = Last(list);
    if (first && first != p && !compare(p, first)) {
        FrSetSiblingPos(p, 1, first);
    } else if (last && last != p && !compare(last, p)) {
        FrSetSiblingPos(p, 0, last);
    } else if (HFrame f = Next(list, p); f && compare(p, f)) {
        const HFrame past = LastOfRun(
            f, [&](HFrame r) { return Next(list, r); }, [&](HFrame r) { return compare(p, r); });
        FrSetSiblingPos(p, 0, past);
    } else {
        const HFrame b = Previous(list, p);
        if (!b || !compare(b, p))
            return;
        const HFrame before = LastOfRun(
            b, [&](HFrame r) { return Previous(list, r); }, [&](HFrame r) { return compare(r, p); });
        FrSetSiblingPos(p, 1, before);
    }
    Relayout(list);
}

// ---------------------------------------------------------------------------
// Messages of the base procedure
// ---------------------------------------------------------------------------
void Relative(HFrame list, const CtlFrameListRelative *r, bool visibleOnly) {
    ASSERTMSG(r, "CtlFrameList: null request");
    if (!r)
        return;
    ASSERTMSG(r->mode <= kCtlRowLast, "CtlFrameList: relative mode above 3");
    HFrame row = 0;
    if (r->mode == kCtlRowNext || r->mode == kCtlRowPrevious) {
        if (const HFrame from = MustRow(list, r->rowId)) {
            if (r->mode == kCtlRowNext)
                row = visibleOnly ? NextVisible(list, from) : Next(list, from);
            else
                row = visibleOnly ? PreviousVisible(list, from) : Previous(list, from);
        }
    } else if (r->mode == kCtlRowFirst) {
        row = First(list);
        if (visibleOnly && row && !FrIsVisible(row))
            row = NextVisible(list, row);
    } else if (r->mode == kCtlRowLast) {
        row = Last(list);
        if (visibleOnly && row && !FrIsVisible(row))
            row = PreviousVisible(list, row);
    }
    if (r->outRow)
        *r->outRow = row;
    if (r->outId)
        *r->outId = row ? uint32_t(FrGetChildId(row)) : 0;
}

void RowRect(HFrame list, uint32_t id, float *out) {
    ASSERTMSG(out, "CtlFrameList: no answer for the rectangle");
    const HFrame row = MustRow(list, id);
    if (!out || !row)
        return;
    FrPoint pos{0.0f, 0.0f};
    FrSize size{0.0f, 0.0f};
    FrGetRects(row, &pos, &size, nullptr, nullptr);
    FrPoint root{0.0f, 0.0f};
    FrMapPoint(&root, list, &pos, 0);
    out[0] = root.x;
    out[1] = root.y;
    out[2] = root.x + size.w;
    out[3] = root.y + size.h;
}

void MoveRow(HFrame list, const CtlFrameListMove *m) {
    ASSERTMSG(m, "CtlFrameList: null move");
    if (!m)
        return;
    ASSERTMSG(m->mode <= kCtlRowMoveEnd, "CtlFrameList: move mode above 3");
    const HFrame row = MustRow(list, m->rowId);
    if (!row)
        return;
    switch (m->mode) {
    case kCtlRowMoveAfter:
    case kCtlRowMoveBefore: {
        const HFrame other = MustRow(list, m->otherId);
        if (!other)
            return;
        FrSetSiblingPos(row, m->mode == kCtlRowMoveAfter ? 0 : 1, other);
        break;
    }
    case kCtlRowMoveStart:
        FrSetSiblingPos(row, 0, 0);
        break;
    case kCtlRowMoveEnd:
        FrSetSiblingPos(row, 1, 0);
        break;
    default:
        return;
    }
    Relayout(list);
}

void ShowRow(HFrame list, const CtlFrameListShow *s) {
    ASSERTMSG(s, "CtlFrameList: null request");
    if (!s)
        return;
    const HFrame row = MustRow(list, s->rowId);
    if (!row)
        return;
    const uint32_t before = FrIsVisible(row);
    FrShow(row, s->show);
    if (!FrIsValid(list) || FrTestStyle(list, kCtlListHiddenRowsCount))
        return;
    if (FrIsValid(row) && FrIsVisible(row) != before) {
        FrInvalidateSize(list);
        FrInvalidateLayout(list);
    }
}

// Rows' notifications reach the parent as code 6 carrying a copy.
void Forward(HFrame list, const FrNotifyRecord *n) {
    if (n->code < kFrNotifyFirstControl)
        return;
    CtlFrameListNotify copy{n->sender, n->childId, n->code, n->data, n->out};
    FrNotifyParent(list, kFrNotifyFirstControl, reinterpret_cast<uintptr_t>(&copy), nullptr);
}

uint32_t *AnswerWord(void *out) {
    ASSERTMSG(out, "CtlFrameList: no answer word");
    return static_cast<uint32_t *>(out);
}

void ListMessage(const FrameMsg *msg, FrameList *l, uintptr_t value, void *out) {
    const HFrame list = msg->frame;
    switch (msg->id) {
    case kFrMsgNotifyChild:
        Forward(list, UiArg<kFrMsgNotifyChild>(value));
        return;
    case kFrMsgArranged: {
        CArray<HFrame> rows;
        CollectRows(list, &rows);
        const auto *a = UiArg<kFrMsgArranged>(value);
        if (l->arrange)
            l->arrange(list, &rows, a);
        else
            Arrange(&rows, a);
        return;
    }
    case kFrMsgMeasure: {
        CArray<HFrame> rows;
        CollectRows(list, &rows);
        const auto *m = UiArg<kFrMsgMeasure>(value);
        if (l->measure)
            l->measure(list, &rows, m);
        else
            Measure(list, &rows, m);
        return;
    }
    case 70:
        FrDestroyChildren(list);
        return;
    case kCtlFrameListMsgAddRow: {
        const auto *r = UiArg<kCtlFrameListMsgAddRow>(value);
        ASSERTMSG(r, "CtlFrameList: null row");
        HFrame row = 0;
        if (r) {
            row = FrCreate(list, r->style | kRowStyles, r->childId, r->proc, r->param, nullptr);
            if (row && FrIsValid(row) && FrIsValid(list) && l->compare)
                PlaceSorted(list, row, l->compare);
        }
        if (out)
            *static_cast<HFrame *>(out) = row;
        return;
    }
    case 72:
        if (const HFrame row = MustRow(list, uint32_t(value)))
            FrDestroy(row);
        return;
    case 73:
    case kCtlFrameListMsgAfter:
        Relative(list, UiArg<kCtlFrameListMsgAfter>(value), msg->id == kCtlFrameListMsgAfter);
        return;
    case 75:
        if (uint32_t *w = AnswerWord(out))
            *w = Row(list, uint32_t(value));
        return;
    case 76:
        RowRect(list, uint32_t(value), static_cast<float *>(out));
        return;
    case 77:
        if (uint32_t *w = AnswerWord(out))
            *w = First(list) ? 0 : 1;
        return;
    case 78: {
        const HFrame row = MustRow(list, uint32_t(value));
        if (uint32_t *w = AnswerWord(out))
            *w = row ? FrIsVisible(row) : 0;
        return;
    }
    case kCtlFrameListMsgMoveRow:
        MoveRow(list, UiArg<kCtlFrameListMsgMoveRow>(value));
        return;
    case 80:
        if (l->compare)
            SortAll(list, l->compare);
        return;
    case 81:
        if (const HFrame row = MustRow(list, uint32_t(value)); row && l->compare)
            PlaceSorted(list, row, l->compare);
        return;
    case 82: {
        const auto proc = reinterpret_cast<CtlFrameListArrangeProc>(value);
        if (proc != l->arrange) {
            l->arrange = proc;
            Relayout(list);
        }
        return;
    }
    case 83: {
        const auto proc = reinterpret_cast<CtlFrameListMeasureProc>(value);
        if (proc != l->measure) {
            l->measure = proc;
            FrInvalidateSize(list);
        }
        return;
    }
    case 84: {
        const auto proc = reinterpret_cast<CtlFrameListCompareProc>(value);
        if (proc != l->compare) {
            l->compare = proc;
            if (proc)
                SortAll(list, proc);
        }
        return;
    }
    case kCtlFrameListMsgShowRow:
        ShowRow(list, UiArg<kCtlFrameListMsgShowRow>(value));
        return;
    default:
        return;
    }
}

// ---------------------------------------------------------------------------
// The selection
// ---------------------------------------------------------------------------
// Every step that tells a row or the parent may run foreign code that
// destroys the list, so the list's handle is checked before the selection
// object is touched again.
void Clear(Selection *s) {
    if (!s->selected)
        return;
    const HFrame list = s->frame;
    const uint32_t id = s->rowId;
    const HFrame row = MustRow(list, id);
    s->selected = 0;
    s->rowId = 0;
    if (row)
        CtlMsg70(row);
    if (FrIsValid(list))
        FrNotifyParent(list, kCtlListNotifyCleared, id, nullptr);
}

void Select(Selection *s, uint32_t id) {
    if (s->selected && s->rowId == id)
        return;
    const HFrame list = s->frame;
    Clear(s);
    if (!FrIsValid(list))
        return;
    const HFrame row = MustRow(list, id);
    ASSERTMSG(!row || FrIsVisible(row), "CtlFrameList: selecting a hidden row");
    if (!row)
        return;
    s->selected = 1;
    s->rowId = id;
    CtlMsg71Set(row, 0);
    if (FrIsValid(list))
        FrNotifyParent(list, kCtlListNotifySelected, id, nullptr);
}

// The selected row is going: with style 0x8000 the selection moves to the
// next visible row, else to the previous one; otherwise it is cleared.
void MoveOff(Selection *s) {
    const HFrame list = s->frame;
    const HFrame row = MustRow(list, s->rowId);
    HFrame to = 0;
    if (row && FrTestStyle(list, kCtlListSelMoves)) {
        to = NextVisible(list, row);
        if (!to)
            to = PreviousVisible(list, row);
    }
    if (to)
        Select(s, uint32_t(FrGetChildId(to)));
    else
        Clear(s);
}

// Returns whether the message ends here.
bool SelectionMessage(const FrameMsg *msg, Selection *s, uintptr_t value, void *out) {
    const HFrame list = msg->frame;
    switch (msg->id) {
    case kFrMsgNotifyChild: {
        const auto *n = UiArg<kFrMsgNotifyChild>(value);
        if (n->code == kCtlSelNotifyWanted) {
            Select(s, n->childId);
            return true;
        }
        if (n->code == kCtlSelNotifyLost) {
            if (s->selected && s->rowId == n->childId)
                MoveOff(s);
            return true;
        }
        return false;
    }
    case 70:
        Clear(s);
        return !FrIsValid(list);
    case 72:
        if (s->selected && s->rowId == uint32_t(value))
            MoveOff(s);
        return !FrIsValid(list);
    case kCtlFrameListMsgShowRow: {
        const auto *r = UiArg<kCtlFrameListMsgShowRow>(value);
        if (r && !r->show && s->selected && s->rowId == r->rowId)
            MoveOff(s);
        return !FrIsValid(list);
    }
    case 86:
        Clear(s);
        return true;
    case 87: {
        ASSERTMSG(out, "CtlFrameList: no answer for the selection");
        if (out)
            *static_cast<CtlFrameListSelection *>(out) = {s->selected, s->rowId};
        return true;
    }
    case 88:
        Select(s, uint32_t(value));
        return true;
    default:
        return false;
    }
}

}  // namespace

uintptr_t CtlFrameListProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return CtlInstanceProc<FrameList>(msg, value, out);
}

uintptr_t FrameList::OnFrameMessage(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id != kFrMsgAttached && msg->id != kFrMsgDetached)
        ListMessage(msg, this, value, out);
    return 0;
}

uintptr_t CtlFrameListSelProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return CtlInstanceProc<Selection>(msg, value, out);
}

uintptr_t Selection::OnFrameMessage(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgAttached || msg->id == kFrMsgDetached)
        return FrDefProc(msg, value, out);
    Selection *s = this;
    if (msg->id == 71) {
        HFrame row = 0;
        const uintptr_t answer = FrDefProc(msg, value, &row);
        if (out)
            *static_cast<HFrame *>(out) = row;
        if (row && FrIsValid(row) && FrIsValid(msg->frame) && FrTestStyle(msg->frame, kCtlListSelFirst) &&
            First(msg->frame) == row && Last(msg->frame) == row)
            Select(s, uint32_t(FrGetChildId(row)));
        return answer;
    }
    if (SelectionMessage(msg, s, value, out))
        return 0;
    return FrDefProc(msg, value, out);
}

// ---------------------------------------------------------------------------
// Senders
// ---------------------------------------------------------------------------
HFrame CtlFrameListAddRow(HFrame list, uint32_t style, uint32_t childId, FrProc proc, uintptr_t param) {
    const CtlFrameListRow row{style, childId, proc, param};
    HFrame out = 0;
    FrSendMsg(list, 71, reinterpret_cast<uintptr_t>(&row), &out);
    return out;
}

void CtlFrameListGetRowRelative(HFrame list, uint32_t mode, uint32_t rowId, HFrame *outRow, uint32_t *outId) {
    const CtlFrameListRelative r{mode, rowId, outRow, outId};
    FrSendMsg(list, 73, reinterpret_cast<uintptr_t>(&r), nullptr);
}

void CtlFrameListGetShownRowRelative(HFrame list, uint32_t mode, uint32_t rowId, HFrame *outRow, uint32_t *outId) {
    const CtlFrameListRelative r{mode, rowId, outRow, outId};
    FrSendMsg(list, 74, reinterpret_cast<uintptr_t>(&r), nullptr);
}

void CtlFrameListGetRowRect(HFrame list, uint32_t rowId, float *rect) {
    ASSERTMSG(rect, "CtlFrameList: no rectangle");
    if (!rect)
        return;
    std::fill(rect, rect + 4, 0.0f);
    FrSendMsg(list, 76, rowId, rect);
}

void CtlFrameListMoveRow(HFrame list, uint32_t rowId, uint32_t mode, uint32_t otherId) {
    const CtlFrameListMove m{rowId, mode, otherId};
    FrSendMsg(list, 79, reinterpret_cast<uintptr_t>(&m), nullptr);
}

void CtlFrameListShowRow(HFrame list, uint32_t rowId, uint32_t show) {
    const CtlFrameListShow s{rowId, show};
    FrSendMsg(list, 85, reinterpret_cast<uintptr_t>(&s), nullptr);
}

uint32_t CtlFrameListGetSelection(HFrame list, uint32_t *rowId) {
    ASSERTMSG(rowId, "CtlFrameList: no answer for the row id");
    CtlFrameListSelection s{0, 0};
    FrSendMsg(list, 87, 0, &s);
    if (rowId)
        *rowId = s.rowId;
    return s.selected;
}
