// What wakes an agent: the end of its move or rotation, its next map cell,
// an obstacle of the pathing data or another agent ahead. Each is predicted
// as a clock time (at most 60 s ahead) and the agent sleeps on its set's
// clock until the earliest of them.
#include <algorithm>
#include <cmath>

#include "Engine/Agent/AgInt.h"

namespace {

// The sweep's seconds beyond which an obstacle is "not within any horizon".
constexpr float kFarSweepSeconds = 536870.9375f;

// Zero means "no prediction", so it is never due. The signed difference keeps the test right when
// the ms clock wraps: when = 0xFFFFFFF0 and t = 0x10 differ by 0x20, so the time counts as passed.
// Times must lie within 2^31 ms of each other.
bool DueBy(uint32_t when, uint32_t t) {
    return when && static_cast<int32_t>(t - when) >= 0;
}

// A sum of clock and delay can wrap to exactly 0, which DueBy and CAgentReschedule read as "no
// prediction". Such a check is moved to 1 instead of being lost.
uint32_t NonZero(uint32_t t) {
    return t ? t : 1;
}

bool HasVelocity(const CAgent *agent) {
    return agent->velocity.x != 0.0f || agent->velocity.y != 0.0f;
}

bool IsSolid(const CAgent *agent) {
    return agent->flags & kAgFlagSolid;
}

// The max edges are multiplied as they stand, so a rect whose min equals its max has no area.
void RectBounds(const AgCellRect &r, float bounds[4]) {
    bounds[0] = r.minX * kAgCellSize;
    bounds[1] = r.minY * kAgCellSize;
    bounds[2] = r.maxX * kAgCellSize;
    bounds[3] = r.maxY * kAgCellSize;
}

// A check time ahead, in whole ms: at least 1, at most the 60 s cap.
uint32_t CappedMs(float seconds) {
    // The comparison is also false for infinity and NaN, so both end at the cap and never reach
    // the conversion. The lower bound of 1 keeps a check from falling on the present ms and waking
    // the agent again without time passing.
    const float ms = seconds * 1000.0f;
    return std::max(1u, MathCeilToUint(ms < float(kAgCheckCapMs) ? ms : float(kAgCheckCapMs)));
}

// cos(angle between a and b) > 0.5, without dividing.
bool WithinSixtyDegrees(const Vec2 &a, const Vec2 &b) {
    // For a = (1, 0) and b = (1, 1) the dot product 1 beats 0.71, so b is within. For b = (1, 2)
    // it is 1 against 1.12, so it is not. If either vector is zero, 0 > 0 fails and the answer is
    // false.
    const float dot = a.x * b.x + a.y * b.y;
    return dot > 0.5f * std::sqrt(a.x * a.x + a.y * a.y) * std::sqrt(b.x * b.x + b.y * b.y);
}

// Walks the set bits of a bit array in increasing order.
uint32_t NextAgent(const CBitArray *bits, uint32_t from) {
    // For from = 37 the search starts in word 1 with its lowest 5 bits masked off. The bound check
    // covers callers that pass id + 1 after the last bit of the array.
    if (from / 32 >= bits->count)
        return kBitArrayNone;
    return BitArrayFindSet(bits, from / 32, ~0u << (from % 32));
}

// Looks the id up in the agent's own set, because the bits come from that set's map. A null here
// means that an agent went away without leaving the map.
CAgent *Candidate(CAgent *self, uint32_t id) {
    CAgent *other = AgSetGetAgent(AgSetOf(self), id);
    ASSERTMSG(other, "agent map names an agent that is gone");
    return other;
}

// The sweep is bounded by the agent's layer 0 rect, so that rect must be current for p. This is
// why OnTimer updates the cells before it checks obstacles, and checks obstacles again when the
// cells change.
float Sweep(CAgent *agent, const AgentPosition &p, const Vec2 &velocity, Vec2 *hit, float *hitDistance) {
    float bounds[4];
    RectBounds(agent->cells[0], bounds);
    const float seconds = AgPath().query(p, velocity, agent->collisionRadius, bounds, hit, hitDistance);
    ASSERTMSG(seconds >= 0.0f, "obstacle sweep before its start");
    return seconds;
}

// Time on one axis until the circle's leading edge passes the edge of a stored rect. With the edge
// at 600, position 540, radius 30 and velocity 120, 30 units remain, which gives 0.25 s or 250 ms.
uint32_t CellCrossingMs(const CAgent *agent, float position, float velocity, float radius, bool layer0Open,
                        int8_t min0, int8_t max0, int8_t min1, int8_t max1) {
    if (velocity == 0.0f)
        return kAgFarAhead;
    float ahead0, ahead1;
    if (velocity > 0.0f) {
        ahead0 = max0 * kAgCellSize - (position + radius);
        ahead1 = max1 * kAgCellSize - (position + radius);
    } else {
        ahead0 = (position - radius) - min0 * kAgCellSize;
        ahead1 = (position - radius) - min1 * kAgCellSize;
    }
    (void)agent;
    // An agent kept out of layer 0 has its rect parked at the grid corner. A distance to that rect
    // would mean nothing, so only layer 1 counts.
    float ahead = layer0Open ? ahead1 : std::min(ahead0, ahead1);
    // A leading edge already past the rect gives 0, which CappedMs turns into a check after 1 ms.
    if (ahead < 0.0f)
        ahead = 0.0f;
    return CappedMs(ahead / std::fabs(velocity));
}

}  // namespace

