// Tracking: the clock scaler that keeps the display clock a little behind the
// server clock without jumps, the movement history of every server agent,
// the reconciliation that steers display agents along it once a frame, and
// the client's control of the agents it moves itself.
#include <cmath>

#include "Engine/Agent/AgInt.h"
#include "Net/Msg/MsgApi.h"

namespace {

constexpr uint32_t kAgStallRampMs = 2000;          // from full speed to standing still
constexpr uint32_t kAgSameMoveMs = 2500;           // an unchanged move within this adds no node
constexpr int32_t kAgHistoryWindowMs = 250;        // how far the display time may lie from a node
constexpr float kAgOnPathDistance = 25.0f;         // within this the display agent is on its path
constexpr int32_t kAgRerecordMs = 3333;            // a history this old is recorded again
constexpr float kAgServerNearPath = 100.0f;        // a controlled agent's server start this near its path is fine
constexpr float kAgServerNearDisplay = 300.0f;     // or this near its display copy
constexpr uint32_t kAgFaceModeKeep = 9;            // moves in this facing mode are the server's own
constexpr uint32_t kAgWalkPoints = 4;

AgTrack *Track() {
    return &AgGetContext()->track;
}

// The subtraction wraps, so the sign still gives the order when the clock has passed its 32-bit
// end: a = 5 and b = 0xFFFFFFFB give 10. This holds while the two times lie less than 2^31 ms
// (about 24 days) apart.
int32_t Diff(uint32_t a, uint32_t b) {
    return static_cast<int32_t>(a - b);
}

bool Moving(const AgTrackNode *node) {
    return node->velocity[0] != 0.0f || node->velocity[1] != 0.0f;
}

// Squared and flat: the plane is ignored, and callers compare with a squared radius to save the
// root.
float DistanceSq(const AgentPosition &a, const AgentPosition &b) {
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// The fraction (0..1) along a-b of the point nearest to p; 0 for a segment
// shorter than 1 unit.
float NearestFraction(const AgentPosition &a, const AgentPosition &b, const AgentPosition &p) {
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    const float length2 = dx * dx + dy * dy;
    // Also keeps the division below from meeting a zero length.
    if (length2 < 1.0f)
        return 0.0f;
    const float f = ((p.x - a.x) * dx + (p.y - a.y) * dy) / length2;
    return f < 0.0f ? 0.0f : f > 1.0f ? 1.0f : f;
}

#if VD_TEST_BUILD
void (*g_stallSender)(uint32_t code) = nullptr;
#endif

void SendStall(AgTrack *track, uint32_t code) {
#if VD_TEST_BUILD
    if (g_stallSender) {
        g_stallSender(code);
        return;
    }
#endif
    if (track->stallConn)
        MsgConnSend(track->stallConn, sizeof code, &code);
}

// Clears every link into a block that is about to be reused.
void Unlink(AgTrack *track, const AgTrackBlock *block) {
    const AgTrackNode *first = block->nodes;
    const AgTrackNode *last = block->nodes + kAgTrackBlockNodes;
    // A null link fails this test, so ends of histories stay as they are.
    const auto inside = [&](const AgTrackNode *n) { return n >= first && n < last; };
    for (AgTrackBlock *b : track->blocks)
        for (uint32_t i = 0; i < b->count; ++i)
            if (inside(b->nodes[i].next))
                b->nodes[i].next = nullptr;
    // A record whose newest node lies in the block loses its whole history, since its older nodes
    // can be reached through that node alone.
    for (AgTrackRecord &record : track->records)
        if (inside(record.newest))
            record.newest = nullptr;
}

// Blocks stand in order of use: the last one is being filled and the first was filled longest ago.
// A new block is allocated when the last is full and the first is still too young to reuse.
AgTrackNode *AllocNode(AgTrack *track, uint32_t t) {
    const uint32_t blocks = track->blocks.count;
    if (!blocks || track->blocks[blocks - 1]->count == kAgTrackBlockNodes) {
        AgTrackBlock *oldest = blocks ? track->blocks[0] : nullptr;
        // The node written last decides for the whole block. Blocks other than the last are full,
        // and here the last is full too, so count is not zero.
        if (oldest && Diff(t, oldest->nodes[oldest->count - 1].time) > int32_t(kAgTrackRecycleMs)) {
            Unlink(track, oldest);
            // Only the block pointers shift down by a slot; the nodes keep their addresses, so
            // links into the other blocks remain good.
            ArrayMoveElements(&track->blocks, 0, 1, blocks - 1);
            track->blocks[blocks - 1] = oldest;
            oldest->count = 0;
        } else {
            ArrayPush(&track->blocks, new AgTrackBlock{});
        }
    }
    AgTrackBlock *block = track->blocks[track->blocks.count - 1];
    AgTrackNode *node = &block->nodes[block->count++];
    *node = AgTrackNode{};
    node->time = t;
    return node;
}

CAgent *SetAgent(uint32_t set, uint32_t agentId) {
    return AgSetGetAgent(&AgGetContext()->sets[set], agentId);
}

// A removed agent stays in its set until its removal event is delivered, so a non-null pointer
// alone is not enough.
bool Live(const CAgent *agent) {
    return agent && !(agent->flags & kAgFlagRemoved);
}

// The display agent takes the node's speed and starts toward d.
void MoveAlong(CAgent *display, const AgTrackNode *node, const AgentPosition &d) {
    CAgentSetSpeedModifier(display, node->modifier, node->facingMode);
    CAgentMoveTo(display, d, 0, kAgKeepPlane);
}

// Decides whether the client's own movement may stand against a new server move. True keeps
// control; false makes AgTrackOnMove give it up and resync. The server start is accepted when it
// lies near the recorded path, or when the server copy is near the display copy and can walk
// toward it.
bool CheckServerUpdate(AgTrackRecord *record, CAgent *server) {
    ASSERTMSG(record->controlled && server->setIndex == kAgSetServer, "server check of an agent not controlled");
    if ((CAgentIsMoving(server) && server->facingMode == kAgFaceModeKeep) || !AgPositionIsValid(server->start))
        return true;
    // Walking from newest to oldest, e is the end of the node's segment: the last target for the
    // newest node, then the position of the next newer node.
    AgentPosition e = record->lastTarget;
    AgTrackNode *found = nullptr;
    for (AgTrackNode *node = record->newest; node; node = node->next) {
        // There is no break on a match, so the oldest matching segment wins and the least history
        // is cut.
        if (AgPositionIsValid(e) && AgTrackNearSegment(server->start, node->position, e, kAgServerNearPath))
            found = node;
        e = node->position;
    }
    if (found) {
        // The server has reached this segment, so the older ones are dropped and later server
        // starts are matched from here on.
        found->next = nullptr;
        return true;
    }
    CAgent *display = SetAgent(kAgSetDisplay, server->Id());
    ASSERTMSG(display, "controlled agent without its display copy");
    const AgentPosition q = CAgentPositionAt(server, CAgentNow(server));
    const AgentPosition p = CAgentPositionAt(display, CAgentNow(display));
    if (AgPath().distance(q, p, kAgServerNearDisplay, 1) > kAgServerNearDisplay)
        return false;
    // Being near is not enough: a path must exist, and the server copy must be able to reach its
    // first point.
    AgentPosition points[kAgWalkPoints];
    uint32_t count = 0;
    AgPath().findPath(q, p, kAgServerNearDisplay, kAgWalkPoints, &count, points);
    return count > 0 && CAgentCanOccupy(server, q, points[0]);
}

}  // namespace

// The blocks own the nodes, while records merely point into them. The scalar fields are left
// alone, so a track that lives on has to be reset by the caller.
void AgTrackDestroy(AgTrack *track) {
    for (AgTrackBlock *block : track->blocks)
        delete block;
    ArrayDestroy(&track->blocks);
    ArrayDestroy(&track->records);
}

// Turns real elapsed time into clock time in place, by a fixed-point factor in which kAgScaleOne
// is full speed. Server silence slows the clock; otherwise the factor leaves full speed by one
// unit to correct the offset.
void AgClockScale(int32_t *elapsedMs) {
    AgContext *context = AgGetContext();
    AgTrack *track = &context->track;
    const uint32_t e = static_cast<uint32_t>(*elapsedMs);
    // A server silent for weeks keeps the clock stopped rather than wrapping.
    const uint32_t s = context->sinceServerTime + e < context->sinceServerTime ? 0xFFFFFFFFu
                                                                                : context->sinceServerTime + e;
    context->sinceServerTime = s;
    // The ramp is linear: 500 ms past kAgStallMs takes away 500/2000, leaving three quarters of
    // full speed. kAgStoppedMs must lie at most kAgStallRampMs past kAgStallMs, or the unsigned
    // subtraction would wrap.
    uint32_t factor;
    if (s >= kAgStoppedMs)
        factor = 0;
    else if (s >= kAgStallMs)
        factor = kAgScaleOne - (s - kAgStallMs) * kAgScaleOne / kAgStallRampMs;
    else if (context->clockOffset > kAgAheadOffsetMs)
        factor = kAgScaleOne + 1;
    else if (context->clockOffset < kAgBehindOffsetMs)
        factor = kAgScaleOne - 1;
    else
        factor = kAgScaleOne;
    // The remainder carries the lost fraction to the next call. At factor kAgScaleOne - 1, a 1 ms
    // frame gives step 0; without the carry a run of such frames would stop the clock, with it the
    // next one gives 1.
    const uint64_t scaled = uint64_t(e) * factor + track->remainder;
    track->remainder = static_cast<uint32_t>(scaled % kAgScaleOne);
    const uint64_t step = scaled / kAgScaleOne;
    *elapsedMs = step > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int32_t>(step);
    // Comparing with the previous call sends one message per crossing of the threshold rather than
    // one per frame.
    if (track->previousSince < kAgStallMs && s >= kAgStallMs)
        SendStall(track, kAgMsgStalled);
    else if (track->previousSince >= kAgStallMs && s < kAgStallMs)
        SendStall(track, kAgMsgResumed);
    track->previousSince = s;
}

// The pointer leads into the records array, which AgTrackAddAgent sizes and the removal of the
// last agent destroys, so use it at once and do not keep it.
AgTrackRecord *AgTrackRecordOf(uint32_t agentId) {
    AgTrack *track = Track();
    ASSERTMSG(agentId < track->records.count, "tracking asked for an agent it never had");
    return &track->records[agentId];
}

// Adds the agent's present movement to the front of its history. A node stores where and when a
// segment starts; its end is the next newer node, or lastTarget and lastTargetTime for the newest.
// An agent without a valid start records nothing.
void AgTrackRecordMove(AgTrackRecord *record, const CAgent *agent) {
    if (!AgPositionIsValid(agent->start))
        return;
    const uint32_t t = CAgentNow(agent);
    const AgentPosition position = CAgentPositionAt(agent, t);
    const bool moving = CAgentIsMoving(agent);
    const AgentPosition target = moving ? agent->destination : position;
    const uint32_t targetTime = moving ? agent->moveEnd : t;
    // A history runs forwards in time and never spans more than the age at
    // which its nodes are reused: after a clock jump (a server time step of
    // days wraps the clock) older nodes would compare as newer ones.
    if (record->newest &&
        (Diff(t, record->newest->time) < 0 || Diff(t, record->newest->time) > int32_t(kAgTrackRecycleMs)))
        record->newest = nullptr;
    const AgTrackNode *newest = record->newest;
    if (newest && Diff(t, newest->time) <= int32_t(kAgSameMoveMs) && AgSamePoint(target, record->lastTarget) &&
        newest->velocity[0] == agent->velocity.x && newest->velocity[1] == agent->velocity.y &&
        newest->baseSpeed == agent->baseSpeed && newest->modifier == agent->speedModifier &&
        newest->facingMode == agent->facingMode) {
        if (moving)
            return;
        ASSERTMSG(!Moving(newest), "a still agent's node moves");
        // A standing agent's segment is stretched to the present instead of gaining a node.
        record->lastTarget = target;
        record->lastTargetTime = targetTime;
        return;
    }
    record->lastTarget = target;
    record->lastTargetTime = targetTime;
    AgTrackNode *node = AllocNode(Track(), t);
    // Read after AllocNode, not before: reusing a block can clear record->newest, and an earlier
    // copy would then link to a node that has been recycled.
    node->next = record->newest;
    node->position = position;
    node->velocity[0] = agent->velocity.x;
    node->velocity[1] = agent->velocity.y;
    node->baseSpeed = agent->baseSpeed;
    node->modifier = agent->speedModifier;
    node->facingMode = agent->facingMode;
    record->newest = node;
}

// Without e the node's velocity is followed with no limit; with it, h must lie between the node's
// time and te.
AgentPosition AgTrackNodePositionAt(const AgTrackNode *node, const AgentPosition *e, uint32_t te, uint32_t h) {
    ASSERTMSG(Diff(h, node->time) >= 0, "history asked before its node");
    if (e) {
        ASSERTMSG(Diff(h, te) <= 0, "history asked past its segment");
        // The exact end is returned here, because start plus velocity times time would miss it by
        // rounding.
        if (h == te)
            return *e;
    }
    // At 100 units per second, 250 ms after the node gives 25 units.
    const float seconds = 0.001f * static_cast<float>(h - node->time);
    return {node->position.x + node->velocity[0] * seconds, node->position.y + node->velocity[1] * seconds,
            node->position.plane, 0};
}

// Finds where on its history a display agent at p should be at about time a. A point on the path
// within 25 units of p and 250 ms of a is preferred; failing that, the position the history gives
// for a. The result carries the node, the point and, for a moving node, the end to walk to. Nodes
// older than the answer are cut off.
AgTrackFound AgTrackFindOnHistory(uint32_t a, const AgentPosition &p, AgTrackRecord *record, uint32_t displayStill) {
    AgTrackFound out{record->newest, kAgNoPosition, kAgNoPosition};
    ASSERTMSG(record->newest, "history search without history");
    if (Diff(a, record->lastTargetTime) > kAgHistoryWindowMs) {
        out.point = AgPositionIsValid(record->lastTarget) ? record->lastTarget : record->newest->position;
        // The movement ended more than 250 ms ago, so the last target is the answer and older
        // nodes have no more use.
        record->newest->next = nullptr;
        return out;
    }
    // The segment end of the node being looked at: the record's last target
    // for the newest node, else the next newer node. Clock times may be 0,
    // so whether there is an end is kept apart from its time.
    AgentPosition e = record->lastTarget;
    uint32_t te = record->lastTargetTime;
    bool hasEnd = AgPositionIsValid(e);
    AgTrackNode *node = record->newest;
    AgTrackNode *oldest = node;
    // Skips nodes that start too far ahead: with a = 1000 a node at 1300 is passed over and one at
    // 1250 is kept.
    while (node && Diff(node->time, a) > kAgHistoryWindowMs) {
        e = node->position;
        te = node->time;
        hasEnd = true;
        oldest = node;
        node = node->next;
    }
    if (!node) {
        // The whole history still lies ahead, so the agent belongs at its beginning, with no
        // segment to walk yet.
        out.node = oldest;
        out.point = oldest->position;
        return out;
    }
    float best = kAgOnPathDistance * kAgOnPathDistance;
    bool close = false;
    AgTrackNode *answer = nullptr;
    for (bool first = true; node; first = false) {
        // h is a held within the node's segment.
        uint32_t h = Diff(a, node->time) < 0 ? node->time : a;
        if (hasEnd && Diff(a, te) > 0)
            h = te;
        ASSERTMSG(std::abs(Diff(h, a)) <= kAgHistoryWindowMs, "history node outside the display window");
        const bool moving = Moving(node);
        // The answer by time, used until a close point is found. With a = 1000 and nodes at 1100,
        // 900 and 500, the first gives h = 1100, the second covers a and takes over, and the third
        // ended at 900 and is passed by.
        if (!close && (first || Diff(h, a) >= 0)) {
            answer = node;
            out.point = hasEnd ? AgTrackNodePositionAt(node, &e, te, h) : node->position;
            out.segmentEnd = moving && hasEnd ? e : kAgNoPosition;
        }
        if (moving) {
            ASSERTMSG(hasEnd, "moving history node without its end");
            const float f = NearestFraction(node->position, e, p);
            // The nearest place on the segment is turned into a time, then held to the window
            // around a. For a segment from 1000 to 2000, f = 0.5 and a = 1100, the offset 400
            // becomes 250 and the time 1350.
            int32_t at = Diff(node->time + static_cast<uint32_t>(std::lround(double(Diff(te, node->time)) * f)), a);
            at = at < -kAgHistoryWindowMs ? -kAgHistoryWindowMs : at > kAgHistoryWindowMs ? kAgHistoryWindowMs : at;
            const uint32_t when = a + static_cast<uint32_t>(at);
            // Holding to the window can push the time off the segment; such a segment offers no
            // point.
            if (Diff(when, node->time) >= 0 && Diff(when, te) <= 0) {
                const AgentPosition point = AgTrackNodePositionAt(node, &e, te, when);
                const float d2 = DistanceSq(point, p);
                // Equality counts, so exactly 25 units is still close, and between equal distances
                // the older node wins.
                if (d2 <= best) {
                    best = d2;
                    close = true;
                    answer = node;
                    out.point = point;
                    out.segmentEnd = e;
                }
            }
        } else {
            const float d2 = DistanceSq(node->position, p);
            if (d2 <= best) {
                best = d2;
                close = true;
                answer = node;
                out.point = node->position;
                out.segmentEnd = kAgNoPosition;
            }
        }
        // A standing display agent takes the first close node, the newest. Otherwise the search
        // ends once a node starts before the window, as older segments end before it too.
        if ((displayStill && close) || Diff(a, node->time) > kAgHistoryWindowMs)
            break;
        e = node->position;
        te = node->time;
        hasEnd = true;
        node = node->next;
    }
    ASSERTMSG(answer, "no history node chosen");
    // Later searches cannot fall back to movement the display has already left behind.
    answer->next = nullptr;
    out.node = answer;
    return out;
}

// Controlled agents are not steered here, as their history comes from the display copy itself;
// they just get their old records renewed.
void AgTrackReconcile() {
    AgContext *context = AgGetContext();
    AgTrack *track = &context->track;
    const uint32_t a = context->sets[kAgSetDisplay].clock.clock;
    for (uint32_t id = 1; id < track->records.count; ++id) {
        CAgent *display = SetAgent(kAgSetDisplay, id);
        if (!Live(display))
            continue;
        AgTrackRecord *record = &track->records[id];
        if (record->newest && !record->controlled) {
            const AgentPosition p = CAgentPositionAt(display, a);
            const AgTrackFound found = AgTrackFindOnHistory(a, p, record, !CAgentIsMoving(display));
            ASSERTMSG(AgPositionIsValid(found.point), "history point without position");
            const bool hasEnd = AgPositionIsValid(found.segmentEnd);
            // Off the path the agent is placed at the found point and sent on from there. On the
            // path it keeps its position and gets a new order only when its goal differs, so an
            // agent already heading the right way is not restarted each frame.
            if (AgPath().distance(found.point, p, kAgOnPathDistance, 0) > kAgOnPathDistance) {
                CAgentPlace(display, found.point);
                if (hasEnd && !AgSamePoint(found.segmentEnd, found.point))
                    MoveAlong(display, found.node, found.segmentEnd);
            } else if (hasEnd && !AgSamePoint(found.segmentEnd, p) && !AgSamePoint(found.segmentEnd, display->goal)) {
                MoveAlong(display, found.node, found.segmentEnd);
            }
        }
        // The age is above kAgSameMoveMs, so that an unchanged movement can get a fresh node
        // instead of being dismissed as the same.
        if (record->newest && Diff(a, record->newest->time) > kAgRerecordMs) {
            const CAgent *source = record->controlled ? display : SetAgent(kAgSetServer, id);
            if (source)
                AgTrackRecordMove(record, source);
        }
    }
}

// History is taken from one copy at a time: the display copy while the client has control, the
// server copy otherwise. A server move of a controlled agent is only checked.
void AgTrackOnMove(CAgent *agent) {
    AgTrackRecord *record = AgTrackRecordOf(agent->Id());
    if (agent->setIndex == kAgSetDisplay) {
        if (record->controlled)
            AgTrackRecordMove(record, agent);
        return;
    }
    if (!record->controlled) {
        AgTrackRecordMove(record, agent);
        return;
    }
    if (CheckServerUpdate(record, agent))
        return;
    // Control goes before the move is recorded: releasing clears the history, and the release
    // inside AgTrackResyncAll then does nothing for this agent and leaves the new node in place.
    AgTrackReleaseControl(agent->Id());
    AgTrackRecordMove(record, agent);
    AgTrackResyncAll();
}

void AgTrackAddAgent(uint32_t agentId) {
    AgTrack *track = Track();
    ArraySetCount(&track->records, agentId + 1, 1);
    // The id may have belonged to an agent the client moved; the new one must not count as
    // controlled.
    if (agentId == track->lastControlled)
        track->lastControlled = 0;
    ++track->agentObjects;
}

// Runs once for each copy, as agentObjects counts objects and not ids. The second call finds the
// record already cleared.
void AgTrackRemoveAgent(uint32_t agentId) {
    AgTrack *track = Track();
    ASSERTMSG(track->agentObjects > 0 && agentId < track->records.count, "tracking removes an agent it never had");
    track->records[agentId] = AgTrackRecord{};
    if (--track->agentObjects)
        return;
    // The last agent went: tracking starts over (the connection stays).
    MsgConn *conn = track->stallConn;
    AgTrackDestroy(track);
    *track = AgTrack{};
    track->stallConn = conn;
}

void AgTrackTakeControl(uint32_t agentId) {
    AgTrack *track = Track();
    AgTrackRecord *record = AgTrackRecordOf(agentId);
    if (record->controlled)
        return;
    // The nodes so far came from the server copy and would not fit those the display copy adds
    // from now on.
    record->newest = nullptr;
    track->lastControlled = agentId;
    record->controlled = 1;
}

// lastControlled is left set, so AgTrackIsControlled still answers yes for the agent controlled
// last.
void AgTrackReleaseControl(uint32_t agentId) {
    AgTrackRecord *record = AgTrackRecordOf(agentId);
    if (!record->controlled)
        return;
    record->controlled = 0;
    record->newest = nullptr;
}

// Gives up control of all agents with a live display copy, not just the one that failed its check,
// and brings each of them back to its server copy.
void AgTrackResyncAll() {
    AgTrack *track = Track();
    for (uint32_t id = 1; id < track->records.count; ++id) {
        CAgent *display = SetAgent(kAgSetDisplay, id);
        CAgent *server = SetAgent(kAgSetServer, id);
        if (!Live(display) || !server)
            continue;
        AgTrackReleaseControl(id);
        CAgentCopyFrom(display, server, id != track->lastControlled);
    }
}

void AgTrackOnClockReset() {
    AgTrack *track = Track();
    for (uint32_t id = 1; id < track->records.count; ++id) {
        AgTrackRecord *record = &track->records[id];
        if (!record->newest)
            continue;
        // Old node times mean nothing on the new clock. Clearing first also keeps
        // AgTrackRecordMove from dismissing an unchanged movement, so a node with the new time is
        // written.
        record->newest = nullptr;
        const CAgent *source = SetAgent(record->controlled ? kAgSetDisplay : kAgSetServer, id);
        if (Live(source))
            AgTrackRecordMove(record, source);
    }
}

uint32_t AgTrackIsControlled(uint32_t agentId) {
    const AgTrack *track = Track();
    return agentId < track->records.count && (track->records[agentId].controlled || agentId == track->lastControlled);
}

bool AgTrackNearSegment(const AgentPosition &x, const AgentPosition &a, const AgentPosition &b, float radius) {
    const float r2 = radius * radius;
    // A segment without length is judged by straight distance alone, with no path query.
    if (a.x == b.x && a.y == b.y)
        return DistanceSq(x, a) < r2;
    const float u = NearestFraction(a, b, x);
    const AgentPosition nearest{a.x + u * (b.x - a.x), a.y + u * (b.y - a.y), a.plane, 0};
    // The cheap flat test comes first and spares the path query for points that are too far
    // anyway.
    if (DistanceSq(x, nearest) >= r2)
        return false;
    // The nearest point carries a's plane, which may be wrong at the far end, so close to b the
    // point b with its own plane is used.
    const AgentPosition m = u >= 0.99f ? b : nearest;
    return AgPath().distance(x, m, radius, 0) <= radius;
}

#if VD_TEST_BUILD
// Passing null sends stall messages over the connection again.
void AgTrackSetStallSenderForTest(void (*send)(uint32_t code)) {
    g_stallSender = send;
}
#endif
