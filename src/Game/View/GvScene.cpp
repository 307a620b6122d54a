// The game scene: with the options "email", "password" and "character" the
// program logs in, plays the character, enters the game the auth server
// gives it and shows its map with the avatars of the agents the game server
// spawns, the camera 600 units behind and 250 above the controlled
// character. It stands in for the front end's automatic log-in and the game
// screen until they exist; the map view runs it as the registered scene
// (GvSetGameScene), so the view's tests can run a recorded one instead.
//
// With VD_CAPTURE set, the captured frame also logs the mission state (with
// the longest step since the avatars came) and one line an avatar ("Game: state ..." and "Game: avatar ..."); with
// VD_CAPTURE_MAP_ONLY set as well the avatars' models stay out of the
// picture, for one of the map alone to compare with.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "App/EvtApi.h"
#include "App/PrefApi.h"
#include "App/MainBlock.h"
#include "Avatar/AvatarApi.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Client/Char/ChCliApi.h"
#include "Client/Cinematic/CiCliApi.h"
#include "Client/Mission/MsnApi.h"
#include "Const/ConstApi.h"
#include "Dlg/DlgApi.h"
#include "Engine/Agent/AgApi.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Map/MapApi.h"
#include "Game/Chat/ChatWndApi.h"
#include "Game/View/GvApi.h"
#include "Net/gc/GcApi.h"
#include "Platform/PlatApi.h"

namespace {

constexpr float kCameraBehind = 600.0f;
constexpr float kCameraAbove = 250.0f;
// The map view's vertical field of view, told to a cinematic that asks.
constexpr float kGameFieldOfView = kGvMapFieldOfView;
// The avatars' filter of characters.
constexpr uint32_t kGameCharacterFilter = 219;
// The game connection's status when the client itself left the game.
constexpr uint32_t kGameLeaveAsked = 1;
// The built-in "unable to connect" message: the game's own texts may not
// be at hand when its connection is gone.
constexpr uint32_t kGameLostText = 8;

struct Game {
    bool begun = false;
    bool mapOpen = false;
    HFrame frame = 0;
    HFrame chat = 0;  // the chat stand-in's frame
    char16_t character[kGcNameChars] = {};
    Vec2 start{};
    float heading = 0.0f;
    uint32_t models = 0;  // the avatars' models of the last frame
    uint32_t lastTick = 0;  // PlatTickMs at the last avatar step; 0 before the first
    bool mapOnly = false;   // VD_CAPTURE_MAP_ONLY: the avatars' models stay out of the draw list
    // The longest step since character avatars were there: a display copy
    // starts a move at the first step after its order arrives, so it may
    // trail the server's plan by up to this long.
    uint32_t longestStepMs = 0;
    // The game camera of the last frame, which a cinematic starts from.
    Vec3 eye{};
    Vec3 target{};
};
Game g_game;
CArray<HGrModel> g_avatarModels{64};

void GameQuit(const char *why) {
    LogPrintf(2, "Game: %s; the game scene ends", why);
    EvtQuit();
}

// The map of the entry opens; the avatars' module enters it.
void OnMapLoad(const MsCliMapLoadMsg &msg) {
    if (g_game.mapOpen) {
        AvMapLeave();
        MapUnload();
        g_game.mapOpen = false;
    }
    if (!MapOpen(msg.fileName, 0, nullptr, 0)) {
        GameQuit("the entry's map does not open");
        return;
    }
    MapRect rect{};
    MapGetRect(&rect);
    const float bounds[4] = {rect.minX, rect.minY, rect.maxX, rect.maxY};
    AgSetWorldRect(bounds);
    g_game.start = Vec2{msg.x, msg.y};
    g_game.heading = msg.heading;
    g_game.mapOpen = true;
    AvMapEnter();
    // Play has begun: whispers that waited are shown.
    ChatWndPlayBegun();
    // A picture of the map alone, to compare the avatars' pictures with: the
    // avatars step and animate as ever, only their models and their shadows
    // are not drawn (hiding the avatars hides their name plates and
    // markers, not models). A shadow is an overlay the map draws, so leaving
    // the models out of the list is not enough: each character's alpha limit
    // is 0, and a character that does not show casts no shadow.
    const char *mapOnly = PlatGetEnv("VD_CAPTURE_MAP_ONLY");
    g_game.mapOnly = mapOnly && *mapOnly;
    LogPrintf(1, "Game: map %u open at (%g, %g) heading %g", msg.mapId, double(msg.x), double(msg.y),
              double(msg.heading));
}

// The game connection ended (the game flow tells the screens before it
// empties the client state): the avatars leave with the map while the state
// they show still stands, then the game scene ends. A leave the client asked
// for itself (status 1) is the start of a travel, whose map load follows.
void OnGameLeave(uint32_t reason) {
    if (g_game.mapOpen) {
        AvMapLeave();
        MapUnload();
        g_game.mapOpen = false;
    }
    if (reason == kGameLeaveAsked)
        return;
    LogPrintf(2, "Game: the game server's connection ended (status %u)", reason);
    // The failure screen until the player closes it (headless: at once).
    DnShowError(ConstTxtEmbGet(kGameLostText));
    GameQuit("the game is over");
}

uintptr_t GameFrameProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == UI_MSG_MAP_LOAD_BEGIN)
        OnMapLoad(*UiArg<UI_MSG_MAP_LOAD_BEGIN>(value));
    if (msg->id == UI_MSG_GAME_LEAVE && value)
        OnGameLeave(*UiArg<UI_MSG_GAME_LEAVE>(value));
    // A cinematic starts from the game camera.
    if (msg->id == UI_MSG_CINEMATIC_CAMERA_QUERY && value) {
        const auto *query = UiArg<UI_MSG_CINEMATIC_CAMERA_QUERY>(value);
        const Vec3 &eye = g_game.eye, &target = g_game.target;
        query->position[0] = eye.x, query->position[1] = eye.y, query->position[2] = eye.z;
        query->lookAt[0] = target.x, query->lookAt[1] = target.y, query->lookAt[2] = target.z;
        *query->fov = kGameFieldOfView;
    }
    return FrDefProc(msg, value, out);
}

