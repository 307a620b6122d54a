// The placement control: where it puts its window after a move or resize
// against a Python model over random rectangles and handles, and the
// control over a window on the headless screen driven by real mouse input
// through the window seam.
#include <sstream>
#include <vector>
#include <string>

#include "App/PrefApi.h"
#include "Ui/Controls/UiArtApi.h"
#include "Ui/Controls/UiSkinFixture.h"
#include "Ui/UiOptionsInt.h"

namespace {

// Checks the placement rules first as plain functions, with input and expected rect and anchors on
// each line the Python model prints, and then through a live control. The live tests make a window
// under a shared parent, put the control over it by window id and record slot, and drive it with
// mouse, keys and broadcasts. Outcomes are read from the frame rects and, where the placement is
// stored, from the preference record, compared with one worked out from the window's current
// placement.
TEST(UiCtlPlaceRules, TheWindowFollowsTheControlAsTheModelSays) {
    const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " + VdSourcePath("/tests/Ui/ui_place_model.py"));
    ASSERT_EQ(run.status, 0) << run.output;
    std::istringstream lines(run.output);
    std::string line;
    size_t rows = 0, kept = 0, centred = 0;
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        FrMovedMsg m{};
        uint32_t handle = 0, noCentre = 0, anchors = 0;
        FrSize measured{}, wantSize{};
        FrPoint want{};
        std::string arrow;
        in >> m.x >> m.y >> m.width >> m.height >> m.parentWidth >> m.parentHeight >> handle >> measured.w >>
            measured.h >> noCentre >> arrow >> want.x >> want.y >> wantSize.w >> wantSize.h >> anchors;
        // A missing or malformed field leaves the stream failed, so a half-read line stops the
        // test before its values are compared.
        ASSERT_TRUE(in) << line;
        ++rows;
        FrPoint at{};
        FrSize size{};
        UiCtlPlaceTargetRect(m, handle, measured, &at, &size);
        ASSERT_EQ(at.x, want.x) << line;
        ASSERT_EQ(at.y, want.y) << line;
        ASSERT_EQ(size.w, wantSize.w) << line;
        ASSERT_EQ(size.h, wantSize.h) << line;
        ASSERT_EQ(UiChooseAnchors(at, size, {m.parentWidth, m.parentHeight}, noCentre), anchors) << line;
        // Counts the rows where one of these handles leaves the right edge alone. With x 300 and
        // width 200, a window that comes out 150 wide has to start at 350, since 350 + 150 is 500.
        if ((handle == 4 || handle == 7 || handle == 11) && measured.w != 0)
            kept += at.x + size.w == m.x + m.width;
        centred += (anchors & (kFrAnchorLeft | kFrAnchorRight)) == 0;
    }
    // The exact count catches a model that prints nothing or stops early, which the loop alone
    // would let pass; the lower bounds below show that the random rows reach the special cases.
    EXPECT_EQ(rows, 3000u);
    EXPECT_GT(kept, 100u) << "x0-side handles with a narrower window keep its x1 edge";
    EXPECT_GT(centred, 50u);
}

uintptr_t WindowProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return FrDefProc(msg, value, out);
}

class UiCtlPlace : public UiSkinFixture {
protected:
    static constexpr uint32_t kWindowId = 5, kSlot = 10;

    void SetUp() override {
        UiSkinFixture::SetUp();
        if (HasFatalFailure())
            return;
        parent = MakeParent();
    }
    void TearDown() override {
        FrDestroy(parent);
        Frame();
        UiSkinFixture::TearDown();
    }
    // A zero width skips FrSetRect, which gives the waiting test a window that has no size yet.
    HFrame Window(uint32_t id, FrPoint at, FrSize size) {
        const HFrame w = FrCreate(parent, 0, id, WindowProc, 0, nullptr);
        if (size.w > 0)
            FrSetRect(w, &at, &size);
        return w;
    }
    // The control gets only the address of init, which lives on this stack, so it has to read it
    // during creation. Two frames then run, after which the tests expect it to lie over a window
    // that has a size.
    HFrame Control(uint32_t id, uint32_t window, uint32_t slot) {
        const UiCtlPlaceInit init{window, slot};
        const HFrame c = FrCreate(parent, 0, id, UiCtlPlaceProc, reinterpret_cast<uintptr_t>(&init), nullptr);
        Frame();
        Frame();
        return c;
    }
    static PrefWindowRecord Stored(uint32_t slot) {
        PrefWindowRecord r{};
        PrefGetWindow(slot, &r);
        return r;
    }
    static PrefWindowRecord Expected(HFrame window, uint32_t slot) {
        FrPlacement p{};
        FrGetPlacement(window, &p);
        PrefWindowRecord r{};
        PrefWindowFromPlacement(slot, &p, &r);
        return r;
    }
    static void ExpectSame(const PrefWindowRecord &a, const PrefWindowRecord &b) {
        EXPECT_EQ(a.flags, b.flags);
        EXPECT_FLOAT_EQ(a.c1, b.c1);
        EXPECT_FLOAT_EQ(a.c2, b.c2);
        EXPECT_FLOAT_EQ(a.c3, b.c3);
        EXPECT_FLOAT_EQ(a.c4, b.c4);
    }

