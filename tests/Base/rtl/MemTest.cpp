/*
 * Exercises the allocation calls through their visible results: zero fill, block identity, usable
 * size, contents after a resize, and the requests that must be refused. Blocks go from MEM_ALLOC,
 * MEM_REALLOC or MEM_DUP to MemFree, and a resize that may move the block replaces the caller's
 * pointer. The last test runs the out-of-memory stop in a child process, because it ends the
 * process.
 */
#include <algorithm>
#include <cstring>
#include <vector>
#include <malloc.h>
#include <thread>

#include <gmock/gmock.h>

#include "Base/exe/ExeApi.h"
#include "TestSupport/TestSupport.h"

TEST(Memory, ZeroFillAndZeroSizeRequestsGiveUsableBlocks) {
    auto *p = static_cast<unsigned char *>(MEM_ALLOC(4096, kMemZero));
    for (int i = 0; i < 4096; ++i)
        ASSERT_EQ(p[i], 0) << i;
    MemFree(p);
    void *empty = MEM_ALLOC(0, 0);
    void *other = MEM_ALLOC(0, 0);
    ASSERT_NE(empty, nullptr);
    EXPECT_NE(other, empty) << "each request has its own block";
    empty = MEM_REALLOC(empty, 64, 0);
    // Writing the full 64 bytes shows that the block which began with size zero really grew.
    memset(empty, 0x5A, 64);
    EXPECT_GE(MemSize(empty), 64u) << "and grows like any other";
    MemFree(other);
    MemFree(empty);
    MemFree(nullptr);
}

TEST(Memory, RequestsAboveTheLimitAreFailedAssertions) {
    EXPECT_ASSERTS(MEM_ALLOC(0x7FFFFFFFu, 0));
    void *p = MEM_ALLOC(16, 0);
    EXPECT_ASSERTS(MEM_REALLOC(p, 0x7FFFFFFFu, 0));
    EXPECT_ASSERTS(MEM_REALLOC(p, 0, 0)) << "shrinking a live block to nothing would free it";
    // The refused resizes leave the block with the caller, who still has to free it.
    MemFree(p);
}

TEST(Memory, ReallocOfNullAllocatesAndHonoursZeroFill) {
    auto *z = static_cast<unsigned char *>(MEM_REALLOC(nullptr, 64, kMemZero));
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(z[i], 0);
    MemFree(z);
    void *inPlace = MEM_REALLOC(nullptr, 64, kMemInPlace);
    EXPECT_NE(inPlace, nullptr) << "the in-place flag has no effect on a new block";
    MemFree(inPlace);
}

TEST(Memory, InPlaceResizeKeepsTheBlockOrFailsLeavingItIntact) {
    auto *p = static_cast<char *>(MEM_ALLOC(100, 0));
    memset(p, 'x', 100);
    // Shrinking always fits where the block lies.
    EXPECT_EQ(MEM_REALLOC(p, 50, kMemInPlace), p);
    // Growing far beyond the block's usable size cannot happen in place.
    EXPECT_EQ(MEM_REALLOC(p, 1 << 20, kMemInPlace), nullptr);
    // Only 50 bytes are checked, since the earlier shrink gave up the rest of the original 100.
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(p[i], 'x');
    // A moving resize keeps the contents.
    p = static_cast<char *>(MEM_REALLOC(p, 1 << 20, 0));
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(p[i], 'x');
    EXPECT_GE(MemSize(p), size_t(1) << 20);
    MemFree(p);
}

TEST(Memory, LibraryTemporaryBuffersComeFromTheSameAllocator) {
    // std::stable_sort takes a temporary buffer with the non-throwing new and
    // returns it with the plain delete; ASan reports a mismatch if the two
    // sides reach different heaps.
    std::vector<std::pair<int, int>> items;
    for (int i = 0; i < 5000; ++i)
        items.push_back({(i * 7919) % 97, i});
    std::stable_sort(items.begin(), items.end(), [](auto &a, auto &b) { return a.first < b.first; });
    for (size_t i = 1; i < items.size(); ++i) {
        ASSERT_LE(items[i - 1].first, items[i].first);
        if (items[i - 1].first == items[i].first) {
            ASSERT_LT(items[i - 1].second, items[i].second) << "stable order kept";
        }
    }
}

TEST(Memory, DupCopiesTheBytes) {
    const char text[] = "allocator";
    // sizeof counts the terminating zero, so 10 bytes are copied and the result can be read as a
    // string.
    char *copy = static_cast<char *>(MEM_DUP(text, sizeof text, 0));
    EXPECT_STREQ(copy, text);
    MemFree(copy);
}

TEST(Memory, StatusIsAPlausibleSnapshot) {
    MemStatus s{};
    MemGetStatus(&s);
    EXPECT_GT(s.totalPhysMb, 0u);
    EXPECT_LE(s.availPhysMb, s.totalPhysMb);
    EXPECT_LE(s.availPageFileMb, s.totalPageFileMb);
    EXPECT_LE(s.memoryLoad, 100u);
}

TEST(MemoryDeathTest, OutOfMemoryStopReportsOnceWhenTwoThreadsRunOut) {
    // True when the message is present and a search starting one character after it finds no
    // second one.
    auto reportedOnce = [](const std::string &err) {
        size_t first = err.find("Out of memory");
        return first != std::string::npos && err.find("Out of memory", first + 1) == std::string::npos;
    };
    EXPECT_EXIT(
        {
            RealAssertScope real;
            std::thread other([] { MemOutOfMemory("other.cpp", 2); });
            MemOutOfMemory("first.cpp", 1);
        },
        testing::ExitedWithCode(1), testing::Truly(reportedOnce));
}
