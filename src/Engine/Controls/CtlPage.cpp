// Tabbed pages: one frame holding pages (children created with the caller's
// procs) and, for each page, a tab button that shows it. A page's child id
// is its page id (0 and up), its tab's the complement (always negative), so
// the sign tells a tab from a page. One page is shown at a time; the tabs
// stand in a row above the pages, narrowed to share one row or wrapped into
// several, and the row may hide while there is a single tab.
//
// A proc stacked above the control answers message 78 with the tab row's
// metrics and the art procs pushed on every page and tab; the level each
// art proc was pushed at is kept in the child's user word, so that a later
// answer can replace it in place.
#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "Base/rtl/ExeBase.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlInstance.h"

// The page control's own message that carries a record.
enum CtlPageMsg : uint32_t {
    kCtlPageMsgAdd = 70,
};
VD_UI_PAYLOAD(kCtlPageMsgAdd, const CtlPageAdd *)

namespace {

constexpr uint32_t kPageStyleSizeParent = kFrStyleSizeParent;
// Click on press, and changes of a tab re-arrange the control.
constexpr uint32_t kTabStyle = kCtlBtnClickOnPress | kFrStyleArrangeParent;
constexpr int32_t kNoPage = -1;

struct Pages : CCtlOwnDispatch<Pages> {
    static constexpr FrProc kBaseProc = CtlDefProc;
    uintptr_t OnFrameMessage(const FrameMsg *msg, uintptr_t value, void *out);

