// The character object of every agent of type 1: its reaction to agent
// events, the updates the server's messages forward to it, and the steering
// of the controlled character (keyboard and click movement, waypoints,
// facing) on its agent timer.
#include <cmath>
#include <utility>

#include "Base/rtl/Log.h"
#include "Base/rtl/LogRate.h"
#include "Client/Av/AvApi.h"
#include "Client/Char/ChCliInt.h"
#include "Client/Char/CharData.h"
#include "Client/Mission/MsnApi.h"

namespace {

// Two thirds of pi, so a fraction of 1 turns 120 degrees a second and a full circle takes three
// seconds.
constexpr float kChTurnRate = 2.0943952f;        // rad/s at a rate fraction of 1
constexpr float kChFacingScale = 0.47746482f;    // 1.5 / pi: half a turn's difference is a full rate
constexpr float kChMinTurnFraction = 0.1f;
constexpr float kChSamePlace = 1.0f;             // positions this close count as one
// For unit vectors the squared difference is close to the squared angle: the root of 0.0003 is
// about 0.017 rad, so a change of roughly one degree or more counts.
constexpr float kChSteerChange = 0.0003f;        // squared direction change worth telling the agent
constexpr float kChPathLength = 10000.0f;
// One point goes out with the move itself and the rest must fit the waypoint slots, hence one more
// than kChWaypoints.
constexpr uint32_t kChRayPoints = kChWaypoints + 1;
// The delays and windows here are in the units of the world's getTime clock.
constexpr uint32_t kChTurnCheckDelay = 250;
constexpr uint32_t kChFollowDelay = 100;
constexpr uint32_t kChFollowWindow = 2000;
constexpr uint32_t kChRecentTarget = 2500;

// Group keys of the relation classes that are not the own group.
constexpr uint32_t kChGroupAnimals = 0x616E696D;
constexpr uint32_t kChGroupNeutralA = 0x6E6F6E63;
constexpr uint32_t kChGroupNeutralB = 0x6E6F6E6E;

constexpr float kChPi = 3.14159265358979f;

const ChCliWorld &World(const ChCliContext *context) {
    return *context->world;
}

bool IsZero(const float v[2]) {
    return v[0] == 0.0f && v[1] == 0.0f;
}

float Clamp(float v, float lo, float hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

// The unit vector from a to b; (0, 0) when they coincide.
void UnitToward(const AgentPosition &a, const AgentPosition &b, float out[2]) {
    // The plane is ignored; only x and y give the direction. The length test keeps coinciding
    // points from dividing zero by zero.
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    out[0] = length > 0.0f ? dx / length : 0.0f;
    out[1] = length > 0.0f ? dy / length : 0.0f;
}

// Points on different planes are different places even with equal x and y. The distance is asked
// for with kChSamePlace as its limit, since a longer one need not be known exactly.
bool SamePlace(const ChCliWorld &world, const AgentPosition &a, const AgentPosition &b) {
    return a.plane == b.plane && world.pathDistance(a, b, kChSamePlace) <= kChSamePlace;
}

// Radians in -pi..pi, the same range as the heading angle it is compared with.
float FacingAngle(const ChCliWorld &world, AgentId agentId) {
    float direction[2];
    world.getDirection(direction, agentId);
    return std::atan2(direction[1], direction[0]);
}

float WrapAngle(float a) {
    // The difference of two atan2 angles is within two pi, so one pass is enough: 3.0 - (-3.0) =
    // 6.0 becomes about -0.28, the short way round.
    while (a > kChPi)
        a -= 2.0f * kChPi;
    while (a < -kChPi)
        a += 2.0f * kChPi;
    return a;
}

bool IsStill(const ChCliWorld &world, AgentId agentId) {
    float velocity[2];
    world.getVelocity(velocity, agentId);
    return IsZero(velocity);
}

// An invalid first slot is what OnWaypointReached reads as the end of the path. The next move
// counts up from 0 and is numbered 1.
void ChCliCharacterClearPath(ChCliCharacter *c) {
    for (AgentPosition &w : c->waypoints)
        w = kAgNoPosition;
    c->moveSequence = 0;
}

// The points after the first one used, into the waypoint slots.
void StoreWaypoints(ChCliCharacter *c, const AgentPosition *points, uint32_t count) {
    // All slots are written, so nothing of an earlier, longer path survives: with count 2 the
    // slots from index 2 on become kAgNoPosition.
    for (uint32_t i = 0; i < kChWaypoints; ++i)
        c->waypoints[i] = i < count ? points[i] : kAgNoPosition;
}

// The index of the first point not at the start, count when none.
uint32_t FirstAway(const ChCliWorld &world, const AgentPosition &start, const AgentPosition *points,
                   uint32_t count) {
    // Leading points at the start would make a move that goes nowhere; the callers start at the
    // returned index and treat count as "no way to go".
    uint32_t i = 0;
    while (i < count && SamePlace(world, start, points[i]))
        ++i;
    return i;
}

// ---------------------------------------------------------------------------
// The timer: one agent timer per own character, due at the earlier of the
// turn check and the heading follow.
// ---------------------------------------------------------------------------
void Reschedule(ChCliContext *context, ChCliCharacter *c) {
    // Has to follow each change of deadlineBits or of a due time, as the single timer only knows
    // the due time given to it here.
    const ChCliWorld &world = World(context);
    if (!c->deadlineBits) {
        if (c->timer.queued)
            world.timerCancel(c);
        c->timer.queued = 0;
        return;
    }
    // Deadlines compare by signed distance from now (the clock wraps).
    const uint32_t now = world.getTime();
    // At least one bit is set here, so without a turn check the follow deadline is the one that
    // counts.
    const bool turn = c->deadlineBits & kChDeadlineTurnCheck, follow = c->deadlineBits & kChDeadlineFollow;
    uint32_t due = turn ? c->turnCheckDue : c->followDue;
    // With now 0xFFFFFFF0, a turn check due at 0xFFFFFFFA is 10 away and a follow due at 0x54 is
    // 100 away. A plain compare of the due times would pick the follow.
    if (turn && follow && static_cast<int32_t>(c->followDue - now) < static_cast<int32_t>(due - now))
        due = c->followDue;
    // Kept beside the armed timer because OnTimer measures a clock shift against it.
    c->timer.due = due;
    c->timer.queued = 1;
    // A second deadline added while the first waits comes here with the timer still queued and no
    // cancel before it.
    world.timerArm(c, due);
}

// A deadline of the own character, unless it cannot act or the deadline
// is armed already.
void ArmDeadline(ChCliContext *context, ChCliCharacter *c, uint32_t bit, uint32_t *due, uint32_t delay) {
    // A deadline that is armed keeps its time, so repeated requests, such as a heading set again
    // and again, do not push it back.
    if ((c->agentFlags & kChAgentCannotAct) || !(c->flags & kChCharControlled) || (c->deadlineBits & bit))
        return;
    *due = World(context).getTime() + delay;
    // The due time and the bit must both be in place before Reschedule, which reads them to choose
    // the timer's time.
    c->deadlineBits |= bit;
    Reschedule(context, c);
}

// An immobile character gets no check; OnStat arms one when it clears kChCharImmobile.
void ArmTurnCheck(ChCliContext *context, ChCliCharacter *c) {
    if (!(c->flags & kChCharImmobile))
        ArmDeadline(context, c, kChDeadlineTurnCheck, &c->turnCheckDue, kChTurnCheckDelay);
}

// Unlike the turn check, this is not held back by kChCharImmobile.
void ArmFollow(ChCliContext *context, ChCliCharacter *c) {
    ArmDeadline(context, c, kChDeadlineFollow, &c->followDue, kChFollowDelay);
}

// Opens the window of kChFollowWindow in which FollowHeading keeps re-arming itself.
void NoteMoveTime(ChCliContext *context, ChCliCharacter *c) {
    c->moveTime = World(context).getTime();
    ArmFollow(context, c);
}

// The input is cleared too, because a value other than 0 makes TurnCheck put off facing the
// heading.
void StopTurning(ChCliContext *context, ChCliCharacter *c) {
    c->turnInput = 0.0f;
    World(context).stopTurn(c->agentId, 0);
}

// The sent pair is remembered so that Turn can skip a facing equal to the last one sent.
void SendFacing(ChCliContext *context, ChCliCharacter *c, float angle, float fraction) {
    World(context).sendFacing(angle, fraction);
    c->sentAngle = angle;
    c->sentFraction = fraction;
}

void ChCliCharacterTurnCheck(ChCliContext *context, ChCliCharacter *c) {
    ASSERTMSG(c->flags & kChCharControlled, "turn check of a character that is not the own");
    const ChCliWorld &world = World(context);
    // These cases end the check without a new one; SetHeading, SetAutoFace and the end of a path
    // are among the places that arm it again.
    if ((c->flags & kChCharNeverTurns) || IsZero(c->heading) || !(c->flags & kChCharAutoFace))
        return;
    // These are passing states. Turn input or movement leads to another look after
    // kChTurnCheckDelay. With kChAgentCannotAct or kChCharImmobile the arming is refused, and the
    // check comes back when SetAgentFlags or OnStat sees the state end.
    if ((c->agentFlags & kChAgentCannotAct) || (c->flags & kChCharImmobile) || c->turnInput != 0.0f ||
        !IsStill(world, c->agentId)) {
        ArmTurnCheck(context, c);
        return;
    }
    const float target = std::atan2(c->heading[1], c->heading[0]);
    // The rate grows with the angle left and is full from 60 degrees on. A difference of 30
    // degrees is 0.524 rad, scaled 0.25, fraction 0.5, which turns at 60 degrees a second.
    const float scaled = std::fabs(WrapAngle(target - FacingAngle(world, c->agentId))) * kChFacingScale;
    const float fraction = scaled >= 0.5f ? 1.0f : 2.0f * scaled;
    // A fraction of 0.1 is a difference of 6 degrees; anything smaller is left as it is.
    if (fraction < kChMinTurnFraction)
        return;
    world.turnTo(c->agentId, 0, target, fraction * kChTurnRate);
    SendFacing(context, c, target, fraction);
}

// Lets the heading track the real direction of travel on a path found by MoveToPoint, so the
// character ends up facing the way it came in, not the straight line to the target.
void ChCliCharacterFollowHeading(ChCliContext *context, ChCliCharacter *c) {
    ASSERTMSG(c->flags & kChCharControlled, "heading follow of a character that is not the own");
    const ChCliWorld &world = World(context);
    const uint32_t now = world.getTime();
    float velocity[2];
    world.getVelocity(velocity, c->agentId);
    // Mode 1 is set by MoveToPoint and by creation; key movement sets 0 and leaves the heading to
    // its callers.
    if (!(c->agentFlags & kChAgentCannotAct) && c->pathMode == 1 && !IsZero(velocity)) {
        // Velocity need not have unit length, since only the angle of the heading is used. Writing
        // the fields directly arms no turn check; the end of the path does that.
        c->heading[0] = velocity[0];
        c->heading[1] = velocity[1];
        c->moveTime = now;
    }
    // Each moving sample renews moveTime, so the polling ends once kChFollowWindow has passed
    // without one. The unsigned difference stays right when the clock wraps.
    if (now - c->moveTime < kChFollowWindow)
        ArmFollow(context, c);
}

void AssertSteered(const ChCliContext *context, const ChCliCharacter *c) {
    ASSERTMSG(context->controlled == c, "steering of a character that is not the controlled one");
}

// ---------------------------------------------------------------------------
// Agent events
// ---------------------------------------------------------------------------
// 1 when the agent's group key is the own one; else one level-2 line.
bool OwnGroup(ChCliContext *context, const ChCliCharacter *c, const char *operation) {
    const uint32_t group = c->groupKey;
    if (group == context->ownGroupKey)
        return true;
    LogRateLimited(2, __FILE__, __LINE__,
                   "%s: own character agent %u has group key 0x%x, the own group key is 0x%x: not controlled",
                   operation, c->agentId, group, context->ownGroupKey);
    return false;
}

// Runs on the created event, after ChCliCharacterCreate has filled in the key. It settles control
// for players, the NPC flags for NPCs, and the avatar for both.
void ChCliCharacterAttach(ChCliContext *context, ChCliCharacter *c) {
    const ChCliWorld &world = World(context);
    // Starting from the present facing means an early turn check finds no difference to correct.
    world.getDirection(c->heading, c->agentId);
    c->groupKey = world.getGroup(c->agentId);
    const uint32_t key = c->characterKey;
    const uint32_t index = CharacterKeyIndex(key);
    if (CharacterKeyIsPlayer(key)) {
        // Control needs both the own player number and the own group key; a player who lacks
        // either still gets an avatar below.
        if (index == context->ownPlayerNumber && OwnGroup(context, c, "ChCliCharacterAttach")) {
            context->controlled = c;
            c->flags |= kChCharControlled;
        }
        AvCharCreatePlayer(c->agentId, key, index);
        return;
    }
    // The index must be checked before npcs is read with it further down.
    if (!CharacterKeyIsNpc(key) || index >= context->npcs.count) {
        LogRateLimited(2, __FILE__, __LINE__,
                       "ChCliCharacterAttach: agent %u has key 0x%x, neither a player nor one of %u NPC definitions: "
                       "no avatar",
                       c->agentId, key, context->npcs.count);
        return;
    }
    AvCharCreate(c->agentId, key);
    const bool listed = MsCliGetInstanceType() == 1 && ChCliListedAgentFind(context, c->agentId);
    const uint32_t npcFlags = context->npcs[index].block[kChCliNpcFlagsWord];
    // Moves three definition bits to their character flags: 0x1000 to 0x20, 0x20 to 0x10 and 0x10
    // to 0x08. For example 0x1010 gives (0x40 | 0x10) >> 1 = 0x28.
    c->flags |= (((npcFlags >> 6) & 0x40) | (npcFlags & 0x30)) >> 1;
    if (listed)
        c->flags |= kChCharListed;
}

void ChCliCharacterDetach(ChCliContext *context, ChCliCharacter *c) {
    // Copied because the character is deleted at the end while its id is still needed on the way.
    const AgentId id = c->agentId;
    // The context must let go of the character before it is deleted, or later steering would use a
    // dead pointer.
    if (context->controlled == c) {
        context->controlled = nullptr;
        context->lastSyncPosition = kAgNoPosition;
    }
    // The name of an agent that is still listed is needed after it goes.
    if (id < context->agents.count && !CharacterKeyIsPlayer(c->characterKey) &&
        (!(c->flags & kChCharNpcFlag10) || MsCliGetInstanceType() != 0) && !ChCliListedAgentFind(context, id))
        ChCliTextFree(&context->agents[id].name);
    if (CharacterKeyIsPlayer(c->characterKey) && c->groupKey != context->ownGroupKey)
        AvCharDataReset(id);
    AvCharRemove(id);
    // Last, because the steps above read the character's key, flags and group; the pointer is
    // invalid from here on.
    ChCliCharacterDelete(context, c);
}

// Bit 2 resets the reporting state and bit 1 assigns control. Both may come in one report, and the
// state is changed first, the UI told afterwards.
void ChCliCharacterOnReported(ChCliContext *context, ChCliCharacter *c, uint32_t bits) {
    const ChCliWorld &world = World(context);
    const uint32_t key = c->characterKey;
    if (bits & 2) {
        ChCliListClear(&context->blocks);
        context->lastSyncPosition = kAgNoPosition;
        const PlayerRecord *player = ChCliPlayerFind(context, CharacterKeyIsPlayer(key) ? CharacterKeyIndex(key) : 0);
        const uint32_t appearance = player ? player->appearance[kChCliPlayerAppearanceWord] : 0;
        world.setPlayerVariant(CharAppearanceDecodeField(6, appearance));
    }
    // Remembers the assignment so that its message can go out after the one for bit 2.
    bool assigned = false;
    if (bits & 1) {
        if (!CharacterKeyIsPlayer(key)) {
            LogRateLimited(2, __FILE__, __LINE__,
                           "ChCliCharacterOnReported: agent %u reported as the own character with key 0x%x, not a "
                           "player key: not controlled",
                           c->agentId, key);
        } else if (OwnGroup(context, c, "ChCliCharacterOnReported")) {
            c->flags |= kChCharControlled;
            // Attach compares against this number, so a later character of the same player and
            // group takes control without another report.
            context->ownPlayerNumber = CharacterKeyIndex(key);
            context->controlled = c;
            assigned = true;
        }
    }
    // Posted once the controlled character and its player number are set, so a handler that
    // queries them sees the new state.
    if (bits & 2)
        world.postUi(UI_MSG_AGENT_INIT_REPORTING, 0);
    if (assigned)
        world.postUi(UI_MSG_OWN_CHARACTER_ASSIGNED, context->ownPlayerNumber);
    AvSetPlayerAgent(c->agentId);
}

// Carries a path on from point to point: each arrival starts the move to the first stored waypoint
// and shifts the others down.
void ChCliCharacterOnWaypointReached(ChCliContext *context, ChCliCharacter *c, uint32_t sequence) {
    const ChCliWorld &world = World(context);
    // The path ends when no waypoint is left, and also when the arrival belongs to a move other
    // than the latest one.
    if (sequence != c->moveSequence || !AgPositionIsValid(c->waypoints[0])) {
        ChCliCharacterClearPath(c);
        ArmTurnCheck(context, c);
        return;
    }
    float fraction = c->speedFactor;
    // Key movement slows where the path leaves the wanted direction. The dot product is the cosine
    // of the angle between them: 60 degrees gives 0.5, and 90 degrees or more gives the floor of
    // 0.33. MoveToPoint zeroes steerDirection, so its paths skip this.
    if (!IsZero(c->steerDirection)) {
        AgentPosition current;
        world.getPosition(&current, c->agentId);
        float u[2];
        UnitToward(current, c->waypoints[0], u);
        fraction *= Clamp(u[0] * c->steerDirection[0] + u[1] * c->steerDirection[1], 0.33f, 1.0f);
    }
    // Counted up before the move is issued, so that its arrival brings back the number stored
    // here.
    ++c->moveSequence;
    world.moveTo(c->agentId, c->waypoints[0], fraction, c->pathMode, c->moveSequence);
    // Shifting down and emptying the last slot brings kAgNoPosition to slot 0 in the end, which
    // finishes the path.
    for (uint32_t i = 0; i + 1 < kChWaypoints; ++i)
        c->waypoints[i] = c->waypoints[i + 1];
    c->waypoints[kChWaypoints - 1] = kAgNoPosition;
}

void ChCliCharacterRefreshRelation(ChCliCharacter *c) {
    AvCharEffect8(c->agentId, ChCliAgentGetRelation(c->agentId));
}

// The waypoints must go, or a later arrival could resume a path that was broken off.
void ChCliCharacterOnMoveInterrupted(ChCliContext *context, ChCliCharacter *c) {
    ChCliCharacterClearPath(c);
    ArmTurnCheck(context, c);
}

}  // namespace

// ---------------------------------------------------------------------------
// Creation and events
// ---------------------------------------------------------------------------
AgEventHandler ChCliCharacterCreate(uint32_t agentId, uint32_t key, uint32_t *data) {
    ChCliContext *context = ChCliGetContext();
    // The agent module refuses larger ids at the message boundary.
    ASSERTMSG(agentId != 0 && ChCliTableIndexOk(agentId), "character agent id outside the agent tables");
    // Grows the table as needed; the slot must be empty, since byAgent holds one character per
    // agent.
    ChCliCharacter **slot = ChCliIndexedTouch(&context->byAgent, agentId);
    ASSERTMSG(!*slot, "a second character for one agent");
    auto *c = new ChCliCharacter{};
    c->agentId = agentId;
    c->characterKey = key;
    c->heldItemType = kChHeldItemNone;
    c->moveKind = 1;
    c->pathMode = 1;
    c->speedFactor = 1.0f;
    ChCliCharacterClearPath(c);
    c->targetSnapshot = kAgNoPosition;
    // Vitals can be known before the character exists; without this their flags would be missed
    // until the next SetAgentFlags.
    if (const ChCliAgentVitals *vitals = ChCliIndexedFind(&std::as_const(context->vitals), agentId))
        c->agentFlags = vitals->flags;
    ListPushBack(&context->characters, c);
    context->byAgent[agentId] = c;
    *data = agentId;
    // The agent module gets the id as its data, not a pointer; each event then finds the character
    // again through byAgent.
    return ChCliCharacterOnAgentEvent;
}

// Null both for an id past the table and for an agent that has no character.
ChCliCharacter *ChCliCharacterFromAgent(AgentId agentId) {
    const ChCliContext *context = ChCliGetContext();
    return agentId < context->byAgent.count ? context->byAgent[agentId] : nullptr;
}

// Relies on the character existing from its creation until the removed event, whose handling
// deletes it; nothing may use the pointer after that case.
void ChCliCharacterOnAgentEvent(const AgEventFields *event) {
    ChCliContext *context = ChCliGetContext();
    ChCliCharacter *c = ChCliCharacterFromAgent(event->agentData);
    ASSERTMSG(c, "agent event without its character");
    ASSERTMSG(c->agentId == event->agentId, "agent event for another agent's character");
    switch (event->kind) {
    case kAgEventCreated:
        ChCliCharacterAttach(context, c);
        break;
    case kAgEventRemoved:
        ChCliCharacterDetach(context, c);
        break;
    case kAgEventServerValue:
        ChCliCharacterOnReported(context, c, event->value);
        break;
    case kAgEventGroupChanged:
        c->groupKey = event->value;
        ChCliCharacterRefreshRelation(c);
        break;
    case kAgEventMoveStopped:
        ChCliCharacterOnMoveInterrupted(context, c);
        break;
    case kAgEventMoveArrived:
        ChCliCharacterOnWaypointReached(context, c, event->value);
        break;
    default:
        break;  // rotations: nothing to follow
    }
}

uint32_t ChCliAgentGetRelation(AgentId agentId) {
    ChCliContext *context = ChCliGetContext();
    const ChCliCharacter *c = ChCliCharacterFromAgent(agentId);
    ASSERTMSG(c, "relation of an agent that is not a character");
    // Asked of every character shown: the agent table is grown to it.
    if (ChCliTableIndexOk(agentId))
        ChCliIndexedTouch(&context->agents, agentId);
    const uint32_t group = World(context).getGroup(agentId);
    // Outside the own group the group key alone decides: 2 for kChGroupAnimals, 6 for the two
    // neutral keys, 3 for any other.
    if (group != context->ownGroupKey) {
        if (group == kChGroupAnimals)
            return 2;
        return group == kChGroupNeutralA || group == kChGroupNeutralB ? 6 : 3;
    }
    // Within the own group a player, or an NPC key without a definition, counts as 1.
    const uint32_t key = c->characterKey;
    if (!CharacterKeyIsNpc(key) || CharacterKeyIndex(key) >= context->npcs.count)
        return 1;
    const uint32_t flags = context->npcs[CharacterKeyIndex(key)].block[kChCliNpcFlagsWord];
    if (flags & 0x30)
        return 1;
    // The higher bit wins: flags of 0x300 give 6, 0x100 alone gives 5 and neither gives 4.
    return (flags & 0x200) ? 6 : (flags & 0x100) ? 5 : 4;
}

// ---------------------------------------------------------------------------
// Steering
// ---------------------------------------------------------------------------
uint32_t ChCliCharacterMoveByKeys(ChCliCharacter *c, const AgentPosition &current, const float direction[2],
                                  const float scaled[2], uint32_t kind) {
    // The ray is walked along scaled, while direction is what the speed and the agent's steering
    // are measured by. Returns 0, with nothing changed, when the ray leads nowhere.
    ChCliContext *context = ChCliGetContext();
    const ChCliWorld &world = World(context);
    ASSERTMSG(kind >= 1 && kind <= 8, "move kind outside 1..8");
    // A character that may not move has its track stopped, and the call still counts as handled
    // and returns 1.
    if ((c->agentFlags & (kChAgentNoMove | kChAgentCannotAct)) || (c->flags & kChCharImmobile)) {
        world.stopTrack(c->agentId);
    } else {
        AgentPosition points[kChRayPoints];
        uint32_t count = world.walkRay(current, scaled, kChRayPoints, points);
        // Keeps the later indexing inside points whatever count is reported.
        count = count < kChRayPoints ? count : kChRayPoints;
        const uint32_t first = FirstAway(world, current, points, count);
        if (first == count)
            return 0;
        // Compared with the last direction told to the agent, not the last one asked for, so slow
        // drift adds up until it is large enough to be told.
        const float dx = direction[0] - c->steerDirection[0], dy = direction[1] - c->steerDirection[1];
        if (dx * dx + dy * dy >= kChSteerChange || kind != c->moveKind) {
            c->steerDirection[0] = direction[0];
            c->steerDirection[1] = direction[1];
            c->moveKind = kind;
            world.setMoveDirection(c->agentId, direction, kind);
        }
        // Kinds 1 to 3 run at full speed, 4 to 6 at 0.66 and 7 and 8 at 0.75. The factor is kept
        // for the waypoints that follow.
        c->speedFactor = kind <= 3 ? 1.0f : (kind <= 6 ? 0.66f : 0.75f);
        float u[2];
        UnitToward(current, points[first], u);
        // The added 0.01 lets a nearly straight step keep full speed: a cosine of 0.995 clamps to
        // 1. At 60 degrees the fraction is 0.51, which kind 7 turns into 0.3825.
        const float fraction = Clamp(u[0] * direction[0] + u[1] * direction[1] + 0.01f, 0.33f, 1.0f);
        // Mode 0 keeps FollowHeading from replacing the heading during key movement.
        c->pathMode = 0;
        ++c->moveSequence;
        world.moveTo(c->agentId, points[first], fraction * c->speedFactor, 0, c->moveSequence);
        // The point just sent is left out: with count 3 and first 1, only points[2] is stored, in
        // slot 0.
        StoreWaypoints(c, points + first + 1, count - first - 1);
    }
    AssertSteered(context, c);
    context->lastSyncPosition = kAgNoPosition;  // the next position check sends the position
    return 1;
}

uint32_t ChCliCharacterMoveToPoint(ChCliCharacter *c, const AgentPosition &target) {
    ChCliContext *context = ChCliGetContext();
    const ChCliWorld &world = World(context);
    AgentPosition current;
    world.getPosition(&current, c->agentId);
    // Equal positions would give the heading (0, 0), which TurnCheck takes as no heading at all.
    if (target.x != current.x || target.y != current.y) {
        float u[2];
        UnitToward(current, target, u);
        ChCliCharacterSetHeading(c, u[0], u[1]);
    }
    // Comes before the early return, so the follow window opens even when no path is found.
    NoteMoveTime(context, c);
    if ((c->agentFlags & kChAgentNoMove) || (c->flags & kChCharImmobile)) {
        world.stopTrack(c->agentId);
    } else if (!SamePlace(world, current, target)) {
        AgentPosition points[kChRayPoints];
        uint32_t count = world.findPath(current, target, kChPathLength, kChRayPoints, points);
        count = count < kChRayPoints ? count : kChRayPoints;
        const uint32_t first = FirstAway(world, current, points, count);
        if (first == count)
            return 0;
        // Zero steering makes OnWaypointReached use the full speed factor. It also differs from
        // any unit direction by more than kChSteerChange, so the next key move tells the agent its
        // direction again.
        c->steerDirection[0] = c->steerDirection[1] = 0.0f;
        c->moveKind = 1;
        c->pathMode = 1;
        c->speedFactor = 1.0f;
        ++c->moveSequence;
        world.moveTo(c->agentId, points[first], 1.0f, 1, c->moveSequence);
        StoreWaypoints(c, points + first + 1, count - first - 1);
    }
    AssertSteered(context, c);
    context->lastSyncPosition = kAgNoPosition;
    return 1;
}

// Clearing the path along with the track keeps a late arrival from starting the next waypoint.
void ChCliCharacterStop(ChCliCharacter *c) {
    ChCliContext *context = ChCliGetContext();
    World(context).stopTrack(c->agentId);
    ChCliCharacterClearPath(c);
    NoteMoveTime(context, c);
    if (context->controlled == c)
        World(context).postUi(UI_MSG_CONTROLLED_MOVE_CANCELLED, 0);
}

// Only records the wanted direction; the turn itself comes from the timer, and for a character
// that is not controlled no check is armed. The vector need not have unit length.
void ChCliCharacterSetHeading(ChCliCharacter *c, float x, float y) {
    c->heading[0] = x;
    c->heading[1] = y;
    ArmTurnCheck(ChCliGetContext(), c);
}

void ChCliCharacterTurn(ChCliCharacter *c, float input) {
    ChCliContext *context = ChCliGetContext();
    const ChCliWorld &world = World(context);
    // The input is reset as well, so a turn begun earlier does not hold back TurnCheck once the
    // character can act again.
    if ((c->agentFlags & kChAgentCannotAct) || (c->flags & kChCharImmobile) || !(c->flags & kChCharControlled)) {
        c->turnInput = 0.0f;
        return;
    }
    if (c->flags & kChCharNeverTurns)
        return;
    c->turnInput = input;
    float angle, fraction;
    // Letting go stops the turn where it is, and the present facing becomes the angle to report.
    if (input == 0.0f) {
        angle = FacingAngle(world, c->agentId);
        fraction = 1.0f;
        world.stopTurn(c->agentId, 0);
    } else {
        // A held turn has no target angle, so kAgNoCoord with the sign of the input takes its
        // place. An input of -0.5 gives -kAgNoCoord and half of kChTurnRate.
        angle = input > 0.0f ? kAgNoCoord : -kAgNoCoord;
        fraction = std::fabs(input);
        world.turnTo(c->agentId, 0, angle, fraction * kChTurnRate);
    }
    // Sent only while standing still and when the pair differs from the last one, so a held key
    // does not repeat the same message.
    if (IsStill(world, c->agentId) && (angle != c->sentAngle || fraction != c->sentFraction))
        SendFacing(context, c, angle, fraction);
}

void ChCliCharacterSetAutoFace(ChCliCharacter *c, uint32_t on) {
    if (!on) {
        // A check already armed may stay: TurnCheck tests this flag and does nothing.
        c->flags &= ~kChCharAutoFace;
        return;
    }
    c->flags |= kChCharAutoFace;
    // During a cinematic only the flag is set, and the next event that arms a check brings the
    // turning back.
    if (!AvIsCinematicRunning())
        ArmTurnCheck(ChCliGetContext(), c);
}

// Leaves the stored waypoints and deadlines as they are, unlike ChCliCharacterStop.
void ChCliCharacterHalt(ChCliCharacter *c) {
    World(ChCliGetContext()).stop(c->agentId, 0);
}

uint32_t ChCliCharacterHasRecentTarget(const ChCliCharacter *c) {
    // A targetTime of 0 means no target was noted; the unsigned difference is right across a clock
    // wrap.
    return c->targetTime != 0 && World(ChCliGetContext()).getTime() - c->targetTime < kChRecentTarget;
}

// Runs the deadlines that are due and arms the timer for what remains or was newly asked for.
void ChCliCharacterOnTimer(ChCliCharacter *c, uint32_t due) {
    ChCliContext *context = ChCliGetContext();
    ASSERTMSG(c->timer.queued, "character timer fired while not armed");
    c->timer.queued = 0;
    // A server clock reset moves waiting timers by the reset's step, keeping
    // their delays; the deadlines move the same way.
    const uint32_t shift = due - c->timer.due;
    c->turnCheckDue += shift;
    c->followDue += shift;
    if ((c->deadlineBits & kChDeadlineTurnCheck) && due == c->turnCheckDue) {
        // Cleared before the call because ArmDeadline ignores a bit that is set, and the check
        // could not re-arm itself.
        c->deadlineBits &= ~kChDeadlineTurnCheck;
        ChCliCharacterTurnCheck(context, c);
    }
    if ((c->deadlineBits & kChDeadlineFollow) && due == c->followDue) {
        c->deadlineBits &= ~kChDeadlineFollow;
        ChCliCharacterFollowHeading(context, c);
    }
    // Needed even if a handler has already rescheduled, since a bit cleared after that would leave
    // the timer at a time that is over.
    Reschedule(context, c);
    ASSERTMSG(!c->timer.queued || static_cast<int32_t>(c->timer.due - due) >= 0, "character timer re-armed into the past");
}

// ---------------------------------------------------------------------------
// Server updates
// ---------------------------------------------------------------------------
void ChCliCharacterOnStat(ChCliCharacter *c, uint32_t kind, AgentId second, uint32_t value) {
    ChCliContext *context = ChCliGetContext();
    const ChCliWorld &world = World(context);
    switch (kind) {
    case 4:
    case 50:
        // The position is copied, so the snapshot stays where the other agent was at this moment.
        if (second != 0 && world.agentExists(second)) {
            world.getPosition(&c->targetSnapshot, second);
            const uint32_t now = world.getTime();
            // A clock reading of 0 is stored as 1, since 0 stands for no target in
            // HasRecentTarget.
            c->targetTime = now ? now : 1;
        }
        c->statValue = 0;
        break;
    case 60:
        c->statValue = 0;
        break;
    case 8:
        if (value) {
            // The flag goes up before the turn is stopped, and below it is cleared before
            // ArmTurnCheck, which refuses an immobile character.
            c->flags |= kChCharImmobile;
            StopTurning(context, c);
        } else {
            c->flags &= ~kChCharImmobile;
            ArmTurnCheck(context, c);
        }
        break;
    case 13:
        c->npcListMask = value;
        break;
    default:
        break;
    }
}

void ChCliCharacterOnValue(ChCliCharacter *c, uint32_t kind, uint32_t value) {
    // The counterpart of OnStat, whose kinds 4, 50 and 60 set this value back to 0.
    if (kind == 5 || kind == 51 || kind == 61)
        c->statValue = value;
}

void ChCliCharacterSetEquipment(ChCliCharacter *c, uint32_t slot, uint32_t item) {
    // A slot past the array is logged and dropped, so the write below stays in range.
    if (slot >= kChEquipmentSlots) {
        LogRateLimited(2, __FILE__, __LINE__, "ChCliCharacterSetEquipment: agent %u slot %u past the %u slots, dropped",
                       c->agentId, slot, kChEquipmentSlots);
        return;
    }
    c->equipment[slot] = item;
    // Only slot 0 decides the held item type.
    if (slot != 0)
        return;
    // Byte 4 of the item's data block is its type; an item the client does
    // not know holds nothing it can show.
    const ItCliItemData *data = item != 0 ? ItCliItemGetData(item) : nullptr;
    c->heldItemType = data ? data->holdKind : kChHeldItemNone;
}

void ChCliCharacterSetAgentFlags(ChCliCharacter *c, uint32_t flags) {
    ChCliContext *context = ChCliGetContext();
    const uint32_t old = c->agentFlags;
    // Stored before the reactions below, because ArmDeadline tests the character's own flags and
    // would refuse while the old kChAgentCannotAct was still there.
    c->agentFlags = flags;
    // Only changes count, so the same flags sent again stop nothing. From old 0b01 to new 0b10,
    // rose is 0b10 and fell is 0b01.
    const uint32_t rose = flags & ~old, fell = old & ~flags;
    // Movement and turning stop separately. Deadlines already armed stay, as TurnCheck and
    // FollowHeading test the flag themselves.
    if (rose & kChAgentCannotAct) {
        World(context).stop(c->agentId, 0);
        StopTurning(context, c);
    } else if (fell & kChAgentCannotAct) {
        ArmTurnCheck(context, c);
    }
    if (rose & kChAgentNoMove)
        World(context).stop(c->agentId, 0);
}
