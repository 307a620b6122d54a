/*
 * Drives the B-tree through its C interface and checks both what it returns and how its nodes are
 * shaped. A fixture gives each test a fresh tree of small value-and-tag records, and its helpers
 * wrap insert, remove and a full walk. Some tests read node counts and children directly to pin
 * the split, borrow and merge rules, others record comparator calls to pin the search order. A
 * long random run compares the tree with a std::multiset. Walks yield the largest key first, so
 * expected sequences are written in descending order.
 */
#include <cstring>
#include <random>
#include <set>
#include <vector>

#include "Base/exe/BTree.h"
#include "Base/exe/ExeApi.h"
#include "TestSupport/TestSupport.h"

namespace {

// Keys are (value, tag): the tree orders by value only, so equal keys with
// different tags show which copy an operation touched.
struct Key {
    int32_t value;
    int32_t tag;
};

int CompareValue(const void *a, const void *b, void *) {
    int32_t x = static_cast<const Key *>(a)->value;
    int32_t y = static_cast<const Key *>(b)->value;
    // Compares instead of subtracting: x - y would overflow for values far apart, such as
    // INT32_MIN and 1.
    return x < y ? -1 : x > y ? 1 : 0;
}

class BTreeFixture : public testing::Test {
protected:
    void SetUp() override { BTreeInit(&tree, CompareValue, sizeof(Key)); }
    void TearDown() override { BTreeDestroy(&tree); }

    void Insert(int32_t v, int32_t tag = 0) {
        // The key is a local that dies on return, so later reads through the tree rely on it not
        // keeping this address.
        Key k{v, tag};
        BTreeInsert(&tree, &k);
    }
    void Remove(int32_t v) {
        Key k{v, 0};
        BTreeRemove(&tree, &k);
    }
    std::vector<int32_t> WalkValues() {
        std::vector<int32_t> out;
        CBTreeWalk walk{};
        // Running the walk until null also ends it, so walkCount is back at 0 without a call to
        // BTreeWalkEnd.
        for (void *k = BTreeWalkBegin(&walk, &tree); k; k = BTreeWalkNext(&walk))
            out.push_back(static_cast<Key *>(k)->value);
        return out;
    }

    CBTree tree{};
};

}  // namespace

TEST_F(BTreeFixture, SeventeenthAscendingKeySplitsTheRootIntoTwoLeavesOfEight) {
    for (int32_t v = 1; v <= 16; ++v)
        Insert(v);
    ASSERT_NE(tree.root, nullptr);
    EXPECT_EQ(tree.root->count, 16u);
    EXPECT_EQ(tree.root->child[0], nullptr);
    Insert(17);
    ASSERT_EQ(tree.root->count, 1u);
    // Keys are numbered from 1 and children from 0. The split of 1..17 moves the middle key 9 up
    // and leaves 1..8 on the left and 10..17 on the right.
    EXPECT_EQ(static_cast<Key *>(tree.root->key[1])->value, 9);
    EXPECT_EQ(tree.root->child[0]->count, 8u);
    EXPECT_EQ(tree.root->child[1]->count, 8u);
    EXPECT_TRUE(BTreeCheck(&tree));
}

TEST_F(BTreeFixture, RemovalBorrowsFromARichSiblingElseMergesAndTheRootCollapses) {
    for (int32_t v = 1; v <= 17; ++v)
        Insert(v);
    Insert(18);  // right leaf now holds 9 keys: 10..18
    Remove(1);   // left leaf would hold 7: borrows the separator, 10 moves up
    ASSERT_EQ(tree.root->count, 1u);
    EXPECT_EQ(static_cast<Key *>(tree.root->key[1])->value, 10);
    EXPECT_EQ(tree.root->child[0]->count, 8u);
    EXPECT_EQ(tree.root->child[1]->count, 8u);
    // The left leaf holds 2..9 and the right 11..18 at this point. Taking 2 leaves 7 keys, and 7 +
    // separator 10 + 8 makes 16, which just fits one node.
    Remove(2);  // neither sibling can give: merge, the root's last key moves down
    EXPECT_EQ(tree.root->count, 16u);
    EXPECT_EQ(tree.root->child[0], nullptr);
    EXPECT_TRUE(BTreeCheck(&tree));
    EXPECT_EQ(BTreeCount(&tree), 16u);
}

TEST_F(BTreeFixture, NodeSearchSeesFirstKeyThenKeysFromTheRight) {
    for (int32_t v = 10; v <= 160; v += 10)
        Insert(v);
    struct Rec {
        std::vector<int32_t> seen;
    } rec;
    auto recorder = [](const void *a, const void *b, void *user) {
        static_cast<Rec *>(user)->seen.push_back(static_cast<const Key *>(b)->value);
        return CompareValue(a, b, nullptr);
    };
    Key x{75, 0};
    EXPECT_EQ(BTreeFind(&tree, &x, recorder, &rec), nullptr);
    // The first key only decides whether to go left of the whole node. For 75 the scan then runs
    // down from 160 and stops at 70, the first key that is not greater.
    EXPECT_EQ(rec.seen, (std::vector<int32_t>{10, 160, 150, 140, 130, 120, 110, 100, 90, 80, 70}));
    rec.seen.clear();
    Key small{5, 0};
    EXPECT_EQ(BTreeFind(&tree, &small, recorder, &rec), nullptr);
    EXPECT_EQ(rec.seen, (std::vector<int32_t>{10}));
    rec.seen.clear();
    Key hit{10, 0};
    EXPECT_NE(BTreeFind(&tree, &hit, recorder, &rec), nullptr);
    // 160 .. 20 are greater; k1 is compared a second time and found.
    EXPECT_EQ(rec.seen.size(), 17u);
}

