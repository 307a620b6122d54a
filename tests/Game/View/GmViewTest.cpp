// The game view frame headless on the product's skins: the view created as
// the screen state machine creates it (child 6 of a "Game" frame, style
// 0x80, the map-load flags as its param) over the landed mission, character
// and party clients, the map and instance set by the server's entry
// message. Checked: the HUD's children against the two layout tables, the
// creation's steps in order, the intro's hidden world and HUD, the world
// map's fades, the hide mask's reasons and preconditions, the saved layout,
// the projection check and the agent-anchored child ids.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "App/PrefApi.h"
#include "App/EvtContext.h"
#include "Avatar/AvatarApi.h"
#include "Base/os/OsInput.h"
#include "Game/View/GmCamApi.h"
#include "Game/View/GmCamInt.h"
#include "Base/rtl/Prop.h"
#include "Game/Hud/GmPromotionApi.h"
#include "Base/rtl/Random.h"
#include "Base/rtl/Time.h"
#include "Client/Char/ChCliPoints.h"
#include "Client/Char/ChCliQuest.h"
#include "Client/Char/ChCliApi.h"
#include "Client/Cinematic/CiCliApi.h"
#include "Client/Mission/MsCliInt.h"
#include "Client/Mission/MsCliMsg.h"
#include "Client/Msg/CharMsg.h"
#include "GamePeerCharTable.h"
#include "Client/Char/CharMsgUnit.h"
#include "Client/Char/ChCliHero.h"
#include "Client/Char/ChCliMsg.h"
#include "Net/Msg/MsgPriv.h"
#include "Platform/PlatWindow.h"
#include "Client/Party/PyCliApi.h"
#include "Client/Party/PyCliInt.h"
#include "Client/Party/PyCliMsg.h"
#include "Client/Char/ChCliChat.h"
#include "Client/Char/ChCliPet.h"
#include "Client/Friend/FriendApi.h"
#include "Client/Guild/GuCliAllyApi.h"
#include "Client/Guild/GuCliInt.h"
#include "Base/rtl/Str.h"
#include "Client/Char/ChCliPoints.h"
#include "Game/Chat/GmChatApi.h"
#include "Client/Char/ChCliDialog.h"
#include "Client/Char/ChCliInt.h"
#include "Client/Comm/CommCliApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Text/TextApi.h"
#include "Engine/Agent/AgApi.h"
#include "Engine/Agent/AgInt.h"
#include "Engine/Map/MapApi.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"
#include "Const/ConstTestRows.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Frame/FrNames.h"
#include "Engine/Frame/FrPriv.h"
#include "Game/View/GmViewApi.h"
#include "Game/View/GmViewInt.h"
#include "Game/View/GmTestGeometry.h"
#include "Game/View/GvApi.h"
#include "Client/Mission/MsCliFlowApi.h"
#include "Client/Mission/MsCliScope.h"
#include "Ui/Controls/UiCtlQueueApi.h"
#include "Ui/Controls/UiMsgDlgApi.h"
#include "Ui/Controls/UiSkinFixture.h"

namespace gm_view_test {

constexpr uint32_t kOwnPlayer = 3;

class GmViewTest : public UiSkinFixture {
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
        CiCliModuleRegister();
        context = PropContextCreate(kPropInteractive);
        PropSetContext(context);
        g_msCliRecord = &record;
        MsCliSetWorldForTest(&kMsCliRecordingWorld);
        GmViewResetHooksForTest();
        GmViewForgetWindowProcsForTest();
        GmViewSetCallLogForTest(&calls);
        AvMapEnter();
        game = MakeParent();
    }
    void TearDown() override {
        if (game)
            FrDestroy(game);
        Frame();
        AvMapLeave();
        ConstClearTestRowsForTest();
        GmViewSetCallLogForTest(nullptr);
        GmViewResetHooksForTest();
        GmViewForgetWindowProcsForTest();
        MsCliSetWorldForTest(nullptr);
        g_msCliRecord = nullptr;
        if (context) {
            PropSetContext(nullptr);
            PropContextDestroy(context);
        }
        UiSkinFixture::TearDown();
    }
    // The server's entry into a map.
    void Enter(uint32_t mapId, uint32_t instanceType, uint32_t district, uint32_t observing) {
        MsCliOnMsg19b(kOwnPlayer, mapId, instanceType, district, 0, observing);
    }
    HFrame Create(uintptr_t loadFlags = 0) {
        view = FrCreate(game, 0x80, kGmViewChildId, GmViewFrameProc, loadFlags, nullptr);
        FrSetOrder(view, -1);
        Frame();
        return view;
    }
    std::set<uint32_t> Children() const {
        std::set<uint32_t> ids;
        for (HFrame c = FrGetRelative(view, kFrRelSiblingFirst, 0); c; c = FrGetRelative(view, kFrRelSiblingNext, c))
            ids.insert(uint32_t(FrGetChildId(c)));
        return ids;
    }
    std::vector<std::string> Calls() const { return std::vector<std::string>(calls.begin(), calls.end()); }
    // A map of type 2 without flags: no banner held, the help guide starts.
    static constexpr uint32_t kPlainMap = 700;
    static uint32_t PlainOutpost() {
        MissionDef d{};
        d.type = 2;
        d.parentMap = kConstMissionCount;
        ConstSupplyMissionForTest(kPlainMap, d);
        return kPlainMap;
    }

    CPropContext *context = nullptr;
    MsCliRecord record;
    CArray<const char *> calls{64};
    HFrame game = 0, view = 0;
};

TEST_F(GmViewTest, ThePlayerHudIsThePlayerTableAndTheObserverHudTheObserverTable) {
    Enter(PlainOutpost(), 0, 2, 0);
    Create();
    std::set<uint32_t> player;
    for (const GmHudElement &e : kGmHudPlayerTable)
        player.insert(e.childId);
    EXPECT_EQ(Children(), player);
    // Styles of the panels that have one; the skill bar's is the outpost's.
    struct Style {
        uint32_t id, style;
    };
    for (const Style &s : {Style{75, 0x1000}, Style{76, 0x2000}, Style{15, 0x800}, Style{110, 0x20}, Style{101, 0xE000},
                           Style{103, 0x3000}, Style{108, 0x92000}, Style{109, 0xA2000}, Style{112, 0x20000}}) {
        const HFrame child = FrGetChild(view, int32_t(s.id));
        ASSERT_TRUE(child) << s.id;
        EXPECT_EQ(FrTestStyle(child, s.style), s.style) << s.id;
    }
    // The trade button waits hidden by the game's rules; the rest shows.
    EXPECT_EQ(GmViewIsShownFor(kGmHudBtnTrade, 0), 0u);
    EXPECT_FALSE(FrIsShown(FrGetChild(view, kGmHudBtnTrade)));
    EXPECT_TRUE(FrIsShown(FrGetChild(view, kGmHudSkillBar)));
    const GmHudTableDesc desc = GmViewHudTable(view);
    EXPECT_EQ(desc.count, 26u);
    EXPECT_EQ(desc.firstFreeId, 135u);
    FrDestroy(view);
    Frame();

    // Observing: no player panels, the observer's own two, and the
    // observer table (which also lists the common panels it places).
    Enter(PlainOutpost(), 1, 0, 1);
    Create();
    const std::set<uint32_t> observing = Children();
    // The layout table also names the skill warm-up, a player panel that an
    // observer's HUD has not: its row applies to nothing.
    for (const GmHudElement &e : kGmHudObserverTable)
        EXPECT_EQ(observing.count(e.childId), e.childId == kGmHudSkillWarmup ? 0u : 1u) << e.childId;
    // Its own two and the ten common panels (no district outside an outpost).
    EXPECT_EQ(observing.size(), 12u);
    for (uint32_t id : {11u, 13u, 75u, 101u, 108u, 109u, 112u, 113u, 76u})
        EXPECT_FALSE(observing.count(id)) << id;
    EXPECT_EQ(GmViewHudTable(view).count, 9u);
}

uintptr_t BlurbEntryProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return FrDefProc(msg, value, out);
}

TEST_F(GmViewTest, TheBlurbBoxIsAFrameQueueHoldingTheRegisteredListOrAPlainPanel) {
    Enter(PlainOutpost(), 0, 2, 0);
    Create();
    HFrame box = FrGetChild(view, kGmHudBlurb);
    ASSERT_TRUE(box);
    EXPECT_EQ(FrGetChild(box, 0), HFrame(0)) << "no list registered: a plain panel";
    FrDestroy(view);
    Frame();

    GmViewSetPanelProc(kGmHudBlurb, BlurbEntryProc);
    Enter(PlainOutpost(), 0, 2, 0);
    Create();
    box = FrGetChild(view, kGmHudBlurb);
    ASSERT_TRUE(box);
    FrProc procs[4]{};
    ASSERT_GE(FrGetProcs(box, procs, 4), 1u);
    EXPECT_NE(std::find(procs, procs + 4, FrProc(UiFrameQueueProc)), procs + 4) << "the box is a frame queue";
    const HFrame list = FrGetChild(box, 0);
    ASSERT_TRUE(list) << "holding the list as its panel 0";
    FrProc listProcs[4]{};
    ASSERT_GE(FrGetProcs(list, listProcs, 4), 1u);
    EXPECT_NE(std::find(listProcs, listProcs + 4, FrProc(BlurbEntryProc)), listProcs + 4);
    GmViewSetPanelProc(kGmHudBlurb, nullptr);
}

TEST_F(GmViewTest, CreationRunsItsStepsInOrder) {
    Enter(PlainOutpost(), 0, 2, 0);
    Create();
    const std::vector<std::string> got = Calls();
    const std::vector<std::string> steps = {
        "CtChatMapBegin",
        "AvSetDisplayOptionB, AvSetDisplayOptionC, AvSetDisplayOption",
        "FrCacheIsActive",
        "AvHideBegin",
        "UiIconStartup",
        "AtInit",
        "GmCamReset",
        "GmCtlSkListCtxResyncAll",
        "GmWalkReset",
        "GmWalkSetOption",
        "GmViewCreateHud",
        "GmViewRestoreWindows",
        "FrSetForm GmView",
        "GmViewRegisterKeys",
        "GmViewRegisterUiMessages",
        "GmMatchShow",
        "GmLabelShowMapTitle",
        "GmViewPostOutpostNotes",
        "GmHelpGuideStart",
    };
    // Each step once, in this order (other calls may lie between).
    size_t at = 0;
    for (const std::string &step : steps) {
        const auto found = std::find(got.begin() + long(at), got.end(), step);
        ASSERT_NE(found, got.end()) << step << " after step " << at;
        at = size_t(found - got.begin()) + 1;
    }
}

// The score summary of a match: 300 x 40 wherever it is measured.
uintptr_t SummaryProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgMeasure) {
        *UiArg<kFrMsgMeasure>(value)->desired = FrSize{300, 40};
        return 0;
    }
    return FrDefProc(msg, value, out);
}

TEST_F(GmViewTest, AnIntroHidesWorldAndHudUntilItsCinematicStartsAndEnds) {
    Enter(PlainOutpost(), 0, 2, 0);
    Create(1);
    EXPECT_EQ(GmViewGetFlags() & (kGmViewIntro | kGmViewNoWorld), kGmViewIntro | kGmViewNoWorld);
    EXPECT_FALSE(FrIsShown(FrGetChild(view, kGmHudSkillBar)));
    EXPECT_EQ(GmViewIsShownFor(kGmHudChat, 1), 0u);
    // The match panel waits for the intro's end; so does the banner.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), std::string("GmMatchShow")), 0);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), std::string("GmLabelShowMapTitle")), 0);

    // The score summary's top edge sits 195 below the view's top meanwhile.
    const HFrame summary = FrCreate(view, 0, kGmViewScoreSummary, SummaryProc, 0, nullptr);
    FrInvalidateLayout(view);
    Frame();
    Frame();
    const FrSize screen = GmViewGetScreenSize();
    ASSERT_GT(screen.h, 0.0f);
    FrPoint pos{};
    FrSize size{}, parent{};
    uint32_t flags = 0;
    FrGetRects(summary, &pos, &size, &parent, &flags);
    EXPECT_FLOAT_EQ(pos.y + size.h, screen.h - 195.0f);
    EXPECT_FLOAT_EQ(pos.x, (screen.w - 300.0f) * 0.5f);

    FrPostUi<UI_MSG_CINEMATIC_START>(0);
    EXPECT_EQ(GmViewGetFlags() & kGmViewNoWorld, 0u);
    EXPECT_FALSE(FrIsShown(FrGetChild(view, kGmHudSkillBar)));
    Frame();
    Frame();
    FrGetRects(summary, &pos, &size, &parent, &flags);
    EXPECT_FLOAT_EQ(pos.y + size.h, screen.h - 95.0f);

    FrPostUi<UI_MSG_CINEMATIC_END>();
    EXPECT_EQ(GmViewGetFlags() & kGmViewIntro, 0u);
    EXPECT_TRUE(FrIsShown(FrGetChild(view, kGmHudSkillBar)));
    EXPECT_EQ(std::count(calls.begin(), calls.end(), std::string("GmMatchShow")), 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), std::string("GmLabelShowMapTitle")), 1);
}

TEST_F(GmViewTest, TheWorldMapFadesInOverAThirdOfASecondAndTwoTogglesNeverHideTheHud) {
    Enter(PlainOutpost(), 0, 2, 0);
    Create();
    // Toggled twice within 0.3 s: the timer stops, the HUD never hides.
    GmViewToggleWorldMap(view);
    Frame(100);
    GmViewToggleWorldMap(view);
    for (int i = 0; i < 8; ++i) {
        Frame(100);
        EXPECT_EQ(GmViewGetFlags() & kGmViewWorldMapFull, 0u);
        EXPECT_EQ(GmViewIsShownFor(kGmHudChat, 2), 1u);
    }
    EXPECT_FALSE(FrGetChild(view, kGmViewWorldMap)) << "the faded-out map is destroyed";

    // Once: fully shown after 0.3 s, children 11..131 hidden, 10 and 132 not.
    GmViewToggleWorldMap(view);
    ASSERT_TRUE(FramesUntil([] { return (GmViewGetFlags() & kGmViewWorldMapFull) != 0; }));
    EXPECT_EQ(GmViewWorldMapBlocks(view), 1u);
    EXPECT_EQ(GmViewIsShownFor(11, 2), 0u);
    EXPECT_EQ(GmViewIsShownFor(131, 2), 0u);
    EXPECT_EQ(GmViewIsShownFor(10, 2), 1u);
    EXPECT_EQ(GmViewIsShownFor(132, 2), 1u);
    EXPECT_FALSE(FrIsShown(FrGetChild(view, kGmHudChat)));
    // Its close notification hides it again.
    FrNotifyParent(FrGetChild(view, kGmViewWorldMap), 6, 0, nullptr);
    EXPECT_EQ(GmViewGetFlags() & kGmViewWorldMapFull, 0u);
    EXPECT_TRUE(FrIsShown(FrGetChild(view, kGmHudChat)));
    EXPECT_EQ(GmViewWorldMapBlocks(view), 0u);
}

TEST_F(GmViewTest, TheHideMaskKeepsFourReasonsApartAndRefusesIdsAndReasonsPastIt) {
    Enter(PlainOutpost(), 0, 2, 0);
    Create();
    const HFrame chat = FrGetChild(view, kGmHudChat);
    GmViewSetHidden(view, kGmHudChat, 0, 0);
    GmViewSetHidden(view, kGmHudChat, 0, 3);
    EXPECT_FALSE(FrIsShown(chat));
    GmViewSetHidden(view, kGmHudChat, 1, 0);
    EXPECT_FALSE(FrIsShown(chat)) << "reason 3 still holds it";
    EXPECT_EQ(GmViewIsShownFor(kGmHudChat, 0), 1u);
    GmViewSetHidden(view, kGmHudChat, 1, 3);
    EXPECT_TRUE(FrIsShown(chat));
    EXPECT_EQ(GmViewIsChildShown(kGmHudChat), 1u);
    EXPECT_ASSERTS(GmViewIsChildShown(134));
    EXPECT_ASSERTS(GmViewIsShownFor(12, 4));
    EXPECT_ASSERTS(GmViewSetHidden(view, 134, 0, 0));
    EXPECT_ASSERTS(GmViewHideRange(view, 3, 0));
}

TEST_F(GmViewTest, TheSavedLayoutHidesWhatItMayAndASlotNoRowUsesChangesNothing) {
    Enter(PlainOutpost(), 0, 2, 0);
    Create();
    PrefWindowRecord hidden{};
    PrefGetWindow(20, &hidden);
    hidden.flags &= ~1u;
    PrefSetWindow(20, &hidden);  // the skill bar's slot
    EXPECT_EQ(GmViewIsShownFor(kGmHudSkillBar, 3), 0u);
    PrefGetWindow(3, &hidden);
    hidden.flags &= ~1u;
    PrefSetWindow(3, &hidden);  // the bundle slot cannot be hidden
    EXPECT_EQ(GmViewIsShownFor(kGmHudBundle, 3), 1u);
    uint8_t before[kGmViewMaskIds];
    memcpy(before, GmViewS().hide, sizeof before);
    PrefGetWindow(86, &hidden);
    hidden.flags &= ~1u;
    PrefSetWindow(86, &hidden);
    EXPECT_EQ(memcmp(before, GmViewS().hide, sizeof before), 0);
    // The HUD layout dialog's query answers the table in use.
    GmHudTableDesc desc{};
    FrPostUi<UI_MSG_HUD_LAYOUT_QUERY>(&desc);
    EXPECT_EQ(desc.view, view);
    EXPECT_EQ(desc.count, 26u);
    EXPECT_EQ(desc.rows, kGmHudPlayerTable);
}

TEST_F(GmViewTest, NoProjectionWhileEyeEqualsLookAtAndADegenerateOneIsLoggedAndUndone) {
    Enter(PlainOutpost(), 0, 2, 0);
    Create();
    LogCapture log;
    GmViewState &s = GmViewS();
    s.eye = s.lookAt = Vec3{100, 200, -300};
    s.fov = 1.0f;
    FrSendMsg(view, kFrMsgFirstUser + 500, 0, nullptr);
    EXPECT_EQ(log.Take().find("Invalid frustum"), std::string::npos);
    // A sound camera: the view looks from the eye.
    GmViewApplyProjection(view, Vec3{0, -400, -200}, Vec3{0, 0, 0}, 1.0f);
    EXPECT_EQ(log.Take().find("Invalid frustum"), std::string::npos);
    // An eye past every bound: logged, and the view transform is identity again.
    GmViewApplyProjection(view, Vec3{5e6f, 0, -100}, Vec3{5e6f - 400, 0, 0}, 1.0f);
    const std::string lines = log.Take();
    EXPECT_NE(lines.find("Invalid frustum:"), std::string::npos);
    EXPECT_NE(lines.find("Position = 5000000.000000, 0.000000, -100.000000"), std::string::npos);
    EXPECT_NE(lines.find("Point 7: "), std::string::npos);
    const GrTransform *top = GrTransGetTop(GR_TRANS_VIEW);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(top->m[r][c], r == c ? 1.0f : 0.0f);
    EXPECT_ASSERTS(GmViewApplyProjection(view, Vec3{0, -400, -200}, Vec3{0, 0, 0}, 0.0f));
}

// The synthetic world's map under the view, seen from the map's start view
// (the camera follows nobody, so the view keeps the snapshot it is given).
// The synthetic world's map 900001 with its props, opened.
void OpenSyntheticMap() {
    for (uint32_t id :
         {900001u, 900010u, 900011u, 900012u, 900013u, 900030u, 900031u, 900032u, 900033u, 900034u, 900035u}) {
        const std::string bytes = ReadWholeFile(std::string(VdWorldgenDir()) + "/" + std::to_string(id));
        ASSERT_FALSE(bytes.empty()) << id;
        uint32_t error = 0;
        HFile file = FileOpenStream(nullptr, id, 0, kFileWrite, &error);
        ASSERT_NE(file, nullptr);
        EXPECT_TRUE(FileWrite(file, bytes.data(), uint32_t(bytes.size())));
        HandleClose(HandleOf(file));
    }
    const FileIdName name(900001);
    ASSERT_TRUE(MapOpen(name.name, 0, nullptr, 0));
}

