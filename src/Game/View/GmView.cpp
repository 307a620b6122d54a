// The game view frame: the frame that exists while the player is in a map.
// It draws the world through the game camera, hides and shows its children
// by four independent reasons, creates the HUD with its saved places, and
// answers the frame messages of its life: creation and destruction, update,
// tick and render, the 3D draw, arrange, timers and its children's
// notifications.
//
// The view keeps its state in module-wide variables (one game view exists
// at a time); its creation resets all of them, so a new map starts clean.
#include <cmath>
#include <cstring>

#include "App/EvtApi.h"
#include "App/ParamApi.h"
#include "App/PrefApi.h"
#include "Avatar/AvatarApi.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/LogRate.h"
#include "Base/rtl/Random.h"
#include "Base/rtl/Time.h"
#include "Client/Cinematic/CiCliApi.h"
#include "Client/Char/ChCliCmd.h"
#include "Client/Char/ChCliHero.h"
#include "Client/It/ItCliApi.h"
#include "Client/Mission/MsnApi.h"
#include "Client/Party/PyCliApi.h"
#include "Const/ConstApi.h"
#include "Engine/Frame/FrNames.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Map/MapApi.h"
#include "Engine/Mdl/MdlApi.h"
#include "Engine/Mdl/PostProc.h"
#include "Engine/Sound/SndApi.h"
#include "Platform/PlatApi.h"
#include "Game/Chat/GmChatApi.h"
#include "Game/Ctl/GmItemApi.h"
#include "Game/View/GmViewInt.h"
#include "Game/View/GvApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlSkinApi.h"
#include "Ui/Controls/UiIconApi.h"

