// The agent object: piecewise-linear movement from a start position, a
// motion start time and a velocity, and facing from a heading turning at a
// rate toward a target. Everything the agent will do is kept as clock times,
// so positions are computed on demand and no agent is visited per frame.
#include <cmath>

#include "Engine/Agent/AgInt.h"

namespace {

// Keeps an agent's motion as a base state plus a rate, and works out its position or heading for
// any clock time from that. Orders such as CAgentMoveTo, CAgentRotateTo and CAgentStop first bring
// the base to the present with Commit, then replace velocity, target or end time, and reschedule
// the agent. CAgentArrive and CAgentRotationDone finish a motion whose end time has come. Movement
// and rotation share motionStart, so neither can be moved to a new base time without the other. An
// end time of 0 means that no such motion is running.
constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 6.28318531f;

// Wrap-around comparison of agent clock times.
bool AtOrAfter(uint32_t t, uint32_t when) {
    // The signed difference keeps the order right across overflow: t = 5 and when = 0xFFFFFFFB
    // differ by 10, so t counts as later. This holds while the two times are less than half the
    // clock range apart.
    return static_cast<int32_t>(t - when) >= 0;
}

// Zero in a time field means "none", so a computed time that happens to wrap to 0 is moved to 1.
uint32_t NonZeroTime(uint32_t t) {
    return t ? t : 1;
}

// Corrects by one turn at most, so the input must lie within three half turns of zero. The
// difference of two wrapped angles does.
float WrapAngle(float a) {
    if (a > kPi)
        a -= kTwoPi;
    else if (a < -kPi)
        a += kTwoPi;
    return a;
}

float Clamp(float v, float lo, float hi) {
    return v < lo ? lo : v > hi ? hi : v;
}

bool IsDisplay(const CAgent *agent) {
    return agent->setIndex == kAgSetDisplay;
}

void CheckInGrid(const CAgent *agent, const AgentPosition &p) {
    ASSERTMSG(AgMapContains(&AgSetOf(agent)->map, p.x, p.y), "agent position outside the agent map");
}

// Only agents of the display set report. The tag is cleared after posting, so it goes out with one
// event only.
void PostRotationEvent(CAgent *agent, uint32_t kind) {
    if (!IsDisplay(agent))
        return;
    AgNotifyPost(kind, agent->Id(), 0, agent->rotationTag);
    agent->rotationTag = 0;
}

void ClearRotation(CAgent *agent) {
    agent->rotationEnd = 0;
    agent->rotationRate = 0.0f;
    agent->rotationTarget = 0.0f;
}

// Keeps the angle and the direction vector in step. CAgentFace goes the other way: it sets the
// vector and leaves the angle to be derived later.
void SetHeading(CAgent *agent, float heading) {
    agent->heading = heading;
    agent->facing = {std::cos(heading), std::sin(heading)};
}

// Brings the start position and heading to now, so an order can change the
// motion from here.
void Commit(CAgent *agent) {
    const uint32_t now = CAgentNow(agent);
    // CAgentExtrapolate asserts that the time is not past moveEnd, so a move that has run out must
    // be finished by CAgentArrive before an order commits.
    if (agent->moveEnd) {
        agent->start = CAgentExtrapolate(agent, now);
        CheckInGrid(agent, agent->start);
    }
    // This has to read the old motionStart, so the base time is replaced last. Setting it earlier
    // would lose the turn made so far.
    if (agent->rotationEnd)
        SetHeading(agent, CAgentHeadingRaw(agent, now));
    agent->motionStart = now;
}

}  // namespace

// Like the rotation events, these come from display agents only, and the tag is used up by the
// first event posted.
void CAgentPostMoveEvent(CAgent *agent, uint32_t kind) {
    if (!IsDisplay(agent))
        return;
    AgNotifyPost(kind, agent->Id(), 0, agent->moveTag);
    agent->moveTag = 0;
}

