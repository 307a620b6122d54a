/*
 * Checks event dispatch at two levels: first on bare handler lists, then through whole contexts
 * that the tests pump by hand under a fake clock. Handlers receive no pointer to the test, so they
 * record what they see through globals, which the Lists constructor or the fixture's SetUp points
 * at fresh state. In the scheduler tests a context is created, a first pump delivers its start
 * event, and the entry registers the handlers that later pumps drive. The last test lets a handler
 * fault in a child process and reads the crash report from disk.
 */
#include <algorithm>
#include <atomic>
#include <cstring>
#include <optional>
#include <string>
#include <sys/mman.h>
#include <thread>
#include <vector>

#include "App/EvtContext.h"
#include "TestSupport/TestSupport.h"

// ---------------------------------------------------------------------------
// Handler lists and dispatch, without a context.
// ---------------------------------------------------------------------------
namespace {

// Holds one letter per handler call, in call order, so a whole dispatch can be compared as a
// string.
std::vector<char> g_calls;
EvtHandlerList *g_lists;

// Owns the lists for one test. The constructor also points g_lists at them and empties the log, so
// two instances must not overlap, and handlers that use g_lists may run only while the newest
// instance lives.
struct Lists {
    EvtHandlerList lists[kEvtTypeCount];
    Lists() {
        EvtHandlerListsInit(lists);
        g_lists = lists;
        g_calls.clear();
    }
    ~Lists() { EvtHandlerListsDestroy(lists); }
};

void A(EvtInfo *, const void *) { g_calls.push_back('A'); }
void B(EvtInfo *, const void *) { g_calls.push_back('B'); }
void C(EvtInfo *, const void *) { g_calls.push_back('C'); }
void D(EvtInfo *, const void *) { g_calls.push_back('D'); }
// Setting the flag behind info->handled is what ends the dispatch; handlers later in the order are
// then not called.
void Handles(EvtInfo *info, const void *) {
    g_calls.push_back('H');
    *info->handled = 1;
}
// The type is fixed at 7, so the handler has to be registered under 7 for the removal to find it.
void RemovesItself(EvtInfo *, const void *) {
    g_calls.push_back('R');
    EvtHandlerRemove(g_lists, 7, RemovesItself);
}
// Logs before testing the size, so its own entry counts. With A ahead of it, the log holds 2, 4, 6
// and 8 entries at the first four calls, which dispatch again, and 10 at the fifth, which returns
// and lets the nesting unwind.
void Reenters(EvtInfo *, const void *) {
    g_calls.push_back('E');
    if (g_calls.size() < 10)
        EvtDispatch(g_lists, 0, 7, 0, nullptr, nullptr);
}

std::string Calls() {
    return std::string(g_calls.begin(), g_calls.end());
}

}  // namespace

// C has priority 1, A and B share 0 and keep their registration order, and D has -1, which gives
// CABD. Removing a handler that is already gone must leave the rest untouched.
TEST(EvtDispatch, HandlersRunByDescendingPriorityThenRegistrationOrder) {
    Lists l;
    EvtHandlerAdd(l.lists, 7, A, 0);
    EvtHandlerAdd(l.lists, 7, B, 0);
    EvtHandlerAdd(l.lists, 7, C, 1);
    EvtHandlerAdd(l.lists, 7, D, -1);
    EvtDispatch(l.lists, 0, 7, 0, nullptr, nullptr);
    EXPECT_EQ(Calls(), "CABD");
    EvtHandlerRemove(l.lists, 7, A);
    EvtHandlerRemove(l.lists, 7, A);  // nothing left to remove
    g_calls.clear();
    EvtDispatch(l.lists, 0, 7, 0, nullptr, nullptr);
    EXPECT_EQ(Calls(), "CBD");
}

TEST(EvtDispatch, AHandledEventStopsTheDispatch) {
    Lists l;
    EvtHandlerAdd(l.lists, 7, A, 2);
    EvtHandlerAdd(l.lists, 7, Handles, 1);
    EvtHandlerAdd(l.lists, 7, B, 0);
    EvtDispatch(l.lists, 0, 7, 0, nullptr, nullptr);
    EXPECT_EQ(Calls(), "AH");
}

