// The product's buttons, tips, title banners and panels: what each draws,
// its insets and its label colour for its flags, style and state, read from
// the content layers of frames driven with the mouse.
#include <algorithm>
#include <string>
#include <vector>

#include "Engine/Controls/CtlDisplay.h"
#include "Ui/Controls/UiSkinFixture.h"

namespace {

// Base procedure for the tip and panel frames. It hands each message to the default handler, so
// what those tests see beyond the default comes from the procedure pushed on top.
uintptr_t PlainProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return FrDefProc(msg, value, out);
}

// The button's bottom-left corner: y grows upwards, so the button spans x 200 to 360 and y 200 to
// 240. Hover and Away depend on these numbers.
constexpr FrPoint kBtnAt{200, 200};
constexpr FrSize kBtnSize{160, 40};
constexpr uint32_t kWhite = 0xFFFFFFFF, kGrey = 0xFFA0A0A0;
// Texture expected after the face in layer 0 while the pointer is over a framed button.
constexpr uint32_t kHighlight = 134700;

class UiCtlBtn : public UiSkinFixture {
protected:
    void SetUp() override {
        UiSkinFixture::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so without this
        // check MakeParent would run on a fixture that failed to start.
        if (HasFatalFailure())
            return;
        parent = MakeParent();
    }
    HFrame Button(FrProc proc, uint32_t flags, uint32_t style, const char16_t *label = u"OK") {
        const HFrame b = FrCreate(parent, style, 2, proc, 0, nullptr);
        // Zero flags leave the procedure as FrCreate installed it. Others are set before the label
        // and rectangle, so the frames run below already see them.
        if (flags)
            FrSetProcFlags(b, proc, flags, 0);
        CtlBtnSetPlainText(b, label);
        FrSetRect(b, &kBtnAt, &kBtnSize);
        Frame();
        Frame();
        return b;
    }
    // The textures of the background layer.
    std::vector<uint32_t> Faces(HFrame b) {
        // Drawing order is kept and callers compare the whole vector, so a missing, extra or
        // reordered texture fails: a hovered face must read {134705, 134700}, not the reverse.
        std::vector<uint32_t> out;
        for (const UiSkinModel &m : Models(b, 0))
            out.push_back(m.texture);
        return out;
    }
    // The label's colour as drawn: its glyphs' fullest pixels are the
    // brightest grey in the picture of the button, where no face colour
    // has all three channels as high (the fixture's faces are saturated).
    uint32_t LabelLevel() {
        uint32_t level = 0;
        // The scan starts and ends one unit inside the button, which keeps edge pixels shared with
        // the surroundings out of the reading.
        for (float y = kBtnAt.y + 1; y < kBtnAt.y + kBtnSize.h - 1; ++y) {
            for (float x = kBtnAt.x + 1; x < kBtnAt.x + kBtnSize.w - 1; ++x) {
                const uint32_t c = At(x, y);
                // The smallest channel is how grey a pixel is: pure green 0xFF00FF00 gives 0,
                // while label grey 0xFFA0A0A0 gives 0xA0. The largest such value over the button
                // is the label.
                level = std::max(level, std::min({(c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF}));
            }
        }
        return level;
    }
    static bool LevelIs(uint32_t level, uint32_t color) {
        // The two bands don't touch, so a level between them, such as 0xC8, matches neither
        // colour. Grey's 0xA0 sits inside 0x90 to 0xB8.
        return color == kWhite ? level >= 0xE0 : level >= 0x90 && level <= 0xB8;
    }
    // The check image's cell: 21-unit cells side by side in 128.
    int32_t CheckCell(HFrame b) {
        const std::vector<UiSkinModel> box = Models(b, 4);
        // -1 stands for no single check image in layer 4. It equals no real cell, so a waiting
        // condition simply stays false.
        if (box.size() != 1 || box[0].texture != 134699)
            return -1;
        // Turns the left texture coordinate back into a cell index: a cell starting at 42 of 128
        // has s = 0.328125, and 0.328125 * 128 / 21 = 2.
        return int32_t(box[0].s * 128.0f / 21.0f);
    }
    void Hover() { MoveTo(kBtnAt.x + 20, kBtnAt.y + 20); }
    // A point well outside the button, which ends at y = 240.
    void Away() { MoveTo(20, 650); }

    HFrame parent = 0;
};

// Each state is reached as a user reaches it: the pointer over the button,
// the button held down, the check box clicked, the button disabled.
enum class State { kRest, kOver, kPushed, kChecked, kDisabled, kDisabledChecked };

TEST_F(UiCtlBtn, FlagsStyleAndStateChooseTheFaceTheInsetsAndTheLabelColour) {
    // A pushed or checked framed button swaps insets {10, 11, 10, 9} for {11, 10, 9, 10}. Both
    // pairs of opposite sides still add up to 20, so the content keeps its size and moves one unit
    // right and one down. The alternate button goes from {6, 5, 8, 6} to {6, 4, 8, 7}, which moves
    // it down only.
    constexpr uint32_t kFramed = 0x20000, kCheck = 0x8000;
    struct Case {
        uint32_t flags, style;
        State state;
        std::vector<uint32_t> faces;
        FrInsets insets;
        uint32_t label;
    } cases[] = {
        {0, kFramed, State::kRest, {134705}, {10, 11, 10, 9}, kWhite},
        {0, kFramed, State::kOver, {134705, kHighlight}, {10, 11, 10, 9}, kWhite},
        {0, kFramed, State::kPushed, {134704, kHighlight}, {11, 10, 9, 10}, kWhite},
        {0, kFramed | kCheck, State::kChecked, {134704}, {11, 10, 9, 10}, kWhite},
        {0, kFramed, State::kDisabled, {134703}, {10, 11, 10, 9}, kGrey},
        {0, kFramed | 0x4000, State::kRest, {134702}, {10, 11, 10, 9}, kWhite},
        {0, kFramed | 0x4000, State::kPushed, {195338, kHighlight}, {11, 10, 9, 10}, kWhite},
        {0, kFramed | 0x400000, State::kDisabled, {134703}, {10, 11, 10, 9}, kGrey},
        {kUiBtnAlternate, kFramed, State::kRest, {134709}, {6, 5, 8, 6}, kWhite},
        {kUiBtnAlternate, kFramed, State::kPushed, {134708, kHighlight}, {6, 4, 8, 7}, kWhite},
        {kUiBtnAlternate, kFramed | kCheck, State::kChecked, {134708}, {6, 4, 8, 7}, kWhite},
        {kUiBtnAlternate | kUiBtnMinWidth100, kFramed, State::kDisabled, {134707}, {6, 5, 8, 6}, kGrey},
        // A check box without a frame: no face, the caller's insets.
        {0, kCheck, State::kChecked, {}, {0, 0, 0, 0}, kWhite},
        {0, kCheck, State::kDisabled, {}, {0, 0, 0, 0}, kGrey},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << c.flags << " style " << std::hex << c.style << " state "
                                        << int(c.state));
        const HFrame b = Button(UiCtlBtnProc, c.flags, c.style);
        if (c.state == State::kOver || c.state == State::kPushed)
            Hover();
        // The press is held through the checks below, since releasing it would end the pushed
        // state.
        if (c.state == State::kPushed)
            Press(kBtnAt.x + 20, kBtnAt.y + 20);
        if (c.state == State::kChecked) {
            Hover();
            Press(kBtnAt.x + 20, kBtnAt.y + 20);
            Release(kBtnAt.x + 20, kBtnAt.y + 20);
            // The click leaves the pointer on the button. Moving off removes the highlight, which
            // the checked cases don't expect among their faces.
            Away();
        }
        if (c.state == State::kDisabled)
            FrEnable(b, 0);
        // Input shows up in the layers only after frames have run, so the faces are awaited first
        // and the insets read once they match. A mismatch ends the test, as the checks after it
        // would describe the wrong state.
        ASSERT_TRUE(FramesUntil([&] { return Faces(b) == c.faces; })) << ::testing::PrintToString(Faces(b));
        const FrInsets in = FrGetInsets(b);
        // The face covers the whole button: the client area grown by the
        // insets, in client coordinates.
        for (const UiSkinModel &face : Models(b, 0)) {
            // At rest with insets {10, 11, 10, 9} the face must be {-10, -11, 150, 29}: 160 - 10
            // across and 40 - 11 up.
            EXPECT_NEAR(face.rect[0], -in.left, 0.5f);
            EXPECT_NEAR(face.rect[1], -in.bottom, 0.5f);
            EXPECT_NEAR(face.rect[2], kBtnSize.w - in.left, 0.5f);
            EXPECT_NEAR(face.rect[3], kBtnSize.h - in.bottom, 0.5f);
        }
        EXPECT_EQ(in.left, c.insets.left);
        EXPECT_EQ(in.bottom, c.insets.bottom);
        EXPECT_EQ(in.right, c.insets.right);
        EXPECT_EQ(in.top, c.insets.top);
        EXPECT_TRUE(FramesUntil([&] { return LevelIs(LabelLevel(), c.label); })) << std::hex << LabelLevel();
        // Ends the held press while the button still exists, so the next case doesn't start with
        // the mouse button down.
        if (c.state == State::kPushed)
            Release(kBtnAt.x + 20, kBtnAt.y + 20);
        FrDestroy(b);
        // The next button is created at the same place, so a pointer left here would hover it and
        // add the highlight to a rest case.
        Away();
    }
}