uint32_t CAgentNow(const CAgent *agent) {
    return AgSetOf(agent)->clock.clock;
}

bool CAgentIsMoving(const CAgent *agent) {
    return agent->moveEnd != 0;
}

bool CAgentIsRotating(const CAgent *agent) {
    return agent->rotationEnd != 0;
}

CAgent::CAgent(uint32_t set, uint32_t agentId, uint32_t agentType)
    : CAgentTimer(agentId), type(agentType), setIndex(set) {
    ASSERT(set < kAgSetCount);
}

CAgent::~CAgent() = default;

// Builds an agent that may join in the middle of a move: start, velocity and motionStart come from
// the spawn, and the present position is derived from them. The agent is stored before its type's
// create function runs and before any event is posted.
CAgent *CAgentInit(uint32_t setIndex, const AgSpawn &spawn) {
    ASSERTMSG(spawn.type >= kAgTypeFirst && spawn.type <= kAgTypeLast, "agent type outside 1..8");
    ASSERTMSG(spawn.groupRadius <= spawn.collisionRadius, "agent group radius above its collision radius");
    ASSERTMSG(AgPositionIsValid(spawn.position), "agent spawned without a position");
    AgContext *context = AgGetContext();
    auto *agent = new CAgent(setIndex, spawn.agentId, spawn.type);
    agent->key = spawn.key;
    agent->flags = spawn.flags & 0xFFu;
    agent->baseSpeed = spawn.baseSpeed;
    agent->speedModifier = spawn.speedModifier;
    agent->motionStart = spawn.motionStart;
    agent->facing = spawn.facing;
    agent->facingMode = spawn.facingMode;
    agent->collisionRadius = spawn.collisionRadius;
    agent->groupId = spawn.groupId;
    agent->groupRadius = spawn.groupRadius;
    AgSetStoreAgent(agent);
    AgTrackAddAgent(spawn.agentId);
    if (setIndex == kAgSetServer) {
        // Server agents alone get a type handler. It is registered before the created event is
        // posted for the agent.
        const AgTypeCreateFn create = context->types[spawn.type].create;
        ASSERTMSG(create, "agent of an unregistered type");
        uint32_t data = 0;
        const AgEventHandler handler = create(spawn.agentId, spawn.key, &data);
        AgNotifyRegister(spawn.agentId, handler, data);
        AgNotifyPost(kAgEventCreated, spawn.agentId, 0, 0);
    }
    agent->flags |= kAgFlagPlaced;
    agent->start = spawn.position;
    agent->start.trapezoid = 0;
    if (spawn.moveEnd) {
        agent->detourAttempts = spawn.detourAttempts;
        agent->velocity = spawn.velocity;
        agent->destination = spawn.destination;
        agent->goal = spawn.goal;
        agent->followedId = spawn.followedId;
        agent->moveEnd = spawn.moveEnd;
        // A destination other than the goal means the agent is on one leg of a longer way, so
        // CAgentArrive must go on to the goal.
        if (!AgSamePoint(spawn.destination, spawn.goal))
            agent->flags |= kAgFlagSegment;
    }
    // A spawn names the end of a rotation but not its target: the agent
    // keeps its heading, and the rotation ends at that time with it.
    agent->rotationEnd = spawn.rotationEnd;
    const uint32_t now = CAgentNow(agent);
    // The spawned move may already be past its end, which CAgentPositionAt handles and
    // CAgentExtrapolate would assert on.
    const AgentPosition p = CAgentPositionAt(agent, now);
    CAgentUpdateCells(agent, now, p);
    agent->nextObstacleCheck = NonZeroTime(now);
    agent->nextContactCheck = NonZeroTime(now);
    CAgentUpdateContacts(agent, now, p, 1, 0);
    CAgentReschedule(agent, now);
    return agent;
}

