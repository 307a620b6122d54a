// The performance overlay of the Direct3D 9 back end over the software
// device: the layout at 1024 x 768 and where its white frame lines land in a
// read back, drawn untextured inside a scene of its own after the overlay
// state; value labels; samples clamped to the graph; resizing and toggles;
// Tab, Shift+Tab and Alt keys; removal; switching; a back buffer too narrow
// for points and a sweep column past the new line length.
#include <cmath>
#include <map>

#include "Engine/Dx/Dx9DevTestSupport.h"
#include "Engine/Dx/Dx9PerfHud.h"
#include "Engine/Dx/DxPerfHudTestSupport.h"
#include "Engine/Gr/GrTexInt.h"

namespace {

// Vertices of the line list that are neither horizontal nor vertical: the
// check marks' strokes.
uint32_t CheckMarkStrokes(const Dx9PerfGraph *g) {
    uint32_t n = 0;
    for (uint32_t i = 0; i + 1 < g->lines.count; i += 2)
        n += g->lines.data[i].x != g->lines.data[i + 1].x && g->lines.data[i].y != g->lines.data[i + 1].y;
    return n;
}

std::vector<uint32_t> Texels(IDirect3DTexture9 *t) {
    return DxTextureTexels<D3DSURFACE_DESC9>(t);
}

const GraphDesc kTwoSeries{{u"cpu", u"gpu"}, {0xFFFF0000u, 0xFF00FF00u}, {0.0f, 100.0f}, {}, 0};
const GraphDesc kThreeToggles{{u"a"}, {0xFFFFFFFFu}, {0.0f, 1.0f}, {u"t0", u"t1", u"t2"}, 0x5u};

class Dx9PerfHudTest : public Dx9DevTest {
  protected:
    void SetUp() override {
        Dx9DevTest::SetUp();
        d = Make(kGrModeWindowed, false);
        Resize(1024, 768);
        x = X(d);
        ASSERT_TRUE(x && x->d3dDevice);
        ASSERT_EQ(x->backBufferDesc.Width, 1024u);
        saved = Dx9Global().callbacks;
        core.Install(Dx9Global().callbacks);
    }
    void TearDown() override {
        Dx9Global().callbacks = saved;
        for (HGrTexture t : textures)
            HandleClose(HandleOf(t));
        textures.clear();
        Dx9DevTest::TearDown();
    }
    void Resize(uint32_t width, uint32_t height) {
        GrDeviceSetModeParam(d, kGrModeWindowed, kGrParamWidth, width);
        GrDeviceSetModeParam(d, kGrModeWindowed, kGrParamHeight, height);
        ASSERT_EQ(GrDeviceApplySettings(d), 1u);
    }
    DdiResult Hud(uint32_t on) {
        DdiCmdPerfHud c{};
        c.on = on;
        return Send(x, c, DDI_CMD_PERF_HUD);
    }
    void Sample(uint32_t graphId, const std::vector<float> &values) {
        DdiCmdPerfHudDraw c{};
        c.graphId = graphId;
        c.values = values.data();
        EXPECT_EQ(Send(x, c, DDI_CMD_PERF_HUD_DRAW), kDdiOk);
    }
    void Release(uint32_t graphId) {
        DdiCmdRelease r{};
        r.kind = 7;
        r.id = graphId;
        EXPECT_EQ(Send(x, r, DDI_CMD_RELEASE), kDdiOk);
    }
    Dx9PerfHud *Overlay() { return x->perfHud; }
    Dx9PerfGraph *Graph(uint32_t id) {
        return id < Overlay()->graphs.count ? Overlay()->graphs.data[id] : nullptr;
    }
    // A graph the core describes, made in the overlay by its first sample.
    void AddGraph(uint32_t id, GraphDesc desc) {
        graphs[id] = std::move(desc);
        Sample(id, std::vector<float>(graphs[id].series.size(), 0.0f));
    }
    // The frame's end as the back end runs it: the overlay over the frame.
    void Frame() { ASSERT_EQ(EndFrame(x, 16), kDdiOk); }
    // The back buffer as 0xAARRGGBB, with the overlay drawn over a frame
    // cleared to black.
    std::vector<uint32_t> ReadBack() {
        EXPECT_EQ(Clear(x, 1, 0xFF000000u), kDdiOk);
        std::vector<uint32_t> pixels(size_t(1024) * 768, 0xDEADBEEF);
        DdiCmdReadBack c{};
        c.convert = &GrDeviceReadBackConvert;
        c.width = 1024;
        c.height = 768;
        c.pixels = pixels.data();
        EXPECT_EQ(Send(x, c, DDI_CMD_READ_BACK), kDdiOk);
        return pixels;
    }
    // A 4 x 4 target texture cleared to a colour, bound to stage 0 through
    // the texture binding as a draw would leave it.
    uint32_t BindColouredTexture(uint32_t colour) {
        HGrTexture t = GrTextureCreateTarget({4, 4}, 0);
        textures.push_back(t);
        const uint32_t id = GrTexture2dResolve(t, nullptr)->id;
        DdiCmdSetRenderTarget c{};
        c.textureId = id;
        EXPECT_EQ(Send(x, c, DDI_CMD_SET_RENDER_TARGET), kDdiOk);
        EXPECT_EQ(Clear(x, 1, colour), kDdiOk);
        c.textureId = kDx9None;
        EXPECT_EQ(Send(x, c, DDI_CMD_SET_RENDER_TARGET), kDdiOk);
        Dx9TextureBindStages(x, 1, &id, 0.0f);
        return id;
    }