// The first dispatch gives ARB: B still runs although the entry before it vanished during the
// walk. The second gives AB.
TEST(EvtDispatch, AHandlerMayUnregisterItselfDuringItsCall) {
    Lists l;
    EvtHandlerAdd(l.lists, 7, A, 0);
    EvtHandlerAdd(l.lists, 7, RemovesItself, 0);
    EvtHandlerAdd(l.lists, 7, B, 0);
    EvtDispatch(l.lists, 0, 7, 0, nullptr, nullptr);
    EvtDispatch(l.lists, 0, 7, 0, nullptr, nullptr);
    EXPECT_EQ(Calls(), "ARBAB");
}

TEST(EvtDispatch, ReentrantDispatchOfTheSameTypeStopsAtTheOuterCursor) {
    Lists l;
    EvtHandlerAdd(l.lists, 7, A, 2);
    EvtHandlerAdd(l.lists, 7, Reenters, 1);
    EvtHandlerAdd(l.lists, 7, B, 0);
    EvtDispatch(l.lists, 0, 7, 0, nullptr, nullptr);
    // Outer: A, E -> inner: A, E (inner stops at the outer cursor, which sits
    // behind E) ... the nesting ends when E stops re-entering.
    const std::string calls = Calls();
    EXPECT_EQ(calls.back(), 'B') << calls;
    EXPECT_EQ(std::count(calls.begin(), calls.end(), 'B'), 1) << "handlers behind the outer cursor run once: " << calls;
    EXPECT_EQ(calls.substr(0, 4), "AEAE");
}

// Internal types are rejected at both ends, when dispatched and when a handler is added for them.
TEST(EvtDispatch, InternalTypesCannotBeDispatched) {
    Lists l;
    EXPECT_ASSERTS(EvtDispatch(l.lists, 0, kEvtMarker, 0, nullptr, nullptr));
    EXPECT_ASSERTS(EvtHandlerAdd(l.lists, kEvtFrame, A, 0));
}

