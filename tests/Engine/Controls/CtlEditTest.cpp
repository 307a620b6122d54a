// The text edit through its messages: the filter and the normalisation,
// the length limit, keys, the clipboard (the OS layer's own store), focus,
// the hint, the password mask, the Caps Lock warning, drawing requests and
// horizontal scrolling.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Base/os/OsClipboard.h"
#include "Base/rtl/Prop.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlEditInt.h"
#include "Engine/Frame/FrFixture.h"
#include "Engine/Frame/FrModelProbe.h"
#include "EditTestSupport.h"

namespace {

// Each row makes an edit of its style, acts on it, then compares the notification codes and the
// text. Across the rows, 6 follows typing and editing keys, 7 gaining the focus, 8 losing it and 9
// Enter. CtlEditSetText adds no code, so a row may preset text without listing it in heard.
TEST_F(CtlEditTest, TheListedEdgeCases) {
    struct Row {
        const char *name;
        uint32_t style;
        std::function<void(CtlEditTest &, HFrame)> act;
        std::u16string text;          // read back with message 71
        std::vector<uint32_t> heard;  // the edit's notifications
    };
    const Row rows[] = {
        {"a maximum length of 4 holds 3 characters; a full edit ignores typing; a paste is cut to the room",
         0,
         [](CtlEditTest &t, HFrame e) {
             // The maximum of 4 leaves room for 3 characters. Typing "ab" gives two codes, the
             // paste of "xyz" is cut to "x" and gives the third, and "q" meets a full edit and
             // gives none: "abx" and {6, 6, 6}.
             CtlMsg74Set(e, 4);
             t.Type(e, u"ab");
             SetClipboard(u"xyz");
             // Letter keys are counted from kKeyA: + 21 is V (paste), + 2 is C (copy) and + 23 is
             // X (cut).
             t.KeyTo(e, kKeyA + 21, kCtrl);
             t.Type(e, u"q");
         },
         u"abx",
         {6, 6, 6}},
        {"blank, a, blank, blank, b, blank store a, blank, b, blank; message 71 drops the trailing blank",
         kCtlEditCollapseBlanks | kCtlEditLetters,
         [](CtlEditTest &t, HFrame e) {
             // Of the six typed characters, the leading blank and the second of the two middle
             // blanks are refused, which leaves "a b " and four notifications. The object's own
             // length is therefore 4, while the length asked for by message leaves out the
             // trailing blank and is 3.
             t.Type(e, u" a  b ");
             EXPECT_EQ(t.Obj(e)->Length(), 4u);
             EXPECT_EQ(CtlEditGetLength(e), 3u);
         },
         u"a b",
         {6, 6, 6, 6}},
        {"Backspace at 0 with no selection still notifies 6",
         0,
         [](CtlEditTest &t, HFrame e) { t.KeyTo(e, kKeyBackspace, 0); },
         u"",
         {6}},
        {"a password edit refuses copy and cut",
         kCtlEditPassword,
         [](CtlEditTest &t, HFrame e) {
             t.Type(e, u"pw");
             SetClipboard(u"before");
             // Everything is selected first, so copy and cut have something to take. The clipboard
             // must still hold "before", and the two codes belong to the typed characters, so the
             // refused cut notifies nothing.
             t.KeyTo(e, kKeyA, kCtrl);
             t.KeyTo(e, kKeyA + 2, kCtrl);
             t.KeyTo(e, kKeyA + 23, kCtrl);
             EXPECT_EQ(Clipboard(), u"before");
         },
         u"pw",
         {6, 6}},
        {"focus gain selects all and loss collapses the selection: typing replaces only the typed",
         0,
         [](CtlEditTest &t, HFrame e) {
             // The first focus gain selects "old", so "n" replaces it. The second gain selects
             // "n", but the loss after it collapses the selection, so "w" is added behind it and
             // the result is "nw", not "w".
             CtlEditSetText(e, u"old");
             FrSetFocus(e);
             t.Type(e, u"n");
             FrSetFocus(t.parent);
             FrSetFocus(e);
             FrSetFocus(t.parent);
             t.Type(e, u"w");
         },
         u"nw",
         {7, 6, 8, 7, 8, 6}},
        {"an empty edit with a hint copies the decoded hint",
         0,
         [](CtlEditTest &t, HFrame e) {
             t.Hint(e, u"Your name");
             t.KeyTo(e, kKeyA + 2, kCtrl);
             EXPECT_EQ(Clipboard(), u"Your name");
         },
         u"",
         {}},
        {"a parent destroying the edit on Enter ends the key handling",
         0,
         [](CtlEditTest &t, HFrame e) {
             // The parent destroys the edit while the edit is still handling its own key, so the
             // handler must not touch the frame after notifying 9. No 8 is heard for the focus
             // that goes with the frame.
             t.destroyOnEnter = true;
             FrSetFocus(e);
             t.Key(kKeyEnter, 0);
             EXPECT_FALSE(FrIsValid(e));
         },
         u"",
         {7, 9}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        // Cleared before the edit is made, so a notification sent during creation would also show
        // up in the comparison.
        heard.clear();
        const HFrame e = Edit(r.style);
        r.act(*this, e);
        EXPECT_EQ(Codes(e), r.heard);
        // The Enter row leaves e destroyed, so its text is not compared and the frame is not
        // destroyed a second time.
        if (FrIsValid(e)) {
            EXPECT_EQ(Text(e), r.text);
            FrDestroy(e);
        }
        // The flag outlives the row that set it; left on, it would make Enter destroy the edit in
        // a row added later.
        destroyOnEnter = false;
    }
}

TEST_F(CtlEditTest, TheFilterMapsRefusesAndCollapsesByStyle) {
    // Control characters turn into blanks before the style is applied, which is why the tab is
    // dropped by kCtlEditNoBlanks. A digits or letters edit drops blanks unless
    // kCtlEditCollapseBlanks is also set: "a1b2 3" becomes "123", but " 1  2 " becomes "1 2 ".
    // Accented, ideographic and full-width letters count as letters.
    const struct {
        uint32_t style;
        std::u16string typed, stored;
    } rows[] = {
        {0,
         u"a\tb\x7F"
         u"c",
         u"a b c"},  // controls become blanks
        {kCtlEditLower, u"AbC", u"abc"},
        {kCtlEditUpper, u"aBc1", u"ABC1"},
        {kCtlEditWordCaps, u"hELLO wORLD", u"Hello World"},
        {kCtlEditDigits, u"a1b2 3", u"123"},
        {kCtlEditLetters, u"x1\x00E9\x4E00 \xFF21!", u"x\x00E9\x4E00\xFF21"},
        {kCtlEditLetters | kCtlEditDigits, u"r2d2!", u"r2d2"},
        {kCtlEditNoBlanks, u"a b\tc", u"abc"},
        {kCtlEditNoLineFeed, u"a\nb", u"a b"},  // the line feed is a blank first on one line
        {kCtlEditCollapseBlanks | kCtlEditDigits, u" 1  2 ", u"1 2 "},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << r.style);
        const HFrame e = Edit(r.style);
        Type(e, r.typed);
        // Read from the object itself, because message 71 would drop the trailing blank that the
        // last row expects to be stored.
        EXPECT_EQ(std::u16string(Obj(e)->text.data), r.stored);
        FrDestroy(e);
    }
}

TEST_F(CtlEditTest, StoredTextIsFilteredAgainAndCutToTheMaximum) {
    const HFrame e = Edit(kCtlEditCollapseBlanks | kCtlEditLetters | kCtlEditUpper);
    // Setting text goes through the same rules as typing: the leading blanks go, the double blank
    // becomes one, the 1 is refused and the letters are raised, which leaves the six characters
    // "AB CD ".
    CtlEditSetText(e, u"  ab  c1d ");
    EXPECT_EQ(std::u16string(Obj(e)->text.data), u"AB CD ");
    // The caret at 2 survives the cut to three characters, while the anchor at 5 lies beyond the
    // new end and has to come back to 3.
    CtlEditSetSelection(e, 2, 5);
    CtlMsg74Set(e, 4);
    EXPECT_EQ(std::u16string(Obj(e)->text.data), u"AB ");
    EXPECT_EQ(Obj(e)->caret, 2u);
    EXPECT_EQ(Obj(e)->anchor, 3u) << "clamped to the new end";
    // Pasting with a selection: the room counts the selected characters.
    CtlMsg74Set(e, 6);
    // The maximum of 6 holds 5 characters. Three are stored and one of them, the blank between 2
    // and 3, is selected, so the room is 5 - 3 + 1 = 3 and "WXY" replaces the blank.
    SetClipboard(u"WXYZ");
    KeyTo(e, kKeyA + 21, kCtrl);
    EXPECT_EQ(std::u16string(Obj(e)->text.data), u"ABWXY");
}

TEST_F(CtlEditTest, KeysMoveTheCaretByCharacterAndWordAndShiftExtends) {
    // "ab  cd ef": words start at 0, 4 and 7.
    const struct {
        // Without Shift both ends finish together, and an arrow on a selection goes to its near
        // edge without a further step: (2, 5) and (5, 2) both go to 2 on Left. With Shift only the
        // caret moves. Ctrl+Left from 3, between the two blanks, passes over the blank and "ab" to
        // 0, and Ctrl+Right from 7 stops at the end, 9. Alt+Right moves nothing.
        uint32_t caret, anchor;
        uint32_t key, modifiers;
        uint32_t wantCaret, wantAnchor;
    } rows[] = {
        {0, 0, kKeyRight, kCtrl, 4, 4}, {4, 4, kKeyRight, kCtrl, 7, 7},  {7, 7, kKeyRight, kCtrl, 9, 9},
        {9, 9, kKeyLeft, kCtrl, 7, 7},  {6, 6, kKeyLeft, kCtrl, 4, 4},   {4, 4, kKeyLeft, kCtrl, 0, 0},
        {3, 3, kKeyLeft, kCtrl, 0, 0},  {2, 5, kKeyLeft, 0, 2, 2},       {5, 2, kKeyLeft, 0, 2, 2},
        {2, 5, kKeyRight, 0, 5, 5},     {2, 5, kKeyRight, kShift, 3, 5}, {2, 5, kKeyLeft, kShift, 1, 5},
        {9, 9, kKeyRight, 0, 9, 9},     {0, 0, kKeyLeft, 0, 0, 0},       {3, 3, kKeyEnd, kShift, 9, 3},
        {3, 3, kKeyHome, 0, 0, 0},      {3, 3, kKeyA, kCtrl, 9, 0},      {3, 3, kKeyRight, kCtrl | kShift, 4, 3},
        {3, 3, kKeyRight, kAlt, 3, 3},
    };
    const HFrame e = Edit(0);
    CtlEditSetText(e, u"ab  cd ef");
    for (const auto &r : rows) {
        SCOPED_TRACE(testing::Message() << r.caret << "," << r.anchor << " key " << r.key << " mods " << r.modifiers);
        // All rows share one edit, so each sets both ends before its key; none of these keys
        // changes the text.
        CtlEditSetSelection(e, r.caret, r.anchor);
        KeyTo(e, r.key, r.modifiers);
        EXPECT_EQ(Obj(e)->caret, r.wantCaret);
        EXPECT_EQ(Obj(e)->anchor, r.wantAnchor);
    }
}

TEST_F(CtlEditTest, DeletingCuttingAndPastingEditTheTextAtTheSelection) {
    const HFrame e = Edit(0);
    CtlEditSetText(e, u"hello world");
    // Delete at 5 takes the blank and leaves the caret there, so the following Backspace takes the
    // "o" before it. That leaves the caret at 4, where "world" begins.
    CtlEditSetSelection(e, 5, 5);
    KeyTo(e, kKeyDelete, 0);
    EXPECT_EQ(Text(e), u"helloworld");
    KeyTo(e, kKeyBackspace, 0);
    EXPECT_EQ(Text(e), u"hellworld");
    CtlEditSetSelection(e, 4, 9);
    KeyTo(e, kKeyA + 23, kCtrl);  // cut
    EXPECT_EQ(Text(e), u"hell");
    EXPECT_EQ(Clipboard(), u"world");
    CtlEditSetSelection(e, 0, 1);
    KeyTo(e, kKeyA + 21, kCtrl);  // paste over the selection
    EXPECT_EQ(Text(e), u"worldell");
    EXPECT_EQ(Obj(e)->caret, 5u);
    KeyTo(e, kKeyEnd, 0);
    KeyTo(e, kKeyDelete, 0);  // nothing at the end
    EXPECT_EQ(Text(e), u"worldell");
    // One code each for Delete, Backspace, cut, paste and the Delete at the end, which changes
    // nothing but still notifies. Moving with End adds none.
    EXPECT_EQ(Codes(e), (std::vector<uint32_t>{6, 6, 6, 6, 6}));

    // Read-only and no-paste edits keep their text.
    CtlMsg75Set(e, 1);
    EXPECT_EQ(CtlEditIsReadOnly(e), 1u);
    KeyTo(e, kKeyBackspace, 0);
    Type(e, u"z");
    KeyTo(e, kKeyA + 21, kCtrl);
    EXPECT_EQ(Text(e), u"worldell");
    // The clipboard still holds "world" from the cut above, so an empty edit shows that the paste
    // was refused and not that there was nothing to paste.
    const HFrame noPaste = Edit(kCtlEditNoPaste);
    KeyTo(noPaste, kKeyA + 21, kCtrl);
    EXPECT_EQ(Text(noPaste), u"");
}

TEST_F(CtlEditTest, FocusKeepsTheSelectionWithItsStyleAndReadOnlyIsNotSelected) {
    const struct {
        uint32_t style;
        bool readOnly;
        // Gaining the focus selects all four characters, with the caret at 4 and the anchor at 0,
        // unless the style keeps the selection or the edit is read-only. Losing it draws the
        // anchor to the caret in the first and third rows, and only kCtlEditKeepSelection holds on
        // to (1, 3).
        uint32_t caretAfterGain, anchorAfterGain, anchorAfterLoss;
    } rows[] = {
        {0, false, 4, 0, 4},
        {kCtlEditKeepSelection, false, 1, 3, 3},
        {0, true, 1, 3, 1},
    };
    for (const auto &r : rows) {
        const HFrame e = Edit(r.style);
        CtlEditSetText(e, u"abcd");
        CtlEditSetSelection(e, 1, 3);
        CtlMsg75Set(e, r.readOnly);
        FrSetFocus(e);
        EXPECT_EQ(Obj(e)->caret, r.caretAfterGain);
        EXPECT_EQ(Obj(e)->anchor, r.anchorAfterGain);
        FrSetFocus(parent);
        EXPECT_EQ(Obj(e)->anchor, r.anchorAfterLoss);
        FrDestroy(e);
    }
}

TEST_F(CtlEditTest, TheMouseSetsTheCaretNearestThePointAndDragSelects) {
    const HFrame e = Edit(0);
    CtlEditSetText(e, u"abcdef");
    FrSetFocus(e);  // a press on an edit without the focus gives it the focus, which selects all
    // The boundaries between characters, measured.
    std::vector<float> at;
    // at[n] is the width of the first n characters, so seven entries bound the six characters and
    // the test depends on no particular font size.
    for (size_t n = 0; n <= 6; ++n)
        at.push_back(Width(e, std::u16string(u"abcdef", n).c_str()));
    ASSERT_GT(at[1], 0.0f);
    // A point the fraction f of the way across character i. The rows stay clear of exactly one
    // half: 0.45 across character 2 gives caret 2, and 0.55 gives caret 3.
    auto between = [&](uint32_t i, float f) { return at[i] + (at[i + 1] - at[i]) * f; };
    const struct {
        float x;
        uint32_t caret;
    } rows[] = {{-5.0f, 0},
                {0.0f, 0},
                {between(0, 0.4f), 0},
                {between(0, 0.6f), 1},
                {between(2, 0.45f), 2},
                {between(2, 0.55f), 3},
                {at[4], 4},
                {at[6], 6},
                {at[6] + 50.0f, 6}};
    for (const auto &r : rows) {
        SCOPED_TRACE(r.x);
        Press(e, r.x, 0);
        EXPECT_EQ(Obj(e)->caret, r.caret);
        EXPECT_EQ(Obj(e)->anchor, r.caret);
    }
    // The press sets both ends to 1. A drag to the same point must leave them there, and the drag
    // to at[4] then moves the caret alone, so the selection runs from 1 to 4.
    Press(e, at[1], 0);
    Drag(e, at[1]);
    EXPECT_EQ(Obj(e)->caret, 1u) << "no drag without a move";
    Drag(e, at[4]);
    EXPECT_EQ(Obj(e)->caret, 4u);
    EXPECT_EQ(Obj(e)->anchor, 1u);
    Press(e, at[5], kShift);
    EXPECT_EQ(Obj(e)->caret, 5u);
    EXPECT_EQ(Obj(e)->anchor, 1u) << "Shift keeps the anchor";

    CtlEditSetText(e, u"one two three");
    CtlEditSetSelection(e, 5, 5);
    const FrMouseMsg twice{0, 1, at[5], 5.0f, 1, 1, 0};
    Deliver(e, kFrMsgMouseDown, &twice);
    // "two" starts after the four characters of "one " and ends with its blank at 8. The caret
    // takes the far end, as it does after a drag to the right.
    EXPECT_EQ(Obj(e)->anchor, 4u);
    EXPECT_EQ(Obj(e)->caret, 8u) << "a double click selects the word and its blanks";
}

TEST_F(CtlEditTest, TheHintIsShownDecodedAndSelectedWhileFocused) {
    const HFrame e = Edit(0);
    FrPushProc(e, kAbove, 0);
    Hint(e, u"Name");
    EXPECT_EQ(DrawnText(e), u"Name");
    EXPECT_EQ(Elements(e, kKindSelection), 0u);
    // The edit is still empty here, so the selection that appears covers the hint, not stored
    // text. Typing then removes both the hint and its selection, and the caret comes back.
    FrSetFocus(e);
    EXPECT_EQ(DrawnText(e), u"Name");
    EXPECT_EQ(Elements(e, kKindSelection), 1u);
    EXPECT_EQ(Elements(e, 1), 0u) << "no caret beside the selected hint";
    Type(e, u"x");
    EXPECT_EQ(DrawnText(e), u"x");
    EXPECT_EQ(Elements(e, 1), 1u);
    EXPECT_EQ(Elements(e, kKindSelection), 0u);
    // A language change asks for the hint again.
    KeyTo(e, kKeyBackspace, 0);
    // The edit was emptied by Backspace, so the hint is what is drawn. The old decoded text must
    // go at once, and the new one appears when the decoded message arrives.
    FrSetLanguage(0, 1);
    EXPECT_NE(DrawnText(e), u"Name") << "the old language's hint is dropped";
    const FrTextDecodedMsg again{0, u"Nom"};
    Deliver(e, kFrMsgTextDecoded, &again);
    EXPECT_EQ(DrawnText(e), u"Nom");
    Hint(e, nullptr);
    EXPECT_EQ(DrawnText(e), u"");
}

TEST_F(CtlEditTest, TheInputMethodsCursorSetsCaretAndAnchor) {
    const HFrame e = Edit(0);
    CtlEditSetText(e, u"abcdef");
    const struct {
        // The first word becomes the caret. The anchor is the third word, or the second when the
        // caret already stands on the third: {2, 1, 3} gives 2 and 3, {5, 1, 5} gives 5 and 1.
        // Positions beyond the six characters are brought back, so 9 becomes 6.
        uint32_t words[3];
        uint32_t caret, anchor;
    } rows[] = {{{5, 1, 5}, 5, 1}, {{2, 1, 3}, 2, 3}, {{4, 4, 4}, 4, 4}, {{9, 0, 9}, 6, 0}};
    for (const auto &r : rows) {
        Deliver(e, kFrMsgImeCursor, r.words);
        EXPECT_EQ(Obj(e)->caret, r.caret);
        EXPECT_EQ(Obj(e)->anchor, r.anchor);
    }
}

TEST_F(CtlEditTest, ACompositionWithItsRangeGivenIsDrawnAsASelectionOnTheCaretLayer) {
    const HFrame e = Edit(0);
    FrPushProc(e, kAbove, 0);
    const char16_t text[] = u"ab\xD55C";
    const FrImeCompositionMsg korean{{2, 3, 0, 1, 1}, text, 4, nullptr, 0};
    // The same composition is delivered three times. The first two must leave the edit empty, so
    // the text found after the third comes from that one alone.
    Deliver(e, kFrMsgImeComposition, &korean);
    EXPECT_EQ(Text(e), u"") << "no composition while the indicator is off";
    const FrInputModeKeyMsg mode{1, 1};
    Deliver(e, kFrMsgInputMode, &mode);
    CtlMsg75Set(e, 1);
    Deliver(e, kFrMsgImeComposition, &korean);
    EXPECT_EQ(Text(e), u"") << "nor while read-only";
    CtlMsg75Set(e, 0);
    Deliver(e, kFrMsgImeComposition, &korean);
    EXPECT_EQ(Text(e), u"ab\xD55C");
    DrawnText(e);
    // The whole list is compared, in order, so an extra element such as a caret fails the test as
    // surely as a missing one.
    std::vector<std::pair<uint32_t, uint32_t>> kindsAndLayers;
    for (const FrElementParams &el : elements)
        kindsAndLayers.push_back({el.kind, el.layer});
    EXPECT_EQ(kindsAndLayers, (std::vector<std::pair<uint32_t, uint32_t>>{{kKindSelection, 7}, {12, 9}}))
        << "the composed syllable selected on layer 7, no caret, and the indicator";
}

TEST_F(CtlEditTest, MarksAreDrawnAsRunsOfOneKindOnLayerFour) {
    const HFrame e = Edit(0);
    FrPushProc(e, kAbove, 0);
    CtlEditSetText(e, u"abcdef");
    // One value for each character. Zero draws nothing, and a change of value starts a new run: 1,
    // 1, 2, 1 gives runs of two, one and one characters, with kind 3 for value 1 and kind 4 for
    // value 2.
    const uint32_t values[6] = {0, 1, 1, 2, 1, 0};
    const CtlEditMarks marks{6, values};
    CtlMsg73Set(e, reinterpret_cast<uintptr_t>(&marks));
    DrawnText(e);
    std::vector<std::pair<uint32_t, uint32_t>> runs;
    for (const FrElementParams &el : elements) {
        if (el.layer == 4)
            runs.push_back({el.kind, uint32_t(std::lround((el.rect[2] - el.rect[0]) / Width(e, u"a")))});
    }
    EXPECT_EQ(runs, (std::vector<std::pair<uint32_t, uint32_t>>{{3, 2}, {4, 1}, {3, 1}}));
}

TEST_F(CtlEditTest, APasswordDrawsTheSameTextAsAsManyStars) {
    const HFrame plain = Edit(0);
    const HFrame password = Edit(kCtlEditPassword);
    CtlEditSetText(plain, u"*****");
    CtlEditSetText(password, u"s3cr!");
    // The same line quad in the same place...
    const std::vector<FrProbeVertex> a = GlyphVertices(plain), b = GlyphVertices(password);
    ASSERT_FALSE(a.empty());
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].x, b[i].x);
        EXPECT_EQ(a[i].y, b[i].y);
    }
    // ...from the same text request.
    FrPushProc(plain, kAbove, 0);
    FrPushProc(password, kAbove, 0);
    EXPECT_EQ(DrawnText(password), u"*****");
    // drawnLeft is overwritten by the next DrawnText, so the password's value is kept before the
    // plain edit is drawn.
    const float left = drawnLeft;
    EXPECT_EQ(DrawnText(plain), u"*****");
    EXPECT_EQ(drawnLeft, left);
    EXPECT_EQ(Measured(password), Measured(plain));
}

