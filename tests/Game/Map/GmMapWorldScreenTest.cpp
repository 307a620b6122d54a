// The world map screen: its camera against gm_map_view_model.py, then the
// screen over fixture rows on the product skins' software device, driven
// through the window's pointer: the far view's press zooming in, the close
// view's short click zooming out and its drag panning, a row too small to
// zoom, the tags the rules place, travel requests and the panel beside its
// location.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "Base/rtl/Random.h"
#include "Base/rtl/Time.h"
#include "Client/Char/ChCliApi.h"
#include "Client/Char/ChCliQuest.h"
#include "Client/Guild/GuCliApi.h"
#include "Client/Mission/MsCliInt.h"
#include "Client/Mission/MsnApi.h"
#include "Client/Party/PyCliApi.h"
#include "Const/ConstTestRows.h"
#include "Engine/Agent/AgApi.h"
#include "Engine/Frame/FrNames.h"
#include "Base/files/File.h"
#include "Game/Map/GmMapInt.h"
#include "Img/ImgApi.h"
#include "Game/Map/GmMapWindowInt.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"
#include "Ui/Controls/UiCtlInt.h"
#include "Ui/Controls/UiDistrictApi.h"
#include "Ui/Controls/UiSkinFixture.h"

namespace gm_map_world_test {

TEST(GmWorldMapCamera, TheVisibleRectangleAndClampFollowTheModel) {
    const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " +
                                      VdSourcePath("/tests/Game/Map/gm_map_view_model.py") + " camera 200 5");
    ASSERT_EQ(run.status, 0) << run.output;
    std::istringstream lines(run.output);
    uint32_t cases = 0;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream in(line);
        std::vector<float> r;
        for (float f; in >> f;)
            r.push_back(f);
        ASSERT_EQ(r.size(), 23u);
        CWorldMapCamera c;
        for (uint32_t k = 0; k < 4; ++k)
            c.bounds[k] = uint32_t(r[k]);
        c.SetCloseSize(Vec2{r[4], r[5]});
        c.SetTarget(Vec2{r[6], r[7]}, true);
        for (uint32_t b = 0; b < 3; ++b) {
            c.SetBlend(float(b) * 0.5f);
            const float *got = c.Rect();
            for (uint32_t k = 0; k < 4; ++k)
                EXPECT_NEAR(got[k], r[8 + b * 5 + k], 0.02f + std::fabs(r[8 + b * 5 + k]) * 1e-6f) << line << " b" << b;
            EXPECT_NEAR(c.MarkerScale(), r[12 + b * 5], 1e-5f) << line;
        }
        ++cases;
    }
    EXPECT_EQ(cases, 200u);
}

// ---------------------------------------------------------------------------
// The screen.
// ---------------------------------------------------------------------------
// Row 0: 8 x 6 detail tiles over 4,096 x 3,072 pixels, zoomable; row 1:
// 2,000 x 1,500, too small to zoom.
constexpr WorldDef kRow0 = {0, 8, 6, 2, 2, 512, 2, 2, 0, 0, 4096, 3072};
constexpr WorldDef kRow1 = {0, 4, 3, 1, 1, 512, 1, 1, 0, 0, 2000, 1500};
constexpr uint32_t kHere = 10, kFar = 11, kNoTravel = 12, kHall = 13, kHidden = 14, kNowhere = 15, kRedirected = 16,
                   kRedirectedNowhere = 17;

struct Fake {
    uint8_t known[112];
    uint32_t observing = 0;
    Vec2 player{0, 0};
    uint32_t hasPlayer = 0;
};
Fake *g_fake;

