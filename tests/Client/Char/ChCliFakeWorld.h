// A character client context, current for one scope, whose characters reach
// a fake agent module and map: every call is recorded, and the answers
// (positions, velocities, walks, paths, the clock) are the test's to set.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "Base/rtl/Prop.h"
#include "Client/Av/AvApi.h"
#include "Client/Av/AvLeastInt.h"
#include "Client/Char/ChCliInt.h"
#include "TestSupport/PlainContext.h"

struct ChFakeCall {
    std::string op;
    AgentId agent;
    float a, b;      // a point's x and y, a direction, an angle and rate
    float c;         // a move's speed fraction
    uint32_t word;   // kind, mode, tag
    uint32_t word2;  // sequence
};

struct ChFakeWorld {
    uint32_t now = 1000;
    AgentPosition position{100.0f, 100.0f, 0, 0};
    float facing[2] = {1.0f, 0.0f};
    float velocity[2] = {0.0f, 0.0f};
    uint32_t group = 7;
    std::vector<AgentPosition> walk;  // the next walks' and paths' points
    std::vector<ChFakeCall> calls;
    std::vector<std::pair<float, float>> sent;  // client message 70
    std::vector<std::pair<uint32_t, uintptr_t>> ui;
    std::vector<uint32_t> variants;
    bool timerArmed = false;
    uint32_t timerDue = 0;

    // Writes at most max points but counts them all, as a careless walk
    // might: the caller must cut the count.
    uint32_t Points(uint32_t max, AgentPosition *points) const {
        for (size_t i = 0; i < walk.size() && i < max; ++i)
            points[i] = walk[i];
        return uint32_t(walk.size());
    }
    std::vector<ChFakeCall> Calls(const std::string &op) const {
        std::vector<ChFakeCall> out;
        for (const ChFakeCall &c : calls)
            if (c.op == op)
                out.push_back(c);
        return out;
    }
};

inline ChFakeWorld *g_chFake = nullptr;

inline const ChCliWorld &ChFakeTable() {
    static const ChCliWorld table = {
        .getTime = [] { return g_chFake->now; },
        .getPosition = [](AgentPosition *out, AgentId) { *out = g_chFake->position; },
        .getDirection = [](float xy[2], AgentId) { xy[0] = g_chFake->facing[0], xy[1] = g_chFake->facing[1]; },
        .getVelocity = [](float xy[2], AgentId) { xy[0] = g_chFake->velocity[0], xy[1] = g_chFake->velocity[1]; },
        .getGroup = [](AgentId) { return g_chFake->group; },
        .agentExists = [](AgentId id) { return uint32_t(id < 1000); },
        .moveTo =
            [](AgentId id, const AgentPosition &p, float fraction, uint32_t mode, uint32_t sequence) {
                g_chFake->calls.push_back({"moveTo", id, p.x, p.y, fraction, mode, sequence});
            },
        .setMoveDirection =
            [](AgentId id, const float d[2], uint32_t kind) {
                g_chFake->calls.push_back({"setMoveDirection", id, d[0], d[1], 0, kind, 0});
            },
        .stopTrack = [](AgentId id) { g_chFake->calls.push_back({"stopTrack", id, 0, 0, 0, 0, 0}); },
        .stop = [](AgentId id, uint32_t tag) { g_chFake->calls.push_back({"stop", id, 0, 0, 0, tag, 0}); },
        .turnTo =
            [](AgentId id, uint32_t tag, float angle, float rate) {
                g_chFake->calls.push_back({"turnTo", id, angle, rate, 0, tag, 0});
            },
        .stopTurn = [](AgentId id, uint32_t tag) { g_chFake->calls.push_back({"stopTurn", id, 0, 0, 0, tag, 0}); },
        .timerArm =
            [](ChCliCharacter *, uint32_t due) {
                g_chFake->timerArmed = true;
                g_chFake->timerDue = due;
            },
        .timerCancel = [](ChCliCharacter *) { g_chFake->timerArmed = false; },
        .timerRelease = [](ChCliCharacter *) { g_chFake->timerArmed = false; },
        .walkRay =
            [](const AgentPosition &, const float[2], uint32_t max, AgentPosition *points) {
                return g_chFake->Points(max, points);
            },
        .findPath =
            [](const AgentPosition &, const AgentPosition &, float, uint32_t max, AgentPosition *points) {
                return g_chFake->Points(max, points);
            },
        .pathDistance =
            [](const AgentPosition &a, const AgentPosition &b, float limit) {
                const float d = std::hypot(b.x - a.x, b.y - a.y);
                return d < limit + 1.0f ? d : limit + 1.0f;
            },
        .sendFacing = [](float angle, float fraction) { g_chFake->sent.push_back({angle, fraction}); },
        .postUi = [](uint32_t code, uintptr_t data) { g_chFake->ui.push_back({code, data}); },
        .setPlayerVariant = [](uint32_t value) { g_chFake->variants.push_back(value); },
    };
    return table;
}

