// The edit's input-method windows in their default procs: the reading
// window's layout rules, and the candidate window's page of selectable
// items, side controls, layout and the operations its children's
// notifications become.
#include <string>
#include <vector>

#include "EditTestSupport.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlSelect.h"
#include "Engine/Gr/GrDdi.h"

namespace {

// Strings one after another, each terminated.
std::vector<char16_t> Packed(const std::vector<std::u16string> &strings) {
    std::vector<char16_t> out;
    for (const std::u16string &s : strings) {
        out.insert(out.end(), s.begin(), s.end());
        out.push_back(0);
    }
    return out;
}

std::vector<std::u16string> Letters(char16_t first, int count) {
    std::vector<std::u16string> out;
    for (int i = 0; i < count; ++i)
        out.push_back(std::u16string(1, char16_t(first + i)));
    return out;
}

using CtlImeWindows = CtlEditTest;

TEST_F(CtlImeWindows, TheEditOpensTheDefaultWindowsAndTheReadingWindowFollowsItsRules) {
    const HFrame e = Edit(kCtlEditIme);
    const float h = FrGetFontHeight(e);
    const std::vector<std::u16string> letters = Letters(u'a', 25);
    const std::vector<char16_t> data = Packed(letters);
    const FrImeReadingMsg row{{1, 25, 0, 0}, data.data(), uint32_t(data.size() * 2)};
    Deliver(e, kFrMsgImeReading, &row);
    const HFrame reading = FrGetChild(e, 2);
    ASSERT_NE(reading, 0u);
    EXPECT_TRUE(FrHasProc(reading, CtlImeReadingProc));
    const FrInsets insets = FrGetInsets(reading);
    EXPECT_EQ((std::vector<float>{insets.left, insets.bottom, insets.right, insets.top}),
              (std::vector<float>{3, 2, 3, 2}));
    // Side by side: the first 20 strings with 3 units between them.
    float widths = 0.0f;
    for (int i = 0; i < 20; ++i)
        widths += Width(e, letters[i].c_str());
    auto measured = [&] {
        FrSize size{0, 0};
        FrMeasureUnbounded(&size, reading);
        return std::pair<float, float>(size.w - insets.left - insets.right, size.h - insets.bottom - insets.top);
    };
    EXPECT_FLOAT_EQ(measured().first, widths + 3.0f * 19);

    // A column of one string is as high as four lines and 6 more.
    const FrImeReadingMsg one{{0, 1, 0, 0}, data.data(), uint32_t(data.size() * 2)};
    Deliver(e, kFrMsgImeReading, &one);
    EXPECT_EQ(FrGetChild(e, 2), reading) << "the open window takes the new report";
    EXPECT_FLOAT_EQ(measured().second, 4.0f * h + 6.0f);
    EXPECT_FLOAT_EQ(measured().first, h) << "never narrower than a line is high";

    // A report cut inside its second string reads no further.
    const std::vector<char16_t> two = Packed({u"xy", u"wxyz"});
    const FrImeReadingMsg cut{{1, 2, 0, 0}, two.data(), 5 * 2};
    Deliver(e, kFrMsgImeReading, &cut);
    EXPECT_FLOAT_EQ(measured().first, Width(e, u"xy") + Width(e, u"wx") + 3.0f);

    Deliver(e, kFrMsgImeReadingEnd, nullptr);
    EXPECT_FALSE(FrIsValid(reading));
}

class CtlImeCandWindow : public CtlEditTest {
protected:
    void SetUp() override {
        CtlEditTest::SetUp();
        edit = Edit(kCtlEditIme, 400.0f);
    }
    // Delivers a report as the frame system does; the first opens the window.
    HFrame Report(uint32_t listFlag, uint32_t total, uint32_t firstNumber, int32_t selected, uint32_t pageStart,
                  uint32_t pageSize, const std::vector<std::u16string> &page) {
        data = Packed(page);
        const uint32_t bytes = uint32_t(data.size() * 2);
        const FrImeCandidateMsg m{
            {listFlag, total, firstNumber, uint32_t(selected), pageStart, pageSize, uint32_t(page.size()), bytes},
            data.data(),
            bytes};
        Deliver(edit, FrGetChild(edit, 1) ? kFrMsgImeCandidates : kFrMsgImeCandidatesOpened, &m);
        return FrGetChild(edit, 1);
    }
    static std::u16string ItemText(HFrame item) {
        CArray<char16_t> text{16};
        CtlTextSelectableGetText(item, &text);
        return text.data;
    }
    static int32_t Number(HFrame item) {
        CtlTextSelectableNumber n{-2, 0.0f};
        FrSendMsg(item, 72, 0, &n);
        return n.number;
    }
    static std::u16string Label(HFrame window) {
        CArray<char16_t> text{16};
        CtlTextGetText(FrGetChild(window, 14), &text);
        return text.data;
    }
    // The rectangle a child was placed at, in its parent's client space.
    static FrRectF Placed(HFrame child) {
        FrPoint pos{0, 0};
        FrSize size{0, 0};
        FrGetRects(child, &pos, &size, nullptr, nullptr);
        return FrRectF{pos.x, pos.y, pos.x + size.w, pos.y + size.h};
    }
    // The device's input-method commands since the last call: {operation,
    // list, index}.
    std::vector<std::vector<uint32_t>> ImeCommands() {
        std::vector<std::vector<uint32_t>> out;
        for (const GrSeen &s : backEnd.seen) {
            if (s.code == DDI_CMD_IME) {
                const DdiCmdIme c = s.As<DdiCmdIme>();
                out.push_back({c.operation, c.a, c.b});
            }
        }
        backEnd.seen.clear();
        return out;
    }
    void Notify(HFrame window, uint32_t childId, uint32_t code, uintptr_t data = 0) {
        FrNotifyParent(FrGetChild(window, int32_t(childId)), code, data, nullptr);
    }

