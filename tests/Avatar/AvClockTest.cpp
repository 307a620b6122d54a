// The avatar clock's triggers: random scripts of creates, cancels, fire-now
// and ticks against a heapq model (av_trigger_model.py), including triggers
// that cancel themselves, create others or cancel others while they fire;
// the kind table's flush column; agent triggers reaching their sink.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Avatar/AvInt.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"

namespace {

using IAgentView::CTrigger;

// Reads the bit pattern of a 32-bit float written in hex, so 3f000000 gives 0.5. Delays and
// elapsed times thus arrive from the model bit for bit, with no decimal rounding that could shift
// which tick a trigger falls due in.
float FromHex(const std::string &hex) {
    const uint32_t b = static_cast<uint32_t>(std::stoul(hex, nullptr, 16));
    float f;
    memcpy(&f, &b, 4);
    return f;
}

struct Script {
    // Triggers neither fired nor cancelled yet. Its size has to match AvTriggerCount() after each
    // script line, and since ids rise with creation, begin() is the oldest one.
    std::map<uint32_t, CTrigger *> live;
    std::map<uint32_t, std::pair<uint32_t, float>> actions;  // id -> {action, child delay}
    std::vector<uint32_t> fired;
    uint32_t nextId = 0;
};
// OnFire is a plain function with no context argument, so it finds the running test's script here.
// It must be set before Make is called.
Script *g_script = nullptr;

void OnFire(CTrigger *trigger);

// The id travels as the trigger's key, which OnFire reads back to find the action. The live entry
// is added only after creation, which relies on creation itself firing nothing, even for a delay
// of zero.
CTrigger *Make(float delay, uint32_t action, float arg) {
    const uint32_t id = g_script->nextId++;
    g_script->actions[id] = {action, arg};
    CTrigger *t = AvTriggerCreateCallback(1, OnFire, delay, id, action);
    g_script->live[id] = t;
    return t;
}

// The firing id leaves live before its action runs, so action 3 picks another trigger: with 4, 6
// and 9 live and 4 firing, it cancels 6. Action 0 does nothing further.
void OnFire(CTrigger *trigger) {
    Script &s = *g_script;
    EXPECT_EQ(trigger->fired, 1u);
    const uint32_t id = trigger->key;
    s.live.erase(id);
    s.fired.push_back(id);
    const auto [action, arg] = s.actions[id];
    if (action == 1) {
        AvTriggerCancel(trigger);
    } else if (action == 2) {
        // The child gets action 0, so a chain of creations ends after one generation.
        Make(arg, 0, 0.0f);
    } else if (action == 3 && !s.live.empty()) {
        CTrigger *other = s.live.begin()->second;
        s.live.erase(s.live.begin());
        AvTriggerCancel(other);
    }
}

class AvClockTest : public ::testing::Test {
protected:
    void SetUp() override {
        AvTriggerClearAll();
        AvClockReset();
    }
    void TearDown() override {
        AvTriggerClearAll();
        AvTriggerSetEventSink(nullptr);
        g_script = nullptr;
    }
};

TEST_F(AvClockTest, RandomScriptsFireAsTheHeapModel) {
    for (uint32_t seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " +
                                          VdSourcePath("/tests/Avatar/av_trigger_model.py") + " " +
                                          std::to_string(seed) + " 400");
        ASSERT_EQ(run.status, 0) << run.output;
        // Triggers left over from the previous seed would still be counted and would carry ids of
        // a script that no longer exists.
        AvTriggerClearAll();
        AvClockReset();
        Script script;
        g_script = &script;
        std::istringstream lines(run.output);
        std::string line;
        uint32_t checks = 0;
        while (std::getline(lines, line)) {
            std::istringstream in(line);
            std::string op;
            in >> op;
            if (op == "C") {
                uint32_t id = 0, action = 0;
                std::string delay, arg;
                in >> id >> delay >> action >> arg;
                // Children made inside OnFire take ids from the same counter, so a mismatch here
                // also shows that the two sides disagree on how many children were created.
                ASSERT_EQ(id, script.nextId) << line;
                Make(FromHex(delay), action, FromHex(arg));
            } else if (op == "X") {
                uint32_t id = 0;
                in >> id;
                // Checked first because operator[] would insert a null trigger for an unknown id.
                ASSERT_TRUE(script.live.count(id)) << line;
                AvTriggerCancel(script.live[id]);
                script.live.erase(id);
            } else if (op == "N") {
                uint32_t id = 0;
                in >> id;
                ASSERT_TRUE(script.live.count(id)) << line;
                // Cleared only before N and T, so an F line compares just what the latest of these
                // fired. OnFire, not this branch, removes the live entry.
                script.fired.clear();
                AvTriggerFireNow(script.live[id]);
            } else if (op == "T") {
                std::string elapsed;
                in >> elapsed;
                script.fired.clear();
                AvTriggerTick(FromHex(elapsed));
            } else if (op == "F") {
                // An F line without ids leaves this empty, which demands that nothing fired.
                std::vector<uint32_t> want;
                for (uint32_t id; in >> id;)
                    want.push_back(id);
                ASSERT_EQ(script.fired, want) << "after line " << checks << " clock " << AvClockGet();
                ++checks;
            }
            ASSERT_EQ(AvTriggerCount(), script.live.size()) << line;
        }
        // Keeps a run that exits with status 0 but prints few F lines from passing.
        EXPECT_GT(checks, 100u);
    }
}

