// Growable arrays and the bit array.
//
// CArray is the program's one growable array. Elements are plain data that
// move bitwise when the storage moves (trivially copyable, asserted); new
// elements are uninitialised unless zero-fill is asked for. Element access is
// bounds-checked by assertion. Not thread-safe: the owner locks.
//
// Growth rule (ArrayGrowCapacity): an empty array takes exactly what is
// asked, small arrays double, larger ones grow by the step (to the next whole
// multiple of it for a larger jump), and the step doubles whenever the wanted
// size reaches sixteen steps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/List.h"

inline constexpr uint32_t kArrayDefaultStep = 16;

// The new capacity for wanted elements; may double *step (the array keeps the
// doubled step). REQUIRES: *step != 0 when capacity != 0.
uint32_t ArrayGrowCapacity(uint32_t wanted, uint32_t capacity, uint32_t *step);

// Storage of bytes for a block that may move, keeping its contents; bytes 0
// frees the block and returns null.
void *ArrayRealloc(void *block, size_t bytes);

template <typename T>
struct CArray {
    static_assert(std::is_trivially_copyable_v<T>, "array elements move bitwise");

    T *data = nullptr;
    uint32_t capacity = 0;
    uint32_t count = 0;
    uint32_t step = kArrayDefaultStep;

    CArray() = default;
    explicit CArray(uint32_t growStep) : step(growStep) {}
    CArray(const CArray &other) { ArrayCopyConstruct(this, &other); }
    CArray(CArray &&other) noexcept
        : data(other.data), capacity(other.capacity), count(other.count), step(other.step) {
        other.data = nullptr;
        other.capacity = other.count = 0;
    }
    CArray &operator=(const CArray &other) {
        ArrayAssign(this, &other);
        return *this;
    }
    CArray &operator=(CArray &&other) noexcept {
        if (this != &other) {
            ArrayDestroy(this);
            data = other.data;
            capacity = other.capacity;
            count = other.count;
            step = other.step;
            other.data = nullptr;
            other.capacity = other.count = 0;
        }
        return *this;
    }
    ~CArray() { ArrayDestroy(this); }

    T &operator[](uint32_t index) { return *ArrayAt(this, index); }
    const T &operator[](uint32_t index) const { return *ArrayAt(this, index); }
    uint32_t Count() const { return count; }
    T *begin() { return data; }
    T *end() { return data + count; }
    const T *begin() const { return data; }
    const T *end() const { return data + count; }
};

namespace array_detail {

template <typename T>
void SetCapacity(CArray<T> *array, uint32_t capacity) {
    if (capacity != array->capacity) {
        array->data = static_cast<T *>(ArrayRealloc(array->data, size_t(capacity) * sizeof(T)));
        array->capacity = capacity;
    }
}

template <typename T>
[[gnu::noinline]] void GrowForPush(CArray<T> *array) {
    SetCapacity(array, ArrayGrowCapacity(array->count + 1, array->capacity, &array->step));
}

}  // namespace array_detail

template <typename T>
void ArrayInit(CArray<T> *array, uint32_t step) {
    array->data = nullptr;
    array->capacity = array->count = 0;
    array->step = step;
}

template <typename T>
void ArrayDestroy(CArray<T> *array) {
    if (array->data)
        MemFree(array->data);
    array->data = nullptr;
    array->capacity = array->count = 0;
}

// Destroys the array and, with flag bit 0, deletes the array record itself
// (one made with new).
template <typename T>
void ArrayDestroyDelete(CArray<T> *array, uint32_t flags) {
    ArrayDestroy(array);
    if (flags & 1)
        delete array;
}

template <typename T>
uint32_t ArrayGetCount(const CArray<T> *array) {
    return array->count;
}

// Storage of exactly capacity elements; count set. REQUIRES: count <= capacity.
template <typename T>
void ArrayResize(CArray<T> *array, uint32_t capacity, uint32_t count) {
    ASSERT(count <= capacity);
    array_detail::SetCapacity(array, capacity);
    array->count = count;
}

