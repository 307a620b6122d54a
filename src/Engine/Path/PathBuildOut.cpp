// The portals of a built pathing map and its output: the trapezoids along
// every portal edge gathered into one ordered run, prop surfaces cut to the
// extent the ground (or an earlier map) gave the same portal, portals with
// trapezoids on both sides in one map split into an open and a closed one,
// and the ten records of the map in the full form of the Path chunk.
//
// The geometry comes from downloaded map data: a portal that cannot be
// written (trapezoids on both sides toward another map, a side of 1024
// trapezoids or more, an index beyond the map's portals, a vertex missing
// from the table) logs a level-2 line and fails the map's build.
#include <algorithm>
#include <cmath>

#include "Base/rtl/ByteReader.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Engine/Path/PathBuildInt.h"
#include "Engine/Services/MsChunk.h"

using IPath::IBuild::QueryNodeContainer;
using IPath::IBuild::Trapezoid;
using IPath::IBuild::TrapezoidTag;

namespace {

constexpr uint32_t kOutNone = 0xFFFFFFFF;
constexpr uint32_t kOutVertexBase = 0x40000000;
constexpr uint32_t kOutLeafBase = 0x80000000;
constexpr uint32_t kSideRight = 0;  // trapezoids whose right piece lies on the portal
constexpr uint32_t kSideLeft = 1;

uint32_t LinkKey(uint32_t portalId, uint32_t map) {
    return (portalId & 0xFFFF) | map << 16;
}

uint32_t LinkHash(uint32_t key) {
    return HashBytes(&key, sizeof key);
}

PathPortalLink *FindLink(const PathPortalLinks *links, uint32_t key) {
    return HashFind(&links->table, LinkHash(key), [&](const PathPortalLink *l) { return l->key == key; });
}

// The portal index a trapezoid side carries now (the matching may have
// made it a wall).
uint16_t &SidePortal(Trapezoid *t, uint32_t side) {
    return side == kSideLeft ? t->leftPortal : t->rightPortal;
}

uint16_t PiecePortal(const PathBuildPiece *piece) {
    return piece ? piece->portal : kPathNoPortal;
}

void TakePiecePortals(Trapezoid *t) {
    t->leftPortal = PiecePortal(t->left);
    t->rightPortal = PiecePortal(t->right);
}

// Cuts t at the point: the part beyond the link (upper when cutting at the
// top, lower at the bottom) loses its portal side; the other part goes on.
Trapezoid *CutAt(PathBuild *build, Trapezoid *t, double x, double y, uint32_t side, bool keepLower) {
    Trapezoid *upper = nullptr;
    Trapezoid *lower = nullptr;
    PathBuildSplit(build, t, PathBuildPoint{x, y}, &upper, &lower);
    PathVertexAdd(&build->vertices, x, y);
    TakePiecePortals(upper);
    TakePiecePortals(lower);
    Trapezoid *beyond = keepLower ? upper : lower;
    SidePortal(beyond, side) = kPathNoPortal;
    return keepLower ? lower : upper;
}

// Matches one portal side of a prop surface's trapezoid to the extent the
// target map wrote for the same portal; returns the trapezoid to go on with.
Trapezoid *PathMatchPortalSide(PathBuild *build, Trapezoid *t, uint32_t side) {
    const uint16_t index = SidePortal(t, side);
    if (index >= build->portals.count)
        return t;  // reported when the portals are assigned
    const PathBuildPortal &portal = build->portals.data[index];
    const PathPortalLink *link = FindLink(build->links, LinkKey(portal.id, portal.target));
    if (!link)
        return t;
    const double top = std::min(link->topY, t->high.y);
    const double bottom = std::max(link->bottomY, t->low.y);
    if (top < bottom) {  // no overlap: that side is a wall
        SidePortal(t, side) = kPathNoPortal;
        return t;
    }
    if (top != t->high.y)
        t = CutAt(build, t, link->topX, link->topY, side, true);
    if (bottom != t->low.y)
        t = CutAt(build, t, link->bottomX, link->bottomY, side, false);
    return t;
}

void AddTag(PathBuild *build, PathBuildPortalSide *side, Trapezoid *t) {
    auto *tag = new (build->tagPool.Alloc()) TrapezoidTag{t, side->tags};
    side->tags = tag;
    ++side->count;
}

void ReleaseTags(PathBuild *build, PathBuildPortalSide *side) {
    for (TrapezoidTag *tag = side->tags; tag;) {
        TrapezoidTag *next = tag->next;
        build->tagPool.Free(tag);
        tag = next;
    }
    side->tags = nullptr;
    side->count = 0;
}

void AddLink(PathBuild *build, uint32_t portalId, double topX, double topY, double bottomX, double bottomY) {
    const uint32_t key = LinkKey(portalId, build->map);
    auto *link = new (build->links->pool.Alloc()) PathPortalLink{};
    link->key = key;
    link->topX = topX;
    link->topY = topY;
    link->bottomX = bottomX;
    link->bottomY = bottomY;
    HashInsert(&build->links->table, link, LinkHash(key));
}

// Moves the side's trapezoids into the map's portal trapezoid array, highest
// first, and keeps the run that starts at the top.
void PathFinishPortalSide(PathBuild *build, uint32_t portalIndex, uint32_t sideIndex) {
    PathBuildPortalSide &side = build->portals.data[portalIndex].side[sideIndex];
    CArray<Trapezoid *> &list = build->portalTrapezoids;
    const uint32_t first = list.count;
    // The tags run newest first: take them back into list order.
    for (TrapezoidTag *tag = side.tags; tag; tag = tag->next)
        ArrayPush(&list, tag->trapezoid);
    std::reverse(list.data + first, list.data + list.count);
    ReleaseTags(build, &side);
    std::stable_sort(list.data + first, list.data + list.count, [](const Trapezoid *a, const Trapezoid *b) {
        if (a->high.y != b->high.y)
            return a->high.y > b->high.y;
        return a->high.x > b->high.x;
    });
    uint32_t end = first + 1;
    while (end < list.count && std::fabs(list.data[end]->high.y - list.data[end - 1]->low.y) <= kPathBuildEps)
        ++end;
    ArrayTruncate(&list, end);
    side.count = end - first;
    side.first = first;
    const PathBuildPortal &portal = build->portals.data[portalIndex];
    if (portal.target != build->map) {
        const Trapezoid *top = list.data[first];
        const Trapezoid *bottom = list.data[end - 1];
        const bool left = sideIndex == kSideLeft;
        AddLink(build, portal.id, left ? top->highLeftX : top->highRightX, top->high.y,
                left ? bottom->lowLeftX : bottom->lowRightX, bottom->low.y);
    }
}

// A portal with trapezoids on both sides. Inside one map it becomes two
// portals (the copy takes the left-hand trapezoids); toward another map it
// cannot be paired and fails the map.
void SplitDualPortal(PathBuild *build, uint32_t index) {
    PathBuildPortal &portal = build->portals.data[index];
    if (portal.target != build->map) {
        const Trapezoid *first = portal.side[kSideLeft].tags->trapezoid;
        LogPrintf(2, "Failure: Dual-sided portal singleton at (%f, %f)", first->highLeftX, first->high.y);
        build->failed = 1;
        return;
    }
    if (build->portals.count >= kPathNoPortal) {
        LogPrintf(2, "Path: too many portals in map %u", build->map);
        build->failed = 1;
        return;
    }
    PathBuildPortal copy = portal;
    copy.side[kSideRight] = PathBuildPortalSide{};
    portal.side[kSideLeft] = PathBuildPortalSide{};
    const uint8_t open = portal.flags & 0x3;
    if (open == 0x1)
        copy.flags = kPathPortalClosed;
    else if (open == 0x2)
        portal.flags = kPathPortalClosed;
    const auto copyIndex = uint16_t(build->portals.count);
    for (TrapezoidTag *tag = copy.side[kSideLeft].tags; tag; tag = tag->next)
        tag->trapezoid->leftPortal = copyIndex;
    ArrayPush(&build->portals, copy);
}

}  // namespace

