// The push button through scripted messages: clicks on release and on
// press, check and radio groups, label hotkeys through real key events,
// flashing, and the minimum widths.
#include <algorithm>
#include <string>
#include <vector>

#include "Base/rtl/Prop.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDescribe.h"
#include "Engine/Frame/FrFixture.h"
#include "Engine/Frame/FrModelProbe.h"
#include "Text/TextApi.h"
#include "CtlTestProcs.h"

namespace {


// One notification as procedure 1 received it. The defaulted comparison lets a test match a whole
// vector, so sender, code, order and count are checked together.
struct BtnHeard {
    HFrame sender;
    uint32_t code;
    bool operator==(const BtnHeard &) const = default;
};

// Fixture for buttons under one scripted parent. The hook fills heard from the parent's side and
// the label vectors from a procedure above the button, so a test that reads the labels has to push
// kAbove onto its button first.
class CtlBtnTest : public FrFixture {
protected:
    void SetUp() override {
        FrFixture::SetUp();
        script.on = [this](int proc, const FrameMsg *msg, uintptr_t value, void *) -> std::optional<uintptr_t> {
            // The value is a notify record for this message alone, so the id is tested before the
            // cast. The lower bound drops the codes below the click.
            if (proc == 1 && msg->id == kFrMsgNotifyChild &&
                reinterpret_cast<const FrNotifyRecord *>(value)->code >= kCtlNotifyClicked) {
                const auto *n = reinterpret_cast<const FrNotifyRecord *>(value);
                heard.push_back({n->sender, n->code});
            }
            if (proc == 2 && msg->id == 79) {  // the label request, kept from the text layout
                labelControl.push_back(reinterpret_cast<const FrTextParams *>(value)->control);
                labelText.push_back(reinterpret_cast<const FrTextParams *>(value)->text);
                return 0;
            }
            return std::nullopt;
        };
        parent = Create(0, kParent);
    }
    HFrame Button(uint32_t style, const char16_t *plain = nullptr) {
        const HFrame b = Create(parent, CtlBtnProc, style);
        if (plain)
            CtlBtnSetPlainText(b, plain);
        return b;
    }
    // Goes straight to the frame's own message part, past the event queue and the focus. The
    // lookup is dereferenced at once, so the frame must exist.
    uintptr_t Deliver(HFrame frame, uint32_t id, const void *value, void *out = nullptr) {
        return FrSendInternal(&FrLookup(frame)->msg, id, reinterpret_cast<uintptr_t>(value), out);
    }
    // The position stays at (1, 1) even when the pointer is meant to be off the button; the over
    // field alone tells the two apart, and captured says whether the button still holds the mouse.
    void Mouse(HFrame b, uint32_t id, uint32_t over, uint32_t captured = 0) {
        const FrMouseMsg m{0, 0, 1.0f, 1.0f, over, captured, 0};
        Deliver(b, id, &m);
    }
    void Press(HFrame b) { Mouse(b, kFrMsgMouseDown, 1, 1); }
    void Release(HFrame b, uint32_t over) { Mouse(b, kFrMsgMouseUp, over); }
    // Reading empties the list, so a check covers what came since the last Take. Entries left
    // unread would turn up in the next comparison.
    std::vector<BtnHeard> Take() { return std::exchange(heard, {}); }
    // Unlike Deliver this sends real key events, so hotkeys and the focus frame take part in the
    // routing. The release follows the press with the same modifiers.
    void Key(uint32_t key, uint32_t modifiers) {
        const EvtKeyRecord r{key, 0, modifiers};
        Send(kEvtKeyDown, &r, sizeof r);
        const EvtKeyRecord u{key, 0x4000, modifiers};
        Send(kEvtKeyUp, &u, sizeof u);
    }

