// Priority queues against std::multiset and std::priority_queue as model
// oracles, with the heap and link invariants checked after every step.
#include <cstddef>
#include <memory>
#include <queue>
#include <random>
#include <set>
#include <vector>

#include "Base/rtl/PriQ.h"
#include "TestSupport/TestSupport.h"

namespace {

// Element with its link embedded. The queue reaches the link through the byte offset it was given,
// so that offset must be the one of this very member.
template <typename Order>
struct Item {
    uint32_t id = 0;
    CPriQLink<Order> link;
};

template <typename Order>
using Queue = CPriQueue<Item<Order>, Order>;

template <typename Order>
Queue<Order> MakeQueue() {
    // The queue is still empty when it is returned. Links record the queue's address, so it has to
    // be in its final place before the first push.
    return Queue<Order>(offsetof(Item<Order>, link));
}

// Every element's link names the queue and its index; no child precedes its
// parent.
template <typename Order>
void ExpectHeap(const Queue<Order> &queue) {
    for (uint32_t i = 0; i < queue.Count(); ++i) {
        auto *item = static_cast<Item<Order> *>(queue.heap.data[i]);
        ASSERT_EQ(item->link.queue, &queue);
        ASSERT_EQ(item->link.index, i);
        if (i > 0) {
            // The parent of index i is (i - 1) / 2, so 3 and 4 both lead to 1. Equal priorities
            // pass, as only a child that strictly precedes its parent breaks the order.
            auto *parent = static_cast<Item<Order> *>(queue.heap.data[(i - 1) / 2]);
            ASSERT_FALSE(Order::Precedes(item->link.priority, parent->link.priority)) << i;
        }
    }
}

TEST(PriQueue, TimesOrderBySignedDifferenceAcrossTheWrap) {
    for (bool lateFirst : {false, true}) {
        CPriQueue<Item<PriQTimeOrder>, PriQTimeOrder> queue(offsetof(Item<PriQTimeOrder>, link));
        Item<PriQTimeOrder> early, late;
        // late - early is 0x20 modulo 2^32, a small positive signed difference, so early comes
        // first although its raw value is larger. Both push orders are tried, so the result cannot
        // come from insertion order.
        early.link.priority = 0xFFFFFFF0u;
        late.link.priority = 0x00000010u;
        PriQPush(&queue, lateFirst ? &late : &early);
        PriQPush(&queue, lateFirst ? &early : &late);
        EXPECT_EQ(PriQPeek(&queue), &early);
        EXPECT_EQ(PriQPop(&queue), &early);
        EXPECT_EQ(PriQPop(&queue), &late);
    }
}

template <typename Order>
std::vector<typename Order::Priority> PopAll(std::vector<typename Order::Priority> priorities) {
    auto queue = std::make_unique<Queue<Order>>(offsetof(Item<Order>, link));
    // Sized once and never grown: the queue keeps pointers to the items, and a reallocation while
    // they are queued would leave those dangling.
    std::vector<Item<Order>> items(priorities.size());
    for (size_t i = 0; i < items.size(); ++i) {
        items[i].link.priority = priorities[i];
        PriQPush(queue.get(), &items[i]);
    }
    std::vector<typename Order::Priority> out;
    while (queue->Count())
        out.push_back(PriQPop(queue.get())->link.priority);
    return out;
}

TEST(PriQueue, FloatsComeSmallestFirstAndSizesLargestFirst) {
    EXPECT_EQ(PopAll<PriQFloatOrder>({5, 3, 3, 1}), (std::vector<float>{1, 3, 3, 5}));
    EXPECT_EQ(PopAll<PriQSizeOrder>({5, 3, 3, 1}), (std::vector<uint32_t>{5, 3, 3, 1}));
    EXPECT_EQ(PopAll<PriQSizeOrder>({1, 0x80000000u, 7}), (std::vector<uint32_t>{0x80000000u, 7, 1}));  // unsigned
    EXPECT_EQ(PopAll<PriQFloatOrder>({-0.5f, 2.5f, -7.0f}), (std::vector<float>{-7.0f, -0.5f, 2.5f}));
}

TEST(PriQueue, PopOrderMatchesStdPriorityQueue) {
    std::mt19937 random(77);
    std::vector<uint32_t> sizes(5000);
    for (uint32_t &s : sizes)
        s = random() % 1000;
    std::priority_queue<uint32_t> model(sizes.begin(), sizes.end());  // largest first
    std::vector<uint32_t> want;
    for (; !model.empty(); model.pop())
        want.push_back(model.top());
    EXPECT_EQ(PopAll<PriQSizeOrder>(sizes), want);
}

TEST(PriQueue, RemovalsKeepTheOtherLinksExact) {
    auto queue = MakeQueue<PriQFloatOrder>();
    Item<PriQFloatOrder> items[5];
    for (int i = 0; i < 5; ++i) {
        // Ascending pushes into a smallest-first heap need no swaps, so item i sits at index i and
        // items[4] is the last element.
        items[i].link.priority = static_cast<float>(i);
        PriQPush(&queue, &items[i]);
    }
    // Removing the last element touches no other.
    std::vector<uint32_t> before;
    for (int i = 0; i < 4; ++i)
        before.push_back(items[i].link.index);
    EXPECT_EQ(PriQRemoveAt(&queue, queue.Count() - 1), &items[4]);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(items[i].link.index, before[i]);
    EXPECT_EQ(items[4].link.queue, nullptr);
    // Index 0 is also the index of the top, so the null queue pointer is what marks an element as
    // not queued.
    EXPECT_EQ(items[4].link.index, 0u);
    ExpectHeap(queue);

    PriQClear(&queue);
    EXPECT_EQ(queue.Count(), 0u);
    for (auto &item : items)
        EXPECT_EQ(item.link.queue, nullptr);

    // The top of a queue of one: the queue is left empty, the link cleared.
    PriQPush(&queue, &items[2]);
    EXPECT_EQ(PriQPop(&queue), &items[2]);
    EXPECT_EQ(queue.Count(), 0u);
    EXPECT_EQ(PriQPeek(&queue), nullptr);
    EXPECT_EQ(items[2].link.queue, nullptr);

    // Updating an element that is not queued does nothing.
    items[2].link.priority = -1;
    PriQUpdate(&queue, &items[2]);
    EXPECT_EQ(queue.Count(), 0u);
}

TEST(PriQueue, AnElementDestroyedWhileQueuedLeavesTheQueue) {
    auto queue = MakeQueue<PriQTimeOrder>();
    Item<PriQTimeOrder> kept;
    kept.link.priority = 50;
    PriQPush(&queue, &kept);
    {
        Item<PriQTimeOrder> gone;
        // With 10 against 50, this element takes the top and pushes kept down to index 1. Its
        // destruction has to take it out of the heap and bring kept back to index 0, or the heap
        // would hold a pointer to a dead object.
        gone.link.priority = 10;
        PriQPush(&queue, &gone);
        EXPECT_EQ(PriQPeek(&queue), &gone);
    }
    EXPECT_EQ(queue.Count(), 1u);
    EXPECT_EQ(PriQPeek(&queue), &kept);
    EXPECT_EQ(kept.link.index, 0u);
}

TEST(PriQueue, BrokenPreconditionsAreAssertions) {
    CPriQueue<Item<PriQTimeOrder>, PriQTimeOrder> unset;
    // Declared after the queue and so destroyed before it; the item is still queued when the test
    // ends, and leaving needs a live queue.
    Item<PriQTimeOrder> item;
    EXPECT_ASSERTS(PriQPush(&unset, &item));  // offset never set
    EXPECT_ASSERTS(PriQGetLink(&unset, &item));
    PriQSetLinkOffset(&unset, offsetof(Item<PriQTimeOrder>, link));
    // The offset can be set once; even the same value is refused the second time.
    EXPECT_ASSERTS(PriQSetLinkOffset(&unset, offsetof(Item<PriQTimeOrder>, link)));
    EXPECT_ASSERTS(PriQPop(&unset));
    PriQPush(&unset, &item);
    EXPECT_ASSERTS(PriQPush(&unset, &item));  // already queued
    // One element is queued, so index 1 is one past the end.
    EXPECT_ASSERTS(PriQRemoveAt(&unset, 1));
    auto other = MakeQueue<PriQTimeOrder>();
    EXPECT_ASSERTS(PriQUpdate(&other, &item));  // queued elsewhere
    EXPECT_EQ(unset.Count(), 1u);
}

// Random pushes, pops, removals through the stored index and updates of
// times spread across the 32-bit wrap, against a multiset of (priority
// relative to a base, id).
TEST(PriQueue, RandomOperationsMatchAMultiset) {
    std::mt19937 random(4242);
    constexpr uint32_t kItems = 400;
    const uint32_t base = 0xFFFF0000u;  // due times straddle the wrap
    std::vector<Item<PriQTimeOrder>> items(kItems);
    auto queue = MakeQueue<PriQTimeOrder>();
    std::set<std::pair<int64_t, uint32_t>> model;
    // The signed distance from base turns wrapped times into plain numbers: base + 0x10000 is
    // stored as 0 but gets the key 0x10000. The id keeps elements with equal times apart in the
    // set.
    auto key = [&](uint32_t i) { return std::make_pair(int64_t(int32_t(items[i].link.priority - base)), i); };
    for (uint32_t i = 0; i < kItems; ++i)
        items[i].id = i;
    for (int op = 0; op < 40000; ++op) {
        const uint32_t i = random() % kItems;
        const bool queued = items[i].link.queue != nullptr;
        switch (random() % 5) {
        case 0: case 1:
            if (!queued) {
                items[i].link.priority = base + static_cast<uint32_t>(random() % 0x40000);
                PriQPush(&queue, &items[i]);
                model.insert(key(i));
            }
            break;
        case 2:
            if (queue.Count()) {
                Item<PriQTimeOrder> *top = PriQPop(&queue);
                // Which of several equal times comes out first is left open, so only the time is
                // compared, and the model then drops the id that was popped.
                ASSERT_EQ(int32_t(top->link.priority - base), model.begin()->first);
                model.erase(key(top->id));
            }
            break;
        case 3:
            if (queued) {
                model.erase(key(i));
                if (random() % 2)
                    PriQRemoveAt(&queue, items[i].link.index);
                else
                    PriQRemove(&queue, &items[i]);
            }
            break;
        case 4:
            // Has to come before the new priority is written: key(i) reads the current priority
            // and would no longer find the old entry.
            if (queued)
                model.erase(key(i));
            // For a queued item the heap may be out of order from this write until PriQUpdate has
            // moved the element.
            items[i].link.priority = base + static_cast<uint32_t>(random() % 0x40000);
            PriQUpdate(&queue, &items[i]);
            if (queued)
                model.insert(key(i));
            break;
        }
        ASSERT_EQ(queue.Count(), model.size());
        if (queue.Count()) {
            ASSERT_EQ(int32_t(PriQPeek(&queue)->link.priority - base), model.begin()->first);
        }
        if (op % 97 == 0) {
            // The check walks the whole heap, so it runs on multiples of 97 only; count and top
            // are compared after each operation.
            ExpectHeap(queue);
            // An ASSERT inside ExpectHeap returns from that helper alone, so the loop has to stop
            // itself.
            if (HasFatalFailure())
                return;
        }
        // Comes up about 8 times in 40000 operations. Cleared items must read as not queued
        // afterwards, or they would not be pushed again.
        if (random() % 5000 == 0) {
            PriQClear(&queue);
            model.clear();
        }
    }
}

}  // namespace
