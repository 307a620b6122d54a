// The performance overlay's records, layout, value labels, samples, keys,
// removal and switch are one piece of code under both back ends: these cases
// run over both faces, each through its own entry, frame end and window
// procedure.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <vector>

#include "Engine/Dx/DxPerfHudTestSupport.h"

namespace {

// Series and colours pair up by index: "cpu" red, "gpu" green. With no toggles and a range of 0 to
// 100, one unit of value is a hundredth of the graph's height.
const GraphDesc kBothTwoSeries{{u"cpu", u"gpu"}, {0xFFFF0000u, 0xFF00FF00u}, {0.0f, 100.0f}, {}, 0};
// Mask 0x5 has bits 0 and 2 set, so t0 and t2 start ticked and t1 does not.
const GraphDesc kBothThreeToggles{{u"a"}, {0xFFFFFFFFu}, {0.0f, 1.0f}, {u"t0", u"t1", u"t2"}, 0x5u};

// Each case below is instantiated once for every face in the type list. The fixture's base class
// depends on that type, which is why its members are reached through this->.
TYPED_TEST_SUITE(DxPerfHudFaces, DxBothFaces, DxFaceName);

TYPED_TEST(DxPerfHudFaces, LaysOutFor1024x768AndItsLinesLandThereInAReadBack) {
    using Face = TypeParam;
    // The overlay has to be switched on before any graph is looked up: Graph() reads the overlay's
    // table without testing whether the overlay exists.
    ASSERT_EQ(this->Hud(1), kDdiOk);
    ASSERT_TRUE(this->Overlay());
    EXPECT_EQ(this->Overlay()->visible, 1u);
    EXPECT_EQ(this->Overlay()->graphs.count, 1u) << "one empty slot";
    this->AddGraph(3, kBothTwoSeries);
    ASSERT_TRUE(this->Graph(3));
    ASSERT_EQ(this->holds.size(), 1u);
    // The tuple is device, kind, id. Kind 7 is the same kind the fixture's Release sends to remove
    // a graph.
    EXPECT_EQ(this->holds[0], std::make_tuple(Face::Id(this->x), 7u, 3u)) << "the device holds the graph id";
    EXPECT_EQ(this->Graph(3)->width, 0u) << "laid out on its first draw";

    // The read back draws the overlay, and that draw computes the layout, so the rectangle and the
    // points may only be checked after it.
    const std::vector<uint32_t> px = this->ReadBack();
    const auto *g = this->Graph(3);
    EXPECT_EQ(this->Overlay()->current, 3u);
    EXPECT_EQ(g->left, 4.0f);
    EXPECT_EQ(g->top, 154.0f);
    EXPECT_EQ(g->right, 836.0f);
    EXPECT_EQ(g->bottom, 614.0f);
    for (uint32_t s = 0; s < 2; ++s) {
        // Columns are 2 pixels apart: (836 - 4) / 2 = 416 points, the last of them at x = 834,
        // just inside the right edge.
        ASSERT_EQ(g->points[s].count, 416u);
        EXPECT_EQ(g->points[s].data[415].x, 4.0f + 2 * 415);
        EXPECT_EQ(g->points[s].data[0].y, 614.0f) << "no sample has been laid out yet";
    }
    const auto at = [&](uint32_t xx, uint32_t yy) { return px[yy * 1024 + xx]; };
    // The graph is 614 - 154 = 460 high, so grid lines are 46 apart: the first at 154 + 46 = 200,
    // the last at 154 + 9 * 46 = 568. The legend has one 16-pixel row per series, which puts its
    // bottom at 154 + 2 * 16 = 186.
    struct Pixel {
        uint32_t x, y, colour;
        const char *what;
    } pixels[] = {
        {400, 154, 0xFFFFFFFFu, "graph top edge"},     {4, 400, 0xFFFFFFFFu, "graph left edge"},
        {836, 400, 0xFFFFFFFFu, "graph right edge"},   {400, 200, 0xFF7F7F7Fu, "first grid line, a tenth down"},
        {400, 568, 0xFF7F7F7Fu, "last grid line"},     {400, 180, 0xFF000000u, "between grid lines"},
        {950, 154, 0xFFFFFFFFu, "legend top edge"},    {900, 170, 0xFFFFFFFFu, "legend left edge"},
        {1020, 170, 0xFFFFFFFFu, "legend right edge"}, {960, 186, 0xFFFFFFFFu, "legend bottom, 2 rows down"},
        {2, 400, 0xFF000000u, "left of the graph"},    {870, 400, 0xFF000000u, "between graph and legend"},
    };
    for (const Pixel &p : pixels)
        EXPECT_EQ(at(p.x, p.y), p.colour) << p.what << " (" << p.x << ", " << p.y << ")";
    // Some ink of the title above the graph, in white.
    uint32_t ink = 0;
    // The box covers the 16 rows directly above the graph's top edge. Only a small minimum of
    // white pixels is asked for, so the check does not depend on exact glyph shapes.
    for (uint32_t yy = 138; yy < 154; ++yy)
        for (uint32_t xx = 5; xx < 133; ++xx)
            ink += at(xx, yy) == 0xFFFFFFFFu;
    EXPECT_GT(ink, 20u);
}

TYPED_TEST(DxPerfHudFaces, ValueLabelsAreWholeForARangeOf100AndHaveTwoDecimalsBelowFromTheLowestGridLineUp) {
    using Face = TypeParam;
    ASSERT_EQ(this->Hud(1), kDdiOk);
    // Three ranges give three label steps, each a tenth of the range: 10 for 100, 0.10 for 1 and
    // 0.25 for 2.5.
    this->AddGraph(1, kBothTwoSeries);
    this->AddGraph(2, {{u"a"}, {0xFFFFFFFFu}, {0.0f, 1.0f}, {}, 0});
    this->AddGraph(3, {{u"b"}, {0xFFFFFFFFu}, {0.0f, 2.5f}, {}, 0});
    const char16_t *whole[10] = {u"10", u"20", u"30", u"40", u"50", u"60", u"70", u"80", u"90", u"100"};
    const char16_t *tenths[10] = {u"0.10", u"0.20", u"0.30", u"0.40", u"0.50",
                                  u"0.60", u"0.70", u"0.80", u"0.90", u"1.00"};
    const char16_t *quarters[10] = {u"0.25", u"0.50", u"0.75", u"1.00", u"1.25",
                                    u"1.50", u"1.75", u"2.00", u"2.25", u"2.50"};
    struct Case {
        uint32_t graph;
        const char16_t **lines;
    } cases[] = {{1, whole}, {2, tenths}, {3, quarters}};
    const auto texels = [](auto *t) { return DxTextureTexels<typename Face::SurfaceDesc>(t); };
    for (const Case &c : cases) {
        // Selecting the graph directly avoids the keys. Each graph needs its own frame while on
        // show, since its layout and label texture are checked only after it has been drawn.
        this->Overlay()->current = c.graph;
        this->Frame();
        const auto *g = this->Graph(c.graph);
        ASSERT_TRUE(g->valueLabels);
        // The reference texture is made by the back end's own label routine from the expected
        // strings, so equal texels mean equal text. The test owns it and releases it once
        // compared.
        auto *expected = Face::LabelTexture(this->x, c.lines, 10);
        ASSERT_TRUE(expected);
        typename Face::SurfaceDesc desc{};
        expected->GetLevelDesc(0, &desc);
        EXPECT_EQ(desc.Width, 256u);
        EXPECT_EQ(desc.Height, 256u) << "ten rows of 16 raised to a power of two";
        EXPECT_EQ(texels(g->valueLabels), texels(expected)) << c.graph;
        expected->Release();
        // Quad a (6 vertices each) shows row 9 - a: the top line the
        // maximum, the lowest grid line the first label, the bottom none.
        ASSERT_EQ(g->valueQuads.count, 60u);
        // The top label takes row 9, v = 144 / 256. It starts one pixel right of the graph's edge
        // at 836, and the 8 subtracted from y is half a row, which centres the text on its line.
        EXPECT_EQ(g->valueQuads.data[0].v, 9 * 16 / 256.0f);
        EXPECT_EQ(g->valueQuads.data[0].x, 837.0f);
        EXPECT_EQ(g->valueQuads.data[0].y, 154.0f - 8.0f);
        // Quad 9 takes row 0 and is centred on the lowest grid line: 154 + 414 - 8 = 560.
        EXPECT_EQ(g->valueQuads.data[6 * 9].v, 0.0f);
        EXPECT_EQ(g->valueQuads.data[6 * 9].y, 154.0f + 9 * 46.0f - 8.0f);
    }
}

TYPED_TEST(DxPerfHudFaces, ALongSeriesNameWidensTheLegendLeftwardsAndShowsWhole) {
    // 19 cells of 8 pixels: the legend runs from W - 160 to W - 4 (152 of
    // ink room, 2 pixels inside on each side) and the graph gives way by the
    // same 36 pixels.
    ASSERT_EQ(this->Hud(1), kDdiOk);
    this->AddGraph(2, {{u"Filtered frame time", u"x"}, {0xFF00FF00u, 0xFFFF0000u}, {0.0f, 100.0f}, {}, 0});
    const std::vector<uint32_t> px = this->ReadBack();
    const auto at = [&](uint32_t xx, uint32_t yy) { return px[yy * 1024 + xx]; };
    const uint32_t left = 1024 - 160;
    EXPECT_EQ(at(left, 170), 0xFFFFFFFFu) << "the legend's left edge moved out";
    EXPECT_EQ(at(1020, 170), 0xFFFFFFFFu) << "the right edge stays inside the window";
    const auto *g = this->Graph(2);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->right, 836.0f - 36.0f);
    // With the right edge at 800 the line keeps (800 - 4) / 2 = 398 points instead of 416, so the
    // sweep gets shorter as the legend widens.
    EXPECT_EQ(g->points[0].count, (1024u - 224u - 4u) / 2u);
    uint32_t lastInk = 0;
    // These rows lie within the first legend row, below its top edge. The scan starts right of the
    // graph, so the green line plotted there cannot be mistaken for the name's ink.
    for (uint32_t yy = 155; yy < 170; ++yy)
        for (uint32_t xx = left; xx < 1024; ++xx)
            if (at(xx, yy) == 0xFF00FF00u)
                lastInk = std::max(lastInk, xx);
    // 144 is 18 cells of 8 pixels, so ink beyond it belongs to the nineteenth character.
    EXPECT_GT(lastInk, left + 2 + 144) << "the last cell's ink, past a 128-texel label";
    EXPECT_LT(lastInk, 1020u) << "inside the frame";
}