// The session's answers: the login, then the play; a failure ends the run.
void OnNotify(EvtInfo *, const void *payload) {
    EvtNotifyHead head;
    memcpy(&head, payload, sizeof head);
    const auto *data = static_cast<const uint8_t *>(payload) + sizeof head;
    if (head.code == kGcNotifyLogin) {
        GcLoginRecord login{};
        memcpy(&login, data, std::min<size_t>(head.size, sizeof login));
        if (login.result != 0)
            return GameQuit("the login failed");
        LogPrintf(1, "Game: logged in; playing the character");
        GcCharacterPlay(g_game.character);
    } else if (head.code == kGcNotifyCharacterPlay) {
        GcCharacterPlayRecord play{};
        memcpy(&play, data, std::min<size_t>(head.size, sizeof play));
        if (play.result != 0)
            return GameQuit("the character cannot play");
        LogPrintf(1, "Game: the character plays; entering the game");
        MsCliRequestEnter(0);
    }
}

// The log-in's names and password come from the front end's start block,
// their only holder.
uint32_t GameBegin(const MainStartBlock *block) {
    if (!block || !block->email[0] || !block->password[0] || StrLenW(block->character) >= kGcNameChars)
        return 0;
    StrCopyW(g_game.character, block->character, kGcNameChars);
    g_game.frame = FrCreate(0, 0, 0, GameFrameProc, 0, nullptr);
    FrRegisterMsg(g_game.frame, UI_MSG_MAP_LOAD_BEGIN);
    FrRegisterMsg(g_game.frame, UI_MSG_CINEMATIC_CAMERA_QUERY);
    FrRegisterMsg(g_game.frame, UI_MSG_GAME_LEAVE);
    EvtRegister(kEvtNotify, OnNotify, 0);
    // The friend table and the chat live for the game screens.
    g_game.chat = ChatWndBegin();
    MsCliGameAttach();
    GcPortalLogin(block->email, block->password, nullptr, u"");
    g_game.begun = true;
    LogPrintf(1, "Game: logging in");
    return 1;
}

// The controlled character's place and facing; the entry's start point
// until its agent is there.
void ControlledPlace(Vec3 *at, Vec2 *facing) {
    const uint32_t id = ChCliPlayerGetAgentId(MsCliGetOwnPlayerNumber());
    Vec2 p = g_game.start;
    *facing = Vec2{std::cos(g_game.heading), std::sin(g_game.heading)};
    if (id && AgAgentTestFlag(id)) {
        float xy[2], dir[2];
        AgGetAgentPoint(xy, id);
        AgGetAgentDirection(dir, id);
        p = Vec2{xy[0], xy[1]};
        *facing = Vec2{dir[0], dir[1]};
    }
    *at = Vec3{p.x, p.y, MapGetAltitude(MapPoint{p.x, p.y, 0}, 0.0f)};
}

// The avatars and their agents step by the real time since the last step,
// not by the frame's smoothed and capped time: the display clock must keep
// pace with the server's, which runs in real time, or the display copies
// start their moves late or early by what the smoothing held back.
float AgentStep(float seconds) {
    const uint32_t now = PlatTickMs();
    const uint32_t last = g_game.lastTick;
    g_game.lastTick = now ? now : 1;
    if (!last)
        return seconds;
    CArray<uint32_t> agents{};
    AvFindAgents(kGameCharacterFilter, &agents);
    if (agents.count)
        g_game.longestStepMs = std::max(g_game.longestStepMs, now - last);
    ArrayDestroy(&agents);
    return float(now - last) * 0.001f;
}

