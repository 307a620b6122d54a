// Display controls: the image's placement modes and point mapping, its
// measure; the static text's measure, stored and shown texts, language
// changes and the kept models' recolouring without a relayout; the
// image-list cell; and that all three let the pointer through.
#include <cmath>
#include <string>
#include <vector>

#include "Base/rtl/Prop.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Frame/FrFixture.h"
#include "Engine/Frame/FrModelProbe.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrModelInt.h"
#include "Text/TextApi.h"
#include "CtlTestProcs.h"

namespace {


// Fixture that runs the real layout and content passes: Child places a control under the parent,
// Layer rebuilds one layer and returns its models, and Measure and Map ask the control directly.
// The property context and the window size are set before the base fixture starts.
class CtlDisplay : public FrFixture {
protected:
    void SetUp() override {
        context = PropContextCreate(kPropInteractive);
        PropSetContext(context);
        events.size = EvtWindowSize{1600, 1200};  // one unit a pixel
        FrFixture::SetUp();
        FrLayoutRun();
        const FrCellSize line{16, 16};
        FrFontDefine(0, 0, 0, 0, &line, 0, nullptr, nullptr);
        parent = Create(0, kParent);
        const FrPoint at{0, 0};
        const FrSize size{800, 600};
        FrSetRect(parent, &at, &size);
        // Shared by the image tests. This handle belongs to the fixture and is closed in TearDown,
        // apart from the handles the controls hold.
        material = GrBuildColorMaterial(0xFF336699u, 0, 0);
    }
    void TearDown() override {
        HandleClose(HandleOf(material));
        FrFixture::TearDown();
        PropSetContext(nullptr);
        PropContextDestroy(context);
    }
    // The frame lies at (10, 10) in its parent, yet the tests expect vertices from (0, 0), since
    // content is drawn in the frame's own coordinates. The layout runs here so that the size is in
    // force before anything is drawn or measured.
    HFrame Child(FrProc proc, uint32_t style, float w, float h, uintptr_t param = 0) {
        const HFrame f = Create(parent, proc, style, param);
        const FrPoint at{10, 10};
        const FrSize size{w, h};
        FrSetRect(f, &at, &size);
        FrLayoutRun();
        return f;
    }
    // Rebuilds the frame's content; returns the models the layer holds.
    static std::vector<HGrModel> Layer(HFrame frame, uint32_t layer, bool invalidate = true) {
        // With false the pass redraws only what the control itself asked for, which is how a test
        // sees that nothing was asked.
        if (invalidate)
            FrInvalidateLayers(frame, 1u << layer);
        FrContentTick(0.0f);
        std::vector<HGrModel> out;
        const FrContentPart *c = &FrLookup(frame)->content;
        // A layer the frame has not created yet gives an empty vector, the same as one without
        // models.
        if (c->layers.count > layer)
            out.assign(c->layers.data[layer].models, c->layers.data[layer].models + c->layers.data[layer].count);
        return out;
    }
    static FrSize Measure(HFrame frame, float w, float h) {
        // The negative start values show up in a comparison if the control leaves the size
        // unwritten.
        FrSize out{-1, -1};
        const FrSize available{w, h};
        FrMeasure(&out, frame, &available);
        return out;
    }
    // Message 70 maps an image point to the frame and 71 a frame point to the image. The start
    // value of -99 is outside the answers expected here, so an unanswered message is noticed.
    static FrPoint Map(HFrame frame, uint32_t id, float x, float y) {
        FrPoint out{-99, -99};
        CtlImgPointMsg m{x, y, &out};
        FrSendMsg(frame, id, reinterpret_cast<uintptr_t>(&m), nullptr);
        return out;
    }

