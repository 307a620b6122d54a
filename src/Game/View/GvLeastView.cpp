// The game view's least form: the screen state machine's child 6 while the
// game view frame is not built. It draws the map the machine loaded and the
// avatars of the agents the game server spawns, the camera 600 units behind
// and 250 above the controlled character (a running cinematic's script
// takes the camera over). The map's load and release are the machine's
// services (GvGameLoadMap, GvGameReleaseMap, registered by the program).
//
// With VD_CAPTURE set, a captured frame also logs the mission state (with
// the longest step since the avatars came) and one line an avatar ("Game:
// state ..." and "Game: avatar ..."); with VD_CAPTURE_MAP_ONLY set as well
// the avatars' models stay out of the picture, for one of the map alone to
// compare with.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "App/EvtApi.h"
#include "App/PrefApi.h"
#include "Avatar/AvatarApi.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Client/Char/ChCliApi.h"
#include "Client/Cinematic/CiCliApi.h"
#include "Client/Mission/MsnApi.h"
#include "Const/ConstApi.h"
#include "Engine/Agent/AgApi.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Map/MapApi.h"
#include "Game/Chat/ChatWndApi.h"
#include "Game/View/GvInt.h"
#include "Ui/Controls/UiCtlInstance.h"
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

struct Game {
    bool mapOpen = false;
    bool viewShown = false;  // a least view draws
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

// The map of the entry opens; the avatars' module enters it.
uint32_t LoadMap(const MsCliMapLoadMsg &msg) {
    GvGameReleaseMap();
    if (!MapOpen(msg.fileName, 0, nullptr, 0)) {
        LogPrintf(2, "Game: the entry's map %u does not open", msg.mapId);
        return 0;
    }
    MapRect rect{};
    MapGetRect(&rect);
    const float bounds[4] = {rect.minX, rect.minY, rect.maxX, rect.maxY};
    AgSetWorldRect(bounds);
    g_game.start = Vec2{msg.x, msg.y};
    g_game.heading = msg.heading;
    g_game.mapOpen = true;
    AvMapEnter();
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
    if (!g_game.mapOpen || !MapIsLoaded())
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

// The view, a bound object of the machine's child 6: its drawing frame
// fills it; the cinematic's camera query is answered with the game camera;
// a game connection that ends without the client's own leave is logged.
class LeastView : public CUiCtl {
public:
    static constexpr const char *kProcName = "GvGameView";

    void OnInitialize() {
        static constexpr GvScene kScene = {GameUpdate, GameDraw};
        GvSceneBegin(frame, &kScene);
        g_game.viewShown = true;
        FrRegisterMsg(frame, UI_MSG_CINEMATIC_CAMERA_QUERY);
        FrRegisterMsg(frame, UI_MSG_GAME_LEAVE);
    }
    void OnDestroy() override {
        g_game.viewShown = false;
        GvSceneEnd();
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        if (msg->id == UI_MSG_GAME_LEAVE) {
            const uint32_t *reason = UiArg<UI_MSG_GAME_LEAVE>(value);
            if (reason && *reason != kGameLeaveAsked)
                LogPrintf(2, "Game: the game server's connection ended (status %u)", *reason);
            return false;
        }
        if (msg->id == UI_MSG_CINEMATIC_CAMERA_QUERY && value) {
            // A cinematic starts from the game camera.
            const auto *query = UiArg<UI_MSG_CINEMATIC_CAMERA_QUERY>(value);
            const Vec3 &eye = g_game.eye, &target = g_game.target;
            query->position[0] = eye.x, query->position[1] = eye.y, query->position[2] = eye.z;
            query->lookAt[0] = target.x, query->lookAt[1] = target.y, query->lookAt[2] = target.z;
            *query->fov = kGameFieldOfView;
            return true;
        }
        return false;
    }
};

}  // namespace

const FrProc GvLeastViewProc = UiCtlInstance<LeastView>::Proc;

uint32_t GvGameLoadMap(const void *mapLoad) {
    return mapLoad ? LoadMap(*static_cast<const MsCliMapLoadMsg *>(mapLoad)) : 0;
}

void GvGameReleaseMap() {
    if (!g_game.mapOpen)
        return;
    AvMapLeave();
    if (MapIsLoaded())
        MapUnload();
    g_game.mapOpen = false;
    g_game.lastTick = 0;
    ArrayTruncate(&g_avatarModels, 0);
}

uint32_t GvGameMapLoaded() {
    return g_game.mapOpen ? 1 : 0;
}

// The state lines of a captured frame: the mission, then each character
// avatar (its place and facing as the avatar shows them, its model's
// bounding radius and height as drawn, and its current action; its shown
// health, death and status bar colour; the main-hand item's link place).
void GvGameNote(uint32_t frame) {
    if (!g_game.viewShown)
        return;
    char note[1024];
    GvSceneNote(note, sizeof note);
    LogPrintf(1, "%s", note);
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

void GvGameRegister() {
    // The character client reaches the avatars through their interface from
    // its first message on (player records come before the map).
    AvInterfaceInit();
}

uint32_t GvGameRunning() {
    return g_game.mapOpen ? 1 : 0;
}