TEST_F(AvClockTest, ADelayOfZeroFiresAtTheNextTickInCreationOrder) {
    Script script;
    g_script = &script;
    // Moves the clock off zero first, so the three triggers share a due time of 0.5 and only
    // creation order separates them.
    AvTriggerTick(0.5f);
    Make(0.0f, 0, 0.0f);
    Make(0.0f, 0, 0.0f);
    Make(0.0f, 0, 0.0f);
    EXPECT_TRUE(script.fired.empty()) << "nothing fires at creation";
    AvTriggerTick(0.0f);
    EXPECT_EQ(script.fired, (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_EQ(AvTriggerCount(), 0u);
}

std::vector<std::pair<AgentId, uint32_t>> g_sunk;

TEST_F(AvClockTest, AgentTriggersReachTheSinkAndFireIntoNothingWithoutAnAvatar) {
    AvTriggerSetEventSink([](AgentId agent, CTrigger *t) { g_sunk.push_back({agent, t->kind}); });
    g_sunk.clear();
    AvTriggerCreate(kAvTriggerProjectileImpact, 77, 0.25f, 5, 6);
    AvTriggerTick(0.2f);
    EXPECT_TRUE(g_sunk.empty());
    AvTriggerTick(0.05f);
    ASSERT_EQ(g_sunk.size(), 1u);
    EXPECT_EQ(g_sunk[0], (std::pair<AgentId, uint32_t>{77, kAvTriggerProjectileImpact}));
    AvTriggerSetEventSink(nullptr);  // the avatars again: outside a map there are none
    AvTriggerCreate(kAvTriggerItemDropEnd, 78, 0.0f, 0, 0);
    AvTriggerTick(0.1f);
    EXPECT_EQ(g_sunk.size(), 1u);
    EXPECT_EQ(AvTriggerCount(), 0u);
}

TEST_F(AvClockTest, CancelUnlinksFromTheOwnersListAndTheAttachedRecords) {
    CList<CTrigger> owned(offsetof(CTrigger, ownerLink));
    CTrigger *a = AvTriggerCreate(kAvTriggerGadgetLaunch, 9, 1.0f, 0, 0);
    CTrigger *b = AvTriggerCreate(kAvTriggerGadgetActivateEnd, 9, 2.0f, 0, 0);
    ListPushBack(&owned, a);
    ListPushBack(&owned, b);
    AvTriggerCancel(a);
    EXPECT_EQ(ListFirst(&owned), b);
    EXPECT_EQ(ListLast(&owned), b);
    // The clock advances by the whole 5.0 rather than stopping at b's due time of 2.0.
    AvTriggerTick(5.0f);  // b fires into nothing and leaves the list
    EXPECT_TRUE(ListIsEmpty(&owned));
    EXPECT_DOUBLE_EQ(AvClockGet(), 5.0);
}

TEST_F(AvClockTest, KindTableSaysWhichKindsFireOnAFlush) {
    const uint32_t fires[] = {1, 2, 3, 4, 5, 6, 7, 8, 13, 14, 15, 16, 18, 19, 21};
    uint32_t count = 0;
    for (uint32_t kind = 0; kind < kAvTriggerKindCount; ++kind)
        count += AvTriggerFiresOnFlush(kind);
    // The sum equals the list's 15 entries and each listed kind returns 1, so the unlisted kinds
    // must return 0.
    EXPECT_EQ(count, std::size(fires));
    for (uint32_t kind : fires)
        EXPECT_EQ(AvTriggerFiresOnFlush(kind), 1u) << kind;
    EXPECT_EQ(kAvTriggerKinds[2].third, 0x40u);
    EXPECT_EQ(kAvTriggerKinds[17].second, 18u);
    EXPECT_ASSERTS(AvTriggerFiresOnFlush(22));
}

}  // namespace
