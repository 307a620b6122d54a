// The agent messages end to end: the loopback game server (the test peer in
// its game-server role) spawns, moves, stops and removes agents, sends time
// steps, a clock reset and malformed messages, and falls silent for a while;
// the client's display agents follow the server's on the display clock, the
// malformed messages are dropped and logged, and the stall messages 12 and
// 13 reach the server.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "../../Net/gc/GcFixture.h"
#include "AgMsgScope.h"

using namespace gctest;

namespace {

AgEventHandler CreateQuiet(uint32_t, uint32_t, uint32_t *data) {
    *data = 0;
    return [](const AgEventFields *) {};
}

MsgPeerBytes Words(const std::vector<uint32_t> &words) {
    AuthRecord r(words[0]);
    for (size_t i = 1; i < words.size(); ++i)
        r.Int(words[i]);
    return r;
}

MsgPeerStep Send(const std::vector<uint32_t> &words) {
    return MsgPeerSend(Words(words));
}

// The server's side: 20 time steps of 100 ms while agent 5 walks 300 units
// at 200 units a second; agent 6 walks away and is removed; malformed
// messages in between; a clock reset; a silence the client reports; then
// everything is removed.
std::vector<MsgPeerStep> AgentScript() {
    std::vector<MsgPeerStep> steps;
    steps.push_back(Send({31, 100}));
    steps.push_back(Send(AgSpawnRecord(AgStill(5, 1000))));
    steps.push_back(Send(AgSpawnRecord(AgMoving(6, 5000, 100, 100, 100 + 20000, 7000))));
    steps.push_back(Send({42, 5, AgBits(1300), AgBits(1000), 0, 0}));
    // Malformed: an unknown agent, a type outside 1..8, a goal that is not
    // a number.
    steps.push_back(Send({41, 77}));
    AgSpawnFields bad;
    bad.id = 8;
    bad.type = 9;
    steps.push_back(Send(AgSpawnRecord(bad)));
    steps.push_back(Send({42, 5, 0x7FC00000u, AgBits(1000), 0, 0}));
    for (int i = 0; i < 20; ++i) {
        steps.push_back(MsgPeerPause(100));
        steps.push_back(Send({31, 100}));
    }
    steps.push_back(Send({34, 6}));
    steps.push_back(Send({32, 50000}));
    for (int i = 0; i < 5; ++i) {
        steps.push_back(MsgPeerPause(100));
        steps.push_back(Send({31, 100}));
    }
    // Silence: the client says so once, and once more when time resumes.
    steps.push_back(MsgPeerExpect(12));
    steps.push_back(Send({31, 100}));
    steps.push_back(MsgPeerExpect(13));
    steps.push_back(Send({35, 0, 0}));
    steps.push_back(MsgPeerDrain());
    return steps;
}

class AgLoopback : public GcFixture {
protected:
    void SetUp() override {
        AgModuleRegister();  // before the harness makes its context
        m_previous = GcSetGameConnListener(AgSetStallConnection);
        GcFixture::SetUp();
    }
    void TearDown() override {
        GcFixture::TearDown();
        GcSetGameConnListener(m_previous);
    }
    GcGameConnListener m_previous = nullptr;
};

struct Sample {
    float display;
    float server;
};

TEST_F(AgLoopback, DisplayAgentsFollowTheServersAgents) {
    AuthPeer auth(Ip(1));
    auth.Start();
    Start(auth.Port());
    AgMsgRegister();  // the program registers them before the game connection exists
    AuthPeer game(Ip(6), auth.Port());
    game.SetRole(0, LoginRoadOpening64(0, 0, 0, kLoginRoadKey, kLoginRoadInstance, 0, 0));
    game.Add(AgentScript());
    game.Start();
    const ExeNetAddr addr = Addr(6, auth.Port());
    LogCapture log;
    InContext([&] {
        AgRegisterType(1, CreateQuiet);
        const float rect[4] = {0, 0, 10000, 10000};
        AgSetWorldRect(rect);
        memcpy(GcData()->loginKey, kLoginRoadKey, 16);
        memcpy(GcData()->instance, kLoginRoadInstance, 16);
        GcGameConnect(0, 0, &addr, 0, 0, 0);
    });
    bool ticking = false;
    bool sawSix = false;
    std::vector<Sample> samples;
    auto last = std::chrono::steady_clock::now();
    const auto until = last + std::chrono::seconds(20);
    bool done = false;
    while (!done && std::chrono::steady_clock::now() < until) {
        Frame();
        const auto now = std::chrono::steady_clock::now();
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - last).count();
        InContext([&] {
            // The display clock runs from the first spawn on, as the avatars
            // step it once they exist.
            ticking = ticking || AgAgentTestFlag(5);
            if (ticking && ms > 0) {
                AgTick(int32_t(ms));
                last = now;
            }
            sawSix = sawSix || AgAgentTestFlag(6);
            if (AgAgentTestFlag(5)) {
                float xy[2];
                AgGetAgentPoint(xy, 5);
                const CAgent *server = AgSetGetAgent(&AgGetContext()->sets[kAgSetServer], 5);
                samples.push_back({xy[0], CAgentPositionAt(server, AgGetTime()).x});
            }
            done = ticking && !AgAgentTestFlag(5) && AgNotifyIsIdle();
        });
        if (!ticking)
            last = now;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(done) << game.Errors();
    EXPECT_TRUE(sawSix);
    ASSERT_GT(samples.size(), 50u);
    // The server copy walked the whole way; the display copy followed it
    // without a jump and without running ahead, and ended where it did.
    EXPECT_FLOAT_EQ(samples.back().server, 1300.0f);
    EXPECT_FLOAT_EQ(samples.back().display, 1300.0f);
    float largestStep = 0;
    for (size_t i = 1; i < samples.size(); ++i) {
        EXPECT_GE(samples[i].display, samples[i - 1].display) << "frame " << i;
        largestStep = std::max(largestStep, samples[i].display - samples[i - 1].display);
    }
    EXPECT_LT(largestStep, 100.0f) << "no jump: at 200 units a second a frame covers far less";
    const std::string lines = log.Take();
    EXPECT_NE(lines.find("Agent message 41 for agent 77 dropped"), std::string::npos) << lines;
    EXPECT_NE(lines.find("Agent message 33 for agent 8 dropped"), std::string::npos);
    EXPECT_NE(lines.find("Agent message 42 for agent 5 dropped"), std::string::npos);
    InContext([&] {
        uint32_t type, data;
        EXPECT_EQ(AgGetAgent(6, &type, &data), 0u);
        EXPECT_EQ(AgGetContext()->track.agentObjects, 0u);
        EXPECT_EQ(AgGetTime(), 50000u + 600u);
        GcGameLeave();
    });
    Advance(4000);
    EXPECT_TRUE(WaitFor([&] { return GcGetGameConn() == nullptr; }));
    ASSERT_TRUE(game.WaitDone(1));
    EXPECT_EQ(game.Errors(), "");
}

}  // namespace