    HGrDevice d = nullptr;
    Dx9Device *x = nullptr;
    DdiCallbacks saved{};
    DxPerfHudFakeCore core;
    std::map<uint32_t, GraphDesc> &graphs = core.graphs;
    std::vector<std::pair<uint32_t, uint32_t>> &masks = core.masks;
    std::vector<std::tuple<uint32_t, uint32_t, uint32_t>> &holds = core.holds;
    std::vector<HGrTexture> textures;
};

TEST_F(Dx9PerfHudTest, FrameLinesLandWhereTheLayoutPutsThemAt1024x768Untextured) {
    ASSERT_EQ(Hud(1), kDdiOk);
    ASSERT_TRUE(Overlay());
    EXPECT_EQ(Overlay()->graphs.count, 1u) << "one empty slot";
    AddGraph(3, kTwoSeries);
    ASSERT_TRUE(Graph(3));
    ASSERT_EQ(holds.size(), 1u);
    EXPECT_EQ(holds[0], std::make_tuple(x->deviceId, 7u, 3u)) << "the device holds the graph id";
    EXPECT_EQ(Graph(3)->width, 0u) << "laid out at its first draw";

    // A red texture left on stage 0 by the frame's draws: the frame lines
    // must still come out white.
    BindColouredTexture(0xFFFF0000u);
    const std::vector<uint32_t> px = ReadBack();
    const Dx9PerfGraph *g = Graph(3);
    EXPECT_EQ(Overlay()->current, 3u);
    EXPECT_EQ(g->left, 4.0f);
    EXPECT_EQ(g->top, 154.0f);
    EXPECT_EQ(g->right, 836.0f);
    EXPECT_EQ(g->bottom, 614.0f);
    for (uint32_t s = 0; s < 2; ++s) {
        ASSERT_EQ(g->points[s].count, 416u);
        EXPECT_EQ(g->points[s].data[415].x, 4.0f + 2 * 415);
        EXPECT_EQ(g->points[s].data[0].y, 614.0f) << "no sample has been laid out yet";
    }
    const auto at = [&](uint32_t xx, uint32_t yy) { return px[yy * 1024 + xx]; };
    struct Pixel {
        uint32_t x, y, colour;
        const char *what;
    } pixels[] = {
        {400, 154, 0xFFFFFFFFu, "graph top edge"},     {4, 400, 0xFFFFFFFFu, "graph left edge"},
        {836, 400, 0xFFFFFFFFu, "graph right edge"},   {400, 200, 0xFF7F7F7Fu, "first grid line"},
        {400, 568, 0xFF7F7F7Fu, "last grid line"},     {400, 180, 0xFF000000u, "between grid lines"},
        {950, 154, 0xFFFFFFFFu, "legend top edge"},    {900, 170, 0xFFFFFFFFu, "legend left edge"},
        {1020, 170, 0xFFFFFFFFu, "legend right edge"}, {960, 186, 0xFFFFFFFFu, "legend bottom, 2 rows down"},
        {2, 400, 0xFF000000u, "left of the graph"},    {870, 400, 0xFF000000u, "between graph and legend"},
    };
    for (const Pixel &p : pixels)
        EXPECT_EQ(at(p.x, p.y), p.colour) << p.what << " (" << p.x << ", " << p.y << ")";
    EXPECT_EQ(x->boundStageCount, 0u) << "the binding knows stage 0 was emptied";
    IDirect3DBaseTexture9 *left = nullptr;
    x->d3dDevice->GetTexture(0, &left);
    EXPECT_FALSE(left) << "no label texture stays bound";
    if (left)
        left->Release();
}

TEST_F(Dx9PerfHudTest, ALongSeriesNameWidensTheLegendLeftwardsAndShowsWhole) {
    // 19 cells of 8 pixels: the legend runs from W - 160 to W - 4 and the
    // graph gives way by the same 36 pixels.
    ASSERT_EQ(Hud(1), kDdiOk);
    AddGraph(2, {{u"Filtered frame time", u"x"}, {0xFF00FF00u, 0xFFFF0000u}, {0.0f, 100.0f}, {}, 0});
    const std::vector<uint32_t> px = ReadBack();
    const auto at = [&](uint32_t xx, uint32_t yy) { return px[yy * 1024 + xx]; };
    const uint32_t left = 1024 - 160;
    EXPECT_EQ(at(left, 170), 0xFFFFFFFFu) << "legend left edge";
    EXPECT_EQ(at(1020, 170), 0xFFFFFFFFu) << "legend right edge";
    EXPECT_EQ(Graph(2)->right, 836.0f - 36.0f);
    uint32_t lastInk = 0;
    for (uint32_t yy = 155; yy < 170; ++yy)
        for (uint32_t xx = left; xx < 1024; ++xx)
            if (at(xx, yy) == 0xFF00FF00u)
                lastInk = std::max(lastInk, xx);
    EXPECT_GT(lastInk, left + 2 + 144) << "the last cell's ink, past a 128-texel label";
    EXPECT_LT(lastInk, 1020u) << "inside the frame";
}

TEST_F(Dx9PerfHudTest, DrawsInASceneOfItsOwnAfterTheOverlayStateAndTheFormatIsForgotten) {
    ASSERT_EQ(Hud(1), kDdiOk);
    AddGraph(1, kThreeToggles);
    x->bufferBinding.fvfCode = 0x142;
    PlatD3dRecordStart();
    Frame();
    PlatD3dRecordStop();
    // The calls from the first state the overlay sets to the scene's end.
    std::vector<std::string> order;
    std::vector<uint64_t> fvfs, draws;
    bool alphaBlendFirst = false;
    for (const PlatD3dCall &c : PlatD3dRecords()) {
        const std::string name = c.name;
        if (name == "SetRenderState" && c.args[0] == D3DRS_ALPHABLENDENABLE && order.empty())
            alphaBlendFirst = c.args[1] == 1;
        if (name == "BeginScene" || name == "EndScene" || name == "DrawPrimitiveUP" || name == "SetFVF")
            order.push_back(name);
        if (name == "SetFVF")
            fvfs.push_back(c.args[0]);
        if (name == "DrawPrimitiveUP")
            draws.push_back(c.args[0]);
    }
    EXPECT_TRUE(alphaBlendFirst) << "blending on before the scene";
    ASSERT_GE(order.size(), 4u);
    EXPECT_EQ(order.front(), "BeginScene");
    EXPECT_EQ(order.back(), "EndScene");
    EXPECT_EQ(Calls("BeginScene").size(), 1u);
    EXPECT_EQ(fvfs, (std::vector<uint64_t>{kDxPerfHudFvfLine, kDxPerfHudFvfText}));
    // Lines, one strip per series, then values, titles, legend and toggles.
    EXPECT_EQ(draws, (std::vector<uint64_t>{D3DPT_LINELIST, D3DPT_LINESTRIP, D3DPT_TRIANGLELIST, D3DPT_TRIANGLELIST,
                                            D3DPT_TRIANGLELIST, D3DPT_TRIANGLELIST}));
    EXPECT_EQ(x->bufferBinding.fvfCode, 0u) << "the next draw sets its format again";
}

TEST_F(Dx9PerfHudTest, ValueLabelsAreWholeFor0To100AndTwoDecimalsFor0To1FromTheLowestGridLineUp) {
    ASSERT_EQ(Hud(1), kDdiOk);
    AddGraph(1, kTwoSeries);
    AddGraph(2, {{u"a"}, {0xFFFFFFFFu}, {0.0f, 1.0f}, {}, 0});
    const char16_t *whole[10] = {u"10", u"20", u"30", u"40", u"50", u"60", u"70", u"80", u"90", u"100"};
    const char16_t *decimals[10] = {u"0.10", u"0.20", u"0.30", u"0.40", u"0.50",
                                    u"0.60", u"0.70", u"0.80", u"0.90", u"1.00"};
    struct Case {
        uint32_t graph;
        const char16_t **lines;
    } cases[] = {{1, whole}, {2, decimals}};
    for (const Case &c : cases) {
        Overlay()->current = c.graph;
        Frame();
        const Dx9PerfGraph *g = Graph(c.graph);
        ASSERT_TRUE(g->valueLabels);
        IDirect3DTexture9 *expected = Dx9PerfLabelTexture(x->d3dDevice, c.lines, 10);
        ASSERT_TRUE(expected);
        D3DSURFACE_DESC9 desc{};
        expected->GetLevelDesc(0, &desc);
        EXPECT_EQ(desc.Height, 256u) << "ten rows of 16 raised to a power of two";
        EXPECT_EQ(Texels(g->valueLabels), Texels(expected)) << c.graph;
        expected->Release();
        // Quad a (6 vertices each) shows row 9 - a: the top line the
        // maximum, the lowest grid line the first label, the bottom none.
        ASSERT_EQ(g->valueQuads.count, 60u);
        EXPECT_EQ(g->valueQuads.data[0].v, 9 * 16 / 256.0f);
        EXPECT_EQ(g->valueQuads.data[0].x, 837.0f);
        EXPECT_EQ(g->valueQuads.data[0].y, 154.0f - 8.0f);
        EXPECT_EQ(g->valueQuads.data[6 * 9].v, 0.0f);
        EXPECT_EQ(g->valueQuads.data[6 * 9].y, 154.0f + 9 * 46.0f - 8.0f);
    }
}

TEST_F(Dx9PerfHudTest, SamplesBeyondTheRangeLandOnItsEdgesAndTheSweepWraps) {
    ASSERT_EQ(Hud(1), kDdiOk);
    graphs[1] = {{u"a"}, {0xFFFFFF00u}, {10.0f, 20.0f}, {}, 0};
    Sample(1, {15.0f});
    ASSERT_TRUE(Graph(1));
    EXPECT_EQ(Graph(1)->cursor, 0u) << "a sample before the first layout leaves no trace";
    Frame();
    const Dx9PerfGraph *g = Graph(1);
    struct Case {
        float value;
        float y;
    } cases[] = {{20.0f, 154.0f}, {99.0f, 154.0f}, {10.0f, 614.0f}, {-5.0f, 614.0f}, {15.0f, 384.0f}, {NAN, 154.0f}};
    for (uint32_t i = 0; i < std::size(cases); ++i) {
        Sample(1, {cases[i].value});
        EXPECT_EQ(g->points[0].data[i].y, cases[i].y) << cases[i].value;
    }
    for (uint32_t i = uint32_t(std::size(cases)); i < 416; ++i)
        Sample(1, {12.0f});
    EXPECT_EQ(g->cursor, 0u) << "the column wraps at the line length";
    Sample(9, {1.0f});
    EXPECT_FALSE(Graph(9)) << "an id the core does not describe makes nothing";
    EXPECT_EQ(holds.size(), 1u);
}

TEST_F(Dx9PerfHudTest, ResizingFlattensTheSeriesAndFlippingAToggleKeepsThem) {
    ASSERT_EQ(Hud(1), kDdiOk);
    AddGraph(1, kThreeToggles);
    Frame();
    Dx9PerfGraph *g = Graph(1);
    for (uint32_t i = 0; i < 300; ++i)
        Sample(1, {1.0f});
    ASSERT_EQ(g->cursor, 300u);
    EXPECT_EQ(CheckMarkStrokes(g), 4u) << "toggles 0 and 2 ticked, two strokes each";

    // A toggle: labels, boxes and marks again, the samples stay.
    Dx9PerfHudKey(Overlay(), '1');
    EXPECT_EQ(g->relayout, 1u);
    Frame();
    EXPECT_EQ(CheckMarkStrokes(g), 6u);
    EXPECT_EQ(g->labelQuads.data[6 * 1].colour, 0xFFFFFFFFu);
    EXPECT_EQ(g->points[0].data[10].y, 154.0f) << "samples kept";
    EXPECT_EQ(g->cursor, 300u);

    // A narrower window: every series flat on the bottom line; the column
    // past the new line length starts again from the left.
    Resize(600, 400);
    Frame();
    const uint32_t length = (600 - 192) / 2;
    ASSERT_EQ(g->points[0].count, length);
    for (uint32_t k = 0; k < length; ++k)
        ASSERT_EQ(g->points[0].data[k].y, g->bottom) << k;
    EXPECT_EQ(g->cursor, 0u);
    Sample(1, {1.0f});
    EXPECT_EQ(g->points[0].data[0].y, g->top);

    // Wider again with the column inside the new lines: it stays.
    Resize(1024, 768);
    Frame();
    EXPECT_EQ(g->cursor, 1u);
    EXPECT_EQ(g->points[0].data[0].y, 614.0f) << "flattened again";
}

TEST_F(Dx9PerfHudTest, ABackBufferTooNarrowForTheGraphGetsNoPointsAndSamplesDoNothing) {
    ASSERT_EQ(Hud(1), kDdiOk);
    AddGraph(1, kTwoSeries);
    Dx9PerfGraph *g = Graph(1);
    for (const uint32_t width : {150u, 192u, 193u}) {
        DxPerfHudLayout(Overlay(), g, width, 300);
        EXPECT_EQ(g->points[0].count, 0u) << width;
        Sample(1, {50.0f, 50.0f});
        EXPECT_EQ(g->cursor, 0u) << width;
    }
    DxPerfHudLayout(Overlay(), g, 196, 300);
    EXPECT_EQ(g->points[0].count, 2u);
}

TEST_F(Dx9PerfHudTest, LabelsThatCannotBeMadeAreLeftOutAndValueLabelsAreTriedAgainAtTheNextLayout) {
    ASSERT_EQ(Hud(1), kDdiOk);
    ASSERT_TRUE(PlatD3dInject("CreateTexture", 0, D3DERR_OUTOFVIDEOMEMORY));
    AddGraph(1, kThreeToggles);
    const auto drawnKinds = [&] {
        PlatD3dRecordClear();
        PlatD3dRecordStart();
        Frame();
        PlatD3dRecordStop();
        std::vector<uint64_t> kinds;
        for (const PlatD3dCall &c : Calls("DrawPrimitiveUP"))
            kinds.push_back(c.args[0]);
        return kinds;
    };
    EXPECT_EQ(drawnKinds(), (std::vector<uint64_t>{D3DPT_LINELIST, D3DPT_LINESTRIP})) << "no text at all";
    Dx9PerfGraph *g = Graph(1);
    EXPECT_FALSE(g->titles || g->seriesNames || g->labelNames || g->valueLabels);
    PlatD3dInjectClear();
    EXPECT_EQ(drawnKinds().size(), 2u) << "no layout, no new try";
    Dx9PerfHudKey(Overlay(), '1');  // a layout at the next frame
    EXPECT_EQ(drawnKinds(), (std::vector<uint64_t>{D3DPT_LINELIST, D3DPT_LINESTRIP, D3DPT_TRIANGLELIST}))
        << "the value labels only";
    EXPECT_TRUE(g->valueLabels);
    EXPECT_FALSE(g->titles) << "made only with the graph";

    // A back buffer that cannot be read skips the overlay, nothing begun.
    ASSERT_TRUE(PlatD3dInject("GetBackBuffer", 0, D3DERR_INVALIDCALL));
    PlatD3dRecordClear();
    PlatD3dRecordStart();
    Frame();
    PlatD3dRecordStop();
    PlatD3dInjectClear();
    EXPECT_TRUE(Calls("BeginScene").empty());
    EXPECT_TRUE(Calls("DrawPrimitiveUP").empty());
}

TEST_F(Dx9PerfHudTest, TabKeepsASingleGraphAndShiftTabWalksDownAndWrapsToTheHighest) {
    ASSERT_EQ(Hud(1), kDdiOk);
    AddGraph(2, kTwoSeries);
    Overlay()->current = 2;
    Dx9WindowProc(x->hwnd, kWmChar, 9, 0);
    EXPECT_EQ(Overlay()->current, 2u) << "Tab with one graph keeps it";
    Dx9PerfHudSelect(Overlay(), 1);
    EXPECT_EQ(Overlay()->current, 2u) << "Shift+Tab with one graph keeps it";

    AddGraph(4, kTwoSeries);
    AddGraph(7, kTwoSeries);
    Overlay()->current = 7;
    const uint32_t walk[] = {4, 2, 7, 4};
    for (uint32_t expected : walk) {
        Dx9PerfHudSelect(Overlay(), 1);
        EXPECT_EQ(Overlay()->current, expected);
    }
    Dx9WindowProc(x->hwnd, kWmChar, 9, 0);
    EXPECT_EQ(Overlay()->current, 7u) << "Tab forwards";
    Dx9WindowProc(x->hwnd, kWmChar, 'a', 0);
    EXPECT_EQ(Overlay()->current, 7u) << "other characters leave it";
}

TEST_F(Dx9PerfHudTest, RemovingTheGraphOnShowShowsTheNextHigherAndTheLastOneLeavesNothingUntilTab) {
    ASSERT_EQ(Hud(1), kDdiOk);
    AddGraph(2, kTwoSeries);
    AddGraph(5, kTwoSeries);
    AddGraph(8, kTwoSeries);
    Overlay()->current = 5;
    Release(5);
    EXPECT_FALSE(Graph(5));
    EXPECT_EQ(Overlay()->current, 8u) << "the next higher id";
    Release(8);
    EXPECT_EQ(Overlay()->current, 2u) << "wrapping to the lowest";
    Release(40);  // beyond the table: nothing
    Release(2);
    EXPECT_EQ(Overlay()->graphs.count, 9u);

    AddGraph(3, kTwoSeries);
    PlatD3dRecordStart();
    Frame();
    PlatD3dRecordStop();
    EXPECT_TRUE(Calls("DrawPrimitiveUP").empty()) << "nothing drawn until Tab";
    Dx9WindowProc(x->hwnd, kWmChar, 9, 0);
    EXPECT_EQ(Overlay()->current, 3u);
    PlatD3dRecordStart();
    Frame();
    PlatD3dRecordStop();
    EXPECT_FALSE(Calls("DrawPrimitiveUP").empty());
}

TEST_F(Dx9PerfHudTest, AltFlipsToggleBitsBeyondTheCountAndWToZDoNothing) {
    ASSERT_EQ(Hud(1), kDdiOk);
    AddGraph(1, kThreeToggles);
    Frame();
    Dx9PerfGraph *g = Graph(1);
    const uint32_t strokes = CheckMarkStrokes(g);
    Dx9WindowProc(x->hwnd, kWmSysChar, '5', 0);
    EXPECT_EQ(g->labelBits, 0x25u);
    ASSERT_EQ(masks.size(), 1u);
    EXPECT_EQ(masks[0], std::make_pair(1u, 0x25u)) << "the core hears of the new mask";
    Frame();
    EXPECT_EQ(g->labelQuads.count, 3u * 6u) << "nothing shown for toggle 5";
    EXPECT_EQ(CheckMarkStrokes(g), strokes);

    struct Key {
        uint32_t character;
        uint32_t mask;
    } keys[] = {{'0', 0x24u}, {'a', 0x424u}, {'v', 0x80000424u}};
    for (const Key &k : keys) {
        Dx9PerfHudKey(Overlay(), k.character);
        EXPECT_EQ(g->labelBits, k.mask) << char(k.character);
    }
    const size_t sent = masks.size();
    for (uint32_t c : {uint32_t('w'), uint32_t('x'), uint32_t('y'), uint32_t('z'), uint32_t('A'), uint32_t('!')}) {
        Dx9PerfHudKey(Overlay(), c);
        EXPECT_EQ(g->labelBits, 0x80000424u) << c;
    }
    EXPECT_EQ(masks.size(), sent) << "nothing went to the core";
}

TEST_F(Dx9PerfHudTest, AGraphWithoutTogglesHasNoToggleBoxOrTitle) {
    ASSERT_EQ(Hud(1), kDdiOk);
    AddGraph(1, kTwoSeries);
    AddGraph(2, kThreeToggles);
    Overlay()->current = 1;
    Frame();
    const Dx9PerfGraph *bare = Graph(1);
    EXPECT_FALSE(bare->labelNames);
    EXPECT_EQ(bare->labelQuads.count, 0u);
    EXPECT_EQ(bare->titleQuads.count, 2u * 6u) << "title and \"Legend\" only";
    // Frame, nine grid lines, legend frame: 4 + 9 + 4 segments.
    EXPECT_EQ(bare->lines.count, 2u * 17u);
    Overlay()->current = 2;
    Frame();
    const Dx9PerfGraph *toggled = Graph(2);
    EXPECT_TRUE(toggled->labelNames);
    EXPECT_EQ(toggled->titleQuads.count, 3u * 6u);
    // The toggles' title 16 pixels above their box, which starts 20 below
    // the legend (154 + 16 one series).
    EXPECT_EQ(toggled->titleQuads.data[12].y, 154.0f + 16 + 20 - 16);
}

TEST_F(Dx9PerfHudTest, SwitchingOffAndOnKeepsGraphsSamplesAndTheGraphOnShow) {
    ASSERT_EQ(Hud(0), kDdiOk);
    EXPECT_FALSE(Overlay()) << "off before any on makes nothing";
    ASSERT_EQ(Hud(1), kDdiOk);
    Dx9PerfHud *hud = Overlay();
    AddGraph(1, kTwoSeries);
    AddGraph(2, kTwoSeries);
    Overlay()->current = 2;
    Frame();
    ASSERT_EQ(Hud(0), kDdiOk);
    EXPECT_EQ(Overlay(), hud);
    Sample(2, {100.0f, 0.0f});  // taken while hidden
    PlatD3dRecordStart();
    Frame();
    PlatD3dRecordStop();
    EXPECT_TRUE(Calls("DrawPrimitiveUP").empty()) << "hidden";
    ASSERT_EQ(Hud(1), kDdiOk);
    EXPECT_EQ(Overlay(), hud);
    EXPECT_EQ(Overlay()->current, 2u);
    ASSERT_TRUE(Graph(1));
    EXPECT_EQ(Graph(2)->points[0].data[0].y, 154.0f) << "the sample taken while off";
    PlatD3dRecordStart();
    Frame();
    PlatD3dRecordStop();
    EXPECT_FALSE(Calls("DrawPrimitiveUP").empty());

    x->lost = 1;
    DdiCmdPerfHud off{};
    EXPECT_EQ(Dx9PerfHudSwitch(x, &off), kDdiDeviceLost);
    EXPECT_EQ(hud->visible, 1u) << "nothing changed on a lost device";
    x->lost = 0;

    // A device whose settings were never applied has no Direct3D device.
    Dx9Device *bare = X(Make(kGrModeWindowed, false));
    ASSERT_TRUE(bare && !bare->d3dDevice);
    DdiCmdPerfHud on{};
    on.on = 1;
    EXPECT_ASSERTS(Dx9PerfHudSwitch(bare, &on));
    EXPECT_FALSE(bare->perfHud);
}

}  // namespace
