// The auto-complete edit through its messages: candidates by generation,
// the drop-down's rows sorted and filtered by the typed text, completion
// with the completed part selected, Up and Down over the shown rows,
// choosing a row, and where the drop-down goes.
#include <functional>
#include <string>
#include <vector>

#include "Engine/Controls/CtlEditInt.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlSelect.h"
#include "EditTestSupport.h"

namespace {

// Helpers that look at the drop-down from outside: the edit's child 0 is the drop-down, its
// content is the list, and each row is a child of that list under its own id.
class CtlEditAutoCompleteTest : public CtlEditTest {
public:
    HFrame Auto(uint32_t style = 0, float y = 300.0f) {
        const HFrame e = Create(parent, CtlEditAutoCompleteProc, style);
        const FrPoint at{10, y};
        const FrSize size{200, 24};
        FrSetRect(e, &at, &size);
        FrLayoutRun();
        return e;
    }
    // Texts separated by '|'.
    static void Candidates(HFrame e, const std::u16string &joined) {
        // Works on a copy in which the bars become zeros. The size is passed along because the
        // zeros inside would otherwise end the text, and the copy lives only as long as the
        // message.
        std::u16string list = joined;
        for (char16_t &c : list)
            c = c == u'|' ? u'\0' : c;
        const CtlEditCandidates set{list.c_str(), 0, uint32_t(list.size())};
        FrSendMsg(e, 82, reinterpret_cast<uintptr_t>(&set), nullptr);
    }
    // Gives 0 while the drop-down is closed, so it also serves as the test for open or closed.
    static HFrame Drop(HFrame e) { return FrGetChild(e, 0); }
    static HFrame List(HFrame e) { return Drop(e) ? CtlViewGetContent(Drop(e)) : 0; }
    static std::u16string RowText(HFrame row) {
        CArray<char16_t> text{16};
        CtlTextSelectableGetText(row, &text);
        // An empty array may have no data at all, and a string must not be built from a null
        // pointer.
        return text.Count() ? std::u16string(text.data) : std::u16string();
    }
    // The rows in list order, '|'-joined; shownOnly leaves hidden rows out.
    static std::u16string Rows(HFrame e, bool shownOnly = true) {
        const HFrame list = List(e);
        // A closed drop-down gives a word of its own, so it can be told from an open one whose
        // rows are all hidden, which gives an empty text.
        if (!list)
            return u"<none>";
        std::u16string out;
        HFrame row = 0;
        uint32_t id = 0;
        auto step = [&](uint32_t mode) {
            if (shownOnly)
                CtlFrameListGetShownRowRelative(list, mode, id, &row, &id);
            else
                CtlFrameListGetRowRelative(list, mode, id, &row, &id);
        };
        // Each step writes the row it found and its id back, and the next step goes on from that
        // id. A row of 0 ends the walk.
        for (step(kCtlRowFirst); row; step(kCtlRowNext))
            out += (out.empty() ? u"" : u"|") + RowText(row);
        return out;
    }
    static std::u16string Selected(HFrame e) {
        uint32_t id = 0;
        if (!List(e) || !CtlFrameListGetSelection(List(e), &id))
            return u"<none>";
        return RowText(FrGetChild(List(e), int32_t(id)));
    }
    // Caret first, then anchor. After a completion the caret stands behind the typed part and the
    // anchor at the end, as in 2 and 4 for "ke" completed to Keep. Equal numbers mean that nothing
    // is selected.
    static std::pair<uint32_t, uint32_t> Selection(HFrame e) { return {Obj(e)->caret, Obj(e)->anchor}; }
};

// The order matters: a candidate's place is its row id, so item10 is 1 and Kelp is 4, however the
// list sorts them. Mixed case and the two numbers give the filter and the sort something to do.
const std::u16string kNames = u"Kestrel|item10|Keep|item2|Kelp|kettle";

TEST_F(CtlEditAutoCompleteTest, TypingCompletesAndKeysWalkTheShownRows) {
    struct Row {
        const char *name;
        std::function<void(CtlEditAutoCompleteTest &, HFrame)> act;
        std::u16string text;
        std::pair<uint32_t, uint32_t> caretAnchor;
        std::u16string rows;      // shown, in order
        std::u16string selected;  // the drop-down's selected row
    };
    const Row rows[] = {
        {"typing a longer text completes to the first shown row at least as long, the completed part selected",
         [](CtlEditAutoCompleteTest &t, HFrame e) { t.Type(e, u"ke"); },
         u"Keep",
         {2, 4},
         u"Keep|Kelp|Kestrel|kettle",
         u"<none>"},
        {"the next character replaces the completed part and completes again",
         [](CtlEditAutoCompleteTest &t, HFrame e) { t.Type(e, u"kes"); },
         u"Kestrel",
         {3, 7},
         u"Kestrel",
         u"<none>"},
        {"Backspace takes the completion away and completes nothing",
         [](CtlEditAutoCompleteTest &t, HFrame e) {
             // The completion has put Keep in the edit with "ep" selected. Backspace deletes just
             // that part and leaves "Ke", with the capital of the candidate and not of the typed
             // text.
             t.Type(e, u"ke");
             t.KeyTo(e, kKeyBackspace, 0);
         },
         u"Ke",
         {2, 2},
         u"Keep|Kelp|Kestrel|kettle",
         u"<none>"},
        {"rows sort by text with numbers by value; Down takes the first shown row",
         [](CtlEditAutoCompleteTest &t, HFrame e) {
             // Backspace first removes the completed part, so the walk starts from the typed "i"
             // alone. Item2 comes before item10 because 2 is less than 10.
             t.Type(e, u"i");
             t.KeyTo(e, kKeyBackspace, 0);
             t.KeyTo(e, kKeyDown, 0);
         },
         u"item2",
         {5, 5},
         u"item2|item10",
         u"item2"},
        {"Up without a selection takes the last shown row",
         [](CtlEditAutoCompleteTest &t, HFrame e) {
             t.Type(e, u"k");
             t.KeyTo(e, kKeyBackspace, 0);
             t.KeyTo(e, kKeyUp, 0);
         },
         u"kettle",
         {6, 6},
         u"Keep|Kelp|Kestrel|kettle",
         u"kettle"},
        {"Down past the last shown row restores the typed text and clears the selection",
         [](CtlEditAutoCompleteTest &t, HFrame e) {
             // The keys go from item2 to item10 and then back to "it". Both rows stay shown
             // throughout, because the filter keeps using the typed text and not the row text now
             // in the edit.
             t.Type(e, u"it");
             t.KeyTo(e, kKeyBackspace, 0);
             t.KeyTo(e, kKeyDown, 0);
             t.KeyTo(e, kKeyDown, 0);
             EXPECT_EQ(Selected(e), u"item10");
             t.KeyTo(e, kKeyDown, 0);
         },
         u"it",
         {2, 2},
         u"item2|item10",
         u"<none>"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const HFrame e = Auto();
        Candidates(e, kNames);
        FrSetFocus(e);
        // Focus alone must not open the drop-down here, since the edit was made without the style
        // for it.
        EXPECT_FALSE(Drop(e)) << "no drop-down before a text";
        row.act(*this, e);
        EXPECT_EQ(Text(e), row.text);
        EXPECT_EQ(Selection(e), row.caretAnchor);
        EXPECT_EQ(Rows(e), row.rows);
        EXPECT_EQ(Selected(e), row.selected);
        FrDestroy(e);
    }
}

TEST_F(CtlEditAutoCompleteTest, ChoosingARowTakesItsTextSelectedAndClosesTheDropDown) {
    const HFrame e = Auto();
    Candidates(e, kNames);
    FrSetFocus(e);
    Type(e, u"item");
    ASSERT_TRUE(List(e));
    const HFrame chosen = FrGetChild(List(e), 1);  // the second candidate, "item10"
    ASSERT_EQ(RowText(chosen), u"item10");
    // The row tells its parent that it was activated, as it would after a click, so the test needs
    // no pointer position.
    FrNotifyParent(chosen, kCtlSelNotifyActivated, 0, nullptr);
    EXPECT_FALSE(Drop(e));
    EXPECT_EQ(Text(e), u"item10");
    // Choosing a row selects the whole text, with the caret at 6 and the anchor at 0. Walking to a
    // row by key leaves nothing selected.
    EXPECT_EQ(Selection(e), (std::pair<uint32_t, uint32_t>{6, 0}));
}

TEST_F(CtlEditAutoCompleteTest, CandidatesByGenerationKeepTheirRowsAndDropTheRest) {
    const HFrame e = Auto();
    Candidates(e, kNames);
    FrSetFocus(e);
    Type(e, u"k");
    KeyTo(e, kKeyBackspace, 0);
    const HFrame kelp = FrGetChild(List(e), 4);
    ASSERT_EQ(RowText(kelp), u"Kelp");
    // The same texts in another case and order, one dropped, one new, an
    // empty text skipped.
    Candidates(e, u"KELP||keep|item10|item2|Kettle|Kiln");
    // Candidates are matched without regard to case, so KELP finds Kelp and keeps both its row and
    // its first spelling.
    EXPECT_EQ(FrGetChild(List(e), 4), kelp) << "a kept candidate keeps its row";
    EXPECT_EQ(RowText(kelp), u"Kelp");
    // Hidden rows are included, since the typed "K" filters both items out of view. Sorting must
    // put new and kept rows in one order.
    EXPECT_EQ(Rows(e, false), u"Keep|Kelp|Kiln|item2|item10|kettle") << "capitals sort first";
    EXPECT_EQ(FrGetChild(List(e), 0), HFrame(0)) << "the dropped one's row is gone";
    // Id 0 is free after Kestrel went, but it is not given out again: ids 0 to 5 were used, so
    // Kiln gets 6.
    EXPECT_EQ(RowText(FrGetChild(List(e), 6)), u"Kiln") << "a new one takes the next id";
    Candidates(e, u"Kiln");
    EXPECT_EQ(Rows(e, false), u"Kiln");
    // Rows made when the drop-down opens come from the table.
    FrSetFocus(parent);
    EXPECT_FALSE(Drop(e)) << "losing the focus closes the drop-down";
    FrSetFocus(e);
    Type(e, u"q");
    EXPECT_EQ(Rows(e, false), u"Kiln");
    // The one row exists but does not fit "q", so the drop-down is open with nothing shown, and
    // with no row to complete from the text stays as typed.
    EXPECT_EQ(Rows(e), u"");
    EXPECT_EQ(Text(e), u"q");
}

TEST_F(CtlEditAutoCompleteTest, DropDownOpensWithTheFocusByStyleAndSitsBelowOrAbove) {
    // With the style the drop-down opens on focus with every row shown.
    const HFrame e = Auto(kCtlEditDropOnFocus, 300.0f);
    Candidates(e, u"b|a");
    FrSetFocus(e);
    ASSERT_TRUE(Drop(e));
    EXPECT_EQ(Rows(e), u"a|b");
    FrLayoutRun();
    FrPoint at{0, 0};
    FrSize size{0, 0};
    FrGetRects(Drop(e), &at, &size, nullptr, nullptr);
    EXPECT_EQ(size.w, 200.0f);
    EXPECT_GT(size.h, 0.0f);
    EXPECT_LE(size.h, 100.0f);
    // The position is relative to the edit's lower left corner with y growing upward, so minus the
    // height places the top edge exactly at the edit's bottom.
    EXPECT_EQ(at.y, -size.h) << "under the edit";

    // Near the bottom of the screen it goes above.
    const HFrame low = Auto(kCtlEditDropOnFocus, 5.0f);
    Candidates(low, u"b|a");
    FrSetFocus(low);
    ASSERT_TRUE(Drop(low));
    FrLayoutRun();
    FrGetRects(Drop(low), &at, nullptr, nullptr, nullptr);
    // Only 5 units are left under this edit, so the drop-down starts at the edit's own height of
    // 24, on its top edge.
    EXPECT_EQ(at.y, 24.0f);

    // Without the style an emptied edit closes it.
    const HFrame plain = Auto();
    Candidates(plain, u"b|a");
    FrSetFocus(plain);
    Type(plain, u"a");
    EXPECT_TRUE(Drop(plain));
    // The candidate is the typed "a" itself, so there was no completed part to remove first and a
    // single Backspace empties the edit.
    KeyTo(plain, kKeyBackspace, 0);
    EXPECT_FALSE(Drop(plain));
    KeyTo(plain, kKeyDown, 0);  // without a drop-down: nothing
    EXPECT_EQ(Text(plain), u"");
}

TEST_F(CtlEditAutoCompleteTest, WalkingTheRowsScrollsTheDropDownToTheSelectedRow) {
    const HFrame e = Auto(kCtlEditDropOnFocus);
    // Makes rowa to rowt. The bar after the last one leaves an empty text at the end, which is
    // skipped.
    std::u16string many;
    for (int i = 0; i < 20; ++i)
        many += u"row" + std::u16string(1, char16_t(u'a' + i)) + u"|";
    Candidates(e, many);
    FrSetFocus(e);
    ASSERT_TRUE(Drop(e));
    FrLayoutRun();
    // Lower and upper edges in root coordinates.
    auto span = [](HFrame f) {
        FrSize size{0, 0};
        FrGetRects(f, nullptr, &size, nullptr, nullptr);
        // The row sits in a scrolled view and the drop-down in the edit, so their own positions
        // cannot be compared. Mapping both corners to the root makes them comparable.
        const FrPoint corners[2] = {{0, 0}, {size.w, size.h}};
        FrPoint low{0, 0}, high{0, 0};
        FrMapPoint(&low, f, &corners[0], 0);
        FrMapPoint(&high, f, &corners[1], 0);
        return std::pair<float, float>{low.y, high.y};
    };
    // The view glides to a wanted position over a quarter second; then the
    // selected row lies inside the drop-down.
    auto inside = [&] {
        // Ten ticks of 0.05 are half a second, twice the time of the glide, so the view has come
        // to rest before anything is compared.
        for (int i = 0; i < 10; ++i) {
            const FrTickMsg t{0.05f, 0.05f};
            FrBroadcast(kFrMsgTick, reinterpret_cast<uintptr_t>(&t), nullptr);
        }
        FrLayoutRun();
        uint32_t id = 0;
        // Without a selected row the answer is false, so a lost selection fails the check.
        if (!CtlFrameListGetSelection(List(e), &id))
            return false;
        const auto row = span(FrGetChild(List(e), int32_t(id)));
        const auto drop = span(Drop(e));
        return row.first >= drop.first - 0.01f && row.second <= drop.second + 0.01f;
    };
    CtlScrollInfo info{};
    CtlViewGetScrollInfo(Drop(e), &info);
    // If everything fitted, the rows would lie inside without scrolling and the checks below would
    // prove nothing.
    ASSERT_GT(info.maximum, info.minimum) << "twenty rows do not fit in 100 units";
    KeyTo(e, kKeyUp, 0);  // the last row
    EXPECT_EQ(Text(e), u"rowt");
    EXPECT_TRUE(inside());
    KeyTo(e, kKeyDown, 0);  // past the last: the typed (empty) text again
    EXPECT_EQ(Text(e), u"");
    // Going from the last row to the first by way of the typed text makes the view scroll the
    // whole way back.
    KeyTo(e, kKeyDown, 0);  // the first row
    EXPECT_EQ(Text(e), u"rowa");
    EXPECT_TRUE(inside());
}

}  // namespace
