/*
 * Exercises asynchronous host look-ups with the real name resolver swapped for one that a test can
 * stall and inspect. Each look-up carries an Answers pointer as its user value; Record turns the
 * result into text on the look-up thread and appends it under a lock, and the test waits for a
 * count before it reads the list. Holding the resolver keeps one look-up in progress and later
 * ones queued, which makes cancel and shutdown repeatable. The resolver's state is static, so the
 * fixture resets it for each test. The last test goes without the fixture and runs the default
 * resolver on a hosts table.
 */
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Base/exe/ExeApi.h"
#include "Platform/PlatApi.h"
#include "TestSupport/TestSupport.h"

namespace {

using namespace std::chrono_literals;

// One callback copied into owned strings, so that it can be read after the callback has returned.
// An empty address list means the look-up failed.
struct Answer {
    std::u16string name;
    std::vector<std::string> addresses;  // "a.b.c.d:port"
    std::string thread;
};

// Every callback of a test lands here, in order.
struct Answers {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<Answer> list;

    // The predicate counts answers that came before the wait as well. It accepts more than n, so a
    // test that needs exactly n checks the size again afterwards. Returns false on timeout.
    bool WaitForCount(size_t n, std::chrono::milliseconds limit = 10s) {
        std::unique_lock<std::mutex> l(lock);
        return changed.wait_for(l, limit, [&] { return list.size() >= n; });
    }
};

// Runs on the look-up thread; user must point at an Answers that outlives the look-up.
void Record(void *user, const char16_t *name, uint32_t count, const ExeNetAddr *addresses) {
    auto *answers = static_cast<Answers *>(user);
    Answer a;
    a.name = name;
    for (uint32_t i = 0; i < count; ++i) {
        char16_t text[32];
        ExeAddrFormat(&addresses[i], text, 32, 1);
        a.addresses.emplace_back(text, text + std::char_traits<char16_t>::length(text));
        EXPECT_EQ(addresses[i].family, 2);
    }
    // Linux limits a thread name to 16 bytes with its terminator, so the buffer fits any name.
    char thread[16] = {};
    pthread_getname_np(pthread_self(), thread, sizeof thread);
    a.thread = thread;
    // Notifying under the lock keeps a waiter from seeing the new count and destroying the Answers
    // while notify_all still uses the condition variable.
    std::lock_guard<std::mutex> l(answers->lock);
    answers->list.push_back(std::move(a));
    answers->changed.notify_all();
}

// A resolver the test steers: answers from a fixed table, can be held at a
// gate, and counts what it was asked.
struct SteeredResolver {
    // A resolver callback has no user argument, so its state has to be static.
    static inline std::mutex lock;
    static inline std::condition_variable changed;
    static inline bool held = false;
    // Calls now inside Resolve, held at the gate or about to pass it.
    static inline int waiting = 0;
    static inline std::vector<std::string> asked;

