// The map view's walk: on a map with pathing data and with sound on, one
// walker of agent type 6 (which no module registers) is spawned through the
// agent spawn message's own handler, as the game server would, at entry 1 of
// the Locations chunk's list 1. It follows the route the map finds to entry
// 2 of that list corner by corner, each move ordered when the last one
// arrives; cube model 900010 stands on the ground where the agent is, the
// world's sound script 900038 plays there (a looping 3D sound that moves
// with it) and track 900037 plays unplaced. The view stands in for the game
// server's clock: each frame sends the server's time step of the frame's
// milliseconds and steps the agents by the same amount, so that the display
// clock keeps to the server's (both start from 0 with the server's clock
// reset).
#include <bit>
#include <cmath>
#include <cstdio>

#include "Base/files/File.h"
#include "Base/rtl/Log.h"
#include "Engine/Agent/AgApi.h"
#include "Engine/Map/MapApi.h"
#include "Engine/Mdl/MdlApi.h"
#include "Engine/Sound/SndApi.h"
#include "Net/Msg/MsgApi.h"
#include "Game/View/GvInt.h"

namespace {

constexpr uint32_t kWalkAgentType = 6;
constexpr uint32_t kWalkAgentId = 1;
constexpr uint32_t kWalkAgentKey = 0x5741;
constexpr uint32_t kWalkLocationList = 1;
constexpr uint32_t kWalkFromEntry = 1;
constexpr uint32_t kWalkToEntry = 2;
constexpr uint32_t kWalkCubeFile = 900010;
constexpr uint32_t kWalkTrackFile = 900037;
constexpr uint32_t kWalkScriptFile = 900038;
constexpr uint32_t kWalkMaxCorners = 64;
constexpr float kWalkSpeed = 60.0f;           // units a second
constexpr float kWalkLift = 16.0f;            // the cube's centre above the ground (z grows down)
constexpr float kWalkSoundDistance = 400.0f;  // the loop's distance: its min distance is 0.3 of it
constexpr uint32_t kWalkTrackGroup = 2;
constexpr uint32_t kWalkLoopGroup = 1;  // a script's sounds play in group 1
constexpr uint32_t kWalkGameProtocol = 0;
constexpr uint32_t kWalkTimeCode = 31;
constexpr uint32_t kWalkClockResetCode = 32;
constexpr uint32_t kWalkSpawnCode = 33;

struct WalkState {
    bool tried = false;  // Begin ran
    bool running = false;
    MapPathPoint route[kWalkMaxCorners]{};
    uint32_t corners = 0;
    uint32_t next = 0;  // the corner walked to
    HModel cube = nullptr;
    HSound loop = nullptr;
    HSound track = nullptr;
    uint32_t frames = 0;
    double seconds = 0.0;  // of frames without a fixed time
    uint32_t ms = 0;       // handed to the agents so far
    Vec3 centre{};
    Vec2 facing{1.0f, 0.0f};
};
WalkState g_walk;

uint32_t WalkBits(float f) {
    return std::bit_cast<uint32_t>(f);
}

// One server message through the handler the game protocol registered for
// its code; the record is the message layer's (a code slot, then a slot a
// field, two for a vector).
bool WalkDeliver(const uint32_t *record) {
    MsgChannel *channel = MsgChannelAcquire(kWalkGameProtocol, 0, nullptr);
    if (!channel)
        return false;
    const MsgLayout *layout = MsgChannelRecvLayout(channel, record[0]);
    const bool ok = layout && layout->handler;
    if (ok)
        layout->handler(record, nullptr);
    MsgChannelRelease(channel);
    return ok;
}

void WalkTo(uint32_t corner) {
    const MapPoint &p = g_walk.route[corner].point;
    g_walk.next = corner;
    AgMoveTo(kWalkAgentId, AgentPosition{p.x, p.y, p.plane, 0}, 1.0f, 0, corner);
}

void WalkOnEvent(const AgEventFields *event) {
    if (event->kind != kAgEventMoveArrived || !g_walk.running || event->value != g_walk.next)
        return;
    if (g_walk.next + 1 < g_walk.corners) {
        WalkTo(g_walk.next + 1);
        return;
    }
    LogPrintf(1, "Walk: arrived after %u ms", g_walk.ms);
}

AgEventHandler WalkCreate(uint32_t, uint32_t, uint32_t *data) {
    *data = 0;
    return WalkOnEvent;
}

bool WalkSpawn(const Vec2 &from) {
    const float inf = kAgNoCoord;
    const Vec2 &f = g_walk.facing;
    // Fields in message order: id, key, type, flags (not solid), position,
    // facing, facing mode, base speed, speed modifier, collision and group
    // radius, group, move and rotation ends, motion start, detours, velocity,
    // goal, followed agent, destination: a still agent.
    const uint32_t record[] = {kWalkSpawnCode,
                               kWalkAgentId,
                               kWalkAgentKey,
                               kWalkAgentType,
                               0,
                               WalkBits(from.x),
                               WalkBits(from.y),
                               0,
                               WalkBits(f.x),
                               WalkBits(f.y),
                               0,
                               WalkBits(kWalkSpeed),
                               WalkBits(1.0f),
                               WalkBits(0.0f),
                               0,
                               WalkBits(0.0f),
                               0,
                               0,
                               0,
                               0,
                               WalkBits(0.0f),
                               WalkBits(0.0f),
                               WalkBits(inf),
                               WalkBits(inf),
                               0,
                               0,
                               WalkBits(inf),
                               WalkBits(inf),
                               0};
    return WalkDeliver(record) && AgAgentTestFlag(kWalkAgentId);
}

void WalkLogRoute(const Vec2 &from, const Vec2 &to) {
    char line[kLogLineChars];
    int n = snprintf(line, sizeof line, "Walk: route from (%.3f, %.3f) to (%.3f, %.3f), %u corners:", double(from.x),
                     double(from.y), double(to.x), double(to.y), g_walk.corners);
    for (uint32_t i = 0; i < g_walk.corners && n > 0 && size_t(n) < sizeof line; ++i)
        n += snprintf(line + n, sizeof line - size_t(n), " (%.3f, %.3f)", double(g_walk.route[i].point.x),
                      double(g_walk.route[i].point.y));
    LogPrintf(0, "%s", line);
}

// The walker's place on the ground, the cube's centre above it.
void WalkPlace() {
    AgentPosition p{};
    AgGetAgentState(&p, kWalkAgentId);
    float direction[2] = {0, 0};
    AgGetAgentDirection(direction, kWalkAgentId);
    if (std::isfinite(direction[0]) && std::isfinite(direction[1]) &&
        direction[0] * direction[0] + direction[1] * direction[1] > 0.5f)
        g_walk.facing = Vec2{direction[0], direction[1]};
    float altitude = 0.0f;
    MapQueryAltitude(MapPoint{p.x, p.y, p.plane}, &altitude, 0.0f, nullptr);
    g_walk.centre = Vec3{p.x, p.y, altitude - kWalkLift};
    ModelSetPosition(g_walk.cube, g_walk.centre, Vec3{g_walk.facing.x, g_walk.facing.y, 0.0f});
    if (g_walk.loop)
        SndSetPosition(g_walk.loop, g_walk.centre);
}

}  // namespace