TEST_F(BTreeFixture, AFindThatNeverMatchesWalksOneRootToLeafPath) {
    for (int32_t v = 0; v < 5000; ++v)
        Insert(v);
    int height = 0;
    // All leaves of a B-tree lie at the same depth, so the leftmost path measures the height of
    // the rightmost one too.
    for (BTreeNode *n = tree.root; n; n = n->child[0])
        ++height;
    struct Count {
        std::set<const void *> keys;
        int calls = 0;
    } count;
    auto never = [](const void *, const void *b, void *user) {
        auto *c = static_cast<Count *>(user);
        ++c->calls;
        c->keys.insert(b);
        return 1;  // always "greater": descends along the rightmost path
    };
    Key x{0, 0};
    EXPECT_EQ(BTreeFind(&tree, &x, never, &count), nullptr);
    // Per node: k1, then kn (not less), so two calls a level.
    EXPECT_EQ(count.calls, 2 * height);
}

TEST_F(BTreeFixture, EqualKeysGoAfterTheStoredOnesAndRemoveTakesOne) {
    for (int32_t tag = 0; tag < 40; ++tag)
        Insert(7, tag);
    Insert(3);
    Insert(9);
    EXPECT_EQ(BTreeCount(&tree), 42u);
    Remove(7);
    EXPECT_EQ(BTreeCount(&tree), 41u);
    Remove(8);  // absent: nothing changes
    EXPECT_EQ(BTreeCount(&tree), 41u);
    EXPECT_TRUE(BTreeCheck(&tree));
    // The walk is descending, so the single 9 comes first and the single 3 last, with the
    // remaining sevens between them.
    std::vector<int32_t> values = WalkValues();
    EXPECT_EQ(values.front(), 9);
    EXPECT_EQ(values.back(), 3);
}

TEST_F(BTreeFixture, MatchesAMultisetOracleUnderRandomInsertsAndRemoves) {
    // The fixed seed makes a failure repeat at the same step.
    std::mt19937 rng(12345);
    std::multiset<int32_t> oracle;
    for (int step = 0; step < 40000; ++step) {
        // Phases of growth and shrinkage so every rebalancing path runs.
        const bool growing = (step / 5000) % 2 == 0;
        int32_t v = static_cast<int32_t>(rng() % 3000);
        if (rng() % 100 < (growing ? 70u : 30u)) {
            Insert(v);
            oracle.insert(v);
        } else {
            Remove(v);
            // Erasing through the iterator drops one copy, as BTreeRemove does. Erasing by value
            // would drop all equal copies and break the comparison.
            auto it = oracle.find(v);
            if (it != oracle.end())
                oracle.erase(it);
        }
        // 997 does not divide the phase length of 5000, so the costly full comparison lands at
        // varying points within the phases.
        if (step % 997 == 0) {
            ASSERT_TRUE(BTreeCheck(&tree)) << step;
            std::vector<int32_t> expect(oracle.rbegin(), oracle.rend());
            ASSERT_EQ(WalkValues(), expect) << step;
        }
        // Probes the value just touched. After a removal it may still be found, because duplicates
        // are frequent.
        Key probe{v, 0};
        ASSERT_EQ(BTreeFind(&tree, &probe, CompareValue, nullptr) != nullptr, oracle.count(v) > 0);
    }
    // Emptying from the smallest value upward must also free the last node, leaving a null root.
    while (!oracle.empty()) {
        Remove(*oracle.begin());
        oracle.erase(oracle.begin());
    }
    EXPECT_EQ(tree.root, nullptr);
}

TEST_F(BTreeFixture, AWalkReturnsEveryKeyLargestFirstThenNull) {
    CBTreeWalk walk{};
    EXPECT_EQ(BTreeWalkBegin(&walk, &tree), nullptr);
    EXPECT_EQ(tree.walkCount, 0u);
    // 7919 shares no factor with 1000, so the products modulo 1000 visit 0..999 once each in
    // scattered order.
    for (int32_t v = 0; v < 1000; ++v)
        Insert((v * 7919) % 1000);
    std::vector<int32_t> values = WalkValues();
    ASSERT_EQ(values.size(), 1000u);
    for (int32_t i = 0; i < 1000; ++i)
        EXPECT_EQ(values[static_cast<size_t>(i)], 999 - i);
    EXPECT_EQ(tree.walkCount, 0u);
}

TEST_F(BTreeFixture, ChangingTheTreeDuringAWalkIsACallerError) {
    for (int32_t v = 0; v < 100; ++v)
        Insert(v);
    CBTreeWalk walk{};
    EXPECT_NE(BTreeWalkBegin(&walk, &tree), nullptr);
    EXPECT_ASSERTS(Insert(5));
    EXPECT_ASSERTS(Remove(5));
    EXPECT_ASSERTS(BTreeClear(&tree));
    // A new begin on the same walk state ends the old walk first.
    EXPECT_NE(BTreeWalkBegin(&walk, &tree), nullptr);
    EXPECT_EQ(tree.walkCount, 1u);
    BTreeWalkEnd(&walk);
    // Ending a walk twice must not count down twice: walkCount stays at 0 and changes are allowed
    // again.
    BTreeWalkEnd(&walk);
    EXPECT_EQ(tree.walkCount, 0u);
    Insert(5);
    BTreeClear(&tree);
    EXPECT_EQ(tree.root, nullptr);
}
