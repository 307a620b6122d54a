// The loopback world's game (tests/Net/Peer/WorldGame.h) against the real
// client modules: the travel answer leads to its game server, whose script
// enters the map, names the players and creatures and spawns and walks the
// agents. The mission state, the records and every agent's place at the
// server clock are checked against the plan the script was made from.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "../../Net/gc/GcFixture.h"
#include "Base/files/File.h"
#include "Client/Acct/AcctCliApi.h"
#include "Client/Av/AvApi.h"
#include "Client/Char/ChCliApi.h"
#include "Client/Char/CharMsgUnit.h"
#include "Client/It/ItCliApi.h"
#include "Client/Mission/MsCliFlow.h"
#include "Client/Mission/MsCliInt.h"
#include "Client/Mission/MsnApi.h"
#include "Engine/Agent/AgApi.h"
#include "WorldGame.h"

using namespace gctest;

namespace {

struct SeenMapLoad {
    uint32_t count = 0;
    std::u16string file;
    uint32_t mapId = 0;
    float x = 0, y = 0, heading = 0;
};
SeenMapLoad g_worldLoad;

void WorldGameUi(uint32_t code, uintptr_t data) {
    if (code != UI_MSG_MAP_LOAD_BEGIN)
        return;
    const auto *m = reinterpret_cast<const MsCliMapLoadMsg *>(data);
    ++g_worldLoad.count;
    g_worldLoad.file = m->fileName;
    g_worldLoad.mapId = m->mapId;
    g_worldLoad.x = m->x;
    g_worldLoad.y = m->y;
    g_worldLoad.heading = m->heading;
}

// Where the plan puts an agent at server time t and where it faces:
// straight lines at its speed towards each order's goal from where it stood
// when the order came, facing along the last one.
void PlanPoint(const WorldGameAgent &a, uint32_t t, float *x, float *y, float *facing) {
    double px = a.x, py = a.y;
    *facing = a.facing;
    for (size_t k = 0; k < a.orders.size() && a.orders[k].time <= t; ++k) {
        const uint32_t until = k + 1 < a.orders.size() && a.orders[k + 1].time < t ? a.orders[k + 1].time : t;
        const double dx = a.orders[k].x - px, dy = a.orders[k].y - py, length = std::hypot(dx, dy);
        const double walked = std::min(length, double(a.speed) * (until - a.orders[k].time) / 1000.0);
        if (length > 0) {
            px += dx / length * walked;
            py += dy / length * walked;
            *facing = float(std::atan2(dy, dx));
        }
    }
    *x = float(px);
    *y = float(py);
}

class WorldGameLoop : public GcFixture {
protected:
    void SetUp() override {
        AgModuleRegister();
        MsCliModuleRegister();
        AcctCliModuleRegister();
        ChCliModuleRegister();
        ItCliModuleRegister();  // the script gives a player an item
        g_worldLoad = SeenMapLoad{};
        GcFixture::SetUp();
    }
    void TearDown() override {
        InContext([] {
            MsCliFlowSetWorldForTest(nullptr);
            MsCliSetWorldForTest(nullptr);
        });
        GcFixture::TearDown();
    }
    MsCliWorld world{};
    MsCliFlowWorld flowWorld = [] {
        MsCliFlowWorld w = MsCliFlowRealWorld();
        w.prefEnum = [](uint32_t) { return 0u; };  // no preferences loaded: the first languages
        return w;
    }();
};

TEST_F(WorldGameLoop, TravelEntersTheWorldsMapAndItsAgentsWalkThePlan) {
    constexpr uint32_t kSteps = 60;  // 3 s of server time
    AuthPeer auth(Ip(1));
    AuthPeer game(Ip(5), auth.Port());
    const ExeNetAddr gameAddr = Addr(5, auth.Port());
    auth.Add(Opening() + std::vector<MsgPeerStep>{MsgPeerExpect(41), MsgPeerSend(WorldGameTravelReply(1, gameAddr)),
                                                  MsgPeerDrain()});
    // Without a login the opening carries no key.
    const uint8_t zeros[16] = {};
    game.SetRole(0, LoginRoadOpening64(kWorldGameServiceKind, kWorldGameMap, kWorldGameWord, zeros, zeros, 0, 0));
    const std::vector<MsgPeerStep> script = WorldGameScript(kSteps);
    game.Add(script);

    InContext([] {
        MsnMsgRegisterChannel();
        AgMsgRegister();
        CharMsgRegisterChannel();
        ItCliMsgRegisterChannel();
    });
    auth.Start();
    game.Start();
    Start(auth.Port());
    InContext([&] {
        MsnMsgRegisterChannel();
        world = MsCliRealWorld();
        world.postUi = WorldGameUi;
        MsCliSetWorldForTest(&world);
        MsCliFlowSetWorldForTest(&flowWorld);
        const float rect[4] = {-3072.0f, -3072.0f, 3072.0f, 3072.0f};
        AgSetWorldRect(rect);
        MsCliGameAttach();
    });
    ASSERT_TRUE(WaitFor([&] { return AuthStatus() == 0; })) << auth.Errors();
    InContext([] { MsCliRequestEnter(0); });
    // Frames step the agents by the time that passed while the script
    // plays, as the game view's frames do. A display copy starts a move at
    // the first frame after its order arrives, so a loaded host's longer
    // frames let it trail the plan by up to a frame's walk.
    const auto ended = [&] { return game.SessionsPast(uint32_t(script.size()) - 1) >= 1; };
    auto last = std::chrono::steady_clock::now();
    int64_t longestFrameMs = 0;
    WaitFor(
        [&] {
            const auto now = std::chrono::steady_clock::now();
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - last).count();
            if (ms >= 16) {
                uint32_t serverTime = 0;
                InContext([&] {
                    AgTick(int32_t(ms));
                    serverTime = AgGetTime();
                });
                last += std::chrono::milliseconds(ms);
                if (serverTime >= WorldGamePlanGet().spawnTime)  // the frames that start moves
                    longestFrameMs = std::max<int64_t>(longestFrameMs, ms);
            }
            return ended();
        },
        30000);
    ASSERT_TRUE(ended()) << game.Errors() << auth.Errors();
    // The server clock stops at the script's last step.
    const uint32_t end = WorldGamePlanGet().spawnTime + kSteps * kWorldGameStepMs;
    EXPECT_TRUE(WaitFor([&] {
        uint32_t now = 0;
        InContext([&] { now = AgGetTime(); });
        return now == end;
    }));
    EXPECT_EQ(game.Errors(), "");

