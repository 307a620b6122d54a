// The chat word filter's folding and its word trie, as compile-time code:
// the program's word list is folded and compiled into the trie while the
// program builds, and tests build small tries of their own the same way.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "Const/ConstInt.h"
#include "Const/data/KanaFold.inc"

namespace IConstFilterChat {

inline constexpr uint32_t kMaxWordLength = 16;
inline constexpr uint32_t kLevels = 3;

// One trie node, ten bytes as the filter reads them.
struct Node {
    uint16_t character;  // folded
    uint16_t firstChild;
    uint16_t childCount;  // 0: a leaf
    uint8_t action[kLevels];
    uint8_t zero;
};
static_assert(sizeof(Node) == 10, "ten-byte nodes");

// The root's children are nodes[0 .. rootCount).
struct Trie {
    const Node *nodes;
    uint32_t rootCount;
};

static_assert(sizeof kConstKanaFold == 0xFFA0 - 0xFF66, "data/KanaFold.inc: 58 bytes");

// The folded form of one code unit: case, width and kana forms made alike,
// punctuation and symbols made spaces.
constexpr char16_t Fold(char16_t c) {
    if (c >= 0xFF01 && c <= 0xFF5E)
        c = static_cast<char16_t>(c - 0xFEE0);
    if (c <= 0xFF) {
        if (c >= u'A' && c <= u'Z')
            return static_cast<char16_t>(c + 32);
        if ((c >= 0x20 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
            (c >= 0x7B && c <= 0xBF))
            return u' ';
        return c;
    }
    if ((c >= 0x3000 && c <= 0x301F) || (c >= 0x2010 && c <= 0x2670) || (c >= 0xFF61 && c <= 0xFF65))
        return u' ';
    if (c >= 0x30A1 && c <= 0x30F6)
        return static_cast<char16_t>(c - 0x60);
    if (c >= 0xFF66 && c <= 0xFF9F)
        return static_cast<char16_t>(0x3041 + kConstKanaFold[c - 0xFF66]);
    return c;
}

// A word of a list, as written, with its action at each level.
struct Word {
    const char16_t *text;
    uint8_t action[kLevels];
};

// A word in folded form.
struct Folded {
    char16_t c[kMaxWordLength + 1];
    uint32_t length;
    uint8_t action[kLevels];
};

// Why a list cannot be compiled; kOk when it can.
enum BuildError : uint32_t { kOk, kEmptyWord, kTooLong, kSpaceInWord, kBadAction, kTwice, kTooManyNodes };

template <uint32_t n>
struct FoldedList {
    std::array<Folded, n> words{};
    BuildError error = kOk;
};

// words: n words (n may be 0).
template <uint32_t n>
constexpr FoldedList<n> FoldWords(const Word *words) {
    FoldedList<n> list;
    for (uint32_t i = 0; i < n; ++i) {
        Folded &f = list.words[i];
        f = Folded{};
        const char16_t *t = words[i].text;
        uint32_t k = 0;
        for (; t[k]; ++k) {
            if (k == kMaxWordLength) {
                list.error = kTooLong;
                return list;
            }
            f.c[k] = Fold(t[k]);
            if (f.c[k] == u' ') {
                list.error = kSpaceInWord;
                return list;
            }
        }
        f.length = k;
        if (k == 0) {
            list.error = kEmptyWord;
            return list;
        }
        for (uint32_t l = 0; l < kLevels; ++l) {
            if (words[i].action[l] > 4) {
                list.error = kBadAction;
                return list;
            }
            f.action[l] = words[i].action[l];
        }
    }
    std::sort(list.words.begin(), list.words.end(), [](const Folded &a, const Folded &b) {
        for (uint32_t k = 0;; ++k) {
            if (a.c[k] != b.c[k])
                return a.c[k] < b.c[k];
            if (!a.c[k])
                return false;
        }
    });
    for (uint32_t i = 1; i < n; ++i) {
        bool same = list.words[i].length == list.words[i - 1].length;
        for (uint32_t k = 0; same && k < list.words[i].length; ++k)
            same = list.words[i].c[k] == list.words[i - 1].c[k];
        if (same) {
            list.error = kTwice;
            return list;
        }
    }
    return list;
}

// The nodes of a sorted folded list, laid out breadth first: each node's
// children are consecutive and sorted. Returns the node count and fills
// nodes (capacity nodes) unless it is null; the root has
// *rootCount children starting at node 0.
template <size_t n>
constexpr uint32_t Layout(const std::array<Folded, n> &words, Node *nodes, uint32_t capacity, uint32_t *rootCount) {
    // A queue of nodes to expand: the range of words under each and its depth.
    struct Pending {
        uint32_t node;  // capacity = the root
        uint32_t lo, hi, depth;
    };
    std::array<Pending, n * kMaxWordLength + 1> queue{};
    uint32_t head = 0, tail = 0, count = 0;
    queue[tail++] = Pending{~0u, 0, static_cast<uint32_t>(n), 0};
    *rootCount = 0;
    while (head < tail) {
        const Pending p = queue[head++];
        const uint32_t first = count;
        uint32_t children = 0;
        for (uint32_t i = p.lo; i < p.hi;) {
            if (words[i].length <= p.depth) {
                ++i;  // the word ends at this node
                continue;
            }
            const char16_t c = words[i].c[p.depth];
            uint32_t j = i;
            while (j < p.hi && words[j].length > p.depth && words[j].c[p.depth] == c)
                ++j;
            const uint32_t at = count++;
            ++children;
            if (nodes && at < capacity) {
                Node node{c, 0, 0, {0, 0, 0}, 0};
                for (uint32_t w = i; w < j; ++w)
                    if (words[w].length == p.depth + 1)
                        for (uint32_t l = 0; l < kLevels; ++l)
                            node.action[l] = words[w].action[l];
                nodes[at] = node;
            }
            queue[tail++] = Pending{at, i, j, p.depth + 1};
            i = j;
        }
        if (p.node == ~0u)
            *rootCount = children;
        else if (nodes && p.node < capacity) {
            nodes[p.node].firstChild = static_cast<uint16_t>(children ? first : 0);
            nodes[p.node].childCount = static_cast<uint16_t>(children);
        }
    }
    return count;
}

template <size_t n>
constexpr uint32_t NodeCount(const std::array<Folded, n> &words) {
    uint32_t root = 0;
    return Layout(words, static_cast<Node *>(nullptr), 0, &root);
}

// A compiled list: at least one node so that an empty list still makes an
// array.
template <uint32_t count>
struct Compiled {
    std::array<Node, count == 0 ? 1 : count> nodes{};
    uint32_t rootCount = 0;
};

template <uint32_t count, size_t n>
constexpr Compiled<count> Compile(const std::array<Folded, n> &words) {
    static_assert(count <= 0xFFFF, "a trie of 16-bit node indexes");
    Compiled<count> c;
    Layout(words, c.nodes.data(), count, &c.rootCount);
    return c;
}

// ConstFilterChatApply over a trie of one's own.
void Apply(const Trie &trie, char16_t *text, int32_t level);
IConst::TableStatus Status();

}  // namespace IConstFilterChat
