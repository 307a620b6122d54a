// The character client under the real agent module: agents of type 1 get
// their character objects through the registered factory, the own player's
// agent is controlled from its creation, and the turn check runs on the
// agent clock.
#include <gtest/gtest.h>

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
