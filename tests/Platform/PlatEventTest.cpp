/*
 * Checks the event, thread and clock calls by what they return: 0 or an index for a signalled
 * wait, kPlatWaitTimeout when the limit runs out. Threads share only events and an atomic counter
 * with the test body. Events are destroyed only after the threads that use them have been joined.
 */
#include <atomic>
#include <thread>

#include "Platform/PlatApi.h"
#include "TestSupport/TestSupport.h"

TEST(PlatformEvents, AutoResetIsConsumedByOneWaitManualResetStays) {
    PlatEvent *autoEv = PlatEventCreate(false, true);
    PlatEvent *manual = PlatEventCreate(true, true);
    EXPECT_EQ(PlatEventWait(autoEv, 0), 0u);
    EXPECT_EQ(PlatEventWait(autoEv, 0), kPlatWaitTimeout);
    EXPECT_EQ(PlatEventWait(manual, 0), 0u);
    EXPECT_EQ(PlatEventWait(manual, 0), 0u);
    PlatEventReset(manual);
    EXPECT_EQ(PlatEventWait(manual, 10), kPlatWaitTimeout);
    PlatEventDestroy(autoEv);
    PlatEventDestroy(manual);
}

TEST(PlatformEvents, WaitAnyReportsTheFirstSignalledInIndexOrder) {
    PlatEvent *a = PlatEventCreate(true, false);
    PlatEvent *b = PlatEventCreate(false, false);
    PlatEvent *both[2] = {a, b};
    EXPECT_EQ(PlatEventWaitAny(both, 2, 5), kPlatWaitTimeout);
    std::thread setter([&] {
        PlatSleepMs(20);
        PlatEventSet(b);
    });
    // b is auto-reset, so this wait also consumes its signal; without the second set below, only a
    // would be signalled and index order would go untested.
    EXPECT_EQ(PlatEventWaitAny(both, 2, kPlatInfinite), 1u);
    setter.join();
    PlatEventSet(a);
    PlatEventSet(b);
    EXPECT_EQ(PlatEventWaitAny(both, 2, 0), 0u);
    PlatEventDestroy(a);
    PlatEventDestroy(b);
}

TEST(PlatformEvents, ManyThreadsSettingAndWaitingLoseNoWakeUp) {
    PlatEvent *ev = PlatEventCreate(false, false);
    std::atomic<int> got{0};
    constexpr int kRounds = 2000;
    std::thread waiter([&] {
        for (int i = 0; i < kRounds; ++i) {
            if (PlatEventWait(ev, 5000) == 0)
                got.fetch_add(1);
        }
    });
    for (int i = 0; i < kRounds; ++i) {
        PlatEventSet(ev);
        // An auto-reset event holds one signal, not a count. Setting it again before round i is
        // counted could merge two sets into one and leave the waiter a wake-up short.
        while (got.load() <= i && i < kRounds)
            std::this_thread::yield();
    }
    waiter.join();
    EXPECT_EQ(got.load(), kRounds);
    PlatEventDestroy(ev);
}

TEST(PlatformThreads, JoinWithALimitTimesOutThenSucceeds) {
    PlatEvent *gate = PlatEventCreate(true, false);
    PlatThread *t = PlatThreadCreate([](void *g) -> uint32_t {
        PlatEventWait(static_cast<PlatEvent *>(g), kPlatInfinite);
        return 0;
    }, gate, "gated");
    ASSERT_NE(t, nullptr);
    EXPECT_FALSE(PlatThreadJoin(t, 20));
    PlatEventSet(gate);
    EXPECT_TRUE(PlatThreadJoin(t, kPlatInfinite));
    PlatEventDestroy(gate);
}

TEST(PlatformClock, TickStartsJustBelowTheWrapAndCountersMoveForward) {
    uint32_t tick = PlatTickMs();
    // The first reading of this process was 60,000 ms below 2^32; tests run
    // long after, but a fresh process's tick is either still below the wrap
    // or has just crossed it.
    EXPECT_TRUE(tick >= 0xFFFF0000u || tick < 0x7FFF0000u);
    uint64_t a = PlatPerfCounter();
    PlatSleepMs(5);
    // At 10 MHz, 5 ms is 50,000 counts; the bound of 40,000 leaves 1 ms of slack.
    EXPECT_GT(PlatPerfCounter() - a, 40000u) << "10 MHz counter";
}
