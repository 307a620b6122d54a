// The zones object's inside, shared by the chunk and the definitions
// (ZnChunk.cpp), the zone shapes (ZnShape.cpp), the population
// (ZnPopulate.cpp), the level grids and rendering (ZnGrid.cpp) and the
// ground cover's clusters and texture atlas (ZnCover.cpp).
//
// The zones object has four parts, made and destroyed together: the
// definition table; the zone-model and ground-texture tables; the zone map
// (level grids, instance pools, visible lists, clusters and the atlas); the
// zone population (the zones with their shared vertex, tree-node and mask
// arrays, the zones' partition, the terrain and environment, scratch).
//
// Thread rules: as ZnApi.h.
#pragma once

#include <cstdint>

#include "Base/rtl/Array.h"
#include "Base/rtl/Hash.h"
#include "Base/rtl/Math.h"
#include "Base/rtl/Pool.h"
#include "Base/rtl/Random.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Map/ZnApi.h"
#include "Engine/Mdl/MdlApi.h"
#include "Engine/Services/Partition.h"

// ---------------------------------------------------------------------------
// The chunk.
// ---------------------------------------------------------------------------
inline constexpr uint32_t kZnMagic = 0x59220320;
inline constexpr uint32_t kZnVersion = 10;

enum : uint32_t {
    kZnTagDefinitions = 1,
    kZnTagGroundTextures = 2,
    kZnTagZones = 3,
    kZnTagMasks = 4,
};

inline constexpr uint32_t kZnLevels = 5;
inline constexpr uint32_t kZnMaxVertices = 100;   // a zone with more is skipped by the import
inline constexpr uint32_t kZnMaxModels = 256;     // per entry: the instance keeps the model index in a byte
inline constexpr uint32_t kZnMaxNoiseType = 4;
inline constexpr float kZnMaxScaleVariation = 0.5f;
inline constexpr uint32_t kZnMaxDefinitionId = 0xFFFF;  // a table slot per id: ids are bounded
inline constexpr float kZnMaskCell = 192.0f;             // world units of a coverage mask cell
// The expansion's mask bytes in all: a zone of three vertices may span the
// map, so the masks are bounded by more than the chunk's size.
inline constexpr uint32_t kZnMaxMaskBytes = 16u << 20;
inline constexpr float kZnCompactHeightStep = 0.762939453125f;
inline constexpr float kZnCompactHeightBase = -25000.0f;

// The {width, height} of a ground-texture size code 0..15.
void ZnSizeOfCode(uint32_t code, uint32_t *width, uint32_t *height);