// The camera snapshot at the map's start view, as the camera gives one.
void LookFromStartView() {
    Vec3 eye{}, direction{};
    MapGetStartView(&eye, &direction);
    GmViewState &s = GmViewS();
    s.eye = eye;
    s.lookAt = Vec3{eye.x + direction.x, eye.y + direction.y, eye.z + direction.z};
    s.fov = 1.0f;
}

// The avatars' hide counter (0 shown, one less a hiding held).
int32_t AvatarHides() {
    const int32_t count = AvHideBegin() + 1;
    AvHideEnd();
    return count;
}

TEST_F(GmViewTest, TheViewDrawsTheWorldThroughItsCameraAndAnIntroDrawsNone) {
    OpenSyntheticMap();
    if (HasFatalFailure())
        return;
    Enter(PlainOutpost(), 0, 2, 0);
    // The colours over a grid across the view.
    auto colours = [&] {
        std::set<uint32_t> seen;
        const FrSize screen = GmViewGetScreenSize();
        for (int i = 1; i < 20; ++i)
            for (int j = 1; j < 20; ++j)
                seen.insert(At(screen.w * 0.05f * float(i), screen.h * 0.05f * float(j)) & 0xFFFFFFu);
        return seen.size();
    };
    for (uintptr_t intro : {uintptr_t(1), uintptr_t(0)}) {
        Create(intro);
        LookFromStartView();
        Frame();
        Frame();
        if (!intro) {
            LogCapture log;
            GmViewNoteCamera();
            EXPECT_NE(log.Take().find("GmCam: mode 0 followed 0 eye "), std::string::npos);
        }
        if (intro)
            EXPECT_EQ(colours(), 1u) << "no world before the intro's cinematic starts";
        else
            EXPECT_GT(colours(), 4u) << "the world's terrain and sky";
        FrDestroy(view);
        Frame();
    }
    MapUnload();
}

// The own character is named (its agent set) before the agents are reported
// in and the view exists: the camera follows it from the view's creation,
// and takes it up again when its avatar is made anew. The avatars hidden
// at creation show from the first world drawn; a view that never drew (an
// intro whose cinematic never came) gives its hiding back when it goes.
constexpr uint32_t kOwnAgent = 77;
float *OwnPlace(float out[3], uint32_t) {
    out[0] = 0.0f, out[1] = -300.0f, out[2] = -101.0f;
    return out;
}
float *OwnFacing(float out[2], uint32_t) {
    out[0] = 0.0f, out[1] = 1.0f;
    return out;
}

// The camera's world with the own character's avatar standing there.
void InstallOwnCharacter() {
    static GmCamWorld world;
    world = GmCamRealWorld();
    world.playerAgent = [] { return kOwnAgent; };
    world.agentValid = [](uint32_t agent) { return agent == kOwnAgent ? 1u : 0u; };
    world.position = OwnPlace;
    world.facing = OwnFacing;
    world.height = [](uint32_t) { return 80.0f; };
    world.charFlags = [](uint32_t) { return 0u; };
    world.setAlpha = [](uint32_t, uint8_t alpha) { return alpha; };
    GmCamSetWorldForTest(&world);
}

TEST_F(GmViewTest, TheCameraFollowsTheOwnCharacterAndTheAvatarsShowOnceTheWorldIsDrawn) {
    OpenSyntheticMap();
    if (HasFatalFailure())
        return;
    Enter(PlainOutpost(), 0, 2, 0);
    InstallOwnCharacter();
    const int32_t shown = AvatarHides();
    view = FrCreate(game, 0x80, kGmViewChildId, GmViewFrameProc, 0, nullptr);
    EXPECT_EQ(GmCamGetFollowedAgent(), kOwnAgent);
    EXPECT_EQ(AvatarHides(), shown - 1) << "hidden until the world is drawn";
    Frame();
    EXPECT_NE(GmViewS().fov, 0.0f) << "the camera gives a view of the own character";
    EXPECT_EQ(AvatarHides(), shown) << "the first world drawn ends the hiding";
    Frame();
    EXPECT_EQ(AvatarHides(), shown) << "and ends it once";
    GmCamForgetAgent(kOwnAgent);
    Frame();
    EXPECT_EQ(GmCamGetFollowedAgent(), kOwnAgent) << "the own character taken up again";
    FrDestroy(view);
    Frame();
    EXPECT_EQ(AvatarHides(), shown);

    GmCamSetWorldForTest(nullptr);
    Create(1);
    Frame();
    EXPECT_EQ(AvatarHides(), shown - 1) << "an intro draws no world before its cinematic";
    FrDestroy(view);
    Frame();
    EXPECT_EQ(AvatarHides(), shown) << "the view's end gives its hiding back";
    MapUnload();
}

// Without an own character in the map (or one the server never names) the
// view looks from the entry's start view, and once the camera gives a view
// the camera's holds.
TEST_F(GmViewTest, WithoutAnOwnCharacterTheViewLooksFromTheEntrysStartView) {
    OpenSyntheticMap();
    if (HasFatalFailure())
        return;
    Enter(PlainOutpost(), 0, 2, 0);
    // The machine's load opens the map and enters the avatars afresh.
    MapUnload();
    AvMapLeave();
    const FileIdName name(900001);
    const MsCliMapLoadMsg load{name.name, 40, 2, 30.0f, -250.0f, 1.5f, 0, nullptr};
    const uint32_t loaded = GvGameLoadMap(&load);
    if (!loaded)
        AvMapEnter();
    ASSERT_TRUE(loaded);
    Create(0);
    Frame();
    Vec3 eye{}, lookAt{};
    GmCamGetStartView(Vec2{30.0f, -250.0f}, &eye, 1.5f, &lookAt);
    const GmViewState &s = GmViewS();
    EXPECT_EQ(GmCamGetFollowedAgent(), 0u);
    EXPECT_EQ(s.lookAt.x, lookAt.x);
    EXPECT_EQ(s.lookAt.y, lookAt.y);
    EXPECT_EQ(s.eye.z, eye.z);
    EXPECT_GT(s.fov, 0.0f);
    InstallOwnCharacter();
    Frame();
    EXPECT_EQ(GmCamGetFollowedAgent(), kOwnAgent) << "the own character's avatar came";
    EXPECT_NEAR(s.lookAt.y, -300.0f, 100.0f) << "the camera looks at it";
    GmCamSetWorldForTest(nullptr);
    FrDestroy(view);
    view = 0;
    Frame();
    GvGameReleaseMap();
    AvMapEnter();
}

// A party window: 200 x 150 at least; it keeps the record control message 72
// handed it.
std::vector<uintptr_t> *g_partyOpened = nullptr;
uintptr_t PartyWindowProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgAttached) {
        const FrSizeInt min{200, 150};
        FrSetMinSize(msg->frame, &min);
    }
    if (msg->id == 72 && g_partyOpened)
        g_partyOpened->push_back(value);
    return FrDefProc(msg, value, out);
}

uint32_t g_travels = 0;
uintptr_t TravelListenerProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == UI_MSG_TRAVEL_PENDING)
        ++g_travels;
    return FrDefProc(msg, value, out);
}

TEST_F(GmViewTest, ObservingExtraPartyWindowsOpenUpToTheObservablePartiesAndCloseAway) {
    std::vector<uintptr_t> opened;
    g_partyOpened = &opened;
    GmViewHooks hooks{};
    hooks.partyProc = PartyWindowProc;
    hooks.observablePartyCount = [] { return 3u; };
    GmViewSetHooks(hooks);
    GmViewSetWindowProc(60, [](const FrameMsg *msg, uintptr_t value, void *out) -> uintptr_t {
        if (msg->id == kFrMsgAttached && g_partyOpened)
            g_partyOpened->push_back(60000 + *UiArg<kFrMsgAttached>(value));
        return FrDefProc(msg, value, out);
    });
    Enter(PlainOutpost(), 1, 0, 1);
    Create();
    const HFrame party =
        Place(FrCreate(view, 32, kGmViewPartyWindow, PartyWindowProc, 0, nullptr), FrPoint{100, 200}, FrSize{200, 150});
    const FrRectF rect{10, 20, 110, 60};
    // Two more windows beside the shown one, then no more.
    for (int i = 0; i < 3; ++i)
        FrNotifyParent(party, 7, reinterpret_cast<uintptr_t>(&rect), nullptr);
    Frame();
    std::vector<HFrame> extra;
    for (HFrame c = FrGetRelative(view, kFrRelSiblingFirst, 0); c; c = FrGetRelative(view, kFrRelSiblingNext, c))
        if (FrGetChildId(c) == int32_t(kGmViewExtraParty))
            extra.push_back(c);
    ASSERT_EQ(extra.size(), 2u);
    EXPECT_EQ(opened, (std::vector<uintptr_t>{reinterpret_cast<uintptr_t>(&rect), reinterpret_cast<uintptr_t>(&rect)}));
    // Centred on the rectangle's middle, at its top edge, moved by the sender.
    FrPoint pos{};
    FrSize size{}, parentClient{};
    uint32_t flags = 0;
    FrGetRects(extra[0], &pos, &size, &parentClient, &flags);
    EXPECT_FLOAT_EQ(pos.x, 100.0f + 60.0f - 100.0f);
    EXPECT_FLOAT_EQ(pos.y, 200.0f + 60.0f);
    EXPECT_FLOAT_EQ(size.w, 200.0f);
    // The world map's hide range takes the extra windows along with 89.
    GmViewHideRange(view, 2, 0);
    EXPECT_FALSE(FrIsShown(extra[0]));
    GmViewHideRange(view, 2, 1);
    EXPECT_TRUE(FrIsShown(extra[0]));
    // The party window opens the mission selection (window 60) with its
    // data word; an extra one may not.
    opened.clear();
    FrNotifyParent(party, 8, 7, nullptr);
    EXPECT_EQ(opened, std::vector<uintptr_t>{60007});
    EXPECT_ASSERTS(FrNotifyParent(extra[0], 8, 7, nullptr));
    // Closing: an extra one is counted away, the party window hidden; with
    // none left the preference that reopens them goes off.
    PrefSetFlag(36, 1);
    FrNotifyParent(extra[0], 6, 0, nullptr);
    FrNotifyParent(extra[1], 6, 0, nullptr);
    EXPECT_EQ(PrefGetFlag(36), 1u);
    FrNotifyParent(party, 6, 0, nullptr);
    EXPECT_EQ(GmViewIsShownFor(kGmViewPartyWindow, 0), 0u);
    EXPECT_EQ(PrefGetFlag(36), 0u);
    g_partyOpened = nullptr;
}

TEST_F(GmViewTest, TheLeaveConfirmationAsksBeforeTheTravelIsPending) {
    Enter(PlainOutpost(), 0, 2, 0);
    Create();
    g_travels = 0;
    const HFrame listener = FrCreate(0, 0, 0, TravelListenerProc, 0, nullptr);
    FrRegisterMsg(listener, UI_MSG_TRAVEL_PENDING);
    GmViewOpenLeaveConfirm(view);
    const HFrame confirm = FrGetChild(view, kGmViewLeaveConfirm);
    ASSERT_TRUE(confirm);
    EXPECT_EQ(FrTestStyle(confirm, 0x254000), 0x254000u);
    GmViewOpenLeaveConfirm(view);
    Frame();
    EXPECT_EQ(g_travels, 0u);
    FrNotifyParent(confirm, 11, 0, nullptr);
    EXPECT_EQ(g_travels, 1u);
    FrDestroy(listener);
}

TEST(GmViewChildIdAdd, AnAgentIdReachingTheNextFamilyGetsNoChild) {
    LogCapture log;
    EXPECT_EQ(GmViewChildIdAdd(0x4000000, 5), 0x4000005u);
    EXPECT_EQ(GmViewChildIdAdd(0x1000000, 0xFFFFFF), 0x1FFFFFFu);
    EXPECT_EQ(GmViewChildIdAdd(0x4000000, 0x1000000), 0u);
    EXPECT_EQ(GmViewChildIdAdd(0x3000000, 0xFFFFFFFF), 0u);
    EXPECT_NE(log.Take().find("has no child id"), std::string::npos);
}

TEST(GmViewAvatarFilters, TheFirstFromFlagsInBothFormsAndTheSecondFromTheMap) {
    struct Case {
        uint32_t flags, instanceType, observing, narrow, filter;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0},
        {0x8000, 1, 0, 0, 0x2008},
        {0x8000, 0, 0, 0, 0x2000001},
        {0x4000, 0, 0, 0, 0x6A0},
        {0x4000, 0, 0, 1, 0x0A0},
        {0x4000, 1, 0, 0, 0x8000693 | 0x2000000},
        {0x4000, 1, 1, 0, 0x8000693},
        {0xC000, 1, 1, 1, (0x8000693 | 0x2008) & ~0x600u},
        {0x6000, 0, 0, 1, (0x6A0 & ~0x600u) | 0x1000600},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GmViewAvatarFilter1(c.flags, c.instanceType, c.observing, c.narrow), c.filter)
            << std::hex << c.flags << " " << c.instanceType << c.observing << c.narrow;
    EXPECT_EQ(GmViewAvatarFilter2(1, 1, 0x40000, 1), 0x800249Fu);
    EXPECT_EQ(GmViewAvatarFilter2(1, 1, 0x40000, 0), 0xA00249Fu);
    EXPECT_EQ(GmViewAvatarFilter2(0, 1, 0x40000, 0), 0x404u);
    EXPECT_EQ(GmViewAvatarFilter2(1, 0, 0x40000, 0), 0x404u);
    EXPECT_EQ(GmViewAvatarFilter2(1, 1, 0x20000, 0), 0x404u);
}

// A game window of the registry: it keeps the params it was created with.
std::vector<uintptr_t> g_windowParams;
uint32_t g_windowCtl = 0;
uintptr_t GameWindowProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgAttached)
        g_windowParams.push_back(*UiArg<kFrMsgAttached>(value));
    if (msg->id >= 70 && msg->id <= 73)
        g_windowCtl = msg->id;
    return FrDefProc(msg, value, out);
}

class GmWindowTest : public GmViewTest {
protected:
    void SetUp() override {
        GmViewTest::SetUp();
        g_windowParams.clear();
        g_windowCtl = 0;
        for (uint32_t id : {31u, 35u, 37u, 39u, 43u, 46u, 56u, 71u, 72u, 73u})
            GmViewSetWindowProc(id, GameWindowProc);
    }
    HFrame Win(uint32_t id) const { return FrGetChild(view, int32_t(id)); }
};

constexpr uint32_t kFriends = 31 - 18, kFriendsSlot = 58;

TEST_F(GmWindowTest, ShowingActivatesOrRebuildsAndEveryShowOrHideStoresTheOpenState) {
    Enter(PlainOutpost(), 0, 2, 0);
    Create();
    PrefSetWindowShown(kFriendsSlot, 0);
    const HFrame first = GmViewShowWindow(view, kFriends, 1, 0);
    ASSERT_TRUE(first);
    EXPECT_EQ(Win(31), first);
    EXPECT_EQ(PrefGetWindowShown(kFriendsSlot), 1u);
    // Param 0 only activates the open window; another param rebuilds it.
    EXPECT_EQ(GmViewShowWindow(view, kFriends, 1, 0), first);
    EXPECT_EQ(g_windowParams, std::vector<uintptr_t>{0});
    const HFrame second = GmViewShowWindow(view, kFriends, 1, 5);
    ASSERT_TRUE(second);
    EXPECT_FALSE(FrIsValid(first));
    EXPECT_EQ(g_windowParams, (std::vector<uintptr_t>{0, 5}));
    // Hiding destroys; hiding a closed window still stores "closed".
    EXPECT_EQ(GmViewShowWindow(view, kFriends, 0, 0), 0u);
    EXPECT_FALSE(Win(31));
    EXPECT_EQ(PrefGetWindowShown(kFriendsSlot), 0u);
    PrefSetWindowShown(kFriendsSlot, 1);
    GmViewShowWindow(view, kFriends, 0, 0);
    EXPECT_EQ(PrefGetWindowShown(kFriendsSlot), 0u);
    // A row nobody registered stores its state and opens nothing.
    PrefSetWindowShown(59, 0);
    EXPECT_EQ(GmViewShowWindow(view, 32 - 18, 1, 0), 0u);
    EXPECT_FALSE(Win(32));
    EXPECT_EQ(PrefGetWindowShown(59), 1u);
    // A window that is not persistent stores nothing (the trade's slot 90).
    PrefSetWindowShown(90, 0);
    ASSERT_TRUE(GmViewShowWindow(view, 71 - 18, 1, 0));
    EXPECT_EQ(PrefGetWindowShown(90), 0u);
    EXPECT_ASSERTS(GmViewShowWindow(view, 57, 1, 0));
}

// A registry window the player never placed (its slot's record the
// default, placed by the form) opens in the middle of the screen at the
// form's size, though it keeps its size and measures nothing itself; it
// stays so when the party panel's form replaces the dialog form.
TEST_F(GmWindowTest, AWindowNeverPlacedOpensInTheMiddleAtTheFormsSize) {
    Enter(PlainOutpost(), 0, 2, 0);
    Create();
    PrefResetWindow(kFriendsSlot);
    const HFrame friends = GmViewShowWindow(view, kFriends, 1, 0);
    ASSERT_TRUE(friends);
    for (const char16_t *form : {u"GmView-Dialog", u"GmView-Party"}) {
        SCOPED_TRACE(form[7] == u'D' ? "dialog form" : "party form");
        FrSetForm(view, form);
        Frame();
        const float *r = FrLookup(friends)->rect.frame;
        const float px = FrGetPixelSize();
        EXPECT_FLOAT_EQ((r[2] - r[0]) / px, 500.0f);
        EXPECT_FLOAT_EQ((r[3] - r[1]) / px, 500.0f);
        EXPECT_FLOAT_EQ((r[0] + r[2]) / 2, GmViewGetScreenSize().w / 2) << "centred";
    }
}

// A window that measures its content, which may come after the window.
FrSize g_contentSize{0, 0};
uintptr_t MeasuredWindowProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgMeasure)
        if (const FrMeasureRecord *m = UiArg<kFrMsgMeasure>(value); m && m->desired && g_contentSize.w > 0) {
            *m->desired = g_contentSize;
            return 0;
        }
    return FrDefProc(msg, value, out);
}

struct WindowRect {
    FrPoint at;
    FrSize size;
};

TEST_F(GmWindowTest, AWindowNeverPlacedTakesItsFirstSizeOrItsOwnMeasureAndASavedPlaceWins) {
    constexpr uint32_t kAttributes = 26, kAttributesSlot = 54, kHairStyle = 33, kHairStyleSlot = 60;
    GmViewSetWindowProc(kAttributes, GameWindowProc);
    GmViewSetWindowProc(kHairStyle, MeasuredWindowProc);
    Enter(PlainOutpost(), 0, 2, 0);
    Create();
    const auto rectOf = [](HFrame f) {
        WindowRect r{};
        FrGetRects(f, &r.at, &r.size, nullptr, nullptr);
        return r;
    };
    const WindowRect whole = rectOf(view);
    const auto expectCentred = [&](const WindowRect &r, float w, float h, const char *what) {
        EXPECT_NEAR(r.size.w, w, 0.5f) << what;
        EXPECT_NEAR(r.size.h, h, 0.5f) << what;
        EXPECT_NEAR(r.at.x + r.size.w / 2, whole.at.x + whole.size.w / 2, 1.0f) << what;
        EXPECT_NEAR(r.at.y + r.size.h / 2, whole.at.y + whole.size.h / 2, 1.0f) << what;
    };
    // The attributes window answers no measure: its slot never saved, it
    // opens in the middle at the size its pages were laid out for, not the
    // bare title bar in a corner its insets alone would make.
    PrefResetWindow(kAttributesSlot);
    const HFrame attributes = GmViewShowWindow(view, kAttributes - 18, 1, 0);
    ASSERT_TRUE(attributes);
    Frame();
    expectCentred(rectOf(attributes), 340, 460, "its first size");
    // Moved and resized by the player, it keeps that place the next time.
    const FrPoint movedTo{30, 40};
    const FrSize resized{300, 350};
    FrSetRect(attributes, &movedTo, &resized);
    Frame();
    const HFrame moved = attributes;
    FrPostUi<UI_MSG_DIALOG_PLACED>(&moved);
    GmViewShowWindow(view, kAttributes - 18, 0, 0);
    const HFrame again = GmViewShowWindow(view, kAttributes - 18, 1, 0);
    Frame();
    const WindowRect saved = rectOf(again);
    EXPECT_NEAR(saved.at.x - whole.at.x, 30, 0.5f) << "the saved place, not the first";
    EXPECT_NEAR(saved.at.y - whole.at.y, 40, 0.5f);
    EXPECT_NEAR(saved.size.w, 300, 0.5f);
    EXPECT_NEAR(saved.size.h, 350, 0.5f);

    // The hair style window does not keep its size: its own measure sizes
    // it, and content that arrives after the window is made sizes it again.
    PrefResetWindow(kHairStyleSlot);
    g_contentSize = FrSize{220, 180};
    const HFrame hair = GmViewShowWindow(view, kHairStyle - 18, 1, 0);
    ASSERT_TRUE(hair);
    Frame();
    const FrInsets in = FrGetInsets(hair);
    const WindowRect first = rectOf(hair);
    EXPECT_NEAR(first.size.w, 220 + in.left + in.right, 0.5f) << "its own measure";
    EXPECT_NEAR(first.size.h, 180 + in.bottom + in.top, 0.5f);
    g_contentSize = FrSize{410, 330};
    FrInvalidateSize(hair);
    Frame();
    const WindowRect later = rectOf(hair);
    EXPECT_NEAR(later.size.w, 410 + in.left + in.right, 0.5f) << "measured again for the later content";
    EXPECT_NEAR(later.size.h, 330 + in.bottom + in.top, 0.5f);
    g_contentSize = FrSize{0, 0};
}