    HFrame edit = 0;
    std::vector<char16_t> data;
};

// One window takes the reports in order: what each shows, and the highlight
// moving between them.
TEST_F(CtlImeCandWindow, ShowsEachReportsPageAndMovesTheHighlight) {
    struct Case {
        const char *what;
        uint32_t listFlag, total, firstNumber;
        int32_t selected;
        uint32_t pageStart, pageSize, onPage;
        std::vector<int32_t> numbers;  // of the shown items
        bool selectable, buttons, bar, label;
        bool nextEnabled, prevEnabled;
        const char16_t *labelText;
        int32_t highlighted;  // page position, -1 none
    };
    const Case cases[] = {
        {"7 candidates on a page of 9: nine items, the last two disabled and empty", 0, 30, 1, 3, 0, 9, 7,
         {1, 2, 3, 4, 5, 6, 7, 8, 9}, true, true, false, true, true, false, u"4/30", 3},
        {"the tenth item of a page is numbered 0; the highlight moves", 0, 30, 1, 15, 10, 10, 10,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 0}, true, true, false, true, true, true, u"16/30", 5},
        {"numbers count from the first number", 0, 30, 4, 22, 20, 10, 10,
         {4, 5, 6, 7, 8, 9, 0, 11, 12, 13}, true, true, false, true, false, true, u"23/30", 2},
        {"no selection: nothing selectable, no buttons, the page and the page count", 0, 30, 1, -1, 10, 10, 10,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 0}, false, false, false, true, false, false, u"2/3", -1},
        {"a column shows the scroll bar and no label", 1, 30, 1, 12, 10, 10, 10,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 0}, true, false, true, false, false, false, nullptr, 2},
        {"a selection off the page highlights nothing", 1, 30, 1, 25, 10, 10, 10,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 0}, true, false, true, false, false, false, nullptr, -1},
        {"a column without selection hides the bar", 1, 30, 1, -1, 0, 5, 5, {1, 2, 3, 4, 5}, false, false, false,
         false, false, false, nullptr, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::u16string> page;
        for (uint32_t i = 0; i < c.onPage; ++i)
            page.push_back(u"c" + std::u16string(1, char16_t(u'A' + c.pageStart + i)));
        const HFrame w = Report(c.listFlag, c.total, c.firstNumber, c.selected, c.pageStart, c.pageSize, page);
        ASSERT_NE(w, 0u);
        ASSERT_TRUE(FrHasProc(w, CtlImeCandProc));
        std::vector<int32_t> numbers;
        int32_t highlighted = -1;
        for (uint32_t p = 0; p < 10; ++p) {
            const HFrame item = FrGetChild(w, int32_t(2 + p));
            ASSERT_NE(item, 0u);
            if (!FrIsVisible(item))
                continue;
            numbers.push_back(Number(item));
            EXPECT_EQ(FrIsEnabled(item) != 0, p < c.onPage) << p;
            EXPECT_EQ(ItemText(item), p < c.onPage ? page[p] : u"") << p;
            EXPECT_EQ(CtlTextSelectableIsSelectable(item) != 0, c.selectable) << p;
            if (CtlMsg74GetOut(item)) {
                EXPECT_EQ(highlighted, -1) << "one highlight";
                highlighted = int32_t(p);
            }
        }
        EXPECT_EQ(numbers, c.numbers);
        EXPECT_EQ(highlighted, c.highlighted);
        const HFrame next = FrGetChild(w, 0), prev = FrGetChild(w, 1);
        EXPECT_EQ(FrIsVisible(next) != 0, c.buttons);
        EXPECT_EQ(FrIsVisible(prev) != 0, c.buttons);
        if (c.buttons) {
            EXPECT_EQ(FrIsEnabled(next) != 0, c.nextEnabled);
            EXPECT_EQ(FrIsEnabled(prev) != 0, c.prevEnabled);
        }
        const HFrame bar = FrGetChild(w, 13);
        EXPECT_EQ(FrIsVisible(bar) != 0, c.bar);
        if (c.bar) {
            const CtlScrollRange range = CtlScrollGetRange(bar);
            EXPECT_EQ((std::vector<int32_t>{range.minimum, range.maximum, int32_t(CtlMsg72Get(bar)),
                                            int32_t(CtlMsg73Get(bar))}),
                      (std::vector<int32_t>{0, int32_t(c.total) - 1, int32_t(c.pageSize), int32_t(c.pageStart)}));
        }
        EXPECT_EQ(FrIsVisible(FrGetChild(w, 14)) != 0, c.label);
        if (c.labelText) {
            EXPECT_EQ(Label(w), c.labelText);
        }
    }
    EXPECT_EQ(FrGetChild(Report(0, 0, 1, -1, 0, 0, {}), 12), 0u) << "child 12 is not used";
}