const GmMapWorld kWorld = {
    [] { return 1u; },
    [] { return 0u; },
    [] { return g_fake->observing; },
    [](MapRect *out) { *out = MapRect{0, 0, 19200, 14400}; },  // 200 x 150 world map pixels
    [](uint32_t *w, uint32_t *h) -> const CBitArray * {
        *w = *h = 0;
        return nullptr;
    },
    [](uint32_t *bytes) -> const uint8_t * {
        *bytes = sizeof g_fake->known;
        return g_fake->known;
    },
    [] { return 877u; },
    [] { return 0u; },
    [] { return 0u; },
    [] { return 0u; },
};
const GmMapTagWorld kTagWorld = {
    [] { return 0u; },
    [](uint32_t) -> const CBitArray * { return nullptr; },
    []() -> const CBitArray * { return nullptr; },
    []() -> const CBitArray * { return nullptr; },
    [] { return 0u; },
    [](uint32_t) -> const GuildMapHolder * { return nullptr; },
};
float g_zoom = 1;
const GmMapWindowServices kServices = {
    [] { return g_zoom; },
    [](float z) { g_zoom = z; },
    [] { return 0u; },
    [](Vec2 *game) {
        *game = g_fake->player;
        return g_fake->hasPlayer;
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

// The travel requests as they were broadcast: the code, then the words.
std::vector<std::vector<uint32_t>> *g_sent;
uintptr_t ListenProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == UI_MSG_TRAVEL_DISTRICT) {
        const int32_t *w = UiArg<UI_MSG_TRAVEL_DISTRICT>(value);
        g_sent->push_back({msg->id, uint32_t(w[0]), uint32_t(w[1]), uint32_t(w[2]), uint32_t(w[3])});
    } else if (msg->id == UI_MSG_TRAVEL_BY_KEY) {
        const uint8_t *key = UiArg<UI_MSG_TRAVEL_BY_KEY>(value);
        g_sent->push_back({msg->id, key ? key[0] : 0u});
    }
    return FrDefProc(msg, value, out);
}

// A stand-in location panel: 100 x 60, its record {language, district,
// map, region}.
uint32_t g_panelMap = kGmMapNone;
uintptr_t PanelProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgAttached && value)
        g_panelMap = reinterpret_cast<const GmMapInfoParam *>(*reinterpret_cast<const uintptr_t *>(value))->map;
    if (msg->id == kFrMsgMeasure) {
        *UiArg<kFrMsgMeasure>(value)->desired = FrSize{100, 60};
        return 1;
    }
    if (msg->id == 70 && out) {
        uint32_t *w = static_cast<uint32_t *>(out);
        w[0] = 3, w[1] = 2, w[2] = g_panelMap, w[3] = 5;
        return 1;
    }
    return FrDefProc(msg, value, out);
}

// Every detail tile is one picture.
std::vector<uint8_t> g_tile;
const GmMapTileFiles kTileFiles = {
    [](uint32_t, uint32_t, uint32_t) -> FileName { return u"tile"; },
    [](FileName) { return reinterpret_cast<HFile>(uintptr_t(1)); },
    [](HFile) { return 1u; },
    [](HFile, uint32_t *size) -> void * {
        *size = uint32_t(g_tile.size());
        return g_tile.data();
    },
    [](HFile, void *) {},
    [](HFile) {},
};
std::vector<uint8_t> Dds(uint32_t w, uint32_t h, const std::vector<uint32_t> &texels) {
    const uint8_t *level = reinterpret_cast<const uint8_t *>(texels.data());
    CArray<uint8_t> bytes{};
    EXPECT_EQ(ImgFileWriteMemory(u"t.dds", &level, nullptr, kImgFmtArgb8888, ImgSize{w, h}, 1, &bytes), 1);
    std::vector<uint8_t> out(bytes.data, bytes.data + bytes.count);
    ArrayDestroy(&bytes);
    return out;
}