// The steps run in a fixed order because each builds on the one before. Arrival settles the
// position, the cells bound the obstacle sweep and the contact search, and a detour or stop found
// on the way changes the velocity that the contact checks use.
void CAgent::OnTimer() {
    // A speed modifier still waiting for its move order keeps waiting; the
    // agent's other predictions run as usual.
    const uint32_t t = CAgentNow(this);
    AgentPosition p = CAgentPositionAt(this, t);
    const bool arrived = DueBy(moveEnd, t);
    if (arrived) {
        CAgentArrive(this, t);
        p = start;
    }
    if (DueBy(rotationEnd, t))
        CAgentRotationDone(this, t);
    uint32_t cellsChanged = 0;
    if (DueBy(nextCellCheck, t) || arrived)
        cellsChanged = CAgentUpdateCells(this, t, p);
    uint32_t blocked = 0;
    if (DueBy(nextObstacleCheck, t) || arrived || cellsChanged)
        blocked = CAgentCheckObstacles(this, t, p);
    uint32_t contacts = 0;
    bool checked = true;
    // A check that is due must start from scratch, since the pending time has run out and
    // CAgentCheckContacts asserts that a kept one is still ahead. After a mere cell change the
    // pending time stays and can only get earlier. A blocked move has a new velocity, so its old
    // prediction is dropped.
    if (DueBy(nextContactCheck, t) || arrived)
        contacts = CAgentCheckContacts(this, t, p, 1, 0);
    else if (cellsChanged || blocked)
        contacts = CAgentCheckContacts(this, t, p, blocked, 0);
    else
        checked = false;
    // Other agents' predictions depend on this one's movement, so they are refreshed when it
    // changed. A cell change alone passes full = 0, which agents that are no obstacle skip.
    if (checked && (arrived || cellsChanged || blocked || contacts))
        CAgentUpdateContacts(this, t, p, arrived || blocked || contacts, 0);
    // Must come last, as the steps above rewrite the times from which the timer is set.
    CAgentReschedule(this, t);
}

// Sets the one timer to the earliest prediction. With t = 1000, moveEnd = 1400 and nextCellCheck =
// 990, the second is overdue, so the timer is set for 1000. A wake at the horizon finds nothing
// due and simply schedules again. t must be the clock of the agent's own set.
void CAgentReschedule(CAgent *agent, uint32_t t) {
    // Delays are capped at kAgFarAhead, so this value survives only when all five times are 0, and
    // the timer is then cancelled.
    uint32_t earliest = 0xFFFFFFFFu;
    for (const uint32_t when : {agent->moveEnd, agent->rotationEnd, agent->nextCellCheck, agent->nextObstacleCheck,
                                agent->nextContactCheck}) {
        if (!when)
            continue;
        // A time already passed is due now; one beyond the horizon waits
        // at the horizon.
        const int32_t delay = static_cast<int32_t>(when - t);
        const uint32_t capped = delay < 0 ? 0 : std::min(static_cast<uint32_t>(delay), kAgFarAhead);
        earliest = std::min(earliest, capped);
    }
    if (earliest == 0xFFFFFFFFu) {
        AgTimerCancel(agent);
        return;
    }
    if (agent->setIndex == kAgSetServer)
        AgTimerSchedule(agent, t + earliest);
    else
        AgTimerScheduleDisplay(agent, t + earliest);
}