namespace IZones {

struct ModelInfo;
struct GroundTexture;

// One population of a definition. The per-model arrays are consecutive
// slices of the definition's block.
struct DefEntry {
    uint32_t level;       // 0..4 from size; 0 is ground cover
    uint32_t fadeClass;   // 0, 1, 2: fade lengths 500, 1000, 2000; any other: 1000
    float fadeStart;      // levels 1..4
    float size;           // radius of one instance; the margin from cell borders and zone edges
    float clearance;      // radius kept free from instances of lower levels
    float density;
    float scaleVariation;  // 0 .. 0.5
    uint32_t noiseType;    // 0..4
    uint32_t modelCount;   // 0..256
    float *choice;         // cumulative, ascending
    uint32_t *modelFlags;
    const char16_t **names;  // model file names (levels 1..4) or ground-texture names (level 0)
    // Filled at run time: ModelInfo * (levels 1..4) or GroundTexture *
    // (level 0); null until first needed.
    void **records;
    float *impostorDistances;  // levels 1..4, filled with the records
};

// One allocation holds the header, the name, the entries, the per-model
// arrays and the model names.
struct ZoneDef {
    const char16_t *name;  // null: none
    uint32_t id;
    uint32_t users;  // zones referring to it
    uint32_t count;  // entries
    DefEntry *entries;
    CHashLink link;  // the named definitions' table
};

// A node of a zone tree: the directed segment from start to start + vector.
// Side value of p: (p.x - start.x) * dy - (p.y - start.y) * dx; positive is
// the front. A missing front child is the zone's inside, a missing back
// child its outside.
struct BspNode {
    Vec2 start;
    Vec2 vector;
    int32_t front;  // -1: none
    int32_t back;   // -1: none
};

struct Zone {
    uint32_t maskOffset;   // into the population's mask bytes
    int32_t maskRect[4];   // {x0, y0, x1, y1} in 192-unit cells, maxima exclusive, x1 - x0 a multiple of 4
    uint32_t treeRoot;     // into the population's nodes
    ZoneDef *def;          // null: the record gave id 0 (kept for its outline, never populated)
    IPartition::Entry entry;
    uint32_t seed;         // 0..255
    float height;          // a whole number in [-25000, 25000)
    uint32_t vertexCount;  // 3..100
    uint32_t firstVertex;  // into the population's vertices
};

// An instance as the level pools keep it.
struct Instance {
    HModel model;          // levels 1..4: the model instance (null in export runs)
    uint32_t groundId;     // level 0: the ground texture's id
    uint8_t level;
    uint8_t modelIndex;
    Vec3 position;
    Vec3 forward;
    Vec3 up;
    float occlusionTimer;  // 1.5 when created
    float alpha;           // 0..1
    DefEntry *entry;
    uint32_t frameStamp;   // 0xFFFFFFFF when created
};

// The zone-model table's record, keyed by model name (no case).
struct ModelInfo {
    char16_t *name;
    float radius;           // collision radius
    float height;
    float visibleDistance;  // 3000 by default
    uint32_t noOcclusionFade;
    CHashLink link;
};

// One per cell already exported in an export run.
struct CPlacementChunk {
    uint32_t level;
    int32_t x, y;
    CHashLink link;
};

// One per level: a square window of cells around the viewer in a ring.
struct LevelGrid {
    int32_t window[4];     // {x0, y0, x1, y1} in cells, maxima exclusive; all 0 when empty
    int32_t mapBounds[4];  // the map rectangle in cells (nearest integers)
    CArray<uint32_t> cells;  // W x H cell words
    uint32_t width, height;  // 2c each
    int32_t origin[2];       // the cell ring position (rx, ry) holds
    uint32_t ring[2];        // rx in [0, W), ry in [0, H)
};

// Cell word: bits 0..23 the first instance's index in the pool of its
// count, bits 24..28 the candidates used, bits 29..31 the count 1..5; 0: no
// instances.
inline constexpr uint32_t kZnCellIndexMask = 0xFFFFFF;
inline constexpr uint32_t kZnCellUsedShift = 24;
inline constexpr uint32_t kZnCellCountShift = 29;

// The ground-texture table's record, keyed by name (no case).
struct GroundTexture {
    char16_t *name;
    uint32_t id;  // from 1, in order of first appearance
    uint32_t width, height;
    CHashLink link;
};

// One per 4 x 4 block of the level-0 window, through the level-0 ring.
struct Cluster {
    float centerX, centerY;  // block corner + 192
    float height;            // mean z of its instances
    float lightOffset[2];    // {-west edge, -south edge} of the block's 3072-unit terrain chunk
    HGrModel model;          // null: none
    uint8_t alpha;
    uint8_t flags;  // bit 0 translucent variant, bit 1 drawn with the terrain light texture
};

// One per ground texture id (from 1).
struct AtlasRecord {
    HGrGeoset geoset;
    float u[3];  // {x / W, 0, w / W}
    float v[3];  // {0, y / H, h / H}
    uint32_t flags;  // bit 0: the translucent material variant
};

}  // namespace IZones

// ---------------------------------------------------------------------------
// The tables.
// ---------------------------------------------------------------------------
struct ZnDefTable {
    CArray<IZones::ZoneDef *> defs{64};  // by id; slot 0 always null
    CArray<uint32_t> freeIds{64};        // last freed first
    CHashTable<IZones::ZoneDef> named;
    uint32_t deleted = 0;
};

