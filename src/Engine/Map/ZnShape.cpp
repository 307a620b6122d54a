// Zone shapes: each zone's tree of its edges (a binary space partition
// whose missing front children are the inside), the point, circle and
// segment tests over it, and the coverage mask of 2 bits per 192-unit cell.
//
// The edges are inserted in an order shuffled by a generator seeded with a
// constant, so the tree of a polygon is the same on every client and stays
// balanced without searching for splitting lines.
#include <algorithm>
#include <cmath>
#include <utility>

#include "Engine/Map/ZnInt.h"

namespace {

using IZones::BspNode;
using IZones::Zone;

constexpr float kSplitMin = 0.0001f;
constexpr float kSplitMax = 0.9999f;

int32_t AppendNode(ZnPopulation *population, const Vec2 &start, const Vec2 &vector) {
    return int32_t(ArrayPush(&population->nodes, BspNode{start, vector, -1, -1})) - 1;
}

// The piece of a segment before and after the point at t along it.
void Split(const Vec2 &start, const Vec2 &vector, float t, ZnTreeItem *first, ZnTreeItem *rest) {
    const Vec2 at{start.x + vector.x * t, start.y + vector.y * t};
    const Vec2 end{start.x + vector.x, start.y + vector.y};
    first->start = start;
    first->vector = Vec2{at.x - start.x, at.y - start.y};
    rest->start = at;
    rest->vector = Vec2{end.x - at.x, end.y - at.y};
}

// Sends a piece to a child of node k: a new leaf node where there is none,
// else a work item.
void SendTo(ZnPopulation *population, int32_t k, bool front, const ZnTreeItem &piece) {
    const int32_t child = front ? population->nodes.data[k].front : population->nodes.data[k].back;
    if (child >= 0) {
        ArrayPush(&population->treeStack, ZnTreeItem{child, piece.start, piece.vector});
        return;
    }
    const int32_t added = AppendNode(population, piece.start, piece.vector);
    if (front)
        population->nodes.data[k].front = added;
    else
        population->nodes.data[k].back = added;
}

void Insert(ZnPopulation *population, int32_t root, const Vec2 &start, const Vec2 &vector) {
    CArray<ZnTreeItem> &stack = population->treeStack;
    ArrayPush(&stack, ZnTreeItem{root, start, vector});
    while (stack.count) {
        ZnTreeItem item = ArrayPop(&stack);
        int32_t k = item.node;
        for (;;) {
            const BspNode node = population->nodes.data[k];
            float t = 0.0f, u = 0.0f;
            if (MathLineIntersect2d(item.start, item.vector, node.start, node.vector, &t, &u) && t > kSplitMin &&
                t < kSplitMax) {
                ZnTreeItem first{}, rest{};
                Split(item.start, item.vector, t, &first, &rest);
                const bool firstInFront = ZnNodeSide(node, item.start) >= 0.0f;
                SendTo(population, k, true, firstInFront ? first : rest);
                SendTo(population, k, false, firstInFront ? rest : first);
                break;
            }
            const Vec2 mid{item.start.x + item.vector.x * 0.5f, item.start.y + item.vector.y * 0.5f};
            const bool front = ZnNodeSide(node, mid) > 0.0f;
            const int32_t child = front ? node.front : node.back;
            if (child < 0) {
                SendTo(population, k, front, item);
                break;
            }
            k = child;
        }
    }
}

}  // namespace

void ZnZoneBuildTree(ZnPopulation *population, Zone *zone) {
    const uint32_t n = zone->vertexCount;
    ASSERTMSG(n >= 3, "a zone of at least three vertices");
    const Vec2 *v = ZnZoneVertices(population, zone);
    CArray<uint32_t> order(n);
    for (uint32_t i = 0; i + 1 < n; ++i)
        ArrayPush(&order, i);
    CRandom random;
    RandomSeed(&random, 0);
    for (uint32_t p = 0; p + 1 < n; ++p)
        std::swap(order.data[p], order.data[RandomNext(&random) % (n - 1)]);
    const auto edge = [&](uint32_t i) { return Vec2{v[(i + 1) % n].x - v[i].x, v[(i + 1) % n].y - v[i].y}; };
    const int32_t root = AppendNode(population, v[order.data[0]], edge(order.data[0]));
    zone->treeRoot = uint32_t(root);
    for (uint32_t k = 1; k + 1 < n; ++k)
        Insert(population, root, v[order.data[k]], edge(order.data[k]));
    Insert(population, root, v[n - 1], edge(n - 1));
}