// Moves the agent's rects in both map layers to fit p and predicts when it leaves them. Returns
// nonzero if either layer changed. It must be called again whenever the velocity changes, because
// the prediction rests on it.
uint32_t CAgentUpdateCells(CAgent *agent, uint32_t t, const AgentPosition &p) {
    agent->nextCellCheck = 0;
    // Half the contact gap is added to the radius, so that two agents of one type already have
    // overlapping circles when the space between them is the whole gap.
    const float radius = agent->collisionRadius + 0.5f * AgTypeContactGap(agent->type);
    const bool placed = (agent->flags & kAgFlagPlaced) && AgPositionIsValid(p);
    // Layer 0 holds the agents that others can run into, layer 1 every placed agent.
    // CAgentCheckContacts searches layer 0 for what is in this agent's way; CAgentUpdateContacts
    // searches layer 1 for those that may run into it.
    const bool layer0Open = agent->flags & kAgFlagNotObstacle;
    AgCellRect rect0{}, rect1{};
    if (placed) {
        rect1 = AgMapCellRectOf(p, radius);
        if (!layer0Open)
            rect0 = rect1;
    }
    AgMap *map = &AgSetOf(agent)->map;
    // An empty rect sits at the grid's corner so that clamping leaves it empty.
    if (!placed || layer0Open)
        rect0 = {map->grid.minX, map->grid.minY, map->grid.minX, map->grid.minY};
    if (!placed)
        rect1 = rect0;
    uint32_t changed = AgMapMove(map, 0, agent->Id(), &agent->cells[0], rect0);
    changed |= AgMapMove(map, 1, agent->Id(), &agent->cells[1], rect1);
    if (!placed)
        return changed;
    // Measures from the rects now stored in the agent, not from rect0 and rect1, since the map may
    // have clamped them.
    const AgCellRect &c0 = agent->cells[0], &c1 = agent->cells[1];
    const uint32_t msX = CellCrossingMs(agent, p.x, agent->velocity.x, radius, layer0Open, c0.minX, c0.maxX, c1.minX,
                                        c1.maxX);
    const uint32_t msY = CellCrossingMs(agent, p.y, agent->velocity.y, radius, layer0Open, c0.minY, c0.maxY, c1.minY,
                                        c1.maxY);
    // A standing agent gets kAgFarAhead on both axes, so nextCellCheck stays 0.
    const uint32_t ms = std::min(msX, msY);
    if (ms < kAgFarAhead)
        agent->nextCellCheck = NonZero(t + ms);
    return changed;
}

