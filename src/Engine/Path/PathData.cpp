// The pathing maps of a loaded map: the context and its shared set, the
// map switches, the prop look-ups and point location.
#include <algorithm>
#include <cmath>

#include "Base/rtl/ExeBase.h"
#include "Engine/Gr/GrApi.h"
#include "Base/rtl/Log.h"
#include "Engine/Path/PathInt.h"

namespace {

// The map id printed by the diagnostics; 877 (no map) until the map module
// hands its source over.
uint32_t (*g_mapIdSource)() = nullptr;

// The point of the segment a..b nearest to p (a for a zero-length one).
Vec2 NearestOnSegment(const Vec2 &p, float ax, float ay, float bx, float by) {
    const float ex = bx - ax;
    const float ey = by - ay;
    const float lengthSq = ex * ex + ey * ey;
    float t = 0.0f;
    // The guard keeps a zero-length segment from dividing by zero. Otherwise t is the projection
    // of p as a fraction of the length, and the clamp holds it on the segment: for (0,0)..(10,0)
    // and p = (12,3), t = 120/100 = 1.2 becomes 1 and the result is (10,0).
    if (lengthSq > 0.0f) {
        t = ((p.x - ax) * ex + (p.y - ay) * ey) / lengthSq;
        t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    }
    return Vec2{ax + t * ex, ay + t * ey};
}

// Distances stay squared throughout, so a limit has to be squared before it is compared, as
// FindBufferTrapezoid does.
float DistSq(const Vec2 &a, const Vec2 &b) {
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return dx * dx + dy * dy;
}

float SegmentDistSq(const Vec2 &p, float ax, float ay, float bx, float by) {
    return DistSq(p, NearestOnSegment(p, ax, ay, bx, by));
}

// The point of the side nearest to p, its y kept within [yLow, yHigh].
Vec2 ClampToSide(const Vec2 &p, float ax, float ay, float bx, float by, float yLow, float yHigh) {
    Vec2 q = NearestOnSegment(p, ax, ay, bx, by);
    // Rounding in ay + t * ey can put y a hair past an end of the side, so it is bounded once more
    // by the trapezoid's own y values.
    q.y = q.y < yLow ? yLow : (q.y > yHigh ? yHigh : q.y);
    return q;
}

float ClampX(float x, float left, float right) {
    return x < left ? left : (x > right ? right : x);
}

const PathMap *MapOf(const PathContext *context, uint32_t map) {
    ASSERT(context);
    // An index beyond the maps gives null, so callers test the result instead of checking the
    // index first.
    return map < context->set->maps.count ? &context->set->maps.data[map] : nullptr;
}

}  // namespace

// Passing null puts the diagnostics back to 877.
void PathSetMapIdSource(uint32_t (*source)()) {
    g_mapIdSource = source;
}

uint32_t PathCurrentMapId() {
    return g_mapIdSource ? g_mapIdSource() : 877;
}

// ---------------------------------------------------------------------------
// The set and the context.
// ---------------------------------------------------------------------------
PathMapSet *PathMapSetCreate(const uint32_t *guid) {
    // guid must point at four 32-bit words, which are copied into the set.
    ASSERT(guid);
    auto *set = new PathMapSet;
    for (uint32_t i = 0; i < 4; ++i)
        set->guid[i] = guid[i];
    return set;
}

void PathMapSetAddRef(PathMapSet *set) {
    // The count must still be above zero: a set whose last reference is gone cannot be taken up
    // again.
    ASSERT(set && set->references);
    ++set->references;
}

void PathMapSetRelease(PathMapSet *set) {
    ASSERT(set && set->references);
    if (--set->references)
        return;
    // Only the release that brings the count to zero gets here. The blocks go first, because the
    // array holding their pointers goes with the set.
    for (PathMap &map : set->maps)
        MemFree(map.block);
    delete set;
}