    // Notes the host before the gate, so a held look-up already shows in asked. Returns the number
    // of addresses written, in network byte order; 0 means the name is unknown.
    static uint32_t Resolve(const char *host, uint32_t *ips, uint32_t max) {
        std::unique_lock<std::mutex> l(lock);
        asked.push_back(host);
        ++waiting;
        // The gate and WaitUntilInside share one condition variable, hence notify_all here and in
        // Release.
        changed.notify_all();
        changed.wait(l, [] { return !held; });
        --waiting;
        // 0x7F000002 is 127.0.0.2. With room for fewer than two addresses this name answers
        // nothing.
        if (std::string(host) == "two.test" && max >= 2) {
            ips[0] = htonl(0x7F000002);
            ips[1] = htonl(0x7F000003);
            return 2;
        }
        if (std::string(host) == "one.test") {
            ips[0] = htonl(0x7F000004);
            return 1;
        }
        return 0;
    }
    static void Hold() {
        std::lock_guard<std::mutex> l(lock);
        held = true;
    }
    static void Release() {
        std::lock_guard<std::mutex> l(lock);
        held = false;
        changed.notify_all();
    }
    // Once this is true the look-up thread is occupied, and whatever is started next stays queued
    // behind it until Release.
    static bool WaitUntilInside() {
        std::unique_lock<std::mutex> l(lock);
        return changed.wait_for(l, 10s, [] { return waiting > 0; });
    }
};

struct ExeLookup : testing::Test {
    void SetUp() override {
        // Reset without the lock, which relies on no earlier look-up still being inside the
        // resolver.
        SteeredResolver::asked.clear();
        SteeredResolver::held = false;
        previous_ = ExeResolveSetProc(SteeredResolver::Resolve);
    }
    ~ExeLookup() override {
        // The gate opens first: a test that stops early while holding it would otherwise leave the
        // look-up thread waiting in Resolve during cleanup.
        SteeredResolver::Release();
        ExeIoExitCleanup();
        ExeResolveSetProc(previous_);
    }
    ExeResolveProc previous_ = nullptr;
};

TEST_F(ExeLookup, ResolvesOnTheLookupThreadWithTheGivenPort) {
    Answers answers;
    uint32_t id1 = 0, id2 = 0, id3 = 0;
    const uint32_t startedBefore = ExeStatGet(15);
    ExeLookupStart(&id1, Record, u"two.test:8080", 80, &answers);
    ExeLookupStart(&id2, Record, u"one.test:0", 80, &answers);
    ExeLookupStart(&id3, Record, u"missing.test", 80, &answers);
    // The first id is predictable only when nothing was looked up earlier in this process; the
    // three ids are then 3, 5 and 7.
    if (startedBefore == 0) {
        EXPECT_EQ(id1, 3u) << "the first id of a run";
    }
    EXPECT_EQ(id2, id1 + 2);
    EXPECT_EQ(id3, id2 + 2);
    // Read without waiting for answers, so this statistic has to rise when a look-up starts, not
    // when it ends.
    EXPECT_EQ(ExeStatGet(15), startedBefore + 3);
    ASSERT_TRUE(answers.WaitForCount(3));
    std::lock_guard<std::mutex> l(answers.lock);
    EXPECT_EQ(answers.list[0].name, u"two.test:8080");
    EXPECT_EQ(answers.list[0].addresses, (std::vector<std::string>{"127.0.0.2:8080", "127.0.0.3:8080"}));
    EXPECT_EQ(answers.list[0].thread, "ExeLookup");
    EXPECT_EQ(answers.list[1].addresses, (std::vector<std::string>{"127.0.0.4:80"})) << "port 0 keeps the default";
    EXPECT_TRUE(answers.list[2].addresses.empty());
    // The resolver gets the bare host; the port suffix is split off before it is asked, yet stays
    // in the name handed to the callback.
    EXPECT_EQ(SteeredResolver::asked, (std::vector<std::string>{"two.test", "one.test", "missing.test"}));
}

TEST_F(ExeLookup, OutOfRangePortsAndOverlongNamesFailWithoutAsking) {
    Answers answers;
    uint32_t id;
    ExeLookupStart(&id, Record, u"one.test:70000", 80, &answers);  // would wrap to port 4464
    // The default port is range-checked too: 65536 is one above the largest port.
    ExeLookupStart(&id, Record, u"one.test", 65536, &answers);
    // 135 characters in all; the callback gets the first 127 of them.
    const std::u16string longName = std::u16string(130, u'a') + u".test";
    ExeLookupStart(&id, Record, longName.c_str(), 80, &answers);
    // Hexadecimal ports are accepted: 0x1F90 is 8080.
    ExeLookupStart(&id, Record, u"one.test:0x1F90", 80, &answers);
    ASSERT_TRUE(answers.WaitForCount(4));
    std::lock_guard<std::mutex> l(answers.lock);
    EXPECT_TRUE(answers.list[0].addresses.empty());
    EXPECT_TRUE(answers.list[1].addresses.empty());
    EXPECT_TRUE(answers.list[2].addresses.empty());
    EXPECT_EQ(answers.list[2].name.size(), 127u) << "the name handed back is the request's bounded copy";
    EXPECT_EQ(answers.list[3].addresses, (std::vector<std::string>{"127.0.0.4:8080"}));
    // A single entry shows that the three bad requests failed before the resolver was reached,
    // though each still got its callback in turn.
    EXPECT_EQ(SteeredResolver::asked, (std::vector<std::string>{"one.test"}));
}

TEST_F(ExeLookup, CancelFailsEachPendingLookupOnceInOrderAfterItReturns) {
    Answers mine, other;
    SteeredResolver::Hold();
    uint32_t a, b, c, d;
    ExeLookupStart(&a, Record, u"one.test:1", 80, &mine);
    ASSERT_TRUE(SteeredResolver::WaitUntilInside());  // a is being resolved
    ExeLookupStart(&b, Record, u"one.test:2", 80, &mine);
    ExeLookupStart(&c, Record, u"one.test:3", 80, &mine);
    ExeLookupStart(&d, Record, u"one.test:4", 80, &other);
    // Id 0 selects by callback alone and ignores the user value, so d goes as well although it
    // reports to other.
    ExeLookupCancel(Record, 0);  // all of this callback's look-ups
    {
        std::lock_guard<std::mutex> l(mine.lock);
        EXPECT_TRUE(mine.list.empty()) << "callbacks come later, on the look-up thread";
    }
    SteeredResolver::Release();
    ASSERT_TRUE(mine.WaitForCount(3));
    // Gives a surplus callback time to arrive before the exact count is checked.
    PlatSleepMs(50);
    std::lock_guard<std::mutex> l(mine.lock);
    ASSERT_EQ(mine.list.size(), 3u);
    EXPECT_EQ(mine.list[0].name, u"one.test:1");
    EXPECT_EQ(mine.list[1].name, u"one.test:2");
    EXPECT_EQ(mine.list[2].name, u"one.test:3");
    for (const Answer &answer : mine.list) {
        EXPECT_TRUE(answer.addresses.empty()) << "the late answer of the first is dropped";
        EXPECT_EQ(answer.thread, "ExeLookup");
    }
    // d shared the callback, so it was cancelled too.
    ASSERT_TRUE(other.WaitForCount(1));
    EXPECT_TRUE(other.list[0].addresses.empty());
    EXPECT_EQ(SteeredResolver::asked.size(), 1u) << "cancelled look-ups are never resolved";
}

// The look-up in progress and the one queued last must both survive the removal of the one between
// them, and an unknown id must change nothing.
TEST_F(ExeLookup, CancelByIdLeavesTheOthers) {
    Answers answers;
    SteeredResolver::Hold();
    uint32_t a, b, c;
    ExeLookupStart(&a, Record, u"one.test:1", 80, &answers);
    ASSERT_TRUE(SteeredResolver::WaitUntilInside());
    ExeLookupStart(&b, Record, u"one.test:2", 80, &answers);
    ExeLookupStart(&c, Record, u"one.test:3", 80, &answers);
    ExeLookupCancel(Record, b);
    ExeLookupCancel(Record, 999);  // no such look-up
    SteeredResolver::Release();
    ASSERT_TRUE(answers.WaitForCount(3));
    PlatSleepMs(50);
    std::lock_guard<std::mutex> l(answers.lock);
    ASSERT_EQ(answers.list.size(), 3u);
    for (const Answer &answer : answers.list) {
        if (answer.name == u"one.test:2")
            EXPECT_TRUE(answer.addresses.empty());
        else
            EXPECT_EQ(answer.addresses.size(), 1u) << std::string(answer.name.begin(), answer.name.end());
    }
}

TEST_F(ExeLookup, ShutdownFailsWhatIsPendingAndACallbackMayStartAnother) {
    // Static storage keeps the list valid for callbacks that run after an early exit from the
    // test.
    static Answers answers;
    struct Chain {
        static void Callback(void *user, const char16_t *name, uint32_t count, const ExeNetAddr *addresses) {
            // Recorded before the next look-up starts, so one.test is entry 0 and two.test entry
            // 1.
            Record(user, name, count, addresses);
            uint32_t id;
            if (std::u16string(name) == u"one.test")
                ExeLookupStart(&id, Record, u"two.test", 80, user);  // from inside a callback
        }
    };
    uint32_t id;
    ExeLookupStart(&id, Chain::Callback, u"one.test", 80, &answers);
    ASSERT_TRUE(answers.WaitForCount(2));
    EXPECT_EQ(answers.list[1].addresses.size(), 2u);

    SteeredResolver::Hold();
    ExeLookupStart(&id, Record, u"one.test:1", 80, &answers);
    ASSERT_TRUE(SteeredResolver::WaitUntilInside());
    ExeLookupStart(&id, Record, u"one.test:2", 80, &answers);
    const uint32_t inFlight = ExeStatGet(14);
    EXPECT_GE(inFlight, 2u);
    // Shutdown waits without limit for a look-up thread that is stuck at the gate, so another
    // thread has to open it.
    PlatThread *releaser = PlatThreadCreate(
        [](void *) -> uint32_t {
            PlatSleepMs(100);
            SteeredResolver::Release();
            return 0;
        },
        nullptr, "releaser");
    ExeLookupShutdown(kPlatInfinite);
    PlatThreadJoin(releaser, kPlatInfinite);
    std::lock_guard<std::mutex> l(answers.lock);
    // Two chained answers and two pending ones. No wait is needed, because shutdown returns only
    // after the callbacks have run.
    ASSERT_EQ(answers.list.size(), 4u) << "every look-up called back once";
    EXPECT_EQ(answers.list[2].name, u"one.test:1");
    EXPECT_EQ(answers.list[3].name, u"one.test:2");
    EXPECT_TRUE(answers.list[3].addresses.empty()) << "queued behind the quit: never resolved";
    EXPECT_EQ(SteeredResolver::asked.back(), "one.test");
    EXPECT_EQ(ExeStatGet(14), inFlight - 2);
}

// A null callback or name is a caller error and asserts, whereas a bad port or host is reported
// through the callback.
TEST_F(ExeLookup, PreconditionsAreAssertions) {
    uint32_t id;
    Answers answers;
    EXPECT_ASSERTS(ExeLookupStart(&id, nullptr, u"one.test", 80, &answers));
    EXPECT_ASSERTS(ExeLookupStart(&id, Record, nullptr, 80, &answers));
}

TEST(ExeLookupDefault, HostsTableAnswersEndToEnd) {
    TempDir dir;
    const std::string table = dir.Path() + "/hosts";
    std::ofstream(table) << "127.0.0.2 Auth1.tolvaric.com\n";
    // Copies, since setenv may invalidate what getenv returned; an empty optional marks a variable
    // that was not set.
    std::optional<std::string> savedHosts, savedStrict;
    if (const char *v = getenv("VD_HOSTS"))
        savedHosts = v;
    if (const char *v = getenv("VD_RESOLVE_STRICT"))
        savedStrict = v;
    setenv("VD_HOSTS", table.c_str(), 1);
    setenv("VD_RESOLVE_STRICT", "1", 1);
    // Null selects the default resolver.
    ExeResolveProc previous = ExeResolveSetProc(nullptr);

    Answers answers;
    uint32_t id;
    ExeLookupStart(&id, Record, u"Auth1.tolvaric.com", 6112, &answers);
    ExeLookupStart(&id, Record, u"unlisted.tolvaric.com", 6112, &answers);
    ASSERT_TRUE(answers.WaitForCount(2));
    EXPECT_EQ(answers.list[0].addresses, (std::vector<std::string>{"127.0.0.2:6112"}));
    EXPECT_TRUE(answers.list[1].addresses.empty()) << "strict mode asks no DNS";

    // Cleanup comes before the resolver and the variables are put back, so that they do not change
    // under a running look-up.
    ExeIoExitCleanup();
    ExeResolveSetProc(previous);
    savedHosts ? setenv("VD_HOSTS", savedHosts->c_str(), 1) : unsetenv("VD_HOSTS");
    savedStrict ? setenv("VD_RESOLVE_STRICT", savedStrict->c_str(), 1) : unsetenv("VD_RESOLVE_STRICT");
}

}  // namespace
