// The product's scroll bar, lists, selectable rows, drop lists, tabbed
// pages and input-method windows: the art each draws, its insets, text
// colours and the records it answers, by style and state, read from the
// content layers of frames driven with the mouse.
#include <algorithm>
#include <string>
#include <vector>

#include "Engine/Controls/CtlDropListInt.h"
#include "Engine/Controls/CtlListInt.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlSelect.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiSkinEntryFixture.h"

namespace {
namespace uictl_list_test {

// Text colours are compared through ColorNear and not bit for bit, while textures must match
// exactly.
constexpr uint32_t kLight = 0xFFF0F0F0, kGrey = 0xFFA0A0A0, kGold = 0xFFFFEAB8, kWhite = 0xFFFFFFFF;
// The image for a row both selected and under the pointer has its own texture. Such a row is
// expected to draw that single model, not the other two on top of each other.
constexpr uint32_t kBorderSecond = 122679, kBorderFirst = 122681, kBorderBoth = 122683;

// Puts the insets in the order left, bottom, right, top, which every expected list below has to
// follow. So {1, 0, 1, 2} means nothing at the bottom and 2 units at the top. A vector lets one
// comparison report all four.
std::vector<float> InsetsOf(HFrame frame) {
    const FrInsets in = FrGetInsets(frame);
    return {in.left, in.bottom, in.right, in.top};
}

class UiCtlLists : public UiSkinEntryFixture {
protected:
    // Creates a frame under the fixture's parent and gives it its rectangle. The id is raised
    // before use, so the first frame gets 2 and frames made in one test never share an id.
    HFrame Make(FrProc proc, uint32_t style, FrPoint at, FrSize size, uintptr_t param = 0) {
        return Place(FrCreate(parent, style, ++nextId, proc, param, nullptr), at, size);
    }
    // The textures of one content layer in ascending order, with repeats kept. Expected lists must
    // therefore be written in ascending order, and two arrows with the same art count as two
    // entries. Draw order within the layer is lost, so these checks say nothing about it.
    std::vector<uint32_t> Textures(HFrame frame, uint32_t layer) {
        std::vector<uint32_t> out;
        for (const UiSkinModel &m : Models(frame, layer))
            out.push_back(m.texture);
        std::sort(out.begin(), out.end());
        return out;
    }
    // Sends a message to the top of the frame's proc stack with a record's address as its value
    // and no out pointer, so it suits only messages that need no answer.
    static void Deliver(HFrame f, uint32_t id, const void *value) {
        FrSendInternal(&FrLookup(f)->msg, id, reinterpret_cast<uintptr_t>(value), nullptr);
    }
    // Plays the part of the text decoder: resets it, then hands the frame the finished text for
    // one slot. The slot must be the one the control took for that text, so callers ask for it
    // right after adding a list row, or right before adding a drop list item.
    static void Decode(HFrame f, uint32_t slot, const char16_t *text) {
        FrTextDecodeResetForTest();
        const FrTextDecodedMsg d{slot, text};
        Deliver(f, kFrMsgTextDecoded, &d);
    }
    // Parks the pointer on a spot that none of the frames placed here covers. The pointer keeps
    // its place from one case to the next, so a case that needs it elsewhere has to move it.
    void Away() { MoveTo(990, 690); }