// Raises the capacity by the growth rule when minCapacity exceeds it (never
// lowers it); sets the count, up or down. REQUIRES: count fits the capacity.
template <typename T>
void ArrayGrow(CArray<T> *array, uint32_t minCapacity, uint32_t count) {
    if (minCapacity > array->capacity)
        array_detail::SetCapacity(array, ArrayGrowCapacity(minCapacity, array->capacity, &array->step));
    ASSERT(count <= array->capacity);
    array->count = count;
}

// Only raises the count: returns 0 and changes nothing when the count is
// already at least count; else grows, zero-fills the new elements when asked
// and returns 1.
template <typename T>
uint32_t ArraySetCount(CArray<T> *array, uint32_t count, uint32_t zeroFill) {
    const uint32_t old = array->count;
    if (old >= count)
        return 0;
    ArrayGrow(array, count, count);
    if (zeroFill)
        memset(static_cast<void *>(array->data + old), 0, size_t(count - old) * sizeof(T));
    return 1;
}

template <typename T>
void ArrayTruncate(CArray<T> *array, uint32_t count) {
    ASSERT(count <= array->count);
    array->count = count;
}

// Appends a copy of value (which may be an element of the array itself);
// returns the new count.
template <typename T>
uint32_t ArrayPush(CArray<T> *array, const T &value) {
    const T copy = value;
    if (array->count == array->capacity)
        array_detail::GrowForPush(array);
    array->data[array->count] = copy;
    return ++array->count;
}

// Appends size bytes (which must not lie inside the array's own storage).
// REQUIRES: the count stays below 4 GiB.
inline void ArrayAppendBytes(CArray<uint8_t> *array, const void *bytes, uint32_t size) {
    if (!size)
        return;
    const uint32_t old = array->count;
    ASSERT(uint64_t(old) + size <= 0xFFFFFFFFu);
    ArrayGrow(array, old + size, old + size);
    memcpy(array->data + old, bytes, size);
}

template <typename T>
T ArrayPop(CArray<T> *array) {
    ASSERT(array->count != 0);
    return array->data[--array->count];
}

template <typename T>
T &ArrayBack(CArray<T> *array) {
    ASSERT(array->count != 0);
    return array->data[array->count - 1];
}

template <typename T>
const T &ArrayBack(const CArray<T> *array) {
    ASSERT(array->count != 0);
    return array->data[array->count - 1];
}

template <typename T>
T *ArrayAt(CArray<T> *array, uint32_t index) {
    ASSERT(index < array->count);
    return array->data + index;
}

template <typename T>
const T *ArrayAt(const CArray<T> *array, uint32_t index) {
    ASSERT(index < array->count);
    return array->data + index;
}

// Copies n elements between buffers that must not overlap.
template <typename T>
void ArrayCopy(T *destination, const T *source, uint32_t n) {
    static_assert(std::is_trivially_copyable_v<T>, "array elements move bitwise");
    if (n == 0)
        return;
    const uintptr_t d = reinterpret_cast<uintptr_t>(destination);
    const uintptr_t s = reinterpret_cast<uintptr_t>(source);
    const uintptr_t bytes = uintptr_t(n) * sizeof(T);
    ASSERT(d + bytes <= s || s + bytes <= d);
    memcpy(static_cast<void *>(destination), source, bytes);
}

// Moves n elements inside the array; the runs may overlap.
template <typename T>
void ArrayMoveElements(CArray<T> *array, uint32_t destinationIndex, uint32_t sourceIndex, uint32_t n) {
    ASSERT(uint64_t(destinationIndex) + n <= array->count);
    ASSERT(uint64_t(sourceIndex) + n <= array->count);
    if (n)
        memmove(static_cast<void *>(array->data + destinationIndex), array->data + sourceIndex, size_t(n) * sizeof(T));
}

// Takes the source's step and elements; the capacity becomes
// max(own capacity, source count) exactly.
template <typename T>
void ArrayAssign(CArray<T> *array, const CArray<T> *source) {
    if (array == source)
        return;
    array->step = source->step;
    array->count = 0;
    ArrayResize(array, array->capacity > source->count ? array->capacity : source->count, 0);
    ArrayCopy(array->data, source->data, source->count);
    array->count = source->count;
}

