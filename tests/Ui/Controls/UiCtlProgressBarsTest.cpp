// The four bar kinds on a headless screen: what each layer holds, and the
// animations on an injected clock (each test takes the bar off the frame
// system's tick and sends it the ticks itself, so every alpha and colour is
// exact).
#include <algorithm>
#include <cmath>
#include <vector>

#include "Engine/Controls/CtlApi.h"
#include "Engine/Frame/FrModelProbe.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrTrans.h"
#include "Ui/Controls/UiCtlProgressApi.h"
#include "Ui/Controls/UiSkinFixture.h"

namespace {

// Holds one parent frame, made on first use, and a running child id, so several bars can stand
// side by side under that parent in a test.
class UiBarTest : public UiSkinFixture {
protected:
    // Sends the maximum (74) before the value (72). The defaults make a bar at 50 of 100, half
    // full, and a maximum of 0 is passed on as it is. The returned frame has already been placed.
    HFrame Bar(FrProc proc, uint32_t style, FrPoint at, FrSize size, uint32_t value = 50, uint32_t maximum = 100) {
        // Called for its side effect: it makes the parent that FrCreate needs below. The height is
        // dropped.
        Font();
        const HFrame bar = FrCreate(parent, style, next++, proc, 0, nullptr);
        FrSendMsg(bar, 74, maximum, nullptr);
        FrSendMsg(bar, 72, value, nullptr);
        return Place(bar, at, size);
    }
    // The test's clock: the bar hears only the ticks the test sends.
    static void OwnClock(HFrame bar) { FrUnregisterMsg(bar, kFrMsgTick); }
    // Hands the tick straight to the frame's own message record, so it arrives although OwnClock
    // took the bar off kFrMsgTick. The tick record lives on this stack, valid for the length of
    // the call.
    static void Tick(HFrame bar, float seconds) {
        const FrTickMsg t{seconds, seconds};
        FrSendInternal(&FrLookup(bar)->msg, kFrMsgTick, reinterpret_cast<uintptr_t>(&t), nullptr);
    }
    static void Send(HFrame bar, uint32_t id, uintptr_t value) { FrSendMsg(bar, id, value, nullptr); }
    // The colour messages carry a pointer to the colour, not the colour itself. It points at this
    // function's parameter, which is gone once the call returns.
    static void SendColor(HFrame bar, uint32_t id, uint32_t color) {
        FrSendMsg(bar, id, reinterpret_cast<uintptr_t>(&color), nullptr);
    }

    // A layer index past the end gives an empty list, so a test can ask for a layer that was never
    // filled. Check the size before taking element 0.
    static std::vector<HGrModel> Layer(HFrame frame, uint32_t layer) {
        std::vector<HGrModel> out;
        const CArray<FrContentLayer> &layers = FrLookup(frame)->content.layers;
        if (layer < layers.count) {
            for (uint32_t i = 0; i < layers.data[layer].count; ++i)
                out.push_back(layers.data[layer].models[i]);
        }
        return out;
    }
    // The colour is 0xAARRGGBB, so the shift leaves the alpha as 0 to 255. Part 0 stands for the
    // whole model here; a second part's colour is not looked at.
    static uint32_t Alpha(HGrModel m) { return GrModelFromHandle(m)->parts[0].color >> 24; }
    static uint32_t Color(HGrModel m) { return GrModelFromHandle(m)->parts[0].color; }
    static uint32_t Parts(HGrModel m) { return GrModelFromHandle(m)->partCount; }
    // The textures of a layer's models (0 for art of no file: image-list
    // cells and colours).
    std::vector<uint32_t> Art(HFrame frame, uint32_t layer) {
        std::vector<uint32_t> out;
        for (const UiSkinModel &m : Models(frame, layer))
            out.push_back(m.texture);
        return out;
    }

