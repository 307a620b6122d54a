// The input method's candidate window: one page of up to ten numbered
// candidates as selectable items, in a row with page buttons and a page
// label, or in a column with a scroll bar. The window shows what the input
// method reports and never changes the list itself: the player's choices go
// to the input method (through the graphics device, which owns the game
// window, or as page keys), which answers with a new report.
#include <algorithm>
#include <new>

#include "Base/os/OsIme.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Str.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlSelect.h"
#include "Engine/Controls/CtlInt.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Gr/GrBuild.h"

// The candidate window's own message that carries a record.
enum CtlImeCandMsg : uint32_t {
    kCtlImeCandMsgReport = 70,
    kCtlImeCandItemMsgElements = 81,  // the selectable text's text request, to its items
};
VD_UI_PAYLOAD(kCtlImeCandMsgReport, const ImeCandInfo *)
VD_UI_PAYLOAD(kCtlImeCandItemMsgElements, const FrTextParams *)

namespace {

// Children are created for this many positions, and Update limits a report's page to it.
constexpr uint32_t kMaxItems = 10;
constexpr uint32_t kLayerBackdrop = 0;
constexpr uint32_t kBackdropColor = 0x80000000u;

// Child ids.
enum : uint32_t {
    kChildNext = 0,
    kChildPrev = 1,
    kChildFirstItem = 2,
    // 2 + 10 - 1 = 11, so the items take ids 2 to 11. More items would run into the scroll bar's
    // id 13, and OnNotify tells items from the other controls by this range.
    kChildLastItem = kChildFirstItem + kMaxItems - 1,
    kChildScroll = 13,
    kChildLabel = 14,
};
constexpr uint32_t kStyleButton = kCtlBtnNoBox;
constexpr uint32_t kStyleItem = 0x4300;
constexpr uint32_t kStyleScroll = 0;
constexpr uint32_t kStyleLabel = kCtlTextSingleLine | kCtlTextBottom;

// The input method's operations (list 0 is the only list).
enum : uint32_t { kImeCloseCandidates = 2, kImeSelect = 3, kImeSelectPage = 4 };

// What the window remembers of the last report. Update writes it, and OnNotify, Arrange and
// Measure read it between reports.
struct Cand : CCtl {
    int32_t pageStart = 0;
    int32_t highlighted = -1;  // page position of the selected item
    // Nonzero lays the items out in a column with the scroll bar, zero in a row with the page
    // buttons and label.
    uint32_t listFlag = 0;
};

// The stored word is a CCtl pointer, so the cast goes back through CCtl just as kFrMsgInitialize
// stored it. Callers must handle a null result.
Cand *CandGet(const FrameMsg *msg) {
    ASSERTMSG(msg->procData && *msg->procData, "CtlImeCand: no record");
    return msg->procData ? static_cast<Cand *>(reinterpret_cast<CCtl *>(*msg->procData)) : nullptr;
}

// The default item: a selectable text whose number stands centred in its
// column.
uintptr_t CentredNumberProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kCtlImeCandItemMsgElements && value) {
        // The alignment is changed in a copy, which leaves the sender's record as it was.
        FrTextParams centred = *UiArg<kCtlImeCandItemMsgElements>(value);
        centred.align |= kFrAlignCentre;
        return FrDefProc(msg, reinterpret_cast<uintptr_t>(&centred), out);
    }
    return FrDefProc(msg, value, out);
}

// Starts from the default parts and lets a handler of message 71 overwrite any of them; with no
// handler the defaults stand. The question is asked again at each use, so changed gaps and widths
// take effect at the next layout, while the procs matter just once, in CreateChildren.
ImeCandParts Parts(HFrame frame) {
    ImeCandParts parts{CtlBtnProc, CtlBtnProc, CtlTextSelectableProc, CtlScrollProc, CtlTextProc,
                       2.0f,       0.0f,       6.0f,                  16.0f,         60.0f,
                       24.0f};
    FrSendMsg(frame, 71, 0, &parts);
    return parts;
}

HFrame Child(HFrame frame, uint32_t id) {
    return FrGetChild(frame, int32_t(id));
}

HFrame Item(HFrame frame, uint32_t position) {
    return Child(frame, kChildFirstItem + position);
}

HFrame CreateChild(HFrame frame, uint32_t style, uint32_t id, FrProc proc) {
    // A null proc leaves the part out. The rest of the code therefore checks each child handle
    // before using it.
    if (!proc)
        return 0;
    const HFrame child = FrCreate(frame, style, id, proc, 0, nullptr);
    return FrIsValid(child) ? child : 0;
}

