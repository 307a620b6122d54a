// The path-map build's inside: the build input (boundary segments, portal
// definitions, seeds), the segment splitting tree and the vertex table, and
// the builder of one pathing map: its trapezoidal map with the
// point-location graph, its portals and the portal links shared by every map
// of a map file.
//
// The build computes in f64. Vertex positions are cut to hundredths
// (PathRoundCoord) before they are compared or written; equal heights are
// compared with a tolerance of 0.01 (kPathBuildEps).
//
// Every record of a builder comes from the builder's own pools and goes
// with it (PathBuildFree). A condition that downloaded geometry can reach
// (an exhausted piece pool, a missing neighbour while threading, a
// horizontal piece asked for an x) logs a level-2 line and sets the
// builder's failure flag: the build stops and the map is not written.
//
// Thread rules: a builder belongs to the expansion that made it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Base/rtl/Array.h"
#include "Base/rtl/Hash.h"
#include "Base/rtl/List.h"
#include "Base/rtl/Math.h"
#include "Base/rtl/Pool.h"
#include "Engine/Path/PathInt.h"
#include "Engine/Services/MsProgress.h"

inline constexpr double kPathBuildEps = 0.01;

// ---------------------------------------------------------------------------
// Build input.
// ---------------------------------------------------------------------------
// A boundary segment. The first end point is the one with the larger y, or
// with equal y the larger x; (dx, dy) = second - first, so dy <= 0.
struct PathSegment {
    double x0, y0;
    double x1, y1;
    double dx, dy;
    uint16_t map;     // 0 the ground, 1.. the props' walkable surfaces
    uint16_t portal;  // index among the map's portal definitions, or kPathNoPortal
};

// One per portal segment.
struct PathPortalDef {
    uint16_t map;     // the map whose boundary holds the portal
    uint16_t target;  // the map it opens into
    uint16_t id;      // shared by the portal's two ends
    uint8_t sides;    // bit 0, bit 1: the open side (see PathBuildPortals)
    float reserved[2];
};

struct PathBuildSeed {
    double x, y;
    uint16_t map;
};

// Everything the gathering hands to the driver.
struct PathBuildInput {
    CArray<PathSegment> segments;
    CArray<PathPortalDef> portals;
    CArray<PathBuildSeed> seeds;
    CArray<uint16_t> propList;  // the owning prop of every map index
};

// trunc(c * 100) * 0.01: the position a vertex is compared and written at.
double PathRoundCoord(double c);

// ---------------------------------------------------------------------------
// The vertex table: one entry per distinct rounded end point of the pieces.
// ---------------------------------------------------------------------------
namespace IPath {
struct CVertex {
    CHashLink link;  // hash, the all-vertices list (newest first), the bucket
    double x, y;     // rounded
    uint32_t index;  // set when the vertices are written
};
}  // namespace IPath

struct PathVertexTable {
    TNodePool<IPath::CVertex> pool;  // first, so that it goes after the table
    CHashTable<IPath::CVertex> table;
    // Large maps have hundreds of thousands of vertices: the buckets keep
    // doubling well past the table's usual limit.
    PathVertexTable() : table(offsetof(IPath::CVertex, link), 8) { table.limit = 1u << 20; }
};

// The vertex at the point's rounded position, or null.
IPath::CVertex *PathVertexFind(const PathVertexTable *table, double x, double y);
// Enters the point's rounded position unless an equal vertex exists; returns
// the vertex there.
IPath::CVertex *PathVertexAdd(PathVertexTable *table, double x, double y);

// ---------------------------------------------------------------------------
// Segment splitting: inserting a segment into one map yields where it must
// be cut (its crossings with earlier segments, the earlier segments' ends on
// it and the ends of collinear overlaps) and drops the parts earlier
// segments cover. The earlier segments (each kept whole, as trimmed when it
// went in) are filed in a uniform grid of about one cell per segment over
// the map's extent, so that a new segment is tested only against those that
// share a cell with it: on a map's boundary loops that is a few each, where
// a partition by the segments' lines copied each segment into every region
// it reached and grew with the square of the map's segments.
//
// Bounds: the grid holds at most 3n + 1 cells for n segments, and the whole
// splitting of a map may take kPathSplitWorkPerSegment x (n + 16) steps
// (cells entered and earlier segments met in them); a map past that is
// refused (PathSplitterInsert returns false, the build logs "Path map too
// dense to split its segments") instead of running on. The benchmark map's
// ground takes 3.3 steps a segment.
// ---------------------------------------------------------------------------
inline constexpr uint32_t kPathSplitWorkPerSegment = 4096;