TEST_F(UiCtlBtn, ACheckBoxShowsTheCellOfItsState) {
    const HFrame b = Button(UiCtlBtnProc, 0, 0x8000);
    // One full click, which toggles the check. The steps below spell it out instead where the held
    // state has to be seen.
    const auto click = [&] {
        Hover();
        Press(kBtnAt.x + 20, kBtnAt.y + 20);
        Release(kBtnAt.x + 20, kBtnAt.y + 20);
    };
    ASSERT_TRUE(FramesUntil([&] { return CheckCell(b) == 0; })) << CheckCell(b);
    Hover();
    Press(kBtnAt.x + 20, kBtnAt.y + 20);
    EXPECT_TRUE(FramesUntil([&] { return CheckCell(b) == 1; })) << "unchecked and pushed";
    Release(kBtnAt.x + 20, kBtnAt.y + 20);
    EXPECT_TRUE(FramesUntil([&] { return CheckCell(b) == 2; })) << "checked";
    // The pointer is still over the button from the earlier Hover, so pressing again needs no
    // move.
    Press(kBtnAt.x + 20, kBtnAt.y + 20);
    EXPECT_TRUE(FramesUntil([&] { return CheckCell(b) == 3; })) << "checked and pushed";
    // This second release unchecks the box, hence cell 5 once it is disabled.
    Release(kBtnAt.x + 20, kBtnAt.y + 20);
    FrEnable(b, 0);
    EXPECT_TRUE(FramesUntil([&] { return CheckCell(b) == 5; })) << "unchecked and disabled";
    // Enabled again before the click, which has to check the box for cell 4.
    FrEnable(b, 1);
    click();
    FrEnable(b, 0);
    EXPECT_TRUE(FramesUntil([&] { return CheckCell(b) == 4; })) << "checked and disabled";
    FrDestroy(b);
}