namespace gm_view {

// The other view modules reach the same object through GmViewS, so a field changed here is changed
// for them too.
GmViewState g_state;

const Vec3 kUp{0.0f, 0.0f, -1.0f};  // altitude grows towards -z
constexpr float kFarDistance = 48000.0f;
// Bound for each coordinate of the frustum's corners; a corner beyond it makes
// GmViewApplyProjection reject the view.
constexpr float kFrustumLimit = 1000000.0f;
constexpr uint32_t kFovAdapted = 2, kFovPlain = 0;

// Preference flags the view reads.
enum : uint32_t {
    kPrefDisplayOption = 17,
    kPrefNoShow21 = 21,
    kPrefInvertY = 22,
    kPrefClickWalk = 23,
    kPrefObserveFree = 24,
    kPrefDisplayOptionB = 57,
    kPrefDisplayOptionC = 58,
    kPrefFilter2 = 59,
    kPrefWalkOption = 66,
    kPrefFilterA = 89,
    kPrefFilterB = 90,
};
// Camera requests set at creation.
enum : uint32_t {
    kCamRequestCinematic = 0,
    kCamRequestDead = 1,
    kCamRequestObserve = 7,
    kCamRequestObserveAuto = 8,
    kCamRequestOutpost = 9,
};
constexpr uint32_t kMapFlagDrawAvatars = 0x20000;
constexpr uint32_t kMapFlagFilter2 = 0x40000;
constexpr uint32_t kMapTypeGuildHall = 4, kMapTypeNoGuide = 14;
constexpr uint32_t kMouseFlags = 0x2F;
constexpr uint32_t kChildCinematicLayer = 1;
constexpr uint32_t kCinematicStyleIntro = 0x1080, kCinematicStylePlain = 0x80;
constexpr int32_t kCinematicOrder = 5;
constexpr uint32_t kDisplayBitFilter1 = 0x400, kDisplayBitFilter2 = 0x1000;
constexpr uint32_t kTradeSpanMs = 60000;

// The world map's states (its frame's user data).
enum : uint32_t { kMapFadingIn = 0, kMapFadingOut = 1, kMapShown = 2 };
constexpr float kWorldMapFade = 0.3f;
constexpr uint32_t kWorldMapStyle = 160;
constexpr uint32_t kTimerErrorFade = kGmViewTimerErrorFade, kTimerWorldMap = 1;
constexpr uint32_t kChildErrorPopup = kGmViewErrorPopup;
constexpr float kErrorFade = 1.5f;
constexpr uint32_t kCtlMsgFirst = 70;  // the children's first control message
constexpr uint32_t kFadeDestroy = 1;

// Cursor names and agents.
constexpr uint32_t kCursorEvery = 4;
constexpr uint32_t kPickFilter = 0x40026DB, kPickFilterSecond = 0x200, kPickNotObserving = 0x2000000;
constexpr uint32_t kAgentCharacter = 219;
constexpr uint32_t kCharModeAttack = 3;
const char16_t kCursorAttack[] = {0x2474, 0x0100, 0};
const char16_t kCursorAct[] = {0x2472, 0x0100, 0};
const char16_t kSoundLeave[] = {0x1299, 0x0104, 0};
const char16_t kSoundDeath[] = {0x1298, 0x0104, 0};
constexpr float kDeathFadeIn = 4.0f, kDeathFadeOut = 1.0f;
constexpr uint32_t kDeathTint = 0xFF000000;
constexpr float kDeathTintAmount = 0.4f;
constexpr uint32_t kSoundFlags = 0x41;

// Arrange.
constexpr float kSummaryTop = 95.0f, kSummaryIntroDrop = 100.0f, kSummaryWidth = 0.4f;

// Leave-map confirmation.
constexpr uint32_t kLeaveStyle = 0x254000;
constexpr uint32_t kLeaveTitle = 830, kLeaveYes = 25, kLeaveNo = 26;
constexpr uint32_t kMsgBoxFirstButton = 78, kMsgBoxSecondButton = 76;
constexpr uint32_t kNotifyConfirm = 11, kNotifyClose = 6, kNotifyMore = 7, kNotifyOpen = 8, kNotifyCancel = 9;
constexpr uint32_t kCtlFirst = 70;
constexpr uint32_t kGmViewSalvageConfirm = 98, kGmViewSalvageGoOn = 99;
constexpr uint32_t kGmViewGoldAmount = 105, kGmViewItemAmount = 106, kGmViewItemMove = 107;
constexpr uint32_t kPartyStyle = 32;
constexpr uint32_t kPartyCtlOpen = 72;
// The registry windows the notifications open, the child whose code 6
// reports the party's state, and the mission status panel's message that
// shows (value 1) the party's entry.
constexpr uint32_t kWindowDeckBuilder = 28, kWindowSelectMission = 60;
constexpr uint32_t kChildPartyState = 6;
constexpr uint32_t kMissionStatusParty = 70;

GmViewState &S() {
    return g_state;
}

// Under a capture every frame of the camera, the map and the models lasts
// 1/60 s, so pictures of the same frame repeat whatever the renderer's
// speed (the avatars keep the server's clock, see AgentSeconds).
constexpr float kCaptureFrameTime = 1.0f / 60.0f;
float FrameSeconds(float seconds) {
    return S().fixedFrames ? kCaptureFrameTime : seconds;
}

void Assert(bool ok, const char *what) {
    ASSERTMSG(ok, what);
}

uint32_t Observing() {
    return MsCliIsObserving() ? 1 : 0;
}

// Gives null for an id past the mission table, so callers must test the result before they read a
// field.
const MissionDef *MapDef(uint32_t mapId) {
    return mapId < kConstMissionCount ? ConstGetMission(mapId) : nullptr;
}

// ---------------------------------------------------------------------------
// Avatar filters: pushed only when they change.
// ---------------------------------------------------------------------------
void PushFilter(uint32_t which, uint32_t filter) {
    // filterValid holds one bit per filter and says whether filterPushed has a value worth
    // comparing. The reset clears it, so the first push after creation goes out even if the filter
    // equals the one left from the last map.
    GmViewState &s = S();
    const uint32_t bit = 1u << which;
    if ((s.filterValid & bit) && s.filterPushed[which] == filter)
        return;
    s.filterValid |= bit;
    s.filterPushed[which] = filter;
    GmViewHook().avatarDisplayFilter(which == 0 ? kDisplayBitFilter1 : kDisplayBitFilter2, filter);
}

void RefreshFilter1() {
    // Built from the view's flags, so the filter bits in s.flags must be brought up to date before
    // this is called.
    PushFilter(0, GmViewAvatarFilter1(S().flags, MsCliGetInstanceType(), Observing(), 0));
}

void RefreshFilter2() {
    PushFilter(1, GmViewAvatarFilter2(PrefGetFlag(kPrefFilter2), MsCliGetInstanceType(), MsCliGetMapFlags(),
                                      Observing()));
}

// The bits have the opposite sense of the preferences: a bit is set while its preference is off.
// Both are cleared first, so the function can be run again after any change.
void ApplyPrefFlags() {
    GmViewState &s = S();
    s.flags &= ~(kGmViewNoClickWalk | kGmViewNoPref21);
    if (!PrefGetFlag(kPrefClickWalk))
        s.flags |= kGmViewNoClickWalk;
    if (!PrefGetFlag(kPrefNoShow21))
        s.flags |= kGmViewNoPref21;
}

// ---------------------------------------------------------------------------
// Creation
// ---------------------------------------------------------------------------
void GmViewResetState(HFrame view) {
    GmViewRespondReset();
    GmViewState &s = S();
    const GmViewHooks &h = GmViewHook();
    // Must come before the steps that add bits, here and in GmViewOnCreate; a bit set earlier
    // would be lost.
    s.flags = 0;
    s.lastPlacementAgent = 0;
    s.npcAgent = 0;
    s.extraParties = 0;
    // Placed a whole span in the past, so that the span counts as already over when the view
    // starts.
    s.lastTradeMs = TimeGetMs() - kTradeSpanMs;
    s.cursorType = 0;
    s.cursorCalls = 0;
    s.clickSpam = 0.0f;
    s.filterValid = 0;
    h.avatarDisplayOptions(PrefGetFlag(kPrefDisplayOptionB), PrefGetFlag(kPrefDisplayOptionC),
                           PrefGetFlag(kPrefDisplayOption));
    RefreshFilter2();
    // The avatars stay hidden until the view first draws the world (the
    // load screen's picture may still stand until then); the draw ends the
    // hiding, and so does the view's end when it never drew.
    if (!h.renderCacheActive()) {
        GmViewLogCall("AvHideBegin");
        AvHideBegin();
        // Notes that one AvHideEnd is owed. The first world draw or the view's destruction makes
        // that call and clears the note, so it isn't made twice.
        s.hideHeld = 1;
    }
    // A zero byte means that no reason hides the child, so every child starts out shown. The HUD
    // is created after this point.
    memset(s.hide, 0, sizeof s.hide);
    GmViewLogCall("UiIconStartup");
    UiIconStartup();
    h.anchoredInit(view);
    GmViewCamReset();
    // The controlled character was named before the view existed (its
    // agent comes with the map's first records, before the agents are
    // reported in): the camera follows it from the start.
    GmViewCamFollowOwn();
    const uint32_t observing = Observing();
    GmViewCamSetRequest(kCamRequestObserve, observing);
    // An observer with the preference on gets the automatic request; with it off the request is 0
    // and an agent selection is made through observeSelect instead.
    GmViewCamSetRequest(kCamRequestObserveAuto, observing && PrefGetFlag(kPrefObserveFree));
    GmViewCamSetRequest(kCamRequestOutpost, MsCliGetInstanceType() == 0);
    if (observing && !PrefGetFlag(kPrefObserveFree))
        h.observeSelect(0);
    GmViewCamSetInvertY(PrefGetFlag(kPrefInvertY));
    h.skillListsResync();
    h.walkReset();
    h.walkSetOption(PrefGetFlag(kPrefWalkOption));
    ApplyPrefFlags();
    if (MsCliGetInstanceType() == 1 && (MsCliGetMapFlags() & kMapFlagDrawAvatars))
        s.flags |= kGmViewDrawAvatars;
}

// Every hero the player has activated.
void PostHeroHints() {
    uint32_t cursor = 0;
    while (const ActiveHero *hero = ChCliHeroEnumActive(&cursor))
        GmViewPostHeroHints(hero->agentId, 1);
}

// The order of the steps matters. The reset zeroes the flags, so the intro, banner and filter bits
// are set after it, and the first filter is pushed once its bits are in. The form is set after the
// HUD and the windows exist. Bit 0 of param asks for the intro.
void GmViewOnCreate(HFrame view, uintptr_t param) {
    GmViewState &s = S();
    const GmViewHooks &h = GmViewHook();
    s.view = view;
    s.eye = s.lookAt = Vec3{};
    s.fov = 0.0f;
    s.intro = param & 1;
    // A variable that is set but empty counts as not set. When it is on, the map and camera run on
    // fixed frames while the avatars follow the real clock.
    const char *capture = PlatGetEnv("VD_CAPTURE");
    s.realTimeAgents = capture && *capture ? 1 : 0;
    s.fixedFrames = s.realTimeAgents;
    const char *mapOnly = PlatGetEnv("VD_CAPTURE_MAP_ONLY");
    // Drawing the map alone has an effect only together with a capture.
    s.mapOnly = s.realTimeAgents && mapOnly && *mapOnly ? 1 : 0;
    // 0 stands for no tick measured yet; AgentSeconds relies on it to recognise its first call.
    s.lastAgentTick = 0;
    s.longestStepMs = 0;
    s.avatarModels = 0;
    s.hideHeld = 0;
    GmViewDefineForms(view);
    // 1
    const uint32_t mapId = MsCliGetMapId(), instanceType = MsCliGetInstanceType();
    const MissionDef *def = MapDef(mapId);
    h.chatMapBegin();
    FrSetCacheFlag(view, 0);
    // 2
    GmViewResetState(view);
    // 3 .. 5
    GmViewCreateTeamMarkers(view);
    GmViewCreateHud(view);
    GmViewRestoreWindows(view);
    // 6
    GmViewLogCall("FrSetForm GmView");
    FrSetForm(view, u"GmView");
    GmViewApplyHudLayout(view);
    // 7
    GmViewRegisterKeys(view);
    GmViewRegisterUiMessages(view);
    FrSetMouseFlags(view, kMouseFlags, 0);
    // 8
    const uint32_t mapType = def ? def->type : 0;
    // Holds back the map's title, both at the end of creation and when an intro ends. A map
    // without a definition counts as type 0 and doesn't hold it.
    if (mapType == kMapTypeGuildHall || (def && def->progressNeeded))
        s.flags |= kGmViewBannerHeld;
    // 9
    uint32_t cinematicStyle = kCinematicStylePlain;
    if (s.intro) {
        // Until the cinematic starts the world isn't drawn, and children 10 to 133 are hidden for
        // reason 1. OnCinematicStart clears kGmViewNoWorld; OnCinematicEnd gives the children back
        // and clears kGmViewIntro.
        s.flags |= kGmViewIntro | kGmViewNoWorld;
        GmViewHideRange(view, 1, 0);
        cinematicStyle = kCinematicStyleIntro;
    } else {
        s.flags &= ~kGmViewIntro;
        // With an intro the match panel waits for OnCinematicEnd.
        GmViewShowMatchPanel(view);
    }
    // 10
    if (PrefGetFlag(kPrefFilterA))
        s.flags |= kGmViewFilterA;
    if (PrefGetFlag(kPrefFilterB))
        s.flags |= kGmViewFilterB;
    // Both filter bits are settled by now, so one push carries them together.
    RefreshFilter1();
    if (h.cinematicLayerProc) {
        if (const HFrame layer = FrCreate(view, cinematicStyle, kChildCinematicLayer, h.cinematicLayerProc, 0, nullptr))
            FrSetOrder(layer, kCinematicOrder);
    }
    // 11 .. 14
    if (!(s.flags & (kGmViewIntro | kGmViewBannerHeld)))
        h.mapTitleShow(view);
    if (instanceType == 0)
        GmViewPostOutpostNotes();
    PostHeroHints();
    if (mapType != kMapTypeNoGuide)
        h.helpGuideStart(mapId, instanceType);
}

// Undoes what creation began. The model lists are emptied here because they hold handles gathered
// for the last frame, which no later draw of this view will use.
void GmViewOnDestroy(HFrame view) {
    const GmViewHooks &h = GmViewHook();
    if (!Observing())
        SndPlay(kSoundLeave, kSoundFlags);
    h.chatMapEnd();
    GmViewState &s = S();
    // Still set when the view ends before it has drawn the world; without this call the avatars'
    // hiding would outlive the view.
    if (s.hideHeld) {
        s.hideHeld = 0;
        AvHideEnd();
    }
    // The teardown.
    h.walkReset();
    GmViewCamReset();
    h.anchoredShutdown();
    UiIconShutdown();
    const uint32_t words[2] = {0, 0};
    FrPostUi<UI_MSG_LEAVE_REQUEST>(words);
    s.screen = FrSize{0.0f, 0.0f};
    // Cleared only when the state still names this frame, so the end of one view can't wipe the
    // handle of another.
    if (s.view == view)
        s.view = 0;
    ArrayTruncate(&g_state.models, 0);
    ArrayTruncate(&g_state.second, 0);
}

// ---------------------------------------------------------------------------
// Update, tick, render and the 3D draw
// ---------------------------------------------------------------------------
void GmViewOnUpdate(HFrame view, const FrUpdateMsg &msg) {
    GmViewState &s = S();
    // The downloader, the text system and the game connection are stepped
    // once a frame where they already are (the tick handler and the main
    // routine); stepping them here too would age their caches twice as
    // fast.
    Vec3 eye{}, lookAt{};
    float fov = 0.0f;
    // When the camera reports no view, the last snapshot of eye, target and field of view stays in
    // force.
    if (GmViewCamUpdate(FrameSeconds(msg.smoothed), &eye, &lookAt, &fov)) {
        s.eye = eye;
        s.lookAt = lookAt;
        s.fov = fov;
    }
    // A field of view of 0 means there is no view yet; GmViewApplyProjection asserts on it, so it
    // is kept out here.
    if (s.fov != 0.0f)
        GmViewApplyProjection(view, s.eye, s.lookAt, s.fov);
    AvSetCameraPosition(s.eye, s.lookAt);
    GmViewHook().anchoredTick(msg.smoothed);
    GmViewHook().personTick(msg.smoothed);
    // The message word is the address of a record to fill, or 0 when there is none.
    if (auto *record = reinterpret_cast<EvtFrameRecord *>(msg.renderWord)) {
        record->word0 = RandomGet();
        record->word1 = 0;
    }
}

// Under a capture (fixed 1/60 s frames on a slow renderer) the avatars step
// by the real time since the last tick, so that the display clock keeps the
// server's pace; otherwise by the tick's smoothed seconds.
float AgentSeconds(float smoothed) {
    GmViewState &s = S();
    if (!s.realTimeAgents)
        return smoothed;
    const uint32_t now = PlatTickMs();
    const uint32_t last = s.lastAgentTick;
    // A clock reading of 0 is stored as 1, because 0 is the mark for no earlier tick.
    s.lastAgentTick = now ? now : 1;
    // The first measured tick has nothing to subtract from and uses the smoothed time.
    if (!last)
        return smoothed;
    CArray<uint32_t> agents{};
    AvFindAgents(kAgentCharacter, &agents);
    // The longest step is recorded only while character agents exist, so a long step taken before
    // they arrive doesn't count.
    if (agents.count && now - last > s.longestStepMs)
        s.longestStepMs = now - last;
    ArrayDestroy(&agents);
    // A tick at 5250 after one at 5000 gives 0.25 seconds. The difference is unsigned, so it stays
    // right when the millisecond counter wraps around.
    return float(now - last) * 0.001f;
}

void GmViewOnTick(const FrTickMsg &msg) {
    GmViewState &s = S();
    // An observer has no character of their own to walk, so the walk isn't stepped.
    if (!Observing())
        GmViewHook().walkTick(msg.smoothed);
    AvTick(AgentSeconds(msg.smoothed));
    GmViewHook().missionTick(msg.raw);
    // Drains by one unit per second and stops at 0, so quiet time can't build up credit for later
    // clicks.
    s.clickSpam -= msg.smoothed;
    if (s.clickSpam < 0.0f)
        s.clickSpam = 0.0f;
}

// Run from the render step. It picks the agent under the mouse, passes it on as the hovered one
// when the mouse allows it, and changes the cursor when the type of the picked agent changes.
void GmViewUpdateCursor(HFrame view) {
    GmViewState &s = S();
    if (CiCliIsCinematicActive()) {
        FrClearCursor(view);
        return;
    }
    // Picking is spread out: calls 1, 2 and 3 return here and call 4 goes on.
    if (++s.cursorCalls % kCursorEvery)
        return;
    uint32_t picked = 0;
    // With the mouse off the world nothing is picked, and the 0 carries on below to clear the
    // hover and the cursor.
    if (s.flags & kGmViewMouseOverWorld) {
        uint32_t filter = (s.flags & kGmViewPickSecond) ? kPickFilterSecond : kPickFilter;
        if (!Observing())
            filter |= kPickNotObserving;
        picked = AvPickAgent(filter, s.hover.x, s.hover.y);
    }
    // The hover is left alone while a mouse button is held or while the hovered agent was named by
    // a text, so neither a drag nor the pick replaces it.
    if ((s.flags & kGmViewHoverChanged) && !(s.flags & kGmViewHoverFromText) && !FrIsMouseButtonDown(0) &&
        !FrIsMouseButtonDown(1) && !FrIsMouseButtonDown(2))
        GmViewHook().avatarSetHover(picked);
    const uint32_t type = picked ? AvGetAgentType(picked) : 0;
    if (type == s.cursorType)
        return;
    if (type) {
        const bool attack = type == kAgentCharacter && AvGetCharMode(picked) == kCharModeAttack;
        // The world's cursors point with their top-left corner.
        static constexpr FrCursorHotSpot kTopLeft{0, 0};
        FrSetCursor(view, attack ? kCursorAttack : kCursorAct, &kTopLeft);
    } else {
        FrClearCursor(view);
    }
    s.cursorType = type;
}

// Before the device's scene opens: the model clock, the map's view (the
// water's mirrored scene among it) and the avatars' models move on.
void GmViewOnRender(HFrame view, const FrRenderMsg &msg) {
    GmViewState &s = S();
    const float fraction = FrameSeconds(msg.fraction);
    ModelAdvanceTime(fraction);
    // Without a map or a view there is nothing to step here, but the model clock above and the
    // avatars below go on.
    if (MapIsLoaded() && s.fov != 0.0f) {
        // GmViewApplyProjection overwrites the top of both stacks. The pushes keep the caller's
        // matrices, and the two pops at the end bring them back, so the pairs must stay matched.
        GrTransPush(GR_TRANS_PROJECTION);
        GrTransPush(GR_TRANS_VIEW);
        GmViewApplyProjection(view, s.eye, s.lookAt, s.fov);
        Vec3 direction{};
        MapUpdate(s.eye, s.lookAt, fraction, kUp, &direction);
        ModelViewChanged(s.eye.x, s.eye.y, s.eye.z, direction.x, direction.y, direction.z);
        MapRenderReflection(0, nullptr, fraction);
        // Told a second time after the reflection, so that the models end up with the main view
        // whatever the mirrored pass used.
        ModelViewChanged(s.eye.x, s.eye.y, s.eye.z, direction.x, direction.y, direction.z);
        GrTransPop(GR_TRANS_PROJECTION, 1);
        GrTransPop(GR_TRANS_VIEW, 1);
    }
    // After a draw the lists also hold the map's models. They are emptied before the avatars are
    // collected, or the models would be handed in again on the next frame.
    ArrayTruncate(&g_state.models, 0);
    ArrayTruncate(&g_state.second, 0);
    // A picture of the map alone, to compare the avatars' pictures with: the
    // avatars step and animate as ever, only their models and their shadows
    // are not drawn. A shadow is an overlay the map draws, so leaving the
    // models out is not enough: each character's alpha limit is 0, and a
    // character that does not show casts no shadow.
    if (s.mapOnly) {
        CArray<uint32_t> agents{};
        AvFindAgents(kAgentCharacter, &agents);
        for (uint32_t id : agents)
            AvSetAlphaLimit(id, 0);
        ArrayDestroy(&agents);
    }
    uint32_t first = 0, count = 0;
    AvCollectDrawList(&g_state.models, &first, fraction, &count);
    // Taken before the capture of the map alone empties the list, so the count still tells how
    // many avatar models there were.
    s.avatarModels = count;
    if (s.mapOnly)
        ArrayTruncate(&g_state.models, 0);
    GmViewUpdateCursor(view);
    // This bit lasts until the next render step at most.
    s.flags &= ~kGmViewPostMode2;
}

void GmViewDrawWorld(HFrame view) {
    GmViewState &s = S();
    // A fully open world map covers the view, so the world behind it isn't drawn. The mask is
    // asked as well: a map hidden for another reason covers nothing.
    if ((s.flags & kGmViewWorldMapFull) && GmViewIsChildShown(kGmViewWorldMap))
        return;
    if ((s.flags & kGmViewNoWorld) || !MapIsLoaded() || s.fov == 0.0f)
        return;
    GrTransPush(GR_TRANS_PROJECTION);
    GrTransPush(GR_TRANS_VIEW);
    GmViewApplyProjection(view, s.eye, s.lookAt, s.fov);
    // Copies are kept because the stack tops are popped at the end of the draw; later readers get
    // the matrices the picture was really drawn with.
    s.drawnView = *GrTransGetTop(GR_TRANS_VIEW);
    s.drawnProjection = *GrTransGetTop(GR_TRANS_PROJECTION);
    // The map's models join the avatars' (theirs only where the map shows
    // avatars in its draw, else the map draws alone).
    CArray<void *> list{256};
    CArray<void *> second{16};
    // MapRender works on lists of untyped pointers, so the handles are copied over and, after the
    // call, copied back with what the map added.
    for (HGrModel m : g_state.models)
        ArrayPush(&list, static_cast<void *>(m));
    uint32_t present = 0, color = 0;
    MapRender(&list, &second, 0.0f, &present, &color);
    // The last clear colour stays when the map reports none.
    if (present)
        g_state.clearColor = color;
    ArrayTruncate(&g_state.second, 0);
    ArrayTruncate(&g_state.models, 0);
    for (void *m : list)
        ArrayPush(&g_state.models, static_cast<HGrModel>(m));
    for (void *m : second)
        ArrayPush(&g_state.second, static_cast<HGrModel>(m));
    // Must run before the pops below, while the world's projection and view are still on the
    // stacks.
    PostProcRender(&g_state.models, &g_state.second, 1, &g_state.clearColor);
    GrTransPop(GR_TRANS_PROJECTION, 1);
    GrTransPop(GR_TRANS_VIEW, 1);
    // The world shows: the avatars with it, from the next frame on.
    if (s.hideHeld) {
        s.hideHeld = 0;
        AvHideEnd();
    }
}

// ---------------------------------------------------------------------------
// Arrange, timers, the world map
// ---------------------------------------------------------------------------
void GmViewOnArranged(HFrame view, const FrArrangedMsg &msg) {
    GmViewState &s = S();
    const float width = msg.clientWidth, height = msg.clientHeight;
    // y grows upwards, so this is the summary's top edge. In a client area 768 high it lies at
    // 673, or at 573 while the world is held back; a summary 200 high then starts at 473 or 373.
    float y = height - kSummaryTop;
    if (s.flags & kGmViewNoWorld)
        y -= kSummaryIntroDrop;
    if (const HFrame summary = FrGetChild(view, kGmViewScoreSummary)) {
        FrSize size{};
        // The summary may take up to two fifths of the width; its measured size then decides where
        // it is centred.
        const FrSize available{width * kSummaryWidth, height};
        FrMeasure(&size, summary, &available);
        const FrPoint at{(width - size.w) * 0.5f, y - size.h};
        FrSetRect(summary, &at, &size);
    }
    // Device mode 0 selects the full-screen form, any other mode the windowed one. It is chosen
    // again on each arrange, so a change of mode is picked up with the new size.
    FrSetForm(view, GrDeviceGetMode(nullptr) == 0 ? u"GmView-FullScreen" : u"GmView-Windowed");
    s.screen = FrSize{width, height};
}

void GmViewOnTimer(HFrame view, const FrTimerMsg &msg) {
    if (msg.id == kTimerErrorFade) {
        if (const HFrame popup = FrGetChild(view, kChildErrorPopup))
            FrFadeAlpha(popup, kFadeDestroy, 1.0f, 0.0f, kErrorFade);
    } else if (msg.id == kTimerWorldMap) {
        // Killed on its first run, since the change from fading in to shown happens once per
        // opening.
        FrKillTimer(view, kTimerWorldMap);
        if (const HFrame map = FrGetChild(view, kGmViewWorldMap))
            FrSetUserData(map, kMapShown);
        // Set only now that the fade is over: while the map was still partly transparent the world
        // had to be drawn behind it. Reason 2 is taken back by GmViewHideWorldMap.
        S().flags |= kGmViewWorldMapFull;
        GmViewHideRange(view, 2, 0);
    }
}

// ---------------------------------------------------------------------------
// Child notifications
// ---------------------------------------------------------------------------
void CreateLeaveConfirm(HFrame view) {
    // One confirmation at a time; asking again while it stands changes nothing.
    if (FrGetChild(view, kGmViewLeaveConfirm))
        return;
    const HFrame box = FrCreate(view, kLeaveStyle, kGmViewLeaveConfirm, UiCtlMsgBoxProc, 0, nullptr);
    if (!box)
        return;
    FrSetNonclientText(box, TextEncodeId(kLeaveTitle));
    const char16_t *yes = TextEncodeId(kLeaveYes), *no = TextEncodeId(kLeaveNo);
    FrSendMsg(box, kMsgBoxFirstButton, reinterpret_cast<uintptr_t>(yes), nullptr);
    FrSendMsg(box, kMsgBoxSecondButton, reinterpret_cast<uintptr_t>(no), nullptr);
}

// The player's own party window counts when it exists and no reason hides it; the extra windows
// are counted as they open and close. An own window on screen and two extra ones give 3.
uint32_t PartyWindowsShown(HFrame view) {
    const HFrame party = FrGetChild(view, kGmViewPartyWindow);
    return (party && GmViewIsChildShown(kGmViewPartyWindow) ? 1 : 0) + S().extraParties;
}

void OpenExtraParty(HFrame view, const FrNotifyRecord &record) {
    GmViewState &s = S();
    const FrProc proc = GmViewHook().partyProc;
    if (!proc || !record.data)
        return;
    // No more party windows are opened than there are parties to observe.
    if (PartyWindowsShown(view) >= GmViewHook().observablePartyCount())
        return;
    ++s.extraParties;
    const HFrame party = FrCreate(view, kPartyStyle, kGmViewExtraParty, proc, 0, nullptr);
    if (!party)
        return;
    FrSendMsg(party, kPartyCtlOpen, record.data, nullptr);
    // The notification's data serves twice: it is passed whole to the new window, and its start is
    // read here as the rectangle, relative to the sender, that the window opens beside.
    const auto *rect = reinterpret_cast<const FrRectF *>(record.data);
    FrPoint senderPos{}, unusedOffset{};
    FrSize senderSize{}, parentClient{};
    uint32_t flags = 0;
    FrGetRects(record.sender, &senderPos, &senderSize, &parentClient, &flags);
    (void)unusedOffset;
    const FrSizeInt min = FrGetMinSize(record.sender);
    // The new window takes the sender's minimum size, both as its own lower limit and as its first
    // size.
    FrSetMinSize(party, &min);
    const FrSize size{float(min.w), float(min.h)};
    // Centred on the rectangle: a sender at x 100, a rectangle from 20 to 60 and a width of 50
    // give 100 + 40 - 25 = 115.
    const FrPoint at{senderPos.x + (rect->left + rect->right) * 0.5f - size.w * 0.5f, senderPos.y + rect->top};
    FrSetRect(party, &at, &size);
}

// Two id ranges are handled first: 18 to 74 are the registry's windows, passed on as an index
// counted from kGmWindowFirstId, and 114 to 130 go to the start menu. The switch sees what is
// left.
void GmViewOnChildNotify(HFrame view, const FrNotifyRecord &n) {
    const GmViewHooks &h = GmViewHook();
    if (n.childId >= 18 && n.childId <= 74) {
        GmViewOnWindowNotify(view, n.childId - kGmWindowFirstId, n);
        return;
    }
    if (n.childId >= 114 && n.childId <= 130) {
        h.startMenuNotify(view, &n);
        return;
    }
    switch (n.childId) {
    case kGmViewLeaveConfirm:
        if (n.code == kNotifyConfirm)
            FrPostUi<UI_MSG_TRAVEL_PENDING>();
        break;
    case kGmViewPartyWindow:
    case kGmViewExtraParty:
        // Closing is answered here only for an observer. The own window is hidden for reason 0 and
        // can come back, while an extra window just lowers the count.
        if (n.code == kNotifyClose && Observing()) {
            if (n.childId == kGmViewPartyWindow)
                GmViewSetHidden(view, kGmViewPartyWindow, 0, 0);
            else if (S().extraParties)
                --S().extraParties;
            // With the last party window gone, the preference flag is cleared too. The test has to
            // follow the changes above, as it counts what is left.
            if (!PartyWindowsShown(view))
                PrefSetFlag(36, 0);
        } else if (n.code == kNotifyMore) {
            OpenExtraParty(view, n);
        } else if (n.code == kNotifyOpen) {
            ASSERTMSG(n.childId == kGmViewPartyWindow, "GmView: an extra party window asked to open a mission");
            if (n.childId == kGmViewPartyWindow)
                GmViewShowWindow(view, kWindowSelectMission - kGmWindowFirstId, 1, n.data);
        }
        break;
    case kChildPartyState:
        // The party's launch was refused and the box read: the leader may
        // choose again, and the mission status shows the party once more.
        if (n.code == kNotifyClose && PyCliGetStateBit6()) {
            GmViewShowPartyBattle(view, 1);
            if (const HFrame status = FrGetChild(view, kGmHudMissionStatus))
                FrSendMsg(status, kMissionStatusParty, 1, nullptr);
        }
        break;
    case kGmHudLevelProgress:
        if (n.code == kNotifyClose)
            GmViewShowWindow(view, kWindowDeckBuilder - kGmWindowFirstId, 1, 0);
        break;
    case 96:  // notice texts: confirming one ends the program
        if (n.code == kNotifyConfirm)
            EvtStop();
        break;
    case kGmViewDropConfirm:
        if (n.code == kNotifyConfirm)
            GmViewOnDropConfirmed(n.sender);
        break;
    case kGmViewSalvageConfirm:
    case kGmViewSalvageGoOn:
        // The two dialogs differ in what a confirmation sends, accept or acknowledge; cancelling
        // either one cancels the salvage.
        if (n.code == kNotifyConfirm) {
            if (n.childId == kGmViewSalvageConfirm)
                ItCliSalvageAccept();
            else
                ItCliSalvageAck();
        } else if (n.code == kNotifyCancel) {
            ItCliSalvageCancel();
        }
        break;
    case kGmViewGoldAmount:
        // The amount dialog never offers 0.
        if (n.code == kNotifyClose && n.data)
            ChCliSendCmd53(uint32_t(n.data));
        break;
    case kGmViewItemAmount:
    case kGmViewItemMove:
        if (n.code == kNotifyClose && n.data) {
            const auto *chosen = reinterpret_cast<const uint32_t *>(n.data);  // {item, quantity}
            // The item may have gone while the dialog was open, so it is looked up again before a
            // command names it.
            if (!chosen[0] || !ItCliItemExists(chosen[0]))
                break;
            if (n.childId == kGmViewItemAmount) {
                ChCliSendCmd50(chosen[0], chosen[1]);
                break;
            }
            // The move dialog is asked for its target while it is still there to answer. It writes
            // bag and slot into place, which stays {0, 0} if it writes nothing.
            uint32_t place[2] = {0, 0};  // {bag, slot}
            FrSendMsg(n.sender, kCtlFirst, 0, place);
            GmItemMoveToBag(chosen[0], chosen[1], int32_t(place[0]), place[1]);
        }
        break;
    case kGmViewWorldMap:
        if (n.code == kNotifyClose)
            GmViewHideWorldMap(view);
        break;
    case kGmHudStartMenuBar:
        // Code 10 is a choice from the bar and carries the entry in its data; other codes go the
        // same way as those of the entries themselves.
        if (n.code == 10)
            h.startMenuSelect(view, uint32_t(n.data));
        else
            h.startMenuNotify(view, &n);
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------
// UI messages the view answers itself
// ---------------------------------------------------------------------------
void OnCinematicStart(HFrame view) {
    GmViewState &s = S();
    // The intro's cinematic is what first lets the world be drawn. The layout is renewed because
    // the score summary stands 100 lower while kGmViewNoWorld is set.
    if (s.flags & kGmViewNoWorld) {
        s.flags &= ~kGmViewNoWorld;
        FrInvalidateLayout(view);
    }
    GmViewCamSetRequest(kCamRequestCinematic, 1);
    // No speech bubbles over a cinematic.
    FrUnregisterMsg(view, UI_MSG_AGENT_MESSAGE);
    GmViewHook().walkClearFollow();
    GmViewHideRange(view, 1, 0);
    // A pair of its own with the AvHideEnd in OnCinematicEnd, separate from the one that hideHeld
    // keeps track of.
    AvHideBegin();
    GmLabelClearAll();
}

void OnCinematicEnd(HFrame view) {
    GmViewState &s = S();
    GmViewCamSetRequest(kCamRequestCinematic, 0);
    FrRegisterMsg(view, UI_MSG_AGENT_MESSAGE);
    GmViewShowMatchPanel(view);
    // Takes back reason 1 alone; a child that is also hidden for another reason stays hidden.
    GmViewHideRange(view, 1, 1);
    AvHideEnd();
    // True for the cinematic that ends an intro and not for later ones, as the bit is cleared
    // here. The title that creation held back is shown now, unless the banner is held for the map.
    if (s.flags & kGmViewIntro) {
        s.flags &= ~kGmViewIntro;
        if (!(s.flags & kGmViewBannerHeld))
            GmViewHook().mapTitleShow(view);
    }
}

// words[0] is the preference and words[1] its new value. The filter and camera cases use the value
// from the message, the others read the preference again.
void OnPrefFlag(const uint32_t *words) {
    if (!words)
        return;
    GmViewState &s = S();
    switch (words[0]) {
    case kPrefClickWalk:
    case kPrefNoShow21:
        ApplyPrefFlags();
        break;
    case kPrefFilterA:
    case kPrefFilterB: {
        const uint32_t bit = words[0] == kPrefFilterA ? kGmViewFilterA : kGmViewFilterB;
        s.flags = words[1] ? (s.flags | bit) : (s.flags & ~bit);
        RefreshFilter1();
        break;
    }
    case kPrefFilter2:
        RefreshFilter2();
        break;
    case kPrefInvertY:
        GmViewCamSetInvertY(words[1]);
        break;
    default:
        break;
    }
}

// Returns 0 for every message; answers travel through the structures that the message points to. A
// message without a case of its own is offered to the other view modules in turn.
uintptr_t OnUiMessage(HFrame view, uint32_t id, uintptr_t value, void *out) {
    switch (id) {
    case UI_MSG_CINEMATIC_START:
        OnCinematicStart(view);
        break;
    case UI_MSG_CINEMATIC_END:
        OnCinematicEnd(view);
        break;
    case UI_MSG_PLAYER_DIED:
        // The world darkens while the own character lies dead.
        GmViewCamSetRequest(kCamRequestDead, 1);
        // An observer gets the camera request but neither the darkening nor the sound.
        if (!Observing()) {
            PostProcFadeIn(kDeathFadeIn);
            PostProcSetTint(kDeathTint, kDeathTintAmount, 1.0f);
            SndPlay(kSoundDeath, kSoundFlags);
        }
        break;
    case UI_MSG_PLAYER_RESURRECTED:
        GmViewCamSetRequest(kCamRequestDead, 0);
        GmViewHook().walkClearFollow();
        // The counterpart of the death case: the same test, so the fade out runs for those who had
        // the fade in.
        if (!Observing()) {
            PostProcFadeOut(kDeathFadeOut);
            SndPlay(kSoundLeave, kSoundFlags);
        }
        break;
    case UI_MSG_PREF_FLAG:
        OnPrefFlag(UiArg<UI_MSG_PREF_FLAG>(value));
        break;
    case UI_MSG_PREF_WINDOW:
        if (const PrefWindowMsg *m = UiArg<UI_MSG_PREF_WINDOW>(value))
            GmViewOnHudSlotChanged(view, m->window);
        break;
    case UI_MSG_AGENT_SELECT:
        GmViewOnSelectMsg(id, UiArg<UI_MSG_AGENT_SELECT>(value));
        break;
    case UI_MSG_PLAYER_SELECT:
        GmViewOnSelectMsg(id, UiArg<UI_MSG_PLAYER_SELECT>(value));
        break;
    case UI_MSG_DIALOG_PLACED:
        if (const uint32_t *moved = UiArg<UI_MSG_DIALOG_PLACED>(value))
            GmViewSaveWindowPlacement(view, *moved);
        break;
    case UI_MSG_INSTANCE_FLAGS_CHANGED:
        // The keys the player has depend on the instance's flags.
        FrRemoveAllHotkeys(view);
        GmViewRegisterKeys(view);
        GmViewPlaceStartShortcuts(view);
        // Examine mode depends on this instance flag and ends as soon as the flag is gone.
        if (!MsCliGetInstanceFlagC())
            S().flags &= ~uint32_t(kGmViewExamine);
        break;
    case UI_MSG_NPC_DIALOG:
        GmViewOnNpcDialog(view, UiArg<UI_MSG_NPC_DIALOG>(value));
        break;
    // The player's gold and carried items, as state lines for whoever
    // follows the game from its log.
    case UI_MSG_ITEM_GOLD_CHARACTER:
        // Messages about other inventories arrive here as well; the first word names the
        // inventory, and only the player's own is noted.
        if (const uint32_t *w = UiArg<UI_MSG_ITEM_GOLD_CHARACTER>(value); w && w[0] == ItCliGetPlayerInventory())
            GvNoteGold(w[1]);
        break;
    case UI_MSG_ITEM_PLACED:
        // The third word is the bag. Items placed outside the carried bags, such as storage, leave
        // no note.
        if (const uint32_t *w = UiArg<UI_MSG_ITEM_PLACED>(value);
            w && w[0] == ItCliGetPlayerInventory() && w[2] < kGvCarriedBags)
            GvNoteItemPlaced(w[1], w[2]);
        break;
    case UI_MSG_ITEM_REMOVED:
        if (const uint32_t *w = UiArg<UI_MSG_ITEM_REMOVED>(value);
            w && w[0] == ItCliGetPlayerInventory() && w[2] < kGvCarriedBags)
            GvNoteItemRemoved(w[1], w[2]);
        break;
    case UI_MSG_SELECTION_CHANGED:
        GmViewOnSelectionChanged(view, UiArg<UI_MSG_SELECTION_CHANGED>(value));
        // {.., target, target changed}: a new target in examine mode.
        if (const uint32_t *w = UiArg<UI_MSG_SELECTION_CHANGED>(value);
            w && w[5] && w[4] && (S().flags & kGmViewExamine))
            GmViewExamineSelected(view);
        break;
    case UI_MSG_CHAT_EXAMINE_TARGET:
        GmViewExamineSelected(view);
        break;
    case UI_MSG_CHAT_TOGGLE_EXAMINE:
        GmViewToggleExamine(view);
        break;
    case UI_MSG_AGENT_ANIMATION:
        GmViewShowAnimMonitor(view, value);
        break;
    case UI_MSG_SKILL_ACTIVATION_CANCEL:
    case UI_MSG_SKILL_ACTIVATION_STOP:
    case UI_MSG_AGENT_STAT_48:
    case UI_MSG_SKILL_ACTIVATION_END:
    case UI_MSG_SKILL_ACTIVATION_BEGIN:
        if (S().flags & kGmViewSkillMonitor)
            GmViewPostSkillEvent(id, value);
        break;
    case UI_MSG_AGENT_EVENT_5:
        // The account's prompt: the root screen asks with its confirmation.
        FrPostUi<UI_MSG_RETURN_PROMPT>(1);
        break;
    case UI_MSG_CONTROLLED_LOOK:
        // An agent appeared: a player's gets its party label.
        if (const uint32_t agent = UiArg<UI_MSG_CONTROLLED_LOOK>(value); agent && AvIsAgentValid(agent)) {
            // Agents that are not players have the number 0 and get no label.
            if (const uint32_t player = AvGetPlayerNumber(agent))
                GmViewCreateTeamMarker(view, player);
        }
        break;
    case UI_MSG_PLAYER_LINK_CHANGED:
        GmViewCreateTeamMarker(view, UiArg<UI_MSG_PLAYER_LINK_CHANGED>(value));
        break;
    case UI_MSG_TRADE_STARTED:
        GmViewOnTradeStarted(view, UiArg<UI_MSG_TRADE_STARTED>(value));
        break;
    case UI_MSG_SERVER_SCALED:
        GmViewOnScreenEffect(UiArg<UI_MSG_SERVER_SCALED>(value));
        break;
    case UI_MSG_HUD_LAYOUT_QUERY:
        // Writes the table into the asker's own structure; a null value is left unanswered.
        if (GmHudTableDesc *out = UiArg<UI_MSG_HUD_LAYOUT_QUERY>(value))
            *out = GmViewHudTable(view);
        break;
    default:
        // The first module that takes the message ends the chain, so its order is a priority:
        // party, texts, responses, and last the camera, which gets what none of the others wanted.
        if (!GmViewPartyOnUiMessage(view, id, value) && !GmViewTextsOnUiMessage(view, id, value) &&
            !GmViewRespondOnUiMessage(view, id, value, out))
            GmViewCamOnUiMessage(id, value);
        break;
    }
    return 0;
}

// With eye and target in one point there is no direction to look in, so no view matrix can be
// built from them.
bool SnapshotDiffers() {
    const GmViewState &s = S();
    return s.eye.x != s.lookAt.x || s.eye.y != s.lookAt.y || s.eye.z != s.lookAt.z;
}

}  // namespace gm_view

void GmViewRefreshFilter1() {
    gm_view::RefreshFilter1();
}

GmViewState &GmViewS() {
    using namespace gm_view;
    return g_state;
}

uint32_t GmViewClearColor() {
    using namespace gm_view;
    return g_state.clearColor;
}

uint32_t GmViewGetFlags() {
    using namespace gm_view;
    return g_state.flags;
}

// ---------------------------------------------------------------------------
// The hide mask
// ---------------------------------------------------------------------------
uint32_t GmViewIsChildShown(uint32_t childId) {
    using namespace gm_view;
    Assert(childId < kGmViewMaskIds, "GmView: child id past the hide mask");
    // An id past the mask answers 0, the same as a hidden child.
    return childId < kGmViewMaskIds && g_state.hide[childId] == 0 ? 1 : 0;
}

// Looks at a single reason: with a mask of 0x6 it answers 0 for reasons 1 and 2 and 1 for reasons
// 0 and 3, though the child as a whole is hidden.
uint32_t GmViewIsShownFor(uint32_t childId, uint32_t reason) {
    using namespace gm_view;
    Assert(childId < kGmViewMaskIds && reason <= 3, "GmView: child id or hide reason out of range");
    if (childId >= kGmViewMaskIds || reason > 3)
        return 0;
    return (g_state.hide[childId] >> reason) & 1 ? 0 : 1;
}

// Mind the sense of shown: 0 sets the reason's bit and hides, anything else clears it. A child
// hidden for reasons 1 and 2 has 0x6; clearing reason 1 leaves 0x4 and it stays hidden, and
// clearing reason 2 gives 0 and shows it.
void GmViewSetHidden(HFrame view, uint32_t childId, uint32_t shown, uint32_t reason) {
    using namespace gm_view;
    Assert(childId < kGmViewMaskIds && reason <= 3, "GmView: child id or hide reason out of range");
    if (childId >= kGmViewMaskIds || reason > 3)
        return;
    uint8_t &byte = g_state.hide[childId];
    byte = shown ? uint8_t(byte & ~(1u << reason)) : uint8_t(byte | (1u << reason));
    // The mask is updated even without a view or a child, so the reason is on record for a child
    // that is created later.
    if (const HFrame child = view ? FrGetChild(view, int32_t(childId)) : 0)
        FrShow(child, byte == 0);
}

// Kind 1 covers children 10 to 133 for cinematics, kind 2 covers 11 to 131 for the world map, so
// 10, 132 and 133 are not touched by the map. Each kind has its own reason, which lets the two
// overlap and end in any order.
void GmViewHideRange(HFrame view, uint32_t kind, uint32_t shown) {
    using namespace gm_view;
    Assert(kind == 1 || kind == 2, "GmView: hide range of an unknown kind");
    uint32_t first = 0, last = 0, reason = 0;
    if (kind == 1)
        first = 10, last = 133, reason = 1;
    else if (kind == 2)
        first = 11, last = 131, reason = 2;
    else
        return;
    for (uint32_t id = first; id <= last; ++id)
        GmViewSetHidden(view, id, shown, reason);
    if (!Observing() || !view)
        return;
    const uint32_t like = GmViewIsChildShown(kGmViewPartyWindow);
    // The extra party windows all carry the same child id, so a lookup by id can't reach every one
    // of them. The siblings are walked instead, and each extra window follows the state of the
    // player's own party window.
    for (HFrame c = FrGetRelative(view, kFrRelSiblingFirst, 0); c; c = FrGetRelative(view, kFrRelSiblingNext, c)) {
        if (FrGetChildId(c) == int32_t(kGmViewExtraParty))
            FrShow(c, like);
    }
}

FrSize GmViewGetScreenSize() {
    using namespace gm_view;
    return g_state.screen;
}

uint32_t GmViewChildIdAdd(uint32_t base, uint32_t offset) {
    using namespace gm_view;
    // The offsets are agent ids the server chose; one that reaches the next
    // family's ids gets no child.
    constexpr uint32_t kSpan = 0x1000000;
    // An offset of 0x1000000 or more would land in the next family, and the second test catches a
    // sum that wraps past 32 bits. Base 0x2000000 with offset 0x15 gives 0x2000015; a refused
    // offset gives 0, which callers must take as no child.
    if (offset >= kSpan || base + offset < base) {
        LogRateLimited(2, __FILE__, __LINE__, "GmView: agent %u has no child id under 0x%x", offset, base);
        return 0;
    }
    return base + offset;
}

// With both filter flags, instance type 1 and a player who isn't observing, the parts 0x2008,
// 0x8000693 and 0x2000000 join to 0xA00269B; narrow then takes off 0x600 and leaves 0xA00209B.
uint32_t GmViewAvatarFilter1(uint32_t flags, uint32_t instanceType, uint32_t observing, uint32_t narrow) {
    using namespace gm_view;
    uint32_t f = 0;
    if (flags & kGmViewFilterB)
        f |= instanceType == 1 ? 0x2008u : 0x2000001u;
    if (flags & kGmViewFilterA) {
        if (instanceType != 1) {
            f |= 0x6A0u;
        } else {
            f |= 0x8000693u;
            if (!observing)
                f |= 0x2000000u;
        }
    }
    if (narrow)
        f &= ~0x600u;
    // Comes after the narrowing on purpose of the result: the 0x600 bits it adds stay in even when
    // narrow has just removed them.
    if (flags & 0x2000)
        f |= 0x1000600u;
    return f;
}

// The wide filter needs all three: the preference, instance type 1 and the map's flag. Otherwise
// the result is 0x404, whether observing or not.
uint32_t GmViewAvatarFilter2(uint32_t pref59, uint32_t instanceType, uint32_t mapFlags, uint32_t observing) {
    using namespace gm_view;
    if (pref59 && instanceType == 1 && (mapFlags & kMapFlagFilter2))
        return observing ? 0x800249Fu : 0xA00249Fu;
    return 0x404u;
}

// ---------------------------------------------------------------------------
// The projection
// ---------------------------------------------------------------------------
void GmViewApplyProjection(HFrame view, const Vec3 &eye, const Vec3 &lookAt, float fov) {
    using namespace gm_view;
    // The look-at is applied on top of the identity, so nothing remains of the view that was on
    // the stack's top.
    GrTransLoadIdentity(GR_TRANS_VIEW);
    GrTransLookAt(GR_TRANS_VIEW, eye, lookAt, kUp);
    Assert(fov != 0.0f, "GmView: a field of view of 0");
    if (fov == 0.0f)
        return;
    // A cinematic, or the parameter for the old field of view, uses the field of view as given;
    // normal play uses the adapted kind.
    const uint32_t kind = CiCliIsCinematicActive() || ParamGetFlag(kParamOldFov) ? kFovPlain : kFovAdapted;
    FrSetProjection(view, kind, fov, kFarDistance);
    // The frustum's eight corners: the first column is passed on as a whole number, 0 or 1, and
    // the other two run from -1 to 1 across the picture.
    static constexpr float kCorners[8][3] = {{0, -1, -1}, {0, -1, 1}, {0, 1, -1}, {0, 1, 1},
                                             {1, -1, -1}, {1, -1, 1}, {1, 1, -1}, {1, 1, 1}};
    Vec3 points[8];
    bool inside = true;
    for (uint32_t i = 0; i < 8; ++i) {
        points[i] = GrTransMapPoint(uint32_t(kCorners[i][0]), kCorners[i][1], kCorners[i][2]);
        for (float c : {points[i].x, points[i].y, points[i].z}) {
            // Written as the negation of being inside, so that a coordinate that is not a number
            // fails too; every comparison with one is false.
            if (!(c >= -kFrustumLimit && c <= kFrustumLimit))
                inside = false;
        }
    }
    if (inside)
        return;
    LogPrintf(2, "Invalid frustum:");
    LogPrintf(2, "Fov = %f", double(fov));
    LogPrintf(2, "Position = %f, %f, %f", double(eye.x), double(eye.y), double(eye.z));
    LogPrintf(2, "Target = %f, %f, %f", double(lookAt.x), double(lookAt.y), double(lookAt.z));
    LogPrintf(2, "Fov = %f", double(fov));
    for (uint32_t i = 0; i < 8; ++i)
        LogPrintf(2, "Point %u: %f, %f, %f", i, double(points[i].x), double(points[i].y), double(points[i].z));
    // A broken view is replaced by the identity, so the bad matrix isn't used for drawing. The
    // projection set above stays.
    GrTransLoadIdentity(GR_TRANS_VIEW);
}

// ---------------------------------------------------------------------------
// The world map and the match panel
// ---------------------------------------------------------------------------
void GmViewShowWorldMap(HFrame view) {
    using namespace gm_view;
    HFrame map = FrGetChild(view, kGmViewWorldMap);
    // A map that is opening or open is left alone. One that is fading out is taken over and faded
    // in again instead of being created anew.
    if (map && (FrGetUserData(map) == kMapFadingIn || FrGetUserData(map) == kMapShown))
        return;
    if (!map) {
        const FrProc proc = GmViewHook().worldMapProc ? GmViewHook().worldMapProc : GmHudPlainProc;
        const MissionDef *def = MapDef(MsCliGetBaseMapId());
        map = FrCreate(view, kWorldMapStyle, kGmViewWorldMap, proc, def ? def->world : 0, nullptr);
        if (!map)
            return;
        // Starts invisible, so that it can't flash at full strength before the fade begins.
        FrSetAlpha(map, 0.0f);
    }
    FrSetUserData(map, kMapFadingIn);
    FrFadeAlpha(map, 0, 0.0f, 1.0f, kWorldMapFade);
    // The timer runs as long as the fade. When it fires, GmViewOnTimer marks the map as shown and
    // hides what lies beneath.
    FrSetTimer(view, kTimerWorldMap, kWorldMapFade);
    FrSendMsg(map, kCtlMsgFirst, 1, nullptr);
}

void GmViewHideWorldMap(HFrame view) {
    using namespace gm_view;
    const HFrame map = FrGetChild(view, kGmViewWorldMap);
    if (!map)
        return;
    const uint32_t state = FrGetUserData(map);
    // While fading in, neither the full-map flag nor hide reason 2 has been set, so there is just
    // the timer to stop. If it ran on, it would mark a closing map as shown and hide the HUD.
    if (state == kMapFadingIn) {
        FrKillTimer(view, kTimerWorldMap);
    } else if (state == kMapShown) {
        S().flags &= ~kGmViewWorldMapFull;
        GmViewHideRange(view, 2, 1);
    }
    FrSendMsg(map, kCtlMsgFirst, 0, nullptr);
    FrSetUserData(map, kMapFadingOut);
    // The frame destroys itself at the end of the fade; until then its state tells a new opening
    // that it can be reused.
    FrFadeAlpha(map, kFadeDestroy, 1.0f, 0.0f, kWorldMapFade);
}

void GmViewToggleWorldMap(HFrame view) {
    using namespace gm_view;
    const HFrame map = FrGetChild(view, kGmViewWorldMap);
    // No map at all is treated like one on its way out, so both lead to opening it.
    const uint32_t state = map ? FrGetUserData(map) : kMapFadingOut;
    Assert(state <= kMapShown, "GmView: the world map in an unknown state");
    if (state == kMapFadingOut)
        GmViewShowWorldMap(view);
    else if (state == kMapFadingIn || state == kMapShown)
        GmViewHideWorldMap(view);
}

uint32_t GmViewWorldMapBlocks(HFrame view) {
    using namespace gm_view;
    const HFrame map = FrGetChild(view, kGmViewWorldMap);
    // A map that is still fading, in or out, does not block.
    return map && FrGetUserData(map) == kMapShown ? 1 : 0;
}

// Opens the panel once per view, however often it is called; the flag is zeroed with the others
// when the next view is created.
void GmViewShowMatchPanel(HFrame view) {
    using namespace gm_view;
    if (S().flags & kGmViewMatchRequested)
        return;
    GmViewHook().matchPanelOpen(view);
    S().flags |= kGmViewMatchRequested;
}

// ---------------------------------------------------------------------------
// The procedure
// ---------------------------------------------------------------------------
uintptr_t GmViewFrameProc(const FrameMsg *msg, uintptr_t value, void *out) {
    using namespace gm_view;
    // The frame tree (the road's captures and input) names the frame.
    static const bool named = (FrNameProc(GmViewFrameProc, "GmView"), true);
    (void)named;
    const HFrame view = msg->frame;
    GmViewState &s = S();
    // Every handler sees the current projection (none before the camera
    // has given a view).
    if (view && s.view == view && s.fov != 0.0f && SnapshotDiffers())
        GmViewApplyProjection(view, s.eye, s.lookAt, s.fov);
    // The drawing messages build on each other: the update stores the camera's snapshot, the
    // render step moves the map and collects the avatars' models, and the cached draw uses both.
    switch (msg->id) {
    case kFrMsgQueryBase:
        *UiArg<kFrMsgQueryBase>(value)->style |= kFrStyleClipClient;
        return 0;
    case kFrMsgAttached:
        GmViewOnCreate(view, *UiArg<kFrMsgAttached>(value));
        return 0;
    case kFrMsgDetached:
        GmViewOnDestroy(view);
        // The default handling still runs after the view's own teardown, unlike for the messages
        // that return 0.
        return FrDefProc(msg, value, out);
    case kFrMsgNotifyChild:
        GmViewOnChildNotify(view, *UiArg<kFrMsgNotifyChild>(value));
        return 0;
    case kFrMsgCachedDraw:
        GmViewDrawWorld(view);
        return 0;
    case kFrMsgArranged:
        GmViewOnArranged(view, *UiArg<kFrMsgArranged>(value));
        return 0;
    case kFrMsgTimer:
        GmViewOnTimer(view, *UiArg<kFrMsgTimer>(value));
        return 0;
    case kFrMsgUpdate:
        GmViewOnUpdate(view, *UiArg<kFrMsgUpdate>(value));
        return 0;
    case kFrMsgTick:
        GmViewOnTick(*UiArg<kFrMsgTick>(value));
        return 0;
    case kFrMsgKeyMapChanged:
        GmViewRefreshWindowTexts(view);
        return 0;
    case kFrMsgRender:
        GmViewOnRender(view, *UiArg<kFrMsgRender>(value));
        return 0;
    case kFrMsgKeyDown:
        GmViewOnKeyDown(view, *UiArg<kFrMsgKeyDown>(value));
        return 0;
    case kFrMsgKeyUp:
        GmViewOnKeyUp(view, *UiArg<kFrMsgKeyUp>(value));
        return 0;
    case kFrMsgMouseDown:
        GmViewOnMouseDown(view, *UiArg<kFrMsgMouseDown>(value));
        return 0;
    case kFrMsgMouseMove:
        GmViewOnMouseMove(view, *UiArg<kFrMsgMouseMove>(value));
        return 0;
    case kFrMsgMouseLook:
        GmViewOnMouseDrag(view, *UiArg<kFrMsgMouseLook>(value));
        return 0;
    case kFrMsgMouseUp:
        GmViewOnMouseUp(view, *UiArg<kFrMsgMouseUp>(value));
        return 0;
    case kFrMsgWheel:
        GmViewOnWheel(view, *UiArg<kFrMsgWheel>(value));
        return 0;
    case kFrMsgDragOver:
        GmViewOnDragOver(view, *UiArg<kFrMsgDragOver>(value));
        return 0;
    case kFrMsgDrop:
        GmViewOnDrop(view, *UiArg<kFrMsgDrop>(value));
        return 0;
    default:
        break;
    }
    // Messages from kFrUiMsgBase upwards are the UI's own and end in OnUiMessage; what is left
    // below it gets the default handling.
    if (msg->id >= kFrUiMsgBase)
        return OnUiMessage(view, msg->id, value, out);
    return FrDefProc(msg, value, out);
}

void GmViewOpenLeaveConfirm(HFrame view) {
    using namespace gm_view;
    CreateLeaveConfirm(view);
}

// The two inputs part ways here: rotation sets the rate at which the camera turns, movement goes
// to the walk hook, and the next update and tick apply them.
void GmViewOnMoveInput(const float move[2], const float rotate[2]) {
    using namespace gm_view;
    GmViewCamSetRotateRate(rotate[0], rotate[1]);
    GmViewHook().walkSetMoveInput(move[0], move[1]);
}
