// A map's avatar module over a scripted world: agents with positions and
// facings held by the test, a flat or sloped ground, every partition cell in
// sight, and a test kind of avatar without model.
#pragma once

#include <gtest/gtest.h>

#include <map>

#include "Avatar/AvFxInt.h"

namespace avtest {

struct Agent {
    float x = 0.0f, y = 0.0f;
    uint32_t plane = 0;
    float dir[2] = {1.0f, 0.0f};
    float vel[2] = {0.0f, 0.0f};
};

struct World {
    std::map<AgentId, Agent> agents;
    float ground = 0.0f;  // altitude of the whole ground
    Vec3 normal = {0.0f, 0.0f, -1.0f};
    uint32_t groundQueries = 0;
    AgentId ownPlayer = 0;
    std::map<uint32_t, MapPoint> markers;
    uint32_t visible[2][400] = {};  // the sight bitmaps at level 2, all set
};

inline World &TheWorld() {
    static World world;
    return world;
}

inline void WorldInstall() {
    World &w = TheWorld();
    w = World{};
    for (auto &set : w.visible)
        for (uint32_t &word : set)
            word = 0xffffffffu;
    g_avWorld.agentState = [](AgentPosition *out, AgentId id) {
        const Agent &a = TheWorld().agents[id];
        *out = {a.x, a.y, a.plane, 0};
    };
    g_avWorld.agentDirection = [](float xy[2], AgentId id) {
        const Agent &a = TheWorld().agents[id];
        xy[0] = a.dir[0];
        xy[1] = a.dir[1];
    };
    g_avWorld.agentVelocity = [](float xy[2], AgentId id) {
        const Agent &a = TheWorld().agents[id];
        xy[0] = a.vel[0];
        xy[1] = a.vel[1];
    };
    g_avWorld.agentIsValid = [](AgentId id) -> uint32_t { return TheWorld().agents.count(id) ? 1 : 0; };
    g_avWorld.agentType = [](AgentId id) -> uint32_t { return TheWorld().agents.count(id) ? 1 : 0; };
    g_avWorld.agentName = [](AgentId) -> TextString { return TextEncodeId(100); };
    g_avWorld.queryAltitude = [](const MapPoint &, float *altitude, float, Vec3 *normal) -> int {
        ++TheWorld().groundQueries;
        if (altitude)
            *altitude = TheWorld().ground;
        if (normal)
            *normal = TheWorld().normal;
        return 1;
    };
    g_avWorld.mapId = []() -> uint32_t { return 877; };
    g_avWorld.instanceType = []() -> uint32_t { return 2; };
    g_avWorld.isObserving = []() -> uint32_t { return 0; };
    g_avWorld.ownPlayerAgent = []() -> AgentId { return TheWorld().ownPlayer; };
    g_avWorld.mapMarker = [](uint32_t index, float *x, float *y, uint32_t *plane) -> uint32_t {
        auto it = TheWorld().markers.find(index);
        if (it == TheWorld().markers.end())
            return 0;
        *x = it->second.x;
        *y = it->second.y;
        *plane = it->second.plane;
        return 1;
    };
    g_avWorld.visBits = [](uint32_t set, uint32_t) -> const uint32_t * { return TheWorld().visible[set]; };
    g_avWorld.terrainHit = [](const Vec3 &, const Vec3 &, float *) -> int { return 0; };
    g_avWorld.advanceAgents = [](int32_t) {};
    g_avWorld.removeAllAgents = []() {};
}

// A kind of avatar for the manager's tests: a cylinder with a filter weight,
// drawn (without model) whenever it is not culled and visible.
class TestAvatar : public IAgentView::CAgent {
public:
    TestAvatar(AgentId id, uint32_t category, float r = 20.0f, float height = 100.0f)
        : CAgent(id, category) {
        radius = r;
        extents[1][0] = r;
        extents[1][1] = height;
    }
    ~TestAvatar() override { ++Deleted(); }
    uint32_t AnimStep(uint32_t culled, float, CArray<HGrModel> *) override {
        lastCulled = culled;
        return 0;
    }
    uint32_t Filter(uint32_t filter, uint32_t *out) override {
        *out = weight;
        return category & filter;
    }
    void Update(float elapsed) override {
        ++updates;
        CAgent::Update(elapsed);
    }
    static uint32_t &Deleted() {
        static uint32_t count = 0;
        return count;
    }
    uint32_t weight = 0;
    uint32_t updates = 0;
    uint32_t lastCulled = 2;
};

// A map entered around the origin (partition over a 24,576-unit square),
// the viewer at the origin.
class AvFixture : public ::testing::Test {
protected:
    void SetUp() override {
        WorldInstall();
        // No preferences are loaded here: the shadows read a fixed quality.
        g_avFx.shadowQuality = []() -> uint32_t { return 3; };
        AvMapEnter();
        const float rect[4] = {-12288.0f, -12288.0f, 12288.0f, 12288.0f};
        AvManagerBuildPartition(rect);
        AvSetViewer(Vec3{0.0f, 0.0f, -500.0f}, Vec3{0.0f, 100.0f, 0.0f});
        TestAvatar::Deleted() = 0;
    }
    void TearDown() override {
        if (g_av.manager)
            AvMapLeave();
        AvWorldQueriesReset();
        AvFxQueriesReset();
    }
    // A test avatar at (x, y) facing along +x.
    TestAvatar *Add(AgentId id, float x, float y, uint32_t category = kAvCategoryChar, float r = 20.0f,
                    float height = 100.0f) {
        Agent &a = TheWorld().agents[id];
        a.x = x;
        a.y = y;
        auto *avatar = new TestAvatar(id, category, r, height);
        EXPECT_EQ(AvManagerAdd(avatar), 1u);
        return avatar;
    }
    static void StampVisibility() {
        CArray<HGrModel> models;
        AvManagerCollectModels(0.0f, &models);
    }
};

}  // namespace avtest