    uint32_t nextId = 1;
};

// The arrows' cell from the texture coordinates: 16-unit cells in 64.
int32_t ArrowCell(const UiSkinModel &m) {
    // One cell is a quarter of the texture, so s = 0.25 gives 1 and s = 0.75 gives 3. Rounding,
    // not truncating, keeps a coordinate slightly below the cell's edge from falling into the cell
    // before.
    return int32_t(std::lround(m.s * 64.0f / 16.0f));
}

// Runs the same steps on an upright bar and a lying one, then looks at the bar a scrolling view
// makes for itself. Style 0 is the upright bar, so a test of c.style for non-zero picks the axis
// throughout.
TEST_F(UiCtlLists, ScrollBarLooksByDirectionAndPressedArrowCells) {
    struct Case {
        uint32_t style;
        FrSize size;
        uint32_t arrows, track, thumb;
    } cases[] = {
        {0, {16, 200}, 134723, 134725, 134727},
        {kCtlScrollHorizontal, {200, 16}, 134724, 134726, 134728},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.style);
        const HFrame bar = Make(UiCtlScrollProc, c.style, {100, 100}, c.size);
        const CtlScrollRange range{0, 99};
        FrSendMsg(bar, 79, reinterpret_cast<uintptr_t>(&range), nullptr);
        FrSendMsg(bar, 77, 10, nullptr);
        Frame();
        // Layer 4 holds both arrows and the track, layer 5 the thumb alone. The arrows come first
        // because their texture number is the lower one in both cases.
        EXPECT_EQ(Textures(bar, 4), std::vector<uint32_t>({c.arrows, c.arrows, c.track}));
        EXPECT_EQ(Textures(bar, 5), std::vector<uint32_t>{c.thumb});
        // The arrows measure 16 units along the bar and across it.
        FrSize desired{0, 0};
        const FrSize none{0, 0};
        FrMeasure(&desired, bar, &none);
        // Checks the thickness alone: the width of the upright bar, the height of the lying one.
        EXPECT_EQ(c.style ? desired.h : desired.w, 16.0f);
        // Forward arrow: cell 1, 3 while pressed; back arrow: cell 0, 2.
        const auto cells = [&] {
            // Reads the models anew at each call, so the same lambda serves before, during and
            // after a press. The track shares the layer and is left out by its texture. Sorting
            // drops which arrow had which cell, but the cell numbers differ between the arrows, so
            // {0, 3} can only mean back at rest and forward pressed.
            std::vector<int32_t> out;
            for (const UiSkinModel &m : Models(bar, 4)) {
                if (m.texture == c.arrows)
                    out.push_back(ArrowCell(m));
            }
            std::sort(out.begin(), out.end());
            return out;
        };
        EXPECT_EQ(cells(), std::vector<int32_t>({0, 1}));
        // The forward arrow is at the low end of a vertical bar and the high
        // end of a horizontal one.
        const FrPoint forward = c.style ? FrPoint{100 + 192, 108} : FrPoint{108, 108};
        const FrPoint back = c.style ? FrPoint{108, 108} : FrPoint{108, 100 + 192};
        MoveTo(forward.x, forward.y);
        Press(forward.x, forward.y);
        EXPECT_EQ(cells(), std::vector<int32_t>({0, 3}));
        Release(forward.x, forward.y);
        MoveTo(back.x, back.y);
        Press(back.x, back.y);
        // Cell 1 here, and not 3, also shows that the release put the forward arrow back to rest.
        EXPECT_EQ(cells(), std::vector<int32_t>({1, 2}));
        Release(back.x, back.y);
        EXPECT_EQ(cells(), std::vector<int32_t>({0, 1}));
        FrDestroy(bar);
    }
    // The product's scrolling view puts the bar on its bars.
    const CtlViewChildDesc content{0, CtlDefGroupProc, 0};
    // The view receives the address of the content record as its creation param, so the record has
    // to exist before this call.
    const HFrame view = Make(UiCtlViewProc, kCtlViewVScrollHigh | kCtlViewKeepBars, {500, 100}, {200, 200},
                             reinterpret_cast<uintptr_t>(&content));
    Frame();
    const HFrame viewBar = FrGetChild(view, kCtlViewVBar);
    ASSERT_TRUE(viewBar);
    EXPECT_TRUE(FrHasProc(viewBar, UiCtlScrollProc));
    // The same thumb as the upright bar of the first case.
    EXPECT_EQ(Textures(viewBar, 5), std::vector<uint32_t>{134727});
}

// A list of one row per case, so that the list's brightest pixel is the
// row's text.
TEST_F(UiCtlLists, ListRowColoursSelectedBorderBarAndMargins) {
    // An empty border list means that layer 4 must hold nothing at all. The unselectable row is
    // tried only unselected.
    struct Case {
        uint32_t value;
        bool selected;
        uint32_t color;
        std::vector<uint32_t> border;
    } cases[] = {
        {0, false, kLight, {}},
        {kCtlListValueUnselectable, false, kGrey, {}},
        {0, true, kGold, {kBorderFirst}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << c.selected);
        const HFrame list = Make(UiCtlListProc, 0, {100, 300}, {300, 200});
        CtlListCellDesc d{};
        // The flags name the fields of the description that are filled in, here the text and the
        // value.
        d.flags = kCtlListDescText | kCtlListDescValue;
        d.value = c.value;
        d.text = TextEncodeId(2050);
        FrSendMsg(list, 70, reinterpret_cast<uintptr_t>(&d), nullptr);
        // The encoded text is only a reference. The row has the letters to draw once the decoded
        // string arrives for its slot, which is the last one handed out because this row was added
        // just before.
        Decode(list, CtlListLastSlotForTest(), u"alpha");
        if (c.selected)
            FrSendMsg(list, 88, 0, nullptr);
        Frame();
        const float whole[4] = {0, 0, 300, 200};
        const uint32_t color = TextColorIn(list, whole);
        EXPECT_TRUE(ColorNear(color, c.color)) << std::hex << color;
        // The selected row's border: the first flag's image around the row,
        // grown by 3 left, 1 below, 5 right and 1 above (and the border's 2).
        EXPECT_EQ(Textures(list, 4), c.border);
        if (c.selected) {
            const std::vector<UiSkinModel> border = Models(list, 4);
            // Stops the test before border[0] is read from an empty vector.
            ASSERT_EQ(border.size(), 1u);
            // The row starts at the list's low-x margin (4).
            EXPECT_FLOAT_EQ(border[0].rect[0], 4.0f - 3.0f - 2.0f);
        }
        // The next case puts its list in the same place, so this one has to go first.
        FrDestroy(list);
    }
    const HFrame list = Make(UiCtlListProc, 0, {100, 300}, {300, 200});
    CtlListMetrics m{};
    FrSendMsg(list, 78, 0, &m);
    EXPECT_EQ(m.barProc, UiCtlScrollProc);
    // The record started zeroed and none of the expected numbers is zero, so each one must come
    // from the list's answer.
    EXPECT_EQ(std::vector<float>({m.lowXMargin, m.lowYMargin, m.highXMargin, m.highYMargin, m.rowGap, m.columnGap}),
              std::vector<float>({4, 2, 4, 2, 2, 2}));
    // Child 0 is the scroll bar, present even though this list was given no rows.
    EXPECT_TRUE(FrHasProc(FrGetChild(list, 0), UiCtlScrollProc));
}

// Selection decides the text colour and the pointer changes only the border: a selected row stays
// gold with or without the pointer. Disabling is tried on a row that is neither selected nor
// pointed at.
TEST_F(UiCtlLists, SelectableRowColoursAndBorderBySelectionAndPointer) {
    struct Case {
        bool selected, over, enabled;
        uint32_t color;
        std::vector<uint32_t> border;
    } cases[] = {
        {false, false, true, kLight, {}},           {false, true, true, kLight, {kBorderSecond}},
        {true, false, true, kGold, {kBorderFirst}}, {true, true, true, kGold, {kBorderBoth}},
        {false, false, false, kGrey, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.selected << c.over << c.enabled);
        // The case before may have left the pointer at (150, 410), which is inside the row about
        // to be made. Without this step the new row could start out as pointed at.
        Away();
        const HFrame row = Make(UiCtlSelectableProc, 0, {100, 400}, {200, 24});
        FrSendMsg(row, 79, reinterpret_cast<uintptr_t>(u"row"), nullptr);
        EXPECT_EQ(InsetsOf(row), std::vector<float>({1, 0, 1, 2}));
        if (c.selected)
            FrSendMsg(row, 71, 0, nullptr);
        FrEnable(row, c.enabled ? 1 : 0);
        if (c.over)
            MoveTo(150, 410);
        Frame();
        const std::vector<UiSkinModel> text = Models(row, 6);
        ASSERT_FALSE(text.empty());
        // The row's 200 x 24 less its insets: 200 - 1 - 1 = 198 wide and 24 - 0 - 2 = 22 high.
        const float client[4] = {0, 0, 198, 22};
        const uint32_t color = TextColorIn(row, client);
        EXPECT_TRUE(ColorNear(color, c.color)) << std::hex << color;
        EXPECT_EQ(Textures(row, 5), c.border);
        EXPECT_TRUE(Models(row, 0).empty()) << "no plain background colours";
        FrDestroy(row);
    }
}

// One drop list goes through all the states in turn, so each pass has to undo what the last one
// set. The open state stands last because nothing in the loop closes the list again.
TEST_F(UiCtlLists, DropListArtByStateHighlightTextAndOpenList) {
    const HFrame drop = Make(UiCtlDropListProc, 0, {400, 400}, {200, 32});
    // Read before the item is added: it is the slot the item's text is about to take, and the
    // decoded string must be delivered to that slot.
    const uint32_t slot = CtlDropListNextSlotForTest();
    CtlDropListAddItem(drop, TextEncodeId(2050), 1);
    Decode(drop, slot, u"first");
    FrSendMsg(drop, 81, 0, nullptr);
    Frame();
    // In a face of 200 x 32 this leaves 200 - 14 - 36 = 150 by 32 - 9 - 11 = 12 units for the
    // content.
    EXPECT_EQ(InsetsOf(drop), std::vector<float>({14, 9, 36, 11}));
    struct Case {
        const char *state;
        std::vector<uint32_t> back;
        uint32_t text;
    } cases[] = {
        {"enabled", {134713}, kWhite},
        {"over", {134700, 134713}, kWhite},
        {"disabled", {300838}, kGrey},
        {"open", {134715}, kWhite},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.state);
        const std::string state = c.state;
        // Enables the control again for every state but the disabled one, so the open state, which
        // follows it, does not start from a disabled control.
        FrEnable(drop, state == "disabled" ? 0 : 1);
        if (state == "over")
            MoveTo(500, 416);
        else
            Away();
        if (state == "open")
            FrSendMsg(drop, 79, 0, nullptr);
        Frame();
        EXPECT_EQ(Textures(drop, 0), c.back);
        const std::vector<UiSkinModel> text = Models(drop, 6);
        ASSERT_FALSE(text.empty());
        // Looks only inside the first text model's rectangle, so that the art on the rest of the
        // face has no say in the colour.
        const uint32_t color = TextColorIn(drop, text[0].rect);
        EXPECT_TRUE(ColorNear(color, c.text)) << std::hex << color;
    }
    // The highlight stands 3 units inside the face.
    FrSendMsg(drop, 73, 0, nullptr);
    // The loop ended with the pointer away, so it has to come back onto the face for the highlight
    // to be drawn.
    MoveTo(500, 416);
    for (const UiSkinModel &m : Models(drop, 0)) {
        if (m.texture == 134700) {
            // 3 units off each side of 200 leave a width of 194.
            EXPECT_NEAR(m.rect[2] - m.rect[0], 200 - 6, 0.01f);
        }
    }
    // Opened: the product's open list, placed by the skin's record.
    CtlDropListOpen o{};
    FrSendMsg(drop, 75, 0, &o);
    EXPECT_EQ(o.proc, UiCtlDropOpenListProc);
    EXPECT_EQ(std::vector<float>({o.xOffset, o.widthAddition, o.yOffsetBelow, o.yOffsetAbove}),
              std::vector<float>({4, -4, 5, -5}));
    FrSendMsg(drop, 79, 0, nullptr);
    Frame();
    const HFrame open = FrGetChild(drop, 0);
    ASSERT_TRUE(open);
    EXPECT_TRUE(FrHasProc(open, UiCtlDropOpenListProc));
    EXPECT_EQ(Textures(open, 0), std::vector<uint32_t>{134714});
    EXPECT_EQ(InsetsOf(open), std::vector<float>({4, 4, 4, 2}));
}

