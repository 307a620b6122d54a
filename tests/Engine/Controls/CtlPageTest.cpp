// Tabbed pages: which page shows and who hears of it, the lone tab hidden
// and the metrics asked again, tabs narrowed into one row or wrapped into
// several (positions worked by hand from the tab widths), the measure, the
// enable messages and the pages' own notifications passed up.
#include <limits>
#include <vector>

#include "Engine/Controls/CtlSelectFixture.h"

namespace {

std::vector<uint32_t> *g_asked = nullptr;  // the values of message 78
// Points at a local of the running test, so TearDown must clear it before another test builds a
// control. While it is null, message 78 is still recorded but falls through to FrDefProc, and the
// control works with its default metrics.
const CtlPageMetrics *g_metrics = nullptr;   // the answer, or null: pass on
const float *g_tabWidths = nullptr;          // by page id

// Stacked on the control: answers the metrics when the test gives them.
uintptr_t MetricsProc(const FrameMsg *msg, uintptr_t value, void *out) {
    // The question is recorded before it is answered, so a test can check how often and with which
    // value it came even when it supplies no metrics. Returning 0 without FrDefProc keeps the
    // supplied answer from being overwritten further down.
    if (msg->id == 78) {
        if (g_asked)
            g_asked->push_back(uint32_t(value));
        if (g_metrics) {
            *static_cast<CtlPageMetrics *>(out) = *g_metrics;
            return 0;
        }
    }
    return FrDefProc(msg, value, out);
}

// The tab art: a tab as wide as the test says, 16 high, without insets.
uintptr_t TabArt(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgInsets) {
        *static_cast<FrInsets *>(out) = {0, 0, 0, 0};
        return 0;
    }
    // A tab's child id is the complement of its page id, so ~ turns -1 back into 0 and -3 into 2.
    // The table needs an entry for each page id that the test adds; without a table the measure is
    // passed on.
    if (msg->id == kFrMsgMeasure && g_tabWidths) {
        *reinterpret_cast<const FrMeasureRecord *>(value)->desired = FrSize{g_tabWidths[~FrGetChildId(msg->frame)], 16};
        return 0;
    }
    return FrDefProc(msg, value, out);
}
// This proc and PageArt add no behaviour. They exist as distinct functions so that FrHasProc can
// tell which art is attached to a frame.
uintptr_t OtherTabArt(const FrameMsg *msg, uintptr_t value, void *out) {
    return FrDefProc(msg, value, out);
}
uintptr_t PageArt(const FrameMsg *msg, uintptr_t value, void *out) {
    return FrDefProc(msg, value, out);
}

// Pages measure {100 + 10 id, 50 + 10 id}.
uintptr_t PageProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgMeasure) {
        // Page 0 gives 100 x 50 and page 3 gives 130 x 80. The different sizes let a measured
        // result show which page it came from.
        const float id = float(FrGetChildId(msg->frame));
        *reinterpret_cast<const FrMeasureRecord *>(value)->desired = FrSize{100 + 10 * id, 50 + 10 * id};
    }
    return FrDefProc(msg, value, out);
}

