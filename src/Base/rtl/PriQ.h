// Priority queues: binary heaps of element pointers.
//
// Each element embeds a CPriQLink that records the queue holding it and its
// heap index, so an element is removed or re-prioritised in O(log n) without
// a search. An Order binds the priority type and its order:
//   PriQTimeOrder   u32 millisecond times by signed difference (the order
//                   survives the 32-bit wrap while due times lie within
//                   2^31 ms of each other);
//   PriQFloatOrder  floats, smallest first;
//   PriQSizeOrder   u32 sizes, largest first.
// Element i's children are 2i + 1 and 2i + 2; no child precedes its parent.
// Elements of equal priority leave in no guaranteed order. Not thread-safe:
// the owner locks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Array.h"
#include "Base/rtl/List.h"

struct PriQTimeOrder {
    using Priority = uint32_t;
    static bool Precedes(uint32_t a, uint32_t b) { return static_cast<int32_t>(a - b) < 0; }
};

struct PriQFloatOrder {
    using Priority = float;
    static bool Precedes(float a, float b) { return a < b; }
};

struct PriQSizeOrder {
    using Priority = uint32_t;
    static bool Precedes(uint32_t a, uint32_t b) { return a > b; }
};

template <typename Order>
struct CPriQueueCore;

// The queue link embedded in an element. An element destroyed while queued
// leaves its queue.
template <typename Order>
struct CPriQLink {
    CPriQueueCore<Order> *queue = nullptr;  // null when not queued
    uint32_t index = 0;                     // heap index in that queue (0 when not queued)
    typename Order::Priority priority{};

    CPriQLink() = default;
    CPriQLink(const CPriQLink &) = delete;
    CPriQLink &operator=(const CPriQLink &) = delete;
    inline ~CPriQLink();
};

using CPriQLinkTime = CPriQLink<PriQTimeOrder>;
using CPriQLinkFloat = CPriQLink<PriQFloatOrder>;
using CPriQLinkSize = CPriQLink<PriQSizeOrder>;

// The untyped queue: the link offset and the heap of element pointers.
template <typename Order>
struct CPriQueueCore {
    uintptr_t offset = kListOffsetUnset;
    CArray<void *> heap;

    explicit CPriQueueCore(uint32_t step) : heap(step) {}
};

template <typename T, typename Order>
struct CPriQueue : CPriQueueCore<Order> {
    CPriQueue() : CPriQueueCore<Order>(kArrayDefaultStep) {}
    explicit CPriQueue(uintptr_t linkOffset, uint32_t step = kArrayDefaultStep) : CPriQueueCore<Order>(step) {
        PriQSetLinkOffset(this, linkOffset);
    }
    ~CPriQueue() { PriQDestroy(this); }
    CPriQueue(const CPriQueue &) = delete;
    CPriQueue &operator=(const CPriQueue &) = delete;
    uint32_t Count() const { return this->heap.count; }
};

namespace priq_detail {

template <typename Order>
CPriQLink<Order> *LinkAt(uintptr_t offset, const void *element) {
    return reinterpret_cast<CPriQLink<Order> *>(reinterpret_cast<uintptr_t>(element) + offset);
}

template <typename Order>
CPriQLink<Order> *LinkOf(const CPriQueueCore<Order> *queue, const void *element) {
    ASSERT(queue->offset != kListOffsetUnset);
    return LinkAt<Order>(queue->offset, element);
}

// The heap loops below run on a queue whose offset the caller checked.
template <typename Order>
bool Precedes(uintptr_t offset, const void *a, const void *b) {
    return Order::Precedes(LinkAt<Order>(offset, a)->priority, LinkAt<Order>(offset, b)->priority);
}

// Stores element at index and records the position in its link.
template <typename Order>
void Place(CPriQueueCore<Order> *queue, uint32_t index, void *element) {
    queue->heap.data[index] = element;
    CPriQLink<Order> *link = LinkAt<Order>(queue->offset, element);
    link->queue = queue;
    link->index = index;
}

template <typename Order>
void SiftUp(CPriQueueCore<Order> *queue, uint32_t index, void *element) {
    const uintptr_t offset = queue->offset;
    void **heap = queue->heap.data;
    while (index > 0) {
        const uint32_t parent = (index - 1) / 2;
        void *above = heap[parent];
        if (!Precedes<Order>(offset, element, above))
            break;
        Place(queue, index, above);
        index = parent;
    }
    Place(queue, index, element);
}

template <typename Order>
void SiftDown(CPriQueueCore<Order> *queue, uint32_t index, void *element) {
    const uintptr_t offset = queue->offset;
    void **heap = queue->heap.data;
    const uint32_t count = queue->heap.count;
    for (uint64_t child = uint64_t(index) * 2 + 1; child < count; child = uint64_t(index) * 2 + 1) {
        uint32_t c = static_cast<uint32_t>(child);
        if (c + 1 < count && Precedes<Order>(offset, heap[c + 1], heap[c]))
            ++c;
        if (Precedes<Order>(offset, element, heap[c]))
            break;
        Place(queue, index, heap[c]);
        index = c;
    }
    Place(queue, index, element);
}

template <typename Order>
void *RemoveAt(CPriQueueCore<Order> *queue, uint32_t index) {
    void *removed = *ArrayAt(&queue->heap, index);
    CPriQLink<Order> *link = LinkOf(queue, removed);
    link->queue = nullptr;
    link->index = 0;
    void *last = ArrayPop(&queue->heap);
    if (index == queue->heap.count)
        return removed;
    if (index > 0 && Precedes<Order>(queue->offset, last, queue->heap.data[(index - 1) / 2]))
        SiftUp(queue, index, last);
    else
        SiftDown(queue, index, last);
    return removed;
}

}  // namespace priq_detail

