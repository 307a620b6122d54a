// The product's drawing routines and decoration procs: what each adds to
// a frame's content layers (texture, rectangle, cell), the load screen's
// strip at two widths, the cell rules, the anchor rule against an
// independent python model, the fan and the random bytes.
#include <algorithm>
#include <set>
#include <sstream>
#include <vector>

#include "Base/rtl/Random.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrModel.h"
#include "Ui/Controls/UiArtApi.h"
#include "Ui/Controls/UiSkinFixture.h"

namespace {

// A frame whose draw message runs the routine under test on the layers it
// names.
struct DrawCase {
    // A plain function pointer, so a lambda given to Drawn cannot capture; whatever it needs
    // beyond the frame and the parameters has to come from globals.
    void (*draw)(HFrame frame, const FrDrawParams *p);
};
DrawCase g_draw{};

// Runs the routine in g_draw before the default handling, on the draw message only; with no
// routine set it behaves as FrDefProc alone.
uintptr_t DrawingProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgDraw && g_draw.draw)
        g_draw.draw(msg->frame, UiArg<kFrMsgDraw>(value));
    return FrDefProc(msg, value, out);
}

class UiArt : public UiSkinFixture {
protected:
    void SetUp() override {
        UiSkinFixture::SetUp();
        if (HasFatalFailure())
            return;
        parent = MakeParent();
    }
    void TearDown() override {
        // The routine is cleared before the base teardown, so a draw message sent while the frames
        // go runs nothing.
        g_draw = {};
        UiSkinFixture::TearDown();
    }
    // A frame drawn by the routine, placed at (100, 100).
    HFrame Drawn(void (*draw)(HFrame, const FrDrawParams *), FrSize size = {200, 40}) {
        // Set before the frame exists, so its first draw already finds the routine. There is one
        // g_draw for all frames: a second call changes what an earlier frame from here draws, so
        // the tests destroy one before making the next.
        g_draw.draw = draw;
        return Place(FrCreate(parent, 0, 2, DrawingProc, 0, nullptr), {100, 100}, size);
    }
    // The edges come in the order left, bottom, right, top, and want must hold at least four
    // values.
    static void ExpectRect(const UiSkinModel &m, std::vector<float> want) {
        for (size_t i = 0; i < 4; ++i)
            EXPECT_NEAR(m.rect[i], want[i], 0.01f) << "edge " << i;
    }

    HFrame parent = 0;
};

// The flags of the current border case, global because the drawing lambda cannot capture them;
// they must be set before Drawn and stay put until the models are read.
uint32_t g_first = 0, g_second = 0;

TEST_F(UiArt, TheBorderGrowsByTwoAndTakesItsImageFromTheFlags) {
    struct Case {
        uint32_t first, second, image;
    };
    for (const Case c : {Case{0, 0, 0}, Case{1, 0, 122681}, Case{0, 1, 122679}, Case{1, 1, 122683}}) {
        g_first = c.first;
        g_second = c.second;
        const HFrame f = Drawn([](HFrame frame, const FrDrawParams *p) {
            // p->layers is a bit mask of the layers being redrawn. The routine adds to layer 3
            // only when bit 3 is set, and Models(f, 3) reads that same layer.
            if (p->layers & (1u << 3))
                UiArtDrawBorder(frame, {10, 5, 60, 25}, 3, g_first, g_second, nullptr);
        });
        const std::vector<UiSkinModel> models = Models(f, 3);
        EXPECT_EQ(UiArtBorderImage(c.first, c.second), c.image);
        if (!c.image) {
            EXPECT_TRUE(models.empty()) << "no flag, no border";
        } else {
            ASSERT_FALSE(models.empty()) << c.first << c.second;
            for (const UiSkinModel &m : models)
                EXPECT_EQ(m.texture, c.image);
            // The rectangle {10, 5, 60, 25} moved out by 2 on each side: 10 - 2 = 8, 5 - 2 = 3, 60
            // + 2 = 62, 25 + 2 = 27.
            ExpectRect(models[0], {8, 3, 62, 27});
        }
        FrDestroy(f);
    }
}

