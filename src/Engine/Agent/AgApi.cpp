// The agent queries of the game windows, the avatars and the camera, and the
// client's own control of display agents. Queries read the display set at
// the display clock.
#include <cmath>

#include "Engine/Agent/AgInt.h"

namespace {

// Rotation rates the client may ask for: from a hundredth of a half turn to
// ten whole turns a second.
constexpr float kAgMinRate = 0.031415928f;
constexpr float kAgMaxRate = 62.831856f;
constexpr float kAgMinModifier = 0.01f;
constexpr float kAgPi = 3.14159265358979f;

// A removed agent can still sit in its slot with the removed flag set, so both an empty slot and
// that flag are refused. Callers may use the result without a null check.
CAgent *DisplayAgent(uint32_t agentId) {
    CAgent *agent = AgSetGetAgent(&AgGetContext()->sets[kAgSetDisplay], agentId);
    ASSERTMSG(agent && !(agent->flags & kAgFlagRemoved), "unknown or removed agent");
    return agent;
}

uint32_t DisplayNow() {
    return AgGetContext()->sets[kAgSetDisplay].clock.clock;
}

// Edges count as inside. A NaN coordinate fails its comparisons and is refused.
bool InBounds(const AgentPosition &p) {
    const AgWorldRect &b = AgGetContext()->bounds;
    return p.x >= b.minX && p.x <= b.maxX && p.y >= b.minY && p.y <= b.maxY;
}

}  // namespace

// Unlike the display queries, this does not test the removed flag, so an agent marked removed
// still answers while its server slot holds it.
uint32_t AgGetAgent(uint32_t agentId, uint32_t *type, uint32_t *data) {
    AgContext *context = AgGetContext();
    const CAgent *agent = AgSetGetAgent(&context->sets[kAgSetServer], agentId);
    if (!agent) {
        *type = 0;
        *data = 0;
        return 0;
    }
    *type = agent->type;
    *data = agentId < context->notify.registrations.count ? context->notify.registrations[agentId].data : 0;
    return 1;
}

uint32_t AgAgentTestFlag(uint32_t agentId) {
    const CAgent *agent = AgSetGetAgent(&AgGetContext()->sets[kAgSetDisplay], agentId);
    return agent && !(agent->flags & kAgFlagRemoved) ? 1 : 0;
}

void AgGetAgentState(AgentPosition *position, uint32_t agentId) {
    *position = CAgentPositionAt(DisplayAgent(agentId), DisplayNow());
    // Clears the caller's copy only; the agent's own record is untouched.
    position->trapezoid = 0;
    ASSERTMSG(InBounds(*position), "agent outside the world bounds");
}

void AgGetAgentPoint(float xy[2], uint32_t agentId) {
    AgentPosition p;
    AgGetAgentState(&p, agentId);
    xy[0] = p.x;
    xy[1] = p.y;
}

void AgGetAgentDirection(float xy[2], uint32_t agentId) {
    const Vec2 d = CAgentDirectionAt(DisplayAgent(agentId), DisplayNow());
    xy[0] = d.x;
    xy[1] = d.y;
}

void AgGetAgentVelocity(float xy[2], uint32_t agentId) {
    // Velocity is read as stored, so unlike position and direction it needs no clock time.
    const CAgent *agent = DisplayAgent(agentId);
    xy[0] = agent->velocity.x;
    xy[1] = agent->velocity.y;
}

uint32_t AgGetAgentGroup(uint32_t agentId) {
    return DisplayAgent(agentId)->groupId;
}

void AgMoveTo(uint32_t agentId, const AgentPosition &position, float speedModifier, uint32_t movementFacing,
              uint32_t tag) {
    CAgent *agent = DisplayAgent(agentId);
    // The validity test refuses only a position with both coordinates infinite; the bounds test
    // also catches a single one.
    ASSERTMSG(AgPositionIsValid(position) && InBounds(position), "move goal outside the world bounds");
    ASSERTMSG(speedModifier >= kAgMinModifier && speedModifier <= 1.0f, "speed modifier outside 0.01..1");
    movementFacing &= 15;
    AgTrackTakeControl(agentId);
    // The mask comes first so that equal modes compare equal: a request of 18 becomes 2 and
    // matches a stored 2, and the modifier is not set again.
    if (speedModifier != agent->speedModifier || movementFacing != agent->facingMode)
        CAgentSetSpeedModifier(agent, speedModifier, movementFacing);
    // Stored before the order, so a stop or arrival posted from inside it carries the new tag.
    agent->moveTag = tag;
    CAgentMoveTo(agent, position, 0, kAgKeepPlane);
}

void AgStop(uint32_t agentId, uint32_t tag) {
    CAgent *agent = DisplayAgent(agentId);
    agent->moveTag = tag;
    CAgentStop(agent);
}

void AgRotateTo(uint32_t agentId, uint32_t tag, float heading, float rate) {
    CAgent *agent = DisplayAgent(agentId);
    ASSERTMSG(!std::isfinite(heading) || (heading >= -kAgPi && heading <= kAgPi), "heading outside -pi..pi");
    ASSERTMSG(rate > 0.0f, "rotation rate not above 0");
    // Zero and negative rates have already failed above; only positive ones are clamped, so 0.001
    // becomes about 0.0314 and 100 about 62.83.
    rate = rate < kAgMinRate ? kAgMinRate : rate > kAgMaxRate ? kAgMaxRate : rate;
    agent->rotationTag = tag;
    CAgentRotateTo(agent, heading, rate);
}

void AgStopRotation(uint32_t agentId, uint32_t tag) {
    CAgent *agent = DisplayAgent(agentId);
    agent->rotationTag = tag;
    CAgentStopRotation(agent);
}

void AgFace(uint32_t agentId, const float vector[2], uint32_t facingKind) {
    CAgent *agent = DisplayAgent(agentId);
    // Here a value above 15 is an error, while AgMoveTo masks its facing mode.
    ASSERTMSG(facingKind <= 15, "facing kind above 15");
    AgTrackTakeControl(agentId);
    CAgentFace(agent, Vec2{vector[0], vector[1]}, facingKind);
}

// Makes no display lookup, so the id is not checked here.
void AgReleaseControl(uint32_t agentId) {
    AgTrackReleaseControl(agentId);
}

void AgResyncAll() {
    AgTrackResyncAll();
}