    int32_t current = kNoPage;
};

int32_t TabIdOf(int32_t pageId) {
    ASSERTMSG(pageId >= 0, "CtlPage: negative page id");
    return ~pageId;
}

int32_t PageIdOf(int32_t tabId) {
    ASSERTMSG(tabId < 0, "CtlPage: a tab id must be negative");
    return ~tabId;
}

HFrame PageFrame(HFrame frame, int32_t pageId) {
    return FrGetChild(frame, pageId);
}

HFrame TabFrame(HFrame frame, int32_t pageId) {
    return FrGetChild(frame, TabIdOf(pageId));
}

HFrame FirstChild(HFrame frame) {
    return FrGetRelative(frame, kFrRelSiblingFirst, 0);
}

HFrame NextChild(HFrame frame, HFrame child) {
    return FrGetRelative(frame, kFrRelSiblingNext, child);
}

bool IsTab(HFrame child) {
    return FrGetChildId(child) < 0;
}

uint32_t TabCount(HFrame frame) {
    uint32_t n = 0;
    for (HFrame c = FirstChild(frame); c; c = NextChild(frame, c))
        n += IsTab(c) ? 1 : 0;
    return n;
}

bool TabRowHidden(HFrame frame) {
    return FrTestStyle(frame, kCtlPageHideLoneTab) && TabCount(frame) < 2;
}

// The control asks its own stack, so that a proc above answers first.
CtlPageMetrics AskMetrics(HFrame frame) {
    CtlPageMetrics m{};
    FrSendMsg(frame, 78, TabRowHidden(frame) ? 1 : 0, &m);
    return m;
}

void Relayout(HFrame frame) {
    FrInvalidate(frame);
    FrInvalidateLayout(frame);
}

void ShowPage(HFrame frame, Pages *p, int32_t pageId, bool byUser) {
    if (pageId == p->current)
        return;
    if (p->current != kNoPage) {
        if (const HFrame old = PageFrame(frame, p->current))
            FrShow(old, 0);
        if (const HFrame oldTab = TabFrame(frame, p->current)) {
            CtlMsg71Set(oldTab, 0);
            FrSetOrder(oldTab, -1);
        }
    }
    const HFrame page = PageFrame(frame, pageId);
    if (page)
        FrShow(page, 1);
    if (const HFrame tab = TabFrame(frame, pageId)) {
        CtlMsg71Set(tab, 1);
        FrSetOrder(tab, 1);
    }
    Relayout(frame);
    if (FrTestStyle(frame, kCtlPageFitHeight | kCtlPageFitWidth))
        FrInvalidateSize(frame);
    p->current = pageId;
    if (page)
        FrActivate(page);
    if (byUser)
        FrNotifyParent(frame, kCtlNotifyClicked, uintptr_t(uint32_t(pageId)), nullptr);
}

// Pushes the art proc and keeps its level in the child's user word.
void PushArt(HFrame child, FrProc art) {
    FrSetUserData(child, FrPushProc(child, art, 0));
}

HFrame AddPage(HFrame frame, Pages *p, const CtlPageAdd *add) {
    ASSERTMSG(add->pageId >= 0, "CtlPage: negative page id");
    const bool first = FirstChild(frame) == 0;
    const HFrame page = FrCreate(frame, add->pageStyle | kPageStyleSizeParent, uint32_t(add->pageId), add->pageProc,
                                 add->pageParam, nullptr);
    FrShow(page, 0);
    const HFrame tab = FrCreate(frame, kTabStyle, uint32_t(TabIdOf(add->pageId)), CtlBtnProc, add->tabParam, nullptr);
    FrSetOrder(tab, -1);
    const CtlPageMetrics m = AskMetrics(frame);
    PushArt(tab, m.tabArt);
    PushArt(page, m.pageArt);
    if (first) {
        ShowPage(frame, p, add->pageId, false);
        if (FrTestStyle(frame, kCtlPageHideLoneTab))
            FrShow(tab, 0);
    } else if (FrTestStyle(frame, kCtlPageHideLoneTab)) {
        // The answer may differ now that the row shows: every earlier child
        // takes the new art, and the earlier tabs come back.
        for (HFrame c = FirstChild(frame); c; c = NextChild(frame, c)) {
            if (c == page || c == tab)
                continue;
            const bool isTab = IsTab(c);
            FrSetProc(c, FrGetUserData(c), isTab ? m.tabArt : m.pageArt, 0);
            if (isTab)
                FrShow(c, 1);
        }
    }
    Relayout(frame);
    return page;
}

struct Tab {
    HFrame frame;
    float width;
};

// The visible tabs in sibling order with their unbounded widths.
void VisibleTabs(HFrame frame, CArray<Tab> *tabs) {
    for (HFrame c = FirstChild(frame); c; c = NextChild(frame, c)) {
        if (!IsTab(c) || !FrIsVisible(c))
            continue;
        FrSize size{0.0f, 0.0f};
        FrMeasureUnbounded(&size, c);
        ArrayPush(tabs, Tab{c, size.w});
    }
}

// The cap that narrows the tabs into one row of room wide.
float ShrinkLimit(const CArray<Tab> &tabs, float gap, float room) {
    float limit = std::numeric_limits<float>::infinity();
    if (!tabs.count)
        return limit;
    const float share = room / float(tabs.count);
    for (;;) {
        float sum = 0.0f, below = -1.0f;
        for (const Tab &t : tabs) {
            sum += std::min(t.width, limit) + gap;
            if (t.width < limit)
                below = std::max(below, t.width);
        }
        if (!(sum > room))
            return limit;
        if (below < share)
            return share;
        limit = below;
    }
}

void Arrange(HFrame frame, const FrArrangedMsg *a) {
    const float w = a->clientWidth, h = a->clientHeight;
    if (TabRowHidden(frame)) {
        for (HFrame c = FirstChild(frame); c; c = NextChild(frame, c)) {
            if (IsTab(c))
                continue;
            const FrPoint at{0.0f, 0.0f};
            const FrSize size{w, h};
            FrSetRect(c, &at, &size);
        }
        return;
    }
    const CtlPageMetrics m = AskMetrics(frame);
    const bool wrap = FrTestStyle(frame, kCtlPageWrapTabs) != 0;
    CArray<Tab> tabs;
    VisibleTabs(frame, &tabs);
    const float limit =
        wrap ? std::numeric_limits<float>::infinity() : ShrinkLimit(tabs, m.tabGap, std::max(0.0f, w - m.leftMargin));
    float x = m.leftMargin, y = h - m.tabHeight;
    for (const Tab &t : tabs) {
        const float width = std::max(std::min(t.width, limit), m.minTabWidth);
        // A tab that would run past the edge opens a new row, unless it
        // already starts one: a row is never left empty.
        if (wrap && x > m.leftMargin && x + width + m.tabGap > w) {
            x = m.leftMargin;
            y -= m.tabHeight;
        }
        if (FrIsValid(t.frame)) {
            const FrPoint at{x, y};
            const FrSize size{width, m.tabHeight};
            FrSetRect(t.frame, &at, &size);
        }
        x += width + m.tabGap;
    }
    for (HFrame c = FirstChild(frame); c; c = NextChild(frame, c)) {
        if (IsTab(c))
            continue;
        const FrPoint at{0.0f, 0.0f};
        const FrSize size{w, std::max(0.0f, y - m.spacing)};
        FrSetRect(c, &at, &size);
        if (wrap)
            FrInvalidateSize(frame);
    }
}

void Measure(HFrame frame, const Pages *p, const FrMeasureRecord *r) {
    const FrSize available{r->width, r->height};
    FrSize desired{0.0f, 0.0f}, current{0.0f, 0.0f};
    bool haveCurrent = false;
    for (HFrame c = FirstChild(frame); c; c = NextChild(frame, c)) {
        if (IsTab(c))
            continue;
        FrSize size{0.0f, 0.0f};
        FrMeasure(&size, c, &available);
        desired.w = std::max(desired.w, size.w);
        desired.h = std::max(desired.h, size.h);
        if (FrGetChildId(c) == p->current && !haveCurrent) {
            current = size;
            haveCurrent = true;
        }
    }
    if (haveCurrent && FrTestStyle(frame, kCtlPageFitHeight))
        desired.h = current.h;
    if (haveCurrent && FrTestStyle(frame, kCtlPageFitWidth))
        desired.w = current.w;
    const bool hidden = TabRowHidden(frame);
    const CtlPageMetrics m = AskMetrics(frame);
    if (FrTestStyle(frame, kCtlPageWrapTabs)) {
        float low = std::numeric_limits<float>::infinity(), high = -low, tallest = 0.0f;
        for (HFrame c = FirstChild(frame); c; c = NextChild(frame, c)) {
            if (!IsTab(c) || !FrIsVisible(c))
                continue;
            FrPoint pos{0.0f, 0.0f};
            FrSize size{0.0f, 0.0f};
            FrGetRects(c, &pos, &size, nullptr, nullptr);
            low = std::min(low, pos.y);
            high = std::max(high, pos.y);
            tallest = std::max(tallest, size.h);
        }
        if (tallest > 0.0f && high > low)
            desired.h += std::round((high - low) / tallest) * m.tabHeight;
    }
    if (!hidden)
        desired.h += m.tabHeight;
    *r->desired = desired;
}

void Notified(HFrame frame, Pages *p, const FrNotifyRecord *n) {
    const int32_t id = int32_t(n->childId);
    if (id >= 0) {
        const CtlPageNotice notice{id, n->code, n->data};
        FrNotifyParent(frame, kCtlNotifyChecked, reinterpret_cast<uintptr_t>(&notice), nullptr);
    } else if (n->code == kCtlNotifyClicked) {
        ShowPage(frame, p, PageIdOf(id), true);
    }
}

template <class T>
T *Out(void *out) {
    ASSERTMSG(out, "CtlPage: null out pointer");
    return static_cast<T *>(out);
}

// Returns true when the message stops here.
bool ControlMessage(const FrameMsg *msg, Pages *p, uintptr_t value, void *out) {
    const HFrame frame = msg->frame;
    const auto pageId = int32_t(value);
    switch (msg->id) {
    case kCtlPageMsgAdd: {
        const auto *add = UiArg<kCtlPageMsgAdd>(value);
        ASSERTMSG(add, "CtlPage: null page record");
        auto *answer = Out<HFrame>(out);
        if (add && answer)
            *answer = AddPage(frame, p, add);
        return false;
    }
    case 71:
    case 72:
        if (const HFrame tab = TabFrame(frame, pageId))
            FrEnable(tab, msg->id == 72 ? 1 : 0);
        return false;
    case 73:
        if (auto *answer = Out<int32_t>(out))
            *answer = p->current;
        return false;
    case 74:
        TabIdOf(pageId);  // asserts the id
        if (auto *answer = Out<HFrame>(out))
            *answer = PageFrame(frame, pageId);
        return false;
    case 75:
        if (auto *answer = Out<int32_t>(out))
            *answer = PageIdOf(pageId);
        return false;
    case 76: {
        const HFrame tab = TabFrame(frame, pageId);
        ASSERTMSG(tab, "CtlPage: no tab for that page");
        if (auto *answer = Out<uint32_t>(out); answer && tab)
            *answer = FrIsEnabled(tab);
        return false;
    }
    case 77:
        TabIdOf(pageId);
        ShowPage(frame, p, pageId, false);
        return false;
    case 78:
        if (auto *answer = Out<CtlPageMetrics>(out))
            *answer = CtlPageMetrics{nullptr, nullptr, 0.0f, 1.0f, 0.0f, 20.0f, 0.0f};
        return true;
    default:
        return false;
    }
}

}  // namespace