namespace IPath {
struct RangeEntry {
    double start, end;  // an interval of t covered by collinear segments
};
}  // namespace IPath

// A cut point of the segment being inserted: (x, y) = (x0 + t dx, y0 + t dy),
// except that a cut at an earlier segment's end point takes that point
// exactly. isNew: the point is no end point of an earlier segment (a
// crossing, or an end of the segment itself that no earlier segment shares).
// coveredAfter: the stretch up to the next cut lies on an earlier segment
// and makes no piece.
struct PathSplit {
    double t;
    uint32_t isNew;
    double x, y;
    uint32_t coveredAfter;
};

// One segment filed in one grid cell; next is the cell's previous entry + 1
// (0: none).
struct PathSplitEntry {
    uint32_t segment;
    uint32_t next;
};

struct PathSplitter {
    CArray<PathSegment> kept;           // the trimmed segments, in insertion order
    CArray<uint32_t> cells;             // per cell: its newest entry + 1, 0 when empty
    CArray<PathSplitEntry> entries;
    CArray<uint32_t> tested;            // per kept segment: the last insertion that tested it
    CArray<uint32_t> candidates;        // of the insertion under way
    CArray<IPath::RangeEntry> ranges;   // sorted, disjoint
    CArray<PathSplit> splits{16};
    double originX = 0.0, originY = 0.0, cellSize = 1.0;
    uint32_t columns = 1, rows = 1;
    uint32_t insertion = 0;
    uint64_t work = 0, workLimit = 0;
    uint32_t map = 0;
};

// A splitter for the count segments of one map (the grid is laid over their
// extent; segments outside it still split correctly, in its border cells).
PathSplitter *PathSplitterCreate(uint32_t map, uint32_t count, const PathSegment *segments);
void PathSplitterDestroy(PathSplitter *splitter);  // null is allowed
// Appends the segment's kept cut points, ascending in t, to *out (which the
// caller empties first) and keeps the trimmed segment (*trimmed: from the
// first kept point to the last). Nothing appended: earlier collinear
// segments cover the segment wholly. False when the map's splitting has
// used up its steps (nothing appended, nothing kept).
bool PathSplitterInsert(PathSplitter *splitter, const PathSegment &segment, PathSegment *trimmed,
                        CArray<PathSplit> *out);

// ---------------------------------------------------------------------------
// The trapezoidal map of one pathing map.
// ---------------------------------------------------------------------------
struct PathBuildPoint {
    double x, y;
};

// The part of a segment between two consecutive cut points.
using PathBuildPiece = PathSegment;

namespace IPath::IBuild {
struct QueryNodeContainer;

// Bounded above and below by horizontal edges, on the left and right by
// pieces (null: unbounded). The high edge lies at high.y, the low edge at
// low.y; high and low are the vertices that define them.
struct Trapezoid {
    uint32_t id;     // 1, 2, 3 ... in creation order within the map
    uint32_t index;  // position in the written trapezoid array (the writer sets it)
    Trapezoid *high1, *high2;  // across the high edge, left first; high2 only when two
    Trapezoid *low1, *low2;
    uint16_t leftPortal, rightPortal;  // set by PathBuildPortals
    PathBuildPiece *left, *right;
    double highLeftX, highRightX;
    PathBuildPoint high;
    double lowLeftX, lowRightX;
    PathBuildPoint low;
    QueryNodeContainer *leaf;
    CListLink link;  // the builder's list of all trapezoids, creation order
};

enum : uint8_t {
    kQueryNodeSegment = 0,
    kQueryNodeVertex = 1,
    kQueryNodeLeaf = 2,
};
enum : uint8_t {
    kQueryReached = 0x01,
    kQueryRemovable = 0x02,
    kQueryDegenerateVisited = 0x04,
    kQueryNumbered = 0x08,  // the writer's numbering pass
    kQueryPruneVisited = 0x10,
};

// A node of the point-location graph.
// - Leaf: trapezoid.
// - Vertex node: point; child a holds the high side (greater y, or equal y
//   and greater or equal x), b the low side.
// - Segment node: piece; child a lies left of it, b right
//   ((py - y0) dx - (px - x0) dy > 0 is the right).
struct QueryNodeContainer {
    uint8_t kind;
    uint8_t flags;
    uint32_t id;      // creation order
    uint32_t number;  // the writer's number
    Trapezoid *trapezoid;
    PathBuildPoint point;
    PathBuildPiece piece;
    QueryNodeContainer *a, *b;
};

struct TrapezoidTag {
    Trapezoid *trapezoid;
    TrapezoidTag *next;
};
}  // namespace IPath::IBuild