namespace {

bool WalkBegin() {
    Vec2 from{}, to{};
    if (!MapIsLoaded() || MapIsPathMapEmpty() || SndIsOff() ||
        !MapGetLocation(kWalkLocationList, kWalkFromEntry, &from) ||
        !MapGetLocation(kWalkLocationList, kWalkToEntry, &to))
        return false;
    MapFindPath(MapPoint{from.x, from.y, 0}, MapPoint{to.x, to.y, 0}, 0, kWalkMaxCorners, &g_walk.corners,
                g_walk.route);
    WalkLogRoute(from, to);
    if (!g_walk.corners)
        return false;
    MapRect rect{};
    MapGetRect(&rect);
    const float bounds[4] = {rect.minX, rect.minY, rect.maxX, rect.maxY};
    AgSetWorldRect(bounds);
    AgRegisterType(kWalkAgentType, WalkCreate);
    // Both agent clocks start from 0 together, whatever the display clock
    // did while no server spoke.
    const uint32_t reset[] = {kWalkClockResetCode, 0};
    WalkDeliver(reset);
    const float dx = g_walk.route[0].point.x - from.x, dy = g_walk.route[0].point.y - from.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    if (length > 0.0f)
        g_walk.facing = Vec2{dx / length, dy / length};
    if (!WalkSpawn(from)) {
        LogPrintf(2, "Walk: the walker was not spawned");
        return false;
    }
    g_walk.running = true;
    char16_t name[3];
    FileIdToName(kWalkCubeFile, name);
    g_walk.cube = ModelCreate(name, Vec3{from.x, from.y, 0.0f}, 0, nullptr);
    WalkPlace();
    FileIdToName(kWalkScriptFile, name);
    g_walk.loop = SndPlayAt(name, 0, g_walk.centre, kWalkSoundDistance);
    FileIdToName(kWalkTrackFile, name);
    g_walk.track = SndPlay(name, kWalkTrackGroup);
    LogPrintf(1,
              "Walk: walker %u at speed %g, track in group %u at volume %g, loop in group %u at volume %g, "
              "distance %g",
              kWalkAgentId, double(kWalkSpeed), kWalkTrackGroup, double(SndGetVolume(kWalkTrackGroup)), kWalkLoopGroup,
              double(SndGetVolume(kWalkLoopGroup)), double(kWalkSoundDistance));
    WalkTo(0);
    return true;
}

}  // namespace

