// The world map screen under a real X pointer (Xvfb), over the game window
// of a windowed device, clicked with xdotool on fixture rows: a click in the
// far view zooms in and the screen reaches the close view after its 0.4 s
// transition; a double click on a location's tag in the close view sends
// the travel request for the tag's map.
#include <cmath>
#include <string>
#include <vector>

#include "GmX11Pointer.h"
#include "App/PrefApi.h"
#include "App/PrefPriv.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Random.h"
#include "Base/rtl/Time.h"
#include "Client/Char/ChCliApi.h"
#include "Client/Guild/GuCliApi.h"
#include "Client/Mission/MsCliInt.h"
#include "Client/Mission/MsnApi.h"
#include "Client/Party/PyCliApi.h"
#include "Const/ConstTestRows.h"
#include "Engine/Agent/AgApi.h"
#include "Game/Map/GmMapInt.h"
#include "Game/Map/GmMapWindowInt.h"
#include "Game/View/GmTestGeometry.h"
#include "Ui/Controls/UiCtlInt.h"
#include "Ui/Controls/UiDistrictApi.h"

namespace {

// The first test's tolerance repeats the 3072 that ends this row, so the two have to change
// together.
constexpr WorldDef kRow = {0, 8, 6, 2, 2, 512, 2, 2, 0, 0, 4096, 3072};
// The player's current map is kHere; kThere is the one whose tag is double-clicked.
constexpr uint32_t kHere = 10, kThere = 11;
constexpr PrefSaveHooks kSaveHooks = {
    [] { return uint32_t(0); },
    [](uint32_t, float) {},
    [](uint32_t) {},
};

// The 112 bytes are 896 bits, all set by SetUp.
uint8_t g_known[112];
// What the position service below returns. The second test raises it only while the screen opens,
// which decides the view it opens in.
uint32_t g_hasPlayer = 0;
// The entries are matched to the members of GmMapWorld by position alone, so their order has to
// follow that type.
const GmMapWorld kWorld = {
    [] { return 1u; },
    [] { return 0u; },
    [] { return 0u; },
    [](MapRect *out) { *out = MapRect{0, 0, 19200, 14400}; },
    [](uint32_t *w, uint32_t *h) -> const CBitArray * {
        *w = *h = 0;
        return nullptr;
    },
    [](uint32_t *bytes) -> const uint8_t * {
        *bytes = sizeof g_known;
        return g_known;
    },
    [] { return 877u; },
    [] { return 0u; },
    [] { return 0u; },
    [] { return 0u; },
};
// Backs both the getter and the setter below, so a zoom the screen stores is the zoom it reads
// back.
float g_zoom = 1;
const GmMapWindowServices kServices = {
    [] { return g_zoom; },
    [](float z) { g_zoom = z; },
    [] { return 0u; },
    [](Vec2 *game) {
        *game = Vec2{9600, 7200};  // the area's middle: (1100, 1075)
        return g_hasPlayer;
    },
    [] { return 0u; },
    [](uint32_t) {},
    [](uint32_t) { return Vec2{0, 1}; },
    [](uint32_t, CArray<uint32_t> *) {},
    [](uint32_t, Vec2 *) { return 0u; },
    [](uint32_t) { return 0xFFFFFFFFu; },
    [] { return 0u; },
    [](uint32_t, uint32_t) {},
    [] { return 0u; },
    [](const Vec2 &) {},
};

std::vector<std::vector<int32_t>> g_travel;
// Copies the first four words of a travel message into g_travel, where the test reads word 0 as
// the map and word 3 as the district, then lets default handling go on.
uintptr_t ListenProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == UI_MSG_TRAVEL_DISTRICT) {
        const int32_t *w = UiArg<UI_MSG_TRAVEL_DISTRICT>(value);
        g_travel.push_back({w[0], w[1], w[2], w[3]});
    }
    return FrDefProc(msg, value, out);
}

constexpr UiCtlEvtOps kNoEvents = {
    [](uint32_t, EvtHandlerProc, int32_t) {},
    [](uint32_t, EvtHandlerProc) {},
};

