// The download manifests, this build's client file id and the music contexts.
#include <string>
#include <vector>

#include "Const/ConstApi.h"
#include "Const/ConstInt.h"
#include "TestSupport/TestSupport.h"

TEST(ConstManifest, IdsAscendWithoutRepeatsBelowTheClientFileId) {
    const struct {
        uint32_t lowest;
        uint32_t highest;
        // Holds only the leading ids, not the whole manifest. The test does not skip on incomplete
        // data, so a partly supplied table must still contain these ids and its highest one.
        std::vector<uint32_t> first;
    } manifests[kConstManifestCount] = {
        {8292, 379423, {8292, 8303, 8308, 8313, 8348, 8351}},
        {8398, 378949, {8398}},
        {98034, 375966, {98034, 98036, 98038, 98040}},
    };
    EXPECT_EQ(ConstManifestGetVersion(), 379759u);
    for (uint32_t m = 0; m < kConstManifestCount; ++m) {
        uint32_t count = 0;
        const uint32_t *ids = ConstManifestGet(m, &count);
        // Has to stop the test when it fails: the lines below read that many ids, and with a count
        // of 0 the index count - 1 would wrap around.
        ASSERT_GE(count, manifests[m].first.size()) << m;
        EXPECT_EQ(count, IConstManifest::Status(m).supplied) << "the count says how many are supplied";
        EXPECT_EQ(std::vector<uint32_t>(ids, ids + manifests[m].first.size()), manifests[m].first) << m;
        EXPECT_EQ(ids[0], manifests[m].lowest) << m;
        EXPECT_EQ(ids[count - 1], manifests[m].highest) << m;
        // Starts at 1 to compare each id with the one before it. Strictly less rules out repeats
        // as well as a wrong order.
        for (uint32_t i = 1; i < count; ++i)
            EXPECT_LT(ids[i - 1], ids[i]) << m << " at " << i;
        // The ids ascend, so testing the last one covers the whole manifest.
        EXPECT_LT(ids[count - 1], ConstManifestGetVersion()) << m;
    }
}

TEST(ConstManifest, OnlyManifestsZeroToTwoExist) {
    uint32_t count = 0;
    EXPECT_ASSERTS(ConstManifestGet(3, &count));
    EXPECT_ASSERTS(ConstManifestGet(0xFFFFFFFF, &count));
}

TEST(ConstManifest, FullCounts) {
    const uint32_t sizes[kConstManifestCount] = {4711, 3649, 109};
    for (uint32_t m = 0; m < kConstManifestCount; ++m) {
        // The full size is known even when not all ids are supplied, so it is compared before the
        // skip.
        EXPECT_EQ(IConstManifest::Status(m).total, sizes[m]);
        if (IConstManifest::Status(m).supplied < sizes[m])
            GTEST_SKIP() << "constant data not supplied";
    }
    for (uint32_t m = 0; m < kConstManifestCount; ++m) {
        uint32_t count = 0;
        ConstManifestGet(m, &count);
        EXPECT_EQ(count, sizes[m]) << m;
    }
    // Manifests 0 and 1 share one id, as do 0 and 2; 1 and 2 share none.
    auto shared = [](uint32_t a, uint32_t b) {
        uint32_t na = 0;
        uint32_t nb = 0;
        const uint32_t *x = ConstManifestGet(a, &na);
        const uint32_t *y = ConstManifestGet(b, &nb);
        uint32_t n = 0;
        // Walks both lists together and steps past the smaller id, counting when the two are
        // equal. This relies on both lists ascending without repeats: for 1, 4, 9 and 4, 10 it
        // passes 1, counts 4, passes 9 and stops with 1. In an unsorted list it could step past a
        // match.
        for (uint32_t i = 0, j = 0; i < na && j < nb;) {
            if (x[i] == y[j])
                ++n, ++i, ++j;
            else if (x[i] < y[j])
                ++i;
            else
                ++j;
        }
        return n;
    };
    EXPECT_EQ(shared(0, 1), 1u);
    EXPECT_EQ(shared(0, 2), 1u);
    EXPECT_EQ(shared(1, 2), 0u);
}

TEST(ConstMusicContext, KindsAndTheSuppliedIds) {
    // Each row is a context, its kind and its id. These three are expected whether or not the rest
    // of the table is supplied.
    const uint32_t supplied[][3] = {{0, 4, 811640621}, {1, 4, 805307972}, {22, 0, 805308235}};
    for (const auto &s : supplied) {
        // 99 matches none of the expected values, so both outputs are shown to be written.
        uint32_t kind = 99;
        uint32_t id = 99;
        ConstGetMusicContext(s[0], &kind, &id);
        EXPECT_EQ(kind, s[1]) << s[0];
        EXPECT_EQ(id, s[2]) << s[0];
    }
    for (uint32_t i = 0; i < kConstMusicContextCount; ++i) {
        uint32_t kind = 99;
        uint32_t id = 0;
        ConstGetMusicContext(i, &kind, &id);
        // The kind is known for each context even where its id is not supplied, so this loop runs
        // before the skip. Contexts 0 to 21 have kind 4 and those from 22 on have kind 0.
        EXPECT_EQ(kind, i < 22 ? 4u : 0u) << i;
    }
    if (IConstManifest::MusicStatus().supplied < kConstMusicContextCount)
        GTEST_SKIP() << "constant data not supplied";
    for (uint32_t i = 0; i < kConstMusicContextCount; ++i) {
        uint32_t kind = 0;
        uint32_t id = 0;
        ConstGetMusicContext(i, &kind, &id);
        EXPECT_NE(id, 0u) << i;
    }
}

TEST(ConstManifest, StartUpLogsOneLinePerIncompleteTable) {
    LogCapture log;
    ConstLogIncompleteTables();
    const std::string text = log.Take();
    const IConst::TableStatus tables[] = {
        IConstManifest::Status(0),   IConstManifest::Status(1),    IConstManifest::Status(2),
        IConstManifest::MusicStatus(), IConstStore::Status(),      IConstItemPvp::ItemStatus(),
        IConstItemPvp::UpgradeStatus(), IConstCredits::Status(),
    };
    for (const IConst::TableStatus &t : tables) {
        // Builds the whole line with both counts and the line break, so a wrong number fails as
        // well as a missing line.
        const std::string line = "Constant table incomplete: " + std::string(t.name) + ", " +
                                 std::to_string(t.supplied) + " of " + std::to_string(t.total) + " supplied\n";
        // Equality of the two conditions means that a complete table must not be logged at all.
        EXPECT_EQ(text.find(line) != std::string::npos, t.supplied < t.total) << line;
    }
}