    HFrame parent = 0;
    std::vector<BtnHeard> heard;
    // Filled in step with labelText, one entry for each message 79. Tests clear the vector before
    // a draw to see that draw alone.
    std::vector<uint32_t> labelControl;
    std::vector<std::u16string> labelText;
};

TEST_F(CtlBtnTest, PressThenMoveOffThenReleaseDoesNotClickAndLeavesTheButtonNotPushed) {
    const HFrame b = Button(0);
    Press(b);
    EXPECT_EQ(CtlMsg73Get(b), 1u);
    // Not over but still captured: the button is held while the pointer is dragged off it.
    Mouse(b, kFrMsgMouseMove, 0, 1);
    EXPECT_EQ(CtlMsg73Get(b), 0u) << "pushed follows the pointer";
    Mouse(b, kFrMsgMouseMove, 1, 1);
    EXPECT_EQ(CtlMsg73Get(b), 1u);
    Mouse(b, kFrMsgMouseMove, 0, 1);
    Release(b, 0);
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(CtlMsg73Get(b), 0u);
    // The ordinary click for comparison, and message 70 refused while held.
    Press(b);
    CtlMsg70(b);
    EXPECT_TRUE(Take().empty());
    Release(b, 1);
    EXPECT_EQ(Take(), (std::vector<BtnHeard>{{b, kCtlNotifyClicked}}));
}

TEST_F(CtlBtnTest, ClickOnPressStyleClicksOnceOnThePressOnly) {
    const HFrame b = Button(kCtlBtnClickOnPress);
    Press(b);
    EXPECT_EQ(Take(), (std::vector<BtnHeard>{{b, kCtlNotifyClicked}}));
    Release(b, 1);
    // The press was already taken from the list, so a second click on the release would show here.
    EXPECT_TRUE(Take().empty());
}

TEST_F(CtlBtnTest, CheckAndRadioButtonsNotifyTheirStateBeforeTheClick) {
    struct Case {
        const char *what;
        uint32_t style;
        bool checkedBefore;
        // In the order sent: 7 for checked, 8 for unchecked, 6 for the click. A checked radio
        // button stays checked when clicked, so it sends 6 alone, while a check button toggles and
        // sends 8 first.
        std::vector<uint32_t> codes;
        uint32_t checkedAfter;
    } cases[] = {
        {"unchecked check button", kCtlBtnCheck, false, {7, 6}, 1},
        {"checked check button", kCtlBtnCheck, true, {8, 6}, 0},
        {"unchecked radio button", kCtlBtnRadio, false, {7, 6}, 1},
        {"checked radio button", kCtlBtnRadio, true, {6}, 1},
        {"push button", 0, false, {6}, 0},
    };
    for (const Case &c : cases) {
        const HFrame b = Button(c.style);
        CtlMsg71Set(b, c.checkedBefore);
        // Drops whatever setting the state may have sent, so that the codes below come from the
        // click.
        Take();
        CtlMsg70(b);
        // The senders are left out, but a notification from any other button under the parent
        // would still add a code and fail the comparison.
        std::vector<uint32_t> codes;
        for (const BtnHeard &h : Take())
            codes.push_back(h.code);
        EXPECT_EQ(codes, c.codes) << c.what;
        EXPECT_EQ(CtlMsg72Get(b), c.checkedAfter) << c.what;
    }
    const HFrame off = Button(kCtlBtnCheck);
    FrEnable(off, 0);
    CtlMsg70(off);
    EXPECT_TRUE(Take().empty()) << "a disabled button does not click";
    EXPECT_EQ(CtlMsg72Get(off), 0u);
}

TEST_F(CtlBtnTest, ARadioClickUnchecksOnlyItsOwnGroup) {
    // The group start style splits the siblings in creation order: r1 to r3 are one group, r4 and
    // r5 the next.
    const HFrame r1 = Button(kCtlBtnRadio | kCtlBtnGroupStart);
    const HFrame r2 = Button(kCtlBtnRadio);
    const HFrame r3 = Button(kCtlBtnRadio);
    const HFrame r4 = Button(kCtlBtnRadio | kCtlBtnGroupStart);
    const HFrame r5 = Button(kCtlBtnRadio);
    // Message 71 sets one button without touching its group. If it cleared the others, setting r5
    // would uncheck r4, which is expected to be checked at the end.
    for (HFrame r : {r1, r2, r4, r5})
        CtlMsg71Set(r, 1);
    Take();
    CtlMsg70(r3);
    EXPECT_EQ(Take(), (std::vector<BtnHeard>{{r3, kCtlNotifyChecked}, {r3, kCtlNotifyClicked}}))
        << "the others are unchecked silently";
    const uint32_t expected[] = {0, 0, 1, 1, 1};
    const HFrame all[] = {r1, r2, r3, r4, r5};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(CtlMsg72Get(all[i]), expected[i]) << "radio " << i + 1;
    // The walk stops at a frame that is not a button.
    const HFrame other = Create(parent, kParent);
    // Has no group start of its own, so without the plain frame created before it this button
    // would belong to the group of r4 and r5, and its click would uncheck them.
    const HFrame r6 = Button(kCtlBtnRadio);
    (void)other;
    CtlMsg70(r6);
    EXPECT_EQ(CtlMsg72Get(r4), 1u);
    EXPECT_EQ(CtlMsg72Get(r5), 1u);
}

TEST_F(CtlBtnTest, TheLetterAfterTheUnderscoreIsAHotkeyWithAndWithoutAlt) {
    struct Case {
        const char16_t *label;
        // ASCII letters give the upper-case code, so both a and A would mean 65, and a digit gives
        // its own. Other letters keep the code they have in the label, as 0x00e9 shows. The first
        // mark decides, so a_b_c gives 66, and a blank, a punctuation mark or the end of the text
        // after the mark gives none.
        uint32_t key;  // 0: none
    } cases[] = {
        {u"_apply", 65},      {u"Save _1", 49},     {u"_ blank", 0},
        {u"end_", 0},         {u"no mark", 0},      {u"_\u00e9t\u00e9", 0x00e9},
        {u"_\u0416", 0x0416}, {u"_\uff41", 0xff41}, {u"a_b_c", 66},
        {u"_!", 0},
    };
    // The failure text takes three code units of the label. The shortest labels are two units and
    // the terminator, so the read stays inside the literal.
    for (const Case &c : cases)
        EXPECT_EQ(CtlBtnLabelHotkey(c.label), c.key) << std::string(c.label, c.label + 3);

    // Registered twice: the bare key, and with Alt over the focus frame.
    const HFrame b = Button(0, u"_apply");
    Key(65, 0);
    EXPECT_EQ(Take(), (std::vector<BtnHeard>{{b, kCtlNotifyClicked}})) << "A";
    const HFrame focus = Create(0, kParent);
    FrSetFocus(focus);
    Key(65, 0);
    EXPECT_TRUE(Take().empty()) << "A goes to the focus frame";
    Key(65, kEvtModAlt);
    EXPECT_EQ(Take(), (std::vector<BtnHeard>{{b, kCtlNotifyClicked}})) << "Alt+A wins over the focus frame";
    // With no focus frame the bare key would click again, so the refusal below is due to Ctrl and
    // not to the focus.
    FrSetFocus(0);
    Key(65, kEvtModCtrl);
    EXPECT_TRUE(Take().empty()) << "Ctrl+A";
    // A new label removes the old key.
    CtlBtnSetPlainText(b, u"_1 more");
    Key(65, 0);
    EXPECT_TRUE(Take().empty());
    Key(49, 0);
    EXPECT_EQ(Take(), (std::vector<BtnHeard>{{b, kCtlNotifyClicked}}));
    // This label names no key, so the old one has to go without a new one taking its place.
    CtlBtnSetPlainText(b, u"end_");
    Key(49, 0);
    EXPECT_TRUE(Take().empty());
}

TEST_F(CtlBtnTest, StyleKeysClickTheButton) {
    // Neither label has an underscore, so the keys that work here come from the styles.
    const HFrame esc = Button(kCtlBtnEscape, u"Cancel");
    const HFrame ok = Button(kCtlBtnEnter, u"Ok");
    Key(9, 0);
    EXPECT_EQ(Take(), (std::vector<BtnHeard>{{esc, kCtlNotifyClicked}}));
    // Three different keys reach the same button, and the loop checks that each press clicks once.
    for (uint32_t key : {20u, 105u, 21u}) {
        Key(key, 0);
        EXPECT_EQ(Take(), (std::vector<BtnHeard>{{ok, kCtlNotifyClicked}})) << key;
    }
}

TEST_F(CtlBtnTest, StoppingTheFlashAtAnyMomentShowsTheLabel) {
    for (uint32_t ticks = 0; ticks < 4; ++ticks) {
        const HFrame b = Button(0, u"Look");
        // Message 79 is recorded at this procedure, which sits above the button and so sees the
        // label request.
        FrPushProc(b, kAbove, 0);
        const FrDrawParams draw{1u << 6, 40, 20, {0, 0, 40, 20}, {0, 0, 40, 20}, {0, 0}};
        const float interval = 0.5f;
        // The interval is passed by address, and a null value in the same message stops the flash.
        CtlMsg77Set(b, reinterpret_cast<uintptr_t>(&interval));
        // The elapsed time equals the interval, so each delivery changes the phase once.
        const FrTimerMsg timer{0, 0.5f};
        for (uint32_t t = 0; t < ticks; ++t)
            Deliver(b, kFrMsgTimer, &timer);
        labelControl.clear();
        Deliver(b, kFrMsgDraw, &draw);
        // Control 1 means the label is hidden and 0 that it is shown. Starting hides it, so 0
        // ticks give 1, 1 tick gives 0 and 2 ticks give 1 again; the request itself is made in
        // both phases.
        EXPECT_EQ(labelControl, (std::vector<uint32_t>{(ticks + 1) % 2})) << "hidden right after starting";
        CtlMsg77Set(b, 0);
        labelControl.clear();
        Deliver(b, kFrMsgDraw, &draw);
        EXPECT_EQ(labelControl, (std::vector<uint32_t>{0})) << ticks << " ticks";
        FrDestroy(b);
    }
}

TEST_F(CtlBtnTest, TheDescribedLabelIsReadFromTheButtonWithoutAMessageToTheProceduresAbove) {
    // A procedure above the button that owns message 81 for itself, as a
    // start menu icon does for its drag picture.
    uint32_t heard81 = 0;
    // Replaces the fixture's hook, so heard and the label vectors stay empty in this test.
    script.on = [&](int proc, const FrameMsg *msg, uintptr_t, void *) -> std::optional<uintptr_t> {
        if (proc == 2 && msg->id == 81) {
            ++heard81;
            return 0;
        }
        return std::nullopt;
    };
    const HFrame b = Button(0, u"Look");
    FrPushProc(b, kAbove, 0);
    CArray<char16_t> text{};
    CtlBtnGetText(b, &text);
    // The count includes the terminator, so four letters give a count of 5. An array with no
    // entries is read as an empty text.
    EXPECT_EQ(std::u16string(text.data, text.count ? text.count - 1 : 0), u"Look");
    EXPECT_EQ(heard81, 0u);
    // A frame without a button describes no label.
    const HFrame plain = Create(parent, kAbove, 0);
    // The array still holds the first label, so a count of 0 shows that the call empties it.
    CtlBtnGetText(plain, &text);
    EXPECT_EQ(text.count, 0u);
    ArrayDestroy(&text);
}

TEST_F(CtlBtnTest, MinimumWidthStylesAreMultiplesOfTheHeight) {
    const FrCellSize cell{40, 20};
    const HFrameImageList list = FrImgListCreate(kImgFmtArgb8888, 7, 0, &cell, 0);
    struct Case {
        uint32_t style;
        // Without a width style the cell's own 40 stands. The others are 3, 4.5 and 6 times the
        // cell height of 20.
        float width;
    } cases[] = {{0, 40}, {0x100000, 60}, {0x200000, 90}, {0x300000, 120}};
    // Added after the width is chosen: style 0x100000 measures 60 + 8 = 68 by 20 + 8 = 28. Taking
    // the multiple of the inset height would give other widths.
    const float insets = 8;  // 4 on every side
    for (const Case &c : cases) {
        const HFrame b = Button(c.style);
        CtlMsg75Set(b, reinterpret_cast<uintptr_t>(list));
        FrSize size{};
        FrMeasureUnbounded(&size, b);
        EXPECT_EQ(size.w, c.width + insets) << std::hex << c.style;
        EXPECT_EQ(size.h, 20.0f + insets);
        FrDestroy(b);  // releases its own handle on the list
    }
    HandleClose(HandleOf(list));
}

}  // namespace

