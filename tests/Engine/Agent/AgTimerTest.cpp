#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "Engine/Agent/AgTestScope.h"
#include "TestSupport/TestSupport.h"

namespace {

struct Firing {
    uint32_t key;
    uint32_t clock;  // the clock's reading while the item ran
    bool operator==(const Firing &) const = default;
};

std::vector<Firing> g_fired;

// Records its firing; reschedules itself at the current time while its
// budget lasts.
struct RecordingTimer : CAgentTimer {
    explicit RecordingTimer(uint32_t key, AgClock *owner = nullptr) : CAgentTimer(key), clock(owner) {}
    void OnTimer() override {
        g_fired.push_back({Key(), clock ? clock->clock : AgGetTime()});
        if (again > 0) {
            --again;
            link.priority.due = clock->clock;
            AgClockInsert(clock, this);
        }
    }
    AgClock *clock;
    uint32_t again = 0;
};

void InsertAt(AgClock *clock, RecordingTimer *item, uint32_t due) {
    item->link.priority.due = due;
    AgClockInsert(clock, item);
}

class AgTimer : public ::testing::Test {
protected:
    void SetUp() override { g_fired.clear(); }
    AgContextScope scope;
    AgClock *server = scope.Clock(kAgSetServer);
};

}  // namespace

TEST_F(AgTimer, FiresInDueOrderAcrossTheWrapWithTiesByKey) {
    // The clock starts just before the 32-bit wrap, so half the items fall
    // due after it; the expected order is the plain sort by remaining delay
    // and key.
    const uint32_t start = 0xFFFFF000u;
    AgClockSet(server, start);
    std::mt19937 random(86);
    std::vector<RecordingTimer *> items;
    std::vector<Firing> expected;
    for (uint32_t key = 1; key <= 300; ++key) {
        const uint32_t delay = random() % 64 * 128;  // many ties
        items.push_back(new RecordingTimer(key, server));
        InsertAt(server, items.back(), start + delay);
        expected.push_back({key, start + delay});
    }
    std::sort(expected.begin(), expected.end(), [&](const Firing &a, const Firing &b) {
        return a.clock - start != b.clock - start ? a.clock - start < b.clock - start : a.key < b.key;
    });
    // Uneven steps; each advance reports the wait for the next item.
    uint32_t elapsed = 0;
    for (int32_t step : {0, 1, 127, 128, 1000, 3000, 9000}) {
        const int32_t next = AgClockAdvance(server, step);
        elapsed += static_cast<uint32_t>(step);
        EXPECT_EQ(server->clock, start + elapsed);
        const auto later = std::find_if(expected.begin(), expected.end(),
                                        [&](const Firing &f) { return f.clock - start > elapsed; });
        EXPECT_EQ(next, later == expected.end() ? -1 : static_cast<int32_t>(later->clock - start - elapsed));
    }
    EXPECT_EQ(g_fired, expected);
    for (RecordingTimer *item : items)
        delete item;
}

TEST_F(AgTimer, AdvanceByZeroFiresExactlyTheItemsDueNow) {
    AgClockSet(server, 500);
    RecordingTimer late(1, server), nowB(3, server), nowA(2, server);
    InsertAt(server, &late, 501);
    InsertAt(server, &nowB, 500);
    InsertAt(server, &nowA, 500);
    EXPECT_EQ(AgClockAdvance(server, 0), 1);
    EXPECT_EQ(g_fired, (std::vector<Firing>{{2, 500}, {3, 500}}));
    EXPECT_TRUE(late.IsQueued());
    EXPECT_FALSE(nowA.IsQueued());
}

TEST_F(AgTimer, SettingTheClockKeepsEveryRemainingDelay) {
    struct Case {
        uint32_t from, to;
    };
    for (const Case c : {Case{10000, 5000}, Case{3000, 0xFFFFFC18u}, Case{0, 70000}}) {
        SCOPED_TRACE(c.from);
        g_fired.clear();
        AgClockSet(server, c.from);
        RecordingTimer a(1, server), b(2, server);
        InsertAt(server, &a, c.from + 100);
        InsertAt(server, &b, c.from + 2000);
        AgClockSet(server, c.to);
        EXPECT_EQ(server->clock, c.to);
        EXPECT_EQ(AgTimerGetDue(&a), c.to + 100);
        EXPECT_EQ(AgTimerGetDue(&b), c.to + 2000);
        EXPECT_EQ(AgClockAdvance(server, 2000), -1);
        EXPECT_EQ(g_fired, (std::vector<Firing>{{1, c.to + 100}, {2, c.to + 2000}}));
    }
}

