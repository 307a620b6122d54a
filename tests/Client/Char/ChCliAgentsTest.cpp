// The character client under the real agent module: agents of type 1 get
// their character objects through the registered factory, the own player's
// agent is controlled from its creation, and the turn check runs on the
// agent clock.
#include <gtest/gtest.h>

#include "Client/Av/AvApi.h"
#include "Client/Av/AvLeastInt.h"
#include "Client/Char/ChCliInt.h"
#include "Engine/Agent/AgMsgScope.h"
#include "TestSupport/TestSupport.h"

namespace {

struct ChCliRegistered {
    ChCliRegistered() { ChCliModuleRegister(); }  // before the scope's context is made
};

class ChCliAgents : public ChCliRegistered, public testing::Test {
protected:
    ChCliAgents() {
        const float rect[4] = {0, 0, 10000, 10000};
        AgSetWorldRect(rect);
        context = ChCliGetContext();
        context->ownPlayerNumber = 4;
        context->ownGroupKey = 0x55;
    }
    static void Send(const std::vector<uint32_t> &record) {
        ASSERT_EQ(AgMsgReceiveForTest(record.data(), uint32_t(record.size() * 4)), 1);
    }

    AgContextScope scope;
    ChCliContext *context = nullptr;
};

TEST_F(ChCliAgents, OwnPlayerAgentIsControlledFromCreationAndTurnsOnTheAgentClock) {
    Send({31, 1000});
    AgSpawnFields own = AgStill(10, 1000.0f);
    own.key = kCharKeyPlayer + 4;
    own.group = 0x55;
    Send(AgSpawnRecord(own));
    AgSpawnFields other = AgStill(11, 3000.0f);
    other.key = kCharKeyPlayer + 5;
    Send(AgSpawnRecord(other));

    ChCliCharacter *c = ChCliCharacterFromAgent(10);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(context->controlled, c);
    EXPECT_NE(ChCliCharacterFromAgent(11), nullptr);
    uint32_t type = 0, data = 0;
    ASSERT_EQ(AgGetAgent(10, &type, &data), 1u);
    EXPECT_EQ(ChCliCharacterFromAgent(data), c);

    // Facing east, asked to face north: the check 250 ms on turns it.
    ChCliCharacterSetAutoFace(c, 1);
    ChCliCharacterSetHeading(c, 0.0f, 1.0f);
    Send({31, 200});
    EXPECT_EQ(c->sentFraction, 0.0f);
    Send({31, 100});
    EXPECT_FLOAT_EQ(c->sentAngle, 3.14159265f / 2.0f);
    EXPECT_EQ(c->sentFraction, 1.0f);

    // A removal ends the character and the control; the timer goes with it.
    ChCliCharacterSetHeading(c, -1.0f, 0.0f);
    Send({34, 10});
    EXPECT_EQ(ChCliCharacterFromAgent(10), nullptr);
    EXPECT_EQ(context->controlled, nullptr);
    Send({31, 1000});
}

}  // namespace

namespace {

TEST_F(ChCliAgents, ClockResetWhileTheTurnCheckWaitsKeepsItsDelay) {
    // The server sets the clock anew: waiting timers keep their remaining
    // delay, and the character's deadlines must move with them.
    Send({31, 1000});
    AgSpawnFields own = AgStill(10, 1000.0f);
    own.key = kCharKeyPlayer + 4;
    own.group = 0x55;
    Send(AgSpawnRecord(own));
    ChCliCharacter *c = ChCliCharacterFromAgent(10);
    ASSERT_EQ(context->controlled, c);
    ChCliCharacterSetAutoFace(c, 1);
    const float quarter = 3.14159265f / 2.0f;
    struct Case {
        uint32_t reset;
        float headingY;
        float before, after;  // the angle last sent
    } cases[] = {{50000, 1.0f, 0.0f, quarter}, {20, -1.0f, quarter, -quarter}};  // forward, then back
    for (const Case &k : cases) {
        ChCliCharacterSetHeading(c, 0.0f, k.headingY);
        Send({31, 100});
        Send({32, k.reset});
        Send({31, 149});
        EXPECT_FLOAT_EQ(c->sentAngle, k.before) << k.reset;
        Send({31, 1});
        EXPECT_FLOAT_EQ(c->sentAngle, k.after) << k.reset;
    }
}

}  // namespace

namespace {

TEST_F(ChCliAgents, HostileSpawnsAreLoggedAndNeverTakeControl) {
    // Each spawn is taken by the message layer (the connection stays); the
    // character client logs what it cannot use and goes on.
    struct Case {
        const char *what;
        uint32_t id;
        uint32_t key;
        uint32_t group;
        bool character;  // an object exists afterwards
        const char *logged;
    } cases[] = {
        {"NPC key past the NPC table", 20, kCharKeyNpc + 99, 0x55, true, "ChCliCharacterAttach"},
        {"own player key in a foreign group", 21, kCharKeyPlayer + 4, 0x66, true, "ChCliCharacterAttach"},
        {"agent id past every table", 0xFFFFFFF0u, kCharKeyPlayer + 4, 0x55, false, "4294967280"},
    };
    Send({31, 1000});
    for (const Case &c : cases) {
        LogCapture log;
        AgSpawnFields s = AgStill(c.id, 1500.0f);
        s.key = c.key;
        s.group = c.group;
        AvClearCallsForTest();
        Send(AgSpawnRecord(s));
        EXPECT_EQ(ChCliCharacterFromAgent(c.id) != nullptr, c.character) << c.what;
        EXPECT_EQ(context->controlled, nullptr) << c.what;
        uint32_t count = 0;
        const AvCallForTest *calls = AvCallsForTest(&count);
        for (uint32_t i = 0; i < count; ++i)
            EXPECT_STRNE(calls[i].op, "AvCharCreate") << c.what;
        const std::string lines = log.Take();
        EXPECT_NE(lines.find(c.logged), std::string::npos) << c.what << ": " << lines;
    }
}

}  // namespace