// These tables are indexed by map number and by node id, so they must be sized again whenever the
// set's maps or nodeTotal change. Until then the asserts on mapFlags and the marks in
// FindBufferTrapezoid work with the old sizes.
void PathContextSizeTables(PathContext *context) {
    const PathMapSet *set = context->set;
    ArraySetCount(&context->mapFlags, set->maps.count, 1);
    ArraySetCount(&context->visitedMark, set->nodeTotal + 1, 1);
    // FindBufferTrapezoid raises the stamp before using it, so the first search after this runs
    // with stamp 1.
    context->visitedStamp = 0;
}

PathContext *PathCreate(const uint32_t *guid, uint32_t seedCount, const PathSeed *seeds) {
    ASSERT(seedCount == 0 || seeds);
    auto *context = new PathContext;
    context->set = PathMapSetCreate(guid);
    for (uint32_t i = 0; i < seedCount; ++i)
        ArrayPush(&context->set->seeds, seeds[i]);
    // This reads context->set, so it has to come after the set is attached.
    PathContextSizeTables(context);
    return context;
}

void PathDestroy(PathContext *context) {
    ASSERT(context);
    // The search state is opaque here and is released only through the function stored beside it;
    // this happens while the set is still held.
    if (context->searchFree && context->search)
        context->searchFree(context->search);
    PathDisplayRelease(context);
    // This gives up only the context's own reference; the maps survive for as long as someone else
    // holds the set.
    PathMapSetRelease(context->set);
    delete context;
}

PathTrapezoid *PathTrapezoidFromRef(const PathContext *context, uint32_t reference) {
    const PathMapSet *set = context->set;
    // References count from 1 so that 0 can mean no trapezoid: reference 1 is element 0, and a
    // reference equal to the count is the last element. Anything larger gives null.
    return reference && reference <= set->trapezoidById.count ? set->trapezoidById.data[reference - 1] : nullptr;
}

// ---------------------------------------------------------------------------
// Queries and switches.
// ---------------------------------------------------------------------------
uint32_t PathMapCount(const PathContext *context) {
    ASSERT(context);
    return context->set->maps.count;
}

uint32_t PathIsEmpty(const PathContext *context) {
    return PathMapCount(context) == 0;
}

// Returns 0 when there is no entry for the pair, which is also the index of the ground map.
uint32_t PathFindPropMap(const PathContext *context, uint32_t propIndex, uint32_t subMap) {
    ASSERT(context);
    // Each half of the key has 16 bits. Without this test prop 0 with sub-map 0x10000 would give
    // the same key as prop 1 with sub-map 0.
    if (propIndex > 0xFFFF || subMap > 0xFFFF)
        return 0;
    const uint32_t key = propIndex << 16 | subMap;
    const CArray<PathPropEntry> &index = context->set->propIndex;
    uint32_t low = 0, high = index.count;
    // A lower-bound search, which needs the entries in ascending key order. It ends on the first
    // entry whose key is not below the wanted one; prop 3 with sub-map 2, for instance, looks for
    // 0x00030002.
    while (low < high) {
        const uint32_t mid = (low + high) / 2;
        if (index.data[mid].key < key)
            low = mid + 1;
        else
            high = mid;
    }
    // low equals the count when the index is empty or every key is smaller, so the bound is tested
    // before the entry is read.
    return low < index.count && index.data[low].key == key ? index.data[low].map : 0;
}

int PathGetProp(const PathContext *context, uint32_t map, uint32_t *propIndex, uint32_t *subMap) {
    ASSERT(propIndex && subMap);
    *propIndex = 0xFFFFFFFF;
    *subMap = 0xFFFFFFFF;
    const PathMap *record = MapOf(context, map);
    if (!record) {
        const uint32_t *g = context->set->guid;
        LogPrintf(1, "PathGetProp: Map=%d (guid=%08x-%08x-%08x-%08x)", int32_t(map), g[0], g[1], g[2], g[3]);
        LogPrintf(1, "PathGetProp: mission=%d map=%d", int32_t(PathCurrentMapId()), int32_t(map));
        return 0;
    }
    *propIndex = uint32_t(record->prop);
    *subMap = uint32_t(record->subMap);
    // A negative prop marks a map that belongs to no prop. The outputs are still written in that
    // case, so the return value decides whether they mean anything.
    return record->prop >= 0;
}

