// The store's controls under the frame system, driven through its mouse and
// character events: the edit filter, the image button enabled and
// disabled, its glow, the category tabs, the flying picture, and the
// amount texts and order totals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Engine/Controls/CtlSelectFixture.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Base/os/OsInput.h"
#include "Engine/Frame/FrModelProbe.h"
#include "Engine/Gr/GrModelInt.h"
#include "StoreTestSupport.h"
#include "Text/TextApi.h"

namespace {

// The corners {x0, y0, x1, y1} of what a model draws, in its frame's units.
std::vector<float> Bounds(HGrModel model) {
    // The limits start inverted, so the first vertex sets all four of them. A model without
    // vertices gives the inverted limits back, which no expected rectangle in these tests equals.
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (const FrProbeVertex &v : FrModelVertices(model)) {
        x0 = std::min(x0, v.x), y0 = std::min(y0, v.y);
        x1 = std::max(x1, v.x), y1 = std::max(y1, v.y);
    }
    return {x0, y0, x1, y1};
}

// The cell a button's picture shows, from its texture coordinates (cells of
// 64 x 64 in a 128 x 128 texture, two a row), and the picture's extent.
struct Picture {
    uint32_t cell;
    float width, height;
};
// Dividing the lowest coordinate by the extent gives the column and the row, so the model must
// span exactly one cell and have an extent above 0 in both directions. For s from 0.5 to 1 and t
// from 0.5 to 1 the column is 0.5 / 0.5 = 1 and the row is 1, which makes cell 1 + 2 * 1 = 3.
// Rounding absorbs small errors in the coordinates.
Picture PictureOf(HGrModel model) {
    float s0 = 1e9f, t0 = 1e9f, s1 = -1e9f, t1 = -1e9f;
    for (const FrProbeVertex &v : FrModelVertices(model)) {
        s0 = std::min(s0, v.s), t0 = std::min(t0, v.t);
        s1 = std::max(s1, v.s), t1 = std::max(t1, v.t);
    }
    const std::vector<float> b = Bounds(model);
    return {uint32_t(std::lround(s0 / (s1 - s0))) + 2 * uint32_t(std::lround(t0 / (t1 - t0))), b[2] - b[0],
            b[3] - b[1]};
}

class StoreControlsTest : public CtlSelectFixture {
protected:
    // The middle of a frame, in the units the pointer events take.
    void ClickOn(HFrame f) {
        // The layout runs before the rectangle is read, because a frame that was just placed or
        // moved would otherwise be clicked at an outdated position.
        FrLayoutRun();
        Frame(16);
        const float *r = FrLookup(f)->rect.frame;
        Click((r[0] + r[2]) / 2, (r[1] + r[3]) / 2);
    }
    // Child 0 of the button is its label, and message 71 writes the colour through the last
    // argument. Without an answer the result stays 0, which differs from the colours the tests
    // expect.
    static uint32_t LabelColour(HFrame button) {
        uint32_t colour = 0;
        FrSendMsg(FrGetChild(button, 0), 71, 0, &colour);
        return colour;
    }
    // Buttons start at the same place, so a test that makes two has to move one before it clicks.
    // It also gives each its own id, as both have the same parent.
    HFrame Button(uint32_t style, uint32_t id = 1) {
        const HFrame b = Create(parent, StoreImageButtonProc, style, uintptr_t(TextEncodeId(32944)), id);
        Place(b, 100, 100, 120, 40);
        return b;
    }
    // The cell a button shows now (99: it drew no picture).
    static uint32_t CellOf(HFrame button) {
        const std::vector<HGrModel> models = Layer(button, 1);
        // A failed count here lets the test go on, so the empty case still needs a value of its
        // own. 99 lies outside the cells 0 to 3 and cannot match an expected one.
        EXPECT_EQ(models.size(), 1u);
        return models.empty() ? 99u : PictureOf(models[0]).cell;
    }
    // One second is about 60 calls of Frame(16). The count comes from a float sum, so it can be
    // off by a frame, and tests should not rely on an exact number.
    void Seconds(float seconds) {
        for (float t = 0; t < seconds; t += 1.0f / 60)
            Frame(16);
    }

