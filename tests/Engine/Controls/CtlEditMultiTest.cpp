// The multi-line text edit through its messages: the window of shown lines
// (read back as the text the edit asks to draw), its scroll bar's page,
// range and position, the wheel and bar requests, line and page keys with
// the remembered column, and Enter typing a line feed.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "Engine/Controls/CtlEditInt.h"
#include "Engine/Controls/CtlScroll.h"
#include "EditTestSupport.h"

namespace {

// Ten lines "a0" .. "a9"; 16-unit lines in a 64-unit edit show four, and
// the last full page starts at line 6.
const std::u16string kTen = u"a0\na1\na2\na3\na4\na5\na6\na7\na8\na9";

class CtlEditMultiTest : public CtlEditTest {
public:
    HFrame Multi(uint32_t style = 0) {
        const HFrame e = Create(parent, CtlEditProc, kCtlEditMultiLine | style);
        // Four lines high.
        FrSize four{0, 0};
        const float rect[4] = {0, -100000, 100000, 0};
        FrTextMeasure(&four, e, u"a\nb\nc\nd", kFrTextToEnd, rect, 0, kFrStyleOwn, 0, nullptr);
        const FrPoint at{10, 10};
        const FrSize size{200, four.h};
        FrSetRect(e, &at, &size);
        FrLayoutRun();
        FrPushProc(e, kAbove, 0);
        return e;
    }
    static HFrame Bar(HFrame e) { return FrGetChild(e, 0); }
    static std::pair<uint32_t, uint32_t> Selection(HFrame e) { return {Obj(e)->caret, Obj(e)->anchor}; }
    static std::vector<int32_t> BarState(HFrame e) {
        const CtlScrollRange range = CtlScrollGetRange(Bar(e));
        return {int32_t(CtlMsg72Get(Bar(e))), range.minimum, range.maximum, int32_t(CtlMsg73Get(Bar(e)))};
    }
    void Wheel(HFrame e, int32_t amount) {
        const FrMouseMsg m{uint32_t(amount), 0, 5.0f, 5.0f, 1, 0, 0};
        Deliver(e, kFrMsgWheel, &m);
    }
    // The lines from first to last as the window shows them.
    static std::u16string Lines(int first, int last) {
        std::u16string out;
        for (int i = first; i <= last; ++i) {
            out += u'a';
            out += char16_t(u'0' + i);
            if (i < 9)
                out += u'\n';
        }
        return out;
    }
};

TEST_F(CtlEditMultiTest, WindowBarAndKeysFollowTheLines) {
    struct Row {
        const char *name;
        std::u16string text;
        std::function<void(CtlEditMultiTest &, HFrame)> act;
        std::u16string shown;      // the window's text at the last draw
        std::vector<int32_t> bar;  // page, minimum, maximum, position
        uint32_t caret;
    };
    const Row rows[] = {
        {"a text that fits: one page covering every line",
         u"a\nb",
         [](CtlEditMultiTest &, HFrame) {},
         u"a\nb",
         {2, 0, 1, 0},
         0},
        {"a text that does not fit: page 1, range up to the last page's first line",
         kTen,
         [](CtlEditMultiTest &, HFrame) {},
         Lines(0, 3),
         {1, 0, 6, 0},
         0},
        {"two wheel notches down move the window two lines, not the caret",
         kTen,
         [](CtlEditMultiTest &t, HFrame e) {
             t.Wheel(e, -1);
             t.Wheel(e, -1);
         },
         Lines(2, 5),
         {1, 0, 6, 2},
         0},
        {"a wheel notch up at the top keeps the window",
         kTen,
         [](CtlEditMultiTest &t, HFrame e) { t.Wheel(e, 1); },
         Lines(0, 3),
         {1, 0, 6, 0},
         0},
        {"typing after scrolling brings the caret's window back",
         kTen,
         [](CtlEditMultiTest &t, HFrame e) {
             t.Wheel(e, -1);
             t.DrawnText(e);
             t.Wheel(e, -1);
             t.DrawnText(e);
             t.KeyTo(e, kKeyA + 23, 0);  // the key comes before its character
             t.Type(e, u"x");
         },
         u"x" + Lines(0, 3),
         {1, 0, 6, 0},
         1},
        {"the bar's position request shows that line first and leaves the caret",
         kTen,
         [](CtlEditMultiTest &, HFrame e) { FrNotifyParent(Bar(e), kCtlScrollSetPosition, 5, nullptr); },
         Lines(5, 8),
         {1, 0, 6, 5},
         0},
        {"a position past the last page stops at the last page",
         kTen,
         [](CtlEditMultiTest &, HFrame e) { FrNotifyParent(Bar(e), kCtlScrollSetPosition, 9, nullptr); },
         Lines(6, 9),
         {1, 0, 6, 6},
         0},
        {"the bar's step and page requests move by a line and by a page",
         kTen,
         [](CtlEditMultiTest &, HFrame e) {
             FrNotifyParent(Bar(e), kCtlScrollPageForward, 0, nullptr);
             FrNotifyParent(Bar(e), kCtlScrollStepForward, 0, nullptr);
             FrNotifyParent(Bar(e), kCtlScrollStepBack, 0, nullptr);
             FrNotifyParent(Bar(e), kCtlScrollStepBack, 0, nullptr);
         },
         Lines(3, 6),
         {1, 0, 6, 3},
         0},
        {"Page Down takes the caret into the first line below the window",
         kTen,
         [](CtlEditMultiTest &t, HFrame e) { t.KeyTo(e, kKeyPageDown, 0); },
         Lines(4, 7),
         {1, 0, 6, 4},
         12},
        {"Page Down reaches a single line left below the window",
         u"a0\na1\na2\na3\na4",
         [](CtlEditMultiTest &t, HFrame e) { t.KeyTo(e, kKeyPageDown, 0); },
         u"a1\na2\na3\na4",
         {1, 0, 1, 1},
         12},
        {"a second Page Down stops at the last page; Page Up mirrors it",
         kTen,
         [](CtlEditMultiTest &t, HFrame e) {
             t.KeyTo(e, kKeyPageDown, 0);
             t.KeyTo(e, kKeyPageDown, 0);
             EXPECT_EQ(t.DrawnText(e), Lines(6, 9));
             t.KeyTo(e, kKeyPageUp, 0);
         },
         Lines(2, 5),
         {1, 0, 6, 2},
         6},
        {"Down past the window's last line moves the window one line",
         kTen,
         [](CtlEditMultiTest &t, HFrame e) {
             for (int i = 0; i < 4; ++i)
                 t.KeyTo(e, kKeyDown, 0);
         },
         Lines(1, 4),
         {1, 0, 6, 1},
         12},
        {"Enter on the window's last line moves the window down to the new line",
         kTen,
         [](CtlEditMultiTest &t, HFrame e) {
             for (int i = 0; i < 3; ++i)
                 t.KeyTo(e, kKeyDown, 0);
             t.KeyTo(e, kKeyEnd, 0);
             t.KeyTo(e, kKeyEnter, 0);
         },
         u"a1\na2\na3\n\n",
         {1, 0, 7, 1},
         12},
        {"Ctrl+End shows the caret's window at the end",
         kTen,
         [](CtlEditMultiTest &t, HFrame e) { t.KeyTo(e, kKeyEnd, kCtrl); },
         Lines(6, 9),
         {1, 0, 6, 6},
         29},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const HFrame e = Multi();
        CtlEditSetText(e, row.text.c_str());
        DrawnText(e);
        row.act(*this, e);
        EXPECT_EQ(DrawnText(e), row.shown);
        EXPECT_EQ(BarState(e), row.bar);
        EXPECT_EQ(Obj(e)->caret, row.caret);
        FrDestroy(e);
    }
}

TEST_F(CtlEditMultiTest, UpAndDownKeepTheColumnOfTheLastHorizontalMove) {
    const HFrame e = Multi();
    CtlEditSetText(e, u"abcdef\nab\nabcdef");
    DrawnText(e);
    std::vector<uint32_t> carets;
    auto key = [&](uint32_t id, uint32_t modifiers = 0) {
        KeyTo(e, id, modifiers);
        DrawnText(e);
        carets.push_back(Obj(e)->caret);
    };
    for (int i = 0; i < 4; ++i)
        key(kKeyRight);
    key(kKeyDown);  // "ab" is shorter: its end
    key(kKeyDown);  // the column came back: 4 into the third line
    key(kKeyUp);
    key(kKeyEnd);  // the column becomes the right end
    key(kKeyUp);
    key(kKeyHome);  // the column becomes 0
    key(kKeyDown);
    key(kKeyEnd, kCtrl);
    key(kKeyHome, kCtrl);
    key(kKeyUp);  // at 0 on the first line: nothing
    EXPECT_EQ(carets, (std::vector<uint32_t>{1, 2, 3, 4, 9, 14, 9, 9, 6, 0, 7, 16, 0, 0}));
}

TEST_F(CtlEditMultiTest, SettingTheTextPutsTheCaretAtTheStartUnlikeOneLine) {
    const HFrame multi = Multi();
    const HFrame single = Edit(0);
    for (const HFrame e : {multi, single})
        CtlEditSetText(e, u"one\ntwo");
    EXPECT_EQ(Obj(multi)->caret, 0u);
    EXPECT_EQ(Text(multi), u"one\ntwo");
    EXPECT_EQ(Obj(single)->caret, 7u);
    EXPECT_EQ(Text(single), u"one two");
}

TEST_F(CtlEditMultiTest, EnterTypesALineFeedThenNotifiesEnter) {
    const HFrame e = Multi();
    Type(e, u"a");
    KeyTo(e, kKeyEnter, 0);
    Type(e, u"b");
    EXPECT_EQ(Text(e), u"a\nb");
    EXPECT_EQ(Codes(e), (std::vector<uint32_t>{6, 6, 9, 6}));

    const HFrame limited = Multi(kCtlEditNoLineFeed);
    KeyTo(limited, kKeyPadEnter, 0);
    EXPECT_EQ(Text(limited), u"");
    EXPECT_EQ(Codes(limited), (std::vector<uint32_t>{9}));

    // A parent that destroys the edit on Enter ends the key there.
    destroyOnEnter = true;
    const HFrame doomed = Multi();
    KeyTo(doomed, kKeyEnter, 0);
    EXPECT_FALSE(FrIsValid(doomed));
}

TEST_F(CtlEditMultiTest, ScrollBarIsAChildHiddenByStyleAndTheTextWidensWithoutIt) {
    // Beside the 12-unit bar and a quarter line of gap a line is 184 units
    // wide, without the bar 200; a press at x 190 on the first line goes to
    // the nearer character boundary, but never past what that line holds.
    const std::u16string longLine(60, u'w');
    const std::pair<uint32_t, float> cases[] = {{0u, 184.0f}, {uint32_t(kCtlEditNoScrollBar), 200.0f}};
    std::vector<uint32_t> carets;
    for (const auto &[style, lineWidth] : cases) {
        SCOPED_TRACE(style);
        const HFrame e = Multi(style);
        ASSERT_TRUE(Bar(e));
        EXPECT_TRUE(FrHasProc(Bar(e), CtlScrollProc));
        EXPECT_EQ(FrIsShown(Bar(e)) != 0, style == 0);
        FrSetFocus(e);
        CtlEditSetText(e, longLine.c_str());
        EXPECT_EQ(DrawnText(e), longLine);
        const float w = Width(e, longLine.c_str()) / float(longLine.size());
        const uint32_t held = uint32_t(std::floor(lineWidth / w));
        const uint32_t nearest = uint32_t(std::lround(190.0f / w));
        const FrMouseMsg m{0, 0, 190.0f, 60.0f, 1, 1, 0};
        Deliver(e, kFrMsgMouseDown, &m);
        EXPECT_EQ(Obj(e)->caret, std::min(held, nearest));
        carets.push_back(Obj(e)->caret);
        // Below every line the caret stays.
        const FrMouseMsg below{0, 0, 5.0f, -100.0f, 1, 1, 0};
        Deliver(e, kFrMsgMouseDown, &below);
        EXPECT_EQ(Obj(e)->caret, carets.back());
    }
    EXPECT_LT(carets[0], carets[1]);
}

TEST_F(CtlEditMultiTest, SelectionCoversEachShownLineAndTheCaretStandsOnItsLine) {
    const HFrame e = Multi();
    CtlEditSetText(e, u"xx\nxx\nxx\nxx\nxx");
    KeyTo(e, kKeyDown, 0);
    KeyTo(e, kKeyRight, kShift);
    KeyTo(e, kKeyDown, kShift);
    DrawnText(e);
    auto kind = [&](uint32_t k) {
        std::vector<FrElementParams> out;
        for (const FrElementParams &p : elements) {
            if (p.kind == k)
                out.push_back(p);
        }
        return out;
    };
    // From the second line's start to 1 into the third: the whole second
    // line and the third's first character.
    EXPECT_EQ(Selection(e), (std::pair<uint32_t, uint32_t>{7, 3}));
    const std::vector<FrElementParams> selection = kind(kKindSelection);
    ASSERT_EQ(selection.size(), 2u);
    const float x = Width(e, u"x"), xx = Width(e, u"xx");
    EXPECT_FLOAT_EQ(selection[0].rect[0], 0.0f);
    EXPECT_FLOAT_EQ(selection[0].rect[2], xx);
    EXPECT_FLOAT_EQ(selection[1].rect[0], 0.0f);
    EXPECT_FLOAT_EQ(selection[1].rect[2], x);
    EXPECT_GE(selection[0].rect[1], selection[1].rect[3]) << "the second piece is the next line down";
    EXPECT_TRUE(kind(1).empty()) << "no caret over a selection";

    KeyTo(e, kKeyRight, 0);
    DrawnText(e);
    const std::vector<FrElementParams> caret = kind(1);
    ASSERT_EQ(caret.size(), 1u);
    EXPECT_FLOAT_EQ((caret[0].rect[0] + caret[0].rect[2]) / 2, x);
    EXPECT_FLOAT_EQ(caret[0].rect[1], selection[1].rect[1]);
    EXPECT_FLOAT_EQ(caret[0].rect[3], selection[1].rect[3]);

    // The real content pass lays the shown lines out as glyphs.
    EXPECT_FALSE(GlyphVertices(e).empty());
}

}  // namespace