uint32_t ZnZoneContainsPoint(const ZnPopulation *population, const Zone *zone, const Vec2 &point) {
    int32_t k = int32_t(zone->treeRoot);
    for (;;) {
        const BspNode &node = population->nodes.data[k];
        if (ZnNodeSide(node, point) > 0.0f) {
            if (node.front < 0)
                return 1;
            k = node.front;
        } else {
            if (node.back < 0)
                return 0;
            k = node.back;
        }
    }
}

// A circle that crosses a node's line fails where either side is a leaf and
// goes on down both subtrees otherwise. The test never passes a circle
// that reaches outside; near concave corners it may fail one that lies
// inside (the line of an edge crosses the zone there).
uint32_t ZnZoneContainsCircle(ZnPopulation *population, const Zone *zone, const Vec2 &center, float radius) {
    CArray<int32_t> &stack = population->circleStack;
    ArrayTruncate(&stack, 0);
    ArrayPush(&stack, int32_t(zone->treeRoot));
    const float r2 = radius * radius;
    while (stack.count) {
        int32_t k = ArrayPop(&stack);
        while (k >= 0) {
            const BspNode &node = population->nodes.data[k];
            const float side = ZnNodeSide(node, center);
            const float length2 = node.vector.x * node.vector.x + node.vector.y * node.vector.y;
            // The squared distance to the line, side^2 / length^2, below r^2.
            if (side * side < r2 * length2) {
                if (node.front < 0 || node.back < 0) {
                    ArrayTruncate(&stack, 0);
                    return 0;
                }
                ArrayPush(&stack, node.front);
                k = node.back;
            } else if (side > 0.0f) {
                k = node.front;
            } else {
                if (node.back < 0) {
                    ArrayTruncate(&stack, 0);
                    return 0;
                }
                k = node.back;
            }
        }
    }
    return 1;
}

uint32_t ZnZoneClipSegment(ZnPopulation *population, const Zone *zone, const Vec2 &start, const Vec2 &vector,
                           uint32_t *entire) {
    CArray<ZnTreeItem> &stack = population->treeStack;
    ArrayTruncate(&stack, 0);
    uint32_t touches = 0, inside = 1;
    ArrayPush(&stack, ZnTreeItem{int32_t(zone->treeRoot), start, vector});
    while (stack.count) {
        ZnTreeItem item = ArrayPop(&stack);
        while (item.node >= 0) {
            const BspNode &node = population->nodes.data[item.node];
            const float a = ZnNodeSide(node, item.start);
            const float b = ZnNodeSide(node, Vec2{item.start.x + item.vector.x, item.start.y + item.vector.y});
            if ((a < 0.0f && b > 0.0f) || (b < 0.0f && a > 0.0f)) {
                ZnTreeItem first{}, rest{};
                Split(item.start, item.vector, a / (a - b), &first, &rest);
                const ZnTreeItem &front = a > 0.0f ? first : rest;
                const ZnTreeItem &back = a > 0.0f ? rest : first;
                if (node.front < 0)
                    touches = 1;
                else
                    ArrayPush(&stack, ZnTreeItem{node.front, front.start, front.vector});
                if (node.back < 0)
                    inside = 0;
                else
                    ArrayPush(&stack, ZnTreeItem{node.back, back.start, back.vector});
                break;
            }
            if (a > 0.0f && b >= 0.0f) {
                if (node.front < 0) {
                    touches = 1;
                    break;
                }
                item.node = node.front;
            } else {
                if (node.back < 0) {
                    inside = 0;
                    break;
                }
                item.node = node.back;
            }
        }
    }
    if (entire)
        *entire = inside;
    return touches;
}

void ZnZoneBounds(uint32_t count, const Vec2 *vertices, float *bounds) {
    ASSERTMSG(count > 0, "the bounds of at least one vertex");
    bounds[0] = bounds[2] = vertices[0].x;
    bounds[1] = bounds[3] = vertices[0].y;
    for (uint32_t i = 1; i < count; ++i) {
        bounds[0] = std::fmin(bounds[0], vertices[i].x);
        bounds[1] = std::fmin(bounds[1], vertices[i].y);
        bounds[2] = std::fmax(bounds[2], vertices[i].x);
        bounds[3] = std::fmax(bounds[3], vertices[i].y);
    }
}

