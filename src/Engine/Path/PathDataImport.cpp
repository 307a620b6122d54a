// The Path chunk: the import of its full form into the pathing maps, the
// expansion of its compact form, and the row's expansion with the build of
// the pathing maps.
//
// The import meets file bytes: every count is checked against the bytes
// left before anything is allocated for it, every index against its array
// and every portal pairing against the portals read so far, and a failure
// anywhere releases the half-built set and gives null.
#include <algorithm>

#include "Base/rtl/ByteReader.h"
#include "Base/rtl/Crc.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Hash.h"
#include "Base/rtl/Log.h"
#include "Engine/Path/PathBuildInt.h"
#include "Engine/Path/PathFloodInt.h"
#include "Engine/Path/PathInt.h"
#include "Engine/Services/MsChunk.h"

namespace {

// Written as the first field of both forms and checked first in each, before any record is looked
// at.
constexpr uint32_t kPathMagic = 0xEEFE704C;
constexpr uint32_t kPathVersion = 12;
// A full form carrying this stamp is refused by ImportHeader even when its magic and version
// match.
constexpr uint32_t kPathBadStamp = 0xFFFFFFFF;
constexpr uint32_t kPathNone = 0xFFFFFFFF;
constexpr uint32_t kChildLeaf = 0x80000000;
constexpr uint32_t kChildVertex = 0x40000000;

// The numbers name the records but do not give their order. The order is set by the calls in
// ReadMap and by the step tables: points (11) come straight after counts (0), and seeds (7) come
// before maps (8).
enum : uint32_t {
    kTagCounts = 0,
    kTagVertices = 1,
    kTagTrapezoids = 2,
    kTagRoot = 3,
    kTagSegments = 4,
    kTagVertexNodes = 5,
    kTagLeaves = 6,
    kTagSeeds = 7,
    kTagMaps = 8,
    kTagPortals = 9,
    kTagPortalList = 10,
    kTagPoints = 11,
    kTagOwners = 12,
    kTagObstacles = 13,
    kTagChecksum = 14,
};

// Record sizes of one pathing map's arrays.
constexpr uint64_t kPointBytes = 8, kVertexBytes = 8, kTrapezoidBytes = 44, kSegmentBytes = 16,
                   kVertexNodeBytes = 12, kLeafBytes = 4, kListBytes = 4, kPortalBytes = 9;
// Counts, points, vertices, trapezoids, root, segments, vertex nodes, leaves, portal list and
// portals. The size checks multiply this by the header size, so it must change together with the
// chain of reads in ReadMap.
constexpr uint64_t kMapRecords = 10;

// One record of the full form whose payload must be exactly `size` bytes:
// a reader over the payload, the cursor moved past it.
bool ReadRecord(const uint8_t **cursor, const uint8_t *end, uint32_t tag, uint64_t size, ByteReader *payload) {
    uint32_t length = 0;
    // An exact match is demanded so that the callers can loop over the payload without testing the
    // bytes left on each read: the size they pass is their count times the record size.
    if (!MsChunkReadTag(kMapFormBloated, cursor, end, tag, &length) || length != size)
        return false;
    *payload = ByteReader(*cursor, length);
    *cursor += length;
    return true;
}

// A record of any length with the given tag.
bool ReadAnyLength(const uint8_t **cursor, const uint8_t *end, uint32_t tag, ByteReader *payload) {
    uint32_t length = 0;
    // The length is not judged here. The callers test for their leading count with Has and then
    // compare the rest with what that count calls for.
    if (!MsChunkReadTag(kMapFormBloated, cursor, end, tag, &length))
        return false;
    *payload = ByteReader(*cursor, length);
    *cursor += length;
    return true;
}

// The portal of each map entered under (portal id | map << 16) while the
// maps are read, so that the second end of a portal finds the first.
struct PortalEntry {
    uint32_t key;
    PathPortal *portal;
    // The link lives inside the entry, and the table in ImportState is built with its offset. An
    // entry must therefore leave the table before it is deleted.
    CHashLink link;
};

// What the import steps share. The id counters run on across the maps, so ids are unique in the
// whole set and not just within one map. The set itself is not released by the destructor:
// PathImport either hands it to the context or releases it.
struct ImportState {
    PathMapSet *set;
    uint32_t trapezoidId = 0;
    // Node ids start at 1 while trapezoid ids start at 0, so no node gets id 0. That is why
    // ImportMaps subtracts one for the node total and not for the trapezoid total.
    uint32_t nodeId = 1;
    CHashTable<PortalEntry> portals{offsetof(PortalEntry, link), 64};
    CArray<PortalEntry *> portalEntries;  // owned
    CArray<Vec2> vertices;                // of the map being read