// The band's proc draws on every draw message: its one model lies along
// the lower edge outside the caret layer (whose models show only while the
// frame holds the focus), and the picture shows it in the art's own colour
// (the texture's 5-6-5 form rounds each channel by at most 2).
TEST_F(UiArt, TheBandProcShowsTheBandAlongTheLowerEdge) {
    const HFrame f = Place(FrCreate(parent, 0, 2, UiArtBandProc, 0, nullptr), {100, 100}, {640, 200});
    const std::vector<UiSkinModel> band = Models(f, 6);
    ASSERT_EQ(band.size(), 1u);
    EXPECT_EQ(band[0].texture, 164426u);
    ExpectRect(band[0], {0, 0, 640, 64});
    EXPECT_TRUE(Models(f, 7).empty()) << "the caret layer hides the band";
    const auto near = [](uint32_t got, uint32_t want) { return ColorNear(got, want, 2); };
    // The frame stands at (100, 100), so these points are 10, 32 and 60 units above its lower
    // edge, at its left, middle and right: all inside a band that runs from 0 to 64.
    for (const FrPoint p : {FrPoint{110, 110}, FrPoint{420, 132}, FrPoint{730, 160}}) {
        const uint32_t c = At(p.x, p.y);
        EXPECT_TRUE(near(c, 0xFF505060u)) << std::hex << c << " at " << std::dec << p.x << "," << p.y;
    }
    // 180 on the screen is 80 in the frame, above the band but still well inside the frame's 200
    // units.
    EXPECT_FALSE(near(At(420, 180), 0xFF505060u)) << "the band is 64 units high";
}

TEST_F(UiArt, TheMarkerSitsLeftOfTheRectangleBesideItsUpperEdge) {
    const HFrame f = FrCreate(parent, 0, 2, UiArtMarkerProc, 0, nullptr);
    Place(f, {300, 300}, {120, 30});
    const std::vector<UiSkinModel> marker = Models(f, 4);
    ASSERT_EQ(marker.size(), 1u);
    EXPECT_EQ(marker[0].texture, 192402u);
    // A square of 16 units that ends at the frame's left edge. With a height of 30 it reaches from
    // 18 to 34, so 12 units lie below the upper edge and 4 above it.
    ExpectRect(marker[0], {-16, 30 - 12, 0, 30 + 4});
}

TEST_F(UiArt, ThePanelAnswersItsInsetsIsNeverHitAndDrawsItsBackground) {
    const HFrame f = FrCreate(parent, 0, 2, UiArtPanelProc, 0, nullptr);
    Place(f, {300, 300}, {200, 100});
    const FrInsets in = FrGetInsets(f);
    EXPECT_EQ(std::vector<float>({in.left, in.bottom, in.right, in.top}), std::vector<float>({8, 14, 16, 10}));
    const std::vector<UiSkinModel> back = Models(f, 0);
    ASSERT_FALSE(back.empty());
    EXPECT_EQ(back[0].texture, 164437u);
    // The middle of the panel, which covers 300 to 500 by 300 to 400, so a miss cannot come from
    // the position.
    MoveTo(400, 350);
    EXPECT_NE(FrGetMouseOverFrame(), f) << "message 21 answers 0: the panel takes no mouse";
}

// The drawn cell of an image-list button: cells side by side in a row of the
// image, then the next row.
int32_t CellOf(const UiSkinModel &m, float cellW, float cellH, float imageW, float imageH) {
    // The cast drops a part cell at the right end of a row: 128 / 21 gives 6 cells, and the last 2
    // pixels belong to none.
    const int32_t perRow = int32_t(imageW / cellW);
    // The row times the cells per row, plus the column. In a 64 x 32 image of 32 x 16 cells, s = 0
    // and t = 0.5 give row 1, column 0, so cell 2. The added 0.01 keeps a quotient such as 1.9999
    // from being cut down to 1.
    return int32_t(m.t * imageH / cellH + 0.01f) * perRow + int32_t(m.s * imageW / cellW + 0.01f);
}

