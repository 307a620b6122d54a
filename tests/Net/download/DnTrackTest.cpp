// Download progress: the fraction, percentage, phase, speed, files left and
// the archive commits of one tracking, from scripted counters and clock.
#include <random>
#include <vector>

#include "Net/download/DnApi.h"
#include "Net/download/DnInt.h"
#include "Net/filecache/FcApi.h"
#include "TestSupport/TestSupport.h"

namespace {

uint32_t g_now = 0;
FcStats g_baseline = {};
std::vector<uint32_t> g_commits;

uint32_t DnTrackNow() {
    return g_now;
}
uint32_t DnTrackFlush() {
    return 0;
}
uint32_t DnTrackStats(FcStats *out) {
    *out = g_baseline;
    return 0;
}
void DnTrackCommit(uint32_t autoCommit) {
    g_commits.push_back(autoCommit);
}

class DnTrack : public testing::Test {
protected:
    void SetUp() override {
        seams = DnDefaultSeams();
        seams.now = DnTrackNow;
        seams.fcFlush = DnTrackFlush;
        seams.fcGetStats = DnTrackStats;
        seams.archiveCommit = DnTrackCommit;
        DnSetSeamsForTest(&seams);
        g_now = 100000;
        g_baseline = {};
        g_commits.clear();
    }
    void TearDown() override {
        DnSetDisabledForTest(0);
        DnSetSeamsForTest(nullptr);
    }

    struct Status {
        uint32_t signature, percent, fraction, phase, bytes, speed;
        int32_t filesLeft;
    };
    Status Query(uint32_t status, const FcStats &stats) {
        Status s;
        DnTrackStatus(status, &stats, &s.signature, &s.percent, &s.fraction, &s.phase, &s.bytes, &s.speed,
                      &s.filesLeft);
        return s;
    }
    // Counters with every received file also released.
    static FcStats Counters(uint32_t requested, uint32_t done, uint64_t bytes, uint32_t current = 0,
                            uint32_t size = 0) {
        FcStats s = {};
        s.transferReceived = current;
        s.transferExpected = size;
        s.totalReceived = bytes;
        s.entriesCreated = requested;
        s.entriesReceived = done;
        s.requestedTotal = requested;
        s.receivedTotal = done;
        return s;
    }

    DnSeams seams;
};

}  // namespace

TEST_F(DnTrack, FollowsTheEdgeCasesOfOneTracking) {
    // Ten files and no bytes: nothing moves until bytes arrive, and then
    // the fraction stops at the first file's share.
    DnTrackReset(0, 0);
    EXPECT_EQ(Query(2, Counters(10, 0, 0)).fraction, 0u);
    g_now += 1000;
    EXPECT_EQ(Query(2, Counters(10, 0, 50000000)).fraction, (4096u + 5) / 10);

    // Before anything is asked for (connecting), the bar is empty, not
    // "100%".
    DnTrackReset(0, 0);
    for (const uint32_t status : {0u, 1u, 2u}) {
        const Status empty = Query(status, Counters(0, 0, 0));
        EXPECT_EQ(empty.fraction, 0u) << status;
        EXPECT_EQ(empty.percent, 0u) << status;
    }

    // A batch whose files are all local is done at once.
    DnTrackReset(0, 0);
    Status local = Query(3, Counters(5, 5, 0));
    EXPECT_EQ(local.fraction, 4096u);
    EXPECT_EQ(local.percent, 100u);
    EXPECT_EQ(local.phase, 4u);
    EXPECT_EQ(local.filesLeft, 0);

    // Ten files done within one 10 ms step: nine count as credit, so the
    // cap is (1 + 1) of 11 files rather than 11 of 20.
    DnTrackReset(0, 0);
    g_now += 10;
    EXPECT_EQ(Query(2, Counters(20, 10, 50000000)).fraction, (2u * 4096 + 11 / 2) / 11);

    // Speed: 0 until two samples with growing byte counts exist.
    DnTrackReset(0, 0);
    EXPECT_EQ(Query(2, Counters(10, 0, 1000)).speed, 0u);
    g_now += 100;
    EXPECT_EQ(Query(2, Counters(10, 0, 1000)).speed, 0u) << "no growth, no second sample";
    g_now += 100;
    EXPECT_EQ(Query(2, Counters(10, 0, 3000)).speed, 2000u * 1000 / 200);
    // A stall slows it down: 600 ms since the newest sample against twice
    // the average gap (400 ms) adds 200 ms.
    g_now += 600;
    EXPECT_EQ(Query(2, Counters(10, 0, 3000)).speed, (2000u * 1000 + 200) / 400);
}

