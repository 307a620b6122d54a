/*
 * Checks SortQuick against std::sort on fixed, patterned and random inputs, then pins the exact
 * order in which it leaves equal keys. The second test can fail after a change of pivot or swap
 * order even though the output is still sorted.
 */
#include <algorithm>
#include <vector>

#include "Base/rtl/Random.h"
#include "Base/rtl/Sort.h"
#include "TestSupport/TestSupport.h"

TEST(SortQuick, SortsEveryShapeOfInput) {
    CRandom random;
    RandomSeed(&random, 5);
    std::vector<std::vector<uint32_t>> inputs = {{}, {1}, {2, 1}, {3, 3, 3, 3}, {1, 2, 3, 4, 5, 6, 7}};
    std::vector<uint32_t> descending(5000), equal(5000, 4), organ(5000);
    for (uint32_t i = 0; i < 5000; ++i) {
        descending[i] = 5000 - i;
        // Rises from 0 to 2499, then falls from 2500 to 1.
        organ[i] = i < 2500 ? i : 5000 - i;
    }
    inputs.push_back(descending);
    inputs.push_back(equal);
    inputs.push_back(organ);
    for (uint32_t n = 0; n < 200; ++n) {
        std::vector<uint32_t> v(n);
        for (uint32_t &x : v)
            x = RandomNext(&random) % (n / 3 + 1);
        inputs.push_back(v);
    }
    for (std::vector<uint32_t> v : inputs) {
        std::vector<uint32_t> expected = v;
        std::sort(expected.begin(), expected.end());
        SortQuick(v.data(), static_cast<uint32_t>(v.size()), [](uint32_t a, uint32_t b) { return a < b; });
        EXPECT_EQ(v, expected);
    }
}

TEST(SortQuick, EqualKeysEndWhereTheMiddlePivotLeavesThem) {
    // Keys with their positions: the pivot (position 2) moves to the front
    // and equal keys are not kept in their first order.
    struct Item {
        uint32_t key;
        uint32_t at;
    };
    Item items[] = {{1, 0}, {1, 1}, {1, 2}, {1, 3}};
    SortQuick(items, 4, [](const Item &a, const Item &b) { return a.key < b.key; });
    const uint32_t order[] = {items[0].at, items[1].at, items[2].at, items[3].at};
    // Positions 0 and 2 have changed places; nothing else moved.
    const uint32_t expected[] = {2, 1, 0, 3};
    EXPECT_TRUE(std::equal(order, order + 4, expected)) << order[0] << order[1] << order[2] << order[3];
}