// From the end time on, the answer is the exact destination, so rounding in velocity and duration
// never shows at the end of a move.
AgentPosition CAgentPositionAt(const CAgent *agent, uint32_t t) {
    if (agent->moveEnd && AtOrAfter(t, agent->moveEnd))
        return agent->destination;
    return CAgentExtrapolate(agent, t);
}

AgentPosition CAgentExtrapolate(const CAgent *agent, uint32_t t) {
    ASSERTMSG(AgPositionIsValid(agent->start), "agent without a position extrapolated");
    ASSERTMSG(!agent->moveEnd || AtOrAfter(agent->moveEnd, t), "agent extrapolated past its move end");
    // The signed difference survives clock overflow; a time before motionStart gives a negative dt
    // and a point further back on the line.
    const float dt = static_cast<float>(static_cast<int32_t>(t - agent->motionStart));
    const AgWorldRect &b = AgGetContext()->bounds;
    // Velocity is in units per second and dt in milliseconds: 200 units per second for 500 ms adds
    // 100. The result is held inside the world bounds.
    const float x = agent->start.x + agent->velocity.x * 0.001f * dt;
    const float y = agent->start.y + agent->velocity.y * 0.001f * dt;
    return {Clamp(x, b.minX, b.maxX), Clamp(y, b.minY, b.maxY), agent->start.plane, 0};
}

// Does not stop at the rotation's end; CAgentHeadingAt does that. The angle is filled in from the
// facing vector on first need, which is why the agent is not const here.
float CAgentHeadingRaw(CAgent *agent, uint32_t t) {
    if (agent->heading == kAgNoCoord)
        agent->heading = std::atan2(agent->facing.y, agent->facing.x);
    if (!agent->rotationEnd)
        return agent->heading;
    // Turns the short way round. From heading 3.0 to target -3.0 the raw difference is -6.0,
    // wrapped about 0.28, so the angle grows through pi. An infinite target keeps its sign here
    // and gives an endless turn in that direction.
    const float delta = WrapAngle(agent->rotationTarget - agent->heading);
    const float rate = delta < 0.0f ? -agent->rotationRate : agent->rotationRate;
    const float dt = static_cast<float>(static_cast<int32_t>(t - agent->motionStart));
    const float turned = agent->heading + dt * 0.001f * rate;
    return WrapAngle(std::fmod(turned, kTwoPi));
}

float CAgentHeadingAt(CAgent *agent, uint32_t t) {
    // Times past the end are held at the end, so the heading does not swing beyond the target
    // before CAgentRotationDone runs.
    if (agent->rotationEnd && AtOrAfter(t, agent->rotationEnd))
        t = agent->rotationEnd;
    return CAgentHeadingRaw(agent, t);
}

// Without a rotation the stored vector is the answer, even while the angle is still unset after
// CAgentFace.
Vec2 CAgentDirectionAt(CAgent *agent, uint32_t t) {
    if (!agent->rotationEnd)
        return agent->facing;
    const float h = CAgentHeadingAt(agent, t);
    return {std::cos(h), std::sin(h)};
}

// Combines the exact bits of the stored base state, not of the present position. The code
// therefore stays the same while an agent merely walks on and changes when an order or arrival
// rewrites that state.
uint32_t CAgentSyncCode(const CAgent *agent) {
    return std::bit_cast<uint32_t>(agent->start.x) ^ std::bit_cast<uint32_t>(agent->start.y) ^ agent->start.plane ^
           std::bit_cast<uint32_t>(agent->velocity.x) ^ std::bit_cast<uint32_t>(agent->velocity.y);
}