void CreateChildren(HFrame frame) {
    const ImeCandParts parts = Parts(frame);
    const struct {
        uint32_t id;
        FrProc proc;
        const char16_t *label;
    } buttons[] = {{kChildNext, parts.nextProc, u">"}, {kChildPrev, parts.prevProc, u"<"}};
    for (const auto &b : buttons) {
        const HFrame button = CreateChild(frame, kStyleButton, b.id, b.proc);
        // The label is set just on the default button; a replacement proc has to supply its own
        // face.
        if (button && b.proc == CtlBtnProc)
            CtlBtnSetPlainText(button, b.label);
    }
    for (uint32_t p = 0; p < kMaxItems; ++p) {
        const HFrame item = CreateChild(frame, kStyleItem, kChildFirstItem + p, parts.itemProc);
        if (item && parts.itemProc == CtlTextSelectableProc)
            FrPushProc(item, CentredNumberProc, 0);
    }
    CreateChild(frame, kStyleScroll, kChildScroll, parts.scrollProc);
    CreateChild(frame, kStyleLabel, kChildLabel, parts.labelProc);
}

void Show(HFrame child, bool show) {
    if (child)
        FrShow(child, show ? 1 : 0);
}

// A part that was left out counts as hidden, so layout and updates skip both cases with one test.
bool Shown(HFrame child) {
    return child && FrIsVisible(child);
}

// The page's items: shown up to the page size, enabled with a candidate,
// numbered from the first number (10 shows as 0).
void UpdateItems(HFrame frame, const ImeCandInfo *m, uint32_t pageSize, uint32_t onPage, float numberWidth) {
    const char16_t *texts = m->texts;
    const uint32_t total = texts ? m->textUnits : 0;
    // Runs on across the items, because the texts lie one after another in a single block.
    uint32_t at = 0;
    CArray<char16_t> text{64};
    for (uint32_t p = 0; p < kMaxItems; ++p) {
        const HFrame item = Item(frame, p);
        if (!item)
            continue;
        // Showing and enabling follow different limits. With a page size of 5 and 3 candidates,
        // five items are visible and the last two are disabled with their text cleared.
        const bool enabled = p < onPage;
        FrShow(item, p < pageSize ? 1 : 0);
        FrEnable(item, enabled ? 1 : 0);
        CtlMsg77Set(item, m->selected >= 0 ? 1 : 0);
        const uint32_t n = m->firstNumber + p;
        CtlTextSelectableSetNumber(item, n == 10 ? 0 : int32_t(n), numberWidth);
        if (!enabled) {
            CtlMsg79Set(item, 0);
            continue;
        }
        ArrayTruncate(&text, 0);
        // Reading stops at a terminator or at the end of the counted units, so a last text without
        // a terminator is still bounded. For the units a, b, 0, c with a total of 4, the first
        // item gets "ab" and leaves the position at 3, and the second gets "c".
        while (at < total && texts[at])
            ArrayPush(&text, texts[at++]);
        // This may step past the total after the last text; the bound above then fails at once and
        // later items get empty texts.
        ++at;  // the terminator
        ArrayPush(&text, u'\0');
        CtlMsg79Set(item, reinterpret_cast<uintptr_t>(text.data));
    }
}

void UpdateSideControls(HFrame frame, const ImeCandInfo *m, uint32_t pageSize, uint32_t onPage) {
    const bool selected = m->selected >= 0;
    const HFrame next = Child(frame, kChildNext), prev = Child(frame, kChildPrev);
    const HFrame bar = Child(frame, kChildScroll), label = Child(frame, kChildLabel);
    // Without a selection the paging controls are hidden in both layouts, and a row keeps just its
    // label.
    Show(next, selected && !m->listFlag);
    Show(prev, selected && !m->listFlag);
    Show(bar, selected && m->listFlag);
    Show(label, !m->listFlag);
    // The sum is made in 64 bits so that a large page start cannot wrap. With a start of 10 and 5
    // on the page, a total of 15 disables the button and 16 enables it.
    if (Shown(next))
        FrEnable(next, uint64_t(m->pageStart) + onPage < m->total ? 1 : 0);
    if (Shown(prev))
        FrEnable(prev, m->pageStart != 0 ? 1 : 0);
    if (Shown(bar)) {
        // The range ends at the last candidate index: a total of 25 gives 0 to 24. Raising the
        // total to at least 1 first keeps an empty list at 0 to 0 instead of wrapping below zero.
        const CtlScrollRange range{0, int32_t(std::min<uint32_t>(std::max(m->total, 1u) - 1, INT32_MAX))};
        FrSendMsg(bar, 79, reinterpret_cast<uintptr_t>(&range), nullptr);
        FrSendMsg(bar, 77, pageSize, nullptr);
        FrSendMsg(bar, 78, std::min<uint32_t>(m->pageStart, INT32_MAX), nullptr);
    }
    if (Shown(label)) {
        uint32_t first = 0, second = 0;
        // With a selection the label reads as candidate out of candidates: index 12 of 40 shows
        // 13/40. Without one it reads as page out of pages, the count rounded up: start 10, page
        // size 5 and total 12 give 3/3. A page size of 0 leaves 0/0, which also avoids the
        // division.
        if (selected) {
            first = uint32_t(m->selected) + 1;
            second = m->total;
        } else if (pageSize) {
            first = m->pageStart / pageSize + 1;
            second = uint32_t((uint64_t(m->total) + pageSize - 1) / pageSize);
        }
        // Two ten-digit numbers, the slash and the terminator need 22 units, so the text fits.
        char16_t text[31];
        StrPrintfW(text, 31, u"%u/%u", first, second);
        CtlTextSetPlainText(label, text);
    }
}

