// The product dialog frame under the frame system, driven as a user drives
// it: the window's mouse and key messages move, resize and close a dialog,
// and the picture and the content layers show its art.
#include <cmath>
#include <string>
#include <vector>

#include "Engine/Controls/CtlScroll.h"
#include "Ui/Controls/UiSkinFixture.h"

namespace {

// The dialog's own procedure beneath the frame: it hears what reaches it.
std::vector<HFrame> *g_placed = nullptr;

uintptr_t DialogBaseProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return FrDefProc(msg, value, out);
}

// Hears UI_MSG_DIALOG_PLACED.
uintptr_t PlacedListenerProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == UI_MSG_DIALOG_PLACED && g_placed)
        g_placed->push_back(*UiArg<UI_MSG_DIALOG_PLACED>(value));
    return FrDefProc(msg, value, out);
}

constexpr FrPoint kDlgAt{300, 200};
constexpr FrSize kDlgSize{400, 300};

class UiCtlDlg : public UiSkinFixture {
protected:
    void SetUp() override {
        UiSkinFixture::SetUp();
        if (HasFatalFailure())
            return;
        g_placed = &placed;
        listener = FrCreate(0, kFrStyleHidden, 0, PlacedListenerProc, 0, nullptr);
        FrRegisterMsg(listener, UI_MSG_DIALOG_PLACED);
    }
    void TearDown() override {
        g_placed = nullptr;
        UiSkinFixture::TearDown();
    }
    // A dialog of the flags at kDlgAt, shown and laid out.
    HFrame Dialog(uint32_t flags, FrPoint at = kDlgAt) {
        const HFrame d = FrCreate(0, 0, 1, DialogBaseProc, 0, nullptr);
        FrPushProc(d, UiCtlDlgProc, flags);
        FrSetRect(d, &at, &kDlgSize);
        Frame();
        Frame();
        return d;
    }

    HFrame listener = 0;
    std::vector<HFrame> placed;
};

TEST_F(UiCtlDlg, TheCaptionMovesTheGripResizesAndEachEndIsReportedOnce) {
    const HFrame d = Dialog(0x59);
    ExpectRect(d, {300, 200, 700, 500});

    // The caption strip is the top 20 units; the frame moves with the pointer.
    Drag({500, 490}, {560, 450});
    ExpectRect(d, {360, 160, 760, 460});
    EXPECT_EQ(placed, std::vector<HFrame>{d}) << "one report when the move ended";

    // The grip: the bottom-right 28 x 24; both resize flags follow both ways.
    placed.clear();
    Drag({750, 170}, {800, 140});
    ExpectRect(d, {360, 130, 810, 460});  // the top-left corner stays
    EXPECT_EQ(placed, std::vector<HFrame>{d});

    // A press in the client area moves nothing and reports nothing.
    placed.clear();
    Drag({500, 300}, {540, 260});
    ExpectRect(d, {360, 130, 810, 460});
    EXPECT_TRUE(placed.empty());
    FrDestroy(d);
}

TEST_F(UiCtlDlg, ANoPlaceNotifyDialogMovesSilentlyAndAWidthGripOnlyWidens) {
    const HFrame d = Dialog(0x08 | UI_DLG_NO_PLACE_NOTIFY);  // a caption, as 0x48
    Drag({500, 490}, {520, 470});
    ExpectRect(d, {320, 180, 720, 480});
    Drag({710, 190}, {760, 150});
    ExpectRect(d, {320, 180, 770, 480});  // code 9: the width only
    EXPECT_TRUE(placed.empty());
    FrDestroy(d);
}

TEST_F(UiCtlDlg, TheCloseBoxAndEscapeCloseTheDialog) {
    // With a caption the box lies 8 in and 2 down from the top-right corner.
    // Its cell follows the pointer: 0 at rest, 1 under the pointer, 2 pressed.
    HFrame d = Dialog(0x59);
    const auto cell = [&] {
        const std::vector<UiSkinModel> box = Models(d, 2);
        return box.size() == 1 ? int(box[0].s * 64.0f / 16.0f) : -1;
    };
    EXPECT_TRUE(FramesUntil([&] { return cell() == 0; }));
    MoveTo(684, 490);
    EXPECT_TRUE(FramesUntil([&] { return cell() == 1; }));
    Press(684, 490);
    EXPECT_TRUE(FramesUntil([&] { return cell() == 2; }));
    Release(684, 490);
    EXPECT_FALSE(FrIsValid(d)) << "a click on the close box";

    d = Dialog(0x59);
    Escape();
    EXPECT_FALSE(FrIsValid(d)) << "Escape";

    // Without the close flag, or with no-Escape, Escape does nothing.
    const HFrame plain = Dialog(0x40);
    const HFrame noEscape = Dialog(0x63);
    Escape();
    EXPECT_TRUE(FrIsValid(plain));
    EXPECT_TRUE(FrIsValid(noEscape));
    FrDestroy(plain);
    FrDestroy(noEscape);
}

