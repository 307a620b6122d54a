// Building the fixed chunk tables once at start-up.
#include <cstring>
#include <initializer_list>

#include "Base/rtl/ExeBase.h"
#include "Engine/Terrain/TrnTable.h"

namespace {

struct Pt {
    int32_t x, y;
};

// The first nodes of levels 1, 2 and 3 are 1, 5 and 21, and the loop counts how many of these
// starts n has reached. Node 20 has passed 1 and 5 but not 21, so its level is 2.
uint32_t NodeLevelOf(uint32_t n) {
    uint32_t level = 0;
    for (uint32_t first = 1; n >= first; first = 4 * first + 1)
        ++level;
    return level;
}

// The quad-tree node of a level whose square has its top-left cell at (x, y).
uint32_t NodeAt(uint32_t level, uint32_t x, uint32_t y) {
    // Descends from the root, reading one bit of x and y per level from 16 downward. For level 2
    // and (24, 8), bit 16 gives slot 1 and node 2, then bit 8 gives slot 3 and node 4 * 2 + 1 + 3
    // = 12. Lower bits are ignored, so any cell of the square finds the same node.
    uint32_t n = 0;
    for (uint32_t l = 0; l < level; ++l) {
        const uint32_t half = 16 >> l;
        const uint32_t slot = ((y & half) ? 2 : 0) + ((x & half) ? 1 : 0);
        n = 4 * n + 1 + slot;
    }
    return n;
}

// A Hilbert curve through the square of side `size` at (ox, oy) from its
// corner `entry` to the adjacent corner `exit` (corners as bits: 1 x side
// right, 2 y side bottom), appending cells to `order`.
void Hilbert(uint32_t ox, uint32_t oy, uint32_t size, uint32_t entry, uint32_t exit, uint32_t *order,
             uint32_t *count) {
    if (size == 1) {
        order[(*count)++] = ox + 32 * oy;
        return;
    }
    const uint32_t half = size / 2;
    const uint32_t flip = 3 ^ (entry ^ exit);  // the bit along which entry and exit agree
    // d and c are the corners beside entry and exit on the other axis. From 2 to 3, flip is 2, d
    // is 0 and c is 1, so the quarters run bottom-left, top-left, top-right, bottom-right.
    const uint32_t d = entry ^ flip, c = exit ^ flip;
    auto quad = [&](uint32_t q, uint32_t in, uint32_t out) {
        Hilbert(ox + ((q & 1) ? half : 0), oy + ((q & 2) ? half : 0), half, in, out, order, count);
    };
    // The first and last quarters are turned so that each quarter ends in a cell next to the start
    // of the following one; other in and out corners would break the curve.
    quad(entry, entry, d);
    quad(d, entry, exit);
    quad(c, entry, exit);
    quad(exit, c, exit);
}

struct Builder {
    TrnTable t;
    Pt corner[kTrnTriNodes][3];