void Update(HFrame frame, Cand *c, const ImeCandInfo *m) {
    ASSERTMSG(m->onPage <= kMaxItems, "CtlImeCand: more than ten candidates on a page");
    ASSERTMSG(m->pageSize <= kMaxItems, "CtlImeCand: a page of more than ten");
    // The assertions report an oversized page, and these limits still hold if execution goes on.
    // Keeping onPage within pageSize means that an enabled item is also a shown one.
    const uint32_t pageSize = std::min(m->pageSize, kMaxItems);
    const uint32_t onPage = std::min(m->onPage, pageSize);
    const ImeCandParts parts = Parts(frame);
    const float numberWidth = m->listFlag ? parts.columnNumberWidth : parts.rowNumberWidth;
    UpdateItems(frame, m, pageSize, onPage, numberWidth);
    // The messages sent to the items can end in this frame being destroyed, and its record is
    // freed on detach. Neither the frame nor c may be touched after that.
    if (!FrIsValid(frame))
        return;
    UpdateSideControls(frame, m, pageSize, onPage);

    int32_t highlight = -1;
    // The selection is an index into the whole list, the highlight a position on this page. Start
    // 10 and selection 12 give position 2; a selection on another page gives -1. Comparing with
    // the start first keeps the unsigned subtraction from wrapping.
    if (m->selected >= 0 && uint32_t(m->selected) >= m->pageStart && uint32_t(m->selected) - m->pageStart < onPage)
        highlight = int32_t(uint32_t(m->selected) - m->pageStart);
    // The items hear of it just when the position changes: the old one gets message 70 before the
    // new one gets 71.
    if (highlight != c->highlighted) {
        if (c->highlighted >= 0)
            if (const HFrame old = Item(frame, uint32_t(c->highlighted)))
                CtlMsg70(old);
        if (highlight >= 0)
            if (const HFrame now = Item(frame, uint32_t(highlight)))
                FrSendMsg(now, 71, 0, nullptr);
    }
    // The state is stored before layout is invalidated, because Arrange and Measure choose row or
    // column from it.
    c->highlighted = highlight;
    c->pageStart = int32_t(std::min<uint32_t>(m->pageStart, INT32_MAX));
    c->listFlag = m->listFlag;
    FrInvalidateSize(frame);
    FrInvalidateLayout(frame);
}

void OnNotify(HFrame frame, const Cand *c, const FrNotifyRecord *n) {
    if (n->childId >= kChildFirstItem && n->childId <= kChildLastItem) {
        if (n->code != kCtlSelNotifyActivated)
            return;
        // Turns the child id back into a list index: with a page start of 10, child 4 is position
        // 2 and so index 12.
        const uint32_t index = uint32_t(c->pageStart) + (n->childId - kChildFirstItem);
        // The choice is sent before the close, while the candidates are still open for the index
        // to refer to.
        GrDeviceSetIme(nullptr, kImeSelect, 0, index);
        GrDeviceSetIme(nullptr, kImeCloseCandidates, 0, 0);
        return;
    }
    if (n->childId == kChildNext || n->childId == kChildPrev) {
        if (n->code != kCtlNotifyClicked)
            return;
        // The input method pages itself and reports the new page.
        if (n->childId == kChildNext)
            OsImePageDown();
        else
            OsImePageUp();
        return;
    }
    // The test relies on the scroll codes being consecutive from kCtlScrollStepForward to
    // kCtlScrollSetPosition. What the switch below doesn't name is taken as a set position.
    if (n->childId != kChildScroll || n->code < kCtlScrollStepForward || n->code > kCtlScrollSetPosition)
        return;
    const HFrame bar = Child(frame, kChildScroll);
    const int64_t page = int64_t(CtlMsg72Get(bar));
    // Worked out in 64 bits, so steps near the ends of the 32-bit range cannot overflow before the
    // clamp.
    int64_t start = c->pageStart;
    switch (n->code) {
    case kCtlScrollStepForward: start += 1; break;
    case kCtlScrollStepBack: start -= 1; break;
    // A page step moves one less than the page, which keeps one candidate in view: from 10 with a
    // page of 5 it goes to 14.
    case kCtlScrollPageForward: start += page - 1; break;
    case kCtlScrollPageBack: start -= page - 1; break;
    default: start = int64_t(int32_t(uint32_t(n->data))); break;
    }
    start = std::clamp<int64_t>(start, INT32_MIN, INT32_MAX);
    FrSendMsg(bar, 78, uintptr_t(uint32_t(int32_t(start))), nullptr);
    // The position is read back from the bar, so the input method is asked for the place the bar
    // actually holds, raised to 0 if negative. The stored pageStart stays as it is until the next
    // report.
    const int32_t position = int32_t(CtlMsg73Get(bar));
    GrDeviceSetIme(nullptr, kImeSelectPage, 0, uint32_t(std::max(position, 0)));
}