// Starts one straight leg from where the agent is now. keepGoal marks it as part of a longer way
// to the goal; face turns the agent along the leg. It does not reschedule the agent: CAgentMoveTo
// does that after its own updates.
void CAgentStartMove(CAgent *agent, const AgentPosition &target, uint32_t keepGoal, uint32_t face) {
    ASSERTMSG(AgPositionIsValid(target) && AgPositionIsValid(agent->start), "agent move without positions");
    CheckInGrid(agent, target);
    Commit(agent);
    const uint32_t now = agent->motionStart;
    // Cleared after Commit, so the heading reached so far remains.
    if (!(agent->flags & kAgFlagRotateMoving))
        ClearRotation(agent);
    if (keepGoal) {
        agent->flags |= kAgFlagSegment;
    } else {
        agent->flags &= ~kAgFlagSegment;
        agent->detourAttempts = 0;
    }
    const float dx = target.x - agent->start.x, dy = target.y - agent->start.y;
    const float distSq = dx * dx + dy * dy;
    // The segment's end is where the agent is at its end time, for a jump
    // as for a walk.
    agent->destination = target;
    agent->destination.trapezoid = 0;
    // Within one unit the agent jumps to the target, which also avoids dividing by a zero
    // distance. The move still gets an end time 1 ms ahead, so it finishes through arrival like a
    // walk.
    if (distSq <= 1.0f) {
        agent->start = agent->destination;
        agent->velocity = {0.0f, 0.0f};
        agent->moveEnd = NonZeroTime(now + 1);
    } else {
        const float dist = std::sqrt(distSq);
        const float speed = agent->baseSpeed * agent->speedModifier;
        const Vec2 direction = {dx / dist, dy / dist};
        // An agent without speed never gets there: it waits as far ahead as
        // any agent time reaches.
        const float ms = speed > 0.0f ? std::floor(dist * 1000.0f / speed) : float(kAgFarAhead);
        // 100 units at speed 300 take 333 ms after rounding down; the missing fraction is covered
        // by the jump to destination at the end time. The cap keeps the end within reach of the
        // signed time comparison.
        const uint32_t duration = ms < float(kAgFarAhead) ? static_cast<uint32_t>(ms) : kAgFarAhead;
        agent->moveEnd = NonZeroTime(now + duration);
        agent->velocity = {direction.x * speed, direction.y * speed};
        if (face)
            CAgentFace(agent, direction, agent->facingMode);
    }
    AgTrackOnMove(agent);
}

// Gives a fresh order straight to the goal, dropping any leg in progress. followedId is only
// stored here. The position is taken after CAgentStartMove, whose Commit has brought start to the
// present.
void CAgentMoveTo(CAgent *agent, const AgentPosition &goal, uint32_t followedId, uint32_t currentPlane) {
    ASSERTMSG(agent->flags & kAgFlagPlaced, "move order to an agent not placed");
    agent->flags &= ~kAgFlagModifierSet;
    // Set before the move starts: extrapolation copies the plane from start, so the new plane
    // survives the Commit.
    if (currentPlane != kAgKeepPlane)
        agent->start.plane = currentPlane;
    agent->goal = goal;
    agent->goal.trapezoid = 0;
    agent->destination = agent->goal;
    agent->followedId = followedId;
    CAgentStartMove(agent, agent->goal, 0, 1);
    const uint32_t now = CAgentNow(agent);
    const AgentPosition p = agent->start;
    CAgentUpdateCells(agent, now, p);
    CAgentCheckObstacles(agent, now, p);
    CAgentCheckContacts(agent, now, p, 1, 0);
    CAgentUpdateContacts(agent, now, p, 1, 0);
    CAgentReschedule(agent, now);
}