struct ZnModelTable {
    CHashTable<IZones::ModelInfo> byName;
};

struct ZnGroundTable {
    CHashTable<IZones::GroundTexture> byName;
    CArray<IZones::GroundTexture *> byId{16};  // slot 0 null
};

// ---------------------------------------------------------------------------
// The zone map.
// ---------------------------------------------------------------------------
enum : uint32_t {
    kZnVisiblePass0 = 0,
    kZnVisiblePass1 = 1,
    kZnVisibleClusters0 = 2,
    kZnVisibleClusters1 = 3,
};

// Material state bits.
inline constexpr uint32_t kZnMaterialNotTried = 1;
inline constexpr uint32_t kZnMaterialProgram = 2;

struct ZnZoneMap {
    MapRect rect;
    uint32_t mapFlags;
    IZones::LevelGrid grids[kZnLevels];
    CArray<IZones::Instance> pools[kZnLevels];  // blocks of 1..5 records
    int32_t freeHeads[kZnLevels];                // -1: empty
    Vec3 viewer;
    Vec3 target;
    Vec3 direction;
    float viewDistance;
    uint32_t listsOutOfDate;
    uint32_t frozen;
    uint32_t detail;
    float swayPhase;
    uint32_t materialState;
    CArray<IZones::AtlasRecord> atlas;      // by ground texture id; slot 0 unused
    CArray<IZones::Cluster> clusters;       // (W0 / 4) x (H0 / 4)
    int32_t swayConstant;                   // the id of "znAfs"; -1 until first use
    HGrTexture atlasTexture;
    CArray<void *> visible[4];              // instances, instances, clusters, clusters
    // The last pass-0 render's additions (ZnGetDrawn): instances with the
    // count of graphics models each added, and the clusters; emptied by
    // ZnUpdate, which may move the pools.
    CArray<void *> drawnInstances;
    CArray<uint32_t> drawnModels;
    CArray<void *> drawnClusters;
};

// Whether a level-0 instance is a tuft its cluster merges: a ground-cover
// texture of the atlas with a geometry.
inline bool ZnIsClusterTuft(const ZnZoneMap &map, const IZones::Instance &instance) {
    return instance.groundId && instance.groundId < map.atlas.count && map.atlas.data[instance.groundId].geoset;
}

// ---------------------------------------------------------------------------
// The zone population.
// ---------------------------------------------------------------------------
// A work item of the tree operations.
struct ZnTreeItem {
    int32_t node;
    Vec2 start;
    Vec2 vector;
};

struct ZnPopulation {
    CArray<IZones::Zone *> zones{64};  // creation order
    TNodePool<IZones::Zone> zonePool;
    CArray<Vec2> vertices{0x4000};
    CArray<IZones::BspNode> nodes{0x4000};
    CArray<uint8_t> masks{0x4000};
    CPartition partition;              // cells of 96 x 16 units; each zone's entry is in its record
    TrnTerrain *terrain;  // the flat queries and, later, the terrain data answer through it
    Environment *environment;
    // Scratch of the shapes.
    CArray<ZnTreeItem> treeStack{64};
    CArray<int32_t> circleStack{64};
    // Scratch and state of the population.
    CArray<void *> cellZones{16};
    IZones::Instance placed[5];
    uint32_t placedCount;
    uint32_t taken;  // bit k: candidate k taken
    CArray<ZnPlacementExport> *exportOut;  // null outside export runs
    uint32_t exportSkip;
    TNodePool<IZones::CPlacementChunk> exportPool;
    CHashTable<IZones::CPlacementChunk> exported;
};

struct ZnZones {
    ZnDefTable defs;
    ZnModelTable models;
    ZnGroundTable ground;
    ZnZoneMap map;
    ZnPopulation population;
    uint32_t scratch;  // 1: an expansion's object, without level grids or a placed partition
};