    ImportState() = default;
    ImportState(const ImportState &) = delete;
    ImportState &operator=(const ImportState &) = delete;
    // Frees only the lookup entries. The portals they point to lie in the blocks of the maps and
    // stay with the set.
    ~ImportState() {
        for (PortalEntry *entry : portalEntries) {
            HashRemove(&portals, entry);
            delete entry;
        }
    }
};

// The map's one block, carved for its arrays (each aligned for pointers).
template <typename T>
T *Carve(uint8_t **at, uint32_t count) {
    T *p = reinterpret_cast<T *>(*at);
    *at += (uint64_t(count) * sizeof(T) + alignof(void *) - 1) / alignof(void *) * alignof(void *);
    return p;
}

// Rounds an array up to a whole number of pointer-sized steps, the same rounding Carve uses to
// advance. With 8-byte pointers, 3 elements of 4 bytes give (12 + 7) / 8 * 8 = 16. If the two
// formulas differed, the carved arrays could run past the block.
uint64_t CarvedBytes(uint64_t count, uint64_t size) {
    return (count * size + alignof(void *) - 1) / alignof(void *) * alignof(void *);
}

// Sizes one block for the arrays of a map and hands out the pieces. The counts come in file order:
// points, vertices, trapezoids, segments, vertex nodes, leaves, portals, portal list. Vertices get
// no piece because they are needed only while the map is read. An array added here needs both a
// term in the sum and a Carve call.
bool AllocateMap(PathMap *map, const uint32_t counts[8]) {
    const uint64_t bytes = CarvedBytes(counts[0], sizeof(PathPoint)) + CarvedBytes(counts[2], sizeof(PathTrapezoid)) +
                           CarvedBytes(uint64_t(counts[3]) + counts[4] + counts[5], sizeof(PathLocNode)) +
                           CarvedBytes(counts[7], sizeof(PathTrapezoid *)) + CarvedBytes(counts[6], sizeof(PathPortal));
    if (bytes > 0xFFFFFFFFu)
        return false;
    // The block is zeroed, which later code relies on: a portal's peer stays null until its other
    // end turns up, and ReadPortals takes a peer that is not null as a sign of an existing pair.
    // With no bytes to hold, the block is null and the counts are zero.
    map->block = bytes ? MEM_ALLOC(size_t(bytes), kMemZero) : nullptr;
    uint8_t *at = static_cast<uint8_t *>(map->block);
    map->pointCount = counts[0];
    map->points = Carve<PathPoint>(&at, counts[0]);
    map->trapezoidCount = counts[2];
    map->trapezoids = Carve<PathTrapezoid>(&at, counts[2]);
    map->segmentCount = counts[3];
    map->segments = Carve<PathLocNode>(&at, counts[3]);
    map->vertexNodeCount = counts[4];
    map->vertexNodes = Carve<PathLocNode>(&at, counts[4]);
    map->leafCount = counts[5];
    map->leaves = Carve<PathLocNode>(&at, counts[5]);
    map->portalListCount = counts[7];
    map->portalList = Carve<PathTrapezoid *>(&at, counts[7]);
    map->portalCount = counts[6];
    map->portals = Carve<PathPortal>(&at, counts[6]);
    return true;
}

// A child reference: none, a leaf (bit 31), a segment node (below bit 30)
// or a vertex node.
bool ResolveChild(const PathMap &map, uint32_t value, PathLocNode **out) {
    *out = nullptr;
    // This test has to come first, since the value for none also has bit 31 set and would
    // otherwise be taken as a leaf index. After it, 0x80000003 is leaf 3, 0x40000002 is vertex
    // node 2 and 5 is segment node 5.
    if (value == kPathNone)
        return true;
    if (value & kChildLeaf) {
        const uint32_t index = value - kChildLeaf;
        if (index >= map.leafCount)
            return false;
        *out = &map.leaves[index];
    } else if (value < kChildVertex) {
        if (value >= map.segmentCount)
            return false;
        *out = &map.segments[value];
    } else {
        // Bit 31 is known to be clear here and the value is at least 0x40000000, so the
        // subtraction cannot wrap.
        const uint32_t index = value - kChildVertex;
        if (index >= map.vertexNodeCount)
            return false;
        *out = &map.vertexNodes[index];
    }
    return true;
}

// Turns a trapezoid index into a pointer within the same map. The target may not have been read
// yet: its address is fixed once AllocateMap has run, so links to later trapezoids work.
bool ResolveNeighbour(const PathMap &map, uint32_t value, PathTrapezoid **out) {
    *out = nullptr;
    if (value == kPathNone)
        return true;
    if (value >= map.trapezoidCount)
        return false;
    *out = &map.trapezoids[value];
    return true;
}

// Must run before the other reads of a map. It sets the counts they size their records by and
// allocates the arrays that their indices are resolved into.
bool ReadCounts(ImportState *state, PathMap *map, const uint8_t **cursor, const uint8_t *end) {
    ByteReader r(nullptr, 0);
    if (!ReadRecord(cursor, end, kTagCounts, 32, &r))
        return false;
    uint32_t counts[8];
    for (uint32_t &c : counts)
        c = r.U32();
    // Every record of the map must fit in what is left of the maps' record:
    // counts that cannot are refused before anything is sized for them.
    const uint64_t needed = (kMapRecords - 1) * kMsChunkFullHeader + 1 + counts[0] * kPointBytes +
                            counts[1] * kVertexBytes + counts[2] * kTrapezoidBytes + counts[3] * kSegmentBytes +
                            counts[4] * kVertexNodeBytes + counts[5] * kLeafBytes + counts[7] * kListBytes +
                            counts[6] * kPortalBytes;
    // The cursor is already past the counts record, so the sum covers the nine other records:
    // their headers, the single root byte and the arrays. One trapezoid and one leaf with nothing
    // else need nine headers plus 1 + 44 + 4 bytes. The sum is 64-bit, so large counts cannot wrap
    // it into a small number.
    if (needed > uint64_t(end - *cursor))
        return false;
    // A count of 65535 still passes, because its highest index is 0xFFFE and does not collide with
    // the mark for a wall.
    if (counts[6] > kPathNoPortal)  // portal indices are u16 with 0xFFFF for a wall
        return false;
    // The ids continue from the maps before, so the running totals are tested and not just the
    // counts of this map. Without this the 32-bit counters could wrap and hand out an id twice.
    if (uint64_t(state->trapezoidId) + counts[2] > 0xFFFFFFF0u ||
        uint64_t(state->nodeId) + counts[3] + counts[4] + counts[5] > 0xFFFFFFF0u)
        return false;
    if (!AllocateMap(map, counts))
        return false;
    ArraySetCount(&state->vertices, counts[1], 0);
    return true;
}

bool ReadPoints(ImportState *, PathMap *map, const uint8_t **cursor, const uint8_t *end) {
    ByteReader r(nullptr, 0);
    if (!ReadRecord(cursor, end, kTagPoints, map->pointCount * kPointBytes, &r))
        return false;
    for (uint32_t i = 0; i < map->pointCount; ++i) {
        map->points[i].x = r.F32();
        map->points[i].y = r.F32();
    }
    return true;
}

// Fills the scratch array that ReadVertexIndex draws from, so it has to run before the segment and
// vertex nodes are read.
bool ReadVertices(ImportState *state, PathMap *, const uint8_t **cursor, const uint8_t *end) {
    ByteReader r(nullptr, 0);
    if (!ReadRecord(cursor, end, kTagVertices, state->vertices.count * kVertexBytes, &r))
        return false;
    for (Vec2 &v : state->vertices) {
        v.x = r.F32();
        v.y = r.F32();
    }
    return true;
}

bool ReadTrapezoids(ImportState *state, PathMap *map, uint32_t mapIndex, const uint8_t **cursor,
                    const uint8_t *end) {
    ByteReader r(nullptr, 0);
    // The 44 bytes are four u32 neighbours, two u16 portal indices and six floats: 16 + 4 + 24.
    // The reads below must keep this order, as nothing in the payload labels the fields.
    if (!ReadRecord(cursor, end, kTagTrapezoids, map->trapezoidCount * kTrapezoidBytes, &r))
        return false;
    for (uint32_t i = 0; i < map->trapezoidCount; ++i) {
        PathTrapezoid &t = map->trapezoids[i];
        t.id = state->trapezoidId++;
        t.map = mapIndex;
        for (PathTrapezoid **neighbour : {&t.high[0], &t.high[1], &t.low[0], &t.low[1]}) {
            if (!ResolveNeighbour(*map, r.U32(), neighbour))
                return false;
        }
        t.leftPortal = r.U16();
        t.rightPortal = r.U16();
        // Only the range can be tested here, as the portals themselves are read at the end of the
        // map. Their count is already known from ReadCounts.
        if ((t.leftPortal != kPathNoPortal && t.leftPortal >= map->portalCount) ||
            (t.rightPortal != kPathNoPortal && t.rightPortal >= map->portalCount))
            return false;
        t.yHigh = r.F32();
        t.yLow = r.F32();
        t.xHighLeft = r.F32();
        t.xHighRight = r.F32();
        t.xLowLeft = r.F32();
        t.xLowRight = r.F32();
        // Ids are given out and pushed in the same order, so the position in this array equals the
        // trapezoid's id. Skipping or reordering a push would break that lookup.
        ArrayPush(&state->set->trapezoidById, &t);
    }
    return true;
}

// Sets the root before any node has been filled in. That works because only the address of the
// first element is taken, and ReadSegments, ReadVertexNodes and ReadLeaves fill the same storage
// afterwards.
bool ReadRoot(ImportState *, PathMap *map, const uint8_t **cursor, const uint8_t *end) {
    ByteReader r(nullptr, 0);
    if (!ReadRecord(cursor, end, kTagRoot, 1, &r))
        return false;
    // The root is record 0 of its kind's array; an unknown kind, or a kind
    // without records, is refused.
    switch (r.U8()) {
    case kPathNodeSegment:
        map->root = map->segmentCount ? &map->segments[0] : nullptr;
        break;
    case kPathNodeVertex:
        map->root = map->vertexNodeCount ? &map->vertexNodes[0] : nullptr;
        break;
    case kPathNodeLeaf:
        map->root = map->leafCount ? &map->leaves[0] : nullptr;
        break;
    default:
        return false;
    }
    // A map without a root fails the import, so every accepted map has at least one node to start
    // from.
    return map->root != nullptr;
}

// Copies the coordinates out instead of keeping a pointer, because ReadMap destroys the vertex
// array once the map is done.
bool ReadVertexIndex(const ImportState &state, ByteReader *r, Vec2 *out) {
    const uint32_t index = r->U32();
    if (index >= state.vertices.count)
        return false;
    *out = state.vertices.data[index];
    return true;
}

bool ReadSegments(ImportState *state, PathMap *map, const uint8_t **cursor, const uint8_t *end) {
    ByteReader r(nullptr, 0);
    if (!ReadRecord(cursor, end, kTagSegments, map->segmentCount * kSegmentBytes, &r))
        return false;
    for (uint32_t i = 0; i < map->segmentCount; ++i) {
        PathLocNode &node = map->segments[i];
        node.kind = kPathNodeSegment;
        node.id = state->nodeId++;
        Vec2 a, b;
        if (!ReadVertexIndex(*state, &r, &a) || !ReadVertexIndex(*state, &r, &b))
            return false;
        node.x = a.x;
        node.y = a.y;
        // The node keeps its first vertex and the difference to the second. Vertices (2, 3) and
        // (5, 7) give x = 2, y = 3, dx = 3, dy = 4.
        node.dx = b.x - a.x;
        node.dy = b.y - a.y;
        if (!ResolveChild(*map, r.U32(), &node.a) || !ResolveChild(*map, r.U32(), &node.b))
            return false;
    }
    return true;
}

// Continues the node numbering where ReadSegments stopped, and ReadLeaves continues it in turn.
// The order of these three calls in ReadMap therefore decides the ids: with 4 segments in the
// first map, its first vertex node gets id 5.
bool ReadVertexNodes(ImportState *state, PathMap *map, const uint8_t **cursor, const uint8_t *end) {
    ByteReader r(nullptr, 0);
    if (!ReadRecord(cursor, end, kTagVertexNodes, map->vertexNodeCount * kVertexNodeBytes, &r))
        return false;
    for (uint32_t i = 0; i < map->vertexNodeCount; ++i) {
        PathLocNode &node = map->vertexNodes[i];
        node.kind = kPathNodeVertex;
        node.id = state->nodeId++;
        Vec2 p;
        if (!ReadVertexIndex(*state, &r, &p))
            return false;
        node.x = p.x;
        node.y = p.y;
        if (!ResolveChild(*map, r.U32(), &node.a) || !ResolveChild(*map, r.U32(), &node.b))
            return false;
    }
    return true;
}

bool ReadLeaves(ImportState *state, PathMap *map, const uint8_t **cursor, const uint8_t *end) {
    ByteReader r(nullptr, 0);
    if (!ReadRecord(cursor, end, kTagLeaves, map->leafCount * kLeafBytes, &r))
        return false;
    for (uint32_t i = 0; i < map->leafCount; ++i) {
        PathLocNode &node = map->leaves[i];
        node.kind = kPathNodeLeaf;
        node.id = state->nodeId++;
        const uint32_t index = r.U32();
        if (index >= map->trapezoidCount)
            return false;
        node.trapezoid = &map->trapezoids[index];
    }
    return true;
}

// Builds the flat list of trapezoid pointers that the portals take their ranges from, so it has to
// be complete before ReadPortals runs.
bool ReadPortalList(ImportState *, PathMap *map, const uint8_t **cursor, const uint8_t *end) {
    ByteReader r(nullptr, 0);
    if (!ReadRecord(cursor, end, kTagPortalList, map->portalListCount * kListBytes, &r))
        return false;
    for (uint32_t i = 0; i < map->portalListCount; ++i) {
        const uint32_t index = r.U32();
        if (index >= map->trapezoidCount)
            return false;
        map->portalList[i] = &map->trapezoids[index];
    }
    return true;
}

// Reads the portals of one map and joins each to its other end if that end has been read already.
// A portal that comes first is only entered in the table, and its peer stays null until the
// partner arrives.
bool ReadPortals(ImportState *state, PathMap *map, uint32_t mapIndex, uint32_t mapCount, const uint8_t **cursor,
                 const uint8_t *end) {
    ByteReader r(nullptr, 0);
    if (!ReadRecord(cursor, end, kTagPortals, map->portalCount * kPortalBytes, &r))
        return false;
    for (uint32_t i = 0; i < map->portalCount; ++i) {
        PathPortal &portal = map->portals[i];
        portal.map = uint16_t(mapIndex);
        portal.trapezoidCount = r.U16();
        const uint32_t first = r.U16();
        portal.target = r.U16();
        portal.id = r.U16();
        portal.flags = r.U8();
        // The range is tested with a 64-bit sum, so first = 10 with 4 trapezoids needs a list of
        // at least 14. The target is tested against the number of maps in the file and not the
        // number read, since it may name a later map.
        if (portal.trapezoidCount >= kPathMaxPortalTrapezoids ||
            uint64_t(first) + portal.trapezoidCount > map->portalListCount || portal.target >= mapCount)
            return false;
        portal.trapezoids = map->portalList + first;
        // The lookup key is built from the target map, while the entry below is stored under the
        // portal's own map. Portal 5 of map 0 leading to map 2 looks for 0x00020005, finds nothing
        // and is stored as 0x00000005. Portal 5 of map 2 leading to map 0 then looks for
        // 0x00000005 and finds it.
        const uint32_t peerKey = uint32_t(portal.id) | uint32_t(portal.target) << 16;
        if (PortalEntry *found = HashFindOwnHash(&state->portals, &PortalEntry::key, peerKey)) {
            if (found->portal->peer)  // that end is paired already
                return false;
            found->portal->peer = &portal;
            portal.peer = found->portal;
        }
        // Entered after the lookup, so that a portal whose target is its own map cannot be paired
        // with itself.
        auto *entry = new PortalEntry{uint32_t(portal.id) | mapIndex << 16, &portal, {}};
        ArrayPush(&state->portalEntries, entry);
        HashInsert(&state->portals, entry, entry->key);
    }
    return true;
}

// Reads the ten records of a map in file order and stops at the first that fails. The order also
// carries the dependencies: counts before all else, vertices before nodes, and the portal list
// before the portals.
bool ReadMap(ImportState *state, uint32_t mapIndex, uint32_t mapCount, const uint8_t **cursor, const uint8_t *end) {
    PathMap *map = &state->set->maps.data[mapIndex];
    // Minus one means no prop. ImportOwners overwrites it for the maps that have an owner entry,
    // and map 0 keeps it.
    map->prop = -1;
    map->subMap = -1;
    const bool ok = ReadCounts(state, map, cursor, end) && ReadPoints(state, map, cursor, end) &&
                    ReadVertices(state, map, cursor, end) && ReadTrapezoids(state, map, mapIndex, cursor, end) &&
                    ReadRoot(state, map, cursor, end) && ReadSegments(state, map, cursor, end) &&
                    ReadVertexNodes(state, map, cursor, end) && ReadLeaves(state, map, cursor, end) &&
                    ReadPortalList(state, map, cursor, end) &&
                    ReadPortals(state, map, mapIndex, mapCount, cursor, end);
    // Done on failure as well as on success, so that no vertices of this map are left for the next
    // one to index.
    ArrayDestroy(&state->vertices);
    return ok;
}

// ---------------------------------------------------------------------------
// The seven steps of the import.
// ---------------------------------------------------------------------------
bool ImportHeader(ImportState *, const uint8_t **cursor, const uint8_t *end) {
    // The three fields are read straight from the cursor with no reader, so this is the only guard
    // for them. It also turns away empty input.
    if (end - *cursor < 12)
        return false;
    const uint32_t magic = LeU32(*cursor);
    const uint32_t version = LeU32(*cursor + 4);
    const uint32_t stamp = LeU32(*cursor + 8);
    *cursor += 12;
    return magic == kPathMagic && version == kPathVersion && stamp != kPathBadStamp;
}

// The seeds are input for the build during the expansion. The import takes the finished maps
// instead and only has to step past the record.
bool ImportSkipSeeds(ImportState *, const uint8_t **cursor, const uint8_t *end) {
    return MsChunkSkip(kMapFormBloated, cursor, end) != 0;
}

bool ImportMaps(ImportState *state, const uint8_t **cursor, const uint8_t *end) {
    ByteReader r(nullptr, 0);
    if (!ReadAnyLength(cursor, end, kTagMaps, &r) || !r.Has(4))
        return false;
    const uint32_t count = r.U32();
    // Map indices are u16 in portals and keys.
    if (count > 0xFFFF || uint64_t(count) * (kMapRecords * kMsChunkFullHeader + 32 + 1) > r.Left())
        return false;
    // The count was first held against the bytes left, with each map needing at least ten headers,
    // 32 bytes of counts and the root byte. The array gets its full size before the first read
    // because portals keep pointers across maps, and it must not grow afterwards.
    ArraySetCount(&state->set->maps, count, 1);
    const uint8_t *at = r.cursor;
    for (uint32_t i = 0; i < count; ++i) {
        if (!ReadMap(state, i, count, &at, r.end))
            return false;
    }
    state->set->trapezoidTotal = state->trapezoidId;
    state->set->nodeTotal = state->nodeId - 1;
    return true;
}

// Gives the maps their props and builds the sorted index from prop and sub-map to map. Entry i
// belongs to map i, so there may be fewer entries than maps but not more. It needs ImportMaps to
// have run, and a set without maps is refused here.
bool ImportOwners(ImportState *state, const uint8_t **cursor, const uint8_t *end) {
    ByteReader r(nullptr, 0);
    if (!ReadAnyLength(cursor, end, kTagOwners, &r) || !r.Has(2))
        return false;
    const uint32_t k = r.U16();
    PathMapSet *set = state->set;
    if (r.Left() != uint64_t(k) * 2 || k > set->maps.count || set->maps.count == 0)
        return false;
    int32_t previous = -1;
    int32_t sub = 0;
    for (uint32_t i = 0; i < k; ++i) {
        // Read before the test for the first entry, as the reader has to move past the ground's
        // value even though it is not used.
        const int32_t prop = r.U16();
        if (i == 0)
            continue;  // the ground's entry
        // Adjacent maps with the same prop are numbered from 0. Owners 0, 7, 7, 9 make map 1 prop
        // 7 sub 0, map 2 prop 7 sub 1 and map 3 prop 9 sub 0, with keys 0x00070000, 0x00070001 and
        // 0x00090000. A prop that returns after another one starts again at 0 and repeats a key,
        // which is why the sort below has to be stable.
        sub = prop == previous ? sub + 1 : 0;
        previous = prop;
        set->maps.data[i].prop = prop;
        set->maps.data[i].subMap = sub;
        ArrayPush(&set->propIndex, PathPropEntry{uint32_t(prop) << 16 | uint32_t(sub), i});
    }
    // The first map entered under a key is the one found.
    std::stable_sort(set->propIndex.begin(), set->propIndex.end(),
                     [](const PathPropEntry &a, const PathPropEntry &b) { return a.key < b.key; });
    return true;
}

bool ImportObstacles(ImportState *state, const uint8_t **cursor, const uint8_t *end) {
    ByteReader r(nullptr, 0);
    if (!ReadAnyLength(cursor, end, kTagObstacles, &r))
        return false;
    const uint8_t *at = r.cursor;
    // The obstacle data must use up its record exactly, so bytes left over fail the import as
    // well.
    return PathObstacleRead(&state->set->obstacles, &at, r.end) && at == r.end;
}

bool ImportChecksum(ImportState *state, const uint8_t **cursor, const uint8_t *end) {
    ByteReader r(nullptr, 0);
    if (!ReadRecord(cursor, end, kTagChecksum, 5, &r))
        return false;
    // The stored checksum is passed over and not compared again, since BloatChecksum did that when
    // it wrote the flag. A set flag does not fail the import; it is only recorded on the set.
    r.U32();
    state->set->outOfSync = r.U8() != 0;
    return true;
}

bool ImportEnd(ImportState *, const uint8_t **cursor, const uint8_t *end) {
    ByteReader r(nullptr, 0);
    return ReadRecord(cursor, end, kMsChunkEndTag, 0, &r);
}

using ImportStep = bool (*)(ImportState *, const uint8_t **, const uint8_t *);

struct ImportStepRow {
    ImportStep step;
    float weight;  // of the caller's progress range
};

// Run from first to last, matching the record order that the expansion writes. The weights add up
// to 1, with nearly all of it on the maps.
constexpr ImportStepRow kImportSteps[] = {
    {ImportHeader, 0.0f},    {ImportSkipSeeds, 0.0f}, {ImportMaps, 0.9f}, {ImportOwners, 0.1f},
    {ImportObstacles, 0.0f}, {ImportChecksum, 0.0f},  {ImportEnd, 0.0f},
};

}  // namespace