TEST_F(UiCtlDlg, TickingPreference69RemovesEscapeFromEveryOpenDialog) {
    const HFrame a = Dialog(0x59);
    const HFrame b = Dialog(0x41, {100, 100});
    const HFrame never = Dialog(0x63, {50, 50});
    PrefSetFlag(69, 1);
    Escape();
    EXPECT_TRUE(FrIsValid(a) && FrIsValid(b)) << "Escape closes no dialog";

    // Unticked, Escape closes them again, one a press, never the no-Escape one.
    PrefSetFlag(69, 0);
    Escape();
    Escape();
    EXPECT_FALSE(FrIsValid(a));
    EXPECT_FALSE(FrIsValid(b));
    Escape();
    EXPECT_TRUE(FrIsValid(never));
    FrDestroy(never);

    // A dialog opened while the preference is set never takes Escape.
    PrefSetFlag(69, 1);
    const HFrame later = Dialog(0x01);
    Escape();
    EXPECT_TRUE(FrIsValid(later));
    FrDestroy(later);
}

// The insets and the hit test by flags: points relative to the 400 x 300
// outer rectangle.
TEST_F(UiCtlDlg, InsetsAndHitTestFollowTheFlags) {
    constexpr float w = 400, h = 300;
    struct Probe {
        float x, y;
        uint32_t code;  // 1: the client area
    };
    struct Case {
        const char *what;
        uint32_t flags;
        FrInsets insets;
        std::vector<Probe> probes;
    } cases[] = {
        {"plain panel", 0x00, {14, 16, 14, 10}, {{w - 1, 0, 1}, {10, h - 1, 1}, {w - 18, h - 7, 1}}},
        {"thin", 0x20, {9, 10, 9, 3}, {{10, h - 1, 1}}},
        {"close without caption: top 18, the box 10 in and 2 up",
         0x01,
         {14, 16, 14, 18},
         {{w - 26, h - 14, 2}, {w - 11, h - 1, 2}, {w - 27, h - 7, 1}, {w - 18, h - 15, 1}, {10, h - 1, 1}}},
        {"thin close without caption", 0x21, {9, 10, 9, 18}, {{w - 18, h - 7, 2}}},
        {"caption and close",
         0x41,
         {14, 16, 14, 30},
         {{w - 24, h - 18, 2},
          {w - 9, h - 3, 2},
          {w - 8, h - 10, 12},
          {w - 16, h - 1, 12},
          {10, h - 1, 12},
          {10, h - 20, 12},
          {10, h - 21, 1},
          {w - 1, 0, 1}}},
        {"width grip implies a caption",
         0x08,
         {14, 16, 14, 30},
         {{w - 28, 0, 9}, {w - 1, 23, 9}, {w - 29, 10, 1}, {w - 10, 24, 1}, {10, h - 5, 12}}},
        {"height grip", 0x10, {14, 16, 14, 30}, {{w - 1, 0, 10}}},
        {"both grips, close", 0x59, {14, 16, 14, 30}, {{w - 1, 0, 6}, {w - 16, h - 10, 2}, {200, h - 10, 12}}},
        {"thin caption, close, no Escape", 0x63, {9, 10, 9, 23}, {{w - 16, h - 10, 2}, {200, h - 10, 12}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const HFrame d = Dialog(c.flags);
        const FrInsets in = FrGetInsets(d);
        EXPECT_EQ(in.left, c.insets.left);
        EXPECT_EQ(in.bottom, c.insets.bottom);
        EXPECT_EQ(in.right, c.insets.right);
        EXPECT_EQ(in.top, c.insets.top);
        for (const Probe &p : c.probes)
            EXPECT_EQ(FrRectHitTest(FrLookup(d), FrPoint{kDlgAt.x + p.x, kDlgAt.y + p.y}), p.code) << p.x << "," << p.y;
        // The close box of a caption-less dialog reaches 2 above the top
        // edge; that part is outside the frame and answers nothing.
        EXPECT_EQ(FrRectHitTest(FrLookup(d), FrPoint{kDlgAt.x + w - 18, kDlgAt.y + h + 1}), 0u);
        FrDestroy(d);
    }
}

bool SameRect(const float *got, std::vector<float> want) {
    for (int i = 0; i < 4; ++i) {
        if (std::fabs(got[i] - want[size_t(i)]) > 0.5f)
            return false;
    }
    return true;
}

std::string Describe(const std::vector<UiSkinModel> &models) {
    std::string s;
    for (const UiSkinModel &m : models) {
        s += "{" + std::to_string(m.texture);
        for (float v : m.rect)
            s += " " + std::to_string(int(v));
        s += "}";
    }
    return s;
}

// Layers in client coordinates: the client is the outer rectangle less the
// insets {14, 16, 14, 30}, so the outer rectangle is {-14, -16, 386, 284}
// and the extended one {-17, -21, 389, 296}.
TEST_F(UiCtlDlg, ItDrawsItsLayersWithTheTexturesOfItsFlagsAndTint) {
    const HFrame d = Dialog(0x59);
    ASSERT_TRUE(FramesUntil([&] { return Models(d, 1).size() == 2; }));
    std::vector<UiSkinModel> frame = Models(d, 1);
    EXPECT_EQ(frame[0].texture, 134731u) << Describe(frame);
    EXPECT_TRUE(SameRect(frame[0].rect, {-17, 264, 389, 296})) << Describe(frame);
    EXPECT_EQ(frame[1].texture, 134711u) << "both resize flags";
    EXPECT_TRUE(SameRect(frame[1].rect, {-17, -21, 389, 264})) << Describe(frame);
    // Layer 0 holds the frame's own background beneath; a tint adds its quad.
    const size_t below = Models(d, 0).size();
    const std::vector<UiSkinModel> close = Models(d, 2);
    ASSERT_EQ(close.size(), 1u);
    EXPECT_EQ(close[0].texture, 134733u);
    EXPECT_TRUE(SameRect(close[0].rect, {362, 266, 378, 282})) << Describe(close);

    // A tint with alpha 0 changes nothing drawn; a coloured one adds the
    // quad under the caption band and the tinted body.
    UiCtlSetTint(d, 0x00FF0000);
    Frame();
    EXPECT_EQ(Models(d, 0).size(), below);
    EXPECT_EQ(Models(d, 1)[1].texture, 134711u);
    UiCtlSetTint(d, 0xBE102030);
    EXPECT_NE(FrLookup(d)->content.invalid, 0u) << "a new colour redraws the dialog";
    ASSERT_TRUE(FramesUntil([&] { return Models(d, 0).size() == below + 1; }));
    ASSERT_EQ(FrLookup(d)->content.invalid, 0u);
    UiCtlSetTint(d, 0xBE102030);
    EXPECT_EQ(FrLookup(d)->content.invalid, 0u) << "the same colour again changes nothing";
    EXPECT_EQ(Models(d, 1)[1].texture, 158484u);
    EXPECT_TRUE(SameRect(Models(d, 0).back().rect, {-7, -7, 379, 264})) << Describe(Models(d, 0));
    FrDestroy(d);

    // Caption-less and translucent: one background over the extended
    // rectangle at alpha 80, and the close box 10 in and 2 above the top.
    const HFrame t = Dialog(UI_DLG_TRANSLUCENT | UI_DLG_CLOSE);
    ASSERT_TRUE(FramesUntil([&] { return Models(t, 1).size() == 1; }));
    frame = Models(t, 1);
    EXPECT_EQ(frame[0].texture, 134710u);
    EXPECT_TRUE(SameRect(frame[0].rect, {-17, -21, 389, 296})) << Describe(frame);
    EXPECT_EQ(frame[0].color >> 24, 80u);
    EXPECT_TRUE(SameRect(Models(t, 2)[0].rect, {360, 270, 376, 286})) << Describe(Models(t, 2));
    FrDestroy(t);

    // The body by the resize flags.
    const struct { uint32_t flags, body; } bodies[] = {{0x41, 134712}, {0x48, 293020}, {0x50, 293021}, {0x58, 134711}};
    for (const auto &b : bodies) {
        const HFrame x = Dialog(b.flags);
        ASSERT_TRUE(FramesUntil([&] { return Models(x, 1).size() == 2; }));
        EXPECT_EQ(Models(x, 1)[1].texture, b.body) << std::hex << b.flags;
        FrDestroy(x);
    }
}

TEST_F(UiCtlDlg, ThePictureShowsTheCaptionBandAndTheBody) {
    const HFrame d = Dialog(0x41);
    // In the root's units: the extended rectangle is {297, 195, 703, 512},
    // the caption band its top 32 units.
    const uint32_t band = 0xFFFF0000, body = 0xFF00FF00;
    ASSERT_TRUE(FramesUntil([&] { return At(500, 500) == band && At(500, 300) == body; }))
        << std::hex << At(500, 500) << " " << At(500, 300);
    for (const FrPoint p : {FrPoint{320, 505}, FrPoint{650, 485}})
        EXPECT_EQ(At(p.x, p.y), band) << p.x << "," << p.y;
    for (const FrPoint p : {FrPoint{300, 200}, FrPoint{690, 470}, FrPoint{500, 250}})
        EXPECT_EQ(At(p.x, p.y), body) << p.x << "," << p.y;
    EXPECT_NE(At(290, 300), body) << "left of the extended rectangle";
    FrDestroy(d);
}

// The message box wears the product's skins: its buttons the product
// button, its text view the product view.
TEST_F(UiCtlDlg, TheMessageBoxStacksTheProductSkinsOnItsParts) {
    const HFrame box = FrCreate(0, 0, 7, UiCtlMsgBoxProc, 0, nullptr);
    ASSERT_TRUE(FrIsValid(box));
    EXPECT_TRUE(FrHasProc(box, DlgMsgProc));
    const HFrame button = FrGetChild(box, 2);
    const HFrame view = FrGetChild(box, 1);
    ASSERT_TRUE(button && view);
    EXPECT_TRUE(FrHasProc(button, UiCtlBtnProc));
    EXPECT_TRUE(FrHasProc(button, CtlBtnProc));
    EXPECT_TRUE(FrHasProc(view, UiCtlViewProc));
    EXPECT_TRUE(FrHasProc(view, CtlViewProc));
    FrDestroy(box);
}

}  // namespace
