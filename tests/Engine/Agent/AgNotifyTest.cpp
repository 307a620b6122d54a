/*
 * Drives the agent event queue with two registered agents and checks what their handlers hear, in
 * which order, and which posts are dropped. Posting only queues an event; a dispatch, called
 * directly or made by a clock advance, hands it to the handler, which appends it to the shared
 * g_heard. That list outlives the fixture, so SetUp empties it before each test.
 */
#include <vector>

#include "Engine/Agent/AgTestScope.h"
#include "TestSupport/TestSupport.h"

namespace {

// Expected rows are brace lists in this field order. {2, 2, 4, 0x200, 1, 1, 0x100, 99} is a server
// value of 99 for agent 2 (type 4, data 0x200) about agent 1 (type 1, data 0x100); with no other
// agent, its three fields are 0.
struct Heard {
    uint32_t kind, agent, type, data, other, otherType, otherData, value;
    bool operator==(const Heard &) const = default;
};

std::vector<Heard> g_heard;

void Record(const AgEventFields *e) {
    g_heard.push_back({e->kind, e->agentId, e->agentType, e->agentData, e->otherId, e->otherType, e->otherData,
                       e->value});
}

// Hearing of agent 1 stopping, stops agent 2; hearing of agent 2 with a
// value left, stops it again with one less.
void StopOthers(const AgEventFields *e) {
    Record(e);
    if (e->agentId == 1)
        AgNotifyPost(kAgEventMoveStopped, 2, 0, 3);
    else if (e->value > 0)
        AgNotifyPost(kAgEventMoveStopped, 2, 0, e->value - 1);
}

class AgNotifyTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_heard.clear();
        AgContextScope::AddAgent(1, 1, Record, 0x100);
        AgContextScope::AddAgent(2, 4, Record, 0x200);
    }
    AgContextScope scope;
};

}  // namespace

TEST_F(AgNotifyTest, EventsReachTheirHandlersInPostingOrderWithBothAgentsData) {
    AgNotifyPost(kAgEventMoveStopped, 1, 0, 7);
    AgNotifyPost(kAgEventServerValue, 2, 1, 99);
    AgNotifyPost(kAgEventMoveStopped, 1, 0, 8);
    EXPECT_EQ(AgNotifyIsIdle(), 0u);
    EXPECT_TRUE(g_heard.empty());  // nothing is told where it arises
    AgNotifyDispatch();
    EXPECT_EQ(g_heard, (std::vector<Heard>{{4, 1, 1, 0x100, 0, 0, 0, 7},
                                           {2, 2, 4, 0x200, 1, 1, 0x100, 99},
                                           {4, 1, 1, 0x100, 0, 0, 0, 8}}));
    EXPECT_EQ(AgNotifyIsIdle(), 1u);
}

TEST_F(AgNotifyTest, EventsPostedByHandlersArriveInTheSameDispatchUpToTwoLists) {
    AgNotifyRegister(1, StopOthers, 0x100);
    AgNotifyRegister(2, StopOthers, 0x200);
    AgNotifyPost(kAgEventMoveArrived, 1, 0, 0);
    AgNotifyDispatch();
    // The stop of agent 2 posted during the delivery comes in the second
    // list; the one its handler posts waits.
    EXPECT_EQ(g_heard, (std::vector<Heard>{{5, 1, 1, 0x100, 0, 0, 0, 0}, {4, 2, 4, 0x200, 0, 0, 0, 3}}));
    EXPECT_EQ(AgNotifyIsIdle(), 0u);
    // Value 2 is waiting. The second dispatch delivers 2 and then 1, the third delivers 0, for
    // which the handler posts nothing: 2 + 2 + 1 = 5 events.
    AgNotifyDispatch();
    AgNotifyDispatch();
    EXPECT_EQ(g_heard.size(), 5u);
    EXPECT_EQ(g_heard.back().value, 0u);
    EXPECT_EQ(AgNotifyIsIdle(), 1u);
}