TYPED_TEST(DxPerfHudFaces, SamplesWaitForTheLayoutLandOnTheRangesEdgesAndTheSweepWraps) {
    ASSERT_EQ(this->Hud(1), kDdiOk);
    // The description is stored directly instead of through AddGraph, which would send a zero
    // first; here 15 is the very first sample.
    this->graphs[1] = {{u"a"}, {0xFFFFFF00u}, {10.0f, 20.0f}, {}, 0};
    this->Sample(1, {15.0f});
    ASSERT_TRUE(this->Graph(1));
    EXPECT_EQ(this->Graph(1)->cursor, 0u) << "a sample before the first layout leaves no trace";
    this->Frame();
    const auto *g = this->Graph(1);
    // Values map linearly from 10 at y = 614 to 20 at y = 154, so 15 lands halfway: 614 - 230 =
    // 384. Values outside the range stop at the nearer edge, and NAN lands on the top edge.
    struct Case {
        float value;
        float y;
    } cases[] = {{20.0f, 154.0f}, {99.0f, 154.0f}, {10.0f, 614.0f}, {-5.0f, 614.0f}, {15.0f, 384.0f}, {NAN, 154.0f}};
    for (uint32_t i = 0; i < std::size(cases); ++i) {
        // The cursor is still 0 after the first frame, so sample i is written to column i.
        this->Sample(1, {cases[i].value});
        EXPECT_EQ(g->points[0].data[i].y, cases[i].y) << cases[i].value;
    }
    EXPECT_EQ(g->cursor, uint32_t(std::size(cases)));
    // Six columns are used already; 410 more samples fill the 416 and bring the cursor back to 0.
    for (uint32_t i = uint32_t(std::size(cases)); i < 416; ++i)
        this->Sample(1, {12.0f});
    EXPECT_EQ(g->cursor, 0u) << "the column wraps at the line length";
    this->Sample(9, {1.0f});
    EXPECT_FALSE(this->Graph(9)) << "an id the core does not describe makes nothing";
    EXPECT_EQ(this->holds.size(), 1u);
}