// ---------------------------------------------------------------------------
// Contexts and the scheduler, driven by hand against a fake clock.
// ---------------------------------------------------------------------------
namespace {

// Stands in for the clock, the sleeps and the executive pump. One counter of 10,000 ticks per
// millisecond feeds both clocks, so they cannot drift apart; it starts at 1,000,000,000, which is
// exactly 100,000 ms. The counters are atomic because tests also call into the event code from
// other threads.
struct FakeHost {
    std::atomic<uint64_t> perf{1000000000ull};  // 10 MHz ticks
    uint64_t perfStep = 10;                      // each reading advances 1 us
    std::atomic<int> pumpAdds{0}, pumpRemoves{0}, runStops{0};
    std::atomic<int> sleeps0{0}, sleeps1{0};
    uint64_t fileTime = 0x01D0000012345678ull;
};
FakeHost *g_host;

// Returns the value after the step. Time therefore moves on with each reading, and a loop that
// waits on this clock makes progress even without sleeping.
uint64_t EvtFakePerf() {
    return g_host->perf.fetch_add(g_host->perfStep) + g_host->perfStep;
}
// Reads without advancing, so asking for the time in a test does not change it.
uint32_t EvtFakeTick() {
    return static_cast<uint32_t>(g_host->perf.load() / 10000);
}
uint64_t EvtFakeFileTime() {
    return g_host->fileTime;
}
void EvtFakeSleep(uint32_t ms) {
    (ms ? g_host->sleeps1 : g_host->sleeps0)++;
    g_host->perf += ms ? ms * 10000ull : 200;  // 0 ms: a yield of 20 us
}
// Counted together with the zero-length sleeps. One microsecond is 10 ticks, so the longest wait
// accepted here, 4000 us, moves the clock by 4 ms.
void EvtFakeSleepUs(uint32_t us) {
    g_host->sleeps0++;
    EXPECT_LE(us, 4000u) << "a stop is seen within a few milliseconds";
    g_host->perf += us * 10ull;
}
// The procedure is not stored or called; the tests call the scheduler's pump themselves and check
// just the number of registrations.
void FakePumpAdd(ExePumpProc) {
    g_host->pumpAdds++;
}
void FakePumpRemove(ExePumpProc) {
    g_host->pumpRemoves++;
}
void EvtFakeRunStop() {
    g_host->runStops++;
}
// Filled by position. Several entries share a signature, such as the two sleeps or the two 64-bit
// clocks, so swapping them would still compile.
const EvtPlatform kEvtFake = {EvtFakePerf,    EvtFakeTick,       EvtFakeFileTime, EvtFakeSleep,
                           EvtFakeSleepUs, FakePumpAdd,    FakePumpRemove, EvtFakeRunStop};

// What the handlers of the test context saw.
struct Seen {
    std::vector<uint32_t> ticks;
    std::vector<std::string> order;
    std::vector<std::vector<uint8_t>> notify;
    // Payload addresses kept as integers, for checking alignment and the distance between records;
    // the memory behind them is not read again.
    std::vector<uintptr_t> notifyAt;
    std::vector<uint8_t> startPayload;
    // Address of the start payload as delivered, kept beside the copy in startPayload so that a
    // test can look at the record again after the pump.
    const uint8_t *startAt = nullptr;
    CPropContext *propInEntry = nullptr;
    EvtContext *context = nullptr;
    int quits = 0;
    int renders = 0;
    // Counts from 1; 0 turns it off.
    uint32_t quitOnTick = 0;       // EvtQuit in the n-th tick
    bool postFromNotify = false;   // the first notification posts another
};
Seen *g_seen;

void OnTick(EvtInfo *info, const void *payload) {
    uint32_t elapsed;
    memcpy(&elapsed, payload, 4);
    EXPECT_EQ(info->size, 4u);
    g_seen->ticks.push_back(elapsed);
    g_seen->order.push_back("tick");
    // The current tick is already in the vector, so a value of 3 quits during the third tick.
    if (g_seen->quitOnTick && g_seen->ticks.size() == g_seen->quitOnTick)
        EvtQuit();
}
void OnRender(EvtInfo *info, const void *) {
    EXPECT_NE(info->extra, nullptr);
    g_seen->renders++;
    g_seen->order.push_back("render");
}
// The payload is an EvtNotifyHead followed directly by head.size bytes of data, and info->size
// covers both. The head is copied out before its fields are used.
void OnNotify(EvtInfo *info, const void *payload) {
    EvtNotifyHead head;
    memcpy(&head, payload, sizeof head);
    EXPECT_EQ(info->size, sizeof head + head.size);
    const auto *data = static_cast<const uint8_t *>(payload) + sizeof head;
    g_seen->notify.emplace_back(data, data + head.size);
    g_seen->notifyAt.push_back(reinterpret_cast<uintptr_t>(payload));
    g_seen->order.push_back("notify" + std::to_string(head.code));
    if (g_seen->postFromNotify) {
        // Cleared before posting, otherwise the notification posted here would post another one
        // when it arrives, and so on in each frame.
        g_seen->postFromNotify = false;
        EXPECT_EQ(EvtPost(EvtGetContext(), 0, 99, nullptr, 0), 1u);
    }
}
void OnQuit(EvtInfo *, const void *) {
    g_seen->quits++;
    g_seen->order.push_back("quit");
}
// Handles the start event. Registration happens here because the context is current during the
// call, and EvtRegister asserts without one. The payload is copied since the record is wiped after
// delivery.
void EvtEntry(EvtInfo *info, const void *payload) {
    g_seen->startAt = static_cast<const uint8_t *>(payload);
    const auto *bytes = static_cast<const uint8_t *>(payload);
    g_seen->startPayload.assign(bytes, bytes + info->size);
    g_seen->propInEntry = PropGetContext();
    g_seen->context = EvtGetContext();
    g_seen->order.push_back("start");
    EvtRegister(kEvtTick, OnTick, 0);
    EvtRegister(kEvtRender, OnRender, 0);
    EvtRegister(kEvtNotify, OnNotify, 0);
    EvtRegister(kEvtQuit, OnQuit, 0);
}

class EvtScheduler : public testing::Test {
protected:
    void SetUp() override {
        // The globals must be set before the fake platform is installed, because its functions go
        // through g_host.
        g_host = &host;
        g_seen = &seen;
        EvtResetForTest();
        EvtSetPlatformForTest(&kEvtFake);
    }
    void TearDown() override {
        // A test may leave its context running. It is stopped and pumped until its quit has been
        // delivered, while the fake platform is still installed and host still exists. The loop
        // limit turns a context that never ends into a failed check instead of a hang.
        if (EvtContextCountForTest() != 0) {
            EvtStop();
            for (int i = 0; i < 1000000 && EvtContextCountForTest() != 0; ++i)
                Pump(1);
        }
        EXPECT_EQ(EvtContextCountForTest(), 0u);
        EvtSetPlatformForTest(nullptr);
        EvtResetForTest();
    }
    uint32_t Now() const { return EvtFakeTick(); }
    uint32_t Pump(uint32_t worker) { return EvtSchedulerPump(Now(), worker); }
    // The default size of 6 is the five letters of the block plus the terminator. The pump
    // delivers the start event and binds the context to worker 1. A failing ASSERT returns from
    // this helper only, not from the calling test.
    void Start(const void *block = "block", uint32_t size = 6) {
        EvtRunContext(EvtEntry, size, block);
        Pump(1);
        ASSERT_NE(seen.context, nullptr);
    }
    // Runs the worker loop until n more ticks were seen (or a limit).
    void RunTicks(size_t n) {
        // Counts from the ticks already seen, so calls can follow one another. The loop also ends
        // once no context is left, so a quit may leave fewer than n new ticks.
        const size_t want = seen.ticks.size() + n;
        for (int i = 0; i < 1000000 && seen.ticks.size() < want && EvtContextCountForTest(); ++i)
            Pump(1);
    }