TEST_F(UiArt, TabsAndWindowButtonsDrawTheCellOfTheirState) {
    // The rules themselves.
    struct TabCase {
        UiArtTabState state;
        uint32_t cell;
    };
    // Any one of the last three flags alone gives cell 1; the first flag gives cell 2 even with
    // all the others set.
    for (const TabCase c : {TabCase{{false, false, false, false}, 0}, TabCase{{false, true, false, false}, 1},
                            TabCase{{false, false, true, false}, 1}, TabCase{{false, false, false, true}, 1},
                            TabCase{{true, true, true, true}, 2}})
        EXPECT_EQ(UiArtTabCell(c.state), c.cell);
    struct WindowCase {
        uint32_t style;
        bool pushed;
        uint32_t cell;
    };
    // The cells come in pairs, plain and then pushed: 0 and 1 without a style bit, 2 and 3 for
    // restore, 4 and 5 for minimise. With both bits set minimise wins, hence cell 4 in the last
    // case.
    for (const WindowCase c :
         {WindowCase{0, false, 0}, WindowCase{0, true, 1}, WindowCase{kUiArtWindowButtonRestore, false, 2},
          WindowCase{kUiArtWindowButtonRestore, true, 3}, WindowCase{kUiArtWindowButtonMinimise, false, 4},
          WindowCase{kUiArtWindowButtonMinimise, true, 5},
          WindowCase{kUiArtWindowButtonMinimise | kUiArtWindowButtonRestore, false, 4}})
        EXPECT_EQ(UiArtWindowButtonCell(c.style, c.pushed), c.cell) << std::hex << c.style << c.pushed;

    // As drawn: a window button held down shows the next cell, a tab under
    // the mouse is lit and a disabled one greyed.
    const HFrame restore = FrCreate(parent, kUiArtWindowButtonRestore, 2, UiArtWindowButtonProc, 0, nullptr);
    Place(restore, {100, 100}, {21, 21});
    std::vector<UiSkinModel> face = Models(restore, 0);
    ASSERT_EQ(face.size(), 1u);
    EXPECT_EQ(face[0].texture, 143762u);
    EXPECT_EQ(CellOf(face[0], 21, 21, 128, 32), 2);
    // The mouse is brought over the button first; (110, 110) lies inside its square from 100 to
    // 121.
    MoveTo(110, 110);
    Press(110, 110);
    face = Models(restore, 0);
    ASSERT_EQ(face.size(), 1u);
    EXPECT_EQ(CellOf(face[0], 21, 21, 128, 32), 3) << "pushed: the next cell";
    // Let go before the tab is looked at, so that no held button influences what the tab shows
    // under the mouse.
    Release(110, 110);

    const HFrame t = FrCreate(parent, 0, 3, CtlBtnProc, 0, nullptr);
    // A tab is a plain button control with the tab proc pushed over it; the button proc has to be
    // there first.
    FrPushProc(t, UiArtTabProc, 0);
    Place(t, {300, 100}, {32, 16});
    // The tab's natural size is exactly one cell, 32 x 16, of its 64 x 32 image.
    FrSize measured{};
    FrMeasureUnbounded(&measured, t);
    EXPECT_EQ(measured.w, 32.0f);
    EXPECT_EQ(measured.h, 16.0f);
    std::vector<UiSkinModel> cell = Models(t, 0);
    ASSERT_EQ(cell.size(), 1u);
    EXPECT_EQ(cell[0].texture, 151338u);
    EXPECT_EQ(CellOf(cell[0], 32, 16, 64, 32), 0);
    MoveTo(310, 105);
    cell = Models(t, 0);
    ASSERT_EQ(cell.size(), 1u);
    EXPECT_EQ(CellOf(cell[0], 32, 16, 64, 32), 1) << "under the mouse";
    // The mouse has not moved away, so this also shows that disabled wins over lit.
    FrEnable(t, 0);
    Frame();
    cell = Models(t, 0);
    ASSERT_EQ(cell.size(), 1u);
    EXPECT_EQ(CellOf(cell[0], 32, 16, 64, 32), 2) << "disabled";
}