class GmWorldMap : public UiSkinFixture {
protected:
    void SetUp() override {
        UiSkinFixture::SetUp();
        if (HasFatalFailure())
            return;
        RandomRegister();
        TimeRegister();
        AgModuleRegister();
        MsCliModuleRegister();
        ChCliModuleRegister();
        PyCliModuleRegister();
        GuCliModuleRegister();
        context = PropContextCreate(kPropInteractive);
        PropSetContext(context);
        TimeContextEnable();
        TimeContextStart(1000000, kTime2001FileTime);
        std::fill(std::begin(fake.known), std::end(fake.known), uint8_t(0xFF));
        g_fake = &fake;
        g_sent = &sent;
        g_uiHeard = &heard;
        GmMapSetWorldForTest(&kWorld);
        GmMapSetTagWorldForTest(&kTagWorld);
        GmMapSetWindowServices(&kServices);
        ConstSupplyWorldForTest(0, kRow0);
        ConstSupplyWorldForTest(1, kRow1);
        // The current map's area lies at (1000, 1000) .. (1200, 1150).
        Map(kHere, 0, 5, 0, 1100, 1075, {1000, 1000, 1200, 1150});
        Map(kFar, 0, 5, 0, 3000, 2500);
        Map(kNoTravel, 0, 5, 0x10000, 1150, 1100);
        Map(kHall, 0, 4, 0, 1050, 1050);
        Map(kHidden, 0, 5, 0x20, 1120, 1040);
        Map(kNowhere, 0, 5, 0, 0, 0);
        Map(kRedirected, 0, 5, 0x8000000, 1180, 1120);
        Map(kRedirectedNowhere, 0, 5, 0x8000000, 0, 0);
        const uint32_t maps[] = {kHere, kFar, kNoTravel, kHall, kHidden, kNowhere, kRedirected};
        ConstSupplyWorldMapsForTest(0, maps, 7);
        MsCliGetContext()->mapId = kHere;
        // The player's last point outlives a screen: each test starts anew.
        WorldMapForgetPlayerForTest();
        parent = MakeParent(UiHeardParentProc);
        listener = FrCreate(0, 0, 2, ListenProc, 0, nullptr);
        FrRegisterMsg(listener, UI_MSG_TRAVEL_DISTRICT);
        FrRegisterMsg(listener, UI_MSG_TRAVEL_BY_KEY);
    }
    void TearDown() override {
        for (HFrame f : {parent, listener})
            if (f)
                FrDestroy(f);
        Frame();
        // The tiles' files go once the screen that holds tiles has gone.
        GmMapSetTileFilesForTest(nullptr);
        GmMapSetInfoPanelForTest(nullptr);
        GmMapSetWindowServices(nullptr);
        GmMapSetTagWorldForTest(nullptr);
        GmMapSetWorldForTest(nullptr);
        ConstClearTestRowsForTest();
        g_fake = nullptr;
        g_sent = nullptr;
        g_uiHeard = nullptr;
        if (context) {
            TimeContextDisable();
            PropSetContext(nullptr);
            PropContextDestroy(context);
        }
        UiSkinFixture::TearDown();
    }
    void Frame(uint32_t ms = 16) override {
        if (context)
            TimeContextAdvance(ms);
        UiSkinFixture::Frame(ms);
    }

    static void Map(uint32_t id, uint32_t world, uint32_t type, uint32_t flags, int32_t x, int32_t y,
                    std::initializer_list<uint32_t> rect = {}) {
        MissionDef r{};
        r.world = world;
        r.type = type;
        r.flags = flags;
        r.worldState = 4;
        r.parentMap = flags & 0x8000000 && id != kRedirectedNowhere ? kFar : 877;
        r.iconX = x;
        r.iconY = y;
        r.nameId = 1;
        std::copy(rect.begin(), rect.end(), r.rect);
        ConstSupplyMissionForTest(id, r);
    }
    HFrame Open(uint32_t row = 0) {
        screen = FrCreate(parent, 0xa0, 133, WorldMapProc, row, nullptr);
        EXPECT_TRUE(screen);
        Place(screen, FrPoint{0, 0}, FrSize{1000, 700});
        FrSendMsg(screen, kWorldMapMsgShown, 1, nullptr);
        Frame();
        return screen;
    }
    GmWorldMapStatus Status() const { return WorldMapGetStatus(screen); }
    // Frames of ms each until the screen is in the mode; how many it took.
    int FramesUntilMode(uint32_t mode, uint32_t ms, int limit = 60) {
        for (int n = 0; n < limit; ++n) {
            if (Status().mode == mode)
                return n;
            Frame(ms);
        }
        return Status().mode == mode ? limit : -1;
    }
    // The frame point of a world map point under the screen's camera.
    Vec2 FramePoint(const Vec2 &p) const {
        const GmWorldMapStatus s = Status();
        Vec2 out{};
        GmMapMapToFrame(&out, p, s.camera, 1000, 700);
        return out;
    }
    std::vector<uint32_t> Tags() const {
        std::vector<uint32_t> out;
        for (uint32_t m = 0; m < 877; ++m)
            if (FrGetChild(screen, int32_t(m + 8)))
                out.push_back(m);
        return out;
    }
    void RightPress(float x, float y) { Mouse(kWmRButtonDown, 2, x, y); }

