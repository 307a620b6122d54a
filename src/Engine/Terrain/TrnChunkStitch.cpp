// A chunk's triangles: bintrees per leaf, stitching along shared edges and
// across chunk borders, and the index lists.
#include "Base/rtl/ExeBase.h"
#include "Engine/Terrain/TrnChunkLod.h"

namespace {

// The largest selection: every cell two triangles.
constexpr uint32_t kMaxTriangles = 2048;
// The index count a near-detail chunk reports (its indices are fixed).
constexpr uint32_t kNearIndexCount = 4096;

// The map's size in chunks, needed to tell a side with no chunk beyond it.
struct Counts {
    uint32_t chunksX, chunksY;
};

// The shared lists: requests inside the chunk at hand, the leaf walk, the
// requests a chunk held before its stitch, and the index buffer. Sized for
// the largest selection on first use and kept.
CArray<TrnNodeRequest> g_requests{32};
CArray<TrnEdgeStep> g_steps{64};
CArray<uint32_t> g_oldRequests[4];
CArray<uint16_t> g_indexBuffer;

// The side a sub-square's triangle touches, by the sub-square's child slot
// and the triangle's parity.
constexpr uint32_t kSubEdgeType[8] = {17, 36, 36, 18, 40, 17, 18, 40};

uint32_t SideOf(uint32_t type) {
    switch (type) {
    case kTrnEdgeWest:
        return kTrnWest;
    case kTrnEdgeEast:
        return kTrnEast;
    case kTrnEdgeNorth:
        return kTrnNorth;
    case kTrnEdgeSouth:
        return kTrnSouth;
    default:
        ASSERTMSG(false, "Unknown edge type.");
        return 0;
    }
}

// Indexed by side, the inverse of SideOf. Opposite sides sit next to each other, so side ^ 1 is
// the opposite side; the border code below relies on this pairing throughout.
constexpr uint32_t kSideType[4] = {kTrnEdgeWest, kTrnEdgeEast, kTrnEdgeNorth, kTrnEdgeSouth};

uint32_t OppositeType(uint32_t type) {
    return kSideType[SideOf(type) ^ 1];
}

bool IsVertical(uint32_t type) {
    return (type & 0x10) != 0;
}

// The bits of all leaves share one packed array. With offset 6, node 5 is bit 11: byte 1, bit 3.
uint32_t BitGet(const TrnBintreeView &v, uint32_t t) {
    const uint32_t i = v.offset + t;
    return (v.bits[i >> 3] >> (i & 7)) & 1;
}

void BitSet(const TrnBintreeView &v, uint32_t t) {
    const uint32_t i = v.offset + t;
    v.bits[i >> 3] |= uint8_t(1u << (i & 7));
}

// Nodes 0 and 1 are the two roots; node t has children 2t + 2 and 2t + 3, and parent t / 2 - 1. A
// leaf of side 2 has 14 nodes, so node 5 can have children (12 and 13) and node 6 cannot.
bool CanHaveChildren(const TrnBintreeView &v, uint32_t t) {
    return 2 * t + 3 < v.count;
}

// The range test comes first because child numbers past count would read the bits of another leaf.
bool IsSplit(const TrnBintreeView &v, uint32_t t) {
    return CanHaveChildren(v, t) && BitGet(v, 2 * t + 2) && BitGet(v, 2 * t + 3);
}

TrnBintreeView LeafView(TrnChunk *chunk, uint32_t leaf) {
    const TrnTable &table = TrnTables();
    const uint32_t s = table.nodeSize[leaf];
    return {chunk->selection.bintreeBits, table.bintreeOffset[leaf], 4 * s * s - 2};
}

// A split node has its first child, 4 node + 1, in the box. Nodes of the finest level are turned
// away before the lookup, as they have no child numbers.
bool QuadSplit(const TrnChunkBox &box, uint32_t node) {
    return node < kTrnQuadSplittable && TrnChunkBoxHas(&box, 4 * node + 1);
}

bool AtMapBorder(const TrnChunk *chunk, Counts counts, uint32_t side) {
    switch (side) {
    case kTrnWest:
        return chunk->cx == 0;
    case kTrnEast:
        return chunk->cx + 1 >= counts.chunksX;
    case kTrnNorth:
        return chunk->cy == 0;
    default:
        return chunk->cy + 1 >= counts.chunksY;
    }
}

// The neighbour across `side`, or null at the map border or when it has no
// record.
TrnChunk *NeighbourOn(const TrnChunk *chunk, Counts counts, uint32_t side) {
    return AtMapBorder(chunk, counts, side) ? nullptr : chunk->neighbours[side];
}

// Visits the leaves of the box's last built list in order, walking the chain
// once (TrnChunkBoxLeaf would walk it again for every leaf).
template <typename Visit>
void ForEachLeaf(const TrnChunkBox &box, Visit visit) {
    // The first four leaves are stored in the box itself and the rest in chain links. The last
    // link may be partly filled, so the remaining count ends the walk as well as link 0.
    const uint32_t inlineCount = box.leafCount < 4 ? box.leafCount : 4;
    for (uint32_t i = 0; i < inlineCount; ++i)
        visit(uint32_t(box.inlineLeaves[i]));
    uint32_t left = box.leafCount - inlineCount;
    for (uint16_t link = box.chainHead; left && link; link = box.pool->links[link].next) {
        const TrnChain &chain = box.pool->links[link];
        for (uint32_t k = 0; k < kTrnChainIds && left; ++k, --left)
            visit(uint32_t(chain.ids[k]));
    }
}

// What one stitching run works on: the chunk whose bintrees are changed, to which g_requests also
// refers, and the list that takes work for its neighbours.
struct Pass {
    TrnChunk *chunk;
    Counts counts;
    CArray<TrnEdgeWork> *work;
};

// Splits t's partner in the same square so that the long side they share
// gets its midpoint on both sides; tells whether an ancestor split was
// needed for it.
uint32_t SplitPartner(const TrnBintreeView &v, uint32_t t) {
    const uint32_t p = TrnTables().bintreePartner[t];
    if (CanHaveChildren(v, p) && BitGet(v, 2 * p + 2) && BitGet(v, 2 * p + 3))
        return 0;
    uint32_t ancestor = 0;
    TrnBintreeSplit(v, p, nullptr, nullptr, &ancestor);
    return ancestor;
}

// Called when SplitPartner also had to split an ancestor, which puts a new point on another side;
// the square across that side must then follow. For example, triangle 7 in a square of child slot
// 0 was reached along the west side, but gives index 1, type 36, so the request goes north.
void RequestEdgeSplit(const Pass &pass, uint32_t q, uint32_t t) {
    const TrnTable &table = TrnTables();
    const uint32_t type = kSubEdgeType[2 * ((q - 1) & 3) + (t & 1)];
    const uint32_t side = SideOf(type);
    const uint32_t m = table.mirror[side][q];
    TrnChunk *chunk = pass.chunk;
    if (!table.onBoundary[side][q]) {
        if (!QuadSplit(chunk->selection, m))
            ArrayPush(&g_requests, TrnNodeRequest{m, OppositeType(type)});
        return;
    }
    if (AtMapBorder(chunk, pass.counts, side))
        return;
    // Across a chunk border the request is stored with the asking chunk, so that it can be applied
    // again whenever the neighbour is stitched anew. The neighbour only gets a bit saying that its
    // side has requests.
    ArrayPush(&chunk->edgeRequests[side], m);
    if (TrnChunk *n = chunk->neighbours[side]; n && (n->flags & kTrnChunkBuilt))
        n->edgesRequested |= uint8_t(1u << (side ^ 1));
    // One work entry covers the whole list of a side, so further requests need no second entry
    // until TrnChunkApplyEdgeRequests clears the bit.
    if (!(chunk->edgesQueued & (1u << side))) {
        ArrayPush(pass.work, TrnEdgeWork{chunk->cx, chunk->cy, side});
        chunk->edgesQueued |= uint8_t(1u << side);
    }
}

// Whether the square across the given side of quad node h is split, so that
// h's triangles along that side must be cut finer.
uint32_t EdgeNeedsSplit(const Pass &pass, uint32_t h, uint32_t type) {
    const TrnTable &table = TrnTables();
    const uint32_t side = SideOf(type);
    const TrnChunk *other = pass.chunk;
    if (table.onBoundary[side][h]) {
        other = NeighbourOn(pass.chunk, pass.counts, side);
        if (!other)
            return 0;
    }
    // A side with no chunk beyond it returned 0 above and stays whole. Otherwise the neighbour's
    // selection decides, whether or not its triangles have been built from it yet.
    return QuadSplit(other->selection, table.mirror[side][h]) ? 1 : 0;
}

// The triangle of ancestor d's bintree along side `type` of the square of
// a's parent.
uint32_t BintreeNodeForEdge(uint32_t d, uint32_t a, uint32_t type) {
    ASSERT(d < a);
    const uint32_t p = (a - 1) / 4;
    const uint32_t k = p == d ? 2 : (p & 3);
    uint32_t slots[5];
    uint32_t depth = 0;
    // The walk goes upwards, so the slots are stored deepest first and the loop below takes them
    // from the end.
    for (uint32_t n = p; n != d; n = (n - 1) / 4) {
        ASSERTMSG(depth < 5 && n > d, "more than five quad levels between ancestor and node");
        slots[depth++] = (n - 1) & 3;
    }
    uint32_t r = 0;
    while (depth)
        r = slots[--depth] + 4 * r + 1;
    // The diagonal of a square turns with its child slot. In slots 1 and 2, and in d itself, the
    // first triangle has the west and north sides; in slots 0 and 3 it has west and south.
    const bool first = (k & 2) ? (type & 5) != 0 : (type & 9) != 0;
    return TrnTables().edgeTriangles[r][first ? 0 : 1];
}

// Makes the chunk's triangles along side `type` of quad node a as fine as
// a's size.
void ForceSplit(const Pass &pass, uint32_t a, uint32_t type) {
    // Nothing is to be done where the chunk is already as fine as a; otherwise d is the larger
    // leaf that covers a.
    const uint32_t d = TrnChunkBoxFindLeaf(&pass.chunk->selection, a);
    if (d == a || QuadSplit(pass.chunk->selection, d))
        return;
    const TrnBintreeView v = LeafView(pass.chunk, d);
    const uint32_t f = BintreeNodeForEdge(d, a, type);
    // (f / 2 - 1) / 2 - 1 is f's grandparent, 2 for f 14. Unless it is split, f's parent is
    // missing too, so the next coarser square is treated first; TrnBintreeSplit then has at most
    // one missing level to fill in.
    if (f > 5 && !IsSplit(v, (f / 2 - 1) / 2 - 1))
        ForceSplit(pass, (a - 1) / 4, type);
    if (!IsSplit(v, f)) {
        TrnBintreeSplit(v, f, nullptr, nullptr, nullptr);
        if (SplitPartner(v, f))
            RequestEdgeSplit(pass, (a - 1) / 4, f);
    }
    // Splitting f cuts the square's diagonal; its child on the asked side must be split as well to
    // put a point in the middle of that side. s repeats the slot test of BintreeNodeForEdge, and
    // the two must agree. In the leaf's own square, f 0 gives child 2 for west and 3 for north.
    const uint32_t h = IsVertical(type) ? 0 : 1;
    const uint32_t s = (d == (a - 1) / 4 || ((a - 1) & 8)) ? 1 : 0;
    const uint32_t c = 2 * f + 2 + (s ? h : 1 - h);
    if (!IsSplit(v, c))
        TrnBintreeSplit(v, c, nullptr, nullptr, nullptr);
}

// ForceSplit may append further requests, and this same loop reaches them because it reads the
// count again each time.
void ApplySharedRequests(const Pass &pass) {
    for (uint32_t i = 0; i < g_requests.count; ++i) {
        const TrnNodeRequest r = g_requests[i];  // the list may grow meanwhile
        ForceSplit(pass, r.node, r.edgeType);
    }
}

void StitchLeaf(const Pass &pass, uint32_t leaf) {
    const TrnTable &table = TrnTables();
    const TrnBintreeView v = LeafView(pass.chunk, leaf);
    // Bits are cleared one at a time because a leaf's range need not fill whole bytes, and the
    // rest of a byte may belong to another leaf.
    for (uint32_t t = 0; t < v.count; ++t) {
        const uint32_t i = v.offset + t;
        v.bits[i >> 3] &= uint8_t(~(1u << (i & 7)));
    }
    BitSet(v, 0);
    BitSet(v, 1);
    // A single cell is always just its two root triangles.
    if (table.nodeSize[leaf] == 1)
        return;
    ArrayTruncate(&g_steps, 0);
    // The walk starts with the leaf's four sides, two for each root triangle, and goes down a side
    // only as long as the square across it is split further.
    ArrayPush(&g_steps, TrnEdgeStep{0, leaf, kTrnEdgeWest});
    ArrayPush(&g_steps, TrnEdgeStep{0, leaf, kTrnEdgeNorth});
    ArrayPush(&g_steps, TrnEdgeStep{1, leaf, kTrnEdgeEast});
    ArrayPush(&g_steps, TrnEdgeStep{1, leaf, kTrnEdgeSouth});
    for (uint32_t i = 0; i < g_steps.count; ++i) {
        const TrnEdgeStep step = g_steps[i];
        const uint32_t t = step.tri, h = step.node;
        if (!EdgeNeedsSplit(pass, h, step.edgeType))
            continue;
        // A triangle has two sides of its square, so the step for the other side may have split it
        // already.
        if (!IsSplit(v, t)) {
            TrnBintreeSplit(v, t, nullptr, nullptr, nullptr);
            if (SplitPartner(v, t))
                RequestEdgeSplit(pass, h, t);
        }
        uint32_t e;
        // When both children lie on the leaf's border, as with a root, the first has the vertical
        // side and the second the horizontal one. Otherwise the only one on the border is taken.
        const bool a = table.bintreeOnEdge[2 * t + 2] != 0, b = table.bintreeOnEdge[2 * t + 3] != 0;
        if (a && b)
            e = IsVertical(step.edgeType) ? 2 * t + 2 : 2 * t + 3;
        else
            e = b ? 2 * t + 3 : 2 * t + 2;
        uint32_t f = 0;
        TrnBintreeSplit(v, e, &f, nullptr, nullptr);
        // Squares of side 1 cannot be split, so a side of 2 ends the walk.
        if (table.nodeSize[h] > 2) {
            uint32_t h1, h2;
            // h1 and h2 are the quarters holding triangles f and f + 1, so their order matters. It
            // runs clockwise round the square: on the west side south-west then north-west, on the
            // north side north-west then north-east. For triangle 0 going west, e is 2, and
            // triangles 6 and 7 go to 4h + 3 and 4h + 1.
            switch (step.edgeType) {
            case kTrnEdgeWest:
                h1 = 4 * h + 3, h2 = 4 * h + 1;
                break;
            case kTrnEdgeEast:
                h1 = 4 * h + 2, h2 = 4 * h + 4;
                break;
            case kTrnEdgeNorth:
                h1 = 4 * h + 1, h2 = 4 * h + 2;
                break;
            default:
                h1 = 4 * h + 4, h2 = 4 * h + 3;
                break;
            }
            ArrayPush(&g_steps, TrnEdgeStep{f, h1, step.edgeType});
            ArrayPush(&g_steps, TrnEdgeStep{f + 1, h2, step.edgeType});
        }
    }
}

bool ListHolds(const CArray<uint32_t> &list, uint32_t value) {
    for (uint32_t i = 0; i < list.count; ++i)
        if (list[i] == value)
            return true;
    return false;
}

}  // namespace