TYPED_TEST(DxPerfHudFaces, TabKeepsASingleGraphAndShiftTabWalksDownAndWrapsToTheHighest) {
    using Face = TypeParam;
    ASSERT_EQ(this->Hud(1), kDdiOk);
    this->AddGraph(2, kBothTwoSeries);
    this->Overlay()->current = 2;
    // Character 9 is Tab. Forward steps go through the window procedure here, while backward steps
    // call the face's Tab directly with 1 as the direction.
    Face::WindowProc(this->x, kWmChar, 9);
    EXPECT_EQ(this->Overlay()->current, 2u) << "Tab with one graph keeps it";
    Face::Tab(this->Overlay(), 1);
    EXPECT_EQ(this->Overlay()->current, 2u) << "Shift+Tab with one graph keeps it";

    this->AddGraph(4, kBothTwoSeries);
    this->AddGraph(7, kBothTwoSeries);
    this->Overlay()->current = 7;
    // The ids in use are 2, 4 and 7, and the empty slots between them are skipped: from 7 down to
    // 4 and 2, then round to 7 and on to 4.
    for (uint32_t expected : {4u, 2u, 7u, 4u}) {
        Face::Tab(this->Overlay(), 1);
        EXPECT_EQ(this->Overlay()->current, expected);
    }
    Face::WindowProc(this->x, kWmChar, 9);
    EXPECT_EQ(this->Overlay()->current, 7u) << "Tab forwards";
    Face::WindowProc(this->x, kWmChar, 9);
    EXPECT_EQ(this->Overlay()->current, 2u) << "and wraps to the lowest";
    Face::WindowProc(this->x, kWmChar, 'a');
    EXPECT_EQ(this->Overlay()->current, 2u) << "other characters leave it";

    // Down to one graph again: Tab and Shift+Tab keep it.
    this->Release(2);
    // Releasing 2, the graph on show, moved the selection to 4, so this again removes the graph on
    // show and leaves only 7.
    this->Release(4);
    EXPECT_EQ(this->Overlay()->current, 7u);
    for (uint32_t backwards : {0u, 1u}) {
        Face::Tab(this->Overlay(), backwards);
        EXPECT_EQ(this->Overlay()->current, 7u) << backwards;
    }
}