void PathMapDisable(PathContext *context, uint32_t map) {
    ASSERT(context);
    ASSERTMSG(map < context->mapFlags.count, "pathing map index beyond the maps");
    // The flags live in the context and not in the shared set, so contexts sharing one set switch
    // their maps independently. FindTrapezoid and FindBufferTrapezoid do not read the flag: a
    // disabled map still answers point location.
    context->mapFlags.data[map] |= kPathMapDisabled;
}

void PathMapEnable(PathContext *context, uint32_t map) {
    ASSERT(context);
    ASSERTMSG(map < context->mapFlags.count, "pathing map index beyond the maps");
    context->mapFlags.data[map] &= ~kPathMapDisabled;
}

uint32_t PathMapFlags(const PathContext *context, uint32_t map) {
    ASSERT(context);
    ASSERTMSG(map < context->mapFlags.count, "pathing map index beyond the maps");
    return context->mapFlags.data[map];
}

void PathSetMapRect(PathContext *context, const MapRect &rect) {
    ASSERT(context);
    context->rect = rect;
}

bool PathIsInSync(const PathContext *context) {
    ASSERT(context);
    return !context->set->outOfSync;
}

// ---------------------------------------------------------------------------
// Trapezoid geometry.
// ---------------------------------------------------------------------------
bool PathTrapezoidContains(const Vec2 &p, const PathTrapezoid &t) {
    // The y test is strict, so a point exactly on the top or bottom edge is not contained, while
    // the side tests below accept points on the sides. Written as a negated pass, it also turns
    // away a NaN y.
    if (!(t.yLow < p.y && p.y < t.yHigh))
        return false;
    // (low-left - high-left) x (p - high-left) >= 0: not outside the left side.
    const float left = (t.xLowLeft - t.xHighLeft) * (p.y - t.yHigh) - (t.yLow - t.yHigh) * (p.x - t.xHighLeft);
    if (left < 0.0f)
        return false;
    // The same product for the right side, where inside has the opposite sign: for a side at x = 4
    // from y = 10 to 0, the point (1,5) gives 10 * (1 - 4) = -30.
    const float right = (t.xLowRight - t.xHighRight) * (p.y - t.yHigh) - (t.yLow - t.yHigh) * (p.x - t.xHighRight);
    return right <= 0.0f;
}

float PathTrapezoidDistSq(const Vec2 &p, const PathTrapezoid &t) {
    if (PathTrapezoidContains(p, t))
        return 0.0f;
    // From outside, the nearest point lies on the border, so the smallest of the four edge
    // distances is the answer. This also covers points on the top or bottom edge, which the
    // containment test turns away.
    float best = SegmentDistSq(p, t.xHighLeft, t.yHigh, t.xHighRight, t.yHigh);
    const float sides[3] = {SegmentDistSq(p, t.xHighRight, t.yHigh, t.xLowRight, t.yLow),
                            SegmentDistSq(p, t.xLowRight, t.yLow, t.xLowLeft, t.yLow),
                            SegmentDistSq(p, t.xLowLeft, t.yLow, t.xHighLeft, t.yHigh)};
    for (float d : sides)
        best = d < best ? d : best;
    return best;
}