// Predicts when the agent touches an obstacle of the pathing data. When it touches one now, it is
// stopped or sent around, and the loop sweeps again with the new velocity. Returns 1 if an
// obstacle was touched, even if the move went on unchanged.
uint32_t CAgentCheckObstacles(CAgent *agent, uint32_t t, const AgentPosition &p) {
    uint32_t changed = 0;
    for (;;) {
        if (!HasVelocity(agent) || !IsSolid(agent)) {
            agent->nextObstacleCheck = 0;
            return changed;
        }
        Vec2 hit;
        float hitDistance;
        const float seconds = Sweep(agent, p, agent->velocity, &hit, &hitDistance);
        // Rounds to the nearest ms, so 0.0004 s becomes 0 and counts as touching, while 0.0006 s
        // becomes 1. The far limit keeps the result below 2^31, which the cast and the signed
        // clock comparisons need.
        const uint32_t ms = seconds > kFarSweepSeconds
                                ? kAgFarAhead
                                : static_cast<uint32_t>(std::nearbyint(static_cast<double>(seconds * 1000.0f)));
        if (ms != 0) {
            agent->nextObstacleCheck = ms == kAgFarAhead ? 0 : NonZero(t + ms);
            return changed;
        }
        // Touching an obstacle now.
        changed = 1;
        const float reach = hitDistance + agent->collisionRadius;
        const float reach2 = reach * reach;
        const AgentPosition blocker = {hit.x, hit.y, p.plane, 0};
        const float gx = agent->goal.x - hit.x, gy = agent->goal.y - hit.y;
        // With kAgFlagNoGoalStop set, a goal this close to the obstacle goes on to CAgentDetour,
        // which refuses it by the same distance test, and the move continues.
        if (!(agent->flags & kAgFlagNoGoalStop) && gx * gx + gy * gy < reach2) {
            // The goal lies behind the obstacle: stop short of it.
            CAgentPostMoveEvent(agent, kAgEventMoveStopped);
            CAgentPlaceStill(agent, p);
            continue;
        }
        // The counter is shared with CAgentCheckContacts and advances even if no detour is found,
        // so the two together cannot try without end.
        if (agent->detourAttempts++ < kAgDetourLimit) {
            const AgentPosition d = CAgentDetour(agent, p, blocker, reach2);
            if (AgPositionIsValid(d)) {
                CAgentStartMove(agent, d, 1, 0);
                // The agent has not moved, but its velocity is new, so the crossing time must be
                // predicted anew before the next sweep.
                CAgentUpdateCells(agent, t, p);
                continue;
            }
        }
        // No way around: the move goes on until the next order corrects it.
        agent->nextObstacleCheck = 0;
        // With no check time set, the sweep next runs when the agent changes cells or arrives.
        return changed;
    }
}

// Finds a point beside p, square to the velocity and away from blocker b. For p = (0, 0), goal =
// (100, 0), b = (30, -5), reach2 = 400 and velocity (100, 0), the blocker is 5 units off the line
// on the clockwise side. The step is about 20 + 10 - 5 = 25 units to the other side, so d = (0,
// 25). Returns kAgNoPosition when there is no such point.
AgentPosition CAgentDetour(CAgent *agent, const AgentPosition &p, const AgentPosition &b, float reach2) {
    const AgentPosition &goal = agent->goal;
    ASSERTMSG(AgPositionIsValid(goal), "detour without a goal");
    if (goal.x == p.x && goal.y == p.y)
        return kAgNoPosition;  // already there: nothing to go around
    const float gx = goal.x - b.x, gy = goal.y - b.y;
    if (gx * gx + gy * gy <= reach2)
        return kAgNoPosition;
    // Signed distance of the blocker from the line of travel, positive on
    // its clockwise side.
    const float lx = goal.x - p.x, ly = goal.y - p.y;
    // Cannot be zero, as a goal equal to p has returned above.
    const float len = std::sqrt(lx * lx + ly * ly);
    const Vec2 normal = {ly / len, -lx / len};
    const float side = (b.x - p.x) * normal.x + (b.y - p.y) * normal.y;
    float reach = reach2;
    if (reach > 0.0f)
        MathFastSqrt(&reach);
    else
        reach = 0.0f;
    // The approximate root may fall a little short of a blocker's true
    // offset; the step aside is then the least one, 10 units.
    const float offset = std::min(std::fabs(side), reach);
    const float clearance = reach + 10.0f - offset;
    const Vec2 v = agent->velocity;
    Vec2 away = side >= 0.0f ? Vec2{-v.y, v.x} : Vec2{v.y, -v.x};
    const float awayLen = std::sqrt(away.x * away.x + away.y * away.y);
    // Without velocity there is no side to step to. The negated test also catches NaN.
    if (!(awayLen > 0.0f))
        return kAgNoPosition;
    away = {away.x / awayLen, away.y / awayLen};
    const AgentPosition d = {p.x + away.x * clearance, p.y + away.y * clearance, p.plane, 0};
    if (!AgMapContains(&AgSetOf(agent)->map, d.x, d.y))
        return kAgNoPosition;
    if (!AgPath().isPointOpen(d) || !CAgentCanOccupy(agent, p, d))
        return kAgNoPosition;
    // d was given p's plane without a check, so the way to it is walked and refused if one of its
    // points lies on another plane.
    AgentPosition points[4];
    uint32_t count = 0;
    AgPath().walkDirection(p, {d.x - p.x, d.y - p.y}, 1, 4, &count, points);
    for (uint32_t i = 0; i < count && i < 4; ++i)
        if (points[i].plane != p.plane)
            return kAgNoPosition;
    return d;
}

