// A fresh agent context with types 1 and 2 registered over a 10000-unit map,
// the events their handler hears, and the agent messages as the message
// layer hands them over: a code slot, then one 32-bit slot a field (two for
// a vec2).
#pragma once

#include <bit>
#include <cstdint>
#include <vector>

#include "AgTestScope.h"
#include "TestSupport/TestSupport.h"

struct AgSpawnFields {
    uint32_t id = 1;
    uint32_t key = 0x1000;
    uint32_t type = 1;
    uint32_t flags = 1;  // solid
    float x = 1000, y = 1000;
    uint32_t plane = 0;
    float faceX = 1, faceY = 0;
    uint32_t facingMode = 0;
    float baseSpeed = 200;
    float modifier = 1;
    float radius = 10;
    uint32_t group = 0;
    float groupRadius = 0;
    uint32_t moveEnd = 0;
    uint32_t rotationEnd = 0;
    uint32_t motionStart = 0;
    uint32_t detours = 0;
    float velX = 0, velY = 0;
    float goalX = __builtin_huge_valf(), goalY = __builtin_huge_valf();
    uint32_t goalPlane = 0;
    uint32_t followed = 0;
    float destX = __builtin_huge_valf(), destY = __builtin_huge_valf();
    uint32_t destPlane = 0;
};

// A still agent at (x, 1000), or one moving along y = 1000 toward goalX at
// velX, at x at time start, arriving at end.
inline AgSpawnFields AgStill(uint32_t id, float x) {
    AgSpawnFields s;
    s.id = id;
    s.x = x;
    return s;
}
inline AgSpawnFields AgMoving(uint32_t id, float x, float velX, uint32_t start, uint32_t end, float goalX) {
    AgSpawnFields s = AgStill(id, x);
    s.velX = velX;
    s.motionStart = start;
    s.moveEnd = end;
    s.goalX = s.destX = goalX;
    s.goalY = s.destY = 1000;
    return s;
}

inline uint32_t AgBits(float f) {
    return std::bit_cast<uint32_t>(f);
}

inline std::vector<uint32_t> AgSpawnRecord(const AgSpawnFields &s) {
    return {33,          s.id,          s.key,         s.type,           s.flags,        AgBits(s.x),
            AgBits(s.y), s.plane,       AgBits(s.faceX), AgBits(s.faceY), s.facingMode, AgBits(s.baseSpeed),
            AgBits(s.modifier), AgBits(s.radius), s.group, AgBits(s.groupRadius), s.moveEnd, s.rotationEnd,
            s.motionStart, s.detours, AgBits(s.velX), AgBits(s.velY), AgBits(s.goalX), AgBits(s.goalY),
            s.goalPlane, s.followed, AgBits(s.destX), AgBits(s.destY), s.destPlane};
}

class AgMsgFixture : public testing::Test {
protected:
    void SetUp() override {
        s_events.clear();
        AgRegisterType(1, Create);
        AgRegisterType(2, Create);
        const float rect[4] = {0, 0, 10000, 10000};
        AgSetWorldRect(rect);
    }

    static void Send(const std::vector<uint32_t> &record) {
        AgMsgReceiveForTest(record.data(), uint32_t(record.size() * 4));
    }
    static void Spawn(const AgSpawnFields &s) { Send(AgSpawnRecord(s)); }
    static void Time(uint32_t ms) { Send({31, ms}); }
    static CAgent *Server(uint32_t id) { return AgSetGetAgent(&AgGetContext()->sets[kAgSetServer], id); }
    static CAgent *Display(uint32_t id) { return AgSetGetAgent(&AgGetContext()->sets[kAgSetDisplay], id); }
    static uint32_t ServerNow() { return AgGetContext()->sets[kAgSetServer].clock.clock; }
    static uint32_t DisplayNow() { return AgGetContext()->sets[kAgSetDisplay].clock.clock; }
    static std::vector<uint32_t> Kinds(uint32_t id) {
        std::vector<uint32_t> out;
        for (const AgEventFields &e : s_events)
            if (e.agentId == id)
                out.push_back(e.kind);
        return out;
    }

    // The handler's data word of an agent is its id times 10.
    static AgEventHandler Create(uint32_t agentId, uint32_t, uint32_t *data) {
        *data = agentId * 10;
        return Keep;
    }
    static void Keep(const AgEventFields *event) { s_events.push_back(*event); }

    static inline std::vector<AgEventFields> s_events;
    AgContextScope m_scope;
};