PathPortalLinks *PathPortalLinksCreate() {
    return new PathPortalLinks;
}

void PathPortalLinksDestroy(PathPortalLinks *links) {
    if (!links)
        return;
    // The links are raw pool storage: unlink them, then the pool goes.
    HashDestroy(&links->table);
    delete links;
}

void PathBuildPortals(PathBuild *build, uint32_t portalCount, const PathPortalDef *portals) {
    ASSERT(portalCount == 0 || portals);
    ArrayTruncate(&build->portals, 0);
    for (uint32_t i = 0; i < portalCount; ++i) {
        PathBuildPortal p{};
        p.target = portals[i].target;
        p.id = portals[i].id;
        p.flags = portals[i].sides;
        ArrayPush(&build->portals, p);
    }
    for (Trapezoid *t = ListFirst(&build->trapezoids); t; t = ListNext(&build->trapezoids, t))
        TakePiecePortals(t);
    // A prop surface's portal sides take the extent the target map gave the
    // same portal.
    if (build->map != 0) {
        CArray<Trapezoid *> pass;
        // Parts cut at a link's ends match as they stand: a second pass
        // finds nothing to cut (the bound only guards against a float tie).
        for (uint32_t round = 0, again = 1; again && round < 4; ++round) {
            ArrayTruncate(&pass, 0);
            for (Trapezoid *t = ListFirst(&build->trapezoids); t; t = ListNext(&build->trapezoids, t))
                ArrayPush(&pass, t);
            again = 0;
            for (Trapezoid *t : pass) {
                Trapezoid *current = t;
                if (current->leftPortal != kPathNoPortal)
                    current = PathMatchPortalSide(build, current, kSideLeft);
                if (current->rightPortal != kPathNoPortal)
                    current = PathMatchPortalSide(build, current, kSideRight);
                again |= current != t ? 1u : 0u;
            }
        }
    }
    for (Trapezoid *t = ListFirst(&build->trapezoids); t; t = ListNext(&build->trapezoids, t)) {
        for (uint32_t side : {kSideLeft, kSideRight}) {
            const uint16_t index = SidePortal(t, side);
            if (index == kPathNoPortal)
                continue;
            if (index >= build->portals.count) {
                LogPrintf(2, "Path: a segment of map %u names portal %u of %u", build->map, uint32_t(index),
                          build->portals.count);
                build->failed = 1;
                SidePortal(t, side) = kPathNoPortal;
                continue;
            }
            AddTag(build, &build->portals.data[index].side[side], t);
        }
    }
    for (uint32_t i = 0; i < build->portals.count;) {
        PathBuildPortal &portal = build->portals.data[i];
        if (build->failed) {
            ReleaseTags(build, &portal.side[0]);
            ReleaseTags(build, &portal.side[1]);
        }
        if (portal.side[0].count && portal.side[1].count) {
            SplitDualPortal(build, i);
            continue;  // the same portal again, now one-sided (or released)
        }
        if (portal.side[kSideRight].count)
            PathFinishPortalSide(build, i, kSideRight);
        else if (portal.side[kSideLeft].count)
            PathFinishPortalSide(build, i, kSideLeft);
        ++i;
    }
}