// Ends the current leg at time t. If it was a leg on the way, the next one leads to the goal and
// no event is posted; otherwise the agent is put still on its goal and the arrival is reported.
void CAgentArrive(CAgent *agent, uint32_t t) {
    ASSERTMSG(AgPositionIsValid(agent->destination) && AgPositionIsValid(agent->goal), "agent arrived nowhere");
    // The segment ended exactly at its destination.
    agent->start = agent->destination;
    agent->velocity = {0.0f, 0.0f};
    // Must be 0 before CAgentStartMove or CAgentPlaceStill commits, or they would extrapolate past
    // the end of the finished move.
    agent->moveEnd = 0;
    if (agent->rotationEnd)
        SetHeading(agent, CAgentHeadingRaw(agent, t));
    agent->motionStart = t;
    if (agent->flags & kAgFlagSegment) {
        // Passing 0 for keepGoal clears the segment flag, so the next arrival is the final one.
        // The facing is left as it is.
        CAgentStartMove(agent, agent->goal, 0, 0);
        return;
    }
    const float dx = agent->destination.x - agent->goal.x, dy = agent->destination.y - agent->goal.y;
    ASSERTMSG(dx * dx + dy * dy <= 1.0f, "agent arrived away from its goal");
    CAgentPlaceStill(agent, agent->goal);
    CAgentPostMoveEvent(agent, kAgEventMoveArrived);
}

// Ends any move and drops goal and followed agent without posting an event; callers do that. A
// running rotation goes on, because Commit re-bases it before the position is replaced.
void CAgentPlaceStill(CAgent *agent, const AgentPosition &position) {
    ASSERTMSG(AgPositionIsValid(position), "agent put still nowhere");
    Commit(agent);
    agent->start = position;
    agent->start.trapezoid = 0;
    agent->velocity = {0.0f, 0.0f};
    agent->destination = kAgNoPosition;
    agent->goal = kAgNoPosition;
    agent->followedId = 0;
    agent->nextCellCheck = 0;
    agent->nextObstacleCheck = 0;
    agent->moveEnd = 0;
    AgTrackOnMove(agent);
}

void CAgentStop(CAgent *agent) {
    if (!(agent->flags & kAgFlagPlaced))
        return;
    // Posted whether or not the agent was moving, and before the goal and the followed agent are
    // cleared.
    CAgentPostMoveEvent(agent, kAgEventMoveStopped);
    Commit(agent);
    CAgentPlaceStill(agent, agent->start);
    const uint32_t now = CAgentNow(agent);
    CAgentUpdateContacts(agent, now, agent->start, 1, 0);
    CAgentReschedule(agent, now);
}

// Puts the agent at a position at once, ending a move without an event.
void CAgentPlace(CAgent *agent, const AgentPosition &position) {
    if (agent->moveEnd) {
        CAgentPlaceStill(agent, position);
    } else {
        // At rest the velocity is zero, so the position can be replaced without a Commit, and a
        // running rotation keeps its time base.
        agent->start = position;
        agent->start.trapezoid = 0;
        AgTrackOnMove(agent);
    }
    const uint32_t now = CAgentNow(agent);
    const AgentPosition p = agent->start;
    CAgentUpdateCells(agent, now, p);
    agent->nextObstacleCheck = 0;
    CAgentCheckContacts(agent, now, p, 1, 1);
    CAgentUpdateContacts(agent, now, p, 1, 1);
    CAgentReschedule(agent, now);
}

void CAgentSetSpeed(CAgent *agent, float speed) {
    ASSERTMSG(speed >= 0.0f, "agent speed below 0");
    Commit(agent);
    agent->baseSpeed = speed;
    // The velocity and end time of a running move were worked out from the old speed, so the same
    // goal is ordered again. An agent put still has no valid goal and only stores the speed.
    if ((agent->flags & kAgFlagPlaced) && AgPositionIsValid(agent->goal))
        CAgentMoveTo(agent, agent->goal, agent->followedId, kAgKeepPlane);
}

// Takes effect with the next move: a running one keeps its velocity and end time. CAgentMoveTo
// clears the flag set here but keeps the modifier and facing mode.
void CAgentSetSpeedModifier(CAgent *agent, float modifier, uint32_t facingMode) {
    ASSERTMSG(modifier >= 0.01f && modifier <= 1.0f, "agent speed modifier outside 0.01..1");
    ASSERTMSG(facingMode <= 15, "agent movement facing mode above 15");
    ASSERTMSG(agent->flags & kAgFlagPlaced, "speed modifier for an agent not placed");
    agent->flags |= kAgFlagModifierSet;
    agent->facingMode = facingMode;
    agent->speedModifier = modifier;
}