// Places the visible side control at R's high-x edge and moves the edge
// past it and its gap.
void PlaceSide(HFrame child, float gap, FrRectF *r) {
    // A hidden control takes neither width nor gap, so the next one moves up to the edge.
    if (!Shown(child))
        return;
    const FrSize available{r->right - r->left, r->top - r->bottom};
    FrSize size{0.0f, 0.0f};
    FrMeasure(&size, child, &available);
    const FrPoint at{r->right - size.w, r->bottom};
    const FrSize placed{size.w, r->top - r->bottom};
    FrSetRect(child, &at, &placed);
    // With an edge at 200, a width of 40 and a gap of 6, the control starts at 160 and the edge
    // moves to 154. The edge stops at the left side, so the space left for the items cannot become
    // negative.
    r->right = std::max(r->left, r->right - size.w - gap);
}

void Arrange(HFrame frame, const Cand *c, const FrArrangedMsg *a) {
    const ImeCandParts parts = Parts(frame);
    FrRectF r{0.0f, 0.0f, std::max(a->clientWidth, 0.0f), std::max(a->clientHeight, 0.0f)};
    // The order of these calls is the order on screen from the right: label, next, previous, then
    // the scroll bar. Side controls go first because the items get what is left.
    PlaceSide(Child(frame, kChildLabel), parts.labelGap, &r);
    PlaceSide(Child(frame, kChildNext), 0.0f, &r);
    PlaceSide(Child(frame, kChildPrev), parts.prevGap, &r);
    PlaceSide(Child(frame, kChildScroll), parts.scrollGap, &r);
    for (uint32_t p = 0; p < kMaxItems; ++p) {
        const HFrame item = Item(frame, p);
        if (!Shown(item))
            continue;
        const FrSize available{r.right - r.left, r.top - r.bottom};
        FrSize size{0.0f, 0.0f};
        FrMeasure(&size, item, &available);
        // A column fills from the top down, as y grows upwards: with a height of 100, a first item
        // 20 high is placed at 80 and the next ends there. A row fills from the left, each item as
        // wide as it asks and as high as the window.
        if (c->listFlag) {
            const FrPoint at{r.left, r.top - size.h};
            const FrSize placed{r.right - r.left, size.h};
            FrSetRect(item, &at, &placed);
            r.top = std::max(r.bottom, r.top - size.h);
        } else {
            const FrPoint at{r.left, r.bottom};
            const FrSize placed{size.w, r.top - r.bottom};
            FrSetRect(item, &at, &placed);
            r.left = std::min(r.right, r.left + size.w);
        }
    }
}

