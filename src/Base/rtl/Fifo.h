// FIFO queues: a ring buffer of pointer-width values (pointers in every use).
//
// The queue is empty when count is 0; head and tail are equal both when it is
// empty and when it is full. Growth keeps its own rule: doubling below 64
// slots, then steps of 64. Taking from an empty queue is a failed assertion.
// Not thread-safe: the owner locks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "Base/rtl/ExeBase.h"

template <typename T = void *>
struct CFifo {
    static_assert(std::is_trivially_copyable_v<T>, "queued values move bitwise");

    uint32_t count = 0;     // values queued
    uint32_t capacity = 0;  // slots in the storage
    uint32_t step = 0;      // 0 until the growth rule first needs one, then 64
    T *first = nullptr;     // start of the storage
    T *tail = nullptr;      // slot of the next value stored
    T *head = nullptr;      // slot of the oldest value
    T *last = nullptr;      // first + capacity

    CFifo() = default;
    ~CFifo() { FifoDestroy(this); }
    CFifo(const CFifo &) = delete;
    CFifo &operator=(const CFifo &) = delete;
    uint32_t Count() const { return count; }
};

namespace fifo_detail {

inline uint32_t GrowCapacity(uint32_t wanted, uint32_t capacity, uint32_t *step) {
    if (wanted <= capacity)
        return capacity;
    if (capacity == 0)
        return wanted;
    const uint64_t w = wanted, c = capacity, twice = 2 * c;
    uint64_t h = *step, result;
    if (w >= (twice > h ? twice : h)) {
        result = w;
    } else if (h == 0 && w < 64) {
        result = w > twice ? w : twice;
    } else {
        if (h == 0)
            *step = static_cast<uint32_t>(h = 64);
        result = c + h >= w ? c + h : (w + h - 1) / h * h;
    }
    ASSERT(result <= 0xFFFFFFFFu);
    return static_cast<uint32_t>(result);
}

// The allocator extends the block in place when it can and otherwise moves it
// with its contents, so the slots keep their layout either way; values that
// wrap then have their run from head to the old end moved to the new end.
template <typename T>
void Regrow(CFifo<T> *fifo, uint32_t capacity) {
    const size_t bytes = size_t(capacity) * sizeof(T);
    if (!fifo->first) {
        fifo->first = fifo->head = fifo->tail = static_cast<T *>(MemAlloc(bytes, 0, "Fifo", 314));
        fifo->last = fifo->first + capacity;
        fifo->capacity = capacity;
        return;
    }
    const uint32_t oldCapacity = fifo->capacity;
    const size_t headIndex = size_t(fifo->head - fifo->first);
    const size_t tailIndex = size_t(fifo->tail - fifo->first);
    const bool wraps = fifo->count != 0 && headIndex >= tailIndex;
    T *block = static_cast<T *>(MemRealloc(fifo->first, bytes, 0, "Fifo", 335));
    fifo->first = block;
    fifo->last = block + capacity;
    fifo->capacity = capacity;
    fifo->head = block + headIndex;
    fifo->tail = block + tailIndex;
    if (!wraps)
        return;
    if (headIndex == 0) {
        // Full from the first slot: the values already lie in order.
        fifo->tail = block + oldCapacity;
        return;
    }
    const size_t run = oldCapacity - headIndex;
    T *moved = fifo->last - run;
    memmove(static_cast<void *>(moved), fifo->head, run * sizeof(T));
    fifo->head = moved;
}

}  // namespace fifo_detail

// Raises the capacity by the queue's growth rule (never lowers it). A new
// count below the count drops that many values from the head; a higher one
// only raises the count (the tail does not move).
template <typename T>
void FifoSetCapacity(CFifo<T> *fifo, uint32_t wanted, uint32_t newCount) {
    if (newCount < fifo->count) {
        const uint32_t drop = fifo->count - newCount;
        const uint32_t toEnd = static_cast<uint32_t>(fifo->last - fifo->head);
        fifo->head = drop < toEnd ? fifo->head + drop : fifo->first + (drop - toEnd);
        fifo->count = newCount;
    }
    const uint32_t capacity = fifo_detail::GrowCapacity(wanted, fifo->capacity, &fifo->step);
    if (capacity != fifo->capacity)
        fifo_detail::Regrow(fifo, capacity);
    if (newCount > fifo->count)
        fifo->count = newCount;
}

template <typename T>
void FifoPush(CFifo<T> *fifo, T value) {
    if (fifo->count == fifo->capacity)
        FifoSetCapacity(fifo, fifo->count + 1, fifo->count);
    *fifo->tail = value;
    if (++fifo->tail == fifo->last)
        fifo->tail = fifo->first;
    ++fifo->count;
}

template <typename T>
T FifoPop(CFifo<T> *fifo) {
    ASSERT(fifo->count != 0);
    const T value = *fifo->head;
    if (++fifo->head == fifo->last)
        fifo->head = fifo->first;
    --fifo->count;
    return value;
}

// The oldest value. REQUIRES: the queue is not empty.
template <typename T>
T FifoPeek(const CFifo<T> *fifo) {
    ASSERT(fifo->count != 0);
    return *fifo->head;
}

template <typename T>
void FifoDestroy(CFifo<T> *fifo) {
    if (fifo->first)
        MemFree(fifo->first);
    fifo->first = fifo->head = fifo->tail = fifo->last = nullptr;
    fifo->count = fifo->capacity = 0;
}