    FakeHost host;
    Seen seen;
};

}  // namespace

TEST_F(EvtScheduler, StartEventRunsTheEntryWithHeaderAndBlockOnTheBoundWorker) {
    // Taken before the context exists and compared with the header later. The clock starts on a
    // whole millisecond and a reading adds 1 us, so the few readings in between do not reach the
    // next millisecond.
    const uint32_t createdAt = Now();
    const char block[] = "start block bytes";
    EvtRunContext(EvtEntry, sizeof block, block);
    EXPECT_EQ(host.pumpAdds.load(), 1) << "the first context joins the executive pump";
    EXPECT_EQ(EvtContextCountForTest(), 1u);
    EXPECT_TRUE(seen.order.empty()) << "nothing runs before the pump";
    Pump(1);
    ASSERT_EQ(seen.order, std::vector<std::string>{"start"});
    ASSERT_EQ(seen.startPayload.size(), sizeof(EvtStartHeader) + sizeof block);
    EvtStartHeader header;
    memcpy(&header, seen.startPayload.data(), sizeof header);
    // The header carries the file time as two 32-bit halves, 0x01D00000 and 0x12345678 here.
    EXPECT_EQ((uint64_t(header.fileTimeHigh) << 32) | header.fileTimeLow, host.fileTime);
    EXPECT_EQ(header.tickMs, createdAt);
    EXPECT_EQ(header.blockSize, sizeof block);
    EXPECT_EQ(memcmp(seen.startPayload.data() + sizeof header, block, sizeof block), 0);
    EXPECT_NE(seen.propInEntry, nullptr);
    EXPECT_EQ(PropGetContext(), nullptr) << "the pump leaves no context current";
    for (size_t i = 0; i < seen.startPayload.size(); ++i)
        ASSERT_EQ(seen.startAt[i], 0) << "the start record is wiped once delivered";
    EXPECT_EQ(Pump(2), 1u) << "the other worker must take the pump";
    EXPECT_TRUE(seen.ticks.empty()) << "a context bound to worker 1 is left alone by worker 2";
    Pump(1);
    EXPECT_EQ(seen.ticks.size(), 1u);
}

TEST_F(EvtScheduler, AFrameIsTickThenPostedEventsInOrderThenRender) {
    Start();
    const uint32_t one = 1, two = 2;
    EXPECT_EQ(EvtPost(seen.context, 0, 1, &one, 4), 1u);
    EXPECT_EQ(EvtPost(seen.context, 0, 2, &two, 4), 1u);
    // Drops the start entry, so the comparison covers one frame alone.
    seen.order.clear();
    Pump(1);
    EXPECT_EQ(seen.order, (std::vector<std::string>{"tick", "notify1", "notify2", "render"}));
}

TEST_F(EvtScheduler, FrameRateZeroRunsAFrameAtEveryPump) {
    Start();
    for (int i = 0; i < 50; ++i)
        Pump(1);
    EXPECT_EQ(seen.ticks.size(), 50u);
    EXPECT_EQ(host.sleeps0.load() + host.sleeps1.load(), 0) << "an unpaced context never sleeps the worker";
}