TEST_F(AgTimer, ScheduleMovesQueuedItemsAndPicksTheSetClockForOthers) {
    AgClock *display = scope.Clock(kAgSetDisplay);
    RecordingTimer onServer(1), onDisplay(2, display);
    AgTimerSchedule(&onServer, 300);
    AgTimerScheduleDisplay(&onDisplay, 40);
    EXPECT_EQ(onServer.link.queue, server);
    EXPECT_EQ(onDisplay.link.queue, display);
    // A queued item stays in its own queue whichever call moves it.
    AgTimerSchedule(&onDisplay, 20);
    EXPECT_EQ(onDisplay.link.queue, display);
    EXPECT_EQ(AgTimerGetDue(&onDisplay), 20u);
    AgTimerSchedule(&onServer, 10);
    EXPECT_EQ(AgClockAdvance(server, 10), -1);
    EXPECT_EQ(AgClockAdvance(display, 19), 1);
    EXPECT_EQ(g_fired, (std::vector<Firing>{{1, 10}}));
    AgTimerCancel(&onDisplay);
    AgTimerCancel(&onDisplay);  // no longer queued: nothing
    EXPECT_EQ(AgClockAdvance(display, 100), -1);
    EXPECT_EQ(g_fired.size(), 1u);
    {
        RecordingTimer gone(3);
        AgTimerSchedule(&gone, 50);
    }
    EXPECT_EQ(server->Count(), 0u);  // leaving scope took it out
}

TEST_F(AgTimer, BrokenPreconditionsStopTheProgram) {
    RecordingTimer item(1, server);
    AgClockSet(server, 1000);
    EXPECT_ASSERTS(AgClockAdvance(server, -1));
    EXPECT_ASSERTS(InsertAt(server, &item, 999));
    EXPECT_ASSERTS(AgTimerGetDue(&item));
    InsertAt(server, &item, 1000);
    EXPECT_ASSERTS(AgClockInsert(server, &item));  // already queued
    EXPECT_ASSERTS(AgTimerSchedule(&item, 900));   // moved into the past
    EXPECT_EQ(AgTimerGetDue(&item), 1000u);
}

TEST_F(AgTimer, AnAdvanceFromInsideAFiringStopsTheProgram) {
    struct Reentering : CAgentTimer {
        explicit Reentering(AgClock *c) : CAgentTimer(1), clock(c) {}
        void OnTimer() override { AgClockAdvance(clock, 1); }
        AgClock *clock;
    } item(server);
    AgTimerSchedule(&item, 5);
    EXPECT_ASSERTS(AgClockAdvance(server, 10));
}

TEST_F(AgTimer, TooManyFiringsAtOneClockTimeStopTheProgram) {
    // One item rescheduling itself at the current time, first due now or
    // later: the insert during the 3072nd firing at one time is refused.
    struct Case {
        uint32_t again, due;
        bool fails;
    };
    for (const Case c : {Case{3071, 0, false}, Case{3072, 0, true}, Case{3071, 7, false}, Case{3072, 7, true}}) {
        SCOPED_TRACE(testing::Message() << c.again << " due " << c.due);
        AgContextScope fresh;
        AgClock *clock = fresh.Clock(kAgSetServer);
        RecordingTimer item(1, clock);
        item.again = c.again;
        InsertAt(clock, &item, c.due);
        g_fired.clear();
        if (c.fails) {
            EXPECT_ASSERTS(AgClockAdvance(clock, 7));
            EXPECT_EQ(g_fired.size(), 3072u);
        } else {
            EXPECT_EQ(AgClockAdvance(clock, 8), -1);
            EXPECT_EQ(g_fired.size(), c.again + 1);
            // The flag ends with the time it spoke of: an item due at the
            // new clock reading is accepted.
            EXPECT_EQ(clock->manyAtOnce, 0u);
            InsertAt(clock, &item, clock->clock);
        }
    }
}