TEST_F(GmWindowTest, RestoringReopensSavedWindowsWhoseEntryIsAvailable) {
    // Saved open: PartyMinions (no entry, restored anyway), InvAggregate
    // (entry 0: not while observing), Inventory (entry 7, likewise), the
    // announcement (not persistent) and InvAuxiliary (persistence 0x20).
    for (uint32_t slot : {93u, 64u, 62u, 65u})
        PrefSetWindowShown(slot, 1);
    Enter(PlainOutpost(), 0, 2, 0);
    Create();
    EXPECT_TRUE(Win(46));
    EXPECT_TRUE(Win(37));
    EXPECT_TRUE(Win(35));
    EXPECT_FALSE(Win(38));
    // A window closed last time stays closed.
    FrDestroy(view);
    Frame();
    PrefSetWindowShown(62, 0);
    Create();
    EXPECT_FALSE(Win(35));
    EXPECT_TRUE(Win(37));
    FrDestroy(view);
    Frame();
    PrefSetWindowShown(62, 1);
    Enter(PlainOutpost(), 1, 0, 1);
    Create();
    EXPECT_TRUE(Win(46));
    EXPECT_FALSE(Win(37));
    EXPECT_FALSE(Win(35));
}

TEST_F(GmWindowTest, AWindowOpenedUnderAHideReasonShowsWhenTheReasonClears) {
    Enter(PlainOutpost(), 0, 2, 0);
    Create();
    GmViewSetHidden(view, 31, 0, 1);
    const HFrame friends = GmViewShowWindow(view, kFriends, 1, 0);
    ASSERT_TRUE(friends);
    EXPECT_FALSE(FrIsShown(friends));
    GmViewSetHidden(view, 31, 1, 1);
    EXPECT_TRUE(FrIsShown(friends));
}

TEST_F(GmWindowTest, AMovedWindowSavesItsPlacementInItsSlotTheVendorInSlot92) {
    Enter(PlainOutpost(), 0, 2, 0);
    Create();
    struct Case {
        uint32_t id, slot;
    };
    for (const Case c : {Case{31, kFriendsSlot}, Case{72, 92}, Case{89, 72}}) {
        const HFrame w =
            c.id == 89 ? FrCreate(view, 32, 89, GameWindowProc, 0, nullptr) : GmViewShowWindow(view, c.id - 18, 1, 0);
        ASSERT_TRUE(w) << c.id;
        PrefSetWindowShown(c.slot, 1);
        const FrPlacement placed{0x10, 40.0f + float(c.id), 60.0f, 340.0f, 460.0f};
        FrSetPlacement(w, &placed);
        const HFrame moved = w;
        FrPostUi<UI_MSG_DIALOG_PLACED>(&moved);
        PrefWindowRecord record{};
        PrefGetWindow(c.slot, &record);
        FrPlacement back{};
        PrefWindowToPlacement(&record, &back);
        FrPlacement now{};
        FrGetPlacement(w, &now);
        EXPECT_EQ(back.flags, now.flags) << c.id;
        EXPECT_FLOAT_EQ(back.x1, now.x1) << c.id;
        EXPECT_FLOAT_EQ(back.y2, now.y2) << c.id;
        EXPECT_EQ(record.flags & 1, 1u) << "the shown bit stays " << c.id;
    }
    // A dialog that is not the view's child saves nothing.
    PrefResetWindow(kFriendsSlot);
    PrefWindowRecord before{};
    PrefGetWindow(kFriendsSlot, &before);
    const HFrame stranger = FrCreate(game, 0x20, 31, GameWindowProc, 0, nullptr);
    const FrPlacement placed{0x10, 5, 5, 100, 100};
    FrSetPlacement(stranger, &placed);
    FrPostUi<UI_MSG_DIALOG_PLACED>(&stranger);
    PrefWindowRecord after{};
    PrefGetWindow(kFriendsSlot, &after);
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
}

TEST_F(GmWindowTest, WindowNotificationsCloseToggleAndAnswer) {
    Enter(PlainOutpost(), 0, 2, 0);
    Create();
    const HFrame inventory = GmViewShowWindow(view, 35 - 18, 1, 0);
    ASSERT_TRUE(inventory);
    // 9 toggles the equipment sets; 8 answers whether InvAggregate is open.
    FrNotifyParent(inventory, 9, 0, nullptr);
    EXPECT_TRUE(Win(39));
    FrNotifyParent(inventory, 9, 0, nullptr);
    EXPECT_FALSE(Win(39));
    uint32_t open = 7;
    FrNotifyParent(inventory, 8, 0, &open);
    EXPECT_EQ(open, 0u);
    // InvAggregate's creation and destruction (the frame system's codes 2
    // and 3) reach the inventory as control messages 70 and 71.
    g_windowCtl = 0;
    ASSERT_TRUE(GmViewShowWindow(view, 37 - 18, 1, 0));
    EXPECT_EQ(g_windowCtl, 70u);
    FrNotifyParent(inventory, 8, 0, &open);
    EXPECT_EQ(open, 1u);
    // 7 hides it again; 10 needs the own player's flag 11.
    FrNotifyParent(inventory, 7, 0, nullptr);
    EXPECT_FALSE(Win(37));
    EXPECT_EQ(g_windowCtl, 71u);
    FrNotifyParent(inventory, 10, 0, nullptr);
    EXPECT_FALSE(Win(56));
    // The trade: 7 opens the inventory and hides the trade button; 6 is the
    // time of the last trade.
    const HFrame trade = GmViewShowWindow(view, 71 - 18, 1, 0);
    FrNotifyParent(trade, 7, 0, nullptr);
    EXPECT_EQ(GmViewIsShownFor(kGmHudBtnTrade, 0), 0u);
    GmViewS().lastTradeMs = 0;
    FrNotifyParent(trade, 6, 0, nullptr);
    EXPECT_NE(GmViewS().lastTradeMs, 0u);
    // Code 1 closes any window; closing all spares the trade.
    GmViewShowWindow(view, kFriends, 1, 0);
    PrefSetWindowShown(kFriendsSlot, 1);
    EXPECT_EQ(FrClose(Win(31)), 1u);
    EXPECT_FALSE(Win(31));
    EXPECT_EQ(PrefGetWindowShown(kFriendsSlot), 0u);
    GmViewShowWindow(view, kFriends, 1, 0);
    GmViewShowWindow(view, 43 - 18, 1, 0);
    GmViewShowWindow(view, 73 - 18, 1, 0);
    GmViewCloseNpcWindows(view);
    EXPECT_FALSE(Win(43));
    EXPECT_FALSE(Win(73));
    EXPECT_TRUE(Win(31));
    GmViewCloseAllWindows(view);
    Frame();
    EXPECT_FALSE(Win(31));
    EXPECT_FALSE(Win(35));
    EXPECT_TRUE(Win(71));
}

// The world under the mouse: the avatars' pick answered from the test's
// table, the walking control's and the interaction's hooks recorded, and
// the client messages read back by the loopback server's codec.
struct MouseRecord {
    std::vector<std::vector<uint32_t>> selects;  // {flags, agent} of the interactions asked
    uint32_t walks = 0;
    uint32_t picks = 0;
    std::vector<uint32_t> filters;
    uint32_t agent = 0;  // what the pick answers
};
MouseRecord *g_mouse = nullptr;

class GmMouseTest : public GmViewTest {
protected:
    void SetUp() override {
        GmViewTest::SetUp();
        g_mouse = &rec;
        GmViewHooks hooks{};
        hooks.walkClickToMove = [](float, float) { ++g_mouse->walks; };
        hooks.interact = [](uint32_t agent, uint32_t, uint32_t flags) { g_mouse->selects.push_back({flags, agent}); };
        GmViewSetHooks(hooks);
        GmViewSetPickForTest([](uint32_t filter, float, float) {
            ++g_mouse->picks;
            g_mouse->filters.push_back(filter);
            return g_mouse->agent;
        });
        CharMsgRegisterChannel();
        const uint8_t seed[20] = {9};
        conn = MsgConnCreate(nullptr, kCharMsgProtocol, nullptr, 0, nullptr, 20, seed);
        uint8_t reply[22] = {1, 22};
        EXPECT_EQ(MsgConnReceive(conn, reply, 22, nullptr), 1);
        CharMsgSetConnForTest(conn);
    }
    void TearDown() override {
        CharMsgSetConnForTest(nullptr);
        MsgConnDestroy(conn, 0, 0);
        GmViewSetPickForTest(nullptr);
        g_mouse = nullptr;
        GmViewTest::TearDown();
    }
    // The client messages sent since the last call: {code, fields...}.
    std::vector<std::vector<uint32_t>> Sent() {
        std::vector<std::vector<uint32_t>> out;
        size_t at = sentAt;
        while (at + 1 < conn->sendPos) {
            const uint8_t *in = conn->sendBuffer + at;
            const uint32_t code = in[0] | (in[1] & 0x7F) << 8;
            const GamePeerLayout *layout = GamePeerCharLayout(true, code);
            if (!layout) {
                ADD_FAILURE() << "client message " << code << " has no layout";
                break;
            }
            size_t used = 0;
            std::vector<uint8_t> record;
            std::string why;
            if (!layout->Decode(in, conn->sendPos - at, &used, &record, &why)) {
                ADD_FAILURE() << why;
                break;
            }
            std::vector<uint32_t> words{code};
            for (size_t i = 4; i + 4 <= record.size(); i += 4) {
                uint32_t w;
                std::memcpy(&w, &record[i], 4);
                words.push_back(w);
            }
            out.push_back(words);
            at += used;
        }
        sentAt = at;
        return out;
    }
    // A point over the world where no panel lies.
    static constexpr float kX = 500.0f, kY = 420.0f;
    void Click(uint32_t down, uint32_t up, uint32_t buttons) {
        Mouse(kWmMouseMove, 0, kX, kY);
        Mouse(down, buttons, kX, kY);
        Mouse(up, 0, kX, kY);
    }

    // The HUD's panels (plain frames here, laid over the whole view) take
    // no mouse, so that the point lies over the world.
    void StandPanelsAside() {
        for (HFrame c = FrGetRelative(view, kFrRelSiblingFirst, 0); c; c = FrGetRelative(view, kFrRelSiblingNext, c))
            FrSetMouseFlags(c, 0, 0xFF);
    }

    MouseRecord rec;
    MsgConn *conn = nullptr;
    size_t sentAt = 0;
};

TEST_F(GmMouseTest, AClickSelectsTheAgentUnderItOrWalksToTheGround) {
    struct Case {
        const char *what;
        uint32_t agent;
        bool dbl;
        uint32_t viewFlags;  // GmViewFlags set before the click
        uint32_t map;
        std::vector<std::vector<uint32_t>> selects;
        uint32_t walks;
    };
    constexpr uint32_t kNoWalkMap = 467;
    const uint32_t plain = PlainOutpost();
    MissionDef d{};
    d.type = 2;
    d.parentMap = kConstMissionCount;
    ConstSupplyMissionForTest(kNoWalkMap, d);
    const std::vector<Case> cases = {
        {"an agent", 42, false, 0, plain, {{2, 42}}, 0},
        {"an agent with the click flag", 42, true, 0, plain, {{3, 42}}, 0},
        {"the ground walks", 0, false, 0, plain, {}, 1},
        {"the ground with 208 held", 0, false, kGmViewHeroToggle, plain, {}, 0},
        {"the ground with click-walk off", 0, false, kGmViewNoClickWalk, plain, {}, 0},
        {"the ground of map 467", 0, false, 0, kNoWalkMap, {}, 0},
    };
    for (const Case &c : cases) {
        Enter(c.map, 0, 2, 0);
        Create();
        Place(view, FrPoint{0, 0}, FrSize{1000, 700});
        StandPanelsAside();
        rec = MouseRecord{};
        rec.agent = c.agent;
        GmViewS().flags |= c.viewFlags;
        if (c.dbl) {
            Mouse(kWmMouseMove, 0, kX, kY);
            Mouse(kWmLButtonDown, 1, kX, kY);
            Mouse(kWmLButtonUp, 0, kX, kY);
            Mouse(kWmLButtonDblClk, 1, kX, kY);
            Mouse(kWmLButtonUp, 0, kX, kY);
            // The first press of a double click selects plainly.
            ASSERT_FALSE(rec.selects.empty()) << c.what;
            rec.selects.erase(rec.selects.begin());
        } else {
            Click(kWmLButtonDown, kWmLButtonUp, 1);
        }
        ASSERT_GT(rec.picks, 0u) << c.what << ": the click reached the world; over " << FrGetMouseOverFrame() << " id "
                                 << FrGetChildId(FrGetMouseOverFrame()) << " view " << view;
        EXPECT_EQ(rec.filters.back(), 0x60026DBu) << c.what;
        EXPECT_EQ(rec.selects, c.selects) << c.what;
        EXPECT_EQ(rec.walks, c.walks) << c.what;
        FrDestroy(view);
        Frame();
    }
}

TEST_F(GmMouseTest, SelectingTellsTheServerOfAPartyMemberOnly) {
    Enter(PlainOutpost(), 0, 2, 0);
    Create();
    Sent();
    // The own player is a member of the own party: {0x4A, player}, 8 bytes.
    GmViewSelectAgent(0, kOwnPlayer);
    EXPECT_EQ(Sent(), (std::vector<std::vector<uint32_t>>{{0x4A, kOwnPlayer}}));
    // A stranger: nothing; with key action 208 held: nothing either.
    GmViewSelectAgent(55, 9);
    EXPECT_TRUE(Sent().empty());
    GmViewS().flags |= kGmViewHeroToggle;
    GmViewSelectAgent(0, kOwnPlayer);
    EXPECT_TRUE(Sent().empty());
    FrDestroy(view);
    Frame();
    // Observing, every agent is the party's: {0x48, agent}; the message
    // itself carries the agent and selects it.
    Enter(PlainOutpost(), 1, 0, 1);
    Create();
    const uint32_t words[2] = {0, 77};
    FrPostUi<UI_MSG_AGENT_SELECT>(words);
    EXPECT_EQ(Sent(), (std::vector<std::vector<uint32_t>>{{0x48, 77}}));
    EXPECT_EQ(rec.selects, (std::vector<std::vector<uint32_t>>{{0, 77}}));
    // Flag 0x4: no interaction.
    const uint32_t quiet[2] = {4, 78};
    FrPostUi<UI_MSG_AGENT_SELECT>(quiet);
    EXPECT_EQ(rec.selects.size(), 1u);
}

TEST_F(GmMouseTest, TheRightOrMiddleButtonLooksAroundUnlessTheOtherIsHeld) {
    // The event context the held button's mouse look reports to.
    EvtContext events{};
    EvtQueueInit(&events.queue);
    PropSet(kEvtPropSlot, &events);
    struct Restore {
        EvtContext *events;
        ~Restore() {
            OsInputMouseLookEnd();
            PropSet(kEvtPropSlot, nullptr);
            EvtQueueDestroy(&events->queue);
        }
    } restore{&events};
    Enter(PlainOutpost(), 0, 2, 0);
    Create();
    Place(view, FrPoint{0, 0}, FrSize{1000, 700});
    StandPanelsAside();
    Mouse(kWmMouseMove, 0, kX, kY);
    Mouse(kWmRButtonDown, kMkRButton, kX, kY);
    EXPECT_EQ(GmCamGetModeRequest(kGmCamRequestMouse), 1u);
    Mouse(kWmRButtonUp, 0, kX, kY);
    EXPECT_EQ(GmCamGetModeRequest(kGmCamRequestMouse), 0u);
    Mouse(kWmMButtonDown, kMkMButton, kX, kY);
    EXPECT_EQ(GmCamGetModeRequest(kGmCamRequestMouse), 1u);
    Mouse(kWmMButtonUp, 0, kX, kY);
    // The right button pressed while the middle one is held asks nothing.
    const FrMouseMsg down{1, 0, kX, kY, 1, 0x6, 0};
    GmViewCamSetRequest(kGmCamRequestMouse, 0);
    GmViewOnMouseDown(view, down);
    EXPECT_EQ(GmCamGetModeRequest(kGmCamRequestMouse), 0u);
    // Nothing while a cinematic runs or the world map is full.
    GmViewS().flags |= kGmViewWorldMapFull;
    Mouse(kWmRButtonDown, kMkRButton, kX, kY);
    EXPECT_EQ(GmCamGetModeRequest(kGmCamRequestMouse), 0u);
    Mouse(kWmRButtonUp, 0, kX, kY);
}

// The trade window: busy while it answers control message 71 with 1.
uint32_t g_tradeBusy = 0;
uintptr_t TradeWindowProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == 71)
        return g_tradeBusy;
    return FrDefProc(msg, value, out);
}

// The heroes' skill keys: hero 1 (the commander record at position 1) of
// an explorable instance, its bar {100, 200}; the messages read back.
TEST_F(GmMouseTest, AHeroSkillKeyUsesStopsOrTogglesThatHerosSlot) {
    Enter(PlainOutpost(), 1, 2, 0);
    Create();
    GmContextCreate();
    constexpr uint32_t kHeroId = 5, kHeroAgent = 60;
    const uint32_t values[7] = {10};
    HeroDataAdd(kHeroId, values, 0, nullptr, nullptr, nullptr);
    HeroActivate(kHeroId, kHeroAgent, 0, 0);
    const uint32_t skills[2] = {100, 200}, copies[2] = {0, 0};
    ChCliOnMsgdb(kHeroAgent, 2, skills, 2, copies, 1);
    ArrayPush(&GmContextGet()->commanders, GmCommanderEntry{1, 0, kHeroAgent});
    const auto key = [](uint32_t action, bool up = false) {
        constexpr uint32_t kPhysical = 51;
        uint32_t map[kFrKeyCount];
        FrGetKeyMap(kFrKeyCount, map);
        map[kPhysical] = action;
        FrSetKeyMap(kFrKeyCount, map);
        if (up)
            FrKeyOnUp(kPhysical, 0, 0);
        else
            FrKeyOnDown(kPhysical, 0, 0);
    };
    Sent();
    key(238);      // hero 1, slot 1: used on the selection (none)
    key(237 + 7);  // slot 7 is empty: nothing
    key(229 + 1);  // hero 0 has no record: nothing
    key(208);
    key(238);  // held 208 toggles the skill instead
    key(208, true);
    EXPECT_EQ(Sent(), (std::vector<std::vector<uint32_t>>{{32, kHeroAgent, 200, 0, 0}, {28, kHeroAgent, 1}}));
    GmContextForgetForTest();
}

