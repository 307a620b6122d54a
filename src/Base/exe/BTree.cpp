// The B-tree of the archive's free space. Nodes hold key pointers, so splits,
// rotations and merges move pointers only; the key bytes are copied once into
// pooled storage.
#include "Base/exe/BTree.h"

#include <cstring>

#include "Base/rtl/ExeBase.h"

namespace {

// ---------------------------------------------------------------------------
// Nodes
// ---------------------------------------------------------------------------
BTreeNode *NewNode() {
    return static_cast<BTreeNode *>(MEM_ALLOC(sizeof(BTreeNode), kMemZero));
}

bool IsLeaf(const BTreeNode *node) {
    return node->child[0] == nullptr;
}

// The search order callers with recording callbacks depend on: k1 first, then
// from the right down to the first key not greater than x.
uint32_t NodeSearch(const BTreeNode *node, const void *x, BTreeCompare compare, void *user, bool *found) {
    int r = compare(x, node->key[1], user);
    if (r < 0) {
        *found = false;
        return 0;
    }
    uint32_t i = node->count;
    for (;; --i) {
        r = compare(x, node->key[i], user);
        if (r >= 0 || i == 1)
            break;
    }
    *found = r == 0;
    return i;
}

// Inserts (key, right child) after position pos of a node with room.
void NodeInsertAt(BTreeNode *node, uint32_t pos, void *key, BTreeNode *right) {
    for (uint32_t k = node->count; k > pos; --k) {
        node->key[k + 1] = node->key[k];
        node->child[k + 1] = node->child[k];
    }
    node->key[pos + 1] = key;
    node->child[pos + 1] = right;
    ++node->count;
}

struct Split {
    void *separator;
    BTreeNode *right;  // null when the node did not split
};

// Places (key, right) after position pos, splitting a full node: the 17 keys
// are divided 8 / separator / 8.
Split NodePlace(BTreeNode *node, uint32_t pos, void *key, BTreeNode *right) {
    if (node->count < kBTreeMaxKeys) {
        NodeInsertAt(node, pos, key, right);
        return {nullptr, nullptr};
    }
    void *keys[kBTreeMaxKeys + 2];         // 1-based, 17 keys
    BTreeNode *kids[kBTreeMaxKeys + 2];    // 0..17
    kids[0] = node->child[0];
    for (uint32_t k = 1, o = 1; k <= kBTreeMaxKeys + 1; ++k) {
        if (k == pos + 1) {
            keys[k] = key;
            kids[k] = right;
        } else {
            keys[k] = node->key[o];
            kids[k] = node->child[o];
            ++o;
        }
    }
    BTreeNode *fresh = NewNode();
    node->count = kBTreeMinKeys;
    for (uint32_t k = 1; k <= kBTreeMinKeys; ++k) {
        node->key[k] = keys[k];
        node->child[k] = kids[k];
    }
    for (uint32_t k = kBTreeMinKeys + 1; k <= kBTreeMaxKeys; ++k) {
        node->key[k] = nullptr;
        node->child[k] = nullptr;
    }
    fresh->count = kBTreeMinKeys;
    fresh->child[0] = kids[kBTreeMinKeys + 1];
    for (uint32_t k = 1; k <= kBTreeMinKeys; ++k) {
        fresh->key[k] = keys[kBTreeMinKeys + 1 + k];
        fresh->child[k] = kids[kBTreeMinKeys + 1 + k];
    }
    return {keys[kBTreeMinKeys + 1], fresh};
}

Split InsertRec(CBTree *tree, BTreeNode *node, void *key) {
    bool found;
    uint32_t pos = NodeSearch(node, key, tree->compare, nullptr, &found);
    if (IsLeaf(node))
        return NodePlace(node, pos, key, nullptr);
    Split below = InsertRec(tree, node->child[pos], key);
    if (!below.right)
        return below;
    return NodePlace(node, pos, below.separator, below.right);
}

void NodeRemoveAt(BTreeNode *node, uint32_t pos) {
    // Removes key pos and child pos (the child to its right keeps c(pos-1)).
    for (uint32_t k = pos; k < node->count; ++k) {
        node->key[k] = node->key[k + 1];
        node->child[k] = node->child[k + 1];
    }
    node->key[node->count] = nullptr;
    node->child[node->count] = nullptr;
    --node->count;
}

void Rebalance(BTreeNode *parent, uint32_t j) {
    BTreeNode *c = parent->child[j];
    if (j > 0 && parent->child[j - 1]->count > kBTreeMinKeys) {
        BTreeNode *left = parent->child[j - 1];
        for (uint32_t k = c->count; k >= 1; --k) {
            c->key[k + 1] = c->key[k];
            c->child[k + 1] = c->child[k];
        }
        c->child[1] = c->child[0];
        c->key[1] = parent->key[j];
        c->child[0] = left->child[left->count];
        ++c->count;
        parent->key[j] = left->key[left->count];
        left->key[left->count] = nullptr;
        left->child[left->count] = nullptr;
        --left->count;
        return;
    }
    if (j < parent->count && parent->child[j + 1]->count > kBTreeMinKeys) {
        BTreeNode *right = parent->child[j + 1];
        ++c->count;
        c->key[c->count] = parent->key[j + 1];
        c->child[c->count] = right->child[0];
        parent->key[j + 1] = right->key[1];
        right->child[0] = right->child[1];
        NodeRemoveAt(right, 1);
        return;
    }
    // Merge the pair (left, right) around separator s; for j = 0 the pair is
    // (c0, c1).
    const uint32_t s = j > 0 ? j : 1;
    BTreeNode *left = parent->child[s - 1];
    BTreeNode *right = parent->child[s];
    ASSERT(left->count + 1 + right->count <= kBTreeMaxKeys);
    ++left->count;
    left->key[left->count] = parent->key[s];
    left->child[left->count] = right->child[0];
    for (uint32_t k = 1; k <= right->count; ++k) {
        ++left->count;
        left->key[left->count] = right->key[k];
        left->child[left->count] = right->child[k];
    }
    NodeRemoveAt(parent, s);
    MemFree(right);
}

// Returns the removed key copy, or null.
void *RemoveRec(CBTree *tree, BTreeNode *node, const void *x) {
    bool found;
    uint32_t pos = NodeSearch(node, x, tree->compare, nullptr, &found);
    void *removed;
    uint32_t j;
    if (found && IsLeaf(node)) {
        removed = node->key[pos];
        NodeRemoveAt(node, pos);
        return removed;
    }
    if (IsLeaf(node))
        return nullptr;
    if (found) {
        // Swap with the in-order successor, then remove x from the leaf where
        // it now sits, the leftmost of subtree c(pos).
        BTreeNode *leaf = node->child[pos];
        while (!IsLeaf(leaf))
            leaf = leaf->child[0];
        void *t = node->key[pos];
        node->key[pos] = leaf->key[1];
        leaf->key[1] = t;
    }
    j = pos;
    removed = RemoveRec(tree, node->child[j], x);
    if (node->child[j]->count < kBTreeMinKeys)
        Rebalance(node, j);
    return removed;
}

void FreeNodes(BTreeNode *node) {
    if (!node)
        return;
    if (!IsLeaf(node)) {
        for (uint32_t k = 0; k <= node->count; ++k)
            FreeNodes(node->child[k]);
    }
    MemFree(node);
}

size_t CountRec(const BTreeNode *node) {
    if (!node)
        return 0;
    size_t n = node->count;
    if (!IsLeaf(node)) {
        for (uint32_t k = 0; k <= node->count; ++k)
            n += CountRec(node->child[k]);
    }
    return n;
}

// Checks one subtree; lo and hi bound its keys (null = unbounded). Returns the
// leaf depth, or -1 when an invariant fails.
int CheckRec(const CBTree *tree, const BTreeNode *node, const void *lo, const void *hi, bool isRoot) {
    if (node->count > kBTreeMaxKeys || node->count < (isRoot ? 1u : kBTreeMinKeys))
        return -1;
    for (uint32_t k = 1; k <= node->count; ++k) {
        if (!node->key[k])
            return -1;
        if (k > 1 && tree->compare(node->key[k], node->key[k - 1], nullptr) < 0)
            return -1;
        if (lo && tree->compare(node->key[k], lo, nullptr) < 0)
            return -1;
        if (hi && tree->compare(node->key[k], hi, nullptr) > 0)
            return -1;
    }
    if (IsLeaf(node)) {
        for (uint32_t k = 1; k <= node->count; ++k) {
            if (node->child[k])
                return -1;
        }
        return 0;
    }
    int depth = -2;
    for (uint32_t k = 0; k <= node->count; ++k) {
        if (!node->child[k])
            return -1;
        int d = CheckRec(tree, node->child[k], k == 0 ? lo : node->key[k], k == node->count ? hi : node->key[k + 1],
                         false);
        if (d < 0 || (depth != -2 && d != depth))
            return -1;
        depth = d;
    }
    return depth + 1;
}

// Pushes (node, n) down the rightmost path of node; the leaf gets n + 1.
void PushRightPath(CBTreeWalk *walk, BTreeNode *node) {
    while (node) {
        ASSERT(walk->depth < kBTreeWalkDepth);
        const bool leaf = IsLeaf(node);
        walk->stack[walk->depth].node = node;
        walk->stack[walk->depth].pos = leaf ? node->count + 1 : node->count;
        ++walk->depth;
        node = leaf ? nullptr : node->child[node->count];
    }
}

}  // namespace