// Takes sw, sh, At and Do from GmX11PointerTest but not BeginWindow or EndWindow: it calls the
// FrWindowTest methods directly and keeps its contexts in its own members, so the base's
// windowContext and gameContext stay null.
class GmMapWorldX11 : public GmX11PointerTest {
protected:
    void SetUp() override {
        context = PropContextCreate(kPropInteractive);
        PropSetContext(context);
        FrWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        const FrCellSize font{16, 16};
        for (uint32_t style = 0; style < 9; ++style)
            FrFontDefine(style, 0, 0, 0, &font, 0, nullptr, nullptr);
        FrGetScreenSize(&sw, &sh);
        PrefResetForTest();
        PrefSetSaveHooksForTest(&kSaveHooks);
        PrefLoad();
        RandomRegister();
        TimeRegister();
        AgModuleRegister();
        MsCliModuleRegister();
        ChCliModuleRegister();
        PyCliModuleRegister();
        GuCliModuleRegister();
        // Created after the modules are registered, because a game context is made for the modules
        // registered before it.
        game = PropContextCreate(kPropInteractive);
        PropSetContext(game);
        // These globals outlive a single test, so they are put back to a known state here.
        std::fill(std::begin(g_known), std::end(g_known), uint8_t(0xFF));
        g_travel.clear();
        GmMapSetWorldForTest(&kWorld);
        GmMapSetWindowServices(&kServices);
        // A click opens the location panel, whose district chooser reads the
        // counts cache the UI context owns (no counts arrive here).
        UiCtlSetEvtOpsForTest(&kNoEvents);
        UiDistrictCountsCreate();
        WorldMapForgetPlayerForTest();
        ConstSupplyWorldForTest(0, kRow);
        Map(kHere, 1100, 1075, {1000, 1000, 1200, 1150});
        // Beside the area's own tag, well inside the close view.
        Map(kThere, 1100 + int32_t(0.3f * sw), 1075);
        const uint32_t maps[] = {kHere, kThere};
        ConstSupplyWorldMapsForTest(0, maps, 2);
        MsCliGetContext()->mapId = kHere;
        listener = FrCreate(0, 0, 2, ListenProc, 0, nullptr);
        // The travel request is not addressed to this frame, so it has to register for the message
        // to receive it.
        FrRegisterMsg(listener, UI_MSG_TRAVEL_DISTRICT);
        PlatSetFocus(Dx(device)->window);
    }
    void TearDown() override {
        // Either handle can be 0, as screen is until Open() runs. The frames go first, while the
        // world and window services they call are still installed.
        for (HFrame f : {screen, listener})
            if (f)
                FrDestroy(f);
        RenderPass();
        UiDistrictCountsDestroy();
        UiCtlSetEvtOpsForTest(nullptr);
        GmMapSetWindowServices(nullptr);
        GmMapSetWorldForTest(nullptr);
        ConstClearTestRowsForTest();
        PropSetContext(context);
        if (game)
            PropContextDestroy(game);
        PrefResetForTest();
        FrWindowTest::TearDown();
        PropSetContext(nullptr);
        PropContextDestroy(context);
    }
    // Supplies a mission row that is zero apart from the fields set here. Without a rect argument
    // r.rect stays zero; one that is given must not be longer than r.rect, since the copy does not
    // check.
    static void Map(uint32_t id, int32_t x, int32_t y, std::initializer_list<uint32_t> rect = {}) {
        MissionDef r{};
        r.type = 5;
        r.worldState = 4;
        r.parentMap = 877;
        r.iconX = x;
        r.iconY = y;
        r.nameId = 1;
        std::copy(rect.begin(), rect.end(), r.rect);
        ConstSupplyMissionForTest(id, r);
    }
    // Kept out of SetUp so that a test can set g_hasPlayer before the screen is created.
    void Open() {
        screen = FrCreate(0, 0xa0, 133, WorldMapProc, 0, nullptr);
        const FrPoint at{0, 0};
        const FrSize whole{sw, sh};
        FrSetRect(screen, &at, &whole);
        FrSendMsg(screen, kWorldMapMsgShown, 1, nullptr);
        Pump(200);
        RenderPass();
        RenderPass();
    }
    uint32_t Mode() const { return WorldMapGetStatus(screen).mode; }
    // Uses the camera of the moment, so the result holds only until the view moves or zooms.
    FrPoint FramePoint(const Vec2 &p) const {
        const GmWorldMapStatus s = WorldMapGetStatus(screen);
        Vec2 out{};
        GmMapMapToFrame(&out, p, s.camera, sw, sh);
        return FrPoint{out.x, out.y};
    }

    CPropContext *context = nullptr, *game = nullptr;
    HFrame screen = 0, listener = 0;
};

TEST_F(GmMapWorldX11, AClickInTheFarViewZoomsInAndTheCloseViewFollowsTheTransition) {
    Open();
    ASSERT_EQ(Mode(), kWorldMapFar);
    // Away from the tags (which the far view lets clicks through anyway).
    const FrPoint at = FramePoint(Vec2{3000, 2500});
    uint32_t seen = kWorldMapFar;
    // The condition runs at each poll, so it also notes the passing zoom mode, and it ends the
    // wait only in the close view.
    ASSERT_TRUE(Do(At(at) + " click 1", [&] {
        if (Mode() == kWorldMapZoomingIn)
            seen = kWorldMapZoomingIn;
        return Mode() == kWorldMapClose;
    })) << "mode " << Mode();
    EXPECT_EQ(seen, kWorldMapZoomingIn) << "through the transition";
    const GmWorldMapStatus s = WorldMapGetStatus(screen);
    EXPECT_FLOAT_EQ(s.blend, 1.0f);
    // Pointer pixels of 1 / 240 of the screen: the centre within two.
    const float pixel = 3072.0f / 240;
    EXPECT_NEAR((s.camera[0] + s.camera[2]) / 2, 3000.0f, 2 * pixel);
    EXPECT_NEAR((s.camera[1] + s.camera[3]) / 2, 2500.0f, 2 * pixel);
}

TEST_F(GmMapWorldX11, ADoubleClickOnATagInTheCloseViewSendsItsTravelRequest) {
    g_hasPlayer = 1;
    Open();
    // Needed only while opening; from here on the service reports no player.
    g_hasPlayer = 0;
    ASSERT_EQ(Mode(), kWorldMapClose);
    // A tag's child id is its map id plus 8, here 19.
    const HFrame tag = FrGetChild(screen, kThere + 8);
    ASSERT_TRUE(tag);
    const HFrame icon = FrGetChild(tag, 0);
    ASSERT_TRUE(icon);
    const FrPoint c = GmTestCentre(icon);
    ASSERT_TRUE(Do(At(c) + " click --repeat 2 --delay 80 1", [&] { return !g_travel.empty(); }))
        << "the tag at " << c.x << "," << c.y;
    // Do pumps on after its condition first holds, so a second request from the same double click
    // would be counted here.
    ASSERT_EQ(g_travel.size(), 1u);
    EXPECT_EQ(g_travel[0][0], int32_t(kThere));
    EXPECT_EQ(g_travel[0][3], 0) << "any district";
}

}  // namespace