template <typename Order>
CPriQLink<Order>::~CPriQLink() {
    if (queue)
        priq_detail::RemoveAt(queue, index);
}

template <typename T, typename Order>
void PriQSetLinkOffset(CPriQueue<T, Order> *queue, uintptr_t offset) {
    ASSERT(queue->offset == kListOffsetUnset);
    queue->offset = offset;
}

template <typename T, typename Order>
CPriQLink<Order> *PriQGetLink(const CPriQueue<T, Order> *queue, const ListElement<T> *element) {
    return priq_detail::LinkOf<Order>(queue, element);
}

// REQUIRES: the element is not queued.
template <typename T, typename Order>
void PriQPush(CPriQueue<T, Order> *queue, ListElement<T> *element) {
    ASSERT(priq_detail::LinkOf<Order>(queue, element)->queue == nullptr);
    const uint32_t index = ArrayPush(&queue->heap, static_cast<void *>(element)) - 1;
    priq_detail::SiftUp<Order>(queue, index, element);
}

// Removes and returns the element at index; its link is cleared.
// REQUIRES: index < count.
template <typename T, typename Order>
T *PriQRemoveAt(CPriQueue<T, Order> *queue, uint32_t index) {
    return static_cast<T *>(priq_detail::RemoveAt<Order>(queue, index));
}

// Removes the element when this queue holds it.
template <typename T, typename Order>
void PriQRemove(CPriQueue<T, Order> *queue, ListElement<T> *element) {
    CPriQLink<Order> *link = priq_detail::LinkOf<Order>(queue, element);
    if (link->queue == queue)
        priq_detail::RemoveAt<Order>(queue, link->index);
}

// REQUIRES: the queue is not empty.
template <typename T, typename Order>
T *PriQPop(CPriQueue<T, Order> *queue) {
    return static_cast<T *>(priq_detail::RemoveAt<Order>(queue, 0));
}

// The top element without removing it; null when the queue is empty.
template <typename T, typename Order>
T *PriQPeek(const CPriQueue<T, Order> *queue) {
    return queue->heap.count ? static_cast<T *>(queue->heap.data[0]) : nullptr;
}

// After the element's priority changed: when this queue holds it, it is
// removed and pushed again. REQUIRES: no other queue holds it.
template <typename T, typename Order>
void PriQUpdate(CPriQueue<T, Order> *queue, ListElement<T> *element) {
    CPriQLink<Order> *link = priq_detail::LinkOf<Order>(queue, element);
    if (!link->queue)
        return;
    ASSERT(link->queue == queue);
    priq_detail::RemoveAt<Order>(queue, link->index);
    PriQPush(queue, element);
}

// Writes the queue and the index into the link of the element at index.
template <typename T, typename Order>
void PriQSetIndex(CPriQueue<T, Order> *queue, uint32_t index) {
    priq_detail::Place<Order>(queue, index, *ArrayAt(&queue->heap, index));
}

// Every element leaves the queue (last index first); the count becomes 0.
template <typename T, typename Order>
void PriQClear(CPriQueue<T, Order> *queue) {
    for (uint32_t i = queue->heap.count; i-- > 0;) {
        CPriQLink<Order> *link = priq_detail::LinkOf<Order>(queue, queue->heap.data[i]);
        link->queue = nullptr;
        link->index = 0;
    }
    queue->heap.count = 0;
}

template <typename T, typename Order>
void PriQDestroy(CPriQueue<T, Order> *queue) {
    if (queue->heap.count)
        PriQClear(queue);
    ArrayDestroy(&queue->heap);
}
