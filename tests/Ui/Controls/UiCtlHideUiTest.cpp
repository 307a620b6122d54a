// The small product controls driven as a user drives them on a headless
// screen: the hide-UI button on the loop's clock with real key input, the
// hover fade under the mouse, the web link's table, the expand button and
// the hint panel's looks.
#include <set>
#include <string>
#include <vector>

#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlInt.h"
#include "Ui/Controls/UiSkinFixture.h"
#include "Ui/Controls/UiTextRead.h"

namespace {

// The fixture's text comes back as its ids in digits, so the tests compare labels with strings
// such as 50513.
std::string Read(const char16_t *s) {
    return UiTextRead(s);
}

// The labels a button was given (message 76), in order.
std::vector<std::string> *g_labels = nullptr;
uintptr_t LabelSpy(const FrameMsg *msg, uintptr_t value, void *out) {
    // Every message goes on to FrDefProc after the copy, so the button still receives its label. A
    // null pointer on either side records nothing.
    if (msg->id == 76 && g_labels && value)
        g_labels->push_back(Read(reinterpret_cast<const char16_t *>(value)));
    return FrDefProc(msg, value, out);
}

// The world's view: a self-drawing child of the root covering the screen
// with one fixture colour, beneath the interface.
uintptr_t WorldProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgDraw) {
        const FrDrawParams *p = UiArg<kFrMsgDraw>(value);
        // Drawn only in the pass for layer 0. The quad spans the whole frame, which lets a picture
        // without interface come out as a single colour.
        if (p->layers & 1) {
            const FrQuadRect q{0, 0, p->width, p->height};
            const FrTexSize size{128, 128};
            const FrPixelPos from{0, 0};
            FrAddTexture(msg->frame, &q, FileIdName(134712).name, &size, &from, &size, 7, 0, 0, nullptr);
        }
    }
    return FrDefProc(msg, value, out);
}

// The hide-UI button registers its input handlers in the test's loop.
constexpr UiCtlEvtOps kLoopEvents = {
    [](uint32_t type, EvtHandlerProc handler, int32_t priority) {
        // The running loop is looked up at each call, so this constant table serves every test
        // even though each has its own loop.
        UiEventLoop::Running()->Register(type, handler, priority);
    },
    [](uint32_t type, EvtHandlerProc handler) { UiEventLoop::Running()->Unregister(type, handler); },
};

// The opener handed over in SetUp captures nothing, so the pages it is asked for collect here.
// TearDown clears them for the next test.
std::vector<uint32_t> g_opened;

class UiSmallControls : public UiSkinTextFixture {
protected:
    void SetUp() override {
        UiSkinTextFixture::SetUp();
        if (HasFatalFailure())
            return;
        // Both replacements are in place before any control is created, so no test registers input
        // handlers elsewhere or opens a real page.
        UiCtlSetEvtOpsForTest(&kLoopEvents);
        UiCtlSetUrlOpenerForTest([](uint32_t page) { g_opened.push_back(page); });
        g_labels = &labels;
        parent = MakeParent();
    }
    void TearDown() override {
        // The controls are destroyed first, while the loop's operations are still set, so a
        // hide-UI button that is still listening can unregister from the loop it registered with.
        FrDestroy(parent);
        Frame();
        g_labels = nullptr;
        g_opened.clear();
        UiCtlSetUrlOpenerForTest(nullptr);
        UiCtlSetEvtOpsForTest(nullptr);
        UiSkinTextFixture::TearDown();
    }
    HFrame HideUi(uint32_t id = 2) {
        const HFrame f = FrCreate(parent, 0, id, UiCtlHideUiProc, 0, nullptr);
        // The spy is added after creation, so labels sent while the button is being created are
        // not recorded.
        FrPushProc(f, LabelSpy, 0);
        return Place(f, {100, 100}, {200, 40});
    }
    // Frames of a quarter second until the interface hides; the seconds
    // they took.
    float UntilHidden() {
        float seconds = 0;
        // At most 80 frames of 250 ms, so an interface that never hides yields 20 seconds and
        // fails the caller's upper bound or shown check without hanging. One that is already
        // hidden yields 0.
        for (int i = 0; i < 80 && FrIsInterfaceShown(); ++i) {
            Frame(250);
            seconds += 0.25f;
        }
        return seconds;
    }
    // The labels shown, each change once.
    std::vector<std::string> Shown() const {
        std::vector<std::string> out;
        // Only neighbouring repeats are merged: a label that returns after another one is listed
        // again.
        for (const std::string &l : labels)
            if (out.empty() || out.back() != l)
                out.push_back(l);
        return out;
    }
    // How many colours the last picture holds.
    size_t Colours() const { return std::set<uint32_t>(pixels.begin(), pixels.end()).size(); }
    // Sent through the window so that it takes the same path as real input. The frame it runs
    // already advances the clock by a quarter second, which the timing checks have to count.
    void Key() {
        PlatPostToTopLevel(kWmKeyDown, 'A', PlatLParam(1 | (0x1Eu << 16)));
        PlatPostToTopLevel(kWmKeyUp, 'A', PlatLParam(1 | (0x1Eu << 16) | (3u << 30)));
        Frame(250);
    }