void BTreeInit(CBTree *tree, BTreeCompare compare, uint32_t keySize) {
    ASSERT(tree && compare && keySize > 0);
    *tree = CBTree{};
    PoolInit(&tree->pool);
    tree->compare = compare;
    tree->keySize = keySize;
}

void BTreeDestroy(CBTree *tree) {
    BTreeClear(tree);
}

void BTreeClear(CBTree *tree) {
    ASSERT(tree->walkCount == 0);
    FreeNodes(tree->root);
    tree->root = nullptr;
    PoolFreeAll(&tree->pool);
}

void BTreeInsert(CBTree *tree, const void *key) {
    ASSERT(tree->walkCount == 0);
    void *copy = PoolAlloc(&tree->pool, tree->keySize, "BTreeSpare");
    memcpy(copy, key, tree->keySize);
    if (!tree->root) {
        tree->root = NewNode();
        tree->root->count = 1;
        tree->root->key[1] = copy;
        return;
    }
    Split top = InsertRec(tree, tree->root, copy);
    if (top.right) {
        BTreeNode *root = NewNode();
        root->count = 1;
        root->key[1] = top.separator;
        root->child[0] = tree->root;
        root->child[1] = top.right;
        tree->root = root;
    }
}

void BTreeRemove(CBTree *tree, const void *key) {
    ASSERT(tree->walkCount == 0);
    if (!tree->root)
        return;
    void *removed = RemoveRec(tree, tree->root, key);
    if (tree->root->count == 0) {
        BTreeNode *old = tree->root;
        tree->root = old->child[0];
        MemFree(old);
    }
    if (removed)
        PoolFree(&tree->pool, removed);
}