TEST_F(UiCtlBtn, MinimumWidthFlagsRaiseANarrowMeasureOnly) {
    // The width the button asks for its label, inside its insets.
    const auto measured = [&](uint32_t flags, const char16_t *label) {
        const HFrame b = Button(UiCtlBtnProc, flags, 0x20000, label);
        FrSize size{};
        FrMeasureUnbounded(&size, b);
        // The insets must be read before the frame is destroyed. Subtracting them leaves the
        // label's share: a framed button measuring 120 wide yields 120 - 10 - 10 = 100.
        const FrInsets in = FrGetInsets(b);
        FrDestroy(b);
        return size.w - in.left - in.right;
    };
    const float narrow = measured(0, u"OK");
    // The label has to be narrower than both minimums, or the flags would have nothing to raise.
    // It also shows that the rectangle set by Button isn't what is measured, as that would give
    // 160 - 20 = 140.
    ASSERT_LT(narrow, 100.0f);
    EXPECT_EQ(measured(kUiBtnMinWidth100, u"OK"), 100.0f);
    EXPECT_EQ(measured(kUiBtnMinWidth120, u"OK"), 120.0f);
    EXPECT_EQ(measured(kUiBtnMinWidth100 | kUiBtnMinWidth120, u"OK"), 100.0f) << "0x02 wins";
    const char16_t *wide = u"A label far wider than any minimum width";
    const float w = measured(0, wide);
    ASSERT_GT(w, 120.0f);
    // The minimum is a floor, not a fixed width: a label already past 120 keeps its own measure
    // exactly.
    EXPECT_EQ(measured(kUiBtnMinWidth120, wide), w);
}