    std::vector<std::string> labels;
    HFrame parent = 0;
};

// The label while counting: for 00,10 it is text 50513, a space, and text 1130 with the time as
// its argument.
std::string Counting(const char *mmss) {
    return std::string("50513 ' ' 1130(") + mmss + ")";
}

TEST_F(UiSmallControls, CheckedAndUntouchedTheInterfaceHidesAfterElevenSecondsCountingDown) {
    // A child of the root and not of parent, because it must stay visible when the interface is
    // hidden. For the same reason the test destroys it itself.
    const HFrame world = FrCreate(0, kFrStyleClipClient, 9, WorldProc, 0, nullptr);
    // The negative order puts it beneath the fixture's parent frame, so the button is drawn over
    // it.
    FrSetOrder(world, -1);
    FrSize screen{};
    FrGetScreenSize(&screen.w, &screen.h);
    Place(world, {0, 0}, screen);
    const HFrame b = HideUi();
    EXPECT_TRUE(FrTestStyle(b, kCtlBtnCheck)) << "a check button";
    labels.clear();
    CtlMsg71Set(b, 1);
    EXPECT_EQ(CtlMsg72Get(b), 1u);
    EXPECT_GT(Colours(), 1u) << "the button shows";
    const float took = UntilHidden();
    // One second of arming and ten of counting make 11. The bounds leave room for the
    // quarter-second steps.
    EXPECT_GE(took, 10.75f);
    EXPECT_LE(took, 11.5f);
    EXPECT_EQ(FrIsInterfaceShown(), 0u);
    EXPECT_EQ(FrCursorShowCount(), -1) << "one level of each switch";
    // The loop stopped on the frame that hid the interface; one more gives a picture drawn
    // entirely in the hidden state.
    Frame(250);
    EXPECT_EQ(Colours(), 1u) << "the world alone: nothing of the interface is drawn";
    std::vector<std::string> want;
    for (const char *t : {"00,10", "00,09", "00,08", "00,07", "00,06", "00,05", "00,04", "00,03", "00,02", "00,01"})
        want.push_back(Counting(t));
    // The count ends at 00,01. After that the plain label returns, and 00,00 is never shown.
    want.push_back("50513");
    EXPECT_EQ(Shown(), want);
    // Two more seconds while hidden: a button that hid again on each tick would push the cursor
    // count below -1.
    for (int i = 0; i < 8; ++i)
        Frame(250);
    EXPECT_EQ(FrCursorShowCount(), -1) << "hidden once, however long it stays";

    // A key brings it all back and the wait starts over.
    Key();
    EXPECT_EQ(FrIsInterfaceShown(), 1u);
    EXPECT_EQ(FrCursorShowCount(), 0);
    labels.clear();
    // The key's own frame has already used 0.25 of the 11 seconds, which leaves 10.75 as the lower
    // bound.
    EXPECT_GE(UntilHidden(), 10.75f) << "the full wait again";
    ASSERT_FALSE(labels.empty());
    EXPECT_EQ(Shown().front(), Counting("00,10"));

    // Destroyed while hidden, it gives the interface back.
    FrDestroy(b);
    // Without this the interface would stay hidden with no button left to bring it back.
    EXPECT_EQ(FrIsInterfaceShown(), 1u);
    EXPECT_EQ(FrCursorShowCount(), 0);
    FrDestroy(world);
}