class ChCliScope {
public:
    ChCliScope() {
        ChCliModuleRegister();
        g_chFake = &fake;
        m_previous = PropGetContext();
        m_context = PlainContextCreate();
        PropSetContext(m_context);
        context = ChCliGetContext();
        context->world = &ChFakeTable();
        context->ownGroupKey = fake.group;
        AvClearCallsForTest();
    }
    ~ChCliScope() {
        PropSetContext(m_previous);
        PropContextDestroy(m_context);
        g_chFake = nullptr;
    }
    ChCliScope(const ChCliScope &) = delete;
    ChCliScope &operator=(const ChCliScope &) = delete;

    // A character made by the factory and attached (agent event 0).
    ChCliCharacter *Spawn(AgentId id, uint32_t key) {
        uint32_t data = 0;
        const AgEventHandler handler = ChCliCharacterCreate(id, key, &data);
        Event(handler, kAgEventCreated, id, data, 0);
        return ChCliCharacterFromAgent(id);
    }
    static void Event(AgEventHandler handler, uint32_t kind, AgentId id, uint32_t data, uint32_t value) {
        AgEventFields e{};
        e.kind = kind;
        e.agentId = id;
        e.agentType = 1;
        e.agentData = data;
        e.value = value;
        handler(&e);
    }
    static void Event(uint32_t kind, AgentId id, uint32_t value) {
        Event(ChCliCharacterOnAgentEvent, kind, id, id, value);
    }
    // An NPC definition n with its flag word.
    void AddNpc(uint32_t n, uint32_t flags) {
        ChCliIndexedTouch(&context->npcs, n);
        context->npcs[n].block[kChCliNpcFlagsWord] = flags;
    }
    // The own player (number 4) spawned as agent 10 and controlled.
    ChCliCharacter *SpawnOwn() {
        context->ownPlayerNumber = 4;
        return Spawn(10, kCharKeyPlayer + 4);
    }
    // Fires the character's timer at its due time.
    void FireTimer(ChCliCharacter *c) {
        ASSERT_TRUE(fake.timerArmed);
        fake.now = fake.timerDue;
        fake.timerArmed = false;
        ChCliCharacterOnTimer(c, fake.timerDue);
    }

    ChFakeWorld fake;
    ChCliContext *context = nullptr;

private:
    CPropContext *m_previous;
    CPropContext *m_context;
};

// The avatar calls recorded since the scope began, as "op(a,b,c)".
inline std::vector<std::string> AvCalls() {
    uint32_t count = 0;
    const AvCallForTest *calls = AvCallsForTest(&count);
    std::vector<std::string> out;
    for (uint32_t i = 0; i < count; ++i) {
        if (std::string(calls[i].op) == "AvIsCinematicRunning")
            continue;
        out.push_back(std::string(calls[i].op) + "(" + std::to_string(calls[i].args[0]) + "," +
                      std::to_string(calls[i].args[1]) + "," + std::to_string(calls[i].args[2]) + ")");
    }
    return out;
}