TYPED_TEST(DxPerfHudFaces, RemovingTheGraphOnShowShowsTheNextHigherAndWrapsToTheLowest) {
    ASSERT_EQ(this->Hud(1), kDdiOk);
    this->AddGraph(2, kBothTwoSeries);
    this->AddGraph(5, kBothTwoSeries);
    this->AddGraph(8, kBothTwoSeries);
    this->Overlay()->current = 5;
    this->Release(5);
    EXPECT_FALSE(this->Graph(5));
    EXPECT_EQ(this->Overlay()->current, 8u) << "the next higher id";
    this->Release(8);
    EXPECT_EQ(this->Overlay()->current, 2u) << "wrapping to the lowest";
    this->Release(40);  // beyond the table: nothing
    EXPECT_EQ(this->Overlay()->current, 2u);
    this->Release(2);
    EXPECT_FALSE(this->Graph(2));
    // The table is indexed by graph id, so the highest id, 8, made it 9 slots long. Releasing a
    // graph empties its slot without shifting the others.
    EXPECT_EQ(this->Overlay()->graphs.count, 9u) << "the table keeps its size";
    EXPECT_EQ(this->DrawsInAFrame(), 0u) << "nothing left to draw";
}

TYPED_TEST(DxPerfHudFaces, AltWithADigitFlipsALabelAndStoresItsTagButWToZChangeNothing) {
    using Face = TypeParam;
    ASSERT_EQ(this->Hud(1), kDdiOk);
    // The mask has all 32 bits set although only five labels exist; the surplus bits must survive
    // the key presses below.
    this->AddGraph(1, {{u"a"}, {0xFFFFFFFFu}, {0.0f, 1.0f}, {u"l0", u"l1", u"l2", u"l3", u"l4"}, 0xFFFFFFFFu});
    this->Frame();
    auto *g = this->Graph(1);
    EXPECT_EQ(g->labelBits, 0xFFFFFFFFu) << "a tag of -1 ticks every label";
    EXPECT_EQ(DxCheckMarkStrokes(g), 10u) << "two strokes a label";
    // A label quad has 6 vertices, so vertex 6 * i is the first of label i.
    const auto labelColour = [&](uint32_t i) { return g->labelQuads.data[6 * i].colour; };
    EXPECT_EQ(labelColour(3), 0xFFFFFFFFu);

    // Digit 3 flips bit 3: 0xFFFFFFFF ^ 0x8 = 0xFFFFFFF7. The mask is checked straight after the
    // key, the strokes and colours after another frame.
    Face::WindowProc(this->x, kWmSysChar, '3');
    EXPECT_EQ(g->labelBits, 0xFFFFFFF7u);
    ASSERT_EQ(this->masks.size(), 1u);
    EXPECT_EQ(this->masks[0], std::make_pair(1u, 0xFFFFFFF7u));
    this->Frame();
    // Four labels remain ticked, at two strokes each. The unticked one turns grey while its
    // neighbour stays white.
    EXPECT_EQ(DxCheckMarkStrokes(g), 8u);
    EXPECT_EQ(labelColour(3), 0xFFC0C0C0u);
    EXPECT_EQ(labelColour(2), 0xFFFFFFFFu);

    Face::WindowProc(this->x, kWmSysChar, '3');
    this->Frame();
    EXPECT_EQ(g->labelBits, 0xFFFFFFFFu);
    EXPECT_EQ(this->masks.back(), std::make_pair(1u, 0xFFFFFFFFu));
    EXPECT_EQ(labelColour(3), 0xFFFFFFFFu);

    // Letters name labels 10 on; 'v' is the last bit of the word.
    Face::Alt(this->Overlay(), 'v');
    // 'v' is 21 letters after 'a', hence bit 10 + 21 = 31.
    EXPECT_EQ(g->labelBits, 0x7FFFFFFFu);
    Face::Alt(this->Overlay(), 'a');
    // 'a' is bit 10, so 0x400 drops out of the mask.
    EXPECT_EQ(g->labelBits, 0x7FFFFBFFu);
    const size_t before = this->masks.size();
    // 'w' would be bit 32, past the end of the word. Capitals and punctuation name no label
    // either.
    for (uint32_t c : {uint32_t('w'), uint32_t('x'), uint32_t('y'), uint32_t('z'), uint32_t('A'), uint32_t('!')}) {
        Face::Alt(this->Overlay(), c);
        EXPECT_EQ(g->labelBits, 0x7FFFFBFFu) << c;
    }
    EXPECT_EQ(this->masks.size(), before) << "nothing went to the core";
    // Id 0 stands for no graph on show. Graph 1 still exists, so its unchanged mask proves the key
    // did not reach it.
    this->Overlay()->current = 0;
    Face::Alt(this->Overlay(), '1');
    EXPECT_EQ(g->labelBits, 0x7FFFFBFFu) << "no graph on show";
}