    CPropContext *context = nullptr;
    Fake fake;
    std::vector<std::vector<uint32_t>> sent;
    std::vector<uint32_t> heard;
    HFrame parent = 0, listener = 0, screen = 0;
};

TEST_F(GmWorldMap, APressInTheFarViewZoomsInOverFourTenthsOfASecond) {
    // No avatar: the player point is (0, 0), so a zoomable row opens far.
    Open();
    ASSERT_EQ(Status().mode, kWorldMapFar);
    EXPECT_TRUE(FrHasProcNamed(screen, "WorldMap")) << "the captures find the screen by its name";
    LogCapture log;
    WorldMapCaptureNote(screen);
    EXPECT_NE(log.Take().find("Game: world map view far\n"), std::string::npos) << "a capture's state line";
    EXPECT_EQ(Status().zoomable, 1u);
    EXPECT_FLOAT_EQ(Status().blend, 0.0f);
    // The far view fits the row's height (700 / 3072) and centres it.
    EXPECT_NEAR(Status().camera[1], 0.0f, 0.01f);
    EXPECT_NEAR(Status().camera[3], 3072.0f, 0.01f);
    EXPECT_NEAR(Status().camera[0] + Status().camera[2], 4096.0f, 0.01f);
    // Far view: the tags are compact and clickable.
    const std::vector<uint32_t> far = Tags();
    EXPECT_EQ(far, (std::vector<uint32_t>{kHere, kFar, kRedirected})) << "hidden, untravelled, other halls, no place";
    // A press on the far location: 4 -> 2 in 0.4 s, centred on the point.
    const Vec2 at = FramePoint(Vec2{3000, 2500});
    MoveTo(at.x, at.y);
    Press(at.x, at.y);
    EXPECT_EQ(Status().mode, kWorldMapZoomingIn);
    Release(at.x, at.y);
    Frame(50);
    Frame(50);
    EXPECT_EQ(Status().mode, kWorldMapZoomingIn) << "not before 0.4 s";
    EXPECT_GT(Status().blend, 0.0f);
    EXPECT_LT(Status().blend, 1.0f);
    EXPECT_GE(FramesUntilMode(kWorldMapClose, 50), 1);
    EXPECT_FLOAT_EQ(Status().blend, 1.0f);
    log.Take();
    WorldMapCaptureNote(screen);
    EXPECT_NE(log.Take().find("Game: world map view close\n"), std::string::npos);
    const GmWorldMapStatus zoomed = Status();
    const float *c = zoomed.camera;
    // The pointer lands on whole pixels: within 1.5 frame units of 4.4 pixels.
    EXPECT_NEAR((c[0] + c[2]) / 2, 3000.0f, 7.0f);
    EXPECT_NEAR((c[1] + c[3]) / 2, 2500.0f, 7.0f);
    EXPECT_NEAR(c[2] - c[0], 1000.0f, 0.01f) << "one world map pixel a frame unit";
    // Close view: only the tags near the camera (200 x 100 units beyond it).
    EXPECT_EQ(Tags(), (std::vector<uint32_t>{kFar}));
    // Each tag centred on its location's frame point.
    FrPoint pos{};
    FrSize size{};
    FrGetRects(FrGetChild(screen, kFar + 8), &pos, &size, nullptr, nullptr);
    const Vec2 f = FramePoint(Vec2{3000, 2500});
    EXPECT_NEAR(pos.x + size.w / 2, f.x, 0.01f);
    EXPECT_NEAR(pos.y + size.h / 2, f.y, 0.01f);
}