// Tells whether the agent can set out from one point towards the other: no agent within sixty
// degrees of the way may already be in contact, and the sweep must be free at the start. It does
// not test the whole way.
uint32_t CAgentCanOccupy(CAgent *agent, const AgentPosition &from, const AgentPosition &to) {
    AgMap *map = &AgSetOf(agent)->map;
    // Uses its own scratch array, so the scanScratch bits of CAgentCheckContacts, which reaches
    // this through CAgentDetour, stay intact.
    CBitArray &near = map->occupyScratch;
    AgMapQueryRect(map, &near, 0, agent->cells[0]);
    const uint32_t now = CAgentNow(agent);
    const Vec2 way = {to.x - from.x, to.y - from.y};
    for (uint32_t id = NextAgent(&near, 0); id != kBitArrayNone; id = NextAgent(&near, id + 1)) {
        if (id == agent->Id())
            continue;
        CAgent *other = Candidate(agent, id);
        ASSERTMSG(!(other->flags & kAgFlagNotObstacle), "agent map layer 0 holds a non-obstacle");
        const AgentPosition q = CAgentPositionAt(other, now);
        const Vec2 r = {q.x - from.x, q.y - from.y};
        if (WithinSixtyDegrees(way, r) && r.x * r.x + r.y * r.y <= AgContactDistanceSq(other, agent))
            return 0;
    }
    const float wayLen = std::sqrt(way.x * way.x + way.y * way.y);
    const float speed = agent->baseSpeed * agent->speedModifier;
    const Vec2 velocity = wayLen > 0.0f ? Vec2{way.x / wayLen * speed, way.y / wayLen * speed} : Vec2{0.0f, 0.0f};
    Vec2 hit;
    float hitDistance;
    // Half a ms is where CAgentCheckObstacles begins to round to 0. A shorter free way would count
    // as touching again at once.
    return Sweep(agent, from, velocity, &hit, &hitDistance) >= 0.0005f;
}

