// The performance overlay of the Direct3D 8 back end over the software
// device: the layout for the back buffer's size and where its lines land in
// a read back, samples clamped to the graph, value labels, releasing the
// graph on show, the Tab and Alt keys through the window procedure, and the
// switch command.
#include <algorithm>
#include <cstring>
#include <map>

#include "Engine/Dx/DxPerfHud.h"
#include "Engine/Dx/DxPerfHudTestSupport.h"
#include "Engine/Dx/DxTestSupport.h"

namespace {

class DxPerfHudTest : public DxTest {
  protected:
    void SetUp() override {
        DxTest::SetUp();
        d = Make(kGrModeWindowed, false);
        GrDeviceSetModeParam(d, kGrModeWindowed, kGrParamWidth, 1024);
        GrDeviceSetModeParam(d, kGrModeWindowed, kGrParamHeight, 768);
        ASSERT_EQ(GrDeviceApplySettings(d), 1u);
        x = Dx(d);
        ASSERT_TRUE(x && x->d3dDevice);
        ASSERT_EQ(x->backBufferDesc.Width, 1024u);
        saved = DxGlobal().callbacks;
        core.Install(DxGlobal().callbacks);
    }
    void TearDown() override {
        DxGlobal().callbacks = saved;
        DxTest::TearDown();
    }
    DdiResult Hud(uint32_t on) {
        DdiCmdPerfHud c{};
        c.on = on;
        return Send(x->id, c, DDI_CMD_PERF_HUD);
    }
    void Samples(uint32_t graphId, const std::vector<float> &values) {
        DdiCmdPerfHudDraw c{};
        c.graphId = graphId;
        c.values = values.data();
        EXPECT_EQ(Send(x->id, c, DDI_CMD_PERF_HUD_DRAW), kDdiOk);
    }
    DxPerfHud *Overlay() { return static_cast<DxPerfHud *>(x->perfHud); }
    DxPerfHudGraph *Graph(uint32_t id) {
        return id < Overlay()->graphs.count ? Overlay()->graphs.data[id] : nullptr;
    }
    // A graph the core describes, made in the overlay by its first samples.
    void AddGraph(uint32_t id, GraphDesc desc) {
        graphs[id] = std::move(desc);
        Samples(id, std::vector<float>(graphs[id].series.size(), 0.0f));
    }
    // The back buffer as 0xAARRGGBB through the core's conversion, after
    // the overlay is drawn over a black frame.
    std::vector<uint32_t> ReadBack() {
        DdiCmdClear clear{};
        clear.flags = 1;
        clear.color = 0xFF000000u;
        EXPECT_EQ(Send(x->id, clear, DDI_CMD_CLEAR), kDdiOk);
        std::vector<uint32_t> pixels(1024 * 768, 0xDEADBEEF);
        DdiCmdReadBack c{};
        c.convert = &GrDeviceReadBackConvert;
        c.width = 1024;
        c.height = 768;
        c.pixels = pixels.data();
        EXPECT_EQ(Send(x->id, c, DDI_CMD_READ_BACK), kDdiOk);
        return pixels;
    }
    uint32_t CheckMarkLines(const DxPerfHudGraph *g) {
        // Check marks are the only lines that are neither horizontal nor vertical.
        uint32_t n = 0;
        for (uint32_t i = 0; i + 1 < g->lines.count; i += 2)
            if (g->lines.data[i].x != g->lines.data[i + 1].x && g->lines.data[i].y != g->lines.data[i + 1].y)
                ++n;
        return n;
    }

    HGrDevice d = nullptr;
    DxDevice *x = nullptr;
    DdiCallbacks saved{};
    DxPerfHudFakeCore core;
    std::map<uint32_t, GraphDesc> &graphs = core.graphs;
    std::vector<std::pair<uint32_t, uint32_t>> &tags = core.masks;
    std::vector<std::tuple<uint32_t, uint32_t, uint32_t>> &created = core.holds;
};

const GraphDesc kTwoSeries{{u"cpu", u"gpu"}, {0xFFFF0000u, 0xFF00FF00u}, {0.0f, 100.0f}, {}, 0};

TEST_F(DxPerfHudTest, LaysOutFor1024x768AndItsLinesLandThereInAReadBack) {
    ASSERT_EQ(Hud(1), kDdiOk);
    ASSERT_TRUE(Overlay());
    EXPECT_EQ(Overlay()->visible, 1u);
    EXPECT_EQ(Overlay()->graphs.count, 1u) << "one empty slot";
    AddGraph(3, kTwoSeries);
    ASSERT_TRUE(Graph(3));
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0], std::make_tuple(x->id, 7u, 3u));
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