class CtlPage : public CtlSelectFixture {
protected:
    void SetUp() override {
        CtlSelectFixture::SetUp();
        g_asked = &asked;
    }
    void TearDown() override {
        g_asked = nullptr;
        g_metrics = nullptr;
        g_tabWidths = nullptr;
        CtlSelectFixture::TearDown();
    }
    HFrame Pages(uint32_t style) {
        const HFrame p = Create(parent, CtlPageProc, style);
        // Stacked after creation, so MetricsProc sees the control's messages before CtlPageProc
        // does, and can answer message 78 when pages are added.
        FrPushProc(p, MetricsProc, 0);
        Place(p, 100, 100, 200, 300);
        FrLayoutRun();
        return p;
    }
    static HFrame Add(HFrame pages, int32_t id) {
        const CtlPageAdd add{0, 0, id, PageProc, 0};
        return CtlPageAddPage(pages, &add);
    }
    // Tabs and pages are children of the same control. Page ids are zero or more and their
    // complements are negative, so the two never collide.
    static HFrame Tab(HFrame pages, int32_t id) { return FrGetChild(pages, ~id); }
    static HFrame Page(HFrame pages, int32_t id) { return FrGetChild(pages, id); }
    // The cast turns the unsigned result into -1 when no page has been chosen yet.
    static int32_t Current(HFrame pages) { return int32_t(CtlMsg73Get(pages)); }
    // The ids of the shown pages.
    static std::vector<int32_t> Shown(HFrame pages) {
        std::vector<int32_t> out;
        for (HFrame c = FrGetRelative(pages, kFrRelSiblingFirst, 0); c;
             c = FrGetRelative(pages, kFrRelSiblingNext, c)) {
            // The sign of the id separates pages from tabs, which are siblings in this walk.
            if (FrGetChildId(c) >= 0 && FrIsVisible(c))
                out.push_back(FrGetChildId(c));
        }
        return out;
    }
    static std::vector<float> Size(FrSize s) { return {s.w, s.h}; }
    static int32_t OrderKey(HFrame f) { return FrLookup(f)->relation.orderKey; }
    // {left, bottom, width, height} relative to the control's client.
    static std::vector<float> Box(HFrame f) {
        // Starting from -1 makes a rectangle that was never filled in fail the comparison instead
        // of passing as zeros.
        FrPoint pos{-1, -1};
        FrSize size{-1, -1};
        FrGetRects(f, &pos, &size, nullptr, nullptr);
        return {pos.x, pos.y, size.w, size.h};
    }
    // A press on the tab through the pointer (tabs click on the press).
    void Press(HFrame tab) {
        // A frame is run first so that the rectangle read below reflects tabs added or moved since
        // the last layout. The press then lands in the middle of the tab.
        Frame(16);
        const float *r = FrLookup(tab)->rect.frame;
        Pointer(kEvtMouseDown, 0, (r[0] + r[2]) / 2, (r[1] + r[3]) / 2, 1);
        Pointer(kEvtMouseUp, 0, (r[0] + r[2]) / 2, (r[1] + r[3]) / 2, 0);
    }

    // What the parent heard but the pages' own notices (7), which also
    // carry the pages' creation.
    std::vector<CtlHeard> Chosen() {
        std::vector<CtlHeard> out;
        // Take also empties the record, so each call reports only what was heard since the
        // previous one.
        for (const CtlHeard &h : Take())
            if (h.code != kCtlNotifyChecked)
                out.push_back(h);
        return out;
    }

    std::vector<uint32_t> asked;
};

using Boxes = std::vector<std::vector<float>>;