// Runs the steps over one shared cursor and wraps the finished set in a context. The caller gets
// null on failure and owns nothing in that case.
PathContext *PathImport(const uint32_t *guid, uint32_t size, const void *data, MsProgress *progress) {
    ASSERT(size == 0 || data);
    ImportState state;
    state.set = PathMapSetCreate(guid);
    const uint8_t *cursor = static_cast<const uint8_t *>(data);
    const uint8_t *end = cursor + size;
    bool ok = true;
    for (const ImportStepRow &row : kImportSteps) {
        if (progress)
            MsProgressPush(progress, row.weight);
        ok = row.step(&state, &cursor, end);
        // Popped before the result is looked at, so that a failing step leaves the progress ranges
        // balanced too.
        if (progress)
            MsProgressPop(progress);
        if (!ok)
            break;
    }
    if (!ok) {
        // The guid is taken from the set, so the message has to be written before the set is
        // released.
        const uint32_t *g = state.set->guid;
        LogPrintf(2, "Path: pathing data of map %08x-%08x-%08x-%08x is corrupt", g[0], g[1], g[2], g[3]);
        PathMapSetRelease(state.set);
        return nullptr;
    }
    auto *context = new PathContext;
    context->set = state.set;
    PathContextSizeTables(context);
    return context;
}

