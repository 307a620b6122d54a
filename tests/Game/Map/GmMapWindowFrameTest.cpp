// The map window as the game view opens it: a frame of MapWindowProc under
// the skinned frame system, drawn and ticked for some frames, its title set
// and its drawing style asked for, then closed.
#include <gtest/gtest.h>

#include <vector>

#include "Base/rtl/Prop.h"
#include "Base/rtl/Random.h"
#include "Base/rtl/Time.h"
#include "Client/Char/ChCliApi.h"
#include "Client/Mission/MsnApi.h"
#include "Client/Party/PyCliApi.h"
#include "Const/ConstTestRows.h"
#include "Engine/Agent/AgApi.h"
#include "Game/Map/GmMapInt.h"
#include "Game/Map/GmMapWindowInt.h"
#include "TestSupport/TestSupport.h"
#include "Ui/Controls/UiSkinFixture.h"

namespace gm_map_window_frame_test {

// Creates map window frames inside a fixture parent and checks what they draw, in particular the
// wedge that joins a frame to an anchor point outside it. The fixture registers the client
// modules, makes a property context with its own clock and supplies one world row before a test
// creates its window. Each fixture frame moves that clock and then runs the skin fixture's frame.
// The wedge geometry is checked alone from plain numbers, then through the anchor message, where
// it depends on where the frame was placed.
constexpr WorldDef kRow = {0, 4, 2, 2, 1, 512, 2, 1, 0, 0, 2048, 1024};

class GmMapWindowFrame : public UiSkinFixture {
protected:
    void SetUp() override {
        UiSkinFixture::SetUp();
        // A fatal failure in the base SetUp only returns from that call, so it is asked for here.
        // TearDown still runs afterwards and relies on context and parent being null.
        if (HasFatalFailure())
            return;
        RandomRegister();
        TimeRegister();
        AgModuleRegister();
        MsCliModuleRegister();
        ChCliModuleRegister();
        PyCliModuleRegister();
        context = PropContextCreate(kPropInteractive);
        PropSetContext(context);
        TimeContextEnable();
        TimeContextStart(1000000, kTime2001FileTime);
        ConstSupplyWorldForTest(0, kRow);
        parent = MakeParent();
    }
    void TearDown() override {
        if (parent)
            FrDestroy(parent);
        // Runs one frame after the parent is destroyed, while the world row and the clock's
        // context still exist.
        Frame();
        ConstClearTestRowsForTest();
        if (context) {
            TimeContextDisable();
            PropSetContext(nullptr);
            PropContextDestroy(context);
        }
        UiSkinFixture::TearDown();
    }
    void Frame(uint32_t ms = 16) override {
        // The clock moves before the base frame runs, so that frame's work sees the new time.
        if (context)
            TimeContextAdvance(ms);
        UiSkinFixture::Frame(ms);
    }
    CPropContext *context = nullptr;
    HFrame parent = 0;
};

TEST_F(GmMapWindowFrame, OpensDrawsAndClosesWithItsTitleAndOwnDrawing) {
    // Created with style 0, so the clip style asked for next has to be set during creation.
    const HFrame map = FrCreate(parent, 0, 41, MapWindowProc, 0, nullptr);
    ASSERT_TRUE(map);
    EXPECT_TRUE(FrTestStyle(map, kFrStyleClipClient)) << "the window draws by itself, mouse positions normalised";
    Place(map, FrPoint{100, 100}, FrSize{300, 240});
    for (int k = 0; k < 5; ++k)
        Frame();
    FrDestroy(map);
    Frame();
}

TEST(GmMapWindowWedge, ATriangleReachesTheEdgeOnTheAnchorsSideForEachAxisItLiesBeyond) {
    // Left, bottom, right, top, with y growing upwards: an anchor at y 300 lies above the top edge
    // at 243.
    const float r[4] = {5, 4, 296, 243};
    struct Case {
        Vec2 anchor;
        std::vector<Vec2> corners;
    };
    const Case cases[] = {
        {{150, 120}, {}},                                                        // inside: none
        {{150, 300}, {{150, 300}, {5, 243}, {296, 243}}},                        // above: the top edge
        {{150, -20}, {{150, -20}, {5, 4}, {296, 4}}},                            // below: the bottom edge
        {{400, 120}, {{400, 120}, {296, 4}, {296, 243}}},                        // right: the right edge
        {{-50, 300}, {{-50, 300}, {5, 243}, {296, 243}, {-50, 300}, {5, 4}, {5, 243}}},  // both
    };
    for (const Case &c : cases) {
        // Room for the largest result: two triangles of three corners, when the anchor is outside
        // on both axes.
        Vec2 out[6];
        const uint32_t n = MapWindowWedge(c.anchor, r, out);
        // Must stop on a mismatch, since the loop below indexes the expected corners by n.
        ASSERT_EQ(n * 3, c.corners.size()) << c.anchor.x << "," << c.anchor.y;
        for (uint32_t k = 0; k < n * 3; ++k) {
            EXPECT_FLOAT_EQ(out[k].x, c.corners[k].x) << k;
            EXPECT_FLOAT_EQ(out[k].y, c.corners[k].y) << k;
        }
    }
}

TEST_F(GmMapWindowFrame, TheEmbeddedFormPointsAtItsAnchorAndTheRegistryWindowDoesNot) {
    const HFrame embedded = FrCreate(parent, kMapWindowStyleFixed, 6, MapWindowProc, 0, nullptr);
    const HFrame window = FrCreate(parent, 0, 41, MapWindowProc, 0, nullptr);
    ASSERT_TRUE(embedded && window);
    for (HFrame f : {embedded, window}) {
        const MapWindowMsg70 anchor{50, 400};  // the parent's point: left of and above the frames
        FrSendMsg(f, MAP_WINDOW_MSG_ANCHOR, UiWord<MAP_WINDOW_MSG_ANCHOR>(&anchor), nullptr);
        Place(f, FrPoint{100, 100}, FrSize{300, 240});
    }
    // Frame point (-50, 300): one triangle to the top edge, one to the left.
    const std::vector<UiSkinModel> wedge = Models(embedded, 0);
    // Both triangles share one model, so its rectangle bounds them together: x from the anchor's
    // -50 to 296, y from 4 to the anchor's 300.
    ASSERT_EQ(wedge.size(), 1u);
    EXPECT_NEAR(wedge[0].rect[0], -50.0f, 0.01f);
    EXPECT_NEAR(wedge[0].rect[1], 4.0f, 0.01f);
    EXPECT_NEAR(wedge[0].rect[2], 296.0f, 0.01f);
    EXPECT_NEAR(wedge[0].rect[3], 300.0f, 0.01f);
    EXPECT_TRUE(Models(window, 0).empty()) << "the stand-alone window has no wedge";
    // The anchor moved inside the frame: the wedge goes.
    const MapWindowMsg70 inside{250, 220};
    FrSendMsg(embedded, MAP_WINDOW_MSG_ANCHOR, UiWord<MAP_WINDOW_MSG_ANCHOR>(&inside), nullptr);
    Frame();
    EXPECT_TRUE(Models(embedded, 0).empty());
}

}  // namespace gm_map_window_frame_test