TEST_F(UiCtlBtn, TheFlatButtonShowsItsFacesOnlyWhenPushedOrHovered) {
    const HFrame b = Button(UiCtlBtnFlatProc, 0, 0x20000 | 0x8000);
    Away();
    ASSERT_TRUE(FramesUntil([&] { return Faces(b).empty(); })) << ::testing::PrintToString(Faces(b));
    // The insets hold even while no face is drawn, so the label doesn't jump when one appears.
    EXPECT_EQ(FrGetInsets(b).left, 10.0f);
    Hover();
    // The hover face stands alone here, without the highlight texture that the framed button adds;
    // the pushed face then replaces it.
    EXPECT_TRUE(FramesUntil([&] { return Faces(b) == std::vector<uint32_t>{134696}; }));
    Press(kBtnAt.x + 20, kBtnAt.y + 20);
    EXPECT_TRUE(FramesUntil([&] { return Faces(b) == std::vector<uint32_t>{134698}; }));
    const FrInsets pushed = FrGetInsets(b);
    // Against 10 at rest, the pushed content moves two units right and down. Left plus right and
    // bottom plus top still make 20.
    EXPECT_EQ(pushed.left, 12.0f);
    EXPECT_EQ(pushed.bottom, 8.0f);
    EXPECT_EQ(pushed.right, 8.0f);
    EXPECT_EQ(pushed.top, 12.0f);
    Release(kBtnAt.x + 20, kBtnAt.y + 20);
    FrDestroy(b);
}

TEST_F(UiCtlBtn, ATipDrawsItsBackgroundTintAndCloseBox) {
    const HFrame tip = FrCreate(parent, 0, 3, PlainProc, 0, nullptr);
    FrPushProc(tip, UiCtlTipProc, kUiTipClose);
    const FrPoint at{100, 100};
    const FrSize size{200, 100};
    FrSetRect(tip, &at, &size);
    ASSERT_TRUE(FramesUntil([&] { return Models(tip, 1).size() == 1; }));
    EXPECT_EQ(Models(tip, 1)[0].texture, 143005u);
    // Layer 0 holds the frame's own background; a zero tint adds nothing.
    const size_t below = Models(tip, 0).size();
    const FrInsets in = FrGetInsets(tip);
    EXPECT_EQ(in.left, 7.0f);
    EXPECT_EQ(in.bottom, 9.0f);
    EXPECT_EQ(in.top, 20.0f) << "with the close box";
    // The close box: [w - 20, w - 4) x [h - 20, h - 4) of the outer rectangle.
    EXPECT_EQ(FrRectHitTest(FrLookup(tip), FrPoint{100 + 180, 100 + 80}), 2u);
    EXPECT_EQ(FrRectHitTest(FrLookup(tip), FrPoint{100 + 196, 100 + 90}), 1u);
    ASSERT_EQ(Models(tip, 2).size(), 1u);
    EXPECT_EQ(Models(tip, 2)[0].texture, 134733u);

    // Alpha 0xBE is not zero, so the tint adds its quad to layer 0 and also switches the
    // background texture in layer 1.
    UiCtlSetTint(tip, 0xBE204060);
    ASSERT_TRUE(FramesUntil([&] { return Models(tip, 0).size() == below + 1; }));
    EXPECT_EQ(Models(tip, 1)[0].texture, 284000u);
    // Pressing the close box closes the tip.
    MoveTo(100 + 188, 100 + 88);
    Press(100 + 188, 100 + 88);
    Release(100 + 188, 100 + 88);
    EXPECT_FALSE(FrIsValid(tip));
}

