// The program's in-place quick sort. Tables whose published order came out of
// this sort (attributes by profession, store products by group) depend on its
// exact steps, so equal elements end where these steps leave them: the middle
// element lo + n / 2 is swapped to the front as the pivot; i scans up from the
// next element over elements not above the pivot, j down from the last over
// elements not below it (never onto the front); while j > i the two swap and
// the scans go on; the pivot then swaps with element j, and the two sides
// lo .. j - 1 and i .. end are sorted the same way. There is no small-range
// cut-off: one would change the order of equal elements.
#pragma once

#include <cstdint>
#include <utility>

template <typename T, typename Less>
void SortQuick(T *items, uint32_t count, Less less) {
    while (count >= 2) {
        const uint32_t last = count - 1;
        std::swap(items[0], items[count / 2]);
        uint32_t i = 1;
        uint32_t j = last;
        for (;;) {
            while (i <= last && !less(items[0], items[i]))
                ++i;
            while (j > 0 && !less(items[j], items[0]))
                --j;
            if (j <= i)
                break;
            std::swap(items[i], items[j]);
        }
        std::swap(items[0], items[j]);
        // Elements j + 1 .. i - 1 equal the pivot and stay. Recurse into the
        // smaller side and go on with the larger, so the depth stays logarithmic;
        // the two sides are disjoint, so the order of work changes nothing.
        const uint32_t leftCount = j;
        const uint32_t rightCount = count - i;
        if (leftCount < rightCount) {
            SortQuick(items, leftCount, less);
            items += i;
            count = rightCount;
        } else {
            SortQuick(items + i, rightCount, less);
            count = leftCount;
        }
    }
}