TEST_F(UiCtlLists, PagesNameTheirArtOnlyWhenAskedWithValueZeroAndTabsFollowTheSelection) {
    const HFrame pages = Make(UiCtlPageProc, 0, {500, 100}, {300, 200});
    EXPECT_EQ(InsetsOf(pages), std::vector<float>({0, 0, 0, 0}));
    CtlPageMetrics m{};
    FrSendMsg(pages, 78, 0, &m);
    EXPECT_EQ(m.pageArt, UiCtlPageFrameProc);
    EXPECT_EQ(m.tabArt, UiCtlPageTabProc);
    EXPECT_EQ(std::vector<float>({m.leftMargin, m.tabGap, m.spacing, m.tabHeight, m.minTabWidth}),
              std::vector<float>({8, 0, -2, 26, 0}));
    // Filled with procs and ones beforehand, so the checks below pass only if the control really
    // clears the record and does not just leave it alone.
    CtlPageMetrics none{UiCtlPageFrameProc, UiCtlPageTabProc, 1, 1, 1, 1, 1};
    FrSendMsg(pages, 78, 1, &none);
    EXPECT_EQ(none.pageArt, nullptr);
    EXPECT_EQ(none.tabArt, nullptr);
    EXPECT_EQ(std::vector<float>({none.leftMargin, none.tabGap, none.spacing, none.tabHeight, none.minTabWidth}),
              std::vector<float>(5, 0.0f));

    for (int32_t id : {0, 1}) {
        const CtlPageAdd add{0, 0, id, CtlDefGroupProc, 0};
        CtlPageAddPage(pages, &add);
    }
    FrSendMsg(pages, 77, 1, nullptr);
    Frame();
    // A page is the child with its own id and its tab the child with the complement: ~0 is -1 and
    // ~1 is -2. Page ids from zero up and their tabs therefore never clash among the children.
    const HFrame page = FrGetChild(pages, 1), shown = FrGetChild(pages, ~1), other = FrGetChild(pages, ~0);
    ASSERT_TRUE(page && shown && other);
    EXPECT_EQ(Textures(page, 0), std::vector<uint32_t>{134720});
    EXPECT_EQ(InsetsOf(page), std::vector<float>({8, 8, 8, 12}));
    EXPECT_EQ(Textures(shown, 0), std::vector<uint32_t>{134721});
    EXPECT_EQ(InsetsOf(shown), std::vector<float>({16, 4, 16, 12}));
    EXPECT_EQ(Textures(other, 0), std::vector<uint32_t>{134722});
    // Both tabs give 16 units to bottom and top together, so their captions have equal room. The
    // selected tab has 4 below and the other 2, which lifts the selected caption by 2 units.
    EXPECT_EQ(InsetsOf(other), std::vector<float>({16, 2, 16, 14}));
    // The user picks the other tab: the looks swap.
    const float *r = FrLookup(other)->rect.frame;
    MoveTo((r[0] + r[2]) / 2, (r[1] + r[3]) / 2);
    Press((r[0] + r[2]) / 2, (r[1] + r[3]) / 2);
    Release((r[0] + r[2]) / 2, (r[1] + r[3]) / 2);
    Frame();
    // The names still tell the state before the click: other is now the selected tab and shown the
    // unselected one.
    EXPECT_EQ(Textures(other, 0), std::vector<uint32_t>{134721});
    EXPECT_EQ(Textures(shown, 0), std::vector<uint32_t>{134722});
}