    HFrame parent = 0;
};

TEST_F(UiCtlPlace, DraggingTheLeftEdgeKeepsTheRightAndStoresThePlacement) {
    const HFrame window = Window(kWindowId, {300, 200}, {200, 100});
    // Read before the control exists, because the double click below goes back to the record as it
    // was on the control's arrival.
    const PrefWindowRecord before = Stored(kSlot);
    const HFrame control = Control(40, kWindowId, kSlot);
    ExpectRect(control, {300, 200, 500, 300});

    // The pointer goes 60 to the left, so x0 falls from 300 to 240 while x1 stays at 500, and the
    // width grows from 200 to 260.
    Drag({300, 250}, {240, 250});  // the handle at the middle of the left edge
    ExpectRect(window, {240, 200, 500, 300});
    ExpectRect(control, {240, 200, 500, 300});
    const PrefWindowRecord after = Stored(kSlot);
    ExpectSame(after, Expected(window, kSlot));
    EXPECT_NE(after.c1, before.c1) << "the move reached the record";

    Drag({400, 250}, {400, 150});  // the move area
    ExpectRect(window, {240, 100, 500, 200});
    ExpectSame(Stored(kSlot), Expected(window, kSlot));

    // A double click on the move area takes the record back to where it was
    // when the control came, keeping the window shown as it is now.
    PrefSetWindowShown(kSlot, PrefGetWindowShown(kSlot) ? 0 : 1);
    const uint32_t shown = PrefGetWindowShown(kSlot);
    // Press, release, double click, release is the order in which Windows reports a double click:
    // the second press arrives as the double-click message instead of a button-down.
    MoveTo(400, 150);
    Press(400, 150);
    Release(400, 150);
    Mouse(kWmLButtonDblClk, 1, 400, 150);
    Release(400, 150);
    const PrefWindowRecord restored = Stored(kSlot);
    EXPECT_EQ(PrefGetWindowShown(kSlot), shown);
    // Bit 0 is masked out because the shown state was flipped after the first record was read; the
    // other flags must be back.
    EXPECT_EQ(restored.flags & ~1u, before.flags & ~1u);
    EXPECT_FLOAT_EQ(restored.c1, before.c1);
    EXPECT_FLOAT_EQ(restored.c2, before.c2);
    EXPECT_FLOAT_EQ(restored.c3, before.c3);
    EXPECT_FLOAT_EQ(restored.c4, before.c4);
}

TEST_F(UiCtlPlace, AWindowWithoutSizeKeepsTheControlWaitingUntilItHasOne) {
    const HFrame window = Window(kWindowId, {}, {0, 0});
    const HFrame control = Control(40, kWindowId, kSlot);
    for (int i = 0; i < 3; ++i)
        Frame();
    const float *r = FrLookup(control)->rect.frame;
    EXPECT_EQ(r[2] - r[0], 0.0f) << "no size to take yet";
    const FrPoint at{600, 400};
    const FrSize size{120, 80};
    FrSetRect(window, &at, &size);
    ASSERT_TRUE(FramesUntil([&] { return FrLookup(control)->rect.frame[2] > 0; }));
    ExpectRect(control, {600, 400, 720, 480});
    // A record changed elsewhere brings the control after its window again.
    const FrPoint moved{100, 50};
    FrSetRect(window, &moved, &size);
    PrefWindowRecord rec = Stored(kSlot);
    // Makes the record differ from the stored one. The window is expected to stay at 100, 50, so
    // the control takes the change as a cue to look at its window again and does not move the
    // window to the record.
    rec.c1 += 1;
    PrefSetWindow(kSlot, &rec);
    ASSERT_TRUE(FramesUntil([&] { return FrLookup(control)->rect.frame[0] == 100; }));
    ExpectRect(window, {100, 50, 220, 130});
    ExpectRect(control, {100, 50, 220, 130});
}

TEST_F(UiCtlPlace, TheControlFollowsTheCustomisationBroadcasts) {
    Window(kWindowId, {300, 200}, {200, 100});
    const HFrame control = Control(40, kWindowId, kSlot);
    FrPostUi<UI_MSG_CUSTOMIZE_MODE>(0);
    // No frame runs between the post and this check, so the mode change has to reach the control
    // within the post itself; the end message below is given a frame.
    EXPECT_FALSE(FrIsVisible(control));
    FrPostUi<UI_MSG_CUSTOMIZE_MODE>(1);
    EXPECT_TRUE(FrIsVisible(control));
    FrPostUi<UI_MSG_CUSTOMIZE_END>();
    Frame();
    EXPECT_FALSE(FrIsValid(control));
}

// A window that wants a fixed size whatever it is offered.
uintptr_t FixedWindowProc(const FrameMsg *msg, uintptr_t value, void *out) {
    // Answers the measure request here without the default handler, so a drag can offer a width
    // that the window does not take.
    if (msg->id == kFrMsgMeasure) {
        *UiArg<kFrMsgMeasure>(value)->desired = {150, 80};
        return 0;
    }
    return FrDefProc(msg, value, out);
}