uint32_t TrnBintreeSplit(const TrnBintreeView &view, uint32_t t, uint32_t *firstChild, uint32_t *edgeChild,
                         uint32_t *ancestorSplit) {
    ASSERTMSG(CanHaveChildren(view, t) && !IsSplit(view, t), "split of a split bintree node");
    if (ancestorSplit)
        *ancestorSplit = 0;
    // A missing t is first given a parent that is split: the search climbs to the nearest present
    // ancestor and adds its two children. With 6 present and 14 missing, it adds 14 and 15. A root
    // found here trips the assertion, so roots must be split beforehand.
    if (!BitGet(view, t)) {
        uint32_t a = t / 2 - 1;
        while (!BitGet(view, a)) {
            ASSERTMSG(a > 1, "bintree ancestor search reached a root");
            a = a / 2 - 1;
        }
        ASSERTMSG(a > 1, "bintree ancestor search reached a root");
        BitSet(view, 2 * a + 2);
        BitSet(view, 2 * a + 3);
        if (ancestorSplit)
            *ancestorSplit = 1;
    }
    BitSet(view, 2 * t + 2);
    BitSet(view, 2 * t + 3);
    if (firstChild)
        *firstChild = 2 * t + 2;
    uint32_t onBorder = 0;
    const TrnTable &table = TrnTables();
    // *edgeChild is left as it was when neither child lies on the border.
    for (uint32_t c = 2 * t + 2; c <= 2 * t + 3; ++c)
        if (table.bintreeOnEdge[c]) {
            ++onBorder;
            if (edgeChild)
                *edgeChild = c;
        }
    return onBorder;
}