TEST_F(GmWorldMap, AShortClickZoomsOutAfterAFifthOfASecondAndADragPansInstead) {
    fake.hasPlayer = 1;
    fake.player = Vec2{9600, 7200};  // the middle of the area: (1100, 1075)
    Open();
    ASSERT_EQ(Status().mode, kWorldMapClose);
    const GmWorldMapStatus opened = Status();
    const float *c = opened.camera;
    EXPECT_NEAR((c[0] + c[2]) / 2, 1100.0f, 0.01f);
    EXPECT_NEAR((c[1] + c[3]) / 2, 1075.0f, 0.01f);
    // Press and release at once: still close until timer 1, then 5 -> 3.
    // Away from the tags, which take their own clicks.
    MoveTo(300, 200);
    Press(300, 200);
    Release(300, 200);
    EXPECT_EQ(Status().mode, kWorldMapClose);
    Frame(50);
    Frame(50);
    EXPECT_EQ(Status().mode, kWorldMapClose) << "not before 0.2 s";
    EXPECT_GE(FramesUntilMode(kWorldMapZoomingOut, 20), 1);
    Frame(50);
    EXPECT_EQ(Status().mode, kWorldMapZoomingOut);
    EXPECT_GE(FramesUntilMode(kWorldMapFar, 50), 1);
    // Back in, beside the area's tag: a drag of 3 units pans, by the map
    // delta, and never zooms out.
    const Vec2 at = FramePoint(Vec2{1400, 1200});
    MoveTo(at.x, at.y);
    Press(at.x, at.y);
    Release(at.x, at.y);
    ASSERT_GE(FramesUntilMode(kWorldMapClose, 50), 0);
    const float before = (Status().camera[0] + Status().camera[2]) / 2;
    MoveTo(300, 200);
    Press(300, 200);
    MoveTo(302, 200, true);
    EXPECT_EQ(Status().mode, kWorldMapClose) << "2 units: not yet";
    MoveTo(240, 200, true);
    EXPECT_EQ(Status().mode, kWorldMapPanning);
    Release(240, 200);
    EXPECT_EQ(Status().mode, kWorldMapClose);
    for (int i = 0; i < 20; ++i)
        Frame(50);
    EXPECT_EQ(Status().mode, kWorldMapClose) << "the drag stopped the zoom-out timer";
    EXPECT_NEAR((Status().camera[0] + Status().camera[2]) / 2, before + 62, 0.5f) << "62 units left: 62 pixels right";
    // A right press pans at once.
    RightPress(300, 200);
    EXPECT_EQ(Status().mode, kWorldMapPanning);
    Mouse(kWmRButtonUp, 0, 300, 200);
    EXPECT_EQ(Status().mode, kWorldMapClose);
}

TEST_F(GmWorldMap, ARowPastTheTableOrNoCurrentMapOpensAnEmptyWorld) {
    // The row is the map record's word, the current map the mission
    // client's: neither is trusted to lie within the tables.
    MsCliGetContext()->mapId = 877;
    Open(40);
    EXPECT_EQ(Status().zoomable, 0u);
    EXPECT_EQ(Status().mode, kWorldMapClose);
    EXPECT_TRUE(Tags().empty());
    MoveTo(300, 200);
    Press(300, 200);
    Release(300, 200);
    Frame(50);
    EXPECT_EQ(Status().mode, kWorldMapClose);
}

TEST_F(GmWorldMap, TheCloseViewsFirstFramesDrawItsWholeTileSpan) {
    // The first span the screen gives its view loads at once: no tile waits
    // for a later tick to fade in.
    g_tile = Dds(512, 512, std::vector<uint32_t>(512 * 512, 0xFF20C040u));
    GmMapSetTileFilesForTest(&kTileFiles);
    fake.hasPlayer = 1;
    fake.player = Vec2{9600, 7200};
    Open();
    ASSERT_EQ(Status().mode, kWorldMapClose);
    const GmMapViewStatus v = MapViewGetStatus(Status().view);
    EXPECT_EQ(v.spanColumns, 3u);
    EXPECT_EQ(v.spanRows, 3u);
    // Groups: the overview, then the detail tiles of the span.
    ASSERT_GE(v.groupCount, 3u);
    EXPECT_EQ(v.groups[1] - v.groups[0], 1u) << "the overview";
    EXPECT_EQ(v.groups[2] - v.groups[1], 9u) << "all nine tiles of the 3 x 3 span";
}

