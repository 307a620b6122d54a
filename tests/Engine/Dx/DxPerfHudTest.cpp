// The performance overlay of the Direct3D 8 back end over the software
// device: releasing the last graph leaves none on show (the layout and where
// its lines land in a read back, value labels, the legend, samples, Tab, Alt
// keys, removal and the switch run over both back ends in
// DxPerfHudFacesTest.cpp).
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

}  // namespace