// A frame lasts 16.667 ms but ticks are whole milliseconds, so the remainder has to carry over.
// Over 600 frames the sum must be near 10,000 ms; constant 16s would give 9,600 and constant 17s
// 10,200. About a third of the ticks, some 200, should be 16.
TEST_F(EvtScheduler, AtSixtyFramesTheTickAlternatesSixteenAndSeventeen) {
    Start();
    EvtSetFrameRate(60);
    RunTicks(2);  // settle onto the paced rhythm
    seen.ticks.clear();
    RunTicks(600);
    ASSERT_EQ(seen.ticks.size(), 600u);
    uint64_t sum = 0;
    size_t sixteens = 0;
    for (uint32_t t : seen.ticks) {
        ASSERT_TRUE(t == 16 || t == 17) << t;
        sum += t;
        sixteens += t == 16;
    }
    EXPECT_NEAR(static_cast<double>(sum), 600 * 16.666, 2.0);
    EXPECT_GT(sixteens, 150u);
    EXPECT_GT(host.sleeps0.load() + host.sleeps1.load(), 600) << "the worker sleeps between frames";
}

TEST_F(EvtScheduler, APauseOverTenMinutesIsClampedInTheTick) {
    Start();
    // Gives the next tick a previous frame to measure from.
    Pump(1);
    // Jumps 700,000 ms ahead; the tick may report at most 600,000. The 64-bit literal matters, as
    // the product of 7,000,000,000 does not fit in 32 bits.
    host.perf += 700000ull * 10000;
    Pump(1);
    ASSERT_EQ(seen.ticks.size(), 2u);
    EXPECT_EQ(seen.ticks[1], 600000u);
}

// The third tick posts the quit, and the same frame drains it after the tick, so ticks 1 and 2 are
// the ones followed by a render.
TEST_F(EvtScheduler, QuitFromThePostedQueueSkipsRenderAndEndsEverything) {
    Start();
    seen.quitOnTick = 3;
    RunTicks(3);
    Pump(1);
    EXPECT_EQ(seen.quits, 1);
    EXPECT_EQ(seen.renders, 2) << "the frame that dispatched the quit rendered nothing";
    EXPECT_EQ(seen.order.back(), "quit");
    EXPECT_EQ(EvtContextCountForTest(), 0u);
    EXPECT_EQ(host.pumpRemoves.load(), 1);
    EXPECT_EQ(host.runStops.load(), 1) << "the last context stops the run loop";
    EXPECT_EQ(Pump(1), kExeNoWish);
}

TEST_F(EvtScheduler, StopFromAnotherThreadDeliversQuitAtTheNextFrame) {
    Start();
    Pump(1);
    // Joined at once, so the stop request is in place before the next pump.
    std::thread([] { EvtStop(); }).join();
    EXPECT_EQ(host.runStops.load(), 0) << "a running context ends first";
    seen.order.clear();
    Pump(1);
    EXPECT_EQ(seen.order, std::vector<std::string>{"quit"}) << "no tick or render in the stopping frame";
    EXPECT_EQ(EvtContextCountForTest(), 0u);
    EXPECT_EQ(host.runStops.load(), 1);
}

// The stop stays in force after the call: a context added later is ended without its entry
// running, and the run loop is told to stop a second time.
TEST_F(EvtScheduler, StopWithoutContextStopsTheRunLoopAtOnceAndRefusesNewContexts) {
    EvtStop();
    EXPECT_EQ(host.runStops.load(), 1);
    EvtRunContext(EvtEntry, 0, nullptr);
    EXPECT_EQ(EvtContextCountForTest(), 0u) << "a context added while stopping ends at once";
    EXPECT_EQ(host.runStops.load(), 2);
    EXPECT_TRUE(seen.order.empty());
}

