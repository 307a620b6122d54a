// The downloader's queueing against a scripted file cache client: batches,
// the two request lists, suspension, callbacks and the poll step.
#include <algorithm>
#include <map>
#include <vector>

#include "Net/download/DnApi.h"
#include "Net/download/DnInt.h"
#include "Net/filecache/FcApi.h"
#include "TestSupport/TestSupport.h"

namespace {

// One call to the client. The ids are copied, so they can be checked after the caller's array has
// changed or gone.
struct Submission {
    std::vector<uint32_t> ids;
    uint32_t flags;
};

// The fake client: every submission gets the next batch id; batch states and
// the statistics are what the test sets.
struct FakeFc {
    std::vector<Submission> queued;
    std::vector<uint32_t> cancelled;
    std::vector<uint32_t> modes;
    // In these tests 3 means finished and a batch without an entry counts as unfinished, so a test
    // names just the batches that are done.
    std::map<uint32_t, uint32_t> states;  // batch -> state (default 1)
    FcStats stats = {};
    // The client's overall status: 1 while it only connects, 2 in normal work, 3 when every batch
    // has finished.
    uint32_t status = 2;
    uint32_t flushes = 0;
};
FakeFc g_fc;

// The id is the number of submissions so far, so the first batch is 1 and 0 is never handed out.
// Tests rely on this when they name batches by order. Clearing the list starts the numbering
// again.
uint32_t Queue(const uint32_t *ids, uint32_t count, uint32_t flags) {
    g_fc.queued.push_back({std::vector<uint32_t>(ids, ids + count), flags});
    return uint32_t(g_fc.queued.size());
}
uint32_t State(uint32_t batch) {
    auto it = g_fc.states.find(batch);
    return it == g_fc.states.end() ? 1 : it->second;
}
void CancelBatch(uint32_t batch) {
    g_fc.cancelled.push_back(batch);
}
void SetMode(uint32_t mode) {
    g_fc.modes.push_back(mode);
}
uint32_t Flush() {
    ++g_fc.flushes;
    return 0;
}
uint32_t Stats(FcStats *out) {
    *out = g_fc.stats;
    return g_fc.status;
}
// No test here opens the archive, and a real commit without one is an assertion.
void Commit(uint32_t) {}

std::vector<int> g_calls;
// Each callback leaves its own number and returns its own value, so a test can tell both the order
// of calls and whose result was passed on.
uint32_t CallA() {
    g_calls.push_back(1);
    return 11;
}
uint32_t CallB() {
    g_calls.push_back(2);
    return 22;
}
uint32_t CallC() {
    g_calls.push_back(3);
    return 33;
}

class DnQueue : public testing::Test {
protected:
    // The fake is fresh and installed before the queue is reset, so anything the reset asks of the
    // client reaches the fake. TearDown keeps the same rule by resetting first and removing the
    // seams last.
    void SetUp() override {
        g_fc = FakeFc{};
        g_calls.clear();
        seams = DnDefaultSeams();
        seams.fcQueueFiles = Queue;
        seams.fcBatchState = State;
        seams.fcCancelBatch = CancelBatch;
        seams.fcSetMode = SetMode;
        seams.fcFlush = Flush;
        seams.fcGetStats = Stats;
        seams.archiveCommit = Commit;
        DnSetSeamsForTest(&seams);
        DnQueueResetForTest();
    }
    void TearDown() override {
        DnQueueResetForTest();
        DnSetSeamsForTest(nullptr);
    }
    // Every requested file arrived; status 3 when every batch finished.
    void AllArrived(uint32_t status) {
        // Equal counts mean that no file is outstanding; the 5 itself has no meaning.
        g_fc.stats.entriesCreated = g_fc.stats.entriesReceived = 5;
        g_fc.status = status;
    }
    DnSeams seams;
};

const uint32_t kIds[] = {10, 11, 12};

}  // namespace