TEST_F(CtlImeCandWindow, ChildrensNotificationsBecomeInputMethodOperations) {
    const HFrame w = Report(1, 40, 1, 12, 10, 10, Letters(u'k', 10));
    ASSERT_NE(w, 0u);
    ImeCommands();
    // An activated item selects its candidate (the page start plus its
    // position) and closes the list; a request to be selected does nothing.
    Notify(w, 2 + 2, kCtlSelNotifyWanted);
    EXPECT_TRUE(ImeCommands().empty());
    Press(FrGetChild(w, 2 + 2), 2.0f, 0);
    EXPECT_EQ(ImeCommands(), (std::vector<std::vector<uint32_t>>{{3, 0, 12}, {2, 0, 0}}));

    // Each scroll request moves the bar and selects the first candidate of
    // the page it shows; the window keeps its page until the next report.
    struct Request {
        uint32_t code;
        int32_t data;
        uint32_t position;
    };
    const Request requests[] = {
        {kCtlScrollStepForward, 0, 11}, {kCtlScrollStepBack, 0, 9}, {kCtlScrollPageForward, 0, 19},
        {kCtlScrollPageBack, 0, 1},     {kCtlScrollSetPosition, 35, 30},  // the bar's last page starts at 30
    };
    for (const Request &r : requests) {
        Notify(w, 13, r.code, uintptr_t(uint32_t(r.data)));
        EXPECT_EQ(ImeCommands(), (std::vector<std::vector<uint32_t>>{{4, 0, r.position}})) << r.code;
        EXPECT_EQ(CtlMsg73Get(FrGetChild(w, 13)), r.position);
    }
    // On the first page a step back is held at the bar's start.
    Report(1, 40, 1, 3, 0, 10, Letters(u'a', 10));
    Notify(w, 13, kCtlScrollStepBack);
    EXPECT_EQ(ImeCommands(), (std::vector<std::vector<uint32_t>>{{4, 0, 0}}));
}

