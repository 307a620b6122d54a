// The auto-observe rotation: games not yet watched in random order, then
// the watched ones walked back from the cursor, never the same one twice in
// a row and never one in a collapsed category.
#include <algorithm>

#include "Base/rtl/Random.h"
#include "Game/Observe/ObApi.h"
#include "Game/Observe/ObInt.h"

namespace ob_pools {

// Keeps one shared pair of game lists for the observer: candidates not yet shown, and picked ones
// that have been shown, with a cursor into the second. ObPoolsRefresh matches both lists to the
// games on offer and rebuilds the sorted collapsed set. ObPoolsPick then moves a candidate to the
// picked list, or steps the cursor down once no candidate is eligible. Randomness goes through
// Draw, which a test build can replace with its own sequence.
uint32_t (*g_draw)() = nullptr;

uint32_t Draw() {
    return g_draw ? g_draw() : RandomGet();
}

bool Contains(const CArray<uint32_t> &a, uint32_t id) {
    return std::find(a.data, a.data + a.count, id) != a.data + a.count;
}

// Binary search, so the array must already be sorted ascending; Refresh sorts both arrays it is
// used on.
bool InSorted(const CArray<uint32_t> &a, uint32_t id) {
    return std::binary_search(a.data, a.data + a.count, id);
}

// The last element moves into the freed place.
void RemoveSwap(CArray<uint32_t> *a, uint32_t at) {
    a->data[at] = a->data[a->count - 1];
    ArrayTruncate(a, a->count - 1);
}

// Keeps the order of the rest, which the cursor into the picked list relies on.
void RemoveKeep(CArray<uint32_t> *a, uint32_t at) {
    std::copy(a->data + at + 1, a->data + a->count, a->data + at);
    ArrayTruncate(a, a->count - 1);
}

void Shuffle(CArray<uint32_t> *a) {
    const uint32_t n = a->count;
    for (uint32_t j = 0; j < n; ++j) {
        const uint32_t i = n - 1 - j;
        // With n of 0 the loop does not run, so the remainder never divides by zero.
        std::swap(a->data[i], a->data[Draw() % n]);
    }
}

}  // namespace ob_pools

ObPools &ObPoolsGet() {
    static ObPools pools;
    return pools;
}

void ObPoolsClear() {
    ObPools &p = ObPoolsGet();
    ArrayTruncate(&p.candidates, 0);
    ArrayTruncate(&p.picked, 0);
    ArrayTruncate(&p.collapsedSet, 0);
    p.pickCursor = 0;
    p.lastPicked = 0;
}

#if VD_TEST_BUILD
void ObPoolsSetRandomForTest(uint32_t (*draw)()) {
    ob_pools::g_draw = draw;
}
#endif

void ObPoolsRefresh(const uint32_t *collapsed, uint32_t collapsedCount, const uint32_t *expanded,
                    uint32_t expandedCount, bool full) {
    using namespace ob_pools;
    ObPools &p = ObPoolsGet();
    ArrayTruncate(&p.collapsedSet, 0);
    for (uint32_t i = 0; i < collapsedCount; ++i)
        ArrayPush(&p.collapsedSet, collapsed[i]);
    std::sort(p.collapsedSet.data, p.collapsedSet.data + p.collapsedSet.count);
    // A partial refresh changes just the collapsed filter; lists and cursor stay.
    if (!full)
        return;
    CArray<uint32_t> open(64);
    for (uint32_t i = 0; i < expandedCount; ++i)
        ArrayPush(&open, expanded[i]);
    std::sort(open.data, open.data + open.count);
    // The index stays put after a removal, because the element moved into that place is still
    // untested.
    for (uint32_t i = 0; i < p.candidates.count;) {
        if (InSorted(open, p.candidates.data[i]))
            ++i;
        else
            RemoveSwap(&p.candidates, i);
    }
    for (uint32_t i = 0; i < p.picked.count;) {
        if (InSorted(open, p.picked.data[i])) {
            ++i;
            continue;
        }
        RemoveKeep(&p.picked, i);
        // Keeps the cursor on the same game: in {5, 6, 7} with cursor 2, removing 5 leaves {6, 7}
        // and cursor 1, still on 7.
        if (i < p.pickCursor)
            --p.pickCursor;
    }
    for (uint32_t i = 0; i < expandedCount; ++i)
        if (!Contains(p.candidates, expanded[i]) && !Contains(p.picked, expanded[i]))
            ArrayPush(&p.candidates, expanded[i]);
    Shuffle(&p.candidates);
}

bool ObPoolsPick(uint32_t *game) {
    using namespace ob_pools;
    ObPools &p = ObPoolsGet();
    bool found = false;
    uint32_t pick = 0;
    for (uint32_t i = 0; i < p.candidates.count; ++i) {
        // A collapsed candidate is passed over but stays in the list for when its category opens.
        if (InSorted(p.collapsedSet, p.candidates.data[i]))
            continue;
        pick = p.candidates.data[i];
        RemoveSwap(&p.candidates, i);
        ArrayPush(&p.picked, pick);
        found = true;
        break;
    }
    if (!found && p.picked.count) {
        const uint32_t n = p.picked.count;
        // Allows one wrap per call, so the walk ends. With three games and cursor 0 it tries 2, 1,
        // 0 and stops.
        bool wrap = n > 1 && p.pickCursor < n - 1;
        for (;;) {
            if (p.pickCursor > 0) {
                // Stepping down before reading keeps the index valid even when a removal left the
                // cursor equal to the count.
                --p.pickCursor;
            } else if (wrap) {
                wrap = false;
                p.pickCursor = n - 1;
                Shuffle(&p.picked);
            } else {
                break;
            }
            const uint32_t id = p.picked.data[p.pickCursor];
            if (id != p.lastPicked && !InSorted(p.collapsedSet, id)) {
                pick = id;
                found = true;
                break;
            }
        }
    }
    if (found) {
        p.lastPicked = pick;
        *game = pick;
    }
    return found;
}