// ---------------------------------------------------------------------------
// Portals (PathBuildPortals, PathBuildWrite).
// ---------------------------------------------------------------------------
struct PathBuildPortalSide {
    uint32_t count;
    uint32_t first;  // into the builder's portalTrapezoids once finished
    IPath::IBuild::TrapezoidTag *tags;  // before it is finished
};

struct PathBuildPortal {
    uint16_t target;
    uint16_t id;
    uint8_t flags;  // the side bits; kPathPortalClosed for a closed portal
    // side 0: trapezoids whose right piece lies on the portal; side 1: left.
    PathBuildPortalSide side[2];
};

// The extent of a finished portal side, for the map at its other end.
struct PathPortalLink {
    CHashLink link;
    uint32_t key;  // portal id | own map index << 16
    double topX, topY;
    double bottomX, bottomY;
};

struct PathPortalLinks {
    TNodePool<PathPortalLink> pool;  // first, so that it goes after the table
    CHashTable<PathPortalLink> table;
    PathPortalLinks() : table(offsetof(PathPortalLink, link), 8) {}
};

PathPortalLinks *PathPortalLinksCreate();
void PathPortalLinksDestroy(PathPortalLinks *links);

// ---------------------------------------------------------------------------
// The builder of one map.
// ---------------------------------------------------------------------------
// The trapezoids and the point-location graph are built in input order, so
// their size and cost depend on the walls' order and shape as well as their
// number (a comb of long walls beside short ones makes each long wall cross
// every band of the short ones). For n segments the build of one map may
// make kPathBuildNodesPerSegment x (n + 32) graph nodes and take
// kPathBuildWorkPerSegment x (n + 4) steps (graph nodes passed while
// locating, trapezoids stepped through and crossed, nodes walked by the
// zero-height passes); a map past either is refused ("Path map too costly to
// build") instead of running on. A segment whose ends are not finite is
// refused as well ("Path segment off the plane"). The benchmark map's ground
// (16,166 segments) makes 6 nodes and takes 330 steps a segment.
inline constexpr uint32_t kPathBuildNodesPerSegment = 128;
inline constexpr uint32_t kPathBuildWorkPerSegment = 1u << 14;

struct PathBuild {
    uint32_t map = 0;
    uint32_t failed = 0;
    uint64_t work = 0, workLimit = 0;  // see kPathBuildWorkPerSegment
    uint64_t nodeLimit = 0;
    // Pieces: a fixed pool of twice as many as the map has segments.
    CArray<PathBuildPiece> pieces;
    uint32_t piecesUsed = 0;
    CArray<PathSplit> splits;            // of the segment being inserted
    CArray<PathBuildPoint> piecePoints;  // its cut points
    CArray<PathBuildSeed> seeds;
    CArray<PathBuildPortal> portals;
    CArray<IPath::IBuild::Trapezoid *> portalTrapezoids;
    TNodePool<IPath::IBuild::QueryNodeContainer> nodePool;
    TNodePool<IPath::IBuild::Trapezoid> trapezoidPool;
    TNodePool<IPath::IBuild::TrapezoidTag> tagPool;
    CList<IPath::IBuild::Trapezoid> trapezoids;  // creation order, removals unlinked
    uint32_t liveNodes = 0, nextNodeId = 0;
    uint32_t liveTrapezoids = 0, nextTrapezoidId = 0;
    IPath::IBuild::QueryNodeContainer *root = nullptr;
    PathVertexTable vertices;
    PathSplitter *splitter = nullptr;
    PathPortalLinks *links = nullptr;  // shared by the map file's maps
    PathBuild() : trapezoids(offsetof(IPath::IBuild::Trapezoid, link)) {}
    ~PathBuild() { PathSplitterDestroy(splitter); }
    PathBuild(const PathBuild &) = delete;
    PathBuild &operator=(const PathBuild &) = delete;
};