TEST_F(CtlPage, TheFirstPageShowsAtOnceAndAChosenTabShowsItsPageWithNotification) {
    const HFrame pages = Pages(0);
    EXPECT_EQ(Current(pages), -1);
    const HFrame p0 = Add(pages, 0);
    EXPECT_EQ(p0, Page(pages, 0));
    EXPECT_TRUE(FrTestStyle(p0, kFrStyleSizeParent)) << "a page's size re-measures the control";
    EXPECT_EQ(FrLookup(Tab(pages, 0))->style & 0x10100u, 0x10100u) << "click on press, re-arrange the control";
    Add(pages, 1);
    Add(pages, 2);
    // Three pages are in place by now, yet page 0 is still the one showing: later additions do not
    // take over from the first.
    FrLayoutRun();
    EXPECT_EQ(Current(pages), 0);
    EXPECT_EQ(Shown(pages), (std::vector<int32_t>{0}));
    EXPECT_EQ(Chosen(), (std::vector<CtlHeard>{})) << "the first page is shown without notification";
    EXPECT_EQ(CtlMsg72Get(Tab(pages, 0)), 1u) << "its tab is checked";
    // The checked tab has order key 1 and the others -1, and the keys swap when another tab is
    // chosen below.
    EXPECT_EQ(OrderKey(Tab(pages, 0)), 1);
    EXPECT_EQ(OrderKey(Tab(pages, 2)), -1);

    Press(Tab(pages, 2));
    EXPECT_EQ(Current(pages), 2);
    EXPECT_EQ(Shown(pages), (std::vector<int32_t>{2}));
    EXPECT_EQ(CtlMsg72Get(Tab(pages, 0)), 0u);
    EXPECT_EQ(CtlMsg72Get(Tab(pages, 2)), 1u);
    EXPECT_EQ(OrderKey(Tab(pages, 0)), -1);
    EXPECT_EQ(OrderKey(Tab(pages, 2)), 1);
    EXPECT_EQ(Chosen(), (std::vector<CtlHeard>{{kCtlNotifyClicked, 2, pages}}));

    // Pressing the tab that is already checked must neither uncheck it nor notify the parent a
    // second time.
    Press(Tab(pages, 2));
    EXPECT_EQ(Chosen(), (std::vector<CtlHeard>{})) << "the current page's tab changes nothing";
    EXPECT_EQ(CtlMsg72Get(Tab(pages, 2)), 1u);

    // Look-ups.
    EXPECT_EQ(CtlMsg74GetBy(pages, 1), Page(pages, 1));
    // No page 7 was added, and the look-up answers 0 for an unknown id.
    EXPECT_EQ(CtlMsg74GetBy(pages, 7), 0u);
    EXPECT_EQ(CtlPageTabToPage(pages, ~1), 1);
    EXPECT_EQ(CtlPageTabToPage(pages, FrGetChildId(Tab(pages, 2))), 2);
}

TEST_F(CtlPage, AHiddenLoneTabComesBackWithTheSecondPageAndTheArtIsAskedAgain) {
    // After the two art procs come left margin 0, gap 1, spacing 0, tab height 20 and minimum
    // width 0.
    const CtlPageMetrics lone{PageArt, TabArt, 0, 1, 0, 20, 0};
    g_metrics = &lone;
    const HFrame pages = Pages(kCtlPageHideLoneTab);
    Add(pages, 0);
    EXPECT_EQ(asked, (std::vector<uint32_t>{1})) << "asked while the row is hidden";
    EXPECT_FALSE(FrIsVisible(Tab(pages, 0)));
    EXPECT_TRUE(FrHasProc(Tab(pages, 0), TabArt));
    EXPECT_TRUE(FrHasProc(Page(pages, 0), PageArt));
    FrLayoutRun();
    EXPECT_EQ(Box(Page(pages, 0)), (std::vector<float>{0, 0, 200, 300})) << "the page takes the whole control";
    EXPECT_EQ(Measure(pages, 1000, 1000).h, 50.0f) << "no tab row in the height";

    // The null page art matters as much as the new tab art: page 0 already carries PageArt and has
    // to lose it when the answer changes.
    const CtlPageMetrics row{nullptr, OtherTabArt, 0, 1, 0, 20, 0};
    g_metrics = &row;
    // Dropping the first question leaves only those caused by adding the second page.
    asked.clear();
    Add(pages, 1);
    EXPECT_EQ(asked, (std::vector<uint32_t>{0})) << "asked again, the row now showing";
    for (int32_t id : {0, 1}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(FrIsVisible(Tab(pages, id)));
        EXPECT_TRUE(FrHasProc(Tab(pages, id), OtherTabArt));
        EXPECT_FALSE(FrHasProc(Tab(pages, id), TabArt)) << "replaced at the stored level";
        EXPECT_FALSE(FrHasProc(Page(pages, id), PageArt));
    }
    // Tab 0 has been given art twice and tab 1 once. Equal proc counts show that nothing from the
    // first answer was left on the stack.
    EXPECT_EQ(FrLookup(Tab(pages, 0))->msg.procs.count, FrLookup(Tab(pages, 1))->msg.procs.count)
        << "the level was replaced, not pushed again";
    EXPECT_EQ(Measure(pages, 1000, 1000).h, 60.0f + 20) << "the tallest page and the tab row";
}

