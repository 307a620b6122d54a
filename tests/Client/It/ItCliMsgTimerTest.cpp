// Item assignments on a hand-driven agent clock, and items lying in the
// world as agents: the owner an item avatar shows over an assignment's
// life, however the assignment ends and whenever the agent comes.
#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <string>
#include <vector>

#include "Client/It/ItCliApi.h"
#include "ItCliMsgScope.h"

namespace {

using itmsg::Scope;

// The expected avatar calls below spell these numbers out: "AvItemSetOwner 30 7" is agent 30 shown
// with owner 7. Changing either constant means changing those strings too.
constexpr uint32_t kTmItem = 5;
constexpr uint32_t kTmAgent = 30;

// Message fields are 32-bit words, so the float travels as its bit pattern and not as a converted
// number: 10.0f becomes 0x41200000. This also lets the negative and NaN times through unchanged.
uint32_t TmSeconds(float s) {
    return std::bit_cast<uint32_t>(s);
}

// The agent module's side: the factory of type 4, then the event.
void TmAgentEvent(uint32_t kind, uint32_t agentId, uint32_t itemId) {
    // Starts at 0, so the check below shows that the factory wrote the item id into it.
    uint32_t data = 0;
    const AgEventHandler handler = ItCliAgentFactoryForTest()(agentId, itemId, &data);
    EXPECT_EQ(data, itemId) << "the agent's data word is its item";
    // The handler receives the data word the factory produced, which is how an event about an
    // agent finds its item. The factory runs again for each event, removals included.
    const AgEventFields event{kind, agentId, 4, data, 0, 0, 0, 0};
    handler(&event);
}

// The record is used without a null check, so the item must exist when this is called.
bool TmAssigned() {
    return ItCliItemFind(kTmItem)->state & kItCliStateAssigned;
}

// One action together with the state expected right after it.
struct TmStep {
    std::function<void(Scope &)> run;
    std::vector<std::string> avatar;  // the item avatar calls it makes
    bool assigned;                    // state bit 0 after it
};

// A life story of one item, run in a scope of its own. Without agentFirst the item has no avatar
// at the start, so an assignment makes no avatar call until the agent comes.
struct TmCase {
    const char *name;
    bool agentFirst;  // the item lies in the world before the first step
    std::vector<TmStep> steps;
};

// Builds the step without sending anything; the message goes out when the loop runs it. The 1
// expected from Send means the connection stayed up, even for odd times.
TmStep TmAssign(uint32_t owner, float seconds, std::vector<std::string> avatar, bool assigned) {
    return {[=](Scope &) { EXPECT_EQ(itmsg::Send(0x138, {kTmItem, owner, TmSeconds(seconds)}), 1); }, avatar, assigned};
}
// Moves the hand-driven clock, firing on the way whatever falls due.
TmStep TmAdvance(uint32_t ms, std::vector<std::string> avatar, bool assigned) {
    return {[=](Scope &s) { s.rec.clock.Advance(ms); }, avatar, assigned};
}

TEST(ItCliMsgTimer, AssignmentOwnerOverTheAssignmentsLife) {
    // The second case by the clock: it starts at 1000, so the first assignment would end at 11000.
    // The second one, made at 5000, ends at 25000. The advance to 24999 passes 11000 without a
    // call, which shows that the first was cancelled, and the last millisecond ends the second. In
    // the two-hour case the three advances add up to exactly 7200000 ms.
    const std::vector<TmCase> cases = {
        {"seconds 0 ends within the handler",
         true,
         {TmAssign(7, 0.0f, {"AvItemSetOwner 30 7", "AvItemSetOwner 30 0"}, false), TmAdvance(60000, {}, false)}},
        {"a second assignment cancels the first, then runs its own time",
         true,
         {TmAssign(7, 10.0f, {"AvItemSetOwner 30 7"}, true),
          TmAdvance(4000, {}, true),
          TmAssign(8, 20.0f, {"AvItemSetOwner 30 0", "AvItemSetOwner 30 8"}, true),
          TmAdvance(19999, {}, true),
          TmAdvance(1, {"AvItemSetOwner 30 0"}, false)}},
        {"the server ends it early and hands the item to a carrier",
         true,
         {TmAssign(7, 10.0f, {"AvItemSetOwner 30 7"}, true),
          {[](Scope &) { EXPECT_EQ(itmsg::Send(0x15d, {kTmItem, 9}), 1); },
           {"AvItemSetOwner 30 0", "AvItemCarry 30 9"},
           false},
          TmAdvance(60000, {}, false)}},
        {"an early end without an assignment only hands the carrier on",
         true,
         {{[](Scope &) { EXPECT_EQ(itmsg::Send(0x15d, {kTmItem, 9}), 1); }, {"AvItemCarry 30 9"}, false}}},
        {"an item agent made mid-assignment shows the owner at once",
         false,
         {TmAssign(7, 10.0f, {}, true),
          TmAdvance(5000, {}, true),
          {[](Scope &) { TmAgentEvent(kAgEventCreated, kTmAgent, kTmItem); },
           {"AvItemCreate 30 5", "AvItemSetOwner 30 7"},
           true},
          TmAdvance(5000, {"AvItemSetOwner 30 0"}, false)}},
        {"two hours run in steps and the owner shows the whole time",
         true,
         {TmAssign(7, 7200.0f, {"AvItemSetOwner 30 7"}, true),
          TmAdvance(kItCliAssignStepMs, {}, true),
          TmAdvance(7200000 - kItCliAssignStepMs - 1, {}, true),
          TmAdvance(1, {"AvItemSetOwner 30 0"}, false)}},
        {"NaN and negative times end at once",
         true,
         {TmAssign(7, -3.0f, {"AvItemSetOwner 30 7", "AvItemSetOwner 30 0"}, false),
          TmAssign(7, std::bit_cast<float>(0x7FC00000u), {"AvItemSetOwner 30 7", "AvItemSetOwner 30 0"}, false)}},
    };
    for (const TmCase &c : cases) {
        SCOPED_TRACE(c.name);
        Scope scope;
        ASSERT_EQ(itmsg::MakeItem(kTmItem, 2), 1);
        if (c.agentFirst)
            TmAgentEvent(kAgEventCreated, kTmAgent, kTmItem);
        // Drops the calls made while setting up, so that the first step is compared with its own
        // calls alone.
        Scope::TakeAvatarCalls();
        for (size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE(i);
            c.steps[i].run(scope);
            // Taking the calls also clears them, so a call that came late would show up in the
            // wrong step and fail there.
            EXPECT_EQ(Scope::TakeAvatarCalls(), c.steps[i].avatar);
            EXPECT_EQ(TmAssigned(), c.steps[i].assigned);
            uint32_t owner;
            EXPECT_EQ(ItCliItemTimerGetOwner(kTmItem, &owner), c.steps[i].assigned ? 1u : 0u)
                << "a timer exists exactly while the assignment runs";
            // At most one clock timer is armed at a time, even while a long assignment runs in
            // steps.
            EXPECT_EQ(scope.rec.clock.Armed(), c.steps[i].assigned ? 1u : 0u);
        }
    }
}

TEST(ItCliMsgTimer, EarlyEndClearsTheAssignableFlag) {
    Scope scope;
    // Two neighbouring flags are set so that the result shows 0x2000 cleared and 0x4000 kept. No
    // assignment is running: the message clears the flag regardless.
    ASSERT_EQ(itmsg::MakeItem(kTmItem, 2, 0x2000 | 0x4000), 1);
    itmsg::Send(0x15d, {kTmItem, 0});
    EXPECT_EQ(ItCliItemFind(kTmItem)->data.flags, 0x4000u);
}

TEST(ItCliMsgTimer, RemakingOrDestroyingTheItemEndsItsAssignment) {
    // 0x162 and 0x163 remake the item, 0x161 destroys it; all three must end the assignment in the
    // same way.
    for (const uint32_t code : {0x162u, 0x163u, 0x161u}) {
        SCOPED_TRACE(code);
        Scope scope;
        ASSERT_EQ(itmsg::MakeItem(kTmItem, 2), 1);
        TmAgentEvent(kAgEventCreated, kTmAgent, kTmItem);
        itmsg::Send(0x138, {kTmItem, 7, TmSeconds(30.0f)});
        Scope::TakeAvatarCalls();
        if (code == 0x161)
            itmsg::Send(0x161, {0, kTmItem});
        else
            itmsg::Send(code, {kTmItem, 0x500, 2, 0, 0, 0, 0, 0, 10});
        const std::vector<std::string> calls = Scope::TakeAvatarCalls();
        ASSERT_FALSE(calls.empty());
        // Only the first call is fixed: the owner is taken off the avatar before anything else
        // happens to it. What follows differs by message.
        EXPECT_EQ(calls[0], "AvItemSetOwner 30 0");
        EXPECT_EQ(scope.rec.clock.Armed(), 0u);
        uint32_t owner;
        EXPECT_EQ(ItCliItemTimerGetOwner(kTmItem, &owner), 0u);
        if (code == 0x162) {
            EXPECT_EQ(scope.base.fake.rebuilt, (std::vector<uint32_t>{kTmAgent})) << "the remade item's avatar";
        }
        // Goes well past the 30 seconds of the assignment, so a timer left behind would fire here
        // and show an avatar call.
        scope.rec.clock.Advance(60000);
        EXPECT_TRUE(Scope::TakeAvatarCalls().empty());
    }
}

TEST(ItCliMsgTimer, AssignmentOfAnItemWithoutDetailsOrMissingIsDropped) {
    Scope scope;
    itmsg::Send(0x162, {kTmItem, 0x500, 2, 0, 0, 0, 0, 0, 10});  // no details
    LogCapture log;
    // The message is dropped but the connection stays, here and for the missing item below.
    EXPECT_EQ(itmsg::Send(0x138, {kTmItem, 7, TmSeconds(5.0f)}), 1);
    log.ForgetRated();  // each case shows its line
    EXPECT_EQ(itmsg::Send(0x138, {99, 7, TmSeconds(5.0f)}), 1);
    EXPECT_EQ(itmsg::Send(0x15d, {99, 7}), 1);
    const std::string lines = log.Take();
    EXPECT_NE(lines.find("item 5, which has no details"), std::string::npos) << lines;
    EXPECT_NE(lines.find("item 99, which does not exist"), std::string::npos) << lines;
    // A refused assignment must leave no trace: no state bit on the item and no armed timer.
    EXPECT_FALSE(TmAssigned());
    EXPECT_EQ(scope.rec.clock.Armed(), 0u);
}

TEST(ItCliMsgTimer, EventQueueKeepsDueOrderAndCancelsByValue) {
    // The base queue under the assignment: events due in order (equal times
    // after the earlier ones), the agent timer armed for the head only,
    // removal by value, destruction cancelling what is pending.
    struct Probe final : ItemTimer {
        std::vector<std::string> *log;
        // Writes the kind and both values: "e31" is event 3 with second value 1 expired, "c20" is
        // event 2 cancelled.
        void Expired(uint32_t a, uint32_t b) override { log->push_back("e" + std::to_string(a) + std::to_string(b)); }
        void Cancelled(uint32_t a, uint32_t b) override {
            log->push_back("c" + std::to_string(a) + std::to_string(b));
        }
    };
    Scope scope;
    std::vector<std::string> log;
    auto *t = new Probe;
    // Must be set before events are added, because one with no delay expires inside the add call
    // and writes to the log.
    t->log = &log;
    // The arguments are the first value, the delay in milliseconds and the second value. The queue
    // ends up as 2 and 3 at 100, 5 at 200 and 1 at 300, whatever the order of adding.
    ItemTimerAddEvent(t, 1, 300, 0);
    ItemTimerAddEvent(t, 2, 100, 0);
    ItemTimerAddEvent(t, 3, 100, 1);
    ItemTimerAddEvent(t, 4, 0, 0);  // at once
    ItemTimerAddEvent(t, 5, 200, 0);
    EXPECT_EQ(log, (std::vector<std::string>{"e40"}));
    // Four events wait, but they share one agent timer.
    ASSERT_EQ(scope.rec.clock.timers.size(), 1u);
    EXPECT_EQ(scope.rec.clock.timers[0]->due, scope.rec.clock.now + 100);
    ItemTimerRemoveEvent(t, 2);  // the head: the timer follows event 3
    ItemTimerRemoveEvent(t, 9);  // none
    // The due time does not move, because event 3 was due at the same moment as the removed head.
    EXPECT_EQ(scope.rec.clock.timers[0]->due, scope.rec.clock.now + 100);
    // 250 ms covers events 3 and 5 and stops short of event 1 at 300, which is left for the
    // destruction to cancel.
    scope.rec.clock.Advance(250);
    EXPECT_EQ(log, (std::vector<std::string>{"e40", "c20", "e31", "e50"}));
    EXPECT_EQ(t->PendingCount(), 1u);
    // Comes before the scope ends, since destroying the agent timer still goes through the scope's
    // clock.
    ItemTimerDestroy(t);
    EXPECT_EQ(log.back(), "c10");
    EXPECT_TRUE(scope.rec.clock.timers.empty()) << "the agent timer goes with it";
}

TEST(ItCliMsgAgent, DestroyingTheAgentKeepsTheItem) {
    Scope scope;
    ASSERT_EQ(itmsg::MakeItem(kTmItem, 2), 1);
    TmAgentEvent(kAgEventCreated, kTmAgent, kTmItem);
    EXPECT_EQ(ItCliItemFind(kTmItem)->agent, kTmAgent);
    TmAgentEvent(kAgEventMoveStopped, kTmAgent, kTmItem);  // other kinds: nothing
    TmAgentEvent(kAgEventRemoved, kTmAgent, kTmItem);
    EXPECT_EQ(Scope::TakeAvatarCalls(), (std::vector<std::string>{"AvItemCreate 30 5", "AvItemRemove 30"}));
    EXPECT_EQ(ItCliItemExists(kTmItem), 1u);
    // The link is cut on removal; a change looks at this field to decide whether there is an
    // avatar to rebuild.
    EXPECT_EQ(ItCliItemFind(kTmItem)->agent, 0u);
    // A changed item no longer rebuilds an avatar.
    itmsg::Send(0x13c, {kTmItem, 3});
    EXPECT_TRUE(scope.base.fake.rebuilt.empty());
}

TEST(ItCliMsgAgent, AgentOfAMissingItemIsLoggedAndMakesNoAvatar) {
    Scope scope;
    LogCapture log;
    TmAgentEvent(kAgEventCreated, kTmAgent, 77);
    // Removal goes by the agent id alone, so the avatar call is made even though there is no item
    // to unlink.
    TmAgentEvent(kAgEventRemoved, kTmAgent, 77);
    EXPECT_NE(log.Take().find("item 77, which does not exist"), std::string::npos);
    EXPECT_EQ(Scope::TakeAvatarCalls(), (std::vector<std::string>{"AvItemRemove 30"}));
}

}  // namespace