TEST_F(CtlEditTest, ScrollingKeepsTheCaretInsideInStepsOfEighty) {
    const float width = 100.0f;
    const HFrame e = Edit(0, width);
    FrPushProc(e, kAbove, 0);
    const std::u16string line = u"The quick brown fox jumps over the lazy dog";
    CtlEditSetText(e, line.c_str());
    const float total = Width(e, line.c_str());
    auto xOf = [&](uint32_t n) { return Width(e, line.substr(0, n).c_str()); };
    ASSERT_GT(total, width);
    // A model of the rule: each bound brought inside [0, width] by whole
    // steps, then the whole text kept over the width.
    float scroll = 0.0f;
    // The model carries its offset from one caret to the next, as the edit does, so it has to be
    // called exactly once for each caret and in the same order.
    auto model = [&](uint32_t caret) {
        const float x = xOf(caret);
        if (x + scroll > width)
            scroll -= std::ceil((x + scroll - width) / 80.0f) * 80.0f;
        else if (x + scroll < 0.0f)
            scroll += std::floor(-(x + scroll) / 80.0f) * 80.0f;
        // Going left, the first pass rounds its steps down and may leave the caret outside; this
        // one rounds up. At -100 the first pass adds 80 and gives -20, and the second adds 80 and
        // gives 60.
        if (x + scroll > width)
            scroll -= std::ceil((x + scroll - width) / 80.0f) * 80.0f;
        else if (x + scroll < 0.0f)
            scroll += std::ceil(-(x + scroll) / 80.0f) * 80.0f;
        // The offset stays between width - total, where the end of the text meets the right side,
        // and 0. With a total of 300 and a width of 100, an offset of -240 becomes -200.
        scroll = std::min(0.0f, std::max(width - total, scroll));
        return scroll;
    };
    // 43 is the end of the line, so the first offset is the full width - total. The jump to 0 then
    // tests the other clamp, and 20 to 19 is a single step back.
    for (uint32_t caret : {43u, 0u, 9u, 12u, 20u, 19u, 3u, 33u, 40u, 28u}) {
        SCOPED_TRACE(caret);
        CtlEditSetSelection(e, caret, caret);
        DrawnText(e);
        EXPECT_EQ(drawnLeft, model(caret));
        EXPECT_GE(xOf(caret) + drawnLeft, 0.0f);
        EXPECT_LE(xOf(caret) + drawnLeft, width);
        EXPECT_TRUE(drawnLeft == width - total || std::fmod(drawnLeft, 80.0f) == 0.0f) << drawnLeft;
    }
}