// ---------------------------------------------------------------------------
// The ten records.
// ---------------------------------------------------------------------------
namespace {

struct MapWriter {
    PathBuild *build = nullptr;
    uint32_t form = 0;
    CArray<uint8_t> *out = nullptr;
    uint32_t counts[8] = {};
    CArray<QueryNodeContainer *> segmentNodes;
    CArray<QueryNodeContainer *> vertexNodes;
    CArray<QueryNodeContainer *> leaves;
};

// Opens a record whose length is filled in by Close.
uint32_t Open(MapWriter *w, uint32_t tag) {
    uint32_t lengthPos = 0;
    MsChunkWriteTag(w->form, tag, 0, &lengthPos, w->out);
    return lengthPos;
}

void Close(MapWriter *w, uint32_t lengthPos) {
    MsChunkPatchLength(w->form, lengthPos, w->out);
}

uint32_t TrapIndex(const Trapezoid *t) {
    return t ? t->index : kOutNone;
}

uint32_t NodeNumber(const QueryNodeContainer *node) {
    if (!node)
        return kOutNone;
    switch (node->kind) {
    case IPath::IBuild::kQueryNodeSegment:
        return node->number;
    case IPath::IBuild::kQueryNodeVertex:
        return kOutVertexBase + node->number;
    default:
        return kOutLeafBase + node->number;
    }
}

// The index of the vertex at the point; a point the table lacks fails the
// map (the index written is 0 so that the record keeps its size).
uint32_t VertexIndex(MapWriter *w, double x, double y) {
    const IPath::CVertex *v = PathVertexFind(&w->build->vertices, x, y);
    if (v)
        return v->index;
    LogPrintf(2, "Path: no vertex at (%f, %f) in map %u", x, y, w->build->map);
    w->build->failed = 1;
    return 0;
}

void WriteSeeds(MapWriter *w) {
    const uint32_t at = Open(w, 11);
    for (const PathBuildSeed &seed : w->build->seeds) {
        ByteWriteF32(w->out, float(seed.x));
        ByteWriteF32(w->out, float(seed.y));
    }
    Close(w, at);
    w->counts[0] = w->build->seeds.count;
}

void WriteVertices(MapWriter *w) {
    const uint32_t at = Open(w, 1);
    uint32_t index = 0;
    CList<IPath::CVertex> &all = w->build->vertices.table.all;
    for (IPath::CVertex *v = ListFirst(&all); v; v = ListNext(&all, v)) {
        v->index = index++;
        ByteWriteF32(w->out, float(v->x));
        ByteWriteF32(w->out, float(v->y));
    }
    Close(w, at);
    w->counts[1] = index;
}

bool Unbounded(const Trapezoid &t) {
    const double inf = INFINITY;
    return t.highLeftX == -inf || t.lowLeftX == -inf || t.highRightX == inf || t.lowRightX == inf ||
           t.high.y == inf || t.low.y == -inf;
}

void WriteTrapezoids(MapWriter *w) {
    CList<Trapezoid> &list = w->build->trapezoids;
    uint32_t index = 0;
    for (Trapezoid *t = ListFirst(&list); t; t = ListNext(&list, t))
        t->index = index++;
    const uint32_t at = Open(w, 2);
    for (Trapezoid *t = ListFirst(&list); t; t = ListNext(&list, t)) {
        for (const Trapezoid *n : {t->high1, t->high2, t->low1, t->low2})
            ByteWriteU32(w->out, TrapIndex(n));
        ByteWriteU16(w->out, t->leftPortal);
        ByteWriteU16(w->out, t->rightPortal);
        const float yLow = float(t->low.y);
        const float yHigh = std::max(float(t->high.y), yLow);
        const float xHighLeft = float(t->highLeftX);
        const float xLowLeft = float(t->lowLeftX);
        ByteWriteF32(w->out, yHigh);
        ByteWriteF32(w->out, yLow);
        ByteWriteF32(w->out, xHighLeft);
        ByteWriteF32(w->out, std::max(float(t->highRightX), xHighLeft));
        ByteWriteF32(w->out, xLowLeft);
        ByteWriteF32(w->out, std::max(float(t->lowRightX), xLowLeft));
        if (Unbounded(*t)) {
            LogPrintf(2, "Failure: Infinite trapezoid bounds");
            w->build->failed = 1;
        }
    }
    Close(w, at);
    w->counts[2] = index;
}

// Numbers the graph depth first (child B before child A), each node once,
// per kind, and writes the root's kind.
void WriteRoot(MapWriter *w) {
    QueryNodeContainer *root = w->build->root;
    const uint32_t at = Open(w, 3);
    const uint8_t kind = root ? root->kind : uint8_t(IPath::IBuild::kQueryNodeLeaf);
    ArrayAppendBytes(w->out, &kind, 1);
    Close(w, at);
    if (!root)
        return;
    CArray<QueryNodeContainer *> stack;
    ArrayPush(&stack, root);
    while (stack.count) {
        QueryNodeContainer *node = stack.data[--stack.count];
        if (node->flags & IPath::IBuild::kQueryNumbered)
            continue;
        node->flags |= IPath::IBuild::kQueryNumbered;
        CArray<QueryNodeContainer *> *kindList = node->kind == IPath::IBuild::kQueryNodeSegment ? &w->segmentNodes
                                                 : node->kind == IPath::IBuild::kQueryNodeVertex
                                                     ? &w->vertexNodes
                                                     : &w->leaves;
        node->number = kindList->count;
        ArrayPush(kindList, node);
        if (node->kind != IPath::IBuild::kQueryNodeLeaf) {
            if (node->a)
                ArrayPush(&stack, node->a);
            if (node->b)
                ArrayPush(&stack, node->b);
        }
    }
    for (QueryNodeContainer *node : w->segmentNodes)
        node->flags &= uint8_t(~IPath::IBuild::kQueryNumbered);
    for (QueryNodeContainer *node : w->vertexNodes)
        node->flags &= uint8_t(~IPath::IBuild::kQueryNumbered);
    for (QueryNodeContainer *node : w->leaves)
        node->flags &= uint8_t(~IPath::IBuild::kQueryNumbered);
}

void WriteSegmentNodes(MapWriter *w) {
    const uint32_t at = Open(w, 4);
    for (const QueryNodeContainer *node : w->segmentNodes) {
        ByteWriteU32(w->out, VertexIndex(w, node->piece.x0, node->piece.y0));
        ByteWriteU32(w->out, VertexIndex(w, node->piece.x1, node->piece.y1));
        ByteWriteU32(w->out, NodeNumber(node->a));
        ByteWriteU32(w->out, NodeNumber(node->b));
    }
    Close(w, at);
    w->counts[3] = w->segmentNodes.count;
}

void WriteVertexNodes(MapWriter *w) {
    const uint32_t at = Open(w, 5);
    for (const QueryNodeContainer *node : w->vertexNodes) {
        ByteWriteU32(w->out, VertexIndex(w, node->point.x, node->point.y));
        ByteWriteU32(w->out, NodeNumber(node->a));
        ByteWriteU32(w->out, NodeNumber(node->b));
    }
    Close(w, at);
    w->counts[4] = w->vertexNodes.count;
}

void WriteLeaves(MapWriter *w) {
    const uint32_t at = Open(w, 6);
    for (const QueryNodeContainer *node : w->leaves)
        ByteWriteU32(w->out, TrapIndex(node->trapezoid));
    Close(w, at);
    w->counts[5] = w->leaves.count;
}

void WritePortalList(MapWriter *w) {
    const uint32_t at = Open(w, 10);
    for (const Trapezoid *t : w->build->portalTrapezoids)
        ByteWriteU32(w->out, TrapIndex(t));
    Close(w, at);
    w->counts[7] = w->build->portalTrapezoids.count;
}

void WritePortals(MapWriter *w) {
    const uint32_t at = Open(w, 9);
    for (const PathBuildPortal &portal : w->build->portals) {
        const PathBuildPortalSide *side = portal.side[kSideRight].count ? &portal.side[kSideRight]
                                          : portal.side[kSideLeft].count ? &portal.side[kSideLeft]
                                                                         : nullptr;
        if (side == &portal.side[kSideRight] && portal.side[kSideLeft].count) {
            LogPrintf(2, "Path: portal %u of map %u has trapezoids on both sides", uint32_t(portal.id),
                      w->build->map);
            w->build->failed = 1;
        }
        const uint32_t count = side ? side->count : 0;
        const uint32_t first = side ? side->first : 0;
        if (count >= kPathMaxPortalTrapezoids || first > 0xFFFF) {
            LogPrintf(2, "Path: portal %u of map %u borders %u trapezoids", uint32_t(portal.id), w->build->map,
                      count);
            w->build->failed = 1;
        }
        ByteWriteU16(w->out, uint16_t(count));
        ByteWriteU16(w->out, uint16_t(first));
        ByteWriteU16(w->out, portal.target);
        ByteWriteU16(w->out, portal.id);
        ArrayAppendBytes(w->out, &portal.flags, 1);
    }
    Close(w, at);
    w->counts[6] = w->build->portals.count;
}

}  // namespace