namespace {

// Drawing through a real content pass: the built-in font, frames placed by
// hand, models read back from the layers.
class CtlBtnDrawTest : public CtlBtnTest {
protected:
    void SetUp() override {
        // The property context is in place before the frames are created and is destroyed after
        // they are gone, so TearDown runs in the reverse order.
        context = PropContextCreate(kPropInteractive);
        PropSetContext(context);
        CtlBtnTest::SetUp();
        const FrCellSize size{16, 16};
        FrFontDefine(0, 0, 0, 0, &size, 0, nullptr, nullptr);
        Place(1, {0, 0, 800, 600});
        Place(parent, {0, 0, 800, 600});
    }
    void TearDown() override {
        CtlBtnTest::TearDown();
        PropSetContext(nullptr);
        PropContextDestroy(context);
    }
    // Writes the rectangles directly instead of running a layout. All three are the same, so
    // nothing is clipped, and the stored order is left, bottom, right, top.
    static void Place(HFrame frame, FrRectF r) {
        CFrame *f = FrLookup(frame);
        const float v[4] = {r.left, r.bottom, r.right, r.top};
        for (int i = 0; i < 4; ++i)
            f->rect.client[i] = f->rect.visible[i] = f->rect.frame[i] = v[i];
    }
    // Returns null when the frame has no such layer yet. The pointer reaches into the frame's own
    // array and is not a copy.
    static const FrContentLayer *LayerOf(HFrame f, uint32_t layer) {
        FrContentPart *c = &FrLookup(f)->content;
        return layer < c->layers.count ? &c->layers.data[layer] : nullptr;
    }
    static uint32_t LabelModels(HFrame f) {
        const FrContentLayer *l = LayerOf(f, 6);
        return l ? l->count : 0;
    }
    CPropContext *context = nullptr;
};

TEST_F(CtlBtnDrawTest, TheBackgroundIsInsetByOneAndAFlashingLabelLeavesItsLayer) {
    const HFrame b = Button(0, u"Ok");
    Place(b, {100, 100, 180, 124});
    FrContentTick(0);
    EXPECT_GT(LabelModels(b), 0u);
    const FrContentLayer *background = LayerOf(b, 0);
    ASSERT_TRUE(background && background->count == 1) << "the button's own background, not the base's";
    const std::vector<FrProbeVertex> quad = FrModelVertices(background->models[0]);
    ASSERT_EQ(quad.size(), 4u);
    // The bounds start inside out, so the first vertex replaces them all and the order of the
    // vertices does not matter.
    float lo[2] = {1e9f, 1e9f}, hi[2] = {-1e9f, -1e9f};
    for (const FrProbeVertex &v : quad) {
        lo[0] = std::min(lo[0], v.x), lo[1] = std::min(lo[1], v.y);
        hi[0] = std::max(hi[0], v.x), hi[1] = std::max(hi[1], v.y);
    }
    // The button is 80 by 24, so an inset of one leaves 1 to 79 across and 1 to 23 up. The
    // expected values are snapped like the drawn ones.
    EXPECT_EQ(lo[0], FrSnapToPixel(1.0f));
    EXPECT_EQ(lo[1], FrSnapToPixel(1.0f));
    EXPECT_EQ(hi[0], FrSnapToPixel(79.0f));
    EXPECT_EQ(hi[1], FrSnapToPixel(23.0f));

    const float interval = 0.25f;
    CtlMsg77Set(b, reinterpret_cast<uintptr_t>(&interval));
    // The test invalidates nothing itself, so the button has to ask for the redraw when its flash
    // starts or stops.
    FrContentTick(0);
    EXPECT_EQ(LabelModels(b), 0u) << "the first phase hides the label";
    CtlMsg77Set(b, 0);
    FrContentTick(0);
    EXPECT_GT(LabelModels(b), 0u);
}

}  // namespace