void CAgentSetFlags(CAgent *agent, uint32_t bits) {
    ASSERTMSG(agent->flags & kAgFlagPlaced, "flags for an agent not placed");
    const uint32_t old = agent->flags;
    // The bits in kAgFlagsKept belong to the agent's own state and come from the old value,
    // whatever the caller passes.
    agent->flags = (bits & ~kAgFlagsKept) | (old & kAgFlagsKept);
    if ((old ^ agent->flags) & kAgFlagNotObstacle) {
        ASSERTMSG(!agent->moveEnd, "obstacle flag changed on a moving agent");
        // Placing the agent where it already stands repeats the cell and contact updates with the
        // changed flag.
        CAgentPlace(agent, agent->start);
    }
}

// Sets the facing relative to the movement direction v. For v = (1, 0): kind 1 faces along it, 4
// backwards, 7 gives (0, -1) and 8 gives (0, 1); kinds 2 and 3 lean forward to (2, -1) and (2, 1),
// 5 and 6 backward to (-1, -1) and (-1, 1). Other kinds keep the facing.
void CAgentFace(CAgent *agent, const Vec2 &v, uint32_t kind) {
    // The stored angle no longer matches, so it is marked unset and CAgentHeadingRaw derives it
    // from the vector when needed.
    agent->heading = kAgNoCoord;
    Vec2 f = agent->facing;
    bool normalise = false;
    switch (kind) {
    case 1: f = v; break;
    case 2: f = {2.0f * v.x + v.y, 2.0f * v.y - v.x}; normalise = true; break;
    case 3: f = {2.0f * v.x - v.y, 2.0f * v.y + v.x}; normalise = true; break;
    case 4: f = {-v.x, -v.y}; break;
    case 5: f = {v.y - v.x, -v.x - v.y}; normalise = true; break;
    case 6: f = {-v.x - v.y, v.x - v.y}; normalise = true; break;
    case 7: f = {v.y, -v.x}; break;
    case 8: f = {-v.y, v.x}; break;
    default: break;
    }
    // Kinds 1, 4, 7 and 8 only swap or negate components and keep the length of v. The mixed ones
    // are longer and are scaled back to about unit length.
    if (normalise) {
        float scale = f.x * f.x + f.y * f.y;
        if (!(scale > 0.0f) || !std::isfinite(scale))
            return;  // no direction to face: the facing stays
        MathFastRsqrt(&scale);
        f = {f.x * scale, f.y * scale};
    }
    agent->facing = f;
}

// A moving agent ignores the order unless its flags allow turning while moving. The end time is
// the short-way angle divided by the rate: 0.28 radians at 1 radian per second take about 280 ms.
void CAgentRotateTo(CAgent *agent, float target, float rate) {
    ASSERTMSG(agent->flags & kAgFlagPlaced, "rotation order to an agent not placed");
    if (agent->moveEnd && !(agent->flags & kAgFlagRotateMoving))
        return;
    // The running rotation is brought to now with its own target and rate
    // before the new ones replace them.
    Commit(agent);
    const uint32_t now = agent->motionStart;
    const float heading = CAgentHeadingRaw(agent, now);
    agent->rotationTarget = target;
    agent->rotationRate = rate;
    uint32_t end;
    if (std::isfinite(target)) {
        const float delta = std::fabs(WrapAngle(target - heading));
        // With rate 0 the quotient is infinite, or not a number when there is nothing to turn.
        // Both fail the comparison below, and the end goes far ahead.
        const float ms = std::floor(delta * 1000.0f / rate);
        end = now + (ms < float(kAgFarAhead) ? static_cast<uint32_t>(ms) : kAgFarAhead);
    } else {
        // A target that is not finite never counts as reached, so the agent keeps turning until
        // another order or the far end time.
        end = now + kAgFarAhead;
    }
    agent->rotationEnd = NonZeroTime(end);
    CAgentReschedule(agent, now);
}