TEST_F(DxPerfHudTest, ALegendLineLongerThanTheNarrowLegendWidensItLeftwardsAndShowsWhole) {
    // 19 cells of 8 pixels: 152 of ink room, 2 pixels inside on each side.
    ASSERT_EQ(Hud(1), kDdiOk);
    AddGraph(2, {{u"Filtered frame time", u"x"}, {0xFF00FF00u, 0xFFFF0000u}, {0.0f, 100.0f}, {}, 0});
    const std::vector<uint32_t> px = ReadBack();
    const DxPerfHudGraph *g = Graph(2);
    ASSERT_TRUE(g);
    const auto at = [&](uint32_t xx, uint32_t yy) { return px[yy * 1024 + xx]; };
    const uint32_t left = 1024 - 4 - 156;
    EXPECT_EQ(at(1020, 170), 0xFFFFFFFFu) << "the right edge stays inside the window";
    EXPECT_EQ(at(left, 170), 0xFFFFFFFFu) << "the left edge moved out";
    EXPECT_EQ(g->right, 836.0f - 36.0f) << "the graph gives way by the same 36 pixels";
    EXPECT_EQ(g->points[0].count, (1024u - 224u - 4u) / 2u);
    uint32_t lastInk = 0;
    for (uint32_t yy = 155; yy < 170; ++yy)
        for (uint32_t xx = left; xx < 1024; ++xx)
            if (at(xx, yy) == 0xFF00FF00u)
                lastInk = std::max(lastInk, xx);
    EXPECT_GT(lastInk, left + 2 + 144) << "the last cell's ink, past the old 128-pixel cut";
    EXPECT_LT(lastInk, 1020u) << "inside the frame";
}