// Adds up the same parts that Arrange places, with the same gaps, and has to change together with
// it. Items add up along the layout direction and take the largest size across it.
void Measure(HFrame frame, const Cand *c, const FrMeasureRecord *m) {
    const ImeCandParts parts = Parts(frame);
    FrSize out{0.0f, 0.0f};
    const FrSize itemSpace{m->width, 0.0f};
    for (uint32_t p = 0; p < kMaxItems; ++p) {
        const HFrame item = Item(frame, p);
        if (!Shown(item))
            continue;
        FrSize size{0.0f, 0.0f};
        FrMeasure(&size, item, &itemSpace);
        if (c->listFlag) {
            out.w = std::max(out.w, size.w);
            out.h += size.h;
        } else {
            out.w += size.w;
            out.h = std::max(out.h, size.h);
        }
    }
    // The minimum applies to the items alone, before the side controls are added, so the scroll
    // bar's width comes on top of it.
    if (c->listFlag)
        out.w = std::max(out.w, parts.columnMinWidth);
    const struct {
        uint32_t id;
        float gap;
    } sides[] = {{kChildLabel, parts.labelGap},
                 {kChildNext, 0.0f},
                 {kChildPrev, parts.prevGap},
                 {kChildScroll, parts.scrollGap}};
    for (const auto &s : sides) {
        const HFrame child = Child(frame, s.id);
        if (!Shown(child))
            continue;
        // Each side control is offered the width still unused, not less than zero. It adds to the
        // desired width but not to the height.
        const FrSize available{std::max(m->width - out.w, 0.0f), m->height};
        FrSize size{0.0f, 0.0f};
        FrMeasure(&size, child, &available);
        out.w += s.gap + size.w;
    }
    *m->desired = out;
}

void DrawBackdrop(HFrame frame, const FrDrawParams *p) {
    if (!((p->layers >> kLayerBackdrop) & 1u))
        return;
    HGrMaterial material = GrBuildColorMaterial(kBackdropColor, kCtlColorMaterialFlags, 0);
    const FrQuadRect rect{p->visible[0], p->visible[1], p->visible[2], p->visible[3]};
    const FrTexCoord size{1.0f, 1.0f}, origin{0.0f, 0.0f};
    FrAddImage(frame, &rect, material, &size, &origin, kLayerBackdrop, nullptr);
    // The material is built anew for each draw, so this function's handle must be closed here or
    // one would leak each time.
    HandleClose(HandleOf(material));
}

}  // namespace

// Unpacks the report's words by position. The selection is read as signed, so 0xFFFFFFFF becomes
// -1, no selection. The data size is in bytes and is halved to give 16-bit units: 21 bytes count
// as 10. The texts still point into the report, which must outlive the result.
ImeCandInfo CtlImeCandInfoFrom(const FrImeCandidateMsg *report) {
    ASSERTMSG(report, "CtlImeCand: null report");
    if (!report)
        return ImeCandInfo{0, 0, 0, -1, 0, 0, 0, 0, nullptr, 0};
    const uint32_t *w = report->words;
    return ImeCandInfo{w[0], w[1], w[2], int32_t(w[3]), w[4], w[5], w[6], w[7],
                       static_cast<const char16_t *>(report->data), report->data ? report->dataSize / 2 : 0};
}

uintptr_t CtlImeCandProc(const FrameMsg *msg, uintptr_t value, void *out) {
    const HFrame frame = msg->frame;
    switch (msg->id) {
    case kFrMsgInitialize: {
        ASSERTMSG(msg->procData && !*msg->procData, "CtlImeCand: created twice");
        // A record that already exists is kept; replacing it would leak it and lose its state.
        if (!msg->procData || *msg->procData)
            break;
        auto *c = new (MEM_ALLOC(sizeof(Cand), 0)) Cand();
        c->frame = frame;
        *msg->procData = reinterpret_cast<uintptr_t>(static_cast<CCtl *>(c));
        // The children come after the record is stored, so that a notification arriving during
        // their creation finds one in CandGet.
        CreateChildren(frame);
        break;
    }
    case kFrMsgDetached:
        // The record is gone after this, so the default handling gets the message without anything
        // here reading the record again.
        CtlInstanceFree(msg);
        return FrDefProc(msg, value, out);
    case kFrMsgDraw:
        DrawBackdrop(frame, UiArg<kFrMsgDraw>(value));
        break;
    case kFrMsgNotifyChild:
        if (const Cand *c = CandGet(msg))
            OnNotify(frame, c, UiArg<kFrMsgNotifyChild>(value));
        // The input method's answer may destroy the window during the call; a dead frame must not
        // reach the default handling.
        if (!FrIsValid(frame))
            return 0;
        break;
    case kFrMsgArranged:
        if (const Cand *c = CandGet(msg))
            Arrange(frame, c, UiArg<kFrMsgArranged>(value));
        break;
    case kFrMsgMeasure:
        if (const Cand *c = CandGet(msg))
            Measure(frame, c, UiArg<kFrMsgMeasure>(value));
        break;
    case kCtlImeCandMsgReport:
        // A null report is ignored and leaves the window as it stands.
        if (Cand *c = CandGet(msg); c && value)
            Update(frame, c, UiArg<kCtlImeCandMsgReport>(value));
        if (!FrIsValid(frame))
            return 0;
        break;
    default:
        break;
    }
    return FrDefProc(msg, value, out);
}