// A builder for one map; links is the map file's shared table.
PathBuild *PathBuildInit(uint32_t map, PathPortalLinks *links);
void PathBuildFree(PathBuild *build);

// Builds the trapezoidal map of the segments (all of this map) and keeps
// only what the seeds reach: inserts the segments, removes zero-height
// trapezoids, floods from the seeds, prunes the rest. 0 (failure flag set,
// level-2 line logged) when the build meets a fault or no trapezoid is
// reached. progress may be null.
int PathBuildTrapezoids(PathBuild *build, uint32_t segmentCount, const PathSegment *segments, uint32_t seedCount,
                        const PathBuildSeed *seeds, MsProgress *progress);

// The steps of PathBuildTrapezoids.
void PathBuildInsertSegments(PathBuild *build, uint32_t segmentCount, const PathSegment *segments,
                             MsProgress *progress);
uint32_t PathBuildRemoveDegenerate(PathBuild *build);  // 1 when it removed any
void PathBuildFlood(PathBuild *build);
void PathBuildMarkUnreached(PathBuild *build);
void PathBuildPrune(PathBuild *build);

// The trapezoid under the point through the graph, or null.
IPath::IBuild::Trapezoid *PathBuildLocate(const PathBuild *build, double x, double y);
// Cuts the trapezoid at the height of the point; the upper part and the
// lower part replace it (the portal matching cuts prop surfaces so).
void PathBuildSplit(PathBuild *build, IPath::IBuild::Trapezoid *trapezoid, const PathBuildPoint &point,
                    IPath::IBuild::Trapezoid **upper, IPath::IBuild::Trapezoid **lower);

// ---------------------------------------------------------------------------
// Portals, output and the driver (PathBuildOut.cpp, PathBuildMaps.cpp).
// ---------------------------------------------------------------------------
struct PathPropPoint;
// One segment from p to q (p's map index, flags and portal fields); a
// zero-length one is dropped with a line. firstPortal: the count of portal
// definitions when p's map began.
void PathAddSegment(const PathPropPoint &p, const PathPropPoint &q, uint32_t firstPortal,
                    CArray<PathSegment> *segments, CArray<PathPortalDef> *portals);
void PathPropSegments(uint32_t count, const PathPropPoint *points, CArray<PathSegment> *segments,
                      CArray<PathPortalDef> *portals, CArray<PathBuildSeed> *seeds);
void PathBuildPortals(PathBuild *build, uint32_t portalCount, const PathPortalDef *portals);
// The ten records; 1 unless the failure flag is set.
int PathBuildWrite(PathBuild *build, uint32_t form, CArray<uint8_t> *out);
// PathBuildTrapezoids, then the portals: 1 unless the failure flag is set.
int PathBuildRun(PathBuild *build, uint32_t segmentCount, const PathSegment *segments, uint32_t portalCount,
                 const PathPortalDef *portals, uint32_t seedCount, const PathBuildSeed *seeds, MsProgress *progress);
// Init, Run, Write, Free: 1 on success.
int PathBuildMap(uint32_t form, uint32_t map, uint32_t segmentCount, const PathSegment *segments,
                 uint32_t portalCount, const PathPortalDef *portals, uint32_t seedCount, const PathBuildSeed *seeds,
                 MsProgress *progress, PathPortalLinks *links, CArray<uint8_t> *out);
// Appends the u32 map count and every map's ten records, the maps built in
// map-index order from the runs of segments, portal definitions and seeds
// of each index. 0 after a level-2 line when a map does not build, the
// segments jump over a map index, or fewer than expectedMaps maps result.
int PathBuildMaps(uint32_t form, uint32_t expectedMaps, uint32_t segmentCount, const PathSegment *segments,
                  uint32_t portalCount, const PathPortalDef *portals, uint32_t seedCount, const PathBuildSeed *seeds,
                  MsProgress *progress, CArray<uint8_t> *out);