// Construction as an exact copy of the source (no storage when it is empty).
template <typename T>
void ArrayCopyConstruct(CArray<T> *array, const CArray<T> *source) {
    array->data = nullptr;
    array->capacity = array->count = 0;
    array->step = source->step;
    ArrayResize(array, source->count, 0);
    ArrayCopy(array->data, source->data, source->count);
    array->count = source->count;
}

// Reallocates the buffer held in *field (it may move); bytes 0 frees it and
// nulls the field.
template <typename P>
void ArrayBufRealloc(P **field, size_t bytes) {
    *field = static_cast<P *>(ArrayRealloc(*field, bytes));
}

// ---------------------------------------------------------------------------
// Arrays of list heads: a three-word header {data, capacity, count} whose
// elements are list headers, constructed and destroyed by the array. When
// the storage moves, the kept heads are recreated empty (every element is
// unlinked) and the owner re-links the elements.
// ---------------------------------------------------------------------------
template <typename T>
struct CListHeadArray {
    CList<T> *data = nullptr;
    uint32_t capacity = 0;
    uint32_t count = 0;

    CListHeadArray() = default;
    ~CListHeadArray() { ArrayDestroyListHeads(this); }
    CListHeadArray(const CListHeadArray &) = delete;
    CListHeadArray &operator=(const CListHeadArray &) = delete;
};

template <typename T>
void ArrayDestroyListHeads(CListHeadArray<T> *array) {
    ListDestroyArray(array->count, array->data);
    if (array->data)
        MemFree(array->data);
    array->data = nullptr;
    array->capacity = array->count = 0;
}

// Storage of exactly capacity heads, count of them in use; new heads are
// empty lists with the link offset unset.
template <typename T>
void ArrayResizeListHeads(CListHeadArray<T> *array, uint32_t capacity, uint32_t count) {
    ASSERT(count <= capacity);
    // Heads beyond the new count release their elements first.
    for (uint32_t i = array->count; i-- > count;)
        ListDestroy(array->data + i);
    if (array->count > count)
        array->count = count;
    if (capacity != array->capacity) {
        CList<T> *moved = nullptr;
        if (capacity) {
            moved = static_cast<CList<T> *>(MEM_ALLOC(size_t(capacity) * sizeof(CList<T>), 0));
            for (uint32_t i = 0; i < array->count; ++i)
                new (moved + i) CList<T>();
        }
        ListDestroyArray(array->count, array->data);
        if (array->data)
            MemFree(array->data);
        array->data = moved;
        array->capacity = capacity;
    }
    for (uint32_t i = array->count; i < count; ++i)
        new (array->data + i) CList<T>();
    array->count = count;
}

// ---------------------------------------------------------------------------
// Bit arrays: bit n is bit (n mod 32) of word n / 32. The count is the
// number of significant words: trailing zero words are removed after
// BitArrayAssign, BitArrayOr and a BitArraySetBits that reaches the last
// word, so an all-zero bit array has count 0.
// ---------------------------------------------------------------------------
using CBitArray = CArray<uint32_t>;

inline constexpr uint32_t kBitArrayNone = 0xFFFFFFFFu;

// The bit array becomes exactly the given bytes (a last partial word is
// zero-filled above them).
void BitArrayAssign(CBitArray *bits, const void *bytes, uint32_t size);
void BitArrayOr(CBitArray *bits, const CBitArray *other);
// Index of the lowest set (or clear) bit at or after word startWord, the
// first word masked with mask; kBitArrayNone when there is none.
uint32_t BitArrayFindSet(const CBitArray *bits, uint32_t startWord, uint32_t mask);
uint32_t BitArrayFindClear(const CBitArray *bits, uint32_t startWord, uint32_t mask);
// Writes value into bits first..first + width - 1 (width 1..32).
// REQUIRES: value has no bit at or above width.
void BitArraySetBits(CBitArray *bits, uint32_t first, uint32_t width, uint32_t value);