TEST_F(DnQueue, ModeZeroSubmitsAtOnceAndKeepsRecordsOnlyForListFlags) {
    DnQueueFiles(3, kIds, kDnQueueUrgent);
    ASSERT_EQ(g_fc.queued.size(), 1u);
    EXPECT_EQ(g_fc.queued[0].ids, (std::vector<uint32_t>{10, 11, 12}));
    EXPECT_EQ(g_fc.queued[0].flags, 2u) << "urgent is priority class 2";
    EXPECT_EQ(DnListCountForTest(0) + DnListCountForTest(1), 0u);
    // Pending work is known from the client even though neither list holds a record of it.
    EXPECT_TRUE(DnHasPending());

    DnQueueFiles(2, kIds, kDnQueueUrgent | kDnQueueListB);
    EXPECT_EQ(DnListCountForTest(1), 1u);
    // A poll that sees every file but not every batch keeps the record ...
    uint32_t bytes = 0;
    // Files and batches are judged apart: with status 2 nothing is pending any more, yet the
    // record stays until status 3.
    AllArrived(2);
    EXPECT_EQ(DnPoll(&bytes), 0);
    EXPECT_EQ(DnListCountForTest(1), 1u);
    EXPECT_FALSE(DnHasPending());
    // ... the one that sees every batch finished drops it.
    AllArrived(3);
    DnPoll(&bytes);
    EXPECT_EQ(DnListCountForTest(1), 0u);
}

// The class is 1 by default, 2 when urgent and 0 when low, and urgent wins over low. The fetch
// flags are then added on top. Low appears with a list flag in these rows because low alone is an
// assertion.
TEST_F(DnQueue, ClientFlagsFollowPriorityAndFetchFlags) {
    const struct {
        uint32_t flags;
        uint32_t fc;
    } rows[] = {
        {0, 1},
        {kDnQueueUrgent, 2},
        {kDnQueueListA | kDnQueueLow, 0},
        {kDnQueueUrgent | kDnQueueLow | kDnQueueListB, 2},
        {kDnQueueDependencies, 1 | kFcQueueDependencies},
        {kDnQueueEverything | kDnQueueUrgent, 2 | kFcQueueEverything},
    };
    for (const auto &r : rows) {
        // Keeps index 0 pointing at the submission of the current row.
        g_fc.queued.clear();
        DnQueueFiles(1, kIds, r.flags);
        ASSERT_EQ(g_fc.queued.size(), 1u);
        EXPECT_EQ(g_fc.queued[0].flags, r.fc) << "flags " << r.flags;
    }
}

TEST_F(DnQueue, OtherModesCollectOneBatchUntilFlagsOrModeChange) {
    EXPECT_FALSE(DnIsRestricted());
    DnSetMode(1);
    EXPECT_EQ(g_fc.modes.back(), 0x40000002u);
    EXPECT_TRUE(DnIsRestricted());
    // Three calls with equal flags stay in one open batch, and nothing reaches the client yet.
    DnQueueFiles(1, &kIds[0], kDnQueueListB);
    DnQueueFiles(1, &kIds[1], kDnQueueListB);
    DnQueueFiles(1, &kIds[2], kDnQueueListB);
    EXPECT_TRUE(g_fc.queued.empty());
    // Other flags flush the earlier ids as their own batch first.
    DnQueueFiles(1, &kIds[0], kDnQueueUrgent);
    ASSERT_EQ(g_fc.queued.size(), 1u);
    EXPECT_EQ(g_fc.queued[0].ids, (std::vector<uint32_t>{10, 11, 12}));
    // The flushed batch came from list B and gets its single record now, one for three calls.
    EXPECT_EQ(DnListCountForTest(1), 1u);
    // A mode change closes the open batch too: id 10, queued as urgent above, goes out before the
    // new mode takes effect.
    DnSetMode(4);
    ASSERT_EQ(g_fc.queued.size(), 2u);
    EXPECT_EQ(g_fc.queued[1].ids, (std::vector<uint32_t>{10}));
    EXPECT_EQ(g_fc.modes.back(), 0xC0000002u);
    EXPECT_TRUE(DnIsRestricted());
    DnSetMode(3);
    EXPECT_EQ(g_fc.modes.back(), 1u);
    EXPECT_FALSE(DnIsRestricted());
    EXPECT_EQ(DnFlushBatch(), 0) << "nothing open";
}

TEST_F(DnQueue, CancelAllCancelsOnlyUnfinishedBatchesAndEmptiesBothLists) {
    DnQueueFiles(1, &kIds[0], kDnQueueListB);  // batch 1
    DnQueueFiles(1, &kIds[1], kDnQueueListA);  // batch 2
    DnQueueFiles(1, &kIds[2], kDnQueueListA);  // batch 3
    // Batch 2 is finished, so cancelling it would be pointless. It loses its record all the same.
    g_fc.states[2] = 3;
    DnCancelAll();
    EXPECT_EQ(g_fc.cancelled, (std::vector<uint32_t>{1, 3}));
    EXPECT_EQ(DnListCountForTest(0) + DnListCountForTest(1), 0u);
}