TEST_F(AgNotifyTest, ADispatchFromInsideAHandlerDeliversNothingTwice) {
    // The inner dispatch runs while agent 2's event is still undelivered. Starting the list over
    // would repeat agent 1's event, so exactly two entries are expected.
    AgNotifyRegister(1, [](const AgEventFields *e) {
        Record(e);
        AgNotifyDispatch();
    }, 0x100);
    AgNotifyPost(kAgEventMoveStopped, 1, 0, 1);
    AgNotifyPost(kAgEventMoveStopped, 2, 0, 2);
    AgNotifyDispatch();
    EXPECT_EQ(g_heard.size(), 2u);
    EXPECT_EQ(g_heard[1].value, 2u);
}

TEST_F(AgNotifyTest, DeliveringARemovalDeletesBothCopiesAndLaterEventsAreDropped) {
    AgContext *context = AgGetContext();
    AgNotifyPost(kAgEventMoveStopped, 1, 0, 5);
    AgNotifyPost(kAgEventRemoved, 1, 0, 0);
    // The flag is set by hand after both posts, since a post for a marked agent is dropped and the
    // removal would be lost. Marking the server copy is enough.
    context->sets[kAgSetServer].agents[1]->flags |= kAgFlagRemoved;
    // Marked removed: nothing more is queued for it, as agent or as other.
    AgNotifyPost(kAgEventRotationArrived, 1, 0, 0);
    AgNotifyPost(kAgEventServerValue, 2, 1, 0);
    AgNotifyDispatch();
    EXPECT_EQ(g_heard, (std::vector<Heard>{{4, 1, 1, 0x100, 0, 0, 0, 5}, {1, 1, 1, 0x100, 0, 0, 0, 0}}));
    for (AgentSet &set : context->sets) {
        EXPECT_EQ(AgSetGetAgent(&set, 1), nullptr);
        EXPECT_NE(AgSetGetAgent(&set, 2), nullptr);
    }
    EXPECT_EQ(context->notify.registrations[1].handler, nullptr);
    // Gone: still dropped, and the id may hold a new agent.
    AgNotifyPost(kAgEventMoveStopped, 1, 0, 0);
    EXPECT_EQ(AgNotifyIsIdle(), 1u);
    // The new type and data differ from the old ones, so a leftover registration would show in the
    // row below.
    AgContextScope::AddAgent(1, 5, Record, 0x300);
    AgNotifyPost(kAgEventCreated, 1, 0, 0);
    AgNotifyDispatch();
    EXPECT_EQ(g_heard.back(), (Heard{0, 1, 5, 0x300, 0, 0, 0, 0}));
}

TEST_F(AgNotifyTest, ClockAdvancesDeliverEventsBeforeTheNextItemFires) {
    struct Poster : CAgentTimer {
        explicit Poster(uint32_t key) : CAgentTimer(key) {}
        void OnTimer() override {
            // Counted before posting. Both timers are due at 10, so the second finds 1 only if the
            // first one's event was delivered between them.
            heardBefore = g_heard.size();
            AgNotifyPost(kAgEventMoveArrived, Key(), 0, 0);
        }
        size_t heardBefore = 0;
    } first(1), second(2);
    AgTimerSchedule(&first, 10);
    AgTimerSchedule(&second, 10);
    AgClockAdvance(scope.Clock(kAgSetServer), 10);
    EXPECT_EQ(first.heardBefore, 0u);
    EXPECT_EQ(second.heardBefore, 1u);
    EXPECT_EQ(g_heard.size(), 2u);
    EXPECT_EQ(AgNotifyIsIdle(), 1u);
}

TEST_F(AgNotifyTest, BrokenPreconditionsStopTheProgram) {
    EXPECT_ASSERTS(AgNotifyRegister(0, Record, 0));
    EXPECT_ASSERTS(AgNotifyRegister(3, nullptr, 0));
    EXPECT_ASSERTS(AgNotifyUnregister(0));
    EXPECT_ASSERTS(AgNotifyPost(kAgEventCreated, 0, 0, 0));
    // This call is valid and prepares the next check: posting for an unregistered agent must stop
    // the program, whereas a post for a removed agent is dropped quietly.
    AgNotifyUnregister(2);
    EXPECT_ASSERTS(AgNotifyPost(kAgEventCreated, 2, 0, 0));
    EXPECT_EQ(AgNotifyIsIdle(), 1u);
}