    void Quad() {
        t.nodeSize[0] = 32;
        t.nodeOrigin[0] = {0, 0};
        t.bintreeOffset[0] = 0;
        for (uint32_t n = 1; n < kTrnQuadNodes; ++n) {
            const uint32_t p = (n - 1) / 4, slot = (n - 1) % 4;
            const uint32_t size = t.nodeSize[p] / 2;
            t.nodeSize[n] = static_cast<uint8_t>(size);
            t.nodeOrigin[n] = {static_cast<uint8_t>(t.nodeOrigin[p].x + ((slot & 1) ? size : 0)),
                               static_cast<uint8_t>(t.nodeOrigin[p].y + ((slot & 2) ? size : 0))};
            // A square of side s owns 4 * s * s bits and its children divide exactly that range,
            // so the ranges of different leaves never overlap. Node 2, slot 1 with size 16, starts
            // at 1024.
            t.bintreeOffset[n] = static_cast<uint16_t>(t.bintreeOffset[p] + 4 * slot * size * size);
        }
        for (uint32_t n = 0; n < kTrnQuadNodes; ++n) {
            const uint32_t x = t.nodeOrigin[n].x, y = t.nodeOrigin[n].y, s = t.nodeSize[n];
            const uint32_t level = NodeLevelOf(n);
            const uint8_t edges = static_cast<uint8_t>((x == 0 ? 1 : 0) | (x + s == 32 ? 2 : 0) |
                                                       (y == 0 ? 4 : 0) | (y + s == 32 ? 8 : 0));
            t.nodeEdges[n] = edges;
            for (uint32_t side = 0; side < 4; ++side)
                t.onBoundary[side][n] = (edges >> side) & 1;
            // The neighbour of the same size; across the chunk border the
            // square at the mirrored place of the next chunk.
            t.mirror[kTrnWest][n] = static_cast<uint16_t>(NodeAt(level, (x + 32 - s) % 32, y));
            // With x = 24 and s = 8 the sum wraps to 0, the first column of the next chunk. The
            // entry alone does not tell that the chunk was left; onBoundary does.
            t.mirror[kTrnEast][n] = static_cast<uint16_t>(NodeAt(level, (x + s) % 32, y));
            t.mirror[kTrnNorth][n] = static_cast<uint16_t>(NodeAt(level, x, (y + 32 - s) % 32));
            t.mirror[kTrnSouth][n] = static_cast<uint16_t>(NodeAt(level, x, (y + s) % 32));
        }
    }

    // The Moore curve: four Hilbert quadrants, top-left, top-right,
    // bottom-right, bottom-left, from cell (0, 15) to cell (0, 16).
    void ChildOrder() {
        uint32_t order[1024], count = 0;
        Hilbert(0, 0, 16, 2, 3, order, &count);
        Hilbert(16, 0, 16, 2, 3, order, &count);
        Hilbert(16, 16, 16, 1, 0, order, &count);
        Hilbert(0, 16, 16, 1, 0, order, &count);
        ASSERT(count == 1024);
        uint32_t position[1024];
        for (uint32_t i = 0; i < 1024; ++i)
            position[order[i]] = i;
        for (uint32_t n = 0; n < kTrnQuadSplittable; ++n) {
            // A square is covered in one stretch, so its children are ordered
            // by the first visit of any of their cells.
            uint32_t first[4];
            for (uint32_t slot = 0; slot < 4; ++slot) {
                const uint32_t c = 4 * n + 1 + slot;
                const uint32_t x0 = t.nodeOrigin[c].x, y0 = t.nodeOrigin[c].y, s = t.nodeSize[c];
                uint32_t best = 1024;
                for (uint32_t y = y0; y < y0 + s; ++y)
                    for (uint32_t x = x0; x < x0 + s; ++x)
                        best = position[x + 32 * y] < best ? position[x + 32 * y] : best;
                first[slot] = best;
            }
            uint32_t sorted[4] = {0, 1, 2, 3};
            for (uint32_t i = 1; i < 4; ++i)
                for (uint32_t j = i; j > 0 && first[sorted[j]] < first[sorted[j - 1]]; --j) {
                    const uint32_t s = sorted[j];
                    sorted[j] = sorted[j - 1];
                    sorted[j - 1] = s;
                }
            // In slot order the root's children are first visited at 0, 256, 768 and 512, so
            // sorted is 0, 1, 3, 2. startChild is then 0, and nextChild leads from node 1 to 2, 4,
            // 3 and back to 1.
            t.startChild[n] = static_cast<uint8_t>(sorted[0]);
            for (uint32_t i = 0; i < 4; ++i)
                t.nextChild[4 * n + 1 + sorted[i]] = static_cast<uint16_t>(4 * n + 1 + sorted[(i + 1) % 4]);
        }
    }