TEST_F(UiCtlPlace, TheOutlineShowsFocusHoverAndAWindowSmallerThanTheDrag) {
    const HFrame window = FrCreate(parent, 0, kWindowId, FixedWindowProc, 0, nullptr);
    const FrPoint at{300, 200};
    const FrSize size{150, 80};
    FrSetRect(window, &at, &size);
    const HFrame control = Control(40, kWindowId, kSlot);
    // Each outline of the control's layer 0 as its colour and pattern, read
    // from the outline's texture (32 texels of colour or nothing).
    struct Look {
        uint32_t colour;
        bool dashed;
        bool operator==(const Look &) const = default;
    };
    // Runs a frame first so that the outlines are current, then reads the first texture of each
    // model's first part. Models without a texture image are passed over.
    const auto looks = [&] {
        Frame();
        std::vector<Look> out;
        const CArray<FrContentLayer> &layers = FrLookup(control)->content.layers;
        if (!layers.count)
            return out;
        for (uint32_t i = 0; i < layers.data[0].count; ++i) {
            const CGrModel *m = GrModelFromHandle(layers.data[0].models[i]);
            const CGrMaterial *mat = m && m->partCount ? m->parts[0].material : nullptr;
            const CIGrTexture *t = mat && mat->textureSet && mat->textureSet->textures.count
                                       ? mat->textureSet->textures.data[0]
                                       : nullptr;
            if (!t || !t->data || !t->data->image)
                continue;
            const auto *texels = reinterpret_cast<const uint32_t *>(static_cast<ImgImage>(t->data->image)[0]);
            // Fewer than 32 non-zero texels means gaps, hence dashed. The colour comes from texel
            // 0, so the pattern has to begin with a coloured one.
            uint32_t coloured = 0;
            for (uint32_t x = 0; x < 32; ++x)
                coloured += texels[x] != 0;
            out.push_back({texels[0], coloured < 32});
        }
        return out;
    };
    // Gives 0 when there is no outline; otherwise looks() is evaluated twice, so two frames pass.
    const auto look = [&] { return looks().empty() ? 0u : looks()[0].colour; };
    const auto outlines = [&] { return Models(control, 0).size(); };
    EXPECT_EQ(look(), 0xFFC8C8C8u) << "idle";
    EXPECT_EQ(outlines(), 1u) << "the window's outline alone";
    MoveTo(375, 240);
    EXPECT_EQ(look(), 0xFFFFFFFFu) << "hovered";
    FrSetFocus(control);
    ASSERT_TRUE(FramesUntil([&] { return FrHasFocus(control) != 0; }));
    EXPECT_EQ(looks(), std::vector<Look>(9, Look{0xFFFFFF00u, false})) << "the outline and the eight handles";
    // Dragging the right edge out: the window keeps the size it wants, the
    // control's own rect is outlined too while they differ.
    MoveTo(450, 240);
    Press(450, 240);
    // The button stays held while the pointer goes 60 past the edge in steps. That offers a width
    // of 210 against the 150 the window wants, and the difference brings in the tenth outline.
    for (float x : {470.0f, 490.0f, 510.0f})
        MoveTo(x, 240, true);
    Frame();
    const std::vector<Look> dragging = looks();
    ASSERT_EQ(dragging.size(), 10u) << "the control's own outline joins";
    EXPECT_EQ(dragging[1], (Look{0xFFFFFF00u, true})) << "dashed";
    ExpectRect(window, {300, 200, 450, 280});
    Release(510, 240);
    Frame();
    ExpectRect(control, {300, 200, 450, 280});
    EXPECT_EQ(outlines(), 9u);
    // The arrow keys nudge both by a pixel and store the placement.
    const float px = FrGetPixelSize();
    struct Arrow {
        uint32_t vk, scan;
    };
    for (const Arrow a : {Arrow{0x27, 0x4D}, Arrow{0x27, 0x4D}, Arrow{0x28, 0x50}}) {  // right, right, down
        // The parameter follows the Windows layout: repeat count 1, scan code from bit 16, and bit
        // 24 for an extended key. The key-up adds bits 30 and 31, for a key that was down and is
        // now released.
        PlatPostToTopLevel(kWmKeyDown, a.vk, PlatLParam(1 | a.scan << 16 | 1u << 24));
        Frame();
        PlatPostToTopLevel(kWmKeyUp, a.vk, PlatLParam(1 | a.scan << 16 | 1u << 24 | 3u << 30));
        Frame();
    }
    // Two steps right add 2 * px to both x edges; one step down takes px off both y edges, because
    // y grows upward in these rects.
    ExpectRect(window, {300 + 2 * px, 200 - px, 450 + 2 * px, 280 - px});
    ExpectRect(control, {300 + 2 * px, 200 - px, 450 + 2 * px, 280 - px});
    ExpectSame(Stored(kSlot), Expected(window, kSlot));
}

}  // namespace