namespace {

// 0 outside, 1 crossed by the border, 3 inside: the cell with lower corner
// (x, y) in world units.
uint32_t ClassifyCell(ZnPopulation *population, const Zone *zone, float x, float y) {
    const float s = kZnMaskCell;
    const Vec2 borders[4][2] = {
        {{x, y}, {s, 0.0f}},
        {{x, y + s}, {s, 0.0f}},
        {{x, y + s}, {0.0f, -s}},
        {{x + s, y + s}, {0.0f, -s}},
    };
    uint32_t allInside = 1;
    for (const auto &border : borders) {
        uint32_t entire = 0;
        const uint32_t touches = ZnZoneClipSegment(population, zone, border[0], border[1], &entire);
        if (touches && !entire)
            return 1;
        allInside &= entire;
    }
    if (allInside)
        return 3;
    return ZnZoneContainsPoint(population, zone, Vec2{x + s, y + s}) ? 1 : 0;
}

// The mask cell of a coordinate rounded down (or up), kept well inside the
// range of i32 (a map far from the origin must not overflow it).
int32_t MaskCell(float v, bool up) {
    const float cell = up ? std::ceil(v / kZnMaskCell) : std::floor(v / kZnMaskCell);
    return int32_t(std::fmin(std::fmax(cell, -float(1 << 30)), float(1 << 30)));
}

int32_t FloorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return int32_t(q);
}

}  // namespace

void ZnZoneBuildMask(ZnPopulation *population, Zone *zone, const MapRect &rect) {
    float b[4];
    ZnZoneBounds(zone->vertexCount, ZnZoneVertices(population, zone), b);
    b[0] = std::fmax(b[0], rect.minX);
    b[1] = std::fmax(b[1], rect.minY);
    b[2] = std::fmin(b[2], rect.maxX);
    b[3] = std::fmin(b[3], rect.maxY);
    int32_t *m = zone->maskRect;
    m[0] = MaskCell(b[0], false);
    m[1] = MaskCell(b[1], false);
    m[2] = MaskCell(b[2], true);
    m[3] = MaskCell(b[3], true);
    // A zone wholly outside the map keeps an empty mask.
    if (m[2] < m[0])
        m[2] = m[0];
    if (m[3] < m[1])
        m[3] = m[1];
    m[2] = m[0] + 4 * ((m[2] - m[0] + 3) / 4);
    zone->maskOffset = population->masks.count;
    const uint32_t rowBytes = uint32_t(m[2] - m[0]) / 4;
    const uint32_t bytes = uint32_t(m[3] - m[1]) * rowBytes;
    ArraySetCount(&population->masks, population->masks.count + bytes, 1);
    uint8_t *out = population->masks.data + zone->maskOffset;
    for (int32_t y = m[1]; y < m[3]; ++y) {
        for (int32_t x = m[0]; x < m[2]; ++x) {
            const uint32_t value = ClassifyCell(population, zone, kZnMaskCell * float(x), kZnMaskCell * float(y));
            const uint32_t column = uint32_t(x - m[0]);
            out[column / 4] |= uint8_t(value << (6 - 2 * (column % 4)));
        }
        out += rowBytes;
    }
}

uint32_t ZnZoneMaskCell(const ZnPopulation *population, const Zone *zone, int32_t x, int32_t y) {
    const int32_t *m = zone->maskRect;
    if (x < m[0] || x >= m[2] || y < m[1] || y >= m[3])
        return 0;
    const uint32_t column = uint32_t(x - m[0]);
    const uint64_t at = zone->maskOffset + uint64_t(y - m[1]) * uint32_t(m[2] - m[0]) / 4 + column / 4;
    return (population->masks.data[at] >> (6 - 2 * (column % 4))) & 3;
}

uint32_t ZnZoneCellCoverage(const ZnPopulation *population, const Zone *zone, uint32_t level, int32_t x,
                            int32_t y) {
    ASSERT(level < kZnLevels);
    // The mask cells under the level cell, in 64 bits (cells far outside any
    // map must not wrap).
    int64_t cx0, cy0, cx1, cy1;
    if (level == 0) {
        cx0 = FloorDiv(x, 2);
        cy0 = FloorDiv(y, 2);
        cx1 = cx0 + 1;
        cy1 = cy0 + 1;
    } else {
        const int64_t d = int64_t(1) << (level - 1);
        cx0 = d * x;
        cy0 = d * y;
        cx1 = cx0 + d;
        cy1 = cy0 + d;
    }
    const int32_t *m = zone->maskRect;
    const int64_t ix0 = std::max<int64_t>(cx0, m[0]), iy0 = std::max<int64_t>(cy0, m[1]);
    const int64_t ix1 = std::min<int64_t>(cx1, m[2]), iy1 = std::min<int64_t>(cy1, m[3]);
    if (ix0 >= ix1 || iy0 >= iy1)
        return 0;
    uint32_t sawInside = 0;
    for (int64_t j = iy0; j < iy1; ++j) {
        for (int64_t i = ix0; i < ix1; ++i) {
            const uint32_t value = ZnZoneMaskCell(population, zone, int32_t(i), int32_t(j));
            if (value == 1)
                return 1;
            sawInside |= value == 3;
        }
    }
    if (!sawInside)
        return 0;
    return ix0 == cx0 && iy0 == cy0 && ix1 == cx1 && iy1 == cy1 ? 3 : 1;
}