// The strip's vertices for a frame of the width: its corners' x and s
// values and its y extent.
struct Strip {
    // Sets, because neighbouring quads repeat their corners: each distinct coordinate is kept once
    // and in ascending order.
    std::set<float> x, s;
    float bottom, top;
};

TEST_F(UiArt, TheLoadDecorationKeepsItsEndsAndStretchesItsMiddle) {
    struct Case {
        float width;
        std::set<float> x;
    };
    // 1/256 and 1 - 1/256, like 0.375 and 0.625, are exact in a float, so the sets can be compared
    // for equality without a tolerance.
    const float inset = 1.0f / 256;
    // At width 1000 each end keeps its 384 units and the middle fills 384 to 616. At 600 two ends
    // would need 768, so each is cut to half the width, 300, and the middle has no width: its two
    // x values fall together in the set while all four s values remain.
    for (const Case &c : {Case{1000, {0, 384, 616, 1000}}, Case{600, {0, 300, 600}}}) {
        const HFrame f = Drawn(
            [](HFrame frame, const FrDrawParams *p) {
                if (p->layers & (1u << 2))
                    UiArtDrawLoadDecoration(frame, {0, 0, p->width, p->height}, 2);
            },
            {c.width, 500});
        const CArray<FrContentLayer> &layers = FrLookup(f)->content.layers;
        ASSERT_GT(layers.count, 2u);
        ASSERT_EQ(layers.data[2].count, 1u) << "one flat model";
        // The extent starts inside out, so the first vertex sets both bottom and top.
        Strip strip{{}, {}, 1e9f, -1e9f};
        for (const FrProbeVertex &v : FrModelVertices(layers.data[2].models[0])) {
            strip.x.insert(v.x);
            strip.s.insert(v.s);
            strip.bottom = std::min(strip.bottom, v.y);
            strip.top = std::max(strip.top, v.y);
            EXPECT_TRUE(v.t == inset || v.t == 1 - inset) << v.t;
        }
        EXPECT_EQ(strip.x, c.x) << c.width;
        EXPECT_EQ(strip.s, (std::set<float>{inset, 0.375f, 0.625f, 1 - inset})) << c.width;
        // The strip is 128 units high and hangs from the upper edge of the 500-unit frame,
        // covering 372 to 500.
        EXPECT_EQ(strip.bottom, 500 - 128.0f);
        EXPECT_EQ(strip.top, 500.0f);
        const std::vector<UiSkinModel> m = Models(f, 2);
        ASSERT_EQ(m.size(), 1u);
        EXPECT_EQ(m[0].texture, 205455u);
        FrDestroy(f);
    }
}

TEST(UiArtRules, AnchorsAgreeWithTheModelOverRandomRectangles) {
    // The model runs as a separate program and prints its cases, eight numbers each: position,
    // size, container size, the noCentre flag and the anchors it expects.
    const CommandRun run =
        RunCommand(std::string(VdSystemPython()) + " " + VdSourcePath("/tests/Ui/Controls/ui_anchors_model.py"));
    ASSERT_EQ(run.status, 0) << run.output;
    std::istringstream lines(run.output);
    float x, y, w, h, cw, ch;
    uint32_t noCentre, anchors;
    size_t rows = 0;
    std::set<uint32_t> seen;
    // Reading stops at the end of the output and just as quietly at a word that is not a number,
    // so the row count below is what proves that all cases were compared.
    while (lines >> x >> y >> w >> h >> cw >> ch >> noCentre >> anchors) {
        ++rows;
        seen.insert(anchors);
        ASSERT_EQ(UiChooseAnchors({x, y}, {w, h}, {cw, ch}, noCentre), anchors)
            << x << " " << y << " " << w << " " << h << " in " << cw << " x " << ch << " noCentre " << noCentre;
    }
    EXPECT_EQ(rows, 4000u);
    // Three answers for each of the two axes make the nine combinations.
    EXPECT_EQ(seen.size(), 9u) << "every combination of the axes' answers occurs";
}