    // Creates the shared parent when there is none yet, so a test may size its bars by the font
    // height before making the first one.
    float Font() {
        if (!parent)
            parent = MakeParent();
        return FrGetFontHeight(parent);
    }
    // The x of every vertex of a model.
    static std::vector<float> Xs(HGrModel m) {
        std::vector<float> out;
        for (const FrProbeVertex &v : FrModelVertices(m))
            out.push_back(v.x);
        return out;
    }

    HFrame parent = 0;
    uint32_t next = 1;
};

// Message 82 picks the style. Layer 4 holds the current bar, layer 5 the old one while it fades
// out, and layer 8 the frame. The part count tells the plain bar (2) from a textured one (1).
TEST_F(UiBarTest, StyledBarChangesAtOnceToNoneAndFadesBetweenStyles) {
    const HFrame bar = Bar(UiCtlProgressStyledProc, 0, {100, 100}, {300, 20});
    FrInsets insets = FrGetInsets(bar);
    EXPECT_EQ(insets.left, 4);
    EXPECT_EQ(insets.bottom, 2);
    // Without a style the bar is the plain two-part one; its frame is 205424
    // grown by 3 left, 2 down, 4 right and 3 up around the bar.
    ASSERT_EQ(Layer(bar, 4).size(), 1u);
    EXPECT_EQ(Parts(Layer(bar, 4)[0]), 2u);
    const std::vector<UiSkinModel> frame = Models(bar, 8);
    ASSERT_EQ(frame.size(), 1u);
    EXPECT_EQ(frame[0].texture, 205424u);
    EXPECT_NEAR(frame[0].rect[0], -3, FrGetPixelSize());
    // The 300 wide bar loses 4 on either side, so its content is 292 wide and the frame's right
    // edge lies at 292 + 4 = 296, measured from the content's left edge.
    EXPECT_NEAR(frame[0].rect[2], 292 + 4, FrGetPixelSize());

    Send(bar, 82, 0);
    // The layers are read after a frame has been drawn, so that they show the new style and not
    // the one before the message.
    Frame();
    ASSERT_EQ(Layer(bar, 4).size(), 1u);
    EXPECT_EQ(Parts(Layer(bar, 4)[0]), 1u) << "a styled bar is one textured part";
    EXPECT_TRUE(Layer(bar, 5).empty()) << "from none there is no fade";

    Send(bar, 82, 4);
    Frame();
    EXPECT_EQ(Parts(Layer(bar, 4)[0]), 2u);
    EXPECT_TRUE(Layer(bar, 5).empty()) << "0 to 4 changes at once";

    // Style 1 is drawn first so that there is a textured bar to fade from; the step from 4 to 1 is
    // not what is tested.
    Send(bar, 82, 1);
    Frame();
    Send(bar, 82, 2);
    // Off the tick before the frame is drawn, so no time has passed for the fade and both bars
    // still read 255.
    OwnClock(bar);
    Frame();
    ASSERT_EQ(Layer(bar, 5).size(), 1u) << "1 to 2 keeps the old bar to fade out";
    const HGrModel fading = Layer(bar, 5)[0];
    EXPECT_EQ(Alpha(fading), 255u);
    EXPECT_EQ(Alpha(Layer(bar, 4)[0]), 255u);
    // The steps add up: 0.15 s leaves half of the 0.3 s, so 0.5 x 255 rounds to 128. At 0.225 s a
    // quarter is left, the ease is 0.84375, and 0.15625 x 255 = 39.8 gives 40.
    struct Step {
        float dt;
        uint32_t alpha;
    } steps[] = {{0.15f, 128}, {0.075f, 40}};  // (1 - Ease(left, 0.3)) x 255
    for (const Step &s : steps) {
        Tick(bar, s.dt);
        EXPECT_EQ(Alpha(fading), s.alpha) << "after " << s.dt;
    }
    Tick(bar, 0.075f);
    Frame();
    EXPECT_TRUE(Layer(bar, 5).empty()) << "the fade is over after 0.3 s";
    // Styles run up to 4; 5 has to assert.
    EXPECT_ASSERTS(Send(bar, 82, 5));
}

// Messages 80 and 81 start the two pulses, each with its own texture in layer 9. The same model is
// kept through the ticks, and its alpha is changed in place.
TEST_F(UiBarTest, StyledBarPulsesAndFollowsItsAlpha) {
    const HFrame bar = Bar(UiCtlProgressStyledProc, 0, {100, 100}, {300, 20});
    Send(bar, 82, 3);
    Send(bar, 80, 0);
    OwnClock(bar);
    Frame();
    ASSERT_EQ(Art(bar, 9), std::vector<uint32_t>{205423});
    const HGrModel pulse = Layer(bar, 9)[0];
    // The times add up to 0, 0.1, 0.2, 0.5 and 0.75 s. The rise is half done at 0.1 s and full at
    // 0.2 s. After 0.3 s of the fall the eased level is 0.784, and 0.784 x 255 = 199.9 gives 200;
    // after 0.55 s it is 0.425, which gives 108.
    struct Step {
        float dt;
        uint32_t alpha;
    } steps[] = {{0, 0}, {0.1f, 128}, {0.1f, 255}, {0.3f, 200}, {0.25f, 108}};  // rise 0.2 s, fall 1 s
    for (const Step &s : steps) {
        Tick(bar, s.dt);
        EXPECT_EQ(Alpha(pulse), s.alpha) << "after another " << s.dt;
    }
    // Pulse 1 started while 0 runs restarts from nothing.
    Send(bar, 81, 0);
    OwnClock(bar);
    Frame();
    ASSERT_EQ(Art(bar, 9), std::vector<uint32_t>{205425});
    EXPECT_EQ(Alpha(Layer(bar, 9)[0]), 0u);
    // The rise takes 0.2 s, so this tick ends exactly at the peak. That is why the pulse and the
    // bar share the value 128 once the frame's alpha is halved: 0.5 x 255 = 127.5, rounded up.
    Tick(bar, 0.2f);
    EXPECT_EQ(Alpha(Layer(bar, 9)[0]), 255u);

    // Half the alpha: the bar at 128, the pulse at its level of that.
    FrSetAlpha(bar, 0.5f);
    EXPECT_EQ(Alpha(Layer(bar, 4)[0]), 128u);
    EXPECT_EQ(Alpha(Layer(bar, 8)[0]), 128u);
    EXPECT_EQ(Alpha(Layer(bar, 9)[0]), 128u);

    Tick(bar, 1.0f);
    Frame();
    EXPECT_TRUE(Layer(bar, 9).empty()) << "the pulse ends at 1.2 s";
}

// The heights follow the font height, so the cases keep their meaning if the font changes. The
// upright bar is 300 high, far more than a line of text, and still gets no label because it is
// taller than wide.
TEST_F(UiBarTest, StyledLabelOnlyOnABarTallEnough) {
    const float font = Font();
    const HFrame tall = Bar(UiCtlProgressStyledProc, kCtlProgressPercent, {100, 100}, {300, font + 10});
    const HFrame low = Bar(UiCtlProgressStyledProc, kCtlProgressPercent, {100, 200}, {300, 0.7f * font + 4});
    const HFrame upright = Bar(UiCtlProgressStyledProc, kCtlProgressPercent, {500, 100}, {20, 300});
    EXPECT_FALSE(Layer(tall, 6).empty());
    EXPECT_TRUE(Layer(low, 6).empty());
    EXPECT_TRUE(Layer(upright, 6).empty()) << "a vertical bar has no label";
}

// Message 80 fades the border's colour, 81 the fill's, and 82 sets the marks. The border and fill
// handles are fetched once: the fades recolour those models in place, so a tick alone is enough
// and no frame is drawn between the checks.
TEST_F(UiBarTest, MissionBarFadesItsColoursAndDrawsMarksThatFit) {
    const HFrame bar = Bar(UiCtlProgressMissionProc, 0, {100, 100}, {400, 20});
    OwnClock(bar);
    ASSERT_EQ(Art(bar, 8), std::vector<uint32_t>{198583});
    ASSERT_EQ(Layer(bar, 4).size(), 1u);
    ASSERT_EQ(Layer(bar, 5).size(), 1u);
    EXPECT_TRUE(Layer(bar, 6).empty()) << "no marks";
    const HGrModel border = Layer(bar, 8)[0], fill = Layer(bar, 4)[0];
    EXPECT_EQ(Color(border), 0xFFFFFFFFu);

    SendColor(bar, 80, 0xFF000000);
    EXPECT_EQ(Color(border), 0xFFFFFFFFu) << "a fade starts from the colour shown";
    // Half of the 0.5 s fade from white to black: 127.5 in each colour channel, rounded down to
    // 0x7F, while the alpha stays at 0xFF at both ends.
    Tick(bar, 0.25f);
    EXPECT_EQ(Color(border), 0xFF7F7F7Fu);
    // Turned around half way: from the colour shown now.
    SendColor(bar, 80, 0xFFFFFFFF);
    EXPECT_EQ(Color(border), 0xFF7F7F7Fu);
    // The second fade gets a full 0.5 s of its own, not the 0.25 s the first one had run.
    Tick(bar, 0.5f);
    EXPECT_EQ(Color(border), 0xFFFFFFFFu);
    SendColor(bar, 81, 0xFF0000FF);
    // Twice the fade's length: the colour has to stop at its target and not run past it. The
    // border keeps its white, since the two fades are separate.
    Tick(bar, 1.0f);
    EXPECT_EQ(Color(fill), 0xFF0000FFu);
    EXPECT_EQ(Color(border), 0xFFFFFFFFu);
    // Zero is a null pointer here, as the message expects the address of a colour.
    EXPECT_ASSERTS(Send(bar, 80, 0));

    Send(bar, 82, 3);
    Frame();
    EXPECT_EQ(Layer(bar, 6).size(), 3u);
    // The count is signed and travels in an unsigned word; -2 draws two marks just as +2 would.
    Send(bar, 82, uint32_t(-2));
    Frame();
    EXPECT_EQ(Layer(bar, 6).size(), 2u);
    // The width is 1.6 font heights, too little for three marks, so the bar has to leave some out.
    const HFrame narrow = Bar(UiCtlProgressMissionProc, 0, {100, 200}, {1.6f * Font(), 20});
    Send(narrow, 82, 3);
    Frame();
    EXPECT_LT(Layer(narrow, 6).size(), 3u) << "+3 marks on a narrow bar draw fewer";
}

// Message 84 sets the type, 85 the subtype, 81 the secondary value, and 80 and 83 switch the
// overlays. Layer 5 is shared: it holds either the secondary bar or the old bar fading out.
TEST_F(UiBarTest, StatusBarStylesSecondaryBarOverlaysAndFrames) {
    const HFrame bar = Bar(UiCtlProgressStatusProc, 0, {100, 100}, {300, 20});
    EXPECT_EQ(Art(bar, 6), std::vector<uint32_t>{205438});
    EXPECT_EQ(Parts(Layer(bar, 4)[0]), 2u) << "type 9 subtype 8: no style, the plain bar";
    Send(bar, 84, 7);
    Frame();
    EXPECT_EQ(Parts(Layer(bar, 4)[0]), 1u) << "type 7 subtype 8: style 8";
    EXPECT_TRUE(Layer(bar, 5).empty()) << "no secondary value";

    Send(bar, 81, 30);
    Frame();
    ASSERT_EQ(Layer(bar, 5).size(), 1u);
    // The secondary bar (style 7, edge 5..4) at 30 of 100 over the 296 wide
    // bar: its edge at 0.3 x 297 = 89, its image from 88 - 5 to 89 + 12.
    const std::vector<float> xs = Xs(Layer(bar, 5)[0]);
    // A quad has two vertices on each upright edge, so an x shared by two neighbouring quads is
    // counted four times. 88 - 5 = 83 is the image's left end and 89 + 12 = 101 its right end.
    EXPECT_EQ(std::count(xs.begin(), xs.end(), 83.0f), 4) << "two quads meet where the image starts";
    EXPECT_EQ(std::count(xs.begin(), xs.end(), 101.0f), 4) << "and where it ends";

    // A type change fades the old style out over 0.2 s, unless a secondary
    // bar is shown.
    Send(bar, 81, 100);
    Send(bar, 84, 3);
    OwnClock(bar);
    Frame();
    ASSERT_EQ(Layer(bar, 5).size(), 1u);
    const HGrModel fading = Layer(bar, 5)[0];
    EXPECT_EQ(Alpha(fading), 255u);
    Tick(bar, 0.1f);
    EXPECT_EQ(Alpha(fading), 128u);
    Tick(bar, 0.1f);
    Frame();
    EXPECT_TRUE(Layer(bar, 5).empty());

    // The cases build on each other and their order matters: first 80 alone, then both, then 83
    // alone, then neither. Layer 9 holds a single model for the combination, and art 0 means that
    // the layer is empty.
    struct OverlayCase {
        uint32_t id, on, art;
    } overlays[] = {{80, 1, 205439}, {83, 1, 205441}, {80, 0, 205440}, {83, 0, 0}};
    for (const OverlayCase &c : overlays) {
        Send(bar, c.id, c.on);
        Frame();
        EXPECT_EQ(Art(bar, 9), c.art ? std::vector<uint32_t>{c.art} : std::vector<uint32_t>{}) << c.id << " " << c.on;
    }
    // Type 9 and subtype 8 are the bar's state at creation and are valid; 10 and 9 are one past
    // them.
    EXPECT_ASSERTS(Send(bar, 84, 10));
    EXPECT_ASSERTS(Send(bar, 85, 9));

    const HFrame wide = Bar(UiCtlProgressStatusProc, kUiCtlProgressStatusNoInsets | kUiCtlProgressStatusDim,
                            {100, 300}, {300, 20});
    const std::vector<UiSkinModel> frame = Models(wide, 6);
    ASSERT_EQ(frame.size(), 1u);
    EXPECT_EQ(frame[0].texture, 205437u);
    // Without insets the content is the full 300 wide, so the frame spans 314. Two pixels are
    // allowed because either edge may be off by one.
    EXPECT_NEAR(frame[0].rect[2] - frame[0].rect[0], 300 + 14, 2 * FrGetPixelSize()) << "grown by 7 left and right";
    for (uint32_t k : {4u, 6u})
        EXPECT_EQ(Alpha(Layer(wide, k)[0]), 60u) << "layer " << k;
    // Type 0 with subtype 8 is style 0, a textured bar. It is drawn first so that the change to
    // type 1 has something it could fade from.
    Send(wide, 84, 0);
    Frame();
    Send(wide, 84, 1);
    Frame();
    EXPECT_TRUE(Layer(wide, 5).empty()) << "style 0x20000 does not fade";
}

// Label and marks share layer 8, so they are told apart by position alone: the last two models are
// the marks, as message 82 asked for two.
TEST_F(UiBarTest, StatusLabelAndMarksKeepClearOfEachOther) {
    const float font = Font();
    const HFrame bar = Bar(UiCtlProgressStatusProc, kCtlProgressCount, {100, 100}, {400, font + 6});
    Send(bar, 82, 2);
    Frame();
    // The label's models first, then the two marks.
    const std::vector<UiSkinModel> models = Models(bar, 8);
    // Also guards the loops below: with fewer than two models, size() - 2 would wrap around to a
    // huge index.
    ASSERT_GT(models.size(), 2u) << "the label \"50 / 100\" and two marks";
    float textRight = -1e30f;
    for (size_t i = 0; i + 2 < models.size(); ++i)
        textRight = std::max(textRight, models[i].rect[2]);
    for (size_t i = models.size() - 2; i < models.size(); ++i) {
        EXPECT_NEAR(models[i].rect[3] - models[i].rect[1], font, FrGetPixelSize());
        EXPECT_GE(models[i].rect[0], textRight) << "the marks start right of the label";
    }
}

// A bar taller than wide is built lying down and turned back: the plain
// bar's filled part stands at the bottom of the bar.
TEST_F(UiBarTest, AVerticalBarFillsFromTheBottom) {
    // The insets of 2 on each side leave a content of 20 x 200. At 25 of 100 the filled part is 50
    // high, and as y grows upwards it spans 0 to 50.
    const HFrame bar = Bar(UiCtlProgressStatusProc, 0, {600, 100}, {24, 204}, 25);
    ASSERT_EQ(Layer(bar, 4).size(), 1u);
    const HGrModel model = Layer(bar, 4)[0];
    // The vertices are stored lying down, so they say nothing about the bar on screen until the
    // model's own matrix is applied. Loading it leaves it on top of the model stack, where it is
    // read next.
    GrModelLoadTransform(model, 0);
    const GrTransform *t = GrTransGetTop(GR_TRANS_MODEL);
    float rect[4] = {1e30f, 1e30f, -1e30f, -1e30f};
    for (const FrProbeVertex &v : FrModelVertices(model)) {  // the filled part
        // The bar is flat, so z is left out; the fourth column holds the shift.
        const float x = t->m[0][0] * v.x + t->m[0][1] * v.y + t->m[0][3];
        const float y = t->m[1][0] * v.x + t->m[1][1] * v.y + t->m[1][3];
        rect[0] = std::min(rect[0], x), rect[1] = std::min(rect[1], y);
        rect[2] = std::max(rect[2], x), rect[3] = std::max(rect[3], y);
    }
    EXPECT_EQ(std::vector<float>(rect, rect + 4), (std::vector<float>{0, 0, 20, 50}));
}

// Message 81 sets the fill colour and 80 starts the flash. Layer 0 is the background, layer 1 the
// fill.
TEST_F(UiBarTest, EffectBarDrawsItsFillAndFlashes) {
    const HFrame bar = Bar(UiCtlProgressEffectProc, 0, {100, 100}, {200, 12});
    FrSize desired{};
    const FrSize available{200, 100};
    FrMeasure(&desired, bar, &available);
    // The bar asks for three pixels of height however much is offered; here 100 is available.
    EXPECT_FLOAT_EQ(desired.h, 3 * FrGetPixelSize());
    SendColor(bar, 81, 0xFF0000FF);
    Frame();
    // At 50 of 100 the fill ends 100 into the 200 wide bar, so the probes at 50 and 150 lie well
    // clear of the boundary.
    EXPECT_EQ(At(100 + 50, 106), 0xFF0000FFu) << "the fill up to half";
    EXPECT_EQ(At(100 + 150, 106) & 0xFFFFFF, 0u) << "the black background after it";

    Send(bar, 80, 0);
    OwnClock(bar);
    ASSERT_EQ(Layer(bar, 1).size(), 1u);
    const HGrModel fill = Layer(bar, 1)[0];
    EXPECT_EQ(Color(fill), 0xFFFFFFFFu) << "a full flash is white";
    // One step of 0.5 s leaves 9/19 of the flash: 255 x 9/19 = 120.8.
    Tick(bar, 0.5f);
    // Red and green go from 0 towards white by 120.8, rounded to 121 = 0x79. Blue is 255 in both
    // colours and does not move.
    EXPECT_EQ(Color(fill), 0xFF7979FFu);
    FrSetAlpha(bar, 0.5f);
    // 0.5 x 0.5 x 255 = 63.75, rounded to 64, and the same for the background.
    EXPECT_EQ(Alpha(fill), 64u) << "alpha squared";
    EXPECT_EQ(Alpha(Layer(bar, 0)[0]), 64u);

    const HFrame flat = Bar(UiCtlProgressEffectProc, 0, {100, 300}, {200, 0.4f * FrGetPixelSize()});
    EXPECT_TRUE(Layer(flat, 0).empty() && Layer(flat, 1).empty()) << "less than a pixel high, nothing drawn";
}

// A value of 50 over a maximum of 0 is compared with a real empty bar, 0 of 100, of the same kind
// and size. So the test holds no coordinates and does not depend on a kind's insets.
TEST_F(UiBarTest, AnEmptyMaximumDrawsAnEmptyBarOfEveryKind) {
    for (FrProc proc : {UiCtlProgressStyledProc, UiCtlProgressMissionProc, UiCtlProgressStatusProc}) {
        const HFrame none = Bar(proc, 0, {100, 100}, {300, 20}, 50, 0);
        const HFrame empty = Bar(proc, 0, {100, 200}, {300, 20}, 0, 100);
        ASSERT_EQ(Layer(none, 4).size(), 1u);
        ASSERT_EQ(Layer(empty, 4).size(), 1u);
        EXPECT_EQ(Xs(Layer(none, 4)[0]), Xs(Layer(empty, 4)[0]));
        FrDestroy(none);
        FrDestroy(empty);
    }
}

// The models alone: a textured bar is the layout's quads at the bar's
// height with the image's full texture height; the plain bar splits at the
// value, a value past the maximum filling it.
TEST_F(UiBarTest, TexturedAndPlainBarModels) {
    HGrMaterial material = GrBuildColorMaterialDefault(0xFFFFFFFF);
    // The texture corners are off 0 and 1 and differ from each other, so a swapped or ignored
    // corner shows up in the vertices.
    const UiCtlProgressStyle style{material, {0.125f, 0.25f, 0.875f, 0.75f, 256, 16, 180, 186}};
    const FrQuadRect bar{10, 4, 300, 20};
    // Empty, partly filled and full, out of 5. The layout may give a different number of quads for
    // each, up to three, hence the check against n.
    for (uint32_t value : {0u, 2u, 5u}) {
        UiCtlProgressQuad q[3];
        const uint32_t n = UiCtlProgressBarLayout(bar.x0, bar.x1, style.image, value, 5, q);
        HGrModel model = UiCtlProgressBarModel(bar, style, value, 5);
        const std::vector<FrProbeVertex> v = FrModelVertices(model);
        ASSERT_EQ(v.size(), 4 * n);
        for (uint32_t i = 0; i < n; ++i) {
            // Bit 0 of j picks the right side and bit 1 the top, so the corners come as bottom
            // left, bottom right, top left, top right.
            for (uint32_t j = 0; j < 4; ++j) {
                const FrProbeVertex &p = v[4 * i + j];
                EXPECT_EQ(p.x, j & 1 ? q[i].x1 : q[i].x0);
                EXPECT_EQ(p.s, j & 1 ? q[i].u1 : q[i].u0);
                EXPECT_EQ(p.y, j & 2 ? bar.y1 : bar.y0);
                EXPECT_EQ(p.t, j & 2 ? 0.25f : 0.75f) << "the image's top at the bar's top";
            }
        }
        EXPECT_EQ(GrModelFromHandle(model)->renderClass, 6u);
        // The test owns the model handle it was given and closes it; the material is used for all
        // three values and closed after the loop.
        HandleClose(HandleOf(model));
    }
    HandleClose(HandleOf(material));

    // The split is the right end of the first part: 10 + 290 x 1/4 = 82.5. With 0 of 0 it stays at
    // the left end, 10, and 9 of 4 stops at the right end, 300.
    struct PlainCase {
        uint32_t value, maximum;
        float split;
    } plains[] = {{1, 4, 82.5f}, {0, 0, 10}, {9, 4, 300}};
    for (const PlainCase &c : plains) {
        HGrModel model = UiCtlProgressPlainBarModel(bar, c.value, c.maximum);
        ASSERT_EQ(GrModelFromHandle(model)->partCount, 2u);
        EXPECT_EQ(FrModelVertices(model)[1].x, c.split) << c.value << " of " << c.maximum;
        HandleClose(HandleOf(model));
    }
}

}  // namespace