TEST_F(CtlImeCandWindow, ArrangesSideControlsFromTheRightAndItemsFromTheLeft) {
    const HFrame w = Report(0, 30, 1, 12, 10, 10, {u"one", u"two", u"three", u"x", u"y", u"z", u"p", u"q", u"r", u"s"});
    ASSERT_NE(w, 0u);
    auto width = [](HFrame f) {
        FrSize size{0, 0};
        FrMeasureUnbounded(&size, f);
        return size.w;
    };
    const HFrame label = FrGetChild(w, 14), next = FrGetChild(w, 0), prev = FrGetChild(w, 1);
    float items = 0.0f;
    for (int p = 0; p < 10; ++p)
        items += width(FrGetChild(w, 2 + p));
    const FrInsets in = FrGetInsets(FrGetChild(w, 2));
    EXPECT_FLOAT_EQ(width(FrGetChild(w, 2)), in.left + 16.0f + Width(edit, u"one") + in.right)
        << "the row's number column";
    FrSize whole{0, 0};
    FrMeasureUnbounded(&whole, w);
    EXPECT_FLOAT_EQ(whole.w, items + 6.0f + width(label) + width(next) + 2.0f + width(prev));

    // Given its measured size: the label at the right edge, 6 to the next
    // button, the previous button against it, the items from the left.
    const FrPoint at{0, 0};
    FrSetRect(w, &at, &whole);
    FrLayoutRun();
    const FrRectF l = Placed(label), n = Placed(next), v = Placed(prev);
    EXPECT_FLOAT_EQ(l.right, whole.w);
    EXPECT_FLOAT_EQ(n.right, l.left - 6.0f);
    EXPECT_FLOAT_EQ(v.right, n.left);
    EXPECT_FLOAT_EQ(l.top - l.bottom, whole.h) << "side controls take the whole height";
    float x = 0.0f;
    for (int p = 0; p < 10; ++p) {
        const FrRectF r = Placed(FrGetChild(w, 2 + p));
        EXPECT_FLOAT_EQ(r.left, x) << p;
        x = r.right;
    }
    EXPECT_LE(x, v.left - 2.0f);

    // A column: min 60 wide, the items stacked from the top, full width.
    Report(1, 30, 1, 12, 10, 10, Letters(u'a', 10));
    FrMeasureUnbounded(&whole, w);
    const HFrame bar = FrGetChild(w, 13);
    EXPECT_FLOAT_EQ(whole.w, 60.0f + width(bar));
    EXPECT_FLOAT_EQ(width(FrGetChild(w, 2)), in.left + 24.0f + Width(edit, u"a") + in.right)
        << "the column's number column";
    FrSetRect(w, &at, &whole);
    FrLayoutRun();
    float top = whole.h;
    for (int p = 0; p < 10; ++p) {
        const FrRectF r = Placed(FrGetChild(w, 2 + p));
        EXPECT_FLOAT_EQ(r.top, top) << p;
        EXPECT_FLOAT_EQ(r.right - r.left, 60.0f) << p;
        top = r.bottom;
    }
    EXPECT_FLOAT_EQ(Placed(bar).right, whole.w);
    // The number stands centred in its column: its glyph leaves half the
    // rest of the column on its left.
    float left = 1e9f;
    for (const FrProbeVertex &v : GlyphVertices(FrGetChild(w, 2)))
        left = std::min(left, v.x);
    EXPECT_NEAR(left, (24.0f - Width(edit, u"1")) / 2, 1.0f);
}

}  // namespace