uint32_t GameUpdate(float seconds, Vec3 *eye, Vec3 *target) {
    if (!g_game.mapOpen)
        return 0;
    AvTick(AgentStep(seconds));
    Vec3 at{};
    Vec2 facing{};
    ControlledPlace(&at, &facing);
    // Altitude grows towards -z.
    *eye = Vec3{at.x - facing.x * kCameraBehind, at.y - facing.y * kCameraBehind, at.z - kCameraAbove};
    *target = at;
    g_game.eye = *eye;
    g_game.target = *target;
    // While a cinematic runs the camera is its script's.
    if (CiCliIsCinematicActive()) {
        float position[3] = {eye->x, eye->y, eye->z}, lookAt[3] = {at.x, at.y, at.z};
        float fov = kGameFieldOfView;
        uint32_t flags = 0;
        CiCliUpdateCamera(position, lookAt, seconds, &fov, &flags);
        *eye = Vec3{position[0], position[1], position[2]};
        *target = Vec3{lookAt[0], lookAt[1], lookAt[2]};
    }
    // The avatars measure their distances (fades, shadow strengths) from
    // the camera; the frame's draw that follows takes this place.
    AvSetCameraPosition(*eye, *target);
    return 1;
}

void GameDraw(CArray<void *> *list, float seconds) {
    ArrayTruncate(&g_avatarModels, 0);
    if (g_game.mapOnly) {
        CArray<uint32_t> agents{};
        AvFindAgents(kGameCharacterFilter, &agents);
        for (uint32_t id : agents)
            AvSetAlphaLimit(id, 0);
        ArrayDestroy(&agents);
    }
    uint32_t first = 0, count = 0;
    AvCollectDrawList(&g_avatarModels, &first, seconds, &count);
    g_game.models = count;
    if (g_game.mapOnly)
        return;
    for (uint32_t i = 0; i < g_avatarModels.count; ++i)
        ArrayPush(list, static_cast<void *>(g_avatarModels.data[i]));
}

// The state lines of a captured frame: the mission, then each character
// avatar (its place and facing as the avatar shows them, its model's
// bounding radius and height as drawn, and its current action; its shown
// health, death and status bar colour; the main-hand item's link place).
void GameNote(uint32_t frame) {
    LogPrintf(1, "Game: state frame %u map %u instance %u district %d own %u agent time %u display time %u models %u "
              "longest step %u ms",
              frame, MsCliGetMapId(), MsCliGetInstanceType(), MsCliGetDistrictNumber(), MsCliGetOwnPlayerNumber(),
              AgGetTime(), AgGetDisplayTime(), g_game.models, g_game.longestStepMs);
    LogPrintf(1, "Game: shadows level %u quality %u", AvGetShadowLevel(nullptr),
              PrefGetValue(kPrefValueShadowQuality));
    CArray<uint32_t> agents{};
    AvFindAgents(kGameCharacterFilter, &agents);
    for (uint32_t id : agents) {
        float at[3], facing[2];
        AvGetPosition(at, id);
        AvGetFacing(facing, id);
        LogPrintf(1, "Game: avatar %u at %.9g %.9g %.9g facing %.9g %.9g radius %.9g height %.9g action %d", id,
                  double(at[0]), double(at[1]), double(at[2]), double(facing[0]), double(facing[1]),
                  double(AvGetRadius(id)), double(AvGetHeight(id)), AvCharGetCurrentAction(id));
        float health = 0.0f;
        uint32_t dead = 0, barColor = 0, item = 0;
        if (AvCharGetVitals(id, &health, &dead, &barColor))
            LogPrintf(1, "Game: vitals %u health %.9g dead %u bar colour %08x", id, double(health), dead, barColor);
        if (AvCharGetMainHand(id, &item, at))
            LogPrintf(1, "Game: main hand %u item %u link %.9g %.9g %.9g", id, item, double(at[0]), double(at[1]),
                      double(at[2]));
    }
    ArrayDestroy(&agents);
}

void GameEnd() {
    if (g_game.mapOpen)
        AvMapLeave();
    if (g_game.begun) {
        EvtUnregister(kEvtNotify, OnNotify);
        MsCliGameDetach();
        ChatWndEnd(g_game.chat);
    }
    if (g_game.frame)
        FrDestroy(g_game.frame);
    ArrayTruncate(&g_avatarModels, 0);
    g_game = Game{};
}

const GvGameScene kGameScene = {GameBegin, GameUpdate, GameDraw, GameNote, GameEnd};

}  // namespace

void GvGameRegister() {
    // The character client reaches the avatars through their interface from
    // its first message on (player records come before the map).
    AvInterfaceInit();
    GvSetGameScene(&kGameScene);
}

uint32_t GvGameRunning() {
    return g_game.begun ? 1 : 0;
}