    const WorldGamePlan &plan = WorldGamePlanGet();
    char16_t file[3];
    FileIdToName(plan.mapFile, file);
    EXPECT_EQ(g_worldLoad.count, 1u);
    EXPECT_EQ(g_worldLoad.file, std::u16string(file, 2));
    EXPECT_EQ(g_worldLoad.mapId, plan.map);
    EXPECT_EQ(g_worldLoad.x, plan.startX);
    EXPECT_EQ(g_worldLoad.y, plan.startY);
    EXPECT_NEAR(g_worldLoad.heading, plan.startHeading, 1e-6);
    InContext([&] {
        EXPECT_EQ(MsCliGetMapId(), plan.map);
        EXPECT_EQ(MsCliGetInstanceType(), plan.instanceType);
        EXPECT_EQ(MsCliGetDistrictNumber(), int32_t(plan.district));
        EXPECT_EQ(MsCliGetOwnPlayerNumber(), plan.ownPlayer);
        EXPECT_EQ(ChCliPlayerGetAgentId(plan.ownPlayer), plan.agents[0].agentId);
        // Each display agent stands where the plan has it at the display
        // clock.
        const uint32_t now = AgGetDisplayTime();
        for (const WorldGameAgent &a : plan.agents) {
            SCOPED_TRACE(a.name);
            uint32_t type = 0, data = 0;
            ASSERT_EQ(AgGetAgent(a.agentId, &type, &data), 1u);
            EXPECT_EQ(type, 1u) << "a character agent";
            EXPECT_EQ(AvCharExists(a.agentId), 1u) << "the character client made its avatar";
            float xy[2];
            AgGetAgentPoint(xy, a.agentId);
            float x, y, facing, dir[2];
            PlanPoint(a, now, &x, &y, &facing);
            // Within a unit, and a frame's walk more on a slow host.
            const float bound = 1.0f + a.speed * float(longestFrameMs) / 1000.0f;
            EXPECT_NEAR(xy[0], x, bound) << "longest frame " << longestFrameMs << " ms";
            EXPECT_NEAR(xy[1], y, bound) << "longest frame " << longestFrameMs << " ms";
            AgGetAgentDirection(dir, a.agentId);
            const float turn = std::remainder(std::atan2(dir[1], dir[0]) - facing, 2.0f * 3.14159265f);
            EXPECT_NEAR(turn, 0.0f, 3.14159265f / 180.0f) << "facing within 1 degree";
        }
    });
}

}  // namespace