TYPED_TEST(DxPerfHudFaces, AltFlipsToggleBitsBeyondTheCountAndWToZDoNothing) {
    using Face = TypeParam;
    ASSERT_EQ(this->Hud(1), kDdiOk);
    this->AddGraph(1, kBothThreeToggles);
    this->Frame();
    auto *g = this->Graph(1);
    // Kept as the baseline: flipping a toggle without a label must not change the number of
    // strokes.
    const uint32_t strokes = DxCheckMarkStrokes(g);
    Face::WindowProc(this->x, kWmSysChar, '5');
    // 0x5 ^ 0x20 = 0x25: bit 5 flips although the graph describes only toggles 0 to 2.
    EXPECT_EQ(g->labelBits, 0x25u);
    ASSERT_EQ(this->masks.size(), 1u);
    EXPECT_EQ(this->masks[0], std::make_pair(1u, 0x25u)) << "the core hears of the new mask";
    this->Frame();
    EXPECT_EQ(g->labelQuads.count, 3u * 6u) << "nothing shown for toggle 5";
    EXPECT_EQ(DxCheckMarkStrokes(g), strokes);

    // The masks build on one another: 0x25 without bit 0 is 0x24, bit 10 makes it 0x424, and bit
    // 31 makes it 0x80000424.
    struct Key {
        uint32_t character;
        uint32_t mask;
    } keys[] = {{'0', 0x24u}, {'a', 0x424u}, {'v', 0x80000424u}};
    for (const Key &k : keys) {
        Face::Alt(this->Overlay(), k.character);
        EXPECT_EQ(g->labelBits, k.mask) << char(k.character);
    }
    const size_t sent = this->masks.size();
    for (uint32_t c : {uint32_t('w'), uint32_t('x'), uint32_t('y'), uint32_t('z'), uint32_t('A'), uint32_t('!')}) {
        Face::Alt(this->Overlay(), c);
        EXPECT_EQ(g->labelBits, 0x80000424u) << c;
    }
    EXPECT_EQ(this->masks.size(), sent) << "nothing went to the core";
}