// Takes the nearest point on each of the four edges and keeps the closest. It does not ask whether
// p is inside, so an inner point would be moved to the border too; PathLocateTrapezoid comes here
// only after the exact look-up has failed.
Vec2 PathClampToTrapezoid(const Vec2 &p, const PathTrapezoid &t) {
    Vec2 candidates[4];
    candidates[0] = {ClampX(p.x, t.xHighLeft, t.xHighRight), t.yHigh};
    candidates[1] = {ClampX(p.x, t.xLowLeft, t.xLowRight), t.yLow};
    // The sides' ends pulled inwards, so that a clamped position lies on a
    // side rather than on a corner, where the neighbour's edge begins.
    float highLeft = t.xHighLeft, highRight = t.xHighRight;
    // Both ends move by 0.01, so an edge narrower than 0.02 would have them cross and is left
    // alone. An edge 0..1 becomes 0.01..0.99.
    if (highRight - highLeft >= 0.02f) {
        highLeft += 0.01f;
        highRight -= 0.01f;
    }
    float lowLeft = t.xLowLeft, lowRight = t.xLowRight;
    // Top and bottom are judged separately: a triangle keeps its apex as it is while its base is
    // still narrowed.
    if (lowRight - lowLeft >= 0.02f) {
        lowLeft += 0.01f;
        lowRight -= 0.01f;
    }
    candidates[2] = ClampToSide(p, highRight, t.yHigh, lowRight, t.yLow, t.yLow, t.yHigh);
    candidates[3] = ClampToSide(p, highLeft, t.yHigh, lowLeft, t.yLow, t.yLow, t.yHigh);
    Vec2 best = candidates[0];
    float bestDist = DistSq(p, best);
    for (uint32_t i = 1; i < 4; ++i) {
        const float d = DistSq(p, candidates[i]);
        // Being strict, this settles ties by candidate order: top, bottom, right, left.
        if (d < bestDist) {
            bestDist = d;
            best = candidates[i];
        }
    }
    return best;
}

// ---------------------------------------------------------------------------
// Point location.
// ---------------------------------------------------------------------------
namespace {

void PushNode(PathContext *context, PathLocNode *node) {
    if (node)  // a missing child is skipped
        ArrayPush(&context->locStack, node);
}

// The sign tells the side of the node's line, and both searches take positive as child b and
// negative as child a. For a node at (0,0) with dx = 0 and dy = -10, the point (1,0) gives 10. The
// size is the distance times the segment's length.
float SegmentCross(const PathLocNode &node, const AgentPosition &p) {
    return (p.y - node.y) * node.dx - (p.x - node.x) * node.dy;
}

}  // namespace

// Walks the location graph of the map named by position.plane, comparing exactly and with no
// tolerance. The first leaf reached is the answer, without a containment test of its own, so the
// result is only as good as the graph.
PathTrapezoid *FindTrapezoid(PathContext *context, const AgentPosition &position) {
    const PathMap *map = MapOf(context, position.plane);
    if (!map)
        return nullptr;
    // The stack is scratch space in the context, shared with FindBufferTrapezoid, so one context
    // can run only one search at a time.
    ArrayTruncate(&context->locStack, 0);
    PushNode(context, map->root);
    uint32_t steps = 0;
    PathTrapezoid *found = nullptr;
    while (context->locStack.count) {
        PathLocNode *node = ArrayPop(&context->locStack);
        // No visited marks are kept here, and a tie pushes both children, so this limit is what
        // bounds the walk. Running into it leaves found null.
        if (++steps > kPathLocateStepLimit) {
            LogPrintf(1, "Path: FindTrapezoid loop count exceeded");
            break;
        }
        if (node->kind == kPathNodeLeaf) {
            found = node->trapezoid;
            break;
        }
        if (node->kind == kPathNodeVertex) {
            // Points are ordered by y, then by x. For a vertex at (5,10), (3,11) and (7,10) go to
            // a, while (3,10) and (5,9) go to b.
            if (position.y != node->y)
                PushNode(context, position.y > node->y ? node->a : node->b);
            else if (position.x != node->x)
                PushNode(context, position.x > node->x ? node->a : node->b);
            else {
                // On the vertex itself both children stay possible. The stack is last in, first
                // out, so b is looked at only if the way through a ends at a missing child before
                // reaching a leaf.
                PushNode(context, node->b);
                PushNode(context, node->a);  // examined first
            }
            continue;
        }
        const float cross = SegmentCross(*node, position);
        if (cross > 0.0f)
            PushNode(context, node->b);
        else if (cross < 0.0f)
            PushNode(context, node->a);
        else {
            // On the line itself b is preferred, the reverse of the order used at a vertex.
            PushNode(context, node->a);
            PushNode(context, node->b);  // examined first
        }
    }
    ArrayTruncate(&context->locStack, 0);
    return found;
}