    void Triangles() {
        int32_t number[kTrnVertices];
        for (int32_t &v : number)
            v = -1;
        uint32_t next = 0;
        auto name = [&](Pt p) {
            // A point gets its number on first use. As triangles are split level by level, the
            // first 4 s^2 - 2 of them use only vertex numbers below (s + 1)^2: for s = 2, fourteen
            // triangles and vertices 0 to 8.
            int32_t &v = number[p.x + 33 * p.y];
            if (v < 0) {
                v = static_cast<int32_t>(next++);
                t.vertexCoords[v] = {static_cast<uint8_t>(p.x), static_cast<uint8_t>(p.y)};
            }
            return static_cast<uint16_t>(v);
        };
        for (Pt p : {Pt{0, 32}, Pt{0, 0}, Pt{32, 0}, Pt{32, 32}, Pt{16, 16}})
            name(p);
        corner[0][0] = {0, 0}, corner[0][1] = {32, 0}, corner[0][2] = {0, 32};
        corner[1][0] = {32, 32}, corner[1][1] = {0, 32}, corner[1][2] = {32, 0};
        t.bintreeShape[0] = 0;
        t.bintreeShape[1] = 1;
        static constexpr uint8_t kChildShape[8][2] = {{4, 5}, {6, 7}, {7, 4}, {5, 6},
                                                      {0, 2}, {3, 0}, {1, 3}, {2, 1}};
        for (uint32_t p = 0; 2 * p + 3 < kTrnTriNodes; ++p) {
            const Pt a = corner[p][0], l = corner[p][1], r = corner[p][2];
            const Pt m{(l.x + r.x) / 2, (l.y + r.y) / 2};
            name(m);
            // Both children take the midpoint as apex and keep the parent's winding, but which
            // half comes first alternates by level. Triangle 0 gives triangle 2 on the west side
            // and triangle 3 on the north side.
            const bool odd = TrnTriLevel(2 * p + 2) % 2 == 1;
            Pt *c0 = corner[2 * p + 2], *c1 = corner[2 * p + 3];
            if (odd) {
                c0[0] = m, c0[1] = r, c0[2] = a;
                c1[0] = m, c1[1] = a, c1[2] = l;
            } else {
                c0[0] = m, c0[1] = a, c0[2] = l;
                c1[0] = m, c1[1] = r, c1[2] = a;
            }
            t.bintreeShape[2 * p + 2] = kChildShape[t.bintreeShape[p]][0];
            t.bintreeShape[2 * p + 3] = kChildShape[t.bintreeShape[p]][1];
        }
        // Every grid point must have a number by now; a leftover -1 would be stored as 65535.
        ASSERT(next == kTrnVertices);
        for (uint32_t v = 0; v < kTrnVertices; ++v)
            t.vertexIndex[v] = static_cast<uint16_t>(number[v]);
        for (uint32_t i = 0; i < kTrnTriNodes; ++i) {
            for (uint32_t k = 0; k < 3; ++k)
                t.bintreeCorners[i][k] = static_cast<uint16_t>(number[corner[i][k].x + 33 * corner[i][k].y]);
            const uint32_t level = TrnTriLevel(i);
            const uint32_t extent = 32u >> (level / 2);
            const Pt *c = corner[i];
            // The centroid lies inside the triangle, so rounding it down to a multiple of extent
            // finds the right square, while a corner may sit on the far side and give the next
            // one. Triangle 1 has centroid (21, 21) and extent 32, hence the square at (0, 0).
            const int32_t cxs = (c[0].x + c[1].x + c[2].x) / 3, cys = (c[0].y + c[1].y + c[2].y) / 3;
            t.bintreeExtent[i] = static_cast<uint8_t>(extent);
            t.bintreeSquare[i] = {static_cast<uint8_t>(cxs / int32_t(extent) * int32_t(extent)),
                                  static_cast<uint8_t>(cys / int32_t(extent) * int32_t(extent))};
            uint8_t onEdge = 0;
            for (uint32_t k = 0; k < 3; ++k) {
                const Pt u = c[k], w = c[(k + 1) % 3];
                if ((u.x == w.x && (u.x == 0 || u.x == 32)) || (u.y == w.y && (u.y == 0 || u.y == 32)))
                    onEdge = 1;
            }
            t.bintreeOnEdge[i] = onEdge;
        }
    }