    CPropContext *context = nullptr;
    HFrame parent = 0;
    HGrMaterial material = nullptr;
};

// ---------------------------------------------------------------------------
// Image
// ---------------------------------------------------------------------------
TEST_F(CtlDisplay, ImagePlacementModesOfA200By100ImageInA100By100Frame) {
    struct Case {
        const char *name;
        uint32_t style;
        FrQuadRect drawn;   // the quad
        float s0, s1;       // the texture's horizontal span shown
        FrQuadRect placed;  // where the whole image lies
    };
    // A 200 by 100 image in a square of 100. Fitting scales by 0.5 to 100 by 50 and centres it,
    // from 25 to 75. Filling keeps the scale at 1, so the image is 200 wide: centred it lies from
    // -50 to 150 and shows 50/200 = 0.25 to 0.75 of its width, anchored it lies from 0 to 200 and
    // shows 0 to 0.5.
    const Case cases[] = {
        {"stretch", 0, {0, 0, 100, 100}, 0.0f, 1.0f, {0, 0, 100, 100}},
        {"fit", kCtlImgFit, {0, 25, 100, 75}, 0.0f, 1.0f, {0, 25, 100, 75}},
        {"fill centred", kCtlImgFillCentred, {0, 0, 100, 100}, 0.25f, 0.75f, {-50, 0, 150, 100}},
        {"fill anchored", kCtlImgFillAnchored, {0, 0, 100, 100}, 0.0f, 0.5f, {0, 0, 200, 100}},
        {"anchored wins", kCtlImgFillAnchored | kCtlImgFillCentred, {0, 0, 100, 100}, 0.0f, 0.5f, {0, 0, 200, 100}},
        {"fit ignored with fill", kCtlImgFit | kCtlImgFillCentred, {0, 0, 100, 100}, 0.25f, 0.75f, {-50, 0, 150, 100}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The last pair is the natural size, which gives the aspect for fit and fill. Stretching
        // ignores it.
        const CtlImgImage image{material, {1, 1}, {0, 0}, {200, 100}};
        const HFrame f = Child(CtlImgProc, c.style, 100, 100, reinterpret_cast<uintptr_t>(&image));
        const std::vector<HGrModel> models = Layer(f, 5);
        ASSERT_EQ(models.size(), 1u);
        const std::vector<FrProbeVertex> v = FrModelVertices(models[0]);
        ASSERT_EQ(v.size(), 4u);
        // Vertex 0 is the lower-left corner of the quad and vertex 3 the upper-right, so these two
        // give the whole rectangle.
        EXPECT_EQ(v[0].x, c.drawn.x0);
        EXPECT_EQ(v[0].y, c.drawn.y0);
        EXPECT_EQ(v[3].x, c.drawn.x1);
        EXPECT_EQ(v[3].y, c.drawn.y1);
        EXPECT_FLOAT_EQ(v[0].s, c.s0);
        EXPECT_FLOAT_EQ(v[3].s, c.s1);
        // Only the length of the span matters here, not the direction in which it runs.
        EXPECT_FLOAT_EQ(std::fabs(v[3].t - v[0].t), 1.0f) << "the whole height is shown";
        // The placed rectangle through the point mapping: image (0, 0) is
        // its upper-left corner, (1, 1) the lower-right.
        const FrPoint topLeft = Map(f, 70, 0, 0), bottomRight = Map(f, 70, 1, 1);
        EXPECT_EQ(topLeft.x, c.placed.x0);
        // Image points count down from the top while frame points count up, so the image's upper
        // edge is the larger y.
        EXPECT_EQ(topLeft.y, c.placed.y1);
        EXPECT_EQ(bottomRight.x, c.placed.x1);
        EXPECT_EQ(bottomRight.y, c.placed.y0);
        FrDestroy(f);
    }
}

TEST_F(CtlDisplay, ImageWithoutAreaOrNaturalSizeDrawsNoNonsense) {
    // A frame without area draws nothing; an image without a natural size
    // has no aspect to fit or fill and stretches.
    const CtlImgImage unsized{material, {1, 1}, {0, 0}, {0, 0}};
    // Has neither an area nor an image aspect, so both divisions that filling needs would be by
    // zero.
    const HFrame flat = Child(CtlImgProc, kCtlImgFillCentred, 0, 0, reinterpret_cast<uintptr_t>(&unsized));
    EXPECT_TRUE(Layer(flat, 5).empty());
    // Fit is asked for, but without an aspect the quad covers the whole 100 by 50 frame.
    const HFrame f = Child(CtlImgProc, kCtlImgFit, 100, 50, reinterpret_cast<uintptr_t>(&unsized));
    const std::vector<HGrModel> models = Layer(f, 5);
    ASSERT_EQ(models.size(), 1u);
    const std::vector<FrProbeVertex> v = FrModelVertices(models[0]);
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[0].x, 0.0f);
    EXPECT_EQ(v[0].y, 0.0f);
    EXPECT_EQ(v[3].x, 100.0f);
    EXPECT_EQ(v[3].y, 50.0f);
}

TEST_F(CtlDisplay, ImagePointMappingRoundTripsOverThePlacedRectangle) {
    const CtlImgImage image{material, {1, 1}, {0, 0}, {200, 100}};
    const HFrame f = Child(CtlImgProc, kCtlImgFillCentred, 100, 100, reinterpret_cast<uintptr_t>(&image));
    Layer(f, 5);
    // The placed rectangle's upper-left corner is the image's (0, 0).
    const FrPoint origin = Map(f, 71, -50, 100);
    EXPECT_EQ(origin.x, 0.0f);
    EXPECT_EQ(origin.y, 0.0f);
    // The corner lies outside the 100 wide frame: the mapping uses the placed rectangle, from -50
    // to 150, and does not clip to what is visible.
    const FrPoint corner = Map(f, 70, 1, 1);
    EXPECT_EQ(corner.x, 150.0f);
    EXPECT_EQ(corner.y, 0.0f);
    // (50 + 50) / 200 gives 0.5 across, and (100 - 50) / 100 gives 0.5 down from the top.
    const FrPoint mid = Map(f, 71, 50, 50);
    EXPECT_EQ(mid.x, 0.5f);
    EXPECT_EQ(mid.y, 0.5f);
    const FrPoint back = Map(f, 70, mid.x, mid.y);
    EXPECT_EQ(back.x, 50.0f);
    EXPECT_EQ(back.y, 50.0f);
}

TEST_F(CtlDisplay, ImageWithoutAPlacedRectangleMapsEveryPointToTheOrigin) {
    // Created without an image, so there is no placed rectangle to divide by, and the answer is
    // written as (0, 0) instead of being left at the start value.
    const HFrame f = Child(CtlImgProc, 0, 100, 100);
    const FrPoint p = Map(f, 71, 30, 40);
    EXPECT_EQ(p.x, 0.0f);
    EXPECT_EQ(p.y, 0.0f);
    EXPECT_TRUE(Layer(f, 5).empty()) << "no material, nothing drawn";
}

TEST_F(CtlDisplay, ImageMeasureScalesDownKeepingItsAspect) {
    const HFrame f = Child(CtlImgProc, 0, 100, 100);
    const float extent[2] = {1, 1}, origin[2] = {0, 0}, natural[2] = {200, 100};
    CtlImgSetImage(f, material, extent, origin, natural);
    // The smaller of the two ratios scales both sides: 50/200 = 0.25 against 100/100 gives 50 by
    // 25. Below, 20/100 = 0.2 gives 40 by 20.
    const FrSize narrow = Measure(f, 50, 100);
    EXPECT_EQ(narrow.w, 50.0f);
    EXPECT_EQ(narrow.h, 25.0f);
    const FrSize low = Measure(f, 1000, 20);
    EXPECT_EQ(low.w, 40.0f);
    EXPECT_EQ(low.h, 20.0f);
    // The scale stops at 1, so spare room does not enlarge the image.
    const FrSize roomy = Measure(f, 1000, 1000);
    EXPECT_EQ(roomy.w, 200.0f);
    EXPECT_EQ(roomy.h, 100.0f);
}

TEST_F(CtlDisplay, ImageHoldsItsOwnMaterialHandleAndAppliesTextureTransforms) {
    const HFrame f = Child(CtlImgProc, 0, 64, 32);
    HGrMaterial mine = GrBuildColorMaterial(0xFF102030u, 0, 0);
    const float extent[2] = {1, 1}, origin[2] = {0, 0}, natural[2] = {64, 32};
    CtlImgSetImage(f, mine, extent, origin, natural);
    // Closed before the first draw, so the model below can be built only if the control took a
    // handle of its own.
    HandleClose(HandleOf(mine));  // the control keeps its own
    CtlImgTransform t{};
    t.slot = 0;
    // Doubles the first axis and shifts it by 0.5. The second axis stays as it is, so a transform
    // stored with rows and columns swapped would not pass.
    t.rows[0][0] = 2;
    t.rows[1][1] = 1;
    t.rows[2][2] = 1;
    t.rows[0][3] = 0.5f;
    const CtlImgTransforms list{1, &t};
    FrSendMsg(f, 73, reinterpret_cast<uintptr_t>(&list), nullptr);
    const std::vector<HGrModel> models = Layer(f, 5);
    ASSERT_EQ(models.size(), 1u);
    // Slot 0 is the one named in the list sent with message 73. The check is an assertion that
    // ends the test, because the pointer is read right after it.
    const GrTransform *tt = GrModelSetTextureTransform(models[0], 0);
    ASSERT_TRUE(tt);
    EXPECT_EQ(tt->m[0][0], 2.0f);
    EXPECT_EQ(tt->m[0][3], 0.5f);
    EXPECT_EQ(tt->m[1][1], 1.0f);
    FrDestroy(f);
}

// ---------------------------------------------------------------------------
// Static text
// ---------------------------------------------------------------------------
std::u16string Text(const CArray<char16_t> &a) {
    // An empty text still has its terminator and a count of 1. A count of 0 gets a marker, so the
    // two cases cannot be mistaken for each other.
    return a.count ? std::u16string(a.data) : std::u16string(u"<no terminator>");
}

TEST_F(CtlDisplay, TextMeasuresEmptyOrOneLineHighWithoutAText) {
    const HFrame plain = Child(CtlTextProc, 0, 200, 50);
    const HFrame single = Child(CtlTextProc, kCtlTextSingleLine, 200, 50);
    const FrSize a = Measure(plain, 200, 50), b = Measure(single, 200, 50);
    EXPECT_EQ(a.w, 0.0f);
    EXPECT_EQ(a.h, 0.0f);
    EXPECT_EQ(b.w, 0.0f);
    // A single line keeps its height even when empty, so a layout does not jump when the text
    // arrives.
    EXPECT_EQ(b.h, FrGetFontHeight(single));
    // Without this the comparison above would also hold for a font of height 0.
    EXPECT_GT(b.h, 0.0f);
    EXPECT_TRUE(Layer(plain, 6).empty());
}

TEST_F(CtlDisplay, PlainTextIsShownMeasuredAndSurvivesALanguageChange) {
    const HFrame f = Child(CtlTextProc, kCtlTextSingleLine, 300, 50);
    CtlTextSetPlainText(f, u"Gate");
    CArray<char16_t> shown{16}, raw{16};
    CtlTextGetText(f, &shown);
    CtlTextGetRawText(f, &raw);
    EXPECT_EQ(Text(shown), u"Gate");
    EXPECT_EQ(Text(raw), u"Gate");
    const FrSize size = Measure(f, 300, 50);
    // The exact width depends on the built-in font, so it is only required to be positive, while
    // the height is one line.
    EXPECT_GT(size.w, 0.0f);
    EXPECT_EQ(size.h, FrGetFontHeight(f));
    EXPECT_EQ(Layer(f, 6).size(), 1u);
    const FrLanguageMsg language{2, 5};
    FrBroadcast(kFrMsgLanguage, reinterpret_cast<uintptr_t>(&language), nullptr);
    // A plain text is not an encoded one, so the language change must leave no decode request
    // waiting.
    EXPECT_EQ(FrTextDecodePendingForTest(), 0u) << "a plain text is not decoded";
    CtlTextGetText(f, &shown);
    EXPECT_EQ(Text(shown), u"Gate");
}

TEST_F(CtlDisplay, EncodedTextIsStoredAndTheDecodedTextShownAndReplacedOnALanguageChange) {
    const HFrame f = Child(CtlTextProc, 0, 300, 50);
    const std::u16string encoded = TextEncodeId(2050);
    CtlTextSetText(f, encoded.c_str());
    CArray<char16_t> shown{16}, raw{16};
    CtlTextGetText(f, &shown);
    CtlTextGetRawText(f, &raw);
    // No answer has come, so the shown text is empty while the raw text is already there. The
    // layer stays empty too: the encoded form is not drawn.
    EXPECT_EQ(Text(shown), u"");
    EXPECT_EQ(Text(raw), encoded);
    EXPECT_TRUE(Layer(f, 6).empty());
    // The text system answers: shown, and the parent hears code 6 with the slot.
    std::vector<std::pair<uint32_t, uintptr_t>> heard;
    script.on = [&](int, const FrameMsg *msg, uintptr_t value, void *) -> std::optional<uintptr_t> {
        if (msg->id == kFrMsgNotifyChild && msg->frame == parent) {
            const auto *n = reinterpret_cast<const FrNotifyRecord *>(value);
            // The parent may hear other codes as well, and those would upset the comparison with
            // the one expected pair.
            if (n->code == 6)
                heard.push_back({n->code, n->data});
        }
        return std::nullopt;
    };
    FrTextDecodeResetForTest();
    const FrTextDecodedMsg decoded{0, u"Gate of dawn"};
    // Stands in for the text system's answer. The slot 0 in it comes back as the data of the
    // notification.
    FrSendInternal(&FrLookup(f)->msg, kFrMsgTextDecoded, reinterpret_cast<uintptr_t>(&decoded), nullptr);
    EXPECT_EQ(heard, (std::vector<std::pair<uint32_t, uintptr_t>>{{6, 0}}));
    CtlTextGetText(f, &shown);
    // Emptied so that the second read has to write the text again and cannot pass on what the
    // first one left.
    ArrayTruncate(&raw, 0);
    CtlTextGetRawText(f, &raw);
    EXPECT_EQ(Text(shown), u"Gate of dawn");
    EXPECT_EQ(Text(raw), encoded) << "the stored text stays the encoded one";
    EXPECT_EQ(Layer(f, 6).size(), 1u);
    // A language change drops the decoded text and asks again, the flag
    // word as the slot.
    const FrLanguageMsg language{2, 5};
    FrBroadcast(kFrMsgLanguage, reinterpret_cast<uintptr_t>(&language), nullptr);
    CtlTextGetText(f, &shown);
    // What is shown until the answer comes is left open; the old language's text just must not
    // remain.
    EXPECT_NE(Text(shown), u"Gate of dawn");
    // Carries 5, the second word of the language message, as its slot, and the parent must hear
    // the same 5.
    const FrTextDecodedMsg again{5, u"Porte"};
    FrSendInternal(&FrLookup(f)->msg, kFrMsgTextDecoded, reinterpret_cast<uintptr_t>(&again), nullptr);
    CtlTextGetText(f, &shown);
    EXPECT_EQ(Text(shown), u"Porte");
    EXPECT_EQ(heard.back(), (std::pair<uint32_t, uintptr_t>{6, 5}));
}

TEST_F(CtlDisplay, ALateDecodedAnswerDoesNotReplaceAPlainTextSetSince) {
    const HFrame f = Child(CtlTextProc, 0, 300, 50);
    const std::u16string encoded = TextEncodeId(2050);
    CtlTextSetText(f, encoded.c_str());
    CtlTextSetPlainText(f, u"Gate");
    const FrTextDecodedMsg late{0, u"old"};
    // The request for the encoded text was made before the plain one was set, so its answer can
    // still arrive. Showing it would put the old label back.
    FrSendInternal(&FrLookup(f)->msg, kFrMsgTextDecoded, reinterpret_cast<uintptr_t>(&late), nullptr);
    CArray<char16_t> shown{16};
    CtlTextGetText(f, &shown);
    EXPECT_EQ(Text(shown), u"Gate");
}

TEST_F(CtlDisplay, KeptModelsTakeTheModelColourWithoutARelayout) {
    const HFrame f = Child(CtlTextProc, kCtlTextKeepModels, 300, 50);
    CtlTextSetPlainText(f, u"Ember");
    const std::vector<HGrModel> before = Layer(f, 6);
    ASSERT_EQ(before.size(), 1u);
    // White is the colour before one is set, so the later comparison with red shows a real change.
    EXPECT_EQ(GrModelFromHandle(before[0])->parts[0].color, 0xFFFFFFFFu);
    const uint32_t red = 0xFFFF0000u;
    CtlMsg73Set(f, reinterpret_cast<uintptr_t>(&red));
    EXPECT_EQ(FrLookup(f)->content.invalid & (1u << 6), 0u) << "no relayout asked";
    // Passing false matters: an invalidation from the helper would build new models and hide
    // whether the old ones were recoloured.
    const std::vector<HGrModel> after = Layer(f, 6, false);
    EXPECT_EQ(after, before) << "the same models, recoloured in place";
    EXPECT_EQ(GrModelFromHandle(after[0])->parts[0].color, red);
    // A redraw keeps the model colour on the new models.
    const std::vector<HGrModel> redrawn = Layer(f, 6);
    ASSERT_EQ(redrawn.size(), 1u);
    EXPECT_EQ(GrModelFromHandle(redrawn[0])->parts[0].color, red);
}

TEST_F(CtlDisplay, ModelColourOnATextWithoutKeptModelsAsserts) {
    const HFrame f = Child(CtlTextProc, 0, 300, 50);
    const uint32_t red = 0xFFFF0000u;
    // There are no kept models to recolour without the style, so the message is refused with an
    // assertion.
    EXPECT_ASSERTS(CtlMsg73Set(f, reinterpret_cast<uintptr_t>(&red)));
}

// ---------------------------------------------------------------------------
// Image-list cell and the shared rules
// ---------------------------------------------------------------------------
TEST_F(CtlDisplay, ImageListCellDrawsAndMeasuresOnlyWithACell) {
    const FrCellSize cellSize{16, 8};
    HFrameImageList list = FrImgListCreate(kImgFmtArgb8888, 7, 0, &cellSize, 0);
    const uint32_t cell = FrImgListAlloc(list);
    const HFrame f = Child(CtlImageListProc, 0, 32, 32);
    EXPECT_TRUE(Layer(f, 5).empty());
    FrSize s = Measure(f, 100, 100);
    EXPECT_EQ(s.w, 0.0f);
    EXPECT_EQ(s.h, 0.0f);
    // The list is set but the cell is -1, so both the drawing and the measure must look at the
    // cell and not just at the list.
    CtlImageListSetImage(f, list, -1);
    EXPECT_TRUE(Layer(f, 5).empty()) << "cell -1 draws nothing";
    s = Measure(f, 100, 100);
    EXPECT_EQ(s.w, 0.0f);
    CtlImageListSetImage(f, list, int32_t(cell));
    EXPECT_EQ(Layer(f, 5).size(), 1u);
    s = Measure(f, 100, 100);
    EXPECT_EQ(s.w, 16.0f);
    EXPECT_EQ(s.h, 8.0f);
    // Message 71 reads the cell index back from this control.
    EXPECT_EQ(CtlMsg71Get(f), cell);
    HFrameImageList got = nullptr;
    // Neither the empty cell -1 nor an index, so it shows whether the getter wrote its result.
    int32_t gotCell = -5;
    CtlImageListGetImage(f, &got, &gotCell);
    EXPECT_TRUE(got);
    EXPECT_EQ(gotCell, int32_t(cell));
    // The getter gives the caller a handle of its own, which has to be closed apart from the one
    // the test created.
    HandleClose(HandleOf(got));
    HandleClose(HandleOf(list));  // the control keeps its own handle
    EXPECT_EQ(Layer(f, 5).size(), 1u);
    FrDestroy(f);
}

TEST_F(CtlDisplay, AllThreeAreMouseTransparentAfterCreation) {
    const FrProc procs[] = {CtlTextProc, CtlImgProc, CtlImageListProc};
    for (FrProc p : procs) {
        const HFrame f = Child(p, 0, 20, 20);
        // The flags are cleared during creation, so a creator has to set them afterwards, as the
        // next line does.
        EXPECT_EQ(FrLookup(f)->mouse.flags, 0u);
        FrSetMouseFlags(f, 1, 0);
        EXPECT_EQ(FrLookup(f)->mouse.flags, 1u) << "a creator may turn them back on";
    }
}

TEST_F(CtlDisplay, ImagesReportPressHoverAndDragToTheParent) {
    std::vector<std::pair<uint32_t, uintptr_t>> heard;
    script.on = [&](int, const FrameMsg *msg, uintptr_t value, void *) -> std::optional<uintptr_t> {
        if (msg->id == kFrMsgNotifyChild && msg->frame == parent) {
            const auto *n = reinterpret_cast<const FrNotifyRecord *>(value);
            // 6, 7 and 8 are the hover, press and drag codes here. The same number 6 means a shown
            // text when it comes from a text control.
            if (n->code >= 6 && n->code <= 8)
                heard.push_back({n->code, n->data});
        }
        return std::nullopt;
    };
    const FrProc procs[] = {CtlImgProc, CtlImageListProc};
    for (FrProc p : procs) {
        // The list is shared by both procedures, so the first control's entries must not count for
        // the second.
        heard.clear();
        const HFrame f = Child(p, 0, 20, 20);
        FrMouseMsg press{};
        FrSendInternal(&FrLookup(f)->msg, kFrMsgMouseDown, reinterpret_cast<uintptr_t>(&press), nullptr);
        FrSendInternal(&FrLookup(f)->msg, kFrMsgHover, 1, nullptr);
        FrDragMsg drag{};
        FrSendInternal(&FrLookup(f)->msg, kFrMsgDragEnd, reinterpret_cast<uintptr_t>(&drag), nullptr);
        // The data is compared by address: the press and the drag must pass on the very record
        // they were given, and the hover its value of 1, in the order sent.
        EXPECT_EQ(heard,
                  (std::vector<std::pair<uint32_t, uintptr_t>>{
                      {7, reinterpret_cast<uintptr_t>(&press)}, {6, 1}, {8, reinterpret_cast<uintptr_t>(&drag)}}));
    }
}

}  // namespace