// ---------------------------------------------------------------------------
// Definitions (ZnChunk.cpp).
// ---------------------------------------------------------------------------
// The arrays of one definition of n entries and m models in all.
struct ZnDefArrays {
    const uint32_t *fadeClass;     // n
    const float *size;             // n
    const float *clearance;        // n
    const float *density;          // n
    const float *scaleVariation;   // n
    const uint8_t *noiseType;      // n
    const uint32_t *modelCount;    // n
    const float *choice;           // m
    const uint32_t *modelFlags;    // m
    const char16_t *const *names;  // m
};
// The level of an instance radius: the smallest L with 9.6 x 2^L > size,
// else 4.
uint32_t ZnLevelOfSize(float size);
// The view distance D of a level at detail d.
float ZnViewDistance(uint32_t level, uint32_t detail);
// The current process-wide detail (ZnSetDetail; 1 by default).
uint32_t ZnGetDetail();
// A new definition of id (0: the most recently freed id, else the next new
// slot) and optional name. Null when the arrays are not a valid
// definition: an id above kZnMaxDefinitionId or of an occupied slot, a scale
// variation outside [0, 0.5], a noise type above 4, an entry of more than
// 256 models, or model counts that do not sum to m.
IZones::ZoneDef *ZnDefCreate(ZnDefTable *table, uint32_t id, const char16_t *name, uint32_t n, uint32_t m,
                             const ZnDefArrays &arrays);
// Destroys every definition without users; their ids become free.
void ZnDefPurge(ZnDefTable *table);
// The definition of an id (null: none or out of the table).
IZones::ZoneDef *ZnDefGet(const ZnDefTable *table, uint32_t id);

// ---------------------------------------------------------------------------
// Zone shapes (ZnShape.cpp).
// ---------------------------------------------------------------------------
// The vertices of a zone.
inline const Vec2 *ZnZoneVertices(const ZnPopulation *population, const IZones::Zone *zone) {
    return population->vertices.data + zone->firstVertex;
}
// Side value of p against a node's line.
inline float ZnNodeSide(const IZones::BspNode &node, const Vec2 &p) {
    return (p.x - node.start.x) * node.vector.y - (p.y - node.start.y) * node.vector.x;
}
// REQUIRES: the zone has at least 3 vertices.
void ZnZoneBuildTree(ZnPopulation *population, IZones::Zone *zone);
uint32_t ZnZoneContainsPoint(const ZnPopulation *population, const IZones::Zone *zone, const Vec2 &point);
uint32_t ZnZoneContainsCircle(ZnPopulation *population, const IZones::Zone *zone, const Vec2 &center,
                              float radius);
// 1 when some part of the segment lies inside; *entire (when given) 1 when
// all of it does.
uint32_t ZnZoneClipSegment(ZnPopulation *population, const IZones::Zone *zone, const Vec2 &start,
                           const Vec2 &vector, uint32_t *entire);
// {minX, minY, maxX, maxY}. REQUIRES: count > 0.
void ZnZoneBounds(uint32_t count, const Vec2 *vertices, float *bounds);
// Computes and appends the zone's coverage mask over the map rectangle.
void ZnZoneBuildMask(ZnPopulation *population, IZones::Zone *zone, const MapRect &rect);
// 0 outside, 1 crossed by the border, 3 inside, for the cell (x, y) of 96 x
// 2^level units.
uint32_t ZnZoneCellCoverage(const ZnPopulation *population, const IZones::Zone *zone, uint32_t level, int32_t x,
                            int32_t y);
// The 2-bit value of mask cell (x, y) (absolute), 0 outside the rectangle.
uint32_t ZnZoneMaskCell(const ZnPopulation *population, const IZones::Zone *zone, int32_t x, int32_t y);