void TrnChunkStitch(TrnChunk *chunk, uint32_t chunksX, uint32_t chunksY, CArray<TrnChunkCoord> *rebuild,
                    CArray<TrnEdgeWork> *work) {
    const Counts counts{chunksX, chunksY};
    ASSERTMSG(chunk->flags & kTrnChunkRetriangulate, "stitch of a chunk that is not queued");
    // ForEachLeaf reads this list, so it must match the selection before any leaf is stitched.
    TrnChunkBoxBuildLeafList(&chunk->selection);
    for (uint32_t i = 0; i < 4; ++i) {
        // The old requests are set aside for the comparison below, and the neighbours' bits are
        // cleared with them; RequestEdgeSplit sets a bit again if the new triangles still need it.
        ArrayTruncate(&g_oldRequests[i], 0);
        for (uint32_t k = 0; k < chunk->edgeRequests[i].count; ++k)
            ArrayPush(&g_oldRequests[i], chunk->edgeRequests[i][k]);
        ArrayTruncate(&chunk->edgeRequests[i], 0);
        if (TrnChunk *n = NeighbourOn(chunk, counts, i))
            n->edgesRequested &= uint8_t(~(1u << (i ^ 1)));
    }
    const Pass pass{chunk, counts, work};
    // At the finest selection there are only single cells, which have nothing to split and whose
    // bits are not read.
    if (!(chunk->flags & kTrnChunkFinest)) {
        ArrayTruncate(&g_requests, 0);
        ForEachLeaf(chunk->selection, [&](uint32_t leaf) { StitchLeaf(pass, leaf); });
        // Requests wait until all leaves are done, because StitchLeaf clears a leaf's bits and
        // would wipe out a split forced on it earlier.
        ApplySharedRequests(pass);
    }
    for (uint32_t i = 0; i < 4; ++i) {
        TrnChunk *n = NeighbourOn(chunk, counts, i);
        const CArray<uint32_t> &now = chunk->edgeRequests[i];
        if (n && (n->flags & kTrnChunkBuilt) && !(n->flags & kTrnChunkRetriangulate)) {
            // Splitting only adds triangles, so new requests can be applied to the neighbour as it
            // stands, but a withdrawn one needs a fresh stitch. Old {5, 9} against new {5, 12} has
            // dropped 9. A neighbour already marked is not listed a second time.
            bool dropped = g_oldRequests[i].count > now.count;
            for (uint32_t k = 0; k < g_oldRequests[i].count && !dropped; ++k)
                dropped = !ListHolds(now, g_oldRequests[i][k]);
            if (dropped) {
                // Splits no longer asked for are undone by its own stitch.
                n->flags |= kTrnChunkRetriangulate;
                ArrayPush(rebuild, TrnChunkCoord{n->cx, n->cy});
            }
        }
        ArrayTruncate(&g_oldRequests[i], 0);
    }
    chunk->flags &= ~(kTrnChunkRetriangulate | kTrnChunkNotShown);
    chunk->activeSelection = &chunk->selection;
    // The previous selection has served its purpose; its links go back to the pool and the fields
    // are zeroed so that nothing refers to them.
    TrnChunkBox &previous = chunk->previousSelection;
    if (previous.chainHead)
        TrnChainFree(previous.pool, previous.chainHead);
    previous.chainHead = previous.fillCursor = previous.leafCount = previous.leavesFilled = 0;
}