uintptr_t CtlPageProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return CtlInstanceProc<Pages>(msg, value, out);
}

uintptr_t Pages::OnFrameMessage(const FrameMsg *msg, uintptr_t value, void *out) {
    Pages *p = this;
    const HFrame frame = msg->frame;
    switch (msg->id) {
    case kFrMsgNotifyChild:
        Notified(frame, p, UiArg<kFrMsgNotifyChild>(value));
        break;
    case kFrMsgArranged:
        Arrange(frame, UiArg<kFrMsgArranged>(value));
        break;
    case kFrMsgMeasure:
        Measure(frame, p, UiArg<kFrMsgMeasure>(value));
        break;
    default:
        if (msg->id >= 70 && msg->id <= 78 && ControlMessage(msg, p, value, out))
            return 0;
        break;
    }
    if (!FrIsValid(frame))
        return 0;
    return FrDefProc(msg, value, out);
}

HFrame CtlPageAddPage(HFrame frame, const CtlPageAdd *add) {
    ASSERTMSG(add, "CtlPage: null page record");
    HFrame page = 0;
    FrSendMsg(frame, 70, reinterpret_cast<uintptr_t>(add), &page);
    return page;
}

int32_t CtlPageTabToPage(HFrame frame, int32_t tabId) {
    int32_t page = 0;
    FrSendMsg(frame, 75, uintptr_t(uint32_t(tabId)), &page);
    return page;
}