TEST_F(GmMouseTest, DragsAreAcceptedByTheirTypeAndDroppingNeedsAnInstance) {
    struct Case {
        uint32_t type;
        uint32_t instanceType;
        uintptr_t accept;  // from 99
    };
    const uint32_t eight[3] = {0, 0, 8}, notEight[3] = {0, 0, 7};
    for (const Case c :
         {Case{0, 1, 1}, Case{3, 1, 5}, Case{3, 0, 0}, Case{5, 1, 0}, Case{6, 1, 0}, Case{7, 0, 5}, Case{8, 0, 5},
          Case{8, 1, 99}, Case{9, 0, 9}, Case{10, 0, 10}, Case{15, 1, 99}, Case{4, 1, 99}}) {
        Enter(PlainOutpost(), c.instanceType, 0, 0);
        Create();
        uintptr_t accept = 99;
        // Item 1234 is unknown to the item client: no item drops.
        const void *data = c.type == 8 ? notEight : reinterpret_cast<const void *>(uintptr_t(1234));
        const FrDragMsg drag{kX, kY, c.type, data, reinterpret_cast<uintptr_t>(&accept), 0, 0};
        GmViewOnDragOver(view, drag);
        EXPECT_EQ(accept, c.accept) << "type " << c.type << " instance " << c.instanceType;
        FrDestroy(view);
        Frame();
    }
    Enter(PlainOutpost(), 0, 0, 0);
    Create();
    uintptr_t accept = 99;
    const FrDragMsg drag{kX, kY, 8, eight, reinterpret_cast<uintptr_t>(&accept), 0, 0};
    GmViewOnDragOver(view, drag);
    EXPECT_EQ(accept, 99u) << "word 2 of 8 leaves it";
}

TEST_F(GmMouseTest, TheGoldAmountChosenInItsDialogIsDroppedAndASplitMoveOpensItsDialogWithThePlace) {
    Enter(PlainOutpost(), 1, 0, 0);
    static std::vector<std::vector<uint32_t>> opened;
    opened.clear();
    GmViewHooks hooks{};
    hooks.itemMoveSplitOpen = [](HFrame, uint32_t item, uint32_t bag, uint32_t slot) {
        opened.push_back({item, bag, slot});
    };
    GmViewSetHooks(hooks);
    Create();
    Sent();
    // The amount dialog (child 105) tells the view the gold chosen.
    const HFrame amount = FrCreate(view, 0, 105, FrDefProc, 0, nullptr);
    FrNotifyParent(amount, 6, 123, nullptr);
    EXPECT_EQ(Sent(), (std::vector<std::vector<uint32_t>>{{0x35, 123}}));
    FrNotifyParent(amount, 6, 0, nullptr);
    EXPECT_TRUE(Sent().empty()) << "no drop of nothing";
    FrDestroy(amount);
    // A stack moved with the split flag asks for the count first; the
    // item client does not know item 9, so nothing moves.
    const uint32_t split[4] = {9, 2, 5, 1}, whole[4] = {9, 2, 5, 0};
    FrPostUi<UI_MSG_ITEM_MOVE>(whole);
    EXPECT_TRUE(opened.empty());
    FrPostUi<UI_MSG_ITEM_MOVE>(split);
    EXPECT_TRUE(opened.empty()) << "an item nobody knows";
}

TEST_F(GmMouseTest, AnEquipRequestUsesTheItemOnAHeroButNotOnAStranger) {
    Enter(PlainOutpost(), 1, 0, 0);
    Create();
    Sent();
    constexpr uint32_t kHeroId = 5, kHeroAgent = 60, kItem = 0x51;
    const uint32_t values[7] = {10};
    HeroDataAdd(kHeroId, values, 0, nullptr, nullptr, nullptr);
    HeroActivate(kHeroId, kHeroAgent, 0, 0);
    const uint32_t onHero[2] = {kItem, kHeroAgent}, onStranger[2] = {kItem, kHeroAgent + 1};
    FrPostUi<UI_MSG_ITEM_EQUIP>(onHero);
    EXPECT_EQ(Sent(), (std::vector<std::vector<uint32_t>>{{55, kHeroAgent, kItem}}));
    FrPostUi<UI_MSG_ITEM_EQUIP>(onStranger);
    EXPECT_TRUE(Sent().empty()) << "an agent that is neither the character nor a hero";
}

TEST_F(GmMouseTest, ASingleItemDropsAtOnceOnlyAMinuteAfterTheLastTrade) {
    TimeContextEnable();
    TimeContextStart(1000000, kTime2001FileTime);
    Enter(PlainOutpost(), 1, 0, 0);
    Create();
    Sent();
    constexpr uint32_t kItem = 0x51;
    // 59,999 ms after the trade: the confirmation, the item its user data.
    GmViewS().lastTradeMs = TimeGetMs() - 59999;
    GmViewDropItem(view, kItem);
    const HFrame box = FrGetChild(view, kGmViewDropConfirm);
    ASSERT_TRUE(box);
    EXPECT_EQ(FrGetUserData(box), kItem);
    EXPECT_TRUE(Sent().empty());
    // Its confirmation drops the item.
    FrNotifyParent(box, 11, 0, nullptr);
    EXPECT_EQ(Sent(), (std::vector<std::vector<uint32_t>>{{0x32, kItem, 1}}));
    FrDestroy(box);
    // 60,000 ms: at once.
    GmViewS().lastTradeMs = TimeGetMs() - 60000;
    GmViewDropItem(view, kItem);
    EXPECT_FALSE(FrGetChild(view, kGmViewDropConfirm));
    EXPECT_EQ(Sent(), (std::vector<std::vector<uint32_t>>{{0x32, kItem, 1}}));
    // A busy trade window asks, however old the last trade.
    GmViewSetWindowProc(71, TradeWindowProc);
    g_tradeBusy = 1;
    ASSERT_TRUE(GmViewShowWindow(view, 71 - 18, 1, 0));
    GmViewDropItem(view, kItem);
    EXPECT_TRUE(FrGetChild(view, kGmViewDropConfirm));
    EXPECT_TRUE(Sent().empty());
    g_tradeBusy = 0;
    TimeContextDisable();
}

// The weapon bar and the compass: the control messages they were sent.
std::vector<std::pair<uint32_t, uintptr_t>> g_panelCtl;
uintptr_t PanelCtlProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id >= 70 && msg->id <= 75)
        g_panelCtl.push_back({msg->id, value});
    return FrDefProc(msg, value, out);
}

// The chat panel: open after control message 71 until 70 or 73 closes it;
// 72 asks.
std::vector<uint32_t> g_chatCtl;
uint32_t g_chatOpen = 0;
uintptr_t ChatPanelProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id >= 70 && msg->id <= 75) {
        g_chatCtl.push_back(msg->id);
        if (msg->id == 71)
            g_chatOpen = 1;
        if (msg->id == 70 || msg->id == 73)
            g_chatOpen = 0;
        if (msg->id == 72)
            return g_chatOpen;
    }
    return FrDefProc(msg, value, out);
}

class GmKeyTest : public GmWindowTest {
protected:
    void SetUp() override {
        GmWindowTest::SetUp();
        g_panelCtl.clear();
        GmViewSetPanelProc(kGmHudWeaponBar, PanelCtlProc);
        GmViewSetPanelProc(kGmHudCompass, PanelCtlProc);
        GmViewSetPanelProc(kGmHudChat, ChatPanelProc);
        for (uint32_t id : {26u, 28u, 44u, 57u})
            GmViewSetWindowProc(id, GameWindowProc);
    }
    void TearDown() override {
        GmViewSetPanelProc(kGmHudWeaponBar, nullptr);
        GmViewSetPanelProc(kGmHudCompass, nullptr);
        GmViewSetPanelProc(kGmHudChat, nullptr);
        GmWindowTest::TearDown();
    }
    // A physical key bound to the action goes down (or up) through the
    // frame system's key map: only actions the view registered arrive.
    void Key(uint32_t action, uint32_t modifiers = 0, bool up = false) {
        constexpr uint32_t kPhysical = 50;
        uint32_t map[kFrKeyCount];
        FrGetKeyMap(kFrKeyCount, map);
        map[kPhysical] = action;
        FrSetKeyMap(kFrKeyCount, map);
        if (up)
            FrKeyOnUp(kPhysical, 0, modifiers);
        else
            FrKeyOnDown(kPhysical, 0, modifiers);
    }
};

TEST_F(GmKeyTest, ActionsToggleWindowsDriveTheBarsAndHoldTheirFlags) {
    Enter(PlainOutpost(), 0, 2, 0);
    Create();
    struct Toggle {
        uint32_t action, window;
    };
    for (const Toggle t :
         {Toggle{139, 35}, Toggle{138, 26}, Toggle{142, 57}, Toggle{185, 31}, Toggle{184, 37}, Toggle{194, 44}}) {
        Key(t.action);
        EXPECT_TRUE(Win(t.window)) << t.action;
        Key(t.action);
        EXPECT_FALSE(Win(t.window)) << t.action;
    }
    // The weapon bar and the compass.
    Key(131);
    Key(134);
    Key(134, 0x4);
    Key(216);
    Key(259);
    Key(219);
    EXPECT_EQ(g_panelCtl,
              (std::vector<std::pair<uint32_t, uintptr_t>>{{70, 2}, {71, 1}, {71, 0}, {74, 2}, {74, 5}, {75, 0}}));
    // The chat: 136 opens its input; 161 asks and closes it, then asks and
    // opens the panel again.
    g_chatCtl.clear();
    g_chatOpen = 0;
    Key(136);
    Key(161);
    Key(161);
    EXPECT_EQ(g_chatCtl, (std::vector<uint32_t>{74, 71, 72, 73, 72, 70}));
    // 208 holds the selection without interaction while down.
    Key(208);
    EXPECT_TRUE(GmViewGetFlags() & kGmViewHeroToggle);
    Key(208, 0, true);
    EXPECT_FALSE(GmViewGetFlags() & kGmViewHeroToggle);
    // 137 turns flag 0x4000 against preference 89 while held.
    PrefSetFlag(89, 0);
    Key(137);
    EXPECT_TRUE(GmViewGetFlags() & kGmViewFilterA);
    Key(137, 0, true);
    EXPECT_FALSE(GmViewGetFlags() & kGmViewFilterA);
    // 133 closes the windows.
    Key(139);
    Key(185);
    Key(133);
    Frame();
    EXPECT_FALSE(Win(35));
    EXPECT_FALSE(Win(31));
    // Nothing during the full world map but its own toggle.
    GmViewS().flags |= kGmViewWorldMapFull;
    Key(139);
    EXPECT_FALSE(Win(35));
}

// The actions that reach the view, swallowed before it acts on them.
std::set<uint32_t> *g_arrived = nullptr;
uintptr_t KeySinkProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgKeyDown && g_arrived) {
        g_arrived->insert(UiArg<kFrMsgKeyDown>(value)->key);
        return 0;
    }
    return FrDefProc(msg, value, out);
}

TEST_F(GmKeyTest, TheViewRegistersThePlayersActionsOnlyWhenNotObserving) {
    // The lists as the key actions give them (the walking control's own
    // eight come through its hook, none here).
    std::set<uint32_t> always = {128, 176, 206, 207, 133, 140, 185, 186, 228, 194, 191, 189, 182,
                                 302, 303, 144, 208, 218, 136, 190, 161, 137, 148, 304, 147, 188,
                                 195, 149, 227, 158, 196, 197, 159, 160, 300, 305, 306, 219};
    for (uint32_t a = 209; a <= 213; ++a)
        always.insert(a);
    for (auto [from, to] :
         {std::pair{150u, 157u}, {198u, 201u}, {214u, 217u}, {258u, 261u}, {220u, 226u}, {294u, 297u}, {254u, 257u}})
        for (uint32_t a = from; a <= to; ++a)
            always.insert(a);
    std::set<uint32_t> player = {175, 204, 129, 130, 131, 132, 178, 179, 180, 181, 205,
                                 134, 143, 138, 139, 194, 253, 142, 202, 203, 184, 301};
    for (auto [from, to] : {std::pair{164u, 171u}, {229u, 252u}, {262u, 293u}})
        for (uint32_t a = from; a <= to; ++a)
            player.insert(a);
    for (uint32_t observing : {0u, 1u}) {
        Enter(PlainOutpost(), observing ? 1 : 0, observing ? 0 : 2, observing);
        Create();
        std::set<uint32_t> arrived;
        g_arrived = &arrived;
        FrPushProc(view, KeySinkProc, 0);
        for (uint32_t a = 1; a < 320; ++a)
            Key(a);
        g_arrived = nullptr;
        std::set<uint32_t> want = always;
        if (!observing)
            want.insert(player.begin(), player.end());
        EXPECT_EQ(arrived, want) << (observing ? "observing" : "playing");
        FrDestroy(view);
        Frame();
    }
}

// What the template windows hear: whether one is open (kind 3 is), and the
// posts.
std::vector<std::vector<uint32_t>> *g_templates = nullptr;
uintptr_t TemplateListenerProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (g_templates) {
        switch (msg->id) {
        case UI_MSG_TEMPLATE_IS_OPEN:
            if (out)
                *static_cast<uint32_t *>(out) = UiArg<UI_MSG_TEMPLATE_IS_OPEN>(value) == 3;
            return 0;
        case UI_MSG_TEMPLATE_CLOSE:
            g_templates->push_back({0x1b3, UiArg<UI_MSG_TEMPLATE_CLOSE>(value)});
            return 0;
        case UI_MSG_TEMPLATE_LOAD: {
            const uint32_t *w = UiArg<UI_MSG_TEMPLATE_LOAD>(value);
            g_templates->push_back({0x1b5, w[0], w[1]});
            return 0;
        }
        case UI_MSG_TEMPLATE_MANAGE:
            g_templates->push_back({0x1b6, *UiArg<UI_MSG_TEMPLATE_MANAGE>(value)});
            return 0;
        case UI_MSG_TEMPLATE_SAVE_OPEN: {
            const uint32_t *w = UiArg<UI_MSG_TEMPLATE_SAVE_OPEN>(value);
            g_templates->push_back({0x1b7, w[0], w[1]});
            return 0;
        }
        default:
            break;
        }
    }
    return FrDefProc(msg, value, out);
}

TEST_F(GmKeyTest, TemplateKeysOpenOrCloseTheirWindowAndCancelStopsTheCompass) {
    Enter(PlainOutpost(), 0, 2, 0);
    Create();
    std::vector<std::vector<uint32_t>> heard;
    g_templates = &heard;
    const HFrame listener = FrCreate(game, 0, 77, TemplateListenerProc, 0, nullptr);
    for (uint32_t id : {UI_MSG_TEMPLATE_IS_OPEN, UI_MSG_TEMPLATE_CLOSE, UI_MSG_TEMPLATE_LOAD, UI_MSG_TEMPLATE_MANAGE,
                        UI_MSG_TEMPLATE_SAVE_OPEN})
        FrRegisterMsg(listener, id);
    const uint32_t own = ChCliGetControlledAgentId();
    // 209 and 212 need the own player's flag 11, which is clear: nothing.
    Key(209);
    Key(212);
    EXPECT_TRUE(heard.empty());
    Key(210);  // kind 3 is open: closed
    Key(211);  // manage {2}
    Key(213);  // save skills {0, own}
    EXPECT_EQ(heard, (std::vector<std::vector<uint32_t>>{{0x1b3, 3}, {0x1b6, 2}, {0x1b7, 0, own}}));
    g_templates = nullptr;
    FrDestroy(listener);
    // 175 cancels: the compass leaves its mode (74 with 8).
    g_panelCtl.clear();
    Key(175);
    EXPECT_EQ(g_panelCtl, (std::vector<std::pair<uint32_t, uintptr_t>>{{74, 8}}));
    // 303 opens the start menu, and closes it again.
    const HFrame bar = Win(kGmHudStartMenuBar);
    ASSERT_TRUE(bar);
    Key(303);
    EXPECT_TRUE(FrGetChild(bar, 0));
    Key(303);
    EXPECT_FALSE(FrGetChild(bar, 0));
}

TEST_F(GmKeyTest, ObservingTheLeaveKeyConfirmsAndUnavailableEntriesDoNothing) {
    Enter(PlainOutpost(), 1, 0, 1);
    Create();
    // The inventory's action is not registered while observing, and its
    // entry (7) could not be opened anyway: nothing.
    Key(139);
    EXPECT_FALSE(Win(35));
    // Entry 0's action (184, InvAggregate) is the same.
    Key(184);
    EXPECT_FALSE(Win(37));
    // 194: entry 11 (leave) is the available one; the confirmation opens.
    Key(194);
    EXPECT_FALSE(Win(44));
    EXPECT_TRUE(FrGetChild(view, kGmViewLeaveConfirm));
}

uint32_t g_usedRecord = 0;

TEST(GmViewPartyCycle, TheCyclingKeysChooseAsTheModelSays) {
    const CommandRun model =
        RunCommand(std::string(VdSystemPython()) + " " + VdSourcePath("/tests/Game/View/gm_party_cycle_model.py"));
    ASSERT_EQ(model.status, 0) << model.output;
    std::istringstream lines(model.output);
    std::string line;
    uint32_t cases = 0, nobody = 0, wrapped = 0;
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        uint32_t count, start, forward, ghost;
        in >> count >> start >> forward >> ghost;
        std::vector<GmCycleMember> members(count);
        for (uint32_t i = 0; i < count; ++i) {
            in >> members[i].valid;
            members[i].agent = 100 + i;
        }
        int32_t want = 0;
        in >> want;
        ASSERT_EQ(GmViewPartyCycle(members.data(), count, start, forward, ghost), want) << line;
        nobody += want < 0 && count > 0;
        wrapped += want == 0 && forward && start + 1 >= count;
        ++cases;
    }
    EXPECT_EQ(cases, 600u);
    EXPECT_GT(nobody, 0u);
    EXPECT_GT(wrapped, 0u);
    // Only the own character in the party: it is chosen again.
    const GmCycleMember alone{kOwnPlayer, 5, 1};
    EXPECT_EQ(GmViewPartyCycle(&alone, 1, 0, 1, 0), 0);
    EXPECT_EQ(GmViewPartyCycle(&alone, 1, 1, 0, 0), 0);
}

TEST_F(GmViewTest, StartMenuEntriesAreShownAndEnabledAsTheModelSays) {
    const CommandRun model =
        RunCommand(std::string(VdSystemPython()) + " " + VdSourcePath("/tests/Game/View/gm_start_menu_model.py"));
    ASSERT_EQ(model.status, 0) << model.output;
    GmViewHooks hooks{};
    hooks.charUsedEntryNext = [](uint32_t *index) -> uint32_t {
        if (g_usedRecord)
            *index = 3;
        return g_usedRecord ? 2u : 0u;
    };
    GmViewSetHooks(hooks);
    MsCliContext *ctx = MsCliGetContext();
    std::istringstream lines(model.output);
    uint32_t itype, observing, b, c, mtype, mflags, campaign, used, shown, enabled, states = 0;
    while (lines >> itype >> observing >> b >> c >> mtype >> mflags >> campaign >> used >> shown >> enabled) {
        MissionDef d{};
        d.type = mtype;
        d.flags = mflags;
        d.campaign = campaign;
        d.parentMap = kConstMissionCount;
        ConstSupplyMissionForTest(kPlainMap, d);
        ctx->mapId = kPlainMap;
        ctx->instanceType = itype;
        ctx->missionState &= ~(kMsCliStateFlagB | kMsCliStateFlagC | kMsCliStateObserving);
        ctx->missionState |=
            (b ? kMsCliStateFlagB : 0) | (c ? kMsCliStateFlagC : 0) | (observing ? kMsCliStateObserving : 0);
        g_usedRecord = used;
        uint32_t gotShown = 0, gotEnabled = 0;
        for (uint32_t e = 0; e < kGmStartEntryCount; ++e) {
            gotShown |= GmStartMenuEntryShown(e) << e;
            gotEnabled |= GmStartMenuEntryEnabled(e) << e;
        }
        ASSERT_EQ(gotShown, shown) << "type " << itype << " observing " << observing << " B " << b << " C " << c;
        ASSERT_EQ(gotEnabled, enabled) << "type " << itype << " observing " << observing << " map type " << mtype
                                       << " flags " << mflags << " campaign " << campaign << " used " << used;
        ++states;
    }
    EXPECT_EQ(states, 768u);
    // Observing lists 11 and not 10; entry 14 needs a party besides.
    PlainOutpost();
    ctx->instanceType = 0;
    ctx->missionState = (ctx->missionState & ~kMsCliStateObserving) | kMsCliStateObserving;
    EXPECT_TRUE(GmStartMenuEntryShown(11));
    EXPECT_FALSE(GmStartMenuEntryShown(10));
    ctx->missionState &= ~kMsCliStateObserving;
    EXPECT_TRUE(GmStartMenuEntryShown(14) && GmStartMenuEntryEnabled(14));
    EXPECT_EQ(GmStartMenuEntryAvail(14), PyCliGetOwnPartyId() ? 1u : 0u);
    // 194 names entries 10 and 11, in that order; then no more.
    uint32_t index = 0;
    EXPECT_EQ(GmStartMenuEntryFromAction(194, &index), 10u);
    EXPECT_EQ(GmStartMenuEntryFromAction(194, &index), 11u);
    EXPECT_EQ(GmStartMenuEntryFromAction(194, &index), 17u);
    EXPECT_EQ(index, 2u);
    g_usedRecord = 0;
}

