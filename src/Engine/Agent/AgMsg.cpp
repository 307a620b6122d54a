// The agent messages of the game protocol: server codes 31 to 48 and the
// client's stall messages 12 and 13, on protocol 0.
//
// Every field of a server message is outside input. A message that breaks a
// precondition of its handler is dropped whole: nothing changes, one level-2
// log line names the code and the agent, and the notification dispatch that
// ends the handler still runs. No server can stop the client this way; the
// module's own assertions stay for the program's own callers.
#include <cmath>
#include <iterator>

#include "Base/rtl/ByteReader.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Prop.h"
#include "Engine/Agent/AgInt.h"
#include "Net/Msg/MsgApi.h"

namespace {

constexpr uint32_t kAgGameProtocol = 0;
constexpr uint32_t kAgFirstCode = 31;
constexpr uint32_t kAgSpawnCode = 33;
constexpr uint32_t kAgRemoveAllId = 0;
// A time message that leaves the display clock this far ahead fires every
// display timer; one that leaves it this far behind makes it jump.
constexpr int32_t kAgDisplayFarAheadMs = -10000;
constexpr int32_t kAgDisplayFarBehindMs = 1000;
constexpr int32_t kAgFireEverything = 0x7FFFFFFF;
constexpr float kAgMsgPi = 3.14159265358979f;
constexpr float kAgMsgMinModifier = 0.01f;
constexpr uint32_t kAgMaxFacing = 15;
// Map cells are indexed by signed bytes: an agent's circle (grown by half
// its type's contact gap) must stay within the cells they can name.
constexpr double kAgCellUnits = 2048.0;
constexpr double kAgLowestCellEdge = -127.0 * kAgCellUnits;
constexpr double kAgHighestCellEdge = 126.0 * kAgCellUnits;

// Field descriptors as the message layer defines them.
constexpr MsgFieldDesc kI32 = 0x404;
constexpr MsgFieldDesc kI16 = 0x204;
constexpr MsgFieldDesc kI8 = 0x104;
constexpr MsgFieldDesc kF32 = 0x01;
constexpr MsgFieldDesc kF32b = 0x21;
constexpr MsgFieldDesc kVec2 = 0x02;
constexpr MsgFieldDesc kVec2b = 0x12;

// The decoded record: the code slot, then the fields in order.
class AgRecord {
public:
    AgRecord(const void *record, uint32_t size) : m_reader(record, size) { m_code = m_reader.U32(); }
    uint32_t Code() const { return m_code; }
    uint32_t U32() { return m_reader.U32(); }
    uint32_t U16() { return m_reader.U32() & 0xFFFFu; }
    uint32_t U8() { return m_reader.U32() & 0xFFu; }
    float F32() { return m_reader.F32(); }
    Vec2 V2() {
        const float x = m_reader.F32();
        return {x, m_reader.F32()};
    }
    AgentPosition Position() {
        const Vec2 v = V2();
        return {v.x, v.y, U16(), 0};
    }

private:
    ByteReader m_reader;
    uint32_t m_code = 0;
};

// Why a message was dropped; null while it is sound.
struct AgVerdict {
    const char *why = nullptr;
    void Require(bool ok, const char *reason) {
        if (!ok && !why)
            why = reason;
    }
};

AgContext *Context() {
    return static_cast<AgContext *>(PropGet(kAgPropSlot));
}

bool Finite(Vec2 v) {
    return std::isfinite(v.x) && std::isfinite(v.y);
}

bool InWorld(const AgContext *context, const AgentPosition &p) {
    const AgWorldRect &b = context->bounds;
    return std::isfinite(p.x) && std::isfinite(p.y) && p.x >= b.minX && p.x <= b.maxX && p.y >= b.minY &&
           p.y <= b.maxY;
}

// Not before the clock, in its wrap-around order.
bool NotPast(uint32_t t, uint32_t now) {
    return t == 0 || static_cast<int32_t>(t - now) >= 0;
}

CAgent *Agent(AgContext *context, uint32_t set, uint32_t agentId) {
    return AgSetGetAgent(&context->sets[set], agentId);
}

// Both copies of a live agent, or a reason.
bool LiveAgent(AgContext *context, uint32_t agentId, AgVerdict *verdict, CAgent **server, CAgent **display) {
    *server = agentId <= kAgMaxAgentId ? Agent(context, kAgSetServer, agentId) : nullptr;
    *display = agentId <= kAgMaxAgentId ? Agent(context, kAgSetDisplay, agentId) : nullptr;
    verdict->Require(*server && *display, "agent not in the arrays");
    verdict->Require(!*server || !((*server)->flags & kAgFlagRemoved), "agent removed");
    return !verdict->why;
}

void Drop(uint32_t code, uint32_t agentId, const char *why) {
    LogPrintf(2, "Agent message %u for agent %u dropped: %s", code, agentId, why);
}

// ---------------------------------------------------------------------------
// Clock messages
// ---------------------------------------------------------------------------
void OnTimeStep(AgContext *context, AgRecord &r) {
    const int32_t elapsed = static_cast<int32_t>(r.U32());
    if (elapsed < 0) {
        Drop(r.Code(), 0, "negative time step");
        return;
    }
    AgClock *server = &context->sets[kAgSetServer].clock;
    AgClock *display = &context->sets[kAgSetDisplay].clock;
    AgClockAdvance(server, elapsed);
    context->sinceServerTime = 0;
    context->clockOffset = static_cast<int32_t>(server->clock - display->clock);
    if (context->clockOffset < kAgDisplayFarAheadMs) {
        // In wrap-around time the display clock is now far behind; the next
        // time message brings it back.
        AgClockAdvance(display, kAgFireEverything);
        context->clockOffset = 0;
    }
    if (context->clockOffset > kAgDisplayFarBehindMs) {
        AgClockAdvance(display, context->clockOffset);
        context->clockOffset = 0;
    }
}

// A time that keeps its distance to a clock that moves by shift; 0 stays
// "none" and a shifted 0 becomes 1.
uint32_t Shifted(uint32_t t, uint32_t shift) {
    if (!t)
        return 0;
    const uint32_t s = t + shift;
    return s ? s : 1;
}

// The agents' own clock times move with their clock, as their queued due
// times do: a move or rotation in progress ends as far ahead as before.
void ShiftAgentTimes(AgentSet *set, uint32_t shift) {
    for (CAgent *agent : set->agents) {
        if (!agent)
            continue;
        agent->motionStart += shift;
        agent->moveEnd = Shifted(agent->moveEnd, shift);
        agent->rotationEnd = Shifted(agent->rotationEnd, shift);
        agent->nextCellCheck = Shifted(agent->nextCellCheck, shift);
        agent->nextObstacleCheck = Shifted(agent->nextObstacleCheck, shift);
        agent->nextContactCheck = Shifted(agent->nextContactCheck, shift);
    }
}

void OnClockReset(AgContext *context, AgRecord &r) {
    const uint32_t t = r.U32();
    // Events a handler posted during the last dispatch's second list still
    // wait; they belong to the old times, so they go out first.
    AgNotifyDispatch();
    if (!AgNotifyIsIdle()) {
        Drop(r.Code(), 0, "notifications still queued");
        return;
    }
    context->clockOffset = 0;
    context->sinceServerTime = 0;
    for (uint32_t set : {kAgSetDisplay, kAgSetServer}) {
        ShiftAgentTimes(&context->sets[set], t - context->sets[set].clock.clock);
        AgClockSet(&context->sets[set].clock, t);
    }
    AgTrackOnClockReset();
}

// ---------------------------------------------------------------------------
// Spawn
// ---------------------------------------------------------------------------
AgSpawn ReadSpawn(AgRecord &r) {
    AgSpawn s{};
    s.agentId = r.U32();
    s.key = r.U32();
    s.type = r.U8();
    s.flags = r.U8();
    s.position = r.Position();
    s.facing = r.V2();
    s.facingMode = r.U8();
    s.baseSpeed = r.F32();
    s.speedModifier = r.F32();
    s.collisionRadius = r.F32();
    s.groupId = r.U32();
    s.groupRadius = r.F32();
    s.moveEnd = r.U32();
    s.rotationEnd = r.U32();
    s.motionStart = r.U32();
    s.detourAttempts = r.U32();
    s.velocity = r.V2();
    s.goal = r.Position();
    s.followedId = r.U32();
    s.destination = r.Position();
    return s;
}

void CheckSpawn(AgContext *context, const AgSpawn &s, AgVerdict *v) {
    v->Require(s.agentId != 0 && s.agentId <= kAgMaxAgentId, "agent id out of range");
    v->Require(!v->why && !Agent(context, kAgSetServer, s.agentId) && !Agent(context, kAgSetDisplay, s.agentId),
               "slot occupied");
    v->Require(s.type >= kAgTypeFirst && s.type <= kAgTypeLast && context->types[s.type].create, "type not registered");
    v->Require(AgPositionIsValid(s.position) && InWorld(context, s.position), "position outside the world");
    v->Require(Finite(s.facing), "facing vector");
    v->Require(s.facingMode <= kAgMaxFacing, "facing mode above 15");
    v->Require(std::isfinite(s.baseSpeed) && s.baseSpeed >= 0.0f, "base speed");
    v->Require(s.speedModifier >= kAgMsgMinModifier && s.speedModifier <= 1.0f, "speed modifier");
    v->Require(std::isfinite(s.collisionRadius) && s.collisionRadius >= 0.0f, "collision radius");
    if (!v->why) {
        const double reach = double(s.collisionRadius) + 0.5 * double(context->types[s.type].contactGap);
        v->Require(double(s.position.x) - reach > kAgLowestCellEdge && double(s.position.x) + reach < kAgHighestCellEdge &&
                       double(s.position.y) - reach > kAgLowestCellEdge && double(s.position.y) + reach < kAgHighestCellEdge,
                   "collision radius beyond the map cells");
    }
    v->Require(std::isfinite(s.groupRadius) && s.groupRadius >= 0.0f && s.groupRadius <= s.collisionRadius,
               "group radius");
    const uint32_t now = context->sets[kAgSetServer].clock.clock;
    v->Require(NotPast(s.moveEnd, now) && NotPast(s.rotationEnd, now), "end time before the clock");
    if (s.moveEnd) {
        v->Require(Finite(s.velocity), "velocity");
        v->Require(InWorld(context, s.goal) && InWorld(context, s.destination), "goal outside the world");
    }
}

void OnSpawn(AgContext *context, AgRecord &r) {
    AgSpawn s = ReadSpawn(r);
    AgVerdict v;
    CheckSpawn(context, s, &v);
    if (v.why) {
        Drop(r.Code(), s.agentId, v.why);
        return;
    }
    CAgentInit(kAgSetServer, s);
    // The display copy runs on the display clock: its times move by the
    // clocks' difference, the motion start too, so that it is where the
    // server copy was at the same clock reading.
    const uint32_t shift = context->sets[kAgSetDisplay].clock.clock - context->sets[kAgSetServer].clock.clock;
    s.moveEnd = Shifted(s.moveEnd, shift);
    s.rotationEnd = Shifted(s.rotationEnd, shift);
    s.motionStart += shift;
    CAgentInit(kAgSetDisplay, s);
}

// ---------------------------------------------------------------------------
// Orders
// ---------------------------------------------------------------------------
void OnOrder(AgContext *context, AgRecord &r) {
    const uint32_t code = r.Code();
    const uint32_t id = r.U32();
    AgVerdict v;
    CAgent *server = nullptr;
    CAgent *display = nullptr;
    if (code == 35) {
        const uint32_t value = r.U32();
        if (id == kAgRemoveAllId)
            AgRemoveAll(0);
        else if (LiveAgent(context, id, &v, &server, &display))
            AgNotifyPost(kAgEventServerValue, id, id, value);
        return;  // any other id is ignored
    }
    if (!LiveAgent(context, id, &v, &server, &display)) {
        Drop(code, id, v.why);
        return;
    }
    const bool displayFollows = !AgTrackIsControlled(id);
    switch (code) {
    case 34:
        CAgentRemove(server);
        CAgentRemove(display);
        return;
    case 36: {
        const uint32_t sync = r.U32();
        if (CAgentSyncCode(server) != sync && !context->syncWarningsOff)
            LogPrintf(2, "Agent %u position out of sync with server", id);
        return;
    }
    case 37:
        server->key = display->key = r.U32();
        return;
    case 38: {
        const Vec2 vector = r.V2();
        const uint32_t kind = r.U8();
        // The turned kinds normalise the vector: a zero one has no direction.
        const bool normalised = kind == 2 || kind == 3 || kind == 5 || kind == 6;
        v.Require(Finite(vector) && (!normalised || vector.x != 0.0f || vector.y != 0.0f), "facing vector");
        if (v.why)
            break;
        CAgentFace(server, vector, kind);
        if (displayFollows)
            CAgentFace(display, vector, kind);
        return;
    }
    case 39: {
        const uint32_t bits = r.U8();
        const bool flipsObstacle = ((bits ^ server->flags) & kAgFlagNotObstacle) != 0;
        v.Require(!flipsObstacle || !CAgentIsMoving(server), "obstacle bit of a moving agent");
        v.Require(!flipsObstacle || !CAgentIsMoving(display), "obstacle bit of a moving agent");
        if (v.why)
            break;
        CAgentSetFlags(server, bits);
        CAgentSetFlags(display, bits);
        return;
    }
    case 40: {
        const float speed = r.F32();
        v.Require(std::isfinite(speed) && speed >= 0.0f, "base speed");
        if (v.why)
            break;
        CAgentSetSpeed(server, speed);
        CAgentSetSpeed(display, speed);
        return;
    }
    case 41:
        CAgentStop(server);
        CAgentStop(display);
        return;
    case 42:
    case 43: {
        const Vec2 goal = r.V2();
        const uint32_t goalPlane = r.U16();
        const uint32_t currentPlane = r.U16();
        const uint32_t followed = code == 43 ? r.U32() : 0;
        const AgentPosition g{goal.x, goal.y, goalPlane, 0};
        v.Require(InWorld(context, g), "goal outside the world");
        if (v.why)
            break;
        CAgentMoveTo(server, g, followed, currentPlane);
        return;
    }
    case 44: {
        const float modifier = r.F32();
        const uint32_t mode = r.U8();
        v.Require(modifier >= kAgMsgMinModifier && modifier <= 1.0f, "speed modifier");
        v.Require(mode <= kAgMaxFacing, "facing mode above 15");
        if (v.why)
            break;
        CAgentSetSpeedModifier(server, modifier, mode);
        return;
    }
    case 45: {
        const AgentPosition p = r.Position();
        v.Require(InWorld(context, p), "position outside the world");
        if (v.why)
            break;
        AgTrackReleaseControl(id);
        CAgentPlace(server, p);
        CAgentPlace(display, p);
        return;
    }
    case 46:
        CAgentStopRotation(server);
        if (displayFollows)
            CAgentStopRotation(display);
        return;
    case 47: {
        const float heading = r.F32();
        const float rate = r.F32();
        v.Require(!std::isnan(heading) && (std::isinf(heading) || (heading >= -kAgMsgPi && heading <= kAgMsgPi)),
                  "heading outside -pi..pi");
        v.Require(rate > 0.0f, "rate not above 0");
        if (v.why)
            break;
        CAgentRotateTo(server, heading, rate);
        if (displayFollows)
            CAgentRotateTo(display, heading, rate);
        return;
    }
    case 48: {
        const uint32_t group = r.U32();
        CAgentSetGroup(server, group);
        CAgentSetGroup(display, group);
        return;
    }
    default:
        break;
    }
    Drop(code, id, v.why ? v.why : "unknown code");
}

// Every receive handler: one message, then the queued notifications
// (except after the clock messages 32 and 36, which post none).
int AgMsgReceive(const void *record, uint32_t size) {
    AgContext *context = Context();
    if (!context)
        return 1;  // a context without agents has nothing to follow
    AgRecord r(record, size);
    const uint32_t code = r.Code();
    if (code == 31)
        OnTimeStep(context, r);
    else if (code == 32)
        OnClockReset(context, r);
    else if (code == kAgSpawnCode)
        OnSpawn(context, r);
    else
        OnOrder(context, r);
    if (code != 32 && code != 36)
        AgNotifyDispatch();
    return 1;
}

// The layouts, descriptors as the message layer defines them; the code
// word first.
const MsgFieldDesc kRecv31[] = {31, kI32};
const MsgFieldDesc kRecv32[] = {32, kI32};
const MsgFieldDesc kRecv33[] = {33,    kI32,  kI32,  kI8,  kI8,  kVec2b, kI16, kVec2, kI8,  kF32b, kF32,  kI32,
                                kI32,  kI32,  kI32,  kI32, kI32, kI32,   kVec2, kVec2b, kI16, kI32, kVec2b, kI16};
const MsgFieldDesc kRecv34[] = {34, kI32};
const MsgFieldDesc kRecv35[] = {35, kI32, kI32};
const MsgFieldDesc kRecv36[] = {36, kI32, kI32};
const MsgFieldDesc kRecv37[] = {37, kI32, kI32};
const MsgFieldDesc kRecv38[] = {38, kI32, kVec2, kI8};
const MsgFieldDesc kRecv39[] = {39, kI32, kI8};
const MsgFieldDesc kRecv40[] = {40, kI32, kF32b};
const MsgFieldDesc kRecv41[] = {41, kI32};
const MsgFieldDesc kRecv42[] = {42, kI32, kVec2b, kI16, kI16};
const MsgFieldDesc kRecv43[] = {43, kI32, kVec2b, kI16, kI16, kI32};
const MsgFieldDesc kRecv44[] = {44, kI32, kF32, kI8};
const MsgFieldDesc kRecv45[] = {45, kI32, kVec2b, kI16};
const MsgFieldDesc kRecv46[] = {46, kI32};
const MsgFieldDesc kRecv47[] = {47, kI32, kI32, kI32};
const MsgFieldDesc kRecv48[] = {48, kI32, kI32};
const MsgFieldDesc kSend12[] = {kAgMsgStalled};
const MsgFieldDesc kSend13[] = {kAgMsgResumed};

// One handler a code: the message layer calls it with the record only, and
// the record's size follows from the layout.
template <uint32_t Code>
int AgMsgHandler(const void *record, void *);

#define AG_LAYOUT(table, code) {table##code, uint32_t(std::size(table##code)), AgMsgHandler<code>}
const MsgLayout kAgRecvTable[] = {
    AG_LAYOUT(kRecv, 31), AG_LAYOUT(kRecv, 32), AG_LAYOUT(kRecv, 33), AG_LAYOUT(kRecv, 34), AG_LAYOUT(kRecv, 35),
    AG_LAYOUT(kRecv, 36), AG_LAYOUT(kRecv, 37), AG_LAYOUT(kRecv, 38), AG_LAYOUT(kRecv, 39), AG_LAYOUT(kRecv, 40),
    AG_LAYOUT(kRecv, 41), AG_LAYOUT(kRecv, 42), AG_LAYOUT(kRecv, 43), AG_LAYOUT(kRecv, 44), AG_LAYOUT(kRecv, 45),
    AG_LAYOUT(kRecv, 46), AG_LAYOUT(kRecv, 47), AG_LAYOUT(kRecv, 48)};
#undef AG_LAYOUT
const MsgLayout kAgSendTable[] = {{kSend12, 1, nullptr}, {kSend13, 1, nullptr}};

// The record's bytes: the code slot, two words for a two-word field and one
// for every other field of these layouts.
constexpr uint32_t AgRecordBytes(const MsgFieldDesc *desc, uint32_t count) {
    uint32_t bytes = 4;
    for (uint32_t i = 1; i < count; ++i)
        bytes += MsgFieldTypeOf(desc[i]) == kMsgFieldU64 ? 8 : 4;
    return bytes;
}

template <uint32_t Code>
int AgMsgHandler(const void *record, void *) {
    const MsgLayout &layout = kAgRecvTable[Code - kAgFirstCode];
    return AgMsgReceive(record, AgRecordBytes(layout.desc, layout.count));
}

}  // namespace

void AgMsgRegister() {
    // Registered once for the process; a channel that lost its tables (the
    // connection layer unregisters protocol 0 when it shuts down) gets them
    // again.
    MsgChannel *channel = MsgChannelAcquire(kAgGameProtocol, 0, nullptr);
    const bool present = channel && MsgChannelRecvLayout(channel, kAgFirstCode);
    if (channel)
        MsgChannelRelease(channel);
    if (!present)
        MsgChannelRegister(kAgGameProtocol, 0, kAgSendTable, uint32_t(std::size(kAgSendTable)), kAgRecvTable,
                           uint32_t(std::size(kAgRecvTable)));
}

#if VD_TEST_BUILD
int AgMsgReceiveForTest(const void *record, uint32_t size) {
    return AgMsgReceive(record, size);
}
#endif
