// FIFO queues against the growth table and std::deque as a model oracle.
#include <deque>
#include <random>

#include "Base/rtl/Fifo.h"
#include "TestSupport/TestSupport.h"

namespace {

TEST(Fifo, GrowthRuleGivesTheTabledCapacities) {
    const struct {
        uint32_t wanted, capacity, step, result, stepAfter;
    } cases[] = {
        {1, 0, 0, 1, 0},     {2, 1, 0, 2, 0},       {33, 32, 0, 64, 0},  {65, 64, 0, 128, 64},
        {129, 128, 0, 192, 64}, {5, 4, 8, 12, 8},   {4, 4, 0, 4, 0},     {300, 128, 64, 300, 64},
        {200, 128, 64, 256, 64}, {250, 160, 64, 256, 64},
    };
    for (const auto &c : cases) {
        CFifo<uintptr_t> fifo;
        FifoSetCapacity(&fifo, c.capacity, 0);
        ASSERT_EQ(fifo.capacity, c.capacity);
        fifo.step = c.step;
        FifoSetCapacity(&fifo, c.wanted, 0);
        EXPECT_EQ(fifo.capacity, c.result) << c.wanted << " " << c.capacity << " " << c.step;
        EXPECT_EQ(fifo.step, c.stepAfter) << c.wanted << " " << c.capacity << " " << c.step;
    }
}

TEST(Fifo, KeepsOrderWhenTheStorageGrowsWhileValuesWrap) {
    CFifo<uintptr_t> fifo;
    uintptr_t next = 0, expected = 0;
    for (int i = 0; i < 40; ++i)
        FifoPush(&fifo, next++);
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(FifoPop(&fifo), expected++);
    // The next pushes wrap around the end of the 64 slots and then outgrow
    // them while the values wrap.
    ASSERT_EQ(fifo.capacity, 64u);
    for (int i = 0; i < 70; ++i)
        FifoPush(&fifo, next++);
    EXPECT_GT(fifo.capacity, 64u);
    ASSERT_EQ(fifo.count, 80u);
    for (int i = 0; i < 80; ++i)
        EXPECT_EQ(FifoPop(&fifo), expected++);
    EXPECT_EQ(fifo.count, 0u);
}

TEST(Fifo, RandomOperationsMatchDeque) {
    std::mt19937 random(7);
    for (int round = 0; round < 20; ++round) {
        CFifo<void *> fifo;
        std::deque<void *> model;
        uintptr_t next = 1;
        for (int op = 0; op < 3000; ++op) {
            const uint32_t r = random() % 16;
            if (r < 8u + round % 4) {
                void *value = reinterpret_cast<void *>(next++);
                FifoPush(&fifo, value);
                model.push_back(value);
            } else if (r < 15) {
                if (!model.empty()) {
                    ASSERT_EQ(FifoPeek(&fifo), model.front());
                    ASSERT_EQ(FifoPop(&fifo), model.front());
                    model.pop_front();
                }
            } else {
                // Drop some values from the head, maybe asking for more room.
                const uint32_t keep = model.empty() ? 0 : random() % (model.size() + 1);
                FifoSetCapacity(&fifo, fifo.capacity + random() % 3 * (random() % 100), keep);
                model.erase(model.begin(), model.end() - keep);
            }
            ASSERT_EQ(fifo.count, model.size());
            ASSERT_LE(fifo.count, fifo.capacity);
        }
        while (!model.empty()) {
            ASSERT_EQ(FifoPop(&fifo), model.front());
            model.pop_front();
        }
    }
}

TEST(Fifo, TakingFromAnEmptyQueueIsAnAssertion) {
    CFifo<void *> fifo;
    EXPECT_ASSERTS(FifoPop(&fifo));
    EXPECT_ASSERTS(FifoPeek(&fifo));
    FifoPush(&fifo, static_cast<void *>(&fifo));
    EXPECT_EQ(FifoPop(&fifo), &fifo);
    EXPECT_ASSERTS(FifoPop(&fifo));
}

}  // namespace