// The start menu on the view: the button (HUD child 110) placed in the lower
// left, its list, rows and the shortcuts driven by the mouse through the
// window seam.
class GmStartTest : public GmWindowTest {
protected:
    void Open() {
        Enter(PlainOutpost(), 0, 2, 0);
        Create();
        Place(view, FrPoint{0, 0}, FrSize{1000, 700});
        // The plain panels lie over the whole view: they take no mouse.
        for (HFrame c = FrGetRelative(view, kFrRelSiblingFirst, 0); c; c = FrGetRelative(view, kFrRelSiblingNext, c))
            if (FrGetChildId(c) != kGmHudStartMenuBar)
                FrSetMouseFlags(c, 0, 0xFF);
        button = Win(kGmHudStartMenuBar);
        ASSERT_TRUE(button);
        Place(button, FrPoint{20, 20}, FrSize{84, 21});
    }
    void Click(float x, float y) {
        MoveTo(x, y);
        Press(x, y);
        Release(x, y);
    }
    HFrame List() const { return FrGetChild(button, 0); }
    static FrRectF RootRect(HFrame f) { return GmTestRootRect(f); }
    static FrPoint Centre(HFrame f) { return GmTestCentre(f); }
    HFrame button = 0;
};

TEST_F(GmStartTest, TheButtonOpensTheListAboveItAndARowOpensItsWindow) {
    Open();
    Click(40, 30);
    const HFrame list = List();
    ASSERT_TRUE(list) << "a click on the button opens the list";
    // The rows in the menu's order, the three separators among them.
    std::vector<int32_t> ids;
    for (HFrame c = FrGetRelative(list, kFrRelSiblingFirst, 0); c; c = FrGetRelative(list, kFrRelSiblingNext, c))
        ids.push_back(FrGetChildId(c));
    const std::vector<int32_t> order = {3, 12, 6, -16, 16, 13, 14, 5, 4, -15, 10, 11, 9, 8, -14, 15, 2, 0, 7, 1};
    std::vector<int32_t> want;
    for (int32_t id : order)
        if (id < 0 || GmStartMenuEntryShown(uint32_t(id)))
            want.push_back(id);
    EXPECT_EQ(ids, want);
    // In the lower left the list rises from 15 units below the button's top,
    // its left edge on the button's.
    const FrRectF r = RootRect(list);
    EXPECT_NEAR(r.bottom, 20 + 21 - 15, 0.01);
    EXPECT_NEAR(r.left, 20, 0.01);
    EXPECT_GE(r.right - r.left, 180 - 0.01);
    // A row picked opens its window and closes the list.
    const HFrame inventory = FrGetChild(list, 7);
    ASSERT_TRUE(inventory);
    const FrPoint at = Centre(inventory);
    Click(at.x, at.y);
    EXPECT_TRUE(Win(35)) << "the inventory opens as child 35";
    EXPECT_FALSE(List());
    // The key toggle opens and closes it again.
    FrSendMsg(button, kGmStartButtonToggle, 0, nullptr);
    EXPECT_TRUE(List());
    FrSendMsg(button, kGmStartButtonToggle, 0, nullptr);
    EXPECT_FALSE(List());
}

TEST_F(GmStartTest, ARowDraggedOntoTheWorldDocksAndTheShortcutDraggedBackUndocks) {
    constexpr uint32_t kFriendsEntry = 4, kFriendsSlot = 39;
    Open();
    const PrefWindowRecord undocked{3, 0, 0, 0, 0};
    PrefSetWindow(kFriendsSlot, &undocked);
    Click(40, 30);
    ASSERT_TRUE(List());
    const HFrame row = FrGetChild(List(), int32_t(kFriendsEntry));
    ASSERT_TRUE(row);
    Drag(Centre(row), FrPoint{600, 400});
    const HFrame shortcut = Win(kGmStartShortcutBase + kFriendsEntry);
    ASSERT_TRUE(shortcut) << "the row's drop docks child 118";
    EXPECT_EQ(GmStartMenuIconEntry(shortcut), kFriendsEntry);
    PrefWindowRecord saved{};
    PrefGetWindow(kFriendsSlot, &saved);
    EXPECT_EQ(saved.flags & 3u, 1u) << "shown and docked";
    EXPECT_TRUE(GmStartMenuIsDocked(kFriendsEntry));
    // The shortcut sits where the drop put it: its centre under the mouse.
    const FrPoint c = Centre(shortcut);
    EXPECT_NEAR(c.x, 600, 1.0);
    EXPECT_NEAR(c.y, 400, 1.0);
    // Clicked, it opens its entry's window.
    Click(c.x, c.y);
    EXPECT_TRUE(Win(31)) << "Friends";
    // The window opens in the middle, over the shortcut: closed again.
    GmViewShowWindow(view, 31 - 18, 0, 0);
    Frame();
    // Dragged onto the start button: gone, the slot undocked.
    Drag(c, Centre(button));
    EXPECT_FALSE(Win(kGmStartShortcutBase + kFriendsEntry));
    PrefGetWindow(kFriendsSlot, &saved);
    EXPECT_EQ(saved.flags, 3u);
    EXPECT_EQ(saved.c1 + saved.c2 + saved.c3 + saved.c4, 0.0f);
    // A new view places what is saved docked, and nothing undocked.
    FrDestroy(view);
    Frame();
    Open();
    EXPECT_FALSE(Win(kGmStartShortcutBase + kFriendsEntry));
    const PrefWindowRecord docked{1 | 4 | 0x20, 100, 100, 124, 124};
    PrefSetWindow(kFriendsSlot, &docked);
    FrDestroy(view);
    Frame();
    Open();
    EXPECT_TRUE(Win(kGmStartShortcutBase + kFriendsEntry));
    // The instance flags changing place it again once it is gone.
    FrDestroy(Win(kGmStartShortcutBase + kFriendsEntry));
    FrPostUi<UI_MSG_INSTANCE_FLAGS_CHANGED>();
    EXPECT_TRUE(Win(kGmStartShortcutBase + kFriendsEntry));
}

TEST_F(GmStartTest, AShortcutsDragFollowsTheLeftPressItsOwnMessagesCarry) {
    // The press and the moves are the frame system's messages to the
    // shortcut; the held set they carry is the frame's own, whatever the
    // mouse does elsewhere.
    constexpr uint32_t kFriendsEntry = 4, kFriendsSlot = 39;
    Open();
    const auto shortcut = [&] { return Win(kGmStartShortcutBase + kFriendsEntry); };
    const FrPoint home = Centre(button);
    const struct {
        const char *what;
        uint32_t pressed, held;  // the press's button, the shortcut's held set
        bool leftElsewhere;      // the left button held down on the start button
        bool drags;
    } cases[] = {
        {"its own left press", 0, 1, false, true},
        {"its own right press, the left held on the button", 1, 2, true, false},
        {"its own right press alone", 1, 2, false, false},
        {"its own left press, the right held too", 0, 3, false, true},
    };
    for (const auto &c : cases) {
        // Placed from its saved record once the view stands (the view's
        // plain panels take no mouse here).
        const PrefWindowRecord docked{1 | 4 | 0x20, 100, 100, 124, 124};
        PrefSetWindow(kFriendsSlot, &docked);
        if (const HFrame old = shortcut())
            FrDestroy(old);
        FrPostUi<UI_MSG_INSTANCE_FLAGS_CHANGED>();
        Frame();
        Frame();
        ASSERT_TRUE(shortcut()) << c.what;
        if (c.leftElsewhere) {
            MoveTo(home.x, home.y);
            Press(home.x, home.y);
        }
        const HFrame icon = shortcut();
        const FrMouseMsg down{c.pressed, 0, 12, 12, 1, c.held, 0};
        FrSendInternal(&FrLookup(icon)->msg, kFrMsgMouseDown, reinterpret_cast<uintptr_t>(&down), nullptr);
        for (float step = 5; step <= 20; step += 5) {
            const FrMouseMsg move{0, 0, 12 + step, 12 + step, 1, c.held, 0};
            FrSendInternal(&FrLookup(icon)->msg, kFrMsgMouseMove, reinterpret_cast<uintptr_t>(&move), nullptr);
        }
        // A drag shows its picture in the mouse-following frame.
        EXPECT_EQ(FrCursorFrameDestroy() != 0, c.drags) << c.what;
        FrDragCancel();
        if (c.leftElsewhere)
            Release(home.x, home.y);
        if (List())
            FrDestroy(List());
    }
}

TEST(GmStartDock, ADroppedShortcutAnchorsAsTheModelSays) {
    const CommandRun model =
        RunCommand(std::string(VdSystemPython()) + " " + VdSourcePath("/tests/Game/View/gm_start_dock_model.py"));
    ASSERT_EQ(model.status, 0) << model.output;
    std::istringstream lines(model.output);
    float px, py, w, h, pw, ph;
    uint32_t anchors, cases = 0, centred = 0, right = 0;
    while (lines >> px >> py >> w >> h >> pw >> ph >> anchors) {
        ASSERT_EQ(GmStartMenuDockAnchors(FrPoint{px, py}, FrSize{w, h}, FrSize{pw, ph}), anchors)
            << px << " " << py << " in " << pw << " x " << ph;
        centred += (anchors & (kFrAnchorLeft | kFrAnchorRight)) == 0;
        right += (anchors & kFrAnchorRight) != 0;
        ++cases;
    }
    EXPECT_EQ(cases, 400u);
    EXPECT_GT(centred, 0u);
    EXPECT_GT(right, 0u);
    // The middle of the screen stores no anchor, the right edge the right one.
    EXPECT_EQ(GmStartMenuDockAnchors(FrPoint{488, 338}, FrSize{24, 24}, FrSize{1000, 700}), 0u);
    EXPECT_EQ(GmStartMenuDockAnchors(FrPoint{970, 338}, FrSize{24, 24}, FrSize{1000, 700}), uint32_t{kFrAnchorRight});
}

TEST_F(GmStartTest, ARowMeasuresItsNamePlus28AndAShortKeyAdds30) {
    // One key bound: Friends' action 185.
    uint32_t map[kFrKeyCount];
    FrGetKeyMap(kFrKeyCount, map);
    map[50] = 185;
    FrSetKeyMap(kFrKeyCount, map);
    Open();
    Click(40, 30);
    ASSERT_TRUE(List());
    uint32_t withKey = 0, without = 0;
    for (HFrame row = FrGetRelative(List(), kFrRelSiblingFirst, 0); row;
         row = FrGetRelative(List(), kFrRelSiblingNext, row)) {
        if (FrGetChildId(row) < 0)
            continue;
        FrSize got{}, name{}, key{};
        FrMeasureUnbounded(&got, row);
        FrMeasureUnbounded(&name, FrGetChild(row, 2));
        EXPECT_EQ(got.h, 24.0f);
        if (const HFrame k = FrGetChild(row, 3)) {
            FrMeasureUnbounded(&key, k);
            if (key.w <= 26) {
                EXPECT_EQ(got.w, name.w + 58) << "entry " << FrGetChildId(row);
                ++withKey;
            }
        } else {
            EXPECT_EQ(got.w, name.w + 28) << "entry " << FrGetChildId(row);
            ++without;
        }
    }
    EXPECT_GT(without, 0u);
    EXPECT_GT(withKey, 0u);
}

}  // namespace gm_view_test

namespace gm_key_edit_test {

std::vector<uintptr_t> *g_keys = nullptr;  // the notifications 12 the dialog heard

uintptr_t DialogProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgQueryBase)
        UiArg<kFrMsgQueryBase>(value)->baseProc = CtlDefGroupProc;
    if (msg->id == kFrMsgNotifyChild && g_keys && UiArg<kFrMsgNotifyChild>(value)->code == kGmKeyEditNotifyKey)
        g_keys->push_back(UiArg<kFrMsgNotifyChild>(value)->data);
    return FrDefProc(msg, value, out);
}

class GmKeyEdit : public UiSkinFixture {
protected:
    void SetUp() override {
        UiSkinFixture::SetUp();
        if (HasFatalFailure())
            return;
        g_keys = &keys;
        context = PropContextCreate(kPropInteractive);
        PropSetContext(context);
        dialog = MakeParent(DialogProc);
        edit = Place(FrCreate(dialog, kCtlStyleFocusable, 2, GmKeyEditProc, 0, nullptr), FrPoint{100, 300},
                     FrSize{200, 24});
    }
    void TearDown() override {
        g_keys = nullptr;
        if (dialog)
            FrDestroy(dialog);
        Frame();
        if (context) {
            PropSetContext(nullptr);
            PropContextDestroy(context);
        }
        UiSkinFixture::TearDown();
    }
    // A key typed through the window seam with the edit focused.
    struct Key {
        uint32_t vk, scan;
    };
    void Type(Key k) {
        PlatPostToTopLevel(kWmKeyDown, k.vk, PlatLParam(1 | (k.scan << 16)));
        Frame();
        PlatPostToTopLevel(kWmKeyUp, k.vk, PlatLParam(1 | (k.scan << 16) | (3u << 30)));
        Frame();
    }
    static constexpr Key kEscape{kVkEscape, 0x01}, kBackspace{kVkBack, 0x0E}, kEnter{kVkReturn, 0x1C},
        kTab{kVkTab, 0x0F}, kLetterA{0x41, 0x1E};
    CPropContext *context = nullptr;
    HFrame dialog = 0, edit = 0;
    std::vector<uintptr_t> keys;
};

TEST_F(GmKeyEdit, KeysBecomeBindingsAndBackspaceRemovesAFilledOne) {
    FrSetFocus(edit);
    ASSERT_TRUE(FramesUntil([&] { return FrHasFocus(edit) != 0; }));
    // Empty: Escape, Enter, Tab and Backspace are bound like any key.
    struct Case {
        Key key;
        uintptr_t id;
    };
    for (const Case &c : {Case{kEscape, 9}, Case{kEnter, 20}, Case{kTab, 22}, Case{kBackspace, 18}}) {
        keys.clear();
        Type(c.key);
        EXPECT_EQ(keys, std::vector<uintptr_t>{c.id}) << c.id;
        EXPECT_TRUE(FrHasFocus(edit)) << c.id;
    }
    // Filled: Escape, Enter and Tab keep their meaning (none of them is
    // bound), Backspace removes the binding and empties the edit.
    for (const Key &k : {kEnter, kTab, kEscape}) {
        CtlEditSetText(edit, u"F1");
        FrSetFocus(edit);
        ASSERT_TRUE(FramesUntil([&] { return FrHasFocus(edit) != 0; }));
        keys.clear();
        Type(k);
        EXPECT_TRUE(keys.empty()) << k.vk;
    }
    CtlEditSetText(edit, u"F1");
    FrSetFocus(edit);
    ASSERT_TRUE(FramesUntil([&] { return FrHasFocus(edit) != 0; }));
    keys.clear();
    Type(kBackspace);
    EXPECT_EQ(keys, std::vector<uintptr_t>{uint32_t(-1)});
    EXPECT_EQ(CtlEditGetLength(edit), 0u);
    // Any other key rebinds; the edit then shows the key's name (decoded
    // from the texts), never the typed character.
    CtlEditSetText(edit, u"F1");
    keys.clear();
    Type(kLetterA);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_NE(keys[0], uintptr_t(uint32_t(-1)));
    char16_t text[16] = {};
    CtlEditGetText(edit, text, 16);
    EXPECT_NE(std::u16string(text).find_first_of(u"aA"), 0u);
    EXPECT_EQ(std::u16string(text).find(u"F1"), std::u16string::npos);
}

}  // namespace gm_key_edit_test

namespace gm_view_test {

uint32_t g_partyMade = 0;
uintptr_t RecordedPartyProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgAttached)
        ++g_partyMade;
    return FrDefProc(msg, value, out);
}

// The party's rows over the landed party client: the server's party
// messages drive the party window and the hero commander windows (ids
// 18..24, a recording procedure).
class GmPartyTest : public GmWindowTest {
protected:
    static constexpr uint32_t kParty = 5;
    void SetUp() override {
        GmWindowTest::SetUp();
        g_partyMade = 0;
        GmViewHooks hooks{};
        hooks.partyProc = RecordedPartyProc;
        GmViewSetHooks(hooks);
        for (uint32_t id = 18; id <= 24; ++id)
            GmViewSetWindowProc(id, GameWindowProc);
        for (uint32_t slot : {51u, 52u, 53u, 94u, 95u, 96u, 97u})
            PrefSetWindowShown(slot, 0);
        GmContextCreate();
    }
    void TearDown() override {
        GmContextForgetForTest();
        GmWindowTest::TearDown();
    }
    // The server names the player's party with these owned agents.
    void OwnParty(std::vector<std::pair<uint32_t, uint32_t>> heroes) {
        PyCliDescribeBegin(kParty);
        PyCliPlayerAdd(kParty, kOwnPlayer, 0);
        for (auto [agent, owner] : heroes)
            PyCliHenchmanAdd(kParty, owner, agent, 1, 0);
        PyCliDescribeEnd(kParty);
        PyCliOnMsg1b4(kParty, 1);
    }
};

TEST_F(GmPartyTest, APartyChangeRebuildsThePartyWindowAndPlacesThePlayersHeroes) {
    Enter(PlainOutpost(), 0, 2, 0);
    Create();
    EXPECT_FALSE(Win(kGmViewPartyWindow)) << "no party yet";
    GmViewShowPartyWindow(view, 1);
    EXPECT_FALSE(Win(kGmViewPartyWindow));
    OwnParty({{40, kOwnPlayer}, {41, 9}, {42, kOwnPlayer}});
    ASSERT_TRUE(Win(kGmViewPartyWindow));
    EXPECT_EQ(g_partyMade, 1u);
    ASSERT_TRUE(GmHeroCommanderFind(40) && GmHeroCommanderFind(42));
    EXPECT_EQ(GmHeroCommanderFind(41), nullptr);
    // Showing it again only activates it; the next party change rebuilds it.
    GmViewShowPartyWindow(view, 1);
    EXPECT_EQ(g_partyMade, 1u);
    PyCliOnMsg1b4(kParty, 1);
    EXPECT_EQ(g_partyMade, 2u);
    // In an outpost the toggle never closes it.
    GmViewTogglePartyWindow(view);
    EXPECT_TRUE(Win(kGmViewPartyWindow));

    // A hero joining while the party stands takes the next slot.
    PyCliHenchmanAdd(kParty, kOwnPlayer, 43, 1, 0);
    ASSERT_TRUE(GmHeroCommanderFind(43));
    EXPECT_EQ(GmHeroCommanderFind(43)->slot, 2u);
    EXPECT_EQ(GmHeroCommanderFind(43)->position, 2u);
}

TEST_F(GmPartyTest, CommanderWindowsOpenToggleAndCloseWithTheirHeroAndAnUnknownHeroChangesNothing) {
    Enter(PlainOutpost(), 0, 2, 0);
    Create();
    OwnParty({{40, kOwnPlayer}, {42, kOwnPlayer}});
    FrPostUi<UI_MSG_HERO_COMMANDER_OPEN>(42);
    ASSERT_TRUE(Win(19)) << "hero 42 holds slot 1";
    EXPECT_EQ(g_windowCtl, 70u);
    FrPostUi<UI_MSG_HERO_COMMANDER_TOGGLE>(42);
    Frame();
    EXPECT_FALSE(Win(19));
    FrPostUi<UI_MSG_HERO_COMMANDER_TOGGLE>(40);
    ASSERT_TRUE(Win(18));
    // The party search asks for any hero.
    FrPostUi<UI_MSG_HERO_COMMANDER_CLOSE>(77);
    FrPostUi<UI_MSG_HERO_COMMANDER_OPEN>(77);
    EXPECT_TRUE(Win(18));
    EXPECT_FALSE(Win(19));
    // The hero leaving closes its window and frees its slot.
    PyCliOnMsg1c5(kParty, kOwnPlayer, 40);
    Frame();
    EXPECT_FALSE(Win(18));
    EXPECT_EQ(GmHeroCommanderFind(40), nullptr);
    EXPECT_EQ(GmHeroCommanderFind(42)->position, 0u);
}