TEST_F(UiCtlLists, ImeWindowsStandOnThePanelWithTheProductsParts) {
    const HFrame reading = Make(UiCtlImeReadingProc, 0, {100, 500}, {120, 30});
    const HFrame cand = Make(UiCtlImeCandProc, 0, {300, 500}, {200, 100});
    for (HFrame w : {reading, cand}) {
        // FrHasProc finds a proc anywhere in the frame's stack, so the panel may lie below the
        // window's own proc.
        EXPECT_TRUE(FrHasProc(w, UiCtlPanelProc));
        EXPECT_EQ(Textures(w, 0), std::vector<uint32_t>{134697}) << "the panel alone is the background";
    }
    ImeCandParts parts{};
    FrSendMsg(cand, 71, 0, &parts);
    EXPECT_EQ(parts.nextProc, UiCtlImeCandNextProc);
    EXPECT_EQ(parts.prevProc, UiCtlImeCandPrevProc);
    EXPECT_EQ(parts.itemProc, UiCtlImeCandRowProc);
    EXPECT_EQ(parts.scrollProc, UiCtlScrollProc);
    EXPECT_EQ(parts.labelProc, UiCtlImeCandIndexProc);
    EXPECT_EQ(std::vector<float>({parts.prevGap, parts.scrollGap, parts.labelGap, parts.rowNumberWidth,
                                  parts.columnMinWidth, parts.columnNumberWidth}),
              std::vector<float>({2, 3, 6, 16, 60, 24}));
    // The window built its parts with them.
    const struct {
        // Ids of the window's children. The list is a sample: ids 3 to 12, between the row and the
        // scroll bar, are not looked at.
        int32_t id;
        FrProc proc;
    } children[] = {{0, UiCtlImeCandNextProc},
                    {1, UiCtlImeCandPrevProc},
                    {2, UiCtlImeCandRowProc},
                    {13, UiCtlScrollProc},
                    {14, UiCtlImeCandIndexProc}};
    for (const auto &c : children) {
        const HFrame child = FrGetChild(cand, c.id);
        ASSERT_TRUE(child) << c.id;
        EXPECT_TRUE(FrHasProc(child, c.proc)) << c.id;
    }
    const HFrame next = FrGetChild(cand, 0);
    EXPECT_EQ(InsetsOf(next), std::vector<float>({4, 4, 4, 4}));
    // The same child also passed the check for UiCtlImeCandNextProc above, so the flat button is a
    // further proc in its stack.
    EXPECT_TRUE(FrHasProc(next, UiCtlBtnFlatProc));
}

}  // namespace uictl_list_test
}  // namespace