// ---------------------------------------------------------------------------
// Population (ZnPopulate.cpp).
// ---------------------------------------------------------------------------
// The occlusion fade of one frame of an instance within its fade start:
// hides is whether it stood between the viewer and the target.
void ZnOcclusionStep(IZones::Instance *instance, uint32_t hides, float dt);
// The instances of cell (x, y) of a level into out (at most 5); their
// count, and the candidates used in *used.
uint32_t ZnPopulateCell(ZnZones *zones, uint32_t level, int32_t x, int32_t y, IZones::Instance *out,
                        uint32_t *used);
// Ends an export run: no output, the exported-cell table emptied.
void ZnExportEnd(ZnPopulation *population);
// Created on first request.
IZones::ModelInfo *ZnModelInfoGet(ZnModelTable *table, const char16_t *name);
void ZnModelTableRelease(ZnModelTable *table);

// ---------------------------------------------------------------------------
// Level grids and rendering (ZnGrid.cpp).
// ---------------------------------------------------------------------------
// Sets up the zone map of a new zones object (the viewer far outside the
// map, the windows empty, the grids sized for the current detail).
void ZnMapInit(ZnZones *zones, const MapRect &rect, uint32_t mapFlags);
// Closes every instance model and cluster model and the atlas; frees the
// grids, pools and lists.
void ZnMapRelease(ZnZones *zones);
// Empties and repopulates every level's window (levels 4 down to 0).
void ZnRebuildAll(ZnZones *zones);
// The distance fade of an instance for the current viewer.
float ZnDistanceFade(const ZnZoneMap *map, const IZones::Instance &instance);
// The occlusion fade of one frame of an instance within its fade start:
// hides is whether it stood between the viewer and the target.
void ZnOcclusionStep(IZones::Instance *instance, uint32_t hides, float dt);
// The instances of cell (x, y) of a level (0 outside the window or when
// it has none), in candidate order; *used the cell's candidate mask.
uint32_t ZnGridCell(const ZnZoneMap *map, uint32_t level, int32_t x, int32_t y, const IZones::Instance **block,
                    uint32_t *used);
// Moves a level's window to {x0, y0, x1, y1} (null or an empty rectangle:
// none), freeing the cells that leave and populating those that enter.
// REQUIRES: the window fits the level's ring.
void ZnGridSetWindow(ZnZones *zones, uint32_t level, const int32_t *window);

// ---------------------------------------------------------------------------
// Ground cover (ZnCover.cpp).
// ---------------------------------------------------------------------------
// Replaces the table's contents (a name listed twice keeps its first
// record). codes: the 4-bit size codes.
void ZnGroundTexturesLoad(ZnGroundTable *table, uint32_t count, const char16_t *const *names, const uint8_t *codes);
IZones::GroundTexture *ZnGroundTextureGet(const ZnGroundTable *table, const char16_t *name);
// 0 when a name is missing from the table.
int ZnGroundSizes(const ZnGroundTable *table, uint32_t count, const char16_t *const *names, uint32_t *sizes);
void ZnGroundTableRelease(ZnGroundTable *table);
// Builds the atlas after an import; 0 when a ground-cover name of a used
// definition has no texture record (the import then fails).
int ZnBuildGroundAtlas(ZnZones *zones);
// Releases the atlas records, their geosets and the atlas texture.
void ZnReleaseGroundAtlas(ZnZones *zones);
// The cluster of the 4 x 4 block whose south-west level-0 cell is (x, y)
// (multiples of 4), inside the level-0 window.
IZones::Cluster *ZnClusterAt(ZnZones *zones, int32_t x, int32_t y);
void ZnBuildCluster(ZnZones *zones, int32_t x, int32_t y);
void ZnReleaseCluster(ZnZones *zones, int32_t x, int32_t y);
void ZnClusterFade(const ZnZoneMap *map, IZones::Cluster *cluster);
// Step 3 of the render: pass p's visible clusters faded and added to list.
void ZnRenderClusters(ZnZones *zones, uint32_t pass, CArray<void *> *list);