TYPED_TEST(DxPerfHudFaces, SwitchingOffAndOnKeepsGraphsSamplesAndTheGraphOnShowAndALostDeviceRefuses) {
    using Face = TypeParam;
    ASSERT_EQ(this->Hud(0), kDdiOk);
    EXPECT_FALSE(this->Overlay()) << "off before any on makes nothing";
    ASSERT_EQ(this->Hud(1), kDdiOk);
    // Kept to show that switching off and on reuses the same overlay object instead of building a
    // new one.
    auto *hud = this->Overlay();
    this->AddGraph(1, kBothTwoSeries);
    this->AddGraph(2, kBothTwoSeries);
    hud->current = 2;
    // Graph 2 needs this frame for its layout; without it the sample sent while hidden would leave
    // no trace.
    this->Frame();
    ASSERT_EQ(this->Hud(0), kDdiOk);
    EXPECT_EQ(this->Overlay(), hud);
    EXPECT_EQ(hud->visible, 0u);
    this->Sample(2, {100.0f, 0.0f});  // taken while hidden
    EXPECT_EQ(this->DrawsInAFrame(), 0u) << "hidden";
    ASSERT_EQ(this->Hud(1), kDdiOk);
    EXPECT_EQ(this->Overlay(), hud);
    EXPECT_EQ(hud->visible, 1u);
    EXPECT_EQ(hud->current, 2u);
    ASSERT_TRUE(this->Graph(1));
    // The sample took column 0, and 100 is the top of the range, hence the graph's top edge.
    EXPECT_EQ(this->Graph(2)->points[0].data[0].y, 154.0f) << "the sample taken while off";
    EXPECT_GT(this->DrawsInAFrame(), 0u);
    // These counts read the recording left by the DrawsInAFrame call just above, which clears the
    // record before it draws.
    EXPECT_EQ(DxRecordedCalls("BeginScene").size(), 1u) << "inside a scene of its own";
    EXPECT_EQ(DxRecordedCalls("EndScene").size(), 1u);

    this->x->lost = 1;
    DdiCmdPerfHud off{};
    // The zeroed command asks for off. It is refused before the overlay is touched, so the overlay
    // stays visible.
    EXPECT_EQ(Face::Switch(this->x, &off), kDdiDeviceLost);
    EXPECT_EQ(hud->visible, 1u) << "nothing changed on a lost device";
    this->x->lost = 0;
}

}  // namespace