// Distinct items all due at one time (thousands of spawns at one server
// time), reached by an advance of 0 or by moving the clock: 4,095 fire, the
// rest wait at that time for the next advance, which fires them before the
// clock moves on.
TEST_F(AgTimer, PastTheLimitAtOneClockTimeTheRestFireAtTheNextAdvance) {
    struct Many {
        uint32_t count, due;
    };
    for (const Many c : {Many{4095, 0}, Many{4096, 0}, Many{4095, 7}, Many{4500, 7}, Many{9000, 7}}) {
        SCOPED_TRACE(testing::Message() << c.count << " due " << c.due);
        AgContextScope fresh;
        AgClock *clock = fresh.Clock(kAgSetServer);
        std::vector<std::unique_ptr<RecordingTimer>> items;
        for (uint32_t key = 0; key < c.count; ++key) {
            items.push_back(std::make_unique<RecordingTimer>(key, clock));
            InsertAt(clock, items.back().get(), c.due);
        }
        g_fired.clear();
        uint32_t advances = 1;
        int32_t until = AgClockAdvance(clock, 7);
        EXPECT_EQ(g_fired.size(), std::min<size_t>(c.count, 4095));
        for (; until == 1 && advances < 4; ++advances) {
            EXPECT_EQ(clock->clock, c.due) << "the clock waits with the items due";
            until = AgClockAdvance(clock, 7);
        }
        EXPECT_EQ(until, -1);
        EXPECT_EQ(g_fired.size(), c.count);
        EXPECT_EQ(advances, (c.count + 4094) / 4095);
        PriQClear(clock);
    }
}

TEST_F(AgTimer, ClientTimerFiresOnceAtItsLatestArmingAndReArmsFromItsCallback) {
    // The owner sees the due time it was armed for; arming again moves the
    // waiting timer rather than adding a second firing, a cancelled timer
    // stays silent, and the callback may arm the timer anew.
    struct Owner {
        std::vector<uint32_t> dues;
        AgClientTimer *timer = nullptr;
        uint32_t rearm = 0;
    } owner;
    owner.timer = AgClientTimerCreate(
        [](void *o, uint32_t due) {
            auto *self = static_cast<Owner *>(o);
            self->dues.push_back(due);
            if (self->rearm) {
                self->rearm = 0;
                AgTimerArm(self->timer, due + 50);
            }
        },
        &owner);
    AgTimerArm(owner.timer, 100);
    AgTimerArm(owner.timer, 300);
    AgClockAdvance(server, 250);
    EXPECT_TRUE(owner.dues.empty());
    owner.rearm = 1;
    AgClockAdvance(server, 90);
    EXPECT_EQ(owner.dues, (std::vector<uint32_t>{300}));
    AgClockAdvance(server, 10);
    EXPECT_EQ(owner.dues, (std::vector<uint32_t>{300, 350}));
    AgTimerArm(owner.timer, 400);
    AgClientTimerCancel(owner.timer);
    AgClockAdvance(server, 100);
    EXPECT_EQ(owner.dues.size(), 2u);
    AgTimerArm(owner.timer, 500);
    AgClientTimerDestroy(owner.timer);  // leaves the queue with it
    AgClockAdvance(server, 100);
    EXPECT_EQ(owner.dues.size(), 2u);
}

TEST_F(AgTimer, MaskedScheduleTakesTheEarliestChosenTimeAcrossTheWrap) {
    std::vector<uint32_t> dues;
    AgClientTimer *timer = AgClientTimerCreate(
        [](void *o, uint32_t due) { static_cast<std::vector<uint32_t> *>(o)->push_back(due); }, &dues);
    AgClockSet(server, 0xFFFFFF00u);
    // The first time is numerically the largest but the earliest; the third
    // is earlier still but its bit is clear.
    const uint32_t times[3] = {0xFFFFFF40u, 0x100u, 0xFFFFFF10u};
    AgTimerSchedule(timer, 0x3, 3, times);
    AgClockAdvance(server, 0x20);
    EXPECT_TRUE(dues.empty());
    AgClockAdvance(server, 0x20);
    EXPECT_EQ(dues, (std::vector<uint32_t>{0xFFFFFF40u}));

    const uint32_t later[2] = {0x300u, 0x180u};
    AgTimerSchedule(timer, 0x3, 2, later);
    AgTimerSchedule(timer, 0x1, 2, later);  // moves the waiting timer
    AgClockAdvance(server, 0x280);
    EXPECT_EQ(dues.size(), 1u);
    AgClockAdvance(server, 0x200);
    EXPECT_EQ(dues, (std::vector<uint32_t>{0xFFFFFF40u, 0x300u}));

    const uint32_t last[1] = {0x500u};
    AgTimerSchedule(timer, 0x1, 1, last);
    AgTimerSchedule(timer, 0, 1, last);  // mask 0: out of the queue
    AgClockAdvance(server, 0x400);
    EXPECT_EQ(dues.size(), 2u);
    AgClientTimerDestroy(timer);
}