TEST_F(CtlPage, TabsNarrowIntoOneRowOrWrapIntoRowsAndThePagesTakeTheRest) {
    static const float widths[] = {60, 80, 100, 40};
    g_tabWidths = widths;
    // Left margin 10, gap 2, spacing 3, tab height 20, minimum width 15.
    const CtlPageMetrics m{nullptr, TabArt, 10, 2, 3, 20, 15};
    struct Case {
        const char *name;
        uint32_t style;
        Boxes tabs;         // {x, y, width, height} in the control, which is 200 x 300
        float pageHeight;   // below the rows, less the spacing
        float measured;     // height offered 1000 x 1000; the pages measure 130 x 80 at most
    };
    // One row: 190 of room for four tabs; the cap falls 100, 80, 60, then
    // below 60 the next width (40) is under the share 190 / 4 = 47.5.
    // Wrapping: the third tab would end at 154 + 100 + 2 > 200.
    const Case cases[] = {
        {"narrowed",
         0,
         {{10, 280, 47.5f, 20}, {59.5f, 280, 47.5f, 20}, {109, 280, 47.5f, 20}, {158.5f, 280, 40, 20}},
         277,
         80 + 20},
        {"wrapped",
         kCtlPageWrapTabs,
         {{10, 280, 60, 20}, {72, 280, 80, 20}, {10, 260, 100, 20}, {112, 260, 40, 20}},
         257,
         80 + 20 + 20},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared because the previous case left its metrics in place. The answer is set again
        // before the first page is added.
        g_metrics = nullptr;
        const HFrame pages = Pages(c.style);
        g_metrics = &m;
        for (int32_t id = 0; id < 4; ++id)
            Add(pages, id);
        FrLayoutRun();
        Boxes tabs;
        for (int32_t id = 0; id < 4; ++id)
            tabs.push_back(Box(Tab(pages, id)));
        EXPECT_EQ(tabs, c.tabs);
        // Hidden pages are checked too: all four get the same rectangle, though only page 0 is
        // showing.
        for (int32_t id = 0; id < 4; ++id)
            EXPECT_EQ(Box(Page(pages, id)), (std::vector<float>{0, 0, 200, c.pageHeight}));
        // The wrapped case expects two rows although the four tabs need only 296 of the 1000
        // offered, so it relies on the layout just run at width 200. The spacing of 3 is not part
        // of the measured height, and the width is that of the widest page, not of the tabs.
        EXPECT_EQ(Size(Measure(pages, 1000, 1000)), (std::vector<float>{130, c.measured}));
        FrDestroy(pages);
        FrLayoutRun();
    }
}

TEST_F(CtlPage, NarrowTabsKeepTheirWidthAndTheMinimumHolds) {
    static const float widths[] = {30, 5};
    g_tabWidths = widths;
    // With 200 of room the share is 100 for each tab, so neither is narrowed. Tab 0 keeps 30, tab
    // 1 is raised from 5 to 15, and the gap of 1 puts it at 31.
    const CtlPageMetrics m{nullptr, TabArt, 0, 1, 0, 20, 15};
    const HFrame pages = Pages(0);
    g_metrics = &m;
    Add(pages, 0);
    Add(pages, 1);
    FrLayoutRun();
    EXPECT_EQ(Box(Tab(pages, 0)), (std::vector<float>{0, 280, 30, 20}));
    EXPECT_EQ(Box(Tab(pages, 1)), (std::vector<float>{31, 280, 15, 20})) << "the minimum width";
}

TEST_F(CtlPage, TheCurrentPageSetsTheSizeUnderItsStyles) {
    struct Case {
        uint32_t style;
        FrSize measured;  // page 0 measures 100 x 50, page 2 120 x 70; tab row 20 (the default)
    };
    // Page 0 is current because it was added first. Each fit style takes its own dimension from
    // page 0, while the other dimension stays the largest among the pages, here that of page 2.
    const Case cases[] = {
        {0, {120, 70 + 20}},
        {kCtlPageFitHeight, {120, 50 + 20}},
        {kCtlPageFitWidth, {100, 70 + 20}},
        {kCtlPageFitHeight | kCtlPageFitWidth, {100, 50 + 20}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.style);
        const HFrame pages = Pages(c.style);
        Add(pages, 0);
        Add(pages, 2);
        EXPECT_EQ(Size(Measure(pages, 1000, 1000)), (std::vector<float>{c.measured.w, c.measured.h}));
        FrDestroy(pages);
    }
}