void CAgentRotationDone(CAgent *agent, uint32_t t) {
    const bool toTarget = std::isfinite(agent->rotationTarget) && agent->rotationRate > 0.0f;
    // The duration was rounded down, so the exact target is taken instead of the computed angle.
    // Without a reachable target the angle at t is used, read before Commit changes the time base.
    const float heading = toTarget ? agent->rotationTarget : CAgentHeadingRaw(agent, t);
    Commit(agent);
    // Comes after Commit, which has just written the heading for the present time and may have
    // turned past the target.
    SetHeading(agent, heading);
    ClearRotation(agent);
    PostRotationEvent(agent, kAgEventRotationArrived);
}

void CAgentStopRotation(CAgent *agent) {
    if (!(agent->flags & kAgFlagPlaced))
        return;
    PostRotationEvent(agent, kAgEventRotationStopped);
    // Commit needs the rotation still in place to store the heading reached; clearing first would
    // snap the agent back to where the turn began.
    Commit(agent);
    ClearRotation(agent);
    CAgentReschedule(agent, CAgentNow(agent));
}

void CAgentSetGroup(CAgent *agent, uint32_t groupId) {
    agent->groupId = groupId;
    if (IsDisplay(agent))
        AgNotifyPost(kAgEventGroupChanged, agent->Id(), 0, groupId);
}

// Brings a display agent in line with its server twin, reading the server's motion at the display
// clock's time, which may differ from the server's own.
void CAgentCopyFrom(CAgent *display, CAgent *server, uint32_t withHeading) {
    const uint32_t td = CAgentNow(display), ts = CAgentNow(server);
    if (display->moveEnd)
        CAgentStop(display);
    const AgentPosition p = CAgentPositionAt(server, td);
    ASSERTMSG(AgPositionIsValid(p), "server agent without a position copied");
    CAgentPlace(display, p);
    // The move is repeated only if the display time lies between the server's present and the
    // move's end. Otherwise the copied position stands alone.
    if (server->moveEnd && AtOrAfter(td, ts) && AtOrAfter(server->moveEnd, td)) {
        CAgentSetSpeedModifier(display, server->speedModifier, server->facingMode);
        CAgentMoveTo(display, server->goal, server->followedId, kAgKeepPlane);
    }
    if (!withHeading)
        return;
    if (display->rotationEnd)
        CAgentStopRotation(display);
    // Written after the display's own rotation is stopped, since that stop stores a heading of its
    // own.
    SetHeading(display, CAgentHeadingAt(server, td));
    if (server->rotationEnd && server->rotationRate > 0.0f && AtOrAfter(td, ts) &&
        AtOrAfter(server->rotationEnd, td))
        CAgentRotateTo(display, server->rotationTarget, server->rotationRate);
}

// Takes the agent out of play but does not delete it. The removed flag makes a second call do
// nothing, so the server's removed event is posted once.
void CAgentRemove(CAgent *agent) {
    if (agent->flags & kAgFlagRemoved)
        return;
    if (AgPositionIsValid(agent->start)) {
        // Read before placing, because CAgentPlace ends the move from which the position is
        // computed.
        const AgentPosition here = CAgentPositionAt(agent, CAgentNow(agent));
        agent->flags &= ~kAgFlagPlaced;
        CAgentPlace(agent, here);
    }
    // Nothing is predicted for a removed agent any more.
    ClearRotation(agent);
    // CAgentPlace above may have set checks and a timer again, so these are cleared after it.
    agent->nextContactCheck = 0;
    AgTimerCancel(agent);
    if (agent->setIndex == kAgSetServer)
        AgNotifyPost(kAgEventRemoved, agent->Id(), 0, 0);
    agent->flags |= kAgFlagRemoved;
}
