// The driver of the pathing-map build: the props' pathing points turned into
// boundary segments, portal definitions and seeds, and the build of every
// pathing map in map-index order into the maps' record of the full form.
//
// The points come from downloaded map data: a jump in map index or a map
// that does not build fails the whole build with a level-2 line, and the
// expansion reports the map as not expanded.
#include "Base/rtl/ByteReader.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Engine/Path/PathBuildInt.h"
#include "Engine/Path/PathFloodInt.h"
#include "Engine/Services/MsChunk.h"

namespace {

constexpr uint32_t kPointSeed = 0x01;
constexpr uint32_t kPointNoSegment = 0x02;
constexpr uint32_t kPointPortal = 0x04;
constexpr uint32_t kPointSideA = 0x08;
constexpr uint32_t kPointSideB = 0x10;

// The end of the run of records from `first` whose map index is `map`.
template <typename T>
uint32_t RunEnd(const T *records, uint32_t count, uint32_t first, uint32_t map) {
    uint32_t end = first;
    while (end < count && records[end].map == map)
        ++end;
    return end;
}

}  // namespace

void PathAddSegment(const PathPropPoint &p, const PathPropPoint &q, uint32_t firstPortal,
                    CArray<PathSegment> *segments, CArray<PathPortalDef> *portals) {
    PathSegment s = PathSegmentBetween(p.x, p.y, q.x, q.y, uint16_t(p.map), kPathNoPortal);
    const bool qFirst = s.x0 == double(q.x) && s.y0 == double(q.y);  // q the higher end
    if (s.dx == 0 && s.dy == 0) {
        LogPrintf(0, "Degenerate pathing segment at (%g, %g)", s.x0, s.y0);
        return;
    }
    if (p.flags & kPointPortal) {
        s.portal = uint16_t(portals->count - firstPortal);
        const uint8_t r = qFirst ? 1 : 0;
        uint8_t sides = 0;
        if (p.flags & kPointSideA)
            sides |= uint8_t(r + 1);
        if (p.flags & kPointSideB)
            sides |= uint8_t((1 - r) + 1);
        ArrayPush(portals, PathPortalDef{uint16_t(p.map), p.targetMap, p.portalId, sides, {0.0f, 0.0f}});
    }
    ArrayPush(segments, s);
}

void PathPropSegments(uint32_t count, const PathPropPoint *points, CArray<PathSegment> *segments,
                      CArray<PathPortalDef> *portals, CArray<PathBuildSeed> *seeds) {
    ASSERT(count == 0 || points);
    uint32_t firstPortal = portals->count;
    for (uint32_t i = 0; i < count; ++i) {
        const PathPropPoint &p = points[i];
        if (i > 0 && p.map != points[i - 1].map)
            firstPortal = portals->count;
        if (p.flags & kPointSeed) {
            ArrayPush(seeds, PathBuildSeed{p.x, p.y, uint16_t(p.map)});
            continue;
        }
        // The last point of the list has no next point to join.
        if (!(p.flags & kPointNoSegment) && i + 1 < count)
            PathAddSegment(p, points[i + 1], firstPortal, segments, portals);
    }
}

int PathBuildMaps(uint32_t form, uint32_t expectedMaps, uint32_t segmentCount, const PathSegment *segments,
                  uint32_t portalCount, const PathPortalDef *portals, uint32_t seedCount, const PathBuildSeed *seeds,
                  MsProgress *progress, CArray<uint8_t> *out) {
    ASSERT(out && (segmentCount == 0 || segments) && (portalCount == 0 || portals) && (seedCount == 0 || seeds));
    // A portal into a map that will not exist would make a chunk the
    // import refuses.
    const uint32_t mapCount = segmentCount ? segments[segmentCount - 1].map + 1u : 1u;
    for (uint32_t i = 0; i < portalCount; ++i) {
        if (portals[i].map < mapCount && portals[i].target >= mapCount) {
            LogPrintf(2, "Path: portal %u of map %u leads to map %u of %u", uint32_t(portals[i].id),
                      uint32_t(portals[i].map), uint32_t(portals[i].target), mapCount);
            return 0;
        }
    }
    const uint32_t countPos = out->count;
    ByteWriteU32(out, 0);
    PathPortalLinks *links = PathPortalLinksCreate();
    uint32_t built = 0;
    uint32_t segment = 0, portal = 0, seed = 0;
    bool ok = true;
    for (uint32_t map = 0;; ++map) {
        if (map > 0xFFFF) {  // map indices are u16 in every record
            LogPrintf(2, "Path: too many pathing maps");
            ok = false;
            break;
        }
        const uint32_t segmentEnd = RunEnd(segments, segmentCount, segment, map);
        const uint32_t portalEnd = RunEnd(portals, portalCount, portal, map);
        const uint32_t seedEnd = RunEnd(seeds, seedCount, seed, map);
        // The ground's map takes the whole progress share; prop maps are
        // quick beside it.
        if (progress)
            MsProgressPush(progress, map == 0 ? 1.0f : 0.0f);
        const int mapOk = PathBuildMap(form, map, segmentEnd - segment, segments + segment, portalEnd - portal,
                                       portals + portal, seedEnd - seed, seeds + seed, progress, links, out);
        if (progress)
            MsProgressPop(progress);
        if (!mapOk) {
            LogPrintf(2, "Failed to build path map for map index %d", int(map));
            ok = false;
            break;
        }
        ++built;
        segment = segmentEnd;
        portal = portalEnd;
        seed = seedEnd;
        if (segment == segmentCount)
            break;
        if (segments[segment].map != map + 1) {
            LogPrintf(2, "Path: pathing segments jump from map index %u to %u", map, uint32_t(segments[segment].map));
            ok = false;
            break;
        }
    }
    PathPortalLinksDestroy(links);
    if (!ok)
        return 0;
    out->data[countPos + 0] = uint8_t(built);
    out->data[countPos + 1] = uint8_t(built >> 8);
    out->data[countPos + 2] = uint8_t(built >> 16);
    out->data[countPos + 3] = uint8_t(built >> 24);
    if (built < expectedMaps) {
        LogPrintf(2,
                  "This map has %u pathable props but only %u pathing maps were built. This can happen when there "
                  "are props that have nothing but degenerate pathing segments. Check for props that have been "
                  "placed in ways that would invalidate their pathing.  For example a horizontal walkable plane "
                  "that has been rotated making it vertical would cause this error.Check ZorUzoz.log for the "
                  "locations of the degenerate pathing data.",
                  expectedMaps, built);
        return 0;
    }
    return 1;
}