void *BTreeFind(CBTree *tree, const void *key, BTreeCompare compare, void *user) {
    for (BTreeNode *node = tree->root; node;) {
        bool found;
        uint32_t pos = NodeSearch(node, key, compare, user, &found);
        if (found)
            return node->key[pos];
        node = node->child[pos];
    }
    return nullptr;
}

void *BTreeWalkBegin(CBTreeWalk *walk, CBTree *tree) {
    if (walk->tree)
        BTreeWalkEnd(walk);
    walk->depth = 0;
    if (!tree->root) {
        walk->tree = nullptr;
        return nullptr;
    }
    walk->tree = tree;
    ++tree->walkCount;
    PushRightPath(walk, tree->root);
    return BTreeWalkNext(walk);
}

void *BTreeWalkNext(CBTreeWalk *walk) {
    if (!walk->tree)
        return nullptr;
    auto *top = &walk->stack[walk->depth - 1];
    if (!IsLeaf(top->node) && top->pos >= 1) {
        BTreeNode *below = top->node->child[top->pos - 1];
        --top->pos;
        PushRightPath(walk, below);
        top = &walk->stack[walk->depth - 1];
    }
    if (top->pos > 1) {
        --top->pos;
        return top->node->key[top->pos];
    }
    top->pos = 0;
    do {
        --walk->depth;
    } while (walk->depth > 0 && walk->stack[walk->depth - 1].pos == 0);
    if (walk->depth == 0) {
        BTreeWalkEnd(walk);
        return nullptr;
    }
    top = &walk->stack[walk->depth - 1];
    return top->node->key[top->pos];
}

void BTreeWalkEnd(CBTreeWalk *walk) {
    if (!walk->tree)
        return;
    ASSERT(walk->tree->walkCount > 0);
    --walk->tree->walkCount;
    walk->tree = nullptr;
    walk->depth = 0;
}

size_t BTreeCount(const CBTree *tree) {
    return CountRec(tree->root);
}

bool BTreeCheck(const CBTree *tree) {
    if (!tree->root)
        return true;
    return CheckRec(tree, tree->root, nullptr, nullptr, true) >= 0;
}
