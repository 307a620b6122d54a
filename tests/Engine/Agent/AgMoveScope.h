// An agent context with every type registered, a world of 10000 x 10000
// units, and agents spawned into both sets the way the spawn message builds
// them; the events the owners hear are recorded.
#pragma once

#include <vector>

#include "Engine/Agent/AgTestScope.h"

struct AgHeard {
    uint32_t kind, agent, value;
    bool operator==(const AgHeard &) const = default;
};

class AgMoveScope : public AgContextScope {
public:
    explicit AgMoveScope(float size = 10000.0f) {
        heard().clear();
        heardAt().clear();
        for (uint32_t type = 1; type <= kAgTypeLast; ++type)
            AgRegisterType(type, Create);
        const float rect[4] = {0.0f, 0.0f, size, size};
        AgSetWorldRect(rect);
    }
    ~AgMoveScope() { AgSetPathQueries(nullptr); }

    static std::vector<AgHeard> &heard() {
        static std::vector<AgHeard> events;
        return events;
    }
    // The display clock at each hearing, beside heard().
    static std::vector<uint32_t> &heardAt() {
        static std::vector<uint32_t> clocks;
        return clocks;
    }

    // A still agent of the type at (x, y), solid and an obstacle.
    static AgSpawn Still(uint32_t id, float x, float y, uint32_t type = 1) {
        AgSpawn s{};
        s.agentId = id;
        s.key = 0x1000 + id;
        s.type = type;
        s.flags = kAgFlagSolid;
        s.position = {x, y, 0, 0};
        s.facing = {1.0f, 0.0f};
        s.facingMode = 1;
        s.baseSpeed = 200.0f;
        s.speedModifier = 1.0f;
        s.goal = kAgNoPosition;
        s.destination = kAgNoPosition;
        return s;
    }

    // Both copies, server first.
    static void Spawn(const AgSpawn &spawn) {
        CAgentInit(kAgSetServer, spawn);
        CAgentInit(kAgSetDisplay, spawn);
        AgNotifyDispatch();
    }

    static CAgent *Get(uint32_t set, uint32_t id) { return AgSetGetAgent(&AgGetContext()->sets[set], id); }
    CAgent *Display(uint32_t id) { return Get(kAgSetDisplay, id); }
    CAgent *Server(uint32_t id) { return Get(kAgSetServer, id); }

    void Advance(uint32_t set, int32_t ms) { AgClockAdvance(Clock(set), ms); }
    void AdvanceBoth(int32_t ms) {
        Advance(kAgSetServer, ms);
        Advance(kAgSetDisplay, ms);
    }

    static AgentPosition At(float x, float y) { return {x, y, 0, 0}; }

private:
    static void Hear(const AgEventFields *e) {
        heard().push_back({e->kind, e->agentId, e->value});
        heardAt().push_back(AgGetContext()->sets[kAgSetDisplay].clock.clock);
    }
    static AgEventHandler Create(uint32_t, uint32_t key, uint32_t *data) {
        *data = key;
        return Hear;
    }
};