TEST_F(UiSmallControls, AKeyDuringTheCountdownRestoresTheLabelAndRearms) {
    const HFrame b = HideUi();
    CtlMsg71Set(b, 1);
    // 16 frames are 4 seconds: one to arm and about three of countdown.
    for (int i = 0; i < 16; ++i)  // 1 s arming, then into the countdown
        Frame(250);
    ASSERT_FALSE(labels.empty());
    EXPECT_NE(labels.back(), "50513") << "counting";
    labels.clear();
    Key();
    // The whole vector is compared, not the merged one: the key restores the label with exactly
    // one message.
    EXPECT_EQ(labels, std::vector<std::string>{"50513"}) << "the label alone again";
    labels.clear();
    int frames = 1;  // the key's own frame
    // Ends with frames holding the number run since the key, its own included. Four frames are the
    // one second of arming, and 5 allows for one step more; the limit of 12 stops a wait that
    // never counts.
    for (; labels.empty() && frames < 12; ++frames)
        Frame(250);
    EXPECT_GE(frames, 4) << "armed: nothing counts before a second passed";
    EXPECT_LE(frames, 5);
    EXPECT_EQ(Shown(), std::vector<std::string>{Counting("00,10")}) << "counting from the top after the second";

    // Unchecked it is idle: input is no longer heard and nothing counts.
    CtlMsg71Set(b, 0);
    labels.clear();
    // 15 seconds, well past the 11 a checked button needs to hide the interface.
    for (int i = 0; i < 60; ++i)
        Frame(250);
    EXPECT_EQ(FrIsInterfaceShown(), 1u);
    EXPECT_EQ(Shown(), std::vector<std::string>{}) << "the label stays";
}

TEST_F(UiSmallControls, ASecondHideUiButtonDestroysTheFirstOnesFrame) {
    const HFrame first = HideUi(2);
    CtlMsg71Set(first, 1);
    // The first button is checked and waiting at this point. The ids differ, so its removal is not
    // a matter of two children sharing one id.
    const HFrame second = HideUi(3);
    EXPECT_FALSE(FrIsValid(first));
    EXPECT_TRUE(FrIsValid(second));
    CtlMsg71Set(second, 1);
    EXPECT_GE(UntilHidden(), 10.75f) << "the second one works alone";
    Key();
    EXPECT_EQ(FrIsInterfaceShown(), 1u);
}

TEST_F(UiSmallControls, TheHoverFadeBrightensWhileTheMouseIsOverThePanel) {
    const HFrame panel = FrCreate(parent, 0, 2, CtlDefGroupProc, 0, nullptr);
    // The fade is pushed on top of an ordinary group, and already the first reading below shows
    // its resting alpha of 0.7.
    FrPushProc(panel, UiCtlHoverFadeProc, 0);
    Place(panel, {100, 100}, {300, 200});
    const HFrame child = Place(FrCreate(panel, 0, 1, CtlBtnProc, 0, nullptr), {20, 20}, {100, 40});
    EXPECT_FLOAT_EQ(FrGetAlpha(panel), 0.7f);
    MoveTo(150, 150);  // over the child
    // The frame under the mouse is the child, which covers 120 to 220 across and 120 to 160 up.
    // The panel must brighten although it is only an ancestor of that frame.
    ASSERT_TRUE(FrIsAncestor(panel, FrGetMouseOverFrame()));
    EXPECT_TRUE(FramesUntil([&] { return FrGetAlpha(panel) == 1.0f; }));
    MoveTo(250, 250);  // the panel itself
    // Twenty frames give a fade time to show, should the step from the child to the bare panel
    // count as leaving.
    for (int i = 0; i < 20; ++i)
        Frame();
    EXPECT_EQ(FrGetAlpha(panel), 1.0f) << "still inside";
    MoveTo(800, 600);
    // The exact comparison holds because the fade ends on its target value and does not merely
    // approach it.
    EXPECT_TRUE(FramesUntil([&] { return FrGetAlpha(panel) == 0.7f; }));
    (void)child;
}