// Finds the nearest trapezoid closer than kPathBufferDistance. It follows both children wherever
// the position is within that distance of the dividing line, since a near trapezoid may lie on the
// far side, and it measures each leaf it meets.
PathTrapezoid *FindBufferTrapezoid(PathContext *context, const AgentPosition &position) {
    const PathMap *map = MapOf(context, position.plane);
    if (!map)
        return nullptr;
    // A fresh stamp empties the visited set; on its wrap the marks restart.
    if (++context->visitedStamp == 0) {
        // Zero is never used as a stamp, so cleared marks cannot look visited. Without the
        // clearing, marks from before the wrap could match a new stamp and hide nodes.
        for (uint32_t &mark : context->visitedMark)
            mark = 0;
        context->visitedStamp = 1;
    }
    const uint32_t stamp = context->visitedStamp;
    const Vec2 point{position.x, position.y};
    const float limit = kPathBufferDistance;
    ArrayTruncate(&context->locStack, 0);
    PushNode(context, map->root);
    uint32_t steps = 0;
    PathTrapezoid *best = nullptr;
    // Leaves must beat this strictly, so a trapezoid exactly at the limit is not returned.
    float bestDist = limit * limit;
    while (context->locStack.count) {
        PathLocNode *node = ArrayPop(&context->locStack);
        if (++steps > kPathLocateStepLimit) {
            LogPrintf(1, "Path: FindBufferTrapezoid loop count exceeded");
            // A search cut short may not have met the nearest trapezoid, so its partial result is
            // dropped.
            best = nullptr;
            break;
        }
        // Nodes can be reached through several parents, and the mark lets each be handled once. It
        // is set on popping, so a node may wait on the stack twice, and the repeat still counts as
        // a step. Ids must lie below nodeTotal + 1, the size set in PathContextSizeTables.
        uint32_t &mark = context->visitedMark.data[node->id];
        if (mark == stamp)
            continue;
        mark = stamp;
        if (node->kind == kPathNodeLeaf) {
            const float d = PathTrapezoidDistSq(point, *node->trapezoid);
            // Nothing can be nearer than zero, so the rest of the stack need not be looked at.
            if (d == 0.0f) {
                best = node->trapezoid;
                break;
            }
            if (d < bestDist) {
                bestDist = d;
                best = node->trapezoid;
            }
            continue;
        }
        if (node->kind == kPathNodeVertex) {
            const float d = position.y - node->y;
            // Only y is compared here. If the limit were 2 and the vertex at y = 10, a position at
            // y = 13 would follow a alone, 11 both, and 7 b alone.
            if (d > limit)
                PushNode(context, node->a);
            else {
                PushNode(context, node->b);
                if (d >= -limit)
                    PushNode(context, node->a);
            }
            continue;
        }
        const float length = std::sqrt(node->dx * node->dx + node->dy * node->dy);
        const float cross = SegmentCross(*node, position);
        // Dividing by the length turns the product into a signed distance comparable with the
        // limit: dx = 3, dy = -4 and a product of 10 give 10/5 = 2. A zero-length segment has a
        // product of 0, so both children are followed.
        const float d = length > 0.0f ? cross / length : cross;
        if (d > limit)
            PushNode(context, node->b);
        else {
            PushNode(context, node->a);
            if (d >= -limit)
                PushNode(context, node->b);
        }
    }
    ArrayTruncate(&context->locStack, 0);
    return best;
}