    // Collects the store messages posted during a test. Tests compare the whole list they take, so
    // an extra post fails them as much as a missing one.
    StorePosts posts;
};

TEST_F(StoreControlsTest, MarkupBracketsTypedIntoAFilteredEditHaveNoEffect) {
    const HFrame edit = Create(parent, CtlEditProc, 0);
    Place(edit, 10, 10, 300, 24);
    // The filter is pushed on top of the edit's own procedure, and the focus set below is what
    // directs the typed characters to this edit.
    FrPushProc(edit, StoreEditFilterProc, 0);
    FrLayoutRun();
    FrSetFocus(edit);
    Frame(16);
    // Each character as a keyboard gives it: a key held, its character, the key let go.
    for (char16_t c : std::u16string(u"a<b>c")) {
        // The remainder just gives each of the five characters a different key, not the one that
        // carries it on a keyboard: 'a' is 97 % 26 = 19 and '<' is 60 % 26 = 8. Down and up have
        // to use the same key, or it would stay held.
        const EvtKeyRecord down{kKeyA + uint32_t(c % 26), 0, 0};
        Send(kEvtKeyDown, &down, sizeof down);
        const EvtCharRecord r{c, 0, 0, 0};
        Send(kEvtChar, &r, sizeof r);
        const EvtKeyRecord up{kKeyA + uint32_t(c % 26), 0x4000, 0};
        Send(kEvtKeyUp, &up, sizeof up);
    }
    char16_t text[32];
    CtlEditGetText(edit, text, 32);
    EXPECT_EQ(std::u16string(text), u"abc");
}

TEST_F(StoreControlsTest, APanelDrawsBehindItsFrameGrownByItsBorderAndInsetsBy5) {
    const HFrame panel = Create(parent, kB);
    Place(panel, 100, 100, 200, 150);
    FrPushProc(panel, StorePanelProc, 0);
    FrLayoutRun();
    const FrInsets insets = FrGetInsets(panel);
    EXPECT_EQ(std::vector<float>({insets.left, insets.bottom, insets.right, insets.top}),
              std::vector<float>({5, 5, 5, 5}));
    const std::vector<HGrModel> models = Layer(panel, 0);
    ASSERT_EQ(models.size(), 1u);
    // The frame, {-5, -5, 195, 145} in the client coordinates its insets
    // make, grown by 13 left, 26 below, 11 right and 16 above.
    EXPECT_EQ(Bounds(models[0]), (std::vector<float>{-18, -31, 206, 161}));
}

TEST_F(StoreControlsTest, AnEnabledButtonPressesOnceAndADisabledOneIgnoresTheMouseAndDrawsTinted) {
    const HFrame enabled = Button(kStoreButtonWide, 1);
    const HFrame disabled = Button(kStoreButtonWide | kFrStyleDisabled, 2);
    // Moved clear of the enabled button, which covers x from 100 to 220, so that each click can
    // reach just one of them.
    Place(disabled, 300, 100, 120, 40);
    ClickOn(enabled);
    // Comparing with a list of one entry also proves that a click is not reported twice. Taking
    // the list empties it, which the check after the next click depends on.
    EXPECT_EQ(Take(), (std::vector<CtlHeard>{{6, 0, enabled}}));
    ClickOn(disabled);
    EXPECT_TRUE(Take().empty()) << "a disabled button cannot be pressed";
    EXPECT_EQ(LabelColour(disabled), 0xff808080u);

    std::vector<HGrModel> models = Layer(disabled, 1);
    ASSERT_EQ(models.size(), 1u);
    EXPECT_EQ(GrModelFromHandle(models[0])->parts[0].color, 0x8f8f8f8fu) << "cell 0, tinted";
    models = Layer(enabled, 1);
    ASSERT_EQ(models.size(), 1u);
    // Shows that the tint belongs to the disabled state and is not simply how this style draws.
    EXPECT_NE(GrModelFromHandle(models[0])->parts[0].color, 0x8f8f8f8fu);

    // The mouse over it lights the label; message 70 presses it as a click does.
    FrLayoutRun();
    const float *r = FrLookup(enabled)->rect.frame;
    MoveTo((r[0] + r[2]) / 2, (r[1] + r[3]) / 2);
    Frame(16);
    EXPECT_EQ(LabelColour(enabled), 0xffffffffu);
    // A point away from both buttons. A frame runs after each move before the colour is read, so
    // that the label can follow the pointer.
    MoveTo(790, 590);
    Frame(16);
    EXPECT_EQ(LabelColour(enabled), 0xffdcdcdcu);
    FrSendMsg(enabled, kStoreButtonPress, UiWord<kStoreButtonPress>(), nullptr);
    EXPECT_EQ(Take(), (std::vector<CtlHeard>{{6, 0, enabled}}));
}

TEST_F(StoreControlsTest, TheGlowPulsesBetweenItsMarksWhileOn) {
    const HFrame b = Button(kStoreButtonSmall);
    // -1 means the glow is off. It lies outside the range of a running glow, so off cannot be
    // confused with a glow at its lowest.
    EXPECT_EQ(StoreImageButtonGlow(b), -1.0f);
    FrSendMsg(b, kStoreButtonGlow, UiWord<kStoreButtonGlow>(1), nullptr);
    float low = 1, high = 0;
    uint32_t rises = 0, falls = 0;
    // Tells which mark is awaited next. Samples that stay beyond a mark count once: 0.85, 0.91,
    // 0.92, 0.5, 0.09 make one rise and one fall.
    bool up = true;
    // Left out of the measurement, since the climb from 0 would pull the minimum under the lower
    // mark.
    Seconds(1.0f);  // the first rise from 0
    for (float t = 0; t < 10.0f; t += 1.0f / 60) {
        Frame(16);
        const float g = StoreImageButtonGlow(b);
        low = std::min(low, g);
        high = std::max(high, g);
        if (up && g > 0.9f)
            up = false, ++rises;
        else if (!up && g < 0.1f)
            up = true, ++falls;
    }
    // One step of 1/60 s carries it at most a little past a mark.
    EXPECT_GE(low, 0.08f);
    // The marks are 0.1 and 0.9, and both limits leave 0.02 for the step that crosses them.
    EXPECT_LE(high, 0.92f);
    EXPECT_GE(rises, 4u);
    EXPECT_GE(falls, 4u);
    FrSendMsg(b, kStoreButtonGlow, UiWord<kStoreButtonGlow>(0), nullptr);
    EXPECT_EQ(StoreImageButtonGlow(b), -1.0f);
}

TEST_F(StoreControlsTest, ATabClickPressesItReleasesTheOtherAndOpensItsTab) {
    const HFrame tabs = Create(parent, StoreCategoryTabsProc, 0);
    Place(tabs, 0, 300, 450, 64);
    FrLayoutRun();
    const HFrame first = FrGetChild(tabs, 0), second = FrGetChild(tabs, 1);
    ASSERT_TRUE(first && second);
    const float *a = FrLookup(first)->rect.frame;
    const float *b = FrLookup(second)->rect.frame;
    // The gap runs from the first button's right edge to the second one's left edge.
    EXPECT_FLOAT_EQ(b[0] - a[2], 50.0f) << "a row 50 apart";
    ClickOn(first);
    // The numbers are crossed: button 0 opens tab 1 and button 1 opens tab 0.
    EXPECT_EQ(posts.Take(), (StoreRows{{STORE_MSG_SHOW_TAB, {1}}}));
    ClickOn(second);
    EXPECT_EQ(posts.Take(), (StoreRows{{STORE_MSG_SHOW_TAB, {0}}}));
}

TEST_F(StoreControlsTest, TheFlyingPictureLandsOnItsEndRectangleAndFades) {
    // The frame gets the address of this record, which stays alive for all the frames the test
    // runs.
    const StoreFlyRecord fly{366331, 100, 100, 64, 48, 600, 500, 0, 32};
    const HFrame f = Create(parent, StoreFlyPictureProc, 0, reinterpret_cast<uintptr_t>(&fly));
    FrLayoutRun();
    Seconds(1.0f);
    FrLayoutRun();
    FrPoint at{};
    FrSize size{};
    FrGetRects(f, &at, &size, nullptr, nullptr);
    // It lands once 98 % of the way is done, a little short on its loop.
    EXPECT_NEAR(at.x, 600.0f, 15.0f);
    EXPECT_NEAR(at.y, 500.0f, 15.0f);
    EXPECT_NEAR(size.w, 32.0f, 1.0f);
    EXPECT_NEAR(size.h, 32.0f, 1.0f);
    EXPECT_LT(FrGetAlpha(f), 1.0f) << "fading once it has landed";
    // The first second ends within the fade, where the alpha is merely below 1. This half second
    // completes it, and the alpha must then be exactly 0.
    Seconds(0.5f);
    EXPECT_EQ(FrGetAlpha(f), 0.0f);
    FrGetRects(f, &at, &size, nullptr, nullptr);
    EXPECT_NEAR(at.x, 600.0f, 15.0f) << "it stays where it landed";
}

TEST_F(StoreControlsTest, AButtonsCellFollowsTheMouseAndItsPressedStateAndRunsASquarePastItsEnd) {
    const HFrame tab = Button(kStoreButtonTab, 1);
    const HFrame small = Button(kStoreButtonSmall, 2);
    Place(small, 300, 100, 120, 40);
    FrLayoutRun();
    EXPECT_EQ(CellOf(tab), 0u);
    const std::vector<HGrModel> models = Layer(tab, 1);
    ASSERT_EQ(models.size(), 1u);
    const Picture p = PictureOf(models[0]);
    // (120 + 40) / 40 = 4, where a picture as wide as the button would give 3. A ratio holds
    // whatever units the model is drawn in.
    EXPECT_NEAR(p.width / p.height, (120.0f + 40.0f) / 40.0f, 0.01f) << "a square of its height past its end";

    for (const HFrame b : {tab, small})
        FrSendMsg(b, kStoreButtonPressed, UiWord<kStoreButtonPressed>(1), nullptr);
    EXPECT_EQ(CellOf(tab), 2u) << "pressed, with a style that shows it";
    EXPECT_EQ(CellOf(small), 0u) << "pressed, with a style that does not";

    const float *r = FrLookup(tab)->rect.frame;
    MoveTo((r[0] + r[2]) / 2, (r[1] + r[3]) / 2);
    Frame(16);
    EXPECT_EQ(CellOf(tab), 1u) << "the mouse over it comes first";
    MoveTo(790, 590);
    Frame(16);
    // The pressed state outlasts the mouse leaving, so it has to be cleared by message before the
    // tab returns to cell 0.
    FrSendMsg(tab, kStoreButtonPressed, UiWord<kStoreButtonPressed>(0), nullptr);
    EXPECT_EQ(CellOf(tab), 0u);
}

TEST_F(StoreControlsTest, TheTabsPressTheClickedButtonAndReleaseTheOther) {
    const HFrame tabs = Create(parent, StoreCategoryTabsProc, 0);
    Place(tabs, 0, 300, 450, 64);
    FrLayoutRun();
    const HFrame buttons[2] = {FrGetChild(tabs, 0), FrGetChild(tabs, 1)};
    // Going back to button 0 checks that a released button can be pressed again, and that
    // releasing works in both directions.
    for (uint32_t i : {0u, 1u, 0u}) {
        ClickOn(buttons[i]);
        MoveTo(790, 590);  // the mouse off both, so the cells show the pressed states
        Frame(16);
        EXPECT_EQ(CellOf(buttons[i]), 2u) << "button " << i << " clicked";
        EXPECT_EQ(CellOf(buttons[1 - i]), 0u) << "button " << i << " clicked";
        EXPECT_EQ(posts.Take(), (StoreRows{{STORE_MSG_SHOW_TAB, {1 - i}}}));
    }
}

TEST_F(StoreControlsTest, TheHoverLookDrawsOnlyWithTheMouseOverItsFrameGrownBy4) {
    // On a panel, whose insets of 5 put the client rectangle inside the frame.
    const HFrame row = Create(parent, kB);
    Place(row, 100, 100, 200, 50);
    FrPushProc(row, StorePanelProc, 0);
    // The panel beneath supplies the insets that move the client origin, so the expected rectangle
    // below depends on both procedures.
    FrPushProc(row, StoreHoverProc, 0);
    FrLayoutRun();
    Frame(16);
    EXPECT_TRUE(Layer(row, 5).empty());
    MoveTo(200, 125);
    Frame(16);
    const std::vector<HGrModel> models = Layer(row, 5);
    ASSERT_EQ(models.size(), 1u);
    // The 200 x 50 frame is {-5, -5, 195, 45} in client coordinates, and 4 more on each side gives
    // these numbers.
    EXPECT_EQ(Bounds(models[0]), (std::vector<float>{-9, -9, 199, 49}));
    MoveTo(790, 590);
    Frame(16);
    EXPECT_TRUE(Layer(row, 5).empty()) << "gone with the mouse";
}

TEST_F(StoreControlsTest, TheBadgeMeasures128AndInsetsItsTextBy5) {
    // The creation value picks the text: 0 shows 88096 and 1 shows 80522.
    for (const uintptr_t value : {uintptr_t(0), uintptr_t(1)}) {
        const HFrame badge = Create(parent, StoreBadgeProc, 0, value);
        Place(badge, 10, 10, 200, 150);
        FrLayoutRun();
        // The badge is placed at 200 x 150 and offered 1000 x 1000, yet it must ask for 128 x 128,
        // so neither size may influence the answer.
        const FrSize size = Measure(badge, 1000, 1000);
        EXPECT_EQ(std::vector<float>({size.w, size.h}), std::vector<float>({128, 128}));
        const float *outer = FrLookup(badge)->rect.frame;
        const float *inner = FrLookup(FrGetChild(badge, 0))->rect.frame;
        EXPECT_EQ(
            std::vector<float>({inner[0] - outer[0], inner[1] - outer[1], outer[2] - inner[2], outer[3] - inner[3]}),
            std::vector<float>({5, 5, 5, 5}));
        CArray<char16_t> text{16};
        CtlTextGetRawText(FrGetChild(badge, 0), &text);
        EXPECT_EQ(std::u16string(text.data), std::u16string(TextEncodeId(value ? 80522 : 88096))) << value;
        FrDestroy(badge);
    }
}

TEST_F(StoreControlsTest, TotalsShowTheExtraAmountsAbove0Only) {
    const HFrame totals = Create(parent, StoreOrderTotalsProc, 0);
    Place(totals, 0, 0, 400, 300);
    FrLayoutRun();
    struct Case {
        const char *what;
        float extra1, extra2, extra3;
        // Children 2, 4, 7 and 9 show in each case. Children 0 and 5 follow the second extra,
        // while 1, 3, 6 and 8 show when the first and third are both above 0. The -1 in the last
        // case checks that a negative amount hides its children as 0 does.
        bool shown[10];  // children 0..9
    };
    const Case cases[] = {
        {"no extras: subtotal and total", 0, 0, 0, {0, 0, 1, 0, 1, 0, 0, 1, 0, 1}},
        {"every extra", 1, 2, 3, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {"the second extra only", 0, 0.5f, 0, {1, 0, 1, 0, 1, 1, 0, 1, 0, 1}},
        {"the first and third", 2, -1, 0.25f, {0, 1, 1, 1, 1, 0, 1, 1, 1, 1}},
    };
    // The same frame serves all cases, so a result must also hide what the one before it showed,
    // as when the second extra alone follows all three.
    for (const Case &c : cases) {
        StoreCartPriceResult r{};
        r.currency = 1;
        r.subtotal = 10;
        r.extra1 = c.extra1;
        r.extra2 = c.extra2;
        r.extra3 = c.extra3;
        // Stays 12 whatever the extras add up to, since the loop checks visibility and not the
        // sum.
        r.total = 12;
        FrSendMsg(totals, kStoreTotalsShow, UiWord<kStoreTotalsShow>(&r), nullptr);
        for (uint32_t i = 0; i < 10; ++i)
            EXPECT_EQ(FrIsVisible(FrGetChild(totals, int32_t(i))) != 0, c.shown[i]) << c.what << ", child " << i;
    }
    // The subtotal's text is the amount in the result's currency.
    CArray<char16_t> text{64};
    CtlTextMlGetRawText(FrGetChild(totals, 2), &text);
    // The amounts are indexed by currency: 10 sits at index 1 to go with currency 1.
    const StoreAmountRecord subtotal{{0, 10, 0, 0}, 1, 0};
    EXPECT_EQ(std::u16string(text.data), std::u16string(StoreFormatAmountRecord(subtotal)));
}

TEST_F(StoreControlsTest, AnAmountTextStartsWithItsRecordAndTakesNewOnes) {
    const StoreAmountRecord first{{0, 0, 12.5f, 0}, 2, 0};
    const HFrame a = Create(parent, StoreAmountTextProc, 0, reinterpret_cast<uintptr_t>(&first));
    CArray<char16_t> text{64};
    CtlTextMlGetRawText(a, &text);
    EXPECT_EQ(std::u16string(text.data), std::u16string(StoreFormatAmountRecord(first)));
    // Amount and currency both change, so a text that kept either one would differ. It is read
    // straight after the message with no frame between, so the message itself must update it.
    const StoreAmountRecord next{{0, 0, 0, 3}, 3, 0};
    FrSendMsg(a, kStoreAmountSet, UiWord<kStoreAmountSet>(&next), nullptr);
    CtlTextMlGetRawText(a, &text);
    EXPECT_EQ(std::u16string(text.data), std::u16string(StoreFormatAmountRecord(next)));
}

}  // namespace