// A pet commander window: it shows the pet it was made for, says so to
// control message 70 and to the view's question whether one shows a pet.
uintptr_t PetWindowProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgAttached) {
        FrSetUserData(msg->frame, uint32_t(*UiArg<kFrMsgAttached>(value)));
        FrRegisterMsg(msg->frame, UI_MSG_PET_COMMANDER_QUERY);
    }
    if (msg->id == 70 && out)
        *static_cast<uint32_t *>(out) = FrGetUserData(msg->frame);
    if (msg->id == UI_MSG_PET_COMMANDER_QUERY && out &&
        UiArg<UI_MSG_PET_COMMANDER_QUERY>(value) == FrGetUserData(msg->frame))
        *static_cast<uint32_t *>(out) = 1;
    return FrDefProc(msg, value, out);
}

TEST_F(GmPartyTest, APetsCommanderIsThePlayersOrItsHerosSlotsAndTheToggleClosesWhatShowsIt) {
    Enter(PlainOutpost(), 0, 2, 0);
    for (uint32_t id = 48; id <= 55; ++id)
        GmViewSetWindowProc(id, PetWindowProc);
    Create();
    OwnParty({{40, kOwnPlayer}, {42, kOwnPlayer}});
    ASSERT_TRUE(GmHeroCommanderFind(42));
    const uint32_t own = ChCliGetControlledAgentId();
    PetAdd(60, own, u"Vendral", 0, 0, 0);
    PetAdd(61, 42, u"Tolvaric", 0, 0, 0);
    PetAdd(62, 99, u"Stray", 0, 0, 0);
    FrPostUi<UI_MSG_PET_COMMANDER_TOGGLE>(60);
    FrPostUi<UI_MSG_PET_COMMANDER_TOGGLE>(61);
    FrPostUi<UI_MSG_PET_COMMANDER_OPEN>(62);
    FrPostUi<UI_MSG_PET_COMMANDER_OPEN>(63);
    ASSERT_TRUE(Win(48));
    EXPECT_EQ(FrGetUserData(Win(48)), 60u);
    const uint32_t heroWindow = 49 + GmHeroCommanderFind(42)->slot;
    ASSERT_TRUE(Win(heroWindow));
    EXPECT_EQ(FrGetUserData(Win(heroWindow)), 61u);
    uint32_t open = 0;
    for (uint32_t id = 48; id <= 55; ++id)
        open += Win(id) ? 1 : 0;
    EXPECT_EQ(open, 2u) << "a pet of an agent without a commander, and an unknown pet, open nothing";
    // Toggled again: the window that shows it closes, the other stays.
    FrPostUi<UI_MSG_PET_COMMANDER_TOGGLE>(61);
    Frame();
    EXPECT_FALSE(Win(heroWindow));
    EXPECT_TRUE(Win(48));
}

// The party client's own answers to a battle request: a refusal code opens
// a plain box, the server's own words a modal one, a success sub-code (the
// mission page's) and anything for a party the player does not lead none.
TEST_F(GmPartyTest, ARefusedBattleRequestIsToldInAMessageBoxOnlyToTheLeader) {
    Enter(PlainOutpost(), 0, 2, 0);
    Create();
    OwnParty({});
    const auto box = [&] { return FrGetChild(view, 6); };
    PyCliOnMsg1e7(3);
    EXPECT_FALSE(box()) << "a success sub-code";
    PyCliOnMsg1e5(3);
    const HFrame refusal = box();
    ASSERT_TRUE(refusal);
    FrProc procs[4];
    ASSERT_GE(FrGetProcs(refusal, procs, 4), 1u);
    EXPECT_EQ(procs[0], UiMsgDlgProc);
    EXPECT_EQ(FrTestStyle(refusal, 0x10A0), 0xA0u) << "not modal";
    PyCliOnMsg1e6(TextEncodeId(1111));
    Frame();
    const HFrame said = box();
    ASSERT_TRUE(said);
    EXPECT_FALSE(FrIsValid(refusal)) << "the new answer replaces the box";
    EXPECT_EQ(FrTestStyle(said, 0x10A0), 0x10A0u) << "the server's words are modal";
    // A server string that is not a valid encoded text shows nothing.
    PyCliOnMsg1e6(u"Vd");
    EXPECT_EQ(box(), said);
    FrDestroy(said);
    Frame();
    PyCliGetContext()->parties.stateFlags &= ~kPyStateLeader;
    PyCliOnMsg1e5(3);
    EXPECT_FALSE(box()) << "not the leader";
}

TEST_F(GmPartyTest, OutsideAnOutpostTheToggleOpensAndClosesThePartyWindow) {
    Enter(PlainOutpost(), 1, 2, 0);
    Create();
    OwnParty({});
    ASSERT_TRUE(Win(kGmViewPartyWindow));
    GmViewTogglePartyWindow(view);
    EXPECT_FALSE(Win(kGmViewPartyWindow));
    GmViewTogglePartyWindow(view);
    EXPECT_TRUE(Win(kGmViewPartyWindow));
}

}  // namespace gm_view_test

namespace gm_view_test {

std::vector<std::pair<uint32_t, uint32_t>> *g_speechLines = nullptr;  // {channel, agent}
uintptr_t SpeechRecorderProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == UI_MSG_CHAT_TEXT_EXTRA) {
        if (const ChCliChatTextExtraMsg *m = UiArg<UI_MSG_CHAT_TEXT_EXTRA>(value))
            g_speechLines->push_back({m->channel, m->value});
        return 0;
    }
    return FrDefProc(msg, value, out);
}

TEST_F(GmViewTest, AChatLineOnTheErrorChannelReplacesThePopupAndOtherChannelsDoNothing) {
    Enter(PlainOutpost(), 0, 2, 0);
    Create();
    const TextString first = TextEncodeId(1111), second = TextEncodeId(1112);
    const ChCliChatTextMsg other{3, first};
    FrPostUi<UI_MSG_CHAT_TEXT>(&other);
    EXPECT_FALSE(FrGetChild(view, kGmViewErrorPopup));
    const ChCliChatTextMsg error{7, first};
    FrPostUi<UI_MSG_CHAT_TEXT>(&error);
    const HFrame popup = FrGetChild(view, kGmViewErrorPopup);
    ASSERT_TRUE(popup);
    FrProc procs[4];
    ASSERT_GE(FrGetProcs(popup, procs, 4), 1u);
    EXPECT_EQ(procs[0], CtlTextProc);
    uint32_t colour = 0;
    FrSendMsg(popup, 71, 0, &colour);
    EXPECT_EQ(colour, 0xFFFC423Bu) << "bytes 59, 66, 252, 255";
    const ChCliChatTextMsg again{7, second};
    FrPostUi<UI_MSG_CHAT_TEXT>(&again);
    Frame();
    const HFrame replaced = FrGetChild(view, kGmViewErrorPopup);
    ASSERT_TRUE(replaced);
    EXPECT_FALSE(FrIsValid(popup));
    CArray<char16_t> raw{16};
    CtlTextGetRawText(replaced, &raw);
    EXPECT_EQ(std::u16string(raw.data), std::u16string(second));
    ArrayDestroy(&raw);
}

TEST_F(GmViewTest, NpcDialogueWithoutItsPanelOnScreenBecomesASpeechLineOverTheSpeaker) {
    std::vector<std::pair<uint32_t, uint32_t>> lines;
    g_speechLines = &lines;
    const HFrame recorder = FrCreate(0, 0, 2, SpeechRecorderProc, 0, nullptr);
    FrRegisterMsg(recorder, UI_MSG_CHAT_TEXT_EXTRA);
    const TextString text = TextEncodeId(1111);
    const ChCliNamedTextMsg npc{40, u"Vendral", text, 0, 0}, other{41, u"Tolvaric", text, 0, 1};

    Enter(PlainOutpost(), 0, 2, 0);
    Create();
    ASSERT_TRUE(FrGetChild(view, kGmHudNpcDialogue2));
    FrPostUi<UI_MSG_NAMED_TEXT>(&npc);
    EXPECT_TRUE(lines.empty()) << "the panel shows it";
    GmViewSetHidden(view, kGmHudNpcDialogue2, 0, 3);
    FrPostUi<UI_MSG_NAMED_TEXT>(&npc);
    FrPostUi<UI_MSG_NAMED_TEXT>(&other);
    EXPECT_EQ(lines, (std::vector<std::pair<uint32_t, uint32_t>>{{11, 40}})) << "kind 1 goes to panel 92, shown";
    FrDestroy(view);
    view = 0;
    Frame();

    // The observer's HUD has neither panel.
    lines.clear();
    Enter(PlainOutpost(), 1, 0, 1);
    Create();
    ASSERT_FALSE(FrGetChild(view, kGmHudNpcDialogue1));
    FrPostUi<UI_MSG_NAMED_TEXT>(&other);
    EXPECT_EQ(lines, (std::vector<std::pair<uint32_t, uint32_t>>{{11, 41}}));
    FrDestroy(recorder);
    g_speechLines = nullptr;
}

}  // namespace gm_view_test

namespace gm_view_test {

TEST_F(GmWindowTest, AServerTradeStartOverAnOpenTradeReplacesItAndAnAskingOneOpensTheInventory) {
    Enter(PlainOutpost(), 0, 2, 0);
    Create();
    constexpr uint32_t kPartner = 9, kStranger = 10;
    ChCliPlayerTouch(ChCliGetContext(), kPartner)->agentId = 50;
    const uint32_t asked[2] = {1, kPartner};
    FrPostUi<UI_MSG_TRADE_STARTED>(asked);
    const HFrame first = Win(71);
    ASSERT_TRUE(first);
    EXPECT_FALSE(Win(35)) << "the partner asked: no inventory";
    GmViewSetHidden(view, kGmHudBtnTrade, 1, 0);  // a partner stands selected
    const uint32_t asking[2] = {0, kPartner};
    FrPostUi<UI_MSG_TRADE_STARTED>(asking);
    Frame();
    ASSERT_TRUE(Win(71));
    EXPECT_FALSE(FrIsValid(first)) << "the open trade is replaced";
    EXPECT_TRUE(Win(35));
    EXPECT_FALSE(GmViewIsShownFor(kGmHudBtnTrade, 0));
    // A partner without an agent: the open one still goes, nothing opens.
    const uint32_t nobody[2] = {1, kStranger};
    FrPostUi<UI_MSG_TRADE_STARTED>(nobody);
    Frame();
    EXPECT_FALSE(Win(71));
}

}  // namespace gm_view_test

namespace gm_view_test {

TEST_F(GmWindowTest, VendorStepsOpenTheWindowABigKindSwitchesAnOpenNormalOneAndANewAgentStartsAfresh) {
    Enter(PlainOutpost(), 0, 2, 0);
    Create();
    auto step = [](uint32_t kind, uint32_t pending) {
        const ChCliDialogRecord r{kind, 40, 0, pending, sizeof(ChCliDialogRecord)};
        g_windowCtl = 0;
        FrPostUi<UI_MSG_NPC_DIALOG>(&r);
    };
    step(1, 1);
    const HFrame normal = Win(72);
    ASSERT_TRUE(normal);
    EXPECT_EQ(FrGetUserData(normal), 0u);
    EXPECT_EQ(g_windowCtl, 70u);
    EXPECT_FALSE(Win(73));

    step(8, 0);
    ASSERT_EQ(Win(72), normal) << "the open window is kept";
    EXPECT_EQ(FrGetUserData(normal), 1u) << "and takes the big layout";
    EXPECT_EQ(g_windowCtl, 70u);
    step(1, 0);
    EXPECT_EQ(Win(72), normal);
    EXPECT_EQ(FrGetUserData(normal), 1u) << "a big window stays big for the dialogue";

    step(1, 1);
    Frame();
    ASSERT_TRUE(Win(72));
    EXPECT_FALSE(FrIsValid(normal)) << "a new dialogue agent starts afresh";
    EXPECT_EQ(FrGetUserData(Win(72)), 0u);

    step(6, 1);
    Frame();
    EXPECT_TRUE(Win(73)) << "kind 6 is the NPC interaction";
    EXPECT_EQ(g_windowCtl, 70u);
}

}  // namespace gm_view_test

namespace gm_view_test {

std::vector<std::u16string> *g_chatLines = nullptr;
uintptr_t ChatRecorderProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == UI_MSG_CHAT_TEXT) {
        if (const ChCliChatTextMsg *m = UiArg<UI_MSG_CHAT_TEXT>(value); m && m->channel == 11)
            g_chatLines->push_back(m->text);
        return 0;
    }
    return FrDefProc(msg, value, out);
}

TEST_F(GmViewTest, AHeroStateIsSaidInTheChatAndAStatePastTheThreeKnownIsIgnored) {
    std::vector<std::u16string> lines;
    g_chatLines = &lines;
    const HFrame recorder = FrCreate(0, 0, 2, ChatRecorderProc, 0, nullptr);
    FrRegisterMsg(recorder, UI_MSG_CHAT_TEXT);
    Enter(PlainOutpost(), 0, 2, 0);
    Create();
    for (uint32_t state : {0u, 1u, 2u, 3u, 0xFFFFFFFFu}) {
        const ActiveHero hero{50, 7, 0, state, kAgNoPosition, 0};
        FrPostUi<UI_MSG_HERO_AI_MODE_CHANGED>(&hero);
    }
    ASSERT_EQ(lines.size(), 3u);
    const std::u16string want(TextEncodeIdParams(
        1643, {{kTextParamFirstNested, ChCliAgentGetName(50)}, {kTextParamFirstNested + 1, TextEncodeId(56361)}}));
    EXPECT_EQ(lines[2], want) << "state 2 is text 56361";
    EXPECT_NE(lines[0], lines[1]);
    FrDestroy(recorder);
    g_chatLines = nullptr;
}

}  // namespace gm_view_test

namespace gm_view_test {

std::vector<uint32_t> *g_hovered = nullptr;

TEST_F(GmWindowTest, ANewSelectionHoversItsAgentAndHidesTheTradeButtonForOneWhoCannotTrade) {
    std::vector<uint32_t> hovered;
    g_hovered = &hovered;
    GmViewHooks hooks{};
    hooks.avatarSetHover = [](uint32_t agent) { g_hovered->push_back(agent); };
    GmViewSetHooks(hooks);
    Enter(PlainOutpost(), 0, 2, 0);
    Create();
    ASSERT_TRUE(Win(kGmHudBtnTrade));
    GmViewSetHidden(view, kGmHudBtnTrade, 1, 0);
    // Agent 77 has no avatar: no player to trade with.
    const uint32_t changed[6] = {77, 1, 0, 0, 77, 1};
    FrPostUi<UI_MSG_SELECTION_CHANGED>(changed);
    EXPECT_FALSE(GmViewIsShownFor(kGmHudBtnTrade, 0));
    EXPECT_EQ(hovered, std::vector<uint32_t>{77});
    const uint32_t same[6] = {77, 0, 0, 0, 77, 0};
    FrPostUi<UI_MSG_SELECTION_CHANGED>(same);
    EXPECT_EQ(hovered, std::vector<uint32_t>{77}) << "an unchanged primary is not hovered again";
    g_hovered = nullptr;
}

}  // namespace gm_view_test

namespace gm_view_test {

constexpr uint32_t kOtherPlayer = 9, kCommanderParty = 5;

using CommanderPosts = std::vector<std::pair<uint32_t, uint32_t>>;
CommanderPosts *g_commanderPosts = nullptr;

uintptr_t CommanderRecorderProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == UI_MSG_HERO_COMMANDER_MOVED || msg->id == UI_MSG_HERO_COMMANDER_OPEN) {
        g_commanderPosts->push_back({msg->id, uint32_t(value)});
        return 0;
    }
    return FrDefProc(msg, value, out);
}

// The hero commander slots over the landed party, character and mission
// clients: the party's own heroes decide positions, a hero keeps its slot
// while others come and go, the posts of a move and of a window to reopen
// are heard by a frame registered for them.
class GmHeroCommanderTest : public GmViewTest {
protected:
    void SetUp() override {
        GmViewTest::SetUp();
        if (HasFatalFailure())
            return;
        Enter(PlainOutpost(), 1, 1, 0);
        GmContextCreate();
        g_commanderPosts = &posts;
        recorder = FrCreate(0, 0, 1, CommanderRecorderProc, 0, nullptr);
        FrRegisterMsg(recorder, UI_MSG_HERO_COMMANDER_MOVED);
        FrRegisterMsg(recorder, UI_MSG_HERO_COMMANDER_OPEN);
        for (uint32_t slot = 0; slot < kGmCommanderSlots; ++slot)
            PrefSetWindowShown(GmHeroCommanderPlacement(slot), 0);
    }
    void TearDown() override {
        if (recorder)
            FrDestroy(recorder);
        g_commanderPosts = nullptr;
        GmContextForgetForTest();
        GmViewTest::TearDown();
    }
    // The own party as the server describes it: {agent, owner} heroes in
    // order, each of the player's activated in the character client.
    void Party(const std::vector<std::pair<uint32_t, uint32_t>> &heroes) {
        PyCliDescribeBegin(kCommanderParty);
        PyCliPlayerAdd(kCommanderParty, kOwnPlayer, 0);
        for (auto [agent, owner] : heroes) {
            PyCliHenchmanAdd(kCommanderParty, owner, agent, 1, 0);
            if (owner == kOwnPlayer && !ChCliHeroFindActive(agent)) {
                const uint32_t values[7] = {1, 0, 0, 0, 0, 0, 0};
                HeroDataAdd(agent + 1000, values, 0, nullptr, nullptr, nullptr);
                HeroActivate(agent + 1000, agent, 0, 0);
            }
        }
        PyCliDescribeEnd(kCommanderParty);
        PyCliSetOwnParty(kCommanderParty, 1);
    }
    // {slot, position} of each hero, -1 for one without a record.
    std::vector<std::pair<int32_t, int32_t>> Places(const std::vector<uint32_t> &agents) {
        std::vector<std::pair<int32_t, int32_t>> out;
        for (uint32_t a : agents) {
            const GmCommanderEntry *e = GmHeroCommanderFind(a);
            out.push_back(e ? std::pair{int32_t(e->slot), int32_t(e->position)} : std::pair{-1, -1});
        }
        return out;
    }

    CommanderPosts posts;
    HFrame recorder = 0;
};

using Places2 = std::vector<std::pair<int32_t, int32_t>>;

TEST_F(GmHeroCommanderTest, RemovingTheFirstMovesTheOthersUpAndANewHeroTakesTheFreedSlot) {
    Party({{30, kOwnPlayer}, {20, kOtherPlayer}, {10, kOwnPlayer}, {40, kOwnPlayer}});
    GmHeroCommanderSync();
    EXPECT_EQ(Places({30, 10, 40, 20}), (Places2{{0, 0}, {1, 1}, {2, 2}, {-1, -1}}))
        << "another player's hero gets none";
    EXPECT_TRUE(posts.empty());

    GmHeroCommanderRemove(30);
    EXPECT_EQ(Places({30, 10, 40}), (Places2{{-1, -1}, {1, 0}, {2, 1}}));
    EXPECT_EQ(posts, (CommanderPosts{{UI_MSG_HERO_COMMANDER_MOVED, 10}, {UI_MSG_HERO_COMMANDER_MOVED, 40}}));
    EXPECT_EQ(GmHeroCommanderGetBySlot(0), nullptr);

    Party({{10, kOwnPlayer}, {40, kOwnPlayer}, {50, kOwnPlayer}});
    GmHeroCommanderAddOwnHero(50);
    EXPECT_EQ(Places({50}), (Places2{{0, 2}}));
    uint32_t cursor = 0;
    std::vector<uint32_t> walked;
    while (const GmCommanderEntry *e = GmHeroCommanderNext(&cursor))
        walked.push_back(e->heroAgent);
    EXPECT_EQ(walked, (std::vector<uint32_t>{50, 10, 40})) << "by slot";
    EXPECT_EQ(GmHeroCommanderGetBySlot(7), nullptr);
    // A hero the player does not own is refused, and removing an unknown
    // hero changes nothing.
    GmHeroCommanderAddOwnHero(20);
    GmHeroCommanderRemove(99);
    EXPECT_EQ(GmHeroCommanderFind(20), nullptr);
    EXPECT_EQ(GmContextGet()->commanders.count, 3u);
}