TEST_F(GmWorldMap, WithNoActiveQuestAnyQuestsMessageShowsItsMarkersAndItsRemovalClearsThem) {
    Open();
    struct Pair {
        MapViewMarker m[2];
        const MapViewMarker &operator[](size_t k) const { return m[k]; }
    };
    const auto markers = [&] {
        const GmMapViewStatus v = MapViewGetStatus(Status().view);
        return Pair{{v.markers[0], v.markers[1]}};
    };
    // A target on the current map: marker 1 over it, converted from game
    // units (9600, 7200) into the area: (1100, 1075).
    const ChCliQuestMsg here{21, 9600, 7200, 0, 0, kHere, 0};
    FrSendUiMsg(UI_MSG_QUEST_ADD, UiWord<UI_MSG_QUEST_ADD>(&here), nullptr);
    EXPECT_FALSE(GmMapPointIsSet(Vec2{markers()[0].x, markers()[0].y}));
    EXPECT_FLOAT_EQ(markers()[1].x, 1100.0f);
    EXPECT_FLOAT_EQ(markers()[1].y, 1075.0f);
    // A target on another map of the row: marker 1 at that map's target
    // point (its position, 35 pixels up), marker 0 the converted position.
    const ChCliQuestMsg there{22, 9600, 7200, 0, 0, kFar, 0};
    FrSendUiMsg(UI_MSG_QUEST_ACTIVE_MOVED, UiWord<UI_MSG_QUEST_ACTIVE_MOVED>(&there), nullptr);
    EXPECT_FLOAT_EQ(markers()[1].x, 3000.0f);
    EXPECT_FLOAT_EQ(markers()[1].y, 2500.0f - 35);
    EXPECT_FLOAT_EQ(markers()[0].x, 1100.0f);
    // Another quest's removal leaves them; the shown quest's clears them.
    const ChCliIdMsg other{21}, shown{22};
    FrSendUiMsg(UI_MSG_QUEST_REMOVED, UiWord<UI_MSG_QUEST_REMOVED>(&other), nullptr);
    EXPECT_TRUE(GmMapPointIsSet(Vec2{markers()[1].x, markers()[1].y}));
    FrSendUiMsg(UI_MSG_QUEST_REMOVED, UiWord<UI_MSG_QUEST_REMOVED>(&shown), nullptr);
    EXPECT_FALSE(GmMapPointIsSet(Vec2{markers()[1].x, markers()[1].y}));
    EXPECT_FALSE(GmMapPointIsSet(Vec2{markers()[0].x, markers()[0].y}));
}

TEST_F(GmWorldMap, ARowTooSmallToZoomOpensCloseAndNeverZoomsOut) {
    for (uint32_t m : {kHere, kFar})
        Map(m, 1, 5, 0, m == kHere ? 1100 : 1500, 700, {1000, 600, 1200, 800});
    Open(1);
    EXPECT_EQ(Status().zoomable, 0u);
    EXPECT_EQ(Status().mode, kWorldMapClose);
    MoveTo(500, 350);
    Press(500, 350);
    Release(500, 350);
    for (int i = 0; i < 20; ++i)
        Frame(50);
    EXPECT_EQ(Status().mode, kWorldMapClose);
}