// The size limit is inclusive: kEvtMaxNotifyData bytes are accepted and one more is refused with
// 0. A null context is a caller error and asserts instead.
TEST_F(EvtScheduler, PostsAfterQuitAndOversizedPostsAreRefused) {
    Start();
    std::vector<uint8_t> big(kEvtMaxNotifyData + 1, 0x5A);
    EXPECT_EQ(EvtPost(seen.context, 0, 1, big.data(), static_cast<uint32_t>(big.size())), 0u);
    EXPECT_EQ(EvtPost(seen.context, 0, 2, big.data(), kEvtMaxNotifyData), 1u);
    Pump(1);
    ASSERT_EQ(seen.notify.size(), 1u);
    EXPECT_EQ(seen.notify[0], std::vector<uint8_t>(kEvtMaxNotifyData, 0x5A));
    EXPECT_ASSERTS(EvtPost(nullptr, 0, 1, nullptr, 0));
    // Quit closes the queue behind it.
    PropSetContext(seen.propInEntry);
    // EvtQuit takes no context argument and works on the current one, so the context seen in the
    // entry is made current around this call.
    EvtQuit();
    PropSetContext(nullptr);
    EXPECT_EQ(EvtPost(seen.context, 0, 3, nullptr, 0), 0u);
    Pump(1);
    EXPECT_EQ(EvtContextCountForTest(), 0u);
}