// The web link's table: the page a click opens and the text it shows.
std::vector<std::string> *g_linkTexts = nullptr;
uintptr_t LinkSpy(const FrameMsg *msg, uintptr_t value, void *out) {
    // Message 79 carries the link's text, so each change of link leaves one entry here.
    if (msg->id == 79 && g_linkTexts && value)
        g_linkTexts->push_back(Read(reinterpret_cast<const char16_t *>(value)));
    return FrDefProc(msg, value, out);
}

TEST_F(UiSmallControls, AWebLinkOpensItsPageAndShowsItsText) {
    struct Case {
        uint32_t index, page, text;
    };
    const HFrame link = FrCreate(parent, 0, 2, UiCtlUrlProc, 25, nullptr);
    std::vector<std::string> texts;
    g_linkTexts = &texts;
    FrPushProc(link, LinkSpy, 0);
    Place(link, {100, 100}, {200, 20});
    // The mouse stays at this point for the rest of the test; the presses in the loop below do not
    // move it again.
    MoveTo(150, 110);
    Press(150, 110);
    Release(150, 110);
    EXPECT_EQ(g_opened, std::vector<uint32_t>{51}) << "link 25 opens page 51";
    // Each case is link index, page, text. Indices 0 and 25 are the two ends of the table.
    for (const Case c : {Case{0, 26, 40153}, Case{7, 33, 89069}, Case{11, 4, 12}, Case{13, 17, 59044},
                         Case{24, 50, 87524}, Case{25, 51, 87523}}) {
        texts.clear();
        g_opened.clear();
        // The frame is reused, so the click after this shows that a changed link replaces the page
        // as well as the text.
        UiCtlUrlSetLink(link, c.index);
        EXPECT_EQ(texts, std::vector<std::string>{std::to_string(c.text)}) << c.index;
        Press(150, 110);
        Release(150, 110);
        EXPECT_EQ(g_opened, std::vector<uint32_t>{c.page}) << c.index;
    }
    // The proc's index check (81, the creation index and the click).
    EXPECT_ASSERTS(UiCtlUrlPage(26));
    // Index 25 is the last link, so 26 is the first one the check must refuse.
    EXPECT_ASSERTS(UiCtlUrlText(26));
    // The vector is local while the link lives until TearDown, so the spy is switched off before
    // the vector goes.
    g_linkTexts = nullptr;
}

// A 32 x 32 image of 16 x 16 cells: the cell a model shows.
uint32_t QuarterCell(const UiSkinModel &m) {
    // Row times two plus column. Texture coordinates of 0.5 and 0.5 give 1 * 2 + 1 = 3. The added
    // 0.01 keeps a value just under a whole number from being cut to the cell before.
    return uint32_t(m.t * 2 + 0.01f) * 2 + uint32_t(m.s * 2 + 0.01f);
}