TEST_F(DxPerfHudTest, SamplesWaitForTheLayoutAndAreClampedToTheEdges) {
    ASSERT_EQ(Hud(1), kDdiOk);
    graphs[1] = {{u"a"}, {0xFFFFFF00u}, {10.0f, 20.0f}, {}, 0};
    Samples(1, {15.0f});
    ASSERT_TRUE(Graph(1));
    EXPECT_EQ(Graph(1)->cursor, 0u) << "no points before the first layout";
    DxDevDrawPerfHud(x);
    const DxPerfHudGraph *g = Graph(1);
    struct Case {
        float value;
        float y;
    } cases[] = {{20.0f, 154.0f}, {99.0f, 154.0f}, {10.0f, 614.0f}, {-5.0f, 614.0f}, {15.0f, 384.0f}};
    for (uint32_t i = 0; i < 5; ++i) {
        Samples(1, {cases[i].value});
        EXPECT_EQ(g->points[0].data[i].y, cases[i].y) << cases[i].value;
    }
    EXPECT_EQ(g->cursor, 5u);
    for (uint32_t i = 5; i < 416; ++i)
        Samples(1, {12.0f});
    EXPECT_EQ(g->cursor, 0u) << "the cursor wraps at the number of points";
    // A graph the core describes without series is never made.
    Samples(9, {1.0f});
    EXPECT_FALSE(Graph(9));
    EXPECT_EQ(created.size(), 1u);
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

TEST_F(DxPerfHudTest, ReleasingTheGraphOnShowMovesToTheNextOrToNone) {
    ASSERT_EQ(Hud(1), kDdiOk);
    AddGraph(2, kTwoSeries);
    AddGraph(5, kTwoSeries);
    Overlay()->current = 5;
    DdiCmdRelease r{};
    r.kind = 7;
    r.id = 5;
    Send(x->id, r, DDI_CMD_RELEASE);
    EXPECT_FALSE(Graph(5));
    EXPECT_EQ(Overlay()->current, 2u);
    r.id = 40;  // beyond the table: nothing
    Send(x->id, r, DDI_CMD_RELEASE);
    r.id = 2;
    Send(x->id, r, DDI_CMD_RELEASE);
    EXPECT_EQ(Overlay()->current, 0u);
    DxDevDrawPerfHud(x);  // nothing left to draw
    EXPECT_EQ(Overlay()->current, 0u);
}

TEST_F(DxPerfHudTest, TabAndShiftTabWrapToTheOtherGraphAndKeepASingleOne) {
    ASSERT_EQ(Hud(1), kDdiOk);
    AddGraph(2, kTwoSeries);
    AddGraph(5, kTwoSeries);
    Overlay()->current = 5;
    DxWindowProc(x->window, kWmChar, 9, 0);  // Tab through the window procedure
    EXPECT_EQ(Overlay()->current, 2u);
    Overlay()->current = 5;
    DxPerfHudKeyTab(Overlay(), 1);
    EXPECT_EQ(Overlay()->current, 2u);
    DxPerfHudKeyTab(Overlay(), 1);
    EXPECT_EQ(Overlay()->current, 5u) << "backward from 2 wraps to 5";
    DxWindowProc(x->window, kWmChar, 'a', 0);  // other characters leave it
    EXPECT_EQ(Overlay()->current, 5u);

    DdiCmdRelease r{};
    r.kind = 7;
    r.id = 2;
    Send(x->id, r, DDI_CMD_RELEASE);
    for (uint32_t shift : {0u, 1u}) {
        DxPerfHudKeyTab(Overlay(), shift);
        EXPECT_EQ(Overlay()->current, 5u) << shift;
    }
}

TEST_F(DxPerfHudTest, AltWithADigitFlipsALabelAndStoresItsTagButWToZChangeNothing) {
    ASSERT_EQ(Hud(1), kDdiOk);
    AddGraph(1, {{u"a"}, {0xFFFFFFFFu}, {0.0f, 1.0f}, {u"l0", u"l1", u"l2", u"l3", u"l4"}, 0xFFFFFFFFu});
    DxDevDrawPerfHud(x);
    DxPerfHudGraph *g = Graph(1);
    EXPECT_EQ(g->labelBits, 0xFFFFFFFFu) << "a tag of -1 ticks every label";
    EXPECT_EQ(CheckMarkLines(g), 10u) << "two strokes a label";
    const auto labelColour = [&](uint32_t i) { return g->labelQuads.data[6 * i].colour; };
    EXPECT_EQ(labelColour(3), 0xFFFFFFFFu);

    DxWindowProc(x->window, kWmSysChar, '3', 0);
    EXPECT_EQ(g->labelBits, 0xFFFFFFF7u);
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_EQ(tags[0], std::make_pair(1u, 0xFFFFFFF7u));
    DxDevDrawPerfHud(x);
    EXPECT_EQ(CheckMarkLines(g), 8u);
    EXPECT_EQ(labelColour(3), 0xFFC0C0C0u);
    EXPECT_EQ(labelColour(2), 0xFFFFFFFFu);

    DxWindowProc(x->window, kWmSysChar, '3', 0);
    DxDevDrawPerfHud(x);
    EXPECT_EQ(g->labelBits, 0xFFFFFFFFu);
    EXPECT_EQ(tags.back(), std::make_pair(1u, 0xFFFFFFFFu));
    EXPECT_EQ(labelColour(3), 0xFFFFFFFFu);

    // Letters name labels 10 on; 'v' is the last bit of the word.
    DxPerfHudKeyAlt(Overlay(), 'v');
    EXPECT_EQ(g->labelBits, 0x7FFFFFFFu);
    DxPerfHudKeyAlt(Overlay(), 'a');
    EXPECT_EQ(g->labelBits, 0x7FFFFBFFu);
    const size_t before = tags.size();
    for (uint32_t c : {uint32_t('w'), uint32_t('x'), uint32_t('y'), uint32_t('z'), uint32_t('A'), uint32_t('!')}) {
        DxPerfHudKeyAlt(Overlay(), c);
        EXPECT_EQ(g->labelBits, 0x7FFFFBFFu) << c;
    }
    EXPECT_EQ(tags.size(), before) << "nothing went to the core";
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