namespace {

TEST_F(CtlBtnDrawTest, AnEncodedLabelIsShownDecodedAndReplacedOnALanguageChange) {
    // Without text files the text system answers at once with its stand-in.
    const HFrame b = Create(parent, CtlBtnProc, 0, reinterpret_cast<uintptr_t>(TextEncodeId(2050)));
    FrPushProc(b, kAbove, 0);
    const FrDrawParams draw{1u << 6, 40, 20, {0, 0, 40, 20}, {0, 0, 40, 20}, {0, 0}};
    // Returns the text of the one label request a draw makes. A draw with no request or several
    // gives a marker that matches no expected label.
    auto drawn = [&] {
        labelText.clear();
        FrSendInternal(&FrLookup(b)->msg, kFrMsgDraw, reinterpret_cast<uintptr_t>(&draw), nullptr);
        return labelText.size() == 1 ? labelText[0] : u"<not drawn>";
    };
    const std::u16string standIn = drawn();
    EXPECT_NE(standIn, u"<not drawn>");
    // A decoded label whose "_" names a key registers it like a plain one.
    const FrTextDecodedMsg answer{0, u"_Quit"};
    FrSendInternal(&FrLookup(b)->msg, kFrMsgTextDecoded, reinterpret_cast<uintptr_t>(&answer), nullptr);
    EXPECT_EQ(drawn(), u"_Quit");
    Key(81, 0);
    EXPECT_EQ(Take(), (std::vector<BtnHeard>{{b, kCtlNotifyClicked}}));
    FrSetLanguage(0, 1);
    EXPECT_EQ(drawn(), standIn) << "decoded again from the kept encoded label";
    // 81 is Q, the key of the decoded label that the language change dropped.
    Key(81, 0);
    EXPECT_TRUE(Take().empty()) << "the old language's key is gone";

    // A plain label set since keeps a late answer out, and its own key.
    CtlBtnSetPlainText(b, u"_Back");
    FrSendInternal(&FrLookup(b)->msg, kFrMsgTextDecoded, reinterpret_cast<uintptr_t>(&answer), nullptr);
    EXPECT_EQ(drawn(), u"_Back");
    Key(66, 0);
    EXPECT_EQ(Take(), (std::vector<BtnHeard>{{b, kCtlNotifyClicked}}));
    // The late answer must not register its Q either, although its text was already kept out.
    Key(81, 0);
    EXPECT_TRUE(Take().empty());
}

}  // namespace