TEST_F(DnTrack, ReportsPhasesFilesLeftAndTheSignature) {
    g_baseline = Counters(4, 4, 1000);
    DnTrackReset(0, 0);
    struct Row {
        uint32_t status;
        FcStats stats;
        uint32_t phase;
        int32_t filesLeft;
        uint32_t bytes;
    } rows[] = {
        {0, Counters(10, 4, 5000), 0, -1, 0},
        {1, Counters(10, 4, 5000), 0, -1, 0},
        {2, Counters(10, 6, 5000), 2, 4, 4000},
        {3, Counters(10, 10, 9000), 4, 0, 8000},
        {4, Counters(10, 10, 9000), 5, -1, 0},
    };
    for (const Row &row : rows) {
        const Status s = Query(row.status, row.stats);
        EXPECT_EQ(s.phase, row.phase) << row.status;
        EXPECT_EQ(s.filesLeft, row.filesLeft) << row.status;
        EXPECT_EQ(s.bytes, row.bytes) << row.status;
        EXPECT_EQ(DnTrackBytes(row.status, &row.stats), row.bytes) << row.status;
        const uint32_t expected = ((s.fraction * 819200u) & 0xFE000000u) + s.phase * 0x400000u + s.bytes + s.speed +
                                  uint32_t(s.filesLeft);
        EXPECT_EQ(s.signature, expected) << row.status;
    }
    EXPECT_ASSERTS(Query(5, Counters(10, 10, 0)));

    // Holding, or a batch still expanding, hides the count of files left and
    // freezes the fraction.
    DnTrackReset(1, 1);
    EXPECT_EQ(DnIsExclusive(), 1u);
    Status held = Query(2, Counters(10, 10, 5000));
    EXPECT_EQ(held.filesLeft, -1);
    EXPECT_EQ(held.fraction, 0u);
    DnTrackRelease();
    EXPECT_EQ(Query(2, Counters(10, 10, 5000)).fraction, 4096u);
    FcStats waiting = Counters(12, 10, 5000);
    waiting.batchWaiting = 1;
    EXPECT_EQ(Query(2, waiting).filesLeft, -1);
    DnTrackStop();
    EXPECT_EQ(DnIsExclusive(), 0u);
}

TEST_F(DnTrack, ADisabledDownloaderReportsEverythingLoaded) {
    DnSetDisabledForTest(1);
    DnTrackReset(0, 0);
    Status s = Query(2, Counters(10, 0, 0));
    EXPECT_EQ(s.phase, 4u);
    EXPECT_EQ(s.percent, 100u);
    EXPECT_EQ(s.fraction, 4096u);
    EXPECT_EQ(s.signature, 100u);
    DnTrackReset(1, 0);
    s = Query(2, Counters(10, 0, 0));
    EXPECT_EQ(s.percent, 0u);
    EXPECT_EQ(s.fraction, 0u);
    EXPECT_EQ(s.phase, 4u);
}

TEST_F(DnTrack, KeepsAutoCommitOffAndCommitsEveryFiveSeconds) {
    DnTrackReset(0, 0);
    EXPECT_EQ(g_commits, std::vector<uint32_t>({0}));
    g_now += 4999;
    Query(2, Counters(10, 0, 0));
    EXPECT_EQ(g_commits.size(), 1u);
    g_now += 1;
    Query(2, Counters(10, 0, 0));
    EXPECT_EQ(g_commits, std::vector<uint32_t>({0, 0}));
    g_now += 4999;
    Query(2, Counters(10, 0, 0));
    EXPECT_EQ(g_commits.size(), 2u);
    DnTrackStop();
    EXPECT_EQ(g_commits, std::vector<uint32_t>({0, 0, 1}));
}

TEST_F(DnTrack, TheFractionNeverRunsBackwardsAndIsFullOnlyWhenAllIsDone) {
    std::mt19937 random(20261214);
    int completed = 0;
    for (int run = 0; run < 40; ++run) {
        g_baseline = {};
        DnTrackReset(0, 0);
        FcStats s = Counters(1 + random() % 30, 0, 0);
        uint32_t last = 0;
        for (int step = 0; step < 400; ++step) {
            g_now += random() % 40;
            switch (random() % 5) {
            case 0:  // more files asked for
                s.entriesCreated += random() % 3;
                s.requestedTotal = s.entriesCreated;
                break;
            case 1:  // a file arrives
                if (s.entriesReceived < s.entriesCreated) {
                    ++s.entriesReceived;
                    ++s.receivedTotal;
                    s.transferReceived = s.transferExpected = 0;
                }
                break;
            default: {  // bytes of the file in transfer
                const uint32_t more = uint32_t(random() % 70000);
                s.totalReceived += more;
                s.transferExpected = std::max<uint32_t>(s.transferExpected, s.transferReceived + more + uint32_t(random() % 1000));
                s.transferReceived += more;
                break;
            }
            }
            const Status now = Query(2, s);
            ASSERT_GE(now.fraction, last) << "run " << run << " step " << step;
            last = now.fraction;
            if (now.fraction == 4096) {
                ASSERT_EQ(s.entriesReceived, s.entriesCreated) << "run " << run << " step " << step;
                ++completed;
                break;  // the tracking is complete
            }
        }
    }
    EXPECT_GT(completed, 5) << "the walk reaches the end often enough to test it";
}