    // The partner shares the long side; a long side on the border is matched
    // with the one at the opposite border. Long sides of one level are told
    // apart by their midpoint (in half cells) and direction.
    void Partners() {
        static int32_t owner[65 * 65 * 4][2];
        // Adding the ends without halving keeps the key whole at level 10, where the midpoint lies
        // in the middle of a cell. The key is the same whichever end comes first.
        auto key = [](Pt l, Pt r) {
            const uint32_t direction = l.x == r.x ? 0 : l.y == r.y ? 1 : (l.x - r.x) == (l.y - r.y) ? 2 : 3;
            return (uint32_t(l.x + r.x) + 65 * uint32_t(l.y + r.y)) * 4 + direction;
        };
        for (uint32_t level = 0; level <= 10; ++level) {
            const uint32_t lo = (2u << level) - 2, hi = (4u << level) - 3;
            std::memset(owner, 0xFF, sizeof owner);
            for (uint32_t i = lo; i <= hi; ++i) {
                int32_t *slot = owner[key(corner[i][1], corner[i][2])];
                slot[slot[0] < 0 ? 0 : 1] = static_cast<int32_t>(i);
            }
            for (uint32_t i = lo; i <= hi; ++i) {
                Pt l = corner[i][1], r = corner[i][2];
                const int32_t *slot = owner[key(l, r)];
                int32_t partner = slot[0] == int32_t(i) ? slot[1] : slot[0];
                // Only a long side on the border has a single owner. That of triangle 2 lies on
                // the west border, is moved to x = 32 and finds triangle 4.
                if (partner < 0) {
                    if (l.x == r.x)
                        l.x = r.x = 32 - l.x;
                    else
                        l.y = r.y = 32 - l.y;
                    partner = owner[key(l, r)][0];
                }
                ASSERTMSG(partner >= 0, "Invalid branch path\n");
                t.bintreePartner[i] = static_cast<uint16_t>(partner);
            }
        }
    }

    void EdgeTriangles() {
        for (uint32_t n = 0; n < kTrnQuadNodes; ++n) {
            // Squares of quad-tree level k are cut in two by the triangles of level 2k. Their
            // apexes lie at opposite corners, so exactly one is on the west side and takes slot 0;
            // for the root these are triangles 0 and 1.
            const uint32_t level = 2 * NodeLevelOf(n);
            const uint32_t lo = (2u << level) - 2, hi = (4u << level) - 3;
            uint32_t found = 0;
            for (uint32_t i = lo; i <= hi && found < 2; ++i)
                if (t.bintreeSquare[i].x == t.nodeOrigin[n].x && t.bintreeSquare[i].y == t.nodeOrigin[n].y) {
                    const bool west = corner[i][0].x == t.nodeOrigin[n].x;
                    t.edgeTriangles[n][west ? 0 : 1] = static_cast<uint16_t>(i);
                    ++found;
                }
            ASSERT(found == 2);
        }
    }
};

const TrnTable *Build() {
    // The local static lets the first caller build and later ones get the same object, even if
    // another file's initialiser calls before g_built is set. The tables live inside the builder,
    // so it is not freed.
    static Builder *builder = [] {
        auto *b = new Builder;
        std::memset(&b->t, 0, sizeof b->t);
        // The order matters: ChildOrder reads the squares from Quad, Partners the corners from
        // Triangles, and EdgeTriangles both.
        b->Quad();
        b->ChildOrder();
        b->Triangles();
        b->Partners();
        b->EdgeTriangles();
        return b;
    }();
    return &builder->t;
}

// Built during start-up, before any terrain exists.
[[maybe_unused]] const TrnTable *const g_built = Build();

}  // namespace

// Level L begins at triangle (2 << L) - 2, so the loop stops once the following level begins after
// t. Triangles 2 to 5 are level 1, 6 to 13 level 2.
uint32_t TrnTriLevel(uint32_t t) {
    uint32_t level = 0;
    while (t >= (4u << level) - 2)
        ++level;
    return level;
}

uint32_t TrnNodeLevel(uint32_t n) {
    return NodeLevelOf(n);
}

const TrnTable &TrnTables() {
    return *Build();
}
