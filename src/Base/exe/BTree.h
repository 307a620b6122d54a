// CBTree: an in-memory B-tree of fixed-size keys, up to 16 keys a node. The
// tree owns a copy of every key; the order comes from a compare callback, and
// a search may use its own callback, so one descent can serve a closest-match
// search whose callback records candidates as it meets them. Nothing of the
// tree is ever written to a file.
//
// Invariants after every operation:
//   - every node but the root holds 8..16 keys; the root holds 1..16 (or the
//     tree is empty and has no root);
//   - keys within a node ascend by the tree's callback; the keys of child ci
//     lie between ki and ki+1 (equal keys may sit on either side);
//   - all leaves are at the same depth.
// Thread rules: none inside; a tree belongs to one owner. While a walk is
// counted, insert, remove and clear are failed assertions.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Base/rtl/Pool.h"

// (search key, stored key, user value) -> negative, 0 or positive as the
// search key is less than, equal to or greater than the stored key.
using BTreeCompare = int (*)(const void *searchKey, const void *storedKey, void *user);

inline constexpr uint32_t kBTreeMaxKeys = 16;
inline constexpr uint32_t kBTreeMinKeys = 8;
// One entry per level plus one; a tree of 2^32 keys is at most 11 levels high.
inline constexpr uint32_t kBTreeWalkDepth = 24;

struct BTreeNode {
    uint32_t count;                          // keys in use, k1..kcount
    BTreeNode *child[kBTreeMaxKeys + 1];     // c0..ccount; all null in a leaf
    void *key[kBTreeMaxKeys + 1];            // 1-based: key[0] is unused
};

struct CBTree {
    BTreeNode *root;
    BTreeCompare compare;
    CNodePool pool;  // key copies, tagged "BTreeSpare"
    uint32_t keySize;
    uint32_t walkCount;
};

struct CBTreeWalk {
    CBTree *tree;  // null when no walk is running
    uint32_t depth;
    struct {
        BTreeNode *node;
        uint32_t pos;
    } stack[kBTreeWalkDepth];
};

void BTreeInit(CBTree *tree, BTreeCompare compare, uint32_t keySize);
void BTreeDestroy(CBTree *tree);
void BTreeClear(CBTree *tree);
// Copies keySize bytes of key into the tree. Equal keys are allowed; a new key
// goes after the equal ones already stored.
void BTreeInsert(CBTree *tree, const void *key);
// Removes one stored key equal to key; does nothing when there is none.
void BTreeRemove(CBTree *tree, const void *key);
// The stored copy that compare reports equal, or null. The tree's own order
// must agree with compare. Per node, compare sees k1 first and then keys from
// the right (kn, kn-1, ...) down to the first one it does not call less.
void *BTreeFind(CBTree *tree, const void *key, BTreeCompare compare, void *user);
// Descending walk: the largest key first, null at the end (the walk then ends
// by itself). Stored keys stay valid until removed or the tree is cleared.
void *BTreeWalkBegin(CBTreeWalk *walk, CBTree *tree);
void *BTreeWalkNext(CBTreeWalk *walk);
void BTreeWalkEnd(CBTreeWalk *walk);
// Number of keys stored, counted by a walk over the nodes (tests, checks).
size_t BTreeCount(const CBTree *tree);
// Checks every invariant above; false (and no assertion) when one fails.
bool BTreeCheck(const CBTree *tree);
