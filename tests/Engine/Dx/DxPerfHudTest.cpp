// The performance overlay of the Direct3D 8 back end over the software
// device: the Alt keys through the window procedure and the switch command
// (the layout and where its lines land in a read back, value labels, the
// legend, samples, Tab and removal run over both back ends in
// DxPerfHudFacesTest.cpp).
#include <algorithm>
#include <cstring>
#include <map>

#include "Engine/Dx/DxPerfHud.h"
#include "Engine/Dx/DxPerfHudTestSupport.h"
#include "Engine/Dx/DxTestSupport.h"

namespace {

using DxPerfHudTest = DxPerfHudFaces<Dx8Face>;

const GraphDesc kTwoSeries{{u"cpu", u"gpu"}, {0xFFFF0000u, 0xFF00FF00u}, {0.0f, 100.0f}, {}, 0};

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