TEST_F(GmHeroCommanderTest, ASyncDropsLeftHeroesSilentlyAndReopensAWindowThatWasOpen) {
    Party({{10, kOwnPlayer}, {20, kOwnPlayer}, {30, kOwnPlayer}, {40, kOwnPlayer}});
    GmHeroCommanderSync();
    Party({{40, kOwnPlayer}, {20, kOwnPlayer}});
    GmHeroCommanderSync();
    EXPECT_EQ(Places({10, 20, 30, 40}), (Places2{{-1, -1}, {1, 1}, {-1, -1}, {3, 0}})) << "positions in the new order";
    EXPECT_TRUE(posts.empty());

    // Slot 3's window was open when last played (its placement record 94).
    PrefSetWindowShown(94, 1);
    Party({{40, kOwnPlayer}, {20, kOwnPlayer}, {60, kOwnPlayer}});
    GmHeroCommanderSync();
    EXPECT_EQ(Places({60}), (Places2{{0, 2}}));
    EXPECT_EQ(posts, (CommanderPosts{{UI_MSG_HERO_COMMANDER_OPEN, 40}}));
    EXPECT_EQ((std::vector<uint32_t>{GmHeroCommanderPlacement(0), GmHeroCommanderPlacement(2),
                                     GmHeroCommanderPlacement(3), GmHeroCommanderPlacement(6)}),
              (std::vector<uint32_t>{51, 53, 94, 97}));
}

TEST_F(GmHeroCommanderTest, EightOwnHeroesFromTheServerGiveTheFirstSevenSlots) {
    std::vector<std::pair<uint32_t, uint32_t>> heroes;
    for (uint32_t a = 1; a <= 8; ++a)
        heroes.push_back({a * 10, kOwnPlayer});
    Party(heroes);
    GmHeroCommanderSync();
    EXPECT_EQ(GmContextGet()->commanders.count, 7u);
    EXPECT_EQ(Places({70, 80}), (Places2{{6, 6}, {-1, -1}}));
    EXPECT_EQ(GmHeroCommanderAdd(90), nullptr) << "no slot is free";
    GmHeroCommanderAddOwnHero(80);
    EXPECT_EQ(GmHeroCommanderFind(80), nullptr);
}

}  // namespace gm_view_test

namespace gm_view_test {

uint32_t g_returnPrompt = 0;
uintptr_t PromptRecorderProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == UI_MSG_RETURN_PROMPT) {
        g_returnPrompt = UiArg<UI_MSG_RETURN_PROMPT>(value);
        return 0;
    }
    return FrDefProc(msg, value, out);
}

TEST_F(GmViewTest, TheAccountPromptAsksTheRootScreenForItsConfirmation) {
    g_returnPrompt = 0;
    const HFrame recorder = FrCreate(0, 0, 2, PromptRecorderProc, 0, nullptr);
    FrRegisterMsg(recorder, UI_MSG_RETURN_PROMPT);
    Enter(PlainOutpost(), 0, 2, 0);
    Create();
    FrPostUi<UI_MSG_AGENT_EVENT_5>();
    EXPECT_EQ(g_returnPrompt, 1u);
    FrDestroy(recorder);
}

}  // namespace gm_view_test

// ---------------------------------------------------------------------------
// The rest of the view's answers: the frames that follow agents, the
// queues' entries, the windows the messages open, the templates, the
// salvage decision.
// ---------------------------------------------------------------------------
namespace gm_view_test {

TEST(GmViewSalvage, TheDecisionIsTheModelsOverRandomFlagsExtraIdsAndKits) {
    const CommandRun model =
        RunCommand(std::string(VdSystemPython()) + " " + VdSourcePath("/tests/Game/View/gm_salvage_model.py"));
    ASSERT_EQ(model.status, 0) << model.output;
    const std::vector<std::string> names = {"refuse", "now", "confirm98", "confirm99", "window"};
    std::istringstream lines(model.output);
    std::set<std::string> seen;
    uint32_t rows = 0;
    for (std::string line; std::getline(lines, line); ++rows) {
        std::istringstream in(line);
        uint32_t flags = 0, extra = 0, kit = 0;
        std::string want;
        in >> flags >> extra >> kit >> want;
        const uint32_t got = GmViewSalvageDecide(flags, extra, kit);
        ASSERT_LT(got, names.size());
        EXPECT_EQ(names[got], want) << line;
        seen.insert(want);
    }
    EXPECT_EQ(rows, 2000u);
    EXPECT_EQ(seen.size(), names.size()) << "every outcome drawn";
}

// Which frames of later work the view made, by procedure.
std::vector<std::pair<std::string, uint32_t>> *g_made = nullptr;  // {proc, child id}
std::vector<std::pair<uint32_t, uint32_t>> *g_heard = nullptr;    // {child id, message}
template <int N>
uintptr_t MadeProc(const FrameMsg *msg, uintptr_t value, void *out) {
    static const char *const kNames[] = {"float", "number", "label", "speech",  "plate",   "overlay",
                                         "hint",  "notice", "blurb", "credits", "dialogue"};
    if (msg->id == kFrMsgAttached && g_made)
        g_made->push_back({kNames[N], uint32_t(FrGetChildId(msg->frame))});
    if (msg->id >= kFrMsgFirstUser && g_heard)
        g_heard->push_back({uint32_t(FrGetChildId(msg->frame)), msg->id});
    return FrDefProc(msg, value, out);
}

class GmRespondTest : public GmWindowTest {
protected:
    void SetUp() override {
        GmWindowTest::SetUp();
        g_made = &made;
        g_heard = &heard;
        for (uint32_t id : {25u, 27u, 29u, 33u, 34u, 36u, 40u, 42u, 47u, 62u, 64u, 65u, 66u, 67u, 68u, 69u, 70u, 74u})
            GmViewSetWindowProc(id, GameWindowProc);
    }
    void TearDown() override {
        g_made = nullptr;
        g_heard = nullptr;
        GmWindowTest::TearDown();
    }
    static void Procs() {
        GmViewHooks h{};
        h.floatTextProc = MadeProc<0>;
        h.floatNumberProc = MadeProc<1>;
        h.floatLabelProc = MadeProc<2>;
        h.speechBubbleProc = MadeProc<3>;
        h.namePlateProc = MadeProc<4>;
        h.overlayProc = MadeProc<5>;
        h.hintProc = MadeProc<6>;
        h.notifyTextProc = MadeProc<7>;
        h.unlockBlurbProc = MadeProc<8>;
        h.creditsProc = MadeProc<9>;
        h.agentDialogueProc = MadeProc<10>;
        GmViewSetHooks(h);
    }
    // The server's entry into a top-level map of the type.
    void EnterMapOfType(uint32_t mapId, uint32_t type, uint32_t instanceType) {
        MissionDef d{};
        d.type = type;
        d.parentMap = kConstMissionCount;
        ConstSupplyMissionForTest(mapId, d);
        Enter(mapId, instanceType, 0, 0);
    }
    uint32_t Count(uint32_t id) const {
        uint32_t n = 0;
        for (HFrame c = FrGetRelative(view, kFrRelSiblingFirst, 0); c; c = FrGetRelative(view, kFrRelSiblingNext, c))
            n += uint32_t(FrGetChildId(c)) == id && FrIsValid(c);
        return n;
    }
    std::vector<std::pair<std::string, uint32_t>> made;
    std::vector<std::pair<uint32_t, uint32_t>> heard;
};

TEST_F(GmRespondTest, APromotionReplacesTheShownOneAndARowTheTablesLackLeavesNone) {
    static const GmPromotionServices kNoFeatures = {.featureCount = [](uint16_t) { return 0u; },
                                                    .accountRegion = nullptr,
                                                    .retailerPage = nullptr,
                                                    .openPage = nullptr};
    GmPromotionSetServices(&kNoFeatures);
    Enter(PlainOutpost(), 0, 2, 0);
    Create();
    GmViewHooks h{};
    h.promotionProc = GmPromotionProc;
    GmViewSetHooks(h);
    float sw = 0, sh = 0;
    FrGetScreenSize(&sw, &sh);
    const auto at = [&](HFrame f) {
        FrPoint p{};
        FrSize size{};
        FrGetRects(f, &p, &size, nullptr, nullptr);
        return p;
    };

    const uint32_t timed[4] = {0, 100, 0, 800000000};
    FrPostUi<UI_MSG_PROMOTION>(timed);
    Frame();
    const HFrame first = FrGetChild(view, 270);
    ASSERT_TRUE(first);
    EXPECT_EQ(FrTestStyle(first, ~0u) & 0xFFFF, 800u);
    EXPECT_LT(FrGetAlpha(first), 0.5f) << "the first promotion fades in";
    EXPECT_FLOAT_EQ(at(first).x, 25.0f);
    EXPECT_FLOAT_EQ(at(first).y, sh - 198.0f);

    const uint32_t offer[1] = {1};
    FrPostUi<UI_MSG_PROMOTION_ENDED>(offer);
    Frame();
    EXPECT_EQ(Count(270), 1u) << "the newer promotion replaces the older";
    const HFrame second = FrGetChild(view, 270);
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    EXPECT_EQ(FrTestStyle(second, ~0u) & 0xFFFF, 816u);
    EXPECT_FLOAT_EQ(FrGetAlpha(second), 1.0f) << "a replacement shows at once";
    EXPECT_FLOAT_EQ(at(second).x, (sw - 350.0f) * 0.5f) << "an offer is centred for a 350 x 128 box";
    EXPECT_FLOAT_EQ(at(second).y, (sh - 128.0f) * 0.5f);

    const uint32_t stray[3] = {12, 5, 0};
    FrPostUi<UI_MSG_CHAT_NOTICE>(stray);
    Frame();
    EXPECT_EQ(Count(270), 0u) << "a region row past the tables shows no promotion";
    GmPromotionSetServices(nullptr);
}

// A completion panel as the HUD's: it registers for the completion codes
// itself once made.
uint32_t g_completions = 0;
uintptr_t CompletionPanelProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgAttached)
        FrRegisterMsg(msg->frame, UI_MSG_GAIN_VALUES);
    if (msg->id == UI_MSG_GAIN_VALUES)
        ++g_completions;
    return FrDefProc(msg, value, out);
}

TEST_F(GmRespondTest, TheCompletionPanelIsMadeOnceAndHearsEachCompletionOnce) {
    Enter(PlainOutpost(), 0, 2, 0);
    Create();
    GmViewHooks h{};
    h.questCompleteProc = CompletionPanelProc;
    GmViewSetHooks(h);
    g_completions = 0;
    const ChCliPointsEntry entry{1, {1, 2, 3}};
    const ChCliPointsEntryList list{0, 1, &entry};
    FrPostUi<UI_MSG_GAIN_VALUES>(&list);
    EXPECT_EQ(Count(8), 1u);
    EXPECT_EQ(g_completions, 1u) << "the first, handed on by the view";
    FrPostUi<UI_MSG_GAIN_VALUES>(&list);
    EXPECT_EQ(Count(8), 1u);
    EXPECT_EQ(g_completions, 2u) << "the second by the panel's own registration only";
}

TEST_F(GmRespondTest, AgentFramesAreMadeWithTheirOwnersProceduresAndEndWithTheirAgent) {
    constexpr uint32_t kAgent = 40;
    Enter(PlainOutpost(), 0, 2, 0);
    Create();
    const uintptr_t words[10] = {kAgent};
    AvNamePlateMsg plate{};
    plate.agent = kAgent;
    // Nobody registered the procedures yet: nothing is made.
    FrPostUi<UI_MSG_AGENT_FLOAT_TEXT>(words);
    FrPostUi<UI_MSG_NAME_PLATE_SHOW>(&plate);
    const uint32_t flash[2] = {0xFFFFFFFF, 1};
    FrPostUi<UI_MSG_SCREEN_FLASH>(flash);
    EXPECT_TRUE(made.empty());
    EXPECT_EQ(Count(0x1000000 + kAgent), 0u);

    Procs();
    FrPostUi<UI_MSG_AGENT_FLOAT_TEXT>(words);
    FrPostUi<UI_MSG_AGENT_FLOAT_NUMBER>(words);
    FrPostUi<UI_MSG_AGENT_FLOAT_LABEL>(words);
    FrPostUi<UI_MSG_NAME_PLATE_SHOW>(&plate);
    FrPostUi<UI_MSG_SCREEN_FLASH>(flash);
    const std::vector<std::pair<std::string, uint32_t>> want = {{"float", 0x1000000 + kAgent},
                                                                {"number", 0x1000000 + kAgent},
                                                                {"label", 0x1000000 + kAgent},
                                                                {"plate", 0x3000000 + kAgent},
                                                                {"overlay", 9}};
    EXPECT_EQ(made, want);
    EXPECT_EQ(Count(0x1000000 + kAgent), 3u);
    const HFrame plateFrame = FrGetChild(view, 0x3000000 + kAgent);
    ASSERT_TRUE(plateFrame);
    EXPECT_EQ(FrTestStyle(plateFrame, 256), 256u);
    EXPECT_EQ(FrLookup(plateFrame)->relation.orderKey, -7);
    EXPECT_EQ(FrLookup(FrGetChild(view, 9))->relation.orderKey, 1);

    // The plate hears its updates and the character flags whose changed
    // bits have bit 31.
    heard.clear();
    FrPostUi<UI_MSG_NAME_PLATE_UPDATE>(&plate);
    const uint32_t quiet[3] = {kAgent, 1, 1}, loud[3] = {kAgent, 1, 0x80000000};
    FrPostUi<UI_MSG_CHAR_STATE_BITS>(quiet);
    FrPostUi<UI_MSG_CHAR_STATE_BITS>(loud);
    const std::vector<std::pair<uint32_t, uint32_t>> heardWant = {
        {0x3000000 + kAgent, uint32_t(UI_MSG_NAME_PLATE_REFRESH)},
        {0x3000000 + kAgent, uint32_t(UI_MSG_CHAR_STATE_BITS)}};
    EXPECT_EQ(heard, heardWant);

    // One end takes every floating text of the agent, another agent's stay.
    const uintptr_t other[10] = {kAgent + 1};
    FrPostUi<UI_MSG_AGENT_FLOAT_TEXT>(other);
    const uint32_t end[1] = {kAgent};
    FrPostUi<UI_MSG_AGENT_FLOAT_NUMBER_END>(end);
    FrPostUi<UI_MSG_NAME_PLATE_HIDE>(kAgent);
    Frame();
    EXPECT_EQ(Count(0x1000000 + kAgent), 0u);
    EXPECT_EQ(Count(0x1000000 + kAgent + 1), 1u);
    EXPECT_EQ(Count(0x3000000 + kAgent), 0u);
    // An agent id reaching the next family's ids gets no frame.
    const uintptr_t huge[10] = {0x1000000};
    made.clear();
    FrPostUi<UI_MSG_AGENT_FLOAT_TEXT>(huge);
    EXPECT_TRUE(made.empty());
}

// A quest whose server text is not an encoded string gives no notice (the
// notice nests it in a text of its own, whose parser asserts on it); one
// whose text is gives one.
TEST_F(GmRespondTest, AQuestWhoseTextIsNotAnEncodedStringGivesNoNotice) {
    Enter(PlainOutpost(), 0, 2, 0);
    Create();
    Procs();
    const AgentPosition point{};
    ChCliOnMsg49(7, &point, 33, 0, u"top", u"", u"", 0);
    Frame();
    EXPECT_TRUE(made.empty());
    const TextString questText = TextEncodeId(1112);
    ChCliOnMsg49(8, &point, 33, 0, questText, u"", u"", 0);
    Frame();
    EXPECT_EQ(made.size(), 1u);
}

TEST_F(GmRespondTest, SpeechIsOneBubbleAnAgentThreeSecondsLongAndNoneOverACinematic) {
    constexpr uint32_t kAgent = 40;
    Enter(PlainOutpost(), 0, 2, 0);
    Create();
    Procs();
    const TextString text = TextEncodeId(1111);
    const ChCliAgentMessageMsg says{kAgent, text, {0, 0}};
    FrPostUi<UI_MSG_AGENT_MESSAGE>(&says);
    FrPostUi<UI_MSG_AGENT_MESSAGE>(&says);
    Frame();
    EXPECT_EQ(Count(0x2000000 + kAgent), 1u) << "the bubble replaces the one before";
    const uint32_t end[1] = {kAgent};
    FrPostUi<UI_MSG_AGENT_MESSAGE_END>(end);
    Frame();
    EXPECT_EQ(Count(0x2000000 + kAgent), 0u);

    // Speech lines for the chat log: channels 1 and 11 unhandled only.
    made.clear();
    for (auto [channel, handled] : std::vector<std::pair<uint32_t, uint32_t>>{{3, 0}, {1, 1}, {11, 0}}) {
        const ChCliChatTextExtraMsg line{channel, text, u"Vendral", kAgent, handled};
        FrPostUi<UI_MSG_CHAT_TEXT_EXTRA>(&line);
    }
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0], (std::pair<std::string, uint32_t>{"speech", 0x2000000 + kAgent}));

    // A cinematic stops the view hearing speech until it ends.
    made.clear();
    FrPostUi<UI_MSG_CINEMATIC_START>(0);
    FrPostUi<UI_MSG_AGENT_MESSAGE>(&says);
    EXPECT_TRUE(made.empty());
    FrPostUi<UI_MSG_CINEMATIC_END>();
    FrPostUi<UI_MSG_AGENT_MESSAGE>(&says);
    EXPECT_EQ(made.size(), 1u);
    FrDestroy(view);
    view = 0;
    Frame();

    // An arena that keeps speech in the chat: no bubble for a line.
    ConstSupplyMissionForTest(kPlainMap + 1, [] {
        MissionDef d{};
        d.type = 2;
        d.flags = 0x40000;
        d.parentMap = kConstMissionCount;
        return d;
    }());
    Enter(kPlainMap + 1, 1, 0, 0);
    Create();
    made.clear();
    const ChCliChatTextExtraMsg line{1, text, u"Vendral", kAgent, 0};
    FrPostUi<UI_MSG_CHAT_TEXT_EXTRA>(&line);
    EXPECT_TRUE(made.empty());
}

TEST_F(GmRespondTest, ABannerOrASpeechLineWhoseTextIsNotAValidStringShowsNothing) {
    Enter(PlainOutpost(), 0, 2, 0);
    Create();
    Procs();
    // The server's strings ride in these records unchecked.
    const char16_t raw[] = {0x0001, 0x0002, 0};
    const ChCliScreenMessageMsg bad{raw, nullptr, 0, -1.0f, 0};
    FrPostUi<UI_MSG_SCREEN_MESSAGE>(&bad);
    EXPECT_FALSE(FrGetChild(view, 0));
    const ChCliScreenMessageMsg good{TextEncodeId(1111), nullptr, 0, -1.0f, 0};
    FrPostUi<UI_MSG_SCREEN_MESSAGE>(&good);
    EXPECT_TRUE(FrGetChild(view, 0)) << "the banner label";
    const ChCliChatTextExtraMsg line{11, raw, u"Vendral", 40, 0};
    FrPostUi<UI_MSG_CHAT_TEXT_EXTRA>(&line);
    const ChCliAgentMessageMsg says{40, raw, {0, 0}};
    FrPostUi<UI_MSG_AGENT_MESSAGE>(&says);
    EXPECT_TRUE(made.empty());
}