// Queues again what the neighbours still ask of this chunk. Each entry names the neighbour as the
// asking chunk: requests from the western one (side 0) are entered under its east side, 1.
void TrnChunkScheduleEdgeRequests(TrnChunk *chunk, CArray<TrnEdgeWork> *work) {
    for (uint32_t i = 0; i < 4; ++i) {
        if (!(chunk->edgesRequested & (1u << i)))
            continue;
        TrnChunk *n = chunk->neighbours[i];
        if (!n || !(n->flags & kTrnChunkBuilt) || (n->edgesQueued & (1u << (i ^ 1))))
            continue;
        n->edgesQueued |= uint8_t(1u << (i ^ 1));
        ArrayPush(work, TrnEdgeWork{n->cx, n->cy, i ^ 1});
    }
}

void TrnChunkApplyEdgeRequests(TrnChunk *requesting, uint32_t chunksX, uint32_t chunksY, TrnChunk *target,
                               uint32_t side, CArray<TrnEdgeWork> *work) {
    const Counts counts{chunksX, chunksY};
    ASSERTMSG(side < 4, "edge work side out of range");
    // Cleared before anything else, even with no target, so that later requests on this side can
    // be queued again.
    requesting->edgesQueued &= uint8_t(~(1u << side));
    if (!target)
        return;  // no record there yet: its first stitch asks for the splits again
    ArrayTruncate(&g_requests, 0);
    const Pass pass{target, counts, work};
    // The requests lie on the opposite side as seen from the target.
    const uint32_t type = kSideType[side ^ 1];
    const CArray<uint32_t> &list = requesting->edgeRequests[side];
    for (uint32_t k = list.count; k-- > 0;)
        ForceSplit(pass, list[k], type);
    // Forced splits can spread inside the target and on to its own neighbours, so work may grow
    // during this call.
    ApplySharedRequests(pass);
}