TEST_F(DnQueue, BackgroundManifestsReplaceListA) {
    // Two manifests go out as batches 1 and 2, both recorded in list A, which is what the start-up
    // manifest clears below.
    DnQueueBackground();
    ASSERT_EQ(g_fc.queued.size(), 2u);
    EXPECT_EQ(g_fc.queued[0].flags, 1u);
    EXPECT_EQ(g_fc.queued[1].flags, 0u) << "table 2 at low priority";
    EXPECT_EQ(DnListCountForTest(0), 2u);
    DnQueueStartupManifest();
    // The order of cancelling is not promised here, so the ids are sorted before they are
    // compared.
    std::sort(g_fc.cancelled.begin(), g_fc.cancelled.end());
    EXPECT_EQ(g_fc.cancelled, (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(DnListCountForTest(0), 0u) << "the start-up manifest keeps no record";
    EXPECT_EQ(g_fc.queued.size(), 3u);
}

TEST_F(DnQueue, BackgroundWorkLastsWhileAListARequestIsUnfinished) {
    EXPECT_EQ(DnHasBackgroundWork(), 0u);
    // An unfinished list B batch is the counterexample: it is real work but must not count as
    // background.
    DnQueueFiles(1, &kIds[0], kDnQueueListB);  // batch 1: not background
    EXPECT_EQ(DnHasBackgroundWork(), 0u);
    DnQueueBackground();  // batches 2 and 3
    EXPECT_EQ(DnHasBackgroundWork(), 1u);
    g_fc.states[2] = 3;
    EXPECT_EQ(DnHasBackgroundWork(), 1u) << "batch 3 still runs";
    g_fc.states[3] = 3;
    EXPECT_EQ(DnHasBackgroundWork(), 0u);
    // These are batches 4 and 5, again unfinished, so the 0 below can come only from the start-up
    // manifest dropping them.
    DnQueueBackground();
    DnQueueStartupManifest();
    EXPECT_EQ(DnHasBackgroundWork(), 0u) << "the start-up manifest cancels the background";
}

TEST_F(DnQueue, AmountIsTheTrackedBytesWithoutAPollStep) {
    g_fc.stats.totalReceived = 1000;
    // Tracking starts at 1000 received bytes, so 5096 later means 5096 - 1000 = 4096 for this
    // download.
    DnTrackBegin(0, 0);
    g_fc.stats.totalReceived = 5096;
    const uint32_t flushes = g_fc.flushes;
    EXPECT_EQ(DnGetAmount(), 4096u);
    g_fc.status = 1;
    EXPECT_EQ(DnGetAmount(), 0u) << "nothing while the client only connects";
    // An unchanged flush count shows that asking for the amount does not drive the client as a
    // poll would.
    EXPECT_EQ(g_fc.flushes, flushes);
    DnTrackEnd();
}

TEST_F(DnQueue, SuspendKeepsUnfinishedRequestsAndResumeSubmitsThemInOrder) {
    const uint32_t first = 1, second = 2, third = 3;
    DnQueueFiles(1, &first, kDnQueueListB);   // batch 1, unfinished
    DnQueueFiles(1, &second, kDnQueueListB);  // batch 2, finished
    DnQueueFiles(1, &third, kDnQueueListB);   // batch 3, unfinished
    g_fc.states[2] = 3;
    DnSuspend();
    EXPECT_TRUE(DnIsSuspended());
    // The list is walked from the newest request back, so 3 is cancelled before 1. Batch 2 is
    // finished: it is not cancelled and its record goes, which leaves two.
    EXPECT_EQ(g_fc.cancelled, (std::vector<uint32_t>{3, 1}));
    EXPECT_EQ(DnListCountForTest(1), 2u);
    // Queued while suspended: recorded with no batch.
    const uint32_t fourth = 4;
    DnQueueFiles(1, &fourth, kDnQueueUrgent | kDnQueueListB);
    EXPECT_EQ(g_fc.queued.size(), 3u) << "nothing submitted";
    EXPECT_EQ(DnListCountForTest(1), 3u);
    // A poll while suspended frees nothing.
    AllArrived(3);
    uint32_t bytes = 0;
    DnPoll(&bytes);
    EXPECT_EQ(DnListCountForTest(1), 3u);
    DnResume();
    // Three submissions from before and three new ones: files 1 and 3, then 4, which was queued
    // during the pause. Although cancelling ran backwards, resuming keeps the order of the
    // requests.
    ASSERT_EQ(g_fc.queued.size(), 6u);
    EXPECT_EQ(g_fc.queued[3].ids[0], 1u);
    EXPECT_EQ(g_fc.queued[4].ids[0], 3u);
    EXPECT_EQ(g_fc.queued[5].ids[0], 4u);
    EXPECT_FALSE(DnIsSuspended());
}

TEST_F(DnQueue, CinematicModeSwitchesOnlyFromTheOtherStateSoNothingIsSubmittedTwice) {
    const uint32_t first = 1;
    DnQueueFiles(1, &first, kDnQueueListB);  // batch 1, unfinished
    DnSetCinematicMode(0);                   // not suspended: nothing to resume
    EXPECT_EQ(g_fc.queued.size(), 1u);
    // The second call finds the queue suspended already and must do nothing; otherwise batch 1
    // would be cancelled twice, and the pair below would submit it twice.
    DnSetCinematicMode(1);
    DnSetCinematicMode(1);
    EXPECT_EQ(g_fc.cancelled, (std::vector<uint32_t>{1})) << "cancelled once";
    DnSetCinematicMode(0);
    DnSetCinematicMode(0);
    ASSERT_EQ(g_fc.queued.size(), 2u) << "submitted again once";
    EXPECT_EQ(g_fc.queued[1].ids[0], 1u);
    EXPECT_FALSE(DnIsSuspended());
}

TEST_F(DnQueue, CallbacksRunAtOnceWhenIdleElseOnceEachFromTheHighestAddress) {
    EXPECT_EQ(DnAddCallback(CallA, 1), 11u) << "nothing pending: called now";
    EXPECT_EQ(g_calls, (std::vector<int>{1}));
    g_calls.clear();
    DnQueueFiles(1, kIds, 0);
    // CallB is added twice on purpose and must still run once.
    for (DnCallback fn : {CallA, CallB, CallC, CallB})
        EXPECT_EQ(DnAddCallback(fn, 1), 0u);
    // The second argument picks the set: 0 is called when the files are received, 1 when
    // everything is complete. CallA now stands in both and runs twice, while CallC leaves before
    // its turn.
    DnAddCallback(CallA, 0);
    DnRemoveCallback(CallC);
    g_fc.stats.entriesCreated = 1;
    uint32_t bytes = 0;
    EXPECT_EQ(DnPoll(&bytes), 0) << "files outstanding: the received count";
    EXPECT_TRUE(g_calls.empty());
    AllArrived(3);
    EXPECT_EQ(DnPoll(&bytes), 0);
    // Received set first, then the complete set from its highest address.
    std::vector<int> expected = {1};
    // Where the linker puts the two functions is not fixed, so the expected order is worked out at
    // run time. If CallA lies lower, the calls are 1, 2, 1; if higher, 1, 1, 2.
    const bool aFirst = reinterpret_cast<uintptr_t>(CallA) < reinterpret_cast<uintptr_t>(CallB);
    expected.push_back(aFirst ? 2 : 1);
    expected.push_back(aFirst ? 1 : 2);
    EXPECT_EQ(g_calls, expected);
}

TEST_F(DnQueue, DisablingFreesRecordsAndRefusesQueueing) {
    DnQueueFiles(1, kIds, kDnQueueListA);
    DnEnable(0);
    EXPECT_FALSE(DnIsEnabled());
    EXPECT_EQ(DnListCountForTest(0), 0u);
    DnQueueFiles(1, kIds, kDnQueueListA);
    // The one submission is from before the switch; the second request left neither a batch nor a
    // record.
    EXPECT_EQ(g_fc.queued.size(), 1u);
    // Leaves the queue enabled for the tests that follow.
    DnEnable(1);
}

TEST_F(DnQueue, MisuseIsAFailedAssertion) {
    EXPECT_ASSERTS(DnQueueFiles(1, kIds, kDnQueueLow));
    // While tracking is on, low priority is refused even with a list flag, a pairing that is
    // accepted otherwise. Tracking is stopped again before the next misuse, so each one is tested
    // alone.
    DnTrackReset(0, 1);
    EXPECT_ASSERTS(DnQueueFiles(1, kIds, kDnQueueLow | kDnQueueListB));
    DnTrackStop();
    EXPECT_ASSERTS(DnSetMode(5));
    EXPECT_ASSERTS(DnPump());
    EXPECT_ASSERTS(DnStart(0, 0, 0, 0));
}
