// The performance overlay of the Direct3D 9 back end over the software
// device: its white frame lines drawn untextured inside a scene of its own
// after the overlay state; resizing and toggles; a graph without toggles;
// labels that cannot be made; a back buffer too narrow for points and a
// sweep column past the new line length; a new graph after the last one
// waits for Tab; switching on a device never applied (the layout and where
// its lines land, value labels, the legend, samples, Tab, Alt keys, removal
// and the switch run over both back ends in DxPerfHudFacesTest.cpp).
#include <cmath>
#include <map>

#include "Engine/Dx/Dx9DevTestSupport.h"
#include "Engine/Dx/Dx9PerfHud.h"
#include "Engine/Dx/DxPerfHudTestSupport.h"
#include "Engine/Gr/GrTexInt.h"

namespace {

const GraphDesc kTwoSeries{{u"cpu", u"gpu"}, {0xFFFF0000u, 0xFF00FF00u}, {0.0f, 100.0f}, {}, 0};
const GraphDesc kThreeToggles{{u"a"}, {0xFFFFFFFFu}, {0.0f, 1.0f}, {u"t0", u"t1", u"t2"}, 0x5u};

class Dx9PerfHudTest : public DxPerfHudFaces<Dx9Face> {
  protected:
    void TearDown() override {
        for (HGrTexture t : textures)
            HandleClose(HandleOf(t));
        textures.clear();
        DxPerfHudFaces::TearDown();
    }
    void Resize(uint32_t width, uint32_t height) {
        GrDeviceSetModeParam(d, kGrModeWindowed, kGrParamWidth, width);
        GrDeviceSetModeParam(d, kGrModeWindowed, kGrParamHeight, height);
        ASSERT_EQ(GrDeviceApplySettings(d), 1u);
    }
    // The frame's end as the back end runs it, 16 ms after the last one: the
    // overlay over the frame.
    void Frame() { ASSERT_EQ(EndFrame(x, 16), kDdiOk); }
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

    std::vector<HGrTexture> textures;
};

TEST_F(Dx9PerfHudTest, FrameLinesStayWhiteOverATextureLeftOnStage0AndNoLabelStaysBound) {
    ASSERT_EQ(Hud(1), kDdiOk);
    AddGraph(3, kTwoSeries);
    // A red texture left on stage 0 by the frame's draws: the frame lines
    // must still come out white (the layout itself runs over both back ends).
    BindColouredTexture(0xFFFF0000u);
    const std::vector<uint32_t> px = ReadBack();
    const auto at = [&](uint32_t xx, uint32_t yy) { return px[yy * 1024 + xx]; };
    EXPECT_EQ(at(400, 154), 0xFFFFFFFFu) << "graph top edge";
    EXPECT_EQ(at(4, 400), 0xFFFFFFFFu) << "graph left edge";
    EXPECT_EQ(at(836, 400), 0xFFFFFFFFu) << "graph right edge";
    EXPECT_EQ(at(950, 154), 0xFFFFFFFFu) << "legend top edge";
    EXPECT_EQ(x->boundStageCount, 0u) << "the binding knows stage 0 was emptied";
    IDirect3DBaseTexture9 *left = nullptr;
    x->d3dDevice->GetTexture(0, &left);
    EXPECT_FALSE(left) << "no label texture stays bound";
    if (left)
        left->Release();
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

TEST_F(Dx9PerfHudTest, ResizingFlattensTheSeriesAndFlippingAToggleKeepsThem) {
    ASSERT_EQ(Hud(1), kDdiOk);
    AddGraph(1, kThreeToggles);
    Frame();
    Dx9PerfGraph *g = Graph(1);
    for (uint32_t i = 0; i < 300; ++i)
        Sample(1, {1.0f});
    ASSERT_EQ(g->cursor, 300u);
    EXPECT_EQ(DxCheckMarkStrokes(g), 4u) << "toggles 0 and 2 ticked, two strokes each";

    // A toggle: labels, boxes and marks again, the samples stay.
    Dx9PerfHudKey(Overlay(), '1');
    EXPECT_EQ(g->relayout, 1u);
    Frame();
    EXPECT_EQ(DxCheckMarkStrokes(g), 6u);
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

TEST_F(Dx9PerfHudTest, AfterTheLastGraphIsRemovedANewOneShowsOnlyAfterTab) {
    ASSERT_EQ(Hud(1), kDdiOk);
    AddGraph(2, kTwoSeries);
    Overlay()->current = 2;
    Release(2);
    AddGraph(3, kTwoSeries);
    PlatD3dRecordStart();
    Frame();
    PlatD3dRecordStop();
    EXPECT_TRUE(Calls("DrawPrimitiveUP").empty()) << "nothing drawn until Tab";
    Dx9WindowProc(x->hwnd, kWmChar, 9, 0);
    EXPECT_EQ(Overlay()->current, 3u);
    PlatD3dRecordClear();
    PlatD3dRecordStart();
    Frame();
    PlatD3dRecordStop();
    EXPECT_FALSE(Calls("DrawPrimitiveUP").empty());
}

TEST_F(Dx9PerfHudTest, SwitchingOnADeviceWhoseSettingsWereNeverAppliedAssertsAndMakesNothing) {
    Dx9Device *bare = X(Make(kGrModeWindowed, false));
    ASSERT_TRUE(bare && !bare->d3dDevice) << "no Direct3D device";
    DdiCmdPerfHud on{};
    on.on = 1;
    EXPECT_ASSERTS(Dx9PerfHudSwitch(bare, &on));
    EXPECT_FALSE(bare->perfHud);
}

}  // namespace