void TrnChunkBuildIndexList(TrnChunk *chunk) {
    ASSERTMSG(chunk->flags & kTrnChunkBuildIndices, "index list of a chunk not marked for it");
    ASSERTMSG(!chunk->indices.count, "index list already pending");
    chunk->flags &= ~kTrnChunkBuildIndices;
    if (chunk->flags & kTrnChunkNear) {
        // Near detail only reports its count; no list is made, and indexLimit keeps its value.
        chunk->indexCount = kNearIndexCount;
        return;
    }
    const TrnTable &table = TrnTables();
    ArrayGrow(&g_indexBuffer, 3 * kMaxTriangles, 0);
    ArrayTruncate(&g_indexBuffer, 0);
    // A leaf of side 32 has 4094 nodes in 11 levels, and the walk leaves at most one sibling
    // waiting on each level.
    uint32_t stack[2 * 11 + 2];
    uint32_t highest = 0;
    TrnChunkBox &box = chunk->selection;
    ForEachLeaf(box, [&](uint32_t leaf) {
        const TrnBintreeView v = LeafView(chunk, leaf);
        // The corner table is laid out for a square of side 32 and shifted down to the leaf's
        // size: for side 8 the shift is 2, so coordinate 16 becomes 4 from the leaf's origin.
        const uint32_t shift = 5 - (31 - __builtin_clz(table.nodeSize[leaf]));
        const TrnCell origin = table.nodeOrigin[leaf];
        uint32_t depth = 0;
        stack[depth++] = 1;
        stack[depth++] = 0;
        while (depth) {
            const uint32_t t = stack[--depth];
            // A node whose own bit is clear is passed through to its children; a present one is
            // drawn unless both its children are present.
            if (CanHaveChildren(v, t) && (!BitGet(v, t) || (BitGet(v, 2 * t + 2) && BitGet(v, 2 * t + 3)))) {
                stack[depth++] = 2 * t + 3;
                stack[depth++] = 2 * t + 2;
                continue;
            }
            ASSERTMSG(g_indexBuffer.count + 3 <= 3 * kMaxTriangles, "selection beyond the largest");
            for (uint32_t k = 0; k < 3; ++k) {
                const TrnCell c = table.vertexCoords[table.bintreeCorners[t][k]];
                const uint32_t x = (uint32_t(c.x) >> shift) + origin.x, y = (uint32_t(c.y) >> shift) + origin.y;
                const uint16_t index = table.vertexIndex[x + kTrnGridSide * y];
                // One more than the largest index used, so the limit is exclusive, and 0 for an
                // empty list.
                highest = index + 1u > highest ? index + 1u : highest;
                ArrayPush(&g_indexBuffer, index);
            }
        }
    });
    // The chunk gets a copy of exactly the needed size, which TrnChunkCommitGeometry frees; the
    // shared buffer keeps its room for the next chunk.
    ArraySetCount(&chunk->indices, g_indexBuffer.count, 0);
    ArrayCopy(chunk->indices.data, g_indexBuffer.data, g_indexBuffer.count);
    chunk->indexCount = g_indexBuffer.count;
    chunk->indexLimit = highest;
}

void TrnChunkStitchShutdown() {
    ArrayDestroy(&g_requests);
    ArrayDestroy(&g_steps);
    for (CArray<uint32_t> &list : g_oldRequests)
        ArrayDestroy(&list);
    ArrayDestroy(&g_indexBuffer);
}