TEST_F(GmRespondTest, HintsNoticesAndBlurbsGoToTheirQueuesAndAnObserversHintIsDropped) {
    Enter(PlainOutpost(), 0, 2, 0);
    Create();
    Procs();
    const TextString text = TextEncodeId(1111);
    const ChCliTimedNotice hint{7, text, 0, 3000, 0};
    FrPostUi<UI_MSG_TIMED_NOTICE>(&hint);
    FrPostUi<UI_MSG_TIMED_NOTICE>(&hint);
    const HFrame hints = FrGetChild(view, kGmHudHint);
    ASSERT_TRUE(hints);
    EXPECT_TRUE(FrGetChild(hints, 7)) << "the hint is queued under its id";
    EXPECT_EQ(std::count(made.begin(), made.end(), std::pair<std::string, uint32_t>{"hint", 7}), 1)
        << "a hint already queued is not queued again";
    const HFrame entry = FrGetChild(hints, 7);
    Frame();
    EXPECT_EQ(UiFrameQueueShown(), entry);
    const uint32_t gone[1] = {7};
    FrPostUi<UI_MSG_TIMED_NOTICE_END>(gone);
    Frame();
    EXPECT_NE(UiFrameQueueShown(), entry) << "the ended hint leaves the screen";
    // A hint the layout hides is not shown.
    GmViewSetHidden(view, kGmHudHint, 0, 3);
    made.clear();
    FrPostUi<UI_MSG_TIMED_NOTICE>(&hint);
    EXPECT_TRUE(made.empty());

    FrPostUi<UI_MSG_DIALOG_TEXT>(&text);
    EXPECT_EQ(made, (std::vector<std::pair<std::string, uint32_t>>{{"notice", 0}}));
    // The unlock blurbs' queue is made on first use.
    ASSERT_FALSE(FrGetChild(view, kGmHudUnlockBlurb));
    const uint32_t unlock[4] = {3, 0, 0, 0}, location[2] = {5, 0}, locationSet[2] = {5, 1};
    FrPostUi<UI_MSG_UNLOCK_SET>(unlock);
    FrPostUi<UI_MSG_LOCATION_BIT_SET>(location);
    FrPostUi<UI_MSG_LOCATION_BIT_SET>(locationSet);
    const HFrame blurbs = FrGetChild(view, kGmHudUnlockBlurb);
    ASSERT_TRUE(blurbs);
    EXPECT_EQ(FrTestStyle(blurbs, 4096), 4096u);
    EXPECT_EQ(std::count_if(made.begin(), made.end(), [](auto &m) { return m.first == "blurb"; }), 2)
        << "a location bit cleared makes no blurb";
    // The NPC dialogue goes into its panel's queue under the speaker.
    const ChCliNamedTextMsg npc{40, u"Vendral", text, 0, 0};
    FrPostUi<UI_MSG_NAMED_TEXT>(&npc);
    EXPECT_TRUE(FrGetChild(FrGetChild(view, kGmHudNpcDialogue2), 40));
    FrDestroy(view);
    view = 0;
    Frame();

    // The observer's HUD has no hint panel: the hint goes nowhere.
    Enter(PlainOutpost(), 1, 0, 1);
    Create();
    made.clear();
    FrPostUi<UI_MSG_TIMED_NOTICE>(&hint);
    EXPECT_TRUE(made.empty());
}

TEST_F(GmRespondTest, TheBattleGuideOpensForTheLeaderOnTheTwoBattleMapKindsOnly) {
    GmViewSetWindowProc(45, GameWindowProc);
    PyCliGetContext()->parties.stateFlags |= kPyStateLeader;
    constexpr uint32_t kBattleMap = 701;
    const struct {
        uint32_t mapType, instanceType;
        bool leader, open;
    } cases[] = {
        {4, 0, true, true}, {15, 0, true, true}, {2, 0, true, false}, {4, 1, true, false}, {15, 0, false, false},
    };
    for (const auto &c : cases) {
        EnterMapOfType(kBattleMap, c.mapType, c.instanceType);
        if (c.leader)
            PyCliGetContext()->parties.stateFlags |= kPyStateLeader;
        else
            PyCliGetContext()->parties.stateFlags &= ~kPyStateLeader;
        Create();
        const uint32_t show[1] = {1}, hide[1] = {0};
        FrPostUi<UI_MSG_PARTY_BATTLE_SHOW>(show);
        Frame();
        EXPECT_EQ(Win(45) != 0, c.open) << "map type " << c.mapType << " instance " << c.instanceType;
        FrPostUi<UI_MSG_PARTY_BATTLE_SHOW>(hide);
        Frame();
        EXPECT_FALSE(Win(45));
        FrDestroy(view);
        view = 0;
        Frame();
    }
}

TEST_F(GmRespondTest, TheBattleGuideReopensAfterThePartyStateBoxOnlyWhereTheShowMessageWouldOpenIt) {
    // The box of a refused launch (child 6) closes: with the party launched
    // the guide opens again, under the same rule as its show message, and
    // the mission status shows the party whoever leads.
    GmViewSetWindowProc(45, GameWindowProc);
    GmViewSetPanelProc(kGmHudMissionStatus, PanelCtlProc);
    constexpr uint32_t kBattleMap = 702;
    const struct {
        uint32_t mapType, instanceType;
        bool leader, launched, open;
    } cases[] = {
        {4, 0, true, true, true},    {15, 0, true, true, true},  {2, 0, true, true, false},
        {7, 0, true, true, false},   {4, 1, true, true, false},  {15, 2, true, true, false},
        {15, 0, false, true, false}, {4, 0, true, false, false},
    };
    for (const auto &c : cases) {
        EnterMapOfType(kBattleMap, c.mapType, c.instanceType);
        uint32_t &state = PyCliGetContext()->parties.stateFlags;
        state = c.leader ? state | kPyStateLeader : state & ~kPyStateLeader;
        state = c.launched ? state | kPyStateLaunched : state & ~kPyStateLaunched;
        Create();
        g_panelCtl.clear();
        const HFrame box = FrCreate(view, 0, 6, FrDefProc, 0, nullptr);
        ASSERT_TRUE(box);
        FrNotifyParent(box, 6, 0, nullptr);
        Frame();
        const auto what = ::testing::Message() << "map type " << c.mapType << " instance " << c.instanceType
                                               << " leader " << c.leader << " launched " << c.launched;
        EXPECT_EQ(Win(45) != 0, c.open) << what;
        const bool statusTold = std::find(g_panelCtl.begin(), g_panelCtl.end(),
                                          std::pair<uint32_t, uintptr_t>{70, 1}) != g_panelCtl.end();
        ASSERT_TRUE(FrGetChild(view, kGmHudMissionStatus)) << what;
        EXPECT_EQ(statusTold, c.launched) << what;
        FrDestroy(view);
        view = 0;
        Frame();
    }
    GmViewSetPanelProc(kGmHudMissionStatus, nullptr);
}

TEST_F(GmRespondTest, ServerAndWindowRequestsOpenTheirWindows) {
    Enter(PlainOutpost(), 0, 2, 0);
    Create();
    const TextString text = TextEncodeId(1111);
    const uint32_t three[3] = {1, 2, 3};
    const ChCliNameNotice vote{4, u"Vendral"};
    const ChCliAgentSpeechMsg speech{1, 40, text}, silent{1, 40, u""};
    struct Row {
        const char *what;
        std::function<void()> post;
        uint32_t window;
        bool open;
    };
    const std::vector<Row> rows = {
        {"announcement", [&] { FrPostUi<UI_MSG_SERVER_TEXT>(text); }, 25, true},
        {"account inventory", [&] { FrPostUi<UI_MSG_AGENT_EVENT_0>(three); }, 36, true},
        {"tournament", [&] { FrPostUi<UI_MSG_AGENT_EVENT_1>(three); }, 27, true},
        {"tournament toggled shut", [&] { FrPostUi<UI_MSG_AUTO_TOURN_TOGGLE>(); }, 27, false},
        {"hair style", [&] { FrPostUi<UI_MSG_AGENT_EVENT_3>(); }, 33, true},
        {"mercenaries", [&] { FrPostUi<UI_MSG_AGENT_EVENT_4>(); }, 42, true},
        {"dye", [&] { FrPostUi<UI_MSG_DYE_OPEN>(9); }, 29, true},
        {"help guide", [&] { FrPostUi<UI_MSG_CHAT_HELP>(); }, 34, true},
        {"party search", [&] { FrPostUi<UI_MSG_PARTY_SEARCH_TOGGLE>(); }, 47, true},
        {"party search toggled shut", [&] { FrPostUi<UI_MSG_PARTY_SEARCH_TOGGLE>(); }, 47, false},
        {"vote", [&] { FrPostUi<UI_MSG_NAME_NOTICE>(&vote); }, 74, true},
        {"skill placement", [&] { FrPostUi<UI_MSG_SKILL_BIT>(three); }, 62, true},
        {"NPC interaction", [&] { FrPostUi<UI_MSG_AGENT_SPEECH>(&speech); }, 43, true},
        {"NPC interaction without a text", [&] { FrPostUi<UI_MSG_AGENT_SPEECH>(&silent); }, 43, false},
        {"item upgrade", [&] { FrPostUi<UI_MSG_ITEM_UPGRADE_OPEN>(three); }, 40, true},
        {"item upgrade closed", [&] { FrPostUi<UI_MSG_ITEM_UPGRADE_CLOSE>(); }, 40, false},
    };
    for (const Row &r : rows) {
        r.post();
        Frame();
        EXPECT_EQ(Win(r.window) != 0, r.open) << r.what;
    }
    // The server's announcement is made afresh each time.
    const HFrame first = Win(25);
    FrPostUi<UI_MSG_SERVER_TEXT>(text);
    Frame();
    EXPECT_TRUE(Win(25));
    EXPECT_FALSE(FrIsValid(first));
    EXPECT_EQ(GmViewS().npcAgent, 40u) << "the NPC interaction remembers its agent";
}

TEST_F(GmRespondTest, TemplateWindowsOpenOnceCloseWhenAskedAndAnOpenManageIsOnlyBroughtUp) {
    Enter(PlainOutpost(), 0, 2, 0);
    Create();
    auto isOpen = [](uint32_t kind) {
        uint32_t open = 7;
        FrSendUiMsg(UI_MSG_TEMPLATE_IS_OPEN, UiWord<UI_MSG_TEMPLATE_IS_OPEN>(kind), &open);
        return open;
    };
    const uint32_t loadEquip[2] = {1, 77}, saveSkill[2] = {0, 77}, badFlag[2] = {2, 77};
    FrPostUi<UI_MSG_TEMPLATE_LOAD>(loadEquip);
    EXPECT_TRUE(Win(66));
    EXPECT_EQ(isOpen(2), 1u);
    EXPECT_EQ(isOpen(3), 0u);
    const HFrame load = Win(66);
    FrPostUi<UI_MSG_TEMPLATE_LOAD>(loadEquip);
    EXPECT_EQ(Win(66), load) << "an open one is kept";
    FrPostUi<UI_MSG_TEMPLATE_SAVE_OPEN>(saveSkill);
    EXPECT_TRUE(Win(70));
    FrPostUi<UI_MSG_TEMPLATE_SAVE_OPEN>(badFlag);
    EXPECT_FALSE(Win(69)) << "a flag past the two kinds opens nothing";
    FrPostUi<UI_MSG_TEMPLATE_CLOSE>(2);
    Frame();
    EXPECT_FALSE(Win(66));
    EXPECT_EQ(isOpen(2), 0u);
    EXPECT_EQ(isOpen(9), 0u) << "a kind past the table is never open";

    // The template storage menu asks to manage without looking first.
    static const uint32_t kManage = 2;
    FrPostUi<UI_MSG_TEMPLATE_MANAGE>(&kManage);
    const HFrame manage = Win(68);
    ASSERT_TRUE(manage);
    const size_t made = g_windowParams.size();
    FrPostUi<UI_MSG_TEMPLATE_MANAGE>(&kManage);
    EXPECT_EQ(Win(68), manage);
    EXPECT_EQ(g_windowParams.size(), made) << "only brought up";

    // A template code from the chat log opens afresh; kind 0 is the skills'.
    const TemplatesCodeParam link{0, 0, u"code", u"name"}, bad{0, 4, u"code", u"name"};
    FrPostUi<UI_MSG_TEMPLATE_CODE_OPEN>(&link);
    EXPECT_TRUE(Win(65));
    FrPostUi<UI_MSG_TEMPLATE_CODE_OPEN>(&bad);
    EXPECT_FALSE(Win(64));
}

}  // namespace gm_view_test

namespace gm_view_test {

std::vector<std::pair<uint32_t, std::u16string>> *g_notes = nullptr;  // {channel, text}
uintptr_t NoteRecorderProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == UI_MSG_CHAT_TEXT) {
        if (const ChCliChatTextMsg *m = UiArg<UI_MSG_CHAT_TEXT>(value); m && g_notes)
            g_notes->push_back({m->channel, m->text});
        return 0;
    }
    return FrDefProc(msg, value, out);
}

// The outpost notes say the guild's counters 2, 0 and 1 in that order, each
// only when it is not 0, and only when the view is made in an outpost.
TEST_F(GmViewTest, AnOutpostSaysItsNonZeroGuildCountersInTheirOrder) {
    std::vector<std::pair<uint32_t, std::u16string>> notes;
    g_notes = &notes;
    const HFrame recorder = FrCreate(0, 0, 2, NoteRecorderProc, 0, nullptr);
    FrRegisterMsg(recorder, UI_MSG_CHAT_TEXT);
    GmViewHooks hooks{};
    hooks.outpostCounter = [](uint32_t index) -> uint32_t { return index == 0 ? 5 : index == 2 ? 7 : 0; };
    GmViewSetHooks(hooks);
    const auto said = [&] {
        std::vector<std::u16string> texts;
        for (auto &[channel, text] : notes)
            if (channel == 10)
                texts.push_back(text);
        return texts;
    };
    for (uint32_t instanceType : {0u, 1u}) {
        notes.clear();
        Enter(PlainOutpost(), instanceType, 2, 0);
        Create();
        const std::vector<std::u16string> expected =
            instanceType
                ? std::vector<std::u16string>{}
                : std::vector<std::u16string>{TextEncodeIdParams(32923, {{1, 7}}), TextEncodeIdParams(32921, {{1, 5}})};
        EXPECT_EQ(said(), expected) << "instance type " << instanceType;
        FrDestroy(view);
        view = 0;
        Frame();
    }
    GmViewSetHooks(GmViewHooks{});
    FrDestroy(recorder);
    g_notes = nullptr;
}

TEST_F(GmViewTest, TheMapHintIsPostedOnlyForHeroSixteenOnAMapWithItsFlag) {
    std::vector<std::pair<uint32_t, std::u16string>> notes;
    g_notes = &notes;
    const HFrame recorder = FrCreate(0, 0, 2, NoteRecorderProc, 0, nullptr);
    FrRegisterMsg(recorder, UI_MSG_CHAT_TEXT);
    const std::u16string hint(TextEncodeIdParams(82876, {{kTextParamFirstNested, TextEncodeId(82779)}}));
    auto hinted = [&] {
        return std::count_if(notes.begin(), notes.end(), [&](auto &n) { return n.first == 10 && n.second == hint; });
    };
    const uint32_t values[7] = {1, 0, 0, 0, 0, 0, 0};
    for (uint32_t flags : {0x40000u, 0u}) {
        MissionDef d{};
        d.type = 2;
        d.flags = flags;
        d.parentMap = kConstMissionCount;
        ConstSupplyMissionForTest(kPlainMap + 2, d);
        Enter(kPlainMap + 2, 0, 2, 0);
        Create();
        notes.clear();
        for (uint32_t hero : {16u, 17u}) {
            HeroDataAdd(hero, values, 0, nullptr, nullptr, nullptr);
            HeroActivate(hero, 50 + hero, 0, 0);
        }
        EXPECT_EQ(hinted(), flags ? 1 : 0) << "map flags " << flags;
        FrDestroy(view);
        view = 0;
        Frame();
    }
    FrDestroy(recorder);
    g_notes = nullptr;
}

}  // namespace gm_view_test

namespace gm_view_test {

std::vector<std::string> *g_persons = nullptr;
template <char Kind>
void PersonNoted(const char16_t *name, const char16_t *character) {
    std::string line(1, Kind);
    for (const char16_t *p = name; *p; ++p)
        line += char(*p);
    line += '/';
    for (const char16_t *p = character; *p; ++p)
        line += char(*p);
    g_persons->push_back(line);
}

// A friend's or guild member's character coming online or going offline
// reaches the person list; the player's own character and a friend never
// reported before do not, nor anyone outside the friends list.
TEST_F(GmViewTest, FriendsAndGuildMembersComingAndGoingReachThePersonList) {
    std::vector<std::string> persons;
    g_persons = &persons;
    GmViewHooks hooks{};
    hooks.personFriendOnline = PersonNoted<'F'>;
    hooks.personFriendOffline = PersonNoted<'f'>;
    hooks.personMemberOnline = PersonNoted<'M'>;
    hooks.personMemberOffline = PersonNoted<'m'>;
    GmViewSetHooks(hooks);
    Enter(PlainOutpost(), 0, 2, 0);
    Create();
    // The guild client's own record, for the player's character name.
    void *const before = PropGet(kGuCliPropSlot);
    if (!before)
        PropSet(kGuCliPropSlot, GuCliCreate());
    GuCliContext *guild = GuCliFindContext();
    ASSERT_TRUE(guild);
    StrCopyW(guild->playerName, u"Own", 20);
    struct Case {
        uint32_t type, previous, now;
        const char *expected;
    };
    for (const Case &c : {Case{1, 0, 1, "F"}, Case{1, 2, 0, "f"}, Case{1, 4, 0, ""}, Case{1, 1, 2, ""},
                          Case{2, 0, 1, ""}, Case{3, 3, 0, ""}}) {
        persons.clear();
        FriendEntry entry{};
        entry.type = c.type;
        entry.status = c.now;
        StrCopyW(entry.keyName, u"Ann", 20);
        StrCopyW(entry.displayName, u"Vendra", 20);
        const uintptr_t words[3] = {reinterpret_cast<uintptr_t>(&entry), c.type, c.previous};
        FrPostUi<UI_MSG_FRIEND_CHANGED>(words);
        EXPECT_EQ(persons, *c.expected ? std::vector<std::string>{std::string(c.expected) + "Ann/Vendra"}
                                       : std::vector<std::string>{})
            << c.type << " " << c.previous << "->" << c.now;
    }
    for (auto [character, previous, now, expected] :
         {std::tuple{u"Tolvar", 0u, 3u, "MBo/Tolvar"}, std::tuple{u"Tolvar", 1u, 0u, "mBo/Tolvar"},
          std::tuple{u"Tolvar", 1u, 2u, ""}, std::tuple{u"Own", 0u, 1u, ""}}) {
        persons.clear();
        GuildMemberView member{};
        StrCopyW(member.name, u"Bo", 20);
        StrCopyW(member.displayName, character, 20);
        member.status = now;
        const uintptr_t words[3] = {reinterpret_cast<uintptr_t>(&member), 0, previous};
        FrPostUi<UI_MSG_GUILD_MEMBER_UPDATE>(words);
        EXPECT_EQ(persons, *expected ? std::vector<std::string>{expected} : std::vector<std::string>{})
            << previous << "->" << now;
    }
    if (!before) {
        GuCliDestroy(PropGet(kGuCliPropSlot));
        PropSet(kGuCliPropSlot, nullptr);
    } else {
        guild->playerName[0] = 0;
    }
    GmViewSetHooks(GmViewHooks{});
    g_persons = nullptr;
}

TEST_F(GmViewTest, AnAllianceNoticeIsSaidInTheChatByItsKind) {
    std::vector<std::pair<uint32_t, std::u16string>> notes;
    g_notes = &notes;
    const HFrame recorder = FrCreate(0, 0, 2, NoteRecorderProc, 0, nullptr);
    FrRegisterMsg(recorder, UI_MSG_CHAT_TEXT);
    Enter(PlainOutpost(), 0, 2, 0);
    Create();
    GuildInviteRecord record{};
    StrCopyW(record.name, u"Vendral", kGuildNameChars);
    StrCopyW(record.inviterName, u"Tolvaric", kGuildNameChars);
    const uintptr_t word = reinterpret_cast<uintptr_t>(&record);
    for (uint32_t kind : {0u, 1u, 3u}) {
        record.kind = kind;
        FrPostUi<UI_MSG_GUILD_INVITE_ADD>(&word);
    }
    const std::vector<std::pair<uint32_t, std::u16string>> want = {
        {10, std::u16string(TextEncodeIdParams(32919, {{7, u"Vendral"}}))},
        {10, std::u16string(TextEncodeIdParams(1844, {{7, u"Tolvaric"}, {8, u"Vendral"}}))}};
    EXPECT_EQ(notes, want) << "a kind past the three says nothing";
    FrDestroy(recorder);
    g_notes = nullptr;
}

}  // namespace gm_view_test