TEST_F(UiSmallControls, TheExpandButtonTogglesItselfAndShowsItsCell) {
    // The checked state counts 2 and the mouse 1, so the four states map to cells 0 to 3.
    EXPECT_EQ(UiCtlBtnExpandCell(0, 0), 0u);
    EXPECT_EQ(UiCtlBtnExpandCell(0, 1), 1u);
    EXPECT_EQ(UiCtlBtnExpandCell(1, 0), 2u);
    EXPECT_EQ(UiCtlBtnExpandCell(1, 1), 3u);
    const HFrame b = Place(FrCreate(parent, 0, 2, UiCtlBtnExpandProc, 0, nullptr), {100, 100}, {16, 16});
    EXPECT_TRUE(FrTestStyle(b, kCtlBtnCheck | kCtlBtnClickOnPress));
    const FrInsets in = FrGetInsets(b);
    EXPECT_EQ(std::vector<float>({in.left, in.bottom, in.right, in.top}), std::vector<float>({0, 0, 0, 0}));
    auto cell = [&] {
        // Answers -1 unless there is exactly one model with the button's own image, so a missing
        // or different picture cannot pass for a cell.
        const std::vector<UiSkinModel> m = Models(b, 0);
        return m.size() == 1 && m[0].texture == 193142 ? int32_t(QuarterCell(m[0])) : -1;
    };
    EXPECT_EQ(cell(), 0);
    MoveTo(108, 108);
    EXPECT_EQ(cell(), 1);
    Press(108, 108);
    Release(108, 108);
    // No owner in this test sets the state; the click alone changed it.
    EXPECT_EQ(CtlMsg72Get(b), 1u) << "it checks itself";
    EXPECT_EQ(cell(), 3) << "checked and under the mouse";
    MoveTo(500, 500);
    EXPECT_EQ(cell(), 2);
}

TEST_F(UiSmallControls, TheHintPanelsLooksInsetsAndCloseBox) {
    struct Case {
        uint32_t flags, background, closeBox;
        float top;
    };
    // With both look flags set, look A decides the background. The close flag raises the top inset
    // from 12 to 26 to make room for the box, and look B also changes the box's image.
    for (const Case c : {Case{0, 151817, 0, 12}, Case{kUiHintLookA, 151819, 0, 12}, Case{kUiHintLookB, 344369, 0, 12},
                         Case{kUiHintLookA | kUiHintLookB, 151819, 0, 12}, Case{kUiHintClose, 151817, 151818, 26},
                         Case{kUiHintClose | kUiHintLookB, 344369, 151820, 26}}) {
        const HFrame h = FrCreate(parent, 0, 2, CtlDefGroupProc, 0, nullptr);
        FrPushProc(h, UiCtlHintProc, c.flags);
        Place(h, {100, 100}, {200, 100});
        const FrInsets in = FrGetInsets(h);
        EXPECT_EQ(std::vector<float>({in.left, in.bottom, in.right, in.top}), std::vector<float>({10, 12, 10, c.top}))
            << c.flags;
        const std::vector<UiSkinModel> back = Models(h, 1);
        ASSERT_FALSE(back.empty()) << c.flags;
        EXPECT_EQ(back[0].texture, c.background) << c.flags;
        const std::vector<UiSkinModel> close = Models(h, 2);
        if (!c.closeBox) {
            EXPECT_TRUE(close.empty()) << c.flags;
        } else {
            ASSERT_EQ(close.size(), 1u) << c.flags;
            EXPECT_EQ(close[0].texture, c.closeBox);
            // {r - 18, t - 26, r - 2, t - 10} of the outer rectangle, whose
            // upper-right corner is (190, 88) in client units.
            const std::vector<float> want{190 - 18, 88 - 26, 190 - 2, 88 - 10};
            for (size_t i = 0; i < 4; ++i)
                EXPECT_NEAR(close[0].rect[i], want[i], 0.01f) << "edge " << i;
            // Two 16-unit cells side by side in 32.
            EXPECT_EQ(uint32_t(close[0].s * 2), 0u) << "cell 0 at rest";
            // Under the mouse the close box lights (cell 1).
            MoveTo(100 + 200 - 10, 100 + 100 - 18);
            // The mouse is at (290, 182) on the screen, which is (180, 70) in the panel's client
            // units and so the middle of the box.
            const std::vector<UiSkinModel> lit = Models(h, 2);
            ASSERT_EQ(lit.size(), 1u);
            EXPECT_EQ(uint32_t(lit[0].s * 2), 1u) << "hovered: cell 1";
            // The next panel is created at the same place, and its box must be found at rest, so
            // the mouse leaves first.
            MoveTo(900, 650);
        }
        FrDestroy(h);
        Frame();
    }
}

}  // namespace