TEST(UiArtRules, RandomBytesAreTheGeneratorsHighBitsBelow128) {
    // The same seeds are set twice: the first run draws the expected values straight from the
    // generator, the second lets UiRandomBytes draw the same sequence.
    RandomSetSeeds(7, 11);
    std::vector<uint32_t> want;
    // Each draw loses its lowest two bits and keeps the next seven, so 0x3FF gives 0x7F and no
    // value exceeds 127. One draw is taken per byte; an extra draw anywhere would shift every
    // later value.
    for (uint32_t i = 0; i < kUiRandomBytes; ++i)
        want.push_back((RandomGet() >> 2) & 0x7f);
    RandomSetSeeds(7, 11);
    // One byte more than the routine fills, set to a mark that no value below 128 can equal, so a
    // write past the end shows.
    uint8_t bytes[kUiRandomBytes + 1];
    bytes[kUiRandomBytes] = 0xEE;
    UiRandomBytes(bytes);
    EXPECT_EQ(std::vector<uint32_t>(bytes, bytes + kUiRandomBytes), want);
    EXPECT_EQ(bytes[kUiRandomBytes], 0xEE) << "26 bytes, no more";
}

TEST_F(UiArt, TheFanHasTheApexTheMovedPointsAndThePoints) {
    const Vec3 apex{0, 0, 0};
    // The offsets are added to the points, not to the apex: 100 + 10 gives the 110 expected of the
    // outer wedge.
    const Vec3 offsets[2] = {{10, 0, 0}, {0, 10, 0}};
    const Vec3 points[2] = {{100, 0, 0}, {0, 100, 0}};
    HGrGeoset fan = UiArtBuildFan(apex, 2, offsets, points);
    ASSERT_TRUE(fan);
    HGrMaterial material = GrBuildColorMaterialDefault(0xFFFFFFFF);
    const HHandle geometry = HandleOf(fan);
    HGrModel model = GrModelCreate(1, &geometry, &material, nullptr, nullptr);
    ASSERT_TRUE(model);
    // The geoset's vertices: position, blend group, texture coordinates.
    const GrGeoset *g = FrModelGeoset(model);
    ASSERT_TRUE(g && g->store);
    ASSERT_EQ(g->store->format, kUiArtFanFormat);
    // Laid over the raw vertex bytes, so the fields must match the geoset's format in order and
    // size: three floats, a 32-bit group and two floats, 24 bytes. The stride is checked before
    // the copy for that reason.
    struct FanVertex {
        float x, y, z;
        uint32_t group;
        float s, t;
    };
    ASSERT_EQ(g->stride, sizeof(FanVertex));
    std::vector<FanVertex> v(g->store->vertexCount);
    std::memcpy(v.data(), g->store->bytes.data, v.size() * sizeof(FanVertex));
    std::vector<std::vector<float>> triangles;
    // Read through the indices, so the check does not depend on where a vertex is stored or
    // whether the two wedges share the apex.
    for (const uint16_t i : FrModelIndices(model)) {
        ASSERT_LT(i, v.size());
        triangles.push_back({v[i].x, v[i].y, float(v[i].group)});
    }
    EXPECT_EQ(triangles, (std::vector<std::vector<float>>{
                             {0, 0, 0}, {110, 0, 1}, {0, 110, 1}, {0, 0, 0}, {100, 0, 2}, {0, 100, 2}}))
        << "the outer wedge through the moved points (group 1), the inner one through the points (group 2)";
    // The test still owns its handles to the material and the geometry after making the model, so
    // all three are closed here.
    HandleClose(HandleOf(model));
    HandleClose(HandleOf(material));
    HandleClose(geometry);
    EXPECT_ASSERTS(UiArtBuildFan(apex, 3, offsets, points));
}

}  // namespace