TEST_F(GmWorldMap, TravelRequestsFollowTheMapsFlagsAndTheScreenClosesHalfASecondLater) {
    GmMapSetInfoPanelForTest(PanelProc);
    Open();
    struct Case {
        uint32_t map;
        std::vector<std::vector<uint32_t>> sent;
    };
    const Case cases[] = {
        {kNoTravel, {}},
        {kRedirected, {{UI_MSG_TRAVEL_DISTRICT, kFar, 7, 9, 0}}},
        {kFar, {{UI_MSG_TRAVEL_DISTRICT, kFar, 7, 9, 0}}},
        {kHall, {{UI_MSG_TRAVEL_BY_KEY, 0}}},  // the own guild's key, not the district request
        {kRedirectedNowhere, {}},              // a record redirecting to no map travels nowhere
        {900, {}},                             // a map past the table
    };
    for (const Case &c : cases) {
        sent.clear();
        WorldMapTravel(0, c.map, 7, 9, 0);
        EXPECT_EQ(sent, c.sent) << c.map;
    }
    // A double click on a tag travels with the front end's region and
    // language; the screen asks to be closed 0.5 s later.
    sent.clear();
    heard.clear();
    ASSERT_TRUE(FrGetChild(screen, kFar + 8));
    FrNotifyParent(FrGetChild(screen, kFar + 8), kGmMapTagNotifyTravel, kFar, nullptr);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0][0], uint32_t(UI_MSG_TRAVEL_DISTRICT));
    EXPECT_EQ(sent[0][1], kFar);
    EXPECT_EQ(sent[0][4], 0u) << "any district";
    for (int i = 0; i < 5; ++i)
        Frame(50);
    EXPECT_TRUE(heard.empty()) << "not before 0.5 s";
    for (int i = 0; i < 8 && heard.empty(); ++i)
        Frame(50);
    EXPECT_EQ(heard, (std::vector<uint32_t>{6u}));
    // A click opens the panel 28 units beside the location, towards the
    // frame's middle; the panel's 6 travels with its record.
    heard.clear();
    sent.clear();
    FrNotifyParent(FrGetChild(screen, kHere + 8), kGmMapTagNotifyPick, kHere, nullptr);
    const HFrame panel = FrGetChild(screen, 5);
    ASSERT_TRUE(panel);
    Frame();
    FrPoint pos{};
    FrSize size{};
    FrGetRects(panel, &pos, &size, nullptr, nullptr);
    const Vec2 f = FramePoint(Vec2{1100, 1075});
    ASSERT_LT(f.x, 500.0f);
    ASSERT_GE(f.y, 350.0f);
    EXPECT_NEAR(pos.x, f.x + 28, 0.01f);
    EXPECT_NEAR(pos.y, f.y - 60 - 28, 0.01f);
    FrNotifyParent(panel, 6, 0, nullptr);
    EXPECT_EQ(sent, (std::vector<std::vector<uint32_t>>{{UI_MSG_TRAVEL_DISTRICT, kHere, 5, 3, 2}}))
        << "map = word 2, region = word 3, language = word 0, district = word 1";
    EXPECT_FALSE(FrGetChild(screen, 5)) << "the panel goes after travelling";
}

// The district chooser's counts cache, registered in the test's loop.
constexpr UiCtlEvtOps kLoopEvents = {
    [](uint32_t type, EvtHandlerProc handler, int32_t priority) {
        UiEventLoop::Running()->Register(type, handler, priority);
    },
    [](uint32_t type, EvtHandlerProc handler) { UiEventLoop::Running()->Unregister(type, handler); },
};

TEST_F(GmWorldMap, TheRealPanelsTravelButtonTravelsToItsDistrictChoice) {
    UiCtlSetEvtOpsForTest(&kLoopEvents);
    UiDistrictCountsCreate();
    Open();
    FrNotifyParent(FrGetChild(screen, kFar + 8), kGmMapTagNotifyPick, kFar, nullptr);
    const HFrame panel = FrGetChild(screen, 5);
    ASSERT_TRUE(panel);
    ASSERT_TRUE(GmMapInfoGetForm(panel)) << "the location panel itself";
    Frame();
    // The player picks district 3 of region 2, language 4, then travels.
    const DistrictLocation chosen{kFar, 2, 4, 3};
    FrNotifyParent(FrGetChild(panel, kGmMapInfoDistrict), 6, reinterpret_cast<uintptr_t>(&chosen), nullptr);
    sent.clear();
    FrNotifyParent(FrGetChild(panel, kGmMapInfoTravel), 6, 0, nullptr);
    EXPECT_EQ(sent, (std::vector<std::vector<uint32_t>>{{UI_MSG_TRAVEL_DISTRICT, kFar, 2, 4, 3}}));
    EXPECT_FALSE(FrGetChild(screen, 5));
    UiDistrictCountsDestroy();
    UiCtlSetEvtOpsForTest(nullptr);
}

}  // namespace gm_map_world_test