// Missing data is an ordinary case here and gives null without a log line, whereas PathImport
// asserts on a null pointer with a size.
PathContext *PathLoad(const uint32_t *guid, uint32_t size, const void *data, MsProgress *progress) {
    if (!data)
        return nullptr;
    return PathImport(guid, size, data, progress);
}

// ---------------------------------------------------------------------------
// The expansion.
// ---------------------------------------------------------------------------
namespace {

// What the expansion steps share. The seeds go from BloatSeeds to BloatMaps, the owners from
// BloatMaps to BloatOwners, and the checksum gathers over maps and obstacles until BloatChecksum
// compares it. PathBloat fills this by position, so the field order matters.
struct BloatState {
    const MapRect *rect;
    uint32_t placementCount;
    const PathPlacement *placements;
    const PathBuildProcs *build;
    MsProgress *progress;
    CArray<uint8_t> *out;
    CArray<PathSeed> seeds;
    CArray<uint16_t> owners;
    uint32_t checksum = 0;
};

void PushShare(MsProgress *progress, float share) {
    if (progress)
        MsProgressPush(progress, share);
}

void PopShare(MsProgress *progress) {
    if (progress)
        MsProgressPop(progress);
}

// The CRC-32 of the bytes written after the length at lengthPos.
uint32_t RecordCrc(const CArray<uint8_t> &out, uint32_t lengthPos) {
    // Skips the four bytes of the length, so the result is the same before and after the length is
    // patched. The range runs to the end of the output, so this must be called before the next
    // record is written.
    const uint32_t start = lengthPos + 4;
    return CrcCompute(0, out.data + start, out.count - start);
}

// The compact header takes 9 bytes because its version is a single byte, while the full form
// written here takes 12 with a 32-bit version. The stamp is carried over unchanged.
bool BloatHeader(BloatState *s, const uint8_t **cursor, const uint8_t *end) {
    ByteReader r(*cursor, uint64_t(end - *cursor));
    if (!r.Has(9))
        return false;
    const uint32_t magic = r.U32();
    const uint32_t version = r.U8();
    const uint32_t stamp = r.U32();
    *cursor = r.cursor;
    if (magic != kPathMagic || version != kPathVersion)
        return false;
    ByteWriteU32(s->out, kPathMagic);
    ByteWriteU32(s->out, kPathVersion);
    ByteWriteU32(s->out, stamp);
    return true;
}

bool BloatSeeds(BloatState *s, const uint8_t **cursor, const uint8_t *end) {
    if (!MsChunkReadTag(kMapFormStripped, cursor, end, kTagSeeds, nullptr))
        return false;
    // No length is taken from the compact tag, so the reader spans everything that is left, and
    // the cursor is set afterwards to where the reader stopped.
    ByteReader r(*cursor, uint64_t(end - *cursor));
    if (!r.Has(2))
        return false;
    const uint32_t n = r.U16();
    if (!r.Has(uint64_t(n) * 8))
        return false;
    // The size is known beforehand, so no patching is needed: 3 seeds make 2 + 24 = 26 bytes.
    MsChunkWriteTag(kMapFormBloated, kTagSeeds, 2 + 8 * n, nullptr, s->out);
    ByteWriteU16(s->out, uint16_t(n));
    for (uint32_t i = 0; i < n; ++i) {
        const PathSeed seed{r.F32(), r.F32()};
        ArrayPush(&s->seeds, seed);
        ByteWriteF32(s->out, seed.x);
        ByteWriteF32(s->out, seed.y);
    }
    *cursor = r.cursor;
    return true;
}

// The compact form holds no maps, so the cursor is unused and the maps are built from the seeds
// through the caller's two procedures. Gathering has to come before building, and the two split
// this step's progress 0.2 to 0.8.
bool BloatMaps(BloatState *s, const uint8_t **, const uint8_t *) {
    PushShare(s->progress, 0.2f);
    const int gathered = s->build->gather(s->build->user, s->seeds.count, s->seeds.data, s->progress);
    PopShare(s->progress);
    if (!gathered)
        return false;
    uint32_t lengthPos = 0;
    // Written with length 0 because the size is known only after the build. The position of the
    // length is kept so that it can be patched.
    MsChunkWriteTag(kMapFormBloated, kTagMaps, 0, &lengthPos, s->out);
    PushShare(s->progress, 0.8f);
    const int built = s->build->build(s->build->user, s->progress, s->out, &s->owners);
    PopShare(s->progress);
    if (!built)
        return false;
    s->checksum ^= RecordCrc(*s->out, lengthPos);
    MsChunkPatchLength(kMapFormBloated, lengthPos, s->out);
    return true;
}

bool BloatOwners(BloatState *s, const uint8_t **, const uint8_t *) {
    // The count is stored as a u16, so more owners than that would be cut off when written.
    if (s->owners.count > 0xFFFF)
        return false;
    MsChunkWriteTag(kMapFormBloated, kTagOwners, 2 + 2 * s->owners.count, nullptr, s->out);
    ByteWriteU16(s->out, uint16_t(s->owners.count));
    for (uint16_t owner : s->owners)
        ByteWriteU16(s->out, owner);
    return true;
}

// Computes the obstacles from the placements rather than reading them from the compact data. Their
// payload goes into the checksum, unlike those of the seeds and owners.
bool BloatObstacles(BloatState *s, const uint8_t **, const uint8_t *) {
    PathObstacleGrid grid;
    PathObstacleBuild(*s->rect, s->placementCount, s->placements, &grid);
    uint32_t lengthPos = 0;
    MsChunkWriteTag(kMapFormBloated, kTagObstacles, 0, &lengthPos, s->out);
    if (!PathObstacleWrite(grid, s->out))
        return false;
    s->checksum ^= RecordCrc(*s->out, lengthPos);
    MsChunkPatchLength(kMapFormBloated, lengthPos, s->out);
    return true;
}

bool BloatChecksum(BloatState *s, const uint8_t **cursor, const uint8_t *end) {
    if (!MsChunkReadTag(kMapFormStripped, cursor, end, kTagChecksum, nullptr))
        return false;
    ByteReader r(*cursor, uint64_t(end - *cursor));
    if (!r.Has(5))
        return false;
    const uint32_t expected = r.U32();
    // The flag byte of the compact form is read only to move past it; a fresh one is worked out
    // below.
    r.U8();
    *cursor = r.cursor;
    MsChunkWriteTag(kMapFormBloated, kTagChecksum, 5, nullptr, s->out);
    ByteWriteU32(s->out, expected);
    // The flag says whether the maps and obstacles just built match the checksum that came with
    // the data. A mismatch does not stop the expansion, and the expected value is written
    // unchanged.
    const uint8_t outOfSync = s->checksum != expected ? 1 : 0;
    ArrayAppendBytes(s->out, &outOfSync, 1);
    return true;
}

bool BloatEnd(BloatState *s, const uint8_t **cursor, const uint8_t *end) {
    if (!MsChunkReadTag(kMapFormStripped, cursor, end, kMsChunkEndTag, nullptr))
        return false;
    MsChunkWriteTag(kMapFormBloated, kMsChunkEndTag, 0, nullptr, s->out);
    return true;
}

using BloatStep = bool (*)(BloatState *, const uint8_t **, const uint8_t *);

struct BloatStepRow {
    BloatStep step;
    float weight;
};

// The order is both that of the compact records and that of the output. Maps, owners and obstacles
// read nothing from the input, so the checksum record follows directly after the seeds there.
constexpr BloatStepRow kBloatSteps[] = {
    {BloatHeader, 0.0f},    {BloatSeeds, 0.0f},    {BloatMaps, 0.95f}, {BloatOwners, 0.0f},
    {BloatObstacles, 0.05f}, {BloatChecksum, 0.0f}, {BloatEnd, 0.0f},
};

}  // namespace