TEST_F(UiCtlBtn, ATitleBannerIsWhiteTextOnItsBanner) {
    const HFrame title = FrCreate(parent, 0, 4, UiCtlTitleProc, 0, nullptr);
    CtlTextSetPlainText(title, u"Vendral");
    const FrPoint at{100, 100};
    const FrSize size{300, 32};
    FrSetRect(title, &at, &size);
    ASSERT_TRUE(FramesUntil([&] { return Models(title, 2).size() == 1; }));
    EXPECT_EQ(Models(title, 2)[0].texture, 164469u);
    // Starts at 0 so that a title leaving the message unanswered fails the comparison with white.
    uint32_t color = 0;
    FrSendMsg(title, 71, 0, &color);
    EXPECT_EQ(color, kWhite);
    const FrInsets in = FrGetInsets(title);
    EXPECT_EQ(in.left, 12.0f);
    EXPECT_EQ(in.bottom, 8.0f);
    FrDestroy(title);
}

TEST_F(UiCtlBtn, APanelsFlagsChooseItsTextureLayerAndInsets) {
    struct Case {
        uint32_t flags;
        uint32_t texture, layer;
        FrInsets insets;
    } cases[] = {
        {0, 134698, 0, {6, 4, 6, 4}},
        {kUiPanelA, 134696, 0, {6, 4, 6, 4}},
        {kUiPanelB, 134697, 0, {6, 4, 6, 4}},
        {kUiPanelC, 191395, 0, {6, 4, 6, 4}},
        {kUiPanelInset | kUiPanelA, 156340, 0, {4, 9, 4, 10}},
        {kUiPanelOverlay | kUiPanelInset, 144524, 9, {0, 0, 0, 0}},
        {kUiPanelB | kUiPanelFaded, 134697, 0, {6, 4, 6, 4}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.flags);
        const HFrame panel = FrCreate(parent, 0, 5, PlainProc, 0, nullptr);
        FrPushProc(panel, UiCtlPanelProc, c.flags);
        const FrPoint at{100, 100};
        const FrSize size{200, 100};
        FrSetRect(panel, &at, &size);
        ASSERT_TRUE(FramesUntil([&] { return !Models(panel, c.layer).empty(); }));
        const std::vector<UiSkinModel> drawn = Models(panel, c.layer);
        // The last model is the panel's own: layer 0 can also hold the frame's background beneath
        // it.
        EXPECT_EQ(drawn.back().texture, c.texture);
        // Fading keeps the texture and halves the alpha, 0xFF to 0x80.
        EXPECT_EQ(drawn.back().color, (c.flags & kUiPanelFaded) ? 0x80FFFFFFu : kWhite)
            << std::hex << drawn.back().color;
        const FrInsets in = FrGetInsets(panel);
        EXPECT_EQ(in.left, c.insets.left);
        EXPECT_EQ(in.bottom, c.insets.bottom);
        EXPECT_EQ(in.right, c.insets.right);
        EXPECT_EQ(in.top, c.insets.top);
        FrDestroy(panel);
        Frame();
    }
}

}  // namespace