TEST_F(CtlEditTest, CapsLockWarningFadesInOnFocusAndOutWhenTyping) {
    GameWindow window;
    const char16_t *encoded = TextEncodeId(2050);
    answerCaps = reinterpret_cast<uintptr_t>(encoded);
    const HFrame e = Edit(kCtlEditPassword);
    FrPushProc(e, kAbove, 0);
    const HFrame plain = Edit(0);
    FrPushProc(plain, kAbove, 0);
    window.ToggleCapsLock();
    ASSERT_EQ(FrGetKeyToggle(kKeyCapsLock), 1u);

    // Caps Lock is already on, so the plain edit has the same reason to warn as the password edit
    // and differs only in its style.
    FrSetFocus(plain);
    EXPECT_EQ(FrGetChild(plain, 3), 0u) << "only a password edit warns";
    FrSetFocus(e);
    const HFrame warning = FrGetChild(e, 3);
    ASSERT_NE(warning, 0u);
    EXPECT_EQ(FrGetAlpha(warning), 0.0f);
    CArray<char16_t> raw{32};
    CtlTextGetRawText(warning, &raw);
    EXPECT_EQ(std::u16string(raw.data), std::u16string(encoded));
    // Frames of 16 ms: the alpha climbs through the fade and ends at 1.
    std::vector<float> seen;
    // Sixty frames of 16 ms bound the wait, so a fade that never finishes fails the check below
    // instead of hanging the test.
    for (int i = 0; i < 60 && FrGetAlpha(warning) < 1.0f; ++i) {
        Frame(16);
        seen.push_back(FrGetAlpha(warning));
    }
    EXPECT_EQ(FrGetAlpha(warning), 1.0f);
    EXPECT_GE(seen.size(), 5u) << "a fade, not a jump";
    // Placed at the edit's upper right, 16 units in from the side.
    CtlTextSetPlainText(warning, u"Caps Lock");
    FrInvalidateLayout(e);
    FrLayoutRun();
    FrPoint pos{0, 0};
    FrSize own{0, 0}, client{0, 0};
    FrGetRects(warning, &pos, &own, &client, nullptr);
    EXPECT_GT(own.w, 0.0f);
    EXPECT_FLOAT_EQ(pos.x, client.w - own.w - 16.0f);
    EXPECT_FLOAT_EQ(pos.y, client.h - own.h);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));

    Type(e, u"x");
    int frames = 0;
    for (; frames < 60 && FrIsValid(warning); ++frames) {
        Frame(16);
        // The warning can be destroyed inside Frame, so it is asked about again before its alpha
        // is read.
        if (FrIsValid(warning)) {
            EXPECT_LT(FrGetAlpha(warning), 1.0f);
        }
    }
    EXPECT_FALSE(FrIsValid(warning)) << "destroyed by its own fade";
    EXPECT_GE(frames, 5);

    // The key shows and hides it by the toggle.
    KeyTo(e, kKeyCapsLock, 0);
    EXPECT_NE(FrGetChild(e, 3), 0u);
    window.ToggleCapsLock();
    KeyTo(e, kKeyCapsLock, 0);
    for (int i = 0; i < 60 && FrGetChild(e, 3); ++i)
        Frame(16);
    EXPECT_EQ(FrGetChild(e, 3), 0u);
    // The focus is given up while window, a local of this test, still exists.
    FrSetFocus(0);
}

}  // namespace