void GvWalkStep(float seconds, uint32_t fixedFrames, const Vec3 &eye, const Vec3 &forward) {
    // The walk begins with the first frame: the sound system starts after
    // the view. The listener stands at the camera before the sounds start.
    if (!g_walk.tried) {
        g_walk.tried = true;
        SndSetListener(eye, forward);
        WalkBegin();
    }
    if (!g_walk.running)
        return;
    ++g_walk.frames;
    // Whole milliseconds of the frames so far: a fixed 1/60 s frame gives
    // 16 or 17 of them, so that 60 frames are exactly a second.
    uint32_t total = 0;
    if (fixedFrames) {
        total = uint32_t(uint64_t(g_walk.frames) * 1000 / 60);
    } else {
        g_walk.seconds += double(seconds);
        total = uint32_t(std::floor(g_walk.seconds * 1000.0));
    }
    const uint32_t ms = total - g_walk.ms;
    g_walk.ms = total;
    const uint32_t time[] = {kWalkTimeCode, ms};
    WalkDeliver(time);
    AgTick(int32_t(ms));
    if (!g_walk.running)
        return;
    WalkPlace();
    if (g_walk.frames % 30 == 1)
        LogPrintf(1, "Walk: sound at frame %u: %u voices, %u decodes, off %u, active %u, background %u",
                  g_walk.frames, SndGetStat(0), SndGetStat(4), SndIsOff(), SndIsAppActive(), SndGetPlayInBackground());
    LogPrintf(1, "Walk: frame %u at %u ms: (%g, %g, %g)", g_walk.frames, g_walk.ms, double(g_walk.centre.x),
              double(g_walk.centre.y), double(g_walk.centre.z));
}

void GvWalkListen(const Vec3 &eye, const Vec3 &forward) {
    if (!g_walk.running)
        return;
    SndSetListener(eye, forward);
    SndUpdate();
}

void GvWalkDraw(CArray<void *> *list, float seconds) {
    if (!g_walk.running || !g_walk.cube)
        return;
    CArray<HGrModel> models{4};
    ModelUpdate(g_walk.cube, &models, seconds, 0);
    for (uint32_t i = 0; i < models.count; ++i)
        ArrayPush(list, static_cast<void *>(models.data[i]));
}

void GvWalkEnd() {
    if (g_walk.loop)
        SndStop(g_walk.loop, 0);
    if (g_walk.track)
        SndStop(g_walk.track, 0);
    if (g_walk.cube)
        HandleClose(HandleOf(g_walk.cube));
    if (g_walk.running)
        AgRemoveAll(1);
    g_walk = WalkState{};
}

uint32_t GvWalkRunning() {
    return g_walk.running ? 1 : 0;
}