TEST_F(CtlPage, EnableMessagesTouchOnlyTheTabAndMessage77ShowsADisabledTabsPage) {
    const HFrame pages = Pages(0);
    Add(pages, 0);
    Add(pages, 1);
    // Disabling goes by page id but acts on the tab alone, and the current page does not change.
    CtlMsg71Set(pages, 1);
    EXPECT_FALSE(FrIsEnabled(Tab(pages, 1)));
    EXPECT_EQ(CtlMsg76GetBy(pages, 1), 0u);
    EXPECT_EQ(CtlMsg76GetBy(pages, 0), 1u);
    EXPECT_TRUE(FrIsEnabled(Page(pages, 1))) << "the page itself stays enabled";
    EXPECT_EQ(Current(pages), 0);
    CtlMsg71Set(pages, 5);  // no such tab: nothing

    // Shows the page directly, without a press, so a disabled tab does not stand in the way. Its
    // tab becomes checked as well.
    CtlMsg77Set(pages, 1);
    EXPECT_EQ(Current(pages), 1);
    EXPECT_EQ(Shown(pages), (std::vector<int32_t>{1}));
    EXPECT_EQ(CtlMsg72Get(Tab(pages, 1)), 1u);
    EXPECT_FALSE(FrIsEnabled(Tab(pages, 1))) << "still disabled";
    EXPECT_EQ(Chosen(), (std::vector<CtlHeard>{})) << "no notification";

    // Sent to the control, this enables the tab of the given page; CtlMsg72Get on a tab, used
    // above, reads its check instead.
    CtlMsg72Set(pages, 1);
    EXPECT_EQ(CtlMsg76GetBy(pages, 1), 1u);
    EXPECT_EQ(Current(pages), 1);
}

TEST_F(CtlPage, APagesOwnNotificationReachesTheParentAsSevenWithThePageId) {
    const HFrame pages = Pages(0);
    Add(pages, 0);
    Add(pages, 3);
    Take();
    // The fields are copied out while the notification is being handled, so the checks below do
    // not depend on the record still existing.
    struct Seen {
        int32_t pageId;
        uint32_t code;
        uintptr_t data;
    };
    std::vector<Seen> seen;
    // Set only after both pages were added, so the notices of their creation are not counted.
    // Returning nullopt gives no answer of its own and lets the fixture handle the message as
    // usual.
    also = [&](int proc, const FrameMsg *msg, uintptr_t value, void *) -> std::optional<uintptr_t> {
        if (proc == 1 && msg->id == kFrMsgNotifyChild) {
            const auto *n = reinterpret_cast<const FrNotifyRecord *>(value);
            // The outer code is the control's own; the code and data that the page sent are inside
            // the CtlPageNotice that data points to.
            if (n->code == kCtlNotifyChecked) {
                const auto *notice = reinterpret_cast<const CtlPageNotice *>(n->data);
                seen.push_back({notice->pageId, notice->code, notice->data});
            }
        }
        return std::nullopt;
    };
    // The values 9 and 1234 are arbitrary and must arrive unchanged. Page 3 is not the current
    // page, so a hidden page is heard too.
    FrNotifyParent(Page(pages, 3), 9, 1234, nullptr);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].pageId, 3);
    EXPECT_EQ(seen[0].code, 9u);
    EXPECT_EQ(seen[0].data, 1234u);
    // Tabs notify the same control as pages do, but a code such as 8 must neither be wrapped and
    // passed up nor change the current page.
    FrNotifyParent(Tab(pages, 3), 8, 0, nullptr);
    EXPECT_EQ(seen.size(), 1u) << "a tab's other codes go nowhere";
    EXPECT_EQ(Current(pages), 0);
}

}  // namespace
