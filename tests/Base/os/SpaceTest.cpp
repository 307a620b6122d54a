/*
 * Tests an allocator that keeps freed blocks waiting and hands them out again. Single-threaded
 * tests read the numbers of existing and waiting blocks from SpaceGetCounts after each step to see
 * whether a block was reused, cached or released. The last test lets four threads allocate and
 * free at once and looks for a block with two owners. The allocator's state is global, so each
 * test starts and ends with SpaceShutdown, which requires that no block is in use.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "Base/os/Space.h"
#include "TestSupport/TestSupport.h"

namespace {

class SpaceTest : public ::testing::Test {
protected:
    void SetUp() override { SpaceShutdown(); }
    void TearDown() override { SpaceShutdown(); }
};

TEST_F(SpaceTest, ReusesTheLargestWaitingBlockAndGrowsItWhenTooSmall) {
    // A small freed block serves a larger request, grown to it.
    void *a = SpaceAlloc(100, 0);
    SpaceFree(a);
    uint8_t *b = static_cast<uint8_t *>(SpaceAlloc(60000, 1));
    // The second argument of 1 asks for zeroed memory, and this must hold for a reused and grown
    // block over its full length.
    for (uint32_t i = 0; i < 60000; ++i)
        ASSERT_EQ(b[i], 0) << i;
    EXPECT_EQ(SpaceGetCounts().blocks, 1u);
    SpaceFree(b);

    // Of two waiting blocks the largest serves even a tiny request.
    SpaceShutdown();
    void *small = SpaceAlloc(1000, 0);
    void *large = SpaceAlloc(50000, 0);
    SpaceFree(small);
    SpaceFree(large);
    // Size does not have to match: a request for 10 bytes takes the block of 50000, and the next
    // one takes what is left.
    EXPECT_EQ(SpaceAlloc(10, 0), large);
    EXPECT_EQ(SpaceAlloc(10, 0), small);
    EXPECT_EQ(SpaceGetCounts().waiting, 0u);
    SpaceFree(small);
    SpaceFree(large);
}

// The limit of 65536 is itself still cached. A larger block leaves both counts at 0 when it is
// freed.
TEST_F(SpaceTest, OnlyBlocksUpToTheThresholdAreCached) {
    struct Case {
        uint32_t size;
        bool cached;
    } const cases[] = {{1, true}, {65535, true}, {65536, true}, {65537, false}, {70000, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.size);
        SpaceShutdown();
        void *p = SpaceAlloc(c.size, 0);
        SpaceFree(p);
        EXPECT_EQ(SpaceGetCounts().waiting, c.cached ? 1u : 0u);
        EXPECT_EQ(SpaceGetCounts().blocks, c.cached ? 1u : 0u);
        // A request above the threshold never takes a waiting block.
        void *q = SpaceAlloc(c.size, 0);
        EXPECT_EQ(SpaceGetCounts().waiting, 0u);
        SpaceFree(q);
    }
    // A waiting block does not serve a request above the threshold.
    SpaceShutdown();
    SpaceFree(SpaceAlloc(65536, 0));
    void *big = SpaceAlloc(65537, 0);
    EXPECT_EQ(SpaceGetCounts().waiting, 1u);
    // One is the waiting block of 65536, the other the new one of 65537.
    EXPECT_EQ(SpaceGetCounts().blocks, 2u);
    SpaceFree(big);
}

TEST_F(SpaceTest, MisuseAsserts) {
    EXPECT_ASSERTS(SpaceAlloc(0, 0));
    int local = 0;
    EXPECT_ASSERTS(SpaceFree(&local));
    void *p = SpaceAlloc(64, 0);
    SpaceFree(p);
    EXPECT_ASSERTS(SpaceFree(p));  // twice
    void *q = SpaceAlloc(64, 0);
    EXPECT_ASSERTS(SpaceShutdown());  // a block still in use
    // The refused shutdown leaves the block valid. It must be freed here, or the shutdown in
    // TearDown would assert again.
    SpaceFree(q);
}

// Four threads allocate and free at random; a live block is never handed to
// two owners, and every block carries its owner's pattern until freed.
TEST_F(SpaceTest, NoLiveBlockIsHandedOutTwiceAcrossThreads) {
    std::mutex liveLock;
    std::set<void *> live;
    std::atomic<bool> failed{false};
    auto worker = [&](uint32_t seed) {
        std::mt19937 rng(seed);
        std::vector<std::pair<uint8_t *, uint32_t>> mine;
        for (int step = 0; step < 3000 && !failed; ++step) {
            if (mine.empty() || rng() % 2 == 0) {
                // One request in eight is 65000 to 74999 bytes, on both sides of the caching
                // limit; the others are 1 to 8000.
                uint32_t size = rng() % 8 == 0 ? 65000 + rng() % 10000 : 1 + rng() % 8000;
                uint8_t *p = static_cast<uint8_t *>(SpaceAlloc(size, 0));
                {
                    std::lock_guard<std::mutex> g(liveLock);
                    if (!live.insert(p).second)
                        failed = true;
                }
                // The seeds 11 to 14 fit in a byte and differ per thread, so a foreign write to
                // the first or last byte shows up when the block is freed.
                std::memset(p, static_cast<int>(seed), size);
                mine.emplace_back(p, size);
            } else {
                size_t i = rng() % mine.size();
                auto [p, size] = mine[i];
                if (p[0] != static_cast<uint8_t>(seed) || p[size - 1] != static_cast<uint8_t>(seed))
                    failed = true;
                {
                    std::lock_guard<std::mutex> g(liveLock);
                    // Taken off the list before the free. The other way round, another thread
                    // could get the same address and insert it while it is still listed, which
                    // would look like an error.
                    live.erase(p);
                }
                SpaceFree(p);
                mine[i] = mine.back();
                mine.pop_back();
            }
        }
        for (auto [p, size] : mine) {
            {
                std::lock_guard<std::mutex> g(liveLock);
                live.erase(p);
            }
            SpaceFree(p);
        }
    };
    std::vector<std::thread> threads;
    for (uint32_t t = 0; t < 4; ++t)
        threads.emplace_back(worker, 11 + t);
    for (auto &t : threads)
        t.join();
    EXPECT_FALSE(failed);
    // All threads have freed their blocks, so each block that still exists must be waiting.
    EXPECT_EQ(SpaceGetCounts().blocks, SpaceGetCounts().waiting);
}

}  // namespace