PathTrapezoid *PathLocateTrapezoid(PathContext *context, const AgentPosition &position, AgentPosition *out) {
    ASSERT(out);
    *out = AgentPosition{position.x, position.y, position.plane, 0};
    // An exact hit leaves the coordinates as given, which PathIsPosOpen relies on.
    if (PathTrapezoid *exact = FindTrapezoid(context, position)) {
        out->trapezoid = PathTrapezoidRef(exact);
        return exact;
    }
    PathTrapezoid *near = FindBufferTrapezoid(context, position);
    if (!near)
        return nullptr;
    // The buffered hit lies outside the trapezoid found, so the position is moved onto its border.
    // The plane stays the same, and if neither search succeeds, out keeps the input point with
    // trapezoid 0.
    const Vec2 clamped = PathClampToTrapezoid(Vec2{position.x, position.y}, *near);
    out->x = clamped.x;
    out->y = clamped.y;
    out->trapezoid = PathTrapezoidRef(near);
    return near;
}

uint32_t PathLocate(PathContext *context, const AgentPosition &position, AgentPosition *out) {
    return PathTrapezoidRef(PathLocateTrapezoid(context, position, out));
}

int PathFindTrapezoid(PathContext *context, const MapPoint &point, uint32_t *trapezoid) {
    ASSERT(trapezoid);
    // Uses the exact look-up alone, so a point that PathLocate would pull in from the buffer
    // distance can be missed here.
    const PathTrapezoid *found = FindTrapezoid(context, PathPositionOf(point));
    *trapezoid = PathTrapezoidRef(found);
    return found != nullptr;
}

uint32_t PathIsPosOpen(PathContext *context, const MapRect &rect, const AgentPosition &position) {
    AgentPosition located;
    if (!PathLocateTrapezoid(context, position, &located))
        return 0;
    // Any change means the point was clamped from outside the walkable area. Exact comparison is
    // right because an exact hit copies the coordinates unchanged.
    if (located.x != position.x || located.y != position.y)
        return 0;
    return !PathObstacleHit(context->set->obstacles, rect, Vec2{position.x, position.y});
}

uint32_t PathIsPointOpen(PathContext *context, const MapParams *settings, const MapPoint &point) {
    ASSERT(settings);
    // The rectangle comes from the settings; the one stored by PathSetMapRect plays no part.
    return PathIsPosOpen(context, settings->rect, PathPositionOf(point));
}