// Appends the full form to the output and gives 1, or 0 at the first step that fails. The output
// is not cleared on entry or cut back on failure, so after a 0 it may hold a partial form that
// must not be used.
int PathBloat(uint32_t size, const void *data, const MapRect &rect, uint32_t placementCount,
              const PathPlacement *placements, const PathBuildProcs &build, MsProgress *progress,
              CArray<uint8_t> *out) {
    ASSERT(out && (size == 0 || data) && (placementCount == 0 || placements));
    ASSERT(build.gather && build.build);
    BloatState state{&rect, placementCount, placements, &build, progress, out, {}, {}, 0};
    const uint8_t *cursor = static_cast<const uint8_t *>(data);
    const uint8_t *end = cursor + size;
    for (const BloatStepRow &row : kBloatSteps) {
        PushShare(progress, row.weight);
        const bool ok = row.step(&state, &cursor, end);
        PopShare(progress);
        if (!ok) {
            LogPrintf(2, "Path: the pathing data could not be expanded");
            return 0;
        }
    }
    return 1;
}

// ---------------------------------------------------------------------------
// The row's expansion: the gathering and the build of the pathing maps.
// ---------------------------------------------------------------------------
namespace {

// Carries the gathered input from RowGather to RowBuildMaps through the user pointer, as the two
// procedures have no other link.
struct RowBuild {
    const PathBloatInput *input;
    PathBuildInput gathered;
};

int RowGather(void *user, uint32_t seedCount, const PathSeed *seeds, MsProgress *) {
    auto *row = static_cast<RowBuild *>(user);
    return PathGatherBuildInput(*row->input, seedCount, seeds, &row->gathered);
}

int RowBuildMaps(void *user, MsProgress *progress, CArray<uint8_t> *out, CArray<uint16_t> *owners) {
    auto *row = static_cast<RowBuild *>(user);
    const PathBuildInput &g = row->gathered;
    if (!PathBuildMaps(kMapFormBloated, g.propList.count, g.segments.count, g.segments.data, g.portals.count,
                       g.portals.data, g.seeds.count, g.seeds.data, progress, out))
        return 0;
    // The owner list is replaced rather than extended. It is copied in the order of the prop list,
    // since ImportOwners later matches entries to maps by position.
    ArrayTruncate(owners, 0);
    for (uint16_t owner : g.propList)
        ArrayPush(owners, owner);
    return 1;
}

}  // namespace

int PathDataBloat(uint32_t size, const void *data, const PathBloatInput &input, MsProgress *progress,
                  CArray<uint8_t> *out) {
    if (!data)
        return 0;
    // Lives on the stack and is pointed to by the procedures, which is enough because PathBloat
    // calls them only before it returns.
    RowBuild row{&input, {}};
    const PathBuildProcs procs{&row, RowGather, RowBuildMaps};
    return PathBloat(size, data, input.rect, input.placements.count, input.placements.data, procs, progress, out);
}