int PathBuildWrite(PathBuild *build, uint32_t form, CArray<uint8_t> *out) {
    ASSERT(build && out);
    MapWriter w;
    w.build = build;
    w.form = form;
    w.out = out;
    uint32_t countsPos = 0;
    MsChunkWriteTag(form, 0, 32, &countsPos, out);
    const uint32_t countsAt = out->count;
    for (uint32_t i = 0; i < 8; ++i)
        ByteWriteU32(out, 0);
    WriteSeeds(&w);
    WriteVertices(&w);
    WriteTrapezoids(&w);
    WriteRoot(&w);
    WriteSegmentNodes(&w);
    WriteVertexNodes(&w);
    WriteLeaves(&w);
    WritePortalList(&w);
    WritePortals(&w);
    for (uint32_t i = 0; i < 8; ++i) {
        for (uint32_t b = 0; b < 4; ++b)
            out->data[countsAt + 4 * i + b] = uint8_t(w.counts[i] >> (8 * b));
    }
    return build->failed ? 0 : 1;
}

int PathBuildRun(PathBuild *build, uint32_t segmentCount, const PathSegment *segments, uint32_t portalCount,
                 const PathPortalDef *portals, uint32_t seedCount, const PathBuildSeed *seeds,
                 MsProgress *progress) {
    // The trapezoids take 0.8 and 0.1 of the map's share themselves; the
    // portals the rest.
    const int built = PathBuildTrapezoids(build, segmentCount, segments, seedCount, seeds, progress);
    if (!built || build->failed)
        return 0;
    if (progress)
        MsProgressPush(progress, 0.1f);
    PathBuildPortals(build, portalCount, portals);
    if (progress)
        MsProgressPop(progress);
    return build->failed ? 0 : 1;
}

int PathBuildMap(uint32_t form, uint32_t map, uint32_t segmentCount, const PathSegment *segments,
                 uint32_t portalCount, const PathPortalDef *portals, uint32_t seedCount, const PathBuildSeed *seeds,
                 MsProgress *progress, PathPortalLinks *links, CArray<uint8_t> *out) {
    PathBuild *build = PathBuildInit(map, links);
    int ok = PathBuildRun(build, segmentCount, segments, portalCount, portals, seedCount, seeds, progress);
    if (ok)
        ok = PathBuildWrite(build, form, out);
    PathBuildFree(build);
    return ok;
}