// ---------------------------------------------------------------------------
// The debug display: the ground map's walls as vertical quads and the
// obstacles as columns, in one model of one solid colour.
// ---------------------------------------------------------------------------
namespace {

constexpr float kDisplayWallHalfHeight = 100.0f;
// A quad takes 6 indices and 4 vertices, so a full geoset holds 10000 quads and 40000 vertices,
// which 16-bit indices can still address.
constexpr uint32_t kDisplayGeosetIndices = 60000;
constexpr uint32_t kDisplayColumnSides = 16;
constexpr uint32_t kDisplayDefaultColor = 0xFFFF2020;

float (*g_altitudeSource)(const MapPoint &point) = nullptr;

float DisplayAltitude(float x, float y) {
    // Without a source the whole display lies at altitude 0.
    return g_altitudeSource ? g_altitudeSource(MapPoint{x, y, 0}) : 0.0f;
}

void PushWall(CArray<PathWall> *walls, float x0, float y0, float x1, float y1) {
    if (x0 != x1 || y0 != y1)  // zero-length pieces are skipped
        ArrayPush(walls, PathWall{x0, y0, x1, y1});
}

// The parts of an edge [left, right] at y that no neighbour's facing edge
// covers.
void PushUncovered(CArray<PathWall> *walls, float left, float right, float y, PathTrapezoid *const neighbours[2],
                   bool neighbourAbove) {
    // from is where the part not yet dealt with begins, so the neighbours must come from left to
    // right. For an edge 0..10 with neighbours 2..4 and 4..8, the walls are 0..2 and 8..10.
    float from = left;
    for (uint32_t i = 0; i < 2; ++i) {
        const PathTrapezoid *n = neighbours[i];
        if (!n)
            continue;
        // A neighbour above touches this edge with its bottom, one below with its top.
        const float nLeft = neighbourAbove ? n->xLowLeft : n->xHighLeft;
        const float nRight = neighbourAbove ? n->xLowRight : n->xHighRight;
        // The minimum stops a neighbour that starts past the edge from stretching the wall: an
        // edge ending at 10 with a neighbour from 12 gets a wall up to 10 only.
        if (nLeft > from)
            PushWall(walls, from, y, std::min(nLeft, right), y);
        from = std::max(from, nRight);
    }
    if (right > from)
        PushWall(walls, from, y, right, y);
}

// vertices and indices are the batch being filled; geosets collects the handles of finished
// batches, which PathDisplayUpdate must close.
struct DisplayBuild {
    CArray<GrBuildVertex> vertices;
    CArray<uint16_t> indices;
    CArray<HHandle> geosets;
};

void CloseGeoset(DisplayBuild *build) {
    // An empty batch makes no geoset, so the closing call after the last wall needs no check.
    if (!build->indices.count)
        return;
    const HGrGeoset geoset = GrGeosetCreate(build->vertices.count, kGrBuildFormat, build->vertices.data,
                                            build->indices.count, build->indices.data, 0);
    // If creation fails, this batch is missing from the display and the remaining ones still go
    // on.
    if (geoset)
        ArrayPush(&build->geosets, HandleOf(geoset));
    // Both arrays restart together, because AddWallQuad numbers its indices from the current
    // vertex count.
    ArrayTruncate(&build->vertices, 0);
    ArrayTruncate(&build->indices, 0);
}

void AddWallQuad(DisplayBuild *build, const PathWall &wall) {
    // Tested before anything is added, so a quad never straddles two geosets: at 59994 indices one
    // more still fits, at 60000 a new batch starts.
    if (build->indices.count + 6 > kDisplayGeosetIndices)
        CloseGeoset(build);
    const float a0 = DisplayAltitude(wall.x0, wall.y0);
    const float a1 = DisplayAltitude(wall.x1, wall.y1);
    const uint16_t base = uint16_t(build->vertices.count);
    // z grows downwards: the top corners have the smaller z.
    const float h = kDisplayWallHalfHeight;
    // The altitude is taken at each end, so the wall follows a slope between them. An end at
    // altitude 50 spans z from -50 to 150.
    const GrBuildVertex corners[4] = {{wall.x0, wall.y0, a0 - h, 0, 0, -1, 0, 0},
                                      {wall.x1, wall.y1, a1 - h, 0, 0, -1, 1, 0},
                                      {wall.x1, wall.y1, a1 + h, 0, 0, -1, 1, 1},
                                      {wall.x0, wall.y0, a0 + h, 0, 0, -1, 0, 1}};
    for (const GrBuildVertex &v : corners)
        ArrayPush(&build->vertices, v);
    for (uint16_t i : {0, 1, 2, 0, 2, 3})
        ArrayPush(&build->indices, uint16_t(base + i));
}

void ReleaseDisplay(PathContext *context) {
    if (context->displayModel) {
        HandleClose(HandleOf(static_cast<HGrModel>(context->displayModel)));
        // Null marks that no model exists: a second release does nothing, and the next
        // PathDisplayUpdate builds a new one.
        context->displayModel = nullptr;
    }
}

}  // namespace

void PathSetAltitudeSource(float (*source)(const MapPoint &point)) {
    g_altitudeSource = source;
}

