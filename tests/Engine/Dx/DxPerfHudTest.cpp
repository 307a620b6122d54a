// The performance overlay of the Direct3D 8 back end over the software
// device: the layout for the back buffer's size and where its lines land in
// a read back, value labels, the Alt keys through the window procedure, and
// the switch command (the legend, samples, Tab and removal run over both
// back ends in DxPerfHudFacesTest.cpp).
#include <algorithm>
#include <cstring>
#include <map>

#include "Engine/Dx/DxPerfHud.h"
#include "Engine/Dx/DxPerfHudTestSupport.h"
#include "Engine/Dx/DxTestSupport.h"

namespace {

using DxPerfHudTest = DxPerfHudFaces<Dx8Face>;

const GraphDesc kTwoSeries{{u"cpu", u"gpu"}, {0xFFFF0000u, 0xFF00FF00u}, {0.0f, 100.0f}, {}, 0};

TEST_F(DxPerfHudTest, LaysOutFor1024x768AndItsLinesLandThereInAReadBack) {
    ASSERT_EQ(Hud(1), kDdiOk);
    ASSERT_TRUE(Overlay());
    EXPECT_EQ(Overlay()->visible, 1u);
    EXPECT_EQ(Overlay()->graphs.count, 1u) << "one empty slot";
    AddGraph(3, kTwoSeries);
    ASSERT_TRUE(Graph(3));
    ASSERT_EQ(holds.size(), 1u);
    EXPECT_EQ(holds[0], std::make_tuple(x->id, 7u, 3u));
    EXPECT_EQ(Graph(3)->width, 0u) << "laid out on its first draw";

    const std::vector<uint32_t> px = ReadBack();
    const DxPerfHudGraph *g = Graph(3);
    EXPECT_EQ(Overlay()->current, 3u);
    EXPECT_EQ(g->left, 4.0f);
    EXPECT_EQ(g->right, 836.0f);
    EXPECT_EQ(g->top, 154.0f);
    EXPECT_EQ(g->bottom, 614.0f);
    for (uint32_t s = 0; s < 2; ++s) {
        ASSERT_EQ(g->points[s].count, 416u);
        EXPECT_EQ(g->points[s].data[415].x, 4.0f + 2 * 415);
        EXPECT_EQ(g->points[s].data[0].y, 614.0f);
    }
    const auto at = [&](uint32_t xx, uint32_t yy) { return px[yy * 1024 + xx]; };
    EXPECT_EQ(at(400, 154), 0xFFFFFFFFu) << "top edge";
    EXPECT_EQ(at(4, 400), 0xFFFFFFFFu) << "left edge";
    EXPECT_EQ(at(836, 400), 0xFFFFFFFFu) << "right edge";
    EXPECT_EQ(at(400, 200), 0xFF7F7F7Fu) << "first grid line, a tenth down";
    EXPECT_EQ(at(400, 568), 0xFF7F7F7Fu) << "last grid line";
    EXPECT_EQ(at(400, 180), 0xFF000000u) << "between grid lines";
    EXPECT_EQ(at(950, 154), 0xFFFFFFFFu) << "legend's top edge";
    EXPECT_EQ(at(900, 170), 0xFFFFFFFFu) << "legend's left edge";
    EXPECT_EQ(at(1020, 170), 0xFFFFFFFFu) << "legend's right edge";
    EXPECT_EQ(at(960, 186), 0xFFFFFFFFu) << "legend's bottom edge, two series down";
    EXPECT_EQ(at(2, 400), 0xFF000000u) << "nothing left of the graph";
    // Some ink of the title above the graph, in white.
    uint32_t ink = 0;
    for (uint32_t yy = 138; yy < 154; ++yy)
        for (uint32_t xx = 5; xx < 133; ++xx)
            ink += at(xx, yy) == 0xFFFFFFFFu;
    EXPECT_GT(ink, 20u);
}

TEST_F(DxPerfHudTest, ValueLabelsAreWholeForARangeOf100AndHaveTwoDecimalsFor2_5) {
    ASSERT_EQ(Hud(1), kDdiOk);
    AddGraph(1, kTwoSeries);
    AddGraph(2, {{u"a"}, {0xFFFFFFFFu}, {0.0f, 2.5f}, {}, 0});
    const auto texels = [](IDirect3DTexture8 *t) { return DxTextureTexels<D3DSURFACE_DESC>(t); };
    const char16_t *whole[10] = {u"10", u"20", u"30", u"40", u"50", u"60", u"70", u"80", u"90", u"100"};
    const char16_t *decimals[10] = {u"0.25", u"0.50", u"0.75", u"1.00", u"1.25",
                                    u"1.50", u"1.75", u"2.00", u"2.25", u"2.50"};
    struct Case {
        uint32_t graph;
        const char16_t **lines;
    } cases[] = {{1, whole}, {2, decimals}};
    for (const Case &c : cases) {
        Overlay()->current = c.graph;
        DxDevDrawPerfHud(x);
        ASSERT_TRUE(Graph(c.graph)->valueLabels);
        IDirect3DTexture8 *expected = DxPerfHudTextTexture(x->d3dDevice, c.lines, 10);
        ASSERT_TRUE(expected);
        D3DSURFACE_DESC desc{};
        expected->GetLevelDesc(0, &desc);
        EXPECT_EQ(desc.Width, 256u);
        EXPECT_EQ(desc.Height, 256u);
        EXPECT_EQ(texels(Graph(c.graph)->valueLabels), texels(expected)) << c.graph;
        expected->Release();
        // The top label shows the last line, the bottom one the first.
        const DxPerfHudGraph *g = Graph(c.graph);
        EXPECT_EQ(g->valueQuads.data[0].v, 9 * 16 / 256.0f);
        EXPECT_EQ(g->valueQuads.data[0].y, 154.0f - 8.0f);
        EXPECT_EQ(g->valueQuads.data[0].x, 837.0f);
        EXPECT_EQ(g->valueQuads.data[6 * 9].v, 0.0f);
    }
}

TEST_F(DxPerfHudTest, ReleasingTheLastGraphLeavesNoneOnShow) {
    ASSERT_EQ(Hud(1), kDdiOk);
    AddGraph(2, kTwoSeries);
    AddGraph(5, kTwoSeries);
    Overlay()->current = 5;
    Release(5);
    EXPECT_EQ(Overlay()->current, 2u);
    Release(2);
    EXPECT_EQ(Overlay()->current, 0u);
    DxDevDrawPerfHud(x);  // nothing left to draw
    EXPECT_EQ(Overlay()->current, 0u);
}

TEST_F(DxPerfHudTest, AltWithADigitFlipsALabelAndStoresItsTagButWToZChangeNothing) {
    ASSERT_EQ(Hud(1), kDdiOk);
    AddGraph(1, {{u"a"}, {0xFFFFFFFFu}, {0.0f, 1.0f}, {u"l0", u"l1", u"l2", u"l3", u"l4"}, 0xFFFFFFFFu});
    DxDevDrawPerfHud(x);
    DxPerfHudGraph *g = Graph(1);
    EXPECT_EQ(g->labelBits, 0xFFFFFFFFu) << "a tag of -1 ticks every label";
    EXPECT_EQ(DxCheckMarkStrokes(g), 10u) << "two strokes a label";
    const auto labelColour = [&](uint32_t i) { return g->labelQuads.data[6 * i].colour; };
    EXPECT_EQ(labelColour(3), 0xFFFFFFFFu);

    DxWindowProc(x->window, kWmSysChar, '3', 0);
    EXPECT_EQ(g->labelBits, 0xFFFFFFF7u);
    ASSERT_EQ(masks.size(), 1u);
    EXPECT_EQ(masks[0], std::make_pair(1u, 0xFFFFFFF7u));
    DxDevDrawPerfHud(x);
    EXPECT_EQ(DxCheckMarkStrokes(g), 8u);
    EXPECT_EQ(labelColour(3), 0xFFC0C0C0u);
    EXPECT_EQ(labelColour(2), 0xFFFFFFFFu);

    DxWindowProc(x->window, kWmSysChar, '3', 0);
    DxDevDrawPerfHud(x);
    EXPECT_EQ(g->labelBits, 0xFFFFFFFFu);
    EXPECT_EQ(masks.back(), std::make_pair(1u, 0xFFFFFFFFu));
    EXPECT_EQ(labelColour(3), 0xFFFFFFFFu);

    // Letters name labels 10 on; 'v' is the last bit of the word.
    DxPerfHudKeyAlt(Overlay(), 'v');
    EXPECT_EQ(g->labelBits, 0x7FFFFFFFu);
    DxPerfHudKeyAlt(Overlay(), 'a');
    EXPECT_EQ(g->labelBits, 0x7FFFFBFFu);
    const size_t before = masks.size();
    for (uint32_t c : {uint32_t('w'), uint32_t('x'), uint32_t('y'), uint32_t('z'), uint32_t('A'), uint32_t('!')}) {
        DxPerfHudKeyAlt(Overlay(), c);
        EXPECT_EQ(g->labelBits, 0x7FFFFBFFu) << c;
    }
    EXPECT_EQ(masks.size(), before) << "nothing went to the core";
    Overlay()->current = 0;
    DxPerfHudKeyAlt(Overlay(), '1');
    EXPECT_EQ(g->labelBits, 0x7FFFFBFFu) << "no graph on show";
}

TEST_F(DxPerfHudTest, SwitchingOffHidesItAndALostDeviceRefuses) {
    ASSERT_EQ(Hud(0), kDdiOk);
    EXPECT_FALSE(Overlay()) << "off before any on makes nothing";
    ASSERT_EQ(Hud(1), kDdiOk);
    DxPerfHud *hud = Overlay();
    AddGraph(1, kTwoSeries);
    ASSERT_EQ(Hud(0), kDdiOk);
    EXPECT_EQ(Overlay(), hud);
    EXPECT_EQ(hud->visible, 0u);
    PlatD3dRecordStart();
    DxDevDrawPerfHud(x);
    PlatD3dRecordStop();
    EXPECT_TRUE(Calls("DrawPrimitiveUP").empty()) << "hidden";
    ASSERT_EQ(Hud(1), kDdiOk);
    EXPECT_EQ(hud->visible, 1u);
    PlatD3dRecordStart();
    DxDevDrawPerfHud(x);
    PlatD3dRecordStop();
    EXPECT_FALSE(Calls("DrawPrimitiveUP").empty());
    EXPECT_EQ(Calls("BeginScene").size(), 1u) << "inside a scene of its own";
    EXPECT_EQ(Calls("EndScene").size(), 1u);

    x->lost = 1;
    DdiCmdPerfHud c{};
    c.on = 0;
    EXPECT_EQ(DxDevSetPerfHud(x, &c), kDdiDeviceLost);
    EXPECT_EQ(hud->visible, 1u);
    x->lost = 0;
}

}  // namespace