TEST_F(EvtScheduler, PartsArriveAsOnePayloadAndRecordsStayAligned) {
    Start();
    const uint8_t three[3] = {1, 2, 3};
    const uint8_t five[5] = {4, 5, 6, 7, 8};
    const void *parts[2] = {three, five};
    const uint32_t sizes[2] = {3, 5};
    EXPECT_EQ(EvtPostEx(seen.context, 7, 1, 2, parts, sizes), 1u);
    const uint8_t odd = 9;
    EXPECT_EQ(EvtPost(seen.context, 0, 2, &odd, 1), 1u);
    EXPECT_EQ(EvtPost(seen.context, 0, 3, nullptr, 0), 1u);
    Pump(1);
    ASSERT_EQ(seen.notify.size(), 3u);
    EXPECT_EQ(seen.notify[0], (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(seen.notify[1], std::vector<uint8_t>{9});
    EXPECT_TRUE(seen.notify[2].empty());
    for (uintptr_t at : seen.notifyAt)
        EXPECT_EQ(at % 4, 0u);
    EXPECT_EQ(seen.notifyAt[1] - seen.notifyAt[0], 24u) << "4-byte header, 12-byte head, 8 bytes of data";
    // 4 + 12 + 1 is 17 bytes, rounded up to 20, so the next record starts aligned again.
    EXPECT_EQ(seen.notifyAt[2] - seen.notifyAt[1], 20u) << "one data byte, padded to 4";
}

// A drain covers what was queued when it began. If it also took new posts, a handler that keeps
// posting could keep the frame from reaching its render.
TEST_F(EvtScheduler, APostDuringADrainArrivesInTheNextFrame) {
    Start();
    seen.postFromNotify = true;
    EvtPost(seen.context, 0, 1, nullptr, 0);
    seen.order.clear();
    Pump(1);
    EXPECT_EQ(seen.order, (std::vector<std::string>{"tick", "notify1", "render"}));
    seen.order.clear();
    Pump(1);
    EXPECT_EQ(seen.order, (std::vector<std::string>{"tick", "notify99", "render"}));
}

// Each record carries its producer and a running number. Order is checked per producer, since the
// interleaving between threads is not fixed.
TEST_F(EvtScheduler, ThreeProducersKeepTheirOrderAndLoseNothing) {
    Start();
    constexpr uint32_t kPerProducer = 10000;
    std::atomic<int> running{3};
    std::vector<std::thread> producers;
    for (uint32_t p = 0; p < 3; ++p) {
        producers.emplace_back([&, p] {
            for (uint32_t i = 0; i < kPerProducer; ++i) {
                const uint32_t value[2] = {p, i};
                // A post may be refused while the pump lags behind; the producer yields and tries
                // the same value again, so a refusal does not leave a gap.
                while (!EvtPost(seen.context, p, 1000 + p, value, sizeof value))
                    std::this_thread::yield();
            }
            running--;
        });
    }
    // Pumps while the producers run, because draining is what lets their refused posts succeed.
    // Leaving needs both conditions: all producers finished and all 30,000 records delivered.
    for (long i = 0; i < 100000000 && (running.load() || seen.notify.size() < 3 * kPerProducer); ++i)
        Pump(1);
    // Joined before the first ASSERT, which returns on failure and would otherwise destroy threads
    // that are still joinable, terminating the process.
    for (auto &t : producers)
        t.join();
    ASSERT_EQ(seen.notify.size(), 3 * kPerProducer);
    uint32_t next[3] = {0, 0, 0};
    for (const auto &n : seen.notify) {
        uint32_t value[2];
        ASSERT_EQ(n.size(), sizeof value);
        memcpy(value, n.data(), sizeof value);
        ASSERT_LT(value[0], 3u);
        ASSERT_EQ(value[1], next[value[0]]) << "producer " << value[0];
        ++next[value[0]];
    }
}

TEST_F(EvtScheduler, RegisteringNeedsAContextAndARegistrableType) {
    EXPECT_ASSERTS(EvtRegister(kEvtTick, OnTick, 0)) << "no current context";
    Start();
    // With a context current, the next asserts must come from the type or the null handler and not
    // from a missing context.
    PropSetContext(seen.propInEntry);
    EXPECT_ASSERTS(EvtRegister(39, OnTick, 0));
    EXPECT_ASSERTS(EvtRegister(kEvtMarker, OnTick, 0));
    EXPECT_ASSERTS(EvtRegister(kEvtTick, nullptr, 0));
    EXPECT_EQ(EvtIsPlayback(), 0u);
    EvtSetMapId(12);
    EXPECT_EQ(seen.context->mapId, 12u);
    PropSetContext(nullptr);
    EXPECT_ASSERTS(EvtRunContext(nullptr, 0, nullptr));
}

namespace {

// Mapped without any access rights in the death test, so a write to it raises SIGSEGV. The write
// goes through a volatile pointer to keep it from being optimized away.
void *g_noAccessPage = nullptr;

void FaultingTick(EvtInfo *, const void *) {
    *static_cast<volatile int *>(g_noAccessPage) = 1;
}

// Map id 9 is the value the crash report is expected to show.
void FaultingEntry(EvtInfo *, const void *) {
    EvtSetMapId(9);
    EvtRegister(kEvtTick, FaultingTick, 0);
}

}  // namespace

// The death test's child runs this test again up to the statement; it takes
// the parent's report folder from the environment.
TEST(EvtSchedulerDeathTest, AFaultInAFrameAddsTheGameContextToTheCrashReport) {
    // Engaged in the parent alone. If the child made its own folder, its report would not be where
    // the parent looks. The object lives to the end of the test, so the log is still there when it
    // is read.
    std::optional<TempDir> dir;
    const char *inherited = getenv("VD_TEST_REPORT_DIR");
    if (!inherited)
        dir.emplace();
    const std::string path = inherited ? inherited : dir->Path();
    EnvScope env({{"VD_TEST_REPORT_DIR", path.c_str()}, {"VD_REPORT_FOLDER", path.c_str()}});
    // The statement runs in the child, so its globals, mapping and platform do not reach the
    // parent, which sees the exit status, the error output and the log file. The process must
    // still die from SIGSEGV after the report is written. The clock moves 3723 s, well past the
    // ten-minute limit of a tick, yet the report must show the full 01:02:03.
    EXPECT_EXIT(
        {
            EdInstallExceptionFilter();
            g_noAccessPage = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            FakeHost host;
            g_host = &host;
            EvtResetForTest();
            EvtSetPlatformForTest(&kEvtFake);
            EvtRunContext(FaultingEntry, 6, "block");
            EvtSchedulerPump(EvtFakeTick(), 1);  // the start event
            host.perf += 3723ull * 10000000;  // 1 h 2 min 3 s later
            EvtSchedulerPump(EvtFakeTick(), 1);  // the tick faults
        },
        testing::KilledBySignal(SIGSEGV), "crash report appended");
    const std::string report = ReadWholeFile(path + "/Tolvaric.log");
    const size_t section = report.find("*--> Game Context <--*\r\nMapId: 9\r\nFlags: 0x");
    ASSERT_NE(section, std::string::npos) << report;
    EXPECT_NE(report.find("\r\nElapsedTime: 01:02:03\r\n", section), std::string::npos) << report;
    // If no thread section exists, find returns npos, which is larger than any position, so the
    // check fails then as well.
    EXPECT_LT(report.find("*--> Thread"), section) << "after the report's own sections";
}