// Appends to walls without clearing it, and reads only map 0.
void PathDisplayWalls(const PathContext *context, CArray<PathWall> *walls) {
    ASSERT(context && walls);
    ASSERTMSG(context->set->maps.count, "the display needs a pathing map");
    const PathMap &ground = context->set->maps.data[0];
    for (uint32_t i = 0; i < ground.trapezoidCount; ++i) {
        const PathTrapezoid &t = ground.trapezoids[i];
        // A side that carries a portal leads on to another surface, so only sides without one are
        // drawn.
        if (t.leftPortal == kPathNoPortal)
            PushWall(walls, t.xHighLeft, t.yHigh, t.xLowLeft, t.yLow);
        if (t.rightPortal == kPathNoPortal)
            PushWall(walls, t.xHighRight, t.yHigh, t.xLowRight, t.yLow);
        // The flat edges have no portal field; what is open there follows from the neighbours, and
        // only the uncovered rest is a wall.
        PushUncovered(walls, t.xHighLeft, t.xHighRight, t.yHigh, t.high, true);
        PushUncovered(walls, t.xLowLeft, t.xLowRight, t.yLow, t.low, false);
    }
}

void PathDisplayUpdate(PathContext *context, bool show, uint32_t color) {
    ASSERT(context);
    context->displayOn = show;
    if (!show) {
        ReleaseDisplay(context);
        return;
    }
    const HGrMaterial material = GrBuildColorMaterial(color, 0, 0);
    // An existing model is only recoloured. New obstacles or another altitude source show up after
    // the display has been switched off and on again.
    if (context->displayModel) {
        GrModelSetMaterialAll(static_cast<HGrModel>(context->displayModel), material);
        // The material is created before this branch, so each way out from here has to close its
        // handle.
        HandleClose(HandleOf(material));
        return;
    }
    CArray<PathWall> walls;
    PathDisplayWalls(context, &walls);
    DisplayBuild build;
    for (const PathWall &wall : walls)
        AddWallQuad(&build, wall);
    // The last batch is still open after the loop and would be missing from the model without this
    // call.
    CloseGeoset(&build);
    for (const PathObstacle &o : context->set->obstacles.entries) {
        const float altitude = DisplayAltitude(o.x, o.y);
        const float range[2] = {altitude + kDisplayWallHalfHeight, altitude};
        if (const HGrGeoset column = GrBuildCylinder(Vec2{o.x, o.y}, range, o.radius, kDisplayColumnSides))
            ArrayPush(&build.geosets, HandleOf(column));
    }
    if (build.geosets.count) {
        CArray<HGrMaterial> materials;
        // The model takes one material entry per geoset, so the same handle is repeated to keep
        // both arrays equally long.
        for (uint32_t i = 0; i < build.geosets.count; ++i)
            ArrayPush(&materials, material);
        context->displayModel = GrModelCreate(build.geosets.count, build.geosets.data, materials.data, nullptr, nullptr);
    }
    // The local handles are closed whether or not a model was made.
    for (HHandle geoset : build.geosets)
        HandleClose(geoset);
    HandleClose(HandleOf(material));
}

void PathDisplayCollect(const PathContext *context, CArray<void *> *drawList) {
    ASSERT(context && drawList);
    if (context->displayModel)
        ArrayPush(drawList, context->displayModel);
}

void PathDisplayRelease(PathContext *context) {
    ReleaseDisplay(context);
}

// The map module's switch: a map without pathing maps has nothing to draw.
void PathToggleDisplay(PathContext *path, uint32_t on, uint32_t color) {
    ASSERT(path);
    // PathDisplayWalls asserts that a map exists, so without one only the switch is recorded.
    if (!path->set->maps.count) {
        path->displayOn = on ? 1 : 0;
        return;
    }
    // A colour of 0 selects the default, so it cannot be asked for as a colour itself.
    PathDisplayUpdate(path, on != 0, color ? color : kDisplayDefaultColor);
}

uint32_t PathIsDisplayOn(const PathContext *path) {
    ASSERT(path);
    return path->displayOn;
}

void PathRenderDisplay(PathContext *path, CArray<void *> *drawList) {
    PathDisplayCollect(path, drawList);
}