// Predicts when the agent runs into another one and deals with a contact that exists now. With t =
// 1000 and a pending check at 1300, next starts at 300; a contact 0.25 s away lowers it to 250, so
// the check moves to 1250.
uint32_t CAgentCheckContacts(CAgent *agent, uint32_t t, const AgentPosition &p, uint32_t fromScratch,
                             uint32_t force) {
    uint32_t next = kAgFarAhead;
    if (!fromScratch && agent->nextContactCheck) {
        const int32_t pending = static_cast<int32_t>(agent->nextContactCheck - t);
        ASSERTMSG(pending > 0, "agent contact check left behind its clock");
        next = static_cast<uint32_t>(pending);
    }
    uint32_t changed = 0;
    AgMap *map = &AgSetOf(agent)->map;
    CBitArray &near = map->scanScratch;
    bool restart = true;
    while (restart) {
        restart = false;
        AgMapQueryRect(map, &near, 0, agent->cells[1]);
        for (uint32_t id = NextAgent(&near, 0); id != kBitArrayNone; id = NextAgent(&near, id + 1)) {
            if (id == agent->Id())
                continue;
            CAgent *g = Candidate(agent, id);
            ASSERTMSG(!(g->flags & kAgFlagNotObstacle), "agent map layer 0 holds a non-obstacle");
            const AgentPosition q = CAgentPositionAt(g, t);
            const Vec2 r = {q.x - p.x, q.y - p.y};
            const Vec2 w = {g->velocity.x - agent->velocity.x, g->velocity.y - agent->velocity.y};
            // d is the squared distance, s the squared relative speed, and k is negative while the
            // two approach each other. For r = (100, 0) and w = (-50, 0), k is -5000.
            const float d = r.x * r.x + r.y * r.y, s = w.x * w.x + w.y * w.y, k = r.x * w.x + r.y * w.y;
            // Passing force drops only the demand that the two approach. The agent must still be
            // moving, both must be solid and apart, and the other must lie ahead.
            if (!(k <= 0.0f || force) || !agent->moveEnd || !IsSolid(agent) || !IsSolid(g) ||
                (q.x == p.x && q.y == p.y) || !WithinSixtyDegrees(agent->velocity, r))
                continue;
            const float c = AgContactDistanceSq(g, agent);
            if (d > c) {
                const float tc = AgTimeToContact(d, s, k, c);
                // Compared as floats before the conversion, so an infinite time never replaces
                // next.
                if (tc * 1000.0f < float(next))
                    next = CappedMs(tc);
                continue;
            }
            // Touching.
            if (g->Id() != agent->followedId) {
                const bool atGoal = agent->start.x == agent->goal.x && agent->start.y == agent->goal.y &&
                                    agent->start.plane == agent->goal.plane;
                if (!atGoal && agent->detourAttempts++ < kAgDetourLimit) {
                    const AgentPosition e = CAgentDetour(agent, p, q, c);
                    if (AgPositionIsValid(e)) {
                        CAgentStartMove(agent, e, 1, 0);
                        CAgentCheckObstacles(agent, t, p);
                        // Runs after the obstacle check, which may have changed the velocity once
                        // more, so the crossing time fits the final one.
                        CAgentUpdateCells(agent, t, p);
                        changed = 1;
                        // The agent's movement has changed, so the candidates already passed must
                        // be judged again.
                        restart = true;
                        break;
                    }
                }
                CAgentPostMoveEvent(agent, kAgEventMoveStopped);
            } else {
                CAgentPostMoveEvent(agent, kAgEventMoveArrived);
            }
            CAgentPlaceStill(agent, p);
            changed = 1;
            restart = true;
            break;
        }
    }
    agent->nextContactCheck = next == kAgFarAhead ? 0 : NonZero(t + next);
    return changed;
}

// The reverse of CAgentCheckContacts: this agent's movement has changed, so others that may run
// into it get an earlier check. It does not stop or turn them; each deals with the contact on its
// own wake, where the sixty-degree test is applied too.
void CAgentUpdateContacts(CAgent *agent, uint32_t t, const AgentPosition &p, uint32_t full, uint32_t force) {
    if ((agent->flags & kAgFlagNotObstacle) && !full)
        return;
    AgMap *map = &AgSetOf(agent)->map;
    CBitArray &near = map->scanScratch;
    AgMapQueryRect(map, &near, 1, agent->cells[0]);
    for (uint32_t id = NextAgent(&near, 0); id != kBitArrayNone; id = NextAgent(&near, id + 1)) {
        if (id == agent->Id())
            continue;
        CAgent *g = Candidate(agent, id);
        const AgentPosition q = CAgentPositionAt(g, t);
        const Vec2 r = {p.x - q.x, p.y - q.y};
        const Vec2 w = {agent->velocity.x - g->velocity.x, agent->velocity.y - g->velocity.y};
        const float d = r.x * r.x + r.y * r.y, s = w.x * w.x + w.y * w.y, k = r.x * w.x + r.y * w.y;
        if (!(k <= 0.0f || force) || !g->moveEnd || !IsSolid(agent) || !IsSolid(g) || (q.x == p.x && q.y == p.y))
            continue;
        const float c = AgContactDistanceSq(agent, g);
        // Agents already touching give 0, which CappedMs makes 1 ms, so the other agent wakes
        // almost at once.
        const float tc = d > c ? AgTimeToContact(d, s, k, c) : 0.0f;
        if (!std::isfinite(tc))
            continue;
        const uint32_t due = NonZero(t + CappedMs(tc));
        // Only an earlier time replaces the other agent's check: due = 1400 beats 1500, but 1600
        // is dropped.
        if (g->nextContactCheck && static_cast<int32_t>(due - g->nextContactCheck) >= 0)
            continue;
        g->nextContactCheck = due;
        // t serves for the other agent as well, since both belong to the same set and share its
        // clock.
        CAgentReschedule(g, t);
    }
}
