// The ground-cover texture atlas's packing (ZnAtlas.h).
#include "Engine/Map/ZnAtlas.h"

#include <algorithm>
#include <bit>
#include <vector>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"

namespace {

constexpr uint32_t kMaxUsedWidth = 512;
constexpr uint32_t kMinSide = 8;

uint32_t ClassOf(uint32_t width, uint32_t height) {
    return uint32_t(std::countr_zero(width * height / 64));
}

// A buddy tree node: free (never split, not taken), split, or taken.
enum : uint8_t { kFree, kSplit, kTaken };
struct Node {
    uint32_t x, y;
    uint32_t cls;
    uint8_t state;
    uint32_t first;  // children at first and first + 1 once split
};

// The first free node of class want below node (depth first), taken;
// false when none is left.
bool Take(std::vector<Node> *tree, uint32_t node, uint32_t want, uint32_t *x, uint32_t *y) {
    Node n = (*tree)[node];
    if (n.state == kTaken || n.cls < want)
        return false;
    if (n.cls == want) {
        if (n.state != kFree)
            return false;
        (*tree)[node].state = kTaken;
        *x = n.x;
        *y = n.y;
        return true;
    }
    if (n.state == kFree) {
        uint32_t w, h;
        ZnAtlasClassSize(n.cls, &w, &h);
        const uint32_t first = uint32_t(tree->size());
        // Squares split into two halves one above the other, the wide
        // halves into two squares side by side.
        const bool square = (n.cls & 1) == 0;
        tree->push_back(Node{n.x, n.y, n.cls - 1, kFree, 0});
        tree->push_back(Node{square ? n.x : n.x + w / 2, square ? n.y + h / 2 : n.y, n.cls - 1, kFree, 0});
        (*tree)[node].state = kSplit;
        (*tree)[node].first = first;
        n = (*tree)[node];
    }
    return Take(tree, n.first, want, x, y) || Take(tree, n.first + 1, want, x, y);
}

}  // namespace

void ZnAtlasClassSize(uint32_t k, uint32_t *width, uint32_t *height) {
    ASSERTMSG(k < kZnAtlasClasses, "atlas class out of range");
    *width = kMinSide << ((k + 1) / 2);
    *height = kMinSide << (k / 2);
}

void ZnAtlasUsableSize(uint32_t *size) {
    const uint32_t w = size[0], h = size[1];
    const bool usable =
        kMinSide <= h && h <= w && w <= 2 * h && w <= kMaxUsedWidth && std::has_single_bit(w) && std::has_single_bit(h);
    if (!usable)
        size[0] = size[1] = kMinSide;
}

uint32_t ZnPackAtlas(uint32_t count, const uint32_t *sizes, uint32_t *atlas, uint32_t *slots) {
    ASSERTMSG(count >= 1 && sizes && atlas && slots, "ZnPackAtlas: arguments required");
    std::vector<uint32_t> cls(count);
    uint64_t counts[kZnAtlasClasses] = {};
    for (uint32_t i = 0; i < count; ++i) {
        cls[i] = ClassOf(sizes[2 * i], sizes[2 * i + 1]);
        ASSERTMSG(cls[i] < kZnAtlasClasses - 1, "a usable size");
        ++counts[cls[i]];
    }
    // Two of a class fill one of the next: the counts carried upward say
    // how many nodes of each class the textures need.
    for (uint32_t k = 0; k + 1 < kZnAtlasClasses; ++k)
        counts[k + 1] += (counts[k] + 1) / 2;
    if (counts[kZnAtlasClasses - 1] > 1) {
        LogPrintf(2, "Maximum groundcover texture budget exceeded");
        atlas[0] = atlas[1] = kZnAtlasMaxSide;
        for (uint32_t i = 0; i < 2 * count; ++i)
            slots[i] = 0;
        return 0;
    }
    uint32_t top = kZnAtlasClasses - 1;
    while (top > 0 && counts[top - 1] == 1)
        --top;
    ZnAtlasClassSize(top, &atlas[0], &atlas[1]);

    std::vector<uint32_t> order(count);
    for (uint32_t i = 0; i < count; ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return cls[a] > cls[b]; });
    std::vector<Node> tree{Node{0, 0, top, kFree, 0}};
    for (uint32_t i : order) {
        const bool placed = Take(&tree, 0, cls[i], &slots[2 * i], &slots[2 * i + 1]);
        ASSERTMSG(placed, "the carried counts leave a node for every texture");
        (void)placed;
    }
    return 1;
}
