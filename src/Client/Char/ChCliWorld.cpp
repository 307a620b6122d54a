// The characters' seam onto the real modules: the agent module, the map's
// walks and paths, the game connection and the frames' UI messages.
#include "Client/Char/ChCliInt.h"
#include "Client/Char/CharMsgUnit.h"
#include "Client/Msg/CharMsg.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Map/MapApi.h"
#include "Text/TextApi.h"

namespace {

constexpr uint32_t kWalkMode = 0;  // the map's plain walk and path search

// The owner is the character RealTimerArm gave when it created the timer. The cast holds only
// while nothing else is registered with this callback.
void RealTimerFired(void *owner, uint32_t due) {
    ChCliCharacterOnTimer(static_cast<ChCliCharacter *>(owner), due);
}

void RealTimerArm(ChCliCharacter *character, uint32_t due) {
    // The timer is created on the first arm and then reused, so a character holds at most one
    // handle however often it is armed again.
    if (!character->timer.handle)
        character->timer.handle = AgClientTimerCreate(RealTimerFired, character);
    AgTimerArm(character->timer.handle, due);
}

void RealTimerCancel(ChCliCharacter *character) {
    // The handle is kept, so a later arm reuses the same timer.
    AgClientTimerCancel(character->timer.handle);
}

void RealTimerRelease(ChCliCharacter *character) {
    // The timer holds a raw pointer to the character, so this has to run before the character goes
    // away. Clearing the handle lets a later arm create a fresh timer instead of using the
    // destroyed one.
    AgClientTimerDestroy(character->timer.handle);
    character->timer.handle = nullptr;
}

// Keeps just the position and plane of each path point and sets the last member to 0. The caller
// must have bounded count by both arrays.
uint32_t CopyPoints(uint32_t count, const MapPathPoint *points, AgentPosition *out) {
    for (uint32_t i = 0; i < count; ++i)
        out[i] = AgentPosition{points[i].point.x, points[i].point.y, points[i].point.plane, 0};
    return count;
}

uint32_t RealWalkRay(const AgentPosition &from, const float direction[2], uint32_t maxPoints, AgentPosition *points) {
    MapPathPoint found[kChWaypoints + 1];
    uint32_t count = 0;
    // The map writes into the local array, so the caller's limit is cut to that array's size
    // before the search sees it.
    maxPoints = maxPoints < kChWaypoints + 1 ? maxPoints : kChWaypoints + 1;
    MapWalkDirection(MapPoint{from.x, from.y, from.plane}, Vec2{direction[0], direction[1]}, kWalkMode, maxPoints,
                     &count, found);
    // The reported count is capped again before the copy. With a limit of 4 and a count of 6, four
    // points are copied, so neither the local array nor the caller's is overrun.
    return CopyPoints(count < maxPoints ? count : maxPoints, found, points);
}

uint32_t RealFindPath(const AgentPosition &from, const AgentPosition &to, float, uint32_t maxPoints,
                      AgentPosition *points) {
    // The map's search bounds its own length.
    MapPathPoint found[kChWaypoints + 1];
    // Starts at 0, so a search that leaves the count alone yields no points.
    uint32_t count = 0;
    maxPoints = maxPoints < kChWaypoints + 1 ? maxPoints : kChWaypoints + 1;
    MapFindPath(MapPoint{from.x, from.y, from.plane}, MapPoint{to.x, to.y, to.plane}, kWalkMode, maxPoints, &count,
                found);
    return CopyPoints(count < maxPoints ? count : maxPoints, found, points);
}

float RealPathDistance(const AgentPosition &a, const AgentPosition &b, float limit) {
    return MapGetPathDistance(MapPathPoint{{a.x, a.y, a.plane}, 0}, MapPathPoint{{b.x, b.y, b.plane}, 0}, limit, 0);
}

void RealMoveTo(AgentId agentId, const AgentPosition &point, float fraction, uint32_t mode, uint32_t sequence) {
    AgMoveTo(agentId, point, fraction, mode, sequence);
}

void RealPostUi(uint32_t code, uintptr_t data) {
    FrSendUiMsg(code, data, nullptr);
}


// Functions whose signatures already fit are named directly, and the Real ones above adapt the
// rest. Designated initializers must follow the order in which ChCliWorld declares its members, so
// a new entry goes in at its declared place.
const ChCliWorld kRealWorld = {
    .getTime = AgGetTime,
    .getPosition = AgGetAgentState,
    .getDirection = AgGetAgentDirection,
    .getVelocity = AgGetAgentVelocity,
    .getGroup = AgGetAgentGroup,
    .agentExists = AgAgentTestFlag,
    .moveTo = RealMoveTo,
    .setMoveDirection = AgFace,
    .stopTrack = AgReleaseControl,
    .stop = AgStop,
    .turnTo = AgRotateTo,
    .stopTurn = AgStopRotation,
    .timerArm = RealTimerArm,
    .timerCancel = RealTimerCancel,
    .timerRelease = RealTimerRelease,
    .walkRay = RealWalkRay,
    .findPath = RealFindPath,
    .pathDistance = RealPathDistance,
    .sendFacing = ChCliSendFacing,
    .postUi = RealPostUi,
    .setPlayerVariant = TextSetGender,
};

}  // namespace

void ChCliSendFacing(float angle, float fraction) {
    CharMsgSend70(angle, fraction);
}

// The table is constant and has static storage, so the reference can be kept for as long as the
// program runs.
const ChCliWorld &ChCliRealWorld() {
    return kRealWorld;
}
